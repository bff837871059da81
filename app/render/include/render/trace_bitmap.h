// trace_bitmap.h: the commands that place, move, scale, calibrate, hide,
// show and remove a viewport's trace picture, and BlitTraceBitmap, which
// stretches the picture into a full redraw while its rectangle squarely
// faces the viewer.
#ifndef ZT_RENDER_TRACE_BITMAP_H
#define ZT_RENDER_TRACE_BITMAP_H

#include <stdint.h>

#include "display/geom_util.h"
#include "display/viewport.h"
#include "shell/prompt.h"

// The rectangle is drawn as a picture only while the cosine between its
// normal and the direction to the viewer is at least this.
constexpr double TRACE_FACING_COS = 0.99;
// Its projected corners must line up within this many pixels.
constexpr double TRACE_CORNER_PIXELS = 1.0;
// Scale references nearer than this to the origin give no factor.
constexpr double TRACE_SCALE_MIN_DISTANCE = 1e-6;

// The picture stretched into the frame buffer at its place, nearest
// neighbour, when the rectangle faces the viewer squarely, upright and
// unmirrored on screen.  Sets traceDrawn to 1 when drawn and keeps the
// source and target rectangles.  Returns 0 without a picture or when the
// interrupt test fired; 1 otherwise, drawn or not.
int32_t BlitTraceBitmap(Viewport *vp, InterruptFunction interrupt);
// BlitTraceBitmap's last steps on its source rectangle (image pixels) and
// target rectangle (frame pixels), both left, top, right, bottom in
// bottom-up rows (top the lower row): a rectangle outside its bitmap or
// inverted prints its message ("New Error\n", "target.left out of
// bounds\n", ...) and draws nothing; otherwise both are kept and the
// picture stretched (traceDrawn 1).  Returns 0 when the interrupt test
// fired before the stretch, else 1.
int32_t TraceBlitRects(Viewport *vp, const double src[4], const int32_t dst[4],
                       InterruptFunction interrupt);

// The two corners of a new picture of the image's size: the first on the
// active construction plane (the viewport of that pick into *viewport),
// the second on the same plane with the rectangle following the cursor.
// Returns 1 with *r; 0 when cancelled.
int32_t GetTracePlacement(RectangleRecord *r, Viewport **viewport, int32_t imageWidth,
                          int32_t imageHeight);

// TraceBitmap: "Choose a bitmap to trace", then two corners; the grey
// picture is placed in the viewport of the first corner, the image put on
// the clipboard.  1; 0 when cancelled or the image cannot be used.
int32_t TraceBitmapCommand(void);
// MoveTrace: base and target points ("corner1" .. "corner4" pick the
// corners); the rectangle moves by target - base.  1; 0 when cancelled or
// the active viewport has no picture.
int32_t MoveTraceCommand(void);
// ScaleTrace: origin and two references; the rectangle scales about the
// origin.  1; 0 when cancelled, without a picture, or "Invalid Scale
// Factor\n".
int32_t ScaleTraceCommand(void);
// AdjustTrace: the picture's origin goes to the world origin and the two
// references become one unit apart.  1; 0 when cancelled, without a
// picture, or the references coincide.
int32_t AdjustTraceCommand(void);
// HideTrace, ShowTrace: the picture and its frame hidden or shown again.
// 1; 0 when the active viewport has no picture.
int32_t HideTraceCommand(void);
int32_t ShowTraceCommand(void);
// EndTrace: the picture removed and the name emptied.  1; 0 without an
// active viewport.
int32_t EndTraceCommand(void);

#endif
