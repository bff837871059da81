// Kernel-object meshing speed: AF_MeshAG_Object on a sphere and a torus
// (one-face closed shells on the exact rational surfaces of AF_NurbSphere
// and AF_NurbTorus) and on the 20 x 20-span trimmed bicubic of
// bench_mesh.cpp with its hole as a kernel inner loop, at an angle of 0.5
// radians and a relative chord deviation (rel_height) that gives about
// 10^5 triangles on each, beside OCCT's BRepMesh_IncrementalMesh on
// the same faces at the same angle, its linear deflection the largest
// absolute deviation the kernel mesh reached.
//
// Deviation: for each triangle, the largest distance of a lattice of
// interior points from the true surface; "abs_dev" is its largest value,
// "rel_dev" (kernel only) the largest over the triangle's longest edge,
// divided by rel_height (the goal asks 1.1 or less).
//
// The rows "kobject_<shape>" mesh the same objects as the application
// does, through MeshKernelObject (the mesher, then the meshes copied into
// one set of point, normal, uv and face arrays).  OCCT meshes first, at
// kKObjectAngle degrees, its deflection the largest deviation of our
// arrays' triangles at that angle; its deflection being a bound, it comes
// out below it.  Then our angle (the dialog's setting, which sets the
// chord height) is tightened step by step until our largest deviation,
// measured on the same lattice as OCCT's, is no larger than OCCT's, and
// ours is timed at that angle: the whole mesh is compared at equal or
// smaller deviation.  The bare AF_MeshAG_Object runs at the same angle
// (the copy must add at most 10 %).  Each row counts one item per whole
// mesh, so the ratio table compares times; the zento row's counters give
// both deviations and both triangle counts.  These rows run under the
// program's memory policy (freed heap kept, blocks up to 32 MB from the
// heap, as the platform's start-up sets it), each side alike: otherwise
// every call's arrays of a few hundred kilobytes would be mapped afresh
// and fault their pages in, which the application does not do.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeFix_Face.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "bench_mesh_case.h"
#include "bench_util.h"
#include "display/kernel_mesh.h"
#include "display/objects.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kAngle = 0.5; /* radians */
/* Relative chord deviations giving about 10^5 triangles on each shape (one
 * value for all would give the closed shapes 10^6 and more, past what the
 * peer meshes in reasonable time). */
const double kRelHeight[3] = {4e-3, 4e-3, 1.6e-3};
const double kSphereR = 1.0, kTorusR = 2.0, kTorusTube = 0.5;
const double kHoleU = MeshBicubicCase::kHoleU, kHoleV = MeshBicubicCase::kHoleV;
const double kHoleR = MeshBicubicCase::kHoleR;
const int kHoleEdges = 256;

enum Shape { kSphere, kTorus, kBicubic };

/* Set-up failures stop the benchmark with a message. */
[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "bench_af_ag_mesh: %s\n", what);
  exit(1);
}

double Dist3(const double *a, const double *b) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
              (a[2] - b[2]) * (a[2] - b[2]));
}

using Bicubic = MeshBicubicCase;

const Bicubic &TheBicubic() {
  static const Bicubic b;
  return b;
}

/* The in-house surface of a shape (the caller frees the sphere's and the
 * torus's arrays). */
AF_NURB_SRF ShapeSurface(Shape shape) {
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  if (shape == kBicubic) return TheBicubic().s;
  if (shape == kSphere) {
    AF_SPHERE sp;
    memset(&sp, 0, sizeof sp);
    AF_IdentityXform(sp.placement);
    sp.radius = kSphereR;
    if (AF_NurbSphere(&sp, &s)) Fail("AF_NurbSphere failed");
  } else {
    AF_TORUS t;
    if (AF_InitTorus(kTorusTube, kTorusR, &t) || AF_NurbTorus(&t, &s)) Fail("AF_NurbTorus failed");
  }
  return s;
}

/* Distance of X from the true surface; (u, v) a start for the bicubic. */
double TrueDistance(Shape shape, const double *X, double u, double v) {
  if (shape == kSphere) return fabs(sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]) - kSphereR);
  if (shape == kTorus) {
    const double rho = sqrt(X[0] * X[0] + X[1] * X[1]) - kTorusR;
    return fabs(sqrt(rho * rho + X[2] * X[2]) - kTorusTube);
  }
  return TheBicubic().Distance(X, u, v);
}

/* Adds to the face the hole's loop of kHoleEdges straight trimmed edges,
 * clockwise in (u, v): the 3-D lines join the surface points of the
 * p-curve lines' ends. */
AG_BOUNDARY *AddHoleLoop(AG_FACE *face) {
  const Bicubic &b = TheBicubic();
  AG_TEDGE *first = nullptr;
  double P0[3], Su[3], Sv[3];
  for (int k = 0; k < kHoleEdges; k++) {
    double uv[2][2], P[2][3];
    for (int e = 0; e < 2; e++) {
      const double a = -2 * kPi * (k + e) / kHoleEdges;
      uv[e][0] = kHoleU + kHoleR * cos(a);
      uv[e][1] = kHoleV + kHoleR * sin(a);
      b.Eval(uv[e][0], uv[e][1], P[e], Su, Sv);
    }
    if (k == 0) memcpy(P0, P[0], sizeof P0);
    if (k == kHoleEdges - 1) {
      /* Close exactly on the first corner. */
      memcpy(P[1], P0, sizeof P0);
      uv[1][0] = kHoleU + kHoleR;
      uv[1][1] = kHoleV;
    }
    AG_CURVE *edge = ag_line_crv_t(0.0, 1.0, P[0], P[1], 3);
    AG_CURVE *pedge = ag_line_crv_t(0.0, 1.0, uv[0], uv[1], 2);
    if (!edge || !pedge) Fail("a hole edge cannot be made");
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!te) Fail("a hole tedge cannot be made");
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, face->ob, face, 1, first);
  if (!bnd) Fail("the hole loop cannot be made");
  ag_box_update(bnd);
  return bnd;
}

/* The kernel object of a shape: a one-face closed shell for the sphere
 * and the torus, the holed face for the bicubic. */
AG_OB *KernelObject(Shape shape) {
  static const int started = ag_init();
  (void)started;
  AF_NURB_SRF s = ShapeSurface(shape);
  AG_SURFACE *srf = nullptr;
  const int r = AF_ConvertNurbSrfToAG_SURFACE(&s, &srf);
  if (shape != kBicubic) {
    free(s.cv);
    free(s.knot[0]);
    free(s.knot[1]);
  }
  if (r || !srf) Fail("the surface does not convert");
  AG_FACE *face = ag_face_from_srf(srf);
  if (!face) Fail("the face cannot be made");
  if (shape == kBicubic) {
    AddHoleLoop(face);
    return (AG_OB *)face;
  }
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 1, face);
  if (!sh) Fail("the shell cannot be made");
  return (AG_OB *)sh;
}

AF_MESH_OPTIONS Options(Shape shape) {
  AF_MESH_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.angle = kAngle; /* angle_unit 0: radians */
  o.rel_height = kRelHeight[shape];
  return o;
}

struct Deviation {
  double abs = 0, rel = 0;
  long triangles = 0;
};

/* Interior lattice points (barycentric i/6, j/6, k/6 with all three >= 1)
 * of the triangle with corners P and parameters uv. */
void AddTriangleDeviation(Shape shape, const double P[3][3], const double uv[3][2],
                          Deviation *d) {
  const int n = 6;
  double worst = 0;
  for (int i = 1; i < n; i++)
    for (int j = 1; i + j < n; j++) {
      const double a = (double)i / n, b = (double)j / n, c = 1 - a - b;
      double X[3];
      for (int k = 0; k < 3; k++) X[k] = a * P[0][k] + b * P[1][k] + c * P[2][k];
      const double u = a * uv[0][0] + b * uv[1][0] + c * uv[2][0];
      const double v = a * uv[0][1] + b * uv[1][1] + c * uv[2][1];
      worst = std::max(worst, TrueDistance(shape, X, u, v));
    }
  const double longest = std::max({Dist3(P[0], P[1]), Dist3(P[1], P[2]), Dist3(P[2], P[0])});
  d->abs = std::max(d->abs, worst);
  if (longest > 0) d->rel = std::max(d->rel, worst / longest);
  d->triangles++;
}

Deviation KernelDeviation(Shape shape, AF_MESH **meshes, int count) {
  Deviation d;
  for (int k = 0; k < count; k++) {
    const AF_MESH *m = meshes[k];
    for (const auto &t : MeshTriangles(m)) {
      double P[3][3], uv[3][2];
      for (int c = 0; c < 3; c++) {
        const AF_MESH_VERTEX &v = m->vtx[t[c]];
        memcpy(P[c], m->pt + 3 * (size_t)v.point, sizeof P[c]);
        uv[c][0] = v.u;
        uv[c][1] = v.v;
      }
      AddTriangleDeviation(shape, P, uv, &d);
    }
  }
  return d;
}

void FreeMeshes(AF_MESH **meshes, int count) {
  for (int k = 0; k < count; k++) AF_DestroyMesh(&meshes[k]);
  free(meshes);
}

/* The largest absolute deviation the kernel mesh of each shape reaches:
 * OCCT's linear deflection for that shape. */
double KernelAbsDeviation(Shape shape) {
  static double dev[3] = {-1, -1, -1};
  if (dev[shape] < 0) {
    AG_OB *ob = KernelObject(shape);
    const AF_MESH_OPTIONS o = Options(shape);
    int count = 0;
    AF_MESH **meshes = nullptr;
    if (AF_MeshAG_Object(ob, &o, &count, &meshes)) Fail("AF_MeshAG_Object failed");
    dev[shape] = KernelDeviation(shape, meshes, count).abs;
    FreeMeshes(meshes, count);
    ag_ob_delete(&ob);
  }
  return dev[shape];
}

void Kernel(benchmark::State &state, Shape shape) {
  AG_OB *ob = KernelObject(shape);
  const AF_MESH_OPTIONS o = Options(shape);
  /* One untimed run first: the deviation, and the mesh arrays' pages
   * touched once as an application meshing again finds them. */
  int count = 0;
  AF_MESH **meshes = nullptr;
  if (AF_MeshAG_Object(ob, &o, &count, &meshes) || count < 1) Fail("AF_MeshAG_Object failed");
  const Deviation d = KernelDeviation(shape, meshes, count);
  FreeMeshes(meshes, count);
  for (auto _ : state) {
    count = 0;
    meshes = nullptr;
    if (AF_MeshAG_Object(ob, &o, &count, &meshes) || count < 1) {
      state.SkipWithError("AF_MeshAG_Object failed");
      FreeMeshes(meshes, count);
      break;
    }
    state.PauseTiming();
    FreeMeshes(meshes, count);
    state.ResumeTiming();
  }
  ag_ob_delete(&ob);
  state.SetItemsProcessed(state.iterations() * d.triangles);
  state.counters["triangles"] = (double)d.triangles;
  state.counters["abs_dev"] = d.abs;
  state.counters["rel_dev"] = d.rel / kRelHeight[shape];
}

/* The same surface for OCCT: knots with multiplicities from the in-house
 * vector (its end knots once more at either end), Euclidean poles and
 * weights. */
Handle(Geom_BSplineSurface) OcctSurface(const AF_NURB_SRF &s) {
  TColStd_Array1OfReal *knots[2];
  TColStd_Array1OfInteger *mults[2];
  for (int dir = 0; dir < 2; dir++) {
    const int n = s.order[dir] + s.cv_count[dir] - 2;
    std::vector<double> full(s.knot[dir], s.knot[dir] + n);
    full.insert(full.begin(), full.front());
    full.push_back(full.back());
    std::vector<double> k;
    std::vector<int> m;
    for (double t : full) {
      if (!k.empty() && t == k.back())
        m.back()++;
      else {
        k.push_back(t);
        m.push_back(1);
      }
    }
    knots[dir] = new TColStd_Array1OfReal(1, (int)k.size());
    mults[dir] = new TColStd_Array1OfInteger(1, (int)k.size());
    for (size_t i = 0; i < k.size(); i++) {
      knots[dir]->SetValue((int)i + 1, k[i]);
      mults[dir]->SetValue((int)i + 1, m[i]);
    }
  }
  const int nu = s.cv_count[0], nv = s.cv_count[1], w = s.dim + s.is_rat;
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  TColStd_Array2OfReal weights(1, nu, 1, nv);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      const double *c = s.cv + ((size_t)i * nv + j) * w;
      const double wt = s.is_rat ? c[3] : 1.0;
      poles.SetValue(i + 1, j + 1, gp_Pnt(c[0] / wt, c[1] / wt, c[2] / wt));
      weights.SetValue(i + 1, j + 1, wt);
    }
  Handle(Geom_BSplineSurface) g =
      s.is_rat ? new Geom_BSplineSurface(poles, weights, *knots[0], *knots[1], *mults[0],
                                         *mults[1], s.order[0] - 1, s.order[1] - 1)
               : new Geom_BSplineSurface(poles, *knots[0], *knots[1], *mults[0], *mults[1],
                                         s.order[0] - 1, s.order[1] - 1);
  for (int dir = 0; dir < 2; dir++) {
    delete knots[dir];
    delete mults[dir];
  }
  return g;
}

TopoDS_Face OcctFace(Shape shape) {
  AF_NURB_SRF s = ShapeSurface(shape);
  Handle(Geom_BSplineSurface) g = OcctSurface(s);
  if (shape != kBicubic) {
    free(s.cv);
    free(s.knot[0]);
    free(s.knot[1]);
  }
  if (shape == kBicubic) return OcctHoledFace(g);
  double u0, u1, v0, v1;
  g->Bounds(u0, u1, v0, v1);
  BRepBuilderAPI_MakeFace outer(g, u0, u1, v0, v1, 1e-9);
  ShapeFix_Face fix(outer.Face());
  fix.Perform();
  return fix.Face();
}

Deviation OcctDeviation(Shape shape, const TopoDS_Face &face) {
  Deviation d;
  TopLoc_Location loc;
  Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
  if (tri.IsNull()) return d;
  for (int t = 1; t <= tri->NbTriangles(); t++) {
    int n[3];
    tri->Triangle(t).Get(n[0], n[1], n[2]);
    double P[3][3], uv[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    for (int k = 0; k < 3; k++) {
      const gp_Pnt x = tri->Node(n[k]).Transformed(loc.Transformation());
      P[k][0] = x.X();
      P[k][1] = x.Y();
      P[k][2] = x.Z();
      if (tri->HasUVNodes()) {
        uv[k][0] = tri->UVNode(n[k]).X();
        uv[k][1] = tri->UVNode(n[k]).Y();
      }
    }
    AddTriangleDeviation(shape, P, uv, &d);
  }
  return d;
}

void Occt(benchmark::State &state, Shape shape) {
  const double deflection = KernelAbsDeviation(shape);
  TopoDS_Face face = OcctFace(shape);
  long triangles = 0;
  Deviation d;
  for (auto _ : state) {
    BRepTools::Clean(face);
    BRepMesh_IncrementalMesh mesher(face, deflection, Standard_False, kAngle, Standard_False);
    TopLoc_Location loc;
    Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull()) {
      state.SkipWithError("OCCT produced no triangulation");
      return;
    }
    triangles += tri->NbTriangles();
    state.PauseTiming();
    if (d.triangles == 0) d = OcctDeviation(shape, face);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(triangles);
  state.counters["triangles"] = (double)d.triangles;
  state.counters["abs_dev"] = d.abs;
}

// ---- The application's meshes of the same objects ----

/* Degrees between normals (the mesh dialog's angle) at which OCCT's
 * deflection is taken, per shape, giving 10^4 to 10^5 triangles; no limit
 * on their number. */
const double kKObjectAngle[3] = {4.0, 4.0, 3.0};
const double kKObjectAspect = 3.0;
const int32_t kKObjectNoLimit = 4000000;
/* Our angle is tightened by this factor a step (about 2 % in deviation,
 * which goes with the square of the angle), at most kKObjectSteps times. */
const double kKObjectTighten = 0.99;
const int kKObjectSteps = 400;

/* The program's memory policy while a row runs; the C library's
 * defaults again afterwards (for the rows measured without it). */
struct ProgramMemoryPolicy {
  ProgramMemoryPolicy() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  }
  ~ProgramMemoryPolicy() {
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
  }
};

int32_t KObjectMesh(AG_OB *ob, double angle, MeshArrays *m) {
  return MeshKernelObject(ob, m, angle, kKObjectAspect, 0, kKObjectNoLimit, 0, 0);
}

/* The deviation of the arrays' triangles (uv over the mesh domain, which
 * is each shape's whole domain [0, 1]^2 for the bicubic's start points). */
Deviation ArraysDeviation(Shape shape, const MeshArrays &m) {
  Deviation d;
  for (int32_t f = 0; f < m.faceCount; f++) {
    const int32_t *q = m.faces + 4 * (size_t)f;
    const int32_t tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (int t = 0; t < (q[2] == q[3] ? 1 : 2); t++) {
      double P[3][3], uv[3][2];
      for (int c = 0; c < 3; c++) {
        memcpy(P[c], m.points + 3 * (size_t)tri[t][c], sizeof P[c]);
        uv[c][0] = m.textureCoords[2 * (size_t)tri[t][c]];
        uv[c][1] = m.textureCoords[2 * (size_t)tri[t][c] + 1];
      }
      AddTriangleDeviation(shape, P, uv, &d);
    }
  }
  return d;
}

/* The deviation of our arrays at an angle. */
Deviation KObjectDeviationAt(AG_OB *ob, Shape shape, double angle) {
  MeshArrays m;
  if (!KObjectMesh(ob, angle, &m)) Fail("MeshKernelObject failed");
  const Deviation d = ArraysDeviation(shape, m);
  FreeMeshArrays(&m);
  return d;
}

/* OCCT's linear deflection: our largest deviation at kKObjectAngle. */
double KObjectDeflection(Shape shape) {
  static double dev[3] = {-1, -1, -1};
  if (dev[shape] < 0) {
    AG_OB *ob = KernelObject(shape);
    dev[shape] = KObjectDeviationAt(ob, shape, kKObjectAngle[shape]).abs;
    ag_ob_delete(&ob);
  }
  return dev[shape];
}

/* OCCT's mesh of the face at its deflection; 0 when it made none. */
int OcctKObjectMesh(Shape shape, const TopoDS_Face &face) {
  BRepTools::Clean(face);
  BRepMesh_IncrementalMesh mesher(face, KObjectDeflection(shape), Standard_False,
                                  kKObjectAngle[shape] * kPi / 180, Standard_False);
  TopLoc_Location loc;
  return !BRep_Tool::Triangulation(face, loc).IsNull();
}

/* The deviation of OCCT's mesh, made once. */
const Deviation &KObjectOcctDeviation(Shape shape) {
  static Deviation dev[3];
  static bool done[3];
  if (!done[shape]) {
    TopoDS_Face face = OcctFace(shape);
    if (!OcctKObjectMesh(shape, face)) Fail("OCCT produced no triangulation");
    dev[shape] = OcctDeviation(shape, face);
    done[shape] = true;
  }
  return dev[shape];
}

/* Our setting at equal or smaller deviation than OCCT's: the first angle
 * of kKObjectAngle tightened step by step whose largest deviation is no
 * larger than OCCT's, with that deviation.  Fails when none is found. */
struct MatchedSetting {
  double angle = 0;
  Deviation d;
};

const MatchedSetting &KObjectMatched(Shape shape) {
  static MatchedSetting matched[3];
  static bool done[3];
  if (!done[shape]) {
    const double target = KObjectOcctDeviation(shape).abs;
    AG_OB *ob = KernelObject(shape);
    MatchedSetting &s = matched[shape];
    s.angle = kKObjectAngle[shape];
    for (int step = 0;; step++, s.angle *= kKObjectTighten) {
      if (step == kKObjectSteps) Fail("no angle gives OCCT's deviation");
      s.d = KObjectDeviationAt(ob, shape, s.angle);
      if (s.d.abs <= target) break;
    }
    ag_ob_delete(&ob);
    done[shape] = true;
  }
  return matched[shape];
}

/* Ours at the matched angle; its counters give both sides' deviations
 * and triangle counts, and "dev_ratio" ours over OCCT's (1 or less). */
void KObject(benchmark::State &state, Shape shape) {
  const ProgramMemoryPolicy policy;
  const MatchedSetting &s = KObjectMatched(shape);
  const Deviation &occt = KObjectOcctDeviation(shape);
  AG_OB *ob = KernelObject(shape);
  for (auto _ : state) {
    MeshArrays m;
    if (!KObjectMesh(ob, s.angle, &m)) {
      state.SkipWithError("MeshKernelObject failed");
      break;
    }
    state.PauseTiming();
    FreeMeshArrays(&m);
    state.ResumeTiming();
  }
  ag_ob_delete(&ob);
  state.SetItemsProcessed(state.iterations());
  state.counters["angle"] = s.angle;
  state.counters["triangles"] = (double)s.d.triangles;
  state.counters["abs_dev"] = s.d.abs;
  state.counters["occt_triangles"] = (double)occt.triangles;
  state.counters["occt_abs_dev"] = occt.abs;
  state.counters["dev_ratio"] = s.d.abs / occt.abs;
}

/* The bare mesher at MeshKernelObject's settings: its meshes made and
 * destroyed, as MeshKernelObject destroys them. */
void KObjectBare(benchmark::State &state, Shape shape) {
  const ProgramMemoryPolicy policy;
  const MatchedSetting &s = KObjectMatched(shape);
  AG_OB *ob = KernelObject(shape);
  AF_MESH_OPTIONS o;
  FillMeshOptions(&o, s.angle, kKObjectAspect, 0, kKObjectNoLimit, 0, 0);
  for (auto _ : state) {
    int count = 0;
    AF_MESH **meshes = nullptr;
    if (AF_MeshAG_Object(ob, &o, &count, &meshes) || count < 1) {
      state.SkipWithError("AF_MeshAG_Object failed");
      FreeMeshes(meshes, count);
      break;
    }
    FreeMeshes(meshes, count);
  }
  ag_ob_delete(&ob);
  state.SetItemsProcessed(state.iterations());
}

void KObjectOcct(benchmark::State &state, Shape shape) {
  const ProgramMemoryPolicy policy;
  const Deviation &d = KObjectOcctDeviation(shape);
  TopoDS_Face face = OcctFace(shape);
  for (auto _ : state) {
    if (!OcctKObjectMesh(shape, face)) {
      state.SkipWithError("OCCT produced no triangulation");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles"] = (double)d.triangles;
  state.counters["abs_dev"] = d.abs;
}

}  // namespace

BENCHMARK_CAPTURE(Kernel, sphere, kSphere)->Name("mesh_sphere/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Occt, sphere, kSphere)->Name("mesh_sphere/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Kernel, torus, kTorus)->Name("mesh_torus/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Occt, torus, kTorus)->Name("mesh_torus/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Kernel, bicubic, kBicubic)->Name("mesh_trimmed_bicubic/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Occt, bicubic, kBicubic)->Name("mesh_trimmed_bicubic/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObject, sphere, kSphere)->Name("kobject_sphere/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObjectBare, sphere, kSphere)->Name("kobject_sphere/bare_mesher")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObjectOcct, sphere, kSphere)->Name("kobject_sphere/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObject, torus, kTorus)->Name("kobject_torus/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObjectBare, torus, kTorus)->Name("kobject_torus/bare_mesher")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObjectOcct, torus, kTorus)->Name("kobject_torus/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObject, bicubic, kBicubic)->Name("kobject_trimmed_bicubic/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObjectBare, bicubic, kBicubic)
    ->Name("kobject_trimmed_bicubic/bare_mesher")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KObjectOcct, bicubic, kBicubic)->Name("kobject_trimmed_bicubic/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
