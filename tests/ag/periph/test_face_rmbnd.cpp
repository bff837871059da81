// test_face_rmbnd.cpp: removing a hole or the outer loop of a face: the
// area grows by the hole's, the outer loop becomes the whole domain, a
// seam inside the loop is no obstacle, and every refusal leaves the face
// equal to a copy taken before.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_face_edit.h"
#include "ag_test_util.h"
#include "periph_util.h"

namespace {

struct RmbndDeleter {
  void operator()(AG_OB *ob) const { ag_ob_delete(&ob); }
};
typedef std::unique_ptr<AG_OB, RmbndDeleter> RmbndPtr;

double FaceArea(AG_FACE *f) {
  double area = 0.0, err = 0.0;
  ag_face_area(f, 1e-9, 1e-12, &area, &err);
  return area;
}

// The planar annulus between circles of radius R and r about the origin.
AG_FACE *Annulus(double R, double r) {
  CurvePtr outer(periph::Circle({0, 0, 0}, R, 3)), inner(periph::Circle({0, 0, 0}, r, 3));
  int status = 0;
  return ag_face_planar_2crv(outer.get(), inner.get(), 1e-6, 1e-8, &status);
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

TEST(FaceRemoveBoundary, HoleGivesTheAreaBack) {
  RmbndPtr ob(Annulus(2.0, 1.0));
  ASSERT_TRUE(ob);
  AG_FACE *f = static_cast<AG_FACE *>(ob.get());
  ASSERT_EQ(2, LoopCount(f));
  const double before = FaceArea(f);
  EXPECT_NEAR(AG_PI * 3.0, before, 1e-6);
  AG_BOUNDARY *hole = f->ob->next;
  ASSERT_EQ(1, hole->btype);
  ASSERT_EQ(0, ag_face_remove_boundary(hole));
  EXPECT_EQ(nullptr, hole->owner);
  EXPECT_EQ(hole, hole->next);
  EXPECT_EQ(1, LoopCount(f));
  EXPECT_NEAR(before + AG_PI * 1.0, FaceArea(f), 1e-6);
  EXPECT_EQ(0, ag_check(ob.get()));
  AG_OB *h = hole;
  ag_ob_delete(&h);
}

// The outer loop of a disc face becomes the surface's whole rectangle;
// the hole stays where it was in the ring.
TEST(FaceRemoveBoundary, OuterLoopBecomesTheDomain) {
  RmbndPtr ob(Annulus(2.0, 1.0));
  ASSERT_TRUE(ob);
  AG_FACE *f = static_cast<AG_FACE *>(ob.get());
  AG_BOUNDARY *old = f->ob, *hole = f->ob->next;
  ASSERT_EQ(0, ag_face_remove_boundary(old));
  EXPECT_NE(old, f->ob);
  EXPECT_EQ(f, f->ob->owner);
  EXPECT_EQ(0, f->ob->btype);
  EXPECT_EQ(hole, f->ob->next);
  EXPECT_EQ(f->ob, hole->prev);
  EXPECT_EQ(nullptr, old->owner);
  double d[4];
  ASSERT_EQ(0, ag_srf_domain(f->srf, d));
  std::vector<double> c0 = periph::SurfacePoint(f->srf, d[0], d[1]);
  std::vector<double> c1 = periph::SurfacePoint(f->srf, d[2], d[3]);
  const double full = fabs(c1[0] - c0[0]) * fabs(c1[1] - c0[1]);
  EXPECT_NEAR(full - AG_PI, FaceArea(f), 1e-6);
  EXPECT_EQ(0, ag_check(ob.get()));
  AG_OB *h = old;
  ag_ob_delete(&h);
}

// A cylinder's domain loop has its closing side twinned with the
// opposite side of the same loop: that seam does not stop the removal.
TEST(FaceRemoveBoundary, SeamInsideTheLoop) {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 3};
  int status = 0;
  AG_SURFACE *cyl = ag_srf_cylinder(A, B, 1.0, &status);
  ASSERT_NE(nullptr, cyl);
  RmbndPtr ob(ag_face_from_srf(cyl));
  ASSERT_TRUE(ob);
  AG_FACE *f = static_cast<AG_FACE *>(ob.get());
  int seams = 0;
  AG_TEDGE *te = f->ob->te0;
  do {
    if (te->twin) seams++;
    te = te->next;
  } while (te != f->ob->te0);
  ASSERT_EQ(2, seams);
  AG_BOUNDARY *old = f->ob;
  ASSERT_EQ(0, ag_face_remove_boundary(old));
  EXPECT_EQ(f, f->ob->owner);
  EXPECT_NEAR(2 * AG_PI * 3.0, FaceArea(f), 1e-6);
  AG_OB *h = old;
  ag_ob_delete(&h);
}

// Every refusal, with the face compared to a copy taken before.
TEST(FaceRemoveBoundary, RefusalsLeaveTheFaceAlone) {
  EXPECT_EQ(AG_RMBND_NULL, ag_face_remove_boundary(nullptr));
  struct Case {
    const char *name;
    int code;
  } cases[] = {
      {"no face", AG_RMBND_NO_FACE},        {"outer not first", AG_RMBND_OUTER_NOT_FIRST},
      {"inner first", AG_RMBND_INNER_FIRST}, {"no edges", AG_RMBND_NO_TEDGES},
      {"loose twin", AG_RMBND_TWIN_LOOSE},   {"shared", AG_RMBND_SHARED},
      {"no memory", AG_RMBND_DOMAIN_FAILED}, {"lone inner", AG_RMBND_LONE_INNER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RmbndPtr ob(Annulus(2.0, 1.0));
    ASSERT_TRUE(ob);
    AG_FACE *f = static_cast<AG_FACE *>(ob.get());
    AG_BOUNDARY *outer = f->ob, *hole = f->ob->next;
    AG_BOUNDARY *target = outer;
    // The damage each case needs, undone before the face is deleted.
    AG_BOUNDARY *lone = nullptr;
    AG_TEDGE *saved_te0 = nullptr, *peer = nullptr;
    AG_BOUNDARY *peer_owner = nullptr;
    int saved_type = -1;
    RmbndPtr other;
    RmbndPtr copy(ag_ob_copy(ob.get()));
    ASSERT_TRUE(copy);
    switch (c.code) {
      case AG_RMBND_NO_FACE:
        target = hole;
        hole->owner = nullptr;
        break;
      case AG_RMBND_OUTER_NOT_FIRST:
        target = hole;
        saved_type = hole->btype;
        hole->btype = 0;
        break;
      case AG_RMBND_INNER_FIRST:
        saved_type = outer->btype;
        outer->btype = 1;
        break;
      case AG_RMBND_NO_TEDGES:
        target = hole;
        saved_te0 = hole->te0;
        hole->te0 = nullptr;
        break;
      case AG_RMBND_TWIN_LOOSE:
      case AG_RMBND_SHARED: {
        // A neighbour face whose edge is this hole edge's twin.
        other.reset(Annulus(2.0, 1.0));
        AG_FACE *g = static_cast<AG_FACE *>(other.get());
        peer = g->ob->next->te0;
        peer_owner = peer->owner;
        if (c.code == AG_RMBND_TWIN_LOOSE) peer->owner = nullptr;
        hole->te0->twin = peer;
        target = hole;
        break;
      }
      case AG_RMBND_LONE_INNER: {
        lone = ag_face_bnd_lines(f->srf);
        ASSERT_NE(nullptr, lone);
        lone->btype = 1;
        lone->owner = f;
        target = lone;
        break;
      }
      default:
        break;
    }
    int code = 0;
    if (c.code == AG_RMBND_DOMAIN_FAILED) {
      // The checks allocate nothing: the first allocation is the new loop's.
      MallocFailure fail(1);
      code = ag_face_remove_boundary(target);
    } else {
      code = ag_face_remove_boundary(target);
    }
    EXPECT_EQ(c.code, code);
    // Undo the damage, then the face must equal its copy.
    if (c.code == AG_RMBND_NO_FACE) hole->owner = f;
    if (saved_type >= 0) (c.code == AG_RMBND_INNER_FIRST ? outer : hole)->btype = saved_type;
    if (saved_te0) hole->te0 = saved_te0;
    if (peer) {
      peer->owner = peer_owner;
      hole->te0->twin = nullptr;
    }
    EXPECT_EQ(outer, f->ob);
    EXPECT_EQ(hole, f->ob->next);
    EXPECT_EQ(f, hole->owner);
    EXPECT_EQ(0, ag_compare(ob.get(), copy.get()));
    if (lone) {
      AG_OB *x = lone;
      lone->owner = nullptr;
      ag_ob_delete(&x);
    }
  }
}
