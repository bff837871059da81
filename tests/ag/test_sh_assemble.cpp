// Shells and parts wrapped around loose records: the shell of a ring of
// faces closes by ray parity when its faces meet edge to edge, and stays
// open otherwise; a part owns its ring of shells; the shell converter
// wraps a lone face the same way.
#include <gtest/gtest.h>

#include "ag/ag.h"
#include "ag/ag_face_edit.h"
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
