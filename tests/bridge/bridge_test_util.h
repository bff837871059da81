/* bridge_test_util.h: helpers of the bridge tests: in-house records whose
 * arrays came from the process heap, evaluation of kernel and in-house
 * curves at a parameter, and the largest distance between the two along
 * dense samples of a domain; the walk of failed allocations. */
#ifndef ZT_TESTS_BRIDGE_TEST_UTIL_H
#define ZT_TESTS_BRIDGE_TEST_UTIL_H

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "af_ag/af_ag.h"
#include "af_malloc_fail.h"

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

/* An in-house surface whose arrays the bridge allocated; freed on exit. */
struct HeapSrf {
  AF_NURB_SRF s{};
  HeapSrf() = default;
  HeapSrf(const HeapSrf &) = delete;
  HeapSrf &operator=(const HeapSrf &) = delete;
  ~HeapSrf() {
    free(s.knot[0]);
    free(s.knot[1]);
    free(s.cv);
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

/* Runs op with the nth allocation failing for n = 1, 2, ... until it no
 * longer meets a failure; each failed run must answer 0 or
 * AF_OUT_OF_MEMORY and leave nothing behind (the leak check sees it). */
template <typename Op>
inline void WalkFailedAllocations(const char *name, Op op) {
  for (int nth = 1; nth < 100000; nth++) {
    int rc;
    bool fired;
    {
      MallocFailure fail(nth);
      rc = op();
      fired = fail.fired();
    }
    if (!fired) {
      EXPECT_EQ(rc, 0) << name;
      EXPECT_GT(nth, 2) << name << ": no allocation was met";
      return;
    }
    EXPECT_TRUE(rc == 0 || rc == AF_OUT_OF_MEMORY) << name << " " << nth << ": " << rc;
  }
  ADD_FAILURE() << name << " never finished";
}

#endif
