// Array, ArrayPolar, ArrayCurve and ArraySurface: the pattern arithmetic
// and the frame map alone, then the commands typed and clicked into
// zt_main over selected curves, the copies' control points against the
// pattern's exact places, their selection, the kept counts and one Undo.
#include <math.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/array_commands.h"
#include "commands/shapes.h"

using namespace command_fixture;

namespace {

using Points = std::vector<std::vector<double>>;

bool IsObjectSelected(const ObjectHeader *h) { return (h->flags & HEADER_SELECTED) != 0; }

Points ControlPoints(AG_OB *ob) { return CurveControlPoints(ob); }

// Points are compared index by index, so a curve with the right points in reverse order fails. The
// size check comes first because want[i] would run past its end on a longer got. ASSERT_EQ returns
// from this helper alone, so the calling test goes on after it.
void ExpectPoints(const Points &got, const Points &want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++)
    EXPECT_LE(Distance(got[i], want[i].data()), tol)
        << i << ": (" << got[i][0] << ", " << got[i][1] << ", " << got[i][2] << ") want ("
        << want[i][0] << ", " << want[i][1] << ", " << want[i][2] << ")";
}

Points Offset(const Points &pts, double dx, double dy, double dz) {
  Points out = pts;
  for (std::vector<double> &p : out) p[0] += dx, p[1] += dy, p[2] += dz;
  return out;
}

// The points turned by angle about the z axis through c.
Points Turned(const Points &pts, const double c[3], double angle) {
  // Each point is moved so that c is at the origin, turned, and moved back. Height passes through
  // unchanged and c[2] is not read.
  Points out;
  for (const std::vector<double> &p : pts) {
    const double x = p[0] - c[0], y = p[1] - c[1];
    out.push_back({c[0] + x * cos(angle) - y * sin(angle), c[1] + x * sin(angle) + y * cos(angle), p[2]});
  }
  return out;
}

}  // namespace

// ---- Alone ----

TEST(ArrayPattern, CopyCountsInCheckedArithmetic) {
  // The copies are the cells less the source's own cell, times the objects: 3 x 2 x 1 with 4
  // objects is (6 - 1) * 4 = 20. The limit applies to that result: 46340 squared less 1 is
  // 2147395599 and fits, while 46341 squared is 2147488281 and does not. INT32_MAX objects in two
  // cells land exactly on the limit and pass. A count of zero is refused.
  struct Row {
    int64_t nx, ny, nz, objects;
    int32_t ok;
    int64_t copies;
  } rows[] = {
      {3, 2, 1, 1, 1, 5},
      {3, 2, 1, 4, 1, 20},
      {1, 1, 1, 7, 1, 0},
      {46340, 46340, 1, 1, 1, 2147395599},
      {46341, 46341, 1, 1, 0, 0},          // past the int range
      {65536, 65536, 1, 1, 0, 0},
      {INT32_MAX, INT32_MAX, INT32_MAX, 1, 0, 0},  // past 64 bits
      {2, 1, 1, INT32_MAX, 1, INT32_MAX},
      {3, 1, 1, INT32_MAX, 0, 0},
      {0, 2, 2, 1, 0, 0},
  };
  for (const Row &r : rows) {
    // No row expects -1, so a success that leaves the output unwritten fails below. On a refusal
    // the output is not looked at.
    int64_t copies = -1;
    EXPECT_EQ(ArrayCopyCount(r.nx, r.ny, r.nz, r.objects, &copies), r.ok)
        << r.nx << " x " << r.ny << " x " << r.nz << " x " << r.objects;
    if (r.ok) {
      EXPECT_EQ(copies, r.copies);
    }
  }
}

TEST(ArrayPattern, PolarStepsAndGridParameters) {
  // A full circle is divided by the count, since an element at 360 would fall on the first one:
  // 360 / 4 is 90 degrees. A smaller angle has elements at both ends and is divided by the count
  // less one: 90 / 3 is 30 degrees, and -90 / 2 is -45.
  struct Row {
    double angle;
    int32_t count, ok;
    double step;
  } rows[] = {
      {360, 4, 1, M_PI / 2}, {90, 4, 1, M_PI / 6}, {180, 2, 1, M_PI}, {-90, 3, 1, -M_PI / 4},
      {90, 1, 0, 0},         {360, 1, 0, 0},       {90, 0, 0, 0},
  };
  for (const Row &r : rows) {
    // The odd start value shows whether a refused call wrote to step, which must stay as it was.
    double step = 12345;
    EXPECT_EQ(ArrayPolarStep(r.angle, r.count, &step), r.ok) << r.angle << " " << r.count;
    if (r.ok) {
      EXPECT_NEAR(step, r.step, 1e-15);
    } else {
      EXPECT_EQ(step, 12345) << "no step for a single element";
    }
  }
  // The arguments are lower end, upper end, index and count. A count of 1 gives the lower end,
  // where dividing by count - 1 would divide by zero. With three places over 1 to 3, index 1 gives
  // 1 + 1 * 2 / 2 = 2 and index 2 gives the upper end.
  EXPECT_EQ(ArrayGridParameter(1, 3, 0, 1), 1);
  EXPECT_EQ(ArrayGridParameter(1, 3, 2, 3), 3);
  EXPECT_EQ(ArrayGridParameter(1, 3, 1, 3), 2);
}

TEST(ArrayPattern, FrameMapCarriesFrameCoordinates) {
  // Source at (1,2,3) with the world axes; target at (5,5,5) turned a
  // quarter about z: (x, y, z) offsets become (-y, x, z).
  const FullFrame source = {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const FullFrame target = {{5, 5, 5}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  ArrayFrameMap m;
  SetArrayFrameMap(&m, &source, &target);
  // In the last case the offset from the source origin is (0, 3, 1), which the quarter turn makes
  // (-3, 0, 1), and from (5, 5, 5) that reaches (2, 5, 6).
  const double cases[][2][3] = {{{1, 2, 3}, {5, 5, 5}}, {{2, 2, 3}, {5, 6, 5}}, {{1, 5, 4}, {2, 5, 6}}};
  for (const auto &c : cases) {
    double q[3];
    ArrayFramePointMap(c[0], q, &m);
    EXPECT_LE(Distance({q[0], q[1], q[2]}, c[1]), 1e-15);
  }
}

// ---- The commands ----

class ArrayCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The commands keep their last answers in these globals and offer them as the next defaults.
    // They outlive a test, so without this reset a prompt such as "<1>" would depend on which test
    // ran before.
    g_ArrayCountX = g_ArrayCountY = g_ArrayCountZ = 1;
    g_ArrayPolarCount = 1;
    g_ArrayPolarAngle = 360;
    g_ArrayCurveCount = 1;
    g_ArraySurfaceCountU = g_ArraySurfaceCountV = 2;
  }
  ObjectHeader *Selected(AG_OB *ob) {
    ObjectHeader *h = AddKernelObject(ob);
    // Selection goes through the object's class. A failed add is handed back as null for the
    // caller to check and is not selected.
    if (h) HeaderClass(h)->Select(h);
    return h;
  }
  ObjectHeader *SelectedPolyline(const Points &pts) {
    // The curve builder takes contiguous triples, which a vector of vectors is not, so the points
    // are flattened first. Every inner vector must hold exactly three numbers or the later points
    // shift.
    std::vector<double> flat;
    for (const std::vector<double> &p : pts) flat.insert(flat.end(), p.begin(), p.end());
    return Selected(PolylineCurveFromPoints((const double(*)[3])flat.data(), (int32_t)pts.size()));
  }
  // The runs' copies are unselected; the sources stay selected.
  static void ExpectCopiesUnselected(const CommandRun &r, ObjectHeader *source) {
    for (ObjectHeader *h : r.created) EXPECT_FALSE(IsObjectSelected(h));
    EXPECT_TRUE(r.deleted.empty());
    EXPECT_TRUE(IsObjectSelected(source));
  }
};

TEST_F(ArrayCommandTest, ArrayPlacesTheBoxGridAndOneUndoRemovesIt) {
  const Points line = {{0, 0, 0}, {1, 1, 0}};
  ObjectHeader *h = SelectedPolyline(line);
  CommandRun run = Run({"Array", "3", "2", "1", "10", "5"});
  EXPECT_TRUE(run.Printed("Number in x direction <1>: 3")) << run.Text();
  EXPECT_TRUE(run.Printed("Unit cell or x spacing: 10")) << run.Text();
  EXPECT_TRUE(run.Printed("y spacing")) << run.Text();
  ASSERT_EQ(run.created.size(), 5u) << run.Text();
  // The x index runs fastest within each y row, and cell (0, 0) is missing because the source
  // already stands there. The copies are checked in this order, so a change in creation order
  // fails here.
  const double at[5][2] = {{10, 0}, {20, 0}, {0, 5}, {10, 5}, {20, 5}};
  for (size_t i = 0; i < 5; i++) ExpectPoints(ControlPoints(run.Object(i)), Offset(line, at[i][0], at[i][1], 0), 1e-12);
  ExpectCopiesUnselected(run, h);
  Run({"Undo"});
  // One header left means that a single Undo took away all five copies and spared the source.
  EXPECT_EQ(ModelHeaders().size(), 1u);
  // A unit cell from (0,0) to (-4,3) spaces by -4 and 3; the counts are
  // the defaults now.
  run = Run({"Array", "2", "enter", "enter", "0,0", "-4,3"});
  // The 2 in the prompt is the y count typed in the first run, now offered as the default and
  // taken with Enter.
  EXPECT_TRUE(run.Printed("Number in y direction <2>: ")) << run.Text();
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  const double cell[3][2] = {{-4, 0}, {0, 3}, {-4, 3}};
  for (size_t i = 0; i < 3; i++) ExpectPoints(ControlPoints(run.Object(i)), Offset(line, cell[i][0], cell[i][1], 0), 1e-12);
  Run({"Undo"});
  // A z direction alone asks for its spacing only.
  run = Run({"Array", "1", "1", "3", "2"});
  EXPECT_TRUE(run.Printed("z spacing")) << run.Text();
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  // Object(1) is the second of the two copies, so it sits two spacings up: 2 * 2 = 4.
  ExpectPoints(ControlPoints(run.Object(1)), Offset(line, 0, 0, 4), 1e-12);
  Run({"Undo"});
  // All counts 1: no change.
  run = Run({"Array", "1", "1", "1"});
  EXPECT_TRUE(run.created.empty());
}

TEST_F(ArrayCommandTest, ArrayRefusesAPatternPastTheIntRangeButKeepsTheCounts) {
  SelectedPolyline({{0, 0, 0}, {1, 0, 0}});
  // 65536 squared is 2 to the 32nd, past the int range. The last two 1s would answer the spacing
  // prompts if the command got that far.
  const CommandRun run = Run({"Array", "65536", "65536", "1", "1", "1"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_FALSE(run.Printed("Unit cell")) << run.Text();
  // The counts are stored even though the pattern is refused, so they are the next defaults.
  EXPECT_EQ(g_ArrayCountX, 65536);
  EXPECT_EQ(g_ArrayCountY, 65536);
  EXPECT_EQ(ModelHeaders().size(), 1u);
}

TEST_F(ArrayCommandTest, ArraySkipsObjectsShowingTheirPoints) {
  ObjectHeader *shown = SelectedPolyline({{0, 0, 0}, {1, 0, 0}});
  SelectedPolyline({{0, 2, 0}, {1, 2, 0}});
  // The first line must really be showing its points, or the single copy below would prove
  // nothing. That copy is the second line, at y = 2, moved by 3.
  ASSERT_TRUE(ObjectPointsOn(shown));
  const CommandRun run = Run({"Array", "2", "1", "1", "3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ExpectPoints(ControlPoints(run.Object(0)), {{3, 2, 0}, {4, 2, 0}}, 1e-12);
}

TEST_F(ArrayCommandTest, ArrayPolarFillsTheAngle) {
  const Points line = {{1, 0, 0}, {2, 0, 0}};
  ObjectHeader *h = SelectedPolyline(line);
  const double c[3] = {0, 0, 0};
  struct Row {
    const char *count, *angle;
    // These are the turns of the copies from the source. Four elements over 90 degrees step by 30
    // and end on 90, while four over 360 step by 90 and stop at 270. A count of 1 leaves just the
    // source.
    std::vector<double> degrees;
  } rows[] = {{"4", "360", {90, 180, 270}}, {"4", "90", {30, 60, 90}}, {"2", "-45", {-45}}, {"1", "90", {}}};
  for (const Row &row : rows) {
    const CommandRun run = Run({"ArrayPolar", "0,0", row.count, row.angle});
    ASSERT_EQ(run.created.size(), row.degrees.size()) << run.Text();
    for (size_t i = 0; i < row.degrees.size(); i++)
      ExpectPoints(ControlPoints(run.Object(i)), Turned(line, c, row.degrees[i] * M_PI / 180), 1e-12);
    ExpectCopiesUnselected(run, h);
    // The row with a count of 1 adds nothing, so it has no step of its own to undo.
    if (!run.created.empty()) Run({"Undo"});
  }
  // A negative count becomes 1 and ends the command.
  const CommandRun run = Run({"ArrayPolar", "0,0", "-3"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_FALSE(run.Printed("Angle to fill")) << run.Text();
  EXPECT_EQ(g_ArrayPolarCount, 1);
  // The 90 was left by the last row, after the row before it had left -45. A typed count of 1
  // therefore still takes an angle, while -3 ends before the angle prompt.
  EXPECT_EQ(g_ArrayPolarAngle, 90);
}

TEST_F(ArrayCommandTest, ArrayCurveAlongAnOpenPathFromThePickedEnd) {
  const double P0[3] = {0, 0, 0}, P1[3] = {8, 0, 0};
  // The path is added without being selected, so it is picked by the click and is not arrayed
  // itself.
  AddKernelObject(ag_line_crv(P0, P1, 3));
  const Points object = {{0, 1, 0}, {0, 2, 1}};
  ObjectHeader *h = SelectedPolyline(object);
  const double nearStart[3] = {1, 0, 0}, nearEnd[3] = {7, 0, 0};
  CommandRun run = Run({"ArrayCurve", ClickAt("Top", nearStart), "5"});
  EXPECT_TRUE(run.Printed("Choose path curve")) << run.Text();
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  // Five elements on a path of length 8 are 8 / 4 = 2 apart. The source counts as the first, which
  // leaves four copies.
  for (size_t i = 0; i < 4; i++) ExpectPoints(ControlPoints(run.Object(i)), Offset(object, 2.0 * (i + 1), 0, 0), 1e-9);
  ExpectCopiesUnselected(run, h);
  Run({"Undo"});
  // Picked near its end the path runs backwards from there.
  run = Run({"ArrayCurve", ClickAt("Top", nearEnd), "3"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  // Three elements are 8 / 2 = 4 apart, and the reversed path starts at x = 8, so the offsets from
  // there are -4 and -8.
  ExpectPoints(ControlPoints(run.Object(0)), Offset(object, -4, 0, 0), 1e-9);
  ExpectPoints(ControlPoints(run.Object(1)), Offset(object, -8, 0, 0), 1e-9);
  Run({"Undo"});
  // One element ends with 0 and is the next default; so is a typed 0.
  run = Run({"ArrayCurve", ClickAt("Top", nearStart), "0"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(g_ArrayCurveCount, 1);
  run = Run({"ArrayCurve", ClickAt("Top", nearStart), "enter"});
  EXPECT_TRUE(run.Printed("Number of elements <1>: ")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(ArrayCommandTest, ArrayCurveOnACircleStartsFromEachObjectsNearestPoint) {
  ShapeInput s;
  // Fields not set below must be zero, among them the frame's origin, which puts the circle's
  // centre at (0, 0, 0).
  memset(&s, 0, sizeof s);
  s.frame.xaxis[0] = 1;
  s.frame.yaxis[1] = 1;
  s.a = 5;
  AddKernelObject(CircleFromInput(&s));
  // Two objects off the circle at 30 and 200 degrees.
  const double c[3] = {0, 0, 0};
  const Points a = Turned({{6, 0, 0}, {7, 0, 1}}, c, M_PI / 6);
  const Points b = Turned({{5.5, 0, 0}, {6.5, 0, 0}}, c, 200 * M_PI / 180);
  SelectedPolyline(a);
  SelectedPolyline(b);
  const double onCircle[3] = {0, -5, 0};
  const CommandRun run = Run({"ArrayCurve", ClickAt("Top", onCircle), "4"});
  ASSERT_EQ(run.created.size(), 6u) << run.Text();
  // Each object's copies turn by quarters about the circle's axis, to the
  // arc-length tolerance of the elements' places.
  int matched = 0;
  for (size_t i = 0; i < run.created.size(); i++) {
    const Points got = ControlPoints(run.Object(i));
    // The order of the copies is not assumed: each one is tried against both sources at all three
    // quarter turns.
    for (const Points *src : {&a, &b})
      for (int k = 1; k <= 3; k++) {
        const Points want = Turned(*src, c, k * M_PI / 2);
        // Starting from the size comparison keeps want[j] within range, because a mismatch ends
        // the loop below before its first step.
        bool same = got.size() == want.size();
        // The allowed distance is a thousandth of the circumference, 0.001 * 10 * pi, or about
        // 0.031.
        for (size_t j = 0; same && j < got.size(); j++) same = Distance(got[j], want[j].data()) < 0.001 * 10 * M_PI;
        matched += same;
      }
  }
  EXPECT_EQ(matched, 6);
}

TEST_F(ArrayCommandTest, ArraySurfaceStandsCopiesOnTheNormalsOfTheGrid) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  s.frame.xaxis[0] = 1;
  s.frame.yaxis[1] = 1;
  s.a = 2;
  ObjectHeader *sphere = AddKernelObject(PolarSphereFromInput(&s));
  ASSERT_NE(sphere, nullptr);
  // The sphere is a shell of one face.
  AG_OB *ob = GetHeaderAgObject(sphere);
  // The surface belongs to a face, so a shell is first opened to its first face. The type check
  // below must pass before the cast to AG_FACE.
  AG_OB *face = ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->f : ob;
  ASSERT_EQ(ag_type(face), AG_ID_FACE);
  AG_SURFACE *srf = ((AG_FACE *)face)->srf;
  double dom[4];
  ASSERT_GE(ag_domain(srf, dom), 0);
  // A unit stick standing on the base point along the direction.
  ObjectHeader *stick = SelectedPolyline({{10, 0, 0}, {10, 0, 1}});
  const double onSphere[3] = {0, 2, 0};
  struct Row {
    const char *nu, *nv;
    int u, v;
  } rows[] = {{"3", "3", 3, 3}, {"1", "1", 1, 1}, {"1", "3", 1, 3}};
  for (const Row &row : rows) {
    const CommandRun run = Run({"ArraySurface", "10,0,0", "10,0,1", ClickAt("Top", onSphere), row.nu, row.nv});
    // Unlike the other arrays nothing is subtracted here: the source stands off the sphere at x =
    // 10, so each grid place gets a copy.
    ASSERT_EQ(run.created.size(), (size_t)(row.u * row.v)) << run.Text();
    size_t n = 0;
    // The v rows are the outer loop and u runs fastest, which is the order in which the copies are
    // created.
    for (int i = 0; i < row.v; i++)
      for (int j = 0; j < row.u; j++) {
        // A single column sits at the start of the domain, which also avoids dividing by zero.
        // Three columns fall on the start, the middle and the end.
        const double u = row.u == 1 ? dom[0] : dom[0] + j * (dom[2] - dom[0]) / (row.u - 1);
        const double v = row.v == 1 ? dom[1] : dom[1] + i * (dom[3] - dom[1]) / (row.v - 1);
        double P[3], N[3];
        ASSERT_GE(ag_eval2_pt_nrm(u, v, srf, 0, P, N), 0);
        // The normal is scaled to unit length here, so the check does not depend on the length the
        // kernel returns.
        const double len = sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
        const Points want = {{P[0], P[1], P[2]}, {P[0] + N[0] / len, P[1] + N[1] / len, P[2] + N[2] / len}};
        ExpectPoints(ControlPoints(run.Object(n++)), want, 1e-9);
        // On the sphere, along its radius.
        EXPECT_NEAR(sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]), 2, 1e-9);
      }
    ExpectCopiesUnselected(run, stick);
    Run({"Undo"});
  }
}

TEST_F(ArrayCommandTest, ArrayCurveOnAClosedPathStepsFromTheObjectsNearestPoint) {
  // A closed 8 x 4 rectangle (perimeter 24, seam at the origin) and a
  // stick across its bottom edge at x = 3: the copies' middles sit 6, 12
  // and 18 further along the path from (3, 0), not from the seam.
  const double corners[5][3] = {{0, 0, 0}, {8, 0, 0}, {8, 4, 0}, {0, 4, 0}, {0, 0, 0}};
  AddKernelObject(PolylineCurveFromPoints(corners, 5));
  SelectedPolyline({{3, -0.5, 0}, {3, 0.5, 0}});
  const double onPath[3] = {8, 2, 0};
  const CommandRun run = Run({"ArrayCurve", ClickAt("Top", onPath), "4"});
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  // From (3, 0), 5 units reach the corner (8, 0) and 1 more goes up to (8, 1). The next 6 are 3 up
  // and 3 left to (5, 4), and the last 6 are 5 left and 1 down to (0, 3).
  const double want[3][3] = {{8, 1, 0}, {5, 4, 0}, {0, 3, 0}};
  for (size_t i = 0; i < 3; i++) {
    const Points p = ControlPoints(run.Object(i));
    ASSERT_EQ(p.size(), 2u);
    // The stick may turn with the path, so its middle is checked for place and its length for
    // staying 1.
    const std::vector<double> mid = {(p[0][0] + p[1][0]) / 2, (p[0][1] + p[1][1]) / 2, (p[0][2] + p[1][2]) / 2};
    EXPECT_LE(Distance(mid, want[i]), 1e-6) << i << ": (" << mid[0] << ", " << mid[1] << ")";
    EXPECT_NEAR(Distance(p[0], p[1].data()), 1, 1e-9);
  }
}

TEST_F(ArrayCommandTest, PolarAndCurvePatternsPastTheIntRangeAreRefusedBeforeAnyCopy) {
  SelectedPolyline({{1, 0, 0}, {2, 0, 0}});
  SelectedPolyline({{1, 1, 0}, {2, 1, 0}});
  // It takes both selected lines to pass the limit: one alone would need 2147483646 copies, which
  // fits, but two need twice that.
  CommandRun run = Run({"ArrayPolar", "0,0", "2147483647", "90"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(g_ArrayPolarCount, INT32_MAX);
  const double a[3] = {0, -3, 0}, b[3] = {8, -3, 0}, near[3] = {1, -3, 0};
  AddKernelObject(ag_line_crv(a, b, 3));
  run = Run({"ArrayCurve", ClickAt("Top", near), "2147483647"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(g_ArrayCurveCount, INT32_MAX);
  // The two lines and the path are all that is left, so neither refused run added anything.
  EXPECT_EQ(ModelHeaders().size(), 3u);
}
