// resources.cpp: the program's icons and cursors, registered with the
// platform in code.  The icons are drawn here: a curve swept over a grid
// ("zento", the main icon) and the same curve alone ("zento1", the
// console's).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "shell/app.h"

#define ICON_SIDE 32
#define ICON_ROW_BYTES (ICON_SIDE * 3)

// A 24-bit packed DIB of ICON_SIDE square: header then bottom-up rows.
struct IconDib {
  BITMAPINFOHEADER header;
  uint8_t rows[ICON_SIDE * ICON_ROW_BYTES];
};

static void Put(IconDib *d, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  if (x < 0 || y < 0 || x >= ICON_SIDE || y >= ICON_SIDE) return;
  uint8_t *p = d->rows + (size_t)(ICON_SIDE - 1 - y) * ICON_ROW_BYTES + (size_t)x * 3;
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// A cubic Bezier from the lower left to the upper right, two pixels wide.
static void DrawCurve(IconDib *d, uint8_t r, uint8_t g, uint8_t b) {
  const double px[4] = {3, 12, 20, 28}, py[4] = {27, 2, 30, 4};
  for (int i = 0; i <= 200; ++i) {
    const double t = i / 200.0, s = 1 - t;
    const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
    double x = 0, y = 0;
    for (int k = 0; k < 4; ++k) {
      x += w[k] * px[k];
      y += w[k] * py[k];
    }
    const int ix = (int)lround(x), iy = (int)lround(y);
    Put(d, ix, iy, r, g, b);
    Put(d, ix + 1, iy, r, g, b);
  }
}

static void MakeIcon(IconDib *d, int withGrid) {
  memset(d, 0, sizeof *d);
  d->header.biSize = sizeof(BITMAPINFOHEADER);
  d->header.biWidth = ICON_SIDE;
  d->header.biHeight = ICON_SIDE;
  d->header.biPlanes = 1;
  d->header.biBitCount = 24;
  d->header.biCompression = BI_RGB;
  for (int y = 0; y < ICON_SIDE; ++y)
    for (int x = 0; x < ICON_SIDE; ++x) {
      const int grid = withGrid && (x % 8 == 0 || y % 8 == 0);
      if (grid) Put(d, x, y, 96, 96, 96);
      else if (withGrid) Put(d, x, y, 160, 160, 160);
      else Put(d, x, y, 192, 192, 192);
    }
  DrawCurve(d, 200, 0, 0);
}

int32_t RegisterProgramResources(void) {
  IconDib *d = (IconDib *)malloc(sizeof *d);
  if (!d) return 0;
  MakeIcon(d, 1);
  int ok = PlatformRegisterIcon("zento", (const BITMAPINFO *)d);
  MakeIcon(d, 0);
  ok = ok && PlatformRegisterIcon("zento1", (const BITMAPINFO *)d);
  free(d);
  ok = ok && PlatformRegisterCursor("crosshair", IDC_CROSS);
  ok = ok && PlatformRegisterCursor("invalid", IDC_WAIT);
  ok = ok && PlatformRegisterCursor("hand", IDC_SIZEALL);
  ok = ok && PlatformRegisterCursor("mag", IDC_CROSS);
  return ok;
}
