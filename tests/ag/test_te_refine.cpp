/* test_te_refine.cpp: existing tedges split where new tedges end on them:
 * pieces in boundary order with parameter curves on their edges'
 * domains, records naming the pieces, crossings moved onto knots, exact
 * meeting points and tolerances, the new tedges' end tedges re-pointed,
 * and the error routines. */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_sh_segs.h"
#include "bool_fixtures.h"
#include "topo_fixtures.h"

namespace {

double RefDom(AG_CURVE *c, int end) {
  double d[2] = {0, 0};
  ag_crv_domain(c, d);
  return d[end];
}

/* The owner of the first edge of the cube's first face, made to run
 * against its edge when reversed (its twin then holds the edge). */
AG_TEDGE *RefOwner(AG_SHELL *sh, bool reversed) {
  AG_TEDGE *te = sh->f->ob->te0;
  if (!te->edge) te = te->twin;
  if (!reversed) return te;
  AG_TEDGE *tw = te->twin;
  tw->edge = te->edge;
  tw->edge->owner = tw;
  te->edge = nullptr;
  return tw;
}

/* A crossing record of te at edge parameter t with vertex id vid, its
 * points and parameters taken from the tedges themselves. */
AG_TEFXD *RefRec(AG_TEFXD *ring, AG_TEDGE *te, double t, int vid) {
  double P[3], uv[4];
  ag_eval_crv_pt(t, te->edge, P);
  const double tA = te->revedge ? -t : t, tB = te->twin->revedge ? -t : t;
  ag_eval_crv_pt(tA, te->pedge, uv);
  ag_eval_crv_pt(tB, te->twin->pedge, uv + 2);
  AG_TEFXD *x = ag_bld_te_bnd_x(ring, 0, P, uv, t, tA, tB, 0, nullptr);
  x->vid = vid;
  return x;
}

/* The list of one tedge's crossings at ts (ids 1, 2, ...; 0 where ids has
 * 0). */
AG_TEFX *RefList(AG_TEDGE *te, const std::vector<double> &ts, const std::vector<int> &ids) {
  AG_TEFXD *ring = nullptr;
  for (size_t i = 0; i < ts.size(); i++) {
    AG_TEFXD *x = RefRec(ring, te, ts[i], ids[i]);
    if (!ring) ring = x;
  }
  return ag_bld_tefx(ag_bld_tefx_pair(nullptr, te, ring));
}

AG_TEFXD *RefAt(AG_TEFX *list, int i) {
  AG_TEFXD *x = list->first->xd;
  while (i-- > 0) x = x->next;
  return x;
}

}  // namespace

TEST(TeRefineEnds, TwoIdsCutATedgeIntoThreeInBoundaryOrder) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed owner" : "forward owner");
    ShellPtr sh(CubeShell());
    AG_TEDGE *te = RefOwner(sh.get(), reversed);
    AG_TEDGE *tw = te->twin;
    AG_TEDGE *before = te->prev, *after = te->next;
    // Records at both ends, two ids inside and one crossing without id.
    AG_TEFX *list = RefList(te, {0.0, 0.3, 0.5, 0.7, 1.0}, {1, 2, 0, 3, 4});
    int status = 5;
    ag_te_refine_ends(list, &status);
    ASSERT_EQ(status, 0);
    // The loop now runs before -> p1 -> p2 -> p3 -> after with edge ranges
    // increasing along the loop (decreasing for a reversed tedge).
    std::vector<AG_TEDGE *> run;
    for (AG_TEDGE *p = before->next; p != after; p = p->next) run.push_back(p);
    ASSERT_EQ(run.size(), 3u);
    const double cuts[4] = {0.0, 0.3, 0.7, 1.0};
    for (int i = 0; i < 3; i++) {
      AG_TEDGE *p = run[reversed ? 2 - i : i];
      ASSERT_NE(p->edge, nullptr);
      EXPECT_NEAR(RefDom(p->edge, 0), cuts[i], 1e-14);
      EXPECT_NEAR(RefDom(p->edge, 1), cuts[i + 1], 1e-14);
      const double s0 = reversed ? -cuts[i + 1] : cuts[i], s1 = reversed ? -cuts[i] : cuts[i + 1];
      EXPECT_NEAR(RefDom(p->pedge, 0), s0, 1e-14);
      EXPECT_NEAR(RefDom(p->pedge, 1), s1, 1e-14);
      ASSERT_NE(p->twin, nullptr);
      EXPECT_EQ(p->twin->twin, p);
      EXPECT_EQ(p->twin->edge, nullptr);
      EXPECT_NEAR(RefDom(p->twin->pedge, 0), p->twin->revedge ? -cuts[i + 1] : cuts[i], 1e-14);
      EXPECT_NEAR(RefDom(p->twin->pedge, 1), p->twin->revedge ? -cuts[i] : cuts[i + 1], 1e-14);
      EXPECT_EQ(ag_te_face(p->twin), ag_te_face(tw));
    }
    // The tedge split keeps the last part; the records name their pieces.
    AG_TEDGE *piece[3] = {run[reversed ? 2 : 0], run[1], run[reversed ? 0 : 2]};
    EXPECT_EQ(piece[2], te);
    EXPECT_EQ(RefAt(list, 0)->piece, piece[0]);
    EXPECT_EQ(RefAt(list, 1)->piece, piece[0]);
    EXPECT_EQ(RefAt(list, 2)->piece, nullptr);
    EXPECT_EQ(RefAt(list, 3)->piece, piece[1]);
    EXPECT_EQ(RefAt(list, 4)->piece, te);
    // Neighbouring pieces share the crossing point exactly.
    for (int i = 0; i < 2; i++) {
      double a[3], b[3];
      ag_crv_end_pt(piece[i]->edge, 1, a);
      ag_crv_end_pt(piece[i + 1]->edge, 0, b);
      for (int k = 0; k < 3; k++) EXPECT_EQ(a[k], b[k]);
      EXPECT_EQ(piece[i]->e_tol, 0.0);  // a plane: no gap
    }
    // The shell is still valid and closed.
    EXPECT_EQ(ag_check(sh.get()), 0);
    EXPECT_EQ(ag_sh_naked_te(sh.get(), 0), 0);
    ag_db_tefx(&list);
  }
}

TEST(TeRefineEnds, CrossingsNearInteriorKnotsMoveOntoThem) {
  // The edge gets knots at 0.5 (interior) and a crossing a twentieth of a
  // span (0.025) from it; the same distance from the domain's ends stays.
  struct Row {
    const char *name;
    double t, e_tol, want;
  } rows[] = {
      {"within tolerance of an interior knot", 0.475, 0.05, 0.5},
      {"beyond tolerance", 0.475, 1e-6, 0.475},
      {"near the first knot", 0.025, 0.05, 0.025},
      {"near the last knot", 0.975, 0.05, 0.975},
  };
  for (const Row &r : rows) {
    ShellPtr sh(CubeShell());
    AG_TEDGE *te = RefOwner(sh.get(), false);
    AG_OB *e = te->edge;
    ASSERT_EQ(ag_crv_add_knot(&e, 0.5), 0);
    te->e_tol = r.e_tol;
    AG_TEFX *list = RefList(te, {r.t}, {7});
    AG_TEFXD *x = RefAt(list, 0);
    ag_te_snap_knot(x, te);
    EXPECT_DOUBLE_EQ(x->t, r.want) << r.name;
    EXPECT_DOUBLE_EQ(x->tA, r.want) << r.name;
    EXPECT_DOUBLE_EQ(x->tB, -r.want) << r.name;
    int status = 0;
    ag_te_refine_ends(list, &status);
    EXPECT_EQ(status, 0) << r.name;
    EXPECT_NEAR(RefDom(te->prev->edge, 1), r.want, 1e-14) << r.name;
    EXPECT_EQ(ag_check(sh.get()), 0) << r.name;
    ag_db_tefx(&list);
  }
}

TEST(TeRefineEnds, ToleranceCoversTheGapToTheSurface) {
  // A crossing point 1e-4 off the face's plane: both pieces' tolerances
  // become the gap; a gap of 1e-9 gives the floor of 1e-6.
  for (double gap : {1e-4, 1e-9}) {
    ShellPtr sh(CubeShell());
    AG_TEDGE *te = RefOwner(sh.get(), false);
    AG_TEFX *list = RefList(te, {0.4}, {3});
    AG_TEFXD *x = RefAt(list, 0);
    double S[3];
    AG_FACE *f = ag_te_face(te);
    ag_eval_srf_pt(x->uvA[0], x->uvA[1], f->srf, S);
    double N[3] = {0, 0, 0};
    // The first face of the cube is z = 0.
    N[2] = gap;
    for (int k = 0; k < 3; k++) x->P[k] = S[k] + N[k];
    int status = 0;
    ag_te_refine_ends(list, &status);
    ASSERT_EQ(status, 0);
    const double want = gap > 1e-6 ? gap : 1e-6;
    EXPECT_NEAR(te->e_tol, want, 1e-12);
    EXPECT_NEAR(te->prev->e_tol, want, 1e-12);
    EXPECT_NEAR(te->prev->pe_tol, want, 1e-12);
    double a[3];
    ag_crv_end_pt(te->prev->edge, 1, a);
    for (int k = 0; k < 3; k++) EXPECT_EQ(a[k], x->P[k]);
    ag_db_tefx(&list);
  }
}

TEST(TeRefine, EndTedgesFollowThePiecesAndMissesAreNamed) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *te = RefOwner(sh.get(), false);
  AG_TEFX *list = RefList(te, {0.25, 0.75}, {11, 12});
  int status = 0;
  ag_te_refine_ends(list, &status);
  ASSERT_EQ(status, 0);
  AG_TEDGE *first = RefAt(list, 0)->piece, *mid = RefAt(list, 1)->piece;
  ASSERT_NE(first, mid);
  // Entries ending on the split tedge (and on its twin, which borrows the
  // edge) at the two ids.
  AG_TEDL a = {}, b = {};
  a.V_id0 = 11;
  a.t0 = 0.25;
  a.ote0 = te;
  a.V_id1 = 12;
  a.t1 = 0.75;
  a.ote1 = te->twin;
  AG_TEDL_CHAIN chain = {nullptr, nullptr, &a, &a};
  AG_FACE_TEDLS faces = {nullptr, nullptr, ag_te_face(te), &chain};
  faces.next = faces.prev = &faces;
  ag_te_refine(list, &faces, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(a.ote0, first);
  EXPECT_EQ(a.ote1, mid->twin);
  // No record with the id, no node for the tedge.
  struct Row {
    int vid;
    AG_TEDGE *ote;
    int error;
  } rows[] = {{13, te, 1}, {11, sh->f->next->ob->te0, 2}};
  for (const Row &r : rows) {
    BoolHookScope hook;
    b = AG_TEDL{};
    b.V_id0 = r.vid;
    b.ote0 = r.ote;
    chain.first = chain.last = &b;
    status = 0;
    ag_te_refine(list, &faces, &status);
    EXPECT_EQ(status, AG_ERR_TE_REFINE_TEDL);
    ASSERT_EQ(BoolHookScope::calls.size(), 1u);
    EXPECT_EQ(BoolHookScope::calls[0].routine, AG_ERR_TE_REFINE_TEDL);
    EXPECT_EQ(BoolHookScope::calls[0].error, r.error);
  }
  ag_db_tefx(&list);
}

TEST(TeRefineEnds, AnUncutParameterCurveStopsTheWalk) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *te = RefOwner(sh.get(), false);
  AG_TEFX *list = RefList(te, {0.5}, {1});
  // The side-0 parameter at the parameter curve's start: it cannot be cut.
  RefAt(list, 0)->tA = 0.0;
  BoolHookScope hook;
  int status = 0;
  ag_te_refine_ends(list, &status);
  EXPECT_NE(status, 0);
  ASSERT_EQ(BoolHookScope::calls.size(), 2u);
  EXPECT_EQ(BoolHookScope::calls[0].routine, AG_ERR_TE_SPLIT_PCRV);
  EXPECT_EQ(BoolHookScope::calls[1].routine, AG_ERR_TE_REFINE_ENDS);
  EXPECT_EQ(BoolHookScope::calls[1].error, 1);
  // Nothing was changed.
  EXPECT_EQ(ag_check(sh.get()), 0);
  EXPECT_NEAR(RefDom(te->edge, 0), 0.0, 0.0);
  ag_db_tefx(&list);
}
