// Tests of mesh boundaries: loops and pieces, pinning to the domain, the
// consistency checks and their texts, joining, border marks and the
// refinement of cells around boundary vertices.
#include <gtest/gtest.h>

#include "af_test_util.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

// Vertices are placed at fractions of this distance to be pinned or joined, and at multiples of it
// to be refused.
const double kTol = AF_SQRT_EPSILON; /* times the unit domain */

// Owns a mesh of a plane over the unit square for the length of one test. With the default 2 x 2
// grid and a single pass it has 4 leaf cells, the count that the tests use to see whether a
// boundary caused refinement.
struct PlaneMesh {
  Plane plane;
  AF_MESH *m = nullptr;
  explicit PlaneMesh(int n = 2, int pass_limit = 1) {
    Params p(plane, n, n);
    p.p.pass_limit = pass_limit;
    EXPECT_EQ(0, AF_MeshSurface(&p.p, &m));
  }
  ~PlaneMesh() { AF_DestroyMesh(&m); }
  /* A boundary vertex with its own point on the plane. */
  int Vertex(double u, double v) {
    // Index 0 means not found. Reusing a vertex at the same parameters gives equal pairs one
    // index, and that is how pieces in these tests come to share an exact end point.
    const int found = AF_MeshFindVertexAtParam(m, u, v);
    if (found) return found;
    const double P[3] = {u, v, 0}, N[3] = {0, 0, 1};
    return AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), AF_MeshAddNormal(m, N), u, v, nullptr);
  }
  // The order is kept and nothing is closed here; a caller that wants a loop repeats the first
  // index itself.
  std::vector<int> Polygon(const std::vector<std::pair<double, double>> &uv) {
    std::vector<int> vi;
    for (const auto &p : uv) vi.push_back(Vertex(p.first, p.second));
    return vi;
  }
};

// Returns n + 1 pairs, the last an exact copy of the first. A negative angle reverses the
// direction: with n = 4 the second point is (cu, cv - r) instead of (cu, cv + r).
std::vector<std::pair<double, double>> Circle(double cu, double cv, double r, int n, bool clockwise) {
  std::vector<std::pair<double, double>> uv;
  for (int k = 0; k < n; k++) {
    const double a = 2 * kPi * k / n * (clockwise ? -1 : 1);
    uv.push_back({cu + r * cos(a), cv + r * sin(a)});
  }
  uv.push_back(uv[0]);
  return uv;
}

}  // namespace

TEST(MeshBoundary, ClosedThreeVertexLoop) {
  PlaneMesh pm;
  std::vector<int> vi = pm.Polygon({{0.1, 0.1}, {0.4, 0.1}, {0.2, 0.3}});
  // Repeating the first index closes the loop: four entries, but three vertices and three edges.
  vi.push_back(vi[0]);
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundary(pm.m, 1, 0, 4, vi.data(), nullptr));
  const AF_MESH_BOUNDARY &b = pm.m->bnd[1];
  EXPECT_EQ(1, b.closed);
  EXPECT_EQ(1, b.inner);
  EXPECT_EQ(4, b.count);
  // A closed loop is its own neighbour, so both links hold its own index 1, while the ends of open
  // pieces hold 0.
  EXPECT_EQ(1, b.next);
  EXPECT_EQ(1, b.prev);
  EXPECT_EQ(0, b.start_side);
  EXPECT_EQ(b.start_side, b.end_side);
  EXPECT_EQ(0, b.skipped);
  for (int i = 0; i < 3; i++) {
    const AF_MESH_EDGE &e = pm.m->edge[b.edge[i]];
    EXPECT_EQ(vi[i], e.start);
    EXPECT_EQ(vi[i + 1], e.end);
    // One flags word packs three values: the index of the boundary in the low bits, then the
    // position of the edge in it, then the use count.
    EXPECT_EQ(1u, e.flags & AF_MESH_EDGE_BOUNDARY_MASK);
    EXPECT_EQ((uint32_t)i, (e.flags >> AF_MESH_EDGE_POSITION_SHIFT) & AF_MESH_EDGE_POSITION_MASK);
    EXPECT_EQ(1u, (e.flags >> AF_MESH_EDGE_USE_SHIFT) & AF_MESH_EDGE_USE_MASK);
  }
  // Element 0 of the edge array is reserved, so it is taken off the count.
  EXPECT_EQ(3, pm.m->edge_count - 1);
}

// Sides are bits: 1 for umax, 2 for vmax, 4 for umin and 8 for vmin, so the SW corner gives 4 + 8
// = 12. An outer vertex within tolerance of a side, on either side of it, is moved onto it
// exactly; farther out it is refused and keeps its parameters.
TEST(MeshBoundary, PinningToTheDomain) {
  struct Case {
    const char *name;
    int inner;
    double u, v;
    int result;
    const char *message;
    double pinned_u, pinned_v;
    int start_side;
  } cases[] = {
      {"outer within utol/2 of umin", 0, kTol / 2, 0.3, AF_SUCCESS, nullptr, 0.0, 0.3, 4},
      {"outer within tolerance of vmax", 0, 0.3, 1 - kTol / 2, AF_SUCCESS, nullptr, 0.3, 1.0, 2},
      {"outer near the SW corner", 0, kTol / 3, -kTol / 3, AF_SUCCESS, nullptr, 0.0, 0.0, 12},
      {"outer exactly on umax", 0, 1.0, 0.6, AF_SUCCESS, nullptr, 1.0, 0.6, 1},
      {"inner within utol/2 of umin", 1, kTol / 2, 0.3, AF_ILLEGAL_INPUT,
       "AF_AddMeshBoundary: inner boundary vertex on edge of parameter domain.", 0.0, 0.3, 0},
      {"outer 2 utol beyond umin", 0, -2 * kTol, 0.3, AF_ILLEGAL_INPUT,
       "AF_AddMeshBoundary: boundary vertex parameter not in mesh domain.", -2 * kTol, 0.3, 0},
      {"outer beyond vmin", 0, 0.5, -0.1, AF_ILLEGAL_INPUT,
       "AF_AddMeshBoundary: boundary vertex parameter not in mesh domain.", 0.5, -0.1, 0},
  };
  for (const Case &c : cases) {
    PlaneMesh pm;
    MessageCapture cap;
    const double P[3] = {c.u, c.v, 0};
    const int a = AF_MeshAddVertex(pm.m, AF_MeshAddPoint(pm.m, P), 0, c.u, c.v);
    const int b = pm.Vertex(0.5, 0.5);
    const int vi[2] = {a, b};
    EXPECT_EQ(c.result, AF_AddMeshBoundary(pm.m, c.inner, 0, 2, vi, nullptr)) << c.name;
    // The comparison is exact because pinning must store the side's own value, not one close to
    // it. The refused inner vertex is moved too: its u reads 0 afterwards.
    EXPECT_EQ(c.pinned_u, pm.m->vtx[a].u) << c.name;
    EXPECT_EQ(c.pinned_v, pm.m->vtx[a].v) << c.name;
    if (c.message) {
      EXPECT_EQ(c.message, cap.Last()) << c.name;
      EXPECT_EQ("MESH_BND.cpp", BaseName(cap.messages().back().file));
      // The count may be 0, when there is no array yet, or 1 for the reserved element; both mean
      // that no boundary was added.
      EXPECT_EQ(1, pm.m->bnd_count <= 1 ? 1 : 0) << c.name; /* nothing recorded */
    } else {
      EXPECT_EQ(0u, cap.errors()) << c.name;
      EXPECT_EQ(c.start_side, pm.m->bnd[1].start_side) << c.name;
    }
  }
}

// A boundary that fails these checks is reported as one error and dropped, yet the call still
// returns AF_SUCCESS. A caller can tell only from the message or from the unchanged counts.
TEST(MeshBoundary, ConsistencyFailuresAreReportedAndAddNothing) {
  enum Fault { kClosedDistinct, kDuplicate, kZeroInside, kZeroLast, kEdgeStart, kEdgeEnd, kEdgeLeft,
               kEdgeRight, kEdgeOther };
  struct Case {
    Fault fault;
    const char *message;
  } cases[] = {
      {kClosedDistinct, "Boundary is closed but has distinct start/end vertices"},
      {kDuplicate, "Zero or duplicated vertices found"},
      {kZeroInside, "Zero or duplicated vertices found"},
      {kZeroLast, "Zero vertex found"},
      {kEdgeStart, "Boundary edge does not begin at correct vertex"},
      {kEdgeEnd, "Boundary edge does not end at correct vertex"},
      {kEdgeLeft, "Boundary edge left side attached to face"},
      {kEdgeRight, "Boundary edge right side attached to face"},
      {kEdgeOther, "Boundary edge attached to a different boundary"},
  };
  for (const Case &c : cases) {
    PlaneMesh pm;
    std::vector<int> vi = pm.Polygon({{0.1, 0.1}, {0.4, 0.1}, {0.3, 0.3}});
    std::vector<int> ei;
    switch (c.fault) {
      // The extra vertex lies a quarter of the tolerance from the first but has its own index, so
      // the boundary counts as closed although its end vertices differ.
      case kClosedDistinct: vi.push_back(pm.Vertex(0.1 + kTol / 4, 0.1)); break;
      case kDuplicate: vi.insert(vi.begin() + 1, vi[1]); break;
      case kZeroInside: vi.insert(vi.begin() + 1, 0); break;
      case kZeroLast: vi.push_back(0); break;
      default: {
        // The edges start out correct and then only the second is damaged, so each case reaches
        // exactly one check.
        for (int i = 0; i < 2; i++) ei.push_back(AF_MeshAddEdge(pm.m, vi[i], vi[i + 1]));
        // Taken once both edges exist, because adding an edge can move the array and leave the
        // reference dangling.
        AF_MESH_EDGE &e = pm.m->edge[ei[1]];
        if (c.fault == kEdgeStart) AF_MeshLinkEdgeVertex(pm.m, ei[1], 0, vi[0]);
        if (c.fault == kEdgeEnd) AF_MeshLinkEdgeVertex(pm.m, ei[1], 1, vi[0]);
        if (c.fault == kEdgeLeft) e.face[0] = 1;
        if (c.fault == kEdgeRight) e.face[1] = 1;
        // Puts 5 into the low bits that hold the boundary index, so the edge claims to belong to
        // another boundary.
        if (c.fault == kEdgeOther) e.flags |= 5;
      }
    }
    MessageCapture cap;
    // Counted after the setup, so the edges made by the test itself are not mistaken for
    // leftovers.
    const int edges_before = pm.m->edge_count;
    EXPECT_EQ(AF_SUCCESS, AF_AddMeshBoundary(pm.m, 0, 1, (int)vi.size(), vi.data(), ei.empty() ? nullptr : ei.data()))
        << c.message;
    EXPECT_EQ(c.message, cap.Last());
    EXPECT_EQ(1u, cap.errors()) << c.message;
    EXPECT_TRUE(pm.m->bnd_count <= 1) << c.message;
    EXPECT_EQ(edges_before, pm.m->edge_count) << c.message;
    EXPECT_EQ(4, pm.m->leaf_count) << c.message;
  }
}

TEST(MeshBoundary, GivenEdgesAreTakenOver) {
  PlaneMesh pm;
  std::vector<int> vi = pm.Polygon({{0.1, 0.1}, {0.4, 0.1}, {0.3, 0.3}});
  vi.push_back(vi[0]);
  std::vector<int> ei;
  for (int i = 0; i < 3; i++) ei.push_back(AF_MeshAddEdge(pm.m, vi[i], vi[i + 1]));
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundary(pm.m, 1, 0, 4, vi.data(), ei.data()));
  // Three given edges plus the reserved element make 4, so none was created anew.
  EXPECT_EQ(4, pm.m->edge_count);
  for (int i = 0; i < 3; i++) EXPECT_EQ(ei[i], pm.m->bnd[1].edge[i]);
  MessageCapture cap;
  // Only edges 1 to 3 exist, so 99 is out of range and the whole call is refused.
  const int bad[3] = {ei[0], 99, ei[2]};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddMeshBoundary(pm.m, 1, 0, 4, vi.data(), bad));
}

TEST(MeshBoundary, OpenPiecesMeetingWithinToleranceAreJoined) {
  PlaneMesh pm;
  /* An existing piece starts at X; a new piece ends within tolerance of X. */
  std::vector<int> a = pm.Polygon({{0.5, 0.5}, {1.0, 0.7}});
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundary(pm.m, 0, 0, 2, a.data(), nullptr));
  // The last vertex is off X by half and a third of the tolerance, so it gets its own index and
  // can be joined only by distance.
  std::vector<int> b = pm.Polygon({{0.0, 0.3}, {0.2, 0.4}, {0.5 + kTol / 2, 0.5 - kTol / 3}});
  const int near_x = b[2];
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundary(pm.m, 0, 0, 3, b.data(), nullptr));
  // These references hold only until the next boundary is added, since that may move the array;
  // the check after the third piece indexes bnd afresh.
  const AF_MESH_BOUNDARY &first = pm.m->bnd[1], &second = pm.m->bnd[2];
  // The new piece gives up its end vertex for the one already in use, and its last edge is
  // relinked to match. The replaced vertex is left with no incoming edge.
  EXPECT_EQ(a[0], second.vertex[2]);
  EXPECT_EQ(a[0], pm.m->edge[second.edge[1]].end);
  EXPECT_EQ(0, pm.m->vtx[near_x].first_in);
  // The new piece runs into the old one, so boundary 2 points forward to 1 and 1 points back to 2.
  EXPECT_EQ(1, second.next);
  EXPECT_EQ(2, first.prev);
  EXPECT_EQ(0, first.next);
  EXPECT_EQ(0, second.prev);
  // Only the free ends lie on a side, umin for the second piece and umax for the first; the joint
  // is inside the domain and has side 0.
  EXPECT_EQ(4, second.start_side);
  EXPECT_EQ(1, first.end_side);
  EXPECT_EQ(0, second.end_side);
  /* An exact meeting point links without replacing anything. */
  std::vector<int> c = pm.Polygon({{1.0, 0.7}, {0.6, 0.9}});
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundary(pm.m, 0, 0, 2, c.data(), nullptr));
  EXPECT_EQ(3, pm.m->bnd[1].next);
  EXPECT_EQ(1, pm.m->bnd[3].prev);
}

TEST(MeshBoundary, RangeMarksTheEdgesAlongTheBorder) {
  PlaneMesh pm;
  std::vector<int> vi = pm.Polygon({{0.5, 0.0}, {1.0, 0.0}, {1.0, 0.5}, {0.7, 0.6}});
  // The range 0 to 2 is half open over edges: edge 0 runs along vmin and edge 1 along umax, while
  // edge 2 leaves the border and stays unmarked.
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundaryRange(pm.m, 0, 0, 2, 4, vi.data(), nullptr));
  const AF_MESH_BOUNDARY &b = pm.m->bnd[1];
  EXPECT_EQ(0, b.mark_start);
  EXPECT_EQ(2, b.mark_end);
  EXPECT_TRUE(pm.m->edge[b.edge[0]].flags & AF_MESH_EDGE_BORDER);
  EXPECT_TRUE(pm.m->edge[b.edge[1]].flags & AF_MESH_EDGE_BORDER);
  EXPECT_FALSE(pm.m->edge[b.edge[2]].flags & AF_MESH_EDGE_BORDER);
  EXPECT_EQ(8, b.start_side);
  /* A range that does not fit marks nothing. */
  std::vector<int> w = pm.Polygon({{0.0, 0.2}, {0.1, 0.1}});
  // Two vertices make one edge, index 0, so a range from 1 to 2 points past it. The boundary is
  // still added, only without marks.
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundaryRange(pm.m, 0, 1, 2, 2, w.data(), nullptr));
  EXPECT_EQ(0, pm.m->bnd[2].mark_end);
}

TEST(MeshBoundary, CellsAroundTheLoopAreRefinedToItsSegments) {
  PlaneMesh pm(2);
  std::vector<int> vi = pm.Polygon(Circle(0.5, 0.5, 0.1, 64, true));
  vi.back() = vi.front();
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshTrimBoundary(pm.m, 1, (int)vi.size(), vi.data(), nullptr));
  // The chord between neighbours on the circle is 2 r sin(pi / n), about 0.0098 here.
  const double segment = 2 * 0.1 * sin(kPi / 64);
  for (size_t k = 0; k + 1 < vi.size(); k++) {
    const AF_MESH_VERTEX &p = pm.m->vtx[vi[k]];
    AF_MESH_CELL *c = nullptr;
    AF_MeshFindCell(p.u, p.v, pm.m, &c, nullptr);
    const double side = pm.m->vtx[c->corner[AF_MESH_NE]].u - pm.m->vtx[c->corner[AF_MESH_SW]].u;
    // A cell is small enough once its squared diagonal, 2 * side^2, is at most 8 * segment^2, so
    // the side may be up to about 0.0196. Halving 0.5 repeatedly gives 0.03125, too large, and
    // then 0.015625, which fits. The factor just above 1 allows for rounding.
    EXPECT_LE(side * side * 2, 8 * segment * segment * 1.0000001) << k;
    // A cell of twice this side must miss the limit, or the last split was not needed.
    EXPECT_GT(side * side * 2 * 4, 8 * segment * segment) << "over-refined at " << k;
  }
  /* Far from the loop the grid stays coarse. */
  AF_MESH_CELL *corner_cell = nullptr;
  AF_MeshFindCell(0.01, 0.01, pm.m, &corner_cell, nullptr);
  EXPECT_LE(Depth(corner_cell), 3);
}

TEST(MeshBoundary, NoRefinementWhereSegmentsVanishOrCellsAreSmallEnough) {
  PlaneMesh pm(2);
  /* Three vertices at different parameters on one 3D point. */
  const double P[3] = {0.3, 0.3, 0};
  const int p = AF_MeshAddPoint(pm.m, P);
  int vi[3];
  // The parameters differ but the 3D segments have length 0. A cell size derived from them would
  // be 0 as well, so such segments must not drive refinement.
  for (int k = 0; k < 3; k++) vi[k] = AF_MeshAddParamVertex(pm.m, p, 0, 0.2 + 0.05 * k, 0.3, nullptr);
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshTrimBoundary(pm.m, 0, 3, vi, nullptr));
  EXPECT_EQ(4, pm.m->leaf_count);
  /* Segments as long as the cells' diagonal / sqrt(8) leave the cells be. */
  const double d = 0.5 * sqrt(2.0) / sqrt(8.0);
  std::vector<int> w = pm.Polygon({{0.6, 0.6}, {0.6 + d, 0.6}, {0.6 + d, 0.6 + d}});
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshTrimBoundary(pm.m, 0, 3, w.data(), nullptr));
  EXPECT_EQ(4, pm.m->leaf_count);
}

TEST(MeshBoundary, VerticesOnACollapsedSideTakeItsPoint) {
  Sphere s;
  Params p(s, 4, 2);
  p.SeamAndPoles();
  p.p.pass_limit = 1;
  AF_MESH *m = nullptr;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &m));
  double P[3], N[3];
  s.Eval(1.0, s.v1, P, N);
  // The vertex gets a point of its own at first, so the shared index checked below can come only
  // from adding the boundary.
  const int a = AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), 0, 1.0, s.v1, nullptr);
  s.Eval(1.0, 0.5, P, N);
  const int b = AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), 0, 1.0, 0.5, nullptr);
  const int vi[2] = {a, b};
  ASSERT_EQ(AF_SUCCESS, AF_AddMeshBoundary(m, 0, 0, 2, vi, nullptr));
  // The side at v1 collapses to one pole, so its vertices must share one point index, not merely
  // equal coordinates. The vertex at v = 0.5 is off that side and keeps its own.
  EXPECT_EQ(m->vtx[m->side_vertex[AF_MESH_N]].point, m->vtx[a].point);
  EXPECT_NE(m->vtx[m->side_vertex[AF_MESH_N]].point, m->vtx[b].point);
  AF_DestroyMesh(&m);
}

TEST(MeshBoundary, BadArgumentsAreRefused) {
  MessageCapture cap;
  PlaneMesh pm;
  const int vi[3] = {1, 2, 3};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddMeshBoundary(nullptr, 0, 0, 3, vi, nullptr));
  // One vertex makes no edge, so at least two are needed.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddMeshBoundary(pm.m, 0, 0, 1, vi, nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddMeshBoundary(pm.m, 0, 0, 3, nullptr, nullptr));
  const int out_of_range[2] = {1, 1000};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddMeshBoundary(pm.m, 0, 0, 2, out_of_range, nullptr));
  EXPECT_TRUE(pm.m->bnd_count <= 1);
}

// Each attempt builds a new mesh and runs with its own allocation budget. The destructor of
// PlaneMesh then has to take down whatever a failed call left behind.
TEST(MeshBoundary, EveryFailedAllocationLeavesTheMeshDestroyable) {
  EXPECT_TRUE(SucceedsOnceAllocationsSuffice(200, 1, [](long budget) {
    PlaneMesh pm(2);
    std::vector<int> vi = pm.Polygon(Circle(0.5, 0.5, 0.2, 40, true));
    vi.back() = vi.front();
    int r;
    {
      // The limit covers only the call under test; the mesh is built before it starts and
      // destroyed after it ends.
      AllocBudget limit(budget);
      r = AF_AddMeshTrimBoundary(pm.m, 1, (int)vi.size(), vi.data(), nullptr);
    }
    if (r == AF_SUCCESS) {
      // The reserved element and the one loop.
      EXPECT_EQ(2, pm.m->bnd_count);
    }
    return r;
  }));
}
