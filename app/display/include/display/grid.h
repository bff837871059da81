// grid.h: the construction plane's grid of a viewport: its world segments
// (built once per plane or setting change), their projection at every
// redraw, drawing into the frame buffer, and snapping points to it.
#ifndef ZT_DISPLAY_GRID_H
#define ZT_DISPLAY_GRID_H

#include <stdint.h>

#include "display/viewport.h"
#include "shell/shell_const.h"

constexpr double GRID_DEFAULT_SPACING = 1.0;
constexpr int32_t GRID_DEFAULT_SECTIONS = 70;
constexpr int32_t GRID_DEFAULT_THICK_EVERY = 5;
// The largest grid the viewports draw: 4 x 10000 + 2 lines projected at
// every redraw, and half extents (sections x spacing) far inside the range
// where screen coordinates are still finite.  The grid commands refuse
// anything larger with GRID_REFUSED_MESSAGE; BuildGrid refuses it as a
// failed allocation.
constexpr int32_t GRID_SECTIONS_MAX = 10000;
constexpr int32_t GRID_THICK_EVERY_MAX = GRID_SECTIONS_MAX;
constexpr double GRID_SPACING_MAX = 1e10;
#define GRID_REFUSED_MESSAGE INVALID_NUMBER_MESSAGE

// Colours of thin and thick lines and of the x and y axes, from [Colors].
extern uint8_t g_GridColorIndex;
extern uint8_t g_ThickGridColorIndex;
extern uint8_t g_GridXAxisColorIndex;
extern uint8_t g_GridYAxisColorIndex;

// Rebuilds cplaneNormal, the thin and thick world segments (2n + 1 lines
// each way, thick where the index is a multiple of gridThickEvery) and the
// positive axis segments.  Returns 1; 0 after "Error allocating grid
// memory\n" with no grid (counts 0), also for settings past the largest
// grid (sections or thick frequency outside 0 ... their maximum, a spacing
// not finite or above GRID_SPACING_MAX).
int32_t BuildGrid(Viewport *vp);
// Frees the grid arrays and zeroes their counts.
void FreeGrid(Viewport *vp);
// Projects the lines the switches ask for into the screen arrays (current
// g_ScreenYSign) and sets the visible counts and flags.
void ProjectGrid(Viewport *vp);
// Selects vp as the raster target and draws thin lines, thick lines, the x
// axis and the y axis, in that order.
void DrawGrid(Viewport *vp);
// DrawGrid restricted to the rectangle.
void DrawGridInRect(Viewport *vp, const IntRect *rect);
// Snaps the selected cplane coordinates (x, y, height) of p to multiples
// of snapSize.
void SnapPointToGrid(const Viewport *vp, double p[3], int32_t snapX, int32_t snapY,
                     int32_t snapZ);
void SnapPointToGridAll(const Viewport *vp, double p[3]);
// Moves p along the line from base through it to the nearest crossing
// with a grid line through p's snapped grid point, keeping its height; p
// stays when neither grid line crosses.
void SnapOrthoPointToGrid(const Viewport *vp, const double base[3], double p[3]);

#endif
