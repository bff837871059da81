// sculpt_blade.cpp: Sculpt's point map over the blade prepared once.  The
// blade is kept as homogeneous Bezier spans with their boxes; a point's
// drag segment meets a span where the span crosses a plane holding the
// segment (the roots of a Bernstein polynomial in the span's parameter,
// by the kernel's function-zero finder on its reused work arrays) and the
// crossing lies on the segment within the intersection tolerance.
// Nothing is allocated per point.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_fn.h"
#include "commands/deform_commands.h"
#include "display/ag_object.h"
#include "display/vec_math.h"

struct SculptBlade {
  int32_t spans;
  int32_t order;
  double *cv;       // spans x order homogeneous points (x w, y w, z w, w)
  double *box;      // spans x {min x, y, z, max x, y, z}; unbounded when a weight is not positive
  double *scratch;  // one span's evaluation and its crossing polynomial
  int32_t planar;   // ag_crv_planar's answer: 1 planar, -1 straight, else neither
  double normal[3]; // the plane's normal (planar), the direction (straight)
};

namespace {

// Roots kept per span: a span's polynomial has at most its degree.
constexpr int32_t kMaxRoots = 64;

// The point of span cv (homogeneous) at u, in P.  Returns 0 at a zero
// weight.
int32_t SpanPoint(const double *cv, int32_t order, double u, double *w, double P[3]) {
  memcpy(w, cv, (size_t)order * 4 * sizeof(double));
  for (int32_t r = 1; r < order; r++)
    for (int32_t i = 0; i < order - r; i++)
      for (int32_t j = 0; j < 4; j++) w[4 * i + j] = (1.0 - u) * w[4 * i + j] + u * w[4 * i + 4 + j];
  if (w[3] == 0.0) return 0;
  for (int32_t j = 0; j < 3; j++) P[j] = w[j] / w[3];
  return 1;
}

// Whether the segment p + s D (s in [0, 1]) comes within eps of the box.
bool SegmentNearBox(const double p[3], const double D[3], const double *box, double eps) {
  double s0 = 0.0, s1 = 1.0;
  for (int32_t j = 0; j < 3; j++) {
    const double lo = box[j] - eps, hi = box[3 + j] + eps;
    if (D[j] == 0.0) {
      if (p[j] < lo || p[j] > hi) return false;
      continue;
    }
    double a = (lo - p[j]) / D[j], b = (hi - p[j]) / D[j];
    if (a > b) {
      const double t = a;
      a = b, b = t;
    }
    if (a > s0) s0 = a;
    if (b < s1) s1 = b;
    if (s0 > s1) return false;
  }
  return true;
}

// The prepared blade, or null when the curve does not convert or memory
// fails.
SculptBlade *PrepareBlade(AG_OB *blade) {
  AF_NURB n;
  memset(&n, 0, sizeof n);
  if (ag_type(blade) != AG_ID_CURVE || AgCurveToNurbs(&n, blade) != 1) return NULL;
  SculptBlade *b = NULL;
  if (n.dim == 3 && n.order >= 2 && n.order - 1 <= kMaxRoots && n.cv_count >= n.order && n.knot && n.cv)
    b = (SculptBlade *)calloc(1, sizeof *b);
  const int32_t order = b ? n.order : 0, cvdim = 3 + n.is_rat, spans = n.cv_count - n.order + 1;
  if (b) {
    b->order = order;
    b->cv = (double *)malloc((size_t)spans * (size_t)order * 4 * sizeof(double));
    b->box = (double *)malloc((size_t)spans * 6 * sizeof(double));
    b->scratch = (double *)malloc(5 * (size_t)order * sizeof(double));
  }
  double *bez = b ? (double *)malloc((size_t)order * cvdim * sizeof(double)) : NULL;
  if (!bez || !b->cv || !b->box || !b->scratch) {
    free(bez);
    FreeNurbsCurve(&n);
    if (b) {
      free(b->cv), free(b->box), free(b->scratch);
      free(b);
    }
    return NULL;
  }
  for (int32_t s = 0; s < spans; s++) {
    const double k0 = n.knot[s + order - 2], k1 = n.knot[s + order - 1];
    if (!(k0 < k1)) continue;
    memcpy(bez, n.cv + (size_t)s * cvdim, (size_t)order * cvdim * sizeof(double));
    if (AF_ConvertSpanToBezier(cvdim, order, bez, n.knot + s, k0, k1) != 0) continue;
    double *cv = b->cv + (size_t)b->spans * order * 4, *box = b->box + (size_t)b->spans * 6;
    bool bounded = true;
    for (int32_t i = 0; i < 3; i++) box[i] = HUGE_VAL, box[3 + i] = -HUGE_VAL;
    for (int32_t i = 0; i < order; i++) {
      const double *q = bez + (size_t)i * cvdim;
      const double wt = n.is_rat ? q[3] : 1.0;
      for (int32_t j = 0; j < 3; j++) cv[4 * i + j] = q[j];
      cv[4 * i + 3] = wt;
      if (!(wt > 0.0)) {
        bounded = false;
        continue;
      }
      for (int32_t j = 0; j < 3; j++) {
        const double x = q[j] / wt;
        if (x < box[j]) box[j] = x;
        if (x > box[3 + j]) box[3 + j] = x;
      }
    }
    if (!bounded)
      for (int32_t i = 0; i < 3; i++) box[i] = -HUGE_VAL, box[3 + i] = HUGE_VAL;
    b->spans++;
  }
  free(bez);
  FreeNurbsCurve(&n);
  b->planar = ag_crv_planar((AG_CURVE *)blade, b->normal);
  if (b->planar == -1 && b->spans > 0) {
    // A straight blade: its direction from end to end.
    double P0[3], P1[3], *w = b->scratch;
    const double *last = b->cv + (size_t)(b->spans - 1) * order * 4;
    if (SpanPoint(b->cv, order, 0.0, w, P0) && SpanPoint(last, order, 1.0, w, P1)) {
      VecFromTo(P0, P1, b->normal);
      if (!VecUnitizeOrZero(b->normal)) b->planar = 0;
    } else {
      b->planar = 0;
    }
  }
  return b;
}

// The unit normal a of a plane through the segment along D that the blade
// crosses rather than lies in, and b = D x a / |D|.
void CuttingPlanes(const SculptBlade *blade, const double D[3], double a[3], double b[3]) {
  double d[3] = {D[0], D[1], D[2]};
  VecUnitizeOrZero(d);
  bool ok = false;
  if (blade->planar == 1) {
    VecCross(d, blade->normal, a);
    ok = VecUnitizeOrZero(a) && VecLength(a) > 0.0;
  } else if (blade->planar == -1) {
    const double e = blade->normal[0] * d[0] + blade->normal[1] * d[1] + blade->normal[2] * d[2];
    for (int32_t j = 0; j < 3; j++) a[j] = blade->normal[j] - e * d[j];
    ok = VecUnitizeOrZero(a) && VecLength(a) > 0.0;
  }
  if (!ok) {
    double y[3];
    NormalToAxes(d, a, y);
  }
  VecCross(d, a, b);
}

}  // namespace

void FreeSculptBlade(SculptData *d) {
  if (!d || !d->prepared) return;
  free(d->prepared->cv);
  free(d->prepared->box);
  free(d->prepared->scratch);
  free(d->prepared);
  d->prepared = NULL;
}

// The map through the kernel's curve/curve intersection, for a blade that
// cannot be prepared.
static void SculptPointMapByIntersection(const SculptData *d, const double p[3], double *out) {
  double q[3];
  for (int i = 0; i < 3; i++) q[i] = p[i] + d->P0[i] - d->P1[i];
  AG_OB *crv = ag_line_crv(p, q, 3);
  if (!crv) return;
  double *hits = NULL;
  int32_t count = 0;
  if (IntersectCurveCurve(crv, d->blade, &hits, &count) > 0 && hits) {
    for (int i = 0; i < 3; i++) out[i] = hits[i] + d->P1[i] - d->P0[i];
  }
  free(hits);
  ag_ob_delete(&crv);
}

void SculptPointMap(const double *in, double *out, void *data) {
  SculptData *d = (SculptData *)data;
  double p[3];
  memcpy(p, in, sizeof p);
  memcpy(out, p, sizeof p);
  if (!d->prepared && !d->unprepared) {
    d->prepared = PrepareBlade(d->blade);
    d->unprepared = d->prepared == NULL;
  }
  if (!d->prepared) {
    SculptPointMapByIntersection(d, p, out);
    return;
  }
  const SculptBlade *b = d->prepared;
  double D[3];
  VecFromTo(d->P1, d->P0, D);
  const double DD = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
  if (!(DD > 0.0)) return;
  const double eps = INTERSECT_CURVE_EPS, sEps = eps / sqrt(DD);
  double a[3], n[3];
  CuttingPlanes(b, D, a, n);
  const double ap = a[0] * p[0] + a[1] * p[1] + a[2] * p[2];
  const int32_t order = b->order;
  double *w = b->scratch, *coef = w + 4 * (size_t)order;
  double roots[kMaxRoots];
  double best = HUGE_VAL, hit[3] = {0, 0, 0};
  for (int32_t s = 0; s < b->spans; s++) {
    if (!SegmentNearBox(p, D, b->box + (size_t)s * 6, eps)) continue;
    const double *cv = b->cv + (size_t)s * order * 4;
    for (int32_t i = 0; i < order; i++)
      coef[i] = a[0] * cv[4 * i] + a[1] * cv[4 * i + 1] + a[2] * cv[4 * i + 2] - ap * cv[4 * i + 3];
    // A span lying in the cutting plane has no crossing of its own.
    bool any = false;
    for (int32_t i = 0; i < order && !any; i++) any = coef[i] != 0.0;
    if (!any) continue;
    int degree = order - 1;
    const int32_t count = ag_bs_fn_zeros_rec(coef, &degree, roots);
    for (int32_t r = 0; r < count; r++) {
      double X[3], v[3];
      if (!SpanPoint(cv, order, roots[r], w, X)) continue;
      VecFromTo(p, X, v);
      const double along = (v[0] * D[0] + v[1] * D[1] + v[2] * D[2]) / DD;
      if (along < -sEps || along > 1.0 + sEps || along >= best) continue;
      const double off = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
      const double side = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
      if (off * off + side * side > eps * eps) continue;
      best = along;
      memcpy(hit, X, sizeof hit);
    }
  }
  if (best == HUGE_VAL) return;
  for (int i = 0; i < 3; i++) out[i] = hit[i] + d->P1[i] - d->P0[i];
}
