// Tests of the heap sorts: orders against std::sort on random keys with
// many ties, the quick-sort warning, inputs that defeat naive pivots,
// trivial counts, records on both sides of the stack bound, and the failed
// temporary record.
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"

namespace {

struct Keys {
  std::vector<int> key;
  int calls = 0;
};

int CompareKeys(void *context, int i, int j) {
  Keys *k = static_cast<Keys *>(context);
  k->calls++;
  return k->key[i] < k->key[j] ? -1 : (k->key[i] > k->key[j] ? 1 : 0);
}

template <size_t N>
struct Record {
  int key;
  int id;
  unsigned char payload[N - 2 * sizeof(int)];
};

template <size_t N>
int CompareRecords(const void *a, const void *b) {
  const Record<N> *x = static_cast<const Record<N> *>(a);
  const Record<N> *y = static_cast<const Record<N> *>(b);
  return x->key - y->key;
}

// Sorts random records of N bytes and checks that they come out ascending
// and are the same records (id and payload intact).
template <size_t N>
void CheckRecordSort(unsigned count, std::mt19937 &rng) {
  static_assert(sizeof(Record<N>) == N, "record size");
  SCOPED_TRACE(testing::Message() << "record " << N << " count " << count);
  std::uniform_int_distribution<int> key(0, 9);
  std::vector<Record<N>> r(count);
  for (unsigned i = 0; i < count; i++) {
    r[i].key = key(rng);
    r[i].id = (int)i;
    memset(r[i].payload, (int)(i & 0xFF), sizeof r[i].payload);
  }
  const std::vector<Record<N>> before = r;
  ASSERT_EQ(0, AF_HeapSort(r.data(), count, (unsigned)N, CompareRecords<N>));
  std::vector<int> seen(count, 0);
  for (unsigned i = 0; i < count; i++) {
    if (i > 0) {
      EXPECT_LE(r[i - 1].key, r[i].key);
    }
    const Record<N> &orig = before[r[i].id];
    EXPECT_EQ(orig.key, r[i].key);
    EXPECT_EQ(0, memcmp(orig.payload, r[i].payload, sizeof orig.payload));
    seen[r[i].id]++;
  }
  for (int s : seen) EXPECT_EQ(1, s);
}

}  // namespace

/* Checks that index is a permutation of 0..n-1 whose keys are ascending. */
void ExpectSortedPermutation(const Keys &k, const std::vector<int> &index) {
  std::vector<int> sorted_keys, expected = k.key;
  for (int i : index) sorted_keys.push_back(k.key[i]);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, sorted_keys);
  std::vector<int> perm = index;
  std::sort(perm.begin(), perm.end());
  for (int i = 0; i < (int)perm.size(); i++) ASSERT_EQ(i, perm[i]);
}

TEST(HeapSortIndex, OrdersLikeStdSortWithTies) {
  std::mt19937 rng(99);
  for (int method : {0, 1, 7}) {
    for (int count : {2, 3, 7, 17, 64, 1000}) {
      SCOPED_TRACE(testing::Message() << "method " << method << " count " << count);
      Keys k;
      std::uniform_int_distribution<int> d(0, count / 3 + 1);
      for (int i = 0; i < count; i++) k.key.push_back(d(rng));
      std::vector<int> index(count, -1);
      MessageCapture cap;
      AF_HeapSortIndex(method, &k, index.data(), count, CompareKeys);
      ExpectSortedPermutation(k, index);
      EXPECT_EQ(method == 1 ? 1u : 0u, cap.messages().size());
    }
  }
}

TEST(HeapSortIndex, QuickSortMethodStaysNearNLogNOnHardInputs) {
  const int n = 20000;
  const struct {
    const char *name;
    int (*key)(int i, int n);
  } cases[] = {
      {"ascending", [](int i, int) { return i; }},
      {"descending", [](int i, int n) { return n - i; }},
      {"all equal", [](int, int) { return 7; }},
      {"organ pipe", [](int i, int n) { return i < n / 2 ? i : n - i; }},
      {"two values", [](int i, int) { return i % 2; }},
      {"sawtooth", [](int i, int) { return i % 97; }},
  };
  double log2n = 0;
  for (int m = n; m > 1; m >>= 1) log2n++;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Keys k;
    for (int i = 0; i < n; i++) k.key.push_back(c.key(i, n));
    std::vector<int> index(n, -1);
    AF_HeapSortIndex(1, &k, index.data(), n, CompareKeys);
    ExpectSortedPermutation(k, index);
    // Quadratic behaviour would cost about n^2 / 4 = 10^8 comparisons.
    EXPECT_LT(k.calls, 4.0 * n * log2n);
  }
}

TEST(HeapSortIndex, QuickSortMethodSurvivesAComparisonThatIsNoOrder) {
  // A comparison that answers "less" whatever it is given (as NaN keys
  // compared carelessly may): the sort must stay inside the array and
  // still hand back a permutation.
  for (int n : {5, 40, 3000}) {
    std::vector<int> index(n, -1);
    AF_HeapSortIndex(1, nullptr, index.data(), n, [](void *, int, int) { return -1; });
    std::vector<int> perm = index;
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < n; i++) ASSERT_EQ(i, perm[i]) << n;
  }
}

TEST(HeapSortIndex, QuickSortMethodWarnsAndSortsTheSame) {
  Keys k;
  k.key = {5, 3, 9, 1, 1, 7, 0, 3, 5, 5, 2, 8, 1, 0, 4, 6, 9, 3, 7, 2};
  const int n = (int)k.key.size();
  std::vector<int> by0(n), by1(n);
  AF_HeapSortIndex(0, &k, by0.data(), n, CompareKeys);
  MessageCapture cap;
  AF_HeapSortIndex(1, &k, by1.data(), n, CompareKeys);
  // Equal keys make the permutation depend on the algorithm: the same
  // permutation shows the same sort ran.
  EXPECT_EQ(by0, by1);
  ASSERT_EQ(1u, cap.warnings());
  EXPECT_EQ(0u, cap.errors());
  EXPECT_EQ("quick sort not implemented - using heap sort.", cap.Last());
  cap.Clear();
  AF_HeapSortIndex(7, &k, by1.data(), n, CompareKeys);
  EXPECT_EQ(by0, by1);
  EXPECT_EQ(0u, cap.messages().size());
}

TEST(HeapSortIndex, TrivialCountsNeverCompare) {
  Keys k;
  k.key = {4};
  int index[2] = {-5, -6};
  AF_HeapSortIndex(0, &k, index, 1, CompareKeys);
  EXPECT_EQ(0, index[0]);
  EXPECT_EQ(-6, index[1]);
  AF_HeapSortIndex(0, &k, index + 1, 0, CompareKeys);
  AF_HeapSortIndex(0, &k, index + 1, -3, CompareKeys);
  EXPECT_EQ(-6, index[1]);
  EXPECT_EQ(0, k.calls);
}

TEST(HeapSortIndex, ComparisonSeesTheCallersContext) {
  // Descending order through the context alone.
  struct Ctx {
    const double *v;
  };
  const double v[] = {0.5, 2.5, -1.0, 2.0};
  Ctx ctx = {v};
  int index[4];
  AF_HeapSortIndex(
      0, &ctx, index, 4, [](void *c, int i, int j) {
        const double *x = static_cast<Ctx *>(c)->v;
        return x[i] > x[j] ? -1 : (x[i] < x[j] ? 1 : 0);
      });
  const int expected[] = {1, 3, 0, 2};
  for (int i = 0; i < 4; i++) EXPECT_EQ(expected[i], index[i]);
}

TEST(HeapSort, RecordsOnBothSidesOfTheStackBound) {
  std::mt19937 rng(7);
  for (unsigned count : {2u, 5u, 33u, 500u}) {
    CheckRecordSort<8>(count, rng);
    CheckRecordSort<64>(count, rng);
    CheckRecordSort<100>(count, rng);  // temporary record from the heap
  }
}

TEST(HeapSort, TrivialInputsReturnAtOnce) {
  int one = 3;
  EXPECT_EQ(0, AF_HeapSort(&one, 1, sizeof one, CompareRecords<8>));
  EXPECT_EQ(0, AF_HeapSort(nullptr, 0, 8, CompareRecords<8>));
  EXPECT_EQ(3, one);
}

TEST(HeapSort, FailedTemporaryRecordLeavesTheRecordsAsTheyWere) {
  std::vector<Record<100>> r(6);
  for (int i = 0; i < 6; i++) {
    memset(&r[i], 0, sizeof r[i]);
    r[i].key = 6 - i;
    r[i].id = i;
  }
  MessageCapture cap;
  {
    MallocFailure fail;
    EXPECT_EQ(AF_OUT_OF_MEMORY,
              AF_HeapSort(r.data(), 6, sizeof(Record<100>), CompareRecords<100>));
    EXPECT_TRUE(fail.fired());
  }
  EXPECT_EQ("OUT_OF_MEMORY: temp = NULL", cap.Last());
  for (int i = 0; i < 6; i++) EXPECT_EQ(i, r[i].id);
  // A 64-byte record needs no heap at all.
  std::vector<Record<64>> s(3);
  for (int i = 0; i < 3; i++) s[i] = Record<64>{3 - i, i, {}};
  MallocFailure fail;
  EXPECT_EQ(0, AF_HeapSort(s.data(), 3, 64, CompareRecords<64>));
  EXPECT_FALSE(fail.fired());
  EXPECT_EQ(2, s[0].id);
}
