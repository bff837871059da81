// Curves of one analytic face/face branch: the 3D conic-shaped cubics and
// the two parameter curves, checked against the exact branch.  The faces
// are polynomial patches whose (u,v) of a branch point is known in closed
// form: a plane z = 0 with the warped parameter x = u + a u^2, the
// paraboloid z = u^2 + v^2 - 1 and the parabolic cylinder y = u^2.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

const double kLo = -1.25, kHi = 1.25;

/* The quadratic Bezier control values of f over [kLo, kHi] from its
 * values and slope at the start. */
std::vector<double> Quad(double f0, double d0, double f1) {
  const double h = kHi - kLo;
  return {f0, f0 + 0.5 * h * d0, f1};
}

/* Plane z = 0 with x = u + a u^2, y = v (a = 0.15 keeps it monotone and
 * covering x in [-1, 1]). */
FacePtr WarpedPlane(double a) {
  const std::vector<double> x = Quad(kLo + a * kLo * kLo, 1 + 2 * a * kLo, kHi + a * kHi * kHi);
  SrfPtr S = ReadSurface(GridSpec(3, 2, 1, {kLo, kHi}, {kLo, kHi}, [&](int i, int j) {
    return std::vector<double>{x[i], j ? kHi : kLo, 0.0};
  }));
  return FacePtr(ag_face_from_srf(S.release()));
}

/* z = u^2 + v^2 - 1 over x = u, y = v. */
FacePtr Paraboloid() {
  const std::vector<double> l = Quad(kLo, 1, kHi), q = Quad(kLo * kLo, 2 * kLo, kHi * kHi);
  SrfPtr S = ReadSurface(GridSpec(3, 2, 2, {kLo, kHi}, {kLo, kHi}, [&](int i, int j) {
    return std::vector<double>{l[i], l[j], q[i] + q[j] - 1.0};
  }));
  return FacePtr(ag_face_from_srf(S.release()));
}

/* y = u^2 over x = u, z = v. */
FacePtr ParabolicCylinder() {
  const std::vector<double> l = Quad(kLo, 1, kHi), q = Quad(kLo * kLo, 2 * kLo, kHi * kHi);
  SrfPtr S = ReadSurface(GridSpec(3, 2, 1, {kLo, kHi}, {kLo, kHi}, [&](int i, int j) {
    return std::vector<double>{l[i], q[i], j ? kHi : kLo};
  }));
  return FacePtr(ag_face_from_srf(S.release()));
}

/* The unit circle in z = 0 by angle. */
int Circle3(double t, void *, double *P, double *T) {
  P[0] = cos(t), P[1] = sin(t), P[2] = 0;
  if (T) T[0] = -sin(t), T[1] = cos(t), T[2] = 0;
  return 0;
}
/* Its (u,v) on the warped plane: u solves u + a u^2 = cos t. */
struct Warp {
  double a;
  int calls;
  int fail_after;  // the callback fails from this call on (0: never)
};
int CircleOnWarp(double t, void *data, double *uv, double *d) {
  Warp *w = static_cast<Warp *>(data);
  if (w->fail_after && ++w->calls >= w->fail_after) return 1;
  const double c = cos(t), a = w->a;
  const double u = a == 0 ? c : (-1 + sqrt(1 + 4 * a * c)) / (2 * a);
  uv[0] = u, uv[1] = sin(t);
  if (d) d[0] = -sin(t) / (1 + 2 * a * u), d[1] = cos(t);
  return 0;
}
/* And on the paraboloid: the circle itself. */
int CircleOnParaboloid(double t, void *, double *uv, double *d) {
  uv[0] = cos(t), uv[1] = sin(t);
  if (d) d[0] = -sin(t), d[1] = cos(t);
  return 0;
}

/* The parabola (t, t^2, 0): on the plane z = 0 (a = 0) at (t, t^2), on
 * the parabolic cylinder at (t, 0). */
int Parabola3(double t, void *, double *P, double *T) {
  P[0] = t, P[1] = t * t, P[2] = 0;
  if (T) T[0] = 1, T[1] = 2 * t, T[2] = 0;
  return 0;
}
int ParabolaOnPlane(double t, void *, double *uv, double *d) {
  uv[0] = t, uv[1] = t * t;
  if (d) d[0] = 1, d[1] = 2 * t;
  return 0;
}
int ParabolaOnCylinder(double t, void *, double *uv, double *d) {
  uv[0] = t, uv[1] = 0;
  if (d) d[0] = 1, d[1] = 0;
  return 0;
}

double Lo(const AG_SPLINE *bs) { return *bs->node0->t; }
double Hi(const AG_SPLINE *bs) { return *bs->noden->t; }

/* Largest distance from the unit circle in z = 0 of the curve's points
 * (3D) or of their images on face (a parameter curve), at dense samples. */
double CircleError(AG_SPLINE *bs, AG_FACE *face) {
  double worst = 0;
  for (int i = 0; i <= 400; i++) {
    const double s = Lo(bs) + (Hi(bs) - Lo(bs)) * i / 400.0;
    double X[3] = {0, 0, 0}, uv[3] = {0, 0, 0};
    EXPECT_GE(ag_eval1_0(s, bs, face ? uv : X), 0);
    if (face) {
      EXPECT_GE(ag_eval_srf_pt(uv[0], uv[1], face->srf, X), 0);
    }
    const double e = fmax(fabs(hypot(X[0], X[1]) - 1.0), fabs(X[2]));
    worst = fmax(worst, e);
  }
  return worst;
}

struct Curves {
  AG_SPLINE *crv = nullptr, *pa = nullptr, *pb = nullptr;
  ~Curves() {
    ag_db_bs(&crv);
    ag_db_bs(&pa);
    ag_db_bs(&pb);
  }
};

TEST(FitCncBranch, CircleBranchMeetsTheExactCurveWithinTol) {
  FacePtr A = WarpedPlane(0.15), B = Paraboloid();
  ASSERT_TRUE(A && B);
  for (double tol : {1e-3, 1e-5}) {
    Warp w = {0.15, 0, 0};
    Curves c;
    int st = 0;
    ASSERT_EQ(ag_fit_cnc_branch(0.2, 2.8, Circle3, nullptr, CircleOnWarp, &w, CircleOnParaboloid,
                                nullptr, &c.crv, &c.pa, &c.pb, A.get(), B.get(), tol, &st),
              0);
    EXPECT_EQ(st, 0);
    EXPECT_LT(CircleError(c.crv, nullptr), tol);
    EXPECT_LT(CircleError(c.pa, A.get()), tol) << "tol " << tol;
    EXPECT_LT(CircleError(c.pb, B.get()), tol);
    // The warp makes A's curve no conic: it was split, B's circle was not.
    EXPECT_GT(c.pa->n, 1);
    EXPECT_EQ(c.pb->n, 1);
    EXPECT_EQ(c.pa->m, 2);
    EXPECT_NEAR(Lo(c.pa), 0.2, 1e-15);
    EXPECT_NEAR(Hi(c.pa), 2.8, 1e-15);
    // Its ends are the branch's ends.
    double uv[2], X[3];
    ASSERT_GE(ag_eval1_0(Hi(c.pa), c.pa, uv), 0);
    CircleOnWarp(2.8, &w, X, nullptr);
    EXPECT_NEAR(uv[0], X[0], 1e-14);
    EXPECT_NEAR(uv[1], X[1], 1e-14);
  }
}

TEST(FitCncBranch, WithoutRefinementTheWarpedCurveStaysOnePiece) {
  FacePtr A = WarpedPlane(0.15), B = Paraboloid();
  ASSERT_TRUE(A && B);
  Warp w = {0.15, 0, 0};
  Curves c;
  int st = 0;
  ag_fit_cnc_refine_set(0);
  const int r = ag_fit_cnc_branch(0.2, 2.8, Circle3, nullptr, CircleOnWarp, &w,
                                  CircleOnParaboloid, nullptr, &c.crv, &c.pa, &c.pb, A.get(),
                                  B.get(), 1e-5, &st);
  ag_fit_cnc_refine_set(1);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(c.pa->n, 1);
  EXPECT_GT(CircleError(c.pa, A.get()), 1e-4) << "one conic does not follow the warp";
}

TEST(FitCncBranch, BackwardsFollowsTheNegatedDirections) {
  FacePtr A = WarpedPlane(0.15), B = Paraboloid();
  ASSERT_TRUE(A && B);
  Warp w = {0.15, 0, 0};
  Curves c;
  int st = 0;
  ag_pcrv_fit_rev_set(0);
  ASSERT_EQ(ag_fit_cnc_branch(2.8, 0.2, Circle3, nullptr, CircleOnWarp, &w, CircleOnParaboloid,
                              nullptr, &c.crv, &c.pa, &c.pb, A.get(), B.get(), 1e-5, &st),
            0);
  EXPECT_EQ(ag_pcrv_fit_rev(), 0) << "the fitters' direction flag is restored";
  double P[3], D[3], T[3];
  // The 3D curve starts at the branch's t0 and runs against its tangent.
  ASSERT_GE(ag_eval1_1(Lo(c.crv), c.crv, P, D), 0);
  double Q[3];
  Circle3(2.8, nullptr, Q, T);
  EXPECT_NEAR(ag_v_dist(P, Q, 3), 0.0, 1e-14);
  EXPECT_LT(ag_v_dot(D, T, 3), 0.0);
  // The parameter curves run over the negated branch parameter, from t0's
  // (u,v) against its direction.
  EXPECT_NEAR(Lo(c.pa), -2.8, 1e-15);
  EXPECT_NEAR(Hi(c.pa), -0.2, 1e-15);
  double uv[2], du[2], ref[2], dref[2];
  ASSERT_GE(ag_eval1_1(Lo(c.pb), c.pb, uv, du), 0);
  CircleOnParaboloid(2.8, nullptr, ref, dref);
  EXPECT_NEAR(uv[0], ref[0], 1e-14);
  EXPECT_NEAR(uv[1], ref[1], 1e-14);
  EXPECT_LT(du[0] * dref[0] + du[1] * dref[1], 0.0);
  EXPECT_LT(CircleError(c.pa, A.get()), 1e-5);
  EXPECT_LT(CircleError(c.crv, nullptr), 1e-5);
}

TEST(FitCncBranch, StraightInUvGivesALineNeverRefined) {
  FacePtr A = WarpedPlane(0.0), B = ParabolicCylinder();
  ASSERT_TRUE(A && B);
  Curves c;
  int st = 0;
  ASSERT_EQ(ag_fit_cnc_branch(-1.0, 1.0, Parabola3, nullptr, ParabolaOnPlane, nullptr,
                              ParabolaOnCylinder, nullptr, &c.crv, &c.pa, &c.pb, A.get(),
                              B.get(), 1e-6, &st),
            0);
  EXPECT_EQ(c.pb->m, 1);
  EXPECT_EQ(c.pb->n, 1);
  // The parabola is a conic in A's (u,v) and in space: one piece each.
  EXPECT_EQ(c.pa->n, 1);
  for (double s : {-0.7, 0.1, 0.9}) {
    double uv[2];
    ASSERT_GE(ag_eval1_0(s, c.pa, uv), 0);
    EXPECT_NEAR(uv[1], uv[0] * uv[0], 1e-12);
    ASSERT_GE(ag_eval1_0(s, c.pb, uv), 0);
    EXPECT_NEAR(uv[0], s, 1e-14);
    EXPECT_EQ(uv[1], 0.0);
  }
}

TEST(FitCncBranch, LineTestNeedsParallelDirectionsAlongTheChord) {
  const double uv0[2] = {0, 0}, uv1[2] = {2, 1};
  const double along[2] = {2, 1}, back[2] = {-4, -2}, off[2] = {1, 0}, zero[2] = {0, 0};
  struct Row {
    const double *d0, *d1;
    bool line;
    int status;
  } rows[] = {
      {along, along, true, 0}, {back, back, true, 0}, {along, off, false, 0},
      {off, off, false, 0},    {zero, along, false, 1},
  };
  for (const Row &r : rows) {
    int st = 0;
    AG_SPLINE *bs = ag_fit_cnc_is_line(uv0, r.d0, uv1, r.d1, 3.0, 5.0, 1e-10, 2, &st);
    EXPECT_EQ(bs != nullptr, r.line);
    EXPECT_EQ(st != 0, r.status != 0);
    if (bs) {
      EXPECT_EQ(Lo(bs), 3.0);
      EXPECT_EQ(Hi(bs), 5.0);
      EXPECT_EQ(bs->m, 1);
    }
    ag_db_bs(&bs);
  }
}

/* The error hook's last report. */
struct Report {
  int routine = 0, error = 0, category = 0, severity = 0;
} g_report;
int RecordHook(int routine, int error, int category, int severity, int *status) {
  g_report = {routine, error, category, severity};
  if (status) *status = routine;
  return routine;
}

TEST(FitCncBranch, SegmentCheckPassesRecordsTheLargerErrorOrReports) {
  FacePtr A = WarpedPlane(0.15);
  ASSERT_TRUE(A);
  Warp w = {0.15, 0, 0};
  // A branch record over [0.4, 1.6] with its middle and quarter points.
  const double t[5] = {0.4, 0.7, 1.0, 1.3, 1.6};
  double P[5][3], T[5][3], uv[5][2], d[5][2];
  for (int i = 0; i < 5; i++) {
    Circle3(t[i], nullptr, P[i], T[i]);
    CircleOnWarp(t[i], &w, uv[i], d[i]);
  }
  double tt[5] = {t[0], t[1], t[2], t[3], t[4]};
  AG_CUBSEG half[2] = {};
  for (int h = 0; h < 2; h++) {
    const int a = 2 * h;
    half[h].P0 = P[a], half[h].Pm = P[a + 1], half[h].P1 = P[a + 2];
    half[h].T0 = T[a], half[h].Tm = T[a + 1], half[h].T1 = T[a + 2];
    half[h].t0 = &tt[a], half[h].tm = &tt[a + 1], half[h].t1 = &tt[a + 2];
    half[h].uvA0 = uv[a], half[h].uvAm = uv[a + 1], half[h].uvA1 = uv[a + 2];
    half[h].dA0 = d[a], half[h].dAm = d[a + 1], half[h].dA1 = d[a + 2];
  }
  AG_CUBSEG whole = half[0];
  whole.Pm = P[2], whole.Tm = T[2], whole.tm = &tt[2], whole.uvAm = uv[2], whole.dAm = d[2];
  whole.P1 = P[4], whole.T1 = T[4], whole.t1 = &tt[4], whole.uvA1 = uv[4], whole.dA1 = d[4];
  int line = 0, st = 0;
  for (double tol : {1e-1, 1e-6}) {
    AG_SPLINE *pc = ag_fit_cnc_pcrv(0, &line, &whole, &st);
    ASSERT_TRUE(pc);
    ASSERT_EQ(line, 0);
    AG_FIT_CNC_CHECK check;
    ag_fit_cnc_check_rec(A.get(), nullptr, 1e-8, tol, &check);
    pc->node = pc->node0;
    const int r = ag_fit_cnc_pcrv_seg(0, 1, pc, &half[0], &half[1], A.get(), &check, 0, &st);
    EXPECT_EQ(st, 0);
    if (tol > 1e-2) {
      // Passes unchanged; the recorded error is the larger of the halves'
      // and lies below tol^2.
      EXPECT_EQ(r, 1);
      EXPECT_EQ(pc->n, 1);
      EXPECT_GT(check.err2[1], 0.0);
      EXPECT_LT(check.err2[1], tol * tol);
      EXPECT_EQ(check.err2[2], 0.0);
    } else {
      // Split at the middle into two conics that pass through it.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(pc->n, 3);
      double X[2];
      ASSERT_GE(ag_eval1_0(t[2], pc, X), 0);
      EXPECT_NEAR(X[0], uv[2][0], 1e-14);
      EXPECT_NEAR(X[1], uv[2][1], 1e-14);
      EXPECT_EQ(check.err2[1], 0.0);
    }
    ag_db_bs(&pc);
  }
  // A middle whose plane the curve's image never reaches: reported.
  AG_SPLINE *pc = ag_fit_cnc_pcrv(0, &line, &whole, &st);
  ASSERT_TRUE(pc);
  double far[3] = {0, 0, 50}, up[3] = {0, 0, 1};
  AG_CUBSEG bad[2] = {half[0], half[1]};
  bad[0].Pm = far, bad[0].Tm = up;
  AG_FIT_CNC_CHECK check;
  ag_fit_cnc_check_rec(A.get(), nullptr, 1e-8, 1e-3, &check);
  AG_ERROR_HOOK saved = ag_error_hook;
  ag_error_hook = RecordHook;
  g_report = Report();
  pc->node = pc->node0;
  EXPECT_EQ(ag_fit_cnc_pcrv_seg(0, 1, pc, &bad[0], &bad[1], A.get(), &check, 0, &st), 0);
  ag_error_hook = saved;
  EXPECT_EQ(st, AG_ERR_FIT_CNC_SEG);
  EXPECT_EQ(g_report.routine, 6754);
  EXPECT_EQ(g_report.error, 1);
  EXPECT_EQ(g_report.category, 909);
  EXPECT_EQ(g_report.severity, 2);
  EXPECT_EQ(pc->n, 1) << "nothing split";
  ag_db_bs(&pc);
}

TEST(FitCncBranch, FailingCallbackStopsAndLeavesTheCurvesToTheCaller) {
  FacePtr A = WarpedPlane(0.15), B = Paraboloid();
  ASSERT_TRUE(A && B);
  for (int fail_after : {1, 4, 9, 15}) {
    Warp w = {0.15, 0, fail_after};
    Curves c;
    int st = 0;
    EXPECT_EQ(ag_fit_cnc_branch(0.2, 2.8, Circle3, nullptr, CircleOnWarp, &w,
                                CircleOnParaboloid, nullptr, &c.crv, &c.pa, &c.pb, A.get(),
                                B.get(), 1e-6, &st),
              1)
        << "failing from call " << fail_after;
    EXPECT_NE(st, 0);
  }
}

}  // namespace
