// ai_test.cpp: Illustrator paths: the page body, paint operators, line and
// cubic pieces sampled against the Bezier of the file's numbers (after the
// tangent repair), and the lines the reader passes over.
#include <math.h>

#include "ag/ag_eval.h"
#include "ag/ag_spline.h"
#include "counting_sink.h"
#include "exchange/ai.h"
#include "exchange_fixture.h"

using namespace exchange_fixture;
using namespace exchange_sink_test;

namespace {

// The body must end in a newline, or its last line would run into %%PageTrailer. The path after
// that line is itself stroked, so a reader that went on past it would add one curve to the counts
// expected below.
std::string Page(const std::string &body) {
  return "%!PS-Adobe-3.0\n%%Creator: test\n%%BeginSetup\n%%EndSetup\n" + body +
         "%%PageTrailer\n0 0 m\n10 10 l\nS\n%%Trailer\n";
}

// Holds one read: the sink's record and the reader's return code. The record owns the curves it
// keeps, so each test hands it to FreeSunkCurves when done.
struct AiRead {
  SunkRecord r;
  int32_t rc = 0;
};

// The lambda captures nothing so that it can pass as a plain function pointer; the sink travels in
// the void pointer instead. If the file does not open, the assertion leaves only this helper, and
// the caller goes on with rc 0 and an empty record.
void ReadAiText(const std::string &path, AiRead *out) {
  out->r.keep = true;
  ExchangeSink s = MakeSink(&out->r);
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  out->rc = ReadIllustratorFile(
      f, [](AG_CURVE *c, void *d) { return ((const ExchangeSink *)d)->curve(((const ExchangeSink *)d)->data, c); },
      &s);
  fclose(f);
}

// The cubic Bezier of four 2-D points at s.
void Bezier(const double P[4][2], double s, double out[2]) {
  // The four weights sum to 1. At s = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
  const double u = 1 - s;
  for (int k = 0; k < 2; k++)
    out[k] = u * u * u * P[0][k] + 3 * u * u * s * P[1][k] + 3 * u * s * s * P[2][k] + s * s * s * P[3][k];
}

// Samples piece i of the curve against the Bezier, within 1e-12.
void ExpectPieceIsBezier(AG_CURVE *crv, int piece, const double P[4][2]) {
  AG_SPLINE *bs = crv->bs0;
  // Walks the list without a null check, so callers assert nbs before they ask for a piece.
  for (int i = 0; i < piece; i++) bs = bs->next;
  ASSERT_EQ(bs->m, 3);
  // The spline may run over any interval, so s in 0..1 is mapped linearly onto the piece's own end
  // knots. The 17 samples include both ends.
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  for (int i = 0; i <= 16; i++) {
    const double s = i / 16.0;
    double got[3], want[2];
    ASSERT_EQ(ag_eval_crv_pt(t0 + s * (t1 - t0), bs, got), 0);
    Bezier(P, s, want);
    EXPECT_NEAR(got[0], want[0], 1e-12) << s;
    EXPECT_NEAR(got[1], want[1], 1e-12) << s;
    EXPECT_EQ(got[2], 0.0);
  }
}

}  // namespace

TEST_F(ExchangeTest, AiPathsBecomeCurvesByTheirPaintOperator) {
  struct Case {
    const char *name;
    std::string text;
    int32_t rc;
    // One number per expected curve, its count of splines. A second m before the paint operator
    // starts no new curve, so the two-subpath case is one entry of 2, not two entries of 1.
    std::vector<int> pieces;  // per curve
  } cases[] = {
      {"no %%EndSetup", "%!PS\n0 0 m\n100 0 l\nS\n", -1, {}},
      {"stroked", Page("0 0 m\n100 0 l\n100 100 l\nS\n"), 0, {2}},
      {"not painted", Page("0 0 m\n100 0 l\n100 100 l\nn\n"), 0, {}},
      {"every paint operator but n and N", Page("0 0 m\n1 0 l\nB\n0 0 m\n1 0 l\nF\n0 0 m\n1 0 l\nN\n"
                                                "0 0 m\n1 0 l\nb\n0 0 m\n1 0 l\nf\n0 0 m\n1 0 l\ns\n"),
       0, {1, 1, 1, 1, 1}},
      {"two subpaths, one curve", Page("0 0 m\n10 0 l\n20 5 m\n30 5 l\nS\n"), 0, {2}},
      {"an l whose first number is none", Page("0 0 m\nx 0 l\n10 0 l\nS\n"), 0, {1}},
      {"comments, other operators, no operator", Page("0 0 m\n%10 0 l\n1 0 0 1 k\n0 A\n5 0 l5\n10 0 l\nS\n"), 0,
       {1}},
      {"a line longer than 254 characters is skipped whole",
       Page("0 0 m\n10 0 l\n" + std::string(260, ' ') + "20 0 l S\nn\n"), 0, {}},
      {"blank and CR lines", Page("\r\n  0 0 m  \r\n\r\n\t10 0 l\r\nS\r\n"), 0, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AiRead got;
    ReadAiText(Write("p.ai", c.text), &got);
    EXPECT_EQ(got.rc, c.rc);
    // Stops here on a wrong curve count, since the loop below indexes both lists.
    ASSERT_EQ(got.r.curveList.size(), c.pieces.size());
    for (size_t i = 0; i < c.pieces.size(); i++) EXPECT_EQ(got.r.curveList[i]->nbs, c.pieces[i]);
    FreeSunkCurves(&got.r);
  }
}

TEST_F(ExchangeTest, AiCubicsAreTheFilesBeziersAfterTheTangentRepair) {
  struct Case {
    const char *name;
    const char *statement;
    // A control point lying on its end point moves 1/20 of the way to the opposite control point:
    // (0,0) towards (20,10) gives (1, 0.5). With both ends degenerate each step uses the points as
    // read, giving 1.5 and 28.5; stepping from the moved 1.5 would give 28.575.
    double P[4][2];  // after the repair
  } cases[] = {
      {"c with a first control point on its start", "0 0 20 10 30 0 c", {{0, 0}, {1, 0.5}, {20, 10}, {30, 0}}},
      {"y: the last control point is the end, moved", "20 10 30 0 y", {{0, 0}, {20, 10}, {29.5, 0.5}, {30, 0}}},
      {"v: the first control point is the start, moved", "20 10 30 0 v", {{0, 0}, {1, 0.5}, {20, 10}, {30, 0}}},
      {"both ends degenerate", "0 0 30 0 30 0 C", {{0, 0}, {1.5, 0}, {28.5, 0}, {30, 0}}},
      {"nothing to repair", "5 5 25 -5 30 0 c", {{0, 0}, {5, 5}, {25, -5}, {30, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AiRead got;
    ReadAiText(Write("c.ai", Page("0 0 m\n" + std::string(c.statement) + "\nS\n")), &got);
    ASSERT_EQ(got.r.curveList.size(), 1u);
    ASSERT_EQ(got.r.curveList[0]->nbs, 1);
    ExpectPieceIsBezier(got.r.curveList[0], 0, c.P);
    FreeSunkCurves(&got.r);
  }
  // A cubic after a line starts at the line's end.
  AiRead got;
  ReadAiText(Write("lc.ai", Page("0 0 m\n10 0 l\n20 10 30 10 40 0 c\nS\n")), &got);
  ASSERT_EQ(got.r.curveList.size(), 1u);
  ASSERT_EQ(got.r.curveList[0]->nbs, 2);
  // The first point comes from the l statement, and no control point lies on an end, so the
  // numbers are those of the file.
  const double P[4][2] = {{10, 0}, {20, 10}, {30, 10}, {40, 0}};
  ExpectPieceIsBezier(got.r.curveList[0], 1, P);
  FreeSunkCurves(&got.r);
}

TEST_F(ExchangeTest, AiOpenAndMergeMakeCurveObjectsAndAMissingFileSaysSo) {
  ASSERT_EQ(ReadAiFile(Write("open.ai", Page("0 0 m\n10 0 l\n10 10 l\nS\n0 0 m\n5 5 10 5 20 0 c\nf\n")).c_str()), 1);
  EXPECT_EQ(ObjectsOfClass(AgObjectClassId).size(), 2u);
  EXPECT_EQ(ReadAiFile(Path("missing.ai").c_str()), 0);
  EXPECT_TRUE(Holds("Unable to open file " + Path("missing.ai") + "."));
  // A file with no %%EndSetup still returns 1 here, although ReadIllustratorFile answers -1 to
  // such text. The object count below shows that nothing was added.
  EXPECT_EQ(ReadAiFile(Write("nosetup.ai", "0 0 m\n10 0 l\nS\n").c_str()), 1);
  EXPECT_EQ(ObjectsOfClass(AgObjectClassId).size(), 2u);
}
