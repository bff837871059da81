// The IGES import into kernel objects against OCCT's independent reader
// (IGESControl_Reader, TransferRoots): real sample files imported as the
// application does, entry by entry, with the same faces and face area; a
// surface of revolution built by hand that both readers turn into the same
// surface; and solids written by OCCT's own writer in B-rep mode that read
// back into the same volumes.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ag_test_util.h"
#include "iges_bridge_util.h"
#include "iges_read_util.h"
#include "iges_test_util.h"
#include "shell_measure.h"

#if ZT_HAVE_OCCT
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_IGESModel.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

bool FileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

/* A file imported by us as the application does: every independent entry
 * through the entry point, with a journal. */
struct OurImport {
  FILE *journal = tmpfile();
  AF_IGESR_FILE r;
  int begin_rc = -1;
  IgesReadCollector got;
  std::vector<int> entries;  // DE pointers of the independent entries
  std::vector<int> rcs;
  explicit OurImport(const std::string &path) {
    memset(&r, 0, sizeof r);
    snprintf(r.current_file_name, sizeof r.current_file_name, "%s", path.c_str());
    r.pFile = fopen(path.c_str(), "rb");
    r.pJournal = journal;
    if (!r.pFile) return;
    begin_rc = AF_IGESR_Begin(&r);
    if (begin_rc) return;
    for (int i = 0; i < r.DE_count; i++)
      if (IgesIndependent(r.DE_table[i])) {
        entries.push_back(r.DE_table[i].sequence_number);
        rcs.push_back(AF_ReadIGESToAG_Objects(&r, &r.DE_table[i], &got, &IgesReadCollector::Take));
      }
  }
  ~OurImport() {
    got.objects.clear();
    AF_IGESR_End(&r);
    if (r.pFile) fclose(r.pFile);
    if (journal) fclose(journal);
  }
  OurImport(const OurImport &) = delete;
  OurImport &operator=(const OurImport &) = delete;
  std::string Journal() {
    fflush(journal);
    return ReadAll(journal);
  }
  /* Faces made from trimmed surfaces (144). */
  int FacesOfType(int type) {
    int n = 0;
    for (const IgesReadObject &o : got.objects) {
      AF_IGES_DE *de = nullptr;
      if (o.ob && o.ob->rec == AG_ID_FACE && AF_IGESR_GetDE(&r, o.de, &de) == 0 && de->type == type)
        n++;
    }
    return n;
  }
  /* Area of every face and bare surface made. */
  double Area() {
    double a = got.FaceArea();
    for (AG_OB *s : got.OfClass(AG_ID_SURFACE)) {
      AG_FACE *face = ag_face_from_srf(static_cast<AG_SURFACE *>(ag_ob_copy(s)));
      if (!face) continue;
      a += MeasureFace(face).area;
      ag_db_face(&face);
    }
    return a;
  }
  double Volume() {
    double v = 0.0;
    for (AG_FACE *f : got.Faces()) v += MeasureFace(f).volume;
    return v;
  }
};

#if ZT_HAVE_OCCT
struct OcctRead {
  TopoDS_Shape shape;
  int faces = 0;
  double area = 0.0, volume = 0.0;
};

OcctRead ReadWithOcct(const std::string &path, bool volume) {
  OcctRead o;
  ZT_PEER_ALLOCATIONS_NOT_CHECKED;
  try {
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
      ADD_FAILURE() << "OCCT cannot read " << path;
      return o;
    }
    reader.TransferRoots();
    o.shape = reader.OneShape();
    for (TopExp_Explorer e(o.shape, TopAbs_FACE); e.More(); e.Next()) o.faces++;
    GProp_GProps a;
    BRepGProp::SurfaceProperties(o.shape, a, 1e-9);
    o.area = a.Mass();
    if (volume) {
      GProp_GProps v;
      BRepGProp::VolumeProperties(o.shape, v, 1e-9);
      o.volume = v.Mass();
    }
  } catch (Standard_Failure &e) {
    ADD_FAILURE() << "OCCT failed on " << path << ": " << e.GetMessageString();
  }
  return o;
}
#endif

/* Millimetres per file unit (IGES unit flags 1 to 11): OCCT reads into
 * millimetres, we keep the file's units. */
double MillimetresPerUnit(int unit_flag) {
  static const double mm[] = {1.0, 25.4, 1.0, 1.0, 304.8, 1609344.0, 1000.0, 1e6, 0.0254, 1e-3, 10.0, 2.54e-5};
  return unit_flag >= 1 && unit_flag <= 11 ? mm[unit_flag] : 1.0;
}


}  // namespace

TEST(IgesImportPeer, SampleFilesImportWithOcctsFacesAndArea) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the import comparison is "
                  "skipped";
#else
  int files = 0;
  for (const char *path : kIgesSampleFiles) {
    if (!FileExists(path)) continue;
    files++;
    SCOPED_TRACE(path);
    OurImport ours(path);
    ASSERT_EQ(0, ours.begin_rc);
    // One journal line for every entry read or skipped.
    const std::string j = ours.Journal();
    for (int de : ours.entries)
      EXPECT_NE(std::string::npos, j.find("DE " + std::to_string(de) + " (")) << de;
    const OcctRead occt = ReadWithOcct(path, false);
    const double scale = MillimetresPerUnit(ours.r.unit_flag);
    const double area = ours.Area() * scale * scale;
    printf("%s: ours faces %d (144: %d) area %.9g; occt faces %d area %.9g\n", path,
           (int)ours.got.Faces().size(), ours.FacesOfType(144), area, occt.faces, occt.area);
    EXPECT_EQ(occt.faces, ours.FacesOfType(144));
    EXPECT_NEAR(occt.area, area, 1e-3 * occt.area);
  }
  if (files == 0)
    GTEST_SKIP() << "no sample IGES files: install occt-misc and freecad-common (scripts/deps.sh test)";
#endif
}


#if ZT_HAVE_OCCT
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <gp_Ax2.hxx>
#endif

TEST(IgesImportPeer, QuarterTurnRevolutionIsOcctsSurface) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the surface of revolution "
                  "comparison is skipped";
#else
  // Axis line (0, 0, 0) to (0, 0, 1), generatrix at x = 1, a quarter turn.
  IgesBuilder b;
  IgesEntity axis = EntityOf(110, "0.,0.,0.,0.,0.,1.;"), gen = EntityOf(110, "1.,0.,0.,1.,0.,1.;");
  axis.status[1] = gen.status[1] = 1;
  b.Add(axis);
  b.Add(gen);
  const int rev = b.Add(EntityOf(120, "1,3,0.,1.5707963267948966;"));
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/quarter_turn.igs";
  {
    FILE *o = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, o);
    const std::string text = b.Text();
    fwrite(text.data(), 1, text.size(), o);
    fclose(o);
  }
  OurImport ours(path);
  ASSERT_EQ(0, ours.begin_rc);
  ASSERT_EQ(1u, ours.got.objects.size());
  EXPECT_EQ(rev, ours.got.objects[0].de);
  AG_SURFACE *srf = static_cast<AG_SURFACE *>(ours.got.objects[0].ob.get());
  ASSERT_EQ(AG_ID_SURFACE, srf->rec);
  const OcctRead occt = ReadWithOcct(path, false);
  ASSERT_EQ(1, occt.faces);
  ZT_PEER_ALLOCATIONS_NOT_CHECKED;
  TopExp_Explorer e(occt.shape, TopAbs_FACE);
  Handle(Geom_Surface) peer = BRep_Tool::Surface(TopoDS::Face(e.Current()));
  EXPECT_NEAR(M_PI / 2, occt.area, 1e-6);
  double d[4];
  ASSERT_GE(ag_domain(srf, d), 0);
  double worst = 0.0;
  for (int i = 0; i <= 6; i++)
    for (int j = 0; j <= 6; j++) {
      double P[3];
      ASSERT_GE(ag_eval_srf_pt(d[0] + (d[2] - d[0]) * i / 6, d[1] + (d[3] - d[1]) * j / 6, srf, P), 0);
      GeomAPI_ProjectPointOnSurf proj(gp_Pnt(P[0], P[1], P[2]), peer);
      ASSERT_GT(proj.NbPoints(), 0);
      worst = fmax(worst, proj.LowerDistance());
      // Inside the quarter from +x toward +y.
      EXPECT_GE(P[0], -1e-9);
      EXPECT_GE(P[1], -1e-9);
    }
  EXPECT_LT(worst, 1e-7);
  remove(path.c_str());
#endif
}

TEST(IgesImportPeer, OcctBrepSolidsReadBackIntoTheirVolumes) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the B-rep import comparison "
                  "is skipped";
#else
  struct Case {
    const char *name;
    TopoDS_Shape shape;
  };
  std::vector<Case> cases;
  {
    ZT_PEER_ALLOCATIONS_NOT_CHECKED;
    // OCCT writes cylindrical and conical faces on 192 and 194 surfaces,
    // which are unbounded along their axes: the import sizes them to the
    // faces' loops.
    TopoDS_Shape box = BRepPrimAPI_MakeBox(10.0, 10.0, 10.0).Shape();
    TopoDS_Shape hole = BRepPrimAPI_MakeBox(gp_Pnt(3, 3, -1), gp_Pnt(7, 7, 11)).Shape();
    TopoDS_Shape pocket = BRepPrimAPI_MakeBox(gp_Pnt(2, 2, 5), gp_Pnt(8, 8, 11)).Shape();
    cases.push_back({"box", BRepPrimAPI_MakeBox(2.0, 3.0, 4.0).Shape()});
    cases.push_back({"box with a square hole through it", BRepAlgoAPI_Cut(box, hole).Shape()});
    cases.push_back({"box with a pocket", BRepAlgoAPI_Cut(box, pocket).Shape()});
    const gp_Ax2 tilted(gp_Pnt(1, -2, 3), gp_Dir(1, 2, 2), gp_Dir(2, -1, 0));
    cases.push_back({"cylinder", BRepPrimAPI_MakeCylinder(2.0, 5.0).Shape()});
    cases.push_back({"tilted cylinder", BRepPrimAPI_MakeCylinder(tilted, 1.5, 4.0).Shape()});
    cases.push_back({"cone frustum widening", BRepPrimAPI_MakeCone(1.0, 3.0, 4.0).Shape()});
    cases.push_back({"cone frustum narrowing", BRepPrimAPI_MakeCone(tilted, 3.0, 1.0, 2.5).Shape()});
    cases.push_back({"cone to its apex", BRepPrimAPI_MakeCone(2.0, 0.0, 3.0).Shape()});
    TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 2.0, 12.0).Shape();
    cases.push_back({"box with a round hole through it", BRepAlgoAPI_Cut(box, drill).Shape()});
    // The equal perpendicular cylinders' common part: four faces, each
    // bounded by two half ellipses meeting at the tangent points (0, 0, ±1)
    // where the loops of all four faces touch.
    TopoDS_Shape along_x = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(-2, 0, 0), gp_Dir(1, 0, 0)), 1.0, 4.0).Shape();
    TopoDS_Shape along_y = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, -2, 0), gp_Dir(0, 1, 0)), 1.0, 4.0).Shape();
    cases.push_back({"equal perpendicular cylinders' common part", BRepAlgoAPI_Common(along_x, along_y).Shape()});
    // A notch through a cylinder's side across its seam, and a hole drilled
    // across a cone frustum's side: their lateral faces' loops run inside
    // the surfaces' domains (the parameter curves give the cylinder's
    // angle in degrees, the cone's too, and its second parameter along the
    // generator).
    TopoDS_Shape notch = BRepPrimAPI_MakeBox(gp_Pnt(1.2, -0.5, 1.0), gp_Pnt(5, 0.5, 2.0)).Shape();
    cases.push_back({"cylinder with a notch", BRepAlgoAPI_Cut(BRepPrimAPI_MakeCylinder(2.0, 4.0).Shape(), notch).Shape()});
    TopoDS_Shape across = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, -5, 2), gp_Dir(0, 1, 0)), 0.4, 10.0).Shape();
    cases.push_back({"cone frustum drilled across", BRepAlgoAPI_Cut(BRepPrimAPI_MakeCone(3.0, 1.0, 4.0).Shape(), across).Shape()});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(ZT_TEST_TMP_DIR) + "/occt_brep.igs";
    double volume = 0.0;
    {
      ZT_PEER_ALLOCATIONS_NOT_CHECKED;
      GProp_GProps v;
      BRepGProp::VolumeProperties(c.shape, v, 1e-9);
      volume = v.Mass();
      IGESControl_Writer writer("MM", 1);
      ASSERT_TRUE(writer.AddShape(c.shape));
      writer.ComputeModel();
      ASSERT_TRUE(writer.Write(path.c_str()));
    }
    OurImport ours(path);
    ASSERT_EQ(0, ours.begin_rc);
    for (int rc : ours.rcs) EXPECT_EQ(0, rc);
    EXPECT_NEAR(volume, ours.Volume(), 1e-6 * volume);
    remove(path.c_str());
  }
#endif
}
