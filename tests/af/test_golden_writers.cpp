// Byte-for-byte tests of the writers against checked-in golden files
// (tests/data/golden_*): the IGES writer (its file date masked), STL text
// and binary, SLC, and the chunked container (its time and build lines
// masked).  The IGES file also goes through a save, read, save round trip.
//
// A deliberate change of a format is recorded by running the tests once
// with ZT_UPDATE_GOLDEN=1 in the environment, which rewrites the golden
// files; the change then shows in review as a diff of tests/data.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>

#include "af_test_util.h"
#include "iges_test_util.h"

namespace {

std::string DataPath(const std::string &name) { return std::string(ZT_TEST_DATA_DIR) + "/" + name; }

std::string ReadFile(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return std::string();
  const std::string bytes = ReadAll(f);
  fclose(f);
  return bytes;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

typedef std::string (*Mask)(const std::string &bytes);
std::string NoMask(const std::string &bytes) { return bytes; }

/* Compares bytes with the golden file after the same mask on both; on a
 * difference the bytes are left in the test folder for inspection. */
::testing::AssertionResult MatchesGolden(const std::string &bytes, const std::string &name,
                                         Mask mask = NoMask) {
  const std::string path = DataPath(name);
  if (getenv("ZT_UPDATE_GOLDEN")) {
    if (!WriteFile(path, bytes)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  const std::string golden = ReadFile(path);
  if (golden.empty()) return ::testing::AssertionFailure() << "no golden file " << path;
  const std::string a = mask(bytes), b = mask(golden);
  if (a == b) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) at++;
  const std::string left = std::string(ZT_TEST_TMP_DIR) + "/" + name;
  WriteFile(left, bytes);
  return ::testing::AssertionFailure()
         << name << ": " << a.size() << " bytes against " << b.size() << " golden, first difference at "
         << at << " (written to " << left << ")";
}

/* ------------------------------------------------------------------------
 * IGES
 * ------------------------------------------------------------------------ */

/* The file creation date (global field 18) is the time of writing: the 13
 * characters after the first "13H" of the G section. */
std::string MaskIgesDate(const std::string &bytes) {
  std::string b = bytes;
  const size_t g = b.find("G      1");
  const size_t h = g == std::string::npos ? g : b.find("13H", g > 72 ? g - 72 : 0);
  if (h != std::string::npos && h + 16 <= b.size()) b.replace(h + 3, 13, 13, '#');
  return b;
}

struct IgesWriter {
  AF_IGESW_FILE w;
  IgesWriter() {
    memset(&w, 0, sizeof w);
    strcpy(w.file_name, "golden_writer.igs");
    w.pFile = tmpfile();
    AF_IGESW_CreateTempFile(&w);
    strcpy(w.sender_product_id, "golden part");
    strcpy(w.receiver_product_id, "any reader");
    strcpy(w.system_id, "Zento tests");
    strcpy(w.author, "tester");
    strcpy(w.organization, "Zento");
    w.year = 2024, w.month = 5, w.date = 6, w.hour = 7, w.minute = 8, w.second = 9;
    w.unit_system = AF_MILLIMETERS;
    w.scale = 1.0;
    w.tolerance = 0.001;
  }
  ~IgesWriter() {
    if (w.pFile) fclose(w.pFile);
    if (w.pTempFile) fclose(w.pTempFile);
  }
  IgesWriter(const IgesWriter &) = delete;
  IgesWriter &operator=(const IgesWriter &) = delete;
  /* A curve as 126 with the properties the writer finds for it. */
  int Curve(const AF_NURB &n, int color, const char *label) {
    int linear, planar, closed, periodic;
    double max_coord, normal[3];
    if (AF_IGESW_GetNurbProperties(&n, w.tolerance, &linear, &planar, &closed, &periodic, &max_coord,
                                   normal))
      return -1;
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    de.color = color;
    snprintf(de.label, sizeof de.label, "%.8s", label);
    return AF_IGESW_Write126(&n, 0, 0, planar, closed, periodic, max_coord, normal, &de, &w);
  }
  int Surface(const AF_NURB_SRF &s) {
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    de.subscript = 3;
    int reversed[2] = {0, 0}, closed[2] = {0, 0}, periodic[2] = {0, 0};
    return AF_IGESW_WriteNurbSrf(&s, reversed, 0, closed, periodic, 4.0, &de, &w);
  }
  /* A line (110) built through the line functions, as an entity writer
   * outside the library builds its parameter data. */
  int Line(const double P0[3], const double P1[3]) {
    int rc = AF_IGESW_PutInt(110, &w);
    if (!rc) rc = AF_IGESW_PutChar(w.param_delimiter, &w);
    if (!rc) rc = AF_IGESW_PutReals(3, P0, &w);
    if (!rc) rc = AF_IGESW_PutChar(w.param_delimiter, &w);
    if (!rc) rc = AF_IGESW_PutReals(3, P1, &w);
    if (!rc) rc = AF_IGESW_PutChar(w.record_delimiter, &w);
    if (!rc) rc = AF_IGESW_UpdateMaxCoord(3, P0, &w);
    if (!rc) rc = AF_IGESW_UpdateMaxCoord(3, P1, &w);
    if (rc) return rc;
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    de.type = 110;
    de.level = 2;
    return AF_IGESW_WriteDE(&de, &w);
  }
};

/* The entities of the golden IGES file. */
struct IgesFixture {
  double cubic_cv[5 * 3] = {0, 0, 0, 1, 2, 0.5, 3, 3, 1, 4, 1, 1.5, 6, 0, 2};
  double cubic_knot[7] = {0, 0, 0, 1.5, 3, 3, 3};
  AF_NURB cubic;
  AF_NURB arc;
  double srf_cv[2 * 3 * 4];
  double srf_knot0[2] = {0, 2};
  double srf_knot1[4] = {0, 0, 1, 1};
  AF_NURB_SRF srf;
  double line0[3] = {-1, -2, -3}, line1[3] = {1.25, 2.5, 3.75};
  IgesFixture() {
    AF_InitNurb(3, 0, 4, 5, cubic_cv, cubic_knot, &cubic);
    memset(&arc, 0, sizeof arc);
    const double centre[3] = {0, 0, 1}, start[3] = {2, 0, 1}, mid[3] = {sqrt(2.0), sqrt(2.0), 1},
                 end[3] = {0, 2, 1};
    EXPECT_EQ(0, AF_Quadratic3dNurbArc(3, nullptr, centre, 2.0, start, mid, end, AF_HALF_PI, &arc));
    /* A quarter cylinder of radius 1 along x, rational across (index 1). */
    const double w = sqrt(0.5);
    const double row[3][4] = {{0, 1, 0, 1}, {0, w, w, w}, {0, 0, 1, 1}};
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 3; j++) {
        double *p = srf_cv + (i * 3 + j) * 4;
        for (int k = 0; k < 4; k++) p[k] = row[j][k];
        p[0] = 2.0 * i * row[j][3];
      }
    memset(&srf, 0, sizeof srf);
    srf.dim = 3, srf.is_rat = 1;
    srf.order[0] = 2, srf.order[1] = 3;
    srf.cv_count[0] = 2, srf.cv_count[1] = 3;
    srf.knot[0] = srf_knot0, srf.knot[1] = srf_knot1;
    srf.cv = srf_cv;
  }
  ~IgesFixture() {
    free(arc.cv);
    free(arc.knot);
  }
};

/* Reads every entity of an IGES file and writes them again in order. */
std::string ReadAndWriteAgain(const std::string &bytes) {
  AF_IGESR_FILE r;
  memset(&r, 0, sizeof r);
  strcpy(r.current_file_name, "golden_writer.igs");
  r.pFile = OpenBytes(bytes);
  if (AF_IGESR_Begin(&r) != 0) return "";
  IgesWriter out;
  if (AF_IGESW_Begin(&out.w) != 0) return "";
  for (int i = 0; i < r.DE_count; i++) {
    AF_IGES_DE *de = &r.DE_table[i];
    void *e = nullptr;
    if (AF_IGESR_GetEntity(&r, de, &e) != 0 || !e) return "";
    int rc = -1;
    if (de->type == 126)
      rc = out.Curve(*static_cast<AF_IGES_ENTITY_126 *>(e)->nurb, de->color, de->label);
    else if (de->type == 128)
      rc = out.Surface(*static_cast<AF_IGES_ENTITY_128 *>(e)->srf);
    else if (de->type == 110)
      rc = out.Line(static_cast<AF_IGES_ENTITY_110 *>(e)->start, static_cast<AF_IGES_ENTITY_110 *>(e)->end);
    if (rc <= 0) return "";
  }
  AF_IGESR_End(&r);
  fclose(r.pFile);
  if (AF_IGESW_End(&out.w) != 0) return "";
  return ReadAll(out.w.pFile);
}

/* ------------------------------------------------------------------------
 * Chunked container
 * ------------------------------------------------------------------------ */

/* The start chunk's "Last modified:" and "Preprocessor:" lines carry the
 * time of writing and the build date; they are masked, and so is the
 * chunk's length word, which their lengths change. */
std::string MaskStartChunk(const std::string &bytes) {
  if (bytes.size() < 40) return bytes;
  uint32_t length = 0;
  for (int k = 3; k >= 0; k--) length = length << 8 | (unsigned char)bytes[36 + k];
  if (40 + (size_t)length > bytes.size()) return bytes;
  std::string text = bytes.substr(40, length);
  for (const char *key : {"Last modified: ", "Preprocessor:  "}) {
    const size_t at = text.find(key);
    if (at == std::string::npos) continue;
    const size_t from = at + strlen(key), to = text.find('\n', from);
    if (to != std::string::npos) text.replace(from, to - from, "#");
  }
  return bytes.substr(0, 36) + "####" + text + bytes.substr(40 + length);
}

std::string ChunkFile() {
  FILE *f = tmpfile();
  EXPECT_EQ(0, AF_WriteFileStart(AF_MILLIMETERS, "golden tests", "Two chunks follow.", 1, f));
  /* A long chunk with a CRC over a string, integers and raw bytes. */
  gooheader h;
  EXPECT_EQ(0, AF_BeginWriteChunk(0x00200011u, 0, &h, f));
  EXPECT_EQ(0, AF_BeginChunkCRC(&h));
  EXPECT_EQ(0, AF_WriteString("layer one", &h));
  const unsigned char ints[8] = {0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(0, AF_Write(sizeof ints, ints, &h));
  EXPECT_EQ(0, AF_WriteChunkCRC(&h));
  EXPECT_EQ(0, AF_EndWriteChunk(&h));
  /* A short chunk, then a long chunk holding a short and a long one. */
  gooheader s;
  EXPECT_EQ(0, AF_BeginWriteChunk(0x80400025u, -5, &s, f));
  gooheader outer, inner_short, inner;
  EXPECT_EQ(0, AF_BeginWriteChunk(0x00300001u, 0, &outer, f));
  EXPECT_EQ(0, AF_BeginWriteChunk(0x80000002u, 7, &inner_short, f));
  EXPECT_EQ(0, AF_BeginWriteChunk(0x00300003u, 0, &inner, f));
  EXPECT_EQ(0, AF_WriteString("", &inner));
  EXPECT_EQ(0, AF_WriteString("nested", &inner));
  EXPECT_EQ(0, AF_EndWriteChunk(&inner));
  EXPECT_EQ(0, AF_EndWriteChunk(&outer));
  const std::string bytes = ReadAll(f);
  fclose(f);
  return bytes;
}

/* ------------------------------------------------------------------------
 * STL and SLC
 * ------------------------------------------------------------------------ */

std::string StlFile(int binary) {
  /* A tetrahedron, moved by a transform the writer applies. */
  const double P[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  const double delta[3] = {0.5, -0.25, 2.0};
  AF_XFORM xform;
  AF_TranslationXform(delta, xform);
  FILE *f = tmpfile();
  AF_STL_FILE stl;
  EXPECT_EQ(0, AF_STLW_Begin(binary, f, 1, xform, &stl));
  for (const int *t : faces) EXPECT_EQ(0, AF_STLW_WriteFacet(P[t[0]], P[t[1]], P[t[2]], &stl));
  EXPECT_EQ(0, AF_STLW_End(&stl));
  const std::string bytes = ReadAll(f);
  fclose(f);
  return bytes;
}

std::string SlcFile() {
  AF_SLC_INFO info;
  memset(&info, 0, sizeof info);
  info.pFile = tmpfile();
  info.unit = 2;
  strcpy(info.package, "zento golden");
  info.chord_deviation = 0.05;
  info.short_chord = 0.001;
  info.long_chord = 1.0;
  info.max_depth = 6;
  EXPECT_EQ(0, AF_SLC_WriteHeader(&info));
  EXPECT_EQ(0, AF_SLC_AddSampling(0.0, 0.5, 0.1, &info));
  /* Layer one: a square with a square hole. */
  const float outer[8] = {0, 0, 4, 0, 4, 4, 0, 4};
  const float hole[8] = {1, 1, 1, 3, 3, 3, 3, 1};
  EXPECT_EQ(0, AF_SLC_BeginLayer(0.0, &info));
  EXPECT_EQ(0, AF_SLC_WriteBoundary(4, outer, &info));
  EXPECT_EQ(0, AF_SLC_WriteBoundary(4, hole, &info));
  /* Layer two: a circle of radius 1.5 tessellated from its curve. */
  AF_NURB circle;
  memset(&circle, 0, sizeof circle);
  const double centre[2] = {2, 2}, a0[2] = {1.5, 0}, a1[2] = {0, 1.5};
  EXPECT_EQ(0, AF_QuadraticNurbEllipse(2, centre, a0, a1, &circle));
  EXPECT_EQ(0, AF_SLC_BeginLayer(0.5, &info));
  EXPECT_EQ(0, AF_SLC_TessellateCurve(&circle, &info));
  EXPECT_EQ(0, AF_SLC_WriteBoundary(info.point_count, info.points, &info));
  free(circle.cv);
  free(circle.knot);
  EXPECT_EQ(0, AF_SLC_Finish(1.0, &info));
  const std::string bytes = ReadAll(info.pFile);
  fclose(info.pFile);
  return bytes;
}

}  // namespace

TEST(GoldenWriters, IgesFileMatchesItsGoldenCopy) {
  IgesFixture fx;
  IgesWriter wr;
  ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
  EXPECT_EQ(1, wr.Curve(fx.cubic, 3, "CUBIC"));
  EXPECT_EQ(3, wr.Curve(fx.arc, 0, "ARC"));
  EXPECT_EQ(5, wr.Surface(fx.srf));
  EXPECT_EQ(7, wr.Line(fx.line0, fx.line1));
  ASSERT_EQ(0, AF_IGESW_End(&wr.w));
  const std::string bytes = ReadAll(wr.w.pFile);
  EXPECT_TRUE(MatchesGolden(bytes, "golden_writer.igs", MaskIgesDate));
}

TEST(GoldenWriters, IgesGoldenFileSurvivesReadAndWriteAgain) {
  const std::string golden = ReadFile(DataPath("golden_writer.igs"));
  ASSERT_FALSE(golden.empty());
  const std::string again = ReadAndWriteAgain(golden);
  ASSERT_FALSE(again.empty()) << "the golden file did not read back into its entities";
  EXPECT_EQ(MaskIgesDate(golden), MaskIgesDate(again));
}

TEST(GoldenWriters, StlTextAndBinaryMatchTheirGoldenCopies) {
  EXPECT_TRUE(MatchesGolden(StlFile(0), "golden_tetrahedron.stl"));
  EXPECT_TRUE(MatchesGolden(StlFile(1), "golden_tetrahedron_binary.stl"));
}

TEST(GoldenWriters, SlcFileMatchesItsGoldenCopy) {
  EXPECT_TRUE(MatchesGolden(SlcFile(), "golden_slices.slc"));
}

TEST(GoldenWriters, ChunkFileMatchesItsGoldenCopy) {
  const std::string bytes = ChunkFile();
  EXPECT_TRUE(MatchesGolden(bytes, "golden_chunks.3dm", MaskStartChunk));
  /* The golden copy still reads: its start and its chunks in order. */
  const std::string golden = ReadFile(DataPath("golden_chunks.3dm"));
  FILE *f = OpenBytes(golden);
  int version = 0;
  ASSERT_EQ(0, AF_ReadFileStart(&version, nullptr, f));
  EXPECT_EQ(1, version);
  const uint32_t types[] = {0x00200011u, 0x80400025u, 0x00300001u};
  for (uint32_t type : types) {
    gooheader h;
    ASSERT_EQ(0, AF_BeginReadChunk(&h, f));
    EXPECT_EQ(type, h.typecode);
    if (type == 0x00200011u) {
      ASSERT_EQ(0, AF_BeginChunkCRC(&h));
      int32_t n = 0;
      ASSERT_EQ(0, AF_ReadInt(&n, &h));
      ASSERT_EQ(9, n);
      char text[9];
      ASSERT_EQ(0, AF_Read(9, text, &h));
      EXPECT_EQ("layer one", std::string(text, 9));
      unsigned char ints[8];
      ASSERT_EQ(0, AF_Read(sizeof ints, ints, &h));
      EXPECT_EQ(0x12345678, (int)(ints[0] | ints[1] << 8 | ints[2] << 16 | ints[3] << 24));
      EXPECT_EQ(0, AF_ReadChunkCRC(&h));
    } else {
      EXPECT_EQ(0, AF_SkipChunk(&h));
    }
  }
  gooheader end;
  EXPECT_EQ(AF_END_OF_FILE, AF_BeginReadChunk(&end, f));
  fclose(f);
}
