// IGES files written here, read by OCCT's independent IGES reader: the same
// number of curves and surfaces and the same points at sampled parameters.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "iges_test_util.h"

#if ZT_HAVE_OCCT
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#endif


namespace {

// Two builders make small curves and surfaces, a writer puts them into one IGES file through the
// AF_IGESW calls, and the test reads that file back with OCCT and compares points shape by shape.
// Curves go into the file before surfaces, and the shape lookup depends on that order. Each record
// points into the vectors of its own struct, so the builders aim the pointers again once the
// elements sit in the returned vector. Without OCCT the test is skipped and the helpers go unused.
const double kPointTolerance = 1e-9;

struct Curve {
  std::vector<double> cv, knot;
  AF_NURB n;
  int reversed = 0;
  // The vertex count follows from the size of cv, so cv must be filled first: 12 values with dim 3
  // and weights give 12 / 4 = 3 vertices. The knot vector then needs order + count - 2 entries,
  // here 3 + 3 - 2 = 4.
  void Init(int dim, int is_rat, int order) {
    AF_InitNurb(dim, is_rat, order, (int)(cv.size() / (size_t)(dim + is_rat)), cv.data(),
                knot.data(), &n);
  }
};

struct Surface {
  std::vector<double> cv, knot[2];
  AF_NURB_SRF s;
  // The counts are passed in rather than derived, so n0 * n1 * (3 + is_rat) must equal the size of
  // cv, and each knot vector needs order + count - 2 entries, as in 4 + 5 - 2 = 7.
  void Init(int is_rat, int order0, int order1, int n0, int n1) {
    memset(&s, 0, sizeof s);
    s.dim = 3, s.is_rat = is_rat;
    s.order[0] = order0, s.order[1] = order1, s.cv_count[0] = n0, s.cv_count[1] = n1;
    s.knot[0] = knot[0].data(), s.knot[1] = knot[1].data(), s.cv = cv.data();
  }
};

[[maybe_unused]] std::vector<Curve> TestCurves() {
  std::vector<Curve> out;
  Curve a;  // non-rational cubic with a double inner knot
  a.cv = {0, 0, 0, 1, 2, 0.5, 3, 3, -1, 4, 1, 2, 6, -1, 0, 7, 2, 1};
  a.knot = {0, 0, 0, 1.5, 1.5, 4, 4, 4};
  a.Init(3, 0, 4);
  out.push_back(a);
  Curve b;  // rational quarter circle of radius 2 in the plane z = 1
  const double w = sqrt(0.5);
  // Vertices are stored multiplied by their weights: the middle one is the corner (2, 2, 1) times
  // w. At t = pi / 4 the sums are 0.5 + w for x and y and 0.5 + 0.5 * w for the weight, which
  // gives sqrt(2) for both, a point at radius 2.
  b.cv = {2, 0, 1, 1, 2 * w, 2 * w, w, w, 0, 2, 1, 1};
  b.knot = {0, 0, M_PI / 2, M_PI / 2};
  b.Init(3, 1, 3);
  out.push_back(b);
  Curve c;  // planar quintic, written with z = 0
  c.cv = {0, 0, 1, 3, 2, -1, 3, 2, 4, 0, 5, 5, 6, 1, 7, 3};
  c.knot = {-1, -1, -1, -1, -1, 0, 0.5, 2, 2, 2, 2, 2};
  c.Init(2, 0, 6);
  out.push_back(c);
  Curve d = a;  // the first curve written reversed
  // The vertices stay in forward order; the flag goes to the writer and tells the test to negate
  // the parameter.
  d.reversed = 1;
  out.push_back(d);
  for (Curve &k : out) k.n.cv = k.cv.data(), k.n.knot = k.knot.data();  // after the copies
  return out;
}

[[maybe_unused]] std::vector<Surface> TestSurfaces() {
  std::vector<Surface> out;
  Surface a;  // bicubic 4 x 5 net over a wavy height field
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 5; j++) {
      a.cv.push_back(i);
      a.cv.push_back(j * 0.75);
      a.cv.push_back(sin(i + 0.3 * j));
    }
  a.knot[0] = {0, 0, 0, 1, 1, 1};
  a.knot[1] = {0, 0, 0, 0.4, 1, 1, 1};
  a.Init(0, 4, 4, 4, 5);
  out.push_back(a);
  Surface b;  // a quarter of a cylinder: rational quadratic by linear
  const double w = sqrt(0.5);
  const double arc[3][3] = {{1, 0, 1}, {w, w, w}, {0, 1, 1}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) {
      b.cv.push_back(arc[i][0]);
      b.cv.push_back(arc[i][1]);
      // z is multiplied by the weight like x and y, so the middle vertices too sit at height 0 or
      // 3 after the division.
      b.cv.push_back(3.0 * j * arc[i][2]);
      b.cv.push_back(arc[i][2]);
    }
  b.knot[0] = {0, 0, 1, 1};
  b.knot[1] = {-2, 5};
  b.Init(1, 3, 2, 3, 2);
  out.push_back(b);
  for (Surface &k : out) {  // after the copies
    k.s.cv = k.cv.data();
    k.s.knot[0] = k.knot[0].data(), k.s.knot[1] = k.knot[1].data();
  }
  return out;
}

/* Writes the curves and surfaces; returns false when a step failed. */
[[maybe_unused]] bool WriteFile(const std::string &path, std::vector<Curve> &curves,
               std::vector<Surface> &surfaces) {
  AF_IGESW_FILE w;
  memset(&w, 0, sizeof w);
  strcpy(w.file_name, "peer.igs");
  w.pFile = fopen(path.c_str(), "wb");
  if (!w.pFile || AF_IGESW_CreateTempFile(&w)) return false;
  w.line_end = 1;
  w.unit_system = AF_MILLIMETERS;
  w.scale = 1.0;
  w.tolerance = 1e-6;
  bool ok = AF_IGESW_Begin(&w) == 0;
  for (Curve &c : curves) {
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    const double normal[3] = {0, 0, 1};
    // The entity writers report success with a positive value, while Begin and End return 0. Once
    // ok is false the && skips the remaining writes, yet control still reaches both fclose calls.
    ok = ok && AF_IGESW_Write126(&c.n, c.reversed, 0, c.n.dim == 2, 0, 0, 10.0, normal, &de, &w) > 0;
  }
  for (Surface &s : surfaces) {
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    int reversed[2] = {0, 0}, closed[2] = {0, 0}, periodic[2] = {0, 0};
    ok = ok && AF_IGESW_WriteNurbSrf(&s.s, reversed, 0, closed, periodic, 10.0, &de, &w) > 0;
  }
  ok = ok && AF_IGESW_End(&w) == 0;
  fclose(w.pFile);
  fclose(w.pTempFile);
  return ok;
}

}  // namespace

TEST(IgesPeer, OcctReadsTheWrittenCurvesAndSurfaces) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the independent IGES "
                  "reader check is skipped";
#else
  std::vector<Curve> curves = TestCurves();
  std::vector<Surface> surfaces = TestSurfaces();
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/peer_written.igs";
  ASSERT_TRUE(WriteFile(path, curves, surfaces));

  ZT_PEER_ALLOCATIONS_NOT_CHECKED;
  IGESControl_Reader reader;
  ASSERT_EQ(IFSelect_RetDone, reader.ReadFile(path.c_str()));
  Handle(IGESData_IGESModel) model = reader.IGESModel();
  int n126 = 0, n128 = 0;
  for (int i = 1; i <= model->NbEntities(); i++) {
    const int type = model->Entity(i)->TypeNumber();
    n126 += type == 126;
    n128 += type == 128;
  }
  EXPECT_EQ((int)curves.size(), n126);
  EXPECT_EQ((int)surfaces.size(), n128);

  reader.TransferRoots();
  // Four curves and two surfaces should give six shapes; stopping here on a mismatch keeps the
  // index lookups below within range.
  ASSERT_EQ((int)(curves.size() + surfaces.size()), reader.NbShapes());
  for (size_t k = 0; k < curves.size(); k++) {
    const TopoDS_Shape shape = reader.Shape((int)k + 1);
    TopExp_Explorer ex(shape, TopAbs_EDGE);
    ASSERT_TRUE(ex.More()) << "curve " << k;
    double first, last;
    Handle(Geom_Curve) gc = BRep_Tool::Curve(TopoDS::Edge(ex.Current()), first, last);
    ASSERT_FALSE(gc.IsNull());
    const AF_NURB &n = curves[k].n;
    double t0, t1;
    AF_GetNurbDomain(&n, &t0, &t1);
    for (int s = 0; s <= 20; s++) {
      const double t = t0 + (t1 - t0) * s / 20.0;
      double P[3] = {0, 0, 0};
      AF_EvNurbPoint(&n, 0, t, P);
      // The reversed curve is expected on the negated domain: [0, 4] becomes [-4, 0], and our
      // point at t = 1 must equal OCCT's at -1.
      const gp_Pnt q = gc->Value(curves[k].reversed ? -t : t);
      EXPECT_NEAR(P[0], q.X(), kPointTolerance) << "curve " << k << " t " << t;
      EXPECT_NEAR(P[1], q.Y(), kPointTolerance) << "curve " << k << " t " << t;
      EXPECT_NEAR(n.dim == 3 ? P[2] : 0.0, q.Z(), kPointTolerance) << "curve " << k;
    }
  }
  for (size_t k = 0; k < surfaces.size(); k++) {
    const TopoDS_Shape shape = reader.Shape((int)(curves.size() + k) + 1);
    TopExp_Explorer ex(shape, TopAbs_FACE);
    ASSERT_TRUE(ex.More()) << "surface " << k;
    Handle(Geom_Surface) gs = BRep_Tool::Surface(TopoDS::Face(ex.Current()));
    ASSERT_FALSE(gs.IsNull());
    const AF_NURB_SRF &s = surfaces[k].s;
    for (int a = 0; a <= 8; a++)
      for (int b = 0; b <= 8; b++) {
        // The domain runs from knot[order - 2] to knot[cv_count - 1]. For the cylinder that is 0
        // to 1 in u and -2 to 5 in v, so b = 4 gives v = 1.5 and a point at z = 1.5.
        const double u = s.knot[0][s.order[0] - 2] +
                         (s.knot[0][s.cv_count[0] - 1] - s.knot[0][s.order[0] - 2]) * a / 8.0;
        const double v = s.knot[1][s.order[1] - 2] +
                         (s.knot[1][s.cv_count[1] - 1] - s.knot[1][s.order[1] - 2]) * b / 8.0;
        double P[3];
        SurfacePoint(s, u, v, P);
        const gp_Pnt q = gs->Value(u, v);
        EXPECT_NEAR(P[0], q.X(), kPointTolerance) << "surface " << k;
        EXPECT_NEAR(P[1], q.Y(), kPointTolerance) << "surface " << k;
        EXPECT_NEAR(P[2], q.Z(), kPointTolerance) << "surface " << k;
      }
  }
  remove(path.c_str());  // the file stays only while the test runs
#endif
}
