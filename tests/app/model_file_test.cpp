// The model file with the application started as zt_main starts it: save,
// read and save again over a model of every kind of object, the quantised
// mesh chunk's cases, the chunks as they lie on disk, damaged and crafted
// files (cut, changed under a checksum, unknown, zero-length, overlong
// chunks, a mutation sweep), a save that cannot write, and the golden file.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "display/bitmap_files.h"
#include "display/dib.h"
#include "display/model_file.h"
#include "display/named_views.h"
#include "display/objects.h"
#include "document/layer.h"
#include "document/undo.h"
#include "kobject_fixtures.h"
#include "viewport_fixture.h"

using namespace kobject_fixtures;

namespace {

// Saves models, reads them back and compares the result both as objects in memory and as raw bytes
// on disk. The helpers walk a file as chunks, a typecode and a length followed by data, and build
// the bytes a second save should give. Reading puts each new object at the head of the list, so
// one round trip reverses the objects and two restore them. ModelFileTest builds models and
// reopens files into an emptied document, CraftedFile writes chunks by hand, and the damage tests
// alter saved bytes and check the reported status.
typedef std::vector<uint8_t> Bytes;

// A file that cannot be opened gives an empty vector, not an error. The golden file test relies on
// this to notice a missing file.
Bytes ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncation matters where a shorter, cut version replaces an existing file under the same name;
// otherwise the old tail would remain.
void WriteFileBytes(const std::string &path, const Bytes &b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write((const char *)b.data(), (std::streamsize)b.size());
}

// The caller must leave four bytes from at. Each byte is widened before its shift, since a byte of
// 0x80 or more shifted by 24 would overflow an int.
uint32_t Le32(const Bytes &b, size_t at) {
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Overwrites four bytes in place and never grows the vector. 0x80000000 is stored as 00 00 00 80.
void PutLe32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// One chunk of a byte run: its typecode, where it starts and its size with
// the header (8 for a value chunk).
struct MfTestChunk {
  uint32_t type;
  // Counted from the start of the whole byte run, not of the enclosing container, so it can go
  // straight to Slice.
  size_t at;
  size_t size;
};

// A value chunk keeps its value where others keep their length, so no data follows it.
// MDL_TRACE_HIDDEN is such a chunk inside a viewport, which is why the caller must say where it is
// looking.
bool IsValueChunk(uint32_t t, bool inViewport) { return (t & 0x80000000u) || (inViewport && t == MDL_TRACE_HIDDEN); }

// The chunks from..to, one level.
std::vector<MfTestChunk> Chunks(const Bytes &b, size_t from, size_t to, bool inViewport = false) {
  std::vector<MfTestChunk> v;
  // Stops when fewer than 8 bytes, one header, are left. Each step advances by at least 8, so a
  // zero length cannot hang the loop.
  for (size_t at = from; at + 8 <= to;) {
    const uint32_t t = Le32(b, at), len = Le32(b, at + 4);
    // The size is not checked against to, so this walker is meant for intact files. The tests
    // locate chunks in the saved bytes first and damage a copy afterwards.
    const size_t size = IsValueChunk(t, inViewport) ? 8 : 8 + (size_t)len;
    v.push_back({t, at, size});
    at += size;
  }
  return v;
}

// Where the chunks after the file start and its start-text chunk begin.
size_t BodyStart(const Bytes &b) { return AF_FILE_START_SIZE + 8 + Le32(b, AF_FILE_START_SIZE + 4); }

// The start text with the lines that change from save to save masked.
std::string MaskedStart(const Bytes &b) {
  // Skips the fixed file start and the 8-byte header of the start-text chunk, leaving just its
  // text.
  std::string text(b.begin() + AF_FILE_START_SIZE + 8, b.begin() + (long)BodyStart(b));
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    out += (line.rfind("Last modified:", 0) == 0 || line.rfind("Preprocessor:", 0) == 0) ? "<masked>\n" : line + "\n";
  return out;
}

// Tells object containers from tables such as layers and viewports. Kernel objects are recognised
// by their range, not by one typecode, so the mask must be applied first.
bool IsObjectChunk(uint32_t t) {
  return (t & MDL_KERNEL_MASK) == MDL_KERNEL_RANGE || t == MDL_POINT || t == MDL_SPOTLIGHT || t == MDL_MESH_OBJECT;
}

// Copies the n bytes from at; the range must lie inside b.
Bytes Slice(const Bytes &b, size_t at, size_t n) { return Bytes(b.begin() + (long)at, b.begin() + (long)(at + n)); }

// A point container with its user-data chunks in reverse order.
Bytes ReversePointUserData(const Bytes &b, const MfTestChunk &c) {
  // A point's data begins with its three coordinates, 24 bytes, and its child chunks follow them.
  // Starting the walk at c.at + 8 would read the coordinates as chunk headers.
  const size_t inner = c.at + 8 + 24;
  std::vector<MfTestChunk> kids = Chunks(b, inner, c.at + c.size);
  std::vector<MfTestChunk> data;
  for (const auto &k : kids)
    if (k.type == MDL_USER_DATA) data.push_back(k);
  Bytes out = Slice(b, c.at, 8 + 24);
  // Counts down while the children are copied in order. With two user-data chunks the first place
  // receives data[1] and the second data[0]; children of other kinds stay where they were.
  size_t next = data.size();
  for (const auto &k : kids) {
    const MfTestChunk &use = k.type == MDL_USER_DATA ? data[--next] : k;
    const Bytes part = Slice(b, use.at, use.size);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// What a read and a save make of a file: the same chunks with the object
// containers (and the user data of points) in reverse order.
Bytes ExpectedAfterRoundTrip(const Bytes &b) {
  // Tables are copied in their order as they are met, while objects are collected and appended
  // afterwards from last to first.
  const size_t body = BodyStart(b);
  Bytes out = Slice(b, 0, body);
  std::vector<MfTestChunk> objects;
  for (const auto &c : Chunks(b, body, b.size())) {
    if (IsObjectChunk(c.type)) {
      objects.push_back(c);
      continue;
    }
    const Bytes part = Slice(b, c.at, c.size);
    out.insert(out.end(), part.begin(), part.end());
  }
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    // Points need the extra step because reading also puts each user-data entry at the head of its
    // list.
    const Bytes part = it->type == MDL_POINT ? ReversePointUserData(b, *it) : Slice(b, it->at, it->size);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::string BodyOf(const Bytes &b) { return std::string(b.begin() + (long)BodyStart(b), b.end()); }

// The ag_ob_write bytes of a kernel object.
std::string StreamOf(AG_OB *ob) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  ag_ob_write(ob, f);
  // The buffer and its size are valid only once the stream is flushed or closed, so the string is
  // built after this.
  fclose(f);
  std::string s(buf, size);
  free(buf);
  return s;
}

int CountModel() {
  int n = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) n++;
  return n;
}

// A mesh of a grid of nx by ny points in z = 0 (quads), heap arrays.
ObjectHeader *GridMesh(int nx, int ny, bool normals, bool uv, double z = 0.0) {
  // Both nx and ny must be at least 2: a single row or column has no quads, and the texture
  // coordinates divide by nx - 1 and ny - 1.
  const int n = nx * ny, m = (nx - 1) * (ny - 1);
  double *p = (double *)malloc(sizeof(double) * 3 * n);
  int32_t *f = (int32_t *)malloc(sizeof(int32_t) * 4 * m);
  double *nv = normals ? (double *)malloc(sizeof(double) * 3 * n) : nullptr;
  double *tc = uv ? (double *)malloc(sizeof(double) * 2 * n) : nullptr;
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      const int k = j * nx + i;
      p[3 * k] = i * 0.5;
      p[3 * k + 1] = j * 0.25;
      // The height is not flat: the remainder runs from 0 to 4, so z varies by up to 0.4 above the
      // given value. The quantisation test depends on that range.
      p[3 * k + 2] = z + 0.1 * ((i * 7 + j * 3) % 5);
      // A fixed vector of unit length, since 0.36 + 0.64 = 1. It is not the true normal of the
      // surface.
      if (nv) nv[3 * k] = 0, nv[3 * k + 1] = 0.6, nv[3 * k + 2] = 0.8;
      if (tc) tc[2 * k] = (double)i / (nx - 1), tc[2 * k + 1] = (double)j / (ny - 1);
    }
  int q = 0;
  for (int j = 0; j + 1 < ny; j++)
    for (int i = 0; i + 1 < nx; i++, q++) {
      const int a = j * nx + i;
      // Corners run around the quad. With nx = 3 the first face is 0, 1, 4, 3.
      f[4 * q] = a, f[4 * q + 1] = a + 1, f[4 * q + 2] = a + nx + 1, f[4 * q + 3] = a + nx;
    }
  // The arrays are handed over and not freed here. Texture coordinates come before normals in this
  // call, the reverse of WriteMeshChunk.
  return CreateMeshObject(n, m, p, tc, nv, f);
}

}  // namespace

// Adds to the viewport fixture what file tests need: paths in the test's folder, adding objects as
// commands, opening a file into an emptied document, and one model that fills nearly every kind of
// chunk.
class ModelFileTest : public ViewportTest {
 protected:
  void TearDown() override {
    // The flag is global. A test that stops between setting and clearing it would otherwise change
    // how the next test reads.
    g_ReadIntoUndo = 0;
    ViewportTest::TearDown();
  }
  std::string Path(const char *name) { return folder_ + "/" + name; }
  void Add(ObjectHeader *h) {
    ASSERT_NE(h, nullptr);
    // Runs as a command so that the addition is recorded for undo. The new object becomes
    // FirstHeader, and the tests rely on that to adjust it right after the call.
    InCommand([h] { AddObjectToDocument(h); });
  }
  void AddKernel(AG_OB *ob) { Add(NewAgObject(ob)); }
  // Reads the file into an emptied model as Open does.
  int32_t OpenInto(const std::string &path, ModelReadStatus *status = nullptr) {
    // Objects, viewports and layers are all emptied before the read, so what a test finds
    // afterwards came from the file. The 0 passed below asks for a plain read rather than a merge.
    ClearModel();
    DestroyAllViewports();
    ListFree(&LayerTable);
    return ReadModelFile(path.c_str(), 0, status);
  }
  // A model of every kind: kernel curves, a face with a render cache, a
  // shell, meshes with and without normals and texture coordinates, a
  // spotlight, an annotated point, four layers, a named plane and view,
  // and a viewport with a tracing bitmap.
  void BuildRichModel(bool bigMesh) {
    // Default already holds index 0, so Walls, Roof and Glass become layers 1, 2 and 3. The
    // indices used below count on this order.
    for (const char *name : {"Walls", "Roof", "Glass"}) ASSERT_GE(AddLayer(name), 0);
    LayerAt(2)->visible = 0;
    LayerAt(3)->thawed = 0;
    LayerAt(1)->color[0] = 200;
    CurrentLayer = 1;
    const double a[3] = {0, 0, 0}, b[3] = {4, 1, 2};
    AddKernel(LineCurve(a, b));
    AddKernel(CubicSpline(3, {0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 1, 0, 4, 3, 2}));
    AddKernel(AnnulusFace(5, 5, 2, 1));
    // The face was added last, so it is at the head of the list.
    AgObjectHeader *face = AgHeader(FirstHeader);
    face->header.textureFile = strdup("wood.bmp");
    face->header.bumpFile = strdup("bumps.bmp");
    face->header.transparency = 3;
    face->header.color[1] = 7;
    face->header.shine = 9;
    // A small render cache: a quad of two triangles.
    face->meshPointCount = 4;
    face->meshFaceCount = 2;
    face->meshPoints = (double *)malloc(sizeof(double) * 12);
    const double cache[12] = {3, 3, 0, 7, 3, 0, 7, 7, 0, 3, 7, 0};
    memcpy(face->meshPoints, cache, sizeof cache);
    face->meshFaces = (int32_t *)malloc(sizeof(int32_t) * 8);
    // Four indices a face; a triangle repeats its last corner, as in 0, 1, 2, 2.
    const int32_t tri[8] = {0, 1, 2, 2, 0, 2, 3, 3};
    memcpy(face->meshFaces, tri, sizeof tri);
    face->meshFaceNormals = (double *)malloc(sizeof(double) * 6);
    MeshFaceNormals(2, face->meshPoints, face->meshFaces, face->meshFaceNormals);
    AddKernel(BoxShell(10));
    Add(GridMesh(6, 5, true, true));
    Add(GridMesh(4, 3, false, false, 2.0));
    // FirstHeader is now the 4 by 3 mesh without normals or texture coordinates.
    FirstHeader->textureFile = strdup("tiles.bmp");
    FirstHeader->layer = 2;
    if (bigMesh) Add(GridMesh(256, 256, false, true));  // 65536 points: 32-bit faces
    ConeRecord cone = {{{1, 2, 3}, {1, 0, 0}, {0, 1, 0}}, 2.0, 5.0};
    Add(NewSpotlightObject(&cone));
    SpotlightOf(FirstHeader)->hotspot = 0.75;
    const double p[3] = {1, 1, 1};
    Add(NewPointHeader(p));
    // The value is a run of bytes with an explicit count. The 5 leaves out the terminating zero,
    // while the 3 for "12" below includes it, so both forms go through the file.
    SetUserDataValue(FindOrAddUserData(FirstHeader, "A"), "first", 5);
    SetUserDataValue(FindOrAddUserData(FirstHeader, ANNOTATE_DOT_KEY), "12", 3);
    FirstHeader->layer = 3;
    NamedCplaneRecord plane = {strdup("Slanted"), {{1, 2, 3}, {0, 1, 0}, {0, 0, 1}}, 2.5, 12, 4};
    ASSERT_TRUE(ListAppend(&g_NamedCplanes, &plane));
    NamedViewRecord view = {};
    view.name = strdup("Corner");
    view.view = {2, 1, {1, 2, 3}, 0.1, 0.2, 0.3, 4.0, 50.0};
    view.cplane = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    view.gridSpacing = 1.0, view.gridSections = 10, view.gridThickEvery = 5;
    view.showGrid = 1, view.showAxes = 0, view.showAxesIcon = 1;
    ASSERT_TRUE(ListAppend(&g_NamedViews, &view));
    Viewport *vp = FirstViewport;
    DIBHeader *dib = CreateDIB(8, 4, 24);
    ASSERT_NE(dib, nullptr);
    // The bitmap is written to disk because the viewport names this file, and the round-trip test
    // expects a bitmap in the viewport after reading.
    const std::string trace = Path("trace.bmp");
    ASSERT_EQ(WriteBMPFile(dib, trace.c_str()), 1);
    free(dib);
    vp->traceBitmap = CreateDIB(8, 4, 8);
    // Row pointers refer into the bitmap, so they have to be made after it and again whenever it
    // is replaced.
    vp->traceRows = DIBRowPointers(vp->traceBitmap);
    snprintf(vp->traceFileName, sizeof vp->traceFileName, "%s", trace.c_str());
    vp->traceFrame = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    vp->traceExtent[0] = 8, vp->traceExtent[1] = 4;
    vp->traceHidden = 1;
  }
};

// ---- Round trips ----

TEST_F(ModelFileTest, ASaveReadSaveReversesTheObjectsAndASecondRoundTripGivesTheFirstFile) {
  // Includes the large mesh, so that both widths of face index pass through a full round trip.
  BuildRichModel(true);
  std::vector<std::string> streams;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (GetHeaderAgObject(h)) streams.insert(streams.begin(), StreamOf(GetHeaderAgObject(h)));
  // The streams were inserted at the front above, which puts them in the reversed order expected
  // after one read.
  const std::string p1 = Path("one.3dm"), p2 = Path("two.3dm"), p3 = Path("three.3dm");
  ASSERT_EQ(SaveScene(p1.c_str(), 0), 1);
  ModelReadStatus status;
  ASSERT_EQ(OpenInto(p1, &status), 1) << status.reason;
  EXPECT_EQ(status.damaged, 0);
  // Four kernel objects, three meshes, the spotlight and the point.
  EXPECT_EQ(status.objects, 9);
  // The kernel objects read back write the same kernel stream.
  std::vector<std::string> back;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (GetHeaderAgObject(h)) back.push_back(StreamOf(GetHeaderAgObject(h)));
  EXPECT_EQ(back, streams);
  EXPECT_EQ(CurrentLayer, 1);
  ASSERT_EQ(LayerTable.count, 4);
  EXPECT_STREQ(LayerAt(2)->name, "Roof");
  EXPECT_EQ(LayerAt(2)->visible, 0);
  EXPECT_EQ(LayerAt(3)->thawed, 0);
  EXPECT_EQ(LayerAt(1)->color[0], 200);
  ASSERT_NE(FirstViewport, nullptr);
  EXPECT_NE(FirstViewport->traceBitmap, nullptr);
  EXPECT_EQ(FirstViewport->traceHidden, 1);
  ASSERT_EQ(SaveScene(p2.c_str(), 0), 1);
  const Bytes b1 = ReadFileBytes(p1), b2 = ReadFileBytes(p2);
  // Compared from the first chunk after the start text, since that text holds lines that differ
  // between saves.
  EXPECT_TRUE(BodyOf(ExpectedAfterRoundTrip(b1)) == BodyOf(b2));
  ASSERT_EQ(OpenInto(p2), 1);
  ASSERT_EQ(SaveScene(p3.c_str(), 0), 1);
  const Bytes b3 = ReadFileBytes(p3);
  // Reversing twice gives the original order, so the third file must match the first byte for byte
  // without any rearranging.
  EXPECT_TRUE(BodyOf(b1) == BodyOf(b3));
  EXPECT_EQ(MaskedStart(b1), MaskedStart(b3));
}

TEST_F(ModelFileTest, AnEmptyModelWritesItsTablesAndReadsThemBack) {
  const std::string p = Path("empty.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 0), 1);
  const Bytes b = ReadFileBytes(p);
  std::vector<MfTestChunk> top = Chunks(b, BodyStart(b), b.size());
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top[0].type, MDL_CURRENT_LAYER);  // first after the file start
  int viewports = 0, layers = 0;
  for (const auto &c : top) {
    EXPECT_FALSE(IsObjectChunk(c.type));
    viewports += c.type == MDL_VIEWPORT;
    layers += c.type == MDL_LAYER;
  }
  EXPECT_EQ(viewports, 3);
  EXPECT_EQ(layers, 1);
  // Taken before OpenInto, which destroys the viewports these titles belong to.
  const std::vector<std::string> titles = Titles();
  ASSERT_EQ(OpenInto(p), 1);
  EXPECT_EQ(Titles(), titles);
  EXPECT_EQ(LayerTable.count, 1);
  EXPECT_EQ(FirstHeader, nullptr);
}

TEST_F(ModelFileTest, MeshPointsComeBackWithinHalfAQuantisationStep) {
  Add(GridMesh(9, 7, true, true));
  MeshObject *src = MeshOf(FirstHeader);
  // A copy is needed because OpenInto clears the model, and the source mesh with it.
  std::vector<double> points(src->points, src->points + 3 * src->pointCount);
  // The extents of the 9 by 7 grid: 8 steps of 0.5, 6 steps of 0.25, and a height varying by 0.4.
  const double range[3] = {4.0, 1.5, 0.4};
  const std::string p = Path("mesh.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 0), 1);
  ASSERT_EQ(OpenInto(p), 1);
  MeshObject *m = MeshOf(FirstHeader);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->pointCount, 63);
  // Rounding to the nearest of 65535 steps loses at most half a step. Along x that is 0.5 * 4 /
  // 65535, about 0.00003; the added 1e-12 allows for floating-point error.
  for (int i = 0; i < 63 * 3; i++) EXPECT_LE(fabs(m->points[i] - points[i]), 0.5 * range[i % 3] / 65535 + 1e-12) << i;
  EXPECT_EQ(m->normalsGiven, 1);
  ASSERT_NE(m->textureCoords, nullptr);
  // Point 62 is the last of the 63, the far corner of the grid, where u is 1.
  EXPECT_NEAR(m->textureCoords[2 * 62], 1.0, 1e-12);
}

// ---- The mesh chunk ----

// The bytes of one mesh data chunk and the arrays read back from it.
struct MeshChunkCase {
  Bytes bytes;
  int32_t n = 0, m = 0;
  double *points = nullptr, *normals = nullptr, *uv = nullptr;
  int32_t *faces = nullptr;
  // Owns the arrays that ReadMeshChunk allocated. The struct must not be copied, or both copies
  // would free them.
  ~MeshChunkCase() { free(points), free(normals), free(uv), free(faces); }
};

static void WriteAndReadMeshChunk(MeshChunkCase &c, int32_t n, int32_t m, const double *p, const double *nv,
                                  const double *uv, const int32_t *f) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buf, &size);
  ASSERT_EQ(WriteMeshChunk(out, n, m, p, nv, uv, f), 1);
  // Closing the stream makes buf and size final; they are copied into the case right after.
  fclose(out);
  c.bytes.assign(buf, buf + size);
  free(buf);
  // The stream reads straight from c.bytes, so the vector must not change until it is closed.
  FILE *in = fmemopen(c.bytes.data(), c.bytes.size(), "rb");
  gooheader h;
  // Here 0 means success, unlike the read and write calls around it, which return 1. The header it
  // fills is what ReadMeshChunk continues from.
  ASSERT_EQ(AF_BeginReadChunk(&h, in), 0);
  EXPECT_EQ(h.typecode, MDL_MESH_DATA);
  EXPECT_EQ(ReadMeshChunk(&h, &c.n, &c.m, &c.points, &c.normals, &c.uv, &c.faces), 1);
  fclose(in);
}

TEST_F(ModelFileTest, TheMeshChunkQuantisesPointsNormalsAndTextureCoordinates) {
  // x: 0, the maximum 1, half a step above 0 rounds up; y flat at 2.5.
  const double step = 1.0 / 65535;
  // x spans 0 to 1, so one step is 1/65535 and the third point lies exactly between codes 0 and 1.
  // A flat y has no extent to divide by.
  const double p[9] = {0, 2.5, 0, 1, 2.5, 1, 0.5 * step, 2.5, 0.25};
  const double nv[9] = {0.5, 1, -1, 0, 0, 1, 0.25, -0.5, 0};
  const double uv[6] = {0, 1, 0.5, 2, -1, 0.25};
  const int32_t f[4] = {0, 1, 2, 2};
  MeshChunkCase c;
  WriteAndReadMeshChunk(c, 3, 1, p, nv, uv, f);
  // A quantised point takes three 16-bit values, 6 bytes, so q + 6 is the x of the second point
  // and q + 12 that of the third.
  const size_t q = 8 + 16 + 48;  // the quantised points
  auto u16 = [&](size_t at) { return (uint16_t)(c.bytes[at] | c.bytes[at + 1] << 8); };
  EXPECT_EQ(u16(q), 0);
  EXPECT_EQ(u16(q + 6), 65535);  // the maximum
  EXPECT_EQ(u16(q + 12), 1);     // half a step rounds up
  EXPECT_EQ(u16(q + 2), 0);      // the flat axis
  EXPECT_EQ(c.points[3], 1.0);   // the maximum comes back exactly
  EXPECT_EQ(c.points[1], 2.5);   // the flat axis reads back its minimum
  EXPECT_EQ(c.points[7], 2.5);
  // Between the start of the points and the normals lie three points of 6 bytes, 18, and one face
  // of four 16-bit indices, 8.
  const size_t normals = q + 18 + 8;
  // Components are scaled by 127 and rounded: 0.5 gives 63.5 and so 64, while 1 and -1 give 127
  // and -127.
  const int8_t expected[3] = {64, 127, -127};
  for (int i = 0; i < 3; i++) EXPECT_EQ((int8_t)c.bytes[normals + i], expected[i]) << i;
  // The value comes back as 64/127, about 0.504, not the 0.5 that was written.
  EXPECT_NEAR(c.normals[0], 64.0 / 127, 1e-15);
  // Three normals at one byte a component take 9 bytes.
  const size_t tex = normals + 9;
  EXPECT_EQ(u16(tex + 2), 65535);  // v 1
  // 0.5 * 65535 is 32767.5, which rounds to 32768.
  EXPECT_EQ(u16(tex + 4), 32768);  // 0.5 rounds up
  // Coordinates outside 0 to 1 are limited to that range, so a repeating texture's 2 does not
  // survive this chunk.
  EXPECT_EQ(u16(tex + 6), 65535);  // 2 clamps
  EXPECT_EQ(u16(tex + 8), 0);      // -1 clamps
  // Three pairs of 16-bit values end the chunk; nothing follows them.
  EXPECT_EQ(c.bytes.size(), tex + 12);
}

TEST_F(ModelFileTest, FacesAreSixteenBitBelow65536PointsAndThirtyTwoFrom65536) {
  for (int32_t n : {65535, 65536}) {
    std::vector<double> p(3 * (size_t)n);
    for (int32_t i = 0; i < n; i++) p[3 * i] = i, p[3 * i + 1] = i % 7, p[3 * i + 2] = 0;
    // The second face uses the highest indices. For 65536 points the largest is 65535, which would
    // still fit 16 bits, but the width is chosen by the point count.
    const int32_t f[8] = {0, 1, 2, 2, n - 1, n - 2, n - 3, n - 4};
    MeshChunkCase c;
    WriteAndReadMeshChunk(c, n, 2, p.data(), nullptr, nullptr, f);
    const size_t faceBytes = n < 65536 ? 8 : 16;
    // With no normals or texture coordinates the chunk ends after the faces: 72 + 393210 + 16 =
    // 393298 bytes for 65535 points.
    EXPECT_EQ(c.bytes.size(), 8 + 16 + 48 + 6 * (size_t)n + 2 * faceBytes) << n;
    EXPECT_EQ(std::vector<int32_t>(c.faces, c.faces + 8), std::vector<int32_t>(f, f + 8)) << n;
  }
}

TEST_F(ModelFileTest, AZeroCountWritesNothingAndReadsNothing) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buf, &size);
  const double p[3] = {0, 0, 0};
  const int32_t f[4] = {0, 0, 0, 0};
  EXPECT_EQ(WriteMeshChunk(out, 0, 1, p, nullptr, nullptr, f), 0);
  EXPECT_EQ(WriteMeshChunk(out, 1, 0, p, nullptr, nullptr, f), 0);
  fclose(out);
  // Not even a chunk header may be written, or the file would hold a mesh chunk without a mesh.
  EXPECT_EQ(size, 0u);
  free(buf);
}

// ---- Chunks on disk ----

TEST_F(ModelFileTest, TextureAndBumpNamesGoToTheirOwnChunksAndComeBack) {
  Add(GridMesh(3, 3, false, false));
  FirstHeader->textureFile = strdup("t.bmp");
  FirstHeader->bumpFile = strdup("b.bmp");
  const std::string p = Path("names.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 0), 1);
  const Bytes b = ReadFileBytes(p);
  const std::vector<MfTestChunk> top = Chunks(b, BodyStart(b), b.size());
  // The mesh is the only object, and objects are written after the tables, so it is the last
  // chunk.
  const MfTestChunk &mesh = top.back();
  ASSERT_EQ(mesh.type, MDL_MESH_OBJECT);
  std::vector<uint32_t> kinds;
  for (const auto &k : Chunks(b, mesh.at + 8, mesh.at + mesh.size)) kinds.push_back(k.type);
  // The order of the child chunks is part of the check, not just their presence.
  EXPECT_EQ(kinds, (std::vector<uint32_t>{MDL_MESH_DATA, MDL_OBJECT_LAYER, MDL_COLOR, MDL_TRANSPARENCY,
                                          MDL_TEXTURE, MDL_BUMP, MDL_END}));
  ASSERT_EQ(OpenInto(p), 1);
  EXPECT_STREQ(FirstHeader->textureFile, "t.bmp");
  EXPECT_STREQ(FirstHeader->bumpFile, "b.bmp");
}

TEST_F(ModelFileTest, SelectedOnlyWritesEveryTableButOnlySelectedObjectsWithoutPointsShown) {
  Add(GridMesh(3, 3, false, false));
  ObjectHeader *shown = FirstHeader;
  Add(GridMesh(4, 3, false, false));
  ObjectHeader *chosen = FirstHeader;
  Add(GridMesh(5, 3, false, false));
  chosen->flags |= HEADER_SELECTED;
  // Turning points on excludes an object from the export although it is selected, so one mesh of
  // the three remains.
  ObjectPointsOn(shown);  // selected, points shown
  const std::string p = Path("export.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 1), 1);
  ASSERT_EQ(OpenInto(p), 1);
  ASSERT_EQ(CountModel(), 1);
  // The meshes have 9, 12 and 15 points, so 12 identifies the chosen one.
  EXPECT_EQ(MeshOf(FirstHeader)->pointCount, 12);
  EXPECT_EQ(CountViewports(), 3);
}

TEST_F(ModelFileTest, AMergeShiftsLayersKeepsTheCurrentLayerAndIsOneUndo) {
  // The file: layers Default and Walls, a point on each.
  ASSERT_GE(AddLayer("Walls"), 0);
  for (int layer : {0, 1}) {
    // The x of each point repeats its layer index, so the points can still be told apart after
    // their layers have been renumbered.
    const double p[3] = {(double)layer, 0, 0};
    Add(NewPointHeader(p));
    FirstHeader->layer = layer;
  }
  const std::string p = Path("walls.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 0), 1);
  // The model: Default, Roof and Glass, current layer 2.
  ClearModel();
  CreateStandardViewports();
  ASSERT_GE(AddLayer("Roof"), 0);
  ASSERT_GE(AddLayer("Glass"), 0);
  CurrentLayer = 2;
  int32_t read = 0;
  InCommand([&] {
    // Set just around the read and inside the command, so that everything the merge adds belongs
    // to one undo record.
    g_ReadIntoUndo = 1;
    read = ReadModelFile(p.c_str(), 1);
    g_ReadIntoUndo = 0;
    // Before the layers fold: the file's layers sit after the three.
    for (ObjectHeader *h = FirstHeader; h; h = h->next) EXPECT_GE(h->layer, 3);
    // Works from index 3 on, where the file's layers begin. The file's Default at 3 folds into
    // layer 0, and Walls moves from 4 down to 3.
    MergeDuplicateLayers(3);
  });
  EXPECT_EQ(read, 1);
  EXPECT_EQ(CurrentLayer, 2);
  EXPECT_EQ(CountViewports(), 3);  // the file's viewports are not merged
  ASSERT_EQ(LayerTable.count, 4);
  EXPECT_STREQ(LayerAt(3)->name, "Walls");
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    EXPECT_EQ(h->layer, PointOf(h)->point[0] == 0 ? 0 : 3);
  EXPECT_EQ(CountModel(), 2);
  // A single undo has to remove both points.
  InCommand([] { UndoCommand(); });
  EXPECT_EQ(CountModel(), 0);
}

// A file built chunk by chunk: the file start, then the given chunks.
class CraftedFile {
 public:
  explicit CraftedFile(const std::string &path) : path_(path) {
    f_ = fopen(path.c_str(), "w+b");
    AF_WriteFileStart(0, MODEL_FILE_INTERFACE_TEXT, NULL, 1, f_);
  }
  // Closing flushes the file. The tests keep the object in an inner block so that this happens
  // before they open the file for reading.
  ~CraftedFile() {
    if (f_) fclose(f_);
  }
  FILE *file() { return f_; }
  // A chunk that is nothing but a header, with v in the place of the length; it needs no End.
  void Short(uint32_t t, uint32_t v) { gooheader h; AF_BeginWriteChunk(t, (int32_t)v, &h, f_); }
  // Open chunks are kept on a stack because they nest. End finishes the one opened last, so each
  // Begin needs its End in reverse order.
  void Begin(uint32_t t) { stack_.emplace_back(); AF_BeginWriteChunk(t, 0, &stack_.back(), f_); }
  void End() { AF_EndWriteChunk(&stack_.back()); stack_.pop_back(); }
  void Raw(const void *p, size_t n) { fwrite(p, 1, n, f_); }
  // Writes the low byte first whatever the machine's own order.
  void U32(uint32_t v) { uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)}; Raw(b, 4); }
  void Doubles(std::initializer_list<double> v) { for (double d : v) Raw(&d, 8); }
  // The length comes first and the terminating zero is not written.
  void String(const char *s) { U32((uint32_t)strlen(s)); Raw(s, strlen(s)); }
  void Close() { fclose(f_); f_ = nullptr; }
 private:
  std::string path_;
  FILE *f_;
  std::vector<gooheader> stack_;
};

TEST_F(ModelFileTest, CraftedChunksFollowTheirRules) {
  const std::string p = Path("crafted.3dm");
  {
    CraftedFile c(p);
    // Names layer 1 before any layer has been read; the index must still hold once both layers
    // exist.
    c.Short(MDL_CURRENT_LAYER, 1);
    // A layer with flag chunk 5 and one without any flag chunk.
    c.Begin(MDL_LAYER);
    c.Begin(MDL_LAYER_NAME); c.String("Five"); c.End();
    c.Short(MDL_LAYER_VISIBLE, 5);
    c.Short(MDL_LAYER_THAWED, 0);
    c.Short(MDL_END, 0);
    c.End();
    c.Begin(MDL_LAYER);
    c.Begin(MDL_LAYER_NAME); c.String("Bare"); c.End();
    c.End();  // no end marker: the container ends the loop
    // A viewport without a snap chunk, with a hidden flag and no data after it.
    c.Begin(MDL_VIEWPORT);
    c.Begin(MDL_NAME); c.String("Lone"); c.End();
    // Origin, x axis, y axis and then 2.5, which the snap size must fall back to because the
    // viewport has no snap chunk.
    c.Begin(MDL_CPLANE); c.Doubles({0, 0, 0, 1, 0, 0, 0, 1, 0, 2.5}); c.U32(10); c.U32(5); c.End();
    // Written as a value chunk. A reader that took the 1 as a length would swallow a byte of the
    // next header and lose MDL_SHOW_GRID, which is checked below.
    c.Short(MDL_TRACE_HIDDEN, 1);
    c.Short(MDL_SHOW_GRID, 1);
    c.Short(MDL_END, 0);
    c.End();
    // A kernel-range chunk naming no class, and an unknown data chunk.
    c.Begin(0x00010001u); c.U32(0); c.U32(0); c.U32(0); c.End();
    c.Begin(0x00777777u); c.U32(42); c.End();
    // A point with user data A then B.
    c.Begin(MDL_POINT);
    c.Doubles({1, 2, 3});
    c.Short(MDL_OBJECT_LAYER, 1);
    for (const char *k : {"A", "B"}) { c.Begin(MDL_USER_DATA); c.U32(1); c.U32(1); c.Raw(k, 1); c.Raw(k, 1); c.End(); }
    c.Short(MDL_END, 0);
    c.End();
  }
  ModelReadStatus s;
  ASSERT_EQ(OpenInto(p, &s), 1) << s.reason;
  ASSERT_EQ(LayerTable.count, 2);
  EXPECT_EQ(LayerAt(0)->visible, 1);  // 5 stores 1
  EXPECT_EQ(LayerAt(0)->thawed, 0);
  const LayerRecord *bare = LayerAt(1);
  // Flags without a chunk default to 1, so the four add up to 4.
  EXPECT_EQ(bare->visible + bare->thawed + bare->flag3 + bare->flag4, 4);
  EXPECT_EQ(CurrentLayer, 1);
  ASSERT_EQ(CountViewports(), 1);
  EXPECT_EQ(FirstViewport->snapSize, 2.5);
  EXPECT_EQ(FirstViewport->traceHidden, 1);
  EXPECT_EQ(FirstViewport->showGrid, 1);
  // Just the point counts: neither the kernel-range chunk without a class nor the unknown chunk
  // became an object, and neither was treated as damage.
  ASSERT_EQ(CountModel(), 1);
  ASSERT_NE(PointOf(FirstHeader), nullptr);
  EXPECT_EQ(FirstHeader->layer, 1);
  ASSERT_NE(FirstHeader->userData, nullptr);
  // B comes first because each entry read is put ahead of the earlier ones.
  EXPECT_STREQ(FirstHeader->userData->key, "B");
  EXPECT_STREQ(FirstHeader->userData->next->key, "A");
}

// ---- Damage ----

class DamagedFileTest : public ModelFileTest {
 protected:
  // Two curves (the file holds the newer first) and a point.
  Bytes SaveTwoCurves(std::string *path) {
    // The lines share a start but end at different points, so their kernel streams can be told
    // apart.
    const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3}, c[3] = {-1, 4, 0};
    AddKernel(LineCurve(a, b));
    AddKernel(LineCurve(a, c));
    *path = Path("two.3dm");
    EXPECT_EQ(SaveScene(path->c_str(), 0), 1);
    return ReadFileBytes(*path);
  }
  // Lists the object containers in file order, so index 0 is the curve that was FirstHeader when
  // the file was saved.
  std::vector<MfTestChunk> Objects(const Bytes &b) {
    std::vector<MfTestChunk> v;
    for (const auto &c : Chunks(b, BodyStart(b), b.size()))
      if (IsObjectChunk(c.type)) v.push_back(c);
    return v;
  }
};

TEST_F(DamagedFileTest, AFileCutInsideItsSecondObjectKeepsTheFirstAndSaysSo) {
  std::string p;
  const Bytes b = SaveTwoCurves(&p);
  // The newer curve is at the head of the list and therefore first in the file; it is the one that
  // must survive the cut.
  const std::string first = StreamOf(GetHeaderAgObject(FirstHeader));
  const std::vector<MfTestChunk> obs = Objects(b);
  ASSERT_EQ(obs.size(), 2u);
  WriteFileBytes(p, Slice(b, 0, obs[1].at + obs[1].size / 2));
  ModelReadStatus s;
  EXPECT_EQ(OpenInto(p, &s), 0);
  EXPECT_EQ(s.damaged, 1);
  EXPECT_EQ(s.objects, 1);
  // The offset names the start of the damaged chunk, not the byte where the data ran out.
  EXPECT_EQ((long)obs[1].at, s.offset);
  ASSERT_EQ(CountModel(), 1);
  EXPECT_EQ(StreamOf(GetHeaderAgObject(FirstHeader)), first);
}

TEST_F(DamagedFileTest, EachDamageEndsTheReadWithItsReason) {
  std::string p;
  const Bytes b = SaveTwoCurves(&p);
  const std::vector<MfTestChunk> obs = Objects(b);
  const size_t end = b.size();
  // Each case alters a fresh copy of the good file. In the overrun case the length counts from
  // after the 8-byte header but is set to the distance from the header itself, so the chunk claims
  // 8 bytes more than the file has.
  struct Case {
    const char *name;
    std::function<Bytes()> make;
    int objects;
    const char *reason;
  } cases[] = {
      {"a byte under the first object's checksum",
       [&] { Bytes d = b; d[obs[0].at + obs[0].size - 20] ^= 0x40; return d; }, 0, "checksum"},
      {"a zero-length unknown chunk at the end",
       [&] { Bytes d = b; const uint8_t z[8] = {0x77, 0x77, 0x77, 0, 0, 0, 0, 0}; d.insert(d.end(), z, z + 8); return d; },
       2, "no length"},
      {"a chunk running past the end",
       [&] { Bytes d = b; PutLe32(d, obs[1].at + 4, (uint32_t)(end - obs[1].at)); return d; }, 1, "past the end"},
      {"a bad start", [&] { Bytes d = b; d[0] = 'X'; return d; }, 0, "model file"},
      {"a bad version", [&] { Bytes d = b; memcpy(&d[24], "       0", 8); return d; }, 0, "model file"},
  };
  for (const Case &c : cases) {
    WriteFileBytes(p, c.make());
    ModelReadStatus s;
    EXPECT_EQ(OpenInto(p, &s), 0) << c.name;
    EXPECT_EQ(s.damaged, 1) << c.name;
    // Objects read before the damage are kept and counted: both for a bad chunk at the end, one
    // when the second is bad, none when the first is.
    EXPECT_EQ(s.objects, c.objects) << c.name;
    EXPECT_NE(strstr(s.reason, c.reason), nullptr) << c.name << ": " << s.reason;
  }
}

TEST_F(DamagedFileTest, AMutationSweepNeverCrashesNorHangsAndTheNextSaveRuns) {
  // The large mesh is left out because the sweep keeps a whole copy of the file for every 251
  // bytes, and that mesh alone would add about 1.7 MB.
  BuildRichModel(false);
  const std::string p = Path("sweep.3dm"), q = Path("sweep_copy.3dm"), after = Path("after.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 0), 1);
  const Bytes b = ReadFileBytes(p);
  // Every chunk header of the top level and of each container.
  std::vector<size_t> heads;
  for (const auto &c : Chunks(b, BodyStart(b), b.size())) {
    heads.push_back(c.at);
    // Descends only where the contents start directly with chunks. Points, spotlights and kernel
    // objects begin with other data, which would be misread as headers.
    if (!IsValueChunk(c.type, false) && c.type != MDL_POINT && c.type != MDL_SPOTLIGHT &&
        (c.type & MDL_KERNEL_MASK) != MDL_KERNEL_RANGE)
      for (const auto &k : Chunks(b, c.at + 8, c.at + c.size, c.type == MDL_VIEWPORT)) heads.push_back(k.at);
  }
  std::vector<Bytes> mutants;
  for (size_t h : heads) {
    // A zero length, and one that is negative when taken as a signed 32-bit number.
    for (uint32_t len : {0u, 0x80000000u}) {
      Bytes d = b;
      PutLe32(d, h + 4, len);
      mutants.push_back(d);
    }
    // Ends the file inside a header: the typecode is whole but just two of the four length bytes
    // remain.
    mutants.push_back(Slice(b, 0, h + 6));
  }
  for (size_t at = BodyStart(b); at < b.size(); at += 251) {
    Bytes d = b;
    d[at] ^= 0xA5;
    mutants.push_back(d);
  }
  for (const Bytes &d : mutants) {
    WriteFileBytes(q, d);
    ModelReadStatus s;
    const int32_t r = OpenInto(q, &s);
    EXPECT_TRUE(r == 0 || r == 1);
    // Some changes leave a readable file, so either result is allowed, but the return value and
    // the damage flag must agree.
    EXPECT_EQ(r == 0, s.damaged == 1) << s.reason;
    // Saving after each read shows that whatever part of the model was kept is still consistent
    // enough to write.
    EXPECT_EQ(SaveScene(after.c_str(), 0), 1);
  }
}

// ---- Writing ----

TEST_F(ModelFileTest, ASaveThatCannotWriteKeepsTheOldFile) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
  AddKernel(LineCurve(a, b));
  const std::string p = Path("kept.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 0), 1);
  const Bytes before = ReadFileBytes(p);
  // A folder that does not exist: the temporary file cannot be made.
  EXPECT_EQ(SaveScene(Path("missing/x.3dm").c_str(), 0), 0);
  EXPECT_TRUE(Shows("File Error - Invalid filename in SaveScene - Aborting Save"));
  // Writes that fail part-way (a file-size limit below the model's size):
  // the old file stays and no temporary file is left beside it.
  for (int i = 0; i < 40; i++) {
    // Forty more curves push the new file well past the limit set below, so that writing starts
    // and then fails.
    const double c[3] = {(double)i, 1, 0};
    AddKernel(LineCurve(a, c));
  }
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an error
  // that SaveScene can report.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = (rlim_t)before.size() + 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t saved = SaveScene(p.c_str(), 0);
  // The limit applies to the whole process, so it is lifted before the checks, whose output might
  // go to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(saved, 0);
  EXPECT_TRUE(Shows("Error - could not write " + p + "; the file was not changed."));
  EXPECT_EQ(ReadFileBytes(p), before);
  int leftovers = 0;
  DIR *d = opendir(folder_.c_str());
  // The prefix also matches the kept file itself, so a count of 1 means no temporary file is left
  // under that name. If the folder cannot be opened the count stays 0 and the check fails.
  for (struct dirent *e; d && (e = readdir(d));) leftovers += strncmp(e->d_name, "kept.3dm", 8) == 0;
  if (d) closedir(d);
  EXPECT_EQ(leftovers, 1);
}

// The golden file: a fixed model written byte for byte as checked in (the
// start text's changing lines masked).
TEST_F(ModelFileTest, AFixedModelIsWrittenAsTheGoldenFile) {
  ASSERT_GE(AddLayer("Walls"), 0);
  const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
  AddKernel(LineCurve(a, b));
  Add(GridMesh(3, 2, true, true));
  ConeRecord cone = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1.0, 2.0};
  Add(NewSpotlightObject(&cone));
  const double p[3] = {1, 1, 1};
  Add(NewPointHeader(p));
  SetUserDataValue(FindOrAddUserData(FirstHeader, ANNOTATE_DOT_KEY), "7", 2);
  const std::string out = Path("golden.3dm");
  ASSERT_EQ(SaveScene(out.c_str(), 0), 1);
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/model_golden.3dm";
  // With the variable set, the golden file is replaced first and the comparison then reads the new
  // copy, so such a run passes by itself. It is needed after a deliberate change to the format or
  // to the model above.
  if (getenv("ZT_UPDATE_GOLDEN")) WriteFileBytes(golden, ReadFileBytes(out));
  const Bytes want = ReadFileBytes(golden), got = ReadFileBytes(out);
  ASSERT_FALSE(want.empty()) << golden;
  EXPECT_EQ(MaskedStart(want), MaskedStart(got));
  EXPECT_TRUE(BodyOf(want) == BodyOf(got));
}

TEST_F(ModelFileTest, OlderMeshChunksAndRenderCachesAreReadAndABadCacheIsDropped) {
  const std::string p = Path("older.3dm");
  {
    CraftedFile c(p);
    c.Begin(MDL_LAYER);
    c.Begin(MDL_LAYER_NAME); c.String("Default"); c.End();
    c.End();
    // An older mesh: 3 points, 1 triangle, normals and texture coordinates.
    c.Begin(MDL_OLD_MESH);
    c.U32(3); c.U32(1);
    c.Doubles({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The older form stores three indices a triangle; the reader widens them to four slots by
    // repeating the last, giving 0, 1, 2, 2.
    c.U32(0); c.U32(1); c.U32(2);
    c.Begin(MDL_OLD_MESH_NORMALS); c.Doubles({0, 0, 1, 0, 0, 1, 0, 0, 1}); c.End();
    // All u values come first, then all v: 0, 1, 0.5 and 0, 0, 1 become the pairs (0, 0), (1, 0)
    // and (0.5, 1).
    c.Begin(MDL_OLD_MESH_UV); c.Doubles({0, 1, 0.5, 0, 0, 1}); c.End();
    // The lowest byte becomes color[0], so 4, and the highest becomes shine, so 1.
    c.Short(MDL_COLOR, 0x01020304);
    c.Short(MDL_END, 0);
    c.End();
    // An older mesh whose triangle names a point it does not have.
    c.Begin(MDL_OLD_MESH);
    c.U32(3); c.U32(1);
    c.Doubles({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // With three points the valid indices are 0 to 2, so 7 must be refused instead of reading past
    // the array.
    c.U32(0); c.U32(1); c.U32(7);
    c.Short(MDL_END, 0);
    c.End();
  }
  ModelReadStatus s;
  EXPECT_EQ(OpenInto(p, &s), 0);  // the second mesh is damage
  // The good mesh before the damaged one is kept.
  EXPECT_EQ(s.objects, 1);
  EXPECT_NE(strstr(s.reason, "out of range"), nullptr) << s.reason;
  ASSERT_EQ(CountModel(), 1);
  MeshObject *m = MeshOf(FirstHeader);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::vector<int32_t>(m->faces, m->faces + 4), (std::vector<int32_t>{0, 1, 2, 2}));
  EXPECT_EQ(m->normalsGiven, 1);
  ASSERT_NE(m->textureCoords, nullptr);
  EXPECT_EQ(std::vector<double>(m->textureCoords, m->textureCoords + 6), (std::vector<double>{0, 0, 1, 0, 0.5, 1}));
  EXPECT_EQ(FirstHeader->color[0], 4);
  EXPECT_EQ(FirstHeader->shine, 1);
}

TEST_F(ModelFileTest, AMergeOfADamagedFileIsOneUndoableStep) {
  for (double x : {1.0, 2.0, 3.0}) {
    const double p[3] = {x, 0, 0};
    Add(NewPointHeader(p));
  }
  const std::string p = Path("three.3dm");
  ASSERT_EQ(SaveScene(p.c_str(), 0), 1);
  Bytes b = ReadFileBytes(p);
  // Objects are at the end of the file, so dropping 5 bytes damages the last point and leaves the
  // first two whole.
  b.resize(b.size() - 5);  // the last point is cut
  WriteFileBytes(p, b);
  ClearModel();
  CreateStandardViewports();
  int32_t read = -1;
  ModelReadStatus s;
  InCommand([&] {
    g_ReadIntoUndo = 1;
    read = ReadModelFile(p.c_str(), 1, &s);
    g_ReadIntoUndo = 0;
  });
  // The read reports failure, yet the two points already read stay in the model, and the one undo
  // below must remove them both.
  EXPECT_EQ(read, 0);
  EXPECT_EQ(s.objects, 2);
  EXPECT_EQ(CountModel(), 2);
  InCommand([] { UndoCommand(); });
  EXPECT_EQ(CountModel(), 0);
}
