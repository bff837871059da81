// Drawing import into the model: the Open and Merge reader of ".dwg"
// files over drawings from the drawing tests' writer, the objects the sink
// makes of each record kind, the kept AME solids, the summary and failure
// lines, and Undo of a Merge.
#include <gtest/gtest.h>

#include <math.h>

#include "ag/ag_mass.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "document/undo.h"
#include "dwg_ame_writer.h"
#include "exchange/dwg_import.h"
#include "exchange_fixture.h"
#include "shell/command.h"

using dwgtw::Bytes;
using dwgtw::EntityIn;
using exchange_fixture::ObjectsOfClass;

namespace {

const int kApp = 1;

int CountModel() {
  int n = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) n++;
  return n;
}

double ShellVolume(AG_OB *ob) {
  if (!ob || ag_type(ob) != AG_ID_SHELL) return -1;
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
  void Run(const std::string &text) {
    ASSERT_TRUE(QueueCommandText(text.c_str()));
    while (g_CommandQueue[0]) ExecutePendingCommand();
  }
  std::string Drawing(const std::string &name, const dwgame::Sketch &s) {
    const std::string p = Path(name);
    EXPECT_TRUE(dwgtw::WriteFile(p, dwgame::Build(s)));
    return p;
  }
};

TEST_F(DwgImportTest, TheLayerMakesTheReaderAndFillsTheRow) {
  EXPECT_NE(nullptr, g_DwgReader);
  EXPECT_TRUE(FileTypeReader(FILE_TYPE_DWG) == ReadDwg);
  EXPECT_EQ(nullptr, FileTypeWriter(FILE_TYPE_DWG));
}

TEST_F(DwgImportTest, SkippedDrawingsAndMissingFiles) {
  dwgame::Sketch s = AmeSketch();
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  EntityIn hidden = dwgame::Line(a, b);
  hidden.e.layer = 2;
  s.entities = {hidden, hidden};
  const std::string path = Drawing("hidden.dwg", s);
  // A reader left with an error still opens: the error is cleared first.
  g_DwgReader->last_error = DWG_ERR_CRC;
  EXPECT_EQ(1, ReadDwg(path.c_str()));
  EXPECT_TRUE(Shows("Read 0 entities from DWG file."));
  EXPECT_EQ(0, CountModel());
  const std::string missing = Path("missing.dwg");
  EXPECT_EQ(0, ReadDwg(missing.c_str()));
  EXPECT_TRUE(Holds("Unable to open file " + missing + "."));
  EXPECT_EQ(0, g_DwgReader->last_error);
}

TEST_F(DwgImportTest, EachKindBecomesItsObject) {
  dwgame::Sketch s = AmeSketch();
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  EntityIn point = dwgtw::Entity(DWG_POINT);
  point.e.u.point.point[0] = 7;
  EntityIn circle = dwgtw::Entity(DWG_CIRCLE);
  circle.e.u.circle.radius = 2;
  EntityIn face = dwgtw::Entity(DWG_3DFACE);
  face.e.u.face3d.corner2[0] = 1, face.e.u.face3d.corner3[1] = 1, face.e.u.face3d.corner4[1] = 1;
  s.entities = {dwgame::Line(a, b), point, circle, face};
  // A polyface of one triangle, and one whose faces are all unusable.
  for (int usable = 1; usable >= 0; usable--) {
    s.entities.push_back(dwgame::Polyline(64));
    for (int i = 0; i < 3; i++) s.entities.push_back(dwgame::Vertex(i, i % 2, 0, 128 | 64));
    s.entities.push_back(usable ? dwgame::FaceRecord(1, 2, 3, 0) : dwgame::FaceRecord(1, 2, 0, 0));
    s.entities.push_back(dwgame::Seqend());
  }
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
  EXPECT_TRUE(Shows("Read 1 entities from DWG file."));
  const std::vector<ObjectHeader *> kernel = ObjectsOfClass(AgObjectClassId);
  ASSERT_EQ(1u, kernel.size());
  EXPECT_NEAR(8.0, ShellVolume(GetHeaderAgObject(kernel[0])), 1e-6);
  EXPECT_EQ(nullptr, g_NamedAmeSolids);
}

TEST_F(DwgImportTest, AMalformedAmeHeaderCostsThatSolidAlone) {
  dwgame::Sketch s = AmeSketch();
  Bytes broken = dwgame::AmeBox(kApp, 1, 1, 1);
  broken[3 + 2] = 71;
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  s.entities = {dwgame::AmeInsert(1, 0, 0xA3F, broken), dwgame::AmeInsert(1, 0, 0x60, dwgame::AmeSphere(kApp, 1)),
                dwgame::Line(a, b)};
  ASSERT_EQ(1, ReadDwg(Drawing("broken.dwg", s).c_str()));
  EXPECT_TRUE(Holds("AME solid of entity A3F has a malformed header; skipped."));
  EXPECT_TRUE(Shows("Read 2 entities from DWG file."));
}

TEST_F(DwgImportTest, MergeIsUndoneInOneStep) {
  dwgame::Sketch s;
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 3, 0};
  s.entities = {dwgame::Line(a, b), dwgame::Line(a, c)};
  const std::string path = Drawing("merge.dwg", s);
  Run("Open \"" + path + "\"");
  ASSERT_EQ(2, CountModel());
  Run("Merge \"" + path + "\"");
  EXPECT_EQ(4, CountModel());
  Run("Undo");
  EXPECT_EQ(2, CountModel());
}
