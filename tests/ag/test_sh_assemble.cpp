// Shells and parts wrapped around loose records: the shell of a ring of
// faces closes by ray parity when its faces meet edge to edge, and stays
// open otherwise; a part owns its ring of shells; the shell converter
// wraps a lone face the same way.  Loose curves chained end to end, a
// shell's open edges along their loops, and planar caps over its holes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_tefx.h"
#include "entry_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The face ring of the unit cube taken out of its shell (twins kept), the
 * shell deleted. */
AG_FACE *ShAsmLooseCubeFaces() {
  AG_SHELL *cube = CubeShell();
  AG_FACE *faces = cube->f;
  cube->f = nullptr;
  ag_ob_delete_as(&cube);
  return faces;
}

}  // namespace

TEST(ShellFromFaces, CubeFacesCloseWithOuterAndVolume) {
  AG_FACE *faces = ShAsmLooseCubeFaces();
  ShellPtr sh(ag_sh_from_faces(faces));
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->next, sh.get());
  EXPECT_EQ(sh->prev, sh.get());
  EXPECT_EQ(sh->owner, nullptr);
  EXPECT_EQ(sh->f, faces);
  EXPECT_EQ(FaceCount(sh.get()), 6);
  AG_FACE *f = sh->f;
  do {
    EXPECT_EQ(f->owner, sh.get());
    f = f->next;
  } while (f != sh->f);
  EXPECT_EQ(sh->outer, 1);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(sh->box->min[k], 0, 1e-12);
    EXPECT_NEAR(sh->box->max[k], 1, 1e-12);
  }
  EXPECT_EQ(ag_check(sh.get()), 0);
  EXPECT_NEAR(EntryMeshVolume(sh.get()), 1.0, 1e-9);
}

TEST(ShellFromFaces, OpenRingsAndNoFaces) {
  EXPECT_EQ(ag_sh_from_faces(nullptr), nullptr);
  // Two unjoined squares: a shell, but open, its box over both.
  AG_FACE *head = nullptr;
  ag_sh_append_face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &head);
  ag_sh_append_face(QuadFace({0, 0, 2}, {1, 0, 2}, {0, 1, 2}), &head);
  ShellPtr sh(ag_sh_from_faces(head));
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->outer, 0);
  EXPECT_EQ(FaceCount(sh.get()), 2);
  EXPECT_NEAR(sh->box->min[2], 0, 1e-12);
  EXPECT_NEAR(sh->box->max[2], 2, 1e-12);
}

TEST(PartNew, OwnsItsShellRing) {
  AG_SHELL *a = CubeShell();
  AG_SHELL *b = ag_sh_from_faces(QuadFace({0, 0, 5}, {1, 0, 5}, {0, 1, 5}));
  ASSERT_TRUE(a && b);
  a->next = a->prev = b;
  b->next = b->prev = a;
  AG_PART *part = ag_part_new(a);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->next, part);
  EXPECT_EQ(part->prev, part);
  EXPECT_EQ(part->owner, nullptr);
  EXPECT_EQ(part->oshell, a);
  EXPECT_EQ(a->owner, part);
  EXPECT_EQ(b->owner, part);
  EXPECT_EQ(ag_check(part), 0);
  double lo[3], hi[3];
  ASSERT_EQ(ag_box_get(part, lo, hi), 0);
  EXPECT_NEAR(hi[2], 5, 1e-12);
  // Detaching the shell before the delete keeps it, as the volume
  // command does.
  AG_SHELL *kept = a;
  part->oshell = b;
  b->next = b->prev = b;
  a->next = a->prev = a;
  a->owner = nullptr;
  ag_ob_delete_as(&part);
  ShellPtr keep(kept);
  EXPECT_EQ(FaceCount(keep.get()), 6);
  AG_PART *empty = ag_part_new(nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->oshell, nullptr);
  ag_ob_delete_as(&empty);
}

TEST(ShellFromFaces, ConverterWrapsALoneFace) {
  FacePtr quad(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 3, 0}));
  AG_SHELL *s = nullptr;
  ASSERT_EQ(ag_ob_to_sh(quad.get(), &s), 0);
  ShellPtr sh(s);
  EXPECT_EQ(FaceCount(sh.get()), 1);
  EXPECT_EQ(sh->outer, 0);
  EXPECT_EQ(sh->f->owner, sh.get());
  EXPECT_NEAR(sh->box->max[0], 2, 1e-12);
  EXPECT_NEAR(sh->box->max[1], 3, 1e-12);
}

// ---------------------------------------------------------------------------
// Chaining loose curves, open edges and planar caps
// ---------------------------------------------------------------------------

namespace {

const double kShAsmTol = 1e-4;

/* A straight 3D curve from a to b over [0, 1]. */
AG_CURVE *ShAsmLine(const Pt3 &a, const Pt3 &b) {
  return LineCurve({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, 0, 1);
}

Pt3 ShAsmEnd(AG_CURVE *c, int end) {
  Pt3 P{};
  EXPECT_EQ(ag_crv_get_end_pt(c, end, P.data()), 0);
  return P;
}

double ShAsmDist(const Pt3 &a, const Pt3 &b) { return ag_v_dist(a.data(), b.data(), 3); }

void ShAsmFreeAll(AG_CURVE **c, int n) {
  for (int k = 0; k < n; k++) ag_db_crv(&c[k]);
}

/* A cube shell with the faces of the given indices taken out. */
AG_SHELL *ShAsmCubeWithout(std::vector<int> drop) {
  AG_SHELL *sh = CubeShell();
  std::vector<AG_FACE *> faces;
  AG_FACE *f = sh->f;
  do {
    faces.push_back(f);
    f = f->next;
  } while (f != sh->f);
  std::vector<AG_FACE *> keep;
  for (int k = 0; k < (int)faces.size(); k++) {
    bool dropped = false;
    for (int d : drop) dropped = dropped || d == k;
    if (!dropped) keep.push_back(faces[k]);
  }
  for (int d : drop) {
    // The kept neighbours lose their twins across the dropped face.
    for (AG_TEDGE *te : FaceEdges(faces[d])) {
      if (te->twin) {
        AG_TEDGE *tw = te->twin;
        tw->twin = nullptr;
        te->twin = nullptr;
        if (!tw->edge && te->edge) {
          // The dropped side owned the curve: the kept side takes a copy.
          tw->edge = ag_crv_copy(te->edge, nullptr);
          tw->edge->owner = tw;
        }
      }
    }
  }
  for (size_t k = 0; k < keep.size(); k++) {
    keep[k]->next = keep[(k + 1) % keep.size()];
    keep[k]->prev = keep[(k + keep.size() - 1) % keep.size()];
  }
  sh->f = keep[0];
  for (int d : drop) {
    faces[d]->next = faces[d]->prev = faces[d];
    faces[d]->owner = nullptr;
    ag_db_face(&faces[d]);
  }
  sh->outer = 0;
  ag_sh_box_faces(sh);
  ag_sh_set_outer(sh);
  return sh;
}

}  // namespace

TEST(CrvsChain, TriangleSidesInAnyOrderAndDirectionClose) {
  const Pt3 A{0, 0, 0}, B{3, 0, 0}, C{0, 4, 0};
  const Pt3 side[3][2] = {{A, B}, {B, C}, {C, A}};
  struct Row {
    const char *name;
    int order[3];
    int reversed[3];
  } rows[] = {
      {"in order", {0, 1, 2}, {0, 0, 0}},
      {"shuffled", {2, 0, 1}, {0, 0, 0}},
      {"one reversed", {0, 1, 2}, {0, 1, 0}},
      {"shuffled, two reversed", {1, 2, 0}, {1, 0, 1}},
      {"all reversed", {2, 1, 0}, {1, 1, 1}},
  };
  for (const Row &r : rows) {
    AG_CURVE *c[3];
    for (int k = 0; k < 3; k++) {
      const Pt3 *s = side[r.order[k]];
      c[k] = r.reversed[k] ? ShAsmLine(s[1], s[0]) : ShAsmLine(s[0], s[1]);
    }
    ASSERT_EQ(ag_crvs_chain(3, c, kShAsmTol, 0), 1) << r.name;
    ASSERT_TRUE(c[0]) << r.name;
    EXPECT_EQ(c[1], nullptr) << r.name;
    EXPECT_EQ(c[2], nullptr) << r.name;
    EXPECT_EQ(c[0]->form, 1) << r.name;
    EXPECT_EQ(c[0]->nbs, 3) << r.name;
    EXPECT_LT(ShAsmDist(ShAsmEnd(c[0], 0), ShAsmEnd(c[0], 1)), 1e-12) << r.name;
    // Each piece starts where the one before ends, and the parameter runs
    // on: the chain is one continuous curve over the three sides.
    AG_SPLINE *bs = c[0]->bs0;
    for (int k = 0; k < 3; k++, bs = bs->next) {
      Pt3 e{}, s{};
      ag_bs_end_pt(bs, 1, e.data());
      ag_bs_end_pt(bs->next, 0, s.data());
      EXPECT_LT(ShAsmDist(e, s), 1e-12) << r.name << " piece " << k;
      if (k < 2) {
        EXPECT_NEAR(*bs->noden->t, *bs->next->node0->t, 1e-12) << r.name;
      }
    }
    ShAsmFreeAll(c, 3);
  }
}

TEST(CrvsChain, KeepDirectionLeavesAReversedSideApart) {
  const Pt3 A{0, 0, 0}, B{3, 0, 0}, C{0, 4, 0};
  AG_CURVE *c[3] = {ShAsmLine(A, B), ShAsmLine(C, B), ShAsmLine(C, A)};
  ASSERT_EQ(ag_crvs_chain(3, c, kShAsmTol, 1), 2);
  // The chain C -> A -> B and the lone C -> B, both open and unreversed.
  int two = -1, one = -1;
  for (int k = 0; k < 2; k++) (c[k]->nbs == 2 ? two : one) = k;
  ASSERT_GE(two, 0);
  ASSERT_GE(one, 0);
  EXPECT_EQ(c[two]->form, 0);
  EXPECT_LT(ShAsmDist(ShAsmEnd(c[two], 0), C), 1e-12);
  EXPECT_LT(ShAsmDist(ShAsmEnd(c[two], 1), B), 1e-12);
  EXPECT_LT(ShAsmDist(ShAsmEnd(c[one], 0), C), 1e-12);
  EXPECT_LT(ShAsmDist(ShAsmEnd(c[one], 1), B), 1e-12);
  EXPECT_EQ(c[2], nullptr);
  ShAsmFreeAll(c, 3);
}

TEST(CrvsChain, GapsSelfClosingAndRefusals) {
  // A gap of twice tol leaves two chains; one below tol joins at the
  // midpoint.
  const double gaps[] = {2 * kShAsmTol, 0.5 * kShAsmTol};
  for (double g : gaps) {
    AG_CURVE *c[2] = {ShAsmLine({0, 0, 0}, {1, 0, 0}), ShAsmLine({1 + g, 0, 0}, {2, 0, 0})};
    const int chains = ag_crvs_chain(2, c, kShAsmTol, 0);
    if (g > kShAsmTol) {
      EXPECT_EQ(chains, 2);
    } else {
      ASSERT_EQ(chains, 1);
      Pt3 joint{};
      ag_bs_end_pt(c[0]->bs0, 1, joint.data());
      EXPECT_LT(ShAsmDist(joint, Pt3{1 + g / 2, 0, 0}), 1e-12);
    }
    ShAsmFreeAll(c, 2);
  }
  // A curve whose own ends nearly meet is closed on its own, at their
  // midpoint.
  AG_CURVE *c[2] = {ShAsmLine({0, 0, 0}, {1, 0, 0}), nullptr};
  AG_CURVE *back = ShAsmLine({1, 0, 0}, {0, 0.5 * kShAsmTol, 0});
  ag_crvs_chain_link(c[0], &back, Pt3{1, 0, 0}.data());
  EXPECT_EQ(back, nullptr);
  ASSERT_EQ(c[0]->form, 0);
  EXPECT_EQ(ag_crvs_chain(1, c, kShAsmTol, 0), 1);
  EXPECT_EQ(c[0]->form, 1);
  EXPECT_LT(ShAsmDist(ShAsmEnd(c[0], 0), Pt3{0, 0.25 * kShAsmTol, 0}), 1e-12);
  EXPECT_LT(ShAsmDist(ShAsmEnd(c[0], 1), Pt3{0, 0.25 * kShAsmTol, 0}), 1e-12);
  ShAsmFreeAll(c, 1);
  EXPECT_EQ(ag_crvs_chain(0, c, kShAsmTol, 0), -1);
  EXPECT_EQ(ag_crvs_chain(1, nullptr, kShAsmTol, 0), -1);
}

TEST(ShOpenEdges, CopiesRunAlongTheirLoopsAndTheArrayGrows) {
  // Five separate squares (one with its normal flipped): twenty open
  // edges, more than the array's first room.
  AG_FACE *head = nullptr;
  for (int k = 0; k < 5; k++)
    ag_sh_append_face(QuadFace({0, 0, 2.0 * k}, {1, 0, 2.0 * k}, {0, 1, 2.0 * k}, k == 3), &head);
  ShellPtr sh(ag_sh_from_faces(head));
  AG_CURVE **edges = nullptr;
  ASSERT_EQ(ag_sh_open_edges(sh.get(), &edges), 20);
  for (int f = 0; f < 5; f++) {
    for (int k = 0; k < 4; k++) {
      AG_CURVE *a = edges[4 * f + k], *b = edges[4 * f + (k + 1) % 4];
      // Along the loop; against it on the flipped face.
      const Pt3 joint_a = ShAsmEnd(a, f == 3 ? 0 : 1), joint_b = ShAsmEnd(b, f == 3 ? 1 : 0);
      EXPECT_LT(ShAsmDist(joint_a, joint_b), 1e-12) << "face " << f << " edge " << k;
      EXPECT_NEAR(joint_a[2], 2.0 * f, 1e-12);
    }
  }
  ShAsmFreeAll(edges, 20);
  free(edges);
  // A closed cube has none.
  ShellPtr cube(CubeShell());
  EXPECT_EQ(ag_sh_open_edges(cube.get(), &edges), 0);
  EXPECT_EQ(edges, nullptr);
  EXPECT_EQ(ag_sh_open_edges(nullptr, &edges), -1);
}

TEST(ShCapHoles, PlanarHoleClosesTheBoxAndSkewHoleStaysOpen) {
  struct Row {
    const char *name;
    std::vector<int> drop;
    int added;
  } rows[] = {
      {"top missing", {1}, 1},
      {"bottom missing", {0}, 1},
      {"two neighbours missing (skew hole)", {1, 2}, 0},
  };
  for (const Row &r : rows) {
    ShellPtr sh(ShAsmCubeWithout(r.drop));
    ASSERT_EQ(sh->outer, 0) << r.name;
    EXPECT_EQ(ag_sh_cap_holes(sh.get(), kShAsmTol), r.added) << r.name;
    EXPECT_EQ(FaceCount(sh.get()), 6 - (int)r.drop.size() + r.added) << r.name;
    if (r.added) {
      EXPECT_EQ(sh->outer, 1) << r.name;
      EXPECT_EQ(ag_sh_naked_te(sh.get(), 0), 0) << r.name;
      EXPECT_NEAR(EntryMeshVolume(sh.get()), 1.0, 1e-6) << r.name;
    } else {
      EXPECT_EQ(sh->outer, 0) << r.name;
    }
  }
  EXPECT_EQ(ag_sh_cap_holes(nullptr, kShAsmTol), 0);
}
