/* spec_fixtures.cpp: exact sphere and plane callbacks of test special
 * surfaces. */
#include "spec_fixtures.h"

#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"


const double kPi = 3.14159265358979323846;

/* The partial d^i/du^i d^j/dv^j of the sphere point
 * R (cos v cos u, cos v sin u, sin v) + C (cosine derivatives shift the
 * phase by quarter turns). */
void sphere_partial(const ShapeData &d, double u, double v, int i, int j, double *X) {
  const double cu = cos(u + i * kPi / 2), su = sin(u + i * kPi / 2);
  const double cv = cos(v + j * kPi / 2), sv = sin(v + j * kPi / 2);
  X[0] = d.R * cv * cu;
  X[1] = d.R * cv * su;
  X[2] = i == 0 ? d.R * sv : 0.0;
  if (i == 0 && j == 0)
    for (int c = 0; c < 3; c++) X[c] += d.C[c];
}

static void plane_partial(double u, double v, int i, int j, double *X) {
  X[0] = i == 0 && j == 0 ? u : (i == 1 && j == 0 ? 1.0 : 0.0);
  X[1] = i == 0 && j == 0 ? v : (i == 0 && j == 1 ? 1.0 : 0.0);
  X[2] = 0.0;
}

void partial(const ShapeData &d, double u, double v, int i, int j, double *X) {
  if (d.flat) plane_partial(u, v, i, j, X);
  else sphere_partial(d, u, v, i, j, X);
}

int shape_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D) {
  const AG_SPEC_PROP *r = ag_srf_spec_prop(srf);
  const ShapeData &d = *(const ShapeData *)r->data;
  if (d.evals) ++*d.evals;
  const int nmax = nu > nv ? nu : nv;
  int k = 0;
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu && i <= nmax - j; i++, k++)
      if (D[k]) partial(d, u, v, i, j, D[k]);
  return 0;
}

void shape_free(void **word) {
  AG_SPEC_PROP *r = (AG_SPEC_PROP *)*word;
  ShapeData *d = (ShapeData *)r->data;
  if (d->frees) ++*d->frees;
  delete d;
  r->data = nullptr;
}

/* A biquadratic carrier over the breaks made special with the shape. */
SrfPtr MakeSpecial(const std::vector<double> &ub, const std::vector<double> &vb, ShapeData *d) {
  SrfPtr S = ReadSurface(GridSpec(3, 2, 2, ub, vb, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  }));
  if (!S) return S;
  AG_SPEC_PROP *r = ag_srf_spec_prop_new(S.get(), 0.0, 1, nullptr, d, shape_eval, nullptr,
                                         shape_free);
  EXPECT_TRUE(r);
  EXPECT_EQ(ag_prop_add(&S->prop, r, AG_PROP_SPEC_SRF, (int)sizeof(AG_SPEC_PROP), 1), 1);
  EXPECT_EQ(ag_srf_spec_refresh(S.get()), 0);
  return S;
}

/* (s, t, h) of X in the bound's oblique frame. */
void SlabCoords(const AG_PATCH_BOUND &b, const double *X, double *s, double *t, double *h) {
  double w1[3], w2[3], na1[3], na2[3], R[3];
  ag_v_cross(b.n, b.a2, na2);
  ag_v_cross(b.n, b.a1, na1);
  ag_v_scale(1.0 / ag_v_dot(na2, b.a1, 3), na2, w1, 3);
  ag_v_scale(1.0 / ag_v_dot(na1, b.a2, 3), na1, w2, 3);
  ag_v_sub(X, b.origin, R, 3);
  *s = ag_v_dot(R, w1, 3);
  *t = ag_v_dot(R, w2, 3);
  *h = ag_v_dot(R, b.n, 3);
}

void ExpectInSlab(const AG_PATCH_BOUND &b, const double *X, double eps, const char *what) {
  double s, t, h;
  SlabCoords(b, X, &s, &t, &h);
  EXPECT_GE(s, -eps) << what;
  EXPECT_LE(s, b.e1 + eps) << what;
  EXPECT_GE(t, -eps) << what;
  EXPECT_LE(t, b.e2 + eps) << what;
  EXPECT_LE(fabs(h), b.r + eps) << what;
}

void ExpectNear3(const double *a, const double *b, double tol, const char *what) {
  for (int c = 0; c < 3; c++) EXPECT_NEAR(a[c], b[c], tol) << what << " coordinate " << c;
}
