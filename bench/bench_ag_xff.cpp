// Speed of the face/face intersection (ag_x_face_face) beside OCCT's
// BRepAlgoAPI_Section on the same faces, tolerance 1e-6: a plane across a
// cylinder, two perpendicular cylinders of equal radius with their seams
// turned away from the branch points, a torus cut by a plane through its
// tube, the unit sphere cut by a tilted plane (its circle neither a
// parallel nor a meridian: the sphere's parameter curve fitted in the
// circle's parameter) (these four by closed forms) and a pair of crossing
// bicubic Bezier patches (the general method).  Before timing, each row prints
// the curve counts, each library's largest deviation of its curves from
// both surfaces (200 samples per curve, projected with
// GeomAPI_ProjectPointOnSurf onto the peer's copy of the same surfaces,
// the same measure on both sides), the largest tolerance our tedges
// report for their 3D curves, and the largest gap between our parameter
// curves' images and the 3D curves at the same parameters (200 samples).
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>
#include <math.h>
#include <stdio.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_xff.h"
#include "bench_util.h"

namespace {

const double kTol = 1e-6;

/* The first face of an OCCT shape. */
TopoDS_Face FirstFace(const TopoDS_Shape &s) {
  for (TopExp_Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next()) return TopoDS::Face(ex.Current());
  return TopoDS_Face();
}

/* The parallelogram with corners P0, P1, P1 + P2 - P0, P2 in both
 * libraries. */
void Plane(const double *P0, const double *P1, const double *P2, AG_FACE **ag, TopoDS_Face *oc) {
  AG_SURFACE *s = nullptr;
  ag_con_plane(P0, P1, P2, &s);
  *ag = ag_face_from_srf(s);
  double U[3], V[3], N[3];
  ag_v_sub(P1, P0, U, 3);
  ag_v_sub(P2, P0, V, 3);
  ag_v_cross(U, V, N);
  const double lu = ag_v_len(U, 3), lv = ag_v_len(V, 3);
  gp_Pln pl(gp_Ax3(gp_Pnt(P0[0], P0[1], P0[2]), gp_Dir(N[0], N[1], N[2]), gp_Dir(U[0], U[1], U[2])));
  *oc = BRepBuilderAPI_MakeFace(pl, 0.0, lu, 0.0, lv).Face();
}

/* The lateral face of the cylinder of radius r from A to B, turned by
 * turn degrees about its axis (the seam moves with it). */
void Cylinder(const double *A, const double *B, double r, AG_FACE **ag, TopoDS_Face *oc,
              double turn = 0.0) {
  int st = 0;
  AG_SURFACE *s = ag_srf_cylinder(A, B, r, &st);
  if (turn != 0.0) {
    double D[3];
    ag_v_sub(B, A, D, 3);
    ag_rotate(s, A, D, turn);
  }
  *ag = ag_face_from_srf(s);
  double D[3];
  ag_v_sub(B, A, D, 3);
  const double h = ag_v_len(D, 3);
  *oc = FirstFace(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(A[0], A[1], A[2]), gp_Dir(D[0], D[1], D[2])),
                                           r, h)
                      .Shape());
}

/* A bicubic Bezier graph over [0, 1]^2 with the given 16 heights (i
 * along x outer) in both libraries. */
void Bezier(const double h[4][4], AG_FACE **ag, TopoDS_Face *oc) {
  AG_SPLINE *bu = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, 1, 0, 0, 1);
  AG_SPLINE *bv = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, 1, 0, 0, 1);
  AG_SURFACE *s = ag_bld_srf_kn2bs(3, bu, bv);
  ag_db_bs(&bu);
  ag_db_bs(&bv);
  AG_SNODE *row = s->node0;
  for (int j = 0; j < 4; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int i = 0; i < 4; i++, x = x->unext) {
      const double P[3] = {i / 3.0, j / 3.0, h[i][j]};
      ag_v_copy(P, x->Pw, 3);
    }
  }
  ag_srf_box(s);
  *ag = ag_face_from_srf(s);
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) poles.SetValue(i + 1, j + 1, gp_Pnt(i / 3.0, j / 3.0, h[i][j]));
  TColStd_Array1OfReal k(1, 2);
  TColStd_Array1OfInteger m(1, 2);
  k.SetValue(1, 0.0), k.SetValue(2, 1.0), m.SetValue(1, 4), m.SetValue(2, 4);
  Handle(Geom_BSplineSurface) g = new Geom_BSplineSurface(poles, k, k, m, m, 3, 3);
  *oc = BRepBuilderAPI_MakeFace(g, 1e-7).Face();
}

double Dist(const Handle(Geom_Surface) &s, const gp_Pnt &p) {
  GeomAPI_ProjectPointOnSurf pr(p, s);
  return pr.NbPoints() > 0 ? pr.LowerDistance() : 1e300;
}

struct Row {
  const char *name;
  AG_FACE *A = nullptr, *B = nullptr;
  TopoDS_Face oA, oB;
  Handle(Geom_Surface) sA, sB;
  double dev_ours = 0, dev_occt = 0, tol_ours = 0, pgap_ours = 0;
  int spans_ours = 0; /* spans of non-zero length of our parameter curves */
  void Report() {
    sA = BRep_Tool::Surface(oA);
    sB = BRep_Tool::Surface(oB);
    int status = 0;
    const int ours = Ours(&status);
    const int occt = Occt(true);
    printf("%s: status %d, method %d; curves zento %d, occt %d; largest deviation zento %.2e "
           "(tolerance reported %.2e, parameter curve gap %.2e, %d parameter curve spans), "
           "occt %.2e\n",
           name, status, ag_xff_last_method, ours, occt, dev_ours, tol_ours, pgap_ours, spans_ours,
           dev_occt);
    fflush(stdout);
  }
  void Sample(AG_CURVE *c) {
    double d[2];
    if (!c || ag_crv_domain(c, d) != 0) return;
    for (int k = 0; k <= 200; k++) {
      double P[3];
      ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 200.0, c, P);
      const gp_Pnt p(P[0], P[1], P[2]);
      dev_ours = fmax(dev_ours, fmax(Dist(sA, p), Dist(sB, p)));
    }
  }
  /* The gap between the image of te's parameter curve on srf and the 3D
   * curve at the same parameter (negated on a reversed edge). */
  void Gap(const AG_TEDGE *te, AG_SURFACE *srf) {
    AG_CURVE *c = ag_te_edge(te);
    double d[2];
    if (!c || !te->pedge || ag_crv_domain(te->pedge, d) != 0) return;
    for (int k = 0; k <= 200; k++) {
      const double t = d[0] + (d[1] - d[0]) * k / 200.0;
      double uv[3], S[3], P[3];
      ag_eval_crv_pt(t, te->pedge, uv);
      ag_eval_srf_pt(uv[0], uv[1], srf, S);
      ag_eval_crv_pt(te->revedge == 1 ? -t : t, c, P);
      pgap_ours = fmax(pgap_ours, ag_v_dist(S, P, 3));
    }
  }
  void Spans(const AG_TEDGE *te) {
    if (!te->pedge) return;
    AG_SPLINE *bs = te->pedge->bs0;
    do {
      for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden; nd = nd->next)
        if (*nd->next->t > *nd->t) spans_ours++;
      bs = bs->next;
    } while (bs != te->pedge->bs0);
  }
  int Ours(int *status = nullptr) {
    AG_XFF_HEADER *h = ag_bld_xffh(A, B, nullptr, nullptr, kTol);
    int st = 0;
    ag_x_face_face(h, &st);
    int n = 0;
    for (AG_TEDL *a = h->nteAdp, *b = h->nteBdp; a; a = a->next == h->nteAdp ? nullptr : a->next,
                b = b->next) {
      n++;
      if (!status) continue;
      AG_TEDGE *te = a->te->edge ? a->te : b->te;
      tol_ours = fmax(tol_ours, te->e_tol);
      Sample(te->edge);
      Gap(a->te, A->srf);
      Gap(b->te, B->srf);
      Spans(a->te);
      Spans(b->te);
    }
    if (status) *status = st;
    ag_db_xffh(&h);
    return n;
  }
  int Occt(bool measure = false) {
    BRepAlgoAPI_Section sec(oA, oB);
    if (!sec.IsDone()) return -1;
    int n = 0;
    for (TopExp_Explorer ex(sec.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) {
      n++;
      if (!measure) continue;
      BRepAdaptor_Curve c(TopoDS::Edge(ex.Current()));
      const double t0 = c.FirstParameter(), t1 = c.LastParameter();
      for (int k = 0; k <= 200; k++) {
        const gp_Pnt p = c.Value(t0 + (t1 - t0) * k / 200.0);
        dev_occt = fmax(dev_occt, fmax(Dist(sA, p), Dist(sB, p)));
      }
    }
    return n;
  }
};

Row &PlaneCylinder() {
  static Row r;
  if (!r.A) {
    ag_init();
    r.name = "plane z = 1 + x/4 across the unit cylinder";
    const double P0[3] = {-2, -2, 0.5}, P1[3] = {2, -2, 1.5}, P2[3] = {-2, 2, 0.5};
    const double A[3] = {0, 0, 0}, B[3] = {0, 0, 2};
    Plane(P0, P1, P2, &r.A, &r.oA);
    Cylinder(A, B, 1.0, &r.B, &r.oB);
    r.Report();
  }
  return r;
}

Row &EqualCylinders() {
  static Row r;
  if (!r.A) {
    ag_init();
    r.name = "equal perpendicular cylinders";
    const double a0[3] = {-2, 0, 0}, a1[3] = {2, 0, 0}, b0[3] = {0, -2, 0}, b1[3] = {0, 2, 0};
    /* Seams away from the branch points (0, 0, +-1). */
    Cylinder(a0, a1, 1.0, &r.A, &r.oA, 30.0);
    Cylinder(b0, b1, 1.0, &r.B, &r.oB, 30.0);
    r.Report();
  }
  return r;
}

Row &TorusPlane() {
  static Row r;
  if (!r.A) {
    ag_init();
    r.name = "torus R 2 r 0.5 cut by z = 0.25";
    const double c[3] = {0, 0, 0}, ax[3] = {0, 0, 1};
    AG_SURFACE *t = nullptr;
    ag_con_torus(c, ax, 1.5, 0.5, &t);
    r.A = ag_face_from_srf(t);
    r.oA = FirstFace(BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2.0, 0.5).Shape());
    const double P0[3] = {-3, -3, 0.25}, P1[3] = {3, -3, 0.25}, P2[3] = {-3, 3, 0.25};
    Plane(P0, P1, P2, &r.B, &r.oB);
    r.Report();
  }
  return r;
}

Row &SphereTiltedPlane() {
  static Row r;
  if (!r.A) {
    ag_init();
    r.name = "unit sphere cut by a plane tilted 30 degrees, 0.3 from its centre";
    const double c[3] = {0, 0, 0};
    int st = 0;
    r.A = ag_face_from_srf(ag_srf_sphere(c, 1.0, &st));
    r.oA = FirstFace(BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 0), 1.0).Shape());
    const double s = 0.5, k = sqrt(0.75);
    const double n[3] = {s, 0, k}, e1[3] = {k, 0, -s};
    double P0[3], P1[3], P2[3];
    for (int i = 0; i < 3; i++) {
      const double e2 = i == 1 ? 1.0 : 0.0;
      P0[i] = 0.3 * n[i] - 2 * e1[i] - 2 * e2;
      P1[i] = 0.3 * n[i] + 2 * e1[i] - 2 * e2;
      P2[i] = 0.3 * n[i] - 2 * e1[i] + 2 * e2;
    }
    Plane(P0, P1, P2, &r.B, &r.oB);
    r.Report();
  }
  return r;
}

Row &BicubicPair() {
  static Row r;
  if (!r.A) {
    ag_init();
    r.name = "crossing bicubic patches";
    /* z = 1 + 5.4 x(1-x) y(1-y), and a tilted sheet with a bump. */
    const double ha[4][4] = {{1, 1, 1, 1}, {1, 1.6, 1.6, 1}, {1, 1.6, 1.6, 1}, {1, 1, 1, 1}};
    double hb[4][4];
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        hb[i][j] = 0.9 + 0.45 * i / 3.0 + 0.15 * j / 3.0 + ((i == 1 || i == 2) && j == 2 ? 0.2 : 0);
    Bezier(ha, &r.A, &r.oA);
    Bezier(hb, &r.B, &r.oB);
    r.Report();
  }
  return r;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  long sum = 0;
  for (auto _ : state) sum += q();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

#define ZT_XFF_ROW(fn, label)                                                    \
  void fn##Ours(benchmark::State &s) {                                            \
    fn();                                                                        \
    Loop(s, [] { return fn().Ours(); });                                         \
  }                                                                              \
  void fn##Occt(benchmark::State &s) {                                           \
    fn();                                                                        \
    Loop(s, [] { return fn().Occt(); });                                         \
  }                                                                              \
  BENCHMARK(fn##Ours)->Name(label "/zento")->Unit(benchmark::kMillisecond);      \
  BENCHMARK(fn##Occt)->Name(label "/occt")->Unit(benchmark::kMillisecond);

ZT_XFF_ROW(PlaneCylinder, "XffPlaneCylinder")
ZT_XFF_ROW(EqualCylinders, "XffEqualCylinders")
ZT_XFF_ROW(TorusPlane, "XffTorusPlane")
ZT_XFF_ROW(SphereTiltedPlane, "XffSphereTiltedPlane")
ZT_XFF_ROW(BicubicPair, "XffBicubicPair")

}  // namespace

ZT_BENCHMARK_MAIN();
