/* constr_util.h: small helpers of the construction tests: sampling a
 * spline or surface, counting spans, and an ownership wrapper for
 * surfaces. */
#ifndef ZT_TESTS_AG_CONSTR_UTIL_H
#define ZT_TESTS_AG_CONSTR_UTIL_H

#include <memory>
#include <vector>

#include "ag/ag.h"

namespace constr_test {

struct SrfDeleter {
  void operator()(AG_SURFACE *s) const {
    AG_OB *ob = s;
    ag_ob_delete(&ob);
  }
};
typedef std::unique_ptr<AG_SURFACE, SrfDeleter> SrfPtr;

struct ObDeleter {
  void operator()(AG_OB *ob) const { ag_ob_delete(&ob); }
};
typedef std::unique_ptr<AG_OB, ObDeleter> ObPtr;

/* [t0, t1] of a spline or curve. */
void Domain(AG_OB *ob, double *t0, double *t1);
/* The point at t (3 doubles). */
void PointAt(AG_OB *ob, double t, double *P);
/* n + 1 evenly spaced points over the domain. */
std::vector<std::vector<double>> Samples(AG_OB *ob, int n);
/* The surface point at (u, v). */
void SrfAt(AG_SURFACE *s, double u, double v, double *P);
/* Surface domain [u0, v0, u1, v1]. */
void SrfDom(AG_SURFACE *s, double *d);
/* Euclidean control point k from node0 of a spline (weights divided out
 * for homogeneous storage); weight into *w when asked. */
void Cp(AG_SPLINE *bs, int k, double *P, double *w = nullptr);

}  // namespace constr_test

#endif
