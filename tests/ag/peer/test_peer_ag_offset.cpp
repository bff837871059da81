// test_peer_ag_offset.cpp: planar curve offsets against OCCT's
// BRepOffsetAPI_MakeOffset with round joins: the areas enclosed by the
// offsets of a square and of an ellipse.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"

#if ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>

namespace {

/* The area inside OCCT's offset of a closed planar wire by d. */
double OcctOffsetArea(const TopoDS_Wire &w, double d) {
  BRepOffsetAPI_MakeOffset off(w, GeomAbs_Arc);
  off.Perform(d);
  if (!off.IsDone()) return -1.0;
  // The default gp_Pln is the plane z = 0, so the wire must lie there. The cast accepts a single
  // wire; an offset that fell into several would not pass it.
  TopoDS_Face f = BRepBuilderAPI_MakeFace(gp_Pln(), TopoDS::Wire(off.Shape()));
  GProp_GProps g;
  BRepGProp::SurfaceProperties(f, g);
  return fabs(g.Mass());
}

/* The area inside our offset (Green's theorem, Gauss-Legendre per span). */
double OurArea(AG_CURVE *crv) {
  // Five-point nodes and weights on [-1, 1]. The weights sum to 2, and the rule is exact for
  // polynomials up to degree 9.
  static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                              0.5384693101056831, 0.9061798459386640};
  static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                              0.4786286704993665, 0.2369268850561891};
  double A = 0.0;
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next)
    for (AG_CNODE *nd = bs->node0; nd != bs->noden; nd = nd->next) {
      const double a = *nd->t, b = *nd->next->t;
      // Each knot span is cut into 16 equal panels; b > a skips the empty spans that repeated
      // knots leave.
      for (int p = 0; p < 16 && b > a; p++) {
        const double lo = a + (b - a) * p / 16, hi = a + (b - a) * (p + 1) / 16;
        for (int k = 0; k < 5; k++) {
          double P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
          bs->node = nd;
          ag_eval_bs_d1(0.5 * (lo + hi) + 0.5 * (hi - lo) * x[k], bs, P, D);
          // Half of x dy - y dx, with z ignored; the second 0.5 * (hi - lo) scales [-1, 1] to the
          // panel. Around a 2 x 2 square with a corner at the origin, the right and top edges
          // would give 2 each and the others 0, in all 4.
          A += 0.5 * (P[0] * D[1] - P[1] * D[0]) * 0.5 * (hi - lo) * w[k];
        }
      }
    }
  return fabs(A);
}

/* Our outward offset of a counter-clockwise closed curve in z = 0. */
double OurOffsetArea(AG_CURVE *src, double d, double tol) {
  const double N[3] = {0, 0, 1};
  AG_OFFSEG *head = ag_bld_offseg(nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0);
  AG_OFFCRV_REC *rec = ag_bld_offcrv_rec(N, 1, d, tol, head);
  int st = 0;
  AG_CURVE *off = ag_crv_off(src, rec, &st);
  // The record is released before the result is tested, so the failure path frees it too.
  ag_db_offcrv_rec(&rec);
  if (!off) return -1.0;
  const double A = OurArea(off);
  ag_db_crv(&off);
  return A;
}

}  // namespace
#endif

TEST(PeerOffset, SquareAndEllipseAreasMatchOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  // The 2 x 2 square by 0.5.
  const double P[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  AG_CURVE *sq = ag_bld_crv(3);
  for (int i = 0; i < 4; i++) ag_crv_add_bs(sq, ag_bld_line_bs(P[i], P[i + 1], 3));
  ag_crv_set_form(sq);
  BRepBuilderAPI_MakePolygon poly(gp_Pnt(0, 0, 0), gp_Pnt(2, 0, 0), gp_Pnt(2, 2, 0),
                                  gp_Pnt(0, 2, 0), Standard_True);
  const double occt_sq = OcctOffsetArea(poly.Wire(), 0.5);
  const double ours_sq = OurOffsetArea(sq, 0.5, 1e-7);
  // Freed ahead of the assertions, because a failing ASSERT returns from the test at once.
  ag_db_crv(&sq);
  // Also rejects the -1 that marks a failed OCCT offset.
  ASSERT_GT(occt_sq, 0.0);
  EXPECT_NEAR(ours_sq, occt_sq, 1e-6 * occt_sq);
  // Exact value: the square's 4, four 2 x 0.5 strips adding 4, and four quarter discs of radius
  // 0.5 adding pi / 4, about 8.785398.
  EXPECT_NEAR(ours_sq, 8.0 + M_PI / 4, 1e-9);

  // The ellipse a = 2, b = 1 by 0.3.
  const double O[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {0, 1, 0}, S[3] = {2, 0, 0};
  int st = 0;
  // Start and end are the same point S, which asks for the whole ellipse.
  AG_CURVE *el = ag_crv_from_bs(ag_ellipse_arc(O, U, 2.0, V, 1.0, S, S, 3, &st));
  ag_crv_set_form(el);
  gp_Elips ge(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 2.0, 1.0);
  TopoDS_Wire ew = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(ge));
  const double occt_el = OcctOffsetArea(ew, 0.3);
  const double ours_el = OurOffsetArea(el, 0.3, 1e-7);
  ag_db_crv(&el);
  ASSERT_GT(occt_el, 0.0);
  EXPECT_NEAR(ours_el, occt_el, 1e-6 * occt_el);
#endif
}
