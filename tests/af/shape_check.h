// shape_check.h: the shape-invariance oracle of the curve editing tests:
// two curves compared point by point and derivative by derivative over a
// parameter range, and a curve record whose arrays live on the C heap so
// that routines with grow flags may reallocate them.
#ifndef ZT_TESTS_AF_SHAPE_CHECK_H
#define ZT_TESTS_AF_SHAPE_CHECK_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af/af.h"
#include "curve_fixtures.h"

// Relative agreement that a shape-preserving edit must keep.
const double kShapeTolerance = 1e-12;

// A curve whose cv and knot arrays come from malloc, with optional spare
// room, freed on destruction.
struct HeapCurve {
  AF_NURB n{};
  HeapCurve() = default;
  explicit HeapCurve(const AF_NURB &src, int spare_cvs = 0, int spare_knots = 0) {
    const size_t cvdim = (size_t)(src.dim + src.is_rat);
    const size_t cvs = (size_t)src.cv_count * cvdim, knots = (size_t)(src.order + src.cv_count - 2);
    n = src;
    n.cv = static_cast<double *>(malloc((cvs + (size_t)spare_cvs * cvdim) * sizeof(double)));
    n.knot = static_cast<double *>(malloc((knots + spare_knots) * sizeof(double)));
    memcpy(n.cv, src.cv, cvs * sizeof(double));
    memcpy(n.knot, src.knot, knots * sizeof(double));
  }
  HeapCurve(const HeapCurve &) = delete;
  HeapCurve &operator=(const HeapCurve &) = delete;
  ~HeapCurve() {
    free(n.cv);
    free(n.knot);
  }
  std::vector<double> Knots() const {
    return std::vector<double>(n.knot, n.knot + n.order + n.cv_count - 2);
  }
  std::vector<double> Cvs() const {
    return std::vector<double>(n.cv, n.cv + (size_t)n.cv_count * (n.dim + n.is_rat));
  }
};

// Point and derivatives 0..der of a curve at t (side +1, or -1 at the
// domain end so that both curves use the span that ends there).
inline std::vector<std::vector<double>> EvalDer(const AF_NURB &c, double t, int der, int side) {
  std::vector<std::vector<double>> out(der + 1, std::vector<double>(c.dim));
  std::vector<double *> ptr;
  for (auto &v : out) ptr.push_back(v.data());
  EXPECT_GE(AF_EvNurbDer(&c, 0, t, der, side, ptr.data()), 0) << "t " << t;
  return out;
}

// Length of the shortest non-empty span of c that overlaps [t0, t1].
inline double ShortestSpan(const AF_NURB &c, double t0, double t1) {
  double h = INFINITY;
  for (int s = 0; s <= c.cv_count - c.order; s++) {
    const double a = c.knot[s + c.order - 2], b = c.knot[s + c.order - 1];
    if (b > a && b > t0 && a < t1) h = fmin(h, b - a);
  }
  return h;
}

// Largest Euclidean vertex coordinate of c.
inline double VertexScale(const AF_NURB &c) {
  const int cvdim = c.dim + c.is_rat;
  double v = 0.0;
  for (int i = 0; i < c.cv_count; i++) {
    const double *q = c.cv + (size_t)i * cvdim;
    const double w = c.is_rat && q[c.dim] != 0.0 ? q[c.dim] : 1.0;
    for (int d = 0; d < c.dim; d++) v = fmax(v, fabs(q[d] / w));
  }
  return v;
}

// Compares the curves a and b at samples + 1 parameters spread over [t0,
// t1]; b is evaluated at the same parameter plus shift.  Points agree to
// kShapeTolerance relative to the largest coordinate.  A k-th derivative
// on a span of length h is formed from vertex differences divided by h^k,
// so its rounding grows like (h_a / h_b)^k when one curve has much shorter
// spans than the other: derivative k is compared relative to the largest
// value of its order times that conditioning factor.  A derivative that
// vanishes (above the degree of a, say) is compared against the bound the
// control polygon gives it, p!/(p-k)! 2^k max|cv| / h^k, which is what its
// rounding is proportional to.
inline void ExpectSameShape(const AF_NURB &a, const AF_NURB &b, double t0, double t1, int der,
                            const std::string &what, double shift = 0.0, int samples = 200) {
  ASSERT_EQ(a.dim, b.dim) << what;
  std::vector<std::vector<std::vector<double>>> va, vb;
  std::vector<double> scale(der + 1, 0.0);
  for (int i = 0; i <= samples; i++) {
    const double t = i == samples ? t1 : t0 + (t1 - t0) * i / samples;
    const int side = i == samples ? -1 : 1;
    va.push_back(EvalDer(a, t, der, side));
    vb.push_back(EvalDer(b, t + shift, der, side));
    for (int k = 0; k <= der; k++)
      for (double x : va.back()[k]) scale[k] = fmax(scale[k], fabs(x));
  }
  const double ha = ShortestSpan(a, t0, t1), hb = ShortestSpan(b, t0 + shift, t1 + shift);
  const double ratio = fmax(ha / hb, hb / ha);
  const int p = (a.order > b.order ? a.order : b.order) - 1;
  std::vector<double> floor_k(der + 1, fmax(VertexScale(a), VertexScale(b)));
  for (int k = 1; k <= der; k++)
    floor_k[k] = floor_k[k - 1] * 2.0 * (p - k + 1 > 1 ? p - k + 1 : 1) / fmin(ha, hb);
  int failures = 0;
  for (int i = 0; i <= samples && failures < 5; i++)
    for (int k = 0; k <= der; k++)
      for (int d = 0; d < a.dim; d++) {
        const double x = va[i][k][d], y = vb[i][k][d];
        const double tol =
            kShapeTolerance * fmax(fmax(scale[k], 1e-300) * pow(ratio, k), floor_k[k]);
        if (!(fabs(x - y) <= tol)) {
          ADD_FAILURE() << what << ": sample " << i << " derivative " << k << " coordinate " << d
                        << ": " << x << " vs " << y << " (scale " << scale[k] << ")";
          failures++;
        }
      }
}

// count random vertices of dim coordinates (homogeneous, weights in
// [0.5, 2] when rational) appended to cv.
inline void AppendRandomVertices(std::mt19937_64 &rng, int dim, int is_rat, int count,
                                 std::vector<double> &cv) {
  std::uniform_real_distribution<double> coord(-5.0, 5.0), weight(0.5, 2.0);
  for (int i = 0; i < count; i++) {
    const double w = is_rat ? weight(rng) : 1.0;
    for (int d = 0; d < dim; d++) cv.push_back(coord(rng) * w);
    if (is_rat) cv.push_back(w);
  }
}

// A curve with unclamped uniform knots 0, 1, 2, ... (domain [order-2,
// cv_count-1]) and random vertices.
inline OwnedNurb UnclampedCurve(std::mt19937_64 &rng, int dim, int is_rat, int order,
                                int cv_count) {
  OwnedNurb c;
  for (int i = 0; i < order + cv_count - 2; i++) c.knot.push_back(i);
  AppendRandomVertices(rng, dim, is_rat, cv_count, c.cv);
  c.Bind(dim, is_rat, order);
  return c;
}

// A periodic curve: uniform knots of spacing 1 with the domain [0,
// cv_count-order+1], random vertices, the last order-1 repeating the first.
inline OwnedNurb PeriodicCurve(std::mt19937_64 &rng, int dim, int is_rat, int order,
                               int cv_count) {
  OwnedNurb c;
  for (int i = 0; i < order + cv_count - 2; i++) c.knot.push_back(i - (order - 2));
  AppendRandomVertices(rng, dim, is_rat, cv_count - order + 1, c.cv);
  const int cvdim = dim + is_rat;
  for (int i = 0; i < (order - 1) * cvdim; i++) c.cv.push_back(c.cv[i]);
  c.Bind(dim, is_rat, order);
  return c;
}

// True when the knot vector of c never decreases.
inline bool KnotsNonDecreasing(const AF_NURB &c) {
  for (int i = 1; i < c.order + c.cv_count - 2; i++)
    if (c.knot[i] < c.knot[i - 1]) return false;
  return true;
}

#endif
