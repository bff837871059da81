/* test_bool_audit.cpp: the checks of every boolean result that the
 * driver's table leaves to other measures: the volume of each result's
 * triangle mesh (refined as the application refines it) against the
 * exact volume within the mesh's chordal bound, the areas of the rows
 * with cylinder faces, the general method's rows at the entries'
 * tolerance, and there the curves of every closed-form face pair. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_mass.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_tess.h"
#include "ag/ag_xff.h"
#include "bool_fixtures.h"
#include "tess_fixtures.h"
#include "topo_fixtures.h"

namespace {

const char *const kOps[3] = {"union", "intersect", "difference"};

AG_SHELL *BaRun(int op, AG_SHELL *A, AG_SHELL *B, double tol, int *status) {
  return op == 0   ? ag_sh_bool(A, B, tol, status)
         : op == 1 ? ag_sh_bool_flip2(A, B, tol, status)
                   : ag_sh_bool_flip1(A, B, tol, status);
}

/* The mesh of ob as the application makes it (sampled to dist, refined
 * to dist, faces turned to run counterclockwise in their parameter
 * plane, singular vertices settled): its divergence-theorem volume and
 * its edges with other than two faces (vertices matched by position).
 * Volume -1 when no mesh is made. */
struct BaMesh {
  double volume = -1;
  int open = -1;
};
BaMesh BaMeshOf(AG_OB *ob, double dist) {
  BaMesh r;
  AG_MESH *m = nullptr;
  const AG_TESS_TOL tol = {dist, 0.0};
  if (ag_tess_crude_tol(ob, &tol, &m) != 0 || !m) {
    ag_ob_delete_as(&m);
    return r;
  }
  RefineAndSettle(m, dist, 0.0, 0.0, 12);
  double v = 0;
  for (AG_MESHFACE *f : MeshFaces(m)) {
    AG_MESHVERTEX *c[3];
    if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0) continue;
    const double *a = c[0]->coordinates, *b = c[1]->coordinates, *d = c[2]->coordinates;
    v += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
          a[2] * (b[0] * d[1] - b[1] * d[0])) /
         6.0;
  }
  r.volume = v;
  r.open = MatchedTopo(m, 1e-9).open_edges;
  ag_ob_delete_as(&m);
  return r;
}

/* The chordal bound of a mesh whose triangles lie within dist of their
 * faces: the volume between the faces and the mesh is at most dist times
 * the faces' area (and a little more where the faces curve). */
double BaChordalBound(double dist, double area) { return 1.5 * dist * area; }

class BoolAuditMesh : public ::testing::TestWithParam<int> {};

}  // namespace

TEST(BoolAudit, AConeMeshesToItsVolume) {
  // The cone of the table (apex (0, 0, 2), base r 1 at z = 0) alone: its
  // mesh is closed and holds the cone's volume within the chordal bound
  // at every tolerance.
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 2};
  const double volume = 2 * M_PI / 3, area = M_PI + M_PI * sqrt(5.0);
  for (double dist : {1e-1, 1e-2, 1e-3}) {
    SCOPED_TRACE(dist);
    AG_SHELL *cone = BoolCone(B, T, 1.0);
    ASSERT_NE(cone, nullptr);
    const BaMesh m = BaMeshOf(cone, dist);
    EXPECT_EQ(m.open, 0);
    EXPECT_NEAR(m.volume, volume, BaChordalBound(dist, area));
    ag_ob_delete_as(&cone);
  }
}

TEST_P(BoolAuditMesh, Row) {
  // Each result of the row (at 1e-6) meshed at 1e-3: closed (but for the
  // pinches), of the exact volume within the chordal bound.  No tedge of
  // it carries a 3D tolerance beyond the chord limit (a chord standing in
  // for a curve is not fitted).
  const BoolCase &c = BoolCases()[GetParam()];
  const double dist = 1e-3;
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(c.name + " " + kOps[op]);
    const BoolExpect &x = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
    AG_SHELL *A = c.build_a(), *B = c.build_b();
    ASSERT_TRUE(A && B);
    const BoolMeasure ma = x.kind == kBoolSameA ? BoolMeasureShell(A, 1e-6, 1e-8) : BoolMeasure();
    int status = 0;
    AG_SHELL *sh = BaRun(op, A, B, 1e-6, &status);
    EXPECT_EQ(status, 0);
    if (sh) {
      EXPECT_NE(x.kind, kBoolEmpty);
      const double v = x.kind == kBoolSameA ? ma.volume : x.volume;
      const double a = x.kind == kBoolSameA ? ma.area : x.area;
      double e_tol = 0;
      for (AG_TEDGE *t : ShellEdges(sh)) e_tol = fmax(e_tol, t->e_tol);
      EXPECT_LE(e_tol, ag_xff_chord_limit(1e-6));
      const BaMesh m = BaMeshOf(sh, dist);
      printf("%s %s: mesh volume %.10g (%.10g, bound %.3g), open edges %d, e_tol %.3g\n",
             c.name.c_str(), kOps[op], m.volume, v, BaChordalBound(dist, a), m.open, e_tol);
      // Where pieces meet along coincident edges (the pinched rows), four
      // faces meet at an edge matched by position.
      if (!x.pinched) {
        EXPECT_EQ(m.open, 0);
      }
      EXPECT_NEAR(m.volume, v, BaChordalBound(dist, a));
      ag_ob_delete_as(&sh);
    }
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BoolAuditMesh, ::testing::Range(0, (int)BoolCases().size()),
                         [](const ::testing::TestParamInfo<int> &info) {
                           std::string n = BoolCases()[info.param].name;
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

TEST(BoolAudit, RowsWithCylinderFacesGiveTheirExactAreas) {
  // The areas of trimmed cylinder and cone faces, measured on every result
  // of the rows that hold them, within 1e-6 relative.
  for (const char *name : {"through hole", "tangent cylinder", "cone in cylinder",
                           "equal perpendicular cylinders", "cone apex on a face"}) {
    const BoolCase *c = nullptr;
    for (const BoolCase &k : BoolCases())
      if (k.name == name) c = &k;
    ASSERT_NE(c, nullptr) << name;
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(std::string(name) + " " + kOps[op]);
      const BoolExpect &x = op == 0 ? c->uni : op == 1 ? c->inter : c->diff;
      AG_SHELL *A = c->build_a(), *B = c->build_b();
      int status = 0;
      AG_SHELL *sh = BaRun(op, A, B, 1e-6, &status);
      EXPECT_EQ(status, 0);
      ASSERT_NE(sh, nullptr);
      const BoolMeasure m = BoolMeasureShell(sh, 1e-4, 1e-8);
      EXPECT_NEAR(m.area, x.area, fmax(1e-6 * x.area, 2 * m.area_err));
      ag_ob_delete_as(&sh);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
}

TEST(BoolAudit, GeneralMethodRowsAtTheEntriesToleranceStayClosedAndValid) {
  // The rows whose curves come from the general method, at the tolerance
  // the entries pass (ag_tol_dist): every result closed and valid, its
  // volume within tol times the length of the new edges (A's chains at
  // that tolerance) of the exact one, its area within twice that: a new
  // edge off its place by tol sweeps at most tol times its length of
  // area on each of the two faces it bounds.
  double tol = 0;
  ASSERT_EQ(ag_tol_dist(&tol), 0);
  for (const BoolCase &c : BoolCases()) {
    if (!c.general) continue;
    double length = 0;
    {
      AG_SHELL *A = c.build_a(), *B = c.build_b();
      length = BoolNewEdgeLength(A, B, tol);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
      ASSERT_GE(length, 0) << c.name;
    }
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(c.name + " " + kOps[op]);
      const BoolExpect &x = op == 0 ? c.uni : op == 1 ? c.inter : c.diff;
      AG_SHELL *A = c.build_a(), *B = c.build_b();
      int status = 0;
      AG_SHELL *sh = BaRun(op, A, B, tol, &status);
      EXPECT_EQ(status, 0);
      if (x.kind != kBoolShell) {
        EXPECT_EQ(sh, nullptr);
      } else if (sh) {
        EXPECT_EQ(BoolCheckShell(sh, x.genus, x.pieces), "");
        const BoolMeasure m = BoolMeasureShell(sh, 1e-3, 1e-6);
        printf("%s %s at %g: volume %.10g (%.10g), area %.10g (%.10g), new edges %.6g, bounds "
               "%.3g, %.3g\n",
               c.name.c_str(), kOps[op], tol, m.volume, x.volume, m.area, x.area, length,
               tol * length + 2 * m.volume_err, 2 * tol * length + 2 * m.area_err);
        EXPECT_NEAR(m.volume, x.volume, tol * length + 2 * m.volume_err);
        EXPECT_NEAR(m.area, x.area, 2 * tol * length + 2 * m.area_err);
        ag_ob_delete_as(&sh);
      } else {
        // Null without error: right only for a result equal to A.
        const double va = BoolMeasureShell(A, 1e-4, -1).volume;
        EXPECT_NEAR(va, x.volume, 1e-6 * x.volume);
      }
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
}

TEST(BoolAudit, BelowToleranceLeavesNoFaceNarrowerThanTheTolerance) {
  // B lies 1e-7 off A's faces y = 0 and y = 1: the results are the
  // coincident-faces row's, with no sliver face of that width between the
  // near planes.  A face's width here is twice its area over its
  // perimeter (a rectangle's shorter side to within a factor 2).
  const BoolCase *c = nullptr;
  for (const BoolCase &k : BoolCases())
    if (k.name == "below tolerance") c = &k;
  ASSERT_NE(c, nullptr);
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(kOps[op]);
    AG_SHELL *A = c->build_a(), *B = c->build_b();
    int status = 0;
    AG_SHELL *sh = BaRun(op, A, B, 1e-6, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(sh, nullptr);
    int faces = 0;
    for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next, faces++) {
      double area = 0, err = 0, perimeter = 0;
      EXPECT_EQ(ag_face_area(f, 1e-12, 1e-9, &area, &err), 0);
      for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
        for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next) {
          AG_CURVE *crv = ag_te_edge(t);
          int fails = 0;
          if (crv) perimeter += ag_leng_crv_tol(crv, 1e-10, &fails);
        }
      ASSERT_GT(perimeter, 0) << faces;
      EXPECT_GE(2 * area / perimeter, 1e-6) << "face " << faces << ": area " << area
                                            << ", perimeter " << perimeter;
    }
    ag_ob_delete_as(&sh);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

namespace {

/* What one face pair's intersection gives at a tolerance: the method
 * that ran, the new tedge pairs, the length of face A's new curves and
 * the largest distance, on either face, between a new tedge's parameter
 * curve mapped onto its surface and the 3D curve at the same parameter. */
struct BaPair {
  int method = 0, status = 0, pairs = 0;
  double length = 0, gap = 0;
};
BaPair BaPairAt(AG_FACE *fa, AG_FACE *fb, double tol) {
  BaPair r;
  AG_XFF_HEADER *xh = ag_bld_xffh(fa, fb, nullptr, nullptr, tol);
  ag_xff_last_method = 0;
  ag_x_face_face(xh, &r.status);
  r.method = ag_xff_last_method;
  for (int side = 0; side < 2; side++) {
    AG_TEDL *L = side ? xh->nteBdp : xh->nteAdp;
    AG_SURFACE *S = side ? fb->srf : fa->srf;
    for (AG_TEDL *a = L; a; a = a->next == L ? nullptr : a->next) {
      AG_CURVE *c3 = ag_te_edge(a->te);
      double d[2];
      if (!c3 || !a->te->pedge || ag_crv_domain(a->te->pedge, d) != 0) {
        r.gap = HUGE_VAL;
        continue;
      }
      if (side == 0) {
        r.pairs++;
        int fails = 0;
        r.length += ag_leng_crv_tol(c3, 1e-10, &fails);
      }
      for (int k = 0; k <= 128; k++) {
        const double t = d[0] + (d[1] - d[0]) * k / 128;
        double uv[3], P[3], Q[3];
        if (ag_eval_crv_pt(t, a->te->pedge, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], S, P) < 0 ||
            ag_eval_crv_pt(a->te->revedge == 1 ? -t : t, c3, Q) < 0) {
          r.gap = HUGE_VAL;
          break;
        }
        r.gap = fmax(r.gap, ag_v_dist(P, Q, 3));
      }
    }
  }
  ag_db_xffh(&xh);
  return r;
}

}  // namespace

TEST(BoolAudit, ClosedFormPairsKeepTheirCurvesAtTheEntriesTolerance) {
  // Every face pair of the rows whose curves come from closed forms, at
  // 1e-6 and at the entries' tolerance (ag_tol_dist): a pair meeting in
  // new tedges at 1e-6 runs the same method at the loose tolerance, into
  // as many pairs.  Where a closed form (or the coincidence of one
  // surface) made them, the curves are as long and the parameter curves
  // keep their faces' trims on the exact curve, within the distance
  // tolerance, whatever the pair's tolerance (a loose one would let a fit
  // move a trim off the curve its twin follows).
  double tol = 0;
  ASSERT_EQ(ag_tol_dist(&tol), 0);
  int closed = 0;
  for (const BoolCase &c : BoolCases()) {
    if (c.general) continue;
    AG_SHELL *A = c.build_a(), *B = c.build_b();
    ASSERT_TRUE(A && B);
    int ia = 0;
    for (AG_FACE *fa = A->f; fa; fa = fa->next == A->f ? nullptr : fa->next, ia++) {
      int ib = 0;
      for (AG_FACE *fb = B->f; fb; fb = fb->next == B->f ? nullptr : fb->next, ib++) {
        const BaPair tight = BaPairAt(fa, fb, 1e-6);
        if (tight.status != 0 || tight.pairs == 0) continue;
        const BaPair loose = BaPairAt(fa, fb, tol);
        SCOPED_TRACE(c.name + ", faces " + std::to_string(ia) + " and " + std::to_string(ib));
        EXPECT_EQ(loose.status, 0);
        EXPECT_EQ(loose.method, tight.method);
        EXPECT_EQ(loose.pairs, tight.pairs);
        if (tight.method == 3) continue;
        closed++;
        EXPECT_NEAR(loose.length, tight.length, 1e-9 * tight.length);
        EXPECT_LE(tight.gap, AG_XSS_TOL);
        EXPECT_LE(loose.gap, AG_XSS_TOL);
      }
    }
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  EXPECT_GT(closed, 0);
}

TEST(BoolAudit, ClosedFormPairsOffTheIsoLinesKeepTheirTrimsAtTheEntriesTolerance) {
  // Exact curves whose parameter curve on a face is no iso line there: a
  // circle on a sphere that is neither parallel nor meridian of it (no
  // exact parameter curve exists; the fit), and a cone cut by a plane 0.2
  // degrees off square to its axis (its iso line misses the section by
  // some 1e-3).  At the entries' tolerance as at 1e-6 the closed form
  // runs and the trims stay on the exact curve within the distance
  // tolerance.
  double tol = 0;
  ASSERT_EQ(ag_tol_dist(&tol), 0);
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  const double off[3] = {0.6, 0.3, 0.2}, B[3] = {-2, 0, 0}, T[3] = {2, 0, 0};
  const double base[3] = {0, 0, -1}, apex[3] = {0, 0, 2};
  AG_SHELL *slab = BoolBox(-3, -3, -3, 3, 3, 0.2), *slab2 = BoolBox(-3, -3, -3, 3, 3, 0.2);
  if (slab) ag_rotate(slab, o, x, 25.0);
  if (slab2) ag_rotate(slab2, o, x, 0.2);
  AG_SHELL *tilted = BoolSphere(o, 1.0);
  if (tilted) {
    ag_rotate(tilted, o, y, 20.0);
    ag_rotate(tilted, o, x, 10.0);
  }
  struct Case {
    const char *name;
    AG_SHELL *A, *B;
  } cases[] = {
      {"sphere/sphere", tilted, BoolSphere(off, 1.0)},
      {"sphere/cylinder", tilted, BoolCylinder(B, T, 0.5)},
      {"sphere/plane", tilted, slab},
      {"sphere/cone", tilted, BoolCone(base, apex, 1.5)},
      {"cone/plane off square", BoolCone(base, apex, 1.0), slab2},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.A && c.B);
    int pairs = 0;
    for (AG_FACE *fb = c.B->f; fb; fb = fb->next == c.B->f ? nullptr : fb->next) {
      const BaPair tight = BaPairAt(c.A->f, fb, 1e-6);
      if (tight.pairs == 0) continue;
      const BaPair loose = BaPairAt(c.A->f, fb, tol);
      pairs += tight.pairs;
      EXPECT_EQ(tight.method, 2);
      EXPECT_EQ(loose.method, 2);
      EXPECT_EQ(loose.pairs, tight.pairs);
      EXPECT_LE(tight.gap, AG_XSS_TOL);
      EXPECT_LE(loose.gap, AG_XSS_TOL);
    }
    EXPECT_GT(pairs, 0);
  }
  for (Case &c : cases) {
    if (c.A != tilted) ag_ob_delete_as(&c.A);
    ag_ob_delete_as(&c.B);
  }
  ag_ob_delete_as(&tilted);
}
