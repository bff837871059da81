/* test_xff_segs_more.cpp: segment nodes of tedges lying on the other
 * surface (only tangency code 2 is served) and of tedges on a collapsed
 * side: the node codes by the branch's direction code and every failure
 * result of the builder. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff_segs.h"
#include "topo_fixtures.h"

namespace {

/* A record at t with one crossing point on G: tangency code tan (side 0),
 * kinds before and after, its own parameter point uv. */
AG_TEFXD *MoreRec(double t, const double *P, const double *uv, AG_FACE *G, const double *uvG,
                  int tan, int before, int after) {
  const int tn[2] = {tan, 0}, side[2] = {before, after};
  const double uv4[4] = {uv[0], uv[1], 0, 0};
  AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, G, uvG, tn, side, nullptr, 0.0);
  return ag_bld_te_bnd_x(nullptr, 0, P, uv4, t, t, 0, 0, x);
}

int MoreCount(AG_FFX_HOLDER *h) {
  int n = 0;
  if (!h->head) return 0;
  AG_FFXD_NODE *p = h->head;
  do {
    if (p->segs) {
      AG_FFSEG *s = p->segs;
      do {
        n++;
        s = s->next;
      } while (s != p->segs);
    }
    p = p->next;
  } while (p != h->head);
  return n;
}

/* The square z = 0 and a square of the same plane over [0.5, 1.5] x
 * [-0.5, 0.5]: the bottom side of the first meets the left side of the
 * second at (0.5, 0).  Along the first's bottom only the ray towards +x
 * runs into the other face; only a crossing whose tedges lie on the other
 * surface (code 2) is served here. */
TEST(TefSegOtherAb, OnlyTedgesOnTheOtherSurfaceAndTheRayIntoIt) {
  for (int code : {2, 1, -1, 0, -2}) {
    SCOPED_TRACE(code);
    FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    FacePtr B(QuadFace({0.5, -0.5, 0}, {1.5, -0.5, 0}, {0.5, 0.5, 0}));
    AG_TEDGE *te = FaceEdges(A.get())[0], *o = FaceEdges(B.get())[3];
    const double P[3] = {0.5, 0, 0}, uvA[2] = {0.5, 0}, uvB[2] = {0, 0.5};
    AG_TEFXD *r = MoreRec(0.5, P, uvA, B.get(), uvB, code, 3, 3);
    AG_TEFXD *ro = MoreRec(0.5, P, uvB, A.get(), uvA, code, 3, 3);
    r->cur->bte = o;
    r->cur->bt = 0.5;
    ro->cur->bte = te;
    ro->cur->bt = 0.5;
    AG_TEFX *list = ag_bld_tefx(nullptr);
    AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
    int counter = 0, status = 0;
    ag_tef_seg_other_ab(te, r, te, r, list, o, ro, o, ro, &counter, h, &status);
    EXPECT_EQ(status, 0);
    if (code == 2) {
      ASSERT_EQ(MoreCount(h), 1);
      AG_FFSEG *s = h->head->segs;
      EXPECT_EQ(s->code, -2);
      EXPECT_NEAR(s->T[0], 1, 1e-12);
      EXPECT_EQ(s->teA, te);
      EXPECT_EQ(s->teB, o);
      EXPECT_EQ(s->tan, 2);
      EXPECT_EQ(s->id0, 1);
      EXPECT_EQ(r->vid, 1);
      EXPECT_EQ(ro->vid, 1);
    } else {
      EXPECT_EQ(MoreCount(h), 0);
      EXPECT_EQ(counter, 0);
    }
    ag_db_holder(&h);
    ag_db_tefx(&list);
    ag_db_tefxd_ring(&r);
    ag_db_tefxd_ring(&ro);
  }
}

/* The corner (1, 0) of the square inside a larger square of the same
 * plane: both tedges at the corner run into the other face, each gives a
 * ray along itself; other codes make nothing. */
TEST(TefSegVtxOther, OnlyCodeTwoMakesRaysAlongTheTedges) {
  for (int code : {2, 1, 0, -2}) {
    SCOPED_TRACE(code);
    FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    FacePtr B(QuadFace({-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}));
    auto fe = FaceEdges(A.get());
    const double P[3] = {1, 0, 0}, uv[2] = {1, 0}, uvB[2] = {2.0 / 3, 1.0 / 3};
    AG_TEFXD *r = MoreRec(1.0, P, uv, B.get(), uvB, code, 3, 3);
    AG_TEFXD *rn = MoreRec(0.0, P, uv, B.get(), uvB, code, 3, 3);
    AG_TEFX *list = ag_bld_tefx(nullptr);
    AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
    int counter = 0, status = 0;
    ag_tef_seg_vtx_other(fe[0], r, fe[1], rn, list, &counter, h, &status);
    EXPECT_EQ(status, 0);
    if (code == 2) {
      ASSERT_EQ(MoreCount(h), 2);
      AG_FFSEG *s = h->head->segs;
      for (int k = 0; k < 2; k++, s = s->next) {
        /* +2 along the arriving bottom side (+x), -2 along the leaving
         * right side (+y). */
        EXPECT_EQ(s->code, k == 0 ? 2 : -2);
        EXPECT_NEAR(s->T[k == 0 ? 0 : 1], 1, 1e-12);
        EXPECT_EQ(s->teA, fe[k]);
        EXPECT_EQ(s->onA, 1);
        EXPECT_EQ(s->tan, 2);
      }
    } else {
      EXPECT_EQ(MoreCount(h), 0);
    }
    ag_db_holder(&h);
    ag_db_tefx(&list);
    ag_db_tefxd_ring(&r);
    ag_db_tefxd_ring(&rn);
  }
}

/* The apex face's collapsed side (no 3D edge) with records carrying pole
 * branch nodes. */
struct MoreSing {
  FacePtr F{ApexFace()};
  FacePtr G{QuadFace({-1, -1, 0}, {2, -1, 0}, {-1, 2, 0})};
  std::vector<AG_TEDGE *> fe = FaceEdges(F.get());
  AG_TEDGE *te = fe[2];
  AG_TEFX *own = ag_bld_tefx(nullptr), *other = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
  int counter = 0;
  ~MoreSing() {
    ag_db_tefx(&own);
    ag_db_tefx(&other);
    ag_db_holder(&h);
  }
  /* A record at the apex whose branch leaves along (0, -1, 0) with own
   * parameter point uv and direction duv. */
  AG_TEFX_NODE *Node(const double *uv, const double *duv, int cross, int kind, int tan,
                     bool bte, bool sing = true) {
    const double P[3] = {0.5, 1, 0}, uvG[2] = {0.5, 2.0 / 3};
    AG_TEFXD *r = MoreRec(0.5, P, uv, G.get(), uvG, tan, 3, 3);
    if (bte) r->cur->bte = fe[0];
    if (sing) {
      AG_XSS_SING *q = ag_xss_sing_node_new(nullptr, nullptr);
      q->T[1] = -1;
      q->uvA[0] = uv[0];
      q->uvA[1] = uv[1];
      q->duvA[0] = duv[0];
      q->duvA[1] = duv[1];
      q->uvB[0] = uvG[0];
      q->uvB[1] = uvG[1];
      q->duvB[1] = -1;
      q->cross = cross;
      q->kind = kind;
      r->sing = q;
    }
    AG_TEFX_NODE *n = ag_tef_node(te, own);
    n->xd = r;
    return n;
  }
};

TEST(TefSegSing, NodeCodesByTheBranchAndEveryFailure) {
  const double mid[2] = {0.5, 1}, down[2] = {0, -1};
  /* Codes: -3 for a branch code k > 0, +3 for k < 0, k turned by each
   * flipped face. */
  struct Row {
    int cross, flipF, flipG, code;
  } rows[] = {{1, 0, 0, -3}, {-1, 0, 0, 3}, {1, 1, 0, 3}, {1, 0, 1, 3}, {1, 1, 1, -3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.cross << row.flipF << row.flipG);
    MoreSing sc;
    sc.F->flipnorm = row.flipF;
    sc.G->flipnorm = row.flipG;
    AG_TEFX_NODE *n = sc.Node(mid, down, row.cross, 1, 0, false);
    EXPECT_EQ(ag_tef_seg_sing(1, n, &sc.counter, sc.own, sc.other, sc.h), 0);
    ASSERT_EQ(MoreCount(sc.h), 1);
    AG_FFSEG *s = sc.h->head->segs;
    EXPECT_EQ(s->code, row.code);
    EXPECT_EQ(sc.h->head->fA, sc.F.get());
    EXPECT_EQ(s->teA, sc.te);
    EXPECT_EQ(s->onA, 0);
    EXPECT_EQ(s->id0, 1);
    /* From list B the same point comes in (A, B) order: code negated. */
    MoreSing sb;
    sb.F->flipnorm = row.flipF;
    sb.G->flipnorm = row.flipG;
    AG_TEFX_NODE *nb = sb.Node(mid, down, row.cross, 1, 0, false);
    EXPECT_EQ(ag_tef_seg_sing(-1, nb, &sb.counter, sb.own, sb.other, sb.h), 0);
    ASSERT_EQ(MoreCount(sb.h), 1);
    EXPECT_EQ(sb.h->head->segs->code, -row.code);
    EXPECT_EQ(sb.h->head->fA, sb.G.get());
    EXPECT_EQ(sb.h->head->segs->teB, sb.te);
  }
  /* Each failure once.  At the start (1, 1) of the collapsed side a branch
   * along the arriving right side's end tangent (0, 1) is served at the
   * previous tedge, which must have a record at the point. */
  const double start[2] = {1, 1}, up[2] = {0, 1};
  struct Fail {
    const char *what;
    int s;
    const double *uv, *duv;
    int cross, kind, tan;
    bool bte, sing, prev_node;
    int want;
  } fails[] = {
      {"bad side", 0, mid, down, 1, 1, 0, false, true, false, 1},
      {"no point record", 1, mid, down, 1, 1, 0, false, false, false, 2},
      {"flag not 1", 1, mid, down, 1, 2, 0, false, true, false, 3},
      {"a crossing naming a tedge", 1, mid, down, 1, 1, 0, true, true, false, 4},
      {"tangential", 1, mid, down, 1, 1, 1, false, true, false, 5},
      {"neighbour without node", 1, start, up, 1, 1, 0, false, true, false, 6},
      {"neighbour without records", 1, start, up, 1, 1, 0, false, true, true, 7},
      {"direction code 0", 1, mid, down, 0, 1, 0, false, true, false, 9},
  };
  for (const Fail &f : fails) {
    SCOPED_TRACE(f.what);
    MoreSing sc;
    AG_TEFX_NODE *n = sc.Node(f.uv, f.duv, f.cross, f.kind, f.tan, f.bte, f.sing);
    if (f.prev_node) {
      ASSERT_TRUE(ag_tef_node(sc.fe[1], sc.own));
    }
    EXPECT_EQ(ag_tef_seg_sing(f.s, n, &sc.counter, sc.own, sc.other, sc.h), f.want);
  }
}

/* The pole lying on a tedge o of the other face (a sphere's pole on a
 * box's edge): the crossing is o's, whose record at the point meets the
 * own face inside and is served from list B as an edge crossing the face;
 * the collapsed side makes no node of its own and reports nothing.  When
 * o has no record there, or its record meets the own face on a boundary
 * tedge as well, the crossing is served by no one: result 4. */
TEST(TefSegSing, APoleOnTheOtherFacesTedgeIsServedFromThatTedge) {
  const double mid[2] = {0.5, 1}, down[2] = {0, -1}, P[3] = {0.5, 1, 0}, uvF[2] = {0.5, 1},
               uvG[2] = {0.5, 2.0 / 3};
  struct Row {
    const char *what;
    bool record, record_names_tedge, record_elsewhere;
    int want;
  } rows[] = {
      {"served from o's record", true, false, false, 0},
      {"o without record", false, false, false, 4},
      {"o's record at another point", true, false, true, 4},
      {"o's record on a boundary of the own face too", true, true, false, 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    MoreSing sc;
    std::vector<AG_TEDGE *> ge = FaceEdges(sc.G.get());
    AG_TEDGE *o = ge[0];
    AG_TEFX_NODE *n = sc.Node(mid, down, 1, 1, 0, false);
    n->xd->cur->bte = o;
    if (row.record) {
      const double Q[3] = {row.record_elsewhere ? 0.25 : P[0], P[1], P[2]};
      AG_TEFXD *ro = MoreRec(0.5, Q, uvG, sc.F.get(), uvF, 0, 1, -1);
      if (row.record_names_tedge) ro->cur->bte = sc.te;
      ag_tef_node(o, sc.other)->xd = ro;
    }
    EXPECT_EQ(ag_tef_seg_sing(1, n, &sc.counter, sc.own, sc.other, sc.h), row.want);
    EXPECT_EQ(MoreCount(sc.h), 0);
    EXPECT_EQ(sc.counter, 0);
  }
}

}  // namespace
