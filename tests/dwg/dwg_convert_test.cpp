// The drawing converter: records of the single-record entities, the skip
// and colour rules, block references and their placement, the transform
// stack's faults, argument checks, and the mutation corpus run through the
// converter.  Drawings come from the test writer; records are captured by
// the recording callback.
#include <gtest/gtest.h>

#include <math.h>

#include <chrono>

#include "dwg_convert_util.h"
#include "dwg_mutation_corpus.h"
#include "dwg_seed_drawings.h"

using dwgconv::ConvertEntities;
using dwgconv::Rec;
using dwgconv::Conversion;
using dwgtw::Bytes;
using dwgtw::EntityIn;

namespace {

const double kPi = 3.141592653589793;

double Dist(const double *a, const double *b) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

void ExpectPoint(const double *want, const double *got, double tol = 1e-12) {
  EXPECT_NEAR(want[0], got[0], tol);
  EXPECT_NEAR(want[1], got[1], tol);
  EXPECT_NEAR(want[2], got[2], tol);
}

}  // namespace

TEST(DwgConverter, HandleText) {
  struct Case {
    uint8_t bytes[8];
    const char *text;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x0A, 0x3F}, "A3F"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
      {{0, 0, 0, 0, 0, 0, 1, 0}, "100"},
      {{0, 0, 0, 0, 0, 0, 0, 0x05}, "5"},
      {{0xFF, 0, 0, 0, 0, 0, 0, 0}, "FF00000000000000"},
      {{0, 0x0B, 0, 0x20, 0, 0, 0, 1}, "B002000000001"},
  };
  for (const Case &c : cases) {
    char text[AF_DWG_HANDLE_SIZE];
    DwgHandleText(c.bytes, text);
    EXPECT_STREQ(c.text, text);
  }
}

TEST(DwgConverter, ArgumentChecksAndTheEmptyStack) {
  dwgconv::Capture capture;
  DwgReader *reader = DwgCreateReader();
  EXPECT_EQ(AF_ILLEGAL_INPUT, ConvertDwgFile(nullptr, reader, 0));
  EXPECT_TRUE(capture.reports.Holds("ILLEGAL INPUT: (!(!pConverterContext || !pDR || DwgID < 0)) failed"));
  AF_DwgConverterOptions o = dwgconv::DefaultOptions();
  o.tolerance = 0;
  AF_DwgConverter *c = CreateDwgConverter(&o);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(AF_DWG_MIN_TOLERANCE, c->tolerance);
  EXPECT_EQ(AF_ILLEGAL_INPUT, ConvertDwgFile(c, nullptr, 0));
  EXPECT_EQ(AF_ILLEGAL_INPUT, ConvertDwgFile(c, reader, -1));
  EXPECT_EQ(-1, PopXform(c));
  EXPECT_TRUE(capture.reports.Holds("PopXform: pDWG->xform_count <= 0"));
  void *block = nullptr;
  EXPECT_EQ(AF_ILLEGAL_INPUT, Grow_Array(&block, 0, 8));
  EXPECT_TRUE(capture.reports.Holds("ILLEGAL INPUT: (!(length < 1 || element_size < 1 || !pointer_address)) failed"));
  EXPECT_EQ(AF_OUT_OF_MEMORY, Grow_Array(&block, INT64_MAX / 2, 8));
  EXPECT_EQ(nullptr, block);
  // A NURB record whose counts leave the checked range is refused.
  DwgExportRecord r;
  memset(&r, 0, sizeof r);
  r.kind = DWG_EXPORT_NURBSRF;
  r.u.nurb_srf.dim = 3, r.u.nurb_srf.order[0] = r.u.nurb_srf.order[1] = 2;
  r.u.nurb_srf.cv_count[0] = r.u.nurb_srf.cv_count[1] = 1 << 30;
  EXPECT_EQ(AF_OUT_OF_MEMORY, AllocExport(&r));
  EXPECT_TRUE(capture.reports.Holds("AllocExport: out of memory"));
  EXPECT_EQ(nullptr, r.array_block);
  // Kind 0 is dropped silently, kinds past 20 refused.
  r.kind = 0;
  EXPECT_EQ(0, EmitDwgExport(c, &r));
  r.kind = 21;
  EXPECT_EQ(-1, EmitDwgExport(c, &r));
  FreeDwgConverter(&c);
  EXPECT_EQ(nullptr, c);
  DwgDestroyReader(&reader);
}

TEST(DwgConverter, SingleRecordEntities) {
  std::vector<EntityIn> ents;
  const double o[3] = {1, 2, 3}, x[3] = {4, 2, 3};
  ents.push_back(dwgame::Line(o, o));  // zero length: nothing
  EntityIn thick = dwgame::Line(o, x);
  thick.flags |= 0x08, thick.e.thickness = 2;
  thick.options |= 0x1, thick.e.extrusion[0] = 0, thick.e.extrusion[1] = 0.6, thick.e.extrusion[2] = 0.8;
  ents.push_back(thick);
  EntityIn point = dwgtw::Entity(DWG_POINT, 0x08);
  point.e.u.point.point[0] = 5, point.e.thickness = 3;
  ents.push_back(point);
  EntityIn face = dwgtw::Entity(DWG_3DFACE);  // all corners at the origin
  ents.push_back(face);
  EntityIn text = dwgtw::Entity(DWG_TEXT);
  DwgSetString(&text.e.u.text.text, "");
  ents.push_back(text);
  // A bow-tie TRACE: corners 1, 2, 3, 4 at (0,0) (1,0) (0,1) (1,1).
  EntityIn trace = dwgtw::Entity(DWG_TRACE);
  trace.e.u.trace.corner2[0] = 1, trace.e.u.trace.corner3[1] = 1;
  trace.e.u.trace.corner4[0] = 1, trace.e.u.trace.corner4[1] = 1;
  ents.push_back(trace);
  // A thick SOLID with three distinct corners (the fourth repeats the third).
  EntityIn solid = dwgtw::Entity(DWG_SOLID, 0x08);
  solid.e.thickness = 1.5;
  solid.e.u.solid.corner2[0] = 2, solid.e.u.solid.corner3[1] = 2, solid.e.u.solid.corner4[1] = 2;
  ents.push_back(solid);
  const Conversion run = ConvertEntities("single.dwg", ents);
  EXPECT_EQ(AF_SUCCESS, run.rc);
  ASSERT_EQ(4u, run.log.recs.size());
  // LINE with thickness 2: start, end, end + 2 e, start + 2 e.
  const Rec &q = run.log.recs[0];
  ASSERT_EQ(DWG_EXPORT_QUADRANGLE, q.kind());
  const double want[4][3] = {{1, 2, 3}, {4, 2, 3}, {4, 3.2, 4.6}, {1, 3.2, 4.6}};
  for (int i = 0; i < 4; i++) ExpectPoint(want[i], q.r.u.corner[i]);
  // POINT with thickness: a line up z.
  ASSERT_EQ(DWG_EXPORT_LINE, run.log.recs[1].kind());
  const double p0[3] = {5, 0, 0}, p1[3] = {5, 0, 3};
  ExpectPoint(p0, run.log.recs[1].r.u.line[0]);
  ExpectPoint(p1, run.log.recs[1].r.u.line[1]);
  // The bow tie becomes a ring: every turn of the same sign.
  const Rec &t = run.log.recs[2];
  ASSERT_EQ(DWG_EXPORT_QUADRANGLE, t.kind());
  for (int i = 0; i < 4; i++) {
    const double *a = t.r.u.corner[i], *b = t.r.u.corner[(i + 1) % 4], *c = t.r.u.corner[(i + 2) % 4];
    EXPECT_GT((b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]), 0.0) << i;
  }
  // The thick SOLID: a wedge whose top lies at the thickness along z.
  const Rec &w = run.log.recs[3];
  ASSERT_EQ(DWG_EXPORT_WEDGE, w.kind());
  EXPECT_TRUE(AF_IsIdentityXform(w.r.u.wedge.placement));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(0.0, w.r.u.wedge.corner[i][2]);
    EXPECT_EQ(1.5, w.r.u.wedge.corner[i + 3][2]);
    EXPECT_EQ(w.r.u.wedge.corner[i][0], w.r.u.wedge.corner[i + 3][0]);
    EXPECT_EQ(w.r.u.wedge.corner[i][1], w.r.u.wedge.corner[i + 3][1]);
  }
  DwgFreeEntityData(&text.e);
}

TEST(DwgConverter, ArcThroughZeroDegrees) {
  EntityIn arc = dwgtw::Entity(DWG_ARC);
  arc.e.u.arc.center[0] = 1, arc.e.u.arc.center[1] = -2, arc.e.u.arc.radius = 3;
  arc.e.u.arc.start_angle = 350 * kPi / 180, arc.e.u.arc.end_angle = 10 * kPi / 180;
  const Conversion run = ConvertEntities("arc.dwg", {arc});
  ASSERT_EQ(1u, run.log.recs.size());
  const Rec &k = run.log.recs[0];
  ASSERT_EQ(DWG_EXPORT_NURB, k.kind());
  const AF_NURB n = k.nurb();
  EXPECT_EQ(1, n.is_rat);
  EXPECT_EQ(3, n.order);
  double t0, t1;
  dwgconv::Domain(n, &t0, &t1);
  const double c[3] = {1, -2, 0};
  double lo = 1e9, hi = -1e9;
  for (int i = 0; i <= 40; i++) {
    double p[3];
    dwgconv::CurvePoint(n, t0 + (t1 - t0) * i / 40, p);
    EXPECT_NEAR(3.0, Dist(p, c), 1e-12);
    double a = atan2(p[1] - c[1], p[0] - c[0]) * 180 / kPi;
    lo = fmin(lo, a), hi = fmax(hi, a);
  }
  // Ends at 350 and 10 degrees, every sample within the 20 degrees
  // through 0.
  EXPECT_NEAR(-10.0, lo, 1e-9);
  EXPECT_NEAR(10.0, hi, 1e-9);
  double s[3], e[3];
  dwgconv::CurvePoint(n, t0, s);
  dwgconv::CurvePoint(n, t1, e);
  EXPECT_NEAR(-10.0, atan2(s[1] - c[1], s[0] - c[0]) * 180 / kPi, 1e-9);
  EXPECT_NEAR(10.0, atan2(e[1] - c[1], e[0] - c[0]) * 180 / kPi, 1e-9);
}

TEST(DwgConverter, ThickCircleIsExtrudedAlongItsPlacedExtrusion) {
  EntityIn circle = dwgtw::Entity(DWG_CIRCLE, 0x08, 0x1);
  const double N[3] = {0.6, 0, 0.8};
  memcpy(circle.e.extrusion, N, sizeof N);
  circle.e.u.circle.center[0] = 2, circle.e.u.circle.radius = 1.5;
  circle.e.thickness = 4;
  const Conversion run = ConvertEntities("circle.dwg", {circle});
  ASSERT_EQ(1u, run.log.recs.size());
  const Rec &k = run.log.recs[0];
  ASSERT_EQ(DWG_EXPORT_NURBSRF, k.kind());
  const AF_NURB_SRF s = k.srf();
  ASSERT_EQ(2, s.cv_count[0]);
  EXPECT_EQ(0.0, s.knot[0][0]);
  EXPECT_EQ(4.0, s.knot[0][1]);
  // The OCS centre placed in the world, the two rows 4 N apart, every cv
  // of the first row at 1.5 (times its weight) from the centre in the
  // plane normal to N.
  AF_XFORM ocs;
  AF_GetOCSXform(N, ocs);
  double centre[3];
  const double c_ocs[3] = {2, 0, 0};
  AF_Xform3DPoint(ocs, c_ocs, centre);
  const int stride = 3 + s.is_rat, n = s.cv_count[1];
  for (int j = 0; j < n; j++) {
    const double *a = s.cv + j * stride, *b = s.cv + (n + j) * stride;
    const double w = s.is_rat ? a[3] : 1.0;
    double p[3], d = 0, r = 0;
    for (int i = 0; i < 3; i++) p[i] = a[i] / w - centre[i], d += p[i] * N[i];
    for (int i = 0; i < 3; i++) r += (p[i] - d * N[i]) * (p[i] - d * N[i]);
    EXPECT_NEAR(0.0, d, 1e-12);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(a[i] + 4 * N[i] * w, b[i], 1e-12);
    if (j % 2 == 0) {
      EXPECT_NEAR(1.5, sqrt(r), 1e-12);
    }
  }
}

TEST(DwgConverter, SkipAndColourRules) {
  dwgame::Sketch s;
  s.layers = {{"0", 7, 0}, {"FROZEN", 3, 0x01}, {"OFF", -5, 0}, {"AME_FRZ", 2, 0x01}, {"RED", 1, 0}};
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  auto line_on = [&](int layer, int color, bool has_color) {
    EntityIn l = dwgame::Line(a, b);
    l.e.layer = (int16_t)layer;
    if (has_color) l.flags |= 0x01, l.e.color = (uint16_t)color;
    return l;
  };
  s.entities = {line_on(1, 0, false), line_on(2, 0, false), line_on(3, 0, false),
                line_on(4, 0, false), line_on(4, 0, true),  line_on(0, 9, true)};
  const Bytes drawing = dwgame::Build(s);
  const Conversion run = dwgconv::Convert("colours.dwg", drawing);
  // The frozen layer and the layer that is off give nothing; the AME
  // layer is kept.
  ASSERT_EQ(4u, run.log.recs.size());
  struct Want {
    const char *layer;
    int color;
  } want[] = {{"AME_FRZ", 2}, {"RED", 1}, {"RED", 7}, {"0", 9}};
  for (int i = 0; i < 4; i++) {
    const Rec &k = run.log.recs[i];
    EXPECT_STREQ(want[i].layer, k.r.layer);
    EXPECT_EQ(want[i].color, k.r.color);
    int r, g, bl;
    AF_AutoCADColorToRGB(want[i].color, &r, &g, &bl);
    EXPECT_EQ(r, k.r.red);
    EXPECT_EQ(g, k.r.green);
    EXPECT_EQ(bl, k.r.blue);
  }
  // The keep switches keep them, the off one with its colour's absolute value.
  AF_DwgConverterOptions keep = dwgconv::DefaultOptions();
  keep.keep_frozen = keep.keep_off = 1;
  const Conversion all = dwgconv::Convert("colours_kept.dwg", drawing, keep);
  ASSERT_EQ(6u, all.log.recs.size());
  EXPECT_STREQ("FROZEN", all.log.recs[0].r.layer);
  EXPECT_EQ(5, all.log.recs[1].r.color);
  // Skipping AME also skips the AME layer.
  AF_DwgConverterOptions no_ame = dwgconv::DefaultOptions();
  no_ame.skip_ame = 1;
  EXPECT_EQ(3u, dwgconv::Convert("colours_noame.dwg", drawing, no_ame).log.recs.size());
}

TEST(DwgConverter, BlockReferencesPlaceTheirEntities) {
  dwgame::Sketch s;
  s.layers = {{"0", 7, 0}, {"BLUE", 5, 0}};
  const double a[3] = {1, 0, 0}, b[3] = {1, 2, 0.5};
  dwgame::Block plain;
  plain.name = "PLAIN";
  plain.head.options = 0x1;
  plain.head.e.u.block.base[0] = 0.5, plain.head.e.u.block.base[2] = -1;
  EntityIn by_block = dwgame::Line(a, b);
  by_block.flags |= 0x01, by_block.e.color = 0;
  plain.body = {by_block};
  dwgame::Block x;
  x.name = "*X1";
  x.body = {dwgame::Line(a, b)};
  s.blocks = {plain, x};
  const double at[3] = {10, -3, 2}, scale[3] = {2, 3, 0.5}, ext[3] = {0, -0.6, 0.8};
  EntityIn insert = dwgame::Insert(0, at, scale, 0.7, ext);
  insert.e.layer = 1;
  const double origin[3] = {0, 0, 0};
  const double c[3] = {3, 4, 5}, d[3] = {6, 7, 8};
  s.entities = {insert, dwgame::Insert(1, origin, scale, 1.0, ext), dwgame::Line(c, d)};
  const Conversion run = dwgconv::Convert("blocks.dwg", dwgame::Build(s));
  EXPECT_EQ(AF_SUCCESS, run.rc);
  // BEGIN GROUP, the line, END GROUP, then the line after the "*X" insert.
  ASSERT_EQ(4u, run.log.recs.size());
  EXPECT_EQ(DWG_EXPORT_BEGIN_GROUP, run.log.recs[0].kind());
  EXPECT_EQ(DWG_EXPORT_END_GROUP, run.log.recs[2].kind());
  const Rec &l = run.log.recs[1];
  ASSERT_EQ(DWG_EXPORT_LINE, l.kind());
  // Colour by block: the inserting reference's layer.
  EXPECT_EQ(5, l.r.color);
  AF_XFORM ins, ocs, m;
  AF_GetInsertXform(at, scale, 0.7, ins);
  AF_GetOCSXform(ext, ocs);
  AF_MultiplyXform(ocs, ins, m);
  for (int k = 0; k < 2; k++) {
    const double *p = k ? b : a;
    const double local[3] = {p[0] - 0.5, p[1], p[2] + 1};
    double want[3];
    AF_Xform3DPoint(m, local, want);
    ExpectPoint(want, l.r.u.line[k], 1e-12);
  }
  // After the "*X" reference the line is placed as without it.
  ExpectPoint(c, run.log.recs[3].r.u.line[0]);
  ExpectPoint(d, run.log.recs[3].r.u.line[1]);
}

TEST(DwgConverter, BlocksThatInsertThemselvesEnd) {
  // The sample drawing holds a block inserting itself and two inserting
  // each other.
  const Conversion run = dwgconv::Convert("seed_r12.dwg", dwgseed::SeedDrawing(3));
  EXPECT_EQ(AF_SUCCESS, run.rc);
  EXPECT_GT(run.log.recs.size(), 5u);
  EXPECT_TRUE(run.reports.Holds("is already being inserted"));
}

TEST(DwgConverter, StrayEndblkAndVertex) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  // An ENDBLK outside a block: the empty stack is reported, the pops
  // ignored, the next entity read.
  Conversion run = ConvertEntities("endblk.dwg", {dwgtw::Entity(DWG_ENDBLK), dwgame::Line(a, b)});
  EXPECT_EQ(AF_SUCCESS, run.rc);
  EXPECT_TRUE(run.reports.Holds("PopXform: pDWG->xform_count <= 0"));
  ASSERT_EQ(2u, run.log.recs.size());
  EXPECT_EQ(DWG_EXPORT_END_GROUP, run.log.recs[0].kind());
  // A VERTEX outside a polyline stops the read.
  run = ConvertEntities("vertex.dwg", {dwgame::Line(a, b), dwgame::Vertex(0, 0, 0), dwgame::Line(a, b)});
  EXPECT_EQ(AF_FAILURE, run.rc);
  EXPECT_EQ(1u, run.log.recs.size());
  // A callback's nonzero answer stops it too.
  dwgame::Sketch s;
  s.entities = {dwgame::Line(a, b), dwgame::Line(a, b), dwgame::Line(a, b)};
  run = dwgconv::Convert("stop.dwg", dwgame::Build(s), dwgconv::DefaultOptions(), 2);
  EXPECT_EQ(AF_FAILURE, run.rc);
  EXPECT_EQ(2u, run.log.recs.size());
}

// Every mutant of the sample drawings runs through the converter to an
// end, in bounded time, with nothing left behind (the sanitizers watch).
TEST(DwgConverter, MutantsConvertToAnEnd) {
  for (int version : {3, 2}) {
    dwgmut::Corpus corpus;
    dwgmut::BuildCorpus(version, corpus);
    // Every ninth mutant keeps the run short under the sanitizers; the
    // reader's own test runs them all.
    const size_t step = 9;
    for (size_t i = 0; i < corpus.mutants.size(); i += step) {
      const auto &m = corpus.mutants[i];
      const auto t0 = std::chrono::steady_clock::now();
      const Conversion run = dwgconv::Convert("mutant.dwg", m.second);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      EXPECT_TRUE(run.rc == AF_SUCCESS || run.rc == AF_FAILURE || run.rc == AF_ILLEGAL_INPUT) << m.first;
      EXPECT_LT(seconds, 5.0) << m.first;
    }
  }
}

// The import's end-to-end drawings: their checked-in copies, and what the
// converter makes of them.
TEST(DwgConverter, ImportDrawingsMatchTheirCheckedInCopiesAndConvert) {
  const struct {
    const char *name;
    Bytes made;
    size_t records;
  } drawings[] = {{"dwg_import_scene.dwg", dwgame::ImportScene(), 21},
                  {"dwg_import_parts.dwg", dwgame::ImportParts(), 4}};
  for (const auto &d : drawings) {
    SCOPED_TRACE(d.name);
    const std::string path = std::string(ZT_TEST_DATA_DIR) + "/" + d.name;
    if (getenv("ZT_UPDATE_GOLDEN")) {
      ASSERT_TRUE(dwgtw::WriteFile(path, d.made));
    }
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    Bytes have(d.made.size() + 16);
    have.resize(fread(have.data(), 1, have.size(), f));
    fclose(f);
    EXPECT_EQ(have, d.made);
    const Conversion run = dwgconv::Convert(d.name, d.made);
    EXPECT_EQ(AF_SUCCESS, run.rc);
    EXPECT_EQ(d.records, run.log.recs.size());
  }
}
