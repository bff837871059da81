// recent_files.cpp: the list of recently used model files: read from and
// written to the settings file's [RecentFiles] section, kept newest first,
// shown by the File menu and reopened from it.  A name that could end the
// quoted name of the Open command it becomes is never kept nor queued.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/model_file.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/settings.h"

// Keeps a list of owned name strings, newest at index 0, between a load from and a save to the
// settings file. LoadRecentFiles fills it and sets the maximum, AddRecentFile puts names at the
// front and trims the tail, and OpenRecentFile turns a menu id into an Open command for the
// command queue. SaveRecentFiles also empties the list, so nothing can be reopened after it until
// the next load or add.
List g_RecentFiles = {NULL, 0, 0, (int32_t)sizeof(char *), RECENT_FILES_GROWTH};
int32_t g_RecentFilesMax = RECENT_FILES_DEFAULT_MAX;
int32_t g_RecentFilesMenuMax = RECENT_FILES_DEFAULT_MAX;

static char *RecentName(int32_t i) {
  char **slot = (char **)ListItem(&g_RecentFiles, i);
  return slot ? *slot : NULL;
}

static void FreeRecentFiles(void) {
  for (int32_t i = 0; i < g_RecentFiles.count; i++) free(RecentName(i));
  ListFree(&g_RecentFiles);
}

void LoadRecentFiles(void) {
  FreeRecentFiles();
  InitList(&g_RecentFiles, (int32_t)sizeof(char *), RECENT_FILES_GROWTH);
  int32_t max = RECENT_FILES_DEFAULT_MAX;
  IniReadInt(RECENT_FILES_SECTION, "Max", &max);
  if (max < 0) max = 0;
  g_RecentFilesMax = g_RecentFilesMenuMax = max;
  // Key numbers and kept names are counted apart: a name that is passed over uses up its key but
  // no place under the maximum.
  for (int32_t i = 1; i <= RECENT_FILES_READ_LIMIT && g_RecentFiles.count < max; i++) {
    char key[16], value[RECENT_NAME_SIZE];
    snprintf(key, sizeof key, "%d", (int)i);
    GetPrivateProfileStringA(RECENT_FILES_SECTION, key, "x", value, sizeof value, g_IniPath);
    // The default "x" stands for a missing key, so the first gap in the numbering ends the list.
    if (strcasecmp(value, "x") == 0) break;
    // A name that cannot be quoted is passed over, never kept.
    if (!FileNameIsQuotable(value)) continue;
    char *copy = strdup(value);
    if (!copy || !ListAppend(&g_RecentFiles, &copy)) {
      free(copy);
      break;
    }
  }
}

void SaveRecentFiles(void) {
  char key[16];
  for (int32_t i = 0; i < g_RecentFiles.count; i++) {
    snprintf(key, sizeof key, "%d", (int)i + 1);
    WritePrivateProfileStringA(RECENT_FILES_SECTION, key, RecentName(i), g_IniPath);
  }
  // Writing a null value deletes the key, so numbers left from a longer list do not come back at
  // the next load.
  for (int32_t i = g_RecentFiles.count + 1; i <= RECENT_FILES_KEY_LIMIT; i++) {
    snprintf(key, sizeof key, "%d", (int)i);
    WritePrivateProfileStringA(RECENT_FILES_SECTION, key, NULL, g_IniPath);
  }
  FreeRecentFiles();
}

void TrimRecentFiles(void) {
  while (g_RecentFiles.count > g_RecentFilesMax && g_RecentFiles.count > 0) {
    free(RecentName(g_RecentFiles.count - 1));
    g_RecentFiles.count--;
  }
}

void AddRecentFile(const char *name) {
  if (ModelNameIsUntitled(g_ModelName) || !FileNameIsQuotable(name)) return;
  char *copy = strdup(name);
  if (!copy) return;
  if (g_RecentFiles.count == 0) {
    if (g_RecentFilesMax == 0 || !ListAppend(&g_RecentFiles, &copy)) free(copy);
    return;
  }
  // An old entry is removed whatever its letter case, so the name moves to the front instead of
  // appearing twice.
  for (int32_t i = 0; i < g_RecentFiles.count; i++)
    if (strcasecmp(RecentName(i), name) == 0) {
      free(RecentName(i));
      ListRemoveAt(&g_RecentFiles, i);
      break;
    }
  if (!ListInsertAt(&g_RecentFiles, &copy, 0)) free(copy);
  TrimRecentFiles();
}

int32_t OpenRecentFile(UINT id) {
  if (id < RECENT_FILE_FIRST_ID || id > RECENT_FILE_LAST_ID) return 0;
  const char *name = RecentName((int32_t)(id - RECENT_FILE_FIRST_ID));
  if (!name) return 0;
  if (!FileNameIsQuotable(name)) {
    ConsolePrint("Error - the recent file name holds a quote or a control character.\n");
    return 0;
  }
  // sizeof counts the terminator too, 8 here, so a name of 10 characters needs 18 bytes.
  const size_t n = strlen(name) + sizeof "Open \"\"";
  char *text = (char *)malloc(n);
  if (!text) return 0;
  snprintf(text, n, "Open \"%s\"", name);
  const int32_t queued = QueueAndEchoCommand(text);
  free(text);
  return queued;
}
