// Shells and faces sewn along their naked edges: the unit cube taken
// apart face by face and joined back (closed, every edge twinned, volume
// 1, the check passing), halves joined with one turned inside out, the
// refusals, two successive edges of a loop merged into one, and faces
// taken out of a shell with their shared edges made naked again.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_join_sh.h"
#include "entry_fixtures.h"
#include "topo_fixtures.h"

namespace {

// The faces of a copy of the unit cube, each taken out of the shell.
std::vector<AG_FACE *> JsLooseCubeFaces(AG_SHELL **rest) {
  AG_SHELL *cube = CubeShell();
  std::vector<AG_FACE *> faces;
  while (cube->f && cube->f->next != cube->f) {
    AG_FACE *f = cube->f;
    EXPECT_EQ(ag_face_extract(f), 0);
    faces.push_back(f);
  }
  *rest = cube;  // holds the last face
  return faces;
}

int JsNakedCount(AG_SHELL *sh) {
  int n = 0;
  for (AG_TEDGE *te : ShellEdges(sh)) n += te->twin == nullptr;
  return n;
}

void JsExpectClosedCube(AG_SHELL *sh) {
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(FaceCount(sh), 6);
  EXPECT_EQ(JsNakedCount(sh), 0);
  for (AG_TEDGE *te : ShellEdges(sh)) {
    ASSERT_NE(te->twin, nullptr);
    EXPECT_EQ(te->twin->twin, te);
    EXPECT_NE((te->edge != nullptr), (te->twin->edge != nullptr));
  }
  EXPECT_NE(sh->outer, 0);
  EXPECT_EQ(ag_check(sh), 0);
  EXPECT_NEAR(EntryMeshVolume(sh), 1.0, 1e-6);
}

TEST(JoinFaces, ExtractedCubeJoinsBackFaceByFace) {
  AG_SHELL *rest = nullptr;
  std::vector<AG_FACE *> faces = JsLooseCubeFaces(&rest);
  ASSERT_EQ(faces.size(), 5u);
  // Taken out: no twin left on the last face, each edge with its curve.
  EXPECT_EQ(rest->outer, 0);
  for (AG_TEDGE *te : ShellEdges(rest)) {
    EXPECT_EQ(te->twin, nullptr);
    EXPECT_NE(te->edge, nullptr);
  }
  AG_SHELL *sh = static_cast<AG_SHELL *>(ag_ob_copy(rest));
  for (AG_FACE *f : faces) {
    AG_SHELL *next = nullptr;
    ASSERT_EQ(ag_join_face_sh(f, sh, &next), 0);
    ag_ob_delete_as(&sh);
    sh = next;
  }
  JsExpectClosedCube(sh);
  // The inputs were not changed: the loose faces still have no twins.
  for (AG_FACE *f : faces)
    for (AG_TEDGE *te : FaceEdges(f)) EXPECT_EQ(te->twin, nullptr);
  ag_ob_delete_as(&sh);
  for (AG_FACE *f : faces) ag_ob_delete_as(&f);
  ag_ob_delete_as(&rest);
}

TEST(JoinFaces, HalvesJoinEvenWhenOneIsTurned) {
  AG_SHELL *rest = nullptr;
  std::vector<AG_FACE *> faces = JsLooseCubeFaces(&rest);
  // Two open halves of three faces each.
  AG_SHELL *h1 = nullptr, *h2 = nullptr;
  ASSERT_EQ(ag_ob_to_sh(faces[0], &h1), 0);
  ASSERT_EQ(ag_ob_to_sh(rest, &h2), 0);
  auto grow = [](AG_SHELL **h, AG_FACE *f) {
    AG_SHELL *n = nullptr;
    const int rc = ag_join_face_sh(f, *h, &n);
    if (rc == 0) {
      ag_ob_delete_as(h);
      *h = n;
    }
    return rc;
  };
  // Faces 0..4 of the unit cube in its ring order; join each to the half
  // it shares an edge with.
  std::vector<AG_FACE *> left(faces.begin() + 1, faces.end());
  for (int pass = 0; pass < 3 && !left.empty(); pass++) {
    for (size_t i = 0; i < left.size();) {
      if (FaceCount(h1) < 3 && grow(&h1, left[i]) == 0) {
        left.erase(left.begin() + i);
      } else if (FaceCount(h2) < 3 && grow(&h2, left[i]) == 0) {
        left.erase(left.begin() + i);
      } else {
        i++;
      }
    }
  }
  ASSERT_TRUE(left.empty());
  ASSERT_EQ(FaceCount(h1), 3);
  ASSERT_EQ(FaceCount(h2), 3);
  AG_SHELL *joined = nullptr;
  ASSERT_EQ(ag_join_sh_sh(h1, h2, &joined), 0);
  JsExpectClosedCube(joined);
  ag_ob_delete_as(&joined);
  // With the second half turned inside out the join turns it back.
  AG_SHELL *turned = static_cast<AG_SHELL *>(ag_ob_copy(h2));
  ag_sh_flip(turned);
  AG_OB *via_entry = nullptr;
  ASSERT_EQ(ag_join(h1, turned, &via_entry), 0);
  ASSERT_EQ(ag_type(via_entry), AG_ID_SHELL);
  JsExpectClosedCube(static_cast<AG_SHELL *>(via_entry));
  ag_ob_delete(&via_entry);
  ag_ob_delete_as(&turned);
  ag_ob_delete_as(&h1);
  ag_ob_delete_as(&h2);
  for (AG_FACE *f : faces) ag_ob_delete_as(&f);
  ag_ob_delete_as(&rest);
}

TEST(JoinFaces, Refusals) {
  AG_SHELL *cube = CubeShell();
  AG_FACE *far = QuadFace({5, 5, 5}, {6, 5, 5}, {5, 6, 5});
  AG_SPLINE *ln = EntryLine({0, 0, 0}, {1, 0, 0});
  AG_SHELL *out = reinterpret_cast<AG_SHELL *>(cube);
  struct Row {
    const char *name;
    AG_OB *a, *b;
    int want;
  } rows[] = {
      {"missing A", nullptr, cube, -1},
      {"same object", cube, cube, -1},
      {"face of the shell", cube->f, cube, -1},
      {"curve", ln, cube, -1},
      {"nothing meets", far, cube, -2},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(ag_join_face_sh(r.a, r.b, &out), r.want) << r.name;
    EXPECT_EQ(out, nullptr) << r.name;
    if (r.a != cube->f) {
      EXPECT_EQ(ag_join_sh_sh(r.a, r.b, &out), r.want) << r.name;
    }
  }
  EXPECT_EQ(ag_join_sh_sh(cube, far, nullptr), -1);
  // A closed shell has no naked edge left to join.
  AG_SHELL *other = CubeShell();
  EXPECT_EQ(ag_join_sh_sh(cube, other, &out), -2);
  ag_ob_delete_as(&other);
  // Extraction: null, the only face, a face without shell.
  EXPECT_EQ(ag_face_extract(nullptr), -1);
  EXPECT_EQ(ag_face_extract(far), -1);
  AG_SHELL *one = nullptr;
  ASSERT_EQ(ag_ob_to_sh(far, &one), 0);
  EXPECT_EQ(ag_face_extract(one->f), -1);
  ag_ob_delete_as(&one);
  ag_ob_delete_as(&ln);
  ag_ob_delete_as(&far);
  ag_ob_delete_as(&cube);
}

TEST(EdgeMerge, SuccessiveEdgesBecomeOne) {
  // The bottom side split at (0.5, 0): five edges, the first two along
  // v = 0.
  AG_FACE *f = PolyFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}});
  std::vector<AG_TEDGE *> te = FaceEdges(f);
  ASSERT_EQ(te.size(), 5u);
  // Not directly following: refused, nothing changed.
  AG_TEDGE *third = te[2];
  EXPECT_EQ(ag_edge_merge(te[0], &third), -1);
  EXPECT_EQ(third, te[2]);
  AG_TEDGE *second = te[1];
  EXPECT_EQ(ag_edge_merge(te[1], &te[0]), -1);
  ASSERT_EQ(ag_edge_merge(te[0], &second), 0);
  EXPECT_EQ(second, nullptr);
  std::vector<AG_TEDGE *> now = FaceEdges(f);
  ASSERT_EQ(now.size(), 4u);
  AG_TEDGE *m = now[0] == te[0] ? now[0] : nullptr;
  ASSERT_NE(m, nullptr);
  // The merged edge runs from (0, 0, 0) to (2, 0, 0) over one domain and
  // its parameter curve from (0, 0) to (1, 0).
  double d[2], pd[2];
  ASSERT_EQ(ag_crv_domain(m->edge, d), 0);
  ASSERT_EQ(ag_crv_domain(m->pedge, pd), 0);
  EXPECT_DOUBLE_EQ(d[0], pd[0]);
  EXPECT_DOUBLE_EQ(d[1], pd[1]);
  EXPECT_LT(EntryDist(EntryEval(m->edge, d[0]), {0, 0, 0}), 1e-12);
  EXPECT_LT(EntryDist(EntryEval(m->edge, d[1]), {2, 0, 0}), 1e-12);
  double uv[2];
  ASSERT_EQ(ag_eval1_0(pd[1], m->pedge, uv), 0);
  EXPECT_NEAR(uv[0], 1.0, 1e-12);
  EXPECT_NEAR(uv[1], 0.0, 1e-12);
  EXPECT_EQ(m->next, te[2]);
  EXPECT_EQ(te[2]->prev, m);
  EXPECT_EQ(m->gcon, -1);
  EXPECT_EQ(ag_check(f), 0);
  // Mid-way the edge still lies on its parameter curve's image.
  const double tm = 0.5 * (pd[0] + pd[1]);
  double gap = -2;
  EXPECT_EQ(ag_te_gap_at(m, tm, &gap), 0);
  EXPECT_LT(gap, 1e-9);
  ag_ob_delete_as(&f);
}

}  // namespace
