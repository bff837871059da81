// Plates: the slab box, the perpendicular-sides check at the angle
// tolerance, shift and transforms, copy and compare, boundary points and
// print, and the stream with its refusals of outside input.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"

namespace {

AG_PLATE_BND *NewBoundary(const std::vector<unsigned char> &types,
                          const std::vector<double> &pts) {
  // The struct and both arrays come from the ag_mem allocator, and nothing here frees them: they
  // pass to the plate that receives the pointer.
  AG_PLATE_BND *b = (AG_PLATE_BND *)ag_mem_zalloc(sizeof(AG_PLATE_BND));
  b->nseg = (int)types.size();
  b->segtype = (unsigned char *)ag_mem_alloc(types.size());
  memcpy(b->segtype, types.data(), types.size());
  // The points are flat x, y pairs. Their number isn't compared with the types, so the caller must
  // supply a matching list.
  b->pts = (double *)ag_mem_alloc(pts.size() * sizeof(double));
  memcpy(b->pts, pts.data(), pts.size() * sizeof(double));
  return b;
}

/* The unit square plate of thickness 0.1 with the given boundaries. */
AG_PLATE *NewPlate(std::vector<AG_PLATE_BND *> bnds) {
  // The frame is the corner P00 with the side ends P10 and P01, so the normal points along +z.
  AG_PLATE *p = static_cast<AG_PLATE *>(ag_ob_new(AG_ID_PLATE));
  ag_v_set3(p->P00, 0, 0, 0);
  ag_v_set3(p->P10, 1, 0, 0);
  ag_v_set3(p->P01, 0, 1, 0);
  p->thickness = 0.1;
  p->boundary_count = (int)bnds.size();
  // Without boundaries the array pointer stays as ag_ob_new left it.
  if (!bnds.empty()) {
    p->boundary = (AG_PLATE_BND **)ag_mem_alloc(bnds.size() * sizeof(AG_PLATE_BND *));
    for (size_t i = 0; i < bnds.size(); i++) p->boundary[i] = bnds[i];
  }
  return p;
}

// Type 1 is a line and uses one point, type 2 an arc and uses two, its start and a middle point.
// The hole {1, 2, 1} therefore needs four points, and the last segment runs back to the first.
AG_PLATE *SquareWithHole() {
  return NewPlate({NewBoundary({1, 1, 1, 1}, {0, 0, 1, 0, 1, 1, 0, 1}),
                   NewBoundary({1, 2, 1}, {0.2, 0.2, 0.6, 0.2, 0.7, 0.5, 0.2, 0.6})});
}

TEST(Plate, SlabBox) {
  ObPtr p(NewPlate({NewBoundary({1, 1, 1}, {0, 0, 1, 0, 0, 1})}));
  double lo[3], hi[3];
  ASSERT_EQ(ag_box_get(p.get(), lo, hi), 0);
  // The plate extends from its frame against the normal, so the box runs from z = -0.1 to 0.
  const double want_lo[3] = {0, 0, -0.1}, want_hi[3] = {1, 1, 0};
  for (int x = 0; x < 3; x++) {
    EXPECT_DOUBLE_EQ(lo[x], want_lo[x]);
    EXPECT_DOUBLE_EQ(hi[x], want_hi[x]);
  }
  // Either corner can be wanted alone: a null lo is accepted.
  EXPECT_EQ(ag_box_get(p.get(), nullptr, hi), 0);
  EXPECT_EQ(ag_check(p.get()), 0);
  AG_PLATE *q = static_cast<AG_PLATE *>(p.get());
  // With P00 on P10 one side has no length, so the box fails as well as the normal, and n is set
  // to zero rather than left at 9.
  ag_v_copy(q->P00, q->P10, 3);  // no normal
  EXPECT_EQ(ag_box_get(p.get(), lo, hi), -1);
  double n[3] = {9, 9, 9};
  EXPECT_EQ(ag_plate_normal(q, n), -1);
  EXPECT_EQ(n[0], 0.0);
}

TEST(Plate, SidesMustBePerpendicularWithinTheAngleTolerance) {
  struct Row {
    double degrees;
    int result;
  };
  // Deviations of 0.2 and 0.3 degrees pass and 1 degree fails, on both sides of the right angle.
  for (const Row &r : {Row{90, 0}, Row{89.8, 0}, Row{90.3, 0}, Row{89, 2}, Row{91, 2}}) {
    ObPtr p(NewPlate({NewBoundary({1, 1, 1}, {0, 0, 1, 0, 0, 1})}));
    AG_PLATE *q = static_cast<AG_PLATE *>(p.get());
    const double a = r.degrees * AG_DEG_TO_RAD;
    // The side is 2 long, so the check has to measure the angle and not a bare dot product of unit
    // sides.
    ag_v_set3(q->P01, 2 * cos(a), 2 * sin(a), 0);
    EXPECT_EQ(ag_check(p.get()), r.result) << r.degrees;
  }
}

TEST(Plate, CheckConditions) {
  ObPtr p(SquareWithHole());
  AG_PLATE *q = static_cast<AG_PLATE *>(p.get());
  EXPECT_EQ(ag_check(p.get()), 0);
  // Each condition is broken alone and mended before the next, because ag_check returns one code
  // and an earlier fault could hide a later one.
  q->boundary[1]->segtype[1] = 3;
  EXPECT_EQ(ag_check(p.get()), 6);
  q->boundary[1]->segtype[1] = 2;
  // The pointer is kept so that the boundary can go back into the plate, which would otherwise
  // lose it.
  AG_PLATE_BND *inner = q->boundary[1];
  q->boundary[1] = nullptr;
  EXPECT_EQ(ag_check(p.get()), 5);
  q->boundary[1] = inner;
  q->thickness = 0;
  EXPECT_EQ(ag_check(p.get()), 3);
  q->thickness = 0.1;
  q->nurbs_representation = ag_ob_new(AG_ID_POINT);
  // A point of dimension 2 with no coordinates is itself invalid, which makes the plate's
  // representation invalid.
  static_cast<AG_POINT *>(q->nurbs_representation)->dim = 2;  // without its array
  EXPECT_EQ(ag_check(p.get()), 7);
  EXPECT_STREQ(ag_message(AG_ID_PLATE, 2),
               "2: (->P10 - ->P00) and (->P01 - ->P00) are not orthoganal");
  // Entry 0 of a message table is a header with the number of messages; the messages themselves
  // start at index 1.
  EXPECT_STREQ(ag_class(AG_ID_PLATE)->messages->check[0],
               "0: 7 (number of valid AG_PLATE ag_check() messages)");
  EXPECT_STREQ(ag_class(AG_ID_PLATE)->messages->compare[0],
               "0: 8 (number of valid AG_PLATE ag_compare() messages)");
  EXPECT_EQ(ag_class(AG_ID_PLATE)->parent, AG_ID_GOB);
}

TEST(Plate, ShiftThenTranslate) {
  ObPtr p(SquareWithHole());
  AG_PLATE *q = static_cast<AG_PLATE *>(p.get());
  // A positive shift moves the corners against the normal and is remembered in the shift field.
  ASSERT_EQ(ag_plate_shift(0.2, q), 0);
  EXPECT_DOUBLE_EQ(q->P10[2], -0.2);
  EXPECT_DOUBLE_EQ(q->shift, 0.2);
  const double d[3] = {1, 0, 0};
  // Translating takes the shift out first: the corners return from z = -0.2 to 0, move by 1 in x,
  // and the field ends at 0.
  ASSERT_EQ(ag_translate(p.get(), d), 0);
  EXPECT_EQ(q->shift, 0.0);
  EXPECT_DOUBLE_EQ(q->P00[0], 1.0);
  EXPECT_NEAR(q->P00[2], 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(q->P10[0], 2.0);
  EXPECT_NEAR(q->P01[2], 0.0, 1e-15);
}

TEST(Plate, TransformsOfCornersAndThickness) {
  ObPtr p(SquareWithHole());
  AG_PLATE *q = static_cast<AG_PLATE *>(p.get());
  const double Z[3] = {1, 1, 1};
  // Scaling about (1, 1, 1) takes P00 to 1 + 2 * (0 - 1) = -1 in each coordinate and leaves P10 at
  // x = 1. The thickness grows with it.
  ASSERT_EQ(ag_scale(p.get(), Z, 2.0), 0);
  EXPECT_DOUBLE_EQ(q->thickness, 0.2);
  EXPECT_DOUBLE_EQ(q->P00[0], -1.0);
  EXPECT_DOUBLE_EQ(q->P10[0], 1.0);
  const double Q[3] = {0, 0, 3}, m[3] = {0, 0, 1};
  // The mirror plane is z = 3, so z = -1 goes to 2 * 3 + 1 = 7.
  ASSERT_EQ(ag_mirror(p.get(), Q, m), 0);
  EXPECT_DOUBLE_EQ(q->P00[2], 7.0);
  // The matrix divides by its projective row; a zero divisor fails.
  const double shift_x[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
  ASSERT_EQ(ag_xform(p.get(), shift_x), 0);
  EXPECT_DOUBLE_EQ(q->P00[0], 2.0);  // (-1 + 5) / 2
  const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(ag_xform(p.get(), flat), -1);
}

TEST(Plate, CopyDropsTheRepresentationAndComparesEqual) {
  ObPtr p(SquareWithHole());
  AG_PLATE *q = static_cast<AG_PLATE *>(p.get());
  q->nurbs_representation = ag_ob_new(AG_ID_OB);
  ObPtr c(ag_ob_copy(p.get()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(static_cast<AG_PLATE *>(c.get())->nurbs_representation, nullptr);
  // The copy has no representation and the original has one, so the comparison must pass over that
  // member.
  EXPECT_EQ(ag_compare(c.get(), p.get()), 0);
  AG_PLATE *r = static_cast<AG_PLATE *>(c.get());
  // pts[5] is the y of the hole's third point. Both 0.5 and 0.25 are exact in binary, so the
  // subtraction below restores it exactly.
  r->boundary[1]->pts[5] += 0.25;
  EXPECT_EQ(ag_compare(c.get(), p.get()), AG_COMPARE_OFFSET + 7);
  r->boundary[1]->pts[5] -= 0.25;
  r->shift = 1;
  EXPECT_EQ(ag_compare(c.get(), p.get()), AG_COMPARE_OFFSET + 8);
  // The shift still differs here, yet code 2 is reported: the corners are compared before it and
  // the first difference wins.
  r->P01[1] = 2;
  EXPECT_EQ(ag_compare(c.get(), p.get()), AG_COMPARE_OFFSET + 2);
  // The extra size is that of the representation, which only the original holds.
  EXPECT_GT(ag_ob_size(p.get()), ag_ob_size(c.get()));
}

TEST(Plate, BoundaryPointsAndPrint) {
  ObPtr p(SquareWithHole());
  AG_PLATE *q = static_cast<AG_PLATE *>(p.get());
  EXPECT_EQ(ag_plate_nbnd(q), 2);
  EXPECT_EQ(ag_plate_bnd(q, 2), nullptr);
  EXPECT_EQ(ag_plate_bnd(q, -1), nullptr);
  EXPECT_EQ(ag_plate_bnd_npts(ag_plate_bnd(q, 1)), 4);  // types {1, 2, 1}
  // A 0 as the last type marks an open end and uses one point: 1 + 2 + 1 = 4. The points may be
  // null, as only the types are counted.
  const unsigned char open[3] = {1, 2, 0};
  AG_PLATE_BND b = {3, const_cast<unsigned char *>(open), nullptr};
  EXPECT_EQ(ag_plate_bnd_npts(&b), 4);
  b.nseg = 0;
  EXPECT_EQ(ag_plate_bnd_npts(&b), 0);
  PrintCapture capture;
  ag_ob_print(p.get(), 2);
  const std::string &t = capture.text();
  EXPECT_NE(t.find("  thickness      0.1\n  shift          0\n  boundary_count 2\n"
                   "  nurbs_representation: NULL\n  OUTER PLATE BOUNDARY\n"),
            std::string::npos)
      << t;
  // The numbers go from 1 to 3 because point 2 is the arc's middle point, and point 0 is printed
  // again to close the loop.
  EXPECT_NE(t.find("  INNER PLATE BOUNDARY 1\n"
                   "    point 0:  0.2 0.2\n      line segment\n"
                   "    point 1:  0.6 0.2\n      arc segment through 0.7 0.5\n"
                   "    point 3:  0.2 0.6\n      line segment\n"
                   "    point 0:  0.2 0.2\n"),
            std::string::npos)
      << t;
}

// ---------------------------------------------------------------------------
// Stream
// ---------------------------------------------------------------------------

TEST(Plate, StreamRoundTripAndGoldenBytes) {
  ObPtr p(SquareWithHole());
  bool ok = false;
  const Bytes bytes = StreamBytes(p.get(), &ok);
  ASSERT_TRUE(ok);
  // Compared with a stored file, so a change in the written format shows even when reading and
  // writing still agree with each other.
  EXPECT_EQ(bytes, DataFile("ag_plate.ag"));
  ObPtr back = ReadStream(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), p.get()), 0);
  EXPECT_EQ(ag_check(back.get()), 0);
  ObPtr image = ReadImage(MemImage(p.get()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ag_compare(image.get(), p.get()), 0);
  // An open loop keeps its last point through the stream.
  ObPtr open(NewPlate({NewBoundary({1, 2, 0}, {0, 0, 1, 0, 1, 1, 0, 1})}));
  ObPtr open_back = ReadStream(StreamBytes(open.get()));
  ASSERT_NE(open_back, nullptr);
  // pts[7] is the y of the fourth and last point, the one that belongs to the closing 0.
  EXPECT_EQ(static_cast<AG_PLATE *>(open_back.get())->boundary[0]->pts[7], 1.0);
}

TEST(Plate, StreamRefusals) {
  ObPtr p(NewPlate({NewBoundary({1}, {0, 0})}));
  bool ok = true;
  StreamBytes(p.get(), &ok);
  EXPECT_FALSE(ok);  // nseg 1
  const Bytes good = DataFile("ag_plate.ag");
  // The offsets below index into these bytes, so a file that couldn't be read must stop the test
  // here.
  ASSERT_FALSE(good.empty());
  // Offsets: name 9 bytes, 11 doubles, then boundary_count at 97, the
  // first nseg at 101, its type bytes at 105, m at 109.
  auto with_int = [&](size_t at, uint32_t value) {
    Bytes b = good;
    for (int i = 0; i < 4; i++) b[at + (size_t)i] = (unsigned char)(value >> (24 - 8 * i));
    return b;
  };
  EXPECT_EQ(ReadStream(with_int(97, 0xFFFFFFFFu)), nullptr);  // negative count
  EXPECT_EQ(ReadStream(with_int(97, 3)), nullptr);            // a third is missing
  EXPECT_EQ(ReadStream(with_int(97, 0x7FFFFFFF)), nullptr);   // far above the cap
  EXPECT_EQ(ReadStream(with_int(101, 1)), nullptr);           // nseg 1
  EXPECT_EQ(ReadStream(with_int(101, 0x7FFFFFFF)), nullptr);
  EXPECT_EQ(ReadStream(with_int(109, 6)), nullptr);  // m not twice the points
  for (unsigned char t : {0, 3}) {
    Bytes b = good;
    // Offset 105 is the first of four type bytes, so a 0 there isn't at the end, and 3 is no
    // segment type.
    b[105] = t;  // a 0 only as the last byte
    EXPECT_EQ(ReadStream(b), nullptr) << (int)t;
  }
  // Cuts into the last double.
  EXPECT_EQ(ReadStream(Bytes(good.begin(), good.end() - 3)), nullptr);
  Bytes zero_count = with_int(97, 0);
  // The count ends at 97 + 4 = 101, so nothing follows it. Such a plate can be read, but ag_check
  // answers 4.
  zero_count.resize(101);
  ObPtr empty = ReadStream(zero_count);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ag_check(empty.get()), 4);
}

}  // namespace

namespace {
// The visit function takes only the object, so the count is kept at namespace scope and must be
// reset before each use.
int g_plate_visits;
int CountPlateCurve(AG_OB *) {
  g_plate_visits++;
  return 0;
}
// Its -1 has to come back out of ag_ob_visit.
int RefusePlateCurve(AG_OB *) { return -1; }
}  // namespace

TEST(Plate, BoundaryCurvesRunAroundTheShiftedFrame) {
  // A 2 x 1 frame; the outer loop: two lines, an arc from (2, 1) through
  // (1, 1.5) to (0, 1), a line back to the start; an open inner polyline.
  ObPtr hold(NewPlate({NewBoundary({1, 1, 2, 1}, {0, 0, 2, 0, 2, 1, 1, 1.5, 0, 1}),
                       NewBoundary({1, 1, 0}, {0.5, 0.2, 1.5, 0.2, 1.5, 0.6})}));
  AG_PLATE *p = static_cast<AG_PLATE *>(hold.get());
  // Boundary points are lengths along the sides, not fractions: with a side of 2, the point (2, 0)
  // lands at x = 2.
  ag_v_set3(p->P10, 2, 0, 0);
  p->shift = 0.25;  // every point at z = -0.25
  const struct {
    int i, pieces, form;
    std::vector<std::vector<double>> ends;  // piece starts, then the end
  } cases[] = {{0, 4, 1, {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}},
               {1, 2, 0, {{0.5, 0.2}, {1.5, 0.2}, {1.5, 0.6}}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.i);
    AG_CURVE *crv = ag_plate_bnd_crv(p, c.i);
    ASSERT_NE(crv, nullptr);
    // The curve belongs to the caller, and the holder releases it even when a later assertion
    // leaves the test.
    ObPtr own((AG_OB *)crv);
    // One piece per line or arc. The closing 0 of the open loop adds none, so {1, 1, 0} gives two
    // pieces and form 0.
    EXPECT_EQ(c.pieces, crv->nbs);
    EXPECT_EQ(c.form, crv->form);
    double d[2];
    ASSERT_EQ(0, ag_domain(crv, d));
    EXPECT_EQ(0.0, d[0]);
    // Each piece spans one unit of the parameter, so the integers are the joints checked below.
    EXPECT_EQ((double)c.pieces, d[1]);
    for (int k = 0; k <= c.pieces; k++) {
      double P[3];
      ASSERT_GE(ag_eval1_0((double)k, crv, P), 0);
      EXPECT_NEAR(c.ends[k][0], P[0], 1e-12) << k;
      EXPECT_NEAR(c.ends[k][1], P[1], 1e-12) << k;
      EXPECT_NEAR(-0.25, P[2], 1e-12) << k;
    }
  }
  // The stored middle point lies as far from both ends: pushed towards
  // their midpoint by that distance it gives the arc's middle, so the arc
  // is centred on it, radius sqrt(1.25), bulging below y = 1.
  AG_CURVE *outer = ag_plate_bnd_crv(p, 0);
  ObPtr own((AG_OB *)outer);
  // The arc is the third piece, so its parameters lie between 2 and 3. At its middle the curve is
  // at y = 1.5 - 1.118 = 0.382.
  for (double t : {2.1, 2.5, 2.9}) {
    double P[3];
    ag_eval1_0(t, outer, P);
    EXPECT_NEAR(sqrt(1.25), hypot(P[0] - 1, P[1] - 1.5), 1e-12) << t;
    EXPECT_LT(P[1], 1.0);
  }
  // An index past the last boundary and a null plate both give null.
  EXPECT_EQ(nullptr, ag_plate_bnd_crv(p, 2));
  EXPECT_EQ(nullptr, ag_plate_bnd_crv(nullptr, 0));
}

TEST(Plate, VisitShowsEachBoundary) {
  ObPtr p(SquareWithHole());
  // The handler is set on the curve class, because the plate shows its boundaries as curves. It
  // applies to the whole class, so the previous one is kept and put back at the end.
  AG_VISIT_FN previous = ag_class_set_visit(AG_ID_CURVE, CountPlateCurve);
  g_plate_visits = 0;
  EXPECT_EQ(0, ag_ob_visit(p.get()));
  EXPECT_EQ(2, g_plate_visits);
  ag_class_set_visit(AG_ID_CURVE, RefusePlateCurve);
  EXPECT_EQ(-1, ag_ob_visit(p.get()));
  ag_class_set_visit(AG_ID_CURVE, previous);
}
