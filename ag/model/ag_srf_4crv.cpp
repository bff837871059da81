/* ag_srf_4crv.cpp: the four-sided (Coons) patch bounded by four curves, or
 * by three with one side shrunk to a point: two ruled surfaces across the
 * pairs of opposite sides minus the bilinear patch of the corners.  The
 * ruled surfaces themselves are built in ag_srf_rul.cpp. */
#include "ag/ag.h"
#include "ag/ag_constr.h"

/* End points match within 100 parameter tolerances. */
#define AG_4CRV_END_TOL (100.0 * AG_BS_KNOT_TOL)

namespace {

// One side of the patch: a spline with its end points cached in p0 and p1, so that arrange can
// compare corners without evaluating again. It has no destructor; ag_srf_4crv deletes the splines.
struct Side {
  AG_SPLINE *bs = nullptr;
  double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
  void ends() {
    ag_bs_end_pt(bs, 0, p0);
    ag_bs_end_pt(bs, 1, p1);
  }
  // Reverses the spline and exchanges the cached ends with it; the two must stay in step or later
  // corner tests read the wrong end.
  void flip() {
    ag_bs_flip(bs);
    double t[3];
    ag_v_copy(p0, t, 3);
    ag_v_copy(p1, p0, 3);
    ag_v_copy(t, p1, 3);
  }
};

int eq4(const double *a, const double *b) { return ag_v_eq_tol(a, b, AG_4CRV_END_TOL, 3); }

void swap_sides(Side &a, Side &b) {
  Side t = a;
  a = b;
  b = t;
}

double knot0(const AG_SPLINE *bs) { return *bs->node0->t; }
double knot1(const AG_SPLINE *bs) { return *bs->noden->t; }

/* The layout of a (P00 -> P10), b (P10 -> P11), c (P01 -> P11) and d
 * (P00 -> P01): 1 when the loop closes, the sides flipped and exchanged
 * into place. */
int arrange(Side &a, Side &b, Side &c, Side &d, int four) {
  if (eq4(d.p0, a.p0)) {
  } else if (eq4(d.p1, a.p0)) {
    d.flip();
  } else if (four && eq4(c.p0, a.p0)) {
    swap_sides(c, d);
  } else if (four && eq4(c.p1, a.p0)) {
    c.flip();
    swap_sides(c, d);
  } else if (eq4(b.p0, a.p0)) {
    swap_sides(b, d);
  } else if (eq4(b.p1, a.p0)) {
    b.flip();
    swap_sides(b, d);
  } else {
    return 0;
  }
  if (!four) {
    // The shrunk side: a straight span with both points at d's end.
    c.bs = ag_get_bez(1, 0, AG_BEZIER, 3);
    if (!c.bs) return 0;
    ag_v_copy(d.p1, c.bs->node0->Pw, 3);
    ag_v_copy(d.p1, c.bs->noden->Pw, 3);
    ag_bs_changed(c.bs);
    ag_v_copy(d.p1, c.p0, 3);
    ag_v_copy(d.p1, c.p1, 3);
  }
  if (eq4(b.p0, a.p1)) {
  } else if (eq4(b.p1, a.p1)) {
    b.flip();
  } else if (eq4(c.p0, a.p1)) {
    swap_sides(b, c);
  } else if (eq4(c.p1, a.p1)) {
    c.flip();
    swap_sides(b, c);
  } else {
    return 0;
  }
  if (eq4(c.p1, b.p1)) return eq4(c.p0, d.p1);
  if (eq4(c.p0, b.p1)) {
    c.flip();
    return eq4(c.p0, d.p1);
  }
  return 0;
}

void raise_n(AG_SURFACE *s, int dir, int times) {
  for (int i = 0; i < times; i++) ag_srf_bez_raise_deg(s, dir);
}

void del_srf(AG_SURFACE **s) {
  AG_OB *ob = *s;
  if (ob) ag_ob_delete(&ob);
  *s = nullptr;
}

}  // namespace

AG_SURFACE *ag_srf_4crv(AG_SPLINE *b0, AG_SPLINE *b1, AG_SPLINE *b2, AG_SPLINE *b3) {
  // A gap among the first three is filled from b3, so three curves may come in any slots; a second
  // gap finds b3 already null and fails below.
  if (!b0) b0 = b3, b3 = nullptr;
  if (!b1) b1 = b3, b3 = nullptr;
  if (!b2) b2 = b3, b3 = nullptr;
  if (!b0 || !b1 || !b2) return nullptr;
  if (b0->dim != 3 || b1->dim != 3 || b2->dim != 3 || (b3 && b3->dim != 3)) return nullptr;
  const int four = b3 != nullptr;
  Side a, b, c, d;
  // Flipping, shifting and matching change the splines, so all of it is done on copies.
  a.bs = ag_bs_copy(b0, nullptr, nullptr);
  b.bs = ag_bs_copy(b1, nullptr, nullptr);
  if (four) {
    c.bs = ag_bs_copy(b2, nullptr, nullptr);
    d.bs = ag_bs_copy(b3, nullptr, nullptr);
  } else {
    d.bs = ag_bs_copy(b2, nullptr, nullptr);
  }
  Side *all[4] = {&a, &b, &c, &d};
  AG_SURFACE *S1 = nullptr, *S2 = nullptr, *S3 = nullptr, *sum = nullptr, *res = nullptr;
  int ok = a.bs && b.bs && d.bs && (!four || c.bs);
  for (Side *s : all) {
    if (!ok || !s->bs) continue;
    ag_bs_set_domain(knot0(s->bs), knot1(s->bs), s->bs);
    s->ends();
  }
  ok = ok && arrange(a, b, c, d, four);
  if (ok) {
    for (Side *s : all) ag_bs_set_start(0.0, s->bs);
    // Opposite sides must agree before ruling, since from here a's knots and degree stand for c
    // too, and b's for d.
    ok = ag_bs_compat_tol(a.bs, AG_4CRV_END_TOL, c.bs, AG_4CRV_END_TOL) == 0 &&
         ag_bs_compat_tol(b.bs, AG_4CRV_END_TOL, d.bs, AG_4CRV_END_TOL) == 0;
  }
  if (ok) {
    S1 = ag_srf_rul(a.bs, c.bs, knot0(b.bs), knot1(b.bs), 1);
    S2 = ag_srf_rul(d.bs, b.bs, knot0(a.bs), knot1(a.bs), 0);
    double A0[3], A1[3], C0[3], C1[3];
    ag_bs_end_pt(a.bs, 0, A0);
    ag_bs_end_pt(a.bs, 1, A1);
    ag_bs_end_pt(c.bs, 0, C0);
    ag_bs_end_pt(c.bs, 1, C1);
    S3 = ag_srf_bilinear(A0, C0, A1, C1);
    ok = S1 && S2 && S3;
  }
  if (ok) {
    ag_srf_reparam_u(S3, knot0(a.bs), knot1(a.bs));
    ag_srf_reparam_v(S3, knot0(b.bs), knot1(b.bs));
    // The combination needs nets of equal structure, so each linear direction is raised to the
    // degree of the sides crossing it (degree 3 takes two raises, degree 1 none) and then given
    // their knots.
    raise_n(S1, 1, b.bs->m - 1);
    raise_n(S3, 1, b.bs->m - 1);
    raise_n(S2, 0, a.bs->m - 1);
    raise_n(S3, 0, a.bs->m - 1);
    ag_srf_merge_kn(S1, b.bs, 1);
    ag_srf_merge_kn(S3, b.bs, 1);
    ag_srf_merge_kn(S2, a.bs, 0);
    ag_srf_merge_kn(S3, a.bs, 0);
    // S1 + S2 - S3: at a corner all three give the same point P, and P + P - P leaves P.
    sum = ag_srf_cp_combine(S1, S2, 1);
    if (sum) res = ag_srf_cp_combine(sum, S3, 0);
  }
  del_srf(&S1);
  del_srf(&S2);
  del_srf(&S3);
  del_srf(&sum);
  for (Side *s : all)
    if (s->bs) ag_db_bs(&s->bs);
  if (!res) return nullptr;
  ag_srf_set_sing(res);
  ag_srf_set_props(res);
  ag_srf_box(res);
  return res;
}

AG_SURFACE *ag_srf_4crv_chk(AG_CURVE *c0, AG_CURVE *c1, AG_CURVE *c2, AG_CURVE *c3) {
  if (!c0) c0 = c3, c3 = nullptr;
  if (!c1) c1 = c3, c3 = nullptr;
  if (!c2) c2 = c3, c3 = nullptr;
  if (!c0 || !c1 || !c2) return nullptr;
  AG_SPLINE *s[4] = {ag_crv_to_bs(c0), ag_crv_to_bs(c1), ag_crv_to_bs(c2),
                     c3 ? ag_crv_to_bs(c3) : nullptr};
  AG_SURFACE *srf = nullptr;
  // A fourth curve that fails to convert must stop here, or its null would pass for a three-sided
  // patch.
  if (s[0] && s[1] && s[2] && (!c3 || s[3])) srf = ag_srf_4crv(s[0], s[1], s[2], s[3]);
  for (AG_SPLINE *&bs : s)
    if (bs) ag_db_bs(&bs);
  return srf;
}
