// The AG_SPLINE record and class: builders and their knot sharing under
// failed allocations, copies, take-over and ring deletion, the check's and
// the compare's codes, prints, and the stream form against bytes made with
// Python struct.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

// A spline of degree m with n spans has 2m + n - 1 nodes, one knot each, and m + n control points.
// For degree 3 and 2 spans that is 3 + 1 + 3 = 7 knots, where each clamped end is one double
// shared by three nodes.
TEST(SplineBuild, UniformKnotsShareTheClampedEnds) {
  SplinePtr bs(ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 2, 0, 0, 1));
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
  EXPECT_EQ(Runs(bs.get()), (std::vector<int>{3, 1, 3}));
  EXPECT_EQ(bs->node, bs->node0);
  EXPECT_EQ(*bs->node0->t, 0.0);
  EXPECT_EQ(*bs->noden->t, 2.0);
  EXPECT_EQ(bs->next, bs.get());  // a ring of itself
  // Form 2 does not clamp: the seven knots go on in steps of 1 past both ends of the domain 0 to
  // 2, so no two nodes have a double in common.
  SplinePtr periodic(ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 2, 0, 2, 1));
  EXPECT_EQ(NodeKnots(periodic.get()), (std::vector<double>{-2, -1, 0, 1, 2, 3, 4}));
  EXPECT_EQ(Runs(periodic.get()), (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
  // ag_bld_bs links the nodes and gives them points but leaves the knot pointers null. At degree 1
  // there are m - 1 = 0 nodes ahead of node0, hence its null prev.
  SplinePtr line(ag_bld_bs(2, nullptr, nullptr, 0, 1, 1, 0, 0));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->node0->next, line->noden);
  EXPECT_EQ(line->node0->prev, nullptr);
  EXPECT_NE(line->noden->Pw, nullptr);
  EXPECT_EQ(line->node0->t, nullptr);
  EXPECT_EQ(ag_bld_bs(0, nullptr, nullptr, 0, 1, 1, 0, 0), nullptr);
}

// Every small block of a spline: its box's, then each node's (node, point,
// knot double) by list order, first node to last; a shared knot double once.
std::vector<uintptr_t> SplineBlocks(const AG_SPLINE *bs) {
  // The addresses are kept as integers because the caller compares them after the spline they came
  // from has been deleted.
  std::vector<uintptr_t> blocks;
  if (bs->box) blocks.insert(blocks.end(), {(uintptr_t)bs->box, (uintptr_t)bs->box->min, (uintptr_t)bs->box->max});
  const double *knot = nullptr;
  // The walk starts at the list's first node, which for degrees above 1 lies m - 1 nodes before
  // node0.
  for (const AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next) {
    blocks.push_back((uintptr_t)x);
    // A point in the spline's block by its place there (the block itself
    // is an ordinary heap block, which the sanitizer's heap never hands
    // back at once).
    blocks.push_back(ag_bs_pts_owns(bs, x->Pw) ? (uintptr_t)(x->Pw - bs->pts) : (uintptr_t)x->Pw);
    // Nodes that share a knot are neighbours in the list, so comparing with the last pointer seen
    // is enough to count a shared double once.
    if (x->t != knot) blocks.push_back((uintptr_t)(knot = x->t));
  }
  return blocks;
}

TEST(SplineBuild, ASplineMadeFromTheBlocksOfADeletedOneKeepsTheirOrder) {
  // The kernel's small-block cache hands out the last block released
  // first; a deleted spline gives its blocks back so that the next spline
  // of its shape gets each one where the deleted spline had it, instead of
  // the list backwards (which every node walk then reads against the
  // memory's order).
  const int was = ag_mem_cache_set(1);
  struct Case {
    const char *name;
    int dim, m, n, rat, form;
  } cases[] = {{"cubic of 40 spans", 3, 3, 40, 0, 0}, {"quadratic loop", 3, 2, 8, 0, 1},
               {"rational cubic (points of a node's size)", 3, 3, 12, -1, 0},
               {"periodic cubic (no shared knots)", 3, 3, 10, 0, 2}, {"line", 3, 1, 1, 0, 0}};
  for (const Case &c : cases) {
    // An empty cache at the start of each case means the blocks cached when the second spline is
    // built come from the first one, not from an earlier shape.
    ag_mem_cache_drain();
    AG_SPLINE *first = ag_bld_bs_kn(c.dim, nullptr, nullptr, 0, c.m, c.n, c.rat, c.form, 1);
    ASSERT_NE(first, nullptr) << c.name;
    // Taken before the deletion, since the nodes cannot be walked afterwards.
    const std::vector<uintptr_t> had = SplineBlocks(first);
    ag_db_bs(&first);
    AG_SPLINE *again = ag_bld_bs_kn(c.dim, nullptr, nullptr, 0, c.m, c.n, c.rat, c.form, 1);
    ASSERT_NE(again, nullptr) << c.name;
    // The vectors are compared position by position, so the same blocks handed out in another
    // order would fail.
    EXPECT_EQ(SplineBlocks(again), had) << c.name;
    ag_db_bs(&again);
  }
  ag_mem_cache_drain();
  // The cache setting outlives this test, so the earlier value goes back for the tests that
  // follow.
  ag_mem_cache_set(was);
}

TEST(SplineBuild, RingPlacement) {
  SplinePtr a(ag_bld_bs_kn(2, nullptr, nullptr, 0, 1, 1, 0, 0, 1));
  AG_SPLINE *b = ag_bld_bs_kn(2, nullptr, a.get(), 0, 1, 1, 0, 0, 1);  // after a
  AG_SPLINE *c = ag_bld_bs_kn(2, a.get(), nullptr, 0, 1, 1, 0, 0, 1);  // before a
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->next, a.get());
  EXPECT_EQ(a->prev, c);
  // b is unlinked before it is freed, so its neighbours a and c must now point at each other.
  ag_db_bs(&b);  // leaves the ring closed
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->prev, a.get());
  // The ring deletion frees a together with c, so the smart pointer has to give a up first or it
  // would be freed twice.
  AG_SPLINE *ring = a.release();
  EXPECT_EQ(ag_ob_ring_delete(&ring), 0);
  EXPECT_EQ(ring, nullptr);
}

// With a tolerance of 0.1 the model's knots 0.5 and 0.55, only 0.05 apart, become one shared
// double of value 0.5. The runs therefore go from 2, 1, 1, 2 to 2, 2, 2. The dimension and rat
// come from the call and not from the model, whose dimension is 1.
TEST(SplineBuild, LikeAModelMergesCloseKnots) {
  SplinePtr model(MakeSpline(1, 2, {0, 0, 0.5, 0.55, 1, 1}, {0, 1, 2, 3, 4}));
  ASSERT_NE(model, nullptr);
  SplinePtr like(ag_bld_bs_like(model.get(), 3, nullptr, nullptr, 0, 1, 0, 0.1));
  ASSERT_NE(like, nullptr);
  EXPECT_EQ(NodeKnots(like.get()), (std::vector<double>{0, 0, 0.5, 0.5, 1, 1}));
  EXPECT_EQ(Runs(like.get()), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(like->box, nullptr);
  EXPECT_EQ(like->dim, 3);
  EXPECT_EQ(like->rat, 1);
}

TEST(SplineBuild, FailedAllocationsLeaveNothingBehind) {
  SplinePtr model(MakeClamped(3, 3, std::vector<double>(3 * 6, 1.0)));
  // Each allocation of each builder in turn fails; the builder answers
  // null and the sanitizer finds nothing left over.
  for (int nth = 1; nth < 64; nth++) {
    // Three builders run under one failure counter, so as nth grows the failure moves from the
    // first builder through the second to the third.
    AG_SPLINE *made[3];
    {
      MallocFailure fail(nth);
      made[0] = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 4, 1, 0, 1);
      made[1] = ag_bld_bs_like(model.get(), 2, nullptr, nullptr, 0, 0, 0, 1e-9);
      made[2] = ag_bs_copy(model.get(), nullptr, nullptr);
      // A failure that never fired means nth has passed the last allocation of all three builders.
      // The splines are then complete; they are freed and the loop ends.
      if (!fail.fired()) {
        for (AG_SPLINE *bs : made) ag_db_bs(&bs);
        break;
      }
    }
    int nulls = 0;
    for (AG_SPLINE *bs : made) {
      if (!bs) nulls++;
      // The null of the failed builder is passed here as well, so the delete has to accept it.
      ag_db_bs(&bs);
    }
    EXPECT_EQ(nulls, 1) << nth;  // exactly the builder that met the failure
  }
}

// Degree 3 with nine knots gives 9 - 6 + 1 = 4 spans and 7 points. The interior knot 1 is double,
// so the copy has a shared run to reproduce inside the domain as well as at its ends.
TEST(SplineBuild, CopyKeepsSharingAndOwnsItsKnots) {
  SplinePtr bs(MakeSpline(2, 3, {0, 0, 0, 1, 1, 2, 3, 3, 3},
                          {0, 0, 1, 2, 2, 3, 3, 1, 4, 0, 5, 1, 6, 2}));
  ASSERT_NE(bs, nullptr);
  SplinePtr copy(ag_bs_copy(bs.get(), nullptr, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Runs(copy.get()), Runs(bs.get()));
  EXPECT_EQ(NodeKnots(copy.get()), NodeKnots(bs.get()));
  // Equal values are not enough: the copy needs doubles of its own, or the write below would move
  // the original too.
  EXPECT_NE(copy->node0->t, bs->node0->t);
  EXPECT_EQ(ag_compare(bs.get(), copy.get()), 0);
  *copy->node0->next->t = 1.5;  // moves a whole run in the copy only
  // node0 is the list's third node, so node0->next is index 3 and shares its double with index 4.
  // The write through index 3 shows at index 4 of the copy, while the original still reads 1.
  EXPECT_EQ(NodeKnots(bs.get())[3], 1.0);
  EXPECT_EQ(NodeKnots(copy.get())[4], 1.5);
}

TEST(SplineBuild, TakeOverKeepsTheRecordAndItsRing) {
  SplinePtr head(MakeClamped(2, 1, {0, 0, 1, 0}));
  AG_SPLINE *a = MakeClamped(2, 1, {1, 0, 2, 0});
  // Put a in head's ring, then give it the contents of a cubic.
  a->next = head.get(), a->prev = head.get(), head->next = head->prev = a;
  AG_SPLINE *b = MakeClamped(2, 3, {0, 0, 1, 1, 2, 1, 3, 0});
  void *hanger = &head;
  // The address is just a marker that is compared later; it shows that fields belonging to the
  // record survive the exchange of contents.
  a->mbk_hanger = hanger;
  // The contents of b move into a, whose address, ring links and hanger stay as they were. b's
  // record is used up and the caller's pointer becomes null.
  ag_bs_take(a, &b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(a->m, 3);
  EXPECT_EQ(a->mbk_hanger, hanger);
  EXPECT_EQ(a->next, head.get());
  EXPECT_EQ(head->prev, a);
  EXPECT_EQ(ag_check(a), 0);
  // Deleting a unlinks it from the ring, which leaves head linked to itself and fit for its smart
  // pointer to delete.
  ag_db_bs(&a);
  EXPECT_EQ(head->next, head.get());
}

TEST(SplineBuild, RingCopy) {
  SplinePtr lone(MakeClamped(2, 1, {0, 0, 1, 0}));
  AG_SPLINE *copy = ag_bs_ring_copy(lone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->next, copy);
  ag_db_bs(&copy);
  AG_SPLINE *a = MakeClamped(2, 1, {0, 0, 1, 0});
  // The third argument is the spline to place the copy after, so these two calls build the ring a,
  // b, c.
  AG_SPLINE *b = ag_bs_copy(a, nullptr, a);
  AG_SPLINE *c = ag_bs_copy(a, nullptr, b);
  *b->node0->t = 5.0;
  // The knot value 5 marks b, so the head of the copied ring can be told from copies of a and c,
  // which are equal to each other.
  AG_SPLINE *ring = ag_bs_ring_copy(b);  // the copy of b, in ring order
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(*ring->node0->t, 5.0);
  EXPECT_EQ(ring->next->next->next, ring);
  EXPECT_EQ(ag_compare(ring->next, c), 0);
  // The copied ring and the original share no splines, so each needs its own deletion.
  EXPECT_EQ(ag_ob_ring_delete(&ring), 0);
  EXPECT_EQ(ag_ob_ring_delete(&a), 0);
}

/* A valid clamped cubic of four spans in the plane z = 0. */
SplinePtr Cubic() {
  // Seven points at degree 3 give the knots 0, 0, 0, 1, 2, 3, 4, 4, 4 on nine nodes. Tests below
  // rely on these values, on node0 being the third node and on the last point being (6, 0, 0).
  return SplinePtr(MakeClamped(3, 3, {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0, 4, 2, 0, 5, 1, 0, 6, 0, 0}));
}

TEST(SplineCheck, ValidSplinesPass) {
  EXPECT_EQ(ag_check(Cubic().get()), 0);
  // Half of the unit circle as two quarter arcs, with the corner points weighted by cos 45
  // degrees. With rat 1 the coordinates are stored as they are, (1, 1, 0) beside the weight, and
  // not multiplied by it as with rat -1.
  SplinePtr rat(MakeSpline(3, 2, {0, 0, 0.5, 0.5, 1, 1},
                           {1, 0, 0, 1, 1, 1, 0, M_SQRT1_2, 0, 1, 0, 1, -1, 1, 0,
                            M_SQRT1_2, -1, 0, 0, 1},
                           1, 0, AG_CIRCLE));
  EXPECT_EQ(ag_check(rat.get()), 0);
}

TEST(SplineCheck, Faults) {
  struct Case {
    const char *what;
    // A plain function pointer is enough because the lambdas capture nothing; each one damages the
    // spline it is given in one way.
    void (*fault)(AG_SPLINE *);
    int code;
  } cases[] = {
      {"noden moved", [](AG_SPLINE *bs) { bs->noden = bs->noden->prev; }, 14},
      {"node0 null", [](AG_SPLINE *bs) { bs->node = bs->node0 = nullptr; }, 2},
      {"rat 2", [](AG_SPLINE *bs) { bs->rat = 2; }, 7},
      {"form -1", [](AG_SPLINE *bs) { bs->form = -1; }, 8},
      {"ctype 300", [](AG_SPLINE *bs) { bs->ctype = 300; }, 9},
      {"stray cursor", [](AG_SPLINE *bs) { bs->node = (AG_CNODE *)&bs->node; }, 17},
      {"shared clamped start",
       [](AG_SPLINE *bs) {
         // The node's own double is freed before the pointer is replaced, as nothing else would
         // refer to it. The start run then has four nodes, one more than the degree.
         ag_mem_free(&bs->node0->next->t);
         bs->node0->next->t = bs->node0->t;
       },
       20},
      {"interior knot too close",
       [](AG_SPLINE *bs) { *bs->node0->next->t = *bs->node0->t + 1e-11 * 4; }, 21},
      {"descending knots", [](AG_SPLINE *bs) { *bs->node0->next->t = 2.5; }, 21},
      {"open ends with form 1", [](AG_SPLINE *bs) { bs->form = 1; }, 27},
      {"ctype 105", [](AG_SPLINE *bs) { bs->ctype = AG_POWER_STD; }, 30},
      {"ctype 7", [](AG_SPLINE *bs) { bs->ctype = 7; }, 30},
      {"Bezier type on four spans", [](AG_SPLINE *bs) { bs->ctype = AG_BEZIER; }, 28},
  };
  for (const Case &c : cases) {
    SplinePtr bs = Cubic();
    // Some faults overwrite these pointers, and the deletion at the end of the round needs them to
    // reach the nodes.
    AG_CNODE *node0 = bs->node0, *noden = bs->noden;
    c.fault(bs.get());
    EXPECT_EQ(ag_check(bs.get()), c.code) << c.what;
    // Put back before the smart pointer deletes the spline. The cursor goes to node0 too, because
    // the stray cursor fault leaves it pointing at something that is not a node.
    bs->node0 = node0, bs->noden = noden, bs->node = node0;
  }
  SplinePtr quadratic(MakeClamped(2, 2, {0, 0, 1, 1, 2, 0}));
  quadratic->ctype = AG_C2_CUBIC;
  EXPECT_EQ(ag_check(quadratic.get()), 29);
}

TEST(SplineCheck, KinkFailsOnlyWhileTheG1TestIsOn) {
  // A triple interior knot joins two cubic pieces at a corner.
  SplinePtr kink(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2},
                            {0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 3, 3}));
  // The triple knot at 1 makes the curve pass through (3, 0), arriving along x and leaving along
  // y, so the tangent directions differ there.
  EXPECT_EQ(ag_check(kink.get()), 31);
  ag_bs_g1_check_off();
  EXPECT_EQ(ag_check(kink.get()), 0);
  // The switch is global and not part of a spline, so it has to be on again for the line below and
  // for later tests.
  ag_bs_g1_check_on();
  // This polyline also turns a right angle, at (1, 0), with the G1 test switched on.
  SplinePtr line(MakeSpline(2, 1, {0, 1, 2}, {0, 0, 1, 0, 1, 1}));
  EXPECT_EQ(ag_check(line.get()), 0);  // degree 1 never fails the G1 test
}

TEST(SplineCheck, HomogeneousDenominators) {
  // Homogeneous quadratic, clamped: a full-multiplicity run with a
  // negative weight on its last node fails 26.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 2, 2}, {0, 0, 1, 1, 1, 1, 2, 0, 1, 3, 0, 1}, -1));
  EXPECT_EQ(ag_check(bs.get()), 0);
  // Each homogeneous point in the plane is stored as x, y and weight, so index 2 is the weight,
  // here of the last of four points.
  ControlPoint(bs.get(), 3)[2] = -1.0;
  EXPECT_EQ(ag_check(bs.get()), 26);
  // An unclamped start whose curve weight there is negative fails 24.
  SplinePtr open(MakeSpline(1, 2, {0, 1, 2, 3, 4}, {1, -2, 1, 1, 1, 1, 1, 1}, -1));
  // The domain starts at the second knot, t = 1, where a uniform quadratic is the mean of its
  // first two points. The weight there is (-2 + 1) / 2 = -0.5, although the other three stored
  // weights are positive.
  EXPECT_EQ(ag_check(open.get()), 24);
}

TEST(SplineCompare, Differences) {
  SplinePtr a = Cubic(), b = Cubic();
  EXPECT_EQ(ag_compare(a.get(), b.get()), 0);
  // A difference of 1e-9 in a coordinate is within the compare's tolerance; the further 1e-6 below
  // is not.
  ControlPoint(b.get(), 3)[1] += 1e-9;
  EXPECT_EQ(ag_compare(a.get(), b.get()), 0);
  ControlPoint(b.get(), 3)[1] += 1e-6;
  EXPECT_EQ(ag_compare(a.get(), b.get()), 511);
  SplinePtr c = Cubic();
  *c->node0->next->t += 1e-6;
  EXPECT_EQ(ag_compare(a.get(), c.get()), 508);
  // Six points at degree 2 also make four spans, so the number of spans agrees with the cubic's
  // and the degree does not.
  SplinePtr quadratic(MakeClamped(3, 2, std::vector<double>(3 * 6, 0.0)));
  EXPECT_EQ(ag_compare(a.get(), quadratic.get()), 504);
  SplinePtr longer(MakeSpline(3, 3, {0, 0, 0, 1, 2, 3, 4.5, 4.5, 4.5},
                              std::vector<double>(3 * 7, 0.0)));
  EXPECT_EQ(ag_compare(a.get(), longer.get()), 507);
  SplinePtr shared(MakeSpline(3, 3, {0, 0, 0, 1, 2, 2, 4, 4, 4}, std::vector<double>(3 * 7, 0.0)));
  SplinePtr plain(MakeSpline(3, 3, {0, 0, 0, 1, 2, 3, 4, 4, 4}, std::vector<double>(3 * 7, 0.0)));
  *plain->noden->prev->t = 2.0;  // the same values, without the shared run
  // Both splines now read 0, 0, 0, 1, 2, 2, 4, 4, 4. In one the two nodes at 2 share a double and
  // in the other each has its own, and the compare reports that as a difference.
  EXPECT_EQ(ag_compare(shared.get(), plain.get()), 509);
  EXPECT_EQ(std::string(ag_message(AG_ID_SPLINE, 508)), "8: Different knot values");
  EXPECT_EQ(std::string(ag_message(AG_ID_SPLINE, 0)),
            "No errors or differences detected in AG_SPLINE object.\n");
  EXPECT_EQ(ag_is_a(AG_ID_SPLINE, AG_ID_POB1), 1);
  EXPECT_EQ(ag_is_a(AG_ID_SPLINE, AG_ID_POB2), 0);
}

TEST(SplineStream, GoldenBytesAndRoundTrip) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 2, 2}, {0, 0, 1, 2, 3, -1, 4, 0.5}));
  ASSERT_NE(bs, nullptr);
  // The box is set by hand to the bounds of the control points, x from 0 to 4 and y from -1 to 2,
  // so that the bytes written do not depend on how a box gets computed.
  bs->box->min[0] = 0, bs->box->min[1] = -1, bs->box->max[0] = 4, bs->box->max[1] = 2;
  bool ok = false;
  const Bytes bytes = StreamBytes(bs.get(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(bytes, DataFile("ag_spline.ag"));
  ObPtr back = ReadStream(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), bs.get()), 0);
  AG_SPLINE *read = static_cast<AG_SPLINE *>(back.get());
  // Sharing is checked apart from the values, since the stream has to bring back which nodes hold
  // the same double.
  EXPECT_EQ(Runs(read), Runs(bs.get()));
  EXPECT_EQ(read->node, read->node0);
  EXPECT_EQ(ag_check(read), 0);
  // The memory image is a second way out and back, and must give an equal spline too.
  ObPtr image = ReadImage(MemImage(bs.get()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ag_compare(image.get(), bs.get()), 0);
}

TEST(SplineStream, RationalGoldenFile) {
  ObPtr read = ReadStream(DataFile("ag_spline_rat.ag"));
  ASSERT_NE(read, nullptr);
  AG_SPLINE *bs = static_cast<AG_SPLINE *>(read.get());
  EXPECT_EQ(bs->rat, 1);
  EXPECT_EQ(bs->ctype, AG_CIRCLE);
  EXPECT_EQ(bs->box, nullptr);
  EXPECT_EQ(Runs(bs), (std::vector<int>{2, 2, 2}));
  // Written back before anything computes its box (the check's tangent
  // tests do, and the box then joins the stream).
  EXPECT_EQ(StreamBytes(bs), DataFile("ag_spline_rat.ag"));
  EXPECT_EQ(ag_check(bs), 0);
  // Every point lies on the unit circle.
  for (double t = 0; t <= 1.0; t += 0.0625) {
    double P[3];
    ASSERT_GE(ag_eval1_0(t, bs, P), 0);
    EXPECT_NEAR(hypot(P[0], P[1]), 1.0, 1e-15) << t;
  }
}

/* The stream of a spline with the given header and one run per node. */
Bytes SplineStream(int dim, int form, int m, int n, int rat, std::vector<int> runs,
                   int box_dim = 0) {
  return StreamOf([&](FILE *f) {
    // Ten bytes are the nine letters of the class name and its closing zero.
    if (fwrite("AG_SPLINE", 1, 10, f) != 10) return -1;
    int r = ag_write_int(dim, f) | ag_write_int(form, f) | ag_write_int(77, f) |
            ag_write_int(m, f) | ag_write_int(n, f) | ag_write_int(rat, f);
    double knot = 0.0;
    // The knot value rises by 1 from run to run, so a stream is ascending whatever multiplicities
    // the caller asks for.
    for (int k : runs) r |= ag_write_int(k, f) | ag_write_dbl(knot++, f);
    // A rational point carries its weight as one more number.
    const int w = dim + (rat ? 1 : 0);
    for (int i = 0; i < (m + n) * w; i++) r |= ag_write_dbl(1.0 + i, f);
    // A box dimension of 0 stands for no box, and then no bounds follow.
    r |= ag_write_int(box_dim, f);
    for (int i = 0; i < 2 * box_dim; i++) r |= ag_write_dbl(i, f);
    return r;
  });
}

TEST(SplineStream, ReadRefusesMalformedInput) {
  // The sound stream that the bad ones vary: degree 2 with 2 spans needs 2 * 2 + 2 - 1 = 5 nodes,
  // and the runs 2 + 1 + 2 supply them. The runs 3, 2 below also sum to 5 but exceed the degree,
  // while 2, 2, 2 sum to 6.
  EXPECT_NE(ReadStream(SplineStream(2, 0, 2, 2, 0, {2, 1, 2})), nullptr);
  EXPECT_NE(ReadStream(SplineStream(2, -1, 2, 2, 0, {2, 1, 2})), nullptr);  // form -1 is kept
  EXPECT_NE(ReadStream(SplineStream(2, 0, 2, 2, 0, {2, 1, 2}, 2)), nullptr);
  struct Case {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"dim 0", SplineStream(0, 0, 2, 2, 0, {2, 1, 2})},
      {"dim above the cap", SplineStream(AG_BS_MAX_DIM + 1, 0, 2, 2, 0, {2, 1, 2})},
      {"degree above the cap", SplineStream(2, 0, AG_BS_MAX_DEGREE + 1, 1, 0, {1})},
      {"no spans", SplineStream(2, 0, 2, 0, 0, {2, 1})},
      {"spans above the cap", StreamOf([](FILE *f) {
         // Written by hand and ended after the header, because SplineStream would go on to write a
         // point for each of the spans claimed.
         if (fwrite("AG_SPLINE", 1, 10, f) != 10) return -1;
         return ag_write_int(2, f) | ag_write_int(0, f) | ag_write_int(0, f) |
                ag_write_int(1, f) | ag_write_int(AG_BS_MAX_SPANS + 1, f) | ag_write_int(0, f);
       })},
      {"form 3", SplineStream(2, 3, 2, 2, 0, {2, 1, 2})},
      {"rat 2", SplineStream(2, 0, 2, 2, 2, {2, 1, 2})},
      {"multiplicity above the degree", SplineStream(2, 0, 2, 2, 0, {3, 2})},
      {"multiplicity 0", SplineStream(2, 0, 2, 2, 0, {0, 2, 1, 2})},
      {"runs past the last node", SplineStream(2, 0, 2, 2, 0, {2, 2, 2})},
      {"box of another dimension", SplineStream(2, 0, 2, 2, 0, {2, 1, 2}, 3)},
      {"a million spans and nothing more", StreamOf([](FILE *f) {
         // Here the header is followed by a single run, so the reader has to give up when the data
         // ends long before the promised number of spans.
         if (fwrite("AG_SPLINE", 1, 10, f) != 10) return -1;
         return ag_write_int(2, f) | ag_write_int(0, f) | ag_write_int(0, f) |
                ag_write_int(1, f) | ag_write_int(1000000, f) | ag_write_int(0, f) |
                ag_write_int(1, f) | ag_write_dbl(0.0, f);
       })},
  };
  for (const Case &c : cases) EXPECT_EQ(ReadStream(c.bytes), nullptr) << c.what;
  Bytes cut = SplineStream(2, 0, 2, 2, 0, {2, 1, 2});
  // Each length tried is shorter than the full stream, so the cuts fall inside the name, the
  // header, the runs and the points, and none of them may yield a spline.
  for (size_t size = 0; size < cut.size(); size += 3)
    EXPECT_EQ(ReadStream(Bytes(cut.begin(), cut.begin() + size)), nullptr) << size;
}

TEST(SplineStream, WriteRefusesBadFields) {
  SplinePtr bs = Cubic();
  bs->rat = 3;
  bool ok = true;
  StreamBytes(bs.get(), &ok);
  EXPECT_FALSE(ok);
  // rat is made valid again so that the second refusal can come from the knots alone.
  bs->rat = 0;
  ag_mem_free(&bs->node0->next->t);
  bs->node0->next->t = bs->node0->t;  // a run of four on a cubic
  StreamBytes(bs.get(), &ok);
  EXPECT_FALSE(ok);
  // The node gets a double of its own back, with its old value 1, so that the spline is deleted in
  // its normal shape.
  bs->node0->next->t = (double *)ag_mem_alloc(sizeof(double));
  *bs->node0->next->t = 1.0;
}

TEST(SplinePrint, Levels) {
  PrintCapture capture;
  SplinePtr line(MakeSpline(2, 1, {0, 1}, {0, 0, 1, 2}));
  // Frees the box that the fixture made, which brings out the printer's line for a null box.
  ag_db_mmbox(&line->box, 2);
  EXPECT_EQ(ag_bs_print(line.get(), 2), 0);
  const std::string two = capture.text();
  // With two points there is nothing between the first and the last to leave out, so no count of
  // skipped points is printed.
  EXPECT_EQ(two.find("control points )"), std::string::npos);
  EXPECT_NE(two.find("\nControl points: { 0, 0 }, { 1, 2 }\n"), std::string::npos) << two;
  EXPECT_NE(two.find("bounding box is NULL\n"), std::string::npos);
  EXPECT_NE(two.find("(1) 0  (1) 1  \n"), std::string::npos) << two;
  capture.Clear();
  SplinePtr cubic = Cubic();
  // The check refuses this type on such a spline, but the printer shows the stored number and its
  // name without judging it.
  cubic->ctype = AG_POWER_STD;
  ag_bs_print(cubic.get(), 2);
  const std::string text = capture.text();
  EXPECT_EQ(text.find("dimension: 3\ndegree 3  spans 4\n->rat 0 (not rational)\n"), 0u) << text;
  EXPECT_NE(text.find("B-spline type: 105 (POWER_STD)\n"), std::string::npos);
  EXPECT_NE(text.find("->form 0  (open)\n"), std::string::npos);
  EXPECT_NE(text.find("(3) 0  (1) 1  (1) 2  (1) 3  (3) 4\n"), std::string::npos) << text;
  // At level 2 the points between the first and the last are replaced by their count, 7 - 2 = 5.
  // Level 3 below lists them by index from 0, so the last is 6.
  EXPECT_NE(text.find("... ( 5 control points ) ..., { 6, 0, 0 }\n"), std::string::npos) << text;
  capture.Clear();
  ag_bs_print(cubic.get(), 3);
  EXPECT_NE(capture.text().find("  6: { 6, 0, 0 }\n"), std::string::npos) << capture.text();
  capture.Clear();
  EXPECT_EQ(ag_bs_print(cubic.get(), 1), 0);
  EXPECT_EQ(capture.text().find("knot vector"), std::string::npos);
  capture.Clear();
  AG_CNODE *first = ag_bs_first_node(cubic.get());
  // Going back from node0 now stops at the second node, so the list appears one node short of what
  // the degree calls for.
  first->next->prev = nullptr;  // the list breaks before node0
  EXPECT_EQ(ag_bs_print(cubic.get(), 2), -1);
  EXPECT_NE(capture.text().find("This bspline data structure contains errors.\n"),
            std::string::npos);
  // The link is restored so that the deletion finds the first node again.
  first->next->prev = first;
}

TEST(SplineClass, SizeAndSlots) {
  SplinePtr bs = Cubic();
  // The nine nodes are 2 * 3 + 4 - 1. The knots 0 to 4 count as five doubles because each clamped
  // end is stored once, and the seven points of three coordinates lie in one block behind its
  // header.
  const long expected = (long)sizeof(AG_SPLINE) + 9 * (long)sizeof(AG_CNODE) +
                        5 * (long)sizeof(double) + 7 * 3 * (long)sizeof(double) +
                        (long)(sizeof(double *) + sizeof(long)) /* the points' block header */ +
                        ag_box_bytes(bs->box, 3);
  EXPECT_EQ(ag_ob_size(bs.get()), expected);
  EXPECT_EQ(ag_ob_count(bs.get()), 7);
  EXPECT_EQ(ag_ob_next(bs.get()), bs.get());
  EXPECT_EQ(ag_dim(bs.get()), 3);
  // ag_nknots counts the spans between distinct knots, so the array for ag_knots needs one place
  // more: 4 spans, 5 values.
  EXPECT_EQ(ag_nknots(bs.get()), 4);
  double knots[5];
  EXPECT_EQ(ag_knots(bs.get(), knots), 5);
  EXPECT_EQ(knots[4], 4.0);
  struct Case {
    double t;
    int code;
  } cases[] = {{-1e-11, 3}, {0, 2}, {2, 1}, {4, 2}, {4.5, 0}, {-1, 0}};
  // The answers distinguish outside (0), inside (1), on an end of the domain (2) and just off an
  // end but within tolerance (3). The value 2 is an interior knot and counts as inside.
  for (const Case &c : cases) EXPECT_EQ(ag_pob1_locate(bs.get(), c.t), c.code) << c.t;
  // With form 1 the parameter wraps around instead of falling outside: -7 plus two periods of 4 is
  // 1.
  bs->form = 1;
  EXPECT_EQ(ag_pob1_locate(bs.get(), -7), 1);
  // Seven knots at degree 2 make four spans, but the triple knot at 1 gives two of them no length.
  // Two spans and the three distinct values 0, 1 and 2 remain.
  SplinePtr zero_spans(MakeSpline(1, 2, {0, 0, 1, 1, 1, 2, 2}, {0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ag_nknots(zero_spans.get()), 2);
  double values[3];
  EXPECT_EQ(ag_knots(zero_spans.get(), values), 3);
  EXPECT_EQ(values[1], 1.0);
}

}  // namespace
