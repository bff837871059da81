// Rotate3D, Mirror, Bend, Twist, Taper, Shear, Sculpt and Align: each point
// map alone on a table of points against its closed form, then each
// command typed into zt_main over selected curves, faces, a closed box and
// a spotlight, the control points of the results checked against the
// analytic images.
#include <math.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "ag/ag_mass.h"
#include "ag/ag_tefx.h"
#include "commands/deform_commands.h"
#include "commands/shapes.h"
#include "display/model_file.h"
#include "display/objects.h"

using namespace command_fixture;

namespace {

using Points = std::vector<std::vector<double>>;

bool IsObjectSelected(const ObjectHeader *h) { return (h->flags & HEADER_SELECTED) != 0; }

Points ControlPoints(AG_OB *ob) { return CurveControlPoints(ob); }

Points Mapped(const Points &pts, PointMapFunction map, void *data) {
  Points out;
  for (const std::vector<double> &p : pts) {
    double q[3];
    map(p.data(), q, data);
    out.push_back({q[0], q[1], q[2]});
  }
  return out;
}

void ExpectPoints(const Points &got, const Points &want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++)
    EXPECT_LE(Distance(got[i], want[i].data()), tol)
        << i << ": (" << got[i][0] << ", " << got[i][1] << ", " << got[i][2] << ") want ("
        << want[i][0] << ", " << want[i][1] << ", " << want[i][2] << ")";
}

// One row of a map table: a point and its expected image.
struct MapCase {
  double p[3];
  double want[3];
};

void ExpectMap(PointMapFunction map, void *data, const std::vector<MapCase> &cases, double tol) {
  for (size_t i = 0; i < cases.size(); i++) {
    double q[3];
    map(cases[i].p, q, data);
    const std::vector<double> got = {q[0], q[1], q[2]};
    EXPECT_LE(Distance(got, cases[i].want), tol)
        << "case " << i << ": (" << q[0] << ", " << q[1] << ", " << q[2] << ")";
  }
}

// The volume of a closed shell with the sign its faces' orientation gives
// (positive when they face outward), from the kernel's volume integrals.
double SignedShellVolume(AG_OB *sh) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return 0;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  const double Q[3] = {0, 0, 0}, abs_tol[4] = {1e-10, 1e-10, 1e-10, 1e-10},
               rel_tol[4] = {1e-12, 1e-12, 1e-12, 1e-12};
  double integ[4] = {0, 0, 0, 0}, error[4];
  ag_sh_vol_integ(part, Q, abs_tol, rel_tol, integ, error);
  AG_OB *p = part;
  ag_ob_delete(&p);
  return integ[3] / 3;
}

const PlaneFrame kWorld = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// The coordinates of the world point p in the frame, typed "x,y".
std::string FrameTyped(const PlaneFrame &f, const double p[3]) {
  double c[3];
  WorldToFrameCoords(&f, p, c);
  char s[64];
  snprintf(s, sizeof s, "%.17g,%.17g", c[0], c[1]);
  return s;
}


}  // namespace

// ---- The point maps alone ----

TEST(DeformMaps, Rotate3DTurnsAboutTheAxisDirection) {
  Rotate3DData d;
  memset(&d, 0, sizeof d);
  const double A[3] = {1, 0, 0}, B[3] = {1, 0, 1};
  ASSERT_TRUE(Rotate3DSetAxis(&d, A, B));
  ASSERT_TRUE(Rotate3DSetAngle(&d, M_PI));
  ExpectMap(Rotate3DPointMap, &d, {{{2, 0, 0}, {0, 0, 0}}, {{1, 1, 5}, {1, -1, 5}}, {{1, 0, 3}, {1, 0, 3}}},
            1e-12);
  // References (2,0,0) and (1,1,0): a quarter turn counter-clockwise about +z.
  const double P1[3] = {2, 0, 0}, P2[3] = {1, 1, 0};
  memcpy(d.P1, P1, sizeof P1);
  ASSERT_TRUE(Rotate3DFromPoints(&d, P2));
  EXPECT_NEAR(d.angle, M_PI / 2, 1e-12);
  ExpectMap(Rotate3DPointMap, &d, {{{3, 0, 2}, {1, 2, 2}}, {{1, -1, 0}, {2, 0, 0}}}, 1e-12);
  // A reference point on the axis start fails; so do coincident axis points.
  memcpy(d.P1, A, sizeof A);
  EXPECT_FALSE(Rotate3DFromPoints(&d, P2));
  EXPECT_FALSE(Rotate3DSetAxis(&d, A, A));
}

TEST(DeformMaps, MirrorReflectsThroughTheUprightPlane) {
  MirrorData d;
  memset(&d, 0, sizeof d);
  d.frame = kWorld;
  d.M1[0] = 1;
  ASSERT_TRUE(MirrorSetUp(&d));
  ExpectMap(MirrorPointMap, &d, {{{1, 2, 3}, {1, -2, 3}}, {{-4, -5, 6}, {-4, 5, 6}}, {{7, 0, -1}, {7, 0, -1}}},
            1e-15);
  // A slanted line through (1, 1): (x, y) -> (y, x) across the diagonal.
  const double M0[3] = {1, 1, 0}, M1[3] = {3, 3, 0};
  memcpy(d.M0, M0, sizeof M0);
  memcpy(d.M1, M1, sizeof M1);
  ASSERT_TRUE(MirrorSetUp(&d));
  ExpectMap(MirrorPointMap, &d, {{{2, 0, 5}, {0, 2, 5}}, {{-1, 3, 0}, {3, -1, 0}}}, 1e-12);
  memcpy(d.M1, M0, sizeof M0);
  EXPECT_FALSE(MirrorSetUp(&d));
}

TEST(DeformMaps, BendPutsTheSpineOnTheCircleThroughP) {
  const double b = 4.0, R = b / 2;
  BendData d;
  memset(&d, 0, sizeof d);
  d.E[0] = 10;
  d.spinePlane = kWorld;
  d.P[1] = b;
  ASSERT_TRUE(BendSetUp(&d));
  EXPECT_NEAR(d.R, R, 1e-15);
  ExpectMap([](const double *in, double *out, void *) { memcpy(out, in, 3 * sizeof(double)); }, nullptr,
            {{{d.K[0], d.K[1], d.K[2]}, {0, R, 0}}}, 1e-15);
  std::vector<MapCase> cases;
  for (double a : {0.5, 1.0, 3.0, 6.2, 10.0})
    for (double c : {0.0, 1.5, -2.0}) {
      const double t = a / R;
      cases.push_back({{a, 0, c}, {R * sin(t), R - R * cos(t), c}});
    }
  // Behind the start, at it and beyond the end nothing moves.
  for (double a : {-1.0, 0.0, 10.5}) cases.push_back({{a, 0.5, 1}, {a, 0.5, 1}});
  // Off the spine across the plane: radius R - b' about K.
  cases.push_back({{1, 0.5, 0}, {(R - 0.5) * sin(0.5), R - (R - 0.5) * cos(0.5), 0}});
  ExpectMap(BendPointMap, &d, cases, 1e-12);
  // P on the other side bends the other way (R negative).
  d.P[1] = -b;
  ASSERT_TRUE(BendSetUp(&d));
  EXPECT_NEAR(d.R, -R, 1e-15);
  ExpectMap(BendPointMap, &d, {{{1, 0, 0}, {R * sin(0.5), -(R - R * cos(0.5)), 0}}}, 1e-12);
  // P on the spine line: no bend.
  d.P[1] = 5e-7;
  EXPECT_FALSE(BendSetUp(&d));
}

TEST(DeformMaps, BendStraightEndContinuesAlongTheTangentAtP) {
  BendData d;
  memset(&d, 0, sizeof d);
  d.E[0] = 10;
  d.spinePlane = kWorld;
  d.P[0] = 3;
  d.P[1] = 4;
  d.straightEnd = 1;
  ASSERT_TRUE(BendSetUp(&d));
  const double R = 25.0 / 8;
  EXPECT_NEAR(d.R, R, 1e-15);
  // The angle at K = (0, R) from S to P, and the tangent there.
  const double phi = atan2(3.0, -(4.0 - R)) ;
  EXPECT_NEAR(d.phi, phi, 1e-12);
  EXPECT_NEAR(d.sP, R * phi, 1e-12);
  const double t[3] = {cos(phi), sin(phi), 0};
  std::vector<MapCase> cases;
  for (double a : {6.0, 8.0, 10.0}) {
    const double s = a - R * phi;
    cases.push_back({{a, 0, 1}, {3 + s * t[0], 4 + s * t[1], 1}});
  }
  // Before P the arc still holds.
  cases.push_back({{2, 0, 0}, {R * sin(2 / R), R - R * cos(2 / R), 0}});
  ExpectMap(BendPointMap, &d, cases, 1e-12);
}

TEST(DeformMaps, TwistFallsOffLinearlyFromAToB) {
  TwistData d;
  memset(&d, 0, sizeof d);
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 10};
  ASSERT_TRUE(TwistSetAxis(&d, A, B));
  d.angle = M_PI / 2;
  const double h = sqrt(0.5);
  ExpectMap(TwistPointMap, &d,
            {{{1, 0, 0}, {0, 1, 0}},
             {{1, 0, 5}, {h, h, 5}},
             {{2, 0, 2.5}, {2 * cos(3 * M_PI / 8), 2 * sin(3 * M_PI / 8), 2.5}},
             {{1, 0, 10}, {1, 0, 10}},
             {{1, 0, 12}, {1, 0, 12}},
             {{1, 0, -1}, {1, 0, -1}}},
            1e-12);
}

TEST(DeformMaps, TwistWindingCountsTurnsAtTheFourToOneCrossing) {
  // Quadrants in the frame (A, e1 = x, e2 = y); each row a cursor path as
  // quadrants visited and the winding it leaves.
  struct Row {
    std::vector<int> path;
    int direction, turns;
  } rows[] = {
      {{1}, 1, 0},
      {{4}, -1, 0},
      {{3}, -1, 0},
      {{2}, 1, 0},
      {{1, 2, 3, 4, 1}, 1, 1},            // once round counter-clockwise
      {{1, 2, 3, 4, 1, 2, 3, 4, 1}, 1, 2},  // twice
      {{4, 3, 2, 1, 4}, -1, 1},           // once clockwise
      {{1, 4}, -1, 0},                    // +1 with no turns turns back to -1
      {{4, 1}, 1, 0},
      {{1, 2, 3, 4, 1, 4}, 1, 0},         // a turn more, then one fewer
      {{4, 3, 2, 1, 4, 1}, -1, 0},
  };
  const double q[5][3] = {{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  for (const Row &row : rows) {
    TwistData d;
    memset(&d, 0, sizeof d);
    const double A[3] = {0, 0, 0}, B[3] = {0, 0, 1}, P1[3] = {1, 0, 0};
    ASSERT_TRUE(TwistSetAxis(&d, A, B));
    ASSERT_TRUE(TwistSetReference(&d, P1));
    for (int k : row.path) TwistUpdateWinding(&d, q[k]);
    std::string name;
    for (int k : row.path) name += std::to_string(k);
    EXPECT_EQ(d.direction, row.direction) << name;
    EXPECT_EQ(d.turns, row.turns) << name;
    // The angle to (0, 1): a quarter plus the turns, or the clockwise rest.
    const double P2[3] = {0, 1, 0};
    ASSERT_TRUE(TwistFromPoints(&d, P2));
    const double want = row.direction > 0 ? M_PI / 2 + row.turns * 2 * M_PI
                                          : -(1.5 * M_PI) - row.turns * 2 * M_PI;
    EXPECT_NEAR(d.angle, want, 1e-12) << name;
  }
}

TEST(DeformMaps, TaperScalesSectionsLinearlyAlongTheAxis) {
  TaperData d;
  memset(&d, 0, sizeof d);
  const double A[3] = {1, 1, 0}, B[3] = {1, 1, 10};
  ASSERT_TRUE(TaperSetAxis(&d, A, B));
  d.r1 = 1;
  d.r2 = 2;
  ExpectMap(TaperPointMap, &d,
            {{{2, 1, 0}, {2, 1, 0}},
             {{2, 1, 5}, {2.5, 1, 5}},
             {{1, 3, 10}, {1, 5, 10}},
             {{0, 0, 2.5}, {1 - 1.25, 1 - 1.25, 2.5}},
             {{2, 1, 12}, {2, 1, 12}},
             {{2, 1, -1}, {2, 1, -1}}},
            1e-12);
  // A beginning distance 0 shrinks onto the axis at B.
  d.r1 = 0;
  d.r2 = 7;
  ExpectMap(TaperPointMap, &d, {{{2, 1, 5}, {1.5, 1, 5}}, {{3, 1, 10}, {1, 1, 10}}}, 1e-12);
  // The distances of reference points from the axis ends.
  double r;
  const double R1[3] = {1, 4, 3}, R2[3] = {4, 5, -2};
  ASSERT_TRUE(TaperDistance(&d, 0, R1, &r));
  EXPECT_NEAR(r, 3, 1e-12);
  ASSERT_TRUE(TaperDistance(&d, 1, R2, &r));
  EXPECT_NEAR(r, 5, 1e-12);
  const double onAxis[3] = {1, 1, 4};
  EXPECT_FALSE(TaperDistance(&d, 0, onAxis, &r));
  EXPECT_FALSE(TaperSetAxis(&d, A, A));
}

TEST(DeformMaps, ShearSlidesAlongVByDistanceAlongU) {
  ShearData d;
  memset(&d, 0, sizeof d);
  const double O[3] = {1, 2, 3}, R1[3] = {3, 2, 3}, n[3] = {0, 0, 1};
  memcpy(d.O, O, sizeof O);
  memcpy(d.R1, R1, sizeof R1);
  ASSERT_TRUE(ShearSetUp(&d, n));
  // u = x, n = z, v = u x n = -y.
  EXPECT_NEAR(d.v[1], -1, 1e-15);
  const double R2[3] = {2, 1, 3};  // 45 degrees on v's positive side
  memcpy(d.R2, R2, sizeof R2);
  ASSERT_TRUE(ComputeShearAngle(&d));
  EXPECT_NEAR(d.angle, M_PI / 4, 1e-12);
  EXPECT_EQ(d.sign, 1.0);
  std::vector<MapCase> cases;
  for (double a : {0.0, 1.5})
    for (double b : {0.0, 2.0, -1.0})
      for (double c : {0.0, 4.0})
        cases.push_back({{O[0] + b, O[1] - a, O[2] + c}, {O[0] + b, O[1] - (a + tan(d.angle) * b), O[2] + c}});
  ExpectMap(ShearPointMap, &d, cases, 1e-12);
  // The negative side negates the angle; straight across fails.
  const double neg[3] = {1 + sqrt(3.0), 3, 3}, across[3] = {1, 7, 3};
  memcpy(d.R2, neg, sizeof neg);
  ASSERT_TRUE(ComputeShearAngle(&d));
  EXPECT_NEAR(d.angle, -M_PI / 6, 1e-12);
  EXPECT_EQ(d.sign, -1.0);
  memcpy(d.R2, across, sizeof across);
  EXPECT_FALSE(ComputeShearAngle(&d));
  memcpy(d.R2, O, sizeof O);
  EXPECT_FALSE(ComputeShearAngle(&d));
}

TEST(DeformMaps, AlignScalesAboutPcAndTurnsOntoTheTarget) {
  struct Row {
    const char *name;
    double pc[3], pd[3];
    int noScale;
    MapCase cases[2];
  } rows[] = {
      {"quarter turn, scale 3", {5, 5, 0}, {5, 8, 0}, 0, {{{1, 0, 0}, {5, 8, 0}}, {{0, 1, 0}, {2, 5, 0}}}},
      {"no scale", {5, 5, 0}, {5, 8, 0}, 1, {{{1, 0, 0}, {5, 6, 0}}, {{0, 0, 2}, {5, 5, 2}}}},
      {"same direction", {5, 5, 0}, {6, 5, 0}, 0, {{{1, 0, 0}, {6, 5, 0}}, {{0, 1, 1}, {5, 6, 1}}}},
      {"opposite direction", {5, 5, 0}, {4, 5, 0}, 0, {{{1, 0, 0}, {4, 5, 0}}, {{0, 1, 1}, {5, 4, 1}}}},
  };
  for (const Row &row : rows) {
    AlignData d;
    memset(&d, 0, sizeof d);
    d.Pb[0] = 1;
    memcpy(d.Pc, row.pc, sizeof d.Pc);
    memcpy(d.Pd, row.pd, sizeof d.Pd);
    d.noScale = row.noScale;
    ASSERT_TRUE(AlignSetUp(&d)) << row.name;
    SCOPED_TRACE(row.name);
    ExpectMap(AlignPointMap, &d, {row.cases[0], row.cases[1]}, 1e-12);
  }
  AlignData d;
  memset(&d, 0, sizeof d);
  d.Pb[0] = 1;
  EXPECT_FALSE(AlignSetUp(&d)) << "Pd = Pc";
}

// ---- The commands ----

class DeformCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_BendStraightEnd = 0;
  }
  ObjectHeader *Selected(AG_OB *ob) {
    ObjectHeader *h = AddKernelObject(ob);
    if (h) HeaderClass(h)->Select(h);
    return h;
  }
  // A selected polyline through the points.
  ObjectHeader *SelectedPolyline(const Points &pts) {
    std::vector<double> flat;
    for (const std::vector<double> &p : pts) flat.insert(flat.end(), p.begin(), p.end());
    return Selected(PolylineCurveFromPoints((const double(*)[3])flat.data(), (int32_t)pts.size()));
  }
  // A closed box of the given extents at the origin (volume w h d).
  ObjectHeader *SelectedBox(double w, double l, double h) {
    ShapeInput s;
    memset(&s, 0, sizeof s);
    s.frame = kWorld;
    s.a = w;
    s.b = l;
    s.c = h;
    return Selected(BoxFromInput(&s));
  }
  ObjectHeader *SelectedSpotlight() {
    ConeRecord cone;
    memset(&cone, 0, sizeof cone);
    cone.frame = kWorld;
    cone.frame.origin[0] = 1;
    cone.radius = 1;
    cone.height = 2;
    ObjectHeader *light = nullptr;
    InCommand([&] {
      light = NewSpotlightObject(&cone);
      if (light) AddObjectToDocument(light);
    });
    if (light) HeaderClass(light)->Select(light);
    return light;
  }
  static Points Created(const CommandRun &r) {
    EXPECT_EQ(r.created.size(), 1u) << r.Text();
    return r.created.empty() ? Points() : ControlPoints(r.Object(0));
  }
  static Points Spine(double from, double to, double step, double y, double z) {
    Points p;
    for (double a = from; a <= to + 1e-12; a += step) p.push_back({a, y, z});
    return p;
  }
};

TEST_F(DeformCommandTest, Rotate3DByATypedAngleAndByReferencePoints) {
  const Points line = {{2, 0, 0}, {3, 0, 4}};
  SelectedPolyline(line);
  CommandRun run = Run({"Rotate3D", "1,0,0", "1,0,1", "180"});
  ExpectPoints(Created(run), {{0, 0, 0}, {-1, 0, 4}}, 1e-12);
  EXPECT_TRUE(IsObjectSelected(run.created[0]));
  // The reference points are held on the plane through A normal to the
  // axis, typed in its frame: (2,0,0) to (1,1,0) is a quarter turn.
  Rotate3DData d;
  memset(&d, 0, sizeof d);
  const double A[3] = {1, 0, 0}, B[3] = {1, 0, 1}, P1[3] = {2, 0, 0}, P2[3] = {1, 1, 0};
  ASSERT_TRUE(Rotate3DSetAxis(&d, A, B));
  run = Run({"Rotate3D", "1,0,0", "1,0,1", FrameTyped(d.frame, P1), FrameTyped(d.frame, P2)});
  ExpectPoints(Created(run), {{1, -1, 0}, {1, -2, 4}}, 1e-12);
  EXPECT_TRUE(run.Printed("Angle or first reference point (Copy): ")) << run.Text();
  EXPECT_TRUE(run.Printed("Second reference point (Copy): ")) << run.Text();
  // A first reference point on the axis start ends with nothing at the
  // final pick; coincident axis points end at once.
  run = Run({"Rotate3D", "1,0,0", "1,0,1", FrameTyped(d.frame, A), FrameTyped(d.frame, P2)});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  run = Run({"Rotate3D", "1,0,0", "1,0,0", "90"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

TEST_F(DeformCommandTest, MirrorAddsReversedUnselectedCopiesThatOneUndoRemoves) {
  ObjectHeader *h = SelectedPolyline({{1, 2, 3}, {4, 5, 6}, {7, -1, 0}});
  CommandRun run = Run({"Mirror", "0,0", "1,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.deleted.empty());
  // (x, y, z) -> (x, -y, z), the curve reversed.
  ExpectPoints(ControlPoints(run.Object(0)), {{7, 1, 0}, {4, -5, 6}, {1, -2, 3}}, 1e-15);
  EXPECT_FALSE(IsObjectSelected(run.created[0]));
  EXPECT_TRUE(IsObjectSelected(h));
  ExpectPoints(ControlPoints(GetHeaderAgObject(h)), {{1, 2, 3}, {4, 5, 6}, {7, -1, 0}}, 0);
  Run({"Undo"});
  const std::vector<ObjectHeader *> model = ModelHeaders();
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0], h);
  // Equal picks add nothing.
  run = Run({"Mirror", "2,2", "2,2"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(ModelHeaders().size(), 1u);
}

TEST_F(DeformCommandTest, MirroredFacesAndSolidsKeepFacingOutward) {
  // A plane facing +z mirrored across y = 0 still faces +z, where a
  // reflection alone would turn it to -z.
  ShapeInput s;
  memset(&s, 0, sizeof s);
  s.frame = kWorld;
  s.frame.origin[1] = 1;
  s.a = 2;
  s.b = 3;
  ObjectHeader *plane = Selected(PlaneFromRectangleInput(&s));
  ASSERT_NE(plane, nullptr);
  ObjectHeader *box = SelectedBox(1, 2, 3);
  ASSERT_NE(box, nullptr);
  const double volume = ShellVolume(GetHeaderAgObject(box));
  ASSERT_NEAR(volume, 6, 1e-9);
  const CommandRun run = Run({"Mirror", "0,0", "1,0"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  for (size_t i = 0; i < 2; i++) {
    AG_OB *ob = run.Object(i);
    if (ag_type(ob) == AG_ID_SHELL) {
      EXPECT_NEAR(ShellVolume(ob), volume, 1e-9);
      EXPECT_NEAR(SignedShellVolume(ob), volume, 1e-9) << "faces facing outward";
      const double inside[3] = {0.5, -1, 1.5}, outside[3] = {0.5, 1, 1.5};
      EXPECT_EQ(ag_pt_in_sh(inside, (AG_SHELL *)ob, 1e-9), 1) << "the material inside";
      EXPECT_EQ(ag_pt_in_sh(outside, (AG_SHELL *)ob, 1e-9), 0);
      continue;
    }
    double d[4], P[3], N[3];
    ASSERT_GE(ag_domain(ob, d), 0);
    ASSERT_GE(ag_eval2_pt_nrm((d[0] + d[2]) / 2, (d[1] + d[3]) / 2, ob, 0, P, N), 0);
    EXPECT_NEAR(P[1], -2.5, 1e-12);
    EXPECT_NEAR(N[2], 1, 1e-12) << "the mirror image of +z across y = 0";
  }
}

TEST_F(DeformCommandTest, BendLaysTheSpineOnTheArcAndKeepsTheStraightEndSwitch) {
  const Points spine = Spine(-1, 12, 0.5, 0, 0);
  SelectedPolyline(spine);
  BendData d;
  memset(&d, 0, sizeof d);
  d.E[0] = 10;
  d.spinePlane = kWorld;
  d.P[1] = 4;
  ASSERT_TRUE(BendSetUp(&d));
  CommandRun run = Run({"Bend", "0,0,0", "10,0,0", "0,4"});
  EXPECT_TRUE(run.Printed("Point to bend through (Copy StraightEnd): ")) << run.Text();
  Points want;
  for (const std::vector<double> &p : spine) {
    const double a = p[0];
    if (a <= 0 || a > 10) want.push_back(p);
    else want.push_back({2 * sin(a / 2), 2 - 2 * cos(a / 2), 0});
  }
  ExpectPoints(Created(run), want, 1e-12);
  // With the straight end: the part past P's arc length along its tangent;
  // the switch is offered the other way next time, kept on Enter and not
  // on a cancel.
  run = Run({"Undo"});
  run = Run({"Bend", "0,0,0", "10,0,0", "StraightEnd", "3,4"});
  d.straightEnd = 1;
  d.P[0] = 3;
  ASSERT_TRUE(BendSetUp(&d));
  ExpectPoints(Created(run), Mapped(spine, BendPointMap, &d), 1e-12);
  EXPECT_EQ(g_BendStraightEnd, 1);
  run = Run({"Bend", "0,0,0", "10,0,0", "NoStraightEnd", "key Escape"});
  EXPECT_TRUE(run.Printed("Point to bend through (Copy NoStraightEnd): ")) << run.Text();
  EXPECT_TRUE(run.Printed("Point to bend through (Copy StraightEnd): ")) << run.Text();
  EXPECT_EQ(g_BendStraightEnd, 1) << "a cancel stores nothing";
  run = Run({"Bend", "0,0,0", "10,0,0", "NoStraightEnd", "enter"});
  EXPECT_EQ(g_BendStraightEnd, 0);
  // A point on the spine line bends nothing.
  run = Run({"Bend", "0,0,0", "10,0,0", "5,0"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

TEST_F(DeformCommandTest, TwistByATypedAngleAndByWindingTheCursor) {
  const Points column = {{1, 0, -1}, {1, 0, 0}, {1, 0, 2.5}, {1, 0, 5}, {1, 0, 10}, {1, 0, 12}};
  SelectedPolyline(column);
  CommandRun run = Run({"Twist", "0,0,0", "0,0,10", "90"});
  const double h = sqrt(0.5);
  ExpectPoints(Created(run),
               {{1, 0, -1}, {0, 1, 0}, {cos(3 * M_PI / 8), sin(3 * M_PI / 8), 2.5}, {h, h, 5}, {1, 0, 10},
                {1, 0, 12}},
               1e-12);
  Run({"Undo"});
  // Circling twice counter-clockwise in Top before the second pick.
  TwistData d;
  memset(&d, 0, sizeof d);
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 10}, P1[3] = {3, 0, 0}, P2[3] = {0, 3, 0};
  ASSERT_TRUE(TwistSetAxis(&d, A, B));
  std::vector<std::string> script = {"Twist", "0,0,0", "0,0,10", FrameTyped(d.frame, P1)};
  for (int k = 1; k <= 17; k++) {
    const double a = k * M_PI / 4 + 0.1, p[3] = {3 * cos(a), 3 * sin(a), 0};
    script.push_back(ClickAt("Top", p, "move"));
  }
  script.push_back(FrameTyped(d.frame, P2));
  run = Run(script);
  d.angle = M_PI / 2 + 4 * M_PI;
  ASSERT_GT(d.angle, 4 * M_PI);
  ExpectPoints(Created(run), Mapped(column, TwistPointMap, &d), 1e-9);
  // A first reference point on A ends the command.
  run = Run({"Twist", "0,0,0", "0,0,10", FrameTyped(d.frame, A)});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

TEST_F(DeformCommandTest, TaperByTypedDistances) {
  const Points column = {{1, 0, -1}, {1, 0, 0}, {1, 0, 5}, {0, 1, 10}, {1, 0, 12}};
  SelectedPolyline(column);
  CommandRun run = Run({"Taper", "0,0,0", "0,0,10", "1", "2"});
  ExpectPoints(Created(run), {{1, 0, -1}, {1, 0, 0}, {1.5, 0, 5}, {0, 2, 10}, {1, 0, 12}}, 1e-12);
  Run({"Undo"});
  run = Run({"Taper", "0,0,0", "0,0,10", "0", "3"});
  ExpectPoints(Created(run), {{1, 0, -1}, {1, 0, 0}, {0.5, 0, 5}, {0, 0, 10}, {1, 0, 12}}, 1e-12);
  Run({"Undo"});
  // Both distances zero, or a reference point on the axis, end with 0.
  run = Run({"Taper", "0,0,0", "0,0,10", "0", "0"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  run = Run({"Taper", "0,0,0", "0,0,10", "0,0"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

TEST_F(DeformCommandTest, ShearRefusesRightAnglesAndFollowsTheCursorsSide) {
  const Points line = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}};
  ObjectHeader *h = SelectedPolyline(line);
  // O (0,0), R1 (1,0) in Top: u = x, v = -y.
  CommandRun run = Run({"Shear", "0,0", "1,0", "100", "-90", "45"});
  EXPECT_TRUE(run.Printed("Only shears of between 0 and 90 degrees are possible.")) << run.Text();
  EXPECT_TRUE(run.Printed("Shear of 90 degrees isn't possible.")) << run.Text();
  ExpectPoints(Created(run), {{0, 0, 0}, {2, -2, 0}, {2, -1, 0}}, 1e-12);
  Run({"Undo"});
  // After the cursor was on v's negative side (y > 0) a typed 45 slants
  // the other way.
  const double up[3] = {2, 1.5, 0};
  run = Run({"Shear", "0,0", "1,0", ClickAt("Top", up, "move"), "45"});
  ExpectPoints(Created(run), {{0, 0, 0}, {2, 2, 0}, {2, 3, 0}}, 1e-12);
  Run({"Undo"});
  // A closed box is sheared with its volume kept; a spotlight is not.
  HeaderClass(h)->Unselect(h);
  ObjectHeader *box = SelectedBox(1, 2, 3);
  ObjectHeader *light = SelectedSpotlight();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(light, nullptr);
  run = Run({"Shear", "0,0", "1,0", "30"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted[0], box);
  EXPECT_NEAR(ShellVolume(run.Object(0)), 6, 1e-9);
  EXPECT_EQ(SpotlightOf(light)->cone.frame.origin[0], 1.0);
}

TEST_F(DeformCommandTest, DeformationsLeaveShellsAndSpotlightsAsTheyAre) {
  const std::vector<std::vector<std::string>> scripts = {
      {"Bend", "0,0,0", "10,0,0", "0,4"},
      {"Twist", "0,0,0", "0,0,10", "90"},
      {"Taper", "0,0,0", "0,0,10", "1", "2"},
      {"Flow", "Line", "0,0,0", "10,0,0", "Line", "0,0,0", "0,10,0"},
  };
  for (const std::vector<std::string> &script : scripts) {
    ObjectHeader *box = SelectedBox(1, 2, 3);
    ObjectHeader *light = SelectedSpotlight();
    ObjectHeader *curve = SelectedPolyline({{1, 0, 0}, {1, 1, 3}});
    const CommandRun run = Run(script);
    ASSERT_EQ(run.created.size(), 1u) << script[0] << "\n" << run.Text();
    ASSERT_EQ(run.deleted.size(), 1u);
    EXPECT_EQ(run.deleted[0], curve) << script[0];
    EXPECT_TRUE(IsObjectSelected(box));
    EXPECT_EQ(SpotlightOf(light)->cone.frame.origin[0], 1.0);
    Run({"None"});
  }
}

TEST_F(DeformCommandTest, SculptPushesTheSweptPointsOntoTheMovedBlade) {
  // The curve along x with points between the integers; the blade the
  // vertical line x = 5, added last; dragged from (5,0) to (8,0).
  const Points curve = Spine(0.25, 9.75, 0.5, 0, 0);
  SelectedPolyline(curve);
  const double B0[3] = {5, -10, 0}, B1[3] = {5, 10, 0};
  AddKernelObject(ag_line_crv(B0, B1, 3));
  CommandRun run = Run({"Sculpt", "5,0", "8,0"});
  Points want;
  for (const std::vector<double> &p : curve) {
    if (p[0] > 5 && p[0] < 8) want.push_back({8, 0, 0});
    else want.push_back(p);
  }
  ExpectPoints(Created(run), want, 1e-9);
  // A blade that is not planar is refused.
  const double bent[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 3}};
  AddKernelObject(PolylineCurveFromPoints(bent, 4));
  run = Run({"Sculpt", "5,0", "8,0"});
  EXPECT_TRUE(run.Printed("Requires a planar curve")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(DeformCommandTest, SculptWithoutACurveOrASelectionChangesNothing) {
  CommandRun run = Run({"Sculpt", "5,0", "8,0"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_FALSE(run.Printed("Choose a point")) << "no blade, no prompt: " << run.Text();
  const double B0[3] = {5, -10, 0}, B1[3] = {5, 10, 0}, C0[3] = {0, 0, 0}, C1[3] = {9, 0, 0};
  AddKernelObject(ag_line_crv(C0, C1, 3));
  AddKernelObject(ag_line_crv(B0, B1, 3));
  run = Run({"Sculpt", "5,0", "8,0"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(ModelHeaders().size(), 2u);
}

TEST_F(DeformCommandTest, AlignWithScaleNoScaleAndCopies) {
  ObjectHeader *h = SelectedPolyline({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CommandRun run = Run({"Align", "0,0", "1,0", "5,5", "5,8"});
  EXPECT_TRUE(run.Printed("Choose a point (NoScale Copy): ")) << run.Text();
  ExpectPoints(Created(run), {{5, 5, 0}, {5, 8, 0}, {2, 5, 0}}, 1e-12);
  Run({"Undo"});
  run = Run({"Align", "NoScale", "0,0", "1,0", "5,5", "5,8"});
  EXPECT_TRUE(run.Printed("Choose a point (Scale Copy): ")) << run.Text();
  ExpectPoints(Created(run), {{5, 5, 0}, {5, 6, 0}, {4, 5, 0}}, 1e-12);
  Run({"Undo"});
  // A zero target changes nothing; a zero source ends at once.
  run = Run({"Align", "0,0", "1,0", "5,5", "5,5"});
  EXPECT_TRUE(run.created.empty());
  run = Run({"Align", "0,0", "0,0", "5,5"});
  EXPECT_TRUE(run.created.empty());
  // Copy mode: three targets and Enter, the selection left in place.
  run = Run({"Align", "Copy", "0,0", "1,0", "0,5", "0,6", "0,-5", "0,-6", "3,3", "4,3", "enter"});
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  EXPECT_TRUE(run.deleted.empty());
  ExpectPoints(ControlPoints(run.Object(0)), {{0, 5, 0}, {0, 6, 0}, {-1, 5, 0}}, 1e-12);
  ExpectPoints(ControlPoints(run.Object(1)), {{0, -5, 0}, {0, -6, 0}, {1, -5, 0}}, 1e-12);
  ExpectPoints(ControlPoints(run.Object(2)), {{3, 3, 0}, {4, 3, 0}, {3, 4, 0}}, 1e-12);
  EXPECT_TRUE(IsObjectSelected(h));
}

TEST_F(DeformCommandTest, SculptMapAloneOnATableOfPoints) {
  const double B0[3] = {5, -10, 0}, B1[3] = {5, 10, 0};
  SculptData d;
  memset(&d, 0, sizeof d);
  d.blade = ag_line_crv(B0, B1, 3);
  ASSERT_NE(d.blade, nullptr);
  d.P0[0] = 5;
  d.P1[0] = 8;
  ExpectMap(SculptPointMap, &d,
            {{{6, 0, 0}, {8, 0, 0}}, {{7.5, 3, 0}, {8, 3, 0}}, {{4, 1, 0}, {4, 1, 0}}, {{9, 1, 0}, {9, 1, 0}},
             {{6, 0, 1}, {6, 0, 1}}},
            1e-9);
  FreeSculptBlade(&d);
  ag_ob_delete(&d.blade);
}

TEST_F(DeformCommandTest, SculptMapMeetsTheBladeWhereTheKernelIntersectionDoes) {
  // A wavy cubic blade over several spans and a rational arc, in the plane
  // z = 1: each point's image against the first crossing along its drag
  // segment that the kernel's curve/curve intersection finds.
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 6, 0, 0, 1);
  AG_CNODE *node = bs->node0;
  for (int i = 0; i < 9; i++, node = node->next) {
    const double q[3] = {10 + 1.5 * sin(1.1 * i), 1.0 * i, 1};
    ag_v_copy(q, node->Pw, 3);
  }
  AG_CURVE *wave = ag_bld_crv(3);
  wave->bs0 = wave->bs = bs;
  wave->nbs = 1;
  ShapeInput arc;
  memset(&arc, 0, sizeof arc);
  arc.frame.origin[0] = 4, arc.frame.origin[2] = 1;
  arc.frame.xaxis[0] = 1;
  arc.frame.yaxis[1] = 1;
  arc.a = 3;
  arc.b = 1.5 * M_PI;
  AG_CURVE *round = ag_bld_crv(3);
  round->bs0 = round->bs = (AG_SPLINE *)ArcFromInput(&arc);
  round->nbs = 1;
  ASSERT_NE(round->bs, nullptr);
  AG_OB *blades[2] = {(AG_OB *)wave, (AG_OB *)round};
  unsigned seed = 7;
  auto rnd = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xffff) / 65535.0;
  };
  for (AG_OB *blade : blades) {
    ASSERT_NE(blade, nullptr);
    SculptData d;
    memset(&d, 0, sizeof d);
    d.blade = blade;
    d.P0[0] = 2, d.P0[1] = 1;
    d.P1[0] = 6, d.P1[1] = 0.5;
    int pushed = 0, kept = 0;
    for (int i = 0; i < 300; i++) {
      // Points in the plane, and a few just off it.
      const double p[3] = {14 * rnd(), 9 * rnd() - 0.5, i % 10 == 0 ? 1.1 : 1.0};
      double q[3], out[3];
      for (int k = 0; k < 3; k++) q[k] = p[k] + d.P0[k] - d.P1[k];
      AG_OB *line = ag_line_crv(p, q, 3);
      double *hits = nullptr;
      int32_t count = 0;
      IntersectCurveCurve(line, blade, &hits, &count);
      double want[3] = {p[0], p[1], p[2]}, best = HUGE_VAL;
      for (int h = 0; h < count; h++) {
        const double along = ((hits[3 * h] - p[0]) * (q[0] - p[0]) + (hits[3 * h + 1] - p[1]) * (q[1] - p[1])) /
                             ((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]));
        if (along >= best) continue;
        best = along;
        for (int k = 0; k < 3; k++) want[k] = hits[3 * h + k] + d.P1[k] - d.P0[k];
      }
      free(hits);
      ag_ob_delete(&line);
      SculptPointMap(p, out, &d);
      EXPECT_LE(Distance({out[0], out[1], out[2]}, want), 1e-7)
          << "point " << p[0] << " " << p[1] << " " << p[2] << " kernel hits " << count;
      if (count > 0) pushed++;
      else kept++;
    }
    // Both kinds of points occur.
    EXPECT_GT(pushed, 20) << (blade == blades[0] ? "wave" : "arc");
    EXPECT_GT(kept, 20);
    FreeSculptBlade(&d);
    ag_ob_delete(&blade);
  }
}

TEST_F(DeformCommandTest, SavedResultsReadBackWithTheirShapes) {
  // A mirrored box and a bent curve saved with SaveAs and read again.
  SelectedBox(1, 2, 3);
  ASSERT_EQ(Run({"Mirror", "0,0", "1,0"}).created.size(), 1u);
  Run({"None"});
  const Points spine = Spine(1, 10, 1, 0, 0);
  SelectedPolyline(spine);
  ASSERT_EQ(Run({"Bend", "0,0,0", "10,0,0", "0,4"}).created.size(), 1u);
  char dir[] = "/tmp/zt_deform_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string name = std::string(dir) + "/deform.3dm";
  Run({"answer " + name, "SaveAs"});
  ClearModel();
  ASSERT_EQ(ReadModelFile(name.c_str(), 0), 1);
  int shells = 0, curves = 0;
  for (ObjectHeader *h : ModelHeaders()) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ag_type(ob) == AG_ID_SHELL) {
      AG_MMBOX *box = ag_box(ob);
      ASSERT_NE(box, nullptr);
      EXPECT_NEAR(SignedShellVolume(ob), 6, 1e-9);
      // The mirror image of [0,1] x [0,2] x [0,3] is [0,1] x [-2,0] x [0,3].
      if (box->min[1] < -1) {
        EXPECT_NEAR(box->max[1], 0, 1e-6);
      }
      shells++;
    } else if (ag_type(ob) == AG_ID_CURVE) {
      Points want;
      for (const std::vector<double> &p : spine) want.push_back({2 * sin(p[0] / 2), 2 - 2 * cos(p[0] / 2), 0});
      ExpectPoints(ControlPoints(ob), want, 1e-12);
      curves++;
    }
  }
  EXPECT_EQ(shells, 2);
  EXPECT_EQ(curves, 1);
  remove(name.c_str());
  rmdir(dir);
}
