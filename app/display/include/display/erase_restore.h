// erase_restore.h: rebuilding frame-buffer contents without a full redraw
// request: clearing a rectangle and redrawing only what touches it,
// redrawing a viewport without its selection, rebuilding every viewport's
// background and objects.  None of them blits; callers flush.
#ifndef ZT_DISPLAY_ERASE_RESTORE_H
#define ZT_DISPLAY_ERASE_RESTORE_H

#include <stdint.h>

#include "display/viewport.h"

// Fills rows y0..y1, columns x0..x1 (inclusive, raster rows with row 0 at
// the bottom) of a shown viewport with the background colour.  A negative
// left or top is taken as 0.  x1 beyond xmax fills nothing and shows
// "Error in EraseRect - x out of bounds"; each row beyond ymax is skipped
// with "Error in EraseRect - y out of bounds".
void EraseRect(Viewport *vp, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Clears the frame buffer, draws the grid and then every unselected
// object's two draw slots (slot 7 pass, slot 8 pass).
void RedrawViewportWithoutSelection(Viewport *vp);
// For every viewport, hidden or not: the clear and grid, then slot 7 and 8
// of the unselected objects and afterwards of the selected ones.
void RedrawViewportBackgrounds(void);
// For every shown viewport: erases the union of the selected objects'
// screen rectangles and redraws the grid and every unselected object whose
// rectangle (one larger right and down) touches it.  A quick-rendered
// viewport (flag cleared) or one with a trace bitmap is redrawn without
// its selection instead.
void EraseRestore(void);

#endif
