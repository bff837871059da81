// The mesh, spotlight and point classes with the application started as
// zt_main starts it: edges and normals, transforms, edit points, older
// chunks, the spotlight's cone and hotspot, the point's screen square,
// annotations and duplicates, and the selection and delete commands over
// them.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/dib.h"
#include "display/input.h"
#include "display/palette.h"
#include "display/objects.h"
#include "display/transform_selected.h"
#include "display/view.h"
#include "document/layer.h"
#include "document/undo.h"
#include "shell/command.h"
#include "viewport_fixture.h"

namespace {

// A mesh of the given points and faces (copied to heap arrays).
ObjectHeader *MakeMesh(const std::vector<double> &p, const std::vector<int32_t> &f,
                       const std::vector<double> &normals = {}) {
  // Points are flat triples and faces are flat groups of four indices, where a triangle repeats
  // its third index. An empty point list passes a null array with a count of 0, which one test
  // uses to see the mesh refused. The heap arrays are not freed here, since they are handed to
  // CreateMeshObject.
  double *pp = p.empty() ? nullptr : (double *)malloc(p.size() * sizeof(double));
  int32_t *ff = (int32_t *)malloc(f.size() * sizeof(int32_t));
  if (pp) memcpy(pp, p.data(), p.size() * sizeof(double));
  memcpy(ff, f.data(), f.size() * sizeof(int32_t));
  double *nn = nullptr;
  if (!normals.empty()) {
    nn = (double *)malloc(normals.size() * sizeof(double));
    memcpy(nn, normals.data(), normals.size() * sizeof(double));
  }
  // Twelve coordinates make 4 points and eight indices make 2 faces. Normals, when given, need
  // three values for each point.
  return CreateMeshObject((int32_t)p.size() / 3, (int32_t)f.size() / 4, pp, nullptr, nn, ff);
}

// Each pair keeps its direction, so (2, 0) and (0, 2) differ. A set loses the listed order and
// hides an exact repeat; the test of the edge order compares vectors for that reason.
std::set<std::pair<int, int>> EdgesOf(const MeshObject *m) {
  std::set<std::pair<int, int>> s;
  for (int e = 0; e < m->edgeCount; e++) s.insert({m->edges[2 * e], m->edges[2 * e + 1]});
  return s;
}

// A quarter turn about z.
void QuarterTurn(const double *in, double *out, void *) {
  // Both inputs are read before anything is written, so in and out may be the same array. (1, 0)
  // turns to (0, 1), and (1, 1) to (-1, 1).
  const double x = in[0], y = in[1];
  out[0] = -y, out[1] = x, out[2] = in[2];
}
// The mirror x -> -x.
void MirrorX(const double *in, double *out, void *) {
  out[0] = -in[0], out[1] = in[1], out[2] = in[2];
}

// The unit square in z = 0, counter-clockwise seen from +z, so the face 0, 1, 2, 3 has the normal
// (0, 0, 1).
const std::vector<double> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

}  // namespace

class ObjectsTest : public ViewportTest {
 protected:
  // The tests read FirstHeader right after this call to get the object just added, so they depend
  // on new objects going to the head of the list. A failed ASSERT leaves only this helper, not the
  // calling test.
  void Add(ObjectHeader *h) {
    ASSERT_NE(h, nullptr);
    InCommand([h] { AddObjectToDocument(h); });
  }
  int CountModel() {
    int n = 0;
    for (ObjectHeader *h = FirstHeader; h; h = h->next) n++;
    return n;
  }
};

// ---- Mesh ----

TEST_F(ObjectsTest, TheClassesRegisterInTheirOrderWithTheirNames) {
  EXPECT_EQ(FindObjectClass("mesh"), MeshObjectClassId);
  EXPECT_EQ(FindObjectClass("Spotlight"), SpotlightObjectClassId);
  EXPECT_EQ(FindObjectClass("Point"), PointObjectClassId);
  EXPECT_LT(MeshObjectClassId, AgObjectClassId);
  EXPECT_LT(AgObjectClassId, SpotlightObjectClassId);
  EXPECT_LT(SpotlightObjectClassId, PointObjectClassId);
}

TEST_F(ObjectsTest, UniqueEdgesListASharedEdgeOnceAndATriangleThrice) {
  // The second case has six sides but five edges: face 0 ends with 2 -> 0, so the side 0 -> 2 of
  // face 1 is dropped and the edge keeps the direction met first, (2, 0). A lone triangle gives
  // three edges, without a zero-length one from its repeated index.
  struct Case {
    std::vector<int32_t> faces;
    std::set<std::pair<int, int>> edges;
  } cases[] = {
      {{0, 1, 2, 2}, {{0, 1}, {1, 2}, {2, 0}}},
      {{0, 1, 2, 2, 0, 2, 3, 3}, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}}},
      {{0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
  };
  for (const Case &c : cases) {
    ObjectHeader *h = MakeMesh(kSquare, c.faces);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(EdgesOf(MeshOf(h)), c.edges);
    FreeHeader(h);
  }
}

// The unique edges in their listed order: every side of every face in face
// order, kept the first time its pair of ends appears in either direction,
// then ordered by the end it was met from (stable).  The display lists and
// the drawing follow this order.
TEST_F(ObjectsTest, UniqueEdgesAreListedByFirstEndInFaceOrder) {
  // A linear congruential generator with a fixed seed, so a failing round fails again in the same
  // way on the next run. The product wraps in 32 bits, and the shift drops the low bits, which
  // repeat soonest in such a generator.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (int32_t)((seed >> 8) % range);
  };
  for (int round = 0; round < 40; round++) {
    // There are 3 to 14 points and 1 to 60 faces, so the larger rounds run over the same pairs of
    // points many times, in both directions.
    const int32_t n = 3 + next(12), faces = 1 + next(60);
    std::vector<double> p(3 * (size_t)n, 0.0);
    for (int32_t i = 0; i < n; i++) p[3 * i] = i, p[3 * i + 1] = i * i;
    std::vector<int32_t> f;
    for (int32_t i = 0; i < faces; i++) {
      // The corners are drawn independently and may coincide, so sides such as (5, 5) occur too.
      // They are not filtered out, and the mesh has to list them like the others.
      const int32_t a = next(n), b = next(n), c = next(n);
      const int32_t d = next(3) == 0 ? c : next(n);  // a third are triangles
      f.insert(f.end(), {a, b, c, d});
    }
    std::vector<std::pair<int, int>> sides;
    for (int32_t i = 0; i < faces; i++) {
      const int32_t *q = &f[4 * i];
      sides.push_back({q[0], q[1]});
      sides.push_back({q[1], q[2]});
      // In a triangle q[3] equals q[2]. The side between them is skipped, and the next line then
      // gives the closing side from the third corner to the first.
      if (q[3] != q[2]) sides.push_back({q[2], q[3]});
      sides.push_back({q[3], q[0]});
    }
    std::vector<std::pair<int, int>> expected;
    std::set<std::pair<int, int>> seen;
    for (const auto &s : sides)
      if (seen.insert({std::min(s.first, s.second), std::max(s.first, s.second)}).second) expected.push_back(s);
    // Only the first end is compared, so edges that start at the same point keep the order they
    // were met in: (0, 5) met before (0, 1) stays before it. The key in seen is ordered low to
    // high, while the edge stored keeps its own direction.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::pair<int, int> &x, const std::pair<int, int> &y) { return x.first < y.first; });
    ObjectHeader *h = MakeMesh(p, f);
    ASSERT_NE(h, nullptr);
    const MeshObject *m = MeshOf(h);
    std::vector<std::pair<int, int>> got;
    for (int e = 0; e < m->edgeCount; e++) got.push_back({m->edges[2 * e], m->edges[2 * e + 1]});
    EXPECT_EQ(got, expected) << "round " << round;
    FreeHeader(h);
  }
}

TEST_F(ObjectsTest, AFaceIndexOutsideThePointsMakesNoMesh) {
  // The number after "index" is the corner counted from 1, and "max" is the point count. With 4
  // points the valid indices are 0 to 3, so 4 itself is already refused, and so is -1.
  struct Case {
    std::vector<int32_t> faces;
    const char *message;
  } cases[] = {
      {{4, 1, 2, 2}, "face index1 out of bounds: 4 max = 4"},
      {{0, 1, 2, -1}, "face index4 out of bounds: -1 max = 4"},
      {{0, 9, 2, 2}, "face index2 out of bounds: 9 max = 4"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MakeMesh(kSquare, c.faces), nullptr);
    EXPECT_TRUE(Shows(c.message)) << c.message;
  }
  // Without points even index 0 refers to nothing, and no mesh is made.
  EXPECT_EQ(MakeMesh({}, {0, 0, 0, 0}), nullptr);
}

TEST_F(ObjectsTest, ADegenerateTriangleHasNoNormalAndAddsNothingToItsCorners) {
  // Face 0 is flat in z = 0; face 1 repeats point 1.
  ObjectHeader *h = MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 1, 2, 2, 1, 3, 2, 2});
  ASSERT_NE(h, nullptr);
  MeshObject *m = MeshOf(h);
  // Points 1 and 3 coincide, so face 1 has no area and gets a zero normal instead of a division by
  // its zero length. Point 3 belongs to that face alone and stays at zero; point 0 belongs only to
  // face 0 and takes its (0, 0, 1).
  EXPECT_EQ(std::vector<double>(m->faceNormals, m->faceNormals + 6), (std::vector<double>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(std::vector<double>(m->vertexNormals + 9, m->vertexNormals + 12), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(std::vector<double>(m->vertexNormals, m->vertexNormals + 3), (std::vector<double>{0, 0, 1}));
  FreeHeader(h);
}

TEST_F(ObjectsTest, MirroringReversesFacesUnlessPointsAreShown) {
  ObjectHeader *h = MakeMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0}, {0, 1, 2, 2, 0, 1, 2, 3});
  MeshObject *m = MeshOf(h);
  EXPECT_EQ(MeshObjectTransform(h, MirrorX, nullptr, TRANSFORM_RIGID, 1), 1);
  // The first corner stays and the others run backwards: 0, 1, 2, 3 becomes 0, 3, 2, 1. The
  // triangle 0, 1, 2, 2 becomes 0, 2, 1, 1, with the new third index repeated so that it still
  // reads as a triangle.
  EXPECT_EQ(std::vector<int32_t>(m->faces, m->faces + 8), (std::vector<int32_t>{0, 2, 1, 1, 0, 3, 2, 1}));
  // The mirrored quad still faces +z after the reversal.
  EXPECT_NEAR(m->faceNormals[5], 1.0, 1e-12);
  // With points shown only the selected ones move. The faces must then keep their order, since the
  // rest of the mesh has not been mirrored.
  m->pointsOn = 1;
  m->pointSelected[0] = 1;
  MeshObjectTransform(h, MirrorX, nullptr, TRANSFORM_RIGID, 1);
  EXPECT_EQ(std::vector<int32_t>(m->faces, m->faces + 8), (std::vector<int32_t>{0, 2, 1, 1, 0, 3, 2, 1}));
  FreeHeader(h);
}

TEST_F(ObjectsTest, PointsShownWithNothingSelectedCannotBeTransformed) {
  ObjectHeader *h = MakeMesh(kSquare, {0, 1, 2, 3});
  MeshObject *m = MeshOf(h);
  EXPECT_EQ(MeshObjectCanTransform(h, QuarterTurn, nullptr, TRANSFORM_RIGID, 0), 1);
  m->pointsOn = 1;
  EXPECT_EQ(MeshObjectCanTransform(h, QuarterTurn, nullptr, TRANSFORM_RIGID, 0), 0);
  std::vector<double> before(m->points, m->points + 12);
  // The transform returns 1 even though it moves nothing, so its result does not tell a caller
  // that there was nothing to move; MeshObjectCanTransform does.
  EXPECT_EQ(MeshObjectTransform(h, QuarterTurn, nullptr, TRANSFORM_RIGID, 0), 1);
  EXPECT_EQ(std::vector<double>(m->points, m->points + 12), before);
  // One selected point moves alone.
  m->pointSelected[2] = 1;
  EXPECT_EQ(MeshObjectCanTransform(h, QuarterTurn, nullptr, TRANSFORM_RIGID, 0), 1);
  MeshObjectTransform(h, QuarterTurn, nullptr, TRANSFORM_RIGID, 0);
  // Point 2 goes from (1, 1, 0) to (-1, 1, 0). The next check finds points 0 and 1 where they
  // were.
  EXPECT_EQ(std::vector<double>(m->points + 6, m->points + 9), (std::vector<double>{-1, 1, 0}));
  EXPECT_EQ(std::vector<double>(m->points, m->points + 6), std::vector<double>(before.begin(), before.begin() + 6));
  FreeHeader(h);
}

TEST_F(ObjectsTest, GivenNormalsTurnWithTheMeshAndComputedOnesAreRecomputed) {
  // A square tilted about x, so that its computed normal is (0, -s, c).
  const double c = cos(0.3), s = sin(0.3);
  // The first side (1, 0, 0) crossed with (0, c, s) gives (0, -s, c). It differs from (1, 0, 0),
  // so a mesh that recomputed its given normals would be caught.
  const std::vector<double> tilted = {0, 0, 0, 1, 0, 0, 1, c, s, 0, c, s};
  // Given normals that differ from the geometry: (1, 0, 0) everywhere.
  ObjectHeader *given = MakeMesh(tilted, {0, 1, 2, 3}, std::vector<double>(12, 0.0));
  MeshObject *g = MeshOf(given);
  // Passing an array at creation is what makes the normals count as given; its zeros are then
  // overwritten in place. The quarter turn must take (1, 0, 0) to (0, 1, 0).
  for (int i = 0; i < 4; i++) g->vertexNormals[3 * i] = 1;
  ObjectHeader *computed = MakeMesh(tilted, {0, 1, 2, 3});
  MeshObject *k = MeshOf(computed);
  MeshObjectTransform(given, QuarterTurn, nullptr, TRANSFORM_RIGID, 0);
  MeshObjectTransform(computed, QuarterTurn, nullptr, TRANSFORM_RIGID, 0);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(g->vertexNormals[3 * i], 0, 1e-12);
    EXPECT_NEAR(g->vertexNormals[3 * i + 1], 1, 1e-12);
    // The turned square's normal: (s, 0, c) after (x, y) -> (-y, x).
    EXPECT_NEAR(k->vertexNormals[3 * i], s, 1e-12);
    EXPECT_NEAR(k->vertexNormals[3 * i + 1], 0, 1e-12);
    EXPECT_NEAR(k->vertexNormals[3 * i + 2], c, 1e-12);
  }
  FreeHeader(given);
  FreeHeader(computed);
}

TEST_F(ObjectsTest, EditPointsSkipHiddenPointsBothWays) {
  ObjectHeader *h = MakeMesh(kSquare, {0, 1, 2, 3});
  MeshObject *m = MeshOf(h);
  m->pointsOn = 1;
  // With point 2 hidden the list holds points 0, 1 and 3, so entry 2 is point 3, at (0, 1, 0) and
  // selected.
  m->pointHidden[2] = 1;
  m->pointSelected[3] = 1;
  double *points = nullptr;
  uint8_t *flags = nullptr;
  int32_t count = 0;
  ASSERT_EQ(MeshObjectGetEditPoints(h, &points, &flags, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::vector<double>(points + 6, points + 9), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(flags[2], 1);
  // The flags go back through the same skipping: entry 0 selects point 0 and entry 2 clears point
  // 3. If the hidden point were counted, entry 2 would reach point 2 and point 3 would stay
  // selected.
  flags[0] = 1, flags[2] = 0;
  MeshObjectPutEditPoints(h, &points, &flags, &count);
  // Points and count are cleared through their addresses, so the test has nothing to free after
  // the call.
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::vector<uint8_t>(m->pointSelected, m->pointSelected + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  FreeHeader(h);
}

// The older scene chunk of a mesh: counts, points, faces.
static std::vector<uint8_t> OldMeshChunk(uint32_t n, uint32_t m, size_t extra = 0) {
  // Two 32-bit counts, low byte first, then 24 bytes a point and 16 a face. Two points and one
  // face take 8 + 48 + 16 = 72 bytes; extra adds zero bytes at the end.
  std::vector<uint8_t> b(8 + 24 * (size_t)n + 16 * (size_t)m + extra, 0);
  for (int i = 0; i < 4; i++) b[i] = (uint8_t)(n >> (8 * i)), b[4 + i] = (uint8_t)(m >> (8 * i));
  for (uint32_t i = 0; i < n; i++) {
    const double p[3] = {(double)i, 2.0 * i, 0};
    memcpy(&b[8 + 24 * i], p, sizeof p);
  }
  // The face uses only points 0 and 1, so its indices are valid from two points up.
  const uint32_t f[4] = {0, 1, 1, 1};
  for (uint32_t j = 0; j < m; j++) memcpy(&b[8 + 24 * n + 16 * j], f, sizeof f);
  return b;
}

TEST_F(ObjectsTest, AnOlderMeshChunkMustHaveItsExactSize) {
  std::vector<uint8_t> ok = OldMeshChunk(2, 1);
  EXPECT_EQ(ok.size(), 72u);
  ObjectHeader *h = MeshObjectReadChunk(nullptr, ok.data(), ok.size());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MeshOf(h)->points[3], 1.0);
  FreeHeader(h);
  // The size is passed apart from the buffer, so a short chunk can be claimed over a full one. The
  // 7 is one byte less than the two counts need, the 24 fits one face without points, and the 73
  // is one byte too many.
  struct Case {
    std::vector<uint8_t> bytes;
    size_t size;
    const char *message;
  } cases[] = {
      {OldMeshChunk(2, 1), 7, "mesh chunk is empty"},
      {OldMeshChunk(0, 1), 24, "found an empty mesh.. not parsing"},
      {OldMeshChunk(2, 1, 1), 73, "error - incorrect chunksize for a mesh entity:"},
      // 24n + 16m + 8 wraps round to 72 in 32 bits: refused.
      {OldMeshChunk(2, 1), 72, nullptr},
  };
  // Counts whose 32-bit product wraps to the size.
  uint8_t *wrap = cases[3].bytes.data();
  // Adding 16 for the face and 8 for the counts to the remaining 48 gives 72, the size passed. A
  // reader that multiplied in 32 bits would accept the chunk and then read far past its end.
  const uint32_t n = 0x20000002;  // 24 n = 3 x 2^32 + 48
  for (int i = 0; i < 4; i++) wrap[i] = (uint8_t)(n >> (8 * i));
  for (const Case &c : cases) {
    EXPECT_EQ(MeshObjectReadChunk(nullptr, c.bytes.data(), c.size), nullptr);
    if (c.message) {
      EXPECT_TRUE(Shows(c.message)) << c.message;
    }
  }
}

// ---- Spotlight ----

TEST_F(ObjectsTest, ANegativeHeightIsStoredPositiveWithTheApexOnTheGivenSide) {
  // The frame is an origin and two axes, followed by the radius and the height. The axis of the
  // cone is x cross y, here +z, so a height of -5 puts the apex at z = 3 - 5 = -2.
  ConeRecord cone = {{{1, 2, 3}, {1, 0, 0}, {0, 1, 0}}, 2.0, -5.0};
  ObjectHeader *h = NewSpotlightObject(&cone);
  SpotlightObject *s = SpotlightOf(h);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->cone.height, 5.0);
  // Turning the x axis round makes x cross y point to -z, so the positive height 5 still leads to
  // z = -2. Storing the height positive without this turn would move the apex to z = 8.
  EXPECT_EQ(s->cone.frame.xaxis[0], -1.0);
  EXPECT_EQ(s->hotspot, 0.5);
  // Every apex line ends at z = 3 - 5, on the side the cone was given.
  for (int i = SPOTLIGHT_CIRCLE_SEGMENTS; i < SPOTLIGHT_SEGMENTS; i++) EXPECT_NEAR(s->wireframe[i][1][2], -2.0, 1e-12);
  double n[3];
  VecCross(s->cone.frame.xaxis, s->cone.frame.yaxis, n);
  EXPECT_NEAR(3 + 5 * n[2], -2.0, 1e-12);
  FreeHeader(h);
}

TEST_F(ObjectsTest, ASpotlightOnlyTakesRigidTransformsAndNoPointDragPreview) {
  ConeRecord cone = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1.0, 2.0};
  ObjectHeader *h = NewSpotlightObject(&cone);
  const ObjectClass *c = HeaderClass(h);
  EXPECT_EQ(c->CanTransform(h, QuarterTurn, nullptr, TRANSFORM_DEFORM, 0), 0);
  EXPECT_EQ(c->CanTransform(h, QuarterTurn, nullptr, TRANSFORM_SHEAR, 0), 0);
  // Transform refuses the shear by itself, without relying on an earlier CanTransform, and leaves
  // the cone as it was.
  EXPECT_EQ(c->Transform(h, QuarterTurn, nullptr, TRANSFORM_SHEAR, 0), 0);
  EXPECT_EQ(SpotlightOf(h)->cone.frame.xaxis[0], 1.0);
  ASSERT_EQ(c->Transform(h, QuarterTurn, nullptr, TRANSFORM_RIGID, 0), 1);
  EXPECT_NEAR(SpotlightOf(h)->cone.frame.xaxis[1], 1.0, 1e-12);
  EXPECT_NEAR(SpotlightOf(h)->cone.height, 2.0, 1e-12);
  EXPECT_EQ(c->DynamicDraw(h, FirstViewport, nullptr, QuarterTurn, nullptr, 0, nullptr), 1);
  FreeHeader(h);
}

TEST_F(ObjectsTest, OlderSpotlightAndPointChunksMustHaveTheirSizes) {
  // Twelve doubles: nine for the frame, then the radius, the height and, at byte 88, the hotspot.
  // A chunk of 88 bytes lacks the hotspot and is refused rather than given a default. A point
  // takes three doubles, 24 bytes.
  std::vector<uint8_t> b(96, 0);
  EXPECT_EQ(SpotlightObjectReadChunk(nullptr, b.data(), 88), nullptr);
  EXPECT_TRUE(Shows("Bogus Spotlight Chunk"));
  EXPECT_EQ(PointObjectReadChunk(nullptr, b.data(), 32), nullptr);
  EXPECT_TRUE(Shows("Bogus Point Chunk!"));
  const double hot = 0.9;
  memcpy(&b[88], &hot, 8);
  ObjectHeader *s = SpotlightObjectReadChunk(nullptr, b.data(), 96);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SpotlightOf(s)->hotspot, 0.9);
  FreeHeader(s);
  ObjectHeader *p = PointObjectReadChunk(nullptr, b.data(), 24);
  ASSERT_NE(p, nullptr);
  FreeHeader(p);
}

TEST_F(ObjectsTest, SetHotspotChangesOnlyTheSelectedSpotlights) {
  ConeRecord cone = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1.0, 2.0};
  Add(NewSpotlightObject(&cone));
  // This has to be read before the second Add, which puts a new object at the head of the list.
  ObjectHeader *other = FirstHeader;
  Add(NewSpotlightObject(&cone));
  FirstHeader->flags |= HEADER_SELECTED;
  // The text is only queued here. The loop runs commands until the queue is empty, so both
  // spotlights are checked after the value has been taken.
  QueueCommandText("SetHotspot 0.8");
  while (g_CommandQueue[0]) ExecutePendingCommand();
  EXPECT_EQ(SpotlightOf(FirstHeader)->hotspot, 0.8);
  EXPECT_EQ(SpotlightOf(other)->hotspot, 0.5);
}

// ---- Point ----

TEST_F(ObjectsTest, APointOutsideEveryViewportHasAnEmptyRectangleAndIsNeverPicked) {
  const double far[3] = {1e7, 1e7, 0};
  ObjectHeader *h = NewPointHeader(far);
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    // The nines show that the zeros are really written and not left over. The call returns 1
    // although the rectangle is empty.
    double r[4] = {9, 9, 9, 9};
    EXPECT_EQ(PointObjectGetScreenRect(h, vp, r), 1);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{0, 0, 0, 0}));
    // The pick radius of 1e9 is so large that distance alone should not rule the point out.
    const double q[2] = {0, 0};
    double d = 0;
    EXPECT_EQ(HeaderClass(h)->PickAtPoint(h, vp, q, 1e9, &d), 0);
  }
  FreeHeader(h);
}

TEST_F(ObjectsTest, ADuplicatedAnnotationLosesItsAnnotation) {
  const double p[3] = {1, 2, 3};
  ObjectHeader *h = NewPointHeader(p);
  // The size of 3 counts the terminating zero of "12".
  SetUserDataValue(FindOrAddUserData(h, ANNOTATE_DOT_KEY), "12", 3);
  h->layer = 0;
  h->flags |= HEADER_SELECTED;
  ObjectHeader *d = DuplicateObject(h);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->userData, nullptr);
  EXPECT_EQ(PointOf(d)->point[2], 3.0);
  // The selected flag is copied although the user data is not. Neither object was added to the
  // document, so the test frees both.
  EXPECT_NE(d->flags & HEADER_SELECTED, 0u);
  FreeHeader(h);
  FreeHeader(d);
}

// ---- Selection and delete ----

TEST_F(ObjectsTest, SelectConnectedGrowsAQuadCornerToItsTwoNeighbours) {
  Add(MakeMesh(kSquare, {0, 1, 2, 3}));
  MeshObject *m = MeshOf(FirstHeader);
  m->pointsOn = 1;
  m->pointSelected[0] = 1;
  InCommand([] { SelectConnectedCommand(); });
  // Points 1 and 3 share a side with point 0. Point 2 lies across the diagonal and would be
  // reached only by a second run.
  EXPECT_EQ(std::vector<uint8_t>(m->pointSelected, m->pointSelected + 4), (std::vector<uint8_t>{1, 1, 0, 1}));
}

TEST_F(ObjectsTest, SelectionByClassPicksOnlyItsClassOnSelectableLayers) {
  ConeRecord cone = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1.0, 2.0};
  const double p[3] = {0, 0, 0};
  Add(NewSpotlightObject(&cone));
  ObjectHeader *light = FirstHeader;
  Add(MakeMesh(kSquare, {0, 1, 2, 3}));
  ObjectHeader *mesh = FirstHeader;
  Add(NewPointHeader(p));
  ObjectHeader *point = FirstHeader;
  Add(NewPointHeader(p));
  ObjectHeader *frozen = FirstHeader;
  const int32_t layer = AddLayer("Ice");
  // The frozen point is of the right class, so its layer is the only thing that keeps SelPoint
  // from selecting it.
  LayerAt(layer)->thawed = 0;
  frozen->layer = layer;
  InCommand([] { SelPointCommand(); });
  EXPECT_NE(point->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(frozen->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(mesh->flags & HEADER_SELECTED, 0u);
  InCommand([] { SelLightCommand(); });
  EXPECT_NE(light->flags & HEADER_SELECTED, 0u);
  InCommand([] { SelMeshCommand(); });
  EXPECT_NE(mesh->flags & HEADER_SELECTED, 0u);
}

TEST_F(ObjectsTest, DeleteAllIsUndoneByOneUndo) {
  const double p[3] = {0, 0, 0};
  Add(NewPointHeader(p));
  Add(MakeMesh(kSquare, {0, 1, 2, 3}));
  std::vector<ObjectHeader *> before;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) before.push_back(h);
  InCommand([] { DeleteAllCommand(); });
  EXPECT_EQ(CountModel(), 0);
  InCommand([] { UndoCommand(); });
  std::vector<ObjectHeader *> after;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) after.push_back(h);
  // The pointers are compared, so the undo must bring back the same objects and not copies. Sets
  // are used because the order in the list is not part of the check.
  EXPECT_EQ(std::set<ObjectHeader *>(after.begin(), after.end()), std::set<ObjectHeader *>(before.begin(), before.end()));
}

TEST_F(ObjectsTest, DeleteRemovesTheSelectionButAMeshInPointModeStays) {
  const double p[3] = {0, 0, 0};
  Add(NewPointHeader(p));
  ObjectHeader *point = FirstHeader;
  Add(MakeMesh(kSquare, {0, 1, 2, 3}));
  ObjectHeader *mesh = FirstHeader;
  point->flags |= HEADER_SELECTED;
  ObjectPointsOn(mesh);
  // The mesh has a selected point but is not selected as an object, so Delete must leave it in the
  // model while the point object goes.
  MeshOf(mesh)->pointSelected[1] = 1;
  InCommand([] { DeleteCommand(); });
  EXPECT_EQ(CountModel(), 1);
  EXPECT_EQ(FirstHeader, mesh);
}

TEST_F(ObjectsTest, HideAndShowPointsOfAMesh) {
  Add(MakeMesh(kSquare, {0, 1, 2, 3}));
  MeshObject *m = MeshOf(FirstHeader);
  ObjectPointsOn(FirstHeader);
  m->pointSelected[1] = 1;
  InCommand([] { HidePointsCommand(); });
  EXPECT_EQ(std::vector<uint8_t>(m->pointHidden, m->pointHidden + 4), (std::vector<uint8_t>{0, 1, 0, 0}));
  // Hiding also takes the point out of the selection, so no hidden point stays selected.
  EXPECT_EQ(m->pointSelected[1], 0);
  InCommand([] { ShowPointsCommand(); });
  EXPECT_EQ(std::vector<uint8_t>(m->pointHidden, m->pointHidden + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(ObjectsTest, TheConeFrameMapsItsExtentsWithIt) {
  PlaneFrame f = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  double ext[2] = {2, 3};
  // The lambda captures nothing, so it converts to the plain function pointer that the transform
  // takes.
  auto scale2 = [](const double *in, double *out, void *) {
    for (int i = 0; i < 3; i++) out[i] = 2 * in[i];
  };
  TransformConeFrame(&f, ext, scale2, nullptr, 0);
  EXPECT_EQ(f.origin[0], 2.0);
  // Both extents are lengths and double with the scale: 2 becomes 4 and 3 becomes 6.
  EXPECT_NEAR(ext[0], 4.0, 1e-12);
  EXPECT_NEAR(ext[1], 6.0, 1e-12);
  PlaneFrame g = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  double e2[2] = {2, 5};
  TransformSizedPlaneRecord(&g, e2, MirrorX, nullptr, 1);
  // The mirror takes the axes to (-1, 0, 0) and (0, 1, 0), whose cross product points to -z. After
  // the swap (0, 1, 0) cross (-1, 0, 0) is +z again. The second size stays 5, as it does not
  // change places with the axes.
  EXPECT_NEAR(e2[1], 5.0, 1e-12);
  EXPECT_NEAR(g.xaxis[1], 1.0, 1e-12);  // swapped after the mirror
  EXPECT_NEAR(g.yaxis[0], -1.0, 1e-12);
}

TEST_F(ObjectsTest, PointObjectsAreSnappedToAndCountInTheZoomWindow) {
  const double p[3] = {2, 3, 0};
  Add(NewPointHeader(p));
  Viewport *vp = Named("Top");
  ASSERT_NE(vp, nullptr);
  RedrawAllViewports();
  double s[2];
  ASSERT_EQ(WorldToScreen(p, s, vp), 1);
  // The cursor is about 2.2 pixels from the point, inside the radius of 5. The result must be the
  // exact point and not the place under the cursor.
  const double q[2] = {s[0] + 2, s[1] - 1};
  double out[3] = {0, 0, 0};
  ASSERT_EQ(SnapToPoint(q, 5.0, out, vp), 1);
  EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>(p, p + 3));
  double w[2];
  ASSERT_EQ(WorldToWindowPoint(p, w, vp), 1);
  BoundingBox box = {};
  // This rectangle reaches 3 pixels to each side of the point, so the empty box becomes valid and
  // takes the point's coordinates. The later one starts 10 pixels away and must miss it.
  const double lo[2] = {w[0] - 3, w[1] - 3}, hi[2] = {w[0] + 3, w[1] + 3};
  EXPECT_EQ(ObjectBoxInWindowRect(FirstHeader, vp, lo, hi, &box), 1);
  EXPECT_EQ(box.valid, 1);
  EXPECT_EQ(box.min[0], 2.0);
  const double away[2] = {w[0] + 10, w[1] + 10}, far[2] = {w[0] + 20, w[1] + 20};
  EXPECT_EQ(ObjectBoxInWindowRect(FirstHeader, vp, away, far, &box), 0);
}

TEST_F(ObjectsTest, ADotIsABlackCircleAsWideAsItsTextWithTheTextInWhite) {
  const double p[3] = {0, 0, 0};
  Add(NewPointHeader(p));
  SetUserDataValue(FindOrAddUserData(FirstHeader, ANNOTATE_DOT_KEY), "12", 3);
  Viewport *vp = Named("Top");
  ASSERT_NE(vp, nullptr);
  RedrawAllViewports();
  double w[2];
  ASSERT_EQ(WorldToWindowPoint(p, w, vp), 1);
  const int cx = (int)floor(w[0]), cy = (int)floor(w[1]);
  // Colours by the frame buffer's colour table: GDI and the rasteriser may
  // pick different entries of one colour.
  static struct {
    DIBHeader h;
    DIBColor colors[256];
  } info;
  InitDIBInfoHeader(&info.h, vp->width, vp->height, 8);
  SetDIBSystemColors(&info.h);
  SetDIBViewportPalette(&info.h);
  auto rgb = [](uint8_t v) {
    const DIBColor &c = info.colors[v];
    return (c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue;
  };
  // DT_CALCRECT only measures the text into the rectangle and draws nothing. The larger of its two
  // sides sets the size of the circle.
  RECT text = {0, 0, 0, 0};
  DrawTextA(vp->memoryDC, "12", 2, &text, DT_CALCRECT | DT_CENTER);
  const int s = std::max(text.right - text.left, text.bottom - text.top);
  ASSERT_GT(s, 4);
  // Black pixels must cover at least half of a circle as wide as the text, which leaves room for
  // the white digits. Outside counts black pixels beyond the margin, with 1.5 pixels allowed for
  // rounding.
  int blacks = 0, whites = 0, outside = 0;
  for (int y = cy - s; y <= cy + s; y++)
    for (int x = cx - s; x <= cx + s; x++) {
      // Rows are stored from the bottom up while y counts from the top, hence the flip.
      const int v = rgb(vp->rows[vp->height - 1 - y][x]);
      const double r = hypot(x - cx, y - cy);
      if (r > s / 2.0 + ANNOTATE_DOT_MARGIN + 1.5) outside += v == 0;
      blacks += v == 0;
      whites += v == 0xFFFFFF;
    }
  // The circle's diameter is the text's larger side plus twice the margin.
  EXPECT_GT(blacks, (int)(0.5 * M_PI * (s / 2.0) * (s / 2.0)));
  EXPECT_GT(whites, 4);
  EXPECT_EQ(outside, 0);
  // Without the dot the point is a marker, no black circle.
  FreeUserData(FirstHeader);
  RedrawAllViewports();
  // A plain marker may have some black pixels of its own, so the limit is a quarter of the earlier
  // count and not zero.
  int after = 0;
  for (int y = cy - s; y <= cy + s; y++)
    for (int x = cx - s; x <= cx + s; x++) after += rgb(vp->rows[vp->height - 1 - y][x]) == 0;
  EXPECT_LT(after, blacks / 4);
}

TEST_F(ObjectsTest, TheEdgeListNumbersSharedSidesOnceWithBothFaces) {
  // Two triangles sharing the side 0-2, the second running it 2 -> 0.
  const int32_t faces[8] = {0, 1, 2, 2, 0, 2, 3, 3};
  // The call allocates three arrays, freed below: two points for each edge, four edge numbers for
  // each face and two faces for each edge, with -1 in the slots that stay empty.
  int32_t count = 0, *edges = nullptr, *faceEdges = nullptr, *edgeFaces = nullptr;
  ASSERT_EQ(BuildMeshEdgeList(4, 2, faces, &count, &edges, &faceEdges, &edgeFaces), 1);
  // Sides from lower to higher make the edges; 3 -> 0 has no neighbour
  // running 0 -> 3 and so gets none.
  std::vector<std::pair<int, int>> list;
  for (int e = 0; e < count; e++) list.push_back({edges[2 * e], edges[2 * e + 1]});
  EXPECT_EQ(list, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}, {2, 3}}));
  // Edge (0, 2): side 2 of face 0 (2 -> 0) and side 0 of face 1 (0 -> 2).
  EXPECT_EQ(edgeFaces[2], 1);
  // The first slot of an edge holds the face that runs it from low to high, here face 1, and the
  // second the face that runs it back, face 0.
  EXPECT_EQ(edgeFaces[3], 0);
  EXPECT_EQ(faceEdges[0 * 4 + 2], 1);
  EXPECT_EQ(faceEdges[1 * 4 + 0], 1);
  EXPECT_EQ(faceEdges[0 * 4 + 3], -1);  // a triangle has three sides
  EXPECT_EQ(faceEdges[1 * 4 + 2], -1);  // face 1's side 3 -> 0
  EXPECT_EQ(edgeFaces[1], -1);           // (0, 1) borders one face
  free(edges), free(faceEdges), free(edgeFaces);
  // Every point's faces, in face order.
  int32_t f4[8];
  memcpy(f4, faces, sizeof f4);
  RenderMeshInfo info = {nullptr, f4, 4, 2, nullptr, nullptr, nullptr};
  VertexFaceList *lists = BuildVertexFaceLists(&info);
  ASSERT_NE(lists, nullptr);
  // Points 0 and 2 lie on both faces. Point 3 fills two corners of face 1, the triangle 0, 2, 3,
  // 3, and still counts that face once.
  EXPECT_EQ(lists[0].count, 2);
  EXPECT_EQ(lists[1].count, 1);
  EXPECT_EQ(lists[3].count, 1);
  EXPECT_EQ(lists[3].faces[0], 1);
  FreeVertexFaceLists(lists, 4);
}

TEST_F(ObjectsTest, MovingTwoMeshesIsOneUndoRecordOfTwoDeletedAndTwoCreated) {
  Add(MakeMesh(kSquare, {0, 1, 2, 3}));
  ObjectHeader *a = FirstHeader;
  Add(MakeMesh(kSquare, {0, 1, 2, 2}));
  ObjectHeader *b = FirstHeader;
  a->flags |= HEADER_SELECTED;
  b->flags |= HEADER_SELECTED;
  const int32_t before = g_UndoStack.count;
  // The transform puts changed copies in place of the originals, so the one record holds two
  // deleted and two created objects.
  InCommand([] { TransformSelected(QuarterTurn, nullptr, TRANSFORM_RIGID, 0); });
  ASSERT_EQ(g_UndoStack.count, before + 1);
  const UndoRecord *r = (const UndoRecord *)ListItem(&g_UndoStack, 0);  // the newest
  EXPECT_EQ(r->deleted.count, 2);
  EXPECT_EQ(r->created.count, 2);
  EXPECT_NEAR(MeshOf(FirstHeader)->points[3 * 1 + 1], 1.0, 1e-12);  // (1, 0) turned to (0, 1)
  InCommand([] { UndoCommand(); });
  std::set<ObjectHeader *> back;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) back.insert(h);
  // The originals themselves return, so a and b are still valid pointers here, and point 1 of a
  // still has x = 1.
  EXPECT_EQ(back, (std::set<ObjectHeader *>{a, b}));
  EXPECT_EQ(MeshOf(a)->points[3], 1.0);
}

TEST_F(ObjectsTest, InvertTwiceRestoresAMeshPointSelectionExactly) {
  Add(MakeMesh(kSquare, {0, 1, 2, 3}));
  MeshObject *m = MeshOf(FirstHeader);
  ObjectPointsOn(FirstHeader);
  m->pointSelected[1] = 1;
  // Point 3 is hidden and must stay unselected through both runs: 0, 1, 0, 0 becomes 1, 0, 1, 0
  // and not 1, 0, 1, 1.
  m->pointHidden[3] = 1;
  const std::vector<uint8_t> before(m->pointSelected, m->pointSelected + 4);
  InCommand([] { InvertSelectionCommand(); });
  EXPECT_EQ(std::vector<uint8_t>(m->pointSelected, m->pointSelected + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
  InCommand([] { InvertSelectionCommand(); });
  EXPECT_EQ(std::vector<uint8_t>(m->pointSelected, m->pointSelected + 4), before);
}
