// The fillet of solid edges beside OCCT in the same run: one edge of a
// 10 x 10 x 10 box, all twelve of its edges (r = 1), the foot of a boss
// of radius 2 on a 10 x 10 x 1 plate (r = 0.5), three edges at one box
// corner, the notch (the box less [5, 10]^2 x [0, 10]: its inner concave
// edge, corner case 4, and its two top notch edges, case 3) and the pocket
// (the box less [5, 10]^3: its three concave edges, cases 1 and 4), two
// edges at a box corner (case 7), the notch's three edges (case 2), the
// tangent loop of lines and arcs round a box with rounded vertical edges
// and the front top edge of a box with a bicubic bump for its top, by
// ag_fil_solid_edges at the commands' tolerance (0.01, 3 degrees) and by
// BRepFilletAPI_MakeFillet.  Each side's relative volume error against the
// case's formula is printed as a counter (vol_err).
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_entry.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_mass.h"
#include "bench_util.h"

/* The time inside the face-pair trace (ag_fil_ssx), the face-pair fit
 * around it (ag_fil_entry) and the corner handlers (types 1 to 5 and 7),
 * each counted at its outermost call, through the linker's wraps (the
 * symbols' mangled names; see CMakeLists.txt). */
struct AG_FIL_CTX;
struct AG_XOO_SEG;
struct AG_SSX_WORK;
struct AG_XSS_HEADER;
struct AG_FIL_VTX;
struct AG_FIL_EDGE;
namespace fil_share {
double ssx = 0, entry = 0, corners = 0;
int in_ssx = 0, in_entry = 0, in_corner = 0;
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
/* Runs fn, adding its time to *sum unless a call of the same kind is
 * already running. */
template <class F>
int Timed(double *sum, int *depth, F fn) {
  const double t0 = *depth ? 0 : Now();
  ++*depth;
  const int r = fn();
  if (--*depth == 0) *sum += Now() - t0;
  return r;
}
}  // namespace fil_share

extern "C" {
int __real__Z10ag_fil_ssxP10AG_FIL_CTXPP10AG_XOO_SEGP11AG_SSX_WORKP13AG_XSS_HEADERPi(
    AG_FIL_CTX *, AG_XOO_SEG **, AG_SSX_WORK *, AG_XSS_HEADER *, int *);
int __wrap__Z10ag_fil_ssxP10AG_FIL_CTXPP10AG_XOO_SEGP11AG_SSX_WORKP13AG_XSS_HEADERPi(
    AG_FIL_CTX *c, AG_XOO_SEG **r, AG_SSX_WORK *w, AG_XSS_HEADER *h, int *st) {
  return fil_share::Timed(&fil_share::ssx, &fil_share::in_ssx, [&] {
    return __real__Z10ag_fil_ssxP10AG_FIL_CTXPP10AG_XOO_SEGP11AG_SSX_WORKP13AG_XSS_HEADERPi(c, r, w, h, st);
  });
}
int __real__Z12ag_fil_entryP10AG_FIL_CTXidPi(AG_FIL_CTX *, int, double, int *);
int __wrap__Z12ag_fil_entryP10AG_FIL_CTXidPi(AG_FIL_CTX *c, int flip, double a, int *st) {
  return fil_share::Timed(&fil_share::entry, &fil_share::in_entry,
                          [&] { return __real__Z12ag_fil_entryP10AG_FIL_CTXidPi(c, flip, a, st); });
}
/* The handlers without a sine (types 1 and 3) and with one. */
#define ZT_FIL_WRAP3(mangled)                                                                   \
  int __real_##mangled(AG_SHELL *, double, AG_FIL_VTX *, AG_FIL_EDGE *, AG_FIL_VTX *, int *);   \
  int __wrap_##mangled(AG_SHELL *sh, double tol, AG_FIL_VTX *v, AG_FIL_EDGE *e, AG_FIL_VTX *vs, \
                       int *st) {                                                               \
    return fil_share::Timed(&fil_share::corners, &fil_share::in_corner,                         \
                            [&] { return __real_##mangled(sh, tol, v, e, vs, st); });           \
  }
#define ZT_FIL_WRAP4(mangled)                                                                  \
  int __real_##mangled(AG_SHELL *, double, double, AG_FIL_VTX *, AG_FIL_EDGE *, AG_FIL_VTX *,  \
                       int *);                                                                 \
  int __wrap_##mangled(AG_SHELL *sh, double tol, double sine, AG_FIL_VTX *v, AG_FIL_EDGE *e,   \
                       AG_FIL_VTX *vs, int *st) {                                              \
    return fil_share::Timed(&fil_share::corners, &fil_share::in_corner,                        \
                            [&] { return __real_##mangled(sh, tol, sine, v, e, vs, st); });    \
  }
ZT_FIL_WRAP3(_Z16ag_xoo_seg_case1P8AG_SHELLdP10AG_FIL_VTXP11AG_FIL_EDGES2_Pi)
ZT_FIL_WRAP3(_Z16ag_xoo_seg_case3P8AG_SHELLdP10AG_FIL_VTXP11AG_FIL_EDGES2_Pi)
ZT_FIL_WRAP4(_Z16ag_xoo_seg_case2P8AG_SHELLddP10AG_FIL_VTXP11AG_FIL_EDGES2_Pi)
ZT_FIL_WRAP4(_Z16ag_xoo_seg_case4P8AG_SHELLddP10AG_FIL_VTXP11AG_FIL_EDGES2_Pi)
ZT_FIL_WRAP4(_Z16ag_xoo_seg_case5P8AG_SHELLddP10AG_FIL_VTXP11AG_FIL_EDGES2_Pi)
ZT_FIL_WRAP4(_Z15ag_xoo_seg_caseP8AG_SHELLddP10AG_FIL_VTXP11AG_FIL_EDGES2_Pi)
}

namespace {

const double kTol = 0.01;
const double kSine = 0.05233595624294383;  // sin(3 degrees)
const double kR = 2.0, kV0 = 100.0 + 12.0 * M_PI;

typedef std::array<std::array<double, 3>, 2> Edge3;

/* The cases: 0 one box edge (r = 1), 1 the twelve box edges (r = 1), 2
 * the boss foot (r = 0.5), 3 three edges at a box corner, 4 the notch's
 * inner edge, 5 the notch's two top notch edges, 6 the pocket's three
 * concave edges, 7 two edges at a box corner (the third sharp), 8 the
 * notch's three notch edges (all r = 1). */
enum {
  kOneEdge, kTwelve, kBossFoot, kCorner, kNotchInner, kNotchTop, kPocket, kTwoAtCorner, kNotchThree,
  kTangentLoop, kBump
};
/* The height of the bump box's four inner control points over its top. */
const double kBumpH = 3.0;
/* The rounding of the tangent loop's box: its four vertical edges. */
const double kRho = 2.0;
double Radius(int c) { return c == kBossFoot || c == kTangentLoop ? 0.5 : 1.0; }
/* The case's volume; 0 where it has no closed form (the notch's case-3
 * patch), the error then measured against OCCT's. */
double Volume(int c) {
  const double r = Radius(c), q = 1.0 - M_PI / 4.0;
  switch (c) {
    case kOneEdge: return 1000.0 - 10.0 * r * r * q;
    case kTwelve: {
      const double a = 10.0 - 2.0 * r;
      return a * a * a + 6 * r * a * a + 3 * M_PI * r * r * a + 4 * M_PI * r * r * r / 3;
    }
    case kBossFoot:
      return kV0 + 2 * M_PI * r * r * (kR * (1 - M_PI / 4) + r * (5.0 / 6 - M_PI / 4));
    case kCorner: return 1000.0 - r * r * r * (1.0 - M_PI / 6.0) - r * r * q * (30.0 - 3.0 * r);
    case kNotchInner: return 750.0 + 10.0 * r * r * q;
    case kPocket: return 875.0 + q * r * r * (15.0 - 3.0 * r) + (1.0 - M_PI / 6.0) * r * r * r;
    case kTwoAtCorner: return 1000.0 - 20.0 * r * r * q + r * r * r * (5.0 / 3.0 - M_PI / 2.0);
    case kTangentLoop:
      // The rounded box, less a quarter cylinder along the 24 of straight
      // loop and the convex rim of a cylinder of radius rho round the arcs.
      return 1000.0 - 40.0 * kRho * kRho * q - 24.0 * r * r * q -
             2.0 * M_PI * r * r * (q * kRho - (5.0 / 6.0 - M_PI / 4.0) * r);
    default: return 0;
  }
}

double OcctVolume(int c);

/* A kernel tedge by where its edge runs: along a..b, or (circle) the
 * circle of radius 2 about (5, 5) at height z. */
bool Along(AG_TEDGE *te, const double *a, const double *b) {
  AG_CURVE *c = te->edge;
  if (!c) return false;
  double P0[3], P1[3];
  ag_crv_end_pt(c, 0, P0);
  ag_crv_end_pt(c, 1, P1);
  return (ag_v_dist(P0, a, 3) < 1e-9 && ag_v_dist(P1, b, 3) < 1e-9) ||
         (ag_v_dist(P1, a, 3) < 1e-9 && ag_v_dist(P0, b, 3) < 1e-9);
}
bool OnFoot(AG_TEDGE *te) {
  double d[2], P[3];
  if (!te->edge || ag_domain(te->edge, d) != 0 ||
      ag_eval_pt_crv(0.5 * (d[0] + d[1]), te->edge, P) < 0)
    return false;
  return std::fabs(P[2] - 1.0) < 1e-6 && std::fabs(std::hypot(P[0] - 5, P[1] - 5) - kR) < 1e-6;
}

template <class F>
void EachTe(AG_SHELL *sh, F fn) {
  AG_FACE *f = sh->f;
  do {
    AG_BOUNDARY *b = f->ob;
    do {
      AG_TEDGE *te = b->te0;
      do {
        fn(te);
        te = te->next;
      } while (te != b->te0);
      b = b->next;
    } while (b != f->ob);
    f = f->next;
  } while (f != sh->f);
}

/* The straight edges of a case, by their ends. */
std::vector<Edge3> StraightEdges(int c) {
  std::vector<Edge3> e;
  switch (c) {
    case kCorner: return {{{{0, 0, 0}, {10, 0, 0}}}, {{{0, 0, 0}, {0, 10, 0}}}, {{{0, 0, 0}, {0, 0, 10}}}};
    case kNotchInner: return {{{{5, 5, 0}, {5, 5, 10}}}};
    case kNotchTop: return {{{{10, 5, 10}, {5, 5, 10}}}, {{{5, 5, 10}, {5, 10, 10}}}};
    case kPocket: return {{{{5, 5, 5}, {10, 5, 5}}}, {{{5, 5, 5}, {5, 10, 5}}}, {{{5, 5, 5}, {5, 5, 10}}}};
    case kTwoAtCorner: return {{{{0, 0, 0}, {10, 0, 0}}}, {{{0, 0, 0}, {0, 10, 0}}}};
    case kNotchThree:
      return {{{{10, 5, 10}, {5, 5, 10}}}, {{{5, 5, 10}, {5, 10, 10}}}, {{{5, 5, 0}, {5, 5, 10}}}};
    case kTangentLoop: return {{{{2, 0, 10}, {8, 0, 10}}}};
    case kBump: return {{{{0, 0, 10}, {10, 0, 10}}}};
    default: break;
  }
  for (int a = 0; a < 3; a++)
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        std::array<double, 3> p = {0, 0, 0};
        p[(a + 1) % 3] = 10.0 * i;
        p[(a + 2) % 3] = 10.0 * j;
        std::array<double, 3> q = p;
        q[a] = 10.0;
        e.push_back({p, q});
      }
  if (c == kOneEdge) e.resize(1);
  return e;
}

/* The kernel's box [x0, x1] x [y0, y1] x [z0, z1]. */
AG_SHELL *KernelBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  AG_SHELL *b = nullptr;
  const double corner[3] = {x0, y0, z0}, E[3] = {x1 - x0, y1 - y0, z1 - z0};
  ag_con_box_xyz(corner, E, &b);
  return b;
}

/* The box less [5, 11]^2 x [z0, 11]: the notch (z0 = -1) or the pocket
 * (z0 = 5). */
AG_SHELL *KernelCut(double z0) {
  AG_OB *a = KernelBox(0, 0, 0, 10, 10, 10), *b = KernelBox(5, 5, z0, 11, 11, 11), *u = nullptr;
  ag_bool_difference(a, b, &u);
  ag_ob_delete(&a);
  ag_ob_delete(&b);
  return static_cast<AG_SHELL *>(u);
}

struct KernelCase {
  AG_SHELL *solid = nullptr;
  std::vector<AG_TEDGE *> sel;
  std::vector<double> radii;
  explicit KernelCase(int c) {
    ag_init();
    if (c == kBossFoot) {
      AG_OB *plate = nullptr, *boss = nullptr, *u = nullptr;
      AG_SHELL *p = nullptr;
      const double corner[3] = {0, 0, 0}, E[3] = {10, 10, 1};
      ag_con_box_xyz(corner, E, &p);
      plate = p;
      const double B[3] = {5, 5, 0.5}, T[3] = {5, 5, 4};
      ag_con_cylinder(B, T, kR, 1, &boss);
      ag_bool_union(plate, boss, &u);
      ag_ob_delete(&plate);
      ag_ob_delete(&boss);
      solid = static_cast<AG_SHELL *>(u);
      EachTe(solid, [&](AG_TEDGE *te) {
        if (sel.empty() && OnFoot(te)) sel.push_back(te);
      });
    } else if (c == kBump) {
      // The box whose top is raised to a bicubic (its rim kept, so the
      // sides stay planar and the top edges straight) with the four inner
      // control points lifted by kBumpH.
      solid = KernelBox(0, 0, 0, 10, 10, 10);
      AG_FACE *f = solid->f;
      do {
        double P[3], N[3];
        AG_SURFACE *S = f->srf;
        ag_eval2_pt_nrm(0.5 * (*S->node0->u + *S->noden->u), 0.5 * (*S->node0->v + *S->noden->v), S,
                        1, P, N);
        if (std::fabs(P[2] - 10.0) < 1e-9) {
          AG_SURFACE *T = S;
          while (T && (T->mu < 3 || T->mv < 3)) {
            AG_SURFACE *r = T->mu < 3 ? ag_srf_raise_deg_u(T) : ag_srf_raise_deg_v(T);
            if (T != S) {
              AG_OB *o = T;
              ag_ob_delete(&o);
            }
            T = r;
          }
          AG_SNODE *row = T->node0;
          while (row->uprev) row = row->uprev;
          while (row->vprev) row = row->vprev;
          for (; row; row = row->vnext)
            for (AG_SNODE *n = row; n; n = n->unext)
              if (n->Pw && n->Pw[0] > 1e-9 && n->Pw[0] < 10 - 1e-9 && n->Pw[1] > 1e-9 &&
                  n->Pw[1] < 10 - 1e-9)
                n->Pw[2] += kBumpH;
          ag_srf_box(T);
          f->srf = T;
          AG_OB *o = S;
          ag_ob_delete(&o);
          ag_face_box_from_srf(f);
        }
        f = f->next;
      } while (f != solid->f);
      for (auto &e : StraightEdges(c)) {
        AG_TEDGE *found = nullptr;
        EachTe(solid, [&](AG_TEDGE *te) {
          if (!found && Along(te, e[0].data(), e[1].data())) found = te;
        });
        sel.push_back(found);
      }
    } else if (c == kTangentLoop) {
      // The box with its vertical edges rounded (not timed): the top loop
      // of four lines and four arcs, one line picked.
      AG_SHELL *box = KernelBox(0, 0, 0, 10, 10, 10);
      std::vector<AG_TEDGE *> vert;
      EachTe(box, [&](AG_TEDGE *te) {
        double P0[3], P1[3];
        if (!te->edge) return;
        ag_crv_end_pt(te->edge, 0, P0);
        ag_crv_end_pt(te->edge, 1, P1);
        if (std::fabs(P0[0] - P1[0]) < 1e-9 && std::fabs(P0[1] - P1[1]) < 1e-9) vert.push_back(te);
      });
      std::vector<double> rho(vert.size(), kRho);
      int status = 0;
      ag_fil_solid_edges(box, 0, (int)vert.size(), vert.data(), rho.data(), kTol, kSine, &solid,
                         &status);
      AG_OB *b = box;
      ag_ob_delete(&b);
      for (auto &e : StraightEdges(c)) {
        AG_TEDGE *found = nullptr;
        EachTe(solid, [&](AG_TEDGE *te) {
          if (!found && Along(te, e[0].data(), e[1].data())) found = te;
        });
        sel.push_back(found);
      }
    } else {
      solid = c == kNotchInner || c == kNotchTop || c == kNotchThree ? KernelCut(-1)
              : c == kPocket                     ? KernelCut(5)
                                                 : KernelBox(0, 0, 0, 10, 10, 10);
      for (auto &e : StraightEdges(c)) {
        AG_TEDGE *found = nullptr;
        EachTe(solid, [&](AG_TEDGE *te) {
          if (!found && Along(te, e[0].data(), e[1].data())) found = te;
        });
        sel.push_back(found);
      }
    }
    radii.assign(sel.size(), Radius(c));
  }
};

double KernelVolume(AG_SHELL *sh) {
  AG_OB *copy = ag_ob_copy(sh);
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, static_cast<AG_SHELL *>(copy));
  double c[3], v = 0, ce = 0, ve = 0;
  ag_volume_centroid(part, 1e-9, c, &v, &ce, &ve);
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}

void Ours(benchmark::State &state) {
  const int c = (int)state.range(0);
  KernelCase k(c);
  AG_SHELL *result = nullptr;
  int code = 0;
  fil_share::ssx = fil_share::entry = fil_share::corners = 0;
  const double start = fil_share::Now();
  double paused = 0;
  for (auto _ : state) {
    int status = 0;
    code = ag_fil_solid_edges(k.solid, 0, (int)k.sel.size(), k.sel.data(), k.radii.data(), kTol,
                              kSine, &result, &status);
    state.PauseTiming();
    const double p0 = fil_share::Now();
    AG_OB *r = result;
    ag_ob_delete(&r);
    result = nullptr;
    paused += fil_share::Now() - p0;
    state.ResumeTiming();
    if (code != 0) {
      state.SkipWithError("the fillet failed");
      break;
    }
  }
  // The shares of the fillet's time (inclusive: the fit holds the trace,
  // the handlers hold the face-pair fillets of their end steps).
  const double total = fil_share::Now() - start - paused;
  if (total > 0) {
    state.counters["ssx%"] = 100.0 * fil_share::ssx / total;
    state.counters["entry%"] = 100.0 * fil_share::entry / total;
    state.counters["corners%"] = 100.0 * fil_share::corners / total;
  }
  // One more for the volume.
  int status = 0;
  if (code == 0 &&
      ag_fil_solid_edges(k.solid, 0, (int)k.sel.size(), k.sel.data(), k.radii.data(), kTol,
                         kSine, &result, &status) == 0 && result) {
    const double V = Volume(c) > 0 ? Volume(c) : OcctVolume(c);
    state.counters["vol_err"] = std::fabs(KernelVolume(result) - V) / V;
    AG_OB *r = result;
    ag_ob_delete(&r);
  }
  state.SetItemsProcessed(state.iterations());
  AG_OB *s = k.solid;
  ag_ob_delete(&s);
}

/* The bump box in OCCT: the same bicubic top sewn to the five planar
 * faces into a solid. */
TopoDS_Shape OcctBumpBox() {
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
      poles(i + 1, j + 1) = gp_Pnt(10.0 * i / 3.0, 10.0 * j / 3.0, 10.0 + (inner ? kBumpH : 0.0));
    }
  Handle(Geom_BezierSurface) bump = new Geom_BezierSurface(poles);
  BRepBuilderAPI_Sewing sew(1e-6);
  sew.Add(BRepBuilderAPI_MakeFace(bump, 1e-9).Face());
  const gp_Pnt c[8] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                       {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
  const int quads[5][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto &q : quads) {
    BRepBuilderAPI_MakePolygon poly(c[q[0]], c[q[1]], c[q[2]], c[q[3]], Standard_True);
    sew.Add(BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True).Face());
  }
  sew.Perform();
  TopoDS_Shape body = BRepBuilderAPI_MakeSolid(TopoDS::Shell(sew.SewedShape())).Solid();
  GProp_GProps g;
  BRepGProp::VolumeProperties(body, g);
  if (g.Mass() < 0) body.Reverse();
  return body;
}

TopoDS_Shape OcctSolid(int c) {
  if (c == kBump) return OcctBumpBox();
  if (c == kTangentLoop) {
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    BRepFilletAPI_MakeFillet mk(box);
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(box, TopAbs_EDGE, all);
    for (int i = 1; i <= all.Extent(); i++) {
      const TopoDS_Edge &E = TopoDS::Edge(all(i));
      const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(E)), b = BRep_Tool::Pnt(TopExp::LastVertex(E));
      if (std::fabs(a.X() - b.X()) < 1e-9 && std::fabs(a.Y() - b.Y()) < 1e-9) mk.Add(kRho, E);
    }
    mk.Build();
    return mk.Shape();
  }
  if (c == kNotchInner || c == kNotchTop || c == kNotchThree || c == kPocket)
    return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(10, 10, 10).Shape(),
                           BRepPrimAPI_MakeBox(gp_Pnt(5, 5, c == kPocket ? 5 : -1), gp_Pnt(11, 11, 11))
                               .Shape())
        .Shape();
  if (c != kBossFoot) return BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(10, 10, 1).Shape();
  TopoDS_Shape boss =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, 0.5), gp_Dir(0, 0, 1)), kR, 3.5).Shape();
  return BRepAlgoAPI_Fuse(plate, boss).Shape();
}

std::vector<TopoDS_Edge> OcctEdges(const TopoDS_Shape &s, int c) {
  std::vector<TopoDS_Edge> out;
  // Each edge once (an explorer meets it once per face).
  TopTools_IndexedMapOfShape all;
  TopExp::MapShapes(s, TopAbs_EDGE, all);
  for (int i = 1; i <= all.Extent(); i++) {
    const TopoDS_Edge &E = TopoDS::Edge(all(i));
    double a, b;
    Handle(Geom_Curve) crv = BRep_Tool::Curve(E, a, b);
    if (crv.IsNull()) continue;
    if (c == kBossFoot) {
      const gp_Pnt m = crv->Value(0.5 * (a + b));
      if (std::fabs(m.Z() - 1.0) < 1e-6 && std::fabs(std::hypot(m.X() - 5, m.Y() - 5) - kR) < 1e-6)
        out.push_back(E);
      continue;
    }
    const gp_Pnt p = crv->Value(a), q = crv->Value(b);
    for (auto &e : StraightEdges(c)) {
      const gp_Pnt P(e[0][0], e[0][1], e[0][2]), Q(e[1][0], e[1][1], e[1][2]);
      if ((p.Distance(P) < 1e-9 && q.Distance(Q) < 1e-9) ||
          (p.Distance(Q) < 1e-9 && q.Distance(P) < 1e-9)) {
        out.push_back(E);
        break;
      }
    }
  }
  return out;
}

/* OCCT's volume of the case's fillet; 0 when it fails. */
double OcctVolume(int c) {
  const TopoDS_Shape solid = OcctSolid(c);
  BRepFilletAPI_MakeFillet mk(solid);
  for (const TopoDS_Edge &E : OcctEdges(solid, c)) mk.Add(Radius(c), E);
  mk.Build();
  if (!mk.IsDone()) return 0;
  GProp_GProps g;
  BRepGProp::VolumeProperties(mk.Shape(), g);
  return g.Mass();
}

void Occt(benchmark::State &state) {
  const int c = (int)state.range(0);
  const TopoDS_Shape solid = OcctSolid(c);
  const std::vector<TopoDS_Edge> edges = OcctEdges(solid, c);
  TopoDS_Shape result;
  for (auto _ : state) {
    BRepFilletAPI_MakeFillet mk(solid);
    for (const TopoDS_Edge &E : edges) mk.Add(Radius(c), E);
    mk.Build();
    if (!mk.IsDone()) {
      state.SkipWithError("OCCT's fillet failed");
      break;
    }
    result = mk.Shape();
  }
  if (!result.IsNull()) {
    GProp_GProps g;
    BRepGProp::VolumeProperties(result, g);
    if (Volume(c) > 0) state.counters["vol_err"] = std::fabs(g.Mass() - Volume(c)) / Volume(c);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Ours)->Name("FilOneBoxEdge/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilOneBoxEdge/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilTwelveBoxEdges/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilTwelveBoxEdges/occt")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilBossFoot/zento")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilBossFoot/occt")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilThreeAtCorner/zento")->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilThreeAtCorner/occt")->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilNotchInner/zento")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilNotchInner/occt")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilNotchTop/zento")->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilNotchTop/occt")->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilPocket/zento")->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilPocket/occt")->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilTwoAtCorner/zento")->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilTwoAtCorner/occt")->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilNotchThree/zento")->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilNotchThree/occt")->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilTangentLoop/zento")->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilTangentLoop/occt")->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("FilBumpEdge/zento")->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("FilBumpEdge/occt")->Arg(10)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
