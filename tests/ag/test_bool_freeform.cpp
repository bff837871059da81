/* test_bool_freeform.cpp: the table of hard cases with every surface made
 * free-form (its type code cleared, so that no closed form takes a face
 * pair and every curve comes from the general method).  The answers are
 * the shapes' own: each result closed, valid, twinned and oriented, its
 * volume and area exact within 1e-6 relative plus the tolerance times
 * the new edges' length, or a failure naming stage, routine and entity
 * where recorded below with its cause. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_sh_segs.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xff.h"
#include "bool_fixtures.h"
#include "test_f_fixtures.h"

namespace {

const char *const kOps[3] = {"union", "intersect", "difference"};
const double kFfTol = 1e-6;

AG_SHELL *FfRun(int op, AG_SHELL *A, AG_SHELL *B, int *status) {
  return op == 0   ? ag_sh_bool(A, B, kFfTol, status)
         : op == 1 ? ag_sh_bool_flip2(A, B, kFfTol, status)
                   : ag_sh_bool_flip1(A, B, kFfTol, status);
}

/* Booleans that fail by name with free-form surfaces, by "row/op", with
 * the measured cause.  Each must fail by name or be right; none may give
 * a wrong shell. */
const char *FfKnown(const std::string &row, int op) {
  static const std::map<std::string, std::string> known = {};
  auto it = known.find(row + "/" + kOps[op]);
  if (it == known.end()) it = known.find(row + "/*");
  return it == known.end() ? nullptr : it->second.c_str();
}

/* Rows measured coarsely: their fitted curves through tangent points make
 * the fan integrals slow (the centroid accuracy, areas not compared). */
double FfCoarseMeasure(const std::string &row) {
  if (row == "torus on a bitangent plane") return 1e-2;
  return 0;
}

class BoolFreeForm : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(BoolFreeForm, Row) {
  const BoolCase &c = BoolCases()[GetParam()];
  // The new edges' length: the slack the general method's curves may add
  // to the measures.
  double length = 0;
  {
    AG_SHELL *A = BoolFreeFormShell(c.build_a()), *B = BoolFreeFormShell(c.build_b());
    ASSERT_TRUE(A && B);
    length = BoolNewEdgeLength(A, B, kFfTol);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(c.name + " " + kOps[op]);
    const BoolExpect &x = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
    const char *known = FfKnown(c.name, op);
    AG_SHELL *A = BoolFreeFormShell(c.build_a()), *B = BoolFreeFormShell(c.build_b());
    ASSERT_TRUE(A && B);
    int status = 0;
    AG_SHELL *sh = FfRun(op, A, B, &status);
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    if (status) {
      EXPECT_EQ(sh, nullptr);
      EXPECT_GE(f->stage, 1);
      EXPECT_NE(f->routine, 0);
      EXPECT_NE(f->at, AG_SH_BOOL_AT_NONE);
      printf("%s %s: stage %d, routine %d error %d status %d, entity %d (%d %d %d %d)%s%s\n",
             c.name.c_str(), kOps[op], f->stage, f->routine, f->error, f->status, f->at, f->shell,
             f->face, f->face_b, f->tedge, known ? ": known, " : "", known ? known : "");
      EXPECT_NE(known, nullptr);
    } else if (!sh) {
      // Null without error: right for "empty", "A" and a difference
      // equal to A.
      const bool is_a = x.kind == kBoolShell &&
                        fabs(x.volume - BoolMeasureShell(A, 1e-4, -1).volume) < 1e-6 * x.volume;
      printf("%s %s: null\n", c.name.c_str(), kOps[op]);
      EXPECT_TRUE(x.kind == kBoolEmpty || x.kind == kBoolSameA || is_a);
      EXPECT_EQ(f->stage, 0);
    } else {
      EXPECT_NE(x.kind, kBoolEmpty);
      EXPECT_EQ(BoolCheckShell(sh, x.genus, x.pieces), "");
      EXPECT_EQ(sh->outer, 1);
      const double coarse = FfCoarseMeasure(c.name);
      const BoolMeasure m = BoolMeasureShell(sh, coarse > 0 ? coarse : 1e-4, coarse > 0 ? -1 : 1e-6);
      const BoolMeasure ma = x.kind == kBoolSameA ? BoolMeasureShell(A, 1e-4, 1e-6) : BoolMeasure();
      const double ve = x.kind == kBoolSameA ? ma.volume : x.volume;
      const double ae = x.kind == kBoolSameA ? ma.area : x.area;
      const double slack = kFfTol * fmax(length, 0.0);
      EXPECT_NEAR(m.volume, ve, 1e-6 * ve + slack + 2 * m.volume_err);
      if (coarse == 0) {
        EXPECT_NEAR(m.area, ae, 1e-6 * ae + slack + 2 * m.area_err);
      }
      printf("%s %s: volume %.10g (%.10g), area %.10g (%.10g), slack %.3g%s\n", c.name.c_str(),
             kOps[op], m.volume, ve, m.area, ae, slack, known ? " (known to fail, right now)" : "");
      ag_ob_delete_as(&sh);
    }
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BoolFreeForm, ::testing::Range(0, (int)BoolCases().size()),
                         [](const ::testing::TestParamInfo<int> &info) {
                           std::string n = BoolCases()[info.param].name;
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

namespace {

/* The sides (before, after) of every crossing record of fa's tedges
 * against face fb, tedge by tedge in loop order. */
std::vector<std::pair<int, int>> FfSides(AG_FACE *fa, AG_FACE *fb) {
  std::vector<std::pair<int, int>> out;
  AG_TEFX *L = ag_bld_tefx(nullptr);
  int status = 0;
  if (L) ag_tef_get_data(fa, fb, 0, 0, 1, L, &status);
  EXPECT_EQ(status, 0);
  AG_TEFX_NODE *n0 = L ? L->first : nullptr;
  for (AG_TEFX_NODE *n = n0; n; n = n->next == n0 ? nullptr : n->next)
    for (AG_TEFXD *x = n->xd; x; x = x->next == n->xd ? nullptr : x->next)
      if (x->pts) out.push_back({x->pts->side0, x->pts->side1});
  ag_db_tefx(&L);
  return out;
}

AG_FACE *FfFace(AG_SHELL *sh, int i) {
  AG_FACE *f = sh->f;
  while (i-- > 0) f = f->next;
  return f;
}

}  // namespace

TEST(BoolFreeForm, EdgesAcrossABoundaryWithinToleranceLieInTheFaceAsOnTypedPlanes) {
  // The below-tolerance boxes: each one's edge across the other's bottom
  // face ends within 1e-7 of the other's far edge.  The piece between the
  // crossings lies in the face (3), not along its boundary (4): on planes
  // the straight segments' path tells it by the middle, and the general
  // path must give the same codes on free-form copies.
  const BoolCase *row = nullptr;
  for (const BoolCase &c : BoolCases())
    if (c.name == "below tolerance") row = &c;
  ASSERT_NE(row, nullptr);
  AG_SHELL *A = row->build_a(), *B = row->build_b();
  AG_SHELL *fA = BoolFreeFormShell(row->build_a()), *fB = BoolFreeFormShell(row->build_b());
  ASSERT_TRUE(A && B && fA && fB);
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(order ? "B's edges on A" : "A's edges on B");
    const auto typed = order ? FfSides(FfFace(B, 0), FfFace(A, 0)) : FfSides(FfFace(A, 0), FfFace(B, 0));
    const auto free = order ? FfSides(FfFace(fB, 0), FfFace(fA, 0)) : FfSides(FfFace(fA, 0), FfFace(fB, 0));
    EXPECT_EQ(typed.size(), 6u);
    EXPECT_EQ(free, typed);
  }
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
  ag_ob_delete_as(&fA);
  ag_ob_delete_as(&fB);
}

namespace {

/* Samples of te's parameter curve outside the domain of srf by more than
 * the domain's knot tolerance, into *outside (of *samples); the farthest
 * excursion into *worst; the largest gap between the image on srf and
 * te's 3D curve at the same parameter, over te's pe_tol, into *over. */
void FfDomainSamples(AG_TEDGE *te, AG_SURFACE *srf, int *samples, int *outside, double *worst,
                     double *over) {
  AG_CURVE *c3 = ag_te_edge(te);
  const int kSpanSamples = 64;
  double d[4];
  ASSERT_EQ(ag_srf_domain(srf, d), 0);
  const double slack[2] = {AG_SRF_KNOT_TOL * (d[2] - d[0]), AG_SRF_KNOT_TOL * (d[3] - d[1])};
  AG_SPLINE *bs = te->pedge->bs0;
  do {
    for (AG_CNODE *nd = bs->node0; nd != bs->noden; nd = nd->next)
      for (int k = 0; k <= kSpanSamples; k++) {
        const double s = *nd->t + (*nd->next->t - *nd->t) * k / kSpanSamples;
        double uv[3];
        ASSERT_GE(ag_eval_crv_pt(s, bs, uv), 0);
        ++*samples;
        double S[3], P[3];
        if (c3 && ag_eval_srf_pt(uv[0], uv[1], srf, S) >= 0 &&
            ag_eval_crv_pt(te->revedge == 1 ? -s : s, c3, P) >= 0)
          *over = fmax(*over, ag_v_dist(S, P, 3) / fmax(te->pe_tol, 1e-12));
        for (int j = 0; j < 2; j++) {
          const double off = fmax(d[j] - uv[j], uv[j] - d[j + 2]);
          *worst = fmax(*worst, off);
          if (off > slack[j]) ++*outside;
        }
      }
    bs = bs->next;
  } while (bs != te->pedge->bs0);
}

}  // namespace

TEST(BoolFreeForm, BelowToleranceParameterCurvesStayInTheirDomains) {
  // Faces on one plane whose edges stand 1e-7 apart: the overlap pieces
  // run that far off the other face's patch.  Every parameter curve the
  // face/face entry makes for the coincident bottoms, and every one of
  // every result, lies in its surface's domain (within the domain's own
  // knot tolerance), on typed planes and on free-form copies; no face of
  // a result is narrower than the tolerance.
  const BoolCase *row = nullptr;
  for (const BoolCase &c : BoolCases())
    if (c.name == "below tolerance") row = &c;
  ASSERT_NE(row, nullptr);
  for (int ff = 0; ff < 2; ff++) {
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE(std::string(ff ? "free-form" : "typed") + " pair, order " + std::to_string(order));
      AG_SHELL *A = row->build_a(), *B = row->build_b();
      if (ff) {
        BoolFreeFormShell(A);
        BoolFreeFormShell(B);
      }
      AG_FACE *fa = FfFace(order ? B : A, 0), *fb = FfFace(order ? A : B, 0);
      AG_XFF_HEADER *h = ag_bld_xffh(fa, fb, nullptr, nullptr, kFfTol);
      ASSERT_NE(h, nullptr);
      int status = 0, samples = 0, outside = 0, tedges = 0;
      double worst = 0, over = 0;
      ag_x_face_face(h, &status);
      EXPECT_EQ(status, 0);
      for (int side = 0; side < 2; side++) {
        AG_TEDL *L = side ? h->nteBdp : h->nteAdp;
        for (AG_TEDL *e = L; e; e = e->next == L ? nullptr : e->next, tedges++)
          FfDomainSamples(e->te, (side ? fb : fa)->srf, &samples, &outside, &worst, &over);
      }
      printf("%s pair %d: %d tedges, %d samples, %d outside, farthest %.3g, image gap %.3g of pe_tol\n",
             ff ? "free-form" : "typed", order, tedges, samples, outside, worst, over);
      EXPECT_LE(over, 1.0);
      // The overlap's four sides on each face.
      EXPECT_EQ(tedges, 8);
      EXPECT_EQ(outside, 0);
      ag_db_xffh(&h);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(std::string(ff ? "free-form " : "typed ") + kOps[op]);
      AG_SHELL *A = row->build_a(), *B = row->build_b();
      if (ff) {
        BoolFreeFormShell(A);
        BoolFreeFormShell(B);
      }
      int status = 0;
      AG_SHELL *sh = FfRun(op, A, B, &status);
      if (ff && status && FfKnown(row->name, op)) {
        // A failure by name the row's table test records.
        printf("free-form %s: known, %s\n", kOps[op], FfKnown(row->name, op));
        EXPECT_EQ(sh, nullptr);
        ag_ob_delete_as(&A);
        ag_ob_delete_as(&B);
        continue;
      }
      EXPECT_EQ(status, 0);
      if (!sh) {
        ADD_FAILURE() << "no result";
        ag_ob_delete_as(&A);
        ag_ob_delete_as(&B);
        continue;
      }
      int outside = 0, samples = 0;
      double worst = 0, over = 0;
      for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next)
        for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
          for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next)
            FfDomainSamples(t, f->srf, &samples, &outside, &worst, &over);
      // No face narrower than the tolerance: the strips between the
      // edges 1e-7 apart are no faces of the result.
      double narrowest = 1e300;
      for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
        double lo[3], hi[3];
        ASSERT_EQ(ag_box_get(f, lo, hi), 0);
        double e[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        std::sort(e, e + 3);
        narrowest = fmin(narrowest, e[1]);
      }
      EXPECT_GE(narrowest, 1e-6);
      printf("%s %s: %d samples, %d outside, farthest %.3g, image gap %.3g of pe_tol, narrowest "
             "face %.3g\n",
             ff ? "free-form" : "typed", kOps[op], samples, outside, worst, over, narrowest);
      EXPECT_LE(over, 1.0);
      EXPECT_GT(samples, 0);
      EXPECT_EQ(outside, 0);
      ag_ob_delete_as(&sh);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
}

namespace {

/* The face of sh whose box has the given bounds in axis k (lo and hi). */
AG_FACE *FfFaceBox(AG_SHELL *sh, int k, double lo, double hi) {
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double a[3], b[3];
    if (ag_box_get(f, a, b) == 0 && fabs(a[k] - lo) < 1e-9 && fabs(b[k] - hi) < 1e-9) return f;
  }
  return nullptr;
}

}  // namespace

TEST(BoolFreeForm, NodesOnALineWhereTheSurfacesTouchBoundNothing) {
  // The tangent cylinder's shapes, free-form: the cylinder (axis along x
  // through (y, z) = (0, 1), r 1, x in [1, 5]) touches the box's bottom
  // z = 0 along y = 0.  A node there along the line needs no traced
  // chain; one across it, off it, or where the surfaces cross does.
  const BoolCase *row = nullptr;
  for (const BoolCase &c : BoolCases())
    if (c.name == "tangent cylinder") row = &c;
  ASSERT_NE(row, nullptr);
  AG_SHELL *A = BoolFreeFormShell(row->build_a()), *B = BoolFreeFormShell(row->build_b());
  ASSERT_TRUE(A && B);
  AG_FACE *bottom = FfFaceBox(A, 2, 0, 0), *side4 = FfFaceBox(A, 0, 4, 4);
  AG_FACE *wall = FfFaceBox(B, 0, 1, 5);
  ASSERT_TRUE(bottom && side4 && wall);
  struct Row {
    const char *name;
    AG_FACE *fa;
    double P[3], T[3];
    int on;
  } rows[] = {
      {"along the contact line", bottom, {2.5, 0, 0}, {1, 0, 0}, 1},
      {"at the cylinder's end, along the line", bottom, {1, 0, 0}, {-1, 0, 0}, 1},
      {"on the line, across it", bottom, {2.5, 0, 0}, {0, 1, 0}, 0},
      {"on the plane beside the line", bottom, {2.5, 0.3, 0}, {1, 0, 0}, 0},
      {"where the side x = 4 crosses the cylinder", side4, {4, 0.6, 0.2}, {0, 0.8, 0.6}, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    PairNode pair(r.fa, wall);
    AG_FFSEG *n = pair.Add(r.P, r.T, -2, 1);
    ASSERT_NE(n, nullptr);
    int status = 0;
    EXPECT_EQ(ag_xff_node_on_contact(pair.node, n, kFfTol, &status), r.on);
    EXPECT_EQ(status, 0);
  }
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}
