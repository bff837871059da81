/* test_ffx_rec.cpp: the face/face result header built and deleted with
 * its new edges, the holder of face-pair nodes, the order of the pair
 * ring and the segment-node flip. */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "topo_fixtures.h"

namespace {

/* Three faces sorted by address, the order the pair ring uses. */
struct RecFaces3 {
  // Owns the faces; f only borrows their addresses, so a RecFaces3 must outlive any holder filled
  // from it.
  FacePtr own[3];
  AG_FACE *f[3];
  RecFaces3() {
    for (int i = 0; i < 3; i++) {
      own[i].reset(QuadFace({0, 0, (double)i}, {1, 0, (double)i}, {0, 1, (double)i}));
      f[i] = own[i].get();
    }
    // Allocation order says nothing about address order, so the sort is what lets a test rely on
    // f[0] < f[1] < f[2].
    std::sort(f, f + 3);
  }
};

// The id goes into both id0 and id1, so a test can tell from id0 alone which segment it finds in a
// ring.
AG_FFSEG *RecLoneSeg(int id) {
  return ag_bld_ffseg(nullptr, id, id, nullptr, nullptr, -2, 0, nullptr, nullptr, nullptr,
                      nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
}

}  // namespace

TEST(FfxHolder, PairRingSortedInEveryOrderOfArrival) {
  RecFaces3 F;
  AG_FACE *const *f = F.f;
  // Listed in the order the ring must end up in: by first face, then by second. So (f0, f2) comes
  // before (f1, f0), and (f1, f0) is a different pair from (f0, f1).
  const AG_FACE *pairs[3][2] = {{f[0], f[1]}, {f[0], f[2]}, {f[1], f[0]}};
  // Must start ascending: next_permutation returns false after the descending order, so the loop
  // covers all six arrivals.
  int order[3] = {0, 1, 2};
  do {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
    ASSERT_NE(h, nullptr);
    for (int k : order)
      ASSERT_NE(ag_ffx_add_seg((AG_FACE *)pairs[k][0], (AG_FACE *)pairs[k][1], RecLoneSeg(k + 1), h),
                nullptr);
    AG_FFXD_NODE *n = h->head;
    for (int k = 0; k < 3; k++, n = n->next) {
      EXPECT_EQ(n->fA, pairs[k][0]);
      EXPECT_EQ(n->fB, pairs[k][1]);
      ASSERT_NE(n->segs, nullptr);
      EXPECT_EQ(n->segs->id0, k + 1);
      // At k = 2 this also checks the closing link, from the head back to the last node.
      EXPECT_EQ(n->next->prev, n);
    }
    EXPECT_EQ(n, h->head);  // exactly three nodes
    // A second segment for (F1, F2) goes to the end of that pair's ring;
    // asking for the pair again gives its node.
    AG_FFXD_NODE *p12 = ag_ffx_pair_node(f[0], f[1], h);
    EXPECT_EQ(p12, h->head);
    EXPECT_EQ(ag_ffx_add_seg(f[0], f[1], RecLoneSeg(9), h), p12);
    EXPECT_EQ(p12->segs->id0, 1);
    // In a ring of two, the new segment is both prev and next of the first, and segs still points
    // to the first.
    EXPECT_EQ(p12->segs->prev->id0, 9);
    EXPECT_EQ(p12->segs->next->id0, 9);
    EXPECT_EQ(ag_ffx_pair_node(f[1], f[0], h), h->head->prev);
    EXPECT_EQ(ag_db_holder(&h), 0);  // the rings go too (ASan)
    EXPECT_EQ(h, nullptr);
  } while (std::next_permutation(order, order + 3));
}

// Releasing a holder gives 0 and nulls the pointer; with nothing to release the result is 1.
TEST(FfxHolder, ReleaseOfEmptyAndNullHolders) {
  AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ag_db_holder(&h), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(ag_db_holder(&h), 1);
  EXPECT_EQ(ag_db_holder(nullptr), 1);
  EXPECT_EQ(ag_db_ffx_ring(nullptr), 1);
  // The ring release keeps the cell for the next face pair.
  RecFaces3 F;
  h = ag_bld_holder(nullptr);
  ag_ffx_add_seg(F.f[2], F.f[0], RecLoneSeg(1), h);
  ag_ffx_add_seg(F.f[0], F.f[2], RecLoneSeg(2), h);
  EXPECT_EQ(ag_db_ffx_ring(h), 0);
  EXPECT_EQ(h->head, nullptr);
  // One face on both sides is accepted as a pair. The node has no segments, so the release below
  // also covers an empty node.
  EXPECT_NE(ag_ffx_pair_node(F.f[1], F.f[1], h), nullptr);
  EXPECT_EQ(ag_db_holder(&h), 0);
  // A null segment or holder files nothing.
  EXPECT_EQ(ag_ffx_add_seg(F.f[0], F.f[1], nullptr, nullptr), nullptr);
  // Filing fails without a holder, so the segment stays the caller's and is freed at the end.
  AG_FFSEG *s = RecLoneSeg(3);
  EXPECT_EQ(ag_ffx_add_seg(F.f[0], F.f[1], s, nullptr), nullptr);
  ag_ffseg_ring_join(s, nullptr);
  EXPECT_EQ(s->next, s);
  ag_db_ffseg_ring(&s);
}

TEST(FfxSegFlip, ExchangesSidesAndNegatesDirectionsByFlag) {
  const double P[3] = {1, 2, 3}, T[3] = {0.6, 0.8, 0};
  const double uvA[2] = {0.1, 0.2}, uvB[2] = {0.3, 0.4}, dA[2] = {1, 0}, dB[2] = {0, -1};
  // Made-up addresses, only compared: the test works only as long as neither the flip nor the ring
  // release follows them.
  AG_TEDGE *ta = reinterpret_cast<AG_TEDGE *>(0x1000), *tb = reinterpret_cast<AG_TEDGE *>(0x2000);
  for (int flag = 0; flag < 2; flag++) {
    SCOPED_TRACE(flag);
    // The two sides get different values in every field, so a field left unswapped shows up.
    AG_FFSEG *s = ag_bld_ffseg(nullptr, 4, 7, P, T, -2, 1, uvA, uvB, dA, dB, 1, 0, ta, tb, 0.25,
                               0.75, 1, -1);
    ASSERT_NE(s, nullptr);
    AG_FFSEG before = *s;
    ag_ffseg_flip(s, flag);
    const double sg = flag ? -1 : 1;
    EXPECT_EQ(s->id0, 7);
    EXPECT_EQ(s->id1, 4);
    // The code changes sign with the exchange of sides, whatever the flag; the flag governs only T
    // and the two duv directions.
    EXPECT_EQ(s->code, 2);
    EXPECT_EQ(s->tan, 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(s->P[i], P[i]);
    for (int i = 0; i < 3; i++) EXPECT_EQ(s->T[i], sg * T[i]);
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(s->uvA[i], uvB[i]);
      EXPECT_EQ(s->uvB[i], uvA[i]);
      EXPECT_EQ(s->duvA[i], sg * dB[i]);
      EXPECT_EQ(s->duvB[i], sg * dA[i]);
    }
    EXPECT_EQ(s->revA, 0);
    EXPECT_EQ(s->revB, 1);
    EXPECT_EQ(s->teA, tb);
    EXPECT_EQ(s->teB, ta);
    EXPECT_EQ(s->tA, 0.75);
    EXPECT_EQ(s->tB, 0.25);
    EXPECT_EQ(s->onA, -1);
    EXPECT_EQ(s->onB, 1);
    ag_ffseg_flip(s, flag);
    // Stricter than the checks above: memcmp covers the ring links too and tells -0.0 from 0.0, so
    // negating twice must restore the exact bits.
    EXPECT_EQ(memcmp(&before, s, sizeof before), 0);  // field for field
    ag_db_ffseg_ring(&s);
  }
}

TEST(FfxHeader, BuildCheckAndDeleteWithNewEdges) {
  FacePtr fa(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr fb(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
  AG_TEDL *rings[2] = {nullptr, nullptr};
  // Side A gets two entries and side B three, so a mix-up of the rings can't hide behind equal
  // counts.
  for (int r = 0; r < 2; r++)
    for (int i = 0; i < 2 + r; i++) {
      AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1),
                               0, 0, -1, 1, LineCurve({0, 0}, {1, 0}, 0, 1), 0, nullptr);
      ASSERT_NE(te, nullptr);
      AG_TEDL *n = ag_bld_tedl(rings[r], nullptr, i, i + 1, te, 0, 0, 1, -1);
      ASSERT_NE(n, nullptr);
      // The first entry is built with a null ring and stays the head; later ones are built into
      // its ring.
      if (!rings[r]) rings[r] = n;
    }
  AG_XFF_HEADER *h = ag_bld_xffh(fa.get(), fb.get(), rings[0], rings[1], 1e-6);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ag_type(h), AG_ID_XFF_HEADER);
  EXPECT_EQ(h->fA, fa.get());
  EXPECT_EQ(h->fB, fb.get());
  EXPECT_EQ(h->nteBdp, rings[1]);
  EXPECT_EQ(ag_check(h), 0);
  // Breaks one rule of a header that has just passed, so the message must name that rule. The
  // deletion below must still work on the spoiled header.
  h->ftol = -1;
  EXPECT_EQ(std::string(ag_message(AG_ID_XFF_HEADER, ag_check(h))), "4: ->ftol < 0.0");
  EXPECT_EQ(ag_db_xffh(&h), 0);  // five entries and their edges freed (ASan)
  EXPECT_EQ(h, nullptr);
  // A null header gives 0 here, unlike a null holder, which gives 1.
  EXPECT_EQ(ag_db_xffh(&h), 0);
  EXPECT_EQ(ag_check(fa.get()), 0);  // the faces are the caller's
}
