// test_spline_block.cpp: a spline's control points in one block.  Every
// routine that makes, frees, relinks or re-points nodes must leave the
// packed layout either true or marked dropped, free each point once (the
// sanitizer build sees a point freed out of the middle of the block, a
// point used after its block went, or a block left behind), and keep the
// curve it promises.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include <stdint.h>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "spline_fixtures.h"

namespace {

int Width(const AG_SPLINE *bs) { return bs->dim + (bs->rat ? 1 : 0); }

// The record's claim, checked by walking the nodes: with a stride, node k
// from node0 holds the block's k-th point, every one inside the block.
void ExpectPackedOrDropped(const AG_SPLINE *bs, const std::string &what) {
  ASSERT_NE(bs, nullptr) << what;
  if (bs->pts_stride == 0) return;
  EXPECT_EQ(bs->pts_stride, Width(bs)) << what;
  ASSERT_NE(bs->pts, nullptr) << what;
  EXPECT_LE(((long)bs->m + bs->n) * bs->pts_stride, bs->pts_len) << what;
  const AG_CNODE *x = bs->node0;
  for (int k = 0; k < bs->m + bs->n; k++, x = x->next) {
    ASSERT_NE(x, nullptr) << what << ": node " << k;
    EXPECT_EQ(x->Pw, bs->pts + (long)k * bs->pts_stride) << what << ": node " << k;
  }
}

// A wavy clamped spline: degree m, n spans, points in 3-D (with weights
// when rat is not 0), from the builder that packs them.
AG_SPLINE *Wavy(int m, int n, int rat = 0) {
  const int w = 3 + (rat ? 1 : 0);
  std::vector<double> pts;
  for (int i = 0; i < m + n; i++) {
    const double wt = rat ? 1.0 + 0.25 * (i % 3) : 1.0;
    const double P[3] = {0.5 * i, sin(0.9 * i), 0.3 * i - 0.2 * cos(1.3 * i)};
    for (int k = 0; k < 3; k++) pts.push_back(rat == -1 ? wt * P[k] : P[k]);
    if (rat) pts.push_back(wt);
  }
  (void)w;
  return MakeClamped(3, m, pts, rat);
}

// Points of the curve at a few parameters over its domain.
std::vector<double> Samples(AG_SPLINE *bs, double t0, double t1) {
  std::vector<double> out;
  for (int i = 0; i <= 16; i++) {
    double P[3] = {0, 0, 0};
    const double t = t0 + (t1 - t0) * i / 16.0;
    ag_bs_find_node(t, bs);
    EXPECT_EQ(ag_eval_bs_side(t, bs, P), 0);
    out.insert(out.end(), P, P + 3);
  }
  return out;
}

void ExpectSameCurve(const std::vector<double> &a, const std::vector<double> &b, const std::string &what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); i++) EXPECT_NEAR(a[i], b[i], 1e-12) << what << ": coordinate " << i;
}

TEST(SplineBlock, TheBuildersPackThePointsInNodeOrder) {
  struct Case {
    const char *name;
    int dim, m, n, rat, form;
  } cases[] = {{"line", 3, 1, 1, 0, 0}, {"cubic", 3, 3, 12, 0, 0}, {"plane quadratic", 2, 2, 5, 0, 0},
               {"homogeneous cubic", 3, 3, 4, -1, 0}, {"weighted quintic", 3, 5, 2, 1, 0},
               {"periodic cubic", 3, 3, 9, 0, 2}};
  for (const Case &c : cases) {
    SplinePtr bs(ag_bld_bs_kn(c.dim, nullptr, nullptr, 0, c.m, c.n, c.rat, c.form, 1));
    ASSERT_NE(bs, nullptr) << c.name;
    EXPECT_EQ(bs->pts_stride, c.dim + (c.rat ? 1 : 0)) << c.name;
    EXPECT_EQ(bs->pts_len, (long)(c.m + c.n) * bs->pts_stride) << c.name;
    ExpectPackedOrDropped(bs.get(), c.name);
    // The nodes before node0 carry no point.
    for (const AG_CNODE *x = bs->node0->prev; x; x = x->prev) EXPECT_EQ(x->Pw, nullptr) << c.name;
    SplinePtr copy(ag_bs_copy(bs.get(), nullptr, nullptr));
    ASSERT_NE(copy, nullptr) << c.name;
    EXPECT_NE(copy->pts, bs->pts) << c.name;
    EXPECT_EQ(copy->pts_stride, bs->pts_stride) << c.name;
    ExpectPackedOrDropped(copy.get(), std::string(c.name) + " copy");
  }
}

// One edit of a packed spline.  It may give back a second spline (a part,
// a result) to be checked and deleted too; keeps says whether the first
// one's curve is unchanged over its domain; stays whether the layout
// holds afterwards.
struct Edit {
  const char *name;
  std::function<AG_SPLINE *(AG_SPLINE **bs)> apply;
  bool keeps;
  bool stays;
  int rat = 0;
};

// The next spline of a chain or ring headed by x that is not bs, or null.
AG_SPLINE *NextGiven(const AG_SPLINE *x, const AG_SPLINE *bs) {
  return x->next == x || x->next == bs ? nullptr : x->next;
}

// Checks and deletes the spline an edit gave back (a part in bs's ring, a
// lone spline, or a chain linked by next and prev).
void DeleteGivenBack(AG_SPLINE *other, const AG_SPLINE *bs, const std::string &what) {
  if (other == bs) return;
  for (AG_SPLINE *x = other; x; x = NextGiven(x, bs)) ExpectPackedOrDropped(x, what + ": the one given back");
  for (AG_SPLINE *x = other; x;) {
    AG_SPLINE *next = NextGiven(x, bs);
    ag_db_bs(&x);
    x = next;
  }
}

std::vector<Edit> Edits() {
  return {
      {"one knot inside a span", [](AG_SPLINE **bs) { return ag_kn_insert(2.5, 1, *bs, 1e-10) == 1 ? nullptr : *bs; },
       true, false},
      {"a double knot", [](AG_SPLINE **bs) { return ag_kn_insert(3.25, 2, *bs, 1e-10) == 2 ? nullptr : *bs; },
       true, false},
      {"a knot into a weighted spline", [](AG_SPLINE **bs) { return ag_bs_add_knot(1.5, 1, *bs) == 1 ? nullptr : *bs; },
       true, false, 1},
      {"bare nodes", [](AG_SPLINE **bs) {
         const int r = ag_kn_insert_raw(4.5, 2, *bs);
         // Their points are the caller's to fill.
         for (AG_CNODE *x = (*bs)->node0; x; x = x->next)
           if (x->Pw && !ag_bs_pts_owns(*bs, x->Pw)) ag_v_set_zero(x->Pw, 3);
         return r == 2 ? nullptr : *bs;
       },
       false, false},
      {"a knot removed", [](AG_SPLINE **bs) {
         if (ag_kn_insert(2.5, 1, *bs, 1e-10) != 1) return *bs;
         (*bs)->node = (*bs)->node0;
         while ((*bs)->node && *(*bs)->node->t < 2.5) (*bs)->node = (*bs)->node->next;
         return ag_kn_remove(*bs, 1e-9, 1) == 1 ? nullptr : *bs;
       },
       true, false},
      {"both ends clamped inside", [](AG_SPLINE **bs) {
         return ag_bs_set_end_t(*bs, 7.5) == 1 && ag_bs_set_start_t(*bs, 0.5) == 1 ? nullptr : *bs;
       },
       false, true},
      {"reversed", [](AG_SPLINE **bs) {
         ag_bs_reverse(*bs);
         return (AG_SPLINE *)nullptr;
       },
       false, true},
      {"moved, mirrored and turned", [](AG_SPLINE **bs) {
         const double v[3] = {1, -2, 0.5}, P[3] = {0, 0, 1}, N[3] = {0, 0.6, 0.8};
         double r0[4] = {0, -1, 0, 1}, r1[4] = {1, 0, 0, 0}, r2[4] = {0, 0, 1, 2}, r3[4] = {0, 0, 0, 1};
         double *rows[4] = {r0, r1, r2, r3};
         const bool ok = ag_translate(*bs, v) == 0 && ag_mirror(*bs, P, N) == 0 && ag_transform(*bs, rows) == 0;
         return ok ? nullptr : *bs;
       },
       false, true},
      {"a control point moved and the change told", [](AG_SPLINE **bs) {
         (*bs)->node0->next->next->Pw[2] += 0.5;
         ag_bs_changed(*bs);
         return (AG_SPLINE *)nullptr;
       },
       false, true},
      {"given weights", [](AG_SPLINE **bs) { return ag_bs_make_rational(*bs) == 0 ? nullptr : *bs; }, true, false},
      {"a coordinate added", [](AG_SPLINE **bs) { return ag_bs_add_dim(*bs, 0.0) == 0 ? nullptr : *bs; }, false,
       false},
      {"split (the first part is given back)", [](AG_SPLINE **bs) { return ag_bs_split(*bs, 3.5); }, false, false},
      {"split and appended again", [](AG_SPLINE **bs) {
         AG_SPLINE *first = ag_bs_split(*bs, 3.5);
         if (!first || first == *bs) return *bs;
         // first takes the rest over; bs is deleted.
         first->next = first->prev = first;
         (*bs)->next = (*bs)->prev = *bs;
         ag_bs_append(first, bs);
         *bs = first;
         return (AG_SPLINE *)nullptr;
       },
       true, false},
      {"appended to a copy of itself", [](AG_SPLINE **bs) {
         AG_SPLINE *b = ag_bs_copy(*bs, nullptr, nullptr);
         if (!b) return *bs;
         // Moved so that it starts where bs ends.
         double end[3], start[3];
         ag_bs_end_pt(*bs, 1, end);
         ag_bs_end_pt(b, 0, start);
         const double shift[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
         ag_translate(b, shift);
         ag_bs_append(*bs, &b);
         return b;
       },
       false, false},
      {"taken over by another", [](AG_SPLINE **bs) {
         AG_SPLINE *a = ag_bld_bs_kn(3, nullptr, nullptr, 0, 2, 3, 0, 0, 1);
         if (!a) return *bs;
         ag_bs_take(a, bs);
         *bs = a;
         return (AG_SPLINE *)nullptr;
       },
       true, true},
      {"part copied", [](AG_SPLINE **bs) { return ag_bs_sub(1.25, 5.75, *bs); }, true, true},
      {"degree raised (the result is given back)", [](AG_SPLINE **bs) { return ag_bs_raise_degree(*bs); }, true,
       true},
      {"derivative (the chain is given back)", [](AG_SPLINE **bs) { return ag_bs_fn_deriv(*bs); }, true, true},
      {"weight product (the product is given back)", [](AG_SPLINE **bs) {
         AG_SPLINE *f = ag_bs_fn_weight(*bs);
         AG_SPLINE *p = f ? ag_bs_fn_sprod(f, *bs) : nullptr;
         ag_db_bs(&f);
         return p;
       },
       true, true},
  };
}

TEST(SplineBlock, EveryEditLeavesThePackedPointsTrueOrDropped) {
  for (const Edit &e : Edits()) {
    AG_SPLINE *bs = Wavy(3, 8, e.rat);
    ASSERT_NE(bs, nullptr) << e.name;
    ASSERT_NE(bs->pts_stride, 0) << e.name;
    const std::vector<double> before = Samples(bs, 0, 8);
    AG_SPLINE *other = e.apply(&bs);
    ASSERT_NE(other, bs) << e.name << ": the edit did not happen";
    ExpectPackedOrDropped(bs, e.name);
    if (e.stays) {
      EXPECT_NE(bs->pts_stride, 0) << e.name << ": still packed";
    }
    if (e.keeps && e.rat == 0 && bs->dim == 3) {
      ExpectSameCurve(before, Samples(bs, 0, 8), e.name);
      EXPECT_EQ(ag_bs_check(bs), 0) << e.name;
    }
    // A spline given back, and any chain it heads.
    DeleteGivenBack(other, bs, e.name);
    ag_db_bs(&bs);
  }
}

TEST(SplineBlock, AReversedSplineKeepsItsBlockAndReadsBackwards) {
  SplinePtr bs(Wavy(3, 6));
  SplinePtr copy(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_reverse(bs.get());
  ASSERT_NE(bs->pts_stride, 0);
  const int count = bs->m + bs->n;
  for (int k = 0; k < count; k++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(bs->pts[3 * k + c], copy->pts[3 * (count - 1 - k) + c]) << k;
  // The curve runs the other way.
  double a[3], b[3], dom[2], was[2];
  ASSERT_EQ(ag_bs_domain(bs.get(), dom), 0);
  ASSERT_EQ(ag_bs_domain(copy.get(), was), 0);
  ag_bs_find_node(dom[0] + 1.25, bs.get());
  ag_bs_find_node(was[1] - 1.25, copy.get());
  ASSERT_EQ(ag_eval_bs_side(dom[0] + 1.25, bs.get(), a), 0);
  ASSERT_EQ(ag_eval_bs_side(was[1] - 1.25, copy.get(), b), 0);
  for (int c = 0; c < 3; c++) EXPECT_NEAR(a[c], b[c], 1e-12);
}

TEST(SplineBlock, SplitPartsOwnTheirPointsApart) {
  // The first part's points leave the block; deleting the spline that
  // keeps the block first must leave the part whole (the sanitizer sees
  // any read of the freed block).
  AG_SPLINE *bs = Wavy(3, 8);
  const std::vector<double> head = Samples(bs, 0, 3.5);
  AG_SPLINE *first = ag_bs_split(bs, 3.5);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, bs);
  for (const AG_CNODE *x = first->node0; x; x = x->next) EXPECT_FALSE(ag_bs_pts_owns(bs, x->Pw));
  // The part has a block of its own, laid out as a built spline's.
  EXPECT_EQ(first->pts_stride, 3);
  ExpectPackedOrDropped(first, "the first part");
  first->next = first->prev = first;
  bs->next = bs->prev = bs;
  ag_db_bs(&bs);
  ExpectSameCurve(head, Samples(first, 0, 3.5), "the first part after the rest went");
  ag_db_bs(&first);
}

TEST(SplineBlock, FailedAllocationsInTheEditsLeaveNothingBehind) {
  // Each allocation of each edit in turn fails: whatever the edit
  // answers, every spline stays whole and is freed exactly once.
  for (const Edit &e : Edits()) {
    for (int nth = 1; nth < 200; nth++) {
      AG_SPLINE *bs = Wavy(3, 8, e.rat);
      ASSERT_NE(bs, nullptr);
      AG_SPLINE *other = nullptr;
      bool fired = false;
      {
        MallocFailure fail(nth);
        other = e.apply(&bs);
        fired = fail.fired();
      }
      ExpectPackedOrDropped(bs, std::string(e.name) + " failing at " + std::to_string(nth));
      DeleteGivenBack(other, bs, e.name);
      ag_db_bs(&bs);
      if (!fired) break;
    }
  }
}

// A curve of one freshly built spline is read in one sweep: the curve
// record, the spline record and the first points lie together, the
// points right behind the spline's record.  The span is what the pick
// filter fetches in one go.
TEST(SplineBlock, ACurveOfOneBuiltSplineLiesWithItsRecordAndPoints) {
  for (int rat : {0, -1, 1}) {
    AG_SPLINE *bs = Wavy(3, 6, rat);
    ASSERT_NE(bs, nullptr);
    AG_CURVE *crv = ag_crv_from_bs(bs);
    ASSERT_NE(crv, nullptr);
    const uintptr_t c = reinterpret_cast<uintptr_t>(crv), b = reinterpret_cast<uintptr_t>(bs),
                    p = reinterpret_cast<uintptr_t>(bs->pts);
    EXPECT_EQ(b, c + sizeof(AG_CURVE)) << rat;
    EXPECT_EQ(p, b + sizeof(AG_SPLINE) + 16) << rat;
    EXPECT_EQ(ag_crv_check(crv), 0) << rat;
    // A second curve of the same spline cannot share the slot.
    EXPECT_EQ(ag_bs_curve_slot(bs), nullptr) << rat;
    // A copy lies with its own spline the same way, and is the same curve.
    AG_CURVE *copy = ag_crv_copy(crv, nullptr);
    ASSERT_NE(copy, nullptr) << rat;
    ASSERT_NE(copy->bs0, nullptr) << rat;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->bs0), reinterpret_cast<uintptr_t>(copy) + sizeof(AG_CURVE))
        << rat;
    EXPECT_EQ(ag_crv_check(copy), 0) << rat;
    EXPECT_EQ(ag_compare(copy, crv), 0) << rat;
    ag_db_crv(&crv);
    EXPECT_EQ(ag_crv_check(copy), 0) << rat;
    ag_db_crv(&copy);
  }
}

// Every order in which a curve, its spline and the spline's block can be
// let go frees the allocation they share exactly once, and only after the
// last of them (the sanitizer build sees a use of freed memory, a double
// free or a leak).  Each case ends with a curve and spline still to be
// read, checked against the curve sampled before.
struct Lifetime {
  const char *name;
  // Rearranges crv (built on bs); returns the curve to read and delete
  // last (null: none) and may leave a spline to read and delete in *kept.
  std::function<AG_CURVE *(AG_CURVE *crv, AG_SPLINE *bs, AG_SPLINE **kept)> apply;
};

std::vector<Lifetime> Lifetimes() {
  return {
      {"the curve goes with its spline", [](AG_CURVE *crv, AG_SPLINE *, AG_SPLINE **) { return crv; }},
      {"the spline leaves and outlives the curve",
       [](AG_CURVE *crv, AG_SPLINE *bs, AG_SPLINE **kept) {
         crv->bs0 = crv->bs = nullptr;
         crv->nbs = 0;
         ag_db_crv(&crv);
         *kept = bs;
         return (AG_CURVE *)nullptr;
       }},
      {"the spline leaves, and a new curve takes the slot",
       [](AG_CURVE *crv, AG_SPLINE *bs, AG_SPLINE **kept) {
         crv->bs0 = crv->bs = nullptr;
         crv->nbs = 0;
         ag_db_crv(&crv);
         AG_CURVE *again = ag_crv_from_bs(bs);
         if (!again) *kept = bs;
         return again;
       }},
      {"the curve outlives its spline",
       [](AG_CURVE *crv, AG_SPLINE *bs, AG_SPLINE **) {
         AG_SPLINE *copy = ag_bs_copy(bs, nullptr, nullptr);
         if (!copy) return crv;
         crv->bs0 = crv->bs = nullptr;
         crv->nbs = 0;
         ag_db_bs(&bs);
         ag_crv_add_bs(crv, copy);
         return crv;
       }},
      {"the curve's spline takes another over",
       [](AG_CURVE *crv, AG_SPLINE *bs, AG_SPLINE **) {
         AG_SPLINE *other = ag_bs_copy(bs, nullptr, nullptr);
         if (other) ag_bs_take(bs, &other);
         return crv;
       }},
      {"another takes the curve's spline over",
       [](AG_CURVE *crv, AG_SPLINE *bs, AG_SPLINE **) {
         AG_SPLINE *a = ag_bld_bs_kn(3, nullptr, nullptr, 0, 2, 3, 0, 0, 1);
         if (!a) return crv;
         crv->bs0 = crv->bs = nullptr;
         crv->nbs = 0;
         AG_SPLINE *from = bs;
         ag_bs_take(a, &from);
         ag_crv_add_bs(crv, a);
         return crv;
       }},
      {"a copy outlives the curve it was made from",
       [](AG_CURVE *crv, AG_SPLINE *, AG_SPLINE **) {
         AG_CURVE *copy = ag_crv_copy(crv, nullptr);
         if (!copy) return crv;
         ag_db_crv(&crv);
         return copy;
       }},
      {"the spline's points leave the block, then the curve goes",
       [](AG_CURVE *crv, AG_SPLINE *bs, AG_SPLINE **) {
         ag_bs_make_rational(bs);
         return crv;
       }},
  };
}

TEST(SplineBlock, ACurveItsSplineAndTheirBlockGoInAnyOrder) {
  for (const Lifetime &l : Lifetimes()) {
    for (int nth = 0; nth < 60; nth++) {
      AG_SPLINE *bs = Wavy(3, 8);
      ASSERT_NE(bs, nullptr) << l.name;
      AG_CURVE *crv = ag_crv_from_bs(bs);
      ASSERT_NE(crv, nullptr) << l.name;
      const std::vector<double> before = Samples(bs, 0, 8);
      AG_SPLINE *kept = nullptr;
      AG_CURVE *last = nullptr;
      bool fired = false;
      {
        // Round 0 runs without failures; round k fails the k-th
        // allocation.
        MallocFailure fail(nth > 0 ? nth : 1 << 30);
        last = l.apply(crv, bs, &kept);
        fired = fail.fired();
      }
      const std::string what = std::string(l.name) + (nth ? " failing at " + std::to_string(nth) : "");
      if (kept) {
        if (nth == 0) ExpectSameCurve(before, Samples(kept, 0, 8), what);
        ag_db_bs(&kept);
      }
      if (last) {
        EXPECT_EQ(ag_crv_check(last), 0) << what;
        if (nth == 0 && last->bs0 && last->bs0->rat == 0 && last->bs0->n == 8)
          ExpectSameCurve(before, Samples(last->bs0, 0, 8), what);
        ag_db_crv(&last);
      }
      if (nth > 0 && !fired) break;
    }
  }
}

// A curve made from a spline whose curve slot runs out of memory for its
// box leaves the slot free and the spline whole.
TEST(SplineBlock, AFailedCurveGivesTheSlotBack) {
  AG_SPLINE *bs = Wavy(3, 4);
  ASSERT_NE(bs, nullptr);
  AG_CURVE *crv = nullptr;
  {
    MallocFailure fail(1);
    crv = ag_crv_from_bs(bs);
  }
  EXPECT_EQ(crv, nullptr);
  crv = ag_crv_from_bs(bs);
  ASSERT_NE(crv, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bs), reinterpret_cast<uintptr_t>(crv) + sizeof(AG_CURVE));
  ag_db_crv(&crv);
}

// A kernel whose registry lacks a class makes no record of it, as
// ag_ob_new: ag_ob_delete finds no class to free such a record with, so
// it would be lost (the Illustrator reader's lines, cubics and their curve,
// built by a program that had not started the kernel, were).  Each row
// takes one class out of the registry for the builds it runs; the
// sanitizer build reports any record left behind.
TEST(SplineBlock, NoRecordIsMadeOfAClassTheKernelHasNot) {
  const double P0[3] = {0, 0, 0}, P1[3] = {3, 4, 0};
  struct Row {
    const char *name;
    int missing;
    std::function<void(const std::string &what)> run;
  };
  const std::vector<Row> rows = {
      {"built spline", AG_ID_SPLINE,
       [](const std::string &what) {
         AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 4, 0, 0, 1);
         EXPECT_EQ(bs, nullptr) << what;
         ag_db_bs(&bs);
       }},
      {"record alone", AG_ID_SPLINE,
       [](const std::string &what) {
         AG_SPLINE *bs = ag_bs_alloc(3, nullptr, nullptr, 0, 3, 4, 0, 0);
         EXPECT_EQ(bs, nullptr) << what;
         ag_db_bs(&bs);
       }},
      {"line", AG_ID_SPLINE,
       [&](const std::string &what) {
         AG_SPLINE *bs = ag_bld_line_bs(P0, P1, 3);
         EXPECT_EQ(bs, nullptr) << what;
         ag_db_bs(&bs);
       }},
      {"curve of a spline built before", AG_ID_CURVE,
       [](const std::string &what) {
         AG_SPLINE *bs = Wavy(3, 4);
         ASSERT_NE(bs, nullptr) << what;
         AG_CURVE *crv = ag_crv_from_bs(bs);
         EXPECT_EQ(crv, nullptr) << what;
         // The spline stays whole and its own, its slot unused.
         EXPECT_EQ(bs->next, bs) << what;
         EXPECT_EQ(ag_bs_curve_slot(bs), nullptr) << what;
         if (crv) {
           ag_db_crv(&crv);
         } else {
           ag_db_bs(&bs);
         }
       }},
  };
  for (const Row &row : rows) {
    AG_CLASS_RECORD *const saved = ag_class_table[row.missing];
    ASSERT_NE(saved, nullptr) << row.name;
    // Splines built before the class goes are made as usual.
    AG_SPLINE *before = Wavy(3, 4);
    ag_class_table[row.missing] = nullptr;
    row.run(row.name);
    ag_class_table[row.missing] = saved;
    ASSERT_NE(before, nullptr) << row.name;
    // With the class back, a curve takes the slot again.
    AG_CURVE *crv = ag_crv_from_bs(before);
    ASSERT_NE(crv, nullptr) << row.name;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(before), reinterpret_cast<uintptr_t>(crv) + sizeof(AG_CURVE))
        << row.name;
    ag_db_crv(&crv);
  }
}

// The closed test takes a clamped polynomial spline's end points from its
// stored control points instead of evaluating it; whichever way it reads
// them (the block, or the nodes once the layout is dropped), its answer is
// the evaluated ends' answer.  The unclamped loop is the case a reader of
// bare control points gets wrong: its polygon closes, its curve does not.
TEST(SplineBlock, TheClosedTestReadsClampedEndsAsTheEvaluationDoes) {
  const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  auto loop = [](double gap) {
    std::vector<double> p;
    for (int i = 0; i < 7; i++) p.insert(p.end(), {cos(i * 0.9), sin(i * 0.9), 0.1 * i * (6 - i)});
    p.insert(p.end(), {p[0], p[1] + gap, p[2]});
    return p;
  };
  struct Case {
    const char *name;
    std::function<AG_CURVE *()> make;
    int closed;
  } cases[] = {
      {"clamped cubic loop", [&] { return ag_crv_from_bs(MakeClamped(3, 3, loop(0))); }, 1},
      {"ends 0.9e-6 apart", [&] { return ag_crv_from_bs(MakeClamped(3, 3, loop(0.9e-6))); }, 1},
      {"ends 1.1e-6 apart", [&] { return ag_crv_from_bs(MakeClamped(3, 3, loop(1.1e-6))); }, 0},
      {"open cubic", [&] { return ag_crv_from_bs(MakeClamped(3, 3, loop(0.5))); }, 0},
      {"closed polyline", [&] { return ag_crv_from_bs(MakeClamped(3, 1, square)); }, 1},
      {"unclamped loop of control points",
       [&] {
         std::vector<double> knots;
         for (int k = -2; k <= 7; k++) knots.push_back(k);
         return ag_crv_from_bs(MakeSpline(3, 3, knots, loop(0)));
       },
       0},
      {"homogeneous closed quadratic",
       [&] {
         std::vector<double> p;
         const double w[5] = {1, 0.5, 2, 0.5, 1};
         const double P[5][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {-1, 1, 0}, {1, 0, 0}};
         for (int i = 0; i < 5; i++) p.insert(p.end(), {w[i] * P[i][0], w[i] * P[i][1], w[i] * P[i][2], w[i]});
         return ag_crv_from_bs(MakeClamped(3, 2, p, -1));
       },
       1},
      {"two pieces closing",
       [&] {
         AG_SPLINE *a = MakeClamped(3, 1, {0, 0, 0, 1, 0, 0, 1, 1, 0});
         AG_SPLINE *b = MakeClamped(3, 2, {1, 1, 0, 0.5, 2, 0, 0, 0, 0});
         return MakeCurve(3, {a, b});
       },
       1},
  };
  for (const Case &c : cases) {
    for (bool packed : {true, false}) {
      AG_CURVE *crv = c.make();
      ASSERT_NE(crv, nullptr) << c.name;
      AG_SPLINE *bs = crv->bs0;
      for (int i = 0; i < crv->nbs; i++, bs = bs->next)
        if (!packed) ag_bs_pts_drop(bs);
      // The ends as the evaluator gives them.
      double S[3], E[3];
      ASSERT_EQ(ag_crv_get_end_pt(crv, 0, S), 0) << c.name;
      ASSERT_EQ(ag_crv_get_end_pt(crv, 1, E), 0) << c.name;
      const int evaluated = ag_v_dist2(S, E, 3) < AG_CRV_PT_TOL2 ? 1 : 0;
      EXPECT_EQ(evaluated, c.closed) << c.name;
      EXPECT_EQ(ag_crv_is_closed(crv), c.closed) << c.name << (packed ? "" : ", node walk");
      ag_db_crv(&crv);
    }
  }
}


// ------------------------------------------------------------------------
// Curves of several pieces
// ------------------------------------------------------------------------

// The spline cut into its one-span pieces as the model keeps curves
// (ag_ob_to_crv); null when that fails.
AG_CURVE *PiecesOf(const AG_SPLINE *bs) {
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(const_cast<AG_SPLINE *>(bs), &crv) != 0) return nullptr;
  return crv;
}

// Every point of ob (a curve or spline cut from `whole` or made again
// from its pieces) at the parameters of a fixed grid over whole's domain
// that lie in ob's own lies on whole at the same parameter.  Returns the
// number of grid points compared.
int ExpectOnWhole(AG_OB *ob, AG_SPLINE *whole, const std::string &what) {
  double dom[2], own[2];
  if (ag_bs_domain(whole, dom) != 0) {
    ADD_FAILURE() << what << ": no domain";
    return 0;
  }
  const int got = ag_type(ob) == AG_ID_CURVE ? ag_crv_domain(static_cast<AG_CURVE *>(ob), own)
                                             : ag_bs_domain(ob, own);
  if (got != 0) {
    ADD_FAILURE() << what << ": no domain of its own";
    return 0;
  }
  int compared = 0;
  for (int i = 0; i <= 40; i++) {
    const double t = dom[0] + (dom[1] - dom[0]) * i / 40.0;
    if (t < own[0] - 1e-12 || t > own[1] + 1e-12) continue;
    double P[3] = {0, 0, 0}, Q[3] = {0, 0, 0};
    // 1 at a knot, where the derivatives may differ from side to side.
    EXPECT_GE(ag_eval_crv_pt(t, ob, P), 0) << what << " at " << t;
    EXPECT_GE(ag_eval_crv_pt(t, whole, Q), 0) << what << " at " << t;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(P[k], Q[k], 1e-12) << what << " at " << t;
    compared++;
  }
  return compared;
}

// The pieces of a curve the builders cut or copy lie in one allocation in
// ring order, so that a reader going through the curve (the pick filter,
// the box) streams through it: the curve record in the first piece's
// slot, each piece's points right behind its record, the next piece's
// record after them with only a free curve slot and a word between.
void ExpectOneStream(const AG_CURVE *crv, const std::string &what) {
  ASSERT_NE(crv, nullptr) << what;
  ASSERT_NE(crv->bs0, nullptr) << what;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(crv->bs0), reinterpret_cast<uintptr_t>(crv) + sizeof(AG_CURVE)) << what;
  const AG_SPLINE *bs = crv->bs0;
  uintptr_t end = 0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
    const std::string piece = what + ": piece " + std::to_string(i);
    const uintptr_t b = reinterpret_cast<uintptr_t>(bs);
    if (i > 0) {
      EXPECT_GT(b, end) << piece;
      EXPECT_LE(b - end, sizeof(AG_CURVE) + 16) << piece;
    }
    EXPECT_EQ(bs->pts_stride, Width(bs)) << piece;
    ExpectPackedOrDropped(bs, piece);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bs->pts), b + sizeof(AG_SPLINE) + 16) << piece;
    end = reinterpret_cast<uintptr_t>(bs->pts + bs->pts_len);
  }
  EXPECT_EQ(bs, crv->bs0) << what << ": the ring holds nbs pieces";
}

TEST(SplineBlock, ACurveOfPiecesIsOneStreamAndTheSameCurve) {
  for (int rat : {0, -1, 1}) {
    for (int m : {1, 2, 3}) {
      const std::string what = "rat " + std::to_string(rat) + ", degree " + std::to_string(m);
      AG_SPLINE *whole = Wavy(m, 7, rat);
      ASSERT_NE(whole, nullptr) << what;
      AG_CURVE *crv = PiecesOf(whole);
      ASSERT_NE(crv, nullptr) << what;
      EXPECT_EQ(crv->nbs, 7) << what;
      EXPECT_EQ(ag_crv_check(crv), 0) << what;
      ExpectOneStream(crv, what);
      EXPECT_EQ(ExpectOnWhole(crv, whole, what), 41) << what;
      // A copy is laid out the same way, and compares equal.
      AG_CURVE *copy = ag_crv_copy(crv, nullptr);
      ExpectOneStream(copy, what + ", copy");
      EXPECT_EQ(ag_compare(copy, crv), 0) << what;
      // Into a given empty curve, the pieces still lie together.
      AG_CURVE *target = ag_bld_crv(3);
      ASSERT_NE(target, nullptr) << what;
      ASSERT_EQ(ag_crv_copy(crv, target), target) << what;
      EXPECT_EQ(target->nbs, 7) << what;
      EXPECT_EQ(ag_compare(target, crv), 0) << what;
      ag_db_crv(&target);
      ag_db_crv(&crv);
      EXPECT_EQ(ExpectOnWhole(copy, whole, what + ", copy alone"), 41) << what;
      ag_db_crv(&copy);
      ag_db_bs(&whole);
    }
  }
}

// Every allocation of the cut and of the copy in turn fails: the result
// is the curve (laid out in one block, or piece by piece when the block
// could not be had) or nothing, and nothing is left behind.
TEST(SplineBlock, FailedAllocationsInCuttingAndCopyingPiecesLeaveNothingBehind) {
  AG_SPLINE *whole = Wavy(3, 5);
  ASSERT_NE(whole, nullptr);
  AG_CURVE *model = PiecesOf(whole);
  ASSERT_NE(model, nullptr);
  bool cut_fired = true, copy_fired = true;
  for (int nth = 1; cut_fired || copy_fired; nth++) {
    const std::string what = "failing at " + std::to_string(nth);
    AG_CURVE *cut = nullptr, *copy = nullptr;
    if (cut_fired) {
      MallocFailure fail(nth);
      cut = PiecesOf(whole);
      cut_fired = fail.fired();
    }
    if (copy_fired) {
      MallocFailure fail(nth);
      copy = ag_crv_copy(model, nullptr);
      copy_fired = fail.fired();
    }
    for (AG_CURVE *c : {cut, copy}) {
      if (!c) continue;
      EXPECT_EQ(ag_crv_check(c), 0) << what;
      EXPECT_EQ(c->nbs, 5) << what;
      EXPECT_EQ(ExpectOnWhole(c, whole, what), 41) << what;
    }
    ag_db_crv(&cut);
    ag_db_crv(&copy);
    ASSERT_LT(nth, 400) << "the cut or the copy keeps allocating";
  }
  ag_db_crv(&model);
  ag_db_bs(&whole);
}

// The pieces of one allocation are cut apart, joined, edited, taken over
// and let go in every order the kernel's operations give: each frees the
// allocation once, after its last piece (the sanitizer build sees a use of
// freed memory, a double free or a leak), and every curve and spline left
// is still the curve it was cut from.
struct PiecesLifetime {
  const char *name;
  // Rearranges crv (seven one-span pieces); leaves the curves and splines
  // to read and delete last in *curves and *splines.
  std::function<void(AG_CURVE *crv, std::vector<AG_CURVE *> *curves, std::vector<AG_SPLINE *> *splines)> apply;
};

// Piece k of the curve's ring.
AG_SPLINE *PieceAt(AG_CURVE *crv, int k) {
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < k; i++) bs = bs->next;
  return bs;
}

std::vector<PiecesLifetime> PiecesLifetimes() {
  using Curves = std::vector<AG_CURVE *>;
  using Splines = std::vector<AG_SPLINE *>;
  return {
      {"the curve goes with its pieces", [](AG_CURVE *crv, Curves *c, Splines *) { c->push_back(crv); }},
      {"the part holding the curve's record goes last",
       [](AG_CURVE *crv, Curves *c, Splines *) {
         AG_CURVE *before = ag_crv_split(crv, 3.0);
         if (before && before != crv) c->push_back(crv);
         c->push_back(before && before != crv ? before : crv);
       }},
      {"the part holding the curve's record goes first",
       [](AG_CURVE *crv, Curves *c, Splines *) {
         AG_CURVE *before = ag_crv_split(crv, 3.0);
         if (before && before != crv) c->push_back(before);
         c->push_back(crv);
       }},
      {"a spline takes the last piece over and outlives the curve",
       [](AG_CURVE *crv, Curves *c, Splines *s) {
         AG_SPLINE *a = ag_bld_bs_kn(3, nullptr, nullptr, 0, 2, 3, 0, 0, 1);
         if (a) {
           AG_SPLINE *last = crv->bs0->prev;
           ag_bs_take(a, &last);
           crv->nbs--;
           ag_crv_changed(crv);
           s->push_back(a);
         }
         c->push_back(crv);
       }},
      {"a middle piece takes a copy of itself over",
       [](AG_CURVE *crv, Curves *c, Splines *) {
         AG_SPLINE *piece = PieceAt(crv, 3);
         AG_SPLINE *other = ag_bs_copy(piece, nullptr, nullptr);
         if (other) ag_bs_take(piece, &other);
         c->push_back(crv);
       }},
      {"a middle piece grows: knots inserted",
       [](AG_CURVE *crv, Curves *c, Splines *) {
         AG_SPLINE *piece = PieceAt(crv, 4);
         ag_kn_insert(4.25, 1, piece, AG_BS_KNOT_TOL);
         ag_kn_insert(4.5, 2, piece, AG_BS_KNOT_TOL);
         ag_bs_changed(piece);
         c->push_back(crv);
       }},
      {"the pieces are joined into one spline",
       [](AG_CURVE *crv, Curves *c, Splines *) {
         ag_crv_join_pieces(0.0, crv);
         c->push_back(crv);
       }},
      {"the curve is reversed and reversed back",
       [](AG_CURVE *crv, Curves *c, Splines *) {
         ag_crv_reverse(crv);
         ag_crv_reverse(crv);
         c->push_back(crv);
       }},
      {"a copy of the copy outlives it",
       [](AG_CURVE *crv, Curves *c, Splines *) {
         AG_CURVE *copy = ag_crv_copy(crv, nullptr);
         if (!copy) {
           c->push_back(crv);
           return;
         }
         ag_db_crv(&crv);
         c->push_back(copy);
       }},
      {"each piece leaves as a curve of its own, the first piece last",
       [](AG_CURVE *crv, Curves *c, Splines *s) {
         AG_SPLINE *ring = crv->bs0;
         const int count = crv->nbs;
         crv->bs0 = crv->bs = nullptr;
         crv->nbs = 0;
         ag_db_crv(&crv);
         std::vector<AG_SPLINE *> pieces;
         for (int i = 0; i < count; i++, ring = ring->next) pieces.push_back(ring);
         for (AG_SPLINE *bs : pieces) bs->next = bs->prev = bs;
         // From the last piece on, so that the first one's curve (in the
         // slot its old curve gave back) is read and let go last.
         for (int i = count - 1; i >= 0; i--) {
           AG_CURVE *one = ag_crv_from_bs(pieces[i]);
           if (one)
             c->push_back(one);
           else
             s->push_back(pieces[i]);
         }
       }},
  };
}

TEST(SplineBlock, PiecesOfOneAllocationGoInAnyOrder) {
  AG_SPLINE *whole = Wavy(3, 7);
  ASSERT_NE(whole, nullptr);
  for (const PiecesLifetime &l : PiecesLifetimes()) {
    for (int nth = 0; nth < 400; nth++) {
      AG_CURVE *crv = PiecesOf(whole);
      ASSERT_NE(crv, nullptr) << l.name;
      ASSERT_EQ(crv->nbs, 7) << l.name;
      std::vector<AG_CURVE *> curves;
      std::vector<AG_SPLINE *> splines;
      bool fired = false;
      {
        // Round 0 runs without failures; round k fails the k-th
        // allocation.
        MallocFailure fail(nth > 0 ? nth : 1 << 30);
        l.apply(crv, &curves, &splines);
        fired = fail.fired();
      }
      const std::string what = std::string(l.name) + (nth ? " failing at " + std::to_string(nth) : "");
      int compared = 0;
      for (AG_SPLINE *&bs : splines) {
        EXPECT_EQ(ag_bs_check(bs), 0) << what;
        compared += ExpectOnWhole(bs, whole, what + ", spline");
        ag_db_bs(&bs);
      }
      for (AG_CURVE *&c : curves) {
        EXPECT_EQ(ag_crv_check(c), 0) << what;
        compared += ExpectOnWhole(c, whole, what + ", curve");
        ag_db_crv(&c);
      }
      // Whatever was cut apart, every grid point is still read somewhere
      // (the cut points twice).
      if (nth == 0) {
        EXPECT_GE(compared, 41) << what;
      }
      if (nth > 0 && !fired) break;
    }
  }
  ag_db_bs(&whole);
}

}  // namespace
