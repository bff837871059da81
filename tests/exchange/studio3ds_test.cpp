// studio3ds_test.cpp: 3D Studio files from the model's side: quads split
// with their edge flags, texture pairs, names, motion keys and keyframe
// header (read back by our toolkit and by lib3ds 1.3), the 16-bit limits
// and their messages, the empty export, the golden file, reading files
// written by lib3ds and the assimp samples, and the failures.  Also the
// RIB header writer, whose bytes are its only check.
#include <math.h>
#include <sys/stat.h>


#include "display/model_file.h"
#include "exchange/rib.h"
#include "exchange/studio3ds.h"
#include "exchange_fixture.h"
#include "platform/toolkit3ds.h"
#include "shell/console.h"
#include "../shell/shell_test_util.h"
#include "zt_test_paths.h"

#ifdef ZT_HAVE_LIB3DS
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#endif

using namespace exchange_fixture;

namespace {

// A quad (0, 1, 2, 3) and a triangle (1, 4, 2) over five points, with
// texture coordinates when asked.
ObjectHeader *AddQuadMesh(bool textured, double dz = 0) {
  // The four quad corners lie at height dz and point 4 sits one higher at x = 3, so the bounding
  // box runs from (0, 0, dz) to (3, 1, dz + 1). Its middle, (1.5, 0.5, dz + 0.5), is what the
  // motion key checks expect.
  const double pts[15] = {0, 0, dz, 2, 0, dz, 2, 1, dz, 0, 1, dz, 3, 0.5, dz + 1};
  // Each face takes four indices. A triangle repeats its last one, so (1, 4, 2) is stored as 1, 4,
  // 2, 2.
  const int32_t fs[8] = {0, 1, 2, 3, 1, 4, 2, 2};
  double *p = (double *)malloc(sizeof pts);
  int32_t *f = (int32_t *)malloc(sizeof fs);
  memcpy(p, pts, sizeof pts);
  memcpy(f, fs, sizeof fs);
  double *t = NULL;
  if (textured) {
    t = (double *)malloc(10 * sizeof(double));
    // Multiples of 1/8 are exact in both float and double, which lets the tests compare the values
    // with == after a trip through the file's 32-bit floats.
    for (int i = 0; i < 10; i++) t[i] = 0.125 * i;
  }
  ObjectHeader *h = CreateMeshObject(5, 2, p, t, NULL, f);
  if (h) HookupHeader(h);
  return h;
}

// A grid mesh of exactly n points and the given triangle count (strip of
// triangles over the points, repeated), all indices valid.
ObjectHeader *AddBigMesh(int32_t n, int32_t triangles, int32_t quads = 0) {
  // The points lie in rows of 256, so each is distinct and its coordinates are small whole numbers
  // that a float holds exactly.
  double *p = (double *)malloc(3 * (size_t)n * sizeof(double));
  for (int32_t i = 0; i < n; i++) {
    p[3 * i] = i % 256;
    p[3 * i + 1] = i / 256;
    p[3 * i + 2] = 0;
  }
  // The caller gives the triangle count wanted after splitting. For 65536 triangles with 10 quads
  // this makes 65526 faces: 10 quads give 20 triangles and the other 65516 faces give one each.
  const int32_t faces = triangles - quads;  // a quad counts twice
  int32_t *f = (int32_t *)malloc(4 * (size_t)faces * sizeof(int32_t));
  for (int32_t i = 0; i < faces; i++) {
    // The start index wraps at n - 3, so a + 3 is at most n - 1 and stays a valid point even for a
    // quad. This needs n greater than 3.
    const int32_t a = i % (n - 3);
    f[4 * i] = a;
    f[4 * i + 1] = a + 1;
    f[4 * i + 2] = a + 2;
    // The quads come first; the faces after them repeat a + 2 to mark a triangle.
    f[4 * i + 3] = i < quads ? a + 3 : a + 2;
  }
  ObjectHeader *h = NewMeshObject(n, faces, p, f);
  if (h) HookupHeader(h);
  return h;
}

// Frees the database when the test's scope ends, including when a failed ASSERT returns early.
// Pass it by pointer, because a copy would hold the same database and free it a second time.
struct Loaded {
  Database3ds *db = NULL;
  ~Loaded() { FreeDatabase3ds(&db); }
};

// Returns false with out->db still NULL when the file can't be opened. After a failed load the
// database stays with out, whose destructor frees it, and the file is closed on both outcomes.
bool LoadWithToolkit(const std::string &path, Loaded *out) {
  File3ds *f = Open3dsFile(path.c_str(), "rb");
  if (!f) return false;
  out->db = AllocDatabase3ds();
  const bool ok = LoadDatabase3ds(f, out->db) == 1;
  Close3dsFile(&f);
  return ok;
}

class Studio3dsTest : public ExchangeTest {};

// Writes one textured mesh, checks the file through the toolkit, then clears the model and reads
// the same file back through the importer.
TEST_F(Studio3dsTest, QuadsSplitWithHiddenDiagonalAndReadBackAsTriangles) {
  ASSERT_NE(AddQuadMesh(true), nullptr);
  const std::string p = Path("quad.3ds");
  ASSERT_EQ(Write3dsFile(p.c_str(), 0), 1);
  Loaded l;
  ASSERT_TRUE(LoadWithToolkit(p, &l));
  ASSERT_EQ(CountMeshes3ds(l.db), 1);
  Mesh3ds *m = NULL;
  ASSERT_EQ(FetchMeshByIndex3ds(l.db, 0, &m), 1);
  EXPECT_STREQ(m->name, "obj1");
  ASSERT_EQ(m->faceCount, 3);
  // The last column holds the edge flags: 4 shows the edge from corner 0 to 1, 2 the edge from 1
  // to 2, and 1 the edge from 2 to 0. Quad 0, 1, 2, 3 becomes (0, 1, 2) with 6, hiding 2-0, and
  // (0, 2, 3) with 3, hiding 0-2. Both hide the shared diagonal, while the real triangle shows all
  // three edges with 7.
  const uint16_t want[3][4] = {{0, 1, 2, 6}, {0, 2, 3, 3}, {1, 4, 2, 7}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(m->faces[i].v[0], want[i][0]) << i;
    EXPECT_EQ(m->faces[i].v[1], want[i][1]) << i;
    EXPECT_EQ(m->faces[i].v[2], want[i][2]) << i;
    EXPECT_EQ(m->faces[i].flags, want[i][3]) << i;
  }
  ASSERT_EQ(m->textureCount, 5);
  for (int i = 0; i < 10; i++) EXPECT_EQ(m->textures[i], 0.125f * i);
  // The fetched mesh is released by the caller, separately from the database it came from.
  FreeMeshObject3ds(&m);
  const KeyHeader3ds kh = GetKeyframeHeader3ds(l.db);
  EXPECT_EQ(kh.length, 30);
  EXPECT_EQ(kh.curFrame, 0);
  ASSERT_EQ(CountObjectMotions3ds(l.db), 1);
  const ObjectMotion3ds *mo = ObjectMotionByIndex3ds(l.db, 0);
  EXPECT_STREQ(mo->name, "obj1");
  EXPECT_STREQ(mo->instance, "inst1");
  // The keys cover frames 0 to 29, one for each frame of the header's length of 30.
  ASSERT_EQ(mo->posKeyCount, 30);
  ASSERT_EQ(mo->rotKeyCount, 30);
  for (int i = 0; i < 30; i++) {
    EXPECT_EQ(mo->posKeys[i].frame, i);
    // The position is the middle of the bounding box, not the mean of the points: x runs from 0 to
    // 3 and gives 1.5, where the mean of the five x values would be 1.4.
    EXPECT_EQ(mo->posKeys[i].pos[0], 1.5f);
    EXPECT_EQ(mo->posKeys[i].pos[1], 0.5f);
    EXPECT_EQ(mo->posKeys[i].pos[2], 0.5f);
    EXPECT_EQ(mo->rotKeys[i].frame, i);
    EXPECT_EQ(mo->rotKeys[i].rot[3], 1.0f);
  }

  // Read back into the model: three triangular faces (a, b, c, c).
  FreeAllHeaders();
  // The model was emptied just before, so the single mesh found below can only have come from the
  // file.
  ASSERT_EQ(Read3dsFile(p.c_str()), 1);
  std::vector<MeshObject *> meshes = Meshes();
  ASSERT_EQ(meshes.size(), 1u);
  ASSERT_EQ(meshes[0]->faceCount, 3);
  const int32_t *f = meshes[0]->faces;
  // The importer keeps the two halves of the quad as separate triangles and doesn't join them
  // again. Each repeats its last index to fill four places.
  EXPECT_EQ(std::vector<int32_t>(f, f + 8), (std::vector<int32_t>{0, 1, 2, 2, 0, 2, 3, 3}));
  ASSERT_NE(meshes[0]->textureCoords, nullptr);
  EXPECT_EQ(meshes[0]->textureCoords[9], 1.125);
  EXPECT_EQ(meshes[0]->points[12], 3.0);
}

// Two exports of an unchanged model must match byte for byte, so nothing that varies between runs,
// such as a time or an address, may reach the file.
TEST_F(Studio3dsTest, WrittenFileEqualsItsGoldenAndIsTheSameRunToRun) {
  ASSERT_NE(AddQuadMesh(false), nullptr);
  ASSERT_NE(AddQuadMesh(true, 2.0), nullptr);
  const std::string a = Path("a.3ds"), b = Path("b.3ds");
  ASSERT_EQ(Write3dsFile(a.c_str(), 0), 1);
  ASSERT_EQ(Write3dsFile(b.c_str(), 0), 1);
  EXPECT_EQ(ReadFile(a), ReadFile(b));
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/outputs_two_meshes.3ds";
  // With this variable set, the golden file is replaced by the current output and the comparison
  // below then passes by construction. Look over the new file before keeping it.
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_TRUE(WriteFile(golden, ReadFile(a)));
  }
  EXPECT_EQ(ReadFile(a), ReadFile(golden));
}

TEST_F(Studio3dsTest, TextureArrayOnlyWhenTheMeshHasOne) {
  ASSERT_NE(AddQuadMesh(false), nullptr);
  const std::string p = Path("plain.3ds");
  ASSERT_EQ(Write3dsFile(p.c_str(), 0), 1);
  Loaded l;
  ASSERT_TRUE(LoadWithToolkit(p, &l));
  Mesh3ds *m = NULL;
  ASSERT_EQ(FetchMeshByIndex3ds(l.db, 0, &m), 1);
  EXPECT_EQ(m->textureCount, 0);
  EXPECT_EQ(m->textures, nullptr);
  FreeMeshObject3ds(&m);
  // 0x4140 never appears in the file.
  const std::string bytes = ReadFile(p);
  // Chunk ids are stored low byte first, so 0x4140 appears as 40 41. The search covers the whole
  // file, not just chunk starts, so test coordinates whose bytes happened to contain that pair
  // would also match.
  EXPECT_EQ(bytes.find(std::string("\x40\x41", 2)), std::string::npos);
}

// An export with no meshes counts as a success and gives a file that loads, whether the model is
// empty or the selection is.
TEST_F(Studio3dsTest, NothingToExportStillWritesTheKeyframeHeader) {
  const std::string p = Path("empty.3ds");
  ASSERT_EQ(Write3dsFile(p.c_str(), 0), 1);
  Loaded l;
  ASSERT_TRUE(LoadWithToolkit(p, &l));
  EXPECT_EQ(CountMeshes3ds(l.db), 0);
  EXPECT_EQ(CountObjectMotions3ds(l.db), 0);
  EXPECT_EQ(GetKeyframeHeader3ds(l.db).length, 30);
  // Selected only, with nothing selected: the same.
  ASSERT_NE(AddQuadMesh(false), nullptr);
  ASSERT_EQ(Write3dsFile(p.c_str(), 1), 1);
  // A second holder is used because the first still owns the database loaded from the earlier file
  // at this path.
  Loaded l2;
  ASSERT_TRUE(LoadWithToolkit(p, &l2));
  EXPECT_EQ(CountMeshes3ds(l2.db), 0);
}

// The 16-bit limits: the largest mesh goes out; one triangle more is
// refused with its messages, and the other meshes are still written.
TEST_F(Studio3dsTest, SixteenBitCountLimits) {
  // The third case has few points and only 65526 faces, which would fit. Splitting its 10 quads
  // brings it to 65536 triangles, so the limit has to be tested on the count after the split.
  struct Case {
    int32_t points, triangles, quads;
    bool written;
  } cases[] = {{65535, 65535, 0, true}, {65535, 65536, 0, false}, {1000, 65536, 10, false}};
  // Keep the order of the cases: the checks that a message is absent come before the first case
  // that prints it, and nothing in the loop clears the console.
  for (const Case &c : cases) {
    FreeAllHeaders();
    ASSERT_NE(AddQuadMesh(false), nullptr);
    ASSERT_NE(AddBigMesh(c.points, c.triangles, c.quads), nullptr);
    const std::string p = Path("big.3ds");
    // A refused mesh doesn't make the export fail. The result is still 1, and the small mesh is in
    // the file.
    ASSERT_EQ(Write3dsFile(p.c_str(), 0), 1);
    Loaded l;
    ASSERT_TRUE(LoadWithToolkit(p, &l));
    ASSERT_EQ(CountMeshes3ds(l.db), c.written ? 2 : 1) << c.triangles;
    if (c.written) {
      Mesh3ds *m = NULL;
      // Meshes are written newest first, so index 0 is the big mesh, which was added last.
      ASSERT_EQ(FetchMeshByIndex3ds(l.db, 0, &m), 1);
      EXPECT_EQ(m->pointCount, 65535);
      EXPECT_EQ(m->faceCount, 65535);
      FreeMeshObject3ds(&m);
      EXPECT_FALSE(Holds("too large"));
    } else {
      std::vector<std::string> want = {"Mesh object is too large to write out to a .3ds file.",
                                       std::to_string(c.points) + " points " + std::to_string(c.triangles) +
                                           " faces - max is 65535 for .3ds format."};
      if (c.quads) want.push_back("Some faces have been added to convert quads to triangles.");
      // The first message follows the prompt on its line.
      std::string all, wanted;
      // Joining the lines into one text checks that the messages appear next to each other and in
      // order. It also lets the first one match in the middle of a line, after the prompt.
      for (const std::string &l : Lines()) all += l + "\n";
      for (const std::string &l : want) wanted += l + "\n";
      EXPECT_NE(all.find(wanted), std::string::npos) << all;
      if (!c.quads) {
        EXPECT_FALSE(Holds("Some faces"));
      }
    }
  }
}

TEST_F(Studio3dsTest, FailuresToCreateAndToOpen) {
  const std::string bad = Path("no-such-folder/x.3ds");
  EXPECT_EQ(Write3dsFile(bad.c_str(), 0), 0);
  EXPECT_TRUE(Holds("Unable to create file " + bad));
  // No line end: the next text goes on the same line.
  const std::string missing = Path("missing.3ds");
  EXPECT_EQ(Read3dsFile(missing.c_str()), 0);
  // The bar shows where the message stopped. If the reader ended the line itself, the bar would
  // land on the next line and the check below would fail.
  ConsolePrint("|\n");
  EXPECT_TRUE(Holds("Unable to open file " + missing + "|"));
}

// A file that breaks a bound gives 0 and leaves the model as it was.
TEST_F(Studio3dsTest, BadFileLeavesTheModelUnchanged) {
  ASSERT_NE(AddQuadMesh(false), nullptr);
  const std::string p = Path("good.3ds");
  ASSERT_EQ(Write3dsFile(p.c_str(), 0), 1);
  std::string bytes = ReadFile(p);
  // With the model emptied here, "unchanged" can be checked simply as no meshes after each failed
  // read.
  FreeAllHeaders();
  // Cut the file short: the main chunk's length now passes the end.
  const std::string cut = Write("cut.3ds", bytes.substr(0, bytes.size() - 7));
  EXPECT_EQ(Read3dsFile(cut.c_str()), 0);
  EXPECT_TRUE(Meshes().empty());
  // The first two bytes, "no", read as the id 0x6F6E instead of the main chunk's 0x4D4D.
  const std::string text = Write("text.3ds", "not a 3ds file at all");
  EXPECT_EQ(Read3dsFile(text.c_str()), 0);
  EXPECT_TRUE(Meshes().empty());
}

// Every assimp sample reads with the face count assimp reports and the
// point count lib3ds reads (assimp unshares the points of each face).
TEST_F(Studio3dsTest, ReadsTheAssimpSamplesWithTheirCounts) {
  const char *samples[] = {"test1.3ds", "fels.3ds", "RotatingCube.3DS", "cubes_with_alpha.3DS",
                           "cube_with_diffuse_texture.3DS"};
  const std::string dir = "/usr/share/assimp/models/3DS/";
  struct stat st;
  // The samples come from a system package, so a machine without them, or without the assimp tool,
  // skips the test instead of failing it.
  if (stat(dir.c_str(), &st) != 0 || !HaveAssimp()) GTEST_SKIP() << "assimp-testmodels or assimp-utils not installed";
  for (const char *s : samples) {
    FreeAllHeaders();
    const std::string path = dir + s;
    ASSERT_EQ(Read3dsFile(path.c_str()), 1) << s;
    long points = 0, faces = 0;
    for (MeshObject *m : Meshes()) {
      points += m->pointCount;
      faces += m->faceCount;
    }
    EXPECT_EQ(faces, AssimpCount(path, "Faces:")) << s;
#ifdef ZT_HAVE_LIB3DS
    Lib3dsFile *f = lib3ds_file_load(path.c_str());
    ASSERT_NE(f, nullptr) << s;
    long peerPoints = 0;
    // Meshes without points or without faces are left out of the peer's total, since the importer
    // makes no mesh object for them.
    for (Lib3dsMesh *m = f->meshes; m; m = m->next)
      if (m->points && m->faces) peerPoints += m->points;
    lib3ds_file_free(f);
    EXPECT_EQ(points, peerPoints) << s;
#endif
  }
}

TEST_F(Studio3dsTest, AssimpCountsOurFile) {
  if (!HaveAssimp()) GTEST_SKIP() << "assimp-utils not installed";
  ASSERT_NE(AddQuadMesh(true), nullptr);
  ASSERT_NE(AddQuadMesh(false, 3.0), nullptr);
  const std::string p = Path("forassimp.3ds");
  ASSERT_EQ(Write3dsFile(p.c_str(), 0), 1);
  // Each of the two meshes has a quad and a triangle, which makes 3 triangles; 2 * 3 = 6 faces,
  // and 6 * 3 = 18 unshared points.
  EXPECT_EQ(AssimpCount(p, "Faces:"), 6);
  EXPECT_EQ(AssimpCount(p, "Vertices:"), 18);  // assimp unshares the points of each triangle
}

#ifdef ZT_HAVE_LIB3DS
TEST_F(Studio3dsTest, Lib3dsSeesNamesCountsFlagsTexelsNodesAndKeys) {
  ASSERT_NE(AddQuadMesh(true), nullptr);
  ASSERT_NE(AddQuadMesh(false, 2.0), nullptr);
  const std::string p = Path("peer.3ds");
  ASSERT_EQ(Write3dsFile(p.c_str(), 0), 1);
  Lib3dsFile *f = lib3ds_file_load(p.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->frames, 30);
  EXPECT_EQ(f->current_frame, 0);
  // Model order is newest first: obj1 is the second mesh added.
  int k = 0;
  for (Lib3dsMesh *m = f->meshes; m; m = m->next) k++;
  ASSERT_EQ(k, 2);
  // Because the newest mesh is numbered first, obj1 is the plain mesh raised by 2 and obj2 is the
  // textured one. That explains the texel counts and the heights expected below.
  for (int i = 1; i <= 2; i++) {
    const std::string name = "obj" + std::to_string(i);
    Lib3dsMesh *m = lib3ds_file_mesh_by_name(f, name.c_str());
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->points, 5u);
    ASSERT_EQ(m->faces, 3u);
    EXPECT_EQ(m->faceL[0].flags, 6);
    EXPECT_EQ(m->faceL[1].flags, 3);
    EXPECT_EQ(m->faceL[2].flags, 7);
    EXPECT_EQ(m->faceL[1].points[2], 3);
    EXPECT_EQ(m->texels, i == 2 ? 5u : 0u) << name;
    if (m->texels) {
      // The second coordinate of point 3 is element 3 * 2 + 1 = 7 of the array, and 7 * 0.125 =
      // 0.875.
      EXPECT_EQ(m->texelL[3][1], 0.875f);
    }
    Lib3dsNode *n = lib3ds_file_node_by_name(f, name.c_str(), LIB3DS_OBJECT_NODE);
    ASSERT_NE(n, nullptr) << name;
    EXPECT_STREQ(n->data.object.instance, ("inst" + std::to_string(i)).c_str());
    int keys = 0;
    // The keys form a linked list, so the counter serves both as the expected frame number and,
    // after the loop, as the check that there are 30.
    for (Lib3dsLin3Key *key = n->data.object.pos_track.keyL; key; key = key->next, keys++) {
      EXPECT_EQ(key->tcb.frame, keys);
      EXPECT_EQ(key->value[0], 1.5f);
      // The box of obj1 runs from z = 2 to z = 3, so its middle is 2.5; obj2 runs from 0 to 1.
      EXPECT_EQ(key->value[2], i == 1 ? 2.5f : 0.5f);
    }
    EXPECT_EQ(keys, 30);
    keys = 0;
    for (Lib3dsQuatKey *key = n->data.object.rot_track.keyL; key; key = key->next, keys++) {
      EXPECT_EQ(key->tcb.frame, keys);
      // An angle of zero about the z axis means no rotation, but the axis is still a unit vector.
      EXPECT_EQ(key->angle, 0.0f);
      EXPECT_EQ(key->axis[2], 1.0f);
    }
    EXPECT_EQ(keys, 30);
  }
  lib3ds_file_free(f);
}

TEST_F(Studio3dsTest, ReadsAFileWrittenByLib3dsWithThePointsAsWritten) {
  Lib3dsFile *f = lib3ds_file_new();
  Lib3dsMesh *m = lib3ds_mesh_new("peer");
  ASSERT_TRUE(lib3ds_mesh_new_point_list(m, 4));
  ASSERT_TRUE(lib3ds_mesh_new_face_list(m, 2));
  // Values such as 0.1f have no exact binary form, so any scaling or shifting on import would be
  // likely to show up. The check compares against the same floats widened to double.
  const float pts[4][3] = {{0.1f, 0.2f, 0.3f}, {1.7f, 0, 0}, {1.7f, 2.9f, 0}, {0, 2.9f, -4.25f}};
  for (int i = 0; i < 4; i++) memcpy(m->pointL[i].pos, pts[i], sizeof pts[i]);
  const Lib3dsWord fs[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int i = 0; i < 2; i++) {
    memcpy(m->faceL[i].points, fs[i], sizeof fs[i]);
    m->faceL[i].flags = 7;
  }
  // The file takes the mesh over here, so lib3ds_file_free below releases both.
  lib3ds_file_insert_mesh(f, m);
  const std::string p = Path("bylib3ds.3ds");
  ASSERT_TRUE(lib3ds_file_save(f, p.c_str()));
  lib3ds_file_free(f);
  ASSERT_EQ(Read3dsFile(p.c_str()), 1);
  std::vector<MeshObject *> meshes = Meshes();
  ASSERT_EQ(meshes.size(), 1u);
  ASSERT_EQ(meshes[0]->pointCount, 4);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(meshes[0]->points[3 * i + k], (double)pts[i][k]);
  EXPECT_EQ(std::vector<int32_t>(meshes[0]->faces, meshes[0]->faces + 8),
            (std::vector<int32_t>{0, 1, 2, 2, 0, 2, 3, 3}));
}
#else
// Without the library a test of the same name reports itself as skipped, so the gap shows up in
// the results.
TEST_F(Studio3dsTest, Lib3dsSeesNamesCountsFlagsTexelsNodesAndKeys) { GTEST_SKIP() << "lib3ds-dev not installed"; }
#endif

// ---- RIB header ----

TEST_F(Studio3dsTest, RibHeaderBytesWhateverSelectedOnlySays) {
  // Each pass adds another mesh, so the second runs with two in the model. The expected bytes stay
  // the same because the writer puts out only a header, with no geometry.
  for (int32_t selected = 0; selected <= 1; selected++) {
    ASSERT_NE(AddQuadMesh(false), nullptr);
    const std::string p = Path("scene.rib");
    ASSERT_EQ(WriteRibFile(p.c_str(), selected), 1);
    // The scene line repeats the path exactly as it was passed in, and the text ends with two
    // spaces and no line end.
    EXPECT_EQ(ReadFile(p), "##RenderMan RIB-Structure 1.1\n##Scene " + p +
                               "\n##Frames 1\n##CapabilitiesNeeded TrimCurves\nversion 3.03\n  ");
  }
  const std::string bad = Path("no-such-folder/scene.rib");
  EXPECT_EQ(WriteRibFile(bad.c_str(), 0), 0);
  struct stat st;
  // A failed write must leave no file behind.
  EXPECT_NE(stat(bad.c_str(), &st), 0);
}

}  // namespace
