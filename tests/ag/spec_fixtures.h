/* spec_fixtures.h: special surfaces for tests, made the way a maker
 * makes them (ag_srf_spec_prop_new, ag_prop_add, ag_srf_spec_refresh)
 * over exact sphere or plane callbacks that count their evaluations and
 * frees; and the slab test of bounded patches. */
#ifndef ZT_TESTS_AG_SPEC_FIXTURES_H
#define ZT_TESTS_AG_SPEC_FIXTURES_H

#include <vector>

#include "srf_fixtures.h"

/* The maker's data: the sphere R (cos v cos u, cos v sin u, sin v) + C,
 * or with flat the plane (u, v, 0); counters may be null. */
struct ShapeData {
  double R = 1.0;
  double C[3] = {0, 0, 0};
  bool flat = false;
  int *evals = nullptr;
  int *frees = nullptr;
};

extern const double kPi;

/* The exact partial d^i/du^i d^j/dv^j of the shape. */
void sphere_partial(const ShapeData &d, double u, double v, int i, int j, double *X);
void partial(const ShapeData &d, double u, double v, int i, int j, double *X);
/* The callbacks (evaluation in the surface evaluator's layout; the free
 * callback deletes the ShapeData). */
int shape_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D);
void shape_free(void **word);
/* A biquadratic carrier over the breaks made special with d (which the
 * surface then owns). */
SrfPtr MakeSpecial(const std::vector<double> &ub, const std::vector<double> &vb, ShapeData *d);

/* (s, t, h) of X in the bound's oblique frame. */
void SlabCoords(const AG_PATCH_BOUND &b, const double *X, double *s, double *t, double *h);
/* X lies in the bound's slab within eps. */
void ExpectInSlab(const AG_PATCH_BOUND &b, const double *X, double eps, const char *what);
/* a and b agree coordinate by coordinate within tol. */
void ExpectNear3(const double *a, const double *b, double tol, const char *what);

#endif
