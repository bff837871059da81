// print_test.cpp: printing to the platform's PDF printer: the dialog's
// answers and what is kept from them, copies as pages (pdfinfo), printing
// to scale measured on pdftoppm's picture, pen widths at both resolutions,
// Ghostscript and pdftoppm reading the file, the golden file.
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../shell/shell_test_util.h"
#include "display/objects.h"
#include "display/viewport.h"
#include "exchange/hardcopy.h"
#include "exchange_fixture.h"
#include "zt_test_paths.h"

using namespace exchange_fixture;

namespace {

bool Have(const char *program) { return system((std::string("which ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// A grey picture read from a binary PGM file.
struct Gray {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};

Gray ReadPgm(const std::string &path) {
  Gray g;
  const std::string b = ReadFile(path);
  int maxv = 0, n = 0;
  if (sscanf(b.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &maxv, &n) != 3 || g.w <= 0 || g.h <= 0) return Gray();
  const size_t at = (size_t)n + 1;
  if (b.size() < at + (size_t)g.w * g.h) return Gray();
  g.px.assign(b.begin() + (long)at, b.begin() + (long)at + (long)g.w * g.h);
  return g;
}

class PrintTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    g_PrintAllViewports = 0;
    g_PrintToScale = 0;
    g_PrintScale = 1.0;
    // The printer writes into the current folder: the test's own, so that
    // tests running side by side never share the file.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    pdf_ = folder_ + "/" PRINT_DOCUMENT_NAME ".pdf";
  }
  void TearDown() override {
    unlink(pdf_.c_str());
    if (!cwd_.empty()) {
      EXPECT_EQ(chdir(cwd_.c_str()), 0);
    }
    FreePrintSettings();
    ExchangeTest::TearDown();
  }
  int32_t Print(const std::string &answer) {
    EXPECT_EQ(PlatformSetScript(("answer " + answer + "\n").c_str()), 0);
    return PrintCommand();
  }
  // Top alone, active, without grid and axes, over a flat triangle whose
  // edges run along x from 0 to 2.
  void TwoUnitLine() {
    Viewport *top = Named("Top");
    ASSERT_NE(top, nullptr);
    SetActiveViewport(top);
    for (Viewport *vp = FirstViewport; vp; vp = vp->next) vp->showGrid = vp->showAxes = 0;
    ASSERT_NE(AddTestMesh({0, 0, 0, 2, 0, 0, 1, 0, 0}, {0, 1, 2, 2}), nullptr);
  }
  // The dark columns of the picture pdftoppm makes at 100 dpi: their span.
  int DarkSpan() {
    const std::string stem = Path("page");
    std::string out;
    if (!RunCapture("pdftoppm -r 100 -gray '" + pdf_ + "' '" + stem + "' 2>&1", &out)) return -1;
    const Gray g = ReadPgm(stem + "-1.pgm");
    int lo = g.w, hi = -1;
    for (int y = 0; y < g.h; y++)
      for (int x = 0; x < g.w; x++)
        if (g.px[(size_t)y * g.w + x] < 128) {
          lo = x < lo ? x : lo;
          hi = x > hi ? x : hi;
        }
    return hi >= lo ? hi - lo + 1 : 0;
  }
  std::string pdf_, cwd_;
};

TEST_F(PrintTest, NoActiveViewportCancelAndTheKeptPrinter) {
  Viewport *active = g_ActiveViewport;
  g_ActiveViewport = NULL;
  EXPECT_EQ(Print("ok 1056=1"), 0);
  EXPECT_TRUE(Holds("There is no active viewport."));
  g_ActiveViewport = active;
  ASSERT_NE(g_PrintDevMode, nullptr);
  ASSERT_NE(g_PrintDevNames, nullptr);
  const HGLOBAL mode = g_PrintDevMode, names = g_PrintDevNames;
  EXPECT_EQ(Print("cancel"), 0);
  EXPECT_EQ(g_PrintDevMode, mode);
  EXPECT_EQ(g_PrintDevNames, names);
  const DEVNAMES *dn = (const DEVNAMES *)GlobalLock(g_PrintDevNames);
  EXPECT_STREQ((const char *)dn + dn->wDeviceOffset, PL_PRINTER_DEVICE);
  GlobalUnlock(g_PrintDevNames);
  struct stat st;
  EXPECT_NE(stat(pdf_.c_str(), &st), 0);
  EXPECT_EQ(PrintSetupCommand(), 1);
  EXPECT_EQ(g_PrintDevMode, mode);
}

TEST_F(PrintTest, ThreeCopiesGiveThreePagesReadByPdfinfoGhostscriptAndPdftoppm) {
  ASSERT_NE(AddTestMesh({0, 0, 0, 4, 0, 0, 4, 3, 0, 0, 3, 0}, {0, 1, 2, 3}), nullptr);
  ASSERT_EQ(Print("ok 1154=3"), 1);
  const std::string bytes = ReadFile(pdf_);
  ASSERT_EQ(bytes.compare(0, 8, "%PDF-1.4"), 0);
  EXPECT_EQ(bytes.find("CreationDate"), std::string::npos);
  // The same page gives the same bytes.
  ASSERT_EQ(Print("ok 1154=3"), 1);
  EXPECT_EQ(ReadFile(pdf_), bytes);
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/outputs_three_copies.pdf";
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_TRUE(WriteFile(golden, bytes));
  }
  EXPECT_EQ(bytes, ReadFile(golden));
  if (!Have("pdfinfo") || !Have("pdftoppm") || !Have("gs")) GTEST_SKIP() << "poppler-utils or ghostscript not installed";
  std::string out;
  ASSERT_TRUE(RunCapture("pdfinfo '" + pdf_ + "' 2>&1", &out)) << out;
  const size_t at = out.find("Pages:");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(strtol(out.c_str() + at + 6, NULL, 10), 3) << out;
  EXPECT_TRUE(RunCapture("gs -q -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + pdf_ + "' 2>&1", &out)) << out;
  EXPECT_EQ(out, "");
  EXPECT_GT(DarkSpan(), 0);
}

// In a parallel view at 1 inch per unit a 2-unit line is 2 inches long;
// 0 in the edit prints at 1 inch per unit and the dialog shows 1 after.
TEST_F(PrintTest, ToScaleInAParallelViewAndZeroMeansOne) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  TwoUnitLine();
  for (const char *scale : {"1", "0"}) {
    ASSERT_EQ(Print(std::string("ok 1056=1 101=1 102=") + scale), 1) << scale;
    EXPECT_EQ(g_PrintToScale, 1);
    EXPECT_EQ(g_PrintScale, 1.0);
    const int span = DarkSpan();
    EXPECT_GE(span, 199) << scale;
    EXPECT_LE(span, 201) << scale;
  }
}

TEST_F(PrintTest, ToScaleLeavesAPerspectiveViewAlone) {
  Viewport *persp = Named("Perspective");
  ASSERT_NE(persp, nullptr);
  SetActiveViewport(persp);
  ASSERT_NE(AddTestMesh({0, 0, 0, 2, 0, 0, 2, 2, 0}, {0, 1, 2, 2}), nullptr);
  ASSERT_EQ(Print("ok 1056=1 101=0"), 1);
  const std::string plain = ReadFile(pdf_);
  ASSERT_EQ(Print("ok 1056=1 101=1 102=0.25"), 1);
  EXPECT_EQ(ReadFile(pdf_), plain);
}

TEST_F(PrintTest, ObjectPensFollowTheResolutionAndTheGlobalsAreRestored) {
  ASSERT_NE(AddTestMesh({0, 0, 0, 2, 0, 0, 2, 2, 0}, {0, 1, 2, 2}), nullptr);
  const double p[3] = {1, 1, 0};
  ObjectHeader *pt = NewPointHeader(p);
  ASSERT_NE(pt, nullptr);
  HookupHeader(pt);
  const int32_t ellipse = g_GdiMarkerIsEllipse, half = g_GdiMarkerHalfSize, hard = g_HardCopyDrawing;
  ASSERT_EQ(Print("ok 1056=1"), 1);
  std::string bytes = ReadFile(pdf_);
  EXPECT_NE(bytes.find(" 2 w "), std::string::npos);  // mesh pen
  EXPECT_EQ(g_GdiMarkerIsEllipse, ellipse);
  EXPECT_EQ(g_GdiMarkerHalfSize, half);
  EXPECT_EQ(g_HardCopyDrawing, hard);
  // 600 dots per inch through the DEVMODE: pens 4 (points) and 5 (other
  // objects); the page is twice as many pixels.
  DEVMODE *dm = (DEVMODE *)GlobalLock(g_PrintDevMode);
  dm->dmPrintQuality = PL_PRINTER_HIGH_DPI;
  GlobalUnlock(g_PrintDevMode);
  ASSERT_EQ(Print("ok 1056=1"), 1);
  bytes = ReadFile(pdf_);
  EXPECT_NE(bytes.find("0.12 0 0 -0.12 0 792 cm"), std::string::npos);
  EXPECT_NE(bytes.find(" 4 w "), std::string::npos);
}

TEST_F(PrintTest, AllViewportsKeepTheWindowLayout) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) vp->showGrid = vp->showAxes = 0;
  // A small square at the origin shows in each of the three views.
  ASSERT_NE(AddTestMesh({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, {0, 1, 2, 3}), nullptr);
  ASSERT_EQ(Print("ok 1057=1"), 1);
  EXPECT_EQ(g_PrintAllViewports, 1);
  const std::string stem = Path("all");
  std::string out;
  ASSERT_TRUE(RunCapture("pdftoppm -r 50 -gray '" + pdf_ + "' '" + stem + "' 2>&1", &out)) << out;
  const Gray g = ReadPgm(stem + "-1.pgm");
  ASSERT_GT(g.w, 0);
  // Ink in the left half (Top), and in both quarters of the right half
  // (Perspective above, Front below).
  auto ink = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (g.px[(size_t)y * g.w + x] < 128) return true;
    return false;
  };
  EXPECT_TRUE(ink(0, 0, g.w / 2, g.h));
  EXPECT_TRUE(ink(g.w / 2, 0, g.w, g.h / 2));
  EXPECT_TRUE(ink(g.w / 2, g.h / 2, g.w, g.h));
}

TEST_F(PrintTest, DefaultPrinterFromTheProfile) {
  char entry[200];
  GetProfileString("windows", "device", "", entry, sizeof entry);
  EXPECT_STREQ(entry, PL_PRINTER_DEVICE "," PL_PRINTER_DRIVER "," PL_PRINTER_PORT);
  HDC dc = GetDefaultPrinterDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), PL_PRINTER_DPI);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2550);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3300);
  DeleteDC(dc);
}

}  // namespace
