/* bridge_test_util.h: helpers of the bridge tests: in-house records whose
 * arrays came from the process heap, evaluation of kernel and in-house
 * curves at a parameter, and the largest distance between the two along
 * dense samples of a domain. */
#ifndef ZT_TESTS_BRIDGE_TEST_UTIL_H
#define ZT_TESTS_BRIDGE_TEST_UTIL_H

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "af_ag/af_ag.h"

typedef std::vector<double> Vec;

/* An in-house curve whose arrays the bridge allocated; freed on exit. */
struct HeapNurb {
  AF_NURB n{};
  HeapNurb() = default;
  HeapNurb(const HeapNurb &) = delete;
  HeapNurb &operator=(const HeapNurb &) = delete;
  ~HeapNurb() {
    free(n.cv);
    free(n.knot);
  }
};

/* The kernel object's point at t. */
inline Vec KernelPoint(AG_OB *ob, int dim, double t) {
  Vec P(dim);
  EXPECT_GE(ag_eval1_0(t, ob, P.data()), 0) << "t = " << t;
  return P;
}

/* The in-house curve's point at t. */
inline Vec NurbPoint(const AF_NURB &n, double t) {
  Vec P(n.dim);
  EXPECT_GE(AF_EvNurbPoint(&n, 0, t, P.data()), 0) << "t = " << t;
  return P;
}

inline double Distance(const Vec &a, const Vec &b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

/* The largest distance between the kernel curve and the in-house curve at
 * samples + 1 parameters spread evenly over the in-house domain; the
 * kernel curve is read at the same parameters. */
inline double MaxDeviation(AG_OB *ob, const AF_NURB &n, int samples = 200) {
  double t0, t1;
  EXPECT_EQ(AF_GetNurbDomain(&n, &t0, &t1), 0);
  double worst = 0;
  for (int i = 0; i <= samples; i++) {
    const double t = t0 + (t1 - t0) * i / samples;
    worst = fmax(worst, Distance(KernelPoint(ob, n.dim, t), NurbPoint(n, t)));
  }
  return worst;
}

#endif
