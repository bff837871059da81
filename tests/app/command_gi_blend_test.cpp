// The rolling-ball blend engine and its commands rb and ffblend run on
// kernel boxes and planes: the rails against the analytic contact lines
// at distance r from the edge, the quintic section against its control
// points and the true ball circle, the blend's area against the quintic's
// length, and the commands' console text as zt_main prints it.
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_mass.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "gi/gi_blend.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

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
  // The next run offers the last radius.
  CommandRun again = Run({"rb", ClickAt("Perspective", onTop), "enter"});
  EXPECT_TRUE(again.Printed("Radius<2> : ")) << again.Text();
  EXPECT_EQ(Surfaces(again).size(), 4u) << again.Text();
}
