// display_window.cpp: the "Display Window" that shows one 24-bit picture (a
// loaded bitmap, a z-buffer) with its File menu, and the commands that open
// one.  The window owns its pictures and frees them when it goes.
#include <stdlib.h>
#include <string.h>

#include "display/bitmap_files.h"
#include "display/dib_convert.h"
#include "display/dib_device.h"
#include "display/palette.h"
#include "display/viewport.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"

// Two commands build a 24-bit picture, one from a chosen file and one from the active viewport's
// depth values, and hand it to ShowDIBInDisplayWindow. CreateDisplayWindow adds an 8-bit copy on
// an 8-bit display and stores a DisplayWindowData record in the window's user data. DisplayWndProc
// paints, saves and copies from that record and frees it with both pictures on WM_DESTROY. If
// creation fails, the 24-bit picture still belongs to the caller. The window class must be
// registered before either command can open a window.
constexpr int32_t DISPLAY_WINDOW_X = 50, DISPLAY_WINDOW_Y = 50;
// The largest z-buffer value; 0 is nearest.
constexpr int32_t ZBUFFER_GREY_RANGE = 32767;

// MF_END closes each level: File is the last popup on the bar and Close the last item inside it.
static const PL_MENU_ITEM s_DisplayMenu[] = {{MF_POPUP | MF_END, 0, "&File"},
                                             {MF_STRING, DISPLAY_SAVE_ID, "&Save As..."},
                                             {MF_STRING, DISPLAY_COPY_ID, "&Copy To Clipboard"},
                                             {MF_STRING | MF_END, DISPLAY_CLOSE_ID, "Close"}};

int32_t RegisterDisplayWindowClass(void) {
  // The class refers to this menu by name, so the class is not registered if the menu fails.
  if (!PlatformRegisterMenu("DISPLAYMENU", s_DisplayMenu)) return 0;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DisplayWndProc;
  wc.hInstance = g_hInstance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszMenuName = "DISPLAYMENU";
  wc.lpszClassName = g_RenderDisplayClassName;
  return RegisterClassA(&wc) != 0;
}

void UnregisterDisplayWindowClass(void) { UnregisterClassA(g_RenderDisplayClassName, g_hInstance); }

// Null until CreateDisplayWindow stores the record, and null again once WM_DESTROY has cleared it.
static DisplayWindowData *DataOf(HWND w) { return (DisplayWindowData *)GetWindowLongPtrA(w, GWLP_USERDATA); }

// The palette an 8-bit display shows the picture with.
static HPALETTE DisplayPalette(const DisplayWindowData *d) { return d->grey ? g_ViewportPalette : g_RenderPalette; }

HWND CreateDisplayWindow(DIBHeader *dib24, DIBHeader *dib8, int32_t grey) {
  DisplayWindowData *d = (DisplayWindowData *)calloc(1, sizeof *d);
  if (!d) return NULL;
  // Remembers that the 8-bit picture was made here, so that a later failure frees it but leaves
  // one passed in by the caller alone.
  const int made8 = g_DisplayBitsPerPixel == 8 && !dib8;
  if (made8) {
    dib8 = CreateDIB(DIBWidth(dib24), DIBHeight(dib24), 8);
    uint8_t **rows = DIBRowPointers(dib24);
    if (!dib8 || !rows) {
      // Either allocation may have failed; free accepts the null one.
      free(dib8);
      free(rows);
      free(d);
      return NULL;
    }
    // This choice must agree with DisplayPalette: grey pictures use the viewport palette, others
    // the render palette.
    if (grey) {
      SetDIBViewportPalette(dib8);
      GrayScaleDIB(dib24, rows, dib8, NULL);
    } else {
      SetDIBColorCubePalette(dib8);
      OrderedDitherDIB(dib24, rows, dib8, NULL);
    }
    free(rows);
  }
  d->dib24 = dib24;
  d->dib8 = dib8;
  d->grey = grey;
  const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  // The outer size adds the frame on both sides: a 200-pixel picture with a 4-pixel frame asks for
  // 208.
  const int width = DIBWidth(dib24) + 2 * fx;
  const int height = DIBHeight(dib24) + 2 * fy + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU);
  HWND w = CreateWindowExA(0, g_RenderDisplayClassName, "Display Window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           DISPLAY_WINDOW_X, DISPLAY_WINDOW_Y, width, height, g_MainWindow, NULL, g_hInstance,
                           NULL);
  if (!w) {
    // The caller keeps the 24-bit picture; only what was made here goes.
    if (made8) free(dib8);
    free(d);
    return NULL;
  }
  if (g_DisplayBitsPerPixel == 8) {
    HDC dc = GetDC(w);
    HPALETTE old = SelectPalette(dc, DisplayPalette(d), FALSE);
    RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(w, dc);
  }
  // From here on DisplayWndProc finds the record, and the window owns the pictures.
  SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)d);
  return w;
}

HWND ShowDIBInDisplayWindow(DIBHeader *dib24, int32_t grey) {
  if (!dib24 || DIBBitCount(dib24) != 24) return NULL;
  HWND w = CreateDisplayWindow(dib24, NULL, grey);
  // A paint that arrived during creation found no record and drew no picture, so the whole window
  // is marked for painting again.
  if (w) InvalidateRect(w, NULL, TRUE);
  return w;
}

void SaveDisplayBitmap(HWND w, DisplayWindowData *data) {
  if (!data || !data->dib24) {
    MessageBoxA(w, "No Bitmap to save", "Error - No bitmap", MB_OK);
    return;
  }
  char name[BITMAP_NAME_SIZE];
  // The dialog is given the main window, not this one, so this one is disabled by hand. Closing it
  // meanwhile would free the data used below.
  EnableWindow(w, FALSE);
  const int32_t chosen = ChooseBitmapSaveFile("Save Bitmap", g_MainWindow, name);
  EnableWindow(w, TRUE);
  if (!chosen) return;
  SaveDIBAsImageFile(data->dib24, name);
  data->saved = 1;
}

static void PaintDisplay(HWND w, DisplayWindowData *d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  // The 8-bit copy, when there is one, is what gets painted; saving and copying still use the
  // 24-bit picture.
  const DIBHeader *shown = d->dib8 ? d->dib8 : d->dib24;
  const int width = DIBWidth(shown), height = DIBHeight(shown);
  if (d->dib8) {
    HPALETTE old = SelectPalette(dc, DisplayPalette(d), FALSE);
    RealizePalette(dc);
    // Drawn by palette index: the table becomes indices for the call.
    DIBColor saved[256];
    GetDIBColorTable256(d->dib8, saved);
    SetDIBPalIndexTable(d->dib8);
    StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, DIBBits(d->dib8), (const BITMAPINFO *)d->dib8,
                  DIB_PAL_COLORS, SRCCOPY);
    // Puts the real colours back, so dib8 holds indices only while it is being drawn.
    SetDIBColorTable256(d->dib8, saved);
    SelectPalette(dc, old, FALSE);
  } else {
    StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, DIBBits(d->dib24), (const BITMAPINFO *)d->dib24,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(w, &ps);
}

LRESULT CALLBACK DisplayWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  DisplayWindowData *d = DataOf(w);
  if (!d) return DefWindowProcA(w, msg, wp, lp);
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case DISPLAY_SAVE_ID: SaveDisplayBitmap(w, d); return 0;
        case DISPLAY_COPY_ID: CopyDIBToClipboard(d->dib24); return 0;
        case DISPLAY_PRINT_ID: PrintDIB(d->dib24); return 0;
        // Posted rather than sent, so the window is destroyed only after this command has
        // returned.
        case DISPLAY_CLOSE_ID: PostMessageA(w, WM_CLOSE, 0, 0); return 0;
      }
      break;
    case WM_CLOSE:
      BringWindowToTop(g_MainWindow);
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      free(d->dib24);
      free(d->dib8);
      free(d);
      // Messages such as WM_NCDESTROY still follow; clearing the pointer sends them to the default
      // handling instead of to freed memory.
      SetWindowLongPtrA(w, GWLP_USERDATA, 0);
      BringWindowToTop(g_MainWindow);
      return 0;
    case WM_PAINT:
      PaintDisplay(w, d);
      return 0;
    case WM_QUERYNEWPALETTE: {
      if (g_DisplayBitsPerPixel != 8) break;
      HDC dc = GetDC(w);
      HPALETTE old = SelectPalette(dc, DisplayPalette(d), FALSE);
      const UINT changed = RealizePalette(dc);
      SelectPalette(dc, old, FALSE);
      ReleaseDC(w, dc);
      // RealizePalette returns how many entries were remapped; if some were, the pixels on screen
      // may show wrong colours and are redrawn.
      if (changed) {
        InvalidateRect(w, NULL, TRUE);
        UpdateWindow(w);
      }
      return (LRESULT)changed;
    }
    case WM_PALETTECHANGED:
      // wp names the window that caused the change. Reacting to its own change would make this
      // window paint, realize and be notified again.
      if ((HWND)wp == w) break;
      InvalidateRect(w, NULL, TRUE);
      UpdateWindow(w);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

int32_t DisplayCommand(void) {
  DIBHeader *dib = ChooseAndLoadBitmap(NULL, NULL, NULL);
  if (!dib) return 0;
  if (DIBBitCount(dib) != 24) {
    DIBHeader *d24 = DIBTo24Bit(dib);
    // The source is freed whether or not the conversion worked, which leaves dib as the one
    // picture to free.
    free(dib);
    dib = d24;
    if (!dib) return 0;
  }
  // On success the window owns dib, so it is freed here only on failure.
  if (!ShowDIBInDisplayWindow(dib, 0)) {
    free(dib);
    return 0;
  }
  return 1;
}

int32_t ZBufferCommand(void) {
  const Viewport *vp = g_ActiveViewport;
  if (!vp || !vp->zBuffer || vp->zWidth <= 0 || vp->zHeight <= 0) return 0;
  DIBHeader *dib = CreateDIB(vp->zWidth, vp->zHeight, 24);
  if (!dib) return 0;
  const int64_t stride = DIBRowBytes(dib);
  for (int32_t y = 0; y < vp->zHeight; y++) {
    // Buffer row 0 goes to the first row in memory, which a DIB of positive height shows at the
    // bottom.
    uint8_t *row = DIBBits(dib) + y * stride;
    for (int32_t x = 0; x < vp->zWidth; x++) {
      // Pixels beyond the depth range (nothing drawn) show black.
      int32_t v = vp->zBuffer[(size_t)y * (size_t)vp->zWidth + (size_t)x];
      if (v > ZBUFFER_GREY_RANGE) v = ZBUFFER_GREY_RANGE;
      // Near is bright: depth 0 gives 255, 16383 gives 255 - 127 = 128 and 32767 gives 0.
      const uint8_t g = (uint8_t)(255 - v * 255 / ZBUFFER_GREY_RANGE);
      SetRowPixelRGB(x, row, g, g, g);
    }
  }
  if (!ShowDIBInDisplayWindow(dib, 1)) {
    free(dib);
    return 0;
  }
  return 1;
}
