// console_internal.h: what the console's text side (console.cpp) and its
// window side (console_window.cpp) share; used by the shell library and its
// tests only.
#ifndef ZT_SHELL_CONSOLE_INTERNAL_H
#define ZT_SHELL_CONSOLE_INTERNAL_H

#include "shell/console.h"

// The input line.
ConsoleLine *ConsoleInputLine(ConsoleRecord *c);
// Finishes the input line (echoing what the echo has not had yet), dropping
// the oldest line when CONSOLE_MAX_FINISHED are kept; the caret goes to the
// new, empty input line.
void ConsoleFinishLine(ConsoleRecord *c);
// Repaints line l of both windows from column `from` on, at once.
void ConsoleRedrawLine(ConsoleRecord *c, int32_t l, int32_t from);
// Holds the line repaints of ConsoleRedrawLine back until the release.
// Returns 1; 0 when they are held already (the release belongs to the
// caller that began holding).
int32_t ConsoleHoldLineRedraws(void);
// Makes the held line repaints in their order, leaving out those of a
// part whose view ConsoleKeepCaretVisible is about to scroll (it repaints
// that part whole), and stops holding.
void ConsoleReleaseLineRedraws(ConsoleRecord *c);
// Repaints both windows.
void ConsoleRedrawAll(ConsoleRecord *c);
// Repaints both windows after the oldest line was dropped: a part that
// kept[i] its rows (command, history) and has no selection repaints only
// the new input line's row, the one row whose look changed (from below the
// last line to an empty line); any other part is repainted whole.
void ConsoleRedrawAfterDrop(ConsoleRecord *c, const int32_t kept[2]);
// Scrolls the part so that the caret shows (10-column horizontal steps).
void ConsoleKeepCaretVisible(EditorPart *part);
// The part whose window has the focus (the command part when neither has).
EditorPart *ConsoleFocusedPart(ConsoleRecord *c);
// The text of the line without a leading prompt (compared ignoring case).
const char *ConsoleTextAfterPrompt(ConsoleRecord *c, const ConsoleLine *line);
// Deletes the character before the caret on the input line, after its prompt.
void ConsoleBackspace(ConsoleRecord *c);
// Clears the selection of both parts.
void ConsoleClearSelection(ConsoleRecord *c);
// Paints one part's window.
void ConsolePaint(EditorPart *part);
// The window procedures of the two classes.
LRESULT CALLBACK ConsoleCommandWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ConsoleHistoryWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
// The two class names, formatted with the instance.
extern char g_ConsoleCommandClass[];
extern char g_ConsoleHistoryClass[];

#endif
