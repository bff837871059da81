// color_dialog.cpp: the colour chooser's windows: the picker child window
// (ring, square and markers over the model of color_model.cpp), the modal
// "COLOR" dialog with its named colours, swatch and number fields, and the
// entry points ChooseColorDialog and ChooseColorBytes.  The HSV maths, the
// named-colour file and the ring cache are not here.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display/color_chooser.h"
#include "display/dib_convert.h"
#include "display/palette.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

// Runs a modal dialog in which a child picker window holds the current colour as hue, saturation
// and value, and that state is the one source for everything else shown. A drag changes the state,
// repaints the square and calls back into the dialog, which refills six number fields and the
// swatch. A chosen list entry or a typed number goes the other way, through SetPickerHsv and then
// the same refill. OK converts the picker's state into g_ChosenColor, which ChooseColorDialog
// copies out. These globals serve one open dialog at a time, and both window class and template
// must be registered first.
HWND g_ColorDialog;
// The picker child of g_ColorDialog. InitColorDialog sets both, and WM_DESTROY of the dialog
// clears both.
HWND g_ColorPicker;
// Nonzero while UpdateColorDialogFields writes the fields, so that the EN_CHANGE messages it
// causes are not taken for typing.
int32_t g_ColorFieldsUpdating;
// Red, green and blue as 0..1 doubles. Loaded with the starting colour, so a confirm without a
// live picker returns that colour.
double g_ChosenColor[3];

namespace {

constexpr double k_Pi = 3.14159265358979323846;
// The hue marker runs from the inner radius this share into the ring.
constexpr double k_HueMarkerShare = 0.35;
// Width of the list swatches, at the right of each entry.
constexpr int32_t k_ListSwatchWidth = 40;

// The state of one picker window, allocated by CreateColorPicker and owned by the window, whose
// WM_DESTROY frees it. The row pointer arrays point into their images, so they live and go
// together.
struct ColorPicker {
  HWND window;
  ColorPickerCallback callback;
  PickerState state;
  DIBHeader *image;  // 24-bit ring and square
  DIBHeader *image8;  // dithered copy on an 8-bit display, else null
  uint8_t **rows;
  uint8_t **rows8;
  // While set, PaintPicker leaves this marker out. EraseMarker uses that to get the bare image
  // back under it.
  int32_t hueMarkerHidden;
  int32_t squareMarkerHidden;
};

// The pointer sits in the window's extra bytes, which start as zero. Messages sent during
// CreateWindowExA, and those after WM_DESTROY has cleared it, therefore find null.
ColorPicker *PickerOf(HWND w) { return w && IsWindow(w) ? (ColorPicker *)GetWindowLongA(w, 0) : nullptr; }

// The marker is a radial line starting at the ring's inner edge. Sine is subtracted because screen
// y grows downwards while hue grows anticlockwise. With Ri 96 and R 128 the outer end lies at 96 +
// 0.35 * 32 = 107.2.
void HueMarkerEnds(const ColorPicker *p, POINT *a, POINT *b) {
  const PickerGeometry &g = p->state.geometry;
  const double h = p->state.hue, r35 = g.Ri + k_HueMarkerShare * (g.R - g.Ri);
  a->x = (LONG)(g.cx + g.Ri * cos(h));
  a->y = (LONG)(g.cy - g.Ri * sin(h));
  b->x = (LONG)(g.cx + r35 * cos(h));
  b->y = (LONG)(g.cy - r35 * sin(h));
}

void DrawHueMarker(const ColorPicker *p, HDC dc) {
  POINT a, b;
  HueMarkerEnds(p, &a, &b);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, a.x, a.y, NULL);
  LineTo(dc, b.x, b.y);
  // The pen must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Two circles, black inside white, so that the marker shows on both light and dark parts of the
// square. The pens and brush are stock objects and need no deleting.
void DrawSquareMarker(const ColorPicker *p, HDC dc) {
  int32_t x, y;
  PickerMarkerPosition(&p->state, &x, &y);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // Ellipse leaves out its right and bottom edges, so -4 and +5 centre the circle on x, y.
  Ellipse(dc, x - 4, y - 4, x + 5, y + 5);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  Ellipse(dc, x - 5, y - 5, x + 6, y + 6);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// Must cover all that DrawHueMarker paints, or a drag leaves traces. The ends come in either order
// depending on the hue, hence the min and max; the margin takes in the two-pixel pen.
void HueMarkerBox(const ColorPicker *p, RECT *r) {
  POINT a, b;
  HueMarkerEnds(p, &a, &b);
  r->left = (a.x < b.x ? a.x : b.x) - 4;
  r->top = (a.y < b.y ? a.y : b.y) - 4;
  r->right = (a.x > b.x ? a.x : b.x) + 5;
  r->bottom = (a.y > b.y ? a.y : b.y) + 5;
}

// One pixel wider on each side than the outer circle of DrawSquareMarker. If that circle grows,
// this box must grow too.
void SquareMarkerBox(const ColorPicker *p, RECT *r) {
  int32_t x, y;
  PickerMarkerPosition(&p->state, &x, &y);
  SetRect(r, x - 6, y - 6, x + 7, y + 7);
}

// Repaints the marker's box from the image with the marker left out.
void EraseMarker(ColorPicker *p, int32_t *hidden, void (*box)(const ColorPicker *, RECT *)) {
  RECT r;
  // The box comes from the present state, so this has to run before the hue, saturation or value
  // is changed.
  box(p, &r);
  *hidden = 1;
  InvalidateRect(p->window, &r, FALSE);
  // Forces WM_PAINT to run now, while the flag is still set. Left to the message queue, the paint
  // would come after the flag is cleared and draw the marker again.
  UpdateWindow(p->window);
  *hidden = 0;
}

// Draws straight to the window without waiting for WM_PAINT. The state must already hold the new
// position.
void DrawMarkerNow(ColorPicker *p, void (*draw)(const ColorPicker *, HDC)) {
  HDC dc = GetDC(p->window);
  draw(p, dc);
  ReleaseDC(p->window, dc);
}

RECT SquareRect(const ColorPicker *p) {
  const IntRect &s = p->state.geometry.square;
  RECT r = {s.left, s.top, s.right, s.bottom};
  return r;
}

// The square for the current hue, into the image and its dithered copy.
void RepaintSquare(ColorPicker *p) {
  PaintSaturationValueSquare(p->image, p->state.hue);
  if (p->image8) {
    // The square's image rows are its screen rows (it is symmetric about
    // the centre); the dither takes the rectangle with its edges included.
    const IntRect &s = p->state.geometry.square;
    // The square's right and bottom are exclusive, as in the loops that paint it, so the inclusive
    // rectangle ends one pixel earlier.
    const IntRect r = {s.left, s.top, s.right - 1, s.bottom - 1};
    OrderedDitherDIBRect(p->image, p->rows, p->image8, p->rows8, &r);
  }
  RECT r = SquareRect(p);
  // Only marks the area. The caller decides whether to force the paint, as DragHue does, or to
  // leave it to the next WM_PAINT.
  InvalidateRect(p->window, &r, FALSE);
}

void NotifyChange(const ColorPicker *p) {
  if (p->callback) p->callback(p->state.hue, p->state.saturation, p->state.value);
}

// The order matters: erase at the old hue, change the hue, draw at the new one, then recolour the
// square, whose every pixel depends on the hue. The forced paint also puts back the square marker,
// which the new square would otherwise cover.
void DragHue(ColorPicker *p, int32_t x, int32_t y) {
  EraseMarker(p, &p->hueMarkerHidden, HueMarkerBox);
  PickerDrag(&p->state, 2, x, y);
  DrawMarkerNow(p, DrawHueMarker);
  RepaintSquare(p);
  UpdateWindow(p->window);
  NotifyChange(p);
}

// Moving within the square leaves its colours alone, so moving the marker is enough and no image
// is repainted.
void DragSaturationValue(ColorPicker *p, int32_t x, int32_t y) {
  EraseMarker(p, &p->squareMarkerHidden, SquareMarkerBox);
  PickerDrag(&p->state, 1, x, y);
  DrawMarkerNow(p, DrawSquareMarker);
  NotifyChange(p);
}

// k is the hit test's answer: 2 for the ring, otherwise the square. PickerMouseDown has already
// turned away 0.
void PickerDragTo(ColorPicker *p, int32_t k, int32_t x, int32_t y) {
  if (k == 2)
    DragHue(p, x, y);
  else
    DragSaturationValue(p, x, y);
}

// A press on the picker, then the drag until the button comes up.
void PickerMouseDown(ColorPicker *p, int32_t x, int32_t y) {
  // The part hit at the press is kept for the whole drag, so a hue drag goes on as a hue drag when
  // the mouse crosses the square.
  const int32_t k = PickerHitTest(&p->state, x, y);
  if (k == 0) return;
  // On a dark or pale colour a new hue would hardly show, so a press on the ring first raises
  // saturation and value to full. The marker is erased before the change and redrawn after it.
  if (k == 2 && (p->state.saturation < COLOR_RING_DIM_LIMIT || p->state.value < COLOR_RING_DIM_LIMIT)) {
    EraseMarker(p, &p->squareMarkerHidden, SquareMarkerBox);
    p->state.saturation = p->state.value = 1.0;
    DrawMarkerNow(p, DrawSquareMarker);
  }
  PickerDragTo(p, k, x, y);
  HWND w = p->window;
  SetCapture(w);
  MSG m;
  // A message loop of its own, so this call returns when the drag is over. Other messages are
  // still dispatched, which keeps paints and timers running meanwhile.
  while (GetMessageA(&m, NULL, 0, 0) > 0) {
    if (m.message == WM_LBUTTONUP) break;
    if (m.message == WM_MOUSEMOVE) {
      // Moves for other windows are dropped, since their coordinates would be relative to those
      // windows. Captured moves can lie outside the picker and be negative, which GET_X_LPARAM and
      // GET_Y_LPARAM keep by reading signed values.
      if (m.hwnd == w && PickerOf(w) == p) PickerDragTo(p, k, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    // Once the window is destroyed p has been freed, so nothing here may touch it again.
    if (!PickerOf(w)) return;  // the dialog went while the button was held
  }
  ReleaseCapture();
}

// Copies the whole image and draws the visible markers on top. BeginPaint clips to the invalid
// area, so a small erase changes only its own box on screen.
void PaintPicker(ColorPicker *p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(p->window, &ps);
  HPALETTE old = NULL;
  if (g_RenderPalette) {
    old = SelectPalette(dc, g_RenderPalette, FALSE);
    RealizePalette(dc);
  }
  const int32_t w = DIBWidth(p->image), h = DIBHeight(p->image);
  if (p->image8) {
    // DIB_PAL_COLORS reads the colour table as indices into the selected palette. The table is
    // swapped for such indices just for this copy, and the real colours are put back afterwards.
    DIBColor saved[256];
    GetDIBColorTable256(p->image8, saved);
    SetDIBPalIndexTable(p->image8);
    StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, DIBBits(p->image8), (const BITMAPINFO *)p->image8, DIB_PAL_COLORS,
                  SRCCOPY);
    SetDIBColorTable256(p->image8, saved);
  } else {
    StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, DIBBits(p->image), (const BITMAPINFO *)p->image, DIB_RGB_COLORS,
                  SRCCOPY);
  }
  if (!p->hueMarkerHidden) DrawHueMarker(p, dc);
  if (!p->squareMarkerHidden) DrawSquareMarker(p, dc);
  if (old) SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
  EndPaint(p->window, &ps);
}

// Takes a half-built picker too: the struct comes from calloc, so parts not yet made are null, and
// free accepts null.
void FreePicker(ColorPicker **pp) {
  ColorPicker *p = *pp;
  if (!p) return;
  free(p->image);
  free(p->image8);
  free(p->rows);
  free(p->rows8);
  free(p);
  *pp = nullptr;
}

// ---- The dialog ----

enum {
  k_ListId = COLOR_DIALOG_LIST,
  // This button is not visible. It only reserves the place in the template where InitColorDialog
  // puts the picker.
  k_SlotId = 102,
  k_SwatchId = COLOR_DIALOG_SWATCH,
  k_HueId = COLOR_DIALOG_HUE,
  // The six fields have consecutive ids in the order hue, saturation, value, red, green, blue.
  // UpdateColorDialogFields and ApplyColorField reach them by offset from k_HueId, so the order
  // must hold.
  k_BlueId = COLOR_DIALOG_HUE + 5,
};

#define CD_STATIC(text, x, y) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, 18, 8}
#define CD_EDIT(id, x, y) {"EDIT", "", id, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, x, y, 19, 12}

// The list box has no LBS_SORT: its entries must stay in the order of g_NamedColors, because a
// list index is used directly as an index into that list.
const PL_DIALOG_ITEM k_ColorItems[] = {
    {"LISTBOX", "", k_ListId,
     WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
     4, 17, 89, 168},
    {"STATIC", "Named Colors:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 5, 6, 50, 8},
    {"BUTTON", "", k_SlotId, WS_CHILD | BS_OWNERDRAW, 99, 3, 128, 128},
    // The frame goes first so that the swatch lies above it.
    {"BUTTON", "", 0xFFFF, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 97, 131, 33, 34},
    {"BUTTON", "Text", k_SwatchId, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 101, 139, 25, 23},
    CD_STATIC("Hue:", 144, 135),
    CD_STATIC("Sat:", 144, 148),
    CD_STATIC("Val:", 144, 161),
    CD_EDIT(k_HueId, 163, 133),
    CD_EDIT(k_HueId + 1, 163, 146),
    CD_EDIT(k_HueId + 2, 163, 159),
    CD_STATIC("R:", 191, 135),
    CD_STATIC("G:", 191, 148),
    CD_STATIC("B:", 191, 161),
    CD_EDIT(k_HueId + 3, 205, 133),
    CD_EDIT(k_HueId + 4, 205, 146),
    CD_EDIT(k_HueId + 5, 205, 159),
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 99, 169, 39, 14},
};

const PL_DIALOG_TEMPLATE k_ColorDialog = {
    COLOR_DIALOG_NAME, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 18, 18, 232, 188, "", NULL, 0, NULL,
    (int)(sizeof k_ColorItems / sizeof k_ColorItems[0]), k_ColorItems};

double Clamp01(double c) { return c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c); }

// The named colour of list entry i, or null.
const NamedColor *NamedColorAt(int32_t i) {
  return i >= 0 && i < g_NamedColors.count ? (const NamedColor *)ListItem(&g_NamedColors, i) : nullptr;
}

// Takes over the brush and deletes it after filling. A null brush, from a failed creation, paints
// nothing.
void FillWithBrush(HDC dc, const RECT *r, HBRUSH b) {
  if (!b) return;
  FillRect(dc, r, b);
  DeleteObject(b);
}

// On an 8-bit display greys get a single palette entry and other colours a dithered pattern. An
// index without a named colour gives plain white.
void DrawListSwatch(HDC dc, const RECT *r, int32_t index) {
  const NamedColor *c = NamedColorAt(index);
  if (!c) {
    FillRect(dc, r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    return;
  }
  if (g_DisplayBitsPerPixel != 8) {
    FillWithBrush(dc, r, CreateSolidBrush(RGB(c->red & 255, c->green & 255, c->blue & 255)));
    return;
  }
  if (c->red == c->green && c->green == c->blue) {
    FillWithBrush(dc, r, CreateSolidBrush(PALETTEINDEX(RenderPaletteIndex(c->red, c->green, c->blue))));
    return;
  }
  const int32_t w = r->right - r->left, h = r->bottom - r->top;
  DIBHeader *sw = CreateDitheredSwatch(w, h, (uint8_t)c->red, (uint8_t)c->green, (uint8_t)c->blue);
  if (!sw) return;
  // No saving of the old table as in PaintPicker, since this image is freed right after the copy.
  SetDIBPalIndexTable(sw);
  StretchDIBits(dc, r->left, r->top, w, h, 0, 0, w, h, DIBBits(sw), (const BITMAPINFO *)sw, DIB_PAL_COLORS, SRCCOPY);
  free(sw);
}

void DrawListItem(const DRAWITEMSTRUCT *di) {
  HDC dc = di->hDC;
  // RestoreDC at the end undoes the palette, font and colour changes together, so they need no
  // separate undoing.
  const int saved = SaveDC(dc);
  if (g_RenderPalette) {
    SelectPalette(dc, g_RenderPalette, FALSE);
    RealizePalette(dc);
  }
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  RECT r = di->rcItem;
  FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  char text[NAMED_COLOR_LINE_MAX + 2];
  // itemID is -1 when an empty list is drawn for its focus. A text whose length reaches the buffer
  // size would leave no room for the final zero, so it is not fetched. LB_ERR from the length
  // query is negative and passes the signed comparison, and LB_GETTEXT then catches it.
  if ((int)di->itemID < 0 ||
      SendMessageA(di->hwndItem, LB_GETTEXTLEN, di->itemID, 0) >= (LRESULT)sizeof text ||
      SendMessageA(di->hwndItem, LB_GETTEXT, di->itemID, (LPARAM)text) == LB_ERR)
    snprintf(text, sizeof text, " ");
  RECT tr = r;
  tr.left += 3;
  DrawTextA(dc, text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  RECT sw = r;
  sw.left = r.right - k_ListSwatchWidth;
  // Drawn after the text, so a long name disappears under the swatch.
  DrawListSwatch(dc, &sw, (int32_t)di->itemID);
  if (di->itemState & ODS_SELECTED) {
    RECT left = r;
    // The selection inverts only the part left of the swatch, so the colour itself still shows
    // true.
    left.right = sw.left;
    InvertRect(dc, &left);
  }
  if (di->itemState & ODS_FOCUS) {
    RECT f = r;
    InflateRect(&f, -1, -1);
    DrawFocusRect(dc, &f);
  }
  RestoreDC(dc, saved);
}

// Takes its colour from the picker, not from the fields, so the picker must be up to date before
// the swatch is invalidated. Without a picker the zeros stay and the swatch is black.
void DrawColorSwatch(HWND dlg, const DRAWITEMSTRUCT *di) {
  double h = 0.0, s = 0.0, v = 0.0;
  GetPickerHsv(g_ColorPicker, &h, &s, &v);
  // The nearest bytes, not HsvToRgb255's truncated ones: a colour that came
  // in as bytes shows as those bytes.
  double rd, gd, bd;
  HsvToRgb(h, Clamp01(s), Clamp01(v), &rd, &gd, &bd);
  const uint8_t r = ColorDoubleToByte(rd), g = ColorDoubleToByte(gd), b = ColorDoubleToByte(bd);
  RECT fill = di->rcItem;
  InflateRect(&fill, 2, 2);
  HPALETTE old = NULL;
  if (g_RenderPalette) {
    old = SelectPalette(di->hDC, g_RenderPalette, FALSE);
    RealizePalette(di->hDC);
  }
  if (g_DisplayBitsPerPixel == 8 && g_RenderPalette) {
    PALETTEENTRY pe = {r, g, b, PC_RESERVED};
    HDC dc = GetDC(dlg);
    HPALETTE o = SelectPalette(dc, g_RenderPalette, FALSE);
    RealizePalette(dc);
    // On an 8-bit display the swatch has one palette entry to itself. Animating it sets the exact
    // colour instead of a near match, and the fill below then uses that index.
    AnimatePalette(g_RenderPalette, (UINT)g_AnimatedPaletteIndex, 1, &pe);
    SelectPalette(dc, o, FALSE);
    ReleaseDC(dlg, dc);
    FillWithBrush(di->hDC, &fill, CreateSolidBrush(PALETTEINDEX(g_AnimatedPaletteIndex)));
  } else {
    FillWithBrush(di->hDC, &fill, CreateSolidBrush(RGB(r, g, b)));
  }
  if (old) SelectPalette(di->hDC, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
}

// A number field as an unsigned integer; 0 when it does not read as one.
int32_t ReadField(HWND dlg, int32_t id, uint32_t *out) {
  BOOL ok = FALSE;
  const UINT v = GetDlgItemInt(dlg, id, &ok, FALSE);
  // Empty text, other characters or a number too large leave ok false; *out is then not written.
  if (!ok) return 0;
  *out = v;
  return 1;
}

// Numbers above 255 count as 255, so 300 gives 1.0 and 51 gives 0.2.
double FieldChannel(uint32_t v) { return (v > 255 ? 255 : v) / 255.0; }

void InitColorDialog(HWND dlg, const double *rgb) {
  // Set first, because UpdateColorDialogFields does nothing while this is null.
  g_ColorDialog = dlg;
  CenterWindow(dlg);
  RECT r;
  GetDlgItemRect(dlg, k_SlotId, &r);
  g_ColorPicker = CreateColorPicker(dlg, r.left, r.top, r.right, r.bottom, UpdateColorDialogFields, rgb);
  HWND list = GetDlgItem(dlg, k_ListId);
  for (int32_t i = 0; i < g_NamedColors.count; i++)
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)NamedColorAt(i)->name);
  // Setting the selection from code sends no LBN_SELCHANGE, so the picker keeps the starting
  // colour and does not jump to the first named one.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  double h = 0.0, s = 0.0, v = 0.0;
  RgbDoublesToHsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  UpdateColorDialogFields(h, s, v);
  // Comes after the fields are filled, and goes with the FALSE that WM_INITDIALOG returns, which
  // tells the system to leave the focus where it was put.
  SetFocus(list);
}

// Reads the picker before EndDialog, while its window still exists. The result 1 is what
// ChooseColorDialog takes for a confirmed choice.
void ConfirmColor(HWND dlg) {
  double h = 0.0, s = 0.0, v = 0.0;
  if (GetPickerHsv(g_ColorPicker, &h, &s, &v)) HsvToRgb(h, s, v, &g_ChosenColor[0], &g_ChosenColor[1], &g_ChosenColor[2]);
  EndDialog(dlg, 1);
}

// With nothing selected LB_GETCURSEL returns -1, which NamedColorAt turns into null. SetPickerHsv
// does not call the callback, so the fields are refreshed here.
void ListSelectionChanged(HWND dlg) {
  const NamedColor *c = NamedColorAt((int32_t)SendDlgItemMessageA(dlg, k_ListId, LB_GETCURSEL, 0, 0));
  if (!c) return;
  double h = 0.0, s = 0.0, v = 0.0;
  RgbDoublesToHsv(c->red / 255.0, c->green / 255.0, c->blue / 255.0, &h, &s, &v);
  SetPickerHsv(g_ColorPicker, h, s, v);
  UpdateColorDialogFields(h, s, v);
}

// Maps the palette into the system palette through a temporary DC, then puts the old palette back
// before releasing it.
void RealizeOnDialog(HWND dlg) {
  if (!g_RenderPalette) return;
  HDC dc = GetDC(dlg);
  HPALETTE old = SelectPalette(dc, g_RenderPalette, FALSE);
  RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(dlg, dc);
}

}  // namespace

// ---- The picker window ----

int32_t RegisterColorPickerClass(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ColorPickerWndProc;
  // Room for the ColorPicker pointer that PickerOf reads at offset 0.
  wc.cbWndExtra = (int)sizeof(LONG_PTR);
  wc.hInstance = g_hInstance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = g_ColorClassName;
  return RegisterClassA(&wc) != 0;
}

void UnregisterColorPickerClass(void) { UnregisterClassA(g_ColorClassName, g_hInstance); }

// Builds the state and images first and the window last, so the pointer can be stored in a window
// that is ready to paint. On any failure everything made so far is freed and NULL returned. rgb is
// read here and not kept.
HWND CreateColorPicker(HWND parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       ColorPickerCallback callback, const double rgb[3]) {
  ColorPicker *p = (ColorPicker *)calloc(1, sizeof *p);
  if (!p) return NULL;
  RgbDoublesToHsv(rgb[0], rgb[1], rgb[2], &p->state.hue, &p->state.saturation, &p->state.value);
  p->callback = callback;
  const int32_t width = right - left, height = bottom - top;
  PickerGeometryFor(width, height, &p->state.geometry);
  p->image = CreatePickerDib(width, height);
  p->rows = p->image ? DIBRowPointers(p->image) : nullptr;
  if (!p->rows) {
    FreePicker(&p);
    return NULL;
  }
  // The image arrives with only the ring, so the square for the starting hue is painted before the
  // first dither.
  PaintSaturationValueSquare(p->image, p->state.hue);
  if (g_DisplayBitsPerPixel == 8) {
    p->image8 = CreateDIB(width, height, 8);
    p->rows8 = p->image8 ? DIBRowPointers(p->image8) : nullptr;
    if (!p->rows8) {
      FreePicker(&p);
      return NULL;
    }
    SetDIBSystemColors(p->image8);
    SetDIBColorCubePalette(p->image8);
    OrderedDitherDIB(p->image, p->rows, p->image8, p->rows8);
  }
  p->window = CreateWindowExA(0, g_ColorClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER, left, top,
                              width, height, parent, NULL, g_hInstance, NULL);
  if (!p->window) {
    FreePicker(&p);
    return NULL;
  }
  SetWindowLongA(p->window, 0, (LONG_PTR)p);
  return p->window;
}

// Both markers are erased at their old places before the state changes, then drawn at the new
// ones. The values are stored as given, without clamping, and the callback is not called, so
// callers refresh the fields themselves.
void SetPickerHsv(HWND picker, double hue, double saturation, double value) {
  ColorPicker *p = PickerOf(picker);
  if (!p) return;
  p->hueMarkerHidden = p->squareMarkerHidden = 1;
  EraseMarker(p, &p->hueMarkerHidden, HueMarkerBox);
  p->squareMarkerHidden = 1;
  EraseMarker(p, &p->squareMarkerHidden, SquareMarkerBox);
  p->hueMarkerHidden = p->squareMarkerHidden = 0;
  p->state.hue = hue;
  p->state.saturation = saturation;
  p->state.value = value;
  DrawMarkerNow(p, DrawHueMarker);
  RepaintSquare(p);
  DrawMarkerNow(p, DrawSquareMarker);
}

int32_t GetPickerHsv(HWND picker, double *hue, double *saturation, double *value) {
  const ColorPicker *p = PickerOf(picker);
  if (!p) return 0;
  *hue = p->state.hue;
  *saturation = p->state.saturation;
  *value = p->state.value;
  return 1;
}

LRESULT CALLBACK ColorPickerWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  ColorPicker *p = PickerOf(w);
  if (!p) return DefWindowProcA(w, msg, wp, lp);
  switch (msg) {
    case WM_PAINT:
      PaintPicker(p);
      return 0;
    case WM_LBUTTONDOWN:
      // Takes the focus from any number field. UpdateColorDialogFields skips the focused field,
      // which would otherwise keep its old number during the drag.
      SetFocus(w);
      PickerMouseDown(p, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_DESTROY:
      // Cleared before the free, so that later messages to this window find null and go to
      // DefWindowProcA.
      SetWindowLongA(w, 0, 0);
      FreePicker(&p);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// ---- The dialog ----

int32_t RegisterColorDialog(void) { return PlatformRegisterDialog(&k_ColorDialog); }

// Shows a colour in the fields and swatch without changing the picker. It also serves as the
// picker's callback, so it runs on each step of a drag.
void UpdateColorDialogFields(double hue, double saturation, double value) {
  HWND dlg = g_ColorDialog;
  if (!dlg) return;
  // Named colours are not range checked: a 300 in the file gives a value of 300 / 255 = 1.18,
  // which becomes 1 here.
  saturation = Clamp01(saturation);
  value = Clamp01(value);
  double r, g, b;
  HsvToRgb(hue, saturation, value, &r, &g, &b);
  // Rounded, so that a colour typed in shows as typed (pure green as hue
  // 120, not 119.99... cut to 119).
  const double numbers[6] = {hue * 180.0 / k_Pi, saturation * 255.0, value * 255.0,
                             Clamp01(r) * 255.0, Clamp01(g) * 255.0, Clamp01(b) * 255.0};
  HWND focus = GetFocus();
  g_ColorFieldsUpdating = 1;
  for (int32_t i = 0; i < 6; i++) {
    HWND field = GetDlgItem(dlg, k_HueId + i);
    // The field with the focus is left alone, so that the text and caret do not change under the
    // user while typing.
    if (field && field != focus) SetDlgItemInt(dlg, k_HueId + i, (UINT)lround(numbers[i]), FALSE);
  }
  // Painted at once, because WM_PAINT waits behind the mouse moves of a fast drag and the numbers
  // would lag.
  for (int32_t i = 0; i < 6; i++) UpdateWindow(GetDlgItem(dlg, k_HueId + i));
  g_ColorFieldsUpdating = 0;
  HWND swatch = GetDlgItem(dlg, k_SwatchId);
  InvalidateRect(swatch, NULL, FALSE);
  UpdateWindow(swatch);
}

// Changes the picker from the field just typed in. An unreadable field leaves the colour as it
// was, so a half-typed or emptied field does no harm.
void ApplyColorField(int32_t id) {
  HWND dlg = g_ColorDialog;
  uint32_t n;
  if (!dlg || !ReadField(dlg, id, &n)) return;
  double h = 0.0, s = 0.0, v = 0.0;
  if (!GetPickerHsv(g_ColorPicker, &h, &s, &v)) return;
  if (id == k_HueId)
    h = (n > 360 ? 360 : n) * k_Pi / 180.0;
  else if (id == k_HueId + 1)
    s = FieldChannel(n);
  else if (id == k_HueId + 2)
    v = FieldChannel(n);
  // A hue, saturation or value replaces just that part of the picker's state. Typing saturation 0
  // thus keeps the hue for later, while a grey entered as red, green and blue resets it to 0.
  if (id <= k_HueId + 2) {
    SetPickerHsv(g_ColorPicker, h, s, v);
  } else {
    uint32_t c[3];
    // Red, green and blue give a colour only together, so one unreadable field among them cancels
    // the change.
    if (!ReadField(dlg, k_HueId + 3, &c[0]) || !ReadField(dlg, k_HueId + 4, &c[1]) ||
        !ReadField(dlg, k_HueId + 5, &c[2]))
      return;
    RgbDoublesToHsv(FieldChannel(c[0]), FieldChannel(c[1]), FieldChannel(c[2]), &h, &s, &v);
    SetPickerHsv(g_ColorPicker, h, s, v);
  }
  GetPickerHsv(g_ColorPicker, &h, &s, &v);
  UpdateColorDialogFields(h, s, v);
}

INT_PTR CALLBACK ColorDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      InitColorDialog(dlg, (const double *)lp);
      return FALSE;
    // Reaches the dialog while its list box is being created, before WM_INITDIALOG, so it uses the
    // screen's DC and none of the dialog's state. The font must be the one DrawListItem selects.
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT *mi = (MEASUREITEMSTRUCT *)lp;
      HDC dc = GetDC(NULL);
      HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(NULL, dc);
      mi->itemHeight = (UINT)tm.tmHeight;
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wp == k_ListId) {
        DrawListItem((const DRAWITEMSTRUCT *)lp);
        return TRUE;
      }
      if (wp == k_SwatchId) {
        DrawColorSwatch(dlg, (const DRAWITEMSTRUCT *)lp);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND: {
      const int32_t id = LOWORD(wp), code = GetCommandNotifyCode(wp, lp);
      if (id == IDOK || (id == k_ListId && code == LBN_DBLCLK)) {
        ConfirmColor(dlg);
        return TRUE;
      }
      // There is no Cancel button; Escape and the caption's close box arrive as this id.
      if (id == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      if (id == k_ListId && code == LBN_SELCHANGE) {
        ListSelectionChanged(dlg);
        return TRUE;
      }
      if (id >= k_HueId && id <= k_BlueId && code == EN_CHANGE) {
        // Only typing counts: changes made by UpdateColorDialogFields, or to a field without the
        // focus, are ignored. Without this the refill would start another refill.
        if (!g_ColorFieldsUpdating && GetFocus() == GetDlgItem(dlg, id)) ApplyColorField(id);
        return TRUE;
      }
      return FALSE;
    }
    case WM_QUERYNEWPALETTE:
      RealizeOnDialog(dlg);
      InvalidateRect(dlg, NULL, TRUE);
      UpdateWindow(dlg);
      return FALSE;
    case WM_PALETTECHANGED:
      // wp is the window that changed the palette. Answering one's own change could set off an
      // endless round of repaints.
      if ((HWND)wp != dlg) {
        InvalidateRect(dlg, NULL, FALSE);
        UpdateWindow(dlg);
      }
      return FALSE;
    case WM_DESTROY:
      // The picker is a child window and frees its own state in its own WM_DESTROY.
      if (g_ColorDialog == dlg) g_ColorDialog = g_ColorPicker = NULL;
      return FALSE;
  }
  return FALSE;
}

// Returns 1 with the new colour, or 0 with the arguments untouched, both when cancelled and when
// the dialog could not be opened.
int32_t ChooseColorDialog(HWND owner, double *red, double *green, double *blue) {
  g_ChosenColor[0] = *red;
  g_ChosenColor[1] = *green;
  g_ChosenColor[2] = *blue;
  // WM_INITDIALOG gets a pointer to this array, which stays valid because the modal call does not
  // return before the dialog closes.
  double start[3] = {*red, *green, *blue};
  if (DialogBoxParamA(g_hInstance, COLOR_DIALOG_NAME, owner, ColorDlgProc, (LPARAM)start) != 1) return 0;
  *red = g_ChosenColor[0];
  *green = g_ChosenColor[1];
  *blue = g_ChosenColor[2];
  return 1;
}

// Bytes become 0..1 doubles and are rounded on the way back, so small errors of the trip through
// HSV vanish: 51 goes in as 0.2 and returns as 51.
int32_t ChooseColorBytes(HWND owner, uint8_t *red, uint8_t *green, uint8_t *blue) {
  double r = *red / 255.0, g = *green / 255.0, b = *blue / 255.0;
  if (!ChooseColorDialog(owner, &r, &g, &b)) return 0;
  *red = ColorDoubleToByte(r);
  *green = ColorDoubleToByte(g);
  *blue = ColorDoubleToByte(b);
  return 1;
}

// Opens the chooser on black and drops the result; it returns 1 even after a cancel.
int32_t TestColorCommand(void) {
  double r = 0.0, g = 0.0, b = 0.0;
  ChooseColorDialog(g_MainWindow, &r, &g, &b);
  return 1;
}
