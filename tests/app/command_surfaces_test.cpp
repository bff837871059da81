// SrfPoints, SrfSum, srf1crv and Extrude typed and clicked into zt_main:
// the surfaces against their analytic shapes (corners, the distance from
// an axis, areas and volumes), the orientation the commands turn, and the
// endings and messages of the picks.
#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "ag/ag_mass.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "display/model_file.h"

#ifdef ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GProp_GProps.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

using namespace command_fixture;

namespace {

// The face's normal at the middle of its surface, turned by flipnorm.
void FaceNormal(AG_FACE *f, double P[3], double N[3]) {
  // The four numbers hold both lower bounds first and then both upper ones, so the middle pairs
  // d[0] with d[2] for u and d[1] with d[3] for v.
  double d[4];
  ag_domain(f->srf, d);
  const double u = (d[0] + d[2]) / 2, v = (d[1] + d[3]) / 2;
  ag_eval_srf_pt(u, v, f->srf, P);
  ag_eval_srf_nrm(u, v, f->srf, N);
  if (f->flipnorm) VecNegate(N);
}

// A face is returned as it is, and a shell gives the face its f pointer leads to. Other types give
// null, which must not go on to FaceNormal, since that reads the face at once.
AG_FACE *FirstFace(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_FACE) return (AG_FACE *)ob;
  if (ag_type(ob) == AG_ID_SHELL) return ((AG_SHELL *)ob)->f;
  return nullptr;
}

}  // namespace

// Adds test curves straight to the model through AddKernelObject, so that a command under test
// finds them by a click and a test needs no drawing command first.
class SurfaceCommandTest : public CommandTest {
 protected:
  ObjectHeader *Add(AG_OB *ob) { return AddKernelObject(ob); }
  // A circle of radius r about the origin in the world's xy plane, running
  // clockwise (cw) or counter-clockwise about +z.
  ObjectHeader *Circle(double r, bool cw) {
    // The clockwise circle comes from the shape converter and the other from the kernel's own
    // constructor about +z. The record is zeroed first, which leaves the frame's origin at (0, 0,
    // 0), and then only the two axes and the radius are set.
    ShapeInput s;
    memset(&s, 0, sizeof s);
    s.frame.xaxis[0] = 1;
    s.frame.yaxis[1] = 1;
    s.a = r;
    if (cw) return Add(CircleFromInput(&s));
    const double c[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    AG_SPLINE *bs = nullptr;
    ag_con_circle(c, r, z, &bs);
    return Add(bs);
  }
};

TEST_F(SurfaceCommandTest, SrfPointsFourCornersTriangleOnEnterAndRefusals) {
  CommandRun run = Run({"SrfPoints", "0,0", "2,0", "2,1", "0,1"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 2.0, 1e-9);
  // With three points Enter ends the picking. The right triangle with legs 2 and 1 has area 1,
  // half of the rectangle above.
  run = Run({"SrfPoints", "0,0", "2,0", "0,1", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 1.0, 1e-9) << "the triangle";
  // Escape is a cancel and not a failure, so the refusal message must stay away here, while the
  // coincident corners below must bring it up.
  run = Run({"SrfPoints", "0,0", "2,0", "key Escape"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_FALSE(run.Printed("Unable")) << run.Text();
  run = Run({"SrfPoints", "0,0", "0,0", "0,0", "2,1"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("Unable to create a surface with that input.")) << run.Text();
}

TEST_F(SurfaceCommandTest, SrfSumRunsThePathFromTheEndWhereItWasPicked) {
  const double s0[3] = {5, 0, 0}, s1[3] = {6, 0, 1}, a[3] = {0, 0, 0}, b[3] = {0, 2, 0};
  const double shapePts[6] = {s0[0], s0[1], s0[2], s1[0], s1[1], s1[2]};
  const double pathPts[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
  const double backPts[6] = {b[0], b[1], b[2], a[0], a[1], a[2]};
  Add(AddLineCurve(shapePts));
  ObjectHeader *path = Add(AddLineCurve(pathPts));
  // The second pick is 0.2 from b and 1.8 from a, so b counts as the picked end although the curve
  // was drawn from a to b.
  const double onShape[3] = {5.5, 0, 0.5}, nearEnd[3] = {0, 1.8, 0};
  CommandRun run = Run({"SrfSum", ClickAt("Top", onShape), ClickAt("Top", nearEnd)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> picked = SurfaceSamples(run.Object(0), 6);
  // The same path reversed, picked near its start (the first surface goes,
  // so that the shape's pick is not shared with its edge).
  ObjectHeader *first = run.created[0];
  InCommand([&] {
    DeleteHeader(path);
    DeleteHeader(first);
  });
  Add(AddLineCurve(backPts));
  run = Run({"SrfSum", ClickAt("Top", onShape), ClickAt("Top", nearEnd)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> reversed = SurfaceSamples(run.Object(0), 6);
  ASSERT_EQ(picked.size(), reversed.size());
  // Samples are compared index by index, so the two surfaces must agree in the direction of their
  // parameters as well as in shape.
  for (size_t i = 0; i < picked.size(); i++) EXPECT_LT(Distance(picked[i], reversed[i].data()), 1e-12);
  // The shape runs down the path from y = 0 to y = -2.
  double lo = 1e9;
  // Starting at b = (0, 2, 0) the path moves by (0, -2, 0) to a, which carries the shape from y =
  // 0 down to -2. Started at a it would have gone up to +2, and the lowest y would be 0.
  for (const std::vector<double> &p : picked) lo = fmin(lo, p[1]);
  EXPECT_NEAR(lo, -2.0, 1e-12);
}

TEST_F(SurfaceCommandTest, Srf1CrvFillsTheCircleFacingAgainstTheKernel) {
  ObjectHeader *h = Circle(2, false);
  const double onCircle[3] = {2, 0, 0};
  const CommandRun run = Run({"srf1crv", ClickAt("Top", onCircle)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 4 * M_PI, 1e-8);
  AG_FACE *kernel = nullptr;
  // The reference face is built from the same circle the command used. It is never added to the
  // model, so the test deletes it itself.
  ASSERT_EQ(ag_con_planar_srf(GetHeaderAgObject(h), &kernel), 0);
  double P[3], Nk[3], Nc[3];
  FaceNormal(kernel, P, Nk);
  FaceNormal(FirstFace(run.Object(0)), P, Nc);
  // Both faces lie in the plane z = 0 and their normals run along z, so the sign of this one
  // product tells whether they are opposed.
  EXPECT_LT(Nk[2] * Nc[2], 0) << "the command's face is the kernel's reversed";
  ag_ob_delete_as(&kernel);
  // Empty space: nothing.
  const double empty[3] = {5, 5, 0};
  const CommandRun none = Run({"srf1crv", ClickAt("Top", empty), "key Escape"});
  EXPECT_TRUE(none.created.empty());
}

TEST_F(SurfaceCommandTest, ExtrudedCircleIsTheCylinderFacingOutWhicheverWayItRuns) {
  double outward[2] = {0, 0};
  for (int cw = 0; cw < 2; cw++) {
    ObjectHeader *h = Circle(2, cw == 1);
    const double onCircle[3] = {0, 2, 0};
    // The points are typed with the cursor over Perspective (the world's
    // plane), where the line along the plane's normal can be followed.
    const CommandRun run =
        Run({"Extrude", ClickAt("Top", onCircle), "move Perspective 200 200", "0,0", "5"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AG_OB *ob = run.Object(0);
    // The side alone is 2 * pi * 2 * 5 = 20 pi. A cap would add 4 pi, so this also shows that an
    // extruded curve stays open at its ends.
    EXPECT_NEAR(ObjectArea(ob), 20 * M_PI, 1e-7);
    for (const std::vector<double> &p : SurfaceSamples(ob, 10)) {
      EXPECT_NEAR(hypot(p[0], p[1]), 2.0, 1e-12);
      EXPECT_GT(p[2], -1e-12);
      EXPECT_LT(p[2], 5 + 1e-12);
    }
    double P[3], N[3];
    FaceNormal(FirstFace(ob), P, N);
    // The dot product of the normal with the radius vector is positive when the normal points away
    // from the z axis and negative when it points towards it.
    outward[cw] = N[0] * P[0] + N[1] * P[1];
    // Both the circle and its surface go before the next pass, which clicks the same spot and must
    // find only its own circle there.
    InCommand([&] {
      DeleteHeader(h);
      DeleteHeader(run.created[0]);
    });
  }
  EXPECT_NE(outward[0], 0);
  // The product is positive only when both signs agree, so the two directions of the circle give
  // the same facing.
  EXPECT_GT(outward[0] * outward[1], 0) << "the clockwise circle's surface is turned";
}

TEST_F(SurfaceCommandTest, ExtrudedFaceIsOneClosedShellOfTheRightVolume) {
  CommandRun run = Run({"SrfPoints", "0,0", "1,0", "1,1", "0,1"});
  ASSERT_EQ(run.created.size(), 1u);
  const double onFace[3] = {0.5, 0.5, 0};
  run = Run({"Extrude", ClickAt("Top", onFace), "move Perspective 200 200", "0,0", "3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *sh = run.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  EXPECT_NE(((AG_SHELL *)sh)->outer, 0) << "closed";
  // The unit square pushed by 3 has volume 3, and its area is two ends of 1 and four sides of 3,
  // which makes 14.
  EXPECT_NEAR(ShellVolume(sh), 3.0, 1e-9);
  EXPECT_NEAR(ObjectArea(sh), 14.0, 1e-9);
  // A cancelled distance makes nothing.
  run = Run({"Extrude", ClickAt("Top", onFace), "move Perspective 200 200", "0,0", "key Escape"});
  EXPECT_TRUE(run.created.empty());
#ifdef ZT_HAVE_OCCT
  // The same square pushed by the same vector in OCCT.
  BRepBuilderAPI_MakePolygon square(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0), gp_Pnt(1, 1, 0), gp_Pnt(0, 1, 0),
                                    Standard_True);
  BRepPrimAPI_MakePrism prism(BRepBuilderAPI_MakeFace(square.Wire()).Face(), gp_Vec(0, 0, 3));
  GProp_GProps volume, area;
  BRepGProp::VolumeProperties(prism.Shape(), volume);
  BRepGProp::SurfaceProperties(prism.Shape(), area);
  // The magnitude is taken because OCCT's volume is signed by the orientation of the shape. The
  // shell is still valid here, as the cancelled run made nothing.
  EXPECT_NEAR(ShellVolume(sh), fabs(volume.Mass()), 1e-9);
  EXPECT_NEAR(ObjectArea(sh), area.Mass(), 1e-9);
#else
  GTEST_SKIP() << "OCCT is not installed: the peer check is skipped";
#endif
}

// ---- Saved and read back ----

TEST_F(SurfaceCommandTest, CommandsResultsSurviveSaveAsAndOpen) {
  Run({"Circle", "0,0", "2"});
  Run({"Arc", "0,0", "5,0", "0,5"});
  Run({"SrfPoints", "10,0", "12,0", "12,3", "10,3"});
  const double onCircle[3] = {0, 2, 0};
  Run({"Extrude", ClickAt("Top", onCircle), "move Perspective 200 200", "0,0", "5"});
  // The circle, the arc, the patch and the extruded surface: the circle stays in the model after
  // it is extruded.
  ASSERT_EQ(ModelHeaders().size(), 4u);
  const std::string file = folder_ + "/commands.3dm";
  CommandRun run = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << run.Text();
  // The model is emptied first, so that whatever is measured below can only have come from the
  // file.
  Run({"New"});
  ASSERT_TRUE(ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  std::vector<double> lengths, areas;
  for (ObjectHeader *h : ModelHeaders()) {
    AG_OB *ob = GetHeaderAgObject(h);
    ASSERT_NE(ob, nullptr);
    if (ag_type(ob) == AG_ID_CURVE) lengths.push_back(CurveLength(ob));
    else areas.push_back(ObjectArea(ob));
  }
  // Sorting frees the checks from the order in which the objects are read back. The quarter arc of
  // radius 5 (2.5 pi) comes before the circle of radius 2 (4 pi), and the 2 by 3 patch (6) before
  // the cylinder's side (20 pi).
  std::sort(lengths.begin(), lengths.end());
  std::sort(areas.begin(), areas.end());
  ASSERT_EQ(lengths.size(), 2u);
  EXPECT_NEAR(lengths[0], 2.5 * M_PI, 1e-9);
  EXPECT_NEAR(lengths[1], 4 * M_PI, 1e-9);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_NEAR(areas[0], 6.0, 1e-9);
  EXPECT_NEAR(areas[1], 20 * M_PI, 1e-7);
}

// ---- Edge curves and apex ----

TEST_F(SurfaceCommandTest, EdgeSrfEndsAtTheFourthCurveAndRefusesARepeat) {
  const double sq[4][6] = {{0, 0, 0, 2, 0, 0}, {2, 0, 0, 2, 2, 0}, {2, 2, 0, 0, 2, 0}, {0, 2, 0, 0, 0, 0}};
  for (const double *l : sq) Add(AddLineCurve(l));
  const double mid[4][3] = {{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}};
  // The first side is clicked twice. The repeat is refused without counting, so the command still
  // takes four different curves and ends by itself, with no Enter.
  CommandRun run = Run({"EdgeSrf", ClickAt("Top", mid[0]), ClickAt("Top", mid[0]), ClickAt("Top", mid[1]),
                        ClickAt("Top", mid[2]), ClickAt("Top", mid[3])});
  EXPECT_TRUE(run.Printed("Duplicate object selected.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 4.0, 1e-9);
  // Three curves and Enter: the triangle on the two sides and a diagonal.
  ObjectHeader *square = run.created[0];
  // The square surface shares its edges with the side curves, so it is removed to leave the next
  // clicks on them unambiguous.
  InCommand([&] { DeleteHeader(square); });
  const double diagonal[6] = {2, 2, 0, 0, 0, 0};
  Add(AddLineCurve(diagonal));
  // A point on the diagonal 0.6 from the two nearest sides, so the click cannot be taken for one
  // of them.
  const double onDiagonal[3] = {0.6, 0.6, 0};
  run = Run({"EdgeSrf", ClickAt("Top", mid[0]), ClickAt("Top", mid[1]), ClickAt("Top", onDiagonal), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 2.0, 1e-9);
  run = Run({"EdgeSrf", ClickAt("Top", mid[0]), "key Escape"});
  EXPECT_TRUE(run.created.empty());
}

TEST_F(SurfaceCommandTest, ExtrudeCrvToPtMakesTheConeFacingAgainstTheKernel) {
  ObjectHeader *h = Circle(2, false);
  const double onCircle[3] = {0, 2, 0}, apex[3] = {0, 0, 5};
  const CommandRun run = Run({"ExtrudeCrvToPt", ClickAt("Top", onCircle), "0,0,5"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // The cone's side is pi * r * sqrt(r^2 + h^2), with r = 2 and h = 5. The base disc is not part
  // of it.
  EXPECT_NEAR(ObjectArea(run.Object(0)), 2 * M_PI * sqrt(29.0), 1e-7);
  AG_OB *kernel = nullptr;
  ASSERT_EQ(ag_con_srf_crv_pt(GetHeaderAgObject(h), apex, 1.0, 0.0, &kernel), 0);
  AG_FACE *mine = FirstFace(run.Object(0)), *theirs = FirstFace(kernel);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  double P[3], Nm[3], Q[3], Nk[3];
  FaceNormal(mine, P, Nm);
  FaceNormal(theirs, Q, Nk);
  // A cone's normals are tilted, so the whole dot product is needed here, where the flat circle
  // could do with z alone.
  EXPECT_LT(Nm[0] * Nk[0] + Nm[1] * Nk[1] + Nm[2] * Nk[2], 0) << "reversed";
  ag_ob_delete(&kernel);
}

TEST_F(SurfaceCommandTest, EllipseConverterIsTheClosedEllipseOfTheRecord) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  // The frame stands upright: its x axis is the world's y and its y axis the world's z. The
  // ellipse therefore lies in the plane x = 1, with 3 along y and 2 along z, and starts at (1, 0,
  // 0) + 3 * (0, 1, 0) = (1, 3, 0).
  s.frame.origin[0] = 1;
  s.frame.xaxis[1] = 1;
  s.frame.yaxis[2] = 1;
  s.a = 3;
  s.b = 2;
  AG_OB *ob = EllipseFromInput(&s);
  ASSERT_NE(ob, nullptr);
  const std::vector<std::vector<double>> p = CurveSamples(ob, 40);
  const double start[3] = {1, 3, 0};
  EXPECT_LT(Distance(p.front(), start), 1e-12);
  // The last sample meets the first one, which is what shows the curve to be closed.
  EXPECT_LT(Distance(p.back(), start), 1e-12);
  for (const std::vector<double> &q : p) {
    EXPECT_NEAR(q[0], 1.0, 1e-12);
    EXPECT_NEAR(q[1] * q[1] / 9 + q[2] * q[2] / 4, 1.0, 1e-12);
  }
  // The curve was never handed to the model, so it is still the test's to delete.
  ag_ob_delete(&ob);
}
