// The kernel run time: angle tolerance, constants bit for bit, the
// binomial table against exact integer arithmetic, the clean-up list, the
// error hook's default, the allocator's release and its small-block cache,
// and result checking.
#include <gtest/gtest.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <string>
#include <thread>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_classes.h"
#include "ag_test_util.h"

namespace {

uint64_t Bits(double x) {
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  return u;
}

/* Restores the start angle tolerance after a test changes it. */
struct AngleGuard {
  ~AngleGuard() { ag_set_tol_angle(AG_TOL_ANGLE_START); }
};

TEST(RunTime, AngleToleranceRange) {
  AngleGuard guard;
  struct Case {
    double degrees;
    int expected;
  } cases[] = {
      {0.1, 0}, {5.0, 0}, {5.0 + 1e-16, 0}, {2.0, 0}, {5.0001, -1},
      {NAN, -1}, {INFINITY, -1}, {0.0999, -2}, {-1.0, -2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ag_set_tol_angle(c.degrees), c.expected) << c.degrees;
}

TEST(RunTime, AngleToleranceSetsItsFunctions) {
  AngleGuard guard;
  double degrees = 0.0;
  ag_tol_angle(&degrees);
  EXPECT_EQ(degrees, 0.5);
  EXPECT_DOUBLE_EQ(ag_cos_ang_tol, cos(0.5 * M_PI / 180.0));
  ASSERT_EQ(ag_set_tol_angle(2.0), 0);
  ag_tol_angle(&degrees);
  EXPECT_EQ(degrees, 2.0);
  EXPECT_DOUBLE_EQ(ag_cos_ang_tol, cos(2.0 * M_PI / 180.0));
  EXPECT_DOUBLE_EQ(ag_sin_ang_tol, sin(2.0 * M_PI / 180.0));
  EXPECT_DOUBLE_EQ(ag_sin2_ang_tol, ag_sin_ang_tol * ag_sin_ang_tol);
  // A refused value leaves everything as it was.
  ASSERT_EQ(ag_set_tol_angle(7.0), -1);
  ag_tol_angle(&degrees);
  EXPECT_EQ(degrees, 2.0);
  EXPECT_DOUBLE_EQ(ag_cos_ang_tol, cos(2.0 * M_PI / 180.0));
}

TEST(RunTime, FixedTolerances) {
  double tol = 0.0;
  EXPECT_EQ(ag_tol_dist(&tol), 0);
  EXPECT_EQ(tol, 0.01);
  EXPECT_EQ(ag_tol_small(&tol), 0);
  EXPECT_EQ(tol, 0.001);
  EXPECT_EQ(ag_tol_dist(nullptr), -1);
}

TEST(RunTime, ConstantsBitForBit) {
  EXPECT_EQ(ag_zero_5, 9.999999999999999e-06);
  EXPECT_EQ(Bits(ag_zero_5), Bits(nextafter(1e-5, 0.0)));
  EXPECT_EQ(ag_zero_20, 1.0000000000000001e-20);
  EXPECT_EQ(Bits(ag_zero_20), Bits(nextafter(1e-20, 1.0)));
  EXPECT_EQ(ag_mach_eps, ldexp(1.0, -52));
  EXPECT_EQ(ag_mach_eps10, 2.220446049250313e-15);
  EXPECT_EQ(ag_mach_eps_sq, ldexp(1.0, -104));
  EXPECT_EQ(ag_mach_eps_sqrt, ldexp(1.0, -26));
  EXPECT_EQ(ag_zero_6, 1e-6);
  EXPECT_EQ(ag_zero_10, 1e-10);
  EXPECT_EQ(ag_zero_12, 1e-12);
}

TEST(RunTime, BinomialRowsAreExact) {
  // Each row against the multiplicative formula in 128-bit integers, where
  // every intermediate value is an exact binomial coefficient.
  for (int n = 0; n < AG_BINOM_ROWS; n++) {
    unsigned __int128 c = 1;
    for (int k = 0; k <= n; k++) {
      ASSERT_EQ((unsigned __int128)ag_binom_rows[n][k], c) << n << " choose " << k;
      c = c * (unsigned)(n - k) / (unsigned)(k + 1);
    }
  }
  // Spot values from Python's math.comb.
  EXPECT_EQ(ag_binom_rows[65][32], 3609714217008132870LL);
  EXPECT_EQ(ag_binom_rows[34][17], 2333606220LL);
  const int64_t row10[] = {1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 1};
  for (int k = 0; k <= 10; k++) EXPECT_EQ(ag_binom_rows[10][k], row10[k]);
  // The rows lie one after another in one block.
  EXPECT_EQ(ag_binom_rows[11], ag_binom_rows[10] + 11);
}

std::vector<int> g_exit_order;
int ExitA() { g_exit_order.push_back(1); return 0; }
int ExitC() { g_exit_order.push_back(3); return 0; }
int ExitB() {
  g_exit_order.push_back(2);
  ag_at_exit(ExitC);  // registered while the list runs: runs too
  return 0;
}

TEST(RunTime, ExitRunsCleanUpsInRegistrationOrder) {
  // The kernel's own clean-ups (binomial memo, caches) run here as well;
  // the test environment's ag_exit at the end finds an empty list.
  ag_exit();
  g_exit_order.clear();
  ag_exit();  // an empty list does nothing
  EXPECT_TRUE(g_exit_order.empty());
  ASSERT_EQ(ag_at_exit(ExitA), 0);
  ASSERT_EQ(ag_at_exit(ExitB), 0);
  ASSERT_EQ(ag_at_exit(ExitA), 0);  // duplicates are kept
  ag_exit();
  EXPECT_EQ(g_exit_order, (std::vector<int>{1, 2, 1, 3}));
  g_exit_order.clear();
  ag_exit();
  EXPECT_TRUE(g_exit_order.empty());
  // After an exit a new list starts.
  ASSERT_EQ(ag_at_exit(ExitC), 0);
  ag_exit();
  EXPECT_EQ(g_exit_order, (std::vector<int>{3}));
}

TEST(RunTime, AtExitReportsAFailedAllocation) {
  MallocFailure fail;
  EXPECT_EQ(ag_at_exit(ExitA), -1);
  EXPECT_TRUE(fail.fired());
}

TEST(RunTime, ErrorHookDefault) {
  EXPECT_EQ(ag_error_hook, ag_error_default);
  struct Case {
    int routine, stored;
  } cases[] = {{0, 1}, {4711, 4711}, {1, 1}, {-5, -5}};
  for (const Case &c : cases) {
    int status = 99;
    EXPECT_EQ(ag_error_hook(c.routine, 3, AG_ERR_CATEGORY, AG_ERR_SEVERE, &status), c.stored);
    EXPECT_EQ(status, c.stored);
  }
  EXPECT_EQ(ag_error_default(12, 1, AG_ERR_CATEGORY_ALT, AG_ERR_MILD, nullptr), 12);
}

TEST(RunTime, MemFreeNullsAndIgnoresNull) {
  double *block = (double *)ag_mem_alloc(4 * sizeof(double));
  ASSERT_NE(block, nullptr);
  ag_mem_free(&block, 32);
  EXPECT_EQ(block, nullptr);
  ag_mem_free(&block);  // holds null: nothing
  double **none = nullptr;
  ag_mem_free(none);  // null address: nothing
}

TEST(RunTime, SmallBlocksAreRecycledPerThread) {
  const int was = ag_mem_cache_set(1);
  ag_mem_cache_drain();
  EXPECT_EQ(ag_mem_cache_count(), 0);
  // A released small block comes back for any request its class serves;
  // a large one goes to the heap.
  struct Case {
    size_t released, requested;
    int cached;  // blocks cached after the release
    bool same;   // the request gets the released block
  } cases[] = {{8, 8, 1, true},     {24, 1, 1, true},   {32, 40, 1, true},
               {72, 60, 1, true},   {32, 24, 1, false}, {200, 200, 0, false}};
  for (const Case &c : cases) {
    void *block = ag_mem_alloc(c.released);
    ASSERT_NE(block, nullptr);
    memset(block, 0x5a, c.released);
    ag_mem_release(block);
    EXPECT_EQ(ag_mem_cache_count(), c.cached) << c.released;
    void *again = ag_mem_alloc(c.requested);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again == block, c.same) << c.released << " -> " << c.requested;
    memset(again, 0, c.requested);  // the whole request is usable
    ag_mem_release(again);
    ag_mem_cache_drain();
  }
  // A block of the heap's own (not from ag_mem_alloc) is recycled too.
  void *foreign = malloc(24);
  ASSERT_NE(foreign, nullptr);
  ag_mem_release(foreign);
  EXPECT_EQ(ag_mem_cache_count(), 1);
  void *zeroed = ag_mem_zalloc(16);
  EXPECT_EQ(zeroed, foreign);
  for (int i = 0; i < 16; i++) EXPECT_EQ(((unsigned char *)zeroed)[i], 0);
  free(zeroed);  // any recycled block is a plain heap block
#if defined(__SANITIZE_ADDRESS__)
  // While cached, a block is poisoned; once handed out again, it is not.
  double *cached = (double *)ag_mem_alloc(3 * sizeof(double));
  ag_mem_release(cached);
  EXPECT_TRUE(__asan_address_is_poisoned(cached));
  EXPECT_TRUE(__asan_address_is_poisoned(cached + 2));
  double *live = (double *)ag_mem_alloc(3 * sizeof(double));
  ASSERT_EQ(live, cached);
  EXPECT_FALSE(__asan_address_is_poisoned(live + 2));
  ag_mem_release(live);
#endif
  // ag_exit returns the cache to the heap.
  ag_mem_release(ag_mem_alloc(24));
  ASSERT_EQ(ag_mem_cache_count(), 1);
  ag_exit();
  EXPECT_EQ(ag_mem_cache_count(), 0);
  ag_mem_cache_set(was);
}

TEST(RunTime, SmallBlockCacheSwitchedOffCallsTheHeap) {
  const int was = ag_mem_cache_set(1);
  void *block = ag_mem_alloc(24);
  ag_mem_release(block);
  ASSERT_EQ(ag_mem_cache_count(), 1);
  // Switching off empties the cache; each allocation is then a malloc
  // call, which fault injection can make fail.
  EXPECT_EQ(ag_mem_cache_set(0), 1);
  EXPECT_EQ(ag_mem_cache_count(), 0);
  ag_mem_release(ag_mem_alloc(24));
  EXPECT_EQ(ag_mem_cache_count(), 0);
  EXPECT_EQ(ag_mem_cache_set(1), 0);
  // An armed failure switches the cache off for its life: a cached block
  // does not hide the failing call.
  ag_mem_release(ag_mem_alloc(24));
  ASSERT_EQ(ag_mem_cache_count(), 1);
  {
    MallocFailure fail(1);
    EXPECT_EQ(ag_mem_alloc(24), nullptr);
    EXPECT_TRUE(fail.fired());
  }
  ag_mem_release(ag_mem_alloc(24));
  EXPECT_EQ(ag_mem_cache_count(), 1) << "on again after the failure";
  ag_mem_cache_drain();
  ag_mem_cache_set(was);
}

TEST(RunTime, ClearedBlocksFailLikeEveryOtherBlock) {
  // A cleared block comes from the same allocator as any other, so the
  // allocation-failure sweeps reach it; sizes below, inside and above the
  // small-block classes.
  const int was = ag_mem_cache_set(0);
  for (size_t size : {size_t(8), size_t(200), size_t(100000)}) {
    {
      MallocFailure fail(1);
      EXPECT_EQ(nullptr, ag_mem_zalloc(size)) << size;
      EXPECT_TRUE(fail.fired()) << size;
    }
    unsigned char *p = static_cast<unsigned char *>(ag_mem_zalloc(size));
    ASSERT_NE(nullptr, p);
    for (size_t i = 0; i < size; i++) ASSERT_EQ(0, p[i]) << size;
    ag_mem_free(&p);
  }
  ag_mem_cache_set(was);
}

TEST(RunTime, SmallBlocksOfAnotherThreadReturnToTheHeap) {
  // Blocks a thread takes or frees stay sound across threads: one made
  // here is freed there, and that thread's cache drains as it ends
  // (the sanitizer's leak check sees nothing left).
  const int was = ag_mem_cache_set(1);
  ag_mem_cache_drain();
  std::vector<double *> blocks;
  for (int i = 0; i < 64; i++) blocks.push_back((double *)ag_mem_alloc(sizeof(double)));
  int cached_there = -1;
  std::thread other([&] {
    ag_mem_cache_set(1);  // each thread has its own switch
    for (double *b : blocks) ag_mem_release(b);
    cached_there = ag_mem_cache_count();
    double *mine = (double *)ag_mem_alloc(sizeof(double));
    *mine = 1.0;
    ag_mem_release(mine);
  });
  other.join();
  EXPECT_EQ(cached_there, 64);
  EXPECT_EQ(ag_mem_cache_count(), 0);
  ag_mem_cache_set(was);
}

TEST(RunTime, SanitizerBuildsStartWithTheCacheOff) {
  // A fresh thread has the default switch: under AddressSanitizer a freed
  // block goes back to the heap (so a stale pointer into it is still
  // caught as a use after free), otherwise it is cached.
  int cached = -1;
  bool poisoned = false;
  std::thread fresh([&] {
    double *b = (double *)ag_mem_alloc(sizeof(double));
    ASSERT_NE(b, nullptr);
    ag_mem_release(b);
    cached = ag_mem_cache_count();
#if defined(__SANITIZE_ADDRESS__)
    poisoned = __asan_address_is_poisoned(b);
#endif
    ag_mem_cache_drain();
  });
  fresh.join();
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(cached, 0);
  EXPECT_TRUE(poisoned);
#else
  EXPECT_EQ(cached, 1);
  EXPECT_FALSE(poisoned);
#endif
}

/* A class whose check always fails, for the -99 convention. */
int FailingCheck(AG_OB *) { return 2; }

TEST(RunTime, ResultCheckDeletesAFailingResult) {
  AG_CLASS_RECORD *rec = ag_class(kTestPointId);
  int (*check)(AG_OB *) = rec->ob.check;
  AG_OB *good = NewTestPoint(3, 1, 2, 3);
  EXPECT_EQ(ag_result_check(&good), 0);
  EXPECT_NE(good, nullptr);
  rec->ob.check = FailingCheck;
  ag_check_off();
  EXPECT_EQ(ag_check_enabled(), 0);
  EXPECT_EQ(ag_result_check(&good), 0);
  EXPECT_NE(good, nullptr);
  ag_check_on();
  EXPECT_EQ(ag_check_enabled(), 1);
  EXPECT_EQ(ag_result_check(&good), AG_RES_CHECK_FAILED);
  EXPECT_EQ(good, nullptr);
  rec->ob.check = check;
}

std::string g_console;
int Console(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char buf[256];
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  g_console += buf;
  return 0;
}

TEST(RunTime, DefaultPrintGoesToTheConsoleHook) {
  // The start value of the console hook prints nothing; an installed one
  // receives "%s" and the text, which is data, never a format.
  AG_CONSOLE_FN previous = ag_set_console_fn(Console);
  AG_PRINT_FN print = ag_set_print_fn(ag_print_default);
  g_console.clear();
  ag_print_fmt("x = %d %s\n", 5, "%n%s");
  EXPECT_EQ(g_console, "x = 5 %n%s\n");
  EXPECT_EQ(ag_set_console_fn(nullptr), Console);  // null changes nothing
  ag_set_console_fn(previous);
  ag_set_print_fn(print);
}

}  // namespace
