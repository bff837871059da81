// bench_model_file.cpp: the model file over a model of 10^4 cubic curves of
// ten spans and 10^3 trimmed bicubic faces, each with a hole, in a document
// with no viewports: SaveScene and the read of ReadModelFile (hanger trees
// built), beside OCCT's BinTools::Write and BinTools::Read of the same
// geometry as one compound, in the same run.  A second variant gives every
// face a render mesh (ours as the cached mesh, OCCT's as its triangulation)
// that both write and read.  Items are objects.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ2d.hxx>

#include "../tests/app/kobject_fixtures.h"
#include "bench_app.h"
#include "bench_util.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "display/viewport.h"
#include "document/undo.h"

namespace {

// Builds one scene twice, as application objects and as OCCT shapes, then times writing and
// reading it in both forms. The first benchmark to run triggers TheModelScene, which creates the
// objects, writes all four files and keeps everything in a static ModelScene that later benchmarks
// reuse. The read benchmarks therefore have their files even when run alone. SaveOurs and ReadOurs
// work on global application state, the object list and the mesh counts in the headers, and put
// back what they changed after their timed loops.
constexpr int kCurves = 10000;
constexpr int kSpans = 10;
constexpr int kFaces = 1000;
constexpr int kMeshSide = 11;  // render mesh: 11 x 11 points, 200 triangles
constexpr double kHoleRadius = 0.8;  // in a 3 x 3 patch
const char *const kOurs = "/tmp/zt_bench_model_file/model.3dm";
const char *const kOursMeshed = "/tmp/zt_bench_model_file/meshed.3dm";
const char *const kPeer = "/tmp/zt_bench_model_file/model.brep";
const char *const kPeerMeshed = "/tmp/zt_bench_model_file/meshed.brep";

struct ModelScene {
  // Kept so that the peer curves can be built again for the meshed compound. Each entry is a flat
  // xyz list of 39 doubles.
  std::vector<std::vector<double>> curves;  // 13 control points each
  std::vector<std::pair<double, double>> faces;  // patch corners
  // Curves come first, then faces, so the header of face k is headers[kCurves + k]. SaveOurs and
  // the mesh step rely on this order.
  std::vector<ObjectHeader *> headers;
  TopoDS_Compound shape, meshed;
  // Set only after the last file is written, so a set-up that stopped half-way is never handed
  // out.
  bool ok = false;
};

// A bicubic 3 x 3 patch at (x, y) with a circular hole at its middle.
AG_OB *HoledPatch(double x, double y) {
  AG_SURFACE *srf = kobject_fixtures::Patch(1, 1, 0.0);
  AG_FACE *face = srf ? ag_face_from_srf(srf) : nullptr;
  if (!face) return nullptr;
  const double c[3] = {1.5, 1.5, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *hole = ag_crv_circle_crn(c, kHoleRadius, n, 3, &status);
  // A missing circle gives -1, so both kinds of failure meet in the one test below. The trim
  // leaves the circle with the caller, which is why both paths delete it.
  const int trimmed = hole ? ag_face_trim_crv(hole, face, 1e-6, 1e-8, &status) : -1;
  if (trimmed != 0) {
    fprintf(stderr, "the hole of a patch was refused (%d, status %d)\n", trimmed, status);
    if (hole) ag_ob_delete_as(&hole);
    ag_ob_delete_as((AG_OB **)&face);
    return nullptr;
  }
  ag_ob_delete_as(&hole);
  const double shift[3] = {x, y, 0};
  // The lambda captures nothing, so it can pass as a plain function pointer, and the shift travels
  // through ctx instead. Moving the face after the trim lets the hole be placed in the coordinates
  // of the unshifted patch.
  MapAgObjectPoints(face, [](const double *in, double *out, void *ctx) {
    const double *d = (const double *)ctx;
    for (int i = 0; i < 3; i++) out[i] = in[i] + d[i];
  }, (void *)shift);
  return face;
}

// A grid render mesh over the patch at (x, y).
void CacheGridMesh(AgObjectHeader *a, double x, double y) {
  // Two triangles per grid cell: 11 x 11 gives 121 points and 2 * 10 * 10 = 200 faces.
  const int n = kMeshSide * kMeshSide, m = 2 * (kMeshSide - 1) * (kMeshSide - 1);
  a->meshPoints = (double *)malloc(sizeof(double) * 3 * n);
  a->meshVertexNormals = (double *)malloc(sizeof(double) * 3 * n);
  a->meshFaces = (int32_t *)malloc(sizeof(int32_t) * 4 * m);
  a->meshFaceNormals = (double *)malloc(sizeof(double) * 3 * m);
  for (int j = 0; j < kMeshSide; j++)
    for (int i = 0; i < kMeshSide; i++) {
      double *p = a->meshPoints + 3 * (j * kMeshSide + i), *v = a->meshVertexNormals + 3 * (j * kMeshSide + i);
      p[0] = x + 3.0 * i / (kMeshSide - 1), p[1] = y + 3.0 * j / (kMeshSide - 1), p[2] = 0;
      v[0] = v[1] = 0, v[2] = 1;
    }
  int q = 0;
  for (int j = 0; j + 1 < kMeshSide; j++)
    for (int i = 0; i + 1 < kMeshSide; i++) {
      const int a0 = j * kMeshSide + i;
      // Each face has four indices, and a triangle repeats its last one. The first cell, with a0 =
      // 0, gives {0, 1, 12, 12} and {0, 12, 11, 11}, both counter-clockwise seen from +z, in
      // agreement with the vertex normals.
      const int t[2][4] = {{a0, a0 + 1, a0 + kMeshSide + 1, a0 + kMeshSide + 1},
                           {a0, a0 + kMeshSide + 1, a0 + kMeshSide, a0 + kMeshSide}};
      for (const auto &f : t) memcpy(a->meshFaces + 4 * q++, f, sizeof f);
    }
  a->meshPointCount = n;
  a->meshFaceCount = m;
  // Needs the points and the faces already filled in, as it derives the face normals from them.
  MeshFaceNormals(m, a->meshPoints, a->meshFaces, a->meshFaceNormals);
}

Handle(Geom_BSplineCurve) PeerCurve(const std::vector<double> &cv) {
  const int n = (int)cv.size() / 3;
  TColgp_Array1OfPnt poles(1, n);
  for (int j = 0; j < n; j++) poles.SetValue(j + 1, gp_Pnt(cv[3 * j], cv[3 * j + 1], cv[3 * j + 2]));
  // OCCT takes distinct knots with multiplicities. The end knots count 4 times and the 9 inner
  // ones once, 17 in all, which matches 13 poles plus order 4.
  TColStd_Array1OfReal knots(1, kSpans + 1);
  TColStd_Array1OfInteger mults(1, kSpans + 1);
  for (int k = 0; k <= kSpans; k++) {
    knots.SetValue(k + 1, k);
    mults.SetValue(k + 1, k == 0 || k == kSpans ? 4 : 1);
  }
  return new Geom_BSplineCurve(poles, knots, mults, 3);
}

TopoDS_Face PeerFace(double x, double y) {
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  // Evenly spaced poles make the patch linear in its parameters: u = 0.5 lies at x + 1.5. That is
  // what lets the hole below be given in parameter space.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) poles.SetValue(i + 1, j + 1, gp_Pnt(x + i, y + j, 0));
  TColStd_Array1OfReal knots(1, 2);
  knots.SetValue(1, 0), knots.SetValue(2, 1);
  TColStd_Array1OfInteger mults(1, 2);
  mults.SetValue(1, 4), mults.SetValue(2, 4);
  Handle(Geom_BSplineSurface) srf = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
  BRepBuilderAPI_MakeFace outer(srf, 0, 1, 0, 1, 1e-7);
  // The patch is 3 wide over a parameter range of 1, so the centre 1.5 becomes 0.5 and the radius
  // 0.8 becomes about 0.267.
  Handle(Geom2d_Circle) c = new Geom2d_Circle(gp_Circ2d(gp_Ax2d(gp_Pnt2d(0.5, 0.5), gp_Dir2d(1, 0)), kHoleRadius / 3));
  TopoDS_Edge e = BRepBuilderAPI_MakeEdge(c, srf);
  // An edge made from a 2D curve on a surface has no 3D curve yet; this computes it.
  BRepLib::BuildCurves3d(e);
  TopoDS_Wire hole = BRepBuilderAPI_MakeWire(e);
  // The circle runs counter-clockwise and would bound the disc itself. Reversed, it bounds the
  // material outside it, as an inner wire must.
  hole.Reverse();
  BRepBuilderAPI_MakeFace withHole(outer.Face());
  withHole.Add(hole);
  return withHole.Face();
}

ModelScene *TheModelScene() {
  static ModelScene s;
  static bool made = false;
  if (made) return s.ok ? &s : nullptr;
  // Set before any work, so a failed set-up is not tried again: later calls return nullptr at once
  // and their benchmarks are skipped.
  made = true;
  if (!StartBenchApplication("/tmp/zt_bench_model_file")) return nullptr;
  DestroyAllViewports();
  // The fixed seed gives the same curves on every run, so timings can be compared between runs.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-40, 40), d(-0.5, 0.5);
  BRep_Builder b;
  b.MakeCompound(s.shape);
  for (int k = 0; k < kCurves; ++k) {
    const double x = u(rng), y = u(rng);
    std::vector<double> cv;
    for (int j = 0; j < kSpans + 3; j++) {
      cv.push_back(x + 0.3 * j + d(rng));
      cv.push_back(y + d(rng));
      cv.push_back(d(rng));
    }
    s.curves.push_back(cv);
    ObjectHeader *h = NewAgObject(kobject_fixtures::CubicSpline(3, cv));
    if (!h) return nullptr;
    HookupHeader(h);
    s.headers.push_back(h);
    b.Add(s.shape, BRepBuilderAPI_MakeEdge(PeerCurve(cv)).Edge());
  }
  for (int k = 0; k < kFaces; ++k) {
    // Rows of 20 faces at a pitch of 4, which leaves a gap of 1 between the 3 x 3 patches. Face 21
    // lands at (-36, -36).
    const double x = -40 + 4.0 * (k % 20), y = -40 + 4.0 * (k / 20);
    s.faces.push_back({x, y});
    AG_OB *face = HoledPatch(x, y);
    ObjectHeader *h = face ? NewAgObject(face) : nullptr;
    if (!h) {
      fprintf(stderr, "a holed patch could not be made\n");
      return nullptr;
    }
    HookupHeader(h);
    s.headers.push_back(h);
    b.Add(s.shape, PeerFace(x, y));
  }
  if (!SaveScene(kOurs, 0)) fprintf(stderr, "the model could not be saved\n");
  if (!SaveScene(kOurs, 0) || !BinTools::Write(s.shape, kPeer, Standard_False, Standard_False,
                                               BinTools_FormatVersion_CURRENT))
    return nullptr;
  // The meshed variant: every face with its render mesh.
  for (size_t k = 0; k < s.faces.size(); k++)
    CacheGridMesh(AgHeader(s.headers[kCurves + k]), s.faces[k].first, s.faces[k].second);
  if (!SaveScene(kOursMeshed, 0)) return nullptr;
  b.MakeCompound(s.meshed);
  for (size_t k = 0; k < s.faces.size(); k++) {
    // New faces, not those of s.shape: OCCT stores a triangulation in the face data that copies
    // share, so meshing the old ones would change the plain compound too.
    TopoDS_Face f = PeerFace(s.faces[k].first, s.faces[k].second);
    // The constructor does the meshing and leaves the triangulation in f; the temporary itself is
    // not needed.
    BRepMesh_IncrementalMesh(f, 0.05);
    b.Add(s.meshed, f);
  }
  for (int k = 0; k < kCurves; ++k) b.Add(s.meshed, BRepBuilderAPI_MakeEdge(PeerCurve(s.curves[k])).Edge());
  if (!BinTools::Write(s.meshed, kPeerMeshed, Standard_True, Standard_False, BinTools_FormatVersion_CURRENT))
    return nullptr;
  s.ok = true;
  return &s;
}

void SaveOurs(benchmark::State &state, const char *file, bool meshed) {
  ModelScene *s = TheModelScene();
  if (!s) return state.SkipWithError("the application or the model did not start");
  // The meshed variant needs the caches, which the scene keeps after its
  // set-up; the plain one drops them for the run.
  std::vector<AgObjectHeader> saved;
  if (!meshed)
    for (int k = 0; k < kFaces; k++) {
      AgObjectHeader *a = AgHeader(s->headers[kCurves + k]);
      // A shallow copy, used only for its two counts. The mesh arrays stay with the object, so
      // restoring the counts brings the mesh back.
      saved.push_back(*a);
      a->meshPointCount = a->meshFaceCount = 0;
    }
  for (auto _ : state)
    if (!SaveScene(file, 0)) return state.SkipWithError("SaveScene failed");
  // Empty for the meshed variant, so nothing is restored there.
  for (size_t k = 0; k < saved.size(); k++) {
    AgObjectHeader *a = AgHeader(s->headers[kCurves + k]);
    a->meshPointCount = saved[k].meshPointCount;
    a->meshFaceCount = saved[k].meshFaceCount;
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)s->headers.size());
}

void ReadOurs(benchmark::State &state, const char *file) {
  ModelScene *s = TheModelScene();
  if (!s) return state.SkipWithError("the application or the model did not start");
  // The scene's own objects step aside for the reads.
  ObjectHeader *kept = FirstHeader;
  FirstHeader = nullptr;
  int objects = 0;
  for (auto _ : state) {
    ModelReadStatus status;
    if (ReadModelFile(file, 0, &status) != 1) return state.SkipWithError(status.reason);
    objects = status.objects;
    // Freeing the objects and layers just read is not part of the read time, and it keeps them
    // from piling up from one pass to the next.
    state.PauseTiming();
    FreeAllHeaders();
    ListFree(&LayerTable);
    state.ResumeTiming();
  }
  FirstHeader = kept;
  state.SetItemsProcessed(state.iterations() * (int64_t)objects);
}

void WritePeer(benchmark::State &state, bool meshed) {
  ModelScene *s = TheModelScene();
  if (!s) return state.SkipWithError("the application or the model did not start");
  for (auto _ : state)
    BinTools::Write(meshed ? s->meshed : s->shape, meshed ? kPeerMeshed : kPeer, meshed, Standard_False,
                    BinTools_FormatVersion_CURRENT);
  state.SetItemsProcessed(state.iterations() * (int64_t)(kCurves + kFaces));
}

void ReadPeer(benchmark::State &state, const char *file) {
  ModelScene *s = TheModelScene();
  if (!s) return state.SkipWithError("the application or the model did not start");
  for (auto _ : state) {
    // A new shape for each pass, so no read starts from the result of the one before.
    TopoDS_Shape shape;
    BinTools::Read(shape, file);
    benchmark::DoNotOptimize(shape);
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)(kCurves + kFaces));
}

// BENCHMARK registers functions that take only the state, so these wrappers fix the file and the
// mesh choice.
void BM_Save(benchmark::State &state) { SaveOurs(state, kOurs, false); }
void BM_SaveMeshed(benchmark::State &state) { SaveOurs(state, kOursMeshed, true); }
void BM_Open(benchmark::State &state) { ReadOurs(state, kOurs); }
void BM_OpenMeshed(benchmark::State &state) { ReadOurs(state, kOursMeshed); }
void BM_WritePeer(benchmark::State &state) { WritePeer(state, false); }
void BM_WritePeerMeshed(benchmark::State &state) { WritePeer(state, true); }
void BM_ReadPeer(benchmark::State &state) { ReadPeer(state, kPeer); }
void BM_ReadPeerMeshed(benchmark::State &state) { ReadPeer(state, kPeerMeshed); }

// The names pair up as case/zento and case/occt, so both sides of a case must keep the same text
// before the slash.
BENCHMARK(BM_Save)->Name("write_1e4_curves_1e3_faces/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePeer)->Name("write_1e4_curves_1e3_faces/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Name("read_1e4_curves_1e3_faces/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeer)->Name("read_1e4_curves_1e3_faces/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMeshed)->Name("write_meshed/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePeerMeshed)->Name("write_meshed/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeshed)->Name("read_meshed/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeerMeshed)->Name("read_meshed/occt")->Unit(benchmark::kMillisecond);

}  // namespace

ZT_BENCHMARK_MAIN()
