// color_model.cpp: the colour chooser's model: HSV conversions, the named
// colours of "colors.txt", the picker's ring and square images with the ring
// cache, and the picker's hit tests and mouse drags.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display/bitmap_files.h"
#include "display/color_chooser.h"
#include "display/vec_math.h"
#include "shell/settings.h"

// Converts between RGB and HSV and holds the picker's geometry, images and mouse rules, with no
// window code. Hues are radians from 0 to 2 pi, and the other channels are doubles from 0 to 1.
// PickerGeometryFor fixes ring and square from the size alone; the painters and the hit tests both
// rely on it, so image and mouse agree. The ring does not depend on the colour and is cached as a
// file, while the square is repainted for each hue. The named colours live in this list, which
// owns their name strings.
List g_NamedColors;

namespace {

constexpr double k_ColorPi = 3.14159265358979323846;
constexpr double k_RingWidthShare = 0.25;  // the ring is R / 4 wide
constexpr double k_SquareShare = 0.97;  // the square's diagonal against 2 Ri
constexpr int32_t k_NamedColorWords = 4;

double ColorClamp01(double c) { return c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c); }
// A 0..255 channel of the square, truncated (the steps may overshoot by a
// rounding error).
uint8_t SquareByte(double c) { return (uint8_t)fmin(255.0, fmax(0.0, c)); }

// A word of "colors.txt" as a number: optional sign, then at least one
// digit; what follows the digits is ignored.  Out-of-range values saturate.
int NamedColorNumber(const char *w, int32_t *out) {
  const char *p = w;
  if (*p == '+' || *p == '-') p++;
  // strtoll would give 0 for a word without digits, so such a word is refused here. "12abc" reads
  // as 12, and "3000000000" becomes 2147483647.
  if (*p < '0' || *p > '9') return 0;
  long long v = strtoll(w, nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = (int32_t)v;
  return 1;
}

// Splits a line into at most k_NamedColorWords + 1 words in place; returns
// the number found (k_NamedColorWords + 1 means too many).
int NamedColorSplit(char *line, char *words[k_NamedColorWords + 1]) {
  // The words point into the line itself, which must outlive them. A sixth word ends the search
  // early, still with 5, so the caller only has to compare the count with 4.
  static const char k_Blanks[] = " \t\r\v\f\n";
  int n = 0;
  char *save = nullptr;
  for (char *w = strtok_r(line, k_Blanks, &save); w; w = strtok_r(nullptr, k_Blanks, &save)) {
    if (n == k_NamedColorWords + 1) return n;
    words[n++] = w;
  }
  return n;
}

}  // namespace

// ---- Conversions ----

void RgbDoublesToHsv(double red, double green, double blue, double *hue, double *saturation,
                     double *value) {
  double mx = fmax(red, fmax(green, blue));
  double mn = fmin(red, fmin(green, blue));
  *value = mx;
  *saturation = mx >= COLOR_HSV_EPSILON ? (mx - mn) / mx : 0.0;
  // Greys and black have no hue, so 0 is stored. The exact comparison works because equal channels
  // give a difference of exactly zero, and it also keeps d from being zero below.
  if (*saturation == 0.0) {
    *hue = 0.0;
    return;
  }
  double d = mx - mn;
  double h;
  if (red == mx)
    h = (green - blue) / d;
  else if (green == mx)
    h = 2.0 + (blue - red) / d;
  else
    h = 4.0 + (red - green) / d;
  h *= k_ColorPi / 3.0;
  // Colours between magenta and red come out negative. (1, 0, 0.5) gives -0.5 sixths, that is -30
  // degrees, and becomes 330.
  if (h < 0.0) h += 2.0 * k_ColorPi;
  *hue = h;
}

void HsvToRgb(double hue, double saturation, double value, double *red, double *green,
              double *blue) {
  if (saturation < COLOR_HSV_EPSILON) {
    *red = *green = *blue = value;
    return;
  }
  double h6 = hue * 3.0 / k_ColorPi;
  double fi = floor(h6);
  // A hue of a full turn gives 6 and is taken as 0, which is red again. Other hues outside the
  // circle also become red, and the negated test catches NaN too, so i stays a valid table row.
  if (!(fi >= 0.0 && fi <= 5.0)) h6 = fi = 0.0;
  int i = (int)fi;
  double f = h6 - fi, s = saturation, v = value;
  // The channels are v, the low p, and a falling q or rising t. Hue 90 degrees at full s and v
  // gives h6 = 1.5, sector 1 and f = 0.5, so q = 0.5 and the colour is (0.5, 1, 0).
  double p = (1.0 - s) * v, q = (1.0 - s * f) * v, t = (1.0 - (1.0 - f) * s) * v;
  const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  *red = table[i][0];
  *green = table[i][1];
  *blue = table[i][2];
}

// Cuts the fraction off where ColorDoubleToByte rounds: 0.5 becomes 127 here and 128 there.
void HsvToRgb255(double hue, double saturation, double value, int32_t *red, int32_t *green,
                 int32_t *blue) {
  double r, g, b;
  HsvToRgb(hue, ColorClamp01(saturation), ColorClamp01(value), &r, &g, &b);
  *red = (int32_t)(ColorClamp01(r) * 255.0);
  *green = (int32_t)(ColorClamp01(g) * 255.0);
  *blue = (int32_t)(ColorClamp01(b) * 255.0);
}

uint8_t ColorDoubleToByte(double c) { return (uint8_t)lround(ColorClamp01(c) * 255.0); }

// ---- Named colours ----

int32_t LoadNamedColorsFile(const char *path) {
  // Empties the list and also sets its item size, so it has to come before the first append, even
  // on the first load.
  FreeNamedColors();
  FILE *f = fopen(path, "r");
  if (!f) return 0;
  char line[NAMED_COLOR_LINE_MAX + 2];
  int32_t result = 0;
  int skipping = 0;  // 1 while the rest of an overlong line is read past
  while (fgets(line, sizeof line, f)) {
    char *lf = strchr(line, '\n');
    if (skipping) {
      skipping = !lf;
      continue;
    }
    // No line feed before the end of the file means the line was longer than the buffer. The piece
    // read is dropped and the loop skips to the next line feed. A last line without one is still
    // used.
    if (!lf && !feof(f)) {
      skipping = 1;
      continue;
    }
    if (lf) *lf = 0;
    char *words[k_NamedColorWords + 1];
    // A line counts only as one name word and three numbers; blank and malformed lines are passed
    // over without ending the load.
    if (NamedColorSplit(line, words) != k_NamedColorWords) continue;
    NamedColor c;
    if (!NamedColorNumber(words[1], &c.red) || !NamedColorNumber(words[2], &c.green) ||
        !NamedColorNumber(words[3], &c.blue))
      continue;
    c.name = strdup(words[0]);
    if (!c.name || !ListAppend(&g_NamedColors, &c)) {
      free(c.name);
      // Out of memory ends the load with -1, but the colours read so far stay in the list.
      result = -1;
      break;
    }
  }
  fclose(f);
  return result < 0 ? -1 : g_NamedColors.count;
}

void LoadNamedColors(void) {
  char path[sizeof g_ProgramDirectory + sizeof NAMED_COLORS_FILE_NAME];
  snprintf(path, sizeof path, "%s%s", g_ProgramDirectory, NAMED_COLORS_FILE_NAME);
  LoadNamedColorsFile(path);
}

void FreeNamedColors(void) {
  // The names were made by strdup and must go before the list that points to them. The list is
  // left initialised and empty, ready for another load.
  for (int32_t i = 0; i < g_NamedColors.count; i++)
    free(((NamedColor *)ListItem(&g_NamedColors, i))->name);
  ListFree(&g_NamedColors);
  InitList(&g_NamedColors, (int32_t)sizeof(NamedColor), NAMED_COLOR_GROW_BY);
}

// ---- The picker image ----

void PickerGeometryFor(int32_t width, int32_t height, PickerGeometry *g) {
  g->cx = width / 2.0;
  g->cy = height / 2.0;
  g->R = fmin(g->cx, g->cy);
  g->Ri = g->R - g->R * k_RingWidthShare;
  g->a = g->Ri * k_SquareShare / sqrt(2.0);
  g->square.left = (int32_t)(g->cx - g->a);
  g->square.top = (int32_t)(g->cy - g->a);
  g->square.right = g->square.left + (int32_t)(2.0 * g->a);
  g->square.bottom = g->square.top + (int32_t)(2.0 * g->a);
}

void PaintHueRing(DIBHeader *dib) {
  if (!dib || DIBBitCount(dib) != 24) return;
  int32_t w = DIBWidth(dib), h = DIBHeight(dib);
  PickerGeometry g;
  PickerGeometryFor(w, h, &g);
  uint8_t *bits = DIBBits(dib);
  int64_t stride = DIBRowBytes(dib);
  const double east[2] = {1.0, 0.0};
  for (int32_t y = 0; y < h; y++) {
    for (int32_t x = 0; x < w; x++) {
      double dx = x - g.cx, dy = y - g.cy, d2 = dx * dx + dy * dy;
      // Strictly between the two radii, which also leaves out the centre, where the division by d
      // would fail.
      if (!(d2 > g.Ri * g.Ri && d2 < g.R * g.R)) continue;
      double d = sqrt(d2);
      double bright = 1.0;
      // The brightness falls to black over the last HUE_RING_FADE pixels at both edges, which
      // softens the ring's outline.
      if (g.R - d < HUE_RING_FADE)
        bright = (g.R - d) / HUE_RING_FADE;
      else if (d - g.Ri < HUE_RING_FADE)
        bright = (d - g.Ri) / HUE_RING_FADE;
      double u[2] = {dx / d, dy / d};
      double hue = acos(fmax(-1.0, fmin(1.0, Vec2CosAngle(u, east))));
      // acos covers only half a turn, so the other half is mirrored. Image rows run from the
      // bottom up, hence the sign opposite to the one in PickerHueFromPoint.
      if (u[1] < 0.0) hue = 2.0 * k_ColorPi - hue;
      double r, gr, b;
      HsvToRgb(hue, 1.0, bright, &r, &gr, &b);
      SetRowPixelRGB(x, bits + y * stride, (uint8_t)(r * 255.0), (uint8_t)(gr * 255.0),
                     (uint8_t)(b * 255.0));
    }
  }
}

// Saturation falls from 1 at the left to 0 at the right, and value rises from 0 with the image
// rows, so the brightest row is at the top of the screen. PickerMarkerPosition and
// PickerDragSaturationValue count on this layout.
void PaintSaturationValueSquare(DIBHeader *dib, double hue) {
  if (!dib || DIBBitCount(dib) != 24) return;
  int32_t w = DIBWidth(dib), h = DIBHeight(dib);
  PickerGeometry g;
  PickerGeometryFor(w, h, &g);
  double n = 2.0 * g.a;
  if (n <= 0.0) return;
  uint8_t *bits = DIBBits(dib);
  int64_t stride = DIBRowBytes(dib);
  double value = 0.0;
  // The value advances in the loop header, so rows outside the image still count and the visible
  // ones keep their right brightness.
  for (int32_t y = g.square.top; y < g.square.bottom; y++, value += 1.0 / n) {
    if (y < 0 || y >= h) continue;
    double l[3], r[3], c[3], step[3];
    HsvToRgb(hue, 1.0, value, &l[0], &l[1], &l[2]);
    HsvToRgb(hue, 0.0, value, &r[0], &r[1], &r[2]);
    for (int k = 0; k < 3; k++) {
      c[k] = l[k] * 255.0;
      // At a fixed hue and value each channel is linear in the saturation, so equal steps between
      // the two end colours give the exact row without an HSV conversion per pixel.
      step[k] = (r[k] * 255.0 - c[k]) / n;
    }
    uint8_t *row = bits + y * stride;
    for (int32_t x = g.square.left; x < g.square.right; x++) {
      if (x >= 0 && x < w)
        SetRowPixelRGB(x, row, SquareByte(c[0]), SquareByte(c[1]), SquareByte(c[2]));
      for (int k = 0; k < 3; k++) c[k] += step[k];
    }
  }
}

// Returns the ring without a square, owned by the caller, who releases it with free. A cache file
// of another size or depth is replaced by a newly computed ring.
DIBHeader *CreatePickerDibAt(const char *path, int32_t width, int32_t height) {
  DIBHeader head;
  // The header is checked first, so a file of the wrong size is not read in full.
  if (ReadBMPHeader(path, &head) && head.biWidth == width && head.biHeight == height &&
      head.biBitCount == 24) {
    DIBHeader *cached = ReadBMPFile(path);
    if (cached && DIBWidth(cached) == width && DIBHeight(cached) == height &&
        DIBBitCount(cached) == 24)
      return cached;
    free(cached);  // unreadable pixels: compute the ring instead
  }
  DIBHeader *dib = CreateDIB(width, height, 24);
  if (!dib) return nullptr;
  PaintHueRing(dib);
  WriteBMPFile(dib, path);  // a read-only folder only costs the cache
  return dib;
}

DIBHeader *CreatePickerDib(int32_t width, int32_t height) {
  char path[sizeof g_ProgramDirectory + sizeof PICKER_CACHE_FILE_NAME];
  snprintf(path, sizeof path, "%s%s", g_ProgramDirectory, PICKER_CACHE_FILE_NAME);
  return CreatePickerDibAt(path, width, height);
}

// ---- Hit tests and drags ----

void PickerMarkerPosition(const PickerState *p, int32_t *x, int32_t *y) {
  const IntRect &s = p->geometry.square;
  *x = (int32_t)(s.right - p->saturation * (s.right - s.left));
  *y = (int32_t)(s.bottom - p->value * (s.bottom - s.top));
}

// Returns 1 for the square, 2 for the ring and 0 for neither; PickerDrag takes the same numbers.
int32_t PickerHitTest(const PickerState *p, int32_t x, int32_t y) {
  const IntRect &s = p->geometry.square;
  if (x > s.left && x < s.right && y > s.top && y < s.bottom) return 1;
  int32_t mx, my;
  PickerMarkerPosition(p, &mx, &my);
  // The marker can stick out over the square's edge, so a press near it counts as the square. This
  // comes before the ring test and wins where the two meet.
  if (abs(x - mx) < PICKER_MARKER_GRAB && abs(y - my) < PICKER_MARKER_GRAB) return 1;
  double d = hypot(x - p->geometry.cx, y - p->geometry.cy);
  if (d >= p->geometry.R || d < p->geometry.Ri) return 0;
  return 2;
}

// Uses only the direction from the centre, so a hue drag goes on working off the ring. A point
// straight above gives 90 degrees, one straight below 270. The centre has no direction and gives
// 0.
double PickerHueFromPoint(const PickerState *p, int32_t x, int32_t y) {
  double v[2] = {x - p->geometry.cx, y - p->geometry.cy};
  if (v[0] == 0.0 && v[1] == 0.0) return 0.0;
  Vec2Unitize(v);
  const double east[2] = {1.0, 0.0};
  double hue = acos(fmax(-1.0, fmin(1.0, Vec2CosAngle(v, east))));
  if (y - p->geometry.cy > 0.0) hue = 2.0 * k_ColorPi - hue;
  return hue;
}

void PickerDragSaturationValue(PickerState *p, int32_t x, int32_t y) {
  const IntRect &s = p->geometry.square;
  // Points outside are moved to the nearest edge, so a drag past the border stays at 0 or 1. A
  // square without width or height leaves the matching value unchanged, avoiding a division by
  // zero.
  if (x < s.left) x = s.left;
  if (x > s.right) x = s.right;
  if (y < s.top) y = s.top;
  if (y > s.bottom) y = s.bottom;
  if (s.right > s.left) p->saturation = 1.0 - (double)(x - s.left) / (s.right - s.left);
  if (s.bottom > s.top) p->value = 1.0 - (double)(y - s.top) / (s.bottom - s.top);
}

void PickerDrag(PickerState *p, int32_t k, int32_t x, int32_t y) {
  if (k == 2)
    p->hue = PickerHueFromPoint(p, x, y);
  else if (k == 1)
    PickerDragSaturationValue(p, x, y);
}

// The same rule as in PickerMouseDown, which repeats the steps to redraw markers in between. A
// change to one belongs in the other. A miss returns 0 and changes nothing.
int32_t PickerPress(PickerState *p, int32_t x, int32_t y) {
  int32_t k = PickerHitTest(p, x, y);
  if (k == 2 && (p->saturation < COLOR_RING_DIM_LIMIT || p->value < COLOR_RING_DIM_LIMIT))
    p->saturation = p->value = 1.0;
  PickerDrag(p, k, x, y);
  return k;
}
