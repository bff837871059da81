// metafile_test.cpp: placeable metafiles of the active viewport: the
// extents, the header with its key and checksum, the refused values, the
// pens of WMF and QWMF, the annotation font and dot labels, libwmf reading
// every file, and the golden file.  The records are read back by a parser
// of this test's own.
#include <sys/stat.h>
#include <unistd.h>

#include <math.h>

#include <map>

#include "../shell/shell_test_util.h"
#include "display/objects.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "exchange/hardcopy.h"
#include "exchange_fixture.h"
#include "zt_test_paths.h"

using namespace exchange_fixture;

namespace {

uint16_t W16(const std::string &b, size_t at) { return (uint16_t)((uint8_t)b[at] | ((uint8_t)b[at + 1] << 8)); }
uint32_t W32(const std::string &b, size_t at) { return W16(b, at) | ((uint32_t)W16(b, at + 2) << 16); }

struct Record {
  uint16_t function;
  std::vector<uint16_t> params;
};

// The placeable header's fields and the metafile's records; ok only when
// every size in the file agrees with the bytes.
struct Parsed {
  bool ok = false;
  uint32_t key = 0;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t unitsPerInch = 0, checksum = 0, computed = 0;
  uint16_t objects = 0;
  std::vector<Record> records;
};

Parsed Parse(const std::string &b) {
  Parsed p;
  if (b.size() < 22 + 18) return p;
  p.key = W32(b, 0);
  p.left = (int16_t)W16(b, 6);
  p.top = (int16_t)W16(b, 8);
  p.right = (int16_t)W16(b, 10);
  p.bottom = (int16_t)W16(b, 12);
  p.unitsPerInch = W16(b, 14);
  p.checksum = W16(b, 20);
  for (size_t i = 0; i < 20; i += 2) p.computed ^= W16(b, i);
  const size_t m = 22;
  if (W16(b, m) != 1 || W16(b, m + 2) != 9 || W16(b, m + 4) != 0x0300) return p;
  const uint32_t words = W32(b, m + 6);
  p.objects = W16(b, m + 10);
  const uint32_t maxRecord = W32(b, m + 12);
  if ((size_t)words * 2 != b.size() - m) return p;
  size_t at = m + 18;
  uint32_t longest = 0;
  while (at + 6 <= b.size()) {
    const uint32_t size = W32(b, at);
    if (size < 3 || at + 2 * (size_t)size > b.size()) return p;
    Record r;
    r.function = W16(b, at + 4);
    for (uint32_t k = 3; k < size; k++) r.params.push_back(W16(b, at + 2 * k));
    if (size > longest) longest = size;
    p.records.push_back(r);
    at += 2 * (size_t)size;
    if (r.function == 0) break;
  }
  p.ok = at == b.size() && !p.records.empty() && p.records.back().function == 0 && longest == maxRecord;
  return p;
}

const uint16_t kCreatePen = 0x02FA, kTextOut = 0x0521, kMapMode = 0x0103, kWindowExt = 0x020C,
               kLineTo = 0x0213, kMoveTo = 0x0214;

struct Pen {
  uint16_t width;
  COLORREF color;
  bool operator<(const Pen &o) const { return width != o.width ? width < o.width : color < o.color; }
};

// The pens made for drawing objects (the stock pen put back after each
// object is recorded too, one pixel wide).
std::map<Pen, int> Pens(const Parsed &p) {
  std::map<Pen, int> pens;
  for (const Record &r : p.records)
    if (r.function == kCreatePen && r.params[1] > 1)
      pens[{r.params[1], (COLORREF)(r.params[3] | (r.params[4] << 16))}]++;
  return pens;
}

int Count(const Parsed &p, uint16_t function) {
  int n = 0;
  for (const Record &r : p.records) n += r.function == function;
  return n;
}

class MetafileTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    g_WmfSettings = WmfSettings{WMF_DEFAULT_SHEET_WIDTH, WMF_DEFAULT_SHEET_HEIGHT, WMF_DEFAULT_DPI, {}, 0.0};
  }
  // A copy of a real viewport with the given pixel size (the view's other
  // fields as the window has them).
  Viewport Sized(int w, int h) {
    Viewport v = *g_ActiveViewport;
    v.width = w;
    v.height = h;
    v.sizeX = w;
    v.sizeY = h;
    return v;
  }
  // A square mesh in the plane z = 0 around the origin.
  ObjectHeader *Square(double s) {
    return AddTestMesh({-s, -s, 0, s, -s, 0, s, s, 0, -s, s, 0}, {0, 1, 2, 3});
  }
  // The file WMF (or QWMF) writes when the Save As dialog answers path.
  std::string Run(int32_t grey, const std::string &name, int32_t *result = NULL) {
    const std::string path = Path(name);
    EXPECT_EQ(PlatformSetScript(("answer " + path + "\n").c_str()), 0);
    const int32_t r = grey ? QWMFCommand() : WMFCommand();
    if (result) *result = r;
    return ReadFile(path);
  }
  int TempFiles() {
    std::string out;
    RunCapture("ls /tmp | grep -c '^zt_wmf_' || true", &out);
    return atoi(out.c_str());
  }
};

TEST_F(MetafileTest, ExtentsFollowTheSheetAndTheViewportAspect) {
  struct Case {
    int w, h;
    double sheetW, sheetH;
    int dpi;
    double xe, ye;
  } cases[] = {{400, 300, 3.5, 10.0, 600, 2100, 1575}, {300, 300, 8, 4, 100, 400, 400}, {200, 400, 2, 2, 100, 100, 200}};
  for (const Case &c : cases) {
    Viewport v = Sized(c.w, c.h);
    double xe = 0, ye = 0;
    const std::string temp = Path("t.wmf");
    HMETAFILE mf = WriteViewportMetafile(&v, c.dpi, c.sheetW, c.sheetH, &xe, &ye, temp.c_str(), 0);
    ASSERT_NE(mf, nullptr) << c.w;
    DeleteMetaFile(mf);
    EXPECT_DOUBLE_EQ(xe, c.xe) << c.w;
    EXPECT_DOUBLE_EQ(ye, c.ye) << c.w;
    // The picture's own records: anisotropic mapping over the extents.
    const std::string bytes = std::string(22, '\0') + ReadFile(temp);
    const Parsed p = Parse(bytes);
    ASSERT_TRUE(p.ok);
    ASSERT_GE(p.records.size(), 3u);
    EXPECT_EQ(p.records[0].function, kMapMode);
    EXPECT_EQ(p.records[0].params[0], MM_ANISOTROPIC);
    EXPECT_EQ(p.records[1].function, kWindowExt);
    EXPECT_EQ(p.records[1].params, (std::vector<uint16_t>{(uint16_t)c.ye, (uint16_t)c.xe}));
  }
}

TEST_F(MetafileTest, PlaceableHeaderKeyExtentsAndChecksum) {
  EXPECT_EQ(PlaceableMetafileChecksum(2100, 1575, 600),
            (uint16_t)(0xCDD7 ^ 0x9AC6 ^ 0 ^ 0 ^ 0 ^ 2100 ^ 1575 ^ 600 ^ 0 ^ 0));
  EXPECT_EQ(PlaceableMetafileChecksum(2100, 1575, 600), 0x5B5A);
  const std::string temp = Write("body.bin", std::string("\x01\x00\x09\x00", 4) + std::string(40000, 'q'));
  const std::string target = Path("out.wmf");
  ASSERT_EQ(WritePlaceableMetafile(temp.c_str(), target.c_str(), 2100, 1575, 600), 1);
  const std::string b = ReadFile(target);
  ASSERT_EQ(b.size(), 22u + 40004u);
  EXPECT_EQ(W32(b, 0), WMF_PLACEABLE_KEY);
  EXPECT_EQ(W16(b, 4), 0);
  EXPECT_EQ(W16(b, 6), 0);
  EXPECT_EQ(W16(b, 8), 0);
  EXPECT_EQ(W16(b, 10), 2100);
  EXPECT_EQ(W16(b, 12), 1575);
  EXPECT_EQ(W16(b, 14), 600);
  EXPECT_EQ(W32(b, 16), 0u);
  EXPECT_EQ(W16(b, 20), 0x5B5A);
  EXPECT_EQ(b.substr(22), ReadFile(temp));
  // Values the 16-bit fields cannot hold, and a missing source.
  EXPECT_EQ(WritePlaceableMetafile(temp.c_str(), target.c_str(), 32768, 10, 600), 0);
  EXPECT_EQ(WritePlaceableMetafile(temp.c_str(), target.c_str(), 10, 10, 65536), 0);
  EXPECT_EQ(WritePlaceableMetafile(Path("none").c_str(), target.c_str(), 10, 10, 600), 0);
}

// A value not above 0 or beyond the header's fields: 0, no message, no
// file, and no temporary file left.
TEST_F(MetafileTest, InvalidValuesGiveNoFile) {
  ASSERT_NE(Square(1), nullptr);
  const int before = TempFiles();
  struct Case {
    double w, h;
    int32_t dpi;
  } cases[] = {{3.5, 10, 0}, {0, 10, 600}, {3.5, -1, 600}, {60, 60, 600}, {1, 1, 65536}};
  for (const Case &c : cases) {
    g_WmfSettings.sheetWidth = c.w;
    g_WmfSettings.sheetHeight = c.h;
    g_WmfSettings.dotsPerInch = c.dpi;
    const std::vector<std::string> linesBefore = Lines();
    int32_t r = -1;
    const std::string bytes = Run(0, "bad.wmf", &r);
    EXPECT_EQ(r, 0) << c.w << " " << c.dpi;
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(Lines(), linesBefore);
  }
  EXPECT_EQ(TempFiles(), before);
}

TEST_F(MetafileTest, QwmfGreysUnselectedAndBlackensSelectedWhileWmfUsesLayerColours) {
  ObjectHeader *a = Square(1);
  ObjectHeader *b = Square(2);
  ASSERT_TRUE(a && b);
  b->flags |= HEADER_SELECTED;
  const Parsed q = Parse(Run(1, "q.wmf"));
  ASSERT_TRUE(q.ok);
  std::map<Pen, int> pens = Pens(q);
  EXPECT_EQ((pens[{4, RGB(180, 180, 180)}]), 1);
  EXPECT_EQ((pens[{5, RGB(0, 0, 0)}]), 1);
  EXPECT_EQ(pens.size(), 2u);
  HPEN layerPen = CreateObjectLayerPen(a);
  LOGPEN lp;
  GetObject(layerPen, sizeof lp, &lp);
  DeleteObject(layerPen);
  const Parsed w = Parse(Run(0, "w.wmf"));
  ASSERT_TRUE(w.ok);
  pens = Pens(w);
  EXPECT_EQ((pens[{5, lp.lopnColor}]), 2);
  EXPECT_EQ(pens.size(), 1u);
  // Each square's four edges are drawn.
  EXPECT_GE(Count(w, kLineTo), 8);
  EXPECT_GE(Count(w, kMoveTo), 1);
  EXPECT_EQ(Count(w, kTextOut), 0);
}

TEST_F(MetafileTest, FontDialogFlagsHeightAndMessage) {
  ASSERT_EQ(PlatformSetScript("answer DejaVu Sans,12\n"), 0);
  ASSERT_EQ(SetWMFFontCommand(), 1);
  DWORD flags = 0;
  const int calls = PlatformChooseFontCalls(&flags);
  EXPECT_EQ(flags, 0x50001u);
  EXPECT_EQ(g_WmfSettings.fontHeightDots, 100.0);
  EXPECT_EQ(g_WmfSettings.font.lfHeight, -100);
  EXPECT_TRUE(Holds("Using font DejaVu Sans set for 600 dpi."));
  ASSERT_EQ(PlatformSetScript("answer cancel\n"), 0);
  EXPECT_EQ(SetWMFFontCommand(), 0);
  EXPECT_EQ(PlatformChooseFontCalls(&flags), calls + 1);
  EXPECT_EQ(flags, 0x50041u);
}

TEST_F(MetafileTest, AnnotationsAskTheFontOnlyWhenThereAreSomeAndLabelsOutsideDrawNothing) {
  ASSERT_NE(Square(1), nullptr);
  const int calls = PlatformChooseFontCalls(NULL);
  Parse(Run(0, "plain.wmf"));
  EXPECT_EQ(PlatformChooseFontCalls(NULL), calls);
  // A dot label at the origin, one far outside the view.
  const double inside[3] = {0, 0, 0}, outside[3] = {1e6, 1e6, 0};
  for (const double *p : {inside, outside}) {
    ObjectHeader *h = NewPointHeader(p);
    ASSERT_NE(h, nullptr);
    HookupHeader(h);
    ObjectUserData *u = FindOrAddUserData(h, ANNOTATE_DOT_KEY);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(SetUserDataValue(u, "A1", 3), 1);
    EXPECT_EQ(GetAnnotationUserData(h), ANNOTATION_DOT);
  }
  EXPECT_EQ(GetAnnotationUserData(FirstHeader->next->next), 0);  // the square
  ASSERT_EQ(PlatformSetScript(("answer DejaVu Sans,10\nanswer " + Path("dots.wmf") + "\n").c_str()), 0);
  ASSERT_EQ(WMFCommand(), 1);
  EXPECT_EQ(PlatformChooseFontCalls(NULL), calls + 1);
  const Parsed p = Parse(ReadFile(Path("dots.wmf")));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(Count(p, kTextOut), 1);
}

TEST_F(MetafileTest, LibwmfReadsItAndTheFileEqualsItsGolden) {
  ASSERT_NE(Square(1), nullptr);
  ObjectHeader *big = Square(3);
  ASSERT_NE(big, nullptr);
  big->flags |= HEADER_SELECTED;
  const std::string a = Run(1, "a.wmf"), b = Run(1, "b.wmf");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/outputs_squares.wmf";
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_TRUE(WriteFile(golden, a));
  }
  EXPECT_EQ(a, ReadFile(golden));
  if (system("wmf2svg --version >/dev/null 2>&1") != 0 && system("which wmf2svg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "libwmf-bin (wmf2svg) not installed";
  std::string out;
  const bool ran = RunCapture("wmf2svg -o '" + Path("a.svg") + "' '" + Path("a.wmf") + "' 2>&1", &out);
  EXPECT_TRUE(ran) << out;
  EXPECT_EQ(out, "");
  const std::string svg = ReadFile(Path("a.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("line"), std::string::npos) << svg.substr(0, 400);
}


// A picture read back through the platform's image reader: 24-bit rows,
// top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  int Luma(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 255;
    const uint8_t *p = &rgb[3 * ((size_t)y * w + x)];
    return (p[0] + p[1] + p[2]) / 3;
  }
};

Picture LoadPicture(const std::string &path) {
  Picture pic;
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  if (ImageFileLoad(path.c_str(), handle, 0, 1) != IMAGE_SUCCESS) return pic;
  HGLOBAL g = ImageToDIB(handle);
  if (g) {
    const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)GlobalLock(g);
    if (h->biBitCount == 24 && h->biHeight > 0) {
      pic.w = h->biWidth;
      pic.h = h->biHeight;
      const uint8_t *rows = (const uint8_t *)(h + 1);
      const size_t stride = ((size_t)pic.w * 3 + 3) & ~(size_t)3;
      pic.rgb.resize(3 * (size_t)pic.w * pic.h);
      for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) {
          const uint8_t *q = rows + (size_t)(pic.h - 1 - y) * stride + 3 * x;
          uint8_t *o = &pic.rgb[3 * ((size_t)y * pic.w + x)];
          o[0] = q[2], o[1] = q[1], o[2] = q[0];
        }
    }
    GlobalUnlock(g);
    GlobalFree(g);
  }
  ImageFree(handle);
  return pic;
}

// libwmf's own rasteriser draws the QWMF picture of the Top view: the
// picture equals its golden, and a slanted line, whose ends are projected
// through the viewport and scaled from the window to the header's extents
// and on to the picture, is drawn there within a pixel along its length.
// libwmf fits the picture to what is drawn, so two lines cross the whole
// frame, clipped at its sides, and the drawing fills the extents.  They
// pass beside the slanted line, not across it.
TEST_F(MetafileTest, LibwmfDrawsTheGoldenPictureWithALineAtItsProjectedPlace) {
  if (system("which wmf2gd >/dev/null 2>&1") != 0) GTEST_SKIP() << "libwmf-bin (wmf2gd) not installed";
  Viewport *top = Named("Top");
  ASSERT_NE(top, nullptr);
  SetActiveViewport(top);
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) vp->showGrid = vp->showAxes = 0;
  // A line is a flat triangle of two ends and their middle.
  auto line = [](double x0, double y0, double x1, double y1) {
    return AddTestMesh({x0, y0, 0, x1, y1, 0, (x0 + x1) / 2, (y0 + y1) / 2, 0}, {0, 1, 2, 2});
  };
  ASSERT_NE(line(-1e4, 2.5, 1e4, 2.5), nullptr);
  ASSERT_NE(line(3.5, -1e4, 3.5, 1e4), nullptr);
  const double from[3] = {-3, -2, 0}, to[3] = {2.5, 1.5, 0};
  ObjectHeader *known = line(from[0], from[1], to[0], to[1]);
  ASSERT_NE(known, nullptr);
  known->flags |= HEADER_SELECTED;
  ASSERT_FALSE(Run(1, "a.wmf").empty());
  std::string out;
  ASSERT_TRUE(RunCapture("wmf2gd -t png --maxwidth=700 --maxheight=700 --maxpect -o '" + Path("a.png") + "' '" +
                             Path("a.wmf") + "' 2>&1",
                         &out))
      << out;
  // Its only output is the progress count.
  EXPECT_EQ(out.find_first_not_of("0123456789% \b\r\n"), std::string::npos) << out;
  const Picture pic = LoadPicture(Path("a.png"));
  ASSERT_GT(pic.w, 0);
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/outputs_lines_libwmf.png";
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_TRUE(WriteFile(golden, ReadFile(Path("a.png"))));
  }
  const Picture want = LoadPicture(golden);
  ASSERT_EQ(pic.w, want.w);
  ASSERT_EQ(pic.h, want.h);
  EXPECT_TRUE(pic.rgb == want.rgb) << "the picture differs from " << golden;
  const Parsed header = Parse(ReadFile(Path("a.wmf")));
  ASSERT_TRUE(header.ok);
  const Viewport *vp = g_ActiveViewport;
  const double toUnits = (double)header.right / vp->width;
  const double scale[2] = {toUnits * pic.w / header.right, toUnits * pic.h / header.bottom};
  double a[2], b[2];
  ASSERT_EQ(WorldToWindowPoint(from, a, vp), 1);
  ASSERT_EQ(WorldToWindowPoint(to, b, vp), 1);
  for (int k = 0; k < 2; k++) a[k] *= scale[k], b[k] *= scale[k];
  const double dx = b[0] - a[0], dy = b[1] - a[1], len = hypot(dx, dy);
  ASSERT_GT(len, 50.0);
  const double nx = -dy / len, ny = dx / len;
  for (double t = 0.1; t <= 0.9; t += 0.02) {
    // Pixel centres are at half-integers: the dark pixels' offset across
    // the line, averaged, is the drawn line's offset from the projection.
    const double cx = a[0] + t * dx, cy = a[1] + t * dy;
    double sum = 0;
    int dark = 0;
    for (double u = -4; u <= 4; u += 0.25) {
      const int x = (int)floor(cx + u * nx), y = (int)floor(cy + u * ny);
      if (pic.Luma(x, y) < 96) sum += u, dark++;
    }
    ASSERT_GT(dark, 0) << "no ink across the line at t = " << t;
    EXPECT_LE(fabs(sum / dark), 1.0) << "at t = " << t;
  }
}
}  // namespace
