/* ag_ssx_ends.cpp: the end records of intersection-curve pieces in a
 * patch pair (made at a crossing or a refined point, with their enter or
 * leave codes), the refinement onto the intersection, the ends at surface
 * poles from the branch solvers, and the nearest-record lookups of the
 * third step (ag_ssx_step3.cpp) and the fourth. */
#include <math.h>
#include <string.h>

#include <utility>

#include "ag/ag.h"
#include "ag_sbx_grid.h"
#include "ag_tef_int.h"

/* A partial shorter than this (sum of absolute components) is replaced by
 * the second derivative along it; a cross product whose components sum to
 * no more than sqrt(machine epsilon) gives no tangent. */
#define AG_SSX_PARTIAL_MIN 1e-6
#define AG_SSX_SQRT_EPS 1.4901161193847656e-08
/* The refinement's point tolerance: a hundredth of the distance tolerance. */
#define AG_SSX_REFINE_TOL (0.01 * AG_XSS_TOL)
/* The branch solvers' word for a side sign they leave open. */
#define AG_SSX_SIDE_OPEN 99

static double ag_ssx_l1(const double *a) { return fabs(a[0]) + fabs(a[1]) + fabs(a[2]); }

/* The evaluation quadrant of the patch at node toward the nearer ends of
 * (u, v): 1 (u_lo, v_lo), 2 (u_hi, v_lo), 3 (u_hi, v_hi), 4 (u_lo, v_hi). */
static int ag_ssx_quadrant(const AG_SNODE *node, const double *uv) {
  double b[4];
  ag_sbx_bounds(node, b);
  const int hu = uv[0] - b[0] > b[1] - uv[0], hv = uv[1] - b[2] > b[3] - uv[1];
  return hv ? (hu ? 3 : 4) : (hu ? 2 : 1);
}

/* Point, usable partials and unit normal of srf at uv from the patch's
 * quadrant: 1, or 0 when a partial stays degenerate or the evaluation or
 * normal fails. */
static int ag_ssx_end_frame(AG_SURFACE *srf, const AG_SNODE *node, const double *uv, double *S,
                            double *Su, double *Sv, double *N) {
  const int q = ag_ssx_quadrant(node, uv);
  double Suu[3], Suv[3], Svv[3];
  double *out[6] = {S, Su, Sv, Suu, Suv, Svv};
  if (ag_eval2_side(uv[0], uv[1], srf, q, 2, out) < 0) return 0;
  if (ag_ssx_l1(Su) < AG_SSX_PARTIAL_MIN) ag_v_copy(Suu, Su, 3);
  if (ag_ssx_l1(Sv) < AG_SSX_PARTIAL_MIN) ag_v_copy(Svv, Sv, 3);
  if (ag_ssx_l1(Su) < AG_SSX_PARTIAL_MIN || ag_ssx_l1(Sv) < AG_SSX_PARTIAL_MIN) return 0;
  return ag_eval2_nrm(uv[0], uv[1], srf, q, N) >= 0;
}

int ag_ssx_seed_on_bnd(const AG_SSX_WORK *work, const AG_SSX_SEED *seed) {
  const AG_SURFACE *srf = seed->flag ? work->srfA : work->srfB;
  const AG_SNODE *c = seed->leaf->corner;
  switch (seed->side) {
    case 0: return *c->v == ag_sbx_first(srf, 0);
    case 1: return ag_sbx_hi(c, 1) == ag_sbx_last(srf, 1);
    case 2: return ag_sbx_hi(c, 0) == ag_sbx_last(srf, 0);
    case 3: return *c->u == ag_sbx_first(srf, 1);
    default: return 0;
  }
}

int ag_ssx_end_code(AG_SURFACE *A, AG_SURFACE *B, const AG_SNODE *patchA,
                    const AG_SNODE *patchB, int flag, int side, const AG_CSXD *x) {
  if (x->at_t_knot) return 3;
  double uv[2];
  ag_sbx_side_uv(flag ? patchA : patchB, side, x->t, uv);
  return ag_ssx_end_code_uv(A, B, flag, side, uv, x);
}

int ag_ssx_end_code_uv(AG_SURFACE *A, AG_SURFACE *B, int flag, int side, const double *uv,
                       const AG_CSXD *x) {
  AG_SURFACE *es = flag ? A : B, *os = flag ? B : A;
  double S[3], Su[3], Sv[3], w[3], N[3], P[3];
  if (ag_eval_srf_d1(uv[0], uv[1], es, S, Su, Sv) < 0) return 3;
  const double *dir = (side == 0 || side == 2) ? Su : Sv;
  ag_v_scale(side < 2 ? 1.0 : -1.0, dir, w, 3);
  const double lw = ag_v_len(w, 3);
  if (lw < AG_XSS_TOL) return 3;
  if (ag_eval_srf_nrm_d1(x->uv[0], x->uv[1], os, P, N) < 0) return 4;
  double d = ag_v_dot(N, w, 3);
  if (flag) d = -d;
  if (d < -AG_SSX_SQRT_EPS * lw) return 1;
  if (d > AG_SSX_SQRT_EPS * lw) return -1;
  return 4;
}

int ag_ssx_end_code_bnd(const AG_SSX_WORK *work, const AG_SSX_SEED *seed, int code) {
  if ((code == 1 || code == -1) && ag_ssx_seed_on_bnd(work, seed)) return 2 * code;
  return code;
}

AG_SSX_END *ag_ssx_end_make(AG_SURFACE *A, AG_SURFACE *B, AG_SNODE *patchA, AG_SNODE *patchB,
                            int flag, int side, const AG_CSXD *x, const double *uvA,
                            const double *uvB, AG_SBX_PAIR *pair, int id, int *status) {
  double SA[3], SuA[3], SvA[3], NA[3], SB[3], SuB[3], SvB[3], NB[3], T[3];
  if (!ag_ssx_end_frame(A, patchA, uvA, SA, SuA, SvA, NA) ||
      !ag_ssx_end_frame(B, patchB, uvB, SB, SuB, SvB, NB))
    return nullptr;
  ag_v_cross(NB, NA, T);
  if (ag_ssx_l1(T) <= AG_SSX_SQRT_EPS) return nullptr;
  AG_SSX_END *e = (AG_SSX_END *)ag_mem_zalloc(sizeof(AG_SSX_END));
  if (!e) {
    *status = AG_SSX_NO_MEMORY;
    return nullptr;
  }
  e->next = e->prev = e;
  e->pair = pair;
  e->id = id;
  for (int i = 0; i < 3; i++) e->P[i] = 0.5 * (SA[i] + SB[i]);
  int err = 0;
  ag_v_unit_safe(T, e->T, 3, &err);
  e->A.node = patchA;
  e->B.node = patchB;
  ag_v_copy(uvA, e->A.uv, 2);
  ag_v_copy(uvB, e->B.uv, 2);
  if (err) *status = -1;
  if (!*status) ag_ssx_set_dir(e->T, SuA, SvA, e->A.duv, status);
  if (!*status) ag_ssx_set_dir(e->T, SuB, SvB, e->B.duv, status);
  if (*status) {
    ag_mem_free(&e);
    return nullptr;
  }
  e->code = flag < 0 || !x ? 4 : ag_ssx_end_code(A, B, patchA, patchB, flag, side, x);
  return e;
}

int ag_ssx_refine(AG_SURFACE *A, AG_SURFACE *B, double *uvA, double *uvB, double *PA,
                  double *PB, double *dist) {
  double SA[3], SuA[3], SvA[3], NA[3], SB[3], SuB[3], SvB[3], NB[3], M[3], Q[3];
  AG_FRAME_O1 fa, fb;
  AG_SRFD ra, rb;
  ag_v_copy(PA, SA, 3);
  ag_v_copy(PB, SB, 3);
  ag_srfd_set(A, uvA, SA, SuA, SvA, NA, ag_frame_init_o1(&fa), nullptr, &ra);
  ag_srfd_set(B, uvB, SB, SuB, SvB, NB, ag_frame_init_o1(&fb), nullptr, &rb);
  for (int i = 0; i < 3; i++) M[i] = 0.5 * (PA[i] + PB[i]);
  const int r = ag_pt_2srf_newton(M, &ra, &rb, Q, AG_SSX_REFINE_TOL);
  if (r < 1) return r;
  if (ag_eval_srf_pt(uvA[0], uvA[1], A, PA) < 0 || ag_eval_srf_pt(uvB[0], uvB[1], B, PB) < 0)
    return 0;
  *dist = ag_v_dist(PA, Q, 3);
  return r;
}

/* ------------------------------------------------------------------------
 * Lookups
 * ------------------------------------------------------------------------ */
static void ag_ssx_mid(const double *a, const double *b, double *m) {
  for (int i = 0; i < 3; i++) m[i] = 0.5 * (a[i] + b[i]);
}

/* The record of the ring nearest the crossing's midpoint among those
 * take accepts, at the point where gives it (its midpoint); *dist its
 * distance, 0 when none. */
template <typename R, typename Take, typename Where>
static R *ag_ssx_nearest(R *ring, const AG_CSXD *x, double *dist, Take take, Where where) {
  R *best = nullptr, *p = ring;
  double m[3], q[3], d = 0;
  ag_ssx_mid(x->C, x->S, m);
  if (p) do {
      if (take(p)) {
        where(p, q);
        const double e = ag_v_dist(m, q, 3);
        if (!best || e < d) best = p, d = e;
      }
      p = p->next;
    } while (p && p != ring);
  if (dist) *dist = best ? d : 0.0;
  return best;
}

AG_SSX_PNODE *ag_ssx_pnode_near(AG_SSX_PNODE *ring, int kind, const AG_CSXD *x, double *dist) {
  return ag_ssx_nearest(
      ring, x, dist, [kind](const AG_SSX_PNODE *p) { return p->kind >= 1 && p->kind <= kind; },
      [](const AG_SSX_PNODE *p, double *q) { ag_ssx_mid(p->PA, p->PB, q); });
}

AG_SSX_PT *ag_ssx_contact_near(AG_SSX_PT *ring, const AG_CSXD *x, double *dist) {
  return ag_ssx_nearest(
      ring, x, dist, [](const AG_SSX_PT *p) { return fabs(p->offset) < AG_XSS_TOL; },
      [](const AG_SSX_PT *p, double *q) { ag_ssx_mid(p->P, p->Q, q); });
}

AG_SSX_END *ag_ssx_end_at_xing(AG_SSX_END *ring, const AG_CSXD *x, double *dist) {
  return ag_ssx_nearest(
      ring, x, dist, [](const AG_SSX_END *) { return true; },
      [](const AG_SSX_END *p, double *q) { ag_v_copy(p->P, q, 3); });
}

int ag_ssx_dir_known(const double *T, const AG_SSX_END *ring, int mode) {
  const AG_SSX_END *p = ring;
  if (p) do {
      if ((mode == 0 || (p->code > 0) == (mode > 0)) && ag_v_dot(T, p->T, 3) > AG_COS_HALF_DEG)
        return 1;
      p = p->next;
    } while (p && p != ring);
  return 0;
}

/* ------------------------------------------------------------------------
 * Ends at poles
 * ------------------------------------------------------------------------ */
/* The end of a valid branch node (kinds: the accepted ones) on the pole
 * surfaces (boundary flags), or null: a node that is no branch, or a
 * direction already among the ends. */
static AG_SSX_END *ag_ssx_pole_end(AG_SURFACE *A, AG_SURFACE *B, const AG_XSS_SING *s,
                                   int kind_ok, AG_SNODE *nodeA, AG_SNODE *nodeB, int bndA,
                                   int bndB, int id, AG_SSX_END *have, int *status) {
  if (!s->cross || s->kind != kind_ok || s->degenerate) return nullptr;
  // A sign pair the solver left open (99: the surface without the pole)
  // does not count against the branch.
  auto opposite = [](int a, int b) { return a * b == -1 || (a == AG_SSX_SIDE_OPEN && b == AG_SSX_SIDE_OPEN); };
  if (!opposite(s->afterA, s->beforeA) || !opposite(s->afterB, s->beforeB)) return nullptr;
  // The curve runs along nB x nA: along the branch away from the pole it
  // enters the pair there (-2), against it it leaves (2).
  double c[3];
  ag_v_cross(s->NB, s->NA, c);
  const int enter = ag_v_dot(c, s->T, 3) >= 0.0;
  const double sg = enter ? 1.0 : -1.0;
  double T[3];
  ag_v_scale(sg, s->T, T, 3);
  if (ag_ssx_dir_known(T, have, enter ? -1 : 1)) return nullptr;
  AG_SSX_END *e = (AG_SSX_END *)ag_mem_zalloc(sizeof(AG_SSX_END));
  if (!e) {
    *status = AG_SSX_NO_MEMORY;
    return nullptr;
  }
  e->next = e->prev = e;
  e->id = id;
  e->code = enter ? -2 : 2;
  double PA[3], PB[3];
  ag_eval_srf_pt(s->uvA[0], s->uvA[1], A, PA);
  ag_eval_srf_pt(s->uvB[0], s->uvB[1], B, PB);
  ag_ssx_mid(PA, PB, e->P);
  ag_v_copy(T, e->T, 3);
  e->A.node = nodeA;
  e->B.node = nodeB;
  ag_v_copy(s->uvA, e->A.uv, 2);
  ag_v_copy(s->uvB, e->B.uv, 2);
  ag_v_scale(sg, s->duvA, e->A.duv, 2);
  ag_v_scale(sg, s->duvB, e->B.duv, 2);
  e->A.bnd = bndA;
  e->B.bnd = bndB;
  return e;
}

/* The span node of srf holding uv. */
static AG_SNODE *ag_ssx_span_at(AG_SURFACE *srf, const double *uv) {
  ag_find_srf_span(uv[0], uv[1], srf);
  return srf->node;
}

AG_SSX_END *ag_ssx_pole_ends(AG_SURFACE *A, AG_SURFACE *B, int sideA, int sideB, int id,
                             int *status) {
  int st = 0;
  AG_XSS_SING *chain = ag_xss_sing_poles(A, sideA, B, sideB, &st);
  if (st) {
    *status = st;
    ag_xss_sing_chain_free(&chain);
    return nullptr;
  }
  AG_SSX_END *ring = nullptr;
  for (AG_XSS_SING *s = chain; s && !*status; s = s->next) {
    // Branches at a pole of both surfaces come as kind 2: taken by the same
    // tests, with the boundary flag on both sides.
    AG_SSX_END *e = ag_ssx_pole_end(A, B, s, 2, ag_ssx_span_at(A, s->uvA), ag_ssx_span_at(B, s->uvB),
                                    1, 1, id, ring, status);
    if (e) ag_sbx_ring_add(&ring, e);
  }
  ag_xss_sing_chain_free(&chain);
  return ring;
}

AG_SSX_END *ag_ssx_pole_end1(AG_SURFACE *pole, AG_SURFACE *other, int a_is_pole, int side,
                             AG_SNODE *node, const double *uv, int id, AG_SSX_END *have,
                             int *status) {
  other->node = node;
  int st = 0;
  AG_XSS_SING *chain = ag_xss_sing_pt(pole, side, other, uv[0], uv[1], &st);
  if (st) {
    *status = st;
    ag_xss_sing_chain_free(&chain);
    return nullptr;
  }
  AG_SSX_END *ring = nullptr;
  for (AG_XSS_SING *s = chain; s && !*status; s = s->next) {
    // The solver's records name the pole surface A and the other B.
    AG_XSS_SING t = *s;
    if (!a_is_pole) {
      std::swap(t.uvA, t.uvB);
      std::swap(t.duvA, t.duvB);
      std::swap(t.NA, t.NB);
      std::swap(t.afterA, t.afterB);
      std::swap(t.beforeA, t.beforeB);
    }
    AG_SURFACE *A = a_is_pole ? pole : other, *B = a_is_pole ? other : pole;
    AG_SNODE *na = a_is_pole ? ag_ssx_span_at(pole, t.uvA) : node;
    AG_SNODE *nb = a_is_pole ? node : ag_ssx_span_at(pole, t.uvB);
    AG_SSX_END *e = ag_ssx_pole_end(A, B, &t, 1, na, nb, a_is_pole, !a_is_pole, id, have,
                                    status);
    if (e && !ag_ssx_dir_known(e->T, ring, e->code)) ag_sbx_ring_add(&ring, e);
    else ag_mem_free(&e);
  }
  ag_xss_sing_chain_free(&chain);
  return ring;
}
