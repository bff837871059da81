// display_layer.cpp: what the display layer does when the application
// starts, reads its settings and shuts down.
#include "display/display_layer.h"
#include "display/palette.h"
#include "display/raster.h"
#include "shell/settings.h"

// The palettes and the display's depth; the static colours at each end of
// the palette decide the animated entry of an 8-bit display.
static void MakePalettes(void) {
  g_ViewportPalette = CreateViewportPalette();
  g_RenderPalette = CreateRenderPalette();
  g_DisplayBitsPerPixel = DisplayBitsPerPixel();
  if (g_DisplayBitsPerPixel == 8) g_AnimatedPaletteIndex = 255 - NumStaticColors();
  ResetSystemPalette();
}

// The [Colors] keys the drawing colours come from.
static void ReadColors(void) {
  const int32_t grey = g_DisplayBitsPerPixel < 8 ? 128 : 160;
  int32_t r = grey, g = grey, b = grey;
  IniReadColor("Colors", "Background", &r, &g, &b);
  g_BackgroundColorIndex = (uint8_t)NearestPaletteIndex(r, g, b);
  r = 255, g = 255, b = 0;
  IniReadColor("Colors", "Select", &r, &g, &b);
  g_SelectColorIndex = (uint8_t)NearestPaletteIndex(r, g, b);
  g_SelectPen = CreatePen(PS_SOLID, 1, PALETTERGB(r, g, b));
}

static int32_t DisplayStart(void) { return InitLineRoutineTable(); }

static void DisplayLoadSettings(void) {
  MakePalettes();
  ReadColors();
}

// The palettes are the stock default palette where the display is not
// 8-bit; deleting a stock object does nothing.
static void DisplayFreeSettings(void) {
  HGDIOBJ palettes[] = {g_ViewportPalette, g_RenderPalette};
  for (HGDIOBJ p : palettes)
    if (p) DeleteObject(p);
  g_ViewportPalette = g_RenderPalette = NULL;
}

static void DisplayStop(void) { FreeLineRoutineTables(); }

const APP_LAYER g_DisplayLayer = {DisplayStart, DisplayLoadSettings, DisplayFreeSettings,
                                  DisplayStop,  NULL,                NULL,
                                  NULL};
