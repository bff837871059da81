// Tests of the SLC writer: header lines, the sampling table, layers and
// boundaries as bytes, patched counts and extents, the end marker, write
// failures and contours tessellated from curves.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>

#include "af_test_util.h"
#include "iges_test_util.h"
#include "writer_internal.h"

namespace {

// Holds the writer state for one test together with a temporary file. The memset gives null
// pointers and zero counts, which the writer then fills in; the destructor frees the contour
// points and closes whatever file pFile then points to.
struct Slc {
  AF_SLC_INFO info;
  explicit Slc(const char *package = "zento") {
    memset(&info, 0, sizeof info);
    info.pFile = tmpfile();
    info.unit = 2;
    // The copy brings no terminator with it; for names shorter than the field the zeroes from the
    // memset end the string.
    memcpy(info.package, package, strnlen(package, sizeof info.package));  // may fill all 32
    info.chord_deviation = 0.01;
    info.short_chord = 0.001;
    info.long_chord = 10.0;
    info.relative_deviation = 0.0;
    info.max_depth = 8;
  }
  ~Slc() {
    free(info.points);
    if (info.pFile) fclose(info.pFile);
  }
  std::string Bytes() { return ReadAll(info.pFile); }
};

// Reads four bytes as a little-endian integer, whatever the host's byte order. The cast to
// unsigned char comes first because a plain char of 0xFF may be -1 and would fill the upper bits
// when widened.
uint32_t U32(const std::string &b, size_t at) {
  return (uint32_t)(unsigned char)b[at] | (uint32_t)(unsigned char)b[at + 1] << 8 |
         (uint32_t)(unsigned char)b[at + 2] << 16 | (uint32_t)(unsigned char)b[at + 3] << 24;
}

// Copies the bit pattern into a float, so written values can be compared exactly with the float
// that went in.
float F32(const std::string &b, size_t at) {
  const uint32_t u = U32(b, at);
  float f;
  memcpy(&f, &u, sizeof f);
  return f;
}

/* Offset of the first byte after the 0x1A mark and the reserved bytes. */
size_t TableStart(const std::string &b) { return b.find('\x1a') + 1 + 256; }

}  // namespace

// The table pins the length limit of the package name: 30 characters are written as given, while
// 31 characters and an empty name both become "Unknown". With no layer written, the extents stay
// at zero.
TEST(SlcWriter, HeaderLinesAndPackage) {
  struct Case {
    std::string package, line;
  } cases[] = {
      {"zento", "-PACKAGE zento"},
      {"", "-PACKAGE Unknown"},
      {std::string(30, 'p'), "-PACKAGE " + std::string(30, 'p')},
      {std::string(31, 'p'), "-PACKAGE Unknown"},
  };
  for (const Case &c : cases) {
    Slc s(c.package.c_str());
    EXPECT_EQ(0, AF_SLC_WriteHeader(&s.info));
    EXPECT_EQ(0, AF_SLC_Finish(0.0, &s.info));
    const std::string b = s.Bytes();
    const std::string head = b.substr(0, b.find('\x1a'));
    const std::string expect = "-SLCVER 2.0\r\n-UNIT MM\r\n-TYPE PART\r\n" + c.line +
                               "\r\n-EXTENTS        0.00,       0.00        0.00,       0.00        0.00,"
                               "       0.00\r\n-CHORDDEV 0.010000\r\n-ARCRES 0.0\r\n-SURFTOL 0.0\r\n"
                               "-GAPTOL 0.0\r\n-MAXGAPFOUND 0.0\r\n-EXTLWC 0.0\r\n";
    EXPECT_EQ(expect, head) << c.package;
  }
}

// Walks the file byte by byte after the header. Offsets are built up from the sizes of the records
// before them, so a change in one record's layout shifts all later checks.
TEST(SlcWriter, LayersBoundariesCountsAndExtents) {
  Slc s;
  ASSERT_EQ(0, AF_SLC_WriteHeader(&s.info));
  EXPECT_EQ(0, AF_SLC_AddSampling(1.0, 0.25, 0.5, &s.info));
  // The square is given open with four points; the writer must repeat the first to close it, which
  // makes the stored count 5.
  const float square[8] = {1.234f, 1.234f, 3, 1.234f, 3, 3, 1.234f, 3};
  const float tri[6] = {2, 2, 2.5f, 2, 2, 2.5f};
  EXPECT_EQ(0, AF_SLC_BeginLayer(1.0, &s.info));
  EXPECT_EQ(0, AF_SLC_WriteBoundary(4, square, &s.info));
  EXPECT_EQ(0, AF_SLC_WriteBoundary(3, tri, &s.info));
  EXPECT_EQ(0, AF_SLC_BeginLayer(1.25, &s.info));
  EXPECT_EQ(0, AF_SLC_WriteBoundary(3, tri, &s.info));
  EXPECT_EQ(0, AF_SLC_BeginLayer(1.5, &s.info));  // no boundary: only its z
  EXPECT_EQ(0, AF_SLC_Finish(1.75, &s.info));
  EXPECT_EQ(nullptr, s.info.points);
  const std::string b = s.Bytes();
  size_t at = TableStart(b);
  EXPECT_EQ(1, b[at]);
  EXPECT_EQ(1.0f, F32(b, at + 1));
  EXPECT_EQ(0.25f, F32(b, at + 5));
  EXPECT_EQ(0.5f, F32(b, at + 9));
  EXPECT_EQ(0.0f, F32(b, at + 13));
  // One count byte and one table entry of four floats: 1 + 4 * 4 = 17.
  at += 17;
  EXPECT_EQ(1.0f, F32(b, at));
  EXPECT_EQ(2u, U32(b, at + 4));   // patched boundary count
  EXPECT_EQ(5u, U32(b, at + 8));   // four points, the first repeated
  EXPECT_EQ(0u, U32(b, at + 12));  // gaps
  // The modulus makes i = 4 compare with point 0, the closing point. Points start 16 bytes into
  // the layer, after z, the boundary count, the vertex count and the gap count, and take 8 bytes
  // each.
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(square[2 * (i % 4)], F32(b, at + 16 + 8 * i));
    EXPECT_EQ(square[2 * (i % 4) + 1], F32(b, at + 20 + 8 * i));
  }
  // Skips the first boundary; the count found there is the triangle's 3 + 1.
  at += 16 + 5 * 8;
  EXPECT_EQ(4u, U32(b, at));
  at += 8 + 4 * 8;
  EXPECT_EQ(1.25f, F32(b, at));
  EXPECT_EQ(1u, U32(b, at + 4));
  // Skips z and boundary count, then vertex and gap counts, then four points.
  at += 8 + 8 + 4 * 8;
  EXPECT_EQ(1.5f, F32(b, at));
  EXPECT_EQ(1.75f, F32(b, at + 4));
  // After the empty layer's z come the closing z 1.75 and a four-byte end mark, 12 bytes in all,
  // with nothing after them.
  EXPECT_EQ(at + 12, b.size());
  EXPECT_EQ("\xff\xff\xff\xff", b.substr(b.size() - 4));
  // The extents line has the same width as the zero line of an empty file, so filling it in moves
  // no byte after it. 1.234 shows as 1.23, and z runs up to the 1.75 given to Finish.
  EXPECT_NE(std::string::npos,
            b.find("-EXTENTS        1.23,       3.00        1.23,       3.00        1.00,       1.75\r\n"));
}

TEST(SlcWriter, ChecksAndSamplingTableBound) {
  Slc s;
  ASSERT_EQ(0, AF_SLC_WriteHeader(&s.info));
  MessageCapture cap;
  const float two[4] = {0, 0, 1, 1};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SLC_WriteBoundary(2, two, &s.info));
  EXPECT_EQ("ILLEGAL INPUT: (!(vertex_count < 3 || !aVertex)) failed", cap.Last());
  // Setting the size directly reaches the limit without adding 254 entries; 253 is the last size
  // at which an entry is accepted.
  s.info.table_size = 254;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SLC_AddSampling(0, 1, 0, &s.info));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pInfo || pInfo->table_size < 0 || pInfo->table_size >= 254)) failed",
            cap.Last());
  // A layer with boundaries but no recorded offset has no place where its count could be patched,
  // so the call must be refused.
  s.info.boundary_count = 3;
  s.info.offset_boundary_count = 0;
  const float tri[6] = {0, 0, 1, 0, 0, 1};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SLC_WriteBoundary(3, tri, &s.info));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pInfo->offset_boundary_count)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SLC_WriteString("", &s.info));
  EXPECT_EQ("ILLEGAL INPUT: (!(!(*s))) failed", cap.Last());
  EXPECT_EQ("SLCIO.cpp", BaseName(cap.messages()[0].file));
}

// Writes to /dev/full fail for lack of space. The header and layer calls still return 0, so the
// test requires that the failure is reported by Finish at the latest and appears among the
// messages.
TEST(SlcWriter, WriteFailuresReachFinish) {
  FILE *full = fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full on this machine";
  // Without buffering each write reaches the device at once; otherwise the failure might not show
  // until a flush.
  setvbuf(full, nullptr, _IONBF, 0);
  Slc s;
  // The temporary file is closed by hand because its pointer is about to be replaced; the
  // destructor then closes the /dev/full stream instead.
  fclose(s.info.pFile);
  s.info.pFile = full;
  MessageCapture cap;
  EXPECT_EQ(0, AF_SLC_WriteHeader(&s.info));
  const float tri[6] = {0, 0, 1, 0, 0, 1};
  EXPECT_EQ(0, AF_SLC_BeginLayer(0.0, &s.info));
  AF_SLC_WriteBoundary(3, tri, &s.info);
  EXPECT_NE(0, AF_SLC_Finish(1.0, &s.info));
  EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (AF_SLC_WriteByte) failed"));
}

TEST(SlcWriter, TessellatedCircleIsAClosedContour) {
  AF_NURB circle = {0, 0, 0, 0, nullptr, nullptr};
  const double O[3] = {1, 2, 0}, X[3] = {3, 0, 0}, Y[3] = {0, 3, 0};
  ASSERT_EQ(0, AF_QuadraticNurbEllipse(2, O, X, Y, &circle));
  Slc s;
  s.info.chord_deviation = 0.001;
  const int rc = AF_SLC_TessellateCurve(&circle, &s.info);
  EXPECT_GE(rc, 0);
  ASSERT_GE(s.info.point_count, 8);
  // The chord deviation is 0.001 but the points are held to 1e-5: the contour's vertices lie on
  // the circle of radius 3 about (1, 2), and the deviation applies to the chords between them.
  for (int i = 0; i < s.info.point_count; i++) {
    const double x = s.info.points[2 * i] - 1.0, y = s.info.points[2 * i + 1] - 2.0;
    EXPECT_NEAR(3.0, hypot(x, y), 1e-5) << i;
  }
  // The point that repeats the first is gone.
  const int n = s.info.point_count;
  EXPECT_GT(hypot(s.info.points[2 * n - 2] - s.info.points[0], s.info.points[2 * n - 1] - s.info.points[1]), 1e-3);
  // The circle's arrays belong to this test and are freed here, while the contour points are freed
  // by the Slc destructor.
  free(circle.cv);
  free(circle.knot);
}
