/* PERIODIC.cpp: operations that rebuild the knot structure of a curve:
 * uniform clamped knots, deletion of one control vertex keeping open,
 * closed and periodic curves of their kind, and removal of full-multiplicity
 * knots where the curve is smooth. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* Relative size of the jump of the first derivative below which a joint
 * counts as smooth. */
static const double kSmoothJointTol = 1.490116119385e-8;

/* knot[order-2+j] = j delta for j = 0 .. cv_count-order+1, the order-2
 * knots beyond each end equal to that end.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_MakeUniformClampedKnots(double delta, int order, int cv_count,
                               double *knot) {
  AF_CHECK(delta > 0.0);
  AF_CHECK(order >= 2 && cv_count >= order);
  AF_CHECK(knot != NULL);
  for (int j = 0; j <= cv_count - order + 1; j++) knot[order - 2 + j] = j * delta;
  for (int i = 0; i < order - 2; i++) {
    knot[i] = knot[order - 2];
    knot[cv_count + i] = knot[cv_count - 1];
  }
  return 0;
}

/* Removes element index of an array of count elements of size doubles. */
static void RemoveElement(double *a, int count, int size, int index) {
  memmove(a + (size_t)index * size, a + (size_t)(index + 1) * size,
          (size_t)(count - index - 1) * size * sizeof(double));
}

/* Gives the curve arrays for cv_count vertices and order + cv_count - 2
 * knots.  Returns 0, or AF_OUT_OF_MEMORY (reported; arrays as they were,
 * possibly moved by a successful first reallocation). */
static int GrowCurve(AF_NURB *pN, int order, int cv_count) {
  const size_t cv_dim = (size_t)(pN->dim + pN->is_rat);
  if (cv_count > pN->cv_count) {
    double *cv = static_cast<double *>(realloc(pN->cv, (size_t)cv_count * cv_dim * sizeof(double)));
    if (!cv) {
      AF_REPORT_NO_MEMORY(pN->cv);
      return AF_OUT_OF_MEMORY;
    }
    pN->cv = cv;
  }
  if (order + cv_count > pN->order + pN->cv_count) {
    double *knot = static_cast<double *>(
        realloc(pN->knot, (size_t)(order + cv_count - 2) * sizeof(double)));
    if (!knot) {
      AF_REPORT_NO_MEMORY(pN->knot);
      return AF_OUT_OF_MEMORY;
    }
    pN->knot = knot;
  }
  return 0;
}

/* Uniform periodic knots (spacing 1) and repeated first vertices for a
 * curve of the given order and count. */
static void MakeUniformPeriodic(AF_NURB *pN) {
  AF_MakeUniformClampedKnots(1.0, pN->order, pN->cv_count, pN->knot);
  AF_MakePeriodicKnots(pN->order, pN->cv_count, pN->knot);
  AF_MakePeriodicCvs(pN->dim + pN->is_rat, pN->order, pN->cv_count, pN->cv);
}

/* Divides a rational vertex by its weight and gives it weight 1. */
static void UnitWeight(int dim, double *v) {
  const double w = v[dim];
  if (w == 0.0 || w == 1.0) return;
  for (int d = 0; d < dim; d++) v[d] /= w;
  v[dim] = 1.0;
}

/* The knot index that goes with the removal of an inner vertex: about
 * half an order past it, moved off a full-multiplicity run onto the
 * neighbouring knot so that the run keeps its corner. */
static int InnerKnotToRemove(AF_NURB *pN, int cv_index) {
  const int order = pN->order, cv_count = pN->cv_count;
  double *knot = pN->knot;
  const int lo = order - 1, hi = cv_count - 2;
  int r = cv_index + order / 2 - 1;
  if (r < lo) r = lo;
  if (r > hi) r = hi;
  if (r <= lo || r >= hi) return r;
  int s = r;
  while (s > lo && knot[s - 1] == knot[r]) s--;
  if (knot[s + order - 2] == knot[s]) {
    if (s > cv_index) {
      if (s - 1 > order - 2 && knot[s - order + 1] < knot[s - 1]) r = s - 1;
    } else if (s < cv_index) {
      const int c = s + order - 1;
      if (c < cv_count - 1 && knot[c + order - 2] > knot[c]) r = c;
    }
  } else if (order % 2 == 1 && knot[r - 1] < knot[r]) {
    knot[r - 1] = 0.5 * (knot[r - 1] + knot[r]);
  }
  return r;
}

/* Deletes vertex cv_index of an open (is_closed 0), closed clamped (1,
 * first vertex equal to the last) or periodic (2) curve, keeping it of its
 * kind; a closed curve losing its first vertex becomes periodic.  Arrays
 * are not shrunk (a closed curve becoming periodic may grow them).
 * Returns 0; 1 when the curve is too small to lose a vertex (nothing
 * done); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported; curve unchanged). */
int AF_RemoveNurbCv(AF_NURB *pN, int is_closed, int cv_index) {
  AF_CHECK_NURB(pN);
  AF_CHECK(pN->order > 2 || pN->cv_count > pN->order);
  AF_CHECK(cv_index >= 0 && cv_index < pN->cv_count);
  const int dim = pN->dim, cv_dim = dim + pN->is_rat;
  int order = pN->order, cv_count = pN->cv_count;
  if (is_closed == 2 && ((order == 4 && cv_count == 6) || (order == 3 && cv_count == 5))) return 1;
  if (is_closed >= 1 && cv_count <= 4) return 1;

  if (is_closed == 2) {
    if (cv_index > cv_count - order) cv_index -= cv_count - order + 1;
    if (cv_count <= 2 * order - 2) {
      RemoveElement(pN->cv, cv_count, cv_dim, cv_index);
      pN->order = order - 1;
      pN->cv_count = 2 * pN->order - 2;
      MakeUniformPeriodic(pN);
      return 0;
    }
  }

  if (is_closed == 1 && cv_index == 0) {
    if (order == 2) {
      memcpy(pN->cv, pN->cv + (size_t)(cv_count - 2) * cv_dim, (size_t)cv_dim * sizeof(double));
      pN->cv_count = cv_count - 1;
      return 0;
    }
    const int new_order = order == cv_count ? order - 1 : order;
    const int new_count = new_order + cv_count - 3;
    const int rc = GrowCurve(pN, new_order, new_count);
    if (rc) return rc;
    memcpy(pN->cv, pN->cv + (size_t)(cv_count - 2) * cv_dim, (size_t)cv_dim * sizeof(double));
    pN->order = new_order;
    pN->cv_count = new_count;
    MakeUniformPeriodic(pN);
    return 0;
  }

  double *knot = pN->knot;
  const int n = order + cv_count - 2;
  int r;
  if (order == cv_count) {
    AF_ClampNurbEnd(-1, pN);
    AF_ClampNurbEnd(1, pN);
    pN->order = --order;
    r = 0;
  } else if (cv_index == 0) {
    if (is_closed == 0) {
      AF_ClampNurbEnd(-1, pN);
      knot[order - 1] = knot[order - 2];
    }
    r = 0;
  } else if (cv_index == 1) {
    r = order - 1;
  } else if (cv_index == cv_count - 2) {
    r = cv_count - 2;
  } else if (cv_index == cv_count - 1) {
    if (is_closed != 2) {
      AF_ClampNurbEnd(1, pN);
      knot[cv_count - 2] = knot[cv_count - 1];
    }
    r = n - 1;
  } else {
    r = InnerKnotToRemove(pN, cv_index);
  }
  if (pN->is_rat && is_closed != 2) {
    if (cv_index == 0) UnitWeight(dim, pN->cv + cv_dim);
    if (cv_index == cv_count - 1) UnitWeight(dim, pN->cv + (size_t)(cv_count - 2) * cv_dim);
  }
  RemoveElement(pN->cv, cv_count, cv_dim, cv_index);
  RemoveElement(knot, n, 1, r);
  pN->cv_count = --cv_count;
  if (is_closed == 1 && cv_index == cv_count) {
    memcpy(pN->cv, pN->cv + (size_t)(cv_count - 1) * cv_dim, (size_t)cv_dim * sizeof(double));
  } else if (is_closed == 2) {
    AF_MakePeriodicCvs(cv_dim, order, cv_count, pN->cv);
    AF_MakePeriodicKnots(order, cv_count, knot);
  }
  return 0;
}

/* On a window of a curve (its vertices and knots from some span on, with
 * *pCvCount vertices) tests the end knot of the window's first span: at a
 * joint of multiplicity order - 1 where the first derivative does not jump,
 * one copy of the knot and the joint vertex are removed (the shape is
 * unchanged).  *pMult receives the knot's multiplicity, or order - 2 after a
 * removal.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_RemoveKnotIfSmooth(int cv_dim, int order, int *pCvCount, double *cv,
                          double *knot, int *pMult) {
  AF_CHECK(!(knot[order-2] >= knot[order-1]));
  *pMult = 0;
  const int count = *pCvCount;
  if (count <= order) return 0;
  const int mult = AF_GetKnotMultiplicity(order + count - 2, knot, order - 1);
  *pMult = mult;
  AF_CHECK(!(mult >= order));
  AF_CHECK(!(knot[order + mult - 2] >= knot[order + mult - 1]));
  if (mult < order - 1) return 0;
  const double d = (double)(order - 1);
  const double h0 = knot[order - 1] - knot[order - 2];
  const double h1 = knot[2 * order - 2] - knot[2 * order - 3];
  const double *P = cv + (size_t)(order - 2) * cv_dim, *Q = P + cv_dim, *R = Q + cv_dim;
  double jump = 0.0, size = 0.0;
  for (int k = 0; k < cv_dim; k++) {
    jump += fabs((d / h1) * (R[k] - Q[k]) - (d / h0) * (Q[k] - P[k]));
    size += fabs(P[k]) + fabs(Q[k]) + fabs(R[k]);
  }
  if (jump > kSmoothJointTol * size) return 0;
  RemoveElement(knot, order + count - 2, 1, order - 1);
  RemoveElement(cv, count, cv_dim, order - 1);
  *pCvCount = count - 1;
  *pMult = order - 2;
  return 0;
}

/* Removes one copy of every full-multiplicity interior knot where the
 * curve is smooth, shortening cv_count by the vertices removed.  Returns 0,
 * the first failure of the window test, or AF_ILLEGAL_INPUT. */
int AF_RemoveRedundantKnots(AF_NURB *pNurb) {
  AF_CHECK_NURB(pNurb);
  const int order = pNurb->order, cv_dim = pNurb->dim + pNurb->is_rat;
  const int old_count = pNurb->cv_count;
  int j = 0;
  while (pNurb->cv_count - order > j) {
    int window = pNurb->cv_count - j, mult = 0;
    const int rc = AF_RemoveKnotIfSmooth(cv_dim, order, &window, pNurb->cv + (size_t)j * cv_dim,
                                         pNurb->knot + j, &mult);
    if (rc) return rc;
    pNurb->cv_count = window + j;
    if (mult < 1) break;
    j += mult;
  }
  if (pNurb->cv_count > old_count) pNurb->cv_count = old_count;
  return 0;
}
