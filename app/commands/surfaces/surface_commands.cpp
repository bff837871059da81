// surface_commands.cpp: surfaces from points and curves, one kernel
// construction each: SrfPoints (three or four corners), SrfSum (a shape
// translated along a path), srf1crv (a planar face inside a closed curve)
// and Extrude (a curve or a face pushed along the construction plane's
// normal).  The picked objects are never changed.
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_sweep2.h"
#include "commands/shapes.h"
#include "commands/surface_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"

// ---- Orientation ----

// The surface with its u direction reversed (knots mirrored, rows of
// control points in reverse order), in place of *srf.  0; -1 when it
// cannot be converted or rebuilt (*srf unchanged).
static int32_t ReverseSurfaceU(AG_OB **srf) {
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  if (AF_ConvertAG_SURFACEToNurbSrf((const AG_SURFACE *)*srf, &s) != 0) return -1;
  const int32_t nu = s.cv_count[0], nv = s.cv_count[1], knots = nu + s.order[0] - 2;
  const int32_t stride = s.dim + s.is_rat;
  for (int32_t i = 0, j = knots - 1; i <= j; i++, j--) {
    const double a = s.knot[0][i], b = s.knot[0][j];
    s.knot[0][i] = -b;
    s.knot[0][j] = -a;
  }
  for (int32_t i = 0, j = nu - 1; i < j; i++, j--)
    for (int32_t k = 0; k < nv * stride; k++) {
      double *a = s.cv + (size_t)i * nv * stride + k, *b = s.cv + (size_t)j * nv * stride + k;
      const double t = *a;
      *a = *b;
      *b = t;
    }
  AG_SURFACE *out = NULL;
  const int rc = AF_ConvertNurbSrfToAG_SURFACE(&s, &out);
  FreeNurbsSurface(&s);
  if (rc != 0 || !out) return -1;
  ag_ob_delete(srf);
  *srf = out;
  return 0;
}

int32_t ReverseAgObject(AG_OB **ob) {
  if (!ob || !*ob) return -1;
  switch (ag_type(*ob)) {
    case AG_ID_SURFACE:
      return ReverseSurfaceU(ob);
    case AG_ID_FACE:
      ((AG_FACE *)*ob)->flipnorm = !((AG_FACE *)*ob)->flipnorm;
      return 0;
    case AG_ID_SHELL: {
      AG_FACE *f0 = ((AG_SHELL *)*ob)->f;
      for (AG_FACE *f = f0; f; f = f->next == f0 ? NULL : f->next) f->flipnorm = !f->flipnorm;
      return 0;
    }
    default:
      return ag_ob_flip(ob) == 0 ? 0 : -1;
  }
}

// ---- SrfPoints ----

struct SrfCorners {
  double p[5][3];  // the corners picked, then the cursor in slot 4
  int32_t count;
};

static int32_t DrawSrfPointsCorners(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const SrfCorners *c = (const SrfCorners *)data;
  for (int32_t i = 0; i < c->count; i++) DrawPointMarker(vp, c->p[i], DRAW_WINDOW);
  DrawGripPoint(vp, c->p[4]);
  return 1;
}

static int32_t SrfPointsPreview(GETPOINT *gp) {
  SrfCorners *c = (SrfCorners *)gp->user_data;
  memcpy(c->p[4], gp->point, sizeof c->p[4]);
  DrawInAllViewports(gp->viewport, DrawSrfPointsCorners, c);
  return 1;
}

int32_t SrfPointsCommand(void) {
  SrfCorners c;
  memset(&c, 0, sizeof c);
  for (int32_t i = 0; i < 4; i++) {
    GETPOINT gp;
    InitGetPoint(&gp);
    if (i > 0) {
      gp.has_base = 1;
      memcpy(gp.base, c.p[i - 1], sizeof gp.base);
    }
    gp.draw_hook = SrfPointsPreview;
    gp.user_data = &c;
    if (i == 3) gp.flags = GP_ENTER | GP_RIGHT_PICKS;
    const int32_t r = GetPoint(&gp);
    if (i == 3 && (r == PICK_ENTER || r == PICK_RIGHT_POINT)) break;
    if (r != PICK_POINT) return 0;
    memcpy(c.p[i], gp.point, sizeof c.p[i]);
    c.count++;
  }
  AG_OB *out = NULL;
  if (c.count == 4) {
    AG_SURFACE *srf = NULL;
    if (ag_con_srf_4pt(c.p[0], c.p[1], c.p[2], c.p[3], &srf) == 0) out = srf;
  } else {
    AG_FACE *face = NULL;
    if (ag_con_srf_3pt(c.p[0], c.p[1], c.p[2], &face) == 0) out = face;
  }
  if (!out) {
    FlushAllViewports();
    ConsolePrint("Unable to create a surface with that input.\n");
    return 0;
  }
  AddAgObject(out);
  return 1;
}

// ---- Picks of objects ----

// One object of the kinds (and the filter conditions): the kernel object
// with the point where it was picked; null when cancelled.
static AG_OB *PickOneObject(const char *prompt, int32_t kinds, uint32_t attributes,
                            double point[3]) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = prompt;
  go.kinds = kinds;
  go.attributes = attributes;
  if (GetObj(&go) != PICK_POINT || !go.picked) return NULL;
  if (point) memcpy(point, go.picked_point, 3 * sizeof(double));
  return (AG_OB *)go.picked;
}

static int32_t CancelAfterPick(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return 0;
}

// ---- EdgeSrf ----

// The most edge curves of one surface.
static constexpr int32_t kEdgeCurvesMax = 4;

int32_t EdgeSrfCommand(void) {
  void *picked[kEdgeCurvesMax] = {NULL, NULL, NULL, NULL};
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose 3 or 4 edge curves";
  go.kinds = 1;
  go.min_count = 3;
  go.max_count = kEdgeCurvesMax;
  go.objects = picked;
  // Highlighted (and selected) curves stay pickable, so that a curve picked
  // again is refused by name rather than passed over in silence.
  go.flags = GO_ALLOW_SELECTED;
  if (GetObjectsNoDuplicates(&go) != 0 || go.count < 3) return CancelAfterPick();
  UnhighlightAllAgObjects();
  AG_OB *c[kEdgeCurvesMax] = {(AG_OB *)picked[0], (AG_OB *)picked[1], (AG_OB *)picked[2],
                              (AG_OB *)picked[3]};
  AG_OB *out = NULL;
  if (go.count == 4) ag_con_srf_4crv(c[0], c[1], c[2], c[3], &out);
  else ag_con_srf_3crv(c[0], c[1], c[2], &out);
  if (!out) {
    FlushAllViewports();
    return 0;
  }
  AddAgObject(out);
  return 1;
}

// ---- OldSweep ----

int32_t OldSweepCommand(void) {
  AG_OB *rail1 = PickOneObject("Choose first rail", 1, 0, NULL);
  if (!rail1) return 0;
  AG_OB *rail2 = PickOneObject("Choose second rail", 1, 0, NULL);
  if (!rail2) return CancelAfterPick();
  void *picked[AG_SWEEP2_MAX_SHAPES];
  memset(picked, 0, sizeof picked);
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose shape curves - (press return when done)";
  go.kinds = 1;
  go.min_count = 1;
  go.max_count = AG_SWEEP2_MAX_SHAPES;
  go.objects = picked;
  if (GetObjectsNoDuplicates(&go) != 0 || go.count < 1) return CancelAfterPick();
  AG_OB *shapes[AG_SWEEP2_MAX_SHAPES];
  for (int32_t i = 0; i < go.count; i++) shapes[i] = (AG_OB *)picked[i];
  AG_SURFACE *out = NULL;
  ag_con_sweep2(rail1, rail2, go.count, shapes, &out);
  UnhighlightAllAgObjects();
  if (out) AddAgObject(out);
  else FlushAllViewports();
  return 1;
}

// ---- SrfSum ----

int32_t SrfSumCommand(void) {
  AG_OB *shape = PickOneObject("Choose the shape curve", 1, 0, NULL);
  if (!shape) return 0;
  double at[3];
  AG_OB *path = PickOneObject("Choose the path curve", 1, 0, at);
  if (!path) return CancelAfterPick();
  AG_OB *copy = ag_ob_copy(path);
  if (!copy) return CancelAfterPick();
  // The path always runs from the end at which it was picked.
  if (PickNearerDomainEnd(path, at) == 1) ag_crv_flip((AG_CURVE *)copy);
  UnhighlightAllAgObjects();
  AG_OB *out = NULL;
  ag_con_srf_sum(shape, copy, &out);
  ag_ob_delete(&copy);
  if (!out) {
    ConsolePrint("Unable to construct a surface with that input\n");
    FlushAllViewports();
    return 0;
  }
  AddAgObject(out);
  return 1;
}

// ---- ExtrudeCrvToPt ----

int32_t ExtrudeCrvToPtCommand(void) {
  AG_OB *curve = PickOneObject("Choose a curve to extrude", 1, 0, NULL);
  if (!curve) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  if (GetPoint(&gp) != PICK_POINT) return CancelAfterPick();
  UnhighlightAllAgObjects();
  AG_OB *out = NULL;
  ag_con_srf_crv_pt(curve, gp.point, 1.0, 0.0, &out);
  if (out && ReverseAgObject(&out) != 0) ag_ob_delete(&out);
  if (!out) {
    FlushAllViewports();
    return 0;
  }
  AddAgObject(out);
  return 1;
}

// ---- srf1crv ----

int32_t Srf1CrvCommand(void) {
  AG_OB *curve = PickOneObject("Choose a closed, planar curve", 1, 5, NULL);
  if (!curve) return 0;
  AG_FACE *face = NULL;
  ag_con_planar_srf(curve, &face);
  UnhighlightAllAgObjects();
  AG_OB *out = face;
  if (!out || ReverseAgObject(&out) != 0) {
    if (out) ag_ob_delete(&out);
    ConsolePrint("Unable to construct a surface there.\n");
    FlushAllViewports();
    return 0;
  }
  AddAgObject(out);
  return 1;
}

// ---- Extrude ----

int32_t ExtrudeCommand(void) {
  AG_OB *ob = PickOneObject("Choose a curve or face to extrude", 9, 0, NULL);
  if (!ob) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_ON_CPLANE;
  if (GetPoint(&gp) != PICK_POINT) return CancelAfterPick();
  double base[3], n[3];
  memcpy(base, gp.point, sizeof base);
  const PlaneFrame plane = gp.plane;
  FrameNormal(&plane, n);
  if (!VecUnitizeOrZero(n)) return CancelAfterPick();
  InitGetPoint(&gp);
  gp.prompt = "Choose a distance";
  gp.has_base = 1;
  memcpy(gp.base, base, sizeof gp.base);
  gp.mode = GP_MODE_LINE;
  memcpy(gp.line_origin, base, sizeof gp.line_origin);
  memcpy(gp.line_dir, n, sizeof gp.line_dir);
  if (GetPoint(&gp) != PICK_POINT) return CancelAfterPick();
  double v[3];
  VecFromTo(base, gp.point, v);
  AG_OB *out = NULL;
  const int type = ag_type(ob);
  if (type == AG_ID_CURVE) {
    AG_SPLINE *line = NULL;
    if (ag_con_line(base, gp.point, &line) == 0) {
      AG_OB *lineOb = line;
      ag_con_srf_sum(ob, lineOb, &out);
      ag_ob_delete(&lineOb);
    }
    // A closed curve wound clockwise about the direction gives a surface
    // facing inwards: turned so that it faces out.
    if (out && ag_crv_winding((AG_CURVE *)ob, v) < 0 && ReverseAgObject(&out) != 0)
      ag_ob_delete(&out);
  } else if (type == AG_ID_FACE) {
    AG_SHELL *sh = NULL;
    if (ag_face_from_ob_dir(ob, v, &sh) == 0) out = sh;
  }
  UnhighlightAllAgObjects();
  if (!out) {
    FlushAllViewports();
    return 0;
  }
  AddAgObject(out);
  return 1;
}
