// The rolling-ball blend engine and its commands rb and ffblend run on
// kernel boxes and planes: the rails against the analytic contact lines
// at distance r from the edge, the quintic section against its control
// points and the true ball circle, the blend's area against the quintic's
// length, and the commands' console text as zt_main prints it.
#include <math.h>
#include <stdlib.h>

#include <array>
#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_xcs.h"
#include "ag/ag_xres.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_mass.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "display/model_file.h"
#include "gi/gi_blend.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

#ifdef ZT_HAVE_OCCT
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#endif

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The face of the shell whose outward normal at its middle is n.
AG_FACE *FaceFacing(AG_OB *shell, const double n[3]) {
  AG_FACE *f0 = ((AG_SHELL *)shell)->f;
  for (AG_FACE *f = f0; f; f = f->next == f0 ? nullptr : f->next) {
    double d[4], N[3];
    if (ag_domain(f->srf, d) < 0) continue;
    if (ag_eval2_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), f->srf, 0, N) < 0) continue;
    const double s = f->flipnorm ? -1 : 1;
    if (fabs(s * N[0] - n[0]) + fabs(s * N[1] - n[1]) + fabs(s * N[2] - n[2]) < 1e-9) return f;
  }
  return nullptr;
}

// The trimmed edge of a whose twin belongs to b, with its number from 1
// along a's first boundary.
AG_TEDGE *SharedEdge(AG_FACE *a, AG_FACE *b, int *number = nullptr) {
  AG_TEDGE *te0 = a->ob->te0;
  int k = 0;
  for (AG_TEDGE *te = te0; te; te = te->next == te0 ? nullptr : te->next) {
    k++;
    if (te->twin && te->twin->owner && te->twin->owner->owner == b) {
      if (number) *number = k;
      return te;
    }
  }
  return nullptr;
}

double Dist(const double a[3], const double b[3]) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A blend of the two faces along their shared edge, as rb makes it.
struct EdgeBlend {
  GI_RbBlend b;
  EdgeBlend(AG_FACE *fa, AG_FACE *fb, double r) {
    memset(&b, 0, sizeof b);
    b.face[0] = fa;
    b.face[1] = fb;
    b.side[0] = fa->flipnorm;
    b.side[1] = fb->flipnorm;
    b.radius = r;
    b.tolerance = AG_TOL_DIST;
    AG_TEDGE *te = SharedEdge(fa, fb);
    if (te) {
      b.spine = (AG_CURVE *)ag_ob_copy(ag_te_edge(te));
      ag_crv_normalize(b.spine, 1, 1, 1, b.tolerance);
    }
  }
  ~EdgeBlend() {
    GI_RbFreeBlend(&b);
    AG_OB *r = b.result;
    ag_ob_delete(&r);
  }
};

// Length of a Bezier curve by Gauss-Legendre quadrature over many pieces.
double BezierLength(const AF_NURB &c) {
  double len = 0;
  const int pieces = 200;
  const double g = 0.5 / sqrt(3.0);
  for (int i = 0; i < pieces; i++)
    for (double o : {0.5 - g, 0.5 + g}) {
      const double t = (i + o) / pieces;
      double P[3], D[3];
      AF_EvNurb1Der(&c, 0, t, 1, P, D);
      len += sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]) * 0.5 / pieces;
    }
  return len;
}

}  // namespace

class GiBlendTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
  }
  void TearDown() override {
    GI_SetChooseCandidateSeam(nullptr);
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
};

// ---- The engine on a box edge ----

TEST_F(GiBlendTest, BoxEdgeRailsSectionAndAreaAreThoseOfTheSpineCentredBall) {
  AG_OB *box = Box(0, 0, 0, 1);
  const double up[3] = {0, 0, 1}, east[3] = {1, 0, 0};
  AG_FACE *top = FaceFacing(box, up), *side = FaceFacing(box, east);
  ASSERT_TRUE(top && side);
  const double r = 0.2;
  EdgeBlend e(top, side, r);
  ASSERT_NE(e.b.spine, nullptr);
  const char *stage = "none";
  InCommand([&] { stage = GI_RbRunBlend(&e.b, "refine ", nullptr); });
  ASSERT_EQ(stage, nullptr) << stage;
  ASSERT_NE(e.b.result, nullptr);
  // Rails at distance r from the edge x = 1, z = 1 in both faces.
  for (int x = 0; x < 2; x++) {
    double d[2];
    ASSERT_GE(ag_domain(e.b.rail[x], d), 0);
    for (int i = 0; i <= 20; i++) {
      double P[3];
      ASSERT_GE(ag_eval1_0(d[0] + (d[1] - d[0]) * i / 20, e.b.rail[x], P), 0);
      const double want[3] = {x == 0 ? 1 - r : 1.0, P[1], x == 0 ? 1.0 : 1 - r};
      EXPECT_LT(Dist(P, want), 1e-9) << x << " " << i;
    }
  }
  // The section: A, A + 0.3 r T, A + 0.6 r T, then the mirror from B; it
  // stays within 0.0386 r of the true ball circle about (1 - r, y, 1 - r).
  GI_RbSection *s = e.b.sections->next;
  AF_NURB c;
  ASSERT_EQ(GI_RbSectionCurve(&e.b, s, &c), 0);
  const double y = s->contact[0][1];
  const double cv[6][3] = {{1 - r, y, 1},           {1 - 0.7 * r, y, 1},     {1 - 0.4 * r, y, 1},
                           {1, y, 1 - 0.4 * r},     {1, y, 1 - 0.7 * r},     {1, y, 1 - r}};
  for (int i = 0; i < 6; i++) EXPECT_LT(Dist(c.cv + 3 * i, cv[i]), 1e-12) << i;
  double worst = 0;
  for (int i = 0; i <= 100; i++) {
    double P[3];
    AF_EvNurbPoint(&c, 0, i / 100.0, P);
    const double centre[3] = {1 - r, y, 1 - r};
    worst = fmax(worst, fabs(Dist(P, centre) - r));
  }
  EXPECT_LE(worst, 0.03857 * r);  // 0.038563 r, at the middle
  EXPECT_GT(worst, 0.03 * r) << "the quintic is not a circular arc";
  // Area: the section's length times the edge's length.
  const double quintic = BezierLength(c);
  EXPECT_NEAR(quintic, 1.61054 * r, 1e-5);
  free(c.cv);
  free(c.knot);
  AG_FACE *face = ag_face_from_srf((AG_SURFACE *)ag_ob_copy(e.b.result));
  double area = 0, err = 0;
  ASSERT_EQ(ag_face_area(face, 1e-10, 1e-12, &area, &err), 0);
  EXPECT_NEAR(area, quintic * 1.0, 1e-6);
  AG_OB *f = face;
  ag_ob_delete(&f);
  ag_ob_delete(&box);
}

// ---- rb ----

namespace {
// The surface of a surface, a face or a shell of one face.
AG_SURFACE *SurfaceOf(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_SHELL) {
    AG_FACE *f = ((AG_SHELL *)ob)->f;
    ob = f && f->next == f ? f : nullptr;
  }
  if (ob && ag_type(ob) == AG_ID_FACE) return ((AG_FACE *)ob)->srf;
  return ob && ag_type(ob) == AG_ID_SURFACE ? (AG_SURFACE *)ob : nullptr;
}

// The created surfaces of a run (the document holds an untrimmed surface
// as a shell of one face).
std::vector<AG_SURFACE *> Surfaces(const CommandRun &run) {
  std::vector<AG_SURFACE *> v;
  for (size_t i = 0; i < run.created.size(); i++)
    if (AG_SURFACE *s = SurfaceOf(run.Object(i))) v.push_back(s);
  return v;
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

double SurfaceArea(AG_SURFACE *srf) {
  AG_FACE *face = ag_face_from_srf((AG_SURFACE *)ag_ob_copy(srf));
  double area = -1, err = 0;
  if (face) ag_face_area(face, 1e-10, 1e-12, &area, &err);
  AG_OB *f = face;
  ag_ob_delete(&f);
  return area;
}
}  // namespace

// The top of a box of edge 10, picked on its middle line in the
// perspective view, where no other face lies under the cursor.
const double kOnTop[3] = {5, 4, 10};

TEST_F(GiBlendTest, RbBlendsEveryMatedEdgeOfTheTopOfABox) {
  AddKernelObject(Box(0, 0, 0, 10));
  const double *onTop = kOnTop;
  CommandRun run = Run({"rb", ClickAt("Perspective", onTop), "2"});
  const std::string text = run.Text();
  EXPECT_EQ(Count(text, "blend "), 4u) << text;
  EXPECT_FALSE(run.Printed("*Cancel*")) << text;
  EXPECT_FALSE(run.Printed("failed")) << text;
  const std::vector<AG_SURFACE *> srfs = Surfaces(run);
  ASSERT_EQ(srfs.size(), 4u) << text;
  for (AG_SURFACE *s : srfs) {
    EXPECT_EQ(ag_check(s), 0);
    EXPECT_NEAR(SurfaceArea(s), 1.61054 * 2 * 10, 1e-3);
  }
  EXPECT_DOUBLE_EQ(GI_RbRadiusSetting(), 2);
  // Saved and read back, the four blends measure the same.
  const std::string file = folder_ + "/rb_box.3dm";
  CommandRun saved = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << saved.Text();
  Run({"New"});
  ASSERT_TRUE(ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  int32_t blends = 0;
  for (ObjectHeader *hd : ModelHeaders()) {
    AG_SURFACE *s = SurfaceOf(GetHeaderAgObject(hd));
    if (!s || s->mv != 5) continue;
    blends++;
    EXPECT_NEAR(SurfaceArea(s), 1.61054 * 2 * 10, 1e-3);
  }
  EXPECT_EQ(blends, 4);
  EXPECT_EQ(ModelHeaders().size(), 5u);
  // The next run offers the last radius.
  CommandRun again = Run({"rb", ClickAt("Perspective", onTop), "enter"});
  EXPECT_TRUE(again.Printed("Radius<2> : ")) << again.Text();
  EXPECT_EQ(Surfaces(again).size(), 4u) << again.Text();
}

// ---- Sections, spine and rails ----

namespace {
// A face on the whole of the parallelogram with corner P0 and edges to P1
// and P2.
AG_FACE *Square(const double P0[3], const double P1[3], const double P2[3]) {
  return ag_face_from_srf(ag_srf_pln_3pt(P0, P1, P2));
}

// A spine along y at x = 1, z = 1 of the unit box with the given knots
// (cubic, control points evenly along the edge).
AG_CURVE *EdgeSpine(const std::vector<double> &knots) {
  AF_NURB n;
  memset(&n, 0, sizeof n);
  n.dim = 3;
  n.order = 4;
  n.cv_count = (int)knots.size() - 2;
  std::vector<double> cv, k = knots;
  for (int i = 0; i < n.cv_count; i++) cv.insert(cv.end(), {1.0, (double)i / (n.cv_count - 1), 1.0});
  n.cv = cv.data();
  n.knot = k.data();
  AG_SPLINE *bs = nullptr;
  if (AF_ConvertNurbToAG_SPLINE(&n, &bs) != 0) return nullptr;
  return ag_crv_from_bs(bs);
}

int32_t CountModelCurves() {
  int32_t n = 0;
  for (ObjectHeader *h : ModelHeaders()) n += ag_type(GetHeaderAgObject(h)) == AG_ID_CURVE;
  return n;
}

int32_t g_Candidates = -1;
int32_t CountCandidates(int32_t count, int32_t, int32_t, int32_t *index, AG_OB **) {
  g_Candidates = count;
  *index = -1;
  return -1;
}
}  // namespace

namespace {
// The section at spine parameter tt against the kernel's own meeting of
// the same circle with each face's surface: where the kernel meets both,
// the section stands, with each contact the kernel's first point on the
// ball's side of the other face.  inCommand runs its argument as a
// command.
template <typename InCommandFn>
void ExpectTheKernelsContacts(InCommandFn inCommand, GI_RbBlend *b, double tt, const std::string &what) {
  GI_RbSection *sec = nullptr;
  int32_t rc = -1;
  inCommand([&] { rc = GI_RbSectionAt(b, tt, &sec); });
  double P[3];
  ag_eval1_0(tt, b->spine, P);
  double nrm[2][3], uv[2];
  for (int x = 0; x < 2; x++) {
    ag_pt_srf_param(b->face[x]->srf, P, 0, uv);
    ag_eval2_nrm(uv[0], uv[1], b->face[x]->srf, 0, nrm[x]);
  }
  double axis[3] = {nrm[0][1] * nrm[1][2] - nrm[0][2] * nrm[1][1], nrm[0][2] * nrm[1][0] - nrm[0][0] * nrm[1][2],
                    nrm[0][0] * nrm[1][1] - nrm[0][1] * nrm[1][0]};
  const double al = sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (double &a : axis) a /= al;
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(P, b->radius, axis, 3, &status);
  ASSERT_NE(circle, nullptr) << what;
  bool bothMet = true;
  for (int x = 0; x < 2; x++) {
    AG_XCS_HEADER *h = ag_bld_xcsh(circle, b->face[x]->srf, b->tolerance, nullptr);
    ASSERT_NE(h, nullptr) << what;
    int st = 0;
    const int found = ag_x_cs_eps(h, &st);
    const double *hit = nullptr;
    for (AG_CSXD *p = found ? h->csxd0 : nullptr; p && !hit; p = p->next == h->csxd0 ? nullptr : p->next) {
      double q = 0;
      for (int k = 0; k < 3; k++) q += (p->S[k] - P[k]) * nrm[1 - x][k];
      if ((b->side[1 - x] == 0 && q < 0) || (b->side[1 - x] == 1 && q > 0)) hit = p->S;
    }
    if (!found) bothMet = false;
    if (hit && rc == 0) {
      EXPECT_LT(Dist(hit, sec->contact[x]), 1e-9) << what << " face " << x;
    }
    ag_db_xcsh(&h);
  }
  EXPECT_EQ(rc == 0, bothMet) << what << ": the section stands where the kernel meets both faces";
  ag_db_crv(&circle);
  if (sec) {
    ag_db_crv(&sec->circle);
    free(sec);
  }
}
}  // namespace

TEST_F(GiBlendTest, PlanarContactsAreTheGeneralIntersectionsPoints) {
  // The unit box's top against its east side at radii that fit, and at
  // one whose circle meets each face's plane on the ball's side only
  // outside the face.
  AG_OB *box = Box(0, 0, 0, 1);
  const double up[3] = {0, 0, 1}, east[3] = {1, 0, 0};
  AG_FACE *top = FaceFacing(box, up), *side = FaceFacing(box, east);
  ASSERT_TRUE(top && side);
  for (double r : {0.2, 0.45, 1.5}) {
    EdgeBlend e(top, side, r);
    ASSERT_NE(e.b.spine, nullptr);
    for (double t : {0.0, 0.37, 1.0}) {
      double d[2];
      ag_domain(e.b.spine, d);
      ExpectTheKernelsContacts([](auto f) { InCommand(f); }, &e.b, d[0] + t * (d[1] - d[0]), std::to_string(r) + " " + std::to_string(t));
    }
  }
  ag_ob_delete(&box);
}

TEST_F(GiBlendTest, TheBlendStageLaysThreeSectionsPerSpanAndOneAtTheEnd) {
  AG_OB *box = Box(0, 0, 0, 1);
  const double up[3] = {0, 0, 1}, east[3] = {1, 0, 0};
  AG_FACE *top = FaceFacing(box, up), *side = FaceFacing(box, east);
  struct Row {
    const char *name;
    std::vector<double> knots;
    std::vector<double> ts;
  } rows[] = {
      {"one cubic span", {0, 0, 0, 1, 1, 1}, {0, 1.0 / 3, 2.0 / 3, 1}},
      {"a zero-length span between two", {0, 0, 0, 0.5, 0.5, 1, 1, 1}, {0, 1.0 / 6, 1.0 / 3, 0.5, 2.0 / 3, 5.0 / 6, 1}},
  };
  for (const Row &r : rows) {
    EdgeBlend e(top, side, 0.2);
    ag_db_crv(&e.b.spine);
    e.b.spine = EdgeSpine(r.knots);
    ASSERT_NE(e.b.spine, nullptr) << r.name;
    e.b.sectionAt = GI_RbSectionAt;
    InCommand([&] { EXPECT_EQ(GI_RbBlendStage(&e.b), 0) << r.name; });
    std::vector<double> ts;
    for (GI_RbSection *s = e.b.sections; s; s = s->next) ts.push_back(s->t);
    ASSERT_EQ(ts.size(), r.ts.size()) << r.name;
    for (size_t i = 0; i < ts.size(); i++) EXPECT_NEAR(ts[i], r.ts[i], 1e-12) << r.name << " " << i;
    // Every section's contacts lie at distance r from the edge.
    for (GI_RbSection *s = e.b.sections; s; s = s->next) {
      EXPECT_NEAR(s->contact[0][0], 0.8, 1e-9) << r.name;
      EXPECT_NEAR(s->contact[1][2], 0.8, 1e-9) << r.name;
    }
  }
  // Fewer than two sections give no rails.
  EdgeBlend one(top, side, 0.2);
  one.b.sectionAt = GI_RbSectionAt;
  InCommand([&] { ASSERT_EQ(GI_RbSectionAt(&one.b, 0.5, &one.b.sections), 0); });
  EXPECT_EQ(GI_RbBuildRails(&one.b), -1);
  EXPECT_EQ(one.b.rail[0], nullptr);
  ag_ob_delete(&box);
}

TEST_F(GiBlendTest, AContactOnlyOnTheWrongSideIsPlacedAtDistanceRAcrossTheFace) {
  // Face A: z = 0 over x in [0, 4]; face B: x = 0.  The circle about the
  // spine point meets A only at x = +r; with side flag B = 0 the ball must
  // lie behind B (x < 0), so the contact is P - r w with w = +x.
  const double a0[3] = {0, 0, 0}, a1[3] = {4, 0, 0}, a2[3] = {0, 4, 0};
  const double b0[3] = {0, 0, -2}, b1[3] = {0, 4, -2}, b2[3] = {0, 0, 2};
  AG_FACE *A = Square(a0, a1, a2), *B = Square(b0, b1, b2);
  ASSERT_TRUE(A && B);
  GI_RbBlend b;
  memset(&b, 0, sizeof b);
  b.face[0] = A;
  b.face[1] = B;
  b.radius = 0.5;
  b.tolerance = AG_TOL_DIST;
  // The spine along y on x = 0, z = 0.
  AG_SPLINE *line = nullptr;
  const double cv[6] = {0, 0, 0, 0, 4, 0};
  ASSERT_EQ(AF_ConvertBezierToAG_SPLINE(3, 0, 2, cv, &line), 0);
  b.spine = ag_crv_from_bs(line);
  struct Row {
    int sideB;
    double x;  // the contact's x on face A
  } rows[] = {{0, -0.5}, {1, 0.5}};
  for (const Row &r : rows) {
    b.side[0] = 1;
    b.side[1] = r.sideB;
    GI_RbSection *s = nullptr;
    InCommand([&] { ASSERT_EQ(GI_RbSectionAt(&b, 0.5, &s), 0) << r.sideB; });
    EXPECT_NEAR(s->contact[0][0], r.x, 1e-9) << r.sideB;
    EXPECT_NEAR(s->contact[0][2], 0.0, 1e-9) << r.sideB;
    ag_db_crv(&s->circle);
    free(s);
  }
  ag_db_crv(&b.spine);
  AG_OB *fa = A, *fb = B;
  ag_ob_delete(&fa);
  ag_ob_delete(&fb);
}

TEST_F(GiBlendTest, TangentFacesFailTheSectionWithoutACircle) {
  // Two faces of one plane meeting along x = 1: the normals are parallel.
  const double a0[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0};
  const double b0[3] = {1, 0, 0}, b1[3] = {2, 0, 0}, b2[3] = {1, 1, 0};
  AG_FACE *A = Square(a0, a1, a2), *B = Square(b0, b1, b2);
  GI_RbBlend b;
  memset(&b, 0, sizeof b);
  b.face[0] = A;
  b.face[1] = B;
  b.radius = 0.2;
  b.tolerance = AG_TOL_DIST;
  AG_SPLINE *line = nullptr;
  const double cv[6] = {1, 0, 0, 1, 1, 0};
  ASSERT_EQ(AF_ConvertBezierToAG_SPLINE(3, 0, 2, cv, &line), 0);
  b.spine = ag_crv_from_bs(line);
  const int32_t curves = CountModelCurves();
  GI_RbSection *s = nullptr;
  InCommand([&] { EXPECT_EQ(GI_RbSectionAt(&b, 0.5, &s), -1); });
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(CountModelCurves(), curves) << "no circle is made without an axis";
  const char *stage = nullptr;
  InCommand([&] { stage = GI_RbRunBlend(&b, "refine ", nullptr); });
  EXPECT_STREQ(stage, "section");
  EXPECT_EQ(b.result, nullptr);
  GI_RbFreeBlend(&b);
  AG_OB *fa = A, *fb = B;
  ag_ob_delete(&fa);
  ag_ob_delete(&fb);
}

TEST_F(GiBlendTest, TwoIntersectionCurvesGiveNoSpine) {
  // A cylinder of radius 1 about the x axis cut by the plane z = 0.5.
  const double A[3] = {0, 0, 0}, B[3] = {4, 0, 0};
  int status = 0;
  AG_SURFACE *cyl = ag_srf_cylinder(A, B, 1.0, &status);
  const double p0[3] = {-1, -3, 0.5}, p1[3] = {5, -3, 0.5}, p2[3] = {-1, 3, 0.5};
  AG_SURFACE *plane = ag_srf_pln_3pt(p0, p1, p2);
  ASSERT_TRUE(cyl && plane);
  GI_SetChooseCandidateSeam(CountCandidates);
  g_Candidates = -1;
  AG_CURVE *pa = nullptr, *pb = nullptr, *spine = nullptr;
  const size_t lines = Lines().size();
  EXPECT_EQ(GI_RbFindSpine(cyl, plane, AG_TOL_SMALL, AG_TOL_DIST, &pa, &pb, &spine), -1);
  EXPECT_EQ(spine, nullptr);
  EXPECT_EQ(g_Candidates, 2);
  std::string text;
  for (size_t i = lines ? lines - 1 : 0; i < Lines().size(); i++) text += Lines()[i] + "\n";
  EXPECT_NE(text.find("Select edge to blend."), std::string::npos) << text;
  // One curve: the spine and both parameter curves are handed out.
  const double q0[3] = {-1, -3, 0}, q1[3] = {5, -3, 0}, q2[3] = {-1, 3, 0};
  AG_SURFACE *mid = ag_srf_pln_3pt(q0, q1, q2);
  const double c0[3] = {-1, 0, -3}, c1[3] = {5, 0, -3}, c2[3] = {-1, 0, 3};
  AG_SURFACE *cross = ag_srf_pln_3pt(c0, c1, c2);
  EXPECT_EQ(GI_RbFindSpine(mid, cross, AG_TOL_SMALL, AG_TOL_DIST, &pa, &pb, &spine), 0);
  ASSERT_NE(spine, nullptr);
  EXPECT_TRUE(pa && pb);
  EXPECT_NEAR(ag_leng_crv_tol(spine, 0, nullptr), 6.0, 1e-6);
  ag_db_crv(&spine);
  ag_db_crv(&pa);
  ag_db_crv(&pb);
  for (AG_SURFACE *s : {cyl, plane, mid, cross}) {
    AG_OB *o = s;
    ag_ob_delete(&o);
  }
}

TEST_F(GiBlendTest, SegmentsCrossUnlessBothEndsLieStrictlyOnOneSide) {
  struct Row {
    const char *name;
    double p[4][2];
    int32_t cross;
  } rows[] = {
      {"an X", {{0, 0}, {1, 1}, {0, 1}, {1, 0}}, 1},
      {"parallel apart", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 0},
      {"touching at an end", {{0, 0}, {1, 0}, {1, 0}, {2, 1}}, 1},
      {"collinear overlapping", {{0, 0}, {2, 0}, {1, 0}, {3, 0}}, 1},
      {"collinear apart", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1},
      {"side value exactly 1e-5", {{0, 0}, {1, 0}, {0, 1e-5}, {1, 1e-5}}, 1},
      {"side value 2e-5", {{0, 0}, {1, 0}, {0, 2e-5}, {1, 2e-5}}, 0},
      {"beyond the end of one", {{0, 0}, {1, 0}, {2, -1}, {2, 1}}, 0},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(GI_SegmentsCross2d(r.p[0], r.p[1], r.p[2], r.p[3]), r.cross) << r.name;
    EXPECT_EQ(GI_SegmentsCross2d(r.p[2], r.p[3], r.p[0], r.p[1]), r.cross) << r.name << " swapped";
  }
}

TEST_F(GiBlendTest, TheCrossingSearchMarksTheSectionsOfEveryCrossingPair) {
  // Sections laid by hand on the square z = 0 from 0 to 4: segments from
  // the spine point toward the contact (reaching 1.1 times as far),
  // fanned so that some cross, with rail-made ones among them and some
  // contacts off the face.  The marks are those of every pair, tested
  // one by one.
  const double P0[3] = {0, 0, 0}, P1[3] = {4, 0, 0}, P2[3] = {0, 4, 0};
  AG_FACE *sq = Square(P0, P1, P2);
  ASSERT_NE(sq, nullptr);
  GI_RbBlend b;
  memset(&b, 0, sizeof b);
  b.face[0] = b.face[1] = sq;
  const struct {
    double spine[2], contact[2];
    bool circle;
  } rows[] = {
      {{0.2, 1.0}, {0.3, 3.0}, true},  {{0.6, 1.0}, {0.5, 3.0}, true},  {{1.0, 1.0}, {0.2, 2.5}, true},
      {{1.4, 1.0}, {1.5, 3.0}, false}, {{1.8, 1.0}, {1.2, 3.5}, false}, {{2.2, 1.0}, {2.3, 3.0}, true},
      {{2.6, 1.0}, {3.4, 2.0}, true},  {{3.0, 1.0}, {2.6, 2.4}, true},  {{3.4, 1.0}, {3.5, 3.0}, true},
      {{3.8, 1.0}, {4.5, 2.0}, true},  {{3.9, 0.5}, {3.0, 1.6}, true},  {{0.1, 3.8}, {3.9, 3.9}, true},
  };
  std::vector<GI_RbSection *> secs;
  for (const auto &r : rows) {
    GI_RbSection *s = (GI_RbSection *)calloc(1, sizeof *s);
    for (int x = 0; x < 2; x++)
      for (int k = 0; k < 2; k++) {
        s->spineUV[x][k] = r.spine[k];
        s->contactUV[x][k] = r.contact[k];
      }
    const double C[3] = {r.spine[0], r.spine[1], 0}, N[3] = {0, 0, 1};
    int st = 0;
    if (r.circle) s->circle = ag_crv_circle_crn(C, 0.1, N, 3, &st);
    s->prev = secs.empty() ? nullptr : secs.back();
    if (!secs.empty()) secs.back()->next = s;
    secs.push_back(s);
  }
  b.sections = secs[0];
  int32_t found = 0;
  EXPECT_EQ(GI_RbFindCrossings(&b, &found), 0);
  std::vector<int32_t> want(secs.size(), 0);
  for (int x = 0; x < 2; x++)
    for (size_t i = 0; i < secs.size(); i++)
      for (size_t j = i + 1; j < secs.size(); j++) {
        if (!rows[i].circle && !rows[j].circle) continue;
        int on = 0;
        if (ag_pt_in_bnds(rows[i].contact[0], rows[i].contact[1], sq->ob, &on) != 1 ||
            ag_pt_in_bnds(rows[j].contact[0], rows[j].contact[1], sq->ob, &on) != 1)
          continue;
        double a[2][2], c[2][2];
        for (int k = 0; k < 2; k++) {
          a[0][k] = rows[i].spine[k];
          a[1][k] = rows[i].spine[k] + 1.1 * (rows[i].contact[k] - rows[i].spine[k]);
          c[0][k] = rows[j].spine[k];
          c[1][k] = rows[j].spine[k] + 1.1 * (rows[j].contact[k] - rows[j].spine[k]);
        }
        bool apart = false;
        for (int k = 0; k < 2; k++)
          apart = apart || fmax(a[0][k], a[1][k]) < fmin(c[0][k], c[1][k]) ||
                  fmax(c[0][k], c[1][k]) < fmin(a[0][k], a[1][k]);
        if (!apart && GI_SegmentsCross2d(a[0], a[1], c[0], c[1])) want[i] = want[j] = x + 1;
      }
  int32_t marked = 0;
  for (size_t i = 0; i < secs.size(); i++) {
    EXPECT_EQ(secs[i]->crossing, want[i]) << i;
    marked += want[i] != 0;
  }
  EXPECT_EQ(found, marked > 0);
  EXPECT_GE(marked, 6) << "the fixture crosses";
  GI_RbFreeBlend(&b);
  AG_OB *o = sq;
  ag_ob_delete(&o);
}

TEST_F(GiBlendTest, ARunOfMarkedSectionsReachingTheEndIsNotBridged) {
  AG_OB *box = Box(0, 0, 0, 1);
  const double up[3] = {0, 0, 1}, east[3] = {1, 0, 0};
  EdgeBlend e(FaceFacing(box, up), FaceFacing(box, east), 0.2);
  e.b.sectionAt = GI_RbSectionAt;
  InCommand([&] { ASSERT_EQ(GI_RbBlendStage(&e.b), 0); });
  ASSERT_EQ(GI_RbBuildRails(&e.b), 0);
  // No crossings on a straight edge.
  int32_t found = 1;
  EXPECT_EQ(GI_RbFindCrossings(&e.b, &found), 0);
  EXPECT_EQ(found, 0);
  GI_RbSection *last = e.b.sections;
  while (last->next) last = last->next;
  last->crossing = last->prev->crossing = 1;
  const double before = last->contact[0][1];
  AG_CURVE *railA = e.b.rail[0];
  EXPECT_EQ(GI_RbRepairCrossings(&e.b), 0);
  EXPECT_EQ(e.b.rail[0], railA) << "the rails are not rebuilt";
  EXPECT_EQ(last->contact[0][1], before);
  ag_ob_delete(&box);
}

TEST_F(GiBlendTest, ARadiusTooLargeLeavesTheCirclesAndNamesTheEdgeAndStage) {
  AddKernelObject(Box(0, 0, 0, 10));
  const int32_t curves = CountModelCurves();
  CommandRun run = Run({"rb", ClickAt("Perspective", kOnTop), "20"});
  const std::string text = run.Text();
  EXPECT_EQ(Count(text, "blend "), 4u) << text;
  for (int edge = 1; edge <= 4; edge++)
    EXPECT_TRUE(run.Printed("Blend of edge " + std::to_string(edge) + " failed in the section stage."))
        << text;
  EXPECT_TRUE(Surfaces(run).empty());
  EXPECT_GT(CountModelCurves(), curves) << "the failed sections' circles are in the model";
}

// ---- ffblend ----

namespace {
double FaceArea(AG_OB *ob) {
  double a = -1, e = 0;
  if (ag_type(ob) == AG_ID_SHELL) {
    AG_FACE *f = ((AG_SHELL *)ob)->f;
    ob = f && f->next == f ? f : nullptr;
  }
  if (ob && ag_type(ob) == AG_ID_FACE) ag_face_area((AG_FACE *)ob, 1e-10, 1e-12, &a, &e);
  return a;
}
}  // namespace

TEST_F(GiBlendTest, FfblendPutsTheBallBetweenFacingPicksAndTrimsBothFaces) {
  // A: z = 0 over x in [-5, 5]; B: x = 0 over z in [-5, 5]; both y in [0, 10].
  const double a0[3] = {-5, 0, 0}, a1[3] = {5, 0, 0}, a2[3] = {-5, 10, 0};
  const double b0[3] = {0, 0, -5}, b1[3] = {0, 10, -5}, b2[3] = {0, 0, 5};
  ObjectHeader *ha = AddKernelObject(Square(a0, a1, a2));
  ObjectHeader *hb = AddKernelObject(Square(b0, b1, b2));
  ASSERT_TRUE(ha && hb);
  const double onA[3] = {3, 5, 0}, onB[3] = {0, 5, 3};
  CommandRun run = Run({"ffblend", ClickAt("Perspective", onA), ClickAt("Perspective", onB), "enter"});
  const std::string text = run.Text();
  EXPECT_TRUE(run.Printed("Radius<1> : ")) << text;
  EXPECT_FALSE(run.Printed("failed")) << text;
  EXPECT_EQ(run.deleted.size(), 2u) << text;
  std::vector<double> faces;
  AG_SURFACE *blend = nullptr;
  for (size_t i = 0; i < run.created.size(); i++) {
    AG_OB *ob = run.Object(i);
    AG_FACE *f = ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->f : (AG_FACE *)ob;
    double d[4];
    ag_domain(f->srf, d);
    if (f->srf->mu == 5 || f->srf->mv == 5) blend = f->srf;
    else faces.push_back(FaceArea(ob));
  }
  ASSERT_NE(blend, nullptr) << text;
  // The kept pieces are those under the picks: x in [1, 5] and z in [1, 5].
  ASSERT_EQ(faces.size(), 2u) << text;
  for (double a : faces) EXPECT_NEAR(a, 40.0, 1e-4);
  EXPECT_NEAR(SurfaceArea(blend), 1.61054 * 10, 1e-3);
  // The ball lies between the picks: the section's middle is in x, z > 0.
  double d[4], P[3];
  ag_domain(blend, d);
  ag_eval_srf_pt(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), blend, P);
  EXPECT_GT(P[0], 0.2);
  EXPECT_GT(P[2], 0.2);
}

TEST_F(GiBlendTest, FfblendOfFacesMeetingInTwoCurvesStopsAtTheSpine) {
  const double A[3] = {0, 0, 0}, B[3] = {10, 0, 0};
  int status = 0;
  AG_FACE *cyl = ag_face_from_srf(ag_srf_cylinder(A, B, 3.0, &status));
  const double p0[3] = {-1, -6, 1}, p1[3] = {11, -6, 1}, p2[3] = {-1, 6, 1};
  AG_FACE *plane = Square(p0, p1, p2);
  ASSERT_TRUE(cyl && plane);
  GI_SetChooseCandidateSeam(CountCandidates);
  GI_RbBlend b;
  memset(&b, 0, sizeof b);
  b.face[0] = cyl;
  b.face[1] = plane;
  b.radius = 1;
  b.tolerance = AG_TOL_DIST;
  const char *stage = nullptr;
  int32_t surfaceRan = 1;
  const size_t models = ModelHeaders().size(), lines = Lines().size();
  InCommand([&] { stage = GI_RbRunBlend(&b, "... ", &surfaceRan); });
  EXPECT_STREQ(stage, "spine");
  EXPECT_EQ(surfaceRan, 0) << "without rails nothing is trimmed";
  EXPECT_EQ(ModelHeaders().size(), models);
  std::string text;
  for (size_t i = lines ? lines - 1 : 0; i < Lines().size(); i++) text += Lines()[i] + "\n";
  EXPECT_NE(text.find("Select edge to blend."), std::string::npos) << text;
  GI_RbFreeBlend(&b);
  AG_OB *fa = cyl, *fb = plane;
  ag_ob_delete(&fa);
  ag_ob_delete(&fb);
}

// ---- ss ----

TEST(GiSsBulge, TheFactorRisesFromOneAtTheEndsToFInTheMiddle) {
  struct Row {
    double p, lo, hi, F, want;
  } rows[] = {
      {2, 2, 6, 3, 1}, {6, 2, 6, 3, 1}, {4, 2, 6, 3, 3}, {3, 2, 6, 3, 2}, {5, 2, 6, 0.5, 0.75}, {4, 2, 6, 1, 1},
  };
  for (const Row &r : rows) EXPECT_NEAR(GI_SsBulgeFactor(r.p, r.lo, r.hi, r.F), r.want, 1e-12) << r.p << " " << r.F;
}

TEST(GiSsBulge, TheSideIsDecidedAgainstTheDomainsMiddle) {
  struct Row {
    const char *name;
    double d[4], a[2], b[2];
    int32_t side;
    double range[2];
  } rows[] = {
      {"along v near u min", {0, 0, 1, 1}, {0.1, 0.2}, {0.15, 0.7}, 2, {0.2, 0.7}},
      {"along v near u max", {0, 0, 1, 1}, {0.9, 0.7}, {0.95, 0.2}, 3, {0.2, 0.7}},
      {"along u near v min", {0, 0, 1, 1}, {0.6, 0.1}, {0.2, 0.1}, 0, {0.2, 0.6}},
      {"along u near v max", {0, 0, 1, 1}, {0.2, 0.9}, {0.6, 0.95}, 1, {0.2, 0.6}},
      // Half the domain's length would call u = 10.3 the far side.
      {"a domain away from 0", {10, 0, 12, 1}, {10.2, 0.1}, {10.4, 0.9}, 2, {0.1, 0.9}},
  };
  for (const Row &r : rows) {
    double range[2];
    EXPECT_EQ(GI_SsSide(r.d, r.a, r.b, range), r.side) << r.name;
    EXPECT_DOUBLE_EQ(range[0], r.range[0]) << r.name;
    EXPECT_DOUBLE_EQ(range[1], r.range[1]) << r.name;
  }
}

namespace {
// A curved cubic net of 5 x 4 points (u knots 0 0 0 0.5 1 1 1): rows
// across the v = 0 edge at the u Greville abscissae 0, 1/6, 1/2, 5/6, 1.
struct CurvedNet {
  AF_NURB_SRF s;
  std::vector<double> cv, ku{0, 0, 0, 0.5, 1, 1, 1}, kv{0, 0, 0, 1, 1, 1};
  CurvedNet() {
    memset(&s, 0, sizeof s);
    for (int i = 0; i < 5; i++)
      for (int j = 0; j < 4; j++) cv.insert(cv.end(), {(double)i, (double)j, 0.2 * j * j + 0.1 * i * j});
    s.dim = 3;
    s.order[0] = s.order[1] = 4;
    s.cv_count[0] = 5;
    s.cv_count[1] = 4;
    s.knot[0] = ku.data();
    s.knot[1] = kv.data();
    s.cv = cv.data();
  }
};

void RowCurvature(const AF_NURB &row, double K[3]) {
  double P[3], D1[3], D2[3], T[3];
  AF_EvNurb2Der(&row, 0, 0.0, 1, P, D1, D2);
  AF_EvCurvature(3, D1, D2, T, K);
}
}  // namespace

TEST(GiSsBulge, RowsInsideTheRangeScaleTheirFirstLegAndKeepTheirCurvature) {
  CurvedNet net;
  AF_SRF_ROW_EDIT edit;
  ASSERT_EQ(AF_BeginSrfRowEdit(&net.s, 0, &edit), 0);
  ASSERT_EQ(edit.row_count, 5);
  ASSERT_NEAR(edit.greville[2], 0.5, 1e-12);
  std::vector<std::vector<double>> before;
  std::vector<std::array<double, 3>> K0(5);
  for (int i = 0; i < 5; i++) {
    before.emplace_back(edit.rows[i].cv, edit.rows[i].cv + 12);
    RowCurvature(edit.rows[i], K0[i].data());
  }
  const double range[2] = {0, 1};
  // A factor of 1 changes nothing.
  ASSERT_EQ(GI_SsBulgeRows(&edit, 0, range, 1.0), 0);
  for (int i = 0; i < 5; i++)
    for (int k = 0; k < 12; k++) EXPECT_NEAR(edit.rows[i].cv[k], before[i][k], 1e-12) << i;
  // Two answers of 2: the middle row's first leg grows by 4.
  GI_SsBulgeRows(&edit, 0, range, 2.0);
  GI_SsBulgeRows(&edit, 0, range, 2.0);
  for (int k = 0; k < 3; k++) {
    const double leg0 = before[2][3 + k] - before[2][k];
    EXPECT_NEAR(edit.rows[2].cv[3 + k] - edit.rows[2].cv[k], 4 * leg0, 1e-12) << k;
  }
  // The rows at the range's ends stay; every row keeps its curvature.
  for (int i : {0, 4})
    for (int k = 0; k < 12; k++) EXPECT_EQ(edit.rows[i].cv[k], before[i][k]) << i;
  for (int i = 0; i < 5; i++) {
    double K[3];
    RowCurvature(edit.rows[i], K);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(K[k], K0[i][k], 1e-9) << i << " " << k;
  }
  AF_EndSrfRowEdit(&edit);
}

TEST_F(GiBlendTest, SsReplacesTheFaceByItsBulgedUntrimmedSurface) {
  // The curved net stretched to 10 x 6 in plan, picked in the top view on
  // its middle line and then near its v = 0 edge along u.
  CurvedNet net;
  for (size_t i = 0; i < net.cv.size(); i += 3) {
    net.cv[i] *= 2.5;
    net.cv[i + 1] *= 2;
  }
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&net.s, &srf), 0);
  AG_SURFACE *old = (AG_SURFACE *)ag_ob_copy(srf);
  ObjectHeader *h = AddKernelObject(ag_face_from_srf(srf));
  ASSERT_NE(h, nullptr);
  const double onFace[3] = {5, 3, 0}, a[3] = {2, 0.3, 0}, b[3] = {8, 0.3, 0};
  CommandRun run = Run({"ss", ClickAt("Top", onFace), ClickAt("Top", a), ClickAt("Top", b), "enter", "2",
                        "key Escape"});
  const std::string text = run.Text();
  EXPECT_TRUE(run.Printed("Pooch factor")) << text;
  ASSERT_EQ(run.deleted.size(), 1u) << text;
  ASSERT_EQ(run.created.size(), 1u) << text;
  AG_SURFACE *now = SurfaceOf(run.Object(0));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(GI_SsPoochFactorSetting(), 2.0);
  // The edge stays; the row outside the range stays; the middle row leaves
  // the edge faster by nearly the full factor.
  for (double u : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    double P[3], Q[3];
    ag_eval_srf_pt(u, 0, old, P);
    ag_eval_srf_pt(u, 0, now, Q);
    EXPECT_LT(Dist(P, Q), 1e-9) << u;
  }
  auto leave = [](AG_SURFACE *s, double u) {
    double P[3], Su[3], Sv[3];
    ag_eval2_1(u, 0, s, P, Su, Sv);
    return sqrt(Sv[0] * Sv[0] + Sv[1] * Sv[1] + Sv[2] * Sv[2]);
  };
  EXPECT_NEAR(leave(now, 0), leave(old, 0), 1e-9);
  const double ratio = leave(now, 0.5) / leave(old, 0.5);
  EXPECT_GT(ratio, 1.5);
  EXPECT_LE(ratio, 2.0 + 1e-9);
  AG_OB *o = old;
  ag_ob_delete(&o);
}

// ---- ffb ----

namespace {
// The trimmed edge of the face whose 3-D curve joins a and b, its curve
// made to run from a to b.
AG_TEDGE *EdgeFromTo(AG_FACE *f, const double a[3], const double b[3]) {
  AG_TEDGE *te0 = f->ob->te0;
  for (AG_TEDGE *te = te0; te; te = te->next == te0 ? nullptr : te->next) {
    AG_CURVE *c = ag_te_edge(te);
    if (!c) continue;
    double s[3], e[3];
    ag_crv_end_pt(c, 0, s);
    ag_crv_end_pt(c, 1, e);
    if (Dist(s, a) < 1e-9 && Dist(e, b) < 1e-9) return te;
    if (Dist(s, b) < 1e-9 && Dist(e, a) < 1e-9) {
      ag_crv_flip(c);
      return te;
    }
  }
  return nullptr;
}
}  // namespace

TEST_F(GiBlendTest, AnEdgeJoinsAChainAtItsHeadOrTailInEitherDirection) {
  const double o[3] = {0, 0, 0}, x1[3] = {1, 0, 0}, y1[3] = {0, 1, 0};
  AG_FACE *base = Square(o, x1, y1);
  GI_FfbChain chain;
  memset(&chain, 0, sizeof chain);
  AG_TEDGE *e0 = EdgeFromTo(base, o, x1);
  ASSERT_NE(e0, nullptr);
  EXPECT_EQ(GI_FfbClassifyEdge(&chain, e0, 1e-6, -1.0), 1) << "an empty chain takes any edge";
  ASSERT_EQ(GI_FfbAddMember(&chain, e0, 1), 0);
  struct Row {
    const char *name;
    double a[3], b[3];
    int32_t code;
  } rows[] = {
      {"starts at the tail", {1, 0, 0}, {2, 0, 0}, 1},
      {"ends at the tail", {2, 0, 0}, {1, 0, 0}, 2},
      {"ends at the head", {-1, 0, 0}, {0, 0, 0}, -1},
      {"starts at the head", {0, 0, 0}, {-1, 0, 0}, -2},
      {"apart", {5, 5, 0}, {6, 5, 0}, 0},
  };
  std::vector<AG_FACE *> faces{base};
  for (const Row &r : rows) {
    const double c[3] = {r.a[0], r.a[1] + 1, r.a[2]};
    AG_FACE *f = Square(r.a, r.b, c);
    faces.push_back(f);
    AG_TEDGE *te = EdgeFromTo(f, r.a, r.b);
    ASSERT_NE(te, nullptr) << r.name;
    EXPECT_EQ(GI_FfbClassifyEdge(&chain, te, 1e-6, -1.0), r.code) << r.name;
  }
  // A turn sharper than the cosine allows is refused: a square's next side
  // turns by 90 degrees.
  AG_TEDGE *side = EdgeFromTo(base, x1, (const double[3]){1, 1, 0});
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(GI_FfbClassifyEdge(&chain, side, 1e-6, 0.5), 0);
  EXPECT_EQ(GI_FfbClassifyEdge(&chain, side, 1e-6, -1.0), 1);
  EXPECT_EQ(GI_FfbChainClosed(&chain, 1e-6), 0);
  GI_FfbChainEdge *m = chain.members;
  free(m);
  for (AG_FACE *f : faces) {
    AG_OB *ob = f;
    ag_ob_delete(&ob);
  }
}

TEST_F(GiBlendTest, FfbSweepsBetweenTwoChainsLeavingBothFacesAtRightAngles) {
  // A: z = 0 over x in [0, 4]; B: x = 6 over z in [2, 6]; both y in [0, 10].
  const double a0[3] = {0, 0, 0}, a1[3] = {4, 0, 0}, a2[3] = {0, 10, 0};
  const double b0[3] = {6, 0, 2}, b1[3] = {6, 10, 2}, b2[3] = {6, 0, 6};
  AddKernelObject(Square(a0, a1, a2));
  AddKernelObject(Square(b0, b1, b2));
  const double onA[3] = {4, 5, 0}, onB[3] = {6, 5, 2};
  CommandRun run = Run({"ffb", ClickAt("Perspective", onA), "enter", ClickAt("Perspective", onB), "enter",
                        "enter", "enter", "enter", "enter", "enter", "enter", "PErpendicular", "PErpendicular", "key Escape", "key Escape", "key Escape"});
  const std::string text = run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*")) << text;
  const std::vector<AG_SURFACE *> srfs = Surfaces(run);
  ASSERT_EQ(srfs.size(), 1u) << text;
  AF_NURB_SRF n;
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srfs[0], &n), 0);
  ASSERT_EQ(n.is_rat, 0);
  ASSERT_EQ(n.cv_count[1], 6);
  auto cv = [&](int i, int j) { return n.cv + ((size_t)i * n.cv_count[1] + j) * 3; };
  // Every section leaves A along +x and arrives at B from below, with end
  // tangents a quarter of the chord (2, 0, 2) long and no curvature.
  const double h = sqrt(8.0) / 4;
  for (int i = 0; i < n.cv_count[0]; i++) {
    const double *p0 = cv(i, 0), *p1 = cv(i, 1), *p2 = cv(i, 2), *p5 = cv(i, 5), *p4 = cv(i, 4), *p3 = cv(i, 3);
    const double y = p0[1];
    const double w0[3] = {4, y, 0}, w1[3] = {4 + h, y, 0}, w2[3] = {4 + 2 * h, y, 0};
    EXPECT_LT(Dist(p0, w0), 1e-9) << i;
    EXPECT_LT(Dist(p1, w1), 1e-9) << i;
    EXPECT_LT(Dist(p2, w2), 1e-9) << i;
    const double v5[3] = {6, p5[1], 2}, v4[3] = {6, p5[1], 2 - h}, v3[3] = {6, p5[1], 2 - 2 * h};
    EXPECT_LT(Dist(p5, v5), 1e-9) << i;
    EXPECT_LT(Dist(p4, v4), 1e-9) << i;
    EXPECT_LT(Dist(p3, v3), 1e-9) << i;
  }
  // Both domains run from 0 to the longest control-polygon length.
  double lu = 0, lv = 0;
  for (int j = 0; j < n.cv_count[1]; j++) {
    double l = 0;
    for (int i = 1; i < n.cv_count[0]; i++) l += Dist(cv(i, j), cv(i - 1, j));
    lu = fmax(lu, l);
  }
  for (int i = 0; i < n.cv_count[0]; i++) {
    double l = 0;
    for (int j = 1; j < n.cv_count[1]; j++) l += Dist(cv(i, j), cv(i, j - 1));
    lv = fmax(lv, l);
  }
  double d[4];
  ASSERT_GE(ag_domain(srfs[0], d), 0);
  EXPECT_NEAR(d[0], 0, 1e-12);
  EXPECT_NEAR(d[1], 0, 1e-12);
  EXPECT_NEAR(d[2], lu, 1e-9);
  EXPECT_NEAR(d[3], lv, 1e-9);
  EXPECT_NEAR(lu, 10.0, 1e-9);
  free(n.cv);
  free(n.knot[0]);
  free(n.knot[1]);
  EXPECT_EQ(GI_FfbShapeTypeSetting(), 1);
  EXPECT_EQ(GI_FfbEndTypeSetting(), 1);
  // A cancelled run returns quietly.
  CommandRun cancelled = Run({"ffb", "key Escape"});
  EXPECT_FALSE(cancelled.Printed("*Cancel*")) << cancelled.Text();
  EXPECT_TRUE(cancelled.created.empty());
}

// ---- Hard cases ----

namespace {
// A square face from its corner and two edge vectors.
AG_FACE *SquareBy(const double o[3], const double u[3], const double v[3]) {
  const double p1[3] = {o[0] + u[0], o[1] + u[1], o[2] + u[2]}, p2[3] = {o[0] + v[0], o[1] + v[1], o[2] + v[2]};
  return Square(o, p1, p2);
}
}  // namespace

TEST_F(GiBlendTest, HardCasesGiveACheckedSurfaceOrNameTheStage) {
  const double c = cos(M_PI / 4), s60 = sin(M_PI / 3), c60 = cos(M_PI / 3);
  const double r = 1;
  struct Row {
    const char *name;
    double ao[3], au[3], av[3];  // face A
    double bo[3], bu[3], bv[3];  // face B
    int32_t sideA, sideB;
    const char *stage;           // null: a surface
    double railA[3], railB[3];   // a point of each straight rail's line, with direction y
  } rows[] = {
      // The spine-centred rule: contacts at r from the edge, not r / tan 30.
      {"wedge at 60 degrees", {0, 0, 0}, {10, 0, 0}, {0, 10, 0},
       {0, 0, 0}, {0, 10, 0}, {10 * c60, 0, 10 * s60}, 1, 1, nullptr,
       {r, 0, 0}, {r * c60, 0, r * s60}},
      {"a face and its copy turned 45 degrees", {0, 0, 0}, {10, 0, 0}, {0, 10, 0},
       {5 - 5 * c, 0, -5 * c}, {10 * c, 0, 10 * c}, {0, 10, 0}, 1, 0, nullptr,
       {5 + r, 0, 0}, {5 + r * c, 0, r * c}},
      // Contact A then falls off face A (x = -r): the checks refuse the loft.
      {"wedge with the ball behind B", {0, 0, 0}, {10, 0, 0}, {0, 10, 0},
       {0, 0, 0}, {0, 10, 0}, {10 * c60, 0, 10 * s60}, 1, 0, "check", {0, 0, 0}, {0, 0, 0}},
      {"coincident faces", {0, 0, 0}, {10, 0, 0}, {0, 10, 0},
       {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, 0, 0, "spine", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    AG_FACE *A = SquareBy(row.ao, row.au, row.av), *B = SquareBy(row.bo, row.bu, row.bv);
    ASSERT_TRUE(A && B) << row.name;
    GI_RbBlend b;
    memset(&b, 0, sizeof b);
    b.face[0] = A;
    b.face[1] = B;
    b.side[0] = row.sideA;
    b.side[1] = row.sideB;
    b.radius = r;
    b.tolerance = AG_TOL_DIST;
    const char *stage = "not run";
    InCommand([&] { stage = GI_RbRunBlend(&b, "... ", nullptr); });
    if (row.stage) {
      EXPECT_STREQ(stage, row.stage) << row.name;
      EXPECT_EQ(b.result, nullptr) << row.name;
    } else {
      ASSERT_EQ(stage, nullptr) << row.name << ": " << stage;
      EXPECT_EQ(GI_RbCheckSurface(&b, b.result), 0) << row.name;
      for (int x = 0; x < 2; x++) {
        const double *on = x == 0 ? row.railA : row.railB;
        double d[2];
        ASSERT_GE(ag_domain(b.rail[x], d), 0);
        for (int i = 0; i <= 10; i++) {
          double P[3];
          ag_eval1_0(d[0] + (d[1] - d[0]) * i / 10, b.rail[x], P);
          const double want[3] = {on[0], P[1], on[2]};
          EXPECT_LT(Dist(P, want), 1e-6) << row.name << " rail " << x << " at " << i;
        }
      }
    }
    GI_RbFreeBlend(&b);
    AG_OB *res = b.result, *fa = A, *fb = B;
    ag_ob_delete(&res);
    ag_ob_delete(&fa);
    ag_ob_delete(&fb);
  }
}

TEST_F(GiBlendTest, TheSectionMeetsACylinderWithItsCurvatureAcrossTheRulings) {
  // A cylinder of radius R about the x axis standing on the plane z = 0
  // beside it (y from R outwards); the spine is the ruling y = R, z = 0.
  const double R = 3, r = 0.5;
  const double A0[3] = {0, 0, 0}, A1[3] = {10, 0, 0};
  int status = 0;
  AG_FACE *cyl = ag_face_from_srf(ag_srf_cylinder(A0, A1, R, &status));
  const double po[3] = {0, R, 0}, pu[3] = {10, 0, 0}, pv[3] = {0, 5, 0};
  AG_FACE *plane = SquareBy(po, pu, pv);
  ASSERT_TRUE(cyl && plane);
  GI_RbBlend b;
  memset(&b, 0, sizeof b);
  b.face[0] = plane;
  b.face[1] = cyl;
  b.side[0] = 1;
  b.side[1] = 1;
  b.radius = r;
  b.tolerance = AG_TOL_DIST;
  AG_SPLINE *line = nullptr;
  const double cv[6] = {0, R, 0, 10, R, 0};
  ASSERT_EQ(AF_ConvertBezierToAG_SPLINE(3, 0, 2, cv, &line), 0);
  b.spine = ag_crv_from_bs(line);
  GI_RbSection *s = nullptr;
  InCommand([&] { ASSERT_EQ(GI_RbSectionAt(&b, 0.5, &s), 0); });
  // Contacts at distance r from the spine point, the ball outside both.
  EXPECT_NEAR(s->contact[0][1], R + r, 1e-9);
  EXPECT_NEAR(Dist(s->contact[1], s->spinePoint), r, 1e-6);
  EXPECT_GT(s->contact[1][2], 0);
  AF_NURB q;
  ASSERT_EQ(GI_RbSectionCurve(&b, s, &q), 0);
  // G2: no curvature leaving the plane, 1/R leaving the cylinder, pointing
  // at its axis.
  double P[3], D1[3], D2[3], T[3], K[3];
  AF_EvNurb2Der(&q, 0, 0.0, 1, P, D1, D2);
  AF_EvCurvature(3, D1, D2, T, K);
  EXPECT_NEAR(sqrt(K[0] * K[0] + K[1] * K[1] + K[2] * K[2]), 0, 1e-9);
  AF_EvNurb2Der(&q, 0, 1.0, -1, P, D1, D2);
  AF_EvCurvature(3, D1, D2, T, K);
  const double kn = sqrt(K[0] * K[0] + K[1] * K[1] + K[2] * K[2]);
  EXPECT_NEAR(kn, 1 / R, 1e-6);
  EXPECT_LT(K[1] * P[1] + K[2] * P[2], 0) << "toward the axis";
  // The section leaves the cylinder in its tangent plane.
  double N[3];
  ag_eval2_nrm(s->contactUV[1][0], s->contactUV[1][1], cyl->srf, 0, N);
  EXPECT_LT(fabs(T[0] * N[0] + T[1] * N[1] + T[2] * N[2]), 1e-6);
  free(q.cv);
  free(q.knot);
  ag_db_crv(&s->circle);
  free(s);
  GI_RbFreeBlend(&b);
  AG_OB *fa = cyl, *fb = plane;
  ag_ob_delete(&fa);
  ag_ob_delete(&fb);
}

// ---- ffb's section rules ----

namespace {
// Two chains of one edge each: chain 1 the edge x = 4 of A (z = 0, x in
// [0, 4]), chain 2 the edge z = 2 of B (x = 6, z in [2, 6]), y in [0, 10];
// chain 2 runs against chain 1 when asked.
struct TwoChains {
  GI_FfbContext ctx;
  AG_FACE *A, *B;
  explicit TwoChains(bool opposite) {
    memset(&ctx, 0, sizeof ctx);
    const double ao[3] = {0, 0, 0}, au[3] = {4, 0, 0}, av[3] = {0, 10, 0};
    const double bo[3] = {6, 0, 2}, bu[3] = {0, 10, 0}, bv[3] = {0, 0, 4};
    A = SquareBy(ao, au, av);
    B = SquareBy(bo, bu, bv);
    const double a0[3] = {4, 0, 0}, a1[3] = {4, 10, 0}, b0[3] = {6, 0, 2}, b1[3] = {6, 10, 2};
    GI_FfbAddMember(&ctx.chain[0], EdgeFromTo(A, a0, a1), 1);
    GI_FfbAddMember(&ctx.chain[1], opposite ? EdgeFromTo(B, b1, b0) : EdgeFromTo(B, b0, b1), 1);
    GI_FfbJoinChain(&ctx.chain[0]);
    GI_FfbJoinChain(&ctx.chain[1]);
    ctx.tolerance = AG_TOL_DIST / 2;
    ctx.tangentCos = -1;
  }
  ~TwoChains() {
    GI_FfbFreeContext(&ctx);
    AG_OB *a = A, *b = B;
    ag_ob_delete(&a);
    ag_ob_delete(&b);
  }
};

// A quintic section with recognisable control points.
struct Section {
  double cv[18], knot[10] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  AF_NURB n;
  Section() {
    for (int i = 0; i < 18; i++) cv[i] = 100 + i;
    n = {3, 0, 6, 6, cv, knot};
  }
  const double *Cv(int i) const { return cv + 3 * i; }
};

double Len(const double a[3], const double b[3]) { return Dist(a, b); }
}  // namespace

TEST_F(GiBlendTest, PlanarReversesAnOppositeChainsTangentBeforeAveraging) {
  for (bool opposite : {false, true}) {
    TwoChains c(opposite);
    Section s;
    GI_FfbShapePlanar(&c.ctx, 5, 5, &s.n);
    // Both chains at y = 5: P1 = (4, 5, 0), P2 = (6, 5, 2); the plane of
    // the section is y = 5, so both legs stay in it.
    const double P1[3] = {4, 5, 0}, P2[3] = {6, 5, 2}, h = sqrt(8.0) / 4;
    EXPECT_LT(Dist(s.Cv(0), P1), 1e-9) << opposite;
    EXPECT_LT(Dist(s.Cv(5), P2), 1e-9) << opposite;
    EXPECT_NEAR(Len(s.Cv(1), s.Cv(0)), h, 1e-9) << opposite;
    EXPECT_NEAR(Len(s.Cv(4), s.Cv(5)), h, 1e-9) << opposite;
    for (int i = 0; i < 6; i++) EXPECT_NEAR(s.Cv(i)[1], 5.0, 1e-9) << opposite << " " << i;
  }
}

TEST_F(GiBlendTest, SmoothLeavesAlongTheParameterLinesAcrossTheChain) {
  TwoChains c(false);
  Section s;
  GI_FfbShapeSmooth(&c.ctx, 5, 5, &s.n);
  // A's u lines run along x, across chain 1: the section leaves along +x
  // (toward B), and B's v lines run along z: it arrives along -z.
  const double *p0 = s.Cv(0), *p1 = s.Cv(1), *p2 = s.Cv(2), *p4 = s.Cv(4), *p5 = s.Cv(5);
  EXPECT_GT(p1[0] - p0[0], 1e-3);
  EXPECT_NEAR(p1[1] - p0[1], 0, 1e-9);
  EXPECT_NEAR(p1[2] - p0[2], 0, 1e-9);
  EXPECT_NEAR(p4[0] - p5[0], 0, 1e-9);
  EXPECT_LT(p4[2] - p5[2], -1e-3);
  // Planes have no curvature: the third point continues the leg.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(p2[k] - p1[k], p1[k] - p0[k], 1e-9);
}

TEST_F(GiBlendTest, NaturalMovesOnlyTheInnerEndPointsAndEndSectionsStay) {
  TwoChains c(false);
  Section s;
  // The sweep's section from P1 to P2, its legs tilted out of the faces.
  const double P1[3] = {4, 5, 0}, P2[3] = {6, 5, 2};
  for (int i = 0; i < 6; i++)
    for (int k = 0; k < 3; k++) s.cv[3 * i + k] = P1[k] + (P2[k] - P1[k]) * i / 5 + (k == 1 ? 0.1 * i : 0);
  const Section before = s;
  c.ctx.inSweep = 1;
  GI_FfbShapeNatural(&c.ctx, 5, 5, &s.n);
  for (int i : {0, 5})
    for (int k = 0; k < 3; k++) EXPECT_EQ(s.cv[3 * i + k], before.cv[3 * i + k]) << i;
  // The legs now lie in the faces' tangent planes.
  EXPECT_NEAR(s.Cv(1)[2], 0, 1e-9);
  EXPECT_NEAR(s.Cv(4)[0], 6, 1e-9);
  EXPECT_NE(s.Cv(1)[2], before.Cv(1)[2]);
  // End sections stay as made while the sweep runs.
  for (GI_FfbRuleFn rule : GI_FfbRules) {
    Section e;
    const Section untouched = e;
    c.ctx.chain[0].start = 0;
    c.ctx.chain[1].start = 0;
    rule(&c.ctx, 0, 0, &e.n);
    for (int i = 0; i < 18; i++) EXPECT_EQ(e.cv[i], untouched.cv[i]);
  }
}

// ---- Against OCCT's fillet ----

#ifdef ZT_HAVE_OCCT
TEST_F(GiBlendTest, ABoxEdgeBlendSitsOnOcctsFilletBoundariesWithALittleMoreArea) {
  // The edge x = 10, z = 10 of a 10 x 10 x 10 box, r = 1.
  const double r = 1, L = 10;
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  BRepFilletAPI_MakeFillet mk(box);
  for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
    const gp_Pnt p = a.Value(0.5 * (a.FirstParameter() + a.LastParameter()));
    if (fabs(p.X() - 10) < 1e-9 && fabs(p.Z() - 10) < 1e-9) {
      mk.Add(r, TopoDS::Edge(e.Current()));
      break;
    }
  }
  mk.Build();
  ASSERT_TRUE(mk.IsDone());
  double occtArea = 0;
  std::vector<std::array<double, 3>> occtBoundary;
  for (TopExp_Explorer f(mk.Shape(), TopAbs_FACE); f.More(); f.Next()) {
    BRepAdaptor_Surface s(TopoDS::Face(f.Current()));
    if (s.GetType() == GeomAbs_Plane) continue;
    GProp_GProps g;
    BRepGProp::SurfaceProperties(f.Current(), g);
    occtArea += g.Mass();
    for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
      for (int k = 0; k <= 10; k++) {
        const gp_Pnt p = a.Value(a.FirstParameter() + (a.LastParameter() - a.FirstParameter()) * k / 10);
        occtBoundary.push_back({p.X(), p.Y(), p.Z()});
      }
    }
  }
  EXPECT_NEAR(occtArea, M_PI * r * L / 2, 1e-6);
  AG_OB *ours = Box(0, 0, 0, 10);
  const double up[3] = {0, 0, 1}, east[3] = {1, 0, 0};
  EdgeBlend e(FaceFacing(ours, up), FaceFacing(ours, east), r);
  const char *stage = "not run";
  InCommand([&] { stage = GI_RbRunBlend(&e.b, "refine ", nullptr); });
  ASSERT_EQ(stage, nullptr) << stage;
  const double area = SurfaceArea(e.b.result);
  EXPECT_GE(area, occtArea);
  EXPECT_LE(area, 1.03 * occtArea);
  // Each of OCCT's boundary points along the edge lies on one of our rails.
  int onRails = 0;
  for (const std::array<double, 3> &q : occtBoundary) {
    if (q[1] < 1e-9 || q[1] > 10 - 1e-9) continue;  // the end arcs
    double best = 1e300;
    for (int x = 0; x < 2; x++) {
      double t = 0, P[3];
      if (ag_pt_crv_param(e.b.rail[x], q.data(), 0, &t) == 0 && ag_eval1_0(t, e.b.rail[x], P) >= 0)
        best = fmin(best, Dist(P, q.data()));
    }
    if (best < AG_TOL_DIST) onRails++;
    else ADD_FAILURE() << q[0] << " " << q[1] << " " << q[2] << " is " << best << " off our rails";
  }
  EXPECT_GT(onRails, 10);
  ag_ob_delete(&ours);
}
#else
TEST_F(GiBlendTest, ABoxEdgeBlendSitsOnOcctsFilletBoundariesWithALittleMoreArea) {
  GTEST_SKIP() << "OCCT is not installed (scripts/deps.sh test)";
}
#endif

TEST_F(GiBlendTest, FfbChainsIgnoreAnEdgePickedTwiceAndEndWhenTheLoopCloses) {
  const double o[3] = {0, 0, 0}, u[3] = {10, 0, 0}, v[3] = {0, 10, 0};
  AddKernelObject(SquareBy(o, u, v));
  const double e1[3] = {2.5, 0, 0}, e2[3] = {10, 2.5, 0}, e3[3] = {7.5, 10, 0}, e4[3] = {0, 7.5, 0};
  CommandRun run = Run({"ffb", ClickAt("Perspective", e1), ClickAt("Perspective", e1), ClickAt("Perspective", e2),
                        ClickAt("Perspective", e3), ClickAt("Perspective", e4), "key Escape"});
  const std::string text = run.Text();
  // The second click on the first edge finds it already picked: the pick
  // passes over it and the chain holds each edge once.
  EXPECT_EQ(Count(text, "more..."), 3u) << text;
  // The fourth edge closed the loop: the second chain is asked at once.
  const size_t second = text.find("Second edge");
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.find("more...", second), std::string::npos) << text;
  EXPECT_FALSE(run.Printed("*Cancel*")) << text;
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiBlendTest, FfbWithBothShapesAsksOnlyTheShapeType) {
  const double a0[3] = {0, 0, 0}, a1[3] = {4, 0, 0}, a2[3] = {0, 10, 0};
  const double b0[3] = {6, 0, 2}, b1[3] = {6, 10, 2}, b2[3] = {6, 0, 6};
  AddKernelObject(Square(a0, a1, a2));
  AddKernelObject(Square(b0, b1, b2));
  AddKernelObject(Segment(4, 0, 0, 6, 0, 2));
  AddKernelObject(Segment(6, 10, 2, 4, 10, 0));  // runs from chain 2 to chain 1
  const double onA[3] = {4, 5, 0}, onB[3] = {6, 5, 2};
  const double s0[3] = {5, 0, 1}, s1[3] = {5, 10, 1};
  std::string text;
  CommandRun both = Run({"ffb", ClickAt("Perspective", onA), "enter", ClickAt("Perspective", onB), "enter",
                         ClickAt("Perspective", s0), ClickAt("Perspective", s1), "Chord", "key Escape"});
  text = both.Text();
  EXPECT_FALSE(both.Printed("End type")) << text;
  EXPECT_FALSE(both.Printed("Start of first edge")) << text;
  EXPECT_TRUE(both.Printed("Shape type")) << text;
  const std::vector<AG_SURFACE *> srfs = Surfaces(both);
  ASSERT_EQ(srfs.size(), 1u) << text;
  // The end sections are the picked lines: straight from chain 1 to 2.
  double d[4], P[3];
  ASSERT_GE(ag_domain(srfs[0], d), 0);
  for (double u : {d[0], d[2]})
    for (int k = 0; k <= 4; k++) {
      ag_eval_srf_pt(u, d[1] + (d[3] - d[1]) * k / 4, srfs[0], P);
      EXPECT_NEAR(P[2], P[0] - 4, 1e-6) << u << " " << k;
    }
}

TEST_F(GiBlendTest, AShapeCountsOnAChainOnlyWithinTheTolerance) {
  AG_OB *chain = Segment(4, 0, 0, 4, 10, 0);
  struct Row {
    const char *name;
    double a[3], b[3];
    int32_t end;
    int32_t on;
    double t;
  } rows[] = {
      {"start on the chain", {4, 3, 0}, {6, 3, 2}, 0, 1, 3},
      {"end on the chain", {6, 7, 2}, {4, 7, 0}, 1, 1, 7},
      {"start off by twice the tolerance", {4, 3, 0.01}, {6, 3, 2}, 0, 0, 0},
      {"the other end", {4, 3, 0}, {6, 3, 2}, 1, 0, 0},
  };
  for (const Row &r : rows) {
    AG_OB *shape = Segment(r.a[0], r.a[1], r.a[2], r.b[0], r.b[1], r.b[2]);
    double t = -1;
    EXPECT_EQ(GI_FfbShapeOnChains(shape, r.end, (AG_CURVE *)chain, AG_TOL_DIST / 2, &t), r.on) << r.name;
    if (r.on) {
      double d[2];
      ag_domain(chain, d);
      EXPECT_NEAR(d[0] + (d[1] - d[0]) * r.t / 10, t, 1e-9) << r.name;
    }
    ag_ob_delete(&shape);
  }
  ag_ob_delete(&chain);
}

TEST_F(GiBlendTest, AClosedChainRotatesToStartAtTheGivenParameter) {
  AG_OB *circle = UnitCircle();
  if (ag_type(circle) == AG_ID_SPLINE) circle = ag_crv_from_bs((AG_SPLINE *)circle);
  ASSERT_EQ(ag_type(circle), AG_ID_CURVE);
  GI_FfbChain chain;
  memset(&chain, 0, sizeof chain);
  chain.curve = (AG_CURVE *)circle;
  double d[2];
  ASSERT_GE(ag_domain(circle, d), 0);
  const double s = d[0] + 0.3 * (d[1] - d[0]);
  double want[3], got[3], end[3];
  ag_eval1_0(s, circle, want);
  ASSERT_EQ(GI_FfbRotateClosedChain(&chain, s), 0);
  double e[2];
  ASSERT_GE(ag_domain(chain.curve, e), 0);
  EXPECT_NEAR(e[0], 0, 1e-12);
  EXPECT_NEAR(e[1], d[1] - d[0], 1e-12);
  ag_eval1_0(e[0], chain.curve, got);
  ag_eval1_0(e[1], chain.curve, end);
  EXPECT_LT(Dist(got, want), 1e-9);
  EXPECT_LT(Dist(end, want), 1e-9) << "still closed";
  EXPECT_EQ(chain.seamShift, s);
  ag_db_crv(&chain.curve);
}

TEST_F(GiBlendTest, FacesMeetingAt179DegreesGiveACheckedSurfaceOrAStage) {
  const double a = M_PI / 180;
  const double ao[3] = {0, 0, 0}, au[3] = {10, 0, 0}, av[3] = {0, 10, 0};
  const double bo[3] = {0, 0, 0}, bu[3] = {0, 10, 0}, bv[3] = {-10 * cos(a), 0, 10 * sin(a)};
  AG_FACE *A = SquareBy(ao, au, av), *B = SquareBy(bo, bu, bv);
  ASSERT_TRUE(A && B);
  for (int sideA = 0; sideA < 2; sideA++)
    for (int sideB = 0; sideB < 2; sideB++) {
      GI_RbBlend b;
      memset(&b, 0, sizeof b);
      b.face[0] = A;
      b.face[1] = B;
      b.side[0] = sideA;
      b.side[1] = sideB;
      b.radius = 1;
      b.tolerance = AG_TOL_DIST;
      const char *stage = "not run";
      InCommand([&] { stage = GI_RbRunBlend(&b, "... ", nullptr); });
      if (stage) EXPECT_EQ(b.result, nullptr) << sideA << sideB << " " << stage;
      else EXPECT_EQ(GI_RbCheckSurface(&b, b.result), 0) << sideA << sideB;
      GI_RbFreeBlend(&b);
      AG_OB *res = b.result;
      ag_ob_delete(&res);
    }
  AG_OB *fa = A, *fb = B;
  ag_ob_delete(&fa);
  ag_ob_delete(&fb);
}

// ---- Round a closed edge ----

namespace {
// A plate [-6, 6]^2 x [0, 1] with a boss of radius 3 standing on it up to
// z = 4 (its foot sunk into the plate), as one solid: the boss's foot is
// one closed edge through the cylinder's seam at (0, 3, 1).
AG_SHELL *BossPlate() {
  const double c[3] = {-6, -6, 0}, E[3] = {12, 12, 1};
  AG_SHELL *plate = nullptr;
  if (ag_con_box_xyz(c, E, &plate) != 0) return nullptr;
  const double B[3] = {0, 0, 0.5}, T[3] = {0, 0, 4};
  AG_OB *cyl = nullptr, *u = nullptr, *p = plate;
  const int rc = ag_con_cylinder(B, T, 3.0, 1, &cyl) == 0 ? ag_bool_union(plate, cyl, &u) : -1;
  ag_ob_delete(&p);
  ag_ob_delete(&cyl);
  if (rc == 0 && u && ag_type(u) == AG_ID_SHELL) return (AG_SHELL *)u;
  ag_ob_delete(&u);
  return nullptr;
}

// The face of the shell whose surface passes through P.
AG_FACE *FaceThrough(AG_SHELL *sh, const double P[3]) {
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double uv[2], S[3], Q[3] = {P[0], P[1], P[2]};
    int on = 0;
    if (ag_pt_srf_param(f->srf, Q, 0, uv) < 0 || ag_eval2_0(uv[0], uv[1], f->srf, S) < 0) continue;
    if (Dist(S, P) < 1e-9 && ag_pt_in_bnds(uv[0], uv[1], f->ob, &on) == 1) return f;
  }
  return nullptr;
}

// The foot of the boss: pi^2 r (R + r) - 2 pi r^2 for the true ball.
const double kBossR = 3, kFootR = 0.5;
const double kFootArea = M_PI * M_PI * kFootR * (kBossR + kFootR) - 2 * M_PI * kFootR * kFootR;
const double kOnWall[3] = {0, -3, 2.5};
const double kZero[3] = {0, 0, 0};
}  // namespace

TEST_F(GiBlendTest, AnEdgeIsConcaveWhereTheOtherFaceRisesOverTheFirst) {
  AG_OB *box = Box(0, 0, 0, 1);
  const double up[3] = {0, 0, 1}, east[3] = {1, 0, 0};
  AG_FACE *top = FaceFacing(box, up), *side = FaceFacing(box, east);
  AG_SHELL *boss = BossPlate();
  ASSERT_TRUE(top && side && boss);
  const double onPlate[3] = {4, 4, 1};
  AG_FACE *wall = FaceThrough(boss, kOnWall), *plate = FaceThrough(boss, onPlate);
  ASSERT_TRUE(wall && plate);
  AG_TEDGE *edge = SharedEdge(top, side), *foot = SharedEdge(wall, plate);
  ASSERT_TRUE(edge && foot);
  EXPECT_EQ(GI_RbEdgeIsConcave(top, side, ag_te_edge(edge), 0.01), 0) << "a box edge";
  EXPECT_EQ(GI_RbEdgeIsConcave(side, top, ag_te_edge(edge), 0.01), 0) << "either way round";
  EXPECT_EQ(GI_RbEdgeIsConcave(wall, plate, ag_te_edge(foot), 0.005), 1) << "the boss's foot";
  EXPECT_EQ(GI_RbEdgeIsConcave(plate, wall, ag_te_edge(foot), 0.005), 1) << "either way round";
  AG_OB *b = boss;
  ag_ob_delete(&b);
  ag_ob_delete(&box);
}

TEST_F(GiBlendTest, RbRoundsTheFootOfABossAllRoundThroughTheSeam) {
  AG_SHELL *boss = BossPlate();
  ASSERT_NE(boss, nullptr);
  AddKernelObject(boss);
  CommandRun run = Run({"rb", ClickAt("Perspective", kOnWall), "0.5"});
  const std::string text = run.Text();
  // The wall's first boundary: the foot, the seam twice (the wall against
  // itself: tangent, no circle plane) and the top rim's four quarters,
  // which run on into each other against the cap: one blend.
  EXPECT_EQ(Count(text, "blend "), 4u) << text;
  EXPECT_FALSE(run.Printed("*Cancel*")) << text;
  EXPECT_FALSE(run.Printed("Blend of edge 1 failed")) << text;
  EXPECT_TRUE(run.Printed("Blend of edge 2 failed in the section stage.")) << text;
  EXPECT_TRUE(run.Printed("Blend of edge 7 failed in the section stage.")) << text;
  const std::vector<AG_SURFACE *> srfs = Surfaces(run);
  EXPECT_EQ(srfs.size(), 2u) << text;
  AG_SURFACE *foot = nullptr;
  for (AG_SURFACE *s : srfs) {
    EXPECT_EQ(ag_check(s), 0);
    double d[4], P[3];
    ASSERT_EQ(ag_srf_domain(s, d), 0);
    ag_eval_srf_pt(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), s, P);
    if (P[2] < 2) foot = s;
  }
  ASSERT_NE(foot, nullptr) << text;
  // Closed along the rails, which lie at distance r from the foot: on the
  // wall at height r, on the plate at radius R + r.
  double d[4];
  ASSERT_EQ(ag_srf_domain(foot, d), 0);
  EXPECT_EQ(foot->formu, 1) << "closed round the boss";
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  for (int i = 0; i <= 96; i++) {
    const double u = d[0] + (d[2] - d[0]) * i / 96;
    double W[3], F[3];
    ag_eval_srf_pt(u, d[1], foot, W);
    ag_eval_srf_pt(u, d[3], foot, F);
    EXPECT_NEAR(hypot(W[0], W[1]), kBossR, tol) << i;
    EXPECT_NEAR(W[2], 1 + kFootR, 1e-9) << i;
    EXPECT_NEAR(hypot(F[0], F[1]), kBossR + kFootR, tol) << i;
    EXPECT_NEAR(F[2], 1, 1e-9) << i;
  }
  // Continuous across the seam, with one tangent plane there.
  for (double v : {d[1], 0.5 * (d[1] + d[3]), d[3]}) {
    double P0[3], Pu0[3], Pv0[3], P1[3], Pu1[3], Pv1[3];
    ag_eval2_1(d[0], v, foot, P0, Pu0, Pv0);
    ag_eval2_1(d[2], v, foot, P1, Pu1, Pv1);
    EXPECT_LT(Dist(P0, P1), 1e-12) << v;
    EXPECT_LT(Dist(Pu0, Pu1), 1e-9 * (1 + Dist(Pu0, kZero))) << v;
  }
  // The quintic section is a little longer than the ball's quarter circle.
  const double area = SurfaceArea(foot);
  EXPECT_GT(area, kFootArea);
  EXPECT_LT(area, 1.03 * kFootArea);
}

TEST_F(GiBlendTest, CylinderContactsAreTheGeneralIntersectionsPoints) {
  // Round the boss's foot the circle stands in a plane through the wall's
  // axis; along a ruling of a cylinder lying on a plane it stands across
  // the axis.  Radii that fit, that reach past the wall's top or beyond
  // the cylinder's far side, on either side of each face.
  AG_SHELL *boss = BossPlate();
  ASSERT_NE(boss, nullptr);
  const double onPlate[3] = {4, 4, 1};
  AG_FACE *wall = FaceThrough(boss, kOnWall), *plate = FaceThrough(boss, onPlate);
  ASSERT_TRUE(wall && plate);
  const double R = 3, A0[3] = {0, 0, 0}, A1[3] = {10, 0, 0};
  int status = 0;
  AG_FACE *cyl = ag_face_from_srf(ag_srf_cylinder(A0, A1, R, &status));
  const double po[3] = {0, R, 0}, pu[3] = {10, 0, 0}, pv[3] = {0, 5, 0};
  AG_FACE *ground = SquareBy(po, pu, pv);
  ASSERT_TRUE(cyl && ground);
  AG_SPLINE *line = nullptr;
  const double cv[6] = {0, R, 0, 10, R, 0};
  ASSERT_EQ(AF_ConvertBezierToAG_SPLINE(3, 0, 2, cv, &line), 0);
  AG_CURVE *ruling = ag_crv_from_bs(line);
  const int sides[3][2] = {{1, 1}, {0, 0}, {1, 0}};
  for (double r : {0.5, 2.5, 4.0, 7.0})
    for (const auto &sd : sides) {
      const std::string what = std::to_string(r) + " sides " + std::to_string(sd[0]) + std::to_string(sd[1]);
      EdgeBlend foot(wall, plate, r);
      ASSERT_NE(foot.b.spine, nullptr);
      foot.b.side[0] = sd[0];
      foot.b.side[1] = sd[1];
      EdgeBlend along(ground, cyl, r);
      along.b.spine = (AG_CURVE *)ag_ob_copy(ruling);
      along.b.side[0] = sd[0];
      along.b.side[1] = sd[1];
      for (GI_RbBlend *b : {&foot.b, &along.b})
        for (double t : {0.0, 0.37, 0.81}) {
          double d[2];
          ag_domain(b->spine, d);
          ExpectTheKernelsContacts([](auto f) { InCommand(f); }, b, d[0] + t * (d[1] - d[0]),
                                   (b == &foot.b ? "foot " : "ruling ") + what + " at " + std::to_string(t));
        }
    }
  ag_db_crv(&ruling);
  AG_OB *o = boss, *fc = cyl, *fg = ground;
  ag_ob_delete(&o);
  ag_ob_delete(&fc);
  ag_ob_delete(&fg);
}

namespace {
// The area of the quintic with control points cv (radius, 0, height)
// turned about the z axis (Pappus).
double RevolvedQuinticArea(const double cv[18]) {
  double pts[18], knot[10] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  memcpy(pts, cv, sizeof pts);
  AF_NURB q;
  memset(&q, 0, sizeof q);
  q.dim = 3;
  q.order = 6;
  q.cv_count = 6;
  q.cv = pts;
  q.knot = knot;
  double area = 0;
  const int pieces = 400;
  const double g = 0.5 / sqrt(3.0);
  for (int i = 0; i < pieces; i++)
    for (double o : {0.5 - g, 0.5 + g}) {
      double P[3], D[3];
      AF_EvNurb1Der(&q, 0, (i + o) / pieces, 1, P, D);
      area += 2 * M_PI * P[0] * sqrt(D[0] * D[0] + D[2] * D[2]) * 0.5 / pieces;
    }
  return area;
}

// The area swept by the quintic section of the boss's top rim turned
// about the z axis: the section runs in the (radius, height) plane from
// the cap's contact (R - r, H) to the wall's (R, H - r), with inner points
// 0.3 r and 0.6 r along each face towards the rim (both faces are flat in
// the section's plane).
double TopRimRevolvedArea(double R, double H, double r) {
  const double cv[18] = {R - r,           0, H, R - 0.7 * r, 0, H,           R - 0.4 * r, 0, H,
                         R,               0, H - 0.4 * r,  R, 0, H - 0.7 * r, R, 0,        H - r};
  return RevolvedQuinticArea(cv);
}
}  // namespace

TEST_F(GiBlendTest, EdgesJoinSmoothlyOnlyWhereOneRunsOnIntoTheOther) {
  // The quarter of the unit circle from (1, 0) to (0, 1) against arcs
  // that meet it at (0, 1) or lie apart.
  const double h = sqrt(0.5);
  struct Row {
    const char *name;
    double P0[3], P1[3], P2[3];
    int32_t smooth;
  } rows[] = {
      {"the next quarter", {0, 1, 0}, {-h, h, 0}, {-1, 0, 0}, 1},
      {"the next quarter reversed", {-1, 0, 0}, {-h, h, 0}, {0, 1, 0}, 1},
      {"tangent but folding back", {0, 1, 0}, {h, 2 - h, 0}, {1, 2, 0}, 0},
      {"turning a corner", {0, 1, 0}, {0.2, 2, 0}, {0, 3, 0}, 0},
      {"apart", {5, 5, 0}, {6, 6, 0}, {7, 5, 0}, 0},
  };
  const double a0[3] = {1, 0, 0}, a1[3] = {h, h, 0}, a2[3] = {0, 1, 0};
  int status = 0;
  AG_CURVE *a = ag_bs_circle(a0, a1, a2, 3, &status);
  ASSERT_NE(a, nullptr);
  for (const Row &r : rows) {
    AG_CURVE *b = ag_bs_circle(r.P0, r.P1, r.P2, 3, &status);
    ASSERT_NE(b, nullptr) << r.name;
    EXPECT_EQ(GI_RbEdgesJoinSmoothly(a, b, 0.01), r.smooth) << r.name;
    EXPECT_EQ(GI_RbEdgesJoinSmoothly(b, a, 0.01), r.smooth) << r.name << ", either way round";
    ag_db_crv(&b);
  }
  ag_db_crv(&a);
}

TEST_F(GiBlendTest, RbRoundsTheBossTopRimAlongItsFourQuartersAsOneClosedBlend) {
  AG_SHELL *boss = BossPlate();
  ASSERT_NE(boss, nullptr);
  // The cap is picked on its middle line.
  const double onCap[3] = {1, 1, 4}, onCapLine[3] = {0, 1.5, 4};
  AG_FACE *cap = FaceThrough(boss, onCap);
  ASSERT_NE(cap, nullptr);
  // The union leaves the rim in four quarters, each against the wall.
  int quarters = 0;
  for (AG_TEDGE *te = cap->ob->te0; te; te = te->next == cap->ob->te0 ? nullptr : te->next) quarters++;
  ASSERT_EQ(quarters, 4);
  AddKernelObject(boss);
  CommandRun run = Run({"rb", ClickAt("Perspective", onCapLine), "0.5"});
  const std::string text = run.Text();
  EXPECT_EQ(Count(text, "blend "), 1u) << "one blend along the joined quarters: " << text;
  EXPECT_FALSE(run.Printed("failed")) << text;
  const std::vector<AG_SURFACE *> srfs = Surfaces(run);
  ASSERT_EQ(srfs.size(), 1u) << text;
  AG_SURFACE *rim = srfs[0];
  EXPECT_EQ(ag_check(rim), 0);
  EXPECT_TRUE(GI_BlendNetIsFinite(rim));
  EXPECT_EQ(rim->formu, 1) << "closed round the boss";
  // The rails at distance r from the rim: on the cap at radius R - r, on
  // the wall at height 4 - r.
  double d[4];
  ASSERT_EQ(ag_srf_domain(rim, d), 0);
  for (int i = 0; i <= 96; i++) {
    const double u = d[0] + (d[2] - d[0]) * i / 96;
    double C[3], W[3];
    ag_eval_srf_pt(u, d[1], rim, C);
    ag_eval_srf_pt(u, d[3], rim, W);
    EXPECT_NEAR(hypot(C[0], C[1]), kBossR - kFootR, 1e-13) << i;
    EXPECT_NEAR(C[2], 4, 1e-13) << i;
    EXPECT_NEAR(hypot(W[0], W[1]), kBossR, 1e-13) << i;
    EXPECT_NEAR(W[2], 4 - kFootR, 1e-13) << i;
  }
  // One point and one tangent plane across the seam.
  for (double v : {d[1], 0.5 * (d[1] + d[3]), d[3]}) {
    double P0[3], Pu0[3], Pv0[3], P1[3], Pu1[3], Pv1[3];
    ag_eval2_1(d[0], v, rim, P0, Pu0, Pv0);
    ag_eval2_1(d[2], v, rim, P1, Pu1, Pv1);
    EXPECT_LT(Dist(P0, P1), 1e-12) << v;
    EXPECT_LT(Dist(Pu0, Pu1), 1e-9 * (1 + Dist(Pu0, kZero))) << v;
  }
  // The area: the quintic section turned about the axis, and a little
  // more than the true ball's quarter torus 1.25 pi^2 + 0.5 pi.
  const double area = SurfaceArea(rim);
  EXPECT_NEAR(area, TopRimRevolvedArea(kBossR, 4, kFootR), 1e-4 * area);
  const double ball = M_PI * M_PI * kFootR * (kBossR - kFootR) + 2 * M_PI * kFootR * kFootR;
  EXPECT_NEAR(ball, 1.25 * M_PI * M_PI + 0.5 * M_PI, 1e-12);
  EXPECT_GT(area, ball);
  EXPECT_LT(area, 1.03 * ball);
}

#ifdef ZT_HAVE_OCCT
TEST_F(GiBlendTest, TheBossFootSitsOnOcctsFilletBoundariesWithALittleMoreArea) {
  // The same plate and boss in OCCT, its foot filleted at r.
  const TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(-6, -6, 0), gp_Pnt(6, 6, 1)).Shape();
  const TopoDS_Shape cyl =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0.5), gp_Dir(0, 0, 1)), kBossR, 3.5).Shape();
  BRepAlgoAPI_Fuse fuse(plate, cyl);
  ASSERT_TRUE(fuse.IsDone());
  const TopoDS_Shape solid = fuse.Shape();
  BRepFilletAPI_MakeFillet mk(solid);
  for (TopExp_Explorer e(solid, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
    const gp_Pnt p = a.Value(0.5 * (a.FirstParameter() + a.LastParameter()));
    if (fabs(p.Z() - 1) < 1e-9 && fabs(hypot(p.X(), p.Y()) - kBossR) < 1e-9) mk.Add(kFootR, TopoDS::Edge(e.Current()));
  }
  mk.Build();
  ASSERT_TRUE(mk.IsDone());
  double occtArea = 0;
  std::vector<std::array<double, 3>> occtBoundary;
  for (TopExp_Explorer f(mk.Shape(), TopAbs_FACE); f.More(); f.Next()) {
    BRepAdaptor_Surface s(TopoDS::Face(f.Current()));
    if (s.GetType() != GeomAbs_Torus) continue;
    GProp_GProps g;
    BRepGProp::SurfaceProperties(f.Current(), g);
    occtArea += g.Mass();
    for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
      for (int k = 0; k <= 24; k++) {
        const gp_Pnt p = a.Value(a.FirstParameter() + (a.LastParameter() - a.FirstParameter()) * k / 24);
        occtBoundary.push_back({p.X(), p.Y(), p.Z()});
      }
    }
  }
  EXPECT_NEAR(occtArea, kFootArea, 1e-6 * kFootArea);
  AG_SHELL *boss = BossPlate();
  ASSERT_NE(boss, nullptr);
  const double onPlate[3] = {4, 4, 1};
  AG_FACE *wall = FaceThrough(boss, kOnWall), *top = FaceThrough(boss, onPlate);
  ASSERT_TRUE(wall && top);
  EdgeBlend e(wall, top, kFootR);
  ASSERT_NE(e.b.spine, nullptr);
  e.b.side[0] = e.b.side[1] = 1;  // the corner outside the solid, as rb puts it
  const char *stage = "not run";
  InCommand([&] { stage = GI_RbRunBlend(&e.b, "refine ", nullptr); });
  ASSERT_EQ(stage, nullptr) << stage;
  const double area = SurfaceArea(e.b.result);
  EXPECT_GE(area, occtArea);
  EXPECT_LE(area, 1.03 * occtArea);
  // Each of OCCT's boundary points on the wall or the plate lies on one of
  // our rails.
  int onRails = 0;
  for (const std::array<double, 3> &q : occtBoundary) {
    if (fabs(q[2] - 1) > 1e-9 && fabs(q[2] - 1 - kFootR) > 1e-9) continue;  // the seam
    double best = 1e300;
    for (int x = 0; x < 2; x++) {
      double t = 0, P[3];
      if (ag_pt_crv_param(e.b.rail[x], q.data(), 0, &t) == 0 && ag_eval1_0(t, e.b.rail[x], P) >= 0)
        best = fmin(best, Dist(P, q.data()));
    }
    if (best < AG_TOL_DIST) onRails++;
    else ADD_FAILURE() << q[0] << " " << q[1] << " " << q[2] << " is " << best << " off our rails";
  }
  EXPECT_GT(onRails, 24);
  AG_OB *b = boss;
  ag_ob_delete(&b);
}
#endif
TEST_F(GiBlendTest, FfbBridgesTheTopEdgesOfTwoBoxesWithThePerpendicularRulesCurve) {
  // The boxes of tests/data/gi_ffb.script: [0, 4] x [0, 10] x [0, 4] and
  // [6, 10] x [0, 10] x [0, 6]; the chooser takes each edge's top face.
  Run({"box", "0,0", "4,10", "4"});
  Run({"box", "6,0", "10,10", "6"});
  const double e1[3] = {4, 5, 4}, e2[3] = {6, 5, 6};
  CommandRun run = Run({"ffb", ClickAt("Perspective", e1), "key Enter", "enter", ClickAt("Perspective", e2),
                        "key Enter", "enter", "enter", "enter", "enter", "enter", "enter", "enter",
                        "PErpendicular", "PErpendicular"});
  const std::vector<AG_SURFACE *> srfs = Surfaces(run);
  ASSERT_EQ(srfs.size(), 1u) << run.Text();
  // Every section leaves the first top along +x and arrives on the second
  // along +x, a quarter of the chord (2, 0, 2) long: the quintic through
  // (4, 4), (4 + h, 4), (4 + 2h, 4), (6 - 2h, 6), (6 - h, 6), (6, 6) in x, z
  // swept along the edges' length 10.
  const double h = sqrt(8.0) / 4;
  double cv[18] = {4, 0, 4, 4 + h, 0, 4, 4 + 2 * h, 0, 4, 6 - 2 * h, 0, 6, 6 - h, 0, 6, 6, 0, 6};
  double knot[10] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  AF_NURB q;
  memset(&q, 0, sizeof q);
  q.dim = 3;
  q.order = 6;
  q.cv_count = 6;
  q.cv = cv;
  q.knot = knot;
  EXPECT_NEAR(SurfaceArea(srfs[0]), 10 * BezierLength(q), 1e-6);
  double d[4], P[3];
  ASSERT_GE(ag_domain(srfs[0], d), 0);
  // The rails run along u on the two edges.
  for (int i = 0; i <= 8; i++) {
    const double u = d[0] + (d[2] - d[0]) * i / 8;
    ag_eval_srf_pt(u, d[1], srfs[0], P);
    EXPECT_NEAR(P[0], 4, 1e-9) << i;
    EXPECT_NEAR(P[2], 4, 1e-9) << i;
    ag_eval_srf_pt(u, d[3], srfs[0], P);
    EXPECT_NEAR(P[0], 6, 1e-9) << i;
    EXPECT_NEAR(P[2], 6, 1e-9) << i;
  }
}

TEST_F(GiBlendTest, FfblendOfTwoEqualCrossingCylindersNamesTheSpineAndKeepsTheFaces) {
  // Radius 2 about the x axis and about the y axis: their surfaces meet in
  // two closed curves, so no single spine.
  const double A[3] = {-5, 0, 0}, B[3] = {5, 0, 0}, C[3] = {0, -5, 0}, D[3] = {0, 5, 0};
  int status = 0;
  ObjectHeader *hx = AddKernelObject(ag_face_from_srf(ag_srf_cylinder(A, B, 2.0, &status)));
  ObjectHeader *hy = AddKernelObject(ag_face_from_srf(ag_srf_cylinder(C, D, 2.0, &status)));
  ASSERT_TRUE(hx && hy);
  const size_t before = ModelHeaders().size();
  const double onX[3] = {4, 0, 2}, onY[3] = {0, 4, 2};
  CommandRun run = Run({"ffblend", ClickAt("Top", onX), ClickAt("Top", onY), "enter"});
  const std::string text = run.Text();
  EXPECT_TRUE(run.Printed("Select edge to blend.")) << text;
  EXPECT_TRUE(run.Printed("Blend of the faces failed in the spine stage.")) << text;
  EXPECT_FALSE(run.Printed("*Cancel*")) << text;
  EXPECT_TRUE(run.created.empty()) << text;
  EXPECT_TRUE(run.deleted.empty()) << "both faces stay as they were";
  EXPECT_EQ(ModelHeaders().size(), before);
}


TEST_F(GiBlendTest, RoundTheBossFootEverySectionIsTheFirstTurnedAboutTheAxis) {
  // Plate and wall both turn about the boss's axis and the foot is a
  // circle about it: the rails are the contact circles themselves and the
  // surface is the section turned round, exact to rounding.
  AG_SHELL *boss = BossPlate();
  ASSERT_NE(boss, nullptr);
  const double onPlate[3] = {4, 4, 1};
  AG_FACE *wall = FaceThrough(boss, kOnWall), *plate = FaceThrough(boss, onPlate);
  ASSERT_TRUE(wall && plate);
  EdgeBlend e(wall, plate, kFootR);
  ASSERT_NE(e.b.spine, nullptr);
  e.b.side[0] = e.b.side[1] = 1;
  const char *stage = "none";
  InCommand([&] { stage = GI_RbRunBlend(&e.b, "refine ", nullptr); });
  ASSERT_EQ(stage, nullptr);
  AG_SURFACE *foot = e.b.result;
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(foot->formu, 1) << "closed round the boss";
  // The contact circles: the wall's at height 1 + r, the plate's at
  // radius R + r.
  auto offWall = [](const double P[3]) { return hypot(hypot(P[0], P[1]) - kBossR, P[2] - 1 - kFootR); };
  auto offPlate = [](const double P[3]) { return hypot(hypot(P[0], P[1]) - kBossR - kFootR, P[2] - 1); };
  double rd[2][2], sd[4];
  ASSERT_GE(ag_domain(e.b.rail[0], rd[0]), 0);
  ASSERT_GE(ag_domain(e.b.rail[1], rd[1]), 0);
  ASSERT_EQ(ag_srf_domain(foot, sd), 0);
  double railErr = 0, edgeErr = 0;
  for (int i = 0; i <= 400; i++) {
    double A[3], B[3], W[3], F[3];
    ag_eval1_0(rd[0][0] + (rd[0][1] - rd[0][0]) * i / 400, e.b.rail[0], A);
    ag_eval1_0(rd[1][0] + (rd[1][1] - rd[1][0]) * i / 400, e.b.rail[1], B);
    const double u = sd[0] + (sd[2] - sd[0]) * i / 400;
    ag_eval_srf_pt(u, sd[1], foot, W);
    ag_eval_srf_pt(u, sd[3], foot, F);
    railErr = fmax(railErr, fmax(offWall(A), offPlate(B)));
    edgeErr = fmax(edgeErr, fmax(offWall(W), offPlate(F)));
  }
  EXPECT_LT(railErr, 1e-13);
  EXPECT_LT(edgeErr, 1e-13);
  // At every section's parameter the rails pass through its contacts and
  // the surface is its quintic.
  int sections = 0;
  for (GI_RbSection *s = e.b.sections; s; s = s->next, sections++) {
    AF_NURB q;
    ASSERT_EQ(GI_RbSectionCurve(&e.b, s, &q), 0);
    double worst = 0;
    for (int x = 0; x < 2; x++) {
      double P[3];
      ag_eval1_0(s->t, e.b.rail[x], P);
      worst = fmax(worst, Dist(P, s->contact[x]));
    }
    for (int j = 0; j <= 8; j++) {
      double Q[3], S[3];
      AF_EvNurbPoint(&q, 0, j / 8.0, Q);
      ag_eval_srf_pt(s->t, sd[1] + (sd[3] - sd[1]) * j / 8, foot, S);
      worst = fmax(worst, Dist(Q, S));
    }
    EXPECT_LT(worst, 1e-12) << "section at " << s->t;
    free(q.cv);
    free(q.knot);
  }
  EXPECT_GT(sections, 8);
  // The area of that section turned round: from the wall's contact down
  // 0.3 r and 0.6 r (the wall is straight in the section's plane), then
  // in along the plate to its contact.
  const double R = kBossR, r = kFootR;
  const double cv[18] = {R, 0, 1 + r, R, 0, 1 + 0.7 * r, R, 0, 1 + 0.4 * r,
                         R + 0.4 * r, 0, 1, R + 0.7 * r, 0, 1, R + r, 0, 1};
  EXPECT_NEAR(SurfaceArea(foot), RevolvedQuinticArea(cv), 1e-6 * RevolvedQuinticArea(cv));
  AG_OB *b = boss;
  ag_ob_delete(&b);
}

TEST_F(GiBlendTest, SurfacesTurnAboutAnAxisOnlyWhereTheirTypeRecordSaysSo) {
  const GI_BlendAxis z = {{1, 2, 0}, {0, 0, 1}};
  const double A[3] = {1, 2, -1}, B[3] = {1, 2, 3}, C[3] = {1, 2, 1};
  const double shifted[3] = {1.01, 2, -1}, tilted[3] = {1.2, 2, 3}, up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
  const double p0[3] = {0, 0, 5}, px[3] = {1, 0, 5}, py[3] = {0, 1, 5}, pz[3] = {0, 0, 6};
  int st = 0;
  struct Row {
    const char *name;
    AG_SURFACE *srf;
    bool turns;
  } rows[] = {
      {"plane across the axis", ag_srf_pln_3pt(p0, px, py), true},
      {"plane along the axis", ag_srf_pln_3pt(p0, px, pz), false},
      {"cylinder about the axis", ag_srf_cylinder(A, B, 2, &st), true},
      {"cylinder beside the axis", ag_srf_cylinder(shifted, B, 2, &st), false},
      {"cylinder tilted", ag_srf_cylinder(A, tilted, 2, &st), false},
      {"cone about the axis", ag_srf_cone(A, B, 1, 2, &st), true},
      {"sphere on the axis", ag_srf_sphere(C, 2, &st), true},
      {"sphere beside it", ag_srf_sphere(shifted, 2, &st), false},
      {"torus about the axis", ag_srf_torus(C, up, 3, 1, &st), true},
      {"torus turned aside", ag_srf_torus(C, side, 3, 1, &st), false},
  };
  for (Row &r : rows) {
    ASSERT_NE(r.srf, nullptr) << r.name;
    EXPECT_EQ(GI_BlendSrfTurnsAbout(r.srf, &z, 1e-9), r.turns) << r.name;
    ag_db_srf(&r.srf);
  }
}

TEST_F(GiBlendTest, AlongAStraightEdgeEverySectionIsTheFirstSlidAlong) {
  // The box edge x = 1, z = 1 as itself and as a cubic of 12 uneven spans
  // (its speed varying along it): the rails are the contact lines and the
  // surface is the section carried along the spine, at every section's
  // parameter that section's quintic.
  AG_OB *box = Box(0, 0, 0, 1);
  const double up[3] = {0, 0, 1}, east[3] = {1, 0, 0};
  AG_FACE *top = FaceFacing(box, up), *side = FaceFacing(box, east);
  ASSERT_TRUE(top && side);
  const double r = 0.25;
  for (int uneven = 0; uneven < 2; uneven++) {
    EdgeBlend e(top, side, r);
    ASSERT_NE(e.b.spine, nullptr);
    if (uneven) {
      double a[3], b[3], d[2];
      ag_domain(e.b.spine, d);
      ag_eval1_0(d[0], e.b.spine, a);
      ag_eval1_0(d[1], e.b.spine, b);
      std::vector<double> knot = {0, 0}, cv;
      for (int i = 0; i <= 12; i++) knot.push_back(i * i / 144.0);
      knot.push_back(1);
      knot.push_back(1);
      for (int i = 0; i < 15; i++) {
        const double g = (knot[i] + knot[i + 1] + knot[i + 2]) / 3;
        for (int k = 0; k < 3; k++) cv.push_back(a[k] + g * (b[k] - a[k]));
      }
      AF_NURB n = {3, 0, 4, 15, cv.data(), knot.data()};
      AG_SPLINE *bs = nullptr;
      ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&n, &bs), 0);
      ag_db_crv(&e.b.spine);
      e.b.spine = ag_crv_from_bs(bs);
    }
    const char *stage = "none";
    InCommand([&] { stage = GI_RbRunBlend(&e.b, "refine ", nullptr); });
    ASSERT_EQ(stage, nullptr) << uneven;
    AG_SURFACE *s = e.b.result;
    ASSERT_NE(s, nullptr);
    double sd[4];
    ASSERT_EQ(ag_srf_domain(s, sd), 0);
    double worst = 0;
    for (int x = 0; x < 2; x++) {
      double d[2];
      ASSERT_GE(ag_domain(e.b.rail[x], d), 0);
      for (int i = 0; i <= 100; i++) {
        double P[3], S[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * i / 100, e.b.rail[x], P);
        ag_eval_srf_pt(sd[0] + (sd[2] - sd[0]) * i / 100, x == 0 ? sd[1] : sd[3], s, S);
        for (const double *Q : {P, S}) {
          const double want[3] = {x == 0 ? 1 - r : 1.0, Q[1], x == 0 ? 1.0 : 1 - r};
          worst = fmax(worst, Dist(Q, want));
        }
      }
    }
    EXPECT_LT(worst, 1e-14) << "rails and the surface's sides on the contact lines, " << uneven;
    // The surface carries the spine's parameter: at every u its side on
    // the top is the spine's point moved by the first contact's offset.
    worst = 0;
    for (int i = 0; i <= 100; i++) {
      const double u = sd[0] + (sd[2] - sd[0]) * i / 100;
      double S[3], P[3];
      ag_eval_srf_pt(u, sd[1], s, S);
      ag_eval1_0(u, e.b.spine, P);
      for (int k = 0; k < 3; k++) P[k] += e.b.sections->contact[0][k] - e.b.sections->spinePoint[k];
      worst = fmax(worst, Dist(S, P));
    }
    EXPECT_LT(worst, 1e-14) << uneven;
    int sections = 0;
    double quintic = 0;
    worst = 0;
    for (GI_RbSection *sec = e.b.sections; sec; sec = sec->next, sections++) {
      AF_NURB q;
      ASSERT_EQ(GI_RbSectionCurve(&e.b, sec, &q), 0);
      if (sections == 0) quintic = BezierLength(q);
      for (int j = 0; j <= 8; j++) {
        double Q[3], S[3];
        AF_EvNurbPoint(&q, 0, j / 8.0, Q);
        ag_eval_srf_pt(sec->t, sd[1] + (sd[3] - sd[1]) * j / 8, s, S);
        worst = fmax(worst, Dist(Q, S));
      }
      for (int x = 0; x < 2; x++) {
        double P[3];
        ag_eval1_0(sec->t, e.b.rail[x], P);
        worst = fmax(worst, Dist(P, sec->contact[x]));
      }
      free(q.cv);
      free(q.knot);
      // Each section's circle is the ball's circle about its spine point
      // in its plane, point for point.
      int st = 0;
      AG_CURVE *ball = ag_crv_circle_crn(sec->spinePoint, r, sec->axis, 3, &st);
      ASSERT_NE(ball, nullptr);
      ASSERT_NE(sec->circle, nullptr);
      double cd[2], bd[2];
      ag_domain(sec->circle, cd);
      ag_domain(ball, bd);
      EXPECT_NEAR(cd[0], bd[0], 1e-12);
      EXPECT_NEAR(cd[1], bd[1], 1e-12);
      for (int j = 0; j <= 16; j++) {
        double P[3], Q[3];
        ag_eval1_0(cd[0] + (cd[1] - cd[0]) * j / 16, sec->circle, P);
        ag_eval1_0(bd[0] + (bd[1] - bd[0]) * j / 16, ball, Q);
        worst = fmax(worst, Dist(P, Q));
      }
      ag_db_crv(&ball);
    }
    EXPECT_LT(worst, 1e-13) << uneven;
    EXPECT_GT(sections, uneven ? 30 : 3);
    AG_FACE *face = ag_face_from_srf((AG_SURFACE *)ag_ob_copy(s));
    double area = 0, err = 0;
    ASSERT_EQ(ag_face_area(face, 1e-10, 1e-12, &area, &err), 0);
    EXPECT_NEAR(quintic, 1.61054 * r, 1e-5);
    EXPECT_NEAR(area, quintic * 1.0, 1e-9) << "the quintic's length times the edge's";
    AG_OB *f = face;
    ag_ob_delete(&f);
  }
  ag_ob_delete(&box);
}

TEST_F(GiBlendTest, SurfacesSlideAlongADirectionOnlyWhereTheirTypeRecordSaysSo) {
  const double D[3] = {0, 2, 0};
  const double A[3] = {1, 0, 0}, B[3] = {1, 5, 0}, tilted[3] = {1.2, 5, 0}, C[3] = {0, 0, 0};
  const double p0[3] = {0, 0, 5}, px[3] = {1, 0, 5}, py[3] = {0, 1, 5}, pz[3] = {0, 0, 6};
  int st = 0;
  struct Row {
    const char *name;
    AG_SURFACE *srf;
    bool slides;
  } rows[] = {
      {"plane holding the direction", ag_srf_pln_3pt(p0, px, py), true},
      {"plane across it", ag_srf_pln_3pt(p0, px, pz), false},
      {"cylinder along it", ag_srf_cylinder(A, B, 2, &st), true},
      {"cylinder tilted", ag_srf_cylinder(A, tilted, 2, &st), false},
      {"sphere", ag_srf_sphere(C, 2, &st), false},
  };
  for (Row &r : rows) {
    ASSERT_NE(r.srf, nullptr) << r.name;
    EXPECT_EQ(GI_BlendSrfSlidesAlong(r.srf, D), r.slides) << r.name;
    ag_db_srf(&r.srf);
  }
}
