/* ag_test_classes.h: test-only kernel classes registered at free ids, so
 * that the generic operations can be checked against exact answers before
 * (and apart from) the kernel's own class modules.  They stand in for no
 * class of the kernel. */
#ifndef ZT_TESTS_AG_TEST_CLASSES_H
#define ZT_TESTS_AG_TEST_CLASSES_H

#include "ag/ag.h"

enum {
  kTestCurveId = 33,
  kTestPatchId = 34,
  kTestPointId = 35,
  kTestNestId = 36
};

/* Helix (r cos t, r sin t, h t) on [t0, t1] cut into `spans` equal knot
 * spans.  With kink != 0 the z speed grows by kink from the first interior
 * knot on (the right limit at the knot), a tangent break there. */
struct TestCurve : AG_OB {
  double r, h, t0, t1;
  int spans;
  double kink;
};

/* Cone (u cos v, u sin v, u) on [0, umax] x [0, vmax] with nu x nv knot
 * spans; its u partial never vanishes but its v partial does at the apex
 * u = 0.  With crease != 0 the z slope in u grows by crease beyond the
 * first interior u knot (quadrants 1 and 4 take it at the knot). */
struct TestPatch : AG_OB {
  double umax, vmax;
  int nu, nv;
  double crease;
};

/* A point of dimension 2 or 3 that the transforms move. */
struct TestPoint : AG_OB {
  int dim;
  double x[3];
};

/* A container: its stream form is an int 1 and the inner object, or an
 * int 0; reading it nests ag_ob_read. */
struct TestNest : AG_OB {
  AG_OB *inner;
};

TestCurve *NewTestCurve(double r, double h, double t0, double t1, int spans,
                        double kink = 0.0);
TestPatch *NewTestPatch(double umax, double vmax, int nu, int nv,
                        double crease = 0.0);
TestPoint *NewTestPoint(int dim, double x, double y, double z = 0.0);

/* The n that the test curve's eval slot received last. */
extern int g_test_curve_eval_n;

/* Registers the test classes; called once after ag_init. */
void RegisterTestClasses();

#endif
