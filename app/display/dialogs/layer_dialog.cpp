// layer_dialog.cpp: the Edit Layers dialog: the working copy of the layer
// table shown and edited in the grid control, its New, Delete and Set
// Current buttons, and the Delete rules that reach the real table and the
// model.  The layer rules themselves are the document's.
#include <stdio.h>
#include <string.h>

#include "display/color_chooser.h"
#include "display/layer_dialog.h"
#include "display/palette.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "document/document_const.h"
#include "document/layer.h"
#include "document/object.h"
#include "document/undo.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

// Edits a copy of the layer table and puts that copy in the real table's place when the user
// presses OK. LayerDialog runs the sequence: BeginLayerDialog fills g_LayerWork, LayerDlgProc
// serves the window, and EndLayerDialog adopts or drops the copy. The grid holds no layer data of
// its own here: it asks for each cell through a notification, and its clicks and edits come back
// the same way and change g_LayerWork. Deleting a layer that is already in LayerTable is the
// exception, since it changes both tables and the objects at once, so Cancel does not bring that
// layer back.
List g_LayerWork;
// Row of g_LayerWork that is to be current. It is an index, so a delete below it must lower it by
// one; CurrentLayer takes it over only on OK.
int32_t g_LayerWorkCurrent;

static HWND s_LayerTable;
// The grid's notification record, filled in before each message. It stays null until
// InitLayerDialog has finished its set-up, and LayerDlgProc drops grid messages while it is null.
static UG_NOTIFY *s_LayerNote;
// The name editor's mask: one 'a' per character that may be typed.
static char s_LayerNameMask[LAYER_NAME_TYPED_MAX + 1];

static const int s_LayerColumnWidths[LAYER_COLUMNS] = {210, 40, 40, 60};
static const char *const s_LayerColumnTitles[LAYER_COLUMNS] = {"Name", "Show", "Pick", "Color"};

// The headings line up with the grid by position: the column heading shares its x of 30 and width
// of 250, the row heading its y of 22 and height of 120. Move or resize the three together.
static const PL_DIALOG_ITEM k_LayerItems[] = {
    {UG_TABLE_CLASS, "", LAYER_COLUMN_HEADING_ID, WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 7, 250, 12},
    {UG_TABLE_CLASS, "", LAYER_ROW_HEADING_ID, WS_CHILD | WS_VISIBLE | WS_BORDER, 7, 22, 20, 120},
    {UG_TABLE_CLASS, "", LAYER_TABLE_ID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 30, 22, 250, 120},
    {"BUTTON", "New", LAYER_NEW_ID, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 288, 22, 50, 14},
    {"BUTTON", "Delete", LAYER_DELETE_ID, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 288, 40, 50, 14},
    {"BUTTON", "Set Current", LAYER_SET_CURRENT_ID, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 288, 58, 50,
     14},
    {"STATIC", "Current Layer:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 30, 150, 50, 10},
    {"STATIC", "", LAYER_CURRENT_NAME_ID, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 82, 150, 200, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 30, 168, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 100, 168, 50, 14},
};
static const PL_DIALOG_TEMPLATE k_LayerDialog = {
    LAYER_DIALOG_NAME, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 346, 190, "Edit Layers",
    "MS Sans Serif", 8, NULL, (int)(sizeof k_LayerItems / sizeof k_LayerItems[0]), k_LayerItems};

int32_t RegisterLayerEditDialog(void) { return PlatformRegisterDialog(&k_LayerDialog) ? 1 : 0; }

// Row i of the working copy. Callers test the result for null before they use it, because row
// numbers also come from the grid.
static LayerRecord *WorkLayer(int32_t i) { return (LayerRecord *)ListItem(&g_LayerWork, i); }

// Copies LayerTable row by row, so row i means the same layer in both tables when the dialog
// opens. Returns 0 with the copy freed when memory runs out, and the dialog is then not shown.
int32_t BeginLayerDialog(void) {
  g_LayerWorkCurrent = CurrentLayer;
  ListFree(&g_LayerWork);
  InitList(&g_LayerWork, (int32_t)sizeof(LayerRecord), LAYER_WORK_GROWTH);
  for (int32_t i = 0; i < LayerTable.count; i++)
    if (!ListAppend(&g_LayerWork, LayerAt(i))) {
      ListFree(&g_LayerWork);
      ConsolePrint("Error - out of memory opening the layers.\n");
      return 0;
    }
  return 1;
}

// Ends the session after the window has closed. On OK the working list's storage passes to
// LayerTable; on Cancel it is freed.
void EndLayerDialog(int32_t ok) {
  s_LayerTable = NULL;
  s_LayerNote = NULL;
  if (!ok) {
    ListFree(&g_LayerWork);
    ValidateLayers();
    return;
  }
  ListFree(&LayerTable);
  LayerTable = g_LayerWork;
  // LayerTable now owns the array that g_LayerWork still describes. Resetting g_LayerWork here
  // keeps the ListFree in the next BeginLayerDialog from freeing the live table.
  InitList(&g_LayerWork, (int32_t)sizeof(LayerRecord), LAYER_WORK_GROWTH);
  CurrentLayer = g_LayerWorkCurrent;
  ValidateLayers();
  g_ModelChanged = 1;
  RedrawAllViewports();
}

int32_t LayerDialog(void) {
  if (!BeginLayerDialog()) return 0;
  const INT_PTR r = DialogBoxParamA(g_hInstance, LAYER_DIALOG_NAME, g_MainWindow, LayerDlgProc, 0);
  // EndDialog passes 1 for OK and 0 for Cancel, and DialogBoxParamA gives 0 or -1 when it cannot
  // open the dialog. Comparing with 1 makes every failure count as Cancel.
  EndLayerDialog(r == 1);
  return r == 1;
}

// ---------------------------------------------------------------------------
// Deleting
static void ShowCurrentName(HWND dlg) {
  const LayerRecord *l = WorkLayer(g_LayerWorkCurrent);
  SetDlgItemTextA(dlg, LAYER_CURRENT_NAME_ID, l ? l->name : "");
}

static void SetRowCount(void) {
  SendMessageA(s_LayerTable, UGM_SETROWCOUNT, 0, g_LayerWork.count);
  TB_RedrawTable(s_LayerTable);
}

// Closes the gap in layer numbers after layer r goes: with r = 2, objects on layer 3 move to 2 and
// those on 5 to 4, while layer 1 stays. Objects on r itself are not changed, so r must be empty
// first.
static void MoveObjectsDownFrom(ObjectHeader *list, int32_t r) {
  for (ObjectHeader *h = list; h; h = h->next)
    if (h->layer > r) h->layer--;
}

static void FreeObjectsOnLayer(int32_t r) {
  ObjectHeader *h = FirstHeader;
  while (h) {
    // The link is read first because FreeHeader may destroy h.
    ObjectHeader *next = h->next;
    if (h->layer == r) FreeHeader(h);
    h = next;
  }
}

// Deletes row r of the working copy, and of the real table too when the layer exists there. New
// layers are appended at the end and real ones leave both tables together, so rows below
// LayerTable.count match in both.
void DeleteLayerFromDialog(HWND dlg, int32_t r) {
  if (r < 0 || r >= g_LayerWork.count) return;
  // Each pass either refuses, deletes, or removes what holds the layer and
  // passes again; clearing undo leaves nothing on it, so three passes end.
  for (int32_t pass = 0; pass < 3; pass++) {
    if (r == g_LayerWorkCurrent) {
      MessageBoxA(dlg, "Can't delete the current layer.", "Can't delete this layer", MB_OK);
      return;
    }
    if (g_LayerWork.count <= 1) {
      MessageBoxA(dlg, "Can't delete the last layer.", "Can't delete this layer", MB_OK);
      return;
    }
    // With three real layers and two added here, rows 3 and 4 are such rows and only the working
    // copy changes.
    if (r >= LayerTable.count) {
      // Added in this dialog: nothing real refers to it.
      if (g_LayerWorkCurrent > r) g_LayerWorkCurrent--;
      ListRemoveAt(&g_LayerWork, r);
      SetRowCount();
      ShowCurrentName(dlg);
      return;
    }
    if (LayerIsUsed(r)) {
      if (MessageBoxA(dlg,
                      "This layer is being used by one or more objects.\nDeleting this layer will destroy all the "
                      "objects on the layer.\nThis cannot be recovered with undo.\nAre you sure you want to delete "
                      "this layer and the objects on it?",
                      "Layer is being used", MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
        return;
      FreeObjectsOnLayer(r);
      RedrawAllViewports();
      continue;
    }
    // Objects kept for undo also carry layer numbers, so both lists are emptied before the number
    // r disappears.
    if (LayerIsUsedByUndo(r)) {
      ClearUndoList();
      ClearRedoList();
      continue;
    }
    // The model's objects and those held for undo are renumbered along with the two tables, so
    // each keeps its own layer. Leaving out any of these steps would put objects on the wrong
    // layer.
    MoveObjectsDownFrom(FirstHeader, r);
    MoveObjectsDownFrom(UndoHeader, r);
    if (g_LayerWorkCurrent > r) g_LayerWorkCurrent--;
    if (CurrentLayer > r) CurrentLayer--;
    ListRemoveAt(&g_LayerWork, r);
    ListRemoveAt(&LayerTable, r);
    SetRowCount();
    ShowCurrentName(dlg);
    return;
  }
}

// ---------------------------------------------------------------------------
// The table
static void DrawColorCell(UG_NOTIFY *n, const LayerRecord *l) {
  HPALETTE old = NULL;
  if (g_ViewportPalette) {
    old = SelectPalette(n->dc, g_ViewportPalette, FALSE);
    RealizePalette(n->dc);
  }
  HBRUSH b = CreateSolidBrush(PALETTERGB(l->color[0], l->color[1], l->color[2]));
  FillRect(n->dc, &n->cell, b);
  DeleteObject(b);
  if (old) SelectPalette(n->dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
  n->ownerDrawn = 1;
}

// Answers the grid's request for one cell straight from the working copy, so a changed layer shows
// once its cell is redrawn.
static void FillLayerCell(UG_NOTIFY *n) {
  const LayerRecord *l = WorkLayer(n->row);
  if (!l) return;
  switch (n->column) {
    case LAYER_COLUMN_NAME: snprintf(n->textBuffer, sizeof n->textBuffer, "%s", l->name); break;
    case LAYER_COLUMN_SHOW:
    case LAYER_COLUMN_PICK: {
      const int32_t on = n->column == LAYER_COLUMN_SHOW ? l->visible : l->thawed;
      n->textBuffer[0] = 0;
      n->align = UG_ALIGN_CENTER;
      n->cellFlags = on ? UG_CELL_CHECKED : UG_CELL_UNCHECKED;
      break;
    }
    case LAYER_COLUMN_COLOR:
      // A request may come without a device context, and then there is nothing to paint on.
      if (n->dc) DrawColorCell(n, l);
      break;
  }
}

static void EditName(int32_t row) {
  const LayerRecord *l = WorkLayer(row);
  if (l) TB_StartEdit(s_LayerTable, l->name, s_LayerNameMask, 0, 0);
}

// Does what a click or Enter means in a column. Cases that change the cell break out to the redraw
// at the end; the others return.
static void ActOnCell(int32_t column, int32_t row) {
  LayerRecord *l = WorkLayer(row);
  if (!l) return;
  switch (column) {
    case LAYER_COLUMN_NAME: EditName(row); return;
    // Flips 1 to 0 and 0 to 1, which relies on the field holding only those two values.
    case LAYER_COLUMN_SHOW: l->visible = 1 - l->visible; break;
    case LAYER_COLUMN_PICK: l->thawed = 1 - l->thawed; break;
    case LAYER_COLUMN_COLOR: {
      const int32_t chosen = ChooseColorBytes(GetParent(s_LayerTable), &l->color[0], &l->color[1], &l->color[2]);
      SetFocus(s_LayerTable);
      if (!chosen) return;
      break;
    }
    default: return;
  }
  SendMessageA(s_LayerTable, UGM_REDRAWCELL, (WPARAM)column, row);
}

static int32_t CurrentRow(void) { return (int32_t)SendMessageA(s_LayerTable, UGM_GETCURROW, 0, 0); }

// The open editor is closed before the current row moves, and a new one then starts on the new
// row's name.
static void MoveNameEditTo(int32_t row) {
  TB_EndEdit(s_LayerTable);
  SendMessageA(s_LayerTable, UGM_SETCURROW, 0, row);
  EditName(row);
}

static void TableNotification(HWND dlg, UG_NOTIFY *n) {
  switch (n->code) {
    case UGN_GETCELL: FillLayerCell(n); break;
    // The row heading paints the current row in other colours, so it must be repainted when that
    // row changes.
    case UGN_CURRENTMOVED: InvalidateRect(GetDlgItem(dlg, LAYER_ROW_HEADING_ID), NULL, TRUE); break;
    case UGN_KEY:
      if (n->key == -VK_ESCAPE) EndDialog(dlg, 0);
      break;
    case UGN_CLICK:
    case UGN_RCLICK:
      if (n->press == 0) ActOnCell(n->column, n->row);
      break;
    case UGN_ENTER: ActOnCell(n->column, n->row); break;
    case UGN_EDITKEY: {
      const int32_t row = CurrentRow();
      if (n->key == UG_EDITKEY_ENTER) {
        TB_EndEdit(s_LayerTable);
      } else if (n->key == UG_EDITKEY_ESCAPE) {
        EndDialog(dlg, 0);
      } else if (n->key == UG_EDITKEY_UP && row > 0) {
        MoveNameEditTo(row - 1);
      } else if (n->key == UG_EDITKEY_DOWN) {
        if (row < g_LayerWork.count - 1) MoveNameEditTo(row + 1);
        else TB_EndEdit(s_LayerTable);
      }
      break;
    }
    case UGN_EDITDONE: {
      LayerRecord *l = WorkLayer(n->row);
      if (n->column != LAYER_COLUMN_NAME || !l) break;
      // Text too long for the name field is cut, leaving room for the terminating zero.
      const size_t len = strnlen(n->textBuffer, sizeof l->name - 1);
      memcpy(l->name, n->textBuffer, len);
      l->name[len] = 0;
      SendMessageA(s_LayerTable, UGM_REDRAWCELL, LAYER_COLUMN_NAME, n->row);
      if (n->row == g_LayerWorkCurrent) ShowCurrentName(dlg);
      break;
    }
  }
}

// Serves both headings. Neither keeps the focus, which goes back to the grid.
static void HeadingNotification(int32_t id, UG_NOTIFY *n) {
  if (n->code == UGN_HEADINGFOCUS) {
    SetFocus(s_LayerTable);
    return;
  }
  if (id == LAYER_COLUMN_HEADING_ID) {
    if (n->code == UGN_GETCELL && n->column >= 0 && n->column < LAYER_COLUMNS)
      snprintf(n->textBuffer, sizeof n->textBuffer, "%s", s_LayerColumnTitles[n->column]);
    return;
  }
  if (n->code == UGN_GETCELL) {
    snprintf(n->textBuffer, sizeof n->textBuffer, "%d", (int)n->row);
    if (n->row == CurrentRow()) {
      n->backColor = RGB(0, 0, 128);
      n->textColor = RGB(255, 255, 255);
    }
  } else if ((n->code == UGN_CLICK || n->code == UGN_RCLICK) && n->press == 0) {
    TB_EndEdit(s_LayerTable);
    SendMessageA(s_LayerTable, UGM_SETCURROW, 0, n->row);
    SendMessageA(s_LayerTable, UGM_SETCURCOL, 0, 0);
  }
}

static void AddWorkLayer(HWND dlg) {
  LayerRecord l;
  memset(&l, 0, sizeof l);
  // The count before the append is also the new row's index, so with three layers the new one is
  // row 3, named "Layer 3".
  snprintf(l.name, sizeof l.name, "Layer %d", (int)g_LayerWork.count);
  l.visible = l.thawed = l.flag3 = l.flag4 = 1;
  ClearRgb(&l.color[0], &l.color[1], &l.color[2]);
  if (!ListAppend(&g_LayerWork, &l)) {
    MessageBoxA(dlg, "Out of memory adding a layer.", "Edit Layers", MB_OK);
    return;
  }
  // The row count grows first, so that the new last row exists when it is made current.
  SendMessageA(s_LayerTable, UGM_SETROWCOUNT, 0, g_LayerWork.count);
  SendMessageA(s_LayerTable, UGM_SETCURROW, 0, g_LayerWork.count - 1);
  TB_RedrawTable(s_LayerTable);
}

static void InitLayerDialog(HWND dlg) {
  CenterWindow(dlg);
  ShowCurrentName(dlg);
  memset(s_LayerNameMask, 'a', LAYER_NAME_TYPED_MAX);
  s_LayerNameMask[LAYER_NAME_TYPED_MAX] = 0;
  s_LayerTable = GetDlgItem(dlg, LAYER_TABLE_ID);
  TB_SetupTable(s_LayerTable, GetDlgItem(dlg, LAYER_COLUMN_HEADING_ID), GetDlgItem(dlg, LAYER_ROW_HEADING_ID),
                g_LayerWork.count, LAYER_COLUMNS, NULL, 3, 0);
  for (int32_t c = 0; c < LAYER_COLUMNS; c++)
    SendMessageA(s_LayerTable, UGM_SETCOLWIDTH, (WPARAM)c, s_LayerColumnWidths[c]);
  SendMessageA(s_LayerTable, UGM_SETCOLLINES, 0, 0);
  SendMessageA(s_LayerTable, UGM_STRETCHLAST, 1, 0);
  TB_SetEditClassEx(s_LayerTable, UG_EDIT_CLASS, WS_CHILD | WS_VISIBLE | WS_BORDER | 0x700);
  TB_FitHeadingToTable(s_LayerTable, 0, 3);
  TB_FitHeadingToTable(s_LayerTable, 1, 5);
  // Fetched after the set-up calls, so notifications sent during them are ignored.
  s_LayerNote = (UG_NOTIFY *)SendMessageA(s_LayerTable, UGM_GETNOTIFY, 0, 0);
  SetFocus(s_LayerTable);
}


INT_PTR CALLBACK LayerDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    // FALSE tells Windows to leave the focus on the grid, where InitLayerDialog put it.
    case WM_INITDIALOG: InitLayerDialog(dlg); return FALSE;
    case WM_QUERYNEWPALETTE: {
      const UINT changed = RealizePaletteOnWindow(dlg, g_ViewportPalette);
      // The toolboxes repaint here too, once they exist.
      if (changed) {
        InvalidateRect(dlg, NULL, TRUE);
        PrepAndBlitAllViewports();
      }
      return (INT_PTR)changed;
    }
    case WM_PALETTECHANGED:
      // The window that caused the change is skipped, so the dialog does not answer its own
      // palette change with another repaint.
      if ((HWND)wp != dlg) InvalidateRect(dlg, NULL, TRUE);
      return FALSE;
    case WM_COMMAND: break;
    default: return FALSE;
  }
  const int32_t id = LOWORD(wp);
  switch (id) {
    case IDOK: EndDialog(dlg, 1); return TRUE;
    case IDCANCEL: EndDialog(dlg, 0); return TRUE;
    case LAYER_NEW_ID: AddWorkLayer(dlg); return TRUE;
    case LAYER_DELETE_ID: {
      const int32_t row = CurrentRow();
      if (row >= 0 && row < g_LayerWork.count) DeleteLayerFromDialog(dlg, row);
      return TRUE;
    }
    case LAYER_SET_CURRENT_ID: {
      const int32_t row = CurrentRow();
      if (row >= 0 && row < g_LayerWork.count) {
        g_LayerWorkCurrent = row;
        ShowCurrentName(dlg);
      }
      return TRUE;
    }
  }
  // Ids that reach this point are not buttons. The grid and its headings share one record, so the
  // id tells which of them sent the message.
  if (!s_LayerNote) return FALSE;
  if (id == LAYER_TABLE_ID) TableNotification(dlg, s_LayerNote);
  else if (id == LAYER_COLUMN_HEADING_ID || id == LAYER_ROW_HEADING_ID) HeadingNotification(id, s_LayerNote);
  else return FALSE;
  return TRUE;
}
