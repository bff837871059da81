// Binary STL writing speed: 10^6 triangles of a wavy height field written to
// a file on tmpfs (/dev/shm when present, else /tmp; ZT_BENCH_TMP overrides),
// opening and closing included, beside OCCT's RWStl::WriteBinary on the same
// triangles.  Both compute the facet normals; bytes/s is the file size over
// the time, and both files must come out the same size.
#include <OSD_Path.hxx>
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#include <sys/stat.h>
#include <unistd.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "bench_util.h"

namespace {

/* 708 x 706 cells of two triangles: 999,696 facets. */
const int kCellsX = 708, kCellsY = 706;
const int kFacets = 2 * kCellsX * kCellsY;
const int64_t kFileBytes = 84 + 50 * (int64_t)kFacets;

std::string TmpDir() {
  if (const char *dir = getenv("ZT_BENCH_TMP")) return dir;
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

struct Field {
  std::vector<double> xyz;         /* grid nodes, 3 doubles each */
  std::vector<int> tri;            /* node indices, 3 per facet */
  Handle(Poly_Triangulation) occt; /* the same nodes and facets */
  Field() {
    const int nx = kCellsX + 1, ny = kCellsY + 1;
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) {
        const double x = 0.01 * i, y = 0.01 * j;
        xyz.insert(xyz.end(), {x, y, 0.2 * sin(3 * x) * cos(2 * y)});
      }
    for (int j = 0; j < kCellsY; j++)
      for (int i = 0; i < kCellsX; i++) {
        const int a = j * nx + i, b = a + 1, c = a + nx, d = c + 1;
        tri.insert(tri.end(), {a, b, d, a, d, c});
      }
    occt = new Poly_Triangulation(nx * ny, kFacets, Standard_False);
    for (int n = 0; n < nx * ny; n++)
      occt->SetNode(n + 1, gp_Pnt(xyz[3 * n], xyz[3 * n + 1], xyz[3 * n + 2]));
    for (int f = 0; f < kFacets; f++)
      occt->SetTriangle(f + 1, Poly_Triangle(tri[3 * f] + 1, tri[3 * f + 1] + 1, tri[3 * f + 2] + 1));
  }
};

Field &F() {
  static Field f;
  return f;
}

void Finish(benchmark::State &state, const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size != kFileBytes)
    state.SkipWithError("the file does not have the expected size");
  unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * (int64_t)kFacets);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void Ours(benchmark::State &state) {
  const Field &f = F();
  const std::string path = TmpDir() + "/zt_bench_ours.stl";
  for (auto _ : state) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) {
      state.SkipWithError("cannot open the output file");
      return;
    }
    AF_STL_FILE stl;
    int rc = AF_STLW_Begin(1, file, 0, nullptr, &stl);
    const double *p = f.xyz.data();
    for (int k = 0; !rc && k < kFacets; k++) {
      const int *t = &f.tri[3 * (size_t)k];
      rc = AF_STLW_WriteFacet(p + 3 * t[0], p + 3 * t[1], p + 3 * t[2], &stl);
    }
    if (!rc) rc = AF_STLW_End(&stl);
    fclose(file);
    if (rc) {
      state.SkipWithError("the writer failed");
      return;
    }
  }
  Finish(state, path);
}

void Occt(benchmark::State &state) {
  const Field &f = F();
  const std::string path = TmpDir() + "/zt_bench_occt.stl";
  for (auto _ : state) {
    if (!RWStl::WriteBinary(f.occt, OSD_Path(path.c_str()))) {
      state.SkipWithError("RWStl::WriteBinary failed");
      return;
    }
  }
  Finish(state, path);
}

}  // namespace

BENCHMARK(Ours)->Name("StlWriteBinary/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("StlWriteBinary/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
