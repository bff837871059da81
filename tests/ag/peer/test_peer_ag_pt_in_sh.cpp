// Point in shell against OCCT's BRepClass3d_SolidClassifier: random
// points about a box, a cylinder, a sphere and a torus, the kernel's
// shells made by its own builders (the box shell, a disc face extruded,
// a sphere and a torus surface turned into shells) and OCCT's solids of
// the same shapes.  Points within 1e-6
// of the boundary are left out.  Before the points, each shell's outer
// flag is reset and set again, and must come back as its builder set it.
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "ag/ag.h"
#include "ag/ag_face_edit.h"

#if ZT_HAVE_OCCT
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
struct Solid {
  const char *name;
  AG_SHELL *sh;
  TopoDS_Shape occ;
  double lo[3], hi[3];
  double (*dist)(const double *P); /* distance from the boundary */
};

double BoxDist(const double *P) {
  double in = 1e300, out2 = 0;
  for (int i = 0; i < 3; i++) {
    double lo = P[i] - 0.0, hi = 2.0 - P[i];
    in = fmin(in, fmin(fabs(lo), fabs(hi)));
    double e = lo < 0 ? -lo : hi < 0 ? -hi : 0;
    out2 += e * e;
  }
  return out2 > 0 ? sqrt(out2) : in;
}
/* Not the distance outside the rims, but below it: only ever leaves out
 * more points. */
double CylDist(const double *P) {
  return fmin(fabs(sqrt(P[0] * P[0] + P[1] * P[1]) - 1.0), fmin(fabs(P[2]), fabs(P[2] - 2.0)));
}
double SphDist(const double *P) { return fabs(sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) - 1.5); }
double TorDist(const double *P) {
  double q = sqrt(P[0] * P[0] + P[1] * P[1]) - 2.0;
  return fabs(sqrt(q * q + P[2] * P[2]) - 0.5);
}

void Check(Solid &s, int n) {
  SCOPED_TRACE(s.name);
  ASSERT_NE(s.sh, nullptr);
  const int want = s.sh->outer;
  ASSERT_NE(want, 0);
  s.sh->outer = 0;
  ag_sh_set_outer(s.sh);
  EXPECT_EQ(s.sh->outer, want);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  int compared = 0, agree = 0;
  for (int k = 0; k < n; k++) {
    double P[3];
    for (int i = 0; i < 3; i++) P[i] = s.lo[i] + U(rng) * (s.hi[i] - s.lo[i]);
    if (s.dist(P) < 1e-6) continue;
    BRepClass3d_SolidClassifier cls(s.occ, gp_Pnt(P[0], P[1], P[2]), 1e-7);
    const int occ_in = cls.State() == TopAbs_IN;
    const int ours = ag_pt_in_sh(P, s.sh, 1e-6);
    compared++;
    if ((ours == 1) == (occ_in == 1)) agree++;
    else ADD_FAILURE() << "P " << P[0] << " " << P[1] << " " << P[2] << " ours " << ours;
    if (compared - agree > 5) break;
  }
  EXPECT_EQ(agree, compared);
  EXPECT_GT(compared, n / 2);
}
#endif

TEST(PeerPtInSh, AgreesWithOcctClassifier) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT not available";
#else
  const double c[3] = {0, 0, 0}, e[3] = {2, 2, 2}, axis[3] = {0, 0, 1};
  int st = 0;
  AG_SURFACE *sph = ag_srf_sphere(c, 1.5, &st);
  ASSERT_NE(sph, nullptr);
  AG_SURFACE *tor = ag_srf_torus(c, axis, 2.0, 0.5, &st);
  ASSERT_NE(tor, nullptr);
  // The cylinder of radius 1 about the z axis from z = 0 to 2: the unit
  // circle's planar face swept up by 2.
  const double up[3] = {0, 0, 1}, lift[3] = {0, 0, 2};
  AG_CURVE *circle = ag_crv_circle_crn(c, 1.0, up, 3, &st);
  ASSERT_NE(circle, nullptr);
  AG_FACE *disc = ag_face_planar_crv(circle, 1e-6, 1e-6, &st);
  ag_db_crv(&circle);
  ASSERT_NE(disc, nullptr);
  AG_SHELL *cyl = ag_face_extrude_sh(&disc, lift);
  ASSERT_NE(cyl, nullptr);
  Solid solids[] = {
      {"box", ag_sh_box_pts(c, e), BRepPrimAPI_MakeBox(2, 2, 2).Shape(), {-0.5, -0.5, -0.5},
       {2.5, 2.5, 2.5}, BoxDist},
      {"cylinder", cyl, BRepPrimAPI_MakeCylinder(1.0, 2.0).Shape(), {-1.5, -1.5, -0.5},
       {1.5, 1.5, 2.5}, CylDist},
      {"sphere", ag_srf_to_sh(&sph), BRepPrimAPI_MakeSphere(1.5).Shape(), {-2, -2, -2},
       {2, 2, 2}, SphDist},
      {"torus", ag_srf_to_sh(&tor), BRepPrimAPI_MakeTorus(gp_Ax2(), 2.0, 0.5).Shape(),
       {-3, -3, -1}, {3, 3, 1}, TorDist},
  };
  for (Solid &s : solids) {
    Check(s, 2000);
    // Turned over, the shell bounds a void: outer comes back negated, and
    // a point still lies inside the same region.
    ag_sh_flip(s.sh);
    Check(s, 1000);
    AG_SHELL *sh = s.sh;
    ag_ob_delete_as(&sh);
  }
#endif
}

}  // namespace
