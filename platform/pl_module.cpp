// Run-time modules, the help viewer and the debugger break of the Win32
// shape, and the record of the last help request and message box for
// tests.  Nothing here loads code: this process model has no vendor
// modules, no help viewer, and breaks only into a debugger that is there.
#include "pl_internal.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>

static UINT g_error_mode;
// The last help request, for tests (there is no viewer to show it).
static char g_help_file[1024];
static char g_help_key[256];
static UINT g_help_command;
static int g_help_requests;
// The last message box, for tests (a scripted answer leaves no window).
static char g_box_text[2048];
static char g_box_caption[256];
static int g_boxes;

UINT SetErrorMode(UINT mode) {
  const UINT old = g_error_mode;
  g_error_mode = mode;
  return old;
}

HMODULE LoadLibraryA(LPCSTR) {
  SetLastError(ERROR_MOD_NOT_FOUND);
  return NULL;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR) {
  SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
  return NULL;
}

BOOL FreeLibrary(HMODULE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL WinHelpA(HWND, LPCSTR file, UINT command, ULONG_PTR data) {
  snprintf(g_help_file, sizeof g_help_file, "%s", file ? file : "");
  g_help_command = command;
  // Only HELP_KEY carries a text in data.
  snprintf(g_help_key, sizeof g_help_key, "%s", command == HELP_KEY && data ? (const char *)data : "");
  g_help_requests++;
  return FALSE;
}

int PlatformLastHelpRequest(char *file, size_t file_size, UINT *command, char *key, size_t key_size) {
  if (file && file_size) snprintf(file, file_size, "%s", g_help_requests ? g_help_file : "");
  if (key && key_size) snprintf(key, key_size, "%s", g_help_requests ? g_help_key : "");
  if (command) *command = g_help_requests ? g_help_command : 0;
  return g_help_requests;
}

// Linux names the tracer in /proc/self/status ("TracerPid:\t0" when none).
BOOL IsDebuggerPresent(void) {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return FALSE;
  char line[256];
  long pid = 0;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "TracerPid:", 10) == 0) {
      pid = strtol(line + 10, NULL, 10);
      break;
    }
  fclose(f);
  return pid != 0;
}

void pl_record_message_box(const char *text, const char *caption) {
  snprintf(g_box_text, sizeof g_box_text, "%s", text ? text : "");
  snprintf(g_box_caption, sizeof g_box_caption, "%s", caption ? caption : "");
  g_boxes++;
}

int PlatformLastMessageBox(char *text, size_t text_size, char *caption, size_t caption_size) {
  if (text && text_size) snprintf(text, text_size, "%s", g_boxes ? g_box_text : "");
  if (caption && caption_size) snprintf(caption, caption_size, "%s", g_boxes ? g_box_caption : "");
  return g_boxes;
}

void pl_module_shutdown(void) {
  g_box_text[0] = g_box_caption[0] = 0;
  g_boxes = 0;
  g_error_mode = 0;
  g_help_file[0] = g_help_key[0] = 0;
  g_help_command = 0;
  g_help_requests = 0;
}

void DebugBreak(void) {
  if (IsDebuggerPresent()) raise(SIGTRAP);
}
