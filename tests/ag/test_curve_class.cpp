// The AG_CURVE class: check and compare numbers with the pieces they point
// at, evaluation across joints from either side (and across the seam of a
// closed curve), location, knots across pieces, copies, print levels, the
// stream form and its refusals, and sub-objects.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

/* Pieces along x on [0, 1], [1, 2], [2, 3]; the middle one may start late. */
CurvePtr ThreeLines(double late = 0.0, int form = 0) {
  return CurvePtr(MakeCurve(3,
                            {MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1),
                             MakeLine(3, {1, 0, 0}, {2, 0, 0}, 1 + late, 2),
                             MakeLine(3, {2, 0, 0}, {3, 0, 0}, 2, 3)},
                            form));
}

/* Two pieces on [0, 1] and [1, 2] with different speeds: (1, 0, 0) along
 * the first and (0, 2, 0) along the second; closed back to the origin
 * when asked. */
CurvePtr TwoPieces(bool closed) {
  AG_SPLINE *a = MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1);
  AG_SPLINE *b = closed ? MakeLine(3, {1, 0, 0}, {0, 0, 0}, 1, 2)
                        : MakeLine(3, {1, 0, 0}, {1, 2, 0}, 1, 2);
  return CurvePtr(MakeCurve(3, {a, b}, closed ? 1 : 0));
}

TEST(CurveCheck, ParameterGapAndForm) {
  EXPECT_EQ(ag_check(ThreeLines().get()), 0);
  EXPECT_EQ(ag_check(ThreeLines(1e-9).get()), 12);
  EXPECT_EQ(ag_check(ThreeLines(1e-9, -1).get()), 0);
}

TEST(CurveCheck, FaultsAndTheirNumbers) {
  CurvePtr crv = ThreeLines();
  CurvePtr other = ThreeLines();
  crv->bs = other->bs0->next;
  EXPECT_EQ(ag_check(crv.get()), 14);
  crv->bs = nullptr;
  EXPECT_EQ(ag_check(crv.get()), 0);

  crv->nbs = 4;  // the ring closes after three
  EXPECT_EQ(ag_check(crv.get()), 13);
  crv->nbs = 3;
  crv->form = 3;
  EXPECT_EQ(ag_check(crv.get()), 4);
  crv->form = 0;

  // A middle piece of another dimension is reported and pointed at.
  AG_SPLINE *middle = crv->bs0->next;
  middle->dim = 2;
  EXPECT_EQ(ag_check(crv.get()), 11);
  EXPECT_EQ(crv->bs, middle);
  middle->dim = 3;
  middle->m = 0;
  EXPECT_EQ(ag_check(crv.get()), 10);
  EXPECT_EQ(crv->bs, middle);
  middle->m = 1;
  crv->bs0->prev->n = 0;
  EXPECT_EQ(ag_check(crv.get()), 9);
  crv->bs0->prev->n = 1;
  EXPECT_EQ(ag_check(crv.get()), 0);
}

TEST(CurveCompare, MiddlePiecesDifferAndAreLeftAsCursors) {
  CurvePtr a = ThreeLines(), b = ThreeLines();
  EXPECT_EQ(ag_compare(a.get(), b.get()), 0);
  ControlPoint(b->bs0->next, 1)[1] = 0.5;
  EXPECT_EQ(ag_compare(a.get(), b.get()), AG_COMPARE_OFFSET + 7);
  EXPECT_EQ(a->bs, a->bs0->next);
  EXPECT_EQ(b->bs, b->bs0->next);
  ControlPoint(b->bs0->prev, 1)[1] = 0.5;
  EXPECT_EQ(ag_compare(a.get(), b.get()), AG_COMPARE_OFFSET + 6);
  b->form = 1;
  EXPECT_EQ(ag_compare(a.get(), b.get()), AG_COMPARE_OFFSET + 2);
}

struct EvalCase {
  bool closed;
  double t;
  int side;
  int piece;  // 0 first, 1 second
  int result;
};

TEST(CurveEval, JointsPickThePieceBySide) {
  const EvalCase cases[] = {
      {false, 1.0, +1, 1, 1}, {false, 1.0, -1, 0, 1}, {false, 0.0, -1, 0, 0},
      {false, 0.5, +1, 0, 0}, {false, 2.0, +1, 1, 0}, {true, 2.0, +1, 0, 1},
      {true, 0.0, -1, 1, 1},
  };
  for (const EvalCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "closed " << c.closed << " t " << c.t << " side " << c.side);
    CurvePtr crv = TwoPieces(c.closed);
    double P[3], D[3];
    double *out[2] = {P, D};
    EXPECT_EQ(ag_eval1_side(c.t, crv.get(), c.side, 1, out), c.result);
    AG_SPLINE *expected = c.piece ? crv->bs0->next : crv->bs0;
    EXPECT_EQ(crv->bs, expected);
    // The speed tells which piece was evaluated.
    double D_expected[3];
    ag_v_sub(ControlPoint(expected, 1), ControlPoint(expected, 0), D_expected, 3);
    EXPECT_NEAR(ag_v_dist(D, D_expected, 3), 0.0, 1e-12);
  }
}

TEST(CurveEval, FormMinusOneHasNoDomain) {
  CurvePtr crv = ThreeLines(0.5, -1);
  double P[3], dom[2];
  EXPECT_EQ(ag_eval1_0(0.5, crv.get(), P), -1);
  EXPECT_EQ(ag_domain(crv.get(), dom), -1);
  EXPECT_EQ(ag_pob1_locate(crv.get(), 0.5), -1);
  EXPECT_EQ(ag_crv_domain(crv.get(), dom), 0);  // the plain ends still answer
  EXPECT_EQ(dom[1], 3.0);
}

TEST(CurveEval, InteriorPointsAgreeWithTheirPieces) {
  CurvePtr crv = ThreeLines();
  for (double t = 0.0; t <= 3.0; t += 0.125) {
    double P[3];
    ASSERT_GE(ag_eval1_0(t, crv.get(), P), 0);
    EXPECT_NEAR(P[0], t, 1e-12);
  }
}

TEST(CurveLocate, Codes) {
  CurvePtr crv = ThreeLines();
  EXPECT_EQ(ag_pob1_locate(crv.get(), -1e-11), 3);
  EXPECT_EQ(ag_pob1_locate(crv.get(), 0.0), 2);
  EXPECT_EQ(ag_pob1_locate(crv.get(), 1.5), 1);
  EXPECT_EQ(ag_pob1_locate(crv.get(), 3.1), 0);
  crv->form = 1;
  EXPECT_EQ(ag_pob1_locate(crv.get(), 7.0), 1);
}

TEST(CurveKnots, JointsWrittenOnce) {
  AG_SPLINE *cubic = MakeClamped(3, 3, {1, 0, 0, 1.5, 1, 0, 2, 1, 0, 2.5, 0, 0, 3, 0, 0});
  ag_bs_set_start(1.0, cubic);
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1), cubic}));
  EXPECT_EQ(ag_nknots(crv.get()), 3);
  double k[4];
  ASSERT_EQ(ag_knots(crv.get(), k), 4);
  EXPECT_EQ(std::vector<double>(k, k + 4), (std::vector<double>{0, 1, 2, 3}));
}

TEST(CurveCopy, IndependentAndEqual) {
  CurvePtr crv = ThreeLines();
  ObPtr copy(ag_ob_copy(crv.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(ag_compare(crv.get(), copy.get()), 0);
  AG_CURVE *c = static_cast<AG_CURVE *>(copy.get());
  EXPECT_NE(c->bs0, crv->bs0);
  EXPECT_EQ(c->bs, c->bs0);
  EXPECT_EQ(ag_crv_count_bs(c), 3);

  CurvePtr second(ag_crv_copy(crv.get(), nullptr));
  ASSERT_TRUE(second);
  EXPECT_EQ(ag_compare(crv.get(), second.get()), 0);
  // A ring shorter than nbs cannot be copied by the class slot.
  crv->nbs = 0;
  EXPECT_FALSE(ObPtr(ag_ob_copy(crv.get())));
}

TEST(CurveSub, PiecesByIndexWrap) {
  CurvePtr crv = ThreeLines();
  EXPECT_EQ(ag_ob_get(crv.get(), 0), crv->bs0);
  EXPECT_EQ(ag_ob_get(crv.get(), -1), crv->bs0->prev);
  EXPECT_EQ(ag_ob_get(crv.get(), 3), crv->bs0);
  EXPECT_EQ(ag_ob_count(crv.get()), 3);
  EXPECT_GT(ag_ob_size(crv.get()), 3 * ag_ob_size(crv->bs0));
}

TEST(CurvePrint, Levels) {
  CurvePtr crv = ThreeLines();
  PrintCapture capture;
  EXPECT_EQ(ag_crv_print(crv.get(), 0), 0);
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(ag_crv_print(crv.get(), 1), 0);
  const std::string one = capture.text();
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 7);
  EXPECT_NE(one.find("->nbs          3\n"), std::string::npos);
  capture.Clear();
  EXPECT_EQ(ag_crv_print(crv.get(), 2), 0);
  EXPECT_NE(capture.text().find("bounding box"), std::string::npos);
  EXPECT_EQ(capture.text().find(one), 0u);
  EXPECT_GT(capture.text().size(), one.size() + 3 * 20);
}

TEST(CurveStream, RoundTripComparesEqual) {
  CurvePtr crv = ThreeLines();
  bool ok = false;
  const Bytes bytes = StreamBytes(crv.get(), &ok);
  ASSERT_TRUE(ok);
  ObPtr back = ReadStream(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(ag_compare(crv.get(), back.get()), 0);
  EXPECT_EQ(ag_check(back.get()), 0);
  ObPtr image = ReadImage(MemImage(crv.get()));
  ASSERT_TRUE(image);
  EXPECT_EQ(ag_compare(crv.get(), image.get()), 0);
}

/* A curve stream of dimension dim, count nbs and the given objects. */
Bytes CurveStream(int dim, int nbs, const std::vector<AG_OB *> &pieces) {
  return StreamOf([&](FILE *f) {
    const char name[] = "AG_CURVE";
    if (fwrite(name, 1, sizeof name, f) != sizeof name) return -1;
    if (ag_write_int(dim, f) || ag_write_int(0, f) || ag_write_int(nbs, f)) return -1;
    for (AG_OB *ob : pieces)
      if (ag_ob_write(ob, f) != 0) return -1;
    return ag_box_write(nullptr, dim, f);
  });
}

TEST(CurveStream, ReadRefusesBadPieces) {
  SplinePtr line(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  SplinePtr flat(MakeLine(2, {1, 0}, {2, 0}, 1, 2));
  CurvePtr inner = ThreeLines();
  EXPECT_TRUE(ReadStream(CurveStream(3, 1, {line.get()})));
  // The second object is a curve, not a spline.
  EXPECT_FALSE(ReadStream(CurveStream(3, 2, {line.get(), inner.get()})));
  // A piece of another dimension.
  EXPECT_FALSE(ReadStream(CurveStream(3, 2, {line.get(), flat.get()})));
  // A count far beyond the pieces present: read one at a time, refused at
  // the end of the stream without sizing anything from the count.
  EXPECT_FALSE(ReadStream(CurveStream(3, 1 << 30, {line.get()})));
  EXPECT_FALSE(ReadStream(CurveStream(3, 0, {})));
  EXPECT_FALSE(ReadStream(CurveStream(0, 1, {line.get()})));
  EXPECT_FALSE(ReadStream(CurveStream(AG_BS_MAX_DIM + 1, 1, {line.get()})));
}

TEST(CurveStream, DataFileReadsAndRoundTrips) {
  const Bytes bytes = DataFile("ag_curves.ag");
  ASSERT_FALSE(bytes.empty());
  std::vector<ObPtr> obs = ReadAll(bytes);
  ASSERT_EQ(obs.size(), 2u);
  for (const ObPtr &ob : obs) {
    EXPECT_EQ(ob->rec, AG_ID_CURVE);
    EXPECT_EQ(ag_check(ob.get()), 0);
    ObPtr again = ReadStream(StreamBytes(ob.get()));
    ASSERT_TRUE(again);
    EXPECT_EQ(ag_compare(ob.get(), again.get()), 0);
  }
  AG_CURVE *open = static_cast<AG_CURVE *>(obs[0].get());
  EXPECT_EQ(open->nbs, 2);
  EXPECT_EQ(static_cast<AG_CURVE *>(obs[1].get())->form, 1);
  double P[2];
  ASSERT_EQ(ag_eval1_0(3.0, open, P), 0);
  EXPECT_EQ(std::vector<double>(P, P + 2), (std::vector<double>{4, 1}));
}

TEST(CurveStream, WriteRefusesBadFields) {
  CurvePtr crv = ThreeLines();
  bool ok = true;
  crv->form = 5;
  StreamBytes(crv.get(), &ok);
  EXPECT_FALSE(ok);
  crv->form = 0;
  crv->nbs = 4;
  StreamBytes(crv.get(), &ok);
  EXPECT_TRUE(ok);  // the ring wraps: four pieces go out, the first twice
  crv->nbs = 3;
  CurvePtr empty(ag_bld_crv(3));
  StreamBytes(empty.get(), &ok);
  EXPECT_FALSE(ok);
}

TEST(CurveClass, Registration) {
  EXPECT_EQ(ag_class_verify(AG_ID_CURVE, AG_ID_POB1, "AG_CURVE", sizeof(AG_CURVE)), 0);
  EXPECT_EQ(ag_class_id("AG_CURVE"), AG_ID_CURVE);
  EXPECT_STREQ(ag_message(AG_ID_CURVE, 12),
               "12: Neighboring bsplines not continuously parametrized.");
  EXPECT_STREQ(ag_message(AG_ID_CURVE, AG_COMPARE_OFFSET + 7), "7: Different -bs bsplines.");
}

}  // namespace
