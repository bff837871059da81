// One step of Offset's Through preview: ag_crv_offset_pick with distance 0
// (the offset through the cursor) on a planar open cubic of 50 spans,
// beside OCCT's BRepOffsetAPI_MakeOffset with round joins (GeomAbs_Arc) of
// the same curve at the same distance.  Before timing, each side's largest
// deviation from the exact offset distance over samples of its result is
// printed: distances from the source are exact (the nearest of dense
// samples refined by Newton steps), and so is the pick's; OCCT offsets the
// open wire to one side, the pick's (only its points away from the end caps
// count).  The same for every contour of the text "Zento" at height 10,
// away from the ink and into it (0.2): concave corners among them, where
// the offset must come back cut to a closed curve without self-crossings
// (their number over the samples is printed too).
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_pick.h"
#include "bench_util.h"
#include "commands/text_outlines.h"
#include "display/ag_object.h"

namespace {

const int kSpans = 50;
const double kPlane[6] = {0, 0, 1, 0, 0, 0};

struct PickCase {
  AG_CURVE *crv = nullptr;
  TopoDS_Wire wire;
  double pick[3] = {0, 0, 0};
  double d = 0;             // the pick's distance from the curve
  std::vector<double> src;  // dense samples of the source, 3 per point
  std::vector<double> joints;  // the source's piece ends, 3 per point
  double sign = -1;         // OCCT's distance sign for the pick's side
  int open = 1;             // OCCT's open result and end caps
  bool reported = false;
};

// The exact distance of P from the source: the nearest dense sample's
// parameter refined by Newton's method on (C(t) - P) . C'(t) = 0, so that
// the sampling's own error (about 1e-9 here) does not hide a result's.
double SourceDist(const PickCase &c, const double *P) {
  double best = 1e300;
  size_t at = 0;
  for (size_t i = 0; i < c.src.size(); i += 3) {
    const double d = hypot(P[0] - c.src[i], P[1] - c.src[i + 1]);
    if (d < best) best = d, at = i / 3;
  }
  double dom[2];
  ag_domain(c.crv, dom);
  const double n = (double)(c.src.size() / 3 - 1);
  double t = dom[0] + (dom[1] - dom[0]) * (double)at / n;
  for (int k = 0; k < 8; k++) {
    double C[3], D1[3], D2[3];
    if (ag_eval1_2(t, c.crv, C, D1, D2) < 0) break;
    const double V[2] = {C[0] - P[0], C[1] - P[1]};
    const double f = V[0] * D1[0] + V[1] * D1[1];
    const double df = D1[0] * D1[0] + D1[1] * D1[1] + V[0] * D2[0] + V[1] * D2[1];
    if (!(df > 0)) break;
    t = fmin(dom[1], fmax(dom[0], t - f / df));
  }
  double C[3];
  if (ag_eval1_0(t, c.crv, C) >= 0) best = fmin(best, hypot(P[0] - C[0], P[1] - C[1]));
  // A corner of the source, nearest to the points of its offset's arc, is
  // no root of the Newton step: its own distance counts.
  for (size_t i = 0; i < c.joints.size(); i += 3)
    best = fmin(best, hypot(P[0] - c.joints[i], P[1] - c.joints[i + 1]));
  return best;
}

// y = 0.3 sin(x) over x in [0, 10] through 53 control points.
PickCase &CubicCase() {
  static PickCase c = [] {
    ag_init();
    PickCase k;
    const int np = kSpans + 3;
    std::vector<double> cv(3 * np);
    for (int i = 0; i < np; i++) {
      const double x = 10.0 * i / (np - 1);
      cv[3 * i] = x, cv[3 * i + 1] = 0.3 * sin(x), cv[3 * i + 2] = 0;
    }
    AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, kSpans, 0, 0, 1);
    AG_CNODE *n = bs->node0;
    for (int i = 0; i < np; i++, n = n->next) ag_v_copy(&cv[3 * i], n->Pw, 3);
    ag_bs_changed(bs);
    k.crv = ag_crv_from_bs(bs);
    double dom[2];
    ag_domain(k.crv, dom);
    TColgp_Array1OfPnt poles(1, np);
    for (int i = 0; i < np; i++) poles.SetValue(i + 1, gp_Pnt(cv[3 * i], cv[3 * i + 1], 0));
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mult(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, dom[0] + (dom[1] - dom[0]) * i / kSpans);
      mult.SetValue(i + 1, i == 0 || i == kSpans ? 4 : 1);
    }
    Handle(Geom_BSplineCurve) g = new Geom_BSplineCurve(poles, knots, mult, 3);
    k.wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(g));
    for (int i = 0; i <= 200000; i++) {
      double P[3];
      ag_eval1_0(dom[0] + (dom[1] - dom[0]) * i / 200000, k.crv, P);
      k.src.insert(k.src.end(), P, P + 3);
    }
    // The pick 0.25 above the curve's middle.
    double M[3];
    ag_eval1_0(0.5 * (dom[0] + dom[1]), k.crv, M);
    k.pick[0] = M[0], k.pick[1] = M[1] + 0.25;
    k.d = SourceDist(k, k.pick);
    return k;
  }();
  return c;
}

// Dense samples of the source, for the distance's first guess.
void SampleSource(PickCase &k, int n = 200000) {
  AG_SPLINE *bs = k.crv->bs0;
  for (int i = 0; i < k.crv->nbs && bs; i++, bs = bs->next) {
    double E[3] = {0, 0, 0};
    ag_bs_end_pt(bs, 0, E);
    k.joints.insert(k.joints.end(), E, E + 3);
  }
  double dom[2];
  ag_domain(k.crv, dom);
  for (int i = 0; i <= n; i++) {
    double P[3];
    ag_eval1_0(dom[0] + (dom[1] - dom[0]) * i / n, k.crv, P);
    k.src.insert(k.src.end(), P, P + 3);
  }
}

// The spline of a kernel curve as an OCCT wire (the record's knots lack
// the two end ones).
TopoDS_Wire OcctWire(AG_CURVE *crv) {
  AF_NURB c;
  if (!AgCurveToNurbs(&c, crv)) return TopoDS_Wire();
  const int deg = c.order - 1, nk = c.order + c.cv_count - 2;
  TColgp_Array1OfPnt poles(1, c.cv_count);
  for (int j = 0; j < c.cv_count; j++)
    poles.SetValue(j + 1, gp_Pnt(c.cv[c.dim * j], c.cv[c.dim * j + 1], 0));
  std::vector<double> flat;
  flat.push_back(c.knot[0]);
  flat.insert(flat.end(), c.knot, c.knot + nk);
  flat.push_back(c.knot[nk - 1]);
  std::vector<double> kv;
  std::vector<int> mv;
  for (double t : flat) {
    if (!kv.empty() && t == kv.back()) mv.back()++;
    else kv.push_back(t), mv.push_back(1);
  }
  TColStd_Array1OfReal knots(1, (int)kv.size());
  TColStd_Array1OfInteger mult(1, (int)kv.size());
  for (size_t j = 0; j < kv.size(); j++) knots.SetValue((int)j + 1, kv[j]), mult.SetValue((int)j + 1, mv[j]);
  Handle(Geom_BSplineCurve) bsc = new Geom_BSplineCurve(poles, knots, mult, deg);
  FreeNurbsCurve(&c);
  return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(bsc));
}

// OCCT's side: the sign whose result passes nearer the pick.
void OcctSide(PickCase &k) {
  double best = 1e300;
  for (double sg : {-1.0, 1.0}) {
    BRepOffsetAPI_MakeOffset off(k.wire, GeomAbs_Arc, Standard_False);
    off.Perform(sg * k.d);
    if (!off.IsDone()) continue;
    double near = 1e300;
    for (TopExp_Explorer e(off.Shape(), TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
      for (int j = 0; j <= 400; j++) {
        const gp_Pnt q = a.Value(a.FirstParameter() + (a.LastParameter() - a.FirstParameter()) * j / 400);
        near = fmin(near, hypot(q.X() - k.pick[0], q.Y() - k.pick[1]));
      }
    }
    if (near < best) best = near, k.sign = sg;
  }
}

// The contours of the glyphs of text at height 10, as the Text command
// builds them from DejaVu Sans's glyph outlines (exact line and quadratic
// pieces), each placed at its advance.  Every contour is offset through a
// pick 0.2 from the middle of its first piece: away from the ink (out = 1)
// or into it (out = 0).  first and count pick glyphs of the text.
std::vector<PickCase> GlyphCases(const char *text, int first, int count, int out, int samples) {
  std::vector<PickCase> cases;
  ag_init();
  PlatformStartHeadless();
  HDC dc = GetDC(NULL);
  LOGFONTA lf;
  memset(&lf, 0, sizeof lf);
  strcpy(lf.lfFaceName, "DejaVu Sans");
  lf.lfHeight = -2048;
  HFONT f = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, f);
  const MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  int pen = 0;
  GLYPHMETRICS gm;
  for (int at = 0; text[at] && at < first + count; at++) {
    const unsigned char ch = (unsigned char)text[at];
    GetGlyphOutlineA(dc, ch, GGO_METRICS, &gm, 0, NULL, &id);
    const int advance = gm.gmCellIncX;
    if (at < first) {
      pen += advance;
      continue;
    }
    const DWORD n = GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, 0, NULL, &id);
    std::vector<unsigned char> buf(n == GDI_ERROR ? 0 : n);
    TextGlyph g;
    memset(&g, 0, sizeof g);
    if (!buf.empty() && GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, n, buf.data(), &id) == n &&
        ParseGlyphOutline(buf.data(), n, pen, 10.0 / 2048, &g) && SetContourOrientation(&g)) {
      BuildContourCurves(&g);
      for (int i = 0; i < g.count; i++) {
        PickCase k;
        k.crv = g.contours[i].curve;
        g.contours[i].curve = nullptr;
        if (!k.crv) continue;
        SampleSource(k, samples);
        // Away from the ink: left of a counter-clockwise counter's way,
        // right of a clockwise outline's.
        double dom[2], P[3], D[3];
        ag_domain(k.crv, dom);
        ag_eval1_1(dom[0] + 0.5 * (dom[1] - dom[0]) / k.crv->nbs, k.crv, P, D);
        const double len = hypot(D[0], D[1]);
        const double side = (g.contours[i].counterClockwise ? 1.0 : -1.0) * (out ? 1.0 : -1.0);
        k.pick[0] = P[0] - side * 0.2 * D[1] / len;
        k.pick[1] = P[1] + side * 0.2 * D[0] / len;
        k.d = SourceDist(k, k.pick);
        k.wire = OcctWire(k.crv);
        k.open = 0;
        cases.push_back(k);
      }
    }
    FreeTextGlyph(&g);
    pen += advance;
  }
  SelectObject(dc, old);
  DeleteObject(f);
  ReleaseDC(NULL, dc);
  for (PickCase &k : cases) OcctSide(k);
  return cases;
}

// The "o" of "Zento": 0 its outer outline, 1 its counter, away from the ink.
PickCase &TextCase(int which) {
  static std::vector<PickCase> cases = GlyphCases("Zento", 4, 1, 1, 200000);
  static PickCase none;
  return which < (int)cases.size() ? cases[which] : none;
}

AG_OB *OurStep(PickCase &c) {
  AG_OB *out = nullptr;
  ag_crv_offset_pick(c.crv, kPlane, 0.0, c.pick, 1, 0, &out);
  return out;
}

// OCCT offsets a wire to one side, chosen by the distance's sign (for the
// open cubic the pick lies to the curve's left, the negative side).
TopoDS_Shape OcctStep(const PickCase &c) {
  BRepOffsetAPI_MakeOffset off(c.wire, GeomAbs_Arc, c.open ? Standard_True : Standard_False);
  off.Perform(c.sign * c.d);
  return off.IsDone() ? off.Shape() : TopoDS_Shape();
}

// The number of pairs of non-neighbouring segments of the closed polyline
// (x, y pairs) that properly cross.
int Crossings(const std::vector<double> &p) {
  const size_t n = p.size() / 2;
  auto cross = [&](size_t o, size_t a, size_t b) {
    return (p[2 * a] - p[2 * o]) * (p[2 * b + 1] - p[2 * o + 1]) -
           (p[2 * a + 1] - p[2 * o + 1]) * (p[2 * b] - p[2 * o]);
  };
  int count = 0;
  for (size_t i = 0; i < n; i++)
    for (size_t j = i + 2; j < n; j++) {
      if (i == 0 && j == n - 1) continue;
      const size_t i1 = (i + 1) % n, j1 = (j + 1) % n;
      const double d1 = cross(i, i1, j), d2 = cross(i, i1, j1), d3 = cross(j, j1, i), d4 = cross(j, j1, i1);
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) count++;
    }
  return count;
}

struct Deviation {
  double ours = -1, theirs = -1;
  int ours_x = 0, theirs_x = 0;  // self-crossings of the sampled results
};

void Measure(PickCase &c, Deviation &r) {
  if (AG_OB *off = OurStep(c)) {
    r.ours = fmax(r.ours, 0.0);
    double dom[2];
    ag_domain(off, dom);
    std::vector<double> poly;
    for (int k = 0; k <= 2000; k++) {
      double P[3];
      ag_eval1_0(dom[0] + (dom[1] - dom[0]) * k / 2000, off, P);
      r.ours = fmax(r.ours, fabs(SourceDist(c, P) - c.d));
      if (k < 2000) poly.push_back(P[0]), poly.push_back(P[1]);
    }
    if (!c.open) r.ours_x += Crossings(poly);
    ag_ob_delete(&off);
  }
  const TopoDS_Shape s = OcctStep(c);
  if (!s.IsNull()) {
    r.theirs = fmax(r.theirs, 0.0);
    for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
      const double t0 = a.FirstParameter(), t1 = a.LastParameter();
      for (int k = 0; k <= 400; k++) {
        const gp_Pnt p = a.Value(t0 + (t1 - t0) * k / 400);
        const double P[3] = {p.X(), p.Y(), p.Z()};
        // The pick's side, away from the caps at the ends.
        if (c.open && (P[0] < 0.5 || P[0] > 9.5 || P[1] < 0.3 * sin(P[0]))) continue;
        r.theirs = fmax(r.theirs, fabs(SourceDist(c, P) - c.d));
      }
    }
  }
}

void Print(const char *name, double d, const Deviation &r) {
  printf("%s through a pick %.4g away: largest deviation from the offset distance zento %.3g, occt %.3g;"
         " self-crossings zento %d%s\n",
         name, d, r.ours, r.theirs, r.ours_x,
         r.ours >= 0 && r.theirs >= 0 && r.ours > r.theirs ? "  (zento MISSES THE GOAL)" : "");
}

void Report(const char *name, PickCase &c) {
  Deviation r;
  Measure(c, r);
  Print(name, c.d, r);
}

void Ours(benchmark::State &state, const char *name, PickCase &(*get)()) {
  PickCase &c = get();
  if (!c.reported) Report(name, c);
  c.reported = true;
  for (auto _ : state) {
    AG_OB *off = OurStep(c);
    benchmark::DoNotOptimize(off);
    ag_ob_delete(&off);
  }
  state.SetItemsProcessed(state.iterations());
}

void Occt(benchmark::State &state, PickCase &(*get)()) {
  PickCase &c = get();
  for (auto _ : state) {
    TopoDS_Shape s = OcctStep(c);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

PickCase &TextOuter() { return TextCase(0); }
PickCase &TextCounter() { return TextCase(1); }

// Every contour of "Zento" (Z, e, n, t, o: seven, with their concave
// corners), away from the ink or into it.
std::vector<PickCase> &ZentoOut() {
  static std::vector<PickCase> c = GlyphCases("Zento", 0, 5, 1, 50000);
  return c;
}
std::vector<PickCase> &ZentoIn() {
  static std::vector<PickCase> c = GlyphCases("Zento", 0, 5, 0, 50000);
  return c;
}

void OursAll(benchmark::State &state, const char *name, std::vector<PickCase> &(*get)()) {
  std::vector<PickCase> &cs = get();
  if (!cs.empty() && !cs[0].reported) {
    Deviation r;
    for (PickCase &c : cs) Measure(c, r);
    char label[96];
    snprintf(label, sizeof label, "%s (%zu contours)", name, cs.size());
    Print(label, cs[0].d, r);
    cs[0].reported = true;
  }
  for (auto _ : state)
    for (PickCase &c : cs) {
      AG_OB *off = OurStep(c);
      benchmark::DoNotOptimize(off);
      ag_ob_delete(&off);
    }
  state.SetItemsProcessed(state.iterations());
}

void OcctAll(benchmark::State &state, std::vector<PickCase> &(*get)()) {
  std::vector<PickCase> &cs = get();
  for (auto _ : state)
    for (PickCase &c : cs) {
      TopoDS_Shape s = OcctStep(c);
      benchmark::DoNotOptimize(s);
    }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(Ours, cubic, "Cubic50", CubicCase)->Name("OffsetPickCubic50/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Occt, cubic, CubicCase)->Name("OffsetPickCubic50/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, outer, "Zento o outline", TextOuter)->Name("OffsetPickTextO/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Occt, outer, TextOuter)->Name("OffsetPickTextO/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, counter, "Zento o counter", TextCounter)->Name("OffsetPickTextCounter/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Occt, counter, TextCounter)->Name("OffsetPickTextCounter/occt")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(OursAll, out, "Zento outline, away from the ink", ZentoOut)->Name("OffsetPickZentoOut/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OcctAll, out, ZentoOut)->Name("OffsetPickZentoOut/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursAll, in, "Zento outline, into the ink", ZentoIn)->Name("OffsetPickZentoIn/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OcctAll, in, ZentoIn)->Name("OffsetPickZentoIn/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
