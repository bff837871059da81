/* test_xff_segs.cpp: the segment nodes of two faces' crossings.  Random
 * pairs of convex plane polygons against the clipped line of their planes,
 * and of cylinder and bicubic faces with slanted trims against plane
 * polygons, against the places where their intersection, classified point
 * by point in both faces, enters or leaves both (both flips, both orders);
 * two tedges crossing inside both; vertices of one face inside the other;
 * the both-sides flag with a twin on another face; a crossing 1e-10 and
 * 2e-10 after a tedge's start; a stop at the progress tick; the nodes of
 * one crossing filed together or not at all. */
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <random>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff_segs.h"
#include "ag_xff_segs_int.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The tedge x face data of two faces, ends linked, and their nodes. */
struct SegsRun {
  AG_TEFX *la = nullptr, *lb = nullptr;
  AG_FFX_HOLDER *h = nullptr;
  int counter = 0, rc = -1, status = 0;
  SegsRun(AG_OB *A, AG_OB *B, int both = 0, bool run = true, int twin = 1) {
    la = ag_bld_tefx(nullptr);
    lb = ag_bld_tefx(nullptr);
    h = ag_bld_holder(nullptr);
    ag_tef_get_data(A, B, 0, 0, twin, la, &status);
    ag_tef_get_data(B, A, 0, 0, twin, lb, &status);
    ag_tef_link_ends(la, lb);
    if (run) rc = ag_xff_segs(la, lb, &counter, h, both);
  }
  ~SegsRun() {
    ag_db_tefx(&la);
    ag_db_tefx(&lb);
    ag_db_holder(&h);
  }
  /* Every node with its pair's faces. */
  struct Item {
    AG_FACE *fA, *fB;
    AG_FFSEG *s;
  };
  std::vector<Item> nodes() const {
    std::vector<Item> out;
    if (!h || !h->head) return out;
    AG_FFXD_NODE *p0 = h->head, *p = p0;
    do {
      if (p->segs) {
        AG_FFSEG *s0 = p->segs, *s = s0;
        do {
          out.push_back({p->fA, p->fB, s});
          s = s->next;
        } while (s != s0);
      }
      p = p->next;
    } while (p != p0);
    return out;
  }
  int records() const {
    int n = 0;
    for (AG_TEFX *l : {la, lb}) {
      if (!l || !l->first) continue;
      AG_TEFX_NODE *n0 = l->first, *x = n0;
      do {
        n += ag_tefxd_count(x->xd);
        x = x->next;
      } while (x != n0);
    }
    return n;
  }
};

/* The ray of a node: the way its curve leaves into the faces. */
void SegsRayDir(const AG_FFSEG *s, double *r) {
  for (int i = 0; i < 3; i++) r[i] = s->code < 0 ? s->T[i] : -s->T[i];
}

double SegsDist(const double *a, const double *b) {
  double d[3];
  ag_v_sub(a, b, d, 3);
  return ag_v_len(d, 3);
}

/* A convex polygon in the parameter square of a plane patch. */
struct SegsPoly {
  Pt3 p00, p10, p01;
  std::vector<Uv> loop;
  std::vector<std::array<double, 3>> V;  /* its corners in space */
  double N[3];                           /* the patch's normal */
  void Build() {
    double e1[3], e2[3];
    for (int i = 0; i < 3; i++) {
      e1[i] = p10[i] - p00[i];
      e2[i] = p01[i] - p00[i];
    }
    ag_v_cross(e1, e2, N);
    ag_v_unit(N, 3);
    V.clear();
    for (const Uv &w : loop) {
      std::array<double, 3> P;
      for (int i = 0; i < 3; i++) P[i] = p00[i] + w[0] * e1[i] + w[1] * e2[i];
      V.push_back(P);
    }
  }
  /* The interval of s where P0 + s D lies in the polygon (D in its
   * plane): false when empty. */
  bool Clip(const double *P0, const double *D, double &s0, double &s1) const {
    double C[3] = {0, 0, 0};
    for (const auto &P : V)
      for (int i = 0; i < 3; i++) C[i] += P[i] / V.size();
    s0 = -1e9;
    s1 = 1e9;
    for (size_t k = 0; k < V.size(); k++) {
      const double *a = V[k].data(), *b = V[(k + 1) % V.size()].data();
      double e[3], n[3], w[3], c[3];
      ag_v_sub(b, a, e, 3);
      ag_v_cross(N, e, n);
      ag_v_sub(C, a, c, 3);
      if (ag_v_dot(n, c, 3) < 0) ag_v_neg(n, n, 3);
      ag_v_sub(P0, a, w, 3);
      const double nd = ag_v_dot(n, D, 3), nw = ag_v_dot(n, w, 3);
      if (fabs(nd) < 1e-14) {
        if (nw < 0) return false;
        continue;
      }
      const double s = -nw / nd;
      if (nd > 0)
        s0 = fmax(s0, s);
      else
        s1 = fmin(s1, s);
    }
    return s1 > s0;
  }
};

SegsPoly SegsRandomPoly(std::mt19937 &rng, const double *centre) {
  std::uniform_real_distribution<double> u(-1, 1), ang(0, 1);
  SegsPoly p;
  double e1[3], e2[3];
  for (int i = 0; i < 3; i++) {
    e1[i] = 2 * u(rng);
    e2[i] = 2 * u(rng);
  }
  for (int i = 0; i < 3; i++) {
    p.p00[i] = centre[i] - 0.5 * e1[i] - 0.5 * e2[i];
    p.p10[i] = p.p00[i] + e1[i];
    p.p01[i] = p.p00[i] + e2[i];
  }
  const int k = 3 + int(ang(rng) * 4);
  const double r = 0.25 + 0.2 * ang(rng);
  for (int j = 0; j < k; j++) {
    const double a = 2 * M_PI * (j + 0.8 * ang(rng)) / k;
    p.loop.push_back({0.5 + r * cos(a), 0.5 + r * sin(a)});
  }
  p.Build();
  return p;
}

/* Random pairs of convex polygons on planes through a common point: the
 * nodes are exactly the two ends of the piece of the planes' line inside
 * both polygons, each with the ray into that piece, in either order of
 * the faces and with either face flipped. */
TEST(XffSegs, PlanePolygonsAgreeWithTheClippedLine) {
  std::mt19937 rng(20261219);
  int tried = 0, checked = 0;
  while (checked < 60 && tried < 2000) {
    tried++;
    const double Q[3] = {0.1, -0.2, 0.3};
    SegsPoly pa = SegsRandomPoly(rng, Q), pb = SegsRandomPoly(rng, Q);
    double D[3];
    ag_v_cross(pa.N, pb.N, D);
    if (ag_v_len(D, 3) < 0.2) continue;
    ag_v_unit(D, 3);
    double a0, a1, b0, b1;
    if (!pa.Clip(Q, D, a0, a1) || !pb.Clip(Q, D, b0, b1)) continue;
    const double s0 = fmax(a0, b0), s1 = fmin(a1, b1);
    if (s1 - s0 < 1e-2) continue;
    /* Leave out corners near the other plane (vertex crossings) and ends
     * near a corner. */
    bool near = false;
    for (const SegsPoly *p : {&pa, &pb}) {
      const SegsPoly *o = p == &pa ? &pb : &pa;
      for (const auto &V : p->V) {
        double w[3];
        ag_v_sub(V.data(), o->V[0].data(), w, 3);
        if (fabs(ag_v_dot(w, o->N, 3)) < 1e-2) near = true;
      }
    }
    if (near) continue;
    double E[2][3];
    for (int i = 0; i < 3; i++) {
      E[0][i] = Q[i] + s0 * D[i];
      E[1][i] = Q[i] + s1 * D[i];
    }
    checked++;
    for (int order = 0; order < 2; order++)
      for (int flips = 0; flips < 4; flips++) {
        SCOPED_TRACE(testing::Message() << "trial " << tried << " order " << order << " flips "
                                        << flips);
        FacePtr FA(PolyFace(pa.p00, pa.p10, pa.p01, pa.loop, flips & 1));
        FacePtr FB(PolyFace(pb.p00, pb.p10, pb.p01, pb.loop, (flips >> 1) & 1));
        AG_FACE *first = order ? FB.get() : FA.get(), *second = order ? FA.get() : FB.get();
        SegsRun run(first, second);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.rc, 0);
        const auto nodes = run.nodes();
        ASSERT_EQ(nodes.size(), 2u);
        bool seen[2] = {false, false};
        for (const auto &it : nodes) {
          EXPECT_EQ(it.fA, first);
          EXPECT_EQ(it.fB, second);
          EXPECT_EQ(abs(it.s->code), 2);
          EXPECT_GT(it.s->id0, 0);
          double r[3];
          SegsRayDir(it.s, r);
          for (int e = 0; e < 2; e++) {
            if (SegsDist(it.s->P, E[e]) > 1e-6) continue;
            EXPECT_FALSE(seen[e]);
            seen[e] = true;
            /* Into the piece: +D at its start, -D at its end. */
            EXPECT_GT(ag_v_dot(r, D, 3) * (e == 0 ? 1 : -1), 1 - 1e-9);
          }
        }
        EXPECT_TRUE(seen[0] && seen[1]);
        EXPECT_NE(nodes[0].s->id0, nodes[1].s->id0);
      }
  }
  EXPECT_GE(checked, 60);
}

/* The unit square on z = 0, and a triangle of the plane x = 0.5 whose
 * slanted side runs through the square's bottom side at (0.5, 0, 0) and
 * whose vertical side crosses its top side at (0.5, 1, 0): both ends of
 * the piece are crossings of two tedges. */
TEST(XffSegs, TwoTedgesCrossingInsideBoth) {
  for (int flips = 0; flips < 4; flips++) {
    SCOPED_TRACE(flips);
    FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, flips & 1));
    FacePtr B(PolyFace({0.5, -1, -1}, {0.5, 1, -1}, {0.5, -1, 1},
                       {{0, 0}, {1, 0}, {1, 1}}, (flips >> 1) & 1));
    SegsRun run(A.get(), B.get());
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.rc, 0);
    const auto nodes = run.nodes();
    ASSERT_EQ(nodes.size(), 2u);
    const double E0[3] = {0.5, 0, 0}, E1[3] = {0.5, 1, 0};
    for (const auto &it : nodes) {
      const bool start = SegsDist(it.s->P, E0) < 1e-9;
      EXPECT_TRUE(start || SegsDist(it.s->P, E1) < 1e-9);
      double r[3];
      SegsRayDir(it.s, r);
      EXPECT_NEAR(r[1], start ? 1 : -1, 1e-9);
      /* On a tedge of each face. */
      EXPECT_TRUE(it.s->teA != nullptr);
      EXPECT_TRUE(it.s->teB != nullptr);
      EXPECT_EQ(it.s->id0, it.s->id1);
    }
    /* Both records of a crossing carry its id and one point. */
    for (const auto &it : nodes) {
      int found = 0;
      for (AG_TEFX *l : {run.la, run.lb}) {
        AG_TEFX_NODE *n0 = l->first, *x = n0;
        do {
          AG_TEFXD *r0 = x->xd, *r = r0;
          if (r) do {
              if (r->vid == it.s->id0) {
                found++;
                EXPECT_LT(SegsDist(r->P, it.s->P), 1e-12);
              }
              r = r->next;
            } while (r != r0);
          x = x->next;
        } while (x != n0);
      }
      EXPECT_EQ(found, 2);
    }
  }
}

/* The square z = 0 and a vertical face through its diagonal: both ends of
 * the piece are vertices of the square inside the other face, each served
 * once. */
TEST(XffSegs, VerticesInsideTheOtherFaceAreServedOnce) {
  for (int flips = 0; flips < 4; flips++) {
    SCOPED_TRACE(flips);
    FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, flips & 1));
    FacePtr B(QuadFace({-1, -1, -1}, {2, 2, -1}, {-1, -1, 1}, (flips >> 1) & 1));
    SegsRun run(A.get(), B.get());
    ASSERT_EQ(run.status, 0);
    const auto nodes = run.nodes();
    ASSERT_EQ(nodes.size(), 2u);
    const double E0[3] = {0, 0, 0}, E1[3] = {1, 1, 0};
    int at0 = 0, at1 = 0;
    for (const auto &it : nodes) {
      if (SegsDist(it.s->P, E0) < 1e-9) at0++;
      if (SegsDist(it.s->P, E1) < 1e-9) at1++;
      double r[3];
      SegsRayDir(it.s, r);
      const double into = SegsDist(it.s->P, E0) < 1e-9 ? 1 : -1;
      EXPECT_NEAR(r[0], into / sqrt(2.0), 1e-9);
      EXPECT_NEAR(r[1], into / sqrt(2.0), 1e-9);
    }
    EXPECT_EQ(at0, 1);
    EXPECT_EQ(at1, 1);
  }
}

/* A crossing record of the square's bottom tedge (domain [0, 1]) inside
 * the other face at t: at 1e-10 it is the vertex at the tedge's start
 * (served from the tedge ending there, so none from this one), at 2e-10
 * a crossing inside the tedge with one node. */
TEST(XffSegs, ACrossingJustAfterATedgesStart) {
  struct Row {
    double t;
    size_t nodes;
  } rows[] = {{1e-10, 0}, {2e-10, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.t);
    FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    FacePtr B(QuadFace({0, -1, -1}, {0, 2, -1}, {0, -1, 1}));
    AG_TEDGE *te = FaceEdges(A.get())[0];
    SegsRun run(A.get(), B.get(), 0, false);
    ag_db_tefx(&run.la);
    ag_db_tefx(&run.lb);
    run.la = ag_bld_tefx(nullptr);
    run.lb = ag_bld_tefx(nullptr);
    const int tan[2] = {0, 0}, side[2] = {-1, 1};
    const double uvB[2] = {1.0 / 3, 0.5}, uv4[4] = {row.t, 0, 0, 0};
    const double P[3] = {row.t, 0, 0};
    AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, B.get(), uvB, tan, side, nullptr, 0.0);
    x->dist = 1.0;
    AG_TEFXD *r = ag_bld_te_bnd_x(nullptr, 0, P, uv4, row.t, row.t, 0, 0, x);
    int status = 0;
    ag_tef_merge_recs(te, &r, run.la, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ag_xff_segs(run.la, run.lb, &run.counter, run.h, 0), 0);
    EXPECT_EQ(run.nodes().size(), row.nodes);
  }
}

/* A progress callback that refuses at its n-th call. */
int g_segs_ticks = 0, g_segs_stop_at = 0;
int SegsTick(int, int) { return ++g_segs_ticks >= g_segs_stop_at ? 1 : 0; }

TEST(XffSegs, AStopAtTheTickKeepsTheNodesMade) {
  FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr B(PolyFace({0.5, -1, -1}, {0.5, 1, -1}, {0.5, -1, 1}, {{0, 0}, {1, 0}, {1, 1}}));
  SegsRun run(A.get(), B.get(), 0, false);
  ASSERT_EQ(run.status, 0);
  const int records = run.records();
  ASSERT_GE(records, 2);
  AG_TICK_FN saved = ag_tick_callback;
  ag_tick_callback = SegsTick;
  g_segs_ticks = 0;
  g_segs_stop_at = 1;
  const int rc = ag_xff_segs(run.la, run.lb, &run.counter, run.h, 0);
  ag_tick_callback = saved;
  EXPECT_EQ(rc, 99);
  EXPECT_EQ(g_segs_ticks, 1);
  /* The first record of list A was served before the tick: its node is
   * kept (and freed with the holder). */
  EXPECT_EQ(run.nodes().size(), 1u);
}

/* The nodes of one crossing go in together: when the second direction
 * cannot be put onto the surfaces (it runs along the normal), neither is
 * filed. */
TEST(XffSegs, NodesOfOneCrossingAreFiledTogether) {
  FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr B(QuadFace({0.5, -1, -1}, {0.5, 2, -1}, {0.5, -1, 1}));
  AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
  AG_XFFS_AT at = {A.get(), B.get(), 1, 1, {0.5, 0.5, 0}, 0, {0.5, 0.5}, {0.5, 0.5}};
  AG_XFFS_RAY rays[2] = {};
  rays[0].code = 2;
  rays[0].D[1] = 1;
  rays[1].code = -2;
  rays[1].D[1] = 1;
  int status = 0;
  EXPECT_EQ(ag_xffs_emit(&at, rays, 2, h, &status), 0);
  ASSERT_TRUE(h->head && h->head->segs);
  EXPECT_EQ(h->head->segs->next->next, h->head->segs);
  ag_db_ffx_ring(h);
  rays[1].D[1] = 0;
  rays[1].D[2] = 1; /* along A's normal */
  status = 0;
  EXPECT_EQ(ag_xffs_emit(&at, rays, 2, h, &status), 1);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(!h->head || !h->head->segs);
  ag_db_holder(&h);
}

}  // namespace

/* The cube against a triangle of the plane x = 0.5 whose side z = -y
 * runs through the cube's edge y = z = 0 at (0.5, 0, 0) and which holds
 * the rest of the cube's section x = 0.5 inside.  Each section corner
 * lies on an edge shared by two faces.  At (0.5, 0, 0) the edge crosses
 * the triangle's side inside both: with the both-sides flag off only the
 * face holding the edge's curve gets its node; with it on the twin's face
 * gets one too.  At the other three corners the edge crosses the
 * triangle's interior: both faces get a node whatever the flag.  Each
 * node's ray runs into the section square along its face. */
TEST(XffSegs, TwinOnAnotherFaceGetsNodesOnlyWithBothSides) {
  for (int both = 0; both < 2; both++) {
    SCOPED_TRACE(both);
    ShellPtr cube(CubeShell());
    FacePtr B(PolyFace({0.5, -2, -2}, {0.5, 2, -2}, {0.5, -2, 2}, {{1, 0}, {1, 1}, {0, 1}}));
    SegsRun run(cube.get(), B.get(), both, true, 0);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.rc, 0);
    const auto nodes = run.nodes();
    const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    size_t matched = 0;
    for (int c = 0; c < 4; c++) {
      SCOPED_TRACE(c);
      const double P[3] = {0.5, corner[c][0], corner[c][1]};
      std::vector<AG_FACE *> faces;
      for (const auto &it : nodes) {
        if (SegsDist(it.s->P, P) > 1e-9) continue;
        EXPECT_EQ(it.fB, B.get());
        faces.push_back(it.fA);
        // The ray runs into the square x = 0.5, [0, 1]^2, along a side.
        double r[3], lo[3], hi[3];
        SegsRayDir(it.s, r);
        EXPECT_NEAR(r[0], 0, 1e-9);
        EXPECT_NEAR(fabs(r[1]) + fabs(r[2]), 1, 1e-9);
        EXPECT_GE(P[1] + 0.5 * r[1], 0);
        EXPECT_LE(P[1] + 0.5 * r[1], 1);
        EXPECT_GE(P[2] + 0.5 * r[2], 0);
        EXPECT_LE(P[2] + 0.5 * r[2], 1);
        // Along the node's own face.
        ASSERT_EQ(ag_box_get(it.fA, lo, hi), 0);
        const int k = fabs(r[1]) > 0.5 ? 2 : 1;
        EXPECT_NEAR(lo[k], hi[k], 1e-9);
      }
      const size_t want = c == 0 && !both ? 1 : 2;
      EXPECT_EQ(faces.size(), want);
      if (faces.size() == 2) {
        EXPECT_NE(faces[0], faces[1]);
      }
      matched += faces.size();
    }
    EXPECT_EQ(nodes.size(), matched);
  }
}

namespace {

/* A face on srf (taken over) whose outer loop runs straight in (u, v)
 * through the points of loop; each side's 3D edge is the image of its
 * parameter line within 1e-10.  Null when an edge cannot be made. */
AG_FACE *SegsSrfPolyFace(AG_SURFACE *srf, const std::vector<Uv> &loop, int flip) {
  AG_TEDGE *first = nullptr;
  const size_t n = loop.size();
  for (size_t k = 0; k < n; k++) {
    const Uv &a = loop[k], &b = loop[(k + 1) % n];
    AG_CURVE *pedge = LineCurve({a[0], a[1]}, {b[0], b[1]}, 0, 1);
    AG_SPLINE *bs = nullptr;
    if (ag_crv_from_pcrv(pedge, srf, 0, nullptr, nullptr, 1, nullptr, nullptr, 1e-10, 12, &bs) <
            0 ||
        !bs) {
      ag_ob_delete_as(&pedge);
      return nullptr;
    }
    AG_CURVE *edge = MakeCurve(3, {bs});
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, first);
  return ag_bld_face(nullptr, nullptr, nullptr, srf, flip, 0, bnd);
}

/* Whether the space point X (on the face's surface) lies inside the face,
 * by its nearest surface point's class (within 1e-9 of the boundary by
 * the side it lies on); 0 out, 1 in, -1 undecided. */
int SegsInside(AG_FACE *f, const double *X) {
  double uv[2] = {0.5, 0.5};
  int st = 0;
  if (ag_pt_on_bs_srf(f->srf, X, uv, &st) != 1 || st) return -1;
  int cls = 0, flag = 0;
  double dist = 0;
  ag_face_pt_class(f, uv, 1e-9, &cls, nullptr, nullptr, nullptr, nullptr, &dist, &flag);
  if (cls >= 1 && cls <= 3) return 1;
  if (cls <= -1 && cls >= -3) return 0;
  return -1;
}

/* The places where the curve X(s), s in [0, 1], of the two surfaces'
 * intersection enters or leaves the part inside both faces, with the ray
 * into that part: n samples, each change bisected 40 times.  False when a
 * sample or a change is undecided (a point on a boundary). */
struct SegsCrossing {
  double P[3], R[3];
};
bool SegsOracle(const std::function<void(double, double *)> &X, AG_FACE *A, AG_FACE *B, int n,
                std::vector<SegsCrossing> &out) {
  auto in = [&](double s, int *v) {
    double P[3];
    X(s, P);
    const int a = SegsInside(A, P), b = SegsInside(B, P);
    if (a < 0 || b < 0) return false;
    *v = a && b;
    return true;
  };
  int prev = 0;
  if (!in(0, &prev)) return false;
  for (int i = 1; i <= n; i++) {
    const double s1 = (double)i / n;
    int cur = 0;
    if (!in(s1, &cur)) return false;
    if (cur != prev) {
      double lo = (double)(i - 1) / n, hi = s1;
      for (int k = 0; k < 40; k++) {
        const double m = 0.5 * (lo + hi);
        int v = 0;
        if (!in(m, &v)) return false;
        (v == prev ? lo : hi) = m;
      }
      SegsCrossing c;
      double P0[3], P1[3];
      X(lo, P0);
      X(hi, P1);
      for (int k = 0; k < 3; k++) c.P[k] = 0.5 * (P0[k] + P1[k]);
      double Q0[3], Q1[3];
      const double h = 1e-6;
      X(0.5 * (lo + hi) - h, Q0);
      X(0.5 * (lo + hi) + h, Q1);
      ag_v_sub(Q1, Q0, c.R, 3);
      ag_v_unit(c.R, 3);
      // Into the part inside both: along s when it begins here.
      if (!cur) ag_v_neg(c.R, c.R, 3);
      out.push_back(c);
    }
    prev = cur;
  }
  return true;
}

/* The nodes of A against B in either order and with either face flipped
 * against the oracle's crossings: each crossing once, at its point, with
 * its ray, and nothing else. */
void SegsMatchOracle(AG_FACE *A, AG_FACE *B, const std::vector<SegsCrossing> &want) {
  for (int order = 0; order < 2; order++)
    for (int flips = 0; flips < 4; flips++) {
      SCOPED_TRACE(testing::Message() << "order " << order << " flips " << flips);
      A->flipnorm = flips & 1;
      B->flipnorm = (flips >> 1) & 1;
      AG_FACE *first = order ? B : A, *second = order ? A : B;
      SegsRun run(first, second);
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(run.rc, 0);
      const auto nodes = run.nodes();
      std::vector<int> seen(want.size(), 0);
      for (const auto &it : nodes) {
        EXPECT_EQ(it.fA, first);
        double r[3];
        SegsRayDir(it.s, r);
        size_t k = 0;
        while (k < want.size() && SegsDist(it.s->P, want[k].P) > 1e-6) k++;
        ASSERT_LT(k, want.size()) << "a node at (" << it.s->P[0] << ", " << it.s->P[1] << ", "
                                  << it.s->P[2] << ")";
        EXPECT_GT(ag_v_dot(r, want[k].R, 3), 1 - 1e-6);
        seen[k]++;
      }
      for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(seen[k], 1) << k;
    }
  A->flipnorm = B->flipnorm = 0;
}

/* A random convex polygon of k corners round (cu, cv), radii ru, rv. */
std::vector<Uv> SegsRandomLoop(std::mt19937 &rng, double cu, double cv, double ru, double rv) {
  std::uniform_real_distribution<double> ang(0, 1);
  const int k = 3 + int(ang(rng) * 4);
  std::vector<Uv> loop;
  for (int j = 0; j < k; j++) {
    const double a = 2 * M_PI * (j + 0.8 * ang(rng)) / k;
    const double r = 0.6 + 0.4 * ang(rng);
    loop.push_back({cu + r * ru * cos(a), cv + r * rv * sin(a)});
  }
  return loop;
}

/* No corner of either face within 1e-3 of a crossing. */
bool SegsCornersApart(AG_FACE *A, AG_FACE *B, const std::vector<SegsCrossing> &c) {
  for (AG_FACE *f : {A, B})
    for (AG_TEDGE *te : FaceEdges(f)) {
      AG_CURVE *e = ag_te_edge(te);
      double d[2], P[3];
      if (!e || ag_crv_domain(e, d) != 0) return false;
      for (double t : {d[0], d[1]}) {
        ag_eval_crv_pt(t, e, P);
        for (const SegsCrossing &x : c)
          if (SegsDist(P, x.P) < 1e-3) return false;
      }
    }
  return true;
}

}  // namespace

/* Random pairs of a cylinder face x^2 + y^2 = 1, z in [0, 2], trimmed by a
 * slanted polygon in its parameters, and a plane polygon cutting it in an
 * ellipse (z a function of the angle): the nodes are the places where the
 * ellipse enters or leaves the part inside both faces, found by stepping
 * along it and classifying each point in both faces, each with the ray
 * into that part. */
TEST(XffSegs, CylinderAndPlanePolygonsAgreeWithTheClassifiedEllipse) {
  std::mt19937 rng(20261220);
  std::uniform_real_distribution<double> u(-1, 1);
  int checked = 0, tried = 0;
  while (checked < 12 && tried < 200) {
    tried++;
    // The cylinder's parameters: u in [0, 4] round it (a quarter a span),
    // v in [0, 1] up it; the polygon within u in (0.3, 3.7).
    AG_SURFACE *cs = ReadSurface(CylinderSpec(1, 2)).release();
    ASSERT_NE(cs, nullptr);
    const double cu = 1.2 + 1.6 * (0.5 + 0.5 * u(rng));
    FacePtr A(SegsSrfPolyFace(cs, SegsRandomLoop(rng, cu, 0.5, 0.8, 0.45), 0));
    ASSERT_NE(A, nullptr);
    // The plane through a point of the cylinder, its normal within 60
    // degrees of the axis; the polygon round that point.
    const double th = 0.5 * M_PI * cu + 0.3 * u(rng), z0 = 1 + 0.4 * u(rng);
    double N[3] = {0.6 * u(rng), 0.6 * u(rng), 1};
    ag_v_unit(N, 3);
    const double Q[3] = {cos(th), sin(th), z0};
    double e1[3] = {1, 0, 0}, e2[3];
    if (fabs(N[0]) > 0.9) e1[0] = 0, e1[1] = 1;
    ag_v_cross(N, e1, e2);
    ag_v_unit(e2, 3);
    ag_v_cross(e2, N, e1);
    Pt3 p00, p10, p01;
    for (int i = 0; i < 3; i++) {
      p00[i] = Q[i] - 2 * e1[i] - 2 * e2[i];
      p10[i] = p00[i] + 4 * e1[i];
      p01[i] = p00[i] + 4 * e2[i];
    }
    FacePtr B(PolyFace(p00, p10, p01, SegsRandomLoop(rng, 0.5, 0.5, 0.35, 0.35)));
    const double c = ag_v_dot(N, Q, 3);
    auto X = [&](double s, double *P) {
      const double a = 2 * M_PI * s;
      P[0] = cos(a);
      P[1] = sin(a);
      P[2] = (c - N[0] * P[0] - N[1] * P[1]) / N[2];
    };
    std::vector<SegsCrossing> want;
    if (!SegsOracle(X, A.get(), B.get(), 400, want) || want.empty()) continue;
    if (!SegsCornersApart(A.get(), B.get(), want)) continue;
    checked++;
    SCOPED_TRACE(testing::Message() << "trial " << tried << ", " << want.size() << " crossings");
    SegsMatchOracle(A.get(), B.get(), want);
  }
  EXPECT_GE(checked, 12);
}

/* Random pairs of a bicubic graph face z = f(x, y) over [0, 1]^2 (x = u,
 * y = v), trimmed by a slanted polygon, and a polygon of a vertical plane
 * x = c: the intersection is y -> (c, y, f(c, y)), each point the
 * surface's own, classified in both faces along it. */
TEST(XffSegs, BicubicAndPlanePolygonsAgreeWithTheClassifiedSection) {
  std::mt19937 rng(20261221);
  std::uniform_real_distribution<double> u(-1, 1);
  int checked = 0, tried = 0;
  while (checked < 12 && tried < 200) {
    tried++;
    double h[4][4];
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) h[i][j] = 0.3 * u(rng);
    AG_SURFACE *bs = ReadSurface(GridSpec(3, 3, 3, {0, 1}, {0, 1}, [&](int i, int j) {
                       return std::vector<double>{i / 3.0, j / 3.0, h[i][j]};
                     })).release();
    ASSERT_NE(bs, nullptr);
    FacePtr A(SegsSrfPolyFace(bs, SegsRandomLoop(rng, 0.5, 0.5, 0.4, 0.4), 0));
    ASSERT_NE(A, nullptr);
    const double cx = 0.5 + 0.3 * u(rng), tilt = 0.3 * u(rng);
    // The plane x = cx + tilt (z - f(cx, 0.5)), slanted; the section stays a
    // graph over y, its x found by fixed-point steps.
    double M[3];
    ag_eval_srf_pt(cx, 0.5, A->srf, M);
    const double x0 = cx - tilt * (M[2] + 1);
    const Pt3 p00 = {x0, -0.5, -1}, p10 = {x0, 1.5, -1}, p01 = {x0 + 3 * tilt, -0.5, 2};
    FacePtr B(PolyFace(p00, p10, p01, SegsRandomLoop(rng, 0.5, 0.5, 0.35, 0.35)));
    AG_SURFACE *S = A->srf;
    auto X = [&](double s, double *P) {
      // y = s; x solves x = x0 + tilt (f(x, s) + 1), x0 the plane's x at z = -1.
      double x = cx;
      for (int k = 0; k < 60; k++) {
        double Z[3];
        ag_eval_srf_pt(x, s, S, Z);
        x = x0 + tilt * (Z[2] + 1);
      }
      ag_eval_srf_pt(x, s, S, P);
    };
    std::vector<SegsCrossing> want;
    if (!SegsOracle(X, A.get(), B.get(), 400, want) || want.empty()) continue;
    if (!SegsCornersApart(A.get(), B.get(), want)) continue;
    checked++;
    SCOPED_TRACE(testing::Message() << "trial " << tried << ", " << want.size() << " crossings");
    SegsMatchOracle(A.get(), B.get(), want);
  }
  EXPECT_GE(checked, 12);
}
