// toolkit3ds_test.cpp: the 3D Studio toolkit's reader against hostile
// chunk trees (lengths, depth, counts, names, indices, texture counts) and
// its writer's atomic file: a save that never happened leaves nothing.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pl_test_util.h"
#include "platform/toolkit3ds.h"

namespace {

// Builds 3DS files in memory from nested chunks and checks what the toolkit makes of them. Small
// builders return byte vectors that become the bodies of outer chunks, so a tree is put together
// from the inside out. Load passes the finished bytes to the reader and reduces the outcome to
// four numbers, which the case table compares. The last test goes through the file calls instead
// and looks on disk for what they left.
typedef std::vector<uint8_t> Bytes;

// Low byte first, and bits above the sixteenth are dropped: 0x4110 is stored as 10 41.
void Put16(Bytes &b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void Put32(Bytes &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutFloat(Bytes &b, float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  Put32(b, u);
}

// A chunk with its true length, or the given one.
Bytes Chunk(uint16_t id, const Bytes &body, int64_t length = -1) {
  Bytes b;
  Put16(b, id);
  // The length counts the six header bytes too, so an empty body gives 6. A given length replaces
  // it without touching the body, which is how a case can claim 5 or 40.
  Put32(b, length < 0 ? (uint32_t)(6 + body.size()) : (uint32_t)length);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes Cat(const std::vector<Bytes> &parts) {
  Bytes b;
  for (const Bytes &p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// The count and the data are set apart: Points(5, 4) claims five points, 60 bytes, over the 48
// bytes of four.
Bytes Points(uint32_t declared, int real) {
  Bytes b;
  Put16(b, declared);
  for (int i = 0; i < 3 * real; i++) PutFloat(b, (float)i);
  return Chunk(0x4110, b);
}
Bytes Faces(const std::vector<std::vector<uint16_t>> &faces, int64_t declared = -1) {
  Bytes b;
  Put16(b, declared < 0 ? (uint32_t)faces.size() : (uint32_t)declared);
  for (const auto &f : faces) {
    for (uint16_t v : f) Put16(b, v);
    // A fourth word completes the 8-byte face record, so two declared faces over one real one fall
    // 8 bytes short.
    Put16(b, 7);
  }
  return Chunk(0x4120, b);
}
Bytes Texels(uint32_t n) {
  Bytes b;
  Put16(b, n);
  for (uint32_t i = 0; i < 2 * n; i++) PutFloat(b, 0.5f);
  return Chunk(0x4140, b);
}
Bytes Object(const std::string &name, const Bytes &tri) {
  Bytes b(name.begin(), name.end());
  b.push_back(0);
  b.insert(b.end(), tri.begin(), tri.end());
  return Chunk(0x4000, b);
}
Bytes File(const Bytes &mdata) { return Chunk(0x4D4D, Chunk(0x3D3D, mdata)); }

Bytes GoodMesh(const std::vector<std::vector<uint16_t>> &faces, const Bytes &extra = Bytes()) {
  return File(Object("m", Chunk(0x4100, Cat({Points(4, 4), extra, Faces(faces)}))));
}

// A -1 in the last two fields means no mesh could be fetched, while 0 means a mesh without faces
// or textures.
struct Result {
  int32_t loaded;
  int32_t meshes;
  int32_t faces;     // of the first mesh
  int32_t textures;  // of the first mesh
};

Result Load(const Bytes &b) {
  Database3ds *db = AllocDatabase3ds();
  // Braced initializers run left to right, so the load is done before the meshes are counted.
  Result r = {LoadDatabase3dsFromBytes(b.data(), b.size(), db), CountMeshes3ds(db), -1, -1};
  Mesh3ds *m = NULL;
  // Tried even after a failed load, so the refused cases also check that no mesh is left in the
  // database.
  if (FetchMeshByIndex3ds(db, 0, &m)) {
    r.faces = m->faceCount;
    r.textures = m->textureCount;
    FreeMeshObject3ds(&m);
  }
  FreeDatabase3ds(&db);
  return r;
}

TEST(Toolkit3ds, ReaderBoundsEveryLengthCountNameAndIndex) {
  Bytes deep = Chunk(0x4D4D, Bytes());
  // Each wrapper's length is true, so only the nesting, DEPTH3DS_MAX + 3 chunks, is out of bounds.
  for (int i = 0; i < DEPTH3DS_MAX + 2; i++) deep = Chunk(0x4D4D, deep);
  Bytes unterminated = {'a', 'b', 'c'};
  struct Case {
    const char *name;
    Bytes bytes;
    Result want;
  } cases[] = {
      {"sound", GoodMesh({{0, 1, 2}, {0, 2, 3}}), {1, 1, 2, 0}},
      {"face index past the points dropped", GoodMesh({{0, 1, 2}, {0, 2, 4}}), {1, 1, 1, 0}},
      {"texture pairs for every point kept", GoodMesh({{0, 1, 2}}, Texels(4)), {1, 1, 1, 4}},
      {"texture count not the point count dropped", GoodMesh({{0, 1, 2}}, Texels(3)), {1, 1, 1, 0}},
      {"point count past its chunk", File(Object("m", Chunk(0x4100, Points(5, 4)))), {0, 0, -1, -1}},
      {"face count past its chunk", File(Object("m", Chunk(0x4100, Cat({Points(4, 4), Faces({{0, 1, 2}}, 2)})))),
       {0, 0, -1, -1}},
      {"chunk shorter than its header", File(Chunk(0x4000, Bytes(), 5)), {0, 0, -1, -1}},
      {"chunk past its parent", File(Chunk(0x4000, Bytes(8, 0), 40)), {0, 0, -1, -1}},
      {"main chunk past the file", Chunk(0x4D4D, Bytes(), 100), {0, 0, -1, -1}},
      {"name without its zero", File(Chunk(0x4000, unterminated)), {0, 0, -1, -1}},
      {"too deep", deep, {0, 0, -1, -1}},
      {"not a 3ds file", Chunk(0x1234, Bytes()), {0, 0, -1, -1}},
      {"empty", Bytes(), {0, 0, -1, -1}},
  };
  for (const Case &c : cases) {
    const Result r = Load(c.bytes);
    EXPECT_EQ(r.loaded, c.want.loaded) << c.name;
    EXPECT_EQ(r.meshes, c.want.meshes) << c.name;
    EXPECT_EQ(r.faces, c.want.faces) << c.name;
    EXPECT_EQ(r.textures, c.want.textures) << c.name;
  }
}

// A track claiming more keys than its bytes hold is refused before any
// allocation of that size.
TEST(Toolkit3ds, TrackKeyCountsBoundedByTheirChunk) {
  Bytes track;
  Put16(track, 0);
  Put32(track, 0);
  Put32(track, 0);
  // The key count comes last and no key follows it, so the whole track body is 14 bytes.
  Put32(track, 0xFFFFFFFFu);
  Bytes hdr = {'n', 0};
  Put16(hdr, 0);
  Put16(hdr, 0);
  Put16(hdr, 0xFFFF);
  const Bytes node = Chunk(0xB002, Cat({Chunk(0xB010, hdr), Chunk(0xB020, track)}));
  const Bytes file = Chunk(0x4D4D, Chunk(0xB000, node));
  EXPECT_EQ(Load(file).loaded, 0);
}

TEST(Toolkit3ds, UnsavedOrFailedWriteLeavesNoFile) {
  const std::string path = tmp_path("never.3ds");
  File3ds *f = Open3dsFile(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // Closing without a save still counts as success, yet the path must not exist afterwards.
  EXPECT_EQ(Close3dsFile(&f), 0);
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
  // A file opened for reading cannot be saved to; an unknown mode opens nothing.
  EXPECT_EQ(Open3dsFile(path.c_str(), "rw"), nullptr);
  EXPECT_EQ(Open3dsFile((tmp_path("none") + "/x.3ds").c_str(), "w"), nullptr);
}

}  // namespace
