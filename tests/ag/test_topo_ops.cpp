// Topology operations: shell flips and face reversals (geometry kept, the
// normal turned, twice back to the start), face and shell copies with
// their twin links and edge ownership, loops as one 3D curve, the natural
// boundary test, continuity codes of twin pairs and their resets, the
// spare-loop list, loop test points, span counts and quadrilateral loops.
#include <gtest/gtest.h>
#include <math.h>

#include <map>
#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

int IndexOf(const std::vector<AG_TEDGE *> &v, const AG_TEDGE *x) {
  for (size_t i = 0; i < v.size(); i++)
    if (v[i] == x) return (int)i;
  return -1;
}

/* The 3D point of an edge at its p-curve parameter t on its face's
 * surface. */
void SurfacePoint(AG_TEDGE *te, double t, double *P) {
  double uv[2];
  ag_eval1_0(t, ag_te_pedge(te), uv);
  ag_eval_srf_pt(uv[0], uv[1], ag_te_face(te)->srf, P);
}

/* Every edge's 3D curve (own or twin's, at t or -t by revedge) meets its
 * face's surface along the p-curve: the invariant every operation keeps. */
void ExpectEdgesOnSurfaces(const std::vector<AG_TEDGE *> &edges) {
  for (AG_TEDGE *te : edges) {
    AG_CURVE *e = ag_te_edge(te);
    if (!e) continue;
    double d[2];
    ag_domain(te->pedge, d);
    for (int k = 0; k <= 8; k++) {
      const double t = d[0] + (d[1] - d[0]) * k / 8;
      double A[3], B[3];
      SurfacePoint(te, t, A);
      ag_eval1_0(te->revedge ? -t : t, e, B);
      for (int c = 0; c < 3; c++) ASSERT_NEAR(A[c], B[c], 1e-12);
    }
  }
}

TEST(TopoOps, ShellFlipTwiceRestores) {
  ShellPtr sh(CubeShell());
  ag_sh_flip(sh.get());
  EXPECT_EQ(sh->outer, -1);
  AG_FACE *f = sh->f;
  do {
    EXPECT_EQ(f->flipnorm, 1);
    f = f->next;
  } while (f != sh->f);
  AG_OB *ob = sh.get();
  EXPECT_EQ(ag_ob_flip(&ob), 0);  // the generic flip is the shell flip
  EXPECT_EQ(sh->outer, 1);
  do {
    EXPECT_EQ(f->flipnorm, 0);
    f = f->next;
  } while (f != sh->f);
  ag_sh_flip(nullptr);
}

/* A snapshot of a face: pedge control points and domains, revedge, the
 * surface's points on a grid. */
struct FaceShot {
  std::vector<double> values;
};

FaceShot Shot(AG_FACE *face) {
  FaceShot s;
  for (AG_TEDGE *te : FaceEdges(face)) {
    double d[2];
    ag_domain(te->pedge, d);
    s.values.insert(s.values.end(), {d[0], d[1], (double)te->revedge});
    for (AG_CNODE *nd = te->pedge->bs0->node0; nd; nd = nd->next)
      if (nd->Pw) s.values.insert(s.values.end(), {nd->Pw[0], nd->Pw[1]});
  }
  for (int i = 0; i <= 4; i++)
    for (int j = 0; j <= 4; j++) {
      double P[3], d[4];
      ag_domain(face->srf, d);
      ag_eval_srf_pt(d[0] + (d[2] - d[0]) * i / 4, d[1] + (d[3] - d[1]) * j / 4, face->srf, P);
      s.values.insert(s.values.end(), P, P + 3);
    }
  return s;
}

TEST(TopoOps, FaceReversalKeepsPointsTurnsNormalAndUndoes) {
  struct Row {
    const char *name;
    AG_FACE *(*make)();
  } rows[] = {{"quad", [] { return QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 1}); }},
              {"seam", SeamFace},
              {"apex", ApexFace}};
  for (const Row &r : rows) {
    FacePtr face(r.make());
    const FaceShot before = Shot(face.get());
    // Points along every edge before, by edge and parameter.
    std::vector<std::vector<double>> pts, normals;
    const std::vector<AG_TEDGE *> edges = FaceEdges(face.get());
    for (AG_TEDGE *te : edges) {
      double d[2];
      ag_domain(te->pedge, d);
      std::vector<double> p, n;
      for (int k = 0; k <= 4; k++) {
        const double t = d[0] + (d[1] - d[0]) * (0.1 + 0.2 * k);
        double P[3], uv[2], N[3];
        SurfacePoint(te, t, P);
        ag_eval1_0(t, te->pedge, uv);
        ag_eval_srf_nrm(uv[0], uv[1], face->srf, N);
        p.insert(p.end(), P, P + 3);
        n.insert(n.end(), N, N + 3);
      }
      pts.push_back(p);
      normals.push_back(n);
    }
    ag_face_reverse(face.get());
    EXPECT_EQ(ag_check(face.get()), 0) << r.name;
    // The loop runs the other way: old edge i is new edge (k - i) mod n
    // counted from the old last edge.
    const std::vector<AG_TEDGE *> after = FaceEdges(face.get());
    ASSERT_EQ(after.size(), edges.size());
    for (size_t i = 0; i < edges.size(); i++) {
      AG_TEDGE *te = edges[i];
      double d[2];
      ag_domain(te->pedge, d);
      for (int k = 0; k <= 4; k++) {
        const double f = 0.1 + 0.2 * k;
        // The reversed p-curve passes the same point at the mirrored
        // parameter of its (possibly negated) domain.
        const double t = d[1] - (d[1] - d[0]) * f;
        double P[3], uv[2], N[3];
        SurfacePoint(te, t, P);
        ag_eval1_0(t, te->pedge, uv);
        ag_eval_srf_nrm(uv[0], uv[1], face->srf, N);
        for (int c = 0; c < 3; c++) {
          EXPECT_NEAR(P[c], pts[i][3 * k + c], 1e-12) << r.name << " edge " << i;
          if (!(r.name[0] == 'a' && i == 2)) {  // the apex edge has no normal
            EXPECT_NEAR(N[c], -normals[i][3 * k + c], 1e-9) << r.name << " edge " << i;
          }
        }
      }
    }
    ExpectEdgesOnSurfaces(after);
    ag_face_reverse(face.get());
    const FaceShot again = Shot(face.get());
    ASSERT_EQ(again.values.size(), before.values.size());
    for (size_t i = 0; i < before.values.size(); i++)
      EXPECT_NEAR(again.values[i], before.values[i], 1e-14) << r.name << " value " << i;
    EXPECT_EQ(FaceEdges(face.get()), edges) << r.name;
  }
}

TEST(TopoOps, ShellCopyMirrorsTwinsAndOwnership) {
  ShellPtr sh(CubeShell());
  AG_OB *copy_ob = ag_ob_copy(sh.get());
  ASSERT_NE(copy_ob, nullptr);
  ShellPtr copy(static_cast<AG_SHELL *>(copy_ob));
  EXPECT_EQ(copy->outer, sh->outer);
  EXPECT_EQ(ag_check(copy.get()), 0);
  const std::vector<AG_TEDGE *> a = ShellEdges(sh.get()), b = ShellEdges(copy.get());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NE(a[i], b[i]);
    ASSERT_NE(b[i]->twin, nullptr);
    EXPECT_EQ(IndexOf(b, b[i]->twin), IndexOf(a, a[i]->twin)) << i;
    EXPECT_EQ(b[i]->edge != nullptr, a[i]->edge != nullptr) << i;
    EXPECT_EQ(b[i]->revedge, a[i]->revedge);
  }
  ExpectEdgesOnSurfaces(b);
  // The copy is independent of the source.
  sh.reset();
  ExpectEdgesOnSurfaces(b);
}

TEST(TopoOps, EachEdgeOfASolidHasItsOwnParameterCurve) {
  ShellPtr sh(CubeShell());
  for (AG_TEDGE *te : ShellEdges(sh.get())) {
    ASSERT_NE(ag_te_pedge(te), nullptr);
    ASSERT_NE(te->twin, nullptr);
    // Twins share one 3D curve but each lies in its own face's parameters.
    EXPECT_NE(ag_te_pedge(te), ag_te_pedge(te->twin));
    EXPECT_EQ(ag_te_edge(te), ag_te_edge(te->twin));
  }
  ExpectEdgesOnSurfaces(ShellEdges(sh.get()));
  EXPECT_EQ(ag_te_pedge(nullptr), nullptr);
}

TEST(TopoOps, FaceCopyTakesTheTwinsCurveOnlyInModeOne) {
  ShellPtr sh(CubeShell());
  // A face of the cube with an edge whose curve its twin owns.
  AG_FACE *face = sh->f;
  while (true) {
    bool found = false;
    for (AG_TEDGE *te : FaceEdges(face)) found |= !te->edge;
    if (found) break;
    face = face->next;
    ASSERT_NE(face, sh->f);
  }
  for (int mode : {0, 1}) {
    FacePtr copy(ag_face_copy(face, mode));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner, nullptr);
    const std::vector<AG_TEDGE *> src = FaceEdges(face), dst = FaceEdges(copy.get());
    for (size_t i = 0; i < src.size(); i++) {
      EXPECT_EQ(dst[i]->twin, nullptr);  // every twin was in another face
      EXPECT_EQ(dst[i]->gcon, -1);
      if (src[i]->edge) EXPECT_NE(dst[i]->edge, nullptr);
      else EXPECT_EQ(dst[i]->edge != nullptr, mode == 1) << i;
    }
    if (mode == 1) {
      EXPECT_EQ(ag_check(copy.get()), 0);
      ExpectEdgesOnSurfaces(dst);
    }
  }
  // Twins inside one face are rebuilt: the seam face's two seam edges.
  FacePtr seam(SeamFace());
  FacePtr copy(static_cast<AG_FACE *>(ag_ob_copy(seam.get())));
  const std::vector<AG_TEDGE *> a = FaceEdges(seam.get()), b = FaceEdges(copy.get());
  EXPECT_EQ(IndexOf(b, b[3]->twin), IndexOf(a, a[3]->twin));
  EXPECT_EQ(b[3]->edge, nullptr);
  EXPECT_EQ(ag_check(copy.get()), 0);
}

TEST(TopoOps, LoopAsOneCurveClearsRevedge) {
  ShellPtr sh(CubeShell());
  AG_FACE *f = sh->f;
  int mixed = 0;
  do {
    AG_BOUNDARY *bnd = f->ob;
    int ones = 0;
    for (AG_TEDGE *te : FaceEdges(f)) ones += te->revedge;
    mixed += ones > 0 && ones < 4;
    CurvePtr crv(ag_bnd_to_crv(bnd));
    ASSERT_NE(crv, nullptr);
    EXPECT_EQ(crv->nbs, 4);
    EXPECT_EQ(crv->form, 1);  // one connected closed curve
    for (AG_TEDGE *te : FaceEdges(f)) EXPECT_EQ(te->revedge, 0);
    // Its pieces run with the loop: each starts where the surface's loop
    // point starts.
    AG_SPLINE *bs = crv->bs0;
    for (AG_TEDGE *te : FaceEdges(f)) {
      double d[2], A[3], B[3];
      ag_domain(te->pedge, d);
      SurfacePoint(te, d[0], A);
      ag_bs_end_pt(bs, 0, B);
      for (int c = 0; c < 3; c++) EXPECT_NEAR(A[c], B[c], 1e-12);
      bs = bs->next;
    }
    f = f->next;
  } while (f != sh->f);
  EXPECT_GT(mixed, 0);
  ExpectEdgesOnSurfaces(ShellEdges(sh.get()));
  EXPECT_EQ(ag_check(sh.get()), 0);
}

TEST(TopoOps, NaturalBoundary) {
  FacePtr quad(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(ag_face_has_natural_bnd(quad.get()), 1);
  FacePtr seam(SeamFace());
  EXPECT_EQ(ag_face_has_natural_bnd(seam.get()), 1);
  // A diagonal edge ends at no neighbouring corner.
  AG_TEDGE *te = quad->ob->te0;
  ag_ob_delete_as(&te->edge);
  te->edge = LineCurve({0, 0, 0}, {1, 1, 0}, 0, 1);
  EXPECT_EQ(ag_face_has_natural_bnd(quad.get()), 0);
  EXPECT_EQ(ag_face_has_natural_bnd(nullptr), 0);
}

TEST(TopoOps, NearEndFollowsRevedgeAndFlip) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *te = face->ob->te0;
  EXPECT_EQ(ag_te_t_near_end(0.8, te), 1);
  EXPECT_EQ(ag_te_t_near_end(0.2, te), 0);
  EXPECT_EQ(ag_te_t_near_end(0.5, te), 0);  // strictly nearer only
  face->flipnorm = 1;
  EXPECT_EQ(ag_te_t_near_end(0.8, te), 0);
  EXPECT_EQ(ag_te_t_near_end(0.8, nullptr), 0);
}

TEST(TopoOps, DropCoordinate) {
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {1, 2, 3}, {4, 5, 6}, 0, 1),
                             MakeLine(3, {4, 5, 6}, {7, 8, 9}, 1, 2)}));
  ag_crv_drop_coord(crv.get(), 1);
  EXPECT_EQ(crv->dim, 2);
  double P[3];
  ag_eval1_0(1.5, crv.get(), P);
  EXPECT_NEAR(P[0], 5.5, 1e-14);
  EXPECT_NEAR(P[1], 7.5, 1e-14);
  const AG_MMBOX *box = ag_box(crv.get());
  EXPECT_EQ(box->min[0], 1);
  EXPECT_EQ(box->max[1], 9);
  // A rational weight stays last.
  SplinePtr bs(MakeSpline(3, 1, {0, 1}, {1, 2, 3, 2, 4, 5, 6, 1}, 1));
  ag_bs_drop_coord(bs.get(), 0);
  EXPECT_EQ(bs->dim, 2);
  EXPECT_EQ(bs->node0->Pw[1], 3);
  EXPECT_EQ(bs->node0->Pw[2], 2);
}

/* ------------------------------------------------------------------------
 * Continuity
 * ------------------------------------------------------------------------ */

/* Face A on z = 0 over [0, 1]^2 and face B on the given patch, A's right
 * edge (u = 1) twinned with B's left edge (u = 0), in one shell. */
ShellPtr TwoFaces(AG_SURFACE *bsrf) {
  AG_FACE *a = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_FACE *b = QuadFace({1, 0, 0}, {2, 0, 0}, {1, 1, 0});
  ag_db_srf(&b->srf);
  b->srf = bsrf;
  // B's left edge from its own surface.
  AG_TEDGE *bl = b->ob->te0->prev;
  double P[3], Q[3];
  ag_eval_srf_pt(0, 1, bsrf, P);
  ag_eval_srf_pt(0, 0, bsrf, Q);
  ag_ob_delete_as(&bl->edge);
  bl->edge = LineCurve({P[0], P[1], P[2]}, {Q[0], Q[1], Q[2]}, 0, 1);
  MakeTwin(bl, a->ob->te0->next);
  AG_FACE *head = nullptr;
  ag_sh_append_face(a, &head);
  ag_sh_append_face(b, &head);
  return ShellPtr(ag_bld_sh(nullptr, nullptr, nullptr, 0, head));
}

AG_SURFACE *CreasedInTheMiddle() {
  // (1 + u, v, u f(v)) with f = 2 v (1 - v): tangent to z = 0 along u = 0
  // only at v = 0 and v = 1.
  const double f[3] = {0, 1, 0};
  SrfSpec s = GridSpec(3, 1, 2, {0, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{1.0 + i, j / 2.0, i * f[j]};
  });
  return ReadSurface(s).release();
}

TEST(TopoOps, ContinuityCodes) {
  struct Row {
    const char *name;
    AG_SURFACE *(*srf)();
    int code;
  } rows[] = {
      {"coplanar", [] { return PlanePatch({1, 0, 0}, {2, 0, 0}, {1, 1, 0}); }, 1},
      {"right angle", [] { return PlanePatch({1, 0, 0}, {1, 0, 1}, {1, 1, 0}); }, 0},
      {"folded back", [] { return PlanePatch({1, 0, 0}, {0, 0, 0}, {1, 1, 0}); }, 1},
      {"creased in the middle", CreasedInTheMiddle, 0},
  };
  for (const Row &r : rows) {
    ShellPtr sh = TwoFaces(r.srf());
    AG_TEDGE *te = sh->f->ob->te0->next;
    ASSERT_NE(te->twin, nullptr);
    int status = 9;
    EXPECT_EQ(ag_te_gcon(te, &status), r.code) << r.name;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(te->gcon, r.code);
    EXPECT_EQ(te->twin->gcon, r.code);
    // Reset: mode 1 keeps twinned pairs, mode 0 clears them.
    ag_sh_gcon_reset(sh.get(), 1);
    EXPECT_EQ(te->twin->gcon, r.code);
    ag_sh_gcon_reset(sh.get(), 0);
    EXPECT_EQ(te->gcon, -1);
    EXPECT_EQ(te->twin->gcon, -1);
  }
  ShellPtr cube(CubeShell());
  for (AG_TEDGE *te : ShellEdges(cube.get())) EXPECT_EQ(ag_te_gcon(te, nullptr), 0);
  // No twin: -1, on the edge itself.
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  face->ob->te0->gcon = 1;
  EXPECT_EQ(ag_te_gcon_compute(face->ob->te0, nullptr), -1);
  EXPECT_EQ(face->ob->te0->gcon, -1);
}

TEST(TopoOps, RefinementFindsTheFootAndStopsAtAPole) {
  FacePtr apex(ApexFace());
  // At the collapsed side the normal vanishes: no step is taken.
  double uv[2] = {0.3, 1.0};
  const double P[3] = {0.2, 0.5, 0.3};
  EXPECT_EQ(ag_srf_uv_refine(P, uv, apex->srf), 0);
  EXPECT_EQ(uv[0], 0.3);
  EXPECT_EQ(uv[1], 1.0);
  // On a curved sheet the foot is reached from a nearby start.
  AG_SURFACE *bent = CreasedInTheMiddle();
  double S[3], N[3];
  ag_eval_srf_pt(0.4, 0.3, bent, S);
  ag_eval_srf_nrm(0.4, 0.3, bent, N);
  const double Q[3] = {S[0] + 0.01 * N[0], S[1] + 0.01 * N[1], S[2] + 0.01 * N[2]};
  double st[2] = {0.5, 0.4};
  EXPECT_EQ(ag_srf_uv_refine(Q, st, bent), 1);
  EXPECT_NEAR(st[0], 0.4, 1e-9);
  EXPECT_NEAR(st[1], 0.3, 1e-9);
  ag_db_srf(&bent);
}

/* ------------------------------------------------------------------------
 * Loop utilities
 * ------------------------------------------------------------------------ */

TEST(LoopUtil, SpareList) {
  AG_BOUNDARY *spare = nullptr;
  AG_BOUNDARY *made = ag_bnd_take(nullptr, &spare);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->btype, -1);
  ag_bnd_to_list(made, &spare);
  EXPECT_EQ(spare, made);
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *ring = face->ob->te0;
  EXPECT_EQ(ag_bnd_take(ring, &spare), made);
  EXPECT_EQ(spare, nullptr);
  EXPECT_EQ(made->te0, ring);
  EXPECT_EQ(made->next, made);
  made->te0 = nullptr;
  // A ring of two: unlinking its head hands back the other record.
  AG_BOUNDARY *other = ag_bld_bnd(nullptr, made, nullptr, 1, nullptr);
  EXPECT_EQ(ag_bnd_unlink_to_list(made, made, &spare), other);
  EXPECT_EQ(spare, made);
  EXPECT_EQ(made->te0, nullptr);
  EXPECT_EQ(other->next, other);
  EXPECT_EQ(ag_bnd_unlink_to_list(made, other, &spare), other);  // not in that ring
  EXPECT_EQ(ag_bnd_unlink_to_list(other, other, &spare), nullptr);
  EXPECT_EQ(spare->next, other);
  ag_bnd_list_free(&spare);
  EXPECT_EQ(spare, nullptr);
  EXPECT_EQ(face->ob->te0, ring);  // the edges were never the list's
}

AG_BOUNDARY *LoopOn(AG_FACE *face, const std::vector<std::vector<double>> &pts,
                    const std::vector<double> &pe_tol = {}) {
  AG_TEDGE *first = nullptr;
  for (size_t i = 0; i < pts.size(); i++) {
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, nullptr, 0, -1, -1, 1,
                             LineCurve(pts[i], pts[(i + 1) % pts.size()], 0, 1),
                             i < pe_tol.size() ? pe_tol[i] : 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, face, 0, first);
  ag_bnd_set_box(bnd);
  return bnd;
}

TEST(LoopUtil, QuadrilateralLoops) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  struct Row {
    const char *name;
    std::vector<std::vector<double>> pts;
    std::vector<double> tol;
    int result;
  } rows[] = {
      {"counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, 1},
      {"from another corner", {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {}, 1},
      {"clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {}, -1},
      {"toleranced", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0, 1e-7, 0}, 2},
      {"negative zero tolerance", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {-0.0}, 1},
      {"diagonal", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, {}, 0},
      {"triangle", {{0, 0}, {1, 0}, {1, 1}}, {}, 0},
  };
  for (const Row &r : rows) {
    AG_BOUNDARY *bnd = LoopOn(face.get(), r.pts, r.tol);
    EXPECT_EQ(ag_bnd_is_quad(bnd), r.result) << r.name;
    bnd->owner = nullptr;
    ag_db_bnd(&bnd);
  }
  EXPECT_EQ(ag_bnd_is_quad(face->ob), 1);
}

TEST(LoopUtil, SpanCountsAndSidePoints) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  ag_bnd_set_box(face->ob);
  EXPECT_EQ(ag_bnd_count_spans(face->ob), 4);
  // Single cubic spans count one each; a three-span piece three.
  AG_TEDGE *te = face->ob->te0;
  for (int k = 0; k < 4; k++, te = te->next) {
    double a[2], b[2];
    ag_eval1_0(0, te->pedge, a);
    ag_eval1_0(1, te->pedge, b);
    std::vector<double> pts;
    for (int i = 0; i <= 3; i++)
      for (int c = 0; c < 2; c++) pts.push_back(a[c] + (b[c] - a[c]) * i / 3);
    ag_ob_delete_as(&te->pedge);
    te->pedge = MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, pts)});
  }
  EXPECT_EQ(ag_bnd_count_spans(face->ob), 4);
  ag_ob_delete_as(&te->pedge);
  te->pedge = MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 3, 3, 3},
                                       {0, 0, 0.2, 0, 0.4, 0, 0.5, 0, 0.6, 0, 0.8, 0, 1, 0})});
  EXPECT_EQ(ag_bnd_count_spans(face->ob), 6);
  // Left of the bottom edge is inside the square, right of it outside.
  double L[2], R[2];
  EXPECT_EQ(ag_bnd_pt_left(face->ob, L), 0);
  EXPECT_EQ(ag_bnd_pt_right(face->ob, R), 0);
  EXPECT_GT(L[1], 0);
  EXPECT_LT(R[1], 0);
  EXPECT_LT(L[1], 1e-8);
  int on = 0;
  EXPECT_EQ(ag_pt_in_bnd(L[0], L[1], face->ob->te0, 1, &on), 1);
  EXPECT_EQ(ag_pt_in_bnd(R[0], R[1], face->ob->te0, 1, &on), 0);
}

}  // namespace

namespace {

TEST(TopoOps, PartsAndAssembliesCopyAndFlipThroughTheirShells) {
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, CubeShell());
  AG_ASSEMBLY *asy = static_cast<AG_ASSEMBLY *>(ag_ob_new(AG_ID_ASSEMBLY));
  asy->part0 = part;
  part->owner = asy;
  part->next = part->prev = part;
  AG_OB *copy = ag_ob_copy(asy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ag_compare(copy, asy), 0);
  EXPECT_EQ(ag_check(copy), 0);
  AG_OB *ob = copy;
  EXPECT_EQ(ag_ob_flip(&ob), 0);
  AG_SHELL *sh = static_cast<AG_ASSEMBLY *>(copy)->part0->oshell;
  EXPECT_EQ(sh->outer, -1);
  EXPECT_EQ(sh->f->flipnorm, 1);
  EXPECT_EQ(part->oshell->outer, 1);  // the source is untouched
  ob = part;
  EXPECT_EQ(ag_ob_flip(&ob), 0);
  EXPECT_EQ(part->oshell->outer, -1);
  // A face flips by reversal: its flag stays, its surface turns.
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  double N[3];
  ob = face.get();
  EXPECT_EQ(ag_ob_flip(&ob), 0);
  ag_eval_srf_nrm(0.5, 0.5, face->srf, N);
  EXPECT_NEAR(N[2], -1, 1e-12);
  EXPECT_EQ(face->flipnorm, 0);
  ag_ob_delete(&copy);
  AG_OB *a = asy;
  ag_ob_delete(&a);
}

}  // namespace
