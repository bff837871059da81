// Kernel objects as model-file chunks: the spline body's layout against
// golden bytes made with Python struct, end flags and stored knots, the
// rational kinds and forms, the curve, trimmed-edge and boundary bodies,
// round trips that compare equal, passing over other chunks, and every
// reader check on changed bytes (counts, ranges, parts, CRCs, twin marks).
#include <math.h>
#include <string.h>

#include <vector>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "ag_test_util.h"
#include "agio_test_util.h"
#include "bridge_test_util.h"
#include "curve_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

const size_t kFixed = 16;  // object and body chunk headers

class Agio : public ::testing::Test {
 protected:
  void SetUp() override {
    AgioInstallTestHooks();
    AgioDoneCalls() = 0;
  }
};

/* The clamped one-span cubic Bezier through (0,0) (1,2) (3,2) (4,0). */
SplinePtr BezierCubic() {
  const double cv[] = {0, 0, 1, 2, 3, 2, 4, 0};
  const double knot[] = {0, 0, 0, 1, 1, 1};
  AF_NURB n;
  AF_InitNurb(2, 0, 4, 4, const_cast<double *>(cv), const_cast<double *>(knot), &n);
  AG_SPLINE *bs = nullptr;
  EXPECT_EQ(AF_ConvertNurbToAG_SPLINE(&n, &bs), 0);
  return SplinePtr(bs);
}

TEST_F(Agio, ClampedCubicMatchesGoldenBytesAndReadsBackShared) {
  SplinePtr bs = BezierCubic();
  int rc = -1;
  const ChunkBytes bytes = AgioWrite(bs.get(), &rc);
  ASSERT_EQ(rc, 0);
  const Bytes golden = DataFile("agio_bezier_cubic.bin");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.end())), Hex(golden));
  AG_OB *ob = nullptr;
  ASSERT_EQ(AgioRead(ChunkBytes(golden.begin(), golden.end()), &ob), 0);
  ObPtr back(ob);
  AG_SPLINE *r = static_cast<AG_SPLINE *>(ob);
  EXPECT_EQ(NodeKnots(r), (Vec{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(Runs(r), (std::vector<int>{3, 3}));
  EXPECT_EQ(r->ctype, AG_BEZIER);
  EXPECT_EQ(ag_compare(bs.get(), ob), 0);
  EXPECT_EQ(AgioDoneCalls(), 1);
}

TEST_F(Agio, EndFlagsAndStoredKnots) {
  struct Case {
    const char *name;
    int m;
    Vec knots;
    int flags;   // -1: no flags byte
    int stored;  // knots in the body
  } cases[] = {
      {"clamped cubic", 3, {0, 0, 0, 1, 2, 2, 2}, 3, 3},
      {"unclamped cubic", 3, {-2, -1, 0, 1, 2, 3, 4}, 0, 7},
      {"clamped start", 3, {0, 0, 0, 1, 2, 3, 4}, 1, 5},
      {"clamped end", 2, {-1, 0, 1, 1}, 2, 3},
      {"order 2", 1, {0, 1, 3}, -1, 3},
  };
  for (const Case &k : cases) {
    const int n = (int)k.knots.size() - 2 * k.m + 1, count = k.m + n;
    Vec pts;
    for (int i = 0; i < count; i++) pts.insert(pts.end(), {(double)i, (double)(i * i)});
    SplinePtr bs(MakeSpline(2, k.m, k.knots, pts));
    ASSERT_TRUE(bs) << k.name;
    const ChunkBytes bytes = AgioWrite(bs.get());
    const size_t flags_at = kFixed + 7 + 32;
    const size_t expected = flags_at + (k.flags >= 0 ? 1 : 0) + 8 * (k.stored + 2 * count) + 2;
    ASSERT_EQ(bytes.size(), expected) << k.name;
    if (k.flags >= 0) {
      EXPECT_EQ(bytes[flags_at], k.flags) << k.name;
    }
    AG_OB *ob = nullptr;
    ASSERT_EQ(AgioRead(bytes, &ob), 0) << k.name;
    ObPtr back(ob);
    EXPECT_EQ(NodeKnots(static_cast<AG_SPLINE *>(ob)), k.knots) << k.name;
    EXPECT_EQ(Runs(static_cast<AG_SPLINE *>(ob)), Runs(bs.get())) << k.name;
    EXPECT_EQ(ag_compare(bs.get(), ob), 0) << k.name;
  }
}

TEST_F(Agio, RationalKindsAndForms) {
  for (int rat : {-1, 1}) {
    SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {1, 0, 1, 0.5, 0.5, 0.5, 0, 1, 1}, rat));
    const ChunkBytes bytes = AgioWrite(bs.get());
    EXPECT_EQ(bytes[kFixed + 1], rat < 0 ? 1 : 2);
    AG_OB *ob = nullptr;
    ASSERT_EQ(AgioRead(bytes, &ob), 0);
    ObPtr back(ob);
    EXPECT_EQ(static_cast<AG_SPLINE *>(ob)->rat, rat);
    EXPECT_EQ(ag_compare(bs.get(), ob), 0);
  }
  // Form byte 3 reads as open; 4 is refused.
  SplinePtr bs = BezierCubic();
  ChunkBytes bytes = AgioWrite(bs.get());
  const size_t fixed = bytes.size() - kFixed - 2;
  bytes[kFixed + 5] = 3;
  AgioResign(bytes, 8, fixed);
  AG_OB *ob = nullptr;
  ASSERT_EQ(AgioRead(bytes, &ob), 0);
  EXPECT_EQ(static_cast<AG_SPLINE *>(ob)->form, 0);
  ag_ob_delete(&ob);
  bytes[kFixed + 5] = 4;
  AgioResign(bytes, 8, fixed);
  EXPECT_EQ(AgioRead(bytes, &ob), AF_UNEXPECTED_VALUE);
  EXPECT_EQ(ob, nullptr);
}

/* Writes b over bytes at offset and re-signs the top-level spline body. */
ChunkBytes Patched(ChunkBytes bytes, size_t offset, const std::vector<unsigned char> &b) {
  memcpy(&bytes[offset], b.data(), b.size());
  AgioResign(bytes, 8, bytes.size() - kFixed - 2);
  return bytes;
}

std::vector<unsigned char> LE(double x) {
  std::vector<unsigned char> b(8);
  memcpy(b.data(), &x, 8);
  return b;
}

TEST_F(Agio, SplineReaderRefusesWhatTheKernelCannotHold) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 2, 2}, {0, 0, 1, 2, 2, 0, 3, 1}));
  const ChunkBytes good = AgioWrite(bs.get());
  const size_t knots = kFixed + 7 + 32 + 1;  // flags 3: knots 0, 1, 2
  struct Case {
    const char *name;
    size_t offset;
    std::vector<unsigned char> bytes;
    int rc;
  } cases[] = {
      {"dimension 0", kFixed, {0}, AF_UNEXPECTED_VALUE},
      {"dimension 12", kFixed, {12}, AF_UNEXPECTED_VALUE},
      {"kind 3", kFixed + 1, {3}, AF_UNEXPECTED_VALUE},
      {"order 1", kFixed + 2, {1}, AF_UNEXPECTED_VALUE},
      {"degree 16", kFixed + 2, {17}, AF_UNEXPECTED_VALUE},
      {"count below order", kFixed + 3, {2, 0}, AF_UNEXPECTED_VALUE},
      {"negative count", kFixed + 3, {0xFF, 0xFF}, AF_UNEXPECTED_VALUE},
      {"count past the chunk", kFixed + 3, {0xFF, 0x7F}, AF_UNEXPECTED_VALUE},
      {"flag bit 2", knots - 1, {7}, AF_UNEXPECTED_VALUE},
      {"knots decrease", knots + 8, LE(-1), AF_UNEXPECTED_VALUE},
      {"knot not a number", knots + 8, LE(NAN), AF_UNEXPECTED_VALUE},
      {"infinite knot", knots + 16, LE(INFINITY), AF_UNEXPECTED_VALUE},
      {"run above the degree", knots + 8, LE(0), AF_UNEXPECTED_VALUE},
  };
  for (const Case &k : cases) {
    AG_OB *ob = nullptr;
    EXPECT_EQ(AgioRead(Patched(good, k.offset, k.bytes), &ob), k.rc) << k.name;
    EXPECT_EQ(ob, nullptr) << k.name;
  }
  EXPECT_EQ(AgioDoneCalls(), 0);
}

TEST_F(Agio, ObjectChunkChecks) {
  SplinePtr bs = BezierCubic();
  ChunkBytes bytes = AgioWrite(bs.get());
  MessageCapture capture;
  // Length 9.
  ChunkBytes short_chunk = bytes;
  short_chunk[4] = 9;
  short_chunk[5] = short_chunk[6] = short_chunk[7] = 0;
  AG_OB *ob = nullptr;
  EXPECT_EQ(AgioRead(short_chunk, &ob), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(),
            "ILLEGAL INPUT: (!(((objectheader->typecode)&0x7FFF0000) != 0x00010000 || "
            "objectheader->length < 10)) failed");
  EXPECT_EQ(BaseName(capture.messages().back().file), "AF_AGIO");
  // Without read hooks nothing is read.
  AF_SetAG_IOHooks(nullptr, nullptr, AgioCountDone);
  EXPECT_EQ(AgioRead(bytes, &ob), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!s_read_hook || !s_done_hook)) failed");
  EXPECT_EQ(ob, nullptr);
  AgioInstallTestHooks();
  // Typecode 0x1000A: passed over, the file at the next chunk.
  ChunkBytes other = bytes;
  other[0] = 0x0A;
  other.insert(other.end(), bytes.begin(), bytes.end());
  long end = 0;
  EXPECT_EQ(AgioRead(other, &ob, &end), 0);
  EXPECT_EQ(ob, nullptr);
  EXPECT_EQ(end, (long)bytes.size());
  // A changed control-point byte: the CRC fails and nothing is left.
  ChunkBytes changed = bytes;
  changed[changed.size() - 5] ^= 0x40;
  EXPECT_EQ(AgioRead(changed, &ob), AF_CRC_FAILED);
  EXPECT_EQ(ob, nullptr);
  EXPECT_EQ(AgioDoneCalls(), 0);
}

TEST_F(Agio, WritersRefuseWhatTheirFieldsCannotHold) {
  MessageCapture capture;
  int rc = 0;
  // A list has no chunk: nothing is written.
  ObPtr list(ag_ob_new(AG_ID_LIST));
  EXPECT_TRUE(AgioWrite(list.get(), &rc).empty());
  EXPECT_EQ(rc, AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.errors(), 0u);
  struct Case {
    const char *name;
    int dim, m, n;
  } cases[] = {{"dimension 128", 128, 1, 1}, {"order 128", 1, 127, 1}, {"count 32768", 1, 1, 32767}};
  for (const Case &k : cases) {
    SplinePtr bs(ag_bld_bs_kn(k.dim, nullptr, nullptr, 0, k.m, k.n, 0, 0, 1));
    ASSERT_TRUE(bs) << k.name;
    const ChunkBytes bytes = AgioWrite(bs.get(), &rc);
    EXPECT_EQ(rc, AF_ILLEGAL_INPUT) << k.name;
    EXPECT_TRUE(bytes.empty()) << k.name;  // refused before the object chunk
    EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (storable(object)) failed") << k.name;
  }
  EXPECT_EQ(AF_WriteAG_Object(nullptr, stdout), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!object || !fileptr)) failed");
}

TEST_F(Agio, WritersRefuseEveryWidthTheReadersRefuse) {
  // A file written must open again: each value past what the readers take
  // is refused with nothing written, alone or deep inside a curve; the
  // widest values the readers take still round-trip.
  MessageCapture capture;
  const int top = AF_AGIO_MAX_DEGREE, wide = AF_AGIO_MAX_DIM;
  const struct {
    const char *name;
    int dim, m, n;
    bool stored;
  } cases[] = {{"degree above the readers'", 1, top + 1, 1, false},
               {"dimension above the readers'", wide + 1, 1, 1, false},
               {"widest degree", 1, top, 1, true},
               {"widest dimension", wide, 1, 1, true}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<double> knots, points;
    for (int i = 0; i < 2 * k.m + k.n - 1; i++) knots.push_back(i < k.m ? 0.0 : i - k.m + 1.0);
    for (int i = 0; i < (k.m + k.n) * k.dim; i++) points.push_back(0.25 * i);
    for (int nested : {0, 1}) {
      AG_SPLINE *bs = MakeSpline(k.dim, k.m, knots, points);
      ASSERT_TRUE(bs);
      ObPtr ob(nested ? (AG_OB *)MakeCurve(k.dim, {bs}) : (AG_OB *)bs);
      int rc = -1;
      const ChunkBytes bytes = AgioWrite(ob.get(), &rc);
      if (!k.stored) {
        EXPECT_EQ(AF_ILLEGAL_INPUT, rc) << nested;
        EXPECT_EQ(-32101, rc);
        EXPECT_TRUE(bytes.empty()) << nested;
        continue;
      }
      ASSERT_EQ(0, rc) << nested;
      AG_OB *back = nullptr;
      ASSERT_EQ(0, AgioRead(bytes, &back)) << nested;
      ObPtr hold(back);
      EXPECT_EQ(0, ag_compare(ob.get(), back)) << nested;
    }
  }
}

/* A 2-D curve of three pieces. */
CurvePtr ThreePieces() {
  return CurvePtr(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1),
                                MakeSpline(2, 2, {1, 1, 2, 2}, {1, 0, 1.5, 1, 2, 0}),
                                MakeLine(2, {2, 0}, {2, -1}, 2, 3)}));
}

TEST_F(Agio, CurvesRoundTripAndCheckTheirParts) {
  CurvePtr crv = ThreePieces();
  const ChunkBytes bytes = AgioWrite(crv.get());
  AG_OB *ob = nullptr;
  ASSERT_EQ(AgioRead(bytes, &ob), 0);
  ObPtr back(ob);
  EXPECT_EQ(ag_compare(crv.get(), ob), 0);
  EXPECT_EQ(AgioDoneCalls(), 4);  // three parts, then the curve
  // The curve's fixed fields: dim, form, count and a 2-D box.
  const size_t fixed = 4 + 32, first = kFixed + fixed;
  const size_t second = first + 8 + (bytes[first + 4] | bytes[first + 5] << 8);
  // The second part made a surface chunk: refused.
  ChunkBytes wrong = bytes;
  wrong[second] = 0x07;
  AgioDoneCalls() = 0;
  EXPECT_EQ(AgioRead(wrong, &ob), AF_UNEXPECTED_VALUE);
  EXPECT_EQ(ob, nullptr);
  // A changed knot byte in the second part fails in that part's own CRC;
  // the curve's CRC covers its fixed fields only.
  ChunkBytes knot = bytes;
  knot[second + kFixed + 7 + 32 + 1 + 7] ^= 0x01;
  AgioDoneCalls() = 0;
  EXPECT_EQ(AgioRead(knot, &ob), AF_CRC_FAILED);
  EXPECT_EQ(ob, nullptr);
  EXPECT_EQ(AgioDoneCalls(), 1);  // only the first part was done
  // More pieces than the chunk can hold, or none.
  for (int count : {0, 1000, -3}) {
    ChunkBytes c = bytes;
    c[kFixed + 2] = (unsigned char)(count & 0xFF);
    c[kFixed + 3] = (unsigned char)((count >> 8) & 0xFF);
    AgioResign(c, 8, fixed);
    EXPECT_EQ(AgioRead(c, &ob), AF_UNEXPECTED_VALUE) << count;
    EXPECT_EQ(ob, nullptr);
  }
  // A piece of another dimension than the curve.
  CurvePtr mixed(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1)}));
  ChunkBytes m = AgioWrite(mixed.get());
  m[kFixed] = 3;  // the curve says 3-D
  m.insert(m.begin() + kFixed + 4 + 32, 16, 0);  // room for its wider box
  for (size_t at : {size_t(4), size_t(12)}) {  // both lengths grow by 16
    uint32_t len = m[at] | m[at + 1] << 8;
    len += 16;
    m[at] = len & 0xFF;
    m[at + 1] = (len >> 8) & 0xFF;
  }
  AgioResign(m, 8, 4 + 48);
  EXPECT_EQ(AgioRead(m, &ob), AF_UNEXPECTED_VALUE);
  EXPECT_EQ(ob, nullptr);
}

/* A trimmed edge of the 3D line P0 P1 (none when P0 is empty) over the
 * parameter line (0, 0) (1, 0). */
AG_TEDGE *Edge(AG_TEDGE *next, const Vec &P0, const Vec &P1, AG_TEDGE *twin = nullptr) {
  AG_CURVE *edge = P0.empty() ? nullptr : MakeCurve(3, {MakeLine(3, P0, P1, 0, 1)});
  AG_CURVE *pedge = MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1)});
  return ag_bld_te(next, nullptr, nullptr, edge, 1e-6, 0, -1, 1, pedge, 2e-6, twin);
}

TEST_F(Agio, TrimmedEdgesAndBoundariesRoundTrip) {
  AG_TEDGE *a = Edge(nullptr, {0, 0, 0}, {1, 0, 0});
  Edge(a, {1, 0, 0}, {1, 1, 0});
  Edge(a, {}, {});
  ObPtr loop(ag_bld_bnd(nullptr, nullptr, nullptr, 1, a));
  AG_BOUNDARY *bnd = static_cast<AG_BOUNDARY *>(loop.get());
  const double lo[2] = {0, -1}, hi[2] = {1, 2};
  memcpy(bnd->box->min, lo, sizeof lo);
  memcpy(bnd->box->max, hi, sizeof hi);
  const ChunkBytes bytes = AgioWrite(bnd);
  AG_OB *ob = nullptr;
  ASSERT_EQ(AgioRead(bytes, &ob), 0);
  ObPtr back(ob);
  EXPECT_EQ(ag_compare(bnd, ob), 0);
  AG_BOUNDARY *r = static_cast<AG_BOUNDARY *>(ob);
  EXPECT_EQ(r->btype, 1);
  EXPECT_EQ(r->box->min[1], -1);
  EXPECT_EQ(r->box->max[1], 2);
  AG_TEDGE *te = r->te0;
  for (int i = 0; i < 3; i++, te = te->next) {
    EXPECT_EQ(te->owner, r);
    EXPECT_EQ(te->pedge->owner, te);
    EXPECT_EQ(te->e_tol, 1e-6);
    EXPECT_EQ(te->pe_tol, 2e-6);
  }
  EXPECT_EQ(te, r->te0);
  EXPECT_EQ(r->te0->next->next->edge, nullptr);
  // A loop without edges, and more edges than the chunk holds.
  for (int count : {0, 100000}) {
    ChunkBytes c = bytes;
    for (int i = 0; i < 4; i++) c[kFixed + i] = (unsigned char)(count >> (8 * i));
    AgioResign(c, 8, 8 + 32);
    EXPECT_EQ(AgioRead(c, &ob), AF_UNEXPECTED_VALUE) << count;
  }
}

TEST_F(Agio, AnEdgeReadAloneKeepsNoTwinMark) {
  // Two twins in one loop: each stored edge says its twin lies in the same
  // face; read alone, neither edge may keep the mark.
  AG_TEDGE *a = Edge(nullptr, {0, 0, 0}, {0, 0, 1});
  AG_TEDGE *b = Edge(a, {}, {}, a);
  ObPtr loop(ag_bld_bnd(nullptr, nullptr, nullptr, 0, a));
  ObPtr face(ag_bld_face(nullptr, nullptr, nullptr, nullptr, 0, 0,
                         static_cast<AG_BOUNDARY *>(loop.release())));
  const ChunkBytes edge = AgioWrite(a);
  EXPECT_EQ(edge[kFixed] & 6, 2);  // twin in the same face
  AG_OB *ob = nullptr;
  ASSERT_EQ(AgioRead(edge, &ob), 0);
  EXPECT_EQ(static_cast<AG_TEDGE *>(ob)->twin, nullptr);
  ag_ob_delete(&ob);
  const ChunkBytes bnd = AgioWrite(static_cast<AG_FACE *>(face.get())->ob);
  ASSERT_EQ(AgioRead(bnd, &ob), 0);
  AG_BOUNDARY *r = static_cast<AG_BOUNDARY *>(ob);
  EXPECT_EQ(r->te0->twin, nullptr);
  EXPECT_EQ(r->te0->next->twin, nullptr);
  EXPECT_EQ(AF_AG_TwinMark(r->te0), 0);
  ag_ob_delete(&ob);
  (void)b;
}

/* A boundary chunk of count copies of one edge chunk (fixed fields: the
 * count, btype 0 and the box [0, 1]^2), signed. */
ChunkBytes LoopOfCopies(const ChunkBytes &edge, int count) {
  ChunkBytes c;
  const auto put32 = [&c](uint32_t v) {
    for (int i = 0; i < 4; i++) c.push_back((unsigned char)(v >> (8 * i)));
  };
  const uint32_t body = 40 + (uint32_t)count * (uint32_t)edge.size() + 2;
  put32(AF_AG_BOUNDARY_CHUNK);
  put32(8 + body);
  put32(AF_AG_BOUNDARY_CHUNK + AF_AG_BODY_OFFSET);
  put32(body);
  put32((uint32_t)count);
  put32(0);
  for (double x : {0.0, 0.0, 1.0, 1.0}) {
    uint64_t v;
    memcpy(&v, &x, sizeof v);
    for (int i = 0; i < 8; i++) c.push_back((unsigned char)(v >> (8 * i)));
  }
  for (int k = 0; k < count; k++) c.insert(c.end(), edge.begin(), edge.end());
  c.insert(c.end(), {0, 0});
  AgioResign(c, 8, 40);
  return c;
}

TEST_F(Agio, ALoopLongerThanAnyWriterStoresIsRefused) {
  // Edges whose twin lies in the same face: read as a loop, none may keep
  // the mark.  The writers store at most 10000 edges a loop and the marks
  // are cleared over that many; a longer stored loop is refused.
  AG_TEDGE *a = Edge(nullptr, {0, 0, 0}, {0, 0, 1});
  Edge(a, {}, {}, a);
  ObPtr loop(ag_bld_bnd(nullptr, nullptr, nullptr, 0, a));
  ObPtr face(ag_bld_face(nullptr, nullptr, nullptr, nullptr, 0, 0,
                         static_cast<AG_BOUNDARY *>(loop.release())));
  const ChunkBytes edge = AgioWrite(a);
  ASSERT_EQ(edge[kFixed] & 6, 2);
  for (int count : {10000, 10001}) {
    AG_OB *ob = nullptr;
    const int rc = AgioRead(LoopOfCopies(edge, count), &ob);
    ObPtr back(ob);
    if (count == 10001) {
      EXPECT_EQ(rc, AF_UNEXPECTED_VALUE);
      continue;
    }
    ASSERT_EQ(rc, 0);
    AG_BOUNDARY *r = static_cast<AG_BOUNDARY *>(ob);
    int n = 0, marked = 0;
    AG_TEDGE *te = r->te0;
    do {
      n++;
      if (AF_AG_TwinMark(te)) marked++;
      te = te->next;
    } while (te != r->te0);
    EXPECT_EQ(n, count);
    EXPECT_EQ(marked, 0);
  }
}

/* A little-endian 32-bit field. */
int32_t Int32At(const ChunkBytes &b, size_t at) {
  return (int32_t)(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24);
}

TEST_F(Agio, SeamFaceStoresItsTwinsInTheFaceList) {
  ObPtr face(SeamFace());
  int rc = -1;
  const ChunkBytes bytes = AgioWrite(face.get(), &rc);
  ASSERT_EQ(rc, 0);
  // flipnorm, ftype, the boundary word 2 * 1 + 1, the box, T, the indices.
  EXPECT_EQ(Int32At(bytes, kFixed + 8), 3);
  const size_t T = kFixed + 12 + 48;
  EXPECT_EQ(Int32At(bytes, T), 2);
  EXPECT_EQ(bytes[T + 4] | bytes[T + 5] << 8, 1);
  EXPECT_EQ(bytes[T + 6] | bytes[T + 7] << 8, 0);
  // The surface part follows the fixed fields.
  EXPECT_EQ(Int32At(bytes, T + 8), (int32_t)AF_AG_SURFACE_CHUNK);
  // A face without its seam pairing has an empty list.
  ObPtr plain(QuadFace({1, 0, 0}, {1, 0, 1}, {0, 1, 0}));
  EXPECT_EQ(Int32At(AgioWrite(plain.get()), T), 0);
}

TEST_F(Agio, BoxShellStoresEverySharedEdgeInTheShellList) {
  ObPtr shell(CubeShell());
  AG_SHELL *sh = static_cast<AG_SHELL *>(shell.get());
  int rc = -1;
  const ChunkBytes bytes = AgioWrite(sh, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Int32At(bytes, kFixed), 1);       // outer
  EXPECT_EQ(Int32At(bytes, kFixed + 4), 6);   // faces
  const size_t T = kFixed + 8 + 48;
  ASSERT_EQ(Int32At(bytes, T), 24);
  // Every index names another entry whose index names this one.
  std::vector<int> index(24);
  for (int k = 0; k < 24; k++) index[k] = bytes[T + 4 + 2 * k] | bytes[T + 5 + 2 * k] << 8;
  for (int k = 0; k < 24; k++) {
    ASSERT_LT(index[k], 24);
    EXPECT_NE(index[k], k);
    EXPECT_EQ(index[index[k]], k);
  }
  // Each face alone lists none of them.
  AG_FACE *face = sh->f;
  for (int i = 0; i < 6; i++, face = face->next)
    EXPECT_EQ(Int32At(AgioWrite(face), kFixed + 12 + 48), 0) << i;
  // A twin outside the shell cannot be listed.
  AG_TEDGE *te = sh->f->ob->te0, *twin = te->twin;
  AG_TEDGE stray = *twin;
  stray.owner = nullptr;
  te->twin = &stray;
  MessageCapture capture;
  AgioWrite(sh, &rc);
  EXPECT_EQ(rc, AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(j >= twincnt)) failed");
  te->twin = twin;
}

TEST_F(Agio, SurfaceWriterStoresDimensionThreeOnly) {
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  int rc = -1;
  ChunkBytes bytes = AgioWrite(srf.get(), &rc);
  ASSERT_EQ(rc, 0);
  // dim 3, degrees 3 and 3, one span each, 2 x 7 knots, 16 points.
  EXPECT_EQ(bytes.size(), kFixed + 14 + 48 + 8 * (12 + 48) + 2);
  EXPECT_EQ(bytes[kFixed], 3);
  EXPECT_EQ(bytes[kFixed + 2], 3);
  SrfSpec flat = GridSpec(2, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return Vec{(double)i, (double)j};
  });
  SrfPtr plane = ReadSurface(flat);
  ASSERT_TRUE(plane);
  MessageCapture capture;
  bytes = AgioWrite(plane.get(), &rc);
  EXPECT_EQ(rc, AF_ILLEGAL_INPUT);
  EXPECT_TRUE(bytes.empty());  // refused before the object chunk
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (storable(object)) failed");
}

/* The golden chunk of each class that is read back, and of the face and
 * shell bodies; ZT_UPDATE_GOLDEN=1 writes them afresh (they are the seeds
 * of the chunk reader's fuzz target too). */
TEST_F(Agio, GoldenChunksOfEachClass) {
  CurvePtr crv = ThreePieces();
  AG_TEDGE *a = Edge(nullptr, {0, 0, 0}, {1, 0, 0});
  Edge(a, {1, 0, 0}, {1, 1, 0});
  ObPtr loop(ag_bld_bnd(nullptr, nullptr, nullptr, 0, a));
  ObPtr tedge(Edge(nullptr, {0, 0, 0}, {0, 0, 2}));
  ObPtr face(SeamFace());
  ObPtr shell(CubeShell());
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  const struct {
    const char *file;
    AG_OB *ob;
  } cases[] = {{"agio_curve.bin", crv.get()},       {"agio_tedge.bin", tedge.get()},
               {"agio_boundary.bin", loop.get()},   {"agio_surface.bin", srf.get()},
               {"agio_seam_face.bin", face.get()},  {"agio_box_shell.bin", shell.get()}};
  const char *update = getenv("ZT_UPDATE_GOLDEN");
  for (const auto &k : cases) {
    const ChunkBytes bytes = AgioWrite(k.ob);
    ASSERT_FALSE(bytes.empty()) << k.file;
    if (update && update[0] == '1') {
      FILE *f = fopen((std::string(ZT_TEST_DATA_DIR) + "/" + k.file).c_str(), "wb");
      ASSERT_TRUE(f);
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
      continue;
    }
    const Bytes golden = DataFile(k.file);
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.end())), Hex(golden)) << k.file;
    AG_OB *ob = nullptr;
    const int rc = AgioRead(bytes, &ob);
    ObPtr back(ob);
    ASSERT_EQ(rc, 0) << k.file;
    EXPECT_EQ(ag_compare(k.ob, ob), 0) << k.file;
  }
}

/* The edge k steps after the first of the face's first loop. */
AG_TEDGE *LoopEdge(AG_FACE *face, int k) {
  AG_TEDGE *te = face->ob->te0;
  while (k-- > 0) te = te->next;
  return te;
}

TEST_F(Agio, SeamFaceReadsBackPaired) {
  ObPtr face(SeamFace());
  const ChunkBytes bytes = AgioWrite(face.get());
  AG_OB *ob = nullptr;
  ASSERT_EQ(AgioRead(bytes, &ob), 0);
  ObPtr back(ob);
  AG_FACE *r = static_cast<AG_FACE *>(ob);
  EXPECT_EQ(LoopEdge(r, 1)->twin, LoopEdge(r, 3));
  EXPECT_EQ(LoopEdge(r, 3)->twin, LoopEdge(r, 1));
  EXPECT_EQ(LoopEdge(r, 0)->twin, nullptr);
  EXPECT_EQ(r->srf->dim, 3);
  EXPECT_EQ(r->ob->owner, r);
  EXPECT_EQ(ag_compare(face.get(), ob), 0);
}

/* The bytes with the face body's fixed int32 at offset set to value and
 * the top-level face body re-signed. */
ChunkBytes FaceWith(ChunkBytes bytes, size_t offset, int32_t value, size_t fixed) {
  for (int i = 0; i < 4; i++) bytes[offset + i] = (unsigned char)((uint32_t)value >> (8 * i));
  AgioResign(bytes, 8, fixed);
  return bytes;
}

/* Lowers the object and body length words of a top-level chunk. */
void Shrink(ChunkBytes &b, uint32_t by) {
  for (size_t at : {size_t(4), size_t(12)}) {
    const uint32_t len = (uint32_t)Int32At(b, at) - by;
    for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(len >> (8 * i));
  }
}

/* A face chunk without the parts after its surface, whose chunk starts at
 * offset surface; the body re-signed is left to the caller. */
ChunkBytes WithoutLoops(ChunkBytes b, size_t surface) {
  const size_t loops = surface + 8 + (size_t)Int32At(b, surface + 4);
  const size_t crc = 16 + (size_t)Int32At(b, 12) - 2;
  b.erase(b.begin() + loops, b.begin() + crc);
  Shrink(b, (uint32_t)(crc - loops));
  return b;
}

TEST_F(Agio, FaceReaderChecksItsWordAndTwins) {
  ObPtr face(SeamFace());
  const ChunkBytes bytes = AgioWrite(face.get());
  const size_t word = kFixed + 8, T = kFixed + 12 + 48, fixed = 12 + 48 + 4 + 4;
  AG_OB *ob = nullptr;
  // Word 1 and the loop taken out: no boundary, so the two listed twins
  // find no marked edge.
  ChunkBytes none = WithoutLoops(bytes, T + 8);
  none = FaceWith(none, word, 1, fixed);
  MessageCapture capture;
  EXPECT_EQ(AgioRead(none, &ob), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(i != twincnt)) failed");
  EXPECT_EQ(ob, nullptr);
  // With no twins listed it reads as a face without boundary.
  ChunkBytes bare = none;
  for (int i = 0; i < 4; i++) bare[T + i] = 0;
  bare.erase(bare.begin() + T + 4, bare.begin() + T + 8);
  Shrink(bare, 4);
  AgioResign(bare, 8, fixed - 4);
  ASSERT_EQ(AgioRead(bare, &ob), 0);
  EXPECT_EQ(static_cast<AG_FACE *>(ob)->ob, nullptr);
  ag_ob_delete(&ob);
  // An even word starts the ring with the loop of the surface's whole
  // domain: word 0 without stored loops gives that loop alone, four edges
  // along the sides of the parameter rectangle, with their 3-D curves.
  ASSERT_EQ(AgioRead(FaceWith(bare, word, 0, fixed - 4), &ob), 0);
  {
    AG_FACE *f = static_cast<AG_FACE *>(ob);
    ASSERT_NE(f->ob, nullptr);
    EXPECT_EQ(f->ob->next, f->ob);
    double ur[2], vr[2];
    ASSERT_EQ(ag_srf_get_domain(f->srf, ur, vr), 0);
    int edges = 0;
    for (AG_TEDGE *te = f->ob->te0; te && edges < 8; te = te->next) {
      edges++;
      // A closed direction's last side is its opposite's twin, whose
      // curve it shares.
      EXPECT_TRUE(te->edge || (te->twin && te->twin->edge));
      double uv[3] = {0, 0, 0};
      ASSERT_EQ(ag_ob_start_pt(te->pedge, uv), 0);
      EXPECT_TRUE(uv[0] == ur[0] || uv[0] == ur[1] || uv[1] == vr[0] || uv[1] == vr[1]);
      if (te->next == f->ob->te0) break;
    }
    EXPECT_EQ(edges, 4);
    EXPECT_EQ(ag_check(ob), 0);
  }
  ag_ob_delete(&ob);
  // Word 2: the domain's loop, then the one stored, whose twins pair up.
  ASSERT_EQ(AgioRead(FaceWith(bytes, word, 2, fixed), &ob), 0);
  {
    AG_FACE *f = static_cast<AG_FACE *>(ob);
    ASSERT_NE(f->ob, nullptr);
    EXPECT_NE(f->ob->next, f->ob);
    EXPECT_EQ(f->ob->next->next, f->ob);
  }
  ag_ob_delete(&ob);
  EXPECT_EQ(AgioRead(FaceWith(bytes, word, -3, fixed), &ob), AF_UNEXPECTED_VALUE);
  // Twin positions: T or more, the entry itself, not paired both ways.
  const struct {
    const char *name;
    int a, b;
  } twins[] = {{"position 2 of 2", 2, 0}, {"own entry", 0, 0}, {"one way", 1, 1}};
  for (const auto &k : twins) {
    ChunkBytes c = bytes;
    c[T + 4] = (unsigned char)k.a;
    c[T + 6] = (unsigned char)k.b;
    AgioResign(c, 8, fixed);
    EXPECT_EQ(AgioRead(c, &ob), AF_UNEXPECTED_VALUE) << k.name;
    EXPECT_EQ(ob, nullptr) << k.name;
  }
  // A twin count past the chunk.
  EXPECT_EQ(AgioRead(FaceWith(bytes, T, 1 << 20, fixed), &ob), AF_UNEXPECTED_VALUE);
}

TEST_F(Agio, BoxShellReadsBackWithItsTwinsAndFaceOrder) {
  ObPtr shell(CubeShell());
  AG_SHELL *sh = static_cast<AG_SHELL *>(shell.get());
  const ChunkBytes bytes = AgioWrite(sh);
  AG_OB *ob = nullptr;
  ASSERT_EQ(AgioRead(bytes, &ob), 0);
  ObPtr back(ob);
  AG_SHELL *r = static_cast<AG_SHELL *>(ob);
  EXPECT_EQ(ag_compare(sh, r), 0);
  EXPECT_EQ(r->outer, 1);
  // Faces in the stored order, each edge's twin the edge of the same place.
  AG_FACE *f0 = sh->f, *f1 = r->f;
  for (int i = 0; i < 6; i++, f0 = f0->next, f1 = f1->next) {
    EXPECT_EQ(f1->owner, r);
    EXPECT_EQ(f1->srf->node0->Pw[0], f0->srf->node0->Pw[0]) << i;
    for (int k = 0; k < 4; k++) {
      AG_TEDGE *a = LoopEdge(f0, k), *b = LoopEdge(f1, k);
      ASSERT_TRUE(b->twin) << i << " " << k;
      EXPECT_EQ(b->twin->twin, b);
      EXPECT_NE(ag_te_face(b->twin), f1);
      // The twin sits where the original's twin sits.
      AG_FACE *g0 = sh->f, *g1 = r->f;
      while (g0 != ag_te_face(a->twin)) g0 = g0->next, g1 = g1->next;
      EXPECT_EQ(ag_te_face(b->twin), g1);
    }
  }
  EXPECT_EQ(f1, r->f);
  // A shell without faces.
  ChunkBytes empty = bytes;
  for (int i = 0; i < 4; i++) empty[kFixed + 4 + i] = 0;
  AgioResign(empty, 8, 8 + 48 + 4 + 48);
  EXPECT_EQ(AgioRead(empty, &ob), AF_UNEXPECTED_VALUE);
  EXPECT_EQ(ob, nullptr);
}

TEST_F(Agio, FailedAllocationsLeaveNothingBehind) {
  ObPtr shell(CubeShell());
  const ChunkBytes box = AgioWrite(shell.get());
  CurvePtr crv = ThreePieces();
  const ChunkBytes curve = AgioWrite(crv.get());
  for (const ChunkBytes *bytes : {&box, &curve})
    WalkFailedAllocations("read", [&] {
      AG_OB *ob = nullptr;
      const int rc = AgioRead(*bytes, &ob);
      if (rc != 0 && ob) ADD_FAILURE() << "an object came back with " << rc;
      ag_ob_delete(&ob);
      return rc;
    });
  OwnedNurb c = UnitCircle();
  WalkFailedAllocations("curve to spline", [&] {
    AG_SPLINE *bs = nullptr;
    const int rc = AF_ConvertNurbToAG_SPLINE(&c.n, &bs);
    ag_db_bs(&bs);
    return rc;
  });
}

}  // namespace
