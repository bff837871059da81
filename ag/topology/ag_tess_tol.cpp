/* ag_tess_tol.cpp: crude meshes sampled to the tolerance the refinement
 * will ask for, so that it has little left to split.  A chord of
 * parameter length h on a curve bows out by about |S''n| h^2 / 8 (S''n
 * the part of the second derivative across the chord), so the pieces a
 * stretch needs are the integral of a density sqrt(|S''n| / (8 d)) (for
 * a distance d) or |S''n| / (8 r |S'|) (for a share r of the chord),
 * and pieces that spread that integral evenly are as long as the
 * bending allows everywhere.  Trimmed edges are cut so; a face's
 * interior points are laid in rows spaced by the surface's bending
 * across them, the points of each row spaced by its bending along it. */
#include <math.h>

#include <algorithm>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"

namespace {

/* Pieces are aimed a little inside the tolerance, so that the estimate's
 * error rarely leaves a chord for the refinement. */
const double kAim = 0.9;
/* No stretch is cut into more pieces than this. */
const double kMaxPieces = 1e5;
/* Density samples per knot span: at least this many, and at least
 * kSpanTotal over the whole range. */
const int kSpanSteps = 4;
const int kSpanTotal = 32;
/* A face's sampling grid takes at most this many steps a direction (or
 * one a knot span where there are more spans). */
const int kGridSteps = 512;
/* Interior points are kept this share of their spacing clear of the
 * front. */
const double kMargin = 0.45;
/* Two unit tangents whose dot product is below this meet at a kink, where
 * a trimmed edge keeps a sample. */
const double kKinkDot = 0.9999;

/* The tolerance the pieces aim at: distance and chord share, each 0 when
 * off; share the part of it one direction may use. */
struct Aim {
  double d, r;
};

Aim aim_of(const AG_TESS_TOL *tol, double share) {
  Aim a{0.0, 0.0};
  if (tol->dist > 0.0) a.d = kAim * share * tol->dist;
  if (tol->rel > 0.0) a.r = kAim * share * tol->rel;
  return a;
}

inline void sub3(const double *a, const double *b, double *c) {
  c[0] = a[0] - b[0], c[1] = a[1] - b[1], c[2] = a[2] - b[2];
}

/* The density of pieces at the middle one of three points P0, P1, P2 at
 * parameter steps h0 (from P0 to P1) and h1 (from P1 to P2). */
double density(const double *P0, const double *P1, const double *P2, double h0, double h1,
               const Aim &a) {
  if (!(h0 > 0.0) || !(h1 > 0.0)) return 0.0;
  double D[3], c[3], e0[3], e1[3];
  sub3(P1, P0, e0);
  sub3(P2, P1, e1);
  for (int k = 0; k < 3; k++) D[k] = 2.0 * (e1[k] / h1 - e0[k] / h0) / (h0 + h1);
  sub3(P2, P0, c);
  const double cc = ag_tess_dot3(c, c);
  if (cc > 0.0) {
    const double s = ag_tess_dot3(D, c) / cc;
    for (int k = 0; k < 3; k++) D[k] -= s * c[k];
  }
  const double K = sqrt(ag_tess_dot3(D, D));
  double rho = 0.0;
  if (a.d > 0.0) rho = sqrt(K / (8.0 * a.d));
  const double speed = sqrt(cc) / (h0 + h1);
  if (a.r > 0.0 && speed > 0.0) rho = std::max(rho, K / (8.0 * a.r * speed));
  return isfinite(rho) ? rho : 0.0;
}

/* The densities at the n + 1 points P of parameters t (the ends take
 * their neighbours'). */
void densities(const double *P, const double *t, int n, const Aim &a, double *rho) {
  for (int k = 1; k < n; k++)
    rho[k] = density(P + 3 * (k - 1), P + 3 * k, P + 3 * (k + 1), t[k] - t[k - 1],
                     t[k + 1] - t[k], a);
  if (n >= 2) {
    rho[0] = rho[1];
    rho[n] = rho[n - 1];
  } else {
    rho[0] = rho[n] = 0.0;
  }
}

/* The cumulative integral F of the densities over the parameters t (n
 * steps, trapezoids); F[n] the total. */
void cumulate(const double *t, const double *rho, int n, double *F) {
  F[0] = 0.0;
  for (int k = 1; k <= n; k++) F[k] = F[k - 1] + 0.5 * (rho[k - 1] + rho[k]) * (t[k] - t[k - 1]);
}

/* The number of pieces the integral asks for, at least lo. */
int pieces_of(double total, int lo) {
  double n = ceil(std::min(total, kMaxPieces) - 1e-9);
  if (!(n >= lo)) n = lo;
  return (int)n;
}

/* The parameters that cut [t[0], t[n]] into `pieces` pieces of equal
 * integral, the ends left out, into out (pieces - 1 values). */
void spread(const double *t, const double *F, int n, int pieces, double *out) {
  const double total = F[n];
  int k = 1;
  for (int j = 1; j < pieces; j++) {
    if (!(total > 0.0)) {
      out[j - 1] = t[0] + (t[n] - t[0]) * j / pieces;
      continue;
    }
    const double x = total * j / pieces;
    while (k < n && F[k] < x) k++;
    const double f0 = F[k - 1], f1 = F[k];
    const double s = f1 > f0 ? (x - f0) / (f1 - f0) : 0.5;
    out[j - 1] = t[k - 1] + s * (t[k] - t[k - 1]);
  }
}

/* Steps per knot span of a range of `spans` spans. */
int span_steps(int spans) { return std::max(kSpanSteps, (kSpanTotal + spans - 1) / spans); }

/* The knot values t[0..n] with every span cut into `steps` equal steps,
 * into out (n steps + 1 values). */
int subdivide(const double *t, int n, int steps, double *out) {
  int c = 0;
  for (int i = 0; i < n; i++)
    for (int s = 0; s < steps; s++) out[c++] = t[i] + (t[i + 1] - t[i]) * s / steps;
  out[c++] = t[n];
  return c;
}

/* A growable array of doubles (kernel allocator). */
struct Doubles {
  double *v = nullptr;
  long n = 0, cap = 0;
  bool reserve(long c) {
    if (c <= cap) return true;
    long nc = cap ? cap : 64;
    while (nc < c) nc *= 2;
    double *b = static_cast<double *>(ag_mem_alloc((size_t)nc * sizeof(double)));
    if (!b) return false;
    for (long i = 0; i < n; i++) b[i] = v[i];
    ag_mem_free(&v);
    v = b;
    cap = nc;
    return true;
  }
  bool push(double x) {
    if (!reserve(n + 1)) return false;
    v[n++] = x;
    return true;
  }
  double *release() {
    double *r = v;
    v = nullptr;
    n = cap = 0;
    return r;
  }
  ~Doubles() { ag_mem_free(&v); }
};

/* Whether the curve turns at t: its tangents from the left and the right
 * differ in direction. */
bool kink_at(AG_OB *c, double t) {
  double P[3] = {0, 0, 0}, L[3] = {0, 0, 0}, R[3] = {0, 0, 0};
  if (ag_eval1_1_left(t, c, P, L) < 0 || ag_eval1_1(t, c, P, R) < 0) return false;
  const double ll = ag_tess_dot3(L, L), rr = ag_tess_dot3(R, R);
  if (!(ll > 0.0) || !(rr > 0.0)) return true;
  return ag_tess_dot3(L, R) < kKinkDot * sqrt(ll * rr);
}

/* Rounds of evening out a trimmed edge's cuts by their measured bows. */
const int kEvenRounds = 4;

/* Moves the inner cuts x[1 .. n-1] of the pieces x[0 .. n] of the curve
 * so that every piece's measured bow (the distance of the curve's point at
 * its middle parameter from its chord's line, as the refinement measures
 * a short bow)
 * asks for an equal share: each round takes the density a piece's bow
 * implies as constant over it and spreads the pieces again.  A circle's
 * chords come out equal to rounding.  false on a failed evaluation or
 * allocation (x is then left as it was). */
bool even_out(AG_OB *c, double *x, int n, const Aim &a) {
  if (n < 2) return true;
  Doubles P, F, y;
  if (!P.reserve(3L * (n + 1)) || !F.reserve(n + 1) || !y.reserve(n + 1)) return false;
  for (int k = 0; k <= n; k++) y.v[k] = x[k];
  for (int round = 0; round < kEvenRounds; round++) {
    for (int k = 0; k <= n; k++) {
      double *X = P.v + 3 * k;
      X[0] = X[1] = X[2] = 0.0;
      if (ag_eval1_0(y.v[k], c, X) < 0) return false;
    }
    F.v[0] = 0.0;
    for (int k = 0; k < n; k++) {
      const double *P0 = P.v + 3 * k, *P1 = P.v + 3 * (k + 1);
      double d[3];
      sub3(P1, P0, d);
      const double len = sqrt(ag_tess_dot3(d, d));
      // The curve's distance from the chord's line at a quarter, half and
      // three quarters of the piece, and the peak of the parabola through
      // them (where the parameter runs unevenly along the curve, the bow
      // peaks off the middle parameter).
      double dist[3];
      for (int q = 0; q < 3; q++) {
        double M[3] = {0, 0, 0}, h[3], x3[3];
        if (ag_eval1_0(y.v[k] + 0.25 * (q + 1) * (y.v[k + 1] - y.v[k]), c, M) < 0) return false;
        sub3(M, P0, h);
        ag_tess_cross3(d, h, x3);
        dist[q] = len > 0.0 ? sqrt(ag_tess_dot3(x3, x3)) / len : 0.0;
      }
      double bow = std::max(dist[1], std::max(dist[0], dist[2]));
      const double curv = dist[0] - 2.0 * dist[1] + dist[2];
      if (curv < 0.0) {
        const double off = 0.5 * (dist[0] - dist[2]) / curv;  // in quarters from the middle
        if (fabs(off) <= 1.0) bow = std::max(bow, dist[1] - 0.25 * (dist[2] - dist[0]) * off);
      }
      // The pieces this one's bow asks for over its own length.
      double want = 0.0;
      if (a.d > 0.0) want = sqrt(bow / a.d);
      if (a.r > 0.0 && len > 0.0) want = std::max(want, bow / (a.r * len));
      if (!isfinite(want)) return false;
      F.v[k + 1] = F.v[k] + want;
    }
    if (!(F.v[n] > 0.0)) return true;  // straight: any cuts do
    // Spread again, the density constant over each piece.
    int k = 1;
    double z[2] = {y.v[0], y.v[n]};
    for (int j = 1; j < n; j++) {
      const double target = F.v[n] * j / n;
      while (k < n && F.v[k] < target) k++;
      const double f0 = F.v[k - 1], f1 = F.v[k];
      const double s = f1 > f0 ? (target - f0) / (f1 - f0) : 0.5;
      x[j] = y.v[k - 1] + s * (y.v[k] - y.v[k - 1]);
    }
    x[0] = z[0], x[n] = z[1];
    for (int j = 0; j <= n; j++) y.v[j] = x[j];
  }
  return true;
}

/* Points within this share of the radius of a circle lie on it. */
const double kOnCircle = 1e-9;
/* Rounds of the safeguarded secant that finds a cut's parameter. */
const int kArcRounds = 60;

/* The circle of an arc: centre, unit axes U (to the run's start) and V
 * in its plane, radius, and the angle the run turns through. */
struct Arc {
  double C[3], U[3], V[3], R, turn;
};

/* The angle of P about the arc's centre from U, in (-pi, pi]. */
double arc_angle(const Arc &c, const double *P) {
  double d[3];
  sub3(P, c.C, d);
  return atan2(ag_tess_dot3(d, c.V), ag_tess_dot3(d, c.U));
}

/* Whether the m + 1 points P (in order along a run, at least 4 steps)
 * lie on one circle, turning one way about it, by less than a full turn
 * between neighbours; its arc when so.  (A conic span through five points
 * of a circle is that circle, so five or more a span settle it for the
 * rational quadratic arcs circles are made of.) */
bool arc_of(const double *P, int m, Arc *c) {
  if (m < 4) return false;
  const double *A = P, *B = P + 3 * (m / 3), *D = P + 3 * (2 * m / 3);
  // The circle through A, B and D: centre A + s e1 + t e2 in their plane.
  double e1[3], e2[3], N[3];
  sub3(B, A, e1);
  sub3(D, A, e2);
  ag_tess_cross3(e1, e2, N);
  const double nn = ag_tess_dot3(N, N), a11 = ag_tess_dot3(e1, e1), a22 = ag_tess_dot3(e2, e2),
               a12 = ag_tess_dot3(e1, e2);
  if (!(nn > 1e-24 * a11 * a22) || !isfinite(nn)) return false;
  // (C - A) . e1 = |e1|^2 / 2, (C - A) . e2 = |e2|^2 / 2.
  const double det = a11 * a22 - a12 * a12;
  const double s = 0.5 * a22 * (a11 - a12) / det, t = 0.5 * a11 * (a22 - a12) / det;
  for (int k = 0; k < 3; k++) c->C[k] = A[k] + s * e1[k] + t * e2[k];
  double d[3];
  sub3(A, c->C, d);
  c->R = sqrt(ag_tess_dot3(d, d));
  if (!(c->R > 0.0) || !isfinite(c->R)) return false;
  const double nl = sqrt(nn);
  for (int k = 0; k < 3; k++) {
    c->U[k] = d[k] / c->R;
    N[k] /= nl;  // the run turns counter-clockwise about N from A to B to D
  }
  ag_tess_cross3(N, c->U, c->V);
  const double tol = kOnCircle * c->R;
  double prev = 0.0, turn = 0.0;
  for (int k = 1; k <= m; k++) {
    const double *X = P + 3 * k;
    double x[3];
    sub3(X, c->C, x);
    if (fabs(sqrt(ag_tess_dot3(x, x)) - c->R) > tol || fabs(ag_tess_dot3(x, N)) > tol) return false;
    const double a = arc_angle(*c, X);
    double step = a - prev;
    if (step <= -M_PI) step += 2.0 * M_PI;
    if (!(step > 0.0 && step < M_PI)) return false;
    turn += step;
    prev = a;
  }
  // (A closed run ends where it began, a full turn.)
  c->turn = turn;
  return turn <= 2.0 * M_PI + 1e-9;
}

/* The cuts x[1 .. n-1] of the run x[0] .. x[n] of the curve at equal
 * angles of its arc, each found between the grid parameters t[0 .. m]
 * (points P, angles turning from 0 at t[0]) by a safeguarded secant on
 * the angle.  false on a failed evaluation (x then as it was). */
bool cut_arc(AG_OB *crv, const Arc &c, const double *t, const double *P, int m, double *x,
             int n) {
  Doubles th, y;
  if (!th.reserve(m + 1) || !y.reserve(n + 1)) return false;
  th.v[0] = 0.0;
  for (int k = 1; k <= m; k++) {
    double step = arc_angle(c, P + 3 * k) - arc_angle(c, P + 3 * (k - 1));
    if (step < 0.0) step += 2.0 * M_PI;
    th.v[k] = th.v[k - 1] + step;
  }
  th.v[m] = c.turn;
  y.v[0] = x[0];
  y.v[n] = x[n];
  int k = 0;
  for (int j = 1; j < n; j++) {
    const double target = c.turn * j / n;
    while (k < m - 1 && th.v[k + 1] < target) k++;
    // The angle less the target is below 0 at a, above at b.
    double a = t[k], b = t[k + 1], fa = th.v[k] - target, fb = th.v[k + 1] - target;
    const double mid = th.v[k] + 0.5 * (th.v[k + 1] - th.v[k]);
    double best = fabs(fa) < fabs(fb) ? a : b;
    int kept = 0;  // the end kept last: -1 a, +1 b (Illinois: its value halves)
    for (int r = 0; r < kArcRounds && fb - fa > 1e-15 * c.turn; r++) {
      double s = a - fa * (b - a) / (fb - fa);
      if (!(s > a && s < b)) s = 0.5 * (a + b);
      double X[3] = {0, 0, 0};
      if (ag_eval1_0(s, crv, X) < 0) return false;
      double ang = arc_angle(c, X);
      // Unwound near the bracket's angles.
      ang += 2.0 * M_PI * floor((mid - ang) / (2.0 * M_PI) + 0.5);
      const double f = ang - target;
      best = s;
      if (f == 0.0) break;
      if (f < 0.0) {
        a = s;
        fa = f;
        if (kept == 1) fb *= 0.5;
        kept = 1;
      } else {
        b = s;
        fb = f;
        if (kept == -1) fa *= 0.5;
        kept = -1;
      }
    }
    y.v[j] = best;
  }
  for (int j = 1; j < n; j++)
    if (!(y.v[j] > y.v[j - 1])) return true;  // out of order: keep the cuts as they were
  for (int j = 1; j < n; j++) x[j] = y.v[j];
  return true;
}

/* Whether the surface of the tedge's face is curved in both directions
 * (of degree above 1 in each). */
bool bent_both_ways(const AG_TEDGE *te) {
  const AG_SURFACE *s = ag_tess_te_srf(te);
  return s && s->mu > 1 && s->mv > 1;
}

}  // namespace

int ag_te_samples_tol(AG_TEDGE *te, const AG_TESS_TOL *tol, int min_pieces, double **out) {
  *out = nullptr;
  if (!te || !ag_tess_tol_on(tol)) return -1;
  const int n = ag_nknots(te);
  if (n < 1) return -1;
  Doubles knots, t, P, rho, F, res, cut;
  if (!knots.reserve(n + 1) || ag_knots(te, knots.v) != n + 1) return -1;
  knots.n = n + 1;
  // Beside a surface bent both ways, the triangles' other sides bow out
  // too: the edge takes the share of the tolerance the interior rows get.
  // Both twins decide alike.
  const bool bent = bent_both_ways(te) || (te->twin && bent_both_ways(te->twin));
  const Aim a = aim_of(tol, bent ? 0.5 : 1.0);
  const int steps = span_steps(n);
  // Runs between kinks, each spread on its own.
  if (!res.push(knots.v[0])) return -1;
  int run0 = 0;
  for (int i = 1; i <= n; i++) {
    if (i < n && !kink_at(te, knots.v[i])) continue;
    const int spans = i - run0;
    const int m = spans * steps;
    if (!t.reserve(m + 1) || !P.reserve(3 * (m + 1)) || !rho.reserve(m + 1) ||
        !F.reserve(m + 1))
      return -1;
    subdivide(knots.v + run0, spans, steps, t.v);
    for (int k = 0; k <= m; k++) {
      double *X = P.v + 3 * k;
      X[0] = X[1] = X[2] = 0.0;
      if (ag_eval1_0(t.v[k], te, X) < 0) return -1;
    }
    densities(P.v, t.v, m, a, rho.v);
    cumulate(t.v, rho.v, m, F.v);
    // A tedge that makes up most of its loop keeps the pieces asked for.
    const int lo = run0 == 0 && i == n ? std::max(1, min_pieces) : 1;
    const int pieces = pieces_of(F.v[m], lo);
    if (!cut.reserve(pieces)) return -1;
    if (!cut.reserve(pieces + 1)) return -1;
    cut.v[0] = knots.v[run0];
    spread(t.v, F.v, m, pieces, cut.v + 1);
    cut.v[pieces] = knots.v[i];
    // On an arc of a circle the cuts go at equal angles, so the chords are
    // equal to rounding; elsewhere they are evened out by their bows.
    Arc arc;
    if (arc_of(P.v, m, &arc)) {
      if (!cut_arc(te, arc, t.v, P.v, m, cut.v, pieces)) return -1;
    } else if (!even_out(te, cut.v, pieces, a)) {
      return -1;
    }
    for (int j = 1; j < pieces; j++)
      if (!res.push(cut.v[j])) return -1;
    if (i < n && !res.push(knots.v[i])) return -1;
    run0 = i;
  }
  const int count = (int)res.n;
  *out = res.release();
  return count;
}

namespace {

/* A segment of the front in the parameter plane. */
struct Seg {
  double a[2], b[2];
};

/* The front's segments in cells over the outer box, for the inside and
 * clearance tests of interior points. */
struct SegIndex {
  Seg *seg = nullptr;
  long n = 0;
  int gu = 1, gv = 1;
  double lo[2] = {0, 0}, span[2] = {1, 1};
  long *start = nullptr; /* gu gv + 1 offsets into item */
  long *item = nullptr;
  ~SegIndex() {
    ag_mem_free(&seg);
    ag_mem_free(&start);
    ag_mem_free(&item);
  }
  int cu(double u) const {
    const int c = (int)floor((u - lo[0]) / span[0] * gu);
    return c < 0 ? 0 : c >= gu ? gu - 1 : c;
  }
  int cv(double v) const {
    const int c = (int)floor((v - lo[1]) / span[1] * gv);
    return c < 0 ? 0 : c >= gv ? gv - 1 : c;
  }
};

/* The (u, v) of a vertex on a tedge or face: 0, or -1. */
int vert_uv(AG_MESHVERTEX *v, double *uv) {
  if (v->type == 0) return -1;
  AG_MESHVERTEX_OB *x = ag_mvert_ext(v);
  if (v->type == 1) {
    if (ag_type(x->object) != AG_ID_TEDGE) return -1;
    return ag_tess_pedge_uv(static_cast<AG_TEDGE *>(x->object), x->param[1], uv);
  }
  uv[0] = x->param[0];
  uv[1] = x->param[1];
  return 0;
}

bool build_index(AG_MESH *m, const double *box, SegIndex &ix) {
  const long ne = ag_mesh_ring_count(m, 1);
  if (ne <= 0) return false;
  ix.seg = static_cast<Seg *>(ag_mem_alloc((size_t)ne * sizeof(Seg)));
  if (!ix.seg) return false;
  AG_MESHEDGE *e = m->edge0;
  for (long k = 0; k < ne && e; k++, e = e->next) {
    Seg s;
    if (!e->vertex[0] || !e->vertex[1] || vert_uv(e->vertex[0], s.a) != 0 ||
        vert_uv(e->vertex[1], s.b) != 0)
      continue;
    ix.seg[ix.n++] = s;
  }
  const double w = box[2] - box[0], h = box[3] - box[1];
  if (!(w > 0.0) || !(h > 0.0)) return false;
  const int g = std::max(1, std::min(128, (int)sqrt((double)ix.n)));
  ix.gu = ix.gv = g;
  ix.lo[0] = box[0], ix.lo[1] = box[1];
  ix.span[0] = w, ix.span[1] = h;
  const long cells = (long)g * g;
  ix.start = static_cast<long *>(ag_mem_zalloc((size_t)(cells + 1) * sizeof(long)));
  if (!ix.start) return false;
  // Two passes: counts, then items.
  for (int pass = 0; pass < 2; pass++) {
    for (long k = 0; k < ix.n; k++) {
      const Seg &s = ix.seg[k];
      const int u0 = ix.cu(std::min(s.a[0], s.b[0])), u1 = ix.cu(std::max(s.a[0], s.b[0]));
      const int v0 = ix.cv(std::min(s.a[1], s.b[1])), v1 = ix.cv(std::max(s.a[1], s.b[1]));
      for (int j = v0; j <= v1; j++)
        for (int i = u0; i <= u1; i++) {
          const long c = (long)j * g + i;
          if (pass == 0)
            ix.start[c + 1]++;
          else
            ix.item[ix.start[c]++] = k;
        }
    }
    if (pass == 0) {
      for (long c = 0; c < cells; c++) ix.start[c + 1] += ix.start[c];
      ix.item = static_cast<long *>(ag_mem_alloc((size_t)(ix.start[cells] + 1) * sizeof(long)));
      if (!ix.item) return false;
    } else {
      // The fill pass moved each start to the next cell's: move back.
      for (long c = cells; c > 0; c--) ix.start[c] = ix.start[c - 1];
      ix.start[0] = 0;
    }
  }
  return true;
}

/* Whether (u, v) lies inside the front: crossings of the ray towards +u,
 * each counted in the cell that holds it. */
bool inside(const SegIndex &ix, double u, double v) {
  const int j = ix.cv(v);
  int crossings = 0;
  for (int i = ix.cu(u); i < ix.gu; i++) {
    const long c = (long)j * ix.gu + i;
    for (long p = ix.start[c]; p < ix.start[c + 1]; p++) {
      const Seg &s = ix.seg[ix.item[p]];
      if ((s.a[1] > v) == (s.b[1] > v)) continue;
      const double x = s.a[0] + (v - s.a[1]) / (s.b[1] - s.a[1]) * (s.b[0] - s.a[0]);
      if (x > u && ix.cu(x) == i) crossings++;
    }
  }
  return (crossings & 1) != 0;
}

/* Whether every segment keeps at least kMargin spacings from (u, v), the
 * spacings hu and hv. */
bool clear_of_front(const SegIndex &ix, double u, double v, double hu, double hv) {
  const double mu = kMargin * hu, mv = kMargin * hv;
  const int u0 = ix.cu(u - mu), u1 = ix.cu(u + mu), v0 = ix.cv(v - mv), v1 = ix.cv(v + mv);
  for (int j = v0; j <= v1; j++)
    for (int i = u0; i <= u1; i++) {
      const long c = (long)j * ix.gu + i;
      for (long p = ix.start[c]; p < ix.start[c + 1]; p++) {
        const Seg &s = ix.seg[ix.item[p]];
        // In the metric where the spacings are 1.
        const double ax = (s.a[0] - u) / hu, ay = (s.a[1] - v) / hv;
        const double dx = (s.b[0] - s.a[0]) / hu, dy = (s.b[1] - s.a[1]) / hv;
        const double dd = dx * dx + dy * dy;
        double q = dd > 0.0 ? -(ax * dx + ay * dy) / dd : 0.0;
        q = q < 0.0 ? 0.0 : q > 1.0 ? 1.0 : q;
        const double x = ax + q * dx, y = ay + q * dy;
        if (x * x + y * y < kMargin * kMargin) return false;
      }
    }
  return true;
}

/* The surface sampled on a grid over the outer box: parameters tu (nu +
 * 1), tv (nv + 1), points P[(j (nu + 1) + i) 3]. */
struct Grid {
  Doubles tu, tv, P;
  int nu = 0, nv = 0;
  const double *at(int i, int j) const { return P.v + 3 * ((long)j * (nu + 1) + i); }
};

/* The distinct knots of the surface in one direction clipped to [lo, hi],
 * each span cut into steps: the step count, or -1. */
int grid_params(AG_SURFACE *srf, int dir, double lo, double hi, Doubles &out) {
  int ku = 0, kv = 0;
  if (ag_nknots2(srf, &ku, &kv) < 0 || ku < 1 || kv < 1) return -1;
  Doubles u, v;
  if (!u.reserve(ku + 3) || !v.reserve(kv + 3) || ag_knots2(srf, u.v, v.v) < 0) return -1;
  Doubles &k = dir ? v : u;
  const int n = ag_knots_clip(k.v, (dir ? kv : ku) + 1, lo, hi) - 1;
  // Surfaces of very many spans are sampled once per span beyond
  // kGridSteps steps a direction, so the grid stays small.
  const int steps = n * span_steps(n) <= kGridSteps ? span_steps(n) : std::max(1, kGridSteps / n);
  if (!out.reserve((long)n * steps + 1)) return -1;
  return subdivide(k.v, n, steps, out.v) - 1;
}

/* The row layout in one orientation: rows across direction `across` (0:
 * rows of constant v spread along u), their parameters and, per row,
 * the density along it at the grid's steps. */
struct Layout {
  Doubles rows;     /* row parameters, ends left out */
  Doubles along;    /* per row, the (steps + 1) densities along it */
  long points = 0;  /* the interior points it makes */
};

/* The densities of pieces along u and v at grid point (i, j): from the
 * bending of the surface across its tangent plane along u (A), along v
 * (B) and its twist (T).  A cell of sides hu, hv bows out by about
 * (A hu^2 + 2 T hu hv + B hv^2) / 8 along its diagonal; with c the ratio
 * the two directions' own spacings would have, 2 hu hv <= c hu^2 + hv^2 /
 * c, so the twist is carried by A + T c and B + T / c. */
void point_density(const Grid &g, int i, int j, const Aim &a, double *rho) {
  const int i0 = std::max(0, std::min(g.nu - 2, i - 1)), j0 = std::max(0, std::min(g.nv - 2, j - 1));
  rho[0] = rho[1] = 0.0;
  if (g.nu < 2 || g.nv < 2) return;
  const int ic = i0 + 1, jc = j0 + 1;
  const double *t[2] = {g.tu.v, g.tv.v};
  const double h0[2] = {t[0][ic] - t[0][ic - 1], t[1][jc] - t[1][jc - 1]};
  const double h1[2] = {t[0][ic + 1] - t[0][ic], t[1][jc + 1] - t[1][jc]};
  if (!(h0[0] > 0.0) || !(h1[0] > 0.0) || !(h0[1] > 0.0) || !(h1[1] > 0.0)) return;
  const double *C = g.at(ic, jc);
  double D[2][3], S[2][3], M[3], N[3];
  for (int d = 0; d < 2; d++) {
    const double *P0 = d ? g.at(ic, jc - 1) : g.at(ic - 1, jc);
    const double *P2 = d ? g.at(ic, jc + 1) : g.at(ic + 1, jc);
    for (int k = 0; k < 3; k++) {
      D[d][k] = 2.0 * ((P2[k] - C[k]) / h1[d] - (C[k] - P0[k]) / h0[d]) / (h0[d] + h1[d]);
      S[d][k] = (P2[k] - P0[k]) / (h0[d] + h1[d]);
    }
  }
  const double *pp = g.at(ic + 1, jc + 1), *pm = g.at(ic + 1, jc - 1);
  const double *mp = g.at(ic - 1, jc + 1), *mm = g.at(ic - 1, jc - 1);
  const double w = (h0[0] + h1[0]) * (h0[1] + h1[1]);
  for (int k = 0; k < 3; k++) M[k] = (pp[k] - pm[k] - mp[k] + mm[k]) / w;
  ag_tess_cross3(S[0], S[1], N);
  const double nn = sqrt(ag_tess_dot3(N, N));
  // Each direction's bending off its chord (the refinement measures a
  // chord's middle against the surface point at the middle parameters),
  // the twist across the tangent plane.
  double K[2], T = 0.0;
  for (int d = 0; d < 2; d++) {
    const double ss = ag_tess_dot3(S[d], S[d]);
    double X[3];
    const double q = ss > 0.0 ? ag_tess_dot3(D[d], S[d]) / ss : 0.0;
    for (int k = 0; k < 3; k++) X[k] = D[d][k] - q * S[d][k];
    K[d] = sqrt(ag_tess_dot3(X, X));
  }
  if (nn > 0.0 && isfinite(nn)) {
    for (int k = 0; k < 3; k++) N[k] /= nn;
    T = fabs(ag_tess_dot3(M, N));
  }
  if (T > 0.0) {
    const double c = sqrt((K[0] + T) / (K[1] + T));
    K[0] += T * c;
    K[1] += T / c;
  }
  for (int d = 0; d < 2; d++) {
    double r = 0.0;
    if (a.d > 0.0) r = sqrt(K[d] / (8.0 * a.d));
    const double speed = sqrt(ag_tess_dot3(S[d], S[d]));
    if (a.r > 0.0 && speed > 0.0) r = std::max(r, K[d] / (8.0 * a.r * speed));
    rho[d] = isfinite(r) ? r : 0.0;
  }
}

/* The density across (at every grid step of that direction, the largest
 * over the other) and along (every grid line of the other direction) for
 * the orientation; dir_along 0: along u. */
bool grid_densities(const Grid &g, int dir_along, const Aim &a, Doubles &across,
                    Doubles &along_lines) {
  const int na = dir_along ? g.nv : g.nu, nx = dir_along ? g.nu : g.nv;
  if (!across.reserve(nx + 1) || !along_lines.reserve((long)(nx + 1) * (na + 1))) return false;
  for (int x = 0; x <= nx; x++) across.v[x] = 0.0;
  for (int x = 0; x <= nx; x++)
    for (int s = 0; s <= na; s++) {
      const int i = dir_along ? x : s, j = dir_along ? s : x;
      double rho[2];
      point_density(g, i, j, a, rho);
      along_lines.v[(long)x * (na + 1) + s] = rho[dir_along];
      across.v[x] = std::max(across.v[x], rho[1 - dir_along]);
    }
  across.n = nx + 1;
  along_lines.n = (long)(nx + 1) * (na + 1);
  return true;
}

/* Lays the rows of one orientation: false on a failed allocation. */
bool lay_rows(const Grid &g, int dir_along, const Aim &a, Layout &L) {
  Doubles across, along, F;
  if (!grid_densities(g, dir_along, a, across, along)) return false;
  const int na = dir_along ? g.nv : g.nu, nx = dir_along ? g.nu : g.nv;
  const double *ta = dir_along ? g.tv.v : g.tu.v, *tx = dir_along ? g.tu.v : g.tv.v;
  if (!F.reserve(std::max(na, nx) + 1)) return false;
  cumulate(tx, across.v, nx, F.v);
  const int nrows = pieces_of(F.v[nx], 1) - 1;
  if (!L.rows.reserve(nrows + 1) || !L.along.reserve((long)(nrows + 1) * (na + 1))) return false;
  spread(tx, F.v, nx, nrows + 1, L.rows.v);
  L.rows.n = nrows;
  L.points = 0;
  for (int r = 0; r < nrows; r++) {
    // The larger density of the two grid lines around the row.
    const double x = L.rows.v[r];
    int k = 1;
    while (k < nx && tx[k] < x) k++;
    double *row = L.along.v + (long)r * (na + 1);
    const double *r0 = along.v + (long)(k - 1) * (na + 1), *r1 = along.v + (long)k * (na + 1);
    for (int s = 0; s <= na; s++) row[s] = std::max(r0[s], r1[s]);
    cumulate(ta, row, na, F.v);
    L.points += pieces_of(F.v[na], 1) - 1;
  }
  return true;
}

/* The pieces the rows of a layout ask for at most. */
int max_row_pieces(const Grid &g, int dir_along, const Layout &L) {
  const int na = dir_along ? g.nv : g.nu;
  const double *ta = dir_along ? g.tv.v : g.tu.v;
  Doubles F;
  if (!F.reserve(na + 1)) return 1;
  int most = 1;
  for (long r = 0; r < L.rows.n; r++) {
    cumulate(ta, L.along.v + r * (na + 1), na, F.v);
    most = std::max(most, pieces_of(F.v[na], 1));
  }
  return most;
}

}  // namespace

int ag_face_tol_pts(AG_MESH *mesh, AG_FACE *face, const AG_TESS_TOL *tol) {
  if (!mesh || !face || !face->srf || !face->ob || !ag_tess_tol_on(tol)) return -1;
  AG_SURFACE *srf = face->srf;
  // A bilinear patch is straight along both directions: no rows.
  if (srf->mu == 1 && srf->mv == 1 && srf->nu == 1 && srf->nv == 1) return 0;
  double box[4];
  if (ag_tess_bnd_box(face->ob, box) != 0) return -1;
  Grid g;
  g.nu = grid_params(srf, 0, box[0], box[2], g.tu);
  g.nv = grid_params(srf, 1, box[1], box[3], g.tv);
  if (g.nu < 1 || g.nv < 1) return -1;
  if (!g.P.reserve(3L * (g.nu + 1) * (g.nv + 1))) return -1;
  for (int j = 0; j <= g.nv; j++)
    for (int i = 0; i <= g.nu; i++) {
      double *X = g.P.v + 3 * ((long)j * (g.nu + 1) + i);
      X[0] = X[1] = X[2] = 0.0;
      if (ag_eval2_0(g.tu.v[i], g.tv.v[j], srf, X) < 0) return -1;
    }
  // With the whole tolerance for each direction: a direction in which the
  // surface is straight needs no rows (or no points in them), and then
  // none are made; otherwise each direction gets half of it.
  const Aim whole = aim_of(tol, 1.0), half = aim_of(tol, 0.5);
  Layout A, B;
  if (!lay_rows(g, 0, whole, A)) return -1;
  if (A.rows.n == 0 || max_row_pieces(g, 0, A) <= 1) return 0;
  if (!lay_rows(g, 0, half, A) || !lay_rows(g, 1, half, B)) return -1;
  const int dir = B.points < A.points ? 1 : 0;
  const Layout &L = dir ? B : A;
  if (L.points == 0) return 0;
  SegIndex ix;
  if (!build_index(mesh, box, ix)) return -1;
  const int na = dir ? g.nv : g.nu;
  const double *ta = dir ? g.tv.v : g.tu.v;
  Doubles F, pos;
  if (!F.reserve(na + 1)) return -1;
  const long nrows = L.rows.n;
  for (long r = 0; r < nrows; r++) {
    const double x = L.rows.v[r];
    const double xlo = r > 0 ? L.rows.v[r - 1] : (dir ? box[0] : box[1]);
    const double xhi = r + 1 < nrows ? L.rows.v[r + 1] : (dir ? box[2] : box[3]);
    const double hx = 0.5 * (xhi - xlo);
    cumulate(ta, L.along.v + r * (na + 1), na, F.v);
    const int pieces = pieces_of(F.v[na], 1);
    if (pieces < 2) continue;
    if (!pos.reserve(pieces + 1)) return -1;
    pos.v[0] = ta[0];
    spread(ta, F.v, na, pieces, pos.v + 1);
    pos.v[pieces] = ta[na];
    for (int k = 1; k < pieces; k++) {
      const double s = pos.v[k], hs = 0.5 * (pos.v[k + 1] - pos.v[k - 1]);
      const double u = dir ? x : s, v = dir ? s : x;
      const double hu = dir ? hx : hs, hv = dir ? hs : hx;
      if (!(hu > 0.0) || !(hv > 0.0) || !inside(ix, u, v) || !clear_of_front(ix, u, v, hu, hv))
        continue;
      AG_MESHVERTEX *p = ag_bld_mvert_srf(face, u, v);
      if (!p) return -1;
      ag_mesh_add_vert(p, 0u, mesh);
    }
  }
  return 0;
}
