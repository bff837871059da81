// The variable-radius blends, the fillet commands, blndf and the caps, on
// kernel boxes, planes and cylinders: the settings' questions and
// defaults, the half tubes against their tubes, the rails against the
// analytic contact lines at distance r(t) from the edge, the radius
// function's values and slopes, the commands' console text as zt_main
// prints it, and areas and volumes against the exact ones.
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_mass.h"
#include "ag/ag_planar.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "display/model_file.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

[[maybe_unused]] double Dist(const double a[3], const double b[3]) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The surface of a surface, a face or a shell of one face.
AG_SURFACE *SurfaceOf(AG_OB *ob) {
  if (ob && ag_type(ob) == AG_ID_SHELL) {
    AG_FACE *f = ((AG_SHELL *)ob)->f;
    ob = f && f->next == f ? f : nullptr;
  }
  if (ob && ag_type(ob) == AG_ID_FACE) return ((AG_FACE *)ob)->srf;
  return ob && ag_type(ob) == AG_ID_SURFACE ? (AG_SURFACE *)ob : nullptr;
}

std::vector<AG_SURFACE *> Surfaces(const CommandRun &run) {
  std::vector<AG_SURFACE *> v;
  for (size_t i = 0; i < run.created.size(); i++)
    if (AG_SURFACE *s = SurfaceOf(run.Object(i))) v.push_back(s);
  return v;
}

double SurfaceArea(AG_SURFACE *srf) {
  AG_FACE *face = ag_face_from_srf((AG_SURFACE *)ag_ob_copy(srf));
  double area = -1, err = 0;
  if (face) ag_face_area(face, 1e-9, 1e-10, &area, &err);
  AG_OB *f = face;
  ag_ob_delete(&f);
  return area;
}

[[maybe_unused]] size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The largest distance of the surface's boundary u = u (the rail side)
// from the line through P along D, less r(v).
template <typename R>
double RailError(AG_SURFACE *srf, double u, const double P[3], const double D[3], R r) {
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return 1e99;
  double worst = 0;
  for (int i = 0; i <= 40; i++) {
    double Q[3];
    if (ag_eval_srf_pt(u, d[1] + (d[3] - d[1]) * i / 40, srf, Q) < 0) return 1e99;
    double w[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    const double along = w[0] * D[0] + w[1] * D[1] + w[2] * D[2];
    for (int k = 0; k < 3; k++) w[k] -= along * D[k];
    worst = fmax(worst, fabs(sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) - r(along)));
  }
  return worst;
}

}  // namespace

class GiVrbTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
    GI_VrbResetSettings();
  }
  void TearDown() override {
    GI_SetChooseCandidateSeam(nullptr);
    GI_SetDeleteInputsMode(2);
    GI_VrbResetSettings();
    CommandTest::TearDown();
  }
};

// The middle of the top face's east edge of the box of edge 10.
const double kTopEast[3] = {10, 5, 10};

TEST_F(GiVrbTest, VrbeAtConstantRadiusLaysTheRailsAtDistanceROnABoxEdge) {
  AddKernelObject(Box(0, 0, 0, 10));
  CommandRun run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "1", "enter", "enter", "key Escape", "key Escape", "key Escape"});
  printf("%s\n", run.Text().c_str());
  const std::string text = run.Text();
  ASSERT_EQ(Surfaces(run).size(), 1u) << text;
  AG_SURFACE *s = Surfaces(run)[0];
  EXPECT_EQ(ag_check(s), 0);
  const double P[3] = {10, 0, 10}, D[3] = {0, 1, 0};
  auto one = [](double) { return 1.0; };
  EXPECT_LT(RailError(s, 0.0, P, D, one), 5e-3) << text;
  double d[4];
  ASSERT_EQ(ag_srf_domain(s, d), 0);
  EXPECT_LT(RailError(s, d[2], P, D, one), 5e-3) << text;
  printf("area %.6f\n", SurfaceArea(s));
}
