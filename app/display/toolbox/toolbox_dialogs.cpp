// toolbox_dialogs.cpp: how the user edits toolboxes: the Toolboxes dialog
// (open, close, new toolbox and button, button size, import, rename,
// delete), the Rename Toolbox, Change Button Size and Import Toolboxes
// dialogs, the Edit Command Button dialog, and dragging buttons to copy,
// move, link or delete them.  The picture editor is bitmap_editor.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <initializer_list>

#include "display/toolbox.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "toolbox_internal.h"

namespace {

// Names in the Toolboxes list are fetched whole; this much is drawn.
constexpr int32_t k_ListNameShown = 1000;
// The message texts quote at most this much of a name read from a file.
constexpr int32_t k_MessageNameMax = 1000;
// The smallest width or height the size dialog accepts. ButtonSizeDlgProc compares typed values
// with it as unsigned numbers and leaves the toolbox alone when either is below it.
constexpr int32_t k_MinButtonSize = 4;
const char k_DuplicateName[] = "Duplicate Name";

#define TB_ITEM (WS_CHILD | WS_VISIBLE | WS_TABSTOP)
#define TB_BUTTON(text, id, x, y) {"BUTTON", text, id, TB_ITEM | BS_PUSHBUTTON, x, y, 60, 14}
#define TB_LABEL(text, x, y, w) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, w, 9}

// The list is owner-drawn but keeps its strings, so a name can be read back from an entry and
// looked up. LBS_SORT picks the position, so callers must use the index that LB_ADDSTRING returns.
const PL_DIALOG_ITEM k_ToolboxesItems[] = {
    {"LISTBOX", "", TOOLBOXES_LIST,
     TB_ITEM | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 7, 7, 110, 156},
    TB_BUTTON("Open", TOOLBOXES_OPEN, 124, 7),
    TB_BUTTON("Close", TOOLBOXES_CLOSE, 124, 24),
    TB_BUTTON("New Toolbox", TOOLBOXES_NEW, 124, 41),
    TB_BUTTON("New Button", TOOLBOXES_NEW_BUTTON, 124, 58),
    TB_BUTTON("Button Size", TOOLBOXES_BUTTON_SIZE, 124, 75),
    TB_BUTTON("Import", TOOLBOXES_IMPORT, 124, 92),
    TB_BUTTON("Rename", TOOLBOXES_RENAME, 124, 109),
    TB_BUTTON("Delete", TOOLBOXES_DELETE, 124, 126),
    {"BUTTON", "OK", IDOK, TB_ITEM | BS_DEFPUSHBUTTON, 124, 149, 60, 14},
};
const PL_DIALOG_ITEM k_RenameItems[] = {
    {"EDIT", "", 101, TB_ITEM | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 150, 12},
    {"BUTTON", "OK", IDOK, TB_ITEM | BS_DEFPUSHBUTTON, 30, 26, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, TB_ITEM | BS_PUSHBUTTON, 86, 26, 50, 14},
};
const PL_DIALOG_ITEM k_SizeItems[] = {
    TB_LABEL("Bitmap Width:", 7, 9, 50),
    {"EDIT", "", 101, TB_ITEM | WS_BORDER, 60, 7, 30, 12},
    TB_LABEL("Bitmap Height:", 7, 27, 50),
    {"EDIT", "", 102, TB_ITEM | WS_BORDER, 60, 25, 30, 12},
    {"BUTTON", "OK", IDOK, TB_ITEM | BS_DEFPUSHBUTTON, 100, 7, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, TB_ITEM | BS_PUSHBUTTON, 100, 24, 50, 14},
};
// Extended multiple selection lets several toolboxes be imported at once. ImportToolboxCallback
// later asks this list, by name, whether a toolbox was picked.
const PL_DIALOG_ITEM k_ImportItems[] = {
    TB_LABEL("Toolboxes from:", 7, 7, 60),
    {"STATIC", "", 102, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 7, 17, 180, 9},
    {"LISTBOX", "", 101, TB_ITEM | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 7, 30, 120,
     100},
    {"BUTTON", "Import", IDOK, TB_ITEM | BS_DEFPUSHBUTTON, 134, 30, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, TB_ITEM | BS_PUSHBUTTON, 134, 48, 50, 14},
};
const PL_DIALOG_ITEM k_EditButtonItems[] = {
    TB_LABEL("Title:", 7, 7, 60),
    {"EDIT", "", EDITBUTTON_TITLE, TB_ITEM | WS_BORDER | ES_AUTOHSCROLL, 7, 17, 170, 12},
    TB_LABEL("Left Button Command:", 7, 33, 100),
    {"EDIT", "", EDITBUTTON_LEFT, TB_ITEM | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 7, 43, 170, 30},
    TB_LABEL("Right Button Command:", 7, 77, 100),
    {"EDIT", "", EDITBUTTON_RIGHT, TB_ITEM | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 7, 87, 170, 30},
    {"BUTTON", "", EDITBUTTON_PICTURE, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 186, 17, 20, 20},
    {"BUTTON", "Edit Bitmap", EDITBUTTON_EDIT_BITMAP, TB_ITEM | BS_PUSHBUTTON, 186, 43, 50, 14},
    {"STATIC", "Linked Toolbox:", EDITBUTTON_LINK_LABEL, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 123, 60, 9},
    {"STATIC", "", EDITBUTTON_LINK, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 70, 123, 107, 9},
    {"BUTTON", "Float to Top", EDITBUTTON_FLOAT, TB_ITEM | BS_AUTOCHECKBOX, 7, 135, 70, 10},
    {"BUTTON", "OK", IDOK, TB_ITEM | BS_DEFPUSHBUTTON, 186, 100, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, TB_ITEM | BS_PUSHBUTTON, 186, 117, 50, 14},
};

// The item count comes from sizeof, so items must be a real array and not a pointer to one.
#define TB_DIALOG(name, caption, cx, cy, items)                                                              \
  {name, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, cx, cy, caption, "MS Sans Serif", 8, NULL, \
   (int)(sizeof items / sizeof items[0]), items}
const PL_DIALOG_TEMPLATE k_Dialogs[] = {
    TB_DIALOG(TOOLBOXES_DIALOG, "Toolboxes", 192, 170, k_ToolboxesItems),
    TB_DIALOG(RENAME_TOOLBOX_DIALOG, "Rename Toolbox", 165, 46, k_RenameItems),
    TB_DIALOG(BUTTON_SIZE_DIALOG, "Change Button Size", 158, 44, k_SizeItems),
    TB_DIALOG(IMPORT_TOOLBOX_DIALOG, "Import Toolboxes", 192, 137, k_ImportItems),
    TB_DIALOG(EDIT_BUTTON_DIALOG, "Edit Command Button", 244, 150, k_EditButtonItems),
};

// The ReadWorkspace callbacks receive just a toolbox, so they reach the open dialog through this
// handle. It is set in WM_INITDIALOG and cleared in WM_DESTROY, which allows for one import dialog
// at a time.
HWND s_ImportDialog;
// Borrowed, not owned: it points at the path buffer in CmdImportToolbox's stack frame, which
// outlives the dialog because the dialog is modal.
const char *s_ImportPath;

// The selected name of the Toolboxes list, whole (caller frees), or null.
char *SelectedName(HWND list) {
  const LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (i < 0) return nullptr;
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0);
  if (n < 0) return nullptr;
  char *name = (char *)malloc((size_t)n + 1);
  // If the text can't be fetched the buffer would hold garbage, so it becomes an empty name
  // instead.
  if (name && SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)name) == LB_ERR) name[0] = 0;
  return name;
}

// The list stores names, not pointers, so the record is looked up afresh on each call. With
// nothing selected, FindToolbox is handed null.
ToolboxRecord *SelectedToolbox(HWND dlg) {
  char *name = SelectedName(GetDlgItem(dlg, TOOLBOXES_LIST));
  ToolboxRecord *t = FindToolbox(name);
  free(name);
  return t;
}

// Rebuilds the list from the linked records. LB_RESETCONTENT also drops the selection, so the
// caller must bring the buttons up to date afterwards.
void FillToolboxList(HWND dlg) {
  HWND list = GetDlgItem(dlg, TOOLBOXES_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)t->name);
}

// Draws one row: background, check mark if the toolbox is visible, name, then the focus frame. The
// visible state is looked up at paint time, so the list must be repainted whenever a toolbox is
// shown or hidden.
void DrawToolboxListItem(const DRAWITEMSTRUCT *di) {
  HDC dc = di->hDC;
  const int selected = (di->itemState & ODS_SELECTED) != 0;
  RECT r = di->rcItem;
  FillRect(dc, &r, (HBRUSH)GetStockObject(selected ? BLACK_BRUSH : WHITE_BRUSH));
  // An empty list with the focus sends an itemID of -1. The background is painted by then and
  // there is no text to fetch.
  if ((int)di->itemID < 0) return;
  const LRESULT n = SendMessageA(di->hwndItem, LB_GETTEXTLEN, di->itemID, 0);
  char *name = n >= 0 ? (char *)malloc((size_t)n + 1) : nullptr;
  if (!name) return;
  if (SendMessageA(di->hwndItem, LB_GETTEXT, di->itemID, (LPARAM)name) == LB_ERR) name[0] = 0;
  HGDIOBJ of = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  DrawToolboxCheckMark(dc, FindToolbox(name), &r);
  RECT tr = r;
  // Indents the name past the check mark column by the font height plus 4 pixels; a font height of
  // 16 puts the text 20 pixels in.
  tr.left += 2 + FontHeight((HFONT)GetStockObject(SYSTEM_FONT)) + 2;
  DrawTextA(dc, name, n > k_ListNameShown ? k_ListNameShown : (int)n, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, of);
  free(name);
  if (di->itemState & ODS_FOCUS) {
    RECT f = r;
    InflateRect(&f, -1, -1);
    DrawFocusRect(dc, &f);
  }
}

// The list does not know that its check marks depend on other windows, so it is invalidated by
// hand. UpdateWindow paints it at once, before the command goes on.
void RepaintList(HWND dlg) {
  HWND list = GetDlgItem(dlg, TOOLBOXES_LIST);
  InvalidateRect(list, NULL, TRUE);
  UpdateWindow(list);
}

// Showing without activation leaves the focus in the dialog. The docked toolboxes are laid out
// again after each change of visibility.
void ShowToolbox(ToolboxRecord *t, int show) {
  ShowWindow(t->window, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  LayoutDockedToolboxes();
}

// The selected toolbox is looked up once, before the switch, and may be null. Cases that break
// fall through to UpdateToolboxesDlgButtons, which also covers a plain selection change; OK and
// Cancel return early because the dialog is ending.
void ToolboxesCommand(HWND dlg, int32_t id, int32_t code) {
  ToolboxRecord *t = SelectedToolbox(dlg);
  HWND list = GetDlgItem(dlg, TOOLBOXES_LIST);
  switch (id) {
    case TOOLBOXES_LIST:
      if (code == LBN_DBLCLK && t) {
        ShowToolbox(t, !IsWindowVisible(t->window));
        BringWindowToTop(dlg);
        RepaintList(dlg);
      }
      break;
    case TOOLBOXES_OPEN:
      if (t) ShowToolbox(t, 1), RepaintList(dlg);
      break;
    case TOOLBOXES_CLOSE:
      if (t) ShowToolbox(t, 0), RepaintList(dlg);
      break;
    case TOOLBOXES_NEW: {
      ToolboxRecord *n = NewToolbox();
      if (!n) break;
      ShowWindow(n->window, SW_SHOWNOACTIVATE);
      // Disabled, and shown without activation above, so the new window takes neither the focus
      // nor mouse clicks while the dialog is up.
      EnableWindow(n->window, FALSE);
      SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)n->name);
      BringWindowToTop(dlg);
      break;
    }
    case TOOLBOXES_NEW_BUTTON:
      if (t && AddToolboxButton(t)) {
        FitToolboxWindow(t);
        InvalidateRect(t->window, NULL, TRUE);
      }
      break;
    case TOOLBOXES_BUTTON_SIZE:
      if (!t) break;
      // A docked toolbox is refused with a message before the size dialog opens.
      if (t->dockSide != TOOLBOX_FLOATING)
        MessageBoxA(dlg,
                    "You can only change the button size on a floating toolbox. You can drag the toolbox to make it "
                    "floating, and then change the button size",
                    "Can't change button size", MB_OK);
      else
        DialogBoxParamA(g_hInstance, BUTTON_SIZE_DIALOG, dlg, ButtonSizeDlgProc, (LPARAM)t);
      break;
    case TOOLBOXES_IMPORT:
      CmdImportToolbox(dlg);
      // Refilled whatever the import returned, since it can add toolboxes and also destroy ones
      // that it overwrites.
      FillToolboxList(dlg);
      break;
    case TOOLBOXES_RENAME:
      if (t && DialogBoxParamA(g_hInstance, RENAME_TOOLBOX_DIALOG, dlg, RenameToolboxDlgProc, (LPARAM)t) == 1) {
        // A list entry can't be renamed in place, and the new name may sort elsewhere. The old
        // entry is removed, the new name added, and the index it landed on is selected. The record
        // t stays valid because the rename changes its name only.
        const LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
        SendMessageA(list, LB_DELETESTRING, (WPARAM)i, 0);
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)t->name);
        SendMessageA(list, LB_SETCURSEL, (WPARAM)at, 0);
      }
      break;
    case TOOLBOXES_DELETE: {
      if (!t) break;
      // The fixed words take 41 characters and the terminator one, so a name cut at 1000 needs
      // 1042 bytes of the 1064 here.
      char text[k_MessageNameMax + 64];
      snprintf(text, sizeof text, "Do you want to delete the toolbox named %.*s?", (int)k_MessageNameMax, t->name);
      if (MessageBoxA(dlg, text, "Delete Toolbox?", MB_YESNO | MB_ICONQUESTION) == IDNO) break;
      // The entry goes first, while the selection still points at it. The record is disposed of
      // through its window, so t must not be used after DestroyWindow.
      SendMessageA(list, LB_DELETESTRING, (WPARAM)SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
      RepaintList(dlg);
      DestroyWindow(t->window);
      InvalidateToolboxes();
      LayoutDockedToolboxes();
      break;
    }
    case IDOK:
    case IDCANCEL:
      // Both ways out do the same thing: the commands above take effect at once, so Cancel has
      // nothing to undo.
      InvalidateToolboxes();
      EndDialog(dlg, 1);
      return;
  }
  UpdateToolboxesDlgButtons(dlg);
}

// The text of an edit, whole (caller frees); null when memory fails.
char *ItemText(HWND dlg, int32_t id) {
  HWND item = GetDlgItem(dlg, id);
  // A missing control counts as empty text, which keeps null as the sign of failed memory.
  const int n = item ? GetWindowTextLengthA(item) : 0;
  char *s = (char *)malloc((size_t)n + 1);
  if (!s) return nullptr;
  s[0] = 0;
  if (item) GetWindowTextA(item, s, n + 1);
  return s;
}

// ---- Button drags ----

struct ButtonDrag {
  ToolboxRecord *source;
  ToolboxButton *src;
  // One of the TOOLBOX_DRAG_ values: copy, move or link.
  int32_t mode;
  POINT offset;  // the press inside src's cell
  // Size of the saved patch and of the dragged picture: the source's cell, but at least 24 each
  // way so that the 24 by 24 no-drop picture fits inside what was saved.
  int32_t w, h;
  HDC screen, saveDc;
  HBITMAP saveBitmap;
  HGDIOBJ oldSave;
  POINT savedAt;
  // Nonzero while saveDc holds pixels that still have to go back to the screen.
  int saved;
};

// Clears the flag after restoring, so a repeated call does nothing. That lets the drag loop and
// its cleanup both call it without tracking who came first.
void PutBackScreen(ButtonDrag *d) {
  if (d->saved) BitBlt(d->screen, d->savedAt.x, d->savedAt.y, d->w, d->h, d->saveDc, 0, 0, SRCCOPY);
  d->saved = 0;
}

// Must run before the drag image is drawn and after the previous one was taken off, or the image
// itself would be saved as background.
void SaveScreen(ButtonDrag *d, POINT at) {
  d->savedAt = at;
  BitBlt(d->saveDc, 0, 0, d->w, d->h, d->screen, at.x, at.y, SRCCOPY);
  d->saved = 1;
}

// The toolbox whose button area holds the screen point, or null.
ToolboxRecord *DropTarget(POINT p, POINT *client) {
  HWND w = WindowFromPoint(p);
  if (!IsToolboxWindow(w)) return nullptr;
  ToolboxRecord *t = ToolboxFromWindow(w);
  if (!t) return nullptr;
  *client = p;
  // The client point is written even when the hit test then fails, so callers should use it only
  // with a non-null result.
  ScreenToClient(w, client);
  return ToolboxHitTest(t, client->x, client->y) == TOOLBOX_HIT_BUTTONS ? t : nullptr;
}

void DrawDragImage(ButtonDrag *d, POINT cursor) {
  // Keeps the grabbed spot under the cursor: a press at (5, 7) in the cell with the cursor at
  // (200, 100) puts the image at (195, 93).
  const POINT at = {cursor.x - d->offset.x, cursor.y - d->offset.y};
  SaveScreen(d, at);
  POINT c;
  ToolboxRecord *t = DropTarget(cursor, &c);
  if (t) {
    // Over the dragged button itself no picture is drawn. The patch was still saved, and restoring
    // it later puts back the same pixels.
    if (ToolboxButtonAt(t, ButtonIndexAt(t, c.x, c.y)) == d->src) return;
    HDC mem = CreateCompatibleDC(d->screen);
    HGDIOBJ old = SelectObject(mem, d->source->stripBitmap);
    // The strip holds its cells side by side, so the source x is cell times width: cell 3 at 20
    // pixels wide starts at 60.
    BitBlt(d->screen, at.x, at.y, d->w, d->h, mem, d->src->cell * d->source->cellWidth, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (NoDropBitmap()) {
    HDC mem = CreateCompatibleDC(d->screen);
    HGDIOBJ old = SelectObject(mem, NoDropBitmap());
    BitBlt(d->screen, at.x, at.y, 24, 24, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
}

POINT ScreenPoint(const MSG &m) {
  // The signed macros matter because, with the mouse captured, positions left of or above the
  // window arrive as negative numbers.
  POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  ClientToScreen(m.hwnd, &p);
  return p;
}

void RefitAndPaint(ToolboxRecord *t) {
  FitToolboxWindow(t);
  InvalidateRect(t->window, NULL, TRUE);
}

// Carries out the drop at screen point p. When the source button is freed, d->src becomes null,
// which tells DragToolboxButton not to touch it again.
void DropButton(ButtonDrag *d, POINT p) {
  ToolboxRecord *S = d->source;
  POINT c;
  ToolboxRecord *T = DropTarget(p, &c);
  if (!T) {
    // Outside a toolbox's button area only a move means something, namely delete, and only once
    // the user confirms. A copy or a link dropped there is dropped silently.
    if (d->mode == TOOLBOX_DRAG_MOVE &&
        MessageBoxA(S->window, "Ok to delete button?", "Delete Button", MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
      FreeToolboxButton(d->src);
      d->src = nullptr;
      S->modified = 1;
      RefitAndPaint(S);
    }
    return;
  }
  ToolboxButton *target = ToolboxButtonAt(T, ButtonIndexAt(T, c.x, c.y));
  if (T == S && d->mode == TOOLBOX_DRAG_LINK) return;
  if (T == S && d->mode == TOOLBOX_DRAG_COPY &&
      MessageBoxA(S->window, "Ok to duplicate button?", "Duplicate Button?", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // Moving a button towards the end of its own toolbox will shift the later ones down by one when
  // the source goes. Using the button after the target makes up for that: dropping button 1 on
  // button 3 passes button 4.
  if (T == S && d->mode == TOOLBOX_DRAG_MOVE && target &&
      ToolboxButtonIndex(d->src) < ToolboxButtonIndex(target))
    target = target->next;
  // The copy is made before the source is freed, so a failed copy leaves a moved button where it
  // was.
  ToolboxButton *copy = InsertButtonCopy(T, target, d->src);
  if (!copy) return;
  T->modified = 1;
  if (d->mode == TOOLBOX_DRAG_MOVE) {
    S->modified = 1;
    FreeToolboxButton(d->src);
    d->src = nullptr;
    RefitAndPaint(S);
  } else if (d->mode == TOOLBOX_DRAG_LINK) {
    // A link is held as the name of the source toolbox, not a pointer, and the copy owns its
    // string. If memory fails, the copy keeps the link it was made with.
    char *name = strdup(S->name);
    if (name) {
      free(copy->linkedToolbox);
      copy->linkedToolbox = name;
    }
  }
  RefitAndPaint(T);
}

}  // namespace

// ---- Module ----

int32_t RegisterToolboxDialogs(void) {
  // Stops at the first failure and returns 0; templates registered before it stay registered. The
  // templates are static, so their addresses remain valid.
  for (const PL_DIALOG_TEMPLATE &t : k_Dialogs)
    if (!PlatformRegisterDialog(&t)) return 0;
  return 1;
}

// Recognises a toolbox by its window class, compared without regard to case. A null window or a
// failed class query gives 0.
int32_t IsToolboxWindow(HWND w) {
  char name[80];
  return w && GetClassNameA(w, name, sizeof name) > 0 && strcasecmp(name, g_ToolboxClassName) == 0;
}

// ---- The Toolboxes dialog ----

int32_t CmdToolboxes(void) {
  DialogBoxParamA(g_hInstance, TOOLBOXES_DIALOG, g_MainWindow, ToolboxesDlgProc, 0);
  return 1;
}

// Open is enabled only for a hidden toolbox and Close only for a visible one; the four in the loop
// need just a selection. New Toolbox and Import work without one and are left alone.
void UpdateToolboxesDlgButtons(HWND dlg) {
  ToolboxRecord *t = SelectedToolbox(dlg);
  const int visible = t && IsWindowVisible(t->window);
  EnableWindow(GetDlgItem(dlg, TOOLBOXES_OPEN), t && !visible);
  EnableWindow(GetDlgItem(dlg, TOOLBOXES_CLOSE), t && visible);
  const int32_t ids[] = {TOOLBOXES_NEW_BUTTON, TOOLBOXES_BUTTON_SIZE, TOOLBOXES_RENAME, TOOLBOXES_DELETE};
  for (int32_t id : ids) EnableWindow(GetDlgItem(dlg, id), t != nullptr);
}

// Draws nothing for a null record, a missing or hidden window, or when there is no check mark
// bitmap. The mark is placed from the bottom of the row, so it keeps its distance from the lower
// edge in taller rows.
void DrawToolboxCheckMark(HDC dc, const ToolboxRecord *t, const RECT *r) {
  if (!t || !t->window || !IsWindowVisible(t->window) || !CheckMarkBitmap()) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, CheckMarkBitmap());
  BitBlt(dc, r->left + 2, r->bottom - 16, 13, 13, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

INT_PTR CALLBACK ToolboxesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      FillToolboxList(dlg);
      UpdateToolboxesDlgButtons(dlg);
      SetFocus(dlg);
      // FALSE tells the dialog manager that the focus was set here, so it doesn't move it to the
      // first control.
      return FALSE;
    // A fixed-height owner-drawn list asks for this while it is being created, before
    // WM_INITDIALOG. The answer therefore uses the stock font alone and no dialog state.
    case WM_MEASUREITEM:
      ((MEASUREITEMSTRUCT *)lp)->itemHeight = (UINT)FontHeight((HFONT)GetStockObject(SYSTEM_FONT));
      return TRUE;
    case WM_DRAWITEM:
      if (wp != TOOLBOXES_LIST) return FALSE;
      DrawToolboxListItem((const DRAWITEMSTRUCT *)lp);
      return TRUE;
    case WM_COMMAND:
      ToolboxesCommand(dlg, LOWORD(wp), GetCommandNotifyCode(wp, lp));
      return TRUE;
  }
  return FALSE;
}

// ---- Rename and button size ----

INT_PTR CALLBACK RenameToolboxDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Zero until WM_INITDIALOG stores the record, hence the test of t under OK.
  ToolboxRecord *t = (ToolboxRecord *)GetWindowLongA(dlg, GWL_USERDATA);
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongA(dlg, GWL_USERDATA, lp);
      SetDlgItemTextA(dlg, 101, ((ToolboxRecord *)lp)->name);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      if (LOWORD(wp) == IDOK && t) {
        char name[TOOLBOX_TYPED_NAME_MAX + 1];
        GetDlgItemTextA(dlg, 101, name, sizeof name);
        // An empty or taken name gives a message and leaves the dialog open for another try;
        // EndDialog(1) is reached only after a rename.
        if (!name[0]) {
          MessageBoxA(dlg, "Invalid Name. Please choose a different name.", NULL, MB_OK);
        } else if (ToolboxNameInUse(name)) {
          char text[TOOLBOX_TYPED_NAME_MAX + 96];
          snprintf(text, sizeof text, "A Toolbox named %s is already in use. Please choose a different name.", name);
          MessageBoxA(dlg, text, k_DuplicateName, MB_OK);
        } else {
          RenameToolbox(t, name);
          EndDialog(dlg, 1);
        }
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Buttons link to toolboxes by name, so a rename must also visit the buttons of every linked
// toolbox. This has to come before SetToolboxName, while t->name still holds the old name to
// compare with.
int32_t RenameToolbox(ToolboxRecord *t, const char *name) {
  for (ToolboxRecord *o = g_FirstToolbox; o; o = o->next)
    for (ToolboxButton *b = o->buttons; b; b = b->previous)
      if (b->linkedToolbox && strcasecmp(b->linkedToolbox, t->name) == 0) {
        char *link = strdup(name);
        // Without memory this link keeps its old name and the loop goes on to the others.
        if (!link) continue;
        free(b->linkedToolbox);
        b->linkedToolbox = link;
      }
  return SetToolboxName(t, name);
}

INT_PTR CALLBACK ButtonSizeDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongA(dlg, GWL_USERDATA, lp);
      const ToolboxRecord *t = (const ToolboxRecord *)lp;
      SetDlgItemInt(dlg, 101, (UINT)t->cellWidth, FALSE);
      SetDlgItemInt(dlg, 102, (UINT)t->cellHeight, FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        ToolboxRecord *t = (ToolboxRecord *)GetWindowLongA(dlg, GWL_USERDATA);
        BOOL okW = FALSE, okH = FALSE;
        const UINT w = GetDlgItemInt(dlg, 101, &okW, FALSE), h = GetDlgItemInt(dlg, 102, &okH, FALSE);
        // EndDialog only marks the dialog as finished; t and the values read above stay usable
        // until the procedure returns.
        EndDialog(dlg, 1);
        // Both numbers must parse and lie within the limits, or the size stays as it is without a
        // message. For example, 20 by 3 changes nothing because 3 is below the minimum of 4.
        if (okW && okH && w >= (UINT)k_MinButtonSize && h >= (UINT)k_MinButtonSize && w <= (UINT)TOOLBOX_MAX_CELL &&
            h <= (UINT)TOOLBOX_MAX_CELL)
          SetToolboxButtonSize(t, (int32_t)w, (int32_t)h);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Builds a new strip for the new cell size and moves each picture into it before the record
// changes. Returns 0 with the toolbox untouched if the strip can't be made; an empty toolbox skips
// straight to the new numbers.
int32_t SetToolboxButtonSize(ToolboxRecord *t, int32_t w, int32_t h) {
  if (ToolboxButtonCount(t) > 0) {
    // One row of cells: 10 cells at 32 pixels wide make a strip 320 wide. The grey fill shows
    // wherever no picture is written.
    DIBHeader *strip = CreateDIB(t->cellCount * w, h, 24);
    if (!strip) return 0;
    FillDIB(strip, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY);
    // A shallow copy that differs from t in strip and cell size and shares the rest. It is a
    // local, so no button may still point to it on return.
    ToolboxRecord shaped = *t;  // the new cells, the old pictures
    shaped.strip = strip;
    shaped.cellWidth = w;
    shaped.cellHeight = h;
    for (ToolboxButton *b = t->buttons; b; b = b->previous) {
      DIBHeader *picture = CopyButtonCellBitmap(b);
      b->toolbox = &shaped;
      SetButtonCellBitmap(b, picture);
      b->toolbox = t;
      free(picture);
    }
    // The old strip can go only now, since the loop was still reading pictures from it.
    free(t->strip);
    t->strip = strip;
  }
  t->cellWidth = w;
  t->cellHeight = h;
  // Rebuilt after the strip and both sizes are in place, so the bitmap and the record agree.
  RebuildToolboxBitmap(t);
  if (t->dockSide == TOOLBOX_FLOATING && t->window) {
    RECT r;
    GetWindowRect(t->window, &r);
    // The top left corner stays put. Width is the columns times cell plus border, plus the frame
    // on both sides; height is the same for rows with the caption added.
    MoveWindow(t->window, r.left, r.top, (w + TOOLBOX_CELL_BORDER) * t->columns + 2 * ToolboxFrameWidth(t),
               (h + TOOLBOX_CELL_BORDER) * t->rows + 2 * ToolboxFrameHeight(t) + g_ToolboxCaptionHeight, TRUE);
  }
  t->modified = 1;
  LayoutDockedToolboxes();
  return 1;
}

// ---- Import ----

int32_t ChooseWorkspaceFile(HWND owner, char *path, char *title, int32_t pathSize, int32_t titleSize,
                            const char *dialogTitle) {
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // Pairs of description and pattern, each ended by a null. The list needs one more null at the
  // end, which the string literal supplies.
  ofn.lpstrFilter = "Workspace Files (*.WS)\0*.WS\0";
  ofn.nFilterIndex = 1;
  // Read as well as written: its text on entry is the suggested file name, so the caller must
  // initialise the buffer.
  ofn.lpstrFile = path;
  ofn.nMaxFile = (DWORD)pathSize;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = (DWORD)titleSize;
  ofn.lpstrTitle = dialogTitle;
  ofn.lpstrDefExt = "WS";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancelling and failing look alike to the caller; both give 0.
  return GetOpenFileNameA(&ofn) != 0;
}

int32_t CmdImportToolbox(HWND owner) {
  char path[300] = "", title[100] = "";
  if (!ChooseWorkspaceFile(owner, path, title, sizeof path, sizeof title, "Import Toolbox from Workspace")) return 0;
  DialogBoxParamA(g_hInstance, IMPORT_TOOLBOX_DIALOG, owner, ImportToolboxDlgProc, (LPARAM)path);
  LayoutDockedToolboxes();
  return 1;
}

// First pass over the file, just to list names. Each toolbox read is thrown away through its
// window once its name is in the list.
int32_t ImportListCallback(ToolboxRecord *t) {
  if (s_ImportDialog) SendDlgItemMessageA(s_ImportDialog, 101, LB_ADDSTRING, 0, (LPARAM)t->name);
  DestroyWindow(t->window);
  return 1;
}

// Second pass, run on OK: keeps the toolboxes selected in the list and destroys the rest. The file
// is read again because the first pass kept nothing but names.
int32_t ImportToolboxCallback(ToolboxRecord *t) {
  HWND list = s_ImportDialog ? GetDlgItem(s_ImportDialog, 101) : NULL;
  const LRESULT i = list ? SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)t->name) : LB_ERR;
  // LB_GETSEL gives a positive number for a selected entry, 0 for an unselected one and -1 on
  // error, so one test rejects the last two.
  if (i == LB_ERR || SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) <= 0) {
    DestroyWindow(t->window);
    return 1;
  }
  if (ToolboxNameInUse(t->name)) {
    char text[k_MessageNameMax + 96];
    snprintf(text, sizeof text, "A Toolbox named %.*s is already in use. Do you want to overwrite it?",
             (int)k_MessageNameMax, t->name);
    // Answering No gives the newcomer another name, so both toolboxes survive. Answering Yes keeps
    // the name, and the existing one is destroyed below.
    if (MessageBoxA(s_ImportDialog, text, "Duplicate Toolbox Name", MB_YESNO) == IDNO) MakeUniqueToolboxName(t);
  }
  // Looked up before LinkToolbox, so the search can't find the newcomer itself.
  ToolboxRecord *old = FindToolbox(t->name);
  if (old) DestroyWindow(old->window);
  LinkToolbox(t);
  if (t->dockSide != TOOLBOX_FLOATING) {
    DockToolboxWindow(t);
    // Takes the next running number, so toolboxes imported together get rising orders in the
    // sequence they were read.
    t->dockOrder = g_NextDockOrder++;
  }
  ShowWindow(t->window, SW_SHOWNOACTIVATE);
  return 1;
}

INT_PTR CALLBACK ImportToolboxDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      s_ImportDialog = dlg;
      s_ImportPath = (const char *)lp;
      SetDlgItemTextA(dlg, 102, s_ImportPath);
      // An unreadable file ends the dialog straight away with result 0.
      if (!ReadWorkspace(s_ImportPath, ImportListCallback)) EndDialog(dlg, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        // Runs before EndDialog, while the list still holds the selection and the dialog can own
        // the overwrite question.
        ReadWorkspace(s_ImportPath, ImportToolboxCallback);
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // Clearing the handle keeps the callbacks from sending messages to a window that is gone.
      if (s_ImportDialog == dlg) s_ImportDialog = NULL;
      return FALSE;
  }
  return FALSE;
}

// ---- Edit Command Button ----

struct EditButtonState {
  ToolboxButton *button;
  DIBHeader *stripCopy;  // T's strip as it was, for Cancel
};

INT_PTR CALLBACK EditButtonDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  EditButtonState *s = (EditButtonState *)GetWindowLongA(dlg, GWL_USERDATA);
  switch (msg) {
    case WM_INITDIALOG: {
      s = (EditButtonState *)calloc(1, sizeof *s);
      if (!s) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      SetWindowLongA(dlg, GWL_USERDATA, (LONG_PTR)s);
      ToolboxButton *b = (ToolboxButton *)lp;
      s->button = b;
      // Copies the whole strip, not just this button's cell. With no strip, or when the copy
      // fails, this is null and Cancel leaves the pictures as they are.
      s->stripCopy = b->toolbox->strip ? DuplicateDIB(b->toolbox->strip) : nullptr;
      SetDlgItemTextA(dlg, EDITBUTTON_TITLE, b->title);
      SetDlgItemTextA(dlg, EDITBUTTON_LEFT, b->leftCommand);
      SetDlgItemTextA(dlg, EDITBUTTON_RIGHT, b->rightCommand);
      SetDlgItemTextA(dlg, EDITBUTTON_LINK, b->linkedToolbox);
      CheckDlgButton(dlg, EDITBUTTON_FLOAT, b->flags == TOOLBOX_FLOAT_TO_TOP ? BST_CHECKED : BST_UNCHECKED);
      // The link controls make sense only while the linked toolbox can be found. The hidden check
      // box keeps its state, so OK still writes the float flag back.
      if (!FindToolbox(b->linkedToolbox))
        for (int32_t id : {EDITBUTTON_LINK_LABEL, EDITBUTTON_LINK, EDITBUTTON_FLOAT})
          ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
      return TRUE;
    }
    case WM_DRAWITEM: {
      if (wp != EDITBUTTON_PICTURE || !s) return FALSE;
      const DRAWITEMSTRUCT *di = (const DRAWITEMSTRUCT *)lp;
      FillRect(di->hDC, &di->rcItem, GetSysColorBrush(COLOR_BTNFACE));
      const ToolboxRecord *t = s->button->toolbox;
      // Guards the blit against a missing bitmap and a cell number outside the strip.
      if (t->stripBitmap && s->button->cell >= 0 && s->button->cell < t->cellCount) {
        HDC mem = CreateCompatibleDC(di->hDC);
        HGDIOBJ old = SelectObject(mem, t->stripBitmap);
        BitBlt(di->hDC, 0, 0, t->cellWidth, t->cellHeight, mem, s->button->cell * t->cellWidth, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      if (!s) return FALSE;
      ToolboxButton *b = s->button;
      ToolboxRecord *t = b->toolbox;
      switch (LOWORD(wp)) {
        case EDITBUTTON_EDIT_BITMAP:
          DialogBoxParamA(g_hInstance, EDIT_BITMAP_DIALOG, dlg, EditBitmapDlgProc, (LPARAM)b);
          // The picture may have changed in the nested dialog, so the preview is redrawn on
          // return.
          InvalidateRect(GetDlgItem(dlg, EDITBUTTON_PICTURE), NULL, TRUE);
          return TRUE;
        case IDOK: {
          EndDialog(dlg, 1);
          b->flags = IsDlgButtonChecked(dlg, EDITBUTTON_FLOAT) == BST_CHECKED ? TOOLBOX_FLOAT_TO_TOP : 0;
          // The four strings are gathered before a field is touched, so a memory failure leaves
          // the old texts whole instead of half replaced. The fourth sets spare to an empty
          // string. The float flag is stored either way.
          char *texts[4] = {ItemText(dlg, EDITBUTTON_TITLE), ItemText(dlg, EDITBUTTON_LEFT),
                            ItemText(dlg, EDITBUTTON_RIGHT), strdup("")};
          if (texts[0] && texts[1] && texts[2] && texts[3]) {
            char **fields[4] = {&b->title, &b->leftCommand, &b->rightCommand, &b->spare};
            for (int i = 0; i < 4; i++) {
              free(*fields[i]);
              *fields[i] = texts[i];
            }
          } else {
            for (char *x : texts) free(x);
          }
          t->modified = 1;
          InvalidateRect(t->window, NULL, TRUE);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, 0);
          if (s->stripCopy) {
            // The saved strip is handed back to the toolbox, and the pointer is cleared so
            // WM_DESTROY won't free it. The bitmap must then be rebuilt to match.
            free(t->strip);
            t->strip = s->stripCopy;
            s->stripCopy = nullptr;
            RebuildToolboxBitmap(t);
          }
          InvalidateRect(t->window, NULL, TRUE);
          return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // After OK the strip copy is still held and is freed here; after Cancel it is null, which
      // free ignores.
      if (s) {
        free(s->stripCopy);
        free(s);
        SetWindowLongA(dlg, GWL_USERDATA, 0);
      }
      return FALSE;
  }
  return FALSE;
}

// Gives 1 for OK and 0 for Cancel, or -1 if the dialog could not be created.
int32_t EditToolboxButton(ToolboxButton *b) {
  return (int32_t)DialogBoxParamA(g_hInstance, EDIT_BUTTON_DIALOG, g_MainWindow, EditButtonDlgProc, (LPARAM)b);
}

// ---- Dragging buttons ----

void DragToolboxButton(ToolboxRecord *S, int32_t x, int32_t y, int32_t mode) {
  // Lifts any limit on the cursor so that it can travel to other toolboxes or off them.
  ClipCursor(NULL);
  ButtonDrag d;
  memset(&d, 0, sizeof d);
  d.source = S;
  d.mode = mode;
  d.src = ToolboxButtonAt(S, ButtonIndexAt(S, x, y));
  // Nothing has been captured or created yet, so leaving here needs no cleanup.
  if (!d.src) return;
  RECT cell;
  ToolboxButtonRect(S, ToolboxButtonIndex(d.src), &cell);
  d.offset.x = x - cell.left;
  d.offset.y = y - cell.top;
  // A cell of 20 by 30 gives a patch of 24 by 30.
  d.w = S->cellWidth > 24 ? S->cellWidth : 24;
  d.h = S->cellHeight > 24 ? S->cellHeight : 24;
  d.src->up = 0;
  RedrawToolboxButton(d.src);
  HWND w = S->window;
  // With capture, moves and the release reach this window even when the cursor is outside it. The
  // focus is taken as well because the loop below watches both.
  SetCapture(w);
  SetFocus(w);
  d.screen = GetDC(NULL);
  d.saveDc = CreateCompatibleDC(d.screen);
  d.saveBitmap = CreateCompatibleBitmap(d.screen, d.w, d.h);
  d.oldSave = SelectObject(d.saveDc, d.saveBitmap);
  static const char *const k_Cursors[3] = {"tbxcopy", "tbxmove", "tbxlink"};
  // The mode is the index into the names; a value outside 0 to 2 falls back to the first cursor.
  SetCursor(LoadCursorA(g_hInstance, k_Cursors[mode >= 0 && mode <= 2 ? mode : 0]));
  MSG m;
  // A message loop of its own: it acts on mouse moves, paints and button releases and discards the
  // rest without dispatching. Losing the focus or the capture ends the drag with no drop.
  while (GetFocus() == w && GetCapture() == w) {
    if (GetMessageA(&m, NULL, 0, 0) <= 0) {
      // The quit message was consumed here, so it is posted again for the outer loop to see.
      if (m.message == WM_QUIT) PostQuitMessage((int)m.wParam);
      break;
    }
    if (m.message == WM_MOUSEMOVE) {
      // The old image must come off before the new one is drawn, since the two patches usually
      // overlap.
      PutBackScreen(&d);
      DrawDragImage(&d, ScreenPoint(m));
    } else if (m.message == WM_PAINT) {
      // Takes the image off, lets the window paint itself, then saves the fresh pixels at the same
      // place. Otherwise the next restore would bring back the outdated picture. The image itself
      // returns with the next mouse move.
      const POINT at = d.savedAt;
      const int had = d.saved;
      PutBackScreen(&d);
      UpdateWindow(m.hwnd);
      if (had) SaveScreen(&d, at);
    } else if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
      const POINT p = ScreenPoint(m);
      // Capture and drag image both go before DropButton, which may open a message box that needs
      // the mouse and a clean screen.
      ReleaseCapture();
      PutBackScreen(&d);
      DropButton(&d, p);
      break;
    }
  }
  SetCursor(LoadCursorA(NULL, IDC_ARROW));
  // Does nothing after a normal drop; it matters when the loop ended early with the image still
  // showing.
  PutBackScreen(&d);
  // The bitmap has to be deselected before it can be deleted.
  SelectObject(d.saveDc, d.oldSave);
  DeleteObject(d.saveBitmap);
  DeleteDC(d.saveDc);
  ReleaseDC(NULL, d.screen);
  // The source is null if the drop freed it, and the window is checked to still belong to S before
  // the button is drawn raised again.
  if (d.src && ToolboxFromWindow(w) == S) {
    d.src->up = 1;
    RedrawToolboxButton(d.src);
  }
  if (GetCapture() == w) ReleaseCapture();
  if (g_MainWindow) BringWindowToTop(g_MainWindow);
}
