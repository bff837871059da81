/* test_edge_sew.cpp: two naked edges sewn where they run along each
 * other: equal edges of opposite direction, a staggered overlap cut into
 * pieces, tangents too far apart, edges farther apart than the
 * tolerance, the interior samples on their own; and every face of the
 * primitives taken out of its shell and sewn back into a closed solid of
 * the same volume. */
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_te_join.h"
#include "bool_fixtures.h"
#include "entry_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The x of the start and end of te's 3D curve (its own or its twin's), in
 * te's direction. */
std::vector<double> SwEnds(AG_TEDGE *te) {
  AG_CURVE *e = ag_te_edge(te);
  double d[2], P[3], Q[3];
  if (!e || ag_crv_domain(e, d) != 0) return {};
  ag_eval1_0(d[0], e, P);
  ag_eval1_0(d[1], e, Q);
  const bool back = te->revedge == 1;
  return {back ? Q[0] : P[0], back ? P[0] : Q[0]};
}

void SwExpectEnds(AG_TEDGE *te, double x0, double x1) {
  const std::vector<double> x = SwEnds(te);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_NEAR(x[0], x0, 1e-9);
  EXPECT_NEAR(x[1], x1, 1e-9);
}

}  // namespace

TEST(EdgeSew, EqualEdgesOfOppositeDirection) {
  FacePtr F(QuadFace({0, 0, 0}, {10, 0, 0}, {0, 1, 0}));
  FacePtr G(QuadFace({10, 0, 0}, {0, 0, 0}, {10, -1, 0}));
  AG_TEDGE *a = F->ob->te0, *b = G->ob->te0;
  a->e_tol = 1e-5;  // the larger: B keeps its curve
  AG_TE_OVERLAP r;
  double gap = -1;
  ASSERT_EQ(ag_te_overlap(a, b, 1e-6, &gap, &r), 1);
  EXPECT_EQ(r.n[0], 1);
  EXPECT_EQ(r.n[1], 1);
  EXPECT_EQ(r.pair[0][0], 1);
  EXPECT_LE(gap, 1e-12);
  ASSERT_EQ(ag_edge_join(a, b, 1e-6, nullptr), 1);
  EXPECT_EQ(a->twin, b);
  EXPECT_EQ(b->twin, a);
  EXPECT_NE(b->edge, nullptr);
  EXPECT_EQ(a->edge, nullptr);
  EXPECT_EQ(a->revedge, 1);
  SwExpectEnds(a, 0, 10);
  EXPECT_EQ(ag_check(F.get()), 0);
  EXPECT_EQ(ag_check(G.get()), 0);
  a->edge = ag_crv_copy(b->edge, nullptr);
  a->twin = b->twin = nullptr;
}

TEST(EdgeSew, StaggeredOverlapIsCutIntoPieces) {
  FacePtr F(QuadFace({0, 0, 0}, {10, 0, 0}, {0, 1, 0}));
  FacePtr G(QuadFace({12, 0, 0}, {4, 0, 0}, {12, -1, 0}));
  AG_TEDGE *a = F->ob->te0, *b = G->ob->te0;
  AG_TE_OVERLAP r;
  ASSERT_EQ(ag_te_overlap(a, b, 1e-6, nullptr, &r), 1);
  EXPECT_EQ(r.n[0], 2);
  EXPECT_EQ(r.n[1], 2);
  EXPECT_EQ(r.pair[0][0], 0);
  EXPECT_EQ(r.pair[0][1], 2);
  EXPECT_EQ(r.pair[1][1], 2);
  ASSERT_EQ(ag_edge_join(a, b, 1e-6, nullptr), 1);
  // F: 0 to 4 naked, then 4 to 10 twinned; G: 12 to 10 naked, then 10 to
  // 4 twinned with it.
  SwExpectEnds(a, 0, 4);
  EXPECT_EQ(a->twin, nullptr);
  AG_TEDGE *a2 = a->next, *b2 = b->next;
  SwExpectEnds(a2, 4, 10);
  SwExpectEnds(b, 12, 10);
  EXPECT_EQ(b->twin, nullptr);
  SwExpectEnds(b2, 10, 4);
  EXPECT_EQ(a2->twin, b2);
  EXPECT_EQ(b2->twin, a2);
  EXPECT_EQ(ag_check(F.get()), 0);
  EXPECT_EQ(ag_check(G.get()), 0);
  AG_TEDGE *twin = a2->edge ? b2 : a2;
  twin->edge = ag_crv_copy(ag_te_edge(twin), nullptr);
  a2->twin = b2->twin = nullptr;
}

TEST(EdgeSew, RefusalsWithTheDistanceThatDecided) {
  FacePtr F(QuadFace({0, 0, 0}, {10, 0, 0}, {0, 1, 0}));
  // From F's end at 70 degrees off F's edge backwards: tangents less than
  // 120 degrees apart.
  const double c = cos(70 * M_PI / 180), s = sin(70 * M_PI / 180);
  FacePtr bent(QuadFace({10, 0, 0}, {10 - 10 * c, 10 * s, 0}, {10 - 10 * s, -10 * c, 0}));
  FacePtr lifted(QuadFace({10, 0, 0.002}, {0, 0, 0.002}, {10, -1, 0.002}));
  double gap = -1;
  EXPECT_EQ(ag_edge_join(F->ob->te0, bent->ob->te0, 1e-3, &gap), 0);
  EXPECT_EQ(F->ob->te0->twin, nullptr);
  EXPECT_EQ(ag_edge_join(F->ob->te0, lifted->ob->te0, 1e-3, &gap), 0);
  EXPECT_GE(gap, 0.002 - 1e-12);
  EXPECT_NE(F->ob->te0->edge, nullptr);
  EXPECT_NE(lifted->ob->te0->edge, nullptr);
}

TEST(EdgeSew, InteriorSamples) {
  FacePtr F(QuadFace({0, 0, 0}, {10, 0, 0}, {0, 1, 0}));
  FacePtr G(QuadFace({10, 0, 0}, {0, 0, 0}, {10, -1, 0}));
  FacePtr H(QuadFace({0, 0, 0}, {10, 0, 0}, {0, -1, 0}, 1));
  AG_TEDGE *a = F->ob->te0, *b = G->ob->te0, *h = H->ob->te0;
  double da[2], db[2], dh[2];
  ASSERT_EQ(ag_crv_domain(a->pedge, da), 0);
  ASSERT_EQ(ag_crv_domain(b->pedge, db), 0);
  ASSERT_EQ(ag_crv_domain(h->pedge, dh), 0);
  double pm = 0, qm = 0, gap = -1;
  EXPECT_EQ(ag_te_mid_match(a, da[0], da[1], b, db[0], db[1], 1e-6, &pm, &qm, &gap), -1);
  EXPECT_NEAR(pm, 0.5 * (da[0] + da[1]), 1e-12);
  EXPECT_NEAR(qm, 0.5 * (db[0] + db[1]), 1e-9);
  EXPECT_LT(gap, 1e-12);
  EXPECT_EQ(ag_te_mid_match(a, da[0], da[1], h, dh[0], dh[1], 1e-6, &pm, &qm, &gap), 1);
  // Against the wrong half of B the middle is taken: too far.
  EXPECT_EQ(ag_te_mid_match(a, da[0], da[1], b, db[0], 0.5 * (db[0] + db[1]) - 0.1, 1e-6, &pm,
                            &qm, &gap),
            -2);
  EXPECT_GT(gap, 1e-6);
  EXPECT_EQ(ag_te_match_pieces(a, da[0], da[1], b, db[0], db[1], 0, 1e-6), 1);
  EXPECT_EQ(ag_te_match_pieces(a, da[0], da[1], b, db[0], db[1], 1, 1e-6), 0);
  EXPECT_EQ(ag_te_match_pieces(a, da[0], da[1], h, dh[0], dh[1], 1, 1e-6), 1);
}

TEST(EdgeSew, PrimitivesTakenApartAndSewnBack) {
  const double B0[3] = {0, 0, 0}, T0[3] = {0, 0, 2}, C[3] = {0.5, 0.25, 0};
  struct Row {
    const char *name;
    AG_SHELL *sh;
  };
  const Row rows[] = {
      {"box", BoolBox(0, 0, 0, 2, 1, 3)},
      {"cylinder", BoolCylinder(B0, T0, 1)},
      {"cone", BoolCone(B0, T0, 1)},
      {"two-patch sphere", ag_sh_conic(C, 1.5)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_SHELL *sh = r.sh;
    const double before = EntryMeshVolume(sh);
    // Every face taken out, each its own shell.
    std::vector<AG_FACE *> faces;
    while (sh->f && sh->f->next != sh->f) {
      AG_FACE *f = sh->f;
      ASSERT_EQ(ag_face_extract(f), 0);
      faces.push_back(f);
    }
    ASSERT_GT(faces.size(), 0u);
    // Sewn back one by one onto the shell left with the last face.
    AG_SHELL *cur = sh;
    for (size_t i = 0; i < faces.size(); i++) {
      AG_SHELL *next = nullptr;
      EXPECT_EQ(ag_join_face_sh(faces[i], cur, &next), 0) << i;
      if (!next) break;
      if (cur != sh) ag_ob_delete_as(&cur);
      cur = next;
    }
    EXPECT_EQ(BoolCheckShell(cur, 0, 1), "");
    EXPECT_NEAR(EntryMeshVolume(cur), before, 1e-6 * fabs(before));
    if (cur != sh) ag_ob_delete_as(&cur);
    for (AG_FACE *f : faces) ag_ob_delete_as(&f);
    ag_ob_delete_as(&sh);
  }
}

namespace {

/* n planar wedges around the origin in z = 0 (face i on O, P_i, P_i+1),
 * their shared edges twinned, as one open shell. */
AG_SHELL *SwFan(int n) {
  std::vector<AG_FACE *> f;
  for (int i = 0; i < n; i++) {
    const double a = 2 * M_PI * i / n, b = 2 * M_PI * (i + 1) / n;
    f.push_back(QuadFace({0, 0, 0}, {cos(a), sin(a), 0}, {cos(b), sin(b), 0}));
  }
  for (int i = 0; i < n; i++) {
    f[i]->next = f[(i + 1) % n];
    f[i]->prev = f[(i + n - 1) % n];
  }
  AG_SHELL *sh = ag_sh_from_faces(f[0]);
  PairTwins(sh);
  return sh;
}

/* The 3D point of te's end at its face's vertex O: the start of the
 * face's first tedge or the end of its last. */
void SwAt(AG_TEDGE *te, int start, double *P) {
  AG_CURVE *e = ag_te_edge(te);
  const bool back = te->revedge == 1;
  ag_crv_end_pt(e, start != back ? 0 : 1, P);
}

}  // namespace

TEST(EdgeSew, FanOfEndsSnappedToOnePoint) {
  AG_SHELL *sh = SwFan(5);
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next)
    for (AG_TEDGE *t = f->ob->te0; t; t = t->next == f->ob->te0 ? nullptr : t->next)
      t->e_tol = 1e-4;
  // One curve's end at the vertex moved 3e-5 off it.
  AG_TEDGE *te = sh->f->ob->te0;
  AG_CURVE *e = ag_te_edge(te);
  const double off[3] = {3e-5, 0, 0};
  ag_crv_set_end_cp(e, te->revedge == 1 ? 1 : 0, off);
  const int n = ag_vertex_snap(te, -1);
  EXPECT_EQ(n, 10);  // two per face, five twin pairs
  // Every face's two edges at O start and end at one point.
  double V[3];
  SwAt(te, 1, V);
  EXPECT_LT(ag_v_len(V, 3), 3e-5);
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double S[3], E[3];
    SwAt(f->ob->te0, 1, S);
    SwAt(f->ob->te0->prev, 0, E);
    EXPECT_LT(ag_v_dist(S, V, 3), 1e-12);
    EXPECT_LT(ag_v_dist(E, V, 3), 1e-12);
  }
  ag_ob_delete_as(&sh);
  // More than 64 ends around one vertex: refused, nothing moved.
  AG_SHELL *wide = SwFan(70);
  EXPECT_EQ(ag_vertex_snap(wide->f->ob->te0, -1), -1);
  ag_ob_delete_as(&wide);
}

TEST(EdgeSew, FanMovedOntoAGivenPoint) {
  // The fan of five wedges onto a point the caller fixes (as a pole's):
  // every end lands on it (to rounding), also those already within the
  // relative tolerance of it; an end farther than the distance given
  // refuses the whole fan.
  AG_SHELL *sh = SwFan(5);
  AG_TEDGE *te = sh->f->ob->te0;
  const double V[3] = {3e-8, -2e-8, 1e-8};
  EXPECT_EQ(ag_vertex_snap_to(te, -1, V, 1e-9), -1);
  double S[3];
  SwAt(te, 1, S);
  EXPECT_EQ(ag_v_len(S, 3), 0.0);
  EXPECT_EQ(ag_vertex_snap_to(te, -1, V, 1e-6), 10);
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double E[3];
    SwAt(f->ob->te0, 1, S);
    SwAt(f->ob->te0->prev, 0, E);
    EXPECT_LT(ag_v_dist(S, V, 3), 1e-15);
    EXPECT_LT(ag_v_dist(E, V, 3), 1e-15);
  }
  // Without a point, the one the vertex snap chooses (the exact ends').
  EXPECT_EQ(ag_vertex_snap_to(te, -1, nullptr, 1e-6), 10);
  SwAt(te, 1, S);
  EXPECT_LT(ag_v_dist(S, V, 3), 1e-15);
  ag_ob_delete_as(&sh);
}

TEST(EdgeSew, EndControlPointMovesEitherEndOfACurve) {
  // A curve's first or last control point set to a point moves that end
  // there and leaves the other: lines, one-span arcs (degree 2, whose
  // first node before node0 holds only a knot) and arcs of several spans.
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1}, X[3] = {1, 0, 0};
  struct Row {
    const char *name;
    double a1;  // sweep of the arc; 0 for a line
  } rows[] = {{"line", 0}, {"quarter arc", M_PI / 2}, {"three-quarter arc", 1.5 * M_PI}};
  for (const Row &r : rows)
    for (int end = 0; end < 2; end++) {
      SCOPED_TRACE(std::string(r.name) + (end ? ", end" : ", start"));
      AG_CURVE *crv = nullptr;
      if (r.a1 > 0) {
        crv = ag_crv_from_bs(ag_bs_arc(c, N, 2.0, X, 0.0, r.a1, 3));
      } else {
        const double P0[3] = {0, 0, 0}, P1[3] = {1, 2, 3};
        crv = ag_line_crv(P0, P1, 3);
      }
      ASSERT_NE(crv, nullptr);
      double A[3], B[3], Q[3];
      ag_crv_end_pt(crv, end, A);
      ag_crv_end_pt(crv, 1 - end, B);
      for (int k = 0; k < 3; k++) Q[k] = A[k] + 1e-3 * (k + 1);
      ag_crv_set_end_cp(crv, end, Q);
      double A2[3], B2[3];
      ag_crv_end_pt(crv, end, A2);
      ag_crv_end_pt(crv, 1 - end, B2);
      EXPECT_LT(ag_v_dist(A2, Q, 3), 1e-14);
      EXPECT_EQ(ag_v_dist(B2, B, 3), 0.0);
      ag_db_crv(&crv);
    }
}
