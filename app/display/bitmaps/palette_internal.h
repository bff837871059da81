// palette_internal.h: what the palette and colour-table sources of the
// display layer share: the display-depth test, the 20 static colours and a
// 256-entry logical palette record; not part of the layer's public face.
#ifndef ZT_DISPLAY_PALETTE_INTERNAL_H
#define ZT_DISPLAY_PALETTE_INTERNAL_H

#include "display/palette.h"

// The 20 static colours of the platform's default palette: entries 0 .. 9
// then 246 .. 255, as (red, green, blue, 0).
constexpr int STATIC_COLOR_COUNT = 20;
extern const PALETTEENTRY kStaticColors[STATIC_COLOR_COUNT];

// A logical palette of all 256 entries, laid out as the platform's
// LOGPALETTE with its entry array at full length.
struct LogPalette256 {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};

// Version 0x300 and 256 entries; with system set, the entries are the
// system palette's (ReadSystemPaletteEntries), else left as they are.
void InitLogPalette256(LogPalette256 *lp, bool system);

// True on an 8-bit display; measures the display first when
// g_DisplayBitsPerPixel has not been set yet.
bool DisplayIs8Bit(void);

// clamp(RoundToInt(c * steps / 255), 0, steps), divided in double
// precision: the level of a colour component on a ramp of steps + 1.
int32_t PaletteLevel(int32_t c, int32_t steps);

// Writes the 20 static colours into a 256-entry colour table.
void WriteStaticColors(DIBColor *table);

// A colour-table entry from a palette entry (its flags dropped).
static inline DIBColor ColorOfEntry(const PALETTEENTRY &e) {
  return DIBColor{e.peBlue, e.peGreen, e.peRed, 0};
}

static inline PALETTEENTRY Entry(int r, int g, int b, BYTE flags) {
  return PALETTEENTRY{(BYTE)r, (BYTE)g, (BYTE)b, flags};
}

#endif
