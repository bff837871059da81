// Control-point lists of kernel surfaces and the point display: list
// sizes of open, closed, periodic and collapsed surfaces, row selection,
// round trips of the list through the kernel surface and the in-house
// copy, and the point commands typed into zt_main with the geometry they
// leave behind.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "command_fixture.h"
#include "display/palette.h"
#include "display/surface_access.h"
#include "display/view.h"
#include "kobject_fixtures.h"
#include "render/control_points.h"
#include "shell/settings.h"

using namespace command_fixture;

namespace {

class ControlPointsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_ShowControlPolygon = 1;
    g_ControlPolygonDash = 4;
    g_DynamicShading = 0;
  }

  ObjectHeader *AddSelected(AG_OB *ob) {
    ObjectHeader *h = AddKernelObject(ob);
    if (h) HeaderClass(h)->Select(h);
    return h;
  }
};

// A bicubic of nu x nv points on clamped uniform knots, z from the
// indices; rational with weight w at the interior points when w != 1.
AG_SURFACE *Bicubic(int nu, int nv, double w = 1.0) {
  const int rat = w != 1.0;
  AF_NURB_SRF s = {3, rat, {4, 4}, {nu, nv}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      double *p = s.cv + (3 + rat) * (i * nv + j);
      const double wt = rat && i > 0 && j > 0 && i < nu - 1 && j < nv - 1 ? w : 1.0;
      p[0] = i * wt, p[1] = j * wt, p[2] = 0.25 * i * j * wt;
      if (rat) p[3] = wt;
    }
  MakeClampedUniformKnots(s.knot[0], 4, nu);
  MakeClampedUniformKnots(s.knot[1], 4, nv);
  AG_SURFACE *srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return srf;
}

// The surface as a face of its whole domain (a surface added alone may
// become a shell).
AG_FACE *Face(AG_SURFACE *srf) { return ag_face_from_srf(srf); }

void Delete(AG_SURFACE *srf) {
  AG_OB *o = srf;
  ag_ob_delete(&o);
}

std::vector<double> NodeCoordinates(const AG_SURFACE *srf) {
  std::vector<double> v;
  for (int j = 0; j < SurfaceCVCountV(srf); j++)
    for (int i = 0; i < SurfaceCVCountU(srf); i++) {
      const AG_SNODE *n = SurfaceNodeAt(srf, i, j);
      v.insert(v.end(), n->Pw, n->Pw + 3 + (srf->ratu || srf->ratv ? 1 : 0));
    }
  return v;
}

// ---- Lists ----

TEST_F(ControlPointsTest, ListSizesOfOpenClosedPeriodicAndPoledSurfaces) {
  struct Case {
    const char *name;
    int nu, nv, formu, formv;
    int total, gu, gv;
  } cases[] = {
      {"open", 4, 4, 0, 0, 16, 4, 4},
      {"closed in u", 4, 4, 1, 0, 12, 3, 4},
      {"periodic in u", 6, 4, 2, 0, 12, 3, 4},
      {"closed in v", 4, 5, 0, 1, 16, 4, 4},
  };
  for (const Case &c : cases) {
    AG_SURFACE *srf = Bicubic(c.nu, c.nv);
    ASSERT_NE(srf, nullptr);
    srf->formu = c.formu, srf->formv = c.formv;
    int32_t total = -1, gu = -1, gv = -1, p0 = -1;
    ControlPointGridIndex(srf, &total, &gu, &gv, &p0, nullptr, nullptr, nullptr);
    EXPECT_EQ(total, c.total) << c.name;
    EXPECT_EQ(gu, c.gu) << c.name;
    EXPECT_EQ(gv, c.gv) << c.name;
    EXPECT_EQ(p0, 0) << c.name;
    Delete(srf);
  }
  // A cone's apex: column 0 collapsed to one point, listed once after the
  // grid.
  AG_SURFACE *cone = Bicubic(4, 4);
  for (int j = 0; j < 4; j++) {
    double *pw = SurfaceNodeAt(cone, 0, j)->Pw;
    pw[0] = 7, pw[1] = 8, pw[2] = 9;
  }
  ag_srf_box(cone);
  ag_srf_set_props(cone);
  ag_srf_set_sing(cone);
  ASSERT_EQ(cone->poleu & 1, 1);
  int32_t total = 0, uStart = 0;
  ControlPointGridIndex(cone, &total, nullptr, nullptr, &uStart, nullptr, nullptr, nullptr);
  EXPECT_EQ(total, 13);
  EXPECT_EQ(uStart, 12);
  double *pts = nullptr;
  int32_t count = 0;
  ASSERT_EQ(GatherSurfaceControlPoints(cone, &pts, &count), 1);
  ASSERT_EQ(count, 13);
  EXPECT_EQ(pts[3 * 12], 7.0);
  EXPECT_EQ(pts[3 * 12 + 2], 9.0);
  // Grid point (0, 0) is kernel node (1, 0).
  EXPECT_EQ(pts[0], 1.0);
  // Moving the apex moves the whole collapsed column.
  pts[3 * 12] = -1;
  ASSERT_EQ(PutSurfaceControlPoints(cone, pts, count), 1);
  for (int j = 0; j < 4; j++) EXPECT_EQ(SurfaceNodeAt(cone, 0, j)->Pw[0], -1.0);
  free(pts);
  Delete(cone);
}

TEST_F(ControlPointsTest, RoundTripsKeepNodesRepeatsAndWeights) {
  // Gather then put: every node bit for bit.
  AG_SURFACE *srf = Bicubic(5, 4);
  const std::vector<double> before = NodeCoordinates(srf);
  double *pts = nullptr;
  int32_t count = 0;
  ASSERT_EQ(GatherSurfaceControlPoints(srf, &pts, &count), 1);
  ASSERT_EQ(PutSurfaceControlPoints(srf, pts, count), 1);
  EXPECT_EQ(NodeCoordinates(srf), before);
  // A list of the wrong length changes nothing.
  pts[0] = 99;
  EXPECT_EQ(PutSurfaceControlPoints(srf, pts, count - 1), 0);
  EXPECT_TRUE(Shows("Error - numpoints don't synch up."));
  EXPECT_EQ(NodeCoordinates(srf), before);
  free(pts);
  // Closed and periodic in u: moving grid point (0, 1) moves its repeats.
  for (int form : {1, 2}) {
    srf->formu = form;
    ASSERT_EQ(GatherSurfaceControlPoints(srf, &pts, &count), 1);
    int32_t gu = 0;
    ControlPointGridIndex(srf, nullptr, &gu, nullptr, nullptr, nullptr, nullptr, nullptr);
    pts[3 * gu] = 42.0 + form;
    ASSERT_EQ(PutSurfaceControlPoints(srf, pts, count), 1);
    const int32_t uCount = SurfaceCVCountU(srf);
    const int32_t repeat = form == 1 ? uCount - 1 : uCount - srf->mu;
    EXPECT_EQ(SurfaceNodeAt(srf, 0, 1)->Pw[0], 42.0 + form) << form;
    EXPECT_EQ(SurfaceNodeAt(srf, repeat, 1)->Pw[0], 42.0 + form) << form;
    free(pts);
  }
  Delete(srf);
  // A rational surface: the in-house copy keeps its weights and gets
  // homogeneous points.
  AG_SURFACE *rat = Bicubic(4, 4, 2.0);
  ASSERT_NE(rat, nullptr);
  AF_NURB_SRF copy;
  memset(&copy, 0, sizeof copy);
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(rat, &copy), 0);
  ASSERT_EQ(copy.is_rat, 1);
  ASSERT_EQ(GatherSurfaceControlPoints(rat, &pts, &count), 1);
  // Grid point (1, 1) is plain (1, 1, 0.25) with weight 2.
  EXPECT_NEAR(pts[3 * 5], 1.0, 1e-15);
  EXPECT_NEAR(pts[3 * 5 + 2], 0.25, 1e-15);
  pts[3 * 5] = 3.0;
  ASSERT_EQ(BuildControlPointGrid(&copy, rat, pts, count), 1);
  const double *cv = copy.cv + 4 * (4 * 1 + 1);
  EXPECT_EQ(cv[3], 2.0);
  EXPECT_EQ(cv[0], 6.0);
  EXPECT_EQ(cv[1], 2.0);
  EXPECT_EQ(cv[2], 0.5);
  EXPECT_EQ(BuildControlPointGrid(&copy, rat, pts, count + 1), 0);
  free(pts);
  FreeNurbsSurface(&copy);
  Delete(rat);
}

TEST_F(ControlPointsTest, RowSelectionFollowsRepeatsAndChecksItsInput) {
  ObjectHeader *h = AddSelected(Face(Bicubic(4, 5)));
  ASSERT_NE(h, nullptr);
  Run({"ShowCV"});
  HangerRecord *r = AgTopRecord(h);
  ASSERT_EQ(r->pointsMode, 1);
  ASSERT_EQ(r->pointCount, 20);
  AG_SURFACE *face = ((AG_FACE *)r->object)->srf;
  // Closed in v: the last kernel row stands for row 0.
  face->formv = 1;
  int32_t total = 0;
  ControlPointGridIndex(face, &total, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SelectSurfaceCVsAtV(r, 0, 1), 0);
  EXPECT_TRUE(Shows("numpoints doesn't match up."));
  r->pointCount = total;  // the list of the closed form (16 points)
  EXPECT_EQ(SelectSurfaceCVsAtV(r, 4, 1), 1);
  for (int32_t i = 0; i < 16; i++) EXPECT_EQ(r->pointSelected[i], i < 4 ? 1 : 0) << i;
  EXPECT_EQ(SelectSurfaceCVsAtV(r, 5, 1), 0);
  EXPECT_TRUE(Shows("Index out of bounds."));
  EXPECT_EQ(SelectSurfaceCVsAtU(r, -1, 1), 0);
  EXPECT_EQ(SelectSurfaceCVsAtU(r, 2, 1), 1);
  EXPECT_EQ(r->pointSelected[4 + 2], 1);
  face->formv = 0;
  r->pointCount = 20;
  memset(r->pointSelected, 0, 20);
}

// ---- Display settings and commands ----

TEST_F(ControlPointsTest, SettingsAndToggles) {
  CommandRun r = Run({"CPTog"});
  EXPECT_TRUE(r.Printed("Control polygon display is now Off")) << r.Text();
  r = Run({"CPTog"});
  EXPECT_TRUE(r.Printed("Control polygon display is now On")) << r.Text();
  r = Run({"CPDash", "0"});
  EXPECT_TRUE(r.Printed("Dashed line - draw once every n dots <4>: 0")) << r.Text();
  EXPECT_EQ(g_ControlPolygonDash, 0);
  r = Run({"DynamicShading"});
  EXPECT_TRUE(r.Printed("Dyanmic shading is now On.")) << r.Text();
  EXPECT_EQ(IsDynamicShading(), 1);
  r = Run({"DynamicShading"});
  EXPECT_TRUE(r.Printed("Dyanmic shading is now Off.")) << r.Text();
  // Stored as "y"/"n" and "%d"; a dash below 1 reads as 1.
  g_ShowControlPolygon = 0;
  g_ControlPolygonDash = -3;
  SaveDisplaySettings();
  char text[32] = "";
  GetPrivateProfileStringA("Stuff", "ShowControlPolygon", "", text, sizeof text, g_IniPath);
  EXPECT_STREQ(text, "n");
  GetPrivateProfileStringA("Stuff", "ControlPolygonDash", "", text, sizeof text, g_IniPath);
  EXPECT_STREQ(text, "-3");
  g_ShowControlPolygon = 1;
  LoadDisplaySettings();
  EXPECT_EQ(g_ShowControlPolygon, 0);
  EXPECT_EQ(g_ControlPolygonDash, 1);
}

TEST_F(ControlPointsTest, ShowCVShowGrevAndHideCV) {
  // A closed cubic through 5 distinct control points (the last repeats
  // the first).
  AF_NURB c = {3, 0, 4, 8, nullptr, nullptr};
  AllocNurbsCurve(&c);
  const double ring[5][3] = {{0, 0, 0}, {4, 0, 0}, {5, 4, 0}, {2, 6, 0}, {-1, 3, 0}};
  for (int i = 0; i < 8; i++) memcpy(c.cv + 3 * i, ring[i % 5], sizeof ring[0]);
  for (int k = 0; k < 10; k++) c.knot[k] = k;
  ASSERT_EQ(AF_IsNurbClosed(&c), 2);
  ObjectHeader *curve = AddSelected(NurbsToAgCurve(&c));
  FreeNurbsCurve(&c);
  ASSERT_NE(curve, nullptr);
  ObjectHeader *face = AddSelected(Face(kobject_fixtures::Patch(1, 1, 0.5)));
  Run({"ShowGrev"});
  EXPECT_EQ(AgTopRecord(face)->pointsMode, 0);
  EXPECT_EQ(AgTopRecord(curve)->pointsMode, 2);
  Run({"HideCV"});
  EXPECT_EQ(AgTopRecord(curve)->pointsMode, 2);
  // ShowCV on the curve in Greville mode changes nothing; after
  // PointsOff it shows each control point once.
  ObjectPointsOff(curve);
  HeaderClass(curve)->Select(curve);
  HeaderClass(face)->Select(face);
  Run({"ShowCV"});
  // The kernel keeps curves as one-span pieces, so the joined curve has
  // three points a span; the closing point is not shown again.
  HangerRecord *r = AgTopRecord(curve);
  ASSERT_EQ(r->pointsMode, 1);
  EXPECT_EQ(r->pointCount, r->nurbsCurve.cv_count - 1);
  EXPECT_EQ(r->pointCount, 15);
  for (int32_t i = 0; i < r->pointCount; i++)
    for (int32_t j = i + 1; j < r->pointCount; j++) {
      const double *a = r->pointPointers[i], *b = r->pointPointers[j];
      EXPECT_FALSE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << i << " " << j;
    }
  EXPECT_EQ(AgTopRecord(face)->pointsMode, 1);
  EXPECT_EQ(AgTopRecord(face)->pointCount, 16);
  Run({"HideCV"});
  EXPECT_EQ(r->pointsMode, 0);
  EXPECT_EQ(AgTopRecord(face)->pointsMode, 0);
  EXPECT_EQ(curve->flags & HEADER_SELECTED, 0u);
}

// Whether anything is drawn within a pixel of where p lands in the frame
// buffer.
bool DrawnNear(const Viewport *vp, const double p[3]) {
  double q[2];
  if (!WorldToScreen(p, q, vp)) return false;
  const int x0 = (int)floor(q[0]), y0 = (int)floor(q[1]);
  for (int y = y0 - 1; y <= y0 + 1; y++)
    for (int x = x0 - 1; x <= x0 + 1; x++)
      if (x >= 0 && y >= 0 && x < vp->width && y < vp->height && vp->rows[y][x] != g_BackgroundColorIndex)
        return true;
  return false;
}

// The control polygon ShowCV draws: every side between neighbouring shown
// points, and on a closed curve the side from the last shown point back
// to the first; an open curve through the same points has no such side.
// Each side is probed at its middle, away from the point markers.
TEST_F(ControlPointsTest, ShowCVDrawsTheClosingSideOfAClosedCurveOnly) {
  const double ring[5][3] = {{0, 0, 0}, {4, 0, 0}, {5, 4, 0}, {2, 6, 0}, {-1, 3, 0}};
  for (bool closed : {true, false}) {
    // Closed: a uniform cubic whose last three points repeat its first
    // three.  Open: a clamped cubic through the five points.
    const int n = closed ? 8 : 5;
    AF_NURB c = {3, 0, 4, n, nullptr, nullptr};
    AllocNurbsCurve(&c);
    for (int i = 0; i < n; i++) memcpy(c.cv + 3 * i, ring[i % 5], sizeof ring[0]);
    if (closed)
      for (int k = 0; k < n + 2; k++) c.knot[k] = k;
    else
      MakeClampedUniformKnots(c.knot, 4, n);
    ASSERT_EQ(AF_IsNurbClosed(&c) != 0, closed);
    ObjectHeader *h = AddSelected(NurbsToAgCurve(&c));
    FreeNurbsCurve(&c);
    ASSERT_NE(h, nullptr);
    RunCommand(FindCommand("zea"));
    Run({"ShowCV"});
    HangerRecord *r = AgTopRecord(h);
    ASSERT_EQ(r->pointsMode, 1);
    ASSERT_GT(r->pointCount, 3);
    Viewport *top = Named("Top");
    ASSERT_NE(top, nullptr);
    g_ControlPolygonDash = 1;
    memset(top->bits, g_BackgroundColorIndex, (size_t)top->imageSize);
    DrawControlPolygon(r->object, top);
    const int32_t last = r->pointCount - 1;
    for (int32_t i = 0; i <= last; i++) {
      const int32_t j = i == last ? 0 : i + 1;
      const double *a = r->pointPointers[i], *b = r->pointPointers[j];
      const double mid[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
      EXPECT_EQ(DrawnNear(top, mid), closed || j != 0) << (closed ? "closed " : "open ") << i << "-" << j;
    }
    Run({"HideCV"});
    InCommand([h] { DeleteHeader(h); });
  }
}

TEST_F(ControlPointsTest, DeleteRemovesSelectedCurvePoints) {
  ObjectHeader *h = AddSelected(kobject_fixtures::CubicSpline(3, {0, 0, 0, 1, 2, 0, 3, 2, 0, 4, 0, 0, 6, 1, 0}));
  Run({"ShowCV"});
  HangerRecord *r = AgTopRecord(h);
  const int32_t before = r->pointCount;
  ASSERT_GE(before, 6);
  r->pointSelected[1] = r->pointSelected[2] = 1;
  CommandRun run = Run({"Delete"});
  ASSERT_EQ(run.deleted.size(), 1u) << run.Text();
  ASSERT_EQ(run.created.size(), 1u);
  ObjectHeader *d = run.created[0];
  EXPECT_NE(d->flags & HEADER_SELECTED, 0u);
  HangerRecord *dr = AgTopRecord(d);
  EXPECT_EQ(dr->pointsMode, 1);
  // The ends stay; between them the curve has lost two of its points.
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(dr->object, &c));
  EXPECT_EQ(c.cv[0], 0.0);
  EXPECT_EQ(c.cv[3 * (c.cv_count - 1)], 6.0);
  FreeNurbsCurve(&c);
  const auto a = CurveSamples(GetHeaderAgObject(h), 20), b = CurveSamples(dr->object, 20);
  ASSERT_EQ(a.size(), b.size());
  double moved = 0;
  for (size_t i = 0; i < a.size(); i++) moved = std::max(moved, Distance(a[i], b[i].data()));
  EXPECT_GT(moved, 0.1);
  // A face with points shown keeps itself.
  Run({"HideCV"});
  ObjectHeader *f = AddSelected(Face(Bicubic(4, 4)));
  UnselectAllObjects();
  HeaderClass(f)->Select(f);
  Run({"ShowCV"});
  AgTopRecord(f)->pointSelected[5] = 1;
  run = Run({"Delete"});
  EXPECT_TRUE(run.deleted.empty());
}

// A drag under dynamic shading given up with Escape leaves the cached
// render mesh as it was; the finished one moves it onto the edit.
TEST_F(ControlPointsTest, DynamicShadingDragKeepsTheCacheUntilTheEdit) {
  ObjectHeader *h = AddSelected(Face(Bicubic(4, 4)));
  Run({"ShowCV"});
  HangerRecord *r = AgTopRecord(h);
  ASSERT_EQ(r->pointCount, 16);
  r->pointSelected[5] = 1;
  g_DynamicShading = 1;
  SetActiveViewport(Named("Perspective"));
  RenderMeshInfo mesh;
  ASSERT_EQ(HeaderClass(h)->GetRenderMesh(h, &mesh), 1);
  const std::vector<double> before(mesh.points, mesh.points + 3 * mesh.pointCount);
  CommandRun run = Run({"Move", "0,0", "move Perspective 300 100", "move Perspective 310 90", "key Escape"});
  EXPECT_TRUE(run.created.empty());
  AgObjectHeader *a = AgHeader(h);
  ASSERT_EQ(a->meshPointCount * 3, (int32_t)before.size());
  for (size_t i = 0; i < before.size(); i++) ASSERT_EQ(a->meshPoints[i], before[i]) << i;
  run = Run({"Move", "0,0", "0,0,2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AgObjectHeader *moved = AgHeader(run.created[0]);
  ASSERT_GT(moved->meshPointCount, 0);
  double highest = -1;
  for (int32_t i = 0; i < moved->meshPointCount; i++) highest = std::max(highest, moved->meshPoints[3 * i + 2]);
  EXPECT_GT(highest, before[2] + 0.1);
  g_DynamicShading = 0;
}

struct Shift {
  double d[3];
};
void ShiftPoint(const double *in, double *out, void *context) {
  const Shift *s = (const Shift *)context;
  for (int k = 0; k < 3; k++) out[k] = in[k] + s->d[k];
}

TEST_F(ControlPointsTest, TransformSelectedPointsMovesOnlyTheSelected) {
  // A cubic of one span: its four control points are shown as they are.
  ObjectHeader *h = AddSelected(kobject_fixtures::CubicSpline(3, {0, 0, 0, 1, 2, 0, 3, 2, 0, 4, 0, 0}));
  Run({"ShowCV"});
  HangerRecord *r = AgTopRecord(h);
  ASSERT_EQ(r->pointCount, 4);
  r->pointSelected[2] = 1;
  Shift s = {{0.5, -1.0, 2.0}};
  TransformSelectedPoints(r->object, ShiftPoint, &s);
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(r->object, &c));
  const double expect[4][3] = {{0, 0, 0}, {1, 2, 0}, {3.5, 1, 2}, {4, 0, 0}};
  ASSERT_EQ(c.cv_count, 4);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(c.cv[3 * i + k], expect[i][k]) << i << " " << k;
  FreeNurbsCurve(&c);
  EXPECT_EQ(r->pointsMode, 1);
  for (int k = 0; k < 3; k++) EXPECT_EQ(r->pointPointers[2][k], expect[2][k]);

  // A face whose last row is moved onto one point: a pole appears and the
  // point arrays are made again for the new count.
  ObjectHeader *f = AddSelected(Face(Bicubic(4, 4)));
  UnselectAllObjects();
  HeaderClass(f)->Select(f);
  Run({"ShowCV"});
  HangerRecord *fr = AgTopRecord(f);
  ASSERT_EQ(fr->pointCount, 16);
  for (int i = 0; i < 4; i++) {
    fr->pointSelected[12 + i] = 1;
    double *p = fr->surfacePoints + 3 * (12 + i);
    p[0] = 1.5 - 0.0, p[1] = 3, p[2] = 0;
  }
  Shift none = {{0, 0, 1}};
  // Every point of the row ends at (1.5, 3, 1).
  for (int i = 0; i < 4; i++) fr->surfacePoints[3 * (12 + i)] = 1.5;
  TransformSelectedPoints(fr->object, ShiftPoint, &none);
  AG_SURFACE *srf = ((AG_FACE *)fr->object)->srf;
  EXPECT_NE(srf->polev & 2, 0);
  EXPECT_EQ(fr->pointCount, 13);
  for (int32_t i = 0; i < fr->pointCount; i++) fr->pointSelected[i] = fr->pointHidden[i] = 0;
  EXPECT_EQ(fr->surfacePoints[3 * 12 + 2], 1.0);
}

}  // namespace
