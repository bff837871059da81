// splash.cpp: the launcher's resources drawn in code: the "zento" splash
// (a curve swept over a grid above the name, in the 64 greys the grey
// palette realises) and the "ICON1" icon (the same curve, small).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "launcher/launcher.h"

namespace {

constexpr int32_t kSplashRowBytes = (SPLASH_WIDTH + 3) / 4 * 4;
constexpr int32_t kSplashColors = 256;
constexpr int32_t kIconSide = 32;
constexpr int32_t kIconRowBytes = kIconSide * 3;

struct SplashDib {
  BITMAPINFOHEADER header;
  RGBQUAD colors[kSplashColors];
  uint8_t rows[SPLASH_HEIGHT * kSplashRowBytes];
};

struct IconDib {
  BITMAPINFOHEADER header;
  uint8_t rows[kIconSide * kIconRowBytes];
};

// Grey levels (indices of the 64 greys).
constexpr uint8_t kInk = 6, kCurve = 14, kGrid = 44, kTop = 62, kBottom = 50;

void SplashPut(SplashDib *d, int x, int y, uint8_t index) {
  if (x < 0 || y < 0 || x >= SPLASH_WIDTH || y >= SPLASH_HEIGHT) return;
  d->rows[(size_t)(SPLASH_HEIGHT - 1 - y) * kSplashRowBytes + (size_t)x] = index;
}

// A disc of radius r at every step of the segment.
void SplashStroke(SplashDib *d, double x0, double y0, double x1, double y1, int r, uint8_t index) {
  const double len = hypot(x1 - x0, y1 - y0);
  const int steps = (int)ceil(len) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double t = (double)i / steps;
    const int cx = (int)lround(x0 + t * (x1 - x0)), cy = (int)lround(y0 + t * (y1 - y0));
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (dx * dx + dy * dy <= r * r) SplashPut(d, cx + dx, cy + dy, index);
  }
}

// The lower-case letters of the name as polylines in a 50 x 80 box (y
// down, x-height from 10): -1 starts another stroke, -2 ends the letter.
const int kLetters[5][24] = {
    {0, 10, 50, 10, 0, 80, 50, 80, -2},                                         // z
    {0, 45, 50, 45, 50, 25, 35, 10, 15, 10, 0, 25, 0, 65, 15, 80, 45, 80, -2},  // e
    {0, 80, 0, 10, -1, 0, 25, 15, 10, 35, 10, 50, 25, 50, 80, -2},              // n
    {20, 0, 20, 70, 30, 80, 45, 80, -1, 5, 20, 40, 20, -2},                     // t
    {15, 10, 35, 10, 50, 25, 50, 65, 35, 80, 15, 80, 0, 65, 0, 25, 15, 10, -2}, // o
};

void SplashName(SplashDib *d) {
  const int x0 = (SPLASH_WIDTH - (4 * 70 + 50)) / 2, y0 = 290;
  for (int k = 0; k < 5; ++k) {
    const int *s = kLetters[k];
    int i = 0;
    while (s[i] != -2) {
      int px = s[i], py = s[i + 1];
      i += 2;
      while (s[i] >= 0) {
        SplashStroke(d, x0 + 70 * k + px, y0 + py, x0 + 70 * k + s[i], y0 + s[i + 1], 5, kInk);
        px = s[i];
        py = s[i + 1];
        i += 2;
      }
      if (s[i] == -1) ++i;
    }
  }
}

// The cubic Bezier of both pictures, at t, in a box of the given size.
void CurvePoint(double t, double w, double h, double *x, double *y) {
  const double px[4] = {0.08, 0.38, 0.62, 0.92}, py[4] = {0.85, 0.05, 0.95, 0.12};
  const double s = 1 - t, c[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
  *x = *y = 0;
  for (int k = 0; k < 4; ++k) {
    *x += c[k] * px[k] * w;
    *y += c[k] * py[k] * h;
  }
}

SplashDib *MakeSplash(void) {
  SplashDib *d = (SplashDib *)calloc(1, sizeof(SplashDib));
  if (!d) return NULL;
  d->header.biSize = sizeof(BITMAPINFOHEADER);
  d->header.biWidth = SPLASH_WIDTH;
  d->header.biHeight = SPLASH_HEIGHT;
  d->header.biPlanes = 1;
  d->header.biBitCount = 8;
  d->header.biCompression = BI_RGB;
  d->header.biSizeImage = sizeof d->rows;
  // The colour table holds the 64 greys; the entries past them repeat white.
  for (int i = 0; i < kSplashColors; ++i) {
    const int g = i < GREY_PALETTE_SIZE ? i : GREY_PALETTE_SIZE - 1;
    const BYTE v = (BYTE)(g * 255 / (GREY_PALETTE_SIZE - 1));
    d->colors[i] = {v, v, v, 0};
  }
  for (int y = 0; y < SPLASH_HEIGHT; ++y)
    for (int x = 0; x < SPLASH_WIDTH; ++x)
      SplashPut(d, x, y, (uint8_t)(kTop - (kTop - kBottom) * y / (SPLASH_HEIGHT - 1)));
  // The grid the curve sweeps over: a band of 24-pixel cells.
  for (int x = 36; x <= 438; x += 24) SplashStroke(d, x, 40, x, 256, 0, kGrid);
  for (int y = 40; y <= 256; y += 24) SplashStroke(d, 36, y, 438, y, 0, kGrid);
  double px, py;
  CurvePoint(0, SPLASH_WIDTH, 260, &px, &py);
  for (int i = 1; i <= 400; ++i) {
    double x, y;
    CurvePoint(i / 400.0, SPLASH_WIDTH, 260, &x, &y);
    SplashStroke(d, px, py + 10, x, y + 10, 4, kCurve);
    px = x;
    py = y;
  }
  SplashName(d);
  return d;
}

IconDib *MakeIcon(void) {
  IconDib *d = (IconDib *)calloc(1, sizeof(IconDib));
  if (!d) return NULL;
  d->header.biSize = sizeof(BITMAPINFOHEADER);
  d->header.biWidth = kIconSide;
  d->header.biHeight = kIconSide;
  d->header.biPlanes = 1;
  d->header.biBitCount = 24;
  d->header.biCompression = BI_RGB;
  d->header.biSizeImage = sizeof d->rows;
  memset(d->rows, 0xFF, sizeof d->rows);
  for (int i = 0; i <= 200; ++i) {
    double x, y;
    CurvePoint(i / 200.0, kIconSide, kIconSide, &x, &y);
    for (int dx = 0; dx <= 1; ++dx) {
      const int ix = (int)lround(x) + dx, iy = (int)lround(y);
      if (ix < 0 || iy < 0 || ix >= kIconSide || iy >= kIconSide) continue;
      uint8_t *p = d->rows + (size_t)(kIconSide - 1 - iy) * kIconRowBytes + (size_t)ix * 3;
      p[0] = p[1] = p[2] = 40;
    }
  }
  return d;
}

}  // namespace

int32_t RegisterLauncherResources(void) {
  SplashDib *splash = MakeSplash();
  IconDib *icon = MakeIcon();
  const int32_t ok = splash && icon && PlatformRegisterBitmap("zento", (const BITMAPINFO *)splash) &&
                     PlatformRegisterIcon("ICON1", (const BITMAPINFO *)icon);
  free(splash);
  free(icon);
  return ok;
}
