// The default flattener: block insertion with its transform, polylines,
// meshes and polyfaces, circles and bulge arcs against the circle they
// stand for, extents, layer rules, nesting and cycles, external drawings,
// and the object coordinate system against an independent one.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>

#include "af/af.h"
#include "af_malloc_fail.h"
#include "dwg_test_util.h"

using dwgtest::Opened;
using dwgtest::Seen;
using dwgtw::Bytes;
using dwgtw::DrawingIn;
using dwgtw::EntityIn;

namespace {

const double kPi = 3.14159265358979323846;
// Segments are stored as floats.
const double kFloatTol = 1e-5;

EntityIn LineAt(const double *a, const double *b, int16_t layer = 0) {
  EntityIn in = dwgtw::Entity(DWG_LINE);
  memcpy(in.e.u.line.start, a, 3 * sizeof(double));
  memcpy(in.e.u.line.end, b, 3 * sizeof(double));
  in.e.layer = layer;
  return in;
}

EntityIn Line(double x0, double y0, double x1, double y1, int16_t layer = 0) {
  const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
  return LineAt(a, b, layer);
}

EntityIn Insert(int block, double x, double y, double rotation = 0, double xs = 1) {
  EntityIn in = dwgtw::Entity(DWG_INSERT, 0, 0x1 | 0x4);
  in.e.u.insert.block = (uint16_t)block;
  in.e.u.insert.insertion[0] = x, in.e.u.insert.insertion[1] = y;
  in.e.u.insert.rotation = rotation;
  in.e.u.insert.x_scale = xs;
  return in;
}

EntityIn Polyline(uint16_t flags, double thickness = 0) {
  EntityIn in = dwgtw::Entity(DWG_POLYLINE, thickness != 0 ? 0x08 : 0, 0x1 | 0x20);
  in.e.u.polyline.polyline_flags = flags;
  in.e.thickness = thickness;
  return in;
}

EntityIn Vertex(double x, double y, int flags = 0, double bulge = 0) {
  EntityIn in = dwgtw::Entity(DWG_VERTEX, 0, 0x8 | (bulge != 0 ? 0x4 : 0));
  in.e.u.vertex.point[0] = x, in.e.u.vertex.point[1] = y;
  in.e.u.vertex.vertex_flags = flags;
  in.e.u.vertex.bulge = bulge;
  return in;
}

EntityIn FaceVertex(int16_t a, int16_t b, int16_t c, int16_t d) {
  EntityIn in = dwgtw::Entity(DWG_VERTEX, 0, 0x4000 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100);
  in.e.u.vertex.vertex_flags = 0x80;
  in.e.u.vertex.indices[0] = a, in.e.u.vertex.indices[1] = b;
  in.e.u.vertex.indices[2] = c, in.e.u.vertex.indices[3] = d;
  return in;
}

Bytes Records(const std::vector<EntityIn> &ins, bool in_block = false) {
  Bytes out;
  for (const EntityIn &in : ins) {
    const Bytes r = dwgtw::EncodeEntity(in, 3, in_block);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A drawing with layers "0" (colour 7) and any extra ones, and blocks.
struct Drawing {
  DrawingIn d;
  std::vector<DwgBlockRecord> blocks;
  Drawing() { layer("0", 7); }
  void layer(const char *name, int16_t color, uint16_t flags = 0) {
    DwgLayerRecord l = dwgtw::LayerRecord(name, color, flags);
    d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &l, 3));
  }
  // A block definition of the records between its BLOCK and ENDBLK.
  int block(const char *name, const std::vector<EntityIn> &body, uint16_t flags = 0, const char *xref = nullptr) {
    EntityIn head = dwgtw::Entity(DWG_BLOCK, 0, xref ? 0x2 : 0);
    if (xref) DwgSetString(&head.e.u.block.block_text1, xref);
    std::vector<EntityIn> all = {head};
    all.insert(all.end(), body.begin(), body.end());
    all.push_back(dwgtw::Entity(DWG_ENDBLK));
    blocks.push_back(dwgtw::BlockRecord(name, (int32_t)d.blocks.size(), flags));
    const Bytes r = Records(all, true);
    d.blocks.insert(d.blocks.end(), r.begin(), r.end());
    DwgFreeEntityData(&head.e);
    return (int)blocks.size() - 1;
  }
  void entities(const std::vector<EntityIn> &ins) { d.entities = Records(ins); }
  Bytes build() {
    d.tables[DWG_TABLE_BLOCK].clear();
    for (const DwgBlockRecord &b : blocks) d.tables[DWG_TABLE_BLOCK].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_BLOCK, &b, 3));
    return dwgtw::BuildDrawing(d);
  }
};

struct Seg {
  double p[2][3];
  int color;
};

std::vector<Seg> Segments(const DwgFile *f) {
  std::vector<const DwgSegmentChunk *> chunks;
  for (const DwgSegmentChunk *c = f->segment_chunks; c; c = c->next) chunks.insert(chunks.begin(), c);
  std::vector<Seg> out;
  for (const DwgSegmentChunk *c : chunks)
    for (int i = 0; i < c->used; i++) {
      Seg s;
      for (int k = 0; k < 3; k++) s.p[0][k] = c->segments[i].p1[k], s.p[1][k] = c->segments[i].p2[k];
      s.color = c->segments[i].color;
      out.push_back(s);
    }
  return out;
}

// Flattens the drawing: the result of DwgReadAll and the segments.
struct Flat {
  Opened o;
  int32_t rc = -999;
  std::vector<Seg> segs;
  explicit Flat(const Bytes &file, const char *name = "flat.dwg") {
    if (!o.Open(name, file)) return;
    if (DwgReadHeaderAndTables(o.reader, o.handle) != 0) return;
    rc = DwgReadAll(o.reader, o.handle);
    segs = Segments(o.file());
  }
};

bool Near(const double *a, double x, double y, double z, double tol = kFloatTol) {
  return fabs(a[0] - x) <= tol && fabs(a[1] - y) <= tol && fabs(a[2] - z) <= tol;
}

}  // namespace

TEST(DwgFlatten, InsertRotatesScalesAndMovesTheBlock) {
  Drawing g;
  const int b = g.block("B", {Line(0, 0, 1, 0)});
  g.entities({Insert(b, 10, 0, kPi / 2, 2)});
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  ASSERT_EQ(f.segs.size(), 1u);
  EXPECT_TRUE(Near(f.segs[0].p[0], 10, 0, 0));
  EXPECT_TRUE(Near(f.segs[0].p[1], 10, 2, 0));
  EXPECT_EQ(f.segs[0].color, 7);
}

TEST(DwgFlatten, BlockBasePointLandsOnTheInsertionPoint) {
  Drawing g;
  EntityIn line = Line(5, 5, 6, 5);
  line.e.color = 0;  // by block: the INSERT's layer
  line.flags = 0x01;
  g.layer("red", 1);
  // The base point moves the block's contents.
  Bytes blocks;
  EntityIn head = dwgtw::Entity(DWG_BLOCK);
  head.e.u.block.base[0] = 5, head.e.u.block.base[1] = 5;
  g.blocks.push_back(dwgtw::BlockRecord("based", 0));
  g.d.blocks = Records({head, line, dwgtw::Entity(DWG_ENDBLK)}, true);
  EntityIn insert = Insert(0, 1, 1);
  insert.e.layer = 1;
  g.entities({insert});
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  ASSERT_EQ(f.segs.size(), 1u);
  EXPECT_TRUE(Near(f.segs[0].p[0], 1, 1, 0));
  EXPECT_TRUE(Near(f.segs[0].p[1], 2, 1, 0));
  EXPECT_EQ(f.segs[0].color, 1);
}

TEST(DwgFlatten, PolyfaceDrawsTheVisibleEdgesOnly) {
  Drawing g;
  EntityIn p = Polyline(0x40);
  g.entities({p, Vertex(0, 0, 0xC0), Vertex(1, 0, 0xC0), Vertex(0, 1, 0xC0), FaceVertex(1, 2, -3, 0),
              dwgtw::Entity(DWG_SEQEND)});
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  ASSERT_EQ(f.segs.size(), 2u);
  EXPECT_TRUE(Near(f.segs[0].p[0], 0, 0, 0) && Near(f.segs[0].p[1], 1, 0, 0));
  EXPECT_TRUE(Near(f.segs[1].p[0], 1, 0, 0) && Near(f.segs[1].p[1], 0, 1, 0));
}

TEST(DwgFlatten, PolyfaceIndicesOutsideItsVerticesAreNeverFollowed) {
  Drawing g;
  g.entities({Polyline(0x40), Vertex(0, 0, 0xC0), Vertex(1, 0, 0xC0), FaceVertex(1, 2, 3, 4),
              FaceVertex(-32768, 32767, 1, 2), FaceVertex(1, 2, 0, 0), dwgtw::Entity(DWG_SEQEND)});
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  // Only the edges between the two stored vertices: 1->2 twice (faces 1, 3)
  // and 2->1 of the second face.
  EXPECT_EQ(f.segs.size(), 3u);
}

TEST(DwgFlatten, ClosedPolylineWithAndWithoutThickness) {
  struct Case {
    double thickness;
    size_t segments;
  } cases[] = {{0.0, 3}, {2.0, 9}};
  for (const Case &c : cases) {
    Drawing g;
    g.entities({Polyline(0x01, c.thickness), Vertex(0, 0), Vertex(4, 0), Vertex(0, 3), dwgtw::Entity(DWG_SEQEND),
                Line(0, 0, 0, 0)});
    Flat f(g.build());
    ASSERT_EQ(f.rc, 0);
    EXPECT_EQ(f.segs.size(), c.segments) << c.thickness;
    double length = 0;
    for (const Seg &s : f.segs) {
      double d[3];
      for (int k = 0; k < 3; k++) d[k] = s.p[1][k] - s.p[0][k];
      length += sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    // The 3-4-5 triangle twice over and three verticals.
    EXPECT_NEAR(length, c.thickness == 0 ? 12.0 : 24.0 + 3 * c.thickness, 1e-5);
  }
}

TEST(DwgFlatten, PolygonMeshDrawsRowsColumnsAndTheClosingRow) {
  Drawing g;
  EntityIn mesh = dwgtw::Entity(DWG_POLYLINE, 0, 0x1 | 0x10 | 0x20);
  mesh.e.u.polyline.polyline_flags = 0x10 | 0x01;  // closed in M
  mesh.e.u.polyline.m_count = 3;
  mesh.e.u.polyline.n_count = 2;
  std::vector<EntityIn> all = {mesh};
  for (int m = 0; m < 3; m++)
    for (int n = 0; n < 2; n++) all.push_back(Vertex(n, m, 0x40));
  all.push_back(dwgtw::Entity(DWG_SEQEND));
  g.entities(all);
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  // Three rows of one segment, two rows of columns, and the closing columns.
  EXPECT_EQ(f.segs.size(), 3u + 2u * 2u + 2u);
}

TEST(DwgFlatten, MeshWiderThanItsVerticesIsBounded) {
  Drawing g;
  EntityIn mesh = dwgtw::Entity(DWG_POLYLINE, 0, 0x1 | 0x10 | 0x20);
  mesh.e.u.polyline.polyline_flags = 0x10;
  mesh.e.u.polyline.m_count = 65535;
  mesh.e.u.polyline.n_count = 65535;
  g.entities({mesh, Vertex(0, 0, 0x40), Vertex(1, 0, 0x40), dwgtw::Entity(DWG_SEQEND)});
  Flat f(g.build());
  EXPECT_EQ(f.rc, 0);
  EXPECT_TRUE(f.segs.empty());
}

TEST(DwgFlatten, CoincidentLineStoresNothingAndCircleLiesOnItself) {
  Drawing g;
  EntityIn circle = dwgtw::Entity(DWG_CIRCLE);
  circle.e.u.circle.radius = 1.0;
  g.entities({Line(3, 3, 3, 3), circle});
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  ASSERT_FALSE(f.segs.empty());
  for (const Seg &s : f.segs)
    for (const double *p : s.p) EXPECT_NEAR(hypot(p[0], p[1]), 1.0, 1e-6);
  const DwgFile *file = f.o.file();
  EXPECT_TRUE(Near(file->extents_min, -1, -1, 0, 1e-12));
  EXPECT_TRUE(Near(file->extents_max, 1, 1, 0, 1e-12));
}

TEST(DwgFlatten, AllNegativeDrawingHasNegativeExtents) {
  Drawing g;
  const double a[3] = {-5, -6, -7}, b[3] = {-3, -4, -2};
  g.entities({LineAt(a, b)});
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  EXPECT_TRUE(Near(f.o.file()->extents_max, -3, -4, -2, 1e-12));
  EXPECT_TRUE(Near(f.o.file()->extents_min, -5, -6, -7, 1e-12));
}

TEST(DwgFlatten, LayersThatAreOffOrFrozenDrawNothing) {
  Drawing g;
  g.layer("frozen", 3, 0x01);
  g.layer("off", -3);
  EntityIn own = Line(0, 0, 1, 1, 2);
  own.flags = 0x01;
  own.e.color = 4;  // an own colour on a layer that is off still draws
  g.entities({Line(0, 0, 1, 0, 0), Line(0, 0, 2, 0, 1), Line(0, 0, 3, 0, 2), own});
  Flat f(g.build());
  ASSERT_EQ(f.rc, 0);
  ASSERT_EQ(f.segs.size(), 2u);
  EXPECT_EQ(f.segs[0].color, 7);
  EXPECT_EQ(f.segs[1].color, 4);
}

TEST(DwgFlatten, SelfAndMutualInsertionsEndAndDeepChainsStopAt64) {
  {
    Drawing g;
    const int a = g.block("A", {Line(0, 0, 1, 0), Insert(0, 1, 0)});
    g.entities({Insert(a, 0, 0)});
    Flat f(g.build());
    EXPECT_EQ(f.rc, 0);
    EXPECT_EQ(f.segs.size(), 1u);
  }
  {
    Drawing g;
    g.block("A", {Line(0, 0, 1, 0), Insert(1, 0, 1)});
    g.block("B", {Line(0, 0, 0, 1), Insert(0, 1, 0)});
    g.entities({Insert(0, 0, 0)});
    Flat f(g.build());
    EXPECT_EQ(f.rc, 0);
    EXPECT_EQ(f.segs.size(), 2u);
  }
  {
    Drawing g;
    const int kChain = 70;
    for (int i = 0; i < kChain; i++)
      g.block(("C" + std::to_string(i)).c_str(), {Line(0, 0, 1, 0), Insert(i + 1 < kChain ? i + 1 : 0, 0, 1)});
    g.entities({Insert(0, 0, 0)});
    Flat f(g.build());
    EXPECT_EQ(f.rc, 0);
    EXPECT_EQ(f.segs.size(), 64u);
  }
}

TEST(DwgFlatten, WideInsertionTreesAreBoundedInWork) {
  // Ten levels of blocks each inserting the next one twenty times would be
  // 20^10 lines; the flattening stops expanding within its budget.
  Drawing g;
  const int kLevels = 10;
  for (int i = 0; i < kLevels; i++) {
    std::vector<EntityIn> body = {Line(0, 0, 1, 0)};
    if (i + 1 < kLevels)
      for (int k = 0; k < 20; k++) body.push_back(Insert(i + 1, k, 0));
    g.block(("W" + std::to_string(i)).c_str(), body);
  }
  g.entities({Insert(0, 0, 0)});
  Flat f(g.build());
  EXPECT_EQ(f.rc, 0);
  EXPECT_GT(f.segs.size(), 1000u);
  EXPECT_LT(f.segs.size(), 2000000u);
}

TEST(DwgFlatten, TheInsertionBudgetCountsOnlyRecordsReadThroughInsertions) {
  // Each INSERT hands on five records (BLOCK, three lines, ENDBLK).  With a
  // budget of ten, the first two expand and the rest draw nothing, however
  // many records the entity section holds before them.
  Drawing g;
  const int b = g.block("B", {Line(0, 0, 1, 0), Line(0, 0, 0, 1), Line(0, 0, 1, 1)});
  std::vector<EntityIn> top;
  for (int i = 0; i < 30; i++) top.push_back(Line(i, 5, i + 1, 5));
  for (int i = 0; i < 4; i++) top.push_back(Insert(b, 10.0 * i, 0));
  g.entities(top);
  DwgSetExpandBudget(10);
  Flat f(g.build());
  DwgSetExpandBudget(0);
  ASSERT_EQ(f.rc, 0);
  ASSERT_EQ(f.segs.size(), 30u + 2 * 3);
  EXPECT_TRUE(Near(f.segs[30].p[0], 0, 0, 0));
  EXPECT_TRUE(Near(f.segs[33].p[0], 10, 0, 0));
  // The default budget expands all four after the thirty lines.
  Flat all(g.build(), "flat_all.dwg");
  ASSERT_EQ(all.rc, 0);
  EXPECT_EQ(all.segs.size(), 30u + 4 * 3);
}

namespace {

std::vector<std::string> s_finder_asked;

int32_t RecordingFinder(char *found, const char *name, const char *drawing, int32_t kind) {
  s_finder_asked.push_back(name);
  return DwgFindSupportFile(found, name, drawing, kind);
}

}  // namespace

TEST(DwgFlatten, ExternalDrawingsAreReadFromTheAcadFoldersByBareNameOnly) {
  const std::string dir = dwgtest::TmpPath("xref_dir");
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  Drawing child;
  child.entities({Line(0, 0, 0, 5)});
  ASSERT_TRUE(dwgtw::WriteFile(dir + "/childdwg.dwg", child.build()));
  Drawing g;
  const int x = g.block("X", {}, 0x04, "childdwg");
  const int bad1 = g.block("Y", {}, 0x04, "../childdwg");
  const int bad2 = g.block("Z", {}, 0x04, "c:childdwg");
  const int missing = g.block("M", {}, 0x04, "nosuchdwg");
  g.entities({Insert(x, 2, 0), Insert(bad1, 0, 0), Insert(bad2, 0, 0), Insert(missing, 0, 0)});
  setenv("ACAD", ("/nonexistent;" + dir).c_str(), 1);
  Opened o;
  ASSERT_TRUE(o.Open("parent.dwg", g.build()));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  s_finder_asked.clear();
  // DwgReadAll installs its own finder; wrap it to see what is asked.
  DwgSetEntityCallback(o.reader, DwgFlattenEntity);
  EXPECT_EQ(DwgReadAll(o.reader, o.handle), 0);
  std::vector<Seg> segs = Segments(o.file());
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_TRUE(Near(segs[0].p[0], 2, 0, 0) && Near(segs[0].p[1], 2, 5, 0));
  // With a recording finder: the bad names are never asked for.
  DwgSetFileFinder(o.reader, RecordingFinder);
  unsetenv("ACAD");
  char found[DWG_PATH_MAX];
  EXPECT_EQ(DwgFindSupportFile(found, "childdwg.dwg", "", 1), 1);
  std::string long_dir(300, 'a');
  setenv("ACAD", (long_dir + ";" + dir).c_str(), 1);
  EXPECT_EQ(DwgFindSupportFile(found, "childdwg.dwg", "", 1), 0);
  EXPECT_EQ(std::string(found), dir + "/childdwg.dwg");
  EXPECT_EQ(DwgFindSupportFile(found, "../childdwg.dwg", "", 1), 1);
  unsetenv("ACAD");
}

// The arbitrary-axis rule as published: world y x N when N is within 1/64
// of the z axis in x and y, else world z x N, normalised.
static void PublishedArbitraryAxis(const double *n, double *x) {
  double a[3];
  if (fabs(n[0]) < 1.0 / 64.0 && fabs(n[1]) < 1.0 / 64.0) a[0] = n[2], a[1] = 0, a[2] = -n[0];
  else a[0] = -n[1], a[1] = n[0], a[2] = 0;
  const double l = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  for (int i = 0; i < 3; i++) x[i] = a[i] / l;
}

TEST(DwgFlatten, ObjectCoordinateSystemAgreesWithThePublishedRuleAndTheInHouseLibrary) {
  std::mt19937 rng(12345);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<std::array<double, 3>> normals;
  const double t = 1.0 / 64.0;
  for (double dx : {t, t - 1e-15, t + 1e-15, -t, 0.0})
    for (double dy : {t, t - 1e-15, 0.0}) {
      const double z = sqrt(1.0 - dx * dx - dy * dy);
      normals.push_back({dx, dy, z});
      normals.push_back({dx, dy, -z});
    }
  normals.push_back({0, 0, -1});
  normals.push_back({1, 0, 0});
  for (int i = 0; i < 10000; i++) {
    double n[3] = {g(rng), g(rng), g(rng)};
    const double l = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    normals.push_back({n[0] / l, n[1] / l, n[2] / l});
  }
  for (const auto &n : normals) {
    double mine[3], published[3];
    DwgArbitraryAxis(n.data(), mine);
    PublishedArbitraryAxis(n.data(), published);
    for (int k = 0; k < 3; k++) ASSERT_NEAR(mine[k], published[k], 1e-14);
    double m[4][4];
    DwgOcsMatrix(n.data(), m);
    AF_XFORM peer;
    ASSERT_EQ(AF_GetOCSXform(n.data(), peer), 0);
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++) ASSERT_NEAR(m[r][c], peer[r][c], 1e-12) << r << "," << c;
  }
}

namespace {

std::vector<std::array<double, 6>> s_captured;

int32_t Capture(DwgFile *, const double *q1, const double *q2) {
  s_captured.push_back({q1[0], q1[1], q1[2], q2[0], q2[1], q2[2]});
  return 0;
}

int32_t Abort(DwgFile *, const double *, const double *) { return -1; }

}  // namespace

TEST(DwgFlatten, BulgeArcsLieOnTheirCircleAtTheirSweep) {
  const double bulges[] = {0.1, 0.2, 0.2000001, 0.5, 1.0, -1.0, -0.3, 3.0, 100.0, -30.0};
  DwgFile store;
  memset(&store, 0, sizeof store);
  DwgSetSegmentFilter(Capture);
  DwgResetTransform();
  for (double b : bulges) {
    SCOPED_TRACE(b);
    s_captured.clear();
    const double p1[3] = {1.0, 2.0, 0.5}, p2[3] = {4.0, -2.0, 9.0};
    ASSERT_EQ(DwgAddBulgeSegment(&store, p1, p2, b, 0.0, 1), 0);
    // The circle through p1 and p2 whose arc sweeps 4 atan(b).
    const double theta = 4.0 * atan(b);
    const double chord = 5.0;
    const double r = chord / (2.0 * fabs(sin(theta / 2.0)));
    // Its centre lies off the chord midpoint along the chord's left normal.
    const double ux = 3.0 / chord, uy = -4.0 / chord;
    const double offset = (chord / 2.0) / tan(theta / 2.0);
    const double cx = 2.5 - uy * offset, cy = 0.0 + ux * offset;
    double swept = 0.0;
    ASSERT_FALSE(s_captured.empty());
    for (size_t i = 0; i < s_captured.size(); i++) {
      const auto &s = s_captured[i];
      for (int e = 0; e < 2; e++) {
        EXPECT_NEAR(hypot(s[3 * e] - cx, s[3 * e + 1] - cy), r, 1e-12 * (1 + r));
        EXPECT_EQ(s[3 * e + 2], 0.5);  // the arc lies at p1's z
      }
      const double a0 = atan2(s[1] - cy, s[0] - cx), a1 = atan2(s[4] - cy, s[3] - cx);
      double da = a1 - a0;
      while (da > kPi) da -= 2 * kPi;
      while (da < -kPi) da += 2 * kPi;
      // Each stored piece is half of an arc whose bulge is at most 0.2.
      EXPECT_LE(fabs(tan(da / 2.0)), 0.2 + 1e-12);
      swept += da;
      if (i + 1 < s_captured.size()) {
        EXPECT_EQ(s[3], s_captured[i + 1][0]);
        EXPECT_EQ(s[4], s_captured[i + 1][1]);
      }
    }
    EXPECT_NEAR(swept, theta, 1e-9);
    EXPECT_NEAR(s_captured.front()[0], 1.0, 1e-12);
    EXPECT_NEAR(s_captured.back()[3], 4.0, 1e-12);
    EXPECT_NEAR(s_captured.back()[4], -2.0, 1e-12);
  }
  // A filter that aborts fails the arc.
  DwgSetSegmentFilter(Abort);
  const double p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0};
  EXPECT_EQ(DwgAddBulgeSegment(&store, p1, p2, 0.5, 0.0, 1), DWG_SEGMENT_FAILED);
  DwgSetSegmentFilter(nullptr);
  DwgFreeSegments(&store);
}

namespace {

int32_t CaptureAndKeep(DwgFile *, const double *q1, const double *q2) {
  s_captured.push_back({q1[0], q1[1], q1[2], q2[0], q2[1], q2[2]});
  return 1;
}

}  // namespace

// Arcs are stored a whole chain at a time; with a filter set every segment
// goes through it one by one.  Both must give the same segments, bit for
// bit, across chunk edges, under the world and an insertion's transform,
// with the pieces too short to draw left out, and the same extents.
TEST(DwgFlatten, ArcsStoredAsChainsMatchTheSegmentsFilteredOneByOne) {
  std::vector<EntityIn> arcs;
  for (int i = 0; i < 160; i++) {
    EntityIn circle = dwgtw::Entity(DWG_CIRCLE);
    circle.e.u.circle.center[0] = i, circle.e.u.circle.center[1] = -0.5 * i;
    // Radii of 0 and 3e-10 draw no piece or only some of them.
    circle.e.u.circle.radius = i % 16 == 0 ? 0.0 : i % 16 == 1 ? 3e-10 : 0.1 + 0.01 * i;
    arcs.push_back(circle);
    EntityIn arc = dwgtw::Entity(DWG_ARC);
    arc.e.u.arc.center[0] = -i, arc.e.u.arc.radius = 2.0 + i;
    arc.e.u.arc.start_angle = 0.01 * i, arc.e.u.arc.end_angle = 0.01 * i - 2.5;  // sweeps past 0
    arcs.push_back(arc);
  }
  Drawing g;
  const int b = g.block("ARCS", arcs);
  std::vector<EntityIn> top = arcs;
  top.push_back(Insert(b, 5, -7, 0.3, 1.5));
  g.entities(top);
  const Bytes file = g.build();
  Flat chained(file, "chained.dwg");
  ASSERT_EQ(chained.rc, 0);
  s_captured.clear();
  DwgSetSegmentFilter(CaptureAndKeep);
  Flat filtered(file, "filtered.dwg");
  DwgSetSegmentFilter(nullptr);
  ASSERT_EQ(filtered.rc, 0);
  ASSERT_GT(chained.segs.size(), (size_t)2 * DWG_SEGMENT_CHUNK);
  ASSERT_EQ(chained.segs.size(), filtered.segs.size());
  ASSERT_EQ(s_captured.size(), filtered.segs.size());
  for (size_t n = 0; n < chained.segs.size(); n++) {
    const Seg &a = chained.segs[n], &f = filtered.segs[n];
    ASSERT_EQ(memcmp(a.p, f.p, sizeof a.p), 0) << "segment " << n;
    ASSERT_EQ(a.color, f.color);
    for (int k = 0; k < 6; k++) ASSERT_EQ((float)s_captured[n][k], (float)a.p[k / 3][k % 3]) << n;
  }
  // The tiny circle at (1, -0.5) keeps only the pieces longer than the
  // point tolerance along x or y: some of its 16, not all.
  int tiny = 0;
  for (const Seg &s : chained.segs) tiny += Near(s.p[0], 1, -0.5, 0, 1e-6) && Near(s.p[1], 1, -0.5, 0, 1e-6);
  EXPECT_GT(tiny, 0);
  EXPECT_LT(tiny, 16);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(chained.o.file()->extents_min[k], filtered.o.file()->extents_min[k]);
    EXPECT_EQ(chained.o.file()->extents_max[k], filtered.o.file()->extents_max[k]);
  }
}

// A block read again in the same reading hands on the very records it
// gave the first time, whether they were kept from the first reading (a
// mesh, an arc, lines), or could not be (a text with its string; more
// records than are kept) and are read from the file again.
TEST(DwgFlatten, ABlockReadAgainHandsOnTheRecordsItFirstGave) {
  Drawing g;
  EntityIn mesh = dwgtw::Entity(DWG_POLYLINE, 0, 0x1 | 0x10 | 0x20);
  mesh.e.u.polyline.polyline_flags = 0x10 | 0x01;
  mesh.e.u.polyline.m_count = 3;
  mesh.e.u.polyline.n_count = 2;
  std::vector<EntityIn> kept = {Line(0, 0, 1, 0), mesh};
  for (int m = 0; m < 3; m++)
    for (int n = 0; n < 2; n++) kept.push_back(Vertex(n, m, 0x40));
  kept.push_back(dwgtw::Entity(DWG_SEQEND));
  EntityIn arc = dwgtw::Entity(DWG_ARC);
  arc.e.u.arc.radius = 2, arc.e.u.arc.end_angle = 1;
  kept.push_back(arc);
  EntityIn text = dwgtw::Entity(DWG_TEXT);
  text.e.u.text.height = 1;
  DwgSetString(&text.e.u.text.text, "AB");
  std::vector<EntityIn> many;
  for (int i = 0; i < 70; i++) many.push_back(Line(i, 0, i, 1));
  const int blocks[3] = {g.block("KEPT", kept), g.block("TEXT", {Line(0, 0, 0, 1), text}), g.block("MANY", many)};
  DwgFreeEntityData(&text.e);
  Opened o;
  ASSERT_TRUE(o.Open("replay.dwg", g.build()));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  for (int b : blocks) {
    SCOPED_TRACE(b);
    std::vector<Seen> first;
    for (int reading = 0; reading < 3; reading++) {
      o.log.seen.clear();
      ASSERT_EQ(DwgReadBlockEntities(o.reader, o.handle, b, 0), 0);
      // Strings are compared as texts, not by where they are held.
      for (Seen &seen : o.log.seen)
        if (seen.e.type == DWG_TEXT) seen.e.u.text.text.text = nullptr;
      if (reading == 0) {
        first = o.log.seen;
        ASSERT_GE(first.size(), 4u);
        EXPECT_EQ(first.back().e.type, DWG_ENDBLK);
        continue;
      }
      ASSERT_EQ(o.log.seen.size(), first.size());
      for (size_t k = 0; k < first.size(); k++) {
        EXPECT_EQ(memcmp(&o.log.seen[k].e, &first[k].e, sizeof(DwgEntity)), 0) << "record " << k;
        EXPECT_EQ(o.log.seen[k].s[0], first[k].s[0]);
        EXPECT_EQ(o.log.seen[k].block_depth, 1);
      }
    }
  }
}

// Each reading of a drawing decodes its blocks afresh: a block changed on
// disk between two readings is drawn as it now is.
TEST(DwgFlatten, EachReadingDecodesItsBlocksAfresh) {
  auto drawing = [](double end) {
    Drawing g;
    const int b = g.block("B", {Line(0, 0, end, 0)});
    g.entities({Insert(b, 10, 0), Insert(b, 20, 0)});
    return g.build();
  };
  const Bytes before = drawing(1), after = drawing(3);
  ASSERT_EQ(before.size(), after.size());
  Flat f(before, "afresh.dwg");
  ASSERT_EQ(f.rc, 0);
  ASSERT_EQ(f.segs.size(), 2u);
  EXPECT_TRUE(Near(f.segs[1].p[1], 21, 0, 0));
  ASSERT_TRUE(dwgtw::WriteFile(dwgtest::TmpPath("afresh.dwg"), after));
  ASSERT_EQ(DwgReadAll(f.o.reader, f.o.handle), 0);
  const std::vector<Seg> again = Segments(f.o.file());
  ASSERT_EQ(again.size(), 2u);
  EXPECT_TRUE(Near(again[0].p[1], 13, 0, 0));
  EXPECT_TRUE(Near(again[1].p[1], 23, 0, 0));
}

TEST(DwgFlatten, FilterAbortEndsTheRead) {
  Drawing g;
  g.entities({Line(0, 0, 1, 0), Line(0, 0, 2, 0)});
  DwgSetSegmentFilter(Abort);
  Flat f(g.build());
  DwgSetSegmentFilter(nullptr);
  EXPECT_EQ(f.rc, DWG_SEGMENT_FAILED);
  EXPECT_TRUE(f.segs.empty());
}

// A failed copy of the transform or a failed segment chunk ends the read
// with -107 and leaves nothing allocated behind (the leak check sees it).
// A block the reading could not keep for its next insertion is read again
// from the file: that failure changes nothing of the result.
TEST(DwgFlatten, FailedAllocationsEndTheFlatteningWithOutOfMemory) {
  Drawing g;
  const int b = g.block("B", {Line(0, 0, 1, 0)});
  EntityIn circle = dwgtw::Entity(DWG_CIRCLE);
  circle.e.u.circle.radius = 1.0;
  g.entities({Line(0, 0, 2, 0), Insert(b, 10, 0), circle, Polyline(0x01), Vertex(0, 0), Vertex(1, 1),
              dwgtw::Entity(DWG_SEQEND)});
  const Bytes file = g.build();
  const std::vector<Seg> whole = Flat(file, "nomem.dwg").segs;
  ASSERT_FALSE(whole.empty());
  bool reached_success = false;
  int out_of_memory = 0;
  for (int nth = 1; nth < 64 && !reached_success; nth++) {
    SCOPED_TRACE(nth);
    Opened o;
    ASSERT_TRUE(o.Open("nomem.dwg", file));
    ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
    DwgSetEntityCallback(o.reader, DwgFlattenEntity);
    int32_t rc;
    bool fired;
    {
      MallocFailure fail(nth);
      rc = DwgReadAll(o.reader, o.handle);
      fired = fail.fired();
    }
    if (!fired) {
      EXPECT_EQ(rc, 0);
      reached_success = true;
    } else if (rc == 0) {
      const std::vector<Seg> segs = Segments(o.file());
      ASSERT_EQ(segs.size(), whole.size());
      for (size_t n = 0; n < segs.size(); n++) EXPECT_EQ(memcmp(segs[n].p, whole[n].p, sizeof segs[n].p), 0);
    } else {
      EXPECT_EQ(rc, DWG_ERR_MEMORY);
      out_of_memory++;
    }
  }
  EXPECT_TRUE(reached_success);
  EXPECT_GE(out_of_memory, 2);  // the transform and the chunk
}

TEST(DwgFlatten, MatrixHelpersAgainstClosedForms) {
  double m[4][4], out[3];
  const double at[3] = {10, 0, 0}, scales[3] = {2, 1, 1};
  DwgInsertMatrix(m, at, scales, kPi / 2);
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  DwgTransformPoint(m, x, out);
  EXPECT_TRUE(Near(out, 10, 2, 0, 1e-12));
  DwgTransformPoint(m, y, out);
  EXPECT_TRUE(Near(out, 9, 0, 0, 1e-12));
  DwgTransformVector(m, y, out);
  EXPECT_TRUE(Near(out, -1, 0, 0, 1e-12));
  // A rotation about a coordinate axis is the rotation about that axis vector.
  for (int axis = 0; axis < 3; axis++) {
    double v[3] = {0, 0, 0};
    v[axis] = 5.0;  // normalised in place
    double a[4][4], b[4][4];
    DwgAxisRotation(v, 0.7, a);
    DwgCoordRotation(0.7, axis, b);
    EXPECT_NEAR(DwgLength(v), 1.0, 1e-15);
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++) EXPECT_NEAR(a[r][c], b[r][c], 1e-15) << axis;
  }
  // Counter-clockwise: z rotation by a quarter turn takes x to y.
  DwgCoordRotation(kPi / 2, 2, m);
  DwgTransformPoint(m, x, out);
  EXPECT_TRUE(Near(out, 0, 1, 0, 1e-15));
  DwgCoordRotation(1.0, 3, m);
  EXPECT_EQ(m[0][0], 1.0);
  EXPECT_EQ(m[0][1], 0.0);
  const double tiny[3] = {1e-11, 0, 0};
  double kept[3] = {7, 7, 7};
  EXPECT_EQ(DwgNormalize(tiny, kept), -1);
  EXPECT_EQ(kept[0], 7.0);
  // Push and pop restore the matrix; an empty stack leaves it as it is.
  double cur[4][4], saved[4][4];
  DwgIdentity(cur);
  ASSERT_EQ(DwgPushTransform(cur), 0);
  cur[0][3] = 5;
  memcpy(saved, cur, sizeof cur);
  DwgPopTransform(cur);
  EXPECT_EQ(cur[0][3], 0.0);
  DwgPopTransform(saved);
  EXPECT_EQ(saved[0][3], 5.0);
}

TEST(DwgFlatten, TracesSolidsAndFacesDrawTheirOutlines) {
  struct Case {
    int type;
    bool triangle;
    double thickness;
    size_t segments;
    double length;
  } cases[] = {{DWG_SOLID, false, 0, 4, 4.0},         {DWG_SOLID, true, 0, 3, 2 + M_SQRT2},
               {DWG_TRACE, false, 2, 12, 4 + 4 + 8},  {DWG_TRACE, true, 2, 9, 2 * (2 + M_SQRT2) + 6},
               {DWG_3DFACE, false, 0, 4, 4.0},        {DWG_3DFACE, true, 0, 3, 2 + M_SQRT2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.triangle ? " triangle" : " square"));
    EntityIn q = dwgtw::Entity(c.type, c.thickness != 0 ? 0x08 : 0);
    q.e.thickness = c.thickness;
    // Corners 1 2 3 4 of the unit square in the order of its outline.
    double *k[4] = {q.e.u.trace.corner1, q.e.u.trace.corner2, q.e.u.trace.corner3, q.e.u.trace.corner4};
    if (c.type == DWG_3DFACE) {
      k[0] = q.e.u.face3d.corner1, k[1] = q.e.u.face3d.corner2, k[2] = q.e.u.face3d.corner3;
      k[3] = q.e.u.face3d.corner4;
    }
    const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) k[i][0] = square[i][0], k[i][1] = square[i][1];
    if (c.triangle) k[3][0] = k[2][0], k[3][1] = k[2][1];
    Drawing g;
    g.entities({q});
    Flat f(g.build());
    ASSERT_EQ(f.rc, 0);
    EXPECT_EQ(f.segs.size(), c.segments);
    double length = 0;
    for (const Seg &s : f.segs) length += sqrt(pow(s.p[1][0] - s.p[0][0], 2) + pow(s.p[1][1] - s.p[0][1], 2) +
                                              pow(s.p[1][2] - s.p[0][2], 2));
    EXPECT_NEAR(length, c.length, 1e-5);
  }
}

// Entity and block sections many times the size of the reader's file
// windows, with records across every window edge and each INSERT sending
// the read to a block far away and back: every segment comes out in order
// with its exact coordinates.
TEST(DwgFlatten, LongSectionsAndFarBlocksReadEveryRecordExactly) {
  const int kBlocks = 300, kBlockLines = 40, kLines = 12000, kInsertEvery = 40;
  Drawing g;
  for (int j = 0; j < kBlocks; j++) {
    std::vector<EntityIn> body;
    for (int k = 0; k < kBlockLines; k++) body.push_back(Line(j, k, j, k + 0.5));
    g.block(("B" + std::to_string(j)).c_str(), body);
  }
  std::vector<EntityIn> top;
  std::vector<Seg> want;
  for (int i = 0; i < kLines; i++) {
    top.push_back(Line(i, 0, i + 0.5, 1));
    want.push_back({{{(double)i, 0, 0}, {i + 0.5, 1, 0}}, 7});
    if (i % kInsertEvery == 0) {
      const int j = (i * 7) % kBlocks;
      top.push_back(Insert(j, 0, 1000 + i));
      for (int k = 0; k < kBlockLines; k++)
        want.push_back({{{(double)j, 1000.0 + i + k, 0}, {(double)j, 1000.0 + i + k + 0.5, 0}}, 7});
    }
  }
  g.entities(top);
  ASSERT_GT(g.d.entities.size(), (size_t)DWG_WINDOW_COUNT * DWG_WINDOW_SIZE);
  ASSERT_GT(g.d.blocks.size(), (size_t)DWG_WINDOW_COUNT * DWG_WINDOW_SIZE);
  Flat f(g.build(), "long_sections.dwg");
  ASSERT_EQ(f.rc, 0);
  ASSERT_EQ(f.segs.size(), want.size());
  for (size_t n = 0; n < want.size(); n++) {
    const Seg &s = f.segs[n], &w = want[n];
    ASSERT_TRUE(Near(s.p[0], w.p[0][0], w.p[0][1], w.p[0][2], 0) && Near(s.p[1], w.p[1][0], w.p[1][1], w.p[1][2], 0))
        << "segment " << n;
  }
  // A second flattening of the open file reuses the emptied chunks: the
  // same segments in as many chunks, and the same extents.
  auto chunk_count = [](const DwgFile *file) {
    int n = 0;
    for (const DwgSegmentChunk *c = file->segment_chunks; c; c = c->next) n++;
    return n;
  };
  const int chunks = chunk_count(f.o.file());
  double lo[3], hi[3];
  memcpy(lo, f.o.file()->extents_min, sizeof lo);
  memcpy(hi, f.o.file()->extents_max, sizeof hi);
  ASSERT_EQ(DwgReadAll(f.o.reader, f.o.handle), 0);
  EXPECT_EQ(chunk_count(f.o.file()), chunks);
  EXPECT_EQ(memcmp(lo, f.o.file()->extents_min, sizeof lo), 0);
  EXPECT_EQ(memcmp(hi, f.o.file()->extents_max, sizeof hi), 0);
  const std::vector<Seg> again = Segments(f.o.file());
  ASSERT_EQ(again.size(), f.segs.size());
  for (size_t n = 0; n < again.size(); n++)
    ASSERT_EQ(memcmp(again[n].p, f.segs[n].p, sizeof again[n].p), 0) << "segment " << n;
}
