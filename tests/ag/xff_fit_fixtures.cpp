/* xff_fit_fixtures.cpp: surface pairs with closed-form intersection
 * branches, and measures of fitted segments on them (see the header). */
#include "xff_fit_fixtures.h"

#include <gtest/gtest.h>
#include <math.h>

#include "analytic_fixtures.h"

namespace {

void Unit3(double *v) { ag_v_unit(v, 3); }

/* The unit (du, dv) with du Su + dv Sv along T (least squares). */
void UvDir(AG_SURFACE *srf, const double *uv, const double *T, double *duv) {
  // Dotting du Su + dv Sv = T with Su and Sv gives a 2x2 system in E, F and G, solved by Cramer's
  // rule. With Su = (2,0,0), Sv = (0,1,0) and T = (1,0,0), E = 4, G = 1, a = 2 and det = 4 give
  // (0.5, 0), scaled to (1, 0). The point must be regular: det is zero where Su and Sv are
  // parallel or vanish.
  double S[3], Su[3], Sv[3];
  ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv);
  const double E = ag_v_dot(Su, Su, 3), F = ag_v_dot(Su, Sv, 3), G = ag_v_dot(Sv, Sv, 3);
  const double a = ag_v_dot(T, Su, 3), b = ag_v_dot(T, Sv, 3), det = E * G - F * F;
  duv[0] = (G * a - F * b) / det;
  duv[1] = (E * b - F * a) / det;
  const double l = hypot(duv[0], duv[1]);
  duv[0] /= l;
  duv[1] /= l;
}

/* The bicubic (u/2, v/2, (x + y)/4 + x^3/20) on [0, 2]^2 (x = u/2, y = v/2):
 * the cubic's Bezier ordinates over [0, 2] by blossoming. */
SrfSpec TiltedCubicSpec() {
  return GridSpec(3, 3, 3, {0, 2}, {0, 2}, [](int i, int j) {
    // A linear term takes its value at the evenly spaced 0, 2/3, 4/3, 2. The blossom of u^3 is the
    // product of three arguments, each 0 or 2, so only the last ordinate is non-zero, at 8. For i
    // = 3, j = 0 the height is 2/8 + 0.05 = 0.3, which is the formula at x = 1, y = 0.
    const double u = 2.0 * i / 3.0, v = 2.0 * j / 3.0, u3 = i == 3 ? 8.0 : 0.0;
    return std::vector<double>{u / 2, v / 2, u / 8 + v / 8 + 0.05 * u3 / 8};
  });
}

/* The plane patch p00 + u (p10 - p00) + v (p01 - p00) on [0, 1]^2. */
SrfSpec PlaneSpec(const std::vector<double> &p00, const std::vector<double> &p10,
                  const std::vector<double> &p01) {
  SrfSpec s = GridSpec(3, 1, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    std::vector<double> p(3);
    for (int c = 0; c < 3; c++) p[c] = p00[c] + i * (p10[c] - p00[c]) + j * (p01[c] - p00[c]);
    return p;
  });
  s.stype = AG_SRF_PLANE;
  return s;
}

/* Every control point of the surface description mapped by f (weights kept). */
SrfSpec MapSpec(SrfSpec s, const std::function<void(double *)> &f) {
  // A rational point carries one value more than dim; f gets the start of the point and must leave
  // that last value alone.
  const size_t w = (size_t)s.dim + (s.ratu || s.ratv ? 1 : 0);
  for (size_t k = 0; k + w <= s.pts.size(); k += w) f(&s.pts[k]);
  return s;
}

/* The spec with its box (some kernel tests scale by it). */
SrfSpec Boxed(SrfSpec s) {
  // Bounds the control points rather than the surface itself; the box is stored as the three
  // minima followed by the three maxima.
  std::vector<double> lo(3, 1e300), hi(3, -1e300);
  const size_t w = (size_t)s.dim + (s.ratu || s.ratv ? 1 : 0);
  for (size_t k = 0; k + w <= s.pts.size(); k += w)
    for (int i = 0; i < 3; i++) lo[i] = fmin(lo[i], s.pts[k + i]), hi[i] = fmax(hi[i], s.pts[k + i]);
  s.box = lo;
  s.box.insert(s.box.end(), hi.begin(), hi.end());
  return s;
}

}  // namespace

std::vector<BranchPair> BranchPairs() {
  std::vector<BranchPair> out;
  {
    BranchPair p;
    p.name = "cylinder/plane";
    p.specA = CylinderSpec(1.5, 2.0);
    // These corners span z = 1 + 0.3 x, from 0.4 at x = -2 to 1.6 at x = 2; the branch puts x = r
    // cos(s) into it.
    p.specB = PlaneSpec({-2, -2, 0.4}, {2, -2, 1.6}, {-2, 2, 0.4});
    p.branch = [](double s, double *P, double *T) {
      const double r = 1.5;
      P[0] = r * cos(s), P[1] = r * sin(s), P[2] = 1 + 0.3 * r * cos(s);
      T[0] = -r * sin(s), T[1] = r * cos(s), T[2] = -0.3 * r * sin(s);
    };
    p.s0 = 0.3, p.s1 = 1.4;
    out.push_back(std::move(p));
  }
  {
    BranchPair p;
    p.name = "sphere/plane";
    p.specA = SphereSpec(2.0);
    p.specB = PlaneSpec({-3, -3, -0.1}, {3, -3, -0.1}, {-3, 3, 1.1});
    p.branch = [](double s, double *P, double *T) {
      // The plane's corners satisfy z = 0.5 + 0.2 y, so n . P = 0.5 with n . n = 1.04. The
      // circle's centre is the foot of the origin on that plane, and its radius follows from
      // Pythagoras with the sphere's radius 2: rho^2 = 4 - 0.25 / 1.04.
      const double n[3] = {0, -0.2, 1}, nn = 1.04;
      double c[3], e1[3] = {1, 0, 0}, e2[3], u[3] = {n[0], n[1], n[2]};
      for (int i = 0; i < 3; i++) c[i] = 0.5 * n[i] / nn;
      Unit3(u);
      ag_v_cross(u, e1, e2);
      const double rho = sqrt(4.0 - 0.25 / nn);
      for (int i = 0; i < 3; i++) {
        P[i] = c[i] + rho * (cos(s) * e1[i] + sin(s) * e2[i]);
        T[i] = rho * (-sin(s) * e1[i] + cos(s) * e2[i]);
      }
    };
    p.s0 = 0.4, p.s1 = 1.5;
    out.push_back(std::move(p));
  }
  {
    /* Radius 1 about z and, turned by (x, y, z) -> (z, y, -x), about x. */
    BranchPair p;
    p.name = "crossing cylinders";
    auto down = [](double *P) { P[2] -= 1.5; };
    p.specA = MapSpec(CylinderSpec(1.0, 3.0), down);
    // Built from specA after its shift, so the shift along z becomes one along x. The old x is
    // saved because P[0] is overwritten first.
    p.specB = MapSpec(p.specA, [](double *P) {
      const double x = P[0];
      P[0] = P[2], P[2] = -x;
    });
    p.branch = [](double s, double *P, double *T) {
      // With x = z = sin(s) and y = cos(s), both x^2 + y^2 and y^2 + z^2 are 1, so the point lies
      // on both cylinders.
      P[0] = sin(s), P[1] = cos(s), P[2] = sin(s);
      T[0] = cos(s), T[1] = -sin(s), T[2] = cos(s);
    };
    p.s0 = 0.4, p.s1 = 1.3;
    out.push_back(std::move(p));
  }
  {
    BranchPair p;
    p.name = "two bicubics";
    p.specA = CubicPatchSpec();
    p.specB = TiltedCubicSpec();
    p.branch = [](double x, double *P, double *T) {
      // Setting x^2 y equal to (x + y)/4 + x^3/20 and solving for y gives f / q. At x = 0.9, q =
      // 0.56 and f = 0.26145, so y is about 0.467 and both heights about 0.378. q vanishes at x =
      // 0.5, which the range 0.78 to 0.98 keeps clear of.
      const double q = x * x - 0.25, f = x / 4 + 0.05 * x * x * x;
      const double y = f / q, dy = ((0.25 + 0.15 * x * x) * q - f * 2 * x) / (q * q);
      P[0] = x, P[1] = y, P[2] = x * x * y;
      T[0] = 1, T[1] = dy, T[2] = 2 * x * y + x * x * dy;
    };
    p.s0 = 0.78, p.s1 = 0.98;
    out.push_back(std::move(p));
  }
  for (BranchPair &p : out) {
    // The box has to be in the spec before ReadSurface reads it.
    p.specA = Boxed(p.specA);
    p.specB = Boxed(p.specB);
    p.A = ReadSurface(p.specA);
    p.B = ReadSurface(p.specB);
    EXPECT_TRUE(p.A && p.B) << p.name;
    if (p.A) ag_srf_domain(p.A.get(), p.domA);
    if (p.B) ag_srf_domain(p.B.get(), p.domB);
  }
  return out;
}

BranchEnd EndAt(const BranchPair &bp, double s) {
  // The inversions must come before UvDir, which takes the surface derivatives at the (u, v) they
  // find. A failed inversion is reported as a test failure but does not stop the function.
  BranchEnd e;
  bp.branch(s, e.P, e.T);
  Unit3(e.T);
  EXPECT_GE(ag_pt_srf_param(bp.A.get(), e.P, 0, e.uvA), 0);
  EXPECT_GE(ag_pt_srf_param(bp.B.get(), e.P, 0, e.uvB), 0);
  UvDir(bp.A.get(), e.uvA, e.T, e.dA);
  UvDir(bp.B.get(), e.uvB, e.T, e.dB);
  return e;
}

double NearestOnCurve(AG_OB *crv, const double *Q, double *t) {
  double d[2];
  // Failure returns a huge distance, so a maximum taken over samples shows it instead of hiding
  // it. crv must really be a curve, as the cast is unchecked.
  if (ag_crv_domain(static_cast<AG_CURVE *>(crv), d) < 0) return 1e300;
  return DistToCurve(crv, d[0], d[1], Q, 64, t);
}

double DistToSurface(AG_SURFACE *srf, const double *Q) {
  double uv[2], S[3];
  if (ag_pt_srf_param(srf, Q, 0, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], srf, S) < 0)
    return 1e300;
  return ag_v_dist(S, Q, 3);
}

// The struct owns its three curves through plain pointers, so it must not be copied: two copies
// would delete the same curves.
SegFit::~SegFit() {
  ag_ob_delete_as(&crv);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

void FitSegment(const BranchPair &bp, double s0, double s1, double tol, SegFit *out) {
  // Both ends come from the closed-form branch, so the fit starts from exact points and tangents.
  // Pass a fresh SegFit, since the curve pointers of a filled one would be overwritten.
  const BranchEnd e0 = EndAt(bp, s0), e1 = EndAt(bp, s1);
  out->result = ag_xff_fit_seg(e0.P, e0.T, e1.P, e1.T, e0.uvA, e0.dA, e1.uvA, e1.dA, e0.uvB,
                               e0.dB, e1.uvB, e1.dB, bp.A.get(), bp.B.get(), bp.domA, bp.domB,
                               tol, &out->crv, &out->a, &out->b, &out->err[0], &out->err[1],
                               &out->err[2]);
}

void SegDeviations(const BranchPair &bp, AG_CURVE *crv, AG_CURVE *a, AG_CURVE *b, int n,
                   double *dev) {
  dev[0] = dev[1] = dev[2] = 0.0;
  double d[2];
  ag_crv_domain(crv, d);
  for (int i = 0; i <= n; i++) {
    double X[3];
    // i runs from 0 to n inclusive, so both ends are sampled; n must be positive.
    ag_eval1_0(d[0] + (d[1] - d[0]) * i / n, crv, X);
    dev[0] = fmax(dev[0], fmax(DistToSurface(bp.A.get(), X), DistToSurface(bp.B.get(), X)));
  }
  AG_CURVE *pc[2] = {a, b};
  AG_SURFACE *srf[2] = {bp.A.get(), bp.B.get()};
  for (int k = 0; k < 2; k++) {
    ag_crv_domain(pc[k], d);
    for (int i = 0; i <= n; i++) {
      double uv[2], S[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / n, pc[k], uv);
      ag_eval_srf_pt(uv[0], uv[1], srf[k], S);
      // Compares with the nearest point of the 3D curve, so a difference in parametrisation alone
      // does not count here; SameParameterGaps measures that.
      dev[1 + k] = fmax(dev[1 + k], NearestOnCurve(crv, S));
    }
  }
}

void SameParameterGaps(const BranchPair &bp, AG_CURVE *crv, AG_CURVE *a, AG_CURVE *b, int n,
                       double *gap) {
  gap[0] = gap[1] = 0.0;
  double d[2];
  ag_crv_domain(crv, d);
  AG_CURVE *pc[2] = {a, b};
  AG_SURFACE *srf[2] = {bp.A.get(), bp.B.get()};
  for (int i = 0; i <= n; i++) {
    // One t, taken from the 3D curve's domain, drives all three curves, so an image that lies on
    // the curve but runs at another pace still shows a gap.
    const double t = d[0] + (d[1] - d[0]) * i / n;
    double X[3];
    ag_eval1_0(t, crv, X);
    for (int k = 0; k < 2; k++) {
      double uv[2], S[3];
      ag_eval1_0(t, pc[k], uv);
      ag_eval_srf_pt(uv[0], uv[1], srf[k], S);
      gap[k] = fmax(gap[k], ag_v_dist(S, X, 3));
    }
  }
}

int CurvePieces(AG_CURVE *crv) {
  int n = 0;
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next)
    for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden; nd = nd->next)
      if (*nd->next->t > *nd->t) n++;
  // Repeated knots make no piece: nodes at 0, 0, 1, 1, 2 count as two.
  return n;
}

int HermitePiecesNeeded(const BranchPair &bp, double s0, double s1, double tol, int max) {
  // Counts are tried in rising order, so the first that passes is the smallest. A count is given
  // up after its first piece beyond tol.
  for (int n = 1; n <= max; n++) {
    const double h = (s1 - s0) / n;
    double worst = 0.0;
    for (int i = 0; i < n && worst <= tol; i++) {
      double P0[3], T0[3], P1[3], T1[3];
      // Uses the branch's own derivatives, not the unit tangents of EndAt: the Hermite form needs
      // dP/ds, scaled by h because w runs over [0, 1].
      bp.branch(s0 + i * h, P0, T0);
      bp.branch(s0 + (i + 1) * h, P1, T1);
      for (int k = 1; k < 64; k++) {
        const double w = k / 64.0, r = 1 - w;
        // At w = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125. Samples stay inside the piece,
        // since its ends are branch points already.
        const double h00 = (1 + 2 * w) * r * r, h10 = w * r * r, h01 = w * w * (3 - 2 * w),
                     h11 = -w * w * r;
        double X[3];
        for (int c = 0; c < 3; c++)
          X[c] = h00 * P0[c] + h10 * h * T0[c] + h01 * P1[c] + h11 * h * T1[c];
        worst = fmax(worst, fmax(DistToSurface(bp.A.get(), X), DistToSurface(bp.B.get(), X)));
      }
    }
    if (worst <= tol) return n;
  }
  return 0;
}
