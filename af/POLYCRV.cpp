/* POLYCRV.cpp: the 2D polycurve record of lines, arcs and circles that the
 * drawing importers fill: its arrays, the size of the NURBS curve it
 * converts to, and the conversion itself. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core_internal.h"

/* Allocates, or reallocates to the capacities when already present, the
 * type codes and the points (each only when its capacity is above 0).
 * Returns 0, AF_OUT_OF_MEMORY (reported; a refused array keeps its old
 * block) or AF_ILLEGAL_INPUT. */
int AF_CreatePolycrv(AF_POLYCRV *pCrv) {
  AF_CHECK(!(!pCrv));
  if (pCrv->type_capacity > 0) {
    void *p = realloc(pCrv->segment_type, (size_t)pCrv->type_capacity);
    if (!p) {
      AF_Error(__FILE__, __LINE__, "AF_CreatePolycrv");
      return AF_OUT_OF_MEMORY;
    }
    pCrv->segment_type = static_cast<unsigned char *>(p);
  }
  if (pCrv->point_capacity > 0) {
    void *p = realloc(pCrv->points, (size_t)pCrv->point_capacity * 2 * sizeof(double));
    if (!p) {
      AF_Error(__FILE__, __LINE__, "AF_CreatePolycrv");
      return AF_OUT_OF_MEMORY;
    }
    pCrv->points = static_cast<double *>(p);
  }
  return 0;
}

/* Frees both arrays and nulls them.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_FreePolycrv(AF_POLYCRV *pCrv) {
  AF_CHECK(!(!pCrv));
  AF_FreeVector(&pCrv->points);
  AF_FreeVector(&pCrv->segment_type);
  return 0;
}

/* Sets dim, is_rat, order and cv_count of pNurb for the curve that the
 * polycurve converts to: 2D, rational when an arc or rational piece occurs,
 * of the highest order a segment needs, with one cv plus those counted per
 * segment.  Returns 0; -1 for an illegal type code (reported) or a count
 * beyond an int (reported); AF_ILLEGAL_INPUT. */
int AF_GetPolycrvPointCount(const AF_POLYCRV *pCrv, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->dim = pNurb->is_rat = pNurb->order = pNurb->cv_count = 0;
  AF_CHECK(!(!pCrv));
  AF_CHECK(!(pCrv->segment_count < 0 || !pCrv->segment_type));
  int is_rat = 0, order = 2;
  long long cv_count = 1;
  for (int s = 0; s < pCrv->segment_count; s++) {
    const int code = pCrv->segment_type[s];
    int cvs, need_order;
    if (code == 0) {
      cvs = 1;
      need_order = 2;
    } else if (code <= 3) {
      cvs = 8; /* an arc may take four spans */
      need_order = 3;
      is_rat = 1;
    } else if (code == 4) {
      cvs = 2;
      need_order = 3;
      is_rat = 1;
    } else if (code >= 0x80) {
      cvs = code - 0x7f;
      need_order = code - 0x7e;
    } else {
      AF_Error(__FILE__, __LINE__, "AF_GetPolycrvPointCount: illegal type value.");
      return -1;
    }
    if (need_order > order) order = need_order;
    cv_count += cvs;
  }
  if (cv_count > INT_MAX) {
    AF_Error(__FILE__, __LINE__, "AF_GetPolycrvPointCount: too many control points.");
    return -1;
  }
  pNurb->dim = 2;
  pNurb->is_rat = is_rat;
  pNurb->order = order;
  pNurb->cv_count = (int)cv_count;
  return 0;
}

/* ------------------------------------------------------------------------
 * Conversion to one curve
 * ------------------------------------------------------------------------ */

/* An arc may take four rational quadratic spans. */
static const int kMaxArcSpans = 4;

/* Points each segment code consumes after the current point. */
static int PointsConsumed(int code) {
  if (code == 0 || code == 2 || code == 3) return 1;
  if (code == 1) return 3;
  return 0;
}

/* Order - 1 cvs per line, four spans' worth per arc, plus one.  Returns
 * 0; -1 for an illegal code or a count beyond an int (reported);
 * AF_ILLEGAL_INPUT. */
int AF_GetPolycrvCvCapacity(const AF_POLYCRV *pCrv, int *cv_capacity) {
  AF_CHECK(!(!pCrv || !cv_capacity));
  *cv_capacity = 0;
  AF_NURB count;
  AF_InitNurb(0, 0, 0, 0, nullptr, nullptr, &count);
  const int rc = AF_GetPolycrvPointCount(pCrv, &count);
  if (rc) return rc;
  const long long per_line = count.order - 1, per_arc = kMaxArcSpans * per_line;
  long long n = 1;
  for (int s = 0; s < pCrv->segment_count; s++) {
    const int code = pCrv->segment_type[s];
    n += code == 0 ? per_line : (code <= 3 ? per_arc : 0);
  }
  if (n + count.order > INT_MAX) {
    AF_Error(__FILE__, __LINE__, "AF_GetPolycrvCvCapacity: too many control points.");
    return -1;
  }
  *cv_capacity = (int)n;
  return 0;
}

/* Writes cv number cv_count; the caller advances the count. */
void AF_PolycrvAddArcCvs(const double *point, int make_3d, AF_NURB *pNurb) {
  const int cvdim = pNurb->dim + pNurb->is_rat;
  double *cv = pNurb->cv + (size_t)pNurb->cv_count * cvdim;
  cv[0] = point[0];
  cv[1] = point[1];
  if (make_3d) cv[2] = 0.0;
  if (pNurb->is_rat) cv[pNurb->dim] = 1.0;
}

/* The knot of the cv about to be added. */
void AF_PolycrvSetKnot(double t, AF_NURB *pNurb) {
  pNurb->knot[pNurb->order + pNurb->cv_count - 2] = t;
}

/* A line from P to Q raised to the curve's degree: order - 2 inner cvs on
 * it and the end, all with the new running length as their knot. */
static void AddLine(const double *P, const double *Q, int make_3d, double *length,
                    AF_NURB *pNurb) {
  *length += hypot(Q[0] - P[0], Q[1] - P[1]);
  const int k = pNurb->order;
  for (int j = 1; j <= k - 2; j++) {
    const double a = (double)j / (k - 1);
    const double inner[2] = {(1.0 - a) * P[0] + a * Q[0], (1.0 - a) * P[1] + a * Q[1]};
    AF_PolycrvSetKnot(*length, pNurb);
    AF_PolycrvAddArcCvs(inner, make_3d, pNurb);
    pNurb->cv_count++;
  }
  AF_PolycrvSetKnot(*length, pNurb);
  AF_PolycrvAddArcCvs(Q, make_3d, pNurb);
  pNurb->cv_count++;
}

/* An arc from the current point P about C (code 1: through M to E; codes
 * 2 and 3: the full circle back to P) continuing the curve: its first cv
 * takes the place of P, its knots are shifted by the running length, and
 * it is raised to the curve's order in place.  Returns 0 or the failure of
 * the arc or the raise. */
static int AddArc(int code, const double *P, const double *C, const double *M, const double *E,
                  double *length, AF_NURB *pNurb) {
  AF_ARC arc;
  memset(&arc, 0, sizeof arc);
  arc.dim = pNurb->dim;
  arc.start_point[0] = P[0];
  arc.start_point[1] = P[1];
  arc.center[0] = C[0];
  arc.center[1] = C[1];
  double sign = 1.0;
  if (code == 1) {
    arc.midpoint[0] = M[0];
    arc.midpoint[1] = M[1];
    arc.end_point[0] = E[0];
    arc.end_point[1] = E[1];
    /* The direction of travel from the orientation of centre, midpoint
     * and start. */
    const double S = (M[0] - C[0]) * (C[1] + M[1]) + (P[0] - M[0]) * (P[1] + M[1]) +
                     (C[0] - P[0]) * (P[1] + C[1]);
    if (S < 0.0) sign = -1.0;
  } else {
    arc.midpoint[0] = 2.0 * C[0] - P[0];
    arc.midpoint[1] = 2.0 * C[1] - P[1];
    arc.end_point[0] = P[0];
    arc.end_point[1] = P[1];
    if (code == 3) sign = -1.0;
  }
  arc.normal[2] = sign;
  const int at = pNurb->cv_count - 1;
  AF_NURB piece;
  AF_InitNurb(0, 0, 0, 0, pNurb->cv + (size_t)at * (pNurb->dim + 1), pNurb->knot + at, &piece);
  int rc = AF_ArcToNurb(&arc, &piece);
  if (rc) return rc;
  for (int i = 0; i < piece.order + piece.cv_count - 2; i++) piece.knot[i] += *length;
  if (pNurb->order > piece.order) {
    rc = AF_IncreaseNurbDegree(&piece, 0, 0, pNurb->order - 1);
    if (rc < 0) return rc;
  }
  *length = piece.knot[piece.order + piece.cv_count - 3];
  pNurb->cv_count += piece.cv_count - 1;
  return 0;
}

/* Returns 0; -1 for an illegal code (reported); AF_ILLEGAL_INPUT (also for
 * segments that need points beyond point_count); AF_OUT_OF_MEMORY
 * (reported); an arc's or degree raise's failure.  On failure the record
 * is given back its counts and the arrays it came with. */
int AF_PolycrvToNurb(const AF_POLYCRV *pCrv, int make_3d, AF_NURB *pNurb) {
  AF_CHECK(!(!pCrv || !pNurb));
  const AF_NURB given = *pNurb;
  int rc = AF_GetPolycrvPointCount(pCrv, pNurb);
  if (rc) {
    *pNurb = given;
    return rc;
  }
  if (AF_CHECK_FAILS(!(!pCrv->points || pCrv->point_count < 1))) {
    *pNurb = given;
    return AF_ILLEGAL_INPUT;
  }
  int capacity = 0;
  if ((rc = AF_GetPolycrvCvCapacity(pCrv, &capacity)) != 0) {
    *pNurb = given;
    return rc;
  }
  /* Every segment must find its points within the array. */
  long long needed = 1;
  for (int s = 0; s < pCrv->segment_count; s++) needed += PointsConsumed(pCrv->segment_type[s]);
  if (AF_CHECK_FAILS(needed <= pCrv->point_count)) {
    *pNurb = given;
    return AF_ILLEGAL_INPUT;
  }
  const int dim = make_3d ? 3 : 2, order = pNurb->order, is_rat = pNurb->is_rat;
  const int cvdim = dim + is_rat;
  double *cv = pNurb->cv, *knot = pNurb->knot;
  double *own_cv = nullptr, *own_knot = nullptr;
  if (!cv) cv = own_cv = static_cast<double *>(malloc((size_t)capacity * cvdim * sizeof(double)));
  if (!knot)
    knot = own_knot = static_cast<double *>(malloc(((size_t)order + capacity - 2) * sizeof(double)));
  if (!cv || !knot) {
    free(own_cv);
    free(own_knot);
    *pNurb = given;
    AF_REPORT_NO_MEMORY(pNurb->cv);
    return AF_OUT_OF_MEMORY;
  }
  AF_InitNurb(dim, is_rat, order, 0, cv, knot, pNurb);

  const double *pt = pCrv->points;
  double current[2] = {pt[0], pt[1]}, length = 0.0;
  for (int i = 0; i < order - 1; i++) knot[i] = 0.0;
  AF_PolycrvAddArcCvs(current, make_3d, pNurb);
  pNurb->cv_count = 1;
  int next = 1; /* index of the next unread point */
  for (int s = 0; s < pCrv->segment_count && rc == 0; s++) {
    const int code = pCrv->segment_type[s];
    const double *q = pt + 2 * (size_t)next;
    if (code == 0) {
      AddLine(current, q, make_3d, &length, pNurb);
      current[0] = q[0];
      current[1] = q[1];
    } else if (code <= 3) {
      rc = AddArc(code, current, q, q + 2, q + 4, &length, pNurb);
      if (code == 1) {
        current[0] = q[4];
        current[1] = q[5];
      }
    }
    next += PointsConsumed(code);
  }
  if (rc) {
    free(own_cv);
    free(own_knot);
    *pNurb = given;
    return rc;
  }
  return 0;
}
