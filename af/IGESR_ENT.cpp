/* IGESR_ENT.cpp: IGES entity records: their allocation and the shared
 * read steps, the curve entities (arcs, lines, conics, points, matrices,
 * offset curves, copious data and splines), spline knot vectors, and the
 * dispatch that reads any entity with its placement.  Surfaces and solids
 * have files of their own. */
#define AF_REPORT_FILE AF_IGESR_SOURCE

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "igesr_internal.h"

/* One zero-filled block for a record of record_size bytes and, when extra
 * is at least 1 and extra_out is given, an extra area behind it (8-byte
 * aligned) whose address goes to *extra_out.  The placement starts as the
 * identity and the block hangs on the entry.  Null when out of memory. */
void *AF_IGESR_MallocEntity(AF_IGES_DE *pDE, size_t record_size, size_t extra, void **extra_out) {
  const size_t head = (record_size + 7) & ~(size_t)7;
  const size_t total = head + ((extra >= 1 && extra_out) ? extra : 0);
  void *block = calloc(1, total);
  if (extra_out) *extra_out = nullptr;
  if (!block) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "MallocEntity: out of memory");
    return nullptr;
  }
  AF_IdentityXform(*static_cast<AF_XFORM *>(block));
  if (extra >= 1 && extra_out) *extra_out = static_cast<char *>(block) + head;
  pDE->pEntity = block;
  return block;
}

/* Whether count items of per_item values each can still stand in the
 * parameter data: every value takes at least one character (its
 * delimiter).  Guards every allocation sized by the file. */
int AF_IGESR_CountFits(AF_IGESR_FILE *f, long long count, long long per_item) {
  if (count < 0 || per_item < 1) return 0;
  const long long left = AF_IGESR_RemainingCharacters(f);
  return count <= left / per_item;
}

/* Reads the leading item count of a list entity: at least 1, and no more
 * items of per_item fields than the rest of the input can hold.  Returns 0,
 * a read code, or AF_UNEXPECTED_VALUE. */
int AF_IGESR_ReadListCount(AF_IGESR_FILE *f, int per_item, int *n) {
  const int rc = AF_IGESR_ReadInt(f, 0, n);
  if (rc) return rc;
  if (*n < 1 || !AF_IGESR_CountFits(f, *n, per_item)) return AF_UNEXPECTED_VALUE;
  return 0;
}

/* Reads count reals (no defaults) after a parameter delimiter. */
int AF_IGESR_NextReals(AF_IGESR_FILE *f, int default_allowed, int count, double *out) {
  const int rc = AF_IGESR_SkipParamDelimiter(f);
  return rc ? rc : AF_IGESR_ReadReals(f, default_allowed, count, out);
}

int AF_IGESR_NextInt(AF_IGESR_FILE *f, int default_allowed, int *out) {
  const int rc = AF_IGESR_SkipParamDelimiter(f);
  return rc ? rc : AF_IGESR_ReadInt(f, default_allowed, out);
}

/* Frees the record of a reader that failed after allocating it. */
int AF_IGESR_Drop(AF_IGES_DE *pDE, int rc) {
  AF_IGESR_FreeEntityData(pDE);
  return rc;
}

/* 100 circular arc (and type 0, whose delimiter is not consumed). */
static int ReadEntity100(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[7];
  const int rc = AF_IGESR_ReadReals(f, 0, 7, v);
  if (rc) return AF_IGESR_Required(rc);
  AF_IGES_ENTITY_100 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_100>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  e->z = v[0];
  e->center[0] = v[1], e->center[1] = v[2];
  e->start[0] = v[3], e->start[1] = v[4];
  e->end[0] = v[5], e->end[1] = v[6];
  return 0;
}

/* Members a composite curve compares pairwise; longer lists are sorted. */
static const int kPairwiseMembers = 64;

/* One member of a sorted composite curve: its pointer and its place. */
struct Member {
  int pointer, place;
};

static int CompareMembers(const void *a, const void *b) {
  const Member &x = *static_cast<const Member *>(a), &y = *static_cast<const Member *>(b);
  if (x.pointer != y.pointer) return x.pointer < y.pointer ? -1 : 1;
  return x.place < y.place ? -1 : (x.place > y.place ? 1 : 0);
}

/* Removes every later occurrence of a pointer from the list, keeping the
 * order of the first ones.  Short lists compare every pair in place; long
 * ones sort (pointer, place) pairs, so that the work follows the list and
 * not the size of the directory.  Returns the count kept, or
 * AF_OUT_OF_MEMORY (reported). */
static int RemoveRepeats(int *list, int n) {
  if (n <= kPairwiseMembers) {
    int kept = 0;
    for (int i = 0; i < n; i++) {
      int seen = 0;
      for (int j = 0; j < kept && !seen; j++) seen = list[j] == list[i];
      if (!seen) list[kept++] = list[i];
    }
    return kept;
  }
  Member *m = static_cast<Member *>(malloc((size_t)n * sizeof(Member)));
  if (!m) {
    AF_REPORT_NO_MEMORY(m);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < n; i++) m[i] = {list[i], i};
  qsort(m, (size_t)n, sizeof(Member), CompareMembers);
  /* Mark the later repeats (negative pointers never occur: all checked). */
  for (int i = 1; i < n; i++)
    if (m[i].pointer == m[i - 1].pointer) list[m[i].place] = -1;
  free(m);
  int kept = 0;
  for (int i = 0; i < n; i++)
    if (list[i] >= 0) list[kept++] = list[i];
  return kept;
}

/* 102 composite curve: the member pointers, later repeats removed. */
static int ReadEntity102(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int n;
  int rc = AF_IGESR_ReadListCount(f, 1, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_102 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_102>(pDE, (size_t)n * sizeof(int), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->curves = static_cast<int *>(extra);
  for (int i = 0; i < n; i++) {
    if ((rc = AF_IGESR_NextInt(f, 0, &e->curves[i]))) return AF_IGESR_Drop(pDE, rc);
    if (AF_IGESR_BadDEPointer(f, e->curves[i])) return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
  }
  const int kept = RemoveRepeats(e->curves, n);
  if (kept < 0) return AF_IGESR_Drop(pDE, kept);
  e->count = kept;
  if (kept < n)
    AF_IGESR_ErrorMessage(f, 1, "Composite curve (DE %d) had %d duplicate subcurves.  Duplicates removed.",
                          pDE->sequence_number, n - kept);
  return 0;
}

/* 104 conic arc: eleven reals as the file writes them. */
static int ReadEntity104(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[11];
  const int rc = AF_IGESR_ReadReals(f, 0, 11, v);
  if (rc) return AF_IGESR_Required(rc);
  AF_IGES_ENTITY_104 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_104>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->coefficients, v, sizeof e->coefficients);
  e->z = v[6];
  e->start[0] = v[7], e->start[1] = v[8];
  e->end[0] = v[9], e->end[1] = v[10];
  return 0;
}

/* 110 line. */
static int ReadEntity110(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[6];
  const int rc = AF_IGESR_ReadReals(f, 0, 6, v);
  if (rc) return AF_IGESR_Required(rc);
  AF_IGES_ENTITY_110 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_110>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->start, v, 3 * sizeof(double));
  memcpy(e->end, v + 3, 3 * sizeof(double));
  return 0;
}

/* 116 point (defaults 0) and 123 direction (no defaults). */
static int ReadEntity116(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[3] = {0.0, 0.0, 0.0};
  const int allowed = pDE->type == 116;
  const int rc = AF_IGESR_ReadReals(f, allowed, 3, v);
  if (rc < 0 || (rc > 0 && !allowed)) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_116 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_116>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->point, v, sizeof v);
  return rc;
}

/* 124 transformation matrix: twelve reals with the identity's entries as
 * defaults; a list cut short by the record delimiter keeps the record and
 * gives 1. */
static int ReadEntity124(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  AF_IGES_ENTITY_124 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_124>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  AF_IdentityXform(e->matrix);
  const int rc = AF_IGESR_ReadReals(f, 1, 12, &e->matrix[0][0]);
  return rc < 0 ? AF_IGESR_Drop(pDE, rc) : rc;
}

/* 130 offset curve. */
static int ReadEntity130(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int k[5];
  double v[9];
  int rc = AF_IGESR_ReadInts(f, 0, 5, k);
  if (!rc) rc = AF_IGESR_NextReals(f, 0, 9, v);
  if (rc) return AF_IGESR_Required(rc);
  const int flag = k[1];
  if (AF_IGESR_BadDEPointer(f, k[0]) || flag < 1 || flag > 3) return AF_UNEXPECTED_VALUE;
  if (flag == 3 && (AF_IGESR_BadDEPointer(f, k[2]) || k[3] < 1 || k[3] > 3)) return AF_UNEXPECTED_VALUE;
  if (flag >= 2 && k[4] != 1 && k[4] != 2) return AF_UNEXPECTED_VALUE;
  double N[3];
  if (AF_UnitVector(3, v + 4, N) != 0 || !(v[7] < v[8])) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_130 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_130>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  e->base_curve = k[0], e->distance_flag = k[1], e->function_curve = k[2];
  e->function_index = k[3], e->taper_type = k[4];
  e->d1 = v[0], e->td1 = v[1], e->d2 = v[2], e->td2 = v[3];
  memcpy(e->normal, N, sizeof N);
  e->tt1 = v[7], e->tt2 = v[8];
  return 0;
}

/* ------------------------------------------------------------------------
 * Knot vectors of the spline entities
 * ------------------------------------------------------------------------ */

/* Brings stray end knots into the domain and makes the vector
 * non-decreasing.  Returns 0, or AF_UNEXPECTED_VALUE for an empty domain. */
int AF_IGESR_ClampKnotDomain(int order, int cv_count, double *knot) {
  const int n = order + cv_count - 2;
  const double t0 = knot[order - 2], t1 = knot[cv_count - 1];
  for (int i = 0; i < order - 2; i++)
    if (knot[i] > t0) knot[i] = t0;
  for (int i = order - 1; i <= cv_count - 2; i++) knot[i] = knot[i] < t0 ? t0 : (knot[i] > t1 ? t1 : knot[i]);
  for (int i = cv_count; i < n; i++)
    if (knot[i] < t1) knot[i] = t1;
  for (int i = 0; i + 1 < n; i++)
    if (knot[i] > knot[i + 1]) knot[i] = knot[i + 1];
  return knot[order - 2] == knot[cv_count - 1] ? AF_UNEXPECTED_VALUE : 0;
}

/* 0 for a sound vector, else the first defect: -2 cv_count < order; -3 an
 * empty first span; -4 an empty last span; -5 an empty domain; -6 a knot
 * below its predecessor; -7 an inner knot of multiplicity order or more. */
int AF_IGESR_CheckKnotVector(int order, int cv_count, const double *knot) {
  if (cv_count < order) return -2;
  if (knot[order - 1] <= knot[order - 2]) return -3;
  if (knot[cv_count - 2] >= knot[cv_count - 1]) return -4;
  if (knot[cv_count - 1] <= knot[order - 2]) return -5;
  for (int i = 1; i < order + cv_count - 2; i++)
    if (knot[i] < knot[i - 1]) return -6;
  for (int i = 2 * order - 2; i <= cv_count - 2; i++)
    if (knot[i] == knot[i - (order - 1)]) return -7;
  return 0;
}

/* The domain knot nearest to t when it lies within snap of t, else t.
 * Files written elsewhere give range ends a few rounding units off their
 * knots; a cut there would leave a span of that length beside a full one,
 * and derivatives in such a span are noise. */
static double SnapToKnot(double t, double snap, int order, int cv_count, const double *knot) {
  double best = t, distance = snap;
  for (int i = order - 2; i <= cv_count - 1; i++) {
    const double d = fabs(knot[i] - t);
    if (d <= distance) best = knot[i], distance = d;
  }
  return best;
}

/* Removes empty end spans and full-multiplicity inner knots, then cuts the
 * spline to [t0, t1] clamped into its domain, a range end within
 * AF_SPAN_TOLERANCE of the domain's length from a knot moving onto it.  Works in place, moving the
 * starts of *knot and *cv and lowering *cv_count.  Returns 0, the defect
 * code of AF_IGESR_CheckKnotVector that remains, or AF_TrimNurb's failure. */
int AF_IGESR_TrimToParamRange(double t0, double t1, int point_size, int order, int *cv_count,
                              double **knot, double **cv) {
  int n = *cv_count;
  double *k = *knot, *c = *cv;
  while (n >= order && k[order - 1] == k[order - 2]) k++, c += point_size, n--;
  while (n >= order && k[n - 2] == k[n - 1]) n--;
  for (int i = order - 1; i < n - 1; i++) {
    while (n >= order && i + order - 1 < order + n - 2 && k[i + order - 1] == k[i]) {
      const int kn = order + n - 2;
      memmove(k + i + order - 1, k + i + order, (size_t)(kn - (i + order)) * sizeof(double));
      memmove(c + (size_t)(i + 1) * point_size, c + (size_t)(i + 2) * point_size,
              (size_t)(n - (i + 2)) * point_size * sizeof(double));
      n--;
    }
  }
  *cv_count = n, *knot = k, *cv = c;
  int rc = AF_IGESR_CheckKnotVector(order, n, k);
  if (rc) return rc;
  if (t0 < k[order - 2]) t0 = k[order - 2];
  if (t1 > k[n - 1]) t1 = k[n - 1];
  const double snap = AF_SPAN_TOLERANCE * (k[n - 1] - k[order - 2]);
  t0 = SnapToKnot(t0, snap, order, n, k);
  t1 = SnapToKnot(t1, snap, order, n, k);
  if (!(t0 < t1)) return 0;
  AF_NURB piece;
  AF_InitNurb(point_size, 0, order, n, c, k, &piece);
  if (k[order - 2] < t0 && (rc = AF_TrimNurb(t0, 1, &piece))) return rc;
  if (piece.knot[piece.cv_count - 1] > t1 && (rc = AF_TrimNurb(t1, -1, &piece))) return rc;
  *cv_count = piece.cv_count, *knot = piece.knot, *cv = piece.cv;
  return 0;
}

/* segment_count + 1 breakpoints (empty: the previous one plus 1, the first
 * 0), each written order - 1 times, then the domain clamped.  Returns 0 or a
 * failure. */
int AF_IGESR_ReadBreakpoints(AF_IGESR_FILE *pIGESRfile, int order, int segment_count,
                             double *knot) {
  double t = 0.0;
  for (int s = 0; s <= segment_count; s++) {
    double v = s ? t + 1.0 : 0.0;
    const int rc = AF_IGESR_NextReals(pIGESRfile, 1, 1, &v);
    if (rc) return AF_IGESR_Required(rc);
    t = v;
    for (int r = 0; r < order - 1; r++) knot[s * (order - 1) + r] = t;
  }
  return AF_IGESR_ClampKnotDomain(order, (order - 1) * segment_count + 1, knot);
}

/* The IGES knot vector: its first and last values are dropped and the
 * order + cv_count - 2 inner ones kept; then the domain is clamped. */
int AF_IGESR_ReadKnotsAndWeights(AF_IGESR_FILE *pIGESRfile, int order, int cv_count,
                                 double *knot) {
  const int n = order + cv_count - 2;
  int rc = AF_IGESR_NextReals(pIGESRfile, 0, 1, nullptr);
  if (!rc) rc = AF_IGESR_NextReals(pIGESRfile, 0, n, knot);
  if (!rc) rc = AF_IGESR_NextReals(pIGESRfile, 0, 1, nullptr);
  if (rc) return rc;
  return AF_IGESR_ClampKnotDomain(order, cv_count, knot);
}

/* ------------------------------------------------------------------------
 * Copious data, parametric splines and rational B-spline curves
 * ------------------------------------------------------------------------ */

/* Dimension of a curve entity: 2 for a curve in a surface's parameter
 * space, else 3. */
static int CurveDimension(const AF_IGES_DE *pDE) {
  return ((pDE->status >> 8) & 0xF) == AF_IGES_USE_PARAMETRIC ? 2 : 3;
}

/* The NURB record and its arrays at the end of an extra area. */
static AF_NURB *CarveNurb(void *extra, size_t knots, size_t cv_doubles, double **knot, double **cv) {
  double *d = static_cast<double *>(extra);
  *knot = d;
  *cv = d + knots;
  return reinterpret_cast<AF_NURB *>(d + knots + cv_doubles);
}

/* 106 copious data: point lists and polylines. */
static int ReadEntity106(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int form = pDE->form;
  const int polyline = form == 11 || form == 12 || form == 63;
  if (!polyline && form != 1 && form != 2 && form != 3) return AF_NOT_SUPPORTED;
  int k[2];
  int rc = AF_IGESR_ReadInts(f, 0, 2, k);
  if (rc) return AF_IGESR_Required(rc);
  const int ip = k[0], n = k[1];
  if (ip < 1 || ip > 3 || n < 1 || n >= INT_MAX || !AF_IGESR_CountFits(f, n, ip == 1 ? 2 : 3))
    return AF_UNEXPECTED_VALUE;
  const int dim = polyline ? CurveDimension(pDE) : 3;
  const size_t room = (size_t)n + (form == 63 ? 1 : 0);
  const size_t vec = (!polyline && form == 3) ? 3 * (size_t)n : 0;
  const size_t bytes = polyline ? (room + room * dim) * sizeof(double) + sizeof(AF_NURB)
                                : (3 * (size_t)n + vec) * sizeof(double);
  void *extra;
  AF_IGES_ENTITY_106 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_106>(pDE, bytes, &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  double *knot = nullptr, *pts;
  AF_NURB *nurb = nullptr;
  if (polyline) {
    nurb = CarveNurb(extra, room, room * dim, &knot, &pts);
  } else {
    pts = static_cast<double *>(extra);
    e->count = n;
    e->points = pts;
    if (vec) e->vectors = pts + 3 * (size_t)n;
  }
  double common_z = 0.0;
  if (ip == 1 && (rc = AF_IGESR_NextReals(f, 1, 1, &common_z)) < 0) return AF_IGESR_Drop(pDE, rc);
  for (int i = 0; i < n; i++) {
    double p[6] = {0, 0, common_z, 0, 0, 0};
    const int values = ip == 1 ? 2 : (ip == 2 ? 3 : 6);
    if ((rc = AF_IGESR_NextReals(f, 0, values, p))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    memcpy(pts + (size_t)i * dim, p, (size_t)dim * sizeof(double));
    if (vec && ip == 3) memcpy(e->vectors + 3 * (size_t)i, p + 3, 3 * sizeof(double));
  }
  if (!polyline) return 0;
  int count = n;
  double *first = pts, *last = pts + (size_t)(count - 1) * dim;
  if (count > 1 && AF_PointsCoincide(dim, first, last, AF_EPSILON)) {
    memcpy(last, first, (size_t)dim * sizeof(double));
  } else if (form == 63) {
    memcpy(pts + (size_t)count * dim, first, (size_t)dim * sizeof(double));
    count++;
  }
  for (int i = 0; i < count; i++) knot[i] = i;
  for (int i = 1; i < count - 1; i++) {
    if (!AF_PointsCoincide(dim, pts + (size_t)i * dim, pts + (size_t)(i - 1) * dim, AF_EPSILON)) continue;
    memmove(pts + (size_t)i * dim, pts + (size_t)(i + 1) * dim, (size_t)(count - i - 1) * dim * sizeof(double));
    memmove(knot + i, knot + i + 1, (size_t)(count - i - 1) * sizeof(double));
    count--;
  }
  /* A polyline needs two distinct vertices to be a curve. */
  if (count < 2) return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
  AF_InitNurb(dim, 0, 2, count, pts, knot, nurb);
  e->polyline = nurb;
  if ((rc = AF_RemoveRedundantKnots(nurb)) < 0) return AF_IGESR_Drop(pDE, rc);
  return 0;
}

/* Reads the power-form segments of a 112 into Bezier control points. */
static int AF_IGESR_ReadSplineSegments(AF_IGESR_FILE *f, int dim, int order, int segments, const double *knot,
                              double *cv) {
  AF_CHECK(!(order < 2 || order > 4));
  double B[4][4];
  AF_PowerToBezierMatrix(order - 1, B);
  for (int s = 0; s < segments; s++) {
    const int at = (s + 1) * (order - 1);
    const double h = knot[at] - knot[at - 1];
    double c[12] = {0};
    const int rc = AF_IGESR_NextReals(f, 1, 12, c);
    if (rc) return AF_IGESR_Required(rc);
    for (int x = 0; x < dim; x++) {
      double a[4];
      for (int p = 0; p < 4; p++) a[p] = c[4 * x + p] * pow(h, p);
      for (int k = 0; k < order; k++) {
        double sum = 0.0;
        for (int p = 0; p < order; p++) sum += B[k][p] * a[p];
        cv[(size_t)(s * (order - 1) + k) * dim + x] = sum;
      }
    }
  }
  return 0;
}

/* 112 parametric spline curve. */
static int ReadEntity112(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int ctype = -1, h = -1, ndim = 0, n;
  int rc = AF_IGESR_ReadInt(f, 1, &ctype);
  if (!rc) rc = AF_IGESR_NextInt(f, 1, &h);
  if (!rc) rc = AF_IGESR_NextInt(f, 1, &ndim);
  if (!rc) rc = AF_IGESR_NextInt(f, 0, &n);
  if (rc) return AF_IGESR_Required(rc);
  const int order = ctype == 1 ? 2 : (ctype == 2 ? 3 : 4);
  if (n < 1 || !AF_IGESR_CountFits(f, n, 12)) return AF_UNEXPECTED_VALUE;
  const int dim = CurveDimension(pDE);
  const int cv_count = (order - 1) * n + 1;
  const size_t knots = (size_t)order + cv_count - 2, cvs = (size_t)dim * cv_count;
  void *extra;
  AF_IGES_ENTITY_126 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_126>(pDE, (knots + cvs) * sizeof(double) + sizeof(AF_NURB), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  double *knot, *cv;
  AF_NURB *nurb = CarveNurb(extra, knots, cvs, &knot, &cv);
  if ((rc = AF_IGESR_ReadBreakpoints(f, order, n, knot)) ||
      (rc = AF_IGESR_ReadSplineSegments(f, dim, order, n, knot, cv)))
    return AF_IGESR_Drop(pDE, rc);
  double tp[9] = {0};
  if (AF_IGESR_NextReals(f, 1, 9, tp) >= 0) {
    double *end = cv + (size_t)(cv_count - 1) * dim;
    end[0] = tp[0], end[1] = tp[4];
    if (dim == 3) end[2] = tp[8];
    if (ndim == 2 && dim == 3)
      for (int i = 0; i < cv_count; i++) cv[(size_t)i * 3 + 2] = cv[2];
  }
  int count = cv_count;
  double t0, t1;
  AF_GetKnotDomain(order, count, knot, &t0, &t1);
  if (AF_IGESR_CheckKnotVector(order, count, knot) &&
      (rc = AF_IGESR_TrimToParamRange(t0, t1, dim, order, &count, &knot, &cv)))
    return AF_IGESR_Drop(pDE, rc);
  AF_InitNurb(dim, 0, order, count, cv, knot, nurb);
  e->nurb = nurb;
  if ((rc = AF_RemoveRedundantKnots(nurb)) < 0) return AF_IGESR_Drop(pDE, rc);
  return 0;
}

/* 126 rational B-spline curve. */
static int ReadEntity126(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int km[2], prop[4] = {0, 0, 0, 0};
  int rc = AF_IGESR_ReadInts(f, 0, 2, km);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  if (!rc) rc = AF_IGESR_ReadInts(f, 1, 4, prop);
  if (rc) return AF_IGESR_Required(rc);
  if (km[0] < 1 || km[1] < 1 || km[0] >= INT_MAX || km[1] >= INT_MAX) return AF_UNEXPECTED_VALUE;
  const int cv_count = km[0] + 1, order = km[1] + 1;
  if (!AF_IGESR_SaneSpline(order, cv_count) || !AF_IGESR_CountFits(f, cv_count, 4)) return AF_UNEXPECTED_VALUE;
  const int dim = CurveDimension(pDE);
  int is_rat = (prop[2] == 0 || prop[2] == 1) ? 1 - prop[2] : 1;
  const size_t knots = (size_t)order + cv_count - 2, cvs = (size_t)(dim + 1) * cv_count;
  void *extra;
  AF_IGES_ENTITY_126 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_126>(pDE, (knots + cvs) * sizeof(double) + sizeof(AF_NURB), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  double *knot, *cv;
  AF_NURB *nurb = CarveNurb(extra, knots, cvs, &knot, &cv);
  if ((rc = AF_IGESR_ReadKnotsAndWeights(f, order, cv_count, knot)))
    return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
  int all_equal = 1;
  for (int i = 0; i < cv_count; i++) {
    double w = 1.0;
    if ((rc = AF_IGESR_NextReals(f, 1, 1, &w))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    cv[(size_t)i * (dim + 1) + dim] = w;
    if (w != cv[dim]) all_equal = 0;
  }
  if (is_rat && all_equal) is_rat = 0;
  const int stride = dim + is_rat;
  for (int i = 0; i < cv_count; i++) {
    double p[3];
    if ((rc = AF_IGESR_NextReals(f, 0, 3, p))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    double *q = cv + (size_t)i * stride;
    if (is_rat) {
      const double w = q[dim];
      for (int c = 0; c < dim; c++) q[c] = p[c] * w;
    } else {
      memcpy(q, p, (size_t)dim * sizeof(double));
    }
  }
  int count = cv_count;
  double range[2];
  AF_GetKnotDomain(order, count, knot, range, range + 1);
  const double t0 = range[0], t1 = range[1];
  if ((rc = AF_IGESR_NextReals(f, 1, 2, range)) < 0) return AF_IGESR_Drop(pDE, rc);
  if (AF_IGESR_CheckKnotVector(order, count, knot) || range[0] > t0 || range[1] < t1) {
    rc = AF_IGESR_TrimToParamRange(range[0], range[1], stride, order, &count, &knot, &cv);
    if (rc) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
  }
  AF_InitNurb(dim, is_rat, order, count, cv, knot, nurb);
  e->nurb = nurb;
  if ((rc = AF_RemoveRedundantKnots(nurb)) < 0) return AF_IGESR_Drop(pDE, rc);
  if (prop[0] && !AF_IGESR_AtRecordDelimiter(f) && (rc = AF_IGESR_NextReals(f, 1, 3, nullptr)) < 0)
    return AF_IGESR_Drop(pDE, rc);
  return 0;
}

/* The reader of an entity type: the curves here, then the surfaces and
 * the solids of their own files; null for a type the reader does not
 * read. */
static AF_IGESR_ENTITY_READER ReaderOf(int type) {
  switch (type) {
    case 0:
    case 100: return ReadEntity100;
    case 102: return ReadEntity102;
    case 104: return ReadEntity104;
    case 110: return ReadEntity110;
    case 116:
    case 123: return ReadEntity116;
    case 124: return ReadEntity124;
    case 130: return ReadEntity130;
    case 106: return ReadEntity106;
    case 112: return ReadEntity112;
    case 126: return ReadEntity126;
    default: break;
  }
  const AF_IGESR_ENTITY_READER surface = AF_IGESR_SurfaceReader(type);
  return surface ? surface : AF_IGESR_SolidReader(type);
}

/* Sets the record's placement from the transformation its entry names: a
 * transformation matrix (124), read first with its own placement.  A
 * pointer to any other entity is ignored with a warning: IGES places
 * entities by matrices only, and following any entity would let every
 * placement field of a file re-read one large entity.  A failure leaves
 * the identity. */
static void SetPlacement(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  AF_IGES_DE *xde = nullptr;
  if (AF_IGESR_BadDEPointer(f, pDE->xform_pointer) || AF_IGESR_GetDE(f, pDE->xform_pointer, &xde))
    return;
  if (xde->type != 124) {
    AF_IGESR_Warning(f, 1,
                     "Entity (DE %d) names entity (DE %d) of type %d as its transformation; only a "
                     "transformation matrix (124) can place an entity.  Placement ignored.",
                     pDE->sequence_number, xde->sequence_number, xde->type);
    return;
  }
  void *x = nullptr;
  if (AF_IGESR_GetEntity(f, xde, &x) < 0 || !x || !pDE->pEntity) return;
  AF_XFORM &placement = *static_cast<AF_XFORM *>(pDE->pEntity);
  const AF_IGES_ENTITY_124 *m = static_cast<const AF_IGES_ENTITY_124 *>(x);
  AF_MultiplyXform(m->xform, m->matrix, placement);
}

/* Locates the entity's P data, checks that they belong to the entry and
 * runs the reader of its type.  *type gets the type read; *dispatched is
 * set once the type has passed its checks. */
static int ReadParameters(AF_IGESR_FILE *f, AF_IGES_DE *pDE, int *type, int *dispatched) {
  *type = 0;
  *dispatched = 0;
  const long long p_records = (f->file_size - f->P_offset) / f->record_length;
  if ((long long)pDE->pdata > p_records) return AF_UNEXPECTED_VALUE;
  const long long offset = (long long)f->P_offset + (long long)(pDE->pdata - 1) * f->record_length;
  if (offset > LONG_MAX || fseek(f->pFile, (long)offset, SEEK_SET) != 0) return AF_UNABLE_TO_SEEK;
  f->section = 'P';
  int rc = AF_IGESR_ReadLine(f);
  if (!rc) rc = AF_IGESR_ReadInt(f, 0, type);
  if (rc) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGESR_GetEntity: Failed to read P section entity type");
    return rc;
  }
  if (*type != pDE->type) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGESR_GetEntity: P section entity type != DE entity type");
    return -1;
  }
  if (f->line_DE_pointer != pDE->sequence_number) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGESR_GetEntity: P section DE pointer != DE sequence number");
    return -2;
  }
  if (*type != 0 && (rc = AF_IGESR_SkipParamDelimiter(f))) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s",
             "AF_IGESR_GetEntity: Failed to find a comma after P section entity type");
    return rc;
  }
  *dispatched = 1;
  const AF_IGESR_ENTITY_READER reader = ReaderOf(*type);
  if (!reader) return (*type >= 101 && *type <= 999) ? AF_NOT_SUPPORTED : AF_ILLEGAL_INPUT;
  f->entity_depth++;
  rc = reader(f, pDE);
  f->entity_depth--;
  return rc;
}

/* Reads the entity of pDE into a record that hangs on the entry, and sets
 * *ppEntity to it.  Every entity is parsed at most once per file: a record
 * is kept, a failure is remembered (but for AF_OUT_OF_MEMORY, which a later
 * call may overcome), and a reference back to an entity whose parameters
 * are still being read fails, so that no reader's record is allocated
 * twice.  Results as in af.h. */
int AF_IGESR_GetEntity(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE, void **ppEntity) {
  AF_CHECK(!(!ppEntity));
  *ppEntity = nullptr;
  AF_CHECK(!(!pIGESRfile || !pDE));
  AF_CHECK(!(pDE->pdata < 1));
  AF_CHECK(!(pDE->sequence_number < 1));
  AF_IGESR_FILE *f = pIGESRfile;
  if (pDE->pEntity) {
    *ppEntity = pDE->pEntity;
    return 0;
  }
  if (pDE->read_state == AF_IGES_READ_FAILED) return pDE->read_rc;
  if (pDE->read_state == AF_IGES_READING) {
    AF_Error(AF_REPORT_FILE, __LINE__, "AF_IGESR_GetEntity: entity (DE %d) refers back to itself",
             pDE->sequence_number);
    return AF_UNEXPECTED_VALUE;
  }
  if (f->record_length < 81 || f->entity_depth >= AF_IGESR_MAX_ENTITY_DEPTH) return AF_UNEXPECTED_VALUE;
  const int outer_pointer = f->entity_pointer;
  f->entity_pointer = pDE->sequence_number;
  pDE->read_state = AF_IGES_READING;
  int type, dispatched;
  const int rc = ReadParameters(f, pDE, &type, &dispatched);
  pDE->read_state = 0;
  f->entity_pointer = outer_pointer;
  if (!pDE->pEntity && rc != AF_OUT_OF_MEMORY) {
    pDE->read_state = AF_IGES_READ_FAILED;
    pDE->read_rc = rc;
  }
  const char *remark = nullptr;
  if (pDE->pEntity && rc == AF_NOT_SUPPORTED) remark = "Read entity but return code = AF_NOT_SUPPORTED.";
  else if (rc) remark = "Failed to read entity.";
  else if (!pDE->pEntity) remark = "Failed to read entity but return code = AF_SUCCESS.";
  if (remark && dispatched)
    AF_Error(AF_REPORT_FILE, __LINE__, "AF_IGESR_GetEntity:\n     type = %d  DE ptr = %d  rc = %s  %s\n",
             type, pDE->sequence_number, AF_ReturnCodeName(rc), remark);
  if (pDE->pEntity && pDE->xform_pointer >= 1) {
    f->entity_depth++;
    SetPlacement(f, pDE);
    f->entity_depth--;
  }
  *ppEntity = pDE->pEntity;
  return rc;
}
