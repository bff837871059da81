// af_dwg_ame.cpp: AME solids carried as extended data of block references:
// the header and parameter items, the primitive records (box, cone,
// cylinder, sphere, torus, wedge, extruded and revolved profiles, fillet
// and chamfer pieces) and the booleans that name two earlier solids.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "dwg/af_dwg_internal.h"

// --------------------------------------------------------- item reading

// A walk over the extended data: every item must end before its last
// byte, and its code must match.
struct XdataWalk {
  const uint8_t *x;
  // Total bytes at x. TakeItem keeps every item clear of the last one, so with length 10 an item
  // may end at offset 9 at most.
  int32_t length;
  // Offset of the next item's code byte. It moves only when an item is taken, so a failed read
  // leaves the walk where it was.
  int32_t at;
};

// The value bytes of the next item of `code` (size bytes): 0 with *value,
// -1 past the end, -2 another code.
static int32_t TakeItem(XdataWalk *w, int code, int32_t size, const uint8_t **value) {
  // The sum is done in 64 bits so a large size or offset cannot wrap, and it comes before the code
  // byte is read, because that byte may already lie past the end.
  if ((int64_t)w->at + 1 + size > (int64_t)w->length - 1) return -1;
  if (w->x[w->at] != code) return -2;
  *value = w->x + w->at + 1;
  w->at += 1 + size;
  return 0;
}

static int32_t Take16(XdataWalk *w, int32_t *out) {
  const uint8_t *v;
  const int32_t rc = TakeItem(w, 70, 2, &v);
  if (rc == 0) {
    int16_t s;
    // The value goes through an int16_t first so that negative values keep their sign when widened
    // to 32 bits.
    DwgCopyShorts(&s, 1, &v);
    *out = s;
  }
  return rc;
}

static int32_t Take32(XdataWalk *w, int32_t *out) {
  const uint8_t *v;
  const int32_t rc = TakeItem(w, 71, 4, &v);
  if (rc == 0) DwgCopyLongs(out, 1, &v);
  return rc;
}

static int32_t TakeReal(XdataWalk *w, double *out) {
  const uint8_t *v;
  const int32_t rc = TakeItem(w, 40, 8, &v);
  if (rc == 0) DwgCopyDoubles(out, 1, &v);
  return rc;
}

static int32_t TakePoint(XdataWalk *w, double *out) {
  const uint8_t *v;
  const int32_t rc = TakeItem(w, 10, 24, &v);
  if (rc == 0) DwgCopyDoubles(out, 3, &v);
  return rc;
}

static int32_t TakeHandle(XdataWalk *w, uint8_t *out) {
  const uint8_t *v;
  const int32_t rc = TakeItem(w, 5, DWG_MAX_HANDLE_BYTES, &v);
  if (rc == 0) memcpy(out, v, DWG_MAX_HANDLE_BYTES);
  return rc;
}

// n profile points, checked against the bytes left before allocating.
static int32_t TakeProfile(XdataWalk *w, int32_t n, double **points) {
  // Each point takes 25 bytes, one for the code and 24 for three doubles. A count the remaining
  // data cannot hold is refused before any memory is asked for. Fewer than three points cannot
  // enclose an area.
  if (n < 3 || (int64_t)n * 25 > (int64_t)w->length - w->at) return -1;
  double *p = static_cast<double *>(malloc((size_t)n * 3 * sizeof(double)));
  if (!p) return AF_OUT_OF_MEMORY;
  for (int32_t i = 0; i < n; i++)
    if (TakePoint(w, p + 3 * i) != 0) {
      // The caller's pointer is set only after all points are read, so a failure leaves it as it
      // was and the partial array is released here.
      free(p);
      return -1;
    }
  *points = p;
  return 0;
}

// The parameters of each primitive code: 0 read, nonzero refused.
static int32_t TakeParameters(XdataWalk *w, AmePrimitive *a) {
  // Items are taken strictly in stored order, so the reads within a case cannot be rearranged. The
  // || chains stop at the first failure.
  switch (a->code) {
    case 0: case 1: case 2: case 3: case 4: case 10: return TakePoint(w, a->p);
    case 5:
    case 6:
      if (Take16(w, &a->type) != 0 || (a->type != 0 && a->type != 1)) return -1;
      if (TakePoint(w, a->P) || TakePoint(w, a->Q) || TakePoint(w, a->R) || TakePoint(w, a->S)) return -1;
      return 0;
    case 7:
      // This range check also protects ConvertAmePrimitive, which uses type as an index into a
      // table of three operations.
      if (Take16(w, &a->type) != 0 || a->type < 0 || a->type > 2) return -1;
      return TakeHandle(w, a->handle1) || TakeHandle(w, a->handle2) ? -1 : 0;
    case 8:
      if (Take16(w, &a->count) != 0 || TakeReal(w, &a->real1) || TakeReal(w, &a->real2)) return -1;
      return TakeProfile(w, a->count, &a->points);
    case 9:
      if (Take16(w, &a->count) != 0 || TakeReal(w, &a->real1)) return -1;
      return TakeProfile(w, a->count, &a->points);
  }
  return -1;
}

// Reads one primitive starting at position and converts it into the record. A negative result
// means the header could not be read or holds a code above 10; 1 means the header was good but the
// parameters or the conversion were refused; 0 is success.
int32_t ReadAmeData(AF_DwgConverter *converter, const DwgEntity *entity, int32_t position,
                    DwgExportRecord *record) {
  XdataWalk w = {entity->xdata, entity->xdata_length, position};
  if (!w.x || w.length <= 0 || position < 0) return -1;
  // The opening control item.
  if ((int64_t)w.at + 2 >= w.length) return -1;
  // The control item is stepped over unread: one code byte and one value byte.
  w.at += 2;
  int32_t word, code_word, unused;
  int32_t rc = Take16(&w, &word);
  // The first two header values are read only to move the walk forward; word is overwritten and
  // not used.
  if (rc == 0) rc = Take32(&w, &word);
  if (rc == 0) rc = Take16(&w, &code_word);
  if (rc != 0) return rc;
  AmePrimitive a;
  // Clearing matters beyond tidiness: points must be null for the free calls below when the code
  // has no profile, and fields the code does not read stay zero.
  memset(&a, 0, sizeof a);
  // The low four bits are the primitive code and the rest are flags: 0x25 gives code 5 and flags
  // 2. The mask can yield up to 15, hence the check for codes above 10.
  a.code = code_word & 0xF;
  a.flags = code_word >> 4;
  if (a.code > 10) return -3;
  rc = Take16(&w, &unused);
  if (rc != 0) return rc;
  if (TakeParameters(&w, &a) != 0) {
    free(a.points);
    return 1;
  }
  rc = ConvertAmePrimitive(converter, &a, record);
  free(a.points);
  return rc < 0 ? 1 : 0;
}

// ------------------------------------------------------------- profiles

void CountAmeProfileCvs(int32_t count, const double *points, int32_t *segment_count,
                        int32_t *point_count) {
  // A point whose third value is 1 ends an arc, with the point before it as the arc's middle.
  // Point 0 is judged apart because it ends the closing segment.
  int32_t lines = 0, arcs = 0;
  if (count > 0) {
    if (points[2] == 1.0) arcs++;
    else lines++;
  }
  // Walks backward so that an arc's end is met before its middle, which is then skipped. With 5
  // points and only point 2 marked, this finds lines at 4 and 3 and an arc at 2; with the line
  // into point 0 that makes 4 segments and 3 + 3 + 1 = 7 points. The results serve as capacities,
  // and BuildAmeProfile stores the counts it really used.
  for (int32_t i = count - 1; i >= 1;) {
    if (points[3 * i + 2] != 1.0) {
      lines++;
      i -= 1;
    } else {
      arcs++;
      i -= 2;
    }
  }
  *segment_count = lines + arcs;
  *point_count = 3 * arcs + lines + 1;
}

// Writes the ring as a polycurve that runs counterclockwise whatever the input order. The caller
// must have set the capacities and allocated both arrays. A line adds its end point; an arc adds
// centre, middle and end.
int32_t BuildAmeProfile(double tolerance, int32_t count, const double *points, AF_POLYCRV *profile) {
  if (count < 3 || !profile->points || !profile->segment_type) return -1;
  double area = 0;
  for (int32_t i = 0; i < count; i++) {
    const double *a = points + 3 * i, *b = points + 3 * ((i + 1) % count);
    // Sums to twice the signed area, positive for a counterclockwise ring: the unit square from
    // the origin gives 2. Arc middles count as ordinary corners here.
    area += (a[0] - b[0]) * (b[1] + a[1]);
  }
  const int32_t dir = area >= 0 ? 1 : -1;
  // Point of walk step s (s = 0 .. count, wrapping to point 0).
  auto at = [&](int32_t s) { return points + 3 * (((s * dir) % count + count) % count); };
  double *out = profile->points;
  int32_t np = 0, ns = 0;
  const int32_t pcap = profile->point_capacity, scap = profile->type_capacity;
  out[np * 2] = points[0], out[np * 2 + 1] = points[1], np++;
  for (int32_t s = 0; s < count && ns < scap;) {
    // The arc test: forward, the w of the arc's end; backward, the w of
    // the current point (which ends the arc when walked the other way).
    const bool arc = s + 2 <= count && (dir > 0 ? at(s + 2)[2] == 1.0 : at(s)[2] == 1.0);
    // Segments start from the last point written, not from the walk's own point, so when a short
    // piece is skipped the next one still joins on without a gap.
    const double *last = out + 2 * (np - 1);
    if (arc) {
      const double *m = at(s + 1), *e = at(s + 2);
      double c[2];
      // If the three points give no circle, nothing is written, but the walk still passes both
      // points.
      if (np + 3 <= pcap && AF_CircleCenter2dFrom3Points(last, m, e, c) >= 0) {
        double *o = out + 2 * np;
        o[0] = c[0], o[1] = c[1], o[2] = m[0], o[3] = m[1], o[4] = e[0], o[5] = e[1];
        np += 3;
        profile->segment_type[ns++] = 1;
      }
      s += 2;
      continue;
    }
    const double *p = at(s + 1);
    const double dx = p[0] - last[0], dy = p[1] - last[1];
    // Squared lengths avoid a square root. A line no longer than the tolerance is dropped.
    if (dx * dx + dy * dy > tolerance * tolerance && np + 1 <= pcap) {
      out[2 * np] = p[0], out[2 * np + 1] = p[1];
      np++;
      profile->segment_type[ns++] = 0;
    }
    s += 1;
  }
  // The ring closes exactly on its first point.
  out[2 * (np - 1)] = out[0];
  out[2 * (np - 1) + 1] = out[1];
  profile->point_count = np;
  profile->segment_count = ns;
  return 0;
}

// ------------------------------------------------------ the primitives

static void UnitAxis(const double *v, double *out, double z_default) {
  const double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negated test so that a NaN length also takes the default axis.
  if (!(len > 0.0)) {
    // No axis given: a square end.
    out[0] = out[1] = 0;
    out[2] = z_default;
    return;
  }
  // A vector already close to unit length is copied unchanged, which keeps its exact components.
  const double s = fabs(len - 1.0) > AF_SQRT_EPSILON ? 1.0 / len : 1.0;
  for (int i = 0; i < 3; i++) out[i] = v[i] * s;
}

// (a, b) of the profile plane as a 3D point: xy for type 0, xz for 1.
static void PlanePoint(int32_t type, double a, double b, double *out) {
  out[0] = a;
  out[1] = type == 0 ? b : 0.0;
  out[2] = type == 0 ? 0.0 : b;
}

// Builds the concave arc that rounds a corner, to be extruded (type 0) or revolved (type 1). P
// holds radius, corner angle theta in radians, and the length or the sweep in degrees. The arrays
// are allocated before the values are checked, so each later failure must free them and reset the
// kind.
int32_t ExportAMEFillet(const AmePrimitive *p, DwgExportRecord *record) {
  record->kind = DWG_EXPORT_FILLET;
  AF_FILLET &f = record->u.fillet;
  memset(&f, 0, sizeof f);
  int32_t rc = AllocExport(record);
  if (rc != 0) {
    record->kind = DWG_EXPORT_NOTHING;
    return rc;
  }
  AF_IdentityXform(f.placement);
  UnitAxis(p->R, f.N0, -1.0);
  UnitAxis(p->S, f.N1, 1.0);
  const double r = p->P[0], theta = p->P[1];
  double c = 0, normal[3] = {0, 0, 1};
  if (p->type == 0) {
    f.length_or_angle = p->P[2];
  } else if (p->type == 1) {
    normal[2] = 0, normal[1] = 1;
    // For a revolved fillet the corner lies at distance c from the z axis, in the xz plane.
    c = p->Q[0];
    f.length_or_angle = p->P[2] * AF_PI / 180.0;
  } else {
    AF_DWG_REPORT("ExportAMEFillet: unknown \"type\" (not 0 or 1)");
    rc = -1;
  }
  const double at = fabs(theta);
  // Each test needs rc still 0, so only the first fault is reported and its code is kept.
  if (rc == 0 && !(r > AF_SQRT_EPSILON)) AF_DWG_REPORT("ExportAMEFillet: \"radius\" <= 0"), rc = -2;
  if (rc == 0 && !(at > AF_SQRT_EPSILON)) AF_DWG_REPORT("ExportAMEFillet: \"theta\" = 0"), rc = -3;
  if (rc == 0 && !(at < AF_PI)) AF_DWG_REPORT("ExportAMEFillet: \"theta\" >= pi"), rc = -4;
  if (rc != 0) {
    FreeExport(record);
    record->kind = DWG_EXPORT_NOTHING;
    return rc;
  }
  // d is the distance from the corner to each tangent point, and e the distance along the bisector
  // to the arc. For r = 1 and theta = 90 degrees, d = 1 and e = 0.414, so the arc runs between (1,
  // 0) and (0, 1) through about (0.293, 0.293), with centre (1, 1).
  double d, e;
  if (at <= AF_HALF_PI) {
    const double h = 0.5 * at;
    d = r / tan(h);
    e = r * (1.0 / sin(h) - 1.0);
  } else {
    // The same two distances through the complementary half angle, using tan(h) = 1 / tan(at / 2)
    // and cos(h) = sin(at / 2).
    const double h = 0.5 * (AF_PI - at);
    d = r * tan(h);
    e = r * (1.0 / cos(h) - 1.0);
  }
  const double sign = theta < 0 ? -1.0 : 1.0;
  double centre[3], start[3], mid[3], end[3];
  PlanePoint(p->type, c + d, sign * r, centre);
  PlanePoint(p->type, c + d, 0, start);
  PlanePoint(p->type, c + d * cos(theta), d * sin(theta), end);
  PlanePoint(p->type, c + e * cos(0.5 * theta), e * sin(0.5 * theta), mid);
  // The arc must run counterclockwise about its normal. With normal +z that needs a swap for
  // positive theta; with normal +y, seen in the xz plane, the sense is reversed and negative theta
  // needs it.
  bool swap = theta < 0;
  if (p->type == 0) swap = !swap;
  if (swap) {
    double s[3];
    DwgCopy3(s, start), DwgCopy3(start, end), DwgCopy3(end, s);
  }
  const double rot = p->type == 1 ? p->Q[1] : 0.0;
  if (p->type == 1 && fabs(rot) > AF_SQRT_EPSILON && fabs(rot - AF_TWO_PI) > AF_SQRT_EPSILON) {
    AF_XFORM x;
    // The turn is about the corner and parallel to the normal, so neither the normal nor the
    // corner stored in K has to be rotated.
    const double axis[3] = {0, -1, 0}, base[3] = {c, 0, 0};
    AF_RotationXform(axis, base, sin(rot), cos(rot), x);
    double *pts[4] = {centre, start, mid, end};
    for (double *q : pts) AF_Xform3DPoint(x, q, q);
  }
  f.profile.cv_count = 0;
  if (AF_Quadratic3dNurbArc(3, normal, centre, r, start, mid, end, AF_PI - at, &f.profile) != 0) {
    AF_DWG_REPORT("ExportAMEFillet: Unable to create profile arc");
    FreeExport(record);
    record->kind = DWG_EXPORT_NOTHING;
    return -5;
  }
  if (p->type == 0 && f.length_or_angle < 0) AF_ReverseNurb(&f.profile);
  PlanePoint(p->type, c, 0, f.K);
  f.revolve = p->type;
  return 0;
}

// Builds the triangle of the chamfer: the corner and one point along each side, at distances d0
// and d1. No arrays are allocated, so failures only reset the kind.
int32_t ExportAmeChamfer(const AmePrimitive *p, DwgExportRecord *record) {
  record->kind = DWG_EXPORT_CHAMFER;
  AF_CHAMFER &f = record->u.chamfer;
  memset(&f, 0, sizeof f);
  AF_IdentityXform(f.placement);
  UnitAxis(p->R, f.N0, -1.0);
  UnitAxis(p->S, f.N1, 1.0);
  const double d0 = p->P[0], d1 = p->P[1], a = p->P[2], b = p->Q[0];
  double k[3][3];
  if (p->type == 0) {
    PlanePoint(0, 0, 0, k[0]);
    PlanePoint(0, d0, 0, k[1]);
    PlanePoint(0, d1 * cos(b - a), d1 * sin(b - a), k[2]);
    f.length_or_angle = p->Q[1];
  } else if (p->type == 1) {
    const double c = p->Q[2];
    PlanePoint(1, c, 0, k[0]);
    PlanePoint(1, c + d1 * cos(b), d1 * sin(b), k[1]);
    PlanePoint(1, c + d0 * cos(a), d0 * sin(a), k[2]);
    f.length_or_angle = p->Q[1] * AF_PI / 180.0;
  } else {
    record->kind = DWG_EXPORT_NOTHING;
    return AF_ILLEGAL_INPUT;
  }
  // Picks the second plane coordinate, y for type 0 and z for type 1, so one area loop serves
  // both.
  const int v = p->type == 0 ? 1 : 2;
  double area = 0;
  for (int i = 0; i < 3; i++) {
    const double *s = k[i], *t = k[(i + 1) % 3];
    area += (s[0] - t[0]) * (t[v] + s[v]);
  }
  if (!(fabs(area) > AF_EPSILON)) {
    AF_DWG_REPORT("Chamfer triangle profile has area <= AF_EPSILON");
    record->kind = DWG_EXPORT_NOTHING;
    return AF_ILLEGAL_INPUT;
  }
  // The sum is twice the signed area; when it is negative the two outer corners trade places. For
  // type 1 with c = 0, d0 = d1 = 1, a = 0 and b = 90 degrees it is -1, so they swap. The corner
  // itself stays first, as K requires.
  if (area < 0) {
    double s[3];
    DwgCopy3(s, k[1]), DwgCopy3(k[1], k[2]), DwgCopy3(k[2], s);
  }
  DwgCopy3(f.K, k[0]);
  DwgCopy3(f.A, k[1]);
  DwgCopy3(f.B, k[2]);
  f.revolve = p->type;
  return 0;
}

static int32_t ConvertSlab(AF_DwgConverter *converter, const AmePrimitive *a, DwgExportRecord *record) {
  record->kind = DWG_EXPORT_SLAB;
  AF_SLAB &s = record->u.slab;
  memset(&s, 0, sizeof s);
  AF_IdentityXform(s.placement);
  int32_t segments, points;
  CountAmeProfileCvs(a->count, a->points, &segments, &points);
  // The capacities have to be in the record before AllocExport, and before BuildAmeProfile, which
  // writes within them.
  s.profile.type_capacity = segments;
  s.profile.point_capacity = points;
  int32_t rc = AllocExport(record);
  if (rc != 0) return rc;
  rc = BuildAmeProfile(converter->tolerance, a->count, a->points, &s.profile);
  if (rc != 0) return rc;
  s.height = fabs(a->real1);
  s.profile.value[0] = a->real2;
  return 0;
}

static int32_t ConvertRevolution(AF_DwgConverter *converter, const AmePrimitive *a,
                                 DwgExportRecord *record) {
  AF_POLYCRV crv;
  // The curve, the NURB profile and the surface all start zeroed so that the shared cleanup at the
  // end can free them after a failure at any step.
  memset(&crv, 0, sizeof crv);
  int32_t segments, points;
  CountAmeProfileCvs(a->count, a->points, &segments, &points);
  crv.type_capacity = segments;
  crv.point_capacity = points;
  if (AF_CreatePolycrv(&crv) != 0) return AF_OUT_OF_MEMORY;
  AF_NURB profile;
  memset(&profile, 0, sizeof profile);
  AF_NURB_SRF srf;
  memset(&srf, 0, sizeof srf);
  int32_t rc = BuildAmeProfile(converter->tolerance, a->count, a->points, &crv);
  if (rc == 0) rc = AF_PolycrvToNurb(&crv, 1, &profile);
  if (rc == 0) {
    AF_REVOLVE_INPUT in;
    memset(&in, 0, sizeof in);
    in.Point1[1] = 1;
    const double degrees = fmod(a->real1, 360.0);
    // Whole multiples of 360 degrees are passed as 0, so 360 and 720 act alike; 90 becomes half
    // pi.
    in.end_angle = degrees == 0.0 ? 0.0 : a->real1 * AF_PI / 180.0;
    in.pProfileNurb = &profile;
    rc = AF_RevolveNurb(&in, &srf);
    if (rc == 1) rc = 0;
  }
  if (rc == 0) {
    record->kind = DWG_EXPORT_REVOLUTION;
    AF_NURB_SRF &s = record->u.nurb_srf;
    // The assignment brings over the sizes. The record then needs arrays of its own to copy into,
    // since those of srf are freed below.
    s = srf;
    rc = AllocExport(record);
    if (rc == 0) {
      // A knot vector holds order + cv_count - 2 values: order 3 with 9 cvs has 10 knots.
      for (int d = 0; d < 2; d++)
        memcpy(s.knot[d], srf.knot[d], (size_t)(srf.order[d] + srf.cv_count[d] - 2) * sizeof(double));
      memcpy(s.cv, srf.cv, (size_t)srf.cv_count[0] * srf.cv_count[1] * (srf.dim + srf.is_rat) * sizeof(double));
    }
  }
  free(srf.cv), free(srf.knot[0]), free(srf.knot[1]);
  free(profile.cv), free(profile.knot);
  AF_FreePolycrv(&crv);
  return rc;
}

int32_t ConvertAmePrimitive(AF_DwgConverter *converter, const AmePrimitive *a, DwgExportRecord *record) {
  // Box and wedge sizes lose their sign, so both solids extend from the origin along the positive
  // axes.
  const double x = fabs(a->p[0]), y = fabs(a->p[1]), z = fabs(a->p[2]);
  switch (a->code) {
    case 0: {
      record->kind = DWG_EXPORT_BLOCK;
      AF_BLOCK &b = record->u.block;
      memset(&b, 0, sizeof b);
      AF_IdentityXform(b.placement);
      // The base ring is counterclockwise seen from above, and corner i + 4 sits directly over
      // corner i. Sizes (2, -3, 4) give corner 2 = (2, 3, 0) and corner 6 = (2, 3, 4).
      const double ring[4][3] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0}};
      for (int i = 0; i < 4; i++) {
        DwgCopy3(b.corner[i], ring[i]);
        DwgCopy3(b.corner[i + 4], ring[i]);
        b.corner[i + 4][2] = z;
      }
      return 0;
    }
    case 1:
    case 2: {
      record->kind = DWG_EXPORT_FRUSTRUM;
      AF_FRUSTRUM &f = record->u.frustrum;
      memset(&f, 0, sizeof f);
      AF_IdentityXform(f.placement);
      f.height = fabs(a->p[2]);
      f.rx[1] = a->p[0];
      // Radii that differ only by a tiny relative amount are made exactly equal, so a nearly round
      // section becomes a true circle.
      f.ry[1] = fabs(a->p[1] - a->p[0]) <= AF_SQRT_EPSILON * fabs(a->p[0]) ? a->p[0] : a->p[1];
      // The cone leaves its other pair of radii at the zero set above, which makes its apex; the
      // cylinder repeats the same radii at both ends.
      if (a->code == 2) {
        f.rx[0] = f.rx[1];
        f.ry[0] = f.ry[1];
      }
      return 0;
    }
    case 3:
      record->kind = DWG_EXPORT_SPHERE;
      memset(&record->u.sphere, 0, sizeof record->u.sphere);
      AF_IdentityXform(record->u.sphere.placement);
      record->u.sphere.radius = a->p[0];
      return 0;
    case 4:
      record->kind = DWG_EXPORT_TORUS;
      memset(&record->u.torus, 0, sizeof record->u.torus);
      AF_IdentityXform(record->u.torus.placement);
      record->u.torus.maj_radius = a->p[0];
      record->u.torus.min_radius = a->p[1];
      return 0;
    case 5: return ExportAMEFillet(a, record);
    case 6: return ExportAmeChamfer(a, record);
    case 7: {
      record->kind = DWG_EXPORT_BOOLEAN;
      DwgExportBoolean &b = record->u.boolean;
      memset(&b, 0, sizeof b);
      AF_IdentityXform(b.placement);
      static const int32_t kOperation[3] = {DWG_AME_DIFFERENCE, DWG_AME_INTERSECTION, DWG_AME_UNION};
      b.operation = kOperation[a->type];
      char text[AF_DWG_HANDLE_SIZE];
      DwgHandleText(a->handle1, text);
      // A fixed number of bytes is copied, so the handle text buffer must be at least as large as
      // the operand name. The last byte is then forced to zero to end a name that fills the field.
      memcpy(b.operand1, text, AF_DWG_OPERAND_NAME_SIZE);
      DwgHandleText(a->handle2, text);
      memcpy(b.operand2, text, AF_DWG_OPERAND_NAME_SIZE);
      b.operand1[AF_DWG_OPERAND_NAME_SIZE - 1] = b.operand2[AF_DWG_OPERAND_NAME_SIZE - 1] = 0;
      return 0;
    }
    case 8: return ConvertSlab(converter, a, record);
    case 9: return ConvertRevolution(converter, a, record);
    case 10: {
      record->kind = DWG_EXPORT_WEDGE;
      AF_WEDGE &w = record->u.wedge;
      memset(&w, 0, sizeof w);
      AF_IdentityXform(w.placement);
      // The triangle lies in the yz plane at x = 0, and corner i + 3 is its copy at the far x.
      const double tri[3][3] = {{0, 0, 0}, {0, y, 0}, {0, 0, z}};
      for (int i = 0; i < 3; i++) {
        DwgCopy3(w.corner[i], tri[i]);
        DwgCopy3(w.corner[i + 3], tri[i]);
        w.corner[i + 3][0] = x;
      }
      return 0;
    }
  }
  return -1;
}
