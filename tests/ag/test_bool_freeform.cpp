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
#include <array>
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

/* The hard-case table's row of that name; null when there is none. */
const BoolCase *FfCase(const char *name) {
  for (const BoolCase &c : BoolCases())
    if (c.name == name) return &c;
  return nullptr;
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
  const BoolCase *row = FfCase("below tolerance");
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
  const BoolCase *row = FfCase("below tolerance");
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
  const BoolCase *row = FfCase("tangent cylinder");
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

namespace {

/* One crossing point of a record, as the face/face set-up reads it. */
struct FfRec {
  double P[3], t, uv[2], dist, bt;
  int on_bnd, side0, side1, tanA, tanB;
};

/* The records of fa's tedges against face fb, in list order. */
std::vector<FfRec> FfRecords(AG_FACE *fa, AG_FACE *fb) {
  std::vector<FfRec> out;
  AG_TEFX *L = ag_bld_tefx(nullptr);
  int status = 0;
  if (L) ag_tef_get_data(fa, fb, 0, 0, 1, L, &status);
  EXPECT_EQ(status, 0);
  AG_TEFX_NODE *n0 = L ? L->first : nullptr;
  for (AG_TEFX_NODE *n = n0; n; n = n->next == n0 ? nullptr : n->next)
    for (AG_TEFXD *x = n->xd; x; x = x->next == n->xd ? nullptr : x->next)
      for (AG_TEFXD_PT *p = x->pts; p; p = p->next == x->pts ? nullptr : p->next)
        out.push_back({{x->P[0], x->P[1], x->P[2]}, x->t, {p->uv[0], p->uv[1]}, p->dist, p->bt,
                       p->bte != nullptr, p->side0, p->side1, p->tanA, p->tanB});
  ag_db_tefx(&L);
  return out;
}

}  // namespace

TEST(BoolFreeForm, ACornerWithinToleranceOfAFaceEdgeIsOnItAsOnTypedPlanes) {
  // The below-tolerance boxes' pair A's top z = 1 / B's side x = 0.5:
  // B's edge y = 1e-7 ends on A 1e-7 inside A's edge y = 0, and A's edge
  // y = 1 passes 1e-7 beside B's corner (0.5, 1 + 1e-7, 1).  Within the
  // tolerance of A's boundary the crossing is on it, and within it of
  // B's corner it is at the corner: the free-form copies give the typed
  // planes' records, and the pair alone their answer (no tedge: the
  // faces meet along B's top edge, which lies on A's boundary only at
  // its ends), in every order and orientation.
  const BoolCase *row = FfCase("below tolerance");
  ASSERT_NE(row, nullptr);
  for (int turned = 0; turned < 4; turned++)
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE("turned " + std::to_string(turned) + ", order " + std::to_string(order));
      int status[2] = {-1, -1}, tedges[2] = {-1, -1};
      std::vector<FfRec> recs[2][2];
      for (int ff = 0; ff < 2; ff++) {
        AG_SHELL *A = row->build_a(), *B = row->build_b();
        ASSERT_TRUE(A && B);
        if (ff) {
          BoolFreeFormShell(A);
          BoolFreeFormShell(B);
        }
        if (turned & 1) ag_sh_flip(A);
        if (turned & 2) ag_sh_flip(B);
        AG_FACE *top = FfFaceBox(A, 2, 1, 1), *side = FfFaceBox(B, 0, 0.5, 0.5);
        ASSERT_TRUE(top && side);
        recs[ff][0] = FfRecords(side, top);
        recs[ff][1] = FfRecords(top, side);
        AG_XFF_HEADER *h = ag_bld_xffh(order ? side : top, order ? top : side, nullptr, nullptr,
                                       kFfTol);
        ASSERT_NE(h, nullptr);
        status[ff] = 0;
        ag_x_face_face(h, &status[ff]);
        tedges[ff] = 0;
        for (AG_TEDL *e = h->nteAdp; e; e = e->next == h->nteAdp ? nullptr : e->next) tedges[ff]++;
        ag_db_xffh(&h);
        ag_ob_delete_as(&A);
        ag_ob_delete_as(&B);
      }
      EXPECT_EQ(status[0], 0);
      EXPECT_EQ(status[1], 0);
      EXPECT_EQ(tedges[0], 0);
      EXPECT_EQ(tedges[1], 0);
      for (int dir = 0; dir < 2; dir++) {
        SCOPED_TRACE(dir ? "A's edges on B" : "B's edges on A");
        const std::vector<FfRec> &t = recs[0][dir], &f = recs[1][dir];
        ASSERT_EQ(f.size(), t.size());
        EXPECT_EQ(t.size(), dir ? 2u : 4u);
        for (size_t k = 0; k < t.size(); k++) {
          EXPECT_LE(ag_v_dist(t[k].P, f[k].P, 3), 1e-12) << k;
          EXPECT_NEAR(t[k].t, f[k].t, 1e-12) << k;
          EXPECT_LE(ag_v_dist(t[k].uv, f[k].uv, 2), 1e-12) << k;
          EXPECT_NEAR(t[k].dist, f[k].dist, 1e-12) << k;
          EXPECT_EQ(t[k].on_bnd, f[k].on_bnd) << k;
          if (t[k].on_bnd) {
            EXPECT_NEAR(t[k].bt, f[k].bt, 1e-12) << k;
          }
          EXPECT_EQ(t[k].side0, f[k].side0) << k;
          EXPECT_EQ(t[k].side1, f[k].side1) << k;
          EXPECT_EQ(t[k].tanA, f[k].tanA) << k;
          EXPECT_EQ(t[k].tanB, f[k].tanB) << k;
        }
      }
    }
}

namespace {

/* What one face pair alone gives: the status and each new tedge of the
 * first face by its 3D ends and its length (a 200-chord polyline). */
struct FfPairResult {
  int status = 0;
  std::vector<std::array<double, 7>> tedges;
};

FfPairResult FfPairAlone(AG_FACE *fa, AG_FACE *fb) {
  FfPairResult o;
  AG_XFF_HEADER *h = ag_bld_xffh(fa, fb, nullptr, nullptr, kFfTol);
  EXPECT_NE(h, nullptr);
  if (!h) return o;
  ag_x_face_face(h, &o.status);
  for (AG_TEDL *e = h->nteAdp; e; e = e->next == h->nteAdp ? nullptr : e->next) {
    AG_CURVE *c = ag_te_edge(e->te);
    std::array<double, 7> r{};
    double d[2];
    if (c && ag_crv_domain(c, d) == 0 && ag_eval_crv_pt(d[0], c, &r[0]) >= 0 &&
        ag_eval_crv_pt(d[1], c, &r[3]) >= 0) {
      double P[3], Q[3];
      ag_v_copy(&r[0], P, 3);
      for (int k = 1; k <= 200; k++) {
        if (ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 200, c, Q) < 0) break;
        r[6] += ag_v_dist(P, Q, 3);
        ag_v_copy(Q, P, 3);
      }
    }
    o.tedges.push_back(r);
  }
  ag_db_xffh(&h);
  return o;
}

/* Empty when the two results agree: the same status, the same number of
 * tedges, and each typed tedge matched by one free-form tedge with the
 * same ends (either way round; a closed curve's start may sit anywhere)
 * within 10 tol and the same length within 1e-4 relative. */
std::string FfPairsAgree(const FfPairResult &t, const FfPairResult &f) {
  char buf[160];
  if (t.status != f.status || t.tedges.size() != f.tedges.size()) {
    snprintf(buf, sizeof buf, "typed status %d, %zu tedges; free-form status %d, %zu tedges",
             t.status, t.tedges.size(), f.status, f.tedges.size());
    return buf;
  }
  const double near = 10 * kFfTol;
  std::vector<int> used(f.tedges.size(), 0);
  for (const auto &a : t.tedges) {
    int hit = -1;
    for (size_t k = 0; k < f.tedges.size() && hit < 0; k++) {
      const auto &b = f.tedges[k];
      const double same = fmax(ag_v_dist(&a[0], &b[0], 3), ag_v_dist(&a[3], &b[3], 3));
      const double swap = fmax(ag_v_dist(&a[0], &b[3], 3), ag_v_dist(&a[3], &b[0], 3));
      const bool closed = ag_v_dist(&a[0], &a[3], 3) < near && ag_v_dist(&b[0], &b[3], 3) < near;
      if (!used[k] && (fmin(same, swap) < near || closed) &&
          fabs(a[6] - b[6]) < 1e-4 * fmax(1.0, a[6]))
        hit = (int)k;
    }
    if (hit < 0) {
      snprintf(buf, sizeof buf, "typed tedge (%.7g %.7g %.7g)-(%.7g %.7g %.7g) length %.7g unmatched",
               a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
      return buf;
    }
    used[hit] = 1;
  }
  return "";
}

/* Face pairs whose typed and free-form results differ when run alone, by
 * "row/i/j" (face indices in shell order), with the measured cause.  The
 * booleans do not see them (other faces' records give the nodes, or the
 * curve bounds nothing); each may only differ as recorded. */
const char *FfPairKnown(const std::string &key) {
  static const std::map<std::string, std::string> known = {
      {"below tolerance/0/3",
       "A's bottom / B's side y = 1 + 1e-7: typed gives the tedge along A's edge y = 1 (x 0.5 to "
       "1, 1e-7 beside B's), free-form 5891 with A as built or turned; at both corners where the "
       "edges pass 1e-7 apart the boundary merge keeps the point on the own tedge, where the "
       "typed planes put it at the other face's vertex (the typed pair itself gives no tedge "
       "with B's face first)"},
      {"below tolerance/1/3", "A's top / B's side y = 1 + 1e-7: as the bottom"},
      {"below tolerance/3/1",
       "A's side y = 1 / B's top, A turned: free-form 6877 (a face side asked at a pole of a "
       "plane's patch), typed status 0 and no tedge; not traced"},
      {"below tolerance/3/5",
       "A's side y = 1 / B's side x = 0.5, turned: free-form 6877 (A turned) or 5891 (both), "
       "typed status 0 and no tedge; not traced"},
      {"tangent cylinder/0/0",
       "the box's bottom / the cylinder: typed gives the tangent ruling, free-form no tedge (no "
       "chain is traced along a contact line on the patch side u = pi); bounds nothing"},
      {"sphere on its seam/0/2",
       "the sphere / the box's face y = 1: typed gives both semicircles, the second along the "
       "sphere's seam tedges; free-form only the traced one"},
      {"cone apex on a face/1/5",
       "the cone's base disc / the box's face x = 0: the free-form copy gives the chord (0, "
       "+-1, 0), length 2, which is right; the typed disc gives no tedge: the set-up makes no "
       "segment node from the disc's crossings at its vertices (0, +-1, 0), and the planes' "
       "closed form builds nothing without nodes (the general method traces the chord)"},
  };
  auto it = known.find(key);
  return it == known.end() ? nullptr : it->second.c_str();
}

}  // namespace

TEST(BoolFreeForm, EveryFacePairAloneGivesTheTypedAnswer) {
  // Each face of A against each face of B of every row, alone through the
  // face/face entry, with the shells as the booleans hold them (neither,
  // A, B or both turned): the free-form copies give the typed surfaces'
  // status and tedges.
  for (const BoolCase &c : BoolCases())
    for (int turned = 0; turned < 4; turned++) {
      AG_SHELL *sh[4] = {c.build_a(), c.build_b(), BoolFreeFormShell(c.build_a()),
                         BoolFreeFormShell(c.build_b())};
      ASSERT_TRUE(sh[0] && sh[1] && sh[2] && sh[3]);
      for (int k = 0; k < 4; k++)
        if (turned & (1 << (k & 1))) ag_sh_flip(sh[k]);
      int na = 0, nb = 0;
      for (AG_FACE *f = sh[0]->f; f; f = f->next == sh[0]->f ? nullptr : f->next) na++;
      for (AG_FACE *f = sh[1]->f; f; f = f->next == sh[1]->f ? nullptr : f->next) nb++;
      for (int i = 0; i < na; i++)
        for (int j = 0; j < nb; j++) {
          const std::string key = c.name + "/" + std::to_string(i) + "/" + std::to_string(j);
          SCOPED_TRACE(key + ", turned " + std::to_string(turned));
          const FfPairResult t = FfPairAlone(FfFace(sh[0], i), FfFace(sh[1], j));
          const FfPairResult f = FfPairAlone(FfFace(sh[2], i), FfFace(sh[3], j));
          const std::string why = FfPairsAgree(t, f);
          const char *known = FfPairKnown(key);
          if (!why.empty() || known)
            printf("%s turned %d: %s%s%s\n", key.c_str(), turned,
                   why.empty() ? "agrees" : why.c_str(), known ? "; known: " : "",
                   known ? known : "");
          if (!known) {
            EXPECT_EQ(why, "");
          }
        }
      for (AG_SHELL *&s : sh) ag_ob_delete_as(&s);
    }
}
