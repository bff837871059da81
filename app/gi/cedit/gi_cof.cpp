// gi_cof.cpp: the curves that lie on faces: cof interpolates picked face
// points in the surface's parameter plane and maps the curve back on to
// the surface, cofoff offsets a curve on a face within the face,
// flowline gives the iso-parameter curves through a face point, and cbf
// the four cubics between two face points tangent to their faces.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_cubic.h"
#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_spline.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcs.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_cedit.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

double g_CofoffDistance = 1.0;

static void DeleteOb(AG_OB **ob) {
  if (*ob) ag_ob_delete(ob);
  *ob = NULL;
}

// The unit parameter-plane direction at (u, v) of the surface for the
// 3-D direction D.  Returns 0; -1 when it cannot be had.
static int32_t DirectionToUv(AG_SURFACE *srf, const double uv[2], const double D[3], double g[2]) {
  double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
  if (ag_eval2_2(uv[0], uv[1], srf, P, Su, Sv, Suu, Suv, Svv) < 0) return -1;
  return ag_srf_dir_to_uv(D, 0.0, Su, Sv, Suu, Suv, Svv, g) < 0 ? -1 : 0;
}

// ---- cof ----

// A further point on the face, Enter ending the points.  Returns 0 with
// (u, v) and the point; 1 Enter; -2 cancelled or failed.
static int32_t NextFacePoint(AG_OB *face, double uv[2]) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "to point";
  gp.mode = GP_MODE_OBJECT;
  gp.object = face;
  gp.flags |= GP_ENTER;
  const int32_t r = GetPoint(&gp);
  if (r == PICK_ENTER) return GI_ENTER;
  if (r != PICK_POINT) return GI_CANCEL;
  uv[0] = gp.surface_u;
  uv[1] = gp.surface_v;
  return GI_OK;
}

static int32_t Cof(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return 0;
  AG_FACE *face = (AG_FACE *)go.picked;
  GI_HighlightObject(face);
  const double d = GI_DistanceTolerance();
  // The (u, v) of every point, the start first.
  double uv[GI_COF_MAX_POINTS][2];
  double P0[3], N[3], D0[3];
  if (GI_GetPointOnObjectDefault("From point", face, uv[0], P0) != 0) return 0;
  if (ag_eval2_pt_nrm(uv[0][0], uv[0][1], face->srf, 0, P0, N) < 0) return 0;
  if (GI_GetDirection(0, P0, 0, 0, D0) != 0) return 0;
  double g0[2], ge[2];
  if (DirectionToUv(face->srf, uv[0], D0, g0) != 0) return 0;
  int32_t n = 1;
  while (n < GI_COF_MAX_POINTS) {
    const int32_t r = NextFacePoint(face, uv[n]);
    if (r == GI_ENTER) break;
    if (r != GI_OK) return 0;
    n++;
  }
  if (n < 2) return 0;
  double Pe[3], De[3];
  if (ag_eval2_pt_nrm(uv[n - 1][0], uv[n - 1][1], face->srf, 0, Pe, N) < 0) return 0;
  if (!AF_PointsCoincide(3, Pe, P0, d * d)) {
    double dir[3];
    if (GI_GetDirection(0, Pe, 0, 0, dir) != 0) return 0;
    for (int i = 0; i < 3; i++) De[i] = -dir[i];
  } else {
    // Closed: it ends where it starts, in the start's direction, in the
    // parameter plane too.
    memcpy(Pe, P0, sizeof Pe);
    memcpy(De, D0, sizeof De);
    uv[n - 1][0] = uv[0][0];
    uv[n - 1][1] = uv[0][1];
  }
  if (DirectionToUv(face->srf, uv[n - 1], De, ge) != 0) return 0;
  AG_CP_LIST *cpl = NULL;
  if (ag_con_cp_list(2, n, &uv[0][0], &cpl) != 0 || !cpl) return 0;
  int status = 0;
  AG_SPLINE *pbs = ag_crv_cub_cpl(cpl, g0, 2, ge, 2, &status);
  AG_OB *list = cpl;
  DeleteOb(&list);
  if (!pbs) return 0;
  double dom[2];
  AG_SPLINE *bs = NULL;
  if (ag_domain(pbs, dom) >= 0)
    ag_crv_from_pcrv(pbs, face->srf, dom[0], P0, D0, dom[1], Pe, De, d, GI_COF_FIT_DEPTH, &bs);
  AG_OB *p = pbs;
  DeleteOb(&p);
  if (!bs) return 0;
  AG_OB *add = ag_crv_from_bs(bs);
  if (!add) {
    AG_OB *b = bs;
    DeleteOb(&b);
    return 0;
  }
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_CofCommand(void) { return GI_RunAction(Cof); }

// ---- cofoff ----

// The distance from S to the curve (its nearest point); -1 when it cannot
// be found.
static double DistanceToCurve(AG_OB *crv, const double S[3]) {
  double t = 0.0, Q[3];
  if (ag_pt_crv_param(crv, S, 0, &t) != 0 || ag_eval1_0(t, crv, Q) < 0) return -1.0;
  return sqrt(AF_DistanceSquared(3, S, Q));
}

// A face point at least 2d from the curve, asked again after "Point is
// too close to curve".  Returns 0 with S and its distance; -2 cancelled.
static int32_t FarFacePoint(const char *prompt, AG_FACE *face, AG_OB *c3, double d, double S[3],
                            double *dist) {
  for (;;) {
    double uv[2];
    if (GI_GetPointOnObjectDefault(prompt, face, uv, S) != 0) return GI_CANCEL;
    *dist = DistanceToCurve(c3, S);
    if (*dist < 0.0) return GI_CANCEL;
    if (*dist >= 2.0 * d) return GI_OK;
    GI_Printf("Point is too close to curve");
  }
}

// The trimmed edge that owns the curve when it is an edge of the face (its
// own or its twin's face is the face); null otherwise.
static AG_TEDGE *EdgeOfFace(AG_OB *crv, AG_FACE *face) {
  if (ag_type(crv) != AG_ID_CURVE) return NULL;
  AG_OB *owner = ((AG_CURVE *)crv)->owner;
  if (!owner || ag_type(owner) != AG_ID_TEDGE) return NULL;
  AG_TEDGE *te = (AG_TEDGE *)owner;
  if (te->owner && te->owner->owner == face) return te;
  if (te->twin && te->twin->owner && te->twin->owner->owner == face) return te;
  return NULL;
}

// The curve's parameter curve pc on the face's surface and its image c3
// on the surface.  Returns 0; -1 (nothing left) when either is missing.
static int32_t CurveOnFace(AG_OB *crv, AG_FACE *face, double d, AG_CURVE **pc, AG_CURVE **c3) {
  *pc = *c3 = NULL;
  double dom[2];
  if (ag_domain(crv, dom) < 0) return -1;
  AG_SPLINE *pbs = NULL, *bs = NULL;
  ag_pcrv_from_crv(face, crv, dom[0], NULL, NULL, dom[1], NULL, NULL, d / 2, GI_COFOFF_FIT_DEPTH, &pbs);
  if (!pbs || !(*pc = ag_crv_from_bs(pbs))) {
    ag_db_bs(&pbs);
    return -1;
  }
  if (ag_domain(*pc, dom) >= 0)
    ag_crv_from_pcrv(*pc, face->srf, dom[0], NULL, NULL, dom[1], NULL, NULL, d, GI_COFOFF_FIT_DEPTH, &bs);
  if (!bs || !(*c3 = ag_crv_from_bs(bs))) {
    ag_db_bs(&bs);
    ag_db_crv(pc);
    return -1;
  }
  return 0;
}

// The prompt's room for its option word.
static const size_t GI_COFOFF_OPTIONS_SIZE = 16;

static int32_t CofoffOn(AG_OB *crv, AG_FACE *face, AG_CURVE *pc, AG_CURVE *c3, double d) {
  if (g_CofoffDistance < 2.0 * d) g_CofoffDistance = 2.0 * d;
  const int32_t defaultMode = g_CofoffDistance != 2.0 * d ? 1 : 0;
  AG_TEDGE *te = EdgeOfFace(crv, face);
  double S[3] = {0, 0, 0}, dist = 0.0;
  int side = 0;
  char options[GI_COFOFF_OPTIONS_SIZE] = "Through";
  double g = g_CofoffDistance;
  if (!te) {
    if (FarFacePoint("Side to offset", face, c3, d, S, &dist) != GI_OK) return 0;
    const int32_t r =
        GI_GetDistanceEx("Distance", NULL, GI_BOUND_STRICT, 2.0 * d, GI_BOUND_NONE, 0.0, 0, defaultMode, options, &g);
    if (r == GI_OPTION) {
      side = 2;
      g = dist;
    } else if (r == GI_OK) {
      side = ag_pt_side_crv_face(face, c3, pc, S);
    } else {
      return 0;
    }
  } else {
    const int32_t r =
        GI_GetDistanceEx("Distance", NULL, GI_BOUND_STRICT, 2.0 * d, GI_BOUND_NONE, 0.0, 0, defaultMode, options, &g);
    if (r == GI_OPTION) {
      if (FarFacePoint("Through point", face, c3, d, S, &dist) != GI_OK) return 0;
      g = dist;
    } else if (r != GI_OK) {
      return 0;
    }
    side = face->flipnorm != te->revedge ? 1 : 0;
  }
  g_CofoffDistance = g;
  int empty = 0, code = 0;
  AG_OB *off = ag_crv_face_offset(face, c3, pc, side, side == 2 ? S : NULL, g, d, &empty, &code);
  if (code != 0) {
    DeleteOb(&off);
    return 0;
  }
  if (empty || !off) {
    DeleteOb(&off);
    return 1;
  }
  return GI_AddObject(&off, 0) == 0;
}

static int32_t Cofoff(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_KIND_CURVE;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *crv = (AG_OB *)go.picked;
  GI_HighlightObject(crv);
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return 0;
  AG_FACE *face = (AG_FACE *)go.picked;
  GI_HighlightObject(face);
  const double d = GI_DistanceTolerance();
  AG_CURVE *pc = NULL, *c3 = NULL;
  if (CurveOnFace(crv, face, d, &pc, &c3) != 0) return 0;
  const int32_t done = CofoffOn(crv, face, pc, c3, d);
  ag_db_crv(&c3);
  ag_db_crv(&pc);
  return done;
}

int32_t GI_CofoffCommand(void) { return GI_RunAction(Cofoff); }

// ---- flowline ----

// The curve's pieces as curves of one piece each into out from *count on
// (room for room curves; what does not fit stays in one curve); the
// emptied curve is deleted.
static void SplitIntoPieces(AG_CURVE *crv, AG_OB **out, int32_t *count, int32_t room) {
  AG_SPLINE *bs = crv->bs0;
  const int n = crv->nbs;
  crv->bs0 = crv->bs = NULL;
  crv->nbs = 0;
  ag_db_crv(&crv);
  for (int i = 0; i < n && bs; i++) {
    AG_SPLINE *next = bs->next == bs ? NULL : bs->next;
    if (*count == room - 1 || !next) {
      // The last slot (or the last piece) takes the rest of the ring.
      out[(*count)++] = ag_crv_from_bs(bs);
      return;
    }
    bs->prev->next = next;
    next->prev = bs->prev;
    bs->next = bs->prev = bs;
    out[*count] = ag_crv_from_bs(bs);
    if (!out[*count]) {
      AG_OB *o = bs;
      DeleteOb(&o);
    } else {
      (*count)++;
    }
    bs = next;
  }
}

// The most curves flowline adds.
static const int32_t GI_FLOWLINE_MAX_CURVES = 256;

static int32_t Flowline(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return 0;
  AG_FACE *face = (AG_FACE *)go.picked;
  GI_HighlightObject(face);
  double uv[2], P[3];
  if (GI_GetPointOnObjectDefault(NULL, face, uv, P) != 0) return 0;
  int status = 0;
  AG_CURVE *cu = ag_crv_uface(uv[0], face->srf, face->ob, &status);
  if (!cu) {
    GI_Printf("\nDebug Info: %s=%d (%s line %d)", "ag_crv_uface", status, "gi_crv", 2418);
    return 0;
  }
  AG_CURVE *cv = ag_crv_vface(uv[1], face->srf, face->ob, &status);
  if (!cv) {
    ag_db_crv(&cu);
    GI_Printf("\nDebug Info: %s=%d (%s line %d)", "ag_crv_uface", status, "gi_crv", 2426);
    return 0;
  }
  GI_UnhighlightObject(face);
  AG_OB *curves[GI_FLOWLINE_MAX_CURVES];
  int32_t count = 0;
  if (ag_ob_count(cu) + ag_ob_count(cv) >= 3) {
    SplitIntoPieces(cu, curves, &count, GI_FLOWLINE_MAX_CURVES / 2);
    SplitIntoPieces(cv, curves, &count, GI_FLOWLINE_MAX_CURVES);
  } else {
    curves[count++] = cu;
    curves[count++] = cv;
  }
  return GI_AddObjects(&count, curves) == 0;
}

int32_t GI_FlowlineCommand(void) { return GI_RunAction(Flowline); }

// ---- cbf ----

// The unit projection of V into the plane of the unit normal N.  Returns
// 0; -1 when V lies along N.
static int32_t InTangentPlane(const double V[3], const double N[3], double T[3]) {
  const double k = AF_DotProduct(3, V, N);
  for (int i = 0; i < 3; i++) T[i] = V[i] - k * N[i];
  return AF_VectorLengthSquared(3, T) > 0.0 && AF_UnitVector(3, T, T) == 0 ? 0 : -1;
}

static int32_t Cbf(void) {
  double P0[3], P1[3], uv0[2], uv1[2], N0[3], N1[3];
  AG_FACE *f0 = NULL, *f1 = NULL;
  if (GI_GetPointOnFace(NULL, 0, P0, &f0, uv0) != 0 || !f0) return 0;
  if (ag_eval2_nrm(uv0[0], uv0[1], f0->srf, 0, N0) < 0) return 0;
  if (GI_GetPointOnFace(NULL, 0, P1, &f1, uv1) != 0 || !f1) return 0;
  if (ag_eval2_nrm(uv1[0], uv1[1], f1->srf, 0, N1) < 0) return 0;
  double V[3], T0[3], T1[3];
  for (int i = 0; i < 3; i++) V[i] = P1[i] - P0[i];
  if (InTangentPlane(V, N0, T0) != 0 || InTangentPlane(V, N1, T1) != 0) return 0;
  const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  AG_OB *curves[4] = {NULL, NULL, NULL, NULL};
  for (int k = 0; k < 4; k++) {
    double cv[4][3], a[3], b[3];
    for (int i = 0; i < 3; i++) {
      a[i] = signs[k][0] * T0[i];
      b[i] = signs[k][1] * T1[i];
    }
    memcpy(cv[0], P0, sizeof P0);
    memcpy(cv[3], P1, sizeof P1);
    AG_SPLINE *bs = NULL;
    if (AF_CubicBezierFromEndTangents(3, P0, a, P1, b, cv[1], cv[2]) != 0 ||
        AF_ConvertBezierToAG_SPLINE(3, 0, 4, &cv[0][0], &bs) != 0 || !bs || !(curves[k] = ag_crv_from_bs(bs))) {
      ag_db_bs(&bs);
      for (AG_OB *&c : curves) DeleteOb(&c);
      return 0;
    }
  }
  int32_t count = 4;
  return GI_AddObjects(&count, curves) == 0;
}

int32_t GI_CbfCommand(void) { return GI_RunAction(Cbf); }
