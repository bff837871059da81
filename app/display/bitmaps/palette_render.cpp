// palette_render.cpp: the render palette with its index rule, the grey-ramp
// palette that resets the system palette, and the colour tables that 8-bit
// DIBs take from the palettes.  The viewport palette itself is in
// palette_viewport.cpp.
#include "dib_internal.h"
#include "display/palette.h"
#include "palette_internal.h"

// Lays out 256 colours with n static ones at each end and a colour cube and grey ramp between
// them, as a logical palette and as DIB colour tables. CreateRenderPalette and RenderPaletteIndex
// share one index formula and must change together. On an 8-bit display the tables are copied from
// g_RenderPalette or g_ViewportPalette, which must exist by then; at other depths they are
// computed.
HPALETTE g_RenderPalette;
int32_t g_AnimatedPaletteIndex;

HPALETTE CreateRenderPalette(void) {
  if (!DisplayIs8Bit()) return (HPALETTE)GetStockObject(DEFAULT_PALETTE);
  const int n = NumStaticColors();
  LogPalette256 lp;
  // Starting from the system palette keeps its colours in the entries not overwritten below, the
  // static ends among them.
  InitLogPalette256(&lp, true);
  PALETTEENTRY *e = lp.palPalEntry;
  const int top = RENDER_CUBE_SIDE - 1;
  for (int r = 0; r <= top; r++)
    for (int g = 0; g <= top; g++)
      for (int b = 0; b <= top; b++)
        e[n + 36 * r + 6 * g + b] = Entry(r * 255 / top, g * 255 / top, b * 255 / top, PC_NOCOLLAPSE);
  // The ramp shrinks as n grows: n = 10 gives greyTop 18, so 19 greys at levels 0, 14, 28 and on
  // to 255.
  const int greyTop = 38 - 2 * n;
  for (int i = 0; i <= greyTop; i++) {
    const int level = i * 255 / greyTop;
    e[n + RENDER_GREY_OFFSET + i] = Entry(level, level, level, PC_NOCOLLAPSE);
  }
  // Reserved, so that Windows does not match other colours to this entry.
  e[255 - n].peFlags = PC_RESERVED;
  return CreatePalette((const LOGPALETTE *)&lp);
}

int32_t RenderPaletteIndex(int32_t r, int32_t g, int32_t b) {
  const int32_t n = NumStaticColors();
  // Pure greys use the finer ramp: with n = 10, level 128 gives 128 * 18 / 255, rounded to step 9.
  if (r == g && g == b) return n + RENDER_GREY_OFFSET + PaletteLevel(r, 38 - 2 * n);
  const int32_t top = RENDER_CUBE_SIDE - 1;
  return n + 36 * PaletteLevel(r, top) + 6 * PaletteLevel(g, top) + PaletteLevel(b, top);
}

HPALETTE CreateGreyRampPalette(void) {
  LogPalette256 lp;
  InitLogPalette256(&lp, false);
  for (int i = 0; i < 256; i++) lp.palPalEntry[i] = Entry(i, i, i, PC_NOCOLLAPSE);
  return CreatePalette((const LOGPALETTE *)&lp);
}

void ResetSystemPalette(void) {
  HPALETTE grey = CreateGreyRampPalette();
  if (!grey) return;
  HDC dc = GetDC(NULL);
  if (dc) {
    HPALETTE old = SelectPalette(dc, grey, FALSE);
    RealizePalette(dc);
    // The ramp must leave the device context before DeleteObject can delete it.
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(NULL, dc);
  }
  DeleteObject(grey);
}

// Entries first .. last of the palette copied into the colour table.
static void CopyPaletteEntries(HPALETTE pal, int first, int last, DIBColor *table) {
  PALETTEENTRY e[256];
  // A null palette or a failed read gives 0 entries and leaves the table as it was.
  const UINT got = pal ? GetPaletteEntries(pal, (UINT)first, (UINT)(last - first + 1), e) : 0;
  for (UINT i = 0; i < got; i++) table[first + (int)i] = ColorOfEntry(e[i]);
}

void SetDIBSystemColors(DIBHeader *dib) {
  if (!Has256Colors(dib)) return;
  DIBColor *table = DIBColorTableOf(dib);
  if (DisplayIs8Bit())
    CopyPaletteEntries(g_ViewportPalette, 0, 255, table);
  else
    WriteStaticColors(table);
}

void SetDIBViewportPalette(DIBHeader *dib) {
  if (!Has256Colors(dib)) return;
  DIBColor *table = DIBColorTableOf(dib);
  if (DisplayIs8Bit()) {
    CopyPaletteEntries(g_ViewportPalette, 0, 255, table);
    return;
  }
  const int n = PALETTE_STATIC_COLORS;
  WriteStaticColors(table);
  // Blackens n to 254 - n first, so entries that the ramps and cube below do not cover have a
  // defined colour.
  for (int i = n; i < 256 - n - 1; i++) table[i] = DIBColor{0, 0, 0, 0};
  for (int i = 0; i < VIEWPORT_GREY_LEVELS; i++) {
    const uint8_t level = (uint8_t)(i * 255 / (VIEWPORT_GREY_LEVELS - 1));
    table[n + i] = DIBColor{level, level, level, 0};
  }
  const int top = VIEWPORT_CUBE_SIDE - 1;
  for (int r = 0; r <= top; r++)
    for (int g = 0; g <= top; g++)
      for (int b = 0; b <= top; b++)
        table[n + VIEWPORT_CUBE_OFFSET + 25 * r + 5 * g + b] =
            DIBColor{(uint8_t)(b * 255 / top), (uint8_t)(g * 255 / top), (uint8_t)(r * 255 / top), 0};
  for (int i = 0; i < VIEWPORT_TABLE_BLUES; i++)
    table[n + VIEWPORT_BLUE_OFFSET + i] =
        DIBColor{(uint8_t)(i * 255 / (VIEWPORT_TABLE_BLUES - 1)), 0, 0, 0};
}

void SetDIBColorCubePalette(DIBHeader *dib) {
  if (!Has256Colors(dib)) return;
  DIBColor *table = DIBColorTableOf(dib);
  if (DisplayIs8Bit()) {
    const int n = NumStaticColors();
    // Copies only n to 255 - n; this branch does not write the static ends of the table.
    CopyPaletteEntries(g_RenderPalette, n, 255 - n, table);
    return;
  }
  const int n = PALETTE_STATIC_COLORS;
  WriteStaticColors(table);
  const int top = RENDER_CUBE_SIDE - 1;
  // Uses the same positions as RenderPaletteIndex, whose n is also PALETTE_STATIC_COLORS at these
  // depths.
  for (int r = 0; r <= top; r++)
    for (int g = 0; g <= top; g++)
      for (int b = 0; b <= top; b++)
        table[n + 36 * r + 6 * g + b] =
            DIBColor{(uint8_t)(b * 255 / top), (uint8_t)(g * 255 / top), (uint8_t)(r * 255 / top), 0};
}
