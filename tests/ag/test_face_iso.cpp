// Faces on whole surfaces and the iso curves of trimmed faces: the natural
// loop (sides, seams of closed directions, 3D curves on the surface), the
// inside pieces of u and v lines against the exact surface, pieces across
// a hole, lines that only touch, and grid points at full-multiplicity knots.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* Control points of a smooth bump; column 3 lies midway between columns 2
 * and 4, so the sheet stays tangent-continuous across its triple knot. */
std::vector<double> Bump(int i, int j) {
  const auto g = [](int k) { return 0.1 * sin(1.0 + k); };
  const double gi = i == 3 ? (g(2) + g(4)) / 2 : g(i);
  return {i / 6.0, j / 3.0, gi * cos(0.5 * j) + 0.02 * j};
}

/* A bicubic sheet over [0, 1]^2 whose u knot 0.5 has full multiplicity. */
AG_SURFACE *Sheet() {
  return ReadSurface(GridSpec(3, 3, 3, {0, 0.5, 1}, {0, 1}, Bump, 0, 3)).release();
}

/* A clockwise square hole [a, b] x [c, d] owned by nothing. */
AG_BOUNDARY *Hole(double a, double b, double c, double d) {
  const std::vector<std::vector<double>> pts = {{a, c}, {a, d}, {b, d}, {b, c}};
  AG_TEDGE *first = nullptr;
  for (size_t i = 0; i < 4; i++) {
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, nullptr, 0, -1, -1, 1,
                             LineCurve(pts[i], pts[(i + 1) % 4], 0, 1), 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 1, first);
  ag_bnd_set_box(bnd);
  return bnd;
}

void AddHole(AG_FACE *face, AG_BOUNDARY *hole) {
  AG_BOUNDARY *head = face->ob;
  hole->next = head;
  hole->prev = head->prev;
  head->prev->next = hole;
  head->prev = hole;
  hole->owner = face;
}

/* Every piece runs on the surface's own parameter: S(u, v) at dense v. */
void ExpectOnSurface(AG_CURVE *crv, AG_SURFACE *srf, int dir, double t) {
  AG_SPLINE *bs = crv->bs0;
  for (int k = 0; k < crv->nbs; k++, bs = bs->next) {
    double d[2];
    ag_domain(bs, d);
    for (int i = 0; i <= 20; i++) {
      const double s = d[0] + (d[1] - d[0]) * i / 20;
      double A[3], B[3];
      ag_eval1_0(s, bs, A);
      if (dir == 1) ag_eval_srf_pt(t, s, srf, B);
      else ag_eval_srf_pt(s, t, srf, B);
      for (int c = 0; c < 3; c++) ASSERT_NEAR(A[c], B[c], 1e-12) << k << " " << s;
    }
  }
}

TEST(FaceFromSrf, NaturalLoopOnTheSurface) {
  FacePtr face(ag_face_from_srf(Sheet()));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(ag_check(face.get()), 0);
  EXPECT_EQ(ag_check(face->ob), 0);
  EXPECT_EQ(ag_face_has_natural_bnd(face.get()), 1);
  EXPECT_EQ(ag_bnd_sense(face->ob), 1);
  EXPECT_EQ(ag_bnd_is_quad(face->ob), 1);
  for (AG_TEDGE *te : FaceEdges(face.get())) {
    ASSERT_NE(te->edge, nullptr);
    EXPECT_EQ(te->revedge, 0);
    double d[2];
    ag_domain(te->pedge, d);
    for (int i = 0; i <= 10; i++) {
      const double t = d[0] + (d[1] - d[0]) * i / 10;
      double uv[2], A[3], B[3];
      ag_eval1_0(t, te->pedge, uv);
      ag_eval_srf_pt(uv[0], uv[1], face->srf, A);
      ag_eval1_0(t, te->edge, B);
      for (int c = 0; c < 3; c++) EXPECT_NEAR(A[c], B[c], 1e-12);
    }
  }
  EXPECT_EQ(ag_face_from_srf(nullptr), nullptr);
}

TEST(FaceFromSrf, ClosedDirectionsShareTheSeam) {
  FacePtr seam(SeamFace());
  AG_SURFACE *srf = ag_srf_copy(seam->srf, nullptr);
  FacePtr face(ag_face_from_srf(srf));
  ASSERT_NE(face, nullptr);
  const std::vector<AG_TEDGE *> e = FaceEdges(face.get());
  // Closed in u: the u minimum edge is the seam of the u maximum one.
  EXPECT_EQ(e[3]->edge, nullptr);
  EXPECT_EQ(e[3]->revedge, 1);
  EXPECT_EQ(e[3]->twin, e[1]);
  EXPECT_EQ(e[1]->twin, e[3]);
  EXPECT_EQ(ag_check(face.get()), 0);
  EXPECT_EQ(ag_face_has_natural_bnd(face.get()), 1);
  // Without 3D curves: revedge -1 everywhere, the seam still twinned.
  AG_BOUNDARY *bare = ag_bnd_srf_domain(face->srf, 0);
  AG_TEDGE *te = bare->te0;
  for (int k = 0; k < 4; k++, te = te->next) {
    EXPECT_EQ(te->revedge, -1);
    EXPECT_EQ(te->edge, nullptr);
  }
  EXPECT_EQ(te->prev->twin, te->next);
  te->prev->twin = te->next->twin = nullptr;
  ag_db_bnd(&bare);
}

TEST(FaceIso, PiecesInsideTheFace) {
  FacePtr face(ag_face_from_srf(Sheet()));
  AddHole(face.get(), Hole(0.25, 0.75, 0.3, 0.6));
  struct Row {
    int dir;
    double t;
    std::vector<double> ends;  // piece domains, in order
  } rows[] = {
      {1, 0.5, {0, 0.3, 0.6, 1}},  {1, 0.1, {0, 1}},   {1, 0.75, {0, 0.3, 0.6, 1}},
      {2, 0.45, {0, 0.25, 0.75, 1}}, {2, 0.9, {0, 1}}, {1, 0.33, {0, 0.3, 0.6, 1}},
  };
  for (const Row &r : rows) {
    int status = 9;
    CurvePtr crv(r.dir == 1 ? ag_crv_uface(r.t, face->srf, face->ob, &status)
                            : ag_crv_vface(r.t, face->srf, face->ob, &status));
    ASSERT_NE(crv, nullptr) << r.dir << " " << r.t;
    EXPECT_EQ(status, 0);
    ASSERT_EQ(crv->nbs, (int)r.ends.size() / 2);
    AG_SPLINE *bs = crv->bs0;
    for (int k = 0; k < crv->nbs; k++, bs = bs->next) {
      double d[2];
      ag_domain(bs, d);
      EXPECT_NEAR(d[0], r.ends[2 * k], 1e-12);
      EXPECT_NEAR(d[1], r.ends[2 * k + 1], 1e-12);
    }
    ExpectOnSurface(crv.get(), face->srf, r.dir, r.t);
  }
  // The face's iso slot gives the same cut.
  AG_OB *iso = ag_iso_crv(face.get(), 0.5, 1);
  ASSERT_NE(iso, nullptr);
  EXPECT_EQ(static_cast<AG_CURVE *>(iso)->nbs, 2);
  ag_ob_delete(&iso);
}

TEST(FaceIso, FullMultiplicityKnotGivesGridPoints) {
  FacePtr face(ag_face_from_srf(Sheet()));
  CurvePtr crv(ag_crv_uface(0.5, face->srf, face->ob, nullptr));
  ASSERT_NE(crv, nullptr);
  ASSERT_EQ(crv->nbs, 1);
  int j = 0;
  for (AG_CNODE *nd = crv->bs0->node0; nd && nd->Pw && j < 4; nd = nd->next, j++) {
    const std::vector<double> g = Bump(3, j);
    for (int c = 0; c < 3; c++) EXPECT_EQ(nd->Pw[c], g[c]) << j;
  }
  EXPECT_EQ(j, 4);
}

TEST(FaceIso, TouchesShortIntervalsAndOutside) {
  FacePtr face(ag_face_from_srf(Sheet()));
  // Along a side the line only touches the loop.
  EXPECT_EQ(ag_crv_uface(0, face->srf, face->ob, nullptr), nullptr);
  EXPECT_EQ(ag_crv_vface(1, face->srf, face->ob, nullptr), nullptr);
  EXPECT_EQ(ag_crv_uface(1.5, face->srf, face->ob, nullptr), nullptr);
  // A hole 5e-11 above the bottom leaves an interval too short to keep.
  AddHole(face.get(), Hole(0.25, 0.75, 5e-11, 0.6));
  CurvePtr crv(ag_crv_uface(0.5, face->srf, face->ob, nullptr));
  ASSERT_NE(crv, nullptr);
  EXPECT_EQ(crv->nbs, 1);
  double d[2];
  ag_domain(crv->bs0, d);
  EXPECT_NEAR(d[0], 0.6, 1e-12);
}

}  // namespace
