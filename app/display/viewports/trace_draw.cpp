// trace_draw.cpp: a viewport's trace picture: its grey conversion, its
// rectangle from a picked corner, its frame and the quick redraws' trace
// step.  The placement of the picture in a full redraw is the renderer's
// (BlitTraceBitmap), reached through g_BlitTraceHook.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "display/bitmap_files.h"
#include "display/dib_convert.h"
#include "display/display_list.h"
#include "display/palette.h"
#include "display/raster.h"
#include "display/trace.h"
#include "display/vec_math.h"
#include "display/view.h"

// Keeps a trace picture as an 8-bit grey bitmap plus a separate table of row pointers, and places
// it by a plane frame with signed width and height. Loading converts an image file into that pair,
// and the corner routine works out the extents from a picked point and the image's proportions.
// Restoring repeats the blit from rectangles stored in the viewport or, while traceDrawn is 0,
// draws an outline instead.
int32_t (*g_BlitTraceHook)(Viewport *vp, InterruptFunction interrupt);

RectangleRecord TraceRectOf(const Viewport *vp) {
  RectangleRecord r;
  r.frame = vp->traceFrame;
  r.width = vp->traceExtent[0];
  r.height = vp->traceExtent[1];
  return r;
}

void SetTraceRect(Viewport *vp, const RectangleRecord *r) {
  vp->traceFrame = r->frame;
  vp->traceExtent[0] = r->width;
  vp->traceExtent[1] = r->height;
}

// Returns 1, or -1 or -2 when the source rows or the new bitmap can't be had. The outputs are
// written only on success, and the caller then frees both; the source image stays the caller's.
int32_t MakeTracePicture(const DIBHeader *image, DIBHeader **pic, uint8_t ***rows) {
  uint8_t **srcRows = DIBRowPointers(image);
  if (!srcRows) return -1;
  DIBHeader *dst = CreateDIB(DIBWidth(image), DIBHeight(image), 8);
  uint8_t **dstRows = dst ? DIBRowPointers(dst) : NULL;
  if (!dst || !dstRows) {
    // One branch serves both failures, since free accepts NULL.
    free(dst);
    free(srcRows);
    return -2;
  }
  SetDIBViewportPalette(dst);
  // One integer rule for every depth: GrayScaleDIB rounds where this
  // truncates, and a 24-bit image would come out one grey step lighter
  // than the same picture stored with a palette.
  DIBToGrayIndexRows(image, srcRows, dst, dstRows);
  free(srcRows);
  *pic = dst;
  *rows = dstRows;
  return 1;
}

int32_t LoadTracePicture(const char *name, DIBHeader **pic, uint8_t ***rows) {
  struct stat st;
  // Directories and other non-regular files are turned away before the image loader sees the name.
  if (!name || !name[0] || stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  DIBHeader *image = LoadImageFileAsDIB(name);
  if (!image) return 0;
  const int32_t rc = MakeTracePicture(image, pic, rows);
  // The picture is a separate copy, so the decoded image goes whether or not the conversion
  // worked.
  free(image);
  return rc == 1;
}

// Takes p as the corner opposite the frame's origin. The width follows p, but the height comes
// from the image's proportions, with dy giving only its sign: a 200 by 100 image with dx = -4 and
// dy = 3 gets width -4 and height 2. The rectangle is untouched when 0 is returned.
int32_t SetTraceRectFromCorner(RectangleRecord *r, const double p[3], int32_t imageWidth,
                               int32_t imageHeight) {
  if (imageWidth <= 0 || imageHeight <= 0) return 0;
  const PlaneFrame *f = &r->frame;
  if (PointsEqual(p, f->origin)) return 0;
  double d[3], n[3];
  VecFromTo(f->origin, p, d);
  VecCross(f->xaxis, f->yaxis, n);
  // Parallel or zero axes span no plane, so there is no normal to measure against.
  if (!VecUnitizeOrZero(n)) return 0;
  if (fabs(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) > PLANE_ON_TOL) return 0;
  const double dx = d[0] * f->xaxis[0] + d[1] * f->xaxis[1] + d[2] * f->xaxis[2];
  const double dy = d[0] * f->yaxis[0] + d[1] * f->yaxis[1] + d[2] * f->yaxis[2];
  const double sign = dy > 0 ? 1.0 : (dy < 0 ? -1.0 : 0.0);
  r->width = dx;
  // dx leads the product so that the whole expression is computed in doubles; imageHeight /
  // imageWidth alone would truncate.
  r->height = fabs(dx * imageHeight / imageWidth) * sign;
  return 1;
}

void DrawTraceFrame(Viewport *vp) {
  if (!vp || !vp->traceBitmap || vp->traceDrawn) return;
  const RectangleRecord r = TraceRectOf(vp);
  double c[4][3];
  RectangleCorners(&r, c);
  SetRasterTarget(vp);
  SetRasterColor(TRACE_FRAME_COLOR);
  // Four edges and both diagonals, taking the corners as numbered around the rectangle.
  const int lines[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
  for (const int *l : lines) {
    double seg[2][3];
    memcpy(seg[0], c[l[0]], sizeof seg[0]);
    memcpy(seg[1], c[l[1]], sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_RASTER);
  }
}

void RestoreTraceBitmap(Viewport *vp) {
  if (!vp || !vp->traceBitmap || !vp->traceRows || vp->traceHidden) return;
  if (!vp->traceDrawn) {
    DrawTraceFrame(vp);
    return;
  }
  const double *s = vp->traceBlitSource;
  const int32_t *t = vp->traceBlitTarget;
  // A negative sign means screen y grows downward, so the rows have to be written in the opposite
  // vertical order.
  if (g_ScreenYSign < 0)
    InvertStretchDIB(vp->traceBitmap, vp->traceRows, vp->dibHeader, vp->rows, s[0], s[1], s[2], s[3],
                     t[0], t[1], t[2], t[3]);
  else
    StretchDIB(vp->traceBitmap, vp->traceRows, vp->dibHeader, vp->rows, s[0], s[1], s[2], s[3], t[0],
               t[1], t[2], t[3]);
}

// Clearing both pointers lets the drawing functions return early; the frame and extents are kept.
void FreeTracePicture(Viewport *vp) {
  free(vp->traceBitmap);
  free(vp->traceRows);
  vp->traceBitmap = NULL;
  vp->traceRows = NULL;
}
