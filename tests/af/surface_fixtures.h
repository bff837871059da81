// surface_fixtures.h: surfaces that own their arrays, random clamped
// surfaces, and the surface value from its definition (double sum of
// Cox-de Boor basis functions) for the evaluation tests.
#ifndef ZT_TESTS_AF_SURFACE_FIXTURES_H
#define ZT_TESTS_AF_SURFACE_FIXTURES_H

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "af/af.h"

struct OwnedSrf {
  std::vector<double> cv, knot[2];
  AF_NURB_SRF s;
  void Bind(int dim, int is_rat, int order_u, int order_v) {
    memset(&s, 0, sizeof s);
    s.dim = dim;
    s.is_rat = is_rat;
    s.order[0] = order_u;
    s.order[1] = order_v;
    s.cv_count[0] = (int)knot[0].size() - order_u + 2;
    s.cv_count[1] = (int)knot[1].size() - order_v + 2;
    s.knot[0] = knot[0].data();
    s.knot[1] = knot[1].data();
    s.cv = cv.data();
  }
  double *Cv(int i, int j) { return &cv[((size_t)i * s.cv_count[1] + j) * (s.dim + s.is_rat)]; }
};

// Clamped knots of one direction: order-1 copies of t0, the interior, order-1
// copies of t1.
inline std::vector<double> ClampedKnots(int order, const std::vector<double> &interior,
                                        double t0 = 0.0, double t1 = 1.0) {
  std::vector<double> k(order - 1, t0);
  k.insert(k.end(), interior.begin(), interior.end());
  k.insert(k.end(), order - 1, t1);
  return k;
}

// Random clamped surface on [0,1] x [0,1]; weights in [0.5, 2] when rational.
inline OwnedSrf RandomSurface(std::mt19937_64 &rng, int dim, int is_rat, int order_u,
                              int order_v, const std::vector<double> &interior_u,
                              const std::vector<double> &interior_v) {
  OwnedSrf f;
  f.knot[0] = ClampedKnots(order_u, interior_u);
  f.knot[1] = ClampedKnots(order_v, interior_v);
  const int nu = (int)f.knot[0].size() - order_u + 2, nv = (int)f.knot[1].size() - order_v + 2;
  std::uniform_real_distribution<double> coord(-5.0, 5.0), weight(0.5, 2.0);
  for (int i = 0; i < nu * nv; i++) {
    const double w = is_rat ? weight(rng) : 1.0;
    for (int d = 0; d < dim; d++) f.cv.push_back(coord(rng) * w);
    if (is_rat) f.cv.push_back(w);
  }
  f.Bind(dim, is_rat, order_u, order_v);
  return f;
}

// Value of basis function i of one direction at t from the Cox-de Boor
// recursion on the full knot vector (the two outer knots restored).
inline double DefinitionBasis(int order, int cv_count, const double *knot, int i, double t) {
  const int kc = order + cv_count - 2;
  std::vector<double> full(kc + 2);
  full[0] = knot[0];
  for (int k = 0; k < kc; k++) full[k + 1] = knot[k];
  full[kc + 1] = knot[kc - 1];
  const double t1 = knot[cv_count - 1];
  if (t >= t1) t = nextafter(t1, -INFINITY);
  return AF_EvBasisFunction(order - 1, i + order - 1, full.data(), t);
}

// Surface point from its definition.
inline std::vector<double> DefinitionSrfPoint(const AF_NURB_SRF &s, double u, double v) {
  const int cvdim = s.dim + s.is_rat;
  std::vector<double> sum(cvdim, 0.0);
  for (int i = 0; i < s.cv_count[0]; i++) {
    const double bu = DefinitionBasis(s.order[0], s.cv_count[0], s.knot[0], i, u);
    if (bu == 0.0) continue;
    for (int j = 0; j < s.cv_count[1]; j++) {
      const double b = bu * DefinitionBasis(s.order[1], s.cv_count[1], s.knot[1], j, v);
      const double *c = s.cv + ((size_t)i * s.cv_count[1] + j) * cvdim;
      for (int d = 0; d < cvdim; d++) sum[d] += b * c[d];
    }
  }
  std::vector<double> p(s.dim);
  for (int d = 0; d < s.dim; d++) p[d] = s.is_rat ? sum[d] / sum[s.dim] : sum[d];
  return p;
}

// Point and partials up to der through the sided evaluator, one vector of
// dim values per partial.
inline std::vector<std::vector<double>> SrfEval(const AF_NURB_SRF &s, double u, double v,
                                                int der, int quadrant = 1, int *rc = nullptr) {
  const int count = (der + 1) * (der + 2) / 2;
  std::vector<std::vector<double>> out(count, std::vector<double>(s.dim));
  std::vector<double *> ptr;
  for (auto &x : out) ptr.push_back(x.data());
  int hint[2] = {0, 0};
  const int r = AF_EvNurbSrfDerSided(&s, hint, u, v, der, quadrant, ptr.data());
  if (rc) *rc = r;
  return out;
}

#endif
