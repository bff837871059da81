/* test_trim_crv_ob.cpp: curves cut where objects meet them, by every
 * class of cutter, with each piece's ends at the known crossings; curve
 * lists cut member by member; the trim dispatcher's curve rows; and
 * extensions of curves up to an object, through its sweep when it is
 * missed. */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_entry.h"
#include "ag/ag_list.h"
#include "ag/ag_trim.h"
#include "bool_fixtures.h"
#include "entry_fixtures.h"
#include "topo_fixtures.h"

namespace {

// Its address serves as a non-null start value for output pointers, so that a failing call has to
// set them to null itself to pass.
int g_tc_word;

// Wraps the straight spline from a to b in a curve object. The tests delete the curve and not the
// spline inside it.
AG_CURVE *TcLine(const std::vector<double> &a, const std::vector<double> &b) {
  return ag_crv_from_bs(EntryLine(a, b));
}

/* A curve list of lines across the x axis at the given x. */
AG_CRVS_LIST *TcCutters(const std::vector<double> &xs, double z = 0) {
  AG_CRVS_LIST *l = ag_bld_crvl(nullptr);
  // Each cutter runs from y = -1 to 1 at height z. With z = 0 it crosses a line on the x axis at y
  // = 0; with z = 1 it passes above it.
  for (double x : xs) ag_crvl_add(l, TcLine({x, -1, z}, {x, 1, z}));
  return l;
}

/* The x of both ends of every piece, in list order. */
std::vector<double> TcEnds(AG_LIST *pieces) {
  std::vector<double> xs;
  // A null list gives no values. Each piece adds its start and then its end, so a line from 0 to
  // 10 cut at 3 gives 0, 3, 3, 10, and a piece that runs backwards shows a falling pair.
  for (int i = 0; pieces && i < ag_ob_count(pieces); i++) {
    AG_OB *p = ag_ob_get(pieces, i);
    double d[2];
    // Drops everything collected so far, so the length check in TcExpectEnds fails wherever ends
    // were expected.
    if (ag_domain(p, d) != 0) return {};
    xs.push_back(EntryEval(p, d[0])[0]);
    xs.push_back(EntryEval(p, d[1])[0]);
  }
  return xs;
}

void TcExpectEnds(const std::vector<double> &got, const std::vector<double> &want) {
  // ASSERT returns from this helper, which keeps the loop from reading past the end of want. The
  // calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

}  // namespace

TEST(TrimCrvByObj, EveryCutterClass) {
  AG_CURVE *A = TcLine({0, 0, 0}, {10, 0, 0});
  AG_SPLINE *one = EntryLine({3, -1, 0}, {3, 1, 0});
  AG_CRVS_LIST *two = TcCutters({3, 7});
  // The first crossing falls on the start of A. No piece of zero length may come from it, so the
  // expected ends begin with 0, 5.
  AG_CRVS_LIST *at_start = TcCutters({0, 5});
  // The last member misses: the earlier members' points still cut.
  AG_CRVS_LIST *last_misses = TcCutters({2, 6});
  ag_crvl_add(last_misses, TcLine({8, -1, 1}, {8, 1, 1}));
  AG_CRVS_LIST *none_meet = TcCutters({4}, 1);
  AG_CRVS_LIST *empty = ag_bld_crvl(nullptr);
  AG_SURFACE *plane = PlanePatch({4, -1, -1}, {4, 1, -1}, {4, -1, 1});
  AG_FACE *face = QuadFace({6, -1, -1}, {6, 1, -1}, {6, -1, 1});
  AG_SHELL *box = BoolBox(2, -1, -1, 4, 1, 1);
  AG_SPLINE *miss = EntryLine({3, 1, 1}, {3, 2, 1});
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  // Borrowed from the face and gone with it, so the cleanup below does not delete it.
  AG_BOUNDARY *loop = face->ob;
  struct Row {
    const char *name;
    AG_OB *cutter;
    int rc;
    std::vector<double> ends;
  };
  // Two refusals are told apart: -5 for a cutter that could cut but does not meet the curve, and
  // -4 for a class that is not accepted as a cutter.
  const Row rows[] = {
      {"one line", one, 0, {0, 3, 3, 10}},
      {"two lines", two, 0, {0, 3, 3, 7, 7, 10}},
      {"a line at the start", at_start, 0, {0, 5, 5, 10}},
      {"the last member misses", last_misses, 0, {0, 2, 2, 6, 6, 10}},
      {"no member meets", none_meet, -5, {}},
      {"an empty curve list", empty, -5, {}},
      {"a surface", plane, 0, {0, 4, 4, 10}},
      {"a face", face, 0, {0, 6, 6, 10}},
      {"a shell", box, 0, {0, 2, 2, 4, 4, 10}},
      {"a miss", miss, -5, {}},
      {"a point", pt, -4, {}},
      {"a loop", loop, -4, {}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Starts each row with a non-null pointer, so the null expected after a failure shows that the
    // call cleared it.
    AG_LIST *pieces = reinterpret_cast<AG_LIST *>(&g_tc_word);
    EXPECT_EQ(ag_trim_crv_by_obj(A, r.cutter, &pieces), r.rc);
    if (r.rc == 0) {
      TcExpectEnds(TcEnds(pieces), r.ends);
    } else {
      EXPECT_EQ(pieces, nullptr);
    }
    ag_ob_delete_as(&pieces);
  }
  AG_LIST *pieces = nullptr;
  // The argument checks have a code each: no place for the result, no curve, and an object that is
  // not a curve.
  EXPECT_EQ(ag_trim_crv_by_obj(A, one, nullptr), -1);
  EXPECT_EQ(ag_trim_crv_by_obj(nullptr, one, &pieces), -2);
  EXPECT_EQ(ag_trim_crv_by_obj(plane, one, &pieces), -3);
  // A spline is cut as well as a curve.
  EXPECT_EQ(ag_trim_crv_by_obj(one, A, &pieces), 0);
  EXPECT_EQ(ag_ob_count(pieces), 2);
  ag_ob_delete_as(&pieces);
  ag_ob_delete_as(&pt);
  ag_ob_delete_as(&miss);
  ag_ob_delete_as(&box);
  ag_ob_delete_as(&face);
  ag_ob_delete_as(&plane);
  ag_ob_delete_as(&empty);
  ag_ob_delete_as(&none_meet);
  ag_ob_delete_as(&last_misses);
  ag_ob_delete_as(&at_start);
  ag_ob_delete_as(&two);
  ag_ob_delete_as(&one);
  ag_ob_delete_as(&A);
}

TEST(TrimCrvByObj, CurveListsAndTheDispatcher) {
  // The patch reaches from z = -1 to 3, so that it spans the heights 0, 1 and 2 of the three
  // lines. The second line stops at x = 3 and does not reach it.
  AG_SURFACE *plane = PlanePatch({4, -1, -1}, {4, 1, -1}, {4, -1, 3});
  AG_CRVS_LIST *L = ag_bld_crvl(nullptr);
  ag_crvl_add(L, TcLine({0, 0, 0}, {10, 0, 0}));
  ag_crvl_add(L, TcLine({0, 0, 1}, {3, 0, 1}));  // misses: no pieces
  ag_crvl_add(L, TcLine({10, 0, 2}, {0, 0, 2}));
  AG_CRVS_LIST *empty = ag_bld_crvl(nullptr);
  AG_LIST *pieces = nullptr;
  ASSERT_EQ(ag_trim_crvs_by_obj(L, plane, &pieces), 0);
  // A member that misses adds nothing and is no error, unlike a single curve, which gives -5. The
  // third line runs from 10 to 0, and its pieces keep that direction.
  TcExpectEnds(TcEnds(pieces), {0, 4, 4, 10, 10, 4, 4, 0});
  ag_ob_delete_as(&pieces);
  // An empty list succeeds with an empty result list, not a null one, and the caller must delete
  // it.
  ASSERT_EQ(ag_trim_crvs_by_obj(empty, plane, &pieces), 0);
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(ag_ob_count(pieces), 0);
  ag_ob_delete_as(&pieces);
  EXPECT_EQ(ag_trim_crvs_by_obj(plane, plane, &pieces), -3);
  EXPECT_EQ(ag_trim_crvs_by_obj(nullptr, plane, &pieces), -2);
  EXPECT_EQ(ag_trim_crvs_by_obj(L, plane, nullptr), -1);

  // The dispatcher's curve and curve-list rows: the pieces, or -6 for a
  // cutter that misses.
  AG_CURVE *A = TcLine({0, 0, 0}, {10, 0, 0});
  AG_SPLINE *miss = EntryLine({3, 1, 1}, {3, 2, 1});
  AG_OB *out = nullptr;
  ASSERT_EQ(ag_trim_obj(A, plane, &out), 0);
  TcExpectEnds(TcEnds(static_cast<AG_LIST *>(out)), {0, 4, 4, 10});
  // Every piece end lies on the cutter or is an end of the curve.
  for (int i = 0; i < ag_ob_count(out); i++) {
    AG_OB *p = ag_ob_get(out, i);
    double d[2];
    ASSERT_EQ(ag_domain(p, d), 0);
    for (double t : {d[0], d[1]}) {
      const double x = EntryEval(p, t)[0];
      // Ends made by the cut may lie up to 0.01 from the cutter, while the original ends of the
      // curve must be kept almost exactly.
      EXPECT_TRUE(fabs(x - 4) <= 0.01 || fabs(x) < 1e-12 || fabs(x - 10) < 1e-12) << x;
    }
  }
  ag_ob_delete(&out);
  // The same kind of miss gives -5 from ag_trim_crv_by_obj, so a caller must know which of the two
  // functions it asked.
  EXPECT_EQ(ag_trim_obj(A, miss, &out), -6);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(ag_trim_obj(L, plane, &out), 0);
  EXPECT_EQ(ag_ob_count(out), 4);
  ag_ob_delete(&out);
  ag_ob_delete_as(&miss);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&empty);
  ag_ob_delete_as(&L);
  ag_ob_delete_as(&plane);
}

// The result is the added stretch alone, not the curve joined with it: extending the line from 0
// to 1 up to x = 3 gives a piece from 1 to 3.
TEST(ExtendCrvToOb, UpToTheObjectOrItsSweep) {
  AG_SPLINE *ln = EntryLine({0, 0, 0}, {1, 0, 0});
  AG_SURFACE *right = PlanePatch({3, -1, -1}, {3, 1, -1}, {3, -1, 1});
  AG_SURFACE *left = PlanePatch({-2, -1, -1}, {-2, 1, -1}, {-2, -1, 1});
  // A bar above the line's path: missed, but its sweep downwards is met.
  AG_SPLINE *above = EntryLine({3, -1, 5}, {3, 1, 5});
  AG_SPLINE *circle = nullptr;
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  ASSERT_EQ(ag_con_circle(c, 1, N, &circle), 0);
  // A unit vector, although the bar lies 5 above the line, so the length of the direction does not
  // limit how far the sweep reaches.
  const double down[3] = {0, 0, -1};
  // In the rows below, end 1 extends beyond the end of the curve and end 0 before its start. dir
  // is the sweep direction tried when the object itself is missed, and null means no sweep.
  struct Row {
    const char *name;
    AG_OB *crv, *B;
    int kind, end;
    const double *dir;
    int rc;
    double x0, x1;  /* the piece's ends */
  };
  // The second row expects -2 to 0, so a piece added at the start still runs in the direction of
  // the line. A plane behind the chosen end counts as a miss, since the extension goes outward.
  const Row rows[] = {
      {"line to a plane after its end", ln, right, 0, 1, nullptr, 0, 1, 3},
      {"line to a plane before its start", ln, left, 0, 0, nullptr, 0, -2, 0},
      {"arc kind on a line", ln, right, 1, 1, nullptr, 0, 1, 3},
      {"a bar missed, no direction", ln, above, 0, 1, nullptr, -6, 0, 0},
      {"a bar missed, swept down", ln, above, 0, 1, down, 0, 1, 3},
      {"a plane behind the end", ln, left, 0, 1, nullptr, -6, 0, 0},
      {"a closed curve", circle, right, 0, 1, nullptr, -3, 0, 0},
      {"a bad kind", ln, right, 5, 1, nullptr, -5, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_CURVE *out = reinterpret_cast<AG_CURVE *>(&g_tc_word);
    EXPECT_EQ(ag_extend_crv_to_ob(r.crv, r.B, r.kind, r.end, r.dir, &out), r.rc);
    if (r.rc == 0) {
      ASSERT_NE(out, nullptr);
      double d[2];
      ASSERT_EQ(ag_domain(out, d), 0);
      EXPECT_NEAR(EntryEval(out, d[0])[0], r.x0, 1e-6);
      EXPECT_NEAR(EntryEval(out, d[1])[0], r.x1, 1e-6);
      ag_ob_delete_as(&out);
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  AG_CURVE *out = nullptr;
  // A null curve and a null object share the code -2, while a surface passed as the curve gives -4
  // and leaves the output null.
  EXPECT_EQ(ag_extend_crv_to_ob(ln, right, 0, 1, nullptr, nullptr), -1);
  EXPECT_EQ(ag_extend_crv_to_ob(nullptr, right, 0, 1, nullptr, &out), -2);
  EXPECT_EQ(ag_extend_crv_to_ob(ln, nullptr, 0, 1, nullptr, &out), -2);
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(ag_extend_crv_to_ob(srf, right, 0, 1, nullptr, &out), -4);
  EXPECT_EQ(out, nullptr);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&above);
  ag_ob_delete_as(&left);
  ag_ob_delete_as(&right);
  ag_ob_delete_as(&ln);
}
