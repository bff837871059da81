/* polyline.cpp: the growable polyline record: points with optional
 * parameters and unit tangents, appending, joining, length, extreme
 * segments and the removal of points that tolerances allow.  The adaptive
 * conversion of curves is in MESHNURB.cpp. */
#include <math.h>
#include <string.h>

#include "mesh_internal.h"

/* Points added at a time; large polylines grow by half their capacity. */
static const int kPolylineGrowth = 512;

/* Zeroes the record and sets dim.  Returns 0, or AF_ILLEGAL_INPUT. */
int AF_InitPolyline(int dim, AF_POLYLINE *pPolyline) {
  AF_CHECK(!(!pPolyline));
  memset(pPolyline, 0, sizeof *pPolyline);
  pPolyline->dim = dim;
  return 0;
}

static int GrowArray(double **a, size_t per_point, int capacity) {
  double *p = (double *)AF_MeshRealloc(*a, (size_t)capacity * per_point * sizeof(double) + 1);
  if (!p) return AF_OUT_OF_MEMORY;
  *a = p;
  return 0;
}

/* Grows the existing arrays (all three when the record has no capacity
 * yet) to hold `capacity` points.  Returns 0, or AF_OUT_OF_MEMORY (the
 * record keeps its capacity). */
int AF_ReservePolyline(int capacity, AF_POLYLINE *pPolyline) {
  AF_CHECK(!(!pPolyline || pPolyline->dim < 0));
  if (capacity <= pPolyline->capacity) return 0;
  const int all = pPolyline->capacity == 0 && !pPolyline->t && !pPolyline->P && !pPolyline->T;
  const size_t dim = (size_t)pPolyline->dim;
  if (((all || pPolyline->t) && GrowArray(&pPolyline->t, 1, capacity)) ||
      ((all || pPolyline->P) && GrowArray(&pPolyline->P, dim, capacity)) ||
      ((all || pPolyline->T) && GrowArray(&pPolyline->T, dim, capacity))) {
    AF_REPORT_NO_MEMORY(pPolyline arrays);
    return AF_OUT_OF_MEMORY;
  }
  pPolyline->capacity = capacity;
  return 0;
}

/* Appends one point; t (one double), P and T (dim doubles) may be null.
 * The first append creates only the arrays whose input is given; an input
 * whose array does not exist fails.  Returns 0, AF_ILLEGAL_INPUT or
 * AF_OUT_OF_MEMORY (the polyline is then unchanged). */
int AF_AppendPolylinePoint(const double *t, const double *P, const double *T,
                           AF_POLYLINE *pPolyline) {
  AF_CHECK(!(!pPolyline || pPolyline->dim < 0 || pPolyline->count < 0));
  AF_POLYLINE *p = pPolyline;
  const size_t dim = (size_t)p->dim;
  if (p->capacity == 0) {
    const int cap = p->count + kPolylineGrowth;
    double *nt = NULL, *nP = NULL, *nT = NULL;
    int ok = 1;
    if (t && !(nt = (double *)AF_MeshMalloc((size_t)cap * sizeof(double)))) ok = 0;
    if (ok && P && !(nP = (double *)AF_MeshMalloc((size_t)cap * dim * sizeof(double) + 1))) ok = 0;
    if (ok && T && !(nT = (double *)AF_MeshMalloc((size_t)cap * dim * sizeof(double) + 1))) ok = 0;
    if (!ok) {
      AF_REPORT_NO_MEMORY(pPolyline arrays);
      free(nt);
      free(nP);
      free(nT);
      return AF_OUT_OF_MEMORY;
    }
    free(p->t);
    free(p->P);
    free(p->T);
    p->t = nt;
    p->P = nP;
    p->T = nT;
    p->capacity = cap;
  } else {
    if (t) AF_CHECK(!(!pPolyline->t));
    if (P) AF_CHECK(!(!pPolyline->P));
    if (T) AF_CHECK(!(!pPolyline->T));
    if (p->count == p->capacity) {
      int cap = p->count + kPolylineGrowth;
      if (p->capacity / 2 > kPolylineGrowth) cap = p->count + p->capacity / 2;
      const int r = AF_ReservePolyline(cap, p);
      if (r) return r;
    }
  }
  const size_t i = (size_t)p->count;
  if (p->t) p->t[i] = t ? *t : 0.0;
  if (p->P) {
    if (P)
      memcpy(p->P + i * dim, P, dim * sizeof(double));
    else
      memset(p->P + i * dim, 0, dim * sizeof(double));
  }
  if (p->T) {
    if (T)
      memcpy(p->T + i * dim, T, dim * sizeof(double));
    else
      memset(p->T + i * dim, 0, dim * sizeof(double));
  }
  p->count++;
  return 0;
}

/* Frees the arrays and zeroes the record.  Returns 0. */
int AF_FreePolyline(AF_POLYLINE *pPolyline) {
  if (!pPolyline) return 0;
  free(pPolyline->t);
  free(pPolyline->P);
  free(pPolyline->T);
  memset(pPolyline, 0, sizeof *pPolyline);
  return 0;
}

/* Sum of the segment lengths (0 for fewer than two points).  Returns 0 or
 * the failure of the polygon length. */
int AF_PolylineLength(const AF_POLYLINE *pPolyline, double *length) {
  *length = 0.0;
  if (!pPolyline || pPolyline->count < 2 || !pPolyline->P || pPolyline->dim < 1) return 0;
  return AF_LengthPolygon(pPolyline->dim, 0, pPolyline->count, pPolyline->P, pPolyline->dim, length);
}

static double SegmentLength2(const AF_POLYLINE *p, int i) {
  return AF_DistanceSquared(p->dim, p->P + (size_t)i * p->dim, p->P + (size_t)(i + 1) * p->dim);
}

/* Indices of the shortest and the longest segment (first of equal ones;
 * segment 0 for fewer than three points); either output may be null.
 * Returns 0. */
int AF_PolylineExtremeSegments(const AF_POLYLINE *pPolyline, int *shortest, int *longest) {
  int lo = 0, hi = 0;
  if (pPolyline && pPolyline->P && pPolyline->count >= 3) {
    double dlo = SegmentLength2(pPolyline, 0), dhi = dlo;
    for (int i = 1; i + 1 < pPolyline->count; i++) {
      const double d = SegmentLength2(pPolyline, i);
      if (d < dlo) dlo = d, lo = i;
      if (d > dhi) dhi = d, hi = i;
    }
  }
  if (shortest) *shortest = lo;
  if (longest) *longest = hi;
  return 0;
}

/* Appends the points of p2 from index skip on to p1.  The dims must agree
 * and each array exist in both or in neither; a fresh p1 (no arrays yet)
 * takes p2's.  Returns 0, AF_ILLEGAL_INPUT
 * or AF_OUT_OF_MEMORY (p1 unchanged). */
int AF_AppendPolyline(AF_POLYLINE *p1, const AF_POLYLINE *p2, int skip) {
  AF_CHECK(!(!p1 || !p2 || skip < 0 || skip > p2->count));
  AF_CHECK(!(p1->dim != p2->dim));
  const int n = p2->count - skip;
  const size_t dim = (size_t)p1->dim;
  if (p1->capacity == 0 && !p1->t && !p1->P && !p1->T) {
    /* A fresh polyline takes the arrays of the one appended, as its first
     * point append would. */
    if (n <= 0) return 0;
    double *a[3] = {NULL, NULL, NULL};
    const double *src[3] = {p2->t, p2->P, p2->T};
    const size_t per[3] = {1, dim, dim};
    for (int k = 0; k < 3; k++) {
      if (!src[k]) continue;
      a[k] = (double *)AF_MeshMalloc((size_t)n * per[k] * sizeof(double) + 1);
      if (!a[k]) {
        AF_REPORT_NO_MEMORY(p1 arrays);
        free(a[0]);
        free(a[1]);
        free(a[2]);
        return AF_OUT_OF_MEMORY;
      }
      memcpy(a[k], src[k] + (size_t)skip * per[k], (size_t)n * per[k] * sizeof(double));
    }
    p1->t = a[0];
    p1->P = a[1];
    p1->T = a[2];
    p1->capacity = p1->count = n;
    return 0;
  }
  /* Two polylines that both lack an array join fine; the texts are those
   * of the original check, which refused that case too. */
  if (!p1->t != !p2->t) {
    AF_Error(__FILE__, __LINE__, "ILLEGAL INPUT: (!(!p1->t || !p2->t)) failed");
    return AF_ILLEGAL_INPUT;
  }
  if (!p1->P != !p2->P) {
    AF_Error(__FILE__, __LINE__, "ILLEGAL INPUT: (!(!p1->P || !p2->P)) failed");
    return AF_ILLEGAL_INPUT;
  }
  if (!p1->T != !p2->T) {
    AF_Error(__FILE__, __LINE__, "ILLEGAL INPUT: (!(!p1->T || !p2->T)) failed");
    return AF_ILLEGAL_INPUT;
  }
  if (n <= 0) return 0;
  int r = AF_ReservePolyline(p1->count + n, p1);
  if (r) return r;
  const size_t at = (size_t)p1->count;
  if (p1->t) memcpy(p1->t + at, p2->t + skip, (size_t)n * sizeof(double));
  if (p1->P) memcpy(p1->P + at * dim, p2->P + (size_t)skip * dim, (size_t)n * dim * sizeof(double));
  if (p1->T) memcpy(p1->T + at * dim, p2->T + (size_t)skip * dim, (size_t)n * dim * sizeof(double));
  p1->count += n;
  return 0;
}

/* Shrinks the arrays to the point count, which becomes the capacity.  A
 * refused shrink keeps the larger arrays.  Returns 0. */
int AF_ShrinkPolyline(AF_POLYLINE *pPolyline) {
  AF_POLYLINE *p = pPolyline;
  if (!p || p->count < 1 || p->count >= p->capacity) return 0;
  double **arrays[3] = {&p->t, &p->P, &p->T};
  const size_t per[3] = {1, (size_t)p->dim, (size_t)p->dim};
  for (int k = 0; k < 3; k++) {
    if (!*arrays[k]) continue;
    double *q = (double *)AF_MeshRealloc(*arrays[k], (size_t)p->count * per[k] * sizeof(double) + 1);
    if (!q) return 0;
    *arrays[k] = q;
  }
  p->capacity = p->count;
  return 0;
}

/* Point i of a polyline as three coordinates (dim 2 takes z as 0). */
static void Point3(const AF_POLYLINE *p, const double *a, int i, double out[3]) {
  const double *q = a + (size_t)i * p->dim;
  out[0] = q[0];
  out[1] = q[1];
  out[2] = p->dim > 2 ? q[2] : 0.0;
}

static double Dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct SimplifyTolerances {
  double cos, height2, rel2, length2;
};

/* Does the chord from point i to point j fail the tolerances? */
static int ChordFails(const AF_POLYLINE *p, const SimplifyTolerances &tol, int i, int j) {
  double Pi[3], Pj[3], Ti[3] = {0, 0, 0}, Tj[3] = {0, 0, 0};
  Point3(p, p->P, i, Pi);
  Point3(p, p->P, j, Pj);
  if (p->T) {
    Point3(p, p->T, i, Ti);
    Point3(p, p->T, j, Tj);
    if (Dot3(Ti, Tj) < tol.cos) return 1;
  }
  const double D[3] = {Pj[0] - Pi[0], Pj[1] - Pi[1], Pj[2] - Pi[2]};
  const double L2 = Dot3(D, D);
  if (L2 > tol.length2) return 1;
  double lo = 0, hi = 0;
  if (p->t) {
    const double e = (p->t[j] - p->t[i]) * AF_SQRT_EPSILON;
    lo = p->t[i] + e;
    hi = p->t[j] - e;
  }
  for (int k = i + 1; k < j; k++) {
    if (p->t && !(lo < p->t[k] && p->t[k] < hi)) continue;
    double Pk[3];
    Point3(p, p->P, k, Pk);
    if (p->T) {
      double Tk[3];
      Point3(p, p->T, k, Tk);
      if (Dot3(Ti, Tk) < tol.cos || Dot3(Tk, Tj) < tol.cos) return 1;
    }
    const double W[3] = {Pk[0] - Pi[0], Pk[1] - Pi[1], Pk[2] - Pi[2]};
    const double s = Dot3(W, D);
    if (!(0.0 < s && s < L2)) return 1;
    const double h2 = Dot3(W, W) - s * s / L2;
    if (h2 > tol.height2 || h2 > tol.rel2 * L2) return 1;
  }
  return 0;
}

/* Removes points between first and last that the tolerances allow: from
 * each anchor the chord is stretched over as many points as pass.  Only
 * polylines of dim 2 or 3 change.  Returns the number removed. */
int AF_SimplifyPolyline(double angle, double rel_height, double height, double max_length,
                        int first, int last, AF_POLYLINE *pPolyline) {
  AF_POLYLINE *p = pPolyline;
  if (!p || !p->P || (p->dim != 2 && p->dim != 3)) return 0;
  if (first < 0) first = 0;
  if (last > p->count) last = p->count;
  if (last - first < 3) return 0;
  SimplifyTolerances tol;
  tol.cos = (0.0 < angle && angle < AF_HALF_PI) ? cos(angle) : 0.0;
  tol.height2 = height > 0.0 ? height * height : AF_UNSET_TOLERANCE2;
  tol.rel2 = rel_height > 0.0 ? rel_height * rel_height : AF_UNSET_TOLERANCE2;
  tol.length2 = max_length > 0.0 ? max_length * max_length : AF_UNSET_TOLERANCE2;
  char *gone = (char *)AF_MeshCalloc((size_t)p->count, 1);
  if (!gone) {
    AF_REPORT_NO_MEMORY(gone);
    return 0;
  }
  int removed = 0;
  for (int i = first; i < last - 2;) {
    int j = i + 2;
    for (; j <= last - 1; j++) {
      if (p->t && p->t[i] >= p->t[j]) continue; /* passes untested */
      if (ChordFails(p, tol, i, j)) break;
    }
    for (int k = i + 1; k <= j - 2; k++) gone[k] = 1, removed++;
    i = j - 1;
  }
  if (removed) {
    const size_t dim = (size_t)p->dim;
    int n = 0;
    for (int i = 0; i < p->count; i++) {
      if (gone[i]) continue;
      if (n != i) {
        if (p->t) p->t[n] = p->t[i];
        memmove(p->P + n * dim, p->P + i * dim, dim * sizeof(double));
        if (p->T) memmove(p->T + n * dim, p->T + i * dim, dim * sizeof(double));
      }
      n++;
    }
    p->count = n;
  }
  free(gone);
  return removed;
}
