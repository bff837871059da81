// app.h: the program's start-up, main loop and shutdown, the program-wide
// values they set up, and the registration of the shell's own commands.
#ifndef ZT_SHELL_APP_H
#define ZT_SHELL_APP_H

#include <stdint.h>

#include "platform/platform.h"
#include "shell/shell_const.h"

extern HINSTANCE g_hInstance;
// The name of the current model ("Untitled.3dm" at start).
extern char g_ModelName[MODEL_NAME_SIZE];

// Brings every subsystem up in order.  Returns 1; 0 at the first failing
// step (unsupported platform, line-routine table, command buffers, window
// creation).
int32_t InitApplication(HINSTANCE instance, const char *cmdline, int show);
// Returns 1 on a supported platform (Windows NT 3.51 or later, Windows 95);
// 0 after the message box "This version of Zento requires Windows NT
// version 3.51 or Windows 95.\n".
int32_t CheckPlatform(void);
// Queues `Open "<command line>"` and echoes it.  Returns 1 when queued; 0
// for an empty (or null) command line, and 0 after an "Error - " message
// when the name holds a double quote or a control byte or the queue cannot
// hold it.
int32_t QueueOpenFromCommandLine(const char *cmdline);
// Runs the main loop until WM_QUIT: every pending message, then one queued
// command and the prompt.  Stops the timer, runs ShutdownApplication and
// returns the quit code.
int32_t RunMainLoop(void);
// Releases everything in order and flushes the settings file.
void ShutdownApplication(void);
// Registers the shell's commands (Enter, ReadCommandFile, CommandPaste,
// CommandHistory, Exit).
void RegisterCommands(void);
// Registers the program's icons and cursors with the platform.  Returns 1;
// 0 when memory fails.
int32_t RegisterProgramResources(void);

#endif
