// Glyph outlines and outline metrics of the TrueType fonts, checked against
// FreeType's own reading of the font file; radio-button groups in dialogs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <string.h>

#include <vector>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

// Unpacks the byte records that GetGlyphOutlineA returns and compares their points with those
// FreeType reads from the font file. The fixture holds one screen DC and at most one created font:
// Select swaps the font, Outline fetches the bytes and ReadPolygons turns them into coordinates. A
// height of minus the em square makes one font unit one pixel, so points can be compared exactly.
// The last test leaves fonts aside and clicks through two radio groups in a dialog, checking all
// six buttons after each click.
class OutlineTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    dc_ = GetDC(NULL);
  }
  void TearDown() override {
    // The font has to leave the DC before it is deleted, so the object it replaced goes back
    // first.
    if (font_) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
    ReleaseDC(NULL, dc_);
    PlatformTest::TearDown();
  }
  void Select(LONG height, const char *face = "DejaVu Sans") {
    if (font_) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    // A negative height asks for the em height in pixels, a positive one for the cell height. The
    // tests that compare coordinates rely on the negative form.
    lf.lfHeight = height;
    strcpy(lf.lfFaceName, face);
    font_ = CreateFontIndirectA(&lf);
    ASSERT_NE(font_, (HFONT)NULL);
    old_ = SelectObject(dc_, font_);
  }
  std::vector<unsigned char> Outline(UINT ch, GLYPHMETRICS *gm) {
    // A FIXED stores its fraction before its whole part, so {0, 1} is 1.0 and this is the identity
    // matrix.
    static const MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const DWORD n = GetGlyphOutlineA(dc_, ch, GGO_NATIVE, gm, 0, NULL, &id);
    // A blank glyph and a failure both come back as an empty vector. A test that must tell them
    // apart has to call GetGlyphOutlineA itself.
    if (n == GDI_ERROR || n == 0) return {};
    std::vector<unsigned char> buf(n);
    EXPECT_EQ(GetGlyphOutlineA(dc_, ch, GGO_NATIVE, gm, n, buf.data(), &id), n);
    return buf;
  }
  HDC dc_ = NULL;
  HFONT font_ = NULL;
  HGDIOBJ old_ = NULL;
};

// The outline's points in order (start, then every record point) and the
// record types, read back field by field.
struct Polygon {
  std::vector<double> x, y;
  std::vector<int> types;
};
std::vector<Polygon> ReadPolygons(const std::vector<unsigned char> &b) {
  std::vector<Polygon> out;
  size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= b.size()) {
    TTPOLYGONHEADER h;
    // Structures are copied out of the byte buffer, so no record needs to be aligned.
    memcpy(&h, &b[at], sizeof h);
    Polygon p;
    EXPECT_EQ(h.dwType, (DWORD)TT_POLYGON_TYPE);
    // The whole part is signed and the fraction always adds to it: -1.5 is stored as value -2 and
    // fract 32768.
    p.x.push_back(h.pfxStart.x.value + h.pfxStart.x.fract / 65536.0);
    p.y.push_back(h.pfxStart.y.value + h.pfxStart.y.fract / 65536.0);
    size_t r = at + sizeof h;
    // h.cb counts the header and all its records. A record is two WORDs, type and point count,
    // followed by the points. One line record with 2 points takes 4 + 16 = 20 bytes, which with
    // the 16-byte header makes cb 36.
    while (r < at + h.cb) {
      WORD head[2];
      memcpy(head, &b[r], sizeof head);
      p.types.push_back(head[0]);
      r += sizeof head;
      for (int i = 0; i < head[1]; i++, r += sizeof(POINTFX)) {
        POINTFX q;
        memcpy(&q, &b[r], sizeof q);
        p.x.push_back(q.x.value + q.x.fract / 65536.0);
        p.y.push_back(q.y.value + q.y.fract / 65536.0);
      }
    }
    // Records must end exactly where the header says, or the next polygon would be read from the
    // wrong place.
    EXPECT_EQ(r, at + h.cb);
    out.push_back(p);
    at += h.cb;
  }
  EXPECT_EQ(at, b.size());
  return out;
}

TEST_F(OutlineTest, AtMinusTheEmSquareTheOutlineIsTheFontsOwnPointsInFontUnits) {
  // Any size will do here; this font is only needed to learn the em square, which sets the next
  // height.
  Select(-16);
  const UINT size = GetOutlineTextMetricsA(dc_, 0, NULL);
  ASSERT_GE(size, sizeof(OUTLINETEXTMETRICA));
  std::vector<unsigned char> m(size);
  OUTLINETEXTMETRICA *otm = (OUTLINETEXTMETRICA *)m.data();
  ASSERT_EQ(GetOutlineTextMetricsA(dc_, size, otm), size);
  EXPECT_EQ(GetOutlineTextMetricsA(dc_, sizeof(OUTLINETEXTMETRICA) - 1, otm), 0u);
  // otmpFamilyName holds an offset from the start of the structure, not a usable pointer.
  EXPECT_STREQ((const char *)m.data() + (uintptr_t)otm->otmpFamilyName, "DejaVu Sans");

  // FreeType's reading of the same file, unscaled.
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, PL_FONT_SANS, 0, &face), 0);
  EXPECT_EQ(otm->otmEMSquare, (UINT)face->units_per_EM);
  ASSERT_EQ(FT_Load_Char(face, 'o', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  const FT_Outline &o = face->glyph->outline;
  const long advance = face->glyph->metrics.horiAdvance;

  Select(-(LONG)otm->otmEMSquare);
  GLYPHMETRICS gm;
  const std::vector<Polygon> polys = ReadPolygons(Outline('o', &gm));
  EXPECT_EQ(gm.gmCellIncX, advance);
  ASSERT_EQ((int)polys.size(), (int)o.n_contours);
  int first = 0;
  for (size_t c = 0; c < polys.size(); c++) {
    // Every font point appears (exactly, integral) in its polygon: on-curve
    // points and controls alike; implied midpoints are not written.
    const int last = o.contours[c];
    // FreeType gives the index of each contour's last point, inclusive. With ends 11 and 23, the
    // contours are points 0 to 11 and 12 to 23.
    for (int i = first; i <= last; i++) {
      bool found = false;
      // Searching the whole polygon leaves its starting point free to differ from FreeType's.
      for (size_t k = 0; k < polys[c].x.size(); k++)
        found = found || (polys[c].x[k] == (double)o.points[i].x && polys[c].y[k] == (double)o.points[i].y);
      EXPECT_TRUE(found) << "contour " << c << " point " << i;
    }
    for (int t : polys[c].types) EXPECT_TRUE(t == TT_PRIM_LINE || t == TT_PRIM_QSPLINE) << t;
    // Closed: the last point is the start again.
    EXPECT_EQ(polys[c].x.back(), polys[c].x.front());
    EXPECT_EQ(polys[c].y.back(), polys[c].y.front());
    first = last + 1;
  }

  // At half the em every coordinate halves (no 1000-pixel limit applies).
  Select(-(LONG)otm->otmEMSquare / 2);
  const std::vector<Polygon> half = ReadPolygons(Outline('o', &gm));
  ASSERT_EQ(half.size(), polys.size());
  for (size_t c = 0; c < half.size(); c++) {
    ASSERT_EQ(half[c].x.size(), polys[c].x.size());
    for (size_t k = 0; k < half[c].x.size(); k++) {
      // Half of a whole number ends in .0 or .5, which 16.16 and double both hold exactly, so no
      // tolerance is needed.
      EXPECT_EQ(half[c].x[k], polys[c].x[k] / 2);
      EXPECT_EQ(half[c].y[k], polys[c].y[k] / 2);
    }
  }
  // The outline o belongs to the face's glyph, so the face may go only after the last comparison,
  // and the library after the face.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST_F(OutlineTest, BlanksHaveNoOutlineAndFailuresAreGdiError) {
  Select(-2048);
  GLYPHMETRICS gm;
  static const MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  EXPECT_EQ(GetGlyphOutlineA(dc_, ' ', GGO_NATIVE, &gm, 0, NULL, &id), 0u);
  // A space draws nothing but still moves the pen, so its metrics must be filled in.
  EXPECT_GT(gm.gmCellIncX, 0);
  const DWORD n = GetGlyphOutlineA(dc_, 'o', GGO_NATIVE, &gm, 0, NULL, &id);
  ASSERT_NE(n, GDI_ERROR);
  // One byte too few must fail outright rather than give a partial outline.
  std::vector<unsigned char> small(n - 1);
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'o', GGO_NATIVE, &gm, n - 1, small.data(), &id), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'o', GGO_NATIVE, NULL, 0, NULL, &id), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'o', GGO_NATIVE, &gm, 16, NULL, &id), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA((HDC)NULL, 'o', GGO_NATIVE, &gm, 0, NULL, &id), GDI_ERROR);
  // Past the 16.16 range.
  Select(-2048 * 40);
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'o', GGO_NATIVE, &gm, 0, NULL, &id), GDI_ERROR);
}

// ---- Radio groups ----

const PL_DIALOG_ITEM k_radio_items[] = {
    {"BUTTON", "A1", 301, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 7, 50, 10},
    {"BUTTON", "A2", 302, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 7, 19, 50, 10},
    {"BUTTON", "A3", 303, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 7, 31, 50, 10},
    {"BUTTON", "B1", 304, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 70, 7, 50, 10},
    {"BUTTON", "B2", 305, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 70, 19, 50, 10},
    {"BUTTON", "B3", 306, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 70, 31, 50, 10}};
// Only 301 and 304 carry WS_GROUP, which splits the buttons into 301 to 303 and 304 to 306. The
// count 6 must match the item array.
const PL_DIALOG_TEMPLATE k_radio_dlg = {"RADIODLG", WS_POPUP | WS_CAPTION, 0, 0, 130, 50, "Radios", "MS Sans Serif", 8,
                                        NULL, 6, k_radio_items};

TEST_F(OutlineTest, AutoRadioClickClearsOnlyItsOwnGroup) {
  ASSERT_TRUE(PlatformRegisterDialog(&k_radio_dlg));
  HWND d = CreateDialogParamA(PlatformInstance(), "RADIODLG", NULL, NULL, 0);
  ASSERT_NE(d, (HWND)NULL);
  CheckRadioButton(d, 301, 303, 301);
  CheckRadioButton(d, 304, 306, 306);
  // want lists the checks for 301 to 306 in order. State carries over between steps: from 301 and
  // 306 checked, clicking 302 clears 301 and leaves 306 alone.
  struct Step {
    int click;
    int want[6];
  } steps[] = {{302, {0, 1, 0, 0, 0, 1}}, {303, {0, 0, 1, 0, 0, 1}}, {305, {0, 0, 1, 0, 1, 0}},
               {301, {1, 0, 0, 0, 1, 0}}, {304, {1, 0, 0, 1, 0, 0}}};
  for (const Step &s : steps) {
    SendDlgItemMessageA(d, s.click, BM_CLICK, 0, 0);
    for (int i = 0; i < 6; i++) EXPECT_EQ((int)IsDlgButtonChecked(d, 301 + i), s.want[i]) << s.click << " " << i;
  }
  DestroyWindow(d);
}

}  // namespace
