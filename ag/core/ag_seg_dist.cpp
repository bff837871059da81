/* ag_seg_dist.cpp: distances between segments and rectangles in three
 * dimensions, and the proximity test of two rectangles, used to prune
 * patch pairs before intersection.  Everything works on stack values. */
#include <math.h>

#include "ag/ag.h"

/* Squared length of (b + t v) - (a + s u). */
static double pair_dist2(const double *a, const double *u, double s,
                         const double *b, const double *v, double t) {
  double d2 = 0.0;
  for (int i = 0; i < 3; i++) {
    const double w = b[i] + t * v[i] - a[i] - s * u[i];
    d2 += w * w;
  }
  return d2;
}

/* Clamps x into [0, hi]; returns how far it moved. */
static double clamp_move(double *x, double hi) {
  const double before = *x;
  *x = ag_clamp(*x, 0.0, hi);
  return fabs(*x - before);
}

// Points are a + s u with s in [0, la] and b + t v with t in [0, lb]. The formulas hold only for
// unit u and v. params receives two (s, t) pairs: the ends of the shared stretch when parallel
// segments overlap, otherwise the same pair twice.
double ag_seg_seg_dist2(const double *a, const double *u, double la,
                        const double *b, const double *v, double lb,
                        double *params, int *parallel, int *unique, int n) {
  (void)n;
  const double c = ag_v_dot(u, v, 3);
  double d[3];
  ag_v_sub(b, a, d, 3);
  // With the other parameter held, the best s is f + c t and the best t is s c - e; every branch
  // below uses these two relations.
  const double e = ag_v_dot(d, v, 3), f = ag_v_dot(d, u, 3);
  // Squared sine of the angle, factored because 1 - c * c would lose digits when c is near 1 or
  // -1.
  const double D = (1.0 + c) * (1.0 - c);
  double s = 0.0, t = 0.0;
  *unique = 1;
  if (D <= ag_mach_eps10) {
    *parallel = 1;
    // Where B's start and end fall along A.
    const double p0 = f, p1 = f + c * lb;
    // Opposed directions reverse B's projection, so the ends are sorted first. With c = -1, f = 6,
    // lb = 4 and la = 10, B covers [2, 6] of A, and the matching t run from 4 down to 0.
    const double lo = c <= 0.0 ? p1 : p0, hi = c <= 0.0 ? p0 : p1;
    if (lo <= la && hi >= 0.0) {
      double s1 = lo > 0.0 ? lo : 0.0, s2 = hi < la ? hi : la;
      double t1 = s1 * c - e, t2 = s2 * c - e;
      const double d1 = pair_dist2(a, u, s1, b, v, t1);
      const double d2 = pair_dist2(a, u, s2, b, v, t2);
      double result;
      // When just one end of the overlap touches within ag_zero_12, that end is reported as a
      // unique contact in the first pair instead of averaging the two distances.
      if (d1 > ag_zero_12 && ag_zero_12 >= d2) {
        s1 = s2;
        t1 = t2;
        result = d2;
      } else if (d1 <= ag_zero_12 && ag_zero_12 < d2) {
        result = d1;
      } else {
        *unique = 0;
        result = 0.5 * (d1 + d2);
      }
      params[0] = s1, params[1] = t1, params[2] = s2, params[3] = t2;
      return result;
    }
    // B lies wholly before A's start, so A gives s = 0 and B gives whichever end projects furthest
    // forward. The other branch mirrors this at la.
    if (hi < 0.0) {
      s = 0.0;
      t = c > 0.0 ? lb : 0.0;
    } else {
      s = la;
      t = c <= 0.0 ? lb : 0.0;
    }
  } else {
    *parallel = 0;
    // Minimiser for the unbounded lines, from substituting t = s c - e into s = f + c t. D is
    // above the tolerance here, so the division is sound.
    s = (f - c * e) / D;
    t = s * c - e;
    double cs = s, ct = t;
    const double ms = clamp_move(&cs, la), mt = clamp_move(&ct, lb);
    // The parameter that had to move further stays on its bound and the other is solved again for
    // it. With s = 12, la = 10, t = 5 and c = 0.5, s becomes 10 and t drops by 0.5 * 2 to 4.
    if (ms > mt) {
      t = c * cs - e;
      s = cs;
      clamp_move(&t, lb);
    } else if (mt > ms) {
      s = c * ct + f;
      t = ct;
      clamp_move(&s, la);
    } else {
      // Equal moves are either both zero or lead to a corner: re-solving would shift the other
      // parameter by only |c| times the move, too little to bring it back into range.
      s = cs;
      t = ct;
    }
  }
  params[0] = params[2] = s;
  params[1] = params[3] = t;
  return pair_dist2(a, u, s, b, v, t);
}

// Variant for a known common normal m, which must be a unit vector perpendicular to u and v. The
// lines must not be parallel, since den is then zero. Only two values are written to params.
double ag_seg_seg_dist2_n(const double *a, const double *u, const double *v,
                          const double *m, double la, double lb,
                          const double *b, double *params) {
  double d[3], um[3], vm[3];
  ag_v_sub(b, a, d, 3);
  const double c = ag_v_dot(u, v, 3);
  ag_v_cross(u, m, um);
  ag_v_cross(v, m, vm);
  const double den = ag_v_dot(v, um, 3);
  // The nearest points of the two lines: a + sA u and b + tB v differ by a
  // multiple of m, so dotting with v x m and u x m isolates sA and tB.
  const double sA = ag_v_dot(d, vm, 3) / -den;
  const double tB = -ag_v_dot(d, um, 3) / den;
  const double h = ag_v_dot(d, m, 3);
  double s = sA, t = tB, in_plane = 0.0;
  if (sA < 0.0 || sA > la || tB < 0.0 || tB > lb) {
    // Variant 1: s clamped, t following at rate c; variant 2 the reverse.
    double s1 = ag_clamp(sA, 0.0, la);
    double t1 = tB + c * (s1 - sA);
    // If t1 lands inside, variant 1 is already the minimum: t is optimal for s1, and the distance
    // could fall only by moving s past its bound. Variant 2 is needed only otherwise.
    const int t1_inside = t1 >= 0.0 && t1 <= lb;
    t1 = ag_clamp(t1, 0.0, lb);
    double ds = s1 - sA, dt = t1 - tB;
    // Squared length of ds u - dt v, the in-plane gap, which is zero at (sA, tB). The height h is
    // constant over both lines and is added at the end.
    const double part1 = ds * ds - 2.0 * c * ds * dt + dt * dt;
    s = s1, t = t1, in_plane = part1;
    if (!t1_inside) {
      double t2 = ag_clamp(tB, 0.0, lb);
      double s2 = ag_clamp(sA + c * (t2 - tB), 0.0, la);
      ds = s2 - sA, dt = t2 - tB;
      const double part2 = ds * ds - 2.0 * c * ds * dt + dt * dt;
      if (part2 < part1) s = s2, t = t2, in_plane = part2;
    }
  }
  params[0] = s;
  params[1] = t;
  return in_plane + h * h;
}

double ag_rect_seg_dist(const double *corner, const double *normal,
                        const double *e1, const double *e2, double l1,
                        double l2, const double *start, const double *dir,
                        double len) {
  double end[3], q[3], x[3];
  ag_v_add_s(start, len, dir, end, 3);
  // Signed heights of the segment's ends above the rectangle's plane, for a unit normal.
  const double h0 = ag_v_dot_diff(start, corner, normal, 3);
  const double h1 = ag_v_dot_diff(end, corner, normal, 3);
  double dist;
  if ((h0 < 0.0 && h1 > 0.0) || (h0 > 0.0 && h1 < 0.0)) {
    // Heights vary linearly along the segment: h0 = 3, h1 = -1 and len = 8 put the crossing at 8 *
    // 3 / 4 = 6.
    ag_v_add_s(start, len * h0 / (h0 - h1), dir, x, 3);
    dist = 0.0;
  } else if (fabs(h1) < fabs(h0)) {
    ag_v_copy(end, x, 3);
    dist = fabs(h1);
  } else {
    ag_v_copy(start, x, 3);
    dist = fabs(h0);
  }
  // The candidate's coordinates along the edges (which need not be
  // perpendicular).
  ag_v_sub(x, corner, q, 3);
  const double g = ag_v_dot(e1, e2, 3), q1 = ag_v_dot(q, e1, 3),
               q2 = ag_v_dot(q, e2, 3), det = 1.0 - g * g;
  if (det > 0.0) {
    // Solves q1 = alpha + g beta and q2 = g alpha + beta for unit edges. The height of x drops out
    // because the edges are perpendicular to the normal.
    const double alpha = (q1 - g * q2) / det, beta = (q2 - g * q1) / det;
    if (alpha >= 0.0 && alpha <= l1 && beta >= 0.0 && beta <= l2) return dist;
  }
  // Otherwise the nearest point of the rectangle lies on its border.
  double c1[3], c2[3], c3[3], m1[3], m2[3];
  ag_v_add_s(corner, l1, e1, c1, 3);
  ag_v_add_s(c1, l2, e2, c2, 3);
  ag_v_add_s(corner, l2, e2, c3, 3);
  ag_v_neg(e1, m1, 3);
  ag_v_neg(e2, m2, 3);
  // The border is walked as a closed loop, so the third and fourth sides run along the negated
  // edges.
  const double *from[4] = {corner, c1, c2, c3};
  const double *along[4] = {e1, e2, m1, m2};
  const double length[4] = {l1, l2, l1, l2};
  double best = -1.0;
  for (int k = 0; k < 4; k++) {
    double params[4];
    int parallel, unique;
    const double d2 = ag_seg_seg_dist2(start, dir, len, from[k], along[k],
                                       length[k], params, &parallel, &unique, 3);
    if (best < 0.0 || d2 < best) best = d2;
    if (d2 < ag_zero_12) break;
  }
  return sqrt(best);
}

int ag_rect_rect_near(const double *c1, const double *e1a, const double *e1b,
                      double l1a, double l1b, const double *n1,
                      const double *c2, const double *e2a, const double *e2b,
                      double l2a, double l2b, const double *n2, double d) {
  double m1[3], m2[3], D[3];
  ag_v_add_comb(c1, 0.5 * l1a, e1a, 0.5 * l1b, e1b, m1, 3);
  ag_v_add_comb(c2, 0.5 * l2a, e2a, 0.5 * l2b, e2b, m2, 3);
  ag_v_sub(m2, m1, D, 3);
  const double len = ag_v_len(D, 3);
  // The centres belong to the rectangles, so this accepts at once. For d >= 0 it also keeps len
  // above zero for the division below.
  if (len <= d) return 1;
  double u[3];
  ag_v_scale(1.0 / len, D, u, 3);
  const double r1 = fabs(l1a * ag_v_dot(e1a, u, 3)) + fabs(l1b * ag_v_dot(e1b, u, 3));
  const double g = len - fabs(l2a * ag_v_dot(e2a, u, 3)) -
                   fabs(l2b * ag_v_dot(e2b, u, 3));
  // Separation test along the line of centres. Full edge extents are used, twice the reach from a
  // centre, so a rejection is conservative and doubtful pairs go on to the edge tests.
  if (r1 + d < g) return 0;
  if (ag_v_dist(c1, c2, 3) <= d) return 1;
  // Each edge of one rectangle against the other rectangle.
  const double *corner[2] = {c1, c2}, *ea[2] = {e1a, e2a}, *eb[2] = {e1b, e2b};
  const double la[2] = {l1a, l2a}, lb[2] = {l1b, l2b};
  const double *normal[2] = {n1, n2};
  // Both rounds are needed: a small rectangle piercing the middle of a large one is found only
  // through the small one's edges.
  for (int r = 0; r < 2; r++) {
    const int o = 1 - r;
    double p1[3], p2[3];
    ag_v_add_s(corner[r], la[r], ea[r], p1, 3);
    ag_v_add_s(corner[r], lb[r], eb[r], p2, 3);
    const double *from[4] = {corner[r], p1, p2, corner[r]};
    const double *along[4] = {ea[r], eb[r], ea[r], eb[r]};
    const double length[4] = {la[r], lb[r], la[r], lb[r]};
    for (int k = 0; k < 4; k++)
      if (ag_rect_seg_dist(corner[o], normal[o], ea[o], eb[o], la[o], lb[o],
                           from[k], along[k], length[k]) <= d)
        return 1;
  }
  return 0;
}
