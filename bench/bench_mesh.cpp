// Trimmed-surface meshing speed: a bicubic B-spline of 20 x 20 spans with
// one circular hole, meshed to a chord tolerance that gives about 10^5
// triangles, beside OCCT's BRepMesh_IncrementalMesh on the same trimmed
// face.  Both report triangles per second and the largest distance of a
// triangle's edge midpoints and centroid from the surface, over the
// tolerance asked for ("deviation" counter).  A second case fills hole
// loops of 10^3 to 10^5 vertices to show the front fill stays near linear.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeFix_Face.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2d.hxx>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <vector>

#include "af/af.h"
#include "bench_mesh_case.h"
#include "bench_util.h"
#include "mesh_internal.h"

namespace {

const int kSpans = MeshBicubicCase::kSpans;
const int kPoles = MeshBicubicCase::kPoles;
const double kPi = 3.14159265358979323846;
const double kHoleU = MeshBicubicCase::kHoleU, kHoleV = MeshBicubicCase::kHoleV;
const double kHoleR = MeshBicubicCase::kHoleR;
/* Chord tolerance giving about 10^5 triangles. */
const double kTolerance = 1.8e-5;

/* The case's surface with the same surface for OCCT. */
struct Patch : MeshBicubicCase {
  Handle(Geom_BSplineSurface) occt;
  Patch() {
    TColgp_Array2OfPnt poles(1, kPoles, 1, kPoles);
    for (int i = 0; i < kPoles; i++)
      for (int j = 0; j < kPoles; j++) {
        const double *c = &cv[3 * ((size_t)i * kPoles + j)];
        poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
      }
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, (double)i / kSpans);
      mults.SetValue(i + 1, (i == 0 || i == kSpans) ? 4 : 1);
    }
    occt = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
  }
  /* Largest distance of the edge midpoints and centroid of a triangle,
   * corners given with (u, v) and point. */
  double TriangleDeviation(const double uv[3][2], const double P[3][3]) const {
    double worst = 0;
    for (int k = 0; k <= 3; k++) {
      double X[3], u, v;
      if (k < 3) {
        const int a = k, b = (k + 1) % 3;
        for (int d = 0; d < 3; d++) X[d] = 0.5 * (P[a][d] + P[b][d]);
        u = 0.5 * (uv[a][0] + uv[b][0]);
        v = 0.5 * (uv[a][1] + uv[b][1]);
      } else {
        for (int d = 0; d < 3; d++) X[d] = (P[0][d] + P[1][d] + P[2][d]) / 3;
        u = (uv[0][0] + uv[1][0] + uv[2][0]) / 3;
        v = (uv[0][1] + uv[1][1] + uv[2][1]) / 3;
      }
      worst = std::max(worst, Distance(X, u, v));
    }
    return worst;
  }
};

Patch &ThePatch() {
  static Patch p;
  return p;
}

/* The hole's trim polyline in (u, v), clockwise, fine enough that its
 * chords stay within the tolerance in 3D (the bridge tessellates trimming
 * curves this way). */
std::vector<std::array<double, 2>> HoleLoop(double tol, int at_least) {
  const Patch &p = ThePatch();
  for (int n = std::max(16, at_least);; n *= 2) {
    std::vector<std::array<double, 2>> uv;
    for (int k = 0; k < n; k++) {
      const double a = -2 * kPi * k / n;
      uv.push_back({kHoleU + kHoleR * cos(a), kHoleV + kHoleR * sin(a)});
    }
    double worst = 0;
    for (int k = 0; k < n && worst <= tol; k++) {
      const double a = -2 * kPi * (k + 0.5) / n;
      double A[3], B[3], M[3], Su[3], Sv[3];
      p.Eval(uv[k][0], uv[k][1], A, Su, Sv);
      p.Eval(uv[(k + 1) % n][0], uv[(k + 1) % n][1], B, Su, Sv);
      p.Eval(kHoleU + kHoleR * cos(a), kHoleV + kHoleR * sin(a), M, Su, Sv);
      double d2 = 0;
      for (int d = 0; d < 3; d++) d2 += (M[d] - 0.5 * (A[d] + B[d])) * (M[d] - 0.5 * (A[d] + B[d]));
      worst = std::max(worst, sqrt(d2));
    }
    if (worst <= tol || n >= at_least * 64) return uv;
  }
}

/* Our pipeline: set-up from the NURBS surface, the surface mesh to the
 * chord tolerance, the hole as a trim loop, finishing.  The caller
 * destroys the mesh. */
AF_MESH *MeshOurs(double tol, const std::vector<std::array<double, 2>> &hole) {
  Patch &p = ThePatch();
  AF_MESH_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.angle_unit = AF_ANGLE_DEGREES;
  o.angle = 28.6; /* OCCT's default angular deflection, 0.5 radians */
  AF_MESH_PARAMS *params = nullptr;
  if (AF_MeshNurbSrf(&p.s, 0, 0, 0, 0, &o, &params)) return nullptr;
  params->height_tol = tol;
  params->pass_limit = 12;
  AF_MESH *m = nullptr;
  const int r = AF_MeshSurface(params, &m);
  free(params);
  if (r) return nullptr;
  std::vector<int> vi;
  vi.reserve(hole.size() + 1);
  for (const auto &q : hole) {
    double P[3], N[3];
    AF_MeshNurbSrfEvaluator(&p.s, q[0], q[1], 1, P, N);
    vi.push_back(AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), AF_MeshAddNormal(m, N), q[0], q[1], nullptr));
  }
  vi.push_back(vi[0]);
  AF_AddMeshTrimBoundary(m, 1, (int)vi.size(), vi.data(), nullptr);
  AF_FinishMesh(m);
  return m;
}

/* Triangles of a finished mesh as corner (u, v) and points. */
template <typename F>
void ForEachTriangle(const AF_MESH *m, F f) {
  for (const auto &t : MeshTriangles(m)) {
    double uv[3][2], P[3][3];
    for (int k = 0; k < 3; k++) {
      const AF_MESH_VERTEX &v = m->vtx[t[k]];
      uv[k][0] = v.u;
      uv[k][1] = v.v;
      memcpy(P[k], m->pt + 3 * (size_t)v.point, sizeof P[k]);
    }
    f(uv, P);
  }
}

TopoDS_Face OcctFace() { return OcctHoledFace(ThePatch().occt); }

struct Deviation {
  double worst = 0, area = 0;
  int triangles = 0;
};

Deviation OursDeviation(const AF_MESH *m) {
  Deviation d;
  ForEachTriangle(m, [&](const double uv[3][2], const double P[3][3]) {
    d.triangles++;
    d.area += 0.5 * ((uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) - (uv[2][0] - uv[0][0]) * (uv[1][1] - uv[0][1]));
    d.worst = std::max(d.worst, ThePatch().TriangleDeviation(uv, P));
  });
  return d;
}

Deviation OcctDeviation(const TopoDS_Face &face) {
  Deviation d;
  TopLoc_Location loc;
  Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
  if (tri.IsNull() || !tri->HasUVNodes()) return d;
  for (int t = 1; t <= tri->NbTriangles(); t++) {
    int n[3];
    tri->Triangle(t).Get(n[0], n[1], n[2]);
    double uv[3][2], P[3][3];
    for (int k = 0; k < 3; k++) {
      const gp_Pnt2d q = tri->UVNode(n[k]);
      const gp_Pnt x = tri->Node(n[k]).Transformed(loc.Transformation());
      uv[k][0] = q.X();
      uv[k][1] = q.Y();
      P[k][0] = x.X();
      P[k][1] = x.Y();
      P[k][2] = x.Z();
    }
    d.triangles++;
    d.area += fabs(0.5 * ((uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) - (uv[2][0] - uv[0][0]) * (uv[1][1] - uv[0][1])));
    d.worst = std::max(d.worst, ThePatch().TriangleDeviation(uv, P));
  }
  return d;
}

void Report(benchmark::State &state, const Deviation &d, double tol) {
  state.counters["triangles"] = d.triangles;
  state.counters["deviation"] = d.worst / tol;
  state.counters["uv_area"] = d.area;
}

void TrimmedPatchOurs(benchmark::State &state) {
  const double tol = kTolerance;
  const auto hole = HoleLoop(tol, 64);
  long triangles = 0;
  Deviation d;
  for (auto _ : state) {
    AF_MESH *m = MeshOurs(tol, hole);
    if (!m) {
      state.SkipWithError("meshing failed");
      return;
    }
    int n = 0;
    for (int f = 1; f < m->face_count; f++) n += m->face[f].edge[3] ? 2 : 1;
    triangles += n;
    state.PauseTiming();
    if (d.triangles == 0) d = OursDeviation(m);
    AF_DestroyMesh(&m);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(triangles);
  Report(state, d, tol);
}

void TrimmedPatchOcct(benchmark::State &state) {
  const double tol = kTolerance;
  TopoDS_Face face = OcctFace();
  long triangles = 0;
  Deviation d;
  for (auto _ : state) {
    BRepTools::Clean(face);
    BRepMesh_IncrementalMesh mesher(face, tol, Standard_False, 0.5, Standard_False);
    TopLoc_Location loc;
    Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull()) {
      state.SkipWithError("OCCT produced no triangulation");
      return;
    }
    triangles += tri->NbTriangles();
    state.PauseTiming();
    if (d.triangles == 0) d = OcctDeviation(face);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(triangles);
  Report(state, d, tol);
}

/* A hole loop of n vertices: the fill must stay near linear in n. */
void HoleLoopOurs(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<std::array<double, 2>> hole;
  for (int k = 0; k < n; k++) {
    const double a = -2 * kPi * k / n;
    hole.push_back({kHoleU + kHoleR * cos(a), kHoleV + kHoleR * sin(a)});
  }
  long vertices = 0;
  for (auto _ : state) {
    AF_MESH *m = MeshOurs(1e-3, hole);
    if (!m) {
      state.SkipWithError("meshing failed");
      return;
    }
    vertices += n;
    AF_DestroyMesh(&m);
  }
  state.SetItemsProcessed(vertices);
}

}  // namespace

BENCHMARK(TrimmedPatchOurs)->Name("trimmed_bicubic_1e5/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(TrimmedPatchOcct)->Name("trimmed_bicubic_1e5/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(HoleLoopOurs)->Name("hole_loop_vertices/zento")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
