// Drawing import into the model: the Open and Merge reader of ".dwg"
// files over drawings from the drawing tests' writer, the objects the sink
// makes of each record kind, the kept AME solids, the summary and failure
// lines, and Undo of a Merge.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include "ag/ag.h"
#include "ag/ag_mass.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "document/undo.h"
#include "dwg_ame_writer.h"
#include "exchange/dwg_import.h"
#include "exchange_fixture.h"
#include "shell/command.h"
#include "zt_test_paths.h"

#ifdef ZT_HAVE_OCCT
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <gp_Ax2.hxx>
#endif

using dwgtw::Bytes;
using dwgtw::EntityIn;
using exchange_fixture::ObjectsOfClass;

namespace {

// The position of "AME_SOL" in the application list of AmeSketch, passed to the builders of AME
// records. Reordering that list means changing this too.
const int kApp = 1;

int CountModel() {
  int n = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) n++;
  return n;
}

// Gives -1 for a null object or one that is not a shell, which matches no expected volume. The
// absolute value makes the result independent of the sign the integration gives.
double ShellVolume(AG_OB *ob) {
  if (!ob || ag_type(ob) != AG_ID_SHELL) return -1;
  // The part is built on a copy, so deleting the part at the end leaves the model's own shell in
  // place.
  AG_OB *copy = ag_ob_copy(ob);
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  if (ag_volume_centroid(part, 1e-6, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return fabs(v);
}

// A drawing with the AME application and layer besides layer 0, and the
// blocks AME solids refer to.
dwgame::Sketch AmeSketch() {
  // The tests refer to these tables by position: layer 0 is exported, layer 1 holds the kept AME
  // solids and layer 2 is hidden; block 0 is "AME_NIL" and block 1 is "*U1". New entries belong at
  // the end of each list.
  dwgame::Sketch s;
  s.apps = {"ACAD", "AME_SOL"};
  s.layers = {{"0", 7, 0}, {"AME_FRZ", 7, 0x01}, {"HIDDEN", 7, 0x01}};
  dwgame::Block nil, u;
  nil.name = "AME_NIL";
  u.name = "*U1";
  s.blocks = {nil, u};
  return s;
}

}  // namespace

class DwgImportTest : public ExchangeTest {
 protected:
  // Queues the text, then runs commands until the queue's first character is zero, so the command
  // has finished when the test looks at the model.
  void Run(const std::string &text) {
    ASSERT_TRUE(QueueCommandText(text.c_str()));
    while (g_CommandQueue[0]) ExecutePendingCommand();
  }
  // Uses EXPECT because ASSERT needs a function that returns void. A failed write is therefore
  // reported here, and the path is returned all the same.
  std::string Drawing(const std::string &name, const dwgame::Sketch &s) {
    const std::string p = Path(name);
    EXPECT_TRUE(dwgtw::WriteFile(p, dwgame::Build(s)));
    return p;
  }
};

TEST_F(DwgImportTest, TheLayerMakesTheReaderAndFillsTheRow) {
  EXPECT_NE(nullptr, g_DwgReader);
  EXPECT_TRUE(FileTypeReader(FILE_TYPE_DWG) == ReadDwg);
  // The file type has a reader only, so its writer slot must stay empty.
  EXPECT_EQ(nullptr, FileTypeWriter(FILE_TYPE_DWG));
}

TEST_F(DwgImportTest, SkippedDrawingsAndMissingFiles) {
  dwgame::Sketch s = AmeSketch();
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  EntityIn hidden = dwgame::Line(a, b);
  // Layer 2 is "HIDDEN" in the sketch, so both lines are passed over and the count in the summary
  // is 0.
  hidden.e.layer = 2;
  s.entities = {hidden, hidden};
  const std::string path = Drawing("hidden.dwg", s);
  // A reader left with an error still opens: the error is cleared first.
  g_DwgReader->last_error = DWG_ERR_CRC;
  // A drawing that yields no entity is still a successful read: it returns 1, while a file that
  // cannot be opened returns 0.
  EXPECT_EQ(1, ReadDwg(path.c_str()));
  EXPECT_TRUE(Shows("Read 0 entities from DWG file."));
  EXPECT_EQ(0, CountModel());
  const std::string missing = Path("missing.dwg");
  EXPECT_EQ(0, ReadDwg(missing.c_str()));
  EXPECT_TRUE(Holds("Unable to open file " + missing + "."));
  // The failed open leaves no reader error behind; its only trace is the message.
  EXPECT_EQ(0, g_DwgReader->last_error);
}

// Puts one entity of each kind through a single read and checks the class of object made. Six
// count as read: line, point, circle, facet, the usable polyface and the box. The second polyface
// makes no mesh and does not count.
TEST_F(DwgImportTest, EachKindBecomesItsObject) {
  dwgame::Sketch s = AmeSketch();
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  EntityIn point = dwgtw::Entity(DWG_POINT);
  point.e.u.point.point[0] = 7;
  EntityIn circle = dwgtw::Entity(DWG_CIRCLE);
  circle.e.u.circle.radius = 2;
  EntityIn face = dwgtw::Entity(DWG_3DFACE);
  // Corners 3 and 4 get the same value, which makes the facet a triangle.
  face.e.u.face3d.corner2[0] = 1, face.e.u.face3d.corner3[1] = 1, face.e.u.face3d.corner4[1] = 1;
  s.entities = {dwgame::Line(a, b), point, circle, face};
  // A polyface of one triangle, and one whose faces are all unusable.
  for (int usable = 1; usable >= 0; usable--) {
    s.entities.push_back(dwgame::Polyline(64));
    // The three points are (0,0), (1,1) and (2,0), so the triangle has area. Flags 128 and 64
    // together mark a point of the polyface.
    for (int i = 0; i < 3; i++) s.entities.push_back(dwgame::Vertex(i, i % 2, 0, 128 | 64));
    // Face records count points from 1 and 0 means no corner. The second form names two corners
    // only, too few for a face.
    s.entities.push_back(usable ? dwgame::FaceRecord(1, 2, 3, 0) : dwgame::FaceRecord(1, 2, 0, 0));
    s.entities.push_back(dwgame::Seqend());
  }
  // Block 1 on layer 0 makes this solid an exported one. Its sides of 1, 2 and 3 give the volume
  // of 6 checked below.
  s.entities.push_back(dwgame::AmeInsert(1, 0, 0x40, dwgame::AmeBox(kApp, 1, 2, 3)));
  const std::string path = Drawing("kinds.dwg", s);
  ASSERT_EQ(1, ReadDwg(path.c_str()));
  EXPECT_TRUE(Shows("Read 6 entities from DWG file."));
  EXPECT_EQ(1u, ObjectsOfClass(PointObjectClassId).size());
  ASSERT_EQ(1u, ObjectsOfClass(MeshObjectClassId).size());
  const MeshObject *mesh = MeshOf(ObjectsOfClass(MeshObjectClassId)[0]);
  ASSERT_NE(nullptr, mesh);
  const std::vector<ObjectHeader *> kernel = ObjectsOfClass(AgObjectClassId);
  ASSERT_EQ(4u, kernel.size());
  // The line, the circle (curves), the facet (a face) and the box (a
  // closed shell of the box's volume), oldest first.
  const int types[4] = {AG_ID_CURVE, AG_ID_CURVE, AG_ID_FACE, AG_ID_SHELL};
  // The comparison relies on the kernel objects coming back in the order of the drawing, which is
  // also why index 3 is the box.
  for (int i = 0; i < 4; i++) EXPECT_EQ(types[i], ag_type(GetHeaderAgObject(kernel[i]))) << i;
  EXPECT_NEAR(6.0, ShellVolume(GetHeaderAgObject(kernel[3])), 1e-6);
  // Opening records nothing for Undo.
  EXPECT_EQ(0, g_CurrentUndo.created.count);
}

TEST_F(DwgImportTest, KeptSolidsAndBooleans) {
  dwgame::Sketch s = AmeSketch();
  // 0x51 kept and never used: nothing, and nothing leaks.  0x52 the first
  // operand of a boolean whose second never appeared: exported as it is.
  s.entities = {dwgame::AmeInsert(0, 1, 0x51, dwgame::AmeBox(kApp, 1, 1, 1)),
                dwgame::AmeInsert(0, 1, 0x52, dwgame::AmeBox(kApp, 2, 2, 2)),
                dwgame::AmeInsert(1, 0, 0x53, dwgame::AmeBoolean(kApp, 2, 0x52, 0x99))};
  ASSERT_EQ(1, ReadDwg(Drawing("kept.dwg", s).c_str()));
  // Kept solids are not counted when they are read, so the summary shows only the one the boolean
  // record brings out.
  EXPECT_TRUE(Shows("Read 1 entities from DWG file."));
  const std::vector<ObjectHeader *> kernel = ObjectsOfClass(AgObjectClassId);
  ASSERT_EQ(1u, kernel.size());
  // The volume 2 x 2 x 2 = 8 identifies the result as solid 0x52; solid 0x51 would give 1.
  EXPECT_NEAR(8.0, ShellVolume(GetHeaderAgObject(kernel[0])), 1e-6);
  // The list of kept solids must be empty after each read, or a handle in the next drawing could
  // find a solid of this one.
  EXPECT_EQ(nullptr, g_NamedAmeSolids);
}

TEST_F(DwgImportTest, AMalformedAmeHeaderCostsThatSolidAlone) {
  dwgame::Sketch s = AmeSketch();
  Bytes broken = dwgame::AmeBox(kApp, 1, 1, 1);
  // Changes one byte of an otherwise good record, so the header is the only thing wrong with it.
  broken[3 + 2] = 71;
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  // The handle 0xA3F has a letter in it, so the message below also proves that handles are printed
  // in upper-case hexadecimal without a prefix.
  s.entities = {dwgame::AmeInsert(1, 0, 0xA3F, broken), dwgame::AmeInsert(1, 0, 0x60, dwgame::AmeSphere(kApp, 1)),
                dwgame::Line(a, b)};
  ASSERT_EQ(1, ReadDwg(Drawing("broken.dwg", s).c_str()));
  EXPECT_TRUE(Holds("AME solid of entity A3F has a malformed header; skipped."));
  // The sphere and the line after the broken solid are still read; the broken one is left out of
  // the count.
  EXPECT_TRUE(Shows("Read 2 entities from DWG file."));
}

TEST_F(DwgImportTest, MergeIsUndoneInOneStep) {
  dwgame::Sketch s;
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 3, 0};
  s.entities = {dwgame::Line(a, b), dwgame::Line(a, c)};
  const std::string path = Drawing("merge.dwg", s);
  // The path is quoted so that a space in the folder name does not end the argument.
  Run("Open \"" + path + "\"");
  ASSERT_EQ(2, CountModel());
  Run("Merge \"" + path + "\"");
  EXPECT_EQ(4, CountModel());
  // Merge added two objects, and a single Undo must take back both while leaving the two that Open
  // made.
  Run("Undo");
  EXPECT_EQ(2, CountModel());
}

// ------------------------------------------------------------ booleans

namespace {

// An AME solid kept on the AME layer through "AME_NIL", placed at `at`
// (and turned onto the extrusion when given).
EntityIn KeptSolid(uint32_t handle, const Bytes &data, const double at[3], const double *extrusion = nullptr) {
  // Block 0 and layer 1 of AmeSketch are what make the solid a kept one, to be found later by its
  // handle.
  EntityIn in = dwgame::AmeInsert(0, 1, handle, data);
  memcpy(in.e.u.insert.insertion, at, 3 * sizeof(double));
  // A height other than 0 is also stored as the elevation, with flag 0x04 set for it. Of the
  // placements below, (1, 1, -1) takes this branch and (3, 0, 0) does not.
  if (at[2] != 0) in.flags |= 0x04, in.e.elevation = at[2];
  if (extrusion) {
    memcpy(in.e.extrusion, extrusion, 3 * sizeof(double));
    // The option bit goes with the extrusion; without a direction neither is touched and the
    // entity keeps its default.
    in.options |= 0x100;
  }
  return in;
}

// A boolean record on layer 0 (exported) or the AME layer (kept).
EntityIn Boolean(uint32_t handle, int operation, uint32_t a, uint32_t b, bool kept = false) {
  // Both forms carry the same record and differ only in block and layer. A kept result makes no
  // object of its own but can be an operand of a later boolean through its handle.
  return kept ? dwgame::AmeInsert(0, 1, handle, dwgame::AmeBoolean(kApp, operation, a, b))
              : dwgame::AmeInsert(1, 0, handle, dwgame::AmeBoolean(kApp, operation, a, b));
}

// Every trimmed edge of the shell has a twin that answers it.
bool Watertight(AG_SHELL *sh) {
  // Rejects a null or empty shell and one whose outer flag is 0. Each face must have a boundary
  // and each boundary an edge, because the loops below read their first element before testing it.
  if (!sh || !sh->f || sh->outer == 0) return false;
  AG_FACE *f = sh->f;
  do {
    AG_BOUNDARY *b = f->ob;
    do {
      AG_TEDGE *t = b->te0;
      do {
        // The link is checked both ways: an edge whose twin points at some third edge is as much a
        // gap as one with no twin.
        if (!t->twin || t->twin->twin != t) return false;
        t = t->next;
      } while (t && t != b->te0);
      b = b->next;
    } while (b && b != f->ob);
    f = f->next;
  } while (f && f != sh->f);
  return true;
}

#ifdef ZT_HAVE_OCCT
// The same boolean of the same primitives by OCCT: its volume.
double PeerVolume(const std::string &name) {
  // Cases are found by name, so a new row in the table of AmeBooleans needs a line here with
  // exactly the same text. The box takes its low corner and one side length, the cylinder its base
  // point, axis, radius and height.
  auto box = [](double x, double y, double z, double s) {
    return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), s, s, s).Shape();
  };
  auto cyl = [](gp_Pnt base, gp_Dir dir, double r, double h) {
    return BRepPrimAPI_MakeCylinder(gp_Ax2(base, dir), r, h).Shape();
  };
  TopoDS_Shape s;
  if (name == "disjoint boxes, union") s = BRepAlgoAPI_Fuse(box(0, 0, 0, 1), box(3, 0, 0, 1)).Shape();
  if (name == "box minus a cylinder through it")
    s = BRepAlgoAPI_Cut(box(0, 0, 0, 2), cyl(gp_Pnt(1, 1, -1), gp_Dir(0, 0, 1), 0.5, 4)).Shape();
  if (name == "overlapping cubes, union") s = BRepAlgoAPI_Fuse(box(0, 0, 0, 1), box(0.5, 0.5, 0.5, 1)).Shape();
  if (name == "overlapping cubes, intersection")
    s = BRepAlgoAPI_Common(box(0, 0, 0, 1), box(0.5, 0.5, 0.5, 1)).Shape();
  if (name == "overlapping cubes, difference") s = BRepAlgoAPI_Cut(box(0, 0, 0, 1), box(0.5, 0.5, 0.5, 1)).Shape();
  // Each cylinder starts 2 before the origin and is 4 long, so both are centred where they cross.
  if (name == "perpendicular cylinders, intersection")
    s = BRepAlgoAPI_Common(cyl(gp_Pnt(0, -2, 0), gp_Dir(0, 1, 0), 1, 4), cyl(gp_Pnt(-2, 0, 0), gp_Dir(1, 0, 0), 1, 4))
            .Shape();
  if (name == "cubes sharing a face, union") s = BRepAlgoAPI_Fuse(box(0, 0, 0, 1), box(1, 0, 0, 1)).Shape();
  if (name == "a kept result used again")
    s = BRepAlgoAPI_Fuse(BRepAlgoAPI_Fuse(box(0, 0, 0, 1), box(0.5, 0.5, 0.5, 1)).Shape(), box(3, 0, 0, 1)).Shape();
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  // With the default density of 1 the mass is the volume.
  return g.Mass();
}
#endif

// The shell must have at least one face. The loop ends on a null link or on coming back to the
// first face, so it serves both kinds of list.
int FaceCount(AG_SHELL *sh) {
  int n = 0;
  AG_FACE *f = sh->f;
  do {
    n++;
    f = f->next;
  } while (f && f != sh->f);
  return n;
}

}  // namespace

TEST_F(DwgImportTest, AmeBooleans) {
  const double o[3] = {0, 0, 0}, x3[3] = {3, 0, 0}, half[3] = {0.5, 0.5, 0.5}, x1[3] = {1, 0, 0};
  // For the two cylinders -2 is measured along the extrusion, not along world z: with along_y the
  // base lands at (0, -2, 0), the point PeerVolume uses. That is why zcyl and xcyl can hold the
  // same numbers.
  const double hole[3] = {1, 1, -1}, zcyl[3] = {0, 0, -2}, xcyl[3] = {0, 0, -2}, along_x[3] = {1, 0, 0},
               along_y[3] = {0, 1, 0};
  const double pi = 3.141592653589793;
  // AME operations: 0 difference, 1 intersection, 2 union.
  struct Case {
    const char *name;
    std::vector<EntityIn> entities;
    // Worked from the shapes: the half-unit cubes' overlap is 0.5^3 = 0.125, so their union is 2 -
    // 0.125 = 1.875 and their difference 0.875. The hole removes pi x 0.25 x 2 = pi/2 from 8, and
    // two crossing unit cylinders share 16/3.
    double volume;
    // Set where the count is certain: two separate boxes in one shell have 6 + 6 = 12 faces, and
    // the overlap of two cubes is a box with 6.
    int faces;  // of the one result; 0 unchecked
  } cases[] = {
      {"disjoint boxes, union",
       {KeptSolid(0x11, dwgame::AmeBox(kApp, 1, 1, 1), o), KeptSolid(0x12, dwgame::AmeBox(kApp, 1, 1, 1), x3),
        Boolean(0x13, 2, 0x11, 0x12)},
       2.0, 12},
      {"box minus a cylinder through it",
       {KeptSolid(0x11, dwgame::AmeBox(kApp, 2, 2, 2), o), KeptSolid(0x12, dwgame::AmeCylinder(kApp, 0.5, 0.5, 4), hole),
        Boolean(0x13, 0, 0x11, 0x12)},
       8 - pi / 2, 0},
      {"overlapping cubes, union",
       {KeptSolid(0x11, dwgame::AmeBox(kApp, 1, 1, 1), o), KeptSolid(0x12, dwgame::AmeBox(kApp, 1, 1, 1), half),
        Boolean(0x13, 2, 0x11, 0x12)},
       1.875, 0},
      {"overlapping cubes, intersection",
       {KeptSolid(0x11, dwgame::AmeBox(kApp, 1, 1, 1), o), KeptSolid(0x12, dwgame::AmeBox(kApp, 1, 1, 1), half),
        Boolean(0x13, 1, 0x11, 0x12)},
       0.125, 6},
      {"overlapping cubes, difference",
       {KeptSolid(0x11, dwgame::AmeBox(kApp, 1, 1, 1), o), KeptSolid(0x12, dwgame::AmeBox(kApp, 1, 1, 1), half),
        Boolean(0x13, 0, 0x11, 0x12)},
       0.875, 0},
      {"perpendicular cylinders, intersection",
       {KeptSolid(0x11, dwgame::AmeCylinder(kApp, 1, 1, 4), zcyl, along_y),
        KeptSolid(0x12, dwgame::AmeCylinder(kApp, 1, 1, 4), xcyl, along_x), Boolean(0x13, 1, 0x11, 0x12)},
       16.0 / 3, 0},
      {"cubes sharing a face, union",
       {KeptSolid(0x11, dwgame::AmeBox(kApp, 1, 1, 1), o), KeptSolid(0x12, dwgame::AmeBox(kApp, 1, 1, 1), x1),
        Boolean(0x13, 2, 0x11, 0x12)},
       2.0, 0},
      {"a kept result used again",
       {KeptSolid(0x11, dwgame::AmeBox(kApp, 1, 1, 1), o), KeptSolid(0x12, dwgame::AmeBox(kApp, 1, 1, 1), half),
        Boolean(0x13, 2, 0x11, 0x12, true), KeptSolid(0x14, dwgame::AmeBox(kApp, 1, 1, 1), x3),
        Boolean(0x15, 2, 0x13, 0x14)},
       1.875 + 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty model, so the single kernel object found afterwards is this
    // case's result and not one left by the case before.
    Run("New");
    dwgame::Sketch s = AmeSketch();
    s.entities = c.entities;
    ASSERT_EQ(1, ReadDwg(Drawing("boolean.dwg", s).c_str()));
    const std::vector<ObjectHeader *> kernel = ObjectsOfClass(AgObjectClassId);
#ifdef ZT_HAVE_OCCT
    // The expected volume is OCCT's too.
    EXPECT_NEAR(c.volume, PeerVolume(c.name), 1e-6 * c.volume);
#endif
    // Exactly one object: the operands, and the kept intermediate result in the last case, must
    // not show up in the model.
    ASSERT_EQ(1u, kernel.size());
    AG_OB *ob = GetHeaderAgObject(kernel[0]);
    ASSERT_EQ(AG_ID_SHELL, ag_type(ob));
    AG_SHELL *sh = (AG_SHELL *)ob;
    EXPECT_TRUE(Watertight(sh));
    // Within the kernel's boolean tolerance of 0.01 on the curves where
    // the faces meet.
    EXPECT_NEAR(c.volume, ShellVolume(ob), 1e-4 * c.volume);
    if (c.faces) {
      EXPECT_EQ(c.faces, FaceCount(sh));
    }
    // Operands that were used must leave the list of kept solids just as unused ones do.
    EXPECT_EQ(nullptr, g_NamedAmeSolids);
  }
}

// The imported objects survive the model file: saved, read back, the same
// classes and kernel types, the solids the same volumes.
TEST_F(DwgImportTest, ImportedObjectsRoundTripThroughTheModelFile) {
  const std::string drawing = std::string(ZT_TEST_DATA_DIR) + "/dwg_import_scene.dwg";
  ASSERT_EQ(1, ReadDwg(drawing.c_str()));
  // Takes each kernel object's type with its volume, or 0 if it is no shell. Sorting the pairs
  // lets the two lists be compared without relying on the order in which the model file gives
  // objects back.
  auto census = [] {
    std::vector<std::pair<int, double>> v;
    for (ObjectHeader *h : ObjectsOfClass(AgObjectClassId)) {
      AG_OB *ob = GetHeaderAgObject(h);
      v.push_back({ag_type(ob), ag_type(ob) == AG_ID_SHELL ? ShellVolume(ob) : 0.0});
    }
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto before = census();
  const size_t meshes = ObjectsOfClass(MeshObjectClassId).size();
  // Fixes the size of the scene before it is saved, so a loss in the drawing import is not
  // mistaken for one in the model file.
  ASSERT_EQ(17, CountModel());
  const std::string model = Path("imported.3dm");
  ASSERT_EQ(1, SaveScene(model.c_str(), 0));
  // Empties the model first; otherwise objects still in memory could pass for ones read back.
  ClearModel();
  ASSERT_EQ(0, CountModel());
  ASSERT_EQ(1, ReadModelFile(model.c_str(), 0));
  EXPECT_EQ(17, CountModel());
  EXPECT_EQ(meshes, ObjectsOfClass(MeshObjectClassId).size());
  const auto after = census();
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); i++) {
    EXPECT_EQ(before[i].first, after[i].first) << i;
    // The added 1 keeps a tolerance of 1e-6 for entries of volume 0, while larger solids get one
    // in proportion: a volume of 9 may differ by 1e-5.
    EXPECT_NEAR(before[i].second, after[i].second, 1e-6 * (1 + before[i].second)) << i;
  }
}
