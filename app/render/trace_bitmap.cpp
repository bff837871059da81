// trace_bitmap.cpp: the trace picture's commands and its placement in a
// full redraw.  The picture is stretched only while its rectangle lies
// square to the view, so that a plain nearest-neighbour stretch maps it
// exactly; any other view shows the rectangle's frame instead.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/bitmap_files.h"
#include "display/dib.h"
#include "display/dib_device.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/previews.h"
#include "display/redraw.h"
#include "display/trace.h"
#include "display/transform_selected.h"
#include "display/vec_math.h"
#include "display/view.h"
#include "render/segment_clip.h"
#include "render/trace_bitmap.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "shell/token.h"

// ---- Placement in a redraw ----

// The corners' window positions make an upright, unmirrored rectangle:
// corner 3 top left, corner 1 bottom right (window y runs down).
static int32_t CornersUpright(const double w[4][2]) {
  // The four order tests use no tolerance, so a turned or mirrored rectangle is refused however
  // small its size. The tolerance applies only to the alignment tests, where each pair of corners
  // on one side may differ by that many pixels.
  const double tol = TRACE_CORNER_PIXELS;
  if (w[1][0] < w[3][0] || w[2][0] < w[3][0] || w[2][0] < w[0][0]) return 0;
  if (w[0][1] < w[2][1] || w[0][1] < w[3][1] || w[1][1] < w[2][1] || w[1][1] < w[3][1]) return 0;
  return fabs(w[0][0] - w[3][0]) <= tol && fabs(w[1][0] - w[2][0]) <= tol &&
         fabs(w[2][1] - w[3][1]) <= tol && fabs(w[0][1] - w[1][1]) <= tol;
}

// The step-7 checks of the rectangles; prints the first that fails.
static int32_t BlitRectsValid(const Viewport *vp, const double src[4], const int32_t dst[4]) {
  const int32_t w = DIBWidth(vp->traceBitmap), h = DIBHeight(vp->traceBitmap);
  // Source limits are inclusive pixel positions, so a picture 400 wide accepts 0 to 399. The whole
  // condition is negated so that a NaN, which fails every comparison, is refused as well.
  if (!(src[0] >= 0 && src[2] <= w - 1 && src[1] >= 0 && src[3] <= h - 1 && src[0] <= src[2] &&
        src[1] <= src[3])) {
    ConsolePrint("New Error\n");
    return 0;
  }
  // Target edges are inclusive too: a viewport 800 wide takes 0 to 799. Each edge is checked on
  // its own before the order of the pairs, so the message names the edge at fault.
  if (dst[0] < 0 || dst[0] >= vp->width) {
    ConsolePrint("target.left out of bounds\n");
    return 0;
  }
  if (dst[2] < 0 || dst[2] >= vp->width) {
    ConsolePrint("target.right %d out of bounds   viewptr->width = %d\n", (int)dst[2], (int)vp->width);
    return 0;
  }
  if (dst[1] < 0 || dst[1] >= vp->height) {
    ConsolePrint("target.top out of bounds\n");
    return 0;
  }
  if (dst[3] < 0 || dst[3] >= vp->height) {
    ConsolePrint("target.bottom out of bounds\n");
    return 0;
  }
  if (dst[0] > dst[2]) {
    ConsolePrint("target.left > target.right\n");
    return 0;
  }
  if (dst[1] > dst[3]) {
    ConsolePrint("target.top > target.bottom\n");
    return 0;
  }
  return 1;
}

// Returns 0 only when the interrupt fires. Rectangles that fail the checks return 1, so the caller
// goes on as after a finished step, with a message printed and nothing stretched.
int32_t TraceBlitRects(Viewport *vp, const double src[4], const int32_t dst[4],
                       InterruptFunction interrupt) {
  if (!BlitRectsValid(vp, src, dst)) return 1;
  // The rectangles are stored before the interrupt is polled, so an interrupted call still leaves
  // them in the viewport, while traceDrawn is set only once the stretch is certain to run.
  memcpy(vp->traceBlitSource, src, sizeof vp->traceBlitSource);
  memcpy(vp->traceBlitTarget, dst, sizeof vp->traceBlitTarget);
  if (interrupt && interrupt()) return 0;
  vp->traceDrawn = 1;
  StretchDIB(vp->traceBitmap, vp->traceRows, vp->dibHeader, vp->rows, src[0], src[1], src[2], src[3],
             dst[0], dst[1], dst[2], dst[3]);
  return 1;
}

// Projects the rectangle's corners, finds the part inside the viewport, and turns that part into
// matching image and frame rectangles for TraceBlitRects. Returns 0 when there is no viewport or
// picture, or on an interrupt. A view that cannot take the picture returns 1.
int32_t BlitTraceBitmap(Viewport *vp, InterruptFunction interrupt) {
  if (!vp || !vp->traceBitmap || !vp->traceRows) return 0;
  // Cleared before any of the early returns, so a view that turns out unsuitable does not keep the
  // flag of an earlier redraw.
  vp->traceDrawn = 0;
  const RectangleRecord r = TraceRectOf(vp);
  double c[4][3], n[3];
  RectangleCorners(&r, c);
  VecCross(r.frame.xaxis, r.frame.yaxis, n);
  if (!VecUnitizeOrZero(n)) return 1;
  // The negated dot product grows as the rectangle's normal turns back against the view direction.
  // The comparison below is negated so that a NaN ends the call too.
  const double facing = -(n[0] * vp->viewDir[0] + n[1] * vp->viewDir[1] + n[2] * vp->viewDir[2]);
  if (!(facing >= TRACE_FACING_COS)) return 1;
  double w[4][2];
  for (int i = 0; i < 4; i++)
    if (!WorldToWindowPoint(c[i], w[i], vp)) return 1;
  if (!CornersUpright(w)) return 1;
  BoundingBox box;
  BoundingBoxOfPoints(c, 4, &box);
  if (ClipTestBoxInViewport(vp, &box) == 2) return 1;
  // The top edge from corner 3 to corner 1's x, the left edge from corner
  // 3 down to corner 1's y: the visible parameter ranges across and down.
  const double top[4] = {w[3][0], w[3][1], w[1][0], w[3][1]};
  const double left[4] = {w[3][0], w[3][1], w[3][0], w[1][1]};
  double tx0, tx1, ty0, ty1;
  // The clip gives the visible stretch of each edge as parameters from 0 at corner 3 to 1 at
  // corner 1. The range ends at width - 1 and height - 1 because BlitRectsValid treats the target
  // edges as inclusive.
  if (!ClipSegment2dToXRange(top, 0, vp->width - 1, &tx0, &tx1)) return 1;
  if (!ClipSegment2dToYRange(left, 0, vp->height - 1, &ty0, &ty1)) return 1;
  const int32_t iw = DIBWidth(vp->traceBitmap), ih = DIBHeight(vp->traceBitmap);
  // Image rows and frame rows both run bottom-up: the picture's lower
  // visible edge (ty1) is the top of both rectangles.
  const double src[4] = {(iw - 1) * tx0, (ih - 1) * (1.0 - ty1), (iw - 1) * tx1, (ih - 1) * (1.0 - ty0)};
  // The same parameters cut both image and window, which keeps them in step. With corners at x =
  // -100 and 300 in a viewport 800 wide, tx0 is 0.25 and tx1 is 1: a picture 401 wide starts at
  // column 100, and the target runs from x = 0 to 300.
  const double x0 = w[3][0] + tx0 * (w[1][0] - w[3][0]), x1 = w[3][0] + tx1 * (w[1][0] - w[3][0]);
  const double y0 = w[3][1] + ty0 * (w[1][1] - w[3][1]), y1 = w[3][1] + ty1 * (w[1][1] - w[3][1]);
  // Window y runs down and frame rows run up, so y is flipped and its two ends swap. In a viewport
  // 600 high, y0 = 50 and y1 = 449 give rows 150 to 549, which keeps dst[1] <= dst[3].
  const int32_t dst[4] = {RoundToInt(x0), vp->height - 1 - RoundToInt(y1), RoundToInt(x1),
                          vp->height - 1 - RoundToInt(y0)};
  return TraceBlitRects(vp, src, dst, interrupt);
}

// ---- Previews ----

// What the previews draw: the rectangle's outline (with its diagonals
// where asked), lines, markers and a grip.
struct TracePreview {
  RectangleRecord rect;
  // Zero makes ShowTracePreview erase the dynamic drawing instead of drawing this record, so the
  // rest may then be unset.
  int32_t valid;
  int32_t diagonals;
  // Indexed by line, then end, then coordinate. Only the first lineCount entries are drawn, and
  // there is room for two.
  double lines[2][2][3];
  int32_t lineCount;
  double markers[2][3];
  int32_t markerCount;
  // Has no count or flag and is drawn whenever the preview is, so every hook that fills this
  // record must set it.
  double grip[3];
};

// Draws one viewport's share of the preview. A mouse interrupt is polled before anything is drawn
// and returns 0, giving up this pass.
static int32_t DrawTracePreview(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const TracePreview *t = (const TracePreview *)data;
  double c[4][3];
  RectangleCorners(&t->rect, c);
  // The four sides come first and the two diagonals last, so the loop bound alone decides whether
  // the diagonals appear. Keep that order when changing the table.
  const int edges[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
  for (int i = 0; i < (t->diagonals ? 6 : 4); i++) {
    double seg[2][3];
    memcpy(seg[0], c[edges[i][0]], sizeof seg[0]);
    memcpy(seg[1], c[edges[i][1]], sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_WINDOW);
  }
  for (int i = 0; i < t->lineCount; i++) DrawLine3d(vp, t->lines[i], DRAW_WINDOW);
  for (int i = 0; i < t->markerCount; i++) DrawPointMarker(vp, t->markers[i], DRAW_WINDOW);
  DrawGripPoint(vp, t->grip);
  return 1;
}

// An invalid preview erases what is on screen, since otherwise the last valid outline would stay
// and suggest a result the command will refuse. The record lives on the calling hook's stack, so
// it must not be kept after the draw.
static void ShowTracePreview(GETPOINT *gp, TracePreview *t) {
  if (!t->valid) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawTracePreview, t);
}

// ---- Placement ----

struct PlacementDrag {
  // Holds the construction plane's frame with its origin at the first corner. It stays unchanged
  // during the drag, and both the preview and the final result work on copies of it.
  RectangleRecord rect;
  int32_t width, height;
};

// Runs the same SetTraceRectFromCorner call as the final pick, on a fresh copy each time, so the
// outline shown is the one a click at that point gives and no earlier cursor position builds up in
// it.
static int32_t PlacementPreview(GETPOINT *gp) {
  PlacementDrag *d = (PlacementDrag *)gp->user_data;
  TracePreview t;
  memset(&t, 0, sizeof t);
  t.rect = d->rect;
  t.valid = SetTraceRectFromCorner(&t.rect, gp->point, d->width, d->height);
  memcpy(t.markers[0], t.rect.frame.origin, sizeof t.markers[0]);
  t.markerCount = 1;
  memcpy(t.grip, gp->point, sizeof t.grip);
  ShowTracePreview(gp, &t);
  return 1;
}

// Picks two corners and fits a rectangle to the image size between them. The outputs are written
// only on success, so a cancelled pick or a refused second corner leaves them untouched.
int32_t GetTracePlacement(RectangleRecord *r, Viewport **viewport, int32_t imageWidth,
                          int32_t imageHeight) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Choose first corner";
  gp.mode = GP_MODE_ON_CPLANE;
  // A point without a viewport is no use here: the viewport supplies the construction plane and
  // later receives the picture.
  if (GetPoint(&gp) != PICK_POINT || !gp.viewport) return 0;
  Viewport *vp = gp.viewport;
  PlacementDrag d;
  memset(&d, 0, sizeof d);
  d.rect.frame = vp->cplane;
  memcpy(d.rect.frame.origin, gp.point, sizeof d.rect.frame.origin);
  d.width = imageWidth;
  d.height = imageHeight;
  // The request is reused, so it is reset to drop the first pick's settings. The viewport and the
  // first point must already have been copied out of it.
  InitGetPoint(&gp);
  gp.prompt = "Choose second corner";
  // The first corner lies on the construction plane: the pick keeps to it
  // and reads typed points in its coordinates.
  gp.mode = GP_MODE_PLANE;
  gp.plane = vp->cplane;
  gp.has_base = 1;
  memcpy(gp.base, d.rect.frame.origin, sizeof gp.base);
  gp.draw_hook = PlacementPreview;
  gp.user_data = &d;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  RectangleRecord out = d.rect;
  if (!SetTraceRectFromCorner(&out, gp.point, imageWidth, imageHeight)) return 0;
  *r = out;
  *viewport = vp;
  return 1;
}

// ---- TraceBitmap ----

int32_t TraceBitmapCommand(void) {
  char name[BITMAP_NAME_SIZE];
  // Made an empty string up front because the name is copied into the viewport at the end of the
  // command.
  name[0] = 0;
  DIBHeader *image = ChooseAndLoadBitmap("Choose a bitmap to trace", NULL, name);
  if (!image) return 0;
  const int32_t w = DIBWidth(image), h = DIBHeight(image);
  DIBHeader *pic = NULL;
  uint8_t **rows = NULL;
  // An image with no width or height skips MakeTracePicture and takes a failure code, so the
  // division of work below needs only to test for 1.
  const int32_t made = w > 0 && h > 0 ? MakeTracePicture(image, &pic, &rows) : -2;
  if (made != 1) {
    ConsolePrint(made == -1 ? "Unable to allocate bitmap.\n" : "unable to allocate bitmap.\n");
    free(image);
    return 0;
  }
  // Done before placement, so the clipboard receives the image even if the user then cancels. The
  // loaded image is freed straight after, and only the picture made from it is carried on.
  CopyDIBToClipboard(image);
  free(image);
  RectangleRecord r;
  Viewport *vp = NULL;
  // Until placement succeeds, pic and rows belong to this function and must be freed here.
  // Afterwards the viewport holds them.
  if (!GetTracePlacement(&r, &vp, w, h)) {
    free(pic);
    free(rows);
    return 0;
  }
  NormalizeRectangleFrame(&r);
  SetTraceRect(vp, &r);
  // The viewport's earlier picture has to go before the new pointers are stored. The other order
  // would lose the old one and free the new one.
  FreeTracePicture(vp);
  vp->traceBitmap = pic;
  vp->traceRows = rows;
  snprintf(vp->traceFileName, sizeof vp->traceFileName, "%s", name);
  vp->traceHidden = 0;
  RedrawViewport(vp);
  g_ModelChanged = 1;
  return 1;
}

// ---- MoveTrace ----

struct MoveDrag {
  // Shared by both picks of MoveTrace: CornerWords writes picked, PickTracePoint copies it out,
  // and MovePreview reads base, which is why the preview is attached only to the second pick.
  Viewport *vp;
  double base[3];
  double picked[3];
};

// "corner1" .. "corner4" pick the rectangle's corners.
static int32_t CornerWords(GETPOINT *gp) {
  MoveDrag *d = (MoveDrag *)gp->user_data;
  static const char *const kWords[4] = {"corner1", "corner2", "corner3", "corner4"};
  for (int i = 0; i < 4; i++) {
    // The comparison ignores case, and the words count from 1 while the corners count from 0, so
    // "corner3" gives c[2].
    if (CompareNoCase(gp->hook_token, kWords[i]) != 0) continue;
    // Read from the viewport, which the preview never changes, so during a move a corner word
    // means the corner's place before the move.
    const RectangleRecord r = TraceRectOf(d->vp);
    double c[4][3];
    RectangleCorners(&r, c);
    memcpy(d->picked, c[i], sizeof d->picked);
    return 1;
  }
  return 0;
}

// Shifts a copy of the stored rectangle by the vector from the base to the cursor. The viewport's
// own frame stays as it is until MoveTraceCommand has its target.
static int32_t MovePreview(GETPOINT *gp) {
  MoveDrag *d = (MoveDrag *)gp->user_data;
  TracePreview t;
  memset(&t, 0, sizeof t);
  t.rect = TraceRectOf(d->vp);
  double v[3];
  VecFromTo(d->base, gp->point, v);
  PointAddVec(t.rect.frame.origin, v, t.rect.frame.origin);
  t.valid = 1;
  t.diagonals = 1;
  memcpy(t.lines[0][0], d->base, sizeof t.lines[0][0]);
  memcpy(t.lines[0][1], gp->point, sizeof t.lines[0][1]);
  t.lineCount = 1;
  memcpy(t.markers[0], d->base, sizeof t.markers[0]);
  t.markerCount = 1;
  memcpy(t.grip, gp->point, sizeof t.grip);
  ShowTracePreview(gp, &t);
  return 1;
}

// One pick of a point or a corner word into out.  Returns 1; 0 when
// cancelled.
static int32_t PickTracePoint(GETPOINT *gp, MoveDrag *d, double out[3]) {
  // Set here so that both picks accept corner words. The token hook and the draw hook share the
  // one user_data, so a draw hook used with this pick must also expect a MoveDrag.
  gp->token_hook = CornerWords;
  gp->user_data = d;
  const int32_t rc = GetPoint(gp);
  // A typed corner word leaves its point in picked, not in gp->point, so the result code decides
  // which to copy. On a cancel, out is left alone.
  if (rc == PICK_POINT) memcpy(out, gp->point, 3 * sizeof(double));
  else if (rc == PICK_TOKEN_HOOK) memcpy(out, d->picked, 3 * sizeof(double));
  return rc == PICK_POINT || rc == PICK_TOKEN_HOOK;
}

// The active viewport when it holds a picture, else null.
static Viewport *TracedViewport(void) {
  return g_ActiveViewport && g_ActiveViewport->traceBitmap ? g_ActiveViewport : NULL;
}

// The rectangle changed: the viewport redrawn, the model marked changed.
static int32_t TraceChanged(Viewport *vp) {
  RedrawViewport(vp);
  g_ModelChanged = 1;
  return 1;
}

int32_t MoveTraceCommand(void) {
  Viewport *vp = TracedViewport();
  if (!vp) return 0;
  MoveDrag d;
  memset(&d, 0, sizeof d);
  d.vp = vp;
  ConsolePrint("Pick Base Point:\n");
  GETPOINT gp;
  InitGetPoint(&gp);
  if (!PickTracePoint(&gp, &d, d.base)) return 0;
  InitGetPoint(&gp);
  gp.has_base = 1;
  memcpy(gp.base, d.base, sizeof gp.base);
  gp.draw_hook = MovePreview;
  double target[3];
  if (!PickTracePoint(&gp, &d, target)) return 0;
  double v[3];
  VecFromTo(d.base, target, v);
  // Only the origin moves; axes and extents stay. A base of (1,0,0) and a target of (4,2,0) add
  // (3,2,0) to it.
  PointAddVec(vp->traceFrame.origin, v, vp->traceFrame.origin);
  return TraceChanged(vp);
}

// ---- ScaleTrace and AdjustTrace ----

struct ScaleMap {
  double origin[3];
  double factor;
};

static void ScalePoint(const double *in, double *out, void *context) {
  const ScaleMap *m = (const ScaleMap *)context;
  // Scales about the origin: with origin 2 and factor 3, a coordinate of 4 becomes 2 + 3 * 2 = 8.
  // Each coordinate depends only on its own input, so in and out may be the same array.
  for (int k = 0; k < 3; k++) out[k] = m->origin[k] + m->factor * (in[k] - m->origin[k]);
}

// |second - origin| / |first - origin|; 0 with "Invalid Scale Factor\n"
// when either distance is too small to give one.
static int32_t TraceScaleFactor(const double origin[3], const double first[3], const double second[3],
                                double *factor) {
  const double d1 = PointDistance(first, origin), d2 = PointDistance(second, origin);
  // The first distance is the divisor, and a tiny second one would shrink the picture to almost
  // nothing. Distances of 2 and 5 give a factor of 2.5.
  if (d1 < TRACE_SCALE_MIN_DISTANCE || d2 < TRACE_SCALE_MIN_DISTANCE) {
    ConsolePrint("Invalid Scale Factor\n");
    return 0;
  }
  *factor = d2 / d1;
  return 1;
}

static void ScaleTraceRect(Viewport *vp, const double origin[3], double factor) {
  ScaleMap m;
  memcpy(m.origin, origin, sizeof m.origin);
  m.factor = factor;
  // Frame and extents are passed together because scaling about a point away from the rectangle
  // shifts its origin as well as changing its size.
  TransformSizedPlaneRecord(&vp->traceFrame, vp->traceExtent, ScalePoint, &m, 0);
}

struct ScaleDrag {
  Viewport *vp;
  // Both must be set before ScalePreview runs, as it measures every cursor position against them.
  double origin[3], first[3];
};

static int32_t ScalePreview(GETPOINT *gp) {
  ScaleDrag *d = (ScaleDrag *)gp->user_data;
  TracePreview t;
  memset(&t, 0, sizeof t);
  const double d1 = PointDistance(d->first, d->origin), d2 = PointDistance(gp->point, d->origin);
  // Makes the same test as TraceScaleFactor without calling it, since that would print its message
  // at each cursor move.
  t.valid = d1 >= TRACE_SCALE_MIN_DISTANCE && d2 >= TRACE_SCALE_MIN_DISTANCE;
  if (t.valid) {
    ScaleMap m;
    memcpy(m.origin, d->origin, sizeof m.origin);
    m.factor = d2 / d1;
    t.rect = TraceRectOf(d->vp);
    // The transform takes the extents as an array of two, while the record keeps them as separate
    // fields, so they are copied out and back.
    double extents[2] = {t.rect.width, t.rect.height};
    TransformSizedPlaneRecord(&t.rect.frame, extents, ScalePoint, &m, 0);
    t.rect.width = extents[0];
    t.rect.height = extents[1];
  }
  t.diagonals = 1;
  memcpy(t.lines[0][0], d->origin, sizeof t.lines[0][0]);
  memcpy(t.lines[0][1], d->first, sizeof t.lines[0][1]);
  memcpy(t.lines[1][0], d->origin, sizeof t.lines[1][0]);
  memcpy(t.lines[1][1], gp->point, sizeof t.lines[1][1]);
  t.lineCount = 2;
  memcpy(t.markers[0], d->origin, sizeof t.markers[0]);
  memcpy(t.markers[1], d->first, sizeof t.markers[1]);
  t.markerCount = 2;
  memcpy(t.grip, gp->point, sizeof t.grip);
  ShowTracePreview(gp, &t);
  return 1;
}

// A point pick with the prompt (and a rubber band from base when given).
static int32_t PickPoint(const char *prompt, const double *base, double out[3]) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  if (base) {
    gp.has_base = 1;
    memcpy(gp.base, base, sizeof gp.base);
  }
  // Any result other than a point counts as a cancel, and out keeps its old contents.
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(out, gp.point, 3 * sizeof(double));
  return 1;
}

int32_t ScaleTraceCommand(void) {
  Viewport *vp = TracedViewport();
  if (!vp) return 0;
  ScaleDrag d;
  memset(&d, 0, sizeof d);
  d.vp = vp;
  // A first reference on the origin is taken as typed, so that it can be
  // reported as the invalid factor it gives.
  if (!PickPoint("Origin point", NULL, d.origin) || !PickPoint("First reference point", d.origin, d.first))
    return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Second reference point";
  gp.has_base = 1;
  memcpy(gp.base, d.origin, sizeof gp.base);
  gp.draw_hook = ScalePreview;
  gp.user_data = &d;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  double factor;
  // The factor is checked before the viewport is touched, so an invalid pair of references leaves
  // the picture as it was.
  if (!TraceScaleFactor(d.origin, d.first, gp.point, &factor)) return 0;
  ScaleTraceRect(vp, d.origin, factor);
  return TraceChanged(vp);
}

// Moves the picked origin to the world origin and scales so that the two reference points end up
// one unit apart. All three picks come before any change, so cancelling one leaves the picture
// alone.
int32_t AdjustTraceCommand(void) {
  Viewport *vp = TracedViewport();
  if (!vp) return 0;
  double O[3], R1[3], R2[3];
  ConsolePrint("Pick the origin of the bitmap\n");
  if (!PickPoint(NULL, NULL, O)) return 0;
  ConsolePrint("Pick the first scale reference point\n");
  if (!PickPoint(NULL, NULL, R1)) return 0;
  ConsolePrint("Pick the second scale reference point\n");
  if (!PickPoint(NULL, NULL, R2)) return 0;
  const double d = PointDistance(R1, R2);
  // Written as a negation so that a NaN distance is refused along with zero.
  if (!(d > 0)) {
    ConsolePrint("invalid - the 2 scaling points must not be identical\n");
    return 0;
  }
  // The factor of a reference d along the x axis brought to one unit;
  // checked before anything moves.
  const double zero[3] = {0, 0, 0};
  double first[3], factor;
  memcpy(first, vp->traceFrame.xaxis, sizeof first);
  VecScale(first, d);
  // The axis length cancels out, leaving 1 / d. References 4 units apart give 0.25, so a point 8
  // units from O ends 2 units from the world origin.
  if (!TraceScaleFactor(zero, first, vp->traceFrame.xaxis, &factor)) return 0;
  double back[3];
  memcpy(back, O, sizeof back);
  VecNegate(back);
  // The move must come before the scaling. Scaling is about the world origin, so O stays there
  // only if it has already been brought to it.
  PointAddVec(vp->traceFrame.origin, back, vp->traceFrame.origin);
  ScaleTraceRect(vp, zero, factor);
  return TraceChanged(vp);
}

// ---- HideTrace, ShowTrace, EndTrace ----

static int32_t SetTraceHidden(int32_t hidden) {
  // Hiding keeps the picture and its placement, so ShowTrace can bring it back. Unlike the
  // commands that move or scale, this does not mark the model changed.
  Viewport *vp = TracedViewport();
  if (!vp) return 0;
  vp->traceHidden = hidden;
  RedrawViewport(vp);
  return 1;
}

int32_t HideTraceCommand(void) { return SetTraceHidden(1); }
int32_t ShowTraceCommand(void) { return SetTraceHidden(0); }

int32_t EndTraceCommand(void) {
  // Tests only for a viewport, not for a picture, so with nothing traced the command still clears
  // the name, redraws and marks the model changed.
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  FreeTracePicture(vp);
  vp->traceFileName[0] = 0;
  return TraceChanged(vp);
}
