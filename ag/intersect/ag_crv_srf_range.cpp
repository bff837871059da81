/* ag_crv_srf_range.cpp: the first stretch of a curve whose points lie over
 * a surface, that is, project perpendicularly onto it inside its parameter
 * rectangle.  The curve is sampled; each boundary of the stretch is
 * narrowed by estimates of the distance to the rectangle's boundary and by
 * short scans.  On closed surfaces a seam code keeps the (u, v) of one
 * stretch in one half of the rectangle. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_prj.h"

namespace {

// Absolute tolerance in parameter units, whatever the size of the rectangle: it decides when a
// parameter is on a side, and when a stretch that ends near the end of a span counts as reaching
// it.
const double kParTol = 1e-10;
const int kEdgePasses = 6;

// The order is low u, low v, high u, high v, so side k pairs rect[k] with rect[k + 2]. A failed
// query gives a rectangle of zero size instead of an error.
void srf_rect(AG_SURFACE *srf, double *rect) {
  if (ag_srf_domain(srf, rect) != 0) rect[0] = rect[1] = rect[2] = rect[3] = 0.0;
}

/* S and the unit normal at uv with the surface taken as open both ways. */
int eval_open(AG_SURFACE *srf, const double *uv, double *S, double *Su, double *Sv,
              double *N) {
  // The flags are cleared on the caller's own surface, so both must be restored before returning,
  // also when the evaluation fails.
  const int fu = srf->formu, fv = srf->formv;
  srf->formu = srf->formv = 0;
  const int r = ag_eval_srf_nrm_all(uv[0], uv[1], srf, S, Su, Sv, N);
  srf->formu = fu;
  srf->formv = fv;
  return r;
}

/* uv moved into the seam code's half and, when outside, onto the nearest
 * boundary point. */
void clamp_uv(AG_SURFACE *srf, int seam, double *uv) {
  double rect[4], near[2], w[2] = {uv[0], uv[1]};
  srf_rect(srf, rect);
  // The call shifts w by a period where the seam code asks for it, so w and not uv holds the
  // usable parameters afterwards. A bad seam code leaves uv as it was.
  const int r = ag_uv_box_side(w, rect, seam, near);
  if (r == -99) return;
  if (r < 0) {
    uv[0] = near[0], uv[1] = near[1];
  } else {
    uv[0] = w[0], uv[1] = w[1];
  }
}

bool over(int r) { return r >= 0; }

// Taking m as at least 1 keeps the callers' divisors k3 and k3 + 1 above zero; m = 3 gives 9
// probes.
int degree_probes(const AG_SPLINE *bs) { return 3 * (bs->m > 0 ? bs->m : 1); }

}  // namespace

/* ------------------------------------------------------------------------
 * The rectangle and the seam
 * ------------------------------------------------------------------------ */

int ag_uv_box_side(double *uv, const double *rect, int seam, double *near) {
  // Results are 1 strictly inside, 0 on a side, -1 outside and -99 for a bad seam code. Besides
  // filling near, the call may change uv itself by a period.
  if (seam < -4 || seam > 4) return -99;
  if (seam != 0) {
    // The rectangle is cut to the half named by the code: 1 low u, 2 high u, 3 low v, 4 high v; -1
    // both low, -2 high u with low v, -3 both high, -4 low u with high v. These must agree with
    // ag_uv_seam_code.
    double r[4] = {rect[0], rect[1], rect[2], rect[3]};
    const double mu = 0.5 * (rect[0] + rect[2]), mv = 0.5 * (rect[1] + rect[3]);
    const double pu = rect[2] - rect[0], pv = rect[3] - rect[1];
    const bool lo_u = seam == -4 || seam == -1 || seam == 1;
    const bool hi_u = seam == -3 || seam == -2 || seam == 2;
    const bool lo_v = seam == -2 || seam == -1 || seam == 3;
    const bool hi_v = seam == -4 || seam == -3 || seam == 4;
    if (lo_u) {
      r[2] = mu;
      // A value nearer the far seam than the middle belongs to the other side of the seam. With u
      // from 0 to 1 and the low half kept, 0.9 becomes -0.1 and its nearest side is 0, while 0.6
      // stays and its nearest side is 0.5.
      if (fabs(uv[0] - rect[2]) < fabs(uv[0] - mu)) uv[0] -= pu;
    }
    if (hi_u) {
      r[0] = mu;
      if (fabs(uv[0] - rect[0]) < fabs(uv[0] - mu)) uv[0] += pu;
    }
    if (lo_v) {
      r[3] = mv;
      if (fabs(uv[1] - rect[3]) < fabs(uv[1] - mv)) uv[1] -= pv;
    }
    if (hi_v) {
      r[1] = mv;
      if (fabs(uv[1] - rect[1]) < fabs(uv[1] - mv)) uv[1] += pv;
    }
    return ag_uv_box_side(uv, r, 0, near);
  }
  int s[2];
  double bound[2];
  for (int k = 0; k < 2; k++) {
    const double x = uv[k], lo = rect[k], hi = rect[k + 2];
    if (x > lo + kParTol && x < hi - kParTol) {
      s[k] = 1;
    } else if (fabs(x - lo) <= kParTol || fabs(x - hi) <= kParTol) {
      s[k] = 0;
    } else {
      s[k] = -1;
    }
    // The nearer side is noted for inside values too, since an inside point also needs a boundary
    // point to measure from.
    bound[k] = fabs(x - lo) < fabs(x - hi) ? lo : hi;
  }
  near[0] = uv[0], near[1] = uv[1];
  if (s[0] == 1 && s[1] == 1) {
    // From inside, just the coordinate with the shorter way moves: in the unit square (0.1, 0.4)
    // gives (0, 0.4). From outside or on a side, each coordinate that is not strictly inside is
    // moved, which can give a corner.
    const double du = fabs(uv[0] - bound[0]), dv = fabs(uv[1] - bound[1]);
    if (du < dv) {
      near[0] = bound[0];
    } else if (dv < du) {
      near[1] = bound[1];
    }
  } else {
    for (int k = 0; k < 2; k++)
      if (s[k] <= 0) near[k] = bound[k];
  }
  // Outside in one direction outweighs on a side in the other, so this test must come first.
  if (s[0] == -1 || s[1] == -1) return -1;
  if (s[0] == 0 || s[1] == 0) return 0;
  return 1;
}

int ag_uv_seam_code(const double *uv, AG_SURFACE *srf) {
  if (!srf || !uv) return 0;
  // A closed direction contributes its half to the code, an open one does not; a surface open both
  // ways gets 0, which turns the shifting off. The middle itself belongs to the high half.
  const bool cu = srf->formu > 0, cv = srf->formv > 0;
  if (!cu && !cv) return 0;
  double rect[4];
  srf_rect(srf, rect);
  const double mu = 0.5 * (rect[0] + rect[2]), mv = 0.5 * (rect[1] + rect[3]);
  if (cu && !cv) return uv[0] >= mu ? 2 : 1;
  if (cv && !cu) return uv[1] < mv ? 3 : 4;
  if (uv[0] >= mu) return uv[1] < mv ? -2 : -3;
  return uv[1] < mv ? -1 : -4;
}

/* ------------------------------------------------------------------------
 * One test
 * ------------------------------------------------------------------------ */

int ag_crv_pt_over_srf(AG_SPLINE *bs, AG_SURFACE *srf, int seam, double t, int start,
                       double *uv, double tol) {
  // Results are 1 over the inside, 0 over the boundary within tol, -1 off the surface and -2 for a
  // failure; callers take zero or more as passing, so a failed evaluation counts as a point not
  // over the surface.
  double P[3];
  if (!bs || !srf || bs->dim != 3 || srf->dim != 3) return -2;
  if (ag_eval1_0(t, bs, P) < 0) return -2;
  double w[2] = {uv[0], uv[1]};
  if (ag_pt_srf_param(srf, P, start ? 1 : 0, w) < 0) return -2;
  double rect[4], b[2], m[2] = {w[0], w[1]};
  srf_rect(srf, rect);
  // The copy m is shifted into the seam half here, while b becomes the nearest boundary point from
  // which the offset is measured.
  const int cls = ag_uv_box_side(m, rect, seam, b);
  if (cls == -99) return -2;
  double S[3], N[3], D[3];
  if (eval_open(srf, b, S, nullptr, nullptr, N) < 0) return -2;
  ag_v_sub(P, S, D, 3);
  const double len = ag_v_len(D, 3);
  double g = 0.0;
  if (len > tol) {
    // g is the part of the offset square to the normal, that is, how far P is from standing
    // straight above b. An offset of length 5 with cosine 0.6 gives 5 * 0.8 = 4. The cut at
    // rounding level also keeps a slightly negative q out of the square root.
    const double c = ag_v_dot(D, N, 3) / len, q = 1.0 - c * c;
    g = q <= ag_mach_eps ? 0.0 : len * sqrt(q);
  }
  if (g <= tol) {
    if (ag_srf_pt_pole_side(srf, b[0], b[1]) != -1) {
      uv[0] = m[0], uv[1] = m[1];
    } else {
      uv[0] = b[0], uv[1] = b[1];
    }
    return 0;
  }
  // Parameters on a side with an offset that is not along the normal mean that P lies beyond the
  // edge, so a boundary class turns into outside here.
  const int r = cls == 0 ? -1 : cls;
  if (r == -1) {
    uv[0] = b[0], uv[1] = b[1];
  } else {
    uv[0] = m[0], uv[1] = m[1];
  }
  return r;
}

/* ------------------------------------------------------------------------
 * Narrowing
 * ------------------------------------------------------------------------ */

double ag_crv_srf_edge_step(AG_SPLINE *bs, AG_SURFACE *srf, int seam, int dir, double first,
                            double second, int *fail) {
  // The estimate is a parameter distance from the failing end, which is second for dir 1 and first
  // otherwise. Half the bracket is the fallback whenever no estimate can be formed.
  const double L = second - first, half = 0.5 * L;
  const double fend = dir < 1 ? first : second, oend = dir < 1 ? second : first;
  *fail = 0;
  double P[3], D1[3];
  const int er = ag_eval1_1(fend, bs, P, D1);
  const double speed = er < 0 ? 0.0 : ag_v_len(D1, 3);
  // Without a usable speed the step cannot be scaled. A raised fail makes ag_crv_over_srf_edge
  // stop narrowing and take the failing end as the boundary.
  if (er < 0 || speed <= 0.01 * ag_mach_eps_sqrt) {
    *fail = 100.0 * ag_mach_eps_sqrt < fabs(L);
    return half;
  }
  // A bracket this short in space is compared end to end; when both ends agree within the
  // tolerance, further narrowing would gain nothing.
  if (fabs(L) * speed <= 10.0 * AG_OVER_SRF_TOL) {
    double Q[3];
    if (ag_eval1_0(oend, bs, Q) < 0 || ag_v_dist(P, Q, 3) <= AG_OVER_SRF_TOL) {
      *fail = 1;
      return half;
    }
  }
  double uv[2] = {0.0, 0.0};
  int st = 0;
  if (!ag_pt_on_bs_srf(srf, P, uv, &st) || st) {
    *fail = 100.0 * ag_mach_eps_sqrt < fabs(L);
    return half;
  }
  double rect[4], b[2];
  srf_rect(srf, rect);
  if (ag_uv_box_side(uv, rect, seam, b) == -99) return half;
  const bool on_u = fabs(b[0] - rect[0]) <= kParTol || fabs(b[0] - rect[2]) <= kParTol;
  const bool on_v = fabs(b[1] - rect[1]) <= kParTol || fabs(b[1] - rect[3]) <= kParTol;
  double S[3], Su[3], Sv[3], N[3], D[3];
  if (eval_open(srf, b, S, Su, Sv, N) < 0) return half;
  ag_v_sub(P, S, D, 3);
  // At a corner no single side gives a crossing direction, so the whole tangential offset is
  // divided by the speed.
  if (on_u && on_v) {
    double perp[3];
    ag_v_sub_s(D, ag_v_dot(D, N, 3), N, perp, 3);
    return ag_v_len(perp, 3) / speed;
  }
  // Across a side of constant u the partial along it is Sv; of constant v
  // (or on no side), Su.
  const double *along = on_u ? Sv : Su;
  // w lies in the tangent plane square to the side. The offset along w over the curve's speed
  // along w is a Newton step to the side: an offset of 2 at speed 4 gives 0.5. A curve running
  // nearly parallel to the side has no such step and takes half.
  double w[3];
  if (ag_v_cross_par(along, N, w) != 0) return half;
  if (!ag_v_unit_tol(w, w, 3, ag_mach_eps)) return half;
  const double d = ag_v_dot(D1, w, 3);
  if (fabs(d) < ag_mach_eps_sqrt) return half;
  const double s = fabs(ag_v_dot(D, w, 3)) / fabs(d);
  // A step lost in rounding would leave the bracket where it is, so half is used instead.
  return s >= 10.0 * ag_mach_eps * fabs(L) ? s : half;
}

void ag_crv_over_srf_scan(AG_SPLINE *bs, AG_SURFACE *srf, int seam, double *first,
                          double *second, int *dir, double tol) {
  const int k3 = degree_probes(bs);
  // The probes are strictly inside the bracket, starting next to the failing end, so the first one
  // that passes is next to the crossing nearest that end.
  const double h = (*second - *first) / (k3 + 1);
  const bool from_second = *dir == 1;
  double prev = from_second ? *second : *first, pass_t = 0.0;
  bool passed = false;
  for (int k = 1; k <= k3; k++) {
    const double x = from_second ? *second - k * h : *first + k * h;
    double uv[2] = {0.0, 0.0};
    if (over(ag_crv_pt_over_srf(bs, srf, seam, x, 0, uv, tol))) {
      passed = true;
      pass_t = x;
      break;
    }
    prev = x;
  }
  if (*dir == 0) {
    // With dir 0 no passing point was known; finding one gives a proper bracket. With m = 1 on [0,
    // 1] the probes are 0.25, 0.5 and 0.75, and a first pass at 0.5 leaves [0.25, 0.5].
    if (passed) {
      *first = prev;
      *second = pass_t;
      *dir = -1;
    }
    return;
  }
  if (from_second) {
    *second = prev;
    // When no probe passes, the other end is still the known passing one and the bracket shrinks
    // to the last gap.
    if (passed) *first = pass_t;
  } else {
    *first = prev;
    if (passed) *second = pass_t;
  }
}

int ag_crv_over_srf_edge(int pass, AG_SPLINE *bs, AG_SURFACE *srf, int seam, int dir,
                         double *first, double *second, double tol, double *uv) {
  double last_uv[2] = {uv[0], uv[1]};
  // The result is 1 when a boundary was settled and 0 when dir is 0 and no passing point turned
  // up. dir 1 looks for the end of a stretch, -1 for its start.
  for (; pass < kEdgePasses; pass++) {
    double *fend = dir == 1 ? second : first, *oend = dir == 1 ? first : second;
    int fail = 0;
    const double s = ag_crv_srf_edge_step(bs, srf, seam, dir, *first, *second, &fail);
    if (fail) {
      double w[2] = {last_uv[0], last_uv[1]};
      const int r = ag_crv_pt_over_srf(bs, srf, seam, *fend, 0, w, tol);
      if (r == 1) clamp_uv(srf, seam, w);
      uv[0] = w[0], uv[1] = w[1];
      return dir < 0 ? -dir : dir;
    }
    // The estimated crossing is not short of the other end. Without a known passing point this
    // means the curve does not reach the surface here; otherwise the test just refreshes last_uv
    // and the scan does the narrowing.
    if (fabs(*second - *first) <= s) {
      if (dir == 0) return 0;
      ag_crv_pt_over_srf(bs, srf, seam, *fend, 0, last_uv, tol);
    } else {
      const double t = *fend + (*oend > *fend ? s : -s);
      double w[2] = {last_uv[0], last_uv[1]};
      const int r = ag_crv_pt_over_srf(bs, srf, seam, t, 0, w, tol);
      last_uv[0] = w[0], last_uv[1] = w[1];
      // A failing trial moves the failing end up, and a trial on the boundary is the answer
      // itself.
      if (r < 0) {
        *fend = t;
      } else if (r == 0) {
        *fend = t;
        uv[0] = w[0], uv[1] = w[1];
        return dir < 0 ? -dir : (dir == 0 ? 1 : dir);
      } else if (dir == 0) {
        // A passing point is known now: the first end fails, the second
        // passes, which is the bracket of direction -1.
        *second = t;
        dir = -1;
      } else {
        *oend = t;
      }
    }
    // With a passing end known, the scan leaves one gap of k3 + 1, so m = 3 narrows the bracket at
    // least tenfold in each pass, whatever the estimate gave.
    ag_crv_over_srf_scan(bs, srf, seam, first, second, &dir, tol);
    if (dir == 0) return 0;
  }
  clamp_uv(srf, seam, last_uv);
  uv[0] = last_uv[0], uv[1] = last_uv[1];
  return dir < 0 ? -dir : dir;
}

/* ------------------------------------------------------------------------
 * Spans and the whole curve
 * ------------------------------------------------------------------------ */

int ag_crv_span_over_srf(AG_SPLINE *bs, AG_SURFACE *srf, int *seam, double a, double b,
                         int *begun, double *ts, double *te, double *uvs, double *uve) {
  const double tol = AG_OVER_SRF_TOL;
  const int k3 = degree_probes(bs);
  const double h = (b - a) / k3;
  double P[3], D1[3], d = 0.5 * h;
  if (ag_eval1_1(a, bs, P, D1) >= 0) {
    // The first test is made a little way into the span, 100 tolerances along the curve or half a
    // sample step, so that a start lying right on the boundary does not decide for the span.
    const double sp = ag_v_len(D1, 3);
    if (sp > ag_mach_eps_sqrt && 100.0 * tol / sp < 0.99 * h) d = 100.0 * tol / sp;
  }
  const double p = a + d;
  double uv[2] = {0.0, 0.0};
  const int r = ag_crv_pt_over_srf(bs, srf, *seam, p, 0, uv, tol);
  double t = p;
  if (over(r)) {
    if (!*begun) {
      *begun = 1;
      *ts = a;
      *seam = ag_uv_seam_code(uv, srf);
      double w[2] = {uv[0], uv[1]};
      // The seam code has to be set from the point just inside before the start itself is tested,
      // so that its parameters fall in the same half.
      if (ag_crv_pt_over_srf(bs, srf, *seam, a, 1, w, tol) != 1) clamp_uv(srf, *seam, w);
      uvs[0] = w[0], uvs[1] = w[1];
    }
  } else {
    // The stretch ended where the previous span did; te and uve already hold that end.
    if (*begun) return 0;
    double first = p, second = b, w[2] = {0.0, 0.0};
    int dir = 0;
    for (int k = 1; k <= k3; k++) {
      // The last sample is b itself, free of rounding. The first sample that passes closes the
      // bracket begun at p; if none does, dir stays 0 and the narrowing looks for a short touch
      // between samples.
      const double x = k == k3 ? b : a + k * h;
      if (x <= p) continue;
      if (over(ag_crv_pt_over_srf(bs, srf, *seam, x, 0, w, tol))) {
        *seam = ag_uv_seam_code(w, srf);
        second = x;
        dir = -1;
        break;
      }
    }
    double euv[2] = {w[0], w[1]};
    if (ag_crv_over_srf_edge(0, bs, srf, *seam, dir, &first, &second, tol, euv) == 0) return 0;
    *begun = 1;
    *ts = first;
    uvs[0] = euv[0], uvs[1] = euv[1];
    t = second;
  }
  const double step = (b - t) / k3;
  double last = t, luv[2] = {uv[0], uv[1]};
  for (int k = 1; k <= k3; k++) {
    const double x = k == k3 ? b : t + k * step;
    double w[2] = {luv[0], luv[1]};
    // The last passing sample and this failing one bracket the end of the stretch, and the failing
    // end after narrowing is taken as te.
    if (!over(ag_crv_pt_over_srf(bs, srf, *seam, x, 0, w, tol))) {
      double first = last, second = x, euv[2] = {luv[0], luv[1]};
      ag_crv_over_srf_edge(0, bs, srf, *seam, 1, &first, &second, tol, euv);
      *te = second;
      uve[0] = euv[0], uve[1] = euv[1];
      // An end within kParTol of b returns 2, not 1, so the search may carry the stretch on into
      // the next span.
      return fabs(second - b) >= kParTol ? 1 : 2;
    }
    last = x;
    luv[0] = w[0], luv[1] = w[1];
  }
  *te = b;
  uve[0] = luv[0], uve[1] = luv[1];
  return 2;
}

/* One spline of the curve: 1 the search is over (a stretch ended), 0 go
 * on with the next spline. */
static int spline_over_srf(AG_SPLINE *bs, AG_SURFACE *srf, double tol, int *seam, int *begun,
                           double *ts, double *te, double *uvs, double *uve) {
  double dom[2];
  if (ag_bs_domain(bs, dom) != 0) return *begun;
  // On a surface open both ways no seam has to be followed, so twelve even samples that all pass
  // accept the whole spline without narrowing; a domain of 0 to 11 is tested at 0, 1, 2 up to 11.
  // One failure sends the spline through the span search.
  if (srf->formu <= 0 && srf->formv <= 0) {
    const double hh = (dom[1] - dom[0]) / 11.0;
    double uv0[2] = {0, 0}, uv1[2] = {0, 0};
    bool all = true;
    for (int k = 0; k <= 11 && all; k++) {
      const double t = k == 11 ? dom[1] : dom[0] + k * hh;
      double w[2] = {0.0, 0.0};
      all = over(ag_crv_pt_over_srf(bs, srf, 0, t, 0, w, tol));
      if (k == 0) uv0[0] = w[0], uv0[1] = w[1];
      if (k == 11) uv1[0] = w[0], uv1[1] = w[1];
    }
    if (all) {
      // A stretch carried over from the previous spline keeps its start, and just its end moves
      // on.
      if (!*begun) {
        *begun = 1;
        *ts = dom[0];
        uvs[0] = uv0[0], uvs[1] = uv0[1];
      }
      *te = dom[1];
      uve[0] = uv1[0], uve[1] = uv1[1];
      return 0;
    }
  }
  for (AG_CNODE *x = bs->node0; x && x != bs->noden && x->next; x = x->next) {
    const double a = *x->t, b = *x->next->t;
    // Repeated knots give spans of no length, which would make every sample step zero.
    if (!(b > a)) continue;
    const int was = *begun;
    const int r = ag_crv_span_over_srf(bs, srf, seam, a, b, begun, ts, te, uvs, uve);
    if (r == 1) return 1;
    // A result of 0 ends the search if the stretch had begun before this span; otherwise the span
    // was simply missed and the next one is tried.
    if (r == 0 && was) return 1;
  }
  return 0;
}

int ag_crv_over_srf_range(AG_OB *crv, AG_SURFACE *srf, double tol, double *ts, double *te,
                          double *uvs, double *uve) {
  // Returns 1 when a stretch was found, else 0 with the four outputs untouched. ts and te are
  // parameters of the splines in which the stretch starts and ends, which may differ.
  if (!crv || !srf || !ts || !te || !uvs || !uve || srf->dim != 3) return 0;
  int seam = 0, begun = 0;
  if (crv->rec == AG_ID_SPLINE) {
    // The return value just says whether to go on to another spline, so for a single one begun
    // holds the answer.
    spline_over_srf(static_cast<AG_SPLINE *>(crv), srf, tol, &seam, &begun, ts, te, uvs, uve);
    return begun;
  }
  if (crv->rec != AG_ID_CURVE) return 0;
  AG_CURVE *c = static_cast<AG_CURVE *>(crv);
  AG_SPLINE *bs = c->bs0;
  // The count bounds the walk because the splines may be linked in a ring; seam and begun pass
  // from one spline to the next, which lets a stretch cross their joints.
  for (int i = 0; bs && i < c->nbs; i++, bs = bs->next)
    if (spline_over_srf(bs, srf, tol, &seam, &begun, ts, te, uvs, uve)) break;
  return begun;
}
