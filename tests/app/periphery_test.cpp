// The peripheral commands typed and clicked into zt_main: annotation dots
// and arrows read back from their point objects, the measurements' console
// texts, and ClosePoint's pruned search against the brute-force minimum
// over all faces and against OCCT's distance of a vertex to the faces.
#include <math.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "ag/ag_box.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_ops.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "commands/annotations.h"
#include "commands/close_point.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "document/layer.h"
#include "kobject_fixtures.h"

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

AG_OB *Seg(double x0, double y0, double z0, double x1, double y1, double z1) {
  const double p[6] = {x0, y0, z0, x1, y1, z1};
  return AddLineCurve(p);
}

AG_OB *CircleCurve(double cx, double cy, double r) {
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  AG_SPLINE *bs = nullptr;
  return ag_con_circle(c, r, n, &bs) == 0 ? bs : nullptr;
}

// A square of side 2h about (cx, cy) in z = 0 with a round hole of
// radius r at its centre.
AG_FACE *HoledSquare(double cx, double cy, double h, double r) {
  const double pts[5][3] = {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0},
                            {cx - h, cy + h, 0}, {cx - h, cy - h, 0}};
  AG_OB *outer = PolylineCurveFromPoints(pts, 5);
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *inner = ag_crv_circle_crn(c, r, n, 3, &status);
  AG_FACE *f = ag_face_planar_2crv((AG_CURVE *)outer, inner, 1e-6, 1e-8, &status);
  ag_ob_delete(&outer);
  ag_ob_delete_as(&inner);
  return f;
}

AG_OB *SphereShell(double cx, double cy, double cz, double r) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  s.frame.origin[0] = cx, s.frame.origin[1] = cy, s.frame.origin[2] = cz;
  s.frame.xaxis[0] = s.frame.yaxis[1] = 1;
  s.a = r;
  return SphereFromInput(&s);
}

const PointObject *PointAt(const CommandRun &run, size_t i) {
  return i < run.created.size() ? PointOf(run.created[i]) : nullptr;
}

}  // namespace

class PeripheryTest : public CommandTest {
 protected:
  ObjectHeader *Add(AG_OB *ob) { return AddKernelObject(ob); }
  std::string At(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
};

// ---- Annotations ----

TEST_F(PeripheryTest, AnnotateDotStoresTheTextWithItsZero) {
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
    ASSERT_EQ(u->size, c.stored.size() + 1) << c.name;
    EXPECT_EQ(std::string((const char *)u->value), c.stored) << c.name;
  }
  EXPECT_TRUE(Run({"AnnotateDot", "Hi", "key Escape"}).created.empty());
}

TEST_F(PeripheryTest, AnnotateArrowAndArrowheadStoreTheirVectors) {
  struct Case {
    const char *name;
    std::vector<std::string> inputs;
    double at[3], vec[3];
  };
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
    ASSERT_EQ(u->size, 24u) << c.name;
    const double *v = (const double *)u->value;
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(p->point[k], c.at[k], 1e-12) << c.name;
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
  Run({"New"});
  ASSERT_TRUE(ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  int dots = 0, arrows = 0;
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
  Add(CircleCurve(5, 0, 3));
  Add(Seg(-5, -5, 0, -5, 5, 0));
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
    if (c.printed) EXPECT_TRUE(run.Printed(c.printed)) << c.name << "\n" << run.Text();
    else EXPECT_FALSE(run.Printed("Angle is")) << c.name << "\n" << run.Text();
  }
}

// ---- ClosePoint ----

namespace {

// The faces of one kernel object, as candidates.
void AppendFaces(AG_OB *ob, List *out) {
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

double BoxDistance(AG_FACE *f, const double P[3]) {
  AG_MMBOX *b = ag_box((AG_OB *)f);
  double s = 0;
  for (int k = 0; k < 3; k++) {
    const double d = fmax(fmax(b->min[k] - P[k], 0.0), P[k] - b->max[k]);
    s += d * d;
  }
  return sqrt(s);
}

// One scene of the random table: what it holds, in kernel objects and
// (with OCCT) the same shapes built by OCCT.
struct Scene {
  std::vector<AG_OB *> objects;
#if ZT_HAVE_OCCT
  TopoDS_Compound peer;
  BRep_Builder builder;
#endif
  Scene() {
#if ZT_HAVE_OCCT
    builder.MakeCompound(peer);
#endif
  }
  ~Scene() {
    for (AG_OB *ob : objects) ag_ob_delete(&ob);
  }
  void Plane(double x, double y, double z, double h) {
    AG_SURFACE *s = kobject_fixtures::PlaneRect(x - h, y - h, x + h, y + h);
    double d[3] = {0, 0, z};
    ag_translate((AG_OB *)s, d);
    objects.push_back((AG_OB *)ag_face_from_srf(s));
#if ZT_HAVE_OCCT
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
    for (int i = 0; i < 4; i++) outer.Add(BRepBuilderAPI_MakeEdge(c[i], c[(i + 1) % 4]).Edge());
    BRepBuilderAPI_MakeFace face(gp_Pln(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1)), outer.Wire());
    gp_Circ circ(gp_Ax2(gp_Pnt(x, y, 0), gp_Dir(0, 0, -1)), r);
    face.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circ).Edge()).Wire());
    builder.Add(peer, face.Face());
#endif
  }
  void Box(double x, double y, double z) {
    objects.push_back((AG_OB *)kobject_fixtures::BoxShell(0));
    const double d[3] = {x, y, z};
    ag_translate(objects.back(), d);
#if ZT_HAVE_OCCT
    builder.Add(peer, BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), 2, 3, 4).Shape());
#endif
  }
  List Candidates() const {
    List l;
    InitList(&l, (int32_t)sizeof(ClosePointCandidate), CLOSE_POINT_LIST_GROWTH);
    for (AG_OB *ob : objects) AppendFaces(ob, &l);
    return l;
  }
};

}  // namespace

TEST_F(PeripheryTest, ClosePointSearchGivesTheBruteForceAnswerOnRandomScenes) {
  std::mt19937 rng(84);
  std::uniform_real_distribution<double> u(-20, 20), size(0.5, 3);
  int pruned = 0;
  for (int scene = 0; scene < 4; scene++) {
    Scene s;
    for (int i = 0; i < 6; i++) {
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
      const int32_t n = l.count;
      List evaluated;
      InitList(&evaluated, (int32_t)sizeof(AG_FACE *), 10);
      ClosePointCandidate best;
      ASSERT_TRUE(ClosePointSearch(&l, P, &best, &evaluated));
      // The brute force over every face.
      List all = s.Candidates();
      double brute = HUGE_VAL;
      for (int32_t i = 0; i < all.count; i++) {
        ClosePointCandidate *c = (ClosePointCandidate *)ListItem(&all, i);
        ComputeFaceClosestPoint(c, P);
        brute = fmin(brute, c->exactDistance);
      }
      ListFree(&all);
      EXPECT_NEAR(best.exactDistance, brute, 1e-9) << scene << " " << k;
      EXPECT_NEAR(PointDistance(P, best.closest), best.exactDistance, 1e-12);
      for (int32_t i = 0; i < evaluated.count; i++) {
        AG_FACE *f = *(AG_FACE **)ListItem(&evaluated, i);
        EXPECT_LE(BoxDistance(f, P), best.exactDistance + 1e-9) << scene << " " << k;
      }
      pruned += n - evaluated.count;
      ListFree(&evaluated);
#if ZT_HAVE_OCCT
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
  const double P[3] = {1, 1, 0.7};
  List l = s.Candidates();
  // The boxes are flat: widen them so that P lies inside both.
  for (AG_OB *ob : s.objects) {
    const double lo[3] = {-5, -5, -1}, hi[3] = {5, 5, 2};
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
  EXPECT_NEAR(hypot(p->point[0], p->point[1]), 2, 1e-6);
  EXPECT_NEAR(p->point[2], 0, 1e-9);
  const double O[3] = {0, 0, 3};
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
  memset(&hidden, 0, sizeof hidden);
  strcpy(hidden.name, "hidden");
  hidden.thawed = 1;
  frozen = hidden;
  strcpy(frozen.name, "frozen");
  frozen.visible = 1;
  frozen.thawed = 0;
  const int32_t hiddenLayer = LayerTable.count;
  ListAppend(&LayerTable, &hidden);
  ListAppend(&LayerTable, &frozen);
  box->layer = hiddenLayer;
  ObjectHeader *plane = Add((AG_OB *)ag_face_from_srf(kobject_fixtures::PlaneRect(-1, -1, 3, 4)));
  plane->layer = hiddenLayer + 1;
  EXPECT_TRUE(Run({"ClosePoint", "1,1.5,9"}).created.empty());
  Add((AG_OB *)ag_face_from_srf(kobject_fixtures::PlaneRect(50, 50, 51, 51)));
  run = Run({"ClosePoint", "1,1.5,9"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_NEAR(PointAt(run, 0)->point[0], 50, 1e-9);
}
