// viewport_buffer.cpp: a viewport's 8-bit frame buffer (a DIB section in
// its memory DC, with row table and z-buffer), painting and blitting it to
// the window, and the world axes icon drawn over it before each blit.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/palette.h"
#include "display/view.h"
#include "shell/console.h"

HPEN g_AxisPens[3];
COLORREF g_AxisColors[3];

// The axes icon: its longest axis in pixels, its origin's distance from
// the lower left corner, and the label's offset from an axis end.
constexpr double AXES_ICON_LENGTH = 30.1;
constexpr int32_t AXES_ICON_INSET = 35;
constexpr int32_t AXES_LABEL_DX = 3, AXES_LABEL_DY = -10;
// Views nearer than this to the target draw the icon's world axes shorter.
constexpr double AXES_ICON_NEAR_DISTANCE = 5.0;

// Releases the frame buffer: the DIB section (after putting the memory
// DC's first bitmap back), the header copy, rows and z-buffer.
static void ReleaseFrameBuffer(Viewport *vp) {
  if (vp->dibSection) {
    if (vp->oldBitmap) SelectObject(vp->memoryDC, vp->oldBitmap);
    DeleteObject(vp->dibSection);
  }
  free(vp->dibHeader);
  free(vp->rows);
  free(vp->zBuffer);
  vp->dibSection = NULL;
  vp->dibHeader = NULL;
  vp->bits = NULL;
  vp->rows = NULL;
  vp->zBuffer = NULL;
  vp->imageSize = vp->stride = 0;
  vp->zWidth = vp->zHeight = vp->zRowBytes = 0;
}

int32_t CreateViewportFrameBuffer(Viewport *vp) {
  ReleaseFrameBuffer(vp);
  if (vp->width <= 0 || vp->height <= 0) return 1;
  const int32_t stride = ((vp->width * 8 + 31) / 32) * 4;
  // The header and its 256 colours, as the DIB section is made from.
  struct {
    DIBHeader h;
    DIBColor colors[256];
  } info;
  memset(&info, 0, sizeof info);
  InitDIBInfoHeader(&info.h, stride, vp->height, 8);
  if (g_ViewportPalette) {
    SelectPalette(vp->windowDC, g_ViewportPalette, FALSE);
    RealizePalette(vp->windowDC);
  }
  SetDIBSystemColors(&info.h);
  SetDIBViewportPalette(&info.h);
  void *bits = NULL;
  HBITMAP dib = CreateDIBSection(vp->windowDC, (const BITMAPINFO *)&info, DIB_RGB_COLORS, &bits, NULL, 0);
  DIBHeader *copy = (DIBHeader *)malloc(sizeof *copy);
  uint8_t **rows = (uint8_t **)malloc(sizeof *rows * (size_t)vp->height);
  uint16_t *z = (uint16_t *)malloc(sizeof *z * (size_t)stride * (size_t)vp->height);
  if (!dib || !bits || !copy || !rows || !z) {
    if (dib) DeleteObject(dib);
    free(copy);
    free(rows);
    free(z);
    return 0;
  }
  *copy = info.h;
  vp->dibSection = dib;
  vp->dibHeader = copy;
  vp->bits = (uint8_t *)bits;
  vp->stride = (int32_t)DIBRowBytes(copy);
  vp->imageSize = (int32_t)DIBImageSize(copy);
  SelectObject(vp->memoryDC, dib);
  for (int32_t i = 0; i < vp->height; ++i) rows[i] = vp->bits + (size_t)i * (size_t)vp->stride;
  vp->rows = rows;
  // Nothing is drawn yet: a read before the first quick render finds no
  // depth anywhere.
  memset(z, 0xFF, sizeof *z * (size_t)stride * (size_t)vp->height);
  vp->zBuffer = z;
  vp->zWidth = stride;
  vp->zHeight = vp->height;
  vp->zRowBytes = 2 * stride;
  return 1;
}

void PaintViewport(Viewport *vp) {
  PAINTSTRUCT ps;
  BeginPaint(vp->window, &ps);
  EndPaint(vp->window, &ps);
  RECT client;
  GetClientRect(vp->window, &client);
  if (client.right - client.left != vp->width || client.bottom - client.top != vp->height) return;
  const RECT &r = ps.rcPaint;
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!vp->dibSection || !vp->bits || !vp->dibHeader) {
    ConsolePrint("Error - bitmap is NULL\n");
    return;
  }
  if (g_ViewportPalette) {
    SelectPalette(vp->windowDC, g_ViewportPalette, FALSE);
    RealizePalette(vp->windowDC);
  }
  BlitViewport(vp, &r);
}

BOOL BlitViewport(Viewport *vp, const RECT *rect) {
  if (vp->hidden) return TRUE;
  RECT r;
  if (rect) r = *rect;
  else GetClientRect(vp->window, &r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w == 0 || h == 0) return TRUE;
  BitBlt(vp->windowDC, r.left, r.top, w, h, vp->memoryDC, r.left, r.top, SRCCOPY);
  return GdiFlush();
}

void PrepBlitViewport(Viewport *vp) {
  if (!vp->hidden && vp->showAxesIcon) DrawAxesIcon(vp);
}

void FlushViewport(Viewport *vp) {
  PrepBlitViewport(vp);
  BlitViewport(vp, NULL);
}

void PrepBlitAllViewports(void) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) PrepBlitViewport(vp);
}

void BlitAllViewports(void) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) BlitViewport(vp, NULL);
}

void PrepAndBlitAllViewports(void) {
  PrepBlitAllViewports();
  BlitAllViewports();
}

void FlushAllViewports(void) { PrepAndBlitAllViewports(); }

// ---- Axes icon ----

void CreateAxisPens(COLORREF x, COLORREF y, COLORREF z) {
  const COLORREF c[3] = {x, y, z};
  DeleteAxisPens();
  for (int32_t i = 0; i < 3; ++i) {
    g_AxisColors[i] = c[i];
    g_AxisPens[i] = CreatePen(PS_SOLID, 1, c[i]);
  }
}

void DeleteAxisPens(void) {
  for (HPEN &p : g_AxisPens) {
    if (p) DeleteObject(p);
    p = NULL;
  }
}

void DrawAxesIconAxis(Viewport *vp, int32_t axis, const double origin[2], const double v[2]) {
  if (Vec2IsZeroLoose(v)) return;
  static const char *const labels[3] = {"x", "y", "z"};
  if (g_AxisPens[axis]) SelectObject(vp->memoryDC, g_AxisPens[axis]);
  SetTextColor(vp->memoryDC, g_AxisColors[axis]);
  const int32_t x0 = RoundToInt(origin[0]), y0 = RoundToInt(origin[1]);
  const int32_t x1 = RoundToInt(origin[0] + v[0]), y1 = RoundToInt(origin[1] + v[1]);
  MoveToEx(vp->memoryDC, x0, y0, NULL);
  LineTo(vp->memoryDC, x1, y1);
  TextOutA(vp->memoryDC, x1 + AXES_LABEL_DX, y1 + AXES_LABEL_DY, labels[axis], 1);
}

// The drawing order of the three axes, farthest (largest depth) first;
// ties as the icon has always drawn them: z, then x, then y lead among the
// largest, and of the other two y comes before an equal one and z before x.
static void AxesDrawOrder(const double depth[3], int32_t order[3]) {
  const double top = fmax(depth[0], fmax(depth[1], depth[2]));
  const int32_t first = depth[2] == top ? 2 : depth[0] == top ? 0 : 1;
  int32_t a = first == 0 ? 1 : 0, b = first == 2 ? 1 : 2;  // the other two, a < b
  // On equal depth: y before the other, z before x.
  int32_t second;
  if (depth[a] != depth[b]) second = depth[a] > depth[b] ? a : b;
  else second = (a == 1 || b == 1) ? 1 : 2;
  order[0] = first;
  order[1] = second;
  order[2] = 3 - first - second;
}

void DrawAxesIcon(Viewport *vp) {
  const double L = vp->distance >= AXES_ICON_NEAR_DISTANCE ? 1.0 : vp->distance * 0.1;
  double ends[3][3], s0[2], v[3][2], depth[3];
  g_ScreenYSign = -1.0;
  bool ok = WorldToScreen(vp->target, s0, vp) != 0;
  for (int32_t i = 0; i < 3 && ok; ++i) {
    memcpy(ends[i], vp->target, sizeof ends[i]);
    ends[i][i] += L;
    double s1[2];
    ok = WorldToScreen(ends[i], s1, vp) != 0;
    Vec2FromTo(s0, s1, v[i]);
  }
  ResetScreenYSign();
  if (!ok) return;
  const double longest = fmax(Vec2Length(v[0]), fmax(Vec2Length(v[1]), Vec2Length(v[2])));
  if (longest <= 0.0) return;
  for (double *a : v) Vec2Scale(a, AXES_ICON_LENGTH / longest);
  const double origin[2] = {(double)AXES_ICON_INSET, (double)(vp->height - AXES_ICON_INSET)};
  for (int32_t i = 0; i < 3; ++i) depth[i] = PointPlaneDistance(ends[i], &vp->depthRow);
  int32_t order[3];
  AxesDrawOrder(depth, order);
  for (int32_t i : order) DrawAxesIconAxis(vp, i, origin, v[i]);
  SelectObject(vp->memoryDC, GetStockObject(BLACK_PEN));
}
