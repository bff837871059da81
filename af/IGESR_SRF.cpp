/* IGESR_SRF.cpp: IGES surface entities: planes, spline and B-spline
 * surfaces, ruled, revolved, tabulated and offset surfaces, boundaries,
 * curves on surfaces, bounded and trimmed surfaces and the CSG primitive
 * surfaces. */
#define AF_REPORT_FILE AF_IGESR_SOURCE

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "igesr_internal.h"

/* Half size of the square that stands for a plane. */
static const double kPlaneMinHalfSize = 1.0;
// Clamping s to this size keeps the corners finite even when the origin or the model's largest
// coordinate is huge.
static const double kPlaneMaxHalfSize = 1e10;

/* Fills the plane record of 108 and 190 and its square surface. */
static int AF_IGESR_MakePlaneRecord(AF_IGESR_FILE *f, AF_IGES_DE *pDE, int bounding_curve,
                           const double origin[3], const double frame[9], const double equation[4]) {
  // Record, control points, knots and surface share one allocation. The extra area holds 12
  // doubles of net, 4 doubles of knots, then the AF_NURB_SRF; the size asked for here and the
  // pointer steps below must change together.
  void *extra;
  const size_t cv_bytes = 12 * sizeof(double), knot_bytes = 4 * sizeof(double);
  AF_IGES_PLANE *e = AF_IGESR_NewEntity<AF_IGES_PLANE>(pDE, cv_bytes + knot_bytes + sizeof(AF_NURB_SRF), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->frame, frame, sizeof e->frame);
  memcpy(e->origin, origin, sizeof e->origin);
  memcpy(e->equation, equation, sizeof e->equation);
  e->bounding_curve = bounding_curve;
  // The square is centred on origin, so its half size starts with the distance back to the world
  // origin. A point whose coordinates are at most m lies within sqrt(3) m of the world origin,
  // which 2 m covers. Origin (0,0,5) with a largest coordinate of 10 gives s = 5 + 20 = 25.
  double s = AF_VectorLength(3, origin) + 2.0 * f->max_coordinate;
  // The negated test also catches a NaN, which a plain s < minimum would let through.
  if (!(s >= kPlaneMinHalfSize)) s = kPlaneMinHalfSize;
  if (s > kPlaneMaxHalfSize) s = kPlaneMaxHalfSize;
  double *cv = static_cast<double *>(extra), *knot = cv + 12;
  AF_NURB_SRF *srf = reinterpret_cast<AF_NURB_SRF *>(knot + 4);
  // i moves along the frame's X and j along its Y, with j running fastest: the first corner is
  // origin - sX - sY, the second origin - sX + sY.
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int c = 0; c < 3; c++)
        cv[(i * 2 + j) * 3 + c] = origin[c] + (i ? s : -s) * frame[c] + (j ? s : -s) * frame[3 + c];
  // An order 2 direction with 2 control points has order + cv_count - 2 = 2 knots. The domain -s
  // to s makes a surface parameter equal to the distance from origin along a unit frame axis.
  knot[0] = knot[2] = -s;
  knot[1] = knot[3] = s;
  srf->dim = 3, srf->is_rat = 0;
  srf->order[0] = srf->order[1] = 2;
  srf->cv_count[0] = srf->cv_count[1] = 2;
  srf->knot[0] = knot, srf->knot[1] = knot + 2, srf->cv = cv;
  e->srf = srf;
  return 0;
}

/* 108 plane a x + b y + c z = d. */
static int ReadEntity108(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double abcd[4];
  int rc = AF_IGESR_ReadReals(f, 0, 4, abcd);
  if (rc) return AF_IGESR_Required(rc);
  // The curve pointer and the display point are optional. Whatever the record leaves out keeps the
  // zeros set here, and only a negative code counts as failure.
  int curve = 0;
  double display[3] = {0.0, 0.0, 0.0};
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    rc = AF_IGESR_NextInt(f, 1, &curve);
    if (rc == 0 && !AF_IGESR_AtRecordDelimiter(f)) rc = AF_IGESR_NextReals(f, 1, 3, display);
    if (rc < 0) return rc;
  }
  // The file has d on the right-hand side while the stored equation is a x + b y + c z + d = 0,
  // hence the sign change: z = 5 arrives as 0,0,1,5 and is kept as 0,0,1,-5. The coefficients keep
  // the scale of the file; only the frame's normal is made unit length.
  const double equation[4] = {abcd[0], abcd[1], abcd[2], -abcd[3]};
  double frame[9];
  // A normal that has no direction, such as 0,0,0, cannot define a plane and ends the read before
  // the frame is built.
  if (AF_UnitVector(3, abcd, frame + 6) != 0) return AF_UNEXPECTED_VALUE;
  AF_GetPerpendicularPair(frame + 6, frame, frame + 3);
  double origin[3];
  // The display point need not lie exactly on the plane, so its projection becomes the origin.
  // Without a display point this projects the world origin.
  AF_ProjectPointToPlane(equation, display, origin);
  return AF_IGESR_MakePlaneRecord(f, pDE, curve, origin, frame, equation);
}

/* Trims one direction of a net when its knots have a defect or the range
 * does not cover the domain.  dir 1 works on the transposed net. */
static int TrimSurfaceDirection(AF_NURB_SRF *s, int dir, double t0, double t1, int force) {
  // Doubles per control point as the net is packed now. is_rat must already have its final value
  // when this is called, or the rows would be cut at the wrong places.
  const int stride = 3 + s->is_rat;
  double d0, d1;
  AF_GetKnotDomain(s->order[dir], s->cv_count[dir], s->knot[dir], &d0, &d1);
  const int defect = AF_IGESR_CheckKnotVector(s->order[dir], s->cv_count[dir], s->knot[dir]);
  // A range that reaches past the domain on both sides asks for no cut, so sound knots are then
  // left untouched. force runs the trim regardless of this test.
  if (!defect && !force && t0 <= d0 && t1 >= d1) return 0;
  const int other = s->cv_count[1 - dir];
  // Direction 0 is the slow index of the net, so a whole row of the other direction can pass for
  // one control point of stride * other doubles. The curve trim then works in place: a rational
  // net with 5 points across is a curve of dimension 20.
  if (dir == 0)
    return AF_IGESR_TrimToParamRange(t0, t1, stride * other, s->order[0], &s->cv_count[0],
                                     &s->knot[0], &s->cv);
  const size_t total = (size_t)s->cv_count[0] * s->cv_count[1] * stride;
  double *t = static_cast<double *>(malloc(total * sizeof(double)));
  if (!t) {
    AF_REPORT_NO_MEMORY(t);
    return AF_OUT_OF_MEMORY;
  }
  // Transposing makes direction 1 the slow index, so that the same curve trim can be used on it.
  int rc = AF_TransposeMatrix(s->cv_count[0], s->cv_count[1], stride * sizeof(double), s->cv, t);
  // The trim takes the address of the pointer and may move it; t keeps the start of the block for
  // free().
  double *tc = t;
  if (!rc)
    rc = AF_IGESR_TrimToParamRange(t0, t1, stride * s->cv_count[0], s->order[1],
                                   &s->cv_count[1], &s->knot[1], &tc);
  // cv_count[1] is read again here because the trim may have changed it. The transposed rows go
  // back to s->cv, which stays inside the entity's own block.
  if (!rc) rc = AF_TransposeMatrix(s->cv_count[1], s->cv_count[0], stride * sizeof(double), tc, s->cv);
  free(t);
  return rc;
}

/* Carves the extra area of a spline surface entity: both knot vectors, the
 * net of stride doubles per cv and the surface record. */
static AF_NURB_SRF *MallocSurfaceEntity(AF_IGESR_FILE *f, AF_IGES_DE *pDE, const int order[2],
                                        const int cv_count[2], int stride, int *rc) {
  // The products are formed in long long because two valid int counts can overflow an int when
  // multiplied.
  const long long cvs = (long long)cv_count[0] * cv_count[1];
  // Each direction stores order + cv_count - 2 knots. A bicubic net of 4 by 5 points needs 6 + 7 =
  // 13.
  const long long knots = (long long)order[0] + cv_count[0] - 2 + order[1] + cv_count[1] - 2;
  *rc = AF_UNEXPECTED_VALUE;
  // The count is checked against the file before memory is requested, so a damaged count is
  // reported as an unexpected value and not as a failed allocation.
  if (!AF_IGESR_CountFits(f, cvs, 3)) return nullptr;
  const size_t doubles = (size_t)(knots + cvs * stride);
  void *extra;
  // The extra area is laid out as knots of direction 0, knots of direction 1, net, surface record.
  // The pointers in the surface point into this block and must not be freed on their own. Code for
  // AF_IGES_ENTITY_128 can also use a 114 record, since both are built here.
  AF_IGES_ENTITY_128 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_128>(pDE, doubles * sizeof(double) + sizeof(AF_NURB_SRF), &extra);
  *rc = AF_OUT_OF_MEMORY;
  if (!e) return nullptr;
  double *d = static_cast<double *>(extra);
  AF_NURB_SRF *s = reinterpret_cast<AF_NURB_SRF *>(d + doubles);
  s->dim = 3;
  for (int k = 0; k < 2; k++) s->order[k] = order[k], s->cv_count[k] = cv_count[k];
  s->knot[0] = d;
  s->knot[1] = d + order[0] + cv_count[0] - 2;
  s->cv = d + knots;
  e->srf = s;
  *rc = 0;
  return s;
}

/* 114 parametric spline surface: bicubic (or lower) patches in power form. */
static int ReadEntity114(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  // k[2] and k[3] are the numbers of patches in u and v. k[0] is the spline type, from which only
  // the degree is taken.
  int k[4];
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return AF_IGESR_Required(rc);
  const int M = k[2], N = k[3];
  // Types 1 and 2 are linear and quadratic; any other value is read as cubic, the highest degree
  // the 4 by 4 coefficients can hold.
  const int degree = k[0] == 1 ? 1 : (k[0] == 2 ? 2 : 3);
  // A patch takes 48 numbers: 16 coefficients for each of x, y and z.
  if (M < 1 || N < 1 || !AF_IGESR_CountFits(f, (long long)M * N, 48)) return AF_UNEXPECTED_VALUE;
  const int order[2] = {degree + 1, degree + 1};
  // Neighbouring patches share their border points, so M patches need degree * M + 1: two cubic
  // patches give 7, not 8.
  const int cv_count[2] = {degree * M + 1, degree * N + 1};
  AF_NURB_SRF *s = MallocSurfaceEntity(f, pDE, order, cv_count, 3, &rc);
  if (!s) return rc;
  // The knot room is degree * (M + 1), so each of the M + 1 breakpoints fills degree equal knots.
  // The span lengths below rely on that layout. From here on the entity exists, so errors leave
  // through AF_IGESR_Drop.
  if ((rc = AF_IGESR_ReadBreakpoints(f, order[0], M, s->knot[0])) ||
      (rc = AF_IGESR_ReadBreakpoints(f, order[1], N, s->knot[1])))
    return AF_IGESR_Drop(pDE, rc);
  double B[4][4];
  AF_PowerToBezierMatrix(degree, B);
  const int n1 = cv_count[1];
  for (int i = 0; i < M; i++) {
    // The file lists N + 1 patches for each u step, the last of them without meaning. It is
    // skipped just before the next step starts; the one after the final step, and the extra row
    // that follows, are simply not read.
    if (i > 0)
      for (int skip = 0; skip < 48; skip++)
        if ((rc = AF_IGESR_NextReals(f, 0, 1, nullptr))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    // Breakpoint i + 1 minus breakpoint i: the first index is the first knot of the next group,
    // the second the last knot of this one. For cubics and i = 0 that is knot[3] - knot[2].
    const double hu = s->knot[0][(i + 1) * degree] - s->knot[0][(i + 1) * degree - 1];
    for (int j = 0; j < N; j++) {
      double c[48];
      if ((rc = AF_IGESR_NextReals(f, 0, 48, c))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
      const double hv = s->knot[1][(j + 1) * degree] - s->knot[1][(j + 1) * degree - 1];
      for (int x = 0; x < 3; x++) {
        double *cc = c + 16 * x;  /* coefficient 4a + b multiplies u^b v^a */
        // The polynomial runs over 0 to hu and 0 to hv, while the Bezier matrix expects 0 to 1.
        // Substituting u = hu * s multiplies the u^b coefficient by hu^b: a coefficient 2 of u^2
        // on a span of 3 becomes 18.
        for (int a = 0; a < 4; a++)
          for (int b = 0; b < 4; b++) cc[4 * a + b] *= pow(hu, b) * pow(hv, a);
        // The matrix is applied once per direction to turn power coefficients into Bezier points.
        // Coefficients above the degree do not enter the sums.
        for (int ku = 0; ku <= degree; ku++)
          for (int lv = 0; lv <= degree; lv++) {
            double sum = 0.0;
            for (int b = 0; b <= degree; b++)
              for (int a = 0; a <= degree; a++) sum += B[ku][b] * B[lv][a] * cc[4 * a + b];
            // Border points are written by both patches and the later patch wins. With cubics, row
            // 3 is written by i = 0, ku = 3 and again by i = 1, ku = 0.
            s->cv[((size_t)(i * degree + ku) * n1 + (j * degree + lv)) * 3 + x] = sum;
          }
      }
    }
  }
  for (int dir = 0; dir < 2; dir++) {
    // The range handed to the trim is the full domain, so nothing is meant to be cut off; the call
    // is forced only when the knot check finds a defect.
    double t0, t1;
    AF_GetKnotDomain(s->order[dir], s->cv_count[dir], s->knot[dir], &t0, &t1);
    if (AF_IGESR_CheckKnotVector(s->order[dir], s->cv_count[dir], s->knot[dir]) &&
        (rc = TrimSurfaceDirection(s, dir, t0, t1, 1)))
      return AF_IGESR_Drop(pDE, rc);
  }
  return 0;
}

/* 118 ruled surface. */
static int ReadEntity118(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0 && pDE->form != 1) return AF_NOT_SUPPORTED;
  int k[4];
  const int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return AF_IGESR_Required(rc);
  if (AF_IGESR_BadDEPointer(f, k[0]) || AF_IGESR_BadDEPointer(f, k[1])) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_118 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_118>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  // The curves stay directory pointers and are not loaded here; only the range of the pointers has
  // been checked.
  e->curve1 = k[0], e->curve2 = k[1], e->direction_flag = k[2], e->developable_flag = k[3];
  // Form 0 matches points of the two curves by equal relative arc length, form 1 by equal relative
  // parameter.
  e->arc_length = pDE->form == 0;
  return 0;
}

/* 120 surface of revolution: the axis must be a line, copied as written. */
static int ReadEntity120(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[2];
  double angles[2];
  int rc = AF_IGESR_ReadInts(f, 0, 2, k);
  if (!rc) rc = AF_IGESR_NextReals(f, 0, 2, angles);
  if (rc) return AF_IGESR_Required(rc);
  // This check must come before k[0] indexes the directory table.
  if (AF_IGESR_BadDEPointer(f, k[0]) || AF_IGESR_BadDEPointer(f, k[1])) return AF_UNEXPECTED_VALUE;
  // A directory entry takes two lines and is named by the odd number of its first, so halving
  // gives the table index: 1 gives 0, 7 gives 3.
  AF_IGES_DE *axis_de = &f->DE_table[k[0] / 2];
  if (axis_de->type != 110) return AF_UNEXPECTED_VALUE;
  void *axis;
  // The parameters of this record have been read by now, so loading another entity cannot disturb
  // them.
  rc = AF_IGESR_GetEntity(f, axis_de, &axis);
  if (rc < 0 || !axis) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  const AF_IGES_ENTITY_110 *line = static_cast<const AF_IGES_ENTITY_110 *>(axis);
  AF_IGES_ENTITY_120 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_120>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  // The end points are copied, so the record does not depend on the line entity afterwards.
  memcpy(e->axis_start, line->start, sizeof e->axis_start);
  memcpy(e->axis_end, line->end, sizeof e->axis_end);
  e->start_angle = angles[0], e->end_angle = angles[1];
  e->generatrix = k[1];
  return 0;
}

/* 122 tabulated cylinder. */
static int ReadEntity122(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int directrix;
  double end[3];
  int rc = AF_IGESR_ReadInt(f, 0, &directrix);
  if (!rc) rc = AF_IGESR_NextReals(f, 0, 3, end);
  if (rc) return AF_IGESR_Required(rc);
  if (AF_IGESR_BadDEPointer(f, directrix)) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_122 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_122>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->end, end, sizeof end);
  e->directrix = directrix;
  return 0;
}

/* 128 rational B-spline surface. */
static int ReadEntity128(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  // k holds the upper indices of the two control point ranges, then the two degrees. The five
  // properties may be left out and then count as 0.
  int k[4], prop[5] = {0, 0, 0, 0, 0};
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  if (!rc) rc = AF_IGESR_ReadInts(f, 1, 5, prop);
  if (rc) return AF_IGESR_Required(rc);
  // An upper index of INT_MAX is refused because the point count is one more than the index.
  if (k[0] < 1 || k[1] < 1 || k[2] < 1 || k[3] < 1 || k[0] >= INT_MAX || k[1] >= INT_MAX)
    return AF_UNEXPECTED_VALUE;
  const int cv_count[2] = {k[0] + 1, k[1] + 1}, order[2] = {k[2] + 1, k[3] + 1};
  if (!AF_IGESR_SaneSpline(order[0], cv_count[0]) || !AF_IGESR_SaneSpline(order[1], cv_count[1]))
    return AF_UNEXPECTED_VALUE;
  // Four doubles per point are reserved even for a polynomial surface, because the weights come
  // first in the file and are parked in the net before the points are known.
  AF_NURB_SRF *s = MallocSurfaceEntity(f, pDE, order, cv_count, 4, &rc);
  if (!s) return rc;
  // The third property is 0 for rational and 1 for polynomial. Any other value is taken as
  // rational, which leaves the decision to the weights.
  s->is_rat = (prop[2] == 0 || prop[2] == 1) ? 1 - prop[2] : 1;
  // The file lists order + cv_count knots per direction, two more than the order + cv_count - 2
  // slots that s->knot[dir] offers.
  for (int dir = 0; dir < 2; dir++)
    if ((rc = AF_IGESR_ReadKnotsAndWeights(f, order[dir], cv_count[dir], s->knot[dir])))
      return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
  const int n0 = cv_count[0], n1 = cv_count[1];
  const long long total = (long long)n0 * n1;
  int all_equal = 1;
  double first = 1.0;
  for (long long q = 0; q < total; q++) {
    double w = 1.0;
    if ((rc = AF_IGESR_NextReals(f, 1, 1, &w))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    // The file runs the first index fastest, the net the second. With n0 = 4 and n1 = 5, value q =
    // 6 has i = 2, j = 1 and goes to point 2 * 5 + 1 = 11.
    const long long i = q % n0, j = q / n0;
    s->cv[(i * n1 + j) * 4 + 3] = w;
    if (q == 0) first = w;
    else if (w != first) all_equal = 0;
  }
  // Equal weights cancel out, whatever their value, so the surface is stored as polynomial. This
  // has to be settled before the points are read because it fixes the stride.
  if (all_equal) s->is_rat = 0;
  const int stride = 3 + s->is_rat;
  for (long long q = 0; q < total; q++) {
    double p[3];
    if ((rc = AF_IGESR_NextReals(f, 0, 3, p))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    const long long i = q % n0, j = q / n0;
    // With stride 3 the points overwrite the parked weights, which are no longer needed then. With
    // stride 4 each weight already sits in its final place behind its point.
    double *cv = s->cv + (i * n1 + j) * stride;
    const double w = s->is_rat ? cv[3] : 1.0;
    // Rational points are stored in homogeneous form: point (2,0,1) with weight 0.5 becomes 1, 0,
    // 0.5, 0.5.
    for (int c = 0; c < 3; c++) cv[c] = s->is_rat ? p[c] * w : p[c];
  }
  for (int dir = 0; dir < 2; dir++) {
    double range[2];
    // The full domain is the default, so a range missing from the record causes no cut. Only a
    // negative code from the read is an error.
    AF_GetKnotDomain(s->order[dir], s->cv_count[dir], s->knot[dir], range, range + 1);
    rc = AF_IGESR_NextReals(f, 1, 2, range);
    if (rc < 0) return AF_IGESR_Drop(pDE, rc);
    if ((rc = TrimSurfaceDirection(s, dir, range[0], range[1], 0)))
      return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
  }
  return 0;
}

/* 140 offset surface. */
static int ReadEntity140(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[4];
  int surface;
  int rc = AF_IGESR_ReadReals(f, 0, 4, v);
  if (!rc) rc = AF_IGESR_NextInt(f, 0, &surface);
  if (rc) return AF_IGESR_Required(rc);
  if (AF_IGESR_BadDEPointer(f, surface)) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_140 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_140>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = surface;
  // The first three reals, the offset indicator, are read to reach the distance but are not kept.
  e->distance = v[3];
  return 0;
}

/* Gives a boundary item room for count parameter-space curve pointers:
 * inside the item up to 16, else a separate block. */
int AF_IGESR_ItemCurves(AF_IGES_BOUNDARY_ITEM *item, int count) {
  item->count = count;
  if (count <= AF_IGES_ITEM_CURVE_ROOM) {
    // The pointer refers to the item itself, so an item must not be copied or moved bytewise: the
    // copy would still point into the old one.
    item->curves = item->curve_room;
    return 0;
  }
  // This block belongs to the item. If the allocation fails, count is already set while curves is
  // null, so the caller must not use the item.
  item->curves = static_cast<int *>(malloc((size_t)count * sizeof(int)));
  if (!item->curves) {
    AF_REPORT_NO_MEMORY(item->curves);
    return AF_OUT_OF_MEMORY;
  }
  return 0;
}

/* 141 boundary. */
static int ReadEntity141(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[4];
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return AF_IGESR_Required(rc);
  const int type = k[0], pref = k[1], n = k[3];
  // An item takes at least three numbers (curve, sense, number of parameter-space curves), which
  // bounds n before the items are allocated.
  if (type < 0 || type > 1 || pref < 0 || pref > 3 || AF_IGESR_BadDEPointer(f, k[2]) || n < 1 ||
      !AF_IGESR_CountFits(f, n, 3))
    return AF_UNEXPECTED_VALUE;
  void *extra;
  AF_IGES_ENTITY_141 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_141>(pDE, (size_t)n * sizeof(AF_IGES_BOUNDARY_ITEM), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[2];
  e->items = static_cast<AF_IGES_BOUNDARY_ITEM *>(extra);
  int dropped = 0;
  for (int i = 0; i < n; i++) {
    int c[3];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 3, c)))
      return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    const int K = c[2];
    // A boundary of type 1 must give at least one parameter-space curve per item; type 0 may give
    // none.
    if (AF_IGESR_BadDEPointer(f, c[0]) || (c[1] != 1 && c[1] != 2) || K < 0 ||
        (type == 1 && K < 1) || !AF_IGESR_CountFits(f, K, 1))
      return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
    AF_IGES_BOUNDARY_ITEM *item = &e->items[i];
    item->curve = c[0];
    item->reversed = c[1] == 2;
    item->preference = pref;
    if ((rc = AF_IGESR_ItemCurves(item, K))) return AF_IGESR_Drop(pDE, rc);
    // Raised one by one, and only after the item's curves pointer is set, so that dropping the
    // record midway does not touch items that were not filled.
    e->count = i + 1; /* the items so far are freed with the record */
    // TYPE 0 gives no parameter-space curves, yet some writers still count
    // them with zero pointers: those mean none and are dropped.
    int kept = 0;
    for (int q = 0; q < K; q++) {
      int ptr = 0;
      if ((rc = AF_IGESR_NextInt(f, 0, &ptr))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
      if (type == 0 && ptr == 0) {
        dropped++;
        continue;
      }
      // A nonzero pointer contradicts type 0 and ends the read; type 1 needs a valid pointer each
      // time.
      if (type == 0 || AF_IGESR_BadDEPointer(f, ptr)) return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
      item->curves[kept++] = ptr;
    }
    // count may now be smaller than the room obtained. With type 0, 20 zero pointers leave a
    // separate block and a count of 0, so whether curves must be freed follows from comparing it
    // with curve_room, not from count.
    item->count = kept;
  }
  if (dropped)
    AF_IGESR_Warning(f, 1, "Boundary (DE %d) listed %d parameter space curve pointers of 0 for model space curves.  None kept.",
                     pDE->sequence_number, dropped);
  return 0;
}

/* 142 curve on a parametric surface.  BPTR = 0 is a curve given in model
 * space only (many writers describe trimmed faces so): the item then holds
 * no parameter-space curve. */
static int ReadEntity142(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int crtn = 0, k[3], pref = 0;
  int rc = AF_IGESR_ReadInt(f, 1, &crtn);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  // In file order: the surface, the parameter-space curve and the model-space curve.
  if (!rc) rc = AF_IGESR_ReadInts(f, 0, 3, k);
  if (rc) return AF_IGESR_Required(rc);
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = AF_IGESR_NextInt(f, 1, &pref)) < 0) return rc;
  const int has_bptr = k[1] != 0;
  if (crtn < 0 || crtn > 3 || AF_IGESR_BadDEPointer(f, k[0]) ||
      (has_bptr && AF_IGESR_BadDEPointer(f, k[1])) || AF_IGESR_BadDEPointer(f, k[2]))
    return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_142 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_142>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[0];
  e->item.curve = k[2];
  // At most one curve is asked for, which fits inside the item, so this call cannot fail.
  AF_IGESR_ItemCurves(&e->item, has_bptr);
  if (has_bptr) e->item.curves[0] = k[1];
  // Entities 141 and 142 number the preference differently: 1 means the model-space curve in 141
  // but the parameter-space curve in 142. Swapping 1 and 2 gives items from both the same meaning.
  static const int kPreference[4] = {0, 2, 1, 3};
  e->item.preference = pref >= 0 && pref <= 3 ? kPreference[pref] : 0;
  return 0;
}

/* The list of a bounded-surface record (143, 144, 510). */
AF_IGES_BOUNDED_SURFACE *AF_IGESR_MallocBoundedSurface(AF_IGESR_FILE *f, AF_IGES_DE *pDE, int count) {
  // Null is returned for an impossible count as well as for lack of memory. Callers that need to
  // tell them apart check the count first.
  if (!AF_IGESR_CountFits(f, count, 1)) return nullptr;
  void *extra;
  AF_IGES_BOUNDED_SURFACE *e = AF_IGESR_NewEntity<AF_IGES_BOUNDED_SURFACE>(pDE, (size_t)count * sizeof(int), &extra);
  if (!e) return nullptr;
  // The record struct is shared by several entity types, so the type is stored for code that holds
  // only the record.
  e->type = pDE->type;
  e->count = count;
  e->boundaries = static_cast<int *>(extra);
  return e;
}

/* Reads count checked directory pointers into list. */
int AF_IGESR_ReadPointers(AF_IGESR_FILE *f, int count, int *list) {
  for (int i = 0; i < count; i++) {
    const int rc = AF_IGESR_NextInt(f, 0, &list[i]);
    if (rc) return AF_IGESR_Required(rc);
    // Each pointer is checked as it is read, so on success the list can index the directory. On
    // failure it is partly filled and the caller drops the record.
    if (AF_IGESR_BadDEPointer(f, list[i])) return AF_UNEXPECTED_VALUE;
  }
  return 0;
}

/* 143 bounded surface. */
static int ReadEntity143(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[3];
  int rc = AF_IGESR_ReadInts(f, 0, 3, k);
  if (rc) return AF_IGESR_Required(rc);
  if (k[0] < 0 || k[0] > 1 || AF_IGESR_BadDEPointer(f, k[1]) || k[2] < 0) return AF_UNEXPECTED_VALUE;
  if (!AF_IGESR_CountFits(f, k[2], 1)) return AF_UNEXPECTED_VALUE;
  AF_IGES_BOUNDED_SURFACE *e = AF_IGESR_MallocBoundedSurface(f, pDE, k[2]);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[1];
  // Entity 143 does not mark an outer boundary. The value 2 keeps it apart from 144, which stores
  // only 0 or 1.
  e->outer_code = 2;
  if ((rc = AF_IGESR_ReadPointers(f, k[2], e->boundaries))) return AF_IGESR_Drop(pDE, rc);
  return 0;
}

/* 144 trimmed surface: the outer boundary listed first when N1 = 1. */
static int ReadEntity144(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[4];
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return AF_IGESR_Required(rc);
  const int n1 = k[1], n2 = k[2];
  if (AF_IGESR_BadDEPointer(f, k[0]) || n1 < 0 || n1 > 1 || n2 < 0 || !AF_IGESR_CountFits(f, n2, 1))
    return AF_UNEXPECTED_VALUE;
  // With N1 = 0 the outer boundary is that of the surface itself and the pointer field has no
  // meaning, so it is checked only for N1 = 1.
  if (n1 == 1 && AF_IGESR_BadDEPointer(f, k[3])) return AF_UNEXPECTED_VALUE;
  AF_IGES_BOUNDED_SURFACE *e = AF_IGESR_MallocBoundedSurface(f, pDE, n1 + n2);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[0];
  e->outer_code = n1;
  // N1 = 1 and N2 = 2 give the list outer, inner, inner. With N1 = 0 the inner boundaries start at
  // index 0.
  if (n1) e->boundaries[0] = k[3];
  if ((rc = AF_IGESR_ReadPointers(f, n2, e->boundaries + n1))) return AF_IGESR_Drop(pDE, rc);
  return 0;
}

/* A point (116), direction (123) or, except for a location, a line (110)
 * as a vector. */
static int ReadVectorEntity(AF_IGESR_FILE *f, int pointer, int is_location, double v[3]) {
  // The caller must have checked pointer, since it indexes the table directly.
  AF_IGES_DE *de = &f->DE_table[pointer / 2];
  if (de->type != 116 && de->type != 123 && (de->type != 110 || is_location)) return AF_UNEXPECTED_VALUE;
  void *x;
  const int rc = AF_IGESR_GetEntity(f, de, &x);
  if (rc < 0 || !x) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  if (de->type == 110) {
    const AF_IGES_ENTITY_110 *l = static_cast<const AF_IGES_ENTITY_110 *>(x);
    for (int i = 0; i < 3; i++) v[i] = l->end[i] - l->start[i];
  } else {
    // Directions are read through the point struct too, so both records must keep their three
    // doubles in the same place.
    memcpy(v, static_cast<const AF_IGES_ENTITY_116 *>(x)->point, 3 * sizeof(double));
  }
  return 0;
}

/* Z the unit axis; X the reference direction made perpendicular (or any
 * perpendicular without one); Y = Z x X. */
static int PrimitiveFrame(const double axis[3], const double *ref, double X[3], double Y[3],
                          double Z[3]) {
  if (AF_VectorLength(3, axis) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, axis, Z);
  if (!ref) return AF_GetPerpendicularPair(Z, X, Y) ? AF_UNEXPECTED_VALUE : 0;
  const double d = AF_DotProduct(3, ref, Z);
  // Removing the part along Z leaves the perpendicular rest: Z = (0,0,1) and ref = (1,0,1) give d
  // = 1 and R = (1,0,0), hence Y = (0,1,0). A reference parallel to the axis leaves nothing and is
  // refused.
  double R[3] = {ref[0] - d * Z[0], ref[1] - d * Z[1], ref[2] - d * Z[2]};
  if (AF_VectorLength(3, R) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, R, X);
  double C[3] = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2], Z[0] * X[1] - Z[1] * X[0]};
  if (AF_VectorLength(3, C) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, C, Y);
  return 0;
}

/* The placement of an analytic surface: columns X, Y, Z, then the
 * translation to the location unless it is the origin. */
static void AF_IGESR_GetPrimitiveXform(const double location[3], const double X[3], const double Y[3],
                              const double Z[3], AF_XFORM placement) {
  AF_IdentityXform(placement);
  for (int r = 0; r < 3; r++) placement[r][0] = X[r], placement[r][1] = Y[r], placement[r][2] = Z[r];
  if (location[0] != 0.0 || location[1] != 0.0 || location[2] != 0.0) {
    AF_XFORM T;
    AF_TranslationXform(location, T);
    // The translation stands on the left, so a local point is rotated first and then moved, and
    // the local origin lands on the location. The result overwrites an operand, which
    // AF_MultiplyXform must allow.
    AF_MultiplyXform(T, placement, placement);
  }
}

static const double kDegreesToRadians = AF_PI / 180.0;

/* 190 to 198 analytic surfaces. */
static int AF_IGESR_ReadCsgPrimitive(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int type = pDE->type, form = pDE->form;
  if (form != 0 && form != 1) return AF_NOT_SUPPORTED;
  int location = 0, axis = 0, ref = 0;
  double size[2] = {0.0, 0.0};
  int rc = AF_IGESR_ReadInt(f, 0, &location);
  // The order of parameters depends on type and form. Most types give location, axis, sizes and,
  // in form 1, the reference direction. A sphere gives location and radius first and its axis only
  // in form 1, which is why axis is read in two places.
  if (!rc && type != 196) rc = AF_IGESR_NextInt(f, 0, &axis);
  const int reals = type == 190 ? 0 : (type == 194 || type == 198 ? 2 : 1);
  if (!rc && reals) rc = AF_IGESR_NextReals(f, 0, reals, size);
  if (!rc && form == 1 && type == 196) rc = AF_IGESR_NextInt(f, 0, &axis);
  if (!rc && form == 1) rc = AF_IGESR_NextInt(f, 0, &ref);
  if (rc) return AF_IGESR_Required(rc);
  if (AF_IGESR_BadDEPointer(f, location) || ((type != 196 || form == 1) && AF_IGESR_BadDEPointer(f, axis)) ||
      (form == 1 && AF_IGESR_BadDEPointer(f, ref)))
    return AF_UNEXPECTED_VALUE;
  // A sphere of form 0 has no axis in the file and keeps the Z axis set here.
  double L[3] = {0, 0, 0}, A[3] = {0, 0, 1}, R[3] = {0, 0, 0};
  if ((rc = ReadVectorEntity(f, location, 1, L))) return rc;
  if (axis && (rc = ReadVectorEntity(f, axis, 0, A))) return rc;
  if (ref && (rc = ReadVectorEntity(f, ref, 0, R))) return rc;
  double X[3], Y[3], Z[3];
  if ((rc = PrimitiveFrame(A, form == 1 ? R : nullptr, X, Y, Z))) return rc;
  if (type == 190) {
    const double frame[9] = {X[0], X[1], X[2], Y[0], Y[1], Y[2], Z[0], Z[1], Z[2]};
    // The normal is unit length here, so the last term is minus the plane's distance along it: L =
    // (0,0,5) with normal Z gives 0,0,1,-5, the sign convention of entity 108.
    const double equation[4] = {Z[0], Z[1], Z[2], -AF_DotProduct(3, L, Z)};
    return AF_IGESR_MakePlaneRecord(f, pDE, 0, L, frame, equation);
  }
  AF_XFORM placement;
  AF_IGESR_GetPrimitiveXform(L, X, Y, Z, placement);
  const double r = size[0];
  // Written as a negation so that a NaN radius is refused along with zero and negative ones.
  if (!(r > 0.0)) return AF_UNEXPECTED_VALUE;
  // Cylinder and cone share one record. A cylinder has equal radii and height 0, as the file gives
  // no length. A cone runs from its given radius to the apex at height r / tan(angle): r = 2 at 45
  // degrees gives height 2 and top radius 0.
  if (type == 192 || type == 194) {
    double height = 0.0, top = r;
    if (type == 194) {
      if (!(size[1] > 0.0 && size[1] < 90.0)) return AF_UNEXPECTED_VALUE;
      const double t = tan(size[1] * kDegreesToRadians);
      if (t == 0.0) return AF_UNEXPECTED_VALUE;
      height = r / t;
      top = 0.0;
    }
    AF_IGES_FRUSTRUM_ENTITY *e =
        AF_IGESR_NewEntity<AF_IGES_FRUSTRUM_ENTITY>(pDE);
    if (!e) return AF_OUT_OF_MEMORY;
    memcpy(e->frustrum.placement, placement, sizeof placement);
    e->frustrum.height = height;
    e->frustrum.rx[0] = e->frustrum.ry[0] = r;
    e->frustrum.rx[1] = e->frustrum.ry[1] = top;
    return 0;
  }
  if (type == 196) {
    AF_IGES_SPHERE_ENTITY *e = AF_IGESR_NewEntity<AF_IGES_SPHERE_ENTITY>(pDE);
    if (!e) return AF_OUT_OF_MEMORY;
    memcpy(e->sphere.placement, placement, sizeof placement);
    e->sphere.radius = r;
    return 0;
  }
  // The minor radius must be smaller than the major one, so the tube does not reach the axis.
  if (!(size[1] > 0.0 && size[1] < r)) return AF_UNEXPECTED_VALUE;
  AF_IGES_TORUS_ENTITY *e = AF_IGESR_NewEntity<AF_IGES_TORUS_ENTITY>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->torus.placement, placement, sizeof placement);
  e->torus.maj_radius = r;
  e->torus.min_radius = size[1];
  return 0;
}

// Null means that the type is not a surface entity handled here. The readers share one contract:
// they return 0 with the record attached to pDE, or a nonzero code, and go through AF_IGESR_Drop
// when they fail after allocating.
AF_IGESR_ENTITY_READER AF_IGESR_SurfaceReader(int type) {
  switch (type) {
    case 108: return ReadEntity108;
    case 114: return ReadEntity114;
    case 118: return ReadEntity118;
    case 120: return ReadEntity120;
    case 122: return ReadEntity122;
    case 128: return ReadEntity128;
    case 140: return ReadEntity140;
    case 141: return ReadEntity141;
    case 142: return ReadEntity142;
    case 143: return ReadEntity143;
    case 144: return ReadEntity144;
    case 190:
    case 192:
    case 194:
    case 196:
    case 198: return AF_IGESR_ReadCsgPrimitive;
    default: return nullptr;
  }
}
