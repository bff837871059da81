// Tests of the in-house primitive solids as kernel shells and surfaces:
// the shells' areas and volumes against the formulas (measured by
// quadrature over the faces), their twins, outer flags and class checks,
// the surface types, the caps, the placements and the reported failures.
#include <math.h>

#include <gtest/gtest.h>

#include <vector>

#include "af_test_util.h"
#include "ag_test_util.h"
#include "prim_fixtures.h"
#include "shell_measure.h"
#include "topo_fixtures.h"

namespace {

// Tolerances are relative: a caller multiplies this by the expected value, so a volume of 24 may
// be off by 2.4e-8.
const double kRel = 1e-9;

// The volume is compared with its sign, so a shell measured inside out fails even when its size is
// right. The volume tolerance takes fabs to stay positive for a negative expectation, while the
// area has to be passed as a positive number.
void ExpectMeasure(AG_SHELL *sh, double area, double volume) {
  const Measure m = MeasureShell(sh);
  EXPECT_NEAR(area, m.area, kRel * area);
  EXPECT_NEAR(volume, m.volume, kRel * fabs(volume));
}

}  // namespace

TEST(PrimitiveSurfaces, SphereAndTorus) {
  AF_SPHERE sp;
  // Clearing comes first, because a memset after AF_IdentityXform would wipe the placement.
  memset(&sp, 0, sizeof sp);
  AF_IdentityXform(sp.placement);
  sp.radius = 2.0;
  sp.placement[0][3] = 5.0;
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(0, AF_ConvertSphereToAG_SURFACE(&sp, &srf));
  // From here the sphere's surface is reached through the face, which frees srf to receive the
  // torus below.
  FacePtr sphere(ag_face_from_srf(srf));
  const Measure s = MeasureFace(sphere.get());
  // With radius 2 the area is 4 pi 2^2 = 16 pi and the volume 4/3 pi 2^3 = 32 pi / 3. The shift to
  // x = 5 changes neither, since the surface is closed.
  EXPECT_NEAR(16 * M_PI, s.area, 1e-9);
  EXPECT_NEAR(32 * M_PI / 3, s.volume, 1e-9);
  double P[3];
  // An arbitrary parameter pair: whatever point it gives must be 2 away from the moved centre (5,
  // 0, 0).
  ag_eval2_0(0.3, 1.1, sphere->srf, P);
  EXPECT_NEAR(2.0, sqrt((P[0] - 5) * (P[0] - 5) + P[1] * P[1] + P[2] * P[2]), 1e-12);

  AF_TORUS to;
  ASSERT_EQ(0, AF_InitTorus(1.0, 3.0, &to));
  ASSERT_EQ(0, AF_ConvertTorusToAG_SURFACE(&to, &srf));
  FacePtr torus(ag_face_from_srf(srf));
  const Measure t = MeasureFace(torus.get());
  // The formulas are 4 pi^2 R r and 2 pi^2 R r^2 with R = 3 and r = 1, so the factor r does not
  // show in either line.
  EXPECT_NEAR(4 * M_PI * M_PI * 3, t.area, 1e-8);
  EXPECT_NEAR(2 * M_PI * M_PI * 3, t.volume, 1e-8);

  MessageCapture capture;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertSphereToAG_SURFACE(&sp, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!srf_addr)) failed", capture.Last());
}

TEST(PrimitiveShells, Blocks) {
  // A sheared parallelepiped: volume |det(a, b, c)|.
  const Pt3 a = {2, 0, 0}, b = {0.5, 3, 0}, c = {0.25, 0.5, 4};
  AF_BLOCK k = Block({1, 1, 1}, a, b, c);
  AG_SHELL *sh = nullptr;
  ASSERT_EQ(0, AF_ConvertBlockToAG_SHELL(&k, &sh));
  ShellPtr own(sh);
  ExpectClosedShell(sh);
  EXPECT_EQ(6, FaceCount(sh));
  // Face areas are the lengths of the cross products: a x b = (0, 0, 6), a x c = (0, -8, 1), b x c
  // = (12, -2, -0.5). Each counts twice for the opposite face. The three vectors form a triangular
  // matrix, so the volume is the product of its diagonal, 2 * 3 * 4 = 24.
  const double ab = 2 * 3, ac = sqrt(pow(2 * 0.5 - 0, 2) + pow(2 * 4, 2)),
               bc = sqrt(pow(3 * 4, 2) + pow(0.5 * 0.5 - 0.25 * 3, 2) + pow(0.5 * 4, 2));
  ExpectMeasure(sh, 2 * (ab + ac + bc), 24.0);
  // A placement moves it; the volume stays.
  AF_BLOCK moved = k;
  moved.placement[2][3] = 10.0;
  AG_SHELL *sh2 = nullptr;
  ASSERT_EQ(0, AF_ConvertBlockToAG_SHELL(&moved, &sh2));
  ShellPtr own2(sh2);
  double lo[3], hi[3];
  ag_box_get(sh2, lo, hi);
  // The block's lowest corner is at z = 1, and the placement adds 10.
  EXPECT_NEAR(11.0, lo[2], 1e-12);
  EXPECT_NEAR(24.0, MeasureShell(sh2).volume, 24 * kRel);
  // Two collapsed opposite edges make a wedge: half the unit cube, moved
  // by the block's placement.
  AF_BLOCK wedge = Block({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // Corner 2 falls onto corner 1 and corner 6 onto corner 5, so the face between these two edges
  // vanishes and five of the six remain.
  memcpy(wedge.corner[2], wedge.corner[1], sizeof wedge.corner[1]);
  memcpy(wedge.corner[6], wedge.corner[5], sizeof wedge.corner[5]);
  wedge.placement[0][3] = 5.0;
  ASSERT_EQ(0, AF_ConvertBlockToAG_SHELL(&wedge, &sh));
  ShellPtr own3(sh);
  ExpectClosedShell(sh);
  EXPECT_EQ(5, FaceCount(sh));
  // Only the size of the volume is checked here; fabs hides its sign.
  EXPECT_NEAR(0.5, fabs(MeasureShell(sh).volume), 0.5 * kRel);
  // The cap's box is its parallelogram patch's: the far corner is exact.
  ag_box_get(sh, lo, hi);
  // The unit cube's far side at x = 1 is moved by 5 to x = 6.
  EXPECT_NEAR(6.0, hi[0], 1e-12);
  MessageCapture capture;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertBlockToAG_SHELL(nullptr, &sh));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pBlock)) failed", capture.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertBlockToAG_SHELL(&k, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!sh_addr)) failed", capture.Last());
}

TEST(PrimitiveShells, SpheresAndWedges) {
  AF_SPHERE sphere;
  memset(&sphere, 0, sizeof sphere);
  AF_IdentityXform(sphere.placement);
  AG_SHELL *sh = nullptr;
  MessageCapture capture;
  // The radius is still 0 from the memset, so the converter must refuse the sphere and leave sh
  // null.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertSphereToAG_SHELL(&sphere, &sh));
  EXPECT_EQ("ILLEGAL INPUT: (!(pSphere->radius <= 0.0)) failed", capture.Last());
  EXPECT_EQ(nullptr, sh);
  sphere.radius = 2.0;
  sphere.placement[0][3] = 5.0;
  ASSERT_EQ(0, AF_ConvertSphereToAG_SHELL(&sphere, &sh));
  ShellPtr own(sh);
  ExpectClosedShell(sh);
  double lo[3], hi[3];
  ag_box_get(sh, lo, hi);
  EXPECT_NEAR(5.0, 0.5 * (lo[0] + hi[0]), 1e-9);
  const double ball = 4.0 / 3.0 * AF_PI * 8.0;
  // The shell is held to 2e-4 of the volume, about 0.0067 on 33.51, far looser than the 1e-9 asked
  // of the sphere's single face in the test above.
  EXPECT_NEAR(ball, fabs(MeasureShell(sh).volume), ball * 2e-4);
  // A wedge: the triangle (0,0,0) (2,0,0) (0,3,0) raised by 4.
  AF_WEDGE w;
  memset(&w, 0, sizeof w);
  AF_IdentityXform(w.placement);
  const double tri[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  // Corners 0 to 2 are the base and 3 to 5 the same triangle at z = 4. The height is set after the
  // copy, which would otherwise reset it to 0. The volume is 2 * 3 / 2 * 4 = 12.
  for (int i = 0; i < 3; i++) {
    memcpy(w.corner[i], tri[i], sizeof tri[i]);
    memcpy(w.corner[i + 3], tri[i], sizeof tri[i]);
    w.corner[i + 3][2] = 4.0;
  }
  AG_SHELL *wsh = nullptr;
  ASSERT_EQ(0, AF_ConvertWedgeToAG_SHELL(&w, &wsh));
  ShellPtr own2(wsh);
  ExpectClosedShell(wsh);
  EXPECT_EQ(5, FaceCount(wsh));
  EXPECT_NEAR(12.0, fabs(MeasureShell(wsh).volume), 12.0 * kRel);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertWedgeToAG_SHELL(nullptr, &wsh));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pWedge)) failed", capture.Last());
}

TEST(PrimitiveShells, Frustums) {
  struct Case {
    const char *name;
    double h, r0, r1;
    int stype, faces;
  } cases[] = {
      {"cylinder", 3, 2, 2, AG_SRF_CYLINDER, 3},
      {"frustum", 2, 3, 1, AG_SRF_CONE, 3},
      {"cone", 2, 1.5, 0, AG_SRF_CONE, 2},
      {"cone upside down", 2, 0, 1.5, AG_SRF_CONE, 2},
  };
  // A zero radius at either end leaves no disc to cap there, hence two faces instead of three, and
  // its term in the area formula drops out. For the cylinder the slant equals the height: the side
  // is 4 pi * 3 = 12 pi, the caps add 8 pi, and the volume is 12 pi.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AF_FRUSTRUM f = Frustum(c.h, c.r0, c.r1);
    AG_SURFACE *srf = nullptr;
    ASSERT_EQ(0, AF_ConvertFrustrumToAG_SURFACE(&f, &srf));
    EXPECT_EQ(c.stype, srf->stype);
    ag_ob_delete_as(&srf);
    AG_SHELL *sh = nullptr;
    ASSERT_EQ(0, AF_ConvertFrustrumToAG_SHELL(&f, &sh));
    ShellPtr own(sh);
    ExpectClosedShell(sh);
    EXPECT_EQ(c.faces, FaceCount(sh));
    const double R = c.r0, r = c.r1, slant = sqrt(c.h * c.h + (R - r) * (R - r));
    ExpectMeasure(sh, M_PI * (R + r) * slant + M_PI * (R * R + r * r),
                  M_PI * c.h * (R * R + R * r + r * r) / 3);
  }
  MessageCapture capture;
  // Zero height passes the argument checks but yields no surface, so the code is -1 and not
  // AF_ILLEGAL_INPUT.
  AF_FRUSTRUM flat = Frustum(0, 1, 1);
  AG_SURFACE *srf = nullptr;
  EXPECT_EQ(-1, AF_ConvertFrustrumToAG_SURFACE(&flat, &srf));
  EXPECT_EQ("AF_ConvertFrustrumToAG_SURFACE: Unable to make valid AG surface", capture.Last());
  AG_SHELL *sh = nullptr;
  EXPECT_EQ(-1, AF_ConvertFrustrumToAG_SHELL(&flat, &sh));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertFrustrumToAG_SHELL(nullptr, &sh));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pFrustrum)) failed", capture.Last());
}

TEST(PrimitiveShells, CapOfOneClosedEdge) {
  AF_FRUSTRUM f = Frustum(3, 2, 2);
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(0, AF_ConvertFrustrumToAG_SURFACE(&f, &srf));
  FacePtr face(ag_face_from_srf(srf));
  AG_TEDGE *bottom = face->ob->te0;
  // The cap has no output argument: it is linked into the ring of the face that owns the edge,
  // where it is found as face->prev.
  ASSERT_EQ(0, AF_CapSurfaceToAG_SHELL(1, &bottom));
  AG_FACE *cap = face->prev;
  ASSERT_NE(face.get(), cap);
  EXPECT_EQ(face.get(), cap->next);
  // One cap edge, twinned with the circle; no 3-D curve of its own.
  AG_TEDGE *te = cap->ob->te0;
  EXPECT_EQ(te, te->next);
  EXPECT_EQ(bottom, te->twin);
  EXPECT_EQ(te, bottom->twin);
  EXPECT_EQ(nullptr, te->edge);
  EXPECT_EQ(0.0, te->e_tol);
  // The plane covers the circle's control points (a square of side 4
  // about the axis) with 1/16 of that on each side: 4.5 by 4.5.
  const AG_SURFACE *plane = cap->srf;
  EXPECT_EQ(AG_SRF_PLANE, plane->stype);
  EXPECT_NEAR(4.5, *plane->noden->u - *plane->node0->u, 1e-12);
  EXPECT_NEAR(4.5, *plane->noden->v - *plane->node0->v, 1e-12);
  // The cap faces down, out of the cylinder: its loop turns counter-
  // clockwise, so its normal (its surface's) points along -z.
  EXPECT_EQ(1, ag_bnd_sense(cap->ob));
  double N[3];
  // A plane has one normal, so its lower parameter corner serves as well as any other point.
  ag_eval2_nrm(*plane->node0->u, *plane->node0->v, cap->srf, 1, N);
  EXPECT_NEAR(-1.0, N[2], 1e-12);
  // The cap is detached again so that each face is deleted once.
  cap->prev->next = face.get();
  // With two faces in the ring cap->prev is face itself, so face ends up linked to itself. The
  // cap's own links are read here and may be reset only afterwards.
  face->prev = cap->prev;
  cap->next = cap->prev = cap;
  // Both twin pointers are cut before the cap is deleted, or the bottom edge would keep pointing
  // at a deleted one.
  bottom->twin = nullptr;
  te->twin = nullptr;
  ag_db_face(&cap);
  EXPECT_EQ(-1, AF_CapSurfaceToAG_SHELL(1, &face->ob->te0->next));  // the seam has a twin
}

TEST(PrimitiveShells, Slabs) {
  for (double h : {2.5, -3.0}) {
    SCOPED_TRACE(h);
    SlabProfile p = HalfDisc(h);
    AG_SHELL *sh = nullptr;
    ASSERT_EQ(0, AF_ConvertSlabToAG_SHELL(&p.slab, &sh));
    ShellPtr own(sh);
    EXPECT_EQ(0, ag_check(sh));
    EXPECT_NE(0, sh->outer);
    EXPECT_EQ(h > 0 ? 1 : 0, sh->f->flipnorm);
    double lo[3], hi[3];
    ag_box_get(sh, lo, hi);
    EXPECT_NEAR(fmin(0.0, h), lo[2], 1e-12);
    EXPECT_NEAR(fmax(0.0, h), hi[2], 1e-12);
    const double H = fabs(h);
    // The profile is a half disc of radius 1: two caps of pi / 2 each, and a wall of perimeter 2 +
    // pi times the height.
    const Measure m = MeasureShell(sh);
    EXPECT_NEAR(M_PI + (2 + M_PI) * H, m.area, 1e-8);
    EXPECT_NEAR(M_PI / 2 * H, fabs(m.volume), 1e-8);
    // The outer flag must carry the same sign as the measured volume, whichever way the slab is
    // raised.
    EXPECT_GT(m.volume * sh->outer, 0.0);
  }
  // Each entry breaks one rule. A code 0 piece needs point i + 1 and a code 1 piece point i + 3.
  // With four points and codes {0, 1}, the line moves i to 1 and the arc then wants point 4, which
  // is past the end. With two points and codes {0, 0}, the second line wants point 2.
  struct Bad {
    std::vector<double> pts;
    std::vector<unsigned char> codes;
    double h;
    const char *message;
  } bad[] = {
      {{-1, 0, 1, 0, 0, 0, 0, 1, -1, 0}, {0, 1}, 0.0,
       "ILLEGAL INPUT: (!(pSlab->height == 0.0)) failed"},
      {{-1, 0, 1, 0, 0, 0, 0, 1, -1, 0}, {0, 2}, 1.0, "ILLEGAL INPUT: (!(code != 0 && code != 1)) failed"},
      {{-1, 0, 1, 0, 0, 0, 0, 1}, {0, 1}, 1.0, "ILLEGAL INPUT: (!(i + 3 >= p->point_count)) failed"},
      {{-1, 0, 1, 0}, {0, 0}, 1.0, "ILLEGAL INPUT: (!(i + 1 >= p->point_count)) failed"},
  };
  for (const Bad &b : bad) {
    MessageCapture capture;
    SlabProfile p(b.h, b.pts, b.codes);
    AG_SHELL *sh = nullptr;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertSlabToAG_SHELL(&p.slab, &sh)) << b.message;
    EXPECT_EQ(b.message, capture.Last());
    EXPECT_EQ(nullptr, sh);
  }
}

TEST(PrimitiveShells, ChamfersAndFillets) {
  // Square ends: the prism of the triangle.
  AF_CHAMFER c = Chamfer(2.0);
  AG_SHELL *sh = nullptr;
  ASSERT_EQ(0, AF_ConvertChamferToAG_SHELL(&c, &sh));
  ShellPtr prism(sh);
  ExpectClosedShell(sh);
  EXPECT_EQ(5, FaceCount(sh));
  // The numbers are those of a right triangle with unit legs: two ends of area 0.5, a perimeter of
  // 2 + sqrt(2), and height 2.
  ExpectMeasure(sh, 2 * 0.5 + 2 * (2 + sqrt(2.0)), 1.0);
  // The far end in the plane 0.2 x + z = 2 (a normal whose z is not 1).
  c.N1[0] = 0.2 / sqrt(1.04);
  c.N1[2] = 1.0 / sqrt(1.04);
  ASSERT_EQ(0, AF_ConvertChamferToAG_SHELL(&c, &sh));
  ShellPtr tilted(sh);
  ExpectClosedShell(sh);
  // The volume is the base area times the height over the centroid: 0.5 * (2 - 0.2 / 3) = 1 - 0.2
  // / 6.
  EXPECT_NEAR(1.0 - 0.2 / 6, MeasureShell(sh).volume, 1e-9);
  for (AG_TEDGE *te : ShellEdges(sh)) {
    // Some edges have no 3-D curve of their own, as on the cap tested above, and so have no end
    // point to read.
    if (!te->edge) continue;
    double P[3];
    ag_ob_end_pt(te->edge, P);
    // This picks the far end: the tilted plane is no lower than 2 - 0.2 = 1.8 over the triangle,
    // and the near end lies at z = 0.
    if (P[2] > 1.0) {
      EXPECT_NEAR(2.0, 0.2 * P[0] + P[2], 1e-12) << P[0] << " " << P[1];
    }
  }
  // Revolved fillets: Pappus; a full turn is closed in u and needs no caps.
  struct Case {
    // An angle of 0 stands for the full turn, which is why the expected volume below replaces it
    // with 2 pi.
    double angle;
    int faces;
  } cases[] = {{M_PI / 3, 5}, {0.0, 3}};
  const double a = 2.0, r = 0.5;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.angle);
    FilletPiece f(a, r, 1, k.angle);
    ASSERT_EQ(0, AF_ConvertFilletToAG_SHELL(&f.f, &sh));
    ShellPtr own(sh);
    ExpectClosedShell(sh);
    EXPECT_EQ(k.faces, FaceCount(sh));
    const double turn = k.angle == 0.0 ? 2 * M_PI : k.angle;
    // By Pappus the volume is the angle turned times the section's first moment about the axis.
    EXPECT_NEAR(turn * FilletPiece::Moment(a, r), MeasureShell(sh).volume, 1e-9);
  }
  // The surfaces alone.
  FilletPiece f(a, r, 1, M_PI / 2);
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(0, AF_ConvertFilletToAG_SURFACE(&f.f, &srf));
  EXPECT_EQ(AG_SRF_TORUS, srf->stype);
  ag_ob_delete_as(&srf);
  ASSERT_EQ(0, AF_ConvertChamferToAG_SURFACE(&c, &srf));
  EXPECT_EQ(AG_SRF_CYLINDER, srf->stype);
  ag_ob_delete_as(&srf);
  // Nothing from a corner that is not a point.
  MessageCapture capture;
  AF_CHAMFER none = Chamfer(1.0);
  none.K[0] = NAN;
  EXPECT_EQ(AF_FAILURE, AF_ConvertChamferToAG_SHELL(&none, &sh));
  // sh still held the address of the loop's last shell, already released, so null here shows that
  // the failing call cleared it.
  EXPECT_EQ(nullptr, sh);
  EXPECT_EQ("ConvertFilletOrChamferToAG_SHELL: unable to convert.", capture.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertChamferToAG_SHELL(nullptr, &sh));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pChamfer)) failed", capture.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ConvertFilletToAG_SURFACE(nullptr, &srf));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pFillet)) failed", capture.Last());
}
