/* ag_crv_offset_pick.cpp: a planar curve offset toward a user's pick (the
 * side taken from where the pick lies against the tangent at its foot),
 * optionally closed into the planar face between the curve and its
 * offset; and the centre of a fillet arc between two picked curves, the
 * crossing of the two offsets nearest the picks.  The offset itself is
 * ag_crv_off's. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_pick.h"

/* The plane record (normal, point) of the curve: the given one, or the
 * curve's own (a 2D curve lies in z = 0, normal +z).  0, or -1 when the
 * curve is not planar or degenerate. */
static int offpick_plane(AG_CURVE *crv, const double *plane, double *rec) {
  for (int k = 0; k < 6; k++) rec[k] = 0.0;
  if (plane) {
    for (int k = 0; k < 6; k++) rec[k] = plane[k];
    return 0;
  }
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  const int planar = ag_crv_planar_tol(crv, tol, tol, rec + 3, rec);
  if (planar == 0 || planar == -2) return -1;
  if (crv->dim == 2 && ag_v_len2(rec, 3) == 0.0) rec[2] = 1.0;
  return 0;
}

/* The offset side and distance for the pick: the foot's tangent (the
 * left one at a joint when the pick lies nearer that way).  0, or -1 when
 * the pick cannot be projected or the curve evaluated. */
static int offpick_side(AG_CURVE *crv, const double *N, double d, const double *pick, int *side,
                        double *dist) {
  const int dim = crv->dim;
  double t = 0.0, P[3] = {0.0, 0.0, 0.0}, T[3] = {0.0, 0.0, 0.0};
  int status = 0;
  if (!ag_crv_pt_proj(crv, pick, &t, &status)) return -1;
  const int at = ag_eval1_geom(t, crv, 0, P, T, nullptr);
  if (at < 0) return -1;
  if (at > 0) {
    double TL[3] = {0.0, 0.0, 0.0}, A[3], B[3];
    if (ag_eval1_geom(t, crv, -1, nullptr, TL, nullptr) >= 0) {
      ag_v_sub(P, TL, A, dim);
      ag_v_add(P, T, B, dim);
      if (ag_v_dist2(pick, A, dim) < ag_v_dist2(pick, B, dim)) ag_v_copy(TL, T, dim);
    }
  }
  double V[3] = {0.0, 0.0, 0.0}, W[3];
  ag_v_sub(pick, P, V, dim);
  const double len = ag_v_len(V, 3);
  *dist = d != 0.0 ? d : len;
  if (len > 0.0) ag_v_scale(1.0 / len, V, V, 3);
  ag_v_cross(T, V, W);
  *side = ag_v_dot(W, N, 3) < 0.0 ? 1 : 0;
  return 0;
}

/* The size of the curve for its offset's fit: the diagonal of the box of
 * its pieces' end points, at least the distance and 1. */
static double offpick_size(AG_CURVE *crv, double dist) {
  const int dim = crv->dim;
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs && bs; i++, bs = bs->next)
    for (int e = 0; e < 2; e++) {
      double P[3] = {0.0, 0.0, 0.0};
      ag_bs_end_pt(bs, e, P);
      for (int k = 0; k < dim; k++) {
        if ((i == 0 && e == 0) || P[k] < lo[k]) lo[k] = P[k];
        if ((i == 0 && e == 0) || P[k] > hi[k]) hi[k] = P[k];
      }
    }
  double diag2 = 0.0;
  for (int k = 0; k < dim; k++) diag2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
  return fmax(1.0, fmax(sqrt(diag2), fabs(dist)));
}

int ag_crv_offset_pick(AG_OB *ob, const double *plane, double d, const double *pick,
                       int project, int face, AG_OB **result) {
  if (!result) return AG_OFFPICK_NULL_OUT;
  *result = nullptr;
  if (!ob || !pick) return AG_OFFPICK_NULL_OB;
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(ob, &crv) != 0 || !crv) return AG_OFFPICK_NOT_CURVE;
  ag_crv_simplify(crv);
  ag_crv_split_at_knots(crv, 1);
  double rec[6], dist = 0.0;
  int side = 0, code = 0;
  AG_OFFCRV_REC *orec = nullptr;
  AG_CURVE *off = nullptr;
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  if (offpick_plane(crv, plane, rec) != 0) {
    code = AG_OFFPICK_NOT_PLANAR;
  } else if (offpick_side(crv, rec, d, pick, &side, &dist) != 0) {
    code = AG_OFFPICK_NO_PICK;
  } else {
    AG_OFFSEG *head = ag_bld_offseg(nullptr, AG_OFFSEG_HEAD, nullptr, nullptr, 0.0, 0.0, nullptr,
                                    nullptr, 0.0, 0.0);
    // Lines and arcs offset exactly; freeform pieces are fitted to a
    // relative 1e-12 of the curve's size, so that the preview and the
    // result keep to the true offset distance far below any modelling
    // tolerance.
    const double fit = AG_OFFPICK_FIT_TOL * offpick_size(crv, dist);
    orec = head ? ag_bld_offcrv_rec(rec, side, dist, fit, head) : nullptr;
    if (!orec && head) ag_db_offseg_ring(&head);
    int status = 0;
    off = orec ? ag_crv_off(crv, orec, &status) : nullptr;
    if (!off) code = AG_OFFPICK_OFFSET_FAILED;
  }
  if (!code) {
    if (project) ag_crv_off_plane(off, orec);
    ag_crv_set_start(0.0, off);
    ag_crv_set_form(off);
    if (face) {
      int status = 0;
      AG_FACE *f = ag_face_planar_2crv(crv, off, tol, tol, &status);
      if (f && status != 0) ag_db_face(&f);
      ag_db_crv(&off);
      if (f) {
        *result = f;
      } else {
        code = AG_OFFPICK_FACE_FAILED;
      }
    } else {
      *result = off;
    }
  }
  if (orec) ag_db_offcrv_rec(&orec);
  ag_db_crv(&crv);
  return code;
}

/* ------------------------------------------------------------------------
 * Fillet centre
 * ------------------------------------------------------------------------ */
/* The foot of Q on the curve made of ob: its parameter and point.  0, or
 * -1 when it cannot be had. */
static int offpick_foot(AG_CURVE *crv, const double *Q, double *t, double *P) {
  int status = 0;
  if (!ag_crv_pt_proj(crv, Q, t, &status)) return -1;
  return ag_eval1_geom(*t, crv, 1, P, nullptr, nullptr) < 0 ? -1 : 0;
}

int ag_crvs_fillet_centre(AG_OB *A, AG_OB *B, const double *plane, double r,
                          const double *pickA, const double *pickB, double *centre, double *sA,
                          double *sB) {
  if (!centre || !sA || !sB) return AG_OFFPICK_NULL_OUT;
  AG_OB *offA = nullptr, *offB = nullptr;
  int code = ag_crv_offset_pick(A, plane, r, pickB, 0, 0, &offA);
  if (code) return code;
  code = ag_crv_offset_pick(B, plane, r, pickA, 0, 0, &offB);
  if (code) {
    ag_ob_delete(&offA);
    return code;
  }
  AG_CURVE *ca = nullptr, *cb = nullptr;
  ag_ob_to_crv(A, &ca);
  ag_ob_to_crv(B, &cb);
  double small = AG_TOL_SMALL;
  ag_tol_small(&small);
  AG_XCC_HEADER *x = ag_bld_xcch(static_cast<AG_CURVE *>(offA), static_cast<AG_CURVE *>(offB),
                                 small, nullptr);
  int status = 0;
  if (x) ag_xcc_eps(x, &status);
  if (!x || status != 0 || !x->ccxd0 || !ca || !cb) {
    code = AG_FILLET_CENTRE_APART;
  } else {
    // The crossing whose tangent points lie nearest the picks; the first of
    // equal scores.
    double best = 1e300;
    code = AG_FILLET_CENTRE_NONE;
    const int dim = ca->dim;
    for (AG_CCXD *p = x->ccxd0; p; p = p->next == x->ccxd0 ? nullptr : p->next) {
      double M[3] = {0.0, 0.0, 0.0}, PA[3], PB[3], ta = 0.0, tb = 0.0;
      for (int k = 0; k < dim; k++) M[k] = 0.5 * (p->A[k] + p->B[k]);
      if (offpick_foot(ca, M, &ta, PA) || offpick_foot(cb, M, &tb, PB)) continue;
      const double score = ag_v_dist2(PA, pickA, dim) + ag_v_dist2(PB, pickB, dim);
      if (score < best) {
        best = score;
        ag_v_copy(M, centre, dim);
        *sA = ta;
        *sB = tb;
        code = 0;
      }
    }
  }
  if (x) ag_db_xcch(&x);
  ag_db_crv(&ca);
  ag_db_crv(&cb);
  ag_ob_delete(&offA);
  ag_ob_delete(&offB);
  return code;
}
