/* ag_face_dir_side.cpp: on which side of a face a direction at a boundary
 * crossing points, against one reference direction, an edge sector, or
 * the other face of a tangential crossing; first-order ties are settled
 * by normal curvatures.  Evaluation of faces is in ag_face_eval.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_face_side.h"

namespace {

/* One run of a side test: its routine id for the error hook, the
 * caller's status word, and whether an error was reported already. */
struct SideRun {
  int routine;
  int *status;
  int failed;
};

int side_fail(SideRun &r, int error) {
  if (!r.failed) ag_error_hook(r.routine, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, r.status);
  r.failed = 1;
  return 0;
}

/* (a x b) . c */
double side_trip(const double *a, const double *b, const double *c) {
  return ag_v_triple(c, a, b);
}

/* F's unit normal at pF; false after AG_SIDE_ERR_EVAL. */
bool side_normal(SideRun &r, AG_FACE *F, const double *pF, double *n) {
  double P[3];
  if (pF && ag_eval_face_pn(pF[0], pF[1], F, P, n) >= 0) return true;
  side_fail(r, AG_SIDE_ERR_EVAL);
  return false;
}

/* A point on a collapsed side has no usable normal curvature: false after
 * AG_SIDE_ERR_POLE when either given point lies on a pole. */
bool side_poles_ok(SideRun &r, AG_FACE *A, const double *pA, AG_FACE *B, const double *pB) {
  AG_FACE *faces[2] = {A, B};
  const double *pts[2] = {pA, pB};
  for (int k = 0; k < 2; k++)
    if (faces[k] && faces[k]->srf && pts[k] &&
        ag_srf_pole_code(faces[k]->srf, pts[k][0], pts[k][1]) != 0) {
      side_fail(r, AG_SIDE_ERR_POLE);
      return false;
    }
  return true;
}

/* k(G, p, v): the normal curvature of face G at p along G's N x v; false
 * after AG_SIDE_ERR_CURV. */
bool side_k(SideRun &r, AG_FACE *G, const double *p, const double *v, double *k) {
  *k = 0.0;
  if (G && G->srf && p) {
    double uv[2] = {p[0], p[1]};
    int st = 0;
    ag_srf_isect_dir(uv, v, 0, G->flipnorm, G->srf, k, &st);
    if (st == 0) return true;
  }
  side_fail(r, AG_SIDE_ERR_CURV);
  return false;
}

/* The normal curvature of face G from its frame along the parameter
 * direction of the 3D tangent T; false after AG_SIDE_ERR_POLE (no
 * parameter direction) or AG_SIDE_ERR_CURV. */
bool side_k_frame(SideRun &r, AG_FACE *G, AG_DRV_NODE *frame, const double *T, double *k) {
  *k = 0.0;
  if (!G || !frame || !frame->unext || !frame->vnext || !frame->unext->unext ||
      !frame->unext->vnext || !frame->vnext->vnext) {
    side_fail(r, AG_SIDE_ERR_POLE);
    return false;
  }
  double duv[2];
  int st = 0;
  if (ag_ssx_set_dir(T, frame->unext->P, frame->vnext->P, duv, &st) != 0 || st) {
    side_fail(r, AG_SIDE_ERR_POLE);
    return false;
  }
  st = 0;
  if (ag_ssx_tan_dir(duv[0], duv[1], G->flipnorm, frame, k, &st) != 0 || st) {
    side_fail(r, AG_SIDE_ERR_CURV);
    return false;
  }
  return true;
}

/* A curvature difference: clearly positive 1, clearly negative 0, and the
 * flag's answer within the tolerance (at_or_below: -tol itself counts as
 * clearly negative). */
int side_by_diff(double diff, int flag, bool at_or_below) {
  if (diff > AG_SIDE_CURV_TOL) return 1;
  if (!flag) return 0;
  const bool below = at_or_below ? diff <= -AG_SIDE_CURV_TOL : diff < -AG_SIDE_CURV_TOL;
  return below ? 0 : 1;
}

/* 1 when k(Y, pY, d) + k(F, pF, -d) > 0 (Y's and F's points off poles). */
int side_tangent_yf(SideRun &r, const double *d, const double *md, AG_FACE *Y, AG_FACE *F,
                    const double *pY, const double *pF) {
  double kY, kF;
  if (!side_poles_ok(r, Y, pY, F, pF) || !side_k(r, F, pF, md, &kF) ||
      !side_k(r, Y, pY, d, &kY))
    return 0;
  return kY + kF > 0.0 ? 1 : 0;
}

/* By k(X, pX, -d) - k(F, pF, -d) (X's and F's points off poles). */
int side_tail_xf(SideRun &r, int flag, const double *md, AG_FACE *X, AG_FACE *F,
                 const double *pX, const double *pF) {
  double kX, kF;
  if (!side_poles_ok(r, X, pX, F, pF) || !side_k(r, F, pF, md, &kF) ||
      !side_k(r, X, pX, md, &kX))
    return 0;
  return side_by_diff(kX - kF, flag, false);
}

}  // namespace

int ag_face_dir_side1(int flag, const double *d, const double *w, AG_FACE *X, AG_FACE *Y,
                      AG_FACE *F, const double *pX, const double *pY, const double *pF,
                      int *status) {
  if (!F) return 1;
  SideRun r = {AG_ERR_FACE_DIR_SIDE1, status, 0};
  double n[3], md[3];
  if (!side_normal(r, F, pF, n)) return 0;
  const double eps = ag_mach_eps_sqrt, s = side_trip(d, n, w);
  if (s < -eps) return 1;
  if (s > eps) return 0;
  ag_v_neg(d, md, 3);
  if (ag_v_dot(w, n, 3) <= 0.0) return side_tangent_yf(r, d, md, Y, F, pY, pF);
  return side_tail_xf(r, flag, md, X, F, pX, pF);
}

int ag_face_dir_side(int flag, const double *d, const double *e1, const double *e2,
                     AG_FACE *X, AG_FACE *Y, AG_FACE *F, const double *pX, const double *pY,
                     const double *pF, int *status) {
  if (!F) return 1;
  SideRun r = {AG_ERR_FACE_DIR_SIDE, status, 0};
  double n[3], md[3];
  if (!side_normal(r, F, pF, n)) return 0;
  ag_v_neg(d, md, 3);
  const double eps = ag_mach_eps_sqrt;
  const double a = side_trip(d, e1, e2), b = side_trip(d, n, e2), b1 = side_trip(d, n, e1);
  /* The halves a <= 0 and a > 0 differ only in the answer of their first
   * two tests; the tangential case and b1 decide alike in both. */
  const int out = a <= 0.0 ? 0 : 1;
  if (out == 0 ? b > eps : b < -eps) return out;
  if (fabs(b) <= eps) {
    if (ag_v_dot(e2, n, 3) > 0.0) return out;
    return side_tangent_yf(r, d, md, Y, F, pY, pF);
  }
  if (b1 > eps) return 0;
  if (b1 < -eps) return 1;
  return side_tail_xf(r, flag, md, X, F, pX, pF);
}

int ag_face_dir_side2(int flag, const double *d, const double *NX, const double *NY,
                      AG_FACE *X, AG_FACE *Y, AG_FACE *F, AG_DRV_NODE *fX, AG_DRV_NODE *fY,
                      const double *pF, int *status) {
  if (!F) return 1;
  SideRun r = {AG_ERR_FACE_DIR_SIDE2, status, 0};
  double n[3], md[3], TY[3], TX[3], kX, kY, kF;
  if (!side_normal(r, F, pF, n)) return 0;
  ag_v_neg(d, md, 3);
  ag_v_cross(NY, d, TY);
  ag_v_cross(d, NX, TX);
  const double eps = ag_mach_eps_sqrt;
  if (ag_v_dot(NX, NY, 3) <= 0.0) {
    /* Opposed normals: the faces meet from opposite sides. */
    if (!side_k_frame(r, Y, fY, TY, &kY) || !side_k_frame(r, X, fX, TX, &kX)) return 0;
    if (fabs(side_trip(d, n, NY)) > eps || ag_v_dot(n, NY, 3) > 0.0)
      return kY + kX < 0.0 ? 1 : 0;
    if (!side_k(r, F, pF, md, &kF)) return 0;
    if (kY + kF >= 0.0 && kY + kX <= 0.0) return 1;
    if (kY + kF < 0.0 && kY + kX >= 0.0) return 0;
    return side_by_diff(kX - kF, flag, true);
  }
  const double s = side_trip(d, n, NX);
  if (s < -eps) return 1;
  if (s > eps) return 0;
  if (!side_k(r, F, pF, md, &kF)) return 0;
  if (ag_v_dot(NX, n, 3) <= 0.0) {
    if (!side_k_frame(r, Y, fY, TY, &kY)) return 0;
    return kY + kF > 0.0 ? 1 : 0;
  }
  if (!side_k_frame(r, X, fX, TX, &kX)) return 0;
  return side_by_diff(kX - kF, flag, true);
}
