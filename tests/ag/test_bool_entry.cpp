/* test_bool_entry.cpp: the section of a shell by another (its kept side,
 * B untouched, its failures by number) and the four boolean entries over
 * copies of their inputs: crossing boxes with their exact volumes and
 * areas, nested shells settled by code and cavity part, refusals in their
 * order, and the inputs equal to copies taken before after every call;
 * the cut entry's two parts. */
#include <gtest/gtest.h>

#include <ctype.h>
#include <math.h>

#include <set>
#include <string>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_entry.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_numeric.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_sh_csec.h"
#include "bool_fixtures.h"

namespace {

int g_be_word;

/* The naked tedges of sh (own curve, no twin) that lie farther than tol
 * from B at their ends and middle: their number. */
int BeNakedOffB(AG_SHELL *sh, AG_SHELL *B, double tol) {
  int off = 0;
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next)
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next) {
        if (t->twin || !t->edge) continue;
        double d[2];
        if (ag_crv_domain(t->edge, d) != 0) return -1;
        for (double s : {0.0, 0.5, 1.0}) {
          double P[3];
          ag_eval1_0(d[0] + s * (d[1] - d[0]), t->edge, P);
          if (ag_pt_in_sh(P, B, tol) != -1) {
            off++;
            break;
          }
        }
      }
  return off;
}

int BeFaces(AG_SHELL *sh) {
  int n = 0;
  for (AG_FACE *f = sh ? sh->f : nullptr; f; f = f->next == sh->f ? nullptr : f->next) n++;
  return n;
}

/* A progress callback refusing from its nth report on. */
int g_be_refuse = 0, g_be_ticks = 0;
int BeTick(int count, int total) {
  if (count == 0 && total == 0) return 0;
  g_be_ticks++;
  return g_be_refuse > 0 && g_be_ticks >= g_be_refuse;
}

}  // namespace

TEST(ShCsec, KeptSideApartAndInside) {
  {
    // Overlapping boxes: A's faces outside B, 24 - 3, open along the
    // chains on B; A left without faces, B unchanged.
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    AG_OB *copyB = ag_ob_copy(B);
    int status = 0;
    AG_SHELL *sh = ag_sh_csec(A, B, 0.01, &status);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(A->f, nullptr);
    EXPECT_EQ(ag_compare(B, copyB), 0);
    EXPECT_EQ(ag_check(sh), 0);
    EXPECT_EQ(sh->outer, 0);
    const BoolMeasure m = BoolMeasureShell(sh, 1e-6, 1e-9);
    EXPECT_NEAR(m.area, 21.0, 1e-6);
    EXPECT_EQ(BeNakedOffB(sh, B, 1e-6), 0);
    EXPECT_GT(ag_sh_naked_te(sh, 0), 0);
    ag_ob_delete_as(&sh);
    ag_ob_delete(&copyB);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  struct Row {
    const char *name;
    double b0[3], b1[3];
  };
  const Row rows[] = {
      {"boxes 3e-6 apart", {2 + 3e-6, 0, 0}, {3, 2, 2}},
      {"B inside A", {0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2);
    AG_SHELL *B = BoolBox(r.b0[0], r.b0[1], r.b0[2], r.b1[0], r.b1[1], r.b1[2]);
    BoolHookScope hook;
    int status = 0;
    EXPECT_EQ(ag_sh_csec(A, B, 0.01, &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(BoolHookScope::calls.empty());
    EXPECT_EQ(BeFaces(A), 6);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

TEST(ShCsec, EveryFailureIsNumberedAndLeaksNothing) {
  // Progress refusals at each report and the call's allocations refused
  // in turn: null, the caller's status set, the last report 7714 with one
  // of the section's errors.
  std::set<int> errors;
  int ticks = 0, mallocs = 0;
  auto run = [&](int refuse, int nth) {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    AG_OB *copyB = ag_ob_copy(B);
    BoolHookScope hook;
    g_be_refuse = refuse;
    g_be_ticks = 0;
    ag_tick_callback = BeTick;
    ag_tick_begin(AG_ERR_SH_CSEC, 1);
    int status = 0;
    AG_SHELL *sh = nullptr;
    {
      MallocFailure fail(nth);
      sh = ag_sh_csec(A, B, 0.01, &status);
      mallocs = fail.calls();
    }
    ticks = g_be_ticks;
    ag_tick_end(AG_ERR_SH_CSEC);
    ag_tick_callback = nullptr;
    if (status) {
      EXPECT_EQ(sh, nullptr);
      EXPECT_FALSE(BoolHookScope::calls.empty());
      if (!BoolHookScope::calls.empty()) {
        EXPECT_EQ(BoolHookScope::calls.back().routine, AG_ERR_SH_CSEC);
        errors.insert(BoolHookScope::calls.back().error);
      }
    }
    EXPECT_EQ(ag_compare(B, copyB), 0);
    ag_ob_delete_as(&sh);
    ag_ob_delete(&copyB);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  };
  run(0, 1 << 30);
  const int all_ticks = ticks, all_mallocs = mallocs;
  ASSERT_GT(all_ticks, 1);
  for (int n = 1; n <= all_ticks; n++) run(n, 1 << 30);
  // The allocations of the chains' making (as many as the two-sided
  // chains take) one in a few; after them, the split's and the result's
  // each (a shell record refused after the split lost a run of A's
  // tedges).
  int front = 0;
  {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int code = 0;
    {
      MallocFailure count(1 << 30);
      ag_sh_sh_segs(A, B, 0.01, &XA, &XB, &code);
      front = count.calls();
    }
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  ASSERT_LT(front, all_mallocs);
  for (int n = 1; n <= front; n += 1 + front / 300) run(0, n);
  for (int n = front + 1; n <= all_mallocs; n++) run(0, n);
  for (int e : errors)
    EXPECT_TRUE(e == 1 || (e >= 3 && e <= 8)) << e;
  EXPECT_TRUE(errors.count(AG_SH_CSEC_ERR_DATA));
  EXPECT_TRUE(errors.count(AG_SH_CSEC_ERR_PAIRS));
}

TEST(BoolEntry, CrossingBoxesAndRefusals) {
  AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
  AG_OB *copyA = ag_ob_copy(A), *copyB = ag_ob_copy(B);
  typedef int (*Entry)(AG_OB *, AG_OB *, AG_OB **);
  struct Row {
    const char *name;
    Entry entry;
    double volume, area;
  };
  const Row rows[] = {
      {"union", ag_bool_union, 15, 42},
      {"intersection", ag_bool_intersect, 1, 6},
      {"difference", ag_bool_difference, 7, 24},
      {"trim", ag_bool_trim, -1, 21},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_OB *res = reinterpret_cast<AG_OB *>(&g_be_word);
    EXPECT_EQ(r.entry(A, B, &res), 0);
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(ag_type(res), AG_ID_SHELL);
    AG_SHELL *sh = static_cast<AG_SHELL *>(res);
    const BoolMeasure m = BoolMeasureShell(sh, 1e-6, 1e-9);
    if (r.volume > 0) {
      EXPECT_EQ(BoolCheckShell(sh, 0, 1), "");
      EXPECT_NEAR(m.volume, r.volume, 1e-6);
    }
    EXPECT_NEAR(m.area, r.area, 1e-6);
    ag_ob_delete(&res);
    EXPECT_EQ(ag_compare(A, copyA), 0);
    EXPECT_EQ(ag_compare(B, copyB), 0);
    // The refusals in their order.
    AG_POINT *pt = ag_bld_pnt(3, nullptr);
    res = reinterpret_cast<AG_OB *>(&g_be_word);
    EXPECT_EQ(r.entry(A, B, nullptr), -1);
    EXPECT_EQ(r.entry(nullptr, B, &res), -2);
    EXPECT_EQ(res, nullptr);
    EXPECT_EQ(r.entry(A, A, &res), -3);
    EXPECT_EQ(r.entry(A, copyA, &res), -3);
    EXPECT_EQ(r.entry(pt, B, &res), -4);
    EXPECT_EQ(r.entry(A, pt, &res), -5);
    EXPECT_EQ(res, nullptr);
    ag_ob_delete_as(&pt);
  }
  ag_ob_delete(&copyA);
  ag_ob_delete(&copyB);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

TEST(BoolEntry, ShellsThatDoNotCross) {
  AG_SHELL *big = BoolBox(0, 0, 0, 4, 4, 4), *small = BoolBox(1, 1, 1, 2, 2, 2);
  AG_SHELL *apart = BoolBox(6, 0, 0, 7, 1, 1);
  const double c[3] = {0, 0, 0};
  AG_SHELL *box = BoolBox(-2, -2, -2, 2, 2, 2), *ball = BoolSphere(c, 1);
  AG_SHELL *corner = BoolBox(0, 0, 0, 1, 1, 1);
  AG_OB *copies[] = {ag_ob_copy(big), ag_ob_copy(small), ag_ob_copy(apart), ag_ob_copy(box),
                     ag_ob_copy(ball), ag_ob_copy(corner)};
  AG_OB *inputs[] = {big, small, apart, box, ball, corner};
  typedef int (*Entry)(AG_OB *, AG_OB *, AG_OB **);
  enum Want { kNone, kCopyOfA, kCopyOfB, kPart };
  struct Row {
    const char *name;
    Entry entry;
    AG_OB *a, *b;
    int code;
    Want want;
  };
  const Row rows[] = {
      {"union apart", ag_bool_union, big, apart, -7, kNone},
      {"union, small inside", ag_bool_union, big, small, 1, kCopyOfA},
      {"union, small first", ag_bool_union, small, big, 2, kCopyOfB},
      {"intersection, small inside", ag_bool_intersect, big, small, 1, kCopyOfB},
      {"intersection, small first", ag_bool_intersect, small, big, 2, kCopyOfA},
      {"intersection apart", ag_bool_intersect, big, apart, -7, kNone},
      {"difference, a cavity", ag_bool_difference, big, small, 1, kPart},
      {"trim, a cavity", ag_bool_trim, big, small, 1, kPart},
      {"difference, small minus big", ag_bool_difference, small, big, -7, kNone},
      {"difference apart", ag_bool_difference, big, apart, -8, kNone},
      {"trim apart", ag_bool_trim, big, apart, -8, kNone},
      {"box union ball", ag_bool_union, box, ball, 1, kCopyOfA},
      {"ball union box", ag_bool_union, ball, box, 2, kCopyOfB},
      {"box intersect ball", ag_bool_intersect, box, ball, 1, kCopyOfB},
      {"box minus ball", ag_bool_difference, box, ball, 1, kPart},
      {"ball minus box", ag_bool_difference, ball, box, -7, kNone},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_OB *res = nullptr;
    EXPECT_EQ(r.entry(r.a, r.b, &res), r.code);
    switch (r.want) {
      case kNone:
        EXPECT_EQ(res, nullptr);
        break;
      case kCopyOfA:
      case kCopyOfB:
        ASSERT_NE(res, nullptr);
        EXPECT_NE(res, r.a);
        EXPECT_NE(res, r.b);
        EXPECT_EQ(ag_compare(res, r.want == kCopyOfA ? r.a : r.b), 0);
        break;
      case kPart: {
        ASSERT_NE(res, nullptr);
        ASSERT_EQ(ag_type(res), AG_ID_PART);
        AG_SHELL *s0 = static_cast<AG_SHELL *>(ag_ob_get(res, 0));
        ASSERT_NE(s0, nullptr);
        AG_SHELL *s1 = s0->next;
        EXPECT_EQ(s1->next, s0);
        EXPECT_EQ(s0->outer, 1);
        EXPECT_EQ(s1->outer, -1);
        EXPECT_EQ(ag_compare(s0, r.a), 0);
        // The cavity: B turned inside out, so B's copy turned back again
        // compares equal to B.
        AG_OB *back = ag_ob_copy(s1);
        ag_sh_flip(static_cast<AG_SHELL *>(back));
        static_cast<AG_SHELL *>(back)->outer = static_cast<AG_SHELL *>(r.b)->outer;
        EXPECT_EQ(ag_compare(back, r.b), 0);
        ag_ob_delete(&back);
        break;
      }
    }
    ag_ob_delete(&res);
    for (int i = 0; i < 6; i++) EXPECT_EQ(ag_compare(inputs[i], copies[i]), 0) << i;
  }
  // A cavity that touches its outer shell is never made: the corner box
  // inside [0, 4]^3 sharing its corner gives one shell of volume 63 or a
  // named failure.
  for (Entry e : {ag_bool_difference, ag_bool_trim}) {
    AG_OB *res = nullptr;
    const int rc = e(big, corner, &res);
    EXPECT_NE(rc, 1);
    if (rc == 0) {
      ASSERT_NE(res, nullptr);
      ASSERT_EQ(ag_type(res), AG_ID_SHELL);
      if (e == ag_bool_difference) {
        const BoolMeasure m = BoolMeasureShell(static_cast<AG_SHELL *>(res), 1e-6, 1e-9);
        EXPECT_NEAR(m.volume, 63, 1e-6);
      }
    } else if (e == ag_bool_difference) {
      EXPECT_EQ(res, nullptr);
      EXPECT_NE(ag_sh_bool_last_fail()->stage, 0) << rc;
      EXPECT_NE(ag_sh_bool_last_fail()->routine, 0);
    } else {
      // The trim finds no chain and the touching shells do not nest.
      EXPECT_EQ(rc, -8);
    }
    ag_ob_delete(&res);
  }
  for (AG_OB *&c : copies) ag_ob_delete(&c);
  for (AG_OB *&i : inputs) ag_ob_delete(&i);
}

TEST(EntryCut, ShellCutIntoBothSides) {
  AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
  AG_SHELL *apart = BoolBox(5, 5, 5, 6, 6, 6);
  AG_OB *copyA = ag_ob_copy(A), *copyB = ag_ob_copy(B);
  AG_LIST *parts = nullptr;
  ASSERT_EQ(ag_cut_ob(A, B, &parts), 0);
  ASSERT_EQ(ag_ob_count(parts), 2);
  // A outside B (area 21), then A inside B (the three faces' corner, 3).
  const double want[2] = {21, 3};
  for (int i = 0; i < 2; i++) {
    AG_OB *p = ag_ob_get(parts, i);
    ASSERT_EQ(ag_type(p), AG_ID_SHELL);
    const BoolMeasure m = BoolMeasureShell(static_cast<AG_SHELL *>(p), 1e-6, 1e-9);
    EXPECT_NEAR(m.area, want[i], 1e-6) << i;
  }
  ag_ob_delete_as(&parts);
  EXPECT_EQ(ag_compare(A, copyA), 0);
  EXPECT_EQ(ag_compare(B, copyB), 0);
  EXPECT_EQ(ag_cut_ob(A, apart, &parts), -7);
  EXPECT_EQ(parts, nullptr);
  AG_OB *out = nullptr;
  ASSERT_EQ(ag_trim_obj(A, B, &out), 0);
  EXPECT_EQ(ag_ob_count(out), 2);
  ag_ob_delete(&out);
  ag_ob_delete(&copyA);
  ag_ob_delete(&copyB);
  ag_ob_delete_as(&apart);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

TEST(BoolEntry, AFailedShellOperationIsNamed) {
  // The progress callback refusing at its first report: each entry gives
  // -6 with no result, its inputs as they were and the record naming the
  // first stage.
  AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
  AG_OB *copyA = ag_ob_copy(A), *copyB = ag_ob_copy(B);
  typedef int (*Entry)(AG_OB *, AG_OB *, AG_OB **);
  for (Entry e : {ag_bool_union, ag_bool_intersect, ag_bool_difference, ag_bool_trim}) {
    g_be_refuse = 1;
    g_be_ticks = 0;
    ag_tick_callback = BeTick;
    BoolHookScope hook;
    AG_OB *res = nullptr;
    ag_tick_begin(AG_ERR_SH_CSEC, 1);
    EXPECT_EQ(e(A, B, &res), -6);
    ag_tick_end(AG_ERR_SH_CSEC);
    ag_tick_callback = nullptr;
    EXPECT_EQ(res, nullptr);
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    EXPECT_EQ(f->stage, 1);
    EXPECT_NE(f->routine, 0);
    if (e == ag_bool_trim) {
      EXPECT_EQ(f->routine, AG_ERR_SH_CSEC);
      EXPECT_EQ(f->error, AG_SH_CSEC_ERR_DATA);
    }
    EXPECT_EQ(ag_compare(A, copyA), 0);
    EXPECT_EQ(ag_compare(B, copyB), 0);
  }
  ag_ob_delete(&copyA);
  ag_ob_delete(&copyB);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

namespace {

/* The trim areas (A's surface outside B) of the rows that have one. */
double BeTrimArea(const std::string &row) {
  const double pi = M_PI;
  if (row == "overlapping boxes") return 21;
  if (row == "through hole") return 600 - 18 * pi;
  if (row == "tangent cylinder") return 80 - pi;
  if (row == "equal perpendicular cylinders") return 10 * pi - 8;
  if (row == "spheres") return 3 * pi;
  if (row == "sphere at a corner") return 600 - 12 * pi;
  if (row == "sphere on its seam") return pi * (4 + 2 * sqrt(2.0));
  if (row == "cone apex on a face") return pi * (1 + sqrt(5.0)) / 2;
  if (row == "sphere on its seam with poles") return 2 * pi;
  return -1;
}

/* Rows whose shell operations do not give the right answer yet (the
 * reasons are the driver's and the face/face curves', recorded with its
 * own table); the entries must still answer by name for them. */
bool BeKnown(const std::string &row) {
  static const std::set<std::string> known = {};
  return known.count(row) != 0;
}

class BoolEntryTable : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(BoolEntryTable, Row) {
  const BoolCase &c = BoolCases()[GetParam()];
  typedef int (*Entry)(AG_OB *, AG_OB *, AG_OB **);
  const Entry entries[3] = {ag_bool_union, ag_bool_intersect, ag_bool_difference};
  const char *names[3] = {"union", "intersection", "difference"};
  const bool known = BeKnown(c.name);
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(c.name + " " + names[op]);
    const BoolExpect &x = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
    AG_SHELL *A = c.build_a(), *B = c.build_b();
    ASSERT_TRUE(A && B);
    AG_OB *copyA = ag_ob_copy(A), *copyB = ag_ob_copy(B);
    AG_OB *res = nullptr;
    const int rc = entries[op](A, B, &res);
    EXPECT_EQ(ag_compare(A, copyA), 0);
    EXPECT_EQ(ag_compare(B, copyB), 0);
    if (c.name == "identical copy") {
      // A copy compares equal: refused before any work.
      EXPECT_EQ(rc, -3);
    } else if (x.kind == kBoolEmpty && op < 2) {
      EXPECT_EQ(rc, -7);
    } else if (rc == 0 && !known) {
      ASSERT_NE(res, nullptr);
      ASSERT_EQ(ag_type(res), AG_ID_SHELL);
      AG_SHELL *sh = static_cast<AG_SHELL *>(res);
      EXPECT_EQ(BoolCheckShell(sh, x.genus, x.pieces), "");
      if (x.kind == kBoolShell) {
        const BoolMeasure m = BoolMeasureShell(sh, 1e-3, 1e-5);
        EXPECT_NEAR(m.volume, x.volume, fmax(1e-6 * x.volume, 2 * m.volume_err));
      }
    } else if (rc < 0) {
      // A failure is the shell operation's, named, or a row known not to
      // be right yet.  A difference that is all of A from shells that
      // touch without crossing is -8 (neither cross nor nest).
      EXPECT_EQ(res, nullptr);
      const bool all_of_a = op == 2 && rc == -8 && x.kind == kBoolShell &&
                            fabs(x.volume - BoolMeasureShell(A, 1e-3, 1e-5).volume) < 1e-6 * x.volume;
      EXPECT_TRUE(known || all_of_a || (rc == -6 && ag_sh_bool_last_fail()->stage != 0)) << rc;
    }
    ag_ob_delete(&res);
    ag_ob_delete(&copyA);
    ag_ob_delete(&copyB);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  // The trim: A's surface outside B, open along curves on B; and the
  // trim of B by A turned inside out sews onto it into A minus B.
  const double area = BeTrimArea(c.name);
  if (area < 0 || BeKnown(c.name)) return;
  AG_SHELL *A = c.build_a(), *B = c.build_b();
  AG_OB *tA = nullptr, *tB = nullptr;
  ASSERT_EQ(ag_bool_trim(A, B, &tA), 0);
  const BoolMeasure m = BoolMeasureShell(static_cast<AG_SHELL *>(tA), 1e-3, 1e-5);
  EXPECT_NEAR(m.area, area, fmax(1e-6 * area, 2 * m.area_err));
  EXPECT_EQ(BeNakedOffB(static_cast<AG_SHELL *>(tA), B, 1e-3), 0);
  AG_SHELL *flipA = static_cast<AG_SHELL *>(ag_ob_copy(A));
  ag_sh_flip(flipA);
  if (ag_bool_trim(B, flipA, &tB) == 0) {
    AG_SHELL *joined = nullptr;
    EXPECT_EQ(ag_join_sh_sh(tA, tB, &joined), 0);
    if (joined) {
      EXPECT_EQ(BoolCheckShell(joined, c.diff.genus, c.diff.pieces), "");
      const BoolMeasure j = BoolMeasureShell(joined, 1e-3, 1e-5);
      EXPECT_NEAR(j.volume, c.diff.volume, fmax(1e-6 * c.diff.volume, 2 * j.volume_err));
    }
    ag_ob_delete_as(&joined);
  } else {
    ADD_FAILURE() << "no trim of B by A turned";
  }
  ag_ob_delete(&tA);
  ag_ob_delete(&tB);
  ag_ob_delete_as(&flipA);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

INSTANTIATE_TEST_SUITE_P(Rows, BoolEntryTable, ::testing::Range(0, (int)BoolCases().size()),
                         [](const ::testing::TestParamInfo<int> &info) {
                           std::string n = BoolCases()[info.param].name;
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });
