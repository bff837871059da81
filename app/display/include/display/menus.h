// menus.h: the main window's menu bar "MENU_1": the items' texts queued as
// commands (most after the cancel token), the View and Tools items that act
// at once, the popups brought up to date as they open, and the command
// "Menu" that puts a fresh menu bar on the main window.
#ifndef ZT_DISPLAY_MENUS_H
#define ZT_DISPLAY_MENUS_H

#include <stdint.h>

#include "platform/platform.h"

#define MAIN_MENU_NAME "MENU_1"
// The File popup's last fixed item; recent files follow it with ids from
// MENU_RECENT_FILE_FIRST, at most MENU_RECENT_FILE_ITEMS of them (the ids
// after them belong to the Edit menu).
#define MENU_EXIT_ID 109
#define MENU_RECENT_FILE_FIRST 120
#define MENU_RECENT_FILE_ITEMS 11
// The most characters of a file name a recent-file label shows.
#define MENU_RECENT_NAME_MAX 300
// The top-level popups' positions InitMenuPopup looks at.
#define MENU_POSITION_FILE 0
#define MENU_POSITION_EDIT 1
#define MENU_POSITION_VIEW 2
#define MENU_POSITION_TOOLS 7
#define MENU_TOP_LEVEL_COUNT 10

// Registers "MENU_1" (before the main window is made).  Returns 1; 0 when
// memory fails.
int32_t RegisterMainMenu(void);
// The text an item queues and whether the cancel token goes first: 1 with
// both set for a queuing item, 0 for an item that acts itself or an
// unknown id.
int32_t MenuItemText(uint32_t id, const char **text, int32_t *cancel);
// WM_COMMAND of the main window: queues the item's text, or does the
// item's action (on the active viewport, nothing without one; 331 to 333
// nothing on a parallel viewport).  Returns 1 for an item of the menu bar,
// 0 for any other id.
int32_t MenuCommand(uint32_t id);
// WM_INITMENUPOPUP: the File, Edit, View and Tools popups of the main
// window's menu bar are brought up to date; any other popup is left.
void InitMenuPopup(HMENU popup, uint32_t index);
// Drops everything after "E&xit" from the File popup, then with names
// appends a separator and at most MENU_RECENT_FILE_ITEMS (and max) items
// "&1 name" ... "1&0 name", "11 name" with ids from 120, each name cut to
// MENU_RECENT_NAME_MAX characters.
void BuildRecentFileItems(HMENU file, const char *const *names = NULL, int32_t count = 0, int32_t max = 0);
// Greys Undo (201) and Redo (202) while their stacks are empty.
void UpdateEditMenu(HMENU menu);
// With an active viewport: view undo and redo, the interruption mode's
// check mark, the projection items and the background-bitmap items.
// Without one nothing changes.
void UpdateViewMenu(HMENU menu);
// Check marks of Ortho, Grid Snap, Crosshairs and Project To Cplane.
void UpdateToolsMenu(HMENU menu);
// Command "Menu": a fresh "MENU_1" on the main window.  Returns 1; 0 when
// the menu cannot be made.
int32_t UseStandardMenu(void);

#endif
