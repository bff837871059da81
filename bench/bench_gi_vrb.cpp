// The variable-radius blend engine beside OCCT in the same run: one edge of
// a 10 x 10 x 10 box at a constant radius of 1 and at a radius running
// linearly from 0.5 to 1, and the top rim of a capped cylinder of radius 3
// at 0.5, by GI_VrbBlend (half tubes, rails, blend surface and its checks)
// and by BRepFilletAPI_MakeFillet (constant and evolving radius) on the
// same edges.  Each side's largest distance of its contact lines from the
// analytic ones (at r(t) from the edge in both faces) is printed as a
// counter (rail_err).
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <cstring>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_curve.h"
#include "ag/ag_planar.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "bench_util.h"
#include "gi/gi_vrb.h"

namespace {

const double kSize = 10.0, kRimR = 3.0, kRimH = 4.0, kRimr = 0.5;

// The case: 0 box edge at 1, 1 box edge 0.5 -> 1, 2 the cylinder's top rim.
double RadiusAt(int c, double s) { return c == 0 ? 1.0 : c == 1 ? 0.5 + 0.5 * s : kRimr; }

// Distance of q from the analytic contact lines of the case: on the box
// edge x = 10, z = 10 (s = y / 10) the lines x = 10 - r(s), z = 10 and
// x = 10, z = 10 - r(s); on the rim the circles of radius R - r at z = H
// and of radius R at z = H - r.
double ContactError(int c, const double q[3]) {
  if (c < 2) {
    const double r = RadiusAt(c, q[1] / kSize);
    const double a = std::hypot(q[0] - (kSize - r), q[2] - kSize), b = std::hypot(q[0] - kSize, q[2] - (kSize - r));
    return std::fmin(a, b);
  }
  const double rho = std::hypot(q[0], q[1]);
  const double a = std::hypot(rho - (kRimR - kRimr), q[2] - kRimH), b = std::hypot(rho - kRimR, q[2] - (kRimH - kRimr));
  return std::fmin(a, b);
}

// ---- Ours ----

struct EdgeCase {
  AG_OB *shell = nullptr;
  AG_TEDGE *te = nullptr;
};

AG_FACE *FaceOf(AG_TEDGE *te) { return te && te->owner ? te->owner->owner : nullptr; }

// The top-east edge of the box, or the top rim of the capped cylinder.
EdgeCase MakeCase(int c) {
  ag_init();
  EdgeCase e;
  if (c < 2) {
    const double corner[3] = {0, 0, 0}, extent[3] = {kSize, kSize, kSize};
    e.shell = ag_sh_box_pts(corner, extent);
  } else {
    const double A[3] = {0, 0, 0}, B[3] = {0, 0, kRimH};
    int st = 0;
    AG_SHELL *sh = nullptr;
    AG_FACE *side = ag_face_from_srf(ag_srf_cylinder(A, B, kRimR, &st));
    if (ag_ob_to_sh(side, &sh) == 0 && sh && ag_sh_cap_holes(sh, 1e-6) == 2) e.shell = sh;
    AG_OB *s = side;
    ag_ob_delete(&s);
  }
  if (!e.shell) return e;
  AG_FACE *f0 = ((AG_SHELL *)e.shell)->f;
  for (AG_FACE *f = f0; f && !e.te; f = f->next == f0 ? nullptr : f->next)
    for (AG_TEDGE *te = f->ob->te0; te && !e.te; te = te->next == f->ob->te0 ? nullptr : te->next) {
      AG_CURVE *crv = ag_te_edge(te);
      double d[2], P[3], Q[3];
      if (!crv || !te->twin || ag_domain(crv, d) < 0) continue;
      ag_eval1_0(d[0], crv, P);
      ag_eval1_0(0.5 * (d[0] + d[1]), crv, Q);
      const bool hit = c < 2 ? std::fabs(Q[0] - kSize) < 1e-9 && std::fabs(Q[2] - kSize) < 1e-9
                             : std::fabs(Q[2] - kRimH) < 1e-9 && std::fabs(P[2] - kRimH) < 1e-9;
      if (hit) e.te = te;
    }
  return e;
}

// One blend as vrbe makes it; the surface's rail-side boundaries' largest
// distance from the contact lines, or -1 on failure.
double RunVrb(int c, const EdgeCase &e) {
  AG_TEDGE *te = e.te, *mate = te->twin;
  AG_SURFACE *srfA = FaceOf(te)->srf, *srfB = FaceOf(mate)->srf;
  AG_SPLINE *curveA = te->pedge->nbs == 1 ? ag_bs_copy(te->pedge->bs0, nullptr, nullptr) : ag_crv_to_bs(te->pedge);
  double d[2];
  ag_domain(te->pedge, d);
  const int32_t eflag = te->revedge == mate->revedge ? 1 : 0;
  double uvB[2][2], P[3];
  AG_OB *mp = mate->pedge;
  double md[2];
  ag_domain(mp, md);
  ag_eval1_0(md[eflag ? 0 : 1], mp, P);
  uvB[0][0] = P[0], uvB[0][1] = P[1];
  ag_eval1_0(md[eflag ? 1 : 0], mp, P);
  uvB[1][0] = P[0], uvB[1][1] = P[1];
  // The radius along the edge's direction in y (the box edge runs either
  // way; the function is given in the parameter curve's direction).
  double S[3], E[3];
  AG_CURVE *crv = ag_te_edge(te);
  double cd[2];
  ag_domain(crv, cd);
  ag_eval1_0(cd[0], crv, S);
  ag_eval1_0(cd[1], crv, E);
  const bool upY = (S[1] < E[1]) == (te->revedge != 1);
  const GI_VrbRadiusEntry ent[2] = {{d[0], RadiusAt(c, upY ? 0 : 1)}, {d[1], RadiusAt(c, upY ? 1 : 0)}};
  AG_SPLINE *radius = GI_VrbRadiusFunction(0, 2, ent);
  double angleA = 0, angleB = 0;
  AG_SURFACE *srf = nullptr;
  double err = -1;
  if (radius && GI_VrbStartAngles(curveA, srfA, srfB, uvB[0], uvB[1], 0, eflag, &angleA, &angleB) == 0 &&
      GI_VrbBlend(srfA, srfB, 0, eflag, angleA, angleB, 0.001, 0.005, 0.5 * 0.017453292519943295, curveA, radius,
                  nullptr, nullptr, &srf, nullptr) == 0 &&
      srf) {
    double sd[4];
    ag_srf_domain(srf, sd);
    err = 0;
    for (double u : {sd[0], sd[2]})
      for (int i = 0; i <= 50; i++) {
        double Q[3];
        ag_eval_srf_pt(u, sd[1] + (sd[3] - sd[1]) * i / 50, srf, Q);
        err = std::fmax(err, ContactError(c, Q));
      }
  }
  ag_db_srf(&srf);
  ag_db_bs(&curveA);
  ag_db_bs(&radius);
  return err;
}

void Ours(benchmark::State &state) {
  const int c = (int)state.range(0);
  EdgeCase e = MakeCase(c);
  if (!e.te) {
    state.SkipWithError("no edge");
    return;
  }
  double err = 0;
  for (auto _ : state) {
    err = RunVrb(c, e);
    if (err < 0) {
      state.SkipWithError("the blend failed");
      break;
    }
  }
  state.counters["rail_err"] = err;
  ag_ob_delete(&e.shell);
}

// ---- OCCT ----

void Occt(benchmark::State &state) {
  const int c = (int)state.range(0);
  const TopoDS_Shape shape =
      c < 2 ? BRepPrimAPI_MakeBox(kSize, kSize, kSize).Shape() : BRepPrimAPI_MakeCylinder(kRimR, kRimH).Shape();
  TopoDS_Edge edge;
  for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More() && edge.IsNull(); x.Next()) {
    BRepAdaptor_Curve a(TopoDS::Edge(x.Current()));
    const gp_Pnt p = a.Value(0.5 * (a.FirstParameter() + a.LastParameter()));
    const bool hit = c < 2 ? std::fabs(p.X() - kSize) < 1e-9 && std::fabs(p.Z() - kSize) < 1e-9
                           : std::fabs(p.Z() - kRimH) < 1e-9 && a.GetType() == GeomAbs_Circle;
    if (hit) edge = TopoDS::Edge(x.Current());
  }
  TopoDS_Shape result;
  for (auto _ : state) {
    BRepFilletAPI_MakeFillet mk(shape);
    if (c == 1) {
      // The evolving radius from 0.5 at y = 0 to 1 at y = 10.
      BRepAdaptor_Curve a(edge);
      const bool up = a.Value(a.FirstParameter()).Y() < a.Value(a.LastParameter()).Y();
      mk.Add(up ? 0.5 : 1.0, up ? 1.0 : 0.5, edge);
    } else {
      mk.Add(c == 0 ? 1.0 : kRimr, edge);
    }
    mk.Build();
    if (!mk.IsDone()) {
      state.SkipWithError("OCCT's fillet failed");
      break;
    }
    result = mk.Shape();
  }
  // The contact edges: those between the fillet face and a face of the
  // shape's own kind (plane, or the cylinder).
  double err = 0;
  if (!result.IsNull()) {
    TopTools_IndexedDataMapOfShapeListOfShape map;
    TopExp::MapShapesAndAncestors(result, TopAbs_EDGE, TopAbs_FACE, map);
    for (int i = 1; i <= map.Extent(); i++) {
      int own = 0, other = 0;
      for (const TopoDS_Shape &f : map(i)) {
        BRepAdaptor_Surface s(TopoDS::Face(f));
        const bool isOwn = s.GetType() == GeomAbs_Plane || s.GetType() == GeomAbs_Cylinder;
        (isOwn ? own : other)++;
      }
      if (own != 1 || other != 1) continue;
      BRepAdaptor_Curve a(TopoDS::Edge(map.FindKey(i)));
      for (int k = 0; k <= 20; k++) {
        const gp_Pnt p = a.Value(a.FirstParameter() + (a.LastParameter() - a.FirstParameter()) * k / 20);
        const double q[3] = {p.X(), p.Y(), p.Z()};
        // On the box only the straight stretch along the edge counts.
        if (c < 2 && (q[1] < 1e-6 || q[1] > kSize - 1e-6)) continue;
        err = std::fmax(err, ContactError(c, q));
      }
    }
  }
  state.counters["rail_err"] = err;
}

}  // namespace

BENCHMARK(Ours)->Name("VrbBoxEdgeConstant/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("VrbBoxEdgeConstant/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("VrbBoxEdgeLinear/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("VrbBoxEdgeLinear/occt")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("VrbCylinderRim/zento")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("VrbCylinderRim/occt")->Arg(2)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
