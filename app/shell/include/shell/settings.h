// settings.h: the settings file Zento.ini beside the program, its typed
// readers, the list of its sections, and LoadSettings, which reads the
// general settings and sets the program-wide defaults at start-up.
#ifndef ZT_SHELL_SETTINGS_H
#define ZT_SHELL_SETTINGS_H

#include <stdint.h>

#include "platform/platform.h"
#include "shell/shell_const.h"

// The program file, its directory (ending with '/') and the settings file.
extern char g_ModuleFileName[MODULE_FILE_NAME_SIZE];
extern char g_ProgramDirectory[MODULE_FILE_NAME_SIZE];
extern char g_IniPath[INI_PATH_SIZE];

// Window selection mode from [Stuff] SelectRect: 0 Window, 1 Crossing,
// 2 Combo.
extern int32_t g_SelectRectMode;
// 1 when the command window docks above the viewports.
extern int32_t g_ConsoleOnTop;
// GDI objects made by LoadSettings and deleted at shutdown.
extern HBITMAP g_RestoreBitmap;
extern HPEN g_BlackPen;
extern HPEN g_WhitePen;
// The pen of selected objects, in the [Colors] Select colour.
extern HPEN g_SelectPen;
extern HICON g_ProgramIcon;
extern HFONT g_StatusButtonFont;
extern HCURSOR g_CrosshairCursor;
extern HCURSOR g_InvalidCursor;
extern HCURSOR g_HandCursor;
extern HCURSOR g_MagCursor;
extern HCURSOR g_ArrowCursor;

// Reads "r g b" (blanks and/or commas), each clamped to 0..255.  Returns 1
// with the three stored; 0 (values unchanged) when the key is absent or
// fewer than three integers read.
int32_t IniReadColor(const char *section, const char *key, int32_t *red, int32_t *green,
                     int32_t *blue);
// Returns 1 with value from ParseDouble; 0 (unchanged) when absent or not a number.
int32_t IniReadDouble(const char *section, const char *key, double *value);
// Returns 1 with value from ParseInteger; 0 (unchanged) when absent or not an integer.
int32_t IniReadInt(const char *section, const char *key, int32_t *value);
// "y", "true", "1" give 1 and "n", "false", "0" give 0 (any case), result
// 1; absent or any other text: result 0, value unchanged.
int32_t IniReadBool(const char *section, const char *key, int32_t *value);
// The names of all sections of the settings file in file order: a new
// array of owned copies and its count.  Returns 1; 0 with *names null and
// *count 0 when there is none or memory fails.  The caller frees each name
// and the array (FreeIniSectionNames).
int32_t IniSectionNames(char ***names, int32_t *count);
// Frees what IniSectionNames gave; *names becomes null.
void FreeIniSectionNames(char ***names, int32_t count);
// Reads the general settings, makes the palettes, the shared GDI objects
// and cursors, turns the [Colors] keys into palette indices, and sets the
// program-wide defaults.
void LoadSettings(void);
// Deletes the GDI objects of LoadSettings (shutdown).
void FreeSettingsObjects(void);

#endif
