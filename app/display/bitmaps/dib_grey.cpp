// dib_grey.cpp: grey conversion, ordered dithering and quantizing of DIB
// pixels into palette indices, and the dithered colour swatches of the
// colour chooser.  The palettes whose indices these produce are in
// palette_viewport.cpp and palette_render.cpp.
#include <stdlib.h>

#include "dib_internal.h"
#include "display/dib_convert.h"
#include "display/palette.h"
#include "display/vec_math.h"
#include "shell/console.h"

const uint8_t kDitherMatrix[8][8] = {
    {0, 192, 48, 240, 12, 204, 60, 252},   {128, 64, 176, 112, 140, 76, 188, 124},
    {32, 224, 16, 208, 44, 236, 28, 220},  {160, 96, 144, 80, 172, 108, 156, 92},
    {8, 200, 56, 248, 4, 196, 52, 244},    {136, 72, 184, 120, 132, 68, 180, 116},
    {40, 232, 24, 216, 36, 228, 20, 212},  {168, 104, 152, 88, 164, 100, 148, 84}};

// The index of one 24-bit pixel (blue, green, red at p) at (x, y), with n
// static colours.
typedef uint8_t (*PixelIndexFn)(const uint8_t *p, int32_t x, int32_t y, int32_t n);

static uint8_t GreyIndex(const uint8_t *p, int32_t, int32_t, int32_t n) {
  const double mean = (p[0] + p[1] + p[2]) / 3.0;
  return (uint8_t)(n + RoundToInt(mean * (VIEWPORT_GREY_LEVELS - 1) / 255.0));
}

// A component's cube level 0 .. 5, one higher where the matrix threshold
// lies below the part of c beyond the level (scaled to 0 .. 250).
static int32_t DitherLevel(int32_t c, int32_t m) {
  const int32_t top = RENDER_CUBE_SIDE - 1;
  int32_t level = c * top / 255;
  if (level < top && m < (c - level * 255 / top) * 255 / 51) level++;
  return level;
}

static uint8_t DitherIndex(const uint8_t *p, int32_t x, int32_t y, int32_t n) {
  const int32_t m = kDitherMatrix[y & 7][x & 7];
  return (uint8_t)(n + 36 * DitherLevel(p[2], m) + 6 * DitherLevel(p[1], m) +
                   DitherLevel(p[0], m));
}

// The dark static colours of the default palette, which a quantized picture
// keeps exactly: (red, green, blue) and index.
static const struct {
  uint8_t r, g, b, index;
} kDarkStatics[] = {{128, 0, 0, 1},   {0, 128, 0, 2},   {128, 128, 0, 3},
                    {0, 0, 128, 4},   {128, 0, 128, 5}, {0, 128, 128, 6}};

// The cube of the viewport layout for 10 static colours.
static constexpr int QUANTIZE_CUBE_BASE = PALETTE_STATIC_COLORS + VIEWPORT_CUBE_OFFSET;

static uint8_t QuantizeIndex(const uint8_t *p, int32_t, int32_t, int32_t n) {
  const int32_t b = p[0], g = p[1], r = p[2];
  if (r == g && g == b) return (uint8_t)(n + RoundToInt(r * (VIEWPORT_GREY_LEVELS - 1) / 255.0));
  if (r == 128 || g == 128 || b == 128)
    for (const auto &d : kDarkStatics)
      if (d.r == r && d.g == g && d.b == b) return d.index;
  const double top = VIEWPORT_CUBE_SIDE - 1;
  return (uint8_t)(QUANTIZE_CUBE_BASE + 25 * RoundToInt(r * top / 255) +
                   5 * RoundToInt(g * top / 255) + RoundToInt(b * top / 255));
}

// The console texts of one pass; null where the pass says nothing.
struct RectPassTexts {
  const char *wrongDepth;
  const char *columnsOut;
  const char *rowsOut;
};

static const RectPassTexts kGreyTexts = {
    "Called GrayScaleDIBRect with wrong color depth in bitmaps.\n",
    "Warning! GrayScaleDIBRect X out of bounds!\n", "Warning! GrayScaleDIBRect Y out of bounds!\n"};
static const RectPassTexts kDitherTexts = {
    "Called OrderedDitherDIBRect with wrong color depth in bitmaps.\n",
    "Warning! DitherDIBRect X out of bounds!\n", "Warning! DitherScaleDIBRect Y out of bounds!\n"};
static const RectPassTexts kQuantizeTexts = {nullptr,
                                             "Warning! GrayQuantizeDIBRect X out of bounds!\n",
                                             "Warning! GrayQuantizeDIBRect Y out of bounds!\n"};

static void Warn(const char *text) {
  MessageBeep(0);
  ConsolePrint("%s", text);
}

// The rectangle's pixels through fn, between a 24-bit source and an 8-bit
// target of the same size.  The loops run over the part inside the
// picture only: a rectangle reaching outside warns once for its rows and
// once for its columns (a huge rectangle must not turn into a long loop).
static void IndexRect(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                      uint8_t *const *dstRows, const IntRect *rect, PixelIndexFn fn,
                      const RectPassTexts &texts) {
  if (!IsDIB24(src) || dst->biBitCount != 8) {
    if (texts.wrongDepth) ConsolePrint("%s", texts.wrongDepth);
    return;
  }
  const int32_t w = src->biWidth, h = src->biHeight;
  if (dst->biWidth != w || dst->biHeight != h) return;
  const int32_t top = rect->top < 0 ? 0 : rect->top;
  const int32_t bottom = rect->bottom >= h ? h - 1 : rect->bottom;
  const int32_t left = rect->left < 0 ? 0 : rect->left;
  const int32_t right = rect->right >= w ? w - 1 : rect->right;
  if (rect->top < 0 || rect->bottom >= h) Warn(texts.rowsOut);
  if (rect->left < 0 || rect->right >= w) Warn(texts.columnsOut);
  const int32_t n = NumStaticColors();
  for (int32_t y = top; y <= bottom; y++) {
    const uint8_t *s = srcRows[y];
    uint8_t *t = dstRows[y];
    for (int32_t x = left; x <= right; x++) t[x] = fn(s + 3 * (int64_t)x, x, y, n);
  }
}

void GrayScaleDIBRect(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                      uint8_t *const *dstRows, const IntRect *rect) {
  IndexRect(src, srcRows, dst, dstRows, rect, GreyIndex, kGreyTexts);
}

void OrderedDitherDIBRect(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                          uint8_t *const *dstRows, const IntRect *rect) {
  IndexRect(src, srcRows, dst, dstRows, rect, DitherIndex, kDitherTexts);
}

void GrayQuantizeDIBRect(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                         uint8_t *const *dstRows, const IntRect *rect) {
  IndexRect(src, srcRows, dst, dstRows, rect, QuantizeIndex, kQuantizeTexts);
}

static IntRect WholePicture(const DIBHeader *dib) {
  return IntRect{0, 0, dib->biWidth - 1, dib->biHeight - 1};
}

void GrayScaleDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                  uint8_t *const *dstRows) {
  const IntRect all = WholePicture(src);
  GrayScaleDIBRect(src, srcRows, dst, dstRows, &all);
}

void OrderedDitherDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                      uint8_t *const *dstRows) {
  const IntRect all = WholePicture(src);
  OrderedDitherDIBRect(src, srcRows, dst, dstRows, &all);
}

void GrayQuantizeDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                     uint8_t *const *dstRows) {
  const IntRect all = WholePicture(src);
  GrayQuantizeDIBRect(src, srcRows, dst, dstRows, &all);
}

void DIBToGrayIndexRows(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                        uint8_t *const *dstRows) {
  const int32_t w = src->biWidth, h = src->biHeight;
  if (dst->biWidth != w || dst->biHeight != h || dst->biBitCount != 8) return;
  const int32_t n = NumStaticColors();
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      uint8_t r = 0, g = 0, b = 0;
      if (GetDIBPixelRGB(src, srcRows[y], x, &r, &g, &b))
        dstRows[y][x] = (uint8_t)(n + (r + g + b) / 3 * (VIEWPORT_GREY_LEVELS - 1) / 255);
    }
}

DIBHeader *CreateDitheredSwatch(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
  DIBHeader *full = CreateDIB(width, height, 24);
  DIBHeader *swatch = CreateDIB(width, height, 8);
  uint8_t **fullRows = full ? DIBRowPointers(full) : nullptr;
  uint8_t **swatchRows = swatch ? DIBRowPointers(swatch) : nullptr;
  const bool ok = fullRows && swatchRows;
  if (ok) {
    SetDIBSystemColors(swatch);
    SetDIBColorCubePalette(swatch);
    FillDIB(full, r, g, b);
    OrderedDitherDIB(full, fullRows, swatch, swatchRows);
  }
  free(fullRows);
  free(swatchRows);
  free(full);
  if (ok) return swatch;
  free(swatch);
  return nullptr;
}
