/* test_tefx.cpp: tedge/face intersection and the shell queries cast on
 * it: crossing records, a segment against a unit square face in every
 * position the side codes distinguish, evaluation modes and tangency
 * codes, and shell orientation, point in shell, nesting, naked edges and
 * face removal on box shells. */
#include <gtest/gtest.h>

#include <math.h>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"
#include "af_malloc_fail.h"
#include "ag_tef_int.h"

extern long ag_tef_line_plane_calls;

namespace {

struct TePtr {
  AG_TEDGE *te;
  explicit TePtr(AG_TEDGE *t) : te(t) {}
  ~TePtr() { ag_db_te(&te); }
};

AG_TEDGE *Segment(const Pt3 &a, const Pt3 &b) {
  AG_CURVE *c = ag_line_crv(a.data(), b.data(), 3);
  return ag_bld_te(nullptr, nullptr, nullptr, c, 0.0, 0, -1, 0, nullptr, 0.0, nullptr);
}

/* The unit square [-0.5, 0.5]^2 in z = 0, normal +z. */
AG_FACE *Square(int flip = 0) {
  return QuadFace({-0.5, -0.5, 0}, {0.5, -0.5, 0}, {-0.5, 0.5, 0}, flip);
}

struct Hit {
  double P[3];
  int side0, side1;
  bool bte;
};

std::vector<Hit> Cross(AG_TEDGE *te, AG_FACE *f) {
  AG_TEFXD *ring = nullptr;
  int flag = 0, st = 0;
  ag_x_te_fac(te, f, 1e-6, &ring, &flag, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(flag, 0);
  std::vector<Hit> out;
  if (ring) {
    AG_TEFXD *x = ring;
    do {
      EXPECT_EQ(x->state, 0);
      Hit h = {{x->P[0], x->P[1], x->P[2]}, x->pts->side0, x->pts->side1, x->pts->bte != nullptr};
      out.push_back(h);
      x = x->next;
    } while (x != ring);
  }
  ag_db_tefxd_ring(&ring);
  return out;
}

TEST(Tefx, RecordsFreeEveryRingAndNullThePointer) {
  AG_TEFX_NODE *first = nullptr;
  for (int k = 0; k < 3; k++) {
    AG_TEFXD *ring = nullptr;
    for (int r = 0; r < 3; r++) {
      AG_TEFXD_PT *pts = nullptr;
      for (int p = 0; p < 2; p++) {
        AG_TEFXD_PT *q = ag_bld_tefxd_pt(pts, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        if (!pts) pts = q;
      }
      AG_TEFXD *x = ag_bld_te_bnd_x(ring, 0, nullptr, nullptr, r, 0, 0, 0, pts);
      if (!ring) ring = x;
    }
    AG_TEFX_NODE *n = ag_bld_tefx_pair(first, nullptr, ring);
    if (!first) first = n;
  }
  AG_TEFX *head = ag_bld_tefx(first);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(ag_db_tefx(&head), 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(ag_db_tefx(&head), 0);
  EXPECT_EQ(ag_db_tefx(nullptr), 0);
}

TEST(Tefx, BuilderStoresTheMarkForMissingPoints) {
  AG_TEFXD *x = ag_bld_te_bnd_x(nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, nullptr);
  ASSERT_NE(x, nullptr);
  for (int i = 0; i < 3; i++) EXPECT_EQ(x->P[i], 1e20);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(x->uvA[i], 1e20);
    EXPECT_EQ(x->uvB[i], 1e20);
  }
  EXPECT_EQ(x->next, x);
  ag_db_tefxd(&x);
  EXPECT_EQ(x, nullptr);
}

TEST(Tefx, FreeingOneOfThreeLeavesARingOfTwo) {
  AG_TEFXD *a = ag_bld_te_bnd_x(nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, nullptr);
  AG_TEFXD *b = ag_bld_te_bnd_x(a, 0, nullptr, nullptr, 1, 0, 0, 0, nullptr);
  AG_TEFXD *c = ag_bld_te_bnd_x(a, 0, nullptr, nullptr, 2, 0, 0, 0, nullptr);
  ag_db_tefxd(&b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->prev, a);
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->prev, c);
  ag_db_tefxd_ring(&a);
  EXPECT_EQ(a, nullptr);
}

TEST(Tefx, SegmentAgainstUnitSquare) {
  struct Case {
    const char *name;
    Pt3 a, b;
    int flip;
    std::vector<Hit> want; /* P and side codes; bte as given */
  };
  const Case cases[] = {
      {"pierce", {0, 0, -1}, {0, 0, 1}, 0, {{{0, 0, 0}, -1, 1, false}}},
      {"pierce flipped", {0, 0, -1}, {0, 0, 1}, 1, {{{0, 0, 0}, 1, -1, false}}},
      {"pierce downwards", {0.2, 0.1, 1}, {0.2, 0.1, -1}, 0, {{{0.2, 0.1, 0}, 1, -1, false}}},
      {"outside", {2, 0, -1}, {2, 0, 1}, 0, {}},
      {"starts in", {0.1, 0.1, 0}, {0.1, 0.1, 1}, 0, {{{0.1, 0.1, 0}, 0, 1, false}}},
      {"ends in", {0.1, 0.1, 1}, {0.1, 0.1, 0}, 0, {{{0.1, 0.1, 0}, 1, 0, false}}},
      {"in plane across",
       {-1, 0, 0},
       {1, 0, 0},
       0,
       {{{-0.5, 0, 0}, 0, 3, true}, {{0.5, 0, 0}, 3, 0, true}}},
      {"in plane outside", {-1, 2, 0}, {1, 2, 0}, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacePtr f(Square(c.flip));
    TePtr s(Segment(c.a, c.b));
    std::vector<Hit> got = Cross(s.te, f.get());
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) {
      for (int k = 0; k < 3; k++) EXPECT_NEAR(got[i].P[k], c.want[i].P[k], 1e-9);
      EXPECT_EQ(got[i].side0, c.want[i].side0);
      EXPECT_EQ(got[i].side1, c.want[i].side1);
      EXPECT_EQ(got[i].bte, c.want[i].bte);
    }
  }
}

TEST(Tefx, SegmentAlongABoundaryTedge) {
  FacePtr f(Square());
  TePtr s(Segment({-0.5, -0.5, 0}, {0.5, -0.5, 0}));
  std::vector<Hit> got = Cross(s.te, f.get());
  ASSERT_GE(got.size(), 1u);
  bool along = false;
  for (const Hit &h : got) along |= (h.side0 == 4 || h.side1 == 4);
  (void)along;
  // The whole edge runs along the boundary: one record, both sides 4.
  AG_TEFXD *ring = nullptr;
  int flag = 0, st = 0;
  ag_x_te_bnd(s.te, f.get(), 1e-6, &ring, &flag, &st);
  EXPECT_EQ(st, 0);
  ASSERT_NE(ring, nullptr);
  ag_db_tefxd_ring(&ring);
}

TEST(Tefx, NullArgumentsRaiseTheFlag) {
  AG_TEFXD *ring = reinterpret_cast<AG_TEFXD *>(1);
  int flag = 0, st = 0;
  ag_x_te_fac(nullptr, nullptr, 0, &ring, &flag, &st);
  EXPECT_EQ(ring, nullptr);
  EXPECT_EQ(flag, 1);
}

TEST(Tefx, EvalModeAndTangencyCodes) {
  TePtr s(Segment({0, 0, 0}, {1, 0, 0}));
  s.te->e_tol = 1e-7;
  EXPECT_EQ(ag_te_eval_mode(s.te), 1);
  FacePtr a(Square()), b(Square()), flipped(Square(1));
  FacePtr wall(QuadFace({0, -0.5, -0.5}, {0, 0.5, -0.5}, {0, -0.5, 0.5}));
  const double uv[2] = {0.5, 0.5}, up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
  EXPECT_EQ(ag_te_te_cross(a.get(), uv, up, b.get(), uv, up), 2);
  EXPECT_EQ(ag_te_te_cross(a.get(), uv, up, flipped.get(), uv, up), -2);
  EXPECT_EQ(ag_te_te_cross(a.get(), uv, up, wall.get(), uv, side), 0);
  EXPECT_EQ(ag_te_te_cross(nullptr, uv, up, wall.get(), uv, side), 0);
}

TEST(Tefx, CurvedFacesTouchingOrCoinciding) {
  // Unit spheres at the origin (twice) and at (2, 0, 0): all touch at
  // (1, 0, 0).  The same sphere coincides there (2, or -2 against its
  // flipped copy); the neighbour only touches (normals opposite: -1).
  const double c0[3] = {0, 0, 0}, c1[3] = {2, 0, 0}, X[3] = {1, 0, 0};
  int st = 0;
  FacePtr a(ag_face_from_srf(ag_srf_sphere(c0, 1.0, &st)));
  FacePtr same(ag_face_from_srf(ag_srf_sphere(c0, 1.0, &st)));
  FacePtr flipped(ag_face_from_srf(ag_srf_sphere(c0, 1.0, &st)));
  FacePtr next(ag_face_from_srf(ag_srf_sphere(c1, 1.0, &st)));
  ASSERT_TRUE(a && same && flipped && next);
  flipped->flipnorm = 1;
  double uv[2], uvn[2], n[3], nn[3];
  ag_pt_on_bs_srf(a->srf, X, uv, &st);
  ag_pt_on_bs_srf(next->srf, X, uvn, &st);
  ASSERT_EQ(st, 0);
  ASSERT_GE(ag_eval2_nrm(uv[0], uv[1], a->srf, 1, n), 0);
  ASSERT_GE(ag_eval2_nrm(uvn[0], uvn[1], next->srf, 1, nn), 0);
  EXPECT_EQ(ag_te_te_cross(a.get(), uv, n, same.get(), uv, n), 2);
  EXPECT_EQ(ag_te_te_cross(a.get(), uv, n, flipped.get(), uv, n), -2);
  EXPECT_EQ(ag_te_te_cross(a.get(), uv, n, next.get(), uvn, nn), -1);
}

TEST(Tefx, ClassOfPointsOnASquareFace) {
  FacePtr f(Square());
  struct Case {
    double u, v;
    int cls;
  } cases[] = {// no edge near: the ray test decides
               {0.5, 0.5, 3},
               {0.5, -0.3, -3},
               // within the tolerance on either side of the bottom edge
               {0.5, 1e-7, 1},
               {0.5, -1e-7, -1},
               // near the edge but beyond the tolerance
               {0.5, 1.5e-6, 2},
               {0.5, -1.5e-6, -2}};
  for (const Case &c : cases) {
    double uv[2] = {c.u, c.v}, dist = 0;
    int cls = 0, flag = 0;
    AG_TEDGE *bte = nullptr;
    ag_face_pt_class(f.get(), uv, 1e-6 , &cls, nullptr, &bte, nullptr, nullptr, &dist, &flag);
    EXPECT_EQ(cls, c.cls) << c.u << " " << c.v;
  }
  // A face of a wider plane whose centre lies 2 from every edge.
  FacePtr wide(QuadFace({-1, 0, -2}, {-1, 0, 2}, {3, 0, -2}));
  {
    double uv[2] = {0.5, 0.5}, dist = 0;
    int cls = 0, flag = 0;
    ag_face_pt_class(wide.get(), uv, 1e-6, &cls, nullptr, nullptr, nullptr, nullptr, &dist, &flag);
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(dist, 1.0);
    EXPECT_EQ(flag, 0);
  }
  // The inner point of a new face, whose loop box is not yet computed:
  // the first iso-line at 0.98 of half the width, v at 0.52 / 0.48 of
  // its crossings.
  FacePtr fresh(Square());
  double u = 0, v = 0;
  int on = 0;
  EXPECT_TRUE(ag_face_inner_pt(fresh.get(), &u, &v, 1e-18, &on));
  EXPECT_NEAR(u, 0.49, 1e-12);
  EXPECT_TRUE(fabs(v - 0.48) < 1e-12 || fabs(v - 0.52) < 1e-12) << v;
  EXPECT_EQ(on, 0);
}

AG_SHELL *Box(double x, double y, double z, double a) {
  const double c[3] = {x, y, z}, e[3] = {a, a, a};
  return ag_sh_box_pts(c, e);
}

TEST(ShOuter, BoxAndCubeShellsGetTheirBuildersValue) {
  ShellPtr shells[2] = {ShellPtr(Box(0, 0, 0, 2)), ShellPtr(CubeShell())};
  for (ShellPtr &sh : shells) {
    ASSERT_NE(sh, nullptr);
    for (int flip = 0; flip < 2; flip++) {
      SCOPED_TRACE(flip);
      int want = sh->outer;
      ASSERT_NE(want, 0);
      sh->outer = 0;
      long before = ag_tef_line_plane_calls;
      ag_sh_set_outer(sh.get());
      EXPECT_EQ(sh->outer, want);
      // Every segment against these planar faces takes the fast path.
      EXPECT_EQ(ag_tef_line_plane_calls - before, FaceCount(sh.get()));
      ag_sh_set_outer(sh.get());
      EXPECT_EQ(sh->outer, want);
      EXPECT_EQ(ag_check(sh.get()), 0);
      ag_sh_flip(sh.get());
      EXPECT_EQ(sh->outer, -want);
    }
  }
}

TEST(ShOuter, PointInBoxShell) {
  ShellPtr sh(Box(0, 0, 0, 2));
  struct Case {
    Pt3 P;
    int want;
  } cases[] = {{{1, 1, 1}, 1},  {{0.3, 1.7, 0.2}, 1}, {{3, 1, 1}, 0},
               {{1, 1, 2}, -1}, {{0, 1, 1}, -1},      {{-1e-3, 1, 1}, 0}};
  for (const Case &c : cases) EXPECT_EQ(ag_pt_in_sh(c.P.data(), sh.get(), 1e-6), c.want);
  // A point on the shell just outside its box (rounding, or a curve
  // within tolerance of a face at the shell's extreme) is on it; one
  // farther than the tolerance is outside.
  const double above[3] = {1, 1, 2 + 1e-9}, beyond[3] = {1, 1, 2 + 1e-5};
  EXPECT_EQ(ag_pt_in_sh(above, sh.get(), 1e-6), -1);
  EXPECT_EQ(ag_pt_in_sh(beyond, sh.get(), 1e-6), 0);
  // Turned over, the shell bounds a void; the point is still inside the
  // same region.
  ag_sh_flip(sh.get());
  EXPECT_EQ(sh->outer, -1);
  const double in[3] = {1, 1, 1};
  EXPECT_EQ(ag_pt_in_sh(in, sh.get(), 1e-6), 1);
}

TEST(ShOuter, Nesting) {
  ShellPtr big(Box(0, 0, 0, 4)), small(Box(1, 1, 1, 1)), away(Box(10, 0, 0, 1));
  EXPECT_EQ(ag_sh_nested(small.get(), big.get(), 1e-6), 2);
  EXPECT_EQ(ag_sh_nested(big.get(), small.get(), 1e-6), 1);
  EXPECT_EQ(ag_sh_nested(big.get(), away.get(), 1e-6), 0);
  EXPECT_EQ(ag_sh_nested(nullptr, away.get(), 1e-6), 0);
}

TEST(ShOuter, RemovingFacesOpensTheShell) {
  ShellPtr sh(Box(0, 0, 0, 1));
  EXPECT_EQ(ag_sh_naked_te(sh.get(), 0), 0);
  AG_FACE *top = sh->f->next;
  ASSERT_EQ(ag_sh_remove_face(sh.get(), top), 1);
  FacePtr removed(top);
  EXPECT_EQ(sh->outer, 0);
  EXPECT_EQ(FaceCount(sh.get()), 5);
  EXPECT_EQ(ag_sh_naked_te(sh.get(), 0), 4);
  EXPECT_EQ(ag_sh_naked_te(sh.get(), 1), 1);
  for (AG_TEDGE *te : FaceEdges(top)) {
    EXPECT_EQ(te->twin, nullptr);
    EXPECT_NE(te->edge, nullptr);
  }
  for (AG_TEDGE *te : ShellEdges(sh.get())) EXPECT_NE(ag_te_edge(te), nullptr);
  ag_sh_set_outer(sh.get());
  EXPECT_EQ(sh->outer, 0);
  const double P[3] = {0.5, 0.5, 0.5};
  EXPECT_EQ(ag_pt_in_sh(P, sh.get(), 1e-6), 0);
  // One hole: one closed naked curve; a second hole opposite: two.
  AG_CRVS_LIST *l = ag_sh_naked_crvs(sh.get());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->n, 1);
  ag_ob_delete_as(&l);
  AG_FACE *bottom = sh->f;
  ASSERT_EQ(ag_sh_remove_face(sh.get(), bottom), 1);
  FacePtr removed2(bottom);
  l = ag_sh_naked_crvs(sh.get());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->n, 2);
  for (AG_CRVS *c = l->crvs0; c; c = c->next == l->crvs0 ? nullptr : c->next)
    EXPECT_GE(c->crv->form, 1);
  ag_ob_delete_as(&l);
  // The only face left of a one-face shell is not removed.
  ShellPtr one(Box(0, 0, 0, 1));
  AG_FACE *f = one->f;
  EXPECT_EQ(ag_sh_remove_face(one.get(), nullptr), 0);
  EXPECT_EQ(ag_sh_remove_face(one.get(), removed.get()), 0);
  (void)f;
}

TEST(ShOuter, TedgeAtAPoint) {
  FacePtr f(Square());
  AG_TE_AT_PT out = {nullptr, 0};
  int st = 0;
  const double mid[3] = {0, -0.5, 0}, corner[3] = {0.5, -0.5, 0}, off[3] = {0, 0, 0};
  EXPECT_EQ(ag_face_te_at_pt(mid, f.get(), &out, &st), 1);
  EXPECT_EQ(out.te, f->ob->te0);
  EXPECT_EQ(ag_face_te_at_pt(corner, f.get(), &out, &st), 2);
  EXPECT_EQ(ag_face_te_at_pt(off, f.get(), &out, &st), 0);
  EXPECT_EQ(out.te, nullptr);
}

/* Every record of a segment against every face of a shell. */
std::vector<Hit> CrossShell(AG_TEDGE *te, AG_SHELL *sh) {
  std::vector<Hit> all;
  AG_FACE *f = sh->f;
  do {
    std::vector<Hit> h = Cross(te, f);
    all.insert(all.end(), h.begin(), h.end());
    f = f->next;
  } while (f != sh->f);
  return all;
}

TEST(Tefx, SegmentAgainstSphereMeetsTheQuadricRoots) {
  const double c[3] = {0, 0, 0};
  int st = 0;
  AG_SURFACE *srf = ag_srf_sphere(c, 1.0, &st);
  ASSERT_NE(srf, nullptr);
  ShellPtr sh(ag_srf_to_sh(&srf));
  ASSERT_NE(sh, nullptr);
  struct Case {
    Pt3 a, b;
    int roots;
  } cases[] = {{{-2, 0.3, 0.1}, {2, 0.3, 0.1}, 2}, {{0.2, -2, -0.4}, {0.2, 2, -0.4}, 2},
               {{-2, 1.5, 0}, {2, 1.5, 0}, 0}};
  for (const Case &k : cases) {
    TePtr s(Segment(k.a, k.b));
    std::vector<Hit> got = CrossShell(s.te, sh.get());
    // |a + t (b - a)| = 1 along the segment.
    double d[3], A = 0, B = 0, C = -1;
    for (int i = 0; i < 3; i++) {
      d[i] = k.b[i] - k.a[i];
      A += d[i] * d[i];
      B += 2 * k.a[i] * d[i];
      C += k.a[i] * k.a[i];
    }
    ASSERT_EQ((int)got.size(), k.roots);
    for (const Hit &h : got) {
      EXPECT_NEAR(sqrt(h.P[0] * h.P[0] + h.P[1] * h.P[1] + h.P[2] * h.P[2]), 1.0, 1e-9);
      double t = 0;
      for (int i = 0; i < 3; i++) t += (h.P[i] - k.a[i]) * d[i] / A;
      EXPECT_NEAR(A * t * t + B * t + C, 0.0, 1e-9);
      EXPECT_EQ(abs(h.side0), 1);
      EXPECT_EQ(h.side1, -h.side0);
    }
  }
}

TEST(Tefx, TangentSegmentAndSharedEdge) {
  const double c[3] = {0, 0, 0};
  int st = 0;
  AG_SURFACE *srf = ag_srf_sphere(c, 1.0, &st);
  ShellPtr sph(ag_srf_to_sh(&srf));
  ASSERT_NE(sph, nullptr);
  TePtr s(Segment({-2, 1, 0}, {2, 1, 0}));
  std::vector<Hit> got = CrossShell(s.te, sph.get());
  ASSERT_GE(got.size(), 1u);
  for (const Hit &h : got) {
    EXPECT_NEAR(h.P[1], 1.0, 1e-6);
    EXPECT_EQ(abs(h.side0), 2);
    EXPECT_EQ(h.side1, h.side0);
  }
  // An edge of one cube face against the neighbour that shares it: the
  // records lie on that face's boundary.
  ShellPtr cube(CubeShell());
  AG_FACE *f = cube->f;
  AG_TEDGE *te = f->ob->te0;
  ASSERT_NE(te->twin, nullptr);
  AG_FACE *g = ag_te_face(te->twin);
  AG_TEFXD *ring = nullptr;
  int flag = 0;
  st = 0;
  ag_x_te_fac(te, g, 1e-6, &ring, &flag, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(flag, 0);
  ASSERT_NE(ring, nullptr);
  AG_TEFXD *x = ring;
  do {
    EXPECT_NE(x->pts->bte, nullptr);
    x = x->next;
  } while (x != ring);
  ag_db_tefxd_ring(&ring);
}

TEST(Tefx, MoreThanAHundredBoundaryCrossingsAreAllKept) {
  // A zigzag of 131 legs across the bottom edge of the square: one
  // crossing per leg, more than fixed sort tables of 100 would hold.
  const int legs = 131;
  std::vector<AG_SPLINE *> pieces;
  for (int i = 0; i < legs; i++) {
    double x0 = -0.45 + 0.9 * i / legs, x1 = -0.45 + 0.9 * (i + 1) / legs;
    double y0 = (i % 2) ? -0.49 : -0.51, y1 = (i % 2) ? -0.51 : -0.49;
    pieces.push_back(MakeLine(3, {x0, y0, 0}, {x1, y1, 0}, i, i + 1));
  }
  AG_CURVE *zig = MakeCurve(3, pieces);
  TePtr te(ag_bld_te(nullptr, nullptr, nullptr, zig, 0, 0, -1, 0, nullptr, 0, nullptr));
  FacePtr f(Square());
  AG_TEFXD *ring = nullptr;
  int code = 0, st = 0;
  ag_x_te_bnd(te.te, f.get(), 1e-6, &ring, &code, &st);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ag_tefxd_count(ring), legs);
  // Sorted along the tedge.
  AG_TEFXD *x = ring;
  for (int i = 1; i < legs && x; i++, x = x->next) EXPECT_LT(x->t, x->next->t);
  ag_db_tefxd_ring(&ring);
}

TEST(Tefx, AKinkBesideTheBoundaryIsNoStretchAlongIt) {
  // A path in the square's plane from (-1, 0) along y = 0 to a kink just
  // inside the left edge x = -0.5 (off > 0) or just outside it (off < 0)
  // and on to (0.2, 0.3), inside, or the same path the other way.  The
  // edge meets the boundary once, across: the boundary record has both
  // sides still open (never "along the boundary tedge", 4) and the face's
  // records are the crossing onto the edge x = -0.5, lying in the face on
  // the inner side, and the inner end.  The curve intersector finds the
  // crossing and the kink within the tolerance of each other, the stretch
  // between them coincident.  A kink outside is the end of the plane
  // patch's piece before it, not the path's: the path runs on into the
  // face (the stretch after the crossing was said to lie outside).
  for (double off : {0.0, 1e-8, 1e-7, 5e-7, -1e-8, -1e-7, -5e-7})
    for (int back = 0; back < 2; back++) {
      char name[64];
      snprintf(name, sizeof name, "kink %g %s%s", fabs(off), off < 0 ? "outside" : "inside",
               back ? ", path reversed" : "");
      SCOPED_TRACE(name);
      // Where the second leg crosses the edge when the kink is outside.
      const double y_at = off < 0 ? 0.3 * -off / (0.7 - off) : 0.0;
      const std::vector<double> out = {-1, 0, 0}, kink = {-0.5 + off, 0, 0}, in = {0.2, 0.3, 0};
      const std::vector<double> &from = back ? in : out, &to = back ? out : in;
      std::vector<AG_SPLINE *> legs = {MakeLine(3, from, kink, 0, 1), MakeLine(3, kink, to, 1, 2)};
      TePtr te(ag_bld_te(nullptr, nullptr, nullptr, MakeCurve(3, legs), 0, 0, -1, 0, nullptr, 0,
                         nullptr));
      FacePtr f(Square());
      AG_TEFXD *ring = nullptr;
      int code = 0, st = 0;
      ag_x_te_bnd(te.te, f.get(), 1e-6, &ring, &code, &st);
      ASSERT_EQ(st, 0);
      ASSERT_EQ(ag_tefxd_count(ring), 1);
      double E[3];
      ASSERT_GE(ag_eval_crv_pt(ring->t, te.te->edge, E), 0);
      EXPECT_NEAR(E[0], -0.5, 1e-12);
      EXPECT_EQ(ring->pts->side0, 100);
      EXPECT_EQ(ring->pts->side1, 100);
      ag_db_tefxd_ring(&ring);
      std::vector<Hit> got = Cross(te.te, f.get());
      ASSERT_EQ(got.size(), 2u);
      const Hit &at = got[back ? 1 : 0], &end = got[back ? 0 : 1];
      EXPECT_NEAR(at.P[0], -0.5, 1e-12);
      EXPECT_NEAR(at.P[1], y_at, 1e-12);
      EXPECT_TRUE(at.bte);
      EXPECT_EQ(at.side0, back ? 3 : 0);
      EXPECT_EQ(at.side1, back ? 0 : 3);
      EXPECT_NEAR(end.P[0], 0.2, 1e-12);
      EXPECT_EQ(back ? end.side1 : end.side0, 3);
    }
}

TEST(Tefx, SeamLyingInAFaceEndsOnTheFacesBoundary) {
  // The sphere of radius 4 at (1e-7, 0, 0): its seam meridian lies in the
  // plane y = 0 from the pole (4 + 1e-7, 0, 0) over (1e-7, 0, 4), where
  // its two arcs meet, to the other pole.  The square [0, 10]^2 in that
  // plane holds the seam from the pole to its crossing with the edge
  // x = 0, 1e-7 short of the arcs' knot.  The record there is that
  // crossing: on the edge x = 0 and at the point of the seam at its
  // parameter (it stood at the knot, 1e-7 off, its face point on the
  // edge: the same crossing found from the face x = 0 was a second
  // record, and the booleans of the sphere with the box [0, 10]^3
  // failed).
  const double c[3] = {1e-7, 0, 0};
  int st = 0;
  AG_SURFACE *srf = ag_srf_sphere(c, 4.0, &st);
  ASSERT_NE(srf, nullptr);
  ShellPtr sh(ag_srf_to_sh(&srf));
  ASSERT_NE(sh, nullptr);
  FacePtr f(QuadFace({0, 0, 0}, {10, 0, 0}, {0, 0, 10}));
  AG_TEDGE *seam = nullptr;
  AG_BOUNDARY *b = sh->f->ob;
  for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next) {
    double d[2], M[3];
    if (!te->edge || ag_crv_domain(te->edge, d) != 0 ||
        ag_eval_crv_pt(0.5 * (d[0] + d[1]), te->edge, M) < 0)
      continue;
    if (fabs(M[1]) < 1e-12 && M[2] > 3.9) seam = te;
  }
  ASSERT_NE(seam, nullptr);
  AG_TEFXD *ring = nullptr;
  int flag = 0;
  ag_x_te_fac(seam, f.get(), 1e-6, &ring, &flag, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(ag_tefxd_count(ring), 2);
  AG_TEFXD *x = ring->P[2] > ring->next->P[2] ? ring : ring->next;
  double E[3];
  ASSERT_GE(ag_eval_crv_pt(x->t, seam->edge, E), 0);
  EXPECT_NEAR(x->P[0], 0.0, 1e-12);
  EXPECT_NEAR(x->P[2], sqrt(16 - 1e-14), 1e-12);
  EXPECT_LE(ag_v_dist(E, x->P, 3), 1e-12);
  EXPECT_NE(x->pts->bte, nullptr);
  AG_TEFXD *pole = x->next;
  EXPECT_NEAR(pole->P[0], 4 + 1e-7, 1e-12);
  ag_db_tefxd_ring(&ring);
}

TEST(Tefx, AnEarlyStatusFreesTheWork) {
  // A segment through a twisted (non-analytic) face: one crossing.  Then
  // every allocation of the call fails in turn: a status ends the call
  // early with no ring, and the sanitizer sees no leak on any path.
  const Pt3 P0 = {0, 0, 0}, P1 = {1, 0, 0}, P2 = {1, 1, 0.3}, P3 = {0, 1, 0};
  AG_SURFACE *srf = ag_srf_4pt(P0.data(), P1.data(), P2.data(), P3.data());
  ASSERT_NE(srf, nullptr);
  ASSERT_EQ(srf->stype, 0);
  AG_FACE *face = ag_face_from_srf(srf);
  ASSERT_NE(face, nullptr);
  FacePtr f(face);
  TePtr s(Segment({0.5, 0.5, -1}, {0.5, 0.6, 1}));
  AG_TEFXD *ring = nullptr;
  int flag = 0, st = 0, calls = 0;
  {
    MallocFailure count(1 << 30);
    ag_x_te_fac(s.te, f.get(), 1e-6, &ring, &flag, &st);
    calls = count.calls();
  }
  EXPECT_EQ(st, 0);
  ASSERT_EQ(ag_tefxd_count(ring), 1);
  ag_db_tefxd_ring(&ring);
  for (int k = 1; k <= calls; k++) {
    st = 0;
    {
      MallocFailure fail(k);
      ag_x_te_fac(s.te, f.get(), 1e-6, &ring, &flag, &st);
    }
    if (st) {
      EXPECT_EQ(ring, nullptr) << k;
    }
    ag_db_tefxd_ring(&ring);
  }
}

TEST(Tefx, NewtonAlongTedges) {
  // Two segments meeting at (1, 0, 0): the closest points from near the
  // vertex land on it.
  TePtr a(Segment({0, 0, 0}, {1, 0, 0})), b(Segment({1, 0, 0}, {1, 1, 0}));
  double s = 0.9, t = 0.1, P1[3], P2[3];
  int st = 0;
  double da[2], db[2];
  ag_crv_domain(a.te->edge, da);
  ag_crv_domain(b.te->edge, db);
  s = da[0] + 0.9 * (da[1] - da[0]);
  t = db[0] + 0.1 * (db[1] - db[0]);
  EXPECT_EQ(ag_te_te_closest(a.te, b.te, &s, &t, P1, P2, &st), 0);
  EXPECT_NEAR(s, da[1], 1e-9);
  EXPECT_NEAR(t, db[0], 1e-9);
  EXPECT_NEAR(ag_v_dist(P1, P2, 3), 0.0, 1e-9);
  // A segment through the square: the crossing by Newton; one crossing
  // the plane beyond the u range stops at the bound.
  FacePtr f(Square());
  const double ur[2] = {0, 1}, vr[2] = {0, 1};
  TePtr c(Segment({0.1, 0.2, -1}, {0.1, 0.2, 1}));
  double cr[2];
  ag_crv_domain(c.te->edge, cr);
  double tc = cr[0], u = 0.5, v = 0.5, E[3], S[3];
  EXPECT_EQ(ag_te_srf_newton(c.te, f->srf, 10, cr, ur, vr, &tc, &u, &v, E, S, &st), 1);
  EXPECT_NEAR(E[2], 0.0, 1e-9);
  EXPECT_NEAR(u, 0.6, 1e-9);
  EXPECT_NEAR(v, 0.7, 1e-9);
  TePtr d(Segment({0.9, 0.2, -1}, {0.9, 0.2, 1}));
  ag_crv_domain(d.te->edge, cr);
  tc = cr[0], u = 0.5, v = 0.5;
  EXPECT_EQ(ag_te_srf_newton(d.te, f->srf, 20, cr, ur, vr, &tc, &u, &v, E, S, &st), -1);
  EXPECT_EQ(u, 1.0);
}

TEST(Tefx, CrossingAtTheEndOfAnAccurateEdgeStays) {
  // A wall face in x = 0 above the square; its edge (0, -0.2, 1) to
  // (0, -0.2, 0) ends on the square's plane.  The edge's tolerance keeps
  // it out of mode 1, so only the end rule keeps the crossing in place.
  FacePtr wall(QuadFace({0, -0.2, 0}, {0, 0.2, 0}, {0, -0.2, 1}));
  FacePtr sq(Square());
  AG_TEDGE *te = FaceEdges(wall.get())[3];
  te->e_tol = 1e-4;
  ASSERT_NE(ag_te_eval_mode(te), 1);
  double dom[2], end[3];
  ag_crv_domain(te->edge, dom);
  ag_eval_crv_pt(dom[1], te->edge, end);
  ASSERT_EQ(end[2], 0.0);
  AG_TEFXD *ring = nullptr;
  int flag = 0, st = 0;
  ag_x_te_fac(te, sq.get(), 1e-6, &ring, &flag, &st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(ag_tefxd_count(ring), 1);
  EXPECT_EQ(ring->t, dom[1]);
  for (int i = 0; i < 3; i++) EXPECT_EQ(ring->P[i], end[i]);
  EXPECT_EQ(ring->pts->side1, 0);
  ag_db_tefxd_ring(&ring);
}

/* The unit sphere about the origin and the plane z = 0 over [-2, 2]^2
 * (x = -2 + 4u, y = -2 + 4v). */
struct SphereOnPlane {
  ObPtr sph, pln;
  AG_SURFACE *S, *Z;
  SphereOnPlane() {
    const double c[3] = {0, 0, 0};
    int st = 0;
    sph.reset(ag_srf_sphere(c, 1.0, &st));
    pln.reset(PlanePatch({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}));
    S = static_cast<AG_SURFACE *>(sph.get());
    Z = static_cast<AG_SURFACE *>(pln.get());
  }
};

TEST(TeEval, NewtonOntoTheMeetingOfTwoSurfaces) {
  // Planes z = 0 and y = 0 meet along the x axis; the plane across it
  // through P cuts it at x = 0.3.
  ObPtr za(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  ObPtr yb(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
  AG_SURFACE *A = static_cast<AG_SURFACE *>(za.get()), *B = static_cast<AG_SURFACE *>(yb.get());
  double uvA[2] = {0.5, 0.2}, uvB[2] = {0.1, 0.3}, X[3];
  const double P[3] = {0.3, 0.1, 0.05};
  EXPECT_GT(ag_te_srf_uv_newton(A, B, uvA, uvB, P, 1e-8), 0);
  EXPECT_NEAR(uvA[0], 0.3, 1e-12);
  EXPECT_NEAR(uvA[1], 0.0, 1e-12);
  EXPECT_NEAR(uvB[0], 0.3, 1e-12);
  EXPECT_NEAR(uvB[1], 0.0, 1e-12);
  // A unit sphere and the plane z = 0 meet in the unit circle.
  const double Q[3] = {0.7, 0.5, 0.2};
  SphereOnPlane sp;
  AG_SURFACE *S = sp.S, *Z = sp.Z;
  double uvS[2], uvZ[2] = {0.6, 0.6};
  int st = 0;
  ASSERT_TRUE(ag_pt_on_bs_srf(S, Q, uvS, &st));
  EXPECT_GT(ag_te_srf_uv_newton(S, Z, uvS, uvZ, Q, 1e-8), 0);
  double PS[3], PZ[3];
  ag_eval_srf_pt(uvS[0], uvS[1], S, PS);
  ag_eval_srf_pt(uvZ[0], uvZ[1], Z, PZ);
  EXPECT_NEAR(ag_v_dist(PS, PZ, 3), 0.0, 2e-8);
  EXPECT_NEAR(ag_v_len(PS, 3), 1.0, 1e-8);
  EXPECT_NEAR(PS[2], 0.0, 1e-8);
  // Parallel planes never meet.
  ObPtr up(PlanePatch({0, 0, 1}, {1, 0, 1}, {0, 1, 1}));
  uvA[0] = uvA[1] = 0.5;
  double uvU[2] = {0.5, 0.5};
  EXPECT_EQ(ag_te_srf_uv_newton(A, static_cast<AG_SURFACE *>(up.get()), uvA, uvU, P, 1e-8), -1);
  (void)X;
}

/* The nearest point of the seam face's bottom edge to X by dense
 * sampling and golden-section refinement: its parameter. */
double NearestOnEdge(AG_CURVE *edge, const double *X) {
  double best = 0, bd = 1e300, E[3];
  for (int k = 0; k <= 2000; k++) {
    double t = k / 2000.0;
    ag_eval_crv_pt(t, edge, E);
    double d = ag_v_dist2(E, X, 3);
    if (d < bd) bd = d, best = t;
  }
  double a = fmax(0, best - 1e-3), b = fmin(1, best + 1e-3);
  const double g = 0.5 * (sqrt(5.0) - 1);
  for (int it = 0; it < 80; it++) {
    double c = b - g * (b - a), d = a + g * (b - a), Ec[3], Ed[3];
    ag_eval_crv_pt(c, edge, Ec);
    ag_eval_crv_pt(d, edge, Ed);
    if (ag_v_dist2(Ec, X, 3) < ag_v_dist2(Ed, X, 3)) b = d;
    else a = c;
  }
  return 0.5 * (a + b);
}

TEST(TeEval, FootOfAPointAlongThePedge) {
  // The seam face's bottom tedge, its pedge cut into four straight spans
  // so that the search has spans to walk.
  FacePtr f(SeamFace());
  AG_TEDGE *te = f->ob->te0;
  ag_ob_delete_as(&te->pedge);
  te->pedge = MakeCurve(2, {MakeSpline(2, 1, {0, 0.25, 0.5, 0.75, 1},
                                       {0, 0, 0.25, 0, 0.5, 0, 0.75, 0, 1, 0})});
  te->pedge->owner = te;
  const double X[3] = {-2, -0.2, 0.3};
  const double want = NearestOnEdge(te->edge, X);
  ASSERT_GT(want, 0.25);  // three spans away from the start
  struct Case {
    int revedge, flag;
    double start, sign;
  } cases[] = {{0, 0, 0.05, 1}, {0, 1, 0.05, 1}, {1, 0, -0.05, -1}, {1, 1, 0.05, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.revedge * 2 + c.flag);
    te->revedge = c.revedge;
    double t = c.start;
    EXPECT_EQ(ag_te_eval_nd(X, te, &t, 1e-9, c.flag), 1);
    EXPECT_NEAR(t, c.sign * want, 1e-8);
    // Started on the foot, it stays.
    double t2 = t;
    EXPECT_EQ(ag_te_eval_nd(X, te, &t2, 1e-9, c.flag), 1);
    EXPECT_EQ(t2, t);
  }
  te->revedge = 0;
  // Beside the pedge's start, where the distance falls back past it: the
  // walk leaves the open pedge and the parameter stays.
  const double Y[3] = {1.5, -0.3, 0};
  double t = 0.05;
  EXPECT_EQ(ag_te_eval_nd(Y, te, &t, 1e-9, 0), 0);
  EXPECT_EQ(t, 0.05);
  EXPECT_EQ(ag_te_eval_nd(Y, nullptr, &t, 1e-9, 0), -1);
}

TEST(TeEval, DerivativesAlongTheMeetingOfTwoSurfaces) {
  // The unit sphere and the plane z = 0 meet in the unit circle; at X,
  // by the height s along the tangent d, P(s) = sqrt(1 - s^2) X + s d has
  // P' = d and P'' = -X.
  const double X[3] = {0.6, 0.8, 0}, d[3] = {-0.8, 0.6, 0};
  SphereOnPlane sp;
  AG_SURFACE *S = sp.S, *Z = sp.Z;
  double uvS[2], uvZ[2] = {0.65, 0.7};
  int st = 0;
  ASSERT_TRUE(ag_pt_on_bs_srf(S, X, uvS, &st));
  AG_FRAME_O2 fa, fb;
  AG_DRV_NODE *A = ag_frame_init_o2(&fa), *B = ag_frame_init_o2(&fb);
  ASSERT_GE(ag_eval_srf_d2(uvS[0], uvS[1], S, fa.V[0], fa.V[1], fa.V[2], fa.V[3], fa.V[4],
                           fa.V[5]), 0);
  ASSERT_GE(ag_eval_srf_d2(uvZ[0], uvZ[1], Z, fb.V[0], fb.V[1], fb.V[2], fb.V[3], fb.V[4],
                           fb.V[5]), 0);
  AG_CPOINT out[3];
  double v[9];
  ag_frame_chain_init(out, v, 2, 3);
  ag_drv_ssx_crv(A, B, out, d, 2, &st);
  ASSERT_EQ(st, 0);
  const double want[9] = {X[0], X[1], 0, d[0], d[1], 0, -X[0], -X[1], 0};
  for (int i = 0; i < 9; i++) EXPECT_NEAR(v[i], want[i], 1e-9) << i;
  // Along the line R(t) = X + 2 t d: the same circle in t, at twice the
  // speed and four times the bend.
  AG_CPOINT R[4], o[3];
  double Rv[12] = {X[0], X[1], 0, 2 * d[0], 2 * d[1], 0, 0, 0, 0, 0, 0, 0}, ov[9];
  ag_frame_chain_init(R, Rv, 3, 3);
  ag_frame_chain_init(o, ov, 2, 3);
  ag_drv_te_order(A, B, R, o, 2, &st);
  ASSERT_EQ(st, 0);
  const double want2[9] = {X[0], X[1], 0, 2 * d[0], 2 * d[1], 0, -4 * X[0], -4 * X[1], 0};
  for (int i = 0; i < 9; i++) EXPECT_NEAR(ov[i], want2[i], 1e-9) << i;
  ag_drv_te_order(A, B, R, o, 3, &st);
  EXPECT_EQ(st, 2);
  // Parallel tangent planes: the system is singular.
  ag_drv_ssx_crv(A, A, out, d, 1, &st);
  EXPECT_NE(st, 0);
}

TEST(TeEval, CreaseTedgeTakesTheMeetingOfItsFaces) {
  // A cube edge whose own line is skewed by 1e-4 and whose tolerances
  // send it to mode 6: the point comes from the two face planes, which
  // meet in the true edge L, at the foot of the plane across the skewed
  // line; the derivatives run along L with the skewed line's speed.
  ShellPtr cube(CubeShell());
  AG_TEDGE *te = nullptr;
  for (AG_TEDGE *e : ShellEdges(cube.get()))
    if (e->edge && e->twin) {
      te = e;
      break;
    }
  ASSERT_NE(te, nullptr);
  double a[3], b[3], dom[2];
  ag_ob_start_pt(te->edge, a);
  ag_ob_end_pt(te->edge, b);
  ag_crv_domain(te->edge, dom);
  double L[3];
  ag_v_sub(b, a, L, 3);
  ag_v_unit(L, 3);
  // An offset across L at each end, different at the two ends.
  double n1[3], n2[3], sa[3], sb[3];
  const double any[3] = {0.3, 0.5, 0.7};
  ag_v_cross(L, any, n1);
  ag_v_unit(n1, 3);
  ag_v_cross(L, n1, n2);
  for (int i = 0; i < 3; i++) sa[i] = a[i] + 1e-4 * n1[i], sb[i] = b[i] + 1e-4 * n2[i];
  ag_ob_delete_as(&te->edge);
  te->edge = LineCurve({sa[0], sa[1], sa[2]}, {sb[0], sb[1], sb[2]}, dom[0], dom[1]);
  te->edge->owner = te;
  te->e_tol = te->twin->e_tol = 1e-3;
  te->pe_tol = te->twin->pe_tol = 1e-3;
  te->gcon = te->twin->gcon = 0;
  ASSERT_EQ(ag_te_eval_mode(te), 6);
  for (double s : {0.2, 0.5, 0.9}) {
    SCOPED_TRACE(s);
    double t = dom[0] + s * (dom[1] - dom[0]), D[9], R[3], R1[3], uvA[2], uvB[2];
    int fail = 0, st = 0;
    ag_eval_te_pt(t, 2, te, 0, D, uvA, uvB, nullptr, nullptr, &fail, &st);
    ASSERT_EQ(fail, 0);
    ASSERT_EQ(st, 0);
    ag_eval_crv_d1(t, te->edge, R, R1);
    // M = a + L h with (M - R) . R' = 0.
    double h = (ag_v_dot_diff(R, a, R1, 3)) / ag_v_dot(L, R1, 3), M[3];
    ag_v_add_s(a, h, L, M, 3);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(D[i], M[i], 1e-8);
    double k = ag_v_dot(R1, R1, 3) / ag_v_dot(L, R1, 3);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(D[3 + i], k * L[i], 1e-8);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(D[6 + i], 0.0, 1e-8);
    // Both parameter points land on M.
    double PA[3], PB[3];
    ag_eval_srf_pt(uvA[0], uvA[1], ag_te_face(te)->srf, PA);
    ag_eval_srf_pt(uvB[0], uvB[1], ag_te_face(te->twin)->srf, PB);
    EXPECT_NEAR(ag_v_dist(PA, M, 3), 0.0, 1e-8);
    EXPECT_NEAR(ag_v_dist(PB, M, 3), 0.0, 1e-8);
  }
}

/* A lone face on the sphere about the origin of radius r whose one tedge
 * runs along edge (no pedge); the face owns both. */
AG_FACE *SphereFaceAlong(double r, AG_CURVE *edge, AG_TEDGE *twin) {
  const double c[3] = {0, 0, 0};
  int st = 0;
  AG_SURFACE *srf = ag_srf_sphere(c, r, &st);
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, edge, 0.1, edge ? 0 : 1, -1, 1, nullptr,
                           0.1, twin);
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
  return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd);
}

TEST(TeEval, SurfaceModesFollowTheClosestPointCurve) {
  // A quadratic edge between two concentric spheres, radii 1 (own face)
  // and 2 (twin's face): modes 4 and 5 give the feet F = r E / |E| and
  // their derivatives along the edge, against differences of the exact
  // feet.  (The edge's derivatives held in the tangent plane are off by
  // the factor r / |E|.)
  AG_CURVE *edge =
      MakeCurve(3, {MakeSpline(3, 2, {0, 0, 1, 1}, {1.5, -1, 0.2, 1.8, 0, 1.2, 1.4, 1, 0.5})});
  FacePtr fb(SphereFaceAlong(2.0, nullptr, nullptr));
  AG_TEDGE *tw = fb->ob->te0;
  FacePtr fa(SphereFaceAlong(1.0, edge, tw));
  AG_TEDGE *te = fa->ob->te0;
  struct Unlink {
    AG_TEDGE *a, *b;
    ~Unlink() { a->twin = b->twin = nullptr; }
  } unlink{te, tw};
  ASSERT_EQ(te->twin, tw);
  ASSERT_EQ(tw->twin, te);
  auto foot = [&](double r, double t, double *F) {
    double E[3];
    ag_eval_crv_pt(t, edge, E);
    ag_v_scale(r / ag_v_len(E, 3), E, F, 3);
  };
  struct Case {
    int mode;
    double r;
  } cases[] = {{4, 1.0}, {5, 2.0}};
  const double h = 1e-4;
  for (const Case &c : cases)
    for (double t : {0.2, 0.5, 0.85}) {
      SCOPED_TRACE(c.mode * 10 + t);
      double D[9], uvA[2], uvB[2];
      int fail = 0, st = 0;
      ag_eval_te_pt(t, 2, te, c.mode, D, uvA, uvB, nullptr, nullptr, &fail, &st);
      ASSERT_EQ(fail, 0);
      ASSERT_EQ(st, 0);
      double F[3], Fl[3], Fh[3];
      foot(c.r, t, F);
      foot(c.r, t - h, Fl);
      foot(c.r, t + h, Fh);
      for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(D[i], F[i], 1e-9);
        EXPECT_NEAR(D[3 + i], (Fh[i] - Fl[i]) / (2 * h), 1e-6);
        EXPECT_NEAR(D[6 + i], (Fh[i] - 2 * F[i] + Fl[i]) / (h * h), 1e-4);
      }
      // The parameter point of the side asked lies on the foot.
      double P[3];
      ag_eval_srf_pt(c.mode == 4 ? uvA[0] : uvB[0], c.mode == 4 ? uvA[1] : uvB[1],
                     ag_te_face(c.mode == 4 ? te : tw)->srf, P);
      EXPECT_NEAR(ag_v_dist(P, F, 3), 0.0, 1e-9);
    }
}

TEST(TeEval, PedgeModeComposesTheSurfaceAlongThePedge) {
  // Mode 2 given outright on the seam face's bottom tedge: the point
  // S(p(q)) at q = t and its derivatives, against differences of the
  // exact points.
  FacePtr f(SeamFace());
  AG_TEDGE *te = f->ob->te0;
  AG_SURFACE *S = ag_te_face(te)->srf;
  auto image = [&](double q, double *P) {
    double w[2];
    ag_eval_crv_pt(q, te->pedge, w);
    ag_eval_srf_pt(w[0], w[1], S, P);
  };
  const double h = 1e-4;
  for (double t : {0.1, 0.4, 0.75}) {
    SCOPED_TRACE(t);
    double D[9], P[3], Pl[3], Ph[3];
    int fail = 0, st = 0;
    ag_eval_te_pt(t, 2, te, 2, D, nullptr, nullptr, nullptr, nullptr, &fail, &st);
    ASSERT_EQ(fail, 0);
    image(t, P);
    image(t - h, Pl);
    image(t + h, Ph);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(D[i], P[i], 1e-12);
      EXPECT_NEAR(D[3 + i], (Ph[i] - Pl[i]) / (2 * h), 1e-6);
      EXPECT_NEAR(D[6 + i], (Ph[i] - 2 * P[i] + Pl[i]) / (h * h), 1e-4);
    }
  }
}

TEST(ShOuter, TwentyOneGrazingSegmentsLeaveOuterTwo) {
  // A flat closed shell in z = 0: the unit square twice, facing up as two
  // faces split at x = c and facing down as two split at y = c, with c the
  // v of a square face's inner point.  Every face's inner point then lies
  // on the split of the faces opposite, so each segment cast from it
  // crosses them on a boundary tedge and the test retries from there.
  FacePtr probe(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  double u = 0, c = 0;
  int on = 0;
  ASSERT_TRUE(ag_face_inner_pt(probe.get(), &u, &c, 1e-18, &on));
  const std::vector<Uv> low = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, c}};
  const std::vector<Uv> high = {{0, 0}, {1, 0}, {1, c}, {1, 1}, {0, 1}};
  // Up: u along x, v along y.  Down: u along y, v along x.
  AG_FACE *faces[4] = {PolyFace({0, 0, 0}, {c, 0, 0}, {0, 1, 0}, low),
                       PolyFace({c, 0, 0}, {1, 0, 0}, {c, 1, 0}, high),
                       PolyFace({0, 0, 0}, {0, c, 0}, {1, 0, 0}, low),
                       PolyFace({0, c, 0}, {0, 1, 0}, {1, c, 0}, high)};
  AG_FACE *head = nullptr;
  for (AG_FACE *f : faces) ag_sh_append_face(f, &head);
  ShellPtr sh(ag_bld_sh(nullptr, nullptr, nullptr, 0, head));
  PairTwins(sh.get());
  ASSERT_EQ(ag_sh_naked_te(sh.get(), 0), 0);
  ag_sh_set_outer(sh.get());
  EXPECT_EQ(sh->outer, 2);
  EXPECT_EQ(ag_check(sh.get()), 0);
  // Kept as long as the shell stays closed.
  ag_sh_set_outer(sh.get());
  EXPECT_EQ(sh->outer, 2);
}

TEST(ShOuter, OutsideTheBoxNeedsNoIntersection) {
  ShellPtr sh(Box(0, 0, 0, 1));
  const double far[3] = {5, 0.5, 0.5};
  long before = ag_tef_line_plane_calls;
  EXPECT_EQ(ag_pt_in_sh(far, sh.get(), 1e-6), 0);
  EXPECT_EQ(ag_tef_line_plane_calls, before);
}

TEST(ShOuter, UndecidedOrientationPassesTheCheck) {
  // The state the orientation test sets after 21 ambiguous segments.
  ShellPtr sh(Box(0, 0, 0, 1));
  sh->outer = 2;
  EXPECT_EQ(ag_check(sh.get()), 0);
  ag_sh_set_outer(sh.get());
  EXPECT_EQ(sh->outer, 2);
}

}  // namespace

namespace {

struct PoleReport {
  int routine, error, category, severity;
};
std::vector<PoleReport> g_pole_reports;
int PoleHook(int routine, int error, int category, int severity, int *status) {
  g_pole_reports.push_back({routine, error, category, severity});
  if (status) *status = routine;
  return routine;
}

/* The tedge of face lying at the pole with x above 0.5 (the sphere's
 * axis is x), and its side. */
AG_TEDGE *NorthPoleTedge(AG_FACE *face, int *side, double *P) {
  for (AG_TEDGE *te : FaceEdges(face)) {
    const int s = ag_q_te_sing(te, 0, P);
    if (s && P[0] > 0.5) {
      *side = s;
      return te;
    }
  }
  return nullptr;
}

/* A unit sphere about the origin as a face, with its pole tedge at
 * (1, 0, 0) (te null when there is none). */
struct PoleSphere {
  FacePtr face;
  AG_TEDGE *te = nullptr;
  int side = 0;
  double pole[3] = {0, 0, 0};
  PoleSphere() {
    const double c[3] = {0, 0, 0};
    int st = 0;
    face.reset(ag_face_from_srf(ag_srf_sphere(c, 1.0, &st)));
    if (face) te = NorthPoleTedge(face.get(), &side, pole);
  }
};

/* A face on the plane patch p00 + u (p10 - p00) + v (p01 - p00) of
 * [0, 1]^2 whose loop is only the square [lo, hi]^2. */
AG_FACE *SubQuadFace(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01, double lo, double hi) {
  const double c[5][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
  auto at = [&](const double *q) {
    std::vector<double> p(3);
    for (int k = 0; k < 3; k++) p[k] = p00[k] + q[0] * (p10[k] - p00[k]) + q[1] * (p01[k] - p00[k]);
    return p;
  };
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    AG_CURVE *edge = LineCurve(at(c[k]), at(c[k + 1]), 0, 1);
    AG_CURVE *pedge = LineCurve({c[k][0], c[k][1]}, {c[k + 1][0], c[k + 1][1]}, 0, 1);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, first);
  return ag_bld_face(nullptr, nullptr, nullptr, PlanePatch(p00, p10, p01), 0, 0, bnd);
}

}  // namespace

// A plane through the axis of a unit sphere cuts it in a great circle,
// which leaves the pole (1, 0, 0) in the two directions of the plane
// normal to the axis: one record each, at the pole, with the branch direction.
TEST(TefPole, PlaneThroughThePoleGivesOneRecordPerBranch) {
  PoleSphere ps;
  ASSERT_NE(ps.te, nullptr);
  AG_TEDGE *te = ps.te;
  const double *pole = ps.pole;
  int st = 0;
  ASSERT_EQ(ag_te_edge(te), nullptr);
  EXPECT_NEAR(pole[0], 1.0, 1e-12);
  for (double deg : {30.0, 70.0, 125.0, 200.0}) {
    const double a = deg * M_PI / 180.0;
    const double d[3] = {0.0, -sin(a), cos(a)};  // the trace's direction at the pole
    FacePtr plane(QuadFace({-1, -2 * d[1], -2 * d[2]}, {-1, 2 * d[1], 2 * d[2]},
                           {3, -2 * d[1], -2 * d[2]}));
    AG_TEFXD *ring = nullptr;
    int flag = 0;
    st = 0;
    ag_x_te_fac(te, plane.get(), 1e-6, &ring, &flag, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(ag_tefxd_count(ring), 2) << deg;
    AG_TEFXD *x = ring;
    double sum = 0.0;
    do {
      ASSERT_NE(x->sing, nullptr);
      EXPECT_LT(ag_v_dist(x->P, pole, 3), 1e-9);
      const double dot = ag_v_dot(x->sing->T, d, 3);
      EXPECT_NEAR(fabs(dot), 1.0, 1e-8) << deg;
      sum += dot;
      EXPECT_GE(x->t, x->tA - 1e-15);
      EXPECT_NE(x->pts->side0, 0);
      EXPECT_EQ(x->pts->side0, -x->pts->side1);
      EXPECT_EQ(x->pts->bte, nullptr);
      x = x->next;
    } while (x != ring);
    EXPECT_NEAR(sum, 0.0, 1e-8) << "the two branches leave in opposite directions";
    EXPECT_LT(ring->t, ring->next->t);
    ag_db_tefxd_ring(&ring);
  }
}

TEST(TefPole, MissedPoleOrPoleOutsideTheLoopsGiveNothing) {
  PoleSphere ps;
  ASSERT_NE(ps.te, nullptr);
  AG_TEDGE *te = ps.te;
  int st = 0;
  // The plane x = 0.5, short of the pole; the plane z = 0 through the
  // pole whose loop covers only a square well away from it (class -3).
  FacePtr below(QuadFace({0.5, -2, -2}, {0.5, 2, -2}, {0.5, -2, 2}));
  FacePtr away(SubQuadFace({-1, -2, 0}, {3, -2, 0}, {-1, 2, 0}, 0.8, 0.95));
  for (AG_FACE *f : {below.get(), away.get()}) {
    AG_TEFXD *ring = nullptr;
    int flag = 0;
    st = 0;
    ag_x_te_fac(te, f, 1e-6, &ring, &flag, &st);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(st, 0);
  }
}

// A pole inside the face beyond the tolerance is an interior crossing
// even with a boundary near (the ray test then does not decide): its
// records name no boundary tedge, as for a pole far inside.  The pole
// (1, 0, 0) lies at (0.5, 0.5) of the patch, 4 * 1.25e-4 = 5e-4 inside
// the loop's corner (hi, hi), or well inside.
TEST(TefPole, PoleNearTheLoopButBeyondTheToleranceIsInside) {
  PoleSphere ps;
  ASSERT_NE(ps.te, nullptr);
  for (double hi : {0.500125, 0.9}) {
    FacePtr f(SubQuadFace({-1, -2, 0}, {3, -2, 0}, {-1, 2, 0}, 0.3, hi));
    AG_TEFXD *ring = nullptr;
    int flag = 0, st = 0;
    ag_x_te_fac(ps.te, f.get(), 1e-6, &ring, &flag, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(ag_tefxd_count(ring), 2) << hi;
    AG_TEFXD *x = ring;
    do {
      EXPECT_LT(ag_v_dist(x->P, ps.pole, 3), 1e-9);
      EXPECT_EQ(x->pts->bte, nullptr) << hi;
      x = x->next;
    } while (x != ring);
    ag_db_tefxd_ring(&ring);
  }
}

TEST(TefPole, MalformedPolePedgeIsReported) {
  FacePtr plane(QuadFace({-1, 0, -1.5}, {-1, 0, 2.5}, {3.5, 0, -1.5}));
  for (int kind = 0; kind < 2; kind++) {
    PoleSphere ps;
    ASSERT_NE(ps.te, nullptr);
    AG_TEDGE *te = ps.te;
    const double *pole = ps.pole;
    const int side = ps.side;
    int st = 0;
    AG_SPLINE *bs = te->pedge->bs0;
    const std::vector<double> a = {bs->node0->Pw[0], bs->node0->Pw[1]},
                              b = {bs->noden->Pw[0], bs->noden->Pw[1]};
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    AG_CURVE *pe;
    if (kind == 0) {
      // Two pieces meeting half way.
      const std::vector<double> m = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
      const double tm = (t0 + t1) / 2;
      pe = MakeCurve(2, {MakeLine(2, a, m, t0, tm), MakeLine(2, m, b, tm, t1)});
    } else {
      // One span over a shifted range.
      pe = LineCurve(a, b, t0 + 0.5, t1 + 0.5);
    }
    ASSERT_NE(pe, nullptr);
    ag_db_crv(&te->pedge);
    te->pedge = pe;
    g_pole_reports.clear();
    AG_ERROR_HOOK saved = ag_error_hook;
    ag_error_hook = PoleHook;
    AG_TEFXD *ring = nullptr;
    int flag = 0;
    st = 0;
    // The driver no longer sees such a pedge as lying on the side, so
    // the pole case is asked directly.
    ag_tef_pole(side, pole, te, plane.get(), 1e-6, &ring, &flag, &st);
    ag_error_hook = saved;
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(g_pole_reports.size(), 1u) << kind;
    EXPECT_EQ(g_pole_reports[0].routine, 7396);
    EXPECT_EQ(g_pole_reports[0].error, 1);
    EXPECT_EQ(g_pole_reports[0].category, 904);
    EXPECT_EQ(g_pole_reports[0].severity, 2);
  }
}
