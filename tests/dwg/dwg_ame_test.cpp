// AME solids: header results, the primitive records and their volumes once
// the bridge made shells of them (the kernel's volume integral beside OCCT
// BRepPrimAPI + BRepGProp of the same primitive), profiles, revolutions,
// the fillet profile, and AME solids read from drawings: "*U" references
// with a malformed header skip that solid alone.
#include <gtest/gtest.h>

#include <math.h>

#include "ag/ag.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_mass.h"
#include "af_ag/af_ag.h"
#include "dwg_convert_util.h"
#include "shell_measure.h"

#ifdef ZT_HAVE_OCCT
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepPrimAPI_MakeWedge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <GProp_GProps.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#endif

using dwgconv::Rec;
using dwgconv::Conversion;
using dwgtw::Bytes;

namespace {

// The kernel, started once for the program.
class KernelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ag_init(); }
  void TearDown() override { ag_exit(); }
};
::testing::Environment *const kKernel = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

const double kPi = 3.141592653589793;
const int kApp = 1;  // the APPID index of "AME_SOL" in the drawings below

// The record ReadAmeData fills from AME data (position after the name).
struct Parsed {
  DwgExportRecord r;
  int32_t rc;
  Parsed() { memset(&r, 0, sizeof r); }
  ~Parsed() { FreeExport(&r); }
  Parsed(const Parsed &) = delete;
  Parsed &operator=(const Parsed &) = delete;
};

void Parse(const Bytes &xdata, Parsed *p) {
  AF_DwgConverterOptions o = dwgconv::DefaultOptions();
  AF_DwgConverter *c = CreateDwgConverter(&o);
  DwgEntity e;
  memset(&e, 0, sizeof e);
  e.xdata = const_cast<uint8_t *>(xdata.data());
  e.xdata_length = (int16_t)xdata.size();
  p->rc = ReadAmeData(c, &e, 3, &p->r);
  FreeDwgConverter(&c);
}

// The kernel object the sink makes of a solid record.
AG_OB *Solid(const DwgExportRecord &r) {
  AG_SHELL *sh = nullptr;
  switch (r.kind) {
    case DWG_EXPORT_BLOCK: AF_ConvertBlockToAG_SHELL(&r.u.block, &sh); break;
    case DWG_EXPORT_WEDGE: AF_ConvertWedgeToAG_SHELL(&r.u.wedge, &sh); break;
    case DWG_EXPORT_SPHERE: AF_ConvertSphereToAG_SHELL(&r.u.sphere, &sh); break;
    case DWG_EXPORT_FRUSTRUM: AF_ConvertFrustrumToAG_SHELL(&r.u.frustrum, &sh); break;
    case DWG_EXPORT_SLAB: AF_ConvertSlabToAG_SHELL(&r.u.slab, &sh); break;
    case DWG_EXPORT_REVOLUTION: {
      AG_SURFACE *srf = nullptr;
      AF_ConvertNurbSrfToAG_SURFACE(&r.u.nurb_srf, &srf);
      if (srf) sh = ag_srf_to_sh(&srf);
      if (sh) ag_sh_cap_planar(sh, 1e-6, 1e-6);
      ag_ob_delete_as(&srf);
      break;
    }
    case DWG_EXPORT_TORUS: {
      AG_SURFACE *srf = nullptr;
      AF_ConvertTorusToAG_SURFACE(&r.u.torus, &srf);
      return srf;
    }
  }
  return sh;
}

// The kernel's volume integral, to a centroid accuracy of 1e-5 of the
// shell's size.
double KernelVolume(AG_OB *ob) {
  if (!ob || ag_type(ob) != AG_ID_SHELL) return -1;
  AG_OB *copy = ag_ob_copy(ob);
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  double lo[3], hi[3];
  ag_box_get(ob, lo, hi);
  const double size = fmax(hi[0] - lo[0], fmax(hi[1] - lo[1], hi[2] - lo[2]));
  if (ag_volume_centroid(part, 1e-5 * size, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return fabs(v);
}

// The kernel's integral takes long over the two-patch sphere's trimmed
// faces under the sanitizers: the sphere is measured by the tests' own
// quadrature (Gauss over the faces' parameter regions) instead.
double Volume(AG_OB *ob, int kind) {
  if (kind == DWG_EXPORT_SPHERE) return fabs(MeasureShell((AG_SHELL *)ob).volume);
  return KernelVolume(ob);
}

// The area of a surface over its whole domain.
double SurfaceArea(AG_OB *srf) {
  AG_OB *copy = ag_ob_copy(srf);
  AG_FACE *face = copy ? ag_face_from_srf((AG_SURFACE *)copy) : nullptr;
  if (!face) {
    ag_ob_delete(&copy);
    return -1;
  }
  double area = -1, err;
  ag_face_area(face, 1e-10, 1e-12, &area, &err);
  ag_ob_delete_as(&face);
  return area;
}

#ifdef ZT_HAVE_OCCT
double OcctVolume(const TopoDS_Shape &s) {
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  return fabs(g.Mass());
}
double OcctArea(const TopoDS_Shape &s) {
  GProp_GProps g;
  BRepGProp::SurfaceProperties(s, g);
  return g.Mass();
}
#endif

}  // namespace

TEST(DwgAme, HeaderResults) {
  const Bytes good = dwgame::AmeBox(kApp, 1, 2, 3);
  Parsed p;
  Parse(good, &p);
  EXPECT_EQ(0, p.rc);
  EXPECT_EQ(DWG_EXPORT_BLOCK, p.r.kind);
  // Cut inside the header: past the end.
  Parsed cut;
  Parse(Bytes(good.begin(), good.begin() + 9), &cut);
  EXPECT_EQ(-1, cut.rc);
  // The 32-bit item given the 16-bit code: a wrong item code.
  Bytes wrong = good;
  wrong[3 + 2 + 3] = 70;
  Parsed w;
  Parse(wrong, &w);
  EXPECT_EQ(-2, w.rc);
  // Primitive code 11.
  dwgame::Xdata body;
  body.point(1, 1, 1);
  Parsed eleven;
  Parse(dwgame::Ame(kApp, 11, body), &eleven);
  EXPECT_EQ(-3, eleven.rc);
  // A parameter item missing: the data cannot be used.
  Parsed bad;
  Parse(dwgame::Ame(kApp, 0, dwgame::Xdata().real(1)), &bad);
  EXPECT_EQ(1, bad.rc);
  // A profile count beyond the bytes left is refused before any
  // allocation.
  dwgame::Xdata big;
  big.i16(30000).real(1).real(0).point(0, 0, 0);
  Parsed huge;
  Parse(dwgame::Ame(kApp, 8, big), &huge);
  EXPECT_EQ(1, huge.rc);
}

TEST(DwgAme, BoxesWithNegativeSizesAreTheSameBlock) {
  Parsed a, b;
  Parse(dwgame::AmeBox(kApp, 2, 3, 4), &a);
  Parse(dwgame::AmeBox(kApp, -2, 3, -4), &b);
  ASSERT_EQ(0, a.rc);
  ASSERT_EQ(0, b.rc);
  EXPECT_EQ(0, memcmp(&a.r.u.block, &b.r.u.block, sizeof a.r.u.block));
}

TEST(DwgAme, PrimitiveVolumes) {
  struct Case {
    const char *name;
    Bytes data;
    double volume;  // analytic (the torus: its area)
    double tol;     // relative
  } cases[] = {
      {"box", dwgame::AmeBox(kApp, 2, 3, 4), 24, 1e-9},
      {"box of negative sizes", dwgame::AmeBox(kApp, -2, 3, -4), 24, 1e-9},
      {"wedge", dwgame::AmeWedge(kApp, 2, 3, 4), 12, 1e-9},
      {"cylinder", dwgame::AmeCylinder(kApp, 1.5, 1.5, 2), kPi * 2.25 * 2, 1e-7},
      {"cone", dwgame::AmeCone(kApp, 1.5, 1.5, 2), kPi * 2 * (0 + 0 + 2.25) / 3, 1e-7},
      {"sphere", dwgame::AmeSphere(kApp, 2), 4 * kPi * 8 / 3, 2e-4},
      {"extrusion", dwgame::AmeExtrusion(kApp, 3, {0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0}), 24, 1e-9},
      // A rectangle at x in [1, 3], y in [0, 2] turned about y: 2 pi 2 4.
      {"revolution", dwgame::AmeRevolution(kApp, 360, {1, 0, 0, 3, 0, 0, 3, 2, 0, 1, 2, 0}), 2 * kPi * 2 * 4,
       1e-7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p;
    Parse(c.data, &p);
    ASSERT_EQ(0, p.rc);
    AG_OB *ob = Solid(p.r);
    ASSERT_NE(nullptr, ob);
    EXPECT_NEAR(c.volume, Volume(ob, p.r.kind), c.volume * c.tol);
    ag_ob_delete(&ob);
  }
  // The torus is a surface: its area.
  Parsed t;
  Parse(dwgame::AmeTorus(kApp, 3, 1), &t);
  ASSERT_EQ(DWG_EXPORT_TORUS, t.r.kind);
  AG_OB *torus = Solid(t.r);
  ASSERT_NE(nullptr, torus);
  EXPECT_NEAR(4 * kPi * kPi * 3, SurfaceArea(torus), 1e-6);
  ag_ob_delete(&torus);
}

#ifdef ZT_HAVE_OCCT
TEST(DwgAme, PrimitiveVolumesBesideOcct) {
  struct Case {
    const char *name;
    Bytes data;
    TopoDS_Shape peer;
    double tol;
  };
  BRepBuilderAPI_MakePolygon ring(gp_Pnt(1, 0, 0), gp_Pnt(3, 0, 0), gp_Pnt(3, 2, 0), gp_Pnt(1, 2, 0), true);
  const TopoDS_Face rect = BRepBuilderAPI_MakeFace(ring.Wire());
  BRepBuilderAPI_MakePolygon ring2(gp_Pnt(0, 0, 0), gp_Pnt(4, 0, 0), gp_Pnt(4, 2, 0), gp_Pnt(0, 2, 0), true);
  const TopoDS_Face rect2 = BRepBuilderAPI_MakeFace(ring2.Wire());
  const Case cases[] = {
      {"box", dwgame::AmeBox(kApp, 2, 3, 4), BRepPrimAPI_MakeBox(2, 3, 4).Shape(), 1e-9},
      {"wedge", dwgame::AmeWedge(kApp, 2, 3, 4), BRepPrimAPI_MakeWedge(2, 3, 4, 0).Shape(), 1e-9},
      {"cylinder", dwgame::AmeCylinder(kApp, 1.5, 1.5, 2), BRepPrimAPI_MakeCylinder(1.5, 2).Shape(), 1e-7},
      {"cone", dwgame::AmeCone(kApp, 1.5, 1.5, 2), BRepPrimAPI_MakeCone(0, 1.5, 2).Shape(), 1e-7},
      {"sphere", dwgame::AmeSphere(kApp, 2), BRepPrimAPI_MakeSphere(2).Shape(), 5e-3},
      {"extrusion", dwgame::AmeExtrusion(kApp, 3, {0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0}),
       BRepPrimAPI_MakePrism(rect2, gp_Vec(0, 0, 3)).Shape(), 1e-9},
      {"revolution", dwgame::AmeRevolution(kApp, 360, {1, 0, 0, 3, 0, 0, 3, 2, 0, 1, 2, 0}),
       BRepPrimAPI_MakeRevol(rect, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0))).Shape(), 1e-7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p;
    Parse(c.data, &p);
    ASSERT_EQ(0, p.rc);
    AG_OB *ob = Solid(p.r);
    ASSERT_NE(nullptr, ob);
    const double peer = OcctVolume(c.peer);
    EXPECT_NEAR(peer, Volume(ob, p.r.kind), peer * c.tol);
    ag_ob_delete(&ob);
  }
  Parsed t;
  Parse(dwgame::AmeTorus(kApp, 3, 1), &t);
  AG_OB *torus = Solid(t.r);
  const double peer = OcctArea(BRepPrimAPI_MakeTorus(3, 1).Shape());
  EXPECT_NEAR(peer, SurfaceArea(torus), peer * 1e-7);
  ag_ob_delete(&torus);
}
#endif

TEST(DwgAme, ClockwiseProfilesAreBuiltCounterClockwise) {
  // The square given clockwise: built walking back from point 0.
  Parsed p;
  Parse(dwgame::AmeExtrusion(kApp, 1, {0, 0, 0, 0, 2, 0, 2, 2, 0, 2, 0, 0}), &p);
  ASSERT_EQ(0, p.rc);
  ASSERT_EQ(DWG_EXPORT_SLAB, p.r.kind);
  const AF_POLYCRV &c = p.r.u.slab.profile;
  ASSERT_EQ(4, c.segment_count);
  ASSERT_EQ(5, c.point_count);
  const double want[5][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(want[i][0], c.points[2 * i]);
    EXPECT_EQ(want[i][1], c.points[2 * i + 1]);
  }
  // An arc: a half disc, its arc ending at the point marked with w 1.
  Parsed d;
  Parse(dwgame::AmeExtrusion(kApp, 1, {-1, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 1}), &d);
  ASSERT_EQ(0, d.rc);
  AG_OB *sh = Solid(d.r);
  ASSERT_NE(nullptr, sh);
  EXPECT_NEAR(kPi / 2, KernelVolume(sh), 1e-7);
  ag_ob_delete(&sh);
}

TEST(DwgAme, FullTurnRevolution) {
  for (double degrees : {360.0, 0.0}) {
    Parsed p;
    Parse(dwgame::AmeRevolution(kApp, degrees, {1, 0, 0, 2, 0, 0, 2, 1, 0}), &p);
    ASSERT_EQ(0, p.rc);
    ASSERT_EQ(DWG_EXPORT_REVOLUTION, p.r.kind);
    const AF_NURB_SRF &s = p.r.u.nurb_srf;
    EXPECT_EQ(1, s.is_rat);
    EXPECT_EQ(3, s.order[0]);
    EXPECT_EQ(9, s.cv_count[0]);
    // The first and last rows around coincide: a full turn.
    const int stride = 4, n = s.cv_count[1];
    for (int j = 0; j < n * stride; j++) EXPECT_NEAR(s.cv[j], s.cv[8 * n * stride + j], 1e-12);
  }
}

TEST(DwgAme, QuarterCircleFillet) {
  const double R[3] = {0, 0, -1}, S[3] = {0, 0, 2};
  Parsed p;
  Parse(dwgame::AmeFillet(kApp, 0, 1.0, kPi / 2, 5.0, 0, 0, R, S), &p);
  ASSERT_EQ(0, p.rc);
  ASSERT_EQ(DWG_EXPORT_FILLET, p.r.kind);
  const AF_FILLET &f = p.r.u.fillet;
  EXPECT_EQ(5.0, f.length_or_angle);
  EXPECT_EQ(0, f.revolve);
  // The axes made unit: the end planes' normals.
  EXPECT_EQ(-1.0, f.N0[2]);
  EXPECT_EQ(1.0, f.N1[2]);
  // The vertex is the corner K; the arc's ends lie 1 from it, the arc on
  // the circle of radius 1 about (1, 1).
  double s[3], e[3];
  AF_EvNurbStart(&f.profile, s);
  AF_EvNurbEnd(&f.profile, e);
  const double *K = f.K;
  EXPECT_NEAR(1.0, hypot(s[0] - K[0], s[1] - K[1]), 1e-12);
  EXPECT_NEAR(1.0, hypot(e[0] - K[0], e[1] - K[1]), 1e-12);
  double t0, t1;
  dwgconv::Domain(f.profile, &t0, &t1);
  for (int i = 0; i <= 20; i++) {
    double q[3];
    dwgconv::CurvePoint(f.profile, t0 + (t1 - t0) * i / 20, q);
    EXPECT_NEAR(1.0, hypot(q[0] - 1, q[1] - 1), 1e-12);
  }
  // End to end: the bridge's fillet surface, a quarter cylinder of the
  // length: area pi / 2 x 5.
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(0, AF_ConvertFilletToAG_SURFACE(&f, &srf));
  EXPECT_NEAR(kPi / 2 * 5, SurfaceArea(srf), 1e-7);
  ag_ob_delete_as(&srf);
  // Refused parameters: the record says nothing.
  struct Bad {
    int type;
    double r, theta;
    int rc;
  } bad[] = {{2, 1, 1, -1}, {0, 0, 1, -2}, {0, 1, 0, -3}, {1, 1, 4, -4}};
  for (const Bad &b : bad) {
    AmePrimitive a;
    memset(&a, 0, sizeof a);
    a.code = 5, a.type = b.type, a.P[0] = b.r, a.P[1] = b.theta;
    DwgExportRecord r;
    memset(&r, 0, sizeof r);
    EXPECT_EQ(b.rc, ExportAMEFillet(&a, &r));
    EXPECT_EQ(DWG_EXPORT_NOTHING, r.kind);
    EXPECT_EQ(nullptr, r.array_block);
  }
}

// AME solids in a drawing: a box on the AME layer through "AME_NIL", a
// "*U" reference with a malformed header (skipped alone, named once), a
// boolean record naming two solids.
TEST(DwgAme, SolidsInADrawing) {
  dwgame::Sketch s;
  s.apps = {"ACAD", "AME_SOL"};
  s.layers = {{"0", 7, 0}, {"AME_FRZ", 7, 0x01}};
  dwgame::Block nil, u;
  nil.name = "AME_NIL";
  u.name = "*U1";
  s.blocks = {nil, u};
  Bytes broken = dwgame::AmeBox(kApp, 1, 1, 1);
  broken[3 + 2] = 71;
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
  s.entities = {dwgame::AmeInsert(0, 1, 0x21, dwgame::AmeBox(kApp, 1, 2, 3)),
                dwgame::AmeInsert(1, 0, 0xA3F, broken),
                dwgame::AmeInsert(1, 0, 0x22, dwgame::AmeSphere(kApp, 1)),
                dwgame::AmeInsert(1, 0, 0x23, dwgame::AmeBoolean(kApp, 2, 0x21, 0x22)),
                dwgame::Line(a, b)};
  const Conversion run = dwgconv::Convert("ame.dwg", dwgame::Build(s));
  EXPECT_EQ(AF_SUCCESS, run.rc);
  ASSERT_EQ(4u, run.log.recs.size());
  EXPECT_EQ(DWG_EXPORT_BLOCK, run.log.recs[0].kind());
  EXPECT_STREQ("AME_FRZ", run.log.recs[0].r.layer);
  EXPECT_STREQ("21", run.log.recs[0].r.handle);
  EXPECT_EQ(DWG_EXPORT_SPHERE, run.log.recs[1].kind());
  const Rec &op = run.log.recs[2];
  ASSERT_EQ(DWG_EXPORT_BOOLEAN, op.kind());
  EXPECT_EQ(DWG_AME_UNION, op.r.u.boolean.operation);
  EXPECT_STREQ("21", op.r.u.boolean.operand1);
  EXPECT_STREQ("22", op.r.u.boolean.operand2);
  EXPECT_EQ(DWG_EXPORT_LINE, run.log.recs[3].kind());
  int named = 0;
  for (const std::string &l : run.reports.lines) named += l.find("A3F") != std::string::npos;
  EXPECT_EQ(1, named);
  // Skipping AME leaves only the line.
  AF_DwgConverterOptions o = dwgconv::DefaultOptions();
  o.skip_ame = 1;
  const Conversion none = dwgconv::Convert("ame_skip.dwg", dwgame::Build(s), o);
  ASSERT_EQ(1u, none.log.recs.size());
  EXPECT_EQ(DWG_EXPORT_LINE, none.log.recs[0].kind());
}
