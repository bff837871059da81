// test_commands.cpp: the developers' diagnostic commands.  They use the
// services of the real commands and change the model only where a command
// adds its result (TestRefit, TriangulatePolyline, Test, TestCircle).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_topo.h"
#include "commands/curvature.h"
#include "commands/inputs.h"
#include "commands/test_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/view.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"

// Runs interactive diagnostics on picked points, curves, edges and faces, either drawing a
// temporary result at the cursor or adding a new object to the model. A command first picks
// through PickOne or GetPoint. Where there is a live preview, a draw hook recomputes the geometry
// for each cursor position and passes a local struct to a viewport drawing callback, so nothing of
// the preview outlives the hook. The commands that build geometry convert the pick to a NURBS or
// spline form, work on that copy and free it before they return. Commands that leave a pick
// highlighted clear it and flush the viewports on their way out.
static int32_t EndTestCommand(int32_t result) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

// One object of the kinds picked; null when cancelled.
static AG_OB *PickOne(int32_t kinds) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = kinds;
  if (GetObj(&go) != PICK_POINT) return NULL;
  return (AG_OB *)go.picked;
}

// ---- TestZClip ----

// The near distance of the viewport from the point's depth before its eye,
// never below TEST_ZCLIP_MIN_NEAR: a cursor on or behind the eye plane
// would put the near plane at or behind the eye.
static void SetNearFromPoint(Viewport *vp, const double p[3]) {
  if (!vp) return;
  double d[3];
  // The dot product keeps the part of the offset along the view direction and drops the sideways
  // part. With the camera at the origin, viewDir (0, 0, -1) and a point (3, 0, -10), the depth is
  // 10. It is a true distance as long as viewDir has unit length.
  VecFromTo(vp->camera, p, d);
  const double depth = d[0] * vp->viewDir[0] + d[1] * vp->viewDir[1] + d[2] * vp->viewDir[2];
  vp->nearDistance = depth > TEST_ZCLIP_MIN_NEAR ? depth : TEST_ZCLIP_MIN_NEAR;
  // The projection depends on the near distance, so it is rebuilt before the redraw.
  UpdateViewportProjection(vp);
  RedrawViewport(vp);
}

static int32_t ZClipFollow(GETPOINT *gp) {
  SetNearFromPoint(gp->viewport, gp->point);
  return 1;
}

// The near plane follows the cursor through the hook while picking; the final call applies the
// point that was actually picked.
int32_t TestZClipCommand(void) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.draw_hook = ZClipFollow;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  SetNearFromPoint(gp.viewport, gp.point);
  return 1;
}

// ---- TestFrame ----

struct FrameAxes {
  PlaneFrame frame;
};

static int32_t DrawFrameAxes(Viewport *vp, void *data) {
  // Leaving here comes before the pens are created, so an interrupted draw has nothing to release.
  if (MouseInterrupt()) return 0;
  const FrameAxes *f = (const FrameAxes *)data;
  SegmentRecord x, y;
  FrameAxisLines(&f->frame, &x, &y, NULL);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(vp->windowDC, red);
  DrawLine3d(vp, (const double(*)[3]) & x, DRAW_WINDOW);
  SelectObject(vp->windowDC, green);
  DrawLine3d(vp, (const double(*)[3]) & y, DRAW_WINDOW);
  // GDI does not delete a pen properly while it is selected into a device context, so the old
  // object goes back first.
  SelectObject(vp->windowDC, old);
  DeleteObject(red);
  DeleteObject(green);
  return 1;
}

// The frame at the cursor: along a curve its moving frame, on a face the
// cursor with two axes across the surface normal.
static int32_t TestFramePreview(GETPOINT *gp) {
  // Each branch fills f completely or returns before drawing. A position where no frame can be
  // evaluated shows no axes, and the hook still returns 1.
  AG_OB *ob = (AG_OB *)gp->object;
  FrameAxes f;
  memset(&f, 0, sizeof f);
  if (ag_type(ob) == AG_ID_FACE) {
    double N[3];
    if (ag_eval2_nrm(gp->surface_u, gp->surface_v, ob, 0, N) < 0) return 1;
    memcpy(f.frame.origin, gp->point, sizeof f.frame.origin);
    NormalToAxes(N, f.frame.xaxis, f.frame.yaxis);
  } else {
    AF_NURB c;
    // Zeroed first, so that FreeNurbsCurve below also works on an empty curve when the conversion
    // fails.
    memset(&c, 0, sizeof c);
    double axes[3][3];
    // The result is kept in ok because the curve is freed before it is tested. The axes array
    // holds the origin in row 0 and the x and y axes in rows 1 and 2.
    const int32_t ok = AgCurveToNurbs(&c, ob) && NurbsFrameAxesAt(&c, gp->curve_t, axes);
    FreeNurbsCurve(&c);
    if (!ok) return 1;
    memcpy(f.frame.origin, axes[0], sizeof f.frame.origin);
    memcpy(f.frame.xaxis, axes[1], sizeof f.frame.xaxis);
    memcpy(f.frame.yaxis, axes[2], sizeof f.frame.yaxis);
  }
  DrawInAllViewports(gp->viewport, DrawFrameAxes, &f);
  return 1;
}

int32_t TestFrameCommand(void) {
  AG_OB *ob = PickOne(1 | GO_KIND_FACE);
  if (!ob) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  // The same object limits the pick and is read back by the hook as gp->object, which decides
  // between the face and the curve branch.
  gp.mode = GP_MODE_OBJECT;
  gp.object = ob;
  gp.draw_hook = TestFramePreview;
  const int32_t rc = GetPoint(&gp);
  return EndTestCommand(rc == PICK_POINT);
}

// ---- TestRefit ----

int32_t TestRefitCommand(void) {
  AG_OB *curve = PickOne(1);
  if (!curve) return 0;
  UnhighlightAllAgObjects();
  AF_NURB c, fit;
  // Both curves start out empty, so the two frees at the end are valid whichever step of the chain
  // below fails.
  memset(&c, 0, sizeof c);
  memset(&fit, 0, sizeof fit);
  AG_CURVE *refit = NULL;
  // The chain stops at the first failure. A non-negative return from the fit is not enough by
  // itself: it must also have produced control points.
  if (AgCurveToNurbs(&c, curve) &&
      AF_RefitNurb(&c, NurbsDomainStart(&c), NurbsDomainEnd(&c), TEST_REFIT_TOL, -1.0, 0, &fit) >= 0 &&
      fit.cv)
    refit = NurbsToAgCurveAtKnots(&fit);
  // AddAgObject disposes of the refit when it fails.
  if (refit && AddAgObject((AG_OB *)refit)) {
    // The points mode is read from the old curve, so it is copied before that curve is removed.
    // The removal waits until the refit is in the model, so a failed fit leaves the original in
    // place.
    CopyAgObjectPointsMode(curve, (AG_OB *)refit);
    RemoveObjectFromModel(&curve);
  } else {
    ConsolePrint("Unable to fit to that curve.\n");
  }
  FreeNurbsCurve(&c);
  FreeNurbsCurve(&fit);
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

// ---- pcrvlen ----

int32_t PcrvlenCommand(void) {
  AG_OB *te = PickOne(2);
  if (!te) return 0;
  UnhighlightAllAgObjects();
  AG_CURVE *p = ag_te_pedge((const AG_TEDGE *)te);
  double d[2];
  if (!p || ag_domain((AG_OB *)p, d) < 0) return EndTestCommand(0);
  // This is the extent of the parameter interval and not an arc length: a domain from 0 to 2
  // prints 2 whatever the shape of the curve.
  ConsolePrint("domain width = %g\n", d[1] - d[0]);
  return EndTestCommand(1);
}

// ---- CurvaSrf ----

struct CurvaSrfDrawing {
  double P[3];
  double lineD[2][3], lineK[2][3];
  ShapeInput circle;
};

static int32_t DrawCurvaSrf(Viewport *vp, void *data) {
  // The drawing holds two segments from the surface point, one along the unit direction D and one
  // along the curvature vector K, and the circle derived from them.
  if (MouseInterrupt()) return 0;
  const CurvaSrfDrawing *d = (const CurvaSrfDrawing *)data;
  DrawLine3d(vp, d->lineD, DRAW_WINDOW);
  DrawLine3d(vp, d->lineK, DRAW_WINDOW);
  DrawCircle3d(vp, &d->circle, DRAW_WINDOW);
  return 1;
}

// Fills the drawing of the normal curvature across the face edge the snap
// found at the cursor point p.  Returns 1; 0 when it found no face edge
// or the surface is flat across it.
static int32_t CurvaSrfAt(AG_OB *found, const double p[3], CurvaSrfDrawing *out) {
  // The snap reports the edge's curve (three owners below its face) or the
  // trimmed edge itself.
  AG_OB *curve = found, *te = NULL;
  // Both cases must end with the 3D curve and its trimmed edge, since the walk up to the face
  // starts at the trimmed edge: its owner is the loop, and the loop's owner is the face. A curve
  // that belongs to no face fails one of the checks below.
  if (found && ag_type(found) == AG_ID_TEDGE) {
    te = found;
    curve = (AG_OB *)ag_te_edge((const AG_TEDGE *)te);
  } else if (found && ag_type(found) == AG_ID_CURVE) {
    te = ag_ob_owner(found);
  }
  if (!curve || !te) return 0;
  AG_OB *loop = ag_ob_owner(te);
  AG_OB *face = loop ? ag_ob_owner(loop) : NULL;
  if (!face || ag_type(face) != AG_ID_FACE || !((AG_FACE *)face)->srf) return 0;
  AG_SURFACE *srf = ((AG_FACE *)face)->srf;
  double uv[2] = {0, 0}, t = 0, N[3], T[3];
  // The cursor point is turned into surface parameters and, separately, into a curve parameter, so
  // that normal and tangent are evaluated at matching places.
  if (ag_pt_srf_param(srf, p, 0, uv) < 0 || ag_eval2_nrm(uv[0], uv[1], (AG_OB *)srf, 0, N) < 0) return 0;
  if (ag_pt_crv_param(curve, p, 0, &t) < 0 || ag_eval1_tan(t, curve, T) < 0) return 0;
  double D[3];
  // N x T lies in the tangent plane and points across the edge. With N = (0, 0, 1) and T = (1, 0,
  // 0), D is (0, 1, 0). A zero result has no direction and ends the attempt.
  VecCross(N, T, D);
  if (!VecUnitizeOrZero(D)) return 0;
  double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], K[3];
  if (ag_eval2_2(uv[0], uv[1], (AG_OB *)srf, S, Su, Sv, Suu, Suv, Svv) < 0) return 0;
  if (AF_EvSrfNormalCurvature(Su, Sv, Suu, Suv, Svv, N, D, K) < 0) return 0;
  memset(out, 0, sizeof *out);
  if (!CurvatureFromDerivatives(S, D, K, &out->circle)) return 0;
  memcpy(out->P, S, sizeof S);
  // Both lines start at the evaluated surface point S instead of the cursor point. The first has
  // length one; the second has the length of K, so it grows with the curvature.
  memcpy(out->lineD[0], S, sizeof S);
  PointAddVec(S, D, out->lineD[1]);
  memcpy(out->lineK[0], S, sizeof S);
  PointAddVec(S, K, out->lineK[1]);
  return 1;
}

static int32_t CurvaSrfHover(GETPOINT *gp) {
  CurvaSrfDrawing d;
  // The struct is filled only when CurvaSrfAt returns 1, so a failed attempt must not reach the
  // drawing call.
  if (!gp->object || !CurvaSrfAt((AG_OB *)gp->object, gp->point, &d)) return 1;
  DrawInAllViewports(gp->viewport, DrawCurvaSrf, &d);
  return 1;
}

int32_t CurvaSrfCommand(void) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.osnap = OSNAP_NEAR;
  gp.draw_hook = CurvaSrfHover;
  // The result of the pick is ignored because the display during hovering is the whole purpose;
  // nothing is added to the model.
  GetPoint(&gp);
  return 1;
}

// ---- TriangulatePolyline ----

int32_t TriangulatePolylineCommand(void) {
  AG_OB *curve = PickOne(1);
  if (!curve) return 0;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  // The closed test comes before the conversion, so this exit has no spline to delete. Later exits
  // must delete it.
  if (ag_q_crv_open(curve) != 0) {
    ConsolePrint("Can only triangulate closed polylines.\n");
    return 0;
  }
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(curve, &bs) < 0 || !bs) return 0;
  AG_OB *bsOb = (AG_OB *)bs;
  // Only degree 1 has its control points as the corners of straight segments.
  if (bs->m > 1) {
    ConsolePrint("Can only triangulate a curve composed of straight line segments right now.\n");
    ag_ob_delete(&bsOb);
    return 0;
  }
  // The corners: the first n control points (the closing one repeats the
  // first).  A polygon needs three.
  const int32_t n = bs->n;
  // A polygon of n corners splits into n - 2 triangles. A square has n = 4, which gives 12
  // coordinates, 6 triangle indices and 8 face indices for 2 faces. Below three corners the
  // pointers stay null and ok becomes 0.
  double *pts = n >= 3 ? (double *)malloc((size_t)n * 3 * sizeof(double)) : NULL;
  int *tri = n >= 3 ? (int *)malloc((size_t)(n - 2) * 3 * sizeof(int)) : NULL;
  int32_t *faces = n >= 3 ? (int32_t *)malloc((size_t)(n - 2) * 4 * sizeof(int32_t)) : NULL;
  int32_t ok = pts && tri && faces;
  AG_CNODE *node = bs->node0;
  for (int32_t i = 0; ok && i < n; i++, node = node->next) {
    const double w = bs->rat ? node->Pw[3] : 1.0;
    // For rat equal to -1 the stored coordinates are divided by the weight; otherwise they are
    // taken as they stand.
    for (int k = 0; k < 3; k++) pts[3 * i + k] = node->Pw[k] / (bs->rat == -1 ? w : 1.0);
  }
  ag_ob_delete(&bsOb);
  if (ok) ok = AF_TriangulatePolygon(n, 3, pts, 3, tri) == 0;
  ObjectHeader *h = NULL;
  if (ok) {
    for (int32_t i = 0; i < n - 2; i++) {
      faces[4 * i] = tri[3 * i];
      faces[4 * i + 1] = tri[3 * i + 1];
      // Mesh faces have four indices, so a triangle repeats its last corner: 0, 1, 2 becomes 0, 1,
      // 2, 2.
      faces[4 * i + 2] = faces[4 * i + 3] = tri[3 * i + 2];
    }
    // tri was scratch space for the triangulation. The arrays pts and faces go on to NewMeshObject
    // and are not freed on this path.
    free(tri);
    h = NewMeshObject(n, n - 2, pts, faces);
    if (h) AddObjectToDocument(h);
    return h ? 1 : 0;
  }
  free(pts);
  free(tri);
  free(faces);
  return 0;
}

// ---- Test ----

int32_t TestCommand(void) {
  AG_OB *face = PickOne(GO_KIND_FACE);
  if (!face) return 0;
  UnhighlightAllAgObjects();
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  AG_SURFACE *copy = NULL;
  // A round trip through the NURBS form and back. It takes the surface under the face, so the
  // trimming loops play no part in the result.
  if (AF_ConvertAG_SURFACEToNurbSrf(((AG_FACE *)face)->srf, &s) == 0) copy = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  const int32_t added = copy ? AddAgObject((AG_OB *)copy) : 0;
  FlushAllViewports();
  return added;
}

// ---- TestCircle ----

int32_t TestCircleNurbs(const ShapeInput *s, AF_NURB *c) {
  // Rows hold x, y, z and weight. The last three rows repeat the first three, which closes a curve
  // of order 4 on evenly spaced knots without a seam.
  static const double kPoints[TEST_CIRCLE_CV_COUNT][4] = {
      {1, 0, 0, 1},     {0.5, 0.5, 0, 0.5},   {0, 1, 0, 1},  {-0.5, 0.5, 0, 0.5},
      {-1, 0, 0, 1},    {-0.5, -0.5, 0, 0.5}, {0, -1, 0, 1}, {0.5, -0.5, 0, 0.5},
      {1, 0, 0, 1},     {0.5, 0.5, 0, 0.5},   {0, 1, 0, 1},
  };
  memset(c, 0, sizeof *c);
  c->dim = 3;
  c->is_rat = 1;
  c->order = 4;
  c->cv_count = TEST_CIRCLE_CV_COUNT;
  AllocNurbsCurve(c);
  if (!c->cv || !c->knot) {
    FreeNurbsCurve(c);
    return 0;
  }
  for (int32_t i = 0; i < TEST_CIRCLE_CV_COUNT; i++) {
    const double w = kPoints[i][3];
    // Coordinates are stored multiplied by their weight: the row 0.5, 0.5, 0, 0.5 becomes 0.25,
    // 0.25, 0, 0.5.
    for (int k = 0; k < 3; k++) c->cv[4 * i + k] = kPoints[i][k] * w;
    c->cv[4 * i + 3] = w;
  }
  // The knot vector has order + cv_count - 2 entries, here cv_count + 2; 11 control points need 13
  // knots, 0 to 12.
  for (int32_t i = 0; i < TEST_CIRCLE_CV_COUNT + 2; i++) c->knot[i] = i;
  PlaceNurbsInFrame(c, &s->frame, s->a);
  return 1;
}

int32_t TestCircleCommand(void) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  if (!GetCircleInput(&s, NULL, NULL, 0)) return 0;
  AF_NURB c;
  // On failure TestCircleNurbs has already released its curve; on success the caller frees it.
  if (!TestCircleNurbs(&s, &c)) return 0;
  AddNurbsCurve(&c);
  FreeNurbsCurve(&c);
  FlushAllViewports();
  return 1;
}
