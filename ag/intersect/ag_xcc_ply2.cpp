/* ag_xcc_ply2.cpp: two Bezier pieces intersected within a tolerance: a
 * shared end at which they part, identical pieces, a line or circle piece,
 * the contacts at the four ends, and then either coincidence between two
 * contacts, one Newton run from a single contact, or the capsule search
 * of ag_xcc_subdiv.cpp; finally the from/to flags and pruning.  Also the
 * helpers every curve/curve file shares (ag_xcc_int.h). */
#include <math.h>
#include <string.h>

#include "ag_xcc_int.h"

// Fails before anything is written to D when bs is null, its dimension is above AG_BS_MAX_DIM, or
// nd is above 3, which keeps the evaluator inside the stack array W. The evaluator works in the
// spline's own dimension, so the result goes through W and only its first three coordinates reach
// D. On failure D keeps whatever it held.
int ag_xcc_eval(AG_SPLINE *bs, double t, int nd, double D[4][3]) {
  double W[4][AG_BS_MAX_DIM + 1];
  double *out[4] = {W[0], W[1], W[2], W[3]};
  if (!bs || bs->dim > AG_BS_MAX_DIM || nd > 3) return -1;
  // The cursor chooses the span to evaluate. One that is null or has no node after it names no
  // span, so it goes back to the first; the caller's bs->node changes with it.
  if (!bs->node || !bs->node->next) bs->node = bs->node0;
  if (ag_eval_bs_core(t, nd, bs, out) != 0) return -1;
  const int n = bs->dim < 3 ? bs->dim : 3;
  for (int k = 0; k <= nd; k++) {
    D[k][0] = D[k][1] = D[k][2] = 0.0;
    for (int c = 0; c < n; c++) D[k][c] = W[k][c];
  }
  return 0;
}

// The wrapper only points at bs, so the spline must outlive it. A null bs gives dimension 0.
void ag_xcc_wrap(AG_CURVE *w, AG_SPLINE *bs) {
  *w = AG_CURVE();
  w->rec = AG_ID_CURVE;
  w->bs0 = w->bs = bs;
  w->nbs = 1;
  w->dim = bs ? bs->dim : 0;
}

// The whole header is overwritten, so a ring that w still held would be lost: free or move it
// before calling this again. The curves are held by pointer and must outlive the header.
void ag_xcc_work_init(AG_XCC_HEADER *w, double eps, AG_CURVE *crvA, AG_CURVE *crvB) {
  *w = AG_XCC_HEADER();
  w->rec = AG_ID_XCC_HEADER;
  w->eps = eps;
  w->crvA = crvA;
  w->crvB = crvB;
}

/* A copy of a plane one-span piece in space (third coordinates 0) from
 * the Bezier cache; null when none can be had. */
static AG_SPLINE *lift3(AG_SPLINE *span) {
  AG_SPLINE *b = ag_get_bez(span->m, span->rat, span->ctype, 3);
  if (!b) return nullptr;
  b->rat = span->rat;
  *b->node0->t = ag_xcc_t0(span);
  *b->noden->t = ag_xcc_t1(span);
  const AG_CNODE *c = span->node0;
  AG_CNODE *d = b->node0;
  for (int i = 0; i <= span->m; i++, c = c->next, d = d->next) {
    d->Pw[0] = c->Pw[0];
    d->Pw[1] = c->Pw[1];
    d->Pw[2] = 0.0;
    // The weight follows the coordinates, so it moves from slot 2 to slot 3: a stored (x, y, w)
    // becomes (x, y, 0, w).
    if (span->rat) d->Pw[3] = c->Pw[2];
  }
  b->node = b->node0;
  return b;
}

int ag_xcc_arc_params(AG_SPLINE *span, const double *centre, const double *normal, double radius,
                      double *params) {
  if (span->m > AG_XCC_MAX_DEGREE) return AG_XCC_TOO_BIG;
  // Only a plane piece is lifted. The copy must go back through ag_ret_bez before returning, while
  // a piece already in space is the caller's own and must not.
  AG_SPLINE *x = span->dim == 2 ? lift3(span) : span;
  if (!x) return AG_XCC_NO_MEMORY;
  x->node = x->node0;
  const int n = ag_xcc_span_arc_cands(x, centre, normal, radius, params);
  const double u0 = ag_xcc_t0(span), u1 = ag_xcc_t1(span);
  int kept = 0;
  // Newton may carry a candidate out of the range; it is then dropped, not clamped. Compacting in
  // place works because kept never passes i. Two candidates that converge to the same parameter
  // both stay. When n is a negative code the loop does not run and the code is returned as it is.
  for (int i = 0; i < n; i++) {
    double u = params[i];
    ag_xcc_arc_newton(&u, x, centre, normal, radius, ag_mach_eps_sqrt, 6);
    if (u >= u0 && u <= u1) params[kept++] = u;
  }
  if (x != span) ag_ret_bez(&x);
  return n < 0 ? n : kept;
}

/* ------------------------------------------------------------------------
 * Records of the pair
 * ------------------------------------------------------------------------ */
/* Snaps x onto an end of [a, b] within the parameter tolerance: 1 when
 * snapped, else 0.  A piece is one polynomial, so its ends need no side. */
static int snap_end(double *x, double a, double b) {
  // The end is assigned exactly, so later code may compare a record's parameter with the piece's
  // ends by ==, as single_contact and ag_ply2_from_to do. The start is tested first and wins if
  // both ends are within the tolerance.
  if (fabs(*x - a) <= AG_XCC_PAR_TOL) {
    *x = a;
    return 1;
  }
  if (fabs(*x - b) <= AG_XCC_PAR_TOL) {
    *x = b;
    return 1;
  }
  return 0;
}

// Builds the record of A at s and B at t without linking it into the ring; the caller owns it
// until ag_ply2_insert takes it. Both first derivatives must be nonzero, as the flags rest on unit
// tangents. *status is written only on failure, so the caller has to clear it first.
AG_CCXD *ag_ply2_add_pt(double s, double t, AG_PLY2_PAIR *pair, int *status) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  if (!A || !B) {
    *status = 1;
    return nullptr;
  }
  const int ka = snap_end(&s, ag_xcc_t0(A), ag_xcc_t1(A));
  const int kb = snap_end(&t, ag_xcc_t0(B), ag_xcc_t1(B));
  double DA[4][3], DB[4][3];
  if (ag_xcc_eval(A, s, 1, DA) || ag_xcc_eval(B, t, 1, DB)) {
    *status = 1;
    return nullptr;
  }
  double TA[3], TB[3], d[3];
  if (!ag_v_unit_tol(DA[1], TA, 3, 0.0) || !ag_v_unit_tol(DB[1], TB, 3, 0.0)) {
    *status = 1;
    return nullptr;
  }
  ag_v_sub(DA[0], DB[0], d, 3);
  // c is the cosine between the tangents. For a small angle x the cosine is about 1 - x*x/2, so
  // the bound h admits angles up to about 0.14 times the root of ag_mach_eps_sqrt. parallel is 1
  // for tangents running the same way, -1 for opposite ones and 0 otherwise.
  const double c = ag_v_dot(TA, TB, 3), h = 1.0 - 0.01 * ag_mach_eps_sqrt;
  AG_CCXD *r = ag_bld_ccxd(nullptr, nullptr, s, t, DA[0], DB[0], ag_v_len(d, 3), 0, 3);
  if (!r) {
    *status = AG_XCC_NO_MEMORY;
    return nullptr;
  }
  r->at_s_knot = ka;
  r->at_t_knot = kb;
  r->parallel = c > h ? 1 : (c < -h ? -1 : 0);
  // The dot product is the part of the gap that runs along a unit tangent. When it vanishes for
  // B's tangent, B's point is a foot of A's point, and the other way round. A gap of zero length
  // therefore sets both flags. Away from the ends both are set without a test.
  if (ka || kb) {
    r->md_A_to_B = fabs(ag_v_dot(d, TB, 3)) < ag_mach_eps_sqrt;
    r->md_B_to_A = fabs(ag_v_dot(d, TA, 3)) < ag_mach_eps_sqrt;
  } else {
    r->md_A_to_B = r->md_B_to_A = 1;
  }
  return r;
}

// Keeps the ring ordered by s, then t, and free of records that agree in both parameters within
// the tolerances. A return of 1 means the ring now owns rec. A return of 0 means an existing
// record absorbed its flags, and the caller still owns rec and must free it.
int ag_ply2_insert(AG_CCXD *rec, AG_PLY2_PAIR *pair, double stol, double ttol) {
  AG_CCXD *head = pair->ring;
  if (!head) {
    rec->next = rec->prev = rec;
    pair->ring = rec;
    return 1;
  }
  AG_CCXD *p = head;
  do {
    if (fabs(p->s - rec->s) <= stol && fabs(p->t - rec->t) <= ttol) {
      if (rec->at_s_knot) p->at_s_knot = 1;
      if (rec->at_t_knot) p->at_t_knot = 1;
      if (rec->md_A_to_B) p->md_A_to_B = 1;
      if (rec->md_B_to_A) p->md_B_to_A = 1;
      // -1 leaves the existing flag alone; other values overwrite it. The position and distance of
      // the existing record stay as they were.
      if (rec->from != -1) p->from = rec->from;
      if (rec->to != -1) p->to = rec->to;
      return 0;
    }
    p = p->next;
  } while (p != head);
  // After every record with smaller s, or equal s and t not above its own.
  AG_CCXD *after = nullptr;
  // With s values 0.2 and 0.5 in the ring, a record at 0.3 finds after at 0.2 and goes before 0.5.
  // One at 0.1 finds no predecessor: it is linked between the last record and the head, and must
  // then become the head itself.
  p = head;
  do {
    if (p->s < rec->s || (p->s == rec->s && p->t <= rec->t)) after = p;
    p = p->next;
  } while (p != head);
  AG_CCXD *succ = after ? after->next : head;
  rec->next = succ;
  rec->prev = succ->prev;
  succ->prev->next = rec;
  succ->prev = rec;
  if (!after) pair->ring = rec;
  return 1;
}

/* Adds and inserts (s, t) with the parameter tolerances; 0, or nonzero
 * when the point could not be added. */
static int add_insert(double s, double t, AG_PLY2_PAIR *pair, double stol, double ttol) {
  int st = 0;
  AG_CCXD *r = ag_ply2_add_pt(s, t, pair, &st);
  if (!r) return st ? st : 1;
  // The record was merged into another one, so it is still ours to free.
  if (!ag_ply2_insert(r, pair, stol, ttol)) ag_mem_free(&r);
  return 0;
}

// With side 0, param lies on A and the hit on B; otherwise the roles are exchanged. A null hit
// means that this end is not near the other piece, and nothing is added. An end that was found is
// added whatever its distance, since ag_ply2_prune removes the far ones later. A failure with one
// point does not stop the other from being tried.
void ag_ply2_end_pts(const AG_PT_CRV_HIT *hit, int side, double param, AG_PLY2_PAIR *pair,
                     int *status) {
  if (!hit) return;
  const double tol = AG_XCC_PAR_TOL;
  // A foot is a contact only when it is near (the far ones would be pruned).
  const bool foot = hit->foot_found && hit->foot_d <= pair->eps;
  int e = 0;
  if (side == 0) {
    if (hit->end_found) e |= add_insert(param, hit->end_t, pair, tol, tol);
    if (foot && hit->foot_t != hit->end_t) e |= add_insert(param, hit->foot_t, pair, tol, tol);
  } else {
    if (hit->end_found) e |= add_insert(hit->end_t, param, pair, tol, tol);
    if (foot && !(hit->end_found && hit->foot_t == hit->end_t))
      e |= add_insert(hit->foot_t, param, pair, tol, tol);
  }
  if (e) *status = 1;
}

/* ------------------------------------------------------------------------
 * Shared ends and identical pieces
 * ------------------------------------------------------------------------ */
int ag_bs_pts_side(const double *M, const double *n, AG_SPLINE *spline, int which) {
  // The control points of a spline with its own evaluator say nothing of
  // the curve: answer through the curve's crossings of the plane.
  if (ag_bs_has_eval(spline)) return ag_bs_spec_x_pln_pts(M, n, spline, which);
  const int dim = spline->dim < 3 ? spline->dim : 3;
  // which -1 leaves out the first control point and 1 the last: the callers put the plane through
  // that end, where its sign would be meaningless.
  const int first = which == -1 ? 1 : 0, last = which == 1 ? spline->m - 1 : spline->m;
  int sign = 0, looked = 0;
  for (int i = first; i <= last; i++) {
    const double *P = ag_xcc_ctrl(spline, i);
    double v = 0.0;
    for (int c = 0; c < dim; c++) v += (P[c] - M[c]) * n[c];
    const int sv = v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
    // The answer is a sign only when all points examined lie strictly on one side. Offsets 0.3,
    // 0.1, -0.2 give 0, and so does a single point on the plane. -2 is kept for the case where no
    // point was left to examine.
    if (sv == 0 || (looked && sv != sign)) return 0;
    sign = sv;
    looked = 1;
  }
  return looked ? sign : -2;
}

/* The end point (end 0 start, 1 end) of a piece and the unit direction
 * from it to its neighbouring control point: 0 when that cannot be
 * normalised. */
static int end_dir(AG_SPLINE *bs, int end, double *P, double *u) {
  const int dim = bs->dim < 3 ? bs->dim : 3;
  const double *E = ag_xcc_ctrl(bs, end ? bs->m : 0), *N = ag_xcc_ctrl(bs, end ? bs->m - 1 : 1);
  double d[3] = {0, 0, 0};
  P[0] = P[1] = P[2] = 0.0;
  for (int c = 0; c < dim; c++) {
    P[c] = E[c];
    d[c] = N[c] - E[c];
  }
  return ag_v_unit_tol(d, u, 3, 0.0);
}

// Returns 1 when the pieces meet at a shared end and part there, with that one record as the whole
// ring. Returns -1 when they share an end but this test cannot settle the rest, and 0 when no ends
// meet or *status is set. The first pair of ends that meets decides, as every branch after the
// distance test returns.
int ag_ply2_ends(AG_PLY2_PAIR *pair, int *status) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  if (!A || !B) return 0;
  static const int kTry[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const auto &e : kTry) {
    double PA[3], PB[3], uA[3], uB[3];
    const int okA = end_dir(A, e[0], PA, uA), okB = end_dir(B, e[1], PB, uB);
    if (!ag_v_eq_tol(PA, PB, AG_XCC_END_MEET, 3)) continue;
    if (!okA || !okB) {
      *status = 1;
      return 0;
    }
    double M[3], n[3];
    ag_v_mid(PA, PB, M, 3);
    const double c = ag_v_dot(uA, uB, 3);
    // c is the cosine between the directions leading into the two pieces. At nearly a right angle
    // the result is left open. For opposed directions the difference serves as normal: uA =
    // (1,0,0) and uB = (-1,0,0) give n = (2,0,0), with A ahead of the plane and B behind it.
    if (c >= 0.0 && c <= ag_mach_eps_sqrt) return -1;
    if (c > ag_mach_eps_sqrt) ag_v_add(uA, uB, n, 3);
    else ag_v_sub(uA, uB, n, 3);
    const int sa = ag_bs_pts_side(M, n, A, e[0] ? 1 : -1);
    const int sb = ag_bs_pts_side(M, n, B, e[1] ? 1 : -1);
    // Opposite strict signs are needed. -2 has its own tests because -2 times 1 is negative too
    // and would pass for a separation.
    if (sa * sb >= 0 || sa == -2 || sb == -2) return -1;
    int st = 0;
    AG_CCXD *r = ag_ply2_add_pt(e[0] ? ag_xcc_t1(A) : ag_xcc_t0(A),
                                e[1] ? ag_xcc_t1(B) : ag_xcc_t0(B), pair, &st);
    if (!r) {
      *status = 2;
      return 0;
    }
    // -1 marks the side on which A has ended, 1 the side on which the curves are apart. Meeting at
    // A's start gives from -1 and to 1; at A's end it is the reverse.
    r->from = e[0] ? 1 : -1;
    r->to = e[0] ? -1 : 1;
    ag_free_ring(&pair->ring);
    pair->ring = r;
    return 1;
  }
  return 0;
}

/* Sum of the absolute coordinates of both corners of the piece's box. */
static double box_l1(AG_SPLINE *bs, int dim) {
  AG_MMBOX *b = ag_bs_box_calc(bs);
  return b ? ag_v_len_l1(b->min, dim) + ag_v_len_l1(b->max, dim) : 0.0;
}

/* 1 when B's control points (reversed with rev) equal A's within tol. */
static int same_points(AG_SPLINE *A, AG_SPLINE *B, int rev, double tol) {
  // For rational pieces the weight is compared as well, since equal points with different weights
  // can describe different curves.
  const int w = A->dim + (A->rat ? 1 : 0);
  for (int i = 0; i <= A->m; i++) {
    const double *P = ag_xcc_ctrl(A, i), *Q = ag_xcc_ctrl(B, rev ? B->m - i : i);
    if (!ag_v_eq_tol(P, Q, tol, w)) return 0;
  }
  return 1;
}

// Returns 1 when both pieces have the same control points in the same or the reverse order; the
// ring then becomes two records that bound one coincident stretch. The parameter ranges need not
// agree: with A on [0, 1] and B on [2, 4], a reversed match pairs 0 with 4 and 1 with 2. The
// forward order is tried first and wins when both fit.
int ag_ply2_same(AG_PLY2_PAIR *pair, int *status) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  if (!A || !B || A->m != B->m || (A->rat != 0) != (B->rat != 0) || A->dim != B->dim) return 0;
  const int dim = A->dim < 3 ? A->dim : 3;
  const double tol = AG_XCC_DIST_ZERO * (1.0 + 1e-4 * (box_l1(A, dim) + box_l1(A, dim)));
  int rev = -1;
  if (same_points(A, B, 0, tol)) rev = 0;
  else if (same_points(A, B, 1, tol)) rev = 1;
  if (rev < 0) return 0;
  const double a0 = ag_xcc_t0(A), a1 = ag_xcc_t1(A), b0 = ag_xcc_t0(B), b1 = ag_xcc_t1(B);
  int st = 0;
  AG_CCXD *r0 = ag_ply2_add_pt(a0, rev ? b1 : b0, pair, &st);
  AG_CCXD *r1 = r0 ? ag_ply2_add_pt(a1, rev ? b0 : b1, pair, &st) : nullptr;
  if (!r0 || !r1) {
    ag_mem_free(&r0);
    *status = 1;
    return 0;
  }
  // 0 between the two records says the curves run together there, -1 that A does not go on beyond
  // them.
  r0->from = -1;
  r0->to = 0;
  r1->from = 0;
  r1->to = -1;
  r0->next = r0->prev = r1;
  r1->next = r1->prev = r0;
  ag_free_ring(&pair->ring);
  pair->ring = r0;
  return 1;
}

/* ------------------------------------------------------------------------
 * Contacts, probes and finishing passes
 * ------------------------------------------------------------------------ */
int ag_ply2_probe(AG_SPLINE *A, double s, AG_SPLINE *B, double t, double eps) {
  double DA[4][3], DB[4][3];
  if (ag_xcc_eval(A, s, 1, DA) || ag_xcc_eval(B, t, 1, DB)) return 3;
  const bool close = ag_v_dist2(DA[0], DB[0], 3) < eps * eps;
  double x[3];
  ag_v_cross(DA[1], DB[1], x);
  const bool par = ag_v_len2(x, 3) <= 1e-4 * ag_v_len2(DA[1], 3) * ag_v_len2(DB[1], 3);
  if (close) return par ? 0 : 1;
  return par ? 2 : 3;
}

/* The parameter on B nearest the point P and its distance. */
static double foot_on(AG_SPLINE *B, const double *P, double *t) {
  AG_PT_CRV_HIT hit;
  ag_xcc_pt_near(P, B, &hit);
  // On equal distances the foot is preferred to the end.
  if (hit.foot_found && hit.foot_d <= hit.end_d) {
    *t = hit.foot_t;
    return hit.foot_d;
  }
  *t = hit.end_t;
  return hit.end_d;
}

static bool is_contact(const AG_CCXD *r) { return r->md_A_to_B || r->md_B_to_A; }

/* One contact at ends of both pieces: -1 when the pieces leave it on the
 * two sides of the plane between their end tangents, else 0. */
static int single_contact(AG_SPLINE *A, AG_SPLINE *B, const AG_CCXD *c) {
  // The exact comparison relies on ag_ply2_add_pt having snapped the parameters to the ends. A
  // contact inside either piece gives 0.
  const int ea = c->s == ag_xcc_t1(A), eb = c->t == ag_xcc_t1(B);
  if (!(ea || c->s == ag_xcc_t0(A)) || !(eb || c->t == ag_xcc_t0(B))) return 0;
  const int dim = A->dim < 3 ? A->dim : 3;
  const double *E = ag_xcc_ctrl(A, ea ? A->m : 0);
  const double *NA = ag_xcc_ctrl(A, ea ? A->m - 1 : 1), *NB = ag_xcc_ctrl(B, eb ? B->m - 1 : 1);
  double uA[3] = {0, 0, 0}, uB[3] = {0, 0, 0}, d[3], M[3] = {0, 0, 0};
  for (int k = 0; k < dim; k++) {
    uA[k] = NA[k] - E[k];
    uB[k] = NB[k] - E[k];
    M[k] = E[k];
  }
  if (ag_v_len(uA, 3) < 1e-6 || ag_v_len(uB, 3) < 1e-6) return 0;
  ag_v_unit(uA, 3);
  ag_v_unit(uB, 3);
  ag_v_sub(uA, uB, d, 3);
  const double l1 = ag_v_len_l1(d, 3);
  // Directions that nearly agree leave no usable plane between the pieces, so nothing is
  // concluded.
  if (l1 <= 1e-6) return 0;
  ag_v_scale(1.0 / l1, d, d, 3);
  const int sa = ag_bs_pts_side(M, d, A, ea ? 1 : -1), sb = ag_bs_pts_side(M, d, B, eb ? 1 : -1);
  return (sa == 1 || sa == -1) && sb == -sa ? -1 : 0;
}

// Chooses the next step of ag_ply2_eps: 1 when the pieces coincide between two contacts, -1 when a
// single Newton run from the only contact will do, 0 when the full search is needed. One contact
// farther than eps is enough for 0.
int ag_ply2_contact_kind(AG_PLY2_PAIR *pair) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  AG_CCXD *head = pair->ring;
  if (!head || !A || !B) return 0;
  AG_CCXD *first = nullptr, *second = nullptr;
  AG_CCXD *p = head;
  do {
    if (is_contact(p)) {
      if (p->dist > pair->eps) return 0;
      if (!first) first = p;
      else if (!second && p->s != first->s && p->t != first->t) second = p;
    }
    p = p->next;
  } while (p != head);
  if (!first) return 0;
  if (!second) return single_contact(A, B, first);
  const bool spec = ag_bs_has_eval(A) || ag_bs_has_eval(B);
  // Two cubics get 3 * 3 - 2 = 7 probes, at eighths of the way between the contacts. Two pieces of
  // degree 1 give -1 and count as coincident without a probe, as straight pieces with two common
  // places run together between them. The first probe that is close and parallel settles it.
  int k = spec ? 10 : A->m * B->m - 2;
  if (k < 0) return 1;
  if (k == 0) k = 1;
  for (int i = 1; i <= k; i++) {
    const double s = first->s + i * (second->s - first->s) / (k + 1);
    double D[4][3], t;
    if (ag_xcc_eval(A, s, 0, D)) return 0;
    foot_on(B, D[0], &t);
    if (ag_ply2_probe(A, s, B, t, pair->eps) == 0) return 1;
  }
  return 0;
}

// Sets the flags on both sides of each record: 0 when the curves stay together towards the
// neighbour, 1 when they are apart, -1 where A itself begins or ends. It needs the ring in order
// of s and has to run before ag_ply2_prune, which passes these flags on as it removes records.
void ag_ply2_from_to(AG_PLY2_PAIR *pair) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  AG_CCXD *head = pair->ring;
  if (!head || !A || !B) return;
  const double eps = pair->eps;
  head->from = head->at_s_knot && head->s == ag_xcc_t0(A) ? -1 : 1;
  for (AG_CCXD *p = head; p->next != head; p = p->next) {
    AG_CCXD *q = p->next;
    // Two near neighbours are judged by A's point halfway between them; a failed evaluation counts
    // as apart. Otherwise each flag depends on the neighbour's distance alone: a near p followed
    // by a far q gives p->to = 1 and q->from = 0.
    if (p->dist <= eps && q->dist <= eps) {
      double D[4][3], t;
      const bool apart =
          ag_xcc_eval(A, 0.5 * (p->s + q->s), 0, D) != 0 || foot_on(B, D[0], &t) > eps;
      p->to = q->from = apart ? 1 : 0;
    } else {
      p->to = q->dist > eps;
      q->from = p->dist > eps;
    }
  }
  AG_CCXD *last = head->prev;
  last->to = last->at_s_knot && last->s == ag_xcc_t1(A) ? -1 : 1;
}

// Unlinks and frees a record. A flag of 1 is first passed to the neighbour on the other side, so
// that the gap is still reported once the record is gone. It is not passed across the join of the
// ring, because the head has no true predecessor and the last record no true successor.
void ag_ply2_remove(AG_PLY2_PAIR *pair, AG_CCXD **rec) {
  AG_CCXD *r = *rec;
  if (r->to == 1 && r != pair->ring) r->prev->to = 1;
  if (r->from == 1 && r->next != pair->ring) r->next->from = 1;
  if (r->next == r) {
    pair->ring = nullptr;
  } else {
    if (pair->ring == r) pair->ring = r->next;
    r->prev->next = r->next;
    r->next->prev = r->prev;
  }
  ag_mem_free(rec);
}

static bool tangent_contact(const AG_CCXD *r) {
  return r->md_A_to_B && r->md_B_to_A && r->parallel;
}

// Removes far records first, then merges neighbouring duplicates of one tangential contact. The
// first walk starts again after each removal because the record it stood on is freed and the head
// may have moved.
void ag_ply2_prune(AG_PLY2_PAIR *pair) {
  const double eps = pair->eps;
  while (pair->ring) {  // far records; the walk restarts after each removal
    AG_CCXD *far = nullptr, *p = pair->ring;
    do {
      if (p->dist > eps) far = p;
      p = p->next;
    } while (!far && p != pair->ring);
    if (!far) break;
    ag_ply2_remove(pair, &far);
  }
  if (!pair->ring) return;
  AG_CCXD *p = pair->ring;
  while (pair->ring && p->next != pair->ring) {
    AG_CCXD *q = p->next;
    const bool dup = tangent_contact(p) && tangent_contact(q) &&
                     ag_v_eq_tol(p->A, q->A, 4e-6, 3) && ag_v_eq_tol(p->B, q->B, 4e-6, 3) &&
                     fabs(p->dist) < 1e-6 && fabs(p->dist - q->dist) < 1e-9;
    if (!dup) {
      p = q;
      continue;
    }
    int drop;  // 0 p goes, 1 q goes, 2 both go
    // With equal end flags the smaller distance stays, and p goes on a tie. Otherwise the record
    // whose flags cover the other's stays: (1,0) against (1,1) drops the first. With (1,0) against
    // (0,1) neither covers the other, and both go.
    if (p->at_s_knot == q->at_s_knot && p->at_t_knot == q->at_t_knot) {
      drop = q->dist > p->dist ? 1 : 0;
    } else {
      const int ps = abs(p->at_s_knot), pt = abs(p->at_t_knot);
      const int qs = abs(q->at_s_knot), qt = abs(q->at_t_knot);
      if (ps >= qs && pt >= qt) drop = 1;
      else if (qs >= ps && qt >= pt) drop = 0;
      else drop = 2;
    }
    if (drop == 1) {
      ag_ply2_remove(pair, &q);
      continue;
    }
    AG_CCXD *next = drop == 2 ? q->next : q;
    // This must be settled before the removals, which can move the head. When q was the last
    // record the walk is over, and next may even be p itself, already freed if the ring held only
    // these two.
    const bool wrapped = drop == 2 && next == pair->ring;
    ag_ply2_remove(pair, &p);
    if (drop == 2) ag_ply2_remove(pair, &q);
    if (!pair->ring || wrapped) return;
    p = next;
  }
}

/* ------------------------------------------------------------------------
 * Line and circle pieces
 * ------------------------------------------------------------------------ */
static int piece_kind(AG_SPLINE *bs) {
  // A nonrational single span of degree 1 is a line whatever its ctype says, unless it has its own
  // evaluator, whose shape the control points do not give.
  if (bs->m == 1 && bs->n == 1 && bs->rat == 0 && !ag_bs_has_eval(bs)) return AG_LINE;
  return bs->ctype;
}

void ag_ply2_kinds(AG_SPLINE *A, AG_SPLINE *B, int *kindA, int *kindB) {
  *kindA = piece_kind(A);
  *kindB = piece_kind(B);
}

/* Puts the record of X at u (with its nearest point on the other piece
 * when that is interior) into the work ring; 0, or AG_XCC_NO_MEMORY. */
static int interior_record(AG_SPLINE *X, double u, AG_SPLINE *Y, AG_XCC_HEADER *work,
                           AG_CCXD **cursor, int swap) {
  double D[4][3];
  if (ag_xcc_eval(X, u, 0, D)) return 0;
  AG_PT_CRV_HIT hit;
  ag_xcc_pt_near(D[0], Y, &hit);
  // A candidate without an interior foot is dropped without an error: contacts at the ends come
  // from end_contacts. The distance is not tested here, so far records stay in the ring until the
  // pruning.
  if (!hit.foot_found) return 0;
  AG_CCXD *r = ag_bld_ccxd(nullptr, nullptr, u, hit.foot_t, D[0], hit.foot_P, hit.foot_d, swap, 3);
  if (!r) return AG_XCC_NO_MEMORY;
  ag_ccxd_insert(work, cursor, &r);
  return 0;
}

// Returns 1 when the closed form does not apply, so that the caller can take the general path. On
// AG_XCC_NO_MEMORY the records made so far remain in work for the caller to free.
int ag_ply2_line_case(AG_SPLINE *X, AG_SPLINE *L, AG_XCC_HEADER *work, int swap) {
  if (X->dim != L->dim) return 1;
  double L0[3] = {0, 0, 0}, L1[3] = {0, 0, 0}, dL[3];
  const int dim = L->dim < 3 ? L->dim : 3;
  for (int k = 0; k < dim; k++) {
    L0[k] = ag_xcc_ctrl(L, 0)[k];
    L1[k] = ag_xcc_ctrl(L, 1)[k];
  }
  ag_v_sub(L1, L0, dL, 3);
  double params[4 * AG_XCC_MAX_DEGREE + 2];
  const int n = ag_xcc_span_line_cands(X, L0, dL, params);
  if (n == AG_XCC_TOO_BIG) return 1;
  AG_CCXD *cursor = nullptr;
  for (int i = 0; i < n; i++)
    if (interior_record(X, params[i], L, work, &cursor, swap)) return AG_XCC_NO_MEMORY;
  return 0;
}

// Returns 1 or 2 when the closed form does not apply, the latter when no circle can be had from K.
// Either sends the caller to the general path, while AG_XCC_NO_MEMORY ends the attempt.
int ag_ply2_circle_case(AG_SPLINE *X, AG_SPLINE *K, AG_XCC_HEADER *work, int swap) {
  if (X->dim != K->dim) return 1;
  double centre[3] = {0, 0, 0}, normal[3] = {0, 0, 1}, radius = 0.0;
  K->node = K->node0;
  if (!ag_conic_circle(K, nullptr, centre, &radius, normal)) return 2;
  double params[16 * AG_XCC_MAX_DEGREE + 4];
  const int n = ag_xcc_arc_params(X, centre, normal, radius, params);
  if (n == AG_XCC_TOO_BIG || n == AG_XCC_NO_MEMORY) return n == AG_XCC_TOO_BIG ? 1 : n;
  AG_CCXD *cursor = nullptr;
  for (int i = 0; i < n; i++)
    if (interior_record(X, params[i], K, work, &cursor, swap)) return AG_XCC_NO_MEMORY;
  return 0;
}

// Returns 1 when the pair has been dealt with, including running out of memory, and 0 when the
// general path must take over. A line is preferred to a circle. swap is 1 when the piece being cut
// is B, so that the records still carry A's parameter first. On success the caller owns *ring.
int ag_ply2_spec_case(AG_SPLINE *A, AG_SPLINE *B, int kindA, int kindB, AG_PLY2_PAIR *pair,
                      AG_CCXD **ring, int *status) {
  AG_CURVE wa, wb;
  ag_xcc_wrap(&wa, A);
  ag_xcc_wrap(&wb, B);
  AG_XCC_HEADER work;
  ag_xcc_work_init(&work, pair->eps, &wa, &wb);
  int r;
  if (kindA == AG_LINE) r = ag_ply2_line_case(B, A, &work, 1);
  else if (kindB == AG_LINE) r = ag_ply2_line_case(A, B, &work, 0);
  else if (kindA == AG_CIRCLE) r = ag_ply2_circle_case(B, A, &work, 1);
  else r = ag_ply2_circle_case(A, B, &work, 0);
  if (r == AG_XCC_NO_MEMORY) *status = AG_XCC_NO_MEMORY;
  if (r) {
    ag_free_ring(&work.ccxd0);
    return r == AG_XCC_NO_MEMORY;
  }
  int st = 0;
  ag_ccxd_classify(&work, &st);
  if (st) *status = 1;
  *ring = work.ccxd0;
  return 1;
}

/* ------------------------------------------------------------------------
 * The solver
 * ------------------------------------------------------------------------ */
/* The four end contacts: 0, or 1 when adding one failed. */
static int end_contacts(AG_PLY2_PAIR *pair, AG_PT_CRV_HIT *hA0, AG_PT_CRV_HIT *hA1,
                        AG_PT_CRV_HIT *hB0, AG_PT_CRV_HIT *hB1) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  int st = 0;
  ag_ply2_end_pts(hA0, 0, ag_xcc_t0(A), pair, &st);
  ag_ply2_end_pts(hA1, 0, ag_xcc_t1(A), pair, &st);
  ag_ply2_end_pts(hB0, 1, ag_xcc_t0(B), pair, &st);
  ag_ply2_end_pts(hB1, 1, ag_xcc_t1(B), pair, &st);
  return st;
}

// Takes the closed form when it applies, otherwise lets the end contacts choose the search; both
// paths end with the flags and then the pruning. Null end hits stand for ends with no contact. The
// ring should be empty on entry, since the closed form replaces it. An early return on failure
// leaves the records unflagged and unpruned.
void ag_ply2_eps(AG_PLY2_PAIR *pair, AG_PT_CRV_HIT *endA0, AG_PT_CRV_HIT *endA1,
                 AG_PT_CRV_HIT *endB0, AG_PT_CRV_HIT *endB1, int *status) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  if (!A || !B) {
    *status = 3;
    return;
  }
  int kindA, kindB;
  ag_ply2_kinds(A, B, &kindA, &kindB);
  if (kindA == AG_LINE || kindB == AG_LINE || kindA == AG_CIRCLE || kindB == AG_CIRCLE) {
    int st = 0;
    AG_CCXD *ring = nullptr;
    if (ag_ply2_spec_case(A, B, kindA, kindB, pair, &ring, &st)) {
      if (st) *status = 1;
      pair->ring = ring;
      // The end contacts come after the ring is assigned, which would otherwise discard them;
      // inserting them then merges those that repeat a candidate.
      if (end_contacts(pair, endA0, endA1, endB0, endB1)) *status = 2;
      ag_ply2_from_to(pair);
      ag_ply2_prune(pair);
      return;
    }
    if (st) *status = 1;
  }
  if (end_contacts(pair, endA0, endA1, endB0, endB1)) {
    *status = 2;
    return;
  }
  // Kind 1 needs no search: ag_ply2_from_to marks the stretch between the contacts as coincident
  // where its midpoint test agrees.
  const int kind = ag_ply2_contact_kind(pair);
  if (kind == 0) {
    int st = 0;
    ag_ply2_subdiv(pair, &st);
    if (st) {
      *status = 3;
      return;
    }
  } else if (kind == -1) {
    const double sb[2] = {ag_xcc_t0(A), ag_xcc_t1(A)}, tb[2] = {ag_xcc_t0(B), ag_xcc_t1(B)};
    double s, t, stol, ttol;
    int close, st = 0;
    const int conv = ag_ply2_newton(A, B, AG_XCC_NEWTON_STEPS, sb, tb, pair->ring->s,
                                    pair->ring->t, &s, &t, pair->eps, &close, &stol, &ttol, &st);
    if (st) {
      *status = 4;
      return;
    }
    if (conv) {
      AG_CCXD *r = ag_ply2_add_pt(s, t, pair, &st);
      if (!r) *status = 5;
      else if (!ag_ply2_insert(r, pair, stol, ttol)) ag_mem_free(&r);
    }
  }
  ag_ply2_from_to(pair);
  ag_ply2_prune(pair);
}

// Runs the cheap tests first: shared ends, then identical pieces, then the boxes, and only then
// the ends against the other piece and the solver. Identity is tried only after -1, as identical
// pieces always share an end. Disjoint boxes return with *status 0 and no record added.
void ag_ply2_x(AG_PLY2_PAIR *pair, int *status) {
  *status = 0;
  int st = 0;
  const int ends = ag_ply2_ends(pair, &st);
  if (st) {
    *status = 1;
    return;
  }
  if (ends == 1) return;
  if (ends == -1) {
    const int same = ag_ply2_same(pair, &st);
    if (st) {
      *status = 2;
      return;
    }
    if (same) return;
  }
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  if (!A || !B) {
    *status = 3;
    return;
  }
  const int dim = A->dim < B->dim ? A->dim : B->dim;
  AG_MMBOX *ba = ag_bs_box_calc(A), *bb = ag_bs_box_calc(B);
  if (ba && bb && !ag_box_overlap_tol(ba, bb, 1.42 * pair->eps, dim)) return;
  AG_PT_CRV_HIT h[4];
  AG_PT_CRV_HIT *use[4];
  double E[4][4][3];
  ag_xcc_eval(A, ag_xcc_t0(A), 0, E[0]);
  ag_xcc_eval(A, ag_xcc_t1(A), 0, E[1]);
  ag_xcc_eval(B, ag_xcc_t0(B), 0, E[2]);
  ag_xcc_eval(B, ag_xcc_t1(B), 0, E[3]);
  // An end farther from the other piece's box than eps is no contact: the
  // point test would say so after finding the roots of its distance.
  const double e2 = pair->eps * pair->eps;
  // Entries 0 and 1 are A's ends tested against B, 2 and 3 are B's ends against A. use[k] stays
  // null for an end without contact, which ag_ply2_end_pts skips. Without a box the point test is
  // simply made.
  for (int k = 0; k < 4; k++) {
    AG_MMBOX *other = k < 2 ? bb : ba;
    use[k] = nullptr;
    if (other && ag_box_pt_dist2(other, E[k][0], dim) > e2) continue;
    if (ag_pt_crv_ep(E[k][0], k < 2 ? B : A, pair->eps, &h[k])) use[k] = &h[k];
  }
  ag_ply2_eps(pair, use[0], use[1], use[2], use[3], &st);
  if (st) *status = 3;
}
