// Tests of the STL writer: exact binary and text layouts, the facet count
// patched at the end, reported write and seek failures, and files read back
// by an independent reader (Debian's admesh) with the same facets, among
// them a meshed sphere that admesh finds closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "af_test_util.h"
#include "mesh_test_util.h"
#include "writer_internal.h"

using namespace meshtest;

namespace {

std::string TmpPath(const char *name) { return std::string(ZT_TEST_TMP_DIR) + "/" + name; }

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

uint32_t U32(const std::string &b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; k--) v = (v << 8) | (unsigned char)b[at + k];
  return v;
}

float F32(const std::string &b, size_t at) {
  const uint32_t bits = U32(b, at);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

/* Writes the given triangles to an STL file. */
int WriteStl(const std::string &path, int binary, const std::vector<std::array<std::array<double, 3>, 3>> &tris) {
  FILE *f = fopen(path.c_str(), binary ? "wb" : "w");
  if (!f) return -100;
  AF_STL_FILE stl;
  int r = AF_STLW_Begin(binary, f, 0, nullptr, &stl);
  for (const auto &t : tris)
    if (!r) r = AF_STLW_WriteFacet(t[0].data(), t[1].data(), t[2].data(), &stl);
  if (!r) r = AF_STLW_End(&stl);
  fclose(f);
  return r;
}

/* admesh's report of a file, or "" when admesh is not installed. */
std::string Admesh(const std::string &path) {
  if (access("/usr/bin/admesh", X_OK) != 0) return "";
  const std::string cmd = "/usr/bin/admesh '" + path + "' 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

/* The first number after a label in admesh's report (the "Original"
 * column), or -1. */
double AdmeshValue(const std::string &report, const std::string &label) {
  const size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  const size_t colon = report.find(':', at);
  return atof(report.c_str() + colon + 1);
}

}  // namespace

TEST(MeshStl, EmptyBinaryFileIsItsHeaderAndAZeroCount) {
  const std::string path = TmpPath("empty.stl");
  ASSERT_EQ(0, WriteStl(path, 1, {}));
  const std::string b = ReadAll(path);
  ASSERT_EQ(84u, b.size());
  EXPECT_EQ(0u, U32(b, 80));
  const std::string title = "Alder Ford Binary STL ( Mar 11 1997 )\r\n";
  EXPECT_EQ(title, b.substr(0, title.size()));
  EXPECT_EQ(std::string(78 - title.size(), ' '), b.substr(title.size(), 78 - title.size()));
  EXPECT_EQ('\n', b[78]);
  EXPECT_EQ('\r', b[79]);
}

TEST(MeshStl, BinaryFacetsAreFiftyBytesEachAndCounted) {
  for (int n : {1, 3, 250}) {
    std::vector<std::array<std::array<double, 3>, 3>> tris;
    for (int i = 0; i < n; i++) tris.push_back({{{0.1 * i, 0, 0}, {1, 0, 0}, {0, 1, 0.25}}});
    const std::string path = TmpPath("facets.stl");
    ASSERT_EQ(0, WriteStl(path, 1, tris));
    const std::string b = ReadAll(path);
    ASSERT_EQ(84u + 50u * n, b.size()) << n;
    EXPECT_EQ((uint32_t)n, U32(b, 80)) << n;
    /* The last facet: its corners converted to the nearest float, and the
     * unit normal of its plane. */
    const size_t f = 84 + 50 * (size_t)(n - 1);
    EXPECT_EQ((float)(0.1 * (n - 1)), F32(b, f + 12));
    EXPECT_EQ(0.25f, F32(b, f + 44));
    double N[3];
    AF_NormalTo3Points(tris.back()[0].data(), tris.back()[1].data(), tris.back()[2].data(), N);
    for (int k = 0; k < 3; k++) EXPECT_EQ((float)N[k], F32(b, f + 4 * k));
    EXPECT_EQ(0, b[f + 48]);
    EXPECT_EQ(0, b[f + 49]);
  }
}

uint32_t Bits(float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  return b;
}

using Triangle = std::array<std::array<double, 3>, 3>;

/* Awkward triangles among random ones, 2995 of them: a count that ends in
 * a partial batch and spans several buffers. */
std::vector<Triangle> AwkwardTriangles() {
  const double inf = INFINITY, nan = NAN;
  std::vector<Triangle> tris = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},                 /* two equal legs */
      {{{0, 0, 0}, {1, 0, 0}, {0.5, 0.8660254037844386, 0}}}, /* nearly equilateral */
      {{{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}},                 /* equal legs, apex up */
      {{{0, 0, -0.0}, {-0.0, 1, 0}, {1, -0.0, -0.0}}},     /* signed zeros */
      {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},                 /* one point */
      {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},                 /* collinear */
      {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2 + 1e-15}}},         /* nearly collinear */
      {{{1e300, 0, 0}, {0, 1e300, 0}, {0, 0, 1e300}}},     /* squares overflow */
      {{{-1e300, 0, 0}, {1e300, 1e300, 0}, {0, 0, 1e300}}},/* differences overflow */
      {{{1e-300, 0, 0}, {0, 1e-300, 0}, {0, 0, 1e-300}}},  /* squares underflow */
      {{{1000, 1000, 1000}, {1000 + 1e-9, 1000, 1000}, {1000, 1000 + 1e-9, 1000 + 1e-12}}},
      {{{inf, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}},                 /* normal along -x */
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},                 /* along +y */
  };
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  while (tris.size() < 3000) {
    std::array<std::array<double, 3>, 3> t;
    const int kind = (int)(rng() % 5);
    for (auto &p : t)
      for (double &x : p) {
        x = u(rng);
        if (kind == 1) x = floor(4 * x) / 4; /* ties and zeros */
        if (kind == 2) x = ldexp(x, (int)(rng() % 200) - 100);
        if (kind == 4) x = rng() % 3 ? floor(2 * x) : -0.0; /* signed zeros in the solve */
      }
    if (kind == 3)
      for (int d = 0; d < 3; d++) t[2][d] = t[0][d] + 1e-9 * (t[1][d] - t[0][d]) + 1e-13 * u(rng);
    tris.push_back(t);
  }
  tris.resize(3000 - 5); /* not a whole number of batches */
  return tris;
}

/* The float bits of AF_NormalTo3Points' normal, zero where it fails. */
std::array<uint32_t, 3> RoutineNormalBits(const Triangle &t) {
  double N[3];
  if (AF_NormalTo3Points(t[0].data(), t[1].data(), t[2].data(), N) < 0) N[0] = N[1] = N[2] = 0.0;
  return {Bits((float)N[0]), Bits((float)N[1]), Bits((float)N[2])};
}

/* Binary facets are gathered in batches for their normals and in a buffer
 * for the file.  Whatever the triangle, each facet carries the float bits
 * of AF_NormalTo3Points' normal (zero where it fails) and of its corners. */
TEST(MeshStl, BinaryFacetsCarryTheTriangleNormalBitForBit) {
  const std::vector<Triangle> tris = AwkwardTriangles();
  const std::string path = TmpPath("normals.stl");
  ASSERT_EQ(0, WriteStl(path, 1, tris));
  const std::string b = ReadAll(path);
  ASSERT_EQ(84u + 50u * tris.size(), b.size());
  EXPECT_EQ((uint32_t)tris.size(), U32(b, 80));
  for (size_t i = 0; i < tris.size(); i++) {
    const auto &t = tris[i];
    const std::array<uint32_t, 3> N = RoutineNormalBits(t);
    const size_t f = 84 + 50 * i;
    for (int k = 0; k < 3; k++) ASSERT_EQ(N[k], U32(b, f + 4 * k)) << "facet " << i;
    for (int c = 0; c < 3; c++)
      for (int k = 0; k < 3; k++)
        ASSERT_EQ(Bits((float)t[c][k]), U32(b, f + 12 + 12 * c + 4 * k)) << "facet " << i;
  }
}

/* The writer takes the widest vector lanes the processor runs; every
 * narrower width it can run must give the same bits, batch by batch,
 * partial batches included. */
TEST(MeshStl, EveryLaneWidthGivesTheTriangleNormalBits) {
  const std::vector<Triangle> tris = AwkwardTriangles();
  const int widest = AF_STLW_FacetNormalBitsWidth(0, 0, nullptr, nullptr);
  for (int width : {2, 4, 8}) {
    if (width > widest) continue;
    SCOPED_TRACE(width);
    for (size_t at = 0; at < tris.size(); at += AF_STL_BATCH) {
      const int n = (int)std::min<size_t>(AF_STL_BATCH, tris.size() - at);
      double corners[9][AF_STL_BATCH] = {};
      for (int l = 0; l < n; l++)
        for (int i = 0; i < 3; i++)
          for (int d = 0; d < 3; d++) corners[3 * i + d][l] = tris[at + l][i][d];
      uint32_t bits[3][AF_STL_BATCH];
      ASSERT_EQ(width, AF_STLW_FacetNormalBitsWidth(width, n, corners, bits));
      for (int l = 0; l < n; l++) {
        const std::array<uint32_t, 3> N = RoutineNormalBits(tris[at + l]);
        for (int k = 0; k < 3; k++) ASSERT_EQ(N[k], bits[k][l]) << "triangle " << at + l;
      }
    }
  }
}

TEST(MeshStl, DegenerateFacetGetsZeroNormal) {
  const std::string path = TmpPath("degenerate.stl");
  ASSERT_EQ(0, WriteStl(path, 1, {{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}, {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}}));
  const std::string b = ReadAll(path);
  ASSERT_EQ(184u, b.size());
  for (size_t f : {84u, 134u})
    for (int k = 0; k < 3; k++) EXPECT_EQ(0.0f, F32(b, f + 4 * k));
}

TEST(MeshStl, TextFileLayout) {
  const std::string path = TmpPath("one.stl");
  ASSERT_EQ(0, WriteStl(path, 0, {{{{0, 0, 0}, {2, 0, 0}, {0, 0.5, 1e-7}}}}));
  double N[3];
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 0.5, 1e-7};
  AF_NormalTo3Points(a, b, c, N);
  char normal[128];
  snprintf(normal, sizeof normal, "  facet normal %.6e %.6e %.6e\n", N[0], N[1], N[2]);
  const std::string expect = std::string("solid OBJECT\n") + normal +
                             "    outer loop\n"
                             "      vertex 0.000000e+00 0.000000e+00 0.000000e+00\n"
                             "      vertex 2.000000e+00 0.000000e+00 0.000000e+00\n"
                             "      vertex 0.000000e+00 5.000000e-01 1.000000e-07\n"
                             "    endloop\n"
                             "  endfacet\n"
                             "endsolid OBJECT\n";
  EXPECT_EQ(expect, ReadAll(path));
}

TEST(MeshStl, ArgumentChecksQuoteTheirConditions) {
  MessageCapture cap;
  AF_STL_FILE stl;
  FILE *f = fopen(TmpPath("checks.stl").c_str(), "wb");
  ASSERT_NE(nullptr, f);
  struct Case {
    int result;
    const char *text;
  } cases[] = {
      {AF_STLW_Begin(1, f, 0, nullptr, nullptr), "ILLEGAL INPUT: (pSTLFile != NULL) failed"},
      {AF_STLW_Begin(1, nullptr, 0, nullptr, &stl), "ILLEGAL INPUT: (pFile != NULL) failed"},
      {AF_STLW_Begin(1, f, 1, nullptr, &stl), "ILLEGAL INPUT: (xform != NULL) failed"},
  };
  for (const Case &c : cases) EXPECT_EQ(AF_ILLEGAL_INPUT, c.result) << c.text;
  for (const Case &c : cases) EXPECT_TRUE(cap.Has(c.text)) << c.text;
  AF_XFORM x;
  AF_IdentityXform(x);
  x[0][3] = 5;
  ASSERT_EQ(0, AF_STLW_Begin(1, f, 1, x, &stl));
  EXPECT_EQ(5.0, stl.xform[0][3]);
  const double P[3] = {0, 0, 0};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_STLW_WriteFacet(P, nullptr, P, &stl));
  EXPECT_EQ("ILLEGAL INPUT: (P0 && P1 && P2) failed", cap.Last());
  stl.facet_count = -1;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_STLW_End(&stl));
  EXPECT_EQ("ILLEGAL INPUT: (pSTLFile->facet_count >= 0) failed", cap.Last());
  EXPECT_EQ("mesh_stl.cpp", BaseName(cap.messages().back().file));
  fclose(f);
}

TEST(MeshStl, WriteAndSeekFailuresAreReported) {
  const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {0, 1, 0};
  {
    /* A file open only for reading refuses the header. */
    const std::string path = TmpPath("readonly.stl");
    fclose(fopen(path.c_str(), "wb"));
    for (int binary : {0, 1}) {
      FILE *f = fopen(path.c_str(), "rb");
      MessageCapture cap;
      AF_STL_FILE stl;
      EXPECT_EQ(AF_UNABLE_TO_WRITE, AF_STLW_Begin(binary, f, 0, nullptr, &stl)) << binary;
      EXPECT_EQ(1u, cap.errors()) << binary;
      EXPECT_EQ(AF_UNABLE_TO_WRITE, AF_STLW_WriteFacet(A, B, C, &stl)) << binary;
      EXPECT_EQ(0, stl.facet_count);
      fclose(f);
    }
  }
  if (access("/dev/full", W_OK) == 0) {
    /* A full device fails when the buffered facets are flushed. */
    FILE *f = fopen("/dev/full", "wb");
    MessageCapture cap;
    AF_STL_FILE stl;
    ASSERT_EQ(0, AF_STLW_Begin(1, f, 0, nullptr, &stl));
    ASSERT_EQ(0, AF_STLW_WriteFacet(A, B, C, &stl));
    EXPECT_EQ(AF_UNABLE_TO_WRITE, AF_STLW_End(&stl));
    EXPECT_TRUE(cap.Has("AF_STLW_End: unable to write the STL facets"));
    fclose(f);
    /* Facets fill the writer's buffer before it goes to the file: the
     * facet that finds the full buffer unwritable fails and is not
     * counted, and the stream in error takes no more. */
    f = fopen("/dev/full", "wb");
    ASSERT_EQ(0, AF_STLW_Begin(1, f, 0, nullptr, &stl));
    int written = 0, rc = 0;
    while (written < 10000 && (rc = AF_STLW_WriteFacet(A, B, C, &stl)) == 0) written++;
    EXPECT_EQ(AF_UNABLE_TO_WRITE, rc);
    EXPECT_GT(written, 1000);
    EXPECT_EQ(written, stl.facet_count);
    EXPECT_EQ(AF_UNABLE_TO_WRITE, AF_STLW_WriteFacet(A, B, C, &stl));
    EXPECT_EQ(written, stl.facet_count);
    fclose(f);
  }
  {
    /* A pipe cannot seek back to the count. */
    int fd[2];
    ASSERT_EQ(0, pipe(fd));
    FILE *f = fdopen(fd[1], "wb");
    MessageCapture cap;
    AF_STL_FILE stl;
    ASSERT_EQ(0, AF_STLW_Begin(1, f, 0, nullptr, &stl));
    EXPECT_EQ(AF_UNABLE_TO_SEEK, AF_STLW_End(&stl));
    EXPECT_TRUE(cap.Has("AF_STLW_End: unable to seek to the STL facet count"));
    fclose(f);
    close(fd[0]);
  }
}

TEST(MeshStl, IndependentReaderFindsTheSameFacets) {
  std::vector<std::array<std::array<double, 3>, 3>> tris;
  for (int i = 0; i < 17; i++) tris.push_back({{{(double)i, 0, 0}, {i + 1.0, 0, 0}, {i + 0.5, 1, 0.5}}});
  for (int binary : {1, 0}) {
    const std::string path = TmpPath(binary ? "strip_bin.stl" : "strip_txt.stl");
    ASSERT_EQ(0, WriteStl(path, binary, tris));
    const std::string report = Admesh(path);
    if (report.empty()) GTEST_SKIP() << "admesh is not installed (Debian package admesh)";
    EXPECT_EQ(17, AdmeshValue(report, "Number of facets")) << report;
    EXPECT_NE(std::string::npos, report.find(binary ? "Binary STL file" : "ASCII STL file")) << report;
  }
}

TEST(MeshStl, MeshedSphereIsClosedForAnIndependentReader) {
  Sphere s;
  Params p(s, 8, 6);
  p.SeamAndPoles();
  p.p.cos_tol = 0.98;
  AF_MESH *m = nullptr;
  ASSERT_EQ(0, AF_MeshSurface(&p.p, &m));
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(m));
  std::vector<std::array<std::array<double, 3>, 3>> tris;
  for (const auto &t : Triangles(m)) {
    if (m->vtx[t[0]].point == m->vtx[t[1]].point || m->vtx[t[1]].point == m->vtx[t[2]].point ||
        m->vtx[t[2]].point == m->vtx[t[0]].point)
      continue; /* collapsed at a pole */
    std::array<std::array<double, 3>, 3> tri;
    for (int k = 0; k < 3; k++)
      for (int d = 0; d < 3; d++) tri[k][d] = Pt(m, t[k])[d];
    tris.push_back(tri);
  }
  AF_DestroyMesh(&m);
  const std::string path = TmpPath("sphere.stl");
  ASSERT_EQ(0, WriteStl(path, 1, tris));
  EXPECT_EQ(84u + 50u * tris.size(), ReadAll(path).size());
  const std::string report = Admesh(path);
  if (report.empty()) GTEST_SKIP() << "admesh is not installed (Debian package admesh)";
  EXPECT_EQ((double)tris.size(), AdmeshValue(report, "Number of facets")) << report;
  EXPECT_EQ(0, AdmeshValue(report, "Facets with 1 disconnected edge")) << report;
  EXPECT_EQ(0, AdmeshValue(report, "Facets reversed")) << report;
  EXPECT_EQ(0, AdmeshValue(report, "Backwards edges")) << report;
  EXPECT_EQ(1, AdmeshValue(report, "Number of parts")) << report;
  const double volume = AdmeshValue(report, "Volume");
  const double exact = 4.0 / 3.0 * kPi * s.R * s.R * s.R;
  EXPECT_LT(volume, exact);
  EXPECT_GT(volume, 0.98 * exact);
}
