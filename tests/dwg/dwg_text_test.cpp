// Text from shape fonts: the %% codes, the font kinds, mirrored and
// vertical text, shape commands and subshapes, the font file of a style and
// the box drawn without one, and the font loader's refusals.  The fonts are
// made by the test writer; each test shape draws one move that names it.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "dwg_test_util.h"

using dwgtest::Opened;
using dwgtw::Bytes;
using dwgtw::FontShape;

namespace {

// The font's information shape: above 10, below 2.
FontShape InfoShape(int8_t above = 10) { return {0, {'T', 0, (uint8_t)above, 2, 0, 0}}; }

// Shape n moves by (n % 64 + 1, n / 64 + 1) font units.
FontShape Marker(int n) { return {n, {1, 8, (uint8_t)(n % 64 + 1), (uint8_t)(n / 64 + 1), 0}}; }

int MarkerOf(double dx, double dy) {
  return (int)lround(dy - 1) * 64 + (int)lround(dx - 1);
}

Bytes MarkerFont(const char *version, std::vector<int> numbers, std::vector<FontShape> more = {}) {
  std::vector<FontShape> shapes = {InfoShape()};
  int last = 0;
  for (int n : numbers) shapes.push_back(Marker(n)), last = n > last ? n : last;
  for (const FontShape &s : more) shapes.push_back(s), last = s.number > last ? s.number : last;
  return dwgtw::BuildShapeFont(version, 0, last, shapes);
}

std::string FontPath(const std::string &name) { return dwgtest::TmpPath("fonts/" + name); }

std::vector<std::array<double, 4>> s_moves;

int32_t RecordMove(DwgFile *, const double *q1, const double *q2) {
  s_moves.push_back({q1[0], q1[1], q2[0] - q1[0], q2[1] - q1[1]});
  return 0;
}

struct Stroked {
  int32_t rc;
  std::vector<int> shapes;  // markers of the moves, in order
  std::vector<std::array<double, 4>> moves;
};

// Strokes text in the font at height 10 (one font unit per unit).
Stroked Stroke(const DwgShapeFont *font, const char *text, uint16_t generation = 0) {
  DwgFile scratch;
  memset(&scratch, 0, sizeof scratch);
  DwgTextStroke s = {};
  s.unit = 1.0 / font->above;
  s.scale = 10.0;
  s.cos_rotation = 1.0;
  s.width_factor = 1.0;
  s.generation = generation;
  s.pen_down = 1;
  s.color = 1;
  s.file = &scratch;
  s.font = font;
  DwgString str = {};
  DwgSetString(&str, text);
  s_moves.clear();
  DwgResetTransform();
  DwgSetSegmentFilter(RecordMove);
  Stroked out;
  out.rc = DwgDrawText(&s, &str);
  DwgSetSegmentFilter(nullptr);
  DwgFreeString(&str);
  out.moves = s_moves;
  for (const auto &m : s_moves) out.shapes.push_back(MarkerOf(fabs(m[2]), fabs(m[3])));
  return out;
}

struct LoadedFont {
  DwgShapeFont *font = nullptr;
  int32_t rc = -99;
  explicit LoadedFont(const Bytes &bytes, const char *name = "t.shx") {
    const std::string dir = dwgtest::TmpPath("fonts");
    if (system(("mkdir -p '" + dir + "'").c_str()) != 0) return;
    if (!dwgtw::WriteFile(FontPath(name), bytes)) return;
    rc = DwgLoadShapeFont(FontPath(name).c_str(), &font);
  }
  ~LoadedFont() { DwgFreeShapeFont(&font); }
};

}  // namespace

TEST(DwgText, PercentCodesDependOnTheFontKind) {
  struct Case {
    const char *version, *text;
    std::vector<int> shapes;
  } cases[] = {{" 1.0", "50%%d", {'5', '0', 127}},
               {" 1.1", "50%%d", {'5', '0', 256}},
               {" 1.0", "%%c%%p%%%", {129, 128, '%'}},
               {" 1.1", "%%C%%P%%o", {258, 257}},
               {" 1.0", "%%065A", {65, 65}},
               {" 1.0", "%%99999?", {'?', '?'}},  // digits saturate at 65535: no such shape
               {" 1.0", "%%", {'%', '%'}},
               {" 1.0", "", {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.text);
    LoadedFont f(MarkerFont(c.version, {'5', '0', 'A', '?', '%', 127, 128, 129, 256, 257, 258}));
    ASSERT_EQ(f.rc, 0);
    const Stroked s = Stroke(f.font, c.text);
    EXPECT_EQ(s.rc, 0);
    EXPECT_EQ(s.shapes, c.shapes);
  }
}

TEST(DwgText, MissingShapesDrawQuestionMarkOrFail) {
  LoadedFont with(MarkerFont(" 1.0", {'?', 'a'}));
  ASSERT_EQ(with.rc, 0);
  EXPECT_EQ(Stroke(with.font, "abz").shapes, (std::vector<int>{'a', '?', '?'}));
  LoadedFont without(MarkerFont(" 1.0", {'a'}), "t2.shx");
  ASSERT_EQ(without.rc, 0);
  const Stroked s = Stroke(without.font, "aza");
  EXPECT_EQ(s.rc, -1);
  EXPECT_EQ(s.shapes, (std::vector<int>{'a'}));
}

TEST(DwgText, BackwardsAndUpsideDownMirrorEachMove) {
  LoadedFont f(MarkerFont(" 1.0", {'A'}));
  ASSERT_EQ(f.rc, 0);
  const double dx = 'A' % 64 + 1, dy = 'A' / 64 + 1;
  struct Case {
    uint16_t generation;
    double sx, sy;
  } cases[] = {{0, 1, 1}, {0x02, -1, 1}, {0x04, 1, -1}, {0x06, -1, -1}};
  for (const Case &c : cases) {
    const Stroked s = Stroke(f.font, "A", c.generation);
    ASSERT_EQ(s.moves.size(), 1u);
    EXPECT_EQ(s.moves[0][2], c.sx * dx) << c.generation;
    EXPECT_EQ(s.moves[0][3], c.sy * dy) << c.generation;
  }
}

TEST(DwgText, CodeFourteenSkipsTheNextCommandInHorizontalText) {
  // 'V': 14, a code-9 run of two moves, then one move of its own.
  LoadedFont f(MarkerFont(" 1.0", {}, {{'V', {14, 9, 1, 1, 2, 2, 0, 0, 8, 3, 0, 0}}}));
  ASSERT_EQ(f.rc, 0);
  const Stroked horizontal = Stroke(f.font, "V");
  ASSERT_EQ(horizontal.moves.size(), 1u);
  EXPECT_EQ(horizontal.moves[0][2], 3.0);
  const Stroked vertical = Stroke(f.font, "V", 0x10);
  EXPECT_EQ(vertical.moves.size(), 3u);
}

TEST(DwgText, ShapeCommands) {
  struct Case {
    const char *name;
    Bytes bytes;
    std::vector<std::array<double, 2>> moves;  // drawn moves (dx, dy)
  } cases[] = {
      {"vector bytes", {0x10, 0x24, 0x2C, 0}, {{1, 0}, {0, 2}, {0, -2}}},
      {"pen up and down", {2, 0x10, 1, 0x14, 0}, {{0, 1}}},
      {"scale", {4, 3, 0x10, 3, 3, 0x10, 0}, {{3, 0}, {1, 0}}},
      {"push and pop", {5, 0x10, 6, 0x14, 0}, {{1, 0}, {0, 1}}},
      {"code 9 run", {9, 1, 2, (uint8_t)-3, 4, 0, 0, 0}, {{1, 2}, {-3, 4}}},
      {"octant and fractional arcs skipped", {10, 1, 2, 11, 1, 2, 3, 4, 5, 0x10, 0}, {{1, 0}}},
      {"bulge arc", {12, 4, 0, 127, 0}, {{2, -2}, {2, 2}}},
      {"code 13 arcs", {13, 4, 0, 0, 0, 4, 0, 0, 0, 0}, {{2, 0}, {2, 0}, {0, 2}, {0, 2}}},
      {"subshape keeps the pen", {7, 'm', 0x10, 0}, {{1, 1}, {1, 0}}},
      {"command past the definition", {8, 1}, {}},
      {"code 9 without its end", {9, 1, 1, 2, 2}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoadedFont f(dwgtw::BuildShapeFont(" 1.0", 0, 'z', {InfoShape(1), {'m', {8, 1, 1, 0}}, {'z', c.bytes}}));
    ASSERT_EQ(f.rc, 0);
    Stroked s = Stroke(f.font, "z");
    // Height 10 over above 1: moves are ten times the font units.
    ASSERT_EQ(s.moves.size(), c.moves.size());
    for (size_t i = 0; i < c.moves.size(); i++) {
      EXPECT_NEAR(s.moves[i][2], 10 * c.moves[i][0], 1e-9) << i;
      EXPECT_NEAR(s.moves[i][3], 10 * c.moves[i][1], 1e-9) << i;
    }
    EXPECT_EQ(s.rc, c.moves.empty() ? -1 : 0);
  }
  // A move after a subshape starts where the subshape started.
  LoadedFont f(dwgtw::BuildShapeFont(" 1.0", 0, 'z', {InfoShape(1), {'m', {8, 1, 1, 0}}, {'z', {7, 'm', 0x10, 0}}}));
  const Stroked s = Stroke(f.font, "z");
  ASSERT_EQ(s.moves.size(), 2u);
  EXPECT_EQ(s.moves[1][0], s.moves[0][0]);
}

TEST(DwgText, SubshapeLoopsStopAtSixteenLevels) {
  // Shape 200 draws a move and then calls itself; shape 201 calls itself twice.
  LoadedFont f(dwgtw::BuildShapeFont(" 1.0", 0, 201,
                                     {InfoShape(), {200, {8, 1, 0, 7, 200, 0}}, {201, {7, 201, 7, 201, 8, 1, 0, 0}}}));
  ASSERT_EQ(f.rc, 0);
  const Stroked loop = Stroke(f.font, "%%200");
  EXPECT_EQ(loop.rc, 0);
  EXPECT_EQ(loop.moves.size(), 17u);
  // Calling itself twice would make 2^17 - 1 moves; the text's command
  // budget stops it first.
  const Stroked doubling = Stroke(f.font, "%%201");
  EXPECT_EQ(doubling.rc, 0);
  EXPECT_GT(doubling.moves.size(), 10000u);
  EXPECT_LT(doubling.moves.size(), (size_t)(1 << 17) - 1);
}

TEST(DwgText, SubshapeFansStayWithinTheCommandBudget) {
  // Fifteen calls of itself per level, sixteen levels: 15^16 without a bound.
  Bytes fan;
  for (int i = 0; i < 15; i++) fan.push_back(7), fan.push_back('x');
  fan.insert(fan.end(), {8, 1, 0, 0});
  LoadedFont f(dwgtw::BuildShapeFont(" 1.0", 0, 'x', {InfoShape(), {'x', fan}}));
  ASSERT_EQ(f.rc, 0);
  const Stroked s = Stroke(f.font, "xxxx");
  EXPECT_EQ(s.rc, 0);
  EXPECT_LT(s.moves.size(), (size_t)1 << 20);
}

TEST(DwgText, DecodedVectorsAndCommandLengths) {
  const double want[16][2] = {{2, 0},  {2, 1},   {2, 2},   {1, 2},  {0, 2},  {-1, 2}, {-2, 2}, {-2, 1},
                              {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}};
  for (int d = 0; d < 16; d++) {
    double step[2];
    DwgDecodeVector((uint8_t)(0x20 | d), step);
    EXPECT_EQ(step[0], want[d][0]) << d;
    EXPECT_EQ(step[1], want[d][1]) << d;
  }
  struct Case {
    Bytes bytes;
    int32_t length;
  } cases[] = {{{0}, 0},          {{1}, 1},          {{2}, 1},          {{3, 2}, 2},      {{4, 2}, 2},
               {{5}, 1},          {{6}, 1},          {{7, 9}, 2},       {{8, 1, 1}, 3},   {{10, 1, 1}, 3},
               {{11, 1, 2, 3, 4, 5}, 6}, {{12, 1, 1, 1}, 4}, {{14}, 1},  {{0x4C}, 1},
               {{9, 1, 1, 0, 0}, 5}, {{13, 1, 1, 1, 0, 0}, 6}, {{9, 1, 1}, -1}, {{12, 1}, -1}, {{11, 1, 2}, -1}};
  for (const Case &c : cases)
    EXPECT_EQ(DwgShapeCommandLength(c.bytes.data(), (int32_t)c.bytes.size()), c.length) << (int)c.bytes[0];
}

TEST(DwgText, FontLoaderRefusesWhatDoesNotFit) {
  const Bytes good = MarkerFont(" 1.0", {'A'});
  struct Case {
    const char *name;
    Bytes bytes;
    int32_t want;
  } cases[] = {
      {"good", good, 0},
      {"other version text", MarkerFont("2.00", {'A'}), 0},
      {"short", Bytes(good.begin(), good.begin() + 20), -1},
      {"signature", [&] { Bytes b = good; b[3] = 'x'; return b; }(), -1},
      {"count past the file", [&] { Bytes b = good; b[28] = 0xFF, b[29] = 0x7F; return b; }(), -1},
      {"negative count", [&] { Bytes b = good; b[29] = 0x80; return b; }(), -1},
      {"definition past the file", [&] { Bytes b = good; b[30 + 4 + 2] = 0xFF; return b; }(), -1},
      {"truncated definitions", Bytes(good.begin(), good.end() - 1), -1},
      {"last below first", [&] { Bytes b = good; b[24] = 9, b[26] = 1, b[27] = 0; return b; }(), -1},
      {"above 0", dwgtw::BuildShapeFont(" 1.0", 0, 'A', {InfoShape(0), Marker('A')}), -1},
      {"first above 0: no information shape", dwgtw::BuildShapeFont(" 1.0", 32, 'A', {InfoShape(), Marker('A')}), -1},
      {"no information shape", dwgtw::BuildShapeFont(" 1.0", 0, 'A', {Marker('A')}), -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoadedFont f(c.bytes);
    EXPECT_EQ(f.rc, c.want);
    if (f.rc == 0) {
      EXPECT_EQ(f.font->above, 10);
      EXPECT_EQ(f.font->below, 2);
    }
  }
  LoadedFont kinds(MarkerFont(" 1.1", {'A'}));
  EXPECT_EQ(kinds.font->kind, 1);
  LoadedFont other(MarkerFont("2.00", {'A'}), "t3.shx");
  EXPECT_EQ(other.font->kind, -1);
}

namespace {

// A drawing of one TEXT in the style, its segments and DwgReadAll's result.
struct TextDrawing {
  Opened o;
  int32_t rc = -999;
  int32_t segments = 0;
  TextDrawing(const char *font_file, const char *text, uint8_t style_generation = 0) {
    dwgtw::DrawingIn d;
    DwgLayerRecord l = dwgtw::LayerRecord("0", 7);
    d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &l, 3));
    DwgStyleRecord st = dwgtw::StyleRecord("S", font_file, style_generation);
    d.tables[DWG_TABLE_STYLE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_STYLE, &st, 3));
    dwgtw::EntityIn t = dwgtw::Entity(DWG_TEXT, 0, 0x2);
    t.e.u.text.height = 10, t.e.u.text.width_factor = 1;
    DwgSetString(&t.e.u.text.text, text);
    d.entities = dwgtw::EncodeEntity(t, 3, false);
    DwgFreeEntityData(&t.e);
    if (!o.Open("text.dwg", dwgtw::BuildDrawing(d))) return;
    if (DwgReadHeaderAndTables(o.reader, o.handle) != 0) return;
    DwgSetEntityCallback(o.reader, DwgFlattenEntity);
    rc = DwgReadAll(o.reader, o.handle);
    for (const DwgSegmentChunk *c = o.file()->segment_chunks; c; c = c->next) segments += c->used;
  }
};

}  // namespace

TEST(DwgText, StyleFontFilesAreFoundThroughAcad) {
  const std::string dir = dwgtest::TmpPath("fonts");
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  // dwg_tfont.shx draws 'A' as one move, simplex.shx as two.
  ASSERT_TRUE(dwgtw::WriteFile(dir + "/dwg_tfont.shx", MarkerFont(" 1.0", {'A'})));
  ASSERT_TRUE(dwgtw::WriteFile(dir + "/simplex.shx",
                               dwgtw::BuildShapeFont(" 1.0", 0, 'A', {InfoShape(), {'A', {0x10, 0x14, 0}}})));
  setenv("ACAD", dir.c_str(), 1);
  DwgFlushFontCache();
  struct Case {
    const char *font;
    const char *text;
    uint8_t generation;
    int32_t rc, segments;
  } cases[] = {{"dwg_tfont", "A", 0, 0, 1},       {"dwg_tfont.shx", "AA", 0, 0, 2},
               {"whatever.pfb", "A", 0, 0, 2},     {"dwg_tfont.ttf", "AB", 0, DWG_ERR_FONT, 4},
               {"../dwg_tfont", "A", 0, DWG_ERR_FONT, 4}, {"missing", "A", 0, DWG_ERR_FONT, 4},
               {"dwg_tfont", "", 0, 0, 0},         {"missing", "", 0, DWG_ERR_FONT, 0},
               {"dwg_tfont", "A", 0x80, DWG_ERR_FONT, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.text);
    TextDrawing t(c.font, c.text, c.generation);
    EXPECT_EQ(t.rc, c.rc);
    EXPECT_EQ(t.segments, c.segments);
  }
  unsetenv("ACAD");
}

TEST(DwgText, VerticalStyleTurnsCodeFourteenOff) {
  const std::string dir = dwgtest::TmpPath("fonts");
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  ASSERT_TRUE(dwgtw::WriteFile(dir + "/dwg_vfont.shx",
                               MarkerFont(" 1.0", {}, {{'V', {14, 9, 1, 1, 2, 2, 0, 0, 8, 3, 0, 0}}})));
  setenv("ACAD", dir.c_str(), 1);
  DwgFlushFontCache();
  TextDrawing horizontal("dwg_vfont", "V");
  TextDrawing vertical("dwg_vfont", "V", 0x04);
  EXPECT_EQ(horizontal.rc, 0);
  EXPECT_EQ(horizontal.segments, 1);
  EXPECT_EQ(vertical.segments, 3);
  unsetenv("ACAD");
}

namespace {

struct TextIn {
  std::string text;
  double x, y, height, width, oblique, rotation;
  uint8_t generation, color;
};

Bytes TextsDrawing(const char *font_file, const std::vector<TextIn> &texts) {
  dwgtw::DrawingIn d;
  DwgLayerRecord l = dwgtw::LayerRecord("0", 7);
  d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &l, 3));
  DwgStyleRecord st = dwgtw::StyleRecord("S", font_file);
  d.tables[DWG_TABLE_STYLE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_STYLE, &st, 3));
  for (const TextIn &in : texts) {
    dwgtw::EntityIn t = dwgtw::Entity(DWG_TEXT, 0x01, 0x1 | 0x2 | 0x4 | 0x10);
    t.e.color = in.color;
    DwgTextFields &f = t.e.u.text;
    f.insertion[0] = in.x, f.insertion[1] = in.y;
    f.height = in.height, f.width_factor = in.width, f.oblique = in.oblique, f.rotation = in.rotation;
    f.generation = in.generation;
    DwgSetString(&f.text, in.text.c_str());
    const Bytes r = dwgtw::EncodeEntity(t, 3, false);
    d.entities.insert(d.entities.end(), r.begin(), r.end());
    DwgFreeEntityData(&t.e);
  }
  return dwgtw::BuildDrawing(d);
}

// The segments of a flattening as (p1, p2, colour) values.
struct FlatTexts {
  Opened o;
  int32_t rc = -999;
  std::vector<std::array<float, 7>> segs;
  explicit FlatTexts(const Bytes &drawing) {
    if (!o.Open("texts.dwg", drawing) || DwgReadHeaderAndTables(o.reader, o.handle) != 0) return;
    rc = DwgReadAll(o.reader, o.handle);
    std::vector<const DwgSegmentChunk *> chunks;
    for (const DwgSegmentChunk *c = o.file()->segment_chunks; c; c = c->next) chunks.insert(chunks.begin(), c);
    for (const DwgSegmentChunk *c : chunks)
      for (int i = 0; i < c->used; i++) {
        const DwgSegment &s = c->segments[i];
        segs.push_back({s.p1[0], s.p1[1], s.p1[2], s.p2[0], s.p2[1], s.p2[2], (float)s.color});
      }
  }
};

}  // namespace

TEST(DwgText, TextsOfOneLookAreStrokedAlikeWhereverTheyStand) {
  // The texts of one flattening, some of the same characters, height,
  // width, obliquing and flags at other places, angles and colours, others
  // differing from them in one of those only: each draws exactly what it
  // draws alone in a drawing.
  const std::string dir = dwgtest::TmpPath("fonts");
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  // A: two moves and a pen-up one; B: a bulge, A as a subshape, a move;
  // C: the pen saved, halved scale, restored, doubled scale.
  ASSERT_TRUE(dwgtw::WriteFile(dir + "/dwg_lfont.shx",
                               dwgtw::BuildShapeFont(" 1.0", 0, 'C',
                                                     {InfoShape(),
                                                      {'A', {1, 0x4A, 0x46, 2, 0x20, 0}},
                                                      {'B', {1, 12, 5, 0, 64, 7, 'A', 0x23, 0}},
                                                      {'C', {5, 3, 2, 0x41, 6, 4, 2, 0x4C, 0}}})));
  setenv("ACAD", dir.c_str(), 1);
  DwgFlushFontCache();
  std::string long_text, many_moves;
  for (int i = 0; i < 30; i++) long_text += "AB";  // longer than a text the flattening keeps
  for (int i = 0; i < 40; i++) many_moves += "B";  // 200 moves
  // Each text that differs from the first in one value comes after one
  // that is the same as the first.
  const TextIn base = {"ABC", 0, 0, 2, 1, 0, 0, 0, 1};
  auto at_place = [&](double x, double y, double rotation, uint8_t color) {
    TextIn t = base;
    t.x = x, t.y = y, t.rotation = rotation, t.color = color;
    return t;
  };
  auto differing = [&](void (*change)(TextIn &)) {
    TextIn t = base;
    t.x = 1, t.y = 1;
    change(t);
    return t;
  };
  std::vector<TextIn> texts = {
      base,
      at_place(5, 7, 0.5, 3),
      differing([](TextIn &t) { t.width = 0.75; }),
      at_place(-3, 2, 0, 1),
      differing([](TextIn &t) { t.oblique = 0.2; }),
      at_place(9, -4, -1.25, 5),
      differing([](TextIn &t) { t.generation = 2; }),
      at_place(0, 1, 0, 1),
      differing([](TextIn &t) { t.generation = 4; }),
      at_place(0, 2, 0, 1),
      differing([](TextIn &t) { t.text = "CBA"; }),
      at_place(0, 3, 0, 1),
      differing([](TextIn &t) { t.height = 2.5; }),
      at_place(0, 4, 0, 1),
      differing([](TextIn &t) { t.text = "AB"; }),
      {long_text, 0, 3, 1, 1, 0, 0, 0, 2},
      {long_text, 2, 3, 1, 1, 0, 0.1, 0, 2},
      {many_moves, 0, 5, 1, 1, 0, 0, 0, 2},
      {many_moves, 1, 6, 1, 1, 0, 2.0, 0, 4},
      {"ABC", 0.5, 0.5, 2, 1, 0.2, 3.0, 6, 6},
      at_place(6, 6, 0.25, 2)};
  // Every four-letter text of A, B and C, at two heights: more texts than
  // the flattening keeps, so some are kept where another was.
  for (int h = 0; h < 2; h++)
    for (int n = 0; n < 81; n++) {
      TextIn t = at_place(n, 10 + h, 0, 1);
      t.text.clear();
      for (int k = 0, v = n; k < 4; k++, v /= 3) t.text += (char)('A' + v % 3);
      t.height = h ? 3 : 2;
      texts.push_back(t);
    }
  FlatTexts all(TextsDrawing("dwg_lfont", texts));
  ASSERT_EQ(all.rc, 0);
  size_t at = 0;
  for (size_t i = 0; i < texts.size(); i++) {
    SCOPED_TRACE("text " + std::to_string(i));
    FlatTexts alone(TextsDrawing("dwg_lfont", {texts[i]}));
    ASSERT_EQ(alone.rc, 0);
    ASSERT_FALSE(alone.segs.empty());
    ASSERT_LE(at + alone.segs.size(), all.segs.size());
    for (size_t k = 0; k < alone.segs.size(); k++)
      ASSERT_EQ(memcmp(alone.segs[k].data(), all.segs[at + k].data(), sizeof alone.segs[k]), 0) << "segment " << k;
    at += alone.segs.size();
  }
  EXPECT_EQ(at, all.segs.size());
  unsetenv("ACAD");
}

TEST(DwgText, TextsDrawnAgainStillSpendTheFlatteningsCommandBudget) {
  // 'p' calls 'q' (250 pen-up commands) a hundred times, then moves: 25,202
  // commands for one move.  A text of five of them takes 126,010, so the
  // 4,194,304 commands of one flattening cover 33 such texts and the first
  // 'p' of the 34th; the rest draw nothing, however often the same text
  // was drawn before.
  const std::string dir = dwgtest::TmpPath("fonts");
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  Bytes p, q(250, 2);
  q.push_back(0);
  for (int i = 0; i < 100; i++) p.push_back(7), p.push_back('q');
  p.insert(p.end(), {8, 1, 0, 0});
  ASSERT_TRUE(dwgtw::WriteFile(dir + "/dwg_bfont.shx",
                               dwgtw::BuildShapeFont(" 1.0", 0, 'q', {InfoShape(), {'p', p}, {'q', q}})));
  setenv("ACAD", dir.c_str(), 1);
  DwgFlushFontCache();
  std::vector<TextIn> texts;
  for (int i = 0; i < 40; i++) texts.push_back({"ppppp", 0, (double)i, 10, 1, 0, 0, 0, 1});
  FlatTexts flat(TextsDrawing("dwg_bfont", texts));
  EXPECT_EQ(flat.rc, 0);
  EXPECT_EQ(flat.segs.size(), 33u * 5 + 1);
  unsetenv("ACAD");
}
