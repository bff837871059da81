/* ag_pts_plane.cpp: the plane that best fits a set of points, from the
 * principal frame of their spread about the centroid.  Fitting planes to
 * curves and faces is done elsewhere, on samples. */
#include "ag/ag.h"
#include "ag/ag_constr.h"

void ag_pts_best_plane(int n, const double *const *pts, double *centroid, double *normal,
                       int *status) {
  if (status) *status = -1;
  if (n < 1 || !pts || !centroid || !normal) return;
  double c[3] = {0, 0, 0};
  for (int i = 0; i < n; i++) {
    if (!pts[i]) return;
    ag_v_add(c, pts[i], c, 3);
  }
  ag_v_scale(1.0 / n, c, c, 3);
  ag_v_copy(c, centroid, 3);
  double q[10] = {static_cast<double>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < n; i++) {
    double d[3];
    ag_v_sub(pts[i], c, d, 3);
    q[4] += d[0] * d[0];
    q[5] += d[1] * d[1];
    q[6] += d[2] * d[2];
    q[7] += d[1] * d[2];
    q[8] += d[2] * d[0];
    q[9] += d[0] * d[1];
  }
  double X[3][3], m[3];
  int st = 0;
  ag_quadric_axes(q, c, c, ag_mach_eps, X[0], X[1], X[2], &m[0], &m[1], &m[2], &st);
  if (st != 0) return;
  // The frame's values are moments of inertia (trace minus the second
  // moment along the axis): the normal is the axis of least spread, that
  // is of largest inertia; the tie and shape rules read second moments.
  const double T = m[0] + m[1] + m[2];
  double s[3];
  int k = 0;
  for (int i = 0; i < 3; i++) {
    s[i] = 0.5 * T - m[i];
    // Rounding leaves a vanishing spread at a few ulps of either sign;
    // count it as none so that collinear points meet the shape rule.
    if (s[i] < AG_PTS_PLANE_SPREAD_EPS * T) s[i] = 0.0;
    if (m[i] >= m[k]) k = i;
  }
  ag_v_copy(X[k], normal, 3);
  double lo = s[0], hi = s[0];
  for (int i = 1; i < 3; i++) {
    if (s[i] < lo) lo = s[i];
    if (s[i] > hi) hi = s[i];
  }
  const double mid = s[0] + s[1] + s[2] - lo - hi;
  if (status) *status = hi * lo >= mid * mid ? 1 : 0;
}
