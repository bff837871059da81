/* test_fil_table.cpp: the fillet table on a 10 x 10 x 10 box: each row
 * checks the code, a closed and checked shell with every tedge twinned,
 * the face count and the volume against its formula (the mass module's
 * divergence integral), the kernel-wide distance zero and the input solid
 * left as they were; the error rows name their stage and entity in the
 * report.  OCCT's BRepFilletAPI_MakeFillet on the same box and edges is
 * the peer (volume and face count) wherever its checker accepts its
 * result; it is not run on the error rows. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_bool.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_entry.h"
#include "ag/ag_fil_solid.h"
#include "ag_test_util.h"
#include "bool_fixtures.h"
#include "fil_fixtures.h"
#include "fil_shapes.h"
#include "srf_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Geom_Curve.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#endif

namespace {

const double kTol = 0.01;
const double kSine = 0.05233595624294383;  // sin(3 degrees)
typedef std::pair<Pt3, Pt3> Seg3;


AG_SHELL *Box() {
  AG_SHELL *box = nullptr;
  const double c[3] = {0, 0, 0}, E[3] = {10, 10, 10};
  return ag_con_box_xyz(c, E, &box) == 0 ? box : nullptr;
}

/* A run of the fillet with what every row checks afterwards. */
struct FilletRun {
  AG_SHELL *input = nullptr, *before = nullptr, *result = nullptr;
  int code = -99, status = 0;
  double zero_before = 0;
  ~FilletRun() {
    ag_ob_delete_as(&input);
    ag_ob_delete_as(&before);
    ag_ob_delete_as(&result);
  }
  void Go(AG_SHELL *sh, const std::vector<Seg3> &edges, double r, int mode = 0, double tol = kTol) {
    input = sh;
    before = static_cast<AG_SHELL *>(ag_ob_copy(sh));
    std::vector<AG_TEDGE *> sel;
    std::vector<double> radii;
    for (const Seg3 &e : edges) {
      sel.push_back(EdgeAlong(sh, e.first, e.second));
      radii.push_back(r);
    }
    zero_before = ag_zero_6;
    code = ag_fil_solid_edges(sh, mode, (int)sel.size(), sel.data(), radii.data(), tol, kSine,
                              &result, &status);
  }
  /* The invariants every row keeps, failing rows included. */
  void ExpectInputKept() const {
    EXPECT_EQ(ag_zero_6, zero_before);
    EXPECT_EQ(ag_compare(input, before), 0);
  }
};

const std::vector<Seg3> kOneEdge = {{{0, 0, 0}, {10, 0, 0}}};

TEST(FilTable, ModeOneGivesTheFilletFacesAlone) {
  FilletRun run;
  run.Go(Box(), kOneEdge, 1.0, 1);
  ASSERT_EQ(run.code, 0);
  ASSERT_TRUE(run.result);
  ASSERT_EQ(FaceCount(run.result), 1);
  // A quarter cylinder of radius 1 along x: its area 5 pi r.
  const BoolMeasure m = BoolMeasureShell(run.result, 1e-6);
  EXPECT_NEAR(m.area, 5.0 * M_PI, 1e-6 * 5.0 * M_PI);
  run.ExpectInputKept();
}

TEST(FilTable, ErrorRowsNameTheirStage) {
  struct Row {
    const char *name;
    std::vector<Seg3> edges;
    double r;
    int code, stage;
    bool names_edge;
  } rows[] = {
      // The offsets are bounded like the faces they come from, so a ball
      // wider than the faces finds no centre line at all.
      {"radius wider than the faces", kOneEdge, 12.0, 3, AG_FIL_STAGE_INTERSECT, true},
      {"radius not above twice the tolerance", kOneEdge, 0.02, 1, AG_FIL_STAGE_INPUT, true},
      {"radius not finite", kOneEdge, NAN, 1, AG_FIL_STAGE_INPUT, true},
  };
  for (const Row &r : rows) {
    FilletRun run;
    run.Go(Box(), r.edges, r.r);
    EXPECT_EQ(run.code, r.code) << r.name;
    EXPECT_EQ(run.result, nullptr) << r.name;
    const AG_FIL_REPORT *rep = ag_fil_last_report();
    EXPECT_EQ(rep->code, r.code) << r.name;
    EXPECT_EQ(rep->stage, r.stage) << r.name << ": " << ag_fil_stage_name(rep->stage);
    if (r.names_edge) {
      EXPECT_EQ(rep->edge, 0) << r.name;
    }
    run.ExpectInputKept();
  }
  // Bad arguments.
  AG_SHELL *box = Box();
  AG_SHELL *res = nullptr;
  int status = 0;
  const double radius = 1.0;
  EXPECT_EQ(ag_fil_solid_edges(box, 0, -1, nullptr, &radius, kTol, kSine, &res, &status), 1);
  EXPECT_EQ(ag_fil_solid_edges(box, 0, 2, nullptr, &radius, kTol, kSine, &res, &status), 1);
  EXPECT_EQ(ag_fil_solid_edges(box, 0, 0, nullptr, &radius, kTol, kSine, nullptr, &status), 1);
  EXPECT_EQ(ag_fil_last_report()->stage, AG_FIL_STAGE_INPUT);
  ag_ob_delete_as(&box);
}

TEST(FilTable, AVertexOfFourEdgesWithOneSelectedIsRefused) {
  // A square pyramid: four edges meet at the apex.
  const double A[3] = {5, 5, 6}, B[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  AG_FACE *faces[5];
  for (int k = 0; k < 4; k++) faces[k] = ag_face_tri(B[k], B[(k + 1) % 4], A);
  faces[4] = QuadFace({0, 0, 0}, {0, 10, 0}, {10, 0, 0});  // base, normal -z
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr);
  for (AG_FACE *f : faces) {
    ASSERT_TRUE(f);
    int err = 0;
    ag_sh_add_face(f, &sh, 0, &err);
  }
  PairTwins(sh);
  ag_sh_set_outer(sh);
  FilletRun run;
  const Pt3 apex = {5, 5, 6}, b0 = {0, 0, 0};
  run.Go(sh, {{apex, b0}}, 1.0);
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.result, nullptr);
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_CORNER_TYPE);
  EXPECT_GT(rep->vertex, 0);
  run.ExpectInputKept();
}

/* Two faces meeting at a convex crease along the x axis (normals -z and
 * -y), an open shell: A in z = 0 over the (u, v) loop given (x = 4u, y =
 * 4v), B in y = 0 over x, z in [0, 4]. */
AG_SHELL *OpenCrease(const std::vector<Uv> &loop_a) {
  AG_FACE *a = PolyFace({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, loop_a, 1);
  AG_FACE *b = QuadFace({4, 0, 0}, {0, 0, 0}, {4, 0, 4}, 1);
  AG_SHELL *sh = nullptr;
  int err = 0;
  ag_sh_add_face(a, &sh, 0, &err);
  ag_sh_add_face(b, &sh, 0, &err);
  PairTwins(sh);
  return sh;
}

TEST(FilTable, OpenShellCreaseEndsAtTwoBoundaryEdges) {
  struct Row {
    const char *name;
    std::vector<Uv> loop_a;
    int faces;  // fillet and corner faces
  } rows[] = {
      // The fillet reaches both boundaries of both faces: nothing to add.
      {"faces of one length", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      // A's far side leans in (x = 3.75 at the rail): a wall continues
      // the fillet along B to its end.
      {"A shorter", {{0, 0}, {1, 0}, {0.75, 1}, {0, 1}}, 2},
  };
  for (const Row &r : rows) {
    FilletRun run;
    const Pt3 a = {0, 0, 0}, b = {4, 0, 0};
    run.Go(OpenCrease(r.loop_a), {{a, b}}, 1.0, 2);
    EXPECT_EQ(run.code, 0) << r.name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage);
    run.ExpectInputKept();
    if (!run.result) continue;
    EXPECT_EQ(FaceCount(run.result), r.faces) << r.name;
    // Every face of the result rolls the ball along (x, 1, 1).
    AG_FACE *f = run.result->f;
    do {
      AG_SURFACE *S = f->srf;
      const double um = 0.5 * (*S->node0->u + *S->noden->u);
      const double vm = 0.5 * (*S->node0->v + *S->noden->v);
      double P[3];
      ag_eval_srf_pt(um, vm, S, P);
      EXPECT_NEAR(hypot(P[1] - 1.0, P[2] - 1.0), 1.0, 1e-6) << r.name;
      f = f->next;
    } while (f != run.result->f);
    if (r.faces == 2) {
      // The continuation starts where the fillet's rail on B ends.
      AG_FACE *fil = run.result->f, *wall = fil->next;
      double P[3], Q[3], R[3], T[3];
      AG_SURFACE *S = fil->srf, *W = wall->srf;
      ag_eval_srf_pt(*S->noden->u, *S->noden->v, S, P);
      ag_eval_srf_pt(*S->noden->u, *S->node0->v, S, Q);
      ag_eval_srf_pt(*W->node0->u, *W->noden->v, W, R);
      ag_eval_srf_pt(*W->node0->u, *W->node0->v, W, T);
      const double gap = fmin(fmin(ag_v_dist(P, R, 3), ag_v_dist(P, T, 3)),
                              fmin(ag_v_dist(Q, R, 3), ag_v_dist(Q, T, 3)));
      EXPECT_LE(gap, kTol) << r.name;
    }
  }
}

TEST(FilTable, AnOpenResultIsNotCalledASolid) {
  // The finished fillet of an open shell has naked edges: code 8, the
  // result kept for display and the report naming an unpaired tedge.
  FilletRun run;
  const Pt3 a = {0, 0, 0}, b = {4, 0, 0};
  run.Go(OpenCrease({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), {{a, b}}, 1.0, 0);
  EXPECT_EQ(run.code, 8);
  ASSERT_TRUE(run.result);
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->code, 8);
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_CHECK);
  ASSERT_TRUE(rep->te);
  EXPECT_EQ(rep->te->twin, nullptr);
  EXPECT_EQ(FaceCount(run.result), 3);
  run.ExpectInputKept();
}

#if ZT_HAVE_OCCT
/* OCCT's volume and face count of a shape, volume -1 when its checker
 * refuses it. */
struct OcctResult {
  double volume = -1;
  int faces = 0;
};
OcctResult OcctMeasure(const TopoDS_Shape &s) {
  OcctResult out;
  if (!BRepCheck_Analyzer(s).IsValid()) return out;
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  out.volume = g.Mass();
  for (TopExp_Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next()) out.faces++;
  return out;
}

/* The same plate and boss in OCCT with the circle at height z filleted. */
OcctResult OcctBossFillet(double z, double r) {
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(10, 10, 1).Shape();
  TopoDS_Shape boss =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, 0.5), gp_Dir(0, 0, 1)), 2.0, 3.5).Shape();
  BRepAlgoAPI_Fuse fuse(plate, boss);
  if (!fuse.IsDone()) return OcctResult();
  TopoDS_Shape solid = fuse.Shape();
  BRepFilletAPI_MakeFillet mk(solid);
  int added = 0;
  for (TopExp_Explorer ex(solid, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge &E = TopoDS::Edge(ex.Current());
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(E, a, b);
    if (c.IsNull()) continue;
    const gp_Pnt m = c->Value(0.5 * (a + b));
    if (fabs(m.Z() - z) < 1e-6 && fabs(hypot(m.X() - 5, m.Y() - 5) - 2.0) < 1e-6) {
      mk.Add(r, E);
      added++;
    }
  }
  if (!added) return OcctResult();
  mk.Build();
  if (!mk.IsDone()) return OcctResult();
  return OcctMeasure(mk.Shape());
}
#endif

/* The 10 x 10 x 1 plate with a boss of radius 2 and height 3 on its top,
 * as one solid (the union; the boss's foot sunk into the plate). */
AG_SHELL *BossPlate() {
  AG_SHELL *plate = BoolBox(0, 0, 0, 10, 10, 1);
  const double B[3] = {5, 5, 0.5}, T[3] = {5, 5, 4};
  AG_SHELL *boss = BoolCylinder(B, T, 2.0);
  AG_OB *u = nullptr;
  const int rc = ag_bool_union(plate, boss, &u);
  ag_ob_delete_as(&plate);
  ag_ob_delete_as(&boss);
  if (rc != 0 || !u) return nullptr;
  if (u->rec == AG_ID_SHELL) return static_cast<AG_SHELL *>(u);
  ag_ob_delete(&u);
  return nullptr;
}

/* A tedge of sh on the circle of radius 2 about the boss's axis at height
 * z (its curve's middle there). */
AG_TEDGE *CircleEdge(AG_SHELL *sh, double z) {
  for (AG_TEDGE *te : ShellEdges(sh)) {
    AG_CURVE *c = te->edge;
    double d[2], P[3];
    if (!c || ag_domain(c, d) != 0 || ag_eval_pt_crv(0.5 * (d[0] + d[1]), c, P) < 0) continue;
    if (fabs(P[2] - z) < 1e-6 && fabs(hypot(P[0] - 5, P[1] - 5) - 2.0) < 1e-6) return te;
  }
  return nullptr;
}

#if ZT_HAVE_OCCT
/* OCCT's fillet of the straight edges of shape (given by their ends, each
 * with its radius), measured. */
OcctResult OcctEdgeFillet(const TopoDS_Shape &shape, const std::vector<Seg3> &edges,
                          const std::vector<double> &radii) {
  BRepFilletAPI_MakeFillet mk(shape);
  int added = 0;
  // Each edge once (an explorer meets it once per face).
  TopTools_IndexedMapOfShape all;
  TopExp::MapShapes(shape, TopAbs_EDGE, all);
  for (int i = 1; i <= all.Extent(); i++) {
    const TopoDS_Edge &E = TopoDS::Edge(all(i));
    gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(E)), b = BRep_Tool::Pnt(TopExp::LastVertex(E));
    for (size_t k = 0; k < edges.size(); k++) {
      const Seg3 &s = edges[k];
      const gp_Pnt p(s.first[0], s.first[1], s.first[2]), q(s.second[0], s.second[1], s.second[2]);
      if ((a.Distance(p) < 1e-9 && b.Distance(q) < 1e-9) ||
          (a.Distance(q) < 1e-9 && b.Distance(p) < 1e-9)) {
        mk.Add(radii[k], E);
        added++;
        break;
      }
    }
  }
  if (added != (int)edges.size()) return OcctResult();
  mk.Build();
  if (!mk.IsDone()) return OcctResult();
  return OcctMeasure(mk.Shape());
}

/* OCCT's fillet of the same box edges, measured. */
OcctResult OcctBoxFillet(const std::vector<Seg3> &edges, double r) {
  return OcctEdgeFillet(BRepPrimAPI_MakeBox(10, 10, 10).Shape(), edges,
                        std::vector<double>(edges.size(), r));
}
#endif

/* The twelve edges of the box. */
std::vector<Seg3> AllEdges() {
  std::vector<Seg3> e;
  for (int a = 0; a < 3; a++)
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        Pt3 p = {0, 0, 0};
        p[(a + 1) % 3] = 10.0 * i;
        p[(a + 2) % 3] = 10.0 * j;
        Pt3 q = p;
        q[a] = 10.0;
        e.push_back({p, q});
      }
  return e;
}

/* A finished solid of the given genus: sound, closed, its face count (0: not checked), its volume against the
 * formula (the mass module's bound, or 1e-6 relative) and its area. */
void ExpectSolid(AG_SHELL *sh, double volume, double area, int faces, const std::string &name,
                 int genus = 0) {
  ASSERT_TRUE(sh) << name;
  EXPECT_EQ(BoolCheckShell(sh, genus, 1), "") << name;
  if (faces > 0) {
    EXPECT_EQ(FaceCount(sh), faces) << name;
  }
  // The area is measured finely only where it is checked.
  const BoolMeasure m = BoolMeasureShell(sh, 1e-4, area > 0 ? 1e-6 : 1e-3);
  EXPECT_NEAR(m.volume, volume, fmax(1e-6 * volume, 3 * m.volume_err)) << name;
  if (area > 0) {
    EXPECT_NEAR(m.area, area, fmax(1e-6 * area, 3 * m.area_err)) << name;
  }
}

TEST(FilTable, AllTwelveBoxEdges) {
  for (double r : {1.0, 2.0}) {
    const std::string name = "r = " + std::to_string(r);
    const double a = 10.0 - 2.0 * r;
    const double V = a * a * a + 6 * r * a * a + 3 * M_PI * r * r * a + 4 * M_PI * r * r * r / 3;
    const double A = 6 * a * a + 6 * M_PI * r * a + 4 * M_PI * r * r;
    FilletRun run;
    // Fitted to 1e-5: the corner spheres then meet the volume to 1e-6.
    run.Go(Box(), AllEdges(), r, 0, 1e-5);
    EXPECT_EQ(run.code, 0) << name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage)
                           << " vertex " << ag_fil_last_report()->vertex;
    run.ExpectInputKept();
    if (run.code == 0) ExpectSolid(run.result, V, A, 26, name);
#if ZT_HAVE_OCCT
    const OcctResult peer = OcctBoxFillet(AllEdges(), r);
    EXPECT_GT(peer.volume, 0) << "OCCT gave no checked fillet";
    if (peer.volume > 0) {
      EXPECT_NEAR(peer.volume, V, 1e-5 * V) << name;
      EXPECT_EQ(peer.faces, 26) << name;
    }
#endif
  }
}

TEST(FilTable, OneBoxEdge) {
  // One convex edge between two untouched edges at each end (type 5): the
  // fillet is carried past each corner and cut by the end face.
  for (double r : {0.5, 1.0, 2.0, 4.9}) {
    const std::string name = "r = " + std::to_string(r);
    const double V = 1000.0 - 10.0 * r * r * (1.0 - M_PI / 4.0);
    const double A = 600.0 - 20.0 * r - 2.0 * r * r * (1.0 - M_PI / 4.0) + 5.0 * M_PI * r;
    {
      // Through the corners: the fillet face alone, cut exactly at both end
      // faces (a quarter cylinder of length 10), no patch added.
      FilletRun run;
      run.Go(Box(), kOneEdge, r, 2, 1e-5);
      ASSERT_EQ(run.code, 0) << name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage)
                             << " vertex " << ag_fil_last_report()->vertex << " step "
                             << (ag_fil_last_report()->step ? ag_fil_last_report()->step : "");
      ASSERT_TRUE(run.result) << name;
      EXPECT_EQ(FaceCount(run.result), 1) << name;
      const BoolMeasure m = BoolMeasureShell(run.result, 1e-6);
      EXPECT_NEAR(m.area, 5.0 * M_PI * r, 1e-6 * 5.0 * M_PI * r) << name;
      run.ExpectInputKept();
    }
    FilletRun run;
    run.Go(Box(), kOneEdge, r, 0, 1e-5);
    run.ExpectInputKept();
    EXPECT_EQ(run.code, 0) << name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage);
    if (run.code == 0) ExpectSolid(run.result, V, A, 7, name);
#if ZT_HAVE_OCCT
    const OcctResult peer = OcctBoxFillet(kOneEdge, r);
    EXPECT_GT(peer.volume, 0) << "OCCT gave no checked fillet";
    if (peer.volume > 0) {
      EXPECT_NEAR(peer.volume, V, 1e-5 * V) << name;
      EXPECT_EQ(peer.faces, 7) << name;
    }
#endif
  }
}

TEST(FilTable, OneEdgeOfATurnedBox) {
  // The box turned 30 degrees about z: its edges and faces no longer lie
  // along the axes, the fillet the same as the unturned one's.
  const double r = 1.0, V = 1000.0 - 10.0 * r * r * (1.0 - M_PI / 4.0);
  const double A = 600.0 - 20.0 * r - 2.0 * r * r * (1.0 - M_PI / 4.0) + 5.0 * M_PI * r;
  AG_SHELL *sh = Box();
  const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  ASSERT_EQ(ag_rotate(sh, origin, z, 30.0), 0);
  const double c = cos(M_PI / 6.0), s = sin(M_PI / 6.0);
  // The edge from (0, 10, 0) to (10, 10, 0), turned.
  const Pt3 a = {-10 * s, 10 * c, 0}, b = {10 * c - 10 * s, 10 * s + 10 * c, 0};
  FilletRun run;
  run.Go(sh, {{a, b}}, r, 0, 1e-5);
  EXPECT_EQ(run.code, 0) << ag_fil_stage_name(ag_fil_last_report()->stage);
  run.ExpectInputKept();
  if (run.code == 0) ExpectSolid(run.result, V, A, 7, "turned box");
}

TEST(FilTable, TopRimOfAHoleThroughAPlate) {
  // The 10 x 10 x 1 plate less a through hole of radius 2: its top rim is
  // a closed convex edge across the cylinder's seam.
  const double R = 2.0, r = 0.5, V0 = 100.0 - 4.0 * M_PI;
  const double V = V0 - 2.0 * M_PI * r * r * ((1.0 - M_PI / 4.0) * R + (5.0 / 6.0 - M_PI / 4.0) * r);
  EXPECT_NEAR(V, 86.72179, 1e-5);
  AG_SHELL *plate = BoolBox(0, 0, 0, 10, 10, 1);
  const double B[3] = {5, 5, -1}, T[3] = {5, 5, 2};
  AG_SHELL *hole = BoolCylinder(B, T, R);
  AG_OB *d = nullptr;
  ASSERT_EQ(ag_bool_difference(plate, hole, &d), 0);
  ag_ob_delete_as(&plate);
  ag_ob_delete_as(&hole);
  ASSERT_TRUE(d && d->rec == AG_ID_SHELL);
  AG_SHELL *sh = static_cast<AG_SHELL *>(d);
  AG_TEDGE *te = CircleEdge(sh, 1.0);
  ASSERT_TRUE(te);
  FilletRun run;
  run.input = sh;
  run.before = static_cast<AG_SHELL *>(ag_ob_copy(sh));
  run.zero_before = ag_zero_6;
  run.code = ag_fil_solid_edges(sh, 0, 1, &te, &r, 1e-4, kSine, &run.result, &run.status);
  EXPECT_EQ(run.code, 0) << ag_fil_stage_name(ag_fil_last_report()->stage);
  run.ExpectInputKept();
  // The top face loses the ring between radii R and R + r, the wall a
  // band of height r, and the quarter torus of the fillet comes in.
  const double A0 = 240.0 - 4.0 * M_PI;
  const double A = A0 - M_PI * ((R + r) * (R + r) - R * R) - 2.0 * M_PI * R * r +
                   M_PI * r * (M_PI * (R + r) - 2.0 * r);
  EXPECT_NEAR(A, 224.84807, 1e-5);
  if (run.code == 0) ExpectSolid(run.result, V, A, 8, "hole rim", 1);
}

TEST(FilTable, AllTwelveEdgesOfAThinPlate) {
  // The 10 x 10 x 1 plate: at r = 0.5 the fillets of the top and bottom
  // edges meet along the middle of the sides; at r = 0.6 they overlap.
  // Either the exact solid (r = 0.5) or a failure naming its stage and
  // vertex, the plate untouched.
  std::vector<Seg3> edges;
  const Pt3 E = {10, 10, 1};
  for (int a = 0; a < 3; a++)
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        Pt3 p = {0, 0, 0};
        p[(a + 1) % 3] = E[(a + 1) % 3] * i;
        p[(a + 2) % 3] = E[(a + 2) % 3] * j;
        Pt3 q = p;
        q[a] = E[a];
        edges.push_back({p, q});
      }
  for (double r : {0.5, 0.6}) {
    const std::string name = "r = " + std::to_string(r);
    FilletRun run;
    run.Go(BoolBox(0, 0, 0, 10, 10, 1), edges, r, 0, 1e-5);
    run.ExpectInputKept();
    if (run.code == 0 && r == 0.5) {
      ExpectSolid(run.result, 81.0 + 4.5 * M_PI + M_PI / 6.0, 162.0 + 19.0 * M_PI, 0, name);
      continue;
    }
    EXPECT_NE(run.code, 0) << name;
    EXPECT_EQ(run.result, nullptr) << name;
    const AG_FIL_REPORT *rep = ag_fil_last_report();
    EXPECT_EQ(rep->code, run.code) << name;
    EXPECT_NE(rep->stage, AG_FIL_STAGE_NONE) << name;
    if (rep->stage == AG_FIL_STAGE_CORNER) {
      EXPECT_GT(rep->vertex, 0) << name;
      EXPECT_TRUE(rep->step) << name;
    }
  }
}

TEST(FilTable, ThreeEdgesAtOneCorner) {
  // Three convex edges at one corner (type 1 there, type 5 at the far
  // ends): three fillets cut back to the corner ball and a spherical
  // triangle.  At the command's tolerance 0.01 as well: the triangle's
  // trim is fitted finer than the fillet, so the volume stays exact.
  const double r = 1.0;
  const double V =
      1000.0 - r * r * r * (1.0 - M_PI / 6.0) - r * r * (1.0 - M_PI / 4.0) * (30.0 - 3.0 * r);
  EXPECT_NEAR(V, 993.72935, 1e-5);
  const double q = 1.0 - M_PI / 4.0;
  // The three faces at the corner keep (10 - r)^2 each, the three end
  // faces lose r^2 (1 - pi/4) each; the fillets (10 - r long each) and the
  // eighth of a sphere come in.
  const double A = 300.0 + 3.0 * (10.0 - r) * (10.0 - r) - 3.0 * r * r * q +
                   1.5 * M_PI * r * (10.0 - r) + 0.5 * M_PI * r * r;
  const std::vector<Seg3> edges = {
      {{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 10, 0}}, {{0, 0, 0}, {0, 0, 10}}};
  for (double tol : {1e-2, 1e-5}) {
    const std::string name = "tol " + std::to_string(tol);
    FilletRun run;
    run.Go(Box(), edges, r, 0, tol);
    EXPECT_EQ(run.code, 0) << name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage);
    run.ExpectInputKept();
    if (run.code == 0) ExpectSolid(run.result, V, A, 10, name);
  }
#if ZT_HAVE_OCCT
  const OcctResult peer = OcctBoxFillet(edges, r);
  EXPECT_GT(peer.volume, 0) << "OCCT gave no checked fillet";
  if (peer.volume > 0) {
    EXPECT_NEAR(peer.volume, V, 1e-5 * V);
    EXPECT_EQ(peer.faces, 10);
  }
#endif
}

TEST(FilTable, AllTwelveEdgesWithSliverFaces) {
  // r = 4.99 leaves faces 0.02 wide: the exact solid, or a clean failure
  // that names its stage.
  const double r = 4.99, a = 10.0 - 2.0 * r;
  const double V = a * a * a + 6 * r * a * a + 3 * M_PI * r * r * a + 4 * M_PI * r * r * r / 3;
  EXPECT_NEAR(V, 525.16900, 1e-5);
  FilletRun run;
  run.Go(Box(), AllEdges(), r, 0, 1e-5);
  run.ExpectInputKept();
  if (run.code == 0) {
    ExpectSolid(run.result, V, 0, 26, "slivers");
  } else {
    EXPECT_NE(ag_fil_last_report()->stage, AG_FIL_STAGE_NONE);
    EXPECT_EQ(ag_fil_last_report()->code, run.code);
  }
}

TEST(FilTable, BossFootAndRim) {
  const double R = 2.0, V0 = 100.0 + 12.0 * M_PI;
  struct Row {
    const char *name;
    double z, r;
    int code;
    double volume;
  } rows[] = {
      {"boss foot (concave)", 1.0, 0.5, 0,
       V0 + 2 * M_PI * 0.25 * (R * (1 - M_PI / 4) + 0.5 * (5.0 / 6 - M_PI / 4))},
      {"boss rim (convex)", 4.0, 0.5, 0,
       V0 - 2 * M_PI * 0.25 * (R * (1 - M_PI / 4) - 0.5 * (5.0 / 6 - M_PI / 4))},
      {"boss rim, radius past the boss", 4.0, 2.5, 3, 0},
  };
  for (const Row &r : rows) {
    AG_SHELL *sh = BossPlate();
    ASSERT_TRUE(sh) << "the union of plate and boss";
    AG_TEDGE *te = CircleEdge(sh, r.z);
    ASSERT_TRUE(te) << r.name;
    FilletRun run;
    run.input = sh;
    run.before = static_cast<AG_SHELL *>(ag_ob_copy(sh));
    run.zero_before = ag_zero_6;
    // Fitted to 1e-4, so that the volume meets its formula to 1e-6.
    run.code = ag_fil_solid_edges(sh, 0, 1, &te, &r.r, 1e-4, kSine, &run.result, &run.status);
    const AG_FIL_REPORT *rep = ag_fil_last_report();
    EXPECT_EQ(run.code, r.code) << r.name << ": " << ag_fil_stage_name(rep->stage);
    run.ExpectInputKept();
    if (r.code != 0) {
      EXPECT_EQ(rep->edge, 0) << r.name;
      EXPECT_EQ(rep->stage, AG_FIL_STAGE_FOLD) << r.name << ": " << ag_fil_stage_name(rep->stage);
      continue;
    }
    if (!run.result) continue;
    EXPECT_EQ(BoolCheckShell(run.result, 0, 1), "") << r.name;
    const BoolMeasure m = BoolMeasureShell(run.result, 1e-4, 1e-3);
    EXPECT_NEAR(m.volume, r.volume, fmax(1e-6 * r.volume, 3 * m.volume_err)) << r.name;
#if ZT_HAVE_OCCT
    const OcctResult peer = OcctBossFillet(r.z, r.r);
    EXPECT_GT(peer.volume, 0) << "OCCT gave no checked fillet";
    if (peer.volume > 0) {
      EXPECT_NEAR(peer.volume, r.volume, 1e-5 * r.volume) << r.name;
    }
#endif
  }
}

/* The pocket P: the box less [5, 10]^3. */
AG_SHELL *Pocket() {
  AG_OB *u = nullptr;
  AG_SHELL *a = BoolBox(0, 0, 0, 10, 10, 10), *b = BoolBox(5, 5, 5, 11, 11, 11);
  const int rc = ag_bool_difference(a, b, &u);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
  if (rc == 0 && u && u->rec == AG_ID_SHELL) return static_cast<AG_SHELL *>(u);
  ag_ob_delete(&u);
  return nullptr;
}

/* The notch N: the box less [5, 10]^2 x [0, 10], a prism over an L. */
AG_SHELL *Notch() { return PrismShell({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, 10); }

#if ZT_HAVE_OCCT
TopoDS_Shape OcctBox() { return BRepPrimAPI_MakeBox(10, 10, 10).Shape(); }
TopoDS_Shape OcctPocket() {
  return BRepAlgoAPI_Cut(OcctBox(), BRepPrimAPI_MakeBox(gp_Pnt(5, 5, 5), gp_Pnt(11, 11, 11)).Shape())
      .Shape();
}
TopoDS_Shape OcctNotch() {
  return BRepAlgoAPI_Cut(OcctBox(), BRepPrimAPI_MakeBox(gp_Pnt(5, 5, -1), gp_Pnt(11, 11, 11)).Shape())
      .Shape();
}
#endif

/* The rows of the shell fillet on the box, the notch and the pocket:
 * corner cases 1 (concave), 2, 3, 4 and 5, fillets of different radii, and a
 * vertex the fillet cannot close.  A solid row checks the shell, the face count and V and A
 * to their formulas (or V within bounds where the corner patch has no
 * closed form); OCCT's fillet of the same edges is measured beside it. */
TEST(FilTable, ShellFilletRows) {
  const double q = 1.0 - M_PI / 4.0;
  const Pt3 n0 = {10, 5, 10}, n1 = {5, 5, 10}, n2 = {5, 10, 10};
  struct Row {
    const char *name;
    AG_SHELL *(*shape)();
    std::vector<Seg3> edges;
    std::vector<double> radii;
    int code;
    int faces;
    double V, A;     // 0: not known in closed form
    double vlo, vhi; // bounds when V is not known
  } rows[] = {
      // Four fillets of radius 2 round the sides, each ending at the top and
      // bottom faces (case 5 at every end).
      {"box, four vertical edges", Box,
       {{{0, 0, 0}, {0, 0, 10}}, {{10, 0, 0}, {10, 0, 10}}, {{10, 10, 0}, {10, 10, 10}},
        {{0, 10, 0}, {0, 10, 10}}},
       {2, 2, 2, 2}, 0, 10, 1000 - 40 * 4 * q, 600 - 160 - 32 * q + 40 * M_PI, 0, 0},
      // Two opposite top edges with radii 1 and 3.
      {"box, two opposite top edges r = 1, 3", Box,
       {{{0, 0, 10}, {10, 0, 10}}, {{0, 10, 10}, {10, 10, 10}}},
       {1, 3}, 0, 8, 1000 - 10 * q * (1 + 9), 600 - 80 - 20 * q + 20 * M_PI, 0, 0},
      // The notch's concave edge ends at two convex edges at the top and at
      // the bottom (case 4): the fillet adds material, and the end faces
      // take in the region between its end arcs and their corners.
      {"notch, inner concave edge", Notch, {{{5, 5, 0}, {5, 5, 10}}}, {1}, 0, 9,
       750 + 10 * q, 550 - 20 + 2 * q + 5 * M_PI, 0, 0},
      // The pocket's three concave edges meet at its inner corner (case 1,
      // concave: the ball inside the pocket) and end at the box's faces
      // (case 4).
      {"pocket, its three concave edges", Pocket,
       {{{5, 5, 5}, {10, 5, 5}}, {{5, 5, 5}, {5, 10, 5}}, {{5, 5, 5}, {5, 5, 10}}}, {1, 1, 1}, 0, 13,
       875 + q * (15 - 3) + (1 - M_PI / 6), 600 - 27 + 3 * q + 6.5 * M_PI, 0, 0},
      // The two convex top edges of the notch meet its sharp concave edge
      // (case 3): a three-sided patch closes the corner; the far ends are
      // case 5.
      {"notch, two top notch edges", Notch, {{n0, n1}, {n1, n2}}, {1, 1}, 0, 11, 0, 0,
       746.85398, 747.85398},
      // The two convex top edges and the concave edge below them (case 2):
      // the concave fillet is filleted against the top face, and the two
      // convex fillets are cut back at that corner fillet's ends.
      {"notch, its three notch edges", Notch, {{n0, n1}, {n1, n2}, {{5, 5, 0}, {5, 5, 10}}},
       {1, 1, 1}, 0, 12, 0, 0, 750 - 8, 750 + 8},
      // One convex top edge at a vertex with a sharp convex and a sharp
      // concave edge: no corner case takes it.
      {"notch, one top notch edge", Notch, {{n0, n1}}, {1}, 2, 0, 0, 0, 0, 0},
  };
  for (const Row &r : rows) {
    FilletRun run;
    AG_SHELL *sh = r.shape();
    ASSERT_TRUE(sh) << r.name;
    run.input = sh;
    run.before = static_cast<AG_SHELL *>(ag_ob_copy(sh));
    std::vector<AG_TEDGE *> sel;
    for (const Seg3 &e : r.edges) sel.push_back(EdgeAlong(sh, e.first, e.second));
    for (AG_TEDGE *te : sel) ASSERT_TRUE(te) << r.name;
    run.zero_before = ag_zero_6;
    run.code = ag_fil_solid_edges(sh, 0, (int)sel.size(), sel.data(), r.radii.data(), 1e-5, kSine,
                                  &run.result, &run.status);
    const AG_FIL_REPORT *rep = ag_fil_last_report();
    EXPECT_EQ(run.code, r.code) << r.name << ": " << ag_fil_stage_name(rep->stage) << " vertex "
                                << rep->vertex << " " << (rep->step ? rep->step : "");
    run.ExpectInputKept();
    if (r.code != 0) {
      EXPECT_EQ(rep->code, r.code) << r.name;
      EXPECT_EQ(rep->stage, AG_FIL_STAGE_CORNER_TYPE) << r.name;
      EXPECT_GT(rep->vertex, 0) << r.name;
      continue;
    }
    if (r.V > 0) {
      ExpectSolid(run.result, r.V, r.A, r.faces, r.name);
    } else if (run.result) {
      EXPECT_EQ(BoolCheckShell(run.result, 0, 1), "") << r.name;
      EXPECT_EQ(FaceCount(run.result), r.faces) << r.name;
      const BoolMeasure m = BoolMeasureShell(run.result, 1e-4, 1e-6);
      EXPECT_GT(m.volume, r.vlo) << r.name;
      EXPECT_LT(m.volume, r.vhi) << r.name;
    }
#if ZT_HAVE_OCCT
    const OcctResult peer = OcctEdgeFillet(r.shape == Notch ? OcctNotch()
                                           : r.shape == Pocket ? OcctPocket()
                                                               : OcctBox(),
                                           r.edges, r.radii);
    EXPECT_GT(peer.volume, 0) << "OCCT gave no checked fillet";
    if (peer.volume > 0 && r.V > 0) {
      EXPECT_NEAR(peer.volume, r.V, 1e-5 * r.V) << r.name;
    } else if (peer.volume > 0) {
      EXPECT_GT(peer.volume, r.vlo) << r.name;
      EXPECT_LT(peer.volume, r.vhi) << r.name;
    }
#endif
  }
}

/* The largest distance of a tedge's image on its face (its p-curve on the
 * face's surface, at nine points) from the surface of its twin's face:
 * how far the two faces along an edge part. */
double TwinGap(AG_SHELL *sh) {
  double gap = 0;
  AG_FACE *f = sh->f;
  do {
    AG_BOUNDARY *b = f->ob;
    do {
      AG_TEDGE *te = b->te0;
      do {
        AG_FACE *g = te->twin && te->twin->owner ? te->twin->owner->owner : nullptr;
        double d[2];
        if (g && te->pedge && ag_crv_domain(te->pedge, d) == 0)
          for (int k = 0; k <= 8; k++) {
            double uv[2], Q[3], st[2] = {0, 0}, R[3];
            int status = 0;
            ag_eval1_0(d[0] + (d[1] - d[0]) * k / 8, te->pedge, uv);
            ag_eval2_0(uv[0], uv[1], f->srf, Q);
            if (ag_pt_on_bs_srf(g->srf, Q, st, &status) == 1 && !status) {
              ag_eval2_0(st[0], st[1], g->srf, R);
              gap = fmax(gap, ag_v_dist(Q, R, 3));
            } else {
              gap = 1e300;
            }
          }
        te = te->next;
      } while (te != b->te0);
      b = b->next;
    } while (b != f->ob);
    f = f->next;
  } while (f != sh->f);
  return gap;
}

TEST(FilTable, TwoEdgesAtOneCorner) {
  // Two convex edges at a corner whose third edge stays sharp (type 7):
  // both fillets cut back to the corner ball, each carried on past it by a
  // fillet against the plane tangent to the ball on the shared face, the
  // two mitred (the far ends are type 5).  At the command's tolerance too.
  const double r = 1.0, q = 1.0 - M_PI / 4.0;
  const double V = 1000.0 - 20.0 * r * r * q + r * r * r * (5.0 / 3.0 - M_PI / 2.0);
  EXPECT_NEAR(V, 995.80383, 1e-5);
  // The shared face keeps (10 - r)^2, the far faces lose a strip each and
  // the end faces a corner each; each fillet is a quarter cylinder of
  // length 10 less the part beyond the mitre, r^2 (pi/2 - 1).
  const double A = 600.0 - (20.0 * r - r * r) - 20.0 * r - 2.0 * r * r * q + 10.0 * M_PI * r -
                   r * r * (M_PI - 2.0);
  const std::vector<Seg3> edges = {{{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 10, 0}}};
  for (double tol : {1e-2, 1e-5}) {
    const std::string name = "tol " + std::to_string(tol);
    FilletRun run;
    run.Go(Box(), edges, r, 0, tol);
    EXPECT_EQ(run.code, 0) << name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage) << " "
                           << (ag_fil_last_report()->step ? ag_fil_last_report()->step : "");
    run.ExpectInputKept();
    if (run.code == 0) {
      ExpectSolid(run.result, V, A, 10, name);
      // The faces are planes and cylinders, the mitre a plane's section of
      // both fillets: every edge lies on both its faces to rounding, at
      // any fitting tolerance.
      EXPECT_LT(TwinGap(run.result), 1e-12) << name;
    }
  }
#if ZT_HAVE_OCCT
  const OcctResult peer = OcctBoxFillet(edges, r);
  EXPECT_GT(peer.volume, 0) << "OCCT gave no checked fillet";
  if (peer.volume > 0) {
    EXPECT_NEAR(peer.volume, V, 1e-5 * V);
  }
#endif
}

TEST(FilTable, ThreeEdgesOfTwoRadiiAtOneCorner) {
  // r = 1, 1, 2 at one corner: no one ball touches all three fillets, so
  // the corner is refused by name rather than closed with a ball that
  // leaves the wrong solid (closed and checked, but not these fillets).
  const std::vector<Seg3> edges = {
      {{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 10, 0}}, {{0, 0, 0}, {0, 0, 10}}};
  const std::vector<double> radii = {1, 1, 2};
  AG_SHELL *sh = Box();
  FilletRun run;
  run.input = sh;
  run.before = static_cast<AG_SHELL *>(ag_ob_copy(sh));
  std::vector<AG_TEDGE *> sel;
  for (const Seg3 &e : edges) sel.push_back(EdgeAlong(sh, e.first, e.second));
  run.zero_before = ag_zero_6;
  run.code = ag_fil_solid_edges(sh, 0, 3, sel.data(), radii.data(), 1e-5, kSine, &run.result,
                                &run.status);
  run.ExpectInputKept();
  EXPECT_EQ(run.code, 4);
  EXPECT_EQ(run.result, nullptr);
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_CORNER);
  EXPECT_EQ(rep->handler, 1);
  EXPECT_GT(rep->vertex, 0);
  EXPECT_STREQ(rep->step, "case 1: radii differ");
#if ZT_HAVE_OCCT
  // OCCT's fillet of the same corner, for the record (its checker accepts
  // it; its volume has no closed form to meet).
  const OcctResult peer = OcctEdgeFillet(OcctBox(), edges, radii);
  printf("OCCT, three edges r = 1, 1, 2: V = %.6f, %d faces\n", peer.volume, peer.faces);
#endif
}

#if ZT_HAVE_OCCT
/* OCCT's box with its four vertical edges rounded with radius rho, then
 * the top edge from (2, 0, 10) to (8, 0, 10) filleted with r (its tangent
 * chain taken along); measured. */
OcctResult OcctTangentLoop(double rho, double r) {
  TopoDS_Shape box = OcctBox();
  BRepFilletAPI_MakeFillet mk(box);
  for (TopExp_Explorer ex(box, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge &E = TopoDS::Edge(ex.Current());
    const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(E)), b = BRep_Tool::Pnt(TopExp::LastVertex(E));
    if (fabs(a.X() - b.X()) < 1e-9 && fabs(a.Y() - b.Y()) < 1e-9) mk.Add(rho, E);
  }
  mk.Build();
  if (!mk.IsDone()) return OcctResult();
  const TopoDS_Shape rounded = mk.Shape();
  BRepFilletAPI_MakeFillet top(rounded);
  for (TopExp_Explorer ex(rounded, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge &E = TopoDS::Edge(ex.Current());
    const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(E)), b = BRep_Tool::Pnt(TopExp::LastVertex(E));
    if (a.Distance(gp_Pnt(2, 0, 10)) + b.Distance(gp_Pnt(8, 0, 10)) < 1e-9 ||
        a.Distance(gp_Pnt(8, 0, 10)) + b.Distance(gp_Pnt(2, 0, 10)) < 1e-9) {
      top.Add(r, E);
    }
  }
  top.Build();
  if (!top.IsDone()) return OcctResult();
  return OcctMeasure(top.Shape());
}
#endif

TEST(FilTable, TangentLoopRoundTheTop) {
  // The box with its four vertical edges rounded (rho = 2): the top face's
  // loop is four lines and four arcs meeting tangentially.  One line
  // selected takes the whole loop along as one chain.
  const double rho = 2.0, q = 1.0 - M_PI / 4.0;
  const double V1 = 1000.0 - 40.0 * rho * rho * q;
  const double A1 = 600.0 - 160.0 - 32.0 * q + 40.0 * M_PI;
  const std::vector<Seg3> vertical = {{{0, 0, 0}, {0, 0, 10}}, {{10, 0, 0}, {10, 0, 10}},
                                      {{10, 10, 0}, {10, 10, 10}}, {{0, 10, 0}, {0, 10, 10}}};
  FilletRun first;
  first.Go(Box(), vertical, rho, 0, 1e-5);
  ASSERT_EQ(first.code, 0);
  ExpectSolid(first.result, V1, A1, 10, "rounded box");
  const Pt3 a = {2, 0, 10}, b = {8, 0, 10};
  struct Row {
    double r;
    int code;
  } rows[] = {{0.5, 0}, {2.5, 3}};
  for (const Row &row : rows) {
    const double r = row.r;
    const std::string name = "r = " + std::to_string(r);
    AG_SHELL *sh = static_cast<AG_SHELL *>(ag_ob_copy(first.result));
    AG_TEDGE *te = EdgeAlong(sh, a, b);
    ASSERT_TRUE(te) << name;
    FilletRun run;
    run.input = sh;
    run.before = static_cast<AG_SHELL *>(ag_ob_copy(sh));
    run.zero_before = ag_zero_6;
    // Fitted to 1e-4: the volume meets its formula to 1e-8.
    run.code = ag_fil_solid_edges(sh, 0, 1, &te, &r, 1e-4, kSine, &run.result, &run.status);
    const AG_FIL_REPORT *rep = ag_fil_last_report();
    EXPECT_EQ(run.code, row.code) << name << ": " << ag_fil_stage_name(rep->stage);
    run.ExpectInputKept();
    if (row.code == 0) {
      // Along the lines a quarter cylinder each (24 long in all); round the
      // arcs the convex rim of a cylinder of radius rho, a full turn.
      const double V = V1 - 24.0 * r * r * q -
                       2.0 * M_PI * r * r * (q * rho - (5.0 / 6.0 - M_PI / 4.0) * r);
      EXPECT_NEAR(V, 963.73955, 1e-5);
      // The top face shrinks to the rounded square of side 10 - 2r with
      // corners of radius rho - r, the walls lose a band r high round the
      // loop, and the fillets come in.
      const double top0 = 100.0 - 4.0 * rho * rho * q;
      const double top1 = (10.0 - 2.0 * r) * (10.0 - 2.0 * r) - 4.0 * (rho - r) * (rho - r) * q;
      const double loop = 24.0 + 2.0 * M_PI * rho;
      const double A = A1 - (top0 - top1) - r * loop + 0.5 * M_PI * r * 24.0 +
                       M_PI * r * (M_PI * (rho - r) + 2.0 * r);
      EXPECT_NEAR(A, 550.83803, 1e-5);
      ExpectSolid(run.result, V, A, 18, name);
    } else {
      // The ball is wider than the arcs: the fold is named on an arc of the
      // caller's loop.
      EXPECT_EQ(run.result, nullptr) << name;
      EXPECT_EQ(rep->stage, AG_FIL_STAGE_FOLD) << name;
      EXPECT_EQ(rep->edge, 0) << name;
      EXPECT_EQ(rep->radius, r) << name;
      ASSERT_TRUE(rep->te) << name;
      const std::vector<AG_TEDGE *> mine = ShellEdges(sh);
      EXPECT_NE(std::find(mine.begin(), mine.end(), rep->te), mine.end()) << name;
      AG_CURVE *c = ag_te_edge(rep->te);
      ASSERT_TRUE(c) << name;
      double d[2], P[3];
      ASSERT_EQ(ag_domain(c, d), 0);
      ASSERT_GE(ag_eval_pt_crv(0.5 * (d[0] + d[1]), c, P), 0);
      double arc = 1e9;
      for (double cx : {2.0, 8.0})
        for (double cy : {2.0, 8.0}) arc = fmin(arc, fabs(hypot(P[0] - cx, P[1] - cy) - rho));
      EXPECT_NEAR(P[2], 10.0, 1e-9) << name;
      EXPECT_LT(arc, 1e-6) << name << ": not an arc of the loop";
    }
#if ZT_HAVE_OCCT
    if (row.code == 0) {
      const OcctResult peer = OcctTangentLoop(rho, r);
      EXPECT_GT(peer.volume, 0) << "OCCT gave no checked fillet";
      if (peer.volume > 0) {
        EXPECT_NEAR(peer.volume, 963.7395517650888, 1e-5 * 963.74) << name;
      }
    }
#endif
  }
}


/* The bump's control point (i, j) of the box's top: z = 10 on the rim,
 * 10 + h on the four inner points. */
std::vector<double> BumpPoint(int i, int j, double h) {
  const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
  return {10.0 * i / 3.0, 10.0 * j / 3.0, 10.0 + (inner ? h : 0.0)};
}

/* The box [0, 10]^3 whose top is the bicubic bump: its rim is the top
 * square, so the sides stay planar and the top edges straight, while the
 * top's slope across them runs from 0 at the corners up the middle. */
AG_SHELL *BumpBox(double h) {
  SrfSpec spec = GridSpec(3, 3, 3, {0, 1}, {0, 1}, [h](int i, int j) { return BumpPoint(i, j, h); });
  AG_SURFACE *bump = ReadSurface(spec).release();
  if (!bump) return nullptr;
  ag_srf_box(bump);
  AG_FACE *faces[6] = {
      QuadFace({0, 0, 0}, {0, 10, 0}, {10, 0, 0}),      // z = 0
      QuadFace({0, 0, 0}, {10, 0, 0}, {0, 0, 10}),      // y = 0
      QuadFace({0, 10, 0}, {0, 10, 10}, {10, 10, 0}),   // y = 10
      QuadFace({0, 0, 0}, {0, 0, 10}, {0, 10, 0}),      // x = 0
      QuadFace({10, 0, 0}, {10, 10, 0}, {10, 0, 10}),   // x = 10
      SrfPolyFace(bump, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0),
  };
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr);
  for (AG_FACE *f : faces) {
    int err = 0;
    if (f) ag_sh_add_face(f, &sh, 0, &err);
  }
  PairTwins(sh);
  ag_sh_set_outer(sh);
  return sh;
}

#if ZT_HAVE_OCCT
/* The same bump box in OCCT, its front top edge filleted with r; measured
 * (volume -1 when a step fails). */
OcctResult OcctBumpBoxFillet(double h, double r) {
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const std::vector<double> P = BumpPoint(i, j, h);
      poles(i + 1, j + 1) = gp_Pnt(P[0], P[1], P[2]);
    }
  Handle(Geom_BezierSurface) bump = new Geom_BezierSurface(poles);
  BRepBuilderAPI_Sewing sew(1e-6);
  sew.Add(BRepBuilderAPI_MakeFace(bump, 1e-9).Face());
  const gp_Pnt c[8] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                       {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
  const int quads[5][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto &q : quads) {
    BRepBuilderAPI_MakePolygon poly(c[q[0]], c[q[1]], c[q[2]], c[q[3]], Standard_True);
    sew.Add(BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True).Face());
  }
  sew.Perform();
  const TopoDS_Shape sewn = sew.SewedShape();
  if (sewn.ShapeType() != TopAbs_SHELL) return OcctResult();
  BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(sewn));
  if (!solid.IsDone()) return OcctResult();
  TopoDS_Shape body = solid.Solid();
  GProp_GProps g;
  BRepGProp::VolumeProperties(body, g);
  if (g.Mass() < 0) body.Reverse();
  BRepFilletAPI_MakeFillet mk(body);
  int added = 0;
  for (TopExp_Explorer ex(body, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge &E = TopoDS::Edge(ex.Current());
    const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(E)), b = BRep_Tool::Pnt(TopExp::LastVertex(E));
    if (fabs(a.Y()) < 1e-9 && fabs(b.Y()) < 1e-9 && fabs(a.Z() - 10) < 1e-9 &&
        fabs(b.Z() - 10) < 1e-9) {
      mk.Add(r, E);
      added++;
      break;  // the explorer meets each edge once per face
    }
  }
  if (added != 1) return OcctResult();
  mk.Build();
  if (!mk.IsDone()) return OcctResult();
  return OcctMeasure(mk.Shape());
}
#endif

TEST(FilTable, OneTopEdgeOfABoxWithABumpTop) {
  // The front top edge between the plane y = 0 and a bicubic top.  Flat
  // (h = 0), the top's offset is no plane, so the fillet is traced and
  // fitted, yet the solid is the plain box's.  With the bump (h = 3) the
  // crease opens from 90 degrees at the corners to 124 in the middle, and
  // the bump's offset ends short of the end faces: the fillet runs on past
  // the top's edge against a wall at each end (two more faces), carried
  // through the corners (type 5).  No closed form there: OCCT's fillet of
  // the same solid is the volume to meet, and the fillet face keeps the
  // rolling ball's invariants (its centre r from the wall and from the
  // bump).
  const double r = 1.0, tol = 1e-4, q = 1.0 - M_PI / 4.0;
  const Pt3 a = {0, 0, 10}, b = {10, 0, 10};
  struct Row {
    double h;
    int faces;
    double V;  // 0: OCCT's
  } rows[] = {{0.0, 7, 1000.0 - 10.0 * r * r * q}, {3.0, 9, 0}};
  for (const Row &row : rows) {
    const double h = row.h;
    const std::string name = "h = " + std::to_string(h);
    {
      // The shape itself: the bump's volume over the box in closed form
      // (the four inner control points weigh (1/4)^2 each).
      AG_SHELL *sh = BumpBox(h);
      ExpectSolid(sh, 1000.0 + 100.0 * h * 4.0 / 16.0, 0, 6, name + ", the shape");
      ag_ob_delete_as(&sh);
    }
    FilletRun whole;
    whole.Go(BumpBox(h), {{a, b}}, r, 0, tol);
    EXPECT_EQ(whole.code, 0) << name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage);
    whole.ExpectInputKept();
    ASSERT_TRUE(whole.result) << name;
    EXPECT_EQ(BoolCheckShell(whole.result, 0, 1), "") << name;
    EXPECT_EQ(FaceCount(whole.result), row.faces) << name;
    const BoolMeasure m = BoolMeasureShell(whole.result, 1e-4, 1e-6);
    if (row.V > 0) {
      EXPECT_NEAR(m.volume, row.V, 1e-6 * row.V) << name;
    }
#if ZT_HAVE_OCCT
    const OcctResult peer = OcctBumpBoxFillet(h, r);
    ASSERT_GT(peer.volume, 0) << name << ": OCCT gave no checked fillet";
    EXPECT_NEAR(m.volume, peer.volume, 1e-4 * peer.volume) << name;
    printf("bump box h = %g, one top edge: V = %.7f, OCCT %.7f\n", h, m.volume, peer.volume);
#endif
    if (h == 0) continue;
    // The fillet face alone: at samples over it the ball's centre, r inside
    // along the normal, lies r from the wall y = 0 and r from the bump.
    FilletRun alone;
    alone.Go(BumpBox(h), {{a, b}}, r, 1, tol);
    ASSERT_EQ(alone.code, 0);
    ASSERT_EQ(FaceCount(alone.result), 1);
    AG_FACE *F = alone.result->f;
    AG_SURFACE *S = F->srf;
    AG_SURFACE *bump = nullptr;
    for (AG_FACE *f = alone.input->f;; f = f->next) {
      if (f->srf && f->srf->mu == 3) bump = f->srf;
      if (f->next == alone.input->f) break;
    }
    ASSERT_TRUE(bump);
    const double u0 = *S->node0->u, u1 = *S->noden->u, v0 = *S->node0->v, v1 = *S->noden->v;
    double worst_wall = 0, worst_bump = 0;
    for (int i = 0; i <= 8; i++)
      for (int j = 0; j <= 4; j++) {
        double P[3], N[3];
        ASSERT_GE(ag_eval2_pt_nrm(u0 + (u1 - u0) * i / 8, v0 + (v1 - v0) * j / 4, S, 1, P, N), 0);
        if (F->flipnorm) ag_v_neg(N, N, 3);
        double C[3];
        for (int k = 0; k < 3; k++) C[k] = P[k] - r * N[k];
        worst_wall = fmax(worst_wall, fabs(C[1] - r));
        double uv[2] = {C[0] / 10.0, C[1] / 10.0}, Q[3];
        int st = 0;
        ASSERT_EQ(ag_pt_on_bs_srf(bump, C, uv, &st), 1);
        ag_eval2_0(uv[0], uv[1], bump, Q);
        worst_bump = fmax(worst_bump, fabs(ag_v_dist(C, Q, 3) - r));
      }
    EXPECT_LT(worst_wall, 2 * tol);
    EXPECT_LT(worst_bump, 2 * tol);
  }
}

}  // namespace
