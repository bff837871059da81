// raw_test.cpp: raw triangle files: grouping by name lines, the word
// counts that make a triangle, the written form, and assimp's counts of
// our files and of its own sample files.
#include "counting_sink.h"
#include "exchange/raw.h"
#include "exchange_fixture.h"

using namespace exchange_fixture;
using namespace exchange_sink_test;

namespace {

const char k_Tri1[] = "0 0 0 1 0 0 0 1 0\n";
const char k_Tri2[] = "0 0 1 1 0 1 0 1 1\n";

}  // namespace

TEST_F(ExchangeTest, RawNameLinesGroupTrianglesIntoMeshes) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<int> faces;  // per mesh, in creation order
  } cases[] = {
      {"no name line", std::string(k_Tri1) + k_Tri2 + k_Tri1, {3}},
      {"two named groups", std::string("One\n") + k_Tri1 + "Two\n" + k_Tri2 + k_Tri2, {1, 2}},
      {"triangles before the first name join it", std::string(k_Tri1) + "One\n" + k_Tri2 + "Two\n" + k_Tri1,
       {2, 1}},
      {"a name at the very end adds nothing", std::string("One\n") + k_Tri1 + "Two\n", {1}},
      {"ten words: the tenth is ignored", "0 0 0 1 0 0 0 1 0 tex.png\n", {1}},
      {"a word that is no number", "0 0 0 1 0 abc 0 1 0\n" + std::string(k_Tri1), {1}},
      {"other word counts are ignored", "0 0 0 1 0 0 0 1\n0 0 0 1 0 0 0 1 0 1 1\n" + std::string(k_Tri1), {1}},
      {"nothing", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SunkRecord r;
    ExchangeSink s = MakeSink(&r);
    EXPECT_EQ(ReadRawTrianglesWithSink(Write("t.raw", c.text).c_str(), &s), 1);
    ASSERT_EQ(r.meshes.size(), c.faces.size());
    for (size_t i = 0; i < c.faces.size(); i++) {
      EXPECT_EQ((int)r.meshes[i].faces.size() / 4, c.faces[i]);
      EXPECT_EQ(r.meshes[i].points.size(), 9u * c.faces[i]);
    }
  }
  SunkRecord r;
  ExchangeSink s = MakeSink(&r);
  EXPECT_EQ(ReadRawTrianglesWithSink(Path("missing.raw").c_str(), &s), 0);
}

TEST_F(ExchangeTest, RawTwelveNumbersTakeTheLastNine) {
  ASSERT_EQ(ReadRawTriangles(Write("t.raw", "1 2 3 4 5 6 7 8 9 10 11 12\n").c_str()), 1);
  std::vector<MeshObject *> m = Meshes();
  ASSERT_EQ(m.size(), 1u);
  ASSERT_EQ(m[0]->pointCount, 3);
  for (int i = 0; i < 9; i++) EXPECT_EQ(m[0]->points[i], 4.0 + i);
  const int32_t want[4] = {0, 1, 2, 2};
  for (int i = 0; i < 4; i++) EXPECT_EQ(m[0]->faces[i], want[i]);
}

TEST_F(ExchangeTest, RawQuadIsWrittenAsTwoLinesAndReadsBackAsTwoTriangles) {
  ASSERT_NE(AddTestMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.5}, {0, 1, 2, 3}), nullptr);
  ASSERT_NE(AddTestMesh({0, 0, 2, 1, 0, 2, 0, 1, 2}, {0, 1, 2, 2}), nullptr);
  const std::string p = Path("out.raw");
  ASSERT_EQ(WriteRawTriangles(p.c_str(), 0), 1);
  // The newest object first, as the model lists them.
  EXPECT_EQ(ReadFile(p),
            "Object1\n"
            " 0.000000 0.000000 2.000000 1.000000 0.000000 2.000000 0.000000 1.000000\t2.000000 \n"
            "Object2\n"
            " 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1.000000\t0.000000 \n"
            " 0.000000 0.000000 0.000000 1.000000 1.000000 0.000000 0.000000 1.000000\t0.500000 \n");
  SunkRecord r;
  ExchangeSink s = MakeSink(&r);
  ASSERT_EQ(ReadRawTrianglesWithSink(p.c_str(), &s), 1);
  ASSERT_EQ(r.meshes.size(), 2u);
  EXPECT_EQ(r.meshes[1].points.size(), 3u * 6);
  EXPECT_EQ(r.meshes[1].faces.size(), 4u * 2);
  EXPECT_EQ(WriteRawTriangles(Path("no/dir.raw").c_str(), 0), 0);
}

TEST_F(ExchangeTest, RawAssimpCountsMatchOnOurFilesAndItsSamples) {
  if (!HaveAssimp()) GTEST_SKIP() << "assimp-utils is not installed";
  std::vector<double> pts;
  std::vector<int32_t> faces;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) pts.insert(pts.end(), {(double)i, (double)j, (double)(i + j)});
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      const int a = i * 4 + j;
      faces.insert(faces.end(), {a, a + 4, a + 5, j == 1 ? a + 5 : a + 1});
    }
  ASSERT_NE(AddTestMesh(pts, faces), nullptr);
  const std::string p = Path("ours.raw");
  ASSERT_EQ(WriteRawTriangles(p.c_str(), 0), 1);
  EXPECT_EQ(AssimpCount(p, "Faces:"), 6 * 2 + 3);
  // assimp's own sample of plain triangles, read in place.
  const char *wuson = "/usr/share/assimp/models/RAW/Wuson.raw";
  if (FILE *f = fopen(wuson, "r")) {
    fclose(f);
    SunkRecord r;
    ExchangeSink s = MakeSink(&r);
    ASSERT_EQ(ReadRawTrianglesWithSink(wuson, &s), 1);
    ASSERT_EQ(r.meshes.size(), 1u);
    EXPECT_EQ((long)r.meshes[0].faces.size() / 4, AssimpCount(wuson, "Faces:"));
  }
}

TEST_F(ExchangeTest, RawSampleFilesWithColoursAndTexturesCountByHand) {
  // assimp refuses both of its samples (its scene check fails), so their
  // counts are the lines counted by hand: 12-word lines with a colour
  // first, 10-word lines with a texture last (the three before the first
  // name join its group).
  struct Case {
    const char *name;
    std::vector<int> faces;
  } cases[] = {{"exchange_withcolor_assimp.raw", {2, 2}}, {"exchange_withtexture_assimp.raw", {5, 2}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SunkRecord r;
    ExchangeSink s = MakeSink(&r);
    ASSERT_EQ(ReadRawTrianglesWithSink((std::string(ZT_TEST_DATA_DIR) + "/" + c.name).c_str(), &s), 1);
    ASSERT_EQ(r.meshes.size(), c.faces.size());
    for (size_t i = 0; i < c.faces.size(); i++) EXPECT_EQ((int)r.meshes[i].faces.size() / 4, c.faces[i]);
  }
}
