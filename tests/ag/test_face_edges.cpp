/* test_face_edges.cpp: a loose face's edge curves made again after its
 * surface was edited: the four sides of an untrimmed bicubic face become
 * the new boundary rows exactly, a diagonal trim is refitted within the
 * tolerance, a seam passes its tolerance to its twin; a face in a shell,
 * an edge shared with another face and a boundary whose third curve
 * cannot be made leave everything as it was.  And the tests beside it:
 * straight parameter curve directions, untrimmed faces, faces and shells
 * that close on themselves. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The net node (i, j) of a surface. */
double *Net(AG_SURFACE *srf, int i, int j) {
  AG_SNODE *x = srf->node0;
  for (int k = 0; k < i; k++) x = x->unext;
  for (int k = 0; k < j; k++) x = x->vnext;
  return x->Pw;
}

/* Moves the control point (i, j) of a 4 x 4 net by dz in z (the surface's
 * cached properties dropped and its box renewed by the map). */
void MoveCp(AG_SURFACE *srf, int i, int j, double dz) {
  struct Move {
    int k, at;
    double dz;
  } m = {0, j * 4 + i, dz};
  ag_srf_map_cps(
      srf,
      [](double *P, void *data) {
        Move *mv = static_cast<Move *>(data);
        if (mv->k++ == mv->at) P[2] += mv->dz;
      },
      &m, nullptr);
}

/* A lone face on the surface whose one loop runs through the (u, v)
 * points, each edge a straight p-curve over [0, 1] with the chord of its
 * ends' images as 3D curve. */
AG_FACE *LoopFace(AG_SURFACE *srf, const std::vector<Uv> &loop) {
  AG_TEDGE *first = nullptr;
  for (size_t k = 0; k < loop.size(); k++) {
    const Uv &a = loop[k], &b = loop[(k + 1) % loop.size()];
    std::vector<double> A(3), B(3);
    ag_eval_srf_pt(a[0], a[1], srf, A.data());
    ag_eval_srf_pt(b[0], b[1], srf, B.data());
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, LineCurve(A, B, 0, 1), 0.5, 0, 2, 1,
                             LineCurve({a[0], a[1]}, {b[0], b[1]}, 0, 1), 0.5, nullptr);
    if (!first) first = te;
  }
  return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0,
                     ag_bld_bnd(nullptr, nullptr, nullptr, 0, first));
}

std::vector<double> CurvePoints(AG_CURVE *c) {
  if (!c) return {};
  std::vector<double> out;
  AG_SPLINE *bs = c->bs0;
  for (int i = 0; i < c->nbs; i++, bs = bs->next)
    for (AG_CNODE *nd = bs->node0; nd; nd = nd->next)
      for (int k = 0; k < bs->dim; k++) out.push_back(nd->Pw[k]);
  return out;
}

/* Everything an update may change on a face's edges: both curves'
 * control points and knots, the tolerances, flags and twins. */
std::vector<double> EdgeState(AG_FACE *f) {
  std::vector<double> out;
  for (AG_TEDGE *te : FaceEdges(f)) {
    for (AG_CURVE *c : {te->edge, te->pedge}) {
      const std::vector<double> p = CurvePoints(c);
      out.insert(out.end(), p.begin(), p.end());
      if (c) {
        AG_SPLINE *bs = c->bs0;
        for (int i = 0; i < c->nbs; i++, bs = bs->next) {
          const std::vector<double> k = NodeKnots(bs);
          out.insert(out.end(), k.begin(), k.end());
        }
      }
    }
    out.insert(out.end(), {te->e_tol, te->pe_tol, (double)te->revedge, (double)te->gcon,
                           te->twin ? 1.0 : 0.0});
  }
  return out;
}

TEST(PcrvSide, DirectionCodes) {
  SplinePtr rat(MakeSpline(2, 1, {0, 1}, {0, 0, 1, 1, 0, 1}, 1));
  struct Row {
    const char *name;
    AG_CURVE *crv;
    int want;
  } rows[] = {
      {"+u", LineCurve({0.2, 0.5}, {0.9, 0.5}, 0, 1), AG_PCRV_PLUS_U},
      {"+v", LineCurve({0.3, 0.1}, {0.3, 0.7}, 2, 3), AG_PCRV_PLUS_V},
      {"-u", LineCurve({0.9, 0.5}, {0.2, 0.5}, 0, 1), AG_PCRV_MINUS_U},
      {"-v", LineCurve({0.3, 0.7}, {0.3, 0.1}, 0, 1), AG_PCRV_MINUS_V},
      {"slanted", LineCurve({0, 0}, {1, 1e-300}, 0, 1), AG_PCRV_NOT_ISO},
      {"rational line", MakeCurve(2, {ag_bs_copy(rat.get(), nullptr, nullptr)}), AG_PCRV_NOT_ISO},
      {"degree 2", MakeCurve(2, {MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 0.5, 0, 1, 0})}),
       AG_PCRV_NOT_ISO},
      {"two pieces", MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1),
                                   MakeLine(2, {1, 0}, {2, 0}, 1, 2)}),
       AG_PCRV_NOT_ISO},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(ag_pcrv_side(r.crv), r.want) << r.name;
    ag_ob_delete_as(&const_cast<Row &>(r).crv);
  }
  EXPECT_EQ(ag_pcrv_side(nullptr), AG_PCRV_NOT_ISO);
}

TEST(FaceIsUntrimmed, WholeDomainCounterClockwiseFromTheFirstCorner) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  AG_SURFACE *srf = s.release();
  FacePtr f(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, ag_bnd_srf_domain(srf, 1)));
  EXPECT_EQ(ag_face_is_untrimmed(f.get()), 1);
  f->flipnorm = 1;
  EXPECT_EQ(ag_face_is_untrimmed(f.get()), -1);
  f->flipnorm = 0;
  /* The same loop started at the next corner. */
  f->ob->te0 = f->ob->te0->next;
  EXPECT_EQ(ag_face_is_untrimmed(f.get()), 0);
  f->ob->te0 = f->ob->te0->prev;
  EXPECT_EQ(ag_face_is_untrimmed(f.get()), 1);
  /* Clockwise, and trimmed. */
  FacePtr cw(PolyFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(ag_face_is_untrimmed(cw.get()), 0);
  FacePtr ccw(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(ag_face_is_untrimmed(ccw.get()), 1);
  FacePtr five(PolyFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                        {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5}}));
  EXPECT_EQ(ag_face_is_untrimmed(five.get()), 0);
  EXPECT_EQ(ag_face_is_untrimmed(nullptr), 0);
}

TEST(FaceUpdateSideEdges, SidesBecomeTheNewBoundaryRowsExactly) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  AG_SURFACE *srf = s.release();
  FacePtr f(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, ag_bnd_srf_domain(srf, 1)));
  MoveCp(srf, 3, 0, 0.25);
  MoveCp(srf, 1, 2, -0.5);
  MoveCp(srf, 0, 3, 0.125);
  ASSERT_EQ(ag_face_update_side_edges(f.get(), 1e-6), 0);
  /* Side k's rows of the net in the direction the loop runs. */
  auto row = [&](int side, int k) {
    switch (side) {
      case 0: return Net(srf, k, 0);
      case 1: return Net(srf, 3, k);
      case 2: return Net(srf, 3 - k, 3);
      default: return Net(srf, 0, 3 - k);
    }
  };
  std::vector<AG_TEDGE *> edges = FaceEdges(f.get());
  ASSERT_EQ(edges.size(), 4u);
  for (int side = 0; side < 4; side++) {
    SCOPED_TRACE(side);
    AG_TEDGE *te = edges[(size_t)side];
    ASSERT_TRUE(te->edge);
    EXPECT_EQ(te->edge->nbs, 1);
    AG_SPLINE *bs = te->edge->bs0;
    ASSERT_EQ(bs->m, 3);
    AG_CNODE *nd = bs->node0;
    for (int k = 0; k < 4; k++, nd = nd->next)
      for (int c = 0; c < 3; c++) EXPECT_EQ(nd->Pw[c], row(side, k)[c]) << k;
    EXPECT_EQ(te->e_tol, 0.0);
    EXPECT_EQ(te->pe_tol, 0.0);
    EXPECT_EQ(te->revedge, 0);
    EXPECT_EQ(te->gcon, -1);
    double de[2], dp[2];
    ag_crv_domain(te->edge, de);
    ag_crv_domain(te->pedge, dp);
    EXPECT_EQ(de[0], dp[0]);
    EXPECT_EQ(de[1], dp[1]);
    double lo[3], hi[3];
    ag_box_get(te->edge, lo, hi);
    EXPECT_LE(lo[2], row(side, 0)[2]);
  }
  EXPECT_EQ(ag_face_is_untrimmed(f.get()), 1);
}

TEST(FaceUpdateSideEdges, DiagonalTrimIsRefittedWithinTheTolerance) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  AG_SURFACE *srf = s.release();
  FacePtr f(LoopFace(srf, {{0, 0}, {1, 0}, {1, 1}}));
  MoveCp(srf, 1, 1, 0.6);
  MoveCp(srf, 2, 2, -0.4);
  const double tol = 1e-5;
  ASSERT_EQ(ag_face_update_side_edges(f.get(), tol), 0);
  AG_TEDGE *diag = FaceEdges(f.get())[2];
  EXPECT_EQ(diag->e_tol, tol);
  EXPECT_EQ(diag->pe_tol, 0.5);  // a fitted edge keeps its p-curve's tolerance
  EXPECT_EQ(diag->gcon, -1);
  double worst = 0.0;
  for (int i = 0; i <= 200; i++) {
    const double t = i / 200.0;
    double X[3], uv[2], S[3], Q[3];
    ag_eval1_0(t, diag->edge, X);
    ag_eval1_0(t, diag->pedge, uv);
    ag_eval_srf_pt(uv[0], uv[1], srf, S);
    double st[2];
    ASSERT_GE(ag_pt_srf_param(srf, X, 0, st), 0);
    ag_eval_srf_pt(st[0], st[1], srf, Q);
    worst = fmax(worst, fmax(ag_v_dist(X, Q, 3), DistToCurve(diag->edge, 0, 1, S)));
  }
  EXPECT_LE(worst, tol);
  /* The two sides along iso-lines are exact. */
  EXPECT_EQ(FaceEdges(f.get())[0]->e_tol, 0.0);
}

TEST(FaceUpdateSideEdges, SeamPassesItsToleranceToItsTwin) {
  FacePtr f(SeamFace());
  std::vector<AG_TEDGE *> e = FaceEdges(f.get());
  ASSERT_EQ(e[3]->twin, e[1]);
  ASSERT_EQ(ag_face_update_side_edges(f.get(), 1e-6), 0);
  EXPECT_EQ(e[1]->revedge, 0);
  EXPECT_EQ(e[3]->revedge, 1);
  EXPECT_EQ(e[3]->e_tol, e[1]->e_tol);
  EXPECT_EQ(e[3]->gcon, -1);
  EXPECT_EQ(e[3]->edge, nullptr);
  /* The u = 1 seam is the surface's iso-line there. */
  double P[3], S[3];
  ag_eval1_0(0.5, e[1]->edge, P);
  ag_eval_srf_pt(1.0, 0.5, f->srf, S);
  EXPECT_EQ(ag_v_dist(P, S, 3), 0.0);
}

TEST(FaceUpdateSideEdges, RefusalsLeaveEverythingAsItWas) {
  /* A face of a shell. */
  ShellPtr sh(CubeShell());
  const Bytes before = StreamBytes(sh.get());
  EXPECT_EQ(ag_face_update_side_edges(sh->f, 1e-6), -1);
  EXPECT_EQ(StreamBytes(sh.get()), before);

  /* A loose face whose edge has a twin on another loose face. */
  FacePtr a(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr b(QuadFace({1, 0, 0}, {1, 1, 0}, {0, 0, 0}));
  MakeTwin(FaceEdges(a.get())[0], FaceEdges(b.get())[3]);
  const std::vector<double> ab = EdgeState(a.get());
  EXPECT_EQ(ag_face_update_side_edges(a.get(), 1e-6), -1);
  EXPECT_EQ(EdgeState(a.get()), ab);
  FaceEdges(a.get())[0]->twin = nullptr;
  FaceEdges(b.get())[3]->twin = nullptr;

  /* The third curve cannot be made: its p-curve first runs along the
   * collapsed side of the patch (its image does not move), then down a
   * diagonal.  The first two sides were buildable; nothing is replaced. */
  static const double apex[3] = {0.5, 1, 0};
  SrfSpec spec = GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return j ? std::vector<double>(apex, apex + 3) : std::vector<double>{(double)i, 0, 0};
  });
  spec.polev = 2;
  AG_SURFACE *srf = ReadSurface(spec).release();
  AG_TEDGE *t0 = ag_bld_te(nullptr, nullptr, nullptr, LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1), 0,
                           0, 2, 1, LineCurve({0, 0}, {1, 0}, 0, 1), 0, nullptr);
  ag_bld_te(t0, nullptr, nullptr, LineCurve({1, 0, 0}, {0.5, 1, 0}, 0, 1), 0, 0, 2, 1,
            LineCurve({1, 0}, {1, 1}, 0, 1), 0, nullptr);
  ag_bld_te(t0, nullptr, nullptr, LineCurve({0.5, 1, 0}, {0, 0, 0}, 0, 2), 0, 0, 2, 1,
            MakeCurve(2, {MakeLine(2, {1, 1}, {0.5, 1}, 0, 1), MakeLine(2, {0.5, 1}, {0, 0}, 1, 2)}),
            0, nullptr);
  FacePtr tri(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0,
                          ag_bld_bnd(nullptr, nullptr, nullptr, 0, t0)));
  MoveCp(srf, 1, 0, 0.5);  // the net is 2 x 2: node (1, 0)
  const std::vector<double> tb = EdgeState(tri.get());
  EXPECT_EQ(ag_face_update_side_edges(tri.get(), 1e-6), -1);
  EXPECT_EQ(EdgeState(tri.get()), tb);
  std::vector<AG_TEDGE *> te = FaceEdges(tri.get());
  EXPECT_EQ(te[0]->gcon, 2);
  /* The same per loop. */
  EXPECT_EQ(ag_bnd_update_side_edges(srf, tri->ob, 1e-6), -1);
  EXPECT_EQ(EdgeState(tri.get()), tb);
  /* One edge at a time the first side is rebuilt. */
  EXPECT_EQ(ag_te_update_side_edge(srf, te[0], 1e-6), 0);
  EXPECT_EQ(te[0]->gcon, -1);
  EXPECT_EQ(ag_te_update_side_edge(srf, nullptr, 1e-6), -1);
  EXPECT_EQ(ag_te_rebuild_edge(srf, te[2], 1e-6), -1);

  /* No loops, or an edge without a 3D curve. */
  FacePtr bare(ag_bld_face(nullptr, nullptr, nullptr, PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                           0, 0, nullptr));
  EXPECT_EQ(ag_face_update_side_edges(bare.get(), 1e-6), -1);
  FacePtr apexf(ApexFace());
  EXPECT_EQ(ag_te_update_side_edge(apexf->srf, FaceEdges(apexf.get())[2], 1e-6), 0);
}

/* The unit cube without its last face (the x = 1 side). */
AG_SHELL *OpenBox() {
  const Pt3 faces[5][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
  };
  AG_FACE *head = nullptr;
  for (const auto &f : faces) ag_sh_append_face(QuadFace(f[0], f[1], f[2]), &head);
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 1, head);
  PairTwins(sh);
  return sh;
}

TEST(FaceIsSingle, ClosedShellsAndFacesThatCloseOnThemselves) {
  ShellPtr closed(CubeShell()), open(OpenBox());
  EXPECT_EQ(ag_face_is_single(closed.get()), 1);
  EXPECT_EQ(ag_face_is_single(open.get()), 0);
  /* A sphere (closed along its parallels) over its whole domain: a seam
   * and collapsed sides only. */
  SrfSpec spec = SphereSpec(1.0);
  spec.formv = 1;
  SrfPtr s = ReadSurface(spec);
  AG_SURFACE *srf = s.release();
  FacePtr sphere(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, ag_bnd_srf_domain(srf, 1)));
  EXPECT_EQ(ag_face_is_single(sphere.get()), 1);
  FacePtr quad(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(ag_face_is_single(quad.get()), 0);
  FacePtr seam(SeamFace());
  EXPECT_EQ(ag_face_is_single(seam.get()), 0);
  EXPECT_EQ(ag_face_is_single(quad->srf), 0);
  EXPECT_EQ(ag_face_is_single(nullptr), 0);
}

}  // namespace
