// Shells of single surfaces: faces cut along every crease knot line and
// joined by twins, checked by face and twin counts, the closed flag, the
// kernel's shell check and the agreement of both twins' surface images
// along every shared edge; the twin-keeping edge split and its refusals;
// the side test of straight p-curves; a cut that cannot be made.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "af_malloc_fail.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

AG_SURFACE *Take(SrfPtr s) { return s.release(); }

/* Degree-1 surface over the polyline prof (u) swept by the polyline path
 * (v) added to it: S(i, j) = prof[i] + path[j]. */
SrfSpec SumSpec(const std::vector<Pt3> &prof, const std::vector<Pt3> &path) {
  std::vector<double> ub, vb;
  for (size_t i = 0; i < prof.size(); i++) ub.push_back((double)i);
  for (size_t j = 0; j < path.size(); j++) vb.push_back((double)j);
  return GridSpec(3, 1, 1, ub, vb, [&](int i, int j) {
    const Pt3 &a = prof[(size_t)i], &b = path[(size_t)j];
    return std::vector<double>{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  });
}

/* A square of side 2 r about the origin in the plane spanned by x and z
 * axes e1, e2, closed (first corner repeated), centred at c. */
std::vector<Pt3> Square(double r, const Pt3 &c, const Pt3 &e1, const Pt3 &e2) {
  const double k[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  std::vector<Pt3> out;
  for (const auto &q : k)
    out.push_back({c[0] + r * (q[0] * e1[0] + q[1] * e2[0]),
                   c[1] + r * (q[0] * e1[1] + q[1] * e2[1]),
                   c[2] + r * (q[0] * e1[2] + q[1] * e2[2])});
  return out;
}

void SurfacePoint(AG_TEDGE *te, double t, double *P) {
  double uv[2];
  ag_eval1_0(t, te->pedge, uv);
  ag_eval_srf_pt(uv[0], uv[1], ag_te_face(te)->srf, P);
}

/* Twins name each other, one of the two owns the 3D curve, and both
 * faces' surface images and the 3D curve agree along the pair. */
int CheckTwins(AG_SHELL *sh) {
  int pairs = 0;
  for (AG_TEDGE *te : ShellEdges(sh)) {
    if (!te->twin) continue;
    EXPECT_EQ(te->twin->twin, te);
    EXPECT_EQ((te->edge != nullptr) + (te->twin->edge != nullptr), 1);
    AG_CURVE *e = ag_te_edge(te);
    double d[2];
    ag_domain(te->pedge, d);
    for (int k = 0; k <= 4; k++) {
      const double t = d[0] + (d[1] - d[0]) * k / 4;
      double A[3], B[3], C[3];
      SurfacePoint(te, t, A);
      SurfacePoint(te->twin, -t, B);
      ag_eval1_0(te->revedge ? -t : t, e, C);
      for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(A[c], B[c], 1e-12);
        EXPECT_NEAR(A[c], C[c], 1e-12);
      }
    }
    if (te->edge) pairs++;
  }
  return pairs;
}

struct ShellCase {
  const char *name;
  SrfSpec spec;
  int faces, edges, pairs, outer;
};

TEST(SrfToSh, FacesTwinsAndClosedFlag) {
  const Pt3 X = {1, 0, 0}, Y = {0, 1, 0}, O = {0, 0, 0};
  SrfSpec plane = SumSpec({{0, 0, 0}, {2, 0, 0}}, {{0, 0, 0}, {0, 1, 0}});
  SrfSpec ell = SumSpec({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {0, 0, 1}});
  // A flat sheet of 3 x 2 spans: knots everywhere, no crease.
  SrfSpec flat = SumSpec({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
                         {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}});
  // A square tube bent once along its axis, closed around (v): creases
  // at the bend and at the tube's four edges.
  std::vector<Pt3> ring = Square(1, O, X, Y);
  SrfSpec tube = SumSpec({{0, 0, 0}, {0, 0, 1}, {0, 0.5, 2}}, ring);
  tube.formv = 1;
  // A square torus: closed both ways, 4 x 4 creased faces.
  // Rows are squares of half-width 3 + a at height b, (a, b) around a
  // square: a picture frame.
  const double ab[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  const double dirs[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  SrfSpec torus = GridSpec(3, 1, 1, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, [&](int i, int j) {
    const double w = 3 + ab[j][0];
    return std::vector<double>{w * dirs[i][0], w * dirs[i][1], ab[j][1]};
  });
  torus.formu = torus.formv = 1;
  // Smooth rational quarter arcs (double knots) meet without a crease.
  SrfSpec sphere = SphereSpec(2);
  sphere.formv = 1;
  const ShellCase cases[] = {
      {"plane", plane, 1, 4, 0, 0},   {"ell", ell, 2, 8, 1, 0},
      {"flat", flat, 1, 4, 0, 0},     {"tube", tube, 8, 32, 12, 0},
      {"torus", torus, 16, 64, 32, 1}, {"sphere", sphere, 1, 4, 1, 1},
  };
  for (const ShellCase &c : cases) {
    SCOPED_TRACE(c.name);
    AG_SURFACE *srf = Take(ReadSurface(c.spec));
    ASSERT_NE(srf, nullptr);
    ShellPtr sh(ag_srf_to_sh(&srf));
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(srf, nullptr);
    EXPECT_EQ(FaceCount(sh.get()), c.faces);
    EXPECT_EQ((int)ShellEdges(sh.get()).size(), c.edges);
    EXPECT_EQ(CheckTwins(sh.get()), c.pairs);
    EXPECT_EQ(sh->outer, c.outer);
    EXPECT_EQ(ag_check(sh.get()), 0);
    // Every face is smooth: none can be cut again.
    AG_FACE *f = sh->f;
    do {
      EXPECT_EQ(ag_face_split_creases(f), 0);
      EXPECT_EQ(f->next->prev, f);
      EXPECT_EQ(f->owner, sh.get());
      f = f->next;
    } while (f != sh->f);
    EXPECT_EQ(FaceCount(sh.get()), c.faces);
  }
}

TEST(SrfToSh, EveryFailedAllocationLeavesSomethingWhole) {
  // Fail each allocation of a two-face shell build in turn (the leak
  // checker sees what each attempt leaves).  Before the face exists the
  // build gives null and the surface stays with the caller as it was.  A
  // failure in the crease cut, whose result the build does not examine,
  // leaves a shell whose only fault is the uncut crease: its edges along
  // the crease are not tangent-continuous (tedge check 35), every edge
  // has its curves.
  const SrfSpec ell = SumSpec({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {0, 0, 1}});
  SrfPtr fresh = ReadSurface(ell);
  ASSERT_TRUE(fresh);
  int nulls = 0, uncut = 0;
  for (int k = 1;; k++) {
    SCOPED_TRACE(k);
    AG_SURFACE *srf = Take(ReadSurface(ell));
    ASSERT_NE(srf, nullptr);
    bool fired;
    ShellPtr sh;
    {
      MallocFailure fail(k);
      sh.reset(ag_srf_to_sh(&srf));
      fired = fail.fired();
    }
    if (!sh) {
      EXPECT_TRUE(fired);
      ASSERT_NE(srf, nullptr);
      EXPECT_EQ(0, ag_compare(srf, fresh.get()));
      ag_ob_delete_as(&srf);
      nulls++;
      continue;
    }
    EXPECT_EQ(srf, nullptr);
    if (!fired) {
      EXPECT_EQ(FaceCount(sh.get()), 2);
      EXPECT_EQ(ag_check(sh.get()), 0);
      break;
    }
    bool kinked = false;
    for (AG_TEDGE *te : ShellEdges(sh.get())) {
      const int code = ag_check(te);
      EXPECT_TRUE(code == 0 || code == 35) << code;
      kinked |= code == 35;
    }
    uncut += kinked;
  }
  EXPECT_GT(nulls, 0);
  EXPECT_GT(uncut, 0);
}

TEST(SrfToSh, CreaseEdgeOwnedByTheLeftFace) {
  AG_SURFACE *srf = Take(ReadSurface(SumSpec({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                                             {{0, 0, 0}, {0, 0, 1}})));
  ShellPtr sh(ag_srf_to_sh(&srf));
  ASSERT_NE(sh, nullptr);
  AG_FACE *left = sh->f, *right = left->next;
  double dl[4], dr[4];
  ag_domain(left->srf, dl);
  ag_domain(right->srf, dr);
  EXPECT_EQ(dl[2], 1.0);
  EXPECT_EQ(dr[0], 1.0);
  // The left face's second edge is the cut, running up u = 1 and owning
  // the 3D line from (1, 0, 0) to (1, 0, 1), a crease.
  AG_TEDGE *cut = left->ob->te0->next;
  ASSERT_NE(cut->edge, nullptr);
  ASSERT_NE(cut->twin, nullptr);
  EXPECT_EQ(ag_te_face(cut->twin), right);
  EXPECT_EQ(cut->gcon, 0);
  EXPECT_EQ(cut->twin->revedge, 1);
  double P[3], Q[3];
  ag_crv_end_pt(cut->edge, 0, P);
  ag_crv_end_pt(cut->edge, 1, Q);
  EXPECT_EQ(P[0], 1.0);
  EXPECT_EQ(P[2], 0.0);
  EXPECT_EQ(Q[2], 1.0);
  // The bottom of each face is its loop's head.
  EXPECT_EQ(ag_pcrv_domain_side(left->ob->te0->pedge, 0, 1, 0, 1, 1e-10, 1e-10), 1);
  EXPECT_EQ(ag_pcrv_domain_side(right->ob->te0->pedge, 1, 2, 0, 1, 1e-10, 1e-10), 1);
}

TEST(SrfToSh, RefusesWhatIsNoSurface) {
  EXPECT_EQ(ag_srf_to_sh(nullptr), nullptr);
  AG_SURFACE *none = nullptr;
  EXPECT_EQ(ag_srf_to_sh(&none), nullptr);
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_SURFACE *wrong = reinterpret_cast<AG_SURFACE *>(face.get());
  EXPECT_EQ(ag_srf_to_sh(&wrong), nullptr);
  EXPECT_NE(wrong, nullptr);
}

/* A cut whose far side holds no straight edge cannot be made: the face
 * stays whole along the line, -1 comes back and nothing recurses. */
TEST(SrfToSh, CutThatCannotBeMadeLeavesTheFaceWhole) {
  AG_SURFACE *srf = Take(ReadSurface(SumSpec({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                                             {{0, 0, 0}, {0, 0, 1}})));
  FacePtr face(ag_face_from_srf(srf));
  ASSERT_NE(face, nullptr);
  // Bend the top edge's p-curve into two pieces: no longer on side 3.
  AG_TEDGE *top = face->ob->te0->next->next;
  AG_CURVE *bent = MakeCurve(2, {MakeSpline(2, 1, {0, 1}, {2, 1, 1, 1}),
                                 MakeSpline(2, 1, {1, 2}, {1, 1, 0, 1})});
  ag_db_crv(&top->pedge);
  top->pedge = bent;
  bent->owner = top;
  EXPECT_EQ(ag_face_split_creases(face.get()), -1);
  EXPECT_EQ(face->next, face.get());
  // The bottom was split before the top was found wanting; the loop
  // still runs head to tail around the whole domain.
  std::vector<AG_TEDGE *> e = FaceEdges(face.get());
  ASSERT_EQ(e.size(), 5u);
  for (size_t i = 0; i < e.size(); i++) {
    double A[2], B[2];
    ag_crv_end_pt(e[i]->pedge, 1, A);
    ag_crv_end_pt(e[(i + 1) % e.size()]->pedge, 0, B);
    EXPECT_EQ(A[0], B[0]);
    EXPECT_EQ(A[1], B[1]);
    EXPECT_EQ(e[i]->owner, face->ob);
  }
  double d[4];
  ag_domain(face->srf, d);
  EXPECT_EQ(d[2], 2.0);
}

TEST(SrfToSh, SplitTwinKeepsPairs) {
  // The seam face's u = 0 edge runs down with no curve; its twin (u = 1)
  // owns the seam line.
  FacePtr face(SeamFace());
  std::vector<AG_TEDGE *> e = FaceEdges(face.get());
  AG_TEDGE *seam = e[3], *owner = e[1];
  ASSERT_EQ(seam->twin, owner);
  double d[2], od[2];
  ag_domain(seam->pedge, d);
  ag_domain(owner->pedge, od);
  // Within the scaled tolerance of either end: nothing happens.
  EXPECT_EQ(ag_te_split_twin(d[0] + 1e-11, -(d[0] + 1e-11), -d[0], seam), 1);
  EXPECT_EQ(ag_te_split_twin(d[1] - 1e-11, -(d[1] - 1e-11), -d[1], seam), 2);
  EXPECT_EQ(ag_te_split_twin(0.5 * (d[0] + d[1]), -d[0], 0, seam), -2);
  EXPECT_EQ(ag_te_split_twin(0.5 * (d[0] + d[1]), -0.5 * (d[0] + d[1]), -d[1], seam), -3);
  EXPECT_EQ(FaceEdges(face.get()).size(), 4u);
  const double t = d[0] + 0.25 * (d[1] - d[0]);
  ASSERT_EQ(ag_te_split_twin(t, -t, -t, seam), 0);
  e = FaceEdges(face.get());
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(seam->next->twin, owner->prev);
  EXPECT_EQ(owner->prev->twin, seam->next);
  EXPECT_EQ(seam->twin, owner);
  double s[2], n[2];
  ag_domain(seam->pedge, s);
  ag_domain(seam->next->pedge, n);
  EXPECT_EQ(s[1], t);
  EXPECT_EQ(n[0], t);
  EXPECT_EQ(ag_check(face.get()), 0);
}

TEST(SrfToSh, DomainSides) {
  struct Row {
    std::vector<double> a, b;
    int side;
  } rows[] = {
      {{0, 0}, {1, 0}, 1},   {{1, 0}, {1, 2}, 2},     {{1, 2}, {0, 2}, 3},
      {{0, 2}, {0, 0}, 4},   {{0, 0}, {1, 2}, 0},     {{0.5, 0}, {0.5, 2}, 0},
      {{0, 1}, {1, 1}, 0},   {{0, 0}, {1e-12, 0}, 0},
  };
  for (const Row &r : rows) {
    AG_CURVE *c = LineCurve(r.a, r.b, 0, 1);
    EXPECT_EQ(ag_pcrv_domain_side(c, 0, 1, 0, 2, 1e-10, 1e-10), r.side) << r.a[0] << r.a[1];
    ag_db_crv(&c);
  }
  EXPECT_EQ(ag_pcrv_domain_side(nullptr, 0, 1, 0, 1, 1e-10, 1e-10), 0);
}

}  // namespace
