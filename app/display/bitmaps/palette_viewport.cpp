// palette_viewport.cpp: the viewport palette: the display depth, the static
// colours, the logical palette the viewports are shown with and the rule
// that maps an RGB colour to one of its indices.  The render palette and
// the DIB colour tables are in palette_render.cpp.
#include <string.h>

#include "display/palette.h"
#include "display/vec_math.h"
#include "palette_internal.h"

HPALETTE g_ViewportPalette;
int32_t g_DisplayBitsPerPixel;
uint8_t g_BackgroundColorIndex;
uint8_t g_SelectColorIndex;

const PALETTEENTRY kStaticColors[STATIC_COLOR_COUNT] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

void WriteStaticColors(DIBColor *table) {
  const int half = STATIC_COLOR_COUNT / 2;
  for (int i = 0; i < half; i++) {
    table[i] = ColorOfEntry(kStaticColors[i]);
    table[256 - half + i] = ColorOfEntry(kStaticColors[half + i]);
  }
}

int32_t DisplayBitsPerPixel(void) {
  HDC dc = GetDC(NULL);
  if (!dc) return 0;
  const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(NULL, dc);
  return bits;
}

bool DisplayIs8Bit(void) {
  if (g_DisplayBitsPerPixel == 0) g_DisplayBitsPerPixel = DisplayBitsPerPixel();
  return g_DisplayBitsPerPixel == 8;
}

int32_t NumStaticColors(void) {
  if (!DisplayIs8Bit()) return PALETTE_STATIC_COLORS;
  HDC dc = GetDC(NULL);
  int reserved = dc ? GetDeviceCaps(dc, NUMRESERVED) : 0;
  if (dc) ReleaseDC(NULL, dc);
  if (reserved < 2 * PALETTE_STATIC_COLORS) reserved = 2 * PALETTE_STATIC_COLORS;
  // More would push the palettes' ramps past their 256 entries.
  const int n = reserved / 2;
  return n > PALETTE_STATIC_COLORS_MAX ? PALETTE_STATIC_COLORS_MAX : n;
}

void ReadSystemPaletteEntries(PALETTEENTRY out[256]) {
  // A display without a system palette fills nothing: its entries read as
  // black.
  memset(out, 0, 256 * sizeof(PALETTEENTRY));
  HDC dc = GetDC(NULL);
  if (dc) {
    GetSystemPaletteEntries(dc, 0, 256, out);
    ReleaseDC(NULL, dc);
  }
  const int n = NumStaticColors();
  for (int i = 0; i < 256; i++) out[i].peFlags = (i < n || i >= 256 - n) ? 0 : PC_NOCOLLAPSE;
}

void InitLogPalette256(LogPalette256 *lp, bool system) {
  lp->palVersion = PALETTE_VERSION;
  lp->palNumEntries = 256;
  if (system) ReadSystemPaletteEntries(lp->palPalEntry);
}

HPALETTE CreateViewportPalette(void) {
  if (!DisplayIs8Bit()) return (HPALETTE)GetStockObject(DEFAULT_PALETTE);
  const int n = NumStaticColors();
  LogPalette256 lp;
  InitLogPalette256(&lp, true);
  PALETTEENTRY *e = lp.palPalEntry;
  for (int i = 0; i < VIEWPORT_GREY_LEVELS; i++) {
    const int level = i * 255 / (VIEWPORT_GREY_LEVELS - 1);
    e[n + i] = Entry(level, level, level, PC_NOCOLLAPSE);
  }
  const int top = VIEWPORT_CUBE_SIDE - 1;
  for (int r = 0; r <= top; r++)
    for (int g = 0; g <= top; g++)
      for (int b = 0; b <= top; b++)
        e[n + VIEWPORT_CUBE_OFFSET + 25 * r + 5 * g + b] =
            Entry(r * 255 / top, g * 255 / top, b * 255 / top, PC_NOCOLLAPSE);
  // The blues fill what is left up to the entry before 255 - n, which keeps
  // the system's colour and is reserved so that no drawing colour uses it.
  const int blues = 66 - 2 * n;
  for (int i = 0; i < blues; i++)
    e[n + VIEWPORT_BLUE_OFFSET + i] = Entry(0, 0, i * 255 / (blues - 1), PC_NOCOLLAPSE);
  e[255 - n].peFlags = PC_RESERVED;
  return CreatePalette((const LOGPALETTE *)&lp);
}

int32_t PaletteLevel(int32_t c, int32_t steps) {
  const int32_t v = RoundToInt((double)c * steps / 255.0);
  return v < 0 ? 0 : v > steps ? steps : v;
}

int32_t NearestPaletteIndex(int32_t r, int32_t g, int32_t b) {
  const int32_t n = NumStaticColors();
  if (r == g && g == b) return n + PaletteLevel(r, VIEWPORT_GREY_LEVELS - 1);
  const int32_t top = VIEWPORT_CUBE_SIDE - 1;
  return n + VIEWPORT_CUBE_OFFSET + 25 * PaletteLevel(r, top) + 5 * PaletteLevel(g, top) +
         PaletteLevel(b, top);
}

UINT RealizePaletteOnWindow(HWND w, HPALETTE palette) {
  if (g_DisplayBitsPerPixel != 8 || !palette) return 0;
  HDC dc = GetDC(w);
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(w, dc);
  return changed;
}
