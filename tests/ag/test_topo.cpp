// Boundary representation: the constructors' ring and child rules, face,
// loop, edge and shell checks (with the nested-fault codes), orientation
// against the shoelace area of dense samples, the edge's slots through its
// own or its twin's curve, the hand-over of the 3D curve on delete, and the
// streams with their twin lists and refusals of outside input.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_face_edit.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* Big-endian ints of a stream, for reading the items a writer produced. */
int IntAt(const Bytes &b, size_t at) {
  return (int)((uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 |
               (uint32_t)b[at + 3]);
}

/* The offset just behind the first zero-terminated occurrence of name. */
size_t After(const Bytes &b, const std::string &name, size_t from = 0) {
  for (size_t i = from; i + name.size() < b.size(); i++)
    if (memcmp(&b[i], name.c_str(), name.size() + 1) == 0) return i + name.size() + 1;
  return b.size();
}

std::vector<int> Revedges(const std::vector<AG_TEDGE *> &edges) {
  std::vector<int> out;
  for (AG_TEDGE *te : edges) out.push_back(te->revedge);
  return out;
}

/* The position of each edge's twin in the list (1-based, 0 none). */
std::vector<int> TwinPositions(const std::vector<AG_TEDGE *> &edges) {
  std::vector<int> out;
  for (AG_TEDGE *te : edges) {
    int k = 0;
    for (size_t i = 0; i < edges.size(); i++)
      if (te->twin == edges[i]) k = (int)i + 1;
    out.push_back(k);
  }
  return out;
}

template <typename T>
T *Read(const Bytes &bytes) {
  ObPtr ob = ReadStream(bytes);
  return ob ? static_cast<T *>(ob.release()) : nullptr;
}

/* Replaces the big-endian int at offset at. */
void PutInt(Bytes *b, size_t at, int v) {
  for (int i = 0; i < 4; i++) (*b)[at + i] = (unsigned char)((uint32_t)v >> (24 - 8 * i));
}

}  // namespace

// ---------------------------------------------------------------------------
// Constructors
// ---------------------------------------------------------------------------

TEST(TopoBuild, RingAndChildRules) {
  FacePtr f(ag_bld_face(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->next, f.get());
  EXPECT_EQ(f->prev, f.get());
  AG_FACE *g = ag_bld_face(f.get(), nullptr, nullptr, nullptr, 0, 0, nullptr);
  AG_FACE *h = ag_bld_face(f.get(), nullptr, nullptr, nullptr, 0, 0, nullptr);
  // Given only next = F, each new face becomes F's prev: the end of F's ring.
  EXPECT_EQ(f->prev, h);
  EXPECT_EQ(h->prev, g);
  EXPECT_EQ(g->prev, f.get());
  EXPECT_EQ(f->next, g);
  EXPECT_EQ(h->next, f.get());
  // A shell made on the ring owns every face of it.
  ShellPtr sh(ag_bld_sh(nullptr, nullptr, nullptr, 0, f.release()));
  ASSERT_TRUE(sh);
  EXPECT_EQ(ag_ob_count(sh.get()), 3);
  for (AG_OB *x : {ag_ob_get(sh.get(), 0), ag_ob_get(sh.get(), 1), ag_ob_get(sh.get(), -1)})
    EXPECT_EQ(static_cast<AG_FACE *>(x)->owner, sh.get());
  EXPECT_EQ(ag_ob_get(sh.get(), -1), h);
  EXPECT_EQ(ag_ob_get(sh.get(), -3), sh->f);
  EXPECT_EQ(ag_ob_get(sh.get(), 3), nullptr);
  EXPECT_EQ(ag_ob_get(sh.get(), -4), nullptr);
}

TEST(TopoBuild, EdgeWithTwinLinksBothWays) {
  AG_TEDGE *a = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1, nullptr, 0, nullptr);
  AG_TEDGE *b = ag_bld_te(nullptr, a, nullptr, nullptr, 0, 1, -1, 1, nullptr, 0, a);
  EXPECT_EQ(a->twin, b);
  EXPECT_EQ(b->twin, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, a);
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, a);
  EXPECT_EQ(a->owner, bnd);
  EXPECT_EQ(b->owner, bnd);
  EXPECT_EQ(ag_ob_count(bnd), 2);
  ag_db_bnd(&bnd);
  EXPECT_EQ(bnd, nullptr);
}

TEST(TopoBuild, FaceOnAPlaneSurfaceGetsItsTwoCoordinatesInTheBox) {
  // A surface of dimension 2 has a box of two coordinates: the face box
  // (three) takes them and 0 for the third, reading nothing beyond.
  SrfSpec flat = GridSpec(2, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{2.0 * i, 3.0 * j};
  });
  AG_SURFACE *srf = ReadSurface(flat).release();
  ASSERT_NE(srf, nullptr);
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, nullptr);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(std::vector<double>(face->box->min, face->box->min + 3),
            (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(std::vector<double>(face->box->max, face->box->max + 3),
            (std::vector<double>{2, 3, 0}));
  ag_db_face(&face);
}

TEST(TopoBuild, AddFaceMakesOrGrowsTheShell) {
  AG_SHELL *sh = nullptr;
  int err = 7;
  AG_FACE *a = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(ag_sh_add_face(a, &sh, 0, &err), 0);
  EXPECT_EQ(err, 0);
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->f, a);
  EXPECT_EQ(a->owner, sh);
  AG_FACE *b = QuadFace({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
  EXPECT_EQ(ag_sh_add_face(b, &sh, 0, &err), 0);
  EXPECT_EQ(sh->f, a);
  EXPECT_EQ(a->prev, b);
  EXPECT_EQ(b->owner, sh);
  EXPECT_EQ(ag_sh_add_face(nullptr, &sh, 0, &err), -1);
  EXPECT_EQ(ag_ob_count(sh), 2);
  ag_ob_delete_as(&sh);
}

TEST(TopoBuild, AddFaceSetsTheBoxAndOrientation) {
  // Two faces of an open shell: the box spans both and the shell checks
  // sound without any refresh by the caller.
  AG_SHELL *sh = nullptr;
  ASSERT_EQ(0, ag_sh_add_face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &sh, 0, nullptr));
  ASSERT_EQ(0, ag_sh_add_face(QuadFace({0, 0, 2}, {1, 0, 2}, {0, 1, 3}), &sh, 0, nullptr));
  ShellPtr hold(sh);
  EXPECT_EQ(0, ag_check(sh));
  EXPECT_EQ(0, sh->outer);
  EXPECT_EQ((std::vector<double>{0, 0, 0}), std::vector<double>(sh->box->min, sh->box->min + 3));
  EXPECT_EQ((std::vector<double>{1, 1, 3}), std::vector<double>(sh->box->max, sh->box->max + 3));
}

TEST(TopoBuild, AddFaceWithMatchJoinsOrAppendsTurned) {
  // The square [1, 2] x [0, 1] next to the unit square: with the same
  // normal its side x = 1 runs against the first face's and joins; with
  // the other normal it joins only turned over, so it goes in unjoined
  // with the turned orientation.
  const struct {
    const char *name;
    Pt3 p00, p10, p01;
    int result, flipnorm, twins;
  } cases[] = {{"same normal", {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, 1, 0, 1},
               {"opposite normal", {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, 0, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AG_SHELL *sh = nullptr;
    ASSERT_EQ(0, ag_sh_add_face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &sh, 1, nullptr));
    ShellPtr hold(sh);
    AG_FACE *b = QuadFace(c.p00, c.p10, c.p01);
    int err = 7;
    EXPECT_EQ(c.result, ag_sh_add_face(b, &sh, 1, &err));
    EXPECT_EQ(0, err);
    EXPECT_EQ(2, FaceCount(sh));
    EXPECT_EQ(sh, b->owner);
    EXPECT_EQ(c.flipnorm, b->flipnorm);
    int twins = 0;
    for (AG_TEDGE *te : FaceEdges(b)) twins += te->twin != nullptr;
    EXPECT_EQ(c.twins, twins);
    EXPECT_EQ(0, ag_check(sh));
  }
}

TEST(TopoBuild, RingDeletesFreeEveryRecord) {
  AG_SHELL *sh = CubeShell();
  AG_FACE *head = sh->f;
  sh->f = nullptr;
  ag_db_faces(&head);  // twins across faces hand their curves over as they go
  ag_ob_delete_as(&sh);
  FacePtr face(SeamFace());
  AG_TEDGE *te0 = face->ob->te0;
  face->ob->te0 = nullptr;
  ag_db_tes(&te0);
  EXPECT_EQ(ag_ob_count(face->ob), 0);
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

TEST(TopoCheck, FixturesAreSound) {
  FacePtr quad(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 1}));
  EXPECT_EQ(ag_check(quad.get()), 0);
  FacePtr seam(SeamFace());
  EXPECT_EQ(ag_check(seam.get()), 0);
  for (AG_TEDGE *te : FaceEdges(seam.get())) EXPECT_EQ(ag_check(te), 0);
  ShellPtr cube(CubeShell());
  EXPECT_EQ(ag_check(cube.get()), 0);
  for (AG_TEDGE *te : ShellEdges(cube.get())) EXPECT_NE(te->twin, nullptr);
}

TEST(TopoCheck, ALoopWhoseLinksCircleElsewhereIsWalkedOnce) {
  // The last edge's next points back at the second: the walk from the
  // head never returns to it.  Every walk still ends, meets each edge
  // once, and the delete frees each edge once (the sanitizers see it).
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *bnd = face->ob;
  AG_TEDGE *e0 = bnd->te0, *e1 = e0->next, *e3 = e0->prev;
  e3->next = e1;
  EXPECT_EQ(ag_ob_count(bnd), 4);
  EXPECT_EQ(ag_ob_copy(bnd), nullptr);
  EXPECT_NE(ag_check(bnd), 0);
  EXPECT_NE(ag_compare(bnd, bnd), 0);  // a ring that does not close
  {
    PrintCapture capture;
    EXPECT_EQ(ag_ob_print(bnd, 3), 0);
    EXPECT_EQ(capture.text().find("Boundary Tedge 5"), std::string::npos);
  }
  const double v[3] = {1, 0, 0};
  EXPECT_EQ(ag_translate(face.get(), v), 0);
  double P[3];
  ag_ob_end_pt(e3, P);
  EXPECT_EQ(P[0], 1.0);  // moved once: (0, 0, 0) + (1, 0, 0)
  EXPECT_EQ(P[1], 0.0);
  EXPECT_EQ(ag_face_reparam_cp_len(face.get()), 0);
  // A face ring of the same shape: the shell's walks end too.
  ShellPtr sh(CubeShell());
  AG_FACE *f0 = sh->f;
  f0->prev->next = f0->next;
  EXPECT_EQ(ag_ob_count(sh.get()), 6);
  EXPECT_EQ(ag_translate(sh.get(), v), -1);
  // The ring delete along prev: the links of an edge ring that circle
  // back short of the head along prev still free each edge once.
  FacePtr other(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *t0 = other->ob->te0;
  t0->next->prev = t0->prev;  // t3 <- t1: along prev t0, t3, t2, t1, t3
  other->ob->te0 = nullptr;
  ag_db_tes(&t0);
}

TEST(TopoCheck, MessagesKeepTheirTexts) {
  EXPECT_STREQ(ag_message(AG_ID_FACE, 9), "9: Tne face has an inner boundary with ->btype != 1.");
  EXPECT_STREQ(ag_message(AG_ID_BOUNDARY, 11),
               "11: Outer boundary does not have counter-clockwise orientation");
  EXPECT_STREQ(ag_message(AG_ID_BOUNDARY, 14),
               "14: The tedges's 3D edgesdo not form a continuous curve.");
  EXPECT_STREQ(ag_message(AG_ID_TEDGE, 18),
               "18: ag_domian() was unable to determine the pedge's domain");
  EXPECT_STREQ(ag_message(AG_ID_SHELL, 14), "14: The shell's faces have inconsistant normals.");
  EXPECT_STREQ(ag_message(AG_ID_ASSEMBLY, 503),
               "3: The AG_ASSEMBLYs have different bounding boxes.");
}

TEST(TopoCheck, FaceWithoutLoops) {
  FacePtr face(ag_bld_face(nullptr, nullptr, nullptr, PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                           0, 0, nullptr));
  EXPECT_EQ(ag_check(face.get()), 10);
  bool ok = false;
  const Bytes bytes = StreamBytes(face.get(), &ok);
  ASSERT_TRUE(ok);
  // Item 1 (1), the surface frame, then at once the end of loops and n 0.
  const size_t body = After(bytes, "AG_FACE");
  EXPECT_EQ(IntAt(bytes, body), 1);
  const Bytes srf = StreamBytes(face->srf);
  const size_t end = body + 4 + srf.size();
  EXPECT_EQ(IntAt(bytes, end), 0);
  EXPECT_EQ(IntAt(bytes, end + 4), 0);
  std::unique_ptr<AG_FACE, TopoDeleter<AG_FACE>> back(Read<AG_FACE>(bytes));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ob, nullptr);
  EXPECT_EQ(ag_compare(face.get(), back.get()), 0);
}

/* A loop of two edges along the same segment, there and back. */
AG_BOUNDARY *ThereAndBack(AG_FACE *face) {
  AG_TEDGE *a = ag_bld_te(nullptr, nullptr, nullptr, LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1), 0,
                          0, -1, 1, LineCurve({0, 0}, {1, 0}, 0, 1), 0, nullptr);
  ag_bld_te(a, nullptr, nullptr, LineCurve({1, 0, 0}, {0, 0, 0}, 0, 1), 0, 0, -1, 1,
            LineCurve({1, 0}, {0, 0}, 0, 1), 0, nullptr);
  return ag_bld_bnd(nullptr, nullptr, face, 0, a);
}

TEST(TopoCheck, LoopFaults) {
  // Zero area outer loop.
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *flat = ThereAndBack(face.get());
  EXPECT_EQ(ag_bnd_sense(flat), 0);
  EXPECT_EQ(ag_check(flat), 11);
  ag_db_bnd(&flat);
  // A counter-clockwise inner loop: the outer loop's copy marked inner.
  AG_BOUNDARY *inner = static_cast<AG_BOUNDARY *>(ag_ob_copy(face->ob));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->owner, nullptr);
  EXPECT_EQ(inner->next, inner);
  inner->btype = 1;
  inner->owner = face.get();
  inner->prev = face->ob;
  inner->next = face->ob;
  face->ob->next = face->ob->prev = inner;
  for (AG_TEDGE *te = inner->te0;; te = te->next) {
    te->owner = inner;
    if (te->next == inner->te0) break;
  }
  EXPECT_EQ(ag_check(inner), 12);
  EXPECT_EQ(ag_check(face.get()), 2);
  // btype 2 is found after the continuity tests.
  inner->btype = 2;
  EXPECT_EQ(ag_check(inner), 13);
  ag_db_bnd(&inner);
  EXPECT_EQ(face->ob->next, face->ob);
  EXPECT_EQ(ag_check(face.get()), 0);
}

TEST(TopoCheck, PcurvesThatDoNotMeet) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  // The second edge's p-curve starts 0.01 above the first one's end; its
  // tolerance lets the edge itself pass.
  AG_TEDGE *te = face->ob->te0->next;
  ag_ob_delete_as(&te->pedge);
  te->pedge = LineCurve({1, 0.01}, {1, 1}, 0, 1);
  te->e_tol = 0.1;
  EXPECT_EQ(ag_check(te), 0);
  EXPECT_EQ(ag_check(face->ob), 8);
}

/* The shoelace area of dense samples of the loop's p-curves. */
double SampledArea(AG_BOUNDARY *bnd) {
  double sum = 0.0;
  AG_TEDGE *te = bnd->te0;
  do {
    double d[2];
    ag_domain(te->pedge, d);
    const int n = 400;
    double prev[2];
    ag_eval1_0(d[0], te->pedge, prev);
    for (int i = 1; i <= n; i++) {
      double P[2];
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / n, te->pedge, P);
      sum += prev[0] * P[1] - P[0] * prev[1];
      prev[0] = P[0];
      prev[1] = P[1];
    }
    te = te->next;
  } while (te != bnd->te0);
  return 0.5 * sum;
}

/* A loop of p-curves only, from pieces given as control polygons of
 * degree m over [0, 1]. */
AG_BOUNDARY *PcurveLoop(int m, const std::vector<std::vector<double>> &polys, int rat = 0) {
  AG_TEDGE *first = nullptr;
  for (const auto &p : polys) {
    AG_CURVE *c = MakeCurve(2, {MakeClamped(2, m, p, rat)});
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, nullptr, 0, 0, -1, 1, c, 0, nullptr);
    if (!first) first = te;
  }
  return ag_bld_bnd(nullptr, nullptr, nullptr, 0, first);
}

TEST(TopoCheck, SenseAgreesWithSampledArea) {
  struct Case {
    const char *name;
    int m, rat;
    std::vector<std::vector<double>> polys;
  };
  const Case cases[] = {
      {"square", 1, 0, {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}}},
      {"square cw", 1, 0, {{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}}},
      // A lens of two quadratic arcs, bulging either way.
      {"lens", 2, 0, {{0, 0, 1, -1, 2, 0}, {2, 0, 1, 1, 0, 0}}},
      {"lens cw", 2, 0, {{0, 0, 1, 1, 2, 0}, {2, 0, 1, -1, 0, 0}}},
      // An S-shaped cubic closed by a line: the polygon crosses the curve.
      {"s-curve", 3, 0, {{0, 0, 1, 2, 2, -2, 3, 0}, {3, 0, 3, -1, 0, -1, 0, 0}}},
      // A rational quadratic arc (weights stored plain) closed by its chord.
      {"arc", 2, 1, {{1, 0, 1, 1, 1, 0.7071067811865476, 0, 1, 1}, {0, 1, 1, 0.5, 0.5, 1, 1, 0, 1}}},
  };
  for (const Case &c : cases) {
    AG_BOUNDARY *bnd = PcurveLoop(c.m, c.polys, c.rat);
    const double area = SampledArea(bnd);
    ASSERT_GT(fabs(area), 1e-3) << c.name;
    EXPECT_EQ(ag_bnd_sense(bnd), area > 0 ? 1 : -1) << c.name;
    ag_db_bnd(&bnd);
  }
  AG_BOUNDARY *empty = ag_bld_bnd(nullptr, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(ag_bnd_sense(empty), 0);
  EXPECT_EQ(ag_check(empty), 9);
  ag_db_bnd(&empty);
}

TEST(TopoCheck, EdgeCases) {
  struct Case {
    const char *name;
    void (*edit)(AG_SHELL *sh, AG_TEDGE *te);
    int edge, shell;
  };
  const Case cases[] = {
      {"sound", [](AG_SHELL *, AG_TEDGE *) {}, 0, 0},
      {"twins both revedge 0", [](AG_SHELL *, AG_TEDGE *te) { te->twin->revedge = 0; }, 9, 14},
      {"one face flipped",
       [](AG_SHELL *, AG_TEDGE *te) { te->owner->owner->flipnorm = 1; }, 9, 14},
      {"gcon -2",
       [](AG_SHELL *, AG_TEDGE *te) { te->gcon = -2; te->twin->gcon = -2; }, 0, 0},
      {"gcon 3", [](AG_SHELL *, AG_TEDGE *te) { te->gcon = 3; }, 39, 16},
      {"gcon 2", [](AG_SHELL *, AG_TEDGE *te) { te->gcon = 2; }, 0, 0},
      {"mono 0", [](AG_SHELL *, AG_TEDGE *te) { te->mono = 0; }, 36, 16},
      {"revedge 2", [](AG_SHELL *, AG_TEDGE *te) { te->twin->revedge = 2; }, 0, 16},
      {"twin is itself", [](AG_SHELL *, AG_TEDGE *te) { te->twin->twin = te->twin; }, 0, 16},
  };
  for (const Case &c : cases) {
    ShellPtr sh(CubeShell());
    AG_TEDGE *te = sh->f->ob->te0;  // owns its line; the twin has none
    ASSERT_NE(te->edge, nullptr);
    ASSERT_EQ(te->twin->edge, nullptr);
    c.edit(sh.get(), te);
    EXPECT_EQ(ag_check(te), c.edge) << c.name;
    EXPECT_EQ(ag_check(sh.get()), c.shell) << c.name;
  }
  // The literal case: two twins with revedge 0 on faces of equal flipnorm.
  ShellPtr sh(CubeShell());
  AG_TEDGE *tw = sh->f->ob->te0->twin;
  tw->revedge = 0;
  EXPECT_EQ(ag_check(tw), 9);
  tw->revedge = 1;
  // Flipping both faces keeps the pair running opposite ways.
  sh->f->flipnorm = 1;
  EXPECT_EQ(ag_check(tw), 9);
  tw->owner->owner->flipnorm = 1;
  EXPECT_EQ(ag_check(tw), 0);
  EXPECT_EQ(ag_check(sh->f->ob->te0), 0);
}

TEST(TopoCheck, FreeEdgesAndKinks) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *te = face->ob->te0;
  te->gcon = 0;
  EXPECT_EQ(ag_check(te), 33);
  te->gcon = -1;
  // A kinked p-curve never gives 34: the first edge's p-curve bends at
  // (0.5, 0.1), its ends still meet the 3D line's, and only the interior
  // test finds the line 0.05 away from it (no tolerance: 43).
  ag_ob_delete_as(&te->pedge);
  te->pedge = MakeCurve(2, {MakeSpline(2, 1, {0, 0.5, 1}, {0, 0, 0.5, 0.1, 1, 0})});
  EXPECT_EQ(ag_check(te), 43);
  // No 3D curve at all and not singular.
  ag_ob_delete_as(&te->edge);
  EXPECT_EQ(ag_check(te), 12);
}

TEST(TopoCheck, ShellOuterFlags) {
  ShellPtr cube(CubeShell());
  cube->outer = 0;
  EXPECT_EQ(ag_check(cube.get()), 12);
  cube->outer = -2;
  EXPECT_EQ(ag_check(cube.get()), 8);
  AG_SHELL *open = nullptr;
  ag_sh_add_face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &open, 0, nullptr);
  ag_box_update(open);
  EXPECT_EQ(ag_check(open), 0);
  open->outer = 1;
  EXPECT_EQ(ag_check(open), 10);
  open->outer = -1;
  EXPECT_EQ(ag_check(open), 11);
  ag_ob_delete_as(&open);
}

// ---------------------------------------------------------------------------
// Trimmed-edge slots
// ---------------------------------------------------------------------------

/* A lone edge with revedge 1 on a quadratic curve over [-2, -1] (interior
 * knot -1.7) and a p-curve over [1, 2]. */
AG_TEDGE *ReversedEdge() {
  AG_SPLINE *bs =
      MakeSpline(3, 2, {-2, -2, -1.7, -1, -1}, {0, 0, 0, 1, 2, 0, 2, 1, 1, 3, 0, 2});
  AG_CURVE *edge = MakeCurve(3, {bs});
  return ag_bld_te(nullptr, nullptr, nullptr, edge, 0, 1, -1, 1,
                   LineCurve({1, 0}, {2, 0}, 1, 2), 0, nullptr);
}

TEST(TopoEdge, ReversedEdgeTurnsItsCurve) {
  AG_TEDGE *te = ReversedEdge();
  double d[2];
  ASSERT_EQ(ag_domain(te, d), 0);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[1], 2);
  double P[3], D[3], Q[3], E[3];
  ASSERT_GE(ag_eval1_1(1.5, te, P, D), 0);
  ASSERT_GE(ag_eval1_1_left(-1.5, te->edge, Q, E), 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_DOUBLE_EQ(P[i], Q[i]);
    EXPECT_DOUBLE_EQ(D[i], -E[i]);
  }
  // At the interior knot the side matters: from the right of 1.7 is the
  // curve from the left of -1.7.
  ASSERT_GE(ag_eval1_1(1.7, te, P, D), 0);
  ASSERT_GE(ag_eval1_1_left(-1.7, te->edge, Q, E), 0);
  for (int i = 0; i < 3; i++) EXPECT_DOUBLE_EQ(D[i], -E[i]);
  ASSERT_EQ(ag_nknots(te), 2);
  double k[3];
  ASSERT_EQ(ag_knots(te, k), 3);
  EXPECT_DOUBLE_EQ(k[0], 1);
  EXPECT_DOUBLE_EQ(k[1], 1.7);
  EXPECT_DOUBLE_EQ(k[2], 2);
  double t = 0, s = 0;
  ASSERT_GE(ag_eval1_0(-1.25, te->edge, Q), 0);
  EXPECT_EQ(ag_pt_on_ob(te, Q, 1e-9, &t), ag_pt_on_ob(te->edge, Q, 1e-9, &s));
  ag_db_te(&te);
}

TEST(TopoEdge, TwinCurveAnswersButDoesNotMove) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *owner = sh->f->ob->te0, *tw = owner->twin;
  ASSERT_EQ(tw->edge, nullptr);
  EXPECT_EQ(ag_box(tw), ag_box(owner->edge));
  EXPECT_EQ(ag_dim(tw), 3);
  double P[3], Q[3];
  ASSERT_GE(ag_eval1_0(-0.25, tw, P), 0);
  ASSERT_GE(ag_eval1_0(0.25, owner, Q), 0);
  for (int i = 0; i < 3; i++) EXPECT_DOUBLE_EQ(P[i], Q[i]);
  double k[2];
  ASSERT_EQ(ag_knots(tw, k), 2);
  EXPECT_EQ(k[0], -1);
  EXPECT_EQ(k[1], 0);
  double t = 0, s = 0;
  EXPECT_EQ(ag_pt_on_ob(tw, Q, 1e-9, &t), ag_pt_on_ob(owner->edge, Q, 1e-9, &s));
  // Transforms of the twin leave the shared curve alone.
  const double v[3] = {5, 5, 5};
  EXPECT_EQ(ag_translate(tw, v), 0);
  ASSERT_GE(ag_eval1_0(0.25, owner, P), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(P[i], Q[i]);
}

TEST(TopoEdge, LocateAgainstTheCurveDomain) {
  AG_TEDGE *te = ReversedEdge();
  const double tol = 1e-10;
  struct Case {
    double t;
    int code;
  };
  const Case cases[] = {{-3, 0}, {-2 - 2 * tol, 0}, {-2 - tol / 2, 3}, {-2, 2},
                        {-2 + tol / 2, 2}, {-1.5, 1}, {-1, 2}, {-1 + tol / 2, 3}, {0, 0}};
  for (const Case &c : cases) EXPECT_EQ(ag_pob1_locate(te, c.t), c.code) << c.t;
  ag_db_te(&te);
}

TEST(TopoEdge, DeleteHandsTheCurveToTheTwin) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *owner = sh->f->ob->te0, *tw = owner->twin;
  AG_CURVE *line = owner->edge;
  AG_BOUNDARY *loop = owner->owner;
  AG_TEDGE *after = owner->next, *before = owner->prev;
  tw->gcon = 1;
  owner->gcon = 1;
  ag_db_te(&owner);
  EXPECT_EQ(tw->edge, line);
  EXPECT_EQ(line->owner, tw);
  EXPECT_EQ(tw->twin, nullptr);
  EXPECT_EQ(tw->gcon, -1);
  // The loop stays a ring headed by the next edge.
  EXPECT_EQ(loop->te0, after);
  EXPECT_EQ(before->next, after);
  EXPECT_EQ(after->prev, before);
  EXPECT_EQ(ag_ob_count(loop), 3);
  // A lone edge leaves its loop empty.
  AG_TEDGE *lone = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1, nullptr, 0, nullptr);
  AG_BOUNDARY *b = ag_bld_bnd(nullptr, nullptr, nullptr, 0, lone);
  ag_db_te(&lone);
  EXPECT_EQ(b->te0, nullptr);
  ag_db_bnd(&b);
}

TEST(TopoEdge, CopyIsLoose) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *te = sh->f->ob->te0;
  te->gcon = 2;
  ObPtr c(ag_ob_copy(te));
  ASSERT_TRUE(c);
  AG_TEDGE *copy = static_cast<AG_TEDGE *>(c.get());
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->owner, nullptr);
  EXPECT_EQ(copy->twin, nullptr);
  EXPECT_EQ(copy->gcon, 2);
  EXPECT_NE(copy->edge, te->edge);
  EXPECT_EQ(ag_compare(copy->edge, te->edge), 0);
  EXPECT_EQ(ag_compare(copy, te), 0);
  copy->gcon = -1;
  EXPECT_EQ(ag_compare(copy, te), 0);  // -1 on either side is not a difference
  copy->revedge = 1;
  EXPECT_EQ(ag_compare(copy, te), 503);
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

/* The twin list of a face stream: n and the indices. */
std::vector<int> FaceTwinList(const Bytes &bytes, AG_FACE *face) {
  // The list follows the last loop frame and the end marker: find it by
  // writing the face's frame prefix without the list.
  size_t at = After(bytes, "AG_FACE") + 4 + StreamBytes(face->srf).size();
  AG_BOUNDARY *b = face->ob;
  do {
    at += 4;
    at += StreamBytes(b).size();
    b = b->next;
  } while (b != face->ob);
  at += 4;  // end of loops
  std::vector<int> out;
  const int n = IntAt(bytes, at);
  out.push_back(n);
  for (int i = 0; i < n; i++) out.push_back(IntAt(bytes, at + 4 + 4 * (size_t)i));
  return out;
}

TEST(TopoStream, SeamFaceTwinsRoundTrip) {
  FacePtr face(SeamFace());
  const std::vector<int> rev = Revedges(FaceEdges(face.get()));
  bool ok = false;
  const Bytes bytes = StreamBytes(face.get(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Revedges(FaceEdges(face.get())), rev);
  EXPECT_EQ(FaceTwinList(bytes, face.get()), (std::vector<int>{4, 0, 4, 0, 2}));
  FacePtr back(Read<AG_FACE>(bytes));
  ASSERT_TRUE(back);
  const std::vector<AG_TEDGE *> e = FaceEdges(back.get());
  EXPECT_EQ(e[1]->twin, e[3]);
  EXPECT_EQ(e[3]->twin, e[1]);
  EXPECT_EQ(Revedges(e), rev);
  // Compared before the check, which computes the p-curves' boxes.
  EXPECT_EQ(ag_compare(face.get(), back.get()), 0);
  EXPECT_EQ(ag_check(back.get()), 0);
  // The checked-in seed is this face.
  EXPECT_TRUE(DataFile("ag_seam_face.ag") == bytes) << "golden ag_seam_face.ag";
}

TEST(TopoStream, TwinsInOtherFacesWriteNoList) {
  ShellPtr sh(CubeShell());
  const Bytes bytes = StreamBytes(sh->f);
  EXPECT_EQ(FaceTwinList(bytes, sh->f), (std::vector<int>{0}));
}

TEST(TopoStream, RevedgeIsZeroOrOneAfterEveryWrite) {
  FacePtr face(SeamFace());
  std::vector<AG_TEDGE *> e = FaceEdges(face.get());
  e[0]->revedge = -1;
  bool ok = false;
  StreamBytes(face.get(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Revedges(e), (std::vector<int>{1, 0, 0, 1}));
  // A failing write (the third edge refuses its gcon) restores them too.
  e[0]->revedge = -1;
  e[2]->gcon = 7;
  StreamBytes(face.get(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Revedges(e), (std::vector<int>{1, 0, 0, 1}));
  // And so does a failing shell write.
  ShellPtr sh(CubeShell());
  std::vector<AG_TEDGE *> all = ShellEdges(sh.get());
  const std::vector<int> rev = Revedges(all);
  all[13]->gcon = 9;
  StreamBytes(sh.get(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Revedges(all), rev);
  all[13]->gcon = -1;
  sh->outer = 3;
  StreamBytes(sh.get(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Revedges(all), rev);
}

TEST(TopoStream, ShellRoundTripRestoresEveryTwin) {
  ShellPtr sh(CubeShell());
  const std::vector<AG_TEDGE *> all = ShellEdges(sh.get());
  bool ok = false;
  const Bytes bytes = StreamBytes(sh.get(), &ok);
  ASSERT_TRUE(ok);
  ShellPtr back(Read<AG_SHELL>(bytes));
  ASSERT_TRUE(back);
  const std::vector<AG_TEDGE *> got = ShellEdges(back.get());
  EXPECT_EQ(TwinPositions(got), TwinPositions(all));
  EXPECT_EQ(Revedges(got), Revedges(all));
  EXPECT_EQ(ag_compare(sh.get(), back.get()), 0);
  EXPECT_EQ(ag_check(back.get()), 0);
  EXPECT_TRUE(DataFile("ag_cube_shell.ag") == bytes) << "golden ag_cube_shell.ag";
  // A memory image reads back the same way.
  ObPtr image = ReadImage(MemImage(sh.get()));
  ASSERT_TRUE(image);
  EXPECT_EQ(ag_compare(sh.get(), image.get()), 0);
}

TEST(TopoStream, ShellAndFaceReadersRefuseBadTwinLists) {
  ShellPtr sh(CubeShell());
  const Bytes good = StreamBytes(sh.get());
  const size_t n_at = good.size() - 4 * 24 - 4 - (4 + 6 * 8) - 4;
  ASSERT_EQ(IntAt(good, n_at), 24);
  std::vector<int> list;
  for (int i = 0; i < 24; i++) list.push_back(IntAt(good, n_at + 4 + 4 * i));
  struct Case {
    const char *name;
    int at;  /* -1: the count */
    int value;
  };
  const Case cases[] = {
      {"count too small", -1, 23}, {"count too large", -1, 25}, {"count negative", -1, -1},
      {"index past the end", 0, 25}, {"negative index", 0, -3}, {"own position", 0, 1},
      {"not pointing back", 0, list[0] == 2 ? 3 : 2}, {"twin dropped", 0, 0},
  };
  for (const Case &c : cases) {
    Bytes bad = good;
    PutInt(&bad, c.at < 0 ? n_at : n_at + 4 + 4 * (size_t)c.at, c.value);
    EXPECT_FALSE(ReadStream(bad)) << c.name;
  }
  // A shell whose first int is 0 (no face) is refused.
  Bytes none = good;
  PutInt(&none, After(good, "AG_SHELL"), 0);
  EXPECT_FALSE(ReadStream(none));
  // The seam face's list: a link to the edge itself or one way only.
  FacePtr face(SeamFace());
  const Bytes fb = StreamBytes(face.get());
  const size_t at = fb.size() - 4 - 4 - (4 + 6 * 8) - 4 * 4;
  ASSERT_EQ(IntAt(fb, at - 4), 4);
  for (const std::vector<int> &l : {std::vector<int>{0, 2, 0, 2}, std::vector<int>{0, 4, 0, 0},
                                    std::vector<int>{0, 4, 0, 5}}) {
    Bytes bad = fb;
    for (int i = 0; i < 4; i++) PutInt(&bad, at + 4 * i, l[i]);
    EXPECT_FALSE(ReadStream(bad));
  }
}

TEST(TopoStream, ReadersRequireTheirClasses) {
  // A loop whose member is a curve, a face whose surface is a curve, a
  // shell holding a loop: each refused.
  AG_CURVE *crv = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
  const Bytes curve = StreamBytes(crv);
  ag_db_crv(&crv);
  const auto frame = [](const char *name, const std::vector<Bytes> &parts) {
    Bytes b(name, name + strlen(name) + 1);
    for (const Bytes &p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  const auto ints = [](std::vector<int> v) {
    return StreamOf([&](FILE *f) {
      for (int x : v)
        if (ag_write_int(x, f)) return -1;
      return 0;
    });
  };
  EXPECT_FALSE(ReadStream(frame("AG_BOUNDARY", {ints({1}), curve, ints({0, 0})})));
  EXPECT_FALSE(ReadStream(frame("AG_FACE", {ints({1}), curve, ints({0, 0, 0, 0, 0})})));
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  const Bytes loop = StreamBytes(face->ob);
  EXPECT_FALSE(ReadStream(frame("AG_SHELL", {ints({1}), loop, ints({0, 4, 0, 0, 0, 0, 0, 0})})));
  EXPECT_FALSE(ReadStream(frame("AG_PART", {ints({1}), loop})));
  // An edge whose 3D curve is 2-D.
  AG_CURVE *flat = LineCurve({0, 0}, {1, 0}, 0, 1);
  const Bytes flat_bytes = StreamBytes(flat);
  ag_db_crv(&flat);
  EXPECT_FALSE(ReadStream(frame("AG_TEDGE", {ints({1}), flat_bytes, ints({0, 0, -1, 1})})));
  EXPECT_FALSE(ReadStream(frame("AG_BOUNDARY", {ints({0})})));
}

TEST(TopoStream, EdgeFieldsAndGcon3) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *te = sh->f->ob->te0;
  te->gcon = 3;
  te->e_tol = 0.25;
  bool ok = false;
  const Bytes bytes = StreamBytes(te, &ok);
  ASSERT_TRUE(ok);
  ObPtr back = ReadStream(bytes);
  ASSERT_TRUE(back);
  AG_TEDGE *b = static_cast<AG_TEDGE *>(back.get());
  EXPECT_EQ(b->gcon, 3);
  EXPECT_EQ(b->e_tol, 0.25);
  EXPECT_EQ(b->next, b);
  EXPECT_EQ(b->edge->owner, b);
  te->gcon = 4;
  StreamBytes(te, &ok);
  EXPECT_FALSE(ok);
  te->gcon = 3;
  te->pe_tol = -1;
  StreamBytes(te, &ok);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------
// Shells, parts and assemblies
// ---------------------------------------------------------------------------

TEST(TopoShell, TransformsTurnOuterAndMoveTheBox) {
  ShellPtr sh(CubeShell());
  const double P[3] = {0, 0, 0}, N[3] = {1, 0, 0}, c[3] = {0, 0, 0};
  EXPECT_EQ(ag_mirror(sh.get(), P, N), 0);
  EXPECT_EQ(sh->outer, -1);
  EXPECT_EQ(ag_scale(sh.get(), c, -2), 0);
  EXPECT_EQ(sh->outer, 1);
  EXPECT_EQ(ag_scale(sh.get(), c, 3), 0);
  EXPECT_EQ(sh->outer, 1);
  // A kept box moves with the faces.
  ShellPtr cube(CubeShell());
  const double v[3] = {1, 2, 3};
  EXPECT_EQ(ag_translate(cube.get(), v), 0);
  double lo[3], hi[3];
  ASSERT_EQ(ag_box_get(cube.get(), lo, hi), 0);
  EXPECT_EQ(lo[1], 2);
  EXPECT_EQ(hi[2], 4);
  double S[3];
  ASSERT_GE(ag_eval2_0(1, 1, cube->f, S), 0);
  EXPECT_EQ(S[0], 2);
  EXPECT_EQ(S[1], 3);
  EXPECT_EQ(S[2], 3);
}

/* An assembly of one part holding the cube shell, with a box. */

AG_ASSEMBLY *CubeAssembly() {
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, CubeShell());
  AG_ASSEMBLY *asy = static_cast<AG_ASSEMBLY *>(ag_ob_new(AG_ID_ASSEMBLY));
  asy->part0 = part;
  part->owner = asy;
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  ag_box_set(asy, lo, hi);
  return asy;
}

TEST(TopoShell, AssemblyStreamCompareAndCopy) {
  ObPtr asy(CubeAssembly());
  bool ok = false;
  const Bytes bytes = StreamBytes(asy.get(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(DataFile("ag_assembly.ag") == bytes) << "golden ag_assembly.ag";
  ObPtr back = ReadStream(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(ag_compare(asy.get(), back.get()), 0);
  EXPECT_EQ(ag_check(asy.get()), 0);
  EXPECT_EQ(ag_check(back.get()), 0);
  // Boxes alone make the difference 3.
  AG_ASSEMBLY *b = static_cast<AG_ASSEMBLY *>(back.get());
  b->box->max[0] = 9;
  EXPECT_EQ(ag_compare(asy.get(), back.get()), 503);
  // The part's box is its shells'.
  double lo[3] = {7, 7, 7}, hi[3] = {7, 7, 7};
  AG_PART *part = b->part0;
  EXPECT_EQ(ag_box_get(part, lo, hi), 0);
  EXPECT_EQ(hi[2], 1);
  AG_PART *empty = ag_bld_part(nullptr, nullptr, nullptr, nullptr);
  lo[0] = 7;
  EXPECT_EQ(ag_box_get(empty, lo, hi), 0);
  EXPECT_EQ(lo[0], 7);
  EXPECT_EQ(ag_translate(empty, lo), -1);
  ag_ob_delete_as(&empty);
  // A broken box fails the assembly check.
  b->box->max[1] = -5;
  EXPECT_EQ(ag_check(back.get()), 3);
}

TEST(TopoShell, DeletesMoveTheContainersHead) {
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, CubeShell());
  AG_SHELL *second = ag_bld_sh(nullptr, part->oshell, part, 0, nullptr);
  AG_SHELL *first = part->oshell;
  ag_ob_delete_as(&first);
  EXPECT_EQ(part->oshell, second);
  EXPECT_EQ(second->next, second);
  ag_ob_delete_as(&second);
  EXPECT_EQ(part->oshell, nullptr);
  ag_ob_delete_as(&part);
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *loop = face->ob;
  ag_db_bnd(&loop);
  EXPECT_EQ(face->ob, nullptr);
}

TEST(TopoShell, PrintsTheirRecords) {
  PrintCapture cap;
  ShellPtr sh(CubeShell());
  EXPECT_EQ(ag_ob_print(sh.get(), 6), 0);
  const std::string &t = cap.text();
  EXPECT_NE(t.find("Shell has 6 faces.\n"), std::string::npos);
  EXPECT_NE(t.find("\nShell Face 6 of 6: "), std::string::npos);
  EXPECT_NE(t.find("Face has 1 boundary component.\n"), std::string::npos);
  EXPECT_NE(t.find("->btype 0 (outer boundary)\n"), std::string::npos);
  EXPECT_NE(t.find("Boundary has 4 boundary tedges.\n"), std::string::npos);
  cap.Clear();
  EXPECT_EQ(ag_ob_print(sh->f->ob->te0, 1), 0);
  EXPECT_NE(cap.text().find("->revedge      0\n->gcon         -1\n->mono         1\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Outside input: every truncation and single-item corruption of the seeds
// is refused or read into records that check, print, write and delete
// cleanly (the sanitizers watch every path).
// ---------------------------------------------------------------------------

void Exercise(AG_OB *ob) {
  ag_check(ob);
  {
    PrintCapture quiet;
    ag_ob_print(ob, 4);
  }
  StreamBytes(ob);
  ag_ob_delete(&ob);
}

TEST(TopoStream, SeedsSurviveTruncationAndCorruption) {
  for (const char *name : {"ag_seam_face.ag", "ag_cube_shell.ag", "ag_assembly.ag"}) {
    const Bytes seed = DataFile(name);
    ASSERT_FALSE(seed.empty()) << name;
    const size_t step = seed.size() > 4000 ? 29 : 3;
    for (size_t cut = 0; cut < seed.size(); cut += step)
      EXPECT_FALSE(ReadStream(Bytes(seed.begin(), seed.begin() + cut))) << name << " " << cut;
    for (size_t at = 0; at + 4 <= seed.size(); at += step) {
      for (int v : {0, 1, -1, 0x7fffffff}) {
        Bytes bad = seed;
        PutInt(&bad, at, v);
        ObPtr ob = ReadStream(bad);
        if (ob) Exercise(ob.release());
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Visits
// ---------------------------------------------------------------------------

std::vector<AG_OB *> g_visited;

int RecordVisit(AG_OB *ob) {
  g_visited.push_back(ob);
  return 0;
}

TEST(TopoVisit, FaceVisitsItsLoopsEdgeByEdge) {
  FacePtr face(SeamFace());
  const AG_VISIT_FN old = ag_class_set_visit(AG_ID_TEDGE, RecordVisit);
  const int mode = ag_get_iso_mode();
  ag_set_iso_mode(-1);  // no iso curves: the loops alone
  g_visited.clear();
  EXPECT_EQ(ag_ob_visit(face.get()), 0);
  const std::vector<AG_TEDGE *> e = FaceEdges(face.get());
  EXPECT_EQ(g_visited, std::vector<AG_OB *>(e.begin(), e.end()));
  // A shell visits every face; an empty shell fails.
  ShellPtr sh(CubeShell());
  g_visited.clear();
  EXPECT_EQ(ag_ob_visit(sh.get()), 0);
  EXPECT_EQ(g_visited.size(), 24u);
  ShellPtr empty(ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(ag_ob_visit(empty.get()), -1);
  ag_set_iso_mode(mode);
  ag_class_set_visit(AG_ID_TEDGE, old);
}

TEST(TopoSingular, CollapsedSideEdgeIsItsApex) {
  FacePtr face(ApexFace());
  std::vector<AG_TEDGE *> tes = FaceEdges(face.get());
  ASSERT_EQ(tes.size(), 4u);
  AG_TEDGE *te = tes[2];  // along v maximum, no 3D curve
  ASSERT_EQ(ag_te_edge(te), nullptr);
  EXPECT_EQ(ag_check(te), 0);
  EXPECT_EQ(ag_check(face.get()), 0);
  double S[3] = {9, 9, 9};
  EXPECT_EQ(ag_q_te_sing(te, 1, S), 3);
  EXPECT_NEAR(S[0], 0.5, 1e-15);
  EXPECT_NEAR(S[1], 1.0, 1e-15);
  EXPECT_NEAR(S[2], 0.0, 1e-15);
  // The apex with zero derivatives at every parameter, from either side.
  for (double t : {0.0, 0.3, 1.0})
    for (int side : {-1, 1}) {
      double P0[3], P1[3] = {7, 7, 7}, P2[3] = {7, 7, 7};
      double *P[3] = {P0, P1, P2};
      ASSERT_GE(ag_eval1_side(t, te, side, 2, P), 0);
      for (int c = 0; c < 3; c++) {
        EXPECT_EQ(P0[c], S[c]);
        EXPECT_EQ(P1[c], 0.0);
        EXPECT_EQ(P2[c], 0.0);
      }
    }
  double t = -1;
  const double near[3] = {0.5, 1 + 1e-9, 0}, far[3] = {0.5, 0.9, 0};
  EXPECT_EQ(ag_pt_on_ob(te, near, 1e-6, &t), 1);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(ag_pt_on_ob(te, far, 1e-6, &t), 0);
}

TEST(TopoSingular, OnlyCollapsedSidesAreSingular) {
  struct Case {
    const char *name;
    void (*edit)(AG_TEDGE *te);
    int sing, match, check;  // check -1: not asked (the p-curve box is stale)
  };
  const Case cases[] = {
      {"whole side", [](AG_TEDGE *) {}, 3, 3, 0},
      {"half the side",  // still on the collapsed side, not its corners
       [](AG_TEDGE *te) { te->pedge->bs0->node0->next->Pw[0] = 0.5; }, 3, 0, -1},
      {"off the side", [](AG_TEDGE *te) { te->pedge->bs0->node0->Pw[1] = 1 - 1e-6; }, 0, 0, 12},
      {"degree 2", [](AG_TEDGE *te) { te->pedge->bs0->m = 2; }, 0, 0, 12},
  };
  for (const Case &c : cases) {
    FacePtr face(ApexFace());
    AG_TEDGE *te = FaceEdges(face.get())[2];
    c.edit(te);
    EXPECT_EQ(ag_q_te_sing(te, 0, nullptr), c.sing) << c.name;
    EXPECT_EQ(ag_q_te_sing(te, 1, nullptr), c.match) << c.name;
    if (c.check >= 0) {
      EXPECT_EQ(ag_check(te), c.check) << c.name;
    }
    te->pedge->bs0->m = 1;
  }
  // A side that does not collapse: a quad edge stripped of its line.
  FacePtr quad(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *te = quad->ob->te0->next->next;
  ag_ob_delete_as(&te->edge);
  EXPECT_EQ(ag_q_te_sing(te, 0, nullptr), 0);
  EXPECT_EQ(ag_check(te), 12);
}

TEST(TopoCheck, InteriorOfEdgeAgainstItsPcurve) {
  // The first edge of the unit quad runs from (0,0,0) to (1,0,0) over
  // [0, 1]; its 3D curve is swapped for a quadratic through the same ends
  // with the middle point lifted by h, its p-curve optionally for a cubic
  // from (0,0) to (1,0) that turns back in u (its samples fall at u =
  // 0.578, 0.5, 0.422).
  struct Case {
    const char *name;
    double h, e_tol;
    bool back;
    int code;
  };
  const Case cases[] = {
      {"on the curve", 0, 1e-6, false, 0},
      {"lifted beyond the tolerance", 1e-3, 1e-6, false, 41},
      {"lifted within the tolerance", 1e-3, 1e-3, false, 0},
      {"lifted, no tolerance", 1e-3, 0, false, 43},
      {"p-curve turns back", 0, 1e-6, true, 42},
      {"turns back and lifted", 1e-3, 1e-6, true, 42},
  };
  for (const Case &c : cases) {
    FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_TEDGE *te = face->ob->te0;
    ag_ob_delete_as(&te->edge);
    te->edge = MakeCurve(3, {MakeClamped(3, 2, {0, 0, 0, 0.5, 0, c.h, 1, 0, 0})});
    te->edge->owner = te;
    te->e_tol = c.e_tol;
    te->pe_tol = 0;
    if (c.back) {
      ag_ob_delete_as(&te->pedge);
      te->pedge = MakeCurve(2, {MakeClamped(2, 3, {0, 0, 1.5, 0, -0.5, 0, 1, 0})});
      te->pedge->owner = te;
    }
    EXPECT_EQ(ag_check(te), c.code) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Planes and closest parameters of faces, loops and edges
// ---------------------------------------------------------------------------

TEST(TopoQuery, PlaneOfAFaceAndItsLoop) {
  // A disc in the plane z = 3: the face and its (curved) outer loop give
  // the same frame normal; a square's straight loop has no plane.
  const double c[3] = {1, 2, 3}, axis[3] = {0, 0, 1};
  int status = 0;
  FacePtr circle_face;
  {
    AG_CURVE *circle = ag_crv_circle_crn(c, 2.0, axis, 3, &status);
    ASSERT_NE(circle, nullptr);
    circle_face.reset(ag_face_planar_crv(circle, 1e-6, 1e-8, &status));
    ag_ob_delete_as(&circle);
  }
  ASSERT_TRUE(circle_face);
  FacePtr square(QuadFace({0, 0, 3}, {1, 0, 3}, {0, 1, 3}));
  const struct {
    const char *name;
    AG_OB *ob;
    int result;
  } cases[] = {{"disc face", circle_face.get(), 0},
               {"disc loop", circle_face->ob, 0},
               {"square face", square.get(), 0},
               {"square loop", square->ob, 1}};
  double Nface[3] = {0, 0, 0};
  ASSERT_EQ(0, ag_ob_plane(circle_face.get(), nullptr, nullptr, nullptr, Nface));
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    double P[3], X[3], Y[3], N[3];
    ASSERT_EQ(k.result, ag_ob_plane(k.ob, P, X, Y, N));
    EXPECT_NEAR(3.0, P[2], 1e-12);
    EXPECT_NEAR(0.0, X[2], 1e-12);
    if (k.result == 1) {
      EXPECT_EQ(0.0, ag_v_len(N, 3));
      continue;
    }
    EXPECT_NEAR(1.0, fabs(N[2]), 1e-12);
    EXPECT_NEAR(0.0, ag_v_dot(X, Y, 3), 1e-12);
    if (k.ob == circle_face->ob) {
      EXPECT_NEAR(Nface[2], N[2], 1e-12);
    }
  }
}

TEST(TopoQuery, ClosestParameterOnAnEdgeAndALoop) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *bottom = face->ob->te0;
  // Each object against a point off it, with the point of it expected.
  const struct {
    const char *name;
    AG_OB *ob;
    double P[3], foot[3];
  } cases[] = {{"bottom edge", bottom, {0.3, -0.5, 0.2}, {0.3, 0, 0}},
               {"loop, right side", face->ob, {1.2, 0.4, 0}, {1, 0.4, 0}},
               {"loop, top side", face->ob, {0.25, 1.5, 0}, {0.25, 1, 0}}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    double t = -7;
    ASSERT_EQ(0, ag_q_pt_crv_t(k.ob, k.P, &t));
    AG_CURVE *crv = nullptr;
    ASSERT_EQ(0, ag_ob_to_crv(k.ob, &crv));
    double Q[3];
    ASSERT_GE(ag_eval1_0(t, crv, Q), 0);
    ag_ob_delete_as(&crv);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(k.foot[i], Q[i], 1e-9);
  }
  // The collapsed side of a triangle face has no curve to project onto.
  FacePtr apex(ApexFace());
  AG_TEDGE *top = apex->ob->te0->next->next;
  ASSERT_EQ(nullptr, top->edge);
  const double P[3] = {0.5, 1, 0};
  double t = -7;
  EXPECT_EQ(-4, ag_q_pt_crv_t(top, P, &t));
  EXPECT_EQ(0.0, t);
}

TEST(TopoEdge, SplitSlotCutsTheEdgeInItsLoop) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *te = face->ob->te0;  // the bottom side, (0, 0, 0) to (1, 0, 0)
  AG_OB *piece = ag_pob1_split(te, 0.3);
  ASSERT_NE(nullptr, piece);
  ASSERT_EQ(AG_ID_TEDGE, ag_type(piece));
  AG_TEDGE *before = static_cast<AG_TEDGE *>(piece);
  EXPECT_EQ(before, te->prev);
  EXPECT_EQ(te, before->next);
  EXPECT_EQ(face->ob, before->owner);
  EXPECT_EQ(5u, FaceEdges(face.get()).size());
  double a[2], b[2], P[3], Q[3];
  ASSERT_EQ(0, ag_domain(before, a));
  ASSERT_EQ(0, ag_domain(te, b));
  EXPECT_EQ(0.0, a[0]);
  EXPECT_NEAR(0.3, a[1], 1e-12);
  EXPECT_NEAR(0.3, b[0], 1e-12);
  EXPECT_EQ(1.0, b[1]);
  ASSERT_GE(ag_eval1_0(a[1], before, P), 0);
  ASSERT_GE(ag_eval1_0(b[0], te, Q), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(k == 0 ? 0.3 : 0.0, P[k], 1e-12);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(P[k], Q[k], 1e-12);
  EXPECT_EQ(0, ag_check(face.get()));
  // An edge without a 3D curve of its own cannot be cut.
  FacePtr apex(ApexFace());
  EXPECT_EQ(nullptr, ag_pob1_split(apex->ob->te0->next->next, 0.5));
}
