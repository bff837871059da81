// gi_blendc.cpp: the blend curves between two places: bcg2 joins the
// picked ends of two curves with the in-house curvature-continuous blend,
// blndcg2 and blndc join two points (each free, on a curve or on a face)
// with curvature- or tangent-continuous blends in every combination of
// the directions offered at the ends; bcset does nothing.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

int32_t GI_BlendHandlePoint(const double P[3], const double T[3], const double Q[3], double H[3]) {
  const double V[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
  const double L = sqrt(AF_VectorLengthSquared(3, V));
  if (L == 0.0) {
    memcpy(H, P, 3 * sizeof(double));
    return 1;
  }
  const double c = AF_DotProduct(3, V, T) / L;
  const double h = c <= 0.5 ? L : 0.5 * L / c;
  for (int i = 0; i < 3; i++) H[i] = P[i] + h * T[i];
  return 0;
}

int32_t GI_BcsetCommand(void) {
  GI_BeginAction();
  GI_EndAction();
  return 1;
}

// ---- bcg2 ----

static int32_t Bcg2(void) {
  AG_OB *ob[2] = {NULL, NULL};
  double picks[2][3];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  go.min_count = go.max_count = 2;
  go.objects = (void **)ob;
  go.points = picks;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count != 2) return 0;
  double P[2][3], T[2][3], K[2][3];
  for (int i = 0; i < 2; i++) {
    double t = 0.0, d[2];
    if (ag_pt_crv_param(ob[i], picks[i], 0, &t) != 0 || ag_domain(ob[i], d) < 0) return 0;
    // Both directions point out of their curves, into the gap.
    const int atEnd = d[1] - t <= t - d[0];
    if (ag_eval1_geom(atEnd ? d[1] : d[0], ob[i], atEnd ? -1 : 1, P[i], T[i], K[i]) < 0) return 0;
    if (!atEnd)
      for (double &c : T[i]) c = -c;
  }
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  AF_G2_BLEND_INPUT in;
  memset(&in, 0, sizeof in);
  for (int i = 0; i < 2; i++) {
    in.point[i] = P[i];
    in.tangent[i] = T[i];
    in.curvature[i] = K[i];
  }
  in.pNurb = &nurb;
  in.shape_factor = GI_G2_SHAPE_FACTOR;
  in.tangent_bias = GI_G2_TANGENT_BIAS;
  in.tangent_gain = GI_G2_TANGENT_GAIN;
  in.length_factor = GI_G2_LENGTH_FACTOR;
  in.curvature_bias = GI_G2_CURVATURE_BIAS;
  in.curvature_gain = GI_G2_CURVATURE_GAIN;
  in.reserved = GI_G2_RESERVED;
  in.tangent_adjust = in.curvature_adjust = 1;
  if (AF_G2BlendCurve(&in) != 0) {
    free(nurb.cv);
    free(nurb.knot);
    return 0;
  }
  AG_SPLINE *bs = NULL;
  const int rc = AF_ConvertNurbToAG_SPLINE(&nurb, &bs);
  free(nurb.cv);
  free(nurb.knot);
  if (rc != 0 || !bs) return 0;
  AG_OB *add = bs;
  GI_AddObject(&add, 0);
  return 1;
}

int32_t GI_Bcg2Command(void) { return GI_RunAction(Bcg2); }

// ---- blndcg2 and blndc ----

// One end of a blend: its point, the two directions it offers (the
// second the opposite way), their curvature vectors, and whether it has
// no direction.
struct BlendEnd {
  double P[3];
  double T[2][3];
  double K[2][3];
  int32_t free;
};

// A direction from the end's point into T[0] (T[1] the same); Enter makes
// the end free.  Returns 0; -2 cancelled.
static int32_t PlainDirection(BlendEnd *e) {
  const int32_t r = GI_GetDirection(0, e->P, 0, -1, e->T[0]);
  if (r == GI_ENTER) {
    e->free = 1;
    return GI_OK;
  }
  if (r != GI_OK) return GI_CANCEL;
  memcpy(e->T[1], e->T[0], sizeof e->T[0]);
  return GI_OK;
}

// The end i of a blend: the point, and on a curve its two tangents (and
// curvatures), on a face a direction asked (and the face's normal
// curvature that way), otherwise a direction asked.  Returns 0; -2
// cancelled or failed.
static int32_t AskBlendEnd(int i, const double *base, int32_t curvature, BlendEnd *e) {
  memset(e, 0, sizeof *e);
  AG_OB *ob = NULL;
  double param[2] = {0, 0};
  if (GI_GetPoint(i ? "End point" : "Start point", base, 0, e->P, &ob, param) != 0) return GI_CANCEL;
  int32_t asked = 0;
  if (ob && ag_type(ob) == AG_ID_CURVE) {
    if (ag_eval1_geom(param[0], ob, 1, e->P, e->T[0], curvature ? e->K[0] : NULL) < 0 ||
        ag_eval1_geom(param[0], ob, -1, NULL, e->T[1], curvature ? e->K[1] : NULL) < 0)
      return GI_CANCEL;
    asked = 1;
  } else if (ob && ag_type(ob) == AG_ID_FACE) {
    double N[3];
    if (ag_eval2_pt_nrm(param[0], param[1], ob, 0, e->P, N) >= 0) {
      const int32_t r = GI_GetDirection(0, e->P, 0, -1, e->T[0]);
      if (r == GI_OK) {
        if (curvature) {
          double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
          if (ag_eval2_2(param[0], param[1], ob, S, Su, Sv, Suu, Suv, Svv) < 0 ||
              AF_EvSrfNormalCurvature(Su, Sv, Suu, Suv, Svv, N, e->T[0], e->K[0]) < 0)
            return GI_CANCEL;
          memcpy(e->K[1], e->K[0], sizeof e->K[0]);
        }
        memcpy(e->T[1], e->T[0], sizeof e->T[0]);
        asked = 1;
      } else if (r != GI_ENTER) {
        return GI_CANCEL;
      }
    }
  }
  if (!asked && PlainDirection(e) != GI_OK) return GI_CANCEL;
  if (!e->free)
    for (double &c : e->T[1]) c = -c;
  return GI_OK;
}

// A kernel curve of the in-house cubic of n control points over knots.
static AG_OB *CubicCurve(int n, double (*cv)[3], const double *knots) {
  AF_NURB nurb = {3, 0, 4, n, &cv[0][0], const_cast<double *>(knots)};
  AG_SPLINE *bs = NULL;
  if (AF_ConvertNurbToAG_SPLINE(&nurb, &bs) != 0 || !bs) return NULL;
  AG_CURVE *c = ag_crv_from_bs(bs);
  if (!c) ag_db_bs(&bs);
  return c;
}

// The curvature-continuous blend of the two ends with the given
// directions; null when it cannot be made.
static AG_OB *G2Blend(const BlendEnd *e, int j, int k) {
  const double *P0 = e[0].P, *P1 = e[1].P;
  if (!e[0].free && !e[1].free) {
    const double *T0 = e[0].T[j], *T1 = e[1].T[k];
    double Q1[3], Q2[3], cv[6][3], B[3];
    if (AF_CubicBezierFromEndTangents(3, P0, T0, P1, T1, Q1, Q2) != 0) return NULL;
    for (int c = 0; c < 3; c++) {
      cv[0][c] = P0[c];
      cv[1][c] = P0[c] + GI_G2_START_LEG * (Q1[c] - P0[c]);
      cv[4][c] = P1[c] + GI_G2_END_LEG * (Q2[c] - P1[c]);
      cv[5][c] = P1[c];
    }
    // The end spans of knots 0 0 0 1 2 3 3 3 bend half as much as a
    // Bezier on the same first three points: the Bezier's third point is
    // taken twice as far from the second.
    if (AF_SetBezierEndCurvature(3, 4, cv[0], cv[1], e[0].K[j], B) != 0) return NULL;
    for (int c = 0; c < 3; c++) cv[2][c] = cv[1][c] + 2.0 * (B[c] - cv[1][c]);
    if (AF_SetBezierEndCurvature(3, 4, cv[5], cv[4], e[1].K[k], B) != 0) return NULL;
    for (int c = 0; c < 3; c++) cv[3][c] = cv[4][c] + 2.0 * (B[c] - cv[4][c]);
    static const double kKnots[8] = {0, 0, 0, 1, 2, 3, 3, 3};
    return CubicCurve(6, cv, kKnots);
  }
  static const double kBezier[6] = {0, 0, 0, 1, 1, 1};
  double cv[4][3], H[3];
  if (!e[0].free) {
    GI_BlendHandlePoint(P0, e[0].T[j], P1, H);
    for (int c = 0; c < 3; c++) {
      cv[0][c] = P0[c];
      cv[1][c] = P0[c] + GI_BLEND_HANDLE_SHARE * (H[c] - P0[c]);
      cv[3][c] = P1[c];
    }
    if (AF_SetBezierEndCurvature(3, 4, cv[0], cv[1], e[0].K[j], cv[2]) != 0) return NULL;
  } else {
    GI_BlendHandlePoint(P1, e[1].T[k], P0, H);
    for (int c = 0; c < 3; c++) {
      cv[3][c] = P1[c];
      cv[2][c] = P1[c] + GI_BLEND_HANDLE_SHARE * (H[c] - P1[c]);
      cv[0][c] = P0[c];
    }
    if (AF_SetBezierEndCurvature(3, 4, cv[3], cv[2], e[1].K[k], cv[1]) != 0) return NULL;
  }
  return CubicCurve(4, cv, kBezier);
}

// The handle length of the tangent blend at an end whose direction makes
// the cosine c with the chord of length L.
static double G1Handle(double c, double L) { return c >= 0.0 ? (2.0 - c * c) * L / 3.0 : 2.0 * L / 3.0; }

// A Bezier kernel curve of the n control points; null when it cannot be
// made.
static AG_OB *BezierCurve(int n, double (*cv)[3]) {
  AG_SPLINE *bs = NULL;
  if (AF_ConvertBezierToAG_SPLINE(3, 0, n, &cv[0][0], &bs) != 0 || !bs) return NULL;
  ag_bs_set_ctype(bs);
  AG_CURVE *c = ag_crv_from_bs(bs);
  if (!c) ag_db_bs(&bs);
  return c;
}

// The tangent-continuous blend of the two ends with the given directions.
static AG_OB *G1Blend(const BlendEnd *e, int j, int k) {
  const double *P0 = e[0].P, *P1 = e[1].P;
  if (!e[0].free && !e[1].free) {
    const double *T0 = e[0].T[j], *T1 = e[1].T[k];
    const double V[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
    const double L = sqrt(AF_VectorLengthSquared(3, V));
    double cv[4][3];
    const double h0 = L > 0.0 ? G1Handle(AF_DotProduct(3, T0, V) / L, L) : 0.0;
    const double h1 = L > 0.0 ? G1Handle(AF_DotProduct(3, T1, V) / L, L) : 0.0;
    for (int c = 0; c < 3; c++) {
      cv[0][c] = P0[c];
      cv[1][c] = P0[c] + h0 * T0[c];
      cv[2][c] = P1[c] - h1 * T1[c];
      cv[3][c] = P1[c];
    }
    return BezierCurve(4, cv);
  }
  double cv[3][3];
  memcpy(cv[0], P0, sizeof cv[0]);
  memcpy(cv[2], P1, sizeof cv[2]);
  if (!e[0].free) GI_BlendHandlePoint(P0, e[0].T[j], P1, cv[1]);
  else GI_BlendHandlePoint(P1, e[1].T[k], P0, cv[1]);
  return BezierCurve(3, cv);
}

static int32_t BlendPoints(int32_t curvature) {
  BlendEnd e[2];
  if (AskBlendEnd(0, NULL, curvature, &e[0]) != GI_OK) return 0;
  if (AskBlendEnd(1, e[0].P, curvature, &e[1]) != GI_OK) return 0;
  AG_OB *list[4] = {NULL, NULL, NULL, NULL};
  int32_t count = 0;
  if (e[0].free && e[1].free) {
    if ((list[0] = ag_line_crv(e[0].P, e[1].P, 3))) count = 1;
  } else {
    for (int j = 0; j < (e[0].free ? 1 : 2); j++)
      for (int k = 0; k < (e[1].free ? 1 : 2); k++) {
        AG_OB *c = curvature ? G2Blend(e, j, k) : G1Blend(e, j, k);
        if (c) list[count++] = c;
      }
  }
  if (count == 0) return 0;
  if (count == 1) return GI_AddObject(&list[0], 0) == 0;
  return GI_AddObjects(&count, list) == 0;
}

static int32_t Blndcg2(void) { return BlendPoints(1); }
static int32_t Blndc(void) { return BlendPoints(0); }

int32_t GI_Blndcg2Command(void) { return GI_RunAction(Blndcg2); }
int32_t GI_BlndcCommand(void) { return GI_RunAction(Blndc); }
