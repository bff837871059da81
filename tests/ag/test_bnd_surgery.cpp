// Loop surgery on the unit square face (S(u, v) = (u, v, 0)): reverse
// chains, slits into a loop, bridges of an outer loop and a hole, and
// islands; every result is checked to run head to tail with its owners.
#include <gtest/gtest.h>
#include <math.h>
#include <vector>
#include "ag/ag.h"
#include "ag/ag_te_join.h"
#include "ag_test_util.h"
#include "topo_fixtures.h"

namespace {

typedef std::vector<std::vector<double>> Poly;

// A loop record of straight edges through the 2D points (closed when the
// last equals the first), each over [k, k + 1], with 3D lines on z = 0
// when with3d.
AG_BOUNDARY *PolyLoop(const Poly &uv, int btype, bool with3d) {
  AG_BOUNDARY *b = ag_bld_bnd(nullptr, nullptr, nullptr, btype, nullptr);
  for (size_t k = 0; k + 1 < uv.size(); k++) {
    AG_CURVE *e = with3d ? LineCurve({uv[k][0], uv[k][1], 0}, {uv[k + 1][0], uv[k + 1][1], 0},
                                     (double)k, k + 1.0)
                         : nullptr;
    AG_CURVE *pc = LineCurve(uv[k], uv[k + 1], (double)k, k + 1.0);
    AG_TEDGE *t = ag_bld_te(b->te0, nullptr, b, e, 0, 0, -1, 1, pc, 0, nullptr);
    if (!b->te0) b->te0 = t;
  }
  ag_bnd_set_box(b);
  return b;
}

std::vector<AG_TEDGE *> Ring(AG_BOUNDARY *b) {
  std::vector<AG_TEDGE *> v;
  AG_TEDGE *t = b->te0;
  do {
    v.push_back(t);
    t = t->next;
  } while (t && t != b->te0 && v.size() < 100);
  return v;
}

// The ring closes, prev mirrors next, each edge is owned by b and each
// p-curve starts where the previous one ends (the last and the first
// too unless the chain is open).
void ExpectHeadToTail(AG_BOUNDARY *b, bool open = false) {
  std::vector<AG_TEDGE *> r = Ring(b);
  ASSERT_EQ(r.back()->next, b->te0);
  for (size_t k = 0; k + (open ? 1 : 0) < r.size(); k++) {
    AG_TEDGE *t = r[k], *n = r[(k + 1) % r.size()];
    EXPECT_EQ(t->owner, b);
    EXPECT_EQ(n->prev, t);
    double e[2], s[2];
    ag_crv_end_pt(t->pedge, 1, e);
    ag_crv_end_pt(n->pedge, 0, s);
    EXPECT_LT(hypot(e[0] - s[0], e[1] - s[1]), 1e-12) << k;
  }
}

// Clears the twin links of a face's edges (and of a spare loop) so that
// records can be deleted in any order.
void Untwin(AG_BOUNDARY *b) {
  for (AG_TEDGE *t : Ring(b)) t->twin = nullptr;
}

// Appends loop b at the end of the face's loop ring, owned by it.
void AddLoop(AG_FACE *f, AG_BOUNDARY *b) {
  AG_BOUNDARY *last = f->ob->prev;
  b->prev = last;
  b->next = f->ob;
  last->next = b;
  f->ob->prev = b;
  b->owner = f;
}

int LoopCount(AG_FACE *f) {
  int n = 0;
  AG_BOUNDARY *b = f->ob;
  do {
    n++;
    b = b->next;
  } while (b && b != f->ob);
  return n;
}

}  // namespace

TEST(BndSurgery, SplitModeStartsAtZero) {
  EXPECT_EQ(ag_f_split_mode(), 0);
  EXPECT_EQ(ag_f_set_split_mode(1), 0);
  EXPECT_EQ(ag_f_split_mode(), 1);
  EXPECT_EQ(ag_f_set_split_mode(0), 1);
}

TEST(BndSurgery, ReverseChain) {
  AG_BOUNDARY *L = PolyLoop({{1, 0.5}, {0.6, 0.5}, {0.3, 0.5}, {0, 0.5}}, -1, true);
  AG_BOUNDARY *R = ag_bnd_reverse_twin(L);
  ASSERT_NE(R, nullptr);
  std::vector<AG_TEDGE *> l = Ring(L), r = Ring(R);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(R->btype, -1);
  for (int k = 0; k < 3; k++) {
    AG_TEDGE *t = l[k], *u = r[2 - k];
    EXPECT_EQ(u->twin, t);
    EXPECT_EQ(t->twin, u);
    EXPECT_EQ(t->gcon, -2);
    EXPECT_EQ(u->gcon, -2);
    EXPECT_EQ(u->revedge, 1);
    EXPECT_EQ(u->edge, nullptr);
    double dt[2], du[2];
    ag_crv_domain(t->pedge, dt);
    ag_crv_domain(u->pedge, du);
    EXPECT_DOUBLE_EQ(du[0], -dt[1]);
    EXPECT_DOUBLE_EQ(du[1], -dt[0]);
  }
  ExpectHeadToTail(R, true);
  // The reverse of the reverse has the chain's domains back.
  AG_BOUNDARY *RR = ag_bnd_reverse_twin(R);
  ASSERT_NE(RR, nullptr);
  std::vector<AG_TEDGE *> rr = Ring(RR);
  for (int k = 0; k < 3; k++) {
    double a[2], b[2];
    ag_crv_domain(l[k]->pedge, a);
    ag_crv_domain(rr[k]->pedge, b);
    EXPECT_DOUBLE_EQ(a[0], b[0]);
    EXPECT_DOUBLE_EQ(a[1], b[1]);
  }
  // Closed chains swap orientation.
  AG_BOUNDARY *C = PolyLoop({{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.8}, {0.2, 0.2}}, 0, false);
  AG_BOUNDARY *CR = ag_bnd_reverse_twin(C);
  EXPECT_EQ(CR->btype, 1);
  EXPECT_EQ(ag_bnd_sense(CR), -1);
  EXPECT_EQ(ag_bnd_reverse_twin(nullptr), nullptr);
  for (AG_BOUNDARY *b : {L, R, RR, C, CR}) {
    Untwin(b);
    ag_db_bnd(&b);
  }
}

TEST(BndSurgery, SlitAfterEdge) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *ob = F->ob;
  AG_TEDGE *te = ob->te0, *succ = te->next;  // te ends at (1, 0)
  AG_BOUNDARY *chain = PolyLoop({{1, 0}, {0.5, 0.5}, {0.25, 1.5}}, -1, true);
  AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
  AG_TEDGE *c0 = chain->te0, *r1 = rchain->te0->prev;
  ASSERT_EQ(ag_bnd_insert_slit(chain, rchain, te), 1);
  EXPECT_EQ(te->next, c0);
  EXPECT_EQ(r1->next, succ);
  EXPECT_EQ(Ring(ob).size(), 8u);
  ExpectHeadToTail(ob);
  EXPECT_GE(ob->box->max[1], 1.5);  // the box covers the chain
  EXPECT_EQ(chain->te0, nullptr);
  EXPECT_EQ(rchain->te0, nullptr);
  ag_db_bnd(&chain);
  ag_db_bnd(&rchain);
  Untwin(ob);
}

TEST(BndSurgery, SlitLoop) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *chain = PolyLoop({{0.3, 0.3}, {0.6, 0.4}}, -1, true);
  AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
  ASSERT_EQ(ag_face_add_slit_loop(F.get(), chain, rchain), 1);
  EXPECT_EQ(LoopCount(F.get()), 2);
  EXPECT_EQ(F->ob->next, chain);
  EXPECT_EQ(chain->btype, 1);
  EXPECT_EQ(chain->owner, F.get());
  EXPECT_EQ(Ring(chain).size(), 2u);
  ExpectHeadToTail(chain);
  ag_db_bnd(&rchain);
  Untwin(chain);
}

TEST(BndSurgery, BridgeOuterAndHole) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *hole =
      PolyLoop({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}}, 1, true);
  AddLoop(F.get(), hole);
  AG_BOUNDARY *ob = F->ob;
  AG_TEDGE *tS = ob->te0;                  // ends at (1, 0)
  AG_TEDGE *tE = hole->te0->next->next;    // ends at (0.6, 0.4)
  AG_BOUNDARY *chain = PolyLoop({{1, 0}, {0.6, 0.4}}, -1, true);
  AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
  ASSERT_EQ(ag_bnd_bridge_loops(chain, rchain, tS, tE), 1);
  EXPECT_EQ(LoopCount(F.get()), 1);
  EXPECT_EQ(F->ob, ob);
  EXPECT_EQ(ob->btype, 0);
  EXPECT_EQ(Ring(ob).size(), 10u);
  ExpectHeadToTail(ob);
  EXPECT_EQ(ag_bnd_sense(ob), 1);
  ag_db_bnd(&chain);
  ag_db_bnd(&rchain);
  Untwin(ob);
}

TEST(BndSurgery, BridgeTwoHoles) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *h1 =
      PolyLoop({{0.1, 0.1}, {0.1, 0.3}, {0.3, 0.3}, {0.3, 0.1}, {0.1, 0.1}}, 1, true);
  AG_BOUNDARY *h2 =
      PolyLoop({{0.6, 0.6}, {0.6, 0.8}, {0.8, 0.8}, {0.8, 0.6}, {0.6, 0.6}}, 1, true);
  AddLoop(F.get(), h1);
  AddLoop(F.get(), h2);
  AG_BOUNDARY *ob = F->ob;
  AG_TEDGE *tS = h1->te0->next;  // ends at (0.3, 0.3)
  AG_TEDGE *tE = h2->te0->prev;  // ends at (0.6, 0.6)
  AG_BOUNDARY *chain = PolyLoop({{0.3, 0.3}, {0.6, 0.6}}, -1, true);
  AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
  ASSERT_EQ(ag_bnd_bridge_loops(chain, rchain, tS, tE), 1);
  EXPECT_EQ(LoopCount(F.get()), 2);
  EXPECT_EQ(F->ob, ob);
  EXPECT_EQ(h1->btype, 1);
  EXPECT_EQ(Ring(h1).size(), 10u);
  ExpectHeadToTail(h1);
  EXPECT_EQ(ag_bnd_sense(h1), -1);
  ag_db_bnd(&chain);
  ag_db_bnd(&rchain);
  Untwin(h1);
}

// A diagonal chain from the corner (1, 0) to the corner (0, 1) cuts the
// square's loop in two: both faces get counter-clockwise outer loops, the
// new face follows the first, and the cut pair becomes smooth (gcon 1).
// Here the first loop comes out counter-clockwise, so both modes exchange
// the rings: the first face keeps the ring that ends with the chain.
TEST(BndSurgery, CutLoopMakesNewFace) {
  for (int mode : {0, 1}) {
    FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_BOUNDARY *ob = F->ob;
    AG_TEDGE *tS = ob->te0;              // ends at (1, 0)
    AG_TEDGE *tE = ob->te0->next->next;  // ends at (0, 1)
    AG_BOUNDARY *chain = PolyLoop({{1, 0}, {0, 1}}, -1, true);
    AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
    AG_TEDGE *c = chain->te0, *r = rchain->te0;
    int status = 0;
    ASSERT_EQ(ag_face_cut_loop_opt(mode, chain, rchain, tS, tE, 0, &status), 1);
    AG_FACE *G = F->next;
    ASSERT_NE(G, F.get());
    EXPECT_EQ(G->prev, F.get());
    EXPECT_EQ(G->next, F.get());
    EXPECT_EQ(LoopCount(F.get()), 1);
    EXPECT_EQ(LoopCount(G), 1);
    for (AG_FACE *f : {F.get(), G}) {
      EXPECT_EQ(f->ob->btype, 0);
      EXPECT_EQ(ag_bnd_sense(f->ob), 1);
      EXPECT_EQ(Ring(f->ob).size(), 3u);
      ExpectHeadToTail(f->ob);
      EXPECT_EQ(ag_check(f), 0);
    }
    EXPECT_EQ(c->gcon, 1);
    EXPECT_EQ(r->gcon, 1);
    EXPECT_NE(ag_te_face(c), ag_te_face(r));
    EXPECT_EQ(ag_te_face(c), F.get());
    EXPECT_EQ(chain->te0, nullptr);
    EXPECT_EQ(rchain->te0, nullptr);
    ag_db_bnd(&chain);
    ag_db_bnd(&rchain);
    c->twin = r->twin = nullptr;
    F->next = F->prev = F.get();
    G->next = G->prev = G;
    ag_db_face(&G);
  }
}

TEST(BndSurgery, IslandTakesInnerHole) {
  for (int option : {0, 1}) {
    FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    // A small hole that the island will contain.
    AG_BOUNDARY *inner =
        PolyLoop({{0.45, 0.45}, {0.45, 0.55}, {0.55, 0.55}, {0.55, 0.45}, {0.45, 0.45}}, 1,
                 true);
    AddLoop(F.get(), inner);
    AG_BOUNDARY *hole =
        PolyLoop({{0.3, 0.3}, {0.3, 0.7}, {0.7, 0.7}, {0.7, 0.3}, {0.3, 0.3}}, 1, true);
    AG_BOUNDARY *outer = ag_bnd_reverse_twin(hole);
    ASSERT_EQ(outer->btype, 0);
    int status = 0;
    ASSERT_EQ(ag_face_add_island_opt(F.get(), hole, outer, option, &status), 1);
    AG_FACE *G = F->next;
    ASSERT_NE(G, F.get());
    EXPECT_EQ(G->prev, F.get());
    EXPECT_EQ(G->ob, outer);
    EXPECT_EQ(outer->owner, G);
    EXPECT_EQ(LoopCount(F.get()), 2);
    EXPECT_EQ(F->ob->next, hole);
    EXPECT_EQ(LoopCount(G), 2);
    EXPECT_EQ(G->ob->next, inner);
    EXPECT_EQ(inner->owner, G);
    for (AG_TEDGE *t : Ring(hole)) {
      EXPECT_EQ(t->gcon, 1);
      EXPECT_EQ(t->twin->gcon, 1);
    }
    ExpectHeadToTail(outer);
    double d[4];
    ag_srf_domain(G->srf, d);
    if (option) {  // cut down around [0.3, 0.7]^2, snapped to its knots
      EXPECT_GT(d[0], 0.0);
      EXPECT_LE(d[0], 0.3);
      EXPECT_GE(d[2], 0.7);
      EXPECT_LT(d[2], 1.0);
    } else {
      EXPECT_DOUBLE_EQ(d[0], 0.0);
      EXPECT_DOUBLE_EQ(d[2], 1.0);
    }
    Untwin(hole);
    Untwin(outer);
    // Unlink G from F's ring and delete both.
    F->next = F->prev = F.get();
    G->next = G->prev = G;
    ag_db_face(&G);
  }
}

namespace {

struct Report {
  int routine, error, category, severity;
};
std::vector<Report> g_reports;

int RecordingHook(int routine, int error, int category, int severity, int *status) {
  g_reports.push_back({routine, error, category, severity});
  if (status) *status = routine;
  return routine;
}

}  // namespace

// Orientation by parameter lines on squares, thin rectangles (the line
// runs the other way) and a circle of eight arcs through knots: the
// answers are 0 counter-clockwise and 1 clockwise, and nothing is
// reported.
TEST(BndOrient, SquaresRectanglesAndCircle) {
  struct Case {
    Poly uv;
    int want;
  } cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 0},
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1},
      {{{0, 0}, {5, 0}, {5, 1}, {0, 1}, {0, 0}}, 0},
      {{{0, 0}, {0, 1}, {5, 1}, {5, 0}, {0, 0}}, 1},
      {{{0, 0}, {1, 0}, {1, 5}, {0, 5}, {0, 0}}, 0},
      {{{0, 0}, {0, 5}, {1, 5}, {1, 0}, {0, 0}}, 1},
      // a triangle whose leftmost crossing is near a vertex
      {{{0, 0}, {2, 0}, {0, 2}, {0, 0}}, 0},
      {{{0, 0}, {0, 2}, {2, 0}, {0, 0}}, 1},
  };
  g_reports.clear();
  AG_ERROR_HOOK saved = ag_error_hook;
  ag_error_hook = RecordingHook;
  for (const Case &c : cases) {
    AG_BOUNDARY *b = PolyLoop(c.uv, 0, false);
    int status = 0;
    EXPECT_EQ(ag_bnd_orient_lines(b, &status), c.want) << c.uv[1][0] << " " << c.uv[1][1];
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ag_bnd_orient(b), c.want);
    ag_db_bnd(&b);
  }
  Poly circle;
  for (int k = 0; k <= 16; k++)
    circle.push_back({0.5 + 0.3 * cos(2 * M_PI * k / 16), 0.5 + 0.3 * sin(2 * M_PI * k / 16)});
  circle.back() = circle.front();
  AG_BOUNDARY *b = PolyLoop(circle, 0, false);
  EXPECT_EQ(ag_bnd_orient(b), 0);
  ag_db_bnd(&b);
  ag_error_hook = saved;
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(ag_bnd_orient_lines(nullptr, nullptr), -2);
}

// A loop collapsed to a point reports error 2 under routine 7760 with
// category 904 and severity 2 and answers 1 (the btype callers use);
// ag_bnd_orient does not pass the status on, ag_bnd_orient_lines does.
TEST(BndOrient, CollapsedLoopReportsError2AndAnswers1) {
  AG_BOUNDARY *b = PolyLoop({{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}}, 0, false);
  g_reports.clear();
  AG_ERROR_HOOK saved = ag_error_hook;
  ag_error_hook = RecordingHook;
  int status = 0;
  EXPECT_EQ(ag_bnd_orient_lines(b, &status), 1);
  EXPECT_EQ(status, AG_ERR_BND_ORIENT);
  EXPECT_EQ(ag_bnd_orient(b), 1);
  ag_error_hook = saved;
  ASSERT_EQ(g_reports.size(), 2u);
  for (const Report &r : g_reports) {
    EXPECT_EQ(r.routine, 7760);
    EXPECT_EQ(r.error, 2);
    EXPECT_EQ(r.category, 904);
    EXPECT_EQ(r.severity, 2);
  }
  ag_db_bnd(&b);
}

namespace {

// The signed area of a loop in the parameter plane: the shoelace sum
// over 64 samples of every p-curve (exact for these straight edges,
// independent of how the loop was assembled).
double LoopArea(AG_BOUNDARY *b) {
  double a = 0;
  for (AG_TEDGE *t : Ring(b)) {
    double d[2], p[2], q[2];
    ag_crv_domain(t->pedge, d);
    ag_eval_crv_pt(d[0], t->pedge, p);
    for (int k = 1; k <= 64; k++) {
      ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 64.0, t->pedge, q);
      a += p[0] * q[1] - q[0] * p[1];
      p[0] = q[0];
      p[1] = q[1];
    }
  }
  return a / 2;
}

// The area of a face: outer loop less its holes (their signed areas).
double FaceArea(AG_FACE *f) {
  double a = 0;
  AG_BOUNDARY *b = f->ob;
  do {
    a += LoopArea(b);
    b = b->next;
  } while (b != f->ob);
  return a;
}

// Unlinks the face made after F, clears every twin link of both and
// deletes the new one (F goes with its owner).
void DropCutFace(AG_FACE *F) {
  AG_FACE *G = F->next;
  for (AG_FACE *f : {F, G}) {
    AG_BOUNDARY *b = f->ob;
    do {
      Untwin(b);
      b = b->next;
    } while (b != f->ob);
  }
  F->next = F->prev = F;
  G->next = G->prev = G;
  ag_db_face(&G);
}

}  // namespace

// A kinked chain from the corner (1, 0) to the corner (0, 1) of the unit
// square, in both modes: two counter-clockwise outer loops whose areas
// add up to the square's, the new face right after the first, the cut
// pairs with gcon 1 across the two faces, the holes sorted to the face
// they lie in (mode 0), every face passing the checker.  Both rings run
// counter-clockwise, so both modes exchange them once: the first face
// keeps the ring that ends with the chain.
TEST(BndSurgery, CutLoopAcrossSquare) {
  for (int mode : {0, 1}) {
    FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_BOUNDARY *ob = F->ob;
    AG_TEDGE *bottom = ob->te0, *right = bottom->next, *top = right->next, *left = top->next;
    AG_BOUNDARY *low =
        PolyLoop({{0.1, 0.1}, {0.1, 0.2}, {0.2, 0.2}, {0.2, 0.1}, {0.1, 0.1}}, 1, true);
    AG_BOUNDARY *high =
        PolyLoop({{0.7, 0.7}, {0.7, 0.8}, {0.8, 0.8}, {0.8, 0.7}, {0.7, 0.7}}, 1, true);
    if (mode == 0) {
      AddLoop(F.get(), low);
      AddLoop(F.get(), high);
    }
    const double before = FaceArea(F.get());
    AG_BOUNDARY *chain = PolyLoop({{1, 0}, {0.3, 0.4}, {0, 1}}, -1, true);
    AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
    std::vector<AG_TEDGE *> c = Ring(chain), r = Ring(rchain);
    int status = 0;
    ASSERT_EQ(ag_face_cut_loop_opt(mode, chain, rchain, bottom, top, 0, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(chain->te0, nullptr);
    EXPECT_EQ(rchain->te0, nullptr);
    AG_FACE *G = F->next;
    ASSERT_NE(G, F.get());
    EXPECT_EQ(G->prev, F.get());
    EXPECT_EQ(G->next, F.get());
    EXPECT_EQ(F->ob, ob);
    std::vector<AG_TEDGE *> withChain = {left, bottom, c[0], c[1]};
    std::vector<AG_TEDGE *> withRev = {right, top, r[0], r[1]};
    EXPECT_EQ(Ring(F->ob), withChain);
    EXPECT_EQ(Ring(G->ob), withRev);
    EXPECT_EQ(F->ob->btype, 0);
    EXPECT_EQ(G->ob->btype, 0);
    ExpectHeadToTail(F->ob);
    ExpectHeadToTail(G->ob);
    for (AG_TEDGE *t : c) {
      EXPECT_EQ(t->gcon, 1);
      EXPECT_EQ(t->twin->gcon, 1);
      EXPECT_NE(t->owner->owner, t->twin->owner->owner);
    }
    const double aF = FaceArea(F.get()), aG = FaceArea(G);
    EXPECT_GT(aF, 0.0);
    EXPECT_GT(aG, 0.0);
    EXPECT_NEAR(aF + aG, before, 1e-9);
    // The region left of the chain (with the corner (0, 0)) has area
    // 1/2 - the kink's triangle; the other the rest.
    const double lowArea = 0.5 - 0.5 * fabs((0.3 - 1) * (1 - 0) - (0.4 - 0) * (0 - 1));
    EXPECT_NEAR(aF, lowArea - (mode == 0 ? 0.01 : 0), 1e-9);
    if (mode == 0) {
      EXPECT_EQ(LoopCount(F.get()), 2);
      EXPECT_EQ(F->ob->next, low);
      EXPECT_EQ(LoopCount(G), 2);
      EXPECT_EQ(G->ob->next, high);
      EXPECT_EQ(high->owner, G);
    } else {
      ag_db_bnd(&low);
      ag_db_bnd(&high);
    }
    EXPECT_EQ(ag_check(F.get()), 0);
    EXPECT_EQ(ag_check(G), 0);
    ag_db_bnd(&chain);
    ag_db_bnd(&rchain);
    DropCutFace(F.get());
  }
}

// A closed counter-clockwise chain that leaves and meets the loop at the
// corner (1, 0): the new face is the triangle it encloses, the first
// keeps the square less the notch, both counter-clockwise.  With the
// split option on, the new face's surface shrinks to the triangle's box.
TEST(BndSurgery, CutLoopClosedChainAtOneCorner) {
  for (int option : {0, 1}) {
    FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_TEDGE *bottom = F->ob->te0;  // ends at (1, 0)
    AG_BOUNDARY *chain = PolyLoop({{1, 0}, {0.7, 0.6}, {0.5, 0.3}, {1, 0}}, 0, true);
    AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
    std::vector<AG_TEDGE *> c = Ring(chain);
    const double tri = LoopArea(chain);
    ASSERT_GT(tri, 0.0);
    const int old = ag_f_set_split_mode(option);
    int status = 0;
    ASSERT_EQ(ag_face_cut_loop(0, chain, rchain, bottom, bottom, &status), 1);
    ag_f_set_split_mode(old);
    AG_FACE *G = F->next;
    EXPECT_EQ(Ring(G->ob), c);
    EXPECT_EQ(Ring(F->ob).size(), 7u);
    EXPECT_EQ(F->ob->btype, 0);
    EXPECT_EQ(G->ob->btype, 0);
    ExpectHeadToTail(F->ob);
    ExpectHeadToTail(G->ob);
    EXPECT_NEAR(FaceArea(G), tri, 1e-12);
    EXPECT_NEAR(FaceArea(F.get()), 1 - tri, 1e-9);
    double d[4];
    ag_srf_domain(G->srf, d);
    if (option) {
      EXPECT_GT(d[0], 0.0);
      EXPECT_LE(d[0], 0.5);
      EXPECT_LE(d[3], 1.0);
    } else {
      EXPECT_DOUBLE_EQ(d[0], 0.0);
      EXPECT_DOUBLE_EQ(d[3], 1.0);
    }
    EXPECT_EQ(ag_check(F.get()), 0);
    EXPECT_EQ(ag_check(G), 0);
    ag_db_bnd(&chain);
    ag_db_bnd(&rchain);
    DropCutFace(F.get());
  }
}

// Edges of different loops, or a face without a surface, are refused and
// leave the loops as they were.
TEST(BndSurgery, CutLoopRefusesEdgesOfTwoLoops) {
  FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *hole =
      PolyLoop({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}}, 1, true);
  AddLoop(F.get(), hole);
  AG_BOUNDARY *chain = PolyLoop({{1, 0}, {0.6, 0.4}}, -1, true);
  AG_BOUNDARY *rchain = ag_bnd_reverse_twin(chain);
  AG_TEDGE *tS = F->ob->te0, *tE = hole->te0->next->next;
  std::vector<AG_TEDGE *> before = Ring(F->ob);
  int status = 0;
  EXPECT_EQ(ag_face_cut_loop(0, chain, rchain, tS, tE, &status), 0);
  EXPECT_EQ(ag_face_cut_loop(0, nullptr, rchain, tS, tS, &status), 0);
  EXPECT_EQ(Ring(F->ob), before);
  EXPECT_EQ(F->next, F.get());
  EXPECT_NE(chain->te0, nullptr);
  Untwin(chain);
  Untwin(rchain);
  ag_db_bnd(&chain);
  ag_db_bnd(&rchain);
}
