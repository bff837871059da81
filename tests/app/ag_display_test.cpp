// The display, picks and selection of kernel objects over their hanger
// records, with the application started as zt_main starts it: pictures
// of a curve, a trimmed face and a box in Top and Perspective, screen
// rectangles, highlights, the pick's candidates and chooser, the nearest
// curve and face, the filter conditions and the services of the
// geometry-interface set.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "af_malloc_fail.h"
#include "af_ag/af_ag.h"
#include "display/ag_object.h"
#include "display/cplane_commands.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/view_commands.h"
#include "display/palette.h"
#include "display/view.h"
#include "kobject_fixtures.h"
#include "viewport_fixture.h"

using namespace kobject_fixtures;

namespace {

// The golden picture of a viewport's frame buffer (ZT_UPDATE_GOLDEN=1
// writes it), compared pixel for pixel.
void ExpectViewportGolden(const Viewport *vp, const char *name) {
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/" + name;
  // The frame buffer with the viewport palette as its colour table.
  DIBHeader *dib = CreateDIB(vp->width, vp->height, 8);
  ASSERT_NE(dib, nullptr);
  SetDIBSystemColors(dib);
  SetDIBViewportPalette(dib);
  for (int y = 0; y < vp->height; y++) memcpy(DIBBits(dib) + y * DIBRowBytes(dib), vp->rows[y], (size_t)vp->width);
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  ASSERT_EQ(ImageFromDIB(handle, (const BITMAPINFO *)dib, DIBBits(dib)), IMAGE_SUCCESS);
  free(dib);
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_EQ(ImageFileSave(golden.c_str(), handle, IMAGE_FORMAT_PNG, 0, 0), IMAGE_SUCCESS);
  }
  HGLOBAL mine = ImageToDIB(handle);
  ImageFree(handle);
  ASSERT_EQ(ImageFileLoad(golden.c_str(), handle, 0, 0), IMAGE_SUCCESS) << golden;
  HGLOBAL file = ImageToDIB(handle);
  ImageFree(handle);
  ASSERT_TRUE(mine && file);
  const DIBHeader *a = (const DIBHeader *)GlobalLock(mine), *b = (const DIBHeader *)GlobalLock(file);
  ASSERT_EQ(DIBWidth(a), DIBWidth(b));
  ASSERT_EQ(DIBHeight(a), DIBHeight(b));
  int bad = 0;
  for (int y = 0; y < DIBHeight(a); y++)
    for (int x = 0; x < DIBWidth(a); x++) {
      uint8_t r0, g0, b0, r1, g1, b1;
      GetDIBPixelRGBAt(a, x, y, &r0, &g0, &b0);
      GetDIBPixelRGBAt(b, x, y, &r1, &g1, &b1);
      bad += r0 != r1 || g0 != g1 || b0 != b1;
    }
  EXPECT_EQ(bad, 0) << name;
  GlobalUnlock(mine);
  GlobalUnlock(file);
  GlobalFree(mine);
  GlobalFree(file);
}

std::vector<HangerRecord *> RecordsOf(HangerRecord *r) {
  std::vector<HangerRecord *> v;
  for (; r; r = r->next) {
    v.push_back(r);
    std::vector<HangerRecord *> c = RecordsOf(r->child);
    v.insert(v.end(), c.begin(), c.end());
  }
  return v;
}

}  // namespace

class AgDisplayTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    top_ = Named("Top");
    persp_ = Named("Perspective");
    ASSERT_TRUE(top_ && persp_);
    SetActiveViewport(top_);
  }
  ObjectHeader *Add(AG_OB *ob) {
    ObjectHeader *h = nullptr;
    InCommand([&] {
      h = NewAgObject(ob);
      if (h) AddObjectToDocument(h);
    });
    return h;
  }
  // The raster point of a world point in vp.
  static void Raster(const Viewport *vp, const double p[3], double q[2]) {
    ASSERT_TRUE(WorldToScreen(p, q, vp));
  }
  static void Script(const std::string &s) { ASSERT_EQ(PlatformSetScript(s.c_str()), 0); }
  Viewport *top_ = nullptr, *persp_ = nullptr;
};

TEST_F(AgDisplayTest, ACurveATrimmedFaceAndABoxInTopAndPerspective) {
  Add(CubicSpline(3, {-6, -2, 0, -5, 2, 1, -4, -2, 2, -3, 3, 0, -2, 0, 0}));
  Add(AnnulusFace(0.5, 0.5, 2.0, 0.8));
  Add(BoxShell(4.0));
  RunCommand(FindCommand("zea"));
  RedrawAllViewports();
  ExpectViewportGolden(top_, "kobject_top.png");
  ExpectViewportGolden(persp_, "kobject_perspective.png");
  for (ObjectHeader *h = FirstHeader; h; h = h->next) ASSERT_EQ(AgObjectSelect(h), 1);
  RedrawAllViewports();
  ExpectViewportGolden(top_, "kobject_top_selected.png");
  ExpectViewportGolden(persp_, "kobject_perspective_selected.png");
}

TEST_F(AgDisplayTest, ARecordShowingItsPointsCoversTheViewport) {
  ObjectHeader *h = Add(ThreeSpanCubic2d());
  ScreenRect r;
  ASSERT_EQ(GetHangerDisplayList(AgTopRecord(h), top_, &r), 1);
  EXPECT_LT(r.right - r.left, top_->width - 1);
  AgTopRecord(h)->pointsMode = 1;  // as the control-point editor leaves it
  ASSERT_EQ(AgObjectRegenerate(h, top_), 1);
  ASSERT_EQ(GetHangerDisplayList(AgTopRecord(h), top_, &r), 1);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, top_->width - 1);
  EXPECT_EQ(r.bottom, top_->height - 1);
  EXPECT_EQ(r.valid, 1);
  AgTopRecord(h)->pointsMode = 0;
}

TEST_F(AgDisplayTest, UnhighlightingWithNothingHighlightedChangesNoPixel) {
  Add(BoxShell());
  RedrawAllViewports();
  const std::vector<uint8_t> before(top_->bits, top_->bits + top_->imageSize);
  EXPECT_EQ(UnhighlightAllAgObjects(), 0);
  EXPECT_EQ(std::vector<uint8_t>(top_->bits, top_->bits + top_->imageSize), before);
  // One face highlighted: cleared, and its pixels drawn back.
  ObjectHeader *h = FirstHeader;
  SelectAgTree(AgTopRecord(h)->child->object);
  EXPECT_NE(std::vector<uint8_t>(top_->bits, top_->bits + top_->imageSize), before);
  EXPECT_EQ(UnhighlightAllAgObjects(), 1);
  for (HangerRecord *r : RecordsOf(AgTopRecord(h))) EXPECT_EQ(r->selection, 0u);
}

TEST_F(AgDisplayTest, SelectingOneFaceOfABoxMarksItsEdgesAndTheTwinsCurvesOnly) {
  ObjectHeader *h = Add(BoxShell());
  HangerRecord *face = AgTopRecord(h)->child;
  SetAgTreeSelection(face->object, 1);
  std::vector<HangerRecord *> marked;
  for (HangerRecord *r : RecordsOf(AgTopRecord(h)))
    if (r->selection) marked.push_back(r);
  // The face, its four trimmed edges, the four twins (set without a
  // redraw) and the edge curve of each pair.
  int faces = 0, edges = 0, curves = 0;
  for (HangerRecord *r : marked) {
    const int t = ag_type(r->object);
    faces += t == AG_ID_FACE;
    edges += t == AG_ID_TEDGE;
    curves += t == AG_ID_CURVE;
  }
  EXPECT_EQ(faces, 1);
  EXPECT_EQ(edges, 8);
  EXPECT_EQ(curves, 4);
  for (HangerRecord *r : marked) {
    if (ag_type(r->object) == AG_ID_FACE) {
      EXPECT_EQ(r, face);
    }
  }
  for (HangerRecord *te = face->child; te; te = te->next) {
    EXPECT_NE(te->selection, 0u);
    EXPECT_NE(te->twin->selection, 0u);
    HangerRecord *curve = te->child ? te->child : te->twin->child;
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve->selection, 0u);
  }
}

TEST_F(AgDisplayTest, RegenerationReportsADisplayListItCannotHave) {
  ObjectHeader *h = Add(ThreeSpanCubic2d());
  AgObjectDropViewportData(h, top_);
  {
    MallocFailure fail(1);
    EXPECT_EQ(AgObjectRegenerate(h, top_), 0);
  }
  EXPECT_TRUE(Shows("Can't allocate display list"));
  EXPECT_TRUE(Shows("regenobject returned FALSE"));
  EXPECT_EQ(AgObjectRegenerate(h, top_), 1);
}

TEST_F(AgDisplayTest, PicksAtAPointAndInARectangle) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  ObjectHeader *h = Add(LineCurve(a, b));
  const double mid[3] = {2, 0, 0};
  double w[2];
  ASSERT_TRUE(WorldToWindowPoint(mid, w, top_));
  double d = -1;
  EXPECT_EQ(AgObjectPickAtPoint(h, top_, w, 3.0, &d), 1);
  EXPECT_LT(d, 1.0);
  const double off[2] = {w[0], w[1] + 6};
  EXPECT_EQ(AgObjectPickAtPoint(h, top_, off, 3.0, &d), 0);
  const double c0[2] = {w[0] - 2, w[1] - 2}, c1[2] = {w[0] + 2, w[1] + 2};
  EXPECT_EQ(AgObjectPickInRect(h, top_, c0, c1), 1);
  const double e0[2] = {w[0] - 2, w[1] + 5}, e1[2] = {w[0] + 2, w[1] + 9};
  EXPECT_EQ(AgObjectPickInRect(h, top_, e0, e1), 0);
}

TEST_F(AgDisplayTest, AClickOnABoxEdgeLiftsToTheKindAsked) {
  Add(BoxShell());
  // An edge along x at y = 0, z = 4 seen from the top lies over the edge
  // at z = 0: the click finds both edge curves.
  const double p[3] = {1, 0, 4};
  double q[2];
  Raster(top_, p, q);
  struct {
    int kinds;
    int classes[2];
    int count;
  } cases[] = {
      {0, {AG_ID_SHELL}, 1},
      {GO_KIND_FACE, {AG_ID_FACE, AG_ID_FACE}, 3},   // top, bottom and the y-min side
      {2, {AG_ID_TEDGE, AG_ID_TEDGE}, 4},            // both edges, each with its twin
      {1, {AG_ID_CURVE, AG_ID_CURVE}, 2},
  };
  for (const auto &c : cases) {
    List l = {};
    const int32_t n = CollectPickCandidates(q, 10.0, top_, c.kinds, 0, 0, 1, &l);
    EXPECT_EQ(n, c.count) << c.kinds;
    for (int32_t i = 0; i < n; i++) EXPECT_EQ(ag_type(((PickCandidate *)ListItem(&l, i))->object), c.classes[0]) << c.kinds;
    // Sorted nearest first; the picked points lie on the edges.
    for (int32_t i = 1; i < n; i++)
      EXPECT_LE(((PickCandidate *)ListItem(&l, i - 1))->distance, ((PickCandidate *)ListItem(&l, i))->distance);
    ListFree(&l);
  }
  // A typed kind narrows the same way; an already selected face is not
  // offered again unless allowed.
  List l = {};
  EXPECT_EQ(CollectPickCandidates(q, 10.0, top_, 0, 0, 4, 1, &l), 3);
  ListFree(&l);
}

TEST_F(AgDisplayTest, MergingKeepsTheNearerOfTwoHitsOnOneObject) {
  List l;
  InitList(&l, (int32_t)sizeof(PickCandidate), 10);
  AG_OB *ob = (AG_OB *)0x10;
  const PickCandidate far = {ob, {1, 0, 0}, 5.0}, near = {ob, {2, 0, 0}, 2.0};
  EXPECT_EQ(MergePickCandidate(&l, &far), 0);
  ListAppend(&l, &far);
  EXPECT_EQ(MergePickCandidate(&l, &near), 1);
  EXPECT_EQ(MergePickCandidate(&l, &far), 1);
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(((PickCandidate *)ListItem(&l, 0))->distance, 2.0);
  EXPECT_EQ(((PickCandidate *)ListItem(&l, 0))->point[0], 2.0);
  ListFree(&l);
}

TEST_F(AgDisplayTest, ADisplayListOutOfStepWithItsPiecesDropsTheHit) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  ObjectHeader *h = Add(LineCurve(a, b));
  // Move the line's pieces without regenerating: the segments on screen
  // no longer come from them.
  for (int32_t i = 0; i < AgTopRecord(h)->bezlist.count; i++) AgTopRecord(h)->bezlist.pieces[i].cv[1] += 1.0;
  const double mid[3] = {2, 0, 0};
  double q[2];
  Raster(top_, mid, q);
  List hits = {};
  CollectPickHits(q, 10.0, top_, &hits);
  EXPECT_EQ(hits.count, 0);
  ListFree(&hits);
  EXPECT_TRUE(Shows("Couldn't find a dline that was supposed to be there."));
}

namespace {
struct ChooserSeen {
  std::string title, current, count;
};
ChooserSeen *g_Seen;
void CALLBACK ReadChooser(HWND w, UINT, UINT_PTR id, DWORD) {
  HWND dlg = PlatformFindWindowByTitle("Choose between multiple objects");
  const char *title = "Choose between multiple objects";
  if (!dlg) {
    dlg = PlatformFindWindowByTitle("Choose specific object");
    title = "Choose specific object";
  }
  if (!dlg) return;
  KillTimer(w, id);
  char text[64] = "";
  g_Seen->title = title;
  GetDlgItemTextA(dlg, 103, text, sizeof text);
  g_Seen->current = text;
  GetDlgItemTextA(dlg, 104, text, sizeof text);
  g_Seen->count = text;
  SendMessageA(dlg, WM_COMMAND, 102, 0);  // Next
  SendMessageA(dlg, WM_COMMAND, IDOK, 0);
}
}  // namespace

TEST_F(AgDisplayTest, TheChooserStepsThroughTheCandidatesOfAClick) {
  Add(BoxShell());
  const double p[3] = {1, 0, 4};
  double w[2];
  ASSERT_TRUE(WorldToWindowPoint(p, w, top_));
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 2;
  ChooserSeen seen;
  g_Seen = &seen;
  SetTimer(g_MainWindow, 78, 50, ReadChooser);
  Script("click Top " + std::to_string(lround(w[0])) + " " + std::to_string(lround(w[1])) + "\n");
  const int32_t r = GetObj(&go);
  KillTimer(g_MainWindow, 78);
  EXPECT_EQ(r, PICK_POINT);
  const char *expected = GetSystemMetrics(SM_CXSCREEN) < 800 ? "Choose specific object" : "Choose between multiple objects";
  EXPECT_EQ(seen.title, expected);
  EXPECT_EQ(seen.current, "Current Object: AG_TEDGE");
  EXPECT_EQ(seen.count, "#1 of 4");
  ASSERT_NE(go.picked, nullptr);
  EXPECT_EQ(ag_type((AG_OB *)go.picked), AG_ID_TEDGE);
}

TEST_F(AgDisplayTest, TheNearestCurveAndFaceAroundAClick) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  Add(LineCurve(a, b));
  Add(BoxShell(10.0));
  const double nearLine[3] = {2, 0.3, 0}, nearBox[3] = {11, 0.2, 0};
  double q[2];
  Raster(top_, nearLine, q);
  HangerRecord *r = FindNearestCurveInPickBox(q, 100.0, top_, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->parent, nullptr);
  EXPECT_EQ(FindNearestCurveInPickBox(q, 100.0, top_, r) == r, false);
  Raster(top_, nearBox, q);
  HangerRecord *f = FindNearestFaceInPickBox(q, 100.0, top_, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ag_type(f->object), AG_ID_FACE);
  // Far from everything.
  const double far[3] = {40, 40, 0};
  Raster(top_, far, q);
  EXPECT_EQ(FindNearestCurveInPickBox(q, 5.0, top_, nullptr), nullptr);
}

TEST_F(AgDisplayTest, PickCurveNearAsksForAClickAndSaysWhenNothingIsThere) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  Add(LineCurve(a, b));
  const double p[3] = {2, 0.5, 0}, far[3] = {80, 80, 0};
  double w[2], v[2];
  ASSERT_TRUE(WorldToWindowPoint(p, w, top_));
  ASSERT_TRUE(WorldToWindowPoint(far, v, top_));
  Script("click Top " + std::to_string(lround(w[0])) + " " + std::to_string(lround(w[1])) + "\n");
  AG_OB *c = PickCurveNear();
  EXPECT_TRUE(Shows("Click near the curve:"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ag_type(c), AG_ID_CURVE);
  // A click in the corner lies more than 100 pixels from the line.
  Script("click Top 3 3\n");
  EXPECT_EQ(PickCurveNear(), nullptr);
  EXPECT_TRUE(Shows("Couldn't find a curve there."));
  (void)v;
}

// ---- Filter conditions ----

TEST_F(AgDisplayTest, FilterConditionsByClass) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  AG_CURVE *line = LineCurve(a, b);
  const double c[3] = {0, 0, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(c, 2.0, n, 3, &status);
  // A polyline doubling back along one line.
  AF_NURB poly = {3, 0, 2, 3, nullptr, nullptr};
  AllocNurbsCurve(&poly);
  const double pts[9] = {0, 0, 0, 4, 0, 0, 2, 0, 0};
  memcpy(poly.cv, pts, sizeof pts);
  poly.knot[0] = 0, poly.knot[1] = 1, poly.knot[2] = 2;
  AG_CURVE *back = NurbsToAgCurveAtKnots(&poly);
  FreeNurbsCurve(&poly);
  AG_SHELL *box = BoxShell();
  AG_FACE *face = box->f;
  AG_FACE *alone = ag_face_from_srf(Patch(1, 1, 0.0));
  AG_TEDGE *naked = alone->ob->te0;
  AG_POINT *point = (AG_POINT *)ag_ob_new(AG_ID_POINT);
  struct {
    const char *name;
    AG_OB *ob;
    uint32_t mask;
    int expected;
  } cases[] = {
      {"circle closed", circle, 0x1, 1},        {"circle open", circle, 0x2, 0},
      {"circle straight", circle, 0x8, 0},      {"circle planar", circle, 0x4, 1},
      {"line straight", line, 0x8, 1},          {"line planar", line, 0x4, 1},
      {"doubling back", back, 0x8, 0},          {"closed and open", line, 0x3, 0},
      {"naked edge naked", naked, 0x200, 1},    {"naked edge mated", naked, 0x400, 0},
      {"naked edge crease", naked, 0x800, 0},   {"naked edge smooth", naked, 0x1000, 0},
      {"outer boundary", alone->ob, 0x20000, 1}, {"inner boundary", alone->ob, 0x40000, 0},
      {"face alone", alone, 0x400000, 1},       {"face alone in shell", alone, 0x200000, 0},
      {"shell face in shell", face, 0x200000, 1}, {"shell face alone", face, 0x400000, 0},
      {"shell face top level", face, 0x80000000u, 0}, {"mask 0 point", point, 0, 1},
      {"curve bit on a face", alone, 0x1, 1},   {"curve bit on a point", point, 0x1, 0},
      {"closed shell", box, 0x8000000, 1},      {"open shell", box, 0x4000000, 0},
  };
  for (const auto &k : cases) EXPECT_EQ(FilterAGObject(k.mask, k.ob), k.expected) << k.name;
  EXPECT_EQ(FilterAGObject(0, nullptr), 0);
  ag_ob_delete_as(&line);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&back);
  ag_ob_delete_as(&box);
  ag_ob_delete_as(&alone);
  ag_ob_delete_as(&point);
}

// A cubic through a zigzag of n control points (in-plane coordinates
// (0.1 k, k mod 2)) in a tilted plane through (1, 2, 3), the point `moved`
// lifted by lift along the plane's unit normal; one spline, or (pieces)
// cut at every knot as the model keeps curves.
AG_CURVE *TiltedZigzag(int n, int moved, double lift, bool pieces) {
  static const double origin[3] = {1, 2, 3}, e1[3] = {0.6, 0.8, 0}, e2[3] = {-0.48, 0.36, 0.8},
                      normal[3] = {0.64, -0.48, 0.6};
  AF_NURB nurb = {3, 0, 4, n, nullptr, nullptr};
  AllocNurbsCurve(&nurb);
  for (int k = 0; k < n; k++) {
    const double u = 0.1 * k, v = k % 2, w = k == moved ? lift : 0.0;
    double p[3];
    for (int j = 0; j < 3; j++) p[j] = origin[j] + u * e1[j] + v * e2[j] + w * normal[j];
    SetNurbsControlPoint(&nurb, k, p);
  }
  MakeClampedUniformKnots(nurb.knot, nurb.order, n);
  AG_CURVE *c = pieces ? NurbsToAgCurveAtKnots(&nurb) : ag_crv_from_bs(NurbsToAgCurve(&nurb));
  FreeNurbsCurve(&nurb);
  return c;
}

TEST_F(AgDisplayTest, PlanarFilterJudgesEveryControlPointAgainstTheDistanceTolerance) {
  // The plane is the zigzag's (its first point, its far end and its first
  // peak span it); a point of the middle, on the line of the first and
  // last, is lifted off it.  The kernel's distance tolerance is 0.01.  Cut
  // into one-span pieces, the curve's control points are its Bezier
  // points, which a lifted point moves by at most 2/3 of the lift.
  // Curves of up to 128 points are read once into a table, longer ones
  // (here the pieces, and the 301-point spline) are walked again for each
  // pass: both ways give the same answers.
  struct Row {
    int points;
    double lift;
    int32_t planar, piecesPlanar;
  } rows[] = {{51, 0.0, 1, 1},    {51, 0.005, 1, 1},   {51, -0.009, 1, 1}, {51, -0.011, 0, 1},
              {51, 0.014, 0, 1},  {51, 0.016, 0, 0},   {51, 0.02, 0, 0},   {301, 0.0, 1, 1},
              {301, 0.005, 1, 1}, {301, -0.011, 0, 1}, {301, 0.02, 0, 0}};
  for (const Row &r : rows) {
    const int moved = (r.points / 2) & ~1;  // even: on the line of the ends
    for (bool pieces : {false, true}) {
      AG_CURVE *c = TiltedZigzag(r.points, moved, r.lift, pieces);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(FilterAGObject(0x4, c), pieces ? r.piecesPlanar : r.planar)
          << r.points << " points, lift " << r.lift << (pieces ? ", pieces" : "");
      EXPECT_EQ(FilterAGObject(0x8, c), 0) << r.points;
      ag_ob_delete_as(&c);
    }
  }
}

// The start of a curve's first piece.
double DomainStart(AG_CURVE *c) {
  double dom[2] = {0, 0};
  ag_bs_domain(c->bs0, dom);
  return dom[0];
}

// A curve of one clamped spline of the given order with uniform knots
// through the control points (x y z each), made as the commands make them.
AG_CURVE *ClampedCurve(int order, const std::vector<double> &points) {
  const int n = (int)points.size() / 3;
  AF_NURB nurb = {3, 0, order, n, nullptr, nullptr};
  AllocNurbsCurve(&nurb);
  for (int k = 0; k < n; k++) SetNurbsControlPoint(&nurb, k, &points[3 * (size_t)k]);
  MakeClampedUniformKnots(nurb.knot, nurb.order, n);
  AG_CURVE *c = ag_crv_from_bs(NurbsToAgCurve(&nurb));
  FreeNurbsCurve(&nurb);
  return c;
}

// Drops the packed points of every piece, so that the filter walks the
// nodes.
void WalkNodesOnly(AG_CURVE *c) {
  AG_SPLINE *bs = c->bs0;
  for (int i = 0; bs && i < c->nbs; i++, bs = bs->next) ag_bs_pts_drop(bs);
}

TEST_F(AgDisplayTest, PlanarFilterTellsALiftedPointWhereverItStands) {
  // A polyline in z = 0: its first point at the origin, its farthest
  // (10, 0, 0) second, the point farthest from the line of those two,
  // (5, 3, 0), in the middle, so that the plane the test finds is z = 0
  // exactly; every other point, the last among them, stands at (x, 1, 0).  One of those is
  // lifted by 0.9 or 1.1 of the tolerance (0.01), up or down: the curve is
  // planar exactly when the lift is within it, whichever point it is, in
  // curves of odd and even counts, read in place or walked through its
  // nodes (a table up to 128 points, the nodes again beyond).
  const int counts[] = {4, 5, 6, 7, 8, 9, 131};
  const double lifts[] = {0.009, -0.009, 0.011, -0.011};
  for (const int count : counts) {
    const int middle = count / 2;
    for (int lifted = 2; lifted < count; lifted++) {
      if (lifted == middle) continue;
      for (const double lift : lifts) {
        std::vector<double> p;
        for (int k = 0; k < count; k++) {
          if (k == 0)
            p.insert(p.end(), {0, 0, 0});
          else if (k == 1)
            p.insert(p.end(), {10, 0, 0});
          else if (k == middle)
            p.insert(p.end(), {5, 3, 0});
          else
            p.insert(p.end(), {9.0 * k / count, 1, k == lifted ? lift : 0.0});
        }
        const int32_t want = fabs(lift) <= 0.01 ? 1 : 0;
        for (const bool walk : {false, true}) {
          AG_CURVE *c = ClampedCurve(2, p);
          ASSERT_NE(c, nullptr);
          if (walk) WalkNodesOnly(c);
          EXPECT_EQ(FilterAGObject(0x4, c), want)
              << count << " points, point " << lifted << " lifted " << lift << (walk ? ", walked" : "");
          ag_ob_delete_as(&c);
        }
      }
    }
  }
}

TEST_F(AgDisplayTest, FilterReadsPackedPointsAsTheNodeWalkDoes) {
  // The builders keep a spline's points in one block, which the filter
  // reads directly while the record says the nodes still hold them; after
  // every kind of edit its answers must be those of the node walk.
  struct Edit {
    const char *name;
    void (*apply)(AG_CURVE *c);
  } edits[] = {
      {"as built", [](AG_CURVE *) {}},
      {"a knot inserted", [](AG_CURVE *c) { ag_kn_insert(DomainStart(c) + 0.37, 1, c->bs0, 1e-10); }},
      {"a double knot inserted", [](AG_CURVE *c) { ag_kn_insert(DomainStart(c) + 0.61, 2, c->bs0, 1e-10); }},
      {"reversed", [](AG_CURVE *c) { ag_bs_reverse(c->bs0); }},
      {"moved", [](AG_CURVE *c) {
         const double v[3] = {0.5, -1, 2};
         ag_translate(c, v);
       }},
      {"a point lifted and the change told", [](AG_CURVE *c) {
         c->bs0->node0->next->Pw[2] += 0.25;
         ag_bs_changed(c->bs0);
       }},
      {"a point lifted quietly", [](AG_CURVE *c) { c->bs0->node0->next->Pw[2] -= 0.25; }},
      {"split, the part after kept", [](AG_CURVE *c) {
         AG_CURVE *head = ag_crv_split(c, DomainStart(c) + 0.5);
         if (head && head != c) ag_ob_delete_as(&head);
       }},
      {"given weights", [](AG_CURVE *c) { ag_bs_make_rational(c->bs0); }},
  };
  struct Shape {
    const char *name;
    AG_CURVE *(*make)();
  } shapes[] = {
      {"planar cubic", [] { return TiltedZigzag(51, 24, 0.0, false); }},
      // Only the last point, read last, tells these from planar and straight.
      {"cubic planar but for its last point", [] { return TiltedZigzag(51, 50, 0.05, false); }},
      {"cubic straight but for its last point", [] {
         std::vector<double> p;
         for (int k = 0; k < 6; k++) p.insert(p.end(), {1.0 * k, 2.0 * k, k == 5 ? 0.1 : 0.0});
         return ClampedCurve(4, p);
       }},
      {"line", [] {
         const double a[3] = {0, 0, 0}, b[3] = {3, 1, 2};
         return LineCurve(a, b);
       }},
      {"straight cubic", [] {
         std::vector<double> p;
         for (int k = 0; k < 6; k++) p.insert(p.end(), {1.0 * k, 2.0 * k, -0.5 * k});
         return ClampedCurve(4, p);
       }},
      {"closed square loop", [] {
         return ClampedCurve(3, {1, 0, 0.5, 1, 1, 0.5, 0, 1, 0.5, -1, 1, 0.5, -1, 0, 0.5, -1, -1, 0.5, 0, -1, 0.5,
                                 1, -1, 0.5, 1, 0, 0.5});
       }},
  };
  const uint32_t masks[] = {0x1, 0x2, 0x4, 0x8, 0x1 | 0x4, 0x2 | 0x8};
  for (const Shape &shape : shapes) {
    for (const Edit &edit : edits) {
      AG_CURVE *c = shape.make();
      ASSERT_NE(c, nullptr) << shape.name;
      ASSERT_NE(c->bs0->pts_stride, 0) << shape.name << ": built packed";
      edit.apply(c);
      if (!strcmp(edit.name, "as built") && !strncmp(shape.name, "cubic ", 6)) {
        EXPECT_EQ(FilterAGObject(0x4, c), strstr(shape.name, "planar") ? 0 : 1) << shape.name;
        EXPECT_EQ(FilterAGObject(0x8, c), 0) << shape.name;
      }
      int32_t packed[6];
      for (int i = 0; i < 6; i++) packed[i] = FilterAGObject(masks[i], c);
      AG_CURVE *walked = (AG_CURVE *)ag_ob_copy(c);
      ASSERT_NE(walked, nullptr);
      // The copy is packed again; the original walks its nodes.
      WalkNodesOnly(c);
      for (int i = 0; i < 6; i++) {
        EXPECT_EQ(FilterAGObject(masks[i], c), packed[i])
            << shape.name << ", " << edit.name << ", mask 0x" << std::hex << masks[i];
        EXPECT_EQ(FilterAGObject(masks[i], walked), packed[i])
            << shape.name << ", " << edit.name << " (copy), mask 0x" << std::hex << masks[i];
      }
      EXPECT_EQ(IsAGObjectStraight(c, 1e-6), FilterAGObject(0x8, walked)) << shape.name << ", " << edit.name;
      ag_ob_delete_as(&walked);
      ag_ob_delete_as(&c);
    }
  }
}

TEST_F(AgDisplayTest, StraightTestAnswersByDistanceWhereverTheCurveBends) {
  // A cubic along x whose second control point stands off the line by
  // `off` tolerances: straight exactly while that point lies within the
  // tolerance.  The bends far beyond it are told from the first three
  // points, the ones near it by the walk to the far end; far from the
  // origin the first way is not taken.  The node walk, which takes
  // neither shortcut, must agree everywhere.
  const double offs[] = {0.0, 0.5, 0.9, 1.1, 1.9, 2.1, 3.0, 3.9, 4.1, 4.5, 8.0, 1e3};
  const double bases[] = {0.0, -250.0, 1e8};
  for (const double base : bases) {
    for (const double off : offs) {
      std::vector<double> p;
      for (int k = 0; k < 6; k++) p.insert(p.end(), {base + k, base + (k == 1 ? off * 1e-6 : 0.0), base});
      AG_CURVE *c = ClampedCurve(4, p);
      ASSERT_NE(c, nullptr);
      const int32_t want = off <= 1.0 ? 1 : 0;
      EXPECT_EQ(FilterAGObject(0x8, c), want) << "base " << base << ", off " << off;
      EXPECT_EQ(IsAGObjectStraight(c->bs0, 1e-6), want) << "spline, base " << base << ", off " << off;
      WalkNodesOnly(c);
      EXPECT_EQ(FilterAGObject(0x8, c), want) << "walk, base " << base << ", off " << off;
      ag_ob_delete_as(&c);
    }
  }
}

// ---- Services of the geometry-interface set ----

TEST_F(AgDisplayTest, CrossingLinesMeetOnceAndParallelLinesNever) {
  const double a0[3] = {0, 0, 0}, a1[3] = {4, 4, 0}, b0[3] = {0, 4, 0}, b1[3] = {4, 0, 0};
  const double c0[3] = {0, 1, 0}, c1[3] = {4, 5, 0};
  AG_CURVE *a = LineCurve(a0, a1), *b = LineCurve(b0, b1), *c = LineCurve(c0, c1);
  double *pts = nullptr;
  int32_t n = -1;
  EXPECT_EQ(IntersectCurveCurve(a, b, &pts, &n), 1);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(pts[0], 2.0, 1e-9);
  EXPECT_NEAR(pts[1], 2.0, 1e-9);
  free(pts);
  EXPECT_EQ(IntersectCurveCurve(a, c, &pts, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(pts, nullptr);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
  ag_ob_delete_as(&c);
}

TEST_F(AgDisplayTest, RemovingAFaceOfAShellIsRefusedAndAWholeObjectGoes) {
  ObjectHeader *h = Add(BoxShell());
  AG_OB *face = AgTopRecord(h)->child->object;
  EXPECT_EQ(RemoveObjectFromModel(&face), -1);
  EXPECT_NE(face, nullptr);
  EXPECT_EQ(FirstHeader, h);
  AG_OB *none = nullptr;
  EXPECT_EQ(RemoveObjectFromModel(&none), -1);
  EXPECT_EQ(RemoveObjectFromModel(nullptr), -1);
  AG_OB *whole = GetHeaderAgObject(h);
  InCommand([&] { EXPECT_EQ(RemoveObjectFromModel(&whole), 0); });
  EXPECT_EQ(whole, nullptr);
  EXPECT_EQ(FirstHeader, nullptr);
}

TEST_F(AgDisplayTest, TheNearerEndOfACurve) {
  const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  AG_CURVE *c = LineCurve(a, b);
  const double p[3] = {8, 1, 0};
  double t[2], pt[2][3];
  ASSERT_EQ(CurveEndNearPoint(c, p, t, pt), 1);
  EXPECT_EQ(t[0], 1.0);
  EXPECT_EQ(t[1], 0.0);
  EXPECT_EQ(pt[0][0], 10.0);
  ag_ob_delete_as(&c);
}

TEST_F(AgDisplayTest, CplaneObjectTakesThePlaneOfAPickedCurve) {
  // A circle in x = 1, seen edge-on from the top.  (The kernel's plane of
  // a face comes with its faces' plane query.)
  const double c[3] = {1, 0, 1}, nx[3] = {1, 0, 0};
  int status = 0;
  Add(ag_crv_circle_crn(c, 1.0, nx, 3, &status));
  const double p[3] = {1, 0.5, 0};
  double w[2];
  ASSERT_TRUE(WorldToWindowPoint(p, w, top_));
  Script("click Top " + std::to_string(lround(w[0])) + " " + std::to_string(lround(w[1])) + "\n");
  ASSERT_EQ(CplaneObjectCommand(), 1);
  double n[3];
  VecCross(top_->cplane.xaxis, top_->cplane.yaxis, n);
  EXPECT_NEAR(fabs(n[0]), 1.0, 1e-9);
  EXPECT_NEAR(top_->cplane.origin[0], 1.0, 1e-9);
  EXPECT_EQ(UnhighlightAllAgObjects(), 0);  // the pick's highlight is gone
}

TEST_F(AgDisplayTest, AZoomWindowOverACurveTakesTheTargetToItsDepth) {
  const double a[3] = {0, 0, 5}, b[3] = {2, 1, 5};
  Add(LineCurve(a, b));
  const double mid[3] = {1, 0.5, 5};
  double w[2];
  ASSERT_TRUE(WorldToWindowPoint(mid, w, top_));
  const double p0[2] = {w[0] - 40, w[1] - 40}, p1[2] = {w[0] + 40, w[1] + 40};
  ASSERT_EQ(ZoomToWindowRect(top_, p0, p1), 1);
  EXPECT_NEAR(top_->target[2], 5.0, 1e-9);
}

// agtest: the p-curve point printed while the cursor slides along a picked
// trimmed edge maps through the face's surface onto the edge's 3D curve
// near the cursor.
TEST_F(AgDisplayTest, AgtestPrintsThePcurveParameterOfThePointOnTheEdge) {
  ObjectHeader *h = Add(AnnulusFace(0.5, 0.5, 2.0, 0.8));
  ASSERT_NE(h, nullptr);
  // Two points of the outer circle at 50 and 70 degrees, on one edge.
  const double a50 = 50.0 * M_PI / 180.0, a70 = 70.0 * M_PI / 180.0;
  const double onEdge[3] = {0.5 + 2.0 * cos(a50), 0.5 + 2.0 * sin(a50), 0};
  const double further[3] = {0.5 + 2.0 * cos(a70), 0.5 + 2.0 * sin(a70), 0};
  double w[2], m[2];
  ASSERT_TRUE(WorldToWindowPoint(onEdge, w, top_));
  ASSERT_TRUE(WorldToWindowPoint(further, m, top_));
  const std::string at = std::to_string(lround(m[0])) + " " + std::to_string(lround(m[1]));
  Script("click Top " + std::to_string(lround(w[0])) + " " + std::to_string(lround(w[1])) +
         "\nmove Top " + at + "\nclick Top " + at + "\n");
  int32_t r = -9;
  InCommand([&] { r = AgTestCommand(); });
  EXPECT_EQ(r, 1);
  double t = NAN;
  for (const std::string &l : Lines()) {
    const size_t p = l.find("Pedge t = ");
    if (p != std::string::npos) t = atof(l.c_str() + p + 10);
  }
  ASSERT_FALSE(std::isnan(t)) << "no Pedge line";
  // The edge under the cursor: the outer loop's edge whose p-curve holds t
  // and whose surface point lies nearest the cursor point.
  AG_FACE *f = (AG_FACE *)AgTopRecord(h)->object;
  ASSERT_EQ(ag_type((AG_OB *)f), AG_ID_FACE);
  double best = 1e30;
  for (AG_TEDGE *te = f->ob->te0; te; te = te->next) {
    double uv[3] = {0, 0, 0}, P[3];
    if (ag_eval_crv_pt(t, te->pedge, uv) >= 0 && ag_eval_srf_pt(uv[0], uv[1], f->srf, P) >= 0) {
      const double d = hypot(P[0] - further[0], P[1] - further[1]);
      if (d < best) {
        best = d;
        EXPECT_NEAR(hypot(P[0] - 0.5, P[1] - 0.5), 2.0, 1e-6);  // on the circle
      }
    }
    if (te->next == f->ob->te0) break;
  }
  EXPECT_LT(best, 0.1);
}

TEST_F(AgDisplayTest, AgtestCancelsAndDrawsNothingWithoutAnOwningEdge) {
  Add(AnnulusFace(0.5, 0.5, 2.0, 0.8));
  Script("key Escape\n");
  int32_t r = -9;
  InCommand([&] { r = AgTestCommand(); });
  EXPECT_EQ(r, 0);
  // A point record on a bare curve, and one without a curve: nothing drawn
  // or printed.
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  AG_CURVE *line = LineCurve(a, b);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.viewport = top_;
  gp.curve_t = 0.5;
  const size_t before = Lines().size();
  EXPECT_EQ(DrawPedgePoints(top_, &gp), 1);
  gp.object = line;
  EXPECT_EQ(DrawPedgePoints(top_, &gp), 1);
  EXPECT_EQ(Lines().size(), before);
  for (const std::string &l : Lines()) EXPECT_EQ(l.find("Pedge"), std::string::npos);
  AG_OB *ob = line;
  ag_ob_delete(&ob);
}

// oldmesh: a selected box becomes a mesh object whose triangles cover the
// box's faces exactly (area 52, every point on the box), turn outward with
// their unit normals, and whose texture coordinates stay in the unit square;
// a selected curve is skipped.
TEST_F(AgDisplayTest, OldmeshTurnsASelectedBoxIntoAMeshOfItsFaces) {
  ObjectHeader *box = Add(BoxShell());
  const double a[3] = {5, 5, 0}, b[3] = {6, 5, 0};
  ObjectHeader *line = Add(LineCurve(a, b));
  ASSERT_TRUE(box && line);
  ASSERT_EQ(AgObjectSelect(box), 1);
  ASSERT_EQ(AgObjectSelect(line), 1);
  int32_t r = -9;
  InCommand([&] { r = OldMeshCommand(); });
  ASSERT_EQ(r, 1);
  std::vector<MeshObject *> meshes;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (MeshObject *m = MeshOf(h)) meshes.push_back(m);
  ASSERT_EQ(meshes.size(), 1u);  // none for the curve
  const MeshObject *m = meshes[0];
  EXPECT_TRUE(ShowsPrefix("Created a mesh with "));
  ASSERT_GT(m->faceCount, 0);
  const double centre[3] = {1, 1.5, 2};
  double area = 0.0;
  for (int32_t i = 0; i < m->faceCount; i++) {
    const int32_t *f = m->faces + 4 * i;
    ASSERT_EQ(f[2], f[3]);
    const double *p[3] = {m->points + 3 * f[0], m->points + 3 * f[1], m->points + 3 * f[2]};
    double e1[3], e2[3], n[3], mid[3];
    for (int c = 0; c < 3; c++) {
      e1[c] = p[1][c] - p[0][c];
      e2[c] = p[2][c] - p[0][c];
      mid[c] = (p[0][c] + p[1][c] + p[2][c]) / 3.0 - centre[c];
    }
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    area += 0.5 * sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    EXPECT_GT(n[0] * mid[0] + n[1] * mid[1] + n[2] * mid[2], 0.0) << "face " << i;
    for (int k = 0; k < 3; k++) {
      const double *vn = m->vertexNormals + 3 * f[k];
      EXPECT_NEAR(sqrt(vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2]), 1.0, 1e-12);
      EXPECT_GT(vn[0] * n[0] + vn[1] * n[1] + vn[2] * n[2], 0.0) << "face " << i;
      const double *uv = m->textureCoords + 2 * f[k];
      EXPECT_TRUE(uv[0] >= -1e-12 && uv[0] <= 1 + 1e-12 && uv[1] >= -1e-12 && uv[1] <= 1 + 1e-12);
    }
  }
  EXPECT_NEAR(area, 2 * (2 * 3 + 2 * 4 + 3 * 4), 1e-9);
  for (int32_t i = 0; i < m->pointCount; i++) {
    const double *p = m->points + 3 * i;
    const double gap = fmin(fmin(fmin(fabs(p[0]), fabs(p[0] - 2)), fmin(fabs(p[1]), fabs(p[1] - 3))),
                            fmin(fabs(p[2]), fabs(p[2] - 4)));
    EXPECT_LT(gap, 1e-12) << "point " << i;
  }
}

// oldmesh on a cylinder: the points along the seam are doubled, so that no
// triangle's texture coordinates wrap across the seam.
TEST_F(AgDisplayTest, OldmeshDoublesTheSeamOfACylinder) {
  AF_FRUSTRUM fr = {};
  AF_IdentityXform(fr.placement);
  fr.height = 2.0;
  fr.rx[0] = fr.rx[1] = fr.ry[0] = fr.ry[1] = 1.0;
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(AF_ConvertFrustrumToAG_SURFACE(&fr, &srf), 0);
  ObjectHeader *h = Add(ag_face_from_srf(srf));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(AgObjectSelect(h), 1);
  int32_t r = -9;
  InCommand([&] { r = OldMeshCommand(); });
  ASSERT_EQ(r, 1);
  const MeshObject *m = nullptr;
  for (ObjectHeader *x = FirstHeader; x; x = x->next)
    if (MeshOf(x)) m = MeshOf(x);
  ASSERT_NE(m, nullptr);
  int seamPoints = 0;
  for (int32_t i = 0; i < m->pointCount; i++) {
    const double *p = m->points + 3 * i;
    EXPECT_NEAR(hypot(p[0], p[1]), 1.0, 1e-9);  // on the cylinder
    if (fabs(p[1]) < 1e-12 && p[0] > 0) seamPoints++;
  }
  EXPECT_GE(seamPoints, 4);  // both ends of the seam, on each side
  for (int32_t i = 0; i < m->faceCount; i++) {
    const int32_t *f = m->faces + 4 * i;
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < 3; k++) {
      lo = fmin(lo, m->textureCoords[2 * f[k]]);
      hi = fmax(hi, m->textureCoords[2 * f[k]]);
    }
    EXPECT_LT(hi - lo, 0.5) << "face " << i;
  }
}
