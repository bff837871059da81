// Kernel shells written as IGES by the bridge and read by OCCT's
// independent IGES reader (IGESControl_Reader, TransferRoots): the same
// faces, corners, areas and volumes under every solid and surface setting,
// and OCCT's solids valid by its own checker.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "ag_test_util.h"
#include "bool_fixtures.h"
#include "iges_bridge_util.h"
#include "iges_read_util.h"
#include "peer_iges_file.h"
#include "prim_fixtures.h"
#include "shell_measure.h"
#include "topo_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepCheck_Analyzer.hxx>
#include <Standard_Failure.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESSolid_SolidAssembly.hxx>
#include <Interface_Static.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pnt.hxx>
#endif


namespace {

#if ZT_HAVE_OCCT
/* What OCCT makes of a file. */
struct OcctShape {
  TopoDS_Shape shape;
  int faces = 0, solids = 0;
  double area = 0.0, volume = 0.0;
  bool valid = false;
  std::set<std::vector<long>> corners;  // vertices on a 1e-9 grid
};

OcctShape ReadWithOcctOrThrow(const std::string &path) {
  OcctShape s;
  ZT_PEER_ALLOCATIONS_NOT_CHECKED;
  IGESControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
    ADD_FAILURE() << "OCCT cannot read " << path;
    return s;
  }
  reader.TransferRoots();
  // OCCT turns the items of a solid assembly (184) into shapes only when
  // they are solids; faces in one are taken one by one.
  if (reader.NbShapes() == 0 || reader.OneShape().IsNull()) {
    Handle(IGESData_IGESModel) model = reader.IGESModel();
    for (int i = 1; i <= model->NbEntities(); i++) {
      Handle(IGESSolid_SolidAssembly) a = Handle(IGESSolid_SolidAssembly)::DownCast(model->Entity(i));
      if (a.IsNull()) continue;
      for (int k = 1; k <= a->NbItems(); k++) reader.TransferEntity(a->Item(k));
    }
  }
  s.shape = reader.OneShape();
  for (TopExp_Explorer e(s.shape, TopAbs_FACE); e.More(); e.Next()) s.faces++;
  for (TopExp_Explorer e(s.shape, TopAbs_SOLID); e.More(); e.Next()) s.solids++;
  for (TopExp_Explorer e(s.shape, TopAbs_VERTEX); e.More(); e.Next()) {
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(e.Current()));
    s.corners.insert({lround(p.X() * 1e9), lround(p.Y() * 1e9), lround(p.Z() * 1e9)});
  }
  // Adaptive integration to a relative 1e-9, so that the peer's own
  // quadrature error stays far below the 1e-6 compared.
  GProp_GProps area;
  BRepGProp::SurfaceProperties(s.shape, area, 1e-9);
  s.area = area.Mass();
  if (s.solids > 0) {
    GProp_GProps vol;
    BRepGProp::VolumeProperties(s.shape, vol, 1e-9);
    s.volume = vol.Mass();
  }
  s.valid = BRepCheck_Analyzer(s.shape).IsValid();
  return s;
}

OcctShape ReadWithOcct(const std::string &path) {
  try {
    return ReadWithOcctOrThrow(path);
  } catch (Standard_Failure &e) {
    ADD_FAILURE() << "OCCT failed on " << path << ": " << e.GetMessageString();
  } catch (...) {
    ADD_FAILURE() << "OCCT threw on " << path;
  }
  return OcctShape();
}
#endif

}  // namespace

TEST(IgesPeer, BoxThroughBrepReadsBackInOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the IGES round trip is "
                  "skipped";
#else
  ShellPtr sh(CubeShell());
  struct Case {
    int solid, surface;
  } cases[] = {{186, 143}, {0, 143}, {0, 144}, {184, 143}, {402, 144}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "solid " << c.solid << " surface " << c.surface);
    const OcctShape s = ReadWithOcct(WriteIgesFile(sh.get(), c.solid, c.surface, "cube.igs"));
    EXPECT_EQ(6, s.faces);
    EXPECT_NEAR(6.0, s.area, 6e-6);
    if (c.solid == 186) {
      EXPECT_EQ(1, s.solids);
      EXPECT_NEAR(1.0, s.volume, 1e-6);
      EXPECT_TRUE(s.valid);
      std::set<std::vector<long>> corners;
      for (int i = 0; i < 8; i++)
        corners.insert({(i & 1) * 1000000000L, ((i >> 1) & 1) * 1000000000L, ((i >> 2) & 1) * 1000000000L});
      EXPECT_EQ(corners, s.corners);
    }
  }
#endif
}

namespace {

/* The primitives of the round trips, as kernel shells. */
std::vector<std::pair<std::string, AG_SHELL *>> PrimitiveShells() {
  std::vector<std::pair<std::string, AG_SHELL *>> out;
  auto add = [&](const char *name, int rc, AG_SHELL *sh) {
    EXPECT_EQ(0, rc) << name;
    if (sh) out.push_back({name, sh});
  };
  AG_SHELL *sh = nullptr;
  int rc;
  AF_BLOCK block = Block({1, 0, 0}, {2, 0, 0}, {0.5, 3, 0}, {0, 0.5, 1.5});
  rc = AF_ConvertBlockToAG_SHELL(&block, &sh);
  add("block", rc, sh);
  AF_FRUSTRUM cyl = Frustum(3, 2, 2), frustum = Frustum(2, 3, 1), cone = Frustum(2, 1.5, 0);
  rc = AF_ConvertFrustrumToAG_SHELL(&cyl, &sh);
  add("cylinder", rc, sh);
  rc = AF_ConvertFrustrumToAG_SHELL(&frustum, &sh);
  add("frustum", rc, sh);
  rc = AF_ConvertFrustrumToAG_SHELL(&cone, &sh);
  add("cone", rc, sh);
  SlabProfile slab = HalfDisc(-3);
  rc = AF_ConvertSlabToAG_SHELL(&slab.slab, &sh);
  add("slab", rc, sh);
  AF_CHAMFER chamfer = Chamfer(2);
  rc = AF_ConvertChamferToAG_SHELL(&chamfer, &sh);
  add("chamfer", rc, sh);
  FilletPiece fillet(2.0, 0.5, 1, M_PI / 3), ring(2.0, 0.5, 1, 0.0);
  rc = AF_ConvertFilletToAG_SHELL(&fillet.f, &sh);
  add("fillet", rc, sh);
  rc = AF_ConvertFilletToAG_SHELL(&ring.f, &sh);
  add("fillet ring", rc, sh);
  return out;
}

/* A shell written with the settings and read back through our import:
 * the entity written for a group or an assembly on its own, other files
 * entry by entry as the application reads them. */
struct BackRead {
  int faces = 0, surfaces = 0;
  double area = 0.0, volume = 0.0;
};

BackRead ReadBack(AG_SHELL *sh, int solid, int surface) {
  BackRead b;
  IgesOut out(solid, surface);
  const int top = AF_WriteAG_ObjectToIGES(sh, nullptr, 0, 0, 0, &out.w);
  IgesIn in(out);
  EXPECT_EQ(0, in.begin_rc);
  IgesReadCollector got;
  if ((solid == 184 || solid == 402) && top > 0)
    EXPECT_EQ(0, AF_ReadIGESToAG_Objects(&in.r, in.DE(top), &got, &IgesReadCollector::Take));
  else
    for (int rc : IgesReadEntries(&in.r, &got)) EXPECT_EQ(0, rc);
  for (AG_FACE *f : got.Faces()) {
    const Measure m = MeasureFace(f);
    b.faces++;
    b.area += m.area;
    b.volume += m.volume;
  }
  for (AG_OB *s : got.OfClass(AG_ID_SURFACE)) {
    b.surfaces++;
    AG_FACE *face = ag_face_from_srf(static_cast<AG_SURFACE *>(ag_ob_copy(s)));
    if (!face) continue;
    const Measure m = MeasureFace(face);
    b.area += m.area;
    b.volume += m.volume;
    ag_db_face(&face);
  }
  return b;
}

}  // namespace

namespace {

#if ZT_HAVE_OCCT
/* The (solid, surface) settings of the round trips. */
struct Setting {
  int solid, surface;
};
const std::vector<Setting> &EverySetting() {
  static const std::vector<Setting> all = [] {
    std::vector<Setting> v;
    for (int solid : {0, 184, 186, 402})
      for (int surface : {128, 143, 144}) v.push_back({solid, surface});
    return v;
  }();
  return all;
}

/* A closed shell written under the settings and read back by OCCT and by
 * our import: the same faces, areas and (186) volumes and solids OCCT's
 * checker passes. */
void ExpectRoundTrips(const std::string &name, AG_SHELL *sh,
                      const std::vector<Setting> &settings = EverySetting()) {
  const Measure ours = MeasureShell(sh);
  // A file of its own per shape: the test shards run side by side.
  std::string file = "roundtrip_" + name + ".igs";
  for (char &ch : file)
    if (ch == ' ') ch = '_';
  for (const Setting &set : settings) {
    const int solid = set.solid, surface = set.surface;
    SCOPED_TRACE(testing::Message() << name << " solid " << solid << " surface " << surface);
    const OcctShape s = ReadWithOcct(WriteIgesFile(sh, solid, surface, file.c_str()));
    EXPECT_EQ(ours.faces, s.faces);
    if (solid == 186) {
      EXPECT_EQ(1, s.solids);
      EXPECT_TRUE(s.valid);
      EXPECT_NEAR(ours.volume, s.volume, 1e-6 * fabs(ours.volume));
    }
    if (solid == 186 || surface != 128) {
      EXPECT_NEAR(ours.area, s.area, 1e-6 * ours.area);
    }
    // The same file read back by our import: the same faces and area.
    const BackRead back = ReadBack(sh, solid, surface);
    EXPECT_EQ(ours.faces, back.faces + back.surfaces);
    if (solid == 186 || surface != 128) {
      EXPECT_NEAR(ours.area, back.area, 1e-6 * ours.area);
    }
    if (solid == 186) {
      EXPECT_NEAR(ours.volume, back.volume, 1e-6 * fabs(ours.volume));
    }
  }
}
#endif

}  // namespace

TEST(IgesPeer, PrimitivesUnderEverySettingReadBackInOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the IGES round trip is "
                  "skipped";
#else
  for (auto &named : PrimitiveShells()) {
    ShellPtr sh(named.second);
    ExpectRoundTrips(named.first, sh.get());
  }
#endif
}

#if ZT_HAVE_OCCT
namespace {

/* A row of the boolean table (op 1 intersection, 2 difference) made and
 * written under the settings. */
void ExpectBooleanRoundTrips(const char *name, int op, double volume,
                             const std::vector<Setting> &settings) {
  const BoolCase *c = nullptr;
  for (const BoolCase &b : BoolCases())
    if (b.name == name) c = &b;
  ASSERT_NE(nullptr, c) << name;
  AG_SHELL *A = c->build_a(), *B = c->build_b();
  int status = 0;
  ShellPtr sh(op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, &status) : ag_sh_bool_flip1(A, B, 1e-6, &status));
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
  ASSERT_NE(nullptr, sh.get()) << name << ": status " << status;
  // The shell itself has the exact volume before it is written.
  EXPECT_NEAR(volume, MeasureShell(sh.get()).volume, 1e-6 * volume) << name;
  ExpectRoundTrips(name, sh.get(), settings);
}

}  // namespace
#endif

/* Boolean results carry faces trimmed by intersection curves: a block
 * with a cylinder's bore, its faces' loops cut from the box's and the
 * cylinder's surfaces. */
TEST(IgesPeer, BooleanResultsUnderEverySettingReadBackInOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the IGES round trip is "
                  "skipped";
#else
  ExpectBooleanRoundTrips("through hole", 2, 1000 - 90 * M_PI, EverySetting());
#endif
}

/* The common part of two equal perpendicular cylinders, whose curves
 * cross at the tangent points; its faces are slow to read back under the
 * sanitizers, so each solid and each surface setting once. */
TEST(IgesPeer, SteinmetzSolidReadsBackInOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the IGES round trip is "
                  "skipped";
#else
  ExpectBooleanRoundTrips("equal perpendicular cylinders", 1, 16.0 / 3,
                          {{186, 143}, {0, 144}, {402, 143}, {184, 144}, {0, 128}});
#endif
}
