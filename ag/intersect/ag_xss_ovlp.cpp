/* ag_xss_ovlp.cpp: the overlap of two surfaces that lie on one underlying
 * surface, described by its boundary: both surfaces' side curves broken
 * where they meet, the coincident pieces paired, and the pieces lying on
 * the other surface delivered as overlap curves (touching ends as
 * points).  Also the coincidence test of two splines it rests on. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xss.h"
#include "ag_bs_wrap.h"
#include "ag_o_ring.h"
#include "ag_xss_piece.h"

/* Parameter tolerance of the coincidence test's end records. */
#define AG_XSS_PARAM_TOL 1e-10

/* The shared test: *dev (when given) collects the largest deviation and
 * the test goes on past a distance above tol until the ends. */
static int coincide(AG_SPLINE *A, AG_SPLINE *B, double tol, double *dev, int *status) {
  *status = 0;
  if (dev) *dev = 0.0;
  double dA[2], dB[2];
  // A missing spline or domain answers "not coincident" with *status still 0, so callers must read
  // *status to tell a failure from a plain no.
  if (!A || !B || ag_bs_domain(A, dA) != 0 || ag_bs_domain(B, dB) != 0) return 0;
  double P[3], TP[3], Q[3], TQ[3], t = 0.0;
  // The middle of A is projected on B as a cheap first check before a crossing header is built.
  // The foot parameter t also gives the place where B's tangent is read.
  if (ag_eval_crv_d1(0.5 * (dA[0] + dA[1]), A, P, TP) < 0) return 0;
  if (!ag_bs_pt_proj(B, P, &t, status) || *status) return 0;
  if (ag_eval_crv_d1(t, B, Q, TQ) < 0) return 0;
  double worst = ag_v_dist(P, Q, 3);
  // Without dev, the first distance above tol settles the answer. With dev, the test goes on so
  // that the end distances still reach *dev.
  if (!dev && worst > tol) return 0;
  // The tangents at the paired points decide the direction, and B's ends are swapped for -1, so
  // that A's start is compared with B's end. A dot product of exactly 0 counts as opposite.
  const int dir = ag_v_dot(TP, TQ, 3) > 0.0 ? 1 : -1;
  double A0[3], A1[3], B0[3], B1[3];
  ag_bs_end_pt(A, 0, A0);
  ag_bs_end_pt(A, 1, A1);
  ag_bs_end_pt(B, dir == 1 ? 0 : 1, B0);
  ag_bs_end_pt(B, dir == 1 ? 1 : 0, B1);
  const double e0 = ag_v_dist(A0, B0, 3), e1 = ag_v_dist(A1, B1, 3);
  if (dev) {
    // With tol 0.01, a middle distance of 0.002 and end distances of 0.005 and 0.03, *dev becomes
    // 0.03 and the test below returns 0.
    worst = fmax(worst, fmax(e0, e1));
    *dev = worst;
    if (worst > tol) return 0;
  } else if (e0 > tol || e1 > tol) {
    return 0;
  }
  int answer = 0;
  {
    // The wrappers are declared before x and leave scope after it is destroyed, so the curves
    // given to the header outlive it.
    Wrapped wa(A), wb(B);
    AG_XCC_HEADER *x = wa.crv && wb.crv ? ag_bld_xcch(wa.crv, wb.crv, tol, nullptr) : nullptr;
    if (!x) {
      *status = 1;
      return 0;
    }
    ag_xcc_eps(x, status);
    if (!*status && x->ccxd0) {
      // The records form a ring, so the one before the first is the last. Together they must reach
      // from one end of A's parameter domain to the other, within 1e-10.
      const AG_CCXD *first = x->ccxd0, *last = x->ccxd0->prev;
      answer = fabs(first->s - dA[0]) <= AG_XSS_PARAM_TOL &&
               fabs(last->s - dA[1]) <= AG_XSS_PARAM_TOL;
      for (const AG_CCXD *r = first; r && answer; r = ag_ring_step(r, x->ccxd0)) {
        // A nonzero `to` is tolerated only at A's end parameter; before it, the coincidence is
        // denied. The loop stops there, so later records no longer add to *dev.
        if (r->s < dA[1] - AG_XSS_PARAM_TOL && r->to != 0) answer = 0;
        if (dev && (r->md_A_to_B || r->md_B_to_A) && r->dist > *dev) *dev = r->dist;
      }
    }
    ag_db_xcch(&x);
  }
  return answer ? dir : 0;
}

int ag_bs_coincide(AG_SPLINE *A, AG_SPLINE *B, double tol, int *status) {
  return coincide(A, B, tol, nullptr, status);
}

int ag_bs_coincide2(AG_SPLINE *A, AG_SPLINE *B, double tol, double *dev, int *status) {
  // The local d is passed whether or not the caller wants the deviation, so this variant runs the
  // shared test in its collecting mode even when dev is null.
  double d = 0.0;
  const int r = coincide(A, B, tol, &d, status);
  if (dev) *dev = d;
  return r;
}

/* ------------------------------------------------------------------------
 * Boundary curve sets
 * ------------------------------------------------------------------------ */

void ag_srf_bnd_crvs(AG_SURFACE *srf, int reversed, AG_CURVE **c3, AG_CURVE **c2) {
  double d[4];
  // An entry left null marks a side that is collapsed or could not be built. c3 and c2 are filled
  // together or not at all, and the curves then belong to the caller, who frees them with
  // ag_xss_bnd_free.
  for (int i = 0; i < 4; i++) c3[i] = c2[i] = nullptr;
  if (!srf || ag_srf_domain(srf, d) != 0) return;
  const double u0 = d[0], v0 = d[1], u1 = d[2], v1 = d[3];
  const double P00[2] = {u0, v0}, P10[2] = {u1, v0}, P11[2] = {u1, v1}, P01[2] = {u0, v1};
  // Sides are numbered 0 for v0, 1 for u1, 2 for v1 and 3 for u0. The 2D line runs over the same
  // parameter interval as its iso-curve, so one parameter value names the same place on both.
  for (int side = 0; side < 4; side++) {
    if (ag_srf_side_collapsed(srf, side)) continue;
    AG_CURVE *a = nullptr, *b = nullptr;
    switch (side) {
      case 0:
        a = ag_srf_iso_crv_v(v0, srf, nullptr);
        b = ag_line_crv_t(u0, u1, P00, P10, 2);
        break;
      case 1:
        a = ag_srf_iso_crv_u(u1, srf, nullptr);
        b = ag_line_crv_t(v0, v1, P10, P11, 2);
        break;
      case 2:
        a = ag_srf_iso_crv_v(v1, srf, nullptr);
        b = ag_line_crv_t(u0, u1, P01, P11, 2);
        break;
      default:
        a = ag_srf_iso_crv_u(u0, srf, nullptr);
        b = ag_line_crv_t(v0, v1, P00, P01, 2);
        break;
    }
    if (!a || !b) {
      ag_db_crv(&a);
      ag_db_crv(&b);
      continue;
    }
    // Counter-clockwise round the rectangle; the reversed set clockwise.
    if ((side >= 2) != (reversed != 0)) {
      ag_crv_reverse(a);
      ag_crv_reverse(b);
    }
    c3[side] = a;
    c2[side] = b;
  }
}

// The range test relies on the type codes from AG_SRF_PLANE to AG_SRF_TORUS being consecutive.
static int analytic(int t) { return (t >= AG_SRF_PLANE && t <= AG_SRF_TORUS) || t == AG_SRF_PLNQUAD; }
static int planar(int t) { return t == AG_SRF_PLANE || t == AG_SRF_PLNQUAD; }

/* The orientation word of a cached record of type 2 to 5. */
static int sense_of(AG_SURFACE *srf, int type, int *status) {
  void *r = ag_srf_type_data(srf, status);
  if (!r) return 0;
  // The default branch reads the record as a torus, so the caller must have ruled out planar and
  // free-form types first.
  switch (type) {
    case AG_SRF_CYLINDER: return ((AG_CYL_DATA *)r)->sense;
    case AG_SRF_CONE: return ((AG_CNE_DATA *)r)->sense;
    case AG_SRF_SPHERE: return ((AG_SPH_DATA *)r)->sense;
    default: return ((AG_TOR_DATA *)r)->sense;
  }
}

int ag_srf_pair_sense(AG_SURFACE *A, AG_SURFACE *B, int *status) {
  *status = 0;
  const int tA = ag_srf_type(A), tB = ag_srf_type(B);
  if (analytic(tA) && analytic(tB)) {
    if (planar(tA)) {
      // A planar surface is compared only with another planar one; a mixed pair returns 0 without
      // reading further data.
      if (!planar(tB)) return 0;
      const AG_PLN_DATA *a = (const AG_PLN_DATA *)ag_srf_type_data(A, status);
      const AG_PLN_DATA *b = a ? (const AG_PLN_DATA *)ag_srf_type_data(B, status) : nullptr;
      if (!a || !b) return 0;
      return ag_v_dot(a->normal, b->normal, 3) > 0.0 ? 1 : -1;
    }
    if (planar(tB)) return 0;
    const int sA = sense_of(A, tA, status);
    const int sB = *status ? 0 : sense_of(B, tB, status);
    // An orientation word of 0 leaves the pair undecided, just as a record that cannot be read
    // does.
    if (*status || !sA || !sB) return 0;
    return sA == sB ? 1 : -1;
  }
  double P[3], NA[3], NB[3];
  if (ag_srf_mid_nrm(A, P, NA) < 0 || ag_srf_mid_nrm(B, P, NB) < 0) return 0;
  return ag_v_dot(NA, NB, 3) > 0.0 ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Breaking and merging
 * ------------------------------------------------------------------------ */

/* Gives the curve a piece boundary at t (split, then joined again):
 * nothing when t lies at an end.  *crv may change. */
static void break_at(AG_CURVE **crv, double t) {
  if (!*crv) return;
  // The split returns the front part and leaves the rest in *crv. The rest must be joined to front
  // before the old curve is deleted. Callers have to reread *crv afterwards, since the former
  // curve pointer is gone.
  AG_CURVE *front = ag_crv_split(*crv, t);
  if (!front || front == *crv) return;
  ag_crv_concat(front, *crv);
  ag_db_crv(crv);
  *crv = front;
}

static int box_near(const AG_MMBOX *box, const double *P, double tol) {
  // A missing box counts as near, so a curve is never skipped merely because it has no box.
  if (!box || !box->min) return 1;
  for (int i = 0; i < 3; i++)
    if (P[i] < box->min[i] - tol || P[i] > box->max[i] + tol) return 0;
  return 1;
}

static int boxes_near(const AG_MMBOX *a, const AG_MMBOX *b, double tol) {
  if (!a || !b || !a->min || !b->min) return 1;
  for (int i = 0; i < 3; i++)
    if (a->min[i] > b->max[i] + tol || b->min[i] > a->max[i] + tol) return 0;
  return 1;
}

/* Breaks the curves of a set at a foreign corner point P lying on them. */
static void break_at_corner(const double *P, AG_CURVE **c3, AG_CURVE **c2, double tol,
                            int *status) {
  for (int i = 0; i < 4 && !*status; i++) {
    if (!c3[i] || !box_near(c3[i]->box, P, tol)) continue;
    double E0[3], E1[3];
    ag_crv_end_pt(c3[i], 0, E0);
    ag_crv_end_pt(c3[i], 1, E1);
    // A corner within tol of a curve end already has its boundary there; breaking again would
    // leave a piece shorter than the tolerance can resolve.
    if (ag_v_dist(E0, P, 3) <= tol || ag_v_dist(E1, P, 3) <= tol) continue;
    AG_PT_CRV_HIT hit{};
    if (!ag_pt_on_bnd(P, c3[i], nullptr, tol, &hit, status) || *status) continue;
    double t;
    // A foot inside the tolerance is preferred to an end hit, and the curve stays whole when
    // neither is close enough.
    if (hit.foot_found && hit.foot_d < tol)
      t = hit.foot_t;
    else if (hit.end_found && hit.end_d < tol)
      t = hit.end_t;
    else
      continue;
    // The 3D curve and its 2D partner are broken at the same parameter. ag_xss_each_piece walks
    // the two in step, so a break in just one would pair the wrong pieces from there on.
    break_at(&c3[i], t);
    break_at(&c2[i], t);
  }
}

/* Corners of srf (in parameter order) against the box of the other
 * surface break the other surface's set. */
static void corners_break(AG_SURFACE *srf, AG_SURFACE *other, AG_CURVE **c3, AG_CURVE **c2,
                          double tol, int *status) {
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return;
  const double uv[4][2] = {{d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}, {d[0], d[3]}};
  for (int k = 0; k < 4 && !*status; k++) {
    double P[3];
    if (ag_eval_srf_pt(uv[k][0], uv[k][1], srf, P) < 0) continue;
    if (box_near(other->box, P, tol)) break_at_corner(P, c3, c2, tol, status);
  }
}

/* Whether a crossing point may break the two curves. */
static int accept_crossing(const AG_CCXD *p, const AG_XCC_HEADER *x, AG_CURVE *a,
                           AG_CURVE *b, double tol) {
  // The working tolerance never drops below AG_XSS_TOL, however small the caller's tol is.
  const double t = tol > AG_XSS_TOL ? tol : AG_XSS_TOL;
  if (fabs(p->dist) > t || p->md_A_to_B == 0 || p->parallel) return 0;
  double E[3];
  // A crossing at an end of either curve is refused, since that place is a piece boundary already.
  for (int end = 0; end < 2; end++) {
    ag_crv_end_pt(a, end, E);
    if (ag_v_dist(E, p->A, 3) <= t) return 0;
    ag_crv_end_pt(b, end, E);
    if (ag_v_dist(E, p->B, 3) <= t) return 0;
  }
  const int n = ag_ring_count(x->ccxd0);
  // With one record there is no neighbour, and with two prev and next are the same record, so only
  // prev is compared. Where neighbours coincide on both curves, the one with the smaller distance
  // is kept: of 1e-9 and 1e-8, the second is refused. Equal distances keep both.
  const AG_CCXD *nb[2] = {n >= 2 ? p->prev : nullptr, n >= 3 ? p->next : nullptr};
  for (const AG_CCXD *q : nb)
    if (q && q != p && ag_v_dist(q->A, p->A, 3) <= t && ag_v_dist(q->B, p->B, 3) <= t &&
        fabs(q->dist) < fabs(p->dist))
      return 0;
  return 1;
}

/* Intersects A's curve i with B's curve j and breaks both at the accepted
 * crossings. */
static void crossings_break(AG_CURVE **a3, AG_CURVE **a2, AG_CURVE **b3, AG_CURVE **b2,
                            double tol, int *status) {
  AG_XCC_HEADER *x = ag_bld_xcch(*a3, *b3, tol, nullptr);
  if (!x) {
    *status = 1;
    return;
  }
  ag_xcc_eps(x, status);
  // The parameters are copied out and the header destroyed before the first break, because
  // break_at replaces the curves the header was built on. After a solver failure both vectors stay
  // empty and nothing is broken.
  std::vector<double> s, t;
  for (const AG_CCXD *p = x->ccxd0; p && !*status; p = ag_ring_step(p, x->ccxd0))
    if (accept_crossing(p, x, *a3, *b3, tol)) {
      s.push_back(p->s);
      t.push_back(p->t);
    }
  ag_db_xcch(&x);
  for (size_t k = 0; k < s.size(); k++) {
    break_at(a3, s[k]);
    break_at(a2, s[k]);
    break_at(b3, t[k]);
    break_at(b2, t[k]);
  }
}

void ag_xss_seg_list_free(AG_XSS_OVSEG **ring) {
  // The nodes only borrow their pieces, so freeing the ring leaves the splines to the boundary
  // curves.
  ag_ring_free(ring, [](AG_XSS_OVSEG **n) { ag_mem_free(n); });
}

AG_XSS_OVSEG *ag_xss_seg_find(AG_XSS_OVSEG *ring, const AG_SPLINE *piece, int mode, int code) {
  // Pieces are matched by pointer, not by shape, so the search works only with pieces of the very
  // curves the ring was built from. Mode 0 looks at A's pieces, other modes at B's.
  for (AG_XSS_OVSEG *n = ring; n; n = ag_ring_step(n, ring))
    if ((mode == 0 ? n->a : n->b) == piece && n->code == code) return n;
  return nullptr;
}

void ag_xss_bnd_free(AG_CURVE **a3, AG_CURVE **a2, AG_CURVE **b3, AG_CURVE **b2) {
  for (int i = 0; i < 4; i++) {
    ag_db_crv(&a3[i]);
    ag_db_crv(&a2[i]);
    ag_db_crv(&b3[i]);
    ag_db_crv(&b2[i]);
  }
}


AG_XSS_OVSEG *ag_xss_merge_ovlp(AG_SURFACE *A, AG_SURFACE *B, AG_CURVE **a3, AG_CURVE **b3,
                                AG_CURVE **a2, AG_CURVE **b2, double tol, int *reversed,
                                int *status) {
  *status = 0;
  // The arrays are cleared before the first early return, so the caller can release them whatever
  // the status.
  for (int i = 0; i < 4; i++) a3[i] = b3[i] = a2[i] = b2[i] = nullptr;
  ag_srf_bnd_crvs(A, 0, a3, a2);
  const int sense = ag_srf_pair_sense(A, B, status);
  if (*status) return nullptr;
  if (reversed) *reversed = sense == 0;
  ag_srf_bnd_crvs(B, sense == 0, b3, b2);
  corners_break(B, A, a3, a2, tol, status);
  if (!*status) corners_break(A, B, b3, b2, tol, status);
  for (int i = 0; i < 4 && !*status; i++) {
    // A side of A whose box misses B's box by more than tol cannot cross B's boundary, which saves
    // up to four intersections.
    if (!a3[i] || !boxes_near(a3[i]->box, B->box, tol)) continue;
    for (int j = 0; j < 4 && !*status; j++)
      if (b3[j]) crossings_break(&a3[i], &a2[i], &b3[j], &b2[j], tol, status);
  }
  // Pairing starts after the last break, because the nodes hold bare piece pointers that further
  // splitting could invalidate. The ring is therefore usable only while the caller keeps the
  // boundary curves.
  AG_XSS_OVSEG *ring = nullptr;
  for (int i = 0; i < 4 && !*status; i++)
    for (int j = 0; j < 4 && !*status; j++)
      ag_xss_each_piece(a3[i], a2[i], [&](AG_SPLINE *pa, AG_SPLINE *qa) -> int {
        ag_xss_each_piece(b3[j], b2[j], [&](AG_SPLINE *pb, AG_SPLINE *qb) -> int {
          const int c = ag_bs_coincide(pa, pb, tol, status);
          if (*status) return 0;
          // A pair that does not coincide lets the walk go on, and so does a match, so one piece
          // may appear in several nodes.
          if (c == 0) return 1;
          AG_XSS_OVSEG *n = (AG_XSS_OVSEG *)ag_mem_zalloc(sizeof(AG_XSS_OVSEG));
          if (!n) {
            *status = 1;
            return 0;
          }
          n->sideA = i;
          n->a = pa;
          n->a2 = qa;
          n->sideB = j;
          n->b = pb;
          n->b2 = qb;
          n->code = c;
          // Linking before the first node puts the new one at the tail, so the ring keeps the
          // order in which pairs were found.
          ag_ring_link(n, ring, (AG_XSS_OVSEG *)nullptr);
          if (!ring) ring = n;
          return 1;
        });
        return !*status;
      });
  // A failure discards the ring, but the curves stay in the arrays for the caller to free.
  if (*status) ag_xss_seg_list_free(&ring);
  return ring;
}

/* ------------------------------------------------------------------------
 * Ends and finishing
 * ------------------------------------------------------------------------ */

int ag_xss_crv_end_near(const double *P, double tol, AG_CURVE **c3, AG_CURVE **c2, double *Q,
                        double *Q2) {
  // The first piece end within tol wins, not the nearest one. Q receives that end and Q2 the same
  // end of the 2D partner; either may be null.
  for (int i = 0; i < 4; i++) {
    if (!c3[i] || !box_near(c3[i]->box, P, tol)) continue;
    int found = 0;
    ag_xss_each_piece(c3[i], c2[i], [&](AG_SPLINE *p, AG_SPLINE *q) -> int {
      for (int end = 0; end < 2 && !found; end++) {
        double E[3];
        ag_bs_end_pt(p, end, E);
        if (ag_v_dist(E, P, 3) <= tol) {
          if (Q) ag_v_copy(E, Q, 3);
          if (Q2) ag_bs_end_pt(q, end, Q2);
          found = 1;
        }
      }
      return !found;
    });
    if (found) return 1;
  }
  return 0;
}

int ag_xss_pt_at_crv_end(const double *P, double tol, AG_CRVS_LIST *list) {
  for (AG_CRVS *n = list ? list->crvs0 : nullptr; n; n = n->next) {
    AG_CURVE *c = n->crv;
    if (!c || !c->bs0) continue;
    double E[3];
    // The start is tested once, then the end of each piece, so joints inside a curve count as ends
    // too. The loop copes with an open chain as well as a ring.
    ag_bs_end_pt(c->bs0, 0, E);
    if (ag_v_dist(E, P, 3) <= tol) return 1;
    AG_SPLINE *p = c->bs0;
    do {
      ag_bs_end_pt(p, 1, E);
      if (ag_v_dist(E, P, 3) <= tol) return 1;
      p = p->next;
    } while (p && p != c->bs0);
  }
  return 0;
}

int ag_bs_mid_on_srf(AG_SPLINE *piece, AG_SURFACE *srf, double tol, int *status) {
  // One point stands for the whole piece. This relies on the boundary having been broken where it
  // meets the other one, so that a piece does not change sides midway.
  double d[2], P[3], uv[2];
  if (ag_bs_domain(piece, d) != 0 || ag_eval_crv_pt(0.5 * (d[0] + d[1]), piece, P) < 0)
    return 0;
  AG_SRF_PT_REC rec{};
  const int on = ag_pt_on_srf_rec(P, srf, tol, uv, &rec, status);
  // The comparison is strict and ignores the sign: with tol 0.001, a distance of -0.0005 is on the
  // surface and one of 0.001 is not.
  return on && rec.on_srf && fabs(rec.dist) < tol;
}

/* Appends a copy of the piece as a new curve: 0, or 1 when it cannot. */
static int add_copy(AG_CRVS_LIST *list, AG_SPLINE *piece) {
  // The list needs its own copy because the piece belongs to a temporary curve that is freed at
  // the end. If the list refuses the copy, it is deleted here.
  AG_CURVE *crv = ag_crv_from_bs_copy(piece);
  if (!crv) return 1;
  if (ag_crvl_add(list, crv) != 0) {
    ag_db_crv(&crv);
    return 1;
  }
  return 0;
}

int ag_xss_spec_finish(AG_XSS_3D_HEADER *xh, double tol, int *status) {
  *status = 0;
  if (!xh) return 0;
  AG_CURVE *a3[4], *b3[4], *a2[4], *b2[4];
  int rev = 0;
  AG_XSS_OVSEG *ring = ag_xss_merge_ovlp(xh->srfA, xh->srfB, a3, b3, a2, b2, tol, &rev, status);
  for (int i = 0; i < 4 && !*status; i++)
    ag_xss_each_piece(a3[i], a2[i], [&](AG_SPLINE *p, AG_SPLINE *) -> int {
      // A piece paired in the same direction is delivered at once. One paired only in the opposite
      // direction is delivered unless its partner on B also has a same-direction pair, which
      // delivers that stretch already. An unpaired piece is judged by its middle point.
      int over = ag_xss_seg_find(ring, p, 0, 1) != nullptr;
      if (!over) {
        const AG_XSS_OVSEG *r = ag_xss_seg_find(ring, p, 0, -1);
        over = r && !ag_xss_seg_find(ring, r->b, 1, 1);
        if (!r) over = ag_bs_mid_on_srf(p, xh->srfB, tol, status);
      }
      if (*status) return 0;
      if (over && add_copy(xh->x_crvs_ov, p)) *status = 1;
      return !*status;
    });
  for (int j = 0; j < 4 && !*status; j++)
    ag_xss_each_piece(b3[j], b2[j], [&](AG_SPLINE *p, AG_SPLINE *) -> int {
      // Paired pieces of B were settled in the pass over A, so delivering them here would
      // duplicate the shared stretch.
      if (ag_xss_seg_find(ring, p, 1, 1) || ag_xss_seg_find(ring, p, 1, -1)) return 1;
      const int over = ag_bs_mid_on_srf(p, xh->srfA, tol, status);
      if (*status) return 0;
      if (over && add_copy(xh->x_crvs_ov, p)) *status = 1;
      return !*status;
    });
  for (int i = 0; i < 4 && !*status; i++)
    ag_xss_each_piece(a3[i], a2[i], [&](AG_SPLINE *p, AG_SPLINE *) -> int {
      // This pass must follow both curve passes, since it keeps only ends that no delivered curve
      // touches. Testing end 1 is enough because, round the closed boundary, a piece starts where
      // the one before it ends.
      double E[3];
      ag_bs_end_pt(p, 1, E);
      if (ag_xss_crv_end_near(E, tol, b3, b2, nullptr, nullptr) &&
          !ag_xss_pt_at_crv_end(E, tol, xh->x_crvs_ov)) {
        // Each touching point once.
        int dup = 0;
        // The comparison also covers points that were in x_pts before this call.
        for (const AG_CPOINT *c = xh->x_pts->cp1; c && !dup; c = c->next)
          dup = ag_v_dist(c->P, E, 3) <= tol;
        if (!dup && ag_cpl_add(xh->x_pts, E, 3) != 0) *status = 1;
      }
      return !*status;
    });
  // The temporary curves and the ring go on every path, a status's too.
  ag_xss_bnd_free(a3, a2, b3, b2);
  ag_xss_seg_list_free(&ring);
  // Curves and points added before a failure stay in the header's lists, so a return of 0 does not
  // mean that they are unchanged.
  return *status ? 0 : 1;
}
