// Tests of span trees, Bezier trees and closest points: tree shapes and
// boxes, bracketing, and closest points against a brute-force oracle (a
// dense sample of every span refined by Newton's method), points on the
// curve, local walks, intervals, refusals and refused allocations.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"

namespace {

double Dist(int dim, const double *a, const double *b) {
  double s = 0;
  for (int i = 0; i < dim; i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

double CurveDistance(const AF_NURB &n, double t, const double *P) {
  double C[8];
  EXPECT_GE(AF_EvNurbPoint(&n, 0, t, C), 0);
  return Dist(n.dim, C, P);
}

struct Truth {
  double t, dist;
};

// The nearest point of the curve on [t0, t1] by brute force: 64 samples a
// span, each sampled local minimum refined by Newton's method on the
// derivative of the squared distance, kept inside its span.
Truth BruteClosest(const AF_NURB &n, const double *P, double t0, double t1,
                   std::vector<Truth> *local_minima = nullptr) {
  Truth best = {t0, CurveDistance(n, t0, P)};
  const Truth end = {t1, CurveDistance(n, t1, P)};
  if (end.dist < best.dist) best = end;
  const int order = n.order;
  for (int s = 0; s <= n.cv_count - order; s++) {
    double a = n.knot[s + order - 2], b = n.knot[s + order - 1];
    if (!(a < b)) continue;
    a = std::max(a, t0), b = std::min(b, t1);
    if (!(a < b)) continue;
    const int m = 64;
    std::vector<double> d(m + 1);
    for (int i = 0; i <= m; i++) d[i] = CurveDistance(n, a + (b - a) * i / m, P);
    for (int i = 0; i <= m; i++) {
      if ((i > 0 && d[i - 1] < d[i]) || (i < m && d[i + 1] < d[i])) continue;
      double t = a + (b - a) * i / m;
      for (int it = 0; it < 60; it++) {
        double C[8], D1[8], D2[8];
        AF_EvNurb2Der(&n, s, t, 1, C, D1, D2);
        double g = 0, h = 0;
        for (int k = 0; k < n.dim; k++) {
          g += (C[k] - P[k]) * D1[k];
          h += D1[k] * D1[k] + (C[k] - P[k]) * D2[k];
        }
        if (!(h > 0)) break;
        const double next = std::min(b, std::max(a, t - g / h));
        if (next == t) break;
        t = next;
      }
      const Truth c = {t, CurveDistance(n, t, P)};
      if (local_minima) local_minima->push_back(c);
      if (c.dist < best.dist) best = c;
    }
  }
  return best;
}

// The curves the searches are tried on.
struct NamedCurve {
  const char *name;
  OwnedNurb c;
};

std::vector<NamedCurve> Curves() {
  std::mt19937_64 rng(21);
  std::vector<NamedCurve> v;
  v.push_back({"cubic, repeated knot", RandomCurve(rng, 3, 0, 4, {0.2, 0.5, 0.5, 0.6, 0.9})});
  v.push_back({"rational quartic", RandomCurve(rng, 2, 1, 5, {0.3, 0.7}, -1.0, 2.0)});
  v.push_back({"polyline", RandomCurve(rng, 3, 0, 2, {0.1, 0.2, 0.45, 0.8})});
  v.push_back({"quadratic 1D", RandomCurve(rng, 1, 0, 3, {0.5})});
  v.push_back({"order 7", RandomCurve(rng, 3, 0, 7, {0.4})});
  v.push_back({"unit circle", UnitCircle()});
  return v;
}

// ---------------------------------------------------------------------------
// Tree shapes

// A tree as nested pairs of leaf numbers (1 = the first leaf in parameter
// order); a node with one child shows only the child.
std::string Shape(const AF_TREE_BASE *node, const AF_SPAN_LEAF *leaves) {
  if (!(node->kind & AF_TREE_INTERIOR))
    return std::to_string(reinterpret_cast<const AF_SPAN_LEAF *>(node) - leaves + 1);
  const AF_TREE_NODE *n = reinterpret_cast<const AF_TREE_NODE *>(node);
  if (!n->left || !n->right) return Shape(n->left ? n->left : n->right, leaves);
  return "(" + Shape(n->left, leaves) + "," + Shape(n->right, leaves) + ")";
}

// A polyline with n spans: its span tree has n leaves.
OwnedNurb Polyline(int spans) {
  OwnedNurb c;
  for (int i = 0; i <= spans; i++) {
    c.knot.push_back(i);
    c.cv.insert(c.cv.end(), {(double)i, (double)(i % 3), 0.0});
  }
  c.Bind(3, 0, 2);
  return c;
}

TEST(SpanTree, LeavesAreJoinedIntoTheBalancedLayout) {
  const char *shapes[] = {
      "1",
      "(1,2)",
      "(1,(2,3))",
      "((1,2),(3,4))",
      "(((1,2),3),(4,5))",
      "(((1,2),3),(4,(5,6)))",
      "(((1,2),3),((4,5),(6,7)))",
      "(((1,2),(3,4)),((5,6),(7,8)))",
      "(((1,2),((3,4),5)),((6,7),(8,9)))",
      "(((1,2),((3,4),5)),((6,(7,8)),(9,10)))",
      nullptr,
      "(((1,2),((3,4),(5,6))),((7,8),((9,10),(11,12))))",
      "((((1,2),(3,4)),((5,6),7)),((8,9),((10,11),(12,13))))",
  };
  for (int n = 1; n <= 13; n++) {
    if (!shapes[n - 1]) continue;
    OwnedNurb c = Polyline(n);
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &tree));
    EXPECT_EQ(AF_TREE_NURB_HEAD, tree->node.base.kind);
    EXPECT_EQ(n, tree->span_count);
    EXPECT_EQ(shapes[n - 1], Shape(&tree->node.base, tree->leaves)) << n << " leaves";
    AF_FreeNurbTree(&tree);
    EXPECT_EQ(nullptr, tree);
  }
}

// Walks a tree: leaves in order, depth, interior nodes inside the block,
// and every box holding its children's boxes.
struct Walk {
  std::vector<const AF_TREE_BASE *> leaves;
  std::vector<const AF_TREE_BASE *> interior;
  int depth = 0;
};

void WalkTree(const AF_TREE_BASE *node, int level, int dim, Walk *w) {
  w->depth = std::max(w->depth, level);
  if (!(node->kind & AF_TREE_INTERIOR)) {
    w->leaves.push_back(node);
    return;
  }
  w->interior.push_back(node);
  const AF_TREE_NODE *n = reinterpret_cast<const AF_TREE_NODE *>(node);
  for (const AF_TREE_BASE *child : {n->left, n->right}) {
    if (!child) continue;
    for (int k = 0; k < dim; k++) {
      EXPECT_LE(node->box_min[k], child->box_min[k]);
      EXPECT_GE(node->box_max[k], child->box_max[k]);
    }
    WalkTree(child, level + 1, dim, w);
  }
}

TEST(SpanTree, EveryLeafCountGivesAnOrderedBalancedTreeInOneBlock) {
  for (int n = 1; n <= 100; n++) {
    OwnedNurb c = Polyline(n);
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &tree));
    Walk w;
    WalkTree(&tree->node.base, 0, 3, &w);
    ASSERT_EQ((size_t)n, w.leaves.size());
    for (int i = 0; i < n; i++) EXPECT_EQ(&tree->leaves[i].base, w.leaves[i]) << n;
    int depth = 0;
    while ((1 << depth) < n) depth++;
    EXPECT_EQ(std::max(depth, 1), w.depth) << n;
    // The head and n - 2 nodes of the block: nothing outside it is used.
    EXPECT_EQ((size_t)std::max(n - 1, 1), w.interior.size()) << n;
    const char *lo = reinterpret_cast<const char *>(tree);
    const char *hi = reinterpret_cast<const char *>(tree->leaves);
    for (const AF_TREE_BASE *node : w.interior) {
      EXPECT_GE(reinterpret_cast<const char *>(node), lo);
      EXPECT_LT(reinterpret_cast<const char *>(node), hi);
    }
    AF_FreeNurbTree(&tree);
  }
}

// Every box of the leaf holds the span's points, and, once the leaf is in
// Bezier form, its cvs give the same points.
void ExpectLeafHoldsItsSpan(const AF_NURB &n, const AF_SPAN_LEAF &leaf) {
  EXPECT_EQ(AF_TREE_SPAN_LEAF, leaf.base.kind);
  EXPECT_EQ(n.knot[leaf.span + n.order - 2], leaf.t0);
  EXPECT_EQ(n.knot[leaf.span + n.order - 1], leaf.t1);
  for (int j = 0; j <= 20; j++) {
    const double s = j / 20.0, t = leaf.t0 + s * (leaf.t1 - leaf.t0);
    double C[3], B[3];
    ASSERT_GE(AF_EvNurbPoint(&n, leaf.span, t, C), 0);
    double *out[1] = {B};
    if (leaf.bezier) {
      ASSERT_EQ(0, AF_EvBezierDer(n.dim, n.is_rat, n.order, leaf.cv, 0, 1, s, 0, out));
    }
    for (int k = 0; k < n.dim; k++) {
      if (leaf.bezier) {
        EXPECT_NEAR(C[k], B[k], 1e-12 * (1 + fabs(C[k])));
      }
      EXPECT_GE(C[k], leaf.base.box_min[k] - 1e-12);
      EXPECT_LE(C[k], leaf.base.box_max[k] + 1e-12);
    }
  }
}

// A built tree boxes every span; a span whose control points hold it is
// turned into Bezier form only when a search reaches it (a search of its
// own interval here), and its tighter boxes still hold it.
TEST(SpanTree, LeavesHoldTheSpansAndBoxTheCurve) {
  for (NamedCurve &nc : Curves()) {
    SCOPED_TRACE(nc.name);
    const AF_NURB &n = nc.c.n;
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&n, &tree));
    ASSERT_EQ(0, AF_CompleteNurbTree(tree));
    ASSERT_EQ(1, tree->built);
    EXPECT_EQ(AF_GetKnotSpanCount(n.order, n.cv_count, n.knot), tree->span_count);
    EXPECT_EQ(AF_IsNurbClosed(&n), tree->closed);
    EXPECT_EQ(&n, tree->pNurb);
    int positive = 1;
    for (int i = 0; n.is_rat && i < n.cv_count; i++) positive &= n.cv[i * (n.dim + 1) + n.dim] > 0;
    const int lazy = n.order > 2 && positive;
    for (int i = 0; i < tree->span_count; i++) {
      const AF_SPAN_LEAF &leaf = tree->leaves[i];
      EXPECT_EQ(nullptr, leaf.subtree);
      EXPECT_EQ(!lazy, leaf.bezier);
      ExpectLeafHoldsItsSpan(n, leaf);
    }
    for (int i = 0; i < tree->span_count; i++) {
      const AF_SPAN_LEAF &leaf = tree->leaves[i];
      double P[3] = {0, 0, 0}, t;
      ASSERT_GE(AF_EvNurbPoint(&n, leaf.span, 0.5 * (leaf.t0 + leaf.t1), P), 0);
      P[0] += 0.25;
      ASSERT_EQ(0, AF_EvNurbClosestPoint(2, tree, leaf.t0, leaf.t1, P, &t));
      EXPECT_EQ(1, leaf.bezier);
      EXPECT_EQ(n.order > 2, leaf.subtree != nullptr);
      ExpectLeafHoldsItsSpan(n, leaf);
    }
    AF_FreeNurbTree(&tree);
  }
}

TEST(SpanTree, RefusesBadCurves) {
  struct Case {
    const char *name;
    int order;
    std::vector<double> knot;
    int dim;
    const char *text;
  } cases[] = {
      {"empty last span", 2, {0, 1, 1}, 2, "bad knot vector"},
      {"decreasing knots", 2, {0, 2, 1}, 2, "bad knot vector"},
      {"no span", 2, {1, 1, 1}, 2, nullptr},
      {"four dimensions", 2, {0, 1, 2}, 4, "ILLEGAL INPUT: (!(pNurb->dim > 3)) failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int cv_count = (int)c.knot.size() - c.order + 2;
    std::vector<double> cv((size_t)cv_count * c.dim, 1.0);
    AF_NURB n;
    AF_InitNurb(c.dim, 0, c.order, cv_count, cv.data(), const_cast<double *>(c.knot.data()), &n);
    AF_NURB_TREE *tree = reinterpret_cast<AF_NURB_TREE *>(&n);
    MessageCapture messages;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreateNurbTree(&n, &tree));
    EXPECT_EQ(nullptr, tree);
    if (c.text) {
      EXPECT_EQ(c.text, messages.Last());
    }
  }
  MessageCapture messages;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreateNurbTree(nullptr, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!ppNurbTree || !pNurb)) failed", messages.Last());
  AF_FreeNurbTree(nullptr);
}

TEST(SpanTree, RefusedAllocationLeavesNoTree) {
  OwnedNurb c = Polyline(5);
  AF_NURB_TREE *tree = nullptr;
  MessageCapture messages;
  int rc;
  {
    MallocFailure fail(1);
    rc = AF_CreateNurbTree(&c.n, &tree);
  }
  EXPECT_EQ(AF_OUT_OF_MEMORY, rc);
  EXPECT_EQ(nullptr, tree);
}

// ---------------------------------------------------------------------------
// Bezier trees

TEST(BezierTree, LeafCountsFollowTheOrderAndLeavesCoverThePiece) {
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> u(-2, 2);
  struct Case {
    int order, is_rat, depth, leaves;
  } cases[] = {{2, 0, 0, 2}, {3, 1, 0, 4}, {4, 0, 0, 8}, {5, 1, 0, 8},
               {6, 0, 0, 16}, {9, 1, 0, 16}, {4, 0, 5, 32}, {3, 0, 1, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << " depth " << c.depth);
    const int dim = 3, cvdim = dim + c.is_rat;
    std::vector<double> cv;
    for (int i = 0; i < c.order; i++) {
      const double w = c.is_rat ? 0.5 + fabs(u(rng)) : 1.0;
      for (int k = 0; k < dim; k++) cv.push_back(u(rng) * w);
      if (c.is_rat) cv.push_back(w);
    }
    AF_TREE_NODE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateBezierTree(dim, c.is_rat, c.order, cv.data(), c.depth, &tree));
    Walk w;
    WalkTree(&tree->base, 0, dim, &w);
    ASSERT_EQ((size_t)c.leaves, w.leaves.size());
    double t = 0;
    for (const AF_TREE_BASE *b : w.leaves) {
      const AF_BEZIER_TREE_LEAF *leaf = reinterpret_cast<const AF_BEZIER_TREE_LEAF *>(b);
      EXPECT_EQ(AF_TREE_BEZIER_LEAF, b->kind);
      EXPECT_EQ(t, leaf->t0);
      t = leaf->t1;
      for (int j = 0; j <= 8; j++) {
        const double s = j / 8.0;
        double A[3], B[3];
        double *oa[1] = {A}, *ob[1] = {B};
        AF_EvBezierDer(dim, c.is_rat, c.order, cv.data(), 0, 1, leaf->t0 + s * (leaf->t1 - leaf->t0),
                       0, oa);
        AF_EvBezierDer(dim, c.is_rat, c.order, leaf->cv, 0, 1, s, 0, ob);
        for (int k = 0; k < dim; k++) {
          EXPECT_NEAR(A[k], B[k], 1e-12);
          EXPECT_GE(A[k], b->box_min[k] - 1e-12);
          EXPECT_LE(A[k], b->box_max[k] + 1e-12);
        }
      }
      (void)cvdim;
    }
    EXPECT_EQ(1.0, t);
    AF_FreeVector(&tree);
    EXPECT_EQ(nullptr, tree);
  }
}

TEST(BezierTree, LeavesOfANegativelyWeightedPieceStartWithPositiveWeights) {
  // The quarter circle with every homogeneous value negated.
  const double w = sqrt(0.5);
  const double cv[] = {-1, 0, -1, -w, -w, -w, 0, -1, -1};
  AF_TREE_NODE *tree = nullptr;
  ASSERT_EQ(0, AF_CreateBezierTree(2, 1, 3, cv, 0, &tree));
  Walk walk;
  WalkTree(&tree->base, 0, 2, &walk);
  ASSERT_EQ(4u, walk.leaves.size());
  for (const AF_TREE_BASE *b : walk.leaves) {
    const AF_BEZIER_TREE_LEAF *leaf = reinterpret_cast<const AF_BEZIER_TREE_LEAF *>(b);
    for (int j = 0; j < 3; j++) EXPECT_GT(leaf->cv[3 * j + 2], 0.0);
    for (int j = 0; j <= 4; j++) {
      double p[2];
      double *out[1] = {p};
      ASSERT_EQ(0, AF_EvBezierDer(2, 1, 3, leaf->cv, 0, 1, j / 4.0, 0, out));
      EXPECT_NEAR(1.0, hypot(p[0], p[1]), 1e-15);
      EXPECT_GE(p[0], b->box_min[0] - 1e-15);
      EXPECT_LE(p[1], b->box_max[1] + 1e-15);
    }
  }
  AF_FreeVector(&tree);
}

TEST(BezierTree, RefusesBadArguments) {
  const double cv[] = {0, 0, 1, 1, 2, 0};
  AF_TREE_NODE *tree = reinterpret_cast<AF_TREE_NODE *>(1);
  MessageCapture messages;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreateBezierTree(2, 0, 3, nullptr, 0, &tree));
  EXPECT_EQ(nullptr, tree);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreateBezierTree(2, 0, 1, cv, 0, &tree));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreateBezierTree(4, 0, 3, cv, 0, &tree));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreateBezierTree(2, 0, 3, cv, 21, &tree));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreateBezierTree(2, 2, 3, cv, 0, nullptr));
  EXPECT_EQ(5u, messages.errors());
}

// ---------------------------------------------------------------------------
// Bracketing

struct Fn {
  std::function<double(double)> f, df;
  int fail_at = -1;  // the call index (0-based) that fails
  int calls = 0;
};

int Eval(void *ctx, double t, double *f, double *df) {
  Fn *fn = static_cast<Fn *>(ctx);
  if (fn->calls++ == fn->fail_at) return -1;
  *f = fn->f(t);
  *df = fn->df(t);
  return 0;
}

TEST(BracketMinimum, FindsABracketAroundTheMinimum) {
  struct Case {
    const char *name;
    std::function<double(double)> f, df;
    double t0, t, t1, tmin;
  } cases[] = {
      {"parabola, reversed ends", [](double t) { return (t - 0.9) * (t - 0.9); },
       [](double t) { return 2 * (t - 0.9); }, 1.0, 0.1, 0.0, 0.9},
      {"quartic near an end", [](double t) { return pow(t - 0.02, 4); },
       [](double t) { return 4 * pow(t - 0.02, 3); }, 0.0, 0.5, 1.0, 0.02},
      {"cosine", [](double t) { return cos(t); }, [](double t) { return -sin(t); }, 0.5, 1.0,
       5.0, M_PI},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fn fn{c.f, c.df};
    double a = c.t0, t = c.t, b = c.t1;
    EXPECT_EQ(0, AF_BracketMinimum(Eval, &fn, 40, &a, &t, &b));
    EXPECT_LT(a, b);
    EXPECT_LE(a, c.tmin);
    EXPECT_GE(b, c.tmin);
    EXPECT_LT(c.f(t), c.f(a));
    EXPECT_LT(c.f(t), c.f(b));
  }
}

TEST(BracketMinimum, EmptyIntervalsAndFailures) {
  Fn fn{[](double t) { return t * t; }, [](double t) { return 2 * t; }};
  double a = 2, t = 7, b = 2;
  EXPECT_EQ(-1, AF_BracketMinimum(Eval, &fn, 10, &a, &t, &b));
  EXPECT_EQ(2.0, t);
  EXPECT_EQ(0, fn.calls);
  const char *texts[] = {"f(t0) eval failed in AF_BracketMinimum",
                         "f(t1) eval failed in AF_BracketMinimum",
                         "f(t) eval failed in AF_BracketMinimum"};
  for (int i = 0; i < 3; i++) {
    Fn failing{[](double t) { return (t - 3) * (t - 3); }, [](double t) { return 2 * (t - 3); }};
    failing.fail_at = i;
    double x0 = -1, x = 0, x1 = 1;
    MessageCapture messages;
    EXPECT_EQ(-1, AF_BracketMinimum(Eval, &failing, 0, &x0, &x, &x1));
    EXPECT_EQ(texts[i], messages.Last());
  }
}

// ---------------------------------------------------------------------------
// Closest points

TEST(ClosestPoint, APointOnTheCurveIsFoundAtDistanceZeroByEveryMethod) {
  for (NamedCurve &nc : Curves()) {
    SCOPED_TRACE(nc.name);
    const AF_NURB &n = nc.c.n;
    double t0, t1;
    AF_GetNurbDomain(&n, &t0, &t1);
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&n, &tree));
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(t0, t1);
    for (int i = 0; i < 40; i++) {
      const double ts = i == 0 ? t0 : (i == 1 ? t1 : u(rng));
      double P[3];
      AF_EvNurbPoint(&n, 0, ts, P);
      for (int method = 0; method <= 2; method++) {
        double t = ts;
        EXPECT_EQ(0, AF_EvNurbClosestPoint(method, method == 2 ? (const void *)tree : &n, t0, t1,
                                           P, &t));
        EXPECT_LE(CurveDistance(n, t, P), 1e-12) << "method " << method << " t " << ts;
      }
    }
    AF_FreeNurbTree(&tree);
  }
}

TEST(ClosestPoint, GlobalMethodsAgreeWithBruteForce) {
  for (NamedCurve &nc : Curves()) {
    SCOPED_TRACE(nc.name);
    const AF_NURB &n = nc.c.n;
    double t0, t1, lo[3], hi[3];
    AF_GetNurbDomain(&n, &t0, &t1);
    AF_GetNurbBox(&n, 0, lo, hi);
    AF_NURB_TREE *tree = nullptr, *full = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&n, &tree));
    ASSERT_EQ(0, AF_CreateNurbTree(&n, &full));
    ASSERT_EQ(0, AF_CompleteNurbTree(full));
    std::mt19937_64 rng(2);
    for (int i = 0; i < 60; i++) {
      double P[3];
      for (int k = 0; k < n.dim; k++) {
        std::uniform_real_distribution<double> u(lo[k] - 1, hi[k] + 1);
        P[k] = u(rng);
      }
      // Whole domain, and a part of it.
      for (int part = 0; part <= 1; part++) {
        const double a = part ? t0 + 0.3 * (t1 - t0) : t0, b = part ? t0 + 0.65 * (t1 - t0) : t1;
        const Truth truth = BruteClosest(n, P, a, b);
        // Method 3 here: method 2 on the completed tree.
        for (int method = 1; method <= 3; method++) {
          double t = -1;
          const void *curve = method == 1 ? (const void *)&n : (method == 2 ? tree : full);
          const int rc = AF_EvNurbClosestPoint(method == 1 ? 1 : 2, curve, a, b, P, &t);
          EXPECT_EQ(0, rc);
          EXPECT_GE(t, a);
          EXPECT_LE(t, b);
          EXPECT_NEAR(truth.dist, CurveDistance(n, t, P), 1e-10 * (1 + truth.dist))
              << "method " << method << " point " << i << " part " << part;
        }
        // From the brute-force parameter the local method stays there.
        double t = truth.t;
        EXPECT_EQ(0, AF_EvNurbClosestPoint(0, &n, a, b, P, &t));
        EXPECT_NEAR(truth.dist, CurveDistance(n, t, P), 1e-10 * (1 + truth.dist));
      }
    }
    AF_FreeNurbTree(&tree);
    AF_FreeNurbTree(&full);
  }
}

TEST(ClosestPoint, LocalMethodWalksAcrossSpansToTheNearestLocalMinimum) {
  // A wave with crests at t = 2 and t = 6.  The point above the second
  // crest is nearest it; from the rising flank of the first crest the
  // local search walks over that crest to the local minimum on its far
  // side and stops there, while the global search finds the second crest.
  const double pts[] = {0, 0, 0.5, 0.7, 1, 1, 1.5, 0.7, 2, 0, 2.5, 0.7, 3, 1, 3.5, 0.7, 4, 0};
  AF_NURB n;
  ASSERT_EQ(0, AF_InterpolatePoints(2, 9, pts, 0, nullptr, nullptr, 0, &n));
  const double P[] = {2.9, 1.8};
  double t0, t1;
  AF_GetNurbDomain(&n, &t0, &t1);
  std::vector<Truth> minima;
  const Truth global = BruteClosest(n, P, t0, t1, &minima);
  EXPECT_NEAR(6.0, global.t, 0.5);
  double t = 1.5;
  EXPECT_EQ(0, AF_EvNurbClosestPoint(0, &n, t0, t1, P, &t));
  EXPECT_GT(t, 2.0);
  EXPECT_LT(t, 4.0);
  EXPECT_GT(CurveDistance(n, t, P), global.dist + 0.1);
  bool is_local_minimum = false;
  for (const Truth &m : minima)
    if (fabs(m.t - t) < 1e-6 && fabs(m.dist - CurveDistance(n, t, P)) < 1e-10)
      is_local_minimum = true;
  EXPECT_TRUE(is_local_minimum) << t;
  double tg = 1.5;
  EXPECT_EQ(0, AF_EvNurbClosestPoint(1, &n, t0, t1, P, &tg));
  EXPECT_NEAR(global.dist, CurveDistance(n, tg, P), 1e-10);

  // A straight cubic of eight spans: from the start the walk goes all the
  // way to the span of the perpendicular foot near the end.
  const double line[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8};
  AF_NURB s;
  ASSERT_EQ(0, AF_InterpolatePoints(2, 9, line, 0, nullptr, nullptr, 1, &s));
  const double Q[] = {7.5, 6.5};  // foot at (7, 7), distance sqrt(0.5)
  AF_GetNurbDomain(&s, &t0, &t1);
  double ts = t0;
  EXPECT_EQ(0, AF_EvNurbClosestPoint(0, &s, t0, t1, Q, &ts));
  EXPECT_NEAR(sqrt(0.5), CurveDistance(s, ts, Q), 1e-12);
  free(n.cv), free(n.knot), free(s.cv), free(s.knot);
}

TEST(ClosestPoint, EquallyNearPointsGiveOneOfThem) {
  OwnedNurb c = UnitCircle();
  const double centre[] = {0, 0, 0};
  for (int method = 1; method <= 2; method++) {
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &tree));
    double t = -1;
    EXPECT_EQ(0, AF_EvNurbClosestPoint(method, method == 2 ? (const void *)tree : &c.n, 0,
                                       2 * M_PI, centre, &t));
    EXPECT_NEAR(1.0, CurveDistance(c.n, t, centre), 1e-14);
    AF_FreeNurbTree(&tree);
  }
}

TEST(ClosestPoint, ManyEquallyNearBoxesOverflowTheFrontierSafely) {
  // A circle of 400 spans through points on the unit circle, and its
  // centre: every span box is about equally near, so the frontier of the
  // best-first search overflows and the rest is searched depth first.
  std::vector<double> pts;
  const int n = 400;
  for (int i = 0; i < n; i++) pts.insert(pts.end(), {cos(2 * M_PI * i / n), sin(2 * M_PI * i / n)});
  AF_NURB c;
  ASSERT_EQ(0, AF_InterpolatePoints(2, n, pts.data(), 2, nullptr, nullptr, 1, &c));
  // The search without leaves takes the same points (its candidates are
  // every span then, within its stack's room).
  for (int complete = 1; complete >= 0; complete--) {
    SCOPED_TRACE(complete ? "completed tree" : "no leaves");
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&c, &tree));
    if (complete) {
      ASSERT_EQ(0, AF_CompleteNurbTree(tree));
    }
    double t0, t1;
    AF_GetNurbDomain(&c, &t0, &t1);
    const double queries[][2] = {{0, 0}, {0.001, -0.002}, {0.3, 0.2}, {5, 5}};
    for (const auto &P : queries) {
      double t = 0;
      EXPECT_EQ(0, AF_EvNurbClosestPoint(2, tree, t0, t1, P, &t));
      const Truth truth = BruteClosest(c, P, t0, t1);
      EXPECT_NEAR(truth.dist, CurveDistance(c, t, P), 1e-10) << P[0] << " " << P[1];
    }
    EXPECT_EQ(complete, tree->built);
    AF_FreeNurbTree(&tree);
  }
  free(c.cv), free(c.knot);
}

TEST(ClosestPoint, IntervalsAreCutToTheDomain) {
  OwnedNurb c = UnitCircle();
  AF_NURB_TREE *tree = nullptr;
  ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &tree));
  const double P[] = {2, -0.01, 0};  // nearest the seam, just before its end
  for (int method = 0; method <= 2; method++) {
    const void *curve = method == 2 ? (const void *)tree : &c.n;
    double t = 6.0;
    EXPECT_EQ(0, AF_EvNurbClosestPoint(method, curve, -10, 10, P, &t));
    EXPECT_GT(t, 1.5 * M_PI);
    EXPECT_LE(t, 2 * M_PI);
    EXPECT_NEAR(hypot(2, 0.01) - 1, CurveDistance(c.n, t, P), 1e-14) << method;
    // An empty interval gives its point; one beyond the domain is refused.
    t = 99;
    EXPECT_EQ(0, AF_EvNurbClosestPoint(method, curve, 1.25, 1.25, P, &t));
    EXPECT_EQ(1.25, t);
    MessageCapture messages;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbClosestPoint(method, curve, 7, 9, P, &t));
    EXPECT_EQ("ILLEGAL INPUT: (!(t0 > t1)) failed", messages.Last());
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbClosestPoint(method, curve, 2, 1, P, &t));
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbClosestPoint(method, curve, 0, 1, nullptr, &t));
  }
  MessageCapture messages;
  double t;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbClosestPoint(3, &c.n, 0, 1, P, &t));
  AF_FreeNurbTree(&tree);
}

// A smooth curve of 200 spans that wanders about and doubles back, as a
// drawn curve does: consecutive control points a small random step apart.
OwnedNurb WanderingCurve(int spans) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  OwnedNurb c;
  const int order = 4;
  for (int i = 0; i < order - 2; i++) c.knot.push_back(0);
  for (int i = 0; i <= spans; i++) c.knot.push_back(i);
  for (int i = 0; i < order - 2; i++) c.knot.push_back(spans);
  double p[3] = {0, 0, 0};
  for (int i = 0; i < spans + order - 1; i++)
    for (int k = 0; k < 3; k++) {
      p[k] = 0.9 * p[k] + step(rng);
      c.cv.push_back(p[k]);
    }
  c.Bind(3, 0, order);
  return c;
}

// A fresh tree answers its first queries from the few spans they reach:
// the others stay in B-spline form, boxed by their control points, and
// the answers are the nearest points all the same, on a fresh tree as on
// a tree that earlier queries have refined.
TEST(ClosestPoint, AFreshTreeTurnsOnlyTheSpansASearchReachesIntoBezierForm) {
  OwnedNurb c = WanderingCurve(200);
  double lo[3], hi[3];
  ASSERT_EQ(0, AF_GetNurbBox(&c.n, 0, lo, hi));
  std::mt19937_64 rng(6);
  std::vector<std::vector<double>> points;
  for (int i = 0; i < 20; i++) {
    std::vector<double> P(3);
    for (int k = 0; k < 3; k++) P[k] = std::uniform_real_distribution<double>(lo[k], hi[k])(rng);
    points.push_back(P);
  }
  AF_NURB_TREE *warm = nullptr;
  ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &warm));
  ASSERT_EQ(0, AF_CompleteNurbTree(warm));
  const AF_TREE_BASE built = warm->node.base;
  for (const auto &P : points) {
    double t;
    ASSERT_EQ(0, AF_EvNurbClosestPoint(2, warm, 0, 200, P.data(), &t));
  }
  // The searches tightened leaf boxes and the boxes above them were
  // refitted: every box still holds its children's, and the root's box
  // shrank to the curve's control-point box or less.
  Walk walk;
  WalkTree(&warm->node.base, 0, 3, &walk);
  EXPECT_EQ(200u, walk.leaves.size());
  for (int k = 0; k < 3; k++) {
    EXPECT_GE(warm->node.base.box_min[k], built.box_min[k]);
    EXPECT_LE(warm->node.base.box_max[k], built.box_max[k]);
  }
  for (size_t i = 0; i < points.size(); i++) {
    SCOPED_TRACE(i);
    const double *P = points[i].data();
    AF_NURB_TREE *fresh = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &fresh));
    ASSERT_EQ(0, AF_CompleteNurbTree(fresh));
    double t_fresh, t_warm;
    ASSERT_EQ(0, AF_EvNurbClosestPoint(2, fresh, 0, 200, P, &t_fresh));
    ASSERT_EQ(0, AF_EvNurbClosestPoint(2, warm, 0, 200, P, &t_warm));
    int converted = 0;
    for (int s = 0; s < fresh->span_count; s++) converted += fresh->leaves[s].bezier;
    EXPECT_GT(converted, 0);
    EXPECT_LT(converted, fresh->span_count / 5);
    const Truth truth = BruteClosest(c.n, P, 0, 200);
    EXPECT_NEAR(truth.dist, CurveDistance(c.n, t_fresh, P), 1e-12);
    EXPECT_NEAR(CurveDistance(c.n, t_warm, P), CurveDistance(c.n, t_fresh, P), 1e-14);
    AF_FreeNurbTree(&fresh);
  }
  AF_FreeNurbTree(&warm);
}

TEST(ClosestPoint, ATreeBuildsSpanSubtreesOnceAndThenAllocatesNothing) {
  std::mt19937_64 rng(4);
  std::vector<double> interior;
  for (int i = 1; i < 50; i++) interior.push_back(i / 50.0);
  OwnedNurb c = RandomCurve(rng, 3, 0, 4, interior);
  AF_NURB_TREE *tree = nullptr;
  ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &tree));
  ASSERT_EQ(0, AF_CompleteNurbTree(tree));
  const double P[] = {0.3, -0.2, 0.1};
  double t;
  // The first search needs subtrees: refuse the first one.
  {
    MallocFailure fail(1);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_EvNurbClosestPoint(2, tree, 0, 1, P, &t));
  }
  EXPECT_EQ(0, AF_EvNurbClosestPoint(2, tree, 0, 1, P, &t));
  const Truth truth = BruteClosest(c.n, P, 0, 1);
  EXPECT_NEAR(truth.dist, CurveDistance(c.n, t, P), 1e-10);
  int built = 0;
  for (int i = 0; i < tree->span_count; i++) {
    const AF_SPAN_LEAF &leaf = tree->leaves[i];
    if (!leaf.subtree) continue;
    built++;
    for (int k = 0; k < 3; k++) EXPECT_EQ(leaf.subtree->base.box_min[k], leaf.base.box_min[k]);
  }
  EXPECT_GT(built, 0);
  EXPECT_LT(built, tree->span_count / 2);  // pruning leaves most spans alone
  int converted = 0;
  for (int i = 0; i < tree->span_count; i++) converted += tree->leaves[i].bezier;
  EXPECT_GE(converted, built);
  {
    MallocFailure count(1 << 30);
    EXPECT_EQ(0, AF_EvNurbClosestPoint(2, tree, 0, 1, P, &t));
    EXPECT_EQ(0, count.calls());
  }
  // Method 1 on such a curve needs no tree, and allocates nothing.
  {
    MallocFailure fail(1);
    double t1 = -1;
    EXPECT_EQ(0, AF_EvNurbClosestPoint(1, &c.n, 0, 1, P, &t1));
    EXPECT_NEAR(truth.dist, CurveDistance(c.n, t1, P), 1e-10);
  }
  AF_FreeNurbTree(&tree);
}

// A tree of a non-rational curve of order 3..8 answers from the boxes of
// its blocks and spans, without leaves: the nearest points of the
// completed tree and of the brute-force oracle, over the whole domain and
// parts of it, with nothing allocated after the build and no leaf made.
TEST(ClosestPoint, ATreeWithoutLeavesFindsTheNearestPointsAndAllocatesNothing) {
  std::mt19937_64 rng(21);
  std::vector<double> many;
  for (int i = 1; i < 40; i++) many.push_back(i / 40.0);
  struct Case {
    const char *name;
    OwnedNurb c;
  } cases[] = {
      {"wandering cubic, 200 spans", WanderingCurve(200)},
      {"cubic, double and triple knots", RandomCurve(rng, 3, 0, 4, {0.1, 0.3, 0.3, 0.5, 0.5, 0.5, 0.8})},
      {"planar quintic, 40 spans", RandomCurve(rng, 2, 0, 6, many)},
      {"quadratic 1D", RandomCurve(rng, 1, 0, 3, {0.25, 0.5, 0.75})},
      {"order 8", RandomCurve(rng, 3, 0, 8, {0.5})},
  };
  for (Case &k : cases) {
    SCOPED_TRACE(k.name);
    const AF_NURB &n = k.c.n;
    double t0, t1, lo[3], hi[3];
    AF_GetNurbDomain(&n, &t0, &t1);
    ASSERT_EQ(0, AF_GetNurbBox(&n, 0, lo, hi));
    AF_NURB_TREE *lazy = nullptr, *full = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&n, &lazy));
    ASSERT_EQ(0, AF_CreateNurbTree(&n, &full));
    ASSERT_EQ(0, AF_CompleteNurbTree(full));
    EXPECT_EQ(0, lazy->built);
    EXPECT_EQ(AF_GetKnotSpanCount(n.order, n.cv_count, n.knot), lazy->span_count);
    for (int i = 0; i < 40; i++) {
      double P[3];
      for (int d = 0; d < n.dim; d++)
        P[d] = std::uniform_real_distribution<double>(lo[d] - 0.5, hi[d] + 0.5)(rng);
      const double a = i % 3 ? t0 : t0 + 0.21 * (t1 - t0), b = i % 3 == 2 ? t0 + 0.77 * (t1 - t0) : t1;
      double t_lazy = -1, t_full = -1;
      {
        MallocFailure count(1 << 30);
        ASSERT_EQ(0, AF_EvNurbClosestPoint(2, lazy, a, b, P, &t_lazy));
        EXPECT_EQ(0, count.calls());
      }
      ASSERT_EQ(0, AF_EvNurbClosestPoint(2, full, a, b, P, &t_full));
      EXPECT_GE(t_lazy, a);
      EXPECT_LE(t_lazy, b);
      const Truth truth = BruteClosest(n, P, a, b);
      EXPECT_NEAR(truth.dist, CurveDistance(n, t_lazy, P), 1e-10 * (1 + truth.dist)) << i;
      EXPECT_NEAR(CurveDistance(n, t_full, P), CurveDistance(n, t_lazy, P), 1e-12) << i;
    }
    EXPECT_EQ(0, lazy->built);
    // Completed after searches, the tree is the same as one completed at
    // once.
    ASSERT_EQ(0, AF_CompleteNurbTree(lazy));
    EXPECT_EQ(1, lazy->built);
    AF_NURB_TREE *at_once = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&n, &at_once));
    ASSERT_EQ(0, AF_CompleteNurbTree(at_once));
    for (int s = 0; s < lazy->span_count; s++) {
      EXPECT_EQ(at_once->leaves[s].span, lazy->leaves[s].span);
      for (int d = 0; d < 3; d++) {
        EXPECT_EQ(at_once->leaves[s].base.box_min[d], lazy->leaves[s].base.box_min[d]);
        EXPECT_EQ(at_once->leaves[s].base.box_max[d], lazy->leaves[s].base.box_max[d]);
      }
    }
    AF_FreeNurbTree(&at_once);
    double P[3] = {lo[0], hi[n.dim > 1 ? 1 : 0], 0}, t = -1;
    ASSERT_EQ(0, AF_EvNurbClosestPoint(2, lazy, t0, t1, P, &t));
    EXPECT_NEAR(BruteClosest(n, P, t0, t1).dist, CurveDistance(n, t, P), 1e-10);
    AF_FreeNurbTree(&lazy);
    AF_FreeNurbTree(&full);
  }
}

// A U-shaped span with a point above its middle: the distance has a
// minimum on each arm and a maximum between them, so one refinement from
// the bracket would take whichever arm it meets first.  Halved, each half
// has one minimum, and the nearer arm wins on either side.
TEST(ClosestPoint, ASpanWithTwoMinimaIsHalvedUntilEachPartHasOne) {
  OwnedNurb c;
  c.cv = {-1, 1, -1, -1, 1, -1, 1, 1};
  c.knot = {0, 0, 0, 1, 1, 1};
  c.Bind(2, 0, 4);
  const double points[][2] = {{0.01, 0.9}, {-0.01, 0.9}, {0.2, 0.5}, {-0.3, 0.2}, {0, -2}};
  for (const auto &P : points) {
    SCOPED_TRACE(testing::Message() << P[0] << ", " << P[1]);
    const Truth truth = BruteClosest(c.n, P, 0, 1);
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &tree));
    double t2 = -1, t1 = -1;
    ASSERT_EQ(0, AF_EvNurbClosestPoint(2, tree, 0, 1, P, &t2));
    ASSERT_EQ(0, AF_EvNurbClosestPoint(1, &c.n, 0, 1, P, &t1));
    EXPECT_NEAR(truth.t, t2, 1e-7);
    EXPECT_NEAR(truth.dist, CurveDistance(c.n, t2, P), 1e-12);
    EXPECT_NEAR(truth.dist, CurveDistance(c.n, t1, P), 1e-12);
    AF_FreeNurbTree(&tree);
  }
}

// ---------------------------------------------------------------------------
// Bezier pieces

TEST(BezierClosestPoint, EveryModeAgreesWithBruteForceOnEveryOrder) {
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> u(-3, 3), wt(0.3, 3);
  for (int order = 2; order <= 6; order++)
    for (int is_rat = 0; is_rat <= 1; is_rat++) {
      SCOPED_TRACE(testing::Message() << "order " << order << " rational " << is_rat);
      OwnedNurb c;  // the piece as a one-span curve, for the oracle
      for (int i = 0; i < order; i++) {
        const double w = is_rat ? wt(rng) : 1.0;
        for (int k = 0; k < 3; k++) c.cv.push_back(u(rng) * w);
        if (is_rat) c.cv.push_back(w);
      }
      for (int i = 0; i < order - 1; i++) c.knot.push_back(0);
      for (int i = 0; i < order - 1; i++) c.knot.push_back(1);
      c.Bind(3, is_rat, order);
      AF_TREE_NODE *tree = nullptr;
      ASSERT_EQ(0, AF_CreateBezierTree(3, is_rat, order, c.cv.data(), 0, &tree));
      for (int i = 0; i < 30; i++) {
        const double P[] = {u(rng), u(rng), u(rng)};
        const double a = i % 2 ? 0.2 : 0.0, b = i % 2 ? 0.7 : 1.0;
        const Truth truth = BruteClosest(c.n, P, a, b);
        for (int mode = 0; mode <= 2; mode++) {
          double t = truth.t;
          EXPECT_EQ(0, AF_EvBezierClosestPoint(mode, 3, is_rat, order,
                                               mode == 2 ? (const void *)tree : c.cv.data(), a,
                                               b, P, &t));
          EXPECT_NEAR(truth.dist, CurveDistance(c.n, t, P), 1e-10 * (1 + truth.dist))
              << "mode " << mode;
        }
      }
      double t = 5;
      EXPECT_EQ(0, AF_EvBezierClosestPoint(1, 3, is_rat, order, c.cv.data(), 0.4, 0.4,
                                           c.cv.data(), &t));
      EXPECT_EQ(0.4, t);
      AF_FreeVector(&tree);
    }
}

TEST(BezierClosestPoint, RationalLinesThroughInfinityAndBadArguments) {
  const double line[] = {0, 0, 1, -2, 0, -1};  // weights 1 and -1
  const double P[] = {0.5, 1};
  double t = 0.5;
  EXPECT_EQ(-1, AF_EvBezierClosestPoint(0, 2, 1, 2, line, 0, 1, P, &t));
  EXPECT_EQ(-1, AF_EvBezierClosestPoint(1, 2, 1, 2, line, 0, 1, P, &t));
  // A rational line with unequal weights: the foot of the perpendicular.
  const double w_line[] = {0, 0, 1, 8, 0, 4};  // (0,0) to (2,0), weights 1, 4
  const double Q[] = {0.5, 3};
  EXPECT_EQ(0, AF_EvBezierClosestPoint(1, 2, 1, 2, w_line, 0, 1, Q, &t));
  const double x = 4 * t / ((1 - t) + 4 * t) * 2;
  EXPECT_NEAR(0.5, x, 1e-15);
  MessageCapture messages;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvBezierClosestPoint(0, 2, 1, 2, line, 0.8, 0.2, P, &t));
  EXPECT_EQ("ILLEGAL INPUT: (!(t0 > t1)) failed", messages.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvBezierClosestPoint(0, 2, 1, 1, line, 0, 1, P, &t));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvBezierClosestPoint(1, 4, 0, 3, line, 0, 1, P, &t));
  EXPECT_EQ("ILLEGAL INPUT: (!(dim > 3)) failed", messages.Last());
}

}  // namespace
