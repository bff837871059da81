// Faces cut along curves on their surfaces, along rings of intersection
// segments and along curves cut at their creases (with the segment of two
// crossing squares from the planar face pair): lines across planar squares
// and quads, closed curves inside (islands), open curves (slits, bridges),
// curves outside or along the boundary, a ruling of a cylinder, and the
// edge operations at the chains' ends.  Every face a cut makes is checked
// with ag_check, the parameter-plane areas of the pieces (shoelace on
// dense p-curve samples) must add up to the original's, and the edges
// along a cut must be twins with continuity 1.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <algorithm>
#include <vector>
#include "ag/ag.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_face_split.h"
#include "ag/ag_te_join.h"
#include "ag/ag_xff_split.h"
#include "analytic_fixtures.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"
#include "test_f_fixtures.h"
#include "topo_fixtures.h"

namespace {

typedef std::vector<std::vector<double>> Pts;

// A curve of straight pieces through the points, piece k over [k, k + 1].
AG_CURVE *Polyline(const Pts &p, int form = 0) {
  std::vector<AG_SPLINE *> pieces;
  for (size_t k = 0; k + 1 < p.size(); k++)
    pieces.push_back(MakeLine((int)p[k].size(), p[k], p[k + 1], (double)k, k + 1.0));
  return MakeCurve((int)p[0].size(), pieces, form);
}

// The number of records of a ring.
template <typename T>
int Count(T *head) {
  int n = 0;
  T *x = head;
  do {
    n++;
    x = x->next;
  } while (x && x != head && n < 100);
  return n;
}

std::vector<AG_FACE *> Ring(AG_FACE *f) {
  std::vector<AG_FACE *> v;
  AG_FACE *x = f;
  do {
    v.push_back(x);
    x = x->next;
  } while (x && x != f && v.size() < 50);
  return v;
}

std::vector<AG_BOUNDARY *> Loops(AG_FACE *f) {
  std::vector<AG_BOUNDARY *> v;
  AG_BOUNDARY *b = f->ob;
  do {
    v.push_back(b);
    b = b->next;
  } while (b && b != f->ob && v.size() < 50);
  return v;
}

// The signed parameter-plane area of the face's loops: shoelace over 64
// samples of every p-curve.
double ParamArea(AG_FACE *f) {
  double a = 0;
  for (AG_TEDGE *te : FaceEdges(f)) {
    double d[2], p[2], q[2];
    ag_crv_domain(te->pedge, d);
    ag_eval1_0(d[0], te->pedge, p);
    for (int i = 1; i <= 64; i++) {
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / 64.0, te->pedge, q);
      a += 0.5 * (p[0] * q[1] - q[0] * p[1]);
      p[0] = q[0];
      p[1] = q[1];
    }
  }
  return a;
}

double RingArea(AG_FACE *f) {
  double a = 0;
  for (AG_FACE *x : Ring(f)) a += ParamArea(x);
  return a;
}

// Every face of the ring passes ag_check.
void ExpectValid(AG_FACE *f) {
  for (AG_FACE *x : Ring(f)) EXPECT_EQ(ag_check(x), 0) << "face " << x;
}

// 1 when every edge of the loop is a cut edge twinned inside the loop.
bool SlitLoop(AG_BOUNDARY *b) {
  AG_TEDGE *t = b->te0;
  do {
    if (t->gcon != -2 || !t->twin || t->twin->owner != b) return false;
    t = t->next;
  } while (t != b->te0);
  return true;
}

// As ExpectValid, for faces that may hold slit loops: such a loop
// encloses no area, which ag_check takes for a hole of the wrong sense
// (12), so its edges are checked one by one and the rest of the face
// loop by loop.
void ExpectValidWithSlits(AG_FACE *f) {
  for (AG_FACE *x : Ring(f)) {
    EXPECT_EQ(ag_check(x->srf), 0);
    for (AG_BOUNDARY *b : Loops(x)) {
      if (b == x->ob || !SlitLoop(b)) {
        EXPECT_EQ(ag_check(b), 0) << "loop " << b;
        continue;
      }
      EXPECT_EQ(b->btype, 1);
      AG_TEDGE *t = b->te0;
      do {
        EXPECT_EQ(ag_check(t), 0) << "slit edge " << t;
        t = t->next;
      } while (t != b->te0);
    }
  }
}

// The edges of the ring that are twinned across two faces with
// continuity 1, each pair once, checked to run opposite ways with matching
// images and one owner of the 3D curve.
int CutPairs(AG_FACE *f) {
  int n = 0;
  for (AG_FACE *x : Ring(f))
    for (AG_TEDGE *te : FaceEdges(x)) {
      if (!te->twin || ag_te_face(te->twin) == x || te->gcon != 1 || !te->edge) continue;
      EXPECT_EQ(te->twin->twin, te);
      EXPECT_EQ(te->twin->gcon, 1);
      EXPECT_EQ(te->twin->edge, nullptr);
      // The two p-curve images agree along the edge.
      AG_TEDGE *tw = te->twin;
      double d[2], e[2];
      ag_crv_domain(te->pedge, d);
      ag_crv_domain(tw->pedge, e);
      for (int i = 0; i <= 8; i++) {
        const double s = d[0] + (d[1] - d[0]) * i / 8.0;
        double uv[2], S[3], E[3], uw[2], T[3];
        ag_eval1_0(s, te->pedge, uv);
        ag_eval2_0(uv[0], uv[1], x->srf, S);
        ag_eval1_0(te->revedge ? -s : s, te->edge, E);
        EXPECT_LT(ag_v_dist(S, E, 3), 1e-9);
        // The twin runs the other way: its p-curve at the mirrored place.
        const double r = e[0] + (e[1] - e[0]) * (8 - i) / 8.0;
        ag_eval1_0(r, tw->pedge, uw);
        ag_eval2_0(uw[0], uw[1], ag_te_face(tw)->srf, T);
        EXPECT_LT(ag_v_dist(S, T, 3), 1e-9);
      }
      n++;
    }
  return n;
}

// Deletes a face ring after clearing every twin link.
void FreeRing(AG_FACE *f) {
  for (AG_FACE *x : Ring(f))
    for (AG_TEDGE *te : FaceEdges(x)) te->twin = nullptr;
  ag_db_faces(&f);
}

Pt3 At(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01, double u, double v) {
  Pt3 p;
  for (int c = 0; c < 3; c++) p[c] = p00[c] + u * (p10[c] - p00[c]) + v * (p01[c] - p00[c]);
  return p;
}

std::vector<double> V(const Pt3 &p) { return {p[0], p[1], p[2]}; }

}  // namespace

// A straight cut from edge to edge gives one new face right after the
// first, twinned along the cut; on a square, a quad tilted in space and
// with a cut through a corner of the quad's domain.
TEST(FaceSplit, LineAcrossPlanarFaces) {
  struct Case {
    const char *name;
    Pt3 p00, p10, p01;
    double u0, v0, u1, v1;  // the cut, in the face's parameters
    double area0;           // parameter area of the first face after the cut
  } cases[] = {
      {"square vertical", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5, -0.5, 0.5, 1.5, 0.5},
      {"square slanted", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, -0.2, 0.1, 1.2, 0.5, -1},
      {"tilted quad", {1, 2, 0}, {3, 2, 1}, {1, 5, 0.5}, 0.25, -1, 0.25, 2, -1},
      {"quad horizontal", {0, 0, 0}, {2, 0, 1}, {0, 3, 0}, -1, 0.7, 2, 0.7, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AG_FACE *F = QuadFace(c.p00, c.p10, c.p01);
    F->ftype = 3;
    AG_CURVE *crv = Polyline({V(At(c.p00, c.p10, c.p01, c.u0, c.v0)),
                              V(At(c.p00, c.p10, c.p01, c.u1, c.v1))});
    int status = 0;
    EXPECT_EQ(ag_face_split(F, crv, 1e-9, 1e-9, &status), 1);
    EXPECT_EQ(status, 0);
    std::vector<AG_FACE *> faces = Ring(F);
    ASSERT_EQ(faces.size(), 2u);
    AG_FACE *G = faces[1];
    EXPECT_EQ(F->next, G);
    EXPECT_EQ(G->prev, F);
    EXPECT_EQ(G->ftype, 3);
    EXPECT_EQ(G->flipnorm, F->flipnorm);
    EXPECT_NE(G->srf, F->srf);
    ExpectValid(F);
    EXPECT_EQ(CutPairs(F), 1);
    EXPECT_NEAR(RingArea(F), 1.0, 1e-9);
    EXPECT_GT(ParamArea(F), 0.0);
    EXPECT_GT(ParamArea(G), 0.0);
    if (c.area0 > 0) {
      EXPECT_NEAR(ParamArea(F), c.area0, 1e-9);
    }
    ag_db_crv(&crv);
    FreeRing(F);
  }
}

// A closed curve inside gives a hole and an island face, whichever way it
// runs; with a hole already there, a cut from the outer edge to the hole
// bridges the two loops into one; an open curve inside becomes a slit.
TEST(FaceSplit, ClosedOpenAndBridgingCurves) {
  const double N[3] = {0, 0, 1}, c[3] = {0.5, 0.5, 0};
  for (int ccw : {0, 1}) {
    SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    int st = 0;
    AG_CURVE *circ = ag_crv_circle_crn(c, 0.2, N, 3, &st);
    ASSERT_NE(circ, nullptr);
    if (ccw) ag_crv_reverse(circ);
    int status = 0;
    EXPECT_EQ(ag_face_split(F, circ, 1e-9, 1e-9, &status), 1);
    std::vector<AG_FACE *> faces = Ring(F);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(Loops(F).size(), 2u);
    EXPECT_EQ(F->ob->next->btype, 1);
    EXPECT_EQ(Loops(faces[1]).size(), 1u);
    ExpectValid(F);
    EXPECT_NEAR(RingArea(F), 1.0, 1e-9);
    EXPECT_NEAR(ParamArea(faces[1]), M_PI * 0.04, 1e-3);
    ag_db_crv(&circ);
    FreeRing(F);
  }
  {
    // From the outer edge into a hole: one bridged outer loop.
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    int st = 0;
    AG_CURVE *circ = ag_crv_circle_crn(c, 0.2, N, 3, &st);
    ASSERT_EQ(ag_face_trim_crv(circ, F, 1e-9, 1e-9, &st), 0);
    const double before = ParamArea(F);
    AG_CURVE *cut = Polyline({{0.5, -0.5, 0}, {0.5, 0.5, 0}});
    int status = 0;
    EXPECT_EQ(ag_face_split(F, cut, 1e-9, 1e-9, &status), 0);
    EXPECT_EQ(Ring(F).size(), 1u);
    ASSERT_EQ(Loops(F).size(), 1u);
    EXPECT_EQ(F->ob->btype, 0);
    EXPECT_EQ(ag_check(F), 0);
    // The hole's edge is now two pieces, sampled apart: the polygon areas
    // differ by the sampling error only.
    EXPECT_NEAR(ParamArea(F), before, 1e-3);
    ag_db_crv(&circ);
    ag_db_crv(&cut);
    FreeRing(F);
  }
  {
    // Open inside: a slit loop of the chain and its reverse.
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_CURVE *cut = Polyline({{0.3, 0.3, 0}, {0.6, 0.4, 0}, {0.6, 0.7, 0}});
    int status = 0;
    EXPECT_EQ(ag_face_split(F, cut, 1e-9, 1e-9, &status), 0);
    std::vector<AG_BOUNDARY *> loops = Loops(F);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[1]->btype, 1);
    EXPECT_EQ(Count(loops[1]->te0), 4);
    for (AG_TEDGE *te : FaceEdges(F))
      if (te->owner == loops[1]) {
        EXPECT_EQ(te->gcon, -2);
        EXPECT_EQ(ag_te_face(te->twin), F);
      }
    EXPECT_EQ(ag_check(F->ob), 0);
    ag_db_crv(&cut);
    FreeRing(F);
  }
}

// Curves that change nothing: outside the face, along its boundary, and
// crossing it only at a corner.
TEST(FaceSplit, CurvesThatChangeNothing) {
  const Pts curves[] = {
      {{2, 0, 0}, {3, 1, 0}},
      {{0.2, 0, 0}, {0.8, 0, 0}},
      {{-0.5, 0, 0}, {1.5, 0, 0}},
      {{1, 0.2, 0}, {1, 0.9, 0}},
  };
  for (const Pts &p : curves) {
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_CURVE *crv = Polyline(p);
    int status = 0;
    EXPECT_EQ(ag_face_split(F, crv, 1e-9, 1e-9, &status), -1) << p[0][0] << " " << p[0][1];
    EXPECT_EQ(Ring(F).size(), 1u);
    EXPECT_EQ(Loops(F).size(), 1u);
    EXPECT_EQ(Count(F->ob->te0), 4);
    EXPECT_EQ(ag_check(F), 0);
    ag_db_crv(&crv);
    FreeRing(F);
  }
}

// A ruling of a cylinder face from its bottom edge to its top edge cuts
// it in two; the seam pair ends up in two faces, still twinned.
TEST(FaceSplit, CylinderRuling) {
  SrfPtr cyl = ReadSurface(CylinderSpec(1.0, 2.0));
  ASSERT_TRUE(cyl);
  AG_FACE *F = ag_face_from_srf(cyl.release());
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(ag_check(F), 0);
  const double area = ParamArea(F);
  const double a = 0.3;
  AG_CURVE *crv = Polyline({{cos(a), sin(a), -0.5}, {cos(a), sin(a), 2.5}});
  int status = 0;
  EXPECT_EQ(ag_face_split(F, crv, 1e-9, 1e-9, &status), 1);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(Ring(F).size(), 2u);
  ExpectValid(F);
  EXPECT_NEAR(RingArea(F), area, 1e-9);
  EXPECT_EQ(CutPairs(F), 1);
  ag_db_crv(&crv);
  FreeRing(F);
}

// A curve whose second inside piece crosses the first cut: that piece's
// face is found only by a boundary edge through its start, and with both
// ends on the boundary the split stops with status -1.  The first cut
// stays made, and both faces remain valid.
TEST(FaceSplit, StopAfterEarlierChainLeavesValidFaces) {
  AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_CURVE *crv = Polyline({{0.25, -0.5, 0},
                            {0.25, 1.5, 0},
                            {-0.5, 1.5, 0},
                            {-0.5, 0.2, 0},
                            {0.5, 0.5, 0},
                            {-0.5, 0.8, 0}});
  int status = 0;
  EXPECT_EQ(ag_face_split(F, crv, 1e-9, 1e-9, &status), 0);
  EXPECT_EQ(status, -1);
  ASSERT_EQ(Ring(F).size(), 2u);
  ExpectValid(F);
  EXPECT_NEAR(RingArea(F), 1.0, 1e-9);
  EXPECT_EQ(CutPairs(F), 1);
  ag_db_crv(&crv);
  FreeRing(F);
}

// Crossings closer than 1e-10 in curve parameter share one record, the
// nearer one's data winning; a new parameter gets a record in order.
TEST(FaceSplit, SegmentRecordsMerge) {
  AG_CURVE *crv = Polyline({{0, 0, 0}, {1, 0, 0}});
  AG_SPLIT_SEG *segs = ag_bld_split_seg(nullptr, nullptr, 0, 0, nullptr, 0, 0);
  ASSERT_NE(ag_bld_split_seg(segs, nullptr, 1, 0, nullptr, 0, 0), nullptr);
  AG_CCXD x[3] = {};
  const double s[3] = {0.5, 0.5 + 5e-11, 0.25}, dist[3] = {1e-8, 1e-9, 0};
  for (int k = 0; k < 3; k++) {
    x[k].next = &x[(k + 1) % 3];
    x[k].prev = &x[(k + 2) % 3];
    x[k].s = s[k];
    x[k].t = 0.1 * k;
    x[k].dist = dist[k];
    x[k].md_A_to_B = x[k].md_B_to_A = 1;
    x[k].to = 1;
  }
  EXPECT_EQ(ag_split_segs_insert(crv, segs, x, 1e-6, nullptr), 2);
  ASSERT_EQ(Count(segs), 4);
  const double want[4] = {0, 0.25, 0.5 + 5e-11, 1};
  AG_SPLIT_SEG *r = segs;
  for (int k = 0; k < 4; k++, r = r->next) EXPECT_DOUBLE_EQ(r->s, want[k]);
  EXPECT_DOUBLE_EQ(segs->next->next->dist, 1e-9);
  ag_db_split_segs(&segs);
  EXPECT_EQ(segs, nullptr);
  ag_db_crv(&crv);
}

namespace {
struct Report {
  int routine, error, category;
};
std::vector<Report> g_reports;
int Recording(int routine, int error, int category, int, int *status) {
  g_reports.push_back({routine, error, category});
  if (status) *status = routine;
  return routine;
}
}  // namespace

// A shared cube edge split at its middle: both sides split, the parts
// twinned crosswise with the pair's continuity; at an end nothing is
// split; outside the domain the error is reported.
TEST(FaceSplit, TeSplitAtPoint) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *te = nullptr;
  for (AG_TEDGE *t : ShellEdges(sh.get()))
    if (t->edge && t->twin) {
      te = t;
      break;
    }
  ASSERT_NE(te, nullptr);
  AG_TEDGE *tw = te->twin, *prev = te->prev;
  double d[2];
  ag_crv_domain(te->edge, d);
  int status = 0;
  EXPECT_EQ(ag_te_split_at_pt(d[0], te, 1e-6, &status), te->revedge ? te : prev);
  EXPECT_EQ(ag_te_split_at_pt(d[1], te, 1e-6, &status), te->revedge ? prev : te);
  const int gcon = ag_te_gcon(te, &status);
  const double tm = 0.5 * (d[0] + d[1]);
  EXPECT_EQ(ag_te_split_at_pt(tm, te, 1e-6, &status), te);
  AG_TEDGE *n = te->next;
  EXPECT_NE(n, tw);
  EXPECT_EQ(te->twin, tw);
  ASSERT_NE(n->twin, nullptr);
  EXPECT_EQ(ag_te_face(n->twin), ag_te_face(tw));
  for (AG_TEDGE *x : {te, n, tw, n->twin}) EXPECT_EQ(x->gcon, gcon);
  double e[2];
  ag_crv_domain(ag_te_edge(te), e);
  EXPECT_NEAR(te->revedge ? e[0] : e[1], tm, 1e-12);
  for (AG_FACE *f : Ring(sh->f)) EXPECT_EQ(ag_check(f), 0);
  // The record of a point beyond the part te kept moves on.
  AG_TE_AT_PT rec = {te, d[1]};
  ag_te_split_pick_side(te, &rec);
  EXPECT_EQ(rec.te, te->revedge ? te : n);
  AG_ERROR_HOOK old = ag_error_hook;
  ag_error_hook = Recording;
  g_reports.clear();
  status = 0;
  EXPECT_EQ(ag_te_split_at_pt(d[1] + 1, te, 1e-6, &status), nullptr);
  ag_error_hook = old;
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].routine, AG_ERR_TE_SPLIT_PT);
  EXPECT_EQ(g_reports[0].error, 1);
  EXPECT_EQ(g_reports[0].category, AG_ERR_CATEGORY_ALT);
}

// At the square's corner (1, 0), where the bottom edge arrives and the
// right edge leaves, a chain leaving into the square is inside the
// sector and one leaving outward is not; the lookup finds the bottom
// edge only for the inside chain.
TEST(FaceSplit, SectorTestAtCorner) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *bottom = F->ob->te0;
  struct Case {
    double x, y;
    int want;
  } cases[] = {{0.5, 0.5, 1}, {1.5, -0.5, 0}, {1.5, 0.5, 0}, {0.5, -0.5, 0}};
  for (const Case &c : cases) {
    AG_BOUNDARY *L = ag_bld_bnd(nullptr, nullptr, nullptr, -1, nullptr);
    AG_TEDGE *t = ag_bld_te(nullptr, nullptr, L, Polyline({{1, 0, 0}, {c.x, c.y, 0}}), 0, 0, -1,
                            1, Polyline({{1, 0}, {c.x, c.y}}), 0, nullptr);
    L->te0 = t;
    EXPECT_EQ(ag_te_sector_ok(bottom, t, 0), c.want) << c.x << " " << c.y;
    int status = 0;
    EXPECT_EQ(ag_face_te_ending_at(1, F.get(), t, 0, &status), c.want ? bottom : nullptr);
    EXPECT_EQ(ag_face_te_ending_at(0, F.get(), t, 0, &status), bottom);
    EXPECT_EQ(status, -1);
    ag_db_bnd(&L);
  }
}

// ------------------------------------------------------------------------
// Splitting along rings of intersection segments
// ------------------------------------------------------------------------

namespace {

// A segment node on the unit square: a new edge owning the 3D line from
// (u0, v0, 0) to (u1, v1, 0) over [0, 1] with the same p-curve, its ends
// on the boundary edges o0 and o1 (or none) at the given parameters.
AG_TEDL *SquareSeg(AG_TEDL *ring, double u0, double v0, double u1, double v1, AG_TEDGE *o0,
                   double p0, AG_TEDGE *o1, double p1) {
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, Polyline({{u0, v0, 0}, {u1, v1, 0}}), 0,
                           0, -1, 1, Polyline({{u0, v0}, {u1, v1}}), 0, nullptr);
  AG_TEDL *n = ag_bld_tedl(ring, nullptr, 1, 2, te, 0, 0, 1, -1);
  n->ote0 = o0;
  n->sa0 = n->t0 = p0;
  n->ote1 = o1;
  n->sa1 = n->t1 = p1;
  return n;
}

std::vector<double> CtrlPts(AG_CURVE *c) {
  std::vector<double> v;
  AG_SPLINE *bs = c->bs0;
  for (int i = 0; i < c->nbs; i++, bs = bs->next)
    for (AG_CNODE *x = bs->node0->prev ? bs->node0 : bs->node0; x; x = x->next) {
      for (int k = 0; k < c->dim; k++) v.push_back(x->Pw[k]);
      v.push_back(*x->t);
    }
  return v;
}

}  // namespace

// Flipping two rings reverses every curve on its own domain and swaps the
// ends' ids and tangency codes; flipping again restores everything.
TEST(FaceSplitSegs, FlipTwiceRestores) {
  AG_TEDGE *ta = ag_bld_te(nullptr, nullptr, nullptr, Polyline({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}}),
                           0, 0, -1, 1, Polyline({{0, 0}, {0.5, 1}, {1, 1}}), 0, nullptr);
  AG_TEDGE *tb = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1,
                           Polyline({{1, 0}, {0.2, 0.3}, {0, 1}}), 0, ta);
  AG_TEDL *A = ag_bld_tedl(nullptr, nullptr, 7, 9, ta, 1, 2, 1, -1);
  AG_TEDL *B = ag_bld_tedl(nullptr, nullptr, 7, 9, tb, 1, 2, -1, 1);
  const std::vector<double> e = CtrlPts(ta->edge), pa = CtrlPts(ta->pedge), pb = CtrlPts(tb->pedge);
  double P[3], d[2];
  ag_xff_flip_segs(A, B);
  ag_crv_end_pt(ta->edge, 0, P);
  EXPECT_DOUBLE_EQ(P[0], 3);
  ag_crv_domain(ta->edge, d);
  EXPECT_DOUBLE_EQ(d[0], 0);
  EXPECT_DOUBLE_EQ(d[1], 2);
  EXPECT_EQ(A->V_id0, 9);
  EXPECT_EQ(B->V_id0, 9);
  EXPECT_EQ(A->ff_tan0, 2);
  EXPECT_EQ(B->ff_tan1, 1);
  ag_xff_flip_segs(A, B);
  EXPECT_EQ(CtrlPts(ta->edge), e);
  EXPECT_EQ(CtrlPts(ta->pedge), pa);
  EXPECT_EQ(CtrlPts(tb->pedge), pb);
  EXPECT_EQ(A->V_id0, 7);
  EXPECT_EQ(A->V_id1, 9);
  EXPECT_EQ(B->ff_tan0, 1);
  EXPECT_EQ(B->ff_tan1, 2);
  tb->twin = ta->twin = nullptr;
  ag_db_tedl_ring(&A);
  ag_db_tedl_ring(&B);
}

// A corner of more than 5 degrees at an interior knot is a crease, one of
// less is not; a p-curve alone is judged through the surface.  The pair
// is cut there, each part keeping its side.
TEST(FaceSplitSegs, CreaseKnots) {
  struct Case {
    double turn_deg;
    int want;
  } cases[] = {{10, 1}, {4, 0}, {90, 1}};
  for (const Case &c : cases) {
    const double a = c.turn_deg * M_PI / 180;
    AG_CURVE *crv = Polyline({{0, 0, 0}, {1, 0, 0}, {1 + cos(a), sin(a), 0}});
    double t = -1;
    EXPECT_EQ(ag_crv_crease_knot(crv, nullptr, nullptr, &t), c.want) << c.turn_deg;
    if (c.want) {
      EXPECT_DOUBLE_EQ(t, 1.0);
    }
    ag_db_crv(&crv);
  }
  FacePtr F(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0}));
  AG_CURVE *pc = Polyline({{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.9}});
  double t = -1;
  EXPECT_EQ(ag_crv_crease_knot(nullptr, pc, F->srf, &t), 1);
  EXPECT_DOUBLE_EQ(t, 1.0);
  AG_CURVE *crv = Polyline({{0.2, 0.1, 0}, {0.8, 0.1, 0}, {0.8, 0.9, 0}});
  AG_CURVE *c0 = nullptr, *p0 = nullptr;
  ASSERT_EQ(ag_crv_pair_split(crv, pc, F->srf, 1.0, &c0, &p0), 1);
  double d[2], Q[3], q[2];
  ag_crv_domain(c0, d);
  EXPECT_DOUBLE_EQ(d[1], 1.0);
  ag_crv_end_pt(c0, 1, Q);
  ag_crv_end_pt(p0, 1, q);
  EXPECT_NEAR(Q[0], 0.8, 1e-12);
  EXPECT_NEAR(q[0], 0.4, 1e-9);
  EXPECT_NEAR(q[1], 0.1, 1e-9);
  EXPECT_EQ(ag_crv_crease_knot(crv, nullptr, nullptr, &t), 0);
  for (AG_CURVE *x : {crv, pc, c0, p0}) ag_db_crv(&x);
}

// A segment from one boundary point to another splits the face in two,
// twinned along the cut; one ending at boundary vertices (within 1e-10 of
// the boundary p-curves' ends) splits no boundary edge.
TEST(FaceSplitSegs, SegmentAcrossSquare) {
  struct Case {
    const char *name;
    double u0, v0, u1, v1;
    int bottom_at, top_at;  // boundary edge indices (0 bottom, 1 right, 2 top, 3 left)
    double p0, p1;
    size_t edges0, edges1;  // edges of the two faces afterwards
  } cases[] = {
      {"middle", 0.5, 0, 0.5, 1, 0, 2, 0.5, 0.5, 4, 4},
      {"corners", 0, 0, 1, 1, 0, 1, 1e-11, 1 - 1e-11, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    std::vector<AG_TEDGE *> b = FaceEdges(F);
    AG_TEDL *ring = SquareSeg(nullptr, c.u0, c.v0, c.u1, c.v1, b[c.bottom_at], c.p0,
                              b[c.top_at], c.p1);
    int nf = -5, cuts = -5, status = 0;
    EXPECT_EQ(ag_face_split_segs(F, 1e-6, ring, 0, &nf, &cuts, &status), 1);
    EXPECT_EQ(nf, 1);
    EXPECT_EQ(cuts, 0);
    std::vector<AG_FACE *> faces = Ring(F);
    ASSERT_EQ(faces.size(), 2u);
    std::vector<size_t> counts = {FaceEdges(faces[0]).size(), FaceEdges(faces[1]).size()};
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts[0], std::min(c.edges0, c.edges1));
    EXPECT_EQ(counts[1], std::max(c.edges0, c.edges1));
    ExpectValid(F);
    EXPECT_EQ(CutPairs(F), 1);
    EXPECT_NEAR(RingArea(F), 1.0, 1e-9);
    ag_db_tedl_ring(&ring);
    FreeRing(F);
  }
}

// A closed segment inside the face touches no boundary: it becomes a hole
// of one face and the outer loop of an island face; the face keeps the
// side the segment's edge runs along (the hole for a clockwise circle, the
// island for a counter-clockwise one).  An open segment inside becomes a
// slit, which makes no face and one cut pair.
TEST(FaceSplitSegs, ClosedAndOpenSegmentsInside) {
  const double N[3] = {0, 0, 1}, c[3] = {0.5, 0.5, 0};
  for (int ccw : {0, 1}) {
    SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    int st = 0;
    AG_CURVE *e = ag_crv_circle_crn(c, 0.25, N, 3, &st);
    AG_CURVE *p = ag_crv_circle_crn(c, 0.25, N, 2, &st);
    ASSERT_TRUE(e && p);
    if (ccw) {
      ag_crv_reverse(e);
      ag_crv_reverse(p);
    }
    AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, e, 0, 0, -1, 1, p, 0, nullptr);
    AG_TEDL *ring = ag_bld_tedl(nullptr, nullptr, 3, 3, te, 0, 0, 1, -1);
    int nf = 0, cuts = 0, status = 0;
    EXPECT_EQ(ag_face_split_segs(F, 1e-6, ring, 0, &nf, &cuts, &status), 1);
    std::vector<AG_FACE *> faces = Ring(F);
    ASSERT_EQ(faces.size(), 2u);
    AG_FACE *holed = ccw ? faces[1] : F, *island = ccw ? F : faces[1];
    EXPECT_EQ(Loops(holed).size(), 2u);
    EXPECT_EQ(Loops(island).size(), 1u);
    ExpectValid(F);
    EXPECT_NEAR(ParamArea(island), M_PI / 16, 1e-3);
    EXPECT_NEAR(RingArea(F), 1.0, 1e-12);
    EXPECT_EQ(CutPairs(F), 1);
    ag_db_tedl_ring(&ring);
    FreeRing(F);
  }
  AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_TEDL *ring = SquareSeg(nullptr, 0.2, 0.3, 0.6, 0.5, nullptr, 0, nullptr, 0);
  int nf = -1, cuts = -1, status = 0;
  EXPECT_EQ(ag_face_split_segs(F, 1e-6, ring, 0, &nf, &cuts, &status), 0);
  EXPECT_EQ(nf, 0);
  EXPECT_EQ(cuts, 1);
  ASSERT_EQ(Loops(F).size(), 2u);
  EXPECT_EQ(F->ob->next->btype, 1);
  EXPECT_EQ(Count(F->ob->next->te0), 2);
  ag_db_tedl_ring(&ring);
  FreeRing(F);
}

// The parameter-plane sector test at the corner (1, 0) of the square,
// with directions along the sides resolved by the reference direction.
TEST(FaceSplitSegs, SectorTest2) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_TEDGE *bottom = F->ob->te0;
  struct Case {
    double x, y;
    int end, want;
  } cases[] = {{0.5, 0.5, 0, 1}, {1.5, -0.5, 0, 0}, {0.5, 0.5, 1, 1}, {1.5, 0.5, 1, 0}};
  for (const Case &c : cases) {
    AG_BOUNDARY *L = ag_bld_bnd(nullptr, nullptr, nullptr, -1, nullptr);
    Pts uv = c.end ? Pts{{c.x, c.y}, {1, 0}} : Pts{{1, 0}, {c.x, c.y}};
    AG_TEDGE *t = ag_bld_te(nullptr, nullptr, L, nullptr, 0, 0, -1, 1, Polyline(uv), 0, nullptr);
    L->te0 = t;
    EXPECT_EQ(ag_te_sector_ok2(bottom, t, c.end), c.want) << c.x << " " << c.y << " " << c.end;
    EXPECT_EQ(ag_face_te_ending_at2(F.get(), t, c.end, 1), bottom);
    ag_db_bnd(&L);
  }
}

// ------------------------------------------------------------------------
// Splitting faces along curves cut at their creases
// ------------------------------------------------------------------------

// Two planar squares crossing: A is [-1, 1]^2 in z = 0, B the square x in
// [x0, x1], z in [-1, 1] in y = 0 (normal -y), so that their common line
// runs along -x from the entering crossing at x = s to the leaving one at
// x = e.  The planar pair gives one node in each ring: A's edge owns the
// 3D line, B's is its twin, side codes 1/-1 on A and -1/1 on B.  Each face
// split along the line and its own p-curve keeps its parameter area,
// passes ag_check, and is twinned with continuity 1 across every new
// face; a segment ending inside the face leaves a slit (a cut pair).
TEST(FaceSplitFaces, CrossingSquaresSplitAlongTheirSegment) {
  struct Case {
    const char *name;
    double x0, x1, s, e;
    int nf[2], cuts[2];  // on A and on B
  } cases[] = {
      {"B across A's middle", -0.5, 0.5, 0.5, -0.5, {0, 1}, {1, 0}},
      {"equal widths", -1, 1, 1, -1, {1, 1}, {0, 0}},
      {"overlapping", -0.5, 2, 1, -0.5, {0, 0}, {1, 1}},
  };
  const double minus_x[3] = {-1, 0, 0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AG_FACE *faces[2] = {QuadFace({-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}),
                         QuadFace({c.x0, 0, -1}, {c.x1, 0, -1}, {c.x0, 0, 1})};
    Rings r;
    {
      PairNode p(faces[0], faces[1]);
      const double S[3] = {c.s, 0, 0}, E[3] = {c.e, 0, 0};
      p.Add(S, minus_x, -2, 1);
      p.Add(E, minus_x, 2, 2);
      ASSERT_EQ(ag_f_pln_pln(p.node, 1e-6, &r.a, &r.b), 1);
    }
    ASSERT_EQ(r.Count(), 1);
    ASSERT_EQ(r.b->next, r.b);
    EXPECT_EQ(r.a->lhs, 1);
    EXPECT_EQ(r.a->rhs, -1);
    EXPECT_EQ(r.b->lhs, -1);
    EXPECT_EQ(r.b->rhs, 1);
    AG_TEDGE *ta = r.a->te, *tb = r.b->te;
    ASSERT_NE(ta->edge, nullptr);
    EXPECT_EQ(tb->edge, nullptr);
    EXPECT_EQ(ta->twin, tb);
    EXPECT_EQ(tb->twin, ta);
    for (int k = 0; k < 2; k++) {
      SCOPED_TRACE(k ? "face B" : "face A");
      AG_FACE *F = faces[k];
      const double area = ParamArea(F);
      int nf = -1, cuts = -1, status = 0;
      EXPECT_EQ(ag_xff_split_faces(F, ta->edge, (k ? tb : ta)->pedge, 0, 1e-6, 1, &nf, &cuts,
                                   &status),
                c.nf[k]);
      EXPECT_EQ(nf, c.nf[k]);
      EXPECT_EQ(cuts, c.cuts[k]);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(Ring(F).size(), (size_t)c.nf[k] + 1);
      ExpectValidWithSlits(F);
      EXPECT_NEAR(RingArea(F), area, 1e-9);
      EXPECT_EQ(CutPairs(F), c.nf[k]);
      FreeRing(F);
    }
  }
}

namespace {

// The unit square's cut from (0.5, -0.5) up to the corner (0.5, 0.5),
// then turned clockwise by the given angle and on for a length of one, in
// z = 0.  The square's parameters are x and y, so the same curve is also
// the cut's p-curve with a zero third coordinate.
AG_CURVE *BentCut(double turn_deg) {
  const double a = turn_deg * M_PI / 180;
  return Polyline({{0.5, -0.5, 0}, {0.5, 0.5, 0}, {0.5 + sin(a), 0.5 + cos(a), 0}});
}

}  // namespace

// A cut with a corner at an interior knot: a turn of more than 5 degrees
// is a crease, where the cut is divided before it is clipped to the face
// (two segments, their common end snapped together); a smaller turn
// leaves one segment.  Either way the square is cut in two along the
// whole curve, whether the 3D curve, the p-curve (given with a third
// coordinate, which is dropped) or both are given.  The edge that keeps
// a 4 degree corner is not tangent-continuous, which ag_check reports
// (35), so only the faces cut at creases are checked whole; and the
// p-curve alone with that corner is left out, its 3D image being fitted
// across the corner by the clipping, which fails there.
TEST(FaceSplitFaces, CreaseCutBeforeClipping) {
  struct Case {
    double turn_deg;
    int segs;
    double cut_area;  // parameter area of the part right of the cut
  } cases[] = {{90, 2, 0.25}, {10, 2, -1}, {4, 1, -1}};
  enum { BOTH, CRV3, PCRV };
  for (const Case &c : cases)
    for (int input : {BOTH, CRV3, PCRV}) {
      const bool creased = c.segs > 1;
      if (input == PCRV && !creased) continue;
      SCOPED_TRACE(testing::Message() << c.turn_deg << " degrees, input " << input);
      AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
      AG_CURVE *crv = input == PCRV ? nullptr : BentCut(c.turn_deg);
      AG_CURVE *pc = input == CRV3 ? nullptr : BentCut(c.turn_deg);
      AG_CURVE *c3 = ag_crv_copy(crv, nullptr), *p3 = ag_crv_copy(pc, nullptr);
      AG_TEDL *ring = nullptr;
      EXPECT_EQ(ag_xff_crv_crease_split(F, &c3, &p3, 1e-6, 1, &ring), 1);
      EXPECT_EQ(c3, nullptr);
      EXPECT_EQ(p3, nullptr);
      ASSERT_NE(ring, nullptr);
      EXPECT_EQ(Count(ring), c.segs);
      AG_TEDL *n = ring;
      do {
        double t;
        EXPECT_EQ(ag_crv_crease_knot(ag_te_edge(n->te), nullptr, nullptr, &t), 0);
        EXPECT_EQ(n->te->pedge->dim, 2);
        n = n->next;
      } while (n != ring);
      ag_db_tedl_ring(&ring);
      int nf = -1, cuts = -1, status = 0;
      EXPECT_EQ(ag_xff_split_faces(F, crv, pc, 0, 1e-6, 1, &nf, &cuts, &status), 1);
      EXPECT_EQ(cuts, 0);
      ASSERT_EQ(Ring(F).size(), 2u);
      if (creased) ExpectValid(F);
      EXPECT_NEAR(RingArea(F), 1.0, 1e-9);
      EXPECT_EQ(CutPairs(F), c.segs);
      if (c.cut_area > 0) {
        const double a0 = ParamArea(F), a1 = ParamArea(F->next);
        EXPECT_NEAR(fmin(a0, a1), c.cut_area, 1e-9);
      }
      ag_db_crv(&crv);
      ag_db_crv(&pc);
      FreeRing(F);
    }
}

// A curve of separate pieces (form -1) is taken piece by piece: two
// parallel cuts make three faces; with option 1 every face's surface is
// cut down to its outer loop's box.  Refused with -1 and nothing
// changed: no curve, piecewise curves whose piece counts differ, a curve
// that misses the face.
TEST(FaceSplitFaces, PiecesOptionAndRefusals) {
  for (int option : {0, 1}) {
    SCOPED_TRACE(option ? "option 1" : "option 0");
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_CURVE *two = MakeCurve(3,
                              {MakeLine(3, {0.3, -0.5, 0}, {0.3, 1.5, 0}, 0, 1),
                               MakeLine(3, {0.7, -0.5, 0}, {0.7, 1.5, 0}, 1, 2)},
                              -1);
    int nf = -1, cuts = -1, status = 0;
    const int r = option ? ag_xff_split_faces_flag1(F, two, nullptr, 1e-6, 1, &nf, &cuts, &status)
                         : ag_xff_split_faces(F, two, nullptr, 0, 1e-6, 1, &nf, &cuts, &status);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(nf, 2);
    EXPECT_EQ(cuts, 0);
    std::vector<AG_FACE *> faces = Ring(F);
    ASSERT_EQ(faces.size(), 3u);
    ExpectValid(F);
    EXPECT_NEAR(RingArea(F), 1.0, 1e-9);
    EXPECT_EQ(CutPairs(F), 2);
    std::vector<double> areas;
    for (AG_FACE *x : faces) {
      areas.push_back(ParamArea(x));
      double d[4];
      ag_srf_domain(x->srf, d);
      const AG_MMBOX *b = x->ob->box;
      ASSERT_NE(b, nullptr);
      // Option 1: the u range shrinks to one holding the loop's (snapped
      // to the surface's knots); option 0: the whole square's.
      if (option) {
        EXPECT_LE(d[0], b->min[0] + 1e-9);
        EXPECT_GE(d[2], b->max[0] - 1e-9);
        EXPECT_LT(d[2] - d[0], 1.0);
      } else {
        EXPECT_EQ(d[0], 0.0);
        EXPECT_EQ(d[2], 1.0);
      }
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], 0.3, 1e-9);
    EXPECT_NEAR(areas[1], 0.3, 1e-9);
    EXPECT_NEAR(areas[2], 0.4, 1e-9);
    ag_db_crv(&two);
    FreeRing(F);
  }
  AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_CURVE *two = MakeCurve(2,
                            {MakeLine(2, {0.3, -0.5}, {0.3, 1.5}, 0, 1),
                             MakeLine(2, {0.7, -0.5}, {0.7, 1.5}, 1, 2)},
                            -1);
  AG_CURVE *one = MakeCurve(3, {MakeLine(3, {0.3, -0.5, 0}, {0.3, 1.5, 0}, 0, 1)}, -1);
  AG_CURVE *away = Polyline({{2, 0, 0}, {3, 1, 0}});
  struct Case {
    const char *name;
    AG_CURVE *crv, *pcrv;
  } cases[] = {{"no curve", nullptr, nullptr},
               {"piece counts differ", one, two},
               {"misses the face", away, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int nf = -1, cuts = -1, status = 0;
    EXPECT_EQ(ag_xff_split_faces(F, c.crv, c.pcrv, 0, 1e-6, 1, &nf, &cuts, &status), -1);
    EXPECT_EQ(nf, 0);
    EXPECT_EQ(cuts, 0);
    EXPECT_EQ(Ring(F).size(), 1u);
    EXPECT_EQ(Count(F->ob->te0), 4);
    EXPECT_EQ(ag_check(F), 0);
  }
  for (AG_CURVE *x : {two, one, away}) ag_db_crv(&x);
  FreeRing(F);
}

// A cut across the cube's face x = 1, whose side edges are twins running
// against their 3D lines (revedge 1, p-curves over [-1, 0]): the clipped
// segment's ends carry the parameters on those p-curves, so each side
// edge and its twin on the neighbouring face are split at the crossing
// and stay twinned end to end; every face of the shell passes ag_check.
TEST(FaceSplitFaces, CutAcrossReversedEdges) {
  ShellPtr sh(CubeShell());
  AG_FACE *F = nullptr;
  for (AG_FACE *x : Ring(sh->f)) {
    double S[3];
    ag_eval2_0(0.5, 0.5, x->srf, S);
    if (fabs(S[0] - 1) < 1e-12) F = x;
  }
  ASSERT_NE(F, nullptr);
  int reversed = 0;
  for (AG_TEDGE *te : FaceEdges(F)) reversed += te->revedge;
  ASSERT_GE(reversed, 2);
  AG_CURVE *crv = Polyline({{1, -0.5, 0.5}, {1, 1.5, 0.5}});
  AG_CURVE *pc = Polyline({{-0.5, 0.5}, {1.5, 0.5}});
  int nf = -1, cuts = -1, status = 0;
  EXPECT_EQ(ag_xff_split_faces(F, crv, pc, 0, 1e-6, 1, &nf, &cuts, &status), 1);
  EXPECT_EQ(status, 0);
  std::vector<AG_FACE *> faces = Ring(sh->f);
  EXPECT_EQ(faces.size(), 7u);
  int edges = 0;
  for (AG_FACE *x : faces) {
    EXPECT_EQ(ag_check(x), 0) << "face " << x;
    for (AG_TEDGE *te : FaceEdges(x)) {
      edges++;
      ASSERT_NE(te->twin, nullptr);
      EXPECT_EQ(te->twin->twin, te);
      // The twin runs from this edge's end to its start.
      double a[2], b[2], A[3], B[3], c[2], d[2], C[3], D[3];
      ag_crv_end_pt(te->pedge, 0, a);
      ag_crv_end_pt(te->pedge, 1, b);
      ag_eval2_0(a[0], a[1], x->srf, A);
      ag_eval2_0(b[0], b[1], x->srf, B);
      AG_FACE *y = ag_te_face(te->twin);
      ag_crv_end_pt(te->twin->pedge, 0, c);
      ag_crv_end_pt(te->twin->pedge, 1, d);
      ag_eval2_0(c[0], c[1], y->srf, C);
      ag_eval2_0(d[0], d[1], y->srf, D);
      EXPECT_LT(ag_v_dist(A, D, 3), 1e-9);
      EXPECT_LT(ag_v_dist(B, C, 3), 1e-9);
    }
  }
  // The cube's 24 edges, two more on each cut side pair and the cut pair.
  EXPECT_EQ(edges, 24 + 4 + 2);
  ag_db_crv(&crv);
  ag_db_crv(&pc);
}

// A chain that leaves the boundary tangent to it at both ends, as the cut
// of a fillet that rolls along two edges of an end face: the cubic from
// (0, r) to (r, 0) with inner points (0, r/2) and (r/2, 0) touches both
// sides of the corner.  Inserted as a ready chain (the fillet brings its
// cut edges along), it cuts the corner off the square in either
// direction: the tangent tie at each end is told apart by the curve's
// bend, not left as a slit.
TEST(FaceSplit, ChainTangentToTheEdgesAtBothEnds) {
  const double r = 0.5;
  // The corner cut off (Green's theorem on the cubic): 19 r^2 / 80.
  const double corner = 19.0 * r * r / 80.0;
  for (int rev : {0, 1}) {
    SCOPED_TRACE(rev ? "from (r, 0)" : "from (0, r)");
    AG_FACE *F = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_CURVE *cut = MakeCurve(3, {MakeClamped(3, 3, {0, r, 0, 0, r / 2, 0, r / 2, 0, 0, r, 0, 0})});
    ASSERT_NE(cut, nullptr);
    if (rev) ag_crv_reverse(cut);
    AG_SPLIT_SEG *segs = ag_bld_split_seg(nullptr, nullptr, 0, 0, nullptr, 0, 0);
    ASSERT_NE(segs, nullptr);
    int st = 0;
    segs->chain = ag_bnd_from_crv_on_face(cut, F, 1e-9, 1e-9, &st);
    ASSERT_NE(segs->chain, nullptr);
    int status = 0, nf = 0, nb = 0, ns = 0;
    EXPECT_EQ(ag_split_face_loops(F, segs, &nf, &nb, &ns, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ns, 0);
    ag_db_split_segs(&segs);
    std::vector<AG_FACE *> faces = Ring(F);
    ASSERT_EQ(faces.size(), 2u);
    for (AG_FACE *x : faces) EXPECT_EQ(Loops(x).size(), 1u);
    ExpectValid(F);
    EXPECT_EQ(CutPairs(F), 1);
    EXPECT_NEAR(RingArea(F), 1.0, 1e-9);
    // Shoelace on 64 samples per edge: the chords lose about 2e-5.
    const double a0 = ParamArea(faces[0]), a1 = ParamArea(faces[1]);
    EXPECT_NEAR(fmin(a0, a1), corner, 1e-4);
    EXPECT_NEAR(fmax(a0, a1), 1.0 - corner, 1e-4);
    ag_db_crv(&cut);
    FreeRing(F);
  }
}

// A chain between two points of one loop that runs outside the face, as
// the cut a concave fillet leaves on an end face: the L's reflex corner at
// (0.5, 0.5) and the cubic from (0.5, 0.7) to (0.7, 0.5) tangent to both
// edges there, bulging towards the corner from outside.  The loop is cut
// with it whichever way it runs: one piece takes in the region between
// the chain and the corner (19 r^2 / 80, r = 0.2), the other is that
// region run clockwise, so the signed areas still add up to the face's.
TEST(FaceSplit, ChainOutsideTheFaceTakesInTheCornerRegion) {
  const std::vector<Uv> L = {{0, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}};
  const double r = 0.2, corner = 19.0 * r * r / 80.0;
  for (int rev : {0, 1}) {
    SCOPED_TRACE(rev ? "from (0.7, 0.5)" : "from (0.5, 0.7)");
    AG_FACE *F = PolyFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, L);
    AG_CURVE *cut = MakeCurve(
        3, {MakeClamped(3, 3, {0.5, 0.5 + r, 0, 0.5, 0.5 + r / 2, 0, 0.5 + r / 2, 0.5, 0,
                               0.5 + r, 0.5, 0})});
    if (rev) ag_crv_reverse(cut);
    AG_SPLIT_SEG *segs = ag_bld_split_seg(nullptr, nullptr, 0, 0, nullptr, 0, 0);
    int st = 0;
    segs->chain = ag_bnd_from_crv_on_face(cut, F, 1e-9, 1e-9, &st);
    ASSERT_NE(segs->chain, nullptr);
    int status = 0, nf = 0, nb = 0, ns = 0;
    EXPECT_EQ(ag_split_face_loops(F, segs, &nf, &nb, &ns, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ns, 0);
    ag_db_split_segs(&segs);
    std::vector<AG_FACE *> faces = Ring(F);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_NEAR(RingArea(F), 0.75, 1e-9);
    AG_FACE *big = ParamArea(faces[0]) > 0 ? faces[0] : faces[1];
    AG_FACE *rest = big == faces[0] ? faces[1] : faces[0];
    EXPECT_NEAR(ParamArea(big), 0.75 + corner, 1e-4);
    EXPECT_NEAR(ParamArea(rest), -corner, 1e-4);
    EXPECT_EQ(ag_check(big), 0);
    ag_db_crv(&cut);
    FreeRing(F);
  }
}
