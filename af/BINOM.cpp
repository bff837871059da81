/* BINOM.cpp: binomial coefficients from a table of the even rows up to 52,
 * and the transpose of a row-major matrix of any element size. */
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "af_check.h"

/* binom(2h, k) for h = 3..26, k = 2..h, row by row: 324 exact doubles
 * (binom(52,26) = 495918532948104 < 2^53), built at compile time. */
struct BinomialTable {
  double v[324];
  constexpr BinomialTable() : v() {
    unsigned long long row[53] = {};
    row[0] = 1;
    for (int n = 1; n <= 52; n++) {
      for (int k = n; k >= 1; k--) row[k] += row[k - 1];
      if (n % 2 == 0 && n >= 6) {
        const int h = n / 2;
        for (int k = 2; k <= h; k++) v[(h - 1) * (h - 2) / 2 + k - 3] = (double)row[k];
      }
    }
  }
};
static constexpr BinomialTable s_table;

static double TableValue(int n, int k) {
  const int h = n / 2;
  return s_table.v[(h - 1) * (h - 2) / 2 + k - 3];
}

/* Binomial for totals beyond the table.  The recursive definition
 * B(i,j) = B(i,j-1) + B(i-1,j) is evaluated row by row from row 52, which
 * performs the same additions as the recursion without its exponential
 * cost; very large totals fall back to the product formula. */
static double BinomialBeyondTable(int i, int j) {
  const int n = i + j;
  const int k = i < j ? i : j;
  if (n > 4096) {
    double r = 1.0;
    for (int m = 1; m <= k; m++) r = r * (double)(n - k + m) / (double)m;
    return r;
  }
  /* c[m][x] for rows m = 52..n and x in [k-(n-m), k]. */
  const int steps = n - 52;
  std::vector<double> c(k + 1, 0.0);
  const int lo0 = k - steps < 0 ? 0 : k - steps;
  for (int x = lo0; x <= k; x++) c[x] = AF_Binomial(x, 52 - x);
  for (int m = 53; m <= n; m++) {
    const int lo = k - (n - m) < 0 ? 0 : k - (n - m);
    for (int x = k; x >= lo; x--) {
      if (x == 0)
        c[x] = 1.0;
      else if (x == 1 || m - x == 1)
        c[x] = (double)m;
      else if (m - x == 0)
        c[x] = 1.0;
      else
        c[x] = c[x - 1] + c[x];
    }
  }
  return c[k];
}

double AF_Binomial(int i, int j) {
  if (i < 0 || j < 0) return 0.0;
  if (i == 0 || j == 0) return 1.0;
  const int n = i + j;
  if (i == 1 || j == 1) return (double)n;
  if (n == 4) return 6.0;
  if (n == 5) return 10.0;
  if (n > 52) return BinomialBeyondTable(i, j);
  if (n % 2) return AF_Binomial(i, j - 1) + AF_Binomial(i - 1, j);
  return TableValue(n, i < j ? i : j);
}

/* Transposes a row-major matrix; source and destination may coincide.
 * Returns 0, AF_ILLEGAL_INPUT, or AF_OUT_OF_MEMORY (matrix unchanged). */
int AF_TransposeMatrix(int row_count, int column_count, size_t element_size,
                       const void *pSource, void *pDestination) {
  AF_CHECK(!(row_count < 1 || column_count < 1 || element_size < 1 || !pSource || !pDestination));
  const size_t total = (size_t)row_count * (size_t)column_count * element_size;
  const char *src = static_cast<const char *>(pSource);
  char *dst = static_cast<char *>(pDestination);
  if (row_count == 1 || column_count == 1) {
    if (src != dst) memmove(dst, src, total);
    return 0;
  }
  char stack_buf[8192];
  char *work = dst;
  char *heap = nullptr;
  if (src == dst) {
    if (total <= sizeof stack_buf) {
      work = stack_buf;
    } else {
      heap = static_cast<char *>(malloc(total));
      if (!heap) {
        AF_Error(__FILE__, __LINE__, "AF_TransposeMatrix: out of memory");
        return AF_OUT_OF_MEMORY;
      }
      work = heap;
    }
  }
  for (int r = 0; r < row_count; r++)
    for (int c = 0; c < column_count; c++)
      memcpy(work + ((size_t)c * row_count + r) * element_size,
             src + ((size_t)r * column_count + c) * element_size, element_size);
  if (work != dst) memcpy(dst, work, total);
  free(heap);
  return 0;
}
