// The Text command typed and clicked into zt_main: the font dialog with its
// text, depth, height and mode fields, the glyph outlines of DejaVu Sans as
// closed curves, faces with holes, solids and meshes, measured against the
// font read independently by fontTools; the outline reader on hand-made
// buffers.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/text_outlines.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

using command_fixture::CommandRun;

namespace {

// One glyph as fontTools reads it (font units).
struct FontGlyph {
  int advance = 0;
  double area = 0;  // absolute, counters taken out
  double box[4] = {0, 0, 0, 0};
  int contours = 0;
};

// Glyphs are keyed by character code. An upem of 0 means nothing was read, and the tests that need
// the font check it first and skip themselves, which also keeps them from dividing by it.
struct FontTruth {
  int upem = 0;
  std::map<int, FontGlyph> glyphs;
};

// DejaVu Sans's glyphs of the text through fontTools (Debian
// python3-fonttools): advance widths (hmtx), areas (AreaPen, exact for
// quadratic outlines), bounds (BoundsPen, the curves' own extremes) and
// contour counts.  Empty when fontTools is missing.
FontTruth ReadFontTruth(const std::string &text) {
  FontTruth t;
  // The script prints one line "upem N", then one line per character with its code, advance, area,
  // four bounds and contour count. The text arrives as argv[1] inside single quotes, so a space,
  // as in "o ", stays a character to be measured. Standard error is dropped, so a failing Python
  // simply yields no lines.
  std::string cmd =
      "/usr/bin/python3 -c \"\n"
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "from fontTools.pens.areaPen import AreaPen\n"
      "from fontTools.pens.boundsPen import BoundsPen\n"
      "from fontTools.pens.recordingPen import RecordingPen\n"
      "f = TTFont('" PL_FONT_SANS "')\n"
      "gs = f.getGlyphSet(); cm = f.getBestCmap(); hm = f['hmtx']\n"
      "print('upem', f['head'].unitsPerEm)\n"
      "for c in sys.argv[1]:\n"
      "  n = cm[ord(c)]; g = gs[n]; a = AreaPen(gs); g.draw(a); b = BoundsPen(gs); g.draw(b)\n"
      "  r = RecordingPen(); g.draw(r)\n"
      "  print(ord(c), hm[n][0], repr(abs(a.value)), *(b.bounds or (0, 0, 0, 0)),\n"
      "        sum(1 for op, _ in r.value if op == 'closePath'))\n"
      "\" '" +
      text + "' 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return t;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    int code, adv, n;
    double a, x0, y0, x1, y1;
    if (sscanf(line, "upem %d", &t.upem) == 1) continue;
    // A line counts only when all eight values are read. A character that occurs twice in the text
    // just writes the same entry again.
    if (sscanf(line, "%d %d %lf %lf %lf %lf %lf %d", &code, &adv, &a, &x0, &y0, &x1, &y1, &n) == 8) {
      FontGlyph &g = t.glyphs[code];
      g.advance = adv;
      g.area = a;
      g.box[0] = x0;
      g.box[1] = y0;
      g.box[2] = x1;
      g.box[3] = y1;
      g.contours = n;
    }
  }
  pclose(p);
  return t;
}

// The x-y box of the curve's samples.
void SampledBox(AG_OB *ob, double box[4]) {
  // The box starts inside out, so the first sample sets all four sides.
  box[0] = box[1] = 1e300;
  box[2] = box[3] = -1e300;
  for (const std::vector<double> &p : command_fixture::CurveSamples(ob, 6000)) {
    box[0] = std::min(box[0], p[0]);
    box[1] = std::min(box[1], p[1]);
    box[2] = std::max(box[2], p[0]);
    box[3] = std::max(box[3], p[1]);
  }
}

bool CurveIsClosed(AG_OB *ob) {
  const std::vector<std::vector<double>> s = command_fixture::CurveSamples(ob, 1);
  // One interval gives two samples, the start and the end of the curve; any other number is taken
  // as not closed.
  if (s.size() != 2) return false;
  const double d[3] = {s[1][0], s[1][1], s[1][2]};
  return command_fixture::Distance(s[0], d) < 1e-12;
}

// A native outline built by hand: polygons of records.
struct OutlineBuilder {
  std::vector<unsigned char> bytes;
  // Offset in bytes of the polygon being written, where End puts its size.
  size_t polygon = 0;
  static POINTFX Fx(double x, double y) {
    POINTFX p;
    // POINTFX is 16.16 fixed point: a signed whole part and an unsigned fraction. For -0.5 the
    // product is -32768, which splits into value -1 and fract 32768, and -1 + 32768/65536 is -0.5
    // again.
    const int32_t ix = (int32_t)lround(x * 65536), iy = (int32_t)lround(y * 65536);
    p.x.value = (SHORT)(ix >> 16);
    p.x.fract = (WORD)(ix & 0xFFFF);
    p.y.value = (SHORT)(iy >> 16);
    p.y.fract = (WORD)(iy & 0xFFFF);
    return p;
  }
  void Put(const void *p, size_t n) {
    const unsigned char *b = (const unsigned char *)p;
    bytes.insert(bytes.end(), b, b + n);
  }
  void Polygon(double x, double y) {
    // A polygon's size is known only once its records are written, so the previous polygon is
    // closed before the next one begins. On the first call the buffer is empty and End returns at
    // once.
    End();
    polygon = bytes.size();
    // The size is written as 0 here and filled in by End.
    TTPOLYGONHEADER h = {0, TT_POLYGON_TYPE, Fx(x, y)};
    Put(&h, sizeof h);
  }
  // With count left at -1 the record states its true number of points. Any other value is written
  // in its place while the points stay the same, which is how the refusal test makes records that
  // lie about their length.
  void Record(WORD type, const std::vector<std::pair<double, double>> &pts, int count = -1) {
    const WORD head[2] = {type, (WORD)(count < 0 ? pts.size() : (size_t)count)};
    Put(head, sizeof head);
    for (const auto &q : pts) {
      const POINTFX p = Fx(q.first, q.second);
      Put(&p, sizeof p);
    }
  }
  void End() {
    if (bytes.size() <= polygon) return;
    // The size covers the header and every record. A header of 16 bytes with one record of two
    // points gives 16 + 4 + 2 * 8 = 36. Calling End again writes the same value.
    const DWORD cb = (DWORD)(bytes.size() - polygon);
    memcpy(&bytes[polygon], &cb, sizeof cb);
  }
  std::vector<unsigned char> Done() {
    End();
    return bytes;
  }
};

// A probe of the dialog as the command opens it: the fields after the
// hook's start, then a cancel.
struct DialogState {
  char text[64], depth[32], height[32], size[16];
  // The value -1 stays when no button of the group is checked, so a missing default shows up in
  // the test.
  int geometry = -1, output = -1, focusIsFace = 0;
};
// ProbeHook fills this while ChooseFontA runs; the test reads it after the call returns.
DialogState g_Seen;

UINT_PTR CALLBACK ProbeHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // The command's own hook runs first, because its WM_INITDIALOG handling is what is being
  // observed; reading before it would show the bare template.
  const UINT_PTR r = TextDialogHook(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) {
    GetDlgItemTextA(dlg, 101, g_Seen.text, sizeof g_Seen.text);
    GetDlgItemTextA(dlg, 102, g_Seen.depth, sizeof g_Seen.depth);
    GetDlgItemTextA(dlg, 106, g_Seen.height, sizeof g_Seen.height);
    // CB_GETCURSEL gives a negative value when nothing is selected, and the size then stays an
    // empty string.
    const LRESULT i = SendDlgItemMessageA(dlg, cmb3, CB_GETCURSEL, 0, 0);
    g_Seen.size[0] = 0;
    if (i >= 0) SendDlgItemMessageA(dlg, cmb3, CB_GETLBTEXT, (WPARAM)i, (LPARAM)g_Seen.size);
    // Each mode is a group of three buttons with consecutive ids, 103 to 105 for geometry and 108
    // to 110 for output, so k is the mode number itself.
    for (int k = 0; k < 3; k++) {
      if (IsDlgButtonChecked(dlg, 103 + k)) g_Seen.geometry = k;
      if (IsDlgButtonChecked(dlg, 108 + k)) g_Seen.output = k;
    }
    g_Seen.focusIsFace = GetFocus() == GetDlgItem(dlg, cmb1);
    // The cancel is posted, not sent, so it is handled only after the dialog has finished
    // initialising.
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  }
  // The result is passed on unchanged, since for WM_INITDIALOG it decides whether the dialog sets
  // the default focus, and the focus is one of the things probed.
  return r;
}

}  // namespace

// Runs the command through scripts of clicks and keys. The dialog's starting values are program
// globals that an accepted dialog overwrites, so SetUp resets them for each test. The helpers
// build script text, and RunText joins it into a full session that ends with OK.
class TextCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    memset(&TextFont, 0, sizeof TextFont);
    snprintf(TextString, sizeof TextString, "Zento");
    TextExtrudeDepth = 2.0;
    TextHeight = 10.0;
    TextGeometryMode = 2;
    TextOutputMode = 0;
  }

  // "click Add Text X Y" at the centre of the dialog's item.
  static std::string ClickItem(int item) {
    // A scratch dialog from the same template is made only to measure where the item lies, then
    // destroyed. The script wants client coordinates, hence the conversion from the screen
    // rectangle.
    HWND dlg = CreateDialogParamA(g_hInstance, "font_dlg", g_MainWindow, nullptr, 0);
    if (!dlg) return "click main 0 0";
    RECT r;
    GetWindowRect(GetDlgItem(dlg, item), &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dlg, &p);
    DestroyWindow(dlg);
    return "click Add Text " + std::to_string(p.x) + " " + std::to_string(p.y);
  }

  // The lines that replace an edit field's text.
  static std::string Field(int item, const std::string &text) {
    // End followed by Shift+Home selects the whole line whatever the cursor position after the
    // click. For an empty text the type line is left out, so the field stays cleared.
    return ClickItem(item) + "\nkey End\nkey Shift+Home\nkey Delete\n" + (text.empty() ? "" : "type " + text + "\n");
  }

  // Text with the dialog's fields set: text, geometry mode 0-2, output
  // mode 0-2, then OK.
  CommandRun RunText(const std::string &text, int geometry, int output, const std::string &extra = "") {
    // The extra lines go in after the modes and before OK, so further fields can be set while the
    // dialog is still open.
    std::string s = "type Text\nenter\n" + Field(101, text) + ClickItem(103 + geometry) + "\n" +
                    ClickItem(108 + output) + "\n" + extra + ClickItem(IDOK) + "\n";
    return RunScriptedCommand(s);
  }

  static std::vector<AG_OB *> Objects(const CommandRun &r, int type) {
    // The order of creation is kept; tests rely on it to match objects to characters.
    std::vector<AG_OB *> v;
    for (size_t i = 0; i < r.created.size(); i++) {
      AG_OB *ob = r.Object(i);
      if (ob && ag_type(ob) == type) v.push_back(ob);
    }
    return v;
  }

  static int Meshes(const CommandRun &r) {
    int n = 0;
    for (ObjectHeader *h : r.created) n += MeshOf(h) != nullptr;
    return n;
  }
};

TEST_F(TextCommandTest, DialogStartsFromTheKeptSettings) {
  CHOOSEFONTA cf;
  memset(&cf, 0, sizeof cf);
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = g_MainWindow;
  cf.lpLogFont = &TextFont;
  // CF_ENABLETEMPLATE takes font_dlg from hInstance, CF_ENABLEHOOK installs the probe, and
  // CF_INITTOLOGFONTSTRUCT starts the dialog from TextFont.
  cf.Flags = CF_SCREENFONTS | CF_TTONLY | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK |
             CF_ENABLETEMPLATE;
  cf.lpfnHook = ProbeHook;
  cf.lpTemplateName = "font_dlg";
  cf.hInstance = g_hInstance;
  // False because the probe cancels the dialog.
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_STREQ(g_Seen.text, "Zento");
  EXPECT_STREQ(g_Seen.depth, "2.00");
  EXPECT_STREQ(g_Seen.height, "10.00");
  EXPECT_STREQ(g_Seen.size, "72");
  EXPECT_EQ(g_Seen.geometry, 2);
  EXPECT_EQ(g_Seen.output, 0);
  EXPECT_TRUE(g_Seen.focusIsFace);
}

TEST_F(TextCommandTest, CancelAddsNothingAndKeepsTheSettings) {
  // The field is really changed before the cancel, so the check shows that typed text reaches
  // TextString only through OK.
  CommandRun run = RunScriptedCommand("type Text\nenter\n" + Field(101, "abc") + ClickItem(IDCANCEL) + "\n");
  EXPECT_TRUE(run.created.empty());
  EXPECT_STREQ(TextString, "Zento");
}

TEST_F(TextCommandTest, ExtrudedTextGivesOneSolidPerOuterOutlineOfDepthTimesItsArea) {
  const FontTruth font = ReadFontTruth("Zento");
  if (font.upem == 0) GTEST_SKIP() << "python3-fonttools is not installed";
  // The first enter starts the command and the second accepts the dialog untouched, so the values
  // from SetUp apply: solids, depth 2, height 10.
  CommandRun run = RunScriptedCommand("type Text\nenter\nenter\n");
  const std::vector<AG_OB *> shells = Objects(run, AG_ID_SHELL);
  ASSERT_EQ(shells.size(), 5u) << run.Text();
  EXPECT_EQ(run.created.size(), 5u);
  // Converts font units to model units, the height standing for one em. With 2048 units per em it
  // would be 10 / 2048, about 0.00488. Areas take the factor twice.
  const double s = 10.0 / font.upem;
  // In text order: each solid's volume is 2 times its glyph's area, holes
  // cut through.
  const char *text = "Zento";
  for (int i = 0; i < 5; i++) {
    const FontGlyph &g = font.glyphs.at(text[i]);
    // The tolerance follows the glyph's size: it is half a millionth of the expected volume.
    EXPECT_NEAR(command_fixture::ShellVolume(shells[i]), 2.0 * g.area * s * s, 1e-6 * g.area * s * s) << text[i];
  }
}

TEST_F(TextCommandTest, CurvesAreTheGlyphOutlinesAlongTheBaselineScaledToTheHeight) {
  const FontTruth font = ReadFontTruth("Zento");
  if (font.upem == 0) GTEST_SKIP() << "python3-fonttools is not installed";
  CommandRun run = RunText("Zento", 0, 0);
  const std::vector<AG_OB *> curves = Objects(run, AG_ID_CURVE);
  // Z, n and t have one contour, e and o two.
  ASSERT_EQ(curves.size(), 7u) << run.Text();
  const double s = 10.0 / font.upem;
  const char *text = "Zento";
  // k runs on across the glyphs, which works because the curves come contour by contour in text
  // order.
  size_t k = 0;
  double pen = 0;
  for (int i = 0; i < 5; i++) {
    const FontGlyph &g = font.glyphs.at(text[i]);
    // Joins the boxes of all the glyph's contours, since the font's bounds are for the whole
    // glyph.
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    for (int c = 0; c < g.contours; c++, k++) {
      ASSERT_LT(k, curves.size());
      EXPECT_TRUE(CurveIsClosed(curves[k])) << text[i];
      double b[4];
      SampledBox(curves[k], b);
      box[0] = std::min(box[0], b[0]);
      box[1] = std::min(box[1], b[1]);
      box[2] = std::max(box[2], b[2]);
      box[3] = std::max(box[3], b[3]);
    }
    // The samples stay inside the outline's true box and reach it.
    const double want[4] = {(g.box[0] + pen) * s, g.box[1] * s, (g.box[2] + pen) * s, g.box[3] * s};
    for (int j = 0; j < 4; j++) {
      // Positive when the sampled side lies inside the true one; j 0 and 1 are the lower sides, 2
      // and 3 the upper. The small negative limit allows for rounding, the larger positive one for
      // samples that fall just beside a curve's extreme.
      const double inside = j < 2 ? box[j] - want[j] : want[j] - box[j];
      EXPECT_GE(inside, -1e-9) << text[i] << " side " << j;
      EXPECT_LE(inside, 1e-4) << text[i] << " side " << j;
    }
    // The pen stays in font units and moves by the plain advance width, so this also fixes that no
    // kerning is applied.
    pen += g.advance;
  }
}

TEST_F(TextCommandTest, OInFacesModeIsOneFaceWithItsCounterCutOut) {
  const FontTruth font = ReadFontTruth("o");
  if (font.upem == 0) GTEST_SKIP() << "python3-fonttools is not installed";
  CommandRun run = RunText("o", 1, 0);
  const std::vector<AG_OB *> faces = Objects(run, AG_ID_FACE);
  ASSERT_EQ(faces.size(), 1u) << run.Text();
  EXPECT_EQ(run.created.size(), 1u);
  const double s = 10.0 / font.upem, want = font.glyphs.at('o').area * s * s;
  // The font's area already excludes the counter, so a face without its hole would come out too
  // large.
  EXPECT_NEAR(command_fixture::ObjectArea(faces[0]), want, 1e-8 * want);
}

TEST_F(TextCommandTest, ModesChooseCurvesFacesMeshesOrBoth) {
  struct Case {
    int geometry, output;
    size_t curves, faces, meshes;
  } cases[] = {
      {0, 0, 2, 0, 0},  // two closed curves
      {0, 1, 0, 0, 0},  // curves do not mesh: nothing
      {1, 1, 0, 0, 1},  // a mesh of the face only
      {1, 2, 0, 1, 1},  // both
  };
  for (const Case &c : cases) {
    CommandRun run = RunText("o", c.geometry, c.output);
    EXPECT_EQ(Objects(run, AG_ID_CURVE).size(), c.curves) << c.geometry << c.output << run.Text();
    EXPECT_EQ(Objects(run, AG_ID_FACE).size(), c.faces) << c.geometry << c.output;
    EXPECT_EQ((size_t)Meshes(run), c.meshes) << c.geometry << c.output;
    // Every mesh must be announced by one console line with positive counts, and cases without a
    // mesh by none.
    int printed = 0;
    for (const std::string &l : run.console) {
      int points = 0, faces = 0;
      if (sscanf(l.c_str(), "o %d points %d faces", &points, &faces) == 2 && points > 0 && faces > 0) printed++;
    }
    EXPECT_EQ((size_t)printed, c.meshes) << run.Text();
  }
}

TEST_F(TextCommandTest, BlankAdvancesThePenAndAddsNothing) {
  // The space is read as well, because its advance is part of the expected shift.
  const FontTruth font = ReadFontTruth("o ");
  if (font.upem == 0) GTEST_SKIP() << "python3-fonttools is not installed";
  CommandRun run = RunText("o o", 0, 0);
  const std::vector<AG_OB *> curves = Objects(run, AG_ID_CURVE);
  ASSERT_EQ(curves.size(), 4u) << run.Text();
  const double s = 10.0 / font.upem;
  const double shift = (font.glyphs.at('o').advance + font.glyphs.at(' ').advance) * s;
  for (int i = 0; i < 2; i++) {
    double a[4], b[4];
    SampledBox(curves[i], a);
    // Curves 0 and 1 belong to the first o, 2 and 3 to the second, so each contour is compared
    // with the same one two places on.
    SampledBox(curves[i + 2], b);
    EXPECT_NEAR(b[0] - a[0], shift, 1e-9);
    EXPECT_NEAR(b[2] - a[2], shift, 1e-9);
    EXPECT_NEAR(b[1], a[1], 1e-12);
  }
}

TEST_F(TextCommandTest, HeightAndDepthTakeOnlyOnePositiveNumber) {
  struct Case {
    const char *typed;
    double height;
  } cases[] = {{"0", 10.0}, {"abc", 10.0}, {"-3", 10.0}, {"1e-7", 10.0}, {"5", 5.0}, {"7.5", 7.5}};
  for (const Case &c : cases) {
    // An accepted value stays in the globals, so both are reset before each case.
    TextHeight = 10.0;
    TextExtrudeDepth = 2.0;
    RunText("o", 0, 0, Field(106, c.typed) + Field(102, c.typed));
    EXPECT_DOUBLE_EQ(TextHeight, c.height) << c.typed;
    // No accepted entry is 10, so a height of 10 marks a refusal, for which the depth must have
    // kept its 2.
    EXPECT_DOUBLE_EQ(TextExtrudeDepth, c.height == 10.0 ? 2.0 : c.height) << c.typed;
  }
}

TEST_F(TextCommandTest, OutlinesAndSolidsSurviveSaveAsAndOpen) {
  // Leaves seven curves in the model; the solid o made next brings it to the eight objects counted
  // below.
  RunText("Zento", 0, 0);
  CommandRun solids = RunText("o", 2, 0);
  ASSERT_EQ(Objects(solids, AG_ID_SHELL).size(), 1u) << solids.Text();
  struct Kept {
    int type;
    double measure, box[4];
  };
  auto measure = [](ObjectHeader *h) {
    AG_OB *ob = GetHeaderAgObject(h);
    // An object without a kernel object gets type -1. For solids the box stays zero, so only their
    // volume is compared.
    Kept k = {ob ? ag_type(ob) : -1, 0, {0, 0, 0, 0}};
    if (k.type == AG_ID_CURVE) {
      k.measure = command_fixture::CurveLength(ob);
      SampledBox(ob, k.box);
    } else if (k.type == AG_ID_SHELL) {
      k.measure = command_fixture::ShellVolume(ob);
    }
    return k;
  };
  std::vector<Kept> before;
  for (ObjectHeader *h : command_fixture::ModelHeaders()) before.push_back(measure(h));
  ASSERT_EQ(before.size(), 8u);
  const std::string file = folder_ + "/text.3dm";
  CommandRun run = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << run.Text();
  // The model is emptied first, so what is measured afterwards can only have come from the file.
  Run({"New"});
  ASSERT_TRUE(command_fixture::ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  std::vector<Kept> after;
  for (ObjectHeader *h : command_fixture::ModelHeaders()) after.push_back(measure(h));
  ASSERT_EQ(after.size(), before.size());
  // The reader may list them in another order: compared sorted.
  auto order = [](const Kept &a, const Kept &b) { return a.type != b.type ? a.type < b.type : a.measure < b.measure; };
  std::sort(before.begin(), before.end(), order);
  std::sort(after.begin(), after.end(), order);
  for (size_t i = 0; i < after.size(); i++) {
    EXPECT_EQ(after[i].type, before[i].type) << i;
    EXPECT_NEAR(after[i].measure, before[i].measure, 1e-9) << i;
    for (int j = 0; j < 4; j++) EXPECT_NEAR(after[i].box[j], before[i].box[j], 1e-12) << i;
  }
  for (ObjectHeader *h : command_fixture::ModelHeaders()) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ob && ag_type(ob) == AG_ID_CURVE) {
      EXPECT_TRUE(CurveIsClosed(ob));
    }
  }
}

// ---- The outline reader ----

TEST(GlyphOutlineTest, QuadraticRecordOfKPointsGivesKMinusOnePiecesThroughImpliedMidpoints) {
  OutlineBuilder b;
  b.Polygon(0, 0);
  // From the pen at (0, 0) the controls are (1, 1) and (3, 1) and the last point (4, 0) ends the
  // record. The join between the two pieces is the midpoint of the controls, (2, 1), which pen and
  // scale turn into (2, 0.5).
  b.Record(TT_PRIM_QSPLINE, {{1, 1}, {3, 1}, {4, 0}});
  b.Record(TT_PRIM_LINE, {{4, -1}, {0, -1}});
  const std::vector<unsigned char> buf = b.Done();
  TextGlyph g;
  ASSERT_EQ(ParseGlyphOutline(buf.data(), buf.size(), 2, 0.5, &g), 1);
  ASSERT_EQ(g.count, 1);
  const TextContour &c = g.contours[0];
  // Two quadratic pieces and two lines; the closing line is not among the segments.
  ASSERT_EQ(c.count, 4);
  // Pen 2, scale 0.5: (x + 2) / 2, y / 2.
  const double want[4][3][2] = {{{1, 0}, {1.5, 0.5}, {2, 0.5}},
                                {{2, 0.5}, {2.5, 0.5}, {3, 0}},
                                {{3, 0}, {3, -0.5}, {3, -0.5}},
                                {{3, -0.5}, {1, -0.5}, {1, -0.5}}};
  const int kinds[4] = {OUTLINE_QUADRATIC, OUTLINE_QUADRATIC, OUTLINE_LINE, OUTLINE_LINE};
  for (int s = 0; s < 4; s++) {
    EXPECT_EQ(c.segments[s].kind, kinds[s]) << s;
    // A line has only two points that count; the third entry in the table merely fills the row.
    for (int k = 0; k < (kinds[s] == OUTLINE_LINE ? 2 : 3); k++)
      for (int j = 0; j < 2; j++) EXPECT_DOUBLE_EQ(c.segments[s].p[k][j], want[s][k][j]) << s << k << j;
  }
  // The closing line from (1, -0.5) back to the start (1, 0) is added to
  // the curve; the outline runs clockwise here (an outer outline).
  ASSERT_EQ(SetContourOrientation(&g), 1);
  EXPECT_EQ(g.contours[0].counterClockwise, 0);
  BuildContourCurves(&g);
  ASSERT_NE(g.contours[0].curve, nullptr);
  AG_OB *crv = g.contours[0].curve;
  EXPECT_TRUE(CurveIsClosed(crv));
  // The pieces are the outline itself: two mirrored quadratics of speed
  // (1, 1 - t), each of length (sqrt 2 + asinh 1) / 2, and lines of 0.5, 2
  // and 0.5.
  EXPECT_NEAR(command_fixture::CurveLength(crv), sqrt(2.0) + asinh(1.0) + 3.0, 1e-9);
  FreeTextGlyph(&g);
}

TEST(GlyphOutlineTest, ControlPointOnAnEndPointLeavesThatContourWithoutACurve) {
  OutlineBuilder b;
  b.Polygon(0, 0);
  b.Record(TT_PRIM_LINE, {{4, 0}, {4, 4}});
  b.Polygon(10, 0);
  b.Record(TT_PRIM_QSPLINE, {{10, 0}, {12, 2}});  // control on the start
  b.Record(TT_PRIM_LINE, {{10, 2}});
  const std::vector<unsigned char> buf = b.Done();
  TextGlyph g;
  // Parsing accepts this outline; the coinciding control point matters only when the curves are
  // built, and then only for its own contour.
  ASSERT_EQ(ParseGlyphOutline(buf.data(), buf.size(), 0, 1.0, &g), 1);
  ASSERT_EQ(g.count, 2);
  ASSERT_EQ(SetContourOrientation(&g), 1);
  BuildContourCurves(&g);
  EXPECT_NE(g.contours[0].curve, nullptr);
  EXPECT_EQ(g.contours[1].curve, nullptr);
  FreeTextGlyph(&g);
}

TEST(GlyphOutlineTest, MalformedOutlinesAreRefused) {
  OutlineBuilder good;
  good.Polygon(0, 0);
  good.Record(TT_PRIM_LINE, {{1, 0}, {1, 1}});
  const std::vector<unsigned char> base = good.Done();
  // Overwrites just the size in the first four bytes. The true size is 36, so 8 is less than the
  // 16-byte header and 40 reaches past the end.
  auto with_cb = [&](DWORD cb) {
    std::vector<unsigned char> v = base;
    memcpy(v.data(), &cb, sizeof cb);
    return v;
  };
  // Two points are always written, so counts of 0, 3 and 0xFFFF are false. For the cubic and
  // unknown types the count of 2 is true, leaving the type as the only reason for refusal.
  auto record = [&](WORD type, int count) {
    OutlineBuilder b;
    b.Polygon(0, 0);
    b.Record(type, {{1, 0}, {1, 1}}, count);
    return b.Done();
  };
  std::vector<unsigned char> shortHeader(base.begin(), base.begin() + 10);
  // The polygon itself stays whole; the two extra bytes are too few to form another header.
  std::vector<unsigned char> tail = base;
  tail.push_back(0);
  tail.push_back(0);
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"polygon smaller than its header", with_cb(8)},
      {"polygon past the bytes left", with_cb((DWORD)base.size() + 4)},
      {"huge polygon size", with_cb(0xFFFFFFF0u)},
      {"buffer shorter than a header", shortHeader},
      {"record with no point", record(TT_PRIM_LINE, 0)},
      {"record past its polygon", record(TT_PRIM_LINE, 3)},
      {"record count far past", record(TT_PRIM_QSPLINE, 0xFFFF)},
      {"cubic record", record(TT_PRIM_CSPLINE, 2)},
      {"unknown record type", record(7, 2)},
      {"bytes after the last polygon", tail},
  };
  for (const Case &c : cases) {
    TextGlyph g;
    EXPECT_EQ(ParseGlyphOutline(c.bytes.data(), c.bytes.size(), 0, 1.0, &g), 0) << c.what;
    // Called after a refusal too, so ParseGlyphOutline must leave the glyph in a state that can be
    // freed even when it returns 0.
    FreeTextGlyph(&g);
  }
  TextGlyph g;
  // The unchanged bytes parse, which shows that each refusal above comes from its one alteration.
  EXPECT_EQ(ParseGlyphOutline(base.data(), base.size(), 0, 1.0, &g), 1);
  FreeTextGlyph(&g);
}
