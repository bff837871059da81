// Kernel tessellation speed and quality: closed shells (a sphere, a torus,
// a box, a box with a cylindrical hole) and a 20 x 20-span trimmed bicubic
// face through the application's mesh sequence (crude mesh sampled to the
// deflection, refinement
// to a distance tolerance equal to the deflection with a level limit that
// never stops it, clockwise faces turned, vertices settled), beside OCCT's
// BRepMesh_IncrementalMesh on the same shapes at the same deflection.
// Counters: triangles, the achieved deviation over the asked one measured
// by points spread inside every triangle against the exact shape, and for
// both the edges not shared by exactly two triangles once coincident
// vertices are matched (0: watertight).  Items are shells, so the ratio
// table compares the time per shell.  The rows "zento_eqdev" mesh ours at
// the deflection (found beforehand, untimed) whose achieved deviation is
// the largest not above OCCT's achieved one, so both are compared at equal
// deviation; their counters also give OCCT's triangles and deviation.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <math.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "bench_mesh_case.h"
#include "bench_util.h"

namespace {

const double kDeflection = 1e-3;
const double kR = 2.0, kr = 0.5;

/* Distances to the exact shapes. */
double SphereDist(const double *P) { return fabs(sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) - 1.0); }
double TorusDist(const double *P) { return fabs(hypot(hypot(P[0], P[1]) - kR, P[2]) - kr); }
double BoxDist(const double *P) {
  // Distance to the surface of the unit cube for points inside it.
  double d = 1e300;
  for (int k = 0; k < 3; k++) d = std::min(d, std::min(fabs(P[k]), fabs(1.0 - P[k])));
  return d;
}

/* The box [0, 2] x [0, 2] x [0, 1] with a hole of radius 0.5 about the
 * vertical axis through (1, 1). */
double HoledBoxDist(const double *P) {
  double d = fabs(hypot(P[0] - 1.0, P[1] - 1.0) - 0.5);
  for (int k = 0; k < 3; k++) {
    const double hi = k < 2 ? 2.0 : 1.0;
    d = std::min(d, std::min(fabs(P[k]), fabs(hi - P[k])));
  }
  return d;
}

/* The 20 x 20-span trimmed bicubic: x and y run nearly with u and v, so
 * a point's (x, y) starts the Gauss-Newton foot search. */
const MeshBicubicCase &TheBicubic() {
  static const MeshBicubicCase b;
  return b;
}
double BicubicDist(const double *P) { return TheBicubic().Distance(P, P[0], P[1]); }

/* The worst distance of points spread inside the triangle. */
double TriangleDeviation(const double *A, const double *B, const double *C, double (*dist)(const double *)) {
  const int n = 8;
  double worst = 0.0;
  for (int i = 0; i <= n; i++)
    for (int j = 0; i + j <= n; j++) {
      const double a = (double)i / n, b = (double)j / n, c = 1.0 - a - b;
      double P[3];
      for (int k = 0; k < 3; k++) P[k] = c * A[k] + a * B[k] + b * C[k];
      worst = std::max(worst, dist(P));
    }
  return worst;
}

AG_SHELL *OneFaceShell(AG_SURFACE *srf) {
  AG_FACE *f = srf ? ag_face_from_srf(srf) : nullptr;
  return f ? ag_bld_sh(nullptr, nullptr, nullptr, 1, f) : nullptr;
}

/* The trimmed edges of a loop, one per piece of the 3-D curve c lying in
 * the plane z = 0 (its (x, y) image as p-curve); null on failure. */
AG_TEDGE *PlanarLoopEdges(AG_CURVE *c) {
  const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, N[3] = {0, 0, 1};
  AG_CURVE *uv = ag_crv_to_plane_uv(c, O, X, Y, N);
  if (!uv) return nullptr;
  AG_TEDGE *first = nullptr;
  AG_SPLINE *b3 = c->bs0, *b2 = uv->bs0;
  for (int i = 0; i < c->nbs && i < uv->nbs; i++, b3 = b3->next, b2 = b2->next) {
    AG_CURVE *e = ag_crv_from_bs(ag_bs_copy(b3, nullptr, nullptr));
    AG_CURVE *p = ag_crv_from_bs(ag_bs_copy(b2, nullptr, nullptr));
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, e, 0, 0, -1, 0, p, 0, nullptr);
    if (!first) first = te;
  }
  ag_db_crv(&uv);
  return first;
}

/* The box with a cylindrical hole: the square [0, 2]^2 at z = 0 with the
 * circle of radius 0.5 about (1, 1) as a hole, swept up by 1. */
AG_SHELL *HoledBox() {
  // The square as four line pieces (a one-piece polyline through the
  // corners sends the loop's monotone pass into endless refinement).
  const double sq[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  AG_CURVE *outer = ag_line_crv(sq[0], sq[1], 3);
  for (int k = 1; outer && k < 4; k++) ag_crv_add_bs(outer, ag_bld_line_bs(sq[k], sq[k + 1], 3));
  const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, N[3] = {0, 0, 1};
  AG_FACE *f = outer ? ag_face_planar(&outer, O, N, X, Y) : nullptr;
  if (!f) return nullptr;
  // The hole runs clockwise about +z.
  const double c[3] = {1, 1, 0};
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(c, 0.5, N, 3, &status);
  AG_TEDGE *te = circle ? PlanarLoopEdges(circle) : nullptr;
  ag_db_crv(&circle);
  AG_BOUNDARY *hole = te ? ag_bld_bnd(nullptr, f->ob, f, 0, te) : nullptr;
  if (!hole) {
    ag_ob_delete_as(&f);
    return nullptr;
  }
  ag_bnd_set_box(hole);
  const double D[3] = {0, 0, 1};
  return ag_face_extrude_sh(&f, D);
}

/* The trimmed bicubic as a one-face shell (open): the surface's whole
 * domain with the hole a loop of 256 straight trimmed edges, clockwise in
 * (u, v), whose 3-D lines join the surface points of the p-curve lines'
 * ends. */
AG_SHELL *TrimmedBicubic() {
  const MeshBicubicCase &b = TheBicubic();
  AG_SURFACE *srf = nullptr;
  if (AF_ConvertNurbSrfToAG_SURFACE(&b.s, &srf) || !srf) return nullptr;
  AG_FACE *face = ag_face_from_srf(srf);
  if (!face) return nullptr;
  const int n = 256;
  AG_TEDGE *first = nullptr;
  double uv0[2] = {0, 0}, P0[3] = {0, 0, 0};
  for (int k = 0; k < n; k++) {
    double uv[2][2], P[2][3], Su[3], Sv[3];
    for (int e = 0; e < 2; e++) {
      const double a = -2 * M_PI * ((k + e) % n) / n;
      uv[e][0] = b.kHoleU + b.kHoleR * cos(a);
      uv[e][1] = b.kHoleV + b.kHoleR * sin(a);
      b.Eval(uv[e][0], uv[e][1], P[e], Su, Sv);
    }
    if (k == 0) memcpy(uv0, uv[0], sizeof uv0), memcpy(P0, P[0], sizeof P0);
    if (k == n - 1) memcpy(uv[1], uv0, sizeof uv0), memcpy(P[1], P0, sizeof P0);
    AG_CURVE *edge = ag_line_crv_t(0.0, 1.0, P[0], P[1], 3);
    AG_CURVE *pedge = ag_line_crv_t(0.0, 1.0, uv[0], uv[1], 2);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!te) return nullptr;
    if (!first) first = te;
  }
  AG_BOUNDARY *hole = ag_bld_bnd(nullptr, face->ob, face, 1, first);
  if (!hole) return nullptr;
  ag_bnd_set_box(hole);
  return ag_bld_sh(nullptr, nullptr, nullptr, 0, face);
}

AG_SHELL *OurShell(int which) {
  static const bool started = (ag_init(), true);
  (void)started;
  const double C[3] = {0, 0, 0}, A[3] = {0, 0, 1};
  int status = 0;
  if (which == 3) return HoledBox();
  if (which == 4) return TrimmedBicubic();
  if (which == 0) return OneFaceShell(ag_srf_sphere(C, 1.0, &status));
  if (which == 1) return OneFaceShell(ag_srf_torus(C, A, kR, kr, &status));
  // The unit box: the unit square at z = 0 (a line swept along x) swept
  // up by 1.
  const double P0[3] = {0, 0, 0}, P1[3] = {0, 1, 0}, X[3] = {1, 0, 0};
  AG_SPLINE *line = ag_bld_line_bs(P0, P1, 3);
  AG_SURFACE *s = line ? ag_srf_rul_ln(line, X, 1.0, 0, 1) : nullptr;
  ag_ob_delete_as(&line);
  AG_FACE *f = s ? ag_face_from_srf(s) : nullptr;
  const double D[3] = {0, 0, 1};
  return f ? ag_face_extrude_sh(&f, D) : nullptr;
}

TopoDS_Shape OcctShape(int which) {
  if (which == 0) return BRepPrimAPI_MakeSphere(1.0).Shape();
  if (which == 1) return BRepPrimAPI_MakeTorus(kR, kr).Shape();
  if (which == 2) return BRepPrimAPI_MakeBox(1.0, 1.0, 1.0).Shape();
  if (which == 4) {
    // The same bicubic: uniform knots, ends of multiplicity 4.
    const MeshBicubicCase &b = TheBicubic();
    const int np = MeshBicubicCase::kPoles, ns = MeshBicubicCase::kSpans;
    TColgp_Array2OfPnt poles(1, np, 1, np);
    for (int i = 0; i < np; i++)
      for (int j = 0; j < np; j++) {
        const double *c = &b.cv[((size_t)i * np + j) * 3];
        poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
      }
    TColStd_Array1OfReal knots(1, ns + 1);
    TColStd_Array1OfInteger mults(1, ns + 1);
    for (int i = 0; i <= ns; i++) {
      knots.SetValue(i + 1, (double)i / ns);
      mults.SetValue(i + 1, i == 0 || i == ns ? 4 : 1);
    }
    Handle(Geom_BSplineSurface) g = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    return OcctHoledFace(g);
  }
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(2.0, 2.0, 1.0).Shape();
  const TopoDS_Shape cyl = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1, 1, 0), gp_Dir(0, 0, 1)), 0.5, 1.0).Shape();
  return BRepAlgoAPI_Cut(box, cyl).Shape();
}

double (*const kDist[5])(const double *) = {SphereDist, TorusDist, BoxDist, HoledBoxDist,
                                             BicubicDist};

AG_MESH *MeshOurs(AG_SHELL *sh, double deflection = kDeflection) {
  AG_MESH *m = nullptr;
  const AG_TESS_TOL tol = {deflection, 0.0};
  ag_tess_crude_tol(sh, &tol, &m);
  if (!m) return nullptr;
  ag_refine_mesh(m, deflection, 0, 0, 64, 0);
  for (AG_MESHFACE *f = m->face0; f; f = f->next) {
    const int c = ag_mface_uv_reversed(f);
    if (c == 1 || c == 3) ag_mface_flip(f);
    if (f->next == m->face0) break;
  }
  if (m->face0) ag_mesh_fix_singular_vtx(m);
  ag_mesh_set_labels(m, "v");
  return m;
}

/* Edges of the mesh with other than two triangles once vertices within
 * 1e-9 of each other are matched. */
int OpenEdges(const AG_MESH *m) {
  std::map<std::array<long long, 3>, int> ids;
  std::map<const AG_MESHVERTEX *, int> id;
  for (AG_MESHVERTEX *v = m->vertex0; v; v = v->next) {
    std::array<long long, 3> key;
    for (int k = 0; k < 3; k++) key[k] = llround(v->coordinates[k] * 1e8);
    auto it = ids.emplace(key, (int)ids.size()).first;
    id[v] = it->second;
    if (v->next == m->vertex0) break;
  }
  std::map<std::pair<int, int>, int> uses;
  for (AG_MESHFACE *f = m->face0; f; f = f->next) {
    AG_MESHVERTEX *c[3];
    if (ag_mface_verts(f, &c[0], &c[1], &c[2]) == 0)
      for (int k = 0; k < 3; k++) {
        const int a = id[c[k]], b = id[c[(k + 1) % 3]];
        uses[{std::min(a, b), std::max(a, b)}]++;
      }
    if (f->next == m->face0) break;
  }
  int open = 0;
  for (auto &u : uses) open += u.second != 2;
  return open;
}

/* The same count for triangles given by their corners. */
int OpenEdgesOfTriangles(const std::vector<std::array<double, 9>> &tris) {
  std::map<std::array<long long, 3>, int> ids;
  std::map<std::pair<int, int>, int> uses;
  for (const auto &t : tris) {
    int id[3];
    for (int c = 0; c < 3; c++) {
      std::array<long long, 3> key;
      for (int k = 0; k < 3; k++) key[k] = llround(t[3 * c + k] * 1e8);
      id[c] = ids.emplace(key, (int)ids.size()).first->second;
    }
    for (int c = 0; c < 3; c++) {
      const int a = id[c], b = id[(c + 1) % 3];
      uses[{std::min(a, b), std::max(a, b)}]++;
    }
  }
  int open = 0;
  for (auto &u : uses) open += u.second != 2;
  return open;
}

/* The worst deviation of our mesh's triangles from the exact shape. */
double OurDeviation(const AG_MESH *m, int which) {
  double deviation = 0.0;
  for (AG_MESHFACE *f = m->face0; f; f = f->next) {
    double A[3], B[3], C[3];
    if (ag_mface_pts(f, A, B, C) == 0)
      deviation = std::max(deviation, TriangleDeviation(A, B, C, kDist[which]));
    if (f->next == m->face0) break;
  }
  return deviation;
}

/* OCCT's mesh of the shape at the deflection: its triangle count, and,
 * when asked, its worst deviation and open edges. */
int OcctMesh(TopoDS_Shape &shape, int which, double *deviation, int *open) {
  BRepTools::Clean(shape);
  BRepMesh_IncrementalMesh mesher(shape, kDeflection, Standard_False, 0.5, Standard_False);
  int count = 0;
  std::vector<std::array<double, 9>> tris;
  if (deviation) *deviation = 0.0;
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    TopLoc_Location loc;
    Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc);
    if (tri.IsNull()) continue;
    count += tri->NbTriangles();
    if (!deviation) continue;
    for (int t = 1; t <= tri->NbTriangles(); t++) {
      int n[3];
      tri->Triangle(t).Get(n[0], n[1], n[2]);
      double P[3][3];
      for (int k = 0; k < 3; k++) {
        const gp_Pnt x = tri->Node(n[k]).Transformed(loc.Transformation());
        P[k][0] = x.X(), P[k][1] = x.Y(), P[k][2] = x.Z();
      }
      *deviation = std::max(*deviation, TriangleDeviation(P[0], P[1], P[2], kDist[which]));
      tris.push_back({P[0][0], P[0][1], P[0][2], P[1][0], P[1][1], P[1][2], P[2][0], P[2][1], P[2][2]});
    }
  }
  if (open) *open = which == 4 ? 0 : OpenEdgesOfTriangles(tris);
  return count;
}

/* The largest deflection (within a factor 1.02, at most 64 kDeflection)
 * whose mesh deviates no more than the target, or kDeflection when none is
 * found. */
double DeflectionForDeviation(AG_SHELL *sh, int which, double target) {
  double lo = 0.0, hi = 0.0, d = kDeflection;
  for (int step = 0; step < 40 && d <= 64.0 * kDeflection; step++) {
    AG_MESH *m = MeshOurs(sh, d);
    const double dev = m ? OurDeviation(m, which) : HUGE_VAL;
    ag_ob_delete_as(&m);
    // Equal deviations (to rounding) count as equal.
    if (dev <= target * (1.0 + 1e-9))
      lo = d;
    else
      hi = d;
    if (lo > 0.0 && hi > 0.0 && hi < 1.02 * lo) break;
    d = hi == 0.0 ? 2.0 * d : lo == 0.0 ? 0.5 * d : 0.5 * (lo + hi);
  }
  return lo > 0.0 ? lo : kDeflection;
}

void Ours(benchmark::State &state) {
  const int which = (int)state.range(0);
  const bool eqdev = state.range(1) != 0;
  AG_SHELL *sh = OurShell(which);
  if (!sh) {
    state.SkipWithError("no shell");
    return;
  }
  double deflection = kDeflection, occt_dev = 0.0;
  int occt_count = 0;
  if (eqdev) {
    TopoDS_Shape shape = OcctShape(which);
    occt_count = OcctMesh(shape, which, &occt_dev, nullptr);
    deflection = DeflectionForDeviation(sh, which, occt_dev);
  }
  double deviation = 0.0;
  int open = -1, count = 0;
  for (auto _ : state) {
    AG_MESH *m = MeshOurs(sh, deflection);
    if (!m) {
      state.SkipWithError("no mesh");
      break;
    }
    count = ag_mesh_ring_count(m, 2);
    state.PauseTiming();
    if (open < 0) {
      open = which == 4 ? 0 : OpenEdges(m);  // the trimmed face is no closed shell
      deviation = OurDeviation(m, which);
    }
    ag_ob_delete_as(&m);
    state.ResumeTiming();
  }
  ag_ob_delete_as(&sh);
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles"] = count;
  state.counters["deviation"] = deviation / kDeflection;
  state.counters["open_edges"] = open;
  if (eqdev) {
    state.counters["deflection"] = deflection / kDeflection;
    state.counters["occt_triangles"] = occt_count;
    state.counters["occt_deviation"] = occt_dev / kDeflection;
  }
}

void Occt(benchmark::State &state) {
  const int which = (int)state.range(0);
  TopoDS_Shape shape = OcctShape(which);
  double deviation = -1.0;
  int count = 0, open = -1;
  for (auto _ : state) {
    if (deviation < 0.0) {
      // The first run also measures (untimed); it is timed again.
      state.PauseTiming();
      OcctMesh(shape, which, &deviation, &open);
      state.ResumeTiming();
    }
    count = OcctMesh(shape, which, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles"] = count;
  state.counters["deviation"] = deviation / kDeflection;
  state.counters["open_edges"] = open;
}

/* A closed degree-1 curve of n spans through the points (x, y) of the
 * circle of radius 0.4 about (0.5, 0.5), in the given dimension, with
 * (x, y) swapped when asked. */
AG_CURVE *CirclePolygon(int n, int dim, bool swap, int turn) {
  AG_CP_LIST *l = ag_bld_cpl(nullptr, nullptr, 0, dim);
  for (int k = 0; k <= n; k++) {
    const double a = turn * 2.0 * M_PI * (k % n) / n;
    const double x = 0.5 + 0.4 * cos(a), y = 0.5 + 0.4 * sin(a);
    const double P[3] = {swap ? y : x, swap ? x : y, 0.0};
    ag_cpl_add(l, P, dim);
  }
  AG_CURVE *c = ag_crv_polyline(l);
  ag_db_cpl(&l);
  return c;
}

/* The fill of one planar face whose front is a polygon of n vertices
 * ("open": front edges the fill could not close, 0 expected).  A circle
 * is the apex search's hardest front: every vertex on it sees a front
 * edge at the same angle, so no candidate can be ruled out by its angle
 * and only the search's reach (a few times the edge's length) keeps the
 * work per edge bounded. */
void FillFront(benchmark::State &state) {
  static const bool started = (ag_init(), true);
  (void)started;
  const int n = (int)state.range(0);
  // S(u, v) = (v, u, 0): the 3-D loop runs counter-clockwise about +z, its
  // (u, v) image (coordinates swapped) counter-clockwise too when the
  // angle runs backwards.
  const double P0[3] = {0, 0, 0}, P1[3] = {0, 1, 0}, X[3] = {1, 0, 0};
  AG_SPLINE *line = ag_bld_line_bs(P0, P1, 3);
  AG_SURFACE *s = ag_srf_rul_ln(line, X, 1.0, 0, 1);
  ag_ob_delete_as(&line);
  AG_CURVE *edge = CirclePolygon(n, 3, false, -1), *pedge = CirclePolygon(n, 2, true, -1);
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, s, 0, 0,
                              ag_bld_bnd(nullptr, nullptr, nullptr, 0, te));
  long triangles = 0;
  int front = 0, failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AG_MESH *m = ag_face_bnd_mesh(face, 0);
    front = m ? ag_mesh_ring_count(m, 0) : 0;
    state.ResumeTiming();
    failed = ag_face_tess_fill(m, face);
    triangles += ag_mesh_ring_count(m, 2);
    state.PauseTiming();
    ag_ob_delete_as(&m);
    state.ResumeTiming();
  }
  ag_ob_delete_as(&face);
  state.SetItemsProcessed(triangles);
  state.counters["front"] = front;
  state.counters["open"] = failed;
}

/* OCCT's mesh of the same planar polygon face (its triangles are those of
 * the polygon: a plane needs no inner points at any deflection).  Not run
 * on 10^4 vertices: 10^3 already take OCCT over a second. */
void FillFrontOcct(benchmark::State &state) {
  const int n = (int)state.range(0);
  BRepBuilderAPI_MakePolygon poly;
  for (int k = 0; k < n; k++) {
    const double a = 2.0 * M_PI * k / n;
    poly.Add(gp_Pnt(0.5 + 0.4 * cos(a), 0.5 + 0.4 * sin(a), 0.0));
  }
  poly.Close();
  TopoDS_Shape face = BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True).Shape();
  long triangles = 0;
  int count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BRepTools::Clean(face);
    state.ResumeTiming();
    BRepMesh_IncrementalMesh mesher(face, kDeflection, Standard_False, 0.5, Standard_False);
    count = 0;
    for (TopExp_Explorer ex(face, TopAbs_FACE); ex.More(); ex.Next()) {
      TopLoc_Location loc;
      Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc);
      if (!tri.IsNull()) count += tri->NbTriangles();
    }
    triangles += count;
  }
  state.SetItemsProcessed(triangles);
  state.counters["triangles"] = count;
}

}  // namespace

BENCHMARK(FillFront)->Name("fill_front_100/zento")->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(FillFrontOcct)->Name("fill_front_100/occt")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(FillFront)->Name("fill_front_1000/zento")->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(FillFrontOcct)->Name("fill_front_1000/occt")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillFront)->Name("fill_front_10000/zento")->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(Ours)->Name("tess_sphere/zento")->Args({0, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_sphere_eqdev/zento")->Args({0, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_sphere/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_sphere_eqdev/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_torus/zento")->Args({1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_torus_eqdev/zento")->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_torus/occt")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_torus_eqdev/occt")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_box/zento")->Args({2, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_box_eqdev/zento")->Args({2, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_box/occt")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_box_eqdev/occt")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_holed_box/zento")->Args({3, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_holed_box_eqdev/zento")->Args({3, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_holed_box/occt")->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_holed_box_eqdev/occt")->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_trimmed_bicubic/zento")->Args({4, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("tess_trimmed_bicubic_eqdev/zento")->Args({4, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_trimmed_bicubic/occt")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("tess_trimmed_bicubic_eqdev/occt")->Arg(4)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
