// The peripheral commands typed and clicked into zt_main: annotation dots
// and arrows read back from their point objects, the measurements' console
// texts, and ClosePoint's pruned search against the brute-force minimum
// over all faces and against OCCT's distance of a vertex to the faces.
#include <math.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ag/ag_box.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_ops.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "commands/annotations.h"
#include "commands/close_point.h"
#include "commands/picture_frame.h"
#include "commands/test_commands.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/bitmap_files.h"
#include "display/dib.h"
#include "display/dib_device.h"
#include "display/objects.h"
#include "display/palette.h"
#include "display/redraw.h"
#include "display/trace.h"
#include "display/view.h"
#include "document/layer.h"
#include "kobject_fixtures.h"
#include "render/object_attributes.h"
#include "render/trace_bitmap.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "zt_test_paths.h"

#if ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#endif

using namespace command_fixture;

namespace {

// The six coordinates go over as one flat array, start point first, so the curve runs from (x0,
// y0, z0) to (x1, y1, z1). Cases that depend on the direction, such as the arrowheads, rely on
// that order.
AG_OB *Seg(double x0, double y0, double z0, double x1, double y1, double z1) {
  const double p[6] = {x0, y0, z0, x1, y1, z1};
  return AddLineCurve(p);
}

// The builder reports success as 0, and any other status gives null instead of a half-made curve.
// The circle lies in z = 0 with its normal along +z.
AG_OB *CircleCurve(double cx, double cy, double r) {
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  AG_SPLINE *bs = nullptr;
  return ag_con_circle(c, r, n, &bs) == 0 ? bs : nullptr;
}

// A square of side 2h about (cx, cy) in z = 0 with a round hole of
// radius r at its centre.
AG_FACE *HoledSquare(double cx, double cy, double h, double r) {
  // The first corner is repeated as the fifth point, because a face boundary has to be a closed
  // loop.
  const double pts[5][3] = {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0},
                            {cx - h, cy + h, 0}, {cx - h, cy - h, 0}};
  AG_OB *outer = PolylineCurveFromPoints(pts, 5);
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *inner = ag_crv_circle_crn(c, r, n, 3, &status);
  AG_FACE *f = ag_face_planar_2crv((AG_CURVE *)outer, inner, 1e-6, 1e-8, &status);
  // Both boundary curves are deleted once the face has been built from them, so the face is the
  // one object the caller receives and must pass on or delete.
  ag_ob_delete(&outer);
  ag_ob_delete_as(&inner);
  return f;
}

AG_OB *SphereShell(double cx, double cy, double cz, double r) {
  // Zeroing the whole input first means only the non-zero frame components need setting below: x
  // axis (1, 0, 0) and y axis (0, 1, 0), with the origin at the sphere's centre.
  ShapeInput s;
  memset(&s, 0, sizeof s);
  s.frame.origin[0] = cx, s.frame.origin[1] = cy, s.frame.origin[2] = cz;
  s.frame.xaxis[0] = s.frame.yaxis[1] = 1;
  s.a = r;
  return SphereFromInput(&s);
}

// An index past the end of the created list gives null, so a command that made too few objects
// shows up in the caller's check and not as a read outside the vector.
const PointObject *PointAt(const CommandRun &run, size_t i) {
  return i < run.created.size() ? PointOf(run.created[i]) : nullptr;
}

}  // namespace

class PeripheryTest : public CommandTest {
 protected:
  ObjectHeader *Add(AG_OB *ob) { return AddKernelObject(ob); }
  // The click is turned into input text when At is called, not when the command runs. Case tables
  // therefore fix their clicks while the table is built, before the first of their commands.
  std::string At(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
};

// ---- Annotations ----

TEST_F(PeripheryTest, AnnotateDotStoresTheTextWithItsZero) {
  // The typed text is 250 characters, while the stored text must be exactly ANNOTATE_DOT_MAX_TEXT
  // of them, so the last case checks the cut at the limit.
  const std::string longText(250, 'x');
  struct Case {
    const char *name;
    std::string typed;
    std::string stored;
  } cases[] = {
      {"hello", "Hello", "Hello"},
      {"empty", "enter", ""},
      {"longest", longText, std::string(ANNOTATE_DOT_MAX_TEXT, 'x')},
  };
  for (const Case &c : cases) {
    CommandRun run = Run({"AnnotateDot", c.typed, "1,2,0"});
    ASSERT_EQ(run.created.size(), 1u) << c.name << run.Text();
    const PointObject *p = PointAt(run, 0);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->point[0], 1) << c.name;
    EXPECT_EQ(p->point[1], 2) << c.name;
    ObjectUserData *u = FindUserData(run.created[0], "ZtAnnotateDot");
    ASSERT_NE(u, nullptr) << c.name;
    // The stored size counts the closing zero: "Hello" takes 6 bytes and the empty text takes 1.
    // The zero is also what lets the next check read the value as a C string.
    ASSERT_EQ(u->size, c.stored.size() + 1) << c.name;
    EXPECT_EQ(std::string((const char *)u->value), c.stored) << c.name;
  }
  // Escape at the point prompt, after the text was already given, must leave no object behind.
  EXPECT_TRUE(Run({"AnnotateDot", "Hi", "key Escape"}).created.empty());
}

TEST_F(PeripheryTest, AnnotateArrowAndArrowheadStoreTheirVectors) {
  struct Case {
    const char *name;
    std::vector<std::string> inputs;
    double at[3], vec[3];
  };
  // The arrowhead cases pick this segment, so it has to be in the model before they run. A click
  // at x = 1 is nearer the start and one at x = 9 nearer the end. In both cases the stored vector
  // points outward, away from the curve, with length 1e-5.
  Add(Seg(0, 0, 0, 10, 0, 0));
  const Case cases[] = {
      {"arrow", {"AnnotateArrow", "0,0,0", "3,4,0"}, {0, 0, 0}, {3, 4, 0}},
      {"zero arrow", {"AnnotateArrow", "1,1,1", "1,1,1"}, {1, 1, 1}, {0, 0, 0}},
      {"head at the start", {"AnnotateArrowhead", At(1, 0)}, {0, 0, 0}, {-1e-5, 0, 0}},
      {"head at the end", {"AnnotateArrowhead", At(9, 0)}, {10, 0, 0}, {1e-5, 0, 0}},
  };
  for (const Case &c : cases) {
    CommandRun run = Run(c.inputs);
    ASSERT_EQ(run.created.size(), 1u) << c.name << run.Text();
    const PointObject *p = PointAt(run, 0);
    ASSERT_NE(p, nullptr) << c.name;
    ObjectUserData *u = FindUserData(run.created[0], "ZtAnnotateArrow");
    ASSERT_NE(u, nullptr) << c.name;
    // The value is three doubles of 8 bytes each, and the size is checked before the bytes are
    // read as doubles.
    ASSERT_EQ(u->size, 24u) << c.name;
    const double *v = (const double *)u->value;
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(p->point[k], c.at[k], 1e-12) << c.name;
      // The bound suits the arrowheads, whose components are only 1e-5: it is 1e-12 of that size.
      // For the arrow (3, 4, 0) it is finer than the spacing of doubles near 3, so those
      // components must match exactly.
      EXPECT_NEAR(v[k], c.vec[k], 1e-17) << c.name;
    }
  }
}

TEST_F(PeripheryTest, DotsAndArrowsComeBackFromSaveAsAndOpen) {
  Run({"AnnotateDot", "Hello", "1,2,0"});
  Run({"AnnotateArrow", "0,0,0", "3,4,0"});
  const std::string file = folder_ + "/notes.3dm";
  CommandRun run = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << run.Text();
  // Emptying the model first proves that whatever is found afterwards was read from the file and
  // is not left over from the commands above.
  Run({"New"});
  ASSERT_TRUE(ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  int dots = 0, arrows = 0;
  // The reading order of the two objects is not assumed. Each header is recognised by the user
  // data it carries, and the counters after the loop make sure that neither is missing or doubled.
  for (ObjectHeader *h : ModelHeaders()) {
    if (ObjectUserData *u = FindUserData(h, "ZtAnnotateDot")) {
      dots++;
      ASSERT_EQ(u->size, 6u);
      EXPECT_STREQ((const char *)u->value, "Hello");
      EXPECT_EQ(PointOf(h)->point[1], 2);
    }
    if (ObjectUserData *u = FindUserData(h, "ZtAnnotateArrow")) {
      arrows++;
      ASSERT_EQ(u->size, 24u);
      EXPECT_EQ(((const double *)u->value)[1], 4);
    }
  }
  EXPECT_EQ(dots, 1);
  EXPECT_EQ(arrows, 1);
}

// ---- Measurements ----

TEST_F(PeripheryTest, MeasurementsPrintTheirNumbers) {
  // The circle about (5, 0) with radius 3 passes through (8, 0), and the line runs along x = -5,
  // so the two Radius clicks below each land on one of these curves.
  Add(CircleCurve(5, 0, 3));
  Add(Seg(-5, -5, 0, -5, 5, 0));
  // Angle takes two lines of two points each. "backwards" gives directions (2, 1, 0) and (-2, -1,
  // 0), hence 180 degrees. "zero line" has a first line without length and so no direction to
  // measure from.
  struct Case {
    const char *name;
    std::vector<std::string> inputs;
    const char *printed;  // null: nothing but the prompts
  } cases[] = {
      {"distance", {"Distance", "0,0,0", "3,4,0"}, "Distance = 5"},
      {"no distance", {"Distance", "1,2,3", "1,2,3"}, "Distance = 0"},
      {"right angle", {"Angle", "0,0,0", "1,0,0", "0,0,0", "0,1,0"}, "Angle is 90"},
      {"backwards", {"Angle", "0,0,0", "2,1,0", "2,1,0", "0,0,0"}, "Angle is 180"},
      {"zero line", {"Angle", "0,0,0", "0,0,0", "0,0,0", "0,1,0"}, nullptr},
      {"circle", {"Radius", At(8, 0)}, "Radius is 3 at pick point."},
      {"line", {"Radius", At(-5, 1)}, "Can't determine radius from line segment."},
  };
  for (const Case &c : cases) {
    CommandRun run = Run(c.inputs);
    EXPECT_TRUE(run.created.empty()) << c.name;
    if (c.printed) {
      EXPECT_TRUE(run.Printed(c.printed)) << c.name << "\n" << run.Text();
    } else {
      // A null entry is checked against the text of Angle alone, so a silent case for another
      // command would need its own condition here.
      EXPECT_FALSE(run.Printed("Angle is")) << c.name << "\n" << run.Text();
    }
  }
}

// ---- ClosePoint ----

namespace {

// The faces of one kernel object, as candidates.
void AppendFaces(AG_OB *ob, List *out) {
  // An object that is neither a face nor a shell adds nothing. The candidates borrow the face
  // pointers, so the list must not be used after the kernel object is deleted.
  std::vector<AG_FACE *> faces;
  if (ag_type(ob) == AG_ID_FACE) faces.push_back((AG_FACE *)ob);
  if (ag_type(ob) == AG_ID_SHELL)
    for (int i = 0; i < ag_ob_count(ob); i++) faces.push_back((AG_FACE *)ag_ob_get(ob, i));
  for (AG_FACE *f : faces) {
    ClosePointCandidate c;
    memset(&c, 0, sizeof c);
    c.face = f;
    ListAppend(out, &c);
  }
}

// Gives the distance from P to the face's bounding box. The box encloses the face, so no point of
// the face can be nearer than this, which makes it a lower bound for the exact distance.
double BoxDistance(AG_FACE *f, const double P[3]) {
  AG_MMBOX *b = ag_box((AG_OB *)f);
  double s = 0;
  for (int k = 0; k < 3; k++) {
    // Per axis this is the gap to the box, or 0 when P lies within its range. For a range 0 .. 2,
    // P = 5 gives max(-5, 0, 3) = 3 and P = 1 gives max(-1, 0, -1) = 0.
    const double d = fmax(fmax(b->min[k] - P[k], 0.0), P[k] - b->max[k]);
    s += d * d;
  }
  return sqrt(s);
}

// One scene of the random table: what it holds, in kernel objects and
// (with OCCT) the same shapes built by OCCT.
struct Scene {
  // The scene owns these objects and deletes them in its destructor. They are not added to the
  // model, and lists made by Candidates are valid only while the scene lives.
  std::vector<AG_OB *> objects;
#if ZT_HAVE_OCCT
  // Each shape method below adds the same geometry here as it adds to objects. A change to one
  // side must be made on the other too, or the two distances stop being comparable.
  TopoDS_Compound peer;
  BRep_Builder builder;
#endif
  Scene() {
#if ZT_HAVE_OCCT
    // A default TopoDS_Compound is a null shape, and the builder can add to it only after
    // MakeCompound has given it a body.
    builder.MakeCompound(peer);
#endif
  }
  ~Scene() {
    for (AG_OB *ob : objects) ag_ob_delete(&ob);
  }
  // A square of side 2h parallel to the xy plane. PlaneRect gets no height, so the surface is made
  // first and then moved up by z.
  void Plane(double x, double y, double z, double h) {
    AG_SURFACE *s = kobject_fixtures::PlaneRect(x - h, y - h, x + h, y + h);
    double d[3] = {0, 0, z};
    ag_translate((AG_OB *)s, d);
    objects.push_back((AG_OB *)ag_face_from_srf(s));
#if ZT_HAVE_OCCT
    // The bounds -h .. h are parameters of the plane, measured from its origin (x, y, z), so they
    // describe the same square as the corner coordinates used for the kernel surface.
    builder.Add(peer, BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(x, y, z), gp_Dir(0, 0, 1)), -h, h, -h, h).Face());
#endif
  }
  void Sphere(double x, double y, double z, double r) {
    objects.push_back(SphereShell(x, y, z, r));
#if ZT_HAVE_OCCT
    builder.Add(peer, BRepPrimAPI_MakeSphere(gp_Pnt(x, y, z), r).Shape());
#endif
  }
  void Holed(double x, double y, double h, double r) {
    objects.push_back((AG_OB *)HoledSquare(x, y, h, r));
#if ZT_HAVE_OCCT
    BRepBuilderAPI_MakeWire outer;
    const gp_Pnt c[4] = {gp_Pnt(x - h, y - h, 0), gp_Pnt(x + h, y - h, 0), gp_Pnt(x + h, y + h, 0),
                         gp_Pnt(x - h, y + h, 0)};
    // The index wraps around, so the fourth edge runs from corner 3 back to corner 0 and closes
    // the wire.
    for (int i = 0; i < 4; i++) outer.Add(BRepBuilderAPI_MakeEdge(c[i], c[(i + 1) % 4]).Edge());
    BRepBuilderAPI_MakeFace face(gp_Pln(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1)), outer.Wire());
    // The circle's axis points down, so its wire runs against the outer one. OCCT tells a hole
    // from an outer boundary by this opposite sense.
    gp_Circ circ(gp_Ax2(gp_Pnt(x, y, 0), gp_Dir(0, 0, -1)), r);
    face.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circ).Edge()).Wire());
    builder.Add(peer, face.Face());
#endif
  }
  void Box(double x, double y, double z) {
    // The fixture box has one corner at the origin and measures 2 by 3 by 4, which is why the OCCT
    // box gets its corner at (x, y, z) and those same three lengths.
    objects.push_back((AG_OB *)kobject_fixtures::BoxShell(0));
    const double d[3] = {x, y, z};
    ag_translate(objects.back(), d);
#if ZT_HAVE_OCCT
    builder.Add(peer, BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), 2, 3, 4).Shape());
#endif
  }
  // Each call builds a fresh list with zeroed candidates, so a search and a brute-force pass never
  // see each other's results. The caller receives the list together with its storage.
  List Candidates() const {
    List l;
    InitList(&l, (int32_t)sizeof(ClosePointCandidate), CLOSE_POINT_LIST_GROWTH);
    for (AG_OB *ob : objects) AppendFaces(ob, &l);
    return l;
  }
};

}  // namespace

TEST_F(PeripheryTest, ClosePointSearchGivesTheBruteForceAnswerOnRandomScenes) {
  // The fixed seed repeats the same scenes on every run of a build, so a failure reported with its
  // scene and point numbers can be reproduced.
  std::mt19937 rng(84);
  std::uniform_real_distribution<double> u(-20, 20), size(0.5, 3);
  int pruned = 0;
  for (int scene = 0; scene < 4; scene++) {
    Scene s;
    for (int i = 0; i < 6; i++) {
      // The kinds rotate with the scene number. Scene 0 holds plane, sphere, holed square, box,
      // plane, sphere, and scene 1 starts with the sphere. With six shapes every scene contains
      // each kind at least once.
      switch ((scene + i) % 4) {
        case 0: s.Plane(u(rng), u(rng), u(rng), size(rng)); break;
        case 1: s.Sphere(u(rng), u(rng), u(rng), size(rng)); break;
        case 2: s.Holed(u(rng), u(rng), 2 + size(rng), size(rng)); break;
        default: s.Box(u(rng), u(rng), u(rng)); break;
      }
    }
    for (int k = 0; k < 5; k++) {
      const double P[3] = {u(rng), u(rng), u(rng)};
      List l = s.Candidates();
      // The number of faces is noted before the search, which receives the list by pointer; the
      // pruning total below needs the count from before.
      const int32_t n = l.count;
      List evaluated;
      InitList(&evaluated, (int32_t)sizeof(AG_FACE *), 10);
      ClosePointCandidate best;
      ASSERT_TRUE(ClosePointSearch(&l, P, &best, &evaluated));
      // The brute force over every face.
      List all = s.Candidates();
      // Starting from infinity lets the first face set the minimum without a special case.
      double brute = HUGE_VAL;
      for (int32_t i = 0; i < all.count; i++) {
        ClosePointCandidate *c = (ClosePointCandidate *)ListItem(&all, i);
        ComputeFaceClosestPoint(c, P);
        brute = fmin(brute, c->exactDistance);
      }
      ListFree(&all);
      EXPECT_NEAR(best.exactDistance, brute, 1e-9) << scene << " " << k;
      // The reported point and the reported distance must belong together, which catches a result
      // mixed from two candidates.
      EXPECT_NEAR(PointDistance(P, best.closest), best.exactDistance, 1e-12);
      for (int32_t i = 0; i < evaluated.count; i++) {
        AG_FACE *f = *(AG_FACE **)ListItem(&evaluated, i);
        // Checks the pruning itself. A face whose box is farther away than the final answer cannot
        // hold the nearest point, so evaluating it would be wasted work. Visiting the faces by
        // growing box distance and stopping at the best exact distance satisfies this.
        EXPECT_LE(BoxDistance(f, P), best.exactDistance + 1e-9) << scene << " " << k;
      }
      // Adds the faces this search never evaluated. The total runs over all 20 searches, because a
      // single point may leave nothing to skip.
      pruned += n - evaluated.count;
      ListFree(&evaluated);
#if ZT_HAVE_OCCT
      // The second opinion comes from a different geometry library and from shapes built
      // separately, so an error shared by the search and the brute force, which both use
      // ComputeFaceClosestPoint, would still show.
      BRepExtrema_DistShapeShape dss(BRepBuilderAPI_MakeVertex(gp_Pnt(P[0], P[1], P[2])).Vertex(), s.peer);
      ASSERT_TRUE(dss.IsDone());
      EXPECT_NEAR(best.exactDistance, dss.Value(), 1e-7) << scene << " " << k;
#endif
    }
  }
  EXPECT_GT(pruned, 0) << "no face was ever pruned";
}

TEST_F(PeripheryTest, ClosePointOfTwoOverlappingBoxesTakesTheNearerFace) {
  // Two parallel planes through the same box region: P inside both boxes.
  Scene s;
  s.Plane(0, 0, 0, 5);
  s.Plane(0, 0, 1, 5);
  // P is 0.7 above the lower plane and 0.3 below the upper one, so the second object must win
  // although both will have the same box distance.
  const double P[3] = {1, 1, 0.7};
  List l = s.Candidates();
  // The boxes are flat: widen them so that P lies inside both.
  for (AG_OB *ob : s.objects) {
    const double lo[3] = {-5, -5, -1}, hi[3] = {5, 5, 2};
    // With P inside both boxes each box distance is 0. Neither face can then be ruled out early,
    // so both must be evaluated and the exact distances alone decide.
    ag_box_set(ob, lo, hi);
  }
  List evaluated;
  InitList(&evaluated, (int32_t)sizeof(AG_FACE *), 10);
  ClosePointCandidate best;
  ASSERT_TRUE(ClosePointSearch(&l, P, &best, &evaluated));
  EXPECT_EQ(evaluated.count, 2);
  EXPECT_EQ(best.face, (AG_FACE *)s.objects[1]);
  EXPECT_NEAR(best.exactDistance, 0.3, 1e-12);
  ListFree(&evaluated);
}

TEST_F(PeripheryTest, ClosePointCommandAddsThePointOnTheNearestVisibleFace) {
  Add((AG_OB *)HoledSquare(0, 0, 5, 2));
  // Above the hole the nearest point of the face lies on the rim.
  CommandRun run = Run({"ClosePoint", "0,0,3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const PointObject *p = PointAt(run, 0);
  ASSERT_NE(p, nullptr);
  // Every point of the rim is equally near to a point on the hole's axis, so only the distance
  // from the axis is checked and not the direction.
  EXPECT_NEAR(hypot(p->point[0], p->point[1]), 2, 1e-6);
  EXPECT_NEAR(p->point[2], 0, 1e-9);
  const double O[3] = {0, 0, 3};
  // The command's point is 3 above the plane and the rim is 2 to the side, so the distance is the
  // root of 9 + 4.
  EXPECT_NEAR(PointDistance(O, p->point), sqrt(13.0), 1e-6);
  // A point on the face is its own answer.
  run = Run({"ClosePoint", "4,-3,0"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_NEAR(PointAt(run, 0)->point[0], 4, 1e-9);
  EXPECT_NEAR(PointAt(run, 0)->point[1], -3, 1e-9);
  EXPECT_NEAR(PointAt(run, 0)->point[2], 0, 1e-9);
  EXPECT_TRUE(Run({"ClosePoint", "key Escape"}).created.empty());
}

TEST_F(PeripheryTest, ClosePointCountsAShellsFacesAndSkipsHiddenAndFrozenLayers) {
  ObjectHeader *box = Add((AG_OB *)kobject_fixtures::BoxShell(0));
  // The box spans x 0..2, y 0..3, z 0..4: from (1, 1.5, 9) the top face.
  CommandRun run = Run({"ClosePoint", "1,1.5,9"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_NEAR(PointAt(run, 0)->point[2], 4, 1e-9);
  // From (-5, 1, 1) the side x = 0.
  run = Run({"ClosePoint", "-5,1,1"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_NEAR(PointAt(run, 0)->point[0], 0, 1e-9);
  // Hidden and frozen layers are not searched; a far face on a shown layer
  // wins over them, and with nothing else nothing is added.
  LayerRecord hidden, frozen;
  // Each record fails exactly one condition: the first is thawed but not visible, the second
  // visible but not thawed. Either one alone must keep a layer out of the search.
  memset(&hidden, 0, sizeof hidden);
  strcpy(hidden.name, "hidden");
  hidden.thawed = 1;
  frozen = hidden;
  strcpy(frozen.name, "frozen");
  frozen.visible = 1;
  frozen.thawed = 0;
  // Taken before the two appends, this is the index the hidden layer will get; the frozen one
  // follows at hiddenLayer + 1.
  const int32_t hiddenLayer = LayerTable.count;
  ListAppend(&LayerTable, &hidden);
  ListAppend(&LayerTable, &frozen);
  box->layer = hiddenLayer;
  // This plane lies at z = 0 right under the query point, much nearer than the far square added
  // later. If frozen layers were searched, it would win.
  ObjectHeader *plane = Add((AG_OB *)ag_face_from_srf(kobject_fixtures::PlaneRect(-1, -1, 3, 4)));
  plane->layer = hiddenLayer + 1;
  EXPECT_TRUE(Run({"ClosePoint", "1,1.5,9"}).created.empty());
  Add((AG_OB *)ag_face_from_srf(kobject_fixtures::PlaneRect(50, 50, 51, 51)));
  run = Run({"ClosePoint", "1,1.5,9"});
  ASSERT_EQ(run.created.size(), 1u);
  // The far square starts at x = 50, so its nearest point to (1, 1.5, 9) is on that side.
  EXPECT_NEAR(PointAt(run, 0)->point[0], 50, 1e-9);
}

// ---- DupEdge, PrepCurves, OldCurveEdit ----

namespace {

// A cubic of varying speed from (-6, -4) to (6, -4) with a hump.
AG_OB *HumpCubic(double y) {
  // The x steps between the control points are 1, 6 and 5, so equal parameter steps do not cover
  // equal lengths. A refit that merely spaced its points by parameter would be noticed. The
  // argument y shifts the whole curve: with 2 it starts at (-6, 2).
  AG_SPLINE *bs = kobject_fixtures::CubicSpline(3, {-6, y, 0, -5, y + 6, 0, 1, y + 6, 0, 6, y, 0});
  return bs;
}

// The parameters of n points evenly spaced by arc length along c.
std::vector<double> ArcLengthParameters(const AF_NURB *c, int n) {
  const double t0 = NurbsDomainStart(c), t1 = NurbsDomainEnd(c);
  // Length of the curve from its start to t. It grows with t, which is what makes the bisection
  // below valid.
  auto len = [&](double t) {
    double l = 0;
    AF_LengthNurb(c, t0, t, 1e-13, nullptr, nullptr, nullptr, &l);
    return l;
  };
  const double L = len(t1);
  std::vector<double> ts;
  for (int i = 0; i < n; i++) {
    // The n points include both ends, so there are n - 1 gaps: with n = 10 the targets are 0, L/9,
    // 2L/9 and so on up to L. The division needs n to be at least 2.
    const double want = L * i / (n - 1);
    // The wanted length stays between the lengths at a and b. Each pass halves the interval, and
    // 80 passes shrink it to the resolution of a double, so the error left is that of the length
    // function.
    double a = t0, b = t1;
    for (int k = 0; k < 80; k++) {
      const double m = 0.5 * (a + b);
      (len(m) < want ? a : b) = m;
    }
    ts.push_back(0.5 * (a + b));
  }
  return ts;
}

// The knot values of the curve, each once.
std::vector<double> DistinctKnots(AG_OB *ob) {
  AF_NURB c;
  std::vector<double> v;
  if (!CurveNurbs(ob, &c)) return v;
  // The loop covers the knots of the domain only, leaving out those before its start and after its
  // end. For order 4 and 11 control points that is knot[2] to knot[10]. Repeated knots are dropped
  // because only a value greater than the last one is kept.
  for (int i = c.order - 2; i <= c.cv_count - 1; i++)
    if (v.empty() || c.knot[i] > v.back()) v.push_back(c.knot[i]);
  FreeNurbsCurve(&c);
  return v;
}

// Distance from p to the kernel curve.
double DistanceToCurve(AG_OB *curve, const double p[3]) {
  double t = 0, q[3];
  // Negative codes mean failure. Returning infinity then makes any upper-bound check on the
  // distance fail, so a projection that did not work cannot pass for a hit.
  if (ag_pt_crv_param(curve, p, 0, &t) < 0 || ag_eval1_0(t, curve, q) < 0) return HUGE_VAL;
  return PointDistance(p, q);
}

}  // namespace

TEST_F(PeripheryTest, DupEdgeCopiesTheEdgesCurve) {
  Run({"Plane", "-4,-4", "4,4"});
  CommandRun run = Run({"DupEdge", At(0, -4)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> cps = CurveControlPoints(run.Object(0));
  ASSERT_GE(cps.size(), 2u);
  // The bottom edge: both ends on y = -4, from x = -4 to 4.
  for (const std::vector<double> &p : cps) EXPECT_NEAR(p[1], -4, 1e-12);
  // Only the length between the ends is compared, without its sign, because the copy may run along
  // the edge in either direction.
  EXPECT_NEAR(fabs(cps.front()[0] - cps.back()[0]), 8, 1e-12);
}

TEST_F(PeripheryTest, PrepCurvesRefitsOpenCurvesByArcLength) {
  // Run on an empty model: ending the selection without a pick must create nothing.
  EXPECT_TRUE(Run({"PrepCurves", "enter"}).created.empty());
  AG_OB *a = GetHeaderAgObject(Add(HumpCubic(-4)));
  AG_OB *b = GetHeaderAgObject(Add(HumpCubic(2)));
  Add(CircleCurve(8, 8, 1));
  // The inputs are copied in NURBS form before the command runs, to serve as the reference for the
  // comparison. FreeNurbsCurve releases both at the end.
  AF_NURB inputs[2];
  ASSERT_TRUE(CurveNurbs(a, &inputs[0]));
  ASSERT_TRUE(CurveNurbs(b, &inputs[1]));
  // A closed curve among open ones is refused and the prompt repeats;
  // Enter takes the count offered (10), "Delete input objects?" No keeps
  // the inputs.
  CommandRun run = Run({"PrepCurves", At(-6, -4), At(9, 8), At(-6, 2), "enter", "enter", "answer no"});
  EXPECT_TRUE(run.Printed("Can only use all open or all closed curves.")) << run.Text();
  EXPECT_TRUE(run.Printed("Number of control points to use: <10>")) << run.Text();
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  EXPECT_TRUE(run.deleted.empty());
  for (size_t i = 0; i < 2; i++) {
    AG_OB *fit = run.Object(i);
    // A uniform cubic whose knots are the ten edit points 0 .. 9.
    const std::vector<double> knots = DistinctKnots(fit);
    ASSERT_EQ(knots.size(), 10u) << i;
    for (size_t k = 0; k < knots.size(); k++) EXPECT_NEAR(knots[k] - knots[0], (double)k, 1e-12);
    // Its edit points lie on the input it came from, evenly spaced by arc
    // length along it (within the library's length tolerance, 1e-3 of the
    // length).
    const double y = CurveSamples(fit, 1)[0][1];
    const AF_NURB &in = fabs(y + 4) < 1e-6 ? inputs[0] : inputs[1];
    AG_OB *source = fabs(y + 4) < 1e-6 ? a : b;
    const std::vector<double> even = ArcLengthParameters(&in, 10);
    double L = 0;
    AF_LengthNurb(&in, NurbsDomainStart(&in), NurbsDomainEnd(&in), 1e-13, nullptr, nullptr, nullptr, &L);
    for (size_t k = 0; k < knots.size(); k++) {
      double p[3], q[3];
      ASSERT_GE(ag_eval1_0(knots[k], fit, p), 0);
      // Two separate demands with very different bounds: here the point must lie on the input
      // curve to 1e-9, while its position along that curve, checked below, may be off by a
      // thousandth of the length.
      EXPECT_LT(DistanceToCurve(source, p), 1e-9) << i << " k " << k;
      ASSERT_TRUE(EvaluateNurbsPoint(&in, even[k], q));
      EXPECT_LT(PointDistance(p, q), 1e-3 * L) << i << " k " << k;
    }
  }
  // Three inputs, the circle included, and two refits.
  EXPECT_EQ(ModelHeaders().size(), 5u);
  // Yes replaces the inputs; a count of 2 cannot be fitted and replaces
  // nothing.
  Run({"Undo"});
  // Undo takes back both refits in one step and leaves the three curves added at the start.
  ASSERT_EQ(ModelHeaders().size(), 3u);
  // Here the first Enter ends the picking and 6 is typed in place of the count offered. The refit
  // then has six distinct knots, one for each point, as ten gave ten above.
  run = Run({"PrepCurves", At(-6, -4), "enter", "6", "answer yes"});
  EXPECT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 1u);
  EXPECT_EQ(DistinctKnots(run.Object(0)).size(), 6u);
  run = Run({"PrepCurves", At(-6, 2), "enter", "2", "answer yes"});
  EXPECT_TRUE(run.Printed("Unable to recompute a curve. Bailing out.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
  FreeNurbsCurve(&inputs[0]);
  FreeNurbsCurve(&inputs[1]);
}

TEST_F(PeripheryTest, PrepCurvesOnClosedCurvesAdjustsTheSeamsFirst) {
  Add(CircleCurve(-4, 0, 2));
  Add(CircleCurve(4, 0, 2));
  // A cancelled seam step changes nothing.
  CommandRun run = Run({"PrepCurves", At(-2, 0), At(6, 0), "enter", "key Escape"});
  EXPECT_TRUE(run.Printed("Pick a connection to adjust")) << run.Text();
  EXPECT_FALSE(run.Printed("Number of control points"));
  EXPECT_TRUE(run.created.empty());
  // Accepted as they are, both circles come back as closed refits of 8
  // points each on the circle.
  run = Run({"PrepCurves", At(-2, 0), At(6, 0), "enter", "enter", "8", "answer yes"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(ag_q_crv_open(run.Object(i)), 0);
    const std::vector<std::vector<double>> s = CurveSamples(run.Object(i), 16);
    // The circles cover x from -6 to -2 and from 2 to 6, so the sign of any sample's x tells which
    // centre applies.
    const double c[3] = {s[0][0] < 0 ? -4.0 : 4.0, 0, 0};
    // The bound is 1 percent of the radius: a spline through 8 points comes close to a circle but
    // is not one.
    for (const std::vector<double> &p : s) EXPECT_NEAR(Distance(p, c), 2, 0.02);
  }
}

TEST_F(PeripheryTest, OldCurveEditDragsAPointOfACopy) {
  AG_OB *line = GetHeaderAgObject(Add(Seg(-4, 0, 0, 4, 0, 0)));
  const std::vector<std::vector<double>> before = CurveControlPoints(line);
  // The inputs pick the line at (-2, 0), take hold of it at (0, 0) and drop that point at (0, 3,
  // 0).
  CommandRun run = Run({"OldCurveEdit", At(-2, 0), At(0, 0), "0,3,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("ag_eval1_1 rc 0 t ")) << run.Text();
  EXPECT_TRUE(run.Printed("Editing the curve at t = ")) << run.Text();
  const double dropped[3] = {0, 3, 0};
  EXPECT_LT(DistanceToCurve(run.Object(0), dropped), 1e-9);
  // Compared for exact equality, since the edit must work on a copy and leave the picked curve's
  // control points untouched.
  EXPECT_EQ(CurveControlPoints(line), before);
  EXPECT_TRUE(Run({"OldCurveEdit", At(-2, 0), At(0, 0), "key Escape"}).created.empty());
}

// ---- Test commands ----

namespace {

// Half the length of the cross product of two sides, which holds for a triangle at any tilt in
// space. Corners (0, 0), (4, 0) and (0, 2) give 4.
double TriangleArea(const double *a, const double *b, const double *c) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  double n[3];
  VecCross(u, v, n);
  return 0.5 * VecLength(n);
}

}  // namespace

TEST_F(PeripheryTest, TriangulatePolylineMeshesClosedPolylines) {
  // The areas follow from the corners: the rectangle is 4 by 2, and the L is a 6 by 2 bar plus a 2
  // by 4 upright, 12 + 8 = 20. A polygon of n corners splits into n - 2 triangles, giving 2 and 4.
  struct Case {
    const char *name;
    std::vector<std::vector<double>> corners;
    double area;
    int points, faces;
  } cases[] = {
      {"rectangle", {{-6, -6, 0}, {-2, -6, 0}, {-2, -4, 0}, {-6, -4, 0}}, 8, 4, 2},
      {"L", {{1, 1, 0}, {7, 1, 0}, {7, 3, 0}, {3, 3, 0}, {3, 7, 0}, {1, 7, 0}}, 20, 6, 4},
  };
  for (const Case &c : cases) {
    std::vector<std::vector<double>> closed = c.corners;
    // The curve needs the first corner again at its end to be closed, yet the mesh must hold each
    // corner once, so the expected point counts are 4 and 6, not 5 and 7.
    closed.push_back(c.corners[0]);
    std::vector<double> flat;
    for (const auto &p : closed) flat.insert(flat.end(), p.begin(), p.end());
    Add(PolylineCurveFromPoints((const double(*)[3])flat.data(), (int32_t)closed.size()));
    const double *p0 = c.corners[0].data(), *p1 = c.corners[1].data();
    // Clicks the middle of the first side, which is level in both cases: (-4, -6) for the
    // rectangle and (4, 1) for the L.
    CommandRun run = Run({"TriangulatePolyline", At(0.5 * (p0[0] + p1[0]), p0[1])});
    ASSERT_EQ(run.created.size(), 1u) << c.name << run.Text();
    MeshObject *m = MeshOf(run.created[0]);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->pointCount, c.points) << c.name;
    ASSERT_EQ(m->faceCount, c.faces) << c.name;
    // The total area and the centroid test work together. The sum exposes gaps and overlaps, while
    // the centroids expose a triangle laid across the notch of the L.
    double area = 0;
    for (int f = 0; f < m->faceCount; f++) {
      // Faces are stored as four indices each. A triangle repeats its third index in the fourth
      // place, which the next check requires.
      const int32_t *idx = m->faces + 4 * f;
      EXPECT_EQ(idx[3], idx[2]) << c.name;
      const double *a = m->points + 3 * idx[0], *b = m->points + 3 * idx[1], *d = m->points + 3 * idx[2];
      area += TriangleArea(a, b, d);
      // The centroid lies inside the polygon (even-odd rule).
      const double g[2] = {(a[0] + b[0] + d[0]) / 3, (a[1] + b[1] + d[1]) / 3};
      // Counts the sides crossed by a ray from the centroid towards +x. Each crossing flips the
      // flag, so an odd number means inside. The test for opposite sides in y also keeps level
      // sides out of the division.
      bool inside = false;
      for (size_t i = 0, j = c.corners.size() - 1; i < c.corners.size(); j = i++) {
        const std::vector<double> &pi = c.corners[i], &pj = c.corners[j];
        if ((pi[1] > g[1]) != (pj[1] > g[1]) &&
            g[0] < (pj[0] - pi[0]) * (g[1] - pi[1]) / (pj[1] - pi[1]) + pi[0])
          inside = !inside;
      }
      EXPECT_TRUE(inside) << c.name << " face " << f;
    }
    EXPECT_NEAR(area, c.area, 1e-12) << c.name;
  }
}

TEST_F(PeripheryTest, TriangulatePolylineRefusesOpenCurvedAndDegenerateOnes) {
  Add(Seg(-6, -6, 0, -2, -6, 0));
  Add(CircleCurve(4, -4, 2));
  // Out and back along one line: the polyline is closed and straight, so it passes both checks
  // that have messages, but it has only two distinct corners and encloses nothing.
  const double back[3][3] = {{-6, 4, 0}, {-2, 4, 0}, {-6, 4, 0}};
  Add(PolylineCurveFromPoints(back, 3));
  struct Case {
    const char *name;
    std::string pick;
    const char *message;
  } cases[] = {
      {"open", At(-4, -6), "Can only triangulate closed polylines."},
      {"circle", At(6, -4), "Can only triangulate a curve composed of straight line segments right now."},
      {"two corners", At(-4, 4), nullptr},
  };
  for (const Case &c : cases) {
    CommandRun run = Run({"TriangulatePolyline", c.pick});
    EXPECT_TRUE(run.created.empty()) << c.name << run.Text();
    if (c.message) {
      EXPECT_TRUE(run.Printed(c.message)) << c.name << run.Text();
    }
  }
}

TEST_F(PeripheryTest, TestCircleIsAClosedC2CurveWithQuarterTurnSymmetry) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  s.frame.origin[0] = 1, s.frame.origin[1] = 2, s.frame.origin[2] = 3;
  s.frame.xaxis[0] = s.frame.yaxis[1] = 1;
  s.a = 2;
  AF_NURB c;
  ASSERT_TRUE(TestCircleNurbs(&s, &c));
  // Eleven control points of order 4 go with 11 + 4 - 2 = 13 knots, which are simply 0 to 12. The
  // domain runs from knot 2 to knot 10.
  EXPECT_EQ(c.cv_count, 11);
  ASSERT_TRUE(c.is_rat);
  for (int i = 0; i < 13; i++) EXPECT_EQ(c.knot[i], i);
  EXPECT_EQ(NurbsDomainStart(&c), 2);
  EXPECT_EQ(NurbsDomainEnd(&c), 10);
  // Stored homogeneous: the second point (0.5, 0.5) of weight 0.5 placed
  // at centre + 2 (0.5, 0.5) is (2, 3, 3) times 0.5.
  EXPECT_NEAR(c.cv[4 + 0], 1.0, 1e-15);
  EXPECT_NEAR(c.cv[4 + 1], 1.5, 1e-15);
  EXPECT_NEAR(c.cv[4 + 3], 0.5, 1e-15);
  AG_SPLINE *bs = NurbsToAgCurve(&c);
  ASSERT_NE(bs, nullptr);
  double P0[3], D0[3], E0[3], P1[3], D1[3], E1[3];
  // Closing smoothly means that the point and the first and second derivatives agree at both ends
  // of the domain, so all three are compared at 2 and 10.
  ASSERT_GE(ag_eval1_2(2, bs, P0, D0, E0), 0);
  ASSERT_GE(ag_eval1_2(10, bs, P1, D1, E1), 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(P0[k], P1[k], 1e-12);
    EXPECT_NEAR(D0[k], D1[k], 1e-12);
    EXPECT_NEAR(E0[k], E1[k], 1e-12);
  }
  // The full turn takes 8 units of parameter, so a quarter turn takes 2. Stopping before 8 keeps t
  // + 2 inside the domain.
  for (double t = 2; t < 8; t += 0.37) {
    double p[3], q[3];
    ASSERT_GE(ag_eval1_0(t, bs, p), 0);
    ASSERT_GE(ag_eval1_0(t + 2, bs, q), 0);
    // A quarter turn about the centre: (x, y) -> (-y, x).
    EXPECT_NEAR(q[0] - 1, -(p[1] - 2), 1e-12) << t;
    EXPECT_NEAR(q[1] - 2, p[0] - 1, 1e-12) << t;
    EXPECT_NEAR(p[2], 3, 1e-12) << t;
  }
  // The delete function takes the address of an AG_OB pointer, so the spline is passed through a
  // variable of that type.
  AG_OB *ob = bs;
  ag_ob_delete(&ob);
  FreeNurbsCurve(&c);
  CommandRun run = Run({"TestCircle", "0,0,0", "3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 12)) EXPECT_NEAR(p[2], 0, 1e-12);
}

TEST_F(PeripheryTest, TestAddsTheFacesSurfaceAfterARoundTrip) {
  AG_SURFACE *srf = kobject_fixtures::Patch(2, 2, 1.5);
  ObjectHeader *h = Add((AG_OB *)ag_face_from_srf(srf));
  ASSERT_NE(h, nullptr);
  CommandRun run = Run({"Test", At(1.5, 1.5)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> a = SurfaceSamples(GetHeaderAgObject(h), 8);
  const std::vector<std::vector<double>> b = SurfaceSamples(run.Object(0), 8);
  ASSERT_EQ(a.size(), b.size());
  // Samples are compared index by index, so the added surface must match in parametrisation as
  // well as in shape.
  for (size_t i = 0; i < a.size(); i++)
    for (int k = 0; k < 3; k++) EXPECT_NEAR(a[i][k], b[i][k], 1e-12);
}

TEST_F(PeripheryTest, TestRefitReplacesTheCurveWithinItsTolerance) {
  ObjectHeader *h = Add(HumpCubic(-4));
  AG_OB *curve = GetHeaderAgObject(h);
  // Sampled before the command runs, because the refit replaces the curve and the original is gone
  // by the time of the comparison.
  const std::vector<std::vector<double>> before = CurveSamples(curve, 40);
  // The curve shows its control points: the refit shows them too.
  ASSERT_NE(g_AgPointEditor.setPointsMode, nullptr);
  InCommand([&] { g_AgPointEditor.setPointsMode(curve, 1); });
  ASSERT_EQ(AgTopRecord(h)->pointsMode, 1);
  CommandRun run = Run({"TestRefit", At(-6, -4)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 1u);
  EXPECT_EQ(AgTopRecord(run.created[0])->pointsMode, 1);
  for (const std::vector<double> &p : before) EXPECT_LT(DistanceToCurve(run.Object(0), p.data()), 0.05);
}

TEST_F(PeripheryTest, PcrvlenPrintsTheParameterCurvesWidth) {
  AG_FACE *face = ag_face_from_srf(kobject_fixtures::PlaneRect(-4, -4, 4, 4));
  AG_TEDGE *te = face->ob->te0;
  double d[2];
  ASSERT_GE(ag_domain((AG_OB *)ag_te_pedge(te), d), 0);
  char want[64];
  // The expected text is built from the face's own first trimmed edge with the %g format, so the
  // comparison is of printed digits and not of numbers.
  snprintf(want, sizeof want, "domain width = %g", d[1] - d[0]);
  Add((AG_OB *)face);
  CommandRun run = Run({"pcrvlen", At(0, -4)});
  EXPECT_TRUE(run.Printed(want)) << run.Text();
}

TEST_F(PeripheryTest, TestZClipSetsTheNearDistanceInsideAnotherCommand) {
  Viewport *vp = Named("Perspective");
  ASSERT_NE(vp, nullptr);
  // A click in Perspective picks a point on its plane; its depth before
  // the eye becomes the near distance.  Run inside Line, which goes on.
  CommandRun run = Run({"Line", "TestZClip", "click Perspective 200 200", "0,0,0", "1,1,1"});
  EXPECT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_GT(vp->nearDistance, 1.0);
  // A point behind the eye keeps the near plane before it.
  double behind[3];
  // Five units against the view direction from the camera. The depth of this point is negative, so
  // it could not serve as a near distance as it stands.
  PointAddScaled(vp->camera, vp->viewDir, -5, behind);
  char typed[128];
  // Seventeen significant digits are enough for a double to come back unchanged from its text, so
  // the typed point is exactly the computed one.
  snprintf(typed, sizeof typed, "%.17g,%.17g,%.17g", behind[0], behind[1], behind[2]);
  Run({"Perspective"});
  run = Run({"TestZClip", typed});
  // The view is taken from g_ActiveViewport after the commands, since Perspective was run in
  // between and the pointer from the start need not be the active view.
  Viewport *active = g_ActiveViewport;
  ASSERT_NE(active, nullptr);
  EXPECT_GE(active->nearDistance, TEST_ZCLIP_MIN_NEAR);
}

// ---- Trace pictures ----

namespace {

std::string DataFile(const char *name) { return std::string(ZT_TEST_DATA_DIR) + "/" + name; }

}  // namespace

class TraceTest : public PeripheryTest {
 protected:
  void SetUp() override {
    PeripheryTest::SetUp();
    top_ = Named("Top");
    ASSERT_NE(top_, nullptr);
  }
  // TraceBitmap of a data file with the corners typed in Top.
  CommandRun Trace(const char *file, const double c0[3], const double c1[3]) {
    // The trace commands work on the active viewport, so Top is made active again for each call,
    // whatever an earlier command left active.
    g_ActiveViewport = top_;
    return Run({"TraceBitmap", "answer " + DataFile(file), Typed(c0), Typed(c1)});
  }
  static std::string Typed(const double p[3]) {
    char t[96];
    snprintf(t, sizeof t, "%.17g,%.17g,%.17g", p[0], p[1], p[2]);
    return t;
  }
  // The frame-buffer pixel under a world point of Top.
  uint8_t PixelAt(const double p[3]) {
    double w[2];
    WorldToWindowPoint(p, w, top_);
    return top_->rows[top_->height - 1 - (int)lround(w[1])][(int)lround(w[0])];
  }
  // Pixels of the frame colour anywhere in Top.
  int FramePixels() {
    int n = 0;
    for (int y = 0; y < top_->height; y++)
      for (int x = 0; x < top_->width; x++) n += top_->rows[y][x] == TRACE_FRAME_COLOR;
    return n;
  }
  Viewport *top_ = nullptr;
};

TEST_F(TraceTest, TheRectangleKeepsTheImagesAspectAndIsNeverMirrored) {
  const double o[3] = {0, 0, 0}, c1[3] = {10, 3, 0}, c2[3] = {-10, 3, 0};
  CommandRun run = Trace("trace_blocks.bmp", o, c1);
  ASSERT_NE(top_->traceBitmap, nullptr) << run.Text();
  // The second corner fixes the width only. The image is 200 by 100 pixels, so a width of 10 gives
  // a height of 5, and the 3 that was typed is not used as the height.
  EXPECT_NEAR(top_->traceExtent[0], 10, 1e-9);
  EXPECT_NEAR(top_->traceExtent[1], 5, 1e-9);
  EXPECT_EQ(DIBWidth(top_->traceBitmap), 200);
  EXPECT_EQ(DIBHeight(top_->traceBitmap), 100);
  EXPECT_STREQ(top_->traceFileName, DataFile("trace_blocks.bmp").c_str());
  // The clipboard holds the image as loaded.
  DIBHeader *clip = PasteDIBFromClipboard();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(DIBWidth(clip), 200);
  EXPECT_EQ(DIBHeight(clip), 100);
  free(clip);
  run = Trace("trace_blocks.bmp", o, c2);
  // With the second corner to the left, the origin moves to x = -10 and the axes keep pointing
  // along +x and +y. Flipping the x axis instead would show the picture mirrored.
  EXPECT_NEAR(top_->traceFrame.origin[0], -10, 1e-9);
  EXPECT_NEAR(top_->traceFrame.origin[1], 0, 1e-9);
  EXPECT_NEAR(top_->traceExtent[0], 10, 1e-9);
  EXPECT_NEAR(top_->traceFrame.xaxis[0], 1, 1e-12);
  EXPECT_NEAR(top_->traceFrame.yaxis[1], 1, 1e-12);
  // A second corner on the first places nothing new.
  const int32_t before = (int32_t)top_->traceExtent[0];
  run = Trace("trace_blocks.bmp", o, o);
  EXPECT_EQ((int32_t)top_->traceExtent[0], before);
}

TEST_F(TraceTest, TheGreyPictureIsTheIntegerMeanOnTheGreyRamp) {
  // One file holds the expected greys of both images, one after the other. It is read straight
  // through, so the order of the names and of the loops over y and x has to match the order in the
  // file.
  FILE *f = fopen(DataFile("trace_noise_grey.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  for (const char *name : {"trace_noise24.bmp", "trace_noise8.bmp"}) {
    DIBHeader *image = LoadImageFileAsDIB(DataFile(name).c_str());
    ASSERT_NE(image, nullptr) << name;
    DIBHeader *pic = nullptr;
    uint8_t **rows = nullptr;
    ASSERT_EQ(MakeTracePicture(image, &pic, &rows), 1);
    for (int y = 0; y < DIBHeight(pic); y++)
      for (int x = 0; x < DIBWidth(pic); x++) {
        int want = -1;
        ASSERT_EQ(fscanf(f, "%d", &want), 1);
        // The grey ramp starts after the static colours of the palette, so grey g is stored as
        // NumStaticColors() + g.
        ASSERT_EQ(rows[y][x], NumStaticColors() + want) << name << " " << x << "," << y;
      }
    // The picture and its table of row pointers are separate allocations, and the source image
    // stays with the caller, so all three are freed.
    free(pic);
    free(rows);
    free(image);
  }
  fclose(f);
}

TEST_F(TraceTest, ThePictureShowsOnlyWhileItFacesTheViewer) {
  const double o[3] = {-6, -3, 0}, c1[3] = {6, 0, 0};
  Trace("trace_blocks.bmp", o, c1);
  ASSERT_NE(top_->traceBitmap, nullptr);
  EXPECT_EQ(top_->traceDrawn, 1);
  // Block (i, j) of the image: a 20-pixel square, 1.2 world units.
  auto blockGrey = [&](int i, int j) { return top_->traceRows[20 * j + 10][20 * i + 10]; };
  // Off the grid lines, which are drawn over the picture.
  const double inBlock[3] = {-6 + 1.2 * 2.3, -3 + 1.2 * 1.4, 0};
  EXPECT_EQ(PixelAt(inBlock), blockGrey(2, 1));
  EXPECT_EQ(FramePixels(), 0);
  // Tilted by 9 degrees the cosine falls below 0.99: only the frame.
  const double tilt = top_->tilt;
  top_->tilt += 9 * M_PI / 180;
  RedrawViewport(top_);
  EXPECT_EQ(top_->traceDrawn, 0);
  EXPECT_GT(FramePixels(), 100);
  top_->tilt = tilt;
  RedrawViewport(top_);
  EXPECT_EQ(top_->traceDrawn, 1);
  EXPECT_EQ(PixelAt(inBlock), blockGrey(2, 1));
  // Hidden, neither picture nor frame; shown, the picture again.
  g_ActiveViewport = top_;
  Run({"HideTrace"});
  EXPECT_EQ(top_->traceHidden, 1);
  EXPECT_NE(PixelAt(inBlock), blockGrey(2, 1));
  // Tilted while hidden: this is the position in which a shown trace would draw its frame, so
  // finding no frame pixels proves that hiding covers the frame too.
  top_->tilt += 9 * M_PI / 180;
  RedrawViewport(top_);
  EXPECT_EQ(FramePixels(), 0);
  // The tilt is put back without a redraw here, so the pixel check after ShowTrace also depends on
  // that command redrawing the view.
  top_->tilt = tilt;
  Run({"ShowTrace"});
  EXPECT_EQ(top_->traceHidden, 0);
  EXPECT_EQ(PixelAt(inBlock), blockGrey(2, 1));
}

TEST_F(TraceTest, APartlyHiddenPictureMapsLikeTheWhole) {
  const double o[3] = {-6, -3, 0}, c1[3] = {6, 0, 0};
  Trace("trace_blocks.bmp", o, c1);
  // The grey under the centre of every block, seen whole.
  std::vector<int> whole;
  // Takes one sample for each of the 10 by 5 blocks. A point outside the window is recorded as -1,
  // because PixelAt would otherwise read beyond the frame buffer.
  auto sample = [&]() {
    std::vector<int> v;
    for (int j = 0; j < 5; j++)
      for (int i = 0; i < 10; i++) {
        const double p[3] = {-6 + 1.2 * (i + 0.4), -3 + 1.2 * (j + 0.4), 0};
        double w[2];
        WorldToWindowPoint(p, w, top_);
        const bool on = w[0] >= 0 && w[0] < top_->width && w[1] >= 0 && w[1] < top_->height;
        v.push_back(on ? PixelAt(p) : -1);
      }
    return v;
  };
  whole = sample();
  // Panned so that the picture's left part leaves the window.
  const double target = top_->target[0];
  top_->target[0] -= 12;
  RedrawViewport(top_);
  EXPECT_EQ(top_->traceDrawn, 1);
  const std::vector<int> part = sample();
  int compared = 0;
  for (size_t k = 0; k < whole.size(); k++) {
    if (part[k] < 0) continue;
    EXPECT_EQ(part[k], whole[k]) << k;
    compared++;
  }
  // The limits prove that the view really was cut: some of the 50 blocks must be visible for the
  // comparison to mean anything, and not all of them may be.
  EXPECT_GT(compared, 5);
  EXPECT_LT(compared, 50);
  top_->target[0] = target;
}

TEST_F(TraceTest, MoveScaleAndAdjustChangeTheRectangle) {
  const double o[3] = {1, 1, 0}, c1[3] = {5, 2, 0};
  Trace("trace_blocks.bmp", o, c1);
  g_ActiveViewport = top_;
  // corner3 is origin + X + Y = (5, 3); moved onto (0, 0).
  g_ModelChanged = 0;
  CommandRun run = Run({"MoveTrace", "corner3", "0,0,0"});
  EXPECT_TRUE(run.Printed("Pick Base Point:")) << run.Text();
  // The move is (0, 0) - (5, 3) = (-5, -3), which takes the origin from (1, 1) to (-4, -2).
  EXPECT_NEAR(top_->traceFrame.origin[0], -4, 1e-9);
  EXPECT_NEAR(top_->traceFrame.origin[1], -2, 1e-9);
  EXPECT_EQ(g_ModelChanged, 1);
  // Doubled about the origin.
  run = Run({"ScaleTrace", "0,0,0", "1,0,0", "2,0,0"});
  EXPECT_NEAR(top_->traceFrame.origin[0], -8, 1e-9);
  EXPECT_NEAR(top_->traceFrame.origin[1], -4, 1e-9);
  EXPECT_NEAR(top_->traceExtent[0], 8, 1e-9);
  EXPECT_NEAR(top_->traceExtent[1], 4, 1e-9);
  // The first reference point coincides with the base point. Its length is 0, no factor can be
  // formed, and the rectangle must stay as it was.
  run = Run({"ScaleTrace", "0,0,0", "0,0,0", "2,0,0"});
  EXPECT_TRUE(run.Printed("Invalid Scale Factor")) << run.Text();
  EXPECT_NEAR(top_->traceExtent[0], 8, 1e-9);
  // The picked origin (-8, -4) goes to the world origin and references 10
  // apart become one unit apart.
  run = Run({"AdjustTrace", "-8,-4,0", "0,0,0", "10,0,0"});
  EXPECT_TRUE(run.Printed("Pick the origin of the bitmap")) << run.Text();
  EXPECT_NEAR(top_->traceFrame.origin[0], 0, 1e-9);
  EXPECT_NEAR(top_->traceFrame.origin[1], 0, 1e-9);
  // The references were 10 apart and become 1 apart, a factor of 0.1, so the extent 8 by 4 shrinks
  // to 0.8 by 0.4.
  EXPECT_NEAR(top_->traceExtent[0], 0.8, 1e-9);
  EXPECT_NEAR(top_->traceExtent[1], 0.4, 1e-9);
  run = Run({"AdjustTrace", "1,1,0", "2,2,0", "2,2,0"});
  EXPECT_TRUE(run.Printed("invalid - the 2 scaling points must not be identical")) << run.Text();
  EXPECT_NEAR(top_->traceFrame.origin[0], 0, 1e-9);
  // Hide and Show leave the model unchanged; EndTrace empties the name.
  g_ModelChanged = 0;
  Run({"HideTrace"});
  Run({"ShowTrace"});
  EXPECT_EQ(g_ModelChanged, 0);
  Run({"EndTrace"});
  EXPECT_EQ(top_->traceBitmap, nullptr);
  EXPECT_EQ(top_->traceFileName[0], 0);
  EXPECT_EQ(g_ModelChanged, 1);
  // With the picture gone there is nothing to hide or show, and both commands report that by
  // returning 0.
  EXPECT_EQ(HideTraceCommand(), 0);
  EXPECT_EQ(ShowTraceCommand(), 0);
}

TEST_F(TraceTest, EachRectangleCheckPrintsItsMessageAndDrawsNothing) {
  const double o[3] = {-6, -3, 0}, c1[3] = {6, 0, 0};
  Trace("trace_blocks.bmp", o, c1);
  const int32_t W = top_->width, H = top_->height;
  // Each row breaks one rule, with the values in the order left, top, right, bottom. Limits are
  // inclusive: the image is 200 by 100, so a bottom of 100 is one too many, and so are W and H in
  // the view.
  struct Case {
    double src[4];
    int32_t dst[4];
    const char *message;
  } cases[] = {
      {{-1, 0, 10, 10}, {0, 0, 10, 10}, "New Error"},
      {{0, 0, 199, 100}, {0, 0, 10, 10}, "New Error"},
      {{20, 0, 10, 10}, {0, 0, 10, 10}, "New Error"},
      {{0, 0, 10, 10}, {-1, 0, 10, 10}, "target.left out of bounds"},
      {{0, 0, 10, 10}, {0, 0, W, 10}, "out of bounds   viewptr->width = "},
      {{0, 0, 10, 10}, {0, -1, 10, 10}, "target.top out of bounds"},
      {{0, 0, 10, 10}, {0, 0, 10, H}, "target.bottom out of bounds"},
      {{0, 0, 10, 10}, {20, 0, 10, 10}, "target.left > target.right"},
      {{0, 0, 10, 10}, {0, 20, 10, 10}, "target.top > target.bottom"},
  };
  for (const Case &c : cases) {
    const size_t before = Lines().size();
    top_->traceDrawn = 0;
    // A copy of the whole frame buffer, so that a single pixel drawn by a refused call would be
    // found.
    std::vector<uint8_t> frame(top_->bits, top_->bits + top_->imageSize);
    EXPECT_EQ(TraceBlitRects(top_, c.src, c.dst, nullptr), 1);
    EXPECT_EQ(top_->traceDrawn, 0) << c.message;
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), top_->bits)) << c.message;
    bool shown = false;
    const std::vector<std::string> lines = Lines();
    // The search begins with the last line that was already there, in case the message was added
    // to it. The test for 0 keeps the unsigned index from wrapping round.
    for (size_t i = before ? before - 1 : 0; i < lines.size(); i++)
      shown = shown || lines[i].find(c.message) != std::string::npos;
    EXPECT_TRUE(shown) << c.message;
  }
  char right[96];
  snprintf(right, sizeof right, "target.right %d out of bounds   viewptr->width = %d", W, W);
  EXPECT_TRUE(Shows(right));
}

TEST_F(TraceTest, SaveAsAndOpenKeepTheRectangleNameAndHiddenFlag) {
  const double o[3] = {1, 1, 0}, c1[3] = {5, 2, 0};
  Trace("trace_blocks.bmp", o, c1);
  g_ActiveViewport = top_;
  Run({"HideTrace"});
  // Copied before EndTrace, which clears the trace these values are later compared with.
  const PlaneFrame frame = top_->traceFrame;
  const double extent[2] = {top_->traceExtent[0], top_->traceExtent[1]};
  const std::string file = folder_ + "/traced.3dm";
  Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0);
  Run({"EndTrace"});
  g_ModelChanged = 0;
  Run({"Open", "answer " + file});
  // The viewport is looked up again by name after opening, and the old pointer is not relied on.
  Viewport *vp = Named("Top");
  ASSERT_NE(vp, nullptr);
  ASSERT_NE(vp->traceBitmap, nullptr) << vp->traceFileName << " hidden " << vp->traceHidden;
  // A bytewise comparison: the file must bring back every number of the frame without rounding.
  EXPECT_EQ(memcmp(&vp->traceFrame, &frame, sizeof frame), 0);
  EXPECT_EQ(vp->traceExtent[0], extent[0]);
  EXPECT_EQ(vp->traceExtent[1], extent[1]);
  EXPECT_STREQ(vp->traceFileName, DataFile("trace_blocks.bmp").c_str());
  EXPECT_EQ(vp->traceHidden, 1);
  EXPECT_EQ(DIBWidth(vp->traceBitmap), 200);
  // A missing picture, or a folder of that name, leaves no picture.
  int k = 0;
  for (const std::string &name : {folder_ + "/gone.bmp", folder_}) {
    FreeTracePicture(vp);
    snprintf(vp->traceFileName, sizeof vp->traceFileName, "%s", name.c_str());
    // A small blank bitmap stands in for the picture, so that the view has a trace to save
    // although its file name leads to no image.
    vp->traceBitmap = CreateDIB(4, 4, 8);
    vp->traceRows = DIBRowPointers(vp->traceBitmap);
    const std::string again = folder_ + "/missing" + std::to_string(k++) + ".3dm";
    Run({"SaveAs", "answer " + again});
    FreeTracePicture(vp);
    g_ModelChanged = 0;
    Run({"Open", "answer " + again});
    vp = Named("Top");
    EXPECT_EQ(vp->traceBitmap, nullptr) << name;
    EXPECT_STREQ(vp->traceFileName, name.c_str());
  }
}

// ---- Render attributes and picture frames ----

namespace {

struct AttributesDialog {
  HWND dlg;
  AttributesDialog() {
    // Created without a modal loop, so control returns here at once and the fields can be read and
    // filled from the code that made the dialog.
    dlg = CreateDialogParamA(g_hInstance, OBJECT_ATTRIBUTES_DIALOG, g_MainWindow, ObjectAttributesDlgProc, 0);
  }
  ~AttributesDialog() {
    // The dialog may already have closed itself, after Ok or when nothing was selected, so the
    // handle is tested before it is destroyed.
    if (dlg && IsWindow(dlg)) DestroyWindow(dlg);
  }
  std::string Get(int id) {
    char text[600];
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
  }
  void Set(int id, const char *text) { SetDlgItemTextA(dlg, id, text); }
  // SendMessageA returns only after the dialog procedure has handled the button, so the objects
  // can be checked right after this call.
  void Ok() { SendMessageA(dlg, WM_COMMAND, IDOK, 0); }
};

}  // namespace

TEST_F(PeripheryTest, TextureWithNothingSelectedShowsNothing) {
  Add(Seg(0, 0, 0, 1, 0, 0));
  AttributesDialog d;
  // The dialog ends itself at once.
  EXPECT_TRUE(!d.dlg || !IsWindowVisible(d.dlg) || d.Get(OA_SHINE).empty());
  CommandRun run = Run({"Texture"});
  EXPECT_TRUE(run.created.empty());
}

TEST_F(PeripheryTest, TheAttributesDialogShowsTheFirstAndSetsAllSelected) {
  ObjectHeader *a = Add(Seg(0, 0, 0, 1, 0, 0));
  ObjectHeader *b = Add(Seg(0, 1, 0, 1, 1, 0));
  ObjectHeader *c = Add(Seg(0, 2, 0, 1, 2, 0));
  // The model list runs newest first: c is the first selected.
  c->shine = 17;
  c->transparency = 9;
  c->textureFile = strdup("wood.bmp");
  b->shine = 99;
  c->flags |= HEADER_SELECTED;
  b->flags |= HEADER_SELECTED;
  {
    AttributesDialog d;
    ASSERT_TRUE(d.dlg);
    EXPECT_EQ(d.Get(OA_SHINE), "17");
    EXPECT_EQ(d.Get(OA_TEXTURE), "wood.bmp");
    EXPECT_EQ(d.Get(OA_BUMP), "None");
    EXPECT_EQ(d.Get(OA_TRANSPARENCY), "9");
    d.Set(OA_SHINE, "300");
    d.Set(OA_TEXTURE, "marble.bmp");
    d.Set(OA_BUMP, "bumps.bmp");
    d.Set(OA_TRANSPARENCY, "128");
    d.Ok();
  }
  for (ObjectHeader *h : {b, c}) {
    // Shine keeps only the low eight bits: 300 - 256 = 44. The typed 128 fits and stays as it is.
    EXPECT_EQ(h->shine, 44);
    EXPECT_EQ(h->transparency, 128u);
    ASSERT_NE(h->textureFile, nullptr);
    EXPECT_STREQ(h->textureFile, "marble.bmp");
    ASSERT_NE(h->bumpFile, nullptr);
    EXPECT_STREQ(h->bumpFile, "bumps.bmp");
  }
  // The first line was never selected, so it must not receive a texture name.
  EXPECT_EQ(a->textureFile, nullptr);
  // "NONE" and an empty field remove the names; unreadable numbers keep
  // the values shown.
  {
    AttributesDialog d;
    d.Set(OA_SHINE, "shiny");
    d.Set(OA_TRANSPARENCY, "");
    d.Set(OA_TEXTURE, "NONE");
    d.Set(OA_BUMP, "");
    d.Ok();
  }
  EXPECT_EQ(c->shine, 44);
  EXPECT_EQ(c->transparency, 128u);
  EXPECT_EQ(c->textureFile, nullptr);
  EXPECT_EQ(c->bumpFile, nullptr);
  // A long name is read up to the field's room.
  {
    AttributesDialog d;
    // Longer than the field accepts. The check is on the upper limit only, so the stored name may
    // be cut anywhere up to OA_FIELD_CHARS.
    const std::string longName(700, 'n');
    d.Set(OA_TEXTURE, longName.c_str());
    d.Ok();
  }
  ASSERT_NE(c->textureFile, nullptr);
  EXPECT_LE(strlen(c->textureFile), (size_t)OA_FIELD_CHARS);
}

TEST_F(PeripheryTest, TextureNamesComeBackFromSaveAs) {
  ObjectHeader *h = Add(Seg(0, 0, 0, 1, 0, 0));
  h->textureFile = strdup("wood.bmp");
  h->bumpFile = strdup("grain.bmp");
  const std::string file = folder_ + "/textured.3dm";
  Run({"SaveAs", "answer " + file});
  Run({"New"});
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  ASSERT_EQ(ModelHeaders().size(), 1u);
  ObjectHeader *back = ModelHeaders()[0];
  ASSERT_NE(back->textureFile, nullptr);
  EXPECT_STREQ(back->textureFile, "wood.bmp");
  ASSERT_NE(back->bumpFile, nullptr);
  EXPECT_STREQ(back->bumpFile, "grain.bmp");
}

TEST_F(PeripheryTest, PictureFrameStandsOnThePlaneWithTheBitmapsProportions) {
  const std::string bitmap = std::string(ZT_TEST_DATA_DIR) + "/picture_frame.bmp";
  g_ActiveViewport = Named("Top");
  CommandRun run = Run({"PictureFrame", "answer " + bitmap, "-5,0,0", "5,0,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *ob = run.Object(0);
  // The two points set a width of 10, and the height of 7.5 comes from the bitmap's proportions,
  // which makes an area of 75.
  EXPECT_NEAR(ObjectArea(ob), 75, 1e-9);
  // Upright on the Top plane: x from -5 to 5, z from 0 to 7.5, y = 0.
  for (const std::vector<double> &p : SurfaceSamples(ob, 4)) {
    EXPECT_NEAR(p[1], 0, 1e-9);
    EXPECT_GE(p[2], -1e-9);
    EXPECT_LE(p[2], 7.5 + 1e-9);
    EXPECT_LE(fabs(p[0]), 5 + 1e-9);
  }
  ASSERT_NE(run.created[0]->textureFile, nullptr);
  EXPECT_STREQ(run.created[0]->textureFile, bitmap.c_str());
  // Two equal points give a width of 0 and so no rectangle, and nothing may be added.
  run = Run({"PictureFrame", "answer " + bitmap, "2,2,0", "2,2,0"});
  EXPECT_TRUE(run.created.empty());
}
