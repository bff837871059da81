// af_dwg_polyline.cpp: polylines, polygon meshes and polyface meshes: the
// POLYLINE takes over the entity callback, its VERTEX records are
// collected, and the SEQEND turns them into one record: a curve (straight
// segments, bulge arcs, spline-fit frames), a bilinear surface or a mesh.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dwg/af_dwg_internal.h"

// Beyond this many frame points a Bezier-fit polyline is read as a cubic
// B-spline of the same frame: one span of so high a degree helps nobody.
static const int32_t kBezierOrderMax = 32;

// -------------------------------------------------------------- the state

void ResetDwgPolyline(AF_DwgConverter *converter) {
  // StartPolyline sets reading_pline only after its push has succeeded, so this pop always matches
  // a push. It must come before the flag is cleared.
  if (converter->reading_pline && converter->is_2d) PopXform(converter);
  converter->reading_pline = 0;
  converter->ignore_vertices = 0;
  if (converter->reader) {
    DwgSetEntityCallback(converter->reader, ConvertDwgEntity);
    DwgSetUserData(converter->reader, reinterpret_cast<intptr_t>(converter));
  }
}

// Copies the POLYLINE's head into the converter, since the entity is valid only during its
// callback, then points the reader at CollectDwgPolylineVertex for the records that follow.
// Returns 0, -1 while another polyline is open, or the failure of PushXform.
int32_t StartPolyline(AF_DwgConverter *converter, DwgCallbackArgs *args) {
  if (converter->reading_pline) {
    AF_DWG_REPORT("StartPolyline: already reading a polyline");
    return -1;
  }
  const DwgEntity *e = args->entity;
  DwgPolylineHead &h = converter->pline;
  h.color = e->color;
  h.layer = e->layer;
  memcpy(h.handle, e->handle, sizeof h.handle);
  // A thickness within tolerance counts as none; a larger one keeps its sign.
  h.thickness = fabs(e->thickness) > converter->tolerance ? e->thickness : 0.0;
  DwgCopy3(h.extrusion, e->extrusion);
  h.fields = e->u.polyline;
  // Only the counts start again: the arrays and their capacities stay from one polyline to the
  // next.
  converter->vertex_count = converter->face_count = 0;
  converter->bulge_count = converter->width_count = 0;
  const uint16_t f = h.fields.polyline_flags;
  // The kinds exclude each other: 16 makes a mesh even if 64 is set too, 64 alone a polyface mesh,
  // 8 a 3D polyline, and what remains is 2D. Only the 2D kind uses bulges, widths and the object
  // coordinate system.
  converter->is_mesh = (f & 16) != 0;
  converter->is_polyface = !converter->is_mesh && (f & 64) != 0;
  converter->is_2d = !(f & 8) && !converter->is_mesh && !converter->is_polyface;
  const uint16_t st = h.fields.surface_type;
  // The surface type counts only with the spline-fit flag 4. Any other type gives 0, and the
  // vertices are then read as a plain polyline.
  converter->curve_type = (f & 4) && (st == 5 || st == 6 || st == 8) ? st : 0;
  // 2D vertices lie in the system of the extrusion vector. Pushing top x ocs lets FinishPolyline
  // take the placement from the top of the stack for every kind of polyline.
  if (converter->is_2d) {
    AF_XFORM ocs, top, m;
    AF_GetOCSXform(h.extrusion, ocs);
    TopXform(converter, top);
    AF_MultiplyXform(top, ocs, m);
    const int32_t rc = PushXform(converter, m);
    // Returning before reading_pline is set keeps ResetDwgPolyline from popping a transform that
    // was not pushed.
    if (rc != 0) return rc;
  }
  converter->reading_pline = 1;
  converter->ignore_vertices = 0;
  converter->pline_depth = converter->insert_depth;
  DwgReader *reader = args->file ? args->file->reader : converter->reader;
  if (reader) {
    DwgSetEntityCallback(reader, CollectDwgPolylineVertex);
    DwgSetUserData(reader, reinterpret_cast<intptr_t>(converter));
  }
  return 0;
}

// Room for one more vertex (the three arrays grow together) or face.
static int32_t GrowVertices(AF_DwgConverter *c) {
  if (c->vertex_count < c->vertex_capacity) return 0;
  const int64_t n = (int64_t)c->vertex_capacity + AF_DWG_VERTEX_GROWTH;
  // The limit also keeps 32-bit indices such as 2 * i + 1 into the widths from overflowing.
  if (n > INT32_MAX / 4) return AF_OUT_OF_MEMORY;
  if (Grow_Array((void **)&c->points, n, 3 * (int64_t)sizeof(double)) != 0 ||
      Grow_Array((void **)&c->bulges, n, (int64_t)sizeof(double)) != 0 ||
      Grow_Array((void **)&c->widths, n, 2 * (int64_t)sizeof(double)) != 0)
    return AF_OUT_OF_MEMORY;
  // Raised only after all three arrays have grown: a failure part way leaves the old, smaller
  // capacity in force.
  c->vertex_capacity = (int32_t)n;
  return 0;
}

static int32_t GrowFaces(AF_DwgConverter *c) {
  if (c->face_count < c->face_capacity) return 0;
  const int64_t n = (int64_t)c->face_capacity + AF_DWG_VERTEX_GROWTH;
  if (n > INT32_MAX / 4) return AF_OUT_OF_MEMORY;
  if (Grow_Array((void **)&c->faces, n, 4 * (int64_t)sizeof(int32_t)) != 0) return AF_OUT_OF_MEMORY;
  c->face_capacity = (int32_t)n;
  return 0;
}

static int32_t AddVertex(AF_DwgConverter *c, const DwgVertexFields &v) {
  if (GrowVertices(c) != 0) return AF_OUT_OF_MEMORY;
  const int32_t i = c->vertex_count++;
  DwgCopy3(c->points + 3 * (size_t)i, v.point);
  // Cleared explicitly, because the slot can still hold the values of an earlier polyline.
  c->bulges[i] = 0;
  c->widths[2 * i] = c->widths[2 * i + 1] = 0;
  if (!c->is_2d) return 0;
  // The vertices of a spline-fit polyline are control points, so a bulge between them has no
  // meaning and is left at 0.
  if (c->curve_type == 0) {
    c->bulges[i] = v.bulge;
    if (v.bulge != 0.0) c->bulge_count++;
  }
  c->widths[2 * i] = v.start_width;
  c->widths[2 * i + 1] = v.end_width;
  // Counts vertices, not widths: one with both a start and an end width adds 1. SettleWidths
  // compares this count with the number of vertices.
  if (v.start_width > 0.0 || v.end_width > 0.0) c->width_count++;
  return 0;
}

static int32_t AddFace(AF_DwgConverter *c, const DwgVertexFields &v) {
  if (GrowFaces(c) != 0) return AF_OUT_OF_MEMORY;
  // A face needs at least two corners; a record with less is dropped without an error.
  if (v.indices[0] == 0 || v.indices[1] == 0) return 0;
  int32_t *f = c->faces + 4 * (size_t)c->face_count++;
  bool unused = false;
  // File indices are 1-based, and a negative one marks an invisible edge, so the sign is dropped.
  // After the first 0 all later corners become -1: {3, -4, 5, 0} is stored as {2, 3, 4, -1}.
  for (int k = 0; k < 4; k++) {
    const int32_t index = abs((int32_t)v.indices[k]) - 1;
    unused = unused || index < 0;
    f[k] = unused ? -1 : index;
  }
  return 0;
}

// The entity callback while a polyline is open. A non-zero answer ends the reading of the section,
// so records that are merely of no use here answer 0.
int32_t CollectDwgPolylineVertex(DwgCallbackArgs *args) {
  if (!args || !args->entity || !args->user_data) return -1;
  AF_DwgConverter *c = reinterpret_cast<AF_DwgConverter *>(args->user_data);
  const DwgEntity *e = args->entity;
  c->entity_count++;
  switch (e->type) {
    case DWG_SEQEND: return FinishPolyline(c, args);
    case DWG_POLYLINE: {
      // A polyline that never ended: it is finished as it stands and the
      // new one starts.
      StartPolyline(c, args);
      // reading_pline is still set, so the StartPolyline call above stops at its first check: it
      // only reports, and the head of the unfinished polyline stays intact for FinishPolyline. The
      // new POLYLINE then takes the normal way through ConvertDwgEntity.
      c->entity_count--;
      const int32_t rc = FinishPolyline(c, args);
      if (rc != 0) return rc;
      return ConvertDwgEntity(args);
    }
    case DWG_ENDBLK: {
      // The block ends inside the polyline: the same.
      c->entity_count--;
      const int32_t rc = FinishPolyline(c, args);
      if (rc != 0) return rc;
      return ConvertDwgEntity(args);
    }
    case DWG_VERTEX: break;
    default: return 0;
  }
  const DwgVertexFields &v = e->u.vertex;
  const int32_t f = v.vertex_flags;
  // Points made by spline fitting (8) are among those dropped: the curve is rebuilt from the frame
  // points (16) instead.
  if (f & (1 | 2 | 8)) return 0;
  bool vertex = false, face = false;
  // In a polyface mesh 128 + 64 is a position and 128 alone a face. In any other polyline a record
  // with 128 is neither and is skipped.
  if (f & 128) {
    if (c->is_polyface) {
      vertex = (f & 64) != 0;
      face = !vertex;
    }
  } else if (c->curve_type) {
    // A spline-fit polyline or mesh keeps its frame points only, a plain one everything but them.
    // Flag 64 marks a mesh vertex and is accepted only in a mesh.
    vertex = (f & 16) != 0;
  } else {
    vertex = !(f & 16) && (!(f & 64) || c->is_mesh);
  }
  if (c->ignore_vertices) return 0;
  int32_t rc = 0;
  if (vertex) rc = AddVertex(c, v);
  else if (face) rc = AddFace(c, v);
  if (rc != 0) AF_DWG_REPORT("CollectDwgPolylineVertex: out of memory");
  return rc;
}

// ------------------------------------------------------------ the curves

// What FinishPolyline works with after the mesh and closure rules.
struct PlineShape {
  // Always 0 or 1: PolylineCurve also adds it to the least vertex count.
  int32_t closed;
  int32_t n;           // vertices
  const double *P;     // 3 per vertex
  double *bulge;       // 1 per vertex (the converter's, edited)
  double *width;       // start, end per vertex (the converter's, edited)
  bool widths;         // widths remain
  double thickness;
};

// Compares squares to save the root. Points exactly one tolerance apart still count as the same
// point.
static bool Far(const AF_DwgConverter *c, const double *a, const double *b) {
  return DwgDist2(a, b) > c->tolerance * c->tolerance;
}

// Step 8: default widths spread, gaps closed, and the widths dropped when
// they cannot make a surface.
static void SettleWidths(const AF_DwgConverter *c, PlineShape *s) {
  const double tol = c->tolerance;
  const int32_t n = s->n;
  double *w = s->width;
  int32_t counted = c->width_count;
  const double ds = c->pline.fields.start_width, de = c->pline.fields.end_width;
  // A missing start width takes the end width of the vertex before, and the default only if that
  // has none. With default 2 and a previous end of 5, the start becomes 5.
  if (ds > tol) {
    for (int32_t i = 0; i < n; i++)
      if (w[2 * i] == 0.0) w[2 * i] = i > 0 && w[2 * i - 1] > tol ? w[2 * i - 1] : ds;
    counted = n;
  }
  // Runs after the starts are filled, because a missing end width looks first at the start of the
  // next vertex.
  if (de > tol) {
    for (int32_t i = 0; i < n; i++)
      if (w[2 * i + 1] == 0.0) w[2 * i + 1] = i + 1 < n && w[2 * i + 2] > tol ? w[2 * i + 2] : de;
    counted = n;
  }
  // An open polyline whose first vertex alone lacks a width borrows the start of the second. The
  // vertex was not in the count before, so it is added now.
  if (!s->closed && counted > 0 && n > 1 && w[0] == 0.0 && w[1] == 0.0 && w[2] > tol) {
    w[0] = w[1] = w[2];
    counted++;
  }
  // Widths are all or nothing: with 4 vertices and 3 counted they are dropped, and a plain curve
  // is made.
  s->widths = counted >= n && counted > 0;
  // Where an end is narrower than the next start it is raised to it, never lowered: an end of 1
  // before a start of 3 becomes 3, an end of 3 before a start of 1 stays.
  for (int32_t i = 1; i < n && s->widths; i++) {
    if (!(w[2 * i] > tol) || !(w[2 * i + 1] > tol)) s->widths = false;
    else if (w[2 * i - 1] < w[2 * i]) w[2 * i - 1] = w[2 * i];
  }
  // The same rule across the closing segment, from the last vertex to the first.
  if (s->widths && s->closed && w[2 * n - 1] < w[0]) w[2 * n - 1] = w[0];
}

// The curve under construction in the converter's scratch array: cvs of
// `stride` doubles, then the knots.
struct CurveBuild {
  AF_NURB nurb;
  double *cw;  // a width per cv (null without widths)
  int32_t cv_capacity;
  int32_t knot_capacity;
};

// Lays out cvs, cvs + order knots and the widths in one scratch block, so none of them is freed
// separately. For 5 cvs of 3 doubles at order 2, the knots start at 15 and the widths at 22.
// cv_count stays 0 until the caller knows how many cvs it wrote.
static bool BuildArrays(AF_DwgConverter *c, CurveBuild *b, int32_t dim, int32_t rat, int32_t order,
                        int64_t cvs, bool widths) {
  const int64_t stride = dim + rat, knots = cvs + order;
  int64_t doubles;
  if (!DwgCheckedDoubles(stride + 2, cvs, &doubles)) return false;
  double *block = DwgScratch(c, doubles + knots);
  if (!block) return false;
  memset(&b->nurb, 0, sizeof b->nurb);
  b->nurb.dim = dim;
  b->nurb.is_rat = rat;
  b->nurb.order = order;
  b->nurb.cv = block;
  b->nurb.knot = block + stride * cvs;
  b->cw = widths ? b->nurb.knot + knots : nullptr;
  b->cv_capacity = (int32_t)cvs;
  b->knot_capacity = (int32_t)knots;
  return true;
}

// One bulge arc: false when it cannot be had (the bulge is then cleared).
static bool BulgeArc(const AF_DwgConverter *c, const double *p0, const double *p1, double bulge,
                     DwgBulgeArc *arc) {
  const double dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  const double chord = hypot(dx, dy);
  // Written as a negated test so that a chord that is not a number fails too.
  if (!(chord > c->tolerance)) return false;
  // A counter-clockwise arc (positive bulge) lies to the right of its chord.
  const double sagitta = 0.5 * bulge * chord;
  // From (0,0) to (2,0) with bulge 1 the sagitta is 1 and the midpoint (1,-1): a half circle below
  // the chord.
  const double m[3] = {0.5 * (p0[0] + p1[0]) + sagitta * dy / chord,
                       0.5 * (p0[1] + p1[1]) - sagitta * dx / chord, p0[2]};
  double centre[2];
  if (AF_CircleCenter2dFrom3Points(p0, m, p1, centre) < 0) return false;
  arc->center[0] = centre[0];
  arc->center[1] = centre[1];
  arc->center[2] = p0[2];
  DwgCopy3(arc->midpoint, m);
  arc->radius = hypot(p0[0] - centre[0], p0[1] - centre[1]);
  // A bulge is the tangent of a quarter of the arc's angle, so 1 gives pi. The sign stays in the
  // sweep and tells the direction.
  arc->sweep = 4.0 * atan(bulge);
  return arc->radius > c->tolerance && fabs(arc->sweep) * arc->radius > c->tolerance;
}

// The rational quadratic of straight pieces and bulge arcs; false when it
// has too few cvs (the straight form is then made).
static bool BulgedCurve(AF_DwgConverter *c, PlineShape *s, CurveBuild *b) {
  // Works in two passes: the first computes the arcs and settles whether the widths can stay, the
  // second writes cvs and knots. The widths must be settled before BuildArrays, which reserves
  // their array or leaves it null.
  const int32_t n = s->n;
  DwgBulgeArc *arcs = static_cast<DwgBulgeArc *>(calloc((size_t)n, sizeof(DwgBulgeArc)));
  if (!arcs) return false;
  int32_t arc_count = 0, seen = 0;
  for (int32_t i = 0; i < n && seen < c->bulge_count; i++) {
    if (s->bulge[i] == 0.0) continue;
    seen++;
    // The last vertex of an open polyline starts no segment, so its bulge is void.
    if (!s->closed && i == n - 1) {
      s->bulge[i] = 0;
      continue;
    }
    const double *p0 = s->P + 3 * (size_t)i, *p1 = s->P + 3 * (size_t)((i + 1) % n);
    if (!BulgeArc(c, p0, p1, s->bulge[i], &arcs[i])) {
      // A cleared bulge makes the second pass draw this segment straight.
      s->bulge[i] = 0;
      continue;
    }
    arc_count++;
    if (s->widths) {
      // Once half the width reaches the radius, the inner edge would arrive at the centre or pass
      // it, so the whole polyline gives up its widths.
      const double r = arcs[i].radius, e0 = 0.5 * s->width[2 * i + 1];
      const double e1 = 0.5 * s->width[2 * ((i + 1) % n) + 1];
      if (r <= e0 + AF_EPSILON || r <= e1 + AF_EPSILON) s->widths = false;
    }
  }
  if (arc_count == 0) {
    free(arcs);
    return false;
  }
  // An arc adds at most 8 cvs (9 less the shared one) and a straight piece 2, so a arcs among n
  // pieces need at most 1 + 6a + 2n. The rest leaves room for the m + 9 and k + 10 checks below.
  const int64_t capacity = (3 * (int64_t)arc_count + 3) * 2 + 2 * (int64_t)n + 9;
  if (!BuildArrays(c, b, 3, 1, 3, capacity, s->widths)) {
    free(arcs);
    return false;
  }
  double *cv = b->nurb.cv, *kn = b->nurb.knot;
  // m counts the cvs written and k the knots. Every piece adds the same number to both, so k = m +
  // 1 holds, which is the knot count of order 3 (order + cvs - 2).
  int32_t m = 1, k = 2;
  DwgCopy3(cv, s->P);
  cv[3] = 1;
  kn[0] = kn[1] = 0;
  if (b->cw) b->cw[0] = s->width[1];
  const int32_t last = s->closed ? n : n - 1;
  for (int32_t j = 1; j <= last; j++) {
    const double *v = s->P + 3 * (size_t)(j % n);
    const double *prev = s->P + 3 * (size_t)(j - 1);
    double *tail = cv + 4 * (size_t)(m - 1);
    // The cvs are homogeneous, so the weight is divided out before comparing with a vertex.
    const double tail3[3] = {tail[0] / tail[3], tail[1] / tail[3], tail[2] / tail[3]};
    // A vertex on top of the last point adds nothing, which avoids a span of zero length.
    if (!Far(c, v, tail3)) continue;
    const double w0 = b->cw ? b->cw[m - 1] : 0.0, w1 = s->width[2 * (j % n) + 1];
    bool done = false;
    if (s->bulge[j - 1] != 0.0 && m + 9 <= b->cv_capacity && k + 10 <= b->knot_capacity) {
      const DwgBulgeArc &a = arcs[j - 1];
      double arc_cv[9 * 4], arc_knot[10];
      AF_NURB arc = {0, 0, 0, 0, arc_cv, arc_knot};
      // The sweep is passed as a positive angle, so a clockwise arc is expressed by turning the
      // normal over.
      const double normal[3] = {0, 0, a.sweep < 0 ? -1.0 : 1.0};
      if (AF_Quadratic3dNurbArc(3, normal, a.center, a.radius, prev, a.midpoint, v, fabs(a.sweep), &arc) == 0) {
        // The arc's first cv and its first two knots coincide with the end of the curve so far.
        // They are skipped, and the other knots are shifted to continue from the last one.
        const double base = kn[k - 1];
        for (int32_t q = 1; q < arc.cv_count; q++) memcpy(cv + 4 * (size_t)(m + q - 1), arc_cv + 4 * q, 4 * sizeof(double));
        for (int32_t q = 2; q < arc.order + arc.cv_count - 2; q++) kn[k++] = base + arc_knot[q];
        if (b->cw) {
          double t = 0;
          const int32_t added = arc.cv_count - 1;
          for (int32_t q = 0; q < added - 1; q++) {
            b->cw[m + q] = w0 + t * (w1 - w0);
            if (w0 != w1) t += 1.0 / (double)(m + added);
          }
          b->cw[m + added - 1] = w1;
        }
        m += arc.cv_count - 1;
        done = true;
      }
    }
    // Also reached when the arc could not be made.
    if (!done) {
      if (m + 2 > b->cv_capacity || k + 2 > b->knot_capacity) break;
      double *mid = cv + 4 * (size_t)m, *end = mid + 4;
      // A straight piece as a quadratic: the middle cv lies halfway, and the double knot at the
      // end permits a corner. From (0,0) to (4,0) the middle is (2,0) and the knots go 0 0 4 4.
      for (int i = 0; i < 3; i++) mid[i] = 0.5 * (tail3[i] + v[i]);
      mid[3] = 1;
      DwgCopy3(end, v);
      end[3] = 1;
      const double len = sqrt(DwgDist2(tail3, v));
      kn[k] = kn[k - 1] + len;
      kn[k + 1] = kn[k];
      k += 2;
      if (b->cw) {
        b->cw[m] = 0.5 * (w0 + w1);
        b->cw[m + 1] = w1;
      }
      m += 2;
    }
  }
  free(arcs);
  b->nurb.cv_count = m;
  return m > 2;
}

// Order 2 through the vertices, knots by distance.
static bool StraightCurve(AF_DwgConverter *c, const PlineShape *s, CurveBuild *b) {
  const int32_t n = s->n;
  // One cv more than vertices, for the point that closes the curve.
  if (!BuildArrays(c, b, 3, 0, 2, (int64_t)n + 1, s->widths)) return false;
  double *cv = b->nurb.cv, *kn = b->nurb.knot;
  int32_t m = 1;
  DwgCopy3(cv, s->P);
  kn[0] = 0;
  if (b->cw) b->cw[0] = s->width[1];
  for (int32_t j = 1; j < n; j++) {
    const double *v = s->P + 3 * (size_t)j;
    if (!Far(c, v, cv + 3 * (size_t)(m - 1))) continue;
    // At order 2 there is one knot per cv. Vertices (0,0), (3,0), (3,4) get 0, 3, 7, and closing
    // them adds 12.
    kn[m] = kn[m - 1] + sqrt(DwgDist2(v, cv + 3 * (size_t)(m - 1)));
    DwgCopy3(cv + 3 * (size_t)m, v);
    if (b->cw) b->cw[m] = s->width[2 * j + 1];
    m++;
  }
  // Needs three distinct points: with two, the closing piece would only run back over the first.
  if (s->closed && m > 2 && Far(c, s->P, cv + 3 * (size_t)(m - 1))) {
    kn[m] = kn[m - 1] + sqrt(DwgDist2(s->P, cv + 3 * (size_t)(m - 1)));
    DwgCopy3(cv + 3 * (size_t)m, s->P);
    if (b->cw) b->cw[m] = s->width[1];
    m++;
  }
  b->nurb.cv_count = m;
  return m >= 2;
}

// An interpolating cubic (periodic when closed with 3 vertices or more);
// its arrays are the interpolator's, freed by the caller.
static bool SmoothCurve(const PlineShape *s, AF_NURB *out) {
  memset(out, 0, sizeof *out);
  const int end_type = s->closed && s->n >= 3 ? 2 : 0;
  return AF_InterpolatePoints(3, s->n, s->P, end_type, nullptr, nullptr, 1, out) == 0;
}

// The spline-fit frame as a B-spline of order type - 2, or the Bezier.
static bool FrameCurve(AF_DwgConverter *c, const PlineShape *s, int32_t type, CurveBuild *b) {
  const int32_t n = s->n;
  if (type == 8 && n > kBezierOrderMax) type = 6;
  if (type == 8) {
    if (!BuildArrays(c, b, 3, 0, n, n, s->widths)) return false;
    memcpy(b->nurb.cv, s->P, 3 * (size_t)n * sizeof(double));
    // A single Bezier span has order n and 2(n - 1) knots, half 0 and half 1: four points give 0 0
    // 0 1 1 1.
    for (int32_t i = 0; i < 2 * (n - 1); i++) b->nurb.knot[i] = i < n - 1 ? 0.0 : 1.0;
    if (b->cw)
      for (int32_t i = 0; i < n; i++) b->cw[i] = s->width[2 * i + 1];
    b->nurb.cv_count = n;
    return n >= 2;
  }
  int32_t order = type - 2;
  // A closed frame repeats its first order - 1 points at the end. Five points at order 4 make 8
  // cvs: 0 1 2 3 4 0 1 2.
  const int32_t extra = s->closed ? order - 1 : 0;
  const int32_t m = n + extra;
  // Too few frame points lower the order: an open cubic with 3 points becomes a quadratic.
  if (order > m) order = m;
  if (order < 2) return false;
  if (!BuildArrays(c, b, 3, 0, order, m, s->widths)) return false;
  for (int32_t i = 0; i < m; i++) {
    DwgCopy3(b->nurb.cv + 3 * (size_t)i, s->P + 3 * (size_t)(i % n));
    if (b->cw) b->cw[i] = s->width[2 * (i % n) + 1];
  }
  const int32_t knots = order + m - 2, lead = order - 2;
  const bool periodic = s->closed && order >= 3;
  // Uniform knots. An open curve clamps them to 0 .. m - order + 1, so that it starts and ends on
  // its frame: m = 5 at order 4 gives 0 0 0 1 2 2 2. A periodic one keeps them running on, from -2
  // at order 4.
  for (int32_t j = 0; j < knots; j++) {
    double t = (double)(j - lead);
    if (!periodic) {
      if (t < 0) t = 0;
      if (t > m - order + 1) t = m - order + 1;
    }
    b->nurb.knot[j] = t;
  }
  b->nurb.order = order;
  b->nurb.cv_count = m;
  return true;
}

// Steps 6 to 10: the curve record, 0 made, 1 nothing, or a failure.
static int32_t PolylineCurve(AF_DwgConverter *c, PlineShape *s, DwgExportRecord *record) {
  const bool bulged = c->is_2d && c->bulge_count > 0 && c->curve_type == 0;
  // Two vertices can close a loop when arcs join them; a closed straight polyline needs three.
  if (s->n < (bulged ? 2 : s->closed + 2)) return 1;
  // If the last vertex already lies on the first, the outline is closed by its points, and a
  // further closing piece would have no length.
  if (s->closed && !Far(c, s->P + 3 * (size_t)(s->n - 1), s->P)) s->closed = 0;
  if (c->is_2d && c->width_count > 0) SettleWidths(c, s);
  else s->widths = false;
  CurveBuild b;
  memset(&b, 0, sizeof b);
  AF_NURB smooth;
  memset(&smooth, 0, sizeof smooth);
  bool made = false;
  const AF_NURB *curve = &b.nurb;
  if (c->curve_type == 0) {
    // Smoothing is an option, separate for bulged and straight polylines, and is not used with
    // widths. Each form that fails falls through to the next: smooth, bulged, straight.
    const int32_t smooth_switch = bulged ? c->options.smooth_bulged : c->options.smooth_straight;
    if (!s->widths && smooth_switch) {
      made = SmoothCurve(s, &smooth);
      curve = &smooth;
    }
    if (!made && bulged) made = BulgedCurve(c, s, &b), curve = &b.nurb;
    if (!made) made = StraightCurve(c, s, &b), curve = &b.nurb;
  } else {
    made = FrameCurve(c, s, c->curve_type, &b);
  }
  if (!made) {
    free(smooth.cv), free(smooth.knot);
    return 1;
  }
  // The widths belong to the cvs of the scratch curve and would not match those of an interpolated
  // one.
  const double *widths = s->widths && curve == &b.nurb ? b.cw : nullptr;
  const int32_t rc = ExportDwgCurveWithThickness(c, s->thickness, widths, curve, record);
  free(smooth.cv), free(smooth.knot);
  return rc;
}

// Step 4: the polygon mesh as a bilinear surface.
static int32_t MeshSurface(AF_DwgConverter *c, int32_t M, int32_t N, int32_t closed, int32_t closed_n,
                           DwgExportRecord *record) {
  // The product is taken in 64 bits. A grid whose vertex count does not match M * N is skipped,
  // since the rows below are addressed by it.
  if ((int64_t)M * N != c->vertex_count || M < 2 || N < 2) return 1;
  AF_NURB_SRF &s = record->u.nurb_srf;
  record->kind = DWG_EXPORT_NURBSRF;
  memset(&s, 0, sizeof s);
  s.dim = 3;
  s.order[0] = s.order[1] = 2;
  // A closed direction repeats its first row or column: M = 4 closed has 5 rows, and i % M makes
  // row 4 a copy of row 0.
  s.cv_count[0] = M + closed;
  s.cv_count[1] = N + closed_n;
  // Dimension, orders and counts have to be set before this, as the record is all AllocExport is
  // given to size the arrays from.
  const int32_t rc = AllocExport(record);
  if (rc != 0) return rc;
  double *out = s.cv;
  for (int32_t i = 0; i < s.cv_count[0]; i++) {
    const double *row = c->points + 3 * (size_t)(i % M) * N;
    for (int32_t j = 0; j < s.cv_count[1]; j++, out += 3) DwgCopy3(out, row + 3 * (size_t)(j % N));
  }
  for (int d = 0; d < 2; d++)
    for (int32_t i = 0; i < s.cv_count[d]; i++) s.knot[d][i] = i;
  return 0;
}

int32_t FinishPolyline(AF_DwgConverter *converter, DwgCallbackArgs *args) {
  // The callback goes back to ConvertDwgEntity before anything can fail, so later entities take
  // the normal route on every way out.
  DwgReader *reader = args && args->file ? args->file->reader : converter->reader;
  if (reader) {
    DwgSetEntityCallback(reader, ConvertDwgEntity);
    DwgSetUserData(reader, reinterpret_cast<intptr_t>(converter));
  }
  if (!converter->reading_pline) {
    AF_DWG_REPORT("FinishPolyline: not reading pline");
    return -1;
  }
  DwgExportRecord record;
  ClearDwgRecord(&record);
  const DwgPolylineHead &h = converter->pline;
  const int32_t color = args && args->file ? DwgEntityColor(args->file, h.color, h.layer) : 7;
  int32_t rc = 0;
  // A negative colour means that the layer is off; such a polyline is exported only with keep_off,
  // using the positive colour number.
  if (!converter->ignore_vertices && (color >= 0 || converter->options.keep_off)) {
    rc = 1;
    const int32_t c = color < 0 ? -color : color;
    record.color = c;
    AF_AutoCADColorToRGB(c, &record.red, &record.green, &record.blue);
    char layer[32];
    if (reader && DwgGetLayer(reader, converter->file_handle, h.layer, layer) == 0) {
      memcpy(record.layer, layer, sizeof layer);
      record.layer[31] = 0;
    } else if (reader) {
      // A failed layer lookup only leaves the name unset. The stored error is cleared, because
      // reader operations refuse to work while one is set.
      reader->last_error = 0;
    }
    DwgHandleText(h.handle, record.handle);
    const uint16_t f = h.fields.polyline_flags;
    PlineShape s;
    memset(&s, 0, sizeof s);
    s.closed = f & 1;
    int32_t closed_n = (f & 32) ? 1 : 0;
    int32_t M = h.fields.m_count, N = h.fields.n_count;
    s.thickness = h.thickness;
    bool mesh = converter->is_mesh != 0;
    // A grid with one row or column is no surface but a curve through its points. With M = 1 the
    // points run along N, so the N closing flag 32 decides whether it closes.
    if (mesh && (M == 1 || N == 1)) {
      if (M == 1 && N > 1) M = N, s.closed = closed_n;
      converter->bulge_count = converter->width_count = 0;
      converter->pline.fields.start_width = converter->pline.fields.end_width = 0;
      s.thickness = 0;
      mesh = false;
    }
    s.n = converter->vertex_count;
    s.P = converter->points;
    s.bulge = converter->bulges;
    s.width = converter->widths;
    if (mesh) {
      rc = MeshSurface(converter, M, N, s.closed, closed_n, &record);
    } else if (converter->is_polyface) {
      if (converter->vertex_count > 2 && converter->face_count >= 1) {
        record.kind = DWG_EXPORT_MESH;
        record.u.mesh.vertex_count = converter->vertex_count;
        record.u.mesh.face_count = converter->face_count;
        // The record points at the converter's own arrays, not at copies, so they must stay
        // unchanged until EmitDwgExport returns.
        record.u.mesh.vertices = converter->points;
        record.u.mesh.faces = converter->faces;
        rc = 0;
      }
    } else if (s.n > 0) {
      rc = PolylineCurve(converter, &s, &record);
    }
    if (rc == 0) {
      // Has to be read before ResetDwgPolyline below, which pops the 2D transform.
      TopXform(converter, record.placement);
      rc = EmitDwgExport(converter, &record);
    } else {
      FreeExport(&record);
      // 1 means that there was nothing to make. It becomes 0, as a non-zero answer would end the
      // reading of the drawing.
      if (rc > 0) rc = 0;
    }
  }
  // Runs for skipped and failed polylines too, so the transform stack is balanced and the next
  // POLYLINE can start.
  ResetDwgPolyline(converter);
  return rc;
}
