// Tests of surface boxes, derived flags (forms, planar type, pole sides,
// collapsed sides) and the read-only surface queries, on exact shapes
// (planes, spheres and cylinders as rational surfaces of revolution).  The
// grid-rule checker runs after every operation.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "srf_grid_rules.h"

namespace {

const double kC = sqrt(0.5);

/* A surface of revolution about z: the quarter circle from +x to +y in u
 * (rational quadratic) times a meridian given by its control points (x, z)
 * with weights and knot runs; non-homogeneous points (Euclidean, weight). */
SrfSpec Revolution(double r, const std::vector<std::vector<double>> &meridian,
                   const std::vector<std::pair<int, double>> &vk, int mv) {
  const double cx[3] = {1, 1, 0}, cy[3] = {0, 1, 1}, cw[3] = {1, kC, 1};
  SrfSpec s;
  s.dim = 3;
  s.mu = 2;
  s.mv = mv;
  s.nu = 1;
  s.nv = (int)meridian.size() - mv;
  s.ratu = s.ratv = 1;
  s.uk = {{2, 0.0}, {2, 1.0}};
  s.vk = vk;
  for (const auto &m : meridian)
    for (int i = 0; i < 3; i++) {
      const std::vector<double> p = {r * cx[i] * m[0], r * cy[i] * m[0], r * m[1], cw[i] * m[2]};
      s.pts.insert(s.pts.end(), p.begin(), p.end());
    }
  return s;
}

/* A sphere of radius r from the south pole to the north pole (two quarter
 * arcs, a knot at the equator v = 1). */
SrfSpec Sphere(double r) {
  return Revolution(r, {{0, -1, 1}, {1, -1, kC}, {1, 0, 1}, {1, 1, kC}, {0, 1, 1}},
                    {{2, 0.0}, {2, 1.0}, {2, 2.0}}, 2);
}

/* A cylinder of radius r from z = -1 to 1 (linear in v). */
SrfSpec Cylinder(double r) {
  return Revolution(r, {{1, -1.0 / r, 1}, {1, 1.0 / r, 1}}, {{1, 0.0}, {1, 1.0}}, 1);
}

/* Columns round a hexagon at height z = j: degree mu, clamped with the
 * last column on the first, or periodic (uniform knots, the last mu
 * columns repeating the first mu). */
SrfSpec Hexagon(int mu, int nu, bool periodic) {
  SrfSpec s;
  s.mu = mu;
  s.mv = 1;
  s.nu = nu;
  s.nv = 1;
  if (periodic) {
    for (int k = 1 - mu; k <= nu + mu - 1; k++) s.uk.push_back({1, (double)k});
  } else {
    std::vector<double> breaks;
    for (int k = 0; k <= nu; k++) breaks.push_back(k);
    s.uk = ClampedRuns(mu, breaks);
  }
  s.vk = {{1, 0.0}, {1, 1.0}};
  const int distinct = periodic ? nu : nu + mu - 1;
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < nu + mu; i++) {
      const double a = 2 * M_PI * (i % distinct) / distinct;
      const std::vector<double> p = {cos(a), sin(a), (double)j};
      s.pts.insert(s.pts.end(), p.begin(), p.end());
    }
  return s;
}

/* A bilinear patch with the given corners P00, P10, P01, P11. */
SrfSpec Bilinear(const std::vector<std::vector<double>> &corners, int rat = 0) {
  SrfSpec s = GridSpec(3, 1, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    std::vector<double> p = corners[(size_t)(2 * j + i)];
    if (rat) p.push_back(1.0 + i);
    return p;
  }, rat);
  return s;
}

/* ------------------------------------------------------------------------
 * Boxes
 * ------------------------------------------------------------------------ */

TEST(SrfBox, BoundsTheNetAndDropsCachedProperties) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(s);
  ag_db_mmbox(&s->box, 3);
  ASSERT_EQ(1, ag_prop_add(&s->prop, ag_mem_zalloc(8), AG_PROP_PLANE, 8, 0));
  ASSERT_TRUE(s->prop);
  ASSERT_EQ(0, ag_srf_box(s.get()));
  EXPECT_EQ(nullptr, s->prop);
  ASSERT_TRUE(s->box);
  // P(i, j) = (i/3, j/3, i(i-1)/6 j/3): z from 0 to 1.
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  for (int c = 0; c < 3; c++) {
    EXPECT_DOUBLE_EQ(lo[c], s->box->min[c]);
    EXPECT_DOUBLE_EQ(hi[c], s->box->max[c]);
  }
  EXPECT_GRID_OK(s.get());
  EXPECT_EQ(-1, ag_srf_box(nullptr));
}

TEST(SrfBox, HomogeneousPointsAreDividedByTheirWeights) {
  SrfPtr s = ReadSurface(Sphere(2));
  ASSERT_TRUE(s);
  ag_srf_box(s.get());
  std::vector<double> plain(s->box->min, s->box->min + 3);
  plain.insert(plain.end(), s->box->max, s->box->max + 3);
  ag_srf_to_homog(s.get());
  ASSERT_EQ(-1, s->ratu);
  ASSERT_EQ(0, ag_srf_box(s.get()));
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(plain[(size_t)c], s->box->min[c], 1e-15);
    EXPECT_NEAR(plain[(size_t)c + 3], s->box->max[c], 1e-15);
  }
  // The net of the octant: x and y in [0, 2], z in [-2, 2].
  EXPECT_DOUBLE_EQ(2.0, s->box->max[0]);
  EXPECT_DOUBLE_EQ(-2.0, s->box->min[2]);
}

TEST(SrfBox, PatchBoxOfTheSpanAtTheCursor) {
  SrfSpec spec = GridSpec(3, 1, 1, {0, 1, 2}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, (double)(i * i)};
  });
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  s->node = s->node0->unext;
  AG_MMBOX *box = ag_srf_patch_box(s.get(), nullptr);
  ASSERT_TRUE(box);
  EXPECT_EQ(1.0, box->min[0]);
  EXPECT_EQ(2.0, box->max[0]);
  EXPECT_EQ(1.0, box->min[2]);
  EXPECT_EQ(4.0, box->max[2]);
  ag_db_mmbox(&box, 3);
}

/* ------------------------------------------------------------------------
 * Forms and planar type
 * ------------------------------------------------------------------------ */

TEST(SrfFlags, FormsFromTheCorners) {
  struct Case {
    const char *name;
    int mu, nu;
    bool periodic;
    int formu, formv; /* set before */
    int want_u, want_v;
  };
  const Case cases[] = {
      {"closed clamped cubic", 3, 4, false, 0, 0, 1, 0},
      {"periodic cubic", 3, 6, true, 0, 0, 2, 0},
      {"closed degree 1", 1, 6, false, 0, 0, 1, 0},
      {"periodic both ways stays", 3, 6, true, 2, 2, 2, 2},
      {"periodic u keeps 2, v recomputed", 3, 4, false, 2, 1, 2, 0},
      {"periodic v keeps 2, u recomputed", 3, 4, false, 0, 2, 1, 2},
  };
  for (const Case &c : cases) {
    SrfSpec spec = Hexagon(c.mu, c.nu, c.periodic);
    spec.formu = c.formu;
    spec.formv = c.formv;
    SrfPtr s = ReadSurface(spec);
    ASSERT_TRUE(s) << c.name;
    AG_SNODE *cursor = s->node0->unext;
    s->node = cursor;
    ag_srf_set_props(s.get());
    EXPECT_EQ(c.want_u, s->formu) << c.name;
    EXPECT_EQ(c.want_v, s->formv) << c.name;
    EXPECT_EQ(cursor, s->node) << c.name;
    EXPECT_GRID_OK(s.get());
  }
}

TEST(SrfFlags, ClosedNetEditedOpenBecomesOpen) {
  SrfSpec spec = Hexagon(3, 4, false);
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  ag_srf_set_props(s.get());
  ASSERT_EQ(1, s->formu);
  // Pull the last column away from the first.
  for (AG_SNODE *x = ag_snode_at(s.get(), s->nu + s->mu - 1, 0); x; x = x->vnext) x->Pw[2] += 0.5;
  ag_srf_set_props(s.get());
  EXPECT_EQ(0, s->formu);
}

TEST(SrfFlags, PlanarTypeOfBilinearPatches) {
  struct Case {
    const char *name;
    std::vector<std::vector<double>> corners;
    int rat, formu, want;
  };
  const std::vector<std::vector<double>> trapezoid = {{0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {3, 2, 0}};
  const Case cases[] = {
      {"rectangle", {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {3, 2, 0}}, 0, 0, AG_SRF_PLANE},
      {"parallelogram", {{0, 0, 1}, {3, 0, 1}, {1, 2, 2}, {4, 2, 2}}, 0, 0, AG_SRF_PLANE},
      {"trapezoid", trapezoid, 0, 0, AG_SRF_PLNQUAD},
      {"twisted", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, 0, 0, 0},
      {"rational", trapezoid, 1, 0, 0},
      {"closed", trapezoid, 0, 1, 0},
  };
  for (const Case &c : cases) {
    SrfSpec spec = Bilinear(c.corners, c.rat);
    spec.formu = c.formu;
    SrfPtr s = ReadSurface(spec);
    ASSERT_TRUE(s) << c.name;
    ag_srf_set_planar_type(s.get());
    EXPECT_EQ(c.want, s->stype) << c.name;
    if (c.want) {
      EXPECT_EQ(c.want == AG_SRF_PLANE, ag_srf_cp_parallelogram(s.get()) == 1) << c.name;
    }
  }
  // Through the form routine, which types an open patch too.
  SrfPtr s = ReadSurface(Bilinear(trapezoid));
  ag_srf_set_props(s.get());
  EXPECT_EQ(AG_SRF_PLNQUAD, s->stype);
}

/* ------------------------------------------------------------------------
 * Poles and collapsed sides
 * ------------------------------------------------------------------------ */

TEST(SrfFlags, SphereHasBothPoles) {
  SrfPtr s = ReadSurface(Sphere(1.5));
  ASSERT_TRUE(s);
  ag_srf_box(s.get());
  EXPECT_EQ(1, ag_srf_side_collapsed(s.get(), 0));
  EXPECT_EQ(1, ag_srf_side_collapsed(s.get(), 2));
  EXPECT_EQ(0, ag_srf_side_collapsed(s.get(), 1));
  EXPECT_EQ(0, ag_srf_set_sing(s.get()));
  EXPECT_EQ(3, s->polev);
  EXPECT_EQ(0, s->poleu);
  EXPECT_EQ(-1, ag_srf_set_sing(nullptr));
  // Transposed, the poles lie on the u sides.
  ag_srf_transpose(s.get());
  ag_srf_set_sing(s.get());
  EXPECT_EQ(3, s->poleu);
  EXPECT_EQ(0, s->polev);
  EXPECT_GRID_OK(s.get());
}

TEST(SrfFlags, FlagsDecideOnceSet) {
  SrfPtr s = ReadSurface(Sphere(1));
  ASSERT_TRUE(s);
  EXPECT_EQ(1, ag_srf_side_collapsed(s.get(), 0));
  s->polev = 1;
  EXPECT_EQ(1, ag_srf_side_collapsed(s.get(), 0));
  EXPECT_EQ(0, ag_srf_side_collapsed(s.get(), 2));  // collapsed, but not flagged
  EXPECT_EQ(1, ag_srf_side_degen(s.get(), 0));
  EXPECT_EQ(0, ag_srf_side_sing_tol(s.get(), 0));  // flagged singular
  EXPECT_EQ(1, ag_srf_side_sing_tol(s.get(), 2));  // coincident, not flagged
  EXPECT_EQ(0, ag_srf_side_collapsed(s.get(), 4));
  EXPECT_EQ(0, ag_srf_side_collapsed(nullptr, 0));
}

TEST(SrfFlags, UnclampedStartNeverCollapses) {
  // A quadratic in v with uniform (unclamped) knots whose first row is one
  // point: the surface does not start at that row.
  SrfSpec s = GridSpec(3, 1, 2, {0, 1}, {0, 1, 2}, [](int i, int j) {
    return std::vector<double>{j ? (double)i : 0.0, (double)j, 0.0};
  });
  s.vk = {{1, -1.0}, {1, 0.0}, {1, 1.0}, {1, 2.0}, {1, 3.0}};
  SrfPtr srf = ReadSurface(s);
  ASSERT_TRUE(srf);
  EXPECT_EQ(1, ag_srf_side_kn_mult(srf.get(), 0));
  EXPECT_EQ(0, ag_srf_side_collapsed(srf.get(), 0));
  EXPECT_EQ(0, ag_srf_side_degen(srf.get(), 0));
  EXPECT_EQ(0, ag_srf_clamped_v(srf.get()));
}

TEST(SrfFlags, PolePointsAndCodes) {
  SrfPtr s = ReadSurface(Sphere(1));
  ASSERT_TRUE(s);
  // Domain [0, 1] x [0, 2]; poles at v = 0 and v = 2.
  EXPECT_EQ(0, ag_srf_pole_code(s.get(), 0.5, 0.0));  // flags 0 yet
  ag_srf_set_sing(s.get());
  struct Case {
    double u, v;
    int side, code;
  };
  const Case cases[] = {{0.5, 0.0, 0, -1}, {0.5, 2.0, 2, -2}, {0.0, 1.0, -1, 0},
                        {1.0, 1.0, -1, 0}, {0.5, 1e-9, -1, 0}, {0.0, 0.0, 0, -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.side, ag_srf_pt_pole_side(s.get(), c.u, c.v)) << c.u << "," << c.v;
    EXPECT_EQ(c.code, ag_srf_pole_code(s.get(), c.u, c.v)) << c.u << "," << c.v;
  }
  ag_srf_transpose(s.get());
  ag_srf_set_sing(s.get());
  EXPECT_EQ(3, ag_srf_pt_pole_side(s.get(), 0.0, 0.5));
  EXPECT_EQ(1, ag_srf_pole_code(s.get(), 0.0, 0.5));
  EXPECT_EQ(2, ag_srf_pole_code(s.get(), 2.0, 0.5));
}

TEST(SrfFlags, PoleSidesFlagTheCollapsedSidesAPointLiesOn) {
  SrfPtr s = ReadSurface(Sphere(1));
  ASSERT_TRUE(s);
  ag_srf_set_sing(s.get());  // domain [0, 1] x [0, 2], poles at v = 0 and 2
  struct Case {
    double u, v;
    int any, f[4];
  };
  const Case cases[] = {{0.5, 0.0, 1, {1, 0, 0, 0}}, {0.0, 2.0, 1, {0, 0, 1, 0}},
                        {0.5, 5e-11, 1, {1, 0, 0, 0}}, {0.5, 2e-10, 0, {0, 0, 0, 0}},
                        {0.0, 1.0, 0, {0, 0, 0, 0}}};
  for (const Case &c : cases) {
    const double uv[2] = {c.u, c.v};
    int f[4] = {9, 9, 9, 9};
    EXPECT_EQ(c.any, ag_srf_pole_sides(s.get(), uv, f)) << c.u << "," << c.v;
    for (int k = 0; k < 4; k++) EXPECT_EQ(c.f[k], f[k]) << c.u << "," << c.v << " side " << k;
  }
  // A closed direction makes the two ends one line: the flag of one end
  // sets the other's.
  s->formv = 1;
  s->polev = 1;
  const double low[2] = {0.5, 0.0};
  int f[4];
  EXPECT_EQ(1, ag_srf_pole_sides(s.get(), low, f));
  EXPECT_EQ(1, f[0]);
  EXPECT_EQ(1, f[2]);
  EXPECT_EQ(0, ag_srf_pole_sides(nullptr, low, f));
  EXPECT_EQ(0, f[0] | f[1] | f[2] | f[3]);
}

TEST(SrfFlags, CollapseNearlyDegenerateRows) {
  // Bottom and top rows spread by less than the tolerance.
  SrfSpec spec = GridSpec(3, 2, 2, {0, 1}, {0, 1}, [](int i, int j) {
    const double e = 1e-8 * (i + 1);
    if (j == 0) return std::vector<double>{e, 0, -1};
    if (j == 2) return std::vector<double>{-e, 0, 1};
    return std::vector<double>{(double)i, 1.0, 0.0};
  });
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  EXPECT_EQ(3, ag_srf_collapse_sides(s.get(), 1e-6));
  EXPECT_GRID_OK(s.get());
  for (int j : {0, 2}) {
    const double avg = (j == 0 ? 1 : -1) * 2e-8;
    for (AG_SNODE *x = ag_snode_at(s.get(), 0, j); x; x = x->unext) {
      EXPECT_NEAR(avg, x->Pw[0], 1e-22);
      EXPECT_EQ(j == 0 ? -1.0 : 1.0, x->Pw[2]);
    }
  }
  EXPECT_EQ(3, s->polev);
  ASSERT_TRUE(s->box);
  EXPECT_EQ(2.0, s->box->max[0]);
  // Nothing degenerate: 0, nothing moved.
  SrfPtr flat = ReadSurface(CubicPatchSpec());
  EXPECT_EQ(0, ag_srf_collapse_sides(flat.get(), 1e-6));
}

/* ------------------------------------------------------------------------
 * Knot queries
 * ------------------------------------------------------------------------ */

TEST(SrfQuery, KnotsEndsAndMultiplicities) {
  // u knots 0,0,0,0,1,2,2,3,3,3,3 stored without the outer two.
  SrfSpec spec = GridSpec(3, 3, 1, {0, 1, 2, 3}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.1 * i * j};
  });
  spec.uk = {{3, 0.0}, {1, 1.0}, {2, 2.0}, {3, 3.0}};
  spec.nu = 4;
  spec.pts.clear();
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 7; i++) {
      const std::vector<double> p = {(double)i, (double)j, 0.1 * i * j};
      spec.pts.insert(spec.pts.end(), p.begin(), p.end());
    }
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  EXPECT_EQ(4, s->nu);
  EXPECT_EQ(3, ag_srf_nkn_u(s.get()));
  EXPECT_EQ(1, ag_srf_nkn_v(s.get()));
  EXPECT_EQ(1, ag_srf_clamped_u(s.get()));
  EXPECT_EQ(1, ag_srf_clamped_v(s.get()));
  EXPECT_EQ(0, ag_srf_periodic_u(s.get()));
  EXPECT_EQ(3, ag_srf_side_kn_mult(s.get(), 3));
  EXPECT_EQ(3, ag_srf_side_kn_mult(s.get(), 1));
  EXPECT_EQ(1, ag_srf_side_kn_mult(s.get(), 0));
  EXPECT_EQ(0, ag_srf_nkn_u(nullptr));
  struct Case {
    double u;
    int at;
  };
  const Case cases[] = {{0.0, 1}, {1.0, 1}, {2.0 + 5e-11, 1}, {1.5, 0}, {3.0, 1},
                        {3.0 + 5e-11, 1}, {3.1, 0}, {-1e-9, 0}, {2.999, 0}};
  AG_SNODE *cursor = s->node;
  for (const Case &c : cases) EXPECT_EQ(c.at, ag_srf_u_at_knot(c.u, s.get())) << c.u;
  EXPECT_EQ(cursor, s->node);
  EXPECT_EQ(1, ag_srf_v_at_knot(1.0, s.get()));
  EXPECT_EQ(0, ag_srf_v_at_knot(0.5, s.get()));
}

TEST(SrfQuery, PeriodicAndClampedEnds) {
  SrfPtr p = ReadSurface(Hexagon(3, 6, true));
  ASSERT_TRUE(p);
  EXPECT_EQ(0, ag_srf_periodic_u(p.get()));  // form 0 yet
  p->formu = 2;
  EXPECT_EQ(1, ag_srf_periodic_u(p.get()));
  EXPECT_EQ(0, ag_srf_clamped_u(p.get()));
  EXPECT_GRID_OK(p.get());
  SrfPtr c = ReadSurface(Hexagon(3, 4, false));
  c->formu = 2;
  EXPECT_EQ(0, ag_srf_periodic_u(c.get()));
}

TEST(SrfQuery, BezierTest) {
  struct Case {
    int stype, nu, want;
  };
  const Case cases[] = {{0, 1, 1}, {AG_BEZIER, 1, 1}, {AG_BEZIER01, 1, 1}, {AG_POWER, 1, 0},
                        {AG_POWER01, 1, 0}, {0, 2, 0}};
  for (const Case &c : cases) {
    std::vector<double> breaks = {0, 1};
    if (c.nu == 2) breaks = {0, 0.5, 1};
    SrfSpec spec = GridSpec(3, 2, 2, breaks, {0, 1}, [](int i, int j) {
      return std::vector<double>{(double)i, (double)j, 0.0};
    });
    spec.stype = c.stype;
    SrfPtr s = ReadSurface(spec);
    ASSERT_TRUE(s);
    EXPECT_EQ(c.want, ag_srf_is_bezier(s.get())) << c.stype << " " << c.nu;
  }
  // A BEZIER01 patch counts even with unclamped knots; type 0 does not.
  SrfSpec spec = GridSpec(3, 2, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  });
  spec.uk = {{1, -1.0}, {1, 0.0}, {1, 1.0}, {1, 2.0}};
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  EXPECT_EQ(0, ag_srf_is_bezier(s.get()));
  s->stype = AG_BEZIER01;
  EXPECT_EQ(1, ag_srf_is_bezier(s.get()));
  EXPECT_EQ(0, ag_srf_is_bezier(nullptr));
}

TEST(SrfQuery, PlanarNets) {
  SrfSpec spec = GridSpec(3, 2, 2, {0, 1}, {0, 2}, [](int i, int j) {
    const double x = i + 0.3 * j * j, y = j;
    return std::vector<double>{x, y, 0.5 * x + 0.25 * y + 1};
  });
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  double P[3], N[3];
  EXPECT_EQ(1, ag_srf_is_planar(s.get(), 1e-9, P, N));
  // Unit normal of z = 0.5 x + 0.25 y + 1 (up to its sign).
  const double n = sqrt(0.25 + 0.0625 + 1);
  EXPECT_NEAR(1.0 / n, fabs(N[2]), 1e-12);
  EXPECT_NEAR(0.5 * P[0] + 0.25 * P[1] + 1, P[2], 1e-12);
  EXPECT_EQ(1, ag_srf_cp_in_plane(s.get(), 1e-9, P, N));
  ag_snode_at(s.get(), 1, 1)->Pw[2] += 1e-3;
  EXPECT_EQ(0, ag_srf_is_planar(s.get(), 1e-6, P, N));
  EXPECT_EQ(1, ag_srf_is_planar(s.get(), 1e-2, P, N));
}

/* ------------------------------------------------------------------------
 * Curvature order of two surfaces along a common tangent
 * ------------------------------------------------------------------------ */

TEST(SrfQuery, CurvatureOrderAgreesWithAnalyticCurvatures) {
  // At the equator point (r, 0, 0) of a sphere and of a cylinder about z
  // both outward normals are +x; dirdata d gives the tangent N x d.  The
  // normal curvatures with the normal Su x Sv (outward) are -1/r on the
  // sphere in every direction and on the cylinder round it, 0 along it.
  SrfPtr sph2 = ReadSurface(Sphere(2)), cyl2 = ReadSurface(Cylinder(2)),
         cyl1 = ReadSurface(Cylinder(1)), sph1 = ReadSurface(Sphere(1));
  ASSERT_TRUE(sph2 && cyl2 && cyl1 && sph1);
  const double around[3] = {0, 0, -1}, along[3] = {0, 1, 0};
  struct Case {
    const char *name;
    AG_SURFACE *A, *B;
    double kA, kB;
    const double *d;
    double fwd;
  };
  const Case cases[] = {
      {"sphere and cylinder of one radius: a tie", sph2.get(), cyl2.get(), -0.5, -0.5, around, 1},
      {"the same backwards", sph2.get(), cyl2.get(), -0.5, -0.5, around, -1},
      {"narrower cylinder", sph2.get(), cyl1.get(), -0.5, -1.0, around, 1},
      {"cylinder along its axis", sph2.get(), cyl2.get(), -0.5, 0.0, along, 1},
      {"sphere inside along the axis", sph1.get(), cyl2.get(), -1.0, 0.0, along, -1},
  };
  for (const Case &c : cases) {
    // Sphere: u = 0 (the x side of the quarter), v = 1 the equator, a knot.
    double uvA[2] = {0.0, 1.0}, uvB[2] = {0.0, 0.5};
    int code1 = 9, code2 = 9, status = 9;
    ag_ss_curv_cmp(c.d, c.fwd, 0, uvA, c.A, 0, uvB, c.B, &code1, &code2, &status);
    ASSERT_EQ(0, status) << c.name;
    const double s = c.fwd > 0 ? c.kB - c.kA : c.kB + c.kA;
    const int want = s <= -1e-6 ? 2 : s >= 1e-6 ? -2 : (c.fwd > 0 ? 3 : -3);
    EXPECT_EQ(want, code1) << c.name;
    // The sphere's point is on a knot line; its curvature is the same from
    // either side.
    EXPECT_EQ(want, code2) << c.name;
  }
}

}  // namespace

namespace {

/* ------------------------------------------------------------------------
 * The class slots that use the flags and the box
 * ------------------------------------------------------------------------ */

TEST(SrfClassSlots, CheckDerivesThePoleFlags) {
  SrfSpec sphere = Sphere(1);
  sphere.polev = 3;
  SrfPtr s = ReadSurface(sphere);
  ASSERT_TRUE(s);
  EXPECT_EQ(0, ag_check(s.get()));
  EXPECT_EQ(3, s->polev);
  // A wrong polev: 59, the stored value put back.
  s->polev = 1;
  EXPECT_EQ(59, ag_check(s.get()));
  EXPECT_EQ(1, s->polev);
  // A wrong poleu (the poles on the u sides after a transpose): 58, both
  // stored flags put back.
  s->polev = 3;
  ag_srf_transpose(s.get());
  ASSERT_EQ(3, s->poleu);
  s->poleu = 1;
  EXPECT_EQ(58, ag_check(s.get()));
  EXPECT_EQ(1, s->poleu);
  EXPECT_EQ(0, s->polev);
}

TEST(SrfClassSlots, CheckFindsCoincidentSidePointsAndFalseBezierTypes) {
  SrfSpec spec = GridSpec(3, 2, 2, {0, 1, 2}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.1 * i * j};
  });
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  EXPECT_EQ(0, ag_check(s.get()));
  // Two consecutive points of the bottom side on one another.
  ag_v_copy(s->node0->Pw, s->node0->unext->Pw, 3);
  EXPECT_EQ(50, ag_check(s.get()));
  // A Bezier type on two spans.
  SrfPtr t = ReadSurface(spec);
  t->stype = AG_BEZIER;
  EXPECT_EQ(52, ag_check(t.get()));
  EXPECT_EQ(AG_BEZIER, t->stype);
  SrfPtr one = ReadSurface(CubicPatchSpec());
  one->stype = AG_BEZIER01;
  EXPECT_EQ(0, ag_check(one.get()));
}

TEST(SrfClassSlots, BoxSlotMakesAMissingBox) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(s);
  ASSERT_EQ(nullptr, s->box);
  AG_MMBOX *box = ag_box(s.get());
  ASSERT_TRUE(box);
  EXPECT_EQ(box, s->box);
  EXPECT_DOUBLE_EQ(1.0, box->max[0]);
  EXPECT_DOUBLE_EQ(0.0, box->min[2]);
}

}  // namespace

namespace {

/* ------------------------------------------------------------------------
 * Boxes of the topology above surfaces
 * ------------------------------------------------------------------------ */

/* A face on a copy of the bicubic patch moved by T. */
AG_FACE *FaceAt(double tx, double ty, double tz) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  const double T[3] = {tx, ty, tz};
  ag_translate(s.get(), T);
  return ag_bld_face(nullptr, nullptr, nullptr, s.release(), 0, 0, nullptr);
}

TEST(SrfTopologyBoxes, FaceShellAndAssembly) {
  AG_FACE *f1 = FaceAt(0, 0, 0), *f2 = FaceAt(2, -1, 0.5);
  ASSERT_TRUE(f1 && f2);
  // The face box follows its surface after an edit.
  const double T[3] = {0, 0, 1};
  ag_translate(f1->srf, T);
  ag_srf_box(f1->srf);
  ag_face_box_from_srf(f1);
  ASSERT_TRUE(f1->box);
  EXPECT_DOUBLE_EQ(1.0, f1->box->min[2]);
  EXPECT_DOUBLE_EQ(2.0, f1->box->max[2]);
  ag_face_box_from_srf(f2);
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, f1);
  ASSERT_TRUE(sh);
  ag_sh_append_face(f2, &sh->f);
  ag_sh_box_faces(sh);
  const double lo[3] = {0, -1, 0.5}, hi[3] = {3, 1, 2};
  for (int c = 0; c < 3; c++) {
    EXPECT_DOUBLE_EQ(lo[c], sh->box->min[c]) << c;
    EXPECT_DOUBLE_EQ(hi[c], sh->box->max[c]) << c;
  }
  // An assembly of one part: its box slot unites the parts' first shells.
  AG_ASSEMBLY *asy = static_cast<AG_ASSEMBLY *>(ag_ob_new(AG_ID_ASSEMBLY));
  ASSERT_TRUE(asy);
  asy->part0 = ag_bld_part(nullptr, nullptr, asy, sh);
  ASSERT_TRUE(asy->part0);
  const AG_MMBOX *box = ag_box(asy);
  ASSERT_TRUE(box);
  for (int c = 0; c < 3; c++) {
    EXPECT_DOUBLE_EQ(lo[c], box->min[c]) << c;
    EXPECT_DOUBLE_EQ(hi[c], box->max[c]) << c;
  }
  ag_ob_delete_as(&asy);
  ag_face_box_from_srf(nullptr);
  ag_sh_box_faces(nullptr);
  ag_asy_set_box(nullptr);
}

TEST(SrfTopologyBoxes, LoopBoxAndOwners) {
  auto pedge = [](std::vector<double> a, std::vector<double> b) {
    return MakeCurve(2, {MakeLine(2, a, b, 0, 1)});
  };
  AG_TEDGE *a = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1,
                          pedge({0.25, 0.5}, {0.75, 0.1}), 0, nullptr);
  AG_TEDGE *b = ag_bld_te(a, nullptr, nullptr, nullptr, 0, 0, -1, 1,
                          pedge({0.75, 0.1}, {0.5, 0.9}), 0, nullptr);
  AG_TEDGE *c = ag_bld_te(a, nullptr, nullptr, nullptr, 0, 0, -1, 1,
                          pedge({0.5, 0.9}, {0.25, 0.5}), 0, nullptr);
  ASSERT_TRUE(a && b && c);
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, a);
  ASSERT_TRUE(bnd);
  a->owner = b->owner = c->owner = nullptr;
  ag_bnd_set_box(bnd);
  EXPECT_EQ(bnd, a->owner);
  EXPECT_EQ(bnd, b->owner);
  EXPECT_EQ(bnd, c->owner);
  ASSERT_TRUE(bnd->box);
  EXPECT_DOUBLE_EQ(0.25, bnd->box->min[0]);
  EXPECT_DOUBLE_EQ(0.1, bnd->box->min[1]);
  EXPECT_DOUBLE_EQ(0.75, bnd->box->max[0]);
  EXPECT_DOUBLE_EQ(0.9, bnd->box->max[1]);
  ag_db_bnd(&bnd);
  ag_bnd_set_box(nullptr);
}

}  // namespace
