// 3D Studio file speed: a mesh of 65535 points and 65535 triangles written
// and read through Write3dsFile / Read3dsFile (the application headless,
// the reader's bounds checks on) beside lib3ds 1.3 writing and reading the
// same mesh, files on tmpfs (/dev/shm when present, else /tmp; ZT_BENCH_TMP
// overrides).  Items are triangles.  Read3dsFile also builds the mesh
// object (edges, normals, box); the toolkit's load alone is timed too.
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_app.h"
#include "bench_util.h"
#include "display/objects.h"
#include "document/object.h"
#include "exchange/studio3ds.h"
#include "platform/toolkit3ds.h"

namespace {

const int32_t kPoints = 65535, kTriangles = 65535;

std::string TmpDir() {
  if (const char *dir = getenv("ZT_BENCH_TMP")) return dir;
  struct stat st;
  return stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
}

// Point i of the grid, and triangle i over three neighbouring points.
void GridPoint(int32_t i, float p[3]) {
  p[0] = (float)(i % 256);
  p[1] = (float)(i / 256);
  p[2] = (float)((i * 7) % 13) * 0.25f;
}
void GridTriangle(int32_t i, int32_t f[3]) {
  const int32_t a = i % (kPoints - 257);
  f[0] = a;
  f[1] = a + 1;
  f[2] = a + 256;
}

struct Setup {
  std::string ours, peer;
  bool ok = false;
  Setup() {
    const std::string dir = TmpDir() + "/zt_bench_3ds_" + std::to_string(getpid());
    if (!StartBenchApplication(dir.c_str())) return;
    ours = dir + "/ours.3ds";
    peer = dir + "/peer.3ds";
    double *p = (double *)malloc(3 * (size_t)kPoints * sizeof(double));
    int32_t *f = (int32_t *)malloc(4 * (size_t)kTriangles * sizeof(int32_t));
    for (int32_t i = 0; i < kPoints; i++) {
      float q[3];
      GridPoint(i, q);
      for (int k = 0; k < 3; k++) p[3 * i + k] = q[k];
    }
    for (int32_t i = 0; i < kTriangles; i++) {
      GridTriangle(i, f + 4 * i);
      f[4 * i + 3] = f[4 * i + 2];
    }
    ObjectHeader *h = NewMeshObject(kPoints, kTriangles, p, f);
    if (!h) return;
    HookupHeader(h);
    ok = Write3dsFile(ours.c_str(), 0) == 1;
  }
};

Setup &TheSetup() {
  static Setup s;
  return s;
}

Lib3dsFile *PeerFile() {
  Lib3dsFile *file = lib3ds_file_new();
  Lib3dsMesh *m = lib3ds_mesh_new("obj1");
  lib3ds_mesh_new_point_list(m, kPoints);
  lib3ds_mesh_new_face_list(m, kTriangles);
  for (int32_t i = 0; i < kPoints; i++) GridPoint(i, m->pointL[i].pos);
  for (int32_t i = 0; i < kTriangles; i++) {
    int32_t t[3];
    GridTriangle(i, t);
    for (int k = 0; k < 3; k++) m->faceL[i].points[k] = (Lib3dsWord)t[k];
    m->faceL[i].flags = 7;
  }
  lib3ds_file_insert_mesh(file, m);
  return file;
}

void BM_Write_Zento(benchmark::State &state) {
  Setup &s = TheSetup();
  if (!s.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state)
    if (Write3dsFile(s.ours.c_str(), 0) != 1) state.SkipWithError("write failed");
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

// lib3ds builds its own file record from the mesh, as Write3dsFile builds
// its database from the model.
void BM_Write_Lib3ds(benchmark::State &state) {
  Setup &s = TheSetup();
  for (auto _ : state) {
    Lib3dsFile *file = PeerFile();
    if (!lib3ds_file_save(file, s.peer.c_str())) state.SkipWithError("lib3ds save failed");
    lib3ds_file_free(file);
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

void BM_Read_Zento(benchmark::State &state) {
  Setup &s = TheSetup();
  if (!s.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    if (Read3dsFile(s.ours.c_str()) != 1) state.SkipWithError("read failed");
    state.PauseTiming();
    FreeHeader(FirstHeader);  // the mesh just read
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

void BM_Load_Zento(benchmark::State &state) {
  Setup &s = TheSetup();
  for (auto _ : state) {
    File3ds *f = Open3dsFile(s.ours.c_str(), "rb");
    Database3ds *db = AllocDatabase3ds();
    if (!f || !LoadDatabase3ds(f, db) || CountMeshes3ds(db) != 1) state.SkipWithError("load failed");
    FreeDatabase3ds(&db);
    Close3dsFile(&f);
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

// lib3ds reads our file (the same mesh) into its record.
void BM_Read_Lib3ds(benchmark::State &state) {
  Setup &s = TheSetup();
  for (auto _ : state) {
    Lib3dsFile *file = lib3ds_file_load(s.ours.c_str());
    if (!file) state.SkipWithError("lib3ds load failed");
    lib3ds_file_free(file);
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

}  // namespace

BENCHMARK(BM_Write_Zento)->Name("Write3ds/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Lib3ds)->Name("Write3ds/lib3ds")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Zento)->Name("Read3ds/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Lib3ds)->Name("Read3ds/lib3ds")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Zento)->Name("Load3ds/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Lib3ds)->Name("Load3ds/lib3ds")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
