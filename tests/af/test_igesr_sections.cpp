// Tests of the IGES reader's file layer: record length, the start, global
// and directory sections, the tokenizer and the journal messages.
#include <math.h>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "iges_test_util.h"

namespace {

// Several tests below start from this one-entity file and damage or replace one part of it. With
// the default builder settings it comes to one S record, three G records, two D records, then P
// and T, and some byte offsets below rely on that.
IgesBuilder OneLine() {
  IgesBuilder b;
  b.Add(EntityOf(110, "0.0,0.0,0.0,1.0,2.0,3.0;"));
  return b;
}

// Reads the built file with a temporary journal and returns the journal text, the reader's result
// going to rc. The copy is a plain struct copy taken while the reader is alive, so callers look
// only at its scalar fields afterwards and never follow its pointers.
std::string Journal(const IgesBuilder &b, int *rc, AF_IGESR_FILE *copy = nullptr) {
  FILE *j = tmpfile();
  std::string text;
  {
    // The inner scope ends the reader's life before the journal is closed, so the reader never
    // holds a closed stream.
    IgesReader r(b.Text(), j);
    *rc = r.rc;
    if (copy) *copy = r.r;
    text = ReadAll(j);
  }
  fclose(j);
  return text;
}

}  // namespace

// The record length counts the line end along with the 80 columns: 80 + 2 = 82 for CR LF and 80 +
// 1 = 81 for a lone LF or CR. Without line ends the call fails and reports 0.
TEST(IgesRecordLength, FoundFromTheLineEnds) {
  struct Case {
    const char *name;
    std::string line_end;
    int rc;
    int length;
  } cases[] = {
      {"CR LF", "\r\n", 0, 82},
      {"LF", "\n", 0, 81},
      {"CR", "\r", 0, 81},
      {"no line ends", "", AF_UNEXPECTED_VALUE, 0},
  };
  for (const Case &c : cases) {
    IgesBuilder b = OneLine();
    b.line_end = c.line_end;
    FILE *f = OpenBytes(b.Text());
    // Starting from -1 shows that the failing case really writes 0 instead of leaving the variable
    // alone.
    int length = -1;
    EXPECT_EQ(c.rc, AF_IGESR_GetRecordLength(f, &length)) << c.name;
    EXPECT_EQ(c.length, length) << c.name;
    EXPECT_EQ(0L, ftell(f)) << c.name << ": the position is kept";
    fclose(f);
  }
}

// Each case damages one thing in a good file. The offsets assume the builder's default one-byte
// line end, so record n (from 0) starts at byte 81 * n and its section letter sits at 81 * n + 72.
TEST(IgesRecordLength, RefusesControlBytesShortFilesAndBadOrder) {
  const std::string good = OneLine().Text();
  std::string tab = good;
  // Byte 100 is index 19 of the second record (100 - 81), inside the data columns, so only the
  // control character can be the cause of the refusal.
  tab[100] = '\t';
  std::string section_order = good;
  // The first G record follows a D record: out of order.
  section_order[81 + 72] = 'D';
  // A file may open with S, or with G when there is no start section (see
  // FileWithoutStartSectionOpens), but not with P.
  std::string first = good;
  first[72] = 'P';
  struct Case {
    const char *name;
    std::string bytes;
    int rc;
  } cases[] = {
      {"tab", tab, AF_NOT_ASCII_FILE},
      {"short", good.substr(0, 419), AF_UNABLE_TO_READ},
      {"first letter", first, AF_UNEXPECTED_VALUE},
      {"order", section_order, AF_UNEXPECTED_VALUE},
  };
  // Only the return code is checked here; the length left behind after these failures is not part
  // of what the test fixes.
  for (const Case &c : cases) {
    FILE *f = OpenBytes(c.bytes);
    int length = -1;
    EXPECT_EQ(c.rc, AF_IGESR_GetRecordLength(f, &length)) << c.name;
    fclose(f);
  }
}

TEST(IgesBegin, ReadsGlobalFieldsAndDirectory) {
  IgesBuilder b = OneLine();
  // The two-byte line end makes a record 82 bytes, so an offset computed with the default 81 would
  // show up in the P_offset check at the end.
  b.line_end = "\r\n";
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  EXPECT_EQ(82, r.r.record_length);
  // Only the first ten characters are compared, so whatever follows the text in the stored line
  // does not matter.
  EXPECT_STREQ("Test file.", std::string(r.r.start_line[0]).substr(0, 10).c_str());
  // One start line was written, so the next slot must be an empty string.
  EXPECT_EQ(0, r.r.start_line[1][0]);
  EXPECT_STREQ("test", r.r.sender_product_id);
  EXPECT_STREQ("test.igs", r.r.sender_file_name);
  EXPECT_EQ(2, r.r.unit_flag);
  EXPECT_STREQ("MM", r.r.unit_name);
  EXPECT_EQ(0.001, r.r.min_resolution);
  EXPECT_EQ(100.0, r.r.max_coordinate);
  EXPECT_EQ(11, r.r.iges_version);
  const int date[6] = {1997, 3, 18, 14, 25, 1};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(date[i], r.r.file_date[i]);
    EXPECT_EQ(date[i], r.r.model_date[i]);
  }
  ASSERT_EQ(1, r.r.DE_count);
  const AF_IGES_DE &de = r.r.DE_table[0];
  EXPECT_EQ(110, de.type);
  EXPECT_EQ(1, de.pdata);
  EXPECT_EQ(1, de.sequence_number);
  EXPECT_EQ(1, de.param_line_count);
  // Every record before the first P record: S, G and the two D records.
  const std::vector<std::string> recs = b.Records();
  // Counts whole records up to the first P. Here that is 1 + 3 + 2 = 6, so the expected byte
  // offset is 6 * 82 = 492, line ends included.
  long before_p = 0;
  while (recs[before_p][72] != 'P') before_p++;
  EXPECT_EQ(before_p * 82, r.r.P_offset);
}

TEST(IgesBegin, FileWithoutStartSectionOpens) {
  IgesBuilder b = OneLine();
  // With no S record the file begins with its G records. That is accepted, and the first start
  // line is then empty.
  b.start.clear();
  IgesReader r(b.Text());
  EXPECT_EQ(0, r.rc);
  EXPECT_EQ(0, r.r.start_line[0][0]);
  EXPECT_EQ(1, r.r.DE_count);
}

// Forty lines are written and reading still succeeds; index 31 is the thirty-second and last line
// looked at. The blank after "31" in the comparison makes sure the number ends there.
TEST(IgesBegin, KeepsThirtyTwoStartLines) {
  IgesBuilder b = OneLine();
  b.start.clear();
  for (int i = 0; i < 40; i++) b.start.push_back("line " + std::to_string(i));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  EXPECT_EQ(0, strncmp("line 31 ", r.r.start_line[31], 8));
}

TEST(IgesGlobal, DelimitersFromTheFile) {
  IgesBuilder b;
  // The two delimiter definitions are themselves followed by commas; from the third field on, '/'
  // separates and '#' ends the section. The thirteen-character dates have two-digit years: 05
  // becomes 2005 and 97 becomes 1997.
  b.global = "1H/,1H#,4Hname/8Hfile.igs/1Hs/1Hp/32/38/6/308/15/1Hr/2.5/1/2HIN/1/0.01/"
             "13H050318.142501/0.001/10.0/1Ha/1Ho/11/0/13H970318.142501#";
  b.Add(EntityOf(116, "1.0/2.0/3.0#"));
  // The builder writes the entity type ahead of the parameters, and its separator has to match the
  // one declared in the global section, giving "116/1.0/2.0/3.0#".
  b.type_delimiter = "/";
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  EXPECT_EQ('/', r.r.param_delimiter);
  EXPECT_EQ('#', r.r.record_delimiter);
  EXPECT_STREQ("name", r.r.sender_product_id);
  EXPECT_EQ(2.5, r.r.model_scale);
  EXPECT_EQ(2005, r.r.file_date[0]);
  EXPECT_EQ(1997, r.r.model_date[0]);
  // Parameters of the entity use the same delimiters.
  ASSERT_EQ(0, r.SeekParams(1));
  double xyz[3];
  EXPECT_EQ(0, AF_IGESR_ReadReals(&r.r, 0, 3, xyz));
  EXPECT_EQ(3.0, xyz[2]);
  // Reading the third value stops on the '#' without consuming it, which is how a caller can tell
  // that the record has ended.
  EXPECT_EQ(1, AF_IGESR_AtRecordDelimiter(&r.r));
}

// Syntax errors in the global section fail the whole read, unlike bad values, which fall back with
// a warning. The date cases each break one rule: a '1' where the point belongs, a length of 14
// when only 13 or 15 will do, and month 13. The long counts check that a number too big for an
// int, or a string longer than the file, is refused and not wrapped or read past the end.
TEST(IgesGlobal, MalformedOpeningsAreRefused) {
  struct Case {
    const char *name;
    std::string global;
    int rc;
  } cases[] = {
      {"two-character delimiter", "2H//,1H;;", AF_UNEXPECTED_VALUE},
      {"control character first", "\x7f;", AF_UNEXPECTED_VALUE},
      {"four-digit year without its point", "1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,15H199703181142501;",
       AF_UNEXPECTED_VALUE},
      {"fourteen-character date", "1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,14H1997318.142501;",
       AF_UNEXPECTED_VALUE},
      {"month 13", "1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,13H971318.142501;",
       AF_UNEXPECTED_VALUE},
      {"letter in a number", "1H,,1H;,,,,,3x,38;", AF_UNEXPECTED_VALUE},
      {"overlong integer", "1H,,1H;,,,,,99999999999,38;", AF_UNEXPECTED_VALUE},
      {"Hollerith past the end of the file", "1H,,1H;,999999999Hx;", AF_UNEXPECTED_VALUE},
      {"Hollerith length overflow", "1H,,1H;,99999999999999999999Hx;", AF_UNEXPECTED_VALUE},
  };
  for (const Case &c : cases) {
    IgesBuilder b = OneLine();
    b.global = c.global;
    IgesReader r(b.Text());
    EXPECT_EQ(c.rc, r.rc) << c.name;
    // A refused file leaves no directory behind, neither a table nor a count.
    EXPECT_EQ(nullptr, r.r.DE_table) << c.name;
    EXPECT_EQ(0, r.r.DE_count) << c.name;
  }
}

TEST(IgesGlobal, EmptySectionKeepsDefaultsWithOneWarning) {
  IgesBuilder b = OneLine();
  // The section holds nothing but its record delimiter, so every value checked below, the comma
  // delimiter included, is a default.
  b.global = ";";
  int rc;
  AF_IGESR_FILE r;
  const std::string j = Journal(b, &rc, &r);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(1.0, r.model_scale);
  EXPECT_EQ(1, r.unit_flag);
  EXPECT_EQ(1, r.iges_version);
  EXPECT_EQ(32, r.integer_bits);
  EXPECT_EQ(',', r.param_delimiter);
  EXPECT_EQ(
      "WARNING line 2  column 0: G section incomplete. Using default values for missing "
      "entries.\n",
      j);
}

// Every case spoils one field of an otherwise complete section. The read must still succeed, write
// one journal line, and replace the bad value by its default. The last case, with an empty
// warning, has unit flag 11, which is kept without comment.
TEST(IgesGlobal, BadValuesFallBackWithTheirWarnings) {
  struct Case {
    std::string field_text;  // fields 7 to 25 of the global section
    std::string warning;
  } cases[] = {
      {"0,38,6,308,15,,1.0,1,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read integer bit count = 0. Expecting positive value; will use 32."},
      {"32,-1,6,308,15,,1.0,1,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read max float exponent = -1. Expecting positive value; will use 38."},
      {"32,38,0,308,15,,1.0,1,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read float significant digits = 0. Expecting positive value; will use 6."},
      {"32,38,6,0,15,,1.0,1,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read max double exponent = 0. Expecting positive value; will use 308."},
      {"32,38,6,308,0,,1.0,1,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read double significant digits = 0. Expecting positive value; will use 15."},
      {"32,38,6,308,15,,-1.5,1,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read model space scale = -1.5. Expected a positive value; will use 1.0."},
      {"32,38,6,308,15,,1.0,12,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read unit flag = 12. Expected a value from 1 to 10; will use 1 (inches)"},
      {"32,38,6,308,15,,1.0,0,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;",
       "G section read unit flag = 0. Expected a value from 1 to 10; will use 1 (inches)"},
      {"32,38,6,308,15,,1.0,1,,1,0.0,,0.0,0.0,,,0,0,13H970318.142501;",
       "G section read IGES specificaton = 0. Expected a positive value; will use 1."},
      {"32,38,6,308,15,,1.0,1,,1,0.0,,0.0,0.0,,,1,-3,13H970318.142501;",
       "G section read drafting standard = -3. Expected a nonnegative value; will use 0."},
      {"32,38,6,308,15,,1.0,11,,1,0.0,,0.0,0.0,,,1,0,13H970318.142501;", ""},
  };
  for (const Case &c : cases) {
    IgesBuilder b = OneLine();
    // The prefix fills fields 1 to 6: the first of the five commas closes field 2, and the other
    // four close the empty fields 3 to 6. The case text therefore starts exactly at field 7.
    b.global = "1H,,1H;,,,,," + c.field_text;
    int rc;
    AF_IGESR_FILE r;
    const std::string j = Journal(b, &rc, &r);
    EXPECT_EQ(0, rc) << c.field_text;
    if (c.warning.empty()) {
      EXPECT_EQ("", j);
      EXPECT_EQ(11, r.unit_flag);
    } else {
      // The leading ": " skips the position prefix, and the newline pins the end of the message,
      // so a longer text would not match.
      EXPECT_NE(std::string::npos, j.find(": " + c.warning + "\n")) << j;
      EXPECT_EQ(1, std::count(j.begin(), j.end(), '\n')) << j;
    }
    // These hold for all cases: a bad bit count of 0 or a scale of -1.5 must not survive into the
    // result.
    EXPECT_EQ(32, r.integer_bits);
    EXPECT_EQ(1.0, r.model_scale);
    EXPECT_TRUE(r.unit_flag == 1 || r.unit_flag == 11);
  }
}

// Ending the section early is no error: the remaining fields keep their defaults and the directory
// is still read. What matters is where the record delimiter stands. "32;" ends right after a value
// and names no field, while "32,;" has a comma announcing another field, so the missing max float
// exponent is journalled first.
TEST(IgesGlobal, MissingFieldsEndTheSection) {
  struct Case {
    std::string global;
    std::string missing;  // empty: the section ends silently
  } cases[] = {
      {"1H,,1H;,4Hname;", "G section missing sender's product ID."},
      {"1H,,1H;,4Hname,;", "G section missing file name."},
      {"1H,,1H;,,,,,32;", ""},
      {"1H,,1H;,,,,,32,;", "G section missing max float exponent. Skipping to D section."},
      {"1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,;",
       "G section missing file creation date. Skipping to D section."},
      {"1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,13H970318.142501,0.0,0.0,,,1,0,;",
       "G section missing model last modified date."},
  };
  for (const Case &c : cases) {
    IgesBuilder b = OneLine();
    b.global = c.global;
    int rc;
    AF_IGESR_FILE r;
    const std::string j = Journal(b, &rc, &r);
    EXPECT_EQ(0, rc) << c.global;
    std::string expect;
    if (!c.missing.empty()) expect += c.missing + "\n";
    expect += "G section incomplete. Using default values for missing entries.\n";
    std::string got;
    // Strips the position prefix from each journal line, keeping the text after ": " up to and
    // including the newline. It relies on every line having that separator; the length end + 1 -
    // colon - 2 counts the newline in.
    for (size_t pos = 0; pos < j.size();) {
      const size_t colon = j.find(": ", pos), end = j.find('\n', pos);
      got += j.substr(colon + 2, end + 1 - colon - 2);
      pos = end + 1;
    }
    EXPECT_EQ(expect, got) << c.global;
    EXPECT_EQ(1, r.DE_count);
  }
}

// A 13-character date has a two-digit year and a 15-character one has all four digits; both forms
// must give the same full year.
TEST(IgesGlobal, DatesOfBothIgesForms) {
  struct Case {
    const char *date;
    int year;
  } cases[] = {
      {"13H970318.142501", 1997}, {"13H050318.142501", 2005}, {"15H19970318.142501", 1997},
      {"15H20120128.235219", 2012},
  };
  for (const Case &c : cases) {
    IgesBuilder b = OneLine();
    b.global = std::string("1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,") + c.date + ";";
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc) << c.date;
    EXPECT_EQ(c.year, r.r.file_date[0]) << c.date;
    const int rest[5] = {3, 18, 14, 25, 1};
    // The 2012 date has a different month, day and time from the others, so only its year is
    // compared.
    if (c.year == 2012) continue;
    for (int i = 0; i < 5; i++) EXPECT_EQ(rest[i], r.r.file_date[i + 1]) << c.date;
  }
}

TEST(IgesGlobal, EmptyDatesTakeTheirDefaults) {
  IgesBuilder b = OneLine();
  // Fields 18 and 25 are present but empty. The comma after field 25 matters: without it the
  // section would end at that field, and the date would be journalled as missing, as in
  // MissingFieldsEndTheSection.
  b.global = "1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,,0.0,0.0,,,1,0,,;";
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  const int d1960[6] = {1960, 1, 1, 0, 0, 0};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(d1960[i], r.r.file_date[i]);
    EXPECT_EQ(d1960[i], r.r.model_date[i]);
  }
}

TEST(IgesGlobal, RealsWithDExponents) {
  // All four spellings denote 0.001, for example .1D-2 = 0.1 * 0.01. The C library does not take D
  // as a decimal exponent, so the reader has to handle it. The comparison is exact, so a result
  // off in the last bit would fail.
  for (const char *scale : {"1.0D-3", "1.0E-3", ".1D-2", "+1.0D-3"}) {
    IgesBuilder b = OneLine();
    b.global = std::string("1H,,1H;,,,,,32,38,6,308,15,,") + scale + ";";
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc) << scale;
    EXPECT_EQ(0.001, r.r.model_scale) << scale;
  }
}

TEST(IgesDirectory, SequenceNumbersMustRunWithoutGaps) {
  IgesBuilder b = OneLine();
  b.Add(b.entities[0]);
  std::vector<std::string> recs = b.Records();
  // Records: S 1, G 3, then D 1..4; renumber the second entry 5 and 6.
  recs[6] = IgesRecord(recs[6].substr(0, 72), 'D', 5);
  // The second pair stays consistent in itself, an odd number followed by the next even one. Only
  // the jump from 2 to 5 is wrong.
  recs[7] = IgesRecord(recs[7].substr(0, 72), 'D', 6);
  std::string text;
  for (const std::string &s : recs) text += s + "\n";
  IgesReader r(text);
  EXPECT_EQ(AF_UNEXPECTED_VALUE, r.rc);
  EXPECT_EQ(nullptr, r.r.DE_table);
}

// Single characters are overwritten in a good file. Index 0 and 1 are the two D records and index
// 2 is the P record, whose columns 65 to 72 point back to the directory entry. That pointer is 1
// in the good file; the cases make it even, put a letter in it, or put a digit ahead of the
// blanks.
TEST(IgesDirectory, MalformedEntriesAreRefused) {
  struct Case {
    const char *name;
    int record;  // index from the first D record
    int column;  // 0-based
    std::string text;
    int rc;
  } cases[] = {
      {"types of the two lines differ", 1, 7, "2", AF_UNEXPECTED_VALUE},
      {"odd entry cut short by P", 1, 72, "P", AF_UNEXPECTED_VALUE},
      {"P pointer even", 2, 71, "2", AF_UNEXPECTED_VALUE},
      {"P pointer column 65", 2, 64, "X", AF_UNEXPECTED_VALUE},
      {"P pointer with a gap", 2, 66, "1", AF_UNEXPECTED_VALUE},
      {"T directly after D", 2, 72, "T", AF_UNEXPECTED_VALUE},
  };
  for (const Case &c : cases) {
    std::vector<std::string> recs = OneLine().Records();
    size_t d = 0;
    while (recs[d][72] != 'D') d++;
    // The replacement has the length of what it replaces, so the record keeps its columns and only
    // the intended character changes.
    recs[d + c.record].replace(c.column, c.text.size(), c.text);
    std::string text;
    for (const std::string &s : recs) text += s + "\n";
    IgesReader r(text);
    EXPECT_EQ(c.rc, r.rc) << c.name;
  }
}

TEST(IgesDirectory, FieldsAndStatusDigits) {
  IgesBuilder b;
  IgesEntity e;
  e.type = 126;
  e.params = "1,1,0,0,1,0,0.0,0.0,1.0,1.0,1.0,1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0;";
  e.form = 3;
  e.level = 7;
  e.color = 2;
  e.xform = 0;
  e.status[0] = 1;
  e.status[1] = 2;
  e.status[2] = 5;
  e.status[3] = 1;
  // Eight characters fill the label field completely; the inner blanks must survive.
  e.label = "CURVE  1";
  e.subscript = 42;
  b.Add(e);
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  const AF_IGES_DE &de = r.r.DE_table[0];
  EXPECT_EQ(3, de.form);
  EXPECT_EQ(7, de.level);
  EXPECT_EQ(2, de.color);
  // The four status numbers are packed one hexadecimal digit each, the first in the highest place:
  // 1, 2, 5, 1 give 0x1521.
  EXPECT_EQ(0x1521, de.status);
  EXPECT_STREQ("CURVE  1", de.label);
  EXPECT_EQ(42, de.subscript);
  // "126," and the 68 characters of parameters make 72, more than the 64 data columns of one
  // record, so two records are needed.
  EXPECT_EQ(2, de.param_line_count);
}

// Arguments are the line, the 0-based first column and the width. Numbers are right-justified in
// their fields, so a blank last column means no value: columns 0 to 7 end in the blank after "12"
// and give 0, while columns 0 to 6 end in the 2 and give 12.
TEST(IgesDirectory, ParseFieldNeedsADigitInTheLastColumn) {
  const char *line = "     12 -5      7 ";
  EXPECT_EQ(0, AF_IGESR_ParseField(line, 0, 8));  // ends in a blank
  EXPECT_EQ(-5, AF_IGESR_ParseField(line, 7, 3));
  EXPECT_EQ(12, AF_IGESR_ParseField(line, 0, 7));
  EXPECT_EQ(7, AF_IGESR_ParseField(line, 10, 7));
}

TEST(IgesDirectory, GetDEChecksThePointer) {
  IgesReader r(OneLine().Text());
  ASSERT_EQ(0, r.rc);
  // With one entry the only valid pointer is 1. The others fail for different reasons: 2 is even,
  // 0 and -1 are below 1, and 3 is odd but past the end.
  for (int bad : {2, 0, 3, -1}) {
    MessageCapture cap;
    // Starts as a valid pointer, so the null check shows that a failed call clears the output.
    AF_IGES_DE *de = &r.r.DE_table[0];
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IGESR_GetDE(&r.r, bad, &de)) << bad;
    EXPECT_EQ(nullptr, de) << bad;
    EXPECT_EQ(1u, cap.errors());
    EXPECT_NE(0, AF_IGESR_BadDEPointer(&r.r, bad));
  }
  AF_IGES_DE *de = nullptr;
  EXPECT_EQ(0, AF_IGESR_GetDE(&r.r, 1, &de));
  EXPECT_EQ(&r.r.DE_table[0], de);
  EXPECT_EQ(0, AF_IGESR_BadDEPointer(&r.r, 1));
  // Pointer 3 passes the check for odd positive values and then fails the range check, since its
  // index (3 - 1) / 2 = 1 is not below the count of 1.
  MessageCapture cap;
  AF_IGESR_GetDE(&r.r, 3, &de);
  EXPECT_EQ("ILLEGAL INPUT: (!(i >= pIGESRfile->DE_count)) failed", cap.Last());
  // The percent sign of the condition is text, not a format directive.
  AF_IGESR_GetDE(&r.r, 2, &de);
  EXPECT_EQ("ILLEGAL INPUT: (!(!pIGESRfile || DE_Pointer < 1 || (DE_Pointer % 2) != 1)) failed",
            cap.Last());
}

TEST(IgesTokenizer, NumbersAndDelimiters) {
  IgesBuilder b;
  // Blanks around the values and an empty fourth field are deliberate: the reads below walk
  // through this text in order, and each depends on where the previous one stopped.
  b.Add(EntityOf(116, " -12 , 3.5D2,1.5d3,, 7 ;"));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  ASSERT_EQ(0, r.SeekParams(1));
  int i = 99;
  // The second argument tells whether the field may be empty: 0 demands a value, 1 lets an empty
  // field pass. A read stops at the delimiter behind the value, so the caller must skip it before
  // the next field.
  EXPECT_EQ(0, AF_IGESR_ReadInt(&r.r, 0, &i));
  EXPECT_EQ(-12, i);
  EXPECT_EQ(0, AF_IGESR_SkipParamDelimiter(&r.r));
  double v[2];
  EXPECT_EQ(0, AF_IGESR_ReadReals(&r.r, 0, 2, v));
  EXPECT_EQ(350.0, v[0]);
  EXPECT_EQ(1.5, v[1]);  // lower-case d ends the number
  EXPECT_EQ(0, AF_IGESR_SkipParamDelimiter(&r.r));
  i = 99;
  EXPECT_EQ(0, AF_IGESR_ReadInt(&r.r, 1, &i));  // empty field keeps the value
  EXPECT_EQ(99, i);
  // The optional read above did not move past the empty field, so the same field can be read again
  // as a required one. This time it fails and sets the value to 0.
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_ReadInt(&r.r, 0, &i));
  EXPECT_EQ(0, i);
  EXPECT_EQ(0, AF_IGESR_SkipParamDelimiter(&r.r));
  EXPECT_EQ(0, AF_IGESR_ReadInt(&r.r, 0, &i));
  EXPECT_EQ(7, i);
  // A result of 1 is no failure: it reports that the record ended before an optional value. The
  // same position is an error when the value is required, as checked two lines further on.
  EXPECT_EQ(1, AF_IGESR_ReadInt(&r.r, 1, &i));  // at the record delimiter
  EXPECT_EQ(1, AF_IGESR_ReadReal(&r.r, 1, v));
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_ReadReal(&r.r, 0, v));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IGESR_ReadInts(&r.r, 1, -1, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(count < 0)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IGESR_ReadReals(&r.r, 1, -1, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(dim < 0)) failed", cap.Last());
  // ReadChars refuses a negative count by its return code alone; the error total stays at the two
  // reported by the calls above.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IGESR_ReadChars(&r.r, -1, nullptr));
  EXPECT_EQ(2u, cap.errors());
}

// A number counts only if its delimiter stands in the same record. With 58 blanks, "12" takes
// columns 63 and 64 and leaves no room for the comma, so it is refused; with 57 it takes 62 and
// 63, and the comma fits in 64. Blanks may run on into the next record, so the last case still
// finds its 5.
TEST(IgesTokenizer, NumbersMustEndInsideTheirRecord) {
  // "116," takes columns 1-4 of the 64 data columns.
  struct Case {
    const char *name;
    std::string params;
    int rc;
    double value;
  } cases[] = {
      {"integer ending in the last column", std::string(58, ' ') + "12", AF_UNEXPECTED_VALUE, 0},
      {"integer ending before it", std::string(57, ' ') + "12,", 0, 12},
      {"integer across records", std::string(59, ' ') + "1", AF_UNEXPECTED_VALUE, 0},
      {"number in the next record", std::string(60, ' ') + "  5;", 0, 5},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(EntityOf(116, c.params));  // "116," comes first: 4 columns
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc) << c.name;
    ASSERT_EQ(0, r.SeekParams(1)) << c.name;
    int i = -1;
    EXPECT_EQ(c.rc, AF_IGESR_ReadInt(&r.r, 0, &i)) << c.name;
    if (!c.rc) {
      EXPECT_EQ(c.value, i) << c.name;
    }
  }
}

TEST(IgesTokenizer, HollerithStringsAcrossRecords) {
  IgesBuilder b;
  IgesEntity e;
  e.type = 308;
  const std::string name(100, 'n');
  // "308,0,100H" uses 10 of the 64 data columns, so 54 characters of the string stand in the first
  // record and 46 in the second. The reader must join them without the columns in between.
  e.params = "0,100H" + name + ",3Habc;";
  b.Add(e);
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  ASSERT_EQ(0, r.SeekParams(1));
  int depth;
  ASSERT_EQ(0, AF_IGESR_ReadInt(&r.r, 0, &depth));
  ASSERT_EQ(0, AF_IGESR_SkipParamDelimiter(&r.r));
  char buf[200];
  EXPECT_EQ(0, AF_IGESR_ReadHollerithField(&r.r, sizeof buf, buf));
  EXPECT_EQ(name, buf);
  char small[3];
  // No delimiter is skipped between the two string reads, unlike after ReadInt: ReadHollerithField
  // deals with the comma itself. A buffer of 3 has room for two characters and the terminator, so
  // "abc" is cut to "ab" and the result is 1.
  EXPECT_EQ(1, AF_IGESR_ReadHollerithField(&r.r, sizeof small, small));
  EXPECT_STREQ("ab", small);
}

// The key list is a sequence of codes ended by 0, tried in order until one tells two entries
// apart. The rows get directory pointers 1, 3, 5, 7 and 9, and the result holds such pointers, not
// table indices. For keys 1, 8, the type 110 rows come first: 3 and 9 with form 0, then 7 with
// form 1, followed by 1 and 5.
TEST(IgesSort, KeysInOrder) {
  IgesBuilder b;
  struct Row {
    int type, form, level, color;
    const char *label;
    int subscript, blank;
  } rows[] = {
      {126, 0, 2, 1, "B", 2, 1}, {110, 0, 1, 3, "A", 1, 0}, {126, 0, 1, 2, "A", 3, 0},
      {110, 1, 2, 2, "B", 1, 1}, {110, 0, 3, 1, "A", 2, 0},
  };
  for (const Row &w : rows) {
    IgesEntity e;
    e.type = w.type, e.form = w.form, e.level = w.level, e.color = w.color;
    e.label = w.label, e.subscript = w.subscript, e.status[0] = w.blank;
    e.params = "0;";
    b.Add(e);
  }
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  ASSERT_EQ(5, r.r.DE_count);
  struct Case {
    std::vector<int> keys;
    std::vector<int> order;  // directory pointers
  } cases[] = {
      {{1, 8, 0}, {3, 9, 7, 1, 5}},           // type, then form, then sequence
      {{7, 8, 0}, {3, 9, 5, 7, 1}},           // label, subscript, then sequence
      {{5, 2, 3, 8, 0}, {5, 3, 9, 1, 7}},     // blank, level, colour
      {{9, 3, 8, 0}, {1, 9, 5, 7, 3}},        // unknown key 9 is skipped
  };
  for (const Case &c : cases) {
    // Filled with -1, which is no directory pointer, so a slot the sort failed to write would be
    // noticed.
    std::vector<int> index(5, -1);
    EXPECT_EQ(0, AF_IGESR_SortEntities(&r.r, c.keys.data(), index.data()));
    EXPECT_EQ(c.order, index) << c.keys[0];
  }
  // An empty key list compares every pair equal.
  const int none[1] = {0};
  // The list holds only its end marker. Entries 0 and 1 differ in type, yet with no key to compare
  // the result is 0.
  AF_IGESR_SORT_CONTEXT ctx = {r.r.DE_table, none};
  EXPECT_EQ(0, AF_IGESR_CompareEntities(&ctx, 0, 1));
}
