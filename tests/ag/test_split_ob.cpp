// Owner paths of topology objects found again on a copy, and curves split
// where a cutting object meets them.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_split_ob.h"
#include "topo_fixtures.h"

/* The cancel poll as the kernel sees it in this test program: the real
 * answer (always 0) unless a test arms a stop after n more polls. */
static int sp_cancel_after = -1;
extern "C" int __real__Z14AF_CheckCancelv(void);
extern "C" int __wrap__Z14AF_CheckCancelv(void) {
  if (sp_cancel_after < 0) return __real__Z14AF_CheckCancelv();
  if (sp_cancel_after == 0) return 1;
  sp_cancel_after--;
  return 0;
}

namespace {

struct SpListDeleter {
  void operator()(AG_LIST *l) const { ag_ob_delete_as(&l); }
};
typedef std::unique_ptr<AG_LIST, SpListDeleter> SpListPtr;

AG_CURVE *SpLine(double x0, double x1) { return LineCurve({x0, 0, 0}, {x1, 0, 0}, 0, 1); }

AG_SPLINE *SpCircle(double x, double r) {
  const double c[3] = {x, 0, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *bs = nullptr;
  ag_con_circle(c, r, N, &bs);
  return bs;
}

/* A square face [0, 4]^2 at z = 0 with a square hole [1, 2]^2: two
 * boundaries. */
AG_FACE *SpHoledFace() {
  auto loop = [](double a, double b) {
    AG_CURVE *c = ag_bld_crv(3);
    const double p[5][2] = {{a, a}, {b, a}, {b, b}, {a, b}, {a, a}};
    for (int k = 0; k < 4; k++) {
      AG_CURVE *s = LineCurve({p[k][0], p[k][1], 0}, {p[k + 1][0], p[k + 1][1], 0}, 0, 1);
      AG_SPLINE *bs = s->bs0;
      s->bs0 = s->bs = nullptr;
      s->nbs = 0;
      ag_db_crv(&s);
      ag_crv_add_bs(c, bs);
    }
    ag_crv_changed(c);
    ag_crv_set_form(c);
    return c;
  };
  AG_CURVE *outer = loop(0, 4), *hole = loop(1, 2);
  int status = 0;
  AG_FACE *f = ag_face_planar_2crv(outer, hole, 1e-6, 1e-6, &status);
  ag_db_crv(&outer);
  ag_db_crv(&hole);
  return f;
}

}  // namespace

TEST(SplitOb, OwnerPathsFoundOnACopy) {
  AG_FACE *head = nullptr;
  ag_sh_append_face(QuadFace({0, 0, 5}, {1, 0, 5}, {0, 1, 5}), &head);
  ag_sh_append_face(QuadFace({0, 0, 6}, {1, 0, 6}, {0, 1, 6}), &head);
  AG_FACE *third = SpHoledFace();
  ASSERT_TRUE(third);
  ASSERT_EQ(ag_ob_count(third), 2);
  ag_sh_append_face(third, &head);
  ShellPtr sh(ag_sh_from_faces(head));
  AG_BOUNDARY *second = static_cast<AG_BOUNDARY *>(ag_ob_get(third, 1));
  const int n = ag_ob_count(second);
  ASSERT_GE(n, 2);
  ShellPtr copy(static_cast<AG_SHELL *>(ag_ob_copy(sh.get())));
  ASSERT_TRUE(copy);
  for (int k = 1; k <= n; k++) {
    AG_OB *te = ag_ob_get(second, k - 1);
    EXPECT_EQ(ag_ob_top_owner(te), sh.get());
    int path[AG_OB_PATH_LEN];
    ASSERT_EQ(ag_ob_path(sh.get(), te, path), 0) << k;
    const int want[AG_OB_PATH_LEN] = {0, 0, 0, 3, 2, k, 0};
    for (int i = 0; i < AG_OB_PATH_LEN; i++) EXPECT_EQ(path[i], want[i]) << k << " slot " << i;
    AG_OB *found = nullptr;
    ASSERT_EQ(ag_ob_at_path(copy.get(), path, &found), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rec, AG_ID_TEDGE);
    EXPECT_EQ(ag_ob_top_owner(found), copy.get());
    double a[3], b[3];
    ag_ob_start_pt(ag_te_edge(static_cast<AG_TEDGE *>(te)), a);
    ag_ob_start_pt(ag_te_edge(static_cast<AG_TEDGE *>(found)), b);
    EXPECT_LT(ag_v_dist(a, b, 3), 1e-12);
    // Below the face instead of the shell: the levels above stay 0.
    int sub[AG_OB_PATH_LEN];
    ASSERT_EQ(ag_ob_path(third, te, sub), 0);
    EXPECT_EQ(sub[3], 0);
    EXPECT_EQ(sub[4], 2);
    EXPECT_EQ(sub[5], k);
  }
  // Refusals.
  EXPECT_EQ(ag_topo_level(AG_ID_PART), -1);
  EXPECT_EQ(ag_topo_level(AG_ID_TEDGE), 5);
  int path[AG_OB_PATH_LEN] = {0, 0, 0, 1, 1, 1, 0};
  AG_OB *found = nullptr;
  AG_PART *part = ag_part_new(nullptr);
  EXPECT_EQ(ag_ob_at_path(part, path, &found), -1);
  ag_ob_delete_as(&part);
  const int bad[][AG_OB_PATH_LEN] = {
      {0, 0, 1, 1, 1, 1, 0},  // a slot at the shell's own level
      {0, 0, 0, 0, 1, 1, 0},  // no step below the shell
      {0, 0, 0, 9, 1, 1, 0},  // no ninth face
      {0, 0, 0, 1, 0, 1, 0},  // a slot after the path's end
  };
  for (const auto &b : bad) EXPECT_EQ(ag_ob_at_path(sh.get(), b, &found), -1);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(ag_ob_path(sh.get(), sh.get(), path), -1);  // no owner
}

TEST(SplitOb, CurvesCutByCurvesAndPoints) {
  struct Row {
    const char *name;
    AG_OB *cutter;
    int result;
    int pieces;
  };
  AG_SPLINE *across = SpCircle(5, 2);    // crosses the line at x = 3 and 7
  AG_SPLINE *at_end = SpCircle(12, 2);   // meets it only at its end x = 10
  AG_POINT *near = ag_bld_pnt(3, nullptr), *far = ag_bld_pnt(3, nullptr);
  const double pn[3] = {4, 1e-3, 0}, pf[3] = {4, 0.01, 0};  // small tol 1e-3
  for (int k = 0; k < 3; k++) near->array[k] = pn[k], far->array[k] = pf[k];
  AG_LIST *two = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(two, SpCircle(2, 1), 1);   // x = 1, 3
  ag_list_add(two, SpCircle(8, 0.5), 1); // x = 7.5, 8.5
  Row rows[] = {
      {"circle crossing twice", across, 0, 3},
      {"circle through the end only", at_end, -3, 0},
      {"point within twice the tolerance", near, 0, 2},
      {"point farther away", far, -3, 0},
      {"a list of two circles", two, 0, 5},
  };
  for (const Row &r : rows) {
    AG_CURVE *line = SpLine(0, 10);
    AG_LIST *out = nullptr;
    EXPECT_EQ(ag_crv_split_by_ob(line, r.cutter, &out), r.result) << r.name;
    SpListPtr hold(out);
    // The caller's curve stays whole.
    double a[3], b[3];
    ag_crv_get_end_pt(line, 0, a);
    ag_crv_get_end_pt(line, 1, b);
    EXPECT_NEAR(ag_v_dist(a, b, 3), 10, 1e-12) << r.name;
    ag_db_crv(&line);
    if (r.result != 0) {
      EXPECT_EQ(out, nullptr) << r.name;
      continue;
    }
    ASSERT_EQ(ag_ob_count(out), r.pieces) << r.name;
    double sum = 0, last_end = 0;
    for (int i = 0; i < r.pieces; i++) {
      AG_CURVE *c = static_cast<AG_CURVE *>(ag_ob_get(out, i));
      ag_crv_get_end_pt(c, 0, a);
      ag_crv_get_end_pt(c, 1, b);
      EXPECT_NEAR(a[0], last_end, 1e-6) << r.name << " piece " << i;
      last_end = b[0];
      sum += ag_v_dist(a, b, 3);
    }
    EXPECT_NEAR(sum, 10, 1e-9) << r.name;
    EXPECT_NEAR(last_end, 10, 1e-12) << r.name;
  }
  AG_LIST *out = nullptr;
  AG_CURVE *line = SpLine(0, 10);
  EXPECT_EQ(ag_crv_split_by_ob(line, nullptr, &out), -1);
  EXPECT_EQ(ag_crv_split_by_ob(line, across, nullptr), -1);
  // A point of too few coordinates cannot cut a 3-D curve.
  AG_POINT *flat = ag_bld_pnt(2, nullptr);
  EXPECT_EQ(ag_crv_split_by_ob(line, flat, &out), -2);
  // A list that holds itself.
  AG_LIST *loop = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(loop, loop, 0);
  EXPECT_EQ(ag_crv_split_by_ob(line, loop, &out), -2);
  ag_list_remove(loop);
  ag_ob_delete_as(&loop);
  ag_ob_delete_as(&flat);
  ag_db_crv(&line);
  ag_ob_delete_as(&two);
  ag_ob_delete_as(&near);
  ag_ob_delete_as(&far);
  ag_ob_delete_as(&across);
  ag_ob_delete_as(&at_end);
}

TEST(SplitOb, RingSpliceAppendsAndMoves) {
  struct SpNode {
    SpNode *next, *prev;
    int id;
  } n[5];
  for (int k = 0; k < 5; k++) n[k].id = k;
  auto ring = [&](int a, int b) {
    for (int k = a; k <= b; k++) {
      n[k].next = &n[k == b ? a : k + 1];
      n[k].prev = &n[k == a ? b : k - 1];
    }
    return &n[a];
  };
  SpNode *A = ring(0, 1), *B = ring(2, 4), *E = nullptr;
  ag_ring_splice(&A, &B);
  EXPECT_EQ(B, nullptr);
  SpNode *x = A;
  for (int k = 0; k < 5; k++, x = x->next) {
    EXPECT_EQ(x->id, k);
    EXPECT_EQ(x->next->prev, x);
  }
  EXPECT_EQ(x, A);
  ag_ring_splice(&E, &A);
  EXPECT_EQ(E, &n[0]);
  EXPECT_EQ(A, nullptr);
}

// ---------------------------------------------------------------------------
// Faces split by cutting objects
// ---------------------------------------------------------------------------

namespace {

/* The x extent of a face's loops (the ends of its edges; the face's own
 * box is its surface's). */
void SpBoxX(AG_OB *f, double *lo, double *hi) {
  *lo = 1e9;
  *hi = -1e9;
  for (AG_TEDGE *te : FaceEdges(static_cast<AG_FACE *>(f))) {
    double a[3];
    for (int end = 0; end < 2; end++) {
      AG_CURVE *c = ag_te_edge(te);
      if (!c || ag_crv_get_end_pt(c, end, a) != 0) continue;
      *lo = fmin(*lo, a[0]);
      *hi = fmax(*hi, a[0]);
    }
  }
}

}  // namespace

TEST(SplitOb, FacesSplitByCurvesFacesAndSurfaces) {
  AG_FACE *square = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_CURVE *across = LineCurve({0.4, -0.5, 0}, {0.4, 1.5, 0}, 0, 1);
  AG_CURVE *outside = LineCurve({3, -0.5, 0}, {3, 1.5, 0}, 0, 1);
  // Off the face by more than the tolerance: it cuts where it projects,
  // and the new edges lie on the face (the check fails an edge left above).
  AG_CURVE *above = LineCurve({0.7, -0.5, 0.3}, {0.7, 1.5, 0.3}, 0, 1);
  AG_SURFACE *far_plane = PlanePatch({-1, -1, 5}, {3, -1, 5}, {-1, 3, 5});
  AG_FACE *overlap = QuadFace({0.6, 0, 0}, {1.6, 0, 0}, {0.6, 1, 0});
  struct Row {
    const char *name;
    AG_OB *cutter;
    int result;
    double cut;  // where the two pieces meet in x
  } rows[] = {
      {"a line across", across, 0, 0.4},
      {"a line beside it", outside, -3, 0},
      {"a line above it", above, 0, 0.7},
      {"a plane that misses it", far_plane, -3, 0},
      {"a coplanar overlapping face", overlap, 0, 0.6},
  };
  for (int on = 0; on < 2; on++) {
    if (on)
      ag_check_on();
    else
      ag_check_off();
    for (const Row &r : rows) {
      AG_LIST *out = nullptr;
      EXPECT_EQ(ag_face_split_by_ob(square, r.cutter, &out), r.result) << r.name;
      // The check switch is as it was after every code.
      EXPECT_EQ(ag_check_enabled(), on) << r.name;
      SpListPtr hold(out);
      if (r.result != 0) {
        EXPECT_EQ(out, nullptr) << r.name;
        continue;
      }
      ASSERT_EQ(ag_ob_count(out), 2) << r.name;
      double lo[2], hi[2];
      for (int k = 0; k < 2; k++) {
        AG_FACE *f = static_cast<AG_FACE *>(ag_ob_get(out, k));
        EXPECT_EQ(f->next, f) << r.name;
        EXPECT_EQ(f->owner, nullptr) << r.name;
        EXPECT_EQ(ag_check(f), 0) << r.name;
        SpBoxX(f, &lo[k], &hi[k]);
      }
      const int left = lo[0] < lo[1] ? 0 : 1;
      EXPECT_NEAR(lo[left], 0, 1e-6) << r.name;
      EXPECT_NEAR(hi[left], r.cut, 1e-4) << r.name;
      EXPECT_NEAR(lo[1 - left], r.cut, 1e-4) << r.name;
      EXPECT_NEAR(hi[1 - left], 1, 1e-6) << r.name;
    }
  }
  ag_check_on();
  AG_LIST *out = nullptr;
  EXPECT_EQ(ag_face_split_by_ob(across, across, &out), -2);
  EXPECT_EQ(ag_face_split_by_ob(square, nullptr, &out), -1);
  ag_ob_delete_as(&overlap);
  ag_ob_delete_as(&far_plane);
  ag_db_crv(&above);
  ag_db_crv(&outside);
  ag_db_crv(&across);
  ag_ob_delete_as(&square);
}

TEST(SplitOb, InPlaceCopiesBorrowedMembersAndSplitsFacesInTheirShell) {
  // A list borrowing a line: the list's member is cut, the caller's line
  // stays whole.
  AG_CURVE *line = SpLine(0, 10);
  AG_SPLINE *circle = SpCircle(5, 2);
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(list, line, 0);
  AG_OB *h = list;
  EXPECT_EQ(ag_split_in_place(circle, &h), 0);
  EXPECT_EQ(h, list);
  ASSERT_EQ(ag_ob_count(list), 1);
  AG_OB *pieces = ag_ob_get(list, 0);
  EXPECT_EQ(pieces->rec, AG_ID_LIST);
  EXPECT_EQ(ag_ob_count(pieces), 3);
  double a[3], b[3];
  ag_crv_get_end_pt(line, 0, a);
  ag_crv_get_end_pt(line, 1, b);
  EXPECT_NEAR(ag_v_dist(a, b, 3), 10, 1e-12);
  ag_ob_delete_as(&list);
  ag_db_crv(&line);
  // A lone face gets a shell, which the handle receives, holding both
  // pieces.
  AG_FACE *square = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_CURVE *across = LineCurve({0.4, -0.5, 0}, {0.4, 1.5, 0}, 0, 1);
  h = square;
  EXPECT_EQ(ag_split_in_place(across, &h), 0);
  ASSERT_EQ(h->rec, AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(h), 2);
  for (int k = 0; k < 2; k++) EXPECT_EQ(ag_ob_owner(ag_ob_get(h, k)), h);
  ag_ob_delete(&h);
  // Other classes are refused.
  AG_XSS_HEADER *work = ag_bld_xssh(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
  h = work;
  EXPECT_EQ(ag_split_in_place(across, &h), -1);
  ag_ob_delete_as(&work);
  AG_OB *none = nullptr;
  EXPECT_EQ(ag_split_in_place(across, &none), -1);
  // The dispatch: a curve goes to the curve split.
  AG_OB *out = nullptr;
  AG_CURVE *l2 = SpLine(0, 10);
  EXPECT_EQ(ag_split_by_ob(l2, circle, &out), 0);
  EXPECT_EQ(ag_ob_count(out), 3);
  ag_ob_delete(&out);
  ag_db_crv(&l2);
  ag_db_crv(&across);
  ag_ob_delete_as(&circle);
}

TEST(SplitOb, CancelFreesTheSegmentsAndRestoresTheCheckSwitch) {
  AG_FACE *square = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_FACE *overlap = QuadFace({0.6, 0, 0}, {1.6, 0, 0}, {0.6, 1, 0});
  AG_LIST *two = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(two, LineCurve({0.4, -0.5, 0}, {0.4, 1.5, 0}, 0, 1), 1);
  ag_list_add(two, LineCurve({0.7, -0.5, 0}, {0.7, 1.5, 0}, 0, 1), 1);
  struct Row {
    const char *name;
    AG_OB *cutter;
    int polls;  // polls answered 0 before the stop
  } rows[] = {
      {"at the first poll", two, 0},
      {"inside a list, after its first member", two, 2},
      {"between the face intersection's polls", overlap, 1},
  };
  for (int on = 0; on < 2; on++) {
    for (const Row &r : rows) {
      if (on)
        ag_check_on();
      else
        ag_check_off();
      sp_cancel_after = r.polls;
      AG_LIST *out = nullptr;
      EXPECT_EQ(ag_face_split_by_ob(square, r.cutter, &out), -32102) << r.name;
      sp_cancel_after = -1;
      EXPECT_EQ(out, nullptr) << r.name;
      EXPECT_EQ(ag_check_enabled(), on) << r.name;
      // The face in place is left as it was.
      sp_cancel_after = r.polls;
      EXPECT_EQ(ag_face_split_in_place(square, 1e-6, r.cutter), -32102) << r.name;
      sp_cancel_after = -1;
      EXPECT_EQ(square->next, square) << r.name;
    }
  }
  ag_check_on();
  ag_ob_delete_as(&two);
  ag_ob_delete_as(&overlap);
  ag_ob_delete_as(&square);
}
