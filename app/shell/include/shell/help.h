// help.h: the Help command on the program's help file, and the developer
// commands of the shell: the debug switch, the debugger break and the
// listing of the command registry.
#ifndef ZT_SHELL_HELP_H
#define ZT_SHELL_HELP_H

#include <stdint.h>

// The help file, in the program's folder.
#define HELP_FILE_NAME "zentohlp.hlp"
// The keyword of a running command's help: its registered name, a blank
// and the word command.
#define HELP_KEY_FORMAT "%s command"

// The debug switch: 0 at start, flipped by "Debug"; read by the
// deformation commands.
extern int32_t g_DebugSwitch;

// Opens the help file's finder (HELP_FINDER) for the main window.
void ShowHelpFinder(void);
// Command "Help" (transparent): at the command prompt, or run as itself,
// the help finder; typed inside a running command's prompt, the keyword
// "<name> command" of that command (HELP_KEY).  Returns 1.
int32_t HelpCommand(void);
// Command "Debug" (transparent): flips g_DebugSwitch and prints "Debug
// state = %d\n" with its new value.  Returns 1.
int32_t DebugCommand(void);
// Breaks into an attached debugger; nothing without one.
void BreakIntoDebugger(void);
// Command "dbreak" (transparent): BreakIntoDebugger.  Returns 1.
int32_t DebugBreakCommand(void);
// Command "commands": asks "Copy to clipboard?" ("Clipboard or screen",
// Yes and No).  No prints a line feed, every registered name newest first
// ("%s\n" each) and a line feed; any other answer puts the names, each
// followed by a line feed, on the clipboard.  Returns 1; 0 after "Error -
// out of memory listing the commands.\n" when the clipboard text cannot
// be built.
int32_t ListCommandNamesCommand(void);

#endif
