/* ag_x_qd_pln.cpp: a plane against a cylinder or a cone.  The section is
 * parametrised by the angle t about the quadric's axis: the cylinder's
 * ruling at t, or the cone's generator at t through its apex, meets the
 * plane in one point.  Between the angles where the section crosses the
 * knot iso-lines of either surface, the intervals whose middle lies on
 * both bounded surfaces become exact conic arcs; a plane parallel to the
 * cylinder's axis, or through the cone's apex, cuts straight lines. */
#include <math.h>

#include "ag_xqd_int.h"

namespace {

/* Guards the division by the generator's normal component: a generator
 * parallel to the plane meets it at infinity, which no bounded surface
 * holds. */
double safe(double dn) {
  if (fabs(dn) >= 1e-300) return dn;
  return dn < 0.0 ? -1e-300 : 1e-300;
}

/* cos t w + sin t u, and its derivative. */
void radial(const AG_XQP_FRAME *f, double t, double *R, double *dR) {
  const double c = cos(t), s = sin(t);
  for (int i = 0; i < 3; i++) {
    R[i] = c * f->w[i] + s * f->u[i];
    if (dR) dR[i] = -s * f->w[i] + c * f->u[i];
  }
}

int point_at(double t, const AG_XQP_FRAME *f, double *P) {
  double R[3], D[3];
  radial(f, t, R, nullptr);
  if (!f->cone) {
    double B[3];
    ag_v_add_s(f->ref, f->k, R, B, 3);
    const double s = -ag_v_dot_diff(B, f->O, f->n, 3) / safe(ag_v_dot(f->axis, f->n, 3));
    ag_v_add_s(B, s, f->axis, P, 3);
  } else {
    ag_v_add_s(f->axis, f->k, R, D, 3);
    const double s = -ag_v_dot_diff(f->ref, f->O, f->n, 3) / safe(ag_v_dot(D, f->n, 3));
    ag_v_add_s(f->ref, s, D, P, 3);
  }
  return 1;
}

int tangent_at(double t, const AG_XQP_FRAME *f, double *T, int *ok) {
  double R[3], dR[3];
  radial(f, t, R, dR);
  if (!f->cone) {
    ag_v_scale(f->k, dR, dR, 3);
    const double ds = -ag_v_dot(dR, f->n, 3) / safe(ag_v_dot(f->axis, f->n, 3));
    ag_v_add_s(dR, ds, f->axis, T, 3);
  } else {
    double D[3], dD[3];
    ag_v_add_s(f->axis, f->k, R, D, 3);
    ag_v_scale(f->k, dR, dD, 3);
    const double dn = safe(ag_v_dot(D, f->n, 3));
    const double s = -ag_v_dot_diff(f->ref, f->O, f->n, 3) / dn;
    const double ds = -s * ag_v_dot(dD, f->n, 3) / dn;
    for (int i = 0; i < 3; i++) T[i] = ds * D[i] + s * dD[i];
  }
  *ok = ag_v_unit(T, 3) == 1;
  return *ok ? 0 : 1;
}

int eval_cb(double t, void *frame, double *P, double *T) {
  const AG_XQP_FRAME *f = (const AG_XQP_FRAME *)frame;
  if (P) point_at(t, f, P);
  if (T) {
    int ok = 0;
    tangent_at(t, f, T, &ok);
  }
  return 0;
}

void conic_cb(double t, void *frame, double *P, double *T, int *err) {
  int ok = 0;
  point_at(t, (const AG_XQP_FRAME *)frame, P);
  tangent_at(t, (const AG_XQP_FRAME *)frame, T, &ok);
  *err = ok ? 0 : 1;
}

int at_op(double t, const void *frame, double *P) {
  return point_at(t, (const AG_XQP_FRAME *)frame, P);
}

AG_XQD_OPS ops_of(AG_XQP_FRAME *f) {
  AG_XQD_OPS ops = {};
  ops.frame[0] = f;
  ops.nbr = 1;
  ops.at = at_op;
  ops.s1 = f->qsrf;
  ops.s2 = f->psrf;
  return ops;
}

void angles_of(const AG_XQP_FRAME *f, const double *pts, int n, double *ang, int *nout) {
  for (int i = 0; i < n; i++) {
    double q[3];
    ag_v_sub(pts + 3 * i, f->ref, q, 3);
    const double a = ag_v_dot(q, f->u, 3), b = ag_v_dot(q, f->w, 3);
    ang[i] = f->cone && fabs(a) < AG_XQD_ANG_TOL && fabs(b) < AG_XQD_ANG_TOL ? 0.0 : atan2(a, b);
  }
  *nout = n;
}

int sort_angles(AG_XQP_FRAME *f, int *status) {
  const AG_XQD_OPS ops = ops_of(f);
  return ag_xqd_sort(f->work, &ops, status);
}

int setup(AG_SURFACE *q, AG_SURFACE *pln, AG_XQP_FRAME *f, int cone, int *degen, int *status) {
  *status = 0;
  *degen = 0;
  AG_XQD_WORK *w = f->work;
  const AG_PLN_DATA *p = (const AG_PLN_DATA *)ag_srf_type_data(pln, status);
  const void *rec = p ? ag_srf_type_data(q, status) : nullptr;
  if (!p || !rec) {
    if (!*status) *status = 1;
    return 0;
  }
  f->qsrf = q;
  f->psrf = pln;
  f->cone = cone;
  double n[3];
  ag_v_copy(p->normal, n, 3);
  ag_v_frame(n, f->n, f->x, f->y);
  ag_v_copy(p->origin, f->O, 3);
  double tmp[3], r1 = 0.0;
  if (!cone) {
    const AG_CYL_DATA *c = (const AG_CYL_DATA *)rec;
    f->k = c->radius;
    ag_v_copy(c->C0, f->ref, 3);
    ag_v_copy(c->axis, f->axis, 3);
  } else {
    const AG_CNE_DATA *c = (const AG_CNE_DATA *)rec;
    if (c->height <= 0.0 || c->r2 - c->r1 <= 0.0) {
      *status = 1;
      return 0;
    }
    f->k = (c->r1 - c->r2) / c->height;
    r1 = c->r1;
    ag_v_add_s(c->C2, c->height * c->r2 / (c->r1 - c->r2), c->axis, f->ref, 3);
    ag_v_neg(c->axis, f->axis, 3);
  }
  ag_v_frame(f->axis, tmp, f->w, f->u);
  // The iso-line search may refresh the surfaces' boxes, which drops their
  // cached records: nothing read from rec after this.
  if (ag_xss_qd_crv(q, pln, &w->pts, status) == 0 && *status) return 0;
  w->nchar = w->pts.n;
  if (!cone) {
    *degen = fabs(ag_v_dot(f->axis, f->n, 3)) <= AG_XQD_ANG_TOL;
  } else {
    *degen = fabs(ag_v_dot_diff(f->ref, f->O, f->n, 3)) < AG_XQD_ANG_TOL;
    // A cone closed at its apex gives its apex as a line end even when no
    // iso-curve reports it.
    if (*degen && r1 < AG_XQD_ANG_TOL) {
      const int r = ag_xqd_add_new_pt(w, 0, f->ref);
      if (r < 0) {
        *status = 1;
        return 0;
      }
      w->nchar = w->pts.n;
    }
  }
  if (*degen) return 1;
  if (!ag_xqd_reserve(w, w->nchar + 1)) {
    *status = 1;
    return 0;
  }
  angles_of(f, w->pts.P, w->nchar, w->ang, &w->nang);
  return sort_angles(f, status);
}

int mid_ok(const AG_XQP_FRAME *f, double a, double b, int *status) {
  double P[3];
  point_at(0.5 * (a + b), f, P);
  return ag_xqd_on_both(f->qsrf, f->psrf, P, status);
}

int pieces(AG_XQP_FRAME *f, AG_CURVE *crv, int *status) {
  *status = 0;
  AG_XQD_WORK *w = f->work;
  for (int i = 0; i + 1 < w->nvalid[0]; i++) {
    const double a = w->ang[w->valid[0][i]], b = w->ang[w->valid[0][i + 1]];
    const int on = mid_ok(f, a, b, status);
    if (on < 0) return 0;
    if (!on) continue;
    int st = 0;
    AG_SPLINE *arc = ag_crv_conic(a, b, conic_cb, f, 3, &st);
    if (st == 3) {
      *status = 1;
      return 0;
    }
    if (arc) ag_crv_add_bs(crv, arc);  // an arc that cannot be built is skipped
    double P[3];
    const double ends[2] = {a, b};
    for (double t : ends) {
      point_at(t, f, P);
      if (ag_xqd_add_new_pt(w, w->nchar, P) < 0) {
        *status = 1;
        return 0;
      }
    }
  }
  return 1;
}

int isolated(AG_XSS_3D_HEADER *xh, AG_XQP_FRAME *f, int *status) {
  const AG_XQD_OPS ops = ops_of(f);
  return ag_xqd_isolated(xh, f->work, &ops, f->work->pts.n, status);
}

/* Lines between angle-sorted pairs of the characteristic points: the first
 * two and, with four, the last two; only pairs whose two points exist. */
int pair_lines(AG_XQP_FRAME *f, AG_CURVE *crv) {
  AG_XQD_WORK *w = f->work;
  const int n = w->nchar;
  if (n < 2 || n > 4) return 0;
  double ang[4];
  int idx[4], m = 0, made = 0;
  angles_of(f, w->pts.P, n, ang, &m);
  ag_xqd_order(ang, n, idx);
  for (int k = 0; k + 1 < n; k += 2) {
    const int r = ag_xqd_line(crv, w->pts.P + 3 * idx[k], w->pts.P + 3 * idx[k + 1]);
    if (r < 0) return -1;
    made += r;
  }
  return made;
}

/* Lines through a cone's apex: with three points one of which is the
 * apex, from the point before it to the apex and from the apex on;
 * otherwise the angle-sorted pairs. */
int apex_lines(AG_XQP_FRAME *f, AG_CURVE *crv) {
  AG_XQD_WORK *w = f->work;
  if (w->nchar != 3) return pair_lines(f, crv);
  const double *P = w->pts.P;
  int apex = -1;
  for (int i = 0; i < 3 && apex < 0; i++)
    if (ag_v_dist(P + 3 * i, f->ref, 3) <= AG_XSS_TOL) apex = i;
  if (apex < 0) return 0;
  static const int ends[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  const double *A = P + 3 * apex, *P0 = P + 3 * ends[apex][0], *P1 = P + 3 * ends[apex][1];
  const int r0 = ag_xqd_line(crv, P0, A);
  if (r0 < 0) return -1;
  const int r1 = ag_xqd_line(crv, A, P1);
  if (r1 < 0) return -1;
  return r0 + r1;
}

/* The solver: roles, set-up, then arcs and points, or lines. */
int solve(AG_XSS_3D_HEADER *xh, int swap, int qtype, int *status) {
  *status = 0;
  if (!xh) return 0;
  AG_SURFACE *q = swap ? xh->srfB : xh->srfA, *pln = swap ? xh->srfA : xh->srfB;
  if (ag_srf_type(q) != qtype || ag_srf_type(pln) != AG_SRF_PLANE) return 0;
  AG_XQD_WORK work = {};
  AG_XQP_FRAME f = {};
  f.work = &work;
  AG_CURVE *crv = ag_bld_crv(3);
  int ok = crv != nullptr, degen = 0;
  if (!crv) *status = 1;
  const int cone = qtype == AG_SRF_CONE;
  if (ok) ok = cone ? ag_x_cne_pln_setup(q, pln, &f, &degen, status)
                    : ag_x_cyl_pln_setup(q, pln, &f, &degen, status);
  if (ok && !degen) {
    ok = pieces(&f, crv, status);
    if (ok) ok = isolated(xh, &f, status);
  } else if (ok) {
    const int r = cone ? ag_x_cne_pln_lines(&f, crv) : ag_x_cyl_pln_lines(&f, crv);
    if (r < 0) *status = 1;
    ok = r >= 0;
  }
  if (ok) ok = ag_xqd_deliver(xh, &crv, status);
  ag_db_crv(&crv);
  ag_xqd_work_free(&work);
  return ok ? 1 : 0;
}

}  // namespace

int ag_x_cyl_pln_setup(AG_SURFACE *cyl, AG_SURFACE *pln, AG_XQP_FRAME *f, int *degen,
                       int *status) {
  return setup(cyl, pln, f, 0, degen, status);
}
int ag_x_cne_pln_setup(AG_SURFACE *cne, AG_SURFACE *pln, AG_XQP_FRAME *f, int *degen,
                       int *status) {
  return setup(cne, pln, f, 1, degen, status);
}
int ag_x_cyl_pln_at(double t, const AG_XQP_FRAME *f, double *P) { return point_at(t, f, P); }
int ag_x_cne_pln_at(double t, const AG_XQP_FRAME *f, double *P) { return point_at(t, f, P); }
int ag_x_cyl_pln_tan(double t, const AG_XQP_FRAME *f, double *T, int *ok) {
  return tangent_at(t, f, T, ok);
}
int ag_x_cne_pln_tan(double t, const AG_XQP_FRAME *f, double *T, int *ok) {
  return tangent_at(t, f, T, ok);
}
int ag_x_cyl_pln_eval(double t, void *frame, double *P, double *T) {
  return eval_cb(t, frame, P, T);
}
int ag_x_cne_pln_eval(double t, void *frame, double *P, double *T) {
  return eval_cb(t, frame, P, T);
}
void ag_x_cyl_pln_angles(const AG_XQP_FRAME *f, const double *pts, int n, double *ang,
                         int *nout) {
  angles_of(f, pts, n, ang, nout);
}
void ag_x_cne_pln_angles(const AG_XQP_FRAME *f, const double *pts, int n, double *ang,
                         int *nout) {
  angles_of(f, pts, n, ang, nout);
}
int ag_x_cyl_pln_sort(AG_SURFACE *, AG_SURFACE *, AG_XQP_FRAME *f, int *status) {
  return sort_angles(f, status);
}
int ag_x_cne_pln_sort(AG_SURFACE *, AG_SURFACE *, AG_XQP_FRAME *f, int *status) {
  return sort_angles(f, status);
}
int ag_x_cyl_pln_mid_ok(const AG_XQP_FRAME *f, double a, double b, int *status) {
  return mid_ok(f, a, b, status);
}
int ag_x_cne_pln_mid_ok(const AG_XQP_FRAME *f, double a, double b, int *status) {
  return mid_ok(f, a, b, status);
}
int ag_x_cyl_pln_pieces(AG_PCRV_EVAL_FN, AG_XQP_FRAME *f, AG_CURVE *crv, int *status) {
  return pieces(f, crv, status);
}
int ag_x_cne_pln_pieces(AG_PCRV_EVAL_FN, AG_XQP_FRAME *f, AG_CURVE *crv, int *status) {
  return pieces(f, crv, status);
}
int ag_x_cyl_pln_pts(AG_XSS_3D_HEADER *xh, AG_XQP_FRAME *f, AG_SURFACE *, AG_SURFACE *,
                     int *status) {
  return isolated(xh, f, status);
}
int ag_x_cne_pln_pts(AG_XSS_3D_HEADER *xh, AG_XQP_FRAME *f, AG_SURFACE *, AG_SURFACE *,
                     int *status) {
  return isolated(xh, f, status);
}
int ag_x_cyl_pln_lines(AG_XQP_FRAME *f, AG_CURVE *crv) { return pair_lines(f, crv); }
int ag_x_cne_pln_lines(AG_XQP_FRAME *f, AG_CURVE *crv) { return apex_lines(f, crv); }

int ag_x_cyl_pln(AG_XSS_3D_HEADER *xh, int swap, int *status) {
  return solve(xh, swap, AG_SRF_CYLINDER, status);
}
int ag_x_cne_pln(AG_XSS_3D_HEADER *xh, int swap, int *status) {
  return solve(xh, swap, AG_SRF_CONE, status);
}
