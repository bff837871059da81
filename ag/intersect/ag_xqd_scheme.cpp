/* ag_xqd_scheme.cpp: the angle bookkeeping shared by the quadric section
 * solvers.  A section is parametrised by the angle about a cylinder's or
 * cone's axis; the angles where it crosses knot iso-lines (and, for the
 * quartic pairs, where its two branches meet) cut it into intervals.  The
 * angles are wrapped into [0, 2 pi], merged, closed with the first one
 * plus 2 pi and validated per branch; what lies on both bounded surfaces
 * becomes curve pieces, the rest isolated points.  All arrays live in the
 * caller's work record and grow as needed. */
#include "ag_xqd_int.h"

#include <math.h>
#include <stdlib.h>

void ag_xqd_work_free(AG_XQD_WORK *w) {
  if (!w) return;
  ag_pt3_array_free(&w->pts);
  free(w->ang);
  free(w->valid[0]);
  free(w->valid[1]);
  *w = AG_XQD_WORK{};
}

int ag_xqd_reserve(AG_XQD_WORK *w, int n) {
  if (n <= w->cap) return 1;
  int cap = w->cap ? w->cap : 16;
  while (cap < n) cap *= 2;
  double *a = (double *)realloc(w->ang, sizeof(double) * (size_t)cap);
  if (!a) return 0;
  w->ang = a;
  for (int b = 0; b < 2; b++) {
    int *v = (int *)realloc(w->valid[b], sizeof(int) * (size_t)cap);
    if (!v) return 0;  // the angles keep their larger block; cap stays
    w->valid[b] = v;
  }
  w->cap = cap;
  return 1;
}

int ag_xqd_add_angle(AG_XQD_WORK *w, double a) {
  if (!ag_xqd_reserve(w, w->nang + 1)) return 0;
  w->ang[w->nang++] = a;
  return 1;
}

namespace {
/* 1 on, 0 off; *status from the inversion. */
int on_srf(AG_SURFACE *srf, const double *P, int *status) {
  double u = 0.0, v = 0.0, Q[3];
  switch (ag_srf_type(srf)) {
    case AG_SRF_PLANE:
      return ag_pt_on_pln(srf, P, &u, &v, AG_XQD_ON_TOL, status);
    case AG_SRF_CYLINDER:
      return ag_pt_on_cyl(srf, P, &u, &v, AG_XQD_ON_TOL, status);
    case AG_SRF_CONE:
      return ag_pt_on_cne(srf, P, &u, &v, AG_XQD_ON_TOL, status);
    case AG_SRF_SPHERE:
      return ag_pt_on_sph(srf, P, &u, &v, AG_XQD_ON_TOL, status);
    default:
      ag_v_copy(P, Q, 3);
      return ag_pt_on_srf_uv(srf, Q, &u, &v, AG_XQD_ON_TOL, status);
  }
}
}  // namespace

int ag_xqd_on_both(AG_SURFACE *a, AG_SURFACE *b, const double *P, int *status) {
  for (int k = 0; k < 3; k++)
    if (!isfinite(P[k])) return 0;
  const int ona = on_srf(a, P, status);
  if (*status) return -1;
  if (!ona) return 0;
  const int onb = on_srf(b, P, status);
  if (*status) return -1;
  return onb ? 1 : 0;
}

void ag_xqd_order(const double *ang, int n, int *idx) {
  for (int i = 0; i < n; i++) idx[i] = i;
  for (int i = 1; i < n; i++)  // insertion sort: stable and the lists are short
    for (int j = i; j > 0 && ang[idx[j]] < ang[idx[j - 1]]; j--) {
      const int t = idx[j];
      idx[j] = idx[j - 1];
      idx[j - 1] = t;
    }
}

int ag_xqd_sort(AG_XQD_WORK *w, const AG_XQD_OPS *ops, int *status) {
  *status = 0;
  const double two_pi = 2.0 * AG_PI;
  for (int i = 0; i < w->nang; i++) {
    double a = w->ang[i];
    if (!isfinite(a)) a = 0.0;
    if (fabs(a) > 1e6) a = fmod(a, two_pi);  // keeps the loops below short
    while (a > two_pi) a -= two_pi;
    while (a < 0.0) a += two_pi;
    w->ang[i] = a;
  }
  for (int i = 1; i < w->nang; i++)
    for (int j = i; j > 0 && w->ang[j] < w->ang[j - 1]; j--) {
      const double t = w->ang[j];
      w->ang[j] = w->ang[j - 1];
      w->ang[j - 1] = t;
    }
  int kept = 0;
  for (int i = 0; i < w->nang; i++)
    if (kept == 0 || w->ang[i] > w->ang[kept - 1] + AG_XQD_ANG_TOL) w->ang[kept++] = w->ang[i];
  w->nang = kept;
  if (kept > 0 && !(kept > 1 && fabs(w->ang[kept - 1] - w->ang[0] - two_pi) < AG_XQD_ANG_TOL))
    if (!ag_xqd_add_angle(w, w->ang[0] + two_pi)) {
      *status = 1;
      return 0;
    }
  if (!ag_xqd_reserve(w, w->nang)) {
    *status = 1;
    return 0;
  }
  for (int b = 0; b < ops->nbr; b++) {
    w->nvalid[b] = 0;
    for (int i = 0; i < w->nang; i++) {
      double P[3];
      if (!ops->at(w->ang[i], ops->frame[b], P)) continue;
      const int on = ag_xqd_on_both(ops->s1, ops->s2, P, status);
      if (on < 0) return 0;
      if (on) w->valid[b][w->nvalid[b]++] = i;
    }
  }
  return 1;
}

int ag_xqd_add_new_pt(AG_XQD_WORK *w, int from, const double *P) {
  if (!ag_pt3_array_reserve(&w->pts, w->pts.n + 1)) return -1;
  double *slot = w->pts.P + 3 * w->pts.n;
  ag_v_copy(P, slot, 3);
  if (!ag_vec_zero(w->pts.P + 3 * from, w->pts.n - from)) return 0;
  w->pts.n++;
  return 1;
}

int ag_xqd_isolated(AG_XSS_3D_HEADER *xh, AG_XQD_WORK *w, const AG_XQD_OPS *ops, int nend,
                    int *status) {
  *status = 0;
  for (int i = 0; i < w->nang; i++)
    for (int b = 0; b < ops->nbr; b++) {
      double P[3];
      if (!ops->at(w->ang[i], ops->frame[b], P)) continue;
      const int on = ag_xqd_on_both(ops->s1, ops->s2, P, status);
      if (on < 0) return 0;
      if (on && ag_xqd_add_new_pt(w, w->nchar, P) < 0) {
        *status = 1;
        return 0;
      }
    }
  for (int i = nend; i < w->pts.n; i++)
    if (ag_cpl_add(xh->x_pts, w->pts.P + 3 * i, 3) != 0) {
      *status = 1;
      return 0;
    }
  return 1;
}

int ag_xqd_line(AG_CURVE *crv, const double *P, const double *Q) {
  if (ag_v_dist(P, Q, 3) <= AG_XSS_TOL) return 0;
  AG_SPLINE *bs = ag_bld_line_bs(P, Q, 3);
  if (!bs) return -1;
  ag_crv_add_bs(crv, bs);
  return 1;
}

namespace {
/* 1 when bs starts where the piece before it ends. */
int follows(AG_SPLINE *bs) {
  double S[3], E[3];
  ag_bs_end_pt(bs, 0, S);
  ag_bs_end_pt(bs->prev, 1, E);
  return ag_v_dist(S, E, 3) <= AG_XSS_TOL;
}
}  // namespace

int ag_xqd_deliver(AG_XSS_3D_HEADER *xh, AG_CURVE **crv, int *status) {
  AG_CURVE *c = *crv;
  *crv = nullptr;
  if (!c) return 1;
  if (!c->bs0) {
    ag_db_crv(&c);
    return 1;
  }
  // Angle order may start the curve in the middle of a run (an open arc
  // across the angle 0): start it after a gap instead, and chain the
  // parameters again from there.
  int gaps = 0;
  AG_SPLINE *first = nullptr, *bs = c->bs0;
  do {
    if (!follows(bs)) {
      gaps++;
      if (!first) first = bs;
    }
    bs = bs->next;
  } while (bs != c->bs0);
  if (first && first != c->bs0) {
    const double t = *c->bs0->node0->t;
    c->bs0 = c->bs = first;
    ag_bs_set_start(t, first);
    for (bs = first->next; bs != first; bs = bs->next) ag_bs_set_start(*bs->prev->noden->t, bs);
  }
  c->form = gaps == 0 ? 1 : (gaps == 1 ? 0 : -1);
  if (ag_crvl_add(xh->x_crvs, c) != 0) {
    ag_db_crv(&c);
    *status = 1;
    return 0;
  }
  return 1;
}
