// console.h: the console, the program's command line and message log: one
// buffer of lines shown by the command window (docked in the main window)
// and the history window, with the program's own line editor.
#ifndef ZT_SHELL_CONSOLE_H
#define ZT_SHELL_CONSOLE_H

#include <stdint.h>

#include "platform/platform.h"

struct ConsoleRecord;

// Receives the text of a finished input line.
typedef int32_t (*ConsoleLineFn)(const char *text);
typedef void (*ConsoleEventFn)(void);

// One line of the console.
typedef struct ConsoleLine {
  int32_t kind;             // CONSOLE_KIND_INPUT or CONSOLE_KIND_OUTPUT
  int32_t length;
  int32_t capacity;         // CONSOLE_LINE_CAPACITY
  int32_t protectedLength;  // leading prompt characters that cannot be edited
  char *text;               // owned, capacity + 1 bytes
} ConsoleLine;

// The view of one of the two windows.
typedef struct EditorPart {
  int32_t magic;  // CONSOLE_MAGIC once the record is complete
  int32_t partId; // 1 command, 2 history
  struct ConsoleRecord *console;
  HWND window;
  int32_t rows, columns;
  HFONT font;
  int32_t charWidth, lineHeight;
  int32_t firstColumn, firstLine;
  int32_t hScrollStep;
  int32_t caretHeight;
  COLORREF textColor, backColor;
  HBRUSH backBrush;  // owned: the class background brush
  ConsoleLineFn lineEntered;
  ConsoleLineFn secondCallback;  // never set by the program
  ConsoleEventFn escapeCallback; // never set by the program
  int16_t selAnchorColumn, selAnchorLine, selEndColumn, selEndLine;
  int32_t mouseSelecting, shiftSelecting;
} EditorPart;

// The one console of the program.
typedef struct ConsoleRecord {
  EditorPart command;
  EditorPart history;
  int32_t lineCapacity;  // CONSOLE_LINE_SLOTS
  int32_t lineCount;     // index of the input line
  ConsoleLine *lines[500];
  ConsoleLine *block;    // the line records, one block
  int32_t promptLength;
  int32_t promptCapacity;
  char *prompt;          // owned, promptCapacity bytes
  int16_t caretColumn, caretLine;
  int32_t insertMode;    // 1 insert, 0 overwrite
  int32_t echoedLength;  // characters of the input line handed to the echo
  // The echo's unfinished line starts with a prompt (echoAtPrompt), which
  // was shown again after a message and is not on the input line
  // (echoPromptAgain): a message starts on a line of its own.
  int32_t echoAtPrompt, echoPromptAgain;
} ConsoleRecord;

extern ConsoleRecord *g_Console;

// Registers "Zento Console Command %d" and "Zento Console History %d".
// Returns 1; 0 when either registration fails.
int32_t RegisterConsoleClasses(HINSTANCE instance);
// Unregisters both console classes.
void UnregisterConsoleClasses(HINSTANCE instance);
// Creates the record and both windows.  Returns the record; null when
// memory fails, no screen context can be had (message box "GetDC -> NULL
// DC bailing...") or a window cannot be created ("No history window" for
// the history window).
ConsoleRecord *CreateConsole(HWND mainWindow, HINSTANCE instance);
// Frees the prompt, the lines and the record (windows are destroyed with
// their owner); *console becomes null.
void FreeConsole(ConsoleRecord **console);
// Formats (vsnprintf, cut to CONSOLE_PRINT_BUFFER - 1) and appends the text
// as program output.  Does nothing while g_Console does not exist.
// Returns 0.
int32_t ConsolePrint(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Appends text of the kind (output, or input for pasted text, whose finished
// lines go to the focused part's line-entered callback).
void ConsoleAppendText(ConsoleRecord *console, const char *text, int32_t kind);
// Drops what was typed on the input line after its prompt.
void ConsoleNewLine(void);
// Shows queued command text after the prompt, as if typed, ending the line
// (unlike a message, it stays on the prompt's line of the echo).
void ConsoleShowEntered(const char *text);
// Writes the prompt (cut to 255 characters) as the input line, finishing a
// non-empty input line first.  Null: nothing.
void SetCommandPrompt(const char *text);
// Shows the hidden history window (returns 0) or hides the shown one
// (returns 1).
int32_t ToggleHistoryWindow(ConsoleRecord *console);
// Height in pixels of the command window: rows x line height + 8.
int32_t CommandWindowHeight(void);
// Scrolls the part's view by n lines.
void ConsoleScrollLines(EditorPart *part, int32_t n);
// Places the console's caret in the part's window (the caret must exist).
void ConsolePlaceCaret(EditorPart *part);
// Creates and shows the caret of the part's window.
void ConsoleCreateCaret(EditorPart *part);

#endif
