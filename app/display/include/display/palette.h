// palette.h: what the 8-bit colour indices mean.  The viewport palette
// (static colours at both ends, 64 greys, a 5 x 5 x 5 colour cube and a blue
// ramp) with the rule that maps an RGB colour to one of its indices; the
// render palette (a 6 x 6 x 6 cube and a grey ramp) with its own rule; the
// grey-ramp palette; and the colour tables that 8-bit DIBs take from them.
//
// n below is NumStaticColors(): the number of static colours at each end.
// Where the display is not 8-bit, the palettes are the platform's default
// one and the program builds the index layout into its DIBs' colour tables
// itself, always with n = 10.
#ifndef ZT_DISPLAY_PALETTE_H
#define ZT_DISPLAY_PALETTE_H

#include <stdint.h>

#include "display/dib.h"
#include "platform/platform.h"

// Static colours at each end of the palette where the display is not
// 8-bit, and the least number on an 8-bit one.
constexpr int PALETTE_STATIC_COLORS = 10;
// The most static colours the palette layouts leave room for: the render
// palette's grey ramp of 39 - 2n entries keeps at least two.  A display
// reporting more reserved colours is held to this.
constexpr int PALETTE_STATIC_COLORS_MAX = 18;
// The palette version of every logical palette made here.
constexpr WORD PALETTE_VERSION = 0x300;
// Viewport palette: 64 greys at n, the 5 x 5 x 5 cube at n + 64, blues from
// n + 189.
constexpr int VIEWPORT_GREY_LEVELS = 64;
constexpr int VIEWPORT_CUBE_OFFSET = 64;
constexpr int VIEWPORT_CUBE_SIDE = 5;
constexpr int VIEWPORT_BLUE_OFFSET = VIEWPORT_CUBE_OFFSET + 125;
// In the colour tables made for a display that is not 8-bit: 47 blues at
// 199 .. 245.
constexpr int VIEWPORT_TABLE_BLUES = 47;
// Render palette: the 6 x 6 x 6 cube at n, greys from n + 216.
constexpr int RENDER_CUBE_SIDE = 6;
constexpr int RENDER_GREY_OFFSET = 216;

// ---- Module state (set once at start-up) ----

// The logical palette the viewports are shown with (CreateViewportPalette).
extern HPALETTE g_ViewportPalette;
// The render palette (CreateRenderPalette).
extern HPALETTE g_RenderPalette;
// Bits per pixel of the display, measured at start-up (0 until then: the
// palette functions then measure it themselves).
extern int32_t g_DisplayBitsPerPixel;
// Entry 255 - n of the render palette, kept for animation on an 8-bit
// display.
extern int32_t g_AnimatedPaletteIndex;
// Drawing colours of the viewports, set from the settings at start-up.
extern uint8_t g_BackgroundColorIndex;
extern uint8_t g_SelectColorIndex;

// ---- The viewport palette ----

// Bits per pixel times planes of a screen device context; 0 when no screen
// context can be had.
int32_t DisplayBitsPerPixel(void);
// PALETTE_STATIC_COLORS when the display is not 8-bit; otherwise half the
// display's reserved colours, at least PALETTE_STATIC_COLORS and at most
// PALETTE_STATIC_COLORS_MAX.
int32_t NumStaticColors(void);
// The display's 256 system palette entries (black where the display has no
// system palette); the first n and the last n get flags 0, the others
// PC_NOCOLLAPSE.
void ReadSystemPaletteEntries(PALETTEENTRY out[256]);
// On an 8-bit display a new 256-entry logical palette in the viewport
// layout; otherwise the stock DEFAULT_PALETTE.  Null when the palette
// cannot be made.
HPALETTE CreateViewportPalette(void);
// The viewport-palette index of a colour: a grey n + round(r * 63 / 255)
// when r = g = b, else the cube entry n + 64 + 25 R + 5 G + B with each of
// R, G, B = round(c * 4 / 255), clamped to their ranges.
int32_t NearestPaletteIndex(int32_t r, int32_t g, int32_t b);

// On an 8-bit display the palette selected into the window's context,
// realised and deselected again; the number of entries that changed (0 on
// other displays or without a palette).  What a window does on
// WM_QUERYNEWPALETTE.
UINT RealizePaletteOnWindow(HWND w, HPALETTE palette);

// ---- The render and grey palettes ----

// On an 8-bit display a new 256-entry logical palette: the system entries,
// the 6 x 6 x 6 cube at n, 39 - 2n greys at n + 216 and entry 255 - n
// reserved for animation; otherwise the stock DEFAULT_PALETTE.  Null when
// the palette cannot be made.
HPALETTE CreateRenderPalette(void);
// The render-palette index of a colour: a grey n + 216 + round((38 - 2n) *
// r / 255) when r = g = b, else the cube entry n + 36 R + 6 G + B with each
// of R, G, B = round(c * 5 / 255), clamped to their ranges.
int32_t RenderPaletteIndex(int32_t r, int32_t g, int32_t b);
// A new 256-entry palette of the greys (i, i, i); null when it cannot be
// made.
HPALETTE CreateGreyRampPalette(void);
// Realises the grey-ramp palette in the foreground on a screen context and
// deletes it again, so that the system palette starts from a known state.
void ResetSystemPalette(void);

// ---- Colour tables of 8-bit DIBs (DIBs without 256 colours are left alone) ----

// Not 8-bit display: the 20 static colours at 0 .. 9 and 246 .. 255.
// 8-bit display: all 256 entries of g_ViewportPalette.
void SetDIBSystemColors(DIBHeader *dib);
// 8-bit display: all 256 entries of g_ViewportPalette.  Otherwise the
// static colours, black at 10 .. 244, then the 64 greys at 10, the cube at
// 74 and 47 blues at 199.
void SetDIBViewportPalette(DIBHeader *dib);
// 8-bit display: entries n .. 255 - n of g_RenderPalette, the others
// unchanged.  Otherwise the static colours and the 6 x 6 x 6 cube at 10.
void SetDIBColorCubePalette(DIBHeader *dib);

#endif
