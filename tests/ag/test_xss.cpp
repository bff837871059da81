/* test_xss.cpp: surface/surface intersection in closed form: the engine's
 * point records and pair class, the relation classifiers (every sign
 * checked with both surface orders), coincidence of analytic surfaces,
 * the circle and line solvers against exact geometry, and the segment,
 * vertex and side-code services of the three-curve driver. */
#include <gtest/gtest.h>
#include <math.h>

#include <type_traits>
#include <vector>

#include "analytic_fixtures.h"
#include "ag_o_ring.h"
#include "topo_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* A square patch in the plane z = h over [x0, x1] x [y0, y1]. */
SrfSpec Square(double x0, double x1, double y0, double y1, double h, int flip = 0) {
  const double P00[3] = {x0, y0, h}, P10[3] = {x1, y0, h}, P01[3] = {x0, y1, h},
               P11[3] = {x1, y1, h};
  return flip ? QuadSpec(P00, P01, P10, P11, AG_SRF_PLANE) : QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE);
}

/* Records of the kinds the classifiers read, filled directly. */
AG_SPH_DATA Sph(double x, double y, double z, double r, int sense = 1) {
  AG_SPH_DATA s{};
  ag_v_set3(s.centre, x, y, z);
  ag_v_set3(s.axis, 0, 0, 1);
  s.radius = r;
  s.sense = sense;
  return s;
}

/* A cylinder along +z (or the given unit axis) from base C0. */
AG_CYL_DATA Cyl(double x, double y, double z, double r, double h, int sense = 1,
                const double *axis = nullptr) {
  AG_CYL_DATA c{};
  ag_v_set3(c.C0, x, y, z);
  if (axis)
    ag_v_copy(axis, c.axis, 3);
  else
    ag_v_set3(c.axis, 0, 0, 1);
  ag_v_add_s(c.C0, h, c.axis, c.C1, 3);
  c.radius = r;
  c.height = h;
  c.sense = sense;
  return c;
}

AG_PLN_DATA Pln(const double *O, const double *n) {
  AG_PLN_DATA p{};
  ag_v_copy(O, p.origin, 3);
  ag_v_copy(n, p.normal, 3);
  return p;
}

/* The largest residual on the surface over dense samples of the curve. */
double WorstOff(AG_CURVE *crv, AG_SURFACE *s) {
  double dom[2], worst = 0;
  ag_crv_domain(crv, dom);
  for (int k = 0; k <= 256; k++) {
    double P[3];
    ag_eval_crv_pt(dom[0] + (dom[1] - dom[0]) * k / 256.0, crv, P);
    worst = fmax(worst, Residual(s, P));
  }
  return worst;
}

/* The unit tangent of the curve at the middle of its domain and the point
 * there. */
void MidTangent(AG_CURVE *crv, double *P, double *T) {
  double dom[2];
  ag_crv_domain(crv, dom);
  ag_eval_crv_d1(0.5 * (dom[0] + dom[1]), crv, P, T);
  ag_v_unit(T, 3);
}

/* The normal of a surface at the point nearest P. */
void NormalAt(AG_SURFACE *s, const double *P, double *N) {
  double uv[2], Q[3];
  ag_pt_srf_param(s, P, 0, uv);
  ag_eval_srf_nrm_d1(uv[0], uv[1], s, Q, N);
}

/* The orientation every solver promises: along N_B x N_A. */
double RunSign(const Pair &p, AG_CURVE *crv) {
  double P[3], T[3], NA[3], NB[3], c[3];
  MidTangent(crv, P, T);
  NormalAt(p.a.get(), P, NA);
  NormalAt(p.b.get(), P, NB);
  ag_v_cross(NB, NA, c);
  return ag_v_dot(c, T, 3);
}

}  // namespace

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */

TEST(XssRecords, EmptyAndFilledPointRecords) {
  AG_SSX_PT *ring = nullptr;
  AG_SSX_PT *e = ag_ssx_pt_append(&ring);
  ASSERT_TRUE(e);
  EXPECT_EQ(ring, e);
  EXPECT_EQ(e->tag, 0);
  EXPECT_EQ(e->index, -1);
  EXPECT_EQ(e->offset, -1.0);
  EXPECT_EQ(e->boxA, nullptr);
  const double P[3] = {0, 0, 0}, Q[3] = {0, 0, 0.25}, D1[3] = {0, 0, 1}, D2[3] = {0, 0, -1};
  const double uvA[2] = {0.1, 0.2}, uvB[2] = {0.3, 0.4};
  AG_SSX_PT *f = ag_bld_ssx_pt_data(ring, 7, 3, P, Q, D1, D2, uvA, uvB, nullptr, nullptr);
  ASSERT_TRUE(f);
  EXPECT_EQ(ring->prev, f);  // linked at the ring's end
  EXPECT_EQ(f->same_dir, 0);
  EXPECT_DOUBLE_EQ(f->offset, 0.25);
  // The copy takes everything but the tag, boxes made on both sides.
  ASSERT_EQ(ag_ssx_pt_copy(f, e), 1);
  EXPECT_EQ(e->tag, 0);
  EXPECT_EQ(e->index, 3);
  ASSERT_TRUE(e->boxA && e->boxB && f->boxA);
  EXPECT_EQ(e->boxB->min[0], 0.3);
  EXPECT_EQ(e->boxB->max[1], 0.4);
  ag_db_sbx_ring(&ring);  // boxes and records; LeakSanitizer sees any left
  EXPECT_EQ(ring, nullptr);
}

TEST(XssRecords, RefptKeepsTheDistancePassed) {
  const double Va[3] = {0, 0, 0}, Vb[3] = {0, 0, 1};
  AG_XSS_REFPT *r = ag_bld_xss_refpt(nullptr, 1, Va, Vb, nullptr, nullptr, 0.125, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dist, 0.125);
  ag_db_xss_refpts(&r);
}

TEST(XssRecords, PairClassTableBothOrders) {
  struct Row {
    SrfSpec a, b;
    int mode;
  };
  const SrfSpec pln = Square(-1, 1, -1, 1, 0), cyl = CylinderSpec(1, 2), cne = ConeSpec(1, 2, 1),
                sph = SphereSpec(1), tor = TorusSpec(3, 1), gen = CubicPatchSpec();
  const std::vector<Row> rows = {
      {tor, pln, 0}, {tor, tor, 0}, {tor, cyl, 0}, {tor, cne, 0}, {tor, sph, 0},
      {sph, sph, 0}, {sph, cyl, 0}, {sph, cne, 0}, {sph, pln, 0}, {cyl, cyl, 0},
      {cyl, cne, 0}, {cne, cne, 0}, {pln, pln, -1}, {pln, cyl, -1}, {pln, cne, -1},
      {gen, sph, -1}, {gen, gen, -1},
  };
  for (size_t i = 0; i < rows.size(); i++) {
    for (int order = 0; order < 2; order++) {
      SrfPtr a = ReadSurface(order ? rows[i].b : rows[i].a);
      SrfPtr b = ReadSurface(order ? rows[i].a : rows[i].b);
      ASSERT_TRUE(a && b);
      AG_SSX_WORK w{};
      w.srfA = a.get();
      w.srfB = b.get();
      AG_SSX_PCLASS *pc = ag_ssx_pair_class(&w);
      ASSERT_TRUE(pc);
      EXPECT_EQ(pc->mode, rows[i].mode) << "row " << i << " order " << order;
      EXPECT_EQ(pc->pts, nullptr);
      EXPECT_EQ(ag_ssx_pair_class(&w), pc);  // made once
      ag_db_xss_segs(&w);
      EXPECT_EQ(w.pclass, nullptr);
    }
  }
}

TEST(XssRecords, WorkRecordReleaseFreesEveryRing) {
  AG_SSX_WORK w{};
  auto ring_of = [](auto *type) {
    typedef std::remove_pointer_t<decltype(type)> T;
    T *r = (T *)ag_mem_zalloc(sizeof(T));
    r->next = r->prev = r;
    return r;
  };
  auto plain = [&]() { return ring_of((AG_XSS_RNODE *)nullptr); };
  for (int k = 0; k < 2; k++) {
    AG_SBX_PATCH *p = (AG_SBX_PATCH *)ag_mem_zalloc(sizeof(AG_SBX_PATCH));
    ag_ring_link(p, w.patches, (AG_SBX_PATCH *)nullptr);
    if (!w.patches) w.patches = p;
    for (int j = 0; j < 2; j++) {
      AG_SBX_PAIR *q = (AG_SBX_PAIR *)ag_mem_zalloc(sizeof(AG_SBX_PAIR));
      ag_ring_link(q, p->pairs, (AG_SBX_PAIR *)nullptr);
      if (!p->pairs) p->pairs = q;
      q->ends = ring_of((AG_SSX_END *)nullptr);
      q->ring3 = plain();
      q->bpts = ring_of((AG_SSX_PNODE *)nullptr);
      q->ring5 = plain();
      ag_ssx_pt_append(&q->contacts);
      ag_ssx_patch_box(q->contacts);
    }
  }
  w.ends = ring_of((AG_SSX_END *)nullptr);
  w.pclass = (AG_SSX_PCLASS *)ag_mem_zalloc(sizeof(AG_SSX_PCLASS));
  ag_ssx_pt_add_to(w.pclass);
  ag_db_xss_segs(&w);  // LeakSanitizer reports anything left behind
  EXPECT_EQ(w.patches, nullptr);
  EXPECT_EQ(w.ends, nullptr);
  EXPECT_EQ(w.pclass, nullptr);
  ag_db_xss_segs(nullptr);
}

/* ------------------------------------------------------------------------
 * Relation classifiers
 * ------------------------------------------------------------------------ */

TEST(XssRel, SphereSphereTableBothOrders) {
  struct Row {
    double rA, rB, d;
    int code;
    double at;  // touching point or circle centre on the x axis
    double radius;
  };
  const std::vector<Row> rows = {
      {2, 1, 3.0, 3, 2.0, 0},
      {2, 1, 2.5, 5, 1.85, sqrt(4 - 1.85 * 1.85)},
      {2, 1, 1.0, 2, 2.0, 0},  // the smaller sphere touches inside
      {2, 1, 0.5, 0, 0, 0},    // nested
      {2, 1, 3.5, 1, 0, 0},    // apart
      {1, 1 + 5e-7, 0.0, 4, 0, 0},
  };
  for (const Row &r : rows) {
    for (int order = 0; order < 2; order++) {
      // Order 1 exchanges the spheres; the geometry must not move.
      AG_SPH_DATA a = Sph(0, 0, 0, r.rA), b = Sph(r.d, 0, 0, r.rB);
      if (order) std::swap(a, b);
      double dist = -1, c[3] = {0, 0, 0}, ax[3] = {0, 0, 0}, rad = 0;
      int kA = 0, kB = 0;
      const int code = ag_sph_sph_rel(nullptr, nullptr, &a, &b, 1e-6, &dist, c, ax, &rad, &kA, &kB);
      ASSERT_EQ(code, r.code) << r.d << " order " << order;
      if (code == 2 || code == 3 || code == 5) {
        EXPECT_NEAR(c[0], r.at, 1e-12);
      }
      if (code == 5) {
        EXPECT_NEAR(rad, r.radius, 1e-12);
        // The circle runs along N_B x N_A: its axis is the unit vector from
        // A's centre to B's, negated for outward spheres.
        EXPECT_NEAR(ax[0], order ? 1.0 : -1.0, 1e-15);
        EXPECT_EQ(kA, 1);  // across the spheres' axes, clear of their poles
        EXPECT_EQ(kB, 1);
      }
    }
  }
}

TEST(XssRel, SpherePlaneTouchAndMiss) {
  const AG_SPH_DATA s = Sph(0, 0, 0, 1);
  const double n[3] = {0, 0, 1};
  struct Row {
    double h;
    int code;
  } rows[] = {{1 + 5e-7, 4}, {1 + 2e-6, 0}, {-1 - 5e-7, 4}, {0.5, 2}, {-3, 0}};
  for (const Row &r : rows) {
    const double O[3] = {0, 0, r.h};
    const AG_PLN_DATA p = Pln(O, n);
    double c[3], rad = -1;
    EXPECT_EQ(ag_sph_pln_rel(nullptr, nullptr, &p, &s, 1e-6, c, &rad), r.code) << r.h;
    EXPECT_NEAR(c[2], r.h, 1e-15);
    if (r.code == 2) {
      EXPECT_NEAR(rad, sqrt(0.75), 1e-15);
    }
  }
  // A plane holding the sphere's axis cuts a meridian; a tilted one a
  // general circle.
  const double O[3] = {0, 0, 0}, nx[3] = {1, 0, 0}, nt[3] = {0.6, 0, 0.8};
  double c[3], rad;
  const AG_PLN_DATA px = Pln(O, nx), pt = Pln(O, nt);
  EXPECT_EQ(ag_sph_pln_rel(nullptr, nullptr, &px, &s, 1e-6, c, &rad), 3);
  EXPECT_EQ(ag_sph_pln_rel(nullptr, nullptr, &pt, &s, 1e-6, c, &rad), 1);
  // A plane through the centre tilted from the equator by a radians: its
  // circle leaves the equator by r sin a, so it is a parallel (its
  // parameter line) only while that stays within the tolerance, however
  // far inside the half-degree angular tolerance the tilt is.
  struct Tilt {
    double r, a;
    int code;
  } tilts[] = {{1, 0, 2}, {1, 9e-7, 2}, {1, 1.1e-6, 1}, {1, 1e-4, 1},
               {4, 2e-7, 2}, {4, 3e-7, 1}, {4, 1.745e-4, 1}};
  for (const Tilt &t : tilts) {
    const AG_SPH_DATA st = Sph(0, 0, 0, t.r);
    const double nn[3] = {sin(t.a), 0, cos(t.a)};
    const AG_PLN_DATA pl = Pln(O, nn);
    EXPECT_EQ(ag_sph_pln_rel(nullptr, nullptr, &pl, &st, 1e-6, c, &rad), t.code)
        << t.r << " " << t.a;
  }
}

/* The cylinder's outward (sense +1) or inward normal at X. */
void CylN(const AG_CYL_DATA &c, const double *X, double *N) {
  double F[3];
  ag_v_add_s(c.C0, ag_v_dot_diff(X, c.C0, c.axis, 3), c.axis, F, 3);
  ag_v_sub(X, F, N, 3);
  ag_v_unit(N, 3);
  ag_v_scale(c.sense, N, N, 3);
}

TEST(XssRel, CylinderPairsBothOrdersAndSenses) {
  struct Row {
    double rA, rB, d;
    int senseB;
    int code;
  };
  const std::vector<Row> rows = {
      {1, 1, 2.0, 1, 4},    {1, 1, 2.0, -1, 3},  // outer tangency by the senses
      {1, 2, 1.0, 1, 3},    {1, 2, 1.0, -1, 4},  // inner tangency
      {1, 1, 1.5, 1, 5},    {1, 1, 1.5, -1, 5},  // two lines
      {1, 1, 0.0, 1, 6},    {1, 1.5, 0.0, 1, 0},  // coaxial
      {1, 1, 2.5, 1, 0},
  };
  for (const Row &r : rows) {
    for (int order = 0; order < 2; order++) {
      AG_CYL_DATA a = Cyl(0, 0, 0, r.rA, 4), b = Cyl(r.d, 0, 1, r.rB, 4, r.senseB);
      if (order) std::swap(a, b);
      double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], pt[3], dist = -1;
      const int code =
          ag_cyl_cyl_rel(nullptr, nullptr, &a, &b, 1e-6, s1, e1, d1, s2, e2, d2, pt, &dist);
      ASSERT_EQ(code, r.code) << r.d << " sense " << r.senseB << " order " << order;
      if (code == 6) {
        EXPECT_LT(dist, 1e-6);
      }
      if (code != 5) continue;
      // Both lines lie on both cylinders over the common length, run
      // opposite ways, each along N_B x N_A.
      EXPECT_NEAR(ag_v_dot(d1, d2, 3), -1.0, 1e-15);
      const double *S[2] = {s1, s2}, *E[2] = {e1, e2}, *D[2] = {d1, d2};
      for (int k = 0; k < 2; k++) {
        EXPECT_NEAR(hypot(S[k][0], S[k][1]), r.rA, 1e-12);
        EXPECT_NEAR(hypot(E[k][0] - r.d, E[k][1]), r.rB, 1e-12);
        EXPECT_NEAR(fabs(E[k][2] - S[k][2]), 3.0, 1e-12);
        double NA[3], NB[3], c[3];
        CylN(a, S[k], NA);
        CylN(b, S[k], NB);
        ag_v_cross(NB, NA, c);
        EXPECT_GT(ag_v_dot(c, D[k], 3), 0.0);
      }
    }
  }
  // Crossing axes: a general curve, or a touching point when they just meet.
  const double ax[3] = {1, 0, 0};
  AG_CYL_DATA a = Cyl(0, 0, 0, 1, 4), b = Cyl(-2, 0, 2, 1, 4, 1, ax);
  double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], pt[3], dist;
  EXPECT_EQ(ag_cyl_cyl_rel(nullptr, nullptr, &a, &b, 1e-6, s1, e1, d1, s2, e2, d2, pt, &dist), 1);
  b = Cyl(-2, 2, 2, 1, 4, 1, ax);
  EXPECT_EQ(ag_cyl_cyl_rel(nullptr, nullptr, &a, &b, 1e-6, s1, e1, d1, s2, e2, d2, pt, &dist), 2);
  EXPECT_NEAR(pt[1], 1.0, 1e-12);
}

TEST(XssRel, SphereOnCylinderAxis) {
  struct Row {
    double R;
    int senseS, code;
  } rows[] = {{1, 1, 3}, {1, -1, 4}, {2, 1, 7}, {2, -1, 7}, {0.5, 1, 0}, {6, 1, 0}};
  const AG_CYL_DATA c = Cyl(0, 0, 0, 1, 10);
  for (const Row &r : rows) {
    const AG_SPH_DATA s = Sph(0, 0, 5, r.R, r.senseS);
    double c1[3] = {0, 0, 0}, c2[3] = {0, 0, 0}, pt[3];
    EXPECT_EQ(ag_sph_cyl_rel(nullptr, nullptr, &c, &s, 1e-6, c1, c2, pt), r.code) << r.R;
    if (r.code == 7) {
      const double up = r.senseS == 1 ? 1 : -1;
      EXPECT_NEAR(c1[2], 5 + up * sqrt(3.0), 1e-12);
      EXPECT_NEAR(c2[2], 5 - up * sqrt(3.0), 1e-12);
    }
  }
  // Off the axis: touching from outside, or a general curve.
  double c1[3], c2[3], pt[3];
  AG_SPH_DATA s = Sph(3, 0, 5, 2);
  EXPECT_EQ(ag_sph_cyl_rel(nullptr, nullptr, &c, &s, 1e-6, c1, c2, pt), 2);
  EXPECT_NEAR(pt[0], 1.0, 1e-12);
  s = Sph(2, 0, 5, 2);
  EXPECT_EQ(ag_sph_cyl_rel(nullptr, nullptr, &c, &s, 1e-6, c1, c2, pt), 1);
}

TEST(XssRel, ConePlaneCases) {
  AG_CNE_DATA k{};
  ag_v_set3(k.C1, 0, 0, 0);  // apex
  ag_v_set3(k.C2, 0, 0, 1);
  ag_v_set3(k.axis, 0, 0, 1);
  k.r1 = 0;
  k.r2 = 1;
  k.height = 1;
  k.sense = 1;
  const double r2 = sqrt(0.5);
  struct Row {
    double O[3], n[3];
    int code;
  } rows[] = {
      {{0, 0, 0}, {1, 0, 0}, 7},          // through the axis: two generators
      {{0, 0, 0.25}, {-r2, 0, r2}, 3},    // along a generator: parabola
      {{0, 0, 0}, {0, 0, 1}, 8},          // across the axis at the apex
      {{0, 0, 0.5}, {0, 0, 1}, 2},        // a circle
      {{0, 0, 0.5}, {0.2, 0, 0.98}, 1},   // an ellipse
      {{0.5, 0, 0}, {1, 0, 0}, 4},        // parallel to the axis: hyperbola
      {{0, 0, 2}, {0, 0, 1}, 0},
  };
  for (const Row &r : rows) {
    double n[3];
    ag_v_copy(r.n, n, 3);
    ag_v_unit(n, 3);
    const AG_PLN_DATA p = Pln(r.O, n);
    double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], pt[3];
    const int code = ag_cne_pln_rel(nullptr, nullptr, &p, &k, 1e-6, s1, e1, d1, s2, e2, d2, pt);
    EXPECT_EQ(code, r.code) << r.n[0] << " " << r.n[2];
    if (code == 7) {
      // Both lines are generators: from the rim to the apex and back out.
      EXPECT_NEAR(ag_v_len(e1, 3), 0.0, 1e-12);
      EXPECT_NEAR(ag_v_len(s2, 3), 0.0, 1e-12);
      EXPECT_NEAR(fabs(s1[1]), 1.0, 1e-12);
    }
  }
}

TEST(XssRel, CylinderPlaneAndEndCircles) {
  const AG_CYL_DATA c = Cyl(0, 0, 0, 1, 2);
  struct Row {
    double O[3], n[3];
    int code;
  } rows[] = {
      {{0.5, 0, 0}, {1, 0, 0}, 5}, {{1, 0, 0}, {1, 0, 0}, 3}, {{-1, 0, 0}, {1, 0, 0}, 4},
      {{0, 0, 1}, {0, 0, 1}, 2},   {{0, 0, 1}, {0.6, 0, 0.8}, 1}, {{3, 0, 0}, {1, 0, 0}, 0},
  };
  for (const Row &r : rows) {
    const AG_PLN_DATA p = Pln(r.O, r.n);
    double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], cen[3];
    const int code = ag_cyl_pln_rel(nullptr, nullptr, &p, &c, 1e-6, s1, e1, d1, s2, e2, d2, cen);
    EXPECT_EQ(code, r.code) << r.O[0];
    if (code == 5) {
      EXPECT_NEAR(fabs(s1[1]), sqrt(0.75), 1e-12);
      EXPECT_NEAR(ag_v_dot(d1, d2, 3), -1.0, 1e-15);
    }
  }
  // An end circle: parallel above, crossing, touching, missing below.
  const double C[3] = {0, 0, 0}, a[3] = {0, 0, 1}, P[3] = {0, 0, -1}, nz[3] = {0, 0, 1};
  const double nx[3] = {1, 0, 0}, Px[3] = {1, 0, 0}, Pm[3] = {2, 0, 0};
  double pts[6];
  EXPECT_EQ(ag_cne_circ_pln_rel(C, a, 1, P, nz, 1e-6, AG_SIN_HALF_DEG, pts), 1);
  EXPECT_EQ(ag_cne_circ_pln_rel(C, a, 1, C, nx, 1e-6, AG_SIN_HALF_DEG, pts), 5);
  EXPECT_EQ(ag_cne_circ_pln_rel(C, a, 1, Px, nx, 1e-6, AG_SIN_HALF_DEG, pts), 6);
  EXPECT_EQ(pts[0], pts[3]);
  EXPECT_EQ(ag_cne_circ_pln_rel(C, a, 1, Pm, nx, 1e-6, AG_SIN_HALF_DEG, pts), 7);
}

TEST(XssRel, PlanePlaneFromPatches) {
  SrfPtr a = ReadSurface(Square(0, 1, 0, 1, 0));
  const double P00[3] = {0.5, 0, -0.5}, P10[3] = {0.5, 1, -0.5}, P01[3] = {0.5, 0, 0.5},
               P11[3] = {0.5, 1, 0.5};
  SrfPtr b = ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
  SrfPtr c = ReadSurface(Square(0, 1, 0, 1, 1e-5));
  SrfPtr d = ReadSurface(Square(0.5, 1.5, 0, 1, 0));
  ASSERT_TRUE(a && b && c && d);
  double P[3], D[3], dist = -1;
  int st = -1;
  ASSERT_EQ(ag_pln_pln_rel(a.get(), b.get(), 1e-6, P, D, &dist, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(fabs(D[1]), 1.0, 1e-15);
  EXPECT_NEAR(P[0], 0.5, 1e-15);
  EXPECT_NEAR(P[2], 0.0, 1e-15);
  EXPECT_EQ(ag_pln_pln_rel(a.get(), c.get(), 1e-6, P, D, &dist, &st), 0);
  EXPECT_NEAR(dist, 1e-5, 1e-15);
  EXPECT_EQ(ag_pln_pln_rel(a.get(), d.get(), 1e-6, P, D, &dist, &st), 2);
}

/* ------------------------------------------------------------------------
 * Coincidence
 * ------------------------------------------------------------------------ */

TEST(XssSame, AnalyticCoincidenceTable) {
  struct Row {
    const char *name;
    SrfSpec a, b;
    int same;
  };
  const std::vector<Row> rows = {
      {"spheres within tol", SphereSpec(1), SphereSpec(1 + 5e-7), 1},
      {"spheres apart", SphereSpec(1), SphereSpec(1 + 5e-6), 0},
      {"sphere and cylinder", SphereSpec(1), CylinderSpec(1, 2), 0},
      {"cones end to end", ConeSpec(1, 2, 1), Shifted(ConeSpec(2.5, 3, 0.5), 0, 0, 1.5), 0},
      {"cones overlapping", ConeSpec(1, 2, 1), Shifted(ConeSpec(1.5, 2.5, 1), 0, 0, 0.5), 1},
      {"cones of other angle", ConeSpec(1, 2, 1), Shifted(ConeSpec(1.5, 3, 1), 0, 0, 0.5), 0},
      {"coaxial equal tori", TorusSpec(3, 1), TorusSpec(3, 1), 1},
      {"tilted tori", TorusSpec(3, 1), TiltedX(TorusSpec(3, 1), 2.5e-4), 0},
      {"equal cylinders", CylinderSpec(1, 2), Shifted(CylinderSpec(1, 2), 0, 0, 1), 1},
      {"coplanar squares", Square(0, 1, 0, 1, 0), Square(0.5, 1.5, 0, 1, 0), 1},
      {"revolved against itself", RevolveSpec(), RevolveSpec(), 0},
  };
  for (const Row &r : rows) {
    for (int order = 0; order < 2; order++) {
      SrfPtr a = ReadSurface(order ? r.b : r.a), b = ReadSurface(order ? r.a : r.b);
      ASSERT_TRUE(a && b) << r.name;
      double dist = -1;
      int st = -1;
      EXPECT_EQ(ag_xss_spec_same(a.get(), b.get(), 1e-6, &dist, &st), r.same)
          << r.name << " order " << order;
      EXPECT_EQ(st, 0);
    }
  }
  SrfPtr g = ReadSurface(CubicPatchSpec());
  double dist;
  int st;
  EXPECT_EQ(ag_xss_spec_same(g.get(), g.get(), 1e-6, &dist, &st), -1);
}

/* ------------------------------------------------------------------------
 * Circles and lines
 * ------------------------------------------------------------------------ */

/* Half of SphereSpec: the parallels over v in [0, 2] only. */
SrfSpec HalfSphereSpec(double r) {
  // Rows run along u (5 meridian points each); the first 5 of the 9 rows
  // are the parallels' first two quarter spans.
  SrfSpec s = SphereSpec(r);
  s.pts.resize(5 * 5 * 4);
  s.nv = 3;
  s.vk = ClampedRuns(2, {0, 1, 2}, 2);
  return s;
}

/* Every kept piece of every result curve lies on both surfaces. */
void ExpectOnBoth(const Pair &p) {
  for (int i = 0; i < p.ncrvs(); i++) {
    // The pair's size is a few units: 1e-12 of it.
    EXPECT_LT(WorstOff(p.crv(i), p.a.get()), 1e-11) << i;
    EXPECT_LT(WorstOff(p.crv(i), p.b.get()), 1e-11) << i;
  }
}

TEST(XssCircles, SpherePlaneThroughCentreBothOrders) {
  for (int order = 0; order < 2; order++) {
    const SrfSpec sph = SphereSpec(1), pln = Square(-2, 2, -2, 2, 0);
    Pair p(order ? pln : sph, order ? sph : pln);
    ASSERT_TRUE(p.xh);
    int st = -1;
    ASSERT_EQ(ag_x_sph_pln(p.xh, order, &st), 1);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(p.ncrvs(), 1);
    EXPECT_EQ(p.npts(), 0);
    AG_CURVE *c = p.crv(0);
    EXPECT_EQ(c->form, 1);
    EXPECT_GE(ag_crv_count_bs(c), 4);  // split at the meridian iso-lines
    ExpectOnBoth(p);
    // The swap flag turns the circle so that it runs along N_B x N_A.
    EXPECT_GT(RunSign(p, c), 0.5) << order;
  }
}

// The circle pieces of a sphere pair start at the given point and turn
// about the axis by the given angle, wherever the circle's centre lies
// (a centre off the origin across the axis turned the pieces: the start
// direction was read as a point); a crossing of the list breaks them.
TEST(XssCircles, CircleArcsStartAtTheirPointWhereverTheCentreLies) {
  const double s2 = sqrt(0.5);
  struct Case {
    double K[3], axis[3], r, a0, total;
  } cases[] = {{{0, 0, 0}, {0, 0, 1}, 2, 0.3, 1.5},
               {{1, 2, 3}, {0, 0, 1}, 2, 0.7, M_PI / 2},
               {{0, 1e-7, 0}, {-1, 0, 0}, 4, 0.0, M_PI / 2 + 1.25e-8},
               {{5, -4, 2}, {s2, s2, 0}, 0.5, 2.0, 4.0}};
  for (const Case &c : cases)
    for (int cut = 0; cut < 2; cut++) {
      SCOPED_TRACE(testing::Message() << "centre " << c.K[0] << " " << c.K[1] << " " << c.K[2]
                                      << (cut ? ", one crossing" : ""));
      double u[3], X[3], Y[3];
      ag_v_frame(c.axis, u, X, Y);  // X, Y across the axis
      auto at = [&](double a, double *P) {
        for (int k = 0; k < 3; k++) P[k] = c.K[k] + c.r * (cos(a) * X[k] + sin(a) * Y[k]);
      };
      double S[3], C[4] = {0, 0, 0, 0};
      at(c.a0, S);
      at(c.a0 + 0.4 * c.total, C);
      AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, 0, 4);
      ASSERT_NE(list, nullptr);
      if (cut) {
        ASSERT_EQ(ag_cpl_add(list, C, 4), 0);
      }
      AG_CURVE *crv = ag_sph_circ_arcs(c.K, c.axis, c.r, S, c.total, list);
      ASSERT_NE(crv, nullptr);
      double d[2];
      ASSERT_EQ(ag_crv_domain(crv, d), 0);
      for (int i = 0; i <= 16; i++) {
        double P[3], W[3];
        ag_eval_crv_pt(d[0] + (d[1] - d[0]) * i / 16, crv, P);
        if (i == 0 || i == 16) {
          at(i ? c.a0 + c.total : c.a0, W);
          EXPECT_LT(ag_v_dist(P, W, 3), 1e-12) << i;
        }
        double v[3];
        ag_v_sub(P, c.K, v, 3);
        EXPECT_NEAR(ag_v_dot(v, c.axis, 3), 0.0, 1e-12);
        EXPECT_NEAR(ag_v_len(v, 3), c.r, 1e-12);
      }
      // The crossing is a knot of the pieces (a break between arcs).
      int at_knot = 0;
      for (AG_CNODE *nd = crv->bs0->node0; nd; nd = nd == crv->bs0->noden ? nullptr : nd->next) {
        double P[3];
        ag_eval_crv_pt(*nd->t, crv->bs0, P);
        at_knot += ag_v_dist(P, C, 3) < 1e-12;
      }
      EXPECT_EQ(at_knot > 0, cut == 1);
      ag_ob_delete_as(&crv);
      ag_db_cpl(&list);
    }
}

TEST(XssCircles, HalfSphereGivesOneOpenArcAndTangentPlaneAPoint) {
  Pair p(HalfSphereSpec(1), Square(-2, 2, -2, 2, 0.5));
  ASSERT_TRUE(p.xh);
  int st = -1;
  ASSERT_EQ(ag_x_sph_pln(p.xh, 0, &st), 1);
  ASSERT_EQ(p.ncrvs(), 1);
  AG_CURVE *c = p.crv(0);
  EXPECT_EQ(c->form, 0);
  double S[3], E[3];
  ag_crv_end_pt(c, 0, S);
  ag_crv_end_pt(c, 1, E);
  EXPECT_NEAR(S[1], 0.0, 1e-9);  // the patch's two bounding meridians
  EXPECT_NEAR(E[1], 0.0, 1e-9);
  EXPECT_NEAR(fabs(S[0] - E[0]), 2 * sqrt(0.75), 1e-9);
  ExpectOnBoth(p);
  EXPECT_GT(RunSign(p, c), 0.5);

  const double P00[3] = {-2, 1, -2}, P10[3] = {2, 1, -2}, P01[3] = {-2, 1, 2},
               P11[3] = {2, 1, 2};
  Pair t(SphereSpec(1), QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
  ASSERT_EQ(ag_x_sph_pln(t.xh, 0, &st), 1);
  EXPECT_EQ(t.ncrvs(), 0);
  ASSERT_EQ(t.npts(), 1);
  EXPECT_NEAR(t.xh->x_pts->cp1->P[1], 1.0, 1e-12);
}

TEST(XssCircles, SpheresTouchOnceAndCutInACircle) {
  Pair t(SphereSpec(1), Shifted(SphereSpec(1), 2, 0, 0));
  int st = -1;
  ASSERT_EQ(ag_x_sph_sph(t.xh, &st), 1);
  EXPECT_EQ(t.ncrvs(), 0);
  ASSERT_EQ(t.npts(), 1);
  EXPECT_NEAR(t.xh->x_pts->cp1->P[0], 1.0, 1e-12);

  for (int order = 0; order < 2; order++) {
    const SrfSpec a = SphereSpec(2), b = Shifted(SphereSpec(1), 2.5, 0, 0);
    Pair p(order ? b : a, order ? a : b);
    ASSERT_EQ(ag_x_sph_sph(p.xh, &st), 1);
    ASSERT_EQ(p.ncrvs(), 1);
    AG_CURVE *c = p.crv(0);
    EXPECT_EQ(c->form, 1);
    double P[3], T[3];
    MidTangent(c, P, T);
    EXPECT_NEAR(P[0], 1.85, 1e-9);  // the radical plane
    EXPECT_NEAR(hypot(P[1], P[2]), sqrt(4 - 1.85 * 1.85), 1e-9);
    ExpectOnBoth(p);
    EXPECT_GT(RunSign(p, c), 0.5) << order;
  }
}

TEST(XssCircles, SphereOnCylinderAxisGivesTwoParallels) {
  for (int order = 0; order < 2; order++) {
    const SrfSpec sph = Shifted(SphereSpec(2), 0, 0, 5), cyl = CylinderSpec(1, 10);
    Pair p(order ? cyl : sph, order ? sph : cyl);
    int st = -1;
    ASSERT_EQ(ag_x_sph_cyl(p.xh, order, &st), 1);
    ASSERT_EQ(p.ncrvs(), 2);
    std::vector<double> heights;
    for (int i = 0; i < 2; i++) {
      double P[3], T[3];
      MidTangent(p.crv(i), P, T);
      heights.push_back(P[2]);
      EXPECT_NEAR(hypot(P[0], P[1]), 1.0, 1e-9);
      EXPECT_EQ(p.crv(i)->form, 1);
      EXPECT_GT(RunSign(p, p.crv(i)), 0.5) << order << " " << i;
    }
    EXPECT_NEAR(fmax(heights[0], heights[1]), 5 + sqrt(3.0), 1e-9);
    EXPECT_NEAR(fmin(heights[0], heights[1]), 5 - sqrt(3.0), 1e-9);
    ExpectOnBoth(p);
  }
}

TEST(XssLines, ParallelCylindersAndCrossingAxes) {
  Pair p(CylinderSpec(1, 4), Shifted(CylinderSpec(1, 4), 1.5, 0, 1));
  int st = -1;
  ASSERT_EQ(ag_x_cyl_cyl(p.xh, &st), 1);
  ASSERT_EQ(p.ncrvs(), 2);
  for (int i = 0; i < 2; i++) {
    double S[3], E[3];
    ag_crv_end_pt(p.crv(i), 0, S);
    ag_crv_end_pt(p.crv(i), 1, E);
    EXPECT_NEAR(fabs(E[2] - S[2]), 3.0, 1e-12);  // the common length
    EXPECT_NEAR(S[0], 0.75, 1e-12);
    // Half chords against sqrt(r^2 - x^2).
    EXPECT_NEAR(fabs(S[1]), sqrt(1 - 0.75 * 0.75), 1e-12);
    EXPECT_GT(RunSign(p, p.crv(i)), 0.5);
  }
  ExpectOnBoth(p);

  Pair x(CylinderSpec(1, 4), Shifted(TiltedX(CylinderSpec(1, 4), AG_PI / 2), 0, 2, 2));
  EXPECT_EQ(ag_x_cyl_cyl(x.xh, &st), 0);
  EXPECT_EQ(x.ncrvs(), 0);
}

/* ------------------------------------------------------------------------
 * Three-curve driver services
 * ------------------------------------------------------------------------ */

TEST(XssDriver, SideCodesInteriorAndBoundary) {
  SrfPtr up(ReadSurface(Square(0, 1, 0, 1, 0))), down(ReadSurface(Square(0, 1, 0, 1, 0, 1)));
  ASSERT_TRUE(up && down);
  const double uv[2] = {0.5, 0.5}, T[3] = {1, 0, 0};
  int l = 0, r = 0;
  ag_xss_side_codes(up.get(), down.get(), -1, uv, uv, T, &l, &r);
  EXPECT_EQ(l, -10);
  EXPECT_EQ(r, -10);
  ag_xss_side_codes(up.get(), up.get(), -1, uv, uv, T, &l, &r);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(r, 10);
  // Along side 0 (v = 0, increasing u) the surface lies to the left.
  const double uv0[2] = {0.5, 0.0};
  ag_xss_side_codes(up.get(), up.get(), 0, uv0, uv0, T, &l, &r);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(r, 0);
  const double back[3] = {-1, 0, 0};
  ag_xss_side_codes(up.get(), down.get(), 0, uv0, uv0, back, &l, &r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, -10);
}

TEST(XssDriver, SegmentsNumberTheirVerticesAndOwnTheirCurves) {
  SrfPtr a(ReadSurface(Square(0, 1, 0, 1, 0))), b(ReadSurface(Square(0, 1, -1, 0, 0)));
  ASSERT_TRUE(a && b);
  AG_XSS_HEADER *xh = ag_bld_xssh(a.get(), b.get(), 1e-6, 1e-6, nullptr, nullptr, nullptr);
  ASSERT_TRUE(xh);
  int counter = 0;
  // The shared edge y = 0: side 0 of A, side 2 of B.
  AG_CURVE *c = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
  AG_CURVE *pa = LineCurve({0, 0}, {1, 0}, 0, 1), *pb = LineCurve({0, 1}, {1, 1}, 0, 1);
  EXPECT_EQ(ag_crv_on_srf_n(a.get(), b.get(), 1e-6, c, pa, 5), 1);
  AG_XSS_CSEG *s = ag_xss_add_seg(xh, c, pa, pb, 0, 2, &counter, 1);
  ASSERT_TRUE(s);
  EXPECT_EQ(xh->cseg0, s);
  EXPECT_EQ(s->V_id0, 1);
  EXPECT_EQ(s->V_id1, 2);
  EXPECT_EQ(s->tan0, 2);
  ASSERT_TRUE(xh->pseg0);
  const AG_XSS_VTX *v0 = xh->pseg0->vtx0;
  EXPECT_EQ(v0->end, -2);
  EXPECT_EQ(v0->next->end, 2);
  EXPECT_EQ(v0->on_u_sideA, 1);
  EXPECT_EQ(v0->on_sideB, 1);
  EXPECT_EQ(v0->lhsA, 10);  // A lies left of the edge run along +x
  EXPECT_EQ(v0->rhsB, 10);  // B to its right
  // A second segment from the shared end takes its number.
  AG_CURVE *c2 = LineCurve({1, 0, 0}, {1, 1, 0}, 0, 1);
  AG_CURVE *pa2 = LineCurve({1, 0}, {1, 1}, 0, 1), *pb2 = LineCurve({1, 1}, {1, 2}, 0, 1);
  AG_XSS_CSEG *s2 = ag_xss_add_seg(xh, c2, pa2, pb2, 1, -1, &counter, 0);
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->V_id0, 2);
  EXPECT_EQ(s2->V_id1, 3);
  EXPECT_EQ(s2->tan1, -2);
  EXPECT_EQ(xh->cseg0->next, s2);
  // A curve of A off B is refused.
  AG_CURVE *off = LineCurve({0, 0.5}, {1, 0.5}, 0, 1);
  EXPECT_EQ(ag_crv_on_srf_n(a.get(), b.get(), 1e-6, nullptr, off, 5), 0);
  ag_db_crv(&off);
  ag_db_xss_data(xh);  // both segments with their curves and vertices
  ag_ob_delete_as(&xh);
}

/* ------------------------------------------------------------------------
 * Overlap boundaries of coincident surfaces
 * ------------------------------------------------------------------------ */

TEST(XssOverlap, SplineCoincidence) {
  AG_CURVE *a = LineCurve({0, 0, 0}, {2, 1, 0}, 0, 1);
  AG_CURVE *r = LineCurve({2, 1, 0}, {0, 0, 0}, 0, 1);
  AG_CURVE *s = LineCurve({0, 1e-3, 0}, {2, 1.001, 0}, 0, 1);
  AG_CURVE *h = LineCurve({0, 0, 0}, {1, 0.5, 0}, 0, 1);
  int st = -1;
  EXPECT_EQ(ag_bs_coincide(a->bs0, a->bs0, 1e-6, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ag_bs_coincide(a->bs0, r->bs0, 1e-6, &st), -1);
  EXPECT_EQ(ag_bs_coincide(a->bs0, s->bs0, 1e-6, &st), 0);
  EXPECT_EQ(ag_bs_coincide(a->bs0, h->bs0, 1e-6, &st), 0);  // only half of it
  double dev = -1;
  EXPECT_EQ(ag_bs_coincide2(a->bs0, s->bs0, 1e-2, &dev, &st), 1);
  EXPECT_NEAR(dev, 1e-3, 1e-12);  // the ends lie farthest apart
  // The rings the splines sit in are given back.
  EXPECT_EQ(a->bs0->next, a->bs0);
  for (AG_CURVE *c : {a, r, s, h}) ag_db_crv(&c);
}

/* Total length of the overlap curves. */
double OverlapLength(const Pair &p) {
  double L = 0;
  for (AG_CRVS *c = p.xh->x_crvs_ov->crvs0; c; c = c->next) {
    double S[3], E[3];
    ag_crv_end_pt(c->crv, 0, S);
    ag_crv_end_pt(c->crv, 1, E);
    L += ag_v_dist(S, E, 3);
  }
  return L;
}

TEST(XssOverlap, CoplanarRectangles) {
  struct Row {
    const char *name;
    SrfSpec b;
    int ncrv, npts;
    double length;
  };
  const std::vector<Row> rows = {
      {"identical", Square(0, 2, 0, 2, 0), 4, 0, 8.0},
      {"identical, turned over", Square(0, 2, 0, 2, 0, 1), 4, 0, 8.0},
      {"overlapping", Square(1, 3, 1, 3, 0), 4, 0, 4.0},
      {"corner touch", Square(2, 3, 2, 3, 0), 0, 1, 0.0},
  };
  for (const Row &r : rows) {
    Pair p(Square(0, 2, 0, 2, 0), r.b);
    ASSERT_TRUE(p.xh);
    int st = -1;
    ASSERT_EQ(ag_xss_spec_finish(p.xh, 1e-6, &st), 1) << r.name;
    EXPECT_EQ(st, 0);
    EXPECT_EQ(p.xh->x_crvs_ov->n, r.ncrv) << r.name;
    EXPECT_EQ(p.npts(), r.npts) << r.name;
    EXPECT_NEAR(OverlapLength(p), r.length, 1e-9) << r.name;
    EXPECT_EQ(p.ncrvs(), 0);
    if (r.npts == 1) {
      EXPECT_NEAR(p.xh->x_pts->cp1->P[0], 2.0, 1e-12);
      EXPECT_NEAR(p.xh->x_pts->cp1->P[1], 2.0, 1e-12);
    }
  }
}

TEST(XssOverlap, CollapsedSidesHaveNoCurve) {
  SrfPtr s = ReadSurface(SphereSpec(1));
  ASSERT_TRUE(s);
  AG_CURVE *c3[4], *c2[4], *n3[4], *n2[4];
  ag_srf_bnd_crvs(s.get(), 0, c3, c2);
  EXPECT_TRUE(c3[0] && c3[2] && c2[0] && c2[2]);
  EXPECT_EQ(c3[1], nullptr);
  EXPECT_EQ(c3[3], nullptr);
  for (int i = 0; i < 4; i++) n3[i] = n2[i] = nullptr;
  ag_xss_bnd_free(c3, c2, n3, n2);
  EXPECT_EQ(c3[0], nullptr);
}

TEST(XssDriver, CoveringByABoundarySegment) {
  SrfPtr a(ReadSurface(Square(0, 1, 0, 1, 0))), b(ReadSurface(Square(0, 1, -1, 0, 0)));
  ASSERT_TRUE(a && b);
  AG_XSS_HEADER *xh = ag_bld_xssh(a.get(), b.get(), 1e-6, 1e-6, nullptr, nullptr, nullptr);
  int counter = 0;
  ASSERT_TRUE(ag_xss_add_seg(xh, LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1),
                             LineCurve({0, 0}, {1, 0}, 0, 1), LineCurve({0, 1}, {1, 1}, 0, 1), 0,
                             2, &counter, 1));
  // Traced psegs with vertex rings made here: one along the shared edge,
  // one across A.
  auto traced = [&](double x0, double y0, double x1, double y1) {
    AG_XSS_VTX *v0 = (AG_XSS_VTX *)ag_mem_zalloc(sizeof(AG_XSS_VTX));
    AG_XSS_VTX *v1 = (AG_XSS_VTX *)ag_mem_zalloc(sizeof(AG_XSS_VTX));
    ag_ring_link(v0, (AG_XSS_VTX *)nullptr, (AG_XSS_VTX *)nullptr);
    ag_ring_link(v1, v0, (AG_XSS_VTX *)nullptr);
    ag_v_set3(v0->P, x0, y0, 0);
    ag_v_set3(v1->P, x1, y1, 0);
    ag_v_set2(v0->uvA, x0, y0);
    ag_v_set2(v1->uvA, x1, y1);
    ag_v_set2(v0->uvB, x0, y0 + 1);
    ag_v_set2(v1->uvB, x1, y1 + 1);
    return ag_bld_xss_pseg(xh->pseg0, v0, v1, 0, 0, 0, 0);
  };
  AG_XSS_PSEG *along = traced(0.2, 0, 0.8, 0), *across = traced(0.5, 0.5, 0.6, 0.5);
  EXPECT_EQ(ag_xss_pseg_covered(a.get(), b.get(), 1e-6, xh->pseg0, 1, along), 1);
  EXPECT_EQ(ag_xss_pseg_covered(a.get(), b.get(), 1e-6, xh->pseg0, 1, across), 0);
  // A reference whose start lies on no side covers nothing.
  EXPECT_EQ(ag_xss_pseg_along(a.get(), b.get(), 1e-6, across, along), 0);
  ag_ob_delete_as(&xh);  // segments, psegs and their vertex rings
}

/* ------------------------------------------------------------------------
 * Planar patches
 * ------------------------------------------------------------------------ */

namespace {

/* A patch of the plane x + z = 0.5 over y in [0, 1], crossing the unit
 * square of z = 0 along x = 0.5; its own normal is -(1, 0, 1) / sqrt 2,
 * or the opposite when flipped. */
SrfSpec Slanted(int flip) {
  const double P00[3] = {0, 0, 0.5}, P10[3] = {0, 1, 0.5}, P01[3] = {1, 0, -0.5},
               P11[3] = {1, 1, -0.5};
  return flip ? QuadSpec(P00, P01, P10, P11, AG_SRF_PLANE)
              : QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE);
}

/* Total length of a curve's pieces' chords and the signed area its
 * vertices enclose about n (shoelace in 3D). */
void PolygonMeasures(AG_CURVE *crv, const double *n, double *length, double *area) {
  *length = 0.0;
  double A[3] = {0, 0, 0};
  AG_SPLINE *bs = crv->bs0;
  do {
    double P[3], Q[3], c[3];
    ag_bs_end_pt(bs, 0, P);
    ag_bs_end_pt(bs, 1, Q);
    *length += ag_v_dist(P, Q, 3);
    ag_v_cross(P, Q, c);
    ag_v_add(A, c, A, 3);
    bs = bs->next;
  } while (bs != crv->bs0);
  *area = 0.5 * ag_v_dot(A, n, 3);
}

}  // namespace

TEST(XssPlanes, CrossingSquaresGiveOneSegmentRunningByOrder) {
  // Every orientation of both patches, both orders: the segment runs
  // along nA x nB once B's normal is turned to agree with A's, which is
  // +y with the square first and -y with the slanted patch first.
  for (int order = 0; order < 2; order++)
    for (int fa = 0; fa < 2; fa++)
      for (int fb = 0; fb < 2; fb++) {
        const SrfSpec sq = Square(0, 1, 0, 1, 0, fa), sl = Slanted(fb);
        Pair p(order ? sl : sq, order ? sq : sl);
        ASSERT_TRUE(p.xh);
        int st = -1;
        ASSERT_EQ(ag_x_pln_pln(p.xh, &st), 1);
        EXPECT_EQ(st, 0);
        ASSERT_EQ(p.ncrvs(), 1) << order << fa << fb;
        EXPECT_EQ(p.npts(), 0);
        EXPECT_EQ(p.xh->x_crvs_ov->n, 0);
        AG_CURVE *c = p.crv(0);
        EXPECT_EQ(ag_crv_count_bs(c), 1);
        double S[3], E[3];
        ag_crv_end_pt(c, 0, S);
        ag_crv_end_pt(c, 1, E);
        const double y0 = order ? 1.0 : 0.0;
        const double want_S[3] = {0.5, y0, 0}, want_E[3] = {0.5, 1 - y0, 0};
        EXPECT_LT(ag_v_dist(S, want_S, 3), 1e-12) << order << fa << fb;
        EXPECT_LT(ag_v_dist(E, want_E, 3), 1e-12) << order << fa << fb;
        EXPECT_LT(WorstOff(c, p.a.get()), 1e-12);
        EXPECT_LT(WorstOff(c, p.b.get()), 1e-12);
      }
}

TEST(XssPlanes, PerpendicularSquaresAndNearParallelPlanes) {
  const double P00[3] = {0.5, 0, -0.5}, P10[3] = {0.5, 1, -0.5}, P01[3] = {0.5, 0, 0.5},
               P11[3] = {0.5, 1, 0.5};
  const double T00[3] = {1, 1, -1}, T10[3] = {1, 2, -1}, T01[3] = {1, 1, 1}, T11[3] = {1, 2, 1};
  struct Row {
    const char *name;
    SrfSpec b;
    int ncrvs, npts;
    double length;
  };
  const std::vector<Row> rows = {
      {"x = 0.5", QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE), 1, 0, 1.0},
      {"touching a corner", QuadSpec(T00, T10, T01, T11, AG_SRF_PLANE), 0, 1, 0.0},
      {"parallel 1e-5 above", Square(0, 1, 0, 1, 1e-5), 0, 0, 0.0},
      {"parallel 1e-5 above, turned over", Square(0, 1, 0, 1, 1e-5, 1), 0, 0, 0.0},
  };
  for (const Row &r : rows)
    for (int order = 0; order < 2; order++) {
      const SrfSpec a = Square(0, 1, 0, 1, 0);
      Pair p(order ? r.b : a, order ? a : r.b);
      ASSERT_TRUE(p.xh);
      int st = -1;
      ASSERT_EQ(ag_x_pln_pln(p.xh, &st), 1);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(p.ncrvs(), r.ncrvs) << r.name << order;
      EXPECT_EQ(p.npts(), r.npts) << r.name << order;
      EXPECT_EQ(p.xh->x_crvs_ov->n, 0) << r.name;
      if (r.ncrvs) {
        double S[3], E[3];
        ag_crv_end_pt(p.crv(0), 0, S);
        ag_crv_end_pt(p.crv(0), 1, E);
        EXPECT_NEAR(ag_v_dist(S, E, 3), r.length, 1e-12) << r.name;
        EXPECT_NEAR(S[0], 0.5, 1e-12);
        EXPECT_NEAR(S[2], 0.0, 1e-12);
      }
      if (r.npts) {
        const double want[3] = {1, 1, 0};
        EXPECT_LT(ag_v_dist(p.xh->x_pts->cp1->P, want, 3), 1e-12) << r.name << order;
      }
    }
}

TEST(XssPlanes, CoplanarSquaresOverlapInOneClosedLoop) {
  struct Row {
    const char *name;
    SrfSpec a, b;
    int pieces;       // of the overlap curve; 1: one segment in x_crvs
    double length, area;
    int npts;
  };
  const std::vector<Row> rows = {
      {"offset by half", Square(0, 1, 0, 1, 0), Square(0.5, 1.5, 0.5, 1.5, 0), 4, 2.0, 0.25, 0},
      {"offset, B turned over", Square(0, 1, 0, 1, 0), Square(0.5, 1.5, 0.5, 1.5, 0, 1), 4,
       2.0, 0.25, 0},
      {"offset, A turned over", Square(0, 1, 0, 1, 0, 1), Square(0.5, 1.5, 0.5, 1.5, 0), 4,
       2.0, 0.25, 0},
      {"identical", Square(0, 1, 0, 1, 0), Square(0, 1, 0, 1, 0), 4, 4.0, 1.0, 0},
      {"B inside A", Square(0, 4, 0, 4, 0), Square(1, 2, 1, 3, 0, 1), 4, 6.0, 2.0, 0},
      {"sharing an edge", Square(0, 1, 0, 1, 0), Square(1, 2, 0, 1, 0), 1, 1.0, 0.0, 0},
      {"sharing half an edge", Square(0, 1, 0, 1, 0), Square(1, 2, 0.5, 1.5, 0, 1), 1, 0.5,
       0.0, 0},
      {"touching at a corner", Square(0, 1, 0, 1, 0), Square(1, 2, 1, 2, 0), 0, 0.0, 0.0, 1},
      {"apart", Square(0, 1, 0, 1, 0), Square(2, 3, 0, 1, 0), 0, 0.0, 0.0, 0},
  };
  for (const Row &r : rows)
    for (int order = 0; order < 2; order++) {
      Pair p(order ? r.b : r.a, order ? r.a : r.b);
      ASSERT_TRUE(p.xh);
      int st = -1;
      ASSERT_EQ(ag_x_pln_pln(p.xh, &st), 1);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(p.npts(), r.npts) << r.name << order;
      if (r.pieces == 1) {
        ASSERT_EQ(p.ncrvs(), 1) << r.name << order;
        EXPECT_EQ(p.xh->x_crvs_ov->n, 0);
        double S[3], E[3];
        ag_crv_end_pt(p.crv(0), 0, S);
        ag_crv_end_pt(p.crv(0), 1, E);
        EXPECT_NEAR(ag_v_dist(S, E, 3), r.length, 1e-12) << r.name;
        EXPECT_NEAR(S[0], 1.0, 1e-12);
        EXPECT_NEAR(E[0], 1.0, 1e-12);
        continue;
      }
      EXPECT_EQ(p.ncrvs(), 0) << r.name << order;
      if (r.pieces == 0) {
        EXPECT_EQ(p.xh->x_crvs_ov->n, 0) << r.name;
        if (r.npts) {
          const double want[3] = {1, 1, 0};
          EXPECT_LT(ag_v_dist(p.xh->x_pts->cp1->P, want, 3), 1e-12);
        }
        continue;
      }
      ASSERT_EQ(p.xh->x_crvs_ov->n, 1) << r.name << order;
      AG_CURVE *c = p.xh->x_crvs_ov->crvs0->crv;
      EXPECT_EQ(ag_crv_count_bs(c), r.pieces) << r.name << order;
      EXPECT_EQ(c->form, 1) << r.name << order;
      // The loop turns about the first surface's normal.
      double P[3], nA[3], len, area;
      ag_crv_end_pt(c, 0, P);
      NormalAt(p.a.get(), P, nA);
      PolygonMeasures(c, nA, &len, &area);
      EXPECT_NEAR(len, r.length, 1e-12) << r.name << order;
      EXPECT_NEAR(area, r.area, 1e-12) << r.name << order;
    }
}

TEST(XssPlanes, SegmentCleanUpAndNullHeader) {
  SrfPtr a(ReadSurface(Square(0, 1, 0, 1, 0))), b(ReadSurface(Square(0.5, 1.5, 0.5, 1.5, 0)));
  ASSERT_TRUE(a && b);
  AG_PLN_SEG seg[AG_PLN_SEGS_MAX];
  int n = -1;
  ASSERT_EQ(ag_pln_pln_segs(a.get(), b.get(), seg, &n), 4);
  EXPECT_EQ(n, 4);
  for (int i = 0; i < 4; i++) {
    // Each segment is followed by the one starting where it ends.
    EXPECT_LT(ag_v_dist(seg[i].E, seg[(i + 1) % 4].S, 3), 1e-12) << i;
    EXPECT_GT(ag_v_dist(seg[i].S, seg[i].E, 3), 0.49);
  }
  int st = -1;
  EXPECT_EQ(ag_x_pln_pln(nullptr, &st), 0);
}

/* ------------------------------------------------------------------------
 * Parameter curves span by span
 * ------------------------------------------------------------------------ */

namespace {

/* The plane z = 0 over [0, 2] x [0, 1] as two bilinear patches. */
SrfSpec TwoPatchPlane() {
  return GridSpec(3, 1, 1, {0, 1, 2}, {0, 1},
                  [](int i, int j) { return std::vector<double>{(double)i, (double)j, 0.0}; });
}

/* Largest |S(p(t)) - c(t)| over samples of c's domain. */
double ImageGap(AG_SURFACE *s, AG_CURVE *p, AG_CURVE *c) {
  double d[2], worst = 0;
  ag_crv_domain(c, d);
  for (int k = 0; k <= 32; k++) {
    const double t = d[0] + (d[1] - d[0]) * k / 32.0;
    double uv[2], S[3], C[3];
    if (ag_eval_crv_pt(t, p, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], s, S) < 0) return 1e300;
    ag_eval_crv_pt(t, c, C);
    worst = fmax(worst, ag_v_dist(S, C, 3));
  }
  return worst;
}

}  // namespace

TEST(XssPost, CurvesOnPatchesPullSpanBySpan) {
  SrfPtr s(ReadSurface(TwoPatchPlane()));
  ASSERT_TRUE(s);
  // Two pieces, one on each patch: one parameter spline over the curve's
  // domain.
  AG_CURVE *c = LineCurve({0.2, 0.3, 0}, {1, 0.6, 0}, 0, 1);
  AG_CURVE *c2 = LineCurve({1, 0.6, 0}, {1.8, 0.9, 0}, 1, 2);
  ag_crv_concat(c, c2);
  ag_db_crv(&c2);
  int st = -1;
  AG_CURVE *out = nullptr;
  AG_CURVE *p = ag_f_pln_post(1e-6, s.get(), &out, c, &st);
  EXPECT_EQ(st, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(out, p);
  EXPECT_EQ(p->dim, 2);
  EXPECT_EQ(ag_crv_count_bs(p), 1);
  EXPECT_LT(ImageGap(s.get(), p, c), 1e-6);
  ag_db_crv(&p);
  // One span over both patches is cut where it crosses from one to the
  // other: still one parameter spline on the curve's image.
  AG_CURVE *across = LineCurve({0.2, 0.5, 0}, {1.8, 0.5, 0}, 0, 1);
  p = ag_f_pln_post(1e-6, s.get(), &out, across, &st);
  EXPECT_EQ(st, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(out, p);
  EXPECT_EQ(ag_crv_count_bs(p), 1);
  EXPECT_LT(ImageGap(s.get(), p, across), 1e-6);
  ag_db_crv(&p);
  ag_db_crv(&across);
  ag_db_crv(&c);
}

TEST(XssPost, CircleOfATurnedCylinderCrossesEveryPatchBoundary) {
  // The cylinder's circle turned about the axis: its quarter spans start
  // a turn angle past the patch boundaries of the cylinder they lie on,
  // so each crosses one boundary; at 85 degrees a span crosses it in its
  // first twentieth, at 5 degrees in its last.  The arc from the turned
  // circle's start to just before the seam of the cylinder it lies on
  // gives one parameter spline whose image is the arc, without jumps.
  SrfPtr s(ReadSurface(CylinderSpec(1, 2)));
  ASSERT_TRUE(s);
  double d[4];
  ASSERT_EQ(ag_srf_domain(s.get(), d), 0);
  const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  for (double turn : {5.0, 40.0, 85.0, 135.0}) {
    SCOPED_TRACE(turn);
    AG_SURFACE *t = static_cast<AG_SURFACE *>(ag_ob_copy(s.get()));
    ASSERT_TRUE(t);
    ag_rotate(t, o, z, turn);
    AG_CURVE *full = ag_srf_iso_crv_v(0.5 * (d[1] + d[3]), t, nullptr);
    ag_ob_delete_as(&t);
    ASSERT_TRUE(full);
    double cd[2];
    ASSERT_EQ(ag_crv_domain(full, cd), 0);
    const double seam = cd[0] + (cd[1] - cd[0]) * (360.0 - turn) / 360.0;
    AG_CURVE *c = ag_crv_sub(full, cd[0], seam - 0.01 * (cd[1] - cd[0]));
    ag_db_crv(&full);
    ASSERT_TRUE(c);
    ASSERT_EQ(ag_crv_domain(c, cd), 0);
    int st = -1;
    AG_CURVE *p = ag_f_pln_post(1e-6, s.get(), nullptr, c, &st);
    EXPECT_EQ(st, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(ag_crv_count_bs(p), 1);
    // The image: on the circle, from the arc's start to its end, with no
    // jump (the parameter curve need not reach its points at the arc's
    // parameters).
    double pd[2], prev = 0, A[3];
    ASSERT_EQ(ag_crv_domain(p, pd), 0);
    for (int k = 0; k <= 400; k++) {
      double uv[3], S[3];
      ag_eval_crv_pt(pd[0] + (pd[1] - pd[0]) * k / 400.0, p, uv);
      ag_eval_srf_pt(uv[0], uv[1], s.get(), S);
      EXPECT_NEAR(hypot(S[0], S[1]), 1.0, 1e-6) << k;
      EXPECT_NEAR(S[2], 1.0, 1e-6) << k;
      if (k) {
        EXPECT_LT(fabs(uv[0] - prev), 0.01 * (d[2] - d[0])) << k;
      }
      prev = uv[0];
      if (k == 0 || k == 400) {
        ag_eval_crv_pt(k ? cd[1] : cd[0], c, A);
        EXPECT_LT(ag_v_dist(S, A, 3), 1e-6) << k;
      }
    }
    ag_db_crv(&p);
    ag_db_crv(&c);
  }
}

/* ------------------------------------------------------------------------
 * The driver's boundary pass
 * ------------------------------------------------------------------------ */

namespace {

struct Working {
  SrfPtr a, b;
  AG_XSS_HEADER *xh = nullptr;
  Working(const SrfSpec &sa, const SrfSpec &sb) : a(ReadSurface(sa)), b(ReadSurface(sb)) {
    if (a && b) xh = ag_bld_xssh(a.get(), b.get(), 1e-6, 1e-6, nullptr, nullptr, nullptr);
  }
  ~Working() { ag_ob_delete_as(&xh); }
  int ncsegs() const { return ag_ring_count(xh->cseg0); }
  int nrefpts() const { return ag_ring_count(xh->refpt0); }
};

}  // namespace

TEST(XssDriver, TangentSharedEdgeIsOneBoundarySegment) {
  // B beside A in one plane, also turned over; both orders.  The shared
  // edge is A's side 1 and B's side 3 (or the other way round).
  for (int order = 0; order < 2; order++)
    for (int flip = 0; flip < 2; flip++) {
      const SrfSpec sa = Square(0, 1, 0, 1, 0), sb = Square(1, 2, 0, 1, 0, flip);
      Working w(order ? sb : sa, order ? sa : sb);
      ASSERT_TRUE(w.xh);
      int st = -1;
      EXPECT_EQ(ag_xss_3cv(w.xh, nullptr, 1, &st), 1) << order << flip;
      EXPECT_EQ(st, 0);
      ASSERT_EQ(w.ncsegs(), 1) << order << flip;
      EXPECT_EQ(w.nrefpts(), 0) << order << flip;
      const AG_XSS_CSEG *c = w.xh->cseg0;
      EXPECT_LT(ImageGap(w.a.get(), c->pcrvA, c->crv), 1e-9) << order << flip;
      EXPECT_LT(ImageGap(w.b.get(), c->pcrvB, c->crv), 1e-9) << order << flip;
      double S[3], E[3];
      ag_crv_end_pt(c->crv, 0, S);
      ag_crv_end_pt(c->crv, 1, E);
      EXPECT_NEAR(S[0], 1.0, 1e-12);
      EXPECT_NEAR(E[0], 1.0, 1e-12);
      EXPECT_NEAR(fabs(S[1] - E[1]), 1.0, 1e-12);
      const AG_XSS_VTX *v = w.xh->pseg0->vtx0;
      EXPECT_TRUE(v->on_sideA && v->on_sideB) << order << flip;
      EXPECT_NE(c->V_id0, c->V_id1);
      // The surfaces lie on opposite sides of the edge: one code on each
      // side, -10 for opposed normals.
      const int code = flip ? -10 : 10;
      EXPECT_EQ(c->lhsA + c->rhsA, code) << order << flip;
      EXPECT_EQ(c->lhsB + c->rhsB, code) << order << flip;
    }
}

TEST(XssDriver, TouchingCornersAndEdgesGiveReferencePoints) {
  const double P00[3] = {1, 0, 0}, P10[3] = {1, 1, 0}, P01[3] = {1, 0, 1}, P11[3] = {1, 1, 1};
  struct Row {
    const char *name;
    SrfSpec b;
    int refpts, driver;  // driver: the segments the engine adds
  };
  const std::vector<Row> rows = {
      {"coplanar corner", Square(1, 2, 1, 2, 0), 1, 0},
      {"perpendicular edge", QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE), 2, 1},
  };
  for (const Row &r : rows)
    for (int order = 0; order < 2; order++) {
      const SrfSpec sa = Square(0, 1, 0, 1, 0);
      Working w(order ? r.b : sa, order ? sa : r.b);
      ASSERT_TRUE(w.xh);
      int st = -1;
      EXPECT_EQ(ag_xss_bnd_pass(w.xh, 0, &st), 0) << r.name << order;
      EXPECT_EQ(st, 0);
      EXPECT_EQ(w.ncsegs(), 0) << r.name << order;
      ASSERT_EQ(w.nrefpts(), r.refpts) << r.name << order;
      int id = 0;
      for (const AG_XSS_REFPT *p = w.xh->refpt0; p; p = ag_ring_step(p, w.xh->refpt0)) {
        EXPECT_EQ(p->V_id, ++id);
        EXPECT_LT(p->dist, 1e-12);
        EXPECT_NEAR(p->Va[0], 1.0, 1e-12) << r.name;
        double S[3];
        ag_eval_srf_pt(p->pVa[0], p->pVa[1], w.a.get(), S);
        EXPECT_LT(ag_v_dist(S, p->Va, 3), 1e-12);
        ag_eval_srf_pt(p->pVb[0], p->pVb[1], w.b.get(), S);
        EXPECT_LT(ag_v_dist(S, p->Vb, 3), 1e-12);
      }
      // The driver keeps them; the engine it runs next adds the touching
      // line of the perpendicular pair, whose normals disagree.
      ag_db_xss_data(w.xh);
      EXPECT_EQ(ag_xss_3cv(w.xh, nullptr, 1, &st), 1) << r.name;
      EXPECT_EQ(st, 0);
      EXPECT_EQ(w.nrefpts(), r.refpts) << r.name;
      EXPECT_EQ(w.ncsegs(), r.driver) << r.name << order;
      for (const AG_XSS_CSEG *c = w.xh->cseg0; c; c = ag_ring_step(c, w.xh->cseg0)) {
        double S[3], E[3];
        ag_crv_end_pt(c->crv, 0, S);
        ag_crv_end_pt(c->crv, 1, E);
        EXPECT_NEAR(S[0], 1.0, 1e-9);
        EXPECT_NEAR(E[0], 1.0, 1e-9);
        EXPECT_NEAR(fabs(S[1] - E[1]), 1.0, 1e-9);
        EXPECT_LT(ImageGap(w.a.get(), c->pcrvA, c->crv), 1e-6);
        EXPECT_LT(ImageGap(w.b.get(), c->pcrvB, c->crv), 1e-6);
      }
    }
}

TEST(XssDriver, OverlapSidesInsideTheOtherAreProjected) {
  // B covers A's upper half: A's sides above y = 0.5 lie inside B and B's
  // side y = 0.5 crosses A.
  Working w(Square(0, 1, 0, 1, 0), Square(-1, 2, 0.5, 2, 0));
  ASSERT_TRUE(w.xh);
  int st = -1;
  EXPECT_EQ(ag_xss_bnd_pass(w.xh, 0, &st), 4);
  EXPECT_EQ(st, 0);
  double length = 0;
  int interior = 0;
  for (const AG_XSS_CSEG *c = w.xh->cseg0; c; c = ag_ring_step(c, w.xh->cseg0)) {
    EXPECT_LT(ImageGap(w.a.get(), c->pcrvA, c->crv), 1e-6);
    EXPECT_LT(ImageGap(w.b.get(), c->pcrvB, c->crv), 1e-6);
    double S[3], E[3];
    ag_crv_end_pt(c->crv, 0, S);
    ag_crv_end_pt(c->crv, 1, E);
    length += ag_v_dist(S, E, 3);
    interior += c->lhsB != 0 && c->rhsB != 0;  // side -1 on B sets both
  }
  EXPECT_NEAR(length, 3.0, 1e-9);
  EXPECT_EQ(interior, 3);
  EXPECT_EQ(w.nrefpts(), 0);
  // Without the inside test only paired pieces count: none here.
  ag_db_xss_data(w.xh);
  EXPECT_EQ(ag_xss_bnd_pass(w.xh, 1, &st), 0);
}

TEST(XssDriver, BoxesApartLeaveTheHeaderAlone) {
  Working w(Square(0, 1, 0, 1, 0), Square(0, 1, 0, 1, 1e-3));
  ASSERT_TRUE(w.xh);
  int st = -1;
  EXPECT_EQ(ag_xss_3cv(w.xh, nullptr, 1, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(w.xh->pseg0, nullptr);
  EXPECT_EQ(w.xh->cseg0, nullptr);
  EXPECT_EQ(w.xh->refpt0, nullptr);
  EXPECT_EQ(ag_xss_3cv(nullptr, nullptr, 1, &st), -1);
}

TEST(XssPost, CircleOnAClosedCylinder) {
  // The last span ends on the seam, which the inversion may give as u = 0.
  SrfPtr s(ReadSurface(CylinderSpec(1, 2)));
  ASSERT_TRUE(s);
  double d[4];
  ASSERT_EQ(ag_srf_domain(s.get(), d), 0);
  AG_CURVE *c = ag_srf_iso_crv_v(0.5 * (d[1] + d[3]), s.get(), nullptr);
  ASSERT_TRUE(c);
  int st = -1;
  AG_CURVE *p = ag_f_pln_post(1e-6, s.get(), nullptr, c, &st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(p);
  if (p) {
    EXPECT_LT(ImageGap(s.get(), p, c), 1e-6);
  }
  ag_db_crv(&p);
  ag_db_crv(&c);
}
