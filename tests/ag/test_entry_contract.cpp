// The calling contract of the public entry points, one table over all of
// them: a null result address gives -1 and touches nothing, even with
// every input null; null inputs give -2 and a cleared result; with result
// checking off no check runs, with it on the result is checked; under
// failed allocations an entry fails cleanly or builds a sound result.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_constr.h"
#include "ag/ag_entry.h"
#include "ag/ag_sh_csec.h"
#include "af_malloc_fail.h"
#include "entry_fixtures.h"

namespace {

// Only the address of this int matters; the tests never read its value.
int g_entry_sentinel_word;

// One address stands in for every result type. It is neither null nor a real object, so a result
// that was cleared, one left alone and one newly built can be told apart.
template <typename T>
T *EntrySentinel() {
  // The pointer may be compared but not dereferenced or deleted, since no T lives at that address.
  return reinterpret_cast<T *>(&g_entry_sentinel_word);
}

struct EntryRow {
  // The text of the call itself, made by #expr in ENTRY_ROW, so a failed expectation prints which
  // entry and arguments were in use.
  const char *name;
  // Calls the entry with null inputs, the result address null or not;
  // *cleared tells whether the result became null, *touched whether it
  // changed at all.
  std::function<int(bool null_out, bool *cleared, bool *touched)> call;
};

// The expression must name OUT, the local variable of the lambda, where the entry takes its result
// address, and T must be the type that entry returns. Commas inside the call do not split the
// macro arguments because the parentheses of the call enclose them. Each run sets res to the
// sentinel again, so one run cannot affect the next.
#define ENTRY_ROW(T, expr)                                             \
  EntryRow {                                                           \
    #expr, [](bool null_out, bool *cleared, bool *touched) {           \
      T *res = EntrySentinel<T>();                                     \
      T **OUT = null_out ? nullptr : &res;                             \
      const int rc = expr;                                             \
      *cleared = res == nullptr;                                       \
      *touched = res != EntrySentinel<T>();                            \
      return rc;                                                       \
    }                                                                  \
  }

// To cover another entry, add a row with every pointer input null and OUT as the result address;
// numeric arguments are passed as they are.
const std::vector<EntryRow> &EntryRows() {
  static const std::vector<EntryRow> rows = {
      ENTRY_ROW(AG_SPLINE, ag_con_line(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_SPLINE, ag_con_arc(nullptr, nullptr, nullptr, 0, 90, OUT)),
      ENTRY_ROW(AG_SPLINE, ag_con_circle(nullptr, 1.0, nullptr, OUT)),
      ENTRY_ROW(AG_CURVE, ag_con_polyline(2, nullptr, OUT)),
      ENTRY_ROW(AG_SPLINE, ag_con_conic(nullptr, nullptr, nullptr, 0.5, OUT)),
      ENTRY_ROW(AG_SPLINE, ag_con_conic_pt(nullptr, nullptr, nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_SURFACE, ag_con_plane(nullptr, nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_SHELL, ag_con_box(nullptr, nullptr, nullptr, nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_SHELL, ag_con_box_xyz(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_SHELL, ag_face_from_ob_dir(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_con_cylinder(nullptr, nullptr, 1.0, 1, OUT)),
      ENTRY_ROW(AG_OB, ag_con_cone(nullptr, nullptr, 1.0, 0.5, 1, OUT)),
      ENTRY_ROW(AG_SURFACE, ag_con_torus(nullptr, nullptr, 1.0, 0.5, OUT)),
      ENTRY_ROW(AG_SHELL, ag_con_tube(nullptr, nullptr, 1.0, 0.1, 0, OUT)),
      ENTRY_ROW(AG_SURFACE, ag_con_srf_4pt(nullptr, nullptr, nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_FACE, ag_con_srf_3pt(nullptr, nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_con_srf_sum(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_FACE, ag_con_planar_srf(nullptr, OUT)),
      ENTRY_ROW(AG_CURVE, ag_trim_crv_t(nullptr, nullptr, nullptr, 0, 1, OUT)),
      ENTRY_ROW(AG_LIST, ag_cut_ob(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_LIST, ag_cut_face_by_ob(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_SPLINE, ag_crv_end_tan_line(nullptr, 1.0, 1, OUT)),
      ENTRY_ROW(AG_SPLINE, ag_extend_crv(nullptr, 0, 1.0, 1, OUT)),
      ENTRY_ROW(AG_CURVE, Ag_extend_crv_face_bnd(nullptr, nullptr, 2, OUT)),
      ENTRY_ROW(AG_CURVE, ag_extend_crv_to_ob(nullptr, nullptr, 0, 1, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_cut_by_crv(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_bool_union(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_bool_intersect(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_bool_difference(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_bool_trim(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_LIST, ag_trim_crv_by_obj(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_LIST, ag_trim_crvs_by_obj(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_OB, ag_join(nullptr, nullptr, OUT)),
      ENTRY_ROW(AG_CURVE, ag_join_crv_crv(nullptr, nullptr, OUT)),
  };
  return rows;
}

// Both calls of a row pass the same null inputs and differ only in the result address. The first
// must give -1 rather than -2, which fixes the order of the entry's own tests: result address
// before inputs.
TEST(EntryContract, NullResultAddressThenNullInputs) {
  for (const EntryRow &row : EntryRows()) {
    // Both flags start at the opposite of the value expected of them, so a row that failed to set
    // them would not pass.
    bool cleared = false, touched = true;
    EXPECT_EQ(row.call(true, &cleared, &touched), -1) << row.name;
    EXPECT_FALSE(touched) << row.name;
    EXPECT_EQ(row.call(false, &cleared, &touched), -2) << row.name;
    EXPECT_TRUE(cleared) << row.name;
  }
}

/* Entries that succeed on small valid inputs, for the checking switch. */
struct EntryBuild {
  const char *name;
  // Returns 0 on success and hands the result to the caller, who deletes it. Inputs a row builds
  // for itself must be deleted inside the row on every path, because the allocation test also runs
  // it while building fails.
  std::function<int(AG_OB **)> make;
};

// A, B, D, C taken in that order go round a 2 by 1 rectangle in the plane z = 0, and N is its unit
// normal.
const double kEA[3] = {0, 0, 0}, kEB[3] = {2, 0, 0}, kEC[3] = {0, 1, 0}, kED[3] = {2, 1, 0},
             kEN[3] = {0, 0, 1};

// Lets an entry that writes a T * fill an AG_OB *. A typed local takes the result and is then
// converted, which avoids casting the AG_OB ** itself. The pointer is copied whatever the return
// code, so a result left behind by a failed call still reaches the test.
template <typename T, typename F>
int EntryAs(AG_OB **ob, F f) {
  T *res = nullptr;
  const int rc = f(&res);
  *ob = res;
  return rc;
}

const std::vector<EntryBuild> &EntryBuilds() {
  static const std::vector<EntryBuild> rows = {
      {"line", [](AG_OB **o) { return EntryAs<AG_SPLINE>(o, [](AG_SPLINE **r) { return ag_con_line(kEA, kEB, r); }); }},
      {"arc", [](AG_OB **o) { return EntryAs<AG_SPLINE>(o, [](AG_SPLINE **r) { return ag_con_arc(kEA, kEB, kEN, 10, 200, r); }); }},
      {"circle", [](AG_OB **o) { return EntryAs<AG_SPLINE>(o, [](AG_SPLINE **r) { return ag_con_circle(kEA, 2.0, kEN, r); }); }},
      {"polyline", [](AG_OB **o) {
         const double P[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
         // Capturing P by reference is fine because EntryAs runs the lambda before it returns.
         return EntryAs<AG_CURVE>(o, [&](AG_CURVE **r) { return ag_con_polyline(3, P, r); });
       }},
      {"conic", [](AG_OB **o) { return EntryAs<AG_SPLINE>(o, [](AG_SPLINE **r) { return ag_con_conic(kEA, kED, kEB, 0.3, r); }); }},
      {"plane", [](AG_OB **o) { return EntryAs<AG_SURFACE>(o, [](AG_SURFACE **r) { return ag_con_plane(kEA, kEB, kEC, r); }); }},
      {"box", [](AG_OB **o) {
         const double E[3] = {1, 2, 3};
         return EntryAs<AG_SHELL>(o, [&](AG_SHELL **r) { return ag_con_box_xyz(kEA, E, r); });
       }},
      {"cylinder", [](AG_OB **o) { return ag_con_cylinder(kEA, kEN, 1.0, 0, o); }},
      {"corners", [](AG_OB **o) { return EntryAs<AG_SURFACE>(o, [](AG_SURFACE **r) { return ag_con_srf_4pt(kEA, kEB, kED, kEC, r); }); }},
      {"tangent line", [](AG_OB **o) {
         // If this line cannot be built under a failed allocation, ln stays null and the entry
         // below answers -2 for its null input, which the allocation test counts as a clean
         // failure. That is why the return code of the setup call is not looked at.
         AG_SPLINE *ln = nullptr;
         ag_con_line(kEA, kEB, &ln);
         const int rc = EntryAs<AG_SPLINE>(o, [&](AG_SPLINE **r) { return ag_crv_end_tan_line(ln, 1.0, 1, r); });
         ag_ob_delete_as(&ln);
         return rc;
       }},
      {"triangle", [](AG_OB **o) { return EntryAs<AG_FACE>(o, [](AG_FACE **r) { return ag_con_srf_3pt(kEA, kEB, kEC, r); }); }},
      {"box on a base", [](AG_OB **o) {
         return EntryAs<AG_SHELL>(o, [](AG_SHELL **r) { return ag_con_box(kEA, kEB, kED, kEC, kEN, r); });
       }},
      {"sum", [](AG_OB **o) {
         AG_SPLINE *a = nullptr, *b = nullptr;
         ag_con_arc(kEA, kEB, kEN, 0, 90, &a);
         ag_con_line(kEA, kEN, &b);
         // This entry already writes an AG_OB *, so it needs no EntryAs.
         const int rc = ag_con_srf_sum(a, b, o);
         ag_ob_delete_as(&a);
         ag_ob_delete_as(&b);
         return rc;
       }},
      {"planar face", [](AG_OB **o) {
         AG_SPLINE *c = nullptr;
         ag_con_circle(kEA, 1.0, kEN, &c);
         const int rc = EntryAs<AG_FACE>(o, [&](AG_FACE **r) { return ag_con_planar_srf(c, r); });
         ag_ob_delete_as(&c);
         return rc;
       }},
      {"face split", [](AG_OB **o) {
         AG_SURFACE *s = nullptr;
         AG_SPLINE *ln = nullptr;
         // The line runs along x = 1, midway between A and B, from y = -1 to y = 2, so it
         // overshoots both y = 0 and y = 1.
         const double A[3] = {1, -1, 0}, B[3] = {1, 2, 0};
         ag_con_plane(kEA, kEB, kEC, &s);
         ag_con_line(A, B, &ln);
         const int rc = EntryAs<AG_LIST>(o, [&](AG_LIST **r) { return ag_cut_face_by_ob(s, ln, r); });
         ag_ob_delete_as(&s);
         ag_ob_delete_as(&ln);
         // A positive return also counts as success here, while the tests accept only 0: 2 becomes
         // 0, but -2 stays -2.
         return rc > 0 ? 0 : rc;
       }},
      {"join", [](AG_OB **o) {
         AG_SPLINE *a = nullptr, *b = nullptr;
         ag_con_line(kEA, kEB, &a);
         // Drawn from D to B, so both lines end at B, head to head.
         ag_con_line(kED, kEB, &b);
         const int rc = ag_join(a, b, o);
         ag_ob_delete_as(&a);
         ag_ob_delete_as(&b);
         return rc;
       }},
      {"trim", [](AG_OB **o) {
         AG_SPLINE *ln = nullptr;
         ag_con_line(kEA, kEB, &ln);
         const int rc = EntryAs<AG_CURVE>(o, [&](AG_CURVE **r) { return ag_trim_crv_t(ln, nullptr, nullptr, 0.5, 1.5, r); });
         ag_ob_delete_as(&ln);
         return rc;
       }},
  };
  return rows;
}

TEST(EntryContract, CheckingSwitch) {
  for (const EntryBuild &row : EntryBuilds()) {
    // Each pass has its own state and counter, so checks run in one pass are not counted in
    // another.
    for (bool on : {false, true}) {
      EntryCheckState state(on);
      EntryCheckCounter counter;
      AG_OB *ob = nullptr;
      EXPECT_EQ(row.make(&ob), 0) << row.name << on;
      EXPECT_NE(ob, nullptr) << row.name;
      if (on) {
        // Only the presence of calls is asked for, since rows that build inputs through other
        // entries may add calls of their own.
        EXPECT_GT(counter.calls(), 0) << row.name;
      } else {
        EXPECT_EQ(counter.calls(), 0) << row.name;
      }
      ag_ob_delete(&ob);
    }
  }
}

TEST(EntryContract, FailedAllocationsLeaveNothing) {
  // Each allocation in turn fails: an entry gives 0 with a sound result or
  // a failure with none, and (under the sanitizer) nothing is left behind.
  for (const EntryBuild &row : EntryBuilds()) {
    bool fired = true;
    int failures = 0;
    // The loop ends at the first nth that no allocation reaches. If a row allocates 5 times,
    // passes 1 to 5 each fail one allocation, and pass 6 runs through with fired false. The bound
    // only stops a row that never gets there.
    for (int nth = 1; fired && nth < 20000; nth++) {
      AG_OB *ob = nullptr;
      int rc;
      // The kernel recycles records through its caches: emptied first, so
      // that every allocation of the entry goes through the one that fails
      // (whatever earlier tests of the run left in them).
      ag_bez_cache_free();
      // Repeated for each nth, as the previous pass may have refilled the caches and so changed
      // which allocation is the nth.
      ag_box_cache_free();
      ag_bibez_cache_free();
      ag_eval_bs_cache_free();
      ag_eval_srf_cache_free();
      {
        // The inner scope confines the failure to the entry: fired is read while the object lives,
        // and the check and the delete below run after it is gone.
        MallocFailure fail(nth);
        rc = row.make(&ob);
        fired = fail.fired();
      }
      // Success is allowed even when an allocation failed, provided the result is sound.
      if (rc == 0) {
        // Asserted, not just expected, because ag_check needs an object.
        ASSERT_NE(ob, nullptr) << row.name << " " << nth;
        EXPECT_EQ(ag_check(ob), 0) << row.name << " " << nth;
      } else {
        failures++;
        EXPECT_LT(rc, 0) << row.name << " " << nth;
        EXPECT_EQ(ob, nullptr) << row.name << " " << nth;
      }
      ag_ob_delete(&ob);
    }
    // Still true if the loop stopped at its bound, which means not every allocation was tried.
    EXPECT_FALSE(fired) << row.name;
    // At least one failed allocation must surface as an error code, or the row has not exercised
    // the failure path.
    EXPECT_GT(failures, 0) << row.name;
  }
}

}  // namespace
