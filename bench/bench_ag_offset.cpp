// Offset speed beside OCCT in the same run: the offset surface's point
// and partials from filled frames (ag_fil_fit_entry at (1, 1) and (2, 2))
// beside Geom_OffsetSurface D1 / D2 on the 20 x 20-span bicubic; the
// offset surface of a 10 x 10-span bicubic (ag_srf_off_bld, flags 0 and 1,
// at 1e-4 and 1e-5) beside GeomConvert_ApproxSurface of a Geom_OffsetSurface
// at 1e-4,
// each side's error measured against exact offset points; and a 20-span
// (u, v) spline mapped onto a bicubic at 1e-5 (ag_pcrv_fit) beside
// Approx_CurveOnSurface; and the bored top of a bicubic slab offset by 0.5
// through ag_offset_object (at the kernel's tolerance and at 1e-4 and 1e-5)
// beside BRepOffsetAPI_MakeOffsetShape (PerformBySimple), as it stands and
// with its offset surface converted to a spline at the same tolerance.
// Ratios and errors are printed as counters.
#include <Approx_CurveOnSurface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cmath>

#include "ag/ag.h"
#include "bench_bicubic_srf.h"
#include "bool_fixtures.h"
#include "bench_util.h"

namespace {

/* A kernel bicubic on [0, n]^2 with the case's control net. */
AG_SURFACE *KernelBicubic(const std::vector<double> &cv, int spans) {
  const int ncv = spans + 3;
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  fwrite("AG_SURFACE", 1, 11, f);
  const int fields[12] = {3, 0, 0, 0, 3, 3, spans, spans, 0, 0, 0, 0};
  for (int x : fields) ag_write_int(x, f);
  for (int dir = 0; dir < 2; dir++)
    for (int i = 0; i <= spans; i++) {
      ag_write_int((i == 0 || i == spans) ? 3 : 1, f);
      ag_write_dbl(i, f);
    }
  for (int j = 0; j < ncv; j++)
    for (int i = 0; i < ncv; i++) ag_write_dbls(&cv[(i * ncv + j) * 3], 3, f);
  ag_write_int(0, f);
  fclose(f);
  FILE *in = fmemopen(buffer, size, "rb");
  AG_OB *ob = ag_ob_read(in);
  fclose(in);
  free(buffer);
  return static_cast<AG_SURFACE *>(ob);
}

/* A gentle height field: the offset stays a surface at d = 0.2. */
struct SmoothCase {
  int spans;
  std::vector<double> cv;
  Handle(Geom_BSplineSurface) occt;
  AG_SURFACE *srf = nullptr;
  explicit SmoothCase(int n) : spans(n) {
    const int ncv = n + 3;
    for (int i = 0; i < ncv; i++)
      for (int j = 0; j < ncv; j++) {
        const double x = n * i / (double)(ncv - 1), y = n * j / (double)(ncv - 1);
        cv.push_back(x);
        cv.push_back(y);
        cv.push_back(0.6 * sin(0.7 * x) * cos(0.5 * y));
      }
    TColgp_Array2OfPnt poles(1, ncv, 1, ncv);
    for (int i = 0; i < ncv; i++)
      for (int j = 0; j < ncv; j++) {
        const double *c = &cv[(i * ncv + j) * 3];
        poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
      }
    TColStd_Array1OfReal knots(1, n + 1);
    TColStd_Array1OfInteger mults(1, n + 1);
    for (int i = 0; i <= n; i++) {
      knots.SetValue(i + 1, i);
      mults.SetValue(i + 1, (i == 0 || i == n) ? 4 : 1);
    }
    occt = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    ag_init();
    srf = KernelBicubic(cv, n);
  }
};

SmoothCase &Smooth20() {
  static SmoothCase c(20);
  return c;
}
SmoothCase &Smooth10() {
  static SmoothCase c(10);
  return c;
}

const double kD = 0.2;

/* Frames filled once per parameter pair: the offset algebra alone. */
void BM_ag_fil_fit_entry(benchmark::State &state) {
  SmoothCase &c = Smooth20();
  const int order = (int)state.range(0);
  const int n = 1000;
  std::vector<AG_FRAME_O3> frames(n);
  std::vector<AG_DRV_NODE *> heads(n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> p(0.0, c.spans);
  for (int k = 0; k < n; k++) {
    heads[k] = ag_frame_init_o3(&frames[k]);
    ag_eval_srf(p(rng), p(rng), order + 1, order + 1, c.srf, heads[k]);
  }
  AG_FRAME_O2 out;
  AG_DRV_NODE *o = ag_frame_init_o2(&out);
  double sum = 0;
  for (auto _ : state) {
    for (int k = 0; k < n; k++) {
      int st = 0;
      ag_fil_fit_entry(heads[k], kD, 0, o, order, order, &st);
      sum += o->P[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ag_fil_fit_entry)->Arg(1)->Arg(2);

/* The same offset partials through OCCT (which evaluates the base too). */
void BM_occt_offset_d(benchmark::State &state) {
  SmoothCase &c = Smooth20();
  Handle(Geom_OffsetSurface) off = new Geom_OffsetSurface(c.occt, kD);
  const int n = 1000;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> p(0.0, c.spans);
  std::vector<double> us(n), vs(n);
  for (int k = 0; k < n; k++) {
    us[k] = p(rng);
    vs[k] = p(rng);
  }
  gp_Pnt P;
  gp_Vec D[5];
  double sum = 0;
  for (auto _ : state) {
    for (int k = 0; k < n; k++) {
      if (state.range(0) == 1)
        off->D1(us[k], vs[k], P, D[0], D[1]);
      else
        off->D2(us[k], vs[k], P, D[0], D[1], D[2], D[3], D[4]);
      sum += P.X();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_occt_offset_d)->Arg(1)->Arg(2);

/* Base evaluation plus the offset algebra, for the like-for-like row. */
void BM_ag_offset_eval(benchmark::State &state) {
  SmoothCase &c = Smooth20();
  const int order = (int)state.range(0);
  const int n = 1000;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> p(0.0, c.spans);
  std::vector<double> us(n), vs(n);
  for (int k = 0; k < n; k++) {
    us[k] = p(rng);
    vs[k] = p(rng);
  }
  AG_FRAME_O3 F;
  AG_FRAME_O2 out;
  AG_DRV_NODE *s = ag_frame_init_o3(&F), *o = ag_frame_init_o2(&out);
  double sum = 0;
  for (auto _ : state) {
    for (int k = 0; k < n; k++) {
      int st = 0;
      ag_eval_srf(us[k], vs[k], order + 1, order + 1, c.srf, s);
      ag_fil_fit_entry(s, kD, 0, o, order, order, &st);
      sum += o->P[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ag_offset_eval)->Arg(1)->Arg(2);

/* Largest distance of exact offset points (a 40 x 40 grid, from the
 * kernel's offset algebra) from the approximation: dist(X, u, v) the
 * distance of X from it, found from (u, v). */
template <class DIST>
double ApproxError(SmoothCase &c, DIST dist) {
  double worst = 0;
  for (int i = 0; i <= 40; i++)
    for (int j = 0; j <= 40; j++) {
      const double u = c.spans * i / 40.0, v = c.spans * j / 40.0;
      AG_SRF_OFF_REC rec = {kD, c.srf};
      double X[3];
      ag_srf_off_pt(u, v, &rec, X);
      worst = std::max(worst, dist(X, u, v));
    }
  return worst;
}

void BM_ag_srf_off_bld(benchmark::State &state) {
  SmoothCase &c = Smooth10();
  const int flag = (int)state.range(0);
  // The peer's tolerance, and a tenth of it: OCCT's approximation comes
  // out well inside its tolerance, ours near it, so the errors are
  // compared at the tighter one too.
  const double tol = 1e-4 / (double)state.range(1);
  double err = 0;
  for (auto _ : state) {
    int st = 0;
    AG_SURFACE *o = ag_srf_off_bld(c.srf, kD, tol, flag, &st);
    state.PauseTiming();
    if (o)
      err = ApproxError(c, [&](const double *X, double u, double v) {
        double F[3];
        int e = 0;
        return std::fabs(ag_pt_srf_sdist(o, X, F, &u, &v, 1e-12, &e));
      });
    ag_db_srf(&o);
    state.ResumeTiming();
  }
  state.counters["max_err"] = err;
}
BENCHMARK(BM_ag_srf_off_bld)->Args({0, 1})->Args({1, 1})->Args({0, 10})->Args({1, 10})->Unit(benchmark::kMillisecond);

void BM_occt_approx_offset(benchmark::State &state) {
  SmoothCase &c = Smooth10();
  double err = 0;
  for (auto _ : state) {
    Handle(Geom_OffsetSurface) off = new Geom_OffsetSurface(c.occt, kD);
    GeomConvert_ApproxSurface approx(off, 1e-4, GeomAbs_C1, GeomAbs_C1, 8, 8, 400, 1);
    state.PauseTiming();
    if (approx.HasResult()) {
      Handle(Geom_BSplineSurface) s = approx.Surface();
      err = ApproxError(c, [&](const double *X, double, double) {
        GeomAPI_ProjectPointOnSurf proj(gp_Pnt(X[0], X[1], X[2]), s);
        return proj.NbPoints() > 0 ? proj.LowerDistance() : 1e30;
      });
    }
    state.ResumeTiming();
  }
  state.counters["max_err"] = err;
}
BENCHMARK(BM_occt_approx_offset)->Unit(benchmark::kMillisecond);

/* A 20-span cubic (u, v) spline wandering over the 20-span bicubic. */
std::vector<std::array<double, 2>> UvPoles() {
  std::vector<std::array<double, 2>> p;
  for (int k = 0; k < 23; k++) {
    const double s = k / 22.0;
    p.push_back({1.0 + 18.0 * s, 10.0 + 7.0 * sin(6.0 * s)});
  }
  return p;
}

/* The exact image S(uv(t)) at 400 parameters of the (u, v) spline. */
std::vector<std::array<double, 3>> ExactImage(SmoothCase &c, AG_SPLINE *uv) {
  std::vector<std::array<double, 3>> pts;
  for (int k = 0; k <= 400; k++) {
    double q[3] = {0, 0, 0}, X[3];
    AG_CURVE *w = ag_crv_from_bs_copy(uv);
    ag_eval_crv_pt(20.0 * k / 400.0, w, q);
    AG_OB *o = w;
    ag_ob_delete(&o);
    ag_eval_srf_pt(q[0], q[1], c.srf, X);
    pts.push_back({X[0], X[1], X[2]});
  }
  return pts;
}

void BM_ag_pcrv_fit(benchmark::State &state) {
  // The tolerance in units of 1e-7: OCCT's 1e-5, and the tighter one at
  // which our achieved error is no larger than OCCT's at 1e-5.
  const double tol = 1e-7 * state.range(0);
  SmoothCase &c = Smooth20();
  const auto poles = UvPoles();
  AG_SPLINE *uv = ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 20, 0, 0, 1);
  AG_CNODE *nd = uv->node0;
  for (size_t k = 0; k < poles.size(); k++, nd = nd->next) {
    nd->Pw[0] = poles[k][0];
    nd->Pw[1] = poles[k][1];
  }
  double spans = 0, err = 0;
  const auto exact = ExactImage(c, uv);
  for (auto _ : state) {
    AG_SPLINE *work = ag_bs_copy(uv, nullptr, nullptr);
    int ferr = 0;
    AG_CURVE *crv = ag_pcrv_fit(work, c.srf, tol, 0.0, &ferr);
    state.PauseTiming();
    spans = 0;
    if (crv) {
      AG_SPLINE *b = crv->bs0;
      do {
        for (AG_CNODE *n = b->node0; n && n != b->noden; n = n->next)
          if (*n->next->t > *n->t) spans++;  // spans of nonzero length
        b = b->next;
      } while (b != crv->bs0);
      err = 0;
      for (size_t k = 0; k < exact.size(); k++) {
        const auto &X = exact[k];
        // From the same parameter: each piece runs over its (u, v) span.
        double t = 20.0 * k / 400.0, Q[3];
        if (ag_pt_crv_local(crv, X.data(), 32, &t) >= 0 && ag_eval_crv_pt(t, crv, Q) >= 0)
          err = std::max(err, std::sqrt((X[0] - Q[0]) * (X[0] - Q[0]) + (X[1] - Q[1]) * (X[1] - Q[1]) +
                                        (X[2] - Q[2]) * (X[2] - Q[2])));
      }
    }
    AG_OB *ob = crv;
    ag_ob_delete(&ob);
    ag_db_bs(&work);
    state.ResumeTiming();
  }
  state.counters["spans"] = spans;
  state.counters["max_err"] = err;
  ag_db_bs(&uv);
}
BENCHMARK(BM_ag_pcrv_fit)->Arg(100)->Arg(70)->Arg(50)->Arg(45)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_occt_approx_cos(benchmark::State &state) {
  SmoothCase &c = Smooth20();
  const auto poles = UvPoles();
  TColgp_Array1OfPnt2d p2(1, (int)poles.size());
  for (size_t k = 0; k < poles.size(); k++) p2.SetValue((int)k + 1, gp_Pnt2d(poles[k][0], poles[k][1]));
  TColStd_Array1OfReal knots(1, 21);
  TColStd_Array1OfInteger mults(1, 21);
  for (int i = 0; i <= 20; i++) {
    knots.SetValue(i + 1, i);
    mults.SetValue(i + 1, (i == 0 || i == 20) ? 4 : 1);
  }
  Handle(Geom2d_BSplineCurve) c2 = new Geom2d_BSplineCurve(p2, knots, mults, 3);
  Handle(Adaptor2d_Curve2d) hc = new Geom2dAdaptor_Curve(c2);
  Handle(Adaptor3d_Surface) hs = new GeomAdaptor_Surface(c.occt);
  double spans = 0, err = 0;
  AG_SPLINE *uv = ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 20, 0, 0, 1);
  AG_CNODE *nd = uv->node0;
  for (size_t k = 0; k < poles.size(); k++, nd = nd->next) {
    nd->Pw[0] = poles[k][0];
    nd->Pw[1] = poles[k][1];
  }
  const auto exact = ExactImage(c, uv);
  ag_db_bs(&uv);
  for (auto _ : state) {
    Approx_CurveOnSurface app(hc, hs, 0, 20, 1e-5);
    app.Perform(20 * 8, 8, GeomAbs_C1, Standard_True, Standard_False);
    state.PauseTiming();
    if (app.IsDone() && app.HasResult()) {
      Handle(Geom_BSplineCurve) k = app.Curve3d();
      spans = k->NbKnots() - 1;
      err = 0;
      for (const auto &X : exact) {
        GeomAPI_ProjectPointOnCurve proj(gp_Pnt(X[0], X[1], X[2]), k);
        if (proj.NbPoints() > 0) err = std::max(err, proj.LowerDistance());
      }
    }
    state.ResumeTiming();
  }
  state.counters["spans"] = spans;
  state.counters["max_err"] = err;
}
BENCHMARK(BM_occt_approx_cos)->Unit(benchmark::kMillisecond);

/* The bored top of the gentle slab (rise 0.15) offset by 0.5.  Ours
 * through ag_offset_object at the kernel's distance tolerance (0.01) and
 * through the same entry at the tight tolerances 1e-4 and 1e-5; OCCT's
 * BRepOffsetAPI_MakeOffsetShape::PerformBySimple on its own bored slab
 * top, once as it stands (an exact offset surface evaluated on demand) and
 * once with its offset surface converted to a spline at the same tight
 * tolerance
 * (GeomConvert_ApproxSurface, timed in), the like-for-like peer of a
 * fitted offset.  Each side's error is its largest distance from exact
 * offset points of the base (the kernel's offset algebra). */
const double kBumpD = 0.5;
/* The tight tolerances of the like-for-like rows: 1e-4 (range 1) and
 * 1e-5 (range 2). */
double BumpTol(int64_t r) { return r == 1 ? 1e-4 : 1e-5; }

AG_FACE *BumpTop() {
  static AG_FACE *f = ag_init() == 0 ? BoolBoredSlabTop(0.15) : nullptr;
  return f;
}

TopoDS_Face OcctBumpTop() {
  TColgp_Array2OfPnt P(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
      P(i + 1, j + 1) = gp_Pnt(i / 3.0, j / 3.0, inner ? 1.15 : 1.0);
    }
  Handle(Geom_BezierSurface) s = new Geom_BezierSurface(P);
  const TopoDS_Shape slab =
      BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(s, 1e-7).Face(), gp_Vec(0, 0, 0.5)).Shape();
  const TopoDS_Shape bore =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0.5, 0.5, -1), gp_Dir(0, 0, 1)), 0.2, 5.0).Shape();
  const TopoDS_Shape cut = BRepAlgoAPI_Cut(slab, bore).Shape();
  TopoDS_Face top;
  double zmax = -1e300;
  for (TopExp_Explorer e(cut, TopAbs_FACE); e.More(); e.Next()) {
    int wires = 0;
    for (TopExp_Explorer w(e.Current(), TopAbs_WIRE); w.More(); w.Next()) wires++;
    Bnd_Box box;
    BRepBndLib::Add(e.Current(), box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    if (wires == 2 && z1 > zmax) zmax = z1, top = TopoDS::Face(e.Current());
  }
  return top;
}

/* Exact offset points of the base bump top (ag_srf_off_pt: the point plus
 * d times the unit normal toward the face's side) on a 25 x 25 grid clear
 * of the bore. */
const std::vector<std::array<double, 3>> &BumpExact() {
  static const std::vector<std::array<double, 3>> pts = [] {
    std::vector<std::array<double, 3>> p;
    AG_FACE *base = BumpTop();
    if (!base) return p;
    AG_SRF_OFF_REC rec = {base->flipnorm ? -kBumpD : kBumpD, base->srf};
    for (int i = 0; i <= 24; i++)
      for (int j = 0; j <= 24; j++) {
        const double u = 0.01 + 0.98 * i / 24, v = 0.01 + 0.98 * j / 24;
        double X[3];
        if (hypot(u - 0.5, v - 0.5) < 0.22 || ag_srf_off_pt(u, v, &rec, X) != 0) continue;
        p.push_back({X[0], X[1], X[2]});
      }
    return p;
  }();
  return pts;
}

/* Range 0: the kernel's tolerance; 1, 2: BumpTol. */
void BM_ag_offset_bump(benchmark::State &state) {
  AG_FACE *base = BumpTop();
  if (!base) {
    state.SkipWithError("the bored slab could not be made");
    return;
  }
  double tol = 0.01;
  ag_tol_dist(&tol);
  if (state.range(0)) tol = BumpTol(state.range(0));
  // The error is measured on the first result only (every run makes the
  // same face).
  double err = 0;
  bool measured = false;
  for (auto _ : state) {
    AG_FACE *out = nullptr;
    if (ag_offset_object_tol(base, kBumpD, tol, &out) != 0) {
      state.SkipWithError("the offset failed");
      break;
    }
    state.PauseTiming();
    for (size_t k = 0; !measured && k < BumpExact().size(); k++) {
      const auto &X = BumpExact()[k];
      double uv[2] = {0.5, 0.5}, Q[3];
      if (ag_pt_srf_param(out->srf, X.data(), 0, uv) >= 0 && ag_eval_srf_pt(uv[0], uv[1], out->srf, Q) >= 0)
        err = std::max(err, ag_v_dist(X.data(), Q, 3));
    }
    measured = true;
    AG_OB *o = out;
    ag_ob_delete(&o);
    state.ResumeTiming();
  }
  state.counters["tol"] = tol;
  state.counters["max_err"] = err;
}
BENCHMARK(BM_ag_offset_bump)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/* Range 0: PerformBySimple alone (an exact offset surface); 1: its offset
 * surface converted to a spline at BumpTol as well. */
void BM_occt_offset_bump(benchmark::State &state) {
  static const TopoDS_Face top = OcctBumpTop();
  if (top.IsNull()) {
    state.SkipWithError("OCCT's bored slab has no top face");
    return;
  }
  const bool convert = state.range(0) != 0;
  const double tol = convert ? BumpTol(state.range(0)) : 0.0;
  double err = 0;
  bool measured = false;
  for (auto _ : state) {
    BRepOffsetAPI_MakeOffsetShape maker;
    maker.PerformBySimple(top, kBumpD);
    if (!maker.IsDone()) {
      state.SkipWithError("OCCT's offset failed");
      break;
    }
    TopExp_Explorer e(maker.Shape(), TopAbs_FACE);
    Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(e.Current()));
    if (convert) {
      GeomConvert_ApproxSurface approx(s, tol, GeomAbs_C1, GeomAbs_C1, 8, 8, 400, 1);
      if (!approx.HasResult()) {
        state.SkipWithError("OCCT's conversion failed");
        break;
      }
      s = approx.Surface();
    }
    state.PauseTiming();
    for (size_t k = 0; !measured && k < BumpExact().size(); k++) {
      const auto &X = BumpExact()[k];
      GeomAPI_ProjectPointOnSurf proj(gp_Pnt(X[0], X[1], X[2]), s);
      if (proj.NbPoints() > 0) err = std::max(err, proj.LowerDistance());
    }
    measured = true;
    state.ResumeTiming();
  }
  if (convert) state.counters["tol"] = tol;
  state.counters["max_err"] = err;
}
BENCHMARK(BM_occt_offset_bump)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
