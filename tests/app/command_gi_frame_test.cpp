// The frame of the geometry-interface set run as zt_main runs it: the
// registered keywords and their "am" twins, the action bracket's
// warnings, the console print's bound, the validity report, the prompts,
// the file dialogs, the document services, the help listing, the
// pick-two-and-apply routine and the small commands.
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "af/af.h"
#include "ag/ag_entry.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_mass.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"
#include "shell/help.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The nth face of a shell's ring.
AG_FACE *GiFaceOf(AG_OB *shell, int n) { return (AG_FACE *)ag_ob_get(shell, n); }

// Counts of the model's kernel objects by class.
int GiCountOfClass(int type) {
  int n = 0;
  for (ObjectHeader *h : ModelHeaders()) {
    AG_OB *ob = GetHeaderAgObject(h);
    // A header that gives no kernel object is passed over, so the count covers kernel objects of
    // the asked class and nothing else in the model.
    if (ob && ag_type(ob) == type) n++;
  }
  return n;
}

// The console lines from the first one holding text on.
std::string GiTextFrom(const CommandRun &run, const std::string &text) {
  const std::string all = run.Text();
  // When the text is missing the result is empty rather than the whole console, so a later search
  // in it fails instead of matching a line printed earlier.
  const size_t at = all.find(text);
  return at == std::string::npos ? std::string() : all.substr(at);
}

}  // namespace

// Fixture for the tests below. Most of them drive scripted commands through Run; where a service
// needs arguments or gives results that a command cannot pass, the test registers a small probe
// command and exchanges the values through file-level variables. Those variables outlive a test,
// so a test sets the ones it depends on before each run.
class GiFrameTest : public CommandTest {
 protected:
  void TearDown() override {
    // The delete-inputs mode is a setting of the process, not of the model, and one test here
    // changes it to 0 and 1. Putting 2 back keeps that choice from reaching the tests that run
    // afterwards.
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
  // Callers must go on with the returned pointer, not the one they passed in: the model may keep
  // another object than the one given, as with a shell of one face, which is kept as its face. The
  // object then belongs to the model and is not deleted by the test.
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  // The point of a world position in the Top viewport for a click.
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
};

// ---- Registration ----

TEST_F(GiFrameTest, EveryBuiltEntryAnswersToItsAmTwinAndToItsKeywordUnlessTheProgramHidesIt) {
  // Keywords that the program also registers for a command of its own. A new program command that
  // takes a keyword of this set has to be added here, or the branch for several records fails. A
  // keyword listed here that has just one record is checked like a plain one.
  static const char *const kHidden[] = {"help", "flte", "mesh", "split", "trim", "helix", "ellipse",
                                        "conic", "align", "flowline", "print", "enaked", "ebroken",
                                        "showpoints", "scale", "rev", "offset", "srfmerge", "divide"};
  int built = 0;
  for (const GiCommandEntry &e : g_GiCommandTable) {
    const std::string am = std::string("am") + e.keyword;
    const CommandRecord *twin = FindCommand(am.c_str());
    const CommandRecord *plain = FindCommand(e.keyword);
    // A table entry may still lack its handler. Then its twin must be absent, while the plain
    // keyword is not judged, because the program may own a command of that name.
    if (!e.handler) {
      EXPECT_EQ(twin, nullptr) << am << " is registered without a handler";
      continue;
    }
    built++;
    ASSERT_NE(twin, nullptr) << am;
    EXPECT_EQ(twin->handler, e.handler) << am;
    ASSERT_NE(plain, nullptr) << e.keyword;
    // Records of the same name, ignoring case: the program's own command
    // (registered later) is found first.
    int records = 0;
    // FindCommand gives one record only, so the list itself is walked to learn whether the name
    // was registered more than once.
    for (const CommandRecord *r = g_CommandList; r; r = r->next)
      if (CompareNoCase(r->name, e.keyword) == 0) records++;
    bool hidden = false;
    for (const char *h : kHidden) hidden |= strcmp(h, e.keyword) == 0;
    if (records > 1) {
      EXPECT_TRUE(hidden) << e.keyword << " is hidden by the program but not meant to be";
      // With two records the lookup has to reach the program's command, so its handler must differ
      // from the one in this table; the set's own handler then stays reachable through the twin
      // checked above.
      EXPECT_NE(plain->handler, e.handler) << e.keyword;
    } else {
      EXPECT_EQ(plain->handler, e.handler) << e.keyword;
    }
  }
  // Without this an empty table, or one with no handlers, would pass the loop without checking
  // anything.
  EXPECT_GT(built, 0);
  // "help" runs the program's Help, "amhelp" this set's listing.
  EXPECT_EQ(FindCommand("help")->handler, HelpCommand);
  EXPECT_EQ(FindCommand("amhelp")->handler, GI_HelpCommand);
  // The capitalised spelling finds the same record, as the lookup ignores case.
  EXPECT_EQ(FindCommand("Help")->handler, HelpCommand);
}

TEST_F(GiFrameTest, HelpRowsFollowTheCommandTableWithTheirTexts) {
  std::vector<std::string> names;
  // The help table has no separate length here; a row with a null name ends it.
  for (const GiHelpRow *r = GI_HelpTable; r->name; r++) names.push_back(r->name);
  // Equal sizes together with the search below rule out both a command without help and a help row
  // left over from a command that is gone.
  ASSERT_EQ(names.size(), (size_t)GI_COMMAND_COUNT);
  for (const GiCommandEntry &e : g_GiCommandTable) {
    const GiHelpRow *row = nullptr;
    for (const GiHelpRow *r = GI_HelpTable; r->name; r++)
      if (strcmp(r->name, e.keyword) == 0) row = r;
    ASSERT_NE(row, nullptr) << e.keyword;
    EXPECT_NE(row->description, nullptr);
    EXPECT_NE(row->category, nullptr);
  }
  // A missing row gives a question mark, which keeps it apart from a row whose description is
  // present but empty, as the one of rb is.
  auto desc = [](const char *name) {
    for (const GiHelpRow *r = GI_HelpTable; r->name; r++)
      if (strcmp(r->name, name) == 0) return std::string(r->description);
    return std::string("?");
  };
  EXPECT_EQ(desc("bu"), "Boolean union.");
  EXPECT_EQ(desc("help"), "Lists Geometry Interface functions.");
  EXPECT_EQ(desc("writehelp"), "Write the list of Geometry Interface functions to a text file.");
  EXPECT_EQ(desc("int"), "Intersect two objects.  This is NOT a boolean intersection.");
  EXPECT_EQ(desc("rb"), "");
}

// ---- Printing, the bracket and the delete-inputs policy ----

TEST_F(GiFrameTest, PrintfPrintsUpTo1022CharactersAndDropsLongerTexts) {
  // The two texts lie on either side of the limit: the first has exactly the greatest length that
  // is printed, the second is one character longer.
  const std::string fits(GI_PRINTF_MAX, 'a'), over(GI_PRINTF_MAX + 1, 'b');
  // The console keeps the head of a long line (its lines hold 255
  // characters).
  auto joined = [this]() {
    std::string s;
    for (const std::string &l : Lines()) s += l;
    return s;
  };
  EXPECT_EQ(GI_Printf("%s", fits.c_str()), 0);
  // Only the first 200 characters are looked for, since a console line cannot hold the whole text.
  EXPECT_NE(joined().find(fits.substr(0, 200)), std::string::npos);
  const std::string before = joined();
  EXPECT_EQ(GI_Printf("%s", over.c_str()), -1);
  // A text that is too long leaves no trace at all: it is not cut to the limit and printed in
  // part.
  EXPECT_EQ(joined(), before);
  EXPECT_EQ(GI_Printf(nullptr), -1);
}

TEST_F(GiFrameTest, EndActionWarnsOfTheErrorsTheRunAdded) {
  // The bracket reports what was added between its two calls. The two counters are raised by
  // different amounts, two math errors against one reported error, so counters that were swapped
  // in the warnings would fail the checks.
  GI_BeginAction();
  AF_CountMathError("DOMAIN", "sqrt");
  AF_CountMathError("DOMAIN", "log");
  AF_Error(__FILE__, __LINE__, "test report");
  GI_EndAction();
  std::string all;
  for (const std::string &l : Lines()) all += l + "\n";
  EXPECT_NE(all.find("\nWARNING: This action generated 2 floating point error signals.\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("\nWARNING: This action generated 1 math library error signals.\n"),
            std::string::npos)
      << all;
  // A quiet run warns of nothing.
  const size_t lines = Lines().size();
  // The errors raised above are still in the running totals. This bracket must take them as its
  // starting point and so print nothing.
  GI_BeginAction();
  GI_EndAction();
  EXPECT_EQ(Lines().size(), lines);
}

// ---- The validity report ----

TEST_F(GiFrameTest, ReportOfABadBoundaryNamesTheShellTheFaceAndTheBoundary) {
  // The box is never added to the model, so the test owns it and deletes it at the end.
  AG_OB *box = Box(0, 0, 0, 1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GI_CheckObjectData(box), 0);
  AG_FACE *third = GiFaceOf(box, 2);
  ASSERT_NE(third, nullptr);
  // A value that the kernel check refuses for a boundary. The fault sits at the bottom of the
  // tree, so the boundary, its face and the shell should each be reported, while the sibling faces
  // stay silent.
  third->ob->btype = 5;
  const size_t before = Lines().size();
  EXPECT_EQ(GI_CheckObjectData(box), -1);
  const std::vector<std::string> lines = Lines();
  std::string text;
  // Reading starts one line before the old end, because the report opens with a line break and its
  // first characters may be added to the line that was last.
  for (size_t i = before ? before - 1 : 0; i < lines.size(); i++) text += lines[i] + "\n";
  // One line is expected for each level, indented two blanks deeper each time, with the numbers
  // counted from 0: the third face is Face 2 and its outer loop is Boundary 0.
  const std::string expected = std::string("\nERROR IN AG_SHELL DATA: ") + ag_message(AG_ID_SHELL, 15) +
                               "\n  Face 2: " + ag_message(AG_ID_FACE, 2) + "\n    Boundary 0: " +
                               ag_message(AG_ID_BOUNDARY, 13) + "\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(text.find("Face 0"), std::string::npos);
  EXPECT_EQ(text.find("Face 1"), std::string::npos);
  EXPECT_EQ(text.find("Surface"), std::string::npos) << "the valid surface prints nothing";
  // The valid value goes back before the box is handed to the kernel for deletion.
  third->ob->btype = 0;
  ag_ob_delete(&box);
}

// ---- Prompts ----

namespace {
// Arguments and results of one GI_GetNumber call. The result starts at 99, which is neither the 0
// of a number taken nor the -2 of a cancel, so a probe that never ran cannot look like either.
struct GiNumberProbe {
  int32_t lowMode = 0, highMode = 0, integer = 0, defaultMode = 0;
  double low = 0, high = 0, value = 0;
  int32_t result = 99;
} s_GiNumber;
// GI_GetNumber reads typed input, which Run supplies to a running command. This command makes the
// call in that setting and leaves the outcome in s_GiNumber for the test.
int32_t GiNumberProbeCommand() {
  GiNumberProbe &p = s_GiNumber;
  p.result = GI_GetNumber("Count", p.lowMode, p.low, p.highMode, p.high, 0, p.integer, p.defaultMode,
                          &p.value);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, NumbersAreCheckedAgainstBoundsAndIntegers) {
  ASSERT_NE(AddCommand("GiNumberProbe", GiNumberProbeCommand), nullptr);
  struct Row {
    const char *name;
    GiNumberProbe setup;
    std::vector<std::string> typed;
    double stored;
    const char *console;  // a text the run prints, or null
  };
  // For the low bound mode 0 means none, 1 allows the bound itself and 2 excludes it; the high
  // bound uses 0 and 1 in the same way. A default mode of 1 offers the incoming value, shown in
  // angle brackets.
  auto probe = [](int32_t lm, double lo, int32_t hm, double hi, int32_t integer, int32_t dm, double v) {
    GiNumberProbe p;
    p.lowMode = lm, p.low = lo, p.highMode = hm, p.high = hi, p.integer = integer, p.defaultMode = dm;
    p.value = v;
    return p;
  };
  // The integer rows compare the typed value with its whole part, cut toward zero. 3.0000004 lies
  // 4e-7 past 3 and is stored as 3, and -2.0000004 as -2; 2.9999996 is just as near to 3, but its
  // whole part is 2, so it is refused and asked again. The inclusive row starts from 7 to show
  // that the typed 0 is really stored.
  const Row rows[] = {
      {"near integer up", probe(0, 0, 0, 0, 1, 0, 0), {"3.0000004"}, 3, nullptr},
      {"near integer down", probe(0, 0, 0, 0, 1, 0, 0), {"-2.0000004"}, -2, nullptr},
      {"not an integer", probe(0, 0, 0, 0, 1, 0, 0), {"2.9999996", "4"}, 4,
       "Number must be an integer. Please choose another number.\n"},
      {"strict lower", probe(2, 0, 0, 0, 0, 0, 0), {"0", "0.5"}, 0.5,
       "Number 0 is not valid.\nNumber must be greater than 0.\nPlease choose another number.\n"},
      {"inclusive lower", probe(1, 0, 0, 0, 0, 0, 7), {"0"}, 0, nullptr},
      {"inclusive upper", probe(0, 0, 1, 1, 0, 0, 0), {"2", "1"}, 1,
       "Number 2 is not valid.\nNumber must be less than or equal to 1.\nPlease choose another number\n."},
      {"default truncated", probe(0, 0, 0, 0, 1, 1, 7.9), {"3"}, 3, "Count <7>: 3"},
      {"default kept", probe(0, 0, 0, 0, 0, 1, 7.9), {"enter"}, 7.9, "Count <7.9>: "},
  };
  for (const Row &r : rows) {
    // The whole probe is replaced, which also sets the result back to 99 before each row.
    s_GiNumber = r.setup;
    std::vector<std::string> in = {"GiNumberProbe"};
    in.insert(in.end(), r.typed.begin(), r.typed.end());
    const CommandRun run = Run(in);
    EXPECT_EQ(s_GiNumber.result, 0) << r.name;
    // The comparison is exact on purpose: a nearly whole number must be stored as the whole
    // number, not merely close to it.
    EXPECT_EQ(s_GiNumber.value, r.stored) << r.name;
    if (r.console) {
      EXPECT_NE(run.Text().find(r.console), std::string::npos) << r.name << "\n" << run.Text();
    }
  }
  // Escape gives -2 and must leave the caller's value, here 1, as it was.
  s_GiNumber = probe(0, 0, 0, 0, 0, 0, 1);
  Run({"GiNumberProbe", "key Escape"});
  EXPECT_EQ(s_GiNumber.result, -2);
  EXPECT_EQ(s_GiNumber.value, 1);
}

namespace {
std::vector<const char *> s_GiWords;
int32_t s_GiWordIndex, s_GiWordResult, s_GiWordEnter;
// Runs the word prompt as a command for the same reason as the number probe, with the words and
// the Enter mode taken from the variables above.
int32_t GiWordProbeCommand() {
  s_GiWordResult = GI_ChooseWord("Direction", (int32_t)s_GiWords.size(), s_GiWords.data(), s_GiWordEnter,
                                 &s_GiWordIndex);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, WordsMatchWholeOrByAUniquePrefixIgnoringCase) {
  ASSERT_NE(AddCommand("GiWordProbe", GiWordProbeCommand), nullptr);
  struct Row {
    std::vector<const char *> words;
    int32_t enter;
    std::vector<std::string> typed;
    int32_t result, index;
    const char *console;
  };
  // Unknown words and prefixes that fit several words are asked again: x fits nothing, so v
  // decides, and a fits both Ab and Ac, so ac decides. Enter depends on its mode: with 1 the call
  // gives 0 and leaves the index alone, with -1 it gives 1 and stores -1.
  const Row rows[] = {
      {{"U", "V", "Both"}, 1, {"b"}, 0, 2, "Direction (U V Both): "},
      {{"U", "V", "Both"}, 1, {"BOTH"}, 0, 2, nullptr},
      {{"U", "V", "Both"}, 1, {"x", "v"}, 0, 1, nullptr},
      {{"Ab", "Ac"}, 1, {"a", "ac"}, 0, 1, "Ambiguous input - please uniquely identify an option.\n"},
      {{"U", "V"}, 1, {"enter"}, 0, 7, nullptr},
      {{"U", "V"}, -1, {"enter"}, 1, -1, nullptr},
  };
  for (const Row &r : rows) {
    s_GiWords = r.words;
    s_GiWordEnter = r.enter;
    // A value outside every word list here, so an index left untouched can be told from one that
    // was stored.
    s_GiWordIndex = 7;
    std::vector<std::string> in = {"GiWordProbe"};
    in.insert(in.end(), r.typed.begin(), r.typed.end());
    const CommandRun run = Run(in);
    EXPECT_EQ(s_GiWordResult, r.result) << r.typed[0];
    EXPECT_EQ(s_GiWordIndex, r.index) << r.typed[0];
    if (r.console) {
      EXPECT_NE(run.Text().find(r.console), std::string::npos) << run.Text();
    }
  }
  int32_t index = 3;
  // With no words there is nothing to ask, so the call gives the cancel code at once. That is why
  // it can be made outside a command and without a script.
  EXPECT_EQ(GI_ChooseWord("x", 0, nullptr, 1, &index), -2);
  EXPECT_EQ(index, 3);
}

namespace {
int32_t s_GiYesNo, s_GiYesNoResult, s_GiYesNoMode;
int32_t GiYesNoProbeCommand() {
  s_GiYesNoResult = GI_AskYesNo("Go on?", s_GiYesNoMode, &s_GiYesNo);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, YesNoQuestionsCancelLeavingTheAnswer) {
  ASSERT_NE(AddCommand("GiYesNoProbe", GiYesNoProbeCommand), nullptr);
  struct Row {
    int32_t mode, answer;
    const char *reply;
    int32_t result, stored;
  };
  // In mode 1 a reply that names no button keeps the incoming answer, so 0 stays 0 and 1 stays 1;
  // in mode 0 the same reply gives yes even when the answer came in as 0. In mode -1 the question
  // can be cancelled, which gives -2 and keeps the answer.
  const Row rows[] = {
      {-1, 1, "cancel", -2, 1}, {-1, 0, "yes", 0, 1},   {1, 0, "whatever", 0, 0},
      {1, 1, "whatever", 0, 1}, {0, 0, "whatever", 0, 1}, {1, 1, "no", 0, 0},
  };
  for (const Row &r : rows) {
    s_GiYesNoMode = r.mode;
    s_GiYesNo = r.answer;
    Run({"GiYesNoProbe", std::string("answer ") + r.reply});
    EXPECT_EQ(s_GiYesNoResult, r.result) << r.mode << " " << r.reply;
    EXPECT_EQ(s_GiYesNo, r.stored) << r.mode << " " << r.reply;
  }
}

namespace {
double s_GiDirection[3];
int32_t s_GiDirectionResult;
// Asks for a direction from the base point (1, 1, 0), so that the test can type the base point
// itself as well as another point.
int32_t GiDirectionProbeCommand() {
  const double base[3] = {1, 1, 0};
  s_GiDirectionResult = GI_GetDirection(0, base, 0, 0, s_GiDirection);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, DirectionsAreUnitAndTheBasePointIsAskedAgain) {
  ASSERT_NE(AddCommand("GiDirectionProbe", GiDirectionProbeCommand), nullptr);
  // The first point equals the base and gives no direction. The second lies (3, 4, 0) from it, at
  // distance 5, so the unit vector is (0.6, 0.8, 0).
  const CommandRun run = Run({"GiDirectionProbe", "1,1,0", "4,5,0"});
  EXPECT_EQ(s_GiDirectionResult, 0);
  EXPECT_NEAR(s_GiDirection[0], 0.6, 1e-12);
  EXPECT_NEAR(s_GiDirection[1], 0.8, 1e-12);
  EXPECT_NEAR(s_GiDirection[2], 0.0, 1e-12);
  // Two lines that begin with the prompt's text show that the first point was refused and asked
  // again instead of ending the command.
  int prompts = 0;
  for (const std::string &l : run.console) prompts += l.compare(0, 9, "Direction") == 0;
  EXPECT_EQ(prompts, 2) << run.Text();
  double dir[3] = {0, 0, 0};
  EXPECT_EQ(GI_GetDirection(0, nullptr, 0, 1, dir), -1) << "zero input direction";
  EXPECT_EQ(GI_GetDirection(0, nullptr, 0, 2, dir), -1) << "bad mode";
}

TEST_F(GiFrameTest, PointOnAnUnsupportedObjectSaysSoInABox) {
  // A kernel point has no parameter to pick, so the routine must give up with a message box before
  // it asks for any input. The call can therefore be made outside a command.
  AG_OB *point = KernelPoint(3, {1, 2, 3});
  double t = 0;
  EXPECT_EQ(GI_GetPointOnObject(nullptr, point, &t, nullptr, nullptr), -1);
  char text[256] = "", caption[64] = "";
  PlatformLastMessageBox(text, sizeof text, caption, sizeof caption);
  EXPECT_STREQ(text, "GI_GetPointOnObject() - AG_POINT is unsupported at this time.");
  EXPECT_STREQ(caption, "GI_GetPointOnObject()");
  // A missing result pointer and a missing object are both refused with the same -1.
  EXPECT_EQ(GI_GetPointOnObject(nullptr, point, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(GI_GetPointOnObject(nullptr, nullptr, &t, nullptr, nullptr), -1);
  ag_ob_delete(&point);
}

namespace {
double s_GiOnCurveT, s_GiOnCurvePoint[3];
AG_OB *s_GiOnCurve;
int32_t s_GiOnCurveResult;
char s_GiOnCurveOptions[64];
int32_t GiOnCurveProbeCommand() {
  // The buffer works both ways: it brings in the list of option words and comes back holding the
  // one chosen. It has to be filled again before every call, or the second run would offer only
  // the word left by the first.
  strcpy(s_GiOnCurveOptions, "Flip Both");
  s_GiOnCurveResult =
      GI_GetPointOnObject("Point on curve", s_GiOnCurve, &s_GiOnCurveT, s_GiOnCurveOptions, s_GiOnCurvePoint);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, PointOnACurveComesWithItsParameterOrAnOptionWord) {
  ASSERT_NE(AddCommand("GiOnCurveProbe", GiOnCurveProbeCommand), nullptr);
  const double line[6] = {-4, 0, 0, 4, 0, 0};
  s_GiOnCurve = InModel(AddLineCurve(line));
  ASSERT_NE(s_GiOnCurve, nullptr);
  Run({"GiOnCurveProbe", Top(1, 0)});
  ASSERT_EQ(s_GiOnCurveResult, 0);
  // The parameter and the point come back separately, so the curve is evaluated at the parameter
  // to show that they describe the same place. They must agree to 1e-9, while the distance from
  // the clicked x is held only to 0.1.
  double p[3];
  ASSERT_GE(ag_eval1_0(s_GiOnCurveT, s_GiOnCurve, p), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], s_GiOnCurvePoint[k], 1e-9);
  EXPECT_NEAR(s_GiOnCurvePoint[1], 0.0, 1e-9) << "on the line";
  EXPECT_NEAR(s_GiOnCurvePoint[0], 1.0, 0.1);
  // The prefix b is enough to choose Both; the result 3 marks an option word, and the buffer then
  // holds the full word and not what was typed.
  Run({"GiOnCurveProbe", "b"});
  EXPECT_EQ(s_GiOnCurveResult, 3);
  EXPECT_STREQ(s_GiOnCurveOptions, "Both");
  Run({"GiOnCurveProbe", "enter"});
  EXPECT_EQ(s_GiOnCurveResult, 1);
}

namespace {
int32_t s_GiPointsResult, s_GiPointsCount;
double (*s_GiPoints)[3];
// GI_GetPoints hands over an array that the caller must free, so the probe releases the one from
// the run before. Setting the pointer to null first means that a call which fails without storing
// anything leaves null, not a freed address.
int32_t GiPointsProbeCommand() {
  free(s_GiPoints);
  s_GiPoints = nullptr;
  s_GiPointsResult = GI_GetPoints("Next point", &s_GiPointsCount, &s_GiPoints);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, PointsGrowPastTheirFirstBlockAndNeedAtLeastOne) {
  ASSERT_NE(AddCommand("GiPointsProbe", GiPointsProbeCommand), nullptr);
  std::vector<std::string> in = {"GiPointsProbe"};
  // 150 points make the array grow while it is being filled. The last and the first are read back
  // below, to show that nothing was lost when the block was enlarged.
  for (int i = 0; i < 150; i++) in.push_back(std::to_string(i) + ",1,0");
  in.push_back("enter");
  Run(in);
  ASSERT_EQ(s_GiPointsResult, 0);
  ASSERT_EQ(s_GiPointsCount, 150);
  EXPECT_EQ(s_GiPoints[149][0], 149.0);
  EXPECT_EQ(s_GiPoints[0][1], 1.0);
  Run({"GiPointsProbe", "enter"});
  EXPECT_EQ(s_GiPointsResult, -2);
  EXPECT_EQ(s_GiPoints, nullptr);
  // A cancel after a good point drops the points taken so far: the caller gets no array, just as
  // with Enter before any point.
  Run({"GiPointsProbe", "1,1,0", "key Escape"});
  EXPECT_EQ(s_GiPointsResult, -2);
  EXPECT_EQ(s_GiPoints, nullptr);
}

TEST_F(GiFrameTest, KeepWordKeepsOneWordOfAtMost63Characters) {
  struct Row {
    std::string text;
    int32_t n;
    std::string kept;
  };
  const std::string hundred(100, 'w');
  // The words are counted from 0. A number past the last word leaves an empty text, and a word of
  // 100 characters is cut to GI_WORD_MAX.
  const Row rows[] = {
      {"a bb ccc", 1, "bb"}, {"a bb ccc", 0, "a"}, {"a bb ccc", 2, "ccc"},
      {"a bb ccc", 3, ""},   {hundred, 0, hundred.substr(0, GI_WORD_MAX)},
  };
  for (const Row &r : rows) {
    // The word is kept in place, in the caller's own buffer, so each row works on a writable copy
    // that ends in a zero.
    std::vector<char> buf(r.text.begin(), r.text.end());
    buf.push_back(0);
    GI_KeepWord(buf.data(), r.n);
    EXPECT_EQ(std::string(buf.data()), r.kept) << r.text << " " << r.n;
  }
}

// ---- Files ----

TEST_F(GiFrameTest, FileFilterOffersTheExtensionThenAllFiles) {
  char filter[256];
  ASSERT_EQ(GI_FileFilter("txt", filter, sizeof filter), 1);
  // The filter is a run of zero-ended strings closed by an empty one. The literal ends in a
  // written zero and the compiler adds another, so comparing sizeof bytes covers that closing pair
  // too.
  const char expected[] = ".txt Files\0*.txt\0All Files\0*.*\0";
  EXPECT_EQ(memcmp(filter, expected, sizeof expected), 0);
  ASSERT_EQ(GI_FileFilter(nullptr, filter, sizeof filter), 1);
  const char all[] = "All Files\0*.*\0";
  EXPECT_EQ(memcmp(filter, all, sizeof all), 0);
  // Ten bytes cannot hold the filter, and the call must report that with 0.
  EXPECT_EQ(GI_FileFilter("txt", filter, 10), 0);
}

namespace {
int32_t s_GiFileResult;
FILE *s_GiFile;
char s_GiFilePath[GI_FILE_NAME_SIZE];
// The file is closed after a failed dialog as well. The handle is then null, which GI_CloseFile
// answers with -1 and nothing worse, as checked at the end of the test below.
int32_t GiSaveProbeCommand() {
  s_GiFileResult = GI_GetSaveFile("Save", nullptr, "txt", 0, s_GiFilePath, &s_GiFile);
  GI_CloseFile(&s_GiFile);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, SaveDialogOpensTheFileOrSaysWhyNot) {
  ASSERT_NE(AddCommand("GiSaveProbe", GiSaveProbeCommand), nullptr);
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/gi_save_probe.txt";
  remove(path.c_str());
  Run({"GiSaveProbe", "answer " + path});
  EXPECT_EQ(s_GiFileResult, 0);
  EXPECT_EQ(std::string(s_GiFilePath), path);
  EXPECT_EQ(s_GiFile, nullptr) << "closed and nulled";
  // A folder that does not exist: the file cannot be opened.
  const std::string bad = std::string(ZT_TEST_TMP_DIR) + "/no such folder/x.txt";
  const CommandRun run = Run({"GiSaveProbe", "answer " + bad});
  EXPECT_EQ(s_GiFileResult, -1);
  EXPECT_TRUE(run.Printed("Unable to open file \"" + bad + "\".")) << run.Text();
  // The path that could not be opened is cleared, so a caller cannot mistake it for a file that
  // was chosen.
  EXPECT_STREQ(s_GiFilePath, "");
  Run({"GiSaveProbe", "answer cancel"});
  EXPECT_EQ(s_GiFileResult, -2);
  // A name longer than the buffer is refused, never cut.
  Run({"GiSaveProbe", "answer " + std::string(ZT_TEST_TMP_DIR) + "/" + std::string(600, 'n')});
  EXPECT_EQ(s_GiFileResult, -1);
  EXPECT_EQ(GI_CloseFile(&s_GiFile), -1);
  EXPECT_EQ(GI_GetSaveFile(nullptr, nullptr, nullptr, 0, nullptr, nullptr), -1);
}

// ---- Document services ----

TEST_F(GiFrameTest, AddObjectsAddsEveryElementAndUntilErrorStopsAtTheFirstRefusal) {
  const double l1[6] = {0, 0, 0, 1, 0, 0}, l2[6] = {0, 1, 0, 1, 1, 0}, l3[6] = {0, 2, 0, 1, 2, 0};
  AG_OB *three[3] = {AddLineCurve(l1), AddLineCurve(l2), AddLineCurve(l3)};
  const int32_t n = 3;
  // Changes to the model are made inside InCommand, which gives them the surroundings of a command
  // although the test calls the service directly.
  InCommand([&] { EXPECT_EQ(GI_AddObjects(&n, three), 0); });
  // Each slot is set to null once its curve has gone to the model, so the caller cannot delete it
  // a second time.
  EXPECT_EQ(three[0], nullptr);
  EXPECT_EQ(three[2], nullptr);
  EXPECT_EQ(GiCountOfClass(AG_ID_CURVE), 3);
  // A point of dimension 2 between two good curves is the one that the model refuses. The first
  // curve is added, which brings the count from 3 to 4, and the call still gives 0.
  AG_OB *mixed[3] = {AddLineCurve(l1), KernelPoint(2, {1, 2}), AddLineCurve(l2)};
  InCommand([&] { EXPECT_EQ(GI_AddObjectsUntilError(3, mixed), 0); });
  EXPECT_EQ(mixed[0], nullptr);
  EXPECT_EQ(mixed[1], nullptr) << "the refused slot is nulled too";
  ASSERT_NE(mixed[2], nullptr) << "the later slots stay";
  EXPECT_EQ(GiCountOfClass(AG_ID_CURVE), 4);
  // The slot after the refusal was never handed over, so it still belongs to the test.
  ag_ob_delete(&mixed[2]);
}

TEST_F(GiFrameTest, AddLineMeasuresTheDistanceNotItsSquare) {
  struct Row {
    double length;
    int32_t result;
  };
  // The limit lies between 0.04 and 0.06. Compared by its square, a length of 0.06 would count as
  // 0.0036 and one of 0.1 as 0.01, both below the refused 0.04, so these rows would fail if the
  // root were left out.
  const Row rows[] = {{0.1, 0}, {0.06, 0}, {0.04, -1}, {0.0, -1}};
  int expected = 0;
  for (const Row &r : rows) {
    const double a[3] = {1, 1, 0}, b[3] = {1 + r.length, 1, 0};
    InCommand([&] { EXPECT_EQ(GI_AddLine(a, b), r.result) << r.length; });
    expected += r.result == 0;
    EXPECT_EQ(GiCountOfClass(AG_ID_CURVE), expected) << r.length;
  }
  const double a[3] = {0, 0, 0};
  EXPECT_EQ(GI_AddLine(a, nullptr), -1);
}

TEST_F(GiFrameTest, DeletingAFaceOfAShellIsRefusedAndALoneFaceIsUndone) {
  ObjectHeader *boxHeader = AddKernelObject(Box(0, 0, 0, 1));
  ASSERT_NE(boxHeader, nullptr);
  AG_OB *box = GetHeaderAgObject(boxHeader);
  // The face belongs to the shell and has no place of its own in the model, so the deletion is
  // refused and the pointer is left as it was.
  AG_OB *face = GiFaceOf(box, 1);
  InCommand([&] { EXPECT_EQ(GI_DeleteObject(&face), -1); });
  EXPECT_NE(face, nullptr);
  EXPECT_EQ(ModelHeaders().size(), 1u);
  // A shell of one face is kept as its face.
  const double a[3] = {3, 0, 0}, b[3] = {4, 0, 0}, c[3] = {3, 1, 0};
  AG_FACE *f = nullptr;
  ASSERT_EQ(ag_con_srf_3pt(a, b, c, &f), 0);
  ObjectHeader *oneHeader = AddKernelObject(ag_sh_from_faces(f));
  ASSERT_NE(oneHeader, nullptr);
  AG_OB *one = GetHeaderAgObject(oneHeader);
  InCommand([&] { EXPECT_EQ(GI_DeleteObject(&one), 0); });
  EXPECT_EQ(one, nullptr);
  ASSERT_EQ(ModelHeaders().size(), 1u);
  // The box keeps its header; the header that went is the one of the lone face.
  EXPECT_EQ(ModelHeaders()[0], boxHeader);
  Run({"Undo"});
  const std::vector<ObjectHeader *> model = ModelHeaders();
  EXPECT_EQ(model.size(), 2u);
  // Undo brings back the very same header, not a new one with equal contents.
  EXPECT_NE(std::find(model.begin(), model.end(), oneHeader), model.end());
}

// ---- Help ----

namespace {
// The help listing written to a file (of this process: the shards of the
// test program run at once in the same folder).
std::string GiListingInFile() {
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/gi_listing_" + std::to_string(getpid()) + ".txt";
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return "";
  GI_ListFunctions(f);
  fclose(f);
  const std::string s = ReadFile(path);
  remove(path.c_str());
  return s;
}
// Splits the listing at its line breaks; blank lines are kept as empty strings, since the test on
// the order looks at them.
std::vector<std::string> GiListingLines() {
  std::vector<std::string> v;
  const std::string s = GiListingInFile();
  size_t at = 0;
  for (size_t nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1) v.push_back(s.substr(at, nl - at));
  return v;
}
}  // namespace

TEST_F(GiFrameTest, HelpSortsByCategoryThenNameAndTheConsoleSkipsDebug) {
  // This has to come before the checks on GI_HelpTable below: writing a listing sorts the table in
  // place, and the loop over neighbouring rows relies on that order.
  const std::string listing = GiListingInFile();
  const std::vector<std::string> lines = GiListingLines();
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Geometry Interface Functions") << "no blank lines before the title";
  EXPECT_EQ(lines[1], "") << "the empty category first";
  std::vector<std::string> categories, names;
  for (const std::string &l : lines)
    if (!l.empty() && l[0] != ' ' && l != "Geometry Interface Functions") categories.push_back(l);
  // A name line has exactly two blanks in front and a colon behind. For two blanks, help and a
  // colon, 7 characters in all, the cut starts at 2 and takes 4, which leaves help.
  for (const std::string &l : lines)
    if (l.size() > 3 && l.compare(0, 2, "  ") == 0 && l[2] != ' ') names.push_back(l.substr(2, l.size() - 3));
  EXPECT_EQ(names.size(), (size_t)GI_COMMAND_COUNT) << "the file lists every row";
  // Gives -1 for a category that is not in the listing.
  auto pos = [&](const std::string &c) {
    for (size_t i = 0; i < categories.size(); i++)
      if (categories[i] == c) return (int)i;
    return -1;
  };
  EXPECT_LT(pos("CREATE FACE"), pos("CREATE FACE BLEND"));
  EXPECT_LT(pos("CREATE FACE BLEND"), pos("CREATE POINT"));
  // Byte order puts capitals before small letters, so every category that starts with CREATE comes
  // before those that start with Create.
  EXPECT_LT(pos("CREATE SHELL"), pos("Create Curve"));
  EXPECT_EQ(pos("Create Curve") + 1, pos("Create Surface"));
  EXPECT_GE(pos("DEBUG PATCH"), 0);
  // Within a category, names in byte order.
  for (const GiHelpRow *r = GI_HelpTable; r->name && r[1].name; r++)
    if (strcmp(r->category, r[1].category) == 0) {
      EXPECT_LT(strcmp(r->name, r[1].name), 0) << r->name;
    }
  // The console listing twice: the same text, no debug category.
  // (The console keeps its last 500 lines: the runs are compared by
  // their ends.)
  const CommandRun first = Run({"amhelp"});
  const std::string a = GiTextFrom(first, "Geometry Interface Functions");
  ASSERT_FALSE(a.empty()) << first.Text();
  const CommandRun second = Run({"amhelp"});
  const std::string b = second.Text();
  ASSERT_GT(b.size(), 2000u);
  EXPECT_NE(a.find(b.substr(b.size() - 2000)), std::string::npos);
  // The console runs sorted the table again; a third sort must still give the text of the first.
  EXPECT_EQ(GiListingInFile(), listing) << "the sorted order stays";
  EXPECT_EQ(a.find("DEBUG"), std::string::npos);
  EXPECT_EQ(a.find("testfilter"), std::string::npos);
  EXPECT_NE(a.find("\nHELP\n  help:\n    Lists Geometry Interface functions.\n"), std::string::npos) << a;
}

TEST_F(GiFrameTest, DescriptionsWrapAtTheLastBlankWithinSixtyCharacters) {
  GiListingInFile();  // the first listing sorts the rows in place
  GiHelpRow *row = nullptr;
  for (GiHelpRow *r = GI_HelpTable; r->name; r++)
    if (strcmp(r->name, "writestl") == 0) row = r;
  ASSERT_NE(row, nullptr);
  // The table is shared by the whole process, so the row's own text is kept and put back at the
  // end.
  const char *kept = row->description;
  struct Row {
    std::string description;
    std::vector<std::string> lines;
  };
  // The lengths sit on the limit of 60: sixty letters fit on one line, 50 and 10 with a blank
  // between make 61 and break at the blank, and 70 without a blank are cut into 60 and 10. An
  // empty description gives no line at all.
  const std::string sixty(60, 'a'), fifty(50, 'b'), ten(10, 'c'), seventy(70, 'd');
  const Row rows[] = {
      {sixty, {sixty}},
      {fifty + " " + ten, {fifty, ten}},
      {seventy, {seventy.substr(0, 60), seventy.substr(60)}},
      {"", {}},
  };
  for (const Row &r : rows) {
    // The row only borrows this text, which lives as long as the rows above; the original has to
    // be back in place before the test ends.
    row->description = r.description.c_str();
    const std::vector<std::string> lines = GiListingLines();
    std::vector<std::string> got;
    // Gathers the lines that follow the command's name as long as they start with four blanks, and
    // takes those blanks off.
    for (size_t i = 0; i < lines.size(); i++) {
      if (lines[i] != "  writestl:") continue;
      for (size_t j = i + 1; j < lines.size() && lines[j].compare(0, 4, "    ") == 0; j++)
        got.push_back(lines[j].substr(4));
    }
    EXPECT_EQ(got, r.lines) << r.description;
  }
  row->description = kept;
}

TEST_F(GiFrameTest, WritehelpWritesTheListingIntoTheChosenFile) {
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/gi_help.txt";
  remove(path.c_str());
  CommandRun run = Run({"writehelp", "answer " + path});
  const std::string s = ReadFile(path);
  ASSERT_FALSE(s.empty()) << run.Text();
  EXPECT_EQ(s, GiListingInFile());
  run = Run({"writehelp", "answer cancel"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
}

// ---- Two picks and an operation ----

namespace {
enum GiOpMode { kGiOpCopy, kGiOpPart, kGiOpNone };
GiOpMode s_GiOpMode;
int32_t s_GiPickResult, s_GiDeleteSecond;
AG_OB *s_GiOpFirst, *s_GiOpSecond;
// Takes the place of a kernel operation and notes which objects it was given. It returns 0 in each
// mode, so a refusal of the part must come from the caller looking at what kind of object came
// back.
int GiTestOperation(AG_OB *first, AG_OB *second, AG_OB **result) {
  s_GiOpFirst = first;
  s_GiOpSecond = second;
  if (s_GiOpMode == kGiOpCopy) *result = ag_ob_copy(first);
  if (s_GiOpMode == kGiOpPart) *result = ag_ob_new(AG_ID_PART);
  return 0;
}
// Does what a command of the set does around the shared routine: opens the bracket, prints the
// cancel text when the result is not 0, and closes the bracket on both paths.
int32_t GiPickTwoProbeCommand() {
  GI_BeginAction();
  s_GiPickResult = GI_PickTwoAndApply("Select first object", "Select second object",
                                      "Unable to perform boolean union.  Slightly move one object and try again.",
                                      GiTestOperation, 1, s_GiDeleteSecond);
  if (s_GiPickResult != 0) GI_Printf("*Cancel*");
  GI_EndAction();
  return s_GiPickResult == 0;
}
}  // namespace

TEST_F(GiFrameTest, PickTwoRefusesTheSameObjectAndAPartAndReplacesTheInputs) {
  ASSERT_NE(AddCommand("GiPickTwoProbe", GiPickTwoProbeCommand), nullptr);
  ObjectHeader *a = AddKernelObject(Box(-3, -3, 0, 2));
  ObjectHeader *b = AddKernelObject(Box(2, 2, 0, 2));
  ASSERT_TRUE(a && b);
  AG_OB *boxA = GetHeaderAgObject(a), *boxB = GetHeaderAgObject(b);
  // A part is refused: the message, "*Cancel*", the model unchanged.
  s_GiOpMode = kGiOpPart;
  s_GiDeleteSecond = 1;
  // The refused run may leave one entry on the undo stack for the command itself, but no more than
  // that.
  const int32_t undoBefore = g_UndoStack.count;
  CommandRun run = Run({"GiPickTwoProbe", Top(-2, -3), Top(3, 2)});
  EXPECT_EQ(s_GiPickResult, -1);
  // The operation gets the model's own objects, in the order in which they were picked.
  EXPECT_EQ(s_GiOpFirst, boxA);
  EXPECT_EQ(s_GiOpSecond, boxB);
  EXPECT_NE(GiTextFrom(run, "Unable to perform boolean union.  Slightly move one object and try again.\n")
                .find("*Cancel*"),
            std::string::npos)
      << run.Text();
  EXPECT_EQ(ModelHeaders().size(), 2u);
  EXPECT_TRUE(run.created.empty() && run.deleted.empty());
  EXPECT_LE(g_UndoStack.count, undoBefore + 1);
  // The same object twice is told, and the pick waits for another.
  s_GiOpMode = kGiOpCopy;
  s_GiDeleteSecond = 0;
  // The first two clicks land on the same box. The second is refused without ending the pick, so
  // the third supplies the other object.
  run = Run({"GiPickTwoProbe", Top(-2, -3), Top(-2, -3), Top(3, 2)});
  EXPECT_EQ(s_GiPickResult, 0);
  EXPECT_TRUE(run.Printed("You already selected this object.")) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u) << "the second input stays";
  EXPECT_EQ(run.deleted[0], a);
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_EQ(ag_type(run.Object(0)), AG_ID_SHELL);
  // Still two: the copy has replaced the first box, and the second stayed because its deletion was
  // switched off.
  EXPECT_EQ(ModelHeaders().size(), 2u);
  // Escape at the second pick cancels with nothing changed.
  run = Run({"GiPickTwoProbe", Top(3, 2), "key Escape"});
  EXPECT_EQ(s_GiPickResult, -1 * 1);
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_EQ(ModelHeaders().size(), 2u);
}

TEST_F(GiFrameTest, OrdinalWordsClampTheirIndex) {
  struct Row {
    int32_t index;
    const char *word;
  };
  // The index counts from 0, so 9 is the tenth. From 10 on there is one general word, and a
  // negative index falls back to the first.
  const Row rows[] = {{0, "First"}, {1, "Second"}, {9, "Tenth"}, {10, "Next"}, {25, "Next"}, {-3, "First"}};
  for (const Row &r : rows) EXPECT_STREQ(GI_OrdinalWord(r.index), r.word) << r.index;
}

// ---- Small commands ----

TEST_F(GiFrameTest, ExplodeSplitsACopySoThatUndoBringsTheCurveBack) {
  AG_OB *curve = InModel(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}}));
  ASSERT_NE(curve, nullptr);
  // The number of pieces is taken before the run, because it is the original that must keep it:
  // splitting the model's own curve would leave undo with nothing whole to bring back.
  const int pieces = ag_ob_count(curve);
  const double length = CurveLength(curve);
  // The three sides measure 3, 4 and 3.
  EXPECT_NEAR(length, 10.0, 1e-9);
  CommandRun run = Run({"amexplode", Top(1.5, 0)});
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  double joined = 0;
  for (size_t i = 0; i < run.created.size(); i++) {
    EXPECT_EQ(ag_type(run.Object(i)), AG_ID_CURVE);
    joined += CurveLength(run.Object(i));
  }
  EXPECT_NEAR(joined, length, 1e-9);
  EXPECT_EQ(ag_ob_count(curve), pieces) << "the original was not split";
  Run({"Undo"});
  ASSERT_EQ(ModelHeaders().size(), 1u);
  AG_OB *back = GetHeaderAgObject(ModelHeaders()[0]);
  // The same pointer and not just an equal curve: the deleted object was kept and returned.
  EXPECT_EQ(back, curve);
  EXPECT_EQ(ag_ob_count(back), pieces);
  EXPECT_NEAR(CurveLength(back), length, 1e-9);
}

TEST_F(GiFrameTest, ExplodeGivesTheFacesOfAShellAndRefusesAFace) {
  AddKernelObject(Box(-1, -1, 0, 2));
  CommandRun run = Run({"amexplode", Top(0, -1)});
  EXPECT_EQ(run.created.size(), 6u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 1u);
  EXPECT_EQ(GiCountOfClass(AG_ID_FACE), 6);
  EXPECT_EQ(GiCountOfClass(AG_ID_SHELL), 0);
  // A face: nothing changes.
  const double a[3] = {4, 0, 0}, b[3] = {6, 0, 0}, c[3] = {4, 2, 0};
  AG_FACE *face = nullptr;
  ASSERT_EQ(ag_con_srf_3pt(a, b, c, &face), 0);
  AddKernelObject(face);
  run = Run({"amexplode", Top(5, 0)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty() && run.deleted.empty());
  // The six faces of the exploded box and the lone face that was refused.
  EXPECT_EQ(GiCountOfClass(AG_ID_FACE), 7);
}

TEST_F(GiFrameTest, PrintOfAmountZeroNamesTheClassAndPutsThePrintHookBack) {
  AG_OB *box = InModel(Box(-1, -1, 0, 2));
  ASSERT_NE(box, nullptr);
  // The hook can only be read by setting one, since the call returns the hook it replaces. It is
  // therefore swapped in and straight back out, here and again after the runs.
  const AG_PRINT_FN before = ag_set_print_fn(GI_PrintHook);
  ag_set_print_fn(before);
  CommandRun run = Run({"amprint", Top(0, -1), "0"});
  EXPECT_TRUE(run.Printed("Kernel object name: \"AG_SHELL\"")) << run.Text();
  EXPECT_TRUE(run.Printed("Amount to print? (-1 prints everything) <1>: "));
  run = Run({"amprint", Top(0, -1), "enter"});
  EXPECT_TRUE(run.Printed("CLASS: AG_SHELL")) << run.Text();
  const AG_PRINT_FN after = ag_set_print_fn(GI_PrintHook);
  ag_set_print_fn(after);
  EXPECT_EQ(after, before);
}

TEST_F(GiFrameTest, CheckReportsAValidBoxAndCancelsOnABadOne) {
  AG_OB *box = InModel(Box(-1, -1, 0, 2));
  ASSERT_NE(box, nullptr);
  CommandRun run = Run({"check", Top(0, -1)});
  EXPECT_NE(run.Text().find(std::string("\nNo errors detected in the ") + ag_class_name(AG_ID_SHELL) +
                            " object.\n"),
            std::string::npos)
      << run.Text();
  // The pointer leads to the box inside the model, so the damage is seen by the next command
  // without the box being added again.
  GiFaceOf(box, 2)->ob->btype = 5;
  run = Run({"check", Top(0, -1)});
  EXPECT_TRUE(run.Printed("ERROR IN AG_SHELL DATA")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  GiFaceOf(box, 2)->ob->btype = 0;
}

TEST_F(GiFrameTest, PlaceholdersChangeNothing) {
  AddKernelObject(Box(-1, -1, 0, 2));
  for (const char *name : {"ammesh", "amunmesh", "writestl", "testfilter"}) {
    std::vector<std::string> in = {name};
    // testfilter is the one of the four that asks for an object, so it alone gets a click.
    if (std::string(name) == "testfilter") in.push_back(Top(0, -1));
    const CommandRun run = Run(in);
    EXPECT_TRUE(run.created.empty() && run.deleted.empty()) << name;
    // A command that does nothing cannot be told from one that never ran by looking at the model,
    // so the last command is compared as well.
    EXPECT_EQ(g_LastCommand, FindCommand(name)) << name;
  }
  const CommandRun run = Run({"writestl"});
  EXPECT_TRUE(run.Printed("Zento STL export not available yet.")) << run.Text();
  EXPECT_EQ(GI_WriteStlCommand(), 1);
  EXPECT_EQ(GI_MeshCommand(), 1);
  // testfilter returns 1 also on a cancelled pick.
  ASSERT_EQ(PlatformSetScript("key Escape\n"), 0);
  EXPECT_EQ(GI_TestFilterCommand(), 1);
}

// ---- The program's debug commands ----

TEST_F(GiFrameTest, BadObjectCommandsFindOnlyTheFailingObject) {
  AG_OB *good = InModel(Box(-3, -3, 0, 2));
  AG_OB *bad = InModel(Box(2, 2, 0, 2));
  ASSERT_TRUE(good && bad);
  GiFaceOf(bad, 2)->ob->btype = 5;
  CommandRun run = Run({"DebugDatabase"});
  int reports = 0;
  for (const std::string &l : run.console) reports += l.find("ERROR IN AG_SHELL DATA") != std::string::npos;
  EXPECT_EQ(reports, 1) << run.Text();
  Run({"SelectBadObjects"});
  for (ObjectHeader *h : ModelHeaders())
    EXPECT_EQ((h->flags & HEADER_SELECTED) != 0, GetHeaderAgObject(h) == bad);
  // The bad one is written under its numbered name in the working folder
  // and reads back as a shell.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // On a POSIX file system the backslash is an ordinary character, so the name written by the
  // command is a plain file name in the working folder. Changing folder keeps the files out of the
  // place the tests were started from.
  ASSERT_EQ(chdir(ZT_TEST_TMP_DIR), 0);
  // Files left by an earlier run would hide a command that wrote nothing, or look like a second
  // bad object.
  remove("c:\\bad0.ag");
  remove("c:\\bad1.ag");
  run = Run({"WriteBadObjects"});
  FILE *f = fopen("c:\\bad0.ag", "rb");
  FILE *none = fopen("c:\\bad1.ag", "rb");
  // The old folder is restored before the assertions that can leave the test early, so later tests
  // do not start in the wrong place.
  EXPECT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(run.Printed("Wrote bad object to c:\\bad0.ag")) << run.Text();
  EXPECT_EQ(none, nullptr);
  ASSERT_NE(f, nullptr);
  AG_OB *back = ag_ob_read(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_type(back), AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(back), 6);
  ag_ob_delete(&back);
  GiFaceOf(bad, 2)->ob->btype = 0;
}

// ---- The object filter on edges, loops, faces and shells ----

namespace {
// The first trimmed edge of the shell that is mated (seam: to an edge of
// its own face; else to another face's).
AG_TEDGE *GiMatedEdge(AG_OB *shell, bool seam) {
  const int faces = ag_ob_count(shell);
  for (int i = 0; i < faces; i++) {
    AG_FACE *f = GiFaceOf(shell, i);
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next)
        if (te->twin && (te->twin->owner->owner == f) == seam) return te;
  }
  return nullptr;
}
}  // namespace

TEST_F(GiFrameTest, FilterConditionsOfEdgesLoopsFacesAndShells) {
  struct Row {
    const char *name;
    AG_OB *ob;
    uint32_t mask;
    int32_t pass;
  };
  std::vector<Row> rows;
  // Curves: a closed degenerate one and a lone spline.
  AG_OB *degenerate = Polyline({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  ASSERT_NE(degenerate, nullptr);
  // A single piece of the curve, copied so that it stands alone and can be deleted apart from the
  // curve it came from.
  AG_OB *spline = ag_ob_copy(ag_ob_get(degenerate, 0));
  AG_OB *point = KernelPoint(3, {1, 2, 3});
  rows.push_back({"closed degenerate closed", degenerate, 0x1, 1});
  rows.push_back({"closed degenerate straight", degenerate, 0x8, 0});
  rows.push_back({"lone spline mask 0", spline, 0, 1});
  rows.push_back({"lone spline closed", spline, 0x1, 0});
  rows.push_back({"kernel point mask 0", point, 0, 1});
  rows.push_back({"kernel point closed", point, 0x1, 0});
  // A free untrimmed square face and its naked edge; the same face with a
  // round hole.
  const ShapeInput plane = WorldShape(4, 4);
  AG_FACE *square = ag_face_from_srf((AG_SURFACE *)PlaneFromRectangleInput(&plane));
  AG_FACE *holed = ag_face_from_srf((AG_SURFACE *)PlaneFromRectangleInput(&plane));
  ASSERT_TRUE(square && holed);
  const double centre[3] = {2, 2, 0}, axis[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(centre, 1.0, axis, 3, &status);
  ASSERT_NE(circle, nullptr);
  // A hole runs clockwise in the face's parameters: the circle one way or
  // the other.
  int trimmed = ag_face_trim_crv(circle, holed, 1e-6, 1e-6, &status);
  // The answer 2 is taken as the circle running the wrong way round. It is turned and tried once
  // more, with the status cleared so that the first attempt does not colour the second.
  if (trimmed == 2) {
    ag_crv_flip(circle);
    status = 0;
    trimmed = ag_face_trim_crv(circle, holed, 1e-6, 1e-6, &status);
  }
  ASSERT_EQ(trimmed, 0);
  AG_BOUNDARY *hole = holed->ob->next;
  // In a ring of one the next loop is the outer loop itself, so this shows that a second loop was
  // really made.
  ASSERT_NE(hole, holed->ob);
  AG_TEDGE *naked = square->ob->te0;
  for (uint32_t m : {0x400000u, 0x80000u, 0x100000u, 0x80000000u})
    rows.push_back({"free square face", square, m, 1});
  rows.push_back({"free square face in shell", square, 0x200000, 0});
  rows.push_back({"holed face untrimmed", holed, 0x80000, 0});
  rows.push_back({"naked edge naked", naked, 0x200, 1});
  rows.push_back({"naked edge owns curve", naked, 0x2000, 1});
  for (uint32_t m : {0x400u, 0x800u, 0x1000u}) rows.push_back({"naked edge mated", naked, m, 0});
  rows.push_back({"outer loop outer", holed->ob, 0x20000, 1});
  rows.push_back({"outer loop inner", holed->ob, 0x40000, 0});
  rows.push_back({"hole inner", hole, 0x40000, 1});
  rows.push_back({"hole outer", hole, 0x20000, 0});
  // A closed box: its faces, a creased edge, the shell.
  AG_OB *box = Box(0, 0, 0, 1);
  // On a box each edge is mated to one of a neighbouring face, so the edge is looked for with seam
  // off; the cylinder below needs it on, because its wall meets itself.
  AG_TEDGE *crease = GiMatedEdge(box, false);
  ASSERT_NE(crease, nullptr);
  rows.push_back({"box edge mated crease", crease, 0x400 | 0x800, 1});
  rows.push_back({"box edge smooth", crease, 0x1000, 0});
  rows.push_back({"box face in shell", GiFaceOf(box, 0), 0x200000, 1});
  rows.push_back({"box face alone", GiFaceOf(box, 0), 0x400000, 0});
  rows.push_back({"box face top level", GiFaceOf(box, 0), 0x80000000u, 0});
  rows.push_back({"box closed", box, 0x8000000, 1});
  rows.push_back({"box open", box, 0x4000000, 0});
  rows.push_back({"box one face", box, 0x10000000, 0});
  // A cylinder's seam: mated and smooth.
  const ShapeInput cyl = WorldShape(1, 2);
  AG_OB *cylinder = CylinderFromInput(&cyl);
  ASSERT_NE(cylinder, nullptr);
  ASSERT_EQ(ag_type(cylinder), AG_ID_SHELL);
  AG_TEDGE *seam = GiMatedEdge(cylinder, true);
  ASSERT_NE(seam, nullptr);
  rows.push_back({"cylinder seam mated smooth", seam, 0x400 | 0x1000, 1});
  rows.push_back({"cylinder seam crease", seam, 0x800, 0});
  for (const Row &r : rows) EXPECT_EQ(FilterAGObject(r.mask, r.ob), r.pass) << r.name << " " << r.mask;
  for (AG_OB *ob : {degenerate, spline, point, (AG_OB *)square, (AG_OB *)holed, box, cylinder})
    ag_ob_delete(&ob);
  // The trim left the circle with the test, so it is deleted on its own and not with the face it
  // was cut into.
  AG_OB *c0 = circle;
  ag_ob_delete(&c0);
}

TEST_F(GiFrameTest, AFullTorusFaceIsClosedOntoItself) {
  const ShapeInput s = WorldShape(3, 1);
  AG_OB *torus = TorusFromInput(&s);
  ASSERT_NE(torus, nullptr);
  // The surface as a shell of one face: its seams mated.
  AG_SHELL *shell = nullptr;
  // The shell is a separate object from the torus, and both are deleted at the end.
  ASSERT_EQ(ag_ob_to_sh(torus, &shell), 0);
  AG_FACE *face = GiFaceOf(shell, 0);
  ASSERT_NE(face, nullptr);
  int mated = 0, edges = 0;
  for (AG_TEDGE *te = face->ob->te0; te; te = te->next == face->ob->te0 ? nullptr : te->next, edges++)
    mated += te->twin && te->twin->owner->owner == face;
  // The sides of the surface's rectangle meet in pairs, in both directions. The two seams are each
  // passed twice on the way round the loop, which makes four edges, all mated within the one face.
  EXPECT_EQ(edges, 4);
  EXPECT_EQ(mated, 4);
  EXPECT_EQ(FilterAGObject(0x1000000, face), 1);
  EXPECT_EQ(FilterAGObject(0x800000, face), 0);
  // A plain square face is not closed onto itself.
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 4, 0};
  AG_FACE *square = nullptr;
  ASSERT_EQ(ag_con_srf_3pt(a, b, c, &square), 0);
  // The two masks are opposites: the torus passes the first and fails the second, and the square
  // does the reverse.
  EXPECT_EQ(FilterAGObject(0x1000000, square), 0);
  EXPECT_EQ(FilterAGObject(0x800000, square), 1);
  AG_OB *sq = square, *sh = shell;
  ag_ob_delete(&sq);
  ag_ob_delete(&sh);
  ag_ob_delete(&torus);
}

TEST_F(GiFrameTest, StraightnessToleranceIsAtLeastTheDistanceConstant) {
  struct Row {
    double offset, tol;
    int32_t straight;
  };
  // A middle point 0.5e-6 off the line passes even with a tolerance of 1e-12 or 0, so a smaller
  // value is raised to a floor. An offset of 2e-6 fails with 1e-12, so the floor lies below it,
  // and passes with 1e-5, so a larger tolerance is used as given.
  const Row rows[] = {{0.5e-6, 1e-12, 1}, {0.5e-6, 0, 1}, {2e-6, 1e-12, 0}, {2e-6, 1e-5, 1}, {0.0, 1e-6, 1}};
  for (const Row &r : rows) {
    AG_OB *c = Polyline({{0, 0, 0}, {1, r.offset, 0}, {2, 0, 0}});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(IsAGObjectStraight(c, r.tol), r.straight) << r.offset << " " << r.tol;
    ag_ob_delete(&c);
  }
}

TEST_F(GiFrameTest, StraightnessOfClosedAndOpenCurvesReportsNoLibraryError) {
  struct Row {
    const char *what;
    AG_OB *curve;
    int32_t straight;
  } rows[] = {
      {"line", Polyline({{0, 0, 0}, {3, 0, 0}}), 1},
      {"closed triangle", Polyline({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}), 0},
      {"there and back", Polyline({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}), 0},
  };
  for (Row &r : rows) {
    ASSERT_NE(r.curve, nullptr) << r.what;
    // The two closed curves end where they start and so give no chord to measure from. The right
    // answer is 0, reached without adding to the library's error count on the way.
    const uint32_t errors = AF_GetErrorCount();
    EXPECT_EQ(IsAGObjectStraight(r.curve, 0), r.straight) << r.what;
    EXPECT_EQ(AF_GetErrorCount(), errors) << r.what;
    ag_ob_delete(&r.curve);
  }
}

TEST_F(GiFrameTest, ReportPassesOverABadParameterCurveAndCoincidentInnerPoints) {
  AG_OB *box = Box(0, 0, 0, 1);
  ASSERT_NE(box, nullptr);
  AG_TEDGE *te = GiFaceOf(box, 0)->ob->te0;
  const int form = te->pedge->form;
  // A form the kernel does not accept for the parameter curve. The edge check then answers 16, one
  // of the codes that the report deliberately passes over.
  te->pedge->form = 7;
  ASSERT_EQ(ag_check(te), 16);
  const size_t lines = Lines().size();
  // The last line is compared as well as the number of lines, because text without a line break
  // could be added to it without changing the count.
  const std::string last = Lines().back();
  EXPECT_EQ(GI_CheckObjectData(te), 0);
  EXPECT_EQ(Lines().size(), lines);
  EXPECT_EQ(Lines().back(), last);
  // Above it the loop, face and shell are reported, the edge is not.
  const size_t before = Lines().size();
  EXPECT_EQ(GI_CheckObjectData(box), -1);
  std::string text;
  const std::vector<std::string> all = Lines();
  for (size_t i = before ? before - 1 : 0; i < all.size(); i++) text += all[i] + "\n";
  EXPECT_NE(text.find("  Face 0: "), std::string::npos) << text;
  EXPECT_NE(text.find("    Boundary 0: "), std::string::npos) << text;
  // The levels above still fail the kernel's check and are printed, but the edge that caused it
  // keeps its silence.
  EXPECT_EQ(text.find("Tedge"), std::string::npos) << text;
  te->pedge->form = form;
  ag_ob_delete(&box);
  // A biquadratic surface whose middle control point repeats its left one.
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  s.dim = 3;
  // Order 3 is degree 2, and three control points in each direction make a single patch.
  s.order[0] = s.order[1] = 3;
  s.cv_count[0] = s.cv_count[1] = 3;
  AllocNurbsSurface(&s);
  for (int k = 0; k < 2; k++) MakeClampedUniformKnots(s.knot[k], 3, 3);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      // The points are stored row by row with three numbers each, so point (i, j) starts at (3i +
      // j) * 3; the middle one, (1, 1), starts at 12.
      double *p = s.cv + (i * 3 + j) * 3;
      p[0] = i, p[1] = j, p[2] = (i == 1 && j == 1) ? 0.5 : 0.0;
    }
  // Point (0, 1) is written over the middle point (1, 1), so two neighbours coincide inside the
  // net. The kernel answers 51 for this, which the report passes over too.
  memcpy(s.cv + (1 * 3 + 1) * 3, s.cv + (0 * 3 + 1) * 3, 3 * sizeof(double));
  AG_OB *srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  ASSERT_NE(srf, nullptr);
  ASSERT_EQ(ag_check(srf), 51);
  EXPECT_EQ(GI_CheckObjectData(srf), 0);
  ag_ob_delete(&srf);
}

TEST_F(GiFrameTest, FramesOfTheActiveViewport) {
  ASSERT_NE(Named("Top"), nullptr);
  SetActiveViewport(Named("Top"));
  double o[3], x[3], y[3], n[3], t[3];
  EXPECT_EQ(GI_GetCPlane(o, x, y, n), 0);
  EXPECT_NEAR(n[2], 1.0, 1e-12);
  EXPECT_EQ(GI_GetCPlaneNormal(n), 0);
  EXPECT_NEAR(n[2], 1.0, 1e-12);
  EXPECT_EQ(GI_GetViewFrame(t, x, y, n), 0);
  // Top looks down: x right, y up, the normal toward the camera.
  EXPECT_NEAR(n[2], 1.0, 1e-9);
  double c[3];
  // The three axes must form a right-handed frame, so x cross y has to give the normal and not its
  // opposite.
  VecCross(x, y, c);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(c[k], n[k], 1e-9);
  Viewport *active = g_ActiveViewport;
  // Without an active viewport there is no camera, so the view frame fails, while the construction
  // plane falls back to the world's. The checks in between do not leave the test when they fail,
  // so the viewport is always put back.
  g_ActiveViewport = nullptr;
  EXPECT_EQ(GI_GetViewFrame(nullptr, x, y, n), -1);
  EXPECT_EQ(GI_GetCPlane(nullptr, x, y, n), 0) << "the world plane";
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(n[2], 1.0);
  g_ActiveViewport = active;
}

namespace {
// Answers with the point (7, 7, 7), which differs from the zeros the test starts with.
int32_t GiSeamPoint(const char *, const char *, const double *, int32_t, double out[3], int32_t, int32_t) {
  out[0] = out[1] = out[2] = 7;
  return 0;
}
// Takes the last candidate, so a count of 3 gives the index 2.
int32_t GiSeamChoice(int32_t count, int32_t, int32_t, int32_t *index, AG_OB **object) {
  *index = count - 1;
  *object = nullptr;
  return 0;
}
}  // namespace

TEST_F(GiFrameTest, ThePointAndChoiceHooksAnswerMinusOneUnlessATestReplacesThem) {
  double p[3] = {0, 0, 0};
  int32_t index = -5;
  AG_OB *ob = nullptr;
  // As delivered, both hooks answer -1 and leave the caller's values alone, which the index of -5
  // shows.
  EXPECT_EQ(GI_GetPointEx("x", nullptr, nullptr, 0, p, 0, 0), -1);
  EXPECT_EQ(GI_ChooseCandidate(3, 0, 0, &index, &ob), -1);
  EXPECT_EQ(index, -5);
  GiGetPointExFn oldPoint = GI_SetGetPointExSeam(GiSeamPoint);
  GiChooseCandidateFn oldChoice = GI_SetChooseCandidateSeam(GiSeamChoice);
  EXPECT_EQ(GI_GetPointEx("x", nullptr, nullptr, 0, p, 0, 0), 0);
  EXPECT_EQ(p[1], 7.0);
  EXPECT_EQ(GI_ChooseCandidate(3, 0, 0, &index, &ob), 0);
  EXPECT_EQ(index, 2);
  // Setting a hook returns the one it replaces, so this also proves that the test's function was
  // the one in place.
  EXPECT_EQ(GI_SetGetPointExSeam(nullptr), GiSeamPoint);
  EXPECT_EQ(GI_SetChooseCandidateSeam(nullptr), GiSeamChoice);
  EXPECT_EQ(GI_GetPointEx("x", nullptr, nullptr, 0, p, 0, 0), -1) << "null puts the product's answer back";
  (void)oldPoint, (void)oldChoice;
  // The hooks without effect.
  const double zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  // A direction of length zero cannot be drawn and is refused; a unit direction is accepted.
  EXPECT_EQ(GI_DrawDirectionMark(zero, zero, 0), -1);
  EXPECT_EQ(GI_DrawDirectionMark(zero, up, 1), 0);
  EXPECT_EQ(GI_DrawTempPoint(zero, -1, 0), 0);
  EXPECT_EQ(GI_FlushOutput(), 0);
  // The setter returns the earlier value: 1 here, then 0 when the last call puts 1 back.
  EXPECT_EQ(GI_SetAskFittingTolerance(0), 1);
  EXPECT_EQ(GI_AskFittingTolerance(), 0);
  EXPECT_EQ(GI_SetAskFittingTolerance(1), 0);
}

TEST_F(GiFrameTest, InputsAreDeletedOnlyWhenThePolicySaysSo) {
  const double l1[6] = {0, 0, 0, 1, 0, 0}, l2[6] = {0, 1, 0, 1, 1, 0};
  AG_OB *a = InModel(AddLineCurve(l1)), *b = InModel(AddLineCurve(l2));
  AG_OB *both[2] = {a, b};
  EXPECT_EQ(GI_DeleteInputObjects(0, both), -1);
  EXPECT_EQ(GI_DeleteInputObjects(2, nullptr), -1);
  GI_SetDeleteInputsMode(0);
  // Mode 0 counts as success although nothing is removed, so callers need not know the policy.
  InCommand([&] { EXPECT_EQ(GI_DeleteInputObjects(2, both), 0); });
  EXPECT_EQ(ModelHeaders().size(), 2u);
  GI_SetDeleteInputsMode(1);
  // The single form sets the caller's pointer to null after a deletion, and that null is then
  // refused like the empty one further down.
  InCommand([&] { EXPECT_EQ(GI_DeleteInputObject(&both[0]), 0); });
  EXPECT_EQ(both[0], nullptr);
  EXPECT_EQ(ModelHeaders().size(), 1u);
  AG_OB *none = nullptr;
  EXPECT_EQ(GI_DeleteInputObject(&none), -1);
  EXPECT_EQ(GI_UnhighlightObjects(0, both), -1);
  // The second curve is still in the model, since mode 0 spared it.
  EXPECT_EQ(GI_UnhighlightObjects(1, &both[1]), 0);
}

namespace {
int32_t s_GiLateRuns;
int32_t GiLateHandler() { return ++s_GiLateRuns, 1; }
}  // namespace

TEST_F(GiFrameTest, AHandlerFilledFromAboveIsRegisteredWithItsTwin) {
  // May well be null, when the table has no handler for this keyword yet.
  GiCommandHandler kept = nullptr;
  for (const GiCommandEntry &e : g_GiCommandTable)
    if (strcmp(e.keyword, "writeOBJFile") == 0) kept = e.handler;
  EXPECT_EQ(GI_SetCommandHandler("noSuchKeyword", GiLateHandler), -1);
  EXPECT_EQ(GI_SetCommandHandler("writeOBJFile", nullptr), -1);
  ASSERT_EQ(GI_SetCommandHandler("writeOBJFile", GiLateHandler), 0);
  // Filling the table is not enough: the keyword and its twin become commands only when the set is
  // registered again.
  GI_RegisterCommands();
  ASSERT_NE(FindCommand("amwriteOBJFile"), nullptr);
  EXPECT_EQ(FindCommand("amwriteOBJFile")->handler, GiLateHandler);
  EXPECT_EQ(FindCommand("writeobjfile")->handler, GiLateHandler);
  s_GiLateRuns = 0;
  Run({"amwriteOBJFile"});
  EXPECT_EQ(s_GiLateRuns, 1);
  // Written straight into the table, because GI_SetCommandHandler refuses a null handler and the
  // kept one may be null.
  for (GiCommandEntry &e : g_GiCommandTable)
    if (strcmp(e.keyword, "writeOBJFile") == 0) e.handler = kept;
}

TEST_F(GiFrameTest, PointOnAReversedEdgeGivesTheEdgesOwnParameter) {
  AG_OB *box = InModel(Box(-2, -2, 0, 4));
  ASSERT_NE(box, nullptr);
  // An edge of the bottom face that runs against its 3-D curve.
  AG_TEDGE *reversed = nullptr;
  // Looks through the faces for an edge along the front of the bottom, y = -2 and z = 0, that runs
  // against its curve. An edge without a curve in space is skipped, as it has no end points to
  // compare.
  for (int i = 0; i < ag_ob_count(box) && !reversed; i++) {
    AG_FACE *f = GiFaceOf(box, i);
    for (AG_TEDGE *te = f->ob->te0; te && !reversed; te = te->next == f->ob->te0 ? nullptr : te->next) {
      AG_CURVE *edge = ag_te_edge(te);
      double a[3], b[3];
      if (!edge) continue;
      ag_crv_end_pt(edge, 0, a);
      ag_crv_end_pt(edge, 1, b);
      if (te->revedge && fabs(a[2]) < 1e-9 && fabs(b[2]) < 1e-9 && fabs(a[1] + 2) < 1e-9 && fabs(b[1] + 2) < 1e-9)
        reversed = te;
    }
  }
  ASSERT_NE(reversed, nullptr);
  s_GiOnCurve = reversed;
  ASSERT_NE(AddCommand("GiOnCurveProbe", GiOnCurveProbeCommand), nullptr);
  Run({"GiOnCurveProbe", Top(0.5, -2)});
  ASSERT_EQ(s_GiOnCurveResult, 0);
  double p[3];
  // A reversed edge runs over its curve backwards, and its parameter is the curve's with the sign
  // changed. To evaluate the curve itself the sign has to be turned back.
  ASSERT_GE(ag_eval1_0(-s_GiOnCurveT, ag_te_edge(reversed), p), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], s_GiOnCurvePoint[k], 1e-9);
  EXPECT_NEAR(s_GiOnCurvePoint[1], -2.0, 1e-9);
  EXPECT_NEAR(s_GiOnCurvePoint[0], 0.5, 0.1);
}

namespace {
int32_t s_GiObjectsResult, s_GiObjectsCount;
AG_OB **s_GiObjects;
// Frees the array of the run before, as the points probe does. The array belongs to the caller,
// but the objects in it stay the model's and must not be deleted.
int32_t GiObjectsProbeCommand() {
  free(s_GiObjects);
  s_GiObjects = nullptr;
  s_GiObjectsResult = GI_GetObjects(1, 0, &s_GiObjectsCount, &s_GiObjects);
  return 1;
}
int32_t s_GiOpenResult;
char s_GiOpenPath[GI_FILE_NAME_SIZE];
int32_t GiOpenProbeCommand() {
  FILE *f = nullptr;
  s_GiOpenResult = GI_GetOpenFile("Open", nullptr, "txt", 0, s_GiOpenPath, &f);
  GI_CloseFile(&f);
  return 1;
}
}  // namespace

TEST_F(GiFrameTest, ObjectsArePickedIntoANewArrayUntilEnter) {
  ASSERT_NE(AddCommand("GiObjectsProbe", GiObjectsProbeCommand), nullptr);
  const double l1[6] = {-4, 0, 0, -1, 0, 0}, l2[6] = {1, 3, 0, 4, 3, 0};
  AG_OB *a = InModel(AddLineCurve(l1)), *b = InModel(AddLineCurve(l2));
  Run({"GiObjectsProbe", Top(-2, 0), Top(2, 3), "enter"});
  ASSERT_EQ(s_GiObjectsResult, 0);
  ASSERT_EQ(s_GiObjectsCount, 2);
  // The objects come in the order of the clicks, as the model's own pointers.
  EXPECT_EQ(s_GiObjects[0], a);
  EXPECT_EQ(s_GiObjects[1], b);
  Run({"GiObjectsProbe", "key Escape"});
  EXPECT_EQ(s_GiObjectsResult, -2);
  EXPECT_EQ(s_GiObjects, nullptr);
  EXPECT_EQ(s_GiObjectsCount, 0);
}

TEST_F(GiFrameTest, OpenDialogReadsAnExistingFile) {
  ASSERT_NE(AddCommand("GiOpenProbe", GiOpenProbeCommand), nullptr);
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/gi_open_probe.txt";
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("x\n", f);
  fclose(f);
  Run({"GiOpenProbe", "answer " + path});
  EXPECT_EQ(s_GiOpenResult, 0);
  EXPECT_EQ(std::string(s_GiOpenPath), path);
  Run({"GiOpenProbe", "answer cancel"});
  EXPECT_EQ(s_GiOpenResult, -2);
  // The cancel clears the path that the first run had stored there.
  EXPECT_STREQ(s_GiOpenPath, "");
}

namespace {
// Steps the chooser to its second candidate and takes it.
void CALLBACK GiTakeSecondCandidate(HWND w, UINT, UINT_PTR id, DWORD) {
  HWND dlg = PlatformFindWindowByTitle("Choose between multiple objects");
  if (!dlg) dlg = PlatformFindWindowByTitle("Choose specific object");
  if (!dlg) return;
  KillTimer(w, id);
  SendMessageA(dlg, WM_COMMAND, 102, 0);  // Next
  SendMessageA(dlg, WM_COMMAND, IDOK, 0);
}
void CALLBACK GiCancelChooser(HWND w, UINT, UINT_PTR id, DWORD) {
  HWND dlg = PlatformFindWindowByTitle("Choose between multiple objects");
  if (!dlg) dlg = PlatformFindWindowByTitle("Choose specific object");
  if (!dlg) return;
  KillTimer(w, id);
  SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
}
}  // namespace

TEST_F(GiFrameTest, ChooseOneGivesTheChosenIndexOrMinusOne) {
  const double l1[6] = {0, 0, 0, 1, 0, 0}, l2[6] = {0, 1, 0, 1, 1, 0};
  AG_OB *two[2] = {InModel(AddLineCurve(l1)), InModel(AddLineCurve(l2))};
  // The same variable carries the number of candidates in and the chosen index out, so it is set
  // to 2 again before the second call.
  int32_t word = 2;
  SetTimer(g_MainWindow, 85, 50, GiTakeSecondCandidate);
  EXPECT_EQ(GI_ChooseOne(&word, two), 0);
  // The callback stops its own timer only after finding the window, so this covers the case where
  // it never did.
  KillTimer(g_MainWindow, 85);
  EXPECT_EQ(word, 1);
  word = 2;
  SetTimer(g_MainWindow, 86, 50, GiCancelChooser);
  EXPECT_EQ(GI_ChooseOne(&word, two), -1);
  KillTimer(g_MainWindow, 86);
  EXPECT_EQ(word, -1);
}

// ---- The boolean commands ----

TEST_F(GiFrameTest, BooleansOfOverlappingCubesHaveTheExactVolumes) {
  // Unit cubes at 0 and (0.5, 0.5, 0.5); each command on a fresh pair.
  struct Row {
    // The cubes share a corner block of 0.5 cubed, or 0.125. The union is 2 - 0.125 = 1.875 and
    // the difference 1 - 0.125 = 0.875. The last command gives the same volume as the difference
    // but keeps one of its inputs.
    const char *command;
    double volume;
    size_t deleted;
  } rows[] = {{"bu", 1.875, 2}, {"ambi", 0.125, 2}, {"bd", 0.875, 2}, {"ambt", 0.875, 1}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.command);
    ObjectHeader *a = AddKernelObject(Box(0, 0, 0, 1));
    ObjectHeader *b = AddKernelObject(Box(0.5, 0.5, 0.5, 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The picks on the cubes' edges that only one of them has.
    CommandRun run = Run({r.command, Top(0.2, 0), Top(1.5, 1.2)});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_EQ(run.deleted.size(), r.deleted) << run.Text();
    AG_OB *result = GetHeaderAgObject(run.created[0]);
    ASSERT_EQ(ag_type(result), AG_ID_SHELL);
    EXPECT_NEAR(ShellVolume(result), r.volume, 1e-6);
    // Empties the model so that the next row's clicks cannot land on the result of this one.
    FreeAllHeaders();
  }
}

TEST_F(GiFrameTest, ABooleanWithoutAResultSaysSoAndLeavesTheModel) {
  // Cubes apart: no intersection.
  AddKernelObject(Box(0, 0, 0, 1));
  AddKernelObject(Box(3, 0, 0, 1));
  // The boxes lie 2 apart, each clicked on its own edge, so the picks succeed and it is the
  // operation that has nothing to give.
  CommandRun run = Run({"bi", Top(0.5, 0), Top(3.5, 0)});
  EXPECT_TRUE(run.Printed("Unable to perform boolean intersection.  Slightly move one object and try again."))
      << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty() && run.deleted.empty());
  EXPECT_EQ(GiCountOfClass(AG_ID_SHELL), 2);
}

TEST_F(GiFrameTest, HardBooleansGiveTheExactVolumeOrTheFailureAndAnUnchangedModel) {
  // Each row: the second cube's corner, the command, its exact volume, and
  // whether the failure is an allowed answer (the kernel may not do every
  // touching case, but must never add a wrong shell).
  struct Row {
    // The thin overlap has a volume of 1e-4, which is taken off the union of 2 and the difference
    // of 1. The check below allows 1e-6, a hundredth of that, so a result that ignored the overlap
    // would be caught.
    const char *name;
    double x;
    const char *command;
    double volume;
    bool mayFail;
  } rows[] = {
      {"sharing a face: union", 1.0, "bu", 2.0, true},
      {"sharing a face: intersection", 1.0, "bi", 0.0, true},
      {"sharing a face: difference", 1.0, "bd", 1.0, true},
      {"overlap 1e-4: union", 1.0 - 1e-4, "bu", 2.0 - 1e-4, true},
      {"overlap 1e-4: difference", 1.0 - 1e-4, "bd", 1.0 - 1e-4, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AddKernelObject(Box(0, 0, 0, 1));
    AddKernelObject(Box(r.x, 0, 0, 1));
    // The second click lies on the far side of the second cube, at x = 1.8 or just under, where
    // the first cube, which ends at 1, cannot be picked by mistake.
    CommandRun run = Run({r.command, Top(0.2, 0), Top(r.x + 0.8, 1)});
    if (run.created.empty()) {
      EXPECT_TRUE(r.mayFail || r.volume == 0.0) << run.Text();
      EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
      // A failure must be complete: with nothing added, neither input may be gone.
      EXPECT_TRUE(run.deleted.empty());
      EXPECT_EQ(GiCountOfClass(AG_ID_SHELL), 2);
    } else {
      ASSERT_EQ(run.created.size(), 1u);
      // Cubes that only touch have no common volume, so for that row any shell at all is wrong and
      // the failure is the right answer.
      ASSERT_GT(r.volume, 0.0) << "a result where there is none";
      AG_OB *result = GetHeaderAgObject(run.created[0]);
      ASSERT_EQ(ag_type(result), AG_ID_SHELL);
      EXPECT_NE(((AG_SHELL *)result)->outer, 0) << "an open shell was added";
      EXPECT_NEAR(ShellVolume(result), r.volume, 1e-6);
    }
    FreeAllHeaders();
  }
}
