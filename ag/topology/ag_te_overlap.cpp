/* ag_te_overlap.cpp: where two naked trimmed edges run along each other
 * within a tolerance, as the sewing joins need it: each edge's ends
 * located on the other, the edges cut into at most three pieces there,
 * and the pieces paired by sampling their interiors.  The cuts and twin
 * links themselves are ag_edge_join's (ag_te_join.cpp). */
#include <math.h>

#include <initializer_list>

#include "ag_o_topo.h"
#include "ag/ag_te_join.h"
#include "ag/ag_topo_ops.h"

/* Parameter tolerance of bounds and of the sample windows. */
#define AG_OVL_T_TOL 1e-10
/* Tangents run against each other when their dot is at most -this (and
 * with each other when at least this): 120 and 60 degrees. */
#define AG_OVL_TAN_DOT 0.5
/* Iteration limit of the local projection of the interior samples. */
#define AG_OVL_PROJ_STEPS 20
/* Levels of interior samples: 1, 2 and 4 samples, 7 in all. */
#define AG_OVL_MATCH_LEVELS 3

namespace {

/* A tedge's 3D curve seen in the tedge's own direction: u = t, or -t on
 * a reversed tedge, which is also the parameter its p-curve uses. */
struct Oriented {
  AG_TEDGE *te;
  AG_CURVE *e;
  double s;      /* 1, or -1 when reversed */
  double u[2];   /* the u domain, ascending */
};

bool oriented(AG_TEDGE *te, Oriented *o) {
  o->te = te;
  o->e = te->edge;
  o->s = te->revedge ? -1.0 : 1.0;
  double d[2];
  if (!o->e || ag_crv_domain(o->e, d) != 0) return false;
  o->u[0] = te->revedge ? -d[1] : d[0];
  o->u[1] = te->revedge ? -d[0] : d[1];
  return true;
}

/* Point and unit tangent (in the tedge's direction) at u; side > 0
 * evaluates from above, < 0 from below. */
bool at(const Oriented &o, double u, int side, double *P, double *T) {
  double D[3];
  const double t = o.s * u;
  // The curve's own sides are the tedge's the other way round when
  // reversed.
  const int cs = o.s > 0 ? side : -side;
  const int r = cs < 0 ? ag_eval1_1_left(t, o.e, P, D) : ag_eval_crv_d1(t, o.e, P, D);
  if (r < 0) return false;
  const double l = ag_v_len(D, 3);
  if (!(l > 0.0)) return false;
  for (int k = 0; k < 3; k++) T[k] = o.s * D[k] / l;
  return true;
}

/* The u of P's foot on o: global search (n 0) or local from *u. */
bool foot(const Oriented &o, const double *P, int n, double *u) {
  double t = o.s * *u;
  if (ag_pt_crv_param(o.e, P, n, &t) != 0) return false;
  *u = o.s * t;
  return true;
}

/* The side to evaluate from at u: inside the domain. */
int inside_side(const Oriented &o, double u) { return u >= o.u[1] - AG_OVL_T_TOL ? -1 : 1; }

double clampu(const Oriented &o, double u) { return u < o.u[0] ? o.u[0] : (u > o.u[1] ? o.u[1] : u); }

/* The direction code of two unit tangents. */
int dir_code(const double *T0, const double *T1) {
  const double c = ag_v_dot(T0, T1, 3);
  if (c >= AG_OVL_TAN_DOT) return 1;
  if (c <= -AG_OVL_TAN_DOT) return -1;
  return 0;
}

void grow(double *gap, double d) {
  if (gap && d > *gap) *gap = d;
}

/* The mid test on oriented curves (see ag_te_mid_match). */
int mid_match(const Oriented &P, double p0, double p1, const Oriented &Q, double q0, double q1,
              double T, double *pm, double *qm, double *gap) {
  if (q0 > q1) {
    const double x = q0;
    q0 = q1;
    q1 = x;
  }
  *pm = 0.5 * (p0 + p1);
  double X[3], TX[3];
  if (!at(P, *pm, 1, X, TX)) return -2;
  double u = 0.5 * (q0 + q1);
  const double w = AG_OVL_T_TOL * fmax(1.0, q1 - q0);
  if (!foot(Q, X, AG_OVL_PROJ_STEPS, &u) || !(u > q0 + w && u < q1 - w)) u = 0.5 * (q0 + q1);
  *qm = u;
  double Y[3], TY[3];
  if (!at(Q, u, inside_side(Q, u), Y, TY)) return -2;
  const double d = ag_v_dist(X, Y, 3);
  if (gap) *gap = d;
  if (d > T) return -2;
  return dir_code(TX, TY);
}

/* Seven interior tests of the piece [p0, p1] of P against the facing
 * piece of Q, whose parameter qa faces p0 and qb faces p1. */
bool match_level(const Oriented &P, double p0, double p1, const Oriented &Q, double qa, double qb,
                 int want, double T, int level, double *worst) {
  double pm = 0.0, qm = 0.0, g = 0.0;
  const int r = mid_match(P, p0, p1, Q, qa, qb, T, &pm, &qm, &g);
  grow(worst, g);
  if (r != want) return false;
  if (level + 1 >= AG_OVL_MATCH_LEVELS) return true;
  return match_level(P, p0, pm, Q, qa, qm, want, T, level + 1, worst) &&
         match_level(P, pm, p1, Q, qm, qb, want, T, level + 1, worst);
}

/* The pieces of P and Q facing: d 0 P's start faces Q's end. */
bool match_pieces(const Oriented &P, const double *p, const Oriented &Q, const double *q, int d,
                  double T, double *worst) {
  const double qa = d ? q[0] : q[1], qb = d ? q[1] : q[0];
  return match_level(P, p[0], p[1], Q, qa, qb, d ? 1 : -1, T, 0, worst);
}

/* Where one end of x lies on y. */
struct EndOn {
  int code;  /* 0 not located, 1 inside, 2 start, 3 end of an open y, 4 an end of a closed y */
  double u;
};

}  // namespace

int ag_te_mid_match(AG_TEDGE *P, double p0, double p1, AG_TEDGE *Q, double q0, double q1,
                    double T, double *pm, double *qm, double *gap) {
  Oriented op, oq;
  double a = 0.0, b = 0.0;
  if (!P || !Q || !oriented(P, &op) || !oriented(Q, &oq)) return -2;
  const int r = mid_match(op, p0, p1, oq, q0, q1, T, &a, &b, gap);
  if (pm) *pm = a;
  if (qm) *qm = b;
  return r;
}

int ag_te_match_pieces(AG_TEDGE *P, double p0, double p1, AG_TEDGE *Q, double q0, double q1,
                       int d, double T) {
  Oriented op, oq;
  if (!P || !Q || !oriented(P, &op) || !oriented(Q, &oq)) return 0;
  const double p[2] = {p0, p1}, q[2] = {q0, q1};
  double worst = 0.0;
  return match_pieces(op, p, oq, q, d, T, &worst) ? 1 : 0;
}

namespace {

struct EdgeView {
  Oriented o;
  double P[2][3];  /* end points, start and end */
  double T[2][3];  /* unit tangents there, from inside */
  int closed;
  EndOn on[2];     /* this edge's ends located on the other edge */
};

bool view(AG_TEDGE *te, double T, EdgeView *v) {
  if (!oriented(te, &v->o)) return false;
  if (!at(v->o, v->o.u[0], 1, v->P[0], v->T[0]) || !at(v->o, v->o.u[1], -1, v->P[1], v->T[1]))
    return false;
  v->closed = ag_v_dist(v->P[0], v->P[1], 3) <= T;
  return true;
}

/* Locates both ends of x on y.  false when a located end's tangents do
 * not run as the faces need (d 0 against each other, d 1 along). */
bool locate_ends(EdgeView *x, const EdgeView &y, int d, double T, double *gap) {
  for (int k = 0; k < 2; k++) {
    EndOn &e = x->on[k];
    e.code = 0;
    const double *P = x->P[k];
    double u;
    int at_end = -1;
    if (ag_v_dist(P, y.P[0], 3) <= T) at_end = 0;
    else if (ag_v_dist(P, y.P[1], 3) <= T) at_end = 1;
    if (at_end >= 0) {
      u = y.o.u[at_end];
    } else {
      u = 0.5 * (y.o.u[0] + y.o.u[1]);
      if (!foot(y.o, P, 0, &u)) continue;
      u = clampu(y.o, u);
    }
    double F[3], TY[3];
    if (!at(y.o, u, inside_side(y.o, u), F, TY)) continue;
    const double dist = ag_v_dist(P, F, 3);
    if (dist > T) {
      grow(gap, dist);
      continue;
    }
    double TX[3];
    for (int j = 0; j < 3; j++) TX[j] = d ? x->T[k][j] : -x->T[k][j];
    if (dir_code(TX, TY) != 1) return false;
    const bool start = u <= y.o.u[0] + AG_OVL_T_TOL, end = u >= y.o.u[1] - AG_OVL_T_TOL;
    e.u = u;
    if (!start && !end) e.code = 1;
    else if (y.closed) e.code = 4;
    else e.code = start ? 2 : 3;
  }
  return true;
}

int held(const EdgeView &x) { return (x.on[0].code != 0) + (x.on[1].code != 0); }

/* Bounds of y: its domain ends and the ends of x strictly inside it. */
bool bounds(EdgeView *y, const EdgeView &x, int *n, double *u, double *tp) {
  double s[2];
  int m = 0;
  for (int k = 0; k < 2; k++) {
    if (x.on[k].code != 1) continue;
    // A closed edge's two ends are one point: one bound.
    if (k == 1 && x.closed && m == 1 && fabs(s[0] - x.on[1].u) <= AG_OVL_T_TOL) continue;
    s[m++] = x.on[k].u;
  }
  if (m == 2 && s[0] > s[1]) {
    const double a = s[0];
    s[0] = s[1];
    s[1] = a;
  }
  *n = m + 1;
  u[0] = y->o.u[0];
  for (int k = 0; k < m; k++) u[k + 1] = s[k];
  u[m + 1] = y->o.u[1];
  for (int k = 0; k <= m + 1; k++) {
    if (k > 0 && u[k] - u[k - 1] < AG_OVL_T_TOL) return false;
    if (k == 0 || k == m + 1) {
      // The ends of the p-curve in the tedge's direction.
      double pd[2];
      if (ag_crv_domain(y->o.te->pedge, pd) != 0) return false;
      tp[k] = pd[k ? 1 : 0];
    } else if (ag_te_pcrv_params(y->o.te, y->o.s * u[k], &tp[k], nullptr) != 0) {
      return false;
    }
  }
  return true;
}

/* Facing ends of piece i of a and piece j of b meet within T and run as
 * the faces need. */
bool ends_face(const EdgeView &a, const double *ua, const EdgeView &b, const double *ub, int d,
               double T, double *worst) {
  for (int k = 0; k < 2; k++) {
    const int kb = d ? k : 1 - k;
    double PA[3], TA[3], PB[3], TB[3];
    if (!at(a.o, ua[k], k ? -1 : 1, PA, TA) || !at(b.o, ub[kb], kb ? -1 : 1, PB, TB))
      return false;
    const double dist = ag_v_dist(PA, PB, 3);
    grow(worst, dist);
    if (dist > T) return false;
    if (dir_code(TA, TB) != (d ? 1 : -1)) return false;
  }
  return true;
}

}  // namespace

int ag_te_overlap(AG_TEDGE *A, AG_TEDGE *B, double tol, double *gap, AG_TE_OVERLAP *rec) {
  AG_TE_OVERLAP local;
  AG_TE_OVERLAP *r = rec ? rec : &local;
  *r = AG_TE_OVERLAP{};
  double g = 0.0;
  if (!A || !B || A == B || A->twin || B->twin || !A->edge || !B->edge || !A->pedge ||
      !B->pedge) {
    if (gap) *gap = g;
    return 0;
  }
  AG_FACE *fa = ag_te_face(A), *fb = ag_te_face(B);
  const int d = (fa ? fa->flipnorm : 0) != (fb ? fb->flipnorm : 0);
  double T = tol < AG_TE_TOL_MIN ? AG_TE_TOL_MIN : tol;
  const double sum = fmax(A->e_tol, A->pe_tol) + fmax(B->e_tol, B->pe_tol);
  if (sum > T) T = sum;
  g = T;
  int pairs = 0;
  do {
    AG_MMBOX *ba = ag_box(A->edge), *bb = ag_box(B->edge);
    if (!ba || !bb) break;
    double sep = 0.0;
    for (int k = 0; k < 3; k++)
      sep = fmax(sep, fmax(ba->min[k] - bb->max[k], bb->min[k] - ba->max[k]));
    if (sep > T) {
      g = sep;
      break;
    }
    EdgeView a, b;
    if (!view(A, T, &a) || !view(B, T, &b)) break;
    if (!locate_ends(&a, b, d, T, &g) || !locate_ends(&b, a, d, T, &g)) break;
    // A closed edge's two ends are one point: they must land at one place
    // on the other edge.
    if (a.closed && a.on[0].code != a.on[1].code) break;
    if (b.closed && b.on[0].code != b.on[1].code) break;
    if (held(a) < 2 && held(b) < 2) {
      // A staggered overlap: each holds one end of the other, inside it
      // or on a closed seam.
      if (held(a) < 1 || held(b) < 1) break;
      bool open_end = false;
      for (const EdgeView *v : {&a, &b})
        for (const EndOn &e : v->on) open_end = open_end || e.code == 2 || e.code == 3;
      if (open_end) break;
    }
    if (!bounds(&a, b, &r->n[0], r->t[0], r->tp[0]) || !bounds(&b, a, &r->n[1], r->t[1], r->tp[1]))
      break;
    double worst = 0.0;
    for (int i = 0; i < r->n[0]; i++)
      for (int j = 0; j < r->n[1]; j++) {
        if (r->pair[0][i] || r->pair[1][j]) continue;
        const double *ua = r->t[0] + i, *ub = r->t[1] + j;
        double w = 0.0;
        if (!ends_face(a, ua, b, ub, d, T, &w) || !match_pieces(a.o, ua, b.o, ub, d, T, &w) ||
            !match_pieces(b.o, ub, a.o, ua, d, T, &w)) {
          if (w > T) grow(&g, w);
          continue;
        }
        r->pair[0][i] = j + 1;
        r->pair[1][j] = i + 1;
        worst = fmax(worst, w);
        pairs++;
      }
    if (pairs) g = worst;
  } while (false);
  if (!pairs) *r = AG_TE_OVERLAP{};
  if (gap) *gap = g;
  return pairs;
}
