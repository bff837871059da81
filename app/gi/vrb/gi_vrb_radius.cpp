// gi_vrb_radius.cpp: the radius function of the variable-radius blends:
// the radii asked at the guide curve's start and end and at points along
// it, sorted by parameter, and the function through them, linear for two
// values and a C1 cubic with monotone slopes (flat at local extremes,
// twice the end secants at the ends) for more.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_bez.h"
#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "display/ag_object.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_vrb_internal.h"

// Squared distance within which the curve's ends make it closed.
static const double GI_VRB_CLOSED_CURVE2 = 1e-12;

int GI_CompareRadiusEntries(const void *a, const void *b) {
  const double ta = ((const GI_VrbRadiusEntry *)a)->t, tb = ((const GI_VrbRadiusEntry *)b)->t;
  return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

// The linear one-span function from r0 at t0 to r1 at t1.
static AG_SPLINE *LinearFunction(double t0, double r0, double t1, double r1) {
  AG_SPLINE *bs = ag_get_bez(1, 0, 0, 1);
  if (!bs) return NULL;
  bs->node0->Pw[0] = r0;
  bs->node0->next->Pw[0] = r1;
  ag_bs_reparam(bs, t0, t1);
  ag_bs_changed(bs);
  return bs;
}

AG_SPLINE *GI_VrbRadiusFunction(int32_t closed, int32_t count, const GI_VrbRadiusEntry *entries) {
  if (count < 2 || !entries) return NULL;
  std::vector<GI_VrbRadiusEntry> e(entries, entries + count);
  if (count > GI_VRB_MAX_FUNCTION_ENTRIES) {
    e.resize(GI_VRB_MAX_FUNCTION_ENTRIES - 1);
    e.push_back(entries[count - 1]);
  }
  const int32_t n = (int32_t)e.size();
  if (n == 2) return LinearFunction(e[0].t, e[0].r, e[1].t, e[1].r);
  std::vector<double> slope((size_t)n, 0.0);
  slope[0] = 2 * (e[1].r - e[0].r) / (e[1].t - e[0].t);
  slope[(size_t)n - 1] = 2 * (e[(size_t)n - 1].r - e[(size_t)n - 2].r) / (e[(size_t)n - 1].t - e[(size_t)n - 2].t);
  for (int32_t i = 1; i < n - 1; i++) {
    const double r = e[(size_t)i].r, a = e[(size_t)i - 1].r, b = e[(size_t)i + 1].r;
    const bool between = (a < r && r < b) || (b < r && r < a);
    if (r == a || r == b || !between) continue;
    double d = e[(size_t)i + 1].t - e[(size_t)i - 1].t;
    if (d < 0) d = 1;
    slope[(size_t)i] = (b - a) / d;
  }
  if (closed) {
    const double s0 = slope[0], s1 = slope[(size_t)n - 1];
    const bool same = (s0 > 0 && s1 > 0) || (s0 < 0 && s1 < 0);
    slope[0] = slope[(size_t)n - 1] = same ? 0.5 * (s0 + s1) : 0.0;
  }
  std::vector<double> knot;
  knot.push_back(e[0].t);
  for (int32_t i = 0; i < n; i++) knot.insert(knot.end(), 2, e[(size_t)i].t);
  knot.push_back(e[(size_t)n - 1].t);
  std::vector<double> cv;
  for (int32_t i = 0; i < n; i++) cv.insert(cv.end(), {e[(size_t)i].r, slope[(size_t)i]});
  AG_SPLINE *bs = NULL;
  if (AF_CubicSpanCvs(1, 2 * n, knot.data(), cv.data()) == 0) {
    AF_NURB c;
    memset(&c, 0, sizeof c);
    c.dim = 1;
    c.is_rat = 0;
    c.order = 4;
    c.cv_count = 2 * n;
    c.cv = cv.data();
    c.knot = knot.data();
    if (AF_ConvertNurbToAG_SPLINE(&c, &bs) != 0) bs = NULL;
  }
  if (!bs) bs = LinearFunction(e[0].t, e[0].r, e[(size_t)n - 1].t, e[(size_t)n - 1].r);
  return bs;
}

// The curve's evaluator and domain: a curve, or a trimmed edge's 3-D curve.
static AG_OB *GuideCurve(AG_OB *curve) {
  if (curve && ag_type(curve) == AG_ID_TEDGE) return ag_te_edge((AG_TEDGE *)curve);
  return curve;
}

int32_t GI_VrbAskRadius(const char *prompt, AG_OB *curve, int32_t wantPoint, double *t, double *r) {
  if (!t || !r || !curve) return -1;
  int32_t result = 0;
  if (wantPoint) {
    double point[3];
    double param[2] = {*t, 0};
    result = GI_GetPointOnObjectDefault("Point on edge  ", curve, param, point);
    if (result != 0) return result;
    *t = param[0];
    if (ag_type(curve) == AG_ID_TEDGE && ((AG_TEDGE *)curve)->revedge) *t = -*t;
  }
  double base[3];
  if (ag_eval1_0(*t, GuideCurve(curve), base) < 0) return -1;
  return GI_GetDistance(prompt, base, GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 0, *r > 0 ? 1 : 0, r);
}

// Adds the entry; an entry given before at the same parameter gives way
// to it (the sort that follows need not be stable).
static void Put(GI_VrbRadiusEntry *entries, int32_t *count, double t, double r) {
  for (int32_t i = 0; i < *count; i++)
    if (entries[i].t == t) {
      entries[i].r = r;
      return;
    }
  entries[(*count)++] = {t, r};
}

int32_t GI_VrbAskRadii(AG_OB *curve, AG_SPLINE **radius) {
  if (!radius) return -1;
  *radius = NULL;
  AG_OB *guide = GuideCurve(curve);
  double d[2];
  if (!guide || ag_domain(guide, d) < 0) return -1;
  GI_HighlightObject(curve);
  double P0[3], P1[3];
  if (ag_eval1_0(d[0], guide, P0) < 0 || ag_eval1_0(d[1], guide, P1) < 0) return -1;
  const bool closed = AF_PointsCoincide(3, P0, P1, GI_VRB_CLOSED_CURVE2);
  GI_VrbRadiusEntry entries[GI_VRB_MAX_RADIUS_ENTRIES];
  int32_t count = 0;
  double t = d[0], r = 0, start = 0, end = 0;
  int32_t result = GI_VrbAskRadius(closed ? "Start/End radius" : "Start radius", curve, 0, &t, &r);
  if (result != 0) return result;
  start = end = r;
  entries[count++] = {d[0], start};
  if (!closed) {
    t = d[1];
    result = GI_VrbAskRadius("End radius", curve, 0, &t, &r);
    if (result != 0) return result;
    end = r;
  }
  bool nonZero = start > 0 || end > 0;
  while (count < GI_VRB_MAX_RADIUS_ENTRIES - 1) {
    t = d[0];
    result = GI_VrbAskRadius("Blend radius at this point", curve, 1, &t, &r);
    if (result == 1) break;
    if (result != 0) return result;
    Put(entries, &count, t, r);
    nonZero = nonZero || r > 0;
  }
  if (!nonZero) GI_Printf("At least one non-zero radius needed.");
  Put(entries, &count, d[1], end);
  AF_HeapSort(entries, (unsigned)count, sizeof entries[0], GI_CompareRadiusEntries);
  AG_SPLINE *f = GI_VrbRadiusFunction(closed ? 1 : 0, count, entries);
  if (!f) {
    GI_Printf("Unable to create a radius function.");
    return -1;
  }
  ag_bs_changed(f);
  *radius = f;
  return 0;
}
