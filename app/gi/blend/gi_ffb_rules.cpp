// gi_ffb_rules.cpp: the five section rules of the face-face blend ffb.
// Each fills the end control points of a Bezier section so that it leaves
// both faces tangentially with the faces' normal curvature in its leaving
// direction; they differ in that direction and in the end tangents'
// lengths.  "Natural" only corrects the ends of the sweep's own section.
#include <math.h>
#include <string.h>

#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_topo.h"
#include "gi/gi_blend.h"
#include "gi_blend_vec.h"

const char *const GI_FfbRuleWords[GI_FFB_RULE_COUNT] = {"PLanar", "PErpendicular", "Chord", "Smooth", "Natural"};
const GI_FfbRuleFn GI_FfbRules[GI_FFB_RULE_COUNT] = {GI_FfbShapePlanar, GI_FfbShapePerpendicular, GI_FfbShapeChord,
                                                      GI_FfbShapeSmooth, GI_FfbShapeNatural};

// The share of the chord the first three rules give each end tangent.
static const double GI_FFB_HANDLE = 0.25;

static bool Unit(double v[3]) { return GI_BlendUnit(v, v); }

// The section's control point i (non-rational: 3 doubles, else the stride).
static double *Cv(AF_NURB *s, int i) { return s->cv + (size_t)i * (s->dim + s->is_rat); }

// The end sections stay as made or picked while the sweep runs.
static bool IsEndSection(const GI_FfbContext *ctx, double t1, double t2) {
  if (!ctx->inSweep) return false;
  return (t1 == ctx->chain[0].start && t2 == ctx->chain[1].start) ||
         (t1 == ctx->chain[0].end && t2 == ctx->chain[1].end);
}

// CV2 and CV(n-3) from the faces' normal curvature in the leaving
// directions V1 at chain 1 and V2 at chain 2; a failed evaluation leaves
// the point as it was.
static void SetEndCurvatures(AF_NURB *s, AG_FACE *f1, const double uv1[2], const double V1[3], AG_FACE *f2,
                             const double uv2[2], const double V2[3]) {
  const int n = s->cv_count;
  double k[3];
  if (f1 && GI_SrfDirectionCurvature(f1->srf, uv1, V1, k) >= 0)
    AF_SetBezierEndCurvature(3, s->order, Cv(s, 0), Cv(s, 1), k, Cv(s, 2));
  if (f2 && GI_SrfDirectionCurvature(f2->srf, uv2, V2, k) >= 0)
    AF_SetBezierEndCurvature(3, s->order, Cv(s, n - 1), Cv(s, n - 2), k, Cv(s, n - 3));
}

// Both ends and their tangent points from the leaving directions.
static void SetEnds(AF_NURB *s, const double P1[3], const double V1[3], const double P2[3], const double V2[3],
                    double h) {
  const int n = s->cv_count;
  for (int k = 0; k < 3; k++) {
    Cv(s, 0)[k] = P1[k];
    Cv(s, n - 1)[k] = P2[k];
    Cv(s, 1)[k] = P1[k] + h * V1[k];
    Cv(s, n - 2)[k] = P2[k] + h * V2[k];
  }
}

static double Handle(const double P1[3], const double P2[3]) {
  const double d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
  return GI_FFB_HANDLE * sqrt(GI_BlendDot(d, d));
}

void GI_FfbShapePlanar(GI_FfbContext *ctx, double t1, double t2, AF_NURB *s) {
  GI_FfbBoundary b[2];
  if (!ctx || !s || s->cv_count < 6 || IsEndSection(ctx, t1, t2) || GI_FfbBoundaryData(ctx, t1, t2, b) != 0) return;
  double D[3], A[3], T2[3], V[2][3];
  for (int k = 0; k < 3; k++) D[k] = b[1].P[k] - b[0].P[k];
  if (!Unit(D)) return;
  memcpy(T2, b[1].T, sizeof T2);
  if (GI_BlendDot(b[0].T, T2) < 0)
    for (int k = 0; k < 3; k++) T2[k] = -T2[k];
  for (int k = 0; k < 3; k++) A[k] = b[0].T[k] + T2[k];
  if (!Unit(A)) return;
  const double da = GI_BlendDot(D, A);
  for (int k = 0; k < 3; k++) A[k] -= da * D[k];
  if (!Unit(A)) return;
  for (int i = 0; i < 2; i++) {
    GI_BlendCross(A, b[i].N, V[i]);
    if (!Unit(V[i])) return;
    if (GI_BlendDot(V[i], b[i].B) < 0)
      for (int k = 0; k < 3; k++) V[i][k] = -V[i][k];
  }
  SetEnds(s, b[0].P, V[0], b[1].P, V[1], Handle(b[0].P, b[1].P));
  SetEndCurvatures(s, b[0].face, b[0].uv, V[0], b[1].face, b[1].uv, V[1]);
}

void GI_FfbShapePerpendicular(GI_FfbContext *ctx, double t1, double t2, AF_NURB *s) {
  GI_FfbBoundary b[2];
  if (!ctx || !s || s->cv_count < 6 || IsEndSection(ctx, t1, t2) || GI_FfbBoundaryData(ctx, t1, t2, b) != 0) return;
  SetEnds(s, b[0].P, b[0].B, b[1].P, b[1].B, Handle(b[0].P, b[1].P));
  SetEndCurvatures(s, b[0].face, b[0].uv, b[0].B, b[1].face, b[1].uv, b[1].B);
}

// The chain curve's point at the sweep parameter itself, with the face of
// the member there and the surface (u, v) and unit normal of the point.
static bool ChainPoint(GI_FfbContext *ctx, int i, double t, double P[3], AG_FACE **face, double uv[2],
                       double N[3]) {
  GI_FfbChainEdge *e = GI_FfbMemberAt(&ctx->chain[i], t, NULL);
  if (!e || !e->face || ag_eval1_0(t, ctx->chain[i].curve, P) < 0) return false;
  *face = e->face;
  if (ag_pt_srf_param(e->face->srf, P, 0, uv) < 0) return false;
  return ag_eval2_nrm(uv[0], uv[1], e->face->srf, 0, N) >= 0;
}

void GI_FfbShapeChord(GI_FfbContext *ctx, double t1, double t2, AF_NURB *s) {
  if (!ctx || !s || s->cv_count < 6 || IsEndSection(ctx, t1, t2)) return;
  double P[2][3], uv[2][2], N[2][3], W[2][3];
  AG_FACE *face[2] = {NULL, NULL};
  const double ts[2] = {t1, t2};
  for (int i = 0; i < 2; i++)
    if (!ChainPoint(ctx, i, ts[i], P[i], &face[i], uv[i], N[i])) return;
  for (int i = 0; i < 2; i++) {
    const int j = 1 - i;
    double d[3];
    for (int k = 0; k < 3; k++) d[k] = P[j][k] - P[i][k];
    const double dn = GI_BlendDot(d, N[i]);
    for (int k = 0; k < 3; k++) W[i][k] = d[k] - dn * N[i][k];
    if (!Unit(W[i])) return;
  }
  SetEnds(s, P[0], W[0], P[1], W[1], Handle(P[0], P[1]));
  SetEndCurvatures(s, face[0], uv[0], W[0], face[1], uv[1], W[1]);
}

void GI_FfbShapeSmooth(GI_FfbContext *ctx, double t1, double t2, AF_NURB *s) {
  GI_FfbBoundary b[2];
  if (!ctx || !s || s->cv_count < 6 || IsEndSection(ctx, t1, t2) || GI_FfbBoundaryData(ctx, t1, t2, b) != 0) return;
  const int n = s->cv_count;
  double Dir[2][3], Kd[2][3], kv[2][3], U[2][3];
  for (int i = 0; i < 2; i++) {
    double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    if (ag_eval2_2(b[i].uv[0], b[i].uv[1], b[i].face->srf, P, Su, Sv, Suu, Suv, Svv) < 0) return;
    const bool v = fabs(GI_BlendDot(Su, b[i].B)) <= fabs(GI_BlendDot(Sv, b[i].B));
    memcpy(Dir[i], v ? Sv : Su, sizeof Dir[i]);
    memcpy(Kd[i], v ? Svv : Suu, sizeof Kd[i]);
    if (GI_BlendDot(Dir[i], b[i].B) < 0)
      for (int k = 0; k < 3; k++) Dir[i][k] = -Dir[i][k];
  }
  if (!ctx->inSweep)
    for (int k = 0; k < 3; k++) {
      Cv(s, 0)[k] = b[0].P[k];
      Cv(s, n - 1)[k] = b[1].P[k];
    }
  for (int i = 0; i < 2; i++) {
    double T[3];
    if (AF_EvCurvature(3, Dir[i], Kd[i], T, kv[i]) < 0) return;
    memcpy(U[i], Dir[i], sizeof U[i]);
    if (!Unit(U[i])) return;
  }
  double q[12];
  memcpy(q, Cv(s, 0), 3 * sizeof(double));
  memcpy(q + 9, Cv(s, n - 1), 3 * sizeof(double));
  AF_CubicBezierFromEndTangents(3, q, U[0], q + 9, U[1], q + 3, q + 6);
  AF_BEZIER Q = {3, 0, 4, q};
  double P[3], D0[3], D1[3];
  if (AF_EvBezier1Der(&Q, 0.0, P, D0) != 0 || AF_EvBezier1Der(&Q, 1.0, P, D1) != 0) return;
  for (int k = 0; k < 3; k++) {
    D0[k] *= 0.5;
    D1[k] *= 0.5;
  }
  AF_BezierCv1FromDer(3, s->order, Cv(s, 0), D0, Cv(s, 1));
  AF_BezierCv1FromDer(3, s->order, Cv(s, n - 1), D1, Cv(s, n - 2));
  AF_SetBezierEndCurvature(3, s->order, Cv(s, 0), Cv(s, 1), kv[0], Cv(s, 2));
  AF_SetBezierEndCurvature(3, s->order, Cv(s, n - 1), Cv(s, n - 2), kv[1], Cv(s, n - 3));
}

void GI_FfbShapeNatural(GI_FfbContext *ctx, double t1, double t2, AF_NURB *s) {
  if (!ctx || !s || s->cv_count < 6 || IsEndSection(ctx, t1, t2)) return;
  const int n = s->cv_count;
  double E[2][3];
  for (int k = 0; k < 3; k++) {
    E[0][k] = Cv(s, 1)[k] - Cv(s, 0)[k];
    E[1][k] = Cv(s, n - 2)[k] - Cv(s, n - 1)[k];
  }
  double P[2][3], uv[2][2], N[2][3];
  AG_FACE *face[2] = {NULL, NULL};
  const double ts[2] = {t1, t2};
  for (int i = 0; i < 2; i++) {
    if (!ChainPoint(ctx, i, ts[i], P[i], &face[i], uv[i], N[i])) return;
    const double en = GI_BlendDot(E[i], N[i]);
    for (int k = 0; k < 3; k++) E[i][k] -= en * N[i][k];
  }
  for (int k = 0; k < 3; k++) {
    Cv(s, 1)[k] = Cv(s, 0)[k] + E[0][k];
    Cv(s, n - 2)[k] = Cv(s, n - 1)[k] + E[1][k];
  }
  SetEndCurvatures(s, face[0], uv[0], E[0], face[1], uv[1], E[1]);
}
