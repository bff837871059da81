// Mesh file reading speed: a 10^6-face DXF polyface, the same faces as 10^6
// DXF 3DFACEs, a 10^6-triangle raw file and a 65535-point LightWave LWOB
// file, each read by our reader into a counting sink (no document, no
// display) and by libassimp's importer (Assimp::Importer::ReadFile, no
// post-processing) in the same run.  The files are written once, by the
// small writers below, into tmpfs (/dev/shm when present, else /tmp;
// ZT_BENCH_TMP overrides).  Items are faces read; both readers must report
// the face count the file holds, else the case is marked as an error.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "bench_util.h"
#include "exchange/dxf.h"
#include "exchange/lwo.h"
#include "exchange/raw.h"

namespace {

// 1000 x 500 cells of two triangles: 10^6 faces over 1001 x 501 points.
const int kCellsX = 1000, kCellsY = 500;
const int64_t kGridFaces = 2 * (int64_t)kCellsX * kCellsY;
// 255 x 257 points, the most a LightWave object file holds, in
// 254 x 256 quads.
const int kLwoX = 255, kLwoY = 257;
const int64_t kLwoFaces = (int64_t)(kLwoX - 1) * (kLwoY - 1);

std::string TmpDir() {
  if (const char *dir = getenv("ZT_BENCH_TMP")) return dir;
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

// The height field of every case.
void GridPoint(int i, int j, double p[3]) {
  p[0] = 0.01 * i;
  p[1] = 0.01 * j;
  p[2] = 0.2 * sin(3 * p[0]) * cos(2 * p[1]);
}

// The two triangles of cell (i, j), as 0-based point indices of a grid nx
// points wide.
void CellTriangles(int i, int j, int nx, int t[2][3]) {
  const int a = j * nx + i, b = a + 1, c = a + nx, d = c + 1;
  t[0][0] = a, t[0][1] = b, t[0][2] = d;
  t[1][0] = a, t[1][1] = d, t[1][2] = c;
}

// ---- Writers of the bench's files ----

bool WritePolyfaceDxf(const std::string &path) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const int nx = kCellsX + 1, ny = kCellsY + 1;
  fprintf(f, "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n66\n     1\n10\n0.0\n20\n0.0\n30\n0.0\n"
             "70\n    64\n71\n%d\n72\n%lld\n",
          nx * ny, (long long)kGridFaces);
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      double p[3];
      GridPoint(i, j, p);
      fprintf(f, "  0\nVERTEX\n  8\n0\n10\n%.6lf\n20\n%.6lf\n30\n%.6lf\n70\n   192\n", p[0], p[1], p[2]);
    }
  for (int j = 0; j < kCellsY; j++)
    for (int i = 0; i < kCellsX; i++) {
      int t[2][3];
      CellTriangles(i, j, nx, t);
      for (const auto &tri : t)
        fprintf(f,
                "  0\nVERTEX\n  8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n70\n   128\n71\n    %d\n72\n    %d\n"
                "73\n    %d\n",
                tri[0] + 1, tri[1] + 1, tri[2] + 1);
    }
  fprintf(f, "  0\nSEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n");
  return fclose(f) == 0;
}

bool Write3dFaceDxf(const std::string &path) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const int nx = kCellsX + 1;
  fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
  for (int j = 0; j < kCellsY; j++)
    for (int i = 0; i < kCellsX; i++) {
      int t[2][3];
      CellTriangles(i, j, nx, t);
      for (const auto &tri : t) {
        double p[4][3];
        for (int k = 0; k < 3; k++) GridPoint(tri[k] % nx, tri[k] / nx, p[k]);
        fprintf(f, "  0\n3DFACE\n  8\n0\n");
        for (int k = 0; k < 4; k++) {
          const double *q = p[k < 3 ? k : 2];
          fprintf(f, " 1%d\n%.6lf\n 2%d\n%.6lf\n 3%d\n%.6lf\n", k, q[0], k, q[1], k, q[2]);
        }
      }
    }
  fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
  return fclose(f) == 0;
}

bool WriteRaw(const std::string &path) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const int nx = kCellsX + 1;
  fprintf(f, "Object1\n");
  for (int j = 0; j < kCellsY; j++)
    for (int i = 0; i < kCellsX; i++) {
      int t[2][3];
      CellTriangles(i, j, nx, t);
      for (const auto &tri : t) {
        double p[3][3];
        for (int k = 0; k < 3; k++) GridPoint(tri[k] % nx, tri[k] / nx, p[k]);
        fprintf(f, " %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf\t%.6lf \n", p[0][0], p[0][1],
                p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2]);
      }
    }
  return fclose(f) == 0;
}

void PutU2(FILE *f, uint32_t v) {
  fputc((int)((v >> 8) & 0xFF), f);
  fputc((int)(v & 0xFF), f);
}

void PutU4(FILE *f, uint32_t v) {
  PutU2(f, v >> 16);
  PutU2(f, v & 0xFFFF);
}

void PutId(FILE *f, const char id[4]) { fwrite(id, 1, 4, f); }

void PutFloat(FILE *f, double v) {
  const float x = (float)v;
  uint32_t u;
  memcpy(&u, &x, sizeof u);
  PutU4(f, u);
}

// FORM LWOB with PNTS, SRFS ("Default"), POLS (quads on surface 1) and a
// SURF with its COLR.
bool WriteLwob(const std::string &path) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t pnts = 12u * kLwoX * kLwoY;
  const char name[8] = "Default";  // with its terminator: even
  const uint32_t srfs = sizeof name;
  const uint32_t pols = (uint32_t)kLwoFaces * (2 + 4 * 2 + 2);
  const uint32_t surf = sizeof name + 4 + 2 + 4;
  const uint32_t form = 4 + (8 + pnts) + (8 + srfs) + (8 + pols) + (8 + surf);
  PutId(f, "FORM");
  PutU4(f, form);
  PutId(f, "LWOB");
  PutId(f, "PNTS");
  PutU4(f, pnts);
  for (int j = 0; j < kLwoY; j++)
    for (int i = 0; i < kLwoX; i++) {
      double p[3];
      GridPoint(i, j, p);
      PutFloat(f, p[0]);  // the file's order is x, z, y
      PutFloat(f, p[2]);
      PutFloat(f, p[1]);
    }
  PutId(f, "SRFS");
  PutU4(f, srfs);
  fwrite(name, 1, sizeof name, f);
  PutId(f, "POLS");
  PutU4(f, pols);
  for (int j = 0; j + 1 < kLwoY; j++)
    for (int i = 0; i + 1 < kLwoX; i++) {
      const int a = j * kLwoX + i;
      PutU2(f, 4);
      PutU2(f, (uint32_t)a);
      PutU2(f, (uint32_t)(a + kLwoX));
      PutU2(f, (uint32_t)(a + kLwoX + 1));
      PutU2(f, (uint32_t)(a + 1));
      PutU2(f, 1);
    }
  PutId(f, "SURF");
  PutU4(f, surf);
  fwrite(name, 1, sizeof name, f);
  PutId(f, "COLR");
  PutU2(f, 4);
  fputc(200, f), fputc(100, f), fputc(50, f), fputc(0, f);
  return fclose(f) == 0;
}

// ---- The files, written once ----

struct Files {
  std::string polyface, faces3d, raw, lwo;
  bool ok = false;
  Files() {
    const std::string dir = TmpDir();
    polyface = dir + "/zt_bench_polyface.dxf";
    faces3d = dir + "/zt_bench_3dface.dxf";
    raw = dir + "/zt_bench_triangles.raw";
    lwo = dir + "/zt_bench_grid.lwo";
    ok = WritePolyfaceDxf(polyface) && Write3dFaceDxf(faces3d) && WriteRaw(raw) && WriteLwob(lwo);
  }
  ~Files() {
    unlink(polyface.c_str());
    unlink(faces3d.c_str());
    unlink(raw.c_str());
    unlink(lwo.c_str());
  }
};

const Files &TheFiles() {
  static Files files;
  return files;
}

// ---- Ours: the readers into a sink that only counts ----

struct Counts {
  int64_t meshes = 0, points = 0, faces = 0;
};

int32_t CountMesh(void *d, int32_t np, int32_t nf, double *p, int32_t *f, const ExchangeMeshStyle *) {
  Counts *c = (Counts *)d;
  c->meshes++;
  c->points += np;
  c->faces += nf;
  free(p);
  free(f);
  return 1;
}
int32_t CountPoint(void *, const double *) { return 1; }
int32_t CountLine(void *, const double *, const double *) { return 1; }
int32_t CountCurve(void *, AG_CURVE *) { return 0; }
int32_t CountChunk(void *, const char *, const uint8_t *, size_t) { return -1; }
int32_t CountViewport(void *, const ExchangeViewport *) { return 1; }

typedef int32_t (*ReaderFn)(const char *path, const ExchangeSink *sink);

void Ours(benchmark::State &state, ReaderFn read, const std::string Files::*file, int64_t faces) {
  const Files &files = TheFiles();
  if (!files.ok) {
    state.SkipWithError("the bench files could not be written");
    return;
  }
  Counts c;
  for (auto _ : state) {
    c = Counts();
    ExchangeSink sink = {&c, CountMesh, CountPoint, CountLine, CountCurve, CountChunk, CountViewport, NULL};
    if (read((files.*file).c_str(), &sink) != 1) {
      state.SkipWithError("the reader refused the file");
      return;
    }
  }
  if (c.faces != faces) state.SkipWithError("the reader did not give the file's faces");
  state.SetItemsProcessed(state.iterations() * faces);
}

// ---- The peer ----

void Peer(benchmark::State &state, const std::string Files::*file, int64_t faces) {
  const Files &files = TheFiles();
  if (!files.ok) {
    state.SkipWithError("the bench files could not be written");
    return;
  }
  int64_t read = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile((files.*file).c_str(), 0);
    if (!scene) {
      state.SkipWithError(("assimp: " + std::string(importer.GetErrorString())).c_str());
      return;
    }
    read = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) read += scene->mMeshes[m]->mNumFaces;
    benchmark::DoNotOptimize(read);
  }
  if (read != faces) state.SkipWithError("assimp did not give the file's faces");
  state.SetItemsProcessed(state.iterations() * faces);
}

}  // namespace

BENCHMARK_CAPTURE(Ours, polyface, ReadDxfWithSink, &Files::polyface, kGridFaces)
    ->Name("DxfPolyface/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, polyface, &Files::polyface, kGridFaces)
    ->Name("DxfPolyface/assimp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, faces3d, ReadDxfWithSink, &Files::faces3d, kGridFaces)
    ->Name("Dxf3dFace/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, faces3d, &Files::faces3d, kGridFaces)
    ->Name("Dxf3dFace/assimp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, raw, ReadRawTrianglesWithSink, &Files::raw, kGridFaces)
    ->Name("RawTriangles/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, raw, &Files::raw, kGridFaces)
    ->Name("RawTriangles/assimp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, lwo, ReadLwoFileWithSink, &Files::lwo, kLwoFaces)
    ->Name("LwobGrid/zento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, lwo, &Files::lwo, kLwoFaces)
    ->Name("LwobGrid/assimp")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
