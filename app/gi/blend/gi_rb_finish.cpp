// gi_rb_finish.cpp: the stages that finish a rolling-ball blend once its
// rails exist: extension of both rails to their faces' boundaries (the
// runouts), refinement where a rail strays from its face, the search and
// repair of sections that fold over each other, and the loft of the
// section curves into the blend surface.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_box.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_isect.h"
#include "ag/ag_ops.h"
#include "ag/ag_planar.h"
#include "ag/ag_run.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcf.h"
#include "ag/ag_xff.h"
#include "ag/ag_xres.h"
#include "gi/gi_blend.h"
#include "gi_blend_vec.h"

// The factor by which a crossing segment reaches past its contact.
static const double GI_RB_CROSS_REACH = 1.1;



// The domain [t0, t1] of a curve, or false.
static bool Domain(AG_CURVE *crv, double d[2]) { return crv && ag_domain(crv, d) >= 0; }

// ---- Runouts and extension ----

AG_CURVE *GI_RbEdgeRunout(int32_t faceIndex, int32_t end, GI_RbBlend *blend) {
  if (!blend || faceIndex < 0 || faceIndex > 1 || !blend->sections) return NULL;
  AG_FACE *face = blend->face[faceIndex];
  AG_CURVE *rail = blend->rail[faceIndex];
  double d[2];
  if (!face || !Domain(rail, d)) return NULL;
  GI_RbSection *S = blend->sections;
  if (end == 1)
    while (S->next) S = S->next;
  double T[3];
  if (ag_eval1_tan(end == 0 ? d[0] : d[1], rail, T) < 0) return NULL;
  if (end == 0)
    for (int k = 0; k < 3; k++) T[k] = -T[k];
  AG_MMBOX *box = ag_box(face);
  if (!box || !box->min || !box->max) return NULL;
  double D = 0;
  for (int k = 0; k < 3; k++) D += box->max[k] - box->min[k];
  double N[3];
  if (ag_eval2_nrm(S->contactUV[faceIndex][0], S->contactUV[faceIndex][1], face->srf, 0, N) < 0) return NULL;
  const double *E = S->contact[faceIndex];
  double P0[3], P1[3], P2[3];
  for (int k = 0; k < 3; k++) {
    P0[k] = E[k] - D * N[k];
    P1[k] = E[k] + D * T[k];
    P2[k] = E[k] + D * N[k];
  }
  AG_SURFACE *plane = ag_srf_pln_3pt(P0, P1, P2);
  AG_FACE *patch = plane ? ag_face_from_srf(plane) : NULL;
  if (!patch) {
    AG_OB *p = plane;
    ag_ob_delete(&p);
    return NULL;
  }
  AG_XFF_HEADER *h = ag_bld_xffh(face, patch, NULL, NULL, blend->tolerance);
  AG_CURVE *runout = NULL;
  if (h) {
    int status = 0;
    ag_x_face_face(h, &status);
    const double tol2 = blend->tolerance * blend->tolerance;
    for (AG_TEDL *n = status == 0 ? h->nteAdp : NULL; n && !runout;) {
      AG_CURVE *crv = n->te ? ag_te_edge(n->te) : NULL;
      double a[3], b[3];
      if (crv) {
        ag_crv_end_pt(crv, 0, a);
        ag_crv_end_pt(crv, 1, b);
        const int atStart = AF_PointsCoincide(3, a, E, tol2);
        const int atEnd = !atStart && AF_PointsCoincide(3, b, E, tol2);
        if (atStart || atEnd) {
          runout = ag_crv_copy(crv, NULL);
          // The start runout ends at E, the end runout starts there.
          if (runout && ((end == 0 && atStart) || (end == 1 && atEnd))) ag_crv_flip(runout);
        }
      }
      n = n->next == h->nteAdp ? NULL : n->next;
    }
    ag_db_xffh(&h);
  }
  AG_OB *p = patch;
  ag_ob_delete(&p);
  return runout;
}

// Lengthens the shorter runout at one end by the difference of lengths:
// without a runout, the rail's own tangent line; with one, its tangent
// line joined to it.
static void MatchRunout(GI_RbBlend *b, int x, int end, AG_CURVE **runout, double length) {
  if (!(length > 0)) return;
  AG_SPLINE *line = NULL;
  if (!*runout) {
    if (ag_crv_end_tan_line(b->rail[x], length, end, &line) == 0 && line) *runout = ag_crv_from_bs(line);
    if (!*runout) ag_db_bs(&line);
    return;
  }
  if (ag_crv_end_tan_line(*runout, length, end, &line) != 0 || !line) return;
  AG_CURVE *piece = ag_crv_from_bs(line);
  if (!piece) {
    ag_db_bs(&line);
    return;
  }
  AG_CURVE *joined = NULL;
  if (ag_join_crv_crv(*runout, piece, &joined) == 0 && joined) {
    ag_db_crv(runout);
    *runout = joined;
  }
  ag_db_crv(&piece);
}

// A rail-made end section from the runouts' far ends.
static GI_RbSection *EndSection(GI_RbBlend *b, AG_CURVE *runout[2], int end, double t) {
  GI_RbSection *s = (GI_RbSection *)calloc(1, sizeof *s);
  if (!s) return NULL;
  for (int x = 0; x < 2; x++) {
    ag_crv_end_pt(runout[x], end, s->contact[x]);
    if (ag_pt_srf_param(b->face[x]->srf, s->contact[x], 0, s->contactUV[x]) < 0) {
      free(s);
      return NULL;
    }
  }
  s->t = t;
  s->railParam[0] = s->railParam[1] = t;
  return s;
}

int32_t GI_RbExtendToEdges(GI_RbBlend *blend, int32_t *changed) {
  if (changed) *changed = 0;
  if (!blend || !blend->sections || GI_RbBlendIsClosed(blend)) return 0;
  GI_RbSection *F = blend->sections, *L = F;
  while (L->next) L = L->next;
  int32_t rc = 0;
  for (int end = 0; end < 2; end++) {
    GI_RbSection *S = end == 0 ? F : L;
    AG_CURVE *runout[2] = {NULL, NULL};
    double length[2] = {0, 0};
    for (int x = 0; x < 2; x++) {
      int on = 0;
      if (ag_pt_in_bnds(S->contactUV[x][0], S->contactUV[x][1], blend->face[x]->ob, &on) != 1) continue;
      runout[x] = GI_RbEdgeRunout(x, end, blend);
      if (runout[x]) length[x] = ag_leng_crv_tol(runout[x], 0, NULL);
    }
    if (length[0] < length[1]) MatchRunout(blend, 0, end, &runout[0], length[1] - length[0]);
    else if (length[1] < length[0]) MatchRunout(blend, 1, end, &runout[1], length[0] - length[1]);
    double dB[2];
    if (runout[0] && runout[1] && Domain(runout[1], dB)) {
      const double t = end == 0 ? F->t - (dB[1] - dB[0]) : L->t + (dB[1] - dB[0]);
      GI_RbSection *s = EndSection(blend, runout, end, t);
      if (!s) {
        rc = -1;
      } else if (end == 0) {
        s->next = F;
        F->prev = s;
        blend->sections = s;
        if (changed) *changed = 1;
      } else {
        s->prev = L;
        L->next = s;
        if (changed) *changed = 1;
      }
    }
    ag_db_crv(&runout[0]);
    ag_db_crv(&runout[1]);
  }
  return rc;
}

// ---- Refinement ----

// 1 when q lies on face X (a (u, v) outside the boundaries counts as on
// it, and so does one on a boundary), 0 when it strays, -1 on failure.
static int32_t RailPointOnFace(AG_FACE *face, const double q[3], double near2) {
  double uv[2];
  if (ag_pt_srf_param(face->srf, q, 0, uv) < 0) return -1;
  int on = 0;
  const int in = ag_pt_in_bnds(uv[0], uv[1], face->ob, &on);
  if (in != 1) return 1;
  double S[3];
  if (ag_eval2_0(uv[0], uv[1], face->srf, S) < 0) return -1;
  return AF_PointsCoincide(3, S, q, near2) ? 1 : 0;
}

int32_t GI_RbInsertMidSection(GI_RbBlend *blend, GI_RbSection *section) {
  if (!blend || !section || !section->next || !blend->sectionAt) return -1;
  GI_RbSection *n = section->next, *s = NULL;
  const int32_t rc = blend->sectionAt(blend, 0.5 * (section->t + n->t), &s);
  if (rc != 0 || !s) return rc ? rc : -1;
  s->railParam[0] = 0.5 * (section->railParam[0] + n->railParam[0]);
  s->railParam[1] = 0.5 * (section->railParam[1] + n->railParam[1]);
  s->prev = section;
  s->next = n;
  section->next = s;
  n->prev = s;
  return 0;
}

int32_t GI_RbRefine(GI_RbBlend *blend, int32_t *changed) {
  if (changed) *changed = 0;
  if (!blend || !blend->sections) return -1;
  const double tol = GI_BlendDistanceTol();
  const double far2 = (10 * tol) * (10 * tol), near2 = (tol / 10) * (tol / 10);
  for (GI_RbSection *s = blend->sections; s && s->next;) {
    GI_RbSection *n = s->next;
    bool done = false;
    for (int x = 0; x < 2 && !done; x++) {
      const double a = s->railParam[x], b = n->railParam[x], step = (b - a) / 4;
      double Pa[3], Pb[3];
      if (ag_eval1_0(a, blend->rail[x], Pa) < 0 || ag_eval1_0(b, blend->rail[x], Pb) < 0) return -1;
      // Sections this close are never split.
      if (AF_PointsCoincide(3, Pa, Pb, far2)) break;
      for (int k = 0; k < 4; k++) {
        double q[3];
        if (ag_eval1_0(a + k * step, blend->rail[x], q) < 0) return -1;
        const int32_t on = RailPointOnFace(blend->face[x], q, near2);
        if (on < 0) return -1;
        if (on) continue;
        if (GI_RbInsertMidSection(blend, s) == 0) {
          if (changed) *changed = 1;
          done = true;
        }
        break;
      }
    }
    s = n;
  }
  return 0;
}

// ---- Crossings ----

static double SideValue(const double q[2], const double a[2], const double b[2]) {
  return q[0] * (b[1] - a[1]) + q[1] * (a[0] - b[0]) + (b[0] * a[1] - b[1] * a[0]);
}

// Both points strictly on one side of the line ab, beyond the threshold.
static bool SameStrictSide(const double a[2], const double b[2], const double p[2], const double q[2]) {
  const double sp = SideValue(p, a, b), sq = SideValue(q, a, b);
  return fabs(sp) > GI_SEGMENT_SIDE_EPS && fabs(sq) > GI_SEGMENT_SIDE_EPS && (sp > 0) == (sq > 0);
}

int32_t GI_SegmentsCross2d(const double p1[2], const double p2[2], const double p3[2], const double p4[2]) {
  if (SameStrictSide(p1, p2, p3, p4) || SameStrictSide(p3, p4, p1, p2)) return 0;
  return 1;
}

// The segment from the spine (u, v) reaching past the contact (u, v).
static void ContactSegment(const GI_RbSection *s, int x, double a[2], double b[2]) {
  for (int k = 0; k < 2; k++) {
    a[k] = s->spineUV[x][k];
    b[k] = a[k] + GI_RB_CROSS_REACH * (s->contactUV[x][k] - a[k]);
  }
}

// False when the boxes of the two segments lie apart: such segments
// cannot meet, though on one line the side test counts them as crossing
// (the sections on opposite sides of a round blend lie so).
static bool BoxesMeet(const double a[2], const double b[2], const double c[2], const double d[2]) {
  for (int k = 0; k < 2; k++)
    if (fmax(a[k], b[k]) < fmin(c[k], d[k]) || fmax(c[k], d[k]) < fmin(a[k], b[k])) return false;
  return true;
}

static bool ContactInside(const GI_RbSection *s, AG_FACE *face, int x) {
  int on = 0;
  return ag_pt_in_bnds(s->contactUV[x][0], s->contactUV[x][1], face->ob, &on) == 1;
}

// One section's contact segment on face X for the crossing search.
struct CrossSegment {
  GI_RbSection *s;
  int32_t index;   // along the blend
  double a[2], b[2];
  double lo, hi;   // its box's first coordinate, unbounded when not finite
};

static int CompareSegmentStarts(void *context, int i, int j) {
  const CrossSegment *g = (const CrossSegment *)context;
  return g[i].lo < g[j].lo ? -1 : g[i].lo > g[j].lo ? 1 : 0;
}

int32_t GI_RbFindCrossings(GI_RbBlend *blend, int32_t *found) {
  if (found) *found = 0;
  if (!blend) return 0;
  const int32_t n = GI_RbSectionCount(blend);
  if (n < 2) return 0;
  CrossSegment *seg = (CrossSegment *)malloc((size_t)n * sizeof *seg);
  int *order = (int *)malloc((size_t)n * sizeof *order);
  if (!seg || !order) {
    free(seg);
    free(order);
    return 0;
  }
  // Round a closed blend the last section is the first again.
  const bool closed = GI_RbBlendIsClosed(blend) != 0;
  for (int x = 0; x < 2; x++) {
    // The contacts inside their face, sorted by where their segments'
    // boxes start along the first coordinate: a pair whose boxes lie apart
    // there cannot cross, and the sweep stops at the first such partner.
    int32_t m = 0, i = 0;
    for (GI_RbSection *s = blend->sections; s; s = s->next, i++) {
      if (!ContactInside(s, blend->face[x], x)) continue;
      CrossSegment *g = &seg[m];
      g->s = s;
      g->index = i;
      ContactSegment(s, x, g->a, g->b);
      g->lo = fmin(g->a[0], g->b[0]);
      g->hi = fmax(g->a[0], g->b[0]);
      if (!isfinite(g->a[0]) || !isfinite(g->b[0]) || !isfinite(g->a[1]) || !isfinite(g->b[1])) {
        g->lo = -HUGE_VAL;
        g->hi = HUGE_VAL;
      }
      order[m] = m;
      m++;
    }
    if (m < 2) continue;
    AF_HeapSortIndex(0, seg, order, m, CompareSegmentStarts);
    for (int32_t p = 0; p < m; p++) {
      const CrossSegment *g = &seg[order[p]];
      for (int32_t q = p + 1; q < m && seg[order[q]].lo <= g->hi; q++) {
        const CrossSegment *h = &seg[order[q]];
        const CrossSegment *first = g->index < h->index ? g : h, *second = first == g ? h : g;
        if (closed && first->index == 0 && second->index == n - 1) continue;
        // Rail-made sections are tested only against circle-made ones.
        if (!first->s->circle && !second->s->circle) continue;
        if (!BoxesMeet(first->a, first->b, second->a, second->b) ||
            !GI_SegmentsCross2d(first->a, first->b, second->a, second->b))
          continue;
        first->s->crossing = second->s->crossing = x + 1;
        if (found) *found = 1;
      }
    }
  }
  free(seg);
  free(order);
  return 0;
}

int32_t GI_RbRepairCrossings(GI_RbBlend *blend) {
  if (!blend) return 0;
  int32_t status = 0;
  GI_RbSection *run = NULL;
  for (GI_RbSection *s = blend->sections; s; s = s->next) {
    if (run && s->crossing != run->crossing) {
      status = GI_RbBridgeRails(blend, run, s);
      run = NULL;
    }
    if (!run && s->crossing != 0) run = s;
  }
  return status;
}

// The single piece of the cubic from start's to end's contact X, tangent
// to rail X at both, that lies on face X; null when there is not exactly
// one.  -1 in *rc when memory runs out.
static AG_CURVE *BridgeOnFace(GI_RbBlend *b, GI_RbSection *start, GI_RbSection *end, int x, int32_t *rc) {
  double T0[3], T3[3];
  if (ag_eval1_tan(start->railParam[x], b->rail[x], T0) < 0 ||
      ag_eval1_tan(end->railParam[x], b->rail[x], T3) < 0)
    return NULL;
  double cv[12];
  memcpy(cv, start->contact[x], 3 * sizeof(double));
  memcpy(cv + 9, end->contact[x], 3 * sizeof(double));
  AF_CubicBezierFromEndTangents(3, cv, T0, cv + 9, T3, cv + 3, cv + 6);
  AG_SPLINE *bs = NULL;
  if (AF_ConvertBezierToAG_SPLINE(3, 0, 4, cv, &bs) != 0 || !bs) {
    *rc = -1;
    return NULL;
  }
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) {
    ag_db_bs(&bs);
    *rc = -1;
    return NULL;
  }
  int status = 0;
  AG_TEDL *pieces = ag_x_crv_face(b->face[x], NULL, crv, b->tolerance, 1, &status);
  ag_db_crv(&crv);
  AG_CURVE *bridge = NULL;
  if (pieces && pieces->next == pieces && pieces->te && pieces->te->edge) {
    bridge = pieces->te->edge;
    pieces->te->edge = NULL;
  }
  ag_db_tedl_ring(&pieces);
  return bridge;
}

int32_t GI_RbBridgeRails(GI_RbBlend *blend, GI_RbSection *first, GI_RbSection *end) {
  if (!blend || !first || !end || !blend->rail[0] || !blend->rail[1]) return -1;
  GI_RbSection *start = first->prev ? first->prev : first;
  int32_t rc = 0;
  AG_CURVE *bridge[2] = {NULL, NULL};
  for (int x = 0; x < 2; x++) bridge[x] = BridgeOnFace(blend, start, end, x, &rc);
  double d[2][2];
  if (rc != 0 || !bridge[0] || !bridge[1] || !Domain(bridge[0], d[0]) || !Domain(bridge[1], d[1]) ||
      !(end->t > start->t)) {
    ag_db_crv(&bridge[0]);
    ag_db_crv(&bridge[1]);
    return rc != 0 ? rc : 1;
  }
  for (GI_RbSection *s = start; s && s != end; s = s->next) {
    for (int x = 0; x < 2; x++) {
      // Each bridge over its own domain.
      const double p = d[x][0] + (s->t - start->t) * (d[x][1] - d[x][0]) / (end->t - start->t);
      double P[3], uv[2];
      if (ag_eval1_0(p, bridge[x], P) < 0 || ag_pt_srf_param(blend->face[x]->srf, P, 0, uv) < 0) continue;
      int on = 0;
      if (ag_pt_in_bnds(uv[0], uv[1], blend->face[x]->ob, &on) == 1) {
        double S[3], N[3];
        if (ag_eval2_pt_nrm(uv[0], uv[1], blend->face[x]->srf, 0, S, N) >= 0) memcpy(P, S, sizeof S);
      }
      memcpy(s->contact[x], P, sizeof P);
      memcpy(s->contactUV[x], uv, sizeof uv);
    }
  }
  ag_db_crv(&bridge[0]);
  ag_db_crv(&bridge[1]);
  return GI_RbRebuildRails(blend);
}

// ---- Surface ----

static void FreeNurbArrays(AF_NURB *n) {
  free(n->cv);
  free(n->knot);
  n->cv = n->knot = NULL;
}

static double *CopyDoubles(const double *from, int32_t n) {
  double *to = (double *)malloc((size_t)n * sizeof *to);
  if (to) memcpy(to, from, (size_t)n * sizeof *to);
  return to;
}

int32_t GI_RbBuildSurface(GI_RbBlend *blend) {
  if (!blend || !blend->rail[0] || !blend->rail[1] || !blend->sectionCurve || !blend->sections) return -1;
  // Turned about an axis or slid along a line, every section is the first
  // one moved: the surface is that section carried along the spine, exact.
  GI_BlendAxis axis;
  double R = 0;
  if (GI_RbSlidLine(blend, &axis)) {
    blend->result = GI_RbSlidSurface(blend);
    return blend->result ? 0 : -1;
  }
  if (GI_RbTurnedAxis(blend, &axis, &R)) {
    blend->result = GI_RbTurnedSurface(blend, &axis, R);
    return blend->result ? 0 : -1;
  }
  AF_NURB rail;
  memset(&rail, 0, sizeof rail);
  AG_SPLINE *bs = ag_crv_to_bs(blend->rail[0]);
  const int rc = bs ? AF_ConvertAG_SPLINEToNurb(bs, &rail) : -1;
  ag_db_bs(&bs);
  if (rc != 0) return -1;
  const int32_t n = GI_RbSectionCount(blend);
  const int32_t railKnots = rail.order + rail.cv_count - 2;
  // Round a closed blend the loft is periodic through all sections but
  // the last (the first again), clamped at the seam as the rails are.
  const bool closed = GI_RbBlendIsClosed(blend) != 0;
  const int32_t lofted = closed ? n - 1 : n;
  if (n + 2 != rail.cv_count || n < 2) {
    FreeNurbArrays(&rail);
    return -1;
  }
  AF_NURB *curves = (AF_NURB *)calloc((size_t)rail.cv_count, sizeof *curves);
  if (!curves) {
    FreeNurbArrays(&rail);
    return -1;
  }
  int32_t made = 0, status = 0;
  for (GI_RbSection *s = blend->sections; s && status == 0 && made < lofted; s = s->next)
    if ((status = blend->sectionCurve(blend, s, &curves[made])) == 0) made++;
  AF_NURB_SRF srf;
  memset(&srf, 0, sizeof srf);
  int32_t result = -1;
  if (status == 0 && made == lofted) {
    srf.knot[0] = CopyDoubles(rail.knot, railKnots);
    srf.knot[1] = CopyDoubles(curves[0].knot, curves[0].order + curves[0].cv_count - 2);
    AF_LOFT_INPUT in;
    memset(&in, 0, sizeof in);
    in.count = lofted;
    in.N = curves;
    in.bKnotsAreSet = 1;
    in.is_closed = closed ? 2 : 0;
    in.method[0] = in.method[1] = 2;
    AG_SURFACE *out = NULL;
    int32_t rc = srf.knot[0] && srf.knot[1] ? AF_LoftNurbsCubic(&in, &srf) : -1;
    if (rc == 0 && closed) {
      // The rows across the sections as one curve of their coordinates.
      AF_NURB rows;
      memset(&rows, 0, sizeof rows);
      rows.dim = srf.cv_count[1] * (srf.dim + srf.is_rat);
      rows.order = srf.order[0];
      rows.cv_count = srf.cv_count[0];
      rows.cv = srf.cv;
      rows.knot = srf.knot[0];
      GI_RbClampPeriodic(&rows);
    }
    if (rc == 0 && AF_ConvertNurbSrfToAG_SURFACE(&srf, &out) == 0 && out) {
      blend->result = out;
      result = 0;
    }
    free(srf.knot[0]);
    free(srf.knot[1]);
    free(srf.cv);
  }
  for (int32_t i = 0; i < made; i++) FreeNurbArrays(&curves[i]);
  free(curves);
  FreeNurbArrays(&rail);
  return result;
}
