// Tests of the NURBS surface mesh set-up: collapsed and closed sides, the
// iso-curve sizing of the grid within the options, the fast grid
// evaluation against the general evaluator, and whole meshes of NURBS
// spheres, tori and trimmed patches.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "af_test_util.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

struct Srf {
  AF_NURB_SRF s;
  std::vector<double> cv, ku, kv;
  bool owned = false; /* built by a library constructor into heap arrays */
  Srf() { memset(&s, 0, sizeof s); }
  ~Srf() {
    if (owned) {
      free(s.cv);
      free(s.knot[0]);
      free(s.knot[1]);
    }
  }
  void Bind(int is_rat, int ou, int ov, int nu, int nv) {
    s.dim = 3;
    s.is_rat = is_rat;
    s.order[0] = ou;
    s.order[1] = ov;
    s.cv_count[0] = nu;
    s.cv_count[1] = nv;
    s.cv = cv.data();
    s.knot[0] = ku.data();
    s.knot[1] = kv.data();
  }
};

std::vector<double> ClampedKnots(int spans, double length) {
  std::vector<double> k = {0, 0};
  for (int i = 0; i <= spans; i++) k.push_back(length * i / spans);
  k.push_back(length);
  k.push_back(length);
  return k;
}

/* A clamped bicubic over [0, lu] x [0, lv] with su x sv spans and heights
 * from f at the control points' Greville-like positions. */
void ClampedBicubic(Srf &f, int su, int sv, double lu, double lv, double (*z)(double, double)) {
  f.ku = ClampedKnots(su, lu);
  f.kv = ClampedKnots(sv, lv);
  const int nu = su + 3, nv = sv + 3;
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      const double x = lu * i / (nu - 1), y = lv * j / (nv - 1);
      f.cv.insert(f.cv.end(), {x, y, z(x / lu, y / lv)});
    }
  f.Bind(0, 4, 4, nu, nv);
}

double Wavy(double x, double y) { return 0.3 * sin(3 * x) * cos(2 * y) + 0.2 * x * y; }

/* A periodic cubic tube around z: closed and periodic in u. */
void PeriodicTube(Srf &f, int su) {
  for (int i = 0; i < su + 5; i++) f.ku.push_back(i - 2.0);
  f.kv = ClampedKnots(1, 1);
  for (int i = 0; i < su + 3; i++)
    for (int j = 0; j < 4; j++) {
      const double a = 2 * kPi * (i % su) / su;
      f.cv.insert(f.cv.end(), {2 * cos(a), 2 * sin(a), j / 3.0});
    }
  f.Bind(0, 4, 4, su + 3, 4);
}

/* The full NURBS sphere of a radius about the origin, into f. */
void FullSphere(Srf &f, double radius) {
  AF_SPHERE sp;
  memset(&sp, 0, sizeof sp);
  AF_IdentityXform(sp.placement);
  sp.radius = radius;
  sp.end_longitude = 2 * kPi;
  sp.start_latitude = -kPi / 2;
  sp.end_latitude = kPi / 2;
  ASSERT_EQ(0, AF_NurbSphere(&sp, &f.s));
  f.owned = true;
}

void FullTorus(Srf &f) {
  AF_TORUS t;
  AF_InitTorus(1.0, 3.0, &t);
  ASSERT_EQ(0, AF_NurbTorus(&t, &f.s));
  f.owned = true;
}

AF_MESH_OPTIONS Options(double angle_degrees) {
  AF_MESH_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.angle_unit = AF_ANGLE_DEGREES;
  o.angle = angle_degrees;
  o.rel_height = 0.5 * tan(angle_degrees * kPi / 180 / 4);
  return o;
}

struct Input {
  AF_MESH_PARAMS *p = nullptr;
  ~Input() { free(p); }
};

int StorePoint(AF_MESH *mesh, int i, int j, const double *P, const double *N) {
  auto *out = reinterpret_cast<std::vector<std::array<double, 8>> *>(mesh);
  out->push_back({(double)i, (double)j, P[0], P[1], P[2], N[0], N[1], N[2]});
  return 0;
}

}  // namespace

TEST(MeshNurb, GridEvaluationMatchesTheGeneralEvaluator) {
  Srf patch, sphere, torus, tube;
  ClampedBicubic(patch, 20, 20, 2, 1, Wavy);
  FullSphere(sphere, 2);
  FullTorus(torus);
  PeriodicTube(tube, 7);
  const AF_NURB_SRF *surfaces[] = {&patch.s, &sphere.s, &torus.s, &tube.s};
  for (const AF_NURB_SRF *s : surfaces) {
    double u0, u1, v0, v1;
    AF_GetNurbSrfDomain(s, 0, &u0, &u1);
    AF_GetNurbSrfDomain(s, 1, &v0, &v1);
    /* Grid values at and between knots. */
    std::vector<double> gu, gv;
    for (int i = 0; i <= 13; i++) gu.push_back(i == 13 ? u1 : u0 + (u1 - u0) * i / 13);
    for (int j = 0; j <= 6; j++) gv.push_back(j == 6 ? v1 : v0 + (v1 - v0) * j / 6);
    const int counts[2] = {(int)gu.size(), (int)gv.size()};
    double *grid[2] = {gu.data(), gv.data()};
    std::vector<std::array<double, 8>> got;
    ASSERT_EQ(0, AF_MeshNurbSrfEvaluateGrid((void *)s, counts, grid, reinterpret_cast<AF_MESH *>(&got),
                                            StorePoint));
    ASSERT_EQ(gu.size() * gv.size(), got.size());
    for (const auto &g : got) {
      const int i = (int)g[0], j = (int)g[1];
      const int last_u = i == counts[0] - 1, last_v = j == counts[1] - 1;
      const int quadrant = last_u ? (last_v ? 3 : 2) : (last_v ? 4 : 1);
      double P[3], N[3];
      int hint[2] = {0, 0};
      AF_EvNurbSrfNormal(s, hint, gu[i], gv[j], quadrant, P, nullptr, nullptr, N);
      for (int d = 0; d < 3; d++) {
        ASSERT_NEAR(P[d], g[2 + d], 1e-12) << i << "," << j;
        ASSERT_NEAR(N[d], g[5 + d], 1e-9) << i << "," << j;
      }
    }
  }
}

TEST(MeshNurb, SidesAndSeamsAreDetected) {
  Srf sphere, tube;
  FullSphere(sphere, 1);
  PeriodicTube(tube, 6);
  const AF_MESH_OPTIONS o = Options(10);
  {
    Input in;
    ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&sphere.s, 0, 0, 0, 0, &o, &in.p));
    EXPECT_EQ(1, in.p->closed[0]);
    EXPECT_EQ(0, in.p->closed[1]);
    EXPECT_EQ(0, in.p->singular[AF_MESH_E] + in.p->singular[AF_MESH_W]);
    EXPECT_EQ(1, in.p->singular[AF_MESH_N]);
    EXPECT_EQ(1, in.p->singular[AF_MESH_S]);
    EXPECT_EQ(&sphere.s, in.p->user_data);
    EXPECT_EQ(AF_MeshNurbSrfEvaluator, in.p->evaluate);
  }
  {
    /* A sub-range of v that leaves out the south pole keeps the north. */
    double v0, v1;
    AF_GetNurbSrfDomain(&sphere.s, 1, &v0, &v1);
    Input in;
    ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&sphere.s, 0, 0, v0 + 0.1, v1, &o, &in.p));
    EXPECT_EQ(0, in.p->singular[AF_MESH_S]);
    EXPECT_EQ(1, in.p->singular[AF_MESH_N]);
    EXPECT_EQ(v0 + 0.1, in.p->grid[1][0]);
    EXPECT_EQ(v1, in.p->grid[1][in.p->grid_count[1] - 1]);
  }
  double u0, u1;
  AF_GetNurbSrfDomain(&tube.s, 0, &u0, &u1);
  {
    Input in;
    ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&tube.s, 0, 0, 0, 0, &o, &in.p));
    EXPECT_EQ(2, in.p->closed[0]);
  }
  {
    Input in;
    ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&tube.s, u0 + 0.5, u1, 0, 0, &o, &in.p));
    EXPECT_EQ(0, in.p->closed[0]);
    EXPECT_EQ(u0 + 0.5, in.p->grid[0][0]);
  }
}

TEST(MeshNurb, CollapsedUSidesMoveTheVSamplesInward) {
  Srf sphere;
  FullSphere(sphere, 1);
  ASSERT_EQ(0, AF_TransposeNurbSrf(&sphere.s)); /* poles now at u min and u max */
  const AF_MESH_OPTIONS o = Options(10);
  Input in;
  ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&sphere.s, 0, 0, 0, 0, &o, &in.p));
  ASSERT_EQ(1, in.p->singular[AF_MESH_E]);
  ASSERT_EQ(1, in.p->singular[AF_MESH_W]);
  double u0, u1;
  AF_GetNurbSrfDomain(&sphere.s, 0, &u0, &u1);
  const double d = (u1 - u0) / 4;
  /* The kept v iso-curve is the one at one of the three inward samples. */
  const int n = sphere.s.cv_count[1], cvdim = 4;
  bool matched = false;
  for (double u : {u0 + d, 0.5 * (u0 + u1), u1 - d}) {
    std::vector<double> cvs((size_t)n * cvdim);
    AF_EvNurbSrfIsoCvs(&sphere.s, 1, u, 0, n - 1, cvs.data());
    matched |= memcmp(cvs.data(), in.p->iso_cv[1], cvs.size() * sizeof(double)) == 0;
  }
  EXPECT_TRUE(matched);
  /* The longest of the three is the equator, measured by its polyline. */
  EXPECT_LE(in.p->length[1], 2 * kPi);
  EXPECT_GT(in.p->length[1], 0.99 * 2 * kPi);
}

TEST(MeshNurb, OptionsShapeTheGridAndTolerances) {
  Srf thin;
  ClampedBicubic(thin, 40, 1, 100, 1, Wavy);
  struct Case {
    const char *name;
    AF_MESH_OPTIONS o;
  };
  AF_MESH_OPTIONS base = Options(5);
  std::vector<Case> cases;
  cases.push_back({"max_triangles 2000", base});
  cases.back().o.max_triangles = 2000;
  cases.push_back({"aspect 1.2 acts as sqrt 2", base});
  cases.back().o.aspect = 1.2;
  cases.push_back({"aspect 0.5 sets no limit", base});
  cases.back().o.aspect = 0.5;
  cases.push_back({"uniform", base});
  cases.back().o.uniform = 1;
  cases.push_back({"min_cells 500", base});
  cases.back().o.min_cells = 500;
  for (const Case &c : cases) {
    Input in;
    ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&thin.s, 0, 0, 0, 0, &c.o, &in.p)) << c.name;
    const int nu = in.p->grid_count[0] - 1, nv = in.p->grid_count[1] - 1;
    const double su = in.p->length[0] / nu, sv = in.p->length[1] / nv;
    for (int d = 0; d < 2; d++)
      for (int k = 0; k + 1 < in.p->grid_count[d]; k++) ASSERT_LT(in.p->grid[d][k], in.p->grid[d][k + 1]) << c.name;
    if (c.o.max_triangles) {
      EXPECT_LE(nu * nv, 1000) << c.name;
      EXPECT_EQ(1000, in.p->cell_limit) << c.name;
    }
    if (c.o.aspect >= 1.0) {
      EXPECT_LE(std::max(su, sv) / std::min(su, sv), sqrt(2.0) * 1.0001) << c.name;
    }
    if (c.o.aspect == 0.5) {
      EXPECT_GT(su / sv, 2.0) << c.name << " (the grid follows the curves alone)";
    }
    if (c.o.min_cells) {
      EXPECT_GE(nu * nv, 500) << c.name;
    }
    EXPECT_EQ(c.o.uniform ? 1 : 0, in.p->pass_limit) << c.name;
    EXPECT_NEAR(cos(5 * kPi / 180), in.p->cos_tol, 1e-15) << c.name;
    EXPECT_EQ(c.o.rel_height, in.p->rel_height_tol) << c.name;
    EXPECT_EQ(0.0, in.p->height_tol) << c.name;
  }
  /* 100 grads is 90 degrees: no angle tolerance below a right angle. */
  for (int unit : {AF_ANGLE_GRADS, AF_ANGLE_DEGREES}) {
    AF_MESH_OPTIONS o = base;
    o.angle_unit = unit;
    o.angle = unit == AF_ANGLE_GRADS ? 100 : 90;
    Input in;
    ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&thin.s, 0, 0, 0, 0, &o, &in.p));
    EXPECT_EQ(0.0, in.p->cos_tol) << unit;
  }
}

TEST(MeshNurb, DegenerateIsoCurvesGetAnEvenGrid) {
  Srf point;
  ClampedBicubic(point, 3, 3, 1, 1, Wavy);
  for (size_t i = 0; i < point.cv.size(); i++) point.cv[i] = 1.5; /* every control point one point */
  AF_MESH_OPTIONS o = Options(10);
  o.min_cells = 12;
  Input in;
  ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(&point.s, 0, 0, 0, 0, &o, &in.p));
  for (int d = 0; d < 2; d++) {
    const int n = in.p->grid_count[d] - 1;
    EXPECT_GE(n, 3) << d;
    for (int k = 0; k <= n; k++) EXPECT_NEAR((double)k / n, in.p->grid[d][k], 1e-15) << d << " " << k;
  }
}

TEST(MeshNurb, ChecksAndFailedAllocations) {
  MessageCapture cap;
  Srf patch;
  ClampedBicubic(patch, 6, 6, 1, 1, Wavy);
  const AF_MESH_OPTIONS o = Options(10);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshNurbSrf(&patch.s, 0, 0, 0, 0, &o, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!ppInput)) failed", cap.Last());
  EXPECT_EQ("Mesh.cpp", BaseName(cap.messages().back().file));
  EXPECT_TRUE(SucceedsOnceAllocationsSuffice(400, 1, [&](long budget) {
    Input in;
    int r;
    {
      AllocBudget limit(budget);
      r = AF_MeshNurbSrf(&patch.s, 0, 0, 0, 0, &o, &in.p);
    }
    EXPECT_EQ(r == AF_SUCCESS, in.p != nullptr) << budget;
    return r;
  }));
}

TEST(MeshNurb, NurbsSphereAndTorusMeshWatertightOnTheSurface) {
  Srf sphere, torus;
  FullSphere(sphere, 2);
  FullTorus(torus);
  for (const AF_NURB_SRF *s : {&sphere.s, &torus.s}) {
    const AF_MESH_OPTIONS o = Options(8);
    Input in;
    ASSERT_EQ(AF_SUCCESS, AF_MeshNurbSrf(s, 0, 0, 0, 0, &o, &in.p));
    AF_MESH *m = nullptr;
    ASSERT_EQ(0, AF_MeshSurface(in.p, &m));
    ASSERT_EQ(AF_SUCCESS, AF_CleanMesh(&m));
    int open = 0;
    for (const auto &e : PointEdgeUse(m)) open += e.second != 2;
    EXPECT_EQ(0, open);
    for (int i = 1; i < m->vtx_count; i++) {
      double P[3], N[3];
      int hint[2] = {0, 0};
      AF_EvNurbSrfNormal(s, hint, m->vtx[i].u, m->vtx[i].v, 1, P, nullptr, nullptr, N);
      ASSERT_LT(Dist(P, Pt(m, i)), 1e-9) << i;
    }
    AF_DestroyMesh(&m);
  }
}

TEST(MeshNurb, DegenerateSpansDoNotDriveRefinement) {
  // A bicubic cut a rounding step off its inner knot keeps a span of 1e-16
  // of its domain beside a full one; normals read inside that span are
  // noise.  It must mesh as the same surface cut exactly at the knot.
  struct Case {
    const char *name;
    double cut;
    int keep;       // AF_TrimNurb side: 1 keeps what follows the cut
    int transpose;  // the degenerate span in v instead of u
  } cases[] = {
      {"first span in u", 0.5 - 3e-16, 1, 0},
      {"last span in u", 0.5 + 3e-16, -1, 0},
      {"first span in v", 0.5 - 3e-16, 1, 1},
  };
  for (const Case &c : cases) {
    int triangles[2];
    for (int exact = 0; exact < 2; exact++) {
      Srf f;
      ClampedBicubic(f, 2, 3, 1.0, 1.0, Wavy);
      AF_NURB rows;  // the net as a curve in u whose points are rows of cvs
      AF_InitNurb(3 * f.s.cv_count[1], 0, 4, f.s.cv_count[0], f.s.cv, f.s.knot[0], &rows);
      ASSERT_EQ(0, AF_TrimNurb(exact ? 0.5 : c.cut, c.keep, &rows)) << c.name;
      f.s.cv = rows.cv, f.s.knot[0] = rows.knot, f.s.cv_count[0] = rows.cv_count;
      double u0, u1;
      AF_GetNurbSrfDomain(&f.s, 0, &u0, &u1);
      const double *k = f.s.knot[0];
      const double edge = c.keep > 0 ? k[3] - k[2] : k[f.s.cv_count[0] - 1] - k[f.s.cv_count[0] - 2];
      if (!exact) {
        ASSERT_LT(edge, AF_SPAN_TOLERANCE * (u1 - u0)) << c.name;  // the case is what it claims
      }
      if (c.transpose) {
        ASSERT_EQ(0, AF_TransposeNurbSrf(&f.s)) << c.name;
      }
      triangles[exact] = NurbSrfTriangles(f.s, Options(10));
    }
    ASSERT_GT(triangles[1], 0) << c.name;
    EXPECT_NEAR(triangles[1], triangles[0], 4) << c.name;
  }
}
