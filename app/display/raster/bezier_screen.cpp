// bezier_screen.cpp: adaptive midpoint subdivision of one homogeneous Bezier
// span in screen space, with the control-polygon visibility test, the
// flatness test, the eye-plane cut and the parametric clip of each chord.
#include <math.h>

#include "display/bezier_screen.h"

namespace {

struct HPoint {
  double x, y, z, w;
};

// Level 0 holds the transformed control points at 0 .. n-1; every level
// puts its triangle of 2n - 1 points right after its caller's.
HPoint s_Work[BEZIER_WORK_POINTS];
bool s_Busy;  // a tessellation is running: the buffer is in use

// Rounds to the nearest integer with floor(v + 0.5); 0 when the value is
// not finite or does not fit an int32.
bool ScreenRound(double v, int32_t *out) {
  const double r = floor(v + 0.5);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  *out = (int32_t)r;
  return true;
}

int Outcode(double x, double y, const double clip[4]) {
  return (x < clip[0] ? 1 : 0) | (x > clip[2] ? 2 : 0) | (y < clip[1] ? 4 : 0) |
         (y > clip[3] ? 8 : 0);
}

// Emits the chord between the homogeneous ends F and L with parameters u0
// and u1: cut at the eye plane (perspective), clipped to the clip rectangle,
// rounded and handed over lower end first.
void EmitChord(const HPoint &F, const HPoint &L, double u0, double u1, const Viewport *vp,
               BezierChordCallback cb, void *user) {
  if (F.w == 0.0 || L.w == 0.0) return;
  double s0[2] = {F.x / F.w, F.y / F.w}, s1[2] = {L.x / L.w, L.y / L.w};
  if (vp->projection == PROJECTION_PERSPECTIVE) {
    const double z0 = F.z, z1 = L.z;
    if (z0 <= 0.0 && z1 <= 0.0) return;
    if (z0 > 0.0 && z1 <= 0.0) {
      const double f = z0 / (z0 - z1);
      if (f < 0.0 || f > 1.0) return;
      s1[0] = s0[0] + f * (s1[0] - s0[0]);
      s1[1] = s0[1] + f * (s1[1] - s0[1]);
      u1 = u0 + f * (u1 - u0);
    } else if (z1 > 0.0 && z0 <= 0.0) {
      const double f = z1 / (z1 - z0);
      if (f < 0.0 || f > 1.0) return;
      s0[0] = s1[0] + f * (s0[0] - s1[0]);
      s0[1] = s1[1] + f * (s0[1] - s1[1]);
      u0 = u1 + f * (u0 - u1);
    }
  }
  const double *clip = vp->clipRect;
  const int c0 = Outcode(s0[0], s0[1], clip), c1 = Outcode(s1[0], s1[1], clip);
  if (c0 & c1) return;
  double a[2] = {s0[0], s0[1]}, b[2] = {s1[0], s1[1]};
  double v0 = u0, v1 = u1;
  if (c0 | c1) {
    const double d[2] = {s1[0] - s0[0], s1[1] - s0[1]};
    double lo = 0.0, hi = 1.0;
    for (int bit = 0; bit < 4; bit++) {
      const int mask = 1 << bit;
      if (!((c0 | c1) & mask)) continue;
      const int axis = bit < 2 ? 0 : 1;  // bits 1, 2 bound x; 4, 8 bound y
      const double bound = bit == 0 ? clip[0] : bit == 1 ? clip[2] : bit == 2 ? clip[1] : clip[3];
      if (fabs(d[axis]) < BEZIER_CLIP_MIN_DELTA) return;
      const double f = (bound - s0[axis]) / d[axis];
      if (c0 & mask) {
        if (f > lo) lo = f;
      } else if (f < hi) {
        hi = f;
      }
    }
    if (lo >= hi) return;
    for (int k = 0; k < 2; k++) {
      a[k] = s0[k] + lo * d[k];
      b[k] = s0[k] + hi * d[k];
    }
    v0 = u0 + lo * (u1 - u0);
    v1 = u0 + hi * (u1 - u0);
  }
  int32_t x0, y0, x1, y1;
  if (!ScreenRound(a[0], &x0) || !ScreenRound(a[1], &y0) || !ScreenRound(b[0], &x1) ||
      !ScreenRound(b[1], &y1))
    return;
  if (y0 < y1)
    cb(x0, y0, x1, y1, v0, v1, user);
  else
    cb(x1, y1, x0, y0, v1, v0, user);
}

void Subdivide(int32_t depth, int32_t n, int32_t src, int32_t dst, double tol,
               const Viewport *vp, double t0, double t1, BezierChordCallback cb, void *user) {
  // Visibility of the control polygon; while testing, spread the control
  // points over the even slots of the triangle.
  const double *clip = vp->clipRect;
  bool right = false, left = false, above = false, below = false;
  bool front = vp->projection != PROJECTION_PERSPECTIVE;
  for (int32_t i = 0; i < n; i++) {
    const HPoint &P = s_Work[src + i];
    right |= P.x > P.w * clip[0];
    left |= P.x < P.w * clip[2];
    above |= P.y > P.w * clip[1];
    below |= P.y < P.w * clip[3];
    front |= P.z > 0.0;
    s_Work[dst + 2 * i] = P;
  }
  if (!(right && left && above && below && front)) return;
  // de Casteljau at t = 1/2 in place: the left half ends up at dst ..
  // dst+n-1, the right half at dst+n-1 .. dst+2n-2.
  for (int32_t r = 1; r < n; r++)
    for (int32_t j = r; j < 2 * n - r; j += 2) {
      HPoint &Q = s_Work[dst + j];
      const HPoint &A = s_Work[dst + j - 1], &B = s_Work[dst + j + 1];
      Q.x = 0.5 * (A.x + B.x);
      Q.y = 0.5 * (A.y + B.y);
      Q.z = 0.5 * (A.z + B.z);
      Q.w = 0.5 * (A.w + B.w);
    }
  // Flatness of the chord against the curve's midpoint, only once the
  // piece has been halved about log2(degree) times.
  bool flat = false;
  if (depth >= 31 || (int64_t)(n - 1) <= ((int64_t)1 << depth)) {
    const HPoint &A = s_Work[dst], &B = s_Work[dst + 2 * n - 2], &M = s_Work[dst + n - 1];
    if (A.w != 0.0 && B.w != 0.0 && M.w != 0.0)
      flat = fabs((A.x / A.w + B.x / B.w) / 2 - M.x / M.w) <= tol &&
             fabs((A.y / A.w + B.y / B.w) / 2 - M.y / M.w) <= tol;
  }
  if (flat || 4 * n + dst - 2 > BEZIER_WORK_POINTS || depth > BEZIER_MAX_DEPTH) {
    EmitChord(s_Work[src], s_Work[src + n - 1], t0, t1, vp, cb, user);
    return;
  }
  const double tm = (t0 + t1) / 2;
  Subdivide(depth + 1, n, dst, dst + 2 * n - 1, tol, vp, t0, tm, cb, user);
  Subdivide(depth + 1, n, dst + n - 1, dst + 2 * n - 1, tol, vp, tm, t1, cb, user);
}

bool IsZeroPoint(const HPoint &P) { return P.x == 0.0 && P.y == 0.0 && P.z == 0.0 && P.w == 0.0; }

}  // namespace

void TessellateBezier(const double *cv, int32_t n, const Viewport *vp, const double xf[16],
                      double tolerance, BezierChordCallback cb, void *user) {
  // The first level's triangle reaches index 3n - 2.
  if (s_Busy || n < 2 || 3 * (int64_t)n - 2 >= BEZIER_WORK_POINTS) return;
  s_Busy = true;
  for (int32_t i = 0; i < n; i++) {
    const double *c = cv + 4 * (size_t)i;
    double out[4];
    for (int r = 0; r < 4; r++)
      out[r] = xf[4 * r] * c[0] + xf[4 * r + 1] * c[1] + xf[4 * r + 2] * c[2] + xf[4 * r + 3] * c[3];
    s_Work[i] = HPoint{out[0], out[1], out[2], out[3]};
  }
  // A vanishing end control point is dropped by dividing the curve by t (or
  // 1 - t), which lowers the order and leaves the projection unchanged:
  // with m the new order, P'_i = m P_{i+1} / (i + 1) or P'_i = m P_i / (m - i).
  while (n > 1 && IsZeroPoint(s_Work[0])) {
    n--;
    for (int32_t i = 0; i < n; i++) {
      const double f = (double)n / (i + 1);
      const HPoint &P = s_Work[i + 1];
      s_Work[i] = HPoint{f * P.x, f * P.y, f * P.z, f * P.w};
    }
  }
  while (n > 1 && IsZeroPoint(s_Work[n - 1])) {
    n--;
    for (int32_t i = 0; i < n; i++) {
      const double f = (double)n / (n - i);
      HPoint &P = s_Work[i];
      P = HPoint{f * P.x, f * P.y, f * P.z, f * P.w};
    }
  }
  if (n > 1) Subdivide(0, n, 0, n, tolerance, vp, 0.0, 1.0, cb, user);
  s_Busy = false;
}

void SubdivideBezierToScreen(int32_t depth, int32_t n, int32_t src, int32_t dst,
                             double tolerance, const Viewport *vp, double t0, double t1,
                             BezierChordCallback cb, void *user) {
  if (s_Busy || n < 1 || depth < 0 || src < 0 || dst < 0) return;
  if ((int64_t)src + n > BEZIER_WORK_POINTS || (int64_t)dst + 2 * (int64_t)n - 1 > BEZIER_WORK_POINTS)
    return;
  s_Busy = true;
  Subdivide(depth, n, src, dst, tolerance, vp, t0, t1, cb, user);
  s_Busy = false;
}
