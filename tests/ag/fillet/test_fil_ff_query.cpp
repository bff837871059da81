/* test_fil_ff_query.cpp: the tests the face/face fillet's trimming rests
 * on: curves coinciding in a direction, a curve along a face's edge, a
 * face's neighbours, a closed rail enclosing a face's hole, the end plane
 * of an extension, and the turning of a segment's rails. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag_entry.h"
#include "ag/ag_fil_ff.h"
#include "ag_test_util.h"
#include "fil_fixtures.h"

namespace {

AG_SPLINE *Line(std::vector<double> a, std::vector<double> b, double t0 = 0, double t1 = 1) {
  return ag_bld_line_bs_t(t0, t1, a.data(), b.data(), (int)a.size());
}

/* A closed degree-1 spline through the points and back to the first. */
AG_SPLINE *Polygon(const std::vector<std::vector<double>> &pts) {
  const int n = (int)pts.size(), dim = (int)pts[0].size();
  AG_SPLINE *bs = ag_bld_bs_kn(dim, nullptr, nullptr, 0, 1, n, 0, 0, 1);
  AG_CNODE *x = bs->node0;
  for (int k = 0; k <= n; k++, x = x->next)
    for (int c = 0; c < dim; c++) x->Pw[c] = pts[k % n][c];
  return bs;
}

TEST(FilFfQuery, CurvesCoincideInADirection) {
  struct Row {
    const char *name;
    AG_SPLINE *a, *b;
    int want;
  } rows[] = {
      {"same", Line({0, 0, 0}, {2, 1, 0}), Line({0, 0, 0}, {2, 1, 0}, 5, 9), 1},
      {"opposite", Line({0, 0, 0}, {2, 1, 0}), Line({2, 1, 0}, {0, 0, 0}), -1},
      {"shifted", Line({0, 0, 0}, {2, 1, 0}), Line({0, 0.1, 0}, {2, 1.1, 0}), 0},
      {"part of it", Line({0, 0, 0}, {1, 0.5, 0}), Line({0, 0, 0}, {2, 1, 0}), 0},
      {"planar", Line({0, 0}, {2, 1}), Line({0, 0}, {2, 1}), 1},
      {"dimensions differ", Line({0, 0}, {2, 1}), Line({0, 0, 0}, {2, 1, 0}), 0},
  };
  for (Row &r : rows) {
    EXPECT_EQ(ag_crv_coincide_dir(r.a, r.b, 10, 1e-6), r.want) << r.name;
    ag_db_bs(&r.a);
    ag_db_bs(&r.b);
  }
  // A curve bent away in its middle matches only at a loose tolerance.
  AG_SPLINE *a = Polygon({{0, 0, 0}, {1, 0.01, 0}, {2, 0, 0}});
  AG_SPLINE *open = ag_bs_sub(0, 2, a);
  AG_SPLINE *b = Line({0, 0, 0}, {2, 0, 0});
  EXPECT_EQ(ag_crv_coincide_dir(open, b, 10, 1e-3), 0);
  EXPECT_EQ(ag_crv_coincide_dir(open, b, 10, 0.02), 1);
  ag_db_bs(&a);
  ag_db_bs(&open);
  ag_db_bs(&b);
}

TEST(FilFfQuery, CurveAlongAFaceEdgeInItsDirection) {
  AG_FACE *f = QuadFace({0, 0, 0}, {4, 0, 0}, {0, 3, 0});
  std::vector<AG_TEDGE *> te = FaceEdges(f);
  AG_SPLINE *along = Line({0, 0, 0}, {4, 0, 0}), *against = Line({4, 0, 0}, {0, 0, 0});
  AG_SPLINE *inside = Line({1, 1, 0}, {3, 1, 0});
  EXPECT_EQ(ag_face_te_on_bs(f, along, 1e-6), te[0]);
  EXPECT_EQ(ag_face_te_on_bs(f, against, 1e-6), nullptr);
  EXPECT_EQ(ag_face_te_on_bs(f, inside, 1e-6), nullptr);
  AG_CURVE *crv = ag_crv_from_bs(inside);
  EXPECT_EQ(ag_face_crv_on_edge(f, crv, 1e-6), 0);
  ag_crv_add_bs(crv, along);
  EXPECT_EQ(ag_face_crv_on_edge(f, crv, 1e-6), 1);
  ag_db_crv(&crv);
  ag_db_bs(&against);
  ag_ob_delete_as(&f);
}

TEST(FilFfQuery, NeighboursAreFacesOfTheShell) {
  AG_SHELL *box = nullptr;
  const double c[3] = {0, 0, 0}, E[3] = {10, 10, 10};
  ASSERT_EQ(ag_con_box_xyz(c, E, &box), 0);
  EXPECT_EQ(ag_face_has_nbr(box->f), 1);
  AG_FACE *lone = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(ag_face_has_nbr(lone), 0);
  ag_ob_delete_as(&lone);
  ag_ob_delete_as(&box);
}

/* A 4 x 4 face with a square hole over (u, v) in [0.4, 0.6]^2. */
AG_FACE *HoledFace() {
  AG_FACE *f = QuadFace({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
  const double h[4][2] = {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}};  // clockwise
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    const double *a = h[k], *b = h[(k + 1) % 4];
    AG_CURVE *edge = LineCurve({4 * a[0], 4 * a[1], 0}, {4 * b[0], 4 * b[1], 0}, 0, 1);
    AG_CURVE *pedge = LineCurve({a[0], a[1]}, {b[0], b[1]}, 0, 1);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *hole = ag_bld_bnd(f->ob, f->ob->prev, f, 1, first);
  ag_box(hole);
  return f;
}

TEST(FilFfQuery, RailEnclosesTheHolesOnlyWhenItGoesRoundThem) {
  struct Row {
    const char *name;
    std::vector<std::vector<double>> uv;  // the loop in (u, v)
    int want;
  } rows[] = {
      {"round the hole", {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}, 1},
      {"clockwise", {{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}, {0.8, 0.2}}, 0},
      {"beside the hole", {{0.7, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.7, 0.9}}, 0},
  };
  for (const Row &r : rows) {
    AG_FACE *f = HoledFace();
    std::vector<std::vector<double>> xyz;
    for (auto &p : r.uv) xyz.push_back({4 * p[0], 4 * p[1], 0});
    AG_CURVE *rail = ag_crv_from_bs(Polygon(xyz)), *prail = ag_crv_from_bs(Polygon(r.uv));
    int status = 0;
    EXPECT_EQ(ag_face_rail_encloses(f, rail, prail, &status), r.want) << r.name;
    EXPECT_EQ(status, 0) << r.name;
    ag_db_crv(&rail);
    ag_db_crv(&prail);
    ag_ob_delete_as(&f);
  }
  // An open rail never encloses.
  AG_FACE *f = HoledFace();
  AG_CURVE *rail = ag_crv_from_bs(Line({0.8, 0.8, 0}, {3.2, 0.8, 0}));
  AG_CURVE *prail = ag_crv_from_bs(Line({0.2, 0.2}, {0.8, 0.2}));
  int status = 0;
  EXPECT_EQ(ag_face_rail_encloses(f, rail, prail, &status), 0);
  ag_db_crv(&rail);
  ag_db_crv(&prail);
  ag_ob_delete_as(&f);
}

TEST(FilFfQuery, EndPlaneReachesTenDistancesPastTheEnd) {
  AG_XOO_SEG *s = CornerSeg(0.5, 3.5);
  const double d = 0.25;
  for (int corner = 0; corner < 4; corner++) {
    AG_SURFACE *pl = ag_fil_end_plane(s->srf, corner, d);
    ASSERT_TRUE(pl && pl->box) << corner;
    const bool last_u = corner == 1 || corner == 2;
    const double x_end = last_u ? 3.5 : 0.5, x_far = last_u ? 3.5 + 10 * d : 0.5 - 10 * d;
    EXPECT_NEAR(fmin(pl->box->min[0], pl->box->max[0]), fmin(x_end, x_far), 1e-9) << corner;
    EXPECT_NEAR(fmax(pl->box->min[0], pl->box->max[0]), fmax(x_end, x_far), 1e-9) << corner;
    // 6 d wide across, in the fillet's tangent plane at the corner.
    const int across = corner < 2 ? 1 : 2, flat = corner < 2 ? 2 : 1;
    EXPECT_NEAR(pl->box->max[across] - pl->box->min[across], 6 * d, 1e-9) << corner;
    EXPECT_NEAR(pl->box->max[flat] - pl->box->min[flat], 0.0, 1e-9) << corner;
    ag_db_srf(&pl);
  }
  EXPECT_FALSE(ag_fil_end_plane(s->srf, -1, d));
  ag_db_xoo_seg(&s);
}

TEST(FilFfQuery, RailsComeWithTheOtherRailOnTheirRight) {
  Pair p(kSquare, kSquare);
  for (int reversed = 0; reversed < 2; reversed++) {
    AG_FIL_CTX ctx = {};
    ctx.srf_a = p.a->srf;
    ctx.srf_b = p.b->srf;
    AG_XOO_SEG *s = CornerSeg(0.5, 3.5);
    if (reversed) {
      // Both rails and parameter curves run the other way: the copies
      // are turned back.
      for (AG_SPLINE *bs : {s->rail_a, s->rail_b, s->pcrv_a, s->pcrv_b}) ag_bs_reverse(bs);
    }
    for (int side = 0; side < 2; side++) {
      AG_SPLINE *rail = nullptr, *pc = nullptr;
      ASSERT_EQ(ag_fil_seg_rails(&ctx, s, side, &rail, &pc), 1) << side;
      // Along +x on both faces (see the fixture): the right-hand side,
      // seen from each face's normal, holds the other rail.
      double P0[3], P1[3];
      ag_eval_pt_crv(*rail->node0->t, rail, P0);
      ag_eval_pt_crv(*rail->noden->t, rail, P1);
      EXPECT_LT(P0[0], P1[0]) << side << " " << reversed;
      double q0[3] = {0, 0, 0}, q1[3] = {0, 0, 0};
      ag_eval_pt_crv(*pc->node0->t, pc, q0);
      ag_eval_pt_crv(*pc->noden->t, pc, q1);
      EXPECT_LT(q0[0], q1[0]) << side << " " << reversed;
      ag_db_bs(&rail);
      ag_db_bs(&pc);
    }
    AG_SPLINE *r = nullptr, *pc = nullptr;
    EXPECT_EQ(ag_fil_seg_rails(&ctx, nullptr, 0, &r, &pc), 0);
    ag_db_xoo_seg(&s);
  }
}

}  // namespace
