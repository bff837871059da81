// Area, volume, centroid and static moments of the measurement shapes
// beside OCCT's BRepGProp on the same shapes built in OCCT, and curve
// lengths beside GCPnts_AbscissaPoint and scipy's complete elliptic
// integral.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "mass_fixtures.h"
#include "peer/peer_python.h"
#include "spline_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
/* The same shape in OCCT, by the name of its row. */
TopoDS_Shape MassOcctShape(const std::string &name) {
  if (name == "sphere_r2") return BRepPrimAPI_MakeSphere(2.0).Shape();
  if (name == "torus_R5_r1") return BRepPrimAPI_MakeTorus(5.0, 1.0).Shape();
  // The two angles are latitudes from the equator to the pole, which gives the upper half of the
  // ball with its flat face at z = 0.
  if (name == "half_ball_r3") return BRepPrimAPI_MakeSphere(3.0, 0.0, M_PI / 2).Shape();
  if (name == "cylinder_r1_h2_placed")
    return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10, 20, 30), gp_Dir(0, 0, 1)), 1.0, 2.0).Shape();
  if (name == "cone_r2_h3") return BRepPrimAPI_MakeCone(2.0, 0.0, 3.0).Shape();
  // The drill runs from z = -1 to z = 2, past both faces of the plate, so the cut has no
  // coincident planes to resolve. What remains has the volume 100 - 4 pi, about 87.43.
  if (name == "plate_10x10x1_hole_r2") {
    TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 1).Shape();
    TopoDS_Shape hole =
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 2.0, 3.0).Shape();
    return BRepAlgoAPI_Cut(box, hole).Shape();
  }
  // A name without a branch above ends up here as the unit cube, so a new row in MassCases needs
  // its own branch unless it is that cube.
  return BRepPrimAPI_MakeBox(1, 1, 1).Shape();
}
#endif

TEST(PeerOcct, MassPropertiesBesideBRepGProp) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-modeling-algorithms-dev) is not installed";
#else
  for (const MassCase &c : MassCases()) {
    SCOPED_TRACE(c.name);
    AG_PART *part = MassPart(c.build());
    ASSERT_NE(part, nullptr);
    double A = 0, Ae = 0, G[3], V = 0, Ge = 0, Ve = 0;
    // A return of 2 counts as failure here; other return values are accepted and the numbers are
    // judged below.
    EXPECT_NE(ag_sh_area(part->oshell, 0.0, 1e-10, &A, &Ae), 2);
    // The centroid is a length, so its tolerance grows with the size of the shape.
    EXPECT_NE(ag_volume_centroid(part, 1e-10 * c.size, G, &V, &Ge, &Ve), 2);
    // The moments are taken about the origin, which is also the reference point of a default
    // GProp_GProps.
    const double Q[3] = {0, 0, 0}, at[4] = {1e-9, 1e-9, 1e-9, 1e-9},
                 rt[4] = {1e-11, 1e-11, 1e-11, 1e-11};
    double I[4], E[4];
    EXPECT_NE(ag_sh_vol_integ(part, Q, at, rt, I, E), 2);
    // The results are already in local variables, so the part can go before the OCCT shape is
    // built.
    ag_ob_delete_as(&part);

    const TopoDS_Shape S = MassOcctShape(c.name);
    GProp_GProps sp, vp;
    BRepGProp::SurfaceProperties(S, sp, 1e-12);
    // The last argument restricts the integration to closed shells, for which a volume is defined.
    BRepGProp::VolumeProperties(S, vp, 1e-12, Standard_True);
    const gp_Pnt g = vp.CentreOfMass();
    double mx, my, mz;
    vp.StaticMoments(mx, my, mz);
    const double occt_g[3] = {g.X(), g.Y(), g.Z()}, occt_m[3] = {mx, my, mz};
    // Both against the exact values and against each other.
    EXPECT_NEAR(sp.Mass(), c.area, 1e-8 * c.area);
    // With unit density the mass from a volume integration is the volume, and the one from a
    // surface integration is the area.
    EXPECT_NEAR(vp.Mass(), c.volume, 1e-8 * c.volume);
    EXPECT_NEAR(A, sp.Mass(), 1e-8 * c.area);
    EXPECT_NEAR(V, vp.Mass(), 1e-8 * c.volume);
    // The routine's own error estimate must cover its true distance from the exact value, so it is
    // held against c.area and not against OCCT's result.
    EXPECT_GE(Ae, fabs(A - c.area));
    EXPECT_GE(Ve, fabs(V - c.volume));
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(G[i], occt_g[i], 1e-8 * c.size) << i;
      // The first three integrals hold four times the static moments, hence the division. The
      // added 1 keeps the bound usable for moments that vanish by symmetry.
      EXPECT_NEAR(I[i] / 4, occt_m[i], 1e-7 * (1 + fabs(occt_m[i]))) << i;
    }
  }
#endif
}

/* A cubic of 50 spans through a wavy space curve's points, uniform
 * knots. */
std::vector<double> MassWavyPoints() {
  std::vector<double> pts;
  // Fifty cubic spans need 50 + 3 = 53 points, and dividing by 52 makes s run from 0 to 1 with
  // both ends included.
  for (int i = 0; i < 53; i++) {
    const double s = i / 52.0;
    pts.insert(pts.end(), {10 * s, sin(7 * s) + 0.3 * cos(23 * s), 0.5 * s * s});
  }
  return pts;
}

TEST(PeerOcct, LengthOfFiftySpanCubic) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-modeling-data-dev) is not installed";
#else
  const std::vector<double> pts = MassWavyPoints();
  // The points serve as control points here and as poles in OCCT, so the two curves agree without
  // any interpolation.
  SplinePtr bs(MakeClamped(3, 3, pts));
  ASSERT_TRUE(bs);
  AG_CURVE *crv = ag_crv_from_bs_copy(bs.get());
  // Starting at -1 shows that the routine itself wrote the 0 expected below.
  int fails = -1;
  const double ours = ag_leng_crv_tol(crv, 1e-10, &fails);
  ag_db_crv(&crv);
  EXPECT_EQ(fails, 0);
  TColgp_Array1OfPnt poles(1, 53);
  for (int i = 0; i < 53; i++) poles.SetValue(i + 1, gp_Pnt(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]));
  TColStd_Array1OfReal knots(1, 51);
  TColStd_Array1OfInteger mults(1, 51);
  // Knots 0 to 50 with multiplicities 4 + 49 + 4 = 57 match 53 poles plus degree plus 1. The
  // length does not depend on the scale of the parameter, but it does depend on the relative
  // spacing, so these must stay uniform.
  for (int i = 0; i <= 50; i++) {
    knots.SetValue(i + 1, i);
    mults.SetValue(i + 1, i == 0 || i == 50 ? 4 : 1);
  }
  Handle(Geom_BSplineCurve) occt = new Geom_BSplineCurve(poles, knots, mults, 3);
  GeomAdaptor_Curve ad(occt);
  const double theirs = GCPnts_AbscissaPoint::Length(ad, 1e-12);
  // The length routine keeps its tolerance no finer than AG_LENG_MIN_TOL
  // per span: 1.8e-8 off at a request of 1e-10 (scipy's quad agrees with
  // OCCT to 1e-15).
  EXPECT_NEAR(ours, theirs, 50 * AG_LENG_MIN_TOL);
#endif
}

// ellipe takes the squared modulus, not the modulus itself. For a = 3 and b = 1 that is 1 - 1/9 =
// 8/9, and the perimeter comes to about 13.365.
const char kMassEllipseScript[] = R"PY(
import sys
try:
    from scipy.special import ellipe
except ImportError:
    print("MISSING scipy"); sys.exit(0)
a, b = [float(x) for x in open(sys.argv[1]).read().split()]
print("%.17g" % (4 * a * ellipe(1 - b * b / (a * a))))
)PY";

TEST(PeerScipy, LengthsOfCircleAndEllipse) {
  const double C[3] = {1, 2, 3}, N[3] = {0, 0, 1};
  int st = 0;
  AG_CURVE *circle = ag_crv_circle_crn(C, 2.0, N, 3, &st);
  ASSERT_TRUE(circle);
  int fails = -1;
  // Radius 2 gives 2 pi times 2, so the circle is checked against a closed form and needs no peer.
  EXPECT_NEAR(ag_leng_crv_tol(circle, 1e-10, &fails), 4 * AG_PI, 1e-9);
  EXPECT_EQ(fails, 0);
  // The ellipse a = 3, b = 1: the unit circle's control points stretched.
  AG_CURVE *ell = ag_crv_circle_crn(C, 1.0, N, 3, &st);
  ASSERT_TRUE(ell);
  AG_SPLINE *bs = ell->bs0;
  for (int p = 0; p < ell->nbs; p++, bs = bs->next) {
    for (AG_CNODE *x = bs->node0; x; x = x->next) {
      const double w = bs->rat == -1 ? x->Pw[3] : 1.0;
      // Stretches x by 3 about the centre while in homogeneous form, where the centre also has to
      // be multiplied by w. With C[0] = 1, w = 0.5 and a stored 1 (x = 2), the result is 0.5 + 3 *
      // 0.5 = 2, which is x = 4 = 1 + 3 * (2 - 1). The weights stay as they are, because an affine
      // map of the control points maps the curve.
      x->Pw[0] = C[0] * w + 3 * (x->Pw[0] - C[0] * w);
    }
    bs->ctype = 0;  // no longer circular arcs
    ag_bs_changed(bs);
  }
  const double ours = ag_leng_crv_tol(ell, 1e-10, &fails);
  // Both curves are released before the peer runs, so the skip below leaves nothing behind.
  ag_db_crv(&circle);
  ag_db_crv(&ell);
  const std::string dir = ZT_TEST_TMP_DIR, in = dir + "/peer_mass_ellipse.txt";
  FILE *f = fopen(in.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // These half axes must match the curve above: the unit radius times the stretch of 3, and the
  // radius left alone.
  fputs("3 1\n", f);
  fclose(f);
  const std::string out = RunPython(kMassEllipseScript, dir + "/peer_mass_ellipse.py", in);
  if (out.empty() || out.compare(0, 7, "MISSING") == 0)
    GTEST_SKIP() << "scipy through /usr/bin/python3 is not available (Debian python3-scipy)";
  const double theirs = strtod(out.c_str(), nullptr);
  // Within the length routine's per-span floor AG_LENG_MIN_TOL (1.5e-7 off
  // at a request of 1e-10).
  EXPECT_NEAR(ours, theirs, 8 * AG_LENG_MIN_TOL);
}

}  // namespace
