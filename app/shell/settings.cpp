// settings.cpp: the settings file's typed readers, the list of its
// sections, and LoadSettings with the GDI objects and cursors it makes.
// The file lives beside the program (g_IniPath, built at start-up).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"
#include "shell/shell_const.h"
#include "shell/token.h"

// Reads typed values from the settings file and holds the program's shared pens, font, icon and
// cursors. The readers fetch a key's text through ReadValue, parse it and return 1 or 0, so a
// caller can set a default first and ignore a failure. LoadSettings creates the shared objects,
// then runs the load hooks of the application layers; FreeSettingsObjects runs their free hooks in
// reverse order before deleting the objects. g_IniPath must be built before anything is read.
char g_ModuleFileName[MODULE_FILE_NAME_SIZE];
char g_ProgramDirectory[MODULE_FILE_NAME_SIZE];
char g_IniPath[INI_PATH_SIZE];

int32_t g_SelectRectMode = 2;
int32_t g_ConsoleOnTop = 1;
HBITMAP g_RestoreBitmap;
HPEN g_BlackPen;
HPEN g_WhitePen;
HPEN g_SelectPen;
HICON g_ProgramIcon;
HFONT g_StatusButtonFont;
HCURSOR g_CrosshairCursor;
HCURSOR g_InvalidCursor;
HCURSOR g_HandCursor;
HCURSOR g_MagCursor;
HCURSOR g_ArrowCursor;

// The largest section list asked for: the platform reads no larger file.
#define INI_SECTION_NAMES_MAX (PL_INI_MAX_FILE + 2)

// Reads the key's text; 0 when it is absent.
static int32_t ReadValue(const char *section, const char *key, char *buf, size_t size) {
  // The marker is passed as the default, so getting it back means the key is absent. An empty
  // value counts as present.
  GetPrivateProfileStringA(section, key, INI_MISSING_TEXT, buf, (DWORD)size, g_IniPath);
  return CompareNoCase(buf, INI_MISSING_TEXT) != 0;
}

static int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Takes the first three integers and ignores the rest: "300,-5,40" gives 255, 0, 40. With fewer
// than three, or one that does not parse, it returns 0 and leaves the outputs untouched.
int32_t IniReadColor(const char *section, const char *key, int32_t *red, int32_t *green,
                     int32_t *blue) {
  char buf[INI_VALUE_BUFFER];
  if (!ReadValue(section, key, buf, sizeof buf)) return 0;
  int32_t v[3];
  int32_t n = 0;
  for (char *p = buf; *p && n < 3;) {
    while (*p == ',' || IsTokenSeparator((unsigned char)*p)) ++p;
    if (!*p) break;
    char *e = p;
    while (*e && *e != ',' && !IsTokenSeparator((unsigned char)*e)) ++e;
    // The separator is saved before it is overwritten; it shows whether the text ended here, in
    // which case e + 1 would lie past the terminator.
    const char end = *e;
    *e = 0;
    if (!ParseInteger(p, &v[n])) return 0;
    ++n;
    if (!end) break;
    p = e + 1;
  }
  if (n < 3) return 0;
  *red = Clamp255(v[0]);
  *green = Clamp255(v[1]);
  *blue = Clamp255(v[2]);
  return 1;
}

int32_t IniReadDouble(const char *section, const char *key, double *value) {
  char buf[INI_VALUE_BUFFER];
  return ReadValue(section, key, buf, sizeof buf) && ParseDouble(buf, value);
}

int32_t IniReadInt(const char *section, const char *key, int32_t *value) {
  char buf[INI_VALUE_BUFFER];
  return ReadValue(section, key, buf, sizeof buf) && ParseInteger(buf, value);
}

// Accepts only these six words, in either case, so "yes" returns 0 and leaves value unchanged.
int32_t IniReadBool(const char *section, const char *key, int32_t *value) {
  char buf[INI_VALUE_BUFFER];
  if (!ReadValue(section, key, buf, sizeof buf)) return 0;
  static const char *const on[] = {"y", "true", "1"}, *const off[] = {"n", "false", "0"};
  for (int i = 0; i < 3; ++i) {
    if (CompareNoCase(buf, on[i]) == 0) {
      *value = 1;
      return 1;
    }
    if (CompareNoCase(buf, off[i]) == 0) {
      *value = 0;
      return 1;
    }
  }
  return 0;
}

// Count must be the one the list was made with. The pointer is cleared, so a second call does
// nothing.
void FreeIniSectionNames(char ***names, int32_t count) {
  if (!names || !*names) return;
  for (int32_t i = 0; i < count; ++i) free((*names)[i]);
  free(*names);
  *names = NULL;
}

// On success the caller owns the list and releases it with FreeIniSectionNames. A file without
// sections returns 0, as running out of memory does, with a NULL list and a count of 0.
int32_t IniSectionNames(char ***names, int32_t *count) {
  *names = NULL;
  *count = 0;
  // A list that comes back cut (size - 2) is asked for again with a larger
  // buffer, so that no name is ever listed cut.
  size_t size = INI_SECTION_NAMES_BUFFER;
  char *buf = NULL;
  DWORD got;
  for (;;) {
    // The result goes to a separate pointer because a failed realloc leaves the old block to be
    // freed.
    char *nb = (char *)realloc(buf, size);
    if (!nb) {
      free(buf);
      return 0;
    }
    buf = nb;
    got = GetPrivateProfileStringA(NULL, NULL, "Nothing", buf, (DWORD)size, g_IniPath);
    if (got != size - 2 || size >= INI_SECTION_NAMES_MAX) break;
    size = size * 2 < INI_SECTION_NAMES_MAX ? size * 2 : INI_SECTION_NAMES_MAX;
  }
  int32_t n = 0;
  // The names lie end to end, each with its terminator: "A", "BC" start at 0 and 2, and the walk
  // stops at 5.
  for (size_t at = 0; at < got && buf[at]; at += strlen(buf + at) + 1) ++n;
  if (n == 0) {
    free(buf);
    return 0;
  }
  char **list = (char **)calloc((size_t)n, sizeof(char *));
  if (!list) {
    free(buf);
    return 0;
  }
  int32_t i = 0;
  for (size_t at = 0; i < n; at += strlen(buf + at) + 1, ++i) {
    list[i] = strdup(buf + at);
    if (!list[i]) {
      // Exactly i names were copied before this failure.
      FreeIniSectionNames(&list, i);
      free(buf);
      return 0;
    }
  }
  free(buf);
  *names = list;
  *count = n;
  return 1;
}

static void ReadSelectRect(void) {
  char buf[INI_VALUE_BUFFER];
  GetPrivateProfileStringA("Stuff", "SelectRect", "Combo", buf, sizeof buf, g_IniPath);
  if (CompareNoCase(buf, "Window") == 0) g_SelectRectMode = 0;
  else if (CompareNoCase(buf, "Crossing") == 0) g_SelectRectMode = 1;
  else g_SelectRectMode = 2;
}

// The GDI objects that live until shutdown.
static void MakeSharedObjects(void) {
  g_RestoreBitmap = LoadBitmapA(NULL, MAKEINTRESOURCE(OBM_RESTORE));
  g_BlackPen = (HPEN)GetStockObject(BLACK_PEN);
  g_WhitePen = (HPEN)GetStockObject(WHITE_PEN);
  // The name is one that RegisterProgramResources registers, so that must have run before.
  g_ProgramIcon = LoadIconA(g_hInstance, "zento");
  g_StatusButtonFont = CreateScreenPointFont("MS San Serif", 8);
}

void LoadSettings(void) {
  ReadSelectRect();
  MakeSharedObjects();
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->load_settings) g_AppLayers[i]->load_settings();
  // Cleared after the layers have loaded, so that nothing they set while loading counts as a
  // change to the model.
  g_ModelChanged = 0;
  // The default is set first because IniReadBool leaves it alone when the key is absent or
  // unreadable.
  g_ConsoleOnTop = 1;
  IniReadBool("Stuff", "ConsoleOnTop", &g_ConsoleOnTop);
  g_CrosshairCursor = LoadCursorA(g_hInstance, "crosshair");
  g_InvalidCursor = LoadCursorA(g_hInstance, "invalid");
  g_HandCursor = LoadCursorA(g_hInstance, "hand");
  g_MagCursor = LoadCursorA(g_hInstance, "mag");
  g_ArrowCursor = LoadCursorA(NULL, IDC_ARROW);
}

void FreeSettingsObjects(void) {
  for (int32_t i = g_AppLayerCount; i-- > 0;)
    if (g_AppLayers[i]->free_settings) g_AppLayers[i]->free_settings();
  // This array holds copies of the handles, so the globals are cleared separately; the cursor
  // array below holds addresses and clears them in its loop.
  HGDIOBJ objects[] = {g_SelectPen, g_RestoreBitmap};
  for (HGDIOBJ o : objects)
    if (o) DeleteObject(o);
  g_SelectPen = NULL;
  if (g_ProgramIcon) DestroyIcon(g_ProgramIcon);
  if (g_StatusButtonFont) DeleteObject(g_StatusButtonFont);
  HCURSOR *cursors[] = {&g_CrosshairCursor, &g_InvalidCursor, &g_HandCursor, &g_MagCursor};
  for (HCURSOR *c : cursors) {
    if (*c) DestroyCursor(*c);
    *c = NULL;
  }
  // The black and white pens are stock objects: nothing to delete.
  g_RestoreBitmap = NULL;
  g_BlackPen = g_WhitePen = NULL;
  g_ProgramIcon = NULL;
  g_StatusButtonFont = NULL;
  // The arrow is a system cursor, so it is forgotten but not destroyed.
  g_ArrowCursor = NULL;
}
