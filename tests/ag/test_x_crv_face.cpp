/* test_x_crv_face.cpp: curve/face crossings and clipping: the crossing
 * records of a uv curve against the trimmed edges of a unit square face
 * (once through an edge, along an edge, through a vertex, found in both
 * spaces), the snap onto an edge end, the merges of the ring, and the
 * pieces of curves, 3D-only curves, surface/surface segments and face
 * edges clipped to faces, checked against the square's exact geometry. */
#include <math.h>

#include <gtest/gtest.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* Owns a ring of records (freed with its destroyer) and lists it. */
template <typename T, void (*Free)(T **)>
struct RingOf {
  T *head = nullptr;
  ~RingOf() { Free(&head); }
  std::vector<T *> all() const {
    std::vector<T *> v;
    for (T *p = head; p; p = p->next == head ? nullptr : p->next) v.push_back(p);
    return v;
  }
};
typedef RingOf<AG_TEDL, ag_db_tedl_ring> TedlRing;
typedef RingOf<AG_XCF_NODE, ag_xcf_free_ring> XcfRing;

/* The unit square face on z = 0: S(u, v) = (u, v, 0); edges 0 bottom
 * (v = 0), 1 right (u = 1), 2 top, 3 left, each on [0, 1]. */
FacePtr Square() { return FacePtr(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0})); }

/* A uv line and its 3D image on the square over [0, 1]. */
CurvePtr UvLine(double u0, double v0, double u1, double v1) {
  return CurvePtr(LineCurve({u0, v0}, {u1, v1}, 0, 1));
}
CurvePtr Xyz(double u0, double v0, double u1, double v1) {
  return CurvePtr(LineCurve({u0, v0, 0}, {u1, v1, 0}, 0, 1));
}

double Domain(AG_CURVE *c, int end) {
  double d[2] = {0, 0};
  ag_crv_domain(c, d);
  return d[end];
}

std::vector<double> EndPt(AG_CURVE *c, int end) {
  std::vector<double> P(c->dim);
  ag_crv_end_pt(c, end, P.data());
  return P;
}

}  // namespace

/* ------------------------------------------------------------------------
 * A curve against one trimmed edge
 * ------------------------------------------------------------------------ */
TEST(XcfTedge, OneCrossingThroughAnEdge) {
  FacePtr f = Square();
  std::vector<AG_TEDGE *> te = FaceEdges(f.get());
  CurvePtr uv = UvLine(0.5, 0.5, 1.5, 0.5);
  // Found in parameter space alone, and in both spaces: one record either
  // way, the parameter-space one.
  for (int with3d = 0; with3d < 2; with3d++) {
    CurvePtr xyz = Xyz(0.5, 0.5, 1.5, 0.5);
    XcfRing r;
    r.head = ag_x_crv_tedge(uv.get(), with3d ? xyz.get() : nullptr, te[1], 1e-6);
    ASSERT_EQ(ag_xcf_count(r.head), 1) << with3d;
    AG_XCF_NODE *n = r.head;
    EXPECT_EQ(n->uv_origin, 1);
    EXPECT_EQ(n->tedge, te[1]);
    EXPECT_NEAR(n->t, 0.5, 1e-9);
    EXPECT_NEAR(n->pe_t, 0.5, 1e-9);
    EXPECT_NEAR(n->te_t, 0.5, 1e-9);
    EXPECT_NEAR(n->P[0], 1.0, 1e-9);
    EXPECT_NEAR(n->E[1], 0.5, 1e-9);
    EXPECT_EQ(n->tw_t, AG_XCF_NONE);
  }
  // The edges the line does not reach give nothing.
  EXPECT_EQ(ag_x_crv_tedge(uv.get(), nullptr, te[3], 1e-6), nullptr);
  EXPECT_EQ(ag_x_crv_tedge(nullptr, nullptr, te[1], 1e-6), nullptr);
}

TEST(XcfTedge, StretchAlongAnEdgeEndsAtTheEdgeStart) {
  FacePtr f = Square();
  std::vector<AG_TEDGE *> te = FaceEdges(f.get());
  // Along the bottom edge from outside to its middle: the stretch begins at
  // the edge's start (u = 0) and ends at the curve's end.
  CurvePtr uv = UvLine(-0.5, 0, 0.5, 0);
  XcfRing r;
  r.head = ag_x_crv_tedge(uv.get(), nullptr, te[0], 1e-6);
  std::vector<AG_XCF_NODE *> v = r.all();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->to, 0);
  EXPECT_EQ(v[1]->from, 0);
  EXPECT_EQ(v[0]->from, -4);
  EXPECT_EQ(v[1]->to, 5);
  EXPECT_NEAR(v[0]->t, 0.5, 1e-9);
  EXPECT_NEAR(v[1]->t, 1.0, 1e-9);
  // Along the whole edge and past both of its ends: -4 at the edge's start,
  // 4 at its end.
  CurvePtr over = UvLine(-0.5, 0, 1.5, 0);
  XcfRing w;
  w.head = ag_x_crv_tedge(over.get(), nullptr, te[0], 1e-6);
  v = w.all();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->from, -4);
  EXPECT_EQ(v[0]->to, 0);
  EXPECT_EQ(v[1]->from, 0);
  EXPECT_EQ(v[1]->to, 4);
}

TEST(XcfTedge, SnapOntoTheEdgeStart) {
  FacePtr f = Square();
  std::vector<AG_TEDGE *> te = FaceEdges(f.get());
  // A record on the right edge a hair above its start (1, 0).
  const double P[3] = {1, 4e-10, 0}, uv[2] = {1, 4e-10};
  struct Case {
    double te_t, pe_t;
    const char *name;
  } cases[] = {{4e-10, 4e-10, "both near"},
               {AG_XCF_NONE, 4e-10, "p-curve only"},
               {4e-10, AG_XCF_NONE, "3D only"}};
  for (const Case &c : cases) {
    AG_XCF_NODE *n = ag_bld_xcf_node(nullptr, f.get(), te[1], 0.5, P, 0.5, uv, c.te_t, P, c.pe_t,
                                     uv, AG_XCF_NONE, nullptr, 0, 0, 1, 1, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(ag_xcf_snap_te_end(n, 1e-12), 1) << c.name;
    EXPECT_EQ(n->te_t, 0.0) << c.name;
    EXPECT_EQ(n->pe_t, 0.0) << c.name;
    EXPECT_EQ(n->pe_uv[0], 1.0);
    EXPECT_EQ(n->pe_uv[1], 0.0);
    EXPECT_EQ(n->E[0], 1.0);
    EXPECT_EQ(n->E[1], 0.0);
    ag_xcf_free_ring(&n);
  }
  // 1e-6 from the start is not at it.
  const double Q[3] = {1, 1e-6, 0}, quv[2] = {1, 1e-6};
  AG_XCF_NODE *n = ag_bld_xcf_node(nullptr, f.get(), te[1], 0.5, Q, 0.5, quv, 1e-6, Q, 1e-6,
                                   quv, AG_XCF_NONE, nullptr, 0, 0, 1, 1, 1);
  EXPECT_EQ(ag_xcf_snap_te_end(n, 1e-12), 0);
  EXPECT_EQ(n->pe_t, 1e-6);
  ag_xcf_free_ring(&n);
}

/* ------------------------------------------------------------------------
 * Merges
 * ------------------------------------------------------------------------ */
namespace {
AG_XCF_NODE *Rec(double t, double uv_dist, int from, int to) {
  const double z[3] = {0, 0, 0};
  return ag_bld_xcf_node(nullptr, nullptr, nullptr, t, z, t, z, 0, z, 0, z, 0, nullptr, 0,
                         uv_dist, from, to, 1);
}
std::vector<double> Ts(const XcfRing &r) {
  std::vector<double> v;
  for (AG_XCF_NODE *p : r.all()) v.push_back(p->t);
  return v;
}
}  // namespace

TEST(XcfMerge, PointsKeepOrderAndFoldDuplicates) {
  XcfRing r;
  for (double t : {0.5, 0.2, 0.8, 0.1}) {
    AG_XCF_NODE *n = Rec(t, 1.0, 1, 1);
    ag_xcf_merge_pt(&n, &r.head, 1e-6);
    EXPECT_EQ(n, nullptr);
  }
  EXPECT_EQ(Ts(r), (std::vector<double>{0.1, 0.2, 0.5, 0.8}));
  // The same place again, nearer its edge: it replaces the old record.
  AG_XCF_NODE *better = Rec(0.5 + 1e-7, 0.1, 1, 1);
  AG_XCF_NODE *kept = better;
  ag_xcf_merge_pt(&better, &r.head, 1e-6);
  EXPECT_EQ(ag_xcf_count(r.head), 4);
  EXPECT_EQ(r.all()[2], kept);
  // Farther from its edge: it is folded away.
  AG_XCF_NODE *worse = Rec(0.2, 5.0, 1, 1);
  ag_xcf_merge_pt(&worse, &r.head, 1e-6);
  EXPECT_EQ(ag_xcf_count(r.head), 4);
  EXPECT_EQ(r.all()[1]->uv_dist, 1.0);
}

TEST(XcfMerge, StretchSwallowsItsRecordsAndJoins) {
  XcfRing r;
  for (double t : {0.1, 0.3, 0.4, 0.9}) {
    AG_XCF_NODE *n = Rec(t, 1.0, 1, 1);
    ag_xcf_merge_pt(&n, &r.head, 1e-6);
  }
  AG_XCF_NODE *s0 = Rec(0.25, 1.0, 1, 0), *s1 = Rec(0.5, 1.0, 0, 1);
  s1->next = s0;
  s1->prev = s0;
  s0->next = s1;
  s0->prev = s1;
  ag_xcf_merge_seg(&s0, &r.head, 1e-6, 1e-6);
  EXPECT_EQ(Ts(r), (std::vector<double>{0.1, 0.25, 0.5, 0.9}));
  EXPECT_EQ(r.all()[1]->to, 0);
  EXPECT_EQ(r.all()[2]->from, 0);
  // A record inside the stretch is dropped.
  AG_XCF_NODE *in = Rec(0.4, 0.0, 1, 1);
  ag_xcf_merge_pt(&in, &r.head, 1e-6);
  EXPECT_EQ(ag_xcf_count(r.head), 4);
  // An overlapping stretch running on from it joins it into one.
  AG_XCF_NODE *a = Rec(0.45, 1.0, 1, 0), *b = Rec(0.7, 1.0, 0, 1);
  a->next = a->prev = b;
  b->next = b->prev = a;
  ag_xcf_merge_seg(&a, &r.head, 1e-6, 1e-6);
  EXPECT_EQ(Ts(r), (std::vector<double>{0.1, 0.25, 0.7, 0.9}));
}

/* ------------------------------------------------------------------------
 * The crossing ring of a face
 * ------------------------------------------------------------------------ */
TEST(XcfFaceRing, EndRecordsAndClasses) {
  FacePtr f = Square();
  std::vector<AG_TEDGE *> te = FaceEdges(f.get());
  struct Case {
    double u0, v0, u1, v1;
    std::vector<double> ts;
    std::vector<int> to;  // classes of the stretches
    const char *name;
  } cases[] = {
      {0.5, 0.5, 1.5, 0.5, {0, 0.5, 1}, {1, -1}, "one crossing"},
      // Through the corner (1, 1) shared by the right and top edges: the
      // two edges' records are one.
      {0.5, 0.5, 1.5, 1.5, {0, 0.5, 1}, {1, -1}, "through a vertex"},
      {-0.5, 0.5, 1.5, 0.5, {0, 0.25, 0.75, 1}, {-1, 1, -1}, "across"},
      {0.2, 0.3, 0.7, 0.6, {0, 1}, {1}, "inside"},
  };
  for (const Case &c : cases) {
    CurvePtr uv = UvLine(c.u0, c.v0, c.u1, c.v1);
    XcfRing r;
    r.head = ag_xcf_face_ring(f.get(), uv.get(), nullptr, 1e-6);
    std::vector<AG_XCF_NODE *> v = r.all();
    ASSERT_EQ(v.size(), c.ts.size()) << c.name;
    EXPECT_EQ(v.front()->from, -3) << c.name;
    EXPECT_EQ(v.back()->to, 3) << c.name;
    for (size_t i = 0; i < v.size(); i++) EXPECT_NEAR(v[i]->t, c.ts[i], 1e-9) << c.name;
    for (size_t i = 0; i + 1 < v.size(); i++) {
      EXPECT_EQ(v[i]->to, c.to[i]) << c.name << " " << i;
      EXPECT_EQ(v[i + 1]->from, c.to[i]) << c.name << " " << i;
    }
  }
}

/* ------------------------------------------------------------------------
 * Curves clipped to a face
 * ------------------------------------------------------------------------ */
TEST(XcfCrvFace, PiecesInsideTheSquare) {
  FacePtr f = Square();
  std::vector<AG_TEDGE *> te = FaceEdges(f.get());
  struct Case {
    double u0, v0, u1, v1;
    double t0, t1;      // the piece's parameters
    int ote0, ote1;     // index of the crossed edge, -1 a curve end
    const char *name;
  } cases[] = {
      {0.2, 0.3, 0.7, 0.6, 0, 1, -1, -1, "wholly inside"},
      {-0.5, 0.5, 1.5, 0.5, 0.25, 0.75, 3, 1, "across"},
      {0.5, 0.5, 0.5, 1.5, 0, 0.5, -1, 2, "out through the top"},
  };
  for (int mode = 0; mode < 3; mode++)  // p-curve only, both, 3D only
    for (const Case &c : cases) {
      CurvePtr uv = UvLine(c.u0, c.v0, c.u1, c.v1);
      CurvePtr xyz = Xyz(c.u0, c.v0, c.u1, c.v1);
      int st = -1;
      TedlRing r;
      r.head = ag_x_crv_face(f.get(), mode == 2 ? nullptr : uv.get(),
                             mode == 0 ? nullptr : xyz.get(), 1e-6, 1, &st);
      EXPECT_EQ(st, 0) << c.name << " mode " << mode;
      std::vector<AG_TEDL *> v = r.all();
      ASSERT_EQ(v.size(), 1u) << c.name << " mode " << mode;
      AG_TEDL *n = v[0];
      EXPECT_EQ(n->ote0, c.ote0 < 0 ? nullptr : te[c.ote0]) << c.name;
      EXPECT_EQ(n->ote1, c.ote1 < 0 ? nullptr : te[c.ote1]) << c.name;
      if (c.ote0 < 0) {
        EXPECT_EQ(n->t0, AG_XCF_NONE);
      }
      EXPECT_EQ(n->eonf0, 1);
      EXPECT_EQ(n->ff_tan1, 1);
      EXPECT_EQ(n->lhs, 0);
      ASSERT_NE(n->te, nullptr);
      AG_CURVE *pe = n->te->pedge, *e = n->te->edge;
      ASSERT_NE(pe, nullptr);
      ASSERT_NE(e, nullptr);
      if (mode != 2) {
        // The piece keeps the curve's own parameters.
        EXPECT_NEAR(Domain(pe, 0), c.t0, 1e-9) << c.name;
        EXPECT_NEAR(Domain(pe, 1), c.t1, 1e-9) << c.name;
      }
      EXPECT_NEAR(Domain(e, 0), Domain(pe, 0), 1e-12);
      EXPECT_NEAR(Domain(e, 1), Domain(pe, 1), 1e-12);
      // Its ends lie exactly where the line meets the square.
      for (int end = 0; end < 2; end++) {
        const double s = end ? c.t1 : c.t0;
        const double u = c.u0 + s * (c.u1 - c.u0), vv = c.v0 + s * (c.v1 - c.v0);
        std::vector<double> a = EndPt(pe, end), b = EndPt(e, end);
        EXPECT_NEAR(a[0], u, 1e-6) << c.name;
        EXPECT_NEAR(a[1], vv, 1e-6) << c.name;
        EXPECT_NEAR(b[0], u, 1e-6) << c.name;
        EXPECT_NEAR(b[1], vv, 1e-6) << c.name;
        EXPECT_NEAR(b[2], 0, 1e-9) << c.name;
      }
    }
}

TEST(XcfCrvFace, MissingInputs) {
  FacePtr f = Square();
  CurvePtr uv = UvLine(0.2, 0.3, 0.7, 0.6);
  int st = 0;
  EXPECT_EQ(ag_x_crv_face(f.get(), nullptr, nullptr, 1e-6, 1, &st), nullptr);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(ag_x_crv_face(nullptr, uv.get(), nullptr, 1e-6, 1, &st), nullptr);
  EXPECT_EQ(st, 1);
  // A curve wholly outside gives nothing, without failure.
  CurvePtr out = UvLine(2, 2, 3, 2.5);
  EXPECT_EQ(ag_x_crv_face(f.get(), out.get(), nullptr, 1e-6, 1, &st), nullptr);
  EXPECT_EQ(st, 0);
}

TEST(XcfCrvFace, ThreeDCurveLeavingTheDomainAndComingBack) {
  FacePtr f = Square();
  // A parabola in z = 0 from (0.6, 0.2) to (0.6, 0.8) bulging out to
  // x = 1.2: over the square for t in [0, t1] and [1 - t1, 1].
  AG_SPLINE *bs = MakeClamped(3, 2, {0.6, 0.2, 0, 1.8, 0.5, 0, 0.6, 0.8, 0});
  CurvePtr crv(MakeCurve(3, {bs}));
  // x(t) = 0.6 + 2.4 t (1 - t) reaches 1 at t (1 - t) = 1/6.
  const double t1 = (1.0 - sqrt(1.0 - 4.0 / 6.0)) / 2.0;
  int st = -1;
  TedlRing r;
  r.head = ag_x_crv_face(f.get(), nullptr, crv.get(), 1e-6, 1, &st);
  EXPECT_EQ(st, 0);
  std::vector<AG_TEDL *> v = r.all();
  ASSERT_EQ(v.size(), 2u);
  const double want[2][2] = {{0, t1}, {1 - t1, 1}};
  for (int k = 0; k < 2; k++) {
    AG_CURVE *e = v[k]->te->edge;
    for (int end = 0; end < 2; end++) {
      double P[3];
      ag_eval_crv_pt(want[k][end], crv.get(), P);
      std::vector<double> Q = EndPt(e, end);
      EXPECT_NEAR(Q[0], P[0], 1e-6) << k << end;
      EXPECT_NEAR(Q[1], P[1], 1e-6) << k << end;
    }
  }
}

/* ------------------------------------------------------------------------
 * A segment against its two faces
 * ------------------------------------------------------------------------ */
TEST(XcfSegInFaces, BothSidesBreakAtTheSameParameters) {
  // A is the square on z = 0; B the vertical face y = 0.5 with x in
  // [x0, x0 + 2], z in [-0.5, 0.5].  The segment x = -0.5 + 2t along
  // y = 0.5, z = 0 is inside A for t in [0.25, 0.75] and inside B from
  // t = (x0 + 0.5) / 2 on: both results are the one common piece.  With
  // x0 = 0 the faces' crossings fall on one place, which both share.
  struct Case {
    double x0, t0, t1;
    int oteA0, oteA1, oteB0, oteB1;  // crossed edges, -1 none
  } cases[] = {{0.25, 0.375, 0.75, -1, 1, 3, -1}, {0.0, 0.25, 0.75, 3, 1, 3, -1}};
  for (const Case &c : cases) {
    FacePtr fa = Square();
    FacePtr fb(QuadFace({c.x0, 0.5, -0.5}, {c.x0 + 2, 0.5, -0.5}, {c.x0, 0.5, 0.5}));
    CurvePtr crv(LineCurve({-0.5, 0.5, 0}, {1.5, 0.5, 0}, 0, 1));
    CurvePtr pa(LineCurve({-0.5, 0.5}, {1.5, 0.5}, 0, 1));
    CurvePtr pb(LineCurve({(-0.5 - c.x0) / 2, 0.5}, {(1.5 - c.x0) / 2, 0.5}, 0, 1));
    TedlRing ra, rb;
    int st = -1;
    ag_xss_seg_in_faces(fa.get(), fb.get(), crv.get(), pa.get(), pb.get(), 1e-6, &ra.head,
                        &rb.head, &st);
    EXPECT_EQ(st, 0);
    std::vector<AG_TEDL *> a = ra.all(), b = rb.all();
    ASSERT_EQ(a.size(), 1u) << c.x0;
    ASSERT_EQ(b.size(), 1u) << c.x0;
    for (AG_TEDL *n : {a[0], b[0]}) {
      EXPECT_NEAR(Domain(n->te->pedge, 0), c.t0, 1e-9) << c.x0;
      EXPECT_NEAR(Domain(n->te->pedge, 1), c.t1, 1e-9) << c.x0;
    }
    std::vector<AG_TEDGE *> tea = FaceEdges(fa.get()), teb = FaceEdges(fb.get());
    auto edge = [](const std::vector<AG_TEDGE *> &te, int i) { return i < 0 ? nullptr : te[i]; };
    EXPECT_EQ(a[0]->ote0, edge(tea, c.oteA0)) << c.x0;
    EXPECT_EQ(a[0]->ote1, edge(tea, c.oteA1)) << c.x0;
    EXPECT_EQ(b[0]->ote0, edge(teb, c.oteB0)) << c.x0;
    EXPECT_EQ(b[0]->ote1, edge(teb, c.oteB1)) << c.x0;
    // The same 3D ends on both sides.
    for (int end = 0; end < 2; end++) {
      std::vector<double> P = EndPt(a[0]->te->edge, end), Q = EndPt(b[0]->te->edge, end);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(P[k], Q[k], 1e-9) << c.x0;
    }
  }
}

/* Two classified rings of one segment (curve parameter = t on both
 * p-curves) whose codes differ at a place both have: after the merge both
 * rings hold every place, each keeps its own code on every stretch (the
 * shared place at 0.5 leads A inside and B along its boundary), and a
 * stretch outside either face is outside both. */
TEST(XcfSegInFaces, MergedRingsKeepEachOwnCodes) {
  FacePtr fa = Square();
  FacePtr fb(QuadFace({0, 0.5, -0.5}, {2, 0.5, -0.5}, {0, 0.5, 0.5}));
  CurvePtr crv(LineCurve({0, 0.5, 0}, {1, 0.5, 0}, 0, 1));
  CurvePtr pa(LineCurve({0, 0.5}, {1, 0.5}, 0, 1));
  CurvePtr pb(LineCurve({0, 0.5}, {0.5, 0.5}, 0, 1));
  struct Place {
    double t;
    int from, to;
  };
  auto ring = [&crv](AG_FACE *f, AG_CURVE *pc, const std::vector<Place> &places) {
    AG_XCF_NODE *r = nullptr;
    for (const Place &x : places) {
      double P[3], uv[2];
      ag_eval_crv_pt(x.t, crv.get(), P);
      ag_eval_crv_pt(x.t, pc, uv);
      ag_bld_xcf_node(&r, f, nullptr, x.t, P, x.t, uv, AG_XCF_NONE, P, AG_XCF_NONE, nullptr,
                      AG_XCF_NONE, nullptr, 0, 0, x.from, x.to, 1);
    }
    return r;
  };
  XcfRing ra, rb;
  ra.head = ring(fa.get(), pa.get(), {{0, -3, 1}, {0.25, 1, -1}, {0.5, -1, 1}, {1, 1, 3}});
  rb.head = ring(fb.get(), pb.get(), {{0, -3, 1}, {0.5, 1, 0}, {0.75, 0, 1}, {1, 1, 3}});
  ag_xcf_merge_rings(&ra.head, &rb.head, pa.get(), pb.get(), crv.get(), 1e-6);
  const std::vector<double> ts = {0, 0.25, 0.5, 0.75, 1};
  struct Want {
    XcfRing *r;
    AG_CURVE *pc;
    std::vector<int> from, to;
  } want[] = {
      {&ra, pa.get(), {-3, 1, -1, 1, 1}, {1, -1, 1, 1, 3}},
      {&rb, pb.get(), {-3, 1, -1, 0, 1}, {1, -1, 0, 1, 3}},
  };
  for (const Want &w : want) {
    std::vector<AG_XCF_NODE *> v = w.r->all();
    ASSERT_EQ(v.size(), ts.size());
    for (size_t i = 0; i < v.size(); i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(v[i]->t, ts[i]);
      EXPECT_EQ(v[i]->from, w.from[i]);
      EXPECT_EQ(v[i]->to, w.to[i]);
      // A place copied from the other ring lies on this ring's p-curve.
      double uv[2];
      ag_eval_crv_pt(ts[i], w.pc, uv);
      EXPECT_EQ(v[i]->uv[0], uv[0]);
      EXPECT_EQ(v[i]->uv[1], uv[1]);
    }
  }
}

/* ------------------------------------------------------------------------
 * Edges of one face lying on another face's surface
 * ------------------------------------------------------------------------ */
TEST(XcfCrvlFace, EdgeAlongTheSurfaceForPartOfItsLength) {
  FacePtr fa = Square();
  // A vertical face whose bottom edge runs along y = 0.5 on z = 0 from
  // x = 0.5 to 1.5: the part over A is x in [0.5, 1].
  FacePtr fb(QuadFace({0.5, 0.5, 0}, {1.5, 0.5, 0}, {0.5, 0.5, 1}));
  int st = -1;
  TedlRing r;
  r.head = ag_x_crvl_face(fa.get(), fb.get(), 1e-6, &st);
  EXPECT_EQ(st, 0);
  std::vector<AG_TEDL *> v = r.all();
  ASSERT_EQ(v.size(), 1u);
  AG_CURVE *e = v[0]->te->edge;
  std::vector<double> P0 = EndPt(e, 0), P1 = EndPt(e, 1);
  EXPECT_NEAR(P0[0], 0.5, 1e-6);
  EXPECT_NEAR(P1[0], 1.0, 1e-6);
  EXPECT_NEAR(P0[1], 0.5, 1e-9);
  EXPECT_NEAR(P1[2], 0.0, 1e-9);
  std::vector<AG_TEDGE *> tea = FaceEdges(fa.get());
  EXPECT_EQ(v[0]->ote1, tea[1]);

  // The overlap search alone finds the one piece of the edge on the plane.
  AG_CRVS_LIST *cl = nullptr, *pl = nullptr;
  std::vector<AG_TEDGE *> teb = FaceEdges(fb.get());
  const int n = ag_crv_srf_overlaps(ag_te_edge(teb[0]), fa->srf, 1e-6, &cl, &pl);
  EXPECT_EQ(n, 1);
  ag_ob_delete_as(&cl);
  ag_ob_delete_as(&pl);
  EXPECT_EQ(ag_crv_srf_overlaps(nullptr, fa->srf, 1e-6, &cl, &pl), -1);
  // An edge that only pierces the plane is no overlap.
  EXPECT_EQ(ag_crv_srf_overlaps(ag_te_edge(teb[1]), fa->srf, 1e-6, &cl, &pl), 0);
  EXPECT_EQ(cl, nullptr);
}

/* ------------------------------------------------------------------------
 * An edge on a collapsed side, and stretches the face test cannot decide
 * ------------------------------------------------------------------------ */
TEST(XcfTedge, PoleEdgeIsMetAtThePole) {
  // The triangle face whose v-maximum side collapses to the apex
  // (0.5, 1, 0); its edge there has no 3D curve.
  FacePtr f(ApexFace());
  std::vector<AG_TEDGE *> te = FaceEdges(f.get());
  ASSERT_EQ(ag_te_edge(te[2]), nullptr);
  const double apex[3] = {0.5, 1, 0};
  // In parameter space: the uv line u = 0.5 crosses the collapsed side.
  CurvePtr uv = UvLine(0.5, 0.5, 0.5, 1.5);
  XcfRing r;
  r.head = ag_x_crv_tedge(uv.get(), nullptr, te[2], 1e-6);
  ASSERT_EQ(ag_xcf_count(r.head), 1);
  EXPECT_EQ(r.head->uv_origin, 1);
  EXPECT_EQ(r.head->te_t, AG_XCF_NONE);
  EXPECT_NEAR(r.head->t, 0.5, 1e-9);
  EXPECT_NEAR(r.head->pe_t, 0.5, 1e-9);
  for (int c = 0; c < 3; c++) EXPECT_NEAR(r.head->E[c], apex[c], 1e-12);
  // In space alone: a 3D line through the apex is met there.
  CurvePtr xyz(LineCurve({0.5, 0.5, 0}, {0.5, 1.5, 0}, 0, 1));
  XcfRing s;
  s.head = ag_x_crv_tedge(nullptr, xyz.get(), te[2], 1e-6);
  ASSERT_EQ(ag_xcf_count(s.head), 1);
  EXPECT_EQ(s.head->uv_origin, 0);
  EXPECT_NEAR(s.head->t3, 0.5, 1e-7);
  EXPECT_EQ(s.head->t, AG_XCF_NONE);
  for (int c = 0; c < 3; c++) EXPECT_NEAR(s.head->P[c], apex[c], 1e-6);
  // A line passing beside the apex meets nothing.
  CurvePtr off(LineCurve({0.6, 0.5, 0}, {0.6, 1.5, 0}, 0, 1));
  EXPECT_EQ(ag_x_crv_tedge(nullptr, off.get(), te[2], 1e-6), nullptr);
}

TEST(XcfClassify, StretchOnTheBoundaryCountsOutside) {
  FacePtr f = Square();
  // Records at both ends of a uv line lying on the bottom edge: every probe
  // lies on the boundary, so the stretch is outside and the call reports
  // the undecided test.  The same records on a line inside are decided.
  struct Case {
    double v;
    int want_to, want_result;
  } cases[] = {{0.0, -1, -2}, {0.5, 1, 0}, {-0.5, -1, 0}};
  for (const Case &c : cases) {
    CurvePtr uv = UvLine(0.2, c.v, 0.8, c.v);
    XcfRing r;
    AG_XCF_NODE *a = Rec(0, 1, -3, 1), *b = Rec(1, 1, 1, 3);
    r.head = a;
    b->next = b->prev = a;
    a->next = a->prev = b;
    EXPECT_EQ(ag_xcf_classify_gaps(r.head, uv.get(), f.get()), c.want_result) << c.v;
    EXPECT_EQ(a->to, c.want_to) << c.v;
    EXPECT_EQ(b->from, c.want_to) << c.v;
    EXPECT_EQ(a->from, -3);
    EXPECT_EQ(b->to, 3);
  }
}

TEST(XcfEdgeFix, ShortCoincidentStretchCollapses) {
  // A stretch of 2e-7 where the line v = 0.5 crosses the line u = 0.5:
  // the outer codes decide which record remains and with what codes.
  CurvePtr A = UvLine(0, 0.5, 1, 0.5), B = UvLine(0.5, 0, 0.5, 1);
  struct Case {
    int pf, qt;
    int n, from, to;
    double s;  // the survivor's parameter
  } cases[] = {
      {1, 1, 1, 1, 1, 0.5},     {-4, -4, 1, -4, -4, 0.5}, {-4, 1, 1, -4, -4, 0.5},
      {5, 1, 1, 5, 1, 0.5},     {1, 4, 1, 4, 4, 0.5 + 2e-7}, {-1, 5, 1, -1, 5, 0.5 + 2e-7},
      {-4, 4, 2, -4, 0, 0.5},
  };
  for (const Case &c : cases) {
    const double P[2] = {0.5, 0.5}, Q[2] = {0.5 + 2e-7, 0.5};
    AG_CCXD *p = ag_bld_ccxd(nullptr, nullptr, 0.5, 0.5, P, P, 0.0, 0, 2);
    AG_CCXD *q = ag_bld_ccxd(p, p, 0.5 + 2e-7, 0.5, Q, P, 2e-7, 0, 2);
    ASSERT_TRUE(p && q);
    p->from = c.pf;
    p->to = 0;
    q->from = 0;
    q->to = c.qt;
    AG_XCC_HEADER *h = ag_bld_xcch(A.get(), B.get(), 1e-6, p);
    ASSERT_NE(h, nullptr);
    ag_xcc_edge_fix(h, 0);
    int n = 0;
    for (AG_CCXD *x = h->ccxd0; x; x = x->next == h->ccxd0 ? nullptr : x->next) n++;
    EXPECT_EQ(n, c.n) << c.pf << " " << c.qt;
    EXPECT_EQ(h->ccxd0->from, c.from) << c.pf << " " << c.qt;
    EXPECT_EQ(h->ccxd0->to, c.to) << c.pf << " " << c.qt;
    EXPECT_DOUBLE_EQ(h->ccxd0->s, c.s) << c.pf << " " << c.qt;
    ag_db_xcch(&h);
  }
}

TEST(XcfCrvFace, HoleSplitsThePiece) {
  // The square with the hole [0.4, 0.6]^2 (its loop clockwise): the line
  // v = 0.5 across it gives the two pieces on either side of the hole.
  FacePtr f = Square();
  const double c[5][2] = {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}};
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    AG_CURVE *e = LineCurve({c[k][0], c[k][1], 0}, {c[k + 1][0], c[k + 1][1], 0}, 0, 1);
    AG_CURVE *pe = LineCurve({c[k][0], c[k][1]}, {c[k + 1][0], c[k + 1][1]}, 0, 1);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, e, 0, 0, -1, 1, pe, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *hole = ag_bld_bnd(f->ob, nullptr, f.get(), 1, first);
  ASSERT_NE(hole, nullptr);
  ag_bnd_set_box(hole);
  std::vector<AG_TEDGE *> te = FaceEdges(f.get());
  ASSERT_EQ(te.size(), 8u);
  CurvePtr uv = UvLine(-0.5, 0.5, 1.5, 0.5);
  int st = -1;
  TedlRing r;
  r.head = ag_x_crv_face(f.get(), uv.get(), nullptr, 1e-6, 1, &st);
  EXPECT_EQ(st, 0);
  std::vector<AG_TEDL *> v = r.all();
  ASSERT_EQ(v.size(), 2u);
  const double want[2][2] = {{0.25, 0.45}, {0.55, 0.75}};
  AG_TEDGE *ote[2][2] = {{te[3], te[4]}, {te[6], te[1]}};
  for (int k = 0; k < 2; k++) {
    EXPECT_NEAR(Domain(v[k]->te->pedge, 0), want[k][0], 1e-9) << k;
    EXPECT_NEAR(Domain(v[k]->te->pedge, 1), want[k][1], 1e-9) << k;
    EXPECT_EQ(v[k]->ote0, ote[k][0]) << k;
    EXPECT_EQ(v[k]->ote1, ote[k][1]) << k;
  }
}
