/* test_bld_off.cpp: level-set curve pairs on surfaces of faces: plane
 * sections of a sphere on their analytic circles with the (u, v) curve's
 * image on the 3-D curve, a straight section of a plane as straight
 * cubics with (u, v) quadratics, the caller's surface back in the header,
 * a vanishing gradient reported, refinement off and too deep, pieces
 * left out where a negative root mark is followed by mark 0, and faces
 * through the level-curve walk. */
#include <gtest/gtest.h>
#include <math.h>

#include <functional>

#include "ag/ag_level_crvs.h"
#include "ag/ag_zero.h"
#include "offset_util.h"

namespace {

AG_SURFACE *plane_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_plane_dist_srf(patch, static_cast<const double *>(data));
}

struct Pair {
  AG_CURVE *crv, *pcrv;
};
std::vector<Pair> Pairs(AG_XSS_HEADER *h) {
  std::vector<Pair> out;
  for (AG_XSS_CSEG *c = h->cseg0; c;) {
    out.push_back({c->crv, c->pcrvA});
    c = c->next == h->cseg0 ? nullptr : c->next;
  }
  return out;
}

void Domain(AG_CURVE *c, double *t0, double *t1) {
  *t0 = *c->bs0->node0->t;
  *t1 = *c->bs0->prev->noden->t;
}

/* The level function x^2 y on a patch of the plane z = 0 of degree 2 in u
 * (x linear in u) and 1 in v (y = v's coordinate): its control values
 * are the blossom values x0^(2-i) x2^i of the patch's end values in u
 * times the rows' y.  Its zero set crosses x = 0 on the x axis, where the
 * gradient (2 x y, x^2) vanishes. */
AG_SURFACE *kink_fn(AG_SURFACE *patch, void *) {
  const double none[4] = {0, 0, 0, 0};
  AG_SURFACE *F = ag_srf_plane_dist_srf(patch, none);
  if (!F || patch->mu != 2 || patch->mv != 1) {
    if (F) ag_db_srf(&F);
    return nullptr;
  }
  const bool rat = patch->ratu || patch->ratv;
  AG_SNODE *c0 = patch->node0, *c2 = c0->unext->unext;
  AG_SNODE *pc = patch->node0, *fc = F->node0;
  for (int i = 0; i <= 2; i++, pc = pc->unext, fc = fc->unext) {
    AG_SNODE *p = pc, *f = fc, *a = c0, *b = c2;
    for (int j = 0; j <= 1; j++, p = p->vnext, f = f->vnext, a = a->vnext, b = b->vnext) {
      const double x0 = a->Pw[0] / (rat ? a->Pw[3] : 1.0), x2 = b->Pw[0] / (rat ? b->Pw[3] : 1.0);
      const double y = p->Pw[1] / (rat ? p->Pw[3] : 1.0);
      f->Pw[0] = pow(x0, 2 - i) * pow(x2, i) * y;
    }
  }
  return F;
}

int SpanCount(AG_CURVE *c) {
  int n = 0;
  AG_SPLINE *b = c->bs0;
  do {
    n += b->n;
    b = b->next;
  } while (b != c->bs0);
  return n;
}

TEST(BldOff, SphereSectionsLieOnTheirCircles) {
  const double C[3] = {0, 0, 0}, R = 2.0;
  SurfPtr S(MakeSphere(C, R));
  ASSERT_TRUE(S);
  for (double s : {0.0, 0.5 * R, 0.9 * R}) {
    SCOPED_TRACE(s);
    const double ftol = 1e-4;
    AG_XSS_HEADER *h = ag_bld_xssh(nullptr, S.get(), 0.0, ftol, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    const double plane[4] = {0, 0, 1, -s};
    int status = 0;
    ag_bld_off(h, plane_fn, (void *)plane, 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h->srfB, S.get());
    EXPECT_EQ(h->zero_fn, nullptr);
    const auto pairs = Pairs(h);
    ASSERT_GE(pairs.size(), 1u);
    const double rho = sqrt(R * R - s * s);
    for (const Pair &p : pairs) {
      ASSERT_TRUE(p.crv && p.pcrv);
      EXPECT_EQ(p.crv->dim, 3);
      EXPECT_EQ(p.pcrv->dim, 2);
      double t0, t1;
      Domain(p.crv, &t0, &t1);
      for (int k = 0; k <= 100; k++) {
        const double t = t0 + (t1 - t0) * k / 100.0;
        double X[3], uv[3] = {0, 0, 0}, Y[3];
        ag_eval_crv_pt(t, p.crv, X);
        EXPECT_NEAR(hypot(X[0], X[1]), rho, ftol);
        EXPECT_NEAR(X[2], s, ftol);
        ag_eval_crv_pt(t, p.pcrv, uv);
        ag_eval_srf_pt(uv[0], uv[1], S.get(), Y);
        EXPECT_NEAR(Y[2], s, ftol);
        EXPECT_NEAR(hypot(Y[0], Y[1]), rho, ftol);
      }
    }
    ag_ob_delete_as(&h);
  }
}

TEST(BldOff, StraightSectionIsStraightCubicsAndQuadratics) {
  SrfPtr S = ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{2.0 * i, 3.0 * j, 0.0};
  }));
  ASSERT_TRUE(S);
  AG_XSS_HEADER *h = ag_bld_xssh(nullptr, S.get(), 0.0, 1e-5, nullptr, nullptr, nullptr);
  const double plane[4] = {1, 0.2, 0, -0.9};
  int status = 0;
  ag_bld_off(h, plane_fn, (void *)plane, 1, &status);
  EXPECT_EQ(status, 0);
  const auto pairs = Pairs(h);
  ASSERT_EQ(pairs.size(), 1u);
  AG_SPLINE *b = pairs[0].crv->bs0;
  do {
    ASSERT_EQ(b->m, 3);
    double P[4][3];
    AG_CNODE *n = b->node0;
    for (int k = 0; k < 4; k++, n = n->next) {
      const double w = b->rat == -1 ? n->Pw[3] : 1.0;
      for (int c = 0; c < 3; c++) P[k][c] = n->Pw[c] / w;
    }
    const double d = ag_v_dist(P[0], P[3], 3);
    EXPECT_NEAR(ag_v_dist(P[0], P[1], 3), 0.3333333333 * d, 1e-9);
    EXPECT_NEAR(ag_v_dist(P[3], P[2], 3), 0.3333333333 * d, 1e-9);
    b = b->next;
  } while (b != pairs[0].crv->bs0);
  AG_SPLINE *q = pairs[0].pcrv->bs0;
  EXPECT_EQ(q->m, 2);
  EXPECT_NE(q->rat, 0);
  ag_ob_delete_as(&h);
}

TEST(BldOff, SphereFaceSectionThroughTheWalk) {
  const double C[3] = {0, 0, 0}, R = 2.0;
  AG_FACE *f = ag_face_from_srf(MakeSphere(C, R));
  ASSERT_TRUE(f);
  OwnedOb keep(f);
  const double P[3] = {0, 0, 1.0}, N[3] = {0, 0, 1};
  AG_LIST *list = nullptr;
  EXPECT_EQ(ag_ob_plane_section(f, P, N, 1e-4, &list), 0);
  ASSERT_TRUE(list);
  OwnedOb hold(list);
  const int n = ag_ob_count(list);
  ASSERT_GE(n, 1);
  const double rho = sqrt(R * R - 1.0);
  for (int i = 0; i < n; i++) {
    AG_CURVE *c = static_cast<AG_CURVE *>(ag_ob_get(list, i));
    double t0, t1;
    Domain(c, &t0, &t1);
    for (int k = 0; k <= 20; k++) {
      double X[3];
      ag_eval_crv_pt(t0 + (t1 - t0) * k / 20.0, c, X);
      EXPECT_NEAR(hypot(X[0], X[1]), rho, 1e-4);
      EXPECT_NEAR(X[2], 1.0, 1e-4);
    }
  }
}

TEST(BldOff, VanishingGradientOnTheTraceReportsItsRoutine) {
  // The trace of x^2 y along the x axis from x = -1 to 1: the shoulder
  // search starts at the middle (0, 0), where the gradient vanishes.
  SrfPtr S = ReadSurface(GridSpec(3, 2, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{-1.0 + i, j ? 1.0 : -1.0, 0.0};
  }));
  ASSERT_TRUE(S);
  HookLog log;
  AG_XSS_HEADER *h = ag_bld_xssh(nullptr, S.get(), 0.0, 1e-5, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  int status = 0;
  ag_bld_off(h, kink_fn, nullptr, 1, &status);
  EXPECT_EQ(status, AG_ERR_BLD_OFF);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].routine, AG_ERR_BLD_OFF);
  EXPECT_EQ(log.calls[0].error, 1);
  EXPECT_EQ(log.calls[0].category, AG_ERR_CATEGORY);
  EXPECT_EQ(log.calls[0].severity, 2);
  EXPECT_TRUE(Pairs(h).empty());
  EXPECT_EQ(h->srfB, S.get());
  ag_ob_delete_as(&h);
}

/* The section by the plane x + y = 0.7 of a wavy bicubic, its 3-D curve's
 * spans and its largest distance from the surface. */
struct Section {
  int status = -1;
  size_t pairs = 0;
  int spans = 0;
  double off_surface = 0.0;
  std::vector<double> samples;  // points of the 3-D curve
};
Section WavySection(AG_SURFACE *S, int refine, double ftol) {
  Section out;
  AG_XSS_HEADER *h = ag_bld_xssh(nullptr, S, 0.0, ftol, nullptr, nullptr, nullptr);
  if (!h) return out;
  const double plane[4] = {1, 1, 0, -0.7};
  out.status = 0;
  ag_bld_off(h, plane_fn, (void *)plane, refine, &out.status);
  EXPECT_EQ(h->srfB, S);
  const auto pairs = Pairs(h);
  out.pairs = pairs.size();
  for (const Pair &p : pairs) {
    out.spans += SpanCount(p.crv);
    double t0, t1;
    Domain(p.crv, &t0, &t1);
    for (int k = 0; k <= 100; k++) {
      double X[3], uv[2], F[3];
      ag_eval_crv_pt(t0 + (t1 - t0) * k / 100.0, p.crv, X);
      out.samples.insert(out.samples.end(), X, X + 3);
      EXPECT_NEAR(X[0] + X[1], 0.7, fmax(2 * ftol, 1e-9));
      if (ag_pt_srf_param(S, X, 0, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], S, F) < 0) continue;
      out.off_surface = fmax(out.off_surface, ag_v_dist(X, F, 3));
    }
  }
  ag_ob_delete_as(&h);
  return out;
}

TEST(BldOff, RefinementOffKeepsTheFirstFitsAndTooDeepRefinementFails) {
  SrfPtr S = ReadSurface(GridSpec(3, 3, 3, {0, 0.5, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i / 4.0, j / 3.0, 0.3 * sin(i + 0.5 * j)};
  }));
  ASSERT_TRUE(S);
  // Refined: on the surface within the tolerance.
  const Section fine = WavySection(S.get(), 1, 1e-5);
  EXPECT_EQ(fine.status, 0);
  ASSERT_EQ(fine.pairs, 1u);
  EXPECT_LE(fine.off_surface, 1e-5);
  // Refinement off: each piece is its first fit, whatever the tolerance
  // (the same curve at 1e-5 and 1e-15), fewer spans, off the surface by
  // more than the tolerance.
  const Section first = WavySection(S.get(), 0, 1e-5);
  const Section first_tight = WavySection(S.get(), 0, 1e-15);
  EXPECT_EQ(first.status, 0);
  ASSERT_EQ(first.pairs, 1u);
  EXPECT_LT(first.spans, fine.spans);
  EXPECT_GT(first.off_surface, 1e-5);
  EXPECT_EQ(first_tight.spans, first.spans);
  ASSERT_EQ(first_tight.samples.size(), first.samples.size());
  for (size_t k = 0; k < first.samples.size(); k++)
    EXPECT_NEAR(first_tight.samples[k], first.samples[k], 1e-14);
  // A tolerance no fit can meet: the refinement runs past its depth limit
  // and the piece fails (no curve, no error).
  const Section deep = WavySection(S.get(), 1, 1e-15);
  EXPECT_EQ(deep.status, 0);
  EXPECT_EQ(deep.pairs, 0u);
}

/* The fitter's roots edited before it runs: of the first `edits` pieces
 * (a negative mark followed by a positive one, in ring order) the end
 * root's mark set to 0; the chords between the edited pieces' roots
 * summed. */
struct MarkEdits {
  int edits = 0;
  int made = 0;
  double chords = 0;
  size_t pairs = 0;  // the csegs made
};
MarkEdits g_marks;

int EditedMarksFitter(AG_XSS_HEADER *h, int refine, int *status) {
  for (AG_XSS_PSEG *p = h->pseg0; p;) {
    AG_ZERO_ROOT *first = p->root0, *r = first;
    if (r) do {
        AG_ZERO_ROOT *s = r->next;
        if (g_marks.made < g_marks.edits && r->kind < 0 && s && s != first && s->kind >= 1) {
          g_marks.made++;
          g_marks.chords += ag_v_dist(r->P, s->P, 3);
          s->kind = 0;
        }
        r = s;
      } while (r && r != first);
    p = p->next == h->pseg0 ? nullptr : p->next;
  }
  return ag_bld_off_csegs(h, refine, status);
}

/* The section z = s of the sphere through the zero-set run as ag_bld_off
 * drives it, with `edits` marks edited: the summed length of the 3-D
 * curves (every sample checked on the circle). */
double EditedSectionLength(AG_SURFACE *S, double R, double s, int edits, MarkEdits *out) {
  const double ftol = 1e-5, plane[4] = {0, 0, 1, -s};
  AG_XSS_HEADER *h = ag_bld_xssh(nullptr, S, 0.0, ftol, nullptr, nullptr, nullptr);
  if (!h) return -1;
  int status = 0;
  AG_SURFACE *copy = ag_srf_zero_homog_copy(S, &status);
  EXPECT_TRUE(copy);
  AG_ZERO_FN_REC rec = {plane_fn, (void *)plane};
  h->srfB = copy;
  h->zero_fn = &rec;
  g_marks = MarkEdits();
  g_marks.edits = edits;
  ag_srf_zero_run(h, EditedMarksFitter, 1, &status);
  *out = g_marks;
  h->zero_fn = nullptr;
  h->srfB = S;
  ag_db_srf(&copy);
  EXPECT_EQ(status, 0);
  double len = 0;
  const double rho = sqrt(R * R - s * s);
  out->pairs = Pairs(h).size();
  for (const Pair &p : Pairs(h)) {
    double t0, t1, X0[3];
    Domain(p.crv, &t0, &t1);
    ag_eval_crv_pt(t0, p.crv, X0);
    for (int k = 1; k <= 400; k++) {
      double X[3];
      ag_eval_crv_pt(t0 + (t1 - t0) * k / 400.0, p.crv, X);
      EXPECT_NEAR(hypot(X[0], X[1]), rho, ftol);
      EXPECT_NEAR(X[2], s, ftol);
      len += ag_v_dist(X0, X, 3);
      ag_v_copy(X, X0, 3);
    }
  }
  ag_ob_delete_as(&h);
  return len;
}

TEST(BldOff, ANegativeMarkFollowedByMarkZeroStartsNoPiece) {
  const double C[3] = {0, 0, 0}, R = 2.0, s = 0.5;
  SurfPtr S(MakeSphere(C, R));
  ASSERT_TRUE(S);
  MarkEdits none, one, all;
  const double full = EditedSectionLength(S.get(), R, s, 0, &none);
  EXPECT_EQ(none.made, 0);
  EXPECT_NEAR(full, 2 * M_PI * sqrt(R * R - s * s), 1e-3);
  // One piece left out: the rest stays on the circle, shorter by at least
  // the chord between the dropped piece's roots.
  const double less = EditedSectionLength(S.get(), R, s, 1, &one);
  ASSERT_EQ(one.made, 1);
  EXPECT_GT(one.chords, 0.01);
  EXPECT_LE(less, full - one.chords + 1e-6);
  EXPECT_GT(less, 0.0);
  // Every piece left out: no curve at all.
  const double nothing = EditedSectionLength(S.get(), R, s, 1000, &all);
  EXPECT_GT(all.made, 1);
  EXPECT_EQ(all.pairs, 0u);
  EXPECT_EQ(nothing, 0.0);
}

}  // namespace

namespace {

/* The exact locus a level curve traces, as a condition G(u, v) = 0 on the
 * surface computed from the surface alone (not from the level function's
 * patches): a plane's signed distance, or the unit normal's component
 * along a view direction. */
struct Locus {
  AG_SURFACE *S;
  const double *n;  // unit plane normal, or unit view direction
  double c;         // plane offset (n.X = c); unused for a horizon
  bool horizon;
};
bool LocusG(const Locus &L, double u, double v, double *g) {
  double X[3], Su[3], Sv[3], N[3];
  if (ag_eval_srf_d1(u, v, L.S, X, Su, Sv) < 0) return false;
  if (!L.horizon) {
    *g = ag_v_dot(L.n, X, 3) - L.c;
    return true;
  }
  ag_v_cross(Su, Sv, N);
  if (ag_v_unit(N, 3) != 1) return false;
  *g = ag_v_dot(N, L.n, 3);
  return true;
}

/* The 3-D distance of X from the locus: X inverted onto the surface, then
 * Newton along G's gradient (central differences) until G is at
 * rounding; -1 when either step fails. */
double LocusDistance(const Locus &L, const double *X) {
  double uv[2];
  if (ag_pt_srf_param(L.S, X, 0, uv) < 0) return -1;
  const double h = 1e-6;
  for (int it = 0; it < 40; it++) {
    double g, gu0, gu1, gv0, gv1;
    if (!LocusG(L, uv[0], uv[1], &g)) return -1;
    if (fabs(g) < 1e-15) break;
    if (!LocusG(L, uv[0] - h, uv[1], &gu0) || !LocusG(L, uv[0] + h, uv[1], &gu1) ||
        !LocusG(L, uv[0], uv[1] - h, &gv0) || !LocusG(L, uv[0], uv[1] + h, &gv1))
      return -1;
    const double gu = (gu1 - gu0) / (2 * h), gv = (gv1 - gv0) / (2 * h);
    const double q = gu * gu + gv * gv;
    if (q == 0) return -1;
    uv[0] -= g * gu / q;
    uv[1] -= g * gv / q;
  }
  double Y[3];
  if (ag_eval_srf_pt(uv[0], uv[1], L.S, Y) < 0) return -1;
  return ag_v_dist(X, Y, 3);
}

AG_SURFACE *horizon_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_horizon_fn_srf(patch, static_cast<const double *>(data));
}

TEST(BldOff, LevelCurvesLieOnTheirExactLociWhateverTheFunctionsScale) {
  // Each level curve pair against the locus it traces: a level function
  // of small slope (a plane's equation scaled down, a silhouette's) must
  // not leave the fitted points off the locus by |F| / |grad F|.
  const double C[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  SurfPtr sphere(MakeSphere(C, 2.0));
  SurfPtr torus(MakeTorus(C, Z, 5.0, 1.0));
  SrfPtr wavy = ReadSurface(GridSpec(3, 3, 3, {0, 0.5, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i / 4.0, j / 3.0, 0.3 * sin(i + 0.5 * j)};
  }));
  ASSERT_TRUE(sphere && torus && wavy);
  const double z[3] = {0, 0, 1}, r2 = sqrt(0.5);
  const double xy[3] = {r2, r2, 0};
  const double t = 1.0 / sqrt(1.09);
  const double view[3] = {0.3 * t, 0, t};
  struct Row {
    const char *name;
    AG_SURFACE *S;
    const double *n;
    double c;
    bool horizon;
    double scale;
  } rows[] = {
      {"sphere z = 0.5", sphere.get(), z, 0.5, false, 1.0},
      {"sphere z = 0.5, equation x 1e-3", sphere.get(), z, 0.5, false, 1e-3},
      {"wavy x + y = 0.7", wavy.get(), xy, 0.7 * r2, false, 1.0},
      {"wavy x + y = 0.7, equation x 1e-3", wavy.get(), xy, 0.7 * r2, false, 1e-3},
      {"torus silhouette", torus.get(), view, 0, true, 1.0},
  };
  const double ftol = 1e-5;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_XSS_HEADER *h = ag_bld_xssh(nullptr, r.S, 0.0, ftol, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    double e[4] = {r.scale * r.n[0], r.scale * r.n[1], r.scale * r.n[2], -r.scale * r.c};
    if (r.horizon) e[3] = 0;
    int status = 0;
    ag_bld_off(h, r.horizon ? horizon_fn : plane_fn, e, 1, &status);
    EXPECT_EQ(status, 0);
    const Locus L = {r.S, r.n, r.c, r.horizon};
    double worst3 = 0, worstuv = 0;
    int missed = 0;
    const auto pairs = Pairs(h);
    EXPECT_GE(pairs.size(), 1u);
    for (const Pair &p : pairs) {
      double t0, t1;
      Domain(p.crv, &t0, &t1);
      for (int i = 0; i <= 400; i++) {
        const double t = t0 + (t1 - t0) * i / 400.0;
        double X[3], uv[3] = {0, 0, 0}, Y[3];
        ag_eval_crv_pt(t, p.crv, X);
        ag_eval_crv_pt(t, p.pcrv, uv);
        ag_eval_srf_pt(uv[0], uv[1], r.S, Y);
        const double a = LocusDistance(L, X), b = LocusDistance(L, Y);
        if (a < 0 || b < 0) {
          missed++;
          continue;
        }
        worst3 = fmax(worst3, a);
        worstuv = fmax(worstuv, b);
      }
    }
    printf("%-36s pairs %zu  3-D %.3g  (u, v) %.3g  missed %d\n", r.name, pairs.size(), worst3,
           worstuv, missed);
    // The fit is checked at its halves' shoulders: samples between them
    // may stray a little past the tolerance, not by the function's scale.
    EXPECT_EQ(missed, 0);
    EXPECT_LE(worst3, 1.5 * ftol);
    EXPECT_LE(worstuv, 1.5 * ftol);
    ag_ob_delete_as(&h);
  }
}

}  // namespace

namespace {

AG_SURFACE *reflect_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_reflect_fn_srf(patch, static_cast<const AG_SRF_REFLECT *>(data));
}

/* The summed chord length of a curve over n chords, and the largest
 * residual off() of its samples. */
void WalkCurve(AG_CURVE *c, int n, const std::function<double(const double *)> &off, double *len,
               double *worst) {
  double t0, t1, X0[3];
  Domain(c, &t0, &t1);
  ag_eval_crv_pt(t0, c, X0);
  *worst = fmax(*worst, off(X0));
  for (int k = 1; k <= n; k++) {
    double X[3];
    ag_eval_crv_pt(t0 + (t1 - t0) * k / n, c, X);
    *worst = fmax(*worst, off(X));
    *len += ag_v_dist(X0, X, 3);
    ag_v_copy(X, X0, 3);
  }
}

TEST(BldOff, LevelCurvesThroughCollapsedSidesAreWholeAndExact) {
  // The kernel's sphere has its poles at (+-R, 0, 0), where the sides of
  // its patches collapse, the cone its apex at the origin: there the
  // unnormalised normal vanishes, and with it the silhouette and
  // reflection functions, along the whole side.  Each row's curves lie on
  // the exact locus (distance-like residual from the analytic shape) and
  // cover it: their lengths add up to the locus's.  Each row runs through
  // ag_bld_off (3-D curve and (u, v) image) and through the walk on the
  // bare surface (the zero-set fit).
  const double C[3] = {0, 0, 0}, R = 2.0, apex[3] = {0, 0, 0}, rim[3] = {0, 0, 2};
  SurfPtr sphere(MakeSphere(C, R)), cone(MakeCone(apex, rim, 0.0, 1.0));
  ASSERT_TRUE(sphere && cone);
  auto unit = [](double x, double y, double z) {
    const double l = sqrt(x * x + y * y + z * z);
    return std::vector<double>{x / l, y / l, z / l};
  };
  auto on_sphere = [R](const double *X) { return fabs(ag_v_len(X, 3) - R); };
  // On the cone rho = z / 2, and on the generators at the angles th.
  auto on_generators = [](std::vector<double> th) {
    return [th](const double *X) {
      const double rho = hypot(X[0], X[1]), a = atan2(X[1], X[0]);
      double g = 1e300;
      for (double t : th) g = fmin(g, rho * fabs(sin(a - t)));
      return fabs(rho - 0.5 * X[2]) + g + (X[2] < -1e-9 || X[2] > 2 + 1e-9 ? 1.0 : 0.0);
    };
  };
  const double half = 0.5 * M_PI, oblique = acos(0.15);
  const double up[3] = {0, 0, 1}, reflect_c = -0.5;
  const AG_SRF_REFLECT refl = {up, up, &reflect_c};
  struct Row {
    const char *name;
    AG_SURFACE *S;
    AG_ZERO_FN fn;
    std::vector<double> e;  // plane normal or view direction (unit)
    double c;               // plane offset
    std::function<double(const double *)> off;
    double length;
  };
  const auto plane_row = [&](const char *name, std::vector<double> n, double c) {
    return Row{name, sphere.get(), plane_fn, n, c,
               [=](const double *X) { return on_sphere(X) + fabs(ag_v_dot(n.data(), X, 3) - c); },
               2 * M_PI * sqrt(R * R - c * c)};
  };
  const auto horizon_row = [&](const char *name, std::vector<double> e) {
    return Row{name, sphere.get(), horizon_fn, e, 0,
               [=](const double *X) { return on_sphere(X) + fabs(ag_v_dot(e.data(), X, 3)); },
               2 * M_PI * R};
  };
  const std::vector<double> up_e = {0, 0, 1};
  Row rows[] = {
      horizon_row("silhouette along the axis: the equator", {1, 0, 0}),
      horizon_row("silhouette along z: through both poles on knot lines", {0, 0, 1}),
      horizon_row("silhouette along y: through both poles on the seam", {0, 1, 0}),
      horizon_row("silhouette 37 degrees from a pole", unit(0.6, 0, 0.8)),
      horizon_row("silhouette along unit(0.3, 0.4, 0.866)", unit(0.3, 0.4, 0.866)),
      plane_row("plane through both poles", unit(0, 1, 1), 0),
      plane_row("plane through one pole", unit(1, 0, 1), sqrt(2.0)),
      plane_row("plane touching a pole: nothing", {1, 0, 0}, R),
      {"reflection circles |z| = R / 2", sphere.get(), reflect_fn, up_e, 0,
       [=](const double *X) { return on_sphere(X) + fabs(fabs(X[2]) - 0.5 * R); },
       2 * 2 * M_PI * R * sqrt(0.75)},
      {"cone silhouette across the axis", cone.get(), horizon_fn, {1, 0, 0}, 0,
       on_generators({half, -half}), 2 * sqrt(5.0)},
      {"cone silhouette oblique", cone.get(), horizon_fn, unit(1, 0, 0.3), 0,
       on_generators({oblique, -oblique}), 2 * sqrt(5.0)},
      {"cone plane x = 0 through the apex", cone.get(), plane_fn, {1, 0, 0}, 0,
       on_generators({half, -half}), 2 * sqrt(5.0)},
  };
  const double ftol = 1e-5;
  for (Row &r : rows) {
    SCOPED_TRACE(r.name);
    double data[4] = {r.e[0], r.e[1], r.e[2], r.fn == plane_fn ? -r.c : 0.0};
    void *d = r.fn == reflect_fn ? (void *)&refl : (void *)data;
    AG_XSS_HEADER *h = ag_bld_xssh(nullptr, r.S, 0.0, ftol, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    int status = 0;
    ag_bld_off(h, r.fn, d, 1, &status);
    EXPECT_EQ(status, 0);
    double len = 0, worst3 = 0, worstuv = 0;
    for (const Pair &p : Pairs(h)) {
      WalkCurve(p.crv, 2000, r.off, &len, &worst3);
      double t0, t1;
      Domain(p.pcrv, &t0, &t1);
      for (int k = 0; k <= 400; k++) {
        double uv[3] = {0, 0, 0}, Y[3];
        ag_eval_crv_pt(t0 + (t1 - t0) * k / 400, p.pcrv, uv);
        ag_eval_srf_pt(uv[0], uv[1], r.S, Y);
        worstuv = fmax(worstuv, r.off(Y));
      }
    }
    printf("%-56s pairs %zu  length %.8f of %.8f  3-D %.3g  (u, v) %.3g\n", r.name,
           Pairs(h).size(), len, r.length, worst3, worstuv);
    EXPECT_NEAR(len, r.length, 10 * ftol);
    EXPECT_LE(worst3, 1.5 * ftol);
    EXPECT_LE(worstuv, 1.5 * ftol);
    ag_ob_delete_as(&h);
    // The walk on the bare surface: the zero-set fit's curves.
    AG_LIST *list = nullptr;
    const int got = ag_ob_level_crvs(r.S, r.fn, d, ftol, &list);
    EXPECT_EQ(got, 0);
    double wlen = 0, wworst = 0;
    const int n = list ? ag_ob_count(list) : 0;
    for (int i = 0; i < n; i++) WalkCurve((AG_CURVE *)ag_ob_get(list, i), 2000, r.off, &wlen, &wworst);
    printf("%-56s walk: curves %d  length %.8f  worst %.3g\n", "", n, wlen, wworst);
    EXPECT_NEAR(wlen, r.length, 10 * ftol);
    EXPECT_LE(wworst, 10 * ftol);
    ag_ob_delete_as(&list);
  }
}

}  // namespace
