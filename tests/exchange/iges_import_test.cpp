// iges_import_test.cpp: the IGES import front end of Open and Merge: the
// entries it keeps, the tidying of what it makes, the journal beside the
// file, the refusals, and the faces of Debian's sample parts measured
// against OCCT's reading of the same files.
#include <math.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#ifdef ZT_HAVE_OCCT
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <IGESControl_Reader.hxx>
#include <TopoDS_Shape.hxx>
#include <sanitizer/lsan_interface.h>
#endif

#include "ag/ag_entry.h"
#include "ag/ag_mass.h"
#include "ag/ag_srf_make.h"
#include "command_fixture.h"
#include "display/ag_object.h"
#include "exchange/iges.h"
#include "exchange_fixture.h"
#include "gi/gi_iges.h"
#include "iges_file_fixture.h"
#include "shell/settings.h"

using namespace exchange_fixture;
using iges_file_fixture::WriteIgesLines;

namespace {

// Packs the three fields into one status word. The blank value sits in the lowest bits and the
// other two are shifted above it. Nothing is masked, so a value too large for its field would
// spill into the next.
int32_t Status(int blank, int subordinate, int use) {
  return blank | subordinate << IGES_SUBORDINATE_SHIFT | use << IGES_ENTITY_USE_SHIFT;
}

// A file that cannot be opened gives an empty string and no error. The journal test relies on this
// to show that no journal was made.
std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The model's kernel objects of a class.
std::vector<AG_OB *> KernelObjects(int type) {
  // The pointers are borrowed: each object still belongs to the header it was found through, so
  // callers must not delete them.
  std::vector<AG_OB *> out;
  for (ObjectHeader *h : ObjectsOfClass(AgObjectClassId)) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ag_type(ob) == type) out.push_back(ob);
  }
  return out;
}

// The import's own callback, with Escape pressed once the third object
// has come.
int AddThenEscape(AF_IGESR_FILE *file, void *counter, AF_IGES_DE *attributes, AF_IGES_DE *entry, int level,
                  const float *colour, AG_OB *ob) {
  // The object is added before the counter is looked at, so the test sees the count with this
  // object in it.
  AddIgesImportObject(file, counter, attributes, entry, level, colour, ob);
  // The counter is the int32_t the test handed to the reader. Testing for exactly 3 posts the key
  // at that count and not again for later objects.
  if (*(int32_t *)counter == 3) PostMessageA(g_MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  // The return value does not end the import, since the first two calls return 0 as well. It is
  // the posted key that has to stop it.
  return 0;
}

// The area of every face of the model, shells' faces included.
double ModelFaceArea() {
  double total = 0;
  std::vector<AG_FACE *> faces;
  for (AG_OB *f : KernelObjects(AG_ID_FACE)) faces.push_back((AG_FACE *)f);
  // Faces inside a shell have to be fetched from the shell itself. Looking only for face objects
  // in the model would leave their area out of the total.
  for (AG_OB *s : KernelObjects(AG_ID_SHELL))
    for (int i = 0; i < ag_ob_count(s); i++) faces.push_back((AG_FACE *)ag_ob_get(s, i));
  for (AG_FACE *f : faces) {
    double a = 0, err = 0;
    // A face whose area cannot be computed adds nothing, so such a failure shows up as a total
    // that is too small.
    if (ag_face_area(f, 1e-9, 1e-6, &a, &err) == 0) total += a;
  }
  return total;
}

}  // namespace

TEST(IgesEntries, OnlyIndependentGeometryOfConvertibleTypesIsKept) {
  // Each row changes the type or one status field from a plain line, so a failing row points at
  // the rule that broke. Types 399 and 402 sit on either side of the end of the annotation range.
  struct Row {
    const char *name;
    int type;
    int32_t status;
    int32_t kept;
  } rows[] = {
      {"a line", 110, Status(0, 0, 0), 1},
      {"use flag 3", 110, Status(0, 0, 3), 1},
      {"a blanked line is still kept", 110, Status(1, 0, 0), 1},
      {"use flag 1 (annotation)", 110, Status(0, 0, 1), 0},
      {"use flag 5 (parameter space)", 126, Status(0, 0, 5), 0},
      {"physically dependent", 126, Status(0, 1, 0), 0},
      {"logically dependent", 126, Status(0, 2, 0), 0},
      {"type 0", 0, Status(0, 0, 0), 0},
      {"a transformation", 124, Status(0, 0, 0), 0},
      {"annotation 300", 300, Status(0, 0, 0), 0},
      {"annotation 399", 399, Status(0, 0, 0), 0},
      {"just past annotation", 402, Status(0, 0, 0), 1},
      {"a solid assembly of geometry", 184, Status(0, 0, 0), 1},
      {"a solid assembly kept as a definition", 184, Status(0, 0, 2), 0},
  };
  for (const Row &r : rows) {
    AF_IGES_DE de;
    // The rest of the entry is zeroed, so only the type and status can decide the answer.
    memset(&de, 0, sizeof de);
    de.type = r.type;
    de.status = r.status;
    EXPECT_EQ(IgesEntryIsImported(&de), r.kept) << r.name;
  }
  // A null entry is allowed and counts as not imported.
  EXPECT_EQ(IgesEntryIsImported(nullptr), 0);
}

TEST_F(ExchangeTest, IgesTidyingStartsCurvesAtZeroAndCutsFacesToTheirLoops) {
  // A line on [5, 7]: on [0, its length] afterwards.
  const double a[3] = {1, 1, 0}, b[3] = {4, 5, 0};
  AG_CURVE *line = ag_line_crv(a, b, 3);
  ASSERT_NE(line, nullptr);
  double d[4];
  TidyIgesObject(line);
  ASSERT_GE(ag_domain(line, d), 0);
  EXPECT_NEAR(d[0], 0, 1e-12);
  // The ends differ by (3, 4, 0), so the length is 5.
  EXPECT_NEAR(d[1], 5, 1e-12);
  // A bilinear 3 x 2 surface: domains of its control-polygon lengths.
  const double cp[] = {0, 0, 0, 1, 0, 0, 3, 0, 0, 0, 2, 0, 1, 2, 0, 3, 2, 0};
  int st = 0;
  AG_SURFACE *srf = ag_bld_srf_kn(1, 2, nullptr, 1, 1, nullptr, 0, 0, cp, 3, 0, &st);
  ASSERT_NE(srf, nullptr);
  TidyIgesObject(srf);
  // For a surface, d holds both low ends first and then both high ends, so each direction is
  // checked as d[0] with d[2] and d[1] with d[3]. For the curve above, d[0] and d[1] are the two
  // ends.
  ASSERT_GE(ag_domain(srf, d), 0);
  EXPECT_NEAR(d[0], 0, 1e-12);
  EXPECT_NEAR(d[2], 3, 1e-12);
  EXPECT_NEAR(d[1], 0, 1e-12);
  EXPECT_NEAR(d[3], 2, 1e-12);
  // A face over part of a wider surface: its surface cut to the loop.
  const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, p2[3] = {0, 2, 0};
  AG_FACE *face = nullptr;
  ASSERT_EQ(ag_con_srf_3pt(p0, p1, p2, &face), 0);
  TidyIgesObject(face);
  ASSERT_GE(ag_domain(face->srf, d), 0);
  EXPECT_NEAR(d[0], 0, 1e-12);
  // The loop reaches 2 units from p0 to p1, so the cut surface must be 2 wide in that direction.
  EXPECT_NEAR(d[2] - d[0], 2, 1e-9);
  // These objects were never put in the model, so the test must delete them itself. The call takes
  // the address of an AG_OB pointer, so each one goes through o.
  AG_OB *o = line;
  ag_ob_delete(&o);
  o = srf;
  ag_ob_delete(&o);
  o = face;
  ag_ob_delete(&o);
}

TEST_F(ExchangeTest, IgesOpenKeepsTheSurfaceOfCurvesThatOnlyTrimIt) {
  const std::string path = std::string(ZT_TEST_DATA_DIR) + "/curve_on_surface.igs";
  // Starting at -1 proves that the read sets the counter itself. If it only added to the old
  // value, the count would be one less than the number of objects in the model.
  int32_t count = -1;
  ASSERT_EQ(ReadIgesFileWithCallback(path.c_str(), AddIgesImportObject, &count), 1);
  EXPECT_TRUE(Holds("Reading IGES file " + path));
  EXPECT_TRUE(Holds("Imported " + std::to_string(count) + " entities from IGES file " + path + "."));
  // The 126 of entity use 5 is not imported on its own.
  EXPECT_GE(count, 1);
  EXPECT_EQ((int)ObjectsOfClass(AgObjectClassId).size(), count);
  // An Open links without the undo record.
  EXPECT_EQ(g_ReadIntoUndo, 0);
}

TEST_F(ExchangeTest, IgesJournalIsWrittenBesideTheFileWhenAsked) {
  const std::string igs = Path("part.igs");
  // The part is copied into the test's folder because the journal is written beside the file that
  // is read. Reading the sample in place would leave a log among the test data.
  ASSERT_TRUE(WriteFile(igs, ReadText(std::string(ZT_TEST_DATA_DIR) + "/self_placed_surfaces.igs")));
  WritePrivateProfileStringA("IGES", "CreateImportLog", "y", g_IniPath);
  ASSERT_EQ(ReadIgesFile(igs.c_str()), 1);
  WritePrivateProfileStringA("IGES", "CreateImportLog", "n", g_IniPath);
  const std::string log = ReadText(Path("part.log"));
  ASSERT_FALSE(log.empty());
  std::istringstream in(log);
  std::string line;
  const std::string rule(78, '=');
  std::getline(in, line);
  EXPECT_EQ(line, "Zento IGES import journal (build date: Mar 18 1997)");
  std::getline(in, line);
  EXPECT_EQ(line, rule);
  std::getline(in, line);
  EXPECT_EQ(line, "IGES File: " + igs);
  std::getline(in, line);
  // The time changes from run to run, so only its label is compared.
  EXPECT_EQ(line.compare(0, 6, "Time: "), 0);
  std::getline(in, line);
  EXPECT_EQ(line, rule);
  for (const char *head : {"Start Section:\n", "Global Section:\n", "Directory Entries (sorted):\n",
                           "Ent. Name  Blank Ent. use Subordinate Level Color  Type Form Hierarchy DEptr Xfrm Label   "
                           "Subscr\n"})
    EXPECT_NE(log.find(head), std::string::npos) << head;
  // Without the setting no journal is made.
  remove(Path("part.log").c_str());
  ASSERT_EQ(ReadIgesFile(igs.c_str()), 1);
  EXPECT_TRUE(ReadText(Path("part.log")).empty());
}

TEST_F(ExchangeTest, IgesFilesThatCannotBeReadAreRefused) {
  const size_t before = Lines().size();
  EXPECT_EQ(ReadIgesFile(Path("missing.igs").c_str()), 0);
  EXPECT_EQ(Lines().size(), before);  // silently
  const std::string bad = Write("bad.igs", "this is not an IGES file\n");
  EXPECT_EQ(ReadIgesFile(bad.c_str()), 0);
  EXPECT_TRUE(Holds("Unable to read IGES file " + bad));
  // A refused file must leave no partly read objects in the model.
  EXPECT_TRUE(ObjectsOfClass(AgObjectClassId).empty());
}

TEST_F(ExchangeTest, IgesSamplePartsHaveTheFaceAreaOcctReads) {
#ifndef ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed";
#else
  const char *sample = "/usr/share/opencascade/data/iges/bearing.iges";
  if (!std::ifstream(sample)) GTEST_SKIP() << "occt-misc is not installed";
  int32_t count = 0;
  ASSERT_EQ(ReadIgesFileWithCallback(sample, AddIgesImportObject, &count), 1);
  EXPECT_GT(count, 0);
  const double ours = ModelFaceArea();
  // OCCT keeps some of its allocations to the end of the process.
  __lsan::ScopedDisabler peer_allocations_not_checked;
  IGESControl_Reader reader;
  ASSERT_EQ(reader.ReadFile(sample), IFSelect_RetDone);
  reader.TransferRoots();
  GProp_GProps props;
  BRepGProp::SurfaceProperties(reader.OneShape(), props);
  // Surface properties are computed with unit density, so the mass is the area.
  const double theirs = props.Mass();
  ASSERT_GT(theirs, 0);
  // The ratio makes the tolerance relative: one part in a thousand whatever the size of the part.
  // The check that theirs is above 0 guards the division.
  EXPECT_NEAR(ours / theirs, 1.0, 1e-3) << ours << " vs " << theirs;
#endif
}

TEST_F(ExchangeTest, IgesEscapeStopsTheImportAndKeepsWhatCame) {
  const std::string p = Path("ten.igs");
  ASSERT_TRUE(WriteIgesLines(p, 10));
  int32_t count = 0;
  // An interrupted import still returns 1, because what arrived before the key is kept.
  ASSERT_EQ(ReadIgesFileWithCallback(p.c_str(), AddThenEscape, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ObjectsOfClass(AgObjectClassId).size(), 3u);
  const std::vector<std::string> lines = Lines();
  size_t at = 0;
  while (at < lines.size() && lines[at] != "Import interrupted.") at++;
  // The search stops at the end if the message is missing. Asking for at + 1 to be in range
  // catches that and also makes the summary line below readable.
  ASSERT_LT(at + 1, lines.size());
  EXPECT_EQ(lines[at - 1], "Reading IGES entity 3 of 10 ...");
  EXPECT_EQ(lines[at + 1], "Imported 3 entities from IGES file " + p + ".");
}

TEST_F(ExchangeTest, IgesJournalMatchesTheGoldenJournal) {
  ASSERT_TRUE(WriteIgesLines(Path("lines.igs"), 4));
  WritePrivateProfileStringA("IGES", "CreateImportLog", "y", g_IniPath);
  // A relative name, as the journal shows the path it was given.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  const int32_t read = ReadIgesFile("lines.igs");
  // The working folder and the setting are both put back before the result of the read is
  // asserted, so a failed read does not carry them over into later tests.
  ASSERT_EQ(chdir(cwd), 0);
  WritePrivateProfileStringA("IGES", "CreateImportLog", "n", g_IniPath);
  ASSERT_EQ(read, 1);
  // The import's time and the file's creation time are masked.
  auto masked = [](std::string text) {
    // The leading line break ties each label to the start of a line, so the same words further
    // along a line are not masked.
    for (const std::string field : {"\nTime: ", "\n  File Created On:        "}) {
      const size_t at = text.find(field);
      if (at == std::string::npos) continue;
      const size_t from = at + field.size();
      text.replace(from, text.find('\n', from) - from, "#");
    }
    return text;
  };
  const std::string ours = ReadText(Path("lines.log"));
  const std::string golden_path = std::string(ZT_TEST_DATA_DIR) + "/exchange_lines_journal.log";
  // The golden file is stored with its real times, which is why both sides are masked in the
  // comparison. In an update run the file is compared with what was just written.
  if (getenv("ZT_UPDATE_GOLDEN")) std::ofstream(golden_path) << ours;
  EXPECT_EQ(masked(ours), masked(ReadText(golden_path)));
}

// Open and Merge of an IGES file through the commands.
class IgesOpenMergeTest : public CommandTest {
 protected:
  void SetUp() override {
    // The exchange layer is added before the base SetUp runs, so it is already in place for
    // everything done there. Keep this order.
    AddApplicationLayer(&g_ExchangeLayer);
    CommandTest::SetUp();
  }
};

TEST_F(IgesOpenMergeTest, MergeIsUndoneInOneStepAndOpenIsNoUndoRecord) {
  const std::string p = folder_ + "/five.igs";
  ASSERT_TRUE(WriteIgesLines(p, 5));
  // The "answer" entry supplies the file name that the command asks for.
  command_fixture::CommandRun run = Run({"Merge", "answer " + p});
  EXPECT_EQ(run.created.size(), 5u) << run.Text();
  EXPECT_EQ(ObjectsOfClass(AgObjectClassId).size(), 5u);
  EXPECT_EQ(g_ReadIntoUndo, 0);
  // One Undo must remove all five lines. It also empties the model, so the count after Open is
  // that of Open alone.
  Run({"Undo"});
  EXPECT_TRUE(ObjectsOfClass(AgObjectClassId).empty());
  run = Run({"Open", "answer " + p});
  // The run reports no created objects although the model then holds five, which is how Open
  // differs from Merge here.
  EXPECT_TRUE(run.created.empty()) << run.Text();
  EXPECT_EQ(ObjectsOfClass(AgObjectClassId).size(), 5u);
}
