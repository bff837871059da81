// Refinement of meshes to tolerance, the settling of vertices and tangents,
// the advancing front's apex choice, and the invariants of the whole mesh
// sequence on closed shells.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <map>
#include <memory>

#include "ag/ag_constr.h"
#include "ag_tess_int.h"
#include "mesh_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "tess_fixtures.h"
#include "topo_fixtures.h"

namespace {

struct MeshDeleter {
  void operator()(AG_MESH *m) const { ag_ob_delete_as(&m); }
};
typedef std::unique_ptr<AG_MESH, MeshDeleter> MeshPtr;

int Count(const AG_MESH *m, int sel) { return ag_mesh_ring_count(m, sel); }

/* Installs a progress callback for the scope of a test. */
struct TickHook {
  AG_TICK_FN saved;
  explicit TickHook(AG_TICK_FN fn) : saved(ag_tick_callback) { ag_tick_callback = fn; }
  ~TickHook() { ag_tick_callback = saved; }
};

TEST(TessRefine, RoundUpMultiple) {
  const struct {
    unsigned n, step;
    long want;
  } cases[] = {{0, 2, 0}, {1, 2, 2}, {2, 2, 2}, {7, 8, 8}, {9, 8, 16}, {5, 1, 5}, {3, 0, -1},
               {0xFFFFFFFFu, 2, -1}};
  for (const auto &c : cases) EXPECT_EQ(ag_round_up_mult(c.n, c.step), c.want) << c.n << " " << c.step;
}

TEST(TessRefine, AllTolerancesOffLeaveTheMesh) {
  Grid g = MakeGrid(2);
  EXPECT_EQ(ag_refine_mesh(g.mesh, 0, 0, 0, 5, 0), 0);
  EXPECT_EQ(ag_refine_mesh(g.mesh, -1, 0, -2, 5, 0), 0);
  EXPECT_EQ(Count(g.mesh, 0), 9);
  EXPECT_EQ(Count(g.mesh, 1), 16);
  EXPECT_EQ(Count(g.mesh, 2), 8);
  EXPECT_EQ(ag_refine_mesh(nullptr, 1, 1, 1, 5, 0), 0);
  ag_ob_delete_as(&g.mesh);
}

TEST(TessRefine, PlanarFaceSplitsOnlyByLength) {
  FacePtr f(QuadFace({0, 0, 0}, {4, 0, 0}, {0, 4, 0}));
  MeshPtr m(ag_face_tess(f.get()));
  ASSERT_TRUE(m);
  const int before = Count(m.get(), 2);
  EXPECT_EQ(ag_refine_mesh(m.get(), 1e-6, 1e-6, 0, 5, 0), 0);
  EXPECT_EQ(Count(m.get(), 2), before);
  EXPECT_EQ(ag_refine_mesh(m.get(), 1e-6, 1e-6, 1.0, 10, 0), 0);
  EXPECT_GT(Count(m.get(), 2), before);
  for (AG_MESHEDGE *e : MeshEdges(m.get())) {
    double P0[3], P1[3];
    ag_medge_pts(e, P0, P1);
    EXPECT_LE(sqrt((P0[0] - P1[0]) * (P0[0] - P1[0]) + (P0[1] - P1[1]) * (P0[1] - P1[1])), 1.0);
  }
  const MeshTopo t = MatchedTopo(m.get(), 1e-9);
  EXPECT_EQ(t.V - t.E + t.F, 1);  // a disk
  EXPECT_EQ(VertexDrift(m.get()), 0.0);
}

/* A lone mesh edge along a half circle of radius 1 in the plane z = 0,
 * from (1, 0) to (-1, 0) through (0, 1): its middle lies a whole radius
 * off the chord, which is exactly half the chord (H2 = L2 / 4). */
TEST(TessRefine, FarBowedEdgeSplitsWithoutLineRemeasure) {
  SplinePtr arc(MakeSpline(3, 2, {0, 0, 1, 1}, {1, 0, 0, 0, 1, 0, -1, 0, 0}));
  AG_MESH *m = static_cast<AG_MESH *>(ag_ob_new(AG_ID_MESH));
  AG_MESHVERTEX *a = ag_bld_mvert_crv(arc.get(), 0.0), *b = ag_bld_mvert_crv(arc.get(), 1.0);
  // The curve's middle is (0, 0.5).  Ends moved to (0.5, 0.5) and
  // (1.5, 0.5): the middle lies on the line through them but a whole
  // chord length from the chord's midpoint (H2 = L2 > L2 / 4).
  const double A[3] = {0.5, 0.5, 0}, B[3] = {1.5, 0.5, 0};
  ag_mvert_set_pt(A, a);
  ag_mvert_set_pt(B, b);
  ag_mesh_add_vert(a, 0, m);
  ag_mesh_add_vert(b, 0, m);
  AG_MESHEDGE *e = ag_bld_medge(a, b);
  ag_mesh_add_edge(e, 0, m);
  // Distance tolerance 0.3: the line distance (0) is within it, the
  // middle offset (1) is not; the edge is split because it is far bowed.
  EXPECT_EQ(ag_refine_mesh(m, 0.3, 0, 0, 1, 0), 1);
  EXPECT_EQ(Count(m, 0), 3);
  ag_ob_delete_as(&m);
}

TEST(TessRefine, ShortBowedEdgeIsMeasuredFromItsLine) {
  SplinePtr arc(MakeSpline(3, 2, {0, 0, 1, 1}, {1, 0, 0, 0, 1, 0, -1, 0, 0}));
  AG_MESH *m = static_cast<AG_MESH *>(ag_ob_new(AG_ID_MESH));
  AG_MESHVERTEX *a = ag_bld_mvert_crv(arc.get(), 0.0), *b = ag_bld_mvert_crv(arc.get(), 1.0);
  // The curve's middle is (0, 0.5).  Ends moved to (4, 0.7) and (-2, 0.7):
  // the chord midpoint (1, 0.7) is 1.02 off the middle, well under half
  // the chord, and the line through the ends passes it at 0.2.
  const double A[3] = {4, 0.7, 0}, B[3] = {-2, 0.7, 0};
  ag_mvert_set_pt(A, a);
  ag_mvert_set_pt(B, b);
  ag_mesh_add_vert(a, 0, m);
  ag_mesh_add_vert(b, 0, m);
  ag_mesh_add_edge(ag_bld_medge(a, b), 0, m);
  EXPECT_EQ(ag_refine_mesh(m, 0.25, 0, 0, 1, 0), 0);
  EXPECT_EQ(Count(m, 0), 2);
  EXPECT_EQ(ag_refine_mesh(m, 0.1, 0, 0, 1, 0), 1);
  EXPECT_EQ(Count(m, 0), 3);
  ag_ob_delete_as(&m);
}

/* A triangle A, B, K whose edges 0 and 1 are long (split by the length
 * limit) and edge 2 short, placed so that the quadrilateral A, V0, V1, K
 * has equal diagonals: the new edge runs from V0 to K. */
TEST(TessRefine, TiedDiagonalsStartAtTheFirstSplitPoint) {
  // V0 = (2, 0.25), V1 = (2, 0.75): |A - V1|^2 = |K - V0|^2 = 4.5625.
  const double a[3] = {0, 0, 0}, b[3] = {4, 0.5, 0}, k[3] = {0, 1, 0};
  const int flip[3] = {0, 0, 0};
  Tri3 w = MakeTriangle(a, b, k, flip);
  EXPECT_EQ(ag_refine_mesh(w.mesh, 0, 0, 3.0, 1, 0), 1);
  EXPECT_EQ(Count(w.mesh, 2), 3);
  bool found = false;
  for (AG_MESHEDGE *e : MeshEdges(w.mesh)) {
    const double *p = e->vertex[0]->coordinates, *q = e->vertex[1]->coordinates;
    if (p[0] == 2 && p[1] == 0.25 && q[0] == 0 && q[1] == 1) found = true;
  }
  EXPECT_TRUE(found);
  for (AG_MESHFACE *f : MeshFaces(w.mesh)) {
    double P0[3], P1[3], P2[3];
    ASSERT_EQ(ag_mface_pts(f, P0, P1, P2), 0);
    EXPECT_GT((P1[0] - P0[0]) * (P2[1] - P0[1]) - (P1[1] - P0[1]) * (P2[0] - P0[0]), 0.0);
  }
  const MeshTopo t = MatchedTopo(w.mesh, 1e-12);
  EXPECT_EQ(t.V - t.E + t.F, 1);
  ag_ob_delete_as(&w.mesh);
}

TEST(TessRefine, SplitCountsGiveTwoThreeAndFourTriangles) {
  const int flip[3] = {0, 1, 0};
  // One edge long: a = (0,0), b = (4,0), k = (2, 0.5): |ab| = 4, the others
  // 2.06.  Limit 3: one split, two triangles.  Limit 2: all three split,
  // four triangles.
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, k[3] = {2, 0.5, 0};
  for (const auto &c : {std::make_pair(3.0, 2), std::make_pair(2.0, 4)}) {
    Tri3 t = MakeTriangle(a, b, k, flip);
    EXPECT_EQ(ag_refine_mesh(t.mesh, 0, 0, c.first, 1, 0), 1);
    EXPECT_EQ(Count(t.mesh, 2), c.second);
    for (AG_MESHFACE *f : MeshFaces(t.mesh)) {
      double P0[3], P1[3], P2[3];
      ASSERT_EQ(ag_mface_pts(f, P0, P1, P2), 0);
      EXPECT_GT((P1[0] - P0[0]) * (P2[1] - P0[1]) - (P1[1] - P0[1]) * (P2[0] - P0[0]), 0.0);
    }
    const MeshTopo m = MatchedTopo(t.mesh, 1e-12);
    EXPECT_EQ(m.V - m.E + m.F, 1);
    EXPECT_EQ(m.E, Count(t.mesh, 1));
    ag_ob_delete_as(&t.mesh);
  }
}

TEST(TessRefine, FaceLimitRunsOneMoreLevel) {
  Grid g = MakeGrid(7);  // 98 faces, edges up to 1.41 long
  ASSERT_EQ(Count(g.mesh, 2), 98);
  EXPECT_EQ(ag_refine_mesh(g.mesh, 0, 0, 0.9, 10, 100), 1);
  const int after = Count(g.mesh, 2);
  EXPECT_GT(after, 100);
  // One level more would have split the new, shorter edges again.
  EXPECT_LT(after, 98 * 16);
  ag_ob_delete_as(&g.mesh);
}

int g_total, g_ticks;
/* Records the total of the run's opening call and asks every later poll
 * to stop, so that no level runs. */
int RecordTotal(int count, int total) {
  (void)count;
  if (g_ticks++ == 0) g_total = total;
  return g_ticks > 1;
}

TEST(TessRefine, AutomaticLevelsFollowTheBoxDiagonal) {
  TickHook hook(RecordTotal);
  const struct {
    double size;
    int levels;
  } cases[] = {{1000.0 / sqrt(2.0), 10}, {2.0 / sqrt(2.0), 8}, {7.5 / sqrt(2.0), 8},
               {9.5 / sqrt(2.0), 10}};
  for (const auto &c : cases) {
    const double a[3] = {0, 0, 0}, b[3] = {c.size, 0, 0}, k[3] = {c.size, c.size, 0};
    const int flip[3] = {0, 0, 0};
    Tri3 t = MakeTriangle(a, b, k, flip);
    g_total = g_ticks = 0;
    EXPECT_EQ(ag_refine_mesh(t.mesh, 0, 0, 1.0, 0, 0), 1);
    EXPECT_EQ(Count(t.mesh, 2), 1);
    EXPECT_EQ(g_total, c.levels) << c.size;
    ag_ob_delete_as(&t.mesh);
  }
}

int g_calls;
int StopLater(int count, int total) {
  (void)count, (void)total;
  return ++g_calls > 3 ? 1 : 0;
}

TEST(TessRefine, StopRequestDeletesTheWholeMesh) {
  TickHook hook(StopLater);
  g_calls = 0;
  Grid g = MakeGrid(20);  // 800 faces: the first level makes over 256 splits
  EXPECT_EQ(ag_refine_mesh(g.mesh, 0, 0, 0.1, 5, 0), -1);
  EXPECT_EQ(g.mesh->vertex0, nullptr);
  EXPECT_EQ(g.mesh->edge0, nullptr);
  EXPECT_EQ(g.mesh->face0, nullptr);
  ag_ob_delete_as(&g.mesh);
}

// ---------------------------------------------------------------------------
// Tangents
// ---------------------------------------------------------------------------

TEST(TessTangent, UntrimmedSurfaceGetsSurfaceTangents) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  MeshPtr m(ag_sftri(s.get()));
  ASSERT_TRUE(m);
  EXPECT_EQ(ag_mesh_fix_singular_vtx(m.get()), 0);
  for (AG_MESHEDGE *e : MeshEdges(m.get())) {
    ASSERT_TRUE(e->tangent0 && e->tangent1);
    // du Su + dv Sv at each end.
    for (int k = 0; k < 2; k++) {
      double p[2], q[2], P[3], Su[3], Sv[3];
      ag_mvert_get_ob(e->vertex[k], nullptr, p);
      ag_mvert_get_ob(e->vertex[1 - k], nullptr, q);
      ag_eval2_1(p[0], p[1], s.get(), P, Su, Sv);
      for (int c = 0; c < 3; c++)
        EXPECT_NEAR(e->tangent[k][c], (q[0] - p[0]) * Su[c] + (q[1] - p[1]) * Sv[c], 1e-12);
    }
  }
}

TEST(TessTangent, PoleTangentRunsAlongTheMeridian) {
  const double C[3] = {0, 0, 0};
  int status = 0;
  SrfPtr s(ag_srf_sphere(C, 1.0, &status));
  MeshPtr m(ag_sftri(s.get()));
  ASSERT_TRUE(m);
  EXPECT_EQ(ag_mesh_fix_singular_vtx(m.get()), 0);
  int checked = 0;
  for (AG_MESHVERTEX *v : MeshVerts(m.get())) {
    if (v->singular != 3 && v->singular != 1) continue;
    for (unsigned i = 0; i < v->edgecnt; i++) {
      AG_MESHEDGE *e = v->edge[i];
      const int k = e->vertex[0] == v ? 0 : 1;
      const double *T = e->tangent[k], *P = v->coordinates, *Q = e->vertex[1 - k]->coordinates;
      // Along the meridian: in the plane of the axis and the neighbour,
      // perpendicular to the radius at the pole.
      const double n[3] = {Q[1] * P[2] - Q[2] * P[1], Q[2] * P[0] - Q[0] * P[2],
                           Q[0] * P[1] - Q[1] * P[0]};
      EXPECT_NEAR(T[0] * n[0] + T[1] * n[1] + T[2] * n[2], 0.0, 1e-9);
      EXPECT_NEAR(T[0] * P[0] + T[1] * P[1] + T[2] * P[2], 0.0, 1e-9);
      EXPECT_GT(T[0] * (Q[0] - P[0]) + T[1] * (Q[1] - P[1]) + T[2] * (Q[2] - P[2]), 0.0);
      checked++;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(TessTangent, TwinnedTedgesTakeCurveTangentsLoneOnesSurfaceTangents) {
  // A lone face: no twins, every edge gets surface tangents and every
  // vertex moves onto the surface.
  FacePtr f(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0}));
  MeshPtr m(ag_face_tess(f.get()));
  ASSERT_TRUE(m);
  EXPECT_EQ(ag_mesh_fix_singular_vtx(m.get()), 0);
  for (AG_MESHVERTEX *v : MeshVerts(m.get())) {
    AG_OB *o = nullptr;
    ag_mvert_get_ob(v, &o, nullptr);
    EXPECT_EQ(o, f->srf);
  }
  // Without twins the boundary edges keep on_tedge: no curve tangents.
  int along = 0;
  for (AG_MESHEDGE *e : MeshEdges(m.get())) {
    along += e->on_tedge;
    EXPECT_TRUE(e->tangent0 && e->tangent1);
  }
  EXPECT_EQ(along, 8);
  // The cube: edges along twinned tedges get curve tangents of chord
  // length, pointing into the edge from each end.
  ShellPtr sh(CubeShell());
  MeshPtr c(ag_sh_tri(sh.get()));
  ASSERT_TRUE(c);
  EXPECT_EQ(ag_refine_mesh(c.get(), 0, 0, 0.3, 5, 0), 0);
  EXPECT_EQ(ag_mesh_fix_singular_vtx(c.get()), 0);
  for (AG_MESHEDGE *e : MeshEdges(c.get())) {
    ASSERT_TRUE(e->tangent0 && e->tangent1);
    EXPECT_EQ(e->on_tedge, 0u);
    double P0[3], P1[3];
    ag_medge_pts(e, P0, P1);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(e->tangent[0][k], P1[k] - P0[k], 1e-12);
      EXPECT_NEAR(e->tangent[1][k], P0[k] - P1[k], 1e-12);
    }
  }
}

TEST(TessTangent, VertexOnAPlainCurveIsUnsettled) {
  SplinePtr line(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  AG_MESH *m = nullptr;
  ASSERT_EQ(ag_tess_crude(line.get(), &m), 0);
  EXPECT_EQ(ag_mesh_fix_singular_vtx(m), 1);
  AG_OB *o = nullptr;
  ag_mvert_get_ob(m->vertex0, &o, nullptr);
  EXPECT_EQ(o, line.get());
  EXPECT_EQ(ag_mesh_fix_singular_vtx(nullptr), -1);
  ag_ob_delete_as(&m);
}

// ---------------------------------------------------------------------------
// Apex choice
// ---------------------------------------------------------------------------

/* A front polygon through the points, counter-clockwise, flagged, plus
 * loose candidate points after it in the vertex ring. */
struct Front {
  AG_MESH *m = nullptr;
  std::vector<AG_MESHVERTEX *> v;
  std::vector<AG_MESHEDGE *> e;
};

Front MakeFront(const std::vector<std::pair<double, double>> &loop,
                const std::vector<std::pair<double, double>> &loose) {
  Front f;
  f.m = static_cast<AG_MESH *>(ag_ob_new(AG_ID_MESH));
  for (const auto &p : loop) {
    const double P[3] = {p.first, p.second, 0};
    f.v.push_back(ag_bld_mvert(P));
  }
  for (const auto &p : loose) {
    const double P[3] = {p.first, p.second, 0};
    f.v.push_back(ag_bld_mvert(P));
  }
  for (AG_MESHVERTEX *x : f.v) {
    x->flag = 1;
    ag_mesh_add_vert(x, 0, f.m);
  }
  for (size_t i = 0; i < loop.size(); i++) {
    AG_MESHEDGE *e = ag_bld_medge(f.v[i], f.v[(i + 1) % loop.size()]);
    e->flag = 1;
    ag_mesh_add_edge(e, 0, f.m);
    f.e.push_back(e);
  }
  return f;
}

TEST(TessCap, ThreeEdgeFrontTakesTheSharedNeighbour) {
  Front f = MakeFront({{0, 0}, {1, 0}, {0, 1}}, {{0.2, 0.2}});
  EXPECT_EQ(ag_cap_mesh_loop(f.e[0], f.v[0], f.v[1], f.v[3], 1e-4), f.v[2]);
  ag_ob_delete_as(&f.m);
}

TEST(TessCap, CandidatesOnTheLineOrRightAreNeverChosen) {
  // A square front; candidates only just left of edge 0 (within tol) or
  // right of it.
  Front f = MakeFront({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 1e-6}, {2, -1}});
  for (AG_MESHVERTEX *x : {f.v[1], f.v[2], f.v[3]}) x->flag = 0;
  EXPECT_EQ(ag_cap_mesh_loop(f.e[0], f.v[0], f.v[1], f.v[4], 1e-3), nullptr);
  f.v[4]->flag = 0;
  EXPECT_EQ(ag_cap_mesh_loop(f.e[0], f.v[0], f.v[1], f.v[4], 1e-3), nullptr);  // no live K
  ag_ob_delete_as(&f.m);
}

TEST(TessCap, EqualScoresLetTheLaterCandidateWin) {
  // Two candidates mirrored about the edge's perpendicular bisector see
  // A, B at the same angle.
  Front f = MakeFront({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}});
  f.v[1]->flag = f.v[2]->flag = f.v[3]->flag = 0;
  // Only the two loose points are live, starting at v[4]: the later, v[5].
  AG_MESHVERTEX *got = ag_cap_mesh_loop(f.e[0], f.v[0], f.v[1], f.v[4], 1e-4);
  double s1, s2;
  ag_tri_angle_score(-1, f.v[0]->coordinates, f.v[1]->coordinates, f.v[4]->coordinates, &s1);
  ag_tri_angle_score(-1, f.v[0]->coordinates, f.v[1]->coordinates, f.v[5]->coordinates, &s2);
  ASSERT_EQ(s1, s2);
  EXPECT_EQ(got, f.v[5]);
  ag_ob_delete_as(&f.m);
}

TEST(TessCap, CandidateBehindAFrontEdgeIsPassedOver) {
  // A front with a notch: the edge from (0,0) to (6,0), and a spike of the
  // front coming down to (3, 0.5) between the edge and the widest-angle
  // candidate (3, 1).
  Front f = MakeFront({{0, 0}, {6, 0}, {6, 6}, {3.2, 6}, {3.1, 0.5}, {2.9, 0.5}, {2.8, 6}, {0, 6}},
                      {{3, 1}, {0.3, 0.3}});
  for (size_t i = 1; i < 8; i++) f.v[i]->flag = 0;
  AG_MESHVERTEX *got = ag_cap_mesh_loop(f.e[0], f.v[0], f.v[1], f.v[8], 1e-4);
  EXPECT_EQ(got, f.v[9]);
  double s8, s9;
  ag_tri_angle_score(-1, f.v[0]->coordinates, f.v[1]->coordinates, f.v[8]->coordinates, &s8);
  ag_tri_angle_score(-1, f.v[0]->coordinates, f.v[1]->coordinates, f.v[9]->coordinates, &s9);
  EXPECT_GT(s8, s9);
  ag_ob_delete_as(&f.m);
}

TEST(TessCap, AWiderApexBeyondReachLosesToTheNearestOne) {
  // Edge (0,0)-(1,0); the nearest candidate (1.5, 0.1) sees it at about
  // 7.5 degrees, a farther one (0.5, 4.1) at about 13.9 degrees, but lies
  // beyond 4 times the nearest one's distance from the edge's midpoint.
  Front f = MakeFront({{0, 0}, {1, 0}, {10, 0.5}, {10, 20}, {-10, 20}, {-10, 0.5}},
                      {{0.5, 4.1}, {1.5, 0.1}});
  for (size_t i = 1; i < 6; i++) f.v[i]->flag = 0;
  double s_near, s_far;
  ag_tri_angle_score(-1, f.v[0]->coordinates, f.v[1]->coordinates, f.v[7]->coordinates, &s_near);
  ag_tri_angle_score(-1, f.v[0]->coordinates, f.v[1]->coordinates, f.v[6]->coordinates, &s_far);
  ASSERT_GT(s_far, s_near);
  EXPECT_EQ(ag_cap_mesh_loop(f.e[0], f.v[0], f.v[1], f.v[6], 1e-4), f.v[7]);
  // Within reach the wider one wins again.
  const double P[3] = {0.5, 3.9, 0};
  ag_mvert_set_pt(P, f.v[6]);
  EXPECT_EQ(ag_cap_mesh_loop(f.e[0], f.v[0], f.v[1], f.v[6], 1e-4), f.v[6]);
  ag_ob_delete_as(&f.m);
}

// ---------------------------------------------------------------------------
// The whole sequence on closed shells
// ---------------------------------------------------------------------------

struct ShellCase {
  const char *name;
  AG_SHELL *(*make)();
  int euler;
  double (*dist)(const double *); /* distance to the shape; null: planar */
};

double SphereDist(const double *P) { return fabs(sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) - 1.0); }
double TorusDist(const double *P) {
  return fabs(hypot(hypot(P[0], P[1]) - 2.0, P[2]) - 0.5);
}

AG_SHELL *Cube() { return CubeShell(); }
AG_SHELL *Box() { return ExtrudedBox(0.5); }
AG_SHELL *Sphere() { return SphereShell(1.0); }
AG_SHELL *Torus() { return TorusShell(2.0, 0.5); }
AG_SHELL *HoledBox() { return HoledBoxShell(0.5); }
double HoledBoxDist(const double *P) {
  double d = fabs(hypot(P[0] - 1.0, P[1] - 1.0) - 0.5);
  for (int k = 0; k < 3; k++) d = fmin(d, fmin(fabs(P[k]), fabs((k < 2 ? 2.0 : 1.0) - P[k])));
  return d;
}

// Both crude meshes, the plain one and the one sampled to the tolerance,
// refined: closed, within the tolerance, oriented.
TEST(TessSequence, RefinedShellsAreClosedAndMeetTheTolerance) {
  const ShellCase shells[] = {
      {"cube", Cube, 2, nullptr},
      {"extruded box", Box, 2, nullptr},
      {"sphere", Sphere, 2, SphereDist},
      {"torus", Torus, 0, TorusDist},
      {"holed box", HoledBox, 0, HoledBoxDist}};
  const double tol = 0.01;
  for (int to_tol = 0; to_tol < 2; to_tol++)
  for (const ShellCase &c : shells) {
    SCOPED_TRACE(to_tol ? "sampled to the tolerance" : "plain crude mesh");
    ShellPtr sh(c.make());
    ASSERT_TRUE(sh) << c.name;
    AG_MESH *raw = nullptr;
    const AG_TESS_TOL to = {tol, 0.0};
    ASSERT_EQ(to_tol ? ag_tess_crude_tol(sh.get(), &to, &raw) : ag_tess_crude(sh.get(), &raw), 0)
        << c.name;
    MeshPtr m(raw);
    // Refinement never moves an existing vertex.
    std::map<AG_MESHVERTEX *, std::vector<double>> before;
    for (AG_MESHVERTEX *v : MeshVerts(m.get()))
      before[v] = {v->coordinates[0], v->coordinates[1], v->coordinates[2]};
    EXPECT_EQ(ag_refine_mesh(m.get(), tol, 0, 0, 20, 0), 0) << c.name;
    for (auto &b : before)
      for (int k = 0; k < 3; k++) EXPECT_EQ(b.first->coordinates[k], b.second[k]) << c.name;
    EXPECT_LT(VertexDrift(m.get()), 1e-12) << c.name;
    // Every chord's middle lies within the tolerance of the shape.
    for (AG_MESHEDGE *e : MeshEdges(m.get())) {
      if (!c.dist) break;
      double P0[3], P1[3], C[3];
      ag_medge_pts(e, P0, P1);
      for (int k = 0; k < 3; k++) C[k] = 0.5 * (P0[k] + P1[k]);
      EXPECT_LE(c.dist(C), tol * (1 + 1e-9)) << c.name;
    }
    const MeshTopo t = MatchedTopo(m.get(), 1e-9);
    EXPECT_EQ(t.open_edges, 0) << c.name;
    EXPECT_EQ(t.degenerate, 0) << c.name;
    EXPECT_EQ(t.V - t.E + t.F, c.euler) << c.name;
    // Counter-clockwise in the parameter plane, flipnorm taken into
    // account: nothing for the application's flip to do.
    EXPECT_EQ(ag_mesh_fix_singular_vtx(m.get()), 0) << c.name;
    int clockwise = 0;
    for (AG_MESHFACE *f : MeshFaces(m.get())) {
      const int r = ag_mface_uv_reversed(f);
      AG_MESHVERTEX *cv[3];
      ag_mface_verts(f, &cv[0], &cv[1], &cv[2]);
      AG_OB *S = nullptr;
      ag_mvert_get_ob(cv[0], &S, nullptr);
      // The surface's face: flipnorm reverses the expected sense.
      int flip = 0;
      AG_FACE *face = sh->f;
      do {
        if (face->srf == S) flip = face->flipnorm == 1;
        face = face->next;
      } while (face && face != sh->f);
      const bool cw = r == 1 || r == 3;
      if (cw != (flip == 1)) clockwise++;
    }
    EXPECT_EQ(clockwise, 0) << c.name;
  }
}

/* The volume a closed, outward mesh encloses (divergence theorem). */
double MeshVolume(const AG_MESH *m) {
  double v = 0.0;
  for (AG_MESHFACE *f : MeshFaces(m)) {
    double A[3], B[3], C[3];
    if (ag_mface_pts(f, A, B, C) != 0) continue;
    v += (A[0] * (B[1] * C[2] - B[2] * C[1]) - A[1] * (B[0] * C[2] - B[2] * C[0]) +
          A[2] * (B[0] * C[1] - B[1] * C[0])) / 6.0;
  }
  return v;
}

/* The application's sequence on the mesh sampled to the distance tol. */
MeshPtr TolMesh(AG_SHELL *sh, double tol) {
  AG_MESH *raw = nullptr;
  const AG_TESS_TOL t = {tol, 0.0};
  if (ag_tess_crude_tol(sh, &t, &raw) != 0) {
    ag_ob_delete_as(&raw);
    return MeshPtr();
  }
  RefineAndSettle(raw, tol, 0, 0, 20);
  return MeshPtr(raw);
}

// A planar face needs no point inside it: the cube is twelve triangles,
// and the bored box is its two circles' polygons joined by a strip of
// two triangles per chord, with the loops' polygons filled without inner
// points; the enclosed volume is the box's less the hole polygon's prism.
TEST(TessTol, PlanarFacesAreFilledFromTheirLoopsAlone) {
  ShellPtr cube(CubeShell());
  MeshPtr m = TolMesh(cube.get(), 0.01);
  ASSERT_TRUE(m);
  MeshTopo t = MatchedTopo(m.get(), 1e-9);
  EXPECT_EQ(t.V, 8);
  EXPECT_EQ(t.F, 12);
  EXPECT_EQ(t.open_edges, 0);
  const double r = 0.5;
  for (double tol : {0.01, 1e-3, 2e-4}) {
    ShellPtr sh(HoledBoxShell(r));
    ASSERT_TRUE(sh);
    m = TolMesh(sh.get(), tol);
    ASSERT_TRUE(m);
    t = MatchedTopo(m.get(), 1e-9);
    EXPECT_EQ(t.open_edges, 0) << tol;
    // The bottom circle's points in angle order; every point is a box
    // corner or on a circle.
    std::vector<double> angles;
    std::map<std::pair<long long, long long>, int> seen;
    for (AG_MESHVERTEX *v : MeshVerts(m.get())) {
      const double *P = v->coordinates;
      const double rho = hypot(P[0] - 1.0, P[1] - 1.0);
      const bool corner = (fabs(P[0]) < 1e-12 || fabs(P[0] - 2) < 1e-12) &&
                          (fabs(P[1]) < 1e-12 || fabs(P[1] - 2) < 1e-12);
      EXPECT_TRUE(corner || fabs(rho - r) < 1e-9) << tol;
      if (!corner && fabs(P[2]) < 1e-12 &&
          seen.emplace(std::make_pair(llround(P[0] * 1e9), llround(P[1] * 1e9)), 1).second)
        angles.push_back(atan2(P[1] - 1.0, P[0] - 1.0));
    }
    std::sort(angles.begin(), angles.end());
    const int n = (int)angles.size();
    ASSERT_GE(n, 3) << tol;
    EXPECT_EQ(t.V, 2 * n + 8) << tol;
    EXPECT_EQ(t.F, 4 * n + 16) << tol;
    // Chords within the tolerance, and no more of them than the least
    // count that keeps equal ones within it, plus one.
    // The chords are equal (the circle's rational parameter runs unevenly
    // in angle, the cuts do not).
    double area = 0.0, widest = 0.0, narrowest = 2 * M_PI;
    for (int k = 0; k < n; k++) {
      const double a = (k + 1 < n ? angles[k + 1] : angles[0] + 2 * M_PI) - angles[k];
      area += 0.5 * r * r * sin(a);
      widest = fmax(widest, a);
      narrowest = fmin(narrowest, a);
    }
    EXPECT_NEAR(widest, 2 * M_PI / n, 1e-12) << tol;
    EXPECT_NEAR(narrowest, 2 * M_PI / n, 1e-12) << tol;
    EXPECT_LE(r * (1 - cos(0.5 * widest)), tol * (1 + 1e-9)) << tol;
    EXPECT_LE(n, (int)ceil(M_PI / acos(1 - 0.9 * tol / r)) + 1) << tol;
    EXPECT_NEAR(fabs(MeshVolume(m.get())), 4.0 - area, 1e-12) << tol;  // the shell faces inwards
  }
}

// A trimmed edge along an arc of a circle is cut at equal angles, whatever
// its rational parameter does between the arc's knots; an arc of an
// ellipse near the circle is no circle, and its cuts are evened out by
// their bows.  Every piece keeps within the tolerance of its chord.
TEST(TessTol, ArcsAreCutAtEqualAngles) {
  struct ArcCase {
    const char *name;
    double a, b; /* the semi-axes along x and y */
    double th0, th1, tol;
  };
  const ArcCase cases[] = {
      {"quarter circle", 2.0, 2.0, 0.0, 0.5 * M_PI, 1e-3},
      {"three quarters of a circle", 0.5, 0.5, 0.3, 0.3 + 1.5 * M_PI, 1e-4},
      {"full circle", 1.0, 1.0, 0.0, 2 * M_PI, 1e-3},
      {"half ellipse", 1.0, 1.02, 0.0, M_PI, 1e-4},
  };
  const double O[3] = {1.0, -2.0, 0.5};
  for (const ArcCase &k : cases) {
    const double A[3] = {k.a, 0, 0}, B[3] = {0, k.b, 0};
    int status = -1;
    AG_SPLINE *bs = ag_ellipse_arc_split(O, A, B, k.th0, k.th1, 3, &status);
    ASSERT_TRUE(bs) << k.name;
    EXPECT_EQ(status, 0) << k.name;
    AG_TEDGE *te =
        ag_bld_te(nullptr, nullptr, nullptr, ag_crv_from_bs(bs), 0, 0, -1, 0, nullptr, 0, nullptr);
    ASSERT_TRUE(te) << k.name;
    double dom[2];
    ASSERT_EQ(ag_crv_domain(te->edge, dom), 0) << k.name;
    const AG_TESS_TOL tol = {k.tol, 0.0};
    double *t = nullptr;
    const int n = ag_te_samples_tol(te, &tol, 1, &t);
    ASSERT_GE(n, 2) << k.name;
    std::vector<double> cut(t, t + n);
    cut.push_back(dom[1]);
    ag_mem_free(&t);
    std::vector<double> angle;
    double worst = 0.0;
    for (int i = 0; i <= n; i++) {
      double P[3] = {0, 0, 0};
      ASSERT_GE(ag_eval1_0(cut[i], te, P), 0);
      // The ellipse's own angle: x = a cos, y = b sin.
      double th = atan2((P[1] - O[1]) / k.b, (P[0] - O[0]) / k.a);
      while (!angle.empty() && th < angle.back() - 1e-9) th += 2 * M_PI;
      angle.push_back(th);
      if (i == n) break;
      // The piece's farthest point from its chord.
      double Q[3] = {0, 0, 0};
      ASSERT_GE(ag_eval1_0(cut[i + 1], te, Q), 0);
      for (int j = 1; j < 32; j++) {
        double M[3] = {0, 0, 0};
        ASSERT_GE(ag_eval1_0(cut[i] + (cut[i + 1] - cut[i]) * j / 32.0, te, M), 0);
        double d[3], h[3], x[3];
        for (int c = 0; c < 3; c++) d[c] = Q[c] - P[c], h[c] = M[c] - P[c];
        x[0] = d[1] * h[2] - d[2] * h[1];
        x[1] = d[2] * h[0] - d[0] * h[2];
        x[2] = d[0] * h[1] - d[1] * h[0];
        worst = fmax(worst, sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) /
                                sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
      }
    }
    EXPECT_LE(worst, k.tol) << k.name;
    double widest = 0.0, narrowest = HUGE_VAL;
    for (int i = 0; i < n; i++) {
      widest = fmax(widest, angle[i + 1] - angle[i]);
      narrowest = fmin(narrowest, angle[i + 1] - angle[i]);
    }
    EXPECT_NEAR(angle[n] - angle[0], k.th1 - k.th0, 1e-12) << k.name;
    if (k.a == k.b) {
      const double step = (k.th1 - k.th0) / n;
      EXPECT_NEAR(widest, step, 1e-12) << k.name;
      EXPECT_NEAR(narrowest, step, 1e-12) << k.name;
      // As few pieces as equal ones need, or one more.
      EXPECT_LE(n, (int)ceil((k.th1 - k.th0) / (2 * acos(1 - 0.9 * k.tol / k.a))) + 1) << k.name;
    } else {
      // Not cut as a circle: equal angles of the ellipse would be uneven.
      EXPECT_GT(widest - narrowest, 1e-6) << k.name;
    }
    ag_ob_delete_as(&te);
  }
}

// Curved shells sampled to the tolerance take fewer triangles than the
// plain crude mesh refined to the same tolerance.
TEST(TessTol, CurvedShellsTakeFewerTrianglesThanThePlainSequence) {
  const ShellCase shells[] = {{"sphere", Sphere, 2, SphereDist}, {"torus", Torus, 0, TorusDist}};
  for (const ShellCase &c : shells) {
    ShellPtr sh(c.make());
    MeshPtr tol_mesh = TolMesh(sh.get(), 1e-3);
    AG_MESH *raw = nullptr;
    ASSERT_EQ(ag_tess_crude(sh.get(), &raw), 0);
    MeshPtr plain(raw);
    RefineAndSettle(plain.get(), 1e-3, 0, 0, 20);
    ASSERT_TRUE(tol_mesh);
    EXPECT_LT(Count(tol_mesh.get(), 2), Count(plain.get(), 2)) << c.name;
  }
}

}  // namespace

#include "af_malloc_fail.h"

namespace {

/* Every allocation of the sequence may fail: each failure leaves a mesh
 * (or none) that deletes cleanly, whatever step it hit. */
TEST(TessSequence, FailedAllocationsLeaveDeletableMeshes) {
  ShellPtr sh(SphereShell(1.0));
  ASSERT_TRUE(sh);
  bool fired = true;
  for (int n = 1; fired && n < 100000; n += 7) {
    AG_MESH *m = nullptr;
    {
      MallocFailure fail(n);
      const AG_TESS_TOL t = {0.05, 0.0};
      if (n % 2)
        ag_tess_crude_tol(sh.get(), &t, &m);
      else
        ag_tess_crude(sh.get(), &m);
      if (m) {
        ag_refine_mesh(m, 0.05, 0, 0, 10, 0);
        if (m->face0) ag_mesh_fix_singular_vtx(m);
      }
      fired = fail.fired();
    }
    ag_ob_delete_as(&m);
  }
  EXPECT_FALSE(fired);
}

}  // namespace
