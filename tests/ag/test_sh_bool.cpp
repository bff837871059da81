/* test_sh_bool.cpp: the union driver and its complements: the table of
 * hard cases (every result closed, valid, twinned, oriented, with the
 * exact volume and area, or a failure naming stage, routine and entity),
 * shells apart, refusals and allocation failures in every stage, and the
 * flips' handling of their inputs. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag/ag_numeric.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_xff.h"
#include "bool_fixtures.h"

namespace {

const char *const kOps[3] = {"union", "intersect", "difference"};

/* One boolean: 0 union, 1 intersection, 2 difference. */
AG_SHELL *SbRun(int op, AG_SHELL *A, AG_SHELL *B, int *status) {
  return op == 0   ? ag_sh_bool(A, B, 1e-6, status)
         : op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, status)
                   : ag_sh_bool_flip1(A, B, 1e-6, status);
}

/* A progress callback refusing from its nth report on (0: never); the
 * run's opening is the first report (its answer is not asked), the end
 * (0, 0) is not counted. */
int g_sb_refuse_at = 0, g_sb_ticks = 0;
int SbTick(int count, int total) {
  (void)count;
  if (total == 0) return 0;
  g_sb_ticks++;
  return g_sb_refuse_at > 0 && g_sb_ticks >= g_sb_refuse_at;
}
struct SbTickScope {
  explicit SbTickScope(int refuse_at) {
    g_sb_refuse_at = refuse_at;
    g_sb_ticks = 0;
    ag_tick_callback = SbTick;
  }
  ~SbTickScope() { ag_tick_callback = nullptr; }
};

/* The sum of the faces' flipnorm flags. */
int SbFlips(AG_SHELL *sh) {
  int n = 0;
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) n += f->flipnorm;
  return n;
}

/* What a boolean of the table gives at present where it is not right
 * yet, by "row/op"; each must still fail by name.  The reasons lie in
 * the front half's face/face curves or in the measures. */
const std::map<std::string, std::string> &SbKnown() {
  static const std::map<std::string, std::string> known = {
  };
  return known;
}

const char *SbKnownWhy(const std::string &row, int op) {
  const auto &k = SbKnown();
  auto it = k.find(row + "/" + kOps[op]);
  if (it == k.end()) it = k.find(row + "/*");
  return it == k.end() ? nullptr : it->second.c_str();
}

/* What goes wrong at the entries' tolerance 0.01 where 1e-6 is right,
 * by "row/op": areas only (the result closed, valid and of its volume). */
const char *SbKnownAtTol(const std::string &row, int op) {
  static const std::map<std::string, std::string> known = {
  };
  auto it = known.find(row + "/" + kOps[op]);
  if (it == known.end()) it = known.find(row + "/*");
  return it == known.end() ? nullptr : it->second.c_str();
}

/* What goes wrong on a scaled row where the row itself is right, by
 * "row/scale". */
const char *SbKnownScaled(const std::string &row, double s) {
  static const std::map<std::string, std::string> known = {
  };
  char key[64];
  snprintf(key, sizeof key, "/%g", s);
  auto it = known.find(row + key);
  return it == known.end() ? nullptr : it->second.c_str();
}

class ShBoolTable : public ::testing::TestWithParam<int> {};

}  // namespace

TEST(ShBool, OverlappingCubesGiveUnionOverlapAndDifference) {
  const double want[3][2] = {{15, 42}, {1, 6}, {7, 24}};
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(kOps[op]);
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    int status = 0;
    AG_SHELL *sh = SbRun(op, A, B, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(ag_sh_bool_last_fail()->stage, 0);
    EXPECT_EQ(BoolCheckShell(sh, 0, 1), "");
    EXPECT_EQ(sh->outer, 1);
    const BoolMeasure m = BoolMeasureShell(sh);
    EXPECT_NEAR(m.volume, want[op][0], 1e-9 * want[op][0]);
    EXPECT_NEAR(m.area, want[op][1], 1e-9 * want[op][1]);
    // The shells keep no faces; the flips leave theirs turned.
    EXPECT_EQ(A->f, nullptr);
    EXPECT_EQ(B->f, nullptr);
    if (op == 1) {
      EXPECT_EQ(A->outer, -1);
      EXPECT_EQ(B->outer, -1);
    }
    if (op == 2) {
      EXPECT_EQ(A->outer, -1);
      EXPECT_EQ(B->outer, 1);
    }
    ag_ob_delete_as(&sh);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

TEST(ShBool, ShellsApartOrNullGiveNothingWithoutAFailure) {
  AG_SHELL *A = BoolBox(0, 0, 0, 1, 1, 1), *B = BoolBox(1 + 3e-6, 0, 0, 2, 1, 1);
  BoolHookScope hook;
  SbTickScope tick(0);
  for (int op = 0; op < 3; op++) {
    int status = 0;
    EXPECT_EQ(SbRun(op, A, B, &status), nullptr);
    EXPECT_EQ(status, 0);
  }
  int status = 0;
  EXPECT_EQ(ag_sh_bool(nullptr, B, 1e-6, &status), nullptr);
  EXPECT_EQ(ag_sh_bool(A, nullptr, 1e-6, &status), nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(BoolHookScope::calls.empty());
  EXPECT_EQ(g_sb_ticks, 0);
  // The flips turned their inputs back.
  EXPECT_EQ(SbFlips(A), 0);
  EXPECT_EQ(SbFlips(B), 0);
  EXPECT_EQ(A->outer, 1);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

TEST(ShBool, FlipsRestoreInputsAfterANullAndKeepThemTurnedAfterAFailure) {
  // Touching boxes: the intersection has no crossing chain (null, no
  // error), so both shells come back as they were.
  AG_SHELL *A = BoolBox(0, 0, 0, 1, 1, 1), *B = BoolBox(1, 0.5, 0, 2, 1.5, 1);
  int status = 0;
  EXPECT_EQ(ag_sh_bool_flip2(A, B, 1e-6, &status), nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(SbFlips(A), 0);
  EXPECT_EQ(SbFlips(B), 0);
  EXPECT_EQ(BoolCheckShell(A, 0, 1), "");
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
  // A refusal at the first tick: both stay turned.
  A = BoolBox(0, 0, 0, 2, 2, 2);
  B = BoolBox(1, 1, 1, 3, 3, 3);
  {
    SbTickScope tick(2);
    BoolHookScope hook;
    EXPECT_EQ(ag_sh_bool_flip2(A, B, 1e-6, &status), nullptr);
    EXPECT_NE(status, 0);
    ASSERT_FALSE(BoolHookScope::calls.empty());
    EXPECT_EQ(BoolHookScope::calls.back().routine, AG_ERR_SH_BOOL);
    EXPECT_EQ(BoolHookScope::calls.back().error, 1);
  }
  EXPECT_EQ(SbFlips(A), 6);
  EXPECT_EQ(SbFlips(B), 6);
  EXPECT_EQ(ag_sh_bool_last_fail()->stage, 1);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

TEST(ShBool, EveryRefusalIsANamedFailureOfItsStage) {
  // Count the reports of a run that goes through, then refuse at each:
  // the last refusal falls in stage 7, after the assembly.
  int total = 0;
  {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    SbTickScope tick(0);
    int status = 0;
    AG_SHELL *sh = ag_sh_bool(A, B, 1e-6, &status);
    ASSERT_NE(sh, nullptr);
    total = g_sb_ticks;
    ag_ob_delete_as(&sh);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  ASSERT_GE(total, 8);
  int last = 0;
  for (int n = 2; n <= total; n++) {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    SbTickScope tick(n);
    BoolHookScope hook;
    int status = 0;
    EXPECT_EQ(ag_sh_bool(A, B, 1e-6, &status), nullptr) << n;
    EXPECT_NE(status, 0) << n;
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    EXPECT_GE(f->stage, last) << n;
    last = f->stage;
    ASSERT_FALSE(BoolHookScope::calls.empty());
    EXPECT_EQ(BoolHookScope::calls.back().routine, AG_ERR_SH_BOOL) << n;
    EXPECT_EQ(BoolHookScope::calls.back().error, f->stage) << n;
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  EXPECT_EQ(last, AG_SH_BOOL_STAGE_BUILD);
}

TEST(ShBool, AllocationFailuresAreNamedAndLeakNothing) {
  // Each allocation of a run refused in turn (every third one): null with
  // a named failure, or the right shell; the sanitizer sees every block
  // freed and every shell left deletable.
  int calls = 0;
  {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    int status = 0;
    MallocFailure count(1 << 30);
    AG_SHELL *sh = ag_sh_bool_flip1(A, B, 1e-6, &status);
    calls = count.calls();
    ag_ob_delete_as(&sh);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  ASSERT_GT(calls, 100);
  int failures = 0, stage7 = 0;
  for (int n = 1; n <= calls; n += 3) {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    int status = 0;
    AG_SHELL *sh;
    {
      MallocFailure fail(n);
      sh = ag_sh_bool_flip1(A, B, 1e-6, &status);
    }
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    if (status) {
      failures++;
      EXPECT_EQ(sh, nullptr);
      EXPECT_GE(f->stage, 1) << n;
      EXPECT_NE(f->routine, 0) << n;
      if (f->stage == AG_SH_BOOL_STAGE_BUILD) stage7++;
    } else if (sh) {
      const BoolMeasure m = BoolMeasureShell(sh, 1e-3, 1e-6);
      EXPECT_NEAR(m.volume, 7, 1e-6) << n;
    }
    if (sh) ag_ob_delete_as(&sh);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  EXPECT_GT(failures, 0);
  EXPECT_GT(stage7, 0);
}

TEST_P(ShBoolTable, Row) {
  const BoolCase &c = BoolCases()[GetParam()];
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(c.name + " " + kOps[op]);
    const BoolExpect &x = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
    const char *known = SbKnownWhy(c.name, op);
    AG_SHELL *A = c.build_a(), *B = c.build_b();
    ASSERT_TRUE(A && B);
    int status = 0;
    AG_SHELL *sh = SbRun(op, A, B, &status);
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    if (status) {
      // A failure names its stage, routine and entity.
      EXPECT_EQ(sh, nullptr);
      EXPECT_GE(f->stage, 1);
      EXPECT_NE(f->routine, 0);
      EXPECT_NE(f->at, AG_SH_BOOL_AT_NONE);
      printf("%s %s: stage %d, routine %d error %d status %d, entity %d (%d %d %d %d)%s%s\n",
             c.name.c_str(), kOps[op], f->stage, f->routine, f->error, f->status, f->at, f->shell,
             f->face, f->face_b, f->tedge, known ? ": known, " : "", known ? known : "");
      EXPECT_TRUE(known != nullptr || x.pinched);
    } else if (!sh) {
      // Null without error: nothing crossed; right for "empty", for "A"
      // (the caller settles nesting) and for a difference equal to A.
      const bool is_a = x.kind == kBoolShell &&
                        fabs(x.volume - BoolMeasureShell(A, 1e-4, 1e-6).volume) < 1e-6 * x.volume;
      EXPECT_TRUE(x.kind == kBoolEmpty || x.kind == kBoolSameA || is_a || known);
      EXPECT_EQ(f->stage, 0);
    } else if (known) {
      // A result known to be wrong: what its checks say, for the record.
      printf("%s %s: known, %s: %s\n", c.name.c_str(), kOps[op], known,
             BoolCheckShell(sh, x.genus, x.pieces).c_str());
      ag_ob_delete_as(&sh);
    } else {
      EXPECT_NE(x.kind, kBoolEmpty);
      EXPECT_EQ(BoolCheckShell(sh, x.genus, x.pieces), "");
      EXPECT_EQ(sh->outer, 1);
      // The measures asked for 1e-9, their bounds held to it, and each
      // within 1e-6 of the exact value.
      const BoolMeasure m = BoolMeasurePrecise(sh);
      const BoolMeasure ma = x.kind == kBoolSameA ? BoolMeasurePrecise(A) : BoolMeasure();
      const double ve = x.kind == kBoolSameA ? ma.volume : x.volume;
      const double ae = x.kind == kBoolSameA ? ma.area : x.area;
      EXPECT_LE(m.volume_err, 1e-9 * ve);
      EXPECT_LE(m.area_err, 2e-9 * ae);
      EXPECT_NEAR(m.volume, ve, 1e-6 * ve);
      EXPECT_NEAR(m.area, ae, 1e-6 * ae);
      printf("%s %s: volume %.12g (%.12g), area %.12g (%.12g)\n", c.name.c_str(), kOps[op],
             m.volume, ve, m.area, ae);
      ag_ob_delete_as(&sh);
    }
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ShBoolTable,
                         ::testing::Range(0, (int)BoolCases().size()),
                         [](const ::testing::TestParamInfo<int> &info) {
                           std::string n = BoolCases()[info.param].name;
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

TEST(ShBool, HundredHolesDrilledOneByOne) {
  // Holes of r 0.3 at (0.5 + i, 0.5 + j) cut through [0, 10]^3 in turn:
  // every result closed (the driver's check), valid, the last of volume
  // 1000 - 90 pi.
  AG_SHELL *sh = BoolBox(0, 0, 0, 10, 10, 10);
  for (int k = 0; k < 100 && sh; k++) {
    const double B[3] = {0.5 + k / 10, 0.5 + k % 10, -1}, T[3] = {B[0], B[1], 11};
    AG_SHELL *c = BoolCylinder(B, T, 0.3);
    int status = 0;
    AG_SHELL *r = ag_sh_bool_flip1(sh, c, 1e-6, &status);
    EXPECT_EQ(status, 0) << k;
    ASSERT_NE(r, nullptr) << k;
    // The driver found every result closed; a full check every tenth.
    if (k % 10 == 9) {
      EXPECT_EQ(ag_check(r), 0) << k;
    }
    ag_ob_delete_as(&c);
    ag_ob_delete_as(&sh);
    sh = r;
  }
  EXPECT_EQ(BoolCheckShell(sh, 100, 1), "");
  // Each hole takes 0.09 pi from the top and the bottom and adds 6 pi.
  const double V = 1000 - 90 * M_PI, S = 600 + 582 * M_PI;
  const BoolMeasure m = BoolMeasurePrecise(sh);
  EXPECT_LE(m.volume_err, 1e-9 * V);
  EXPECT_NEAR(m.volume, V, 1e-6 * V);
  EXPECT_NEAR(m.area, S, 1e-6 * S);
  ag_ob_delete_as(&sh);
}

namespace {

/* One boolean of row c at tolerance tol on copies scaled by s: "" when
 * it is right (or a named failure recorded in known), else what is
 * wrong; with check_volume the volume and area are checked against the
 * row's times s^3 and s^2. */
std::string SbScaledRun(const BoolCase &c, int op, double s, double tol, bool check_volume) {
  AG_SHELL *A0 = c.build_a(), *B0 = c.build_b();
  AG_SHELL *A = s == 1 ? A0 : BoolScaled(A0, s), *B = s == 1 ? B0 : BoolScaled(B0, s);
  if (s != 1) {
    ag_ob_delete_as(&A0);
    ag_ob_delete_as(&B0);
  }
  const BoolExpect &x = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
  int status = 0;
  AG_SHELL *sh = op == 0   ? ag_sh_bool(A, B, tol, &status)
                 : op == 1 ? ag_sh_bool_flip2(A, B, tol, &status)
                           : ag_sh_bool_flip1(A, B, tol, &status);
  std::string what;
  char buf[200];
  if (status) {
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    snprintf(buf, sizeof buf, "stage %d routine %d error %d", f->stage, f->routine, f->error);
    what = buf;
  } else if (!sh) {
    // Null without error is right for a result equal to A (the caller
    // settles nesting).
    if (x.kind == kBoolShell &&
        fabs(BoolMeasureShell(A, 1e-4 * s, 1e-2).volume - x.volume * s * s * s) > 1e-6 * x.volume * s * s * s)
      what = "null";
  } else {
    what = BoolCheckShell(sh, x.genus, x.pieces);
    if (what.empty() && check_volume && x.kind == kBoolShell) {
      // Volume and area measured to 1e-9, each within 1e-6.
      const BoolMeasure m = BoolMeasurePrecise(sh);
      const double v = x.volume * s * s * s, a = x.area * s * s;
      if (fabs(m.volume - v) > 1e-6 * v) {
        snprintf(buf, sizeof buf, "volume %.10g, want %.10g", m.volume, v);
        what = buf;
      } else if (fabs(m.area - a) > 1e-6 * a) {
        snprintf(buf, sizeof buf, "area %.10g, want %.10g", m.area, a);
        what = buf;
      }
    }
    ag_ob_delete_as(&sh);
  }
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
  return what;
}

}  // namespace

TEST(ShBool, ScaledRowsGiveTheSameAnswersScaled) {
  // The rows marked for it, scaled by 1000 and by 0.01 at the same
  // tolerance: volumes by s^3.
  for (const BoolCase &c : BoolCases()) {
    if (!c.scaled) continue;
    for (double s : {1000.0, 0.01})
      for (int op = 0; op < 3; op++) {
        const std::string what = SbScaledRun(c, op, s, 1e-6, true);
        const char *known = SbKnownWhy(c.name, op);
        if (!known) known = SbKnownScaled(c.name, s);
        printf("%s %s x%g: %s\n", c.name.c_str(), kOps[op], s, what.empty() ? "right" : what.c_str());
        if (!known) {
          EXPECT_EQ(what, "") << c.name << " " << kOps[op] << " x" << s;
        }
      }
  }
}

TEST(ShBool, AtTheEntriesToleranceRowsStayClosedAndValid) {
  // The tolerance the entries pass (ag_tol_dist, 0.01): every result of
  // the rows right at 1e-6 stays closed and valid; the closed-form rows
  // keep their volumes and areas within 1e-6.
  double tol = 0;
  ASSERT_EQ(ag_tol_dist(&tol), 0);
  for (const BoolCase &c : BoolCases()) {
    if (c.general) continue;
    for (int op = 0; op < 3; op++) {
      if (SbKnownWhy(c.name, op)) continue;
      const std::string what = SbScaledRun(c, op, 1, tol, true);
      const char *known = SbKnownAtTol(c.name, op);
      printf("%s %s at %g: %s\n", c.name.c_str(), kOps[op], tol, what.empty() ? "right" : what.c_str());
      if (!known || what.compare(0, 5, "area ") != 0) {
        EXPECT_EQ(what, "") << c.name << " " << kOps[op];
      }
    }
  }
}

namespace {

/* Rows whose failures come from coincidences of no geometric meaning:
 * the sphere's seam meridian in the box's face z = 0 (sphere at a
 * corner), the cylinder's seam through the cone's seam (cone in
 * cylinder).  Turned about their own centre or axis (by 30 degrees about
 * z, then by 30 degrees about x when turn_x) the shapes are the same, so
 * are the answers: every boolean must be right. */
void SbTurnedRow(const char *name, bool turn_z, bool turn_x) {
  const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  for (const BoolCase &c : BoolCases()) {
    if (c.name != name) continue;
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(c.name + " " + kOps[op]);
      const BoolExpect &want = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
      AG_SHELL *A = c.build_a(), *B = c.build_b();
      if (turn_z) ag_rotate(B, o, z, 30.0);
      if (turn_x) ag_rotate(B, o, x, 30.0);
      int status = 0;
      AG_SHELL *sh = SbRun(op, A, B, &status);
      EXPECT_EQ(status, 0);
      ASSERT_NE(sh, nullptr);
      EXPECT_EQ(BoolCheckShell(sh, want.genus, want.pieces), "");
      // Volumes only, measured coarsely: the area measure of these trimmed
      // sphere and cylinder pieces is slow and off by some 1e-5 (the
      // measure's, see above).
      const BoolMeasure m = BoolMeasureShell(sh, 2e-3, 1e-1);
      EXPECT_NEAR(m.volume, want.volume, fmax(1e-6 * want.volume, 2 * m.volume_err));
      ag_ob_delete_as(&sh);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
}

}  // namespace

TEST(ShBool, SphereAtACornerWithItsPolesOffTheBoxEdges) {
  SbTurnedRow("sphere at a corner", true, true);
}

/* Turned about its polar axis x only, the sphere keeps its pole (4, 0, 0)
 * on the box's edge y = z = 0 (the collapsed side's crossing lies on a
 * tedge of the box and is served from the box's side), its seam out of
 * the box's faces. */
TEST(ShBool, SphereAtACornerWithItsPoleOnABoxEdge) { SbTurnedRow("sphere at a corner", false, true); }

TEST(ShBool, ConeInCylinderWithTheSeamsApart) { SbTurnedRow("cone in cylinder", true, false); }

namespace {

/* The lateral (cylinder) face of a cylinder shell. */
AG_FACE *SbLateral(AG_SHELL *sh) {
  AG_FACE *found = nullptr;
  for (AG_FACE *f = sh->f; f && !found; f = f->next == sh->f ? nullptr : f->next)
    if (ag_srf_type(f->srf) == AG_SRF_CYLINDER) found = f;
  return found;
}

}  // namespace

TEST(ShBool, EqualCylindersGiveBothEllipsesExactly) {
  // The lateral faces of the equal perpendicular cylinders (axes x and y,
  // radius 1), with the seams through a touching point and turned away
  // from them, in both orders and with every pair of flips: the closed
  // form gives pieces lying exactly on both cylinders and on the planes
  // x = y and x = -y, covering both ellipses, each parameter curve on
  // both cylinders, and the pieces meeting at the touching points
  // (0, 0, +-1) name one vertex there.
  for (const char *name : {"equal perpendicular cylinders", "equal cylinders turned 30 degrees",
                           "equal cylinders turned 90 degrees", "equal cylinders turned 180 degrees"}) {
  SCOPED_TRACE(name);
  const BoolCase *row = nullptr;
  for (const BoolCase &c : BoolCases())
    if (c.name == name) row = &c;
  ASSERT_NE(row, nullptr);
  AG_SHELL *X = row->build_a(), *Y = row->build_b();
  AG_FACE *fx = SbLateral(X), *fy = SbLateral(Y);
  ASSERT_TRUE(fx && fy);
  for (int order = 0; order < 2; order++)
    for (int flips = 0; flips < 4; flips++) {
      SCOPED_TRACE(order * 4 + flips);
      fx->flipnorm = flips & 1;
      fy->flipnorm = flips >> 1;
      AG_FACE *A = order ? fy : fx, *B = order ? fx : fy;
      AG_XFF_HEADER *h = ag_bld_xffh(A, B, nullptr, nullptr, 1e-6);
      int status = 0;
      ag_x_face_face(h, &status);
      ASSERT_EQ(status, 0);
      EXPECT_EQ(ag_xff_last_method, 2);
      std::vector<std::vector<double>> pts;
      int top_id = 0, bottom_id = 0, bad_ids = 0;
      for (AG_TEDL *a = h->nteAdp; a; a = a->next == h->nteAdp ? nullptr : a->next) {
        AG_CURVE *c = ag_te_edge(a->te);
        ASSERT_NE(c, nullptr);
        double d[2];
        ASSERT_EQ(ag_crv_domain(c, d), 0);
        for (int k = 0; k <= 64; k++) {
          double P[3];
          ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 64, c, P);
          EXPECT_NEAR(P[1] * P[1] + P[2] * P[2], 1.0, 1e-12);
          EXPECT_NEAR(P[0] * P[0] + P[2] * P[2], 1.0, 1e-12);
          EXPECT_NEAR(fmin(fabs(P[0] - P[1]), fabs(P[0] + P[1])), 0.0, 1e-12);
          pts.push_back({P[0], P[1], P[2]});
        }
        for (int end = 0; end < 2; end++) {
          double P[3];
          ag_crv_end_pt(c, (end == 1) != (a->te->revedge == 1) ? 1 : 0, P);
          const int id = end ? a->V_id1 : a->V_id0;
          if (fabs(P[0]) + fabs(P[1]) > 1e-9) continue;
          int &want = P[2] > 0 ? top_id : bottom_id;
          if (!want) want = id;
          if (id != want) bad_ids++;
        }
      }
      EXPECT_NE(top_id, 0);
      EXPECT_NE(bottom_id, 0);
      EXPECT_NE(top_id, bottom_id);
      EXPECT_EQ(bad_ids, 0);
      // Each parameter curve, on its face's surface, is the 3D curve at
      // the same parameter (negated on a reversed edge), within the
      // tolerance the edge reports and, both being exact, within 1e-12:
      // on both cylinders, inside the surface's domain.
      int pieces[2] = {0, 0};
      for (int side = 0; side < 2; side++) {
        AG_TEDL *L = side ? h->nteBdp : h->nteAdp;
        AG_FACE *f = side ? B : A;
        double dom[4];
        ASSERT_EQ(ag_srf_domain(f->srf, dom), 0);
        for (AG_TEDL *a = L; a; a = a->next == L ? nullptr : a->next) {
          pieces[side]++;
          AG_CURVE *c3 = ag_te_edge(a->te);
          ASSERT_NE(c3, nullptr);
          double d[2];
          ASSERT_EQ(ag_crv_domain(a->te->pedge, d), 0);
          for (int k = 0; k <= 64; k++) {
            const double t = d[0] + (d[1] - d[0]) * k / 64;
            double uv[3], S[3], P[3];
            ASSERT_GE(ag_eval_crv_pt(t, a->te->pedge, uv), 0);
            for (int j = 0; j < 2; j++) {
              EXPECT_GE(uv[j], dom[j]);
              EXPECT_LE(uv[j], dom[j + 2]);
            }
            ag_eval_srf_pt(uv[0], uv[1], f->srf, S);
            ASSERT_GE(ag_eval_crv_pt(a->te->revedge == 1 ? -t : t, c3, P), 0);
            EXPECT_LE(ag_v_dist(S, P, 3), fmin(a->te->pe_tol, 1e-12));
            EXPECT_NEAR(S[1] * S[1] + S[2] * S[2], 1.0, 1e-12);
            EXPECT_NEAR(S[0] * S[0] + S[2] * S[2], 1.0, 1e-12);
          }
        }
      }
      EXPECT_EQ(pieces[0], pieces[1]);
      // Every point of both ellipses (x = +-y, y^2 + z^2 = 1) lies on a
      // piece (within the sampling's chord).
      for (int s = 0; s < 2; s++)
        for (int k = 0; k < 48; k++) {
          const double th = 2 * M_PI * (k + 0.25) / 48;
          const double P[3] = {(s ? -1 : 1) * cos(th), cos(th), sin(th)};
          double best = 1e300;
          for (const std::vector<double> &Q : pts)
            best = fmin(best, sqrt((P[0] - Q[0]) * (P[0] - Q[0]) + (P[1] - Q[1]) * (P[1] - Q[1]) +
                                   (P[2] - Q[2]) * (P[2] - Q[2])));
          EXPECT_LT(best, 0.05) << s << " " << k;
        }
      ag_db_xffh(&h);
    }
  fx->flipnorm = fy->flipnorm = 0;
  ag_ob_delete_as(&X);
  ag_ob_delete_as(&Y);
  }
}

TEST(ShBool, TorusAndPlaneAcrossItsAxisGiveTheCirclesExactly) {
  // The torus of the table (R 2, r 0.5, axis z) and the face z = h of a
  // box, both orders, every pair of flips: the closed form gives pieces on
  // the circles of radii 2 +- sqrt(0.25 - h^2) in z = h, exactly, covering
  // both; a plane tilted off the axis goes to the general method.
  for (double h : {0.0, 0.3}) {
    AG_SHELL *T = BoolTorus(2.0, 0.5), *Bx = BoolBox(-3, -3, h, 3, 3, h + 1);
    ASSERT_TRUE(T && Bx);
    AG_FACE *ft = T->f, *fp = nullptr;
    for (AG_FACE *f = Bx->f; f && !fp; f = f->next == Bx->f ? nullptr : f->next) {
      double lo[3], hi[3];
      if (ag_box_get(f, lo, hi) == 0 && hi[2] - lo[2] < 1e-9 && fabs(lo[2] - h) < 1e-9) fp = f;
    }
    ASSERT_NE(fp, nullptr);
    const double q = sqrt(0.25 - h * h), rad[2] = {2 + q, 2 - q};
    for (int order = 0; order < 2; order++)
      for (int flips = 0; flips < 4; flips++) {
        SCOPED_TRACE(h * 100 + order * 4 + flips);
        ft->flipnorm = flips & 1;
        fp->flipnorm = flips >> 1;
        AG_FACE *A = order ? fp : ft, *B = order ? ft : fp;
        AG_XFF_HEADER *xh = ag_bld_xffh(A, B, nullptr, nullptr, 1e-6);
        int status = 0;
        ag_x_face_face(xh, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(ag_xff_last_method, 2);
        double covered[2] = {0, 0};
        for (AG_TEDL *a = xh->nteAdp; a; a = a->next == xh->nteAdp ? nullptr : a->next) {
          AG_CURVE *c = ag_te_edge(a->te);
          ASSERT_NE(c, nullptr);
          double d[2], P[3], Q[3];
          ASSERT_EQ(ag_crv_domain(c, d), 0);
          int which = -1;
          for (int k = 0; k <= 32; k++) {
            ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 32, c, P);
            EXPECT_NEAR(P[2], h, 1e-12);
            const double rr = hypot(P[0], P[1]);
            which = fabs(rr - rad[0]) < fabs(rr - rad[1]) ? 0 : 1;
            EXPECT_NEAR(rr, rad[which], 1e-12);
          }
          // The arc's angle, from its chord and middle.
          ag_eval_crv_pt(d[0], c, P);
          ag_eval_crv_pt(d[1], c, Q);
          double M[3];
          ag_eval_crv_pt(0.5 * (d[0] + d[1]), c, M);
          const double a0 = atan2(P[1], P[0]), am = atan2(M[1], M[0]), a1 = atan2(Q[1], Q[0]);
          double half = fabs(remainder(am - a0, 2 * M_PI)) + fabs(remainder(a1 - am, 2 * M_PI));
          covered[which] += half;
        }
        EXPECT_NEAR(covered[0], 2 * M_PI, 1e-9);
        EXPECT_NEAR(covered[1], 2 * M_PI, 1e-9);
        ag_db_xffh(&xh);
      }
    ft->flipnorm = fp->flipnorm = 0;
    // Tilted by a degree about y: the general method.
    const double o[3] = {0, 0, 0}, y[3] = {0, 1, 0};
    ag_rotate(Bx, o, y, 1.0);
    AG_XFF_HEADER *xh = ag_bld_xffh(ft, fp, nullptr, nullptr, 1e-6);
    int status = 0;
    ag_x_face_face(xh, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ag_xff_last_method, 3);
    ag_db_xffh(&xh);
    ag_ob_delete_as(&T);
    ag_ob_delete_as(&Bx);
  }
}

namespace {

/* The face of the box shell sh lying in the plane x_k = c. */
AG_FACE *SbBoxFace(AG_SHELL *sh, int k, double c) {
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double lo[3], hi[3];
    if (ag_box_get(f, lo, hi) == 0 && hi[k] - lo[k] < 1e-9 && fabs(lo[k] - c) < 1e-9) return f;
  }
  return nullptr;
}

/* The angle at the origin from P to Q. */
double SbAngle(const double *P, const double *Q) {
  double c[3];
  ag_v_cross(P, Q, c);
  return atan2(ag_v_len(c, 3), ag_v_dot(P, Q, 3));
}

AG_SHELL *SbCornerBox() { return BoolBox(0, 0, 0, 10, 10, 10); }
AG_SHELL *SbPoleBox() { return BoolBox(-2, 0, -2, 2, 2, 2); }

}  // namespace

namespace {

/* The new tedges of a face pair of the sphere of radius 4 at the origin
 * (or at c, a little beside it) and the face x_k = 0 of [0, 10]^3 (faces
 * A and B of h in either order): the quarter circle in that plane with
 * the other two coordinates at least 0, once.  Every sample of every
 * curve, and the image of every
 * parameter curve on its face's surface, lies on the sphere and in the
 * plane within 1e-6 and in the quarter; the pieces turn through a right
 * angle in all; each end of the quarter ends one piece and every other
 * end (a cut at the sphere's seam) is shared by two. */
void SbCheckQuarter(const AG_XFF_HEADER *h, AG_FACE *A, AG_FACE *B, int k,
                    const double *c = nullptr) {
  static const double o[3] = {0, 0, 0};
  if (!c || (c[0] == 0 && c[1] == 0 && c[2] == 0)) c = o;
  const int i = (k + 1) % 3, j = (k + 2) % 3;
  auto on_both = [&](const double *P, double tol) {
    EXPECT_NEAR(ag_v_dist(P, c, 3), 4.0, tol);
    EXPECT_NEAR(P[k], 0.0, tol);
    // Within the tolerance, its bound included up to the evaluation's
    // rounding (a pole moved by exactly the tolerance off the face).
    EXPECT_GE(P[i], -tol - 1e-12);
    EXPECT_GE(P[j], -tol - 1e-12);
  };
  double turn = 0;
  std::vector<std::vector<double>> ends;
  for (AG_TEDL *a = h->nteAdp; a; a = a->next == h->nteAdp ? nullptr : a->next) {
    AG_CURVE *c = ag_te_edge(a->te);
    ASSERT_NE(c, nullptr);
    double d[2], P[3], M[3], Q[3];
    ASSERT_EQ(ag_crv_domain(c, d), 0);
    for (int n = 0; n <= 64; n++) {
      ag_eval_crv_pt(d[0] + (d[1] - d[0]) * n / 64, c, P);
      on_both(P, 1e-6);
    }
    ag_eval_crv_pt(d[0], c, P);
    ag_eval_crv_pt(0.5 * (d[0] + d[1]), c, M);
    ag_eval_crv_pt(d[1], c, Q);
    turn += SbAngle(P, M) + SbAngle(M, Q);
    ends.push_back({P[0], P[1], P[2]});
    ends.push_back({Q[0], Q[1], Q[2]});
  }
  EXPECT_FALSE(ends.empty());
  // Ends within the distance tolerance of the box's edges (a pole or
  // a seam point taken for the crossing) turn the arc by up to 1e-6 / 4.
  EXPECT_NEAR(turn, M_PI / 2, 5e-7);
  // The quarter's ends on the box's edges x_k = x_j = 0 and x_k = x_i = 0.
  double E0[3] = {0, 0, 0}, E1[3] = {0, 0, 0};
  E0[i] = c[i] + sqrt(16 - c[k] * c[k] - c[j] * c[j]);
  E1[j] = c[j] + sqrt(16 - c[k] * c[k] - c[i] * c[i]);
  // Crossings found within the distance tolerance of each other (a
  // centre off the corner by less) may stand a little beside the ends.
  const double etol = c == o ? 1e-7 : 1e-6;
  int at0 = 0, at1 = 0;
  for (const std::vector<double> &e : ends) {
    at0 += ag_v_dist(e.data(), E0, 3) < etol;
    at1 += ag_v_dist(e.data(), E1, 3) < etol;
    if (ag_v_dist(e.data(), E0, 3) < etol || ag_v_dist(e.data(), E1, 3) < etol) continue;
    int same = 0;
    for (const std::vector<double> &f : ends) same += ag_v_dist(e.data(), f.data(), 3) < etol;
    EXPECT_EQ(same, 2) << e[0] << " " << e[1] << " " << e[2];
  }
  EXPECT_EQ(at0, 1);
  EXPECT_EQ(at1, 1);
  for (int side = 0; side < 2; side++) {
    AG_TEDL *L = side ? h->nteBdp : h->nteAdp;
    AG_FACE *f = side ? B : A;
    for (AG_TEDL *a = L; a; a = a->next == L ? nullptr : a->next) {
      double d[2];
      ASSERT_EQ(ag_crv_domain(a->te->pedge, d), 0);
      for (int n = 0; n <= 64; n++) {
        double uv[3], P[3];
        ag_eval_crv_pt(d[0] + (d[1] - d[0]) * n / 64, a->te->pedge, uv);
        ag_eval_srf_pt(uv[0], uv[1], f->srf, P);
        on_both(P, 1e-6);
      }
    }
  }
}

/* Every order and flip state (order * 4 + sphere flip + 2 * plane flip)
 * of the sphere's face against the box face x_k = 0, checked by
 * SbCheckQuarter; the faces' flags are restored.  With known set (why a
 * state may fail) a state may end in a failure instead, which is
 * printed; never in a wrong success. */
void SbQuarterStates(AG_FACE *fs, AG_FACE *fp, int k, const char *known = nullptr,
                     const double *c = nullptr) {
  const int keep_s = fs->flipnorm, keep_p = fp->flipnorm;
  for (int order = 0; order < 2; order++)
    for (int flips = 0; flips < 4; flips++) {
      SCOPED_TRACE("state " + std::to_string(order * 4 + flips));
      fs->flipnorm = flips & 1;
      fp->flipnorm = flips >> 1;
      AG_FACE *A = order ? fp : fs, *B = order ? fs : fp;
      AG_XFF_HEADER *h = ag_bld_xffh(A, B, nullptr, nullptr, 1e-6);
      ASSERT_NE(h, nullptr);
      int status = 0;
      ag_x_face_face(h, &status);
      if (status == 0) {
        SbCheckQuarter(h, A, B, k, c);
      } else {
        EXPECT_NE(known, nullptr) << "status " << status;
        printf("state %d: status %d (known: %s)\n", order * 4 + flips, status,
               known ? known : "no");
      }
      ag_db_xffh(&h);
    }
  fs->flipnorm = keep_s;
  fp->flipnorm = keep_p;
}

}  // namespace

TEST(ShBool, SphereAndTheBoxFaceHoldingItsSeamMeetInOneQuarterCircle) {
  // The sphere of radius 4 at the origin and the face y = 0 of [0, 10]^3,
  // which holds the sphere's seam meridian and its pole (4, 0, 0): as a
  // single pair, in both orders and with every pair of flips, the new
  // tedges make the quarter circle from the pole on the box's edge
  // y = z = 0 to (0, 0, 4) on its edge x = y = 0 once.  With the sphere's
  // face turned over, the nodes at the ends of the seam's piece lying in
  // the plane ran one way by their codes and the other by their
  // directions (a 270 degree arc, or the arc twice from two records of
  // the crossing at the pole).
  const double o[3] = {0, 0, 0};
  AG_SHELL *S = BoolSphere(o, 4.0), *Bx = SbCornerBox();
  ASSERT_TRUE(S && Bx);
  AG_FACE *fp = SbBoxFace(Bx, 1, 0);
  ASSERT_NE(fp, nullptr);
  SbQuarterStates(S->f, fp, 1);
  ag_ob_delete_as(&S);
  ag_ob_delete_as(&Bx);
}

namespace {

/* Turns of the sphere about the origin (axis index, degrees): about its
 * polar axis x (its seam in the plane y = 0 at 0 and 180, within the
 * tolerance of it at 1e-7 and 1e-5, near it at 1e-3 to 0.1, away
 * otherwise, its pole staying on the box's edge y = z = 0), about y (the
 * seam staying in y = 0, the pole moving off the box's edges: within the
 * tolerance at 1e-7) and about z (both moving).  The last rows move the
 * sphere's centre off the corner instead (c set), by 1e-7 and 5e-7,
 * within the tolerance, and by 2e-6, beyond it (a plain crossing): in x
 * the seam's knot at (c, 0, 4) stands inside or outside the face y = 0
 * beside the box's edge, in -z both poles stand below the edge y = z = 0,
 * in y the seam's meridian stands beside the face y = 0.  By exactly the
 * tolerance (1e-6) in -y or -z the pole stands on its edge. */
struct SbTurn {
  int axis;
  double deg;
  double c[3];
};
const SbTurn kSbTurns[] = {
    {0, 0, {}},    {0, 1e-7, {}}, {0, 1e-5, {}},  {0, 1e-3, {}}, {0, 0.01, {}}, {0, 0.1, {}},
    {0, 30, {}},   {0, 90, {}},   {0, 180, {}},   {0, 270, {}},  {1, 1e-7, {}}, {1, 1e-3, {}},
    {1, 0.01, {}}, {1, 0.1, {}},  {1, 30, {}},    {1, 90, {}},   {1, 135, {}},  {1, 250, {}},
    {2, 1e-7, {}}, {2, 1e-3, {}}, {2, 0.01, {}},  {2, 0.1, {}},  {2, 45, {}},   {2, 90, {}},
    {2, 180, {}},  {0, 0, {1e-7, 0, 0}},  {0, 0, {0, 1e-7, 0}},  {0, 0, {0, 0, 1e-7}},
    {0, 0, {-1e-7, -1e-7, -1e-7}},        {0, 0, {-1e-7, 0, 0}}, {0, 0, {0, 0, -1e-7}},
    {0, 0, {-5e-7, 0, 0}},  {0, 0, {5e-7, 0, 0}},  {0, 0, {0, -5e-7, 0}},  {0, 0, {0, 5e-7, 0}},
    {0, 0, {0, 0, -5e-7}},  {0, 0, {0, 0, 5e-7}},  {0, 0, {-2e-6, 0, 0}},  {0, 0, {0, -2e-6, 0}},
    {0, 0, {0, 0, -2e-6}},  {0, 0, {0, 0, -9e-7}},  {0, 0, {-5e-7, -5e-7, -5e-7}},
    {0, 0, {0, -1e-6, 0}},  {0, 0, {0, 0, -1e-6}}};

AG_SHELL *SbTurnedSphere(const SbTurn &t) {
  const double o[3] = {0, 0, 0};
  double ax[3] = {0, 0, 0};
  ax[t.axis] = 1;
  AG_SHELL *S = BoolSphere(t.c, 4.0);
  if (S && t.deg != 0) ag_rotate(S, o, ax, t.deg);
  return S;
}

std::string SbTurnName(const SbTurn &t) {
  char b[96];
  if (t.c[0] != 0 || t.c[1] != 0 || t.c[2] != 0)
    snprintf(b, sizeof b, "moved (%g, %g, %g)", t.c[0], t.c[1], t.c[2]);
  else
    snprintf(b, sizeof b, "turned %g about %c", t.deg, "xyz"[t.axis]);
  return b;
}

/* Where a turned sphere's face/face pair or boolean may end in a named
 * failure at present, by "turn/face" or "turn/operation" (every other
 * state must be right, and none of these may succeed wrongly). */
const char *SbTurnKnown(const std::string &key, bool any_op) {
  // A pole exactly the distance tolerance from the plane: the face pair's
  // crossing at (4, 0, 0) lies within the tolerance of the pole, the
  // plane not (the two measures differ by rounding), so the sphere/plane
  // closed form, which makes only meridians through a pole, declines, and
  // the general method finds no place for that node.
  static const char *const at_tol =
      "pole exactly 1e-6 from the face: the closed form declines a circle through the "
      "pole that is no meridian; the general method fails 5891/2 at stage 3";
  static const std::map<std::string, std::string> known = {
      {"moved (0, -1e-06, 0)/y", at_tol}, {"moved (0, -1e-06, 0)/*", at_tol},
      {"moved (0, 0, -1e-06)/z", at_tol}, {"moved (0, 0, -1e-06)/*", at_tol},
  };
  auto it = known.find(key);
  if (it == known.end() && any_op) it = known.find(key.substr(0, key.find('/')) + "/*");
  return it == known.end() ? nullptr : it->second.c_str();
}

}  // namespace

TEST(ShBool, TurnedSphereMeetsEachBoxFaceAtTheCornerInOneQuarterCircle) {
  // The sphere of radius 4 at the corner of [0, 10]^3 turned about the
  // origin is the same sphere: each of the box's faces x, y, z = 0 meets
  // it in one quarter circle, in both orders and with every pair of
  // flips, wherever its seam and poles lie (a named failure only where
  // recorded).
  for (const SbTurn &t : kSbTurns) {
    AG_SHELL *S = SbTurnedSphere(t), *Bx = SbCornerBox();
    ASSERT_TRUE(S && Bx);
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(SbTurnName(t) + ", face " + "xyz"[k] + " = 0");
      AG_FACE *fp = SbBoxFace(Bx, k, 0);
      ASSERT_NE(fp, nullptr);
      SbQuarterStates(S->f, fp, k, SbTurnKnown(SbTurnName(t) + "/" + "xyz"[k], false), t.c);
    }
    ag_ob_delete_as(&S);
    ag_ob_delete_as(&Bx);
  }
}

TEST(ShBool, TurnedSphereAtTheCornerGivesTheSameBooleans) {
  // The same turns through the booleans, in both orders (the sphere's or
  // the box's shell turned over by the difference, both by the
  // intersection): box and sphere 1000 + 224 pi / 3, 32 pi / 3, box minus
  // sphere 1000 - 32 pi / 3, sphere minus box 224 pi / 3, of areas 600 +
  // 44 pi, 20 pi, 600 - 4 pi and 68 pi (the sphere's 7/8 or 1/8 and the
  // box's faces less or with the three quarter discs); each result closed
  // and valid with one piece of genus 0, or, where recorded, a failure
  // naming its stage, routine and entity.  Volumes measured coarsely, to
  // their bound (the fine volume measure of trimmed sphere pieces is
  // slow).  A centre moved by c = (c1, c2, c3) moves each quarter disc's
  // plane by c_k across the sphere and its centre by the other two within
  // its plane: to first order (the rest below 1e-11) the part in the box
  // grows by 4 pi s in volume (s = c1 + c2 + c3, the discs' area 4 pi
  // each), the sphere's area in the box by 2 pi s (the quarter circles'
  // length) and the discs' area by 8 s (each disc gains the length 4 of
  // the two box edges its centre moves across).
  const double pi = M_PI;
  for (const SbTurn &t : kSbTurns)
    for (int order = 0; order < 2; order++)
      for (int op = 0; op < 3; op++) {
        const std::string name = SbTurnName(t);
        SCOPED_TRACE(name + (order ? ", box first, " : ", sphere first, ") + kOps[op]);
        const double s = t.c[0] + t.c[1] + t.c[2];
        const double vin = 32 * pi / 3 + 4 * pi * s, vs = 256 * pi / 3;
        const double ain = 8 * pi + 2 * pi * s, discs = 12 * pi + 8 * s, as = 64 * pi;
        const double want = op == 0   ? 1000 + vs - vin
                            : op == 1 ? vin
                            : order   ? 1000 - vin
                                      : vs - vin;
        const double want_area = op == 0   ? 600 + as - ain - discs
                                 : op == 1 ? ain + discs
                                 : order   ? 600 - discs + ain
                                           : as - ain + discs;
        AG_SHELL *S = SbTurnedSphere(t), *Bx = SbCornerBox();
        ASSERT_TRUE(S && Bx);
        int status = 0;
        AG_SHELL *sh = order ? SbRun(op, Bx, S, &status) : SbRun(op, S, Bx, &status);
        if (status) {
          const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
          const char *known = SbTurnKnown(name + "/" + kOps[op], true);
          EXPECT_EQ(sh, nullptr);
          EXPECT_GE(f->stage, 1);
          EXPECT_NE(f->routine, 0);
          EXPECT_NE(f->at, AG_SH_BOOL_AT_NONE);
          EXPECT_NE(known, nullptr);
          printf("%s %s %s: stage %d, routine %d error %d (known: %s)\n", name.c_str(),
                 order ? "box first" : "sphere first", kOps[op], f->stage, f->routine, f->error,
                 known ? known : "no");
        } else {
          ASSERT_NE(sh, nullptr);
          EXPECT_EQ(BoolCheckShell(sh, 0, 1), "");
          BoolMeasure m = BoolMeasureShell(sh, 2e-3, 1e-8);
          EXPECT_NEAR(m.area, want_area, 1e-6 * want_area);
          // The coarse measure's bound can fall short on these trimmed
          // sphere pieces: a miss is measured again, finely.
          if (fabs(m.volume - want) > fmax(1e-6 * want, 2 * m.volume_err))
            m = BoolMeasureShell(sh, 1e-5, -1);
          EXPECT_NEAR(m.volume, want, fmax(1e-6 * want, 2 * m.volume_err));
          ag_ob_delete_as(&sh);
        }
        ag_ob_delete_as(&S);
        ag_ob_delete_as(&Bx);
      }
}

TEST(ShBool, SphereAndPlaneThroughItsPolesGiveTheMeridiansExactly) {
  // The sphere of radius 4 at the origin (poles (+-4, 0, 0), its seam
  // meridian in y = 0) at the corner of [0, 10]^3, whose faces y = 0 and
  // z = 0 hold the polar axis: each cuts a quarter meridian from the pole
  // (4, 0, 0), on the box's edge, to the equator.  The face y = 0 of
  // [-2, 2] x [0, 2] x [-2, 2] holds the unit sphere's whole meridian
  // through both poles, its seam half among them.  Through the booleans'
  // front half, in both orders and with the first shell turned inside
  // out (as the intersection and difference run): every sample of every
  // new tedge, and every point of its face's surface at the samples of
  // its parameter curve, lies on the sphere and on one of the box's
  // planes x, y or z = 0 within 1e-12, as the exact circles do (the
  // general method's curves miss by some 1e-7); the arcs on the sphere
  // cover the three quarter circles or the whole meridian.
  struct Case {
    double r;
    AG_SHELL *(*box)();
    double turn;
  } cases[] = {{4, SbCornerBox, 3 * M_PI / 2}, {1, SbPoleBox, 2 * M_PI}};
  const double o[3] = {0, 0, 0};
  for (const Case &c : cases)
    for (int order = 0; order < 2; order++)
      for (int flip = 0; flip < 2; flip++) {
        SCOPED_TRACE(c.r * 100 + order * 2 + flip);
        AG_SHELL *S = BoolSphere(o, c.r), *Bx = c.box();
        ASSERT_TRUE(S && Bx);
        AG_SHELL *A = order ? Bx : S, *B = order ? S : Bx;
        if (flip) ag_sh_flip(A);
        AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
        int status = 0;
        ASSERT_EQ(ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status), 0);
        auto on_both = [&](const double *P) {
          EXPECT_NEAR(ag_v_len(P, 3), c.r, 1e-12);
          EXPECT_LT(fmin(fabs(P[0]), fmin(fabs(P[1]), fabs(P[2]))), 1e-12);
        };
        double covered = 0;
        int tedges = 0;
        for (AG_FACE_TEDLS *X : {XA, XB})
          for (AG_FACE_TEDLS *n = X; n; n = n->next == X ? nullptr : n->next)
            for (AG_TEDL_CHAIN *ch = n->chains; ch; ch = ch->next)
              for (AG_TEDL *a = ch->first; a; a = a == ch->last ? nullptr : a->next) {
                AG_CURVE *e = ag_te_edge(a->te), *pc = a->te->pedge;
                ASSERT_TRUE(e && pc);
                tedges++;
                double d[2], pd[2];
                ASSERT_EQ(ag_crv_domain(e, d), 0);
                ASSERT_EQ(ag_crv_domain(pc, pd), 0);
                for (int i = 0; i <= 64; i++) {
                  double P[3], uv[3], Q[3];
                  ag_eval_crv_pt(d[0] + (d[1] - d[0]) * i / 64, e, P);
                  on_both(P);
                  ag_eval_crv_pt(pd[0] + (pd[1] - pd[0]) * i / 64, pc, uv);
                  ag_eval_srf_pt(uv[0], uv[1], n->face->srf, Q);
                  on_both(Q);
                }
                if (ag_srf_type(n->face->srf) == AG_SRF_SPHERE) {
                  double P[3], M[3], Q[3];
                  ag_eval_crv_pt(d[0], e, P);
                  ag_eval_crv_pt(0.5 * (d[0] + d[1]), e, M);
                  ag_eval_crv_pt(d[1], e, Q);
                  covered += SbAngle(P, M) + SbAngle(M, Q);
                }
              }
        EXPECT_GT(tedges, 0);
        EXPECT_NEAR(covered, c.turn, 1e-9);
        ag_db_ffseg_list(&XA, 1);
        ag_db_ffseg_list(&XB, 1);
        ag_ob_delete_as(&S);
        ag_ob_delete_as(&Bx);
      }
  // A plane through the pole (1, 0, 0) that does not hold the polar axis
  // (the face y = 0 turned by 30 degrees about the z line through the
  // pole) goes to the general method.
  AG_SHELL *S = BoolSphere(o, 1), *Bx = SbPoleBox();
  AG_FACE *fp = SbBoxFace(Bx, 1, 0);
  ASSERT_NE(fp, nullptr);
  const double pole[3] = {1, 0, 0}, z[3] = {0, 0, 1};
  ag_rotate(Bx, pole, z, 30.0);
  AG_XFF_HEADER *h = ag_bld_xffh(S->f, fp, nullptr, nullptr, 1e-6);
  int status = 0;
  ag_x_face_face(h, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ag_xff_last_method, 3);
  EXPECT_NE(h->nteAdp, nullptr);
  ag_db_xffh(&h);
  ag_ob_delete_as(&S);
  ag_ob_delete_as(&Bx);
}
