// Speed of the shell booleans (ag_sh_bool for the union, ag_sh_bool_flip2
// for the intersection, ag_sh_bool_flip1 for the difference) beside OCCT's
// BRepAlgoAPI_Fuse, _Common and _Cut on the same shapes in the same run,
// tolerance 1e-6.  Before timing, each row prints both volume errors
// against the exact value (ours by ag_volume_centroid at centroid accuracy
// 1e-10 with its bound, OCCT's by BRepGProp) and our share of the time per stage (tedge x face data,
// segment nodes, face pairs, tedge splits, re-pointing, joins, assembly);
// a row that fails on our side prints the failure and times OCCT alone.
// Our inputs are fresh copies for each call (the copy is not timed, the
// shells being consumed); OCCT's are built once.  Three rows run again
// through the boolean entries (ag_bool_union, _intersect, _difference and
// _trim), whose own copies are timed, and the sphere on its seam with its
// poles runs through the entries only, each beside OCCT's operation.
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_mass.h"
#include "ag/ag_sh_bool.h"
#include "bench_drilled_block.h"
#include "bench_util.h"
#include "bool_fixtures.h"

namespace {

const double kTol = 1e-6;
const char *const kOpNames[3] = {"union", "intersection", "difference"};

AG_SHELL *Run(int op, AG_SHELL *A, AG_SHELL *B, int *status) {
  return op == 0   ? ag_sh_bool(A, B, kTol, status)
         : op == 1 ? ag_sh_bool_flip2(A, B, kTol, status)
                   : ag_sh_bool_flip1(A, B, kTol, status);
}

TopoDS_Shape OcRun(int op, const TopoDS_Shape &a, const TopoDS_Shape &b) {
  if (op == 0) return BRepAlgoAPI_Fuse(a, b).Shape();
  if (op == 1) return BRepAlgoAPI_Common(a, b).Shape();
  return BRepAlgoAPI_Cut(a, b).Shape();
}

double OcVolume(const TopoDS_Shape &s) {
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  return g.Mass();
}

/* The volume of our result at centroid accuracy 1e-10, so that what is
 * printed is the result's own error, not the measure's; *bound gets the
 * measure's error bound. */
double AgVolume(AG_SHELL *sh, double *bound) {
  AG_SHELL *copy = static_cast<AG_SHELL *>(ag_ob_copy(sh));
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, copy);
  double c[3], ce = 0, v = -1, ve = 0;
  if (ag_volume_centroid(part, 1e-10, c, &v, &ce, &ve) == 2) v = -1;
  ag_ob_delete_as(&part);
  *bound = ve;
  return v;
}

TopoDS_Shape OcBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

TopoDS_Shape OcCylinder(const double *B, const double *T, double r) {
  gp_Vec d(T[0] - B[0], T[1] - B[1], T[2] - B[2]);
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(B[0], B[1], B[2]), gp_Dir(d)), r, d.Magnitude())
      .Shape();
}

/* The slab of the table: the bicubic face z = 1 + 5.4 x(1-x) y(1-y)
 * extruded by (0, 0, 0.5), moved by d. */
TopoDS_Shape OcSlab(double dx, double dy, double dz) {
  TColgp_Array2OfPnt P(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
      P(i + 1, j + 1) = gp_Pnt(i / 3.0 + dx, j / 3.0 + dy, (inner ? 1.6 : 1.0) + dz);
    }
  Handle(Geom_BezierSurface) s = new Geom_BezierSurface(P);
  TopoDS_Shape f = BRepBuilderAPI_MakeFace(s, 1e-7).Face();
  return BRepPrimAPI_MakePrism(f, gp_Vec(0, 0, 0.5)).Shape();
}

/* One row: our shapes (from the table of hard cases), OCCT's, the
 * operation and the exact volume. */
struct Row {
  std::string name;
  AG_SHELL *A = nullptr, *B = nullptr;
  TopoDS_Shape oa, ob;
  int op = 0;
  double exact = 0;
  int ok = 0;  // ours gives a shell
  void Report() {
    AG_SHELL *a = static_cast<AG_SHELL *>(ag_ob_copy(A)), *b = static_cast<AG_SHELL *>(ag_ob_copy(B));
    int status = 0;
    AG_SHELL *r = Run(op, a, b, &status);
    double ours = -1, bound = 0;
    if (r) {
      ok = 1;
      ours = AgVolume(r, &bound);
    }
    const TopoDS_Shape o = OcRun(op, oa, ob);
    const double theirs = OcVolume(o);
    const int valid = BRepCheck_Analyzer(o).IsValid() ? 1 : 0;
    if (ok) {
      // Stage shares of one more call.
      AG_SHELL *a2 = static_cast<AG_SHELL *>(ag_ob_copy(A)), *b2 = static_cast<AG_SHELL *>(ag_ob_copy(B));
      AG_SHELL *r2 = Run(op, a2, b2, &status);
      const double *t = ag_sh_bool_stage_times();
      double sum = 0;
      for (int k = 1; k <= 7; k++) sum += t[k];
      printf("%s (%s): volume error zento %.2e (measure's bound %.1e), occt %.2e (occt valid %d); stages",
             name.c_str(), kOpNames[op], fabs(ours - exact), bound, fabs(theirs - exact), valid);
      for (int k = 1; k <= 7; k++) printf(" %d:%.0f%%", k, sum > 0 ? 100 * t[k] / sum : 0.0);
      printf("\n");
      ag_ob_delete_as(&r2);
      ag_ob_delete_as(&a2);
      ag_ob_delete_as(&b2);
    } else {
      const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
      printf("%s (%s): zento %s stage %d (routine %d error %d); occt volume error %.2e (valid %d)\n",
             name.c_str(), kOpNames[op], status ? "fails at" : "gives nothing,", f->stage, f->routine,
             f->error, fabs(theirs - exact), valid);
    }
    if (r) ag_ob_delete_as(&r);
    ag_ob_delete_as(&a);
    ag_ob_delete_as(&b);
  }
};

Row &TableRow(const char *name, int op, const TopoDS_Shape &oa, const TopoDS_Shape &ob, Row &r) {
  if (r.A) return r;
  ag_init();
  for (const BoolCase &c : BoolCases())
    if (c.name == name) {
      r.name = name;
      r.A = c.build_a();
      r.B = c.build_b();
      r.exact = (op == 0 ? c.uni : op == 1 ? c.inter : c.diff).volume;
    }
  r.oa = oa;
  r.ob = ob;
  r.op = op;
  r.Report();
  return r;
}

Row &BoxMinusCylinder() {
  static Row r;
  const double B[3] = {5, 5, -1}, T[3] = {5, 5, 11};
  return TableRow("through hole", 2, OcBox(0, 0, 0, 10, 10, 10), OcCylinder(B, T, 3), r);
}

Row &BoxUnionCornerSphere() {
  static Row r;
  return TableRow("sphere at a corner", 0, OcBox(0, 0, 0, 10, 10, 10),
                  BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 0), 4).Shape(), r);
}

Row &EqualCylindersCommon() {
  static Row r;
  const double a0[3] = {-2, 0, 0}, a1[3] = {2, 0, 0}, b0[3] = {0, -2, 0}, b1[3] = {0, 2, 0};
  return TableRow("equal perpendicular cylinders", 1, OcCylinder(a0, a1, 1), OcCylinder(b0, b1, 1), r);
}

Row &BoxUnionTurnedCopy() {
  static Row r;
  gp_Trsf t;
  t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), M_PI / 4);
  const TopoDS_Shape box = OcBox(0, 0, 0, 1, 1, 1);
  return TableRow("turned copy", 0, box, BRepBuilderAPI_Transform(box, t, true).Shape(), r);
}

Row &TorusCommonEquatorBox() {
  static Row r;
  return TableRow("torus on its equator", 1, BRepPrimAPI_MakeTorus(2.0, 0.5).Shape(),
                  OcBox(-3, -3, 0, 3, 3, 1), r);
}

/* The unit sphere with its poles on the x axis and its seam meridian
 * through (0, 0, 1), both in the box's face y = 0, as ours. */
TopoDS_Shape OcPoleSphere() {
  return BRepPrimAPI_MakeSphere(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0), gp_Dir(0, 0, 1)), 1).Shape();
}

Row &PoleSphereRow(int op, Row &r) {
  return TableRow("sphere on its seam with poles", op, OcPoleSphere(), OcBox(-2, 0, -2, 2, 2, 2), r);
}
Row &PoleSphereUnion() {
  static Row r;
  return PoleSphereRow(0, r);
}
Row &PoleSphereCommon() {
  static Row r;
  return PoleSphereRow(1, r);
}
Row &PoleSphereCut() {
  static Row r;
  return PoleSphereRow(2, r);
}

Row &FreeformCrossingUnion() {
  static Row r;
  return TableRow("freeform crossing", 0, OcSlab(0, 0, 0), OcSlab(0.5, 0.5, 0), r);
}

template <typename F>
void Ours(benchmark::State &state, F row) {
  Row &r = row();
  if (!r.ok) {
    state.SkipWithError("fails on our side");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    AG_SHELL *a = static_cast<AG_SHELL *>(ag_ob_copy(r.A)), *b = static_cast<AG_SHELL *>(ag_ob_copy(r.B));
    state.ResumeTiming();
    int status = 0;
    AG_SHELL *s = Run(r.op, a, b, &status);
    state.PauseTiming();
    ag_ob_delete_as(&s);
    ag_ob_delete_as(&a);
    ag_ob_delete_as(&b);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename F>
void Occt(benchmark::State &state, F row) {
  Row &r = row();
  for (auto _ : state) {
    TopoDS_Shape s = OcRun(r.op, r.oa, r.ob);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

int DrillReport() {
  static int ok = -1;
  if (ok >= 0) return ok;
  ag_init();
  int failed_at = -1;
  AG_SHELL *sh = DrilledBlockOurs(kTol, &failed_at);
  const double exact = 1000 - 90 * M_PI;
  const TopoDS_Shape o = DrilledBlockOcct();
  const double theirs = OcVolume(o);
  ok = sh != nullptr;
  if (sh) {
    double bound = 0;
    const double ours = AgVolume(sh, &bound);
    printf("100 holes (difference, one by one): volume error zento %.2e (measure's bound %.1e), occt %.2e (occt valid %d)\n",
           fabs(ours - exact), bound, fabs(theirs - exact), BRepCheck_Analyzer(o).IsValid() ? 1 : 0);
    ag_ob_delete_as(&sh);
  } else {
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    printf("100 holes: zento fails at hole %d, stage %d (routine %d error %d); occt volume error %.2e\n",
           failed_at, f->stage, f->routine, f->error, fabs(theirs - exact));
  }
  return ok;
}

void DrillZento(benchmark::State &state) {
  if (!DrillReport()) {
    state.SkipWithError("fails on our side");
    return;
  }
  for (auto _ : state) {
    int failed_at;
    AG_SHELL *sh = DrilledBlockOurs(kTol, &failed_at);
    ag_ob_delete_as(&sh);
  }
  state.SetItemsProcessed(state.iterations());
}

void DrillOcc(benchmark::State &state) {
  DrillReport();
  for (auto _ : state) {
    TopoDS_Shape s = DrilledBlockOcct();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

#define ZT_BOOL_ROW(fn, label)                                                              \
  void fn##Zento(benchmark::State &state) { Ours(state, fn); }                              \
  void fn##Occ(benchmark::State &state) { Occt(state, fn); }                                \
  BENCHMARK(fn##Zento)->Name(label "/zento")->Unit(benchmark::kMillisecond);                \
  BENCHMARK(fn##Occ)->Name(label "/occt")->Unit(benchmark::kMillisecond);

ZT_BOOL_ROW(BoxMinusCylinder, "box minus through cylinder")
ZT_BOOL_ROW(BoxUnionCornerSphere, "box union corner sphere")
ZT_BOOL_ROW(EqualCylindersCommon, "equal cylinders intersection")
ZT_BOOL_ROW(BoxUnionTurnedCopy, "box union turned copy")
ZT_BOOL_ROW(TorusCommonEquatorBox, "torus intersection equator box")
ZT_BOOL_ROW(FreeformCrossingUnion, "freeform crossing union")
BENCHMARK(DrillZento)->Name("100 holes cut one by one/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(DrillOcc)->Name("100 holes cut one by one/occt")->Unit(benchmark::kMillisecond);

/* The same rows through the boolean entries, which take the shapes as
 * given, make their own shell copies (timed: the entries make them) and
 * work at the distance tolerance (0.01); the trim (A's faces outside B)
 * stands beside OCCT's Cut.  The row's report above gives the volume
 * errors and stage shares. */
typedef int (*BoolEntryFn)(AG_OB *, AG_OB *, AG_OB **);

template <typename F>
void OursEntry(benchmark::State &state, F row, int trim) {
  static const BoolEntryFn kEntries[3] = {ag_bool_union, ag_bool_intersect, ag_bool_difference};
  Row &r = row();
  const BoolEntryFn e = trim ? ag_bool_trim : kEntries[r.op];
  AG_OB *res = nullptr;
  const int rc = e(r.A, r.B, &res);
  static std::vector<const Row *> reported;
  bool seen = false;
  for (const Row *q : reported) seen = seen || q == &r;
  if (!trim && !seen && rc >= 0 && res && ag_type(res) == AG_ID_SHELL) {
    reported.push_back(&r);
    double bound = 0;
    const double v = AgVolume(static_cast<AG_SHELL *>(res), &bound);
    printf("%s (%s entry): volume error zento %.2e (measure's bound %.1e)\n", r.name.c_str(),
           kOpNames[r.op], fabs(v - r.exact), bound);
  }
  ag_ob_delete(&res);
  if (rc < 0) {
    state.SkipWithError("the entry fails on our side");
    return;
  }
  for (auto _ : state) {
    AG_OB *s = nullptr;
    e(r.A, r.B, &s);
    state.PauseTiming();
    ag_ob_delete(&s);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

#define ZT_BOOL_ENTRY_ROW(fn, label)                                                        \
  void fn##Entry(benchmark::State &state) { OursEntry(state, fn, 0); }                      \
  void fn##Trim(benchmark::State &state) { OursEntry(state, fn, 1); }                       \
  BENCHMARK(fn##Entry)->Name(label " entry/zento")->Unit(benchmark::kMillisecond);          \
  BENCHMARK(fn##Trim)->Name(label " trim/zento")->Unit(benchmark::kMillisecond);

ZT_BOOL_ENTRY_ROW(BoxMinusCylinder, "box minus through cylinder")
ZT_BOOL_ENTRY_ROW(EqualCylindersCommon, "equal cylinders intersection")
ZT_BOOL_ENTRY_ROW(BoxUnionTurnedCopy, "box union turned copy")

/* The sphere on its seam with its poles, through the entries only, each
 * beside OCCT's operation; the trim beside the Cut. */
#define ZT_BOOL_ENTRY_OCC_ROW(fn, label)                                                    \
  void fn##Entry(benchmark::State &state) { OursEntry(state, fn, 0); }                      \
  void fn##Occ(benchmark::State &state) { Occt(state, fn); }                                \
  BENCHMARK(fn##Entry)->Name(label " entry/zento")->Unit(benchmark::kMillisecond);          \
  BENCHMARK(fn##Occ)->Name(label " entry/occt")->Unit(benchmark::kMillisecond);

ZT_BOOL_ENTRY_OCC_ROW(PoleSphereUnion, "sphere on its seam with poles union")
ZT_BOOL_ENTRY_OCC_ROW(PoleSphereCommon, "sphere on its seam with poles intersection")
ZT_BOOL_ENTRY_OCC_ROW(PoleSphereCut, "sphere on its seam with poles difference")
void PoleSphereCutTrim(benchmark::State &state) { OursEntry(state, PoleSphereCut, 1); }
BENCHMARK(PoleSphereCutTrim)->Name("sphere on its seam with poles trim/zento")->Unit(benchmark::kMillisecond);

}  // namespace

ZT_BENCHMARK_MAIN();
