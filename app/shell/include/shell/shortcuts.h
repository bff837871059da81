// shortcuts.h: the sixty shortcut keys (F1 to F12 alone and with Ctrl,
// Ctrl with a letter or a digit), their command texts from the settings
// file's [Shortcuts] section, the lookup of a pressed key and the
// "Customize Shortcut Keys" dialog that edits them.
#ifndef ZT_SHELL_SHORTCUTS_H
#define ZT_SHELL_SHORTCUTS_H

#include <stddef.h>
#include <stdint.h>

#include "platform/grid.h"
#include "platform/platform.h"

#define SHORTCUT_KEY_COUNT 60
// Key indexes: F1-F12, Ctrl+F1-F12, Ctrl+A-Z, Ctrl+1-9, Ctrl+0.
#define SHORTCUT_CTRL_F1 12
#define SHORTCUT_CTRL_A 24
#define SHORTCUT_CTRL_1 50
#define SHORTCUT_CTRL_0 59
// The settings section, the read buffer (a longer value is cut to one
// less) and the default that marks a missing key.
#define SHORTCUT_SECTION "Shortcuts"
#define SHORTCUT_VALUE_BUFFER 499
#define SHORTCUT_MISSING_TEXT "_x_"
// The dialog's items and the editor's mask: one 'a' per character that may
// be typed.
#define SHORTCUT_DIALOG_NAME "SHORTCUTS"
#define SHORTCUT_GRID_ID 101
#define SHORTCUT_ROW_HEADING_ID 103
#define SHORTCUT_MASK_LENGTH 254
// The editor's window style: child, visible, border and the edit class's
// own bits.
#define SHORTCUT_EDIT_STYLE 0x50800700u
// The key names' buffer ("ctrl+F12" and its terminator fit).
#define SHORTCUT_NAME_SIZE 16

// The bindings (owned, null when unbound) and the dialog's working copy
// (all null outside the dialog).
extern char *g_Shortcuts[SHORTCUT_KEY_COUNT];
extern char *g_ShortcutEdits[SHORTCUT_KEY_COUNT];
// The dialog's table, its notification record and the editor's mask.
extern HWND g_ShortcutGrid;
extern UG_NOTIFY *g_GridNotify;
extern char g_ShortcutEditMask[SHORTCUT_MASK_LENGTH + 1];

// Reads every key of [Shortcuts] (start-up).  A present key, even an empty
// one, is bound; a missing one (or one whose copy cannot be made) is not.
void LoadShortcuts(void);
// Writes every bound key and deletes the key of every unbound one (so an
// emptied binding stays gone), then frees the bindings (shutdown).
void SaveShortcuts(void);
// The binding of the key (virtual key, with Ctrl held or not; Shift is not
// looked at): null for an unbound key and for any key outside the sixty.
const char *LookupShortcut(int32_t ctrl, uint32_t vk);
// Writes the key's name ("F5", "ctrl+F5", "ctrl+A", "ctrl+1", "ctrl+0")
// into the buffer of size bytes; an empty text for an index outside 0 to
// 59.
void ShortcutKeyName(int32_t index, char *buffer, size_t size = SHORTCUT_NAME_SIZE);
// Registers the "SHORTCUTS" dialog template.  Returns 1; 0 when memory
// fails.
int32_t RegisterShortcutDialog(void);
// Command "Shortcuts" (transparent): the dialog over the main window on a
// working copy.  OK makes the copy the bindings (an empty text unbinds)
// and returns 1; Cancel, Escape or a dialog that cannot open keep them and
// return 0.
int32_t ShortcutsCommand(void);
INT_PTR CALLBACK ShortcutsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

#endif
