// Tests of the mesh record and its operations: index 0 reserved, edges and
// faces, quad diagonals, flipping, the leaf walk, point location, release of
// the user data, growth and the clock.
#include <gtest/gtest.h>

#include "af_test_util.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

/* A bare record for the element operations that need no grid. */
struct BareMesh {
  // The zeroed block is the empty mesh that the add functions grow from. It must come from the
  // heap, because the destructor hands it to AF_DestroyMesh, which also runs when an ASSERT leaves
  // the test early.
  AF_MESH *m = static_cast<AF_MESH *>(calloc(1, sizeof(AF_MESH)));
  ~BareMesh() { AF_DestroyMesh(&m); }
  // The point is stored first because the vertex keeps its index. The result is the vertex index;
  // it equals the point index only while both are added in pairs. Normal index 0 means the vertex
  // has none.
  int Vertex(double u, double v, double x, double y, double z) {
    const double P[3] = {x, y, z};
    return AF_MeshAddVertex(m, AF_MeshAddPoint(m, P), 0, u, v);
  }
};

// With the default pass limit of 1 the mesh stays the plain grid of nu by nv cells, so tests can
// split chosen cells by hand. The caller owns the result and must destroy it; the Params are gone
// by then.
AF_MESH *GridMesh(const Surface &s, int nu, int nv, int pass_limit = 1) {
  Params p(s, nu, nv);
  p.p.pass_limit = pass_limit;
  AF_MESH *m = nullptr;
  EXPECT_EQ(0, AF_MeshSurface(&p.p, &m));
  return m;
}

}  // namespace

TEST(MeshRecord, FirstElementsGetIndexOneAndNormalZeroStaysZero) {
  BareMesh b;
  const double N[3] = {0, 0, 1};
  // Normals lie three doubles apart, so index 1 fills nrm[3] to nrm[5] and the reserved normal 0
  // stays zero.
  EXPECT_EQ(1, AF_MeshAddNormal(b.m, N));
  EXPECT_EQ(0.0, b.m->nrm[0]);
  EXPECT_EQ(0.0, b.m->nrm[1]);
  EXPECT_EQ(0.0, b.m->nrm[2]);
  EXPECT_EQ(1, b.Vertex(0, 0, 0, 0, 0));
  EXPECT_EQ(1, b.m->vtx[1].point);
  EXPECT_EQ(2, b.Vertex(1, 0, 1, 0, 0));
  EXPECT_EQ(1, AF_MeshAddEdge(b.m, 1, 2));
  EXPECT_EQ(1, b.m->edge[1].index);

  Plane plane;
  AF_MESH *m = GridMesh(plane, 2, 2);
  const int vi[4] = {AF_MeshAddParamVertex(m, 0, 0, 0.2, 0.2, nullptr),
                     AF_MeshAddParamVertex(m, 0, 0, 0.4, 0.2, nullptr),
                     AF_MeshAddParamVertex(m, 0, 0, 0.3, 0.4, nullptr), 0};
  // The loop is closed by repeating its first vertex, so a triangle is passed as four entries.
  const int loop[4] = {vi[0], vi[1], vi[2], vi[0]};
  EXPECT_EQ(AF_SUCCESS, AF_AddMeshBoundary(m, 1, 0, 4, loop, nullptr));
  // The count includes the reserved slot 0, so one boundary makes it 2 and the boundary itself
  // sits at index 1.
  EXPECT_EQ(2, m->bnd_count);
  EXPECT_EQ(1, m->bnd[1].index);
  AF_DestroyMesh(&m);
  EXPECT_EQ(nullptr, m);
}

TEST(MeshRecord, FindEdgeIsDirectedAndUnlinkReportsMissingLinks) {
  BareMesh b;
  const int a = b.Vertex(0, 0, 0, 0, 0), c = b.Vertex(1, 0, 1, 0, 0), d = b.Vertex(0, 1, 0, 1, 0);
  const int e = AF_MeshAddEdge(b.m, a, c);
  AF_MeshAddEdge(b.m, d, a);
  EXPECT_EQ(e, AF_MeshFindEdge(b.m, a, c));
  EXPECT_EQ(0, AF_MeshFindEdge(b.m, c, a));
  // Vertex d is on neither end of e, so the call returns -1 and must leave the link to c in place
  // for the next call to remove.
  EXPECT_EQ(-1, AF_MeshUnlinkEdgeVertex(b.m, e, d));
  EXPECT_EQ(0, AF_MeshUnlinkEdgeVertex(b.m, e, c));
  // Unlinking clears both directions, the edge's end and the vertex's incoming list. The start
  // link to a remains, yet the search no longer matches a to c.
  EXPECT_EQ(0, b.m->edge[e].end);
  EXPECT_EQ(0, b.m->vtx[c].first_in);
  EXPECT_EQ(0, AF_MeshFindEdge(b.m, a, c));
}

TEST(MeshRecord, LinkCheckQuotesItsCondition) {
  MessageCapture cap;
  BareMesh b;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshLinkEdgeVertex(b.m, 0, 0, 1));
  // The message embeds the source text of the guard, so rewording that condition in Mesh.cpp means
  // changing this string too.
  EXPECT_EQ("ILLEGAL INPUT: (!(!pMesh || ei < 1 || vi < 1)) failed", cap.Last());
  EXPECT_EQ("Mesh.cpp", BaseName(cap.messages().back().file));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshLinkEdgeVertex(nullptr, 1, 0, 1));
}

TEST(MeshRecord, FaceWithoutPointAddsNothing) {
  BareMesh b;
  const int a = b.Vertex(0, 0, 0, 0, 0), c = b.Vertex(1, 0, 1, 0, 0);
  // Point index 0 marks a vertex that has parameters but no position.
  const int d = AF_MeshAddVertex(b.m, 0, 0, 0, 1); /* not evaluated yet */
  const int e0 = AF_MeshAddEdge(b.m, a, c), e1 = AF_MeshAddEdge(b.m, c, d),
            e2 = AF_MeshAddEdge(b.m, d, a);
  EXPECT_EQ(0, AF_MeshAddFace(b.m, e0, e1, e2, 0, 0, 0, 0, 0));
  // The refusal has to come before any edge is touched, otherwise edges would record a use by a
  // face that does not exist.
  for (int e : {e0, e1, e2}) EXPECT_EQ(0u, b.m->edge[e].flags);
  // Both outcomes are allowed: no face array at all, or one that holds just the reserved slot 0.
  EXPECT_TRUE(b.m->face == nullptr || b.m->face_count <= 1);
}

TEST(MeshRecord, TriangleRecordsItsEdgesSidesAndKind) {
  BareMesh b;
  const int a = b.Vertex(0, 0, 0, 0, 0), c = b.Vertex(1, 0, 1, 0, 0), d = b.Vertex(0, 1, 0, 1, 0);
  const int e0 = AF_MeshAddEdge(b.m, a, c), e1 = AF_MeshAddEdge(b.m, c, d),
            e2 = AF_MeshAddEdge(b.m, a, d); /* walked backwards */
  // The last four arguments tell, edge by edge, whether the face walks it backwards. Edge e2 runs
  // a to d but the loop needs d to a, hence the 1 in the third place.
  const int f = AF_MeshAddFace(b.m, e0, e1, e2, 0, 0, 0, 1, 0);
  ASSERT_EQ(1, f);
  const AF_MESH_FACE &face = b.m->face[f];
  // 0x4 is bit 2, set because edge slot 2 is reversed. The kind is 1 for a triangle; quads get 2
  // or 3 according to their diagonal.
  EXPECT_EQ(0x4u | AF_MESH_FACE_TRIANGLE_FIELD | (1u << AF_MESH_FACE_KIND_SHIFT), face.flags);
  EXPECT_EQ(f, b.m->edge[e0].face[0]);
  // A face that walks an edge forwards is filed in face[0], one that walks it backwards in
  // face[1].
  EXPECT_EQ(f, b.m->edge[e2].face[1]);
  EXPECT_EQ(1u, (b.m->edge[e2].flags >> AF_MESH_EDGE_USE_SHIFT) & AF_MESH_EDGE_USE_MASK);
  EXPECT_EQ(a, FaceCorner(b.m, face, 0));
  EXPECT_EQ(c, FaceCorner(b.m, face, 1));
  EXPECT_EQ(d, FaceCorner(b.m, face, 2));
}

TEST(MeshRecord, QuadDiagonalTakesTheShorterAndC0C2OnTies) {
  struct Case {
    const char *name;
    double P[4][3];
    bool shared_point; /* corners 1 and 2 use one point */
    // Kind 2 cuts from corner 0 to corner 2, kind 3 from corner 1 to corner 3. In the second case
    // c0-c2 measures sqrt(8) and c1-c3 sqrt(2), so 3 is expected. In the last case c1-c3 is also
    // shorter, sqrt(2) against sqrt(5), but the shared point forces 2.
    int kind;
  } cases[] = {
      {"square: equal diagonals", {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}, false, 2},
      {"c0-c2 longer", {{2, 2, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}, false, 3},
      {"c1-c3 longer", {{1, 1, 0}, {-1, 2, 0}, {0, 0, 0}, {2, -1, 0}}, false, 2},
      {"two corners on one point", {{2, 2, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}}, true, 2},
  };
  for (const Case &c : cases) {
    BareMesh b;
    int v[4];
    for (int k = 0; k < 4; k++) v[k] = b.Vertex(k, 0, c.P[k][0], c.P[k][1], c.P[k][2]);
    // The two corners already have equal coordinates; giving them the same point index as well is
    // what makes this a shared point.
    if (c.shared_point) b.m->vtx[v[2]].point = b.m->vtx[v[1]].point;
    int e[4];
    for (int k = 0; k < 4; k++) e[k] = AF_MeshAddEdge(b.m, v[k], v[(k + 1) % 4]);
    const int f = AF_MeshAddFace(b.m, e[0], e[1], e[2], e[3], 0, 0, 0, 0);
    ASSERT_EQ(1, f) << c.name;
    EXPECT_EQ((unsigned)c.kind, (b.m->face[f].flags >> AF_MESH_FACE_KIND_SHIFT) & 3) << c.name;
    EXPECT_EQ(0u, b.m->face[f].flags & AF_MESH_FACE_TRIANGLE_FIELD) << c.name;
  }
}

TEST(MeshRecord, FlipReversesEveryFaceAndTwiceRestoresIt) {
  BareMesh b;
  int v[5];
  for (int k = 0; k < 4; k++) v[k] = b.Vertex(k % 3, k / 2, k, k * k, 0);
  v[4] = b.Vertex(5, 5, 1, 7, 2);
  const int e[6] = {AF_MeshAddEdge(b.m, v[0], v[1]), AF_MeshAddEdge(b.m, v[1], v[2]),
                    AF_MeshAddEdge(b.m, v[3], v[2]), AF_MeshAddEdge(b.m, v[3], v[0]),
                    AF_MeshAddEdge(b.m, v[2], v[4]), AF_MeshAddEdge(b.m, v[4], v[1])};
  // Edge e[2] runs from v[3] to v[2], against the loop, so its reversal flag is set. The triangle
  // below walks all three of its edges backwards, v[2], v[1], v[4], and shares e[1] with the quad
  // from the other side.
  AF_MeshAddFace(b.m, e[0], e[1], e[2], e[3], 0, 0, 1, 0);
  AF_MeshAddFace(b.m, e[1], e[5], e[4], 0, 1, 1, 1, 0);
  const double N[3] = {0.6, 0, 0.8};
  AF_MeshAddNormal(b.m, N);
  // Only corner 1 of the quad gets a normal, so the test can see it move to corner 3 when the
  // cycle turns round.
  b.m->face[1].normal[1] = 1;
  // A copy is needed because the flip edits the faces in place. Slot 0 is left out, so before[i]
  // matches face[i + 1].
  std::vector<AF_MESH_FACE> before(b.m->face + 1, b.m->face + b.m->face_count);
  std::vector<std::vector<int>> corners;
  for (const AF_MESH_FACE &f : before) {
    std::vector<int> c;
    for (int k = 0; k < (f.edge[3] ? 4 : 3); k++) c.push_back(FaceCorner(b.m, f, k));
    corners.push_back(c);
  }
  EXPECT_EQ(0, AF_FlipMesh(b.m));
  for (size_t i = 0; i < before.size(); i++) {
    const AF_MESH_FACE &f = b.m->face[i + 1];
    const int n = (int)corners[i].size();
    EXPECT_TRUE(f.flags & AF_MESH_FACE_FLIPPED);
    /* The corner cycle runs the other way round and corner 0 stays. */
    for (int k = 0; k < n; k++) EXPECT_EQ(corners[i][(n - k) % n], FaceCorner(b.m, f, k));
    // Turning the cycle swaps corners 1 and 3 and keeps 0 and 2, so each diagonal still joins the
    // same pair and the kind must not change.
    EXPECT_EQ(before[i].flags & (3u << AF_MESH_FACE_KIND_SHIFT), f.flags & (3u << AF_MESH_FACE_KIND_SHIFT));
  }
  EXPECT_EQ(1, b.m->face[1].normal[3]);
  EXPECT_EQ(-0.8, b.m->nrm[5]);
  AF_FlipMesh(b.m);
  // The comparison covers the whole struct, so the second flip must also clear the flipped bit and
  // put edges and normals back in their first slots.
  for (size_t i = 0; i < before.size(); i++)
    EXPECT_EQ(0, memcmp(&before[i], &b.m->face[i + 1], sizeof(AF_MESH_FACE)));
  EXPECT_EQ(0.8, b.m->nrm[5]);
}

TEST(MeshRecord, ElementArraysGrowWithoutLosingData) {
  BareMesh b;
  // The parameters and coordinates are all derived from i, so an element lost or moved by a
  // reallocation shows up as a wrong value.
  for (int i = 1; i <= 5000; i++) ASSERT_EQ(i, b.Vertex(i, -i, i, 2 * i, 3 * i));
  for (int i = 1; i <= 5000; i += 997) {
    EXPECT_EQ(i, b.m->vtx[i].index);
    EXPECT_EQ(-i, b.m->vtx[i].v);
    EXPECT_EQ(3.0 * i, Pt(b.m, i)[2]);
  }
  // 5000 vertices need 5001 slots, as slot 0 is reserved.
  EXPECT_GE(b.m->vtx_capacity, 5001);
}

TEST(MeshRecord, ForEachCellStopsAtTheFirstNonzeroResult) {
  Plane plane;
  AF_MESH *m = GridMesh(plane, 2, 2);
  // The mesh now has seven leaves, three grid cells and four children, so a walk that ignored the
  // callback's result would see more than three.
  AF_MeshSplitCell(m, &m->rows[0][0]);
  struct Walk {
    std::vector<AF_MESH_CELL *> seen;
  } walk;
  // A lambda without captures converts to a plain function pointer, so its state travels through
  // the void pointer instead.
  const int r = AF_MeshForEachCell(m, &walk, [](AF_MESH *, AF_MESH_CELL *c, void *arg) {
    auto *w = static_cast<Walk *>(arg);
    w->seen.push_back(c);
    return w->seen.size() == 3 ? 5 : 0;
  });
  EXPECT_EQ(5, r);
  ASSERT_EQ(3u, walk.seen.size());
  /* Depth first, children NE, NW, SW. */
  EXPECT_EQ(m->rows[0][0].child[AF_MESH_NE], walk.seen[0]);
  EXPECT_EQ(m->rows[0][0].child[AF_MESH_SW], walk.seen[2]);
  AF_DestroyMesh(&m);
}

TEST(MeshRecord, HangingVerticesAreTheMidpointsOfSplitNeighbours) {
  Plane plane;
  AF_MESH *m = GridMesh(plane, 2, 2);
  AF_MeshSplitCell(m, &m->rows[1][0]); /* east neighbour of cell (0,0) */
  int mid[4];
  // Cell (0, 0) ends at u = 0.5 and its split neighbour has a vertex halfway up that side, at v =
  // 0.25. The return value counts such vertices.
  EXPECT_EQ(1, AF_MeshCellHangingVertices(&m->rows[0][0], mid));
  ASSERT_NE(0, mid[AF_MESH_E]);
  EXPECT_EQ(0.5, m->vtx[mid[AF_MESH_E]].u);
  EXPECT_EQ(0.25, m->vtx[mid[AF_MESH_E]].v);
  EXPECT_EQ(0, mid[AF_MESH_N] + mid[AF_MESH_W] + mid[AF_MESH_S]);
  AF_DestroyMesh(&m);
}

TEST(MeshRecord, FindCellOnCentreLinesAndSharedSides) {
  Plane plane;
  AF_MESH *m = GridMesh(plane, 2, 2);
  AF_MeshSplitCell(m, &m->rows[0][0]);
  struct Case {
    const char *name;
    double u, v;
    AF_MESH_CELL *expect;
    // Bits 1 and 2 say that u or v lies on a side of the found cell, bits 4 and 8 that it lies on
    // a centre line of a split cell. Hence 12 at the centre (0.25, 0.25) and 3 at the domain
    // corner; a clamped point sets none.
    int flags;
  } cases[] = {
      {"inside the SW child", 0.1, 0.1, m->rows[0][0].child[AF_MESH_SW], 0},
      {"on both centre lines", 0.25, 0.25, m->rows[0][0].child[AF_MESH_NE], 12},
      {"on the vertical centre line", 0.25, 0.1, m->rows[0][0].child[AF_MESH_SE], 4},
      {"shared side, finer west cell", 0.5, 0.1, m->rows[0][0].child[AF_MESH_SE], 1},
      {"shared side, finer west cell, upper half", 0.5, 0.3, m->rows[0][0].child[AF_MESH_NE], 1},
      {"coarse cell", 0.7, 0.2, &m->rows[1][0], 0},
      {"domain corner", 1.0, 1.0, &m->rows[1][1], 3},
      {"outside clamps to the border cell", 1.5, -0.5, &m->rows[1][0], 0},
  };
  for (const Case &c : cases) {
    AF_MESH_CELL *cell = nullptr;
    // Starting at -1 proves that a result of 0 was really written.
    int flags = -1;
    EXPECT_EQ(AF_SUCCESS, AF_MeshFindCell(c.u, c.v, m, &cell, &flags)) << c.name;
    EXPECT_EQ(c.expect, cell) << c.name;
    EXPECT_EQ(c.flags, flags) << c.name;
    /* The hint of a wrong cell changes nothing. */
    AF_MESH_CELL *hint = m->rows[1][1].child[0] ? m->rows[1][1].child[0] : &m->rows[1][1];
    // The cell pointer is both hint and result: the search may start there but must end in the
    // same leaf. The flags output may be null, the cell output may not.
    AF_MeshFindCell(c.u, c.v, m, &hint, nullptr);
    EXPECT_EQ(c.expect, hint) << c.name;
  }
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MeshFindCell(0.1, 0.1, m, nullptr, nullptr));
  AF_DestroyMesh(&m);
}

TEST(MeshRecord, ParamVerticesAreFiledClampedAndFoundAgain) {
  Plane plane;
  AF_MESH *m = GridMesh(plane, 2, 2);
  const int a = AF_MeshAddParamVertex(m, 0, 0, 0.3, 0.6, nullptr);
  // The point (0.3, 0.6) falls in column 0, row 1, and the new vertex heads that leaf's list of
  // extras.
  EXPECT_EQ(a, m->rows[0][1].extra);
  EXPECT_EQ(a, AF_MeshFindVertexAtParam(m, 0.3, 0.6));
  EXPECT_EQ(0, AF_MeshFindVertexAtParam(m, 0.3, 0.61));
  /* A corner is found as well. */
  EXPECT_EQ(m->rows[1][1].corner[AF_MESH_SW], AF_MeshFindVertexAtParam(m, 0.5, 0.5));
  /* Given a leaf that does not hold it, the vertex is clamped into it. */
  const int b = AF_MeshAddParamVertex(m, 0, 0, 0.9, 0.2, &m->rows[0][0]);
  EXPECT_EQ(0.5, m->vtx[b].u);
  EXPECT_EQ(0.2, m->vtx[b].v);
  /* Splitting moves extras to the children and reuses one on the centre. */
  const int c = AF_MeshAddParamVertex(m, 0, 0, 0.25, 0.75, nullptr);
  // The cell spans 0 to 0.5 in u and 0.5 to 1 in v, so c lies exactly on its centre and becomes
  // the corner the children share. Vertex a at (0.3, 0.6) belongs to the SE child.
  AF_MeshSplitCell(m, &m->rows[0][1]);
  EXPECT_EQ(c, m->rows[0][1].child[AF_MESH_NE]->corner[AF_MESH_SW]);
  EXPECT_EQ(a, m->rows[0][1].child[AF_MESH_SE]->extra);
  EXPECT_EQ(0, m->rows[0][1].extra);
  EXPECT_NE(0, m->vtx[c].point);
  AF_DestroyMesh(&m);
}

TEST(MeshRecord, UserDataIsReleasedOnceOnDestroy) {
  // The counter is static so that the captureless callback can reach it, and it is reset because a
  // repeated run in one process would keep the old value.
  static int released;
  released = 0;
  Plane plane;
  Params p(plane, 1, 1);
  p.p.free_user_data = [](void *) { released++; };
  AF_MESH *m = nullptr;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &m));
  AF_DestroyMesh(&m);
  EXPECT_EQ(1, released);
  // The first destroy set m to null, so this call and the one with a null argument must do
  // nothing.
  AF_DestroyMesh(&m);
  AF_DestroyMesh(nullptr);
  EXPECT_EQ(1, released);
}

TEST(MeshRecord, ElapsedSecondsTwiceInARowIsNearZero) {
  // This result is dropped because it depends on what ran before; only the interval between the
  // two calls is tested.
  AF_ElapsedSeconds();
  const double t = AF_ElapsedSeconds();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 0.05);
}

TEST(MeshRecord, DomainOfEachDirection) {
  Torus torus;
  AF_MESH *m = GridMesh(torus, 4, 3);
  double a = 0, b = 0;
  EXPECT_EQ(0, AF_GetMeshDomain(m, 1, &a, &b));
  EXPECT_EQ(0.0, a);
  EXPECT_EQ(2 * kPi, b);
  // Either bound may be left out by passing null. Only directions 0 and 1 exist, so 2 is refused
  // below.
  EXPECT_EQ(0, AF_GetMeshDomain(m, 0, nullptr, &b));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetMeshDomain(m, 2, &a, &b));
  AF_DestroyMesh(&m);
}
