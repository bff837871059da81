// The rolling-ball blend engine (blend stage through surface) beside OCCT
// in the same run: the four edges of the top face of a 10 x 10 x 10 box at
// r = 1, one box edge along a spine of 67 cubic spans (202 sections, the
// crossing stage being quadratic in them), and the concave foot of a boss
// of radius 3 on a plate at r = 0.5 (one closed edge through the
// cylinder's seam), by the rb stages and by BRepFilletAPI_MakeFillet.  Each side's largest distance of its contact
// lines from the analytic ones (at r from the edge in both faces, true for
// faces at 90 degrees) is printed as a counter (rail_err).
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <cstring>
#include <vector>

#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo.h"
#include "bench_util.h"
#include "gi/gi_blend.h"

namespace {

const double kSize = 10.0, kR = 1.0, kTol = 0.01;

// The contact lines of the four top edges: for each edge the line on the
// top (z = 10) and the line on the side, each as a point and a direction.
struct Line {
  double P[3], D[3];
};
std::vector<Line> ContactLines() {
  const double a = kSize - kR, b = kR;
  return {
      {{0, a, kSize}, {1, 0, 0}}, {{0, kSize, a}, {1, 0, 0}},  // y = 10 edge
      {{0, b, kSize}, {1, 0, 0}}, {{0, 0, a}, {1, 0, 0}},      // y = 0 edge
      {{a, 0, kSize}, {0, 1, 0}}, {{kSize, 0, a}, {0, 1, 0}},  // x = 10 edge
      {{b, 0, kSize}, {0, 1, 0}}, {{0, 0, a}, {0, 1, 0}},      // x = 0 edge
  };
}

double LineDistance(const double q[3], const Line &l) {
  double d[3] = {q[0] - l.P[0], q[1] - l.P[1], q[2] - l.P[2]};
  const double t = d[0] * l.D[0] + d[1] * l.D[1] + d[2] * l.D[2];
  for (int k = 0; k < 3; k++) d[k] -= t * l.D[k];
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

double NearestLine(const double q[3]) {
  double best = 1e300;
  for (const Line &l : ContactLines()) best = std::fmin(best, LineDistance(q, l));
  return best;
}

// ---- Ours ----

struct Faces {
  AG_OB *box;
  AG_FACE *top;
  std::vector<AG_TEDGE *> edges;
};

Faces TopOfBox() {
  ag_init();
  const double corner[3] = {0, 0, 0}, extent[3] = {kSize, kSize, kSize};
  Faces f;
  f.box = ag_sh_box_pts(corner, extent);
  f.top = nullptr;
  AG_FACE *f0 = ((AG_SHELL *)f.box)->f;
  for (AG_FACE *x = f0; x && !f.top; x = x->next == f0 ? nullptr : x->next) {
    double N[3], d[4];
    if (ag_domain(x->srf, d) < 0) continue;
    if (ag_eval2_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), x->srf, 0, N) >= 0 &&
        (x->flipnorm ? -N[2] : N[2]) > 0.99)
      f.top = x;
  }
  AG_TEDGE *te0 = f.top->ob->te0;
  for (AG_TEDGE *te = te0; te; te = te->next == te0 ? nullptr : te->next) f.edges.push_back(te);
  return f;
}

// A cubic spine of n uniform spans along the straight edge curve.
AG_CURVE *FineSpine(AG_CURVE *edge, int spans) {
  double d[2], a[3], b[3];
  ag_domain(edge, d);
  ag_eval1_0(d[0], edge, a);
  ag_eval1_0(d[1], edge, b);
  const int cvs = spans + 3;
  std::vector<double> knot, cv;
  for (int i = 0; i < 2; i++) knot.push_back(0);
  for (int i = 0; i <= spans; i++) knot.push_back((double)i / spans);
  for (int i = 0; i < 2; i++) knot.push_back(1);
  // Greville abscissae of the uniform clamped cubic place the control points.
  for (int i = 0; i < cvs; i++) {
    const double g = (knot[i] + knot[i + 1] + knot[i + 2]) / 3;
    for (int k = 0; k < 3; k++) cv.push_back(a[k] + g * (b[k] - a[k]));
  }
  AF_NURB n = {3, 0, 4, cvs, cv.data(), knot.data()};
  AG_SPLINE *bs = nullptr;
  if (AF_ConvertNurbToAG_SPLINE(&n, &bs) != 0) return nullptr;
  return ag_crv_from_bs(bs);
}

// The rb stages on one blend; the rails' largest distance from the
// analytic contact lines.
double RunEngine(AG_FACE *top, AG_TEDGE *te, int spans, bool *ok) {
  GI_RbBlend b;
  memset(&b, 0, sizeof b);
  b.face[0] = top;
  b.face[1] = ag_te_face(te->twin);
  b.side[0] = b.face[0]->flipnorm;
  b.side[1] = b.face[1]->flipnorm;
  b.radius = kR;
  b.tolerance = kTol;
  b.sectionAt = GI_RbSectionAt;
  b.sectionCurve = GI_RbSectionCurve;
  AG_CURVE *edge = ag_te_edge(te);
  if (spans > 0) {
    b.spine = FineSpine(edge, spans);
  } else {
    b.spine = (AG_CURVE *)ag_ob_copy(edge);
    ag_crv_normalize(b.spine, 1, 1, 1, kTol);
  }
  int32_t changed = 0, found = 0;
  *ok = GI_RbBlendStage(&b) == 0 && GI_RbBuildRails(&b) == 0 && GI_RbExtendToEdges(&b, &changed) == 0;
  if (*ok && changed) *ok = GI_RbBuildRails(&b) == 0;
  for (int pass = 0; *ok && pass < GI_RB_REFINE_PASSES; pass++) {
    changed = 0;
    GI_RbRefine(&b, &changed);
    if (!changed) break;
    GI_RbDeleteRails(&b);
    *ok = GI_RbBuildRails(&b) == 0;
  }
  GI_RbFindCrossings(&b, &found);
  if (*ok && found) *ok = GI_RbRepairCrossings(&b) == 0;
  if (*ok) *ok = GI_RbBuildSurface(&b) == 0;
  double err = 0;
  for (int x = 0; x < 2 && *ok; x++) {
    double d[2];
    ag_domain(b.rail[x], d);
    for (int i = 0; i <= 50; i++) {
      double P[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / 50, b.rail[x], P);
      err = std::fmax(err, NearestLine(P));
    }
  }
  GI_RbFreeBlend(&b);
  AG_OB *r = b.result;
  ag_ob_delete(&r);
  return err;
}

// ---- The boss's foot ----

const double kBossR = 3.0, kFootR = 0.5;

// The plate [-6, 6]^2 x [0, 1] with the boss of radius 3 up to z = 4.
AG_SHELL *BossPlate() {
  ag_init();
  const double c[3] = {-6, -6, 0}, E[3] = {12, 12, 1};
  AG_SHELL *plate = nullptr;
  if (ag_con_box_xyz(c, E, &plate) != 0) return nullptr;
  const double B[3] = {0, 0, 0.5}, T[3] = {0, 0, 4};
  AG_OB *cyl = nullptr, *u = nullptr, *p = plate;
  const int rc = ag_con_cylinder(B, T, kBossR, 1, &cyl) == 0 ? ag_bool_union(plate, cyl, &u) : -1;
  ag_ob_delete(&p);
  ag_ob_delete(&cyl);
  if (rc == 0 && u && ag_type(u) == AG_ID_SHELL) return (AG_SHELL *)u;
  ag_ob_delete(&u);
  return nullptr;
}

// The distance of q from the foot's contact circles: radius R at height
// 1 + r on the wall, radius R + r at height 1 on the plate.
double FootCircleDistance(const double q[3]) {
  const double rho = std::hypot(q[0], q[1]);
  const double wall = std::hypot(rho - kBossR, q[2] - 1 - kFootR);
  const double plate = std::hypot(rho - kBossR - kFootR, q[2] - 1);
  return std::fmin(wall, plate);
}

// The wall, the plate's top and the foot between them.
struct Foot {
  AG_SHELL *sh = nullptr;
  AG_FACE *wall = nullptr, *top = nullptr;
  AG_TEDGE *edge = nullptr;
};

Foot BossFoot() {
  Foot f;
  f.sh = BossPlate();
  for (AG_FACE *x = f.sh ? f.sh->f : nullptr; x && !f.edge; x = x->next == f.sh->f ? nullptr : x->next) {
    AG_TEDGE *te0 = x->ob->te0;
    for (AG_TEDGE *te = te0; te && !f.edge; te = te->next == te0 ? nullptr : te->next) {
      AG_CURVE *c = ag_te_edge(te);
      AG_FACE *other = te->twin ? ag_te_face(te->twin) : nullptr;
      double d[2], P[3];
      if (!c || !other || other == x || ag_domain(c, d) < 0 || ag_eval1_0(0.5 * (d[0] + d[1]), c, P) < 0) continue;
      if (std::fabs(P[2] - 1) < 1e-9 && std::fabs(std::hypot(P[0], P[1]) - kBossR) < 1e-9 &&
          x->srf->mu > 1) {
        f.wall = x;
        f.top = other;
        f.edge = te;
      }
    }
  }
  return f;
}

double RunFoot(const Foot &f, bool *ok) {
  GI_RbBlend b;
  memset(&b, 0, sizeof b);
  b.face[0] = f.wall;
  b.face[1] = f.top;
  b.side[0] = b.side[1] = 1;
  b.radius = kFootR;
  b.tolerance = kTol;
  b.sectionAt = GI_RbSectionAt;
  b.sectionCurve = GI_RbSectionCurve;
  b.spine = (AG_CURVE *)ag_ob_copy(ag_te_edge(f.edge));
  ag_crv_normalize(b.spine, 1, 1, 1, kTol);
  // The side rb takes: outside the solid at a concave edge.
  if (GI_RbEdgeIsConcave(f.wall, f.top, b.spine, 0.01 * kFootR) != 1) *ok = false;
  int32_t changed = 0, found = 0;
  *ok = *ok && GI_RbBlendStage(&b) == 0 && GI_RbBuildRails(&b) == 0 && GI_RbExtendToEdges(&b, &changed) == 0;
  if (*ok && changed) *ok = GI_RbBuildRails(&b) == 0;
  for (int pass = 0; *ok && pass < GI_RB_REFINE_PASSES; pass++) {
    changed = 0;
    GI_RbRefine(&b, &changed);
    if (!changed) break;
    GI_RbDeleteRails(&b);
    *ok = GI_RbBuildRails(&b) == 0;
  }
  GI_RbFindCrossings(&b, &found);
  if (*ok && found) *ok = GI_RbRepairCrossings(&b) == 0;
  if (*ok) *ok = GI_RbBuildSurface(&b) == 0;
  double err = 0;
  for (int x = 0; x < 2 && *ok; x++) {
    double d[2];
    ag_domain(b.rail[x], d);
    for (int i = 0; i <= 200; i++) {
      double P[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / 200, b.rail[x], P);
      err = std::fmax(err, FootCircleDistance(P));
    }
  }
  GI_RbFreeBlend(&b);
  AG_OB *r = b.result;
  ag_ob_delete(&r);
  return err;
}

void OursFoot(benchmark::State &state) {
  Foot f = BossFoot();
  if (!f.edge) {
    state.SkipWithError("no boss");
    return;
  }
  double err = 0;
  bool ok = true;
  for (auto _ : state) {
    ok = true;
    err = RunFoot(f, &ok);
    if (!ok) {
      state.SkipWithError("the blend failed");
      break;
    }
  }
  state.counters["rail_err"] = err;
  state.SetItemsProcessed(state.iterations());
  AG_OB *o = f.sh;
  ag_ob_delete(&o);
}

void OcctFoot(benchmark::State &state) {
  const TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(-6, -6, 0), gp_Pnt(6, 6, 1)).Shape();
  const TopoDS_Shape cyl =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0.5), gp_Dir(0, 0, 1)), kBossR, 3.5).Shape();
  BRepAlgoAPI_Fuse fuse(plate, cyl);
  const TopoDS_Shape solid = fuse.Shape();
  std::vector<TopoDS_Edge> edges;
  for (TopExp_Explorer e(solid, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
    const gp_Pnt p = a.Value(0.5 * (a.FirstParameter() + a.LastParameter()));
    bool dup = false;
    for (const TopoDS_Edge &x : edges) dup = dup || x.IsSame(e.Current());
    if (!dup && std::fabs(p.Z() - 1) < 1e-9 && std::fabs(std::hypot(p.X(), p.Y()) - kBossR) < 1e-9)
      edges.push_back(TopoDS::Edge(e.Current()));
  }
  TopoDS_Shape result;
  for (auto _ : state) {
    BRepFilletAPI_MakeFillet mk(solid);
    for (const TopoDS_Edge &E : edges) mk.Add(kFootR, E);
    mk.Build();
    if (!mk.IsDone()) {
      state.SkipWithError("OCCT's fillet failed");
      break;
    }
    result = mk.Shape();
  }
  // The contact edges: those of the torus face on the wall or the plate.
  double err = 0;
  for (TopExp_Explorer f(result, TopAbs_FACE); !result.IsNull() && f.More(); f.Next()) {
    BRepAdaptor_Surface s(TopoDS::Face(f.Current()));
    if (s.GetType() != GeomAbs_Torus) continue;
    for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
      for (int k = 0; k <= 40; k++) {
        const gp_Pnt p = a.Value(a.FirstParameter() + (a.LastParameter() - a.FirstParameter()) * k / 40);
        const double q[3] = {p.X(), p.Y(), p.Z()};
        if (std::fabs(q[2] - 1) > 1e-7 && std::fabs(q[2] - 1 - kFootR) > 1e-7) continue;  // the seam
        err = std::fmax(err, FootCircleDistance(q));
      }
    }
  }
  state.counters["rail_err"] = err;
  state.SetItemsProcessed(state.iterations());
}

void Ours(benchmark::State &state) {
  const int c = (int)state.range(0);
  Faces f = TopOfBox();
  double err = 0;
  bool ok = true;
  for (auto _ : state) {
    err = 0;
    if (c == 0) {
      for (AG_TEDGE *te : f.edges) err = std::fmax(err, RunEngine(f.top, te, 0, &ok));
    } else {
      err = RunEngine(f.top, f.edges[0], 67, &ok);
    }
    if (!ok) {
      state.SkipWithError("a blend failed");
      break;
    }
  }
  state.counters["rail_err"] = err;
  state.SetItemsProcessed(state.iterations());
  ag_ob_delete(&f.box);
}

// ---- OCCT ----

void Occt(benchmark::State &state) {
  const int c = (int)state.range(0);
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(kSize, kSize, kSize).Shape();
  std::vector<TopoDS_Edge> edges;
  for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
    const gp_Pnt p = a.Value(0.5 * (a.FirstParameter() + a.LastParameter()));
    bool dup = false;
    for (const TopoDS_Edge &x : edges) dup = dup || x.IsSame(e.Current());
    if (!dup && std::fabs(p.Z() - kSize) < 1e-9) edges.push_back(TopoDS::Edge(e.Current()));
  }
  if (c == 1) edges.resize(1);
  TopoDS_Shape result;
  for (auto _ : state) {
    BRepFilletAPI_MakeFillet mk(box);
    for (const TopoDS_Edge &E : edges) mk.Add(kR, E);
    mk.Build();
    if (!mk.IsDone()) {
      state.SkipWithError("OCCT's fillet failed");
      break;
    }
    result = mk.Shape();
  }
  // The contact edges: those between a plane and a fillet face.
  double err = 0;
  if (!result.IsNull()) {
    TopTools_IndexedDataMapOfShapeListOfShape map;
    TopExp::MapShapesAndAncestors(result, TopAbs_EDGE, TopAbs_FACE, map);
    for (int i = 1; i <= map.Extent(); i++) {
      int planes = 0, others = 0;
      for (const TopoDS_Shape &f : map(i)) {
        BRepAdaptor_Surface s(TopoDS::Face(f));
        (s.GetType() == GeomAbs_Plane ? planes : others)++;
      }
      if (planes != 1 || others != 1) continue;
      BRepAdaptor_Curve a(TopoDS::Edge(map.FindKey(i)));
      for (int k = 0; k <= 20; k++) {
        const gp_Pnt p = a.Value(a.FirstParameter() + (a.LastParameter() - a.FirstParameter()) * k / 20);
        const double q[3] = {p.X(), p.Y(), p.Z()};
        // Corner patches meet the planes away from the straight lines;
        // only points along the straight stretch count.
        if (std::fmin(std::fmin(q[0], kSize - q[0]), std::fmin(q[1], kSize - q[1])) < kR + 1e-6) continue;
        err = std::fmax(err, NearestLine(q));
      }
    }
  }
  state.counters["rail_err"] = err;
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Ours)->Name("RbBoxTopFace/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("RbBoxTopFace/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("RbLongSpine/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("RbLongSpine/occt")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OursFoot)->Name("RbBossFoot/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(OcctFoot)->Name("RbBossFoot/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
