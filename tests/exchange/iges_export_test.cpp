// iges_export_test.cpp: the IGES export front end: the types kept in the
// settings file and their defaults, the two dialogs answered by script,
// the refusals, the selection, a golden file, and round trips read back by
// OCCT and by our own import.
#include <math.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#ifdef ZT_HAVE_OCCT
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <IGESControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <sanitizer/lsan_interface.h>
#endif

#include "ag/ag_mass.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "exchange/iges.h"
#include "exchange_fixture.h"
#include "kobject_fixtures.h"
#include "shell/settings.h"

using namespace exchange_fixture;

namespace {

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Set(const char *section, const char *key, const char *value) {
  WritePrivateProfileStringA(section, key, value, g_IniPath);
}

// The entity types of the file's directory section, read from the records
// themselves (column 73 'D', the type in columns 1 to 8 of the first of
// each pair).
std::multiset<int> EntityTypes(const std::string &bytes) {
  std::multiset<int> types;
  std::istringstream in(bytes);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 80 || line[72] != 'D') continue;
    if (first) types.insert(atoi(line.substr(0, 8).c_str()));
    first = !first;
  }
  return types;
}

// The file with its date fields (the 13H date and time strings of the
// global section) masked.
std::string MaskDates(std::string bytes) {
  for (size_t at = bytes.find("13H"); at != std::string::npos; at = bytes.find("13H", at + 3))
    if (at + 16 <= bytes.size() && bytes[at + 9] == '.')
      for (size_t i = at + 3; i < at + 16; i++) bytes[i] = '#';
  return bytes;
}

// An import callback that only counts.
int CountOnly(AF_IGESR_FILE *, void *counter, AF_IGES_DE *, AF_IGES_DE *, int, const float *, AG_OB *ob) {
  if (!ob) return 0;
  ++*(int32_t *)counter;
  ag_ob_delete(&ob);
  return 0;
}

}  // namespace

class IgesExportTest : public ExchangeTest {
 protected:
  // The script line that clicks an item of a dialog made from the
  // template, with the caption it has while shown.
  static std::string Click(const char *name, DLGPROC proc, int item, const std::string &caption) {
    HWND dlg = CreateDialogParamA(g_hInstance, name, g_MainWindow, proc, 0);
    if (!dlg) return "click main 0 0";
    RECT r;
    GetWindowRect(GetDlgItem(dlg, item), &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dlg, &p);
    DestroyWindow(dlg);
    return "click " + caption + " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  }
  static std::string NewTypeClick() {
    return Click(IGES_WRITE_DIALOG_NAME, IgesWriteDialogProc, IGES_WRITE_NEW_TYPE, "Write IGES File");
  }
  // After New Type that button has the focus, so Enter would press it
  // again: OK is clicked.
  static std::string OkClick() { return Click(IGES_WRITE_DIALOG_NAME, IgesWriteDialogProc, IDOK, "Write IGES File"); }

  // WriteIgesFile under a platform script; its result.
  using ExchangeTest::Write;
  int32_t Write(const std::string &path, int32_t selectedOnly, const std::string &script) {
    EXPECT_EQ(PlatformSetScript(script.c_str()), 0);
    const int32_t r = WriteIgesFile(path.c_str(), selectedOnly);
    PlatformSetScript("");
    return r;
  }

  // The summary the write dialog shows for the current settings.
  std::string Summary() {
    HWND dlg = CreateDialogParamA(g_hInstance, IGES_WRITE_DIALOG_NAME, g_MainWindow, IgesWriteDialogProc,
                                  (LPARAM) "x.igs");
    char text[1024] = "";
    GetDlgItemTextA(dlg, IGES_WRITE_SUMMARY, text, sizeof text);
    DestroyWindow(dlg);
    return text;
  }

  // The type list's entries and the selected one ("" for none).
  std::vector<std::string> TypeList(std::string *selected) {
    HWND dlg = CreateDialogParamA(g_hInstance, IGES_WRITE_DIALOG_NAME, g_MainWindow, IgesWriteDialogProc,
                                  (LPARAM) "x.igs");
    std::vector<std::string> out;
    const int n = (int)SendDlgItemMessageA(dlg, IGES_WRITE_TYPE_LIST, CB_GETCOUNT, 0, 0);
    char text[300];
    for (int i = 0; i < n; i++) {
      SendDlgItemMessageA(dlg, IGES_WRITE_TYPE_LIST, CB_GETLBTEXT, i, (LPARAM)text);
      out.push_back(text);
    }
    const int sel = (int)SendDlgItemMessageA(dlg, IGES_WRITE_TYPE_LIST, CB_GETCURSEL, 0, 0);
    *selected = sel >= 0 ? out[sel] : "";
    DestroyWindow(dlg);
    return out;
  }

  ObjectHeader *Add(AG_OB *ob) {
    ObjectHeader *h = NewAgObject(ob);
    if (h) HookupHeader(h);
    return h;
  }
};

TEST_F(IgesExportTest, TypesReadTheirKeysAndKeepDefaultsElsewhere) {
  IgesWriteOptions o;
  ASSERT_EQ(LoadIgesWriteOptions("None", &o), 1);
  EXPECT_EQ(o.eol, 1);
  EXPECT_EQ(o.units, 10);
  EXPECT_EQ(o.scale, 1.0);
  EXPECT_EQ(o.tolerance, 1e-6);
  EXPECT_EQ(o.solidMode, 0);
  EXPECT_EQ(o.surfaceMode, 0);
  EXPECT_EQ(o.fitRationals + o.fitHighDegree + o.clampEndKnots, 0);
  // Texts and key names without regard to case; unknown texts keep the
  // default.
  Set("IGES_a", "eol", "lf");
  Set("IGES_a", "UNITS", "Feet");
  Set("IGES_a", "Scale", "2.5");
  Set("IGES_a", "Tolerance", "0.001");
  Set("IGES_a", "Solid", "186");
  Set("IGES_a", "Surface", "144");
  Set("IGES_a", "FitRationals", "y");
  Set("IGES_b", "EOL", "crlf-ish");
  Set("IGES_b", "Units", "furlongs");
  ASSERT_EQ(LoadIgesWriteOptions("IGES_a", &o), 1);
  EXPECT_EQ(o.eol, 0);
  EXPECT_EQ(o.units, 4);
  EXPECT_EQ(o.scale, 2.5);
  EXPECT_EQ(o.tolerance, 0.001);
  EXPECT_EQ(o.solidMode, 186);
  EXPECT_EQ(o.surfaceMode, 144);
  EXPECT_EQ(o.fitRationals, 1);
  ASSERT_EQ(LoadIgesWriteOptions("IGES_b", &o), 1);
  EXPECT_EQ(o.eol, 1);
  EXPECT_EQ(o.units, 10);
  char name[32];
  const struct {
    int32_t unit, plural;
    const char *name;
  } units[] = {{1, 1, "inches"}, {1, 0, "inch"},     {4, 1, "feet"},        {4, 0, "foot"},
               {9, 0, "micron"}, {11, 1, "microinches"}, {10, 0, "centimeter"}, {3, 1, ""}};
  for (const auto &u : units) {
    EXPECT_EQ(IgesUnitName(u.unit, u.plural, name, sizeof name), u.name[0] != 0);
    EXPECT_STREQ(name, u.name);
  }
}

TEST_F(IgesExportTest, TheSummaryNamesTheSelectedTypesOptions) {
  EXPECT_EQ(Summary(),
            "Write solids as separate surfaces\nWrite surfaces as type 143\nCreate an MS-DOS style text file\n"
            "1 Zento unit = 1 centimeter\nIGES tolerance = 1e-06\n");
  Set("IGES_shop", "Solid", "184");
  Set("IGES_shop", "Surface", "144");
  Set("IGES_shop", "EOL", "LF");
  Set("IGES_shop", "Units", "inches");
  Set("IGES_shop", "Scale", "2.5");
  Set("IGES_shop", "Tolerance", "0.0001");
  Set("IGES", "Current", "IGES_shop");
  EXPECT_EQ(Summary(),
            "Write solids as IGES entity 184\nWrite surfaces as type 144\nCreate a UNIX style text file\n"
            "1 Zento unit = 2.5 inches\nIGES tolerance = 0.0001\n");
  Set("IGES_shop", "Surface", "128");
  Set("IGES_shop", "EOL", "CR");
  Set("IGES_shop", "Solid", "7");
  EXPECT_EQ(Summary(),
            "Write surfaces as type 128 - ignoring all trim curves\nCreate a Macintosh style text file\n"
            "1 Zento unit = 2.5 inches\nIGES tolerance = 0.0001\n");
}

TEST_F(IgesExportTest, TheTypeListIsSortedAndSelectsTheCurrentType) {
  Set("Stuff", "x", "1");
  Set("IGES_shop", "Solid", "0");
  Set("iges_Bench", "Solid", "0");
  Set("IGES_aero", "Solid", "0");
  std::string selected;
  EXPECT_EQ(TypeList(&selected), (std::vector<std::string>{"aero", "Bench", "shop"}));
  EXPECT_EQ(selected, "");
  Set("IGES", "Current", "IGES_shop");
  TypeList(&selected);
  EXPECT_EQ(selected, "shop");
  // A value without the prefix names the entry itself.
  Set("IGES", "Current", "aero");
  TypeList(&selected);
  EXPECT_EQ(selected, "aero");
  EXPECT_EQ(IgesTypeExists("BENCH"), 1);
  EXPECT_EQ(IgesTypeExists("Stuff"), 0);
  EXPECT_EQ(IgesTypeExists("IGES"), 0);
}

TEST_F(IgesExportTest, ASettingsFileWithoutSectionsListsNoTypes) {
  ASSERT_TRUE(WriteFile(g_IniPath, ""));
  std::string selected;
  EXPECT_EQ(TypeList(&selected), (std::vector<std::string>{"No Defined Types"}));
}

TEST_F(IgesExportTest, ANewTypeWithTheDialogsDefaultsIsStoredAndMadeCurrent) {
  Add(kobject_fixtures::CubicSpline(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0}));
  const std::string p = Path("metric.igs");
  // New Type, the name, OK in the new-type dialog, OK in the write dialog.
  ASSERT_EQ(Write(p, 0, NewTypeClick() + "type metric\nkey Enter\nkey Enter\n" + OkClick()), 1);
  std::string ini = ReadBytes(g_IniPath);
  ini.erase(std::remove(ini.begin(), ini.end(), '\r'), ini.end());
  const size_t at = ini.find("[IGES_metric]");
  ASSERT_NE(at, std::string::npos) << ini;
  const size_t end = ini.find("\n\n", at);
  EXPECT_EQ(ini.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at),
            "[IGES_metric]\nSolid=0\nSurface=143\nEOL=CRLF\nUnits=centimeters\nScale=1\nTolerance=1e-06\n"
            "FitRationals=n\nFitHighDegree=n\nClampEndKnots=n\n");
  char current[64];
  GetPrivateProfileStringA("IGES", "Current", "", current, sizeof current, g_IniPath);
  EXPECT_STREQ(current, "IGES_metric");
  // The file carries the type: CRLF records, centimetres (unit flag 10).
  const std::string igs = ReadBytes(p);
  ASSERT_GT(igs.size(), 80u);
  EXPECT_EQ(igs.substr(80, 2), "\r\n");
  EXPECT_NE(igs.find(",10,2HCM,"), std::string::npos);
  EXPECT_EQ(EntityTypes(igs).count(126), 1u);
}

TEST_F(IgesExportTest, AnExistingNameIsReplacedOnlyAfterYes) {
  Set("IGES_metric", "Units", "inches");
  Set("IGES_metric", "Scale", "25.4");
  const std::string before = ReadBytes(g_IniPath);
  // No keeps the section as it was; the write dialog is then cancelled.
  EXPECT_EQ(Write(Path("a.igs"), 0, NewTypeClick() + "type Metric\nkey Enter\nanswer no\nkey Escape\n"), 0);
  char text[256], caption[64];
  PlatformLastMessageBox(text, sizeof text, caption, sizeof caption);
  EXPECT_STREQ(text, "A type named Metric already exists.\nDo you want to replace it?");
  EXPECT_STREQ(caption, "Replace IGES Type?");
  EXPECT_EQ(ReadBytes(g_IniPath), before);
  EXPECT_FALSE(std::ifstream(Path("a.igs")).good());
  // Yes runs the new-type dialog, whose defaults replace the old keys.
  EXPECT_EQ(Write(Path("a.igs"), 0, NewTypeClick() + "type metric\nkey Enter\nanswer yes\nkey Enter\nkey Escape\n"),
            0);
  IgesWriteOptions o;
  LoadIgesWriteOptions("IGES_metric", &o);
  EXPECT_EQ(o.units, 10);
  EXPECT_EQ(o.scale, 1.0);
}

TEST_F(IgesExportTest, NamesThatWouldBreakTheSettingsFileAreRefused) {
  const struct {
    std::string name;
    int32_t valid;
  } rows[] = {{"metric", 1},         {"shop floor 2", 1}, {"", 0},          {"a[b", 0},
              {"a]b", 0},            {"a=b", 0},          {"a;b", 0},       {"tab\there", 0},
              {"del\x7f", 0},        {std::string(64, 'x'), 1}, {std::string(65, 'x'), 0}};
  for (const auto &r : rows) EXPECT_EQ(IgesTypeNameIsValid(r.name.c_str()), r.valid) << r.name;
  const std::string before = ReadBytes(g_IniPath);
  const int boxes = PlatformLastMessageBox(nullptr, 0, nullptr, 0);
  EXPECT_EQ(Write(Path("a.igs"), 0, NewTypeClick() + "type x=y\nkey Enter\nanswer ok\nkey Escape\n"), 0);
  char caption[64];
  EXPECT_EQ(PlatformLastMessageBox(nullptr, 0, caption, sizeof caption), boxes + 1);
  EXPECT_STREQ(caption, "Invalid IGES Type Name");
  EXPECT_EQ(ReadBytes(g_IniPath), before);
}

TEST_F(IgesExportTest, AnUnwritablePathOrAFailedWriteIsReportedAndLeavesNothing) {
  Add(kobject_fixtures::BoxShell());
  const std::string p = Path("no-such-folder/part.igs");
  EXPECT_EQ(Write(p, 0, "key Enter\n"), 0);
  EXPECT_TRUE(Holds("Cannot create file named " + p + " - IGES file not created."));
  // Writes that fail part way (files limited to 2000 bytes): the old file
  // stays and no temporary file is left beside it.
  const std::string kept = Write("kept.igs", "old contents\n");
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 2000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t written = Write(kept, 0, "key Enter\n");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(Holds("Cannot create file named " + kept + " - IGES file not created."));
  EXPECT_EQ(ReadBytes(kept), "old contents\n");
  std::string listing;
  RunCapture("ls '" + folder_ + "'", &listing);
  EXPECT_EQ(listing.find("kept.igs."), std::string::npos) << listing;
  // Cancel writes nothing.
  EXPECT_EQ(Write(Path("cancelled.igs"), 0, "key Escape\n"), 0);
  EXPECT_FALSE(std::ifstream(Path("cancelled.igs")).good());
}

TEST_F(IgesExportTest, TheSelectionSkipsObjectsShowingTheirControlPoints) {
  ObjectHeader *a = Add(kobject_fixtures::CubicSpline(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0}));
  ObjectHeader *b = Add(kobject_fixtures::CubicSpline(3, {0, 5, 0, 1, 7, 0, 3, 7, 1, 4, 5, 0}));
  Add(kobject_fixtures::CubicSpline(3, {0, 9, 0, 1, 9, 2, 3, 9, 1, 4, 9, 0}));
  a->flags |= HEADER_SELECTED;
  b->flags |= HEADER_SELECTED;
  ASSERT_EQ(AgObjectPointsOn(b), 1);
  const std::string p = Path("sel.igs");
  ASSERT_EQ(Write(p, 1, "key Enter\n"), 1);
  EXPECT_EQ(EntityTypes(ReadBytes(p)).count(126), 1u);
  ASSERT_EQ(Write(p, 0, "key Enter\n"), 1);
  EXPECT_EQ(EntityTypes(ReadBytes(p)).count(126), 3u);
}

TEST_F(IgesExportTest, ACubicCurveMatchesTheGoldenFile) {
  Add(kobject_fixtures::CubicSpline(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0, 6, 1, 2}));
  // A relative name: the file's own name goes into its global section.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  const int32_t written = Write("exchange_cubic.igs", 0, "key Enter\n");
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(written, 1);
  const std::string ours = ReadBytes(Path("exchange_cubic.igs"));
  const std::string golden = ReadBytes(std::string(ZT_TEST_DATA_DIR) + "/exchange_cubic.igs");
  if (getenv("ZT_UPDATE_GOLDEN")) std::ofstream(std::string(ZT_TEST_DATA_DIR) + "/exchange_cubic.igs") << ours;
  EXPECT_EQ(MaskDates(ours), MaskDates(golden));
  EXPECT_NE(ours.find("26HZentrovale ( Mar 18 1997 )"), std::string::npos);
}

TEST_F(IgesExportTest, ASolidAssemblyIsADefinitionThatImportSkips) {
  // Written as 184 the box's faces are subordinate and the assembly has
  // entity use 2 (a definition): the import keeps neither, as it keeps only
  // independent entries of use 0 or 3.  Written as 402 the faces stand
  // alone and the group (use 3) lists them: each face comes once, through
  // the group.
  Add(kobject_fixtures::BoxShell());
  const struct {
    const char *solid;
    int type, objects;
  } rows[] = {{"184", 184, 0}, {"402", 402, 6}};
  for (const auto &r : rows) {
    Set("IGES_solids", "Solid", r.solid);
    Set("IGES", "Current", "IGES_solids");
    const std::string p = Path(std::string("solid") + r.solid + ".igs");
    ASSERT_EQ(Write(p, 0, "key Enter\n"), 1);
    EXPECT_EQ(EntityTypes(ReadBytes(p)).count(r.type), 1u) << r.solid;
    int32_t count = -1;
    ASSERT_EQ(ReadIgesFileWithCallback(p.c_str(), CountOnly, &count), 1);
    EXPECT_EQ(count, r.objects) << r.solid;
  }
}

#ifdef ZT_HAVE_OCCT
namespace {

struct OcctRead {
  int faces = 0, solids = 0, edges = 0;
  double area = 0, volume = 0;
};

OcctRead ReadWithOcct(const std::string &path) {
  OcctRead r;
  // OCCT keeps some of its allocations to the end of the process.
  __lsan::ScopedDisabler peer_allocations_not_checked;
  IGESControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return r;
  reader.TransferRoots();
  const TopoDS_Shape s = reader.OneShape();
  if (s.IsNull()) return r;
  for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next()) r.faces++;
  for (TopExp_Explorer e(s, TopAbs_SOLID); e.More(); e.Next()) r.solids++;
  for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) r.edges++;
  // Adaptive integration: OCCT's fixed Gauss rule is off by 0.2 % on a
  // rational full cylinder.
  GProp_GProps a, v;
  BRepGProp::SurfaceProperties(s, a, 1e-9);
  r.area = a.Mass();
  if (r.solids) {
    BRepGProp::VolumeProperties(s, v, 1e-9);
    r.volume = v.Mass();
  }
  return r;
}

}  // namespace
#endif

TEST_F(IgesExportTest, ShellsFacesAndCurvesComeBackThroughOcctAndOurImport) {
#ifndef ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed";
#else
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 3};
  int st = 0;
  // The areas and the volume are ours, measured before writing (the box's
  // and the ring's also analytic).  The file is in centimetres and OCCT
  // reads in millimetres: areas come back 100 times and volumes 1000 times
  // larger.
  const double box_area = 2 * (6 + 8 + 12), ring_area = M_PI * (4 - 1);
  const struct Case {
    const char *name;
    int object;  // 0 box, 1 ring face, 2 cylinder face, 3 cubic curve
    const char *solid, *surface;
    std::vector<int> present, absent;
    int faces;
    double area, volume;  // analytic, or 0 for none
    int ours;             // objects our import makes of the file
  } cases[] = {
      // The box's faces are untrimmed: bare surfaces under 143 and 144.
      {"box, 143", 0, "0", "143", {128}, {143, 144, 186}, 6, box_area, 0, 6},
      {"box, 186", 0, "186", "143", {186, 514, 510, 504, 502}, {}, 6, box_area, 24, 6},
      {"ring, 143", 1, "0", "143", {143, 141, 128}, {144, 142}, 1, ring_area, 0, 1},
      {"ring, 144", 1, "0", "144", {144, 142, 128}, {143, 141}, 1, ring_area, 0, 1},
      {"ring, 128", 1, "0", "128", {128}, {141, 142, 143, 144}, 1, 0, 0, 1},
      {"cylinder, 144", 2, "0", "144", {128}, {}, 1, 0, 0, 1},
      {"cubic, 143", 3, "0", "143", {126}, {128}, 0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearModel();
    AG_OB *ob = c.object == 0   ? (AG_OB *)kobject_fixtures::BoxShell()
                : c.object == 1 ? (AG_OB *)kobject_fixtures::AnnulusFace(0, 0, 2, 1)
                : c.object == 2 ? (AG_OB *)ag_face_from_srf(ag_srf_cylinder(A, B, 1.5, &st))
                                : (AG_OB *)kobject_fixtures::CubicSpline(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0});
    ASSERT_NE(ob, nullptr);
    double area = -1, err = 0, volume = -1;
    if (ag_type(ob) == AG_ID_FACE) ag_face_area((AG_FACE *)ob, 1e-10, 1e-12, &area, &err);
    if (ag_type(ob) == AG_ID_SHELL) {
      ag_sh_area((AG_SHELL *)ob, 1e-10, 1e-12, &area, &err);
      AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)ag_ob_copy(ob));
      double centroid[3], ce, ve;
      if (ag_volume_centroid(part, 1e-9, centroid, &volume, &ce, &ve) > 1) volume = -1;
      AG_OB *p = part;
      ag_ob_delete(&p);
    }
    if (c.area > 0) {
      EXPECT_NEAR(area, c.area, 1e-9 * c.area);
    }
    if (c.volume > 0) {
      EXPECT_NEAR(volume, c.volume, 1e-9 * c.volume);
    }
    Add(ob);
    Set("IGES_trip", "Solid", c.solid);
    Set("IGES_trip", "Surface", c.surface);
    Set("IGES", "Current", "IGES_trip");
    const std::string p = Path("trip.igs");
    ASSERT_EQ(Write(p, 0, "key Enter\n"), 1);
    const std::multiset<int> types = EntityTypes(ReadBytes(p));
    std::string listed;
    for (int t : types) listed += std::to_string(t) + " ";
    for (int t : c.present) EXPECT_GT(types.count(t), 0u) << t << " in " << listed;
    for (int t : c.absent) EXPECT_EQ(types.count(t), 0u) << t << " in " << listed;
    const OcctRead r = ReadWithOcct(p);
    EXPECT_EQ(r.faces, c.faces);
    if (c.faces > 0 && c.surface != std::string("128")) {
      EXPECT_NEAR(r.area / (100 * area), 1.0, 1e-6) << r.area;
    }
    if (c.volume > 0) {
      EXPECT_EQ(r.solids, 1);
      EXPECT_NEAR(r.volume / (1000 * volume), 1.0, 1e-6) << r.volume;
    }
    if (c.object == 2) {
      EXPECT_GE(r.edges, 1);
    }
    // Our own import reads it back.
    ClearModel();
    int32_t count = 0;
    ASSERT_EQ(ReadIgesFileWithCallback(p.c_str(), AddIgesImportObject, &count), 1);
    EXPECT_EQ(count, c.ours);
    EXPECT_EQ((int)ObjectsOfClass(AgObjectClassId).size(), count);
  }
#endif
}
