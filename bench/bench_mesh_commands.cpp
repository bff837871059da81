// Meshing of kernel objects and the mesh commands' operations.
//
// - MeshKernelObject on a unit sphere (its exact rational surface) beside
//   the bare AF_MeshAG_Object at the same settings (the conversion to mesh
//   arrays must add at most 10%) and OCCT's BRepMesh_IncrementalMesh on
//   OCCT's sphere at the same angle, its linear deflection the largest
//   deviation our mesh reached ("abs_dev" of each side printed).
// - BuildMeshEdgeList, SplitMeshIntoParts and BreakMeshAtAngle on
//   triangulated grids of 10^4, 10^5 and 10^6 triangles beside OCCT's
//   Poly_Connect on the same triangles (time per triangle should stay
//   within 20% across the sizes).
// - One dynamic-shading drag step: the 20000-triangle render mesh of a
//   bicubic moved onto the surface at its texture parameters (point and
//   normal by AF_EvNurbSrfNormal, then the face normals) beside OCCT's
//   Geom_BSplineSurface::D1 at the same parameters.
// - With ZT_MESH_FINGERPRINTS set, the row "mesh_ops/fingerprints" prints
//   a hash of each mesh operation's result instead (see Fingerprints).
//
// The program runs with its memory policy (freed heap kept for reuse,
// blocks up to 32 MB from the heap); the benchmarks run under the same, so
// that neither side's timing carries page faults that the C library's
// default thresholds hand to one allocation pattern and not another.  Each
// side frees what it made inside the timing, and each row counts its page
// faults per call ("faults").  Each side makes one untimed call first, so
// that no row's first call pays for the heap that the row before it gave
// back (nor for our break's first making of its kept work room).  Under that policy Poly_Connect at 10^6
// triangles grows the heap top by more than the trim threshold and gives
// it back on every call, faulting it in again on the next; the rows
// "occt_kept" run it with the heap kept whatever its size, as our break
// keeps its work room.
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Poly_Connect.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <malloc.h>
#include <math.h>
#include <sys/resource.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "bench_util.h"
#include "commands/mesh_commands.h"
#include "display/kernel_mesh.h"
#include "display/objects.h"

namespace {

// The program's memory policy (platform start-up), set before any case.
const int k_MemoryPolicy = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return 0;
}();

const double kPi = 3.14159265358979323846;

long MinorFaults() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Sets the row's "faults" counter: page faults per call of the timed loop
// it spans.
struct FaultCounter {
  benchmark::State &state;
  const long start = MinorFaults();
  explicit FaultCounter(benchmark::State &s) : state(s) {}
  ~FaultCounter() {
    if (state.iterations() > 0) state.counters["faults"] = (double)(MinorFaults() - start) / (double)state.iterations();
  }
};
// The sphere's settings: degrees between normals, and no triangle limit
// that would cut the mesh short.
const double kSphereAngle = 4.0;
const int32_t kNoLimit = 4000000;

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "bench_mesh_commands: %s\n", what);
  exit(1);
}

AG_SURFACE *UnitSphere() {
  static const int started = ag_init();
  (void)started;
  AF_SPHERE sp;
  memset(&sp, 0, sizeof sp);
  sp.radius = 1.0;
  sp.end_longitude = 2 * kPi;
  sp.start_latitude = -kPi / 2;
  sp.end_latitude = kPi / 2;
  AG_SURFACE *srf = nullptr;
  if (AF_ConvertSphereToAG_SURFACE(&sp, &srf) != 0 || !srf) Fail("the sphere does not convert");
  return srf;
}

// Largest distance from the unit sphere of a lattice over each triangle.
double SphereDeviation(const double *pts, const int32_t *faces, int32_t nf, long *triangles) {
  double worst = 0;
  *triangles = 0;
  for (int32_t f = 0; f < nf; f++) {
    const int32_t *q = faces + 4 * f;
    const int32_t tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (int t = 0; t < (q[2] == q[3] ? 1 : 2); t++) {
      ++*triangles;
      for (int a = 0; a <= 4; a++)
        for (int b = 0; a + b <= 4; b++) {
          double s[3];
          for (int k = 0; k < 3; k++)
            s[k] = (a * pts[3 * tri[t][0] + k] + b * pts[3 * tri[t][1] + k] + (4 - a - b) * pts[3 * tri[t][2] + k]) / 4;
          worst = std::max(worst, fabs(1.0 - sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2])));
        }
    }
  }
  return worst;
}

void SphereMeshZento(benchmark::State &state) {
  AG_SURFACE *srf = UnitSphere();
  long triangles = 0, n = 0;
  double dev = 0;
  for (auto _ : state) {
    MeshArrays m;
    if (!MeshKernelObject(srf, &m, kSphereAngle, 3.0, 0, kNoLimit, 0, 0)) {
      state.SkipWithError("no mesh");
      break;
    }
    state.PauseTiming();
    if (dev == 0) dev = SphereDeviation(m.points, m.faces, m.faceCount, &n);
    triangles += n;
    FreeMeshArrays(&m);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(triangles);
  state.counters["triangles"] = (double)n;
  state.counters["abs_dev"] = dev;
  AG_OB *o = srf;
  ag_ob_delete(&o);
}

// The bare mesher at the same settings: its meshes are made and destroyed.
void SphereMeshBare(benchmark::State &state) {
  AG_SURFACE *srf = UnitSphere();
  AF_MESH_OPTIONS o;
  FillMeshOptions(&o, kSphereAngle, 3.0, 0, kNoLimit, 0, 0);
  long triangles = 0, n = 0;
  for (auto _ : state) {
    int count = 0;
    AF_MESH **meshes = nullptr;
    if (AF_MeshAG_Object(srf, &o, &count, &meshes) != 0) {
      state.SkipWithError("no mesh");
      break;
    }
    state.PauseTiming();
    if (n == 0) {
      MeshArrays m;
      if (count > 0 && MeshArraysFromAfMesh(meshes[0], &m) > 0) {
        double d = 0;
        d = SphereDeviation(m.points, m.faces, m.faceCount, &n);
        (void)d;
        FreeMeshArrays(&m);
      }
    }
    triangles += n;
    state.ResumeTiming();
    for (int k = 0; k < count; k++) AF_DestroyMesh(&meshes[k]);
    free(meshes);
  }
  state.SetItemsProcessed(triangles);
  AG_OB *ob = srf;
  ag_ob_delete(&ob);
}

double ZentoSphereDeviation() {
  static double dev = -1;
  if (dev < 0) {
    AG_SURFACE *srf = UnitSphere();
    MeshArrays m;
    if (!MeshKernelObject(srf, &m, kSphereAngle, 3.0, 0, kNoLimit, 0, 0)) Fail("no sphere mesh");
    long n = 0;
    dev = SphereDeviation(m.points, m.faces, m.faceCount, &n);
    FreeMeshArrays(&m);
    AG_OB *o = srf;
    ag_ob_delete(&o);
  }
  return dev;
}

void SphereMeshOcct(benchmark::State &state) {
  const double deflection = ZentoSphereDeviation();
  TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(1.0).Shape();
  TopExp_Explorer ex(sphere, TopAbs_FACE);
  const TopoDS_Face face = TopoDS::Face(ex.Current());
  long triangles = 0, n = 0;
  double dev = 0;
  for (auto _ : state) {
    BRepTools::Clean(face);
    BRepMesh_IncrementalMesh mesher(face, deflection, Standard_False, kSphereAngle * kPi / 180, Standard_False);
    TopLoc_Location loc;
    Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull()) {
      state.SkipWithError("OCCT produced no triangulation");
      break;
    }
    state.PauseTiming();
    if (n == 0) {
      std::vector<double> pts(3 * (size_t)tri->NbNodes());
      for (int i = 1; i <= tri->NbNodes(); i++) {
        const gp_Pnt p = tri->Node(i);
        pts[3 * (i - 1)] = p.X(), pts[3 * (i - 1) + 1] = p.Y(), pts[3 * (i - 1) + 2] = p.Z();
      }
      std::vector<int32_t> faces;
      for (int t = 1; t <= tri->NbTriangles(); t++) {
        int a, b, c;
        tri->Triangle(t).Get(a, b, c);
        faces.insert(faces.end(), {a - 1, b - 1, c - 1, c - 1});
      }
      dev = SphereDeviation(pts.data(), faces.data(), tri->NbTriangles(), &n);
    }
    triangles += n;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(triangles);
  state.counters["triangles"] = (double)n;
  state.counters["abs_dev"] = dev;
}

// ---- Mesh operations on triangulated grids ----

// An n x n grid of quads, each two triangles, on a gentle wave (so that
// BreakAngle welds most edges and keeps a few apart).
struct GridMesh {
  std::vector<double> points;
  std::vector<int32_t> faces;
  int32_t pointCount = 0, faceCount = 0;
};

const GridMesh &Grid(int64_t triangles) {
  // A deque: the grids handed out stay where they are as more are made.
  static std::deque<std::pair<int64_t, GridMesh>> cache;
  for (auto &c : cache)
    if (c.first == triangles) return c.second;
  const int32_t n = (int32_t)ceil(sqrt(triangles / 2.0));
  GridMesh g;
  for (int32_t j = 0; j <= n; j++)
    for (int32_t i = 0; i <= n; i++) {
      g.points.insert(g.points.end(), {(double)i, (double)j, (i % 7 == 0 ? 0.5 : 0.0) + 0.05 * sin(0.3 * j)});
    }
  for (int32_t j = 0; j < n; j++)
    for (int32_t i = 0; i < n; i++) {
      const int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      g.faces.insert(g.faces.end(), {a, b, c, c, a, c, d, d});
    }
  g.pointCount = (n + 1) * (n + 1);
  g.faceCount = 2 * n * n;
  cache.emplace_back(triangles, std::move(g));
  return cache.back().second;
}

// The grid as the mesh commands take it (they only read it).
MeshArrays GridArrays(const GridMesh &g) {
  MeshArrays m;
  memset(&m, 0, sizeof m);
  m.points = const_cast<double *>(g.points.data());
  m.faces = const_cast<int32_t *>(g.faces.data());
  m.pointCount = g.pointCount;
  m.faceCount = g.faceCount;
  return m;
}

int32_t EdgeListOnce(const GridMesh &g) {
  int32_t ne = 0, *edges = nullptr, *fe = nullptr, *ef = nullptr;
  const int32_t ok = BuildMeshEdgeList(g.pointCount, g.faceCount, g.faces.data(), &ne, &edges, &fe, &ef);
  free(edges);
  free(fe);
  free(ef);
  return ok;
}

void EdgeListZento(benchmark::State &state) {
  const GridMesh &g = Grid(state.range(0));
  EdgeListOnce(g);
  FaultCounter faults(state);
  for (auto _ : state) {
    int32_t ne = 0, *edges = nullptr, *fe = nullptr, *ef = nullptr;
    if (!BuildMeshEdgeList(g.pointCount, g.faceCount, g.faces.data(), &ne, &edges, &fe, &ef)) {
      state.SkipWithError("no edge list");
      break;
    }
    benchmark::DoNotOptimize(ne);
    free(edges);
    free(fe);
    free(ef);
  }
  state.SetItemsProcessed(state.iterations() * g.faceCount);
}

void SplitZento(benchmark::State &state) {
  const GridMesh &g = Grid(state.range(0));
  MeshArrays m = GridArrays(g);
  {
    List parts;
    SplitMeshIntoParts(&m, &parts);
    for (int32_t k = 0; k < parts.count; k++) FreeMeshArrays((MeshArrays *)ListItem(&parts, k));
    ListFree(&parts);
  }
  FaultCounter faults(state);
  for (auto _ : state) {
    List parts;
    if (SplitMeshIntoParts(&m, &parts) != 1) {
      state.SkipWithError("not one part");
      break;
    }
    for (int32_t k = 0; k < parts.count; k++) FreeMeshArrays((MeshArrays *)ListItem(&parts, k));
    ListFree(&parts);
  }
  state.SetItemsProcessed(state.iterations() * g.faceCount);
}

void BreakZento(benchmark::State &state) {
  const GridMesh &g = Grid(state.range(0));
  MeshBuffer in = {(double(*)[3])g.points.data(), (int32_t(*)[4])g.faces.data(), g.pointCount,
                   g.faceCount, g.pointCount, g.faceCount};
  {
    MeshBuffer out;
    if (BreakMeshAtAngle(&in, 30.0 * kPi / 180.0, &out)) FreeMeshBuffer(&out);
  }
  FaultCounter faults(state);
  int32_t points = 0;
  for (auto _ : state) {
    MeshBuffer out;
    if (!BreakMeshAtAngle(&in, 30.0 * kPi / 180.0, &out)) {
      state.SkipWithError("no result");
      break;
    }
    points = out.pointCount;
    FreeMeshBuffer(&out);
  }
  state.SetItemsProcessed(state.iterations() * g.faceCount);
  state.counters["points"] = points;
}

Handle(Poly_Triangulation) OcctTriangles(const GridMesh &g) {
  Handle(Poly_Triangulation) t = new Poly_Triangulation(g.pointCount, g.faceCount, Standard_False);
  for (int32_t i = 0; i < g.pointCount; i++)
    t->SetNode(i + 1, gp_Pnt(g.points[3 * i], g.points[3 * i + 1], g.points[3 * i + 2]));
  for (int32_t f = 0; f < g.faceCount; f++)
    t->SetTriangle(f + 1, Poly_Triangle(g.faces[4 * f] + 1, g.faces[4 * f + 1] + 1, g.faces[4 * f + 2] + 1));
  return t;
}

void ConnectOcct(benchmark::State &state) {
  const GridMesh &g = Grid(state.range(0));
  Handle(Poly_Triangulation) t = OcctTriangles(g);
  { Poly_Connect once(t); }
  {
    FaultCounter faults(state);
    for (auto _ : state) {
      Poly_Connect connect(t);
      benchmark::DoNotOptimize(&connect);
    }
  }
  state.SetItemsProcessed(state.iterations() * g.faceCount);
}

// The same with freed heap kept at any size (the program's policy again
// afterwards, the heap trimmed outside the timing).
void ConnectOcctKept(benchmark::State &state) {
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  ConnectOcct(state);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  malloc_trim(0);
}

// ---- Fingerprints of the results ----
//
// With ZT_MESH_FINGERPRINTS set, one row runs each operation once on each
// grid (and on the 10^5 grid with its faces shuffled and every seventh
// quad kept whole, as it is and with one face repeating a corner, which
// takes the break's general form) and prints a 64-bit FNV-1a hash of what it made,
// to be compared before and after a change.
uint64_t Fnv(uint64_t h, const void *data, size_t bytes) {
  const uint8_t *b = (const uint8_t *)data;
  for (size_t i = 0; i < bytes; i++) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}
const uint64_t kFnvStart = 1469598103934665603ull;

// The 10^5 grid's faces in a fixed shuffled order, every seventh quad one
// face; with repeat, the last face repeats a corner.
const GridMesh &MessyGrid(bool repeat) {
  static GridMesh meshes[2];
  GridMesh &g = meshes[repeat];
  if (g.faceCount) return g;
  const GridMesh &src = Grid(100000);
  g.points = src.points;
  g.pointCount = src.pointCount;
  for (int32_t f = 0; f < src.faceCount; f += 2) {
    const int32_t *a = &src.faces[4 * (size_t)f];
    if ((f / 2) % 7 == 0) g.faces.insert(g.faces.end(), {a[0], a[1], a[2], a[6]});
    else g.faces.insert(g.faces.end(), a, a + 8);
  }
  g.faceCount = (int32_t)(g.faces.size() / 4);
  uint64_t x = 88172645463325252ull;
  for (int32_t f = g.faceCount - 1; f > 0; f--) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const int32_t k = (int32_t)(x % (uint64_t)(f + 1));
    for (int c = 0; c < 4; c++) std::swap(g.faces[4 * (size_t)f + c], g.faces[4 * (size_t)k + c]);
  }
  if (repeat) g.faces[4 * (size_t)(g.faceCount - 1) + 1] = g.faces[4 * (size_t)(g.faceCount - 1)];
  return g;
}

void Fingerprints(benchmark::State &state) {
  const struct {
    const char *name;
    const GridMesh *g;
  } cases[] = {{"grid_1e4", &Grid(10000)},
               {"grid_1e5", &Grid(100000)},
               {"grid_1e6", &Grid(1000000)},
               {"messy_1e5", &MessyGrid(false)},
               {"repeat_1e5", &MessyGrid(true)}};
  for (auto _ : state)
    for (const auto &c : cases) {
      const GridMesh &g = *c.g;
      MeshBuffer in = {(double(*)[3])g.points.data(), (int32_t(*)[4])g.faces.data(), g.pointCount,
                       g.faceCount, g.pointCount, g.faceCount};
      for (double degrees : {1.0, 30.0, 180.0}) {
        MeshBuffer out;
        uint64_t h = kFnvStart;
        int32_t ok = BreakMeshAtAngle(&in, degrees * kPi / 180.0, &out);
        if (ok) {
          h = Fnv(h, out.points, sizeof out.points[0] * (size_t)out.pointCount);
          h = Fnv(h, out.faces, sizeof out.faces[0] * (size_t)out.faceCount);
          FreeMeshBuffer(&out);
        }
        printf("fingerprint break_angle %-10s %5.0f deg  ok %d  %016llx\n", c.name, degrees, ok,
               (unsigned long long)h);
      }
      MeshArrays m = GridArrays(g);
      List parts;
      const int32_t n = SplitMeshIntoParts(&m, &parts);
      uint64_t h = kFnvStart;
      for (int32_t k = 0; k < parts.count; k++) {
        MeshArrays *p = (MeshArrays *)ListItem(&parts, k);
        h = Fnv(h, p->points, 3 * sizeof(double) * (size_t)p->pointCount);
        h = Fnv(h, p->faces, 4 * sizeof(int32_t) * (size_t)p->faceCount);
        FreeMeshArrays(p);
      }
      ListFree(&parts);
      printf("fingerprint split_parts %-10s  parts %d  %016llx\n", c.name, n, (unsigned long long)h);
      int32_t ne = 0, *edges = nullptr, *fe = nullptr, *ef = nullptr;
      const int32_t ok = BuildMeshEdgeList(g.pointCount, g.faceCount, g.faces.data(), &ne, &edges, &fe, &ef);
      h = kFnvStart;
      if (ok) {
        h = Fnv(h, edges, 2 * sizeof(int32_t) * (size_t)ne);
        h = Fnv(h, ef, 2 * sizeof(int32_t) * (size_t)ne);
        h = Fnv(h, fe, 4 * sizeof(int32_t) * (size_t)g.faceCount);
      }
      free(edges);
      free(fe);
      free(ef);
      printf("fingerprint edge_list   %-10s  edges %d  %016llx\n", c.name, ne, (unsigned long long)h);
    }
}

// ---- One dynamic-shading drag step ----

struct DragCase {
  AF_NURB_SRF s;
  MeshArrays mesh;
  std::vector<double> u, v;
  DragCase() {
    memset(&s, 0, sizeof s);
    const int n = 8;
    s.dim = 3;
    s.order[0] = s.order[1] = 4;
    s.cv_count[0] = s.cv_count[1] = n;
    s.cv = (double *)malloc(sizeof(double) * 3 * n * n);
    s.knot[0] = (double *)malloc(sizeof(double) * (n + 2));
    s.knot[1] = (double *)malloc(sizeof(double) * (n + 2));
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        double *p = s.cv + 3 * (i * n + j);
        p[0] = i, p[1] = j, p[2] = sin(i) * cos(j);
      }
    for (int d = 0; d < 2; d++)
      for (int k = 0; k < n + 2; k++) s.knot[d][k] = std::min(std::max(k - 2, 0), n - 3);
    AG_SURFACE *srf = nullptr;
    static const int started = ag_init();
    (void)started;
    if (AF_ConvertNurbSrfToAG_SURFACE(&s, &srf) != 0 || !srf) Fail("the bicubic does not convert");
    if (!MeshKernelObject(srf, &mesh, 20.0, 4.0, 20000, 20000, 0, 1)) Fail("no bicubic mesh");
    AG_OB *o = srf;
    ag_ob_delete(&o);
    double u0, u1, v0, v1;
    AF_GetNurbSrfDomain(&s, 0, &u0, &u1);
    AF_GetNurbSrfDomain(&s, 1, &v0, &v1);
    for (int32_t i = 0; i < mesh.pointCount; i++) {
      u.push_back(u0 + mesh.textureCoords[2 * i] * (u1 - u0));
      v.push_back(v0 + mesh.textureCoords[2 * i + 1] * (v1 - v0));
    }
  }
};

DragCase &Drag() {
  static DragCase c;
  return c;
}

void DragStepZento(benchmark::State &state) {
  DragCase &c = Drag();
  std::vector<double> faceNormals(3 * (size_t)c.mesh.faceCount);
  for (auto _ : state) {
    int hint[2] = {0, 0};
    for (int32_t i = 0; i < c.mesh.pointCount; i++)
      AF_EvNurbSrfNormal(&c.s, hint, c.u[i], c.v[i], 0, c.mesh.points + 3 * i, nullptr, nullptr,
                         c.mesh.vertexNormals + 3 * i);
    MeshFaceNormals(c.mesh.faceCount, c.mesh.points, c.mesh.faces, faceNormals.data());
    benchmark::DoNotOptimize(faceNormals.data());
  }
  state.SetItemsProcessed(state.iterations() * c.mesh.pointCount);
  state.counters["triangles"] = c.mesh.faceCount;
}

Handle(Geom_BSplineSurface) OcctBicubic(const AF_NURB_SRF &s) {
  const int nu = s.cv_count[0], nv = s.cv_count[1];
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      const double *p = s.cv + 3 * (i * nv + j);
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
    }
  // The in-house vector leaves out one end knot on each side.
  auto knots = [&](int d, TColStd_Array1OfReal *&k, TColStd_Array1OfInteger *&m) {
    std::vector<double> val;
    std::vector<int> mult;
    const int count = s.order[d] + s.cv_count[d] - 2;
    for (int i = 0; i < count; i++) {
      if (!val.empty() && s.knot[d][i] == val.back()) mult.back()++;
      else val.push_back(s.knot[d][i]), mult.push_back(1);
    }
    mult.front()++;
    mult.back()++;
    k = new TColStd_Array1OfReal(1, (int)val.size());
    m = new TColStd_Array1OfInteger(1, (int)val.size());
    for (size_t i = 0; i < val.size(); i++) k->SetValue((int)i + 1, val[i]), m->SetValue((int)i + 1, mult[i]);
  };
  TColStd_Array1OfReal *ku, *kv;
  TColStd_Array1OfInteger *mu, *mv;
  knots(0, ku, mu);
  knots(1, kv, mv);
  Handle(Geom_BSplineSurface) b = new Geom_BSplineSurface(poles, *ku, *kv, *mu, *mv, 3, 3);
  delete ku;
  delete kv;
  delete mu;
  delete mv;
  return b;
}

void DragStepOcct(benchmark::State &state) {
  DragCase &c = Drag();
  Handle(Geom_BSplineSurface) b = OcctBicubic(c.s);
  std::vector<double> out(6 * (size_t)c.mesh.pointCount);
  for (auto _ : state) {
    for (int32_t i = 0; i < c.mesh.pointCount; i++) {
      gp_Pnt p;
      gp_Vec du, dv;
      b->D1(c.u[i], c.v[i], p, du, dv);
      const gp_Vec n = du.Crossed(dv);
      out[6 * i] = p.X(), out[6 * i + 1] = p.Y(), out[6 * i + 2] = p.Z();
      out[6 * i + 3] = n.X(), out[6 * i + 4] = n.Y(), out[6 * i + 5] = n.Z();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * c.mesh.pointCount);
}

}  // namespace

BENCHMARK(SphereMeshZento)->Name("sphere_mesh/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(SphereMeshBare)->Name("sphere_mesh/bare_mesher")->Unit(benchmark::kMillisecond);
BENCHMARK(SphereMeshOcct)->Name("sphere_mesh/occt")->Unit(benchmark::kMillisecond);
// The sizes as cases of their own, so that each gets its ratio.
const int k_Registered = [] {
  if (getenv("ZT_MESH_FINGERPRINTS")) {
    benchmark::RegisterBenchmark("mesh_ops/fingerprints", Fingerprints)->Iterations(1);
    return 0;
  }
  const struct {
    const char *name;
    void (*ours)(benchmark::State &);
  } ops[] = {{"edge_list", EdgeListZento}, {"split_parts", SplitZento}, {"break_angle", BreakZento}};
  const struct {
    const char *tag;
    int64_t n;
  } sizes[] = {{"1e4", 10000}, {"1e5", 100000}, {"1e6", 1000000}};
  for (const auto &op : ops)
    for (const auto &sz : sizes) {
      const std::string base = std::string(op.name) + "_" + sz.tag;
      benchmark::RegisterBenchmark((base + "/zento").c_str(), op.ours)->Arg(sz.n)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "/occt").c_str(), ConnectOcct)->Arg(sz.n)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "/occt_kept").c_str(), ConnectOcctKept)->Arg(sz.n)->Unit(benchmark::kMillisecond);
    }
  return 0;
}();
BENCHMARK(DragStepZento)->Name("drag_step/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(DragStepOcct)->Name("drag_step/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
