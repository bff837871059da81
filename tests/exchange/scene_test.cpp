// scene_test.cpp: the older object and scene files, written by the test
// from their byte tables: old object records and scenes of them, chunked
// scenes with object and viewport chunks, and the records that do not fit.
#include <math.h>

#include "counting_sink.h"
#include "display/model_file.h"
#include "display/viewport.h"
#include "document/undo.h"
#include "exchange/old_scene.h"
#include "exchange_fixture.h"

using namespace exchange_fixture;
using namespace exchange_sink_test;

namespace {

// Files are built in memory by appending, so the order of the helper calls is the byte layout of
// the file. A value written out of turn shifts everything after it.
typedef std::vector<uint8_t> SceneBytes;

// Low byte first whatever the host's order. Bits above the low 16 are dropped, so -1 passed as
// unsigned goes out as FF FF.
void Le16(SceneBytes &b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}

void Le32(SceneBytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}

// The bit pattern is taken with memcpy, as reading a float through an integer pointer is undefined
// in C++. Le32 then fixes the byte order.
void LeFloat(SceneBytes &b, float x) {
  uint32_t u;
  memcpy(&u, &x, 4);
  Le32(b, u);
}

// The low half goes first, so the two Le32 calls together give eight bytes in little-endian order.
void LeDouble(SceneBytes &b, double x) {
  uint64_t u;
  memcpy(&u, &x, 8);
  Le32(b, (uint32_t)u);
  Le32(b, (uint32_t)(u >> 32));
}

// An old object record: points as model (x, y, z), triangles as corners
// (first, second, third); the file stores x, z, y and first, third, second.
SceneBytes OldObject(const std::vector<double> &xyz, const std::vector<int> &tri, int edges = 0,
                     int countOverride = -1) {
  // Six magic bytes, then zeros up to offset 42. The five bytes there begin with the colour, which
  // the first test reads back as 10 and 30. The three counts follow at offsets 47, 49 and 51.
  SceneBytes b(OLD_OBJECT_MAGIC, OLD_OBJECT_MAGIC + 6);
  b.resize(42, 0);
  b.insert(b.end(), {10, 20, 30, 0, 0});
  // countOverride changes only the count in the header, never the points stored. The 15001 case
  // therefore claims one point more than the 15000 it holds.
  const int P = countOverride >= 0 ? countOverride : (int)xyz.size() / 3, F = (int)tri.size() / 3;
  Le16(b, (uint32_t)P);
  Le16(b, (uint32_t)edges);
  Le16(b, (uint32_t)F);
  b.resize(OLD_OBJECT_HEADER_BYTES, 0);
  // Coordinates are stored axis by axis, not point by point. For (1, 3, 2), (4, 0, 0), (0, 5, 0)
  // the floats are 1 4 0, then 2 0 0 for z, then 3 0 5 for y.
  for (int axis : {0, 2, 1})
    for (size_t i = 0; i < xyz.size() / 3; i++) LeFloat(b, (float)xyz[3 * i + axis]);
  // Each edge takes two 16-bit words, here zeros, between the points and the corners. With two
  // edges a reader must pass over 8 bytes, or it takes edge words for corners.
  for (int i = 0; i < 2 * edges; i++) Le16(b, 0);
  // All first corners, then all third, then all second: the single triangle 0, 1, 2 goes out as 0,
  // 2, 1. The mask lets a test store -1, which becomes 0xFFFF.
  for (int corner : {0, 2, 1})
    for (int i = 0; i < F; i++) Le16(b, (uint32_t)(tri[3 * i + corner] & 0xFFFF));
  return b;
}

// Works on its own copy, so the caller's bytes stay whole. n must not exceed the size, since the
// unsigned subtraction would wrap to a huge length.
SceneBytes Cut(SceneBytes b, size_t n) {
  b.resize(b.size() - n);
  return b;
}

// The count is given apart from the records so that the two can disagree. It sits at offset 44 as
// 16 bits, and the records follow from offset 46 with nothing between them.
SceneBytes OldScene(int count, const std::vector<SceneBytes> &objects) {
  SceneBytes b(OLD_SCENE_MAGIC, OLD_SCENE_MAGIC + 7);
  b.resize(44, 0);
  Le16(b, (uint32_t)(count & 0xFFFF));
  for (const SceneBytes &o : objects) b.insert(b.end(), o.begin(), o.end());
  return b;
}

// An eight-byte head of tag, name length and data size, then the name without a terminating zero,
// then the data. sizeOverride is 64 bits wide so that 0xFFFFFFFF can be asked for while -1 still
// means the true size.
SceneBytes Chunk(const std::string &name, const SceneBytes &data, int64_t sizeOverride = -1) {
  SceneBytes b;
  Le16(b, SCENE_CHUNK_TAG);
  Le16(b, (uint32_t)name.size());
  Le32(b, (uint32_t)(sizeOverride >= 0 ? sizeOverride : (int64_t)data.size()));
  b.insert(b.end(), name.begin(), name.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

SceneBytes PointChunk(double x, double y, double z) {
  SceneBytes d;
  for (double v : {x, y, z}) LeDouble(d, v);
  return Chunk("Point", d);
}

// The defaults make a record that decodes, so a test changes just the field it is about. The frame
// runs left, top, right, bottom, as fractions from 0 to 1 with left before right and top before
// bottom.
struct ViewportValues {
  double frame[4] = {0.25, 0.1, 0.75, 0.6};
  int32_t projection = 1;
  double target[3] = {1, 2, 3};
  double angles[3] = {0.1, 0.2, 0.3};
  double divisor = 2, scale = 8, distance = 50;
  double cplane[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  double spacing = 2.5;
  int32_t count = 12;
};

// Written field by field because copying the struct could bring in alignment padding after the
// 32-bit projection. The 23 doubles and two 32-bit integers make 192 bytes, so the 191-byte
// viewport case is one byte short.
SceneBytes ViewportData(const ViewportValues &v) {
  SceneBytes d;
  for (double x : v.frame) LeDouble(d, x);
  Le32(d, (uint32_t)v.projection);
  for (double x : v.target) LeDouble(d, x);
  for (double x : v.angles) LeDouble(d, x);
  LeDouble(d, v.divisor);
  LeDouble(d, v.scale);
  LeDouble(d, v.distance);
  for (double x : v.cplane) LeDouble(d, x);
  LeDouble(d, v.spacing);
  Le32(d, (uint32_t)v.count);
  return d;
}

// Exactly five characters are taken from magic, without its terminator, so a shorter string must
// not be passed.
SceneBytes Scene(const std::vector<SceneBytes> &chunks, const char *magic = SCENE_MAGIC) {
  SceneBytes b(magic, magic + 5);
  for (const SceneBytes &c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

// Returns the path so that a call can stand inside the reader's argument list. Opening with "wb"
// empties an existing file, which lets every case of a table reuse one name.
std::string Put(const std::string &path, const SceneBytes &b) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return "";
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  fclose(f);
  return path;
}

}  // namespace

TEST_F(ExchangeTest, OldObjectRecordsAxesCornersAndCounts) {
  // x = 1, z = 2, y = 3 gives the point (1, 3, 2); corners are stored
  // first, third, second.
  const std::string p = Put(Path("one.3do"), OldObject({1, 3, 2, 4, 0, 0, 0, 5, 0}, {0, 1, 2}, 2));
  ASSERT_EQ(ReadOldObjectFile(p.c_str()), 1);
  std::vector<MeshObject *> m = Meshes();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(std::vector<double>(m[0]->points, m[0]->points + 3), std::vector<double>({1, 3, 2}));
  // A triangle comes back as a four-index face with its last corner repeated. Getting 0, 1, 2 in
  // order also shows that the stored corner order was undone and the two edges were passed over.
  EXPECT_EQ(std::vector<int32_t>(m[0]->faces, m[0]->faces + 4), std::vector<int32_t>({0, 1, 2, 2}));
  EXPECT_EQ(m[0]->header.color[0], 10);
  EXPECT_EQ(m[0]->header.color[2], 30);
  EXPECT_TRUE(Holds("Created a mesh: num points = 3  num faces = 1"));

  std::vector<double> big;
  for (int i = 0; i < OLD_OBJECT_MAX_COUNT; i++) big.insert(big.end(), {(double)i, 0, (double)(i % 7)});
  struct Case {
    const char *name;
    SceneBytes bytes;
    bool made;
    const char *message;
  } cases[] = {
      {"15000 points", OldObject(big, {0, 1, 2}), true, "Created a mesh: num points = 15000"},
      {"15001 points", OldObject(big, {0, 1, 2}, 0, 15001), false, "This file is messed up."},
      {"a corner of -1", OldObject({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, -1, 2}), false, "Error Creating Object."},
      {"a corner of P", OldObject({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 3, 2}), false, "Error Creating Object."},
      {"no faces", OldObject({0, 0, 0}, {}), false, "Error Creating Object."},
      {"cut short", Cut(OldObject({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}), 1), false, "This file is messed up."},
      {"another magic", SceneBytes(70, 'K'), false, "This file is messed up."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SunkRecord r;
    r.keep = false;
    ExchangeSink s = MakeSink(&r);
    // This reader takes an open stream instead of a path, so the test opens the file and closes it
    // after the call.
    FILE *f = fopen(Put(Path("c.3do"), c.bytes).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadOldSceneObjectWithSink(f, &s), c.made ? 1 : 0);
    fclose(f);
    EXPECT_EQ(r.meshes.size(), c.made ? 1u : 0u);
    EXPECT_TRUE(Holds(c.message));
  }
  EXPECT_EQ(ReadOldObjectFile(Path("missing.3do").c_str()), 0);
  EXPECT_TRUE(Holds("File Error - Invalid filename"));
}

TEST_F(ExchangeTest, OldScenesReadTheirCountOfRecords) {
  const SceneBytes tri = OldObject({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  // Corner 5 lies outside the three points, so this record is refused although its length is
  // right. The record after it can therefore still be found.
  const SceneBytes bad = OldObject({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 5, 2});
  struct Case {
    const char *name;
    SceneBytes bytes;
    int32_t rc;
    size_t meshes;
  } cases[] = {
      {"two records", OldScene(2, {tri, tri}), 1, 2},
      {"a bad record between good ones", OldScene(3, {tri, bad, tri}), 1, 2},
      {"count 0", OldScene(0, {tri}), 1, 0},
      {"count -1", OldScene(-1, {tri}), 1, 0},
      {"more records counted than stored", OldScene(32767, {tri}), 1, 1},
      {"another magic", SceneBytes(60, 'x'), 0, 0},
      {"a short header", SceneBytes(OLD_SCENE_MAGIC, OLD_SCENE_MAGIC + 7), 0, 0},
  };
  // The result tells only whether the header was accepted. A refused record, or a file that ends
  // before its count is reached, still gives 1. Count -1 is stored as 0xFFFF and yields no meshes,
  // so it is not taken as 65535.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SunkRecord r;
    ExchangeSink s = MakeSink(&r);
    EXPECT_EQ(ReadOldSceneWithSink(Put(Path("s.scn"), c.bytes).c_str(), &s), c.rc);
    EXPECT_EQ(r.meshes.size(), c.meshes);
  }
  EXPECT_EQ(ReadOldScene(Path("missing.scn").c_str()), 0);
  EXPECT_TRUE(Holds("File Error - Invalid filename in ReadOldScene() - Aborting Load"));
}

TEST_F(ExchangeTest, ChunkedScenesStopAtABadChunkAndKeepWhatCameBefore) {
  ViewportValues v;
  struct Case {
    const char *name;
    SceneBytes bytes;
    size_t points, viewports;
    const char *message;
  } cases[] = {
      {"points and a viewport",
       Scene({PointChunk(1, 2, 3), Chunk("viewport20", ViewportData(v)), PointChunk(4, 5, 6)}), 2, 1,
       "Taking Care of Viewport chunk..."},
      {"a data size of 0", Scene({PointChunk(1, 2, 3), Chunk("Point", {}), PointChunk(4, 5, 6)}), 1, 0,
       "Error reading chunk from file. chunksize = 0"},
      {"a data size past the file", Scene({PointChunk(1, 2, 3), Chunk("Point", {1, 2, 3}, 0xFFFFFFFF)}), 1, 0,
       "Error reading chunk from file. chunksize = 4294967295"},
      {"a name past the file", Scene({PointChunk(1, 2, 3), SceneBytes({0xAB, 0x59, 0xFF, 0xFF, 1, 0, 0, 0, 'P'})}),
       1, 0, "Error reading file - stringsize incorrect."},
      {"a bad tag", Scene({PointChunk(1, 2, 3), SceneBytes({0xAA, 0x59, 0, 0, 0, 0, 0, 0}), PointChunk(4, 5, 6)}), 1,
       0, "Encountered a bogus chunk - aborting read"},
      {"a viewport of 191 bytes", Scene({Chunk("viewport20", SceneBytes(191, 0)), PointChunk(4, 5, 6)}), 1, 0,
       "Bogus Viewport Chunk"},
      {"an unknown class", Scene({Chunk("Teapot", {1, 2}), PointChunk(4, 5, 6)}), 1, 0,
       "Found an unidentified Chunk"},
  };
  // Two kinds of trouble differ in the point counts. A bad tag, name length or data size leaves no
  // way to find the next chunk, so the read stops and a later point is lost. An unknown class or a
  // viewport of the wrong size is passed over, and the point after it still arrives. The result is
  // 1 either way.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SunkRecord r;
    ExchangeSink s = MakeSink(&r);
    // Replaces the chunk handler set by MakeSink. Returning -1 disowns the class, which is what
    // brings up the "unidentified" message for Teapot; 0 refuses the data and 1 takes it. The
    // lambda captures nothing, so the record comes in through d.
    s.chunk = [](void *d, const char *name, const uint8_t *bytes, size_t size) -> int32_t {
      if (strcasecmp(name, "Point") != 0) return -1;
      SunkRecord *rec = (SunkRecord *)d;
      // Three doubles are 24 bytes; the check must come before the memcpy, which would otherwise
      // read past shorter data.
      if (size != 24) return 0;
      double p[3];
      memcpy(p, bytes, sizeof p);
      rec->points.push_back({p[0], p[1], p[2]});
      return 1;
    };
    EXPECT_EQ(OpenSceneWithSink(Put(Path("c.scn"), c.bytes).c_str(), &s), 1);
    EXPECT_EQ(r.points.size(), c.points);
    EXPECT_EQ(r.viewports.size(), c.viewports);
    EXPECT_TRUE(Holds(c.message));
  }
  SunkRecord r;
  ExchangeSink s = MakeSink(&r);
  // Differs from the accepted "scn20" by more than letter case: the last digit decides here.
  EXPECT_EQ(OpenSceneWithSink(Put(Path("m.scn"), Scene({}, "SCN21")).c_str(), &s), 0);
  EXPECT_TRUE(Holds("File Error - Unknown file format or corrupted file"));
  EXPECT_EQ(OpenSceneWithSink(Path("missing.scn").c_str(), &s), 0);
  EXPECT_TRUE(Holds("File Error - Invalid filename in OpenScene - Aborting Open"));
}

TEST_F(ExchangeTest, ViewportRecordsOutOfRangeAreRefused) {
  ExchangeViewport out;
  const SceneBytes good = ViewportData(ViewportValues());
  ASSERT_EQ(DecodeViewportChunk(good.data(), good.size(), &out), 1);
  // With projection 1 the lens is the scale itself, 8, and the divisor of 2 plays no part.
  EXPECT_EQ(out.lens, 8.0);
  EXPECT_EQ(out.frame[2], 0.75);
  EXPECT_EQ(out.gridCount, 12);
  ViewportValues persp;
  persp.projection = 2;
  const SceneBytes pb = ViewportData(persp);
  ASSERT_EQ(DecodeViewportChunk(pb.data(), pb.size(), &out), 1);
  EXPECT_EQ(out.lens, 4.0);  // the scale over its divisor
  struct Case {
    const char *name;
    // Each change starts from fresh defaults, so a refusal has one cause. The two divisor cases
    // also set projection 2, because the divisor counts only there.
    void (*change)(ViewportValues *);
  } cases[] = {
      {"a fraction above 1", [](ViewportValues *v) { v->frame[2] = 1.5; }},
      {"left after right", [](ViewportValues *v) { v->frame[0] = 0.8; }},
      {"top not above bottom", [](ViewportValues *v) { v->frame[3] = v->frame[1]; }},
      {"a fraction not a number", [](ViewportValues *v) { v->frame[1] = NAN; }},
      {"projection 3", [](ViewportValues *v) { v->projection = 3; }},
      {"scale 0", [](ViewportValues *v) { v->scale = 0; }},
      {"perspective divisor 0", [](ViewportValues *v) { v->projection = 2, v->divisor = 0; }},
      {"perspective divisor infinite", [](ViewportValues *v) { v->projection = 2, v->divisor = INFINITY; }},
      {"spacing negative", [](ViewportValues *v) { v->spacing = -1; }},
      {"grid count negative", [](ViewportValues *v) { v->count = -1; }},
      {"grid count too large", [](ViewportValues *v) { v->count = 1 << 20; }},
      {"a target not finite", [](ViewportValues *v) { v->target[1] = INFINITY; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewportValues v;
    c.change(&v);
    const SceneBytes b = ViewportData(v);
    EXPECT_EQ(DecodeViewportChunk(b.data(), b.size(), &out), -1);
  }
  // In a file: the message, and the read goes on.
  ViewportValues bad;
  bad.count = -5;
  SunkRecord r;
  ExchangeSink s = MakeSink(&r);
  // Notes every chunk handed to it, whatever its class. The final count of 1 is thus the point
  // alone: the refused viewport was not passed on as an ordinary chunk.
  s.chunk = [](void *d, const char *, const uint8_t *, size_t) -> int32_t {
    ((SunkRecord *)d)->chunks.push_back("x");
    return 1;
  };
  // The name in capitals still reaches the viewport decoder, as its own message shows, so class
  // names match without regard to case.
  EXPECT_EQ(OpenSceneWithSink(Put(Path("v.scn"), Scene({Chunk("VIEWPORT20", ViewportData(bad)),
                                                            PointChunk(0, 0, 0)})).c_str(), &s), 1);
  EXPECT_TRUE(Holds("Error reading Viewport Chunk"));
  EXPECT_TRUE(r.viewports.empty());
  EXPECT_EQ(r.chunks.size(), 1u);
}

TEST_F(ExchangeTest, OpenSceneLaysOutItsViewportsOrTheStandardOnes) {
  // The layer's start put the scene test in the open path and filled the
  // rows of the older files.
  EXPECT_TRUE(g_SceneFileHooks.isScene == IsSceneFile && g_SceneFileHooks.open == OpenScene);
  EXPECT_TRUE(FileTypeReader(FILE_TYPE_3DO) == ReadOldObjectFile);
  EXPECT_TRUE(FileTypeReader(FILE_TYPE_SCN) == ReadOldScene);
  const std::string plain = Put(Path("plain.scn"), Scene({PointChunk(1, 2, 3)}, "scn20"));
  EXPECT_EQ(IsSceneFile(plain.c_str()), 1);
  EXPECT_EQ(IsSceneFile(Path("missing.scn").c_str()), 0);
  // Clears the viewports first, so the three counted below are those the open laid out for a file
  // that has none of its own.
  DestroyAllViewports();
  // Objects of a scene are never recorded for undo, also in a Merge.
  g_ReadIntoUndo = 1;
  ASSERT_EQ(OpenScene(plain.c_str()), 1);
  g_ReadIntoUndo = 0;
  EXPECT_EQ(CountViewports(), 3);
  ASSERT_EQ(ObjectsOfClass(PointObjectClassId).size(), 1u);
  EXPECT_EQ(PointOf(ObjectsOfClass(PointObjectClassId)[0])->point[2], 3.0);
  EXPECT_EQ(g_CurrentUndo.created.count, 0);

  DestroyAllViewports();
  ViewportValues v;
  v.projection = 2;
  // A file with its own viewport gets just that one, without the standard three.
  ASSERT_EQ(OpenScene(Put(Path("vp.scn"), Scene({Chunk("VIEWPORT20", ViewportData(v))})).c_str()), 1);
  ASSERT_EQ(CountViewports(), 1);
  const Viewport *vp = FirstViewport;
  EXPECT_EQ(g_ActiveViewport, vp);
  EXPECT_EQ(vp->leftFraction, 0.25);
  EXPECT_EQ(vp->bottomFraction, 0.6);
  EXPECT_EQ(vp->projection, 2);
  // Scale 8 over divisor 2, since the projection is 2.
  EXPECT_EQ(vp->lens, 4.0);
  EXPECT_EQ(vp->gridSpacing, 2.5);
  EXPECT_EQ(vp->gridSections, 12);
  EXPECT_EQ(vp->target[1], 2.0);
  // This count is not in the file, so a positive value must have been worked out while opening.
  EXPECT_GT(vp->thinCount, 0);
}
