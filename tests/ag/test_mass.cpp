// Area, volume and centroid with error bounds: exact shapes measured to
// tight tolerances with bounds that cover the real error, orientation and
// holes, degenerate parts, the work bound of a kinked face.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "ag/ag_entry.h"
#include "bez_patch.h"
#include "face_near_fixtures.h"
#include "mass_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

struct MassPartDeleter {
  void operator()(AG_PART *p) const { ag_ob_delete_as(&p); }
};
typedef std::unique_ptr<AG_PART, MassPartDeleter> MassPartPtr;

TEST(Mass, ExactShapesWithinTheirBounds) {
  for (const MassCase &c : MassCases()) {
    SCOPED_TRACE(c.name);
    AG_SHELL *sh = c.build();
    ASSERT_NE(sh, nullptr);
    MassPartPtr part(MassPart(sh));
    ASSERT_NE(part, nullptr);

    double area = 0, aerr = 0;
    const int ra = ag_sh_area(sh, 0.0, 1e-10, &area, &aerr);
    EXPECT_EQ(ra, 0);
    EXPECT_GE(aerr, fabs(area - c.area)) << "area " << area << " exact " << c.area;
    EXPECT_LE(aerr, 1e-10 * c.area * 1.0000001);

    const double acc = 1e-10 * c.size;
    double G[3], V = 0, gerr = 0, verr = 0;
    const int rv = ag_volume_centroid(part.get(), acc, G, &V, &gerr, &verr);
    EXPECT_NE(rv, 2);
    EXPECT_GE(verr, fabs(V - c.volume)) << "volume " << V << " exact " << c.volume;
    EXPECT_LE(fabs(V - c.volume), 1e-9 * c.volume);
    double gdev = 0;
    for (int i = 0; i < 3; i++) gdev += fabs(G[i] - c.centroid[i]);
    EXPECT_GE(gerr, gdev) << G[0] << " " << G[1] << " " << G[2];
    // The first moments of cells far from the centre are large beside
    // their cancelling sum: their relative share of the tolerance can
    // leave the bound above the accuracy (status 1), never the value.
    if (rv == 0) {
      EXPECT_LE(gerr, acc);
    }
    EXPECT_LE(gdev, acc);

    // Static moments about the origin are the first moments V G: a quarter
    // of the moment integrals with Q at the origin.
    const double Q[3] = {0, 0, 0}, tol[4] = {1e-9, 1e-9, 1e-9, 1e-9},
                 rel[4] = {1e-11, 1e-11, 1e-11, 1e-11};
    double I[4], E[4];
    EXPECT_NE(ag_sh_vol_integ(part.get(), Q, tol, rel, I, E), 2);
    // The shells face outward: T integrates to +3V.
    EXPECT_GT(I[3], 0);
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(I[i] / 4, c.volume * c.centroid[i], 1e-8 * (1 + fabs(c.volume * c.centroid[i])));
    EXPECT_NEAR(fabs(I[3]) / 3, c.volume, 1e-9 * c.volume);
  }
}

TEST(Mass, ACappedCylindersSideIsMeasuredWhole) {
  // The caps split the side's domain boundary into ten edges, so the side
  // is no four-sided loop: it is measured over the cells of the rectangle
  // its edges run along, whose rational quarter spans meet a grid rule's
  // first levels only at their knots, where the speed is the same.
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 2};
  AG_OB *ob = nullptr;
  ASSERT_EQ(ag_con_cylinder(B, T, 1.0, 1, &ob), 0);
  ASSERT_EQ(ag_type(ob), AG_ID_SHELL);
  AG_SHELL *sh = (AG_SHELL *)ob;
  double area = 0, err = 0;
  // The fan's kinks across knot lines may stop it short of the request
  // (status 1); the value and its bound stay honest.
  EXPECT_NE(ag_sh_area(sh, 0.0, 1e-8, &area, &err), 2);
  EXPECT_NEAR(area, 6 * M_PI, 6 * M_PI * 1e-8);
  EXPECT_GE(err, fabs(area - 6 * M_PI));
  for (double rel : {1e-4, 1e-6}) {
    double side = 0, serr = 0;
    ag_face_area(sh->f, 0.0, rel, &side, &serr);
    EXPECT_LE(fabs(side - 4 * M_PI), 4 * M_PI * rel) << rel;
    EXPECT_GE(serr, fabs(side - 4 * M_PI)) << rel;
  }
  ag_ob_delete(&ob);
}

TEST(Mass, ParabolicPatchOfEveryDegreeHasItsArea) {
  // z = x^2 over [0, 1]^2 as a Bezier patch of degree n in x (x = i / n,
  // z the Bernstein coefficients i (i - 1) / (n (n - 1))) and 1 in y: the
  // same surface whatever n, of area sqrt(5) / 2 + asinh(2) / 4, whether
  // its cells are evaluated in power form (low degrees) or generally.
  const double exact = sqrt(5.0) / 2 + asinh(2.0) / 4;
  for (int n : {2, 3, 7, 8, 11}) {
    SCOPED_TRACE(n);
    std::vector<double> cps;
    for (int i = 0; i <= n; i++)
      for (int j = 0; j <= 1; j++) cps.insert(cps.end(), {(double)i / n, (double)j, i * (i - 1.0) / (n * (n - 1.0))});
    AG_SURFACE *srf = MakeBezPatch(3, n, 1, 0, cps);
    ASSERT_NE(srf, nullptr);
    FacePtr f(ag_face_from_srf(srf));
    ASSERT_NE(f, nullptr);
    double A = 0, E = 0;
    EXPECT_EQ(ag_face_area(f.get(), 0.0, 1e-12, &A, &E), 0);
    EXPECT_NEAR(A, exact, 1e-11);
    EXPECT_GE(E, fabs(A - exact));
  }
}

TEST(Mass, LooseRequestsOnSmoothShapesStillMeasureToRounding) {
  // Every knot cell of these shapes is one smooth piece, and so are the
  // fans over one-cell planes: a loose request comes back within a few
  // rounding errors of the exact value, its bound above the real error.
  for (const MassCase &c : MassCases()) {
    SCOPED_TRACE(c.name);
    AG_SHELL *sh = c.build();
    ASSERT_NE(sh, nullptr);
    MassPartPtr part(MassPart(sh));
    ASSERT_NE(part, nullptr);
    double A = 0, E = 0;
    EXPECT_EQ(ag_sh_area(sh, 0.0, 1e-8, &A, &E), 0);
    EXPECT_LE(fabs(A - c.area), 1e-13 * c.area);
    EXPECT_GE(E, fabs(A - c.area));
    double G[3], V = 0, gerr = 0, verr = 0;
    EXPECT_NE(ag_volume_centroid(part.get(), 1e-8 * c.size, G, &V, &gerr, &verr), 2);
    EXPECT_LE(fabs(V - c.volume), 1e-13 * c.volume);
    EXPECT_GE(verr, fabs(V - c.volume));
  }
}

TEST(Mass, AFoldInsideACellIsStillMeasuredWithinItsBound) {
  // x = (2s - 1)^2, y = t over the unit square folds along s = 1/2, where
  // |Su x Sv| = 4 |2s - 1| has a kink inside the cell: no smooth rule
  // settles it, and the grid rule that takes over meets the kink on its
  // lines.  The area counted with its fold is 2.
  std::vector<double> cps;
  const double x[3] = {1, -1, 1};
  for (int i = 0; i <= 2; i++)
    for (int j = 0; j <= 1; j++) cps.insert(cps.end(), {x[i], (double)j, 0.0});
  AG_SURFACE *srf = MakeBezPatch(3, 2, 1, 0, cps);
  ASSERT_NE(srf, nullptr);
  FacePtr f(ag_face_from_srf(srf));
  ASSERT_NE(f, nullptr);
  for (double rel : {1e-6, 1e-10}) {
    double A = 0, E = 0;
    EXPECT_EQ(ag_face_area(f.get(), 0.0, rel, &A, &E), 0) << rel;
    EXPECT_NEAR(A, 2.0, 2.0 * rel) << rel;
    EXPECT_GE(E, fabs(A - 2.0)) << rel;
  }
}

TEST(Mass, PlaneFaceIsSumOfItsCells) {
  FacePtr f(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 3, 0}));
  double A = 0, E = 0;
  EXPECT_EQ(ag_face_area(f.get(), 0.0, 1e-12, &A, &E), 0);
  EXPECT_NEAR(A, 6.0, 1e-13);
  EXPECT_LE(E, 6e-12);
}

TEST(Mass, HoleIsOuterFanMinusInnerFan) {
  FacePtr plate(NearHoledPlate(10, 10, {{5, 5, 2}}));
  ASSERT_NE(plate, nullptr);
  double A = 0, E = 0;
  EXPECT_EQ(ag_face_area(plate.get(), 0.0, 1e-11, &A, &E), 0);
  EXPECT_NEAR(A, 100 - 4 * AG_PI, 1e-9);
  EXPECT_GE(E, fabs(A - (100 - 4 * AG_PI)));
  // Each loop alone: the outer one gives the square, the hole its
  // negative disc.
  AG_BOUNDARY *outer = plate->ob, *hole = outer->next;
  ASSERT_NE(hole, outer);
  outer->next = outer->prev = outer;
  double Ao = 0, Eo = 0;
  EXPECT_EQ(ag_face_area(plate.get(), 0.0, 1e-11, &Ao, &Eo), 0);
  EXPECT_NEAR(Ao, 100, 1e-9);
  hole->next = hole->prev = hole;
  plate->ob = hole;
  double Ah = 0, Eh = 0;
  EXPECT_EQ(ag_face_area(plate.get(), 0.0, 1e-11, &Ah, &Eh), 0);
  EXPECT_NEAR(Ah, -4 * AG_PI, 1e-9);
  // Relink for the delete.
  plate->ob = outer;
  outer->next = outer->prev = hole;
  hole->next = hole->prev = outer;
}

TEST(Mass, OpenShellStillMeasures) {
  AG_SHELL *sh = CubeShell();
  AG_FACE *top = sh->f->next;
  ag_sh_remove_face(sh, top);
  ag_db_face(&top);
  MassPartPtr part(MassPart(sh));
  double G[3], V = 0, ge = 0, ve = 0;
  const int r = ag_volume_centroid(part.get(), 1e-8, G, &V, &ge, &ve);
  EXPECT_NE(r, 2);
  EXPECT_TRUE(std::isfinite(V) && V > 0);
}

TEST(Mass, ZeroVolumeFails) {
  // A lone square: its box is flat.
  AG_FACE *f = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  MassPartPtr part(MassPart(ag_bld_sh(nullptr, nullptr, nullptr, 0, f)));
  double G[3], V = 0, ge = 0, ve = 0;
  EXPECT_EQ(ag_volume_centroid(part.get(), 1e-8, G, &V, &ge, &ve), 2);
  // Two copies of one square facing apart enclose nothing: I_T is zero.
  const double I[4] = {0, 0, 0, 0}, E[4] = {0, 0, 0, 0}, Q[3] = {0, 0, 0};
  double B[4];
  EXPECT_EQ(ag_vol_centroid_fin(I, Q, E, G, &V, B), 1);
  MassPartPtr empty(ag_bld_part(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ag_volume_centroid(empty.get(), 1e-8, G, &V, &ge, &ve), 2);
  EXPECT_EQ(ag_volume_centroid(nullptr, 1e-8, G, &V, &ge, &ve), 2);
}

TEST(Mass, EmptyObjectsContributeNothing) {
  ShellPtr sh(ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr));
  double A = 1, E = 1;
  EXPECT_EQ(ag_sh_area(sh.get(), 1e-6, 1e-6, &A, &E), 0);
  EXPECT_EQ(A, 0);
  EXPECT_EQ(E, 0);
  FacePtr f(ag_bld_face(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_EQ(ag_face_area(f.get(), 1e-6, 1e-6, &A, &E), 0);
  EXPECT_EQ(A, 0);
  MassPartPtr part(ag_bld_part(nullptr, nullptr, nullptr, nullptr));
  const double Q[3] = {0, 0, 0}, t[4] = {1, 1, 1, 1};
  double I[4] = {1, 1, 1, 1}, Ie[4];
  EXPECT_EQ(ag_sh_vol_integ(part.get(), Q, t, t, I, Ie), 0);
  EXPECT_EQ(I[3], 0);
}

TEST(Mass, TinyRelativeToleranceActsAsTenEpsilons) {
  for (const MassCase &c : MassCases()) {
    if (c.name != "torus_R5_r1" && c.name != "half_ball_r3") continue;
    SCOPED_TRACE(c.name);
    ShellPtr sh(c.build());
    double A1, E1, A2, E2;
    const int r1 = ag_sh_area(sh.get(), 0.0, 1e-30, &A1, &E1);
    const int r2 = ag_sh_area(sh.get(), 0.0, AG_MASS_REL_MIN, &A2, &E2);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(A1, A2);
    EXPECT_EQ(E1, E2);
  }
}

TEST(Mass, RombergRules) {
  struct Row {
    const char *name;
    double (*f)(const double *, void *);
    int n;
    double exact;
  };
  static const Row rows[] = {
      {"x y^2 on the unit square", [](const double *x, void *) { return x[0] * x[1] * x[1]; }, 2,
       1.0 / 6},
      {"exp(x) on [0, 1]", [](const double *x, void *) { return exp(x[0]); }, 1, exp(1.0) - 1},
      {"cos(x) cos(y)", [](const double *x, void *) { return cos(x[0]) * cos(x[1]); }, 2,
       sin(1.0) * sin(1.0)},
  };
  const double lo[2] = {0, 0}, hi[2] = {1, 1};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    double v, e;
    EXPECT_EQ(ag_integ_romberg(r.f, nullptr, lo, hi, r.n, 0.0, 1e-13, 20, &v, &e), 0);
    EXPECT_NEAR(v, r.exact, 1e-13);
    EXPECT_GE(e + 1e-16, fabs(v - r.exact));
  }
  // A kink stalls the extrapolation: unconverged, with its estimate.
  double v, e;
  const auto kink = [](const double *x, void *) { return fabs(x[0] - (sqrt(2.0) - 1)); };
  EXPECT_EQ(ag_integ_romberg(kink, nullptr, lo, hi, 1, 0.0, 1e-15, 4, &v, &e), 1);
  const double c = sqrt(2.0) - 1, exact = (c * c + (1 - c) * (1 - c)) / 2;
  EXPECT_NEAR(v, exact, 1e-2);
  EXPECT_GE(e, fabs(v - exact));
  EXPECT_EQ(ag_integ_romberg(nullptr, nullptr, lo, hi, 1, 0, 0, 4, &v, &e), 1);
  EXPECT_EQ(ag_integ_romberg(kink, nullptr, lo, hi, 0, 0, 0, 4, &v, &e), 1);
}

TEST(Mass, ConvergenceTests) {
  EXPECT_EQ(ag_integ_conv(10, 1e-3, 1e-3, 0), 0);
  EXPECT_EQ(ag_integ_conv(10, 1e-3, 0, 1e-4), 0);
  EXPECT_EQ(ag_integ_conv(-10, 1e-3, 0, 1e-4), 0);
  EXPECT_EQ(ag_integ_conv(10, 2e-3, 1e-3, 1e-4), 1);
  const double v[2] = {1, 1}, e[2] = {1e-3, 1e-1}, a[2] = {1e-2, 1e-2}, r[2] = {0, 0};
  EXPECT_EQ(ag_integ_conv_v(v, e, a, r, 1), 0);
  EXPECT_EQ(ag_integ_conv_v(v, e, a, r, 2), 1);
}

/* The piecewise-flat sheet over u in [0, 2], v in [0, 1]: z rises with
 * slope 0, 1 and 3 over the u spans [0, 0.6], [0.6, 1.3], [1.3, 2], so its
 * area density jumps twice. */
const double kSheetBreaks[4] = {0, 0.6, 1.3, 2};
const double kSheetSlope[3] = {0, 1, 3};

double SheetZ(double u) {
  double z = 0;
  for (int i = 0; i < 3; i++) z += kSheetSlope[i] * fmax(0, fmin(u, kSheetBreaks[i + 1]) - kSheetBreaks[i]);
  return z;
}

/* The polygon's part with lo <= u <= hi (clipped twice), and its area and
 * first moment in u. */
std::vector<Uv> Clipped(std::vector<Uv> poly, double lo, double hi) {
  for (int side = 0; side < 2; side++) {
    std::vector<Uv> out;
    const auto in = [&](const Uv &p) { return side == 0 ? p[0] >= lo : p[0] <= hi; };
    const double cut = side == 0 ? lo : hi;
    for (size_t i = 0; i < poly.size(); i++) {
      const Uv &a = poly[i], &b = poly[(i + 1) % poly.size()];
      if (in(a)) out.push_back(a);
      if (in(a) != in(b)) {
        const double s = (cut - a[0]) / (b[0] - a[0]);
        out.push_back({cut, a[1] + s * (b[1] - a[1])});
      }
    }
    poly = out;
  }
  return poly;
}

double PolyArea(const std::vector<Uv> &poly) {
  double A = 0;
  for (size_t i = 0; i < poly.size(); i++) {
    const Uv &a = poly[i], &b = poly[(i + 1) % poly.size()];
    A += a[0] * b[1] - a[1] * b[0];
  }
  return A / 2;
}

double PolyMomentU(const std::vector<Uv> &poly) {
  double M = 0;
  for (size_t i = 0; i < poly.size(); i++) {
    const Uv &a = poly[i], &b = poly[(i + 1) % poly.size()];
    M += (a[0] + b[0]) * (a[0] * b[1] - a[1] * b[0]);
  }
  return M / 6;
}

/* Trimmed faces whose area density kinks.  On knot lines (the sheet of
 * three flat degree-1 spans, its density jumping twice) the fans are
 * taken in pieces between the lines, each smooth, and the request holds
 * at relative 1e-12.  Inside a cell (the fold x = (2s - 1)^2, y = t,
 * density 4 |2s - 1|) no smooth rule settles the piece across the fold,
 * and the grid rule that takes over stops within its evaluation budget,
 * unconverged at 1e-13, with a bound no smaller than its error. */
TEST(Mass, KinkedFaceStopsWithinBudgetWithAnHonestBound) {
  const std::vector<double> ub(kSheetBreaks, kSheetBreaks + 4), vb = {0, 0.5, 1};
  SrfSpec spec = GridSpec(3, 1, 1, ub, vb, [&](int i, int j) {
    const double u = ub[(size_t)i];
    return std::vector<double>{u, vb[(size_t)j], SheetZ(u)};
  });
  SrfPtr sheet = ReadSurface(spec);
  ASSERT_NE(sheet, nullptr);
  const std::vector<Uv> sheet_loop = {{0.3, 0.2}, {1.7, 0.35}, {1.5, 0.9}, {0.4, 0.7}};
  FacePtr sheet_face(NearUvLoopFace(sheet.release(), {sheet_loop.begin(), sheet_loop.end()}, {}));
  ASSERT_NE(sheet_face, nullptr);
  double sheet_exact = 0;
  for (int i = 0; i < 3; i++)
    sheet_exact += sqrt(1 + kSheetSlope[i] * kSheetSlope[i]) *
                   PolyArea(Clipped(sheet_loop, kSheetBreaks[i], kSheetBreaks[i + 1]));
  std::vector<double> cps;
  const double x[3] = {1, -1, 1};
  for (int i = 0; i <= 2; i++)
    for (int j = 0; j <= 1; j++) cps.insert(cps.end(), {x[i], (double)j, 0.0});
  AG_SURFACE *fold = MakeBezPatch(3, 2, 1, 0, cps);
  ASSERT_NE(fold, nullptr);
  const std::vector<Uv> fold_loop = {{0.1, 0.2}, {0.9, 0.3}, {0.8, 0.9}, {0.2, 0.7}};
  FacePtr fold_face(NearUvLoopFace(fold, {fold_loop.begin(), fold_loop.end()}, {}));
  ASSERT_NE(fold_face, nullptr);
  // 4 |2s - 1| over each side of s = 1/2.
  const std::vector<Uv> left = Clipped(fold_loop, 0, 0.5), right = Clipped(fold_loop, 0.5, 1);
  const double fold_exact = 4 * (PolyArea(left) - 2 * PolyMomentU(left)) +
                            4 * (2 * PolyMomentU(right) - PolyArea(right));
  struct Case {
    const char *name;
    AG_FACE *face;
    double exact, rel;
    int code;
  } cases[] = {
      {"kinks on knot lines", sheet_face.get(), sheet_exact, 1e-12, 0},
      {"a fold inside a cell", fold_face.get(), fold_exact, 1e-13, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    double A = 0, E = 0;
    EXPECT_EQ(ag_face_area(k.face, 0.0, k.rel, &A, &E), k.code);
    EXPECT_GE(E, fabs(A - k.exact)) << A << " vs " << k.exact;
    EXPECT_LT(fabs(A - k.exact), (k.code ? 1e-3 : k.rel) * k.exact);
  }
}

/* A trimmed face on a surface of several knot cells whose area density
 * kinks on every knot line: x = f(u) quadratic with single knots at 0.3
 * and 0.7 (only C1), y = v with a knot at 0.5, z = 0.  |Su x Sv| = f'(u),
 * linear between the knots through 2 (P1 - P0) / 0.3, 2 (P2 - P1) / 0.7,
 * 2 (P3 - P2) / 0.7 and 2 (P4 - P3) / 0.3.  The loop's fan crosses the
 * knot lines and passes grid vertices; its pieces between the lines are
 * smooth, so a tight request is met with a bound near its error.  This
 * checks the face of one loop on that surface at two tight requests
 * against the exact value, summed span by span. */
static void ExpectKinkedSurfaceLoopArea(const std::vector<Uv> &loop) {
  const double P[5] = {0, 0.2, 1.0, 1.5, 2.0}, kn[4] = {0, 0.3, 0.7, 1};
  const double Q[4] = {2 * (P[1] - P[0]) / 0.3, 2 * (P[2] - P[1]) / 0.7, 2 * (P[3] - P[2]) / 0.7,
                       2 * (P[4] - P[3]) / 0.3};
  SrfSpec spec = GridSpec(3, 2, 1, {0, 0.3, 0.7, 1}, {0, 0.5, 1}, [&](int i, int j) {
    return std::vector<double>{P[i], 0.5 * j, 0.0};
  });
  SrfPtr srf = ReadSurface(spec);
  ASSERT_NE(srf, nullptr);
  FacePtr face(NearUvLoopFace(srf.release(), {loop.begin(), loop.end()}, {}));
  ASSERT_NE(face, nullptr);
  // f' = a + b u on each knot span.
  double exact = 0;
  for (int i = 0; i < 3; i++) {
    const double b = (Q[i + 1] - Q[i]) / (kn[i + 1] - kn[i]), a = Q[i] - b * kn[i];
    const std::vector<Uv> piece = Clipped(loop, kn[i], kn[i + 1]);
    exact += a * PolyArea(piece) + b * PolyMomentU(piece);
  }
  for (double rel : {1e-8, 1e-12}) {
    double A = 0, E = 0;
    EXPECT_EQ(ag_face_area(face.get(), 0.0, rel, &A, &E), 0) << rel;
    EXPECT_GE(E, fabs(A - exact)) << rel << ": " << A << " vs " << exact;
    EXPECT_LE(E, rel * fabs(exact)) << rel;
  }
}

TEST(Mass, FansAcrossKinkedKnotLinesMeetATightRequest) {
  ExpectKinkedSurfaceLoopArea({{0.05, 0.1}, {0.95, 0.2}, {0.85, 0.75}, {0.5, 0.95}, {0.1, 0.6}});
}

/* The same surface and truth with the loop starting (where its fan
 * starts) just beside the knot line u = 0.3, 4e-7 or 4e-5 from it on
 * either side, and coming back to within 3e-6 or 3e-4 of the line at the
 * far end of an edge: from such a start the strip between the fan's
 * start and the line is a sliver whose width runs as 1 / (P - R) along
 * that edge.  The request is met, with a bound near its error, as from
 * any other start. */
TEST(Mass, FanStartingBesideAKnotLineMeetsATightRequest) {
  for (double off : {-1e-4, -1e-6, 1e-6, 1e-4}) {
    SCOPED_TRACE(off);
    const double u0 = 0.3 + off * 0.4;
    ExpectKinkedSurfaceLoopArea({{u0, 0.1}, {0.95, 0.2}, {0.85, 0.75}, {0.3 + 3 * off, 0.9}, {0.1, 0.6}});
  }
}

/* The same surface and truth with a corner of the loop a few ulps beside
 * the knot line u = 0.3 (and once beside the grid vertex (0.3, 0.5)), so
 * that the edges from and to it cross the line a hair from their ends:
 * the parts of those spans between the end and the crossing are a few
 * ulps wide, and whether a ray there meets the line just inside or just
 * outside the fan is rounding.  The request is met as anywhere else. */
TEST(Mass, CornerAHairFromAKnotLineMeetsATightRequest) {
  for (double off : {-3e-13, -4e-14, 4e-14, 3e-13}) {
    SCOPED_TRACE(off);
    ExpectKinkedSurfaceLoopArea({{0.1, 0.1}, {0.95, 0.2}, {0.85, 0.75}, {0.3 + off, 0.9}, {0.05, 0.6}});
    ExpectKinkedSurfaceLoopArea({{0.1, 0.1}, {0.95, 0.2}, {0.3 + off, 0.5 + off}, {0.5, 0.95}, {0.05, 0.6}});
  }
}

/* The same surface and truth with loops along its parameter lines: a
 * rectangle inside the domain across both knot lines, either way round
 * (measured over its cells clipped to it, clockwise negative as a
 * hole's contribution is), the same rectangle's corner
 * on the knot-grid vertex (0.3, 0.5), and an L of parameter lines, whose
 * box is not its region (measured as a fan). */
TEST(Mass, LoopsAlongParameterLinesMeetATightRequest) {
  const std::vector<std::vector<Uv>> loops = {
      {{0.1, 0.2}, {0.9, 0.2}, {0.9, 0.8}, {0.1, 0.8}},
      {{0.1, 0.2}, {0.1, 0.8}, {0.9, 0.8}, {0.9, 0.2}},
      {{0.3, 0.5}, {0.9, 0.5}, {0.9, 0.8}, {0.3, 0.8}},
      {{0.1, 0.2}, {0.9, 0.2}, {0.9, 0.5}, {0.5, 0.5}, {0.5, 0.8}, {0.1, 0.8}},
  };
  for (const std::vector<Uv> &loop : loops) ExpectKinkedSurfaceLoopArea(loop);
}

/* Polynomials in (u, v) as coefficient grids c[i][j] of u^i v^j, in long
 * double so that the truth's own rounding stays below the integrator's. */
typedef long double Real;
typedef std::vector<std::vector<Real>> Poly2;

Poly2 PolyMul(const Poly2 &a, const Poly2 &b) {
  Poly2 r(a.size() + b.size() - 1, std::vector<Real>(a[0].size() + b[0].size() - 1, 0.0L));
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < a[0].size(); j++)
      for (size_t k = 0; k < b.size(); k++)
        for (size_t l = 0; l < b[0].size(); l++) r[i + k][j + l] += a[i][j] * b[k][l];
  return r;
}

Poly2 PolyAdd(const Poly2 &a, const Poly2 &b, Real sb = 1.0L) {
  Poly2 r(std::max(a.size(), b.size()), std::vector<Real>(std::max(a[0].size(), b[0].size()), 0.0L));
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < a[0].size(); j++) r[i][j] += a[i][j];
  for (size_t i = 0; i < b.size(); i++)
    for (size_t j = 0; j < b[0].size(); j++) r[i][j] += sb * b[i][j];
  return r;
}

Poly2 PolyD(const Poly2 &a, int dir) {
  Poly2 r(a.size(), std::vector<Real>(a[0].size(), 0.0L));
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < a[0].size(); j++) {
      if (dir == 0 && i > 0) r[i - 1][j] += (Real)i * a[i][j];
      if (dir == 1 && j > 0) r[i][j - 1] += (Real)j * a[i][j];
    }
  return r;
}

double PolyInt(const Poly2 &a, Real u0, Real u1, Real v0, Real v1) {
  Real sum = 0;
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < a[0].size(); j++)
      sum += a[i][j] * (powl(u1, i + 1.0L) - powl(u0, i + 1.0L)) / (i + 1.0L) *
             (powl(v1, j + 1.0L) - powl(v0, j + 1.0L)) / (j + 1.0L);
  return (double)sum;
}

/* The Bernstein polynomial B_i^p as coefficients of its variable. */
std::vector<Real> Bernstein(int p, int i) {
  std::vector<Real> c(p + 1, 0.0L);
  Real binom = 1;
  for (int k = 0; k < i; k++) binom = binom * (p - k) / (k + 1);
  // u^i (1 - u)^(p - i)
  for (int k = 0; k <= p - i; k++) {
    Real b = 1;
    for (int m = 0; m < k; m++) b = b * (p - i - m) / (m + 1);
    c[i + k] = binom * b * (k % 2 ? -1 : 1);
  }
  return c;
}

/* The volume integrals over faces of a polynomial patch of degrees (3, 2)
 * with a crooked control net, against the same integrals in exact
 * polynomial form (the patch, its partials, T = (Su x Sv) . S and its
 * products multiplied out and integrated monomial by monomial): the whole
 * patch (its knot cell) and a trimmed rectangle inside it (a fan), each
 * to its rounding.  A rule too small for the integrand's degree (11 in u
 * and 7 in v here, 19 along the fan's rays) would miss by far more than
 * the rounding allowance it reports. */
TEST(Mass, PolynomialPatchVolumeIntegralsAreExactToRounding) {
  const int p = 3, q = 2;
  std::vector<double> cps;
  Poly2 S[3];
  for (int k = 0; k < 3; k++) S[k] = Poly2(p + 1, std::vector<Real>(q + 1, 0.0L));
  for (int i = 0; i <= p; i++)
    for (int j = 0; j <= q; j++) {
      const double P[3] = {i / 3.0 + 0.15 * sin(1.0 + i + 2 * j), j / 2.0 + 0.2 * cos(3.0 * i + j),
                           0.4 * ((i * j) % 3) + 0.3 * i - 0.2 * j * j};
      cps.insert(cps.end(), {P[0], P[1], P[2]});
      const std::vector<Real> bu = Bernstein(p, i), bv = Bernstein(q, j);
      for (int k = 0; k < 3; k++)
        for (int a = 0; a <= p; a++)
          for (int b = 0; b <= q; b++) S[k][a][b] += (Real)P[k] * bu[a] * bv[b];
    }
  Poly2 Su[3], Sv[3];
  for (int k = 0; k < 3; k++) {
    Su[k] = PolyD(S[k], 0);
    Sv[k] = PolyD(S[k], 1);
  }
  Poly2 T = {{0.0L}};
  for (int k = 0; k < 3; k++) {
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    const Poly2 N = PolyAdd(PolyMul(Su[k1], Sv[k2]), PolyMul(Su[k2], Sv[k1]), -1.0);
    T = PolyAdd(T, PolyMul(N, S[k]));
  }
  struct Case {
    const char *name;
    double u0, u1, v0, v1;
  } cases[] = {{"the whole patch", 0, 1, 0, 1}, {"a trimmed rectangle", 0.2, 0.9, 0.1, 0.7}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    AG_SURFACE *srf = MakeBezPatch(3, p, q, 0, cps);
    ASSERT_NE(srf, nullptr);
    AG_FACE *f = k.u0 == 0 ? ag_face_from_srf(srf)
                           : NearUvLoopFace(srf, {{k.u0, k.v0}, {k.u1, k.v0}, {k.u1, k.v1}, {k.u0, k.v1}}, {});
    ASSERT_NE(f, nullptr);
    MassPartPtr part(MassPart(ag_bld_sh(nullptr, nullptr, nullptr, 0, f)));
    double exact[4];
    for (int c = 0; c < 3; c++) exact[c] = PolyInt(PolyMul(T, S[c]), k.u0, k.u1, k.v0, k.v1);
    exact[3] = PolyInt(T, k.u0, k.u1, k.v0, k.v1);
    const double Q[3] = {0, 0, 0}, abs_tol[4] = {1e-12, 1e-12, 1e-12, 1e-12},
                 rel_tol[4] = {1e-12, 1e-12, 1e-12, 1e-12};
    double I[4], E[4];
    EXPECT_EQ(ag_sh_vol_integ(part.get(), Q, abs_tol, rel_tol, I, E), 0);
    for (int i = 0; i < 4; i++) {
      EXPECT_GE(E[i], fabs(I[i] - exact[i])) << i << ": " << I[i] << " vs " << exact[i];
      EXPECT_LE(E[i], 1e-13) << i;
    }
  }
}

TEST(Mass, CountEdgesCountsNonEmptySpans) {
  FacePtr plate(NearHoledPlate(10, 10, {{5, 5, 2}}));
  ASSERT_NE(plate, nullptr);
  int spans = 0;
  for (AG_TEDGE *te : FaceEdges(plate.get())) {
    AG_SPLINE *bs = te->pedge->bs0;
    for (int i = 0; i < te->pedge->nbs; i++, bs = bs->next)
      for (AG_CNODE *n = bs->node0; n != bs->noden; n = n->next)
        if (*n->t != *n->next->t) spans++;
  }
  const int total = ag_sh_count_edges(plate->ob) + ag_sh_count_edges(plate->ob->next);
  EXPECT_EQ(total, spans);
  EXPECT_EQ(ag_sh_count_edges(nullptr), 0);
}

}  // namespace
