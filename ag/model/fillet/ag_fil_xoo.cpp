/* ag_fil_xoo.cpp: steps shared by the shell fillet's corner handlers: the
 * ball centre touching three surfaces, circular arcs as rational
 * quadratics, the cut-back of a fillet face to the corner ball with the
 * refit of its boundary and rails, and the spherical corner triangle.
 * The handlers are in ag_fil_case*.cpp. */
#include <math.h>

#include "ag/ag_face_edit.h"
#include "ag/ag_face_split.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_invert.h"
#include "ag/ag_iter.h"
#include "ag/ag_srf_type.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xfit.h"

static const double kPi = 3.14159265358979323846;

/* ------------------------------------------------------------------------
 * Ball centre and arcs
 * ------------------------------------------------------------------------ */

int ag_xoo_ball_ctr(AG_SURFACE *S0, double d0, double *uv0, AG_SURFACE *S1, double d1,
                    double *uv1, AG_SURFACE *S2, double d2, double *uv2, double tol, double *K,
                    double *F0, double *F1, double *F2) {
  AG_SURFACE *S[3] = {S0, S1, S2};
  const double d[3] = {d0, d1, d2};
  double *uv[3] = {uv0, uv1, uv2};
  double *F[3] = {F0, F1, F2};
  for (int k = 0; k < 3; k++) {
    double P[3], N[3];
    if (ag_eval2_pt_nrm(uv[k][0], uv[k][1], S[k], 1, P, N) < 0) return 0;
    double C[3], u[3], v[3], radius = fabs(d0), residual = 0;
    ag_v_add_s(P, d[k], N, C, 3);
    for (int i = 0; i < 3; i++) u[i] = uv[i][0], v[i] = uv[i][1];
    const int r = ag_srf_iter(S, u, v, 3, nullptr, nullptr, 0, nullptr, 0, &radius, C, tol,
                              &residual, 6, AG_XOO_BALL_STEPS, nullptr);
    if (r != 0) continue;
    for (int i = 0; i < 3; i++) {
      uv[i][0] = u[i];
      uv[i][1] = v[i];
      if (ag_eval2_0(u[i], v[i], S[i], F[i]) < 0) return 0;
    }
    ag_v_copy(C, K, 3);
    return 1;
  }
  return 0;
}

int ag_xoo_arc_apex(const double *K, const double *A, const double *B, double *apex, double *w) {
  double M[3], m[3], a[3];
  ag_v_mid(A, B, M, 3);
  ag_v_sub(M, K, m, 3);
  ag_v_sub(A, K, a, 3);
  const double s = ag_v_dot(m, a, 3);
  if (fabs(s) < ag_mach_eps10) return 1;
  ag_v_add_s(K, ag_v_dot(a, a, 3) / s, m, apex, 3);
  double mu[3], au[3];
  if (!ag_v_unit_tol(m, mu, 3, AG_XOO_DIST_TOL) || !ag_v_unit_tol(a, au, 3, AG_XOO_DIST_TOL))
    return 1;
  *w = ag_v_dot(mu, au, 3);
  return 0;
}

/* ------------------------------------------------------------------------
 * Control points of splines and surfaces in either storage kind
 * ------------------------------------------------------------------------ */

static AG_CNODE *xoo_cp_node(AG_SPLINE *bs, int k) {
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < k && x; i++) x = x->next;
  return x;
}

/* Control point k counted from the start (k >= 0) or from the end (k <
 * 0: -1 the last). */
static double *xoo_cp(AG_SPLINE *bs, int k) {
  AG_CNODE *x = xoo_cp_node(bs, k >= 0 ? k : bs->m + bs->n + k);
  return x ? x->Pw : nullptr;
}

static double xoo_w(int dim, int rat, const double *Pw) { return rat ? Pw[dim] : 1; }

static void xoo_get(int dim, int rat, const double *Pw, double *P) {
  const double f = rat < 0 && Pw[dim] != 0 ? 1 / Pw[dim] : 1;
  for (int i = 0; i < dim; i++) P[i] = f * Pw[i];
}

static void xoo_put(int dim, int rat, double *Pw, const double *P, double w) {
  const double f = rat < 0 ? w : 1;
  for (int i = 0; i < dim; i++) Pw[i] = f * P[i];
  if (rat) Pw[dim] = w;
}

/* Sets the first (end 0) or last (end 1) control point of a curve's first
 * or last piece to P, keeping its weight. */
static void xoo_crv_end_set(AG_CURVE *crv, int end, const double *P) {
  AG_SPLINE *bs = end ? crv->bs0->prev : crv->bs0;
  double *Pw = xoo_cp(bs, end ? -1 : 0);
  if (!Pw) return;
  xoo_put(bs->dim, bs->rat, Pw, P, xoo_w(bs->dim, bs->rat, Pw));
  ag_bs_changed(bs);
  ag_crv_changed(crv);
}

/* ------------------------------------------------------------------------
 * Boundary refit
 * ------------------------------------------------------------------------ */

/* Replaces *slot (owned by te) by crv. */
static void xoo_te_take(AG_TEDGE *te, AG_CURVE **slot, AG_CURVE *crv) {
  ag_ob_delete_as(slot);
  *slot = crv;
  crv->owner = te;
  ag_box_update(crv);
}

int ag_xoo_te_refit(AG_TEDGE *te, AG_SURFACE *srf) {
  if (!te || !te->pedge || !te->edge || te->revedge || !srf) return -1;
  AG_CURVE *pc = te->pedge;
  if (pc->nbs != 1 || !pc->bs0 || pc->bs0->m > 1 || pc->bs0->n > 1) return 0;
  double ur[2], vr[2], d[2], A[2], B[2];
  if (ag_srf_get_domain(srf, ur, vr) != 0 || ag_domain(pc, d) != 0 ||
      ag_eval1_0(d[0], pc, A) < 0 || ag_eval1_0_left(d[1], pc, B) < 0)
    return -1;
  const double eps = AG_XOO_PAR_TOL;
  const bool du = fabs(B[0] - A[0]) >= eps, dv = fabs(B[1] - A[1]) >= eps;
  if (du && dv) return 0;
  if (!du && !dv) return -1;
  double *ends[2] = {A, B};
  double nu[2] = {A[0], B[0]};
  bool moved[2] = {false, false};
  for (int e = 0; e < 2; e++) {
    if (ends[e][0] < ur[0] - eps) nu[e] = ur[0], moved[e] = true;
    else if (ends[e][0] > ur[1] + eps) nu[e] = ur[1], moved[e] = true;
  }
  if (!moved[0] && !moved[1]) return 0;
  if (moved[0] && moved[1]) {
    if (du) return -1;  // a rail wholly outside the new range
    AG_CURVE *iso = ag_srf_iso_crv_u(nu[0], srf, nullptr);
    if (!iso) return -1;
    if (B[1] < A[1]) {
      ag_crv_reverse(iso);
      ag_crv_dom_negshift(iso);
    }
    double di[2];
    ag_domain(iso, di);
    const double P0[2] = {nu[0], A[1]}, P1[2] = {nu[0], B[1]};
    AG_CURVE *line = ag_line_crv_t(di[0], di[1], P0, P1, 2);
    if (!line) {
      ag_ob_delete_as(&iso);
      return -1;
    }
    xoo_te_take(te, &te->edge, iso);
    xoo_te_take(te, &te->pedge, line);
    return 1;
  }
  if (!du) return 0;  // an end line crossing the bound at one end only
  // A rail: its new parameter range by linear interpolation.
  double t[2] = {d[0], d[1]};
  for (int e = 0; e < 2; e++)
    if (moved[e]) t[e] = d[0] + (nu[e] - A[0]) / (B[0] - A[0]) * (d[1] - d[0]);
  const double lo = fmin(t[0], t[1]), hi = fmax(t[0], t[1]);
  AG_CURVE *e3 = ag_crv_sub(te->edge, lo, hi), *e2 = ag_crv_sub(pc, lo, hi);
  if (!e3 || !e2) {
    ag_ob_delete_as(&e3);
    ag_ob_delete_as(&e2);
    return -1;
  }
  xoo_te_take(te, &te->edge, e3);
  xoo_te_take(te, &te->pedge, e2);
  for (int e = 0; e < 2; e++) {
    if (!moved[e]) continue;
    const double uv[2] = {nu[e], ends[e][1]};
    double P[3];
    if (ag_eval2_0(uv[0], uv[1], srf, P) < 0) return -1;
    const int at = (t[e] == hi) ? 1 : 0;
    xoo_crv_end_set(te->edge, at, P);
    xoo_crv_end_set(te->pedge, at, uv);
  }
  ag_box_update(te->edge);
  ag_box_update(te->pedge);
  return 1;
}

/* ------------------------------------------------------------------------
 * Cutting a fillet face back to the corner ball
 * ------------------------------------------------------------------------ */

/* The column of surface control points at u index i (0 the first, -1 the
 * last), as its lowest node. */
static AG_SNODE *xoo_srf_col(AG_SURFACE *srf, int i) {
  AG_SNODE *c = srf->node0;
  const int k = i >= 0 ? i : srf->nu + srf->mu + i;
  for (int j = 0; j < k && c; j++) c = c->unext;
  return c;
}

/* Splits the side's rail (3D edge and p-curve of its new tedge) at the
 * rail parameter t, keeping the part before t (before) or after it, and
 * ends it at P and uv: 0, or 1. */
static int xoo_rail_cut(AG_FIL_SIDE *side, double t, bool before, const double *P,
                        const double *uv) {
  AG_TEDGE *te = side ? side->new_te : nullptr;
  if (!te || !te->edge || !te->pedge) return 1;
  AG_CURVE *crvs[2] = {te->edge, te->pedge};
  AG_CURVE *heads[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; k++) {
    double d[2];
    if (ag_domain(crvs[k], d) != 0) return 1;
    heads[k] = ag_crv_split(crvs[k], t);
    if (!heads[k] || heads[k] == crvs[k]) {
      if (k == 1 && heads[0]) ag_ob_delete_as(&heads[0]);
      return 1;
    }
  }
  for (int k = 0; k < 2; k++) {
    AG_CURVE **slot = k ? &te->pedge : &te->edge;
    if (before) {
      xoo_te_take(te, slot, heads[k]);
    } else {
      ag_ob_delete_as(&heads[k]);
    }
  }
  const int at = before ? 1 : 0;
  xoo_crv_end_set(te->edge, at, P);
  xoo_crv_end_set(te->pedge, at, uv);
  AG_CURVE *both[2] = {te->edge, te->pedge};
  for (AG_CURVE *c : both) {
    ag_box_update(c);
    ag_crv_set_form(c);
    ag_crv_changed(c);
  }
  return 0;
}

int ag_xoo_fil_end_trim(AG_FACE *fillet, const double *K, const double *P1, const double *P2,
                        const double *Q, AG_FIL_SIDE *side1, AG_FIL_SIDE *side2, const double *uv1,
                        const double *uv2) {
  AG_SURFACE *srf = fillet ? fillet->srf : nullptr;
  if (!srf) return 1;
  int st = 0;
  double uv[2], ur[2], vr[2];
  if (ag_srf_get_domain(srf, ur, vr) != 0) return 1;
  uv[0] = 0.5 * (ur[0] + ur[1]);
  uv[1] = 0.5 * (vr[0] + vr[1]);
  if (ag_pt_on_bs_srf(srf, P1, uv, &st) != 1 || st) return 1;
  const double us = uv[0];
  double S[3], Su[3], Sv[3], d[3];
  if (ag_eval2_1(us, 0.5 * (vr[0] + vr[1]), srf, S, Su, Sv) < 0) return 1;
  ag_v_sub(Q, P1, d, 3);
  const int h = ag_v_dot(d, Su, 3) < 0 ? 1 : 0;  // 1: keep [u*, u_max]
  const double lo[2] = {h ? us : ur[0], vr[0]}, hi[2] = {h ? ur[1] : us, vr[1]};
  ag_srf_subrect(lo, hi, srf);
  ag_srf_box(srf);
  ag_face_box_from_srf(fillet);
  // The cut row becomes the arc about K from P1 to P2.
  double apex[3], w;
  if (ag_xoo_arc_apex(K, P1, P2, apex, &w) != 0) return 1;
  AG_SPLINE *arc = ag_bld_conic_bs(P1, apex, P2, w, nullptr, nullptr, 3, -1);
  if (!arc) return 1;
  while (arc->m < srf->mv) ag_bs_elevate_bez(arc);
  AG_SNODE *row = xoo_srf_col(srf, h ? 0 : -1);
  int count = 0;
  for (AG_SNODE *x = row; x && x->Pw; x = x->vnext) count++;
  if (!row || arc->m != srf->mv || count != arc->m + arc->n) {
    ag_db_bs(&arc);
    return 1;
  }
  const int rat = srf->ratu ? srf->ratu : srf->ratv;
  const double w0 = xoo_w(srf->dim, rat, row->Pw);
  AG_SNODE *x = row;
  for (int k = 0; k < count; k++, x = x->vnext) {
    double *a = xoo_cp(arc, k), A[3];
    xoo_get(3, arc->rat, a, A);
    xoo_put(srf->dim, rat, x->Pw, A, xoo_w(3, arc->rat, a) * w0);
  }
  ag_db_bs(&arc);
  ag_srf_box(srf);
  ag_face_box_from_srf(fillet);
  // The boundary follows the new rectangle.
  AG_BOUNDARY *bnd = fillet->ob;
  if (bnd) {
    AG_TEDGE *te = bnd->te0;
    if (te) do {
        if (ag_xoo_te_refit(te, srf) < 0) return 1;
        te = te->next;
      } while (te != bnd->te0);
    ag_bnd_set_box(bnd);
  }
  // Both rails end at the ball's feet.
  const int f1 = side1 ? side1->flip : 0, f2 = side2 ? side2->flip : 0;
  const double t1 = f1 ? -us : us, t2 = f2 ? us : -us;
  if (xoo_rail_cut(side1, t1, f1 == h, P1, uv1) != 0) return 1;
  if (xoo_rail_cut(side2, t2, f2 != h, P2, uv2) != 0) return 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * The spherical corner
 * ------------------------------------------------------------------------ */

/* Whether every corner lies on a boundary tedge of face. */
static bool xoo_corners_on_loop(AG_FACE *face, const double *const *corners, double tol) {
  for (int k = 0; k < 3; k++)
    if (ag_face_pt_on_te(corners[k], face, tol, nullptr, nullptr, nullptr) != 1) return false;
  return true;
}

/* The fit tolerance of the triangle's p-curves at most: the volume of a
 * corner then meets its formula to 1e-8 of a unit ball's. */
static const double kSphTriPcrvTol = 1e-5;

/* The triangle with A and B the corners of its first meridian, or null. */
static AG_FACE *xoo_sph_tri(const double *K, double r, const double *A, const double *B,
                            const double *D, int cls1, double tol, double shift, int *status) {
  double axis[3], b[3], c[3], dd[3];
  ag_v_sub(B, A, axis, 3);
  if (!ag_v_unit_tol(axis, axis, 3, AG_XOO_DIST_TOL)) return nullptr;
  ag_v_sub(B, K, b, 3);
  ag_v_cross(axis, b, c);
  ag_v_sub(D, K, dd, 3);
  if (ag_v_dot(dd, c, 3) > 0) ag_v_neg(axis, axis, 3);
  // The half circle from the axis to its opposite through A, turned a
  // quarter either way: A and B lie on its middle meridian.
  int st = 0;
  AG_SURFACE *patch =
      ag_srf_sph_patch(K, r, axis, A, 0, kPi, kPi / 2 + shift, -kPi / 2 + shift, &st);
  if (!patch || st) {
    ag_ob_delete_as(&patch);
    return nullptr;
  }
  AG_FACE *face = ag_face_from_srf(patch);
  if (!face) {
    ag_ob_delete_as(&patch);
    return nullptr;
  }
  double ur[2], vr[2], P[3], N[3], X[3];
  if (ag_srf_get_domain(patch, ur, vr) != 0 ||
      ag_eval2_pt_nrm(0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1]), patch, 1, P, N) < 0) {
    ag_ob_delete_as(&face);
    return nullptr;
  }
  ag_v_sub(K, P, X, 3);
  const int away = ag_v_dot(X, N, 3) < 0 ? 1 : 0;
  double G[3], g[3], Qc[3];
  for (int i = 0; i < 3; i++) G[i] = (A[i] + B[i] + D[i]) / 3;
  ag_v_sub(G, K, g, 3);
  const double lg = ag_v_len(g, 3);
  double quv[2] = {0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1])};
  if (lg < AG_XOO_DIST_TOL) {
    ag_ob_delete_as(&face);
    return nullptr;
  }
  ag_v_add_s(K, r / lg, g, Qc, 3);
  if (ag_pt_on_bs_srf(patch, Qc, quv, &st) != 1 || st) {
    ag_ob_delete_as(&face);
    return nullptr;
  }
  // The three great-circle arcs B-D, D-A, A-B as one closed curve.
  const double *from[3] = {B, D, A}, *to[3] = {D, A, B};
  AG_CURVE *loop = nullptr;
  for (int k = 0; k < 3; k++) {
    double apex[3], w;
    AG_SPLINE *arc = ag_xoo_arc_apex(K, from[k], to[k], apex, &w) == 0
                         ? ag_bld_conic_bs(from[k], apex, to[k], w, nullptr, nullptr, 3, -1)
                         : nullptr;
    if (!arc) {
      ag_ob_delete_as(&loop);
      ag_ob_delete_as(&face);
      return nullptr;
    }
    if (!loop) loop = ag_crv_from_bs(arc);
    else ag_crv_add_bs(loop, arc);
    if (!loop) {
      ag_db_bs(&arc);
      ag_ob_delete_as(&face);
      return nullptr;
    }
  }
  ag_crv_set_form(loop);
  // The arcs' images in the patch's parameters are fitted much finer than
  // the fillet's tolerance: the triangle's trimmed area (and the solid's
  // volume) follows them, not the 3D curves.
  const double petol = tol < kSphTriPcrvTol ? tol : kSphTriPcrvTol;
  const int n = ag_face_split(face, loop, tol, petol, status);
  ag_ob_delete_as(&loop);
  // One new face: the triangle and the rest.  Two or more when the loop
  // touches the patch's rim (a corner on it): the rest falls apart there
  // and the triangle is still the piece around the inner point.
  AG_SHELL *sh = ag_sh_from_faces(face);
  if (n < 1 || *status || !sh) {
    if (sh) ag_ob_delete_as(&sh);
    else ag_ob_delete_as(&face);
    return nullptr;
  }
  AG_FACE *tri = nullptr;
  for (AG_FACE *f = sh->f; f && !tri; f = f->next == sh->f ? nullptr : f->next)
    if (ag_pt_in_bnds(quv[0], quv[1], f->ob, nullptr) == 1) tri = f;
  if (!tri) {
    ag_ob_delete_as(&sh);
    return nullptr;
  }
  ag_sh_remove_face(sh, tri);
  ag_ob_delete_as(&sh);
  tri->owner = nullptr;
  tri->next = tri->prev = tri;
  tri->flipnorm = away == cls1 ? 1 : 0;
  const double *corners[3] = {A, B, D};
  if (!xoo_corners_on_loop(tri, corners, 10 * tol + AG_XOO_DIST_TOL)) ag_ob_delete_as(&tri);
  return tri;
}

/* How far, relative to r, a corner may lie off the great circle whose pole
 * is the triangle's apex (the ball's feet on planes meet it to rounding). */
static const double kSphPoleTol = 1e-10;

/* The triangle whose corner D is the pole of the great circle through the
 * other two (right angles at A and B, as at a box's corner), about the
 * origin: the sphere patch from the arc A-B on that circle up to D, whose
 * sides are the three arcs themselves, so nothing is trimmed or fitted.
 * Null when D is no such pole. */
static AG_FACE *xoo_sph_apex_tri(double r, const double *A, const double *B, const double *D,
                                 int cls1) {
  const double K[3] = {0, 0, 0};
  double a[3], au[3], bu[3], n[3];
  if (!ag_v_unit_tol(D, a, 3, AG_XOO_DIST_TOL) || !ag_v_unit_tol(A, au, 3, AG_XOO_DIST_TOL) ||
      !ag_v_unit_tol(B, bu, 3, AG_XOO_DIST_TOL))
    return nullptr;
  if (fabs(ag_v_dot(a, au, 3)) > kSphPoleTol || fabs(ag_v_dot(a, bu, 3)) > kSphPoleTol)
    return nullptr;
  // The turn from A to B about the apex's axis, less than a half turn.
  // The revolution turns its meridian clockwise about the axis from the
  // reference point, which ends up at the rectangle's far u side.
  ag_v_cross(a, au, n);
  const double theta = atan2(ag_v_dot(n, bu, 3), ag_v_dot(au, bu, 3));
  if (fabs(theta) < 1e-6 || fabs(theta) > kPi - 1e-6) return nullptr;
  const double *from = theta > 0 ? B : A, *to = theta > 0 ? A : B;
  int st = 0;
  AG_SURFACE *patch = ag_srf_sph_patch(K, r, a, from, 0, kPi / 2, fabs(theta), 0, &st);
  if (!patch || st) {
    ag_ob_delete_as(&patch);
    return nullptr;
  }
  // Its corners must be the triangle's: the apex along v's start, the
  // arc's ends at its end (checked, not assumed).
  double ur[2], vr[2], C[3], P[3], N[3];
  bool ok = ag_srf_get_domain(patch, ur, vr) == 0;
  const double corner_tol = AG_XOO_DIST_TOL * (1 + r);
  const struct { int i, j; const double *at; } want[4] = {
      {0, 0, D}, {1, 0, D}, {0, 1, to}, {1, 1, from}};
  for (int k = 0; ok && k < 4; k++)
    ok = ag_eval2_0(ur[want[k].i], vr[want[k].j], patch, C) >= 0 &&
         ag_v_dist(C, want[k].at, 3) < corner_tol;
  // The apex's side is marked collapsed, so that normals there are the
  // limit ones wherever the patch is moved.
  if (ok) ag_srf_set_sing(patch);
  AG_FACE *face = ok ? ag_face_from_srf(patch) : nullptr;
  if (!face) {
    ag_ob_delete_as(&patch);
    return nullptr;
  }
  if (ag_eval2_pt_nrm(0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1]), patch, 1, P, N) < 0) {
    ag_ob_delete_as(&face);
    return nullptr;
  }
  // The normal points into the ball at P when P . N < 0.
  const int away = ag_v_dot(P, N, 3) > 0 ? 1 : 0;
  face->flipnorm = away == cls1 ? 1 : 0;
  return face;
}

AG_FACE *ag_xoo_sph_corner(const double *Kw, double r, const double *P0w, const double *P1w,
                           const double *P2w, int cls1, double tol, int *status) {
  // Built about the origin and moved to K afterwards: the face split
  // misreads the three-arc loop when the line from the origin through K
  // runs along the loop's normal (a box corner's ball on the diagonal).
  const double K[3] = {0, 0, 0};
  double P0[3], P1[3], P2[3];
  ag_v_sub(P0w, Kw, P0, 3);
  ag_v_sub(P1w, Kw, P1, 3);
  ag_v_sub(P2w, Kw, P2, 3);
  // A corner that is the pole of the other two's great circle makes the
  // triangle one untrimmed patch.
  const double *apex_orders[3][3] = {{P1, P2, P0}, {P2, P0, P1}, {P0, P1, P2}};
  for (const auto &o : apex_orders) {
    AG_FACE *tri = xoo_sph_apex_tri(r, o[0], o[1], o[2], cls1);
    if (!tri) continue;
    if (ag_translate(tri, Kw) != 0) {
      ag_ob_delete_as(&tri);
      break;
    }
    if (status) *status = 0;
    return tri;
  }
  // Otherwise the triangle is cut from a half sphere: the farthest pair
  // first, then the same pair the other way round and the two other
  // pairings, while the split of the patch does not give a triangle
  // through all three corners (a corner on or past the patch's rim, as
  // the far corner of an equal-sided triangle is, up to rounding).
  const double d01 = ag_v_dist(P0, P1, 3), d02 = ag_v_dist(P0, P2, 3), d12 = ag_v_dist(P1, P2, 3);
  int first = 2;
  if (d01 > d02 && d01 > d12) first = 0;
  else if (d02 > d01 && d02 > d12) first = 1;
  const double *pairs[3][3] = {{P0, P1, P2}, {P0, P2, P1}, {P1, P2, P0}};
  // The half sphere as given, then turned a fifth of a right angle either
  // way (a corner just past its rim comes inside).
  const double shifts[3] = {0, 0.3, -0.3};
  for (double shift : shifts)
    for (int k = 0; k < 6; k++) {
      const double *const *p = pairs[(first + k / 2) % 3];
      int st = 0;
      AG_FACE *tri = k % 2 ? xoo_sph_tri(K, r, p[1], p[0], p[2], cls1, tol, shift, &st)
                           : xoo_sph_tri(K, r, p[0], p[1], p[2], cls1, tol, shift, &st);
      if (tri) {
        if (status) *status = 0;
        if (ag_translate(tri, Kw) != 0) ag_ob_delete_as(&tri);
        return tri;
      }
      if (st && status) *status = st;
    }
  if (status) *status = 0;
  return nullptr;
}
