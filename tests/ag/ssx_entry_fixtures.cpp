/* ssx_entry_fixtures.cpp: exact free-form nets and result measures of the
 * whole surface/surface intersection tests. */
#include "ssx_entry_fixtures.h"

#include <math.h>

/* The clamped cubic knots over n equal spans of [a, b], ends four times. */
static std::vector<double> SsxCubicKnots(double a, double b, int n) {
  // The ends appear four times here, once more than in the stored runs, giving n + 7 knots;
  // SsxGraphSpec offsets its index by one to match.
  std::vector<double> k(4, a);
  for (int i = 1; i < n; i++) k.push_back(a + (b - a) * i / n);
  for (int i = 0; i < 4; i++) k.push_back(b);
  return k;
}

/* The blossom of the cubic c at (x, y, z). */
static double SsxBlossom(const double *c, double x, double y, double z) {
  // This form is symmetric and linear in each argument, and equals c(t) when x = y = z = t.
  return c[0] + c[1] * (x + y + z) / 3.0 + c[2] * (x * y + x * z + y * z) / 3.0 + c[3] * x * y * z;
}

SrfSpec SsxGraphSpec(const double g[4], const double h[4], double x0, double x1, double y0,
                     double y1, int nx, int ny) {
  std::vector<double> ub, vb;
  for (int i = 0; i <= nx; i++) ub.push_back(x0 + (x1 - x0) * i / nx);
  for (int j = 0; j <= ny; j++) vb.push_back(y0 + (y1 - y0) * j / ny);
  const std::vector<double> ku = SsxCubicKnots(x0, x1, nx), kv = SsxCubicKnots(y0, y1, ny);
  // The polynomial x itself; its blossom is the mean of three knots, which places the control
  // points so that the surface parameter equals x.
  const double one[4] = {0, 1, 0, 0};
  return GridSpec(3, 3, 3, ub, vb, [&](int i, int j) {
    // A spline's control point is the blossom at its three consecutive inner knots. For one span
    // of [0, 1], i = 1 takes 0, 0, 1 and gives x = 1/3.
    const double *a = &ku[i + 1], *b = &kv[j + 1];
    return std::vector<double>{SsxBlossom(one, a[0], a[1], a[2]), SsxBlossom(one, b[0], b[1], b[2]),
                               SsxBlossom(g, a[0], a[1], a[2]) + SsxBlossom(h, b[0], b[1], b[2])};
  });
}

SrfSpec SsxQuadSpec(const double *P00, const double *P10, const double *P01, const double *P11) {
  const double *P[4] = {P00, P10, P01, P11};
  return GridSpec(3, 1, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    // i runs along u and j along v, so the corners are taken in the order P00, P10, P01, P11.
    const double *p = P[2 * j + i];
    return std::vector<double>{p[0], p[1], p[2]};
  });
}

SrfSpec SsxPlaneZ(double c, double x0, double x1, double y0, double y1) {
  const double a[3] = {x0, y0, c}, b[3] = {x1, y0, c}, d[3] = {x0, y1, c}, e[3] = {x1, y1, c};
  return SsxQuadSpec(a, b, d, e);
}

SrfSpec SsxPlaneX(double c, double y0, double y1, double z0, double z1) {
  const double a[3] = {c, y0, z0}, b[3] = {c, y1, z0}, d[3] = {c, y0, z1}, e[3] = {c, y1, z1};
  return SsxQuadSpec(a, b, d, e);
}

// The pieces form a ring, so bs0->prev is the last piece and its noden holds the end parameter.
void SsxCrvRange(AG_CURVE *c, double *t0, double *t1) {
  *t0 = *c->bs0->node0->t;
  *t1 = *c->bs0->prev->noden->t;
}

void SsxCrvAt(AG_CURVE *c, double f, double *P) {
  double t0, t1;
  SsxCrvRange(c, &t0, &t1);
  ag_eval1_0(t0 + f * (t1 - t0), c, P);
}

// Chords cut corners, so the sum approaches the length from below. The steps are even in parameter
// over the whole curve, not within each piece.
double SsxCrvLength(AG_CURVE *c) {
  const int n = 2000 * (c->nbs > 0 ? c->nbs : 1);
  double L = 0.0, P[3], Q[3];
  SsxCrvAt(c, 0.0, P);
  for (int i = 1; i <= n; i++) {
    SsxCrvAt(c, (double)i / n, Q);
    L += ag_v_dist(P, Q, 3);
    ag_v_copy(Q, P, 3);
  }
  return L;
}

// Only the end positions are compared, not the tangents.
bool SsxCrvClosed(AG_CURVE *c) {
  double P[3], Q[3];
  SsxCrvAt(c, 0.0, P);
  SsxCrvAt(c, 1.0, Q);
  return ag_v_dist(P, Q, 3) < 1e-6;
}

double SsxCrvDistSrf(AG_CURVE *c, AG_SURFACE *s, int n) {
  double worst = 0.0;
  for (int i = 0; i <= n; i++) {
    // Each inversion starts from the middle of the domain, so no result depends on the previous
    // point.
    double P[3], S[3], uv[2] = {0.5 * (*s->node0->u + *s->noden->u),
                                0.5 * (*s->node0->v + *s->noden->v)};
    int st = 0;
    SsxCrvAt(c, (double)i / n, P);
    // A failed inversion returns a huge distance, so that it cannot pass for a close fit.
    if (!ag_pt_on_bs_srf(s, P, uv, &st) || st) return 1e300;
    ag_eval_srf_pt(uv[0], uv[1], s, S);
    worst = fmax(worst, ag_v_dist(P, S, 3));
  }
  return worst;
}

SrfSpec SsxUntyped(SrfSpec s) {
  // s is a copy, so the caller's spec keeps its type.
  s.stype = 0;
  return s;
}
