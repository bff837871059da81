// Tests of the IGES writer: record layout, the line functions, the global
// section as the reader sees it, entities 126 and 128, colours and the
// handling of write failures.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "iges_test_util.h"
#include "writer_internal.h"

namespace {

// Each test gets its own writer record, zeroed first so that any field a test leaves alone is 0,
// then given a unit, scale and tolerance that pass the checks of AF_IGESW_Begin. The constructor
// stops short of calling Begin, so a test can still alter or spoil fields. The destructor closes
// whatever streams the record holds at that moment, including one that a test has put in place of
// the original.
struct Writer {
  AF_IGESW_FILE w;
  explicit Writer(int line_end = 0) {
    memset(&w, 0, sizeof w);
    strcpy(w.file_name, "out.igs");
    w.pFile = tmpfile();
    AF_IGESW_CreateTempFile(&w);
    w.line_end = line_end;
    strcpy(w.sender_product_id, "model");
    strcpy(w.author, "author");
    strcpy(w.organization, "org");
    w.unit_system = AF_MILLIMETERS;
    w.scale = 1.0;
    w.tolerance = 0.001;
  }
  ~Writer() {
    if (w.pFile) fclose(w.pFile);
    if (w.pTempFile) fclose(w.pTempFile);
  }
  // A copy would hold the same two FILE pointers, and both destructors would close them.
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;
  std::string Bytes() { return ReadAll(w.pFile); }
};

/* The records of a written file, line ends dropped. */
std::vector<std::string> Records(const std::string &bytes) {
  std::vector<std::string> out;
  size_t pos = 0;
  // Only whole 80-column records are taken. Line-end bytes are skipped after each one, so the same
  // code splits files with one or two of them; a tail shorter than 80 bytes is left out.
  while (pos + 80 <= bytes.size()) {
    out.push_back(bytes.substr(pos, 80));
    pos += 80;
    while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) pos++;
  }
  return out;
}

/* The parameter tokens of the entity whose P records carry DE pointer de. */
std::vector<std::string> ParamTokens(const std::vector<std::string> &recs, int de) {
  // A P record holds data in its first 64 columns, and the seven characters from index 65 point
  // back to the directory entry, zero-padded here: de 1 matches "0000001". The data of the
  // matching records is joined before it is split, so a value may stand on any record. Token 0 is
  // the entity type number.
  std::string text;
  char ptr[16];
  snprintf(ptr, sizeof ptr, "%07d", de);
  for (const std::string &r : recs)
    if (r[72] == 'P' && r.substr(65, 7) == ptr) text += r.substr(0, 64);
  std::vector<std::string> tokens;
  std::string cur;
  for (char c : text) {
    // Splitting on every comma and dropping blanks suits numeric parameters only; a Hollerith
    // string that holds either would come out wrong. An empty field gives an empty token, and the
    // first semicolon ends the entity.
    if (c == ',' || c == ';') {
      tokens.push_back(cur);
      cur.clear();
      if (c == ';') break;
    } else if (c != ' ') {
      cur += c;
    }
  }
  return tokens;
}

// strtod does not know the D exponent and would stop at it, reading "2.5D+20" as 2.5, so D becomes
// E first.
double Real(const std::string &token) {
  std::string t = token;
  for (char &c : t)
    if (c == 'D') c = 'E';
  return strtod(t.c_str(), nullptr);
}

// A fresh writer for each value means that the pending record holds nothing else. The text is
// taken from the record buffer by its column count, before any flush.
std::string PutRealText(double v) {
  Writer wr;
  EXPECT_EQ(0, AF_IGESW_Begin(&wr.w));
  EXPECT_EQ(0, AF_IGESW_PutReal(v, &wr.w));
  return std::string(wr.w.buffer, (size_t)wr.w.column);
}

}  // namespace

// The text has a decimal point and a D exponent even for whole numbers. Values such as 100 keep
// their plain digits and get D0, while 1e16 moves to exponent form with a signed exponent,
// 1.0D+16.
TEST(IgesWriterReals, FormattedWithDExponents) {
  struct Case {
    double value;
    const char *text;
  } cases[] = {
      {3.0, "3.0D0"},       {-2.5e20, "-2.5D+20"}, {1e-10, "1.0D-10"}, {0.5, "0.5D0"},
      {100.0, "100.0D0"},   {0.0, "0.0D0"},        {-1.25, "-1.25D0"}, {1e16, "1.0D+16"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.text, PutRealText(c.value)) << c.value;
}

TEST(IgesWriterReals, EveryDoubleReadsBackExactly) {
  // Values whose 16-digit text would read back as a neighbouring double.
  const double values[] = {0.1 + 0.2, 1.0 / 3.0, M_PI, sqrt(2.0) / 2.0, 5e-324, 1.7976931348623157e308};
  for (double v : values) EXPECT_EQ(v, Real(PutRealText(v))) << PutRealText(v);
  // Any bit pattern of a finite double, subnormals included.
  uint64_t state = 88172645463325252ull;
  // The state starts from a fixed number and is stepped by shifts and exclusive ors, so each run
  // tests the same values and a failure can be repeated.
  for (int i = 0; i < 4000; i++) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    // Odd rounds use all 64 bits. Even rounds shift 12 away and keep 52, the width of a double's
    // fraction, so sign and exponent are zero and the value is subnormal; random patterns alone
    // would almost never give one.
    uint64_t bits = i % 2 ? state : state >> 12;
    double v;
    memcpy(&v, &bits, sizeof v);
    // Patterns with all exponent bits set are infinities or NaNs, which have no decimal text to
    // read back.
    if (!std::isfinite(v)) continue;
    const std::string t = PutRealText(v);
    ASSERT_EQ(v, Real(t)) << t;
    ASSERT_NE(std::string::npos, t.find('.')) << t;
  }
  EXPECT_EQ(AF_ILLEGAL_INPUT, [] {
    Writer wr;
    AF_IGESW_Begin(&wr.w);
    return AF_IGESW_PutReal(NAN, &wr.w);
  }());
}

TEST(IgesWriterFile, EmptyFileHasStartGlobalAndTerminate) {
  Writer wr(1);
  ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
  ASSERT_EQ(0, AF_IGESW_End(&wr.w));
  const std::string bytes = wr.Bytes();
  const std::vector<std::string> recs = Records(bytes);
  // Line end 1 adds two bytes to each record, hence 82. As Records skips line ends without
  // counting them, the total size is what shows that none is missing or doubled.
  EXPECT_EQ(recs.size() * 82, bytes.size());
  int counts[128] = {0};
  // Index 72 holds the section letter, so this counts the records of each section; 128 slots cover
  // the ASCII letters.
  for (const std::string &r : recs) counts[(int)r[72]]++;
  EXPECT_EQ(8, counts['S']);
  EXPECT_EQ(0, counts['D']);
  EXPECT_EQ(0, counts['P']);
  ASSERT_EQ(1, counts['T']);
  EXPECT_EQ("This file was created with Zento.", recs[0].substr(0, 33));
  EXPECT_EQ("  Mossbank", recs[1].substr(0, 10));
  for (int i = 1; i < 8; i++) EXPECT_EQ("  ", recs[i].substr(0, 2));
  char t[40];
  // The terminate record repeats the record count of each section as a letter and seven
  // zero-padded digits, 32 columns in all. The G count is taken from the file itself, because it
  // depends on how the global fields wrap.
  snprintf(t, sizeof t, "S%07dG%07dD%07dP%07d", 8, counts['G'], 0, 0);
  EXPECT_EQ(t, recs.back().substr(0, 32));
  // Sequence numbers at the end of a record are padded with blanks, unlike the counts above, and
  // start again at 1 in each section.
  EXPECT_EQ("T      1", recs.back().substr(72, 8));
  EXPECT_EQ("S      1", recs[0].substr(72, 8));
  EXPECT_EQ("S      8", recs[7].substr(72, 8));
}

TEST(IgesWriterFile, GlobalSectionReadsBack) {
  for (int line_end : {0, 1}) {
    Writer wr(line_end);
    // A control character cuts the string, so only "sys" should reach the file. The emptied
    // product id on the next line checks that an empty field reads back as an empty string and
    // does not shift the fields after it.
    strcpy(wr.w.system_id, "sys\nignored");
    wr.w.sender_product_id[0] = 0;
    wr.w.year = 1997, wr.w.month = 3, wr.w.date = 18;
    wr.w.hour = 14, wr.w.minute = 25, wr.w.second = 1;
    wr.w.scale = 2.5;
    ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
    // The largest magnitude counts, not the largest value: -12345.5 must come back as 12345.5. It
    // is given after Begin and still has to reach the global section, and the later curve with
    // maximum 1.0 must not lower it.
    const double far_point[3] = {1.0, -12345.5, 2.0};
    EXPECT_EQ(0, AF_IGESW_UpdateMaxCoord(3, far_point, &wr.w));
    AF_NURB line;
    double cv[6] = {0, 0, 0, 1, 1, 1}, knot[2] = {0, 1};
    AF_InitNurb(3, 0, 2, 2, cv, knot, &line);
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    EXPECT_EQ(1, AF_IGESW_Write126(&line, 0, 0, 0, 0, 0, 1.0, nullptr, &de, &wr.w));
    ASSERT_EQ(0, AF_IGESW_End(&wr.w));
    const std::string bytes = wr.Bytes();
    FILE *journal = tmpfile();
    IgesReader r(bytes, journal);
    ASSERT_EQ(0, r.rc);
    EXPECT_EQ("", ReadAll(journal)) << "a complete global section";
    fclose(journal);
    // The reader's record length includes the line end: 80 columns plus two bytes for line end 1,
    // or plus one byte for 0.
    EXPECT_EQ(line_end == 1 ? 82 : 81, r.r.record_length);
    EXPECT_STREQ("", r.r.sender_product_id);
    EXPECT_STREQ("out.igs", r.r.sender_file_name);
    EXPECT_STREQ("sys", r.r.system_id);
    EXPECT_STREQ("Alder Ford IGES Preprocessor 0004 Mar 11 1997", r.r.preprocessor_version);
    EXPECT_EQ(2.5, r.r.model_scale);
    EXPECT_EQ(AF_MILLIMETERS, r.r.unit_flag);
    EXPECT_STREQ("MM", r.r.unit_name);
    EXPECT_EQ(0.2054, r.r.max_line_width);
    EXPECT_EQ(0.001, r.r.min_resolution);
    EXPECT_EQ(12345.5, r.r.max_coordinate);
    EXPECT_STREQ("author", r.r.author);
    EXPECT_EQ(10, r.r.iges_version);
    const int model[6] = {1997, 3, 18, 14, 25, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(model[i], r.r.model_date[i]);
    int now[6];
    AF_GetCurrentTime(now, now + 1, now + 2, now + 3, now + 4, now + 5);
    // Only the year is compared with the clock, since the finer fields may move on between writing
    // and this call.
    EXPECT_EQ(now[0], r.r.file_date[0]);
    ASSERT_EQ(1, r.r.DE_count);
    EXPECT_EQ(126, r.r.DE_table[0].type);
  }
}

// The zeroed record leaves the year at 0, which Begin accepts as "not given" although it refuses
// 1959. The model date then has to agree with the file date in year, month and day.
TEST(IgesWriterFile, YearZeroWritesTheCurrentTimeAsModelDate) {
  Writer wr;
  ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
  AF_NURB line;
  double cv[6] = {0, 0, 0, 1, 1, 1}, knot[2] = {0, 1};
  AF_InitNurb(3, 0, 2, 2, cv, knot, &line);
  AF_IGES_DE de;
  memset(&de, 0, sizeof de);
  AF_IGESW_Write126(&line, 0, 0, 0, 0, 0, 1.0, nullptr, &de, &wr.w);
  ASSERT_EQ(0, AF_IGESW_End(&wr.w));
  IgesReader r(wr.Bytes());
  ASSERT_EQ(0, r.rc);
  for (int i = 0; i < 3; i++) EXPECT_EQ(r.r.file_date[i], r.r.model_date[i]);
}

TEST(IgesWriterFile, BeginChecksTheRecord) {
  struct Case {
    const char *check;
    void (*spoil)(AF_IGESW_FILE *);
  } cases[] = {
      {"ILLEGAL INPUT: (pIGESfile->tolerance > 0.0) failed", [](AF_IGESW_FILE *w) { w->tolerance = 0; }},
      {"ILLEGAL INPUT: (pIGESfile->scale > 0.0) failed", [](AF_IGESW_FILE *w) { w->scale = -1; }},
      {"ILLEGAL INPUT: (pIGESfile->year >= 1960) failed", [](AF_IGESW_FILE *w) { w->year = 1959; }},
      {"ILLEGAL INPUT: (pIGESfile->unit_system >= AF_NO_UNITS && pIGESfile->unit_system <= "
       "AF_MICROINCHES) failed",
       [](AF_IGESW_FILE *w) { w->unit_system = 12; }},
  };
  for (const Case &c : cases) {
    Writer wr;
    // One field of an otherwise valid record is spoiled, so the message can come only from that
    // check. A refused Begin must also leave the output file empty.
    c.spoil(&wr.w);
    MessageCapture cap;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IGESW_Begin(&wr.w));
    EXPECT_EQ(c.check, cap.Last());
    EXPECT_EQ("", wr.Bytes());
  }
}

TEST(IgesWriterLines, HollerithRunsOnOverRecords) {
  Writer wr;
  ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
  // In P (64 columns): 60 characters leave 4 columns; "10H" and one more
  // character fit, so the prefix stays on the first record.
  EXPECT_EQ(0, AF_IGESW_PutChars(60, std::string(60, 'x').c_str(), &wr.w));
  EXPECT_EQ(0, AF_IGESW_PutHollerith("abcdefghij", &wr.w));
  // The prefix and "a" fill columns 61 to 64 of the first record, which leaves nine characters for
  // the next one.
  EXPECT_EQ("bcdefghij", std::string(wr.w.buffer, (size_t)wr.w.column));
  // With 62 characters the prefix does not fit and starts the next record.
  EXPECT_EQ(0, AF_IGESW_FlushLine(&wr.w));
  EXPECT_EQ(0, AF_IGESW_PutChars(62, std::string(62, 'y').c_str(), &wr.w));
  EXPECT_EQ(0, AF_IGESW_PutHollerith("abcdefghij", &wr.w));
  // Two free columns cannot hold "10H" and one character, so all 13 characters go to the new
  // record. The flush above matters: it clears the nine characters left over, so that the 62 start
  // at column 0.
  EXPECT_EQ("10Habcdefghij", std::string(wr.w.buffer, (size_t)wr.w.column));
  // Empty and control-cut strings.
  const int before = wr.w.column;
  EXPECT_EQ(0, AF_IGESW_PutHollerith("", &wr.w));
  // A control character in first place cuts the string to nothing, and then it is treated like the
  // empty one: no "0H" is written and the column stays put.
  EXPECT_EQ(0, AF_IGESW_PutHollerith("\tab", &wr.w));
  EXPECT_EQ(before, wr.w.column);
  EXPECT_EQ(0, AF_IGESW_PutHollerith("ab\ncd", &wr.w));
  // The count in the prefix is that of the cut string, 2, not the five characters passed in.
  EXPECT_EQ("2Hab", std::string(wr.w.buffer + before, 4));
  EXPECT_EQ(-1, AF_IGESW_BeginSection('X', &wr.w));
}

TEST(IgesWriterLines, DatesAreRepairedAndKeptOnOneRecord) {
  // The array holds the 13 characters of the date and the closing zero.
  char text[14];
  EXPECT_EQ(0, AF_IGES_FormatDate(1997, 3, 18, 14, 25, 1, text));
  EXPECT_STREQ("970318.142501", text);
  // February 29 passes in any year, 2005 included: the day limit for that month takes no account
  // of leap years.
  EXPECT_EQ(0, AF_IGES_FormatDate(2005, 2, 29, 0, 0, 0, text));
  EXPECT_STREQ("050229.000000", text);
  // The return value counts the replaced fields. Here all six are out of range: the year becomes
  // 1960, month and day 1, and the time fields 0. April 31 below counts once, and only its day
  // changes.
  EXPECT_EQ(6, AF_IGES_FormatDate(1500, 13, 40, 24, 60, 60, text));
  EXPECT_STREQ("600101.000000", text);
  EXPECT_EQ(1, AF_IGES_FormatDate(2001, 4, 31, 1, 2, 3, text));
  EXPECT_STREQ("010401.010203", text);
  Writer wr;
  ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
  EXPECT_EQ(0, AF_IGESW_PutChars(50, std::string(50, 'z').c_str(), &wr.w));
  EXPECT_EQ(0, AF_IGESW_PutDate(1997, 3, 18, 14, 25, 1, &wr.w));
  // A date takes 16 characters with its prefix. After 50 columns only 14 are free, and a date is
  // not split as a long string is, so it moves whole to the next record.
  EXPECT_EQ("13H970318.142501", std::string(wr.w.buffer, (size_t)wr.w.column));
}

namespace {

/* Writes one curve and returns its parameter tokens. */
std::vector<std::string> WriteCurve(const AF_NURB &n, int reversed, int swap_xy) {
  // The tokens are read only after End, which completes the output file. The curve is the first
  // entity, so its directory entry is number 1, the value Write126 returns and ParamTokens looks
  // for.
  Writer wr;
  EXPECT_EQ(0, AF_IGESW_Begin(&wr.w));
  AF_IGES_DE de;
  memset(&de, 0, sizeof de);
  const double normal[3] = {0, 0, 1};
  EXPECT_EQ(1, AF_IGESW_Write126(&n, reversed, swap_xy, 1, 0, 0, 5.0, normal, &de, &wr.w));
  EXPECT_EQ(0, AF_IGESW_End(&wr.w));
  return ParamTokens(Records(wr.Bytes()), 1);
}

}  // namespace

TEST(IgesWriter126, ReversedCurveNegatesAndReversesKnots) {
  double cv[9] = {0, 0, 0, 1, 2, 0, 3, 1, 0};
  // A knot array here has order + cv_count - 2 values, 3 + 3 - 2 = 4. The file form has one more
  // at each end, repeating the end value, so 0 0 2 2 is written as 0 0 0 2 2 2.
  double knot[4] = {0, 0, 2, 2};
  AF_NURB n;
  AF_InitNurb(3, 0, 3, 3, cv, knot, &n);
  const std::vector<std::string> fwd = WriteCurve(n, 0, 0);
  const std::vector<std::string> expect_fwd = {
      "126", "2", "2", "1", "0", "1", "0", "0.0D0", "0.0D0", "0.0D0", "2.0D0", "2.0D0", "2.0D0",
      "1.0D0", "1.0D0", "1.0D0", "0.0D0", "0.0D0", "0.0D0", "1.0D0", "2.0D0", "0.0D0", "3.0D0",
      "1.0D0", "0.0D0", "0.0D0", "2.0D0", "0.0D0", "0.0D0", "1.0D0"};
  EXPECT_EQ(expect_fwd, fwd);
  // Reversal writes each knot negated and in opposite order, so the range 0 to 2 becomes -2 to 0
  // and knots still ascend; a negated zero keeps its sign as "-0.0D0". The points run backwards
  // too, and the swap turns (3, 1, 0) into (1, 3, 0). The normal is written as passed in.
  const std::vector<std::string> rev = WriteCurve(n, 1, 1);
  const std::vector<std::string> expect_rev = {
      "126", "2", "2", "1", "0", "1", "0", "-2.0D0", "-2.0D0", "-2.0D0", "-0.0D0", "-0.0D0",
      "-0.0D0", "1.0D0", "1.0D0", "1.0D0", "1.0D0", "3.0D0", "0.0D0", "2.0D0", "1.0D0",
      "0.0D0", "0.0D0", "0.0D0", "0.0D0", "-2.0D0", "-0.0D0", "0.0D0", "0.0D0", "1.0D0"};
  EXPECT_EQ(expect_rev, rev);
}

TEST(IgesWriter126, CommonWeightIsWrittenAsPolynomial) {
  // Rational 2D curve, all weights 2: written with PROP3 = 1, weights 1 and
  // the points divided by 2; z is 0.
  double cv[9] = {2, 4, 2, 6, 8, 2, 10, 0, 2};
  double knot[4] = {0, 0, 1, 1};
  AF_NURB n;
  AF_InitNurb(2, 1, 3, 3, cv, knot, &n);
  const std::vector<std::string> t = WriteCurve(n, 0, 0);
  // 7 header values, 6 knots, 3 weights, 9 coordinates, 2 range ends and 3 normal components make
  // 30, so weights start at token 13 and points at 16.
  ASSERT_EQ(30u, t.size());
  EXPECT_EQ("1", t[5]);
  for (int i = 13; i < 16; i++) EXPECT_EQ("1.0D0", t[i]);
  const double pts[9] = {1, 2, 0, 3, 4, 0, 5, 0, 0};
  for (int i = 0; i < 9; i++) EXPECT_EQ(pts[i], Real(t[16 + i])) << i;
  // One differing weight: each weight written and points dehomogenised.
  cv[5] = 4;
  // The second control point is now (6, 8) with weight 4, so the file must show 6 / 4 = 1.5 and 8
  // / 4 = 2.
  const std::vector<std::string> u = WriteCurve(n, 0, 0);
  EXPECT_EQ("0", u[5]);
  EXPECT_EQ(4.0, Real(u[14]));
  EXPECT_EQ(1.5, Real(u[19]));
  EXPECT_EQ(2.0, Real(u[20]));
}

TEST(IgesWriter128, SurfaceParametersInWrittenOrder) {
  // 3 x 2 bilinear-by-quadratic net, non-rational; u has 3 cvs.
  double cv[18];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) {
      double *p = cv + (i * 2 + j) * 3;
      // z = 10 i + j gives each control point its own value, 21 for (2, 1), so a wrong order in
      // the file cannot go unnoticed.
      p[0] = i, p[1] = j, p[2] = 10 * i + j;
    }
  double ku[4] = {0, 0, 1, 1}, kv[2] = {0, 3};
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  s.dim = 3, s.order[0] = 3, s.order[1] = 2, s.cv_count[0] = 3, s.cv_count[1] = 2;
  s.knot[0] = ku, s.knot[1] = kv, s.cv = cv;
  for (int swap : {0, 1}) {
    Writer wr;
    ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    int reversed[2] = {0, swap}, closed[2] = {3, 0}, periodic[2] = {0, 0};
    EXPECT_EQ(1, AF_IGESW_WriteNurbSrf(&s, reversed, swap, closed, periodic, 20.0, &de, &wr.w));
    // The flag went in as 3 and must come back as 1: the writer reduces it to 0 or 1 in the
    // caller's own array.
    EXPECT_EQ(1, closed[0]);
    ASSERT_EQ(0, AF_IGESW_End(&wr.w));
    const std::vector<std::string> t = ParamTokens(Records(wr.Bytes()), 1);
    // 10 header values, 6 + 4 knots, 6 weights, 18 coordinates, 4 range values.
    ASSERT_EQ(48u, t.size()) << swap;
    const int n1 = swap ? 2 : 3;
    EXPECT_EQ(std::to_string(n1 - 1), t[1]);
    const int d1 = swap ? 1 : 0;
    // In the file the first written direction runs fastest, while in memory the second index does.
    // Unswapped, k = 3 gives i1 = 0, i2 = 1, point (0, 1). Swapped, v comes first and is reversed:
    // i1 = 1 becomes v index 0 and i2 = 1 is the u index, point (1, 0) with z = 10.
    for (int k = 0; k < 6; k++) {
      const int i1 = k % n1, i2 = k / n1;
      int idx[2];
      idx[d1] = (swap && d1 == 1) ? 1 - i1 : i1;
      idx[1 - d1] = i2;
      const double *p = cv + (idx[0] * 2 + idx[1]) * 3;
      const size_t at = 10 + 10 + 6 + 3 * (size_t)k;
      for (int c = 0; c < 3; c++) EXPECT_EQ(p[c], Real(t[at + c])) << swap << " cv " << k;
    }
    if (swap) {
      // Reversed v knots 0 and 3 are written as -3 -3 0 0. Tokens 44 and 45, after 10 + 10 + 6 +
      // 18 values, are the range of the first written direction, so they too belong to v.
      EXPECT_EQ(-3.0, Real(t[10]));  // v knots, reversed, come first
      EXPECT_EQ(-3.0, Real(t[44]));
      EXPECT_EQ(0.0, Real(t[45]));
    }
  }
}

TEST(IgesWriterColors, NearestNumberAndBack) {
  struct Case {
    float r, g, b;
    int number, rc;
  } cases[] = {
      {0.9f, 0.1f, 0.1f, 2, 0}, {0, 0, 0, 1, 0},       {1, 1, 1, 8, 0},
      {0.1f, 0.9f, 0.9f, 7, 0}, {2.0f, -1.0f, 0, 2, 1}, {0.5f, 0.5f, 0.5f, 1, 0},
  };
  // Components outside 0 to 1 are clamped and reported by a return of 1: (2, -1, 0) counts as pure
  // red, number 2. Mid grey is equally far from all eight colours, and the tie goes to number 1,
  // black.
  for (const Case &c : cases) {
    int n = -1;
    EXPECT_EQ(c.rc, AF_IGES_RGBToColorNumber(c.r, c.g, c.b, &n));
    EXPECT_EQ(c.number, n) << c.r << " " << c.g << " " << c.b;
  }
  float r, g, b;
  // A number past the table returns 2 and still fills in white, the sum of 3 checked below. The
  // call after it shows that single outputs may be null.
  EXPECT_EQ(2, AF_IGES_ColorNumberToRGB(9, &r, &g, &b));
  EXPECT_EQ(1.0f, r + g + b - 2.0f);
  EXPECT_EQ(1, AF_IGES_ColorNumberToRGB(0, &r, nullptr, nullptr));
  EXPECT_EQ(0, AF_IGES_ColorNumberToRGB(6, &r, &g, &b));
  EXPECT_EQ(1.0f, r);
  EXPECT_EQ(0.0f, g);
  EXPECT_EQ(1.0f, b);
}

TEST(IgesWriterFailures, WriteFailuresStickAndAreReturned) {
  FILE *full = fopen("/dev/full", "w+");
  if (!full) GTEST_SKIP() << "no /dev/full on this machine";
  // Without a buffer each write fails at once; otherwise the error could stay hidden until a later
  // flush.
  setvbuf(full, nullptr, _IONBF, 0);
  Writer wr;
  ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
  // The stream is exchanged only after Begin has succeeded. The old one is closed here because the
  // record loses track of it, and pOut has to change as well or it would still point to the closed
  // stream. The destructor closes the new one.
  fclose(wr.w.pTempFile);
  wr.w.pTempFile = full;
  wr.w.pOut = full;
  double cv[6] = {0, 0, 0, 1, 1, 1}, knot[2] = {0, 1};
  AF_NURB line;
  AF_InitNurb(3, 0, 2, 2, cv, knot, &line);
  AF_IGES_DE de;
  memset(&de, 0, sizeof de);
  // The parameter records fail, not the normal's last one alone.
  EXPECT_EQ(AF_UNABLE_TO_WRITE, AF_IGESW_Write126(&line, 0, 0, 0, 0, 0, 1.0, nullptr, &de, &wr.w));
  EXPECT_EQ(AF_UNABLE_TO_WRITE, AF_IGESW_Write126(&line, 0, 0, 0, 0, 0, 1.0, nullptr, &de, &wr.w));
  EXPECT_NE(0, AF_IGESW_End(&wr.w));
}

TEST(IgesWriterProperties, LinesPlanesAndClosedCurves) {
  struct Case {
    const char *name;
    int dim, is_rat, order;
    std::vector<double> cv, knot;
    int linear, planar, closed;
    double normal[3];  // up to sign; zero: any unit normal perpendicular to the line
    double max_coord;
  } cases[] = {
      {"line", 3, 0, 2, {1, 1, 1, 2, 3, 4}, {0, 1}, 1, 1, 0, {0, 0, 0}, 4},
      {"nearly straight cubic", 3, 0, 4, {0, 0, 0, 1, 1e-9, 0, 2, -1e-9, 0, 3, 0, 0}, {0, 0, 0, 1, 1, 1}, 1, 1, 0, {0, 0, 0}, 3},
      {"flat in z", 3, 0, 3, {0, 0, 2, 1, 5, 2, -7, 1, 2}, {0, 0, 1, 1}, 0, 1, 0, {0, 0, 1}, 7},
      {"tilted plane x = y", 3, 0, 3, {0, 0, 0, 1, 1, 3, 2, 2, -1}, {0, 0, 1, 1}, 0, 1, 0, {M_SQRT1_2, -M_SQRT1_2, 0}, 3},
      {"twisted", 3, 0, 4, {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, 0, 0, 0, {0, 0, 0}, 1},
      {"planar 2D", 2, 0, 2, {0, 0, -3, 1}, {0, 1}, 1, 1, 0, {0, 0, 1}, 3},
      {"closed square", 3, 0, 2, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 1, 2, 3}, 0, 1, 1, {0, 0, 1}, 1},
  };
  for (const Case &c : cases) {
    AF_NURB n;
    std::vector<double> cv = c.cv, knot = c.knot;
    // The control point count follows from the array length: 6 values of a 3D non-rational line
    // give 2 points. The vectors are local copies because the cases are const and the curve takes
    // writable pointers.
    AF_InitNurb(c.dim, c.is_rat, c.order, (int)cv.size() / (c.dim + c.is_rat), cv.data(), knot.data(), &n);
    int linear = -1, planar = -1, closed = -1, periodic = -1;
    double max_coord = -1, N[3];
    // The tolerance of 1e-6 is what makes the cubic with offsets of 1e-9 count as a line, and
    // therefore also as planar. Outputs start at -1, so one that is never set fails its check.
    ASSERT_EQ(0, AF_IGESW_GetNurbProperties(&n, 1e-6, &linear, &planar, &closed, &periodic, &max_coord, N)) << c.name;
    EXPECT_EQ(c.linear, linear) << c.name;
    EXPECT_EQ(c.planar, planar) << c.name;
    EXPECT_EQ(c.closed, closed) << c.name;
    EXPECT_EQ(0, periodic) << c.name;
    EXPECT_EQ(c.max_coord, max_coord) << c.name;
    if (c.normal[0] == 0 && c.normal[1] == 0 && c.normal[2] == 0) {
      if (c.planar) {
        // Perpendicular to the first-to-second cv direction.
        double D[3];
        for (int i = 0; i < 3; i++) D[i] = cv[(size_t)(c.dim + i)] - cv[(size_t)i];
        EXPECT_NEAR(0.0, AF_DotProduct(3, D, N), 1e-12) << c.name;
        EXPECT_NEAR(1.0, AF_VectorLength(3, N), 1e-12) << c.name;
      } else {
        // A curve that is not planar has no normal, and the function has to report that as the
        // zero vector.
        EXPECT_EQ(0.0, AF_VectorLength(3, N)) << c.name;
      }
    } else {
      EXPECT_NEAR(1.0, fabs(AF_DotProduct(3, c.normal, N)), 1e-9) << c.name;
    }
  }
}

TEST(IgesRoundTrip, CurvesAndSurfacesReadBackExactly) {
  // Values with 17 significant digits, rational and non-rational, 2D and
  // 3D: the reader must give back the same doubles.
  const double w = sqrt(0.5), third = 1.0 / 3.0;
  double ccv[] = {0.1, 0.2 + 0.1, 1.0, 1.0, third * w, M_PI * w, 2.0 * w, w, 5e-7, -3.25, 1e5, 1.0};
  double cknot[] = {0.0, 0.0, third, 1.0, 1.0};
  AF_NURB rational;
  AF_InitNurb(3, 1, 3, 3, ccv, cknot, &rational);
  rational.cv_count = 3;
  double k3[] = {0, 0, 0, 0.5, 1.0 / 7.0 + 1.0, 2, 2, 2};
  double c3[] = {0, 0, 0, 1, 2, 0.5, 3, 3, -1, 4, 1, 2, 6, -1, 0, M_E, 2, 1};
  AF_NURB cubic;
  AF_InitNurb(3, 0, 4, 6, c3, k3, &cubic);
  double k2[] = {0, 1};
  double c2[] = {0.5, 0.25, 0.125, 1.0 / 9.0};
  AF_NURB flat;
  AF_InitNurb(2, 0, 2, 2, c2, k2, &flat);
  double scv[2 * 3 * 4];
  for (int i = 0; i < 6; i++) {
    // Weights run from 1.0 to 1.5, so the surface cannot be reduced to a polynomial one, and each
    // coordinate is stored already multiplied by its weight.
    const double wt = 1.0 + i * 0.1;
    scv[4 * i + 0] = (i / 3) * wt / 3.0;
    scv[4 * i + 1] = (i % 3) * wt * M_PI;
    scv[4 * i + 2] = sin(i) * wt;
    scv[4 * i + 3] = wt;
  }
  double sku[] = {0, 1.0 / 3.0}, skv[] = {0, 0, 0.7, 0.7};
  AF_NURB_SRF srf;
  memset(&srf, 0, sizeof srf);
  srf.dim = 3, srf.is_rat = 1, srf.order[0] = 2, srf.order[1] = 3;
  srf.cv_count[0] = 2, srf.cv_count[1] = 3, srf.knot[0] = sku, srf.knot[1] = skv, srf.cv = scv;

  Writer wr(1);
  ASSERT_EQ(0, AF_IGESW_Begin(&wr.w));
  const AF_NURB *curves[3] = {&rational, &cubic, &flat};
  for (const AF_NURB *c : curves) {
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    // The file has three coordinates per point even for a 2D curve. The entity use set here marks
    // it as a parameter-space curve, and the read-back below expects dimension 2 again.
    if (c->dim == 2) de.status = AF_IGES_USE_PARAMETRIC << 8;
    ASSERT_GT(AF_IGESW_Write126(c, 0, 0, c->dim == 2, 0, 0, 1.0, nullptr, &de, &wr.w), 0);
  }
  AF_IGES_DE de;
  memset(&de, 0, sizeof de);
  int reversed[2] = {0, 0}, closed[2] = {0, 0}, periodic[2] = {0, 0};
  ASSERT_GT(AF_IGESW_WriteNurbSrf(&srf, reversed, 0, closed, periodic, 1.0, &de, &wr.w), 0);
  ASSERT_EQ(0, AF_IGESW_End(&wr.w));

  IgesReader r(wr.Bytes());
  ASSERT_EQ(0, r.rc);
  ASSERT_EQ(4, r.r.DE_count);
  // Directory entries come back in the order of writing: the three curves at index 0 to 2, then
  // the surface at 3.
  for (int k = 0; k < 3; k++) {
    void *rec;
    ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[k], &rec)) << k;
    const AF_NURB *a = curves[k], *b = static_cast<const AF_IGES_ENTITY_126 *>(rec)->nurb;
    ASSERT_EQ(a->dim, b->dim) << k;
    ASSERT_EQ(a->is_rat, b->is_rat) << k;
    ASSERT_EQ(a->order, b->order) << k;
    ASSERT_EQ(a->cv_count, b->cv_count) << k;
    for (int i = 0; i < a->order + a->cv_count - 2; i++) EXPECT_EQ(a->knot[i], b->knot[i]) << k;
    const int stride = a->dim + a->is_rat;
    for (int i = 0; i < a->cv_count * stride; i++) {
      // A rational cv is written as x / w and read back as that times w:
      // the file's text reproduces x / w exactly, and the weight too.
      const double w = a->is_rat ? a->cv[(i / stride) * stride + a->dim] : 1.0;
      const double expect = (a->is_rat && i % stride != a->dim) ? (a->cv[i] / w) * w : a->cv[i];
      EXPECT_EQ(expect, b->cv[i]) << k << " cv value " << i;
    }
  }
  void *rec;
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[3], &rec));
  const AF_NURB_SRF *s = static_cast<const AF_IGES_ENTITY_128 *>(rec)->srf;
  ASSERT_EQ(1, s->is_rat);
  ASSERT_EQ(2, s->cv_count[0]);
  ASSERT_EQ(3, s->cv_count[1]);
  for (int i = 0; i < 2; i++) EXPECT_EQ(sku[i], s->knot[0][i]);
  for (int i = 0; i < 4; i++) EXPECT_EQ(skv[i], s->knot[1][i]);
  for (int i = 0; i < 24; i++) {
    const double w = scv[(i / 4) * 4 + 3];
    // Dividing by the weight and multiplying again may round to a neighbouring double, so the
    // expected value goes through the same two steps. The weight itself is written directly and
    // must match as it stands.
    EXPECT_EQ(i % 4 == 3 ? w : (scv[i] / w) * w, s->cv[i]) << i;
  }
}
