// Tests of the reporters, counters, the math-error hook and code names.
#include <errno.h>
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "af_check.h"
#include "af_test_util.h"

// Checks what the library reports when something goes wrong: exact message text, error counters,
// repaired math results and names for codes, along with time and unit formatting. Messages are
// caught by a MessageCapture created before the failing call. The error and math-error counters
// run on across calls, so tests read them first and compare differences. Expected texts include
// the spacing of the condition in the library source, so reformatting a check there breaks a test
// here.
TEST(Reporters, NullRecordCountsOneErrorWithExactText) {
  MessageCapture cap;
  const uint32_t before = AF_GetErrorCount();
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetNurbDomain(nullptr, nullptr, nullptr));
  EXPECT_EQ(before + 1, AF_GetErrorCount());
  ASSERT_EQ(1u, cap.errors());
  EXPECT_EQ("ILLEGAL INPUT: (!(!pNurb)) failed", cap.Last());
  EXPECT_EQ("KNOT.cpp", BaseName(cap.messages()[0].file));
  // The line is merely required to be positive, so edits that shift code in the reporting source
  // do not break this test.
  EXPECT_GT(cap.messages()[0].line, 0);
}

TEST(Reporters, RecordValidityRuleIsQuotedCharacterForCharacter) {
  MessageCapture cap;
  AF_NURB n;
  AF_InitNurb(3, 0, 1, 4, nullptr, nullptr, &n);
  // Both arrays were given as null, so the condition fails early, yet the message quotes the whole
  // rule and not the clause that failed.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IsNurbClosed(&n));
  EXPECT_EQ(
      "ILLEGAL INPUT: (pNurb&&pNurb->knot&&pNurb->cv&&pNurb->dim>0 "
      "&&pNurb->is_rat>=0&&pNurb->is_rat<=1&&pNurb->order>=2&&pNurb->cv_count>="
      "pNurb->order) failed",
      cap.Last());
}

TEST(Reporters, CancelPollSaysGoOn) { EXPECT_EQ(0, AF_CheckCancel()); }

struct MathCase {
  const char *name;
  int type;
  double a1, a2;
  double expect;  // NaN means "a NaN"
  // False for underflow alone, which is repaired to zero without raising the counter.
  bool counted;
  int err;
};

TEST(MathErrorHook, RepairsAndCounts) {
  const double pi = 3.141592653589793;
  const double nan = NAN;
  const MathCase cases[] = {
      {"sqrt", AF_MATH_DOMAIN, -4.0, 0.0, 2.0, true, EDOM},
      {"pow", AF_MATH_DOMAIN, 0.0, 0.0, 1.0, true, EDOM},
      {"pow", AF_MATH_DOMAIN, -0.0, 0.0, 1.0, true, EDOM},
      {"atan2", AF_MATH_DOMAIN, 0.0, 0.0, 0.0, true, EDOM},
      {"atan2", AF_MATH_DOMAIN, 0.0, -0.0, pi, true, EDOM},
      {"atan2", AF_MATH_DOMAIN, -0.0, 0.0, -0.0, true, EDOM},
      {"atan2", AF_MATH_DOMAIN, -0.0, -0.0, -pi, true, EDOM},
      {"acos", AF_MATH_DOMAIN, 2.0, 0.0, nan, true, EDOM},
      {"log", AF_MATH_SING, 0.0, 0.0, -INFINITY, true, EDOM},
      {"log10", AF_MATH_SING, -0.0, 0.0, -INFINITY, true, EDOM},
      {"exp", AF_MATH_OVERFLOW, 1000.0, 0.0, INFINITY, true, ERANGE},
      {"exp", AF_MATH_UNDERFLOW, -1000.0, 0.0, 0.0, false, ERANGE},
      {"sin", AF_MATH_TLOSS, 1e300, 0.0, nan, true, ERANGE},
      {"sin", AF_MATH_PLOSS, 1e20, 0.0, 0.25, true, ERANGE},
      {"foo", 99, 0.0, 0.0, nan, true, EDOM},
  };
  for (const MathCase &c : cases) {
    // The result starts at 0.25, a value no repair produces. The PLOSS row expects it back,
    // showing that it is left alone, while the other rows must overwrite it.
    AF_MATH_EXCEPTION e = {c.type, c.name, c.a1, c.a2, 0.25};
    const uint32_t before = AF_GetMathErrorCount();
    // Clearing errno ensures that the value read afterwards was set by this call and not by the
    // previous row.
    errno = 0;
    EXPECT_EQ(1, AF_MathErrorHandler(&e)) << c.name;
    EXPECT_EQ(c.err, errno) << c.name;
    // NaN is unequal to itself, so it needs its own test.
    if (isnan(c.expect)) {
      EXPECT_TRUE(isnan(e.retval)) << c.name;
    } else {
      EXPECT_EQ(c.expect, e.retval) << c.name << " type " << c.type;
      // 0.0 and -0.0 compare equal, so the sign bit is checked separately. Without it, atan2 of
      // (-0, 0) could return plain zero unnoticed.
      EXPECT_EQ(signbit(c.expect), signbit(e.retval)) << c.name;
    }
    EXPECT_EQ(before + (c.counted ? 1 : 0), AF_GetMathErrorCount()) << c.name;
  }
}

TEST(MathErrorHook, WrappersApplyTheRepairs) {
  const uint32_t before = AF_GetMathErrorCount();
  EXPECT_EQ(2.0, AF_Sqrt(-4.0));
  EXPECT_EQ(1.0, AF_Pow(0.0, 0.0));
  EXPECT_EQ(-3.141592653589793, AF_Atan2(-0.0, -0.0));
  EXPECT_EQ(-INFINITY, AF_Log(0.0));
  EXPECT_EQ(before + 4, AF_GetMathErrorCount());
  // A valid argument takes no repair, so the counter stays at the four counted above.
  EXPECT_EQ(3.0, AF_Sqrt(9.0));
  EXPECT_EQ(before + 4, AF_GetMathErrorCount());
}

TEST(MathErrorHook, FloatSignalCountStaysZero) {
  volatile double x = 1.0;
  // The sequence goes 1, 1.333 and on towards 2.25, where x / 3 + sqrt(x) equals x. It involves
  // rounding but no invalid operation or overflow, and volatile keeps the loop from being
  // optimised away.
  for (int i = 0; i < 1000; i++) x = x / 3.0 + sqrt(x);
  // This is an absolute zero, not a difference, so a signal counted earlier in the same process
  // would also fail it.
  EXPECT_EQ(0u, AF_GetFloatSignalCount());
}

TEST(ReturnCodeNames, KnownAndUnknown) {
  const struct {
    int code;
    const char *name;
  } cases[] = {
      {0, "AF_SUCCESS"},
      {-32100, "AF_FAILURE"},
      {-32101, "AF_ILLEGAL_INPUT"},
      {-32102, "AF_CANCEL"},
      {-32103, "AF_OUT_OF_MEMORY"},
      {-32110, "AF_ILLEGAL_KNOTS"},
      {-32111, "AF_ILLEGAL_CVS"},
      {-32112, "AF_ILLEGAL_NURB"},
      {-32130, "AF_UNABLE_TO_WRITE"},
      {-32131, "AF_UNABLE_TO_READ"},
      {-32132, "AF_UNABLE_TO_SEEK"},
      {-32133, "AF_END_OF_FILE"},
      {-32134, "AF_CRC_FAILED"},
      {-32135, "AF_UNEXPECTED_VALUE"},
      {-32136, "AF_NOT_ASCII_FILE"},
      {-32137, "AF_NOT_SUPPORTED"},
      {-32105, "Unknown return code"},
      {7, "Unknown return code"},
      {1, "Unknown return code"},
      {-32138, "Unknown return code"},
  };
  // The unknown codes include one in the gap between -32103 and -32110 and one just past the last
  // known value, -32138.
  for (const auto &c : cases) EXPECT_STREQ(c.name, AF_ReturnCodeName(c.code)) << c.code;
}

TEST(TimeAndUnits, FormatTimeAndChecks) {
  char s[64];
  EXPECT_EQ(0, AF_FormatTime(1997, 3, 18, 14, 25, 1, s));
  EXPECT_STREQ("18 Mar 1997 14:25:01", s);
  MessageCapture cap;
  // Filling the buffer first shows that a refused date empties it, so a caller does not print
  // stale text.
  strcpy(s, "junk");
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FormatTime(1997, 13, 18, 14, 25, 1, s));
  EXPECT_STREQ("", s);
  EXPECT_EQ(
      "ILLEGAL INPUT: (!(year < 0 || year > 9999 || month < 1 || month > 12 || date < 1 || "
      "date > 31)) failed",
      cap.Last());
  // Hour 24 is refused by a different check, as the condition quoted above covers just year, month
  // and date.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FormatTime(1997, 3, 18, 24, 0, 0, s));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FormatTime(1997, 3, 18, 0, 0, 0, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!sTime)) failed", cap.Last());
}

TEST(TimeAndUnits, CurrentTimeIsPlausibleUtc) {
  int y, mo, d, h, mi, s;
  ASSERT_EQ(0, AF_GetCurrentTime(&y, &mo, &d, &h, &mi, &s));
  // This relies on the machine's clock being set to 2024 or later.
  EXPECT_GE(y, 2024);
  EXPECT_GE(mo, 1);
  EXPECT_LE(mo, 12);
  EXPECT_GE(d, 1);
  EXPECT_LE(d, 31);
  EXPECT_LE(h, 23);
  // All outputs are optional, so null pointers are accepted and the call still succeeds.
  EXPECT_EQ(0, AF_GetCurrentTime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(TimeAndUnits, UnitNames) {
  char s[32];
  const struct {
    int cap, sing, code;
    const char *name;
  } cases[] = {{0, 0, 8, "mils"},        {1, 1, 8, "Mil"},
               {1, 0, 2, "Millimeters"}, {0, 1, 4, "foot"},
               {0, 0, 4, "feet"},        {1, 0, 11, "Microinches"},
               {0, 1, 3, "user unit"},   {1, 1, 0, "Unit"}};
  for (const auto &c : cases) {
    ASSERT_EQ(0, AF_GetUnitName(c.cap, c.sing, c.code, s));
    EXPECT_STREQ(c.name, s);
  }
  strcpy(s, "keep");
  // Codes without a name, here 12 and -1, still return 0 but leave the buffer as it was, so a
  // caller cannot detect them from the result.
  EXPECT_EQ(0, AF_GetUnitName(0, 0, 12, s));
  EXPECT_STREQ("keep", s);
  EXPECT_EQ(0, AF_GetUnitName(0, 0, -1, s));
  EXPECT_STREQ("keep", s);
}

// Macros inside a checked condition are quoted as written, not expanded.
static int CheckWithMacro(const void *p) {
  // On failure the macro itself returns AF_ILLEGAL_INPUT from this function. The text must be
  // taken before NULL is expanded, or the message would show the platform's definition of it.
  AF_CHECK(p != NULL);
  return 0;
}
TEST(Reporters, CheckTextQuotesMacrosUnexpanded) {
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, CheckWithMacro(nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (p != NULL) failed", cap.Last());
}
