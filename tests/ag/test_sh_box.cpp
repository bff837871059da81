// Flat patches and the box shell: the three-point parallelogram's type,
// domain and normal, the four-point patch's refusal of bow-ties and its
// types, and the box's extent, Euler count, orientation and twins.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_planar.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

// Builds flat patches, a box shell and planar faces from small literal coordinates, then reads
// them back through their domains, evaluated points and normals and compares with values worked
// out by hand. The tests share no state; each makes its own geometry and hands the result to an
// owning pointer. The planar face tests take the longest path: line pieces or one spline go into a
// curve, the curve into a face, and the face's edge ring is then walked to compare parameter
// curves with the plane or the 3D edges.
TEST(PlanarPatch, ThreePoints) {
  const double P0[3] = {1, 1, 1}, P1[3] = {3, 1, 1}, P2[3] = {1, 4, 1};
  SrfPtr s(ag_srf_pln_3pt(P0, P1, P2));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stype, AG_SRF_PLANE);
  double d[4];
  ASSERT_EQ(ag_domain(s.get(), d), 0);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 0.0);
  // The parameters run in lengths along the two sides: P1 - P0 is 2 long and P2 - P0 is 3 long, so
  // the domain is 0..2 by 0..3.
  EXPECT_EQ(d[2], 2.0);
  EXPECT_EQ(d[3], 3.0);
  double N[3], P[3];
  ASSERT_GE(ag_eval2_nrm(1, 1.5, s.get(), 1, N), 0);
  EXPECT_NEAR(N[2], 1.0, 1e-15);
  // The far corner was never given; it must come out as P1 + P2 - P0 = (3, 4, 1).
  ag_eval_srf_pt(2, 3, s.get(), P);
  EXPECT_NEAR(P[0], 3.0, 1e-15);
  EXPECT_NEAR(P[1], 4.0, 1e-15);
  EXPECT_EQ(ag_srf_pln_3pt(nullptr, P1, P2), nullptr);
}

TEST(PlanarPatch, FourPoints) {
  struct Row {
    const char *name;
    double P[4][3];
    int type;  // -1: no patch
  } rows[] = {
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, AG_SRF_PLNQUAD},
      {"bow-tie", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, -1},
      {"twisted", {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, 0},
  };
  for (const Row &r : rows) {
    SrfPtr s(ag_srf_4pt(r.P[0], r.P[1], r.P[2], r.P[3]));
    if (r.type < 0) {
      EXPECT_EQ(s, nullptr) << r.name;
      continue;
    }
    ASSERT_NE(s, nullptr) << r.name;
    EXPECT_EQ(s->stype, r.type) << r.name;
    double d[4];
    ag_domain(s.get(), d);
    for (int k = 0; k < 4; k++) {
      // The corners go round the domain in the order of the input points: (u0, v0), (u1, v0), (u1,
      // v1), (u0, v1).
      const double u = (k == 1 || k == 2) ? d[2] : d[0], v = k >= 2 ? d[3] : d[1];
      double Q[3];
      ag_eval_srf_pt(u, v, s.get(), Q);
      for (int c = 0; c < 3; c++) EXPECT_NEAR(Q[c], r.P[k][c], 1e-15) << r.name;
    }
  }
}

TEST(BoxShell, ExtentsEulerAndTwins) {
  // The second corner lies below the first in x, so the box must sort each axis: x runs from -1 to
  // 0.
  const double c[3] = {0, 0, 0}, e[3] = {-1, 2, 3};
  ShellPtr sh(ag_sh_box_pts(c, e));
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->outer, 1);
  EXPECT_EQ(ag_check(sh.get()), 0);
  const double lo[3] = {-1, 0, 0}, hi[3] = {0, 2, 3};
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(sh->box->min[k], lo[k], 1e-15);
    EXPECT_NEAR(sh->box->max[k], hi[k], 1e-15);
  }
  int faces = 0;
  AG_FACE *f = sh->f;
  do {
    faces++;
    // The outward normal points away from the box centre.
    double d[4], P[3], N[3];
    ag_domain(f->srf, d);
    ag_eval2_pt_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), f->srf, 1, P, N);
    const double C[3] = {-0.5, 1, 1.5};
    double dot = 0;
    // On the face x = 0 the middle is 0.5 beyond the centre in x, so a unit normal along +x gives
    // 0.5 and an inward one -0.5.
    for (int k = 0; k < 3; k++) dot += (P[k] - C[k]) * N[k];
    EXPECT_GT(dot, 0);
    f = f->next;
  } while (f != sh->f);
  EXPECT_EQ(faces, 6);
  for (AG_TEDGE *te : ShellEdges(sh.get())) {
    ASSERT_NE(te->twin, nullptr);
    EXPECT_EQ(te->twin->twin, te);
    EXPECT_EQ(te->gcon, 0);
    // Exactly one tedge of a twin pair holds the 3D edge; the other's pointer is null.
    EXPECT_EQ((te->edge != nullptr) + (te->twin->edge != nullptr), 1);
  }
  int edges = 0;
  const int verts = VertexCount(sh.get(), &edges);
  EXPECT_EQ(edges, 12);
  EXPECT_EQ(verts, 8);
  EXPECT_EQ(verts - edges + faces, 2);
  // This corner shares y = 0 with c, so the box would have no thickness and none is made.
  const double flat[3] = {1, 0, 1};
  EXPECT_EQ(ag_sh_box_pts(c, flat), nullptr);
}

TEST(PlanarFace, ClockwiseRectangleIsReversed) {
  // A closed rectangle running clockwise about +z (up y first).
  const std::vector<std::vector<double>> P = {{1, 1, 5}, {1, 3, 5}, {4, 3, 5}, {4, 1, 5}};
  std::vector<AG_SPLINE *> pieces;
  // The modulo brings the fourth side back to the first corner, which closes the curve.
  for (int k = 0; k < 4; k++) pieces.push_back(MakeLine(3, P[k], P[(k + 1) % 4], k, k + 1));
  AG_CURVE *crv = MakeCurve(3, pieces, 1);
  // N is deliberately not of unit length; the face normal read at the end must still be 1 in z.
  const double O[3] = {0, 0, 5}, N[3] = {0, 0, 2}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  FacePtr face(ag_face_planar(&crv, O, N, X, Y));
  ASSERT_NE(face, nullptr);
  // The face has taken the curve over and cleared the caller's pointer, so the test must not free
  // it.
  EXPECT_EQ(crv, nullptr);
  EXPECT_EQ(ag_check(face.get()), 0);
  EXPECT_EQ(ag_bnd_sense(face->ob), 1);
  double d[4];
  ag_domain(face->srf, d);
  EXPECT_NEAR(d[0], 1, 1e-15);
  EXPECT_NEAR(d[1], 1, 1e-15);
  EXPECT_NEAR(d[2], 4, 1e-15);
  EXPECT_NEAR(d[3], 3, 1e-15);
  std::vector<AG_TEDGE *> e = FaceEdges(face.get());
  ASSERT_EQ(e.size(), 4u);
  for (AG_TEDGE *te : e) {
    EXPECT_EQ(te->mono, 1);
    double t[2];
    ag_domain(te->pedge, t);
    for (int k = 0; k <= 4; k++) {
      // Both curves are evaluated at the same s, ends included, so they must agree in
      // parametrization and not just in shape.
      const double s = t[0] + (t[1] - t[0]) * k / 4;
      double uv[2], A[3], B[3];
      ag_eval1_0(s, te->pedge, uv);
      ag_eval_srf_pt(uv[0], uv[1], face->srf, A);
      ag_eval1_0(s, te->edge, B);
      for (int c = 0; c < 3; c++) EXPECT_NEAR(A[c], B[c], 1e-13);
    }
  }
  double Nf[3];
  ag_eval2_nrm(2, 2, face->srf, 1, Nf);
  EXPECT_NEAR(Nf[2], 1.0, 1e-15);
  AG_CURVE *none = nullptr;
  EXPECT_EQ(ag_face_planar(&none, O, N, X, Y), nullptr);
}

TEST(PlanarFace, OnePieceSquarePolylineIsCutAtItsTurns) {
  // The square's four sides as one degree-1 spline: u runs up, stays, runs
  // down, stays.  Making its p-curve monotone must find the turn across
  // the side that stays (before, the edge pass halved the spans without
  // end): two pieces, right-and-up and left-and-down.
  AG_SPLINE *bs = MakeClamped(3, 1, {0, 0, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2, 0, 0, 2});
  ASSERT_TRUE(bs);
  AG_CURVE *crv = MakeCurve(3, {bs}, 1);
  const double O[3] = {0, 0, 2}, N[3] = {0, 0, 1}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  FacePtr face(ag_face_planar(&crv, O, N, X, Y));
  ASSERT_NE(face, nullptr);
  std::vector<AG_TEDGE *> e = FaceEdges(face.get());
  // One input spline gives one tedge; the cut at the turns shows up as two splines inside its
  // parameter curve.
  ASSERT_EQ(e.size(), 1u);
  ASSERT_EQ(e[0]->pedge->nbs, 2);
  EXPECT_EQ(ag_check(e[0]->pedge), 0);
  AG_SPLINE *p = e[0]->pedge->bs0;
  for (int k = 0; k < 2; k++, p = p->next) {
    // The second piece steps by (-2, 0) and (0, -2); the sign turns both pieces into the same
    // test. Zero steps pass, since one coordinate stands still on each side.
    const double sign = k ? -1.0 : 1.0;
    for (AG_CNODE *nd = p->node0; nd != p->noden; nd = nd->next)
      for (int c = 0; c < 2; c++) EXPECT_GE(sign * (nd->next->Pw[c] - nd->Pw[c]), 0.0);
  }
  EXPECT_EQ(ag_bnd_sense(face->ob), 1);
}

}  // namespace
