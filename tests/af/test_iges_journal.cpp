// Tests of the IGES import journal reports: start and global sections and
// the directory lines with their cell texts.
#include <gtest/gtest.h>

#include "af_test_util.h"
#include "iges_test_util.h"

namespace {

// Sink for the report functions; context is the vector passed as their second argument. The line
// is copied, so its buffer may be reused after the call.
void Collect(void *context, const char *line) {
  static_cast<std::vector<std::string> *>(context)->push_back(line);
}

}  // namespace

TEST(IgesJournal, StartLinesUpToTheFirstEmptyOne) {
  IgesBuilder b;
  b.start = {"first", "second"};
  b.Add(EntityOf(116, "0,0,0;"));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  std::vector<std::string> lines;
  EXPECT_EQ(0, AF_IGESR_ReportStart(&r.r, &lines, Collect));
  ASSERT_EQ(2u, lines.size());
  // Lines keep their padding, the 72 text columns of an 80-column record, so text and width are
  // checked apart.
  EXPECT_EQ("second", lines[1].substr(0, 6));
  EXPECT_EQ(72u, lines[1].size());
  EXPECT_EQ(0, AF_IGESR_ReportStart(nullptr, &lines, Collect));
}

TEST(IgesJournal, GlobalReportOfAReadFile) {
  IgesBuilder b;
  // Each nH count must equal the length of the text after it, as in 8Hpart.igs, or the following
  // fields are misread. Field 4 is the sender's file name; the current name test.igs expected
  // below does not come from it.
  b.global = "1H,,1H;,4Hpart,8Hpart.igs,5HCAD 9,7Hpre 1.0,32,38,6,308,15,4Hrecv,-1.0,2,"
             "2HMM,4,0.5,13H970318.142501,0.001,1.0,3Hann,3Horg,8,3;";
  b.Add(EntityOf(116, "0,0,0;"));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  std::vector<std::string> lines;
  EXPECT_EQ(0, AF_IGESR_ReportGlobal(&r.r, &lines, Collect));
  const std::vector<std::string> expect = {
      "Software that created the model and wrote this IGES file.",
      "  Modeler:                CAD 9",
      "  Model Last Modified On: ",
      "  File Created On:        18 Mar 1997 14:25:01",
      "  IGES Preprocessor:      pre 1.0",
      "  IGES Specification:     5.0",
      "  Parameter delimeter = \",\" and record delimeter = \";\".",
      "Names.",
      "  Current File Name:      test.igs",
      "  Sender's File Name:     part.igs",
      "  Sender's Model Name:    part",
      "  Receiver's Model Name:  recv",
      "  Author:                 ann",
      "  Author's Organization   org",
      "Numeric precision of computer that created this file.",
      "  Integers have 32 bits.",
      "  Float Precision:  6 significant figures with exponents from -38 to 38.",
      "  Double Precision: 15 significant figures with exponents from -308 to 308.",
      "Model scale, tolerance and size.",
      "  1 real world millimeter = 1 model space unit.",
      "  Minimum discernable distance = 0.001 model space unit.",
      "  Approximate maximum coordinate = 1 model space unit.",
      "Drafting standard and line weights.",
      "  Drafting standard: ANSI",
      "  There are 4 line weights.  The heaviest line is 0.5 millimeters thick.",
  };
  // The scale of -1.0 is refused with a warning, so the default 1.0 stands;
  // the model date is missing (the section ends after field 24).
  EXPECT_EQ(expect, lines);
}

TEST(IgesJournal, NegativeScaleAndOneLineWeight) {
  // The record is filled by hand with no file behind it, so a scale of -1.0, which the reader
  // refuses, reaches the report and is printed as it stands.
  AF_IGESR_FILE f;
  memset(&f, 0, sizeof f);
  f.model_scale = -1.0;
  f.unit_flag = 3;
  f.line_weight_count = 1;
  f.max_line_width = 1.0;
  f.max_coordinate = 2.0;
  f.iges_version = 99;
  f.drafting_standard = -4;
  std::vector<std::string> lines;
  AF_IGESR_ReportGlobal(&f, &lines, Collect);
  // The fixed indexes below follow the 25-line order of the full report in the previous test, so
  // an added line would shift them.
  ASSERT_EQ(25u, lines.size());
  EXPECT_EQ("  IGES Specification:     Unknown", lines[5]);
  EXPECT_EQ("  1 real world user unit = -1 model space unit.", lines[19]);
  EXPECT_EQ("  Approximate maximum coordinate = 2 model space units.", lines[21]);
  EXPECT_EQ("  Drafting standard: None", lines[23]);
  EXPECT_EQ("  There is one line weight and it is 1 user unit thick.", lines[24]);
}

TEST(IgesJournal, DirectoryLinesAndHeaders) {
  AF_IGES_DE de;
  memset(&de, 0, sizeof de);
  de.type = 999;
  de.form = 1;
  de.sequence_number = 17;
  de.level = 3;
  de.color = 12;
  // Four codes packed four bits apart, from the low end: %b shows 2, %s 1, %u 5 and %h 7. 2 and 7
  // have no text and come out as a padded ?, while 1 gives Physically and 5 gives 2D Param.
  de.status = 2 | 1 << 4 | 5 << 8 | 7 << 12;
  strcpy(de.label, "AB");
  de.subscript = 4;
  // %% gives one percent sign; the unknown %q and the lone % at the end are copied as they stand.
  const char *fmt = "%n|%t|%f|%d|%v|%x|%l|%_|%b|%s|%u|%h|%c|%%|%q|%";
  char s[256];
  EXPECT_EQ(0, AF_IGESR_ReportDirectory(&de, fmt, s, sizeof s));
  EXPECT_STREQ(
      "Not Supp    |999|   1|   17|    3|   0|AB      |    4|?  |Physically |2D Param|?        "
      "|12     |%|%q|%",
      s);
  // A null entry gives the column titles, padded to the same widths as the values so that header
  // and rows line up.
  EXPECT_EQ(0, AF_IGESR_ReportDirectory(nullptr, fmt, s, sizeof s));
  EXPECT_STREQ(
      "Entity Name |Typ|Form|Dir E|Level|Xfrm|Label   |Subsc|Vis|Subordinate|Ent Use "
      "|Hierarchy|Color  |%|%q|%",
      s);
  de.type = 198;
  de.color = 6;
  EXPECT_EQ(0, AF_IGESR_ReportDirectory(&de, "%n %c", s, sizeof s));
  EXPECT_STREQ("Toridal Srf  Magenta", s);
  EXPECT_EQ(0, AF_IGESR_ReportDirectory(&de, "", s, sizeof s));
  EXPECT_STREQ("", s);
  // The capacity bounds the text.
  char small[8];
  // Eight bytes hold seven characters and the terminating zero; cutting the text is not an error,
  // so the code is still 0.
  EXPECT_EQ(0, AF_IGESR_ReportDirectory(&de, "%n", small, sizeof small));
  EXPECT_STREQ("Toridal", small);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IGESR_ReportDirectory(&de, nullptr, s, sizeof s));
  EXPECT_EQ("ILLEGAL INPUT: (!(!sFormat)) failed", cap.Last());
  EXPECT_EQ("AFI.cpp", BaseName(cap.messages()[0].file));
}

TEST(IgesJournal, CellTexts) {
  // -2 gives the column title, the same Vis as in the header line, while a value without a text
  // gives null.
  EXPECT_STREQ("Vis", AF_IGESR_StatusText(-2));
  EXPECT_EQ(nullptr, AF_IGESR_StatusText(2));
  EXPECT_STREQ("Phys & Log ", AF_IGESR_SubordinateText(3));
  EXPECT_STREQ("Con. Geo", AF_IGESR_EntityUseText(6));
  EXPECT_EQ(nullptr, AF_IGESR_EntityUseText(7));
  EXPECT_STREQ("Use Prop ", AF_IGESR_HierarchyText(2));
  EXPECT_STREQ("White  ", AF_IGESR_ColorText(8));
  EXPECT_EQ(nullptr, AF_IGESR_ColorText(-1));
  EXPECT_STREQ("Null        ", AF_IGESR_EntityTypeText(0));
  EXPECT_STREQ("B-rep Shell ", AF_IGESR_EntityTypeText(514));
  EXPECT_STREQ("Not Supp    ", AF_IGESR_EntityTypeText(101));
  char out[16];
  // Null becomes ?, and the last argument is the width to pad to: 0 adds no blanks, 4 adds three.
  AF_IGESR_FormatField(out, nullptr, 0);
  EXPECT_STREQ("?", out);
  AF_IGESR_FormatField(out, nullptr, 4);
  EXPECT_STREQ("?   ", out);
}
