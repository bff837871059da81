// The digitizer arm in zt_main, with the arm library's entry points filled
// by the test: activation and release, pause, the calibration from three
// pedal presses (checked by the rigid map it makes), the sketch's spacing,
// and a click taken by a running point pick.  No arm library exists on
// this platform, so the commands' own messages are checked too.
#include <math.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "display/mscribe.h"
#include "display/vec_math.h"
#include "shell/app.h"
#include "shell/command.h"
#include "viewport_fixture.h"

namespace {

int g_starts, g_connects, g_updates, g_ends, g_connectResult;
int ArmStart(HWND w) {
  EXPECT_EQ(w, g_MainWindow);
  ++g_starts;
  return 0;
}
int ArmConnect(int a, int b) {
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  ++g_connects;
  return g_connectResult;
}
int ArmSetUpdate(int rate) {
  EXPECT_EQ(rate, 2);
  ++g_updates;
  return 0;
}
void ArmEnd(void) { ++g_ends; }

class MscribeTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    g_starts = g_connects = g_updates = g_ends = g_connectResult = 0;
  }
  void TearDown() override {
    ReleaseMicroScribe();
    ViewportTest::TearDown();
  }
  static int32_t Activate() {
    const MscribeArmFunctions f = {ArmStart, ArmConnect, ArmSetUpdate, ArmEnd};
    return ConnectMicroScribe(NULL, &f);
  }
  // An update record as the library lays it out; kept until the test ends.
  const unsigned char *Record(double x, double y, double z, int32_t pedal) {
    records_.emplace_back(MSCRIBE_RECORD_SIZE, 0);
    unsigned char *b = records_.back().data();
    const float v[3] = {(float)x, (float)y, (float)z};
    memcpy(b + MSCRIBE_RECORD_X, &v[0], 4);
    memcpy(b + MSCRIBE_RECORD_Y, &v[1], 4);
    memcpy(b + MSCRIBE_RECORD_Z, &v[2], 4);
    memcpy(b + MSCRIBE_RECORD_BUTTON, &pedal, 4);
    return b;
  }
  // The library's report, queued for the main window.
  void Post(double x, double y, double z, int32_t pedal) {
    PostMessageA(g_MainWindow, MscribeUpdateMessageId(), 0, (LPARAM)Record(x, y, z, pedal));
  }
  // Three presses at o, a and b, each after a release.
  void PostThree(const double o[3], const double a[3], const double b[3]) {
    Post(o[0], o[1], o[2], 0);
    Post(o[0], o[1], o[2], 1);
    Post(o[0], o[1], o[2], 0);
    Post(a[0], a[1], a[2], 1);
    Post(a[0], a[1], a[2], 0);
    Post(b[0], b[1], b[2], 1);
  }
  void Mapped(const double raw[3], double out[3]) {
    StoreMscribePoint(0, Record(raw[0], raw[1], raw[2], 0));
    MscribeToModelPoint(out);
  }
  std::deque<std::vector<unsigned char>> records_;
};

TEST_F(MscribeTest, ActivationPauseAndReleaseReportEachStepAndAFailedConnectStopsThere) {
  g_connectResult = 5;
  EXPECT_EQ(Activate(), 0);
  EXPECT_TRUE(Shows("Unable to use armdll32.dll - MicroScribe not activated."));
  EXPECT_EQ(g_updates, 0) << "each call only after the last succeeded";
  EXPECT_FALSE(MscribeActive());
  g_connectResult = 0;
  ASSERT_EQ(Activate(), 1);
  EXPECT_TRUE(Shows("MicroScribe Activated."));
  EXPECT_EQ(g_starts + g_connects + g_updates, 5);
  EXPECT_TRUE(MscribeHasPoint());
  RunTransparentCommand("PauseMscribe");
  EXPECT_TRUE(Shows("MicroScribe Paused."));
  EXPECT_FALSE(MscribeHasPoint());
  RunTransparentCommand("PauseMscribe");
  EXPECT_TRUE(Shows("MicroScribe Resumed."));
  EXPECT_EQ(ActivateMicroScribe(), 0) << "already active";
  RunTransparentCommand("MscribeOff");
  EXPECT_TRUE(Shows("MicroScribe Deactivated."));
  EXPECT_EQ(g_ends, 1);
  EXPECT_FALSE(MscribeActive());
}

TEST_F(MscribeTest, WithoutTheLibraryTheCommandsSayWhatIsMissing) {
  RunCommand(FindCommand("Mscribe"));
  const std::vector<std::string> lines = Lines();
  size_t at = 0;
  while (at < lines.size() && lines[at].find("Unable to locate armdll32.dll - MicroScribe not activated.") ==
                                  std::string::npos)
    ++at;
  ASSERT_LT(at + 1, lines.size());
  EXPECT_EQ(lines[at + 1], "Couldn't find the MicroScribe.");
  RunCommand(FindCommand("MscribeOff"));
  EXPECT_TRUE(Shows("MicroScribe wasn't activated."));
  RunCommand(FindCommand("MscribeSketch"));
  EXPECT_TRUE(Shows("Mscribe isn't activated yet."));
}

TEST_F(MscribeTest, CalibrationMapsTheThreeArmPointsRigidlyOntoTheWorldAxes) {
  ASSERT_EQ(Activate(), 1);
  const double o[3] = {1, 2, 3}, a[3] = {3, 3, 3}, b[3] = {0.5, 4, 3.5};
  PostThree(o, a, b);
  ASSERT_EQ(PlatformSetScript("enter\n"), 0);  // the world origin
  ASSERT_EQ(CalibrateMicroScribe(), 1);
  EXPECT_TRUE(Shows("Choose a y axis point with the MicroScribe."));
  double mo[3], ma[3], mb[3];
  Mapped(o, mo);
  Mapped(a, ma);
  Mapped(b, mb);
  // The origin goes to the world origin, the x point onto +x and the y
  // point into the xy plane on the +y side; distances are kept.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(mo[k], 0.0, 1e-12);
  EXPECT_NEAR(ma[1], 0.0, 1e-12);
  EXPECT_NEAR(ma[2], 0.0, 1e-12);
  EXPECT_NEAR(ma[0], PointDistance(o, a), 1e-12);
  EXPECT_NEAR(mb[2], 0.0, 1e-12);
  EXPECT_GT(mb[1], 0.0);
  EXPECT_NEAR(PointDistance(ma, mb), PointDistance(a, b), 1e-12);
  EXPECT_NEAR(PointDistance(mo, mb), PointDistance(o, b), 1e-12);
  // Three points on one line make no frame: 0, and the frames stay.
  const PlaneFrame arm = g_MscribeArmFrame, model = g_MscribeModelFrame;
  const double c0[3] = {0, 0, 0}, c1[3] = {1, 1, 1}, c2[3] = {2, 2, 2};
  PostThree(c0, c1, c2);
  EXPECT_EQ(CalibrateMicroScribe(), 0);
  EXPECT_EQ(memcmp(&arm, &g_MscribeArmFrame, sizeof arm), 0);
  EXPECT_EQ(memcmp(&model, &g_MscribeModelFrame, sizeof model), 0);
}

TEST_F(MscribeTest, APickedModelPointBecomesTheOriginAndEscapeEndsAPedalWait) {
  ASSERT_EQ(Activate(), 1);
  const double o[3] = {0, 0, 0}, a[3] = {2, 0, 0}, b[3] = {0, 3, 0};
  PostThree(o, a, b);
  ASSERT_EQ(PlatformSetScript("type 10,20,0\nenter\n"), 0);
  ASSERT_EQ(CalibrateMicroScribe(), 1);
  double m[3];
  Mapped(a, m);
  EXPECT_NEAR(m[0], 12.0, 1e-12);
  EXPECT_NEAR(m[1], 20.0, 1e-12);
  ASSERT_EQ(PlatformSetScript("key Escape\n"), 0);
  double p[3];
  EXPECT_EQ(WaitForMscribePedal(p), -1);
}

TEST_F(MscribeTest, ASketchKeepsOnlySamplesAtLeastATenthApart) {
  ASSERT_EQ(Activate(), 1);
  List points;
  InitList(&points, 3 * sizeof(double), 10);
  Post(1, 1, 0, 1);
  Post(1.05, 1, 0, 1);
  Post(1.09, 1, 0, 1);
  Post(1.09, 1, 0, 0);
  ASSERT_EQ(SketchFromMscribe(&points), 1);
  EXPECT_EQ(points.count, 1) << "a curve needs three points: nothing is made";
  Post(0, 0, 0, 1);
  Post(0.25, 0, 0, 1);
  Post(0.3, 0, 0, 1);
  Post(0.5, 0, 0, 1);
  Post(0.5, 0, 0, 0);
  ASSERT_EQ(SketchFromMscribe(&points), 1);
  EXPECT_EQ(points.count, 3);
  EXPECT_NEAR(((double *)ListItem(&points, 2))[0], 0.5, 1e-6);
  ListFree(&points);
}

TEST_F(MscribeTest, MscribeClickInAPointPickTakesTheArmPoint) {
  ASSERT_EQ(Activate(), 1);
  ASSERT_EQ(PlatformSetScript("type MscribeClick\nenter\n"), 0);
  // The library reports the tip once before the pick; a report without a
  // record is ignored.
  g_PointPickDepth++;
  SendMessageA(g_MainWindow, MscribeUpdateMessageId(), 0, 0);
  SendMessageA(g_MainWindow, MscribeUpdateMessageId(), 0, (LPARAM)Record(5, 6, 0, 0));
  g_PointPickDepth--;
  RunCommand(FindCommand("PlaceTarget"));
  EXPECT_DOUBLE_EQ(g_ActiveViewport->target[0], 5.0);
  EXPECT_DOUBLE_EQ(g_ActiveViewport->target[1], 6.0);
}

}  // namespace
