// array_commands.cpp: the four pattern commands.  Unlike the transform
// frame's copy mode they build each copy themselves, one similarity map
// per copy, so that a copy follows its own element's frame: duplicate,
// map, unselect, add to the model and the running undo record, draw.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag.h"
#include "commands/array_commands.h"
#include "commands/curve_seam.h"
#include "commands/inputs.h"
#include "display/ag_object.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/previews.h"
#include "display/viewport.h"
#include "document/object.h"
#include "input_internal.h"
#include "shell/prompt.h"
#include "transform_frame.h"

int32_t g_ArrayCountX = 1, g_ArrayCountY = 1, g_ArrayCountZ = 1;
int32_t g_ArrayPolarCount = 1;
double g_ArrayPolarAngle = 360.0;
int32_t g_ArrayCurveCount = 1;
int32_t g_ArraySurfaceCountU = 2, g_ArraySurfaceCountV = 2;

// ---- Point maps ----

void ArrayTranslatePointMap(const double *in, double *out, void *data) {
  const ArrayOffset *d = (const ArrayOffset *)data;
  for (int i = 0; i < 3; i++) out[i] = in[i] + d->offset[i];
}

void ArrayRotatePointMap(const double *in, double *out, void *data) {
  double p[3];
  memcpy(p, in, sizeof p);
  TransformPointByFramePair(p, out, (const FramePairXform *)data);
}

void SetArrayFrameMap(ArrayFrameMap *m, const FullFrame *source, const FullFrame *target) {
  PlaneFromPointNormal(source->origin, source->xaxis, &m->planes[0]);
  PlaneFromPointNormal(source->origin, source->yaxis, &m->planes[1]);
  PlaneFromPointNormal(source->origin, source->zaxis, &m->planes[2]);
  m->target = *target;
}

void ArrayFramePointMap(const double *in, double *out, void *data) {
  const ArrayFrameMap *m = (const ArrayFrameMap *)data;
  double p[3];
  memcpy(p, in, sizeof p);
  const double c1 = PointPlaneDistance(p, &m->planes[0]);
  const double c2 = PointPlaneDistance(p, &m->planes[1]);
  const double c3 = PointPlaneDistance(p, &m->planes[2]);
  PointAddScaled3(m->target.origin, m->target.xaxis, c1, m->target.yaxis, c2, m->target.zaxis, c3,
                  out);
}

// ---- Pattern arithmetic ----

int32_t ArrayCopyCount(int64_t nx, int64_t ny, int64_t nz, int64_t objects, int64_t *copies) {
  if (nx < 1 || ny < 1 || nz < 1 || objects < 0) return 0;
  int64_t n;
  if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n)) return 0;
  if (__builtin_mul_overflow(n - 1, objects, &n) || n > INT32_MAX) return 0;
  *copies = n;
  return 1;
}

int32_t ArrayPolarStep(double angleDegrees, int32_t count, double *step) {
  if (count < 2) return 0;
  const double angle = angleDegrees * DISPLAY_PI / 180.0;
  *step = angle / (angleDegrees == 360.0 ? count : count - 1);
  return 1;
}

double ArrayGridParameter(double lo, double hi, int32_t i, int32_t n) {
  return n <= 1 ? lo : lo + (double)i / (double)(n - 1) * (hi - lo);
}

// ---- Making the copies ----

// A selected object its class accepts for the map and that shows no
// control points.
static int32_t TakesPart(ObjectHeader *h, PointMapFunction map, void *data) {
  const ObjectClass *c = HeaderClass(h);
  return c && (h->flags & HEADER_SELECTED) && !ObjectPointsAreOn(h) &&
         c->CanTransform(h, map, data, TRANSFORM_RIGID, 0);
}

// One copy of h mapped, unselected, added to the model and drawn.
static void AddMappedCopy(ObjectHeader *h, PointMapFunction map, void *data) {
  ObjectHeader *d = DuplicateObject(h);
  if (!d) return;
  const ObjectClass *dc = HeaderClass(d);
  dc->Transform(d, map, data, TRANSFORM_RIGID, 0);
  dc->Unselect(d);
  d->flags &= ~HEADER_SELECTED;
  CreateHeader(d);
  DrawObjectInViewports(d);
  DrawObjectOverlays(d);
}

// The objects of the pattern, in model-list order, as a heap array (the
// copies go to the head of the list, so the list itself would do; the
// array keeps the walk independent of it).  Null with *count 0 when none.
static ObjectHeader **PatternObjects(PointMapFunction map, void *data, int32_t *count) {
  *count = 0;
  int32_t n = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (TakesPart(h, map, data)) n++;
  ObjectHeader **v = n > 0 ? (ObjectHeader **)malloc((size_t)n * sizeof *v) : NULL;
  if (!v) return NULL;
  for (ObjectHeader *h = FirstHeader; h && *count < n; h = h->next)
    if (TakesPart(h, map, data)) v[(*count)++] = h;
  return v;
}

// 1 when n elements of each selected object (n x m for a grid) make a
// pattern within the int range, counting the originals; 0 otherwise.
static int32_t PatternFits(int64_t n, int64_t m, int64_t k) {
  int64_t selected = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) selected++;
  int64_t copies;
  return ArrayCopyCount(n, m, k, selected, &copies) && copies + selected <= INT32_MAX;
}

// A kept count asked for; 1 when given (the count stored), 0 on a cancel.
static int32_t AskCount(const char *prompt, int32_t *kept) {
  int32_t value = *kept;
  if (GetInteger(prompt, 1, &value) != 0) return 0;
  *kept = value;
  return 1;
}

// ---- Array ----

struct UnitCellPreview {
  double corner[3];
  PlaneFrame plane;
};

static int32_t DrawUnitCell(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const TransformOverlay *o = (const TransformOverlay *)data;
  DrawRectangle3d(vp, &o->arc, DRAW_WINDOW);
  return DrawTransformOverlay(vp, data);
}

static int32_t UnitCellHook(GETPOINT *gp) {
  const UnitCellPreview *p = (const UnitCellPreview *)gp->user_data;
  TransformOverlay o;
  memset(&o, 0, sizeof o);
  RectangleRecord r;
  if (!RectangleFrom2Corners(p->corner, gp->point, &p->plane, &r)) {
    EraseDynamicDraw();
    return 1;
  }
  o.arc.frame = r.frame;
  o.arc.a = r.width;
  o.arc.b = r.height;
  OverlayMarker(&o, p->corner);
  memcpy(o.grip, gp->point, sizeof o.grip);
  DrawInAllViewports(gp->viewport, DrawUnitCell, &o);
  return 1;
}

// "Unit cell or x spacing": 1 with both spacings from a unit cell, 2 with
// the x spacing typed, 3 when neither was given, 0 on a cancel or a cell
// that is no rectangle.
static int32_t PickUnitCell(double spacing[3]) {
  GETPOINT gp;
  PrepareTransformPick(&gp, "Unit cell or x spacing", NULL, NULL, NULL, GP_NUMBER | GP_ENTER);
  gp.mode = GP_MODE_ON_CPLANE;
  const int32_t r = GetPoint(&gp);
  if (r == PICK_NUMBER) {
    spacing[0] = gp.number;
    return 2;
  }
  if (r == PICK_CANCEL) return 0;
  if (r != PICK_POINT) return 3;
  UnitCellPreview cell;
  memcpy(cell.corner, gp.point, sizeof cell.corner);
  if (gp.typed || VecIsZero(gp.plane.xaxis)) ActiveCplane(&cell.plane);
  else cell.plane = gp.plane;
  PrepareTransformPick(&gp, "Other corner", NULL, cell.corner, NULL, 0);
  gp.mode = GP_MODE_PLANE;
  gp.plane = cell.plane;
  gp.draw_hook = UnitCellHook;
  gp.user_data = &cell;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  RectangleRecord rect;
  if (!RectangleFrom2Corners(cell.corner, gp.point, &cell.plane, &rect)) return 0;
  spacing[0] = rect.width;
  spacing[1] = rect.height;
  return 1;
}

int32_t ArrayCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  PlaneFrame cplane;
  ActiveCplane(&cplane);
  double axes[3][3];
  memcpy(axes[0], cplane.xaxis, sizeof axes[0]);
  memcpy(axes[1], cplane.yaxis, sizeof axes[1]);
  VecCross(axes[0], axes[1], axes[2]);
  VecUnitizeOrZero(axes[2]);
  int32_t *const counts[3] = {&g_ArrayCountX, &g_ArrayCountY, &g_ArrayCountZ};
  static const char *const kCountPrompts[3] = {"Number in x direction", "Number in y direction",
                                               "Number in z direction"};
  static const char *const kSpacingPrompts[3] = {"x spacing", "y spacing", "z spacing"};
  for (int k = 0; k < 3; k++) {
    if (!AskCount(kCountPrompts[k], counts[k])) return 0;
    if (*counts[k] < 1) *counts[k] = 1;
  }
  const int32_t nx = g_ArrayCountX, ny = g_ArrayCountY, nz = g_ArrayCountZ;
  if (nx == 1 && ny == 1 && nz == 1) return 1;
  // A pattern past the int range is refused before any copy.
  if (!PatternFits(nx, ny, nz)) return 0;
  double spacing[3] = {0, 0, 0};
  int32_t known[3] = {0, 0, 0};
  if (nx > 1 && ny > 1) {
    const int32_t cell = PickUnitCell(spacing);
    if (cell == 0) return 0;
    known[0] = cell == 1 || cell == 2;
    known[1] = cell == 1;
  }
  const int32_t n[3] = {nx, ny, nz};
  for (int k = 0; k < 3; k++) {
    if (n[k] <= 1 || known[k]) continue;
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = kSpacingPrompts[k];
    if (GetPointDistance(&gp) != 0) return 0;
    spacing[k] = gp.number;
  }
  double step[3][3];
  for (int k = 0; k < 3; k++)
    for (int c = 0; c < 3; c++) step[k][c] = spacing[k] * axes[k][c];
  ArrayOffset map;
  memset(&map, 0, sizeof map);
  int32_t count;
  ObjectHeader **objects = PatternObjects(ArrayTranslatePointMap, &map, &count);
  for (int32_t o = 0; o < count; o++)
    for (int32_t k = 0; k < nz; k++)
      for (int32_t j = 0; j < ny; j++)
        for (int32_t i = 0; i < nx; i++) {
          if (i == 0 && j == 0 && k == 0) continue;
          for (int c = 0; c < 3; c++) map.offset[c] = i * step[0][c] + j * step[1][c] + k * step[2][c];
          AddMappedCopy(objects[o], ArrayTranslatePointMap, &map);
        }
  free(objects);
  PrepAndBlitAllViewports();
  return 1;
}

// ---- ArrayPolar ----

int32_t ArrayPolarCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  GETPOINT gp;
  PrepareTransformPick(&gp, "Center point", NULL, NULL, NULL, 0);
  gp.mode = GP_MODE_ON_CPLANE;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  double centre[3], normal[3];
  memcpy(centre, gp.point, sizeof centre);
  PlaneFrame plane;
  if (gp.viewport) plane = gp.viewport->cplane;
  else ActiveCplane(&plane);
  FrameNormal(&plane, normal);
  if (!AskCount("Number of elements", &g_ArrayPolarCount)) return 0;
  if (g_ArrayPolarCount < 0) {
    g_ArrayPolarCount = 1;
    return 0;
  }
  double angle = g_ArrayPolarAngle;
  if (GetNumber("Angle to fill", 1, &angle) != 0) return 0;
  g_ArrayPolarAngle = angle;
  const int32_t n = g_ArrayPolarCount;
  double step;
  if (!ArrayPolarStep(angle, n, &step)) return 1;
  if (!PatternFits(n, 1, 1)) return 0;
  double top[3];
  PointAddVec(centre, normal, top);
  FramePairXform rotation;
  if (!MakeRotationAboutAxis(centre, top, step, &rotation)) return 0;
  int32_t count;
  ObjectHeader **objects = PatternObjects(ArrayRotatePointMap, &rotation, &count);
  for (int32_t o = 0; o < count; o++)
    for (int32_t i = 1; i < n; i++)
      if (MakeRotationAboutAxis(centre, top, i * step, &rotation))
        AddMappedCopy(objects[o], ArrayRotatePointMap, &rotation);
  free(objects);
  PrepAndBlitAllViewports();
  return 1;
}

// ---- ArrayCurve ----

// The rotation-minimising frames of the path at count fractions of its
// arc length: i / (count - 1) open, i / count closed.  Returns 1 with
// frames (count of them, caller's array); 0 when the length or the frames
// fail.
static int32_t PathFrames(const AF_NURB *path, int32_t count, AF_FRAME *frames) {
  const int32_t closed = AF_IsNurbClosed(path) == 1;
  double *s = (double *)malloc((size_t)count * 2 * sizeof(double));
  if (!s) return 0;
  double *t = s + count;
  for (int32_t i = 0; i < count; i++) s[i] = closed ? (double)i / count : (double)i / (count - 1);
  const double t0 = NurbsDomainStart(path), t1 = NurbsDomainEnd(path);
  int32_t ok = AF_ArcLengthPointsOnNurb(path, t0, t1, count, s, ARRAY_CURVE_LENGTH_TOL, t, NULL) >= 0;
  // The last element of an open path sits exactly on its end.
  if (ok && !closed) {
    t[0] = t0;
    t[count - 1] = t1;
  }
  ok = ok && AF_Get1RailFrames(NULL, path, count, t, frames) == 0;
  free(s);
  return ok;
}

static void FullFrameOf(const AF_FRAME *f, FullFrame *out) {
  memcpy(out->origin, f->P, sizeof out->origin);
  memcpy(out->xaxis, f->X, sizeof out->xaxis);
  memcpy(out->yaxis, f->Y, sizeof out->yaxis);
  memcpy(out->zaxis, f->T, sizeof out->zaxis);
}

static void FrameMapBetween(const AF_FRAME *from, const AF_FRAME *to, ArrayFrameMap *m) {
  FullFrame a, b;
  FullFrameOf(from, &a);
  FullFrameOf(to, &b);
  SetArrayFrameMap(m, &a, &b);
}

// The frames of the closed path re-seamed at its point nearest the
// centre of h's box.  Returns 1; 0 when h has no box or a step fails.
static int32_t ObjectPathFrames(ObjectHeader *h, AG_OB *path, int32_t count, AF_FRAME *frames) {
  BoundingBox box;
  memset(&box, 0, sizeof box);
  const ObjectClass *c = HeaderClass(h);
  if (!c->GetBox || !c->GetBox(h, &box) || !box.valid) return 0;
  double centre[3], t;
  MidPoint(box.min, box.max, centre);
  if (ag_pt_crv_param(path, centre, 0, &t) != 0) return 0;
  AG_OB *seamed = MoveCurveSeam(path, t);
  if (!seamed) return 0;
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  const int32_t ok = AgCurveToNurbs(&nurb, seamed) == 1 && PathFrames(&nurb, count, frames);
  FreeNurbsCurve(&nurb);
  ag_ob_delete(&seamed);
  return ok;
}

int32_t ArrayCurveCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose path curve";
  go.kinds = 1;
  go.flags |= GO_KEEP_SELECTION;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *path = (AG_OB *)go.picked;
  GI_UnhighlightObject(path);
  // The array runs from the picked end of an open path.
  AG_OB *copy = ag_ob_copy(path);
  if (!copy) return 0;
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  if (AgCurveToNurbs(&nurb, copy) == 1 && AF_IsNurbClosed(&nurb) != 1 &&
      PickNearerDomainEnd(path, go.picked_point)) {
    FreeNurbsCurve(&nurb);
    ag_ob_flip(&copy);
    AgCurveToNurbs(&nurb, copy);
  }
  ag_ob_delete(&copy);
  if (!nurb.cv) return 0;
  if (!AskCount("Number of elements", &g_ArrayCurveCount)) {
    FreeNurbsCurve(&nurb);
    return 0;
  }
  const int32_t n = g_ArrayCurveCount;
  if (n < 2) {
    g_ArrayCurveCount = 1;
    FreeNurbsCurve(&nurb);
    return 0;
  }
  const int32_t closed = AF_IsNurbClosed(&nurb) == 1;
  if (!PatternFits(n, 1, 1)) {
    FreeNurbsCurve(&nurb);
    return 0;
  }
  AF_FRAME *frames = (AF_FRAME *)malloc((size_t)n * 2 * sizeof(AF_FRAME));
  if (!frames || !PathFrames(&nurb, n, frames)) {
    free(frames);
    FreeNurbsCurve(&nurb);
    return 0;
  }
  AF_FRAME *own = frames + n;
  ArrayFrameMap map;
  FrameMapBetween(&frames[0], &frames[1], &map);
  int32_t count;
  ObjectHeader **objects = PatternObjects(ArrayFramePointMap, &map, &count);
  for (int32_t o = 0; o < count; o++) {
    const AF_FRAME *f = frames;
    if (closed) {
      // Each object starts from the path's point nearest to it.
      if (!ObjectPathFrames(objects[o], path, n, own)) continue;
      f = own;
    }
    for (int32_t i = 1; i < n; i++) {
      FrameMapBetween(&f[0], &f[i], &map);
      AddMappedCopy(objects[o], ArrayFramePointMap, &map);
    }
  }
  free(objects);
  free(frames);
  FreeNurbsCurve(&nurb);
  PrepAndBlitAllViewports();
  return 1;
}

// ---- ArraySurface ----

int32_t ArraySurfaceCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  double pts[6];
  if (!GetLineSegment(pts, "Choose a center point", "Choose a direction")) return 0;
  double up[3];
  VecFromTo(pts, pts + 3, up);
  if (!VecUnitizeOrZero(up)) return 0;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a surface";
  go.kinds = GO_KIND_FACE;
  go.flags |= GO_KEEP_SELECTION;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_FACE *face = (AG_FACE *)go.picked;
  GI_UnhighlightObject(face);
  AG_SURFACE *srf = face->srf;
  double dom[4];
  if (!srf || ag_domain(srf, dom) < 0) return 0;
  if (!AskCount("Number of elements in surface u direction", &g_ArraySurfaceCountU)) return 0;
  if (g_ArraySurfaceCountU < 1) g_ArraySurfaceCountU = 1;
  if (!AskCount("Number of elements in surface v direction", &g_ArraySurfaceCountV)) return 0;
  if (g_ArraySurfaceCountV < 1) g_ArraySurfaceCountV = 1;
  const int32_t nu = g_ArraySurfaceCountU, nv = g_ArraySurfaceCountV;
  // Every grid point gets a copy: nu nv per object, refused past the int
  // range as Array's pattern is.
  if (!PatternFits(nu, nv, 1)) return 0;
  FullFrame source;
  FrameFromOriginNormalFull(pts, up, &source);
  ArrayFrameMap map;
  SetArrayFrameMap(&map, &source, &source);
  int32_t count;
  ObjectHeader **objects = PatternObjects(ArrayFramePointMap, &map, &count);
  for (int32_t o = 0; o < count; o++)
    for (int32_t i = 0; i < nv; i++)
      for (int32_t j = 0; j < nu; j++) {
        const double u = ArrayGridParameter(dom[0], dom[2], j, nu);
        const double v = ArrayGridParameter(dom[1], dom[3], i, nv);
        double P[3], N[3];
        if (ag_eval2_pt_nrm(u, v, srf, 0, P, N) < 0 || !VecUnitizeOrZero(N)) continue;
        FullFrame target;
        FrameFromOriginNormalFull(P, N, &target);
        SetArrayFrameMap(&map, &source, &target);
        AddMappedCopy(objects[o], ArrayFramePointMap, &map);
      }
  free(objects);
  PrepAndBlitAllViewports();
  return 1;
}
