// lwo_test.cpp: LightWave objects: export and read back (axes, winding,
// surfaces and layers), polygons of every size, detail polygons, headers,
// hostile sizes and indices, the point limit, and the sample files.
#include <math.h>

#include "counting_sink.h"
#include "display/model_file.h"
#include "document/layer.h"
#include "exchange/lwo.h"
#include "exchange_fixture.h"

using namespace exchange_fixture;
using namespace exchange_sink_test;

namespace {

typedef std::vector<uint8_t> LwoBytes;

// The file is big-endian, so the high byte goes first: 0x0102 becomes 01 02. Bits above the low 16
// are dropped.
void PutU2(LwoBytes &b, uint32_t v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}

void PutU4(LwoBytes &b, uint32_t v) {
  // The shift count must be signed, as the loop ends when it falls from 0 to -8.
  for (int s = 24; s >= 0; s -= 8) b.push_back((uint8_t)(v >> s));
}

// Copies exactly four characters and no terminator, so id must have at least four.
void PutId(LwoBytes &b, const char *id) { b.insert(b.end(), id, id + 4); }

void PutFloat(LwoBytes &b, float x) {
  uint32_t u;
  // The float's bits are copied unchanged and then written high byte first, so 1.0f becomes 3F 80
  // 00 00.
  memcpy(&u, &x, 4);
  PutU4(b, u);
}

// A chunk: id, size, data, a pad byte for an odd size.
LwoBytes Chunk(const char *id, const LwoBytes &data) {
  LwoBytes b;
  PutId(b, id);
  // The size counts the data without the pad byte. Three bytes of data give a size of 3 but a
  // chunk of 12 bytes: 8 of header, 3 of data and 1 of padding.
  PutU4(b, (uint32_t)data.size());
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

LwoBytes Form(const std::vector<LwoBytes> &chunks, const char *type = "LWOB") {
  LwoBytes body;
  PutId(body, type);
  for (const LwoBytes &c : chunks) body.insert(body.end(), c.begin(), c.end());
  LwoBytes b;
  PutId(b, "FORM");
  // The form's size includes the four-character type but not the eight bytes of "FORM" and the
  // size itself.
  PutU4(b, (uint32_t)body.size());
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Points in the file's axis order (x, then the model's z, then y).
LwoBytes Points(const std::vector<double> &modelXyz) {
  LwoBytes d;
  // Coordinates left over after the last full triple are ignored.
  for (size_t i = 0; i + 2 < modelXyz.size(); i += 3) {
    PutFloat(d, (float)modelXyz[i]);
    PutFloat(d, (float)modelXyz[i + 2]);
    PutFloat(d, (float)modelXyz[i + 1]);
  }
  return Chunk("PNTS", d);
}

LwoBytes Names(const std::vector<std::string> &names) {
  LwoBytes d;
  for (const std::string &n : names) {
    d.insert(d.end(), n.begin(), n.end());
    d.push_back(0);
    // A name and its zero must fill an even number of bytes. "Skin" takes 5 and gets a second
    // zero, while "A" takes 2 and needs none.
    if ((n.size() + 1) & 1) d.push_back(0);
  }
  return Chunk("SRFS", d);
}

// Polygons as {n, indices..., surface[, detail count, details...]}.
LwoBytes Polygons(const std::vector<std::vector<int>> &polys) {
  // Values go out as 16-bit words, and negative ones keep their two's complement form: -2 is
  // written as FFFE. That lets the tests give negative surfaces and vertex counts directly.
  LwoBytes d;
  for (const auto &p : polys)
    for (int v : p) PutU2(d, (uint32_t)(v & 0xFFFF));
  return Chunk("POLS", d);
}

LwoBytes Surface(const std::string &name, uint8_t r, uint8_t g, uint8_t b) {
  LwoBytes d(name.begin(), name.end());
  d.push_back(0);
  if ((name.size() + 1) & 1) d.push_back(0);
  PutId(d, "FLAG");
  // Inside a surface the size after each id is 16 bits wide, not 32 as in a chunk header. FLAG
  // therefore has a size of 2 and then its value.
  PutU2(d, 2);
  PutU2(d, 4);
  PutId(d, "COLR");
  PutU2(d, 4);
  d.insert(d.end(), {r, g, b, 0});
  return Chunk("SURF", d);
}

// Points 0 to 3 are the corners of a unit square. Points 4 and 5 lie at x = 2, so (1, 4, 5) is a
// triangle joined to the square at point 1.
const std::vector<double> k_Square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};

std::string WriteBytes(const std::string &path, const LwoBytes &b) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return "";
  // An empty vector still creates an empty file, which the test of refused headers needs.
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  fclose(f);
  return path;
}

// Reads through a sink that gathers the meshes in a record, so a test can look at points, faces
// and layer names directly. The return code is handed back only when rc is given.
SunkRecord ReadLwoSunk(const std::string &path, int32_t *rc = nullptr) {
  SunkRecord r;
  ExchangeSink s = MakeSink(&r);
  const int32_t got = ReadLwoFileWithSink(path.c_str(), &s);
  if (rc) *rc = got;
  return r;
}

}  // namespace

TEST_F(ExchangeTest, LwoExportOfTwoObjectsReadsBackOnTwoWhiteLayers) {
  // A triangle (a, b, c) and a quad; the model point (1, 2, 3) first.
  ASSERT_NE(AddTestMesh({1, 2, 3, 4, 0, 0, 0, 5, 0}, {0, 1, 2, 2}), nullptr);
  ASSERT_NE(AddTestMesh({0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, {0, 1, 2, 3}), nullptr);
  const std::string p = Path("two.lwo");
  ASSERT_EQ(WriteLwoFile(p.c_str(), 0), 1);
  // The model lists the quad first: its points come first in PNTS.  The
  // triangle's first point (1, 2, 3) is written as the floats 1, 3, 2.
  const std::string bytes = ReadFile(p);
  // The points start at byte 20: 8 for the FORM header, 4 for the type and 8 for the PNTS header.
  // Each point is three 4-byte floats, so this length covers the quad's four points and the
  // triangle's first.
  ASSERT_GE(bytes.size(), 20u + 12 * 5);
  const size_t at = 20 + 12 * 4;
  float xyz[3];
  for (int k = 0; k < 3; k++) {
    uint32_t u = 0;
    // The cast keeps a byte above 127 from being sign-extended, which would set all the higher
    // bits of u.
    for (int i = 0; i < 4; i++) u = u << 8 | (uint8_t)bytes[at + 4 * k + i];
    memcpy(&xyz[k], &u, 4);
  }
  EXPECT_EQ(xyz[0], 1.0f);
  EXPECT_EQ(xyz[1], 3.0f);
  EXPECT_EQ(xyz[2], 2.0f);
  const int32_t layers = LayerTable.count;
  ASSERT_EQ(ReadLwoFile(p.c_str()), 1);
  std::vector<MeshObject *> m = Meshes();
  // Reading adds to the model without replacing it, so the read meshes are found at indices 2 and
  // 3.
  ASSERT_EQ(m.size(), 4u);  // the two written, then the two read
  EXPECT_EQ(LayerTable.count, layers + 2);
  for (int i = 2; i < 4; i++) {
    EXPECT_STREQ(LayerAt(m[i]->header.layer)->name, i == 2 ? "srf1" : "srf2");
    EXPECT_EQ(m[i]->header.color[0], 255);
    EXPECT_EQ(m[i]->header.color[2], 255);
  }
  // The quad and the triangle read back with their own winding.
  ASSERT_EQ(m[2]->faceCount, 1);
  EXPECT_EQ(std::vector<int32_t>(m[2]->faces, m[2]->faces + 4), std::vector<int32_t>({0, 1, 2, 3}));
  ASSERT_EQ(m[3]->pointCount, 3);
  EXPECT_EQ(std::vector<int32_t>(m[3]->faces, m[3]->faces + 4), std::vector<int32_t>({0, 1, 2, 2}));
  EXPECT_EQ(std::vector<double>(m[3]->points, m[3]->points + 3), std::vector<double>({1, 2, 3}));
}

TEST_F(ExchangeTest, LwoOneSurfaceGivesOneMeshOnTheCurrentLayerInItsColour) {
  // Surface numbers in polygons count from 1, so the final 1 in both polygons means "Skin".
  const LwoBytes file = Form({Names({"Skin"}), Surface("Skin", 200, 100, 50), Points(k_Square),
                              Polygons({{4, 0, 1, 2, 3, 1}, {3, 1, 4, 5, 1}})});
  const int32_t layers = LayerTable.count;
  ASSERT_EQ(ReadLwoFile(WriteBytes(Path("one.lwo"), file).c_str()), 1);
  std::vector<MeshObject *> m = Meshes();
  ASSERT_EQ(m.size(), 1u);
  // With just one surface no layer is made, even though the surface has a name. The mesh takes the
  // current layer and gets the surface's colour on the object itself.
  EXPECT_EQ(LayerTable.count, layers);
  EXPECT_EQ(m[0]->header.layer, CurrentLayer);
  EXPECT_EQ(m[0]->header.color[0], 200);
  EXPECT_EQ(m[0]->header.color[1], 100);
  EXPECT_EQ(m[0]->header.color[2], 50);
  EXPECT_EQ(m[0]->pointCount, 6);
  EXPECT_EQ(m[0]->faceCount, 2);
}

TEST_F(ExchangeTest, LwoPolygonsOfEverySizeDetailsAndBadRecords) {
  const std::vector<double> pentagon = {0, 0, 0, 2, 0, 0, 3, 1, 0, 1, 2, 0, -1, 1, 0};
  // Both names are declared in every case, so surfaces 1 and 2 are valid and 0 and 3 are not. In
  // the detail case, -2 means surface 2 with details: the next 2 is their count, and the two
  // polygons after it are skipped. The {3, 2, 3, 4, 1} that follows must still be read, which
  // shows that the reader stepped over them by the right length.
  struct Case {
    const char *name;
    std::vector<std::vector<int>> polys;
    std::vector<int> facesPerMesh;
  } cases[] = {
      {"a pentagon is three triangles", {{5, 0, 1, 2, 3, 4, 1}}, {3}},
      {"points and lines make no face", {{1, 0, 1}, {2, 0, 1, 1}, {0, 1}, {3, 0, 1, 2, 1}}, {1}},
      {"a negative surface skips its details", {{3, 0, 1, 2, -2, 2, 3, 0, 1, 2, 1, 4, 0, 1, 2, 3, 1}, {3, 2, 3, 4, 1}},
       {1, 1}},
      {"an index past the points", {{3, 0, 1, 5, 1}, {3, 0, 1, 2, 1}}, {1}},
      {"surfaces outside the names", {{3, 0, 1, 2, 0}, {3, 0, 1, 2, 3}, {3, 0, 1, 2, 2}}, {1}},
      {"a negative vertex count ends the chunk", {{3, 0, 1, 2, 1}, {-3, 0, 1, 2, 1}, {3, 0, 1, 2, 1}}, {1}},
      {"a vertex count past the chunk", {{3, 0, 1, 2, 1}, {30000, 0, 1}}, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const LwoBytes file = Form({Names({"A", "B"}), Points(pentagon), Polygons(c.polys)});
    SunkRecord r = ReadLwoSunk(WriteBytes(Path("p.lwo"), file));
    ASSERT_EQ(r.meshes.size(), c.facesPerMesh.size());
    // Four indices make one face, so dividing by 4 gives the number of faces.
    for (size_t i = 0; i < r.meshes.size(); i++) EXPECT_EQ((int)r.meshes[i].faces.size() / 4, c.facesPerMesh[i]);
  }
  // The pentagon's triangles cover its area (5) once.
  const LwoBytes file = Form({Names({"A"}), Points(pentagon), Polygons({{5, 0, 1, 2, 3, 4, 1}})});
  SunkRecord r = ReadLwoSunk(WriteBytes(Path("p5.lwo"), file));
  ASSERT_EQ(r.meshes.size(), 1u);
  double area = 0;
  const SunkMesh &m = r.meshes[0];
  for (size_t f = 0; f < m.faces.size(); f += 4) {
    const double *a = &m.points[3 * m.faces[f]], *b = &m.points[3 * m.faces[f + 1]], *q = &m.points[3 * m.faces[f + 2]];
    // The areas are signed, so a triangle wound against the others would lower the sum and an
    // overlap would raise it. The absolute value is taken at the end because the whole mesh may
    // face either way.
    area += 0.5 * ((b[0] - a[0]) * (q[1] - a[1]) - (q[0] - a[0]) * (b[1] - a[1]));
  }
  EXPECT_NEAR(fabs(area), 5.0, 1e-12);
}

TEST_F(ExchangeTest, LwoPolygonsBeforePointsAndSplitSurfacesKeepTheirPointsInOrder) {
  // POLS before PNTS and SRFS; surface 2's faces use points 5, 4, 1.
  const LwoBytes file = Form({Polygons({{3, 0, 1, 2, 1}, {3, 5, 4, 1, 2}, {4, 0, 1, 2, 3, 1}}), Points(k_Square),
                              Names({"Hull", "Roof"}), Surface("Roof", 10, 20, 30)});
  SunkRecord r = ReadLwoSunk(WriteBytes(Path("split.lwo"), file));
  ASSERT_EQ(r.meshes.size(), 2u);
  EXPECT_EQ(r.meshes[0].layerName, "Hull");
  EXPECT_EQ(r.meshes[0].faces.size(), 8u);
  // "Hull" uses only points 0 to 3, so it gets 4 points of 3 coordinates and not all six of the
  // file.
  EXPECT_EQ(r.meshes[0].points.size(), 12u);
  EXPECT_EQ(r.meshes[1].layerName, "Roof");
  EXPECT_EQ(r.meshes[1].style.color[1], 20);
  // Points 1, 4, 5 numbered 0, 1, 2; the file's (5, 4, 1) reads as (5, 1, 4).
  EXPECT_EQ(r.meshes[1].points, std::vector<double>({1, 0, 0, 2, 0, 0, 2, 1, 0}));
  // Exchanging y and z mirrors the shape, so the corner order is reversed to keep the face's side,
  // with the first corner left in place. Point 5 is number 2, point 1 is 0 and point 4 is 1, and
  // the last index is repeated for a triangle.
  EXPECT_EQ(r.meshes[1].faces, std::vector<int32_t>({2, 0, 1, 1}));
}

TEST_F(ExchangeTest, LwoHeadersAndMissingDataAreRefused) {
  struct Case {
    const char *name;
    LwoBytes bytes;
    const char *message;
  } cases[] = {
      {"not FORM", LwoBytes({'F', 'O', 'R', 'N', 0, 0, 0, 4, 'L', 'W', 'O', 'B'}), "This is a corrupt LightWave file."},
      {"a newer form", Form({Points(k_Square)}, "LWO2"), "This doesn't appear to be a LightWave file."},
      {"no polygons", Form({Names({"A"}), Points(k_Square)}), "Couldn't find any data."},
      {"no points", Form({Names({"A"}), Polygons({{3, 0, 1, 2, 1}})}), "Couldn't find any data."},
      {"no surface names", Form({Points(k_Square), Polygons({{3, 0, 1, 2, 1}})}), "Couldn't find any data."},
      {"an empty file", LwoBytes(), "This is a corrupt LightWave file."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -1 means that the 0 expected below has to come from the reader.
    int32_t rc = -1;
    SunkRecord r = ReadLwoSunk(WriteBytes(Path("h.lwo"), c.bytes), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(r.meshes.empty());
    EXPECT_TRUE(Holds(c.message));
  }
  EXPECT_EQ(ReadLwoFile(Path("missing.lwo").c_str()), 0);
}

TEST_F(ExchangeTest, LwoChunkSizesPastTheFormReadOnlyWhatIsThere) {
  LwoBytes file = Form({Names({"A"}), Points(k_Square), Polygons({{3, 0, 1, 2, 1}, {3, 2, 3, 0, 1}})});
  // The form and the POLS chunk claim 2^32 - 1 bytes: the file's end ends
  // the read, both polygons are kept.
  for (int i = 4; i < 8; i++) file[i] = 0xFF;
  // Each polygon is five 16-bit numbers, or 10 bytes, and POLS is the last chunk. Going back over
  // both polygons and 4 more bytes lands on the chunk's size field.
  const size_t pols = file.size() - 2 * 10 - 4;
  // Checks the offset before anything is overwritten, so a change to the chunks above fails here
  // and not as a puzzling read.
  ASSERT_EQ(std::string(file.begin() + pols - 4, file.begin() + pols), "POLS");
  for (size_t i = pols; i < pols + 4; i++) file[i] = 0xFF;
  SunkRecord r = ReadLwoSunk(WriteBytes(Path("big.lwo"), file));
  ASSERT_EQ(r.meshes.size(), 1u);
  EXPECT_EQ(r.meshes[0].faces.size(), 8u);
}

TEST_F(ExchangeTest, LwoAtMostSixtyFiveThousandFiveHundredThirtyFivePointsAreWritten) {
  // Two meshes of 32767 and 32768 points: 65535 in all are written.
  auto strip = [](int32_t n, double z) {
    std::vector<double> p;
    std::vector<int32_t> f;
    // The points zigzag between y = 0 and y = 1, and each three in a row make a triangle. A strip
    // of n points has n - 2 faces, and together they use every point.
    for (int32_t i = 0; i < n; i++) p.insert(p.end(), {(double)(i / 2), (double)(i % 2), z});
    for (int32_t i = 0; i + 2 < n; i++) f.insert(f.end(), {i, i + 1, i + 2, i + 2});
    return std::make_pair(p, f);
  };
  auto a = strip(32767, 0), b = strip(32768, 1);
  ASSERT_NE(AddTestMesh(a.first, a.second), nullptr);
  ObjectHeader *hb = AddTestMesh(b.first, b.second);
  ASSERT_NE(hb, nullptr);
  const std::string p = Path("limit.lwo");
  ASSERT_EQ(WriteLwoFile(p.c_str(), 0), 1);
  SunkRecord r = ReadLwoSunk(p);
  ASSERT_EQ(r.meshes.size(), 2u);
  EXPECT_EQ(r.meshes[0].points.size() + r.meshes[1].points.size(), 3u * 65535);
  // One more point is refused, and nothing is written.
  UnhookHeader(hb);
  FreeHeader(hb);
  // This strip replaces the one of 32768 points, so the total is 32767 + 32769 = 65536, one above
  // the limit.
  auto d = strip(32769, 3);
  ASSERT_NE(AddTestMesh(d.first, d.second), nullptr);
  const std::string q = Path("over.lwo");
  EXPECT_EQ(WriteLwoFile(q.c_str(), 0), 0);
  EXPECT_TRUE(Holds("There are too many mesh points for a LightWave file."));
  EXPECT_TRUE(Holds("All these objects added together have 65536 points, and a single"));
  EXPECT_TRUE(Holds("LightWave file can only have a maximum of 65535 points in it."));
  EXPECT_EQ(ReadFile(q), "");
  // An empty model is refused with a message of its own, apart from the one about too many points.
  ClearModel();
  EXPECT_EQ(WriteLwoFile(q.c_str(), 0), 0);
  EXPECT_TRUE(Holds("Couldn't find any objects to write out."));
}

TEST_F(ExchangeTest, LwoSampleFilesReadWithTheirChunksCounts) {
  // The samples' counts, taken from their chunks by hand: PNTS size / 12
  // points; one concave polygon of 66 corners (n - 2 triangles), and 48
  // triangles and 240 quads, all on surface 1.
  struct Case {
    const char *name;
    // The concave polygon gives 66 - 2 = 64 triangles. The sphere gives 48 + 240 = 288 faces,
    // since a quad stays one face and is not split.
    size_t points, faces;
  } cases[] = {{"exchange_concave_assimp.lwo", 64, 64}, {"exchange_sphere_assimp.lwo", 266, 288}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t rc = 0;
    SunkRecord r = ReadLwoSunk(std::string(ZT_TEST_DATA_DIR) + "/" + c.name, &rc);
    EXPECT_EQ(rc, 1);
    ASSERT_EQ(r.meshes.size(), 1u);
    EXPECT_EQ(r.meshes[0].points.size(), 3 * c.points);
    EXPECT_EQ(r.meshes[0].faces.size(), 4 * c.faces);
  }
}

TEST_F(ExchangeTest, LwoAssimpReadsOurFilesWithTheSameCounts) {
  if (!HaveAssimp()) GTEST_SKIP() << "assimp-utils is not installed";
  const std::string sample = std::string(ZT_TEST_DATA_DIR) + "/exchange_sphere_assimp.lwo";
  // A negative count means that the tool gave no face count for a sample known to be good. The
  // test is then skipped, so that the tool's own limits are not blamed on the writer.
  if (AssimpCount(sample, "Faces:") < 0)
    GTEST_SKIP() << "this assimp cannot read LWOB files, not even its own samples";
  // One quad and one triangle over five points, so both kinds of face are written and the tool
  // must count two.
  ASSERT_NE(AddTestMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 1}, {0, 1, 2, 3, 0, 1, 4, 4}), nullptr);
  const std::string p = Path("ours.lwo");
  ASSERT_EQ(WriteLwoFile(p.c_str(), 0), 1);
  EXPECT_EQ(AssimpCount(p, "Faces:"), 2);
}
