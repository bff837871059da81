// One step of Flowline's preview: the iso-curves u = const and v = const
// of a trimmed bicubic face with 10 (u, v) circle holes clipped to the
// face (ag_crv_uface and ag_crv_vface), beside OCCT's
// Geom_BSplineSurface::UIso and VIso clipped by Geom2dHatch_Hatcher at the
// same parameters.  The inside intervals are compared once before the
// runs (to 1e-9); the ratio (ours over OCCT's, per step) is printed after
// them.
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2dHatch_Hatcher.hxx>
#include <Geom2dHatch_Intersector.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <HatchGen_Domain.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <benchmark/benchmark.h>
#include <gp_Ax2d.hxx>
#include <gp_Dir2d.hxx>
#include <gp_Pnt2d.hxx>
#include <math.h>
#include <stdio.h>

#include <chrono>

#include <vector>

#include "ag/ag.h"
#include "face_near_fixtures.h"

namespace {

// Both surface builders take their control points from here, so the two engines cut the same
// shape. x depends on i alone, which makes i the u index and j the v index. The z term alternates
// by parity on top of a 0.2ij rise: P[0][0] gets -0.5, P[0][1] gets 0.8 and P[3][3] gets -0.5 +
// 1.8 = 1.3.
void BicubicNet(double P[4][4][3]) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      P[i][j][0] = i / 3.0 * 4.0;
      P[i][j][1] = j / 3.0 * 3.0 + 0.3 * sin(1.7 * i);
      P[i][j][2] = ((i + j) % 2 ? 0.8 : -0.5) + 0.2 * i * j;
    }
}

AG_SURFACE *AgBicubic() {
  double P[4][4][3];
  BicubicNet(P);
  AG_SURFACE *s = ag_bld_bez_srf(3, 0, 3, 3, 0, 0, 0, 0);
  AG_SNODE *row = s->node0;
  // The nodes form a linked grid: vnext steps to the next j and unext to the next i. Swapping the
  // two would exchange u and v against the OCCT surface.
  for (int j = 0; j < 4; j++, row = row->vnext) {
    AG_SNODE *n = row;
    for (int i = 0; i < 4; i++, n = n->unext)
      for (int d = 0; d < 3; d++) n->Pw[d] = P[i][j][d];
  }
  // Called once the poles are in place, since the surface was built before they were written.
  ag_box_update(s);
  return s;
}

Handle(Geom_BSplineSurface) OcctBicubic() {
  double P[4][4][3];
  BicubicNet(P);
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) poles.SetValue(i + 1, j + 1, gp_Pnt(P[i][j][0], P[i][j][1], P[i][j][2]));
  TColStd_Array1OfReal knots(1, 2);
  TColStd_Array1OfInteger mults(1, 2);
  // Two knots of multiplicity 4 (degree 3 plus 1) give one Bezier span on [0, 1] with 8 - 4 = 4
  // poles. The same arrays serve both directions.
  knots.SetValue(1, 0.0), knots.SetValue(2, 1.0);
  mults.SetValue(1, 4), mults.SetValue(2, 4);
  return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

// 10 holes on two rows, none touching another or the sides.
std::vector<NearHole> Holes() {
  std::vector<NearHole> h;
  // Centres lie at u = 0.1, 0.3 ... 0.9 and v = 0.3, 0.7. Neighbours in u are 0.2 - 0.14 = 0.06
  // apart, and the outer holes clear the sides by 0.03.
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 2; j++) h.push_back({0.1 + 0.2 * i, 0.3 + 0.4 * j, 0.07});
  return h;
}

struct Scene {
  AG_FACE *face = nullptr;
  Handle(Geom_BSplineSurface) occ;
  Geom2dHatch_Hatcher *hatcher = nullptr;
  std::vector<double> params;
};

// Built on the first call and kept for the whole process; a set face marks it as ready. Callers
// fetch it before timing so that the construction is not measured.
Scene &TheScene() {
  static Scene s;
  if (s.face) return s;
  ag_init();
  s.face = NearUvHoledFace(AgBicubic(), Holes());
  s.occ = OcctBicubic();
  static Geom2dHatch_Intersector intersector(1e-10, 1e-10);
  s.hatcher = new Geom2dHatch_Hatcher(intersector, 1e-10, 1e-10, Standard_True, Standard_False);
  const gp_Pnt2d corners[4] = {gp_Pnt2d(0, 0), gp_Pnt2d(1, 0), gp_Pnt2d(1, 1), gp_Pnt2d(0, 1)};
  for (int k = 0; k < 4; k++) {
    const gp_Pnt2d &a = corners[k], &b = corners[(k + 1) % 4];
    // gp_Dir2d normalizes, so the line's parameter is length and the side ends at the distance
    // between its corners. The corners run counterclockwise, which puts the face on the left of
    // each FORWARD side.
    Handle(Geom2d_Line) l = new Geom2d_Line(a, gp_Dir2d(b.X() - a.X(), b.Y() - a.Y()));
    s.hatcher->AddElement(Geom2dAdaptor_Curve(l, 0, a.Distance(b)), TopAbs_FORWARD);
  }
  for (const NearHole &h : Holes()) {
    Handle(Geom2d_Circle) c = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(h.cx, h.cy), gp_Dir2d(1, 0)), h.r);
    // A full circle also runs counterclockwise; REVERSED puts the material outside it and makes it
    // a hole.
    s.hatcher->AddElement(Geom2dAdaptor_Curve(c), TopAbs_REVERSED);
  }
  // None of the lines is tangent to a hole (a tangency is a matter of
  // the tolerance on both sides).
  for (int k = 0; k < 16; k++) s.params.push_back(0.025 + 0.95 * k / 15.0);
  return s;
}

// OCCT's inside intervals of the line u = t (along v) or v = t (along u).
std::vector<double> OcctIntervals(Scene &s, double t, bool constU) {
  // With its origin on an axis and a unit direction, the line's parameter is the free surface
  // coordinate itself, so the domain ends can trim the iso-curve directly. At u = 0.0883 the line
  // crosses two holes and gives about [0, 0.231], [0.369, 0.631] and [0.769, 1].
  Handle(Geom2d_Line) l = constU ? new Geom2d_Line(gp_Pnt2d(t, 0), gp_Dir2d(0, 1))
                                 : new Geom2d_Line(gp_Pnt2d(0, t), gp_Dir2d(1, 0));
  // The range reaches past [0, 1] at both ends so that the line properly crosses the sides of the
  // square.
  const Standard_Integer id = s.hatcher->AddHatching(Geom2dAdaptor_Curve(l, -0.5, 1.5));
  // Trimming finds the crossings from which the domains are then computed, so the order matters.
  s.hatcher->Trim(id);
  s.hatcher->ComputeDomains(id);
  std::vector<double> v;
  for (Standard_Integer i = 1; s.hatcher->IsDone(id) && i <= s.hatcher->NbDomains(id); i++) {
    const HatchGen_Domain &d = s.hatcher->Domain(id, i);
    v.push_back(d.FirstPoint().Parameter());
    v.push_back(d.SecondPoint().Parameter());
  }
  // The hatcher is shared by all calls; without the removal hatchings would pile up in it. The
  // ends have been copied out by now.
  s.hatcher->RemHatching(id);
  return v;
}

void OcctStep(Scene &s, double u, double v, std::vector<Handle(Geom_Curve)> *out) {
  for (int dir = 0; dir < 2; dir++) {
    const double t = dir == 0 ? u : v;
    Handle(Geom_Curve) iso = dir == 0 ? s.occ->UIso(t) : s.occ->VIso(t);
    const std::vector<double> iv = OcctIntervals(s, t, dir == 0);
    // The ends come in pairs, one trimmed curve per pair; a line with no inside part adds nothing.
    for (size_t k = 0; k + 1 < iv.size(); k += 2) out->push_back(new Geom_TrimmedCurve(iso, iv[k], iv[k + 1]));
  }
}

// Our inside intervals along the iso-curve: each piece's domain.
std::vector<double> OurIntervals(AG_CURVE *c) {
  std::vector<double> v;
  if (!c) return v;
  AG_SPLINE *bs = c->bs0;
  // Each spline of the curve is one inside piece. The walk is bounded by nbs, not by a null link.
  for (int i = 0; i < c->nbs; i++, bs = bs->next) {
    double d[2];
    ag_domain(bs, d);
    v.push_back(d[0]);
    v.push_back(d[1]);
  }
  return v;
}

void CompareOnce(Scene &s) {
  // The library may call a benchmark function several times while it settles the iteration count;
  // the flag keeps the comparison to one pass.
  static bool done = false;
  if (done) return;
  done = true;
  int worse = 0;
  for (double t : s.params)
    for (int dir = 0; dir < 2; dir++) {
      int st = 0;
      AG_CURVE *c = dir == 0 ? ag_crv_uface(t, s.face->srf, s.face->ob, &st)
                             : ag_crv_vface(t, s.face->srf, s.face->ob, &st);
      const std::vector<double> a = OurIntervals(c), b = OcctIntervals(s, t, dir == 0);
      bool same = a.size() == b.size();
      // Stops at the first mismatch, and unequal counts skip the loop, so b is not indexed past
      // its end. A NaN end fails the test and counts as different.
      for (size_t k = 0; same && k < a.size(); k++) same = fabs(a[k] - b[k]) < 1e-9;
      if (!same) {
        worse++;
        fprintf(stderr, "intervals differ at %s = %g: %zu and %zu ends\n", dir == 0 ? "u" : "v", t, a.size(),
                b.size());
      }
      ag_ob_delete_as(&c);
    }
  fprintf(stderr, "flowline intervals: %d of %zu lines differ beyond 1e-9\n", worse, 2 * s.params.size());
}

void BM_FlowlineStepOurs(benchmark::State &state) {
  Scene &s = TheScene();
  CompareOnce(s);
  size_t k = 0;
  for (auto _ : state) {
    // 7 and 16 share no factor, so v also visits all 16 parameters in each cycle, in another order
    // than u: step 0 pairs entries 0 and 3, step 1 entries 1 and 10.
    const double u = s.params[k % s.params.size()], v = s.params[(k * 7 + 3) % s.params.size()];
    int st = 0;
    AG_CURVE *a = ag_crv_uface(u, s.face->srf, s.face->ob, &st);
    AG_CURVE *b = ag_crv_vface(v, s.face->srf, s.face->ob, &st);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    // Freeing is part of the timed step, as it is on the OCCT side, where out releases its curves
    // at the end of each pass.
    ag_ob_delete_as(&a);
    ag_ob_delete_as(&b);
    k++;
  }
}
BENCHMARK(BM_FlowlineStepOurs)->Unit(benchmark::kMicrosecond);

void BM_FlowlineStepOcct(benchmark::State &state) {
  Scene &s = TheScene();
  size_t k = 0;
  for (auto _ : state) {
    const double u = s.params[k % s.params.size()], v = s.params[(k * 7 + 3) % s.params.size()];
    std::vector<Handle(Geom_Curve)> out;
    OcctStep(s, u, v, &out);
    benchmark::DoNotOptimize(out.data());
    k++;
  }
}
BENCHMARK(BM_FlowlineStepOcct)->Unit(benchmark::kMicrosecond);

// Times both per step in one place for the printed ratio.
double TimePerStep(bool ours) {
  Scene &s = TheScene();
  // 400 steps are 25 full cycles of the 16 parameter pairs, so both engines get the same mix of
  // lines.
  const int n = 400;
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < n; k++) {
    const double u = s.params[k % s.params.size()], v = s.params[(k * 7 + 3) % s.params.size()];
    if (ours) {
      int st = 0;
      AG_CURVE *a = ag_crv_uface(u, s.face->srf, s.face->ob, &st);
      AG_CURVE *b = ag_crv_vface(v, s.face->srf, s.face->ob, &st);
      ag_ob_delete_as(&a);
      ag_ob_delete_as(&b);
    } else {
      std::vector<Handle(Geom_Curve)> out;
      OcctStep(s, u, v, &out);
    }
  }
  // Seconds per step; main scales them to microseconds.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Measured apart from the registered benchmarks, so the ratio is printed even when a filter
  // leaves one of them out.
  const double ours = TimePerStep(true), occt = TimePerStep(false);
  printf("flowline step: ours %.2f us, OCCT %.2f us, ratio %.3f (goal below 1)\n", ours * 1e6, occt * 1e6,
         ours / occt);
  benchmark::Shutdown();
  return 0;
}
