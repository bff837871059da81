// dxf_test.cpp: the DXF reader and writer: meshes, 3DFACE layers, grids,
// truncated and hostile files, the exact bytes written, and the same
// files through ezdxf and assimp.
#include <limits.h>
#include <math.h>

#include <fstream>
#include <sstream>

#include "counting_sink.h"
#include "display/model_file.h"
#include "exchange/dxf.h"
#include "shell/settings.h"
#include "exchange_fixture.h"

using namespace exchange_fixture;
using namespace exchange_sink_test;

namespace {

// With end false the text stops inside the section, with neither ENDSEC nor EOF, which is how the
// tests get a truncated file.
std::string Entities(const std::string &body, bool end = true) {
  return "  0\nSECTION\n  2\nENTITIES\n" + body + (end ? "  0\nENDSEC\n  0\nEOF\n" : "");
}

// Writes the four corners in order; a triangle is given by repeating its third corner as the
// fourth.
std::string Face3d(const char *layer, const double c[4][3]) {
  std::string s = "  0\n3DFACE\n  8\n" + std::string(layer) + "\n";
  for (int k = 0; k < 4; k++)
    for (int a = 0; a < 3; a++) {
      char line[64];
      // The tens of the group code give the axis and the units the corner: x of corner 0 is 10, z
      // of corner 3 is 33. Seventeen significant digits bring a double back unchanged.
      snprintf(line, sizeof line, "%d\n%.17g\n", 10 * (a + 1) + k, c[k][a]);
      s += line;
    }
  return s;
}

// Corner indices go out under codes 71, 72 and so on, counted from 1 as the format has them.
// Without idx no such group is written and the vertex is a plain point.
std::string Vertex(int flags, double x, double y, double z, std::vector<int> idx = {}) {
  char line[160];
  snprintf(line, sizeof line, "  0\nVERTEX\n 10\n%.17g\n 20\n%.17g\n 30\n%.17g\n 70\n%d\n", x, y, z, flags);
  std::string s = line;
  for (size_t i = 0; i < idx.size(); i++) s += std::to_string(71 + i) + "\n" + std::to_string(idx[i]) + "\n";
  return s;
}

// Codes 71 and 72 carry M and N. Group 66 announces that vertices follow, so the caller must
// append them and a SEQEND.
std::string Polyline(int flags, int m = 0, int n = 0) {
  return "  0\nPOLYLINE\n 66\n1\n 70\n" + std::to_string(flags) + "\n 71\n" + std::to_string(m) + "\n 72\n" +
         std::to_string(n) + "\n";
}

// N runs fastest, so vertex (i, j) is number i * n + j. The face lists expected below depend on
// this order.
std::string GridPolyline(int flags, int m, int n) {
  std::string s = Polyline(flags, m, n);
  for (int i = 0; i < m; i++)
    for (int j = 0; j < n; j++) s += Vertex(64, i, j, 0);
  return s + "  0\nSEQEND\n";
}

// Reads into plain vectors instead of the model. The sink points at the local record, which is
// sound because it is not used after the read returns. The return code is optional.
SunkRecord ReadSunk(const std::string &path, int32_t *rc = nullptr) {
  SunkRecord r;
  ExchangeSink s = MakeSink(&r);
  const int32_t got = ReadDxfWithSink(path.c_str(), &s);
  if (rc) *rc = got;
  return r;
}

}  // namespace

// ---- Groups ----

TEST(DxfGroup, CodesAndValuesAreStoredByTheirRangesAndBadTextIsPassedOver) {
  // An unparsable code line is skipped; a numeric value that does not
  // parse takes the next line; codes past int32 do not parse.
  const char *text =
      "junk\n 10\nabc\n1.5\n 8\n  Layer One  \n 74\n-7\n 230\n2.25\n99999999999\n 5\n 71\nx\n12\n3.5\n";
  FILE *f = fmemopen((void *)text, strlen(text), "r");
  ASSERT_NE(f, nullptr);
  // One record serves all the calls, and each group fills only its own field. It is cleared once
  // so that no field starts with a stray value.
  DxfGroupRecord g;
  memset(&g, 0, sizeof g);
  char code[DXF_LINE_MAX + 1], value[DXF_LINE_MAX + 1];
  int32_t c = 0;
  // This call passes over "junk", takes 10 as the code, rejects "abc" as its number and stores 1.5
  // from the line after.
  ASSERT_EQ(ReadDxfGroup(f, code, value, &c, &g), 1);
  EXPECT_EQ(c, 10);
  EXPECT_EQ(g.x[0], 1.5);
  ASSERT_EQ(ReadDxfGroup(f, code, value, &c, &g), 1);
  // Text values keep the blanks around them, while numeric lines such as " 10" are read in spite
  // of theirs.
  EXPECT_STREQ(g.layer, "  Layer One  ");
  ASSERT_EQ(ReadDxfGroup(f, code, value, &c, &g), 1);
  // Integer codes from 70 are stored by their distance from 70, so 74 goes to slot 4. In the same
  // way 210, 220 and 230 fill the three extrusion slots.
  EXPECT_EQ(g.flags[4], -7);
  ASSERT_EQ(ReadDxfGroup(f, code, value, &c, &g), 1);
  EXPECT_EQ(g.extrusion[2], 2.25);
  // "99999999999" is no code: "5" is, with " 71" as its value text.
  ASSERT_EQ(ReadDxfGroup(f, code, value, &c, &g), 1);
  EXPECT_EQ(c, 5);
  ASSERT_EQ(ReadDxfGroup(f, code, value, &c, &g), 1);
  // The " 71" was used up as the value of code 5, so "x" stands where a code is due and is
  // skipped, and 12 is the next code.
  EXPECT_EQ(c, 12);
  // Code 12 is the x of the third point, hence slot 2.
  EXPECT_EQ(g.x[2], 3.5);
  // The end of the text gives 0, the only sign that no group was read.
  EXPECT_EQ(ReadDxfGroup(f, code, value, &c, &g), 0);
  fclose(f);
}

// ---- Reading ----

TEST_F(ExchangeTest, DxfThreeDFacesGroupByLayerIgnoringCaseLastSeenFirst) {
  const double tri[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
  const double quad[4][3] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const std::string p =
      Write("faces.dxf", Entities(Face3d("A", tri) + Face3d("B", quad) + Face3d("a", quad)));
  ASSERT_EQ(ReadDxf(p.c_str()), 1);
  std::vector<MeshObject *> m = Meshes();
  ASSERT_EQ(m.size(), 2u);
  // "B" was seen last, so its mesh is made first.
  EXPECT_EQ(m[0]->pointCount, 4);
  EXPECT_EQ(m[0]->faceCount, 1);
  // "A" and "a": a triangle with three new points, then a quad.
  ASSERT_EQ(m[1]->pointCount, 7);
  ASSERT_EQ(m[1]->faceCount, 2);
  // The second face's corners are shifted by the three points already there, and no points are
  // merged between faces. The triangle repeats its last corner, index 2.
  const int32_t want[8] = {0, 1, 2, 2, 3, 4, 5, 6};
  for (int i = 0; i < 8; i++) EXPECT_EQ(m[1]->faces[i], want[i]) << i;
  // Point 5 is the quad's third corner, (1, 1, 1): three points of the triangle come first, then
  // two of the quad.
  EXPECT_EQ(m[1]->points[3 * 5 + 0], 1.0);
  EXPECT_EQ(m[1]->points[3 * 5 + 2], 1.0);
  // The meshes stay on the current layer.
  EXPECT_EQ(m[0]->header.layer, CurrentLayer);
}

TEST_F(ExchangeTest, DxfPolygonMeshGridsAndPolylinesThatAreNeither) {
  struct Case {
    const char *name;
    std::string body;
    // Meshes expected from the polyline alone; the 3DFACE added to each case makes one more.
    int meshes;
    // An open grid has (M - 1)(N - 1) faces, so 3 x 4 gives 2 x 3. Flag 1 closes M and flag 32
    // closes N, and each adds a strip: 4 + 2 + 2 in the first case.
    int faces;
    // True where the vertex count cannot equal M x N. For the huge case that product does not fit
    // in 32 bits, so it must not wrap round to a number that passes.
    bool mnError;
  } cases[] = {
      {"closed both ways", GridPolyline(16 | 1 | 32, 3, 3), 1, 4 + 2 + 2, false},
      {"open", GridPolyline(16, 3, 4), 1, 2 * 3, false},
      {"closed in M", GridPolyline(16 | 1, 2, 3), 1, 2 + 2, false},
      {"3D polyline 64 + 8", GridPolyline(64 + 8, 3, 3), 0, 0, false},
      {"count not M x N", Polyline(16, 3, 3) + Vertex(64, 0, 0, 0) + Vertex(64, 1, 0, 0) + "  0\nSEQEND\n", 0,
       0, true},
      {"M below one", GridPolyline(16, 0, 3), 0, 0, true},
      {"huge M and N", Polyline(16, INT_MAX, INT_MAX) + Vertex(64, 0, 0, 0) + "  0\nSEQEND\n", 0, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A 3DFACE after the polyline shows the import goes on.
    const double tri[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    const std::string p = Write("grid.dxf", Entities(c.body + Face3d("L", tri)));
    int32_t rc = 0;
    SunkRecord r = ReadSunk(p, &rc);
    EXPECT_EQ(rc, 1);
    ASSERT_EQ((int)r.meshes.size(), c.meshes + 1);
    // Without a mesh from the polyline the first entry is the one from the 3DFACE, whose face
    // count is not in question here.
    if (c.meshes) {
      EXPECT_EQ((int)r.meshes[0].faces.size() / 4, c.faces);
    }
    EXPECT_EQ(Holds("Error in m x n count."), c.mnError);
  }
  // The grid's faces run row by row and close M before N.
  const std::string p = Write("grid2.dxf", Entities(GridPolyline(16 | 1 | 32, 3, 3)));
  SunkRecord r = ReadSunk(p);
  ASSERT_EQ(r.meshes.size(), 1u);
  // With three columns vertex (i, j) is 3i + j. The first face 0, 3, 4, 1 spans rows 0 and 1; 6,
  // 0, 1, 7 joins the last row to the first, and 2, 5, 3, 0 the last column to the first.
  const std::vector<int32_t> want = {0, 3, 4, 1, 1, 4, 5, 2, 3, 6, 7, 4, 4, 7, 8, 5,
                                     6, 0, 1, 7, 7, 1, 2, 8, 2, 5, 3, 0, 5, 8, 6, 3};
  EXPECT_EQ(r.meshes[0].faces, want);
}

TEST_F(ExchangeTest, DxfPolyfaceIndicesAreCheckedAndHostileOnesRefused) {
  struct Case {
    const char *name;
    // Counted from 1 over four points, so 4 is the last valid index and 5 the first one past the
    // end. A minus sign only hides the edge: -1 still means the first point.
    std::vector<int> idx;
    bool made;
  } cases[] = {
      {"negative indices are hidden edges", {-1, 2, -3}, true},
      {"fourth index", {1, 2, 3, 4}, true},
      {"index 0", {0, 1, 2}, false},
      {"past the points", {1, 2, 5}, false},
      {"INT_MIN", {1, 2, INT_MIN}, false},
      {"INT_MAX", {1, 2, INT_MAX}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = Polyline(64);
    // Flags 192 are 128 + 64, a point of the polyface; the record below has 128 alone, which makes
    // it a face.
    for (int i = 0; i < 4; i++) body += Vertex(192, i, i * i, 0);
    body += Vertex(128, 0, 0, 0, c.idx) + "  0\nSEQEND\n";
    SunkRecord r = ReadSunk(Write("pf.dxf", Entities(body)));
    EXPECT_EQ(r.meshes.size(), c.made ? 1u : 0u);
  }
}

TEST_F(ExchangeTest, DxfTruncatedAndMangledFiles) {
  const double tri[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
  // Ends inside ENTITIES: the 3DFACE gathered is kept, the POINT pending
  // at the end is lost.
  std::string body = Face3d("A", tri) + "  0\nPOINT\n 10\n1\n 20\n2\n 30\n3\n";
  const std::string p = Write("cut.dxf", Entities(body, false));
  // A section cut short still counts as a successful read, because something was gathered before
  // the end; the warning below is the only sign of it.
  ASSERT_EQ(ReadDxf(p.c_str()), 1);
  EXPECT_EQ(Meshes().size(), 1u);
  EXPECT_TRUE(ObjectsOfClass(PointObjectClassId).empty());
  // 1 + 13 groups of the 3DFACE and 4 of the POINT after SECTION/ENTITIES.
  EXPECT_TRUE(Holds("Unexpected end of file. problem around line 36"));
  const std::string q = Write("none.dxf", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n");
  // With no ENTITIES section there is nothing to read, so a well-formed file fails too, with a
  // message of its own.
  EXPECT_EQ(ReadDxf(q.c_str()), 0);
  EXPECT_TRUE(Holds("Unexpected end of file. This is probably a mangled dxf file."));
  EXPECT_EQ(ReadDxf(Path("missing.dxf").c_str()), 0);
  EXPECT_TRUE(Holds("Unable to find file " + Path("missing.dxf")));
}

TEST_F(ExchangeTest, DxfPointsAndLinesBecomeObjects) {
  const std::string body = "  0\nPOINT\n  8\n0\n 10\n1\n 20\n2\n 30\n3\n"
                           "  0\nLINE\n 10\n0\n 20\n0\n 30\n0\n 11\n4\n 21\n0\n 31\n3\n";
  const std::string p = Write("pl.dxf", Entities(body));
  ASSERT_EQ(ReadDxf(p.c_str()), 1);
  std::vector<ObjectHeader *> pts = ObjectsOfClass(PointObjectClassId);
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(PointOf(pts[0])->point[1], 2.0);
  // The line has no layer group and is imported all the same, as a curve object of the kernel.
  EXPECT_EQ(ObjectsOfClass(AgObjectClassId).size(), 1u);
}

// ---- Writing ----

TEST_F(ExchangeTest, DxfEmptyModelWritesTheBareSection) {
  const std::string p = Path("empty.dxf");
  ASSERT_EQ(WriteDxfFile(p.c_str(), 0, DXF_MESH_POLYFACE), 1);
  // An empty model is no failure: the file holds the frame of the section and nothing else.
  EXPECT_EQ(ReadFile(p), "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  // A target in a missing folder: nothing is written, 0.
  EXPECT_EQ(WriteDxfFile(Path("no/such/dir.dxf").c_str(), 0, DXF_MESH_POLYFACE), 0);
}

TEST_F(ExchangeTest, DxfPolyfaceRoundTripAndTheGoldenFile) {
  const std::vector<double> pts = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 1.25};
  // The second face is a triangle, its last index repeated, so both kinds of face record are
  // written.
  const std::vector<int32_t> faces = {0, 1, 2, 3, 0, 1, 4, 4};
  ASSERT_NE(AddTestMesh(pts, faces), nullptr);
  // A negative, a whole and a very small number together exercise the number format.
  const double at[3] = {-1.5, 2, 1e-7};
  ObjectHeader *pt = NewPointHeader(at);
  HookupHeader(pt);
  const std::string p = Path("out.dxf");
  ASSERT_EQ(WriteDxfFile(p.c_str(), 0, DXF_MESH_POLYFACE), 1);
  // Compares every byte, so any change to spacing, digits or group order in the writer needs a new
  // golden file.
  EXPECT_EQ(ReadFile(p), ReadFile(std::string(ZT_TEST_DATA_DIR) + "/exchange_polyface.dxf"));
  // Without this the meshes read back would join the original in the model and the count of 1
  // would fail.
  ClearModel();
  ASSERT_EQ(ReadDxf(p.c_str()), 1);
  std::vector<MeshObject *> m = Meshes();
  ASSERT_EQ(m.size(), 1u);
  // Exact equality holds because these coordinates, 0.5 and 1.25 among them, are short binary
  // fractions that decimal text gives back whole.
  EXPECT_EQ(std::vector<double>(m[0]->points, m[0]->points + 15), pts);
  EXPECT_EQ(std::vector<int32_t>(m[0]->faces, m[0]->faces + 8), faces);
  ASSERT_EQ(ObjectsOfClass(PointObjectClassId).size(), 1u);
  EXPECT_EQ(PointOf(ObjectsOfClass(PointObjectClassId)[0])->point[0], -1.5);
}

TEST_F(ExchangeTest, DxfThreeDFaceExportAndSelectedOnly) {
  ObjectHeader *a = AddTestMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 2});
  ObjectHeader *b = AddTestMesh({0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5}, {0, 1, 2, 3});
  ASSERT_TRUE(a && b);
  const std::string p = Path("faces.dxf");
  ASSERT_EQ(WriteDxfFile(p.c_str(), 0, DXF_MESH_3DFACE), 1);
  SunkRecord r = ReadSunk(p);
  ASSERT_EQ(r.meshes.size(), 1u);  // one layer
  EXPECT_EQ(r.meshes[0].faces.size(), 8u);
  // This form shares no corners between faces: the triangle brings three points and the quad four,
  // 7 in all. The reader joins them into one mesh because they carry the same layer name.
  EXPECT_EQ(r.meshes[0].points.size(), 3u * 7);
  // Selected-only: a selected object whose points are shown is skipped,
  // an unselected one too.
  ASSERT_EQ(ObjectPointsOn(b), 1);
  // Only mesh a gets the flag, so the file must hold its one triangle, four indices.
  a->flags |= HEADER_SELECTED;
  ASSERT_EQ(WriteDxfFile(p.c_str(), 1, DXF_MESH_3DFACE), 1);
  r = ReadSunk(p);
  ASSERT_EQ(r.meshes.size(), 1u);
  EXPECT_EQ(r.meshes[0].faces.size(), 4u);
  ObjectPointsOff(b);
  a->flags &= ~HEADER_SELECTED;
  ASSERT_EQ(WriteDxfFile(p.c_str(), 1, DXF_MESH_3DFACE), 1);
  // With nothing selected the export still succeeds and writes the same bare section as for an
  // empty model.
  EXPECT_EQ(ReadFile(p), "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
}

TEST_F(ExchangeTest, DxfDialogChoosesTheFormAndKeepsIt) {
  // The dialog's answer comes from the settings: OK keeps the choice.
  struct Case {
    // The stored word is matched without regard to case, and one that is not known gives the
    // polyface form.
    const char *stored;
    int want;
  } cases[] = {{"3DFACE", DXF_MESH_3DFACE}, {"pfacemesh", DXF_MESH_POLYFACE}, {"other", DXF_MESH_POLYFACE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    WritePrivateProfileStringA("DXF", "MeshType", c.stored, g_IniPath);
    // Enter presses the default button.
    ASSERT_EQ(PlatformSetScript("enter\n"), 0);
    const INT_PTR r = DialogBoxParamA(g_hInstance, DXF_DIALOG_NAME, g_MainWindow, DxfExportDialogProc, 0);
    EXPECT_EQ(r, c.want);
    char kept[32];
    GetPrivateProfileStringA("DXF", "MeshType", "", kept, sizeof kept, g_IniPath);
    // OK writes the choice back in lower case, so "3DFACE" becomes "3dface" and the unknown word
    // is replaced by the default.
    EXPECT_STREQ(kept, c.want == DXF_MESH_3DFACE ? "3dface" : "pfacemesh");
  }
}

// ---- Independent readers ----

TEST_F(ExchangeTest, DxfEzdxfFixturesReadWithTheSameCountsAndOurOutputReadsInEzdxf) {
  // Skips rather than fails, so the suite still passes on machines without the Python package.
  if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  const std::string script = R"PY(
import ezdxf
doc = ezdxf.new('R12')
msp = doc.modelspace()
pf = msp.add_polyface()
pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
pf.append_face([(1, 0, 0), (2, 0, 0), (1, 1, 0)])
mesh = msp.add_polymesh(size=(3, 4))
for i in range(3):
    for j in range(4):
        mesh.set_mesh_vertex((i, j), (i, j, i * j))
msp.add_3dface([(0, 0, 5), (1, 0, 5), (1, 1, 5), (1, 1, 5)], dxfattribs={'layer': 'A'})
msp.add_3dface([(0, 0, 6), (1, 0, 6), (1, 1, 6), (0, 1, 6)], dxfattribs={'layer': 'B'})
msp.add_3dface([(0, 0, 7), (1, 0, 7), (1, 1, 7), (0, 1, 7)], dxfattribs={'layer': 'a'})
msp.add_point((1, 2, 3))
msp.add_point((4, 5, 6))
msp.add_line((0, 0, 0), (1, 2, 3))
doc.saveas('peer.dxf')
)PY";
  std::string out;
  ASSERT_TRUE(RunPython(folder_, script, &out)) << out;
  SunkRecord r = ReadSunk(Path("peer.dxf"));
  // The polyface (ezdxf shares its corners), the mesh, layers a and B.
  ASSERT_EQ(r.meshes.size(), 4u);
  EXPECT_EQ(r.meshes[0].faces.size() / 4, 2u);
  // The two faces have 4 + 3 = 7 corners, but (1,0,0) and (1,1,0) belong to both, which leaves
  // five points.
  EXPECT_EQ(r.meshes[0].points.size() / 3, 5u);
  EXPECT_EQ(r.meshes[1].faces.size() / 4, 2u * 3);
  EXPECT_EQ(r.meshes[1].points.size() / 3, 12u);
  // With four columns vertex (1, 3) is number 1 * 4 + 3 = 7, and the script gave it z = i * j = 3.
  // A reader that swapped M and N would find another value here.
  EXPECT_EQ(r.meshes[1].points[3 * 7 + 2], 1.0 * 3);  // vertex (1, 3)
  EXPECT_EQ(r.meshes[2].faces.size() / 4, 1u);  // B
  EXPECT_EQ(r.meshes[3].faces.size() / 4, 2u);  // A and a
  EXPECT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.lines.size(), 1u);

  // Our output in both forms, read back by ezdxf.
  ASSERT_NE(AddTestMesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 1}, {0, 1, 2, 3, 0, 1, 4, 4}), nullptr);
  const double at[3] = {7, 8, 9};
  HookupHeader(NewPointHeader(at));
  ASSERT_EQ(WriteDxfFile(Path("pf.dxf").c_str(), 0, DXF_MESH_POLYFACE), 1);
  ASSERT_EQ(WriteDxfFile(Path("3f.dxf").c_str(), 0, DXF_MESH_3DFACE), 1);
  const std::string check = R"PY(
import ezdxf
for name in ('pf.dxf', '3f.dxf'):
    doc = ezdxf.readfile(name)
    msp = doc.modelspace()
    for p in msp.query('POLYLINE'):
        faces = list(p.faces())
        print(name, 'polyface', p.is_poly_face_mesh, len(faces), sorted(len(f) - 1 for f in faces))
    faces = msp.query('3DFACE')
    print(name, '3dface', len(faces), sorted(f.dxf.vtx3.z for f in faces))
    print(name, 'point', [tuple(p.dxf.location) for p in msp.query('POINT')])
)PY";
  ASSERT_TRUE(RunPython(folder_, check, &out)) << out;
  // The script takes 1 off each face's length because ezdxf lists the face record after the
  // corners. The triangle must come back with three corners, not as a quad with one repeated.
  EXPECT_NE(out.find("pf.dxf polyface True 2 [3, 4]"), std::string::npos) << out;
  // The z of the fourth corner is 0 for the quad and 1 for the triangle, whose fourth corner
  // repeats the raised point.
  EXPECT_NE(out.find("3f.dxf 3dface 2 [0.0, 1.0]"), std::string::npos) << out;
  EXPECT_NE(out.find("pf.dxf point [(7.0, 8.0, 9.0)]"), std::string::npos) << out;
}

TEST_F(ExchangeTest, DxfAssimpReadsOurFilesWithTheSameFaceCounts) {
  if (!HaveAssimp()) GTEST_SKIP() << "assimp-utils is not installed";
  std::vector<double> pts;
  std::vector<int32_t> faces;
  // A 5 x 5 grid of points in which point (i, j) is number 5i + j, giving 16 cells to fill.
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) pts.insert(pts.end(), {(double)i, (double)j, (double)(i * j) * 0.1});
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const int a = i * 5 + j;
      // Cells alternate between a quad and a single triangle over half the cell, eight of each, so
      // both kinds pass through both forms.
      if ((i + j) % 2) faces.insert(faces.end(), {a, a + 5, a + 6, a + 1});
      else faces.insert(faces.end(), {a, a + 5, a + 6, a + 6});
    }
  ASSERT_NE(AddTestMesh(pts, faces), nullptr);
  for (int form : {DXF_MESH_POLYFACE, DXF_MESH_3DFACE}) {
    const std::string p = Path(form ? "a3f.dxf" : "apf.dxf");
    ASSERT_EQ(WriteDxfFile(p.c_str(), 0, form), 1);
    // One face per cell: a quad split in two, or a triangle counted twice, would not give 16.
    EXPECT_EQ(AssimpCount(p, "Faces:"), 16) << p;
  }
}

TEST_F(ExchangeTest, DxfSampleDrawingsGiveEzdxfsLineAndPointCounts) {
  if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  const char *files[] = {"exchange_lines_librecad.dxf", "exchange_linetest_assimp.dxf",
                         "exchange_pinkegg_assimp.dxf"};
  for (const char *name : files) {
    SCOPED_TRACE(name);
    const std::string path = std::string(ZT_TEST_DATA_DIR) + "/" + name;
    std::string out;
    // The recover module is ezdxf's lenient loader, used for drawings made by other programs. The
    // path goes into the script as it is, so it must not contain a quote.
    ASSERT_TRUE(RunPython(folder_,
                          "import ezdxf\nfrom ezdxf import recover\ndoc, _ = recover.readfile('" + path +
                              "')\nm = doc.modelspace()\nprint(len(m.query('LINE')), len(m.query('POINT')))\n",
                          &out))
        << out;
    // Neither start value can be a real count, and the scan must fill both before they are
    // compared.
    long lines = -1, points = -1;
    ASSERT_EQ(sscanf(out.c_str(), "%ld %ld", &lines, &points), 2) << out;
    SunkRecord r = ReadSunk(path);
    // The script counts the model space only, so an entity our reader took from a block definition
    // would make the numbers differ.
    EXPECT_EQ((long)r.lines.size(), lines);
    EXPECT_EQ((long)r.points.size(), points);
  }
}
