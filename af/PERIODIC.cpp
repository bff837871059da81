/* PERIODIC.cpp: rebuilding the knot structure of curves: periodic curves
 * and surface directions, refits with simple knots, vertex deletion that
 * keeps a curve's kind, and removal of knots where the curve is smooth. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* Relative size of the jump of the first derivative below which a joint
 * counts as smooth. */
static const double kSmoothJointTol = AF_SQRT_EPSILON;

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

/* A curve record with its own heap copies of the arrays; freed by
 * FreeCopy. */
static int CopyCurve(const AF_NURB *source, AF_NURB *copy) {
  memset(copy, 0, sizeof *copy);
  const int rc = AF_CopyNurb(source, copy);
  if (rc) {
    free(copy->cv);
    free(copy->knot);
    copy->cv = copy->knot = nullptr;
    AF_REPORT_NO_MEMORY(copy->cv);
  }
  return rc;
}

static void FreeCopy(AF_NURB *copy) {
  free(copy->cv);
  free(copy->knot);
  copy->cv = copy->knot = nullptr;
}

/* Bezier vertices of the first (end 0) or last (end 1) span of a curve,
 * divided by their weights, into out (order x dim).  Returns 0, -1 at a
 * zero weight. */
static int EndBezier(const AF_NURB *c, int end, int real_dim, int is_rat, double *work,
                     double *out) {
  const int order = c->order, cv_dim = c->dim;
  const int s = end ? c->cv_count - order : 0;
  const double *k = c->knot + s;
  memcpy(work, c->cv + (size_t)s * cv_dim, (size_t)order * cv_dim * sizeof(double));
  AF_ConvertSpanToBezier(cv_dim, order, work, k, k[order - 2], k[order - 1]);
  for (int i = 0; i < order; i++) {
    const double *v = work + (size_t)i * cv_dim;
    const double w = is_rat ? v[real_dim] : 1.0;
    if (w == 0.0) return -1;
    for (int d = 0; d < real_dim; d++) out[(size_t)i * real_dim + d] = v[d] / w;
  }
  return 0;
}

/* Replaces a closed curve by the periodic curve of the same order and
 * vertex count that interpolates it at the Greville abscissae of the
 * periodic knot vector (rational curves in homogeneous form).  With
 * tolerance > 0 the Bezier vertices of both end spans must stay within it.
 * Returns 0; 1 when order < 3 (nothing done); -1 when cv_count < order + 2;
 * -2 when the knots cannot be made periodic; -3 for degenerate abscissae,
 * a zero weight or ends beyond the tolerance; -4 when the interpolation
 * fails; AF_OUT_OF_MEMORY (reported); AF_ILLEGAL_INPUT.  The record is
 * unchanged on every failure. */
int AF_MakeNurbPeriodic(AF_NURB *pN, double tolerance) {
  AF_CHECK_NURB(pN);
  if (pN->order < 3) return 1;
  if (pN->cv_count < pN->order + 2) return -1;
  const int order = pN->order, cv_count = pN->cv_count;
  const int real_dim = pN->dim, is_rat = pN->is_rat, hdim = real_dim + is_rat;
  AF_NURB input = *pN; /* homogeneous view */
  input.dim = hdim;
  input.is_rat = 0;
  AF_NURB copy;
  int rc = CopyCurve(&input, &copy);
  if (rc) return rc;
  const size_t bez_size = (size_t)order * hdim;
  double *work = static_cast<double *>(
      malloc(((size_t)cv_count + 3 * bez_size) * sizeof(double)));
  if (!work) {
    AF_REPORT_NO_MEMORY(work);
    FreeCopy(&copy);
    return AF_OUT_OF_MEMORY;
  }
  double *g = work, *bez = g + cv_count, *b0 = bez + bez_size, *b1 = b0 + bez_size;
  double t0, t1;
  AF_GetNurbDomain(&input, &t0, &t1);
  rc = 0;
  if (AF_MakePeriodicKnots(order, cv_count, copy.knot) != 0) rc = -2;
  if (!rc) AF_GetGrevilleAbscissae(order, cv_count, copy.knot, 0, cv_count - 1, g);
  int i0 = 0;
  while (!rc && i0 < order - 2 && g[i0] < t0 && g[i0 + cv_count - order + 1] < t1) i0++;
  const int i1 = i0 + cv_count - order;
  if (!rc) {
    if (g[i0] < t0) g[i0] = t0;
    if (g[i1] > t1) g[i1] = t1;
    if (g[i0] >= g[i0 + 1] || g[i1 - 1] >= g[i1]) rc = -3;
  }
  for (int i = i0; !rc && i <= i1; i++)
    if (AF_EvNurbPoint(&input, 0, g[i], copy.cv + (size_t)i * hdim) < 0) rc = -4;
  if (!rc && AF_GrevilleInterpolation(hdim, 0, order, cv_count, copy.cv, copy.knot, 1, i0, i1, g) != 0)
    rc = -4;
  if (!rc && tolerance > 0.0) {
    const double tol2 = tolerance * tolerance;
    for (int end = 0; end <= 1 && !rc; end++) {
      if (EndBezier(&input, end, real_dim, is_rat, bez, b0) != 0 ||
          EndBezier(&copy, end, real_dim, is_rat, bez, b1) != 0) {
        rc = -3;
        break;
      }
      for (int i = 0; i < order && !rc; i++)
        if (!AF_PointsCoincide(real_dim, b0 + (size_t)i * real_dim, b1 + (size_t)i * real_dim,
                               tol2))
          rc = -3;
    }
  }
  if (!rc) {
    memcpy(pN->cv, copy.cv, (size_t)cv_count * hdim * sizeof(double));
    memcpy(pN->knot, copy.knot, (size_t)(order + cv_count - 2) * sizeof(double));
  }
  free(work);
  FreeCopy(&copy);
  return rc;
}

/* Makes direction dir (0 u, 1 v) of a surface periodic: its rows (or
 * columns) are the vertices of one curve made periodic as a whole.  The
 * tolerance is not used (no end test).  Returns the result of
 * AF_MakeNurbPeriodic (the surface changes only on 0); the transpose's
 * failure; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_MakeNurbSrfPeriodic(AF_NURB_SRF *pS, int dir, double tolerance) {
  (void)tolerance;
  AF_CHECK(dir >= 0 && dir <= 1);
  AF_CHECK(pS&&pS->knot[0]&&pS->knot[1]&&pS->cv &&pS->dim>0&&pS->is_rat>=0&&pS->is_rat<=1&&pS->order[0]>=2&&pS->order[1]>=2 &&pS->cv_count[0]>=pS->order[0]&&pS->cv_count[1]>=pS->order[1]);
  AF_NURB_SRF copy;
  memset(&copy, 0, sizeof copy);
  int rc = AF_CopyNurbSrf(pS, &copy);
  if (!rc && dir == 1) rc = AF_TransposeNurbSrf(&copy);
  if (!rc) {
    AF_NURB rows;
    AF_InitNurb((copy.dim + copy.is_rat) * copy.cv_count[1], 0, copy.order[0], copy.cv_count[0],
                copy.cv, copy.knot[0], &rows);
    rc = AF_MakeNurbPeriodic(&rows, 0.0);
    if (!rc && dir == 1) rc = AF_TransposeNurbSrf(&copy);
    if (!rc) rc = AF_CopyNurbSrf(&copy, pS);
  } else if (rc == AF_OUT_OF_MEMORY) {
    AF_REPORT_NO_MEMORY(copy.cv);
  }
  free(copy.cv);
  free(copy.knot[0]);
  free(copy.knot[1]);
  return rc;
}

/* Refits the curve on its knot vector with every interior run of degree or
 * degree - 1 equal knots reduced to one knot (the vertex count drops by the
 * knots removed), interpolating it at the new Greville abscissae; the
 * result is polynomial (a rational input is fitted in space).  Optionally
 * the refit is then made periodic (its result ignored).  Returns 0; 1 when
 * the degree is below 3 (nothing done); the interpolation's failure (curve
 * unchanged); AF_OUT_OF_MEMORY (reported; curve unchanged);
 * AF_ILLEGAL_INPUT. */
int AF_SmoothNurbKnots(AF_NURB *pN, int make_periodic, double tolerance) {
  AF_CHECK_NURB(pN);
  const int order = pN->order, d = order - 1, dim = pN->dim;
  if (d < 3) return 1;
  AF_NURB copy;
  int rc = CopyCurve(pN, &copy);
  if (rc) return rc;
  double *knot = copy.knot;
  int cv_count = copy.cv_count;
  for (int i = d; i < cv_count - 2; i++) {
    int removed = 0;
    if (knot[i + d - 1] == knot[i])
      removed = d - 1;
    else if (knot[i + d - 2] == knot[i])
      removed = d - 2;
    if (!removed) continue;
    memmove(knot + i + 1, knot + i + 1 + removed,
            (size_t)(order + cv_count - 2 - (i + 1 + removed)) * sizeof(double));
    cv_count -= removed;
  }
  for (int i = 0; i < order - 2; i++) {
    knot[i] = knot[order - 2];
    knot[cv_count + i] = knot[cv_count - 1];
  }
  copy.cv_count = cv_count;
  copy.is_rat = 0;
  double *g = static_cast<double *>(malloc((size_t)cv_count * sizeof(double)));
  if (!g) {
    AF_REPORT_NO_MEMORY(g);
    FreeCopy(&copy);
    return AF_OUT_OF_MEMORY;
  }
  AF_GetGrevilleAbscissae(order, cv_count, knot, 0, cv_count - 1, g);
  for (int i = 0; i < cv_count && !rc; i++)
    if (AF_EvNurbPoint(pN, 0, g[i], copy.cv + (size_t)i * dim) < 0) rc = -1;
  if (!rc) rc = AF_GrevilleInterpolation(dim, 0, order, cv_count, copy.cv, knot, 0, 0,
                                         cv_count - 1, g);
  free(g);
  if (!rc) {
    if (make_periodic) AF_MakeNurbPeriodic(&copy, tolerance);
    rc = AF_CopyNurb(&copy, pN);
  }
  FreeCopy(&copy);
  return rc;
}
