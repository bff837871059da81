// Joins of trimmed edges, faces and shells: common parts of two edges,
// cuts at their ends, twin links that keep one 3D curve, and the face
// and shell joins built on them.  Every face and shell made passes
// ag_check; twins run opposite ways with one owner and agree in space.
#include <gtest/gtest.h>
#include <math.h>
#include <vector>
#include "ag/ag.h"
#include "ag/ag_te_join.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_tefx.h"
#include "ag/ag_prj.h"
#include "ag/ag_srf_type.h"
#include "ag_test_util.h"
#include "topo_fixtures.h"

namespace {

std::vector<AG_TEDGE *> Loop(AG_BOUNDARY *b) {
  std::vector<AG_TEDGE *> v;
  AG_TEDGE *t = b->te0;
  do {
    v.push_back(t);
    t = t->next;
  } while (t && t != b->te0 && v.size() < 100);
  return v;
}

// Each twin pair: links both ways, exactly one owner of the 3D curve, the
// two p-curves' surface images agree with the kept curve at both ends and
// the middle, and the two edges run opposite ways in space.
void ExpectTwinsSound(AG_FACE *f) {
  for (AG_TEDGE *te : FaceEdges(f)) {
    if (!te->twin) continue;
    AG_TEDGE *tw = te->twin;
    ASSERT_EQ(tw->twin, te);
    EXPECT_EQ((te->edge != nullptr) + (tw->edge != nullptr), 1);
    AG_CURVE *e = te->edge ? te->edge : tw->edge;
    double d[2];
    ASSERT_EQ(ag_crv_domain(e, d), 0);
    for (double s : {0.0, 0.5, 1.0}) {
      const double t = d[0] + s * (d[1] - d[0]);
      double E[3];
      ASSERT_GE(ag_eval1_0(t, e, E), 0);
      for (AG_TEDGE *x : {te, tw}) {
        const double tp = x->revedge ? -t : t;
        double uv[2], S[3];
        ASSERT_GE(ag_eval1_0(tp, x->pedge, uv), 0);
        ASSERT_GE(ag_eval2_0(uv[0], uv[1], ag_te_face(x)->srf, S), 0);
        EXPECT_LT(ag_v_dist(S, E, 3), x->e_tol + x->pe_tol + 1e-9) << s;
      }
    }
    // Along the loops: each starts in space where the other ends (where
    // it starts when one face's normal is flipped).
    const bool same = ag_te_face(te)->flipnorm != ag_te_face(tw)->flipnorm;
    double a0[2], a1[2], b0[2], b1[2], A0[3], A1[3], B0[3], B1[3];
    ag_crv_end_pt(te->pedge, 0, a0);
    ag_crv_end_pt(te->pedge, 1, a1);
    ag_crv_end_pt(tw->pedge, 0, b0);
    ag_crv_end_pt(tw->pedge, 1, b1);
    ag_eval2_0(a0[0], a0[1], ag_te_face(te)->srf, A0);
    ag_eval2_0(a1[0], a1[1], ag_te_face(te)->srf, A1);
    ag_eval2_0(b0[0], b0[1], ag_te_face(tw)->srf, B0);
    ag_eval2_0(b1[0], b1[1], ag_te_face(tw)->srf, B1);
    EXPECT_LT(ag_v_dist(A0, same ? B0 : B1, 3), 1e-9);
    EXPECT_LT(ag_v_dist(A1, same ? B1 : B0, 3), 1e-9);
  }
}

// Start and end of an edge's 3D curve (own or twin's) in loop direction.
void LoopEnds(AG_TEDGE *te, double *S, double *E) {
  double uv[2];
  ag_crv_end_pt(te->pedge, 0, uv);
  ag_eval2_0(uv[0], uv[1], ag_te_face(te)->srf, S);
  ag_crv_end_pt(te->pedge, 1, uv);
  ag_eval2_0(uv[0], uv[1], ag_te_face(te)->srf, E);
}

}  // namespace

// F's bottom edge runs (0,0,0) to (3,0,0); G's top edge runs back over
// the middle third from (2,0,0) to (1,0,0) (contained case), or from
// (4,0,0) to (1,0,0) (staggered).  Only the common parts become twins.
TEST(TeJoin, CommonPartIsCutOutAndTwinned) {
  struct Case {
    Pt3 g00, g10, g01;
    int pieces_f, pieces_g;
    double lo, hi;
  } cases[] = {
      {{2, 0, 0}, {1, 0, 0}, {2, -1, 0}, 3, 1, 1, 2},
      {{4, 0, 0}, {1, 0, 0}, {4, -1, 0}, 2, 2, 1, 3},
      {{5, 0, 0}, {-2, 0, 0}, {5, -1, 0}, 1, 3, 0, 3},
  };
  for (const Case &c : cases) {
    FacePtr F(QuadFace({0, 0, 0}, {3, 0, 0}, {0, 1, 0}));
    FacePtr G(QuadFace(c.g00, c.g10, c.g01));
    AG_TEDGE *A = F->ob->te0, *B = G->ob->te0;
    int nA = 0, nB = 0, status = 0;
    AG_TE_PIECE *pA = nullptr, *pB = nullptr;
    EXPECT_EQ(ag_te_overlap(A, B, 1e-6, &nA, &pA, &nB, &pB, &status), 1);
    EXPECT_EQ(nA, c.pieces_f);
    EXPECT_EQ(nB, c.pieces_g);
    ag_db_te_pieces(&pA);
    ag_db_te_pieces(&pB);
    EXPECT_EQ(ag_te_join_twins(A, B, 1e-6, &status), 1);
    EXPECT_EQ(status, 0);
    std::vector<AG_TEDGE *> lf = Loop(F->ob), lg = Loop(G->ob);
    EXPECT_EQ((int)lf.size(), 3 + c.pieces_f);
    EXPECT_EQ((int)lg.size(), 3 + c.pieces_g);
    int twins = 0;
    for (AG_TEDGE *t : lf) {
      if (!t->twin) continue;
      twins++;
      double S[3], E[3];
      LoopEnds(t, S, E);
      EXPECT_NEAR(S[0], c.lo, 1e-9);
      EXPECT_NEAR(E[0], c.hi, 1e-9);
      EXPECT_EQ(t->twin->owner->owner, G.get());
      EXPECT_EQ(t->gcon, t->twin->gcon);
    }
    EXPECT_EQ(twins, 1);
    ExpectTwinsSound(F.get());
    EXPECT_EQ(ag_check(F.get()), 0);
    EXPECT_EQ(ag_check(G.get()), 0);
    for (AG_TEDGE *t : lf) t->twin = nullptr;  // delete the faces apart
    for (AG_TEDGE *t : lg) t->twin = nullptr;
  }
}

// Edges that do not meet, or meet only at a corner or across, give no
// pieces and change nothing.
TEST(TeJoin, NoCommonPartChangesNothing) {
  const Pt3 others[][3] = {
      {{3, 0, 0}, {4, 0, 0}, {3, -1, 0}},     // end to end
      {{1, 0.5, 0}, {2, 0.5, 0}, {1, 0, 0}},  // parallel, 0.5 away
      {{1, -1, 0}, {1, 1, 0}, {0, -1, 0}},    // across
  };
  for (const auto &o : others) {
    FacePtr F(QuadFace({0, 0, 0}, {3, 0, 0}, {0, 1, 0}));
    FacePtr G(QuadFace(o[0], o[1], o[2]));
    int status = 0;
    EXPECT_EQ(ag_te_join_twins(F->ob->te0, G->ob->te0, 1e-6, &status), 0);
    EXPECT_EQ(Loop(F->ob).size(), 4u);
    EXPECT_EQ(Loop(G->ob).size(), 4u);
    EXPECT_EQ(ag_check(F.get()), 0);
  }
}

// Two unit squares side by side join along their shared side through the
// face join: one pair, G takes F's owner, and the joined edge is smooth.
TEST(TeJoin, FaceJoinFaceSharesOneEdge) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr G(QuadFace({1, 0, 0}, {2, 0, 0}, {1, 1, 0}));
  int status = 0;
  EXPECT_EQ(ag_face_join_face(F.get(), G.get(), 1e-6, &status), 1);
  EXPECT_EQ(ag_face_join_face(F.get(), G.get(), 1e-6, &status), 0);  // nothing naked left there
  ExpectTwinsSound(F.get());
  int twins = 0;
  for (AG_TEDGE *t : FaceEdges(F.get()))
    if (t->twin) twins++;
  EXPECT_EQ(twins, 1);
  EXPECT_EQ(ag_check(F.get()), 0);
  EXPECT_EQ(ag_check(G.get()), 0);
  EXPECT_EQ(ag_face_has_naked_te(F.get()), 1);
  for (AG_TEDGE *t : FaceEdges(F.get()))
    if (t->twin) {
      AG_TEDGE *tw = t->twin;
      tw->edge = ag_crv_copy(t->edge, nullptr);
      t->twin = tw->twin = nullptr;
    }
}

// ag_edge_join widens its tolerance to the edges' own and reports the
// largest distance of the match; edges farther apart than that join
// nothing and report the distance that decided (here the boxes' 1e-4).
TEST(TeJoin, EdgeJoinTolerancesAndGap) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr G(QuadFace({1, 0, 1e-4}, {0, 0, 1e-4}, {1, -1, 1e-4}));
  double gap = 0;
  EXPECT_EQ(ag_edge_join(F->ob->te0, G->ob->te0, 1e-6, &gap), 0);
  EXPECT_NEAR(gap, 1e-4, 1e-12);
  G->ob->te0->e_tol = 2e-4;
  EXPECT_EQ(ag_edge_join(F->ob->te0, G->ob->te0, 1e-6, &gap), 1);
  EXPECT_NEAR(gap, 1e-4, 1e-9);
  AG_TEDGE *a = F->ob->te0, *b = G->ob->te0;
  // The edge of the smaller e_tol keeps its curve; the other's tolerance
  // already covers the gap and stays.
  EXPECT_NE(a->edge, nullptr);
  EXPECT_EQ(b->edge, nullptr);
  EXPECT_EQ(b->revedge, 1);
  EXPECT_DOUBLE_EQ(b->e_tol, 2e-4);
  // F stays valid.  (With exact edges on both sides the vertex snap has
  // no exact end to hold to; EdgeJoinSnapsVertices shows the snap.)
  EXPECT_EQ(ag_check(F.get()), 0);
  b->edge = ag_crv_copy(a->edge, nullptr);
  a->twin = b->twin = nullptr;
}

// The dispatcher's rows that need no cutter, and the split at a point.
TEST(TrimObj, RowsWithoutWorkerAndCurveSplit) {
  AG_CURVE *line = LineCurve({0, 0, 0}, {4, 0, 0}, 0, 4);
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_SPLINE *bs = line->bs0;
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  ASSERT_NE(pt, nullptr);
  pt->array[0] = 1;
  pt->array[1] = 0.5;
  AG_OB *out = reinterpret_cast<AG_OB *>(&out);
  EXPECT_EQ(ag_trim_obj(line, pt, nullptr), -1);
  EXPECT_EQ(ag_trim_obj(nullptr, pt, &out), -2);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ag_trim_obj(pt, line, &out), -3);
  EXPECT_EQ(ag_trim_obj(F->ob->te0, pt, &out), -4);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ag_trim_obj(F->ob, pt, &out), -5);
  out = reinterpret_cast<AG_OB *>(&out);
  EXPECT_EQ(ag_trim_obj(bs, pt, &out), 0);
  EXPECT_EQ(out, nullptr);
  // A curve by a point: the list of the parts before and after the foot.
  ASSERT_EQ(ag_trim_obj(line, pt, &out), 0);
  ASSERT_NE(out, nullptr);
  AG_LIST *list = static_cast<AG_LIST *>(out);
  ASSERT_EQ(list->length, 2);
  AG_CURVE *a = static_cast<AG_CURVE *>(list->link0->ob);
  AG_CURVE *b = static_cast<AG_CURVE *>(list->link0->next->ob);
  double da[2], db[2];
  ag_crv_domain(a, da);
  ag_crv_domain(b, db);
  EXPECT_NEAR(da[0], 0, 1e-12);
  EXPECT_NEAR(da[1], 1, 1e-9);
  EXPECT_NEAR(db[0], 1, 1e-9);
  EXPECT_NEAR(db[1], 4, 1e-12);
  ag_ob_delete_as(&list);
  // Parameters at or outside the ends, and a non-curve.
  const double t0 = 0, t4 = 4, t2 = 2;
  EXPECT_EQ(ag_split_crv_at(line, nullptr, &t0, &out), -5);
  EXPECT_EQ(ag_split_crv_at(line, nullptr, &t4, &out), -5);
  EXPECT_EQ(ag_split_crv_at(bs, nullptr, &t2, &out), -3);
  double end[3] = {7, 0, 0};  // the foot is the end: not inside
  EXPECT_EQ(ag_split_crv_at(line, end, nullptr, &out), -5);
  EXPECT_EQ(out, nullptr);
  ag_ob_delete_as(&pt);
  ag_db_crv(&line);
}

// ag_te_split in both directions: the new edge goes before te (revedge
// 0) or after it (revedge 1), the loop stays head to tail in the
// parameter plane and in space, and the face passes its check.
TEST(TrimObj, TeSplitPlacesTheNewEdge) {
  for (int rev = 0; rev < 2; rev++) {
    FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_TEDGE *te = F->ob->te0;
    if (rev) {
      // The same edge with its 3D line reversed: parameter -u.
      ag_crv_reverse(te->edge);
      te->revedge = 1;
    }
    const double t = rev ? -0.25 : 0.25;
    int status = 0;
    AG_TEDGE *n = ag_te_split(t, te, &status);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rev ? te->next : te->prev, n);
    std::vector<AG_TEDGE *> l = Loop(F->ob);
    ASSERT_EQ(l.size(), 5u);
    for (size_t k = 0; k < l.size(); k++) {
      double S[3], E[3], S2[3], E2[3];
      LoopEnds(l[k], S, E);
      LoopEnds(l[(k + 1) % l.size()], S2, E2);
      EXPECT_LT(ag_v_dist(E, S2, 3), 1e-12) << k;
      EXPECT_EQ(l[k]->owner, F->ob);
    }
    // The edge that starts the loop now ends at u = 0.25.
    double S[3], E[3];
    LoopEnds(rev ? te : n, S, E);
    EXPECT_NEAR(E[0], 0.25, 1e-12);
    EXPECT_EQ(ag_check(F.get()), 0);
    EXPECT_EQ(ag_te_split(rev ? -1.0 : 1.0, te, &status), nullptr);  // at an end
  }
}

namespace {

// A closed degree-1 polygon through the points (the last repeats the
// first), parameter k at point k.
AG_CURVE *Polygon(const std::vector<std::vector<double>> &P) {
  AG_CURVE *c = nullptr;
  for (size_t k = 0; k + 1 < P.size(); k++) {
    AG_CURVE *s = LineCurve(P[k], P[k + 1], (double)k, k + 1.0);
    if (!c) {
      c = s;
    } else {
      ag_crv_add_bs(c, s->bs0);
      s->bs0 = nullptr;
      s->nbs = 0;
      ag_db_crv(&s);
    }
  }
  ag_crv_set_form(c);
  ag_box_update(c);
  return c;
}

// The signed area of the face's outer loop about +z from dense samples
// of its 3D edges, each taken in loop direction.
double LoopAreaZ(AG_FACE *f) {
  double a = 0;
  for (AG_TEDGE *te : Loop(f->ob)) {
    double d[2];
    ag_crv_domain(te->pedge, d);
    for (int k = 0; k < 64; k++) {
      double p0[2], p1[2], P0[3], P1[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * k / 64, te->pedge, p0);
      ag_eval1_0(d[0] + (d[1] - d[0]) * (k + 1) / 64, te->pedge, p1);
      ag_eval2_0(p0[0], p0[1], f->srf, P0);
      ag_eval2_0(p1[0], p1[1], f->srf, P1);
      a += 0.5 * (P0[0] * P1[1] - P1[0] * P0[1]);
    }
  }
  return f->flipnorm ? -a : a;
}

}  // namespace

// Planar faces from one curve: a clockwise and a counter-clockwise circle
// both give a face whose loop encloses the disc; a square of several
// spans gets one edge per span; open and non-planar curves set 6 and 7.
TEST(PlanarCrv, CirclesSquaresAndRefusals) {
  const double c[3] = {0.5, 0.25, 2}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  for (const double *N : {up, down}) {
    int st = 0;
    AG_CURVE *circle = ag_crv_circle_crn(c, 0.75, N, 3, &st);
    ASSERT_NE(circle, nullptr);
    st = 0;
    FacePtr f(ag_face_planar_crv(circle, 1e-6, 1e-6, &st));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ag_check(f.get()), 0);
    // The face normal's side sees a counter-clockwise loop of area pi r^2.
    double P[3], Nf[3], d[4];
    ag_srf_domain(f->srf, d);
    ag_eval2_0(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), f->srf, P);
    ag_eval_srf_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), f->srf, Nf);
    const double sgn = (f->flipnorm ? -1 : 1) * Nf[2];
    EXPECT_NEAR(fabs(sgn), 1, 1e-12);
    EXPECT_NEAR(LoopAreaZ(f.get()) * sgn, M_PI * 0.75 * 0.75, 1e-3);
    EXPECT_NEAR(P[2], 2, 1e-12);
    // The caller keeps the curve.
    EXPECT_EQ(ag_check(circle), 0);
    ag_db_crv(&circle);
  }
  AG_CURVE *sq = Polygon({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}});
  int st = 0;
  FacePtr f(ag_face_planar_crv(sq, 1e-6, 1e-6, &st));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Loop(f->ob).size(), 4u);
  EXPECT_EQ(ag_check(f.get()), 0);
  ag_db_crv(&sq);
  AG_CURVE *open = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
  st = 0;
  EXPECT_EQ(ag_face_planar_crv(open, 1e-6, 1e-6, &st), nullptr);
  EXPECT_EQ(st, 6);
  ag_db_crv(&open);
  AG_CURVE *helix = Polygon({{1, 0, 0}, {0, 1, 0.5}, {-1, 0, 1}, {0, -1, 1.5}, {1, 0, 0}});
  st = 0;
  EXPECT_EQ(ag_face_planar_crv(helix, 1e-6, 1e-6, &st), nullptr);
  EXPECT_EQ(st, 7);
  ag_db_crv(&helix);
}

// After a reversal the domains start at 0 (or end there when reversed),
// 3D curves of naked reversed edges run with their edge, and the face
// still passes its check.
TEST(PlanarCrv, NormTeDomainsAfterReverse) {
  FacePtr F(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0}));
  for (AG_TEDGE *te : FaceEdges(F.get())) {
    ag_crv_reparam(te->edge, 5, 5 + 1);
    ag_crv_reparam(te->pedge, 5, 5 + 1);
  }
  AG_TEDGE *r = F->ob->te0;
  ag_crv_reverse(r->edge);  // [-6, -5]
  r->revedge = 1;
  ag_crv_reparam(r->pedge, 5, 6);
  int status = 0;
  ag_face_norm_te_domains(F.get(), &status);
  EXPECT_EQ(status, 0);
  for (AG_TEDGE *te : FaceEdges(F.get())) {
    double de[2], dp[2];
    ag_crv_domain(te->edge, de);
    ag_crv_domain(te->pedge, dp);
    EXPECT_EQ(te->revedge, 0);
    EXPECT_NEAR(de[0], 0, 1e-12);
    EXPECT_NEAR(dp[0], 0, 1e-12);
    EXPECT_NEAR(dp[1] - dp[0], de[1] - de[0], 1e-12);
  }
  EXPECT_EQ(ag_check(F.get()), 0);
}

// The junction order at a corner where the loop arrives along +x and
// leaves along +y: the inside sector is the quarter from +y to -x.
TEST(JunctionOrder, SectorAboutN) {
  struct Case {
    double dx, dy;
    int want_up;  // seen along +z
  } cases[] = {{-1, 1, 1}, {-1, 0.1, 1}, {-0.1, 1, 1}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  for (int dim = 2; dim <= 3; dim++) {
    auto P = [&](double x, double y) {
      std::vector<double> v = {x, y};
      if (dim == 3) v.push_back(0);
      return v;
    };
    AG_CURVE *in = LineCurve(P(-1, 0), P(0, 0), 0, 1);
    AG_CURVE *out = LineCurve(P(0, 0), P(0, 1), 0, 1);
    for (const Case &c : cases) {
      AG_CURVE *ch = LineCurve(P(0, 0), P(c.dx, c.dy), 0, 1);
      const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
      int a, b, st = 0;
      EXPECT_EQ(ag_x_pln_crv_seg(0, up, 0, 0, ch, 0, 1, in, 0, 0, out, &a, &b, &st), c.want_up)
          << dim << " " << c.dx << " " << c.dy;
      EXPECT_EQ(st, 0);
      if (dim == 3) {  // seen from below the order turns over
        EXPECT_EQ(ag_x_pln_crv_seg(0, down, 0, 0, ch, 0, 1, in, 0, 0, out, &a, &b, &st),
                  1 - c.want_up);
      }
      // The chain given reversed (f1 1 reads it arriving at its end).
      AG_CURVE *rc = LineCurve(P(c.dx, c.dy), P(0, 0), 0, 1);
      EXPECT_EQ(ag_x_pln_crv_seg(0, up, 1, 1, rc, 0, 1, in, 0, 0, out, &a, &b, &st), c.want_up);
      ag_db_crv(&rc);
      ag_db_crv(&ch);
    }
    ag_db_crv(&in);
    ag_db_crv(&out);
  }
  // Status codes: differing dimensions, a tangent off the plane.
  AG_CURVE *a2 = LineCurve({0, 0}, {1, 0}, 0, 1), *a3 = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
  AG_CURVE *tilt = LineCurve({0, 0, 0}, {1, 0, 1}, 0, 1);
  const double up[3] = {0, 0, 1};
  int a, b, st = 0;
  EXPECT_EQ(ag_x_pln_crv_seg(0, up, 0, 0, a2, 0, 1, a3, 0, 0, a3, &a, &b, &st), -1);
  EXPECT_EQ(st, 1);
  st = 0;
  EXPECT_EQ(ag_x_pln_crv_seg(0, up, 0, 0, a3, 0, 1, tilt, 0, 0, a3, &a, &b, &st), -1);
  EXPECT_EQ(st, 25);
  ag_db_crv(&a2);
  ag_db_crv(&a3);
  ag_db_crv(&tilt);
}

// A chain leaving the corner tangent to the next edge (or back along the
// arriving one) and bending away from it only at second order: the quarter
// arc about (1, 1) leaves (0, 1) along -y, the way the loop's next edge
// (0, 1) -> (0, 0) goes.  The short chords still agree within the angle
// tolerance; the longer ones tell which side the arc bends to.
TEST(JunctionOrder, TangentTieBendsIntoOneSide) {
  const double up[3] = {0, 0, 1}, N[3] = {0, 0, 1};
  AG_CURVE *in = LineCurve({0, 2, 0}, {0, 1, 0}, 0, 1);   // arrives along -y
  AG_CURVE *out = LineCurve({0, 1, 0}, {0, 0, 0}, 0, 1);  // leaves along -y
  const double h = 1.0 - sqrt(0.5);
  struct Case {
    const char *name;
    double cx;  // the arc's centre (cx, 0) side: +1 into x > 0, -1 into x < 0
    int want;   // inside the sector from `out` round to `in` reversed (x > 0)
  } cases[] = {{"bends into x > 0", 1, 1}, {"bends into x < 0", -1, 0}};
  for (const Case &c : cases) {
    const double S[3] = {0, 1, 0}, M[3] = {c.cx * h, h, 0}, E[3] = {c.cx, 0, 0};
    int st = 0;
    AG_CURVE *arc = ag_bs_circle(S, M, E, 3, &st);
    ASSERT_NE(arc, nullptr) << c.name;
    double d[2];
    ag_crv_domain(arc, d);
    int a = 0, b = 0;
    st = 0;
    EXPECT_EQ(ag_x_pln_crv_seg(0, up, 0, d[0], arc, 0, 1, in, 0, 0, out, &a, &b, &st), c.want)
        << c.name;
    EXPECT_EQ(st, 0) << c.name;
    EXPECT_EQ(a, 1) << c.name;  // the tie with the leaving edge was seen
    // The same arc read backwards from its far end, against the arriving
    // edge turned round: arriving along +y at (0, 1) ... by symmetry the
    // tie is now with `in` reversed.
    AG_CURVE *in2 = LineCurve({0, 0, 0}, {0, 1, 0}, 0, 1);   // arrives along +y
    AG_CURVE *out2 = LineCurve({0, 1, 0}, {0, 2, 0}, 0, 1);  // leaves along +y
    st = 0;
    EXPECT_EQ(ag_x_pln_crv_seg(0, N, 0, d[0], arc, 0, 1, in2, 0, 0, out2, &a, &b, &st),
              1 - c.want)
        << c.name;
    EXPECT_EQ(st, 0) << c.name;
    EXPECT_EQ(b, 1) << c.name;  // the tie with the arriving edge
    ag_db_crv(&in2);
    ag_db_crv(&out2);
    ag_db_crv(&arc);
  }
  ag_db_crv(&in);
  ag_db_crv(&out);
}

// A circle on a flat face: clockwise seen from the face normal it becomes
// a hole (0); counter-clockwise it is refused (2) and the face keeps one
// loop.  A face without loops gives 3.
TEST(FaceTrimCrv, ClockwiseCircleBecomesAHole) {
  const double c[3] = {0.5, 0.5, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  struct Case {
    const double *N;
    int want, loops;
  } cases[] = {{up, 0, 2}, {down, 2, 1}};
  for (const Case &k : cases) {
    FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    int st = 0;
    AG_CURVE *circle = ag_crv_circle_crn(c, 0.25, k.N, 3, &st);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(ag_face_trim_crv(circle, F.get(), 1e-6, 1e-6, &st), k.want);
    EXPECT_EQ(st, 0);
    int n = 0;
    AG_BOUNDARY *b = F->ob;
    do {
      n++;
      b = b->next;
    } while (b != F->ob);
    EXPECT_EQ(n, k.loops);
    if (k.loops == 2) {
      EXPECT_EQ(F->ob->prev->btype, 1);
      EXPECT_EQ(F->ob->prev->owner, F.get());
      for (AG_TEDGE *t : Loop(F->ob->prev)) EXPECT_EQ(t->owner, F->ob->prev);
      // Points inside the circle are outside the face now.
      int on = 0;
      EXPECT_EQ(ag_pt_in_face(F.get(), 0.5, 0.5, &on), 0);
      EXPECT_EQ(ag_pt_in_face(F.get(), 0.1, 0.1, &on), 1);
    }
    EXPECT_EQ(ag_check(F.get()), 0);
    ag_db_crv(&circle);
  }
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *ob = F->ob;
  F->ob = nullptr;
  int st = 0;
  AG_CURVE *circle = ag_crv_circle_crn(c, 0.25, up, 3, &st);
  EXPECT_EQ(ag_face_trim_crv(circle, F.get(), 1e-6, 1e-6, &st), 3);
  F->ob = ob;
  ag_db_crv(&circle);
}

// The cube with its third face cut loose: that face and its four
// neighbours have naked edges and move to the front of the ring, the
// opposite face stays last; a closed cube moves nothing.
TEST(TeJoin, NakedFacesFirst) {
  ShellPtr sh(CubeShell());
  AG_FACE *first = nullptr, *last = nullptr;
  EXPECT_EQ(ag_sh_naked_faces_first(sh.get(), &first, &last), 0);
  EXPECT_EQ(first, nullptr);
  std::vector<AG_FACE *> faces;
  AG_FACE *f = sh->f;
  for (int k = 0; k < 6; k++, f = f->next) faces.push_back(f);
  AG_FACE *loose = faces[2], *opposite = faces[3];
  for (AG_TEDGE *te : FaceEdges(loose)) {
    AG_TEDGE *tw = te->twin;
    if (!tw) continue;
    if (!te->edge) te->edge = ag_crv_copy(tw->edge, nullptr);
    if (!tw->edge) tw->edge = ag_crv_copy(te->edge, nullptr);
    te->twin = tw->twin = nullptr;
  }
  EXPECT_EQ(ag_face_has_naked_te(loose), 1);
  EXPECT_EQ(ag_face_has_naked_te(opposite), 0);
  EXPECT_EQ(ag_sh_naked_faces_first(sh.get(), &first, &last), 5);
  EXPECT_EQ(last, sh->f);
  EXPECT_EQ(sh->f->prev, opposite);
  // The moved run goes from the head to the first one found.
  AG_FACE *x = sh->f;
  for (int k = 0; k < 5; k++, x = x->next) EXPECT_EQ(ag_face_has_naked_te(x), 1) << k;
  EXPECT_EQ(x, opposite);
  EXPECT_EQ(sh->f->next->next->next->next, first);
  EXPECT_EQ(FaceCount(sh.get()), 6);
  for (AG_FACE *g : faces) EXPECT_EQ(ag_check(g), 0);
}

namespace {

// The unit cube at x offset dx without its face skip (the CubeShell face
// order: z min, z max, y min, y max, x min, x max), twinned like
// CubeShell: an open box.
AG_SHELL *OpenCube(double dx, int skip) {
  const Pt3 faces[6][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}},
  };
  AG_FACE *head = nullptr;
  for (int k = 0; k < 6; k++) {
    if (k == skip) continue;
    Pt3 p[3];
    for (int i = 0; i < 3; i++) p[i] = {faces[k][i][0] + dx, faces[k][i][1], faces[k][i][2]};
    ag_sh_append_face(QuadFace(p[0], p[1], p[2]), &head);
  }
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, head);
  std::vector<AG_TEDGE *> all = ShellEdges(sh);
  for (size_t i = 0; i < all.size(); i++)
    for (size_t j = i + 1; j < all.size(); j++) {
      AG_TEDGE *a = all[i], *b = all[j];
      if (a->twin || b->twin || !a->edge || !b->edge) continue;
      double a0[3], a1[3], b0[3], b1[3];
      ag_crv_end_pt(a->edge, 0, a0);
      ag_crv_end_pt(a->edge, 1, a1);
      ag_crv_end_pt(b->edge, 0, b0);
      ag_crv_end_pt(b->edge, 1, b1);
      if (ag_v_dist(a0, b1, 3) < 1e-9 && ag_v_dist(a1, b0, 3) < 1e-9) MakeTwin(a, b);
    }
  ag_box_update(sh);
  return sh;
}

}  // namespace

// Two unit cubes, each without the face where they touch: the four edge
// pairs of the square join, B's five faces move into A, and A is a closed
// shell with outer 1 whose points classify as the 2 x 1 x 1 box's.
TEST(ShJoin, TwoOpenCubesBecomeOneBox) {
  ShellPtr A(OpenCube(0, 5)), B(OpenCube(1, 4));
  EXPECT_EQ(ag_sh_naked_te(A.get(), 0), 4);
  int status = 0;
  EXPECT_EQ(ag_sh_join_sh(A.get(), B.get(), 1e-6, &status), 4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FaceCount(A.get()), 10);
  EXPECT_EQ(B->f, nullptr);
  EXPECT_EQ(ag_sh_naked_te(A.get(), 0), 0);
  EXPECT_EQ(A->outer, 1);
  ASSERT_NE(A->box, nullptr);
  EXPECT_NEAR(A->box->max[0], 2, 1e-12);
  EXPECT_EQ(ag_check(A.get()), 0);
  AG_FACE *f = A->f;
  for (int k = 0; k < 10; k++, f = f->next) {
    EXPECT_EQ(f->owner, A.get());
    ExpectTwinsSound(f);
  }
  const double pts[][3] = {{0.5, 0.5, 0.5}, {1.5, 0.3, 0.7}, {1.2, 0.9, 0.1},
                           {2.5, 0.5, 0.5}, {1.5, 1.5, 0.5}, {-0.2, 0.5, 0.5}};
  const int want[] = {1, 1, 1, 0, 0, 0};
  for (int k = 0; k < 6; k++) EXPECT_EQ(ag_pt_in_sh(pts[k], A.get(), 1e-9), want[k]) << k;
  // Nothing left to join.
  EXPECT_EQ(ag_sh_join_sh(A.get(), B.get(), 1e-6, &status), 0);
}

// Adding the missing face of an open cube: as given it matches only with
// its normal flipped, and is added so; a face that fits nowhere is refused
// with flipnorm unchanged.
TEST(ShJoin, AddFaceFlipsOrRefuses) {
  ShellPtr sh(OpenCube(0, 1));
  // The top face with its normal pointing into the cube.
  AG_FACE *top = QuadFace({0, 0, 1}, {0, 1, 1}, {1, 0, 1});
  AG_OB *out = nullptr;
  EXPECT_EQ(ag_sh_add_face_join(sh.get(), top, 1e-6, &out), 4);
  EXPECT_EQ(top->flipnorm, 1);
  EXPECT_EQ(top->owner, sh.get());
  EXPECT_EQ(FaceCount(sh.get()), 6);
  EXPECT_EQ(sh->outer, 1);
  EXPECT_EQ(ag_check(sh.get()), 0);
  FacePtr far(QuadFace({5, 0, 0}, {6, 0, 0}, {5, 1, 0}));
  EXPECT_EQ(ag_sh_add_face_join(sh.get(), far.get(), 1e-6, &out), 0);
  EXPECT_EQ(far->flipnorm, 0);
  EXPECT_EQ(far->owner, nullptr);
  EXPECT_EQ(FaceCount(sh.get()), 6);
}

namespace {

// Every face of the shell passes its checks and its twins are sound and
// no naked edge is left; a shell with volume (points given) is outer, in
// classifies as inside and out as outside.  (A flat shell of two faces
// back to back has no inside to find its outer flag by.)
void ExpectClosed(AG_SHELL *sh, const double *in, const double *out) {
  EXPECT_EQ(ag_check(sh), 0);
  EXPECT_EQ(ag_sh_naked_te(sh, 0), 0);
  if (in) {
    EXPECT_EQ(sh->outer, 1);
  }
  AG_FACE *f = sh->f;
  do {
    EXPECT_EQ(ag_check(f), 0);
    ExpectTwinsSound(f);
    f = f->next;
  } while (f != sh->f);
  if (in) {
    EXPECT_EQ(ag_pt_in_sh(in, sh, 1e-6), 1);
  }
  if (out) {
    EXPECT_EQ(ag_pt_in_sh(out, sh, 1e-6), 0);
  }
}

int LoopsOf(AG_FACE *f) {
  int n = 0;
  AG_BOUNDARY *b = f->ob;
  do {
    n++;
    b = b->next;
  } while (b != f->ob);
  return n;
}

// The open square tube: the four side faces of the unit cube joined one
// by one into a shell; its naked loops are the squares z = 0 and z = 1.
AG_SHELL *TubeShell() {
  // Each side shares an edge with the one before it.
  const Pt3 sides[4][3] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}},
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
  };
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr);
  for (const auto &f : sides) {
    AG_FACE *face = QuadFace(f[0], f[1], f[2]);
    if (ag_sh_add_face_join(sh, face, 1e-6, nullptr) == 0) ag_db_face(&face);
  }
  return sh;
}

}  // namespace

// Two concentric circles give a disc with a hole whichever comes first
// (the larger bounds the face); two open lines are joined into one
// square loop.
TEST(PlanarCrv, TwoCurvesRingAndJoinedPair) {
  const double c[3] = {0, 0, 0.5}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  for (int order : {0, 1}) {
    int st = 0;
    AG_CURVE *big = ag_crv_circle_crn(c, 2, up, 3, &st);
    AG_CURVE *small = ag_crv_circle_crn(c, 1, order ? up : down, 3, &st);
    ASSERT_TRUE(big && small);
    st = 0;
    FacePtr f(order ? ag_face_planar_2crv(small, big, 1e-6, 1e-6, &st)
                    : ag_face_planar_2crv(big, small, 1e-6, 1e-6, &st));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(LoopsOf(f.get()), 2);
    EXPECT_EQ(f->ob->next->btype, 1);
    EXPECT_EQ(ag_check(f.get()), 0);
    // The centre lies in the hole, a point of the ring in the face.
    AG_PLN_PT rec;
    ASSERT_EQ(ag_pln_pt_set(f->srf, &rec), 1);
    const double P[2][3] = {{0, 0, 0.5}, {1.5, 0, 0.5}};
    for (int k = 0; k < 2; k++) {
      for (int i = 0; i < 3; i++) rec.P[i] = P[k][i];
      int on = 0;
      ag_pln_pt_uv(&rec, &st);
      EXPECT_EQ(ag_pt_in_face(f.get(), rec.uv[0], rec.uv[1], &on), k);
    }
    EXPECT_NEAR(fabs(LoopAreaZ(f.get())), M_PI * 4, 4e-3);  // chords of 64 samples
    ag_db_crv(&big);
    ag_db_crv(&small);
  }
  AG_CURVE *a = LineCurve({0, 0, 1}, {1, 0, 1}, 0, 1);
  AG_CURVE *b = LineCurve({0, 1, 1}, {1, 1, 1}, 0, 1);
  int st = 0;
  FacePtr f(ag_face_planar_2crv(a, b, 1e-6, 1e-6, &st));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(LoopsOf(f.get()), 1);
  EXPECT_EQ(Loop(f->ob).size(), 4u);
  EXPECT_NEAR(fabs(LoopAreaZ(f.get())), 1, 1e-12);
  EXPECT_EQ(ag_check(f.get()), 0);
  EXPECT_EQ(ag_face_planar_2crv(nullptr, b, 1e-6, 1e-6, &st), nullptr);
  ag_db_crv(&a);
  ag_db_crv(&b);
}

// Capping: the open tube's two squares and the open cylinder's two
// circles lie in parallel planes and get a face each; a flat square ring
// (one face with a square hole) has two loops in one plane and gets one
// face with a hole.  All shells come out closed.
TEST(ShCap, TubeTwoCapsFlatRingOne) {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 2};
  int cst = 0;
  AG_SURFACE *cyl = ag_srf_cylinder(A, B, 1, &cst);
  AG_SHELL *c = nullptr;
  ASSERT_EQ(ag_ob_to_sh(cyl, &c), 0);
  ag_ob_delete_as(&cyl);
  ShellPtr can(c);
  EXPECT_EQ(can->outer, 0);
  EXPECT_EQ(ag_sh_cap_planar(can.get(), 1e-6, 1e-6), 2);
  EXPECT_EQ(FaceCount(can.get()), 3);
  for (AG_FACE *f = can->f->next; f != can->f; f = f->next) EXPECT_EQ(LoopsOf(f), 1);
  const double cin[3] = {0.3, 0.2, 1}, cout[3] = {0, 0, 2.5};
  {
    SCOPED_TRACE("cylinder");
    ExpectClosed(can.get(), cin, cout);
  }

  ShellPtr sh(TubeShell());
  ASSERT_EQ(FaceCount(sh.get()), 4);
  EXPECT_EQ(sh->outer, 0);
  EXPECT_EQ(ag_sh_cap_planar(sh.get(), 1e-6, 1e-6), 2);
  EXPECT_EQ(FaceCount(sh.get()), 6);
  const double in[3] = {0.5, 0.5, 0.5}, out[3] = {0.5, 0.5, 1.5};
  {
    SCOPED_TRACE("tube");
    ExpectClosed(sh.get(), in, out);
  }
  // Nothing is left to cap.
  EXPECT_EQ(ag_sh_cap_planar(sh.get(), 1e-6, 1e-6), 0);
  EXPECT_EQ(ag_sh_cap_planar(nullptr, 1e-6, 1e-6), -1);

  AG_CURVE *big = Polygon({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}});
  AG_CURVE *small = Polygon({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}});
  int st = 0;
  AG_FACE *ring = ag_face_planar_2crv(big, small, 1e-6, 1e-6, &st);
  ag_db_crv(&big);
  ag_db_crv(&small);
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(LoopsOf(ring), 2);
  AG_SHELL *s = nullptr;
  ASSERT_EQ(ag_ob_to_sh(ring, &s), 0);
  ag_db_face(&ring);
  ShellPtr flat(s);
  EXPECT_EQ(ag_sh_cap_planar(flat.get(), 1e-6, 1e-6), 1);
  ASSERT_EQ(FaceCount(flat.get()), 2);
  EXPECT_EQ(LoopsOf(flat->f->next), 2);
  ExpectClosed(flat.get(), nullptr, nullptr);
}

// The cap entry: an open cylinder becomes a closed shell of three faces
// (its two circles capped by discs), a flat patch one of two faces (the
// surfaces themselves left as they were); a sphere has nothing to cap
// (-4); bad arguments and objects that are no surface give -1, -2, -3.
TEST(ShCap, CapSrfShEntry) {
  const double c[3] = {0, 0, 0}, A[3] = {1, 2, 3}, B[3] = {1, 2, 5};
  int st = 0;
  AG_SURFACE *cyl = ag_srf_cylinder(A, B, 0.5, &st);
  ASSERT_NE(cyl, nullptr);
  AG_SHELL *closed = nullptr;
  EXPECT_EQ(ag_cap_srf_sh(cyl, &closed), 0);
  ShellPtr can(closed);
  if (can) {
    EXPECT_EQ(FaceCount(can.get()), 3);
    for (AG_FACE *f = can->f->next; f != can->f; f = f->next) EXPECT_EQ(LoopsOf(f), 1);
    const double in[3] = {1, 2, 4}, away[3] = {1, 2, 5.5};
    ExpectClosed(can.get(), in, away);
  }
  EXPECT_EQ(ag_check(cyl), 0);
  ag_ob_delete_as(&cyl);
  AG_SURFACE *patch = PlanePatch({0, 0, 1}, {2, 0, 1}, {0, 1, 1});
  AG_SURFACE *sph = ag_srf_sphere(c, 1, &st);
  ASSERT_TRUE(patch && sph);
  AG_SHELL *out = nullptr;
  EXPECT_EQ(ag_cap_srf_sh(patch, &out), 0);
  ShellPtr sh(out);
  if (sh) {
    EXPECT_EQ(FaceCount(sh.get()), 2);
    ExpectClosed(sh.get(), nullptr, nullptr);
  }
  EXPECT_EQ(ag_check(patch), 0);
  EXPECT_EQ(ag_cap_srf_sh(sph, &out), -4);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ag_cap_srf_sh(patch, nullptr), -1);
  EXPECT_EQ(ag_cap_srf_sh(nullptr, &out), -2);
  AG_CURVE *line = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
  EXPECT_EQ(ag_cap_srf_sh(line, &out), -3);
  ag_db_crv(&line);
  ag_ob_delete_as(&patch);
  ag_ob_delete_as(&sph);
}

// Conversions to a shell: a surface or a face gives a one-face shell, a
// shell a copy with its twins, a list of one member that member's shell;
// a list of two, a curve or a null address fail.
TEST(ShCap, ObToShell) {
  ShellPtr cube(CubeShell());
  AG_SHELL *s = nullptr;
  ASSERT_EQ(ag_ob_to_sh(cube.get(), &s), 0);
  ShellPtr copy(s);
  EXPECT_NE(copy.get(), cube.get());
  EXPECT_EQ(FaceCount(copy.get()), 6);
  EXPECT_EQ(ag_sh_naked_te(copy.get(), 0), 0);
  EXPECT_EQ(ag_check(copy.get()), 0);
  FacePtr quad(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  ASSERT_EQ(ag_ob_to_sh(quad.get(), &s), 0);
  ShellPtr one(s);
  EXPECT_EQ(FaceCount(one.get()), 1);
  EXPECT_NE(one->f, quad.get());
  EXPECT_EQ(one->f->owner, one.get());
  EXPECT_EQ(one->outer, 0);
  EXPECT_EQ(ag_check(one.get()), 0);
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ASSERT_NE(list, nullptr);
  ag_list_add(list, quad.get(), 0);
  ASSERT_EQ(ag_ob_to_sh(list, &s), 0);
  EXPECT_EQ(FaceCount(s), 1);
  ag_ob_delete_as(&s);
  ag_list_add(list, cube.get(), 0);
  EXPECT_EQ(ag_ob_to_sh(list, &s), -3);
  EXPECT_EQ(s, nullptr);
  ag_ob_delete_as(&list);
  AG_CURVE *line = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
  EXPECT_EQ(ag_ob_to_sh(line, &s), -3);
  EXPECT_EQ(ag_ob_to_sh(line, nullptr), -1);
  EXPECT_EQ(ag_ob_to_sh(nullptr, &s), -2);
  ag_db_crv(&line);
}

// Loops from closed curves: the closed row v = 0.5 of the seam face's
// tube projects to a p-curve whose ends lie a whole turn apart across the
// seam, so its loop is not welded shut (btype -1); a circle on a plane is
// (btype -2), its p-curve then closing exactly.
TEST(FaceTrimCrv, SeamCrossingLoopIsNotWelded) {
  FacePtr tube(SeamFace());
  FacePtr flat(QuadFace({-2, -2, 1}, {2, -2, 1}, {-2, 2, 1}));
  const double c[3] = {0, 0, 1}, Z[3] = {0, 0, 1};
  int st = 0;
  AG_CURVE *row = ag_srf_iso_crv_v(0.5, tube->srf, nullptr);
  AG_CURVE *circle = ag_crv_circle_crn(c, 0.5, Z, 3, &st);
  ASSERT_TRUE(row && circle);
  ASSERT_GT(row->form, 0);
  struct Case {
    AG_FACE *face;
    AG_CURVE *crv;
    int btype;
  } cases[] = {{tube.get(), row, -1}, {flat.get(), circle, -2}};
  for (const Case &k : cases) {
    st = 0;
    AG_BOUNDARY *b = ag_bnd_from_crv_on_face(k.crv, k.face, 1e-6, 1e-6, &st);
    ASSERT_NE(b, nullptr) << k.btype;
    EXPECT_EQ(st, 0);
    EXPECT_EQ(b->btype, k.btype);
    double s0[2], e[2], d[4];
    ag_crv_end_pt(b->te0->pedge, 0, s0);
    ag_crv_end_pt(b->te0->prev->pedge, 1, e);
    ag_srf_domain(k.face->srf, d);
    if (k.btype == -1)
      EXPECT_GT(fabs(e[0] - s0[0]), 0.25 * (d[2] - d[0]));
    else
      EXPECT_EQ(hypot(e[0] - s0[0], e[1] - s0[1]), 0.0);
    ag_db_bnd(&b);
  }
  ag_db_crv(&row);
  ag_db_crv(&circle);
}

// The join snaps the vertices: G lies 1e-4 above the exact face F with
// tolerances 2e-4 on all its edges.  After the join the exact ends fix
// both vertices, G's neighbouring edges are moved to start and end on
// F's corners, F keeps its curves exactly, and both faces pass.
TEST(TeJoin, EdgeJoinSnapsVertices) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr G(QuadFace({1, 0, 1e-4}, {0, 0, 1e-4}, {1, -1, 1e-4}));
  for (AG_TEDGE *t : FaceEdges(G.get())) t->e_tol = 2e-4;
  AG_TEDGE *a = F->ob->te0, *b = G->ob->te0;
  double gap = 0;
  ASSERT_EQ(ag_edge_join(a, b, 1e-6, &gap), 1);
  EXPECT_NEAR(gap, 1e-4, 1e-9);
  // F unchanged: its bottom edge still runs exactly from the origin.
  double S[3], E[3];
  ag_crv_end_pt(a->edge, 0, S);
  ag_crv_end_pt(a->edge, 1, E);
  EXPECT_EQ(S[2], 0.0);
  EXPECT_EQ(E[2], 0.0);
  EXPECT_EQ(a->e_tol, 0.0);
  // G's edge after b starts at F's corner (0, 0, 0), the one before it
  // ends at (1, 0, 0).
  double P[3], Q[3];
  ag_crv_end_pt(b->next->edge, 0, P);
  ag_crv_end_pt(b->prev->edge, 1, Q);
  const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0};
  EXPECT_LT(ag_v_dist(P, O, 3), 1e-15);
  EXPECT_LT(ag_v_dist(Q, X, 3), 1e-15);
  // G's p-curve images lie 1e-4 off the kept curve: within its widened
  // tolerances everywhere.
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    double d[2], g;
    ag_crv_domain(b->pedge, d);
    EXPECT_EQ(ag_te_gap_at(b, d[0] + t * (d[1] - d[0]), &g), 0) << t;
    EXPECT_NEAR(g, 1e-4, 1e-9);
  }
  EXPECT_EQ(ag_check(F.get()), 0);
  EXPECT_EQ(ag_check(G.get()), 0);
  b->edge = ag_crv_copy(a->edge, nullptr);
  a->twin = b->twin = nullptr;
}

// The gap between an edge's curve and its p-curve's image: none on an
// exact face; a curve lifted by 3e-4 off the face is reported beyond the
// tolerance, and sampling raises both tolerances to the gap.
TEST(TeJoin, GapAtAndToleranceSample) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *te = F->ob->te0;
  double g = 0;
  EXPECT_EQ(ag_te_gap_at(te, 0.5, &g), 0);
  EXPECT_NEAR(g, 0, 1e-15);
  ag_db_crv(&te->edge);
  te->edge = LineCurve({0, 0, 3e-4}, {1, 0, 3e-4}, 0, 1);
  te->e_tol = 1e-4;
  for (double t : {0.0, 0.3, 1.0}) {
    EXPECT_EQ(ag_te_gap_at(te, t, &g), 1) << t;
    EXPECT_NEAR(g, 3e-4, 1e-12);
  }
  EXPECT_EQ(ag_te_tol_sample(te), 0);
  EXPECT_NEAR(te->e_tol, 3e-4, 1e-12);
  EXPECT_NEAR(te->pe_tol, 3e-4, 1e-12);
  EXPECT_EQ(ag_te_gap_at(te, 0.5, &g), 0);
  EXPECT_EQ(ag_te_gap_at(nullptr, 0.5, &g), -1);
  EXPECT_EQ(g, -1.0);
  // A border vertex of one face has two ends; the exact one fixes it and
  // the lifted curve's start comes down onto it.
  EXPECT_EQ(ag_vertex_snap(te, -1), 2);
  double S[3];
  ag_crv_end_pt(te->edge, 0, S);
  EXPECT_EQ(S[2], 0.0);
  EXPECT_EQ(ag_vertex_snap(nullptr, 1), -1);
}
