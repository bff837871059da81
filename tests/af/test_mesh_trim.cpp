// Tests of the trimming steps one by one: sorting and closing open outer
// boundaries, skipping illegal ones, the culling marks at boundary vertices
// and from the line sweeps, cell faces, the front fill, cleaning, and the
// stand-alone polygon triangulation.
#include <gtest/gtest.h>

#include <random>

#include "af_test_util.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

// Corner list in (u, v). A closed loop repeats its first pair at the end, while an open piece does
// not.
typedef std::vector<std::pair<double, double>> Polygon;

/* A plane mesh with an n x n grid and no refinement, for exact layouts. */
struct Grid {
  // Declared ahead of the mesh pointer because the constructor body builds the mesh from this
  // surface, so it has to be constructed by then.
  Plane plane;
  AF_MESH *m = nullptr;
  explicit Grid(int n) {
    Params p(plane, n, n);
    p.p.pass_limit = 1;
    // This is an EXPECT because googletest's ASSERT macros return from the enclosing function and
    // cannot be used in a constructor.
    EXPECT_EQ(0, AF_MeshSurface(&p.p, &m));
  }
  ~Grid() { AF_DestroyMesh(&m); }
  // Looks up a vertex at exactly this parameter before adding one, with index 0 meaning none was
  // found. Polygon corners that fall on grid corners therefore share the grid's own vertices, and
  // a repeated first corner yields the same index again, which is what closes a loop passed to
  // Add.
  int Vertex(double u, double v) {
    const int found = AF_MeshFindVertexAtParam(m, u, v);
    if (found) return found;
    const double P[3] = {u, v, 0}, N[3] = {0, 0, 1};
    return AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), AF_MeshAddNormal(m, N), u, v, nullptr);
  }
  // Turns the corners into vertex indices and passes them on in the given order. Direction
  // matters: the kept region lies to the left, so outer loops run counter-clockwise and holes
  // (inner = 1) clockwise.
  int Add(const Polygon &uv, int inner, int refine = 0) {
    std::vector<int> vi;
    for (const auto &p : uv) vi.push_back(Vertex(p.first, p.second));
    return AF_AddMeshBoundary(m, inner, refine, (int)vi.size(), vi.data(), nullptr);
  }
  // Reads the vertices in boundary order, so comparing the result with a Polygon checks direction
  // and starting point as well as the set of corners.
  std::vector<std::pair<double, double>> BoundaryUV(int b) const {
    std::vector<std::pair<double, double>> uv;
    for (int k = 0; k < m->bnd[b].count; k++)
      uv.push_back({m->vtx[m->bnd[b].vertex[k]].u, m->vtx[m->bnd[b].vertex[k]].v});
    return uv;
  }
  // i counts cells along u and j along v: in a 2 x 2 grid, Cell(1, 0) is the south-east one.
  AF_MESH_CELL *Cell(int i, int j) { return &m->rows[i][j]; }
  // Sums areas in the parameter plane. Comparing the sum with the expected region shows whether
  // the right side of a boundary was kept.
  double Area() const {
    double a = 0;
    for (const auto &t : Triangles(m)) a += UvArea(m, t);
    return a;
  }
};

}  // namespace

// The piece cuts off the lower right corner of the square. Its closing boundary must start at the
// piece's end (1, 0.5) and run counter-clockwise along the border back to its start (0.5, 0),
// which keeps the region on the left. The 4 x 4 grid puts border corners 0.25 apart, giving 11
// corners between the two ends and 13 vertices in all.
TEST(MeshSort, OpenPieceIsClosedAroundTheBorderThroughEveryBorderCorner) {
  Grid g(4);
  ASSERT_EQ(AF_SUCCESS, g.Add({{0.5, 0}, {0.8, 0.2}, {1, 0.5}}, 0));
  EXPECT_EQ(0, SortBoundarySegments(g.m));
  // Index 0 is not a boundary, so a count of 3 means the piece at 1 and the closing boundary at 2.
  ASSERT_EQ(3, g.m->bnd_count);
  const Polygon expect = {{1, 0.5}, {1, 0.75}, {1, 1}, {0.75, 1}, {0.5, 1}, {0.25, 1}, {0, 1},
                          {0, 0.75}, {0, 0.5}, {0, 0.25}, {0, 0}, {0.25, 0}, {0.5, 0}};
  EXPECT_EQ(expect, g.BoundaryUV(2));
  const AF_MESH_BOUNDARY &closing = g.m->bnd[2];
  EXPECT_EQ(0, closing.inner);
  // With only two boundaries in the loop, each is both the predecessor and the successor of the
  // other.
  EXPECT_EQ(1, closing.prev);
  EXPECT_EQ(1, closing.next);
  EXPECT_EQ(2, g.m->bnd[1].next);
  // The mark range covers the border corners alone: of vertices 0 to 12, the first and last belong
  // to the piece, which leaves 1 to 11.
  EXPECT_EQ(1, closing.mark_start);
  EXPECT_EQ(11, closing.mark_end);
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(g.m));
  /* The kept region: the square less the part right of the piece. */
  EXPECT_NEAR(1.0 - PolygonArea({{0.5, 0}, {1, 0}, {1, 0.5}, {0.8, 0.2}, {0.5, 0}}), g.Area(), 1e-12);
  /* Calling it again adds nothing. */
  EXPECT_EQ(0, SortBoundarySegments(g.m));
  EXPECT_EQ(3, g.m->bnd_count);
}

// Going counter-clockwise from the end (0.55, 0), the start (0.6, 0) comes before the next border
// corner at (1, 0). The closing boundary is thus a single edge and not a trip round the whole
// square, and the kept region is just the 0.05 by 0.2 notch.
TEST(MeshSort, GapInsideOneBorderCellGetsATwoVertexBoundary) {
  Grid g(2);
  /* A notch region: start further counter-clockwise than the end. */
  ASSERT_EQ(AF_SUCCESS, g.Add({{0.6, 0}, {0.6, 0.2}, {0.55, 0.2}, {0.55, 0}}, 0));
  SortBoundarySegments(g.m);
  ASSERT_EQ(3, g.m->bnd_count);
  const Polygon expect = {{0.55, 0}, {0.6, 0}};
  EXPECT_EQ(expect, g.BoundaryUV(2));
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(g.m));
  EXPECT_NEAR(0.05 * 0.2, g.Area(), 1e-12);
}

// The piece ends at (1, 0.24), only 0.01 short of the border corner at (1, 0.25). Keeping that
// corner would produce a tiny edge, so the closing boundary goes straight on to (1, 0.5). All
// points lie on the line u = 1, so the enclosed area is unaffected.
TEST(MeshSort, ACornerRightNextToTheEndIsLeftOut) {
  Grid g(4);
  ASSERT_EQ(AF_SUCCESS, g.Add({{0.5, 0}, {0.9, 0.1}, {1, 0.24}}, 0));
  SortBoundarySegments(g.m);
  const Polygon closing = g.BoundaryUV(2);
  EXPECT_EQ(std::make_pair(1.0, 0.24), closing[0]);
  EXPECT_EQ(std::make_pair(1.0, 0.5), closing[1]) << "the corner at (1, 0.25) is dropped";
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(g.m));
  EXPECT_NEAR(1.0 - PolygonArea({{0.5, 0}, {1, 0}, {1, 0.24}, {0.9, 0.1}, {0.5, 0}}), g.Area(), 1e-12);
}

TEST(MeshSort, HolesAloneGetTheDomainBorderAsOuterBoundary) {
  Grid g(3);
  ASSERT_EQ(AF_SUCCESS, g.Add({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}}, 1));
  SortBoundarySegments(g.m);
  ASSERT_EQ(3, g.m->bnd_count);
  const AF_MESH_BOUNDARY &border = g.m->bnd[2];
  EXPECT_EQ(0, border.inner);
  EXPECT_EQ(1, border.closed);
  EXPECT_EQ(13, border.count); /* 12 border corners and the first again */
  // Unlike a boundary that closes an open piece, the full border has no borrowed end vertices, so
  // its mark range spans the whole list from 0 to 12.
  EXPECT_EQ(0, border.mark_start);
  EXPECT_EQ(12, border.mark_end);
  for (int i = 0; i < 12; i++) EXPECT_TRUE(g.m->edge[border.edge[i]].flags & AF_MESH_EDGE_BORDER);
  /* A closed outer loop gets nothing new. */
  Grid h(3);
  ASSERT_EQ(AF_SUCCESS, h.Add({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.1, 0.1}}, 0));
  ASSERT_EQ(AF_SUCCESS, h.Add({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}}, 1));
  SortBoundarySegments(h.m);
  EXPECT_EQ(3, h.m->bnd_count);
}

// A boundary that cannot be closed is dropped together with the pieces linked to it, and meshing
// goes on without it. In the two cases that are finished, the domain border takes over as outer
// boundary and only the 0.2 by 0.2 hole is cut, leaving 1 - 0.04 = 0.96.
TEST(MeshSort, IllegalBoundariesAreSkippedWithTheirChains) {
  struct Case {
    const char *name;
    std::vector<Polygon> outer, inner;
    bool odd;
    std::vector<int> skipped; /* boundary indices skipped afterwards */
    // Zero means the case stops after sorting and its area is not checked.
    double area;
  };
  const Polygon hole = {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}};
  std::vector<Case> cases = {
      {"open inner piece and the piece joined to it", {}, {{{0.2, 0.2}, {0.3, 0.2}}, {{0.3, 0.2}, {0.3, 0.3}}}, false,
       {1, 2}, 0.0},
      {"outer piece ending inside", {{{0.5, 0}, {0.5, 0.5}}}, {hole}, false, {1}, 1.0 - 0.04},
      {"three open ends, with a hole", {{{0.5, 0}, {1, 0.5}}, {{0.5, 1}, {0, 0.5}}}, {hole}, true, {1, 2}, 1.0 - 0.04},
  };
  for (const Case &c : cases) {
    Grid g(4);
    for (const Polygon &p : c.outer) ASSERT_EQ(AF_SUCCESS, g.Add(p, 0)) << c.name;
    for (const Polygon &p : c.inner) ASSERT_EQ(AF_SUCCESS, g.Add(p, 1)) << c.name;
    // Outer pieces are added before holes, so index 2 is the second outer piece here. Two open
    // pieces have four open ends; giving this one a predecessor hides its start and leaves three.
    if (c.odd) g.m->bnd[2].prev = 1; /* a stray link leaves one open end without its pair */
    MessageCapture cap;
    SortBoundarySegments(g.m);
    EXPECT_EQ(c.odd, cap.Has("Skipping outer mesh boundary with an odd number of open ends.")) << c.name;
    // The text is matched as the library emits it, so its spelling must stay in step with the
    // library's message.
    EXPECT_TRUE(cap.Has("Mesher is skipping an illegal boudnary portion.")) << c.name;
    for (int b : c.skipped) {
      EXPECT_EQ(1, g.m->bnd[b].skipped) << c.name << " " << b;
      // A boundary with count vertices has count - 1 edges to look at. Each edge of a skipped
      // boundary must carry the removed flag and have both end indices reset to 0.
      for (int k = 0; k + 1 < g.m->bnd[b].count; k++) {
        const AF_MESH_EDGE &e = g.m->edge[g.m->bnd[b].edge[k]];
        EXPECT_TRUE(e.flags & AF_MESH_EDGE_REMOVED);
        EXPECT_EQ(0, e.start + e.end);
      }
    }
    if (c.area > 0) {
      ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(g.m)) << c.name;
      EXPECT_NEAR(c.area, g.Area(), 1e-12) << c.name;
    }
  }
}

// Open ends are ordered counter-clockwise round the border. The third field is a position code: 1
// is the corner (1, 1), 2 the top side, 3 the corner (0, 1), 4 the left side, 6 the bottom, 7 the
// corner (1, 0) and 8 the right side. Ends on the same side are ordered in walking direction, so
// on the top u = 0.7 comes before u = 0.5. Ends at the same place compare equal whatever their
// other fields hold.
TEST(MeshSort, OrderAndHelpers) {
  struct Case {
    AF_MESH_OPEN_END a, b;
    int order;
  } cases[] = {
      {{1, 0, 1, 1, 1, 1}, {2, 0, 2, 2, 0.5, 1}, -1},   {{1, 0, 2, 1, 0.7, 1}, {2, 0, 2, 2, 0.5, 1}, -1},
      {{1, 0, 4, 1, 0, 0.7}, {2, 0, 4, 2, 0, 0.5}, -1}, {{1, 0, 6, 1, 0.5, 0}, {2, 0, 6, 2, 0.7, 0}, -1},
      {{1, 0, 8, 1, 1, 0.5}, {2, 0, 8, 2, 1, 0.7}, -1}, {{1, 0, 8, 1, 1, 0.5}, {2, 1, 8, 2, 1, 0.5}, 0},
      {{1, 0, 7, 1, 1, 0}, {2, 0, 7, 2, 1, 0}, 0},      {{1, 0, 8, 1, 1, 0.2}, {2, 0, 3, 2, 0, 1}, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.order, AF_CompareBoundarySegments(&c.a, &c.b));
    // Swapping the arguments must flip the sign, as a sort needs for a consistent order.
    EXPECT_EQ(-c.order, AF_CompareBoundarySegments(&c.b, &c.a));
  }
  // Here the sides are single bits that step 1, 2, 4, 8 and wrap to 1. A value without exactly one
  // bit set, such as 3 or 0, has no next side and gives 0.
  const int next[][2] = {{1, 2}, {2, 4}, {4, 8}, {8, 1}, {3, 0}, {0, 0}};
  for (const auto &n : next) EXPECT_EQ(n[1], AF_MeshNextSide(n[0]));
}

TEST(MeshCull, DomainBorderAloneKeepsEveryCell) {
  Grid g(3);
  ASSERT_EQ(AF_SUCCESS, AF_MeshAddDomainBorder(g.m));
  EXPECT_EQ(AF_SUCCESS, AF_CullMesh(g.m));
  for (AF_MESH_CELL *c : Leaves(g.m)) EXPECT_EQ(0, c->flags & (AF_MESH_CELL_CULLED | AF_MESH_CELL_CORNERS));
}

TEST(MeshCull, BoundaryVerticesMarkTheirCells) {
  struct Case {
    const char *name;
    Polygon hole;
    std::vector<std::pair<int, int>> culled;
    std::vector<std::pair<int, int>> corner_bits;
  } cases[] = {
      /* Cell (1, 1) is [1/3, 2/3]^2; its quarter lines lie at 5/12 and 7/12. */
      {"hole in the middle half of one cell", {{0.48, 0.45}, {0.48, 0.5}, {0.52, 0.47}, {0.48, 0.45}}, {{1, 1}}, {}},
      {"hole in the east quarter of a cell", {{0.6, 0.45}, {0.6, 0.5}, {0.62, 0.47}, {0.6, 0.45}}, {{1, 1}, {2, 1}}, {}},
      {"hole in the south-west quarter", {{0.35, 0.35}, {0.35, 0.36}, {0.36, 0.355}, {0.35, 0.35}},
       {{1, 1}}, {{0, 1}, {0, 0}, {1, 0}}},
  };
  for (const Case &c : cases) {
    Grid g(3);
    ASSERT_EQ(AF_SUCCESS, g.Add(c.hole, 1)) << c.name;
    AF_CullMesh(g.m);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        const bool want = std::find(c.culled.begin(), c.culled.end(), std::make_pair(i, j)) != c.culled.end();
        EXPECT_EQ(want, (g.Cell(i, j)->flags & AF_MESH_CELL_CULLED) != 0) << c.name << " cell " << i << "," << j;
        const bool bit = std::find(c.corner_bits.begin(), c.corner_bits.end(), std::make_pair(i, j)) !=
                         c.corner_bits.end();
        // Corner bits are compared only in cells that are not expected to be culled, because once
        // a cell is culled its corner bits make no difference to the case.
        if (!want) {
          EXPECT_EQ(bit, (g.Cell(i, j)->flags & AF_MESH_CELL_CORNERS) != 0) << c.name << " " << i << "," << j;
        }
      }
  }
}

// A boundary vertex exactly on a grid corner touches four cells, and each gets the bit of its own
// corner at that point: the south-west cell its NE bit, the north-east cell its SW bit. One bit
// does not cull a cell, but two do.
TEST(MeshCull, VertexAtACellCornerMarksTheFourCornerBits) {
  Grid g(2);
  /* A hole touching the centre corner from the SW cell. */
  ASSERT_EQ(AF_SUCCESS, g.Add({{0.5, 0.5}, {0.3, 0.2}, {0.2, 0.3}, {0.5, 0.5}}, 1));
  AF_MeshMarkBoundaryVertexCells(g.m);
  EXPECT_TRUE(g.Cell(0, 0)->flags & AF_MESH_CELL_CORNER_NE);
  EXPECT_TRUE(g.Cell(1, 0)->flags & AF_MESH_CELL_CORNER_NW);
  EXPECT_TRUE(g.Cell(1, 1)->flags & AF_MESH_CELL_CORNER_SW);
  EXPECT_TRUE(g.Cell(0, 1)->flags & AF_MESH_CELL_CORNER_SE);
  EXPECT_FALSE(g.Cell(1, 1)->flags & AF_MESH_CELL_CULLED);
  /* A second corner bit marks the cell. */
  AF_MESH_CELL *c = g.Cell(1, 1);
  c->flags |= AF_MESH_CELL_CORNER_NE;
  AF_MeshCheckCellCorners(c);
  EXPECT_TRUE(c->flags & AF_MESH_CELL_CULLED);
  AF_MESH_CELL *around[3];
  // Lists the other three cells at the corner, counter-clockwise from the given one: for the NE
  // corner of the south-west cell these are south-east, north-east and north-west.
  AF_MeshCellsAroundCorner(g.Cell(0, 0), AF_MESH_NE, around);
  EXPECT_EQ(g.Cell(1, 0), around[0]);
  EXPECT_EQ(g.Cell(1, 1), around[1]);
  EXPECT_EQ(g.Cell(0, 1), around[2]);
}

TEST(MeshCull, CrossingsOfALine) {
  Grid g(4);
  /* A hole whose top runs along the line v = 0.5 through three vertices. */
  ASSERT_EQ(AF_SUCCESS, g.Add({{0.2, 0.3}, {0.2, 0.5}, {0.3, 0.5}, {0.4, 0.5}, {0.4, 0.3}, {0.2, 0.3}}, 1));
  AF_MESH_CROSSING_LIST list;
  // The list must start out zeroed. Each call replaces the previous result but may reuse the
  // buffer, which the caller frees at the end.
  memset(&list, 0, sizeof list);
  // The second argument picks the line: 1 is a line of constant v with crossings given by u, and 0
  // is a line of constant u with crossings given by v.
  ASSERT_EQ(0, AF_MeshLineCrossings(g.m, 1, 0.5, &list));
  ASSERT_EQ(3, list.count);
  for (int i = 0; i < 3; i++) EXPECT_DOUBLE_EQ(0.2 + 0.1 * i, list.crossing[i].param);
  EXPECT_EQ(AF_CROSSING_ALONG, list.crossing[1].kind);
  EXPECT_EQ(list.crossing[1].kind, list.crossing[0].kind); /* the run shares one classification */
  ASSERT_EQ(0, AF_MeshLineCrossings(g.m, 1, 0.4, &list));
  ASSERT_EQ(2, list.count);
  // IN and OUT are seen by a sweep towards increasing parameter: at u = 0.2 it leaves the kept
  // region for the hole, and at u = 0.4 it comes back.
  EXPECT_EQ(AF_CROSSING_OUT, list.crossing[0].kind); /* going up on the left side of the hole */
  EXPECT_EQ(AF_CROSSING_IN, list.crossing[1].kind);
  EXPECT_EQ(AF_CROSSING_SEGMENT, list.crossing[0].quadrants & AF_CROSSING_SEGMENT);
  // One crossing falls inside the bottom edge at v = 0.3, while the other falls on the hole vertex
  // (0.3, 0.5).
  ASSERT_EQ(0, AF_MeshLineCrossings(g.m, 0, 0.3, &list)); /* the vertical line u = 0.3 */
  ASSERT_EQ(2, list.count);
  EXPECT_EQ(0.3, list.crossing[0].param);
  EXPECT_EQ(0.5, list.crossing[1].param);
  free(list.crossing);
}

// Crossings sort by parameter first, and the mark only settles ties. The segment rows give the
// position across the line (c) and along it (o) at both ends. The first goes from c = 1 to c = -1
// while o runs from 0 to 2, so it meets the line halfway, at 1. Going down is IN and going up is
// OUT. A slanted segment sets one low bit, and one at right angles sets both for its direction: 9
// = 1 | 8 down, 6 = 2 | 4 up.
TEST(MeshCull, CrossingOrderAndRules) {
  AF_MESH_CROSSING a = {0.5, 1, 1, 0}, b = {0.5, 0, 0, 0}, c = {0.25, 1, 0, 0};
  EXPECT_GT(AF_CompareCrossings(&a, &b), 0); /* unmarked first */
  EXPECT_LT(AF_CompareCrossings(&c, &b), 0);
  EXPECT_EQ(0, AF_CompareCrossings(&a, &a));
  struct Seg {
    double c0, o0, c1, o1;
    int kind, quadrants;
    double param;
  } segs[] = {
      {1, 0, -1, 2, AF_CROSSING_IN, 0x10 | 1, 1},  {1, 2, -1, 0, AF_CROSSING_IN, 0x10 | 8, 1},
      {1, 1, -1, 1, AF_CROSSING_IN, 0x10 | 9, 1},  {-1, 0, 1, 2, AF_CROSSING_OUT, 0x10 | 2, 1},
      {-1, 2, 1, 0, AF_CROSSING_OUT, 0x10 | 4, 1}, {-1, 1, 1, 1, AF_CROSSING_OUT, 0x10 | 6, 1},
  };
  for (const Seg &s : segs) {
    AF_MESH_CROSSING x;
    AF_SegmentLineCrossing(0, s.c0, s.o0, s.c1, s.o1, &x);
    EXPECT_EQ(s.kind, x.kind);
    EXPECT_EQ(s.quadrants, x.quadrants);
    EXPECT_EQ(s.param, x.param);
    EXPECT_EQ(0, x.marked);
  }
  // The neighbours before (a) and after (b) a vertex lying on the line at the origin. A path that
  // merely touches the line still gets a kind, which depends on the way it turns.
  struct Vtx {
    double xa, ya, xb, yb;
    int kind, quadrants;
  } vertices[] = {
      {-1, 1, 1, -1, AF_CROSSING_IN, 1},     /* passing down from upper left */
      {1, 1, -1, -1, AF_CROSSING_IN, 8},     /* passing down from upper right */
      {1, -1, -1, 1, AF_CROSSING_OUT, 4},    /* passing up to the left */
      {-1, 0, 1, 0, AF_CROSSING_ALONG, 3},    /* along the line eastwards */
      {1, 0, -1, 0, AF_CROSSING_ALONG, 12},   /* along the line westwards */
      {-1, 1, 1, 1, AF_CROSSING_OUT, 0},      /* touching from above, turning left */
      {1, 1, -1, 1, AF_CROSSING_IN, 12},     /* touching from above, turning right */
  };
  for (const Vtx &v : vertices) {
    AF_MESH_CROSSING x;
    AF_VertexLineCrossing(0, 0, v.xa, v.ya, v.xb, v.yb, &x);
    EXPECT_EQ(v.kind, x.kind) << v.xa << " " << v.ya << " " << v.xb << " " << v.yb;
    EXPECT_EQ(v.quadrants, x.quadrants) << v.xa << " " << v.ya << " " << v.xb << " " << v.yb;
  }
}

TEST(MeshCull, SecondCallChangesNothing) {
  Grid g(4);
  ASSERT_EQ(AF_SUCCESS, g.Add({{0.3, 0.3}, {0.3, 0.6}, {0.6, 0.6}, {0.6, 0.3}, {0.3, 0.3}}, 1));
  AF_CullMesh(g.m);
  std::vector<int> flags;
  for (AF_MESH_CELL *c : Leaves(g.m)) flags.push_back(c->flags);
  // Clearing the culled marks makes the second call observable. If it did the marking again the
  // flags would return, so finding them still clear shows that it left the cells alone.
  for (AF_MESH_CELL *c : Leaves(g.m)) c->flags &= ~AF_MESH_CELL_CULLED;
  AF_CullMesh(g.m);
  int k = 0;
  for (AF_MESH_CELL *c : Leaves(g.m)) EXPECT_EQ(flags[k++] & ~AF_MESH_CELL_CULLED, c->flags);
}

TEST(MeshFaces, CellsWithoutBoundariesGetQuadsAndFans) {
  Grid g(3);
  AF_MeshSplitCell(g.m, g.Cell(2, 1)); /* east neighbour of cell (1, 1) */
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(g.m));
  int quads = 0, triangles = 0, at_mid = 0;
  // The midpoint of the split cell's west side, at (2/3, 1/2), which is also a point on the east
  // side of cell (1, 1).
  const int mid = g.Cell(2, 1)->child[AF_MESH_NW]->corner[AF_MESH_SW];
  for (int f = 1; f < g.m->face_count; f++) {
    const AF_MESH_FACE &face = g.m->face[f];
    // A fourth edge index of 0 marks a triangle.
    if (face.edge[3]) {
      quads++;
      continue;
    }
    triangles++;
    for (int k = 0; k < 3; k++) at_mid += FaceCorner(g.m, face, k) == mid;
  }
  /* Cell (1,1) and the cells above and below it meet the split cell's
   * midpoints: cell (1,1) gets three triangles around its east midpoint. */
  /* Three cells meet the split cell's midpoints, three triangles each. */
  EXPECT_EQ(3 * 3, triangles);
  // Of 9 cells, the split one is replaced by its 4 children and its 3 neighbours become triangles,
  // which leaves 9 quads. The fourth side of the split cell is the domain border, so there is no
  // neighbour there.
  EXPECT_EQ(9 - 1 - 3 + 4, quads);
  EXPECT_GE(at_mid, 3);
  EXPECT_NEAR(1.0, g.Area(), 1e-12);
  /* Finishing again adds nothing. */
  const int faces = g.m->face_count;
  EXPECT_EQ(AF_SUCCESS, AF_FinishMesh(g.m));
  EXPECT_EQ(faces, g.m->face_count);
}

// Both remaining sides of the triangle already exist as edges, so the fill has to take up bc and
// ca and record the new face on them. Side 0 is the left of a to b, where c lies, so the face runs
// a, b, c.
TEST(MeshFaces, FrontThatClosesInOneTriangleNeedsNoSearch) {
  Grid g(1);
  const int a = g.Vertex(0.2, 0.2), b = g.Vertex(0.6, 0.2), c = g.Vertex(0.4, 0.5);
  const int ab = AF_MeshAddEdge(g.m, a, b), bc = AF_MeshAddEdge(g.m, b, c), ca = AF_MeshAddEdge(g.m, c, a);
  // Indexed by vertex, so it must be sized after the three vertices have been added. A value of -1
  // puts a vertex on the front.
  std::vector<int> marks(g.m->vtx_count, 0);
  marks[a] = marks[b] = marks[c] = -1;
  const int f = AF_FillEdgeSide(g.m, marks.data(), ab, 0);
  ASSERT_GT(f, 0);
  EXPECT_EQ(a, FaceCorner(g.m, g.m->face[f], 0));
  EXPECT_EQ(b, FaceCorner(g.m, g.m->face[f], 1));
  EXPECT_EQ(c, FaceCorner(g.m, g.m->face[f], 2));
  EXPECT_EQ(f, g.m->edge[bc].face[0]);
  EXPECT_EQ(f, g.m->edge[ca].face[0]);
  /* The outer sides are still open, so the vertices stay on the front. */
  EXPECT_EQ(-3, marks[a] + marks[b] + marks[c]);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FillEdgeSide(g.m, marks.data(), ab, 2));
  EXPECT_EQ("ILLEGAL INPUT: (!(!ei || flip < 0 || flip > 1)) failed", cap.Last());
}

TEST(MeshClean, CompactsOnceAndKeepsTheFaces) {
  // The release callback is a lambda without captures, so it can only count through a variable
  // with static storage. The count is reset for each case.
  static int released;
  struct Case {
    const char *name;
    bool hole;
  } cases[] = {{"no boundary", false}, {"a hole", true}};
  for (const Case &c : cases) {
    released = 0;
    Bicubic s;
    Params p(s, 4, 4);
    p.p.height_tol = 5e-3;
    p.p.free_user_data = [](void *) { released++; };
    AF_MESH *m = nullptr;
    ASSERT_EQ(0, AF_MeshSurface(&p.p, &m));
    int tagged = 0;
    if (c.hole) {
      /* A vertex outside the trim with a tag survives; one without goes. */
      double P[3], N[3];
      s.Eval(0.5, 0.5, P, N);
      tagged = AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), 0, 0.5, 0.5, nullptr);
      m->vtx[tagged].tag = 7;
      std::vector<int> vi;
      for (int k = 0; k <= 40; k++) {
        // The negative angle makes the circle clockwise, as a hole needs. The last step reuses the
        // first vertex index, because a second vertex at the same place would leave the loop open.
        const double a = -2 * kPi * (k % 40) / 40;
        const double u = 0.5 + 0.3 * cos(a), v = 0.5 + 0.3 * sin(a);
        if (k == 40) {
          vi.push_back(vi[0]);
          break;
        }
        s.Eval(u, v, P, N);
        vi.push_back(AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), AF_MeshAddNormal(m, N), u, v, nullptr));
      }
      ASSERT_EQ(AF_SUCCESS, AF_AddMeshTrimBoundary(m, 1, (int)vi.size(), vi.data(), nullptr));
    }
    ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(m));
    // Cleaning renumbers vertices, so faces are remembered by parameter and point. The later
    // comparison is exact and in order: values must be copied unchanged and the faces must keep
    // their sequence and corners.
    std::vector<std::array<std::array<double, 5>, 3>> before;
    for (const auto &t : Triangles(m)) {
      std::array<std::array<double, 5>, 3> tri;
      for (int k = 0; k < 3; k++) tri[k] = {m->vtx[t[k]].u, m->vtx[t[k]].v, Pt(m, t[k])[0], Pt(m, t[k])[1], Pt(m, t[k])[2]};
      before.push_back(tri);
    }
    const int vertices = m->vtx_count;
    ASSERT_EQ(0, AF_CleanMesh(&m)) << c.name;
    // Cleaning already releases the user data, so the destroy call further down must leave the
    // count at 1.
    EXPECT_EQ(1, released) << c.name;
    EXPECT_EQ(1, m->leaf_count);
    EXPECT_EQ(1, m->grid_count[0]);
    if (c.hole)
      EXPECT_LT(m->vtx_count, vertices) << c.name;
    else
      EXPECT_EQ(vertices, m->vtx_count) << c.name;
    /* The faces are the same, by parameter and point. */
    const auto tris = Triangles(m);
    ASSERT_EQ(before.size(), tris.size());
    for (size_t i = 0; i < tris.size(); i++)
      for (int k = 0; k < 3; k++) {
        const std::array<double, 5> now = {m->vtx[tris[i][k]].u, m->vtx[tris[i][k]].v, Pt(m, tris[i][k])[0],
                                           Pt(m, tris[i][k])[1], Pt(m, tris[i][k])[2]};
        ASSERT_EQ(before[i][k], now) << c.name << " face " << i;
      }
    for (int v = 1; v < m->vtx_count; v++) {
      ASSERT_EQ(v, m->vtx[v].index);
      // Both branches of the conditional come down to the lookup result, so this requires that a
      // search by parameter finds vertex v itself. It would fail if two remaining vertices shared
      // a parameter.
      ASSERT_EQ(v, AF_MeshFindVertexAtParam(m, m->vtx[v].u, m->vtx[v].v) == v ? v : AF_MeshFindVertexAtParam(m, m->vtx[v].u, m->vtx[v].v));
    }
    if (c.hole) {
      bool kept = false;
      for (int v = 1; v < m->vtx_count; v++) kept |= m->vtx[v].tag == 7;
      EXPECT_TRUE(kept);
      // Boundaries must refer to the new, smaller vertex numbers.
      for (int b = 1; b < m->bnd_count; b++)
        for (int k = 0; k < m->bnd[b].count; k++) ASSERT_LT(m->bnd[b].vertex[k], m->vtx_count);
    }
    /* Cleaning again changes nothing; destroying releases nothing more. */
    const int count = m->vtx_count;
    EXPECT_EQ(0, AF_CleanMesh(&m));
    EXPECT_EQ(count, m->vtx_count);
    AF_DestroyMesh(&m);
    EXPECT_EQ(1, released) << c.name;
  }
  EXPECT_EQ(-1, AF_CleanMesh(nullptr));
}

// The lambda runs the whole trimming sequence under a given allocation budget and returns the
// first negative result, or a non-negative one on success. The mesh itself is built before the
// budget applies, so only the trimming steps can run short.
TEST(MeshPipeline, EveryFailedAllocationInTrimmingLeavesADestroyableMesh) {
  EXPECT_TRUE(SucceedsOnceAllocationsSuffice(3000, 3, [](long budget) {
    Bicubic s;
    Params p(s, 3, 3);
    p.p.height_tol = 1e-2;
    AF_MESH *m = nullptr;
    EXPECT_EQ(0, AF_MeshSurface(&p.p, &m));
    int r = 0;
    {
      // The limit ends with this block, so the checks and the destroy call below run without it.
      AllocBudget limit(budget);
      std::vector<int> vi;
      for (int k = 0; k < 30 && r >= 0; k++) {
        const double a = -2 * kPi * k / 30, u = 0.5 + 0.2 * cos(a), v = 0.5 + 0.2 * sin(a);
        double P[3], N[3];
        s.Eval(u, v, P, N);
        const int pt = AF_MeshAddPoint(m, P), nr = AF_MeshAddNormal(m, N);
        // Carries on the first error code among point, normal and vertex, and does not pass a
        // negative index to the vertex call.
        r = pt < 0 ? pt : nr < 0 ? nr : AF_MeshAddParamVertex(m, pt, nr, u, v, nullptr);
        vi.push_back(r);
      }
      if (r >= 0) {
        vi.push_back(vi[0]);
        r = AF_AddMeshTrimBoundary(m, 1, (int)vi.size(), vi.data(), nullptr);
      }
      if (r >= 0) r = AF_FinishMesh(m);
      if (r >= 0) r = AF_CleanMesh(&m);
    }
    if (r >= 0) {
      EXPECT_GT(m->face_count, 10);
    }
    // Runs after failures as well, when the mesh may have been left partway through any of the
    // steps above.
    AF_DestroyMesh(&m);
    return r;
  }));
}

// In the second case diagonal 0-2 has squared length 5 against 10 for 1-3, and in the third case
// it is the other way round. Equal lengths go to 0-2. The order of the triangles and their first
// corners are checked too.
TEST(PolygonTriangulation, ConvexQuadsSplitAlongTheShorterDiagonal) {
  struct Case {
    double P[4][3];
    int tri[2][3];
  } cases[] = {
      {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}}, /* equal diagonals */
      {{{0, 0, 0}, {3, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}}, /* 0-2 shorter */
      {{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {1, 3, 0}}}, /* 1-3 shorter */
  };
  for (const Case &c : cases) {
    int tri[6];
    ASSERT_EQ(0, AF_TriangulatePolygon(4, 3, &c.P[0][0], 3, tri));
    for (int i = 0; i < 6; i++) EXPECT_EQ(c.tri[i / 3][i % 3], tri[i]);
  }
}

// The 2 by 2 square loses a notch of area 1, so the signed area is -3. The notch tip (1, 1) is a
// reflex corner that an ear must not cover. Each triangle must be negative, since the total alone
// could hide a flipped one.
TEST(PolygonTriangulation, ClockwisePolygonKeepsItsWinding) {
  const double P[5][2] = {{0, 0}, {0, 2}, {1, 1}, {2, 2}, {2, 0}}; /* clockwise, notched */
  int tri[9];
  ASSERT_EQ(0, AF_TriangulatePolygonIndices(5, 2, &P[0][0], 3, tri));
  double total = 0;
  for (int t = 0; t < 3; t++) {
    const double *a = P[tri[3 * t]], *b = P[tri[3 * t + 1]], *c = P[tri[3 * t + 2]];
    const double area = 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
    EXPECT_LT(area, 0) << t;
    total += area;
  }
  EXPECT_NEAR(-3.0, total, 1e-12);
}

// The corners are mapped linearly into a tilted plane, so a triangulation that tiles the flat
// polygon also tiles the tilted one, and areas can be checked in flat coordinates. The fixed seed
// makes each run use the same polygons.
TEST(PolygonTriangulation, SimplePolygonsAreTiledExactly) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> U(0, 1);
  for (int trial = 0; trial < 60; trial++) {
    /* A star-shaped polygon in a tilted plane, radii varying wildly. */
    const int n = 3 + trial % 40;
    std::vector<double> P;
    std::vector<std::pair<double, double>> flat;
    for (int k = 0; k < n; k++) {
      const double a = 2 * kPi * k / n, r = 0.2 + U(rng);
      const double x = r * cos(a), y = r * sin(a);
      flat.push_back({x, y});
      P.insert(P.end(), {x, y * 0.6, y * 0.8 + 0.1 * x});
    }
    std::vector<int> tri(3 * (n - 2));
    ASSERT_EQ(0, AF_TriangulatePolygon(n, 3, P.data(), 3, tri.data())) << trial;
    // Repeats the first corner for the area function; the indices 0 to n - 1 used below stay
    // valid.
    flat.push_back(flat[0]);
    const double area = PolygonArea(flat);
    double sum = 0, sum_abs = 0;
    for (int t = 0; t < n - 2; t++) {
      const auto &a = flat[tri[3 * t]], &b = flat[tri[3 * t + 1]], &c = flat[tri[3 * t + 2]];
      const double x = 0.5 * ((b.first - a.first) * (c.second - a.second) - (c.first - a.first) * (b.second - a.second));
      sum += x;
      sum_abs += fabs(x);
    }
    EXPECT_NEAR(area, sum, 1e-12) << trial;
    // Signed areas alone could cancel out: a flipped triangle offset by an overlap still gives the
    // right sum. The absolute sum would then be too large.
    EXPECT_NEAR(area, sum_abs, 1e-12) << trial << ": triangles overlap or fold";
  }
}

// Five collinear points have no proper triangle and give -1. Three points succeed even when
// collinear, because there is nothing to choose and the answer is simply 0, 1, 2. Too few points
// or a triangle stride below 3 is refused, with the failed condition in the message.
TEST(PolygonTriangulation, DegenerateAndBadInput) {
  MessageCapture cap;
  const double line[5][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  int tri[9];
  EXPECT_EQ(-1, AF_TriangulatePolygon(5, 3, &line[0][0], 3, tri));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TriangulatePolygon(2, 3, &line[0][0], 3, tri));
  EXPECT_EQ("ILLEGAL INPUT: (point_count >= 3 && P && point_stride >= 3) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TriangulatePolygon(4, 3, &line[0][0], 2, tri));
  EXPECT_EQ("ILLEGAL INPUT: (tri_stride >= 3 && triangle) failed", cap.Last());
  EXPECT_EQ(0, AF_TriangulatePolygon(3, 3, &line[0][0], 3, tri));
  EXPECT_EQ(0, tri[0]);
  EXPECT_EQ(2, tri[2]);
}
