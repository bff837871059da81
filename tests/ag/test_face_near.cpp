/* test_face_near.cpp: a point against a trimmed face: the parameter-space
 * inside test and which loops it may skip, the class codes and signed
 * distance near an edge and at a vertex, the inner point of an annulus,
 * the signed distance to one tedge, and the closest point of a face and
 * of a box shell. */
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "face_near_fixtures.h"
#include "topo_fixtures.h"

extern long ag_x_bnd_ray_calls;

namespace {

/* The unit plane patch with one outer loop through the (u, v) points. */
AG_FACE *NearPoly(const std::vector<Uv> &loop) {
  return PolyFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, loop);
}

}  // namespace

TEST(PtInFace, LoopsAreTestedOnlyWhereTheirBoxHoldsThePoint) {
  // No loop at all: everything is inside.
  FacePtr bare(ag_bld_face(nullptr, nullptr, nullptr, PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                           0, 0, nullptr));
  int on = 9;
  EXPECT_EQ(ag_pt_in_face(bare.get(), 7.0, -3.0, &on), 1);
  EXPECT_EQ(on, 0);
  FacePtr plate(NearHoledPlate(4, 2, {{1, 1, 0.5}, {3, 1, 0.5}}));
  ASSERT_NE(plate, nullptr);
  const AG_MMBOX *ob = plate->ob->box;
  struct Row {
    const char *name;
    double x, y;  // on the plate (mapped into its (u, v) below)
    int in;
    bool rays;    // any loop's ray test run
  };
  const Row rows[] = {
      {"beside the outer loop's box", 5, 1, 0, false},
      {"inside, no hole's box near", 2, 1, 1, true},
      {"in the first hole", 1, 1, 0, true},
      {"in the second hole's box, outside the hole", 3.45, 1.45, 1, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    double uv[2] = {0, 0};
    int st = 0;
    const double P[3] = {r.x, r.y, 0};
    if (r.x <= 4) {
      ASSERT_TRUE(ag_pt_on_bs_srf(plate->srf, P, uv, &st));
    } else {
      uv[0] = ob->max[0] + 0.5 * (ob->max[0] - ob->min[0]);
      uv[1] = 0.5 * (ob->min[1] + ob->max[1]);
    }
    const long before = ag_x_bnd_ray_calls;
    EXPECT_EQ(ag_pt_in_face(plate.get(), uv[0], uv[1], &on), r.in);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(ag_x_bnd_ray_calls > before, r.rays);
  }
  // Exactly on an edge: the flag.
  FacePtr sq(NearPoly({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}));
  ag_pt_in_face(sq.get(), 0.5, 0.2, &on);
  EXPECT_EQ(on, 1);
}

TEST(FacePtClass, ClassesAndDistancesNearAnEdgeAndAtAVertex) {
  FacePtr sq(NearPoly({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}));
  const double tol = 1e-3;
  struct Row {
    const char *name;
    double u, v;
    int cls;
    double dist;  // the distance output (+-1 beyond the tolerance)
  };
  const Row rows[] = {
      {"half a tolerance inside", 0.5, 0.2 + 0.5e-3, 1, 0.5e-3},
      {"two tolerances inside", 0.5, 0.2 + 2e-3, 2, 1.0},
      {"half a tolerance outside", 0.5, 0.2 - 0.5e-3, -1, -0.5e-3},
      {"two tolerances outside", 0.5, 0.2 - 2e-3, -2, -1.0},
      // On the bottom edge's line beyond the corner: the bottom edge says
      // 0.5 tol (zero triple product counts inside), the left edge -0.5 tol
      // at its end: the tie goes outside.
      {"tie at a vertex", 0.2 - 0.5e-3, 0.2, -1, -0.5e-3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const double uv[2] = {r.u, r.v};
    int cls = 0, flag = 9;
    double dist = 0, Q[3];
    AG_TEDGE *bte = nullptr;
    ag_face_pt_class(sq.get(), uv, tol, &cls, Q, &bte, nullptr, nullptr, &dist, &flag);
    EXPECT_EQ(cls, r.cls);
    EXPECT_NEAR(dist, r.dist, 1e-12);
    EXPECT_EQ(flag, 0);
    EXPECT_NE(bte, nullptr);
  }
}

TEST(TeNearPt, SignedDistanceToOneTedge) {
  FacePtr sq(NearPoly({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}));
  AG_TEDGE *bottom = FaceEdges(sq.get())[0];
  struct Row {
    const char *name;
    double u, v;
    int status;
    double dist, t_end;  // t_end: the edge parameter is that end (NaN: interior)
  };
  const Row rows[] = {
      {"above the middle", 0.5, 0.3, 0, 0.1, NAN},
      {"below the middle", 0.5, 0.1, 0, -0.1, NAN},
      {"beyond the end, on the edge's line", 0.9, 0.2, 0, 0.1, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_TE_NEAR rec = {};
    rec.te = bottom;
    rec.uv[0] = r.u, rec.uv[1] = r.v;
    rec.face = sq.get();
    rec.srf = sq->srf;
    int st = 9;
    EXPECT_EQ(ag_te_near_pt(&rec, &st), r.status);
    EXPECT_EQ(st, r.status);
    EXPECT_EQ(rec.found, 1);
    EXPECT_NEAR(rec.dist, r.dist, 1e-12);
    EXPECT_NEAR(rec.T[0], 1.0, 1e-12);
    double d[2];
    ag_crv_domain(ag_te_edge(bottom), d);
    if (!std::isnan(r.t_end)) {
      EXPECT_EQ(rec.t, d[1]);
    }
  }
  // No edge: status 2, nothing found.
  AG_TEDGE *lone = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1,
                             LineCurve({0, 0}, {1, 0}, 0, 1), 0, nullptr);
  AG_TE_NEAR rec = {};
  rec.te = lone;
  rec.srf = sq->srf;
  int st = 0;
  EXPECT_EQ(ag_te_near_pt(&rec, &st), 2);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(rec.found, 0);
  ag_db_te(&lone);
}

TEST(FaceInnerPt, AnnulusGivesAPointOnTheFirstIsoLine) {
  FacePtr ring(NearHoledPlate(2, 2, {{1, 1, 0.6}}));
  ASSERT_NE(ring, nullptr);
  const AG_MMBOX *b = ring->ob->box;
  double u = 0, v = 0;
  int on = 9;
  ASSERT_TRUE(ag_face_inner_pt(ring.get(), &u, &v, 1e-12, &on));
  EXPECT_NEAR(u, b->min[0] + 0.49 * (b->max[0] - b->min[0]), 1e-12);
  EXPECT_EQ(ag_pt_in_face(ring.get(), u, v, &on), 1);
  double P[3];
  ag_eval_srf_pt(u, v, ring->srf, P);
  EXPECT_GT(hypot(P[0] - 1, P[1] - 1), 0.6);  // not in the hole
}

TEST(FaceClosestPt, FootInsideOrNearestEdgePoint) {
  FacePtr plate(NearHoledPlate(4, 2, {{2, 1, 0.5}}));
  ASSERT_NE(plate, nullptr);
  struct Row {
    const char *name;
    double P[3];
    double want[3];  // the face point for the (u, v) returned
  };
  const Row rows[] = {
      {"above the interior", {1, 0.5, 3}, {1, 0.5, 0}},
      {"above the hole", {2.1, 1, 1}, {2.5, 1, 0}},
      {"beside the plate", {5, 1.5, 1}, {4, 1.5, 0}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    double uv[2] = {0, 0}, S[3];
    ASSERT_EQ(ag_face_closest_pt(plate.get(), r.P, uv), 1);
    ag_eval_srf_pt(uv[0], uv[1], plate->srf, S);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(S[i], r.want[i], 1e-9);
    // The query entry point answers a face with the same parameters.
    double q[2] = {-1, -1};
    ASSERT_EQ(ag_q_pt_face_uv(plate.get(), r.P, q), 0);
    EXPECT_EQ(q[0], uv[0]);
    EXPECT_EQ(q[1], uv[1]);
  }
  double uv[2];
  const double P[3] = {0, 0, 0};
  EXPECT_EQ(ag_face_closest_pt(nullptr, P, uv), 0);
}

namespace {

/* The brute-force nearest point of the shell: every face's closest point. */
double NearBrute(AG_SHELL *sh, const double *P, AG_FACE **which) {
  double best = 1e300;
  AG_FACE *f = sh->f;
  do {
    double uv[2], S[3];
    if (ag_face_closest_pt(f, P, uv)) {
      ag_eval_srf_pt(uv[0], uv[1], f->srf, S);
      double d = ag_v_dist(S, P, 3);
      if (d < best) best = d, *which = f;
    }
    f = f->next;
  } while (f != sh->f);
  return best;
}

/* The box shell's face lying in the plane of coordinate k at value c. */
AG_FACE *NearFaceAt(AG_SHELL *sh, int k, double c) {
  AG_FACE *f = sh->f;
  do {
    if (fabs(f->box->min[k] - c) < 1e-12 && fabs(f->box->max[k] - c) < 1e-12) return f;
    f = f->next;
  } while (f != sh->f);
  return nullptr;
}

}  // namespace

TEST(FaceBndNearPt, ShellSearchStartEarlyEndAndBruteForce) {
  const double c[3] = {0, 0, 0}, e[3] = {1, 1, 2};
  ShellPtr box(ag_sh_box_pts(c, e));
  ASSERT_NE(box, nullptr);
  AG_FACE *top = NearFaceAt(box.get(), 2, 2), *front = NearFaceAt(box.get(), 1, 0);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(front, nullptr);
  // Just inside by the edge of top and front: 0.5e-7 from top, 0.2e-7
  // from front.  The search ends at the first face nearer than 1e-6.
  const double P[3] = {0.5, 0.2e-7, 2 - 0.5e-7};
  FacePtr stranger(QuadFace({9, 9, 9}, {10, 9, 9}, {9, 10, 9}));
  struct Row {
    const char *name;
    AG_FACE *start;
    AG_FACE *want;
    double dist;
  };
  const Row rows[] = {
      {"from top", top, top, 0.5e-7},
      {"from front", front, front, 0.2e-7},
      // Not in the shell: the nearest box centre (top's, 0.5 away) starts.
      {"from a face elsewhere", stranger.get(), top, 0.5e-7},
      {"from no face", nullptr, top, 0.5e-7},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_FACE *f = r.start;
    double uv[2], Q[3], d = 0;
    ASSERT_EQ(ag_face_bnd_near_pt(box.get(), P, &f, uv, Q, &d), 1);
    EXPECT_EQ(f, r.want);
    EXPECT_NEAR(d, r.dist, 1e-12);
    EXPECT_NEAR(ag_v_dist(Q, P, 3), d, 1e-15);
  }
  // Points about the box: the brute-force minimum over all faces.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> U(-1.0, 3.0);
  for (int k = 0; k < 40; k++) {
    const double X[3] = {U(rng) - 0.5, U(rng) - 0.5, U(rng)};
    AG_FACE *f = nullptr, *bf = nullptr;
    double d = 0;
    ASSERT_EQ(ag_face_bnd_near_pt(box.get(), X, &f, nullptr, nullptr, &d), 1);
    EXPECT_NEAR(d, NearBrute(box.get(), X, &bf), 1e-12);
  }
  EXPECT_EQ(ag_face_bnd_near_pt(nullptr, P, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(PtInFace, ParameterCircleHolesOfASurfaceFace) {
  FacePtr f(NearUvHoledFace(PlanePatch({0, 0, 0}, {2, 0, 0}, {0, 2, 0}), {{0.3, 0.3, 0.15}}));
  ASSERT_NE(f, nullptr);
  int on = 0;
  EXPECT_EQ(ag_pt_in_face(f.get(), 0.3, 0.3, &on), 0);
  EXPECT_EQ(ag_pt_in_face(f.get(), 0.3, 0.47, &on), 1);
  EXPECT_EQ(ag_pt_in_face(f.get(), 0.7, 0.7, &on), 1);
  EXPECT_EQ(ag_pt_in_face(f.get(), 1.2, 0.7, &on), 0);
}
