// The grid control ("DUNUG3220") and its cell editor ("DUN_Edit"): a table
// whose owner supplies every cell when it is drawn, with heading grids
// that scroll with it, check-box and owner-drawn cells, keyboard and mouse
// notifications and an in-place editor bounded by a mask.  It keeps no
// cell data of its own.
#include "pl_internal.h"
#include "platform/grid.h"

#include <stdlib.h>
#include <string.h>

// Draws and drives a scrolling grid through two window procedures, one for tables and headings and
// one for the in-place editor. TB_SetupTable ties up to two headings to a table; from then on a
// heading reads its rows, columns and scroll position from the table's PlGrid. Painting and input
// both send the grid's parent a WM_COMMAND whose details sit in the table's single UG_NOTIFY
// record, and painting reads the answer back from it. Since the parent may destroy the window
// while handling a message, code that goes on afterwards looks the grid up again by its HWND.
enum { UG_ROLE_TABLE = 0, UG_ROLE_COLUMN_HEADING = 1, UG_ROLE_ROW_HEADING = 2 };
// Column width when the table is given none, and the smallest row height.
#define UG_DEFAULT_COLUMN_WIDTH 64
#define UG_ROW_PADDING 2
#define UG_CHECK_SIZE 11
#define UG_EDIT_CLASS_SIZE 64

// One per window of the class, table or heading. WM_NCCREATE allocates it, and ug_free is
// registered with the window to release it.
struct PlGrid {
  int role;
  HWND self;
  HWND table;  // headings: the table they belong to
  HWND column_heading, row_heading;
  int rows, columns;
  // Owned array with one entry per column, or NULL while every column still has the default width.
  int *widths;
  // Zero until ug_row_height measures the font or UGM_SETROWHEIGHT sets a value.
  int row_height;
  int stretch_last;
  int column_lines;
  // Both are -1 while there is no current cell, as in a table without rows or columns.
  int cur_row, cur_col;
  // First row shown. ug_update_scroll keeps it between 0 and the row count less the visible rows.
  int top_row;
  HFONT font;
  HWND editor;
  // The cell being edited, kept apart from cur_row and cur_col so that the result is reported for
  // the cell where editing began.
  int edit_row, edit_col;
  int ending;  // inside TB_EndEdit
  char edit_class[UG_EDIT_CLASS_SIZE];
  DWORD edit_style;
  int pressed_row, pressed_col;  // the cell a button went down on
  // Shared by the table and its headings, and overwritten by each notification, so its contents
  // hold for one message only.
  UG_NOTIFY note;
};

static void ug_free(void *p) {
  PlGrid *g = (PlGrid *)p;
  if (g) free(g->widths);
  free(g);
}

// Checks the class name before casting, because ctl is untyped and a window of another class would
// hold something else there. Callers rely on NULL both for a foreign handle and for a grid that
// has gone.
static PlGrid *ug_grid(HWND h) {
  PlWindow *w = pl_win(h);
  if (!w || !w->cls || strcmp(w->cls->name, UG_TABLE_CLASS) != 0) return NULL;
  return (PlGrid *)w->ctl;
}

// The table a grid belongs to (itself for a table).
static PlGrid *ug_table_of(PlGrid *g) {
  if (g->role == UG_ROLE_TABLE) return g;
  return ug_grid(g->table);
}

static HFONT ug_font(PlGrid *g) { return g->font ? g->font : (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

// Measures once, on first need, and then returns the kept value. A font 13 pixels high gives rows
// of 15.
static int ug_row_height(PlGrid *g) {
  if (g->row_height > 0) return g->row_height;
  HDC dc = GetDC(g->self);
  HGDIOBJ of = SelectObject(dc, ug_font(g));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, of);
  ReleaseDC(g->self, dc);
  g->row_height = tm.tmHeight + UG_ROW_PADDING;
  return g->row_height;
}

// A child's rectangle in its parent's client coordinates.
static void ug_rect_in_parent(HWND h, RECT *r) {
  // GetWindowRect gives screen coordinates; mapping from NULL treats the rectangle as two points
  // and turns both into parent coordinates, which MoveWindow expects for a child.
  GetWindowRect(h, r);
  MapWindowPoints(NULL, GetParent(h), (LPPOINT)r, 2);
}

static int ug_client_width(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r.right - r.left;
}

static int ug_client_height(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r.bottom - r.top;
}

// Left edge and width of a column of the table t, as drawn in window h.
static void ug_column_span(PlGrid *t, HWND h, int c, int *x, int *w) {
  int left = 0;
  for (int i = 0; i < c; i++) left += t->widths ? t->widths[i] : UG_DEFAULT_COLUMN_WIDTH;
  int width = t->widths ? t->widths[c] : UG_DEFAULT_COLUMN_WIDTH;
  // The last column grows to fill the window but never shrinks. With widths 50, 70 and 40 in a
  // client area 200 wide, column 2 starts at 120 and becomes 80 wide. The width is that of h, so a
  // heading stretches to its own size.
  if (t->stretch_last && c == t->columns - 1 && ug_client_width(h) - left > width) width = ug_client_width(h) - left;
  *x = left;
  *w = width;
}

// Counts whole rows only: 100 pixels with 15-pixel rows gives 6. The minimum of 1 keeps paging
// moving in a very low window.
static int ug_visible_rows(PlGrid *t) {
  const int n = ug_client_height(t->self) / ug_row_height(t);
  return n > 0 ? n : 1;
}

// The scroll bar shows only while the rows do not fit.
static void ug_update_scroll(PlGrid *t) {
  // With 20 rows and 6 visible, the largest top row is 14. Clamping here lets callers store any
  // value in top_row first and have it corrected.
  const int visible = ug_visible_rows(t);
  const int max_top = t->rows > visible ? t->rows - visible : 0;
  if (t->top_row > max_top) t->top_row = max_top;
  if (t->top_row < 0) t->top_row = 0;
  SCROLLINFO si;
  memset(&si, 0, sizeof si);
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range is inclusive, so it ends at the last row index. Together with nPage this makes the
  // thumb stop at 19 - 6 + 1 = 14, the same limit as max_top.
  si.nMax = t->rows > 0 ? t->rows - 1 : 0;
  si.nPage = (UINT)visible;
  si.nPos = t->top_row;
  ShowScrollBar(t->self, SB_VERT, t->rows > visible);
  SetScrollInfo(t->self, SB_VERT, &si, TRUE);
}

static void ug_invalidate_all(PlGrid *t) {
  InvalidateRect(t->self, NULL, TRUE);
  if (t->column_heading) InvalidateRect(t->column_heading, NULL, TRUE);
  if (t->row_heading) InvalidateRect(t->row_heading, NULL, TRUE);
}

static void ug_place_editor(PlGrid *t) {
  if (!t->editor) return;
  int x, w;
  ug_column_span(t, t->self, t->edit_col, &x, &w);
  const int h = ug_row_height(t);
  // The row offset may be negative or beyond the window after scrolling; the editor then moves out
  // of sight with its cell but stays open.
  MoveWindow(t->editor, x, (t->edit_row - t->top_row) * h, w, h, TRUE);
}

static void ug_set_top(PlGrid *t, int top) {
  const int old = t->top_row;
  t->top_row = top;
  ug_update_scroll(t);
  // Compared after clamping, so scrolling further at either end repaints nothing. The column
  // heading is left alone because only rows scroll.
  if (t->top_row != old) {
    InvalidateRect(t->self, NULL, TRUE);
    if (t->row_heading) InvalidateRect(t->row_heading, NULL, TRUE);
    ug_place_editor(t);
  }
}

// Scrolls by the least amount that shows the row. With top row 0 and 6 visible rows, row 9 makes
// row 4 the top, so 9 becomes the last whole row.
static void ug_ensure_visible(PlGrid *t, int row) {
  const int visible = ug_visible_rows(t);
  if (row < t->top_row) ug_set_top(t, row);
  else if (row >= t->top_row + visible) ug_set_top(t, row - visible + 1);
}

// Sends a notification of grid g (a table or a heading) with the table's
// record, which the caller has filled.
static void ug_send(PlGrid *g, PlGrid *t, int code) {
  PlWindow *w = pl_win(g->self);
  if (!w || !w->parent) return;
  t->note.code = code;
  // Pointed back at the buffer before every send, so a change the parent made to it does not last
  // into the next notification.
  t->note.text = t->note.textBuffer;
  SendMessageA(w->parent->h, WM_COMMAND, MAKEWPARAM((WORD)w->id, (WORD)code), (LPARAM)g->self);
}

static void ug_notify_cell(PlGrid *g, int code, int column, int row, int key, int press) {
  PlGrid *t = ug_table_of(g);
  if (!t) return;
  t->note.column = column;
  t->note.row = row;
  t->note.key = key;
  t->note.press = press;
  ug_send(g, t, code);
}

static void ug_redraw_cell(PlGrid *t, int column, int row) {
  // Also rejects the -1 of a missing current cell. Rows below the window need no test, since their
  // rectangle falls outside the client area.
  if (column < 0 || column >= t->columns || row < t->top_row) return;
  int x, w;
  ug_column_span(t, t->self, column, &x, &w);
  const int h = ug_row_height(t);
  RECT r = {x, (row - t->top_row) * h, x + w, (row - t->top_row + 1) * h};
  InvalidateRect(t->self, &r, TRUE);
}

// Makes the cell current, scrolled into view; UGN_CURRENTMOVED when it
// moved.
static void ug_set_current(PlGrid *t, int row, int column) {
  // Without rows there is nothing to make current. Otherwise out-of-range requests are clamped,
  // which lets the key handling pass values such as cur_row - 1 unchecked.
  if (t->rows <= 0) return;
  if (row < 0) row = 0;
  if (row >= t->rows) row = t->rows - 1;
  if (column < 0) column = 0;
  if (t->columns > 0 && column >= t->columns) column = t->columns - 1;
  const int moved = row != t->cur_row || column != t->cur_col;
  ug_redraw_cell(t, t->cur_col, t->cur_row);
  t->cur_row = row;
  t->cur_col = column;
  ug_redraw_cell(t, column, row);
  ug_ensure_visible(t, row);
  // Sent last, when the new position is stored and scrolled into view, and t is not touched
  // afterwards because the parent may destroy the table in response.
  if (moved) ug_notify_cell(t, UGN_CURRENTMOVED, column, row, 0, 0);
}

// ---------------------------------------------------------------------------
// Drawing
static void ug_draw_check(HDC dc, const RECT *cell, int crossed) {
  const int cx = (cell->left + cell->right) / 2, cy = (cell->top + cell->bottom) / 2;
  // The left and top edges are computed first and the size added, so the box is always 11 pixels
  // each way despite integer halving. In a cell 64 by 16 the centre is 32,8 and the box runs from
  // 27,3 to 38,14.
  RECT b = {cx - UG_CHECK_SIZE / 2, cy - UG_CHECK_SIZE / 2, cx - UG_CHECK_SIZE / 2 + UG_CHECK_SIZE,
            cy - UG_CHECK_SIZE / 2 + UG_CHECK_SIZE};
  FillRect(dc, &b, (HBRUSH)GetStockObject(WHITE_BRUSH));
  FrameRect(dc, &b, (HBRUSH)GetStockObject(BLACK_BRUSH));
  if (!crossed) return;
  HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
  // LineTo leaves out its end point, hence the uneven offsets. For a box from 27,3 to 38,14 the
  // strokes cover x 29 to 35 and 35 to 29, both over y 5 to 11.
  MoveToEx(dc, b.left + 2, b.top + 2, NULL);
  LineTo(dc, b.right - 2, b.bottom - 2);
  MoveToEx(dc, b.right - 3, b.top + 2, NULL);
  LineTo(dc, b.left + 1, b.bottom - 2);
  SelectObject(dc, op);
}

// Asks the owner for one cell and draws what it says (nothing more when
// the owner drew it).
static void ug_paint_cell(PlGrid *g, PlGrid *t, HDC dc, int column, int row, const RECT *r) {
  UG_NOTIFY *n = &t->note;
  const int heading = g->role != UG_ROLE_TABLE;
  // Every field is reset before asking, since the record still holds the previous cell's answer; a
  // parent that sets nothing gets an empty cell in system colours.
  n->column = column;
  n->row = row;
  n->key = n->press = 0;
  n->textColor = GetSysColor(heading ? COLOR_BTNTEXT : COLOR_WINDOWTEXT);
  n->backColor = GetSysColor(heading ? COLOR_BTNFACE : COLOR_WINDOW);
  n->align = heading ? UG_ALIGN_CENTER : UG_ALIGN_VCENTER;
  n->textBuffer[0] = 0;
  n->cellFlags = 0;
  n->ownerDrawn = 0;
  n->dc = dc;
  n->cell = *r;
  ug_send(g, t, UGN_GETCELL);
  // The device context is valid only during this paint, so it is not left in the record for later
  // notifications.
  n->dc = NULL;
  if (!pl_win(g->self) || n->ownerDrawn) return;
  HBRUSH bg = CreateSolidBrush(n->backColor);
  FillRect(dc, r, bg);
  DeleteObject(bg);
  if (n->cellFlags & (UG_CELL_CHECKED | UG_CELL_UNCHECKED)) ug_draw_check(dc, r, (n->cellFlags & UG_CELL_CHECKED) != 0);
  // Forces a terminator in case the parent filled the whole buffer.
  n->textBuffer[UG_TEXT_BUFFER_SIZE - 1] = 0;
  if (n->textBuffer[0]) {
    RECT tr = {r->left + 3, r->top, r->right - 3, r->bottom};
    SetTextColor(dc, n->textColor);
    SetBkMode(dc, TRANSPARENT);
    // Only the horizontal centring bit of align is looked at; text is always centred vertically.
    // DT_NOPREFIX shows an ampersand in the data as it is.
    const UINT fmt = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | ((n->align & UG_ALIGN_HCENTER) ? DT_CENTER : DT_LEFT);
    DrawTextA(dc, n->textBuffer, -1, &tr, fmt);
  }
  if (heading) pl_draw_3d_rect(dc, r, 0);
}

static void ug_paint(PlGrid *g) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(g->self, &ps);
  RECT client;
  GetClientRect(g->self, &client);
  // Fills the whole client area because WM_ERASEBKGND is answered without erasing; what the cells
  // do not cover keeps this colour.
  FillRect(dc, &client, GetSysColorBrush(g->role == UG_ROLE_TABLE ? COLOR_APPWORKSPACE : COLOR_BTNFACE));
  PlGrid *t = ug_table_of(g);
  if (t) {
    HGDIOBJ of = SelectObject(dc, ug_font(g));
    const int h = ug_row_height(t);
    // A column heading draws a single row 0 as high as its window. A row heading draws a single
    // column but starts at the table's top_row, which is how it scrolls along.
    const int rows = g->role == UG_ROLE_COLUMN_HEADING ? 1 : t->rows - t->top_row;
    const int columns = g->role == UG_ROLE_ROW_HEADING ? 1 : t->columns;
    HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // Both loops test the window again because every painted cell sends a notification that may
    // destroy it.
    for (int i = 0; i < rows && pl_win(g->self); i++) {
      const int row = g->role == UG_ROLE_COLUMN_HEADING ? 0 : t->top_row + i;
      const int y = i * (g->role == UG_ROLE_COLUMN_HEADING ? ug_client_height(g->self) : h);
      if (y >= client.bottom) break;
      for (int c = 0; c < columns && pl_win(g->self); c++) {
        int x = 0, w = client.right;
        if (g->role != UG_ROLE_ROW_HEADING) ug_column_span(t, g->self, c, &x, &w);
        RECT r = {x, y, x + w, y + (g->role == UG_ROLE_COLUMN_HEADING ? client.bottom : h)};
        // Columns run left to right, so once one starts past the right edge the rest do too.
        if (r.left >= client.right) break;
        ug_paint_cell(g, t, dc, g->role == UG_ROLE_ROW_HEADING ? 0 : c, row, &r);
        if (g->role != UG_ROLE_TABLE) continue;
        // Lines and the current-cell frame go on after the cell, so owner-drawn cells receive them
        // as well.
        HGDIOBJ op = SelectObject(dc, line);
        MoveToEx(dc, r.left, r.bottom - 1, NULL);
        LineTo(dc, r.right, r.bottom - 1);
        if (t->column_lines) {
          MoveToEx(dc, r.right - 1, r.top, NULL);
          LineTo(dc, r.right - 1, r.bottom);
        }
        SelectObject(dc, op);
        if (row == t->cur_row && c == t->cur_col) {
          RECT f = r;
          FrameRect(dc, &f, (HBRUSH)GetStockObject(BLACK_BRUSH));
          // A second frame one pixel further in makes the border two pixels thick.
          InflateRect(&f, -1, -1);
          FrameRect(dc, &f, (HBRUSH)GetStockObject(BLACK_BRUSH));
        }
      }
    }
    DeleteObject(line);
    SelectObject(dc, of);
  }
  EndPaint(g->self, &ps);
}

// ---------------------------------------------------------------------------
// Input
// The cell under a client point; 0 outside every cell.
static int ug_cell_at(PlGrid *g, int px, int py, int *row, int *column) {
  PlGrid *t = ug_table_of(g);
  // Negative points must be refused here: integer division rounds towards zero, so -5 / 15 would
  // count as the top row.
  if (!t || px < 0 || py < 0) return 0;
  if (g->role == UG_ROLE_COLUMN_HEADING) {
    *row = 0;
  } else {
    *row = t->top_row + py / ug_row_height(t);
    if (*row >= t->rows) return 0;
  }
  if (g->role == UG_ROLE_ROW_HEADING) {
    *column = 0;
    return 1;
  }
  for (int c = 0; c < t->columns; c++) {
    int x, w;
    ug_column_span(t, g->self, c, &x, &w);
    // The right edge belongs to the next column, so no point matches two columns.
    if (px >= x && px < x + w) {
      *column = c;
      return 1;
    }
  }
  return 0;
}

static void ug_button(PlGrid *g, UINT msg, LPARAM lp) {
  const int down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN;
  const int code = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ? UGN_CLICK : UGN_RCLICK;
  HWND self = g->self;
  // Taking the focus from an open editor makes it end the edit and notify the parent, which is why
  // g is looked up again next.
  if (down) SetFocus(self);
  g = ug_grid(self);
  if (!g) return;
  int row, column;
  if (!ug_cell_at(g, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), &row, &column)) return;
  if (g->role == UG_ROLE_TABLE && down) {
    // Ends an edit of another cell that is still open after the focus change, before the current
    // cell moves.
    if (g->editor && (row != g->edit_row || column != g->edit_col)) TB_EndEdit(self);
    g = ug_grid(self);
    if (!g) return;
    ug_set_current(g, row, column);
    g = ug_grid(self);
    if (!g) return;
  }
  // Press and release send the same code, with press set to 1 or 0. For a table the move
  // notification comes before that of the press.
  ug_notify_cell(g, code, column, row, 0, down);
}

static void ug_table_key(PlGrid *t, int vk) {
  HWND self = t->self;
  if (vk == VK_RETURN) {
    if (t->rows > 0) ug_notify_cell(t, UGN_ENTER, t->cur_col, t->cur_row, 0, 0);
    return;
  }
  // Virtual keys go out negated to keep them apart from the characters WM_CHAR reports: Up is -38,
  // while an ampersand is 38. The parent hears of the key before the current cell moves.
  ug_notify_cell(t, UGN_KEY, t->cur_col, t->cur_row, -vk, 0);
  t = ug_grid(self);
  if (!t) return;
  const int page = ug_visible_rows(t);
  switch (vk) {
    case VK_UP: ug_set_current(t, t->cur_row - 1, t->cur_col); break;
    case VK_DOWN: ug_set_current(t, t->cur_row + 1, t->cur_col); break;
    case VK_LEFT: ug_set_current(t, t->cur_row, t->cur_col - 1); break;
    case VK_RIGHT: ug_set_current(t, t->cur_row, t->cur_col + 1); break;
    case VK_PRIOR: ug_set_current(t, t->cur_row - page, t->cur_col); break;
    case VK_NEXT: ug_set_current(t, t->cur_row + page, t->cur_col); break;
    case VK_HOME: ug_set_current(t, 0, t->cur_col); break;
    case VK_END: ug_set_current(t, t->rows - 1, t->cur_col); break;
  }
}

static void ug_vscroll(PlGrid *t, int code) {
  const int page = ug_visible_rows(t);
  int top = t->top_row;
  switch (code) {
    case SB_LINEUP: top--; break;
    case SB_LINEDOWN: top++; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    // Deliberately past the end; ug_set_top clamps it to the last full page.
    case SB_BOTTOM: top = t->rows; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si;
      memset(&si, 0, sizeof si);
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      // The position is asked for through SCROLLINFO because the one packed in the message has
      // only 16 bits.
      GetScrollInfo(t->self, SB_VERT, &si);
      top = si.nTrackPos;
      break;
    }
    default: return;
  }
  ug_set_top(t, top);
}

// The keys a grid and its editor keep from the dialog manager: all but Tab.
static LRESULT ug_dialog_code(WPARAM wp) {
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (wp == VK_TAB ? 0 : DLGC_WANTALLKEYS);
}

static LRESULT CALLBACK GridProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  PlGrid *g = w ? (PlGrid *)w->ctl : NULL;
  if (!g) {
    // Messages that arrive before WM_NCCREATE get default handling. A failed allocation returns
    // FALSE, which cancels the creation of the window. The zeroed record starts out in the table
    // role until TB_SetupTable makes it a heading.
    if (msg == WM_NCCREATE && w) {
      g = (PlGrid *)calloc(1, sizeof(PlGrid));
      if (!g) return FALSE;
      g->self = h;
      g->column_lines = 1;
      g->cur_row = g->cur_col = -1;
      g->pressed_row = -1;
      g->note.text = g->note.textBuffer;
      snprintf(g->edit_class, sizeof g->edit_class, "%s", UG_EDIT_CLASS);
      g->edit_style = WS_CHILD | WS_VISIBLE | WS_BORDER;
      w->ctl = g;
      w->ctl_free = ug_free;
    }
    return DefWindowProcA(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_PAINT: ug_paint(g); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      g->font = (HFONT)wp;
      if (lp) InvalidateRect(h, NULL, TRUE);
      return 0;
    case WM_GETFONT: return (LRESULT)g->font;
    case WM_GETDLGCODE: return ug_dialog_code(wp);
    case WM_SIZE:
      if (g->role == UG_ROLE_TABLE) ug_update_scroll(g);
      return 0;
    case WM_SETFOCUS:
      if (g->role != UG_ROLE_TABLE) ug_notify_cell(g, UGN_HEADINGFOCUS, 0, 0, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      ug_button(g, msg, lp);
      return 0;
    case WM_KEYDOWN:
      if (g->role == UG_ROLE_TABLE) ug_table_key(g, (int)wp);
      return 0;
    case WM_CHAR:
      // The cast keeps characters above 127 positive. Control characters are dropped, as Enter and
      // the like are already reported from WM_KEYDOWN.
      if (g->role == UG_ROLE_TABLE && (unsigned char)wp >= 32)
        ug_notify_cell(g, UGN_KEY, g->cur_col, g->cur_row, (int)(unsigned char)wp, 0);
      return 0;
    case WM_VSCROLL:
      if (g->role == UG_ROLE_TABLE) ug_vscroll(g, LOWORD(wp));
      return 0;
    case UGM_SETROWCOUNT:
      if (lp < 0) return FALSE;
      g->rows = (int)lp;
      // Keeps the current cell where possible: going from 10 rows to 5 moves row 8 to 4, going to
      // 0 gives -1, and rows added later start again at 0. No move notification is sent.
      if (g->cur_row >= g->rows) g->cur_row = g->rows - 1;
      if (g->cur_row < 0 && g->rows > 0) g->cur_row = 0;
      if (g->cur_col < 0 && g->columns > 0) g->cur_col = 0;
      ug_update_scroll(g);
      ug_invalidate_all(g);
      return TRUE;
    case UGM_SETCOLWIDTH: {
      // A negative column turns into a huge WPARAM and fails this same test.
      if (wp >= (WPARAM)g->columns || lp < 0) return FALSE;
      // The first change to a table with default widths creates the array, filled with the default
      // so the other columns keep their size.
      if (!g->widths) {
        int *ws = (int *)malloc(sizeof(int) * (size_t)g->columns);
        if (!ws) return FALSE;
        for (int i = 0; i < g->columns; i++) ws[i] = UG_DEFAULT_COLUMN_WIDTH;
        g->widths = ws;
      }
      g->widths[wp] = (int)lp;
      ug_invalidate_all(g);
      ug_place_editor(g);
      return TRUE;
    }
    case UGM_SETCURROW: ug_set_current(g, (int)lp, g->cur_col); return 0;
    case UGM_SETCURCOL: ug_set_current(g, g->cur_row, (int)wp); return 0;
    case UGM_GETCURROW: return g->rows > 0 ? g->cur_row : -1;
    case UGM_SETCOLLINES:
      g->column_lines = wp != 0;
      InvalidateRect(h, NULL, TRUE);
      return 0;
    // Points into the grid's own record, so the caller must not free it or use it after the window
    // is gone.
    case UGM_GETNOTIFY: return (LRESULT)&g->note;
    case UGM_SETROWHEIGHT:
      if (wp < 1) return FALSE;
      g->row_height = (int)wp;
      // Scrolling is worked out first, since the number of visible rows depends on the height and
      // the editor is then placed relative to the new top row.
      ug_update_scroll(g);
      ug_invalidate_all(g);
      ug_place_editor(g);
      return TRUE;
    case UGM_GETROWHEIGHT: return ug_row_height(g);
    case UGM_STRETCHLAST:
      g->stretch_last = wp != 0;
      ug_invalidate_all(g);
      return 0;
    case UGM_REDRAWCELL: ug_redraw_cell(g, (int)wp, (int)lp); return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// The cell editor: an edit field that hands Enter, Up, Down and Escape to
// its table and ends the editing when it loses the focus.
static LRESULT CALLBACK GridEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  HWND table = w && w->parent ? w->parent->h : NULL;
  switch (msg) {
    case WM_GETDLGCODE: return ug_dialog_code(wp);
    case WM_KEYDOWN: {
      const int key = wp == VK_RETURN ? UG_EDITKEY_ENTER
                      : wp == VK_UP ? UG_EDITKEY_UP
                      : wp == VK_DOWN ? UG_EDITKEY_DOWN
                      : wp == VK_ESCAPE ? UG_EDITKEY_ESCAPE : 0;
      PlGrid *t = ug_grid(table);
      // Other keys go on to the edit field. The four handed over do not, and nothing is used after
      // the notification because the parent may end the edit there.
      if (!key || !t) break;
      ug_notify_cell(t, UGN_EDITKEY, t->edit_col, t->edit_row, key, 0);
      return 0;
    }
    case WM_CHAR:
      // Enter and Escape also arrive as characters after their key messages; they are swallowed so
      // that the edit field does not act on them.
      if (wp == '\r' || wp == '\n' || wp == 27) return 0;
      break;
    case WM_KILLFOCUS: {
      // The edit field handles the message first, because TB_EndEdit destroys this very window.
      CallWindowProcA(pl_edit_proc(), h, msg, wp, lp);
      // A dialog that is closing (hidden first) takes no edit.
      PlGrid *t = ug_grid(table);
      HWND top = table ? GetParent(table) : NULL;
      // The test against t->editor fails once TB_EndEdit has cleared it, so the focus change it
      // causes does not end the edit twice.
      if (t && t->editor == h && !t->ending && top && IsWindowVisible(top)) TB_EndEdit(table);
      return 0;
    }
  }
  return CallWindowProcA(pl_edit_proc(), h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// The exported functions
BOOL TB_InitTable(HINSTANCE) {
  WNDCLASSA wc;
  // Each class is registered only if missing, so repeated calls do no harm.
  if (!GetClassInfoA(NULL, UG_TABLE_CLASS, &wc))
    pl_register_system_class(UG_TABLE_CLASS, GridProc, CS_DBLCLKS, 0, NULL);
  if (!GetClassInfoA(NULL, UG_EDIT_CLASS, &wc))
    pl_register_system_class(UG_EDIT_CLASS, GridEditProc, CS_DBLCLKS, 0, NULL);
  return GetClassInfoA(NULL, UG_TABLE_CLASS, &wc) && GetClassInfoA(NULL, UG_EDIT_CLASS, &wc);
}

BOOL TB_SetupTable(HWND table, HWND column_heading, HWND row_heading, int rows, int columns,
                   const int *widths, int, int) {
  PlGrid *t = ug_grid(table);
  if (!t || rows < 0 || columns < 0) return FALSE;
  PlGrid *ch = column_heading ? ug_grid(column_heading) : NULL;
  PlGrid *rh = row_heading ? ug_grid(row_heading) : NULL;
  // All checks and the allocation come before the first change, so a FALSE return leaves the table
  // as it was. The widths are copied and the caller keeps its array.
  if ((column_heading && !ch) || (row_heading && !rh)) return FALSE;
  int *ws = NULL;
  if (widths && columns > 0) {
    ws = (int *)malloc(sizeof(int) * (size_t)columns);
    if (!ws) return FALSE;
    memcpy(ws, widths, sizeof(int) * (size_t)columns);
  }
  free(t->widths);
  t->widths = ws;
  t->role = UG_ROLE_TABLE;
  t->rows = rows;
  t->columns = columns;
  t->cur_row = rows > 0 ? 0 : -1;
  t->cur_col = columns > 0 ? 0 : -1;
  t->top_row = 0;
  t->column_heading = column_heading;
  t->row_heading = row_heading;
  if (ch) {
    ch->role = UG_ROLE_COLUMN_HEADING;
    ch->table = table;
  }
  if (rh) {
    rh->role = UG_ROLE_ROW_HEADING;
    rh->table = table;
  }
  ug_update_scroll(t);
  ug_invalidate_all(t);
  return TRUE;
}

BOOL TB_RedrawTable(HWND table) {
  PlGrid *t = ug_grid(table);
  if (!t) return FALSE;
  ug_update_scroll(t);
  ug_invalidate_all(t);
  return TRUE;
}

BOOL TB_FitHeadingToTable(HWND table, int which, int gap) {
  PlGrid *t = ug_grid(table);
  HWND heading = !t ? NULL : which == 0 ? t->column_heading : which == 1 ? t->row_heading : NULL;
  if (!heading) return FALSE;
  RECT tr, hr;
  ug_rect_in_parent(table, &tr);
  ug_rect_in_parent(heading, &hr);
  // Which is 0 for the column heading, placed above the table, and 1 for the row heading, placed
  // to its left. With the table at y 50, a heading 20 high and a gap of 2, the heading goes to y
  // 28. Both windows need the same parent for this to line up.
  if (which == 0) {
    const int h = hr.bottom - hr.top;
    MoveWindow(heading, tr.left, tr.top - gap - h, tr.right - tr.left, h, TRUE);
  } else {
    const int w = hr.right - hr.left;
    MoveWindow(heading, tr.left - gap - w, tr.top, w, tr.bottom - tr.top, TRUE);
  }
  return TRUE;
}

BOOL TB_StartEdit(HWND table, const char *text, const char *mask, int, int) {
  PlGrid *t = ug_grid(table);
  if (!t || t->role != UG_ROLE_TABLE || t->rows <= 0 || t->cur_row < 0 || t->cur_col < 0) return FALSE;
  // Closing an earlier edit reports its result to the parent, which may destroy the table, hence
  // the new lookup.
  if (t->editor) TB_EndEdit(table);
  t = ug_grid(table);
  if (!t) return FALSE;
  // Scrolls first, as the editor's position is computed from top_row.
  ug_ensure_visible(t, t->cur_row);
  t->edit_row = t->cur_row;
  t->edit_col = t->cur_col;
  int x, w;
  ug_column_span(t, table, t->edit_col, &x, &w);
  const int h = ug_row_height(t);
  HWND e = CreateWindowExA(0, t->edit_class, "", t->edit_style | WS_CHILD, x, (t->edit_row - t->top_row) * h, w, h,
                           table, NULL, NULL, NULL);
  if (!e) return FALSE;
  t->editor = e;
  SendMessageA(e, WM_SETFONT, (WPARAM)ug_font(t), 0);
  SetWindowTextA(e, text ? text : "");
  // Only the length of the mask counts: five characters allow five typed ones, whatever they are.
  size_t limit = mask ? strlen(mask) : 0;
  if (limit > UG_EDIT_TYPED_MAX) limit = UG_EDIT_TYPED_MAX;
  // A limit of 0 would mean none: an empty mask lets nothing be typed, so
  // it keeps the field read-only instead.
  if (limit == 0) SendMessageA(e, EM_SETREADONLY, TRUE, 0);
  else SendMessageA(e, EM_LIMITTEXT, limit, 0);
  // Selects everything, so the first character typed replaces the old text.
  SendMessageA(e, EM_SETSEL, 0, -1);
  SetFocus(e);
  return TRUE;
}

BOOL TB_EndEdit(HWND table) {
  PlGrid *t = ug_grid(table);
  if (!t || !t->editor || t->ending) return FALSE;
  HWND e = t->editor;
  // Stays set until the parent has handled UGN_EDITDONE, so a nested call returns FALSE. The text
  // is read now, while the window still exists.
  t->ending = 1;
  GetWindowTextA(e, t->note.textBuffer, UG_TEXT_BUFFER_SIZE);
  const int row = t->edit_row, column = t->edit_col;
  // Cleared before the focus moves, so that the editor's WM_KILLFOCUS finds itself no longer
  // registered.
  t->editor = NULL;
  if (GetFocus() == e) SetFocus(table);
  DestroyWindow(e);
  t = ug_grid(table);
  if (!t) return TRUE;
  t->note.column = column;
  t->note.row = row;
  t->note.key = t->note.press = 0;
  ug_send(t, t, UGN_EDITDONE);
  t = ug_grid(table);
  if (t) t->ending = 0;
  return TRUE;
}

BOOL TB_SetEditClassEx(HWND table, const char *class_name, DWORD style) {
  PlGrid *t = ug_grid(table);
  WNDCLASSA wc;
  // A name too long for the buffer is refused rather than cut, and the class must already be
  // registered. The change takes effect at the next TB_StartEdit; an open editor stays as it is.
  if (!t || !class_name || strlen(class_name) >= sizeof t->edit_class || !GetClassInfoA(NULL, class_name, &wc))
    return FALSE;
  snprintf(t->edit_class, sizeof t->edit_class, "%s", class_name);
  t->edit_style = style;
  return TRUE;
}
