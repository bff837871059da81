// shortcuts.cpp: the shortcut keys: reading and writing [Shortcuts], the
// lookup the main window's key handler asks first, and the dialog that
// edits the bindings in the grid control.  Queuing a found text is the
// key handler's.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/grid.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"
#include "shell/shortcuts.h"
#include "shell/token.h"

// Maps function keys and Ctrl combinations to command texts, keeps them in the settings file and
// lets the user edit them. One index ties it together: ShortcutKeyName turns it into the key's
// name in the file and the row heading, LookupShortcut computes it from a virtual key, and it is
// also the grid row. ShortcutsCommand copies the bindings to g_ShortcutEdits, the dialog changes
// those copies, and OK moves them back. Changes reach the file only when SaveShortcuts runs.
char *g_Shortcuts[SHORTCUT_KEY_COUNT];
// Working copies owned by the dialog run; every entry is NULL again once ShortcutsCommand returns.
char *g_ShortcutEdits[SHORTCUT_KEY_COUNT];
HWND g_ShortcutGrid;
// Belongs to the grid, which fills it in before each notification; valid while the dialog is open.
UG_NOTIFY *g_GridNotify;
char g_ShortcutEditMask[SHORTCUT_MASK_LENGTH + 1];

// Virtual keys of the keys that can be bound.
#define SHORTCUT_VK_F1 112
#define SHORTCUT_VK_F12 123
#define SHORTCUT_VK_A 65
#define SHORTCUT_VK_Z 90
#define SHORTCUT_VK_1 49
#define SHORTCUT_VK_9 57
#define SHORTCUT_VK_0 48

// Index order is F1 to F12, ctrl+F1 to ctrl+F12, ctrl+A to ctrl+Z, ctrl+1 to ctrl+9, then ctrl+0.
// So 12 gives 12 - 11 = "ctrl+F1", 24 gives character 65 = "ctrl+A", and 50 gives "ctrl+1".
// Changing the order also means changing LookupShortcut. An index out of range gives an empty
// name.
void ShortcutKeyName(int32_t index, char *buffer, size_t size) {
  if (!buffer || size == 0) return;
  if (index < 0 || index >= SHORTCUT_KEY_COUNT) buffer[0] = 0;
  else if (index < SHORTCUT_CTRL_F1) snprintf(buffer, size, "F%d", (int)index + 1);
  else if (index < SHORTCUT_CTRL_A) snprintf(buffer, size, "ctrl+F%d", (int)index - 11);
  else if (index < SHORTCUT_CTRL_1) snprintf(buffer, size, "ctrl+%c", (char)(index + 41));
  else if (index < SHORTCUT_CTRL_0) snprintf(buffer, size, "ctrl+%d", (int)index - 49);
  else snprintf(buffer, size, "ctrl+0");
}

// The inverse of ShortcutKeyName: Ctrl with F1 is 112 - 100 = 12, with A 65 - 41 = 24, with 1 49 +
// 1 = 50. Letters and digits need Ctrl, so plain typing is never taken as a shortcut. NULL means
// not bindable or not bound. The text still belongs to g_Shortcuts and must not be freed or kept
// across a reload or an edit.
const char *LookupShortcut(int32_t ctrl, uint32_t vk) {
  int32_t index = -1;
  if (vk >= SHORTCUT_VK_F1 && vk <= SHORTCUT_VK_F12) index = ctrl ? (int32_t)vk - 100 : (int32_t)vk - 112;
  else if (!ctrl) return NULL;
  else if (vk >= SHORTCUT_VK_A && vk <= SHORTCUT_VK_Z) index = (int32_t)vk - 41;
  else if (vk >= SHORTCUT_VK_1 && vk <= SHORTCUT_VK_9) index = (int32_t)vk + 1;
  else if (vk == SHORTCUT_VK_0) index = SHORTCUT_CTRL_0;
  return index >= 0 ? g_Shortcuts[index] : NULL;
}

static void FreeShortcutArray(char **texts) {
  for (int32_t i = 0; i < SHORTCUT_KEY_COUNT; i++) {
    free(texts[i]);
    texts[i] = NULL;
  }
}

// Old texts are freed first, so it can be called again to reload. A key without an entry stays
// NULL.
void LoadShortcuts(void) {
  FreeShortcutArray(g_Shortcuts);
  for (int32_t i = 0; i < SHORTCUT_KEY_COUNT; i++) {
    char name[SHORTCUT_NAME_SIZE], value[SHORTCUT_VALUE_BUFFER];
    ShortcutKeyName(i, name, sizeof name);
    GetPrivateProfileStringA(SHORTCUT_SECTION, name, SHORTCUT_MISSING_TEXT, value, sizeof value, g_IniPath);
    if (CompareNoCase(value, SHORTCUT_MISSING_TEXT) != 0) g_Shortcuts[i] = strdup(value);
  }
}

// Passing NULL as the value removes the key from the file. The bindings are freed afterwards, so
// LookupShortcut finds nothing until LoadShortcuts runs again.
void SaveShortcuts(void) {
  for (int32_t i = 0; i < SHORTCUT_KEY_COUNT; i++) {
    char name[SHORTCUT_NAME_SIZE];
    ShortcutKeyName(i, name, sizeof name);
    // An unbound key's old value would come back at the next start.
    WritePrivateProfileStringA(SHORTCUT_SECTION, name, g_Shortcuts[i], g_IniPath);
  }
  FreeShortcutArray(g_Shortcuts);
}

// ---------------------------------------------------------------------------
// The dialog
static const PL_DIALOG_ITEM k_ShortcutItems[] = {
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 236, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 192, 236, 50, 14},
    {UG_TABLE_CLASS, "", SHORTCUT_GRID_ID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 36, 7, 206, 225},
    {UG_TABLE_CLASS, "", SHORTCUT_ROW_HEADING_ID, WS_CHILD | WS_VISIBLE | WS_BORDER, 7, 7, 30, 225},
};
static const PL_DIALOG_TEMPLATE k_ShortcutDialog = {
    SHORTCUT_DIALOG_NAME, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 249, 254,
    "Customize Shortcut Keys", "MS Sans Serif", 8, NULL,
    (int)(sizeof k_ShortcutItems / sizeof k_ShortcutItems[0]), k_ShortcutItems};

// Must succeed before ShortcutsCommand, which opens the dialog by its name.
int32_t RegisterShortcutDialog(void) { return PlatformRegisterDialog(&k_ShortcutDialog) ? 1 : 0; }

static int32_t CurrentGridRow(void) { return (int32_t)SendMessageA(g_ShortcutGrid, UGM_GETCURROW, 0, 0); }

static void EditRow(int32_t row) {
  if (row < 0 || row >= SHORTCUT_KEY_COUNT) return;
  TB_StartEdit(g_ShortcutGrid, g_ShortcutEdits[row] ? g_ShortcutEdits[row] : "", g_ShortcutEditMask, 0, 0);
}

static void MoveEditTo(int32_t row) {
  // The open edit is ended before the current row changes, so its text belongs to the row being
  // left.
  TB_EndEdit(g_ShortcutGrid);
  SendMessageA(g_ShortcutGrid, UGM_SETCURROW, 0, row);
  EditRow(row);
}

// The editor's text becomes the row's working binding (none when empty).
static void StoreEditedRow(const UG_NOTIFY *n) {
  if (n->row < 0 || n->row >= SHORTCUT_KEY_COUNT) return;
  free(g_ShortcutEdits[n->row]);
  g_ShortcutEdits[n->row] = NULL;
  // The length is bounded by the buffer, so a text without a terminator is not read past its end.
  const size_t len = strnlen(n->textBuffer, sizeof n->textBuffer - 1);
  if (len > 0) {
    g_ShortcutEdits[n->row] = strndup(n->textBuffer, len);
    // The old text is already freed here, so after this failure the row is unbound.
    if (!g_ShortcutEdits[n->row]) ConsolePrint("Error - out of memory storing a shortcut key.\n");
  }
  SendMessageA(g_ShortcutGrid, UGM_REDRAWCELL, (WPARAM)n->column, n->row);
}

// The grid stores no text of its own; it asks for each cell as it draws, which is why
// StoreEditedRow has to request a redraw.
static void FillBindingCell(UG_NOTIFY *n) {
  n->textBuffer[0] = 0;
  if (n->row >= 0 && n->row < SHORTCUT_KEY_COUNT && g_ShortcutEdits[n->row])
    snprintf(n->textBuffer, sizeof n->textBuffer, "%s", g_ShortcutEdits[n->row]);
}

static void GridNotification(HWND dlg, UG_NOTIFY *n) {
  switch (n->code) {
    case UGN_GETCELL: FillBindingCell(n); break;
    // The headings mark the current row by colour, so they are repainted when it moves.
    case UGN_CURRENTMOVED: InvalidateRect(GetDlgItem(dlg, SHORTCUT_ROW_HEADING_ID), NULL, TRUE); break;
    case UGN_KEY:
      if (n->key == -VK_ESCAPE) EndDialog(dlg, 0);
      break;
    case UGN_CLICK:
    case UGN_RCLICK:
      if (n->press == 0) EditRow(n->row);
      break;
    case UGN_ENTER: EditRow(CurrentGridRow()); break;
    case UGN_EDITKEY: {
      const int32_t row = CurrentGridRow();
      // Escape closes the whole dialog and drops all edits, not just the one in this row. Up on
      // the first row and Down on the last do nothing and leave the editor open.
      if (n->key == UG_EDITKEY_ENTER) TB_EndEdit(g_ShortcutGrid);
      else if (n->key == UG_EDITKEY_ESCAPE) EndDialog(dlg, 0);
      else if (n->key == UG_EDITKEY_UP && row > 0) MoveEditTo(row - 1);
      else if (n->key == UG_EDITKEY_DOWN && row < SHORTCUT_KEY_COUNT - 1) MoveEditTo(row + 1);
      break;
    }
    case UGN_EDITDONE: StoreEditedRow(n); break;
  }
}

static void HeadingNotification(UG_NOTIFY *n) {
  switch (n->code) {
    case UGN_GETCELL:
      ShortcutKeyName(n->row, n->textBuffer, sizeof n->textBuffer);
      n->backColor = GetSysColor(COLOR_BTNFACE);
      if (n->row == CurrentGridRow()) {
        n->backColor = RGB(0, 0, 128);
        n->textColor = RGB(255, 255, 255);
      }
      break;
    case UGN_CLICK:
    case UGN_RCLICK:
      if (n->press == 0) MoveEditTo(n->row);
      break;
    // Focus goes back to the grid, so the keyboard keeps working on the bindings.
    case UGN_HEADINGFOCUS: SetFocus(g_ShortcutGrid); break;
  }
}

INT_PTR CALLBACK ShortcutsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    CenterWindow(dlg);
    memset(g_ShortcutEditMask, 'a', SHORTCUT_MASK_LENGTH);
    g_ShortcutEditMask[SHORTCUT_MASK_LENGTH] = 0;
    g_ShortcutGrid = GetDlgItem(dlg, SHORTCUT_GRID_ID);
    TB_SetupTable(g_ShortcutGrid, NULL, GetDlgItem(dlg, SHORTCUT_ROW_HEADING_ID), SHORTCUT_KEY_COUNT, 1, NULL, 0, 0);
    SendMessageA(g_ShortcutGrid, UGM_STRETCHLAST, 1, 0);
    TB_SetEditClassEx(g_ShortcutGrid, UG_EDIT_CLASS, SHORTCUT_EDIT_STYLE);
    const LRESULT height = SendMessageA(g_ShortcutGrid, UGM_GETROWHEIGHT, 0, 0);
    SendMessageA(g_ShortcutGrid, UGM_SETROWHEIGHT, (WPARAM)(height + 4), 0);
    TB_FitHeadingToTable(g_ShortcutGrid, 1, 5);
    // Both the grid and its headings report through this one structure; the control id in
    // WM_COMMAND tells them apart.
    g_GridNotify = (UG_NOTIFY *)SendMessageA(g_ShortcutGrid, UGM_GETNOTIFY, 0, 0);
    SetFocus(g_ShortcutGrid);
    // FALSE because the focus has been set here; TRUE would let the dialog manager move it to its
    // default control.
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  const int32_t id = LOWORD(wp);
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dlg, id == IDOK ? 1 : 0);
    return TRUE;
  }
  // Notifications sent while the grid is still being set up arrive before the structure is known
  // and are ignored.
  if (!g_GridNotify) return FALSE;
  if (id == SHORTCUT_GRID_ID) GridNotification(dlg, g_GridNotify);
  else if (id == SHORTCUT_ROW_HEADING_ID) HeadingNotification(g_GridNotify);
  else return FALSE;
  return TRUE;
}

// Returns 1 when the user accepts with OK, and 0 on cancel, lack of memory or a dialog that could
// not open; in those cases g_Shortcuts is unchanged.
int32_t ShortcutsCommand(void) {
  for (int32_t i = 0; i < SHORTCUT_KEY_COUNT; i++) {
    free(g_ShortcutEdits[i]);
    g_ShortcutEdits[i] = g_Shortcuts[i] ? strdup(g_Shortcuts[i]) : NULL;
    if (g_Shortcuts[i] && !g_ShortcutEdits[i]) {
      // A working copy that lacks a binding would drop it at OK.
      FreeShortcutArray(g_ShortcutEdits);
      ConsolePrint("Error - out of memory opening the shortcut keys.\n");
      return 0;
    }
  }
  const INT_PTR r = DialogBoxParamA(g_hInstance, SHORTCUT_DIALOG_NAME, g_MainWindow, ShortcutsDlgProc, 0);
  g_ShortcutGrid = NULL;
  g_GridNotify = NULL;
  if (r != 1) {
    FreeShortcutArray(g_ShortcutEdits);
    return 0;
  }
  for (int32_t i = 0; i < SHORTCUT_KEY_COUNT; i++) {
    free(g_Shortcuts[i]);
    // The text changes owner without being copied; clearing the edit entry keeps it from being
    // freed twice.
    g_Shortcuts[i] = g_ShortcutEdits[i];
    g_ShortcutEdits[i] = NULL;
    // An entry present in the file with an empty value loads as an empty string; here it becomes
    // NULL, meaning unbound.
    if (g_Shortcuts[i] && !g_Shortcuts[i][0]) {
      free(g_Shortcuts[i]);
      g_Shortcuts[i] = NULL;
    }
  }
  return 1;
}
