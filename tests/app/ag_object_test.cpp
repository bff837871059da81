// Kernel objects as document objects, with the application started as
// zt_main starts it: normalisation into curves, faces and shells, the
// hanger trees and their Bezier lists, the class slots, the curve and
// surface records, undo, and the kernel object files.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"
#include "ag/ag_srf_edit.h"
#include "af_ag/af_ag.h"
#include "display/ag_object.h"
#include "display/objects.h"
#include "document/undo.h"
#include "shell/prompt.h"
#include "kobject_fixtures.h"
#include "viewport_fixture.h"

using namespace kobject_fixtures;

namespace {

// ---- Tree walks of the tests ----

void Records(HangerRecord *r, std::vector<HangerRecord *> *out) {
  // Siblings are walked by the loop and children by recursion, so a record lands in the list ahead
  // of its children, and the recursion is as deep as the tree, not as long as a sibling list.
  for (; r; r = r->next) {
    out->push_back(r);
    Records(r->child, out);
  }
}

std::vector<HangerRecord *> TreeOf(ObjectHeader *h) {
  std::vector<HangerRecord *> v;
  Records(AgTopRecord(h), &v);
  return v;
}

int ChildCount(const HangerRecord *r) {
  int n = 0;
  for (const HangerRecord *c = r->child; c; c = c->next) n++;
  return n;
}

// The ag_ob_write bytes of an object.
std::string StreamBytes(AG_OB *ob) {
  // open_memstream sets buf and size when the stream is flushed or closed, so both are read after
  // fclose. The buffer comes from malloc and has to be freed here. Building the string from
  // pointer and size keeps zero bytes that a C string would stop at.
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  ag_ob_write(ob, f);
  fclose(f);
  std::string s(buf, size);
  free(buf);
  return s;
}

std::string LastMessageBox() {
  char text[256] = "";
  PlatformLastMessageBox(text, sizeof text, nullptr, 0);
  return text;
}

}  // namespace

class AgObjectTest : public ViewportTest {
 protected:
  // Tests change these globals, and a failed ASSERT returns from a test at once, so they are put
  // back here, where they cannot leak into the next test.
  void TearDown() override {
    g_IsoDensity = 1;
    g_ReadIntoUndo = 0;
    ViewportTest::TearDown();
  }
  std::string Path(const char *name) { return folder_ + "/" + name; }
  static int ModelCount() {
    int n = 0;
    for (ObjectHeader *h = FirstHeader; h; h = h->next) n++;
    return n;
  }
  // Adds the object in one command; its header.
  ObjectHeader *Add(AG_OB *ob) {
    // The header leaves the lambda through this captured variable. It stays null when NewAgObject
    // refuses the object, and then nothing is added to the document.
    ObjectHeader *h = nullptr;
    InCommand([&] {
      h = NewAgObject(ob);
      if (h) AddObjectToDocument(h);
    });
    return h;
  }
};

// ---- Normalisation ----

TEST_F(AgObjectTest, TheClassRegistersAfterItsPredecessorsWithItsName) {
  ASSERT_GE(AgObjectClassId, 0);
  EXPECT_EQ(FindObjectClass("AG_OBJECT"), AgObjectClassId);
  // Meshes come first, spotlights and points after it, then the test class.
  EXPECT_EQ(AgObjectClassId, MeshObjectClassId + 1);
  // With n classes the ids run to n - 1: the test class is n - 1, the two classes before it n - 2
  // and n - 3, which leaves n - 4 here. Registering another class after this one changes the 4.
  EXPECT_EQ(AgObjectClassId, g_ObjectClassCount - 4);
}

TEST_F(AgObjectTest, ATwoDimensionalCurveBecomesThreeDimensionalWithOneSpanPerPiece) {
  // Both entries of the list are built before the first pass, so the copy is taken while bs is
  // still untouched. The second pass hands in bs itself, and nothing is deleted here afterwards.
  AG_SPLINE *bs = ThreeSpanCubic2d();
  // Handed in as a curve of one three-span piece and as a bare spline.
  for (AG_OB *in : {(AG_OB *)ag_crv_from_bs((AG_SPLINE *)ag_ob_copy(bs)), (AG_OB *)bs}) {
    ObjectHeader *h = NewAgObject(in);
    ASSERT_NE(h, nullptr);
    AG_CURVE *c = (AG_CURVE *)GetHeaderAgObject(h);
    ASSERT_EQ(ag_type(c), AG_ID_CURVE);
    EXPECT_EQ(c->dim, 3);
    EXPECT_EQ(c->nbs, 3);
    AG_SPLINE *s = c->bs0;
    // The walk is bounded by nbs, not by a null next pointer, and relies on the count checked just
    // above.
    for (int i = 0; i < c->nbs; i++, s = s->next) {
      EXPECT_EQ(ag_bs_nspans(s), 1);
      for (double u : {0.0, 0.5, 1.0}) {
        double d[2], p[3];
        // Pieces have domains of their own, so the fraction u is mapped into d[0] .. d[1] before
        // evaluating. The z value is compared exactly because a plane curve has to be lifted to z
        // = 0, not near it.
        ag_domain(s, d);
        ASSERT_GE(ag_eval1_0(d[0] + u * (d[1] - d[0]), s, p), 0);
        EXPECT_EQ(p[2], 0.0);
      }
    }
    FreeHeader(h);
  }
}

TEST_F(AgObjectTest, SurfacesAndShellsBecomeFacesOrShellsByTheirShape) {
  struct Case {
    const char *name;
    AG_OB *in;
    int type;
    int faces;
  } cases[] = {
      {"planar surface", Patch(1, 1, 0.0), AG_ID_FACE, 1},
      {"curved surface", Patch(1, 1, 1.0), AG_ID_SHELL, 1},
      {"one-face shell", ag_sh_from_faces(ag_face_from_srf(Patch(1, 1, 0.0))), AG_ID_FACE, 1},
      {"box shell", BoxShell(), AG_ID_SHELL, 6},
  };
  // The four inputs already exist when the loop starts, and each is given to NewAgObject in its
  // own pass. The table shows that the number of faces alone does not decide the type: the curved
  // patch stays a shell although it has one face.
  for (const Case &c : cases) {
    ASSERT_NE(c.in, nullptr) << c.name;
    ObjectHeader *h = NewAgObject(c.in);
    ASSERT_NE(h, nullptr) << c.name;
    AG_OB *ob = GetHeaderAgObject(h);
    EXPECT_EQ(ag_type(ob), c.type) << c.name;
    if (c.type == AG_ID_SHELL) {
      EXPECT_EQ(ag_ob_count(ob), c.faces) << c.name;
    } else {
      // This matters most for the one-face shell: the face taken out of it must no longer point to
      // the shell it came in.
      EXPECT_EQ(((AG_FACE *)ob)->owner, nullptr) << c.name;
    }
    FreeHeader(h);
  }
}

TEST_F(AgObjectTest, AClosedFaceWhoseNormalsPointInwardIsFlipped) {
  const double centre[3] = {0, 0, 0};
  int flipnorm[2];
  for (int inward = 0; inward < 2; inward++) {
    int status = 0;
    AG_SURFACE *sphere = ag_srf_sphere(centre, 2.0, &status);
    ASSERT_NE(sphere, nullptr);
    AG_SHELL *sh = ag_srf_to_sh(&sphere);
    ASSERT_NE(sh, nullptr);
    ASSERT_EQ(ag_ob_count(sh), 1);
    // Toggling the flag, instead of setting it, makes the two passes start from opposite
    // orientations whatever value the new shell came with. The results are then compared with each
    // other, so no fixed flag value is assumed.
    if (inward) sh->f->flipnorm = !sh->f->flipnorm;
    ObjectHeader *h = NewAgObject(sh);
    ASSERT_NE(h, nullptr);
    AG_FACE *f = (AG_FACE *)GetHeaderAgObject(h);
    // The sphere shell comes out as a bare face although it is curved, unlike the open curved
    // patch of the test above.
    ASSERT_EQ(ag_type(f), AG_ID_FACE);
    flipnorm[inward] = f->flipnorm;
    FreeHeader(h);
  }
  // Whichever way it was handed in, the face comes out facing outward.
  EXPECT_EQ(flipnorm[0], flipnorm[1]);
}

TEST_F(AgObjectTest, ObjectsThatCannotBeConvertedGiveNullAndSaySo) {
  // A list is no document object: the caller keeps it.
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(NewAgObject(list), nullptr);
  EXPECT_TRUE(Shows("NewAgObject(): Couldn't convert input object: AG_LIST"));
  ag_ob_delete_as(&list);
  // A shell without faces cannot be converted and is consumed (ASan
  // reports a leak otherwise).
  AG_SHELL *empty = (AG_SHELL *)ag_ob_new(AG_ID_SHELL);
  ASSERT_NE(empty, nullptr);
  // There is deliberately no delete after this call: unlike the list above, the shell is gone even
  // though the result is null, and deleting it would free it twice.
  EXPECT_EQ(NewAgObject(empty), nullptr);
  EXPECT_TRUE(Shows("NewAgObject(): Couldn't convert input object: AG_SHELL"));
  EXPECT_EQ(NewAgObject(nullptr), nullptr);
  EXPECT_EQ(AddAgObject(nullptr), 0);
}

TEST_F(AgObjectTest, AHeaderThatHoldsAnObjectRefusesAnother) {
  ObjectHeader *h = NewAgObject(ThreeSpanCubic2d());
  ASSERT_NE(h, nullptr);
  AG_SPLINE *other = ThreeSpanCubic2d();
  // A refusal leaves the spline with the caller, for a header in use as well as for a null header,
  // so the same object can be tried twice and is deleted here afterwards.
  EXPECT_EQ(AttachAgObject(h, other), 0);
  EXPECT_EQ(LastMessageBox(), "New header has object attached");
  EXPECT_EQ(AttachAgObject(nullptr, other), 0);
  ag_ob_delete_as(&other);
  FreeHeader(h);
}

TEST_F(AgObjectTest, ShellsTransformOnlyUnderMovesAndShears) {
  ObjectHeader *shell = NewAgObject(BoxShell());
  ObjectHeader *face = NewAgObject(Patch(1, 1, 0.0));
  struct {
    ObjectHeader *h;
    int kind, expected;
  } cases[] = {{shell, TRANSFORM_DEFORM, 0}, {shell, TRANSFORM_RIGID, 1}, {shell, TRANSFORM_SHEAR, 1},
               {face, TRANSFORM_DEFORM, 1}, {face, TRANSFORM_RIGID, 1}};
  // The same deformation is refused for the shell and accepted for the single face, so the answer
  // depends on the kind of map and on the type of object together.
  for (const auto &c : cases)
    EXPECT_EQ(AgObjectCanTransform(c.h, nullptr, nullptr, c.kind, 0), c.expected) << c.kind;
  EXPECT_EQ(AgObjectCanTransform(nullptr, nullptr, nullptr, TRANSFORM_RIGID, 0), 0);
  // Without a cached mesh the object is meshed into the cache, and the
  // cache is handed out after that.
  RenderMeshInfo mesh, again;
  ASSERT_EQ(AgObjectGetRenderMesh(face, &mesh), 1);
  EXPECT_GT(mesh.faceCount, 0);
  EXPECT_NE(mesh.textureCoords, nullptr);
  ASSERT_EQ(AgObjectGetRenderMesh(face, &again), 1);
  // Equal pointers, not just equal values, show that the second call returned the cached arrays
  // and did not mesh again. The arrays stay with the header, so the test frees neither mesh.
  EXPECT_EQ(again.points, mesh.points);
  EXPECT_EQ(AgHeader(face)->meshFaceCount, mesh.faceCount);
  FreeHeader(shell);
  FreeHeader(face);
}

namespace {
// Three rows of a matrix, with the translation in the fourth column: the first row {1, 0, 0, 5}
// takes x = 1 to 1 + 5 = 6.
struct AffineMap {
  double m[3][4];
};
void MapAffine(const double *in, double *out, void *context) {
  const AffineMap *a = (const AffineMap *)context;
  // The result is gathered in a local array before it is copied out, so in and out may be the same
  // point; writing out[0] directly would spoil the x that the later rows still need.
  double p[3];
  for (int r = 0; r < 3; r++) p[r] = a->m[r][0] * in[0] + a->m[r][1] * in[1] + a->m[r][2] * in[2] + a->m[r][3];
  memcpy(out, p, sizeof p);
}
// Distance of p from the plane through three surface corners.
double DistanceToPlanarFace(AG_FACE *f, const double p[3]) {
  // The domain holds the u range in d[0], d[1] and the v range in d[2], d[3]. The corners a, b and
  // c are therefore (u0, v0), (u1, v0) and (u0, v1), and they must not lie on one line, or the
  // normal has no direction. The result is the distance to the unbounded plane; trimming plays no
  // part.
  double d[4], a[3], b[3], c[3], n[3];
  ag_domain(f->srf, d);
  ag_eval2_0(d[0], d[2], f->srf, a);
  ag_eval2_0(d[1], d[2], f->srf, b);
  ag_eval2_0(d[0], d[3], f->srf, c);
  double u[3], v[3];
  VecFromTo(a, b, u);
  VecFromTo(a, c, v);
  VecCross(u, v, n);
  // With a unit normal the dot product below is a distance in model units, which the 1e-9 limit of
  // the caller relies on.
  VecUnitize(n);
  return fabs((p[0] - a[0]) * n[0] + (p[1] - a[1]) * n[1] + (p[2] - a[2]) * n[2]);
}
}  // namespace

TEST_F(AgObjectTest, AfterAMoveRotationOrShearEveryEdgeCurveLiesOnBothOfItsFaces) {
  const double c = cos(0.3), s = sin(0.3);
  const struct {
    const char *name;
    AffineMap map;
  } cases[] = {
      {"move", {{{1, 0, 0, 5}, {0, 1, 0, -2}, {0, 0, 1, 1}}}},
      {"rotation", {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}}}},
      {"shear", {{{1, 0.4, 0.2, 0}, {0, 1, 0, 0}, {0, 0.3, 1, 0}}}},
  };
  for (const auto &k : cases) {
    ObjectHeader *h = NewAgObject(BoxShell());
    ASSERT_NE(h, nullptr);
    // The kind is chosen by the name in the table, so a new shearing case has to be called "shear"
    // to be transformed as one.
    const int kind = strcmp(k.name, "shear") == 0 ? TRANSFORM_SHEAR : TRANSFORM_RIGID;
    ASSERT_EQ(AgObjectTransform(h, MapAffine, (void *)&k.map, kind, 0), 1) << k.name;
    int edges = 0;
    for (HangerRecord *r : TreeOf(h)) {
      if (ag_type(r->object) != AG_ID_TEDGE) continue;
      AG_TEDGE *te = (AG_TEDGE *)r->object;
      // Of two twinned trimmed edges one carries the edge curve, and the other has a null pointer
      // here. Skipping it visits each curve once and gives 12 for the box, not 24.
      if (!te->edge) continue;
      edges++;
      ASSERT_NE(te->twin, nullptr);
      // Two steps of ownership lead from a trimmed edge to its face; the twin leads the same way
      // to the neighbouring face.
      AG_FACE *f0 = te->owner->owner, *f1 = te->twin->owner->owner;
      double d[2];
      ag_domain(te->edge, d);
      // Both ends and an uneven inner parameter are tried, so a curve whose ends moved correctly
      // but whose inside did not is also caught.
      for (double u : {0.0, 0.3, 1.0}) {
        double p[3];
        ag_eval1_0(d[0] + u * (d[1] - d[0]), te->edge, p);
        EXPECT_LT(DistanceToPlanarFace(f0, p), 1e-9) << k.name;
        EXPECT_LT(DistanceToPlanarFace(f1, p), 1e-9) << k.name;
      }
    }
    // The count also guards the loop: with no edge curves found, the distance checks above would
    // pass without having run.
    EXPECT_EQ(edges, 12) << k.name;
    FreeHeader(h);
  }
}

// ---- Trees ----

TEST_F(AgObjectTest, ACurveOfThreePiecesGetsOneRecordWithAPiecePerSpanOnTheCurve) {
  ObjectHeader *h = NewAgObject(ThreeSpanCubic2d());
  ASSERT_NE(h, nullptr);
  const std::vector<HangerRecord *> tree = TreeOf(h);
  ASSERT_EQ(tree.size(), 1u);
  HangerRecord *r = tree[0];
  EXPECT_EQ(r->header, h);
  // Record and kernel object point at each other. FreeHangerTree checks this link and complains
  // when it is broken.
  EXPECT_EQ(r->object->mbk_hanger, r);
  ASSERT_EQ(r->bezlist.count, 3);
  // Independent check: each piece at 0, 1/2 and 1 lies on the kernel curve.
  AG_CURVE *c = (AG_CURVE *)r->object;
  AG_SPLINE *s = c->bs0;
  for (int i = 0; i < 3; i++, s = s->next) {
    double d[2];
    ag_domain(s, d);
    for (double u : {0.0, 0.5, 1.0}) {
      double p[3], q[3];
      ASSERT_EQ(EvaluateBezier(&r->bezlist.pieces[i], u, p), 1);
      // The parameter comes from the domain of the piece s but is evaluated on the whole curve c,
      // so the pieces must cover successive parts of one common parameter range. The Bezier piece
      // itself runs over 0 .. 1.
      ag_eval1_0(d[0] + u * (d[1] - d[0]), c, q);
      EXPECT_LT(PointDistance(p, q), 1e-12) << i << " " << u;
    }
  }
  FreeHeader(h);
}

TEST_F(AgObjectTest, ATwoPointSplineWhosePointsCoincideAddsNoPiece) {
  // The first four values are dimension, rational flag, order and number of control points. Knot
  // vectors here have order + points - 2 values, so this line needs 2 + 2 - 2 = 2 knots.
  AF_NURB c = {3, 0, 2, 2, nullptr, nullptr};
  AllocNurbsCurve(&c);
  const double pts[6] = {1, 2, 3, 1, 2, 3};
  memcpy(c.cv, pts, sizeof pts);
  c.knot[0] = 0;
  c.knot[1] = 1;
  // Collected on its own it gives one piece; in the tree, none.
  BezierList list = {nullptr, 0, 0};
  ASSERT_EQ(CollectBezierSpans(&list, &c), 1);
  EXPECT_EQ(list.count, 1);
  FreeBezierList(&list);
  AG_SPLINE *bs = nullptr;
  // This converter returns 0 for success, where most calls in these tests return 1.
  ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&c, &bs), 0);
  FreeNurbsCurve(&c);
  AG_CURVE *crv = ag_crv_from_bs(bs);
  ObjectHeader *h = NewAgObject(crv);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(AgTopRecord(h)->bezlist.count, 0);
  FreeHeader(h);
}

TEST_F(AgObjectTest, AFaceHasARecordPerTrimmedEdgeEachWithItsEdgeCurve) {
  ObjectHeader *h = NewAgObject(Patch(1, 1, 0.0));
  ASSERT_NE(h, nullptr);
  HangerRecord *top = AgTopRecord(h);
  ASSERT_EQ(ag_type(top->object), AG_ID_FACE);
  AG_FACE *f = (AG_FACE *)top->object;
  EXPECT_EQ(ChildCount(top), ag_ob_count(f->ob));
  for (HangerRecord *te = top->child; te; te = te->next) {
    ASSERT_EQ(ag_type(te->object), AG_ID_TEDGE);
    EXPECT_EQ(te->parent, top);
    ASSERT_EQ(ChildCount(te), 1);
    EXPECT_EQ(te->child->object, (AG_OB *)((AG_TEDGE *)te->object)->edge);
    // The edge curve must name this trimmed edge as its owner, so the record tree and the kernel's
    // ownership run the same way.
    EXPECT_EQ(((AG_TEDGE *)te->object)->edge->owner, te->object);
    EXPECT_GE(te->child->bezlist.count, 1);
  }
  FreeHeader(h);
}

TEST_F(AgObjectTest, IsoDensityDecidesTheFaceIsoCurves) {
  // A face of 1 by 3 spans: pieces of its record are one per span of each
  // iso-curve (an iso-curve in u has 3 spans, one in v 1 span).
  const struct {
    // Expected pieces are 3 * 0 + 2 = 2, 3 * 1 + 2 = 5 and 3 * 2 + 8 = 14. Density 0 gives as many
    // curves as there are inner span boundaries, 0 and 2; density 3 gives 3 * 1 - 1 = 2 and 3 * 3
    // - 1 = 8. At density 1 the single span still gets one curve.
    int density, inU, inV;
  } cases[] = {{0, 0, 2}, {1, 1, 2}, {3, 2, 8}};
  for (const auto &c : cases) {
    // The density has to be set before the object is made, because the lists are already filled
    // when NewAgObject returns.
    g_IsoDensity = c.density;
    ObjectHeader *h = NewAgObject(Patch(1, 3, 0.0));
    ASSERT_NE(h, nullptr);
    // Curves at u = const run along v over 3 spans; at v = const, 1 span.
    EXPECT_EQ(AgTopRecord(h)->bezlist.count, 3 * c.inU + 1 * c.inV) << c.density;
    // The rebuilt lists agree with the ones the visit made.
    const int built = AgTopRecord(h)->bezlist.count;
    RebuildDisplayTree(h);
    EXPECT_EQ(AgTopRecord(h)->bezlist.count, built) << c.density;
    FreeHeader(h);
  }
}

TEST_F(AgObjectTest, SharedEdgesOfAShellAreEachOthersTwins) {
  ObjectHeader *h = NewAgObject(BoxShell());
  ASSERT_NE(h, nullptr);
  int twins = 0;
  for (HangerRecord *r : TreeOf(h)) {
    if (ag_type(r->object) != AG_ID_TEDGE) continue;
    ASSERT_NE(r->twin, nullptr);
    EXPECT_EQ(r->twin->twin, r);
    // The twin links of the records must mirror those of the kernel objects; checking the records
    // only against each other would accept a wrong pairing that is symmetric.
    EXPECT_EQ(r->twin->object, (AG_OB *)((AG_TEDGE *)r->object)->twin);
    twins++;
  }
  // Six faces with four trimmed edges each give 24, twice the 12 edges of the box.
  EXPECT_EQ(twins, 24);
  FreeHeader(h);
}

TEST_F(AgObjectTest, TheNodeStackReportsMisuse) {
  AG_SPLINE *bs = ThreeSpanCubic2d();
  // No tree is being built at this point, so there is no list to take a record, and the matching
  // stop finds an empty stack.
  EXPECT_EQ(DisplayStartObj(bs), 0);
  EXPECT_EQ(LastMessageBox(), "Display with no object list");
  EXPECT_EQ(DisplayStopObj(bs), 0);
  EXPECT_EQ(LastMessageBox(), "Obj stack underflow in DisplayStopObj()");
  // A record whose object does not lead back to it.
  HangerRecord *r = (HangerRecord *)calloc(1, sizeof(HangerRecord));
  r->object = bs;
  // The spline has no link back to this record, which triggers the message. The record is not
  // freed again here, while the spline survives the call and is deleted below.
  FreeHangerTree(r);
  EXPECT_EQ(LastMessageBox(), "Serious error - obj->agobject->mbk_hanger != obj");
  ag_ob_delete_as(&bs);
}

TEST_F(AgObjectTest, FailedBezierAllocationsAreReported) {
  AF_NURB c;
  memset(&c, 0, sizeof c);
  AG_SPLINE *bs = ThreeSpanCubic2d();
  ASSERT_EQ(AgToNurbsCurve(&c, bs), 1);
  ag_ob_delete_as(&bs);
  // Every allocation of the collection fails in turn: each failure gives
  // 0 and a consistent list, and both steps report theirs.
  int failures = 0;
  for (int nth = 1; nth < 40; nth++) {
    BezierList list = {nullptr, 0, 0};
    int32_t ok;
    bool fired;
    {
      // The failure is limited to this block so that the checks below, which may allocate too, are
      // not hit by it. The fired flag has to be read before the object goes out of scope.
      MallocFailure fail(nth);
      ok = CollectBezierSpans(&list, &c);
      fired = fail.fired();
    }
    // When nth exceeds the number of allocations, nothing fails. That run must succeed completely,
    // with all three spans, and it ends the loop; the bound of 40 is a stop in case this is never
    // reached.
    if (!fired) {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(list.count, 3);
      FreeBezierList(&list);
      break;
    }
    EXPECT_EQ(ok, 0) << nth;
    EXPECT_LE(list.count, list.capacity);
    FreeBezierList(&list);
    failures++;
  }
  // At least two failures are needed, since the two messages checked next come from two different
  // steps.
  EXPECT_GE(failures, 2);
  EXPECT_TRUE(Shows("AllocBezier failure"));
  EXPECT_TRUE(Shows("AddBezlistBezier failure"));
  FreeNurbsCurve(&c);
}

// ---- Undo ----

TEST_F(AgObjectTest, AHeaderOnTheUndoListHasNoBezierListsUntilItComesBack) {
  ObjectHeader *h = Add(ThreeSpanCubic2d());
  ASSERT_NE(h, nullptr);
  InCommand([&] { DeleteHeader(h); });
  // The header is still readable after its deletion because the undo list holds it. Undo then
  // brings back the same header, not a copy, and fills its list again.
  EXPECT_EQ(AgTopRecord(h)->bezlist.count, 0);
  ASSERT_EQ(UndoCommand(), 1);
  EXPECT_EQ(FirstHeader, h);
  EXPECT_EQ(AgTopRecord(h)->bezlist.count, 3);
}

// ---- Records ----

TEST_F(AgObjectTest, KnotVectorsOfTheRecordBuilders) {
  // Order 4 with 5 points needs 4 + 5 - 2 = 7 knots. The end values are repeated 4 - 1 = 3 times,
  // and 5 - 4 + 1 = 2 spans give the range 0 .. 2.
  double k[7];
  MakeClampedUniformKnots(k, 4, 5);
  EXPECT_EQ(std::vector<double>(k, k + 7), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
  // Three control points: a quadratic Bezier.
  AF_NURB c = {3, 0, 4, 7, nullptr, nullptr};
  // Order 4 and seven points mean 4 + 7 - 2 = 9 knots, enough for both curves built into this
  // record below; the calls set order and point count to what they really use.
  AllocNurbsCurve(&c);
  const double three[3][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  ASSERT_EQ(CurveFromControlPoints(three, 3, 0, &c), 1);
  EXPECT_EQ(c.order, 3);
  EXPECT_EQ(std::vector<double>(c.knot, c.knot + 4), (std::vector<double>{0, 0, 1, 1}));
  // Five closed points: a periodic cubic of six points whose last three
  // repeat its first three.
  const double five[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  ASSERT_EQ(CurveFromControlPoints(five, 5, 1, &c), 1);
  EXPECT_EQ(c.order, 4);
  // Four distinct points and three repeated: count + 2 control points.
  EXPECT_EQ(c.cv_count, 7);
  // With 7 points this compares points 0, 1 and 2 with points 4, 5 and 6, coordinate by
  // coordinate. An exact match is expected because the points are repeated, not recomputed.
  for (int i = 0; i < 3; i++)
    for (int k2 = 0; k2 < 3; k2++) EXPECT_EQ(c.cv[3 * i + k2], c.cv[3 * (c.cv_count - 3 + i) + k2]);
  EXPECT_EQ(AF_IsPeriodicKnotVector(c.order, c.cv_count, c.knot), 1);
  FreeNurbsCurve(&c);
  // A cubic Bezier as a NURBS curve.
  double cv[12] = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};
  // The record borrows the array on the stack, so it must not be freed; the NURBS curve made from
  // it has its own storage and is.
  const AF_BEZIER b = {3, 0, 4, cv};
  ASSERT_EQ(BezierToNurbsCurve(&b, &c), 1);
  EXPECT_EQ(std::vector<double>(c.knot, c.knot + 6), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  FreeNurbsCurve(&c);
}

TEST_F(AgObjectTest, CurveQueriesAtTheirEdges) {
  // A line from (0,0,0) to (10,0,0) over 0 .. 10.
  AF_NURB c = {3, 0, 2, 2, nullptr, nullptr};
  AllocNurbsCurve(&c);
  const double pts[6] = {0, 0, 0, 10, 0, 0};
  memcpy(c.cv, pts, sizeof pts);
  c.knot[0] = 0;
  c.knot[1] = 10;
  AG_SPLINE *line = NurbsToAgCurve(&c);
  FreeNurbsCurve(&c);
  AG_CURVE *crv = ag_crv_from_bs(line);
  // The first point is nearer to x = 10, the end of the domain, and gives 1. The second is equally
  // far from both ends, and such a tie goes to the start, 0.
  const double nearEnd[3] = {9, 1, 0}, middle[3] = {5, 3, 0};
  EXPECT_EQ(PickNearerDomainEnd(crv, nearEnd), 1);
  EXPECT_EQ(PickNearerDomainEnd(crv, middle), 0);
  // The second point is 2e-6 beside the line, which is already too far to count as on the curve.
  const double on[3] = {4, 0, 0}, off[3] = {4, 2e-6, 0};
  EXPECT_EQ(PointIsOnAgCurve(on, crv), 1);
  EXPECT_EQ(PointIsOnAgCurve(off, crv), 0);
  EXPECT_EQ(PointIsOnAgCurve(on, nullptr), 0);
  ag_ob_delete_as(&crv);
  // Parameters thinned on a curve over 0 .. 1.
  AG_SPLINE *cubic = CubicSpline(3, {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0});
  // The third value repeats the second but for 1e-12. Thinning works in place and lowers n from 4
  // to 3, keeping both domain ends.
  double t[4] = {0, 0.5, 0.5 + 1e-12, 1};
  int32_t n = 4;
  CleanCurveParameters(t, &n, cubic);
  EXPECT_EQ(std::vector<double>(t, t + n), (std::vector<double>{0, 0.5, 1}));
  clear_list_ownership(cubic);
  EXPECT_TRUE(Shows("clear_list_ownership error - not an AG_LIST"));
  ag_ob_delete_as(&cubic);
}

TEST_F(AgObjectTest, ARecordThroughTheKernelComesBackExactly) {
  // A rational curve: five points of four values with the weight last, 5 * 4 = 20, and 3 + 5 - 2 =
  // 6 knots. The knots are unevenly spaced, so any rescaling of the parameter would show.
  AF_NURB c = {3, 1, 3, 5, nullptr, nullptr};
  AllocNurbsCurve(&c);
  const double cvs[20] = {0, 0, 0, 1, 0.5, 0.5, 0, 0.5, 2, 0, 0, 1, 3, 3, 1.5, 1.5, 4, 0, 0, 1};
  memcpy(c.cv, cvs, sizeof cvs);
  const double knots[6] = {0, 0, 1, 2.5, 3, 3};
  memcpy(c.knot, knots, sizeof knots);
  AG_SPLINE *bs = NurbsToAgCurve(&c);
  ASSERT_NE(bs, nullptr);
  AF_NURB back;
  memset(&back, 0, sizeof back);
  ASSERT_EQ(AgToNurbsCurve(&back, bs), 1);
  EXPECT_EQ(back.order, c.order);
  ASSERT_EQ(back.cv_count, c.cv_count);
  EXPECT_EQ(back.is_rat, 1);
  // Exact comparison is fair here: the weights and quotients such as 3 / 1.5 = 2 are exact in
  // binary, so multiplying or dividing by a weight loses nothing.
  for (int i = 0; i < 20; i++) EXPECT_EQ(back.cv[i], c.cv[i]) << i;
  for (int i = 0; i < 6; i++) EXPECT_EQ(back.knot[i], c.knot[i]) << i;
  FreeNurbsCurve(&back);
  FreeNurbsCurve(&c);
  ag_ob_delete_as(&bs);
}

// ---- Commands ----

TEST_F(AgObjectTest, SetcheckTogglesAndCpSetsTheDensityOfNewObjects) {
  RunCommand(FindCommand("setcheck"));
  RunCommand(FindCommand("setcheck"));
  const std::vector<std::string> lines = Lines();
  int on = -1, off = -1;
  // The index of the last match is kept for each message. The order off after on shows that
  // checking was off before the first command and is off again at the end.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("Checking is on") != std::string::npos) on = (int)i;
    if (lines[i].find("Checking is off") != std::string::npos) off = (int)i;
  }
  EXPECT_GE(on, 0);
  EXPECT_GT(off, on);
  RunScript("type cp\nenter\ntype 3\nenter\ntype Exit\nenter\nwait 200\n");
  EXPECT_EQ(g_IsoDensity, 3);
}

// ---- Kernel object files ----

TEST_F(AgObjectTest, WrittenObjectsReadBackWithTheSameStreamBytes) {
  Add(ThreeSpanCubic2d());
  Add(Patch(1, 3, 0.0));
  Add(BoxShell());
  // A multiset compares the objects without regard to their order in the document, yet still
  // notices one that is lost or read twice.
  std::multiset<std::string> written;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) written.insert(StreamBytes(GetHeaderAgObject(h)));
  const std::string file = Path("round.ag");
  ASSERT_EQ(WriteAgObjects(file.c_str(), 0), 1);
  InCommand([] {
    while (FirstHeader) DeleteHeader(FirstHeader);
  });
  ASSERT_EQ(ReadAgObjects(file.c_str()), 1);
  std::multiset<std::string> read;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) read.insert(StreamBytes(GetHeaderAgObject(h)));
  EXPECT_EQ(read, written);
  EXPECT_EQ(ModelCount(), 3);
}

TEST_F(AgObjectTest, SelectedOnlySkipsUnselectedObjectsAndObjectsWithPointsShown) {
  ObjectHeader *a = Add(ThreeSpanCubic2d());
  ObjectHeader *b = Add(ThreeSpanCubic2d());
  ObjectHeader *c = Add(ThreeSpanCubic2d());
  ASSERT_EQ(AgObjectSelect(a), 1);
  ASSERT_EQ(AgObjectSelect(b), 1);
  // Three cases in one file: a is selected and written, b is selected but shows its points, c is
  // not selected. One object is therefore expected back.
  AgTopRecord(b)->pointsMode = 1;  // as the control-point editor leaves it
  (void)c;
  const std::string file = Path("selected.ag");
  ASSERT_EQ(WriteAgObjects(file.c_str(), 1), 1);
  AgTopRecord(b)->pointsMode = 0;
  InCommand([] {
    while (FirstHeader) DeleteHeader(FirstHeader);
  });
  ASSERT_EQ(ReadAgObjects(file.c_str()), 1);
  EXPECT_EQ(ModelCount(), 1);
}

TEST_F(AgObjectTest, ReadingFailsCleanlyOnMissingAndDamagedFiles) {
  Add(ThreeSpanCubic2d());
  EXPECT_EQ(ReadAgObjects(Path("missing.ag").c_str()), 0);
  EXPECT_EQ(ModelCount(), 1);
  // Two good objects, then a third cut short: nothing of the file is added.
  Add(BoxShell());
  const std::string good = Path("good.ag");
  ASSERT_EQ(WriteAgObjects(good.c_str(), 0), 1);
  std::string bytes;
  {
    FILE *f = fopen(good.c_str(), "rb");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    fclose(f);
  }
  const std::string cut = Path("cut.ag");
  FILE *f = fopen(cut.c_str(), "wb");
  // Dropping the last 10 bytes damages the end of the file, so the reader has already met intact
  // objects when it fails. The count must stay at the 2 objects that were in the document before.
  fwrite(bytes.data(), 1, bytes.size() - 10, f);
  fclose(f);
  EXPECT_EQ(ReadAgObjects(cut.c_str()), 0);
  EXPECT_EQ(ModelCount(), 2);
}

TEST_F(AgObjectTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  Add(ThreeSpanCubic2d());
  // The target is a folder: the rename over it fails.
  const std::string dir = Path("target.ag");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  EXPECT_EQ(WriteAgObjects(dir.c_str(), 0), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(WriteAgObjects(Path("no/such/folder.ag").c_str(), 0), 0);
  // Nothing but the folder is left beside it.
  int entries = 0;
  // The pattern matches names that begin with the target's name, so a leftover temporary file such
  // as the target plus a suffix would raise the count to 2.
  FILE *ls = popen(("ls -A " + folder_ + " | grep -c '^target.ag'").c_str(), "r");
  ASSERT_EQ(fscanf(ls, "%d", &entries), 1);
  pclose(ls);
  EXPECT_EQ(entries, 1);
}

TEST_F(AgObjectTest, ReadingDuringAMergeIsUndoneByOneUndo) {
  Add(ThreeSpanCubic2d());
  Add(BoxShell());
  const std::string file = Path("merge.ag");
  ASSERT_EQ(WriteAgObjects(file.c_str(), 0), 1);
  g_ReadIntoUndo = 1;
  // An ASSERT inside the lambda leaves the lambda and not the test, so the flag is reset on the
  // next line even when reading fails.
  InCommand([&] { ASSERT_EQ(ReadAgObjects(file.c_str()), 1); });
  g_ReadIntoUndo = 0;
  EXPECT_EQ(ModelCount(), 4);
  // The two objects read make 2 + 2 = 4, and one undo must take both away together, leaving the
  // two that were there first.
  ASSERT_EQ(UndoCommand(), 1);
  EXPECT_EQ(ModelCount(), 2);
}

TEST_F(AgObjectTest, AChunkIsReadWithinItsSize) {
  ObjectHeader *h = Add(ThreeSpanCubic2d());
  // Chunks hold the stream in the host's byte order.
  AG_WRITE_FN previous = ag_set_write_fn(ag_stream_write_plain);
  const std::string bytes = StreamBytes(GetHeaderAgObject(h));
  ag_set_write_fn(previous);
  ObjectHeader *copy =
      AgObjectReadChunk(nullptr, (const uint8_t *)bytes.data(), bytes.size());
  ASSERT_NE(copy, nullptr);
  previous = ag_set_write_fn(ag_stream_write_plain);
  EXPECT_EQ(StreamBytes(GetHeaderAgObject(copy)), bytes);
  ag_set_write_fn(previous);
  FreeHeader(copy);
  // The second half of the stream still lies in memory behind the stated size, so a reader that
  // ignored the size would succeed here. A null result shows that it stopped at the limit.
  EXPECT_EQ(AgObjectReadChunk(nullptr, (const uint8_t *)bytes.data(), bytes.size() / 2), nullptr);
  EXPECT_TRUE(Shows("error reading databuffer"));
}

// A rigid map carries the cached render mesh along: points and normals
// mapped (normals unit), faces turned over under a mirror so that they
// still turn with their normals, face normals made again; a shear drops
// the mesh, to be made again when next asked for.
TEST_F(AgObjectTest, ARigidMapCarriesTheCachedRenderMeshAlong) {
  // Pass 0 declares the map rigid and pass 1 declares the very same matrix a shear, so the kind
  // passed in, not the matrix, decides whether the mesh is kept.
  for (int deform = 0; deform < 2; deform++) {
    ObjectHeader *h = NewAgObject(BoxShell());
    ASSERT_NE(h, nullptr);
    MeshArrays m;
    ASSERT_EQ(MeshAGObject(GetHeaderAgObject(h), &m), 1);
    AgObjectHeader *a = AgHeader(h);
    // The arrays pass to the header here and are not freed by the test. Filling the cache by hand
    // leaves the face normals to be made separately, three doubles per face.
    a->meshPoints = m.points;
    a->meshVertexNormals = m.vertexNormals;
    a->meshTextureCoords = m.textureCoords;
    a->meshFaces = m.faces;
    a->meshPointCount = m.pointCount;
    a->meshFaceCount = m.faceCount;
    a->meshFaceNormals = (double *)calloc((size_t)m.faceCount, 3 * sizeof(double));
    ASSERT_NE(a->meshFaceNormals, nullptr);
    MeshFaceNormals(m.faceCount, m.points, m.faces, a->meshFaceNormals);
    // The points are copied now because the transform replaces the cached ones, and the checks
    // below need the old positions.
    std::vector<double> before(m.points, m.points + 3 * m.pointCount);
    // A mirror in x = 1 (with a move of 2 along y).
    const AffineMap mirror = {{{-1, 0, 0, 2}, {0, 1, 0, 2}, {0, 0, 1, 0}}};
    ASSERT_EQ(AgObjectTransform(h, MapAffine, (void *)&mirror, deform ? TRANSFORM_SHEAR : TRANSFORM_RIGID, 1), 1);
    if (deform) {
      EXPECT_EQ(a->meshPointCount, 0);
      EXPECT_EQ(a->meshPoints, nullptr);
      FreeHeader(h);
      continue;
    }
    RenderMeshInfo r;
    ASSERT_EQ(AgObjectGetRenderMesh(h, &r), 1);
    for (int32_t i = 0; i < r.pointCount; i++) {
      EXPECT_DOUBLE_EQ(r.points[3 * i], 2 - before[3 * i]);
      EXPECT_DOUBLE_EQ(r.points[3 * i + 1], before[3 * i + 1] + 2);
      const double *n = r.vertexNormals + 3 * i;
      EXPECT_NEAR(sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-12);
    }
    const double centre[3] = {1, 3.5, 2};  // the mirrored box's centre
    for (int32_t f = 0; f < r.faceCount; f++) {
      const int32_t *q = r.faces + 4 * f;
      // A face has four indices, and a triangle repeats its third one, so three corners are enough
      // for the midpoint below.
      ASSERT_EQ(q[2], q[3]);
      const double *fn = r.faceNormals + 3 * f;
      double mid[3];
      for (int c = 0; c < 3; c++)
        mid[c] = (r.points[3 * q[0] + c] + r.points[3 * q[1] + c] + r.points[3 * q[2] + c]) / 3 - centre[c];
      // The midpoint is taken relative to the box centre. Since a box is convex, a positive
      // product with the face normal means that the normal points outward; without turning the
      // faces over, the mirror would make it negative.
      EXPECT_GT(fn[0] * mid[0] + fn[1] * mid[1] + fn[2] * mid[2], 0.0) << "face " << f;  // outward
      const double *vn = r.vertexNormals + 3 * q[0];
      EXPECT_GT(vn[0] * fn[0] + vn[1] * fn[1] + vn[2] * fn[2], 0.0) << "face " << f;
    }
    FreeHeader(h);
  }
}
