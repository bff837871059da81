// gi_flatsrf.cpp: the command flatsrf, the flat pattern of the ruled strip
// between two rails: the strip divided into triangles at equal arc-length
// steps, laid down in the XY plane edge to edge with their side lengths
// kept, and drawn as two profile curves and the two end rulings.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_curve.h"
#include "ag/ag_srf_spec.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_planar.h"
#include "gi/gi_services.h"

// Tolerances of the arc-length midpoint, the samples and the circle
// meetings.
static const double GI_FLAT_MID_TOL = 0.001;
static const double GI_FLAT_SAMPLE_TOL = 0.0001;
static const double GI_FLAT_CIRCLE_TOL = 0.0001;

// The sign of the cross product (b - a) x (p - a) in the XY plane: 1 when p lies left of the line
// from a to b, -1 when right, 0 when on it. With a = (0, 0), b = (1, 0) and p = (0, 1), v is 1.
// The test has no tolerance, so a nearly collinear point still gets a side.
int32_t GI_TriangleSide(const double a[2], const double b[2], const double p[2]) {
  const double v = p[0] * (a[1] - b[1]) + p[1] * (b[0] - a[0]) + (b[1] * a[0] - a[1] * b[0]);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Frees the two arrays, not the struct itself, and zeroes the struct so that a second call does no
// harm. The struct must have been zeroed or filled beforehand, since its pointers go straight to
// free.
void GI_FreeNurbArraysIfSet(AF_NURB *n) {
  if (!n) return;
  free(n->cv);
  free(n->knot);
  memset(n, 0, sizeof *n);
}

int32_t GI_FlatsrfRailsToNurbs(AG_OB *const objects[2], AF_NURB rails[2]) {
  // Both rails are cleared before the first conversion can fail, because Flatsrf frees both of
  // them whatever the outcome and declares them without initial values.
  memset(rails, 0, 2 * sizeof *rails);
  for (int r = 0; r < 2; r++) {
    AG_SPLINE *bs = NULL;
    if (ag_ob_to_bs(objects[r], &bs) < 0 || !bs) return -1;
    const int rc = AF_ConvertAG_SPLINEToNurb(bs, &rails[r]);
    // The spline is just a stepping stone to the NURB, so it is deleted before the conversion
    // result is looked at; testing rc first would leak it on failure.
    AG_OB *o = bs;
    ag_ob_delete(&o);
    if (rc != 0) return -1;
  }
  return 0;
}

// Makes each rail start at the end nearer its pick, measured by arc length, so that equal sample
// numbers on the two rails face each other. With the halfway parameter at 4, a pick that lands at
// 7 reverses the rail, while one at 2, or exactly at 4, leaves it alone.
int32_t GI_FlatsrfOrientRails(AF_NURB rails[2], const double picks[2][3]) {
  for (int r = 0; r < 2; r++) {
    double t0, t1, mid = 0, near;
    int rc = AF_GetNurbDomain(&rails[r], &t0, &t1);
    if (rc != 0) return rc;
    near = t0;
    if ((rc = AF_ArcLengthPointOnNurb(&rails[r], t0, t1, 0.5, GI_FLAT_MID_TOL, &mid, NULL)) < 0) return rc;
    if ((rc = AF_EvNurbClosestPoint(0, &rails[r], t0, t1, picks[r], &near)) < 0) return rc;
    if (mid < near && (rc = AF_ReverseNurb(&rails[r])) != 0) return rc;
  }
  return 0;
}

// Offers twice the larger (order - 1) * spans of the two rails as the default count. A rail of
// order 4 with 5 spans gives 15 and one of order 2 with 1 span gives 1, so 30 is offered.
int32_t GI_FlatsrfDivisions(const AF_NURB rails[2], int32_t *count) {
  int32_t most = 0;
  for (int r = 0; r < 2; r++) {
    const int spans = AF_GetKnotSpanCount(rails[r].order, rails[r].cv_count, rails[r].knot);
    if (spans < 1) return -1;
    const int32_t n = (rails[r].order - 1) * spans;
    most = n > most ? n : most;
  }
  double n = 2.0 * most;
  // n carries the default in and the answer out. The cast below drops a fraction, and the negated
  // range test in front of it also rejects a NaN.
  const int32_t r = GI_GetNumber("Number of divisions", GI_BOUND_INCLUSIVE, 2.0, GI_BOUND_NONE, 0.0, 0, 1, 1, &n);
  if (r != 0) return r;
  // The points of a rail are counted in an int: n + 1 must fit.
  if (!(n >= 2.0 && n < (double)INT32_MAX)) return -1;
  *count = (int32_t)n;
  return 0;
}

// On success the caller owns both parameter arrays and must free them; on failure both are NULL
// again. Fewer than three points, that is fewer than two divisions, are refused.
int32_t GI_FlatsrfSampleRails(const AF_NURB rails[2], int32_t points, double *params[2]) {
  params[0] = params[1] = NULL;
  if (points < 3) return -1;
  const size_t n = (size_t)points;
  if (n > SIZE_MAX / sizeof(double)) return -1;
  double *s = (double *)malloc(n * sizeof(double));
  params[0] = (double *)malloc(n * sizeof(double));
  params[1] = (double *)malloc(n * sizeof(double));
  int32_t rc = s && params[0] && params[1] ? 0 : -1;
  if (rc == 0) {
    const double step = 1.0 / (double)(points - 1);
    s[0] = 0.0;
    for (size_t i = 1; i < n; i++) s[i] = s[i - 1] + step;
    // Repeated adding of step gathers rounding error, so the last fraction is set to exactly 1 to
    // land on the rail's end. Five points give 0, 0.25, 0.5, 0.75 and 1.
    s[n - 1] = 1.0;
    for (int r = 0; r < 2 && rc == 0; r++) {
      double t0, t1;
      AF_GetNurbDomain(&rails[r], &t0, &t1);
      // Both rails are sampled at the same fractions s, so entry i of one array pairs with entry i
      // of the other as the two ends of a ruling.
      if (AF_ArcLengthPointsOnNurb(&rails[r], t0, t1, points, s, GI_FLAT_SAMPLE_TOL, params[r], NULL) < 0) rc = -1;
    }
  }
  free(s);
  if (rc != 0) {
    free(params[0]);
    free(params[1]);
    params[0] = params[1] = NULL;
  }
  return rc;
}

static double Dist3(const double a[3], const double b[3]) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The flat point at distance ra from pa and rb from pb, to the left of
// pa -> pb.  Returns 0, or -1 when the circles do not meet.
static int32_t LayPoint(const double pa[3], double ra, const double pb[3], double rb, double out[3]) {
  double p1[2], p2[2];
  const int n = ag_x_cir_cir2d(pa, ra, pb, rb, GI_FLAT_CIRCLE_TOL, p1, p2);
  if (n == 1) {
    out[0] = p1[0];
    out[1] = p1[1];
  } else if (n == 2) {
    // The two meetings mirror each other across pa -> pb. Taking the left one each time keeps the
    // strip unrolling forward instead of folding back over the triangle before it. For pa = (0,
    // 0), pb = (4, 0), ra = 3 and rb = 5 they are (0, 3) and (0, -3), and (0, 3) is taken.
    const double *q = GI_TriangleSide(pa, pb, p1) == -1 ? p2 : p1;
    out[0] = q[0];
    out[1] = q[1];
  } else {
    return -1;
  }
  out[2] = 0.0;
  return 0;
}

// Interpolates the flat points and adds the curve; a failed profile is
// skipped.
static void AddProfile(const double (*pts)[3], int32_t count) {
  AF_INTERP_INPUT in;
  memset(&in, 0, sizeof in);
  in.dim = 3;
  in.stride = 3;
  in.count = count;
  in.P = &pts[0][0];
  in.uniformity = 1.0;
  in.method[0] = in.method[1] = 2;
  AF_NURB c;
  memset(&c, 0, sizeof c);
  AG_SPLINE *bs = NULL;
  if (AF_InterpolateNurb(&in, &c) == 0 && AF_ConvertNurbToAG_SPLINE(&c, &bs) == 0 && bs) {
    AG_OB *o = bs;
    GI_AddObject(&o, 0);
  }
  // c was zeroed before the interpolation, so this is also right when that failed without filling
  // it.
  GI_FreeNurbArraysIfSet(&c);
}

static void AddRuling(const double a[3], const double b[3]) {
  AG_OB *line = ag_bld_line_bs(a, b, 3);
  if (line) GI_AddObject(&line, 0);
}

// Each quad between neighbouring rulings is split along the diagonal from A[i] to B[i - 1]. The
// first triangle fixes a[i] from the flat points a[i - 1] and b[i - 1], the second fixes b[i] from
// a[i] and b[i - 1]. The lengths kept are the straight 3D distances between samples, not arc
// lengths. A triangle that cannot be laid ends the work with -1.
int32_t GI_FlatsrfUnroll(const AF_NURB rails[2], int32_t points, double *const params[2]) {
  const size_t n = (size_t)points;
  if (points < 2 || n > SIZE_MAX / (4 * sizeof(double[3]))) return -1;
  double(*A)[3] = (double(*)[3])malloc(n * sizeof *A);
  double(*B)[3] = (double(*)[3])malloc(n * sizeof *B);
  double(*a)[3] = (double(*)[3])calloc(n, sizeof *a);
  double(*b)[3] = (double(*)[3])calloc(n, sizeof *b);
  int32_t rc = A && B && a && b ? 0 : -1;
  for (size_t i = 0; i < n && rc == 0; i++)
    if (AF_EvNurbPoint(&rails[0], 0, params[0][i], A[i]) < 0 || AF_EvNurbPoint(&rails[1], 0, params[1][i], B[i]) < 0)
      rc = -1;
  const double tol2 = AG_TOL_DIST * AG_TOL_DIST;
  if (rc == 0) {
    // The calloc leaves a[0] at the origin, so this one coordinate lays the first ruling along +X
    // with its true length.
    b[0][0] = Dist3(A[0], B[0]);
    for (size_t i = 1; i < n && rc == 0; i++) {
      // Where the rails meet, as at the tip of a cone, the ruling has no length and two circles
      // about one centre cannot fix a point. The next point is then placed straight up in Y by its
      // edge length.
      if (AF_PointsCoincide(2, a[i - 1], b[i - 1], tol2)) {
        memcpy(a[i], a[i - 1], sizeof a[i]);
        a[i][1] += Dist3(A[i], A[i - 1]);
      } else {
        rc = LayPoint(a[i - 1], Dist3(A[i], A[i - 1]), b[i - 1], Dist3(A[i], B[i - 1]), a[i]);
      }
      if (rc != 0) break;
      // The same case for the second triangle: its base runs from a[i] to b[i - 1] and may have
      // shrunk to a point.
      if (AF_PointsCoincide(2, a[i], b[i - 1], tol2)) {
        memcpy(b[i], b[i - 1], sizeof b[i]);
        b[i][1] += Dist3(A[i], B[i]);
      } else {
        rc = LayPoint(a[i], Dist3(A[i], B[i]), b[i - 1], Dist3(B[i], B[i - 1]), b[i]);
      }
    }
  }
  if (rc == 0) {
    // Drawing waits until the whole strip is laid, so a failure part way leaves no half pattern in
    // the model.
    AddProfile(a, points);
    AddProfile(b, points);
    AddRuling(a[0], b[0]);
    AddRuling(a[n - 1], b[n - 1]);
  }
  free(A);
  free(B);
  free(a);
  free(b);
  return rc;
}

static int32_t Flatsrf(void) {
  AG_OB *objects[2] = {NULL, NULL};
  double picks[2][3];
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose Rail Curve (near start)";
  go.kinds = 1;
  go.min_count = go.max_count = 2;
  go.objects = (void **)objects;
  go.points = picks;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count != 2) return 0;
  AF_NURB rails[2];
  int32_t count = 0;
  double *params[2] = {NULL, NULL};
  // The order matters: reversing a rail must come before it is sampled, and count divisions need
  // count + 1 points. The chain stops at the first failure, and params then still holds NULL,
  // which the frees below accept.
  int32_t ok = GI_FlatsrfRailsToNurbs(objects, rails) == 0 && GI_FlatsrfOrientRails(rails, picks) == 0 &&
               GI_FlatsrfDivisions(rails, &count) == 0 && GI_FlatsrfSampleRails(rails, count + 1, params) == 0;
  if (ok) ok = GI_FlatsrfUnroll(rails, count + 1, params) == 0;
  free(params[0]);
  free(params[1]);
  GI_FreeNurbArraysIfSet(&rails[0]);
  GI_FreeNurbArraysIfSet(&rails[1]);
  return ok;
}

int32_t GI_FlatsrfCommand(void) {
  GI_BeginAction();
  const int32_t done = Flatsrf();
  // The message appears for a failed computation as well as for a pick or prompt the user ended.
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
