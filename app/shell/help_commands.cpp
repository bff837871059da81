// help_commands.cpp: the Help command and the shell's developer commands
// (Debug, dbreak, commands).  The class and viewport dumps live with the
// layers that hold what they print.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/help.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"
#include "shell/shell_const.h"

int32_t g_DebugSwitch;

static void HelpFilePath(char *path, size_t size) {
  snprintf(path, size, "%s%s", g_ProgramDirectory, HELP_FILE_NAME);
}

void ShowHelpFinder(void) {
  char path[MODULE_FILE_NAME_SIZE + sizeof HELP_FILE_NAME];
  HelpFilePath(path, sizeof path);
  WinHelpA(g_MainWindow, path, HELP_FINDER, 0);
}

int32_t HelpCommand(void) {
  // Typed inside a prompt the handler runs directly, so the running
  // command is the one whose prompt is waiting.
  const CommandRecord *r = g_RunningCommand;
  if (!r || r->handler == HelpCommand) {
    ShowHelpFinder();
    return 1;
  }
  char path[MODULE_FILE_NAME_SIZE + sizeof HELP_FILE_NAME];
  HelpFilePath(path, sizeof path);
  char key[DISPATCH_TOKEN_SIZE + sizeof " command"];
  snprintf(key, sizeof key, HELP_KEY_FORMAT, r->name);
  WinHelpA(g_MainWindow, path, HELP_KEY, (ULONG_PTR)key);
  return 1;
}

int32_t DebugCommand(void) {
  g_DebugSwitch = !g_DebugSwitch;
  ConsolePrint("Debug state = %d\n", (int)g_DebugSwitch);
  return 1;
}

void BreakIntoDebugger(void) { DebugBreak(); }

int32_t DebugBreakCommand(void) {
  BreakIntoDebugger();
  return 1;
}

int32_t ListCommandNamesCommand(void) {
  if (MessageBoxA(g_MainWindow, "Copy to clipboard?", "Clipboard or screen", MB_YESNO) == IDNO) {
    ConsolePrint("\n");
    for (const CommandRecord *r = g_CommandList; r; r = r->next) ConsolePrint("%s\n", r->name);
    ConsolePrint("\n");
    return 1;
  }
  size_t n = 1;
  for (const CommandRecord *r = g_CommandList; r; r = r->next) n += strlen(r->name) + 1;
  char *text = (char *)malloc(n);
  if (!text) {
    ConsolePrint("Error - out of memory listing the commands.\n");
    return 0;
  }
  char *p = text;
  for (const CommandRecord *r = g_CommandList; r; r = r->next) {
    const size_t len = strlen(r->name);
    memcpy(p, r->name, len);
    p[len] = '\n';
    p += len + 1;
  }
  *p = 0;
  CopyTextToClipboard(text);
  free(text);
  return 1;
}
