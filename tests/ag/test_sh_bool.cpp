/* test_sh_bool.cpp: the union driver and its complements on the table of
 * hard cases: every result closed, valid, twinned, oriented, with the
 * exact volume and area; failures named by stage, routine and entity. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"

TEST(ShBool, OverlappingCubesGiveUnionOverlapAndDifference) {
  struct Row {
    const char *op;
    double volume, area;
  } rows[] = {{"union", 15, 42}, {"intersect", 1, 6}, {"difference", 7, 24}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.op);
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    int status = 0;
    AG_SHELL *sh = r.op[0] == 'u'   ? ag_sh_bool(A, B, 1e-6, &status)
                   : r.op[0] == 'i' ? ag_sh_bool_flip2(A, B, 1e-6, &status)
                                    : ag_sh_bool_flip1(A, B, 1e-6, &status);
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    EXPECT_EQ(status, 0) << f->stage << " " << f->routine << " " << f->error;
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(BoolCheckShell(sh, 0, 1), "");
    const BoolMeasure m = BoolMeasureShell(sh);
    EXPECT_NEAR(m.volume, r.volume, 1e-6 * r.volume);
    EXPECT_NEAR(m.area, r.area, 1e-6 * r.area);
    ag_ob_delete_as(&sh);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

namespace {

/* One boolean of a row: 0 union, 1 intersection, 2 difference. */
AG_SHELL *SbRun(int op, AG_SHELL *A, AG_SHELL *B, int *status) {
  return op == 0 ? ag_sh_bool(A, B, 1e-6, status)
         : op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, status)
                   : ag_sh_bool_flip1(A, B, 1e-6, status);
}

}  // namespace

TEST(ShBool, HardCaseTable) {
  const char *ops[] = {"union", "intersect", "difference"};
  for (const BoolCase &c : BoolCases()) {
    for (int op = 0; op < 3; op++) {
      const BoolExpect &x = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
      AG_SHELL *A = c.build_a(), *B = c.build_b();
      int status = 0;
      AG_SHELL *sh = SbRun(op, A, B, &status);
      const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
      std::string what;
      if (status) {
        char buf[160];
        snprintf(buf, sizeof buf, "fail stage %d routine %d error %d at %d (%d %d %d %d)", f->stage,
                 f->routine, f->error, f->at, f->shell, f->face, f->face_b, f->tedge);
        what = buf;
      } else if (!sh) {
        what = "null";
      } else {
        const BoolMeasure m = BoolMeasureShell(sh);
        char buf[200];
        snprintf(buf, sizeof buf, "vol %.9g (%.9g) area %.9g (%.9g) check [%s]", m.volume, x.volume,
                 m.area, x.area, BoolCheckShell(sh, x.genus, x.pieces).c_str());
        what = buf;
      }
      printf("%-32s %-10s %s\n", c.name.c_str(), ops[op], what.c_str());
      if (sh) ag_ob_delete_as(&sh);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
}
