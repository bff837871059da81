// exchange_text_test.cpp: the number parsers and the buffered line reader
// of the text readers, against the C library they stand in for: strtod
// and strtol on the same texts, fgets on the same files.
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exchange_text.h"

namespace {

// Texts of both paths: the direct decimals, and every form left to strtod.
const char *const k_Numbers[] = {
    "0", "-0", "+0.0", "1", "-1.5", "0.000001", "123456.789012", "  7.25", "\t-3e2", "1e-5",
    "2.5E+3", "0.1", "0.3", "9007199254740991", "9007199254740993", "12345678901234567890",
    "1e22", "1e23", "1e-22", "1e-23", "4.9e-324", "1.7976931348623157e308", "1e309", "-1e400",
    "5.", ".5", "+.5", ".", "-", "abc", "", "1.5abc", "1e", "1e+", "1.2.3", "0x1p3", "0x10",
    "inf", "-infinity", "nan", "1,5", "00000000000000000000012.5", "0.0000000000000000000001",
    "3.14159265358979323846", "-2.0000004", "1e0005", "123e-20",
};

}  // namespace

TEST(ExchangeText, DoublesReadAsStrtodReadsThem) {
  for (const char *s : k_Numbers) {
    SCOPED_TRACE(s);
    char *stop = NULL;
    const double want = strtod(s, &stop);
    const bool wantOk = stop != s && isfinite(want);
    double got = -99;
    const char *end = NULL;
    ASSERT_EQ(ExchangeParseDouble(s, &got, &end) == 1, wantOk);
    if (!wantOk) continue;
    // Bit for bit, the sign of zero included.
    EXPECT_EQ(memcmp(&got, &want, sizeof got), 0) << got << " vs " << want;
    EXPECT_EQ(end, stop);
  }
}

TEST(ExchangeText, IntegersReadAsStrtolWithin32Bits) {
  const char *const texts[] = {"0", "  42", "-17x", "+8", "2147483647", "-2147483648", "2147483648",
                               "-2147483649", "99999999999999999999", "x1", "", "-", " 12 34"};
  for (const char *s : texts) {
    SCOPED_TRACE(s);
    errno = 0;
    char *stop = NULL;
    const long want = strtol(s, &stop, 10);
    const bool wantOk = stop != s && errno != ERANGE && want >= INT32_MIN && want <= INT32_MAX;
    int32_t got = -99;
    ASSERT_EQ(ExchangeParseInt32(s, &got) == 1, wantOk);
    if (wantOk) {
      EXPECT_EQ(got, want);
    }
  }
}

TEST(ExchangeText, BufferedLinesAreTheLinesFgetsGives) {
  // Lines of every length around the limit and the buffer's end, carriage
  // returns, a zero byte, and no line feed at the end.
  std::string text;
  const int32_t max = 20;
  for (int len = 0; len < 45; len++) text += std::string(len, (char)('a' + len % 26)) + (len % 3 ? "\n" : "\r\n");
  text += std::string("ab\0cd\n", 6);
  text += std::string(70000, 'z') + "\nlast";
  const std::string path = ::testing::TempDir() + "/exchange_text_lines.txt";
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
  ASSERT_EQ(fclose(f), 0);

  std::vector<std::string> want, got;
  char buf[max + 1];
  f = fopen(path.c_str(), "rb");
  for (int32_t n; (n = ExchangeReadLine(f, buf, max)) >= 0;) {
    EXPECT_EQ((size_t)n, strlen(buf));
    want.push_back(buf);
  }
  fclose(f);
  f = fopen(path.c_str(), "rb");
  ExchangeLineReader *r = (ExchangeLineReader *)malloc(sizeof *r);
  ASSERT_NE(r, nullptr);
  InitExchangeLineReader(r, f);
  for (int32_t n; (n = ExchangeReaderLine(r, buf, max)) >= 0;) {
    EXPECT_EQ((size_t)n, strlen(buf));
    got.push_back(buf);
  }
  free(r);
  fclose(f);
  remove(path.c_str());
  EXPECT_EQ(got, want);
  ASSERT_GT(want.size(), 3500u);  // the long line came in pieces of max
  EXPECT_EQ(want.back(), "last");
}
