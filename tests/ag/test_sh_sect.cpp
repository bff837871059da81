/* test_sh_sect.cpp: the chains two shells cut into each other with both
 * sides kept (ag_sh_sh_segs): boxes apart, shells that only touch,
 * overlapping boxes, every failure code with nothing left behind and the
 * caller's status untouched; the face and shell intersection workers
 * built on them, through the entry in both orders; face cuts by
 * surface-like cutters; the curve branch of the cut entry. */
#include <gtest/gtest.h>

#include <math.h>

#include <set>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_isect.h"
#include "ag/ag_mass.h"
#include "ag/ag_numeric.h"
#include "ag/ag_sh_csec.h"
#include "bool_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A progress callback refusing from its nth report on (0: never). */
int g_ss_refuse_at = 0, g_ss_ticks = 0;
int SsTick(int count, int total) {
  if (count == 0 && total == 0) return 0;
  g_ss_ticks++;
  return g_ss_refuse_at > 0 && g_ss_ticks >= g_ss_refuse_at;
}
struct SsTickScope {
  explicit SsTickScope(int refuse_at) {
    g_ss_refuse_at = refuse_at;
    g_ss_ticks = 0;
    ag_tick_callback = SsTick;
    ag_tick_begin(AG_ERR_SH_SH_SEGS, 1);
  }
  ~SsTickScope() {
    ag_tick_end(AG_ERR_SH_SH_SEGS);
    ag_tick_callback = nullptr;
  }
};

int SsFaces(AG_FACE_TEDLS *list) {
  int n = 0;
  for (AG_FACE_TEDLS *f = list; f; f = f->next == list ? nullptr : f->next) n++;
  return n;
}

/* The summed length of the 3D curves of the new tedges in a list. */
double SsChainLength(AG_FACE_TEDLS *list) {
  double L = 0;
  for (AG_FACE_TEDLS *f = list; f; f = f->next == list ? nullptr : f->next)
    for (AG_TEDL_CHAIN *c = f->chains; c; c = c->next)
      for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next) {
        int fails = 0;
        L += ag_leng_crv_tol(ag_te_edge(e->te), 1e-10, &fails);
      }
  return L;
}

/* The summed length of a curve result: one curve or a list of them. */
double SsCurvesLength(AG_OB *crvs) {
  if (!crvs) return 0;
  std::vector<AG_OB *> all;
  if (ag_type(crvs) == AG_ID_LIST) {
    for (int i = 0; i < ag_ob_count(crvs); i++) all.push_back(ag_ob_get(crvs, i));
  } else {
    all.push_back(crvs);
  }
  double L = 0;
  for (AG_OB *c : all) {
    AG_CURVE *crv = nullptr;
    if (ag_ob_to_crv(c, &crv) != 0 || !crv) return -1;
    int fails = 0;
    L += ag_leng_crv_tol(crv, 1e-10, &fails);
    ag_db_crv(&crv);
  }
  return L;
}

struct SsRun {
  AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
  int code = 77;
  ~SsRun() {
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
  }
};

}  // namespace

TEST(ShShSegs, BoxesApartTouchingAndCrossing) {
  struct Row {
    const char *name;
    double b0[3], b1[3];
    int code;
    int faces_a, faces_b;  /* faces with chains */
    double length;         /* of the chains on either side */
  };
  const Row rows[] = {
      {"apart by 3e-6", {2 + 3e-6, 0, 0}, {3, 2, 2}, 0, 0, 0, 0},
      {"a corner on a corner", {2, 2, 2}, {3, 3, 3}, 1, 0, 0, 0},
      {"corner into a corner", {1, 1, 1}, {3, 3, 3}, 0, 3, 3, 6},
      {"a bar through a side", {0.5, 0.5, 1}, {1.5, 1.5, 3}, 0, 1, 4, 4},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2);
    AG_SHELL *B = BoolBox(r.b0[0], r.b0[1], r.b0[2], r.b1[0], r.b1[1], r.b1[2]);
    AG_OB *copyA = ag_ob_copy(A), *copyB = ag_ob_copy(B);
    SsRun run;
    ag_sh_sh_segs(A, B, 1e-6, &run.XA, &run.XB, &run.code);
    EXPECT_EQ(run.code, r.code);
    EXPECT_EQ(SsFaces(run.XA), r.faces_a);
    EXPECT_EQ(SsFaces(run.XB), r.faces_b);
    EXPECT_NEAR(SsChainLength(run.XA), r.length, 1e-9);
    EXPECT_NEAR(SsChainLength(run.XB), r.length, 1e-9);
    // Neither shell is split or otherwise touched.
    EXPECT_EQ(ag_compare(A, copyA), 0);
    EXPECT_EQ(ag_compare(B, copyB), 0);
    ag_ob_delete(&copyA);
    ag_ob_delete(&copyB);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  // Nothing is done for a missing shell or a list already holding faces.
  AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
  SsRun run;
  ag_sh_sh_segs(nullptr, B, 1e-6, &run.XA, &run.XB, &run.code);
  EXPECT_EQ(run.code, 0);
  ag_sh_sh_segs(A, B, 1e-6, &run.XA, &run.XB, &run.code);
  ASSERT_NE(run.XA, nullptr);
  AG_FACE_TEDLS *held = run.XA;
  ag_sh_sh_segs(A, B, 1e-6, &run.XA, &run.XB, &run.code);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.XA, held);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

TEST(ShShSegs, EveryFailureIsACodeWithNothingLeft) {
  // Progress refusals at each report, then the call's allocations refused
  // in turn: every failure is -1, -3 or -4 with both lists empty,
  // reported under 7720 on the routine's own word.
  std::set<int> codes;
  int total = 0;
  {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    SsTickScope tick(0);
    SsRun run;
    ag_sh_sh_segs(A, B, 1e-6, &run.XA, &run.XB, &run.code);
    ASSERT_EQ(run.code, 0);
    total = g_ss_ticks;
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  ASSERT_GT(total, 2);
  auto check = [&](SsRun &run, int status, const char *what, int n) {
    if (run.code == 0) return;
    codes.insert(run.code);
    EXPECT_TRUE(run.code == -1 || run.code == -3 || run.code == -4) << what << n;
    EXPECT_EQ(run.XA, nullptr) << what << n;
    EXPECT_EQ(run.XB, nullptr) << what << n;
    EXPECT_EQ(status, 0) << what << n;
    ASSERT_FALSE(BoolHookScope::calls.empty()) << what << n;
    EXPECT_EQ(BoolHookScope::calls.back().routine, AG_ERR_SH_SH_SEGS) << what << n;
    EXPECT_EQ(BoolHookScope::calls.back().error, -run.code) << what << n;
  };
  for (int n = 1; n <= total; n++) {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    SsTickScope tick(n);
    BoolHookScope hook;
    SsRun run;
    const int status = 0;
    ag_sh_sh_segs(A, B, 1e-6, &run.XA, &run.XB, &run.code);
    EXPECT_NE(run.code, 0) << n;
    check(run, status, "tick ", n);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  int calls = 0;
  {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    SsRun run;
    {
      MallocFailure count(1 << 30);
      ag_sh_sh_segs(A, B, 1e-6, &run.XA, &run.XB, &run.code);
      calls = count.calls();
    }
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  for (int n = 1; n <= calls; n += 1 + calls / 400) {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    BoolHookScope hook;
    SsRun run;
    {
      MallocFailure fail(n);
      ag_sh_sh_segs(A, B, 1e-6, &run.XA, &run.XB, &run.code);
    }
    check(run, 0, "malloc ", n);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  EXPECT_TRUE(codes.count(-1));
  EXPECT_TRUE(codes.count(-3));
  // Ordering (-4) allocates only where several chain ends meet at one
  // vertex, which these boxes do not have: no failure of it is forced.
}

TEST(IsectShell, FacesAndShellsInBothOrders) {
  AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
  AG_SHELL *far = BoolBox(2.02, 0, 0, 3, 2, 2);
  AG_FACE *quad = QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
  AG_SURFACE *across = PlanePatch({0.5, -1, -1}, {0.5, 3, -1}, {0.5, -1, 1});
  AG_SURFACE *above = PlanePatch({-1, -1, 3}, {3, -1, 3}, {-1, 3, 3});
  AG_FACE *cross_face = nullptr;
  ASSERT_EQ(ag_ob_to_face(across, &cross_face), 0);
  struct Row {
    const char *name;
    AG_OB *a, *b;
    int rc;
    double length;
  };
  const Row rows[] = {
      {"shell x shell", A, B, 0, 6},
      {"shell x shell, boxes apart", A, far, -5, 0},
      {"face x surface", quad, across, 0, 1},
      {"face x face", quad, cross_face, 0, 1},
      {"face x shell", quad, A, 0, 0},
      {"surface x shell", across, A, 0, 4},
      {"surface apart from face", above, quad, -5, 0},
  };
  for (const Row &r : rows) {
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE(r.name);
      SCOPED_TRACE(order);
      AG_OB *a = order ? r.b : r.a, *b = order ? r.a : r.b;
      int n = 5;
      double *pts = nullptr;
      AG_OB *crvs = nullptr;
      const int rc = ag_isect_obs(a, b, &n, &pts, &crvs);
      if (r.length == 0 && r.rc == 0) {
        // A face lying in a shell's face: no crossing curve.
        EXPECT_NE(rc, -1);
        EXPECT_NE(rc, -2);
      } else {
        EXPECT_EQ(rc, r.rc);
        EXPECT_NEAR(SsCurvesLength(crvs), r.length, 1e-6);
      }
      EXPECT_EQ(n, 0);
      EXPECT_EQ(pts, nullptr);
      ag_ob_delete(&crvs);
    }
  }
  // The curves-only workers test their one output first.
  AG_OB *sentinel = reinterpret_cast<AG_OB *>(&g_ss_ticks);
  AG_OB *crvs = sentinel;
  EXPECT_EQ(ag_isect_shell(A, B, nullptr), -1);
  EXPECT_EQ(ag_isect_shell(nullptr, B, &crvs), -2);
  EXPECT_EQ(crvs, nullptr);
  crvs = sentinel;
  EXPECT_EQ(ag_isect_srf_face(quad, nullptr, &crvs), -2);
  EXPECT_EQ(crvs, nullptr);
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  EXPECT_EQ(ag_isect_shell(pt, B, &crvs), -3);
  EXPECT_EQ(ag_isect_shell(A, pt, &crvs), -4);
  EXPECT_EQ(ag_isect_srf_face(pt, quad, &crvs), -3);
  EXPECT_EQ(ag_isect_srf_face(quad, pt, &crvs), -4);
  ag_ob_delete_as(&pt);
  ag_ob_delete_as(&cross_face);
  ag_ob_delete_as(&above);
  ag_ob_delete_as(&across);
  ag_ob_delete_as(&quad);
  ag_ob_delete_as(&far);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

TEST(EntryCut, FaceBySurfaceLikeCuttersAndCurveCutters) {
  AG_FACE *quad = QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
  AG_SURFACE *across = PlanePatch({0.5, -1, -1}, {0.5, 2, -1}, {0.5, -1, 1});
  AG_SURFACE *above = PlanePatch({-1, -1, 3}, {3, -1, 3}, {-1, 3, 3});
  AG_SHELL *bar = BoolBox(0.5, -1, -1, 1.5, 2, 1);
  struct Row {
    const char *name;
    AG_OB *cutter;
    int rc;
    double areas[3];
  };
  const Row rows[] = {
      {"plane across", across, 2, {0.5, 1.5, 0}},
      {"plane above", above, -5, {0, 0, 0}},
      // Two curves, one per side of the bar: not a single curve.
      {"bar across", bar, -5, {0, 0, 0}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_LIST *pieces = nullptr;
    const int rc = ag_cut_face_by_ob(quad, r.cutter, &pieces);
    EXPECT_EQ(rc, r.rc);
    if (rc > 0) {
      ASSERT_EQ(ag_ob_count(pieces), rc);
      std::multiset<double> got;
      double sum = 0;
      for (int i = 0; i < rc; i++) {
        double a = -1, err = 0;
        EXPECT_EQ(ag_face_area(static_cast<AG_FACE *>(ag_ob_get(pieces, i)), 1e-10, 0, &a, &err), 0);
        sum += a;
        got.insert(a);
      }
      EXPECT_NEAR(sum, 2.0, 1e-9);
      EXPECT_NEAR(*got.begin(), r.areas[0], 1e-9);
    } else {
      EXPECT_EQ(pieces, nullptr);
    }
    ag_ob_delete_as(&pieces);
  }
  // The curve branch of the cut: -1, -2, then -5 with nothing made.
  AG_CURVE *line = LineCurve({0.5, -1, 0}, {0.5, 2, 0}, 0, 1);
  AG_OB *res = reinterpret_cast<AG_OB *>(&g_ss_ticks);
  EXPECT_EQ(ag_cut_by_crv(quad, line, nullptr), -1);
  EXPECT_EQ(ag_cut_by_crv(nullptr, line, &res), -2);
  EXPECT_EQ(res, nullptr);
  res = reinterpret_cast<AG_OB *>(&g_ss_ticks);
  EXPECT_EQ(ag_cut_by_crv(quad, nullptr, &res), -2);
  EXPECT_EQ(ag_cut_by_crv(quad, line, &res), -5);
  EXPECT_EQ(res, nullptr);
  AG_LIST *parts = nullptr;
  EXPECT_EQ(ag_cut_ob(bar, line, &parts), -5);
  EXPECT_EQ(parts, nullptr);
  ag_ob_delete_as(&line);
  ag_ob_delete_as(&bar);
  ag_ob_delete_as(&above);
  ag_ob_delete_as(&across);
  ag_ob_delete_as(&quad);
}
