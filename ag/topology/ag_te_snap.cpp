/* ag_te_snap.cpp: after edges are joined, the ends of the edges that meet
 * at one vertex moved onto one point, and the gap between an edge's 3D
 * curve and its p-curve's image on the surface measured and covered by
 * the edge's tolerances.  The joins themselves live in ag_te_join.cpp. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_te_join.h"

/* The most edge ends gathered around one vertex. */
#define AG_SNAP_MAX_ENDS 64
/* Tolerance samples along a p-curve: fractions 0, 1/8, ..., 1. */
#define AG_TOL_SAMPLES 9

static int te_live(const AG_TEDGE *te) { return te->twin || te->edge; }

AG_TEDGE *ag_te_next_live(AG_TEDGE *te) {
  if (!te) return nullptr;
  for (AG_TEDGE *x = te->next; x; x = x->next) {
    if (te_live(x)) return x;
    if (x == te) break;
  }
  return nullptr;
}

AG_TEDGE *ag_te_prev_live(AG_TEDGE *te) {
  if (!te) return nullptr;
  for (AG_TEDGE *x = te->prev; x; x = x->prev) {
    if (te_live(x)) return x;
    if (x == te) break;
  }
  return nullptr;
}

/* The end of the edge's 3D curve (0 start, 1 end) met at the loop's side
 * of te (-1 its start, 1 its end). */
static int edge_end(const AG_TEDGE *te, int side) {
  return (side == 1) != (te->revedge == 1) ? 1 : 0;
}

int ag_te_gap_at(AG_TEDGE *te, double t, double *gap) {
  if (gap) *gap = -1.0;
  AG_FACE *f = te ? ag_te_face(te) : nullptr;
  if (!te || !te->pedge || !f || !f->srf) return -1;
  AG_CURVE *e = ag_te_edge(te);
  if (!e) {
    if (te->twin) return -1;
    if (gap) *gap = 0.0;
    return 0;
  }
  double uv[2], S[3], E[3], dp[2], de[2], s;
  if (ag_eval1_0(t, te->pedge, uv) < 0 || ag_eval2_0(uv[0], uv[1], f->srf, S) < 0) return -1;
  if (ag_crv_domain(te->pedge, dp) != 0 || ag_crv_domain(e, de) != 0) return -1;
  if (t <= dp[0]) {
    s = de[edge_end(te, -1)];
  } else if (t >= dp[1]) {
    s = de[edge_end(te, 1)];
  } else if (ag_pt_crv_param(e, S, 0, &s) != 0) {
    return -1;
  }
  if (ag_eval1_0(s, e, E) < 0) return -1;
  const double g = ag_v_dist(S, E, 3);
  if (gap) *gap = g;
  double tol = te->e_tol + te->pe_tol;
  if (tol == 0.0) tol = AG_TE_TOL_MIN;
  return g > tol ? 1 : 0;
}

/* ag_te_gap_at where only a gap beyond the tolerance matters: the
 * distance from the p-curve's surface point to any point of the 3D curve
 * bounds the gap to the curve's nearest point from above, so when the
 * curve point at the matching parameter (or a few Newton steps on from
 * there) lies within the tolerance the gap does too, and the global foot
 * is not searched.  Otherwise, and at the p-curve's ends, ag_te_gap_at
 * answers, so a gap beyond the tolerance is the very same value. */
static int gap_beyond(AG_TEDGE *te, double t, double *g) {
  AG_FACE *f = te ? ag_te_face(te) : nullptr;
  AG_CURVE *e = te ? ag_te_edge(te) : nullptr;
  double dp[2], de[2];
  if (f && f->srf && e && te->pedge && ag_crv_domain(te->pedge, dp) == 0 &&
      ag_crv_domain(e, de) == 0 && t > dp[0] && t < dp[1]) {
    double tol = te->e_tol + te->pe_tol;
    if (tol == 0.0) tol = AG_TE_TOL_MIN;
    double uv[2], S[3], E[3];
    if (ag_eval1_0(t, te->pedge, uv) >= 0 && ag_eval2_0(uv[0], uv[1], f->srf, S) >= 0) {
      double s = te->revedge == 1 ? -t : t;
      s = s < de[0] ? de[0] : s > de[1] ? de[1] : s;
      if (ag_eval1_0(s, e, E) >= 0 && ag_v_dist(S, E, 3) <= tol) return 0;
      if (ag_pt_crv_local(e, S, 4, &s) >= 0 && s >= de[0] && s <= de[1] &&
          ag_eval1_0(s, e, E) >= 0 && ag_v_dist(S, E, 3) <= tol)
        return 0;
    }
  }
  return ag_te_gap_at(te, t, g);
}

/* Raises the edge's e_tol and pe_tol to every gap beyond its tolerance
 * at the samples of its p-curve (each raised to the minimum): 0, -1 when
 * a gap cannot be measured. */
static int sample_one(AG_TEDGE *te) {
  double d[2];
  if (!te->pedge || ag_crv_domain(te->pedge, d) != 0) return -1;
  for (int k = 0; k < AG_TOL_SAMPLES; k++) {
    double g;
    const int r = gap_beyond(te, d[0] + (d[1] - d[0]) * k / (AG_TOL_SAMPLES - 1.0), &g);
    if (r < 0) return -1;
    if (r == 1) {
      if (g < AG_TE_TOL_MIN) g = AG_TE_TOL_MIN;
      if (te->e_tol < g) te->e_tol = g;
      if (te->pe_tol < g) te->pe_tol = g;
    }
  }
  return 0;
}

int ag_te_tol_sample(AG_TEDGE *te) {
  if (!te) return -1;
  if (!te->edge && !te->twin) return 0;
  int r = sample_one(te);
  if (r == 0 && te->twin) r = sample_one(te->twin);
  AG_TEDGE *pair[2] = {te, te->twin};
  for (AG_TEDGE *x : pair)
    if (x && x->pe_tol < x->e_tol) x->pe_tol = x->e_tol;
  return r;
}

void ag_te_tol_widen(AG_TEDGE *te) {
  if (!te || !te->pedge) return;
  double d[2];
  if (ag_crv_domain(te->pedge, d) != 0) return;
  for (int k = 0; k < AG_TOL_SAMPLES; k++) {
    double g;
    if (gap_beyond(te, d[0] + (d[1] - d[0]) * k / (AG_TOL_SAMPLES - 1.0), &g) == 1) {
      const double w = (1.0 + ag_mach_eps_sqrt) * g;
      te->e_tol = w > AG_TE_TOL_MIN ? w : AG_TE_TOL_MIN;
    }
  }
  if (te->pe_tol < te->e_tol) te->pe_tol = te->e_tol;
}

namespace {

/* One edge end at the vertex: the tedge and its side (-1 start, 1 end in
 * loop direction). */
struct SnapEnd {
  AG_TEDGE *te;
  int side;
};

/* 1 when the pair of te and its twin is sound: linked both ways and
 * exactly one of them owning the 3D curve. */
int pair_sound(const AG_TEDGE *te) {
  const AG_TEDGE *w = te->twin;
  return w->twin == te && ((te->edge != nullptr) != (w->edge != nullptr));
}

/* Adds an end unless it is there already: 1 added, 0 present, -1 full. */
int add_end(SnapEnd *ends, int *n, AG_TEDGE *te, int side) {
  for (int i = 0; i < *n; i++)
    if (ends[i].te == te && ends[i].side == side) return 0;
  if (*n >= AG_SNAP_MAX_ENDS) return -1;
  ends[(*n)++] = {te, side};
  return 1;
}

/* Walks round the vertex from the end (te, side): across the twin to the
 * end met there, then along that edge's loop to the live neighbour whose
 * other end meets it, until the walk closes or reaches an edge without
 * twin.  dir 1 steps from an end to the next edge, -1 from a start to
 * the previous.  1 closed, 0 at a border, -1 broken fan or too many. */
int walk_fan(AG_TEDGE *te, int side, SnapEnd *ends, int *n) {
  AG_TEDGE *x = te;
  int s = side;
  for (int guard = 0; guard < 4 * AG_SNAP_MAX_ENDS; guard++) {
    if (add_end(ends, n, x, s) < 0) return -1;
    if (!x->twin) return 0;
    if (!pair_sound(x)) return -1;
    AG_TEDGE *w = x->twin;
    // Twins that run against each other meet with opposite sides.
    const int ws = w->revedge != x->revedge ? -s : s;
    if (add_end(ends, n, w, ws) < 0) return -1;
    AG_TEDGE *y = ws == 1 ? ag_te_next_live(w) : ag_te_prev_live(w);
    if (!y) return -1;
    x = y;
    s = -ws;
    if (x == te && s == side) return 1;
  }
  return -1;
}

/* The 3D point of an end and its tolerance (the smaller of the edge's
 * and its twin's e_tol): 0, -1 without curve or evaluation. */
int end_point(const SnapEnd &x, double *P, double *tol) {
  AG_CURVE *e = ag_te_edge(x.te);
  double d[2];
  if (!e || ag_crv_domain(e, d) != 0) return -1;
  if (ag_eval1_0(d[edge_end(x.te, x.side)], e, P) < 0) return -1;
  *tol = x.te->e_tol;
  if (x.te->twin && x.te->twin->e_tol < *tol) *tol = x.te->twin->e_tol;
  return 0;
}

/* Moves the end of the edge's 3D curve onto V: a part between a foot of
 * V inside the domain (nearer this end, no farther from V than the end
 * point) and the end is dropped first, the domain kept. */
void move_end(AG_TEDGE *te, int side, const double *V, const double *P) {
  AG_TEDGE *own = te->edge ? te : te->twin;
  if (!own || !own->edge) return;
  AG_CURVE *e = own->edge;
  const int end = edge_end(te, side);
  double d[2], s;
  if (ag_crv_domain(e, d) != 0) return;
  if (ag_pt_crv_param(e, V, 0, &s) == 0 && s > d[0] + AG_CRV_T_TOL && s < d[1] - AG_CRV_T_TOL &&
      (end ? s > 0.5 * (d[0] + d[1]) : s < 0.5 * (d[0] + d[1]))) {
    double F[3];
    if (ag_eval1_0(s, e, F) >= 0 && ag_v_dist(F, V, 3) <= ag_v_dist(P, V, 3)) {
      AG_CURVE *kept = end ? ag_crv_sub(e, d[0], s) : ag_crv_sub(e, s, d[1]);
      if (kept) {
        ag_crv_reparam(kept, d[0], d[1]);
        ag_db_crv(&own->edge);
        own->edge = e = kept;
      }
    }
  }
  ag_crv_set_end_cp(e, end, V);
  if (e->form > 0) ag_crv_set_end_cp(e, 1 - end, V);
}

/* Widens the tolerances of te when its edge's end no longer lies on the
 * surface point of its p-curve's end within them. */
void cover_end(AG_TEDGE *te, int side) {
  AG_FACE *f = ag_te_face(te);
  AG_CURVE *e = ag_te_edge(te);
  double dp[2], de[2], uv[2], S[3], P[3];
  if (!f || !f->srf || !e || !te->pedge || ag_crv_domain(te->pedge, dp) != 0 ||
      ag_crv_domain(e, de) != 0)
    return;
  if (ag_eval1_0(dp[side == 1 ? 1 : 0], te->pedge, uv) < 0 ||
      ag_eval2_0(uv[0], uv[1], f->srf, S) < 0 || ag_eval1_0(de[edge_end(te, side)], e, P) < 0)
    return;
  const double d = ag_v_dist(S, P, 3), sum = te->e_tol + te->pe_tol;
  if (!((sum <= ag_mach_eps && d > 0.0) || d > (1.0 - ag_mach_eps) * sum)) return;
  if (te->pe_tol < te->e_tol) {
    te->e_tol = fmax(AG_TE_TOL_MIN, 1.0625 * d);
  } else {
    te->e_tol = fmax(te->e_tol, fmax(AG_TE_TOL_MIN, 0.525 * d));
    if (te->pe_tol < te->e_tol) te->pe_tol = te->e_tol;
  }
}

/* The ends of the fan round the vertex at the side of te (see
 * walk_fan): their count, or -1 as ag_vertex_snap fails. */
int gather_fan(AG_TEDGE *te, int side, SnapEnd *ends) {
  if (!te || (side != -1 && side != 1)) return -1;
  int n = 0;
  // An end is walked from the start of the next live edge, which meets
  // it there.
  AG_TEDGE *t0 = te;
  if (side == 1) {
    t0 = ag_te_next_live(te);
    if (!t0) return -1;
    if (add_end(ends, &n, te, 1) < 0) return -1;
  }
  int r = walk_fan(t0, -1, ends, &n);
  if (r < 0) return -1;
  if (r == 0) {
    // A border vertex: the other way round from the start as well.
    AG_TEDGE *p = ag_te_prev_live(t0);
    if (p && walk_fan(p, 1, ends, &n) < 0) return -1;
  }
  return n < 2 ? -1 : n;
}

/* Moves every end of the fan not exactly on V there and widens the tolerances
 * the move leaves short. */
void snap_fan(SnapEnd *ends, int n, const double *V) {
  for (int i = 0; i < n; i++) {
    double Q[3], t;
    // Every end not exactly on V moves: two ends each within the relative
    // tolerance of V may still lie beyond it from each other.
    if (end_point(ends[i], Q, &t) != 0 || (Q[0] == V[0] && Q[1] == V[1] && Q[2] == V[2]))
      continue;
    move_end(ends[i].te, ends[i].side, V, Q);
  }
  for (int i = 0; i < n; i++) cover_end(ends[i].te, ends[i].side);
}

/* The vertex of the fan: the exact ends' point when they agree, else the
 * weighted mean of ag_vertex_snap.  0, -1 when an end has no point. */
int fan_vertex(const SnapEnd *ends, int n, double *V) {
  double P[AG_SNAP_MAX_ENDS][3], tol[AG_SNAP_MAX_ENDS];
  for (int i = 0; i < n; i++)
    if (end_point(ends[i], P[i], &tol[i]) != 0) return -1;
  // Exact ends fix the vertex when they agree.
  V[0] = V[1] = V[2] = 0.0;
  int fixed = -1;
  bool agree = true;
  for (int i = 0; i < n; i++) {
    if (tol[i] != 0.0) continue;
    if (fixed < 0)
      fixed = i;
    else if (!ag_v_eq_rel(P[i], P[fixed], 3))
      agree = false;
  }
  if (fixed >= 0 && agree) {
    for (int k = 0; k < 3; k++) V[k] = P[fixed][k];
    return 0;
  }
  double lo = HUGE_VAL, hi = 0.0;
  for (int i = 0; i < n; i++) {
    lo = fmin(lo, tol[i]);
    hi = fmax(hi, tol[i]);
  }
  const double tau = fmax(fmax(lo, 0.001 * hi), AG_TE_TOL_MIN);
  double wsum = 0.0;
  for (int i = 0; i < n; i++) {
    const double w = tol[i] > 0.0 ? fmin(1.0, tau / tol[i]) : 1.0;
    for (int k = 0; k < 3; k++) V[k] += w * P[i][k];
    wsum += w;
  }
  for (int k = 0; k < 3; k++) V[k] /= wsum;
  return 0;
}

}  // namespace

int ag_vertex_snap(AG_TEDGE *te, int side) {
  SnapEnd ends[AG_SNAP_MAX_ENDS];
  double V[3];
  const int n = gather_fan(te, side, ends);
  if (n < 0 || fan_vertex(ends, n, V) != 0) return -1;
  snap_fan(ends, n, V);
  return n;
}

int ag_vertex_snap_to(AG_TEDGE *te, int side, const double *V, double dist) {
  SnapEnd ends[AG_SNAP_MAX_ENDS];
  double W[3];
  const int n = gather_fan(te, side, ends);
  if (n < 0) return -1;
  if (!V) {
    if (fan_vertex(ends, n, W) != 0) return -1;
    V = W;
  }
  for (int i = 0; i < n; i++) {
    double P[3], t;
    if (end_point(ends[i], P, &t) != 0 || ag_v_dist(P, V, 3) > dist) return -1;
  }
  snap_fan(ends, n, V);
  return n;
}
