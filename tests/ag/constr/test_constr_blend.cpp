/* test_constr_blend.cpp: blend surfaces between rails (row counts and
 * knots of the adaptive sampling, tangency to the rails' surfaces, side
 * flags, rails through a pole) and faces bounded by two or four curves
 * (lens faces, rectangles in any order, open chains, the orientation
 * test, blends beside trimmed edges). */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_topo_ops.h"
#include "constr_util.h"

namespace {

using constr_test::ObPtr;
using constr_test::SrfPtr;

AG_SPLINE *Line3(double x0, double y0, double z0, double x1, double y1, double z1) {
  const double A[3] = {x0, y0, z0}, B[3] = {x1, y1, z1};
  return ag_bld_line_bs(A, B, 3);
}

/* The plane patch S(u, v) = O + u U + v V on [0, 1]^2 (ruled between two
 * lines). */
AG_SURFACE *Patch(const double *O, const double *U, const double *V) {
  AG_SPLINE *a = Line3(O[0], O[1], O[2], O[0] + V[0], O[1] + V[1], O[2] + V[2]);
  AG_SPLINE *b = Line3(O[0] + U[0], O[1] + U[1], O[2] + U[2], O[0] + U[0] + V[0],
                       O[1] + U[1] + V[1], O[2] + U[2] + V[2]);
  AG_SURFACE *s = ag_srf_rul(a, b, 0.0, 1.0, 0);
  ag_db_bs(&a);
  ag_db_bs(&b);
  return s;
}

AG_CURVE *Line2(double u0, double v0, double u1, double v1) {
  const double A[2] = {u0, v0}, B[2] = {u1, v1};
  return ag_line_crv(A, B, 2);
}

struct CurveOwner {
  AG_CURVE *c;
  explicit CurveOwner(AG_CURVE *x) : c(x) {}
  ~CurveOwner() { ag_db_crv(&c); }
};

/* The floor z = 0 (u along x, v along y) and the wall x = 2 from z = 1 up
 * (u along z, v along y); rails at x = 1 on the floor and z = 1 on the
 * wall, both running along y. */
struct FloorWall {
  SrfPtr floor, wall;
  CurveOwner rail_a{Line2(1, 0, 1, 1)}, rail_b{Line2(0, 0, 0, 1)};
  FloorWall() {
    const double O1[3] = {0, 0, 0}, U1[3] = {1, 0, 0}, V1[3] = {0, 1, 0};
    const double O2[3] = {2, 0, 1}, U2[3] = {0, 0, 1}, V2[3] = {0, 1, 0};
    floor.reset(Patch(O1, U1, V1));
    wall.reset(Patch(O2, U2, V2));
  }
};

/* The distinct v knots of a surface. */
std::vector<double> VKnots(AG_SURFACE *s) {
  std::vector<double> out;
  for (AG_SNODE *n = ag_snode_at(s, 0, -(s->mv - 1)); n; n = n->vnext) out.push_back(*n->v);
  return out;
}

void Eval(AG_SURFACE *s, double u, double v, double *P, double *Su = nullptr, double *Sv = nullptr) {
  double a[3], b[3];
  ag_eval2_1(u, v, s, P, Su ? Su : a, Sv ? Sv : b);
}

/* Area of a surface by Gauss-Legendre on a grid of cells. */
double SrfArea(AG_SURFACE *s) {
  static const double x[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
  static const double w[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  double d[4];
  ag_srf_domain(s, d);
  const int n = 16;
  double A = 0.0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
          const double hu = (d[2] - d[0]) / n, hv = (d[3] - d[1]) / n;
          const double u = d[0] + hu * (i + 0.5 + 0.5 * x[a]), v = d[1] + hv * (j + 0.5 + 0.5 * x[b]);
          double P[3], Su[3], Sv[3], N[3];
          Eval(s, u, v, P, Su, Sv);
          ag_v_cross(Su, Sv, N);
          A += ag_v_len(N, 3) * w[a] * w[b] * 0.25 * hu * hv;
        }
  return A;
}

}  // namespace

TEST(ConstrBlend, StraightRailsPassAtTheFirstLevel) {
  FloorWall fw;
  SrfPtr b(ag_bld_blend_srf(fw.floor.get(), fw.wall.get(), fw.rail_a.c, fw.rail_b.c, 0, 0, 1e-9,
                            0.0));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->mu, 3);
  EXPECT_EQ(b->mv, 3);
  EXPECT_EQ(b->mv + b->nv, 7);  // 7 rows
  const std::vector<double> want = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1};
  EXPECT_EQ(VKnots(b.get()), want);
  // Through both rails; leaving each surface in its tangent plane.
  for (double v : {0.0, 0.25, 0.5, 0.8, 1.0}) {
    double P[3], Su[3], Sv[3];
    Eval(b.get(), 0.0, v, P, Su, Sv);
    EXPECT_NEAR(P[0], 1.0, 1e-12);
    EXPECT_NEAR(P[1], v, 1e-12);
    EXPECT_NEAR(P[2], 0.0, 1e-12);
    EXPECT_LE(fabs(Su[2]) / ag_v_len(Su, 3), 1e-9);  // floor normal is z
    Eval(b.get(), 1.0, v, P, Su, Sv);
    EXPECT_NEAR(P[0], 2.0, 1e-12);
    EXPECT_NEAR(P[2], 1.0, 1e-12);
    EXPECT_LE(fabs(Su[0]) / ag_v_len(Su, 3), 1e-9);  // wall normal is x
  }
}

TEST(ConstrBlend, FlagMirrorsTheSidesInnerPoints) {
  FloorWall fw;
  SrfPtr a(ag_bld_blend_srf(fw.floor.get(), fw.wall.get(), fw.rail_a.c, fw.rail_b.c, 0, 0, 1e-9,
                            0.0));
  SrfPtr b(ag_bld_blend_srf(fw.floor.get(), fw.wall.get(), fw.rail_a.c, fw.rail_b.c, 1, 0, 1e-9,
                            0.0));
  ASSERT_TRUE(a && b);
  for (int j = 0; j < a->mv + a->nv; j++) {
    const double *P0 = ag_snode_at(a.get(), 0, j)->Pw, *Pa = ag_snode_at(a.get(), 1, j)->Pw;
    const double *Pb = ag_snode_at(b.get(), 1, j)->Pw;
    for (int c = 0; c < 3; c++) EXPECT_NEAR(Pa[c] - P0[c], P0[c] - Pb[c], 1e-12);
    for (int i = 2; i < 4; i++)
      for (int c = 0; c < 3; c++)
        EXPECT_EQ(ag_snode_at(a.get(), i, j)->Pw[c], ag_snode_at(b.get(), i, j)->Pw[c]);
  }
}

TEST(ConstrBlend, CurvedRailThatNeverPassesIsCutInto512Pieces) {
  FloorWall fw;
  // A parabola in the floor's parameters: its sixteenth-span test never
  // holds exactly, so at tolerance 0 every level splits.
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, 2, 1, 0, 0, 1);
  const double cp[3][2] = {{1, 0}, {0.6, 0.5}, {1, 1}};
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < 3; i++, x = x->next) x->Pw[0] = cp[i][0], x->Pw[1] = cp[i][1];
  ag_bs_changed(bs);
  CurveOwner rail(ag_crv_from_bs(bs));
  SrfPtr b(ag_bld_blend_srf(fw.floor.get(), fw.wall.get(), rail.c, fw.rail_b.c, 0, 0, 0.0, 0.0));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->mv + b->nv, 1537);
  // The rows still pass through the rail at every piece end.
  for (int k = 0; k <= 512; k += 64) {
    const double t = k / 512.0, s = 1 - t;
    double P[3];
    Eval(b.get(), 0.0, t, P);
    EXPECT_NEAR(P[0], s * s + 2 * s * t * 0.6 + t * t, 1e-12);
    EXPECT_NEAR(P[1], t, 1e-12);
  }
}

TEST(ConstrBlend, CurveToRailIsTangentOnTheSurfaceSideOnly) {
  FloorWall fw;
  // A space curve above the floor's rail.
  CurveOwner crv(ag_crv_from_bs(Line3(1, 0, 3, 1, 1, 3)));
  SrfPtr b(ag_bld_blend_srf1(crv.c, fw.wall.get(), fw.rail_b.c, 0, 1e-9, 0.0));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->mu, 2);
  for (double v : {0.0, 0.5, 1.0}) {
    double P[3], Su[3], Sv[3];
    Eval(b.get(), 0.0, v, P, Su, Sv);
    EXPECT_NEAR(P[2], 3.0, 1e-12);
    Eval(b.get(), 1.0, v, P, Su, Sv);
    EXPECT_NEAR(P[0], 2.0, 1e-12);
    EXPECT_LE(fabs(Su[0]) / ag_v_len(Su, 3), 1e-9);
  }
}

TEST(ConstrBlend, RailWithoutCrossTangentGivesNothing) {
  // A rail standing still on the floor (as a rail through a pole does):
  // its cross tangent has no length, so no inner points can be placed.
  FloorWall fw;
  const double P[2] = {0.5, 0.5};
  CurveOwner still(ag_crv_from_bs(ag_bld_line_bs_t(0.0, 1.0, P, P, 2)));
  ASSERT_NE(still.c, nullptr);
  EXPECT_EQ(ag_bld_blend_srf(fw.floor.get(), fw.wall.get(), still.c, fw.rail_b.c, 0, 0, 1e-9, 0.0),
            nullptr);
}

TEST(ConstrFaceCrvs, RectangleInAnyOrderIsAPlanarSurface) {
  struct Row {
    int order[4];
    bool rev[4];
  } rows[] = {{{0, 1, 2, 3}, {false, false, false, false}},
              {{2, 0, 3, 1}, {true, false, true, false}},
              {{3, 2, 1, 0}, {true, true, true, true}}};
  const double P[4][3] = {{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}};
  for (const Row &r : rows) {
    AG_OB *c[4];
    for (int k = 0; k < 4; k++) {
      const int i = r.order[k];
      const double *A = P[i], *B = P[(i + 1) % 4];
      c[k] = r.rev[k] ? ag_bld_line_bs(B, A, 3) : ag_bld_line_bs(A, B, 3);
    }
    AG_OB *out = nullptr;
    EXPECT_EQ(ag_face_from_4crvs(0, c[0], c[1], c[2], c[3], &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ag_type(out), AG_ID_SURFACE);
    if (ag_type(out) == AG_ID_SURFACE) {
      EXPECT_NEAR(SrfArea(static_cast<AG_SURFACE *>(out)), 6.0, 1e-9);
    }
    ag_ob_delete(&out);
    for (AG_OB *x : c) ag_ob_delete(&x);
  }
}

TEST(ConstrFaceCrvs, OpenChainsAndMissingCurves) {
  const double P[4][3] = {{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2.01, 0}};
  AG_OB *c[4];
  for (int i = 0; i < 4; i++) c[i] = ag_bld_line_bs(P[i], P[(i + 1) % 4], 3);
  // The fourth side starts 0.49 away from the third's end.
  ag_ob_delete(&c[3]);
  const double Q[3] = {0, 2.5, 0};
  c[3] = ag_bld_line_bs(Q, P[0], 3);
  AG_OB *out = reinterpret_cast<AG_OB *>(1);
  EXPECT_EQ(ag_face_from_4crvs(0, c[0], c[1], c[2], c[3], &out), -2);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ag_face_from_4crvs(0, c[0], nullptr, c[2], c[3], &out), -2);
  EXPECT_EQ(ag_face_from_4crvs(0, c[0], c[1], c[2], c[3], nullptr), -1);
  EXPECT_EQ(ag_face_from_2crvs(0, c[0], nullptr, &out), -1);
  for (AG_OB *x : c) ag_ob_delete(&x);
}

TEST(ConstrFaceCrvs, LensOfTwoArcsAndItsFlip) {
  const double c1[3] = {0, -1, 0}, c2[3] = {0, 1, 0}, N[3] = {0, 0, 1};
  const double S[3] = {-1, 0, 0}, E[3] = {1, 0, 0};
  int st = 0;
  // Two arcs from (-1, 0) to (1, 0) bulging up and down, the lower one
  // reversed.
  AG_SPLINE *up = ag_bs_arc_cse(c1, E, S, N, 3, &st);
  AG_SPLINE *down = ag_bs_arc_cse(c2, S, E, N, 3, &st);
  ASSERT_TRUE(up && down);
  ObPtr a(up), b(down);
  AG_OB *f0 = nullptr, *f1 = nullptr;
  ASSERT_EQ(ag_face_from_2crvs(0, a.get(), b.get(), &f0), 0);
  ASSERT_EQ(ag_face_from_2crvs(1, a.get(), b.get(), &f1), 0);
  ObPtr g0(f0), g1(f1);
  ASSERT_EQ(ag_type(f0), AG_ID_SURFACE);
  ASSERT_EQ(ag_type(f1), AG_ID_SURFACE);
  AG_SURFACE *s0 = static_cast<AG_SURFACE *>(f0), *s1 = static_cast<AG_SURFACE *>(f1);
  // The lens between the circles of radius sqrt(2) about (0, -+1): area
  // 2 (pi/2 - 1) ... each segment is pi/2 - 1.
  EXPECT_NEAR(SrfArea(s0), 2 * (M_PI / 2 - 1), 1e-9);
  EXPECT_NEAR(SrfArea(s1), SrfArea(s0), 1e-9);
  // The same corners, reached with u and v the other way round.
  double d0[4], d1[4];
  ag_srf_domain(s0, d0);
  ag_srf_domain(s1, d1);
  for (int k = 0; k < 4; k++) {
    const double u = (k & 1) ? d0[2] : d0[0], v = (k & 2) ? d0[3] : d0[1];
    const double uf = (k & 1) ? d1[0] : d1[2], vf = (k & 2) ? d1[1] : d1[3];
    double P[3], Q[3];
    Eval(s0, u, v, P);
    Eval(s1, uf, vf, Q);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(P[c], Q[c], 1e-12) << k;
  }
}

TEST(ConstrFaceCrvs, OrientationOfLooseCurves) {
  ObPtr a(Line3(0, 0, 0, 1, 0, 0)), same(Line3(0, 1, 0, 1, 1, 0)), opp(Line3(1, 1, 0, 0, 1, 0));
  ObPtr perp(Line3(0.5, 0.5, 0, 0.5, 1.5, 0));
  EXPECT_EQ(ag_ffc_crv_orient(a.get(), same.get()), 1);
  EXPECT_EQ(ag_ffc_crv_orient(a.get(), opp.get()), 0);
  EXPECT_EQ(ag_ffc_crv_orient(a.get(), perp.get()), 2);
  EXPECT_EQ(ag_ffc_crv_orient(a.get(), nullptr), -1);
  // Loose ends: the ruled face follows the tangent test.
  AG_OB *f = nullptr;
  ASSERT_EQ(ag_face_from_2crvs(0, a.get(), opp.get(), &f), 0);
  ObPtr g(f);
  EXPECT_NEAR(SrfArea(static_cast<AG_SURFACE *>(f)), 1.0, 1e-9);
}

TEST(ConstrFaceCrvs, EndAtPointOfAClosedCurve) {
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  int st = 0;
  ObPtr circle(ag_bs_circle_crn(c, 1.0, N, 3, &st));
  double S[3];
  ASSERT_GE(ag_eval1_0(0.0, circle.get(), S), 0);
  double P[3] = {S[0], S[1], S[2]};
  EXPECT_EQ(ag_crv_end_at_pt(P, circle.get(), 1e-6), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(P[k], S[k], 1e-12);
  double far[3] = {5, 5, 5};
  EXPECT_EQ(ag_crv_end_at_pt(far, circle.get(), 1e-6), -1);
}

TEST(ConstrFaceCrvs, TrimmedEdgeSideGivesACubicBlendMeetingItsFace) {
  // The floor patch as a face; its edge at x = 1 is one side, two quarter
  // arcs leaving the floor level and a line along the top close the loop,
  // so the sides allow a face tangent to the floor all along the edge.
  const double O[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {0, 1, 0};
  AG_SURFACE *floor = Patch(O, U, V);
  AG_SHELL *sh = ag_srf_to_sh(&floor);
  ASSERT_NE(sh, nullptr);
  ObPtr shell(sh);
  AG_TEDGE *edge = nullptr;
  AG_TEDGE *te = sh->f->ob->te0;
  do {
    double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 0}, dom[2];
    ag_domain(te, dom);
    ag_eval1_0(dom[0], te, P0);
    ag_eval1_0_left(dom[1], te, P1);
    if (fabs(P0[0] - 1) < 1e-12 && fabs(P1[0] - 1) < 1e-12) edge = te;
    te = te->next;
  } while (te != sh->f->ob->te0);
  ASSERT_NE(edge, nullptr);
  const double c0[3] = {1, 0, 1}, s0[3] = {1, 0, 0}, e0[3] = {2, 0, 1}, n0[3] = {0, -1, 0};
  const double c1[3] = {1, 1, 1}, s1[3] = {2, 1, 1}, e1[3] = {1, 1, 0}, n1[3] = {0, 1, 0};
  int st = 0;
  ObPtr up0(ag_bs_arc_cse(c0, s0, e0, n0, 3, &st)), top(Line3(2, 0, 1, 2, 1, 1));
  ObPtr up1(ag_bs_arc_cse(c1, s1, e1, n1, 3, &st));
  ASSERT_TRUE(up0 && up1);
  AG_OB *out = nullptr;
  ASSERT_EQ(ag_face_from_4crvs(0, edge, up0.get(), top.get(), up1.get(), &out), 0);
  ObPtr face(out);
  AG_SURFACE *s = nullptr;
  if (ag_type(out) == AG_ID_SURFACE) {
    s = static_cast<AG_SURFACE *>(out);
  } else {
    ASSERT_EQ(ag_type(out), AG_ID_SHELL);
    s = static_cast<AG_SHELL *>(out)->f->srf;
  }
  EXPECT_GE(s->mu, 3);
  EXPECT_GE(s->mv, 3);
  // One span across each way had three knots put in.
  EXPECT_GE(s->nu, 4);
  EXPECT_GE(s->nv, 4);
  // Along the edge the face leaves the floor in its plane: normals agree.
  double d[4];
  ag_srf_domain(s, d);
  int on_edge = 0;
  for (int k = 0; k <= 100; k++)
    for (int side = 0; side < 4; side++) {
      const double t = k / 100.0;
      const double u = side == 0 ? d[0] : side == 1 ? d[2] : d[0] + t * (d[2] - d[0]);
      const double v = side == 2 ? d[1] : side == 3 ? d[3] : d[1] + t * (d[3] - d[1]);
      double P[3], Su[3], Sv[3], Nn[3];
      Eval(s, u, v, P, Su, Sv);
      if (fabs(P[0] - 1.0) > 1e-9 || fabs(P[2]) > 1e-9) continue;
      on_edge++;
      ag_v_cross(Su, Sv, Nn);
      ag_v_unit(Nn, 3);
      double tolang;
      ag_tol_angle(&tolang);
      EXPECT_LE(sqrt(Nn[0] * Nn[0] + Nn[1] * Nn[1]), sin(tolang * AG_DEG_TO_RAD) + 1e-9);
    }
  EXPECT_GT(on_edge, 50);
}

TEST(ConstrBlend, RoundSectionsFollowTheQuarterCircleWhereThirdsFallShort) {
  // From x = 1 on the floor to z = 1 on the wall the ball's section is the
  // quarter circle about (1, y, 1) of radius 1: length pi / 2 along a rail
  // of length 1.  The thirds give the cubic 2.14% short of it; the round
  // handle 1 / (3 cos^2(pi / 8)) of the chord stays within 2.8e-4 of the
  // circle and 1.4e-4 over its length (the thirds dip to 0.957).
  struct Row {
    const char *name;
    AG_SURFACE *(*build)(AG_SURFACE *, AG_SURFACE *, AG_CURVE *, AG_CURVE *, int, int, double, double);
    double area, lo, hi;  // area and the range of the distance from the centre
  } rows[] = {
      {"thirds", ag_bld_blend_srf, 1.5372358, 0.9571, 1.0},
      {"round", ag_bld_round_blend_srf, M_PI / 2 * (1 + 1.4e-4), 1.0, 1.00028},
  };
  for (const Row &r : rows) {
    FloorWall fw;
    SrfPtr b(r.build(fw.floor.get(), fw.wall.get(), fw.rail_a.c, fw.rail_b.c, 0, 0, 1e-9, 0.0));
    ASSERT_TRUE(b) << r.name;
    double lo = 1e9, hi = 0;
    for (int i = 0; i <= 64; i++)
      for (double v : {0.0, 0.3, 1.0}) {
        double P[3];
        Eval(b.get(), i / 64.0, v, P);
        EXPECT_NEAR(P[1], v, 1e-12) << r.name;
        const double d = hypot(P[0] - 1, P[2] - 1);
        lo = fmin(lo, d);
        hi = fmax(hi, d);
      }
    EXPECT_GE(lo, r.lo - 1e-9) << r.name;
    EXPECT_LE(hi, r.hi + 1e-9) << r.name;
    EXPECT_NEAR(SrfArea(b.get()), r.area, 2e-6) << r.name;
  }
}
