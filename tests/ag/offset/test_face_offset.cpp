/* test_face_offset.cpp: the users' offset table: faces offset through the
 * object entry, each checked by its exact area and by the distance
 * invariant of its surface, and the offset through a centre refused. */
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>

#include "bool_fixtures.h"
#include "face_near_fixtures.h"
#include "offset_util.h"

namespace {

/* Sense of the surface's normal against the outward radial direction at
 * the middle of its domain, about the point C (and along axis A when
 * given, for cylinders, cones and tori the radial part only). */
int Outward(AG_SURFACE *s, const double *C, const double *A) {
  double P[3], N[3], R[3];
  ag_srf_mid_nrm(s, P, N);
  ag_v_sub(P, C, R, 3);
  if (A) ag_v_add_s(R, -ag_v_dot(R, A, 3), A, R, 3);
  return ag_v_dot(N, R, 3) > 0 ? 1 : -1;
}

struct FaceCase {
  std::string name;
  std::function<AG_FACE *()> make;
  double d;  // along the face normal
  std::function<double(double)> area;  // exact area for d
};

AG_FACE *SurfaceFace(AG_SURFACE *s) { return s ? ag_face_from_srf(s) : nullptr; }

const double kO[3] = {0, 0, 0}, kZ[3] = {0, 0, 1};

/* The cylinder r = 5 about z, a 90 degree sector of length 10, its normal
 * outward. */
AG_FACE *CylinderSector() {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 10};
  AG_SURFACE *s = MakeCylinder(A, B, 5.0);
  if (!s) return nullptr;
  double dom[4];
  ag_srf_domain(s, dom);
  // Angle runs in u: the first quarter of it.
  const double lo[2] = {dom[0], dom[1]}, hi[2] = {dom[0] + 0.25 * (dom[2] - dom[0]), dom[3]};
  ag_srf_subrect(lo, hi, s);
  return SurfaceFace(s);
}

TEST(FaceOffset, UsersTable) {
  const double pi = AG_PI, s20 = sqrt(20.0);
  std::vector<FaceCase> cases;
  for (double d : {1.0, -1.0})
    cases.push_back({"plate with hole, d " + std::to_string(d),
                     [] { return NearHoledPlate(10, 10, {{5, 5, 2}}); }, d,
                     [=](double) { return 100 - 4 * pi; }});
  for (double d : {1.0, -1.0})
    cases.push_back({"cylinder sector, d " + std::to_string(d), CylinderSector, d,
                     [=](double dd) { return 5 * pi * (5 + dd); }});
  cases.push_back({"cylinder r 2 h 3 whole, across its seam, d 1",
                   [] {
                     const double A[3] = {0, 0, 0}, B[3] = {0, 0, 3};
                     return SurfaceFace(MakeCylinder(A, B, 2.0));
                   },
                   1.0, [=](double dd) { return 2 * pi * (2 + dd) * 3; }});
  cases.push_back({"torus 5/1 whole, d 0.5", [] { return SurfaceFace(MakeTorus(kO, kZ, 5, 1)); },
                   0.5, [=](double dd) { return 4 * pi * pi * 5 * (1 + dd); }});
  for (double d : {0.5, -0.5})
    cases.push_back({"cone frustum 3/1 h 4, d " + std::to_string(d),
                     [] {
                       const double A[3] = {0, 0, 0}, B[3] = {0, 0, 4};
                       return SurfaceFace(MakeCone(A, B, 3, 1));
                     },
                     d, [=](double dd) {
                       const double k = dd * 4 / s20;
                       return pi * (3 + k + 1 + k) * s20;
                     }});
  for (double d : {1.0, -1.0})
    cases.push_back({"sphere cap r 5 to 60 deg, d " + std::to_string(d),
                     [] {
                       int st = 0;
                       const double X[3] = {1, 0, 0};
                       return SurfaceFace(
                           ag_srf_sph_patch(kO, 5.0, kZ, X, 0.0, AG_PI / 3, 2 * AG_PI, 0.0, &st));
                     },
                     d, [=](double dd) {
                       return 2 * pi * 25 * (1 - cos(pi / 3)) * pow((5 + dd) / 5, 2);
                     }});
  for (const FaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    AG_FACE *f = c.make();
    ASSERT_TRUE(f);
    OwnedOb keep(f);
    // d is along the face normal: outward for the closed forms.
    double d = c.d;
    if (c.name.rfind("plate", 0) != 0) {
      const bool radial_axis = c.name.rfind("sphere", 0) != 0;
      double C[3] = {0, 0, 0};
      if (c.name.rfind("torus", 0) == 0) {
        // The tube centre below the middle point.
        double P[3], N[3];
        ag_srf_mid_nrm(f->srf, P, N);
        const double rho = hypot(P[0], P[1]);
        C[0] = 5 * P[0] / rho;
        C[1] = 5 * P[1] / rho;
        f->flipnorm = Outward(f->srf, C, nullptr) < 0;
      } else {
        f->flipnorm = Outward(f->srf, C, radial_axis ? kZ : nullptr) < 0;
      }
    }
    AG_FACE *out = nullptr;
    ASSERT_EQ(ag_offset_object(f, d, &out), 0);
    OwnedOb keep_out(out);
    if (c.name.find("seam") != std::string::npos) {
      // One face, closed round the seam like its base.
      EXPECT_EQ(out->next, out);
      EXPECT_TRUE(out->srf->formu > 0 || out->srf->formv > 0);
    }
    double area = 0, err = 0;
    ASSERT_LE(ag_face_area(out, 1e-6, 1e-8, &area, &err), 1);
    const double want = c.area(d);
    EXPECT_NEAR(area, want, 1e-4 * want);
    // Every sample of the offset surface at |d| from the base, along its
    // normal on the face's side.
    int bad = 0, missed = 0;
    const double dev =
        OffsetDeviation(f->srf, out->srf, f->flipnorm ? -d : d, 9, &bad, &missed);
    EXPECT_LE(dev, 1e-9);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(missed, 0);
  }
}

TEST(FaceOffset, SphereOffsetToItsCentreIsRefused) {
  AG_FACE *f = SurfaceFace(MakeSphere(kO, 2.0));
  ASSERT_TRUE(f);
  OwnedOb keep(f);
  f->flipnorm = Outward(f->srf, kO, nullptr) < 0;
  AG_FACE *out = reinterpret_cast<AG_FACE *>(1);
  EXPECT_EQ(ag_offset_object(f, -2.0, &out), -6);
  EXPECT_EQ(out, nullptr);
}

TEST(FaceOffset, UntrimmedFaceNeedsNoSplit) {
  AG_FACE *f = SurfaceFace(MakeTorus(kO, kZ, 5, 1));
  ASSERT_TRUE(f);
  OwnedOb keep(f);
  int status = -1, err = 0;
  AG_FACE *out = ag_face_offset(f, 0.25, 1e-6, 1e-6, 1e-10, &status, &err);
  ASSERT_TRUE(out);
  OwnedOb keep_out(out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(out->next, out);
  int edges = 0;
  AG_TEDGE *te = out->ob->te0;
  do {
    edges++;
    te = te->next;
  } while (te != out->ob->te0);
  EXPECT_EQ(edges, 4);
}

/* The loops of a trimmed freeform face carry over onto its offset: the
 * bored top of a bicubic slab (its hole from a boolean with a cylinder)
 * keeps its p-curves as they are, and every edge lies within its
 * tolerance of the offset surface along its p-curve and near the exact
 * offset of the base's edge, S + d n at the same (u, v). */
TEST(FaceOffset, TrimmedFreeformFaceKeepsItsLoops) {
  AG_FACE *base = BoolBoredSlabTop(0.15);
  ASSERT_TRUE(base);
  OwnedOb keep(base);
  const double d = 0.5;
  for (double tol : {1e-2, 1e-4}) {
    SCOPED_TRACE(tol);
    AG_FACE *out = nullptr;
    ASSERT_EQ(ag_offset_object_tol(base, d, tol, &out), 0);
    OwnedOb keep_out(out);
    EXPECT_EQ(out->next, out);
    EXPECT_EQ(out->flipnorm, base->flipnorm);
    AG_SRF_OFF_REC exact = {base->flipnorm ? -d : d, base->srf};
    AG_BOUNDARY *b0 = base->ob, *b1 = out->ob;
    int loops = 0;
    do {
      ASSERT_TRUE(b1);
      EXPECT_EQ(b1->btype, b0->btype);
      AG_TEDGE *t0 = b0->te0, *t1 = b1->te0;
      do {
        ASSERT_TRUE(t1 && t1->edge);
        EXPECT_LE(t1->e_tol, 2 * tol);
        // The same p-curve, control point by control point.
        AG_SPLINE *p0 = t0->pedge->bs0, *p1 = t1->pedge->bs0;
        ASSERT_EQ(t0->pedge->nbs, t1->pedge->nbs);
        for (AG_CNODE *n0 = p0->node0, *n1 = p1->node0; n0; n0 = n0->next, n1 = n1->next) {
          ASSERT_TRUE(n1);
          EXPECT_EQ(n0->Pw[0], n1->Pw[0]);
          EXPECT_EQ(n0->Pw[1], n1->Pw[1]);
        }
        double dom[2];
        ASSERT_EQ(ag_crv_domain(t1->pedge, dom), 0);
        for (int k = 0; k <= 20; k++) {
          double t = dom[0] + (dom[1] - dom[0]) * k / 20.0, uv[3], X[3], Q[3], Y[3];
          ASSERT_GE(ag_eval_crv_pt(t, t1->pedge, uv), 0);
          ASSERT_GE(ag_eval_srf_pt(uv[0], uv[1], out->srf, X), 0);
          ASSERT_EQ(ag_srf_off_pt(uv[0], uv[1], &exact, Y), 0);
          ASSERT_GE(ag_pt_crv_local(t1->edge, X, 32, &t), 0);
          ASSERT_GE(ag_eval_crv_pt(t, t1->edge, Q), 0);
          EXPECT_LE(ag_v_dist(X, Q, 3), t1->e_tol + 1e-12);
          // The offset runs on the base's parameters (a fit within tol
          // by distance, a little more at the same (u, v)).
          EXPECT_LE(ag_v_dist(X, Y, 3), 2 * tol);
          EXPECT_LE(ag_v_dist(Q, Y, 3), 2 * tol);
        }
        t0 = t0->next;
        t1 = t1->next;
      } while (t0 != b0->te0);
      EXPECT_EQ(t1, b1->te0);
      loops++;
      b0 = b0->next;
      b1 = b1->next;
    } while (b0 != base->ob);
    EXPECT_EQ(b1, out->ob);
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(ag_check(out), 0);
  }
}

}  // namespace
