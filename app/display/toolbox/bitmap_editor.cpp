// bitmap_editor.cpp: the Edit Bitmap dialog, which edits one button's cell
// of its toolbox's picture strip in a zoomed canvas with a 16-colour
// palette, a pen, a flood fill and a line tool, BMP import and export, the
// clipboard, a grab from the screen and one step of undo.  The strip is
// changed at once; the Edit Command Button dialog's Cancel undoes it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display/bitmap_files.h"
#include "display/dib_device.h"
#include "display/palette.h"
#include "display/toolbox.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "toolbox_internal.h"

// Runs a modal pixel editor over one toolbox button's cell. Mouse input on three small child
// windows changes the shared state E, and edits go into the toolbox's DIB strip. Canvas and
// preview paint from the strip's bitmap instead, so RebuildToolboxBitmap has to run between an
// edit and the repaint. RegisterBitmapEditorClasses must come before the dialog opens;
// WM_INITDIALOG then sets the button, toolbox and brushes that painting and mouse handling use,
// and FreeBitmapEditorState releases the brushes and the undo copy on exit.
char g_BmpEditClassName[64];
char g_BmpPaletteClassName[64];
char g_BmpToolClassName[64];
// Outlives the dialog: WM_INITDIALOG resets the tool and tracking but keeps the two colours, and
// the zoom too unless it exceeds ZoomCap.
BitmapEditorState g_BitmapEditor = {nullptr, nullptr, BITMAP_EDITOR_FIRST_ZOOM, 15, 0, 0, nullptr, 0, {0, 0}, {0, 0}};

namespace {

// The position is the colour index held in E.leftColor and E.rightColor; the palette window shows
// 0 to 7 in its left column and 8 to 15 in its right one.
const COLORREF k_VgaColors[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
// The swatch is one pixel larger than the pitch so that neighbours share a frame line: the first
// covers 5 to 25 and the next starts at 25.
constexpr int32_t k_Swatch = 21, k_SwatchPitch = 20, k_SwatchInset = 5;
constexpr int32_t k_ToolCell = 27;

// Same order as k_VgaColors. They exist from WM_INITDIALOG until FreeBitmapEditorState.
HBRUSH s_Brushes[16];
HWND s_Dialog, s_Canvas, s_Palette, s_Tools;
HBITMAP s_ToolPictures[6];  // pen, bucket, line: down then up

BitmapEditorState &E = g_BitmapEditor;

// Falls back to 1 without a toolbox, so that ZoomCap never divides by zero through it.
int32_t CellWidth(void) { return E.toolbox ? E.toolbox->cellWidth : 1; }
int32_t CellHeight(void) { return E.toolbox ? E.toolbox->cellHeight : 1; }

// The largest zoom whose canvas still fits the screen beside the palette.
int32_t ZoomCap(void) {
  // The 120 pixels are kept for what stands beside the canvas. On a 1920 x 1080 screen a 24 x 24
  // cell gives 75 across and 40 down, so the cap is 40.
  const int32_t w = (GetSystemMetrics(SM_CXSCREEN) - 120) / CellWidth();
  const int32_t h = (GetSystemMetrics(SM_CYSCREEN) - 120) / CellHeight();
  const int32_t z = w < h ? w : h;
  // The floor of 2 is also the lowest value EditBitmapZoomOut returns.
  return z < 2 ? 2 : z;
}

COLORREF ColorOf(int32_t index) { return k_VgaColors[index & 15]; }

// Takes picture coordinates with y counted from the top and flips them for the DIB, whose rows
// count from the bottom. In cell 3 of a 24 x 24 strip, pixel (2, 0) is strip pixel (74, 23). The
// screen is left alone; callers rebuild and repaint.
void SetCellPixel(int32_t px, int32_t py, COLORREF c) {
  const ToolboxRecord *t = E.toolbox;
  if (!t || !t->strip || E.button->cell < 0) return;
  SetDIBPixelRGB(t->strip, E.button->cell * t->cellWidth + px, t->cellHeight - 1 - py, GetRValue(c), GetGValue(c),
                 GetBValue(c));
}

// Reads with the same flip as SetCellPixel and yields black when there is no strip or the button
// has no cell.
COLORREF CellPixel(int32_t px, int32_t py) {
  uint8_t r = 0, g = 0, b = 0;
  const ToolboxRecord *t = E.toolbox;
  if (t && t->strip && E.button->cell >= 0)
    GetDIBPixelRGBAt(t->strip, E.button->cell * t->cellWidth + px, t->cellHeight - 1 - py, &r, &g, &b);
  return RGB(r, g, b);
}

// Holds one step only, so it has to be called before the change, and once per user action; a
// second call would overwrite the earlier picture.
void TakeUndo(void) {
  free(E.undo);
  E.undo = CopyButtonCellBitmap(E.button);
}

void Repaint(void) {
  // Comes before the invalidation because both paint handlers draw from the rebuilt bitmap.
  if (E.toolbox) RebuildToolboxBitmap(E.toolbox);
  if (s_Canvas) InvalidateRect(s_Canvas, NULL, FALSE);
  if (s_Dialog) InvalidateRect(GetDlgItem(s_Dialog, BITMAP_EDITOR_PREVIEW), NULL, FALSE);
}

// Puts a picture of any depth into the cell (centred or cropped) and takes
// it as a change.
void PutPicture(DIBHeader *dib, int undo) {
  // The picture stays the caller's to free; only a converted copy made here is freed here.
  if (!dib) return;
  DIBHeader *d24 = DIBBitCount(dib) == 24 ? dib : DIBTo24Bit(dib);
  // Callers that saved the cell earlier pass 0, as the screen grab does.
  if (undo) TakeUndo();
  SetButtonCellBitmap(E.button, d24);
  if (d24 != dib) free(d24);
  Repaint();
}

void FillSquare(HDC dc, int32_t px, int32_t py, HBRUSH b) {
  const int32_t z = E.zoom;
  // Leaves the grid lines untouched: at zoom 10, pixel 2 fills 21 to 29, between the lines at 20
  // and 30, as FillRect excludes the right and bottom edges.
  RECT r = {px * z + 1, py * z + 1, (px + 1) * z, (py + 1) * z};
  FillRect(dc, &r, b);
}

// A LineDDA callback that erases the rubber line by painting back the colour still in the strip.
// It works only because the strip is not written until the button is released.
void CALLBACK RestoreCanvasPixel(int x, int y, LPARAM dc) {
  HBRUSH b = CreateSolidBrush(CellPixel(x, y));
  FillSquare((HDC)dc, x, y, b);
  DeleteObject(b);
}

// The single callback argument carries the colour index here, so the DC has to be fetched for each
// pixel.
void CALLBACK DrawRubberPixel(int x, int y, LPARAM color) {
  HDC dc = GetDC(s_Canvas);
  FillSquare(dc, x, y, s_Brushes[color & 15]);
  ReleaseDC(s_Canvas, dc);
}

void CALLBACK SetStripPixel(int x, int y, LPARAM color) { SetCellPixel(x, y, ColorOf((int32_t)color)); }

// LineDDA leaves out the last point it is given, so the reverse walk supplies it, along with
// pixels where the two directions round differently. Erasing, drawing and storing all use this
// walk and therefore touch the same pixels.
void WalkBothWays(POINT a, POINT b, LINEDDAPROC proc, LPARAM data) {
  LineDDA(a.x, a.y, b.x, b.y, proc, data);
  LineDDA(b.x, b.y, a.x, a.y, proc, data);
}

POINT PicturePixel(LPARAM lp) {
  const int32_t z = E.zoom > 0 ? E.zoom : 1;
  // The 1 taken off accounts for the first grid line: at zoom 10, x from 1 to 10 is pixel 0 and 11
  // starts pixel 1.
  int32_t px = (GET_X_LPARAM(lp) - 1) / z, py = (GET_Y_LPARAM(lp) - 1) / z;
  // While the mouse is captured it may leave the canvas, so positions outside are pulled to the
  // nearest edge pixel.
  if (px < 0) px = 0;
  if (py < 0) py = 0;
  if (px >= CellWidth()) px = CellWidth() - 1;
  if (py >= CellHeight()) py = CellHeight() - 1;
  POINT p = {px, py};
  return p;
}

void PaintCanvas(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const int32_t z = E.zoom, cw = CellWidth(), ch = CellHeight();
  const ToolboxRecord *t = E.toolbox;
  if (t && t->stripBitmap && E.button->cell >= 0) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, t->stripBitmap);
    // The extra pixel each way is for the closing grid line at z * cw and z * ch, matching the
    // size LayoutEditBitmapDialog gives the canvas.
    StretchBlt(dc, 0, 0, cw * z + 1, ch * z + 1, mem, E.button->cell * cw, 0, cw, ch, SRCCOPY);
    // The strip bitmap must leave this DC before it is deleted; a bitmap can be selected into only
    // one memory DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int32_t i = 0; i <= cw; i++) MoveToEx(dc, z * i, 0, NULL), LineTo(dc, z * i, z * ch);
  for (int32_t j = 0; j <= ch; j++) MoveToEx(dc, 0, z * j, NULL), LineTo(dc, z * cw, z * j);
  SelectObject(dc, op);
  EndPaint(w, &ps);
}

void PenAt(POINT p, int32_t color) {
  SetCellPixel(p.x, p.y, ColorOf(color));
  HDC dc = GetDC(s_Canvas);
  // Paints just this square instead of invalidating the canvas, so a pen stroke does not redraw
  // the whole grid on each move. The rebuild below keeps later repaints and the preview in step.
  FillSquare(dc, p.x, p.y, s_Brushes[color]);
  ReleaseDC(s_Canvas, dc);
  RebuildToolboxBitmap(E.toolbox);
  if (s_Dialog) InvalidateRect(GetDlgItem(s_Dialog, BITMAP_EDITOR_PREVIEW), NULL, FALSE);
}

// Handles one stroke from press to release. E.tracking is set by the first press and cleared by
// the first release of either button; moves and releases outside a stroke are ignored.
void CanvasMouse(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const int down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN;
  const int up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP;
  if (down) {
    // A second button pressed during a stroke must not take a new undo copy, which would hold a
    // half-finished picture.
    if (E.tracking) return;
    E.tracking = 1;
    SetCapture(w);
    // Taken once at the press, so one undo removes the entire stroke.
    TakeUndo();
  } else if (!E.tracking) {
    return;
  }
  if (msg == WM_MOUSEMOVE && !(wp & (MK_LBUTTON | MK_RBUTTON))) return;
  // A move message names no button, so its key flags decide; with both held, the left colour wins.
  const int left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || (msg == WM_MOUSEMOVE && (wp & MK_LBUTTON));
  const int32_t color = left ? E.leftColor : E.rightColor;
  const POINT p = PicturePixel(lp);
  switch (E.tool) {
    case BITMAP_TOOL_PEN:
      if (!up) PenAt(p, color);
      break;
    case BITMAP_TOOL_FILL:
      // Fills once, at the press, on a copy of the cell. The flood therefore stops at the cell's
      // borders and cannot run into neighbouring pictures in the strip.
      if (down) {
        DIBHeader *cell = CopyButtonCellBitmap(E.button);
        if (cell) {
          const COLORREF c = ColorOf(color);
          FloodFillDIB(cell, p.x, CellHeight() - 1 - p.y, GetRValue(c), GetGValue(c), GetBValue(c));
          SetButtonCellBitmap(E.button, cell);
          free(cell);
          Repaint();
        }
      }
      break;
    case BITMAP_TOOL_LINE:
      if (down) {
        E.lineStart = E.lineEnd = p;
      } else if (msg == WM_MOUSEMOVE && (p.x != E.lineEnd.x || p.y != E.lineEnd.y)) {
        HDC dc = GetDC(s_Canvas);
        WalkBothWays(E.lineStart, E.lineEnd, RestoreCanvasPixel, (LPARAM)dc);
        ReleaseDC(s_Canvas, dc);
        E.lineEnd = p;
        WalkBothWays(E.lineStart, E.lineEnd, DrawRubberPixel, color);
      } else if (up) {
        // Only now does the line reach the strip. It ends at the last tracked position, so what is
        // stored is the line last shown.
        WalkBothWays(E.lineStart, E.lineEnd, SetStripPixel, color);
        Repaint();
      }
      break;
  }
  if (up) {
    E.tracking = 0;
    ReleaseCapture();
  }
}

RECT SwatchRect(int32_t c, int32_t r) {
  RECT s = {c * k_SwatchPitch + k_SwatchInset, r * k_SwatchPitch + k_SwatchInset,
            c * k_SwatchPitch + k_SwatchInset + k_Swatch, r * k_SwatchPitch + k_SwatchInset + k_Swatch};
  return s;
}

void PaintSwatch(HDC dc, int32_t c, int32_t r, int32_t index) {
  RECT s = SwatchRect(c, r);
  FillRect(dc, &s, s_Brushes[index & 15]);
  FrameRect(dc, &s, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

void PaintPaletteWindow(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  // Row 0 shows the current left and right colours, row 1 stays blank, and rows 2 to 9 hold the
  // choices: column 1, row 4 is index 8 + 2 = 10.
  PaintSwatch(dc, 0, 0, E.leftColor);
  PaintSwatch(dc, 1, 0, E.rightColor);
  for (int32_t c = 0; c < 2; c++)
    for (int32_t r = 2; r < 10; r++) PaintSwatch(dc, c, r, c * 8 + (r - 2));
  EndPaint(w, &ps);
}

void PaintToolWindow(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const POINT at[3] = {{1, 1}, {31, 1}, {1, 31}};
  const RECT frames[3] = {{0, 0, 25, 25}, {31, 0, 56, 25}, {0, 30, 25, 55}};
  HDC mem = CreateCompatibleDC(dc);
  for (int32_t i = 0; i < 3; i++) {
    // Tool i owns pictures 2 * i (down) and 2 * i + 1 (up), so with tool 1 chosen picture 2 is
    // drawn for it and the up pictures for the others. A picture that could not be made leaves
    // just its frame.
    HBITMAP b = s_ToolPictures[2 * i + (E.tool == i ? 0 : 1)];
    if (b) {
      HGDIOBJ old = SelectObject(mem, b);
      BitBlt(dc, at[i].x, at[i].y, 24, 24, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
    }
    FrameRect(dc, &frames[i], (HBRUSH)GetStockObject(BLACK_BRUSH));
  }
  DeleteDC(mem);
  EndPaint(w, &ps);
}

// A tool picture: a light (up) or dark (down) face with a mark.
HBITMAP ToolPicture(const char *name, int tool, int down) {
  DIBHeader *d = CreateDIB(24, 24, 24);
  if (!d) return NULL;
  const uint8_t face = down ? 128 : 192, ink = down ? 255 : 0;
  FillDIB(d, face, face, face);
  for (int32_t i = 4; i < 20; i++) {
    if (tool == BITMAP_TOOL_PEN) SetDIBPixelRGB(d, i, i, ink, ink, ink), SetDIBPixelRGB(d, i + 1, i, ink, ink, ink);
    if (tool == BITMAP_TOOL_FILL)
      for (int32_t j = 6; j < 14; j++) SetDIBPixelRGB(d, i, j, ink, ink, ink);
    if (tool == BITMAP_TOOL_LINE) SetDIBPixelRGB(d, i, 12, ink, ink, ink);
  }
  // LoadBitmapA looks the picture up by name, so it has to be registered first. The loaded handle
  // belongs to s_ToolPictures and is deleted in UnregisterBitmapEditorClasses.
  PlatformRegisterBitmap(name, (const BITMAPINFO *)d);
  free(d);
  return LoadBitmapA(g_hInstance, name);
}

// A flat menu tree: the items after a popup belong to it until one carries MF_END. On "&View" that
// flag closes the top level instead, and its own items still follow.
const PL_MENU_ITEM k_BitmapMenu[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, BITMAP_EDITOR_IMPORT, "Import BMP..."},
    {MF_STRING, BITMAP_EDITOR_EXPORT, "Export BMP..."},
    {MF_STRING | MF_END, IDOK, "&Exit"},
    {MF_POPUP, 0, "&Edit"},
    {MF_STRING, BITMAP_EDITOR_GRAB, "&Grab"},
    {MF_STRING, BITMAP_EDITOR_COPY, "&Copy"},
    {MF_STRING, BITMAP_EDITOR_CLEAR, "C&lear"},
    {MF_STRING, BITMAP_EDITOR_PASTE, "&Paste"},
    {MF_STRING | MF_END, BITMAP_EDITOR_UNDO, "&Undo"},
    {MF_POPUP | MF_END, 0, "&View"},
    {MF_STRING, BITMAP_EDITOR_ZOOM_IN, "Zoom &In"},
    {MF_STRING | MF_END, BITMAP_EDITOR_ZOOM_OUT, "Zoom &Out"},
};

// The positions are provisional, since LayoutEditBitmapDialog moves all three. The sizes of the
// two arrow buttons do count, as the layout reads them back.
const PL_DIALOG_ITEM k_EditBitmapItems[] = {
    {"BUTTON", "", BITMAP_EDITOR_PREVIEW, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 100, 5, 16, 16},
    {"BUTTON", "<", BITMAP_EDITOR_PREVIOUS, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 30, 12, 12},
    {"BUTTON", ">", BITMAP_EDITOR_NEXT, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 115, 30, 12, 12},
};
const PL_DIALOG_TEMPLATE k_EditBitmapDialog = {
    EDIT_BITMAP_DIALOG, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 200, "Edit Bitmap",
    "MS Sans Serif", 8, "BITMAPMENU", (int)(sizeof k_EditBitmapItems / sizeof k_EditBitmapItems[0]),
    k_EditBitmapItems};

// Returns 0 when the user cancels. The path buffer also supplies the initial file name, so callers
// must pass it as a terminated string, empty for none.
int32_t ChooseBmp(HWND owner, char *path, size_t size, int save) {
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  char title[300] = "";
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The list needs two zero bytes at its end; the literal's own terminator is the second.
  ofn.lpstrFilter = "Bitmap Files\0*.bmp\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = (DWORD)size;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrTitle = save ? "Export BMP File" : "Import BMP File";
  ofn.lpstrDefExt = "BMP";
  ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  return save ? GetSaveFileNameA(&ofn) != 0 : GetOpenFileNameA(&ofn) != 0;
}

void MoveEditedButton(int32_t step) {
  ToolboxButton *b = step < 0 ? E.button->previous : E.button->next;
  if (!b) return;
  E.button = b;
  // The saved picture belongs to the button being left, and undoing it into the new one would
  // overwrite the wrong cell.
  free(E.undo);
  E.undo = nullptr;
  Repaint();
}

}  // namespace

// ---- Classes and resources (with the toolbox module) ----

int32_t RegisterBitmapEditorClasses(void) {
  // The instance value makes the class names differ between instances. The dialog creates its
  // children by these same buffers, so they must be filled before it opens.
  const int inst = (int)(intptr_t)g_hInstance;
  snprintf(g_BmpEditClassName, sizeof g_BmpEditClassName, "Zento Bmp Edit Class %d", inst);
  snprintf(g_BmpPaletteClassName, sizeof g_BmpPaletteClassName, "Zento Bmp Palette Class %d", inst);
  snprintf(g_BmpToolClassName, sizeof g_BmpToolClassName, "Zento Bmp Tool Class %d", inst);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.hInstance = g_hInstance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.lpfnWndProc = BmpEditWndProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = g_BmpEditClassName;
  int ok = RegisterClassA(&wc) != 0;
  wc.lpfnWndProc = BmpPaletteWndProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = g_BmpPaletteClassName;
  // After a failure the remaining registrations are skipped. The background brush set for the
  // palette class carries over to the tool class.
  ok = ok && RegisterClassA(&wc) != 0;
  wc.lpfnWndProc = BmpToolWndProc;
  wc.lpszClassName = g_BmpToolClassName;
  ok = ok && RegisterClassA(&wc) != 0;
  static const char *const k_Names[6] = {"pendn", "penup", "bucketdn", "bucketup", "linedn", "lineup"};
  // Even entries are the down pictures: i = 3 is tool 1, up. A missing picture does not affect the
  // result, because painting tests for it.
  for (int i = 0; i < 6; i++) s_ToolPictures[i] = ToolPicture(k_Names[i], i / 2, i % 2 == 0);
  ok = ok && PlatformRegisterMenu("BITMAPMENU", k_BitmapMenu) && PlatformRegisterDialog(&k_EditBitmapDialog);
  return ok;
}

void UnregisterBitmapEditorClasses(void) {
  UnregisterClassA(g_BmpEditClassName, g_hInstance);
  UnregisterClassA(g_BmpPaletteClassName, g_hInstance);
  UnregisterClassA(g_BmpToolClassName, g_hInstance);
  for (HBITMAP &b : s_ToolPictures) {
    if (b) DeleteObject(b);
    // Cleared so that a repeated call does not delete a handle twice.
    b = NULL;
  }
}

// ---- The editor ----

void CreatePaletteBrushes(void) {
  for (int i = 0; i < 16; i++) s_Brushes[i] = CreateSolidBrush(k_VgaColors[i]);
}

// Clears the handles and the undo pointer as it frees them, so it can be called again without
// harm.
void FreeBitmapEditorState(void) {
  for (HBRUSH &b : s_Brushes) {
    if (b) DeleteObject(b);
    b = NULL;
  }
  free(E.undo);
  E.undo = nullptr;
  E.tracking = 0;
}

void LayoutEditBitmapDialog(void) {
  HWND dlg = s_Dialog;
  const int32_t cw = CellWidth(), ch = CellHeight(), z = E.zoom;
  MoveWindow(s_Canvas, 10, 10, cw * z + 1, ch * z + 1, TRUE);
  // The side column starts 15 pixels right of the canvas: 24 cells at zoom 10 make a canvas from
  // 10 to 251, and the column begins at 266.
  const int32_t x = cw * z + 26;
  int32_t y = 10;
  MoveWindow(GetDlgItem(dlg, BITMAP_EDITOR_PREVIEW), x, y, cw, ch, TRUE);
  y += ch + 10;
  RECT b;
  // The dialog template gives sizes in dialog units, so the real pixel size is read from the
  // created button.
  GetClientRect(GetDlgItem(dlg, BITMAP_EDITOR_PREVIOUS), &b);
  MoveWindow(GetDlgItem(dlg, BITMAP_EDITOR_PREVIOUS), x, y, b.right, b.bottom, TRUE);
  MoveWindow(GetDlgItem(dlg, BITMAP_EDITOR_NEXT), x + b.right + 5, y, b.right, b.bottom, TRUE);
  y += b.bottom + 10;
  const int32_t pw = WindowWidth(s_Palette), ph = WindowHeight(s_Palette);
  MoveWindow(s_Palette, x, y, pw, ph, TRUE);
  y += ph + 10;
  MoveWindow(s_Tools, x, y, 56, 56, TRUE);
  const int32_t caption = GetSystemMetrics(SM_CYCAPTION), menu = GetSystemMetrics(SM_CYMENU);
  const int32_t w = cw * z + 36 + (cw > pw ? cw : pw);
  // Either the side column, ending in the 56-pixel tool window, or the canvas is the taller part;
  // the dialog takes the larger height.
  const int32_t h1 = y + caption + menu + 70, h2 = ch * z + 1 + caption + menu + 25;
  RECT r;
  GetWindowRect(dlg, &r);
  MoveWindow(dlg, r.left, r.top, w, h1 > h2 ? h1 : h2, TRUE);
}

int32_t EditBitmapZoomIn(int32_t zoom) {
  const int32_t z = zoom + 2, cap = ZoomCap();
  // Steps by 2 without passing the cap. With a cap of 40, 38 becomes 40, 39 stays, and a zoom
  // already above, such as 42, drops to 40.
  return z > cap ? (zoom > cap ? cap : zoom) : z;
}

// Gives 5 to 3, 4 to 2, and 2 for anything lower.
int32_t EditBitmapZoomOut(int32_t zoom) { return zoom - 2 < 3 ? 2 : zoom - 2; }

// Lets the user place a cell-sized frame anywhere on the screen and copies what is under it at a
// left press. It runs its own message loop while the dialog holds the capture, handling paints,
// mouse moves and left presses and dropping other messages. The result is a 24-bit DIB the caller
// frees, or null if the loop ended without a press.
DIBHeader *GrabScreenArea(void) {
  HWND dlg = s_Dialog;
  const int32_t cw = CellWidth(), ch = CellHeight();
  SetCapture(dlg);
  SetFocus(dlg);
  POINT p;
  GetCursorPos(&p);
  DrawGrabFrame(p.x, p.y);
  HDC screen = GetDC(NULL);
  HBITMAP grabbed = NULL;
  MSG m;
  while (GetCapture() == dlg) {
    if (GetMessageA(&m, NULL, 0, 0) <= 0) {
      // The quit message was consumed here, so it is posted again for the outer loops.
      if (m.message == WM_QUIT) PostQuitMessage((int)m.wParam);
      break;
    }
    if (m.message == WM_PAINT) {
      // The inverted frame is lifted while the window repaints and then put back; otherwise the
      // next erase would invert fresh pixels and leave traces.
      DrawGrabFrame(p.x, p.y);
      UpdateWindow(m.hwnd);
      DrawGrabFrame(p.x, p.y);
    } else if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONDOWN) {
      // Erases the frame at its old place, before p changes. On a press it is not drawn again, so
      // it does not appear in the copied pixels.
      DrawGrabFrame(p.x, p.y);
      p.x = GET_X_LPARAM(m.lParam);
      p.y = GET_Y_LPARAM(m.lParam);
      ClientToScreen(m.hwnd, &p);
      if (m.message == WM_MOUSEMOVE) {
        DrawGrabFrame(p.x, p.y);
        continue;
      }
      grabbed = CreateCompatibleBitmap(screen, cw, ch);
      HDC mem = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(mem, grabbed);
      // The area is centred on the pointer: a 24 x 24 cell at (500, 300) copies 488 to 511 across
      // and 288 to 311 down.
      BitBlt(mem, 0, 0, cw, ch, screen, p.x - cw / 2, p.y - ch / 2, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      break;
    }
  }
  ReleaseDC(NULL, screen);
  ShowWindow(dlg, SW_SHOW);
  ReleaseCapture();
  if (!grabbed) return nullptr;
  DIBHeader *d = BitmapToDIB(grabbed, g_ViewportPalette);
  DeleteObject(grabbed);
  if (d && DIBBitCount(d) != 24) {
    DIBHeader *d24 = DIBTo24Bit(d);
    free(d);
    d = d24;
  }
  return d;
}

// Draws by inverting the screen, so a second call with the same position erases the frame. Calls
// therefore have to come in pairs with unchanged coordinates.
void DrawGrabFrame(int32_t x, int32_t y) {
  HDC dc = GetDC(NULL);
  const int rop = SetROP2(dc, R2_NOT);
  HGDIOBJ ob = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
  const int32_t cw = CellWidth(), ch = CellHeight();
  // Lies one pixel outside the area to be grabbed: for x = 500 and width 24 the sides are at 487
  // and 512, as Rectangle excludes its right and bottom edges.
  Rectangle(dc, x - cw / 2 - 1, y - ch / 2 - 1, x - cw / 2 + cw + 1, y - ch / 2 + ch + 1);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  SetROP2(dc, rop);
  ReleaseDC(NULL, dc);
}

// Branches that obtain a DIB free it themselves after use, as PutPicture and SetButtonCellBitmap
// are not given ownership.
void EditBitmapCommand(int32_t id) {
  HWND dlg = s_Dialog;
  switch (id) {
    case BITMAP_EDITOR_IMPORT: {
      char path[600] = "";
      if (!ChooseBmp(dlg, path, sizeof path, 0)) return;
      DIBHeader *d = ReadBMPFile(path);
      if (!d) {
        MessageBoxA(dlg, "Error reading bitmap file", "File Error", MB_OK);
        return;
      }
      PutPicture(d, 1);
      free(d);
      return;
    }
    case BITMAP_EDITOR_EXPORT: {
      char path[600] = "";
      if (!ChooseBmp(dlg, path, sizeof path, 1)) return;
      DIBHeader *cell = CopyButtonCellBitmap(E.button);
      if (cell) WriteBMPFile(cell, path);
      free(cell);
      return;
    }
    case IDOK:
    case IDCANCEL:
      EndDialog(dlg, 1);
      FreeBitmapEditorState();
      return;
    case BITMAP_EDITOR_COPY: {
      DIBHeader *cell = CopyButtonCellBitmap(E.button);
      if (cell) CopyDIBToClipboard(cell);
      free(cell);
      return;
    }
    case BITMAP_EDITOR_CLEAR: {
      // The copy serves as a canvas of the right size; its contents are overwritten with the
      // right-button colour.
      DIBHeader *cell = CopyButtonCellBitmap(E.button);
      if (!cell) return;
      const COLORREF c = ColorOf(E.rightColor);
      FillDIB(cell, GetRValue(c), GetGValue(c), GetBValue(c));
      PutPicture(cell, 1);
      free(cell);
      return;
    }
    case BITMAP_EDITOR_PASTE: {
      DIBHeader *d = PasteDIBFromClipboard();
      if (d) PutPicture(d, 1);
      free(d);
      return;
    }
    case BITMAP_EDITOR_UNDO: {
      if (!E.undo) return;
      // The current picture becomes the new undo copy, so choosing Undo twice brings the change
      // back.
      DIBHeader *now = CopyButtonCellBitmap(E.button);
      SetButtonCellBitmap(E.button, E.undo);
      free(E.undo);
      E.undo = now;
      Repaint();
      return;
    }
    case BITMAP_EDITOR_GRAB: {
      // Saved ahead of the grab loop, hence the 0 passed to PutPicture.
      TakeUndo();
      DIBHeader *d = GrabScreenArea();
      if (d) PutPicture(d, 0);
      free(d);
      return;
    }
    case BITMAP_EDITOR_ZOOM_IN:
    case BITMAP_EDITOR_ZOOM_OUT:
      E.zoom = id == BITMAP_EDITOR_ZOOM_IN ? EditBitmapZoomIn(E.zoom) : EditBitmapZoomOut(E.zoom);
      LayoutEditBitmapDialog();
      InvalidateRect(s_Canvas, NULL, TRUE);
      return;
    case BITMAP_EDITOR_PREVIOUS:
    case BITMAP_EDITOR_NEXT: MoveEditedButton(id == BITMAP_EDITOR_PREVIOUS ? -1 : 1); return;
  }
}

INT_PTR CALLBACK EditBitmapDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      s_Dialog = dlg;
      E.button = (ToolboxButton *)lp;
      E.toolbox = E.button->toolbox;
      // The cap depends on the cell size, so a zoom kept from a toolbox with small cells may be
      // too large for this one.
      if (E.zoom > ZoomCap()) E.zoom = ZoomCap();
      // Made before the child windows, whose painting needs the brushes.
      CreatePaletteBrushes();
      E.tool = BITMAP_TOOL_PEN;
      E.tracking = 0;
      const int bw = GetSystemMetrics(SM_CXBORDER), bh = GetSystemMetrics(SM_CYBORDER);
      s_Canvas = CreateWindowExA(0, g_BmpEditClassName, "", WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, dlg, NULL,
                                 g_hInstance, NULL);
      // The client area of 50 x 210 holds two columns and ten rows of swatches, which end at 46
      // and 206; the border widths are added on top.
      s_Palette = CreateWindowExA(0, g_BmpPaletteClassName, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 2 * bw + 50,
                                  2 * bh + 210, dlg, NULL, g_hInstance, NULL);
      s_Tools = CreateWindowExA(0, g_BmpToolClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 56, 56, dlg, NULL, g_hInstance,
                                NULL);
      ShowWindow(GetDlgItem(dlg, BITMAP_EDITOR_PREVIOUS), SW_HIDE);
      ShowWindow(GetDlgItem(dlg, BITMAP_EDITOR_NEXT), SW_HIDE);
      // Needs the three child windows to exist, since it moves them and measures the palette.
      LayoutEditBitmapDialog();
      SetFocus(GetDlgItem(dlg, BITMAP_EDITOR_PREVIEW));
      // FALSE keeps the dialog manager from moving the focus set just above.
      return FALSE;
    }
    case WM_DRAWITEM: {
      if (wp != BITMAP_EDITOR_PREVIEW) return FALSE;
      const DRAWITEMSTRUCT *di = (const DRAWITEMSTRUCT *)lp;
      FillRect(di->hDC, &di->rcItem, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
      const ToolboxRecord *t = E.toolbox;
      if (t && t->stripBitmap && E.button->cell >= 0) {
        HDC mem = CreateCompatibleDC(di->hDC);
        HGDIOBJ old = SelectObject(mem, t->stripBitmap);
        // Drawn at actual size, which fits because the layout makes this control exactly one cell
        // large.
        BitBlt(di->hDC, 0, 0, t->cellWidth, t->cellHeight, mem, E.button->cell * t->cellWidth, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      return TRUE;
    }
    case WM_INITMENUPOPUP: {
      HMENU m = (HMENU)wp;
      // Refreshed at each opening, as the clipboard may have changed meanwhile. In popups without
      // these commands the calls change nothing.
      EnableMenuItem(m, BITMAP_EDITOR_PASTE, IsClipboardFormatAvailable(CF_DIB) ? MF_ENABLED : MF_GRAYED);
      EnableMenuItem(m, BITMAP_EDITOR_UNDO, E.undo ? MF_ENABLED : MF_GRAYED);
      return TRUE;
    }
    case WM_COMMAND:
      EditBitmapCommand(LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      // Cleared so that Repaint skips windows that are gone.
      if (s_Dialog == dlg) s_Dialog = s_Canvas = s_Palette = s_Tools = NULL;
      return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK BmpEditWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      if (!E.button) break;
      PaintCanvas(w);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
      if (E.button) CanvasMouse(w, msg, wp, lp);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK BmpPaletteWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: PaintPaletteWindow(w); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // Division toward zero: the inset row and column choose nothing.
      const int32_t c = (GET_X_LPARAM(lp) - k_SwatchInset) / k_SwatchPitch;
      // The 2 skips the current-colour row and the blank one. A click at (30, 90) gives column 1
      // and row 85 / 20 - 2 = 2, which is index 10.
      const int32_t r = (GET_Y_LPARAM(lp) - k_SwatchInset) / k_SwatchPitch - 2;
      if (c < 0 || c >= 2 || r < 0 || r >= 8) return 0;
      (msg == WM_LBUTTONDOWN ? E.leftColor : E.rightColor) = c * 8 + r;
      // Only the current-colour swatch in row 0 changes, so only it is repainted.
      RECT s = SwatchRect(msg == WM_LBUTTONDOWN ? 0 : 1, 0);
      InvalidateRect(w, &s, FALSE);
      return 0;
    }
  }
  return DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK BmpToolWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: PaintToolWindow(w); return 0;
    case WM_LBUTTONDOWN: {
      // The tools sit in a two-column grid: (35, 5) is tool 1, (5, 35) is tool 2, and (35, 35)
      // gives 3, the empty place, which the test below rejects.
      const int32_t tool = (GET_Y_LPARAM(lp) / k_ToolCell) * 2 + GET_X_LPARAM(lp) / k_ToolCell;
      // Division toward zero turns small negative positions into cell 0, so the signs are tested
      // separately.
      if (tool >= 0 && tool <= 2 && GET_X_LPARAM(lp) >= 0 && GET_Y_LPARAM(lp) >= 0) {
        E.tool = tool;
        InvalidateRect(w, NULL, TRUE);
      }
      return 0;
    }
  }
  return DefWindowProcA(w, msg, wp, lp);
}
