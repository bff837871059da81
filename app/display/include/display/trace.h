// trace.h: the trace picture of a viewport: a bitmap turned into the
// palette's grey ramp, lying on a rectangle in the world behind the model.
// Here are the rectangle's placement from a picked corner, the grey
// picture, its frame (drawn where the picture cannot be), and the redraw
// steps that put the picture back; the stretch that places it in a full
// redraw comes through g_BlitTraceHook (the renderer's BlitTraceBitmap).
#ifndef ZT_DISPLAY_TRACE_H
#define ZT_DISPLAY_TRACE_H

#include <stdint.h>

#include "display/dib.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "document/object.h"
#include "shell/prompt.h"

// The palette index of the trace frame's lines.
constexpr uint8_t TRACE_FRAME_COLOR = 255;

// The stretch of the picture into a full redraw (BlitTraceBitmap),
// installed by the renderer; null draws only the frame.
extern int32_t (*g_BlitTraceHook)(Viewport *vp, InterruptFunction interrupt);

// The viewport's trace rectangle (its frame and two extents).
RectangleRecord TraceRectOf(const Viewport *vp);
void SetTraceRect(Viewport *vp, const RectangleRecord *r);

// The grey picture of an image: an 8-bit DIB of its size with the
// viewport palette and its row pointers, each pixel NumStaticColors() +
// ((r + g + b) / 3) * 63 / 255 in integers (DIBToGrayIndexRows) whatever
// the image's depth.  Returns 1 with
// *pic and *rows (the caller owns both); -1 when the image's row pointers
// cannot be made, -2 when the picture or its rows cannot (a zero or too
// large size among them); nothing is left allocated on failure.
int32_t MakeTracePicture(const DIBHeader *image, DIBHeader **pic, uint8_t ***rows);
// The picture of the image file named, as the model file reloads it: 1
// with *pic and *rows; 0 when the name is empty, is no regular file, does
// not read as an image or memory fails.
int32_t LoadTracePicture(const char *name, DIBHeader **pic, uint8_t ***rows);

// The rectangle from its frame (origin at the first corner) to the point:
// width the signed distance along the x axis, height as much as the
// image's aspect ratio gives, signed by the y distance (0 when that is 0).
// Returns 1; 0 when the point equals the origin, lies off the frame's
// plane by more than PLANE_ON_TOL, or the image size is not positive (r
// unchanged).
int32_t SetTraceRectFromCorner(RectangleRecord *r, const double p[3], int32_t imageWidth,
                               int32_t imageHeight);

// The outline and both diagonals of the trace rectangle in the raster in
// TRACE_FRAME_COLOR, when the viewport has a picture that the last blit
// did not draw.
void DrawTraceFrame(Viewport *vp);
// The trace step of the quick redraws: the picture stretched again to
// its last placement (inverted while g_ScreenYSign is negative), or its
// frame when it was not drawn; nothing without a picture or while hidden.
void RestoreTraceBitmap(Viewport *vp);
// Frees the viewport's picture and rows and nulls them.
void FreeTracePicture(Viewport *vp);

#endif
