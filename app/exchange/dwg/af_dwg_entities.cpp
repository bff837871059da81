// af_dwg_entities.cpp: the conversions of the single-record entities
// (LINE, LINE3D, POINT, CIRCLE, ARC, 3DFACE, TRACE, SOLID, TEXT) and the
// sweep of a curve by thickness and width that polylines share.  Each
// fills the record the dispatch prepared; placement is applied at emission.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "dwg/af_dwg_internal.h"

static bool Coincide(const AF_DwgConverter *c, const double *a, const double *b) {
  return DwgDist2(a, b) < c->tolerance * c->tolerance;
}

static bool HasThickness(const AF_DwgConverter *c, double t) { return fabs(t) > c->tolerance; }

int32_t ConvertDwgLine(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  const DwgLineFields &f = e->u.line;
  if (Coincide(converter, f.start, f.end)) return 1;
  if (!HasThickness(converter, e->thickness)) {
    DwgCopy3(record->u.line[0], f.start);
    DwgCopy3(record->u.line[1], f.end);
    return DwgFilled(converter, e, record, DWG_EXPORT_LINE);
  }
  const double t = e->thickness;
  DwgCopy3(record->u.corner[0], f.start);
  DwgCopy3(record->u.corner[1], f.end);
  for (int i = 0; i < 3; i++) {
    record->u.corner[2][i] = f.end[i] + t * e->extrusion[i];
    record->u.corner[3][i] = f.start[i] + t * e->extrusion[i];
  }
  return DwgFilled(converter, e, record, DWG_EXPORT_QUADRANGLE);
}

// The reader decodes no points for LINE3D: they read as zero, a line of
// no length.
int32_t ConvertDwgLine3d(AF_DwgConverter *, const DwgEntity *, DwgExportRecord *) { return 1; }

int32_t ConvertDwgPoint(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  const double *p = e->u.point.point;
  if (!HasThickness(converter, e->thickness)) {
    DwgCopy3(record->u.point, p);
    return DwgFilled(converter, e, record, DWG_EXPORT_POINT);
  }
  DwgCopy3(record->u.line[0], p);
  DwgCopy3(record->u.line[1], p);
  record->u.line[1][2] += e->thickness;
  return DwgFilled(converter, e, record, DWG_EXPORT_LINE);
}

// The rational quadratic circles and arcs are built in these arrays (at
// most 9 cvs of 4 doubles and 10 knots) before the record copies them.
struct ConicArrays {
  double cv[9 * 4];
  double knot[10];
};

int32_t ConvertDwgCircle(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  const DwgCircleFields &f = e->u.circle;
  if (!(f.radius > converter->tolerance)) return 1;
  ConicArrays a;
  AF_NURB n = {0, 0, 0, 0, a.cv, a.knot};
  const double X[3] = {f.radius, 0, 0}, Y[3] = {0, f.radius, 0};
  const int rc = AF_QuadraticNurbEllipse(3, f.center, X, Y, &n);
  if (rc != 0) return rc;
  const int32_t x = ExportDwgCurveWithThickness(converter, e->thickness, nullptr, &n, record);
  if (x != 0) return x;
  DwgEntityXform(converter, e, record->placement);
  return 0;
}

int32_t ConvertDwgArc(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  const DwgArcFields &f = e->u.arc;
  const double s = f.start_angle, t = f.end_angle;
  double sweep = t - s, middle = 0.5 * (s + t);
  if (s > t) {
    sweep += AF_TWO_PI;
    middle += AF_PI;
  }
  if (!(sweep * f.radius > converter->tolerance)) return 1;
  const double z = f.center[2];
  const double P0[3] = {f.center[0] + f.radius * cos(s), f.center[1] + f.radius * sin(s), z};
  const double PM[3] = {f.center[0] + f.radius * cos(middle), f.center[1] + f.radius * sin(middle), z};
  const double P1[3] = {f.center[0] + f.radius * cos(t), f.center[1] + f.radius * sin(t), z};
  const double normal[3] = {0, 0, 1};
  ConicArrays a;
  AF_NURB n = {0, 0, 0, 0, a.cv, a.knot};
  const int rc = AF_Quadratic3dNurbArc(3, normal, f.center, f.radius, P0, PM, P1, sweep, &n);
  if (rc != 0) return rc;
  const int32_t x = ExportDwgCurveWithThickness(converter, e->thickness, nullptr, &n, record);
  if (x != 0) return x;
  DwgEntityXform(converter, e, record->placement);
  return 0;
}

// The corners in order with coincident neighbours merged; a last corner
// back on the first closes the ring and is dropped.  The count kept.
static int32_t MergeCorners(const AF_DwgConverter *c, const double *const in[4], double out[4][3]) {
  int32_t n = 1;
  DwgCopy3(out[0], in[0]);
  for (int i = 1; i < 4; i++)
    if (!Coincide(c, in[i], out[n - 1])) DwgCopy3(out[n++], in[i]);
  if (n > 1 && Coincide(c, out[n - 1], out[0])) n--;
  return n;
}

// 1 when the kept corners make no facet: fewer than three, or four whose
// diagonal ends meet.
static int32_t NoFacet(const AF_DwgConverter *c, int32_t n, double k[4][3]) {
  if (n < 3) return 1;
  if (n == 4 && (Coincide(c, k[0], k[2]) || Coincide(c, k[1], k[3]))) return 1;
  return 0;
}

int32_t ConvertDwg3dFace(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  const Dwg3dFaceFields &f = e->u.face3d;
  const double *in[4] = {f.corner1, f.corner2, f.corner3, f.corner4};
  const int32_t n = MergeCorners(converter, in, record->u.corner);
  if (NoFacet(converter, n, record->u.corner)) return 1;
  return DwgFilled(converter, e, record, n == 4 ? DWG_EXPORT_QUADRANGLE : DWG_EXPORT_TRIANGLE);
}

// Twice the signed area of the ring in its xy plane.
static double RingArea(int32_t n, double k[4][3]) {
  double sum = 0;
  for (int32_t i = 0; i < n; i++) {
    const double *a = k[i], *b = k[(i + 1) % n];
    sum += (a[0] - b[0]) * (b[1] + a[1]);
  }
  return sum;
}

int32_t ConvertDwgTraceSolid(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  const DwgCornerFields &f = e->u.trace;
  const double t = HasThickness(converter, e->thickness) ? e->thickness : 0.0;
  // The entity's corners run in bow-tie order: 1, 2, 4, 3 is the ring.
  const double *in[4] = {f.corner1, f.corner2, f.corner4, f.corner3};
  double k[4][3];
  const int32_t n = MergeCorners(converter, in, k);
  if (NoFacet(converter, n, k)) return 1;
  const double area = RingArea(n, k);
  const double tol = converter->tolerance;
  if (!(fabs(area) > 2.0 * tol * tol)) return 1;
  if (t * area < 0.0)
    for (int32_t i = 1, j = n - 1; i < j; i++, j--) {
      double s[3];
      DwgCopy3(s, k[i]);
      DwgCopy3(k[i], k[j]);
      DwgCopy3(k[j], s);
    }
  if (t == 0.0) {
    memcpy(record->u.corner, k, sizeof k);
    return DwgFilled(converter, e, record, n == 4 ? DWG_EXPORT_QUADRANGLE : DWG_EXPORT_TRIANGLE);
  }
  double(*corner)[3] = n == 4 ? record->u.block.corner : record->u.wedge.corner;
  AF_IdentityXform(n == 4 ? record->u.block.placement : record->u.wedge.placement);
  for (int32_t i = 0; i < n; i++) {
    DwgCopy3(corner[i], k[i]);
    DwgCopy3(corner[i + n], k[i]);
    corner[i + n][2] += t;
  }
  return DwgFilled(converter, e, record, n == 4 ? DWG_EXPORT_BLOCK : DWG_EXPORT_WEDGE);
}

// Angles of the record are radians, as the drawing stores them.
int32_t ConvertDwgText(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  const DwgTextFields &f = e->u.text;
  if (!f.text.text || f.text.length < 1 || !f.text.text[0]) return 1;
  DwgExportText &t = record->u.text;
  DwgCopy3(t.insertion, f.insertion);
  DwgCopy3(t.alignment, f.alignment);
  t.baseline[0] = cos(f.rotation);
  t.baseline[1] = sin(f.rotation);
  t.baseline[2] = t.up[2] = 0;
  const double up = f.rotation + AF_HALF_PI - f.oblique;
  t.up[0] = cos(up) * f.width_factor;
  t.up[1] = sin(up) * f.width_factor;
  t.height = f.height;
  t.backwards = (f.generation & 2) != 0;
  t.upside_down = (f.generation & 4) != 0;
  t.text = f.text.text;
  return DwgFilled(converter, e, record, DWG_EXPORT_TEXT);
}

// ----------------------------------------------------- thickness and width

// The in-plane left unit normal of the segment a -> b (homogeneous cvs
// divided by their weights); false for a segment of no length.
static bool LeftNormal(int32_t dim, int32_t is_rat, const double *a, const double *b, double n[2]) {
  const double wa = is_rat ? a[dim] : 1.0, wb = is_rat ? b[dim] : 1.0;
  if (wa == 0.0 || wb == 0.0) return false;
  const double dx = b[0] / wb - a[0] / wa, dy = b[1] / wb - a[1] / wa;
  const double len = hypot(dx, dy);
  if (!(len > 0.0)) return false;
  n[0] = -dy / len;
  n[1] = dx / len;
  return true;
}

void OffsetWideCv(int32_t dim, int32_t is_rat, double width, const double *previous, const double *cv,
                  const double *next, double *left, double *right) {
  const int32_t stride = dim + is_rat;
  memcpy(left, cv, (size_t)stride * sizeof(double));
  memcpy(right, cv, (size_t)stride * sizeof(double));
  const double half = 0.5 * width;
  if (!(half > 0.0) || dim < 2) return;
  double n0[2], n1[2];
  const bool have0 = previous && LeftNormal(dim, is_rat, previous, cv, n0);
  const bool have1 = next && LeftNormal(dim, is_rat, cv, next, n1);
  double off[2];
  if (have0 && have1) {
    const double s[2] = {n0[0] + n1[0], n0[1] + n1[1]};
    const double len = hypot(s[0], s[1]);
    // Half the dot product of the sum with its direction: the cosine of
    // half the turn, which mitres the corner.
    const double c = 0.5 * len;
    if (!(c > 1e-12)) return;
    off[0] = s[0] / len * half / c;
    off[1] = s[1] / len * half / c;
  } else if (have0 || have1) {
    const double *n = have0 ? n0 : n1;
    off[0] = n[0] * half;
    off[1] = n[1] * half;
  } else {
    return;
  }
  const double w = is_rat ? cv[dim] : 1.0;
  for (int i = 0; i < 2; i++) {
    left[i] = cv[i] + off[i] * w;
    right[i] = cv[i] - off[i] * w;
  }
}

// The period of a curve's cvs for the neighbours of a wide curve: n - 1
// when the last cv repeats the first, n - p when the last p = order - 1
// repeat the first p (periodic), else 0 (open).
static int32_t CvPeriod(const AF_NURB *c) {
  const int32_t n = c->cv_count, s = c->dim + c->is_rat;
  auto same = [&](int32_t i, int32_t j) {
    return memcmp(c->cv + (size_t)i * s, c->cv + (size_t)j * s, (size_t)s * sizeof(double)) == 0;
  };
  if (n < 3) return 0;
  const int32_t p = c->order - 1;
  if (p >= 2 && n > 2 * p) {
    bool periodic = true;
    for (int32_t i = 0; i < p && periodic; i++) periodic = same(i, n - p + i);
    if (periodic) return n - p;
  }
  return same(0, n - 1) ? n - 1 : 0;
}

static int32_t CopyCurveRecord(AF_DwgConverter *converter, const AF_NURB *curve, DwgExportRecord *record) {
  record->kind = DWG_EXPORT_NURB;
  record->u.nurb = *curve;
  record->u.nurb.cv = record->u.nurb.knot = nullptr;
  const int32_t rc = AllocDwgExport(converter, record);
  if (rc != 0) return rc;
  const size_t knots = (size_t)curve->order + curve->cv_count - 2;
  memcpy(record->u.nurb.knot, curve->knot, knots * sizeof(double));
  memcpy(record->u.nurb.cv, curve->cv, (size_t)curve->cv_count * (curve->dim + curve->is_rat) * sizeof(double));
  return 0;
}

int32_t ExportDwgCurveWithThickness(AF_DwgConverter *converter, double thickness, const double *widths,
                                    const AF_NURB *curve, DwgExportRecord *record) {
  const bool thick = HasThickness(converter, thickness);
  if (!thick && !widths) return CopyCurveRecord(converter, curve, record);
  const int32_t n = curve->cv_count, rat = curve->is_rat, in_stride = curve->dim + rat;
  const int32_t stride = 3 + rat;
  AF_NURB_SRF &s = record->u.nurb_srf;
  record->kind = DWG_EXPORT_NURBSRF;
  memset(&s, 0, sizeof s);
  s.dim = 3;
  s.is_rat = rat;
  s.order[0] = 2;
  s.order[1] = curve->order;
  s.cv_count[0] = thick && widths ? 5 : 2;
  s.cv_count[1] = n;
  int32_t rc = AllocExport(record);
  if (rc != 0) return rc;
  const size_t along = (size_t)curve->order + n - 2;
  if (!widths) {
    AF_EXTRUDE_INPUT in;
    memset(&in, 0, sizeof in);
    in.Direction[2] = thickness;
    in.pProfileNurb = const_cast<AF_NURB *>(curve);
    rc = AF_ExtrudeNurb(&in, &s);
    if (rc != 0) FreeExport(record);
    return rc;
  }
  memcpy(s.knot[1], curve->knot, along * sizeof(double));
  double *row[5];
  for (int32_t r = 0; r < s.cv_count[0]; r++) row[r] = s.cv + (size_t)r * n * stride;
  const int32_t period = CvPeriod(curve);
  double w = 0;
  for (int32_t j = 0; j < n; j++) w = widths[j] > w ? widths[j] : w;
  // Side points into the first two rows, from 3D copies of the cvs.
  auto flat = [&](int32_t j, double *o) {
    const double *cv = curve->cv + (size_t)j * in_stride;
    o[0] = cv[0];
    o[1] = curve->dim > 1 ? cv[1] : 0.0;
    o[2] = curve->dim > 2 ? cv[2] : 0.0;
    o[3] = rat ? cv[curve->dim] : 1.0;
  };
  for (int32_t j = 0; j < n; j++) {
    int32_t p = -1, q = -1;
    if (period > 0) {
      const int32_t k = j % period;
      p = (k + period - 1) % period;
      q = (k + 1) % period;
    } else {
      if (j > 0) p = j - 1;
      if (j + 1 < n) q = j + 1;
    }
    double here[4], prev[4], next[4];
    flat(j, here);
    if (p >= 0) flat(p, prev);
    if (q >= 0) flat(q, next);
    OffsetWideCv(3, rat, widths[j], p >= 0 ? prev : nullptr, here, q >= 0 ? next : nullptr,
                 row[0] + (size_t)j * stride, row[1] + (size_t)j * stride);
  }
  const size_t bytes = (size_t)n * stride * sizeof(double);
  const double t = fabs(thickness);
  if (!thick) {
    s.knot[0][0] = 0;
    s.knot[0][1] = 2 * w;
    return 0;
  }
  const double lift[3] = {0, 0, thickness};
  memcpy(row[2], row[1], bytes);
  AF_TranslatePoints(lift, 3, rat, n, row[2]);
  memcpy(row[3], row[0], bytes);
  AF_TranslatePoints(lift, 3, rat, n, row[3]);
  memcpy(row[4], row[0], bytes);
  const double knots[5] = {0, 2 * w, 2 * w + t, 4 * w + t, 4 * w + 2 * t};
  memcpy(s.knot[0], knots, sizeof knots);
  return 0;
}
