// Tests of the adaptive surface mesher: the grid and its evaluation,
// collapsed sides and seams, refinement passes and limits, the balanced
// split and the default split test.
#include <gtest/gtest.h>

#include "af_test_util.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

// Nonzero asks for a split, so with this callback only the pass or cell limit ends the refinement.
int AlwaysSplit(void *, AF_MESH *, AF_MESH_CELL *) { return 1; }

// The destructor frees the mesh even when a failed ASSERT returns from the test early.
struct Mesh {
  AF_MESH *m = nullptr;
  ~Mesh() { AF_DestroyMesh(&m); }
};

double CellSizeU(const AF_MESH *m, const AF_MESH_CELL *c) {
  return m->vtx[c->corner[AF_MESH_SE]].u - m->vtx[c->corner[AF_MESH_SW]].u;
}

/* Leaves that share a side differ by at most one level: every leaf's side
 * is covered by at most two leaves across it. */
void ExpectBalanced(AF_MESH *m) {
  for (AF_MESH_CELL *c : Leaves(m)) {
    const AF_MESH_VERTEX &sw = m->vtx[c->corner[AF_MESH_SW]], &ne = m->vtx[c->corner[AF_MESH_NE]];
    const double du = ne.u - sw.u, dv = ne.v - sw.v;
    /* Probe just outside the middle of each side at a quarter of the side. */
    const double probes[4][2] = {{ne.u + du * 1e-3, sw.v + dv * 0.25},
                                 {sw.u + du * 0.25, ne.v + dv * 1e-3},
                                 {sw.u - du * 1e-3, sw.v + dv * 0.25},
                                 {sw.u + du * 0.25, sw.v - dv * 1e-3}};
    // A quarter along the side avoids the midpoint, where two finer leaves would meet. One probe
    // per side suffices: a much finer leaf in the other half is caught by its own probe back into
    // this one.
    for (const auto &p : probes) {
      // Probes beyond the domain have no leaf to compare with, so a closed seam is not checked
      // here.
      if (p[0] <= m->grid[0][0] || p[0] >= m->grid[0][m->grid_count[0]] ||
          p[1] <= m->grid[1][0] || p[1] >= m->grid[1][m->grid_count[1]])
        continue;
      AF_MESH_CELL *other = nullptr;
      AF_MeshFindCell(p[0], p[1], m, &other, nullptr);
      // A split halves both directions, so on an even grid the u width alone shows the level: the
      // ratio is 1 at the same level, 0.5 or 2 one level apart, and 0.25 or 4 two levels apart.
      // The bounds leave room for rounding.
      const double ratio = CellSizeU(m, other) / du;
      EXPECT_TRUE(ratio > 0.49 && ratio < 2.01) << "leaf at (" << sw.u << "," << sw.v << ") size " << du
                                                << " next to size " << CellSizeU(m, other);
    }
  }
}

/* Splits the leaves whose rectangle holds (0.3, 0.3) down to 1/256. */
int SplitTowardPoint(void *, AF_MESH *m, AF_MESH_CELL *c) {
  const AF_MESH_VERTEX &sw = m->vtx[c->corner[AF_MESH_SW]], &ne = m->vtx[c->corner[AF_MESH_NE]];
  // The size test is strict, so a leaf of exactly 1/256 is kept. As 0.3 is no multiple of a power
  // of two, it never falls on a leaf's side and each level has just one leaf to split.
  return sw.u <= 0.3 && 0.3 <= ne.u && sw.v <= 0.3 && 0.3 <= ne.v && ne.u - sw.u > 1.0 / 256;
}

}  // namespace

TEST(MeshSurface, UniformGridIsEvaluatedExactly) {
  Bicubic s;
  Params p(s, 3, 4);
  p.p.pass_limit = 1;
  p.p.height_tol = 1e-9; /* would split everything if refinement ran */
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  AF_MESH *m = mesh.m;
  EXPECT_EQ(12, m->leaf_count);
  EXPECT_EQ(0, m->split_count);
  // Slot 0 is reserved, then come 4 by 5 grid vertices for 3 by 4 cells.
  EXPECT_EQ(1 + 4 * 5, m->vtx_count);
  EXPECT_GE(m->vtx_capacity, 2 * 4 * 5 + 2);
  for (int i = 0; i <= 3; i++)
    for (int j = 0; j <= 4; j++) {
      // Vertices are numbered with v running fastest, five to each u line: the last one, i = 3 and
      // j = 4, gets 1 + 15 + 4 = 20.
      const int vi = 1 + i * 5 + j;
      ASSERT_EQ(p.gu[i], m->vtx[vi].u);
      ASSERT_EQ(p.gv[j], m->vtx[vi].v);
      double P[3], N[3];
      s.Eval(p.gu[i], p.gv[j], P, N);
      // Comparing bytes demands that the evaluator's output is stored unchanged, without any
      // rounding or scaling.
      EXPECT_EQ(0, memcmp(P, Pt(m, vi), sizeof P));
      EXPECT_EQ(0, memcmp(N, m->nrm + 3 * m->vtx[vi].normal, sizeof N));
    }
  EXPECT_EQ(m->rows[2][3].corner[AF_MESH_NE], 1 + 3 * 5 + 4);
  EXPECT_EQ(m->rows[0][0].neighbour[AF_MESH_E], &m->rows[1][0]);
  // An open border has no neighbour, whereas a closed direction wraps round.
  EXPECT_EQ(nullptr, m->rows[0][0].neighbour[AF_MESH_W]);
}

TEST(MeshSurface, PassLimitBoundsTheDepthAndCellLimitActsBetweenPasses) {
  struct Case {
    const char *name;
    int nu, pass_limit, cell_limit;
    // The grid counts as the first pass, so six passes give five levels and 4^5 = 1024 leaves from
    // one cell. The cell limit does not interrupt a pass: with limit 10, four cells still become
    // 16 before refinement stops, and with limit 20 the 16 go on to 64.
    int leaves, max_depth;
  } cases[] = {
      {"six passes: five levels", 1, 6, 0, 1024, 5},
      {"default limit is six", 1, 0, 0, 1024, 5},
      {"three passes", 2, 3, 0, 4 * 16, 2},
      {"cell limit reached in the first pass", 2, 6, 10, 16, 1},
      {"cell limit reached in the second pass", 2, 6, 20, 64, 2},
      {"one pass: the grid", 2, 1, 0, 4, 0},
  };
  for (const Case &c : cases) {
    Plane s;
    Params p(s, c.nu, c.nu);
    p.p.pass_limit = c.pass_limit;
    p.p.cell_limit = c.cell_limit;
    p.p.subdivide = AlwaysSplit;
    Mesh mesh;
    ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m)) << c.name;
    EXPECT_EQ(c.leaves, mesh.m->leaf_count) << c.name;
    // split_count grows by the leaves gained, three for each split cell, not by one: from 1 to
    // 1024 leaves it ends at 1023.
    EXPECT_EQ(c.leaves - c.nu * c.nu, mesh.m->split_count) << c.name;
    int depth = 0;
    for (AF_MESH_CELL *leaf : Leaves(mesh.m)) depth = std::max(depth, Depth(leaf));
    EXPECT_EQ(c.max_depth, depth) << c.name;
    EXPECT_EQ(c.leaves, (int)Leaves(mesh.m).size()) << c.name;
  }
}

TEST(MeshSurface, FlatRectangleNeedsNoSplit) {
  Plane s;
  s.sx = 3;
  Params p(s, 3, 2);
  p.p.cos_tol = 0.999;
  p.p.rel_height_tol = 0.01;
  p.p.height_tol = 1e-6;
  p.p.length_tol = 10;
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++)
      EXPECT_EQ(0, AF_MeshSurfaceRefine(nullptr, mesh.m, &mesh.m->rows[i][j]));
  EXPECT_EQ(6, mesh.m->leaf_count);
}

/* Surfaces that trip one test each of the default split rule. */
struct Skewed : Surface {
  // The value selects the shape and is also the code the split rule should return for it; 0 leaves
  // the surface flat.
  int which;
  explicit Skewed(int w) : which(w) {}
  void Eval(double u, double v, double P[3], double N[3]) const override {
    N[0] = N[1] = 0;
    N[2] = 1;
    P[0] = u;
    P[1] = v;
    P[2] = 0;
    switch (which) {
      case 1: /* normals turn by 90 degrees across a cell */
        // Positions stay flat, so only the normals can trigger the rule: across the single cell
        // their cosine falls to 0, below the tolerance of 0.9.
        N[0] = sin(u * kPi / 2);
        N[2] = cos(u * kPi / 2);
        break;
      case 2: /* the north side of cell (0, 0) folds back over it */
        // At v = 0.5 x runs from 1 down to 0 while the south side runs from 0 up to 1, so the two
        // opposite sides point against each other.
        if (v == 0.5) P[0] = 1 - u;
        break;
      case 4: /* the east side collapses onto one place, two points */
        // At u = 1 the factor is zero, so every v lands on (1, 0, 0), although the vertices keep
        // separate points.
        P[1] = v * (1 - u);
        break;
      case 5: /* the midpoint of every u side lies at 20 percent */
        // The exponent is chosen so that 0.5 maps to 0.2 while 0 and 1 stay put: the side is still
        // straight, but its middle parameter is far from its middle.
        P[0] = pow(u, log(0.2) / log(0.5));
        break;
      case 6: /* a bump in the middle of the south side */
        // At u = 0.5 on the south side the surface rises 0.3 above the chord, against a height
        // tolerance of 0.01. The last factor brings the bump down to zero at v = 0.5, so the north
        // side is straight.
        P[2] = 0.3 * sin(kPi * u) * (1 - 2 * v);
        break;
      case 7: /* a saddle: straight sides, twisted middle */
        // Over cell (0, 0) the only raised corner is NE, at 0.5. The middles of the two diagonals
        // then lie at 0.25 and 0 while the surface passes at 0.125, although no side deviates.
        P[2] = u * v;
        break;
    }
  }
};

TEST(MeshSurface, DefaultSplitTestNamesTheRuleThatFired) {
  struct Case {
    const char *name;
    int surface;
    int expect;
  } cases[] = {
      {"flat", 0, 0},  {"normals turn", 1, 1}, {"fold", 2, 2},  {"zero side on a grid cell", 4, 4},
      {"midpoint off centre", 5, 5}, {"deviation", 6, 6}, {"twist", 7, 7},
  };
  for (const Case &c : cases) {
    Skewed s(c.surface);
    /* Two cells in v, so that the east side of cell (0, 0) is not made of two
     * domain corners (those would share one point). */
    Params p(s, 1, 2);
    // One pass keeps the cell an unsplit leaf, so the direct call below sees the grid cell and
    // returns the first rule that fires.
    p.p.pass_limit = 1;
    p.p.cos_tol = 0.9;
    p.p.height_tol = 0.01;
    Mesh mesh;
    ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m)) << c.name;
    EXPECT_EQ(c.expect, AF_MeshSurfaceRefine(nullptr, mesh.m, &mesh.m->rows[0][0])) << c.name;
  }
}

TEST(MeshSurface, ZeroLengthSideBelowTheGridDoesNotSplit) {
  Skewed s(4);
  Params p(s, 1, 1);
  p.p.pass_limit = 1;
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  // The NE child still has the zero-length east side, but it is one level below the grid, where
  // that rule no longer applies. Otherwise cells at a pole would be split at every pass.
  AF_MeshSplitCell(mesh.m, &mesh.m->rows[0][0]);
  EXPECT_EQ(0, AF_MeshSurfaceRefine(nullptr, mesh.m, mesh.m->rows[0][0].child[AF_MESH_NE]));
}

TEST(MeshSurface, RefinementTowardAPointStaysBalanced) {
  Plane s;
  Params p(s, 2, 2);
  // Going from cells of 1/2 to 1/256 takes seven levels; twelve passes allow eleven, so the
  // callback and not the limit ends the refinement.
  p.p.pass_limit = 12;
  p.p.subdivide = SplitTowardPoint;
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  AF_MESH_CELL *c = nullptr;
  AF_MeshFindCell(0.3, 0.3, mesh.m, &c, nullptr);
  // Exact equality works because the halved sizes are powers of two.
  EXPECT_EQ(1.0 / 256, CellSizeU(mesh.m, c));
  ExpectBalanced(mesh.m);
  EXPECT_EQ((int)Leaves(mesh.m).size(), mesh.m->leaf_count);
  /* Split midpoints lie on the surface. */
  for (int i = 1; i < mesh.m->vtx_count; i++) {
    double P[3], N[3];
    s.Eval(mesh.m->vtx[i].u, mesh.m->vtx[i].v, P, N);
    ASSERT_EQ(0, memcmp(P, Pt(mesh.m, i), sizeof P));
  }
}

TEST(MeshSurface, ClosedSeamSharesPointsAndNormalsAndStaysInStep) {
  // Closed value 1 shares the points across the seam, value 2 the normals as well.
  for (int closed : {1, 2}) {
    Torus s;
    Params p(s, 4, 3);
    p.p.closed[0] = closed;
    p.p.pass_limit = 8;
    /* Refine only near the west side, so the seam balancing must act. */
    p.p.subdivide = [](void *, AF_MESH *m, AF_MESH_CELL *c) {
      return (int)(m->vtx[c->corner[AF_MESH_SW]].u == 0 && m->vtx[c->corner[AF_MESH_SW]].v == 0 &&
                   Depth(c) < 4);
    };
    Mesh mesh;
    ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
    AF_MESH *m = mesh.m;
    for (int j = 0; j < 3; j++) {
      const AF_MESH_CELL &east = m->rows[3][j], &west = m->rows[0][j];
      EXPECT_EQ(&west, east.neighbour[AF_MESH_E]);
      EXPECT_EQ(&east, west.neighbour[AF_MESH_W]);
      // The two borders keep their own vertices, since their u values differ, and only the point
      // indices coincide.
      EXPECT_EQ(m->vtx[west.corner[AF_MESH_SW]].point, m->vtx[east.corner[AF_MESH_SE]].point);
      EXPECT_EQ(m->vtx[west.corner[AF_MESH_NW]].point, m->vtx[east.corner[AF_MESH_NE]].point);
      EXPECT_EQ(closed == 2, m->vtx[west.corner[AF_MESH_SW]].normal == m->vtx[east.corner[AF_MESH_SE]].normal);
    }
    /* Every vertex on the east border shares its point with the vertex at the
     * same v on the west border. */
    std::map<double, int> west_points, east_points;
    for (int i = 1; i < m->vtx_count; i++) {
      if (m->vtx[i].u == 0) west_points[m->vtx[i].v] = m->vtx[i].point;
      if (m->vtx[i].u == 2 * kPi) east_points[m->vtx[i].v] = m->vtx[i].point;
    }
    // Three rows put four vertices on the border, so more than four proves that splits reached the
    // seam and the comparison below tests more than the grid.
    EXPECT_GT(west_points.size(), 4u);
    // The maps compare keys as well as point indices, so a midpoint made on one border but missing
    // on the other fails too. The v values must match exactly.
    EXPECT_EQ(west_points, east_points) << "closed " << closed;
    ExpectBalanced(m);
  }
}

TEST(MeshSurface, ClosedDirectionWithOneCellGetsTwo) {
  Torus s;
  Params p(s, 1, 1);
  p.p.closed[0] = p.p.closed[1] = 2;
  p.p.pass_limit = 1;
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  // With one cell a closed direction would make the cell its own neighbour. The interval 0 to 2 pi
  // is therefore halved at pi, and the second cell's east neighbour is the first.
  EXPECT_EQ(2, mesh.m->grid_count[0]);
  EXPECT_EQ(2, mesh.m->grid_count[1]);
  EXPECT_EQ(kPi, mesh.m->grid[0][1]);
  EXPECT_EQ(&mesh.m->rows[0][0], mesh.m->rows[1][0].neighbour[AF_MESH_E]);
}

TEST(MeshSurface, CollapsedSidesShareOnePoint) {
  Sphere s;
  Params p(s, 4, 3);
  p.SeamAndPoles();
  p.p.cos_tol = 0.95;
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  AF_MESH *m = mesh.m;
  EXPECT_EQ(m->rows[0][2].corner[AF_MESH_NE], m->side_vertex[AF_MESH_N]);
  EXPECT_EQ(m->rows[0][0].corner[AF_MESH_SW], m->side_vertex[AF_MESH_S]);
  // A side that has not collapsed has vertex 0 here. Indices are not negative, so a zero sum means
  // that both are 0.
  EXPECT_EQ(0, m->side_vertex[AF_MESH_E] + m->side_vertex[AF_MESH_W]);
  EXPECT_GT(m->split_count, 0);
  const int north = m->vtx[m->side_vertex[AF_MESH_N]].point;
  const int south = m->vtx[m->side_vertex[AF_MESH_S]].point;
  int on_north = 0;
  for (int i = 1; i < m->vtx_count; i++) {
    if (m->vtx[i].v == s.v1) {
      EXPECT_EQ(north, m->vtx[i].point);
      on_north++;
    }
    if (m->vtx[i].v == s.v0) {
      EXPECT_EQ(south, m->vtx[i].point);
    }
  }
  // Four columns give five vertices along the pole, so more than five shows that midpoints made by
  // refinement took the shared point too.
  EXPECT_GT(on_north, 5);
}

TEST(MeshSurface, NearlyEqualDomainCornersShareOnePoint) {
  struct Pinched : Surface {
    void Eval(double u, double v, double P[3], double N[3]) const override {
      /* The west side shrinks to a point at v = 1 up to rounding noise. */
      P[0] = u;
      P[1] = v;
      P[2] = 0;
      // At v = 1 every u maps to x = 1, except that u = 0 is off by 1e-13. The NW and NE domain
      // corners thus differ only by noise and must be merged.
      if (v == 1) P[0] = 1 + (u == 0 ? 1e-13 : 0);
      N[0] = N[1] = 0;
      N[2] = 1;
    }
  } s;
  Params p(s, 2, 2);
  p.p.pass_limit = 1;
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  const int ne = mesh.m->rows[1][1].corner[AF_MESH_NE], nw = mesh.m->rows[0][1].corner[AF_MESH_NW];
  EXPECT_EQ(mesh.m->vtx[ne].point, mesh.m->vtx[nw].point);
  const int sw = mesh.m->rows[0][0].corner[AF_MESH_SW];
  // The SW corner is far away, so the merge must not take in every corner.
  EXPECT_NE(mesh.m->vtx[nw].point, mesh.m->vtx[sw].point);
}

TEST(MeshSurface, CancelEndsRefinementButReturnsTheMesh) {
  Plane s;
  Params p(s, 2, 2);
  static int asked;
  asked = 0;
  // The third question is answered with -1, which cancels, while the two before it ask for a
  // split.
  p.p.subdivide = [](void *, AF_MESH *, AF_MESH_CELL *) { return ++asked == 3 ? -1 : 1; };
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  ASSERT_NE(nullptr, mesh.m);
  EXPECT_EQ(3, asked);
  // Two splits were granted, and each replaces one leaf by four, so three are added per split: 4 +
  // 6 = 10. The cell that was being asked about stays whole and is marked final.
  EXPECT_EQ(4 + 2 * 3, mesh.m->leaf_count);
  EXPECT_TRUE(mesh.m->rows[1][0].flags & AF_MESH_CELL_FINAL);
}

TEST(MeshSurface, NoCleanMarksTheMeshCleaned) {
  Plane s;
  Params p(s, 1, 1);
  p.p.no_clean = 1;
  Mesh mesh;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &mesh.m));
  EXPECT_EQ(1, mesh.m->cleaned);
  EXPECT_EQ(0, mesh.m->finished);
}

TEST(MeshSurface, BadInputIsRefused) {
  MessageCapture cap;
  Plane s;
  // The pointer starts as a non-null value that is no mesh, so the later null checks prove that a
  // refused call overwrites it. It must never be destroyed.
  AF_MESH *m = reinterpret_cast<AF_MESH *>(&s);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshSurface(nullptr, &m));
  Params p(s, 2, 2);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshSurface(&p.p, nullptr));
  // The input counts grid values, not cells: one value spans no cell, and the 3 restored below
  // stands for two cells.
  p.p.grid_count[1] = 1;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshSurface(&p.p, &m));
  EXPECT_EQ(nullptr, m);
  p.p.grid_count[1] = 3;
  // Equal neighbouring values make a cell of zero width, so the grid must rise strictly.
  p.gv[1] = p.gv[2];
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshSurface(&p.p, &m));
  p.gv[1] = 0.5;
  p.p.evaluate = nullptr;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshSurface(&p.p, &m));
  EXPECT_EQ(nullptr, m);
}

TEST(MeshSurface, EveryFailedAllocationIsReportedAndLeavesNothingBehind) {
  static int released;
  Sphere s;
  Params p(s, 8, 6);
  p.SeamAndPoles();
  p.p.cos_tol = 0.97;
  p.p.free_user_data = [](void *) { released++; };
  EXPECT_TRUE(SucceedsOnceAllocationsSuffice(400, 1, [&](long budget) {
    released = 0;
    AF_MESH *m = nullptr;
    int r;
    {
      // The inner block ends the budget before the checks and the destroy run, so they are not
      // starved of memory themselves.
      AllocBudget limit(budget);
      r = AF_MeshSurface(&p.p, &m);
    }
    if (r == 0) {
      // The successful run must have refined, otherwise the failing budgets would never have
      // reached the allocations made while splitting.
      EXPECT_GT(m->split_count, 0);
      AF_DestroyMesh(&m);
      EXPECT_EQ(1, released);
    } else {
      EXPECT_EQ(nullptr, m);
      EXPECT_EQ(0, released); /* the caller keeps its data */
    }
    return r;
  }));
}
