// Planar curve offsets beside OCCT's BRepOffsetAPI_MakeOffset with round
// joins (GeomAbs_Arc) on the same closed wires in z = 0: a 500-segment
// polyline, a 100-span cubic outline and an ellipse, each offset outward.
// Before timing, each side's largest deviation from the exact offset is
// printed: the largest gap between d and the distance from samples of the
// result to the source (a polyline exactly, curves through dense samples).
// Our offset keeps the loops at concave corners (their arcs stay, for the
// caller to trim), whose points lie nearer the source than d: on the
// polyline they are the deviation printed.
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>
#include <math.h>
#include <stdio.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "bench_util.h"

namespace {

const double kNormal[3] = {0, 0, 1};

struct Case {
  const char *name;
  double d;
  double tol;  // our refinement tolerance
  AG_CURVE *crv = nullptr;
  TopoDS_Wire wire;
  std::vector<double> src;  // dense source samples, 3 per point
  bool polyline = false;
};

// The closed 500-gon r = 1 + 0.1 sin 7θ, counter-clockwise.
void MakePolyline(Case &c) {
  const int n = 500;
  std::vector<double> P(3 * (n + 1));
  for (int i = 0; i <= n; i++) {
    const double t = 2 * M_PI * (i % n) / n, r = 1 + 0.1 * sin(7 * t);
    P[3 * i] = r * cos(t), P[3 * i + 1] = r * sin(t), P[3 * i + 2] = 0;
  }
  c.crv = ag_bld_crv(3);
  BRepBuilderAPI_MakePolygon poly;
  for (int i = 0; i < n; i++) {
    ag_crv_add_bs(c.crv, ag_bld_line_bs(&P[3 * i], &P[3 * i + 3], 3));
    poly.Add(gp_Pnt(P[3 * i], P[3 * i + 1], 0));
  }
  ag_crv_set_form(c.crv);
  poly.Close();
  c.wire = poly.Wire();
  c.src.assign(P.begin(), P.end());
  c.polyline = true;
}

// A closed clamped cubic of 100 uniform spans, its control points on
// r = 1 + 0.2 sin 5θ, the last the first, smooth at the closing joint.
void MakeCubic(Case &c) {
  const int spans = 100, np = spans + 3;
  std::vector<double> cv(3 * np);
  for (int i = 0; i < np; i++) {
    const double t = i == np - 1 ? 0.0 : 2 * M_PI * i / (np - 1), r = 1 + 0.2 * sin(5 * t);
    cv[3 * i] = r * cos(t), cv[3 * i + 1] = r * sin(t), cv[3 * i + 2] = 0;
  }
  // The closing joint tangent-continuous: the last leg the first's
  // mirror through the shared end point.
  for (int k = 0; k < 3; k++) cv[3 * (np - 2) + k] = 2 * cv[k] - cv[3 + k];
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, spans, 0, 0, 1);
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < np; i++, x = x->next) ag_v_copy(&cv[3 * i], x->Pw, 3);
  ag_bs_changed(bs);
  c.crv = ag_crv_from_bs(bs);
  ag_crv_set_form(c.crv);
  // The same curve for OCCT: its knots are those of our spline's nodes.
  TColgp_Array1OfPnt poles(1, np);
  for (int i = 0; i < np; i++) poles.SetValue(i + 1, gp_Pnt(cv[3 * i], cv[3 * i + 1], 0));
  TColStd_Array1OfReal knots(1, spans + 1);
  TColStd_Array1OfInteger mult(1, spans + 1);
  double dom[2];
  ag_domain(c.crv, dom);
  for (int i = 0; i <= spans; i++) {
    knots.SetValue(i + 1, dom[0] + (dom[1] - dom[0]) * i / spans);
    mult.SetValue(i + 1, i == 0 || i == spans ? 4 : 1);
  }
  Handle(Geom_BSplineCurve) g = new Geom_BSplineCurve(poles, knots, mult, 3);
  c.wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(g));
}

// The ellipse a = 2, b = 1 about the origin.
void MakeEllipse(Case &c) {
  const double O[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {0, 1, 0}, S[3] = {2, 0, 0};
  int st = 0;
  c.crv = ag_crv_from_bs(ag_ellipse_arc(O, U, 2.0, V, 1.0, S, S, 3, &st));
  ag_crv_set_form(c.crv);
  gp_Elips e(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 2.0, 1.0);
  c.wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(e));
}

// Dense samples of a curved source, by parameter over every piece.
void SampleSource(Case &c, int per_piece) {
  AG_SPLINE *bs = c.crv->bs0;
  for (int i = 0; i < c.crv->nbs; i++, bs = bs->next) {
    double dom[2];
    ag_domain(bs, dom);
    for (int k = 0; k < per_piece; k++) {
      double P[3];
      ag_eval_crv_pt(dom[0] + (dom[1] - dom[0]) * k / per_piece, bs, P);
      c.src.insert(c.src.end(), P, P + 3);
    }
  }
}

double SegDist(const double *P, const double *A, const double *B) {
  const double dx = B[0] - A[0], dy = B[1] - A[1];
  const double l2 = dx * dx + dy * dy;
  double s = l2 > 0 ? ((P[0] - A[0]) * dx + (P[1] - A[1]) * dy) / l2 : 0;
  s = s < 0 ? 0 : s > 1 ? 1 : s;
  return hypot(P[0] - A[0] - s * dx, P[1] - A[1] - s * dy);
}

double SourceDist(const Case &c, const double *P) {
  const size_t n = c.src.size() / 3;
  double best = 1e300;
  if (c.polyline) {
    for (size_t i = 0; i + 1 < n; i++) best = fmin(best, SegDist(P, &c.src[3 * i], &c.src[3 * i + 3]));
    return best;
  }
  for (size_t i = 0; i < n; i++) best = fmin(best, hypot(P[0] - c.src[3 * i], P[1] - c.src[3 * i + 1]));
  return best;
}

AG_CURVE *OurOffset(Case &c) {
  AG_OFFSEG *head = ag_bld_offseg(nullptr, AG_OFFSEG_HEAD, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0);
  AG_OFFCRV_REC *rec = ag_bld_offcrv_rec(kNormal, 1, c.d, c.tol, head);
  int st = 0;
  AG_CURVE *off = ag_crv_off(c.crv, rec, &st);
  ag_db_offcrv_rec(&rec);
  return off;
}

TopoDS_Shape OcctOffset(const Case &c) {
  BRepOffsetAPI_MakeOffset off(c.wire, GeomAbs_Arc);
  off.Perform(c.d);
  return off.IsDone() ? off.Shape() : TopoDS_Shape();
}

void Report(Case &c) {
  double ours = -1, theirs = -1;
  if (AG_CURVE *off = OurOffset(c)) {
    ours = 0;
    AG_SPLINE *bs = off->bs0;
    for (int i = 0; i < off->nbs; i++, bs = bs->next) {
      double dom[2];
      ag_domain(bs, dom);
      for (int k = 0; k <= 16; k++) {
        double P[3];
        ag_eval_crv_pt(dom[0] + (dom[1] - dom[0]) * k / 16, bs, P);
        ours = fmax(ours, fabs(SourceDist(c, P) - c.d));
      }
    }
    ag_db_crv(&off);
  }
  const TopoDS_Shape s = OcctOffset(c);
  if (!s.IsNull()) {
    theirs = 0;
    for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
      const double t0 = a.FirstParameter(), t1 = a.LastParameter();
      for (int k = 0; k <= 64; k++) {
        const gp_Pnt p = a.Value(t0 + (t1 - t0) * k / 64);
        const double P[3] = {p.X(), p.Y(), p.Z()};
        theirs = fmax(theirs, fabs(SourceDist(c, P) - c.d));
      }
    }
  }
  printf("%s by %g (our tolerance %g): largest deviation from the exact offset zento %.3g, occt %.3g%s\n",
         c.name, c.d, c.tol, ours, theirs,
         ours >= 0 && theirs >= 0 && ours > theirs ? "  (zento MISSES THE GOAL)" : "");
}

std::vector<Case> &Cases() {
  static std::vector<Case> cases = [] {
    ag_init();
    std::vector<Case> v(3);
    v[0].name = "Polyline500", v[0].d = 0.05, v[0].tol = 1e-6;
    MakePolyline(v[0]);
    v[1].name = "Cubic100", v[1].d = 0.05, v[1].tol = 1e-6;
    MakeCubic(v[1]);
    SampleSource(v[1], 40000);
    v[2].name = "Ellipse", v[2].d = 0.3, v[2].tol = 2e-7;
    MakeEllipse(v[2]);
    SampleSource(v[2], 40000);
    for (Case &c : v) Report(c);
    return v;
  }();
  return cases;
}

void Ours(benchmark::State &state) {
  Case &c = Cases()[state.range(0)];
  for (auto _ : state) {
    AG_CURVE *off = OurOffset(c);
    benchmark::DoNotOptimize(off);
    ag_db_crv(&off);
  }
  state.SetItemsProcessed(state.iterations());
}

void Occt(benchmark::State &state) {
  Case &c = Cases()[state.range(0)];
  for (auto _ : state) {
    TopoDS_Shape s = OcctOffset(c);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Ours)->Name("Polyline500/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("Polyline500/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("Cubic100/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("Cubic100/occt")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("Ellipse/zento")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("Ellipse/occt")->Arg(2)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
