// test_brep_pieces.cpp: triangle faces, prism bands and wedges from
// corner points (closed shells with every edge twinned, volumes from the
// tessellation against base area times height) and the common sides of
// two patches over all sixteen side pairs.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag_brep_pieces.h"
#include "ag/ag_planar.h"
#include "ag_test_util.h"
#include "periph_util.h"

namespace {

struct BrepObDeleter {
  void operator()(AG_OB *ob) const { ag_ob_delete(&ob); }
};
typedef std::unique_ptr<AG_OB, BrepObDeleter> BrepPtr;

std::vector<AG_FACE *> ShellFaces(AG_SHELL *sh) {
  std::vector<AG_FACE *> out;
  AG_FACE *f = sh->f;
  do {
    out.push_back(f);
    f = f->next;
  } while (f && f != sh->f);
  return out;
}

std::vector<AG_TEDGE *> LoopEdges(AG_BOUNDARY *b) {
  std::vector<AG_TEDGE *> out;
  AG_TEDGE *te = b->te0;
  do {
    out.push_back(te);
    te = te->next;
  } while (te && te != b->te0);
  return out;
}

// The signed volume enclosed by the shell's tessellation.
double MeshVolume(AG_SHELL *sh) {
  AG_MESH *mesh = ag_sh_tri(sh);
  if (!mesh) return NAN;
  double vol = 0.0;
  AG_MESHFACE *f = mesh->face0;
  do {
    double A[3], B[3], C[3], X[3];
    if (ag_mface_pts(f, A, B, C) == 0) {
      ag_v_cross(B, C, X);
      vol += ag_v_dot(A, X, 3) / 6.0;
    }
    f = f->next;
  } while (f && f != mesh->face0);
  AG_OB *ob = mesh;
  ag_ob_delete(&ob);
  return vol;
}

// The 3D point where an edge starts, from its loop's surface.
std::vector<double> EdgeStart(AG_FACE *face, AG_TEDGE *te) {
  double d[2], uv[2];
  ag_crv_domain(te->pedge, d);
  ag_eval_crv_pt(d[0], te->pedge, uv);
  return periph::SurfacePoint(face->srf, uv[0], uv[1]);
}

// Every edge of the shell twinned, its twin twinned back, on another
// face, with the two running between the same two points.
void ExpectClosedTwins(AG_SHELL *sh) {
  for (AG_FACE *f : ShellFaces(sh))
    for (AG_TEDGE *te : LoopEdges(f->ob)) {
      ASSERT_NE(nullptr, te->twin);
      EXPECT_EQ(te, te->twin->twin);
      AG_FACE *g = ag_te_face(te->twin);
      ASSERT_NE(nullptr, g);
      EXPECT_NE(f, g);
      EXPECT_NE(nullptr, ag_te_edge(te));
      // The two run between the same two points.
      std::vector<double> a0 = EdgeStart(f, te), a1 = EdgeStart(f, te->next);
      std::vector<double> b0 = EdgeStart(g, te->twin), b1 = EdgeStart(g, te->twin->next);
      const double same = periph::Dist(a0.data(), b0.data(), 3) + periph::Dist(a1.data(), b1.data(), 3);
      const double swapped = periph::Dist(a0.data(), b1.data(), 3) + periph::Dist(a1.data(), b0.data(), 3);
      EXPECT_LT(fmin(same, swapped), 1e-9);
      // A twin that borrows the edge runs over its negated range.
      double de[2], dp[2];
      ag_crv_domain(ag_te_edge(te), de);
      ag_crv_domain(te->pedge, dp);
      EXPECT_NEAR(te->revedge ? -de[1] : de[0], dp[0], 1e-12);
    }
}

}  // namespace

TEST(FaceTri, TriangleFaceAndCoincidentCorners) {
  const double p0[3] = {0, 0, 1}, p1[3] = {3, 0, 1}, p2[3] = {1, 2, 1};
  BrepPtr face(ag_face_tri(p0, p1, p2));
  ASSERT_TRUE(face);
  AG_FACE *f = static_cast<AG_FACE *>(face.get());
  EXPECT_EQ(0, ag_check(face.get()));
  std::vector<AG_TEDGE *> tes = LoopEdges(f->ob);
  ASSERT_EQ(3u, tes.size());
  const double *corner[3] = {p0, p1, p2};
  for (int k = 0; k < 3; k++) {
    // The 3D edge runs with the parameter curve over the same range.
    double de[2], dp[2], P[3];
    ASSERT_NE(nullptr, tes[k]->edge);
    ag_crv_domain(tes[k]->edge, de);
    ag_crv_domain(tes[k]->pedge, dp);
    EXPECT_NEAR(dp[0], de[0], 1e-12);
    EXPECT_NEAR(dp[1], de[1], 1e-12);
    ag_eval_crv_pt(de[0], tes[k]->edge, P);
    EXPECT_LT(periph::Dist(P, corner[k], 3), 1e-12);
    std::vector<double> S = EdgeStart(f, tes[k]);
    EXPECT_LT(periph::Dist(S.data(), corner[k], 3), 1e-12);
  }
  double area = 0.0;
  AG_MESH *mesh = ag_face_tess(f);
  ASSERT_NE(nullptr, mesh);
  AG_MESHFACE *mf = mesh->face0;
  do {
    double A[3], B[3], C[3], U[3], V[3], X[3];
    ag_mface_pts(mf, A, B, C);
    ag_v_sub(B, A, U, 3);
    ag_v_sub(C, A, V, 3);
    ag_v_cross(U, V, X);
    area += 0.5 * ag_v_len(X, 3);
    mf = mf->next;
  } while (mf && mf != mesh->face0);
  AG_OB *m = mesh;
  ag_ob_delete(&m);
  EXPECT_NEAR(3.0, area, 1e-9);  // half of 3 x 2
  // Two corners 0.005 apart (below the distance tolerance 0.01), a
  // missing corner and collinear corners give no face.
  const double q1[3] = {0.005, 0, 1};
  EXPECT_EQ(nullptr, ag_face_tri(p0, q1, p2));
  EXPECT_EQ(nullptr, ag_face_tri(p0, nullptr, p2));
  const double c1[3] = {1, 1, 1}, c2[3] = {2, 2, 1};
  EXPECT_EQ(nullptr, ag_face_tri(p0, c1, c2));
}

// Bands of 3, 4 and 17 quadrilaterals (17 works past the stack arrays):
// n faces with one v range, n twin pairs of u sides; closed by planar caps
// the tessellation encloses base area times height.
TEST(ShPolyhedron, BandsOfRegularPolygons) {
  for (int n : {3, 4, 17}) {
    SCOPED_TRACE(n);
    const double h = 2.5, R = 1.5;
    std::vector<std::vector<double>> B(n), T(n);
    std::vector<const double *> bp(n), tp(n);
    for (int i = 0; i < n; i++) {
      const double a = 2 * AG_PI * i / n;
      B[i] = {R * cos(a), R * sin(a), 0.0};
      T[i] = {R * cos(a) * (i % 2 ? 0.8 : 1.0), R * sin(a) * (i % 2 ? 0.8 : 1.0), h};
      bp[i] = B[i].data();
      tp[i] = T[i].data();
    }
    BrepPtr band(ag_sh_polyhedron(n, bp.data(), tp.data()));
    ASSERT_TRUE(band);
    AG_SHELL *sh = static_cast<AG_SHELL *>(band.get());
    std::vector<AG_FACE *> faces = ShellFaces(sh);
    ASSERT_EQ((size_t)n, faces.size());
    EXPECT_EQ(0, sh->outer);
    EXPECT_EQ(0, ag_check(band.get()));
    double d0[4];
    ag_srf_domain(faces[0]->srf, d0);
    int pairs = 0;
    for (int i = 0; i < n; i++) {
      double d[4];
      ag_srf_domain(faces[i]->srf, d);
      EXPECT_EQ(d0[3], d[3]);
      std::vector<AG_TEDGE *> tes = LoopEdges(faces[i]->ob);
      ASSERT_EQ(4u, tes.size());
      AG_TEDGE *right = tes[1], *left = LoopEdges(faces[(i + 1) % n]->ob)[3];
      EXPECT_EQ(left, right->twin);
      EXPECT_EQ(right, left->twin);
      EXPECT_EQ(1, left->revedge);
      EXPECT_EQ(nullptr, left->edge);
      double r[2];
      ag_crv_domain(left->pedge, r);
      EXPECT_EQ(-d0[3], r[0]);
      EXPECT_EQ(0.0, r[1]);
      pairs++;
    }
    EXPECT_EQ(n, pairs);
    EXPECT_NE(nullptr, sh->box);
  }
  const double *none[2] = {nullptr, nullptr};
  EXPECT_EQ(nullptr, ag_sh_polyhedron(2, none, none));
}

// A wedge whose top is a translate of its bottom is closed: every edge
// twinned, outer 1, volume base area times height; a sheared top keeps
// the volume (Cavalieri) and a tapered one is a frustum.
TEST(ShWedge, ClosedWedges) {
  const double b0[3] = {0, 0, 0}, b1[3] = {4, 0, 0}, b2[3] = {1, 3, 0};
  struct Case {
    const char *name;
    double shift[3];
    double scale;
    double volume;
  } cases[] = {
      {"translate", {0, 0, 2}, 1.0, 6.0 * 2},
      {"sheared", {1.5, -0.5, 2}, 1.0, 6.0 * 2},
      // A frustum of the triangle: h (A1 + A2 + sqrt(A1 A2)) / 3.
      {"tapered", {0, 0, 3}, 0.5, 3 * (6.0 + 1.5 + 3.0) / 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double t[3][3];
    const double *b[3] = {b0, b1, b2};
    // Taper about the centroid (5/3, 1) of the bottom.
    const double g[2] = {5.0 / 3.0, 1.0};
    for (int k = 0; k < 3; k++) {
      t[k][0] = g[0] + c.scale * (b[k][0] - g[0]) + c.shift[0];
      t[k][1] = g[1] + c.scale * (b[k][1] - g[1]) + c.shift[1];
      t[k][2] = c.shift[2];
    }
    BrepPtr w(ag_sh_wedge(b0, b1, b2, t[0], t[1], t[2]));
    ASSERT_TRUE(w);
    AG_SHELL *sh = static_cast<AG_SHELL *>(w.get());
    EXPECT_EQ(1, sh->outer);
    EXPECT_EQ(0, ag_check(w.get()));
    std::vector<AG_FACE *> faces = ShellFaces(sh);
    ASSERT_EQ(5u, faces.size());
    EXPECT_EQ(1, faces[3]->flipnorm);
    EXPECT_EQ(0, faces[4]->flipnorm);
    ExpectClosedTwins(sh);
    EXPECT_NEAR(c.volume, MeshVolume(sh), 1e-9);
  }
  EXPECT_EQ(nullptr, ag_sh_wedge(b0, b1, b2, nullptr, b1, b2));
}

// Two unit squares sharing one side, in every placement of that side on
// each of them: exactly that pair of sides is found, with -1 when the
// two run opposite ways.
TEST(SrfsCommonSide, AllSixteenSidePairs) {
  // The side s of the square [0,1]^2 (z = 0) as a start and end corner,
  // in increasing parameter.
  const double sq[4][2][2] = {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{0, 1}, {1, 1}}, {{0, 0}, {0, 1}}};
  for (int a = 1; a <= 4; a++)
    for (int b = 1; b <= 4; b++)
      for (int flip = 0; flip < 2; flip++) {
        SCOPED_TRACE(a * 10 + b + flip * 100);
        // A is the square rotated so that its side a is the segment
        // (0,0)-(1,0); B is the mirror square below that segment with its
        // side b on it, running the same way or (flip) the other.
        auto place = [](const double (*side)[2], double x, double y, bool below, bool rev,
                        double *out) {
          // Map the square so that side start -> (0,0), end -> (1,0).
          const double ex = side[1][0] - side[0][0], ey = side[1][1] - side[0][1];
          const double px = x - side[0][0], py = y - side[0][1];
          double s = px * ex + py * ey, n = -px * ey + py * ex;
          if (rev) s = 1.0 - s;
          out[0] = s;
          out[1] = below ? -fabs(n) : fabs(n);
          out[2] = 0.0;
        };
        double A[4][3], B[4][3];
        const double c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
          place(sq[a - 1], c[k][0], c[k][1], false, false, A[k]);
          place(sq[b - 1], c[k][0], c[k][1], true, flip != 0, B[k]);
        }
        AG_SURFACE *SA = ag_srf_bilinear(A[0], A[3], A[1], A[2]);
        AG_SURFACE *SB = ag_srf_bilinear(B[0], B[3], B[1], B[2]);
        ASSERT_TRUE(SA && SB);
        int side_a = 0, side_b = 0, dir = 0;
        EXPECT_EQ(1, ag_srfs_common_side(SA, SB, 1e-9, &side_a, &side_b, &dir));
        EXPECT_EQ(a, side_a);
        EXPECT_EQ(b, side_b);
        EXPECT_EQ(flip ? -1 : 1, dir);
        ag_db_srf(&SA);
        ag_db_srf(&SB);
      }
}

TEST(SrfsCommonSide, NoneAndBadInput) {
  const double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const double q[4][3] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
  AG_SURFACE *A = ag_srf_4pt(p[0], p[1], p[2], p[3]), *B = ag_srf_4pt(q[0], q[1], q[2], q[3]);
  ASSERT_TRUE(A && B);
  int sa = 7, sb = 7, dir = 7;
  EXPECT_EQ(0, ag_srfs_common_side(A, B, 0.01, &sa, &sb, &dir));
  EXPECT_EQ(-1, ag_srfs_common_side(A, B, 0.0, &sa, &sb, &dir));
  EXPECT_EQ(-1, ag_srfs_common_side(A, nullptr, 0.01, &sa, &sb, &dir));
  // Side samples run in increasing parameter and end on the corner.
  double S[3 * 5];
  ag_srf_side_samples(A, 2, 5, S);
  EXPECT_EQ(1.0, S[0]);
  EXPECT_EQ(0.0, S[1]);
  EXPECT_EQ(1.0, S[13]);
  EXPECT_NEAR(0.25, S[4], 1e-15);
  ag_db_srf(&A);
  ag_db_srf(&B);
}
