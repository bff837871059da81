/* ssx_step_fixtures.h: what the tests of the surface/surface engine's
 * steps share: a work record over two subdivided surfaces (the steps are
 * then driven in order by the test), random smooth bicubic sheets, and a
 * walk over the first step's crossing rings. */
#ifndef ZT_TESTS_AG_SSX_STEP_FIXTURES_H
#define ZT_TESTS_AG_SSX_STEP_FIXTURES_H

#include <functional>

#include "ag/ag.h"
#include "ag_ply_dat.h"
#include "srf_fixtures.h"

/* Two surfaces read from their specs, subdivided into a work record
 * (tol, ftol 1e-6); the record's contents and cache are freed at the
 * end. */
struct SsxRun {
  SrfPtr a, b;
  AG_SSX_WORK w;
  double tol = 2e-6;
  int status = 0;
  bool ok = false;
  SsxRun(const SrfSpec &sa, const SrfSpec &sb, double tol_ = 2e-6);
  ~SsxRun();
  SsxRun(const SsxRun &) = delete;
  SsxRun &operator=(const SsxRun &) = delete;
  AG_SURFACE *A() const { return a.get(); }
  AG_SURFACE *B() const { return b.get(); }
};

/* A bicubic sheet of 3 x 3 spans over [0, 3]^2 (parameters x and y):
 * z = lift + 0.3 sin(x + phase) cos(y - phase) plus a small random
 * ripple of the control points from seed. */
SrfSpec SsxWavySheet(unsigned seed, double lift);

/* Calls f(leaf, link, side, crossing) for every crossing of every ring
 * the first step left in the tree's links. */
void SsxForEachCrossing(AG_SBX_NODE *tree,
                        const std::function<void(AG_SBX_NODE *, AG_SBX_LINK *, int, AG_CSXD *)> &f);

#endif
