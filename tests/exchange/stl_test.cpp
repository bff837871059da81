// stl_test.cpp: STL export of closed solids: which objects go and the
// boxes about the others, the option dialog and its setting, a cancelled
// meshing, and the files read back by admesh, assimp and OCCT.
#include <math.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#ifdef ZT_HAVE_OCCT
#include <OSD_Path.hxx>
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#endif

#include "command_fixture.h"
#include "ag/ag_entry.h"
#include "commands/mesh_commands.h"
#include "commands/shapes.h"
#include "exchange/stl.h"
#include "exchange_fixture.h"
#include "gi_test_shapes.h"
#include "gi/gi_services.h"
#include "shell/settings.h"

using namespace exchange_fixture;

namespace {

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The facet count of a binary STL file (bytes 80 to 83), or -1.
long BinaryFacets(const std::string &bytes) {
  if (bytes.size() < 84) return -1;
  const unsigned char *p = (const unsigned char *)bytes.data() + 80;
  return (long)p[0] | (long)p[1] << 8 | (long)p[2] << 16 | (long)p[3] << 24;
}

// The first number after "label" and its colon in admesh's report; -1
// when the label is missing.
double AdmeshNumber(const std::string &report, const std::string &label) {
  const size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  const size_t colon = report.find(':', at);
  return colon == std::string::npos ? -1 : strtod(report.c_str() + colon + 1, nullptr);
}

}  // namespace

class StlTest : public CommandTest {
 protected:
  void SetUp() override {
    AddApplicationLayer(&g_ExchangeLayer);
    CommandTest::SetUp();
    MeshSettings = {MESH_DEFAULT_ANGLE, MESH_DEFAULT_ASPECT, 0, MESH_DEFAULT_MAX_TRIANGLES, 0, 0};
  }

  // The script line that presses an item of the mesh dialog.
  static std::string MeshDialogClick(int item) {
    HWND dlg = CreateDialogParamA(g_hInstance, "mesh", g_MainWindow, nullptr, 0);
    if (!dlg) return "click main 0 0";
    RECT r;
    GetWindowRect(GetDlgItem(dlg, item), &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dlg, &p);
    DestroyWindow(dlg);
    return "click Create mesh from NURBS object " + std::to_string(p.x) + " " + std::to_string(p.y);
  }

  // WriteStlFile under a platform script; its result.
  int32_t Write(const std::string &path, int32_t selectedOnly, const std::string &script) {
    EXPECT_EQ(PlatformSetScript(script.c_str()), 0);
    const int32_t r = WriteStlFile(path.c_str(), selectedOnly);
    PlatformSetScript("");
    return r;
  }

  int Boxes() { return PlatformLastMessageBox(nullptr, 0, nullptr, 0); }
  std::string LastBoxCaption() {
    char caption[256];
    PlatformLastMessageBox(nullptr, 0, caption, sizeof caption);
    return caption;
  }

  std::string Path(const std::string &name) { return folder_ + "/" + name; }

  // True when some console line holds the text.
  bool Holds(const std::string &text) {
    for (const std::string &l : Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  // The dialog's OK through Enter, then the mesh dialog's OK.
  std::string OkOk() { return "enter\n" + MeshDialogClick(IDOK) + "\n"; }
};

TEST_F(StlTest, ClosedShellsAndSelfClosedFacesGoAndTheRestIsToldOf) {
  const double corner[3] = {0, 0, 0}, extent[3] = {1, 2, 3};
  ObjectHeader *box = AddKernelObject(ag_sh_box_pts(corner, extent));
  ASSERT_NE(box, nullptr);
  const double a[3] = {5, 0, 0}, b[3] = {6, 1, 0};
  ObjectHeader *line = AddKernelObject(ag_line_crv(a, b, 3));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(StlExportKindOf(box), STL_EXPORTABLE);
  EXPECT_EQ(StlExportKindOf(line), STL_NOT_SOLID);
  // Save As: the shell, and no box about the curve.
  const int before = Boxes();
  const std::string p = Path("solids.stl");
  ASSERT_EQ(Write(p, 0, OkOk()), 1);
  EXPECT_EQ(Boxes(), before);
  const std::string bytes = ReadBytes(p);
  const long facets = BinaryFacets(bytes);
  EXPECT_GE(facets, 12);
  EXPECT_EQ((long)bytes.size(), 84 + 50 * facets);
  // Export of both selected: "Unable to export some objects" first.
  HeaderClass(box)->Select(box);
  HeaderClass(line)->Select(line);
  ASSERT_EQ(Write(p, 1, "answer ok\n" + OkOk()), 1);
  EXPECT_EQ(Boxes(), before + 1);
  EXPECT_EQ(LastBoxCaption(), "Unable to export some objects");
  // The torus face closed onto itself goes too.
  const ShapeInput s = gi_test_shapes::WorldShape(3, 1);
  AG_OB *torus = TorusFromInput(&s);
  AG_SHELL *shell = nullptr;
  ASSERT_EQ(ag_ob_to_sh(torus, &shell), 0);
  ag_ob_delete(&torus);
  AG_OB *one = shell;
  ASSERT_EQ(AddObjectToModel(one), 0);  // a one-face shell joins as its face
  EXPECT_EQ(StlExportKindOf(FirstHeader), STL_EXPORTABLE);
  EXPECT_EQ(ag_type(GetHeaderAgObject(FirstHeader)), AG_ID_FACE);
}

TEST_F(StlTest, OnlyAnOpenShellWritesNothing) {
  // Two squares side by side in one shell: open.
  AG_SHELL *shell = nullptr;
  for (double x : {0.0, 4.0}) {
    const double a[3] = {x, 0, 0}, b[3] = {x + 4, 0, 0}, c[3] = {x, 4, 0};
    AG_FACE *square = nullptr;
    ASSERT_EQ(ag_con_srf_3pt(a, b, c, &square), 0);
    ASSERT_EQ(ag_sh_add_face(square, &shell, 0, nullptr), 0);
  }
  ObjectHeader *h = NewAgObject(shell);
  ASSERT_NE(h, nullptr);
  HookupHeader(h);
  EXPECT_EQ(StlExportKindOf(h), STL_OPEN);
  const std::string p = Path("open.stl");
  const int before = Boxes();
  EXPECT_EQ(Write(p, 0, "answer ok\n"), 0);
  EXPECT_EQ(Boxes(), before + 1);
  char text[2048];
  PlatformLastMessageBox(text, sizeof text, nullptr, 0);
  EXPECT_NE(std::string(text).find("The objects you are trying to export are unfinished solids."), std::string::npos)
      << text;
  EXPECT_EQ(LastBoxCaption(), "Unable to export those objects");
  EXPECT_FALSE(Exists(p));
}

TEST_F(StlTest, TheSettingPreselectsTheFormAndOkKeepsIt) {
  struct Case {
    const char *stored;
    int32_t want;
    const char *kept;
  } cases[] = {{"TEXT", STL_TEXT, "Ascii"}, {"ascii", STL_TEXT, "Ascii"}, {"Binary", STL_BINARY, "Binary"},
               {"other", STL_BINARY, "Binary"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    WritePrivateProfileStringA("STL", "Default", c.stored, g_IniPath);
    ASSERT_EQ(PlatformSetScript("enter\n"), 0);
    EXPECT_EQ(DialogBoxParamA(g_hInstance, STL_DIALOG_NAME, g_MainWindow, StlOptionsDialogProc, 0), c.want);
    char kept[32];
    GetPrivateProfileStringA("STL", "Default", "", kept, sizeof kept, g_IniPath);
    EXPECT_STREQ(kept, c.kept);
  }
}

TEST_F(StlTest, ACancelledMeshingWritesNothing) {
  const double corner[3] = {0, 0, 0}, extent[3] = {1, 1, 1};
  ASSERT_NE(AddKernelObject(ag_sh_box_pts(corner, extent)), nullptr);
  const std::string p = Path("cancelled.stl");
  EXPECT_EQ(Write(p, 0, "enter\n" + MeshDialogClick(IDCANCEL) + "\n"), 0);
  EXPECT_TRUE(Holds("Meshing canceled - STL file not created."));
  EXPECT_FALSE(Exists(p));
  // A cancelled option dialog, too.
  EXPECT_EQ(Write(p, 0, "key Escape\n"), 0);
  EXPECT_FALSE(Exists(p));
}

TEST_F(StlTest, ABoxReadsBackInAdmeshAssimpAndOcct) {
  // A box of volume 6.
  const double corner[3] = {0, 0, 0}, extent[3] = {1, 2, 3};
  ASSERT_NE(AddKernelObject(ag_sh_box_pts(corner, extent)), nullptr);
  const std::string boxBin = Path("box.stl"), boxText = Path("box_text.stl");
  WritePrivateProfileStringA("STL", "Default", "Binary", g_IniPath);
  ASSERT_EQ(Write(boxBin, 0, OkOk()), 1);
  WritePrivateProfileStringA("STL", "Default", "Ascii", g_IniPath);
  ASSERT_EQ(Write(boxText, 0, OkOk()), 1);
  const long facets = BinaryFacets(ReadBytes(boxBin));
  // Every quad of the box's mesh is two facets.
  EXPECT_EQ(facets % 2, 0);
  // The golden box: the writer's bytes for this box and these settings.
  EXPECT_EQ(ReadBytes(boxBin), ReadBytes(std::string(ZT_TEST_DATA_DIR) + "/exchange_box.stl"));
  const std::string text = ReadBytes(boxText);
  EXPECT_EQ(text.compare(0, 12, "solid OBJECT"), 0);
  size_t count = 0;
  for (size_t at = 0; (at = text.find("facet normal", at)) != std::string::npos; at++) count++;
  EXPECT_EQ((long)count, facets);

#ifdef ZT_HAVE_OCCT
  // OCCT reads the same facets from both files.
  for (const std::string &f : {boxBin, boxText}) {
    Handle(Poly_Triangulation) t = RWStl::ReadFile(OSD_Path(f.c_str()));
    ASSERT_FALSE(t.IsNull()) << f;
    EXPECT_EQ(t->NbTriangles(), facets) << f;
  }
#endif
  if (HaveAssimp()) {
    EXPECT_EQ(AssimpCount(boxBin, "Faces:"), facets);
  }
  std::string out;
  if (RunCapture("admesh '" + boxBin + "' 2>&1", &out)) {
    // admesh: the facet count, nothing disconnected, one part, the volume.
    EXPECT_EQ(AdmeshNumber(out, "Number of facets"), facets) << out;
    EXPECT_EQ(AdmeshNumber(out, "Total disconnected facets"), 0) << out;
    EXPECT_EQ(AdmeshNumber(out, "Number of parts"), 1) << out;
    EXPECT_NEAR(AdmeshNumber(out, "Volume"), 6.0, 1e-4) << out;
  }
}
