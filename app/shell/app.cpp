// app.cpp: the program's entry: start-up in its fixed order, the main loop
// that runs one queued command per pass, and shutdown in its fixed order.
// The subsystems of other layers join these sequences as they are built.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_run.h"
#include "app_internal.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/help.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/msgwnd.h"
#include "shell/settings.h"
#include "shell/shortcuts.h"
#include "shell/shell_const.h"

HINSTANCE g_hInstance;
const APP_LAYER *g_AppLayers[APP_LAYER_MAX];
int32_t g_AppLayerCount;

int32_t AddApplicationLayer(const APP_LAYER *layer) {
  if (!layer || g_AppLayerCount >= APP_LAYER_MAX) return 0;
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i] == layer) return 0;
  g_AppLayers[g_AppLayerCount++] = layer;
  return 1;
}

static int32_t StartLayers(void) {
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->start && !g_AppLayers[i]->start()) return 0;
  return 1;
}

static void StopLayers(void) {
  for (int32_t i = g_AppLayerCount; i-- > 0;)
    if (g_AppLayers[i]->stop) g_AppLayers[i]->stop();
}
char g_ModelName[MODEL_NAME_SIZE];
const char *g_ProgramPathOverride;

// The oldest platform accepted: Windows NT 3.51 (or Windows 95, 4.0).
#define MIN_MAJOR_VERSION 3
#define MIN_MINOR_VERSION_OF_3 51

int32_t CheckPlatform(void) {
  OSVERSIONINFOA v;
  memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  const BOOL ok = GetVersionExA(&v);
  if (ok && v.dwPlatformId != VER_PLATFORM_WIN32s && v.dwMajorVersion >= MIN_MAJOR_VERSION &&
      (v.dwMajorVersion != MIN_MAJOR_VERSION || v.dwMinorVersion >= MIN_MINOR_VERSION_OF_3))
    return 1;
  MessageBoxA(NULL, "This version of Zento requires Windows NT version 3.51 or Windows 95.\n",
              "Unsupported Windows platform", MB_OK);
  return 0;
}

int BuildProgramPaths(void) {
  char path[MODULE_FILE_NAME_SIZE];
  size_t n;
  if (g_ProgramPathOverride) {
    n = strlen(g_ProgramPathOverride);
    if (n >= sizeof path) return 0;
    memcpy(path, g_ProgramPathOverride, n + 1);
  } else {
    n = GetModuleFileNameA(NULL, path, sizeof path);
    // A path that filled the buffer may be cut: its directory would be wrong.
    if (n == 0 || n >= sizeof path - 1) return 0;
  }
  memcpy(g_ModuleFileName, path, n + 1);
  char *slash = strrchr(path, '/');
  const size_t dirLen = slash ? (size_t)(slash - path) + 1 : 0;
  memcpy(g_ProgramDirectory, path, dirLen);
  g_ProgramDirectory[dirLen] = 0;
  snprintf(g_IniPath, sizeof g_IniPath, "%s%s", g_ProgramDirectory, INI_FILE_NAME);
  return 1;
}

int32_t FileNameIsQuotable(const char *name) {
  if (!name || !name[0]) return 0;
  // The name goes between double quotes: a quote or a control byte in it
  // would end the name early and queue the rest as commands.
  for (const unsigned char *p = (const unsigned char *)name; *p; ++p)
    if (*p == '"' || *p < 32 || *p == 127) return 0;
  return 1;
}

int32_t QueueOpenFromCommandLine(const char *cmdline) {
  if (!cmdline || !*cmdline) return 0;
  if (!FileNameIsQuotable(cmdline)) {
    ConsolePrint("Error - the file name on the command line holds a quote or a control character.\n");
    return 0;
  }
  const size_t n = strlen(cmdline) + sizeof "Open \"\"";
  char *text = (char *)malloc(n);
  if (!text) {
    ConsolePrint("Error - out of memory reading the command line.\n");
    return 0;
  }
  snprintf(text, n, "Open \"%s\"", cmdline);
  const int32_t queued = QueueCommandText(text);
  if (queued) ConsoleShowEntered(text);
  free(text);
  return queued;
}

// The shell's part of the command set, in the set's listing order.
static const CommandEntry k_ShellCommands[] = {
    {"Enter", PressEnter, 1},
    {"ReadCommandFile", ReadCommandFile, 1},
    {"CommandPaste", CommandPaste, 1},
    {"CommandHistory", CommandHistoryCommand, 1},
    {"Shortcuts", ShortcutsCommand, 1},
    {"Help", HelpCommand, 1},
    {"Exit", ExitCommand, 0},
    {"Debug", DebugCommand, 1},
    {"commands", ListCommandNamesCommand, 0},
    {"dbreak", DebugBreakCommand, 1},
};

void RegisterCommands(void) {
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->register_gi_commands) g_AppLayers[i]->register_gi_commands();
  RegisterCommandTable(k_ShellCommands, (int32_t)(sizeof k_ShellCommands / sizeof k_ShellCommands[0]));
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->register_commands) g_AppLayers[i]->register_commands();
}

int32_t InitApplication(HINSTANCE instance, const char *cmdline, int show) {
  (void)cmdline;
  (void)show;
  g_hInstance = instance;
  if (!CheckPlatform()) return 0;
  if (!BuildProgramPaths()) {
    MessageBoxA(NULL, "Error - the program's path is too long.", NULL, MB_OK);
    return 0;
  }
  if (!RegisterProgramResources() || !RegisterShortcutDialog()) return 0;
  if (!StartLayers()) return 0;
  LoadShortcuts();
  if (!AllocCommandQueue()) return 0;
  LoadSettings();
  if (!CreateMainWindows()) return 0;
  // The grid control of the dialogs.
  if (!TB_InitTable(g_hInstance)) return 0;
  CreateMessageWindowClass();
  // The object classes register first: every name of the command set
  // hides a like name of theirs.
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->init_classes) g_AppLayers[i]->init_classes();
  RegisterCommands();
  snprintf(g_ModelName, sizeof g_ModelName, "%s", "Untitled.3dm");
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->open_windows && !g_AppLayers[i]->open_windows()) return 0;
  return 1;
}

void ShutdownApplication(void) {
  DestroyMessageWindowClass();
  UnregisterMainWindowClasses();
  UnregisterConsoleClasses(g_hInstance);
  UnregisterStatusBarClass(g_hInstance);
  StopLayers();
  FreeConsole(&g_Console);
  FreeCommands();
  ag_exit();
  FreeSettingsObjects();
  FreeCommandQueue();
  SaveShortcuts();
  WritePrivateProfileStringA(NULL, NULL, NULL, g_IniPath);
  g_MainWindow = g_FrameWindow = g_CommandWindow = NULL;
  g_StatusBar = NULL;
  g_CommandDepth = 0;
}

int32_t RunMainLoop(void) {
  const UINT_PTR timer = SetTimer(NULL, 0, MAIN_LOOP_TIMER_MS, NULL);
  for (;;) {
    // Queued command text runs before the loop waits again: the end of
    // typed input closes the program only once every line has run.
    WaitUnlessPending(1);
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        KillTimer(NULL, timer);
        ShutdownApplication();
        return (int32_t)m.wParam;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (g_CommandQueue && g_CommandQueue[0]) {
      ExecutePendingCommand();
      PrintCommandPrompt();
    }
  }
}

int32_t RunApplication(HINSTANCE instance, const char *cmdline, int show) {
  if (!InitApplication(instance, cmdline, show)) return 0;
  PrintCommandPrompt();
  QueueOpenFromCommandLine(cmdline);
  return RunMainLoop();
}
