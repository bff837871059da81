// Plane sections, silhouettes and reflection curves of objects: the walk
// over containers, the curves of surfaces against their analytic circles,
// the in-plane edges of shells taken once each, and the refusals.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <array>

#include "ag/ag.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_srf_make.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

struct LvListDeleter {
  void operator()(AG_LIST *l) const { ag_ob_delete_as(&l); }
};
typedef std::unique_ptr<AG_LIST, LvListDeleter> LvListPtr;

std::vector<AG_CURVE *> LvCurves(AG_LIST *list) {
  std::vector<AG_CURVE *> out;
  const int n = ag_ob_count(list);
  for (int i = 0; i < n; i++) {
    AG_OB *ob = ag_ob_get(list, i);
    EXPECT_EQ(ob->rec, AG_ID_CURVE);
    out.push_back(static_cast<AG_CURVE *>(ob));
  }
  return out;
}

}  // namespace

TEST(LevelCrvs, ReflectionCosineByAngle) {
  const struct {
    double angle, c;
  } rows[] = {{-120, 1}, {-90, 1}, {0, 0}, {30, -0.5}, {-30, 0.5}, {90, -1}, {135, -1}};
  for (const auto &r : rows) EXPECT_NEAR(ag_reflect_cosine(r.angle), r.c, 1e-15) << r.angle;
}

TEST(LevelCrvs, SurfacesAndListsOfThem) {
  const double R = 2.0, s = 1.0, tol = 1e-5;
  SrfPtr a = ReadSurface(SphereSpec(R)), b = ReadSurface(SphereSpec(R));
  const double P[3] = {0, 0, s}, N[3] = {0, 0, 3};  // N need not be unit
  AG_LIST *list = nullptr;
  ASSERT_EQ(ag_ob_plane_section(a.get(), P, N, tol, &list), 0);
  LvListPtr hold(list);
  ASSERT_EQ(LvCurves(list).size(), 1u);
  // Appended to an existing list, through a list of two surfaces: both
  // traced, none failing.
  AG_LIST *two = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ASSERT_EQ(ag_list_add(two, a.release(), 1), 0);
  ASSERT_EQ(ag_list_add(two, b.release(), 1), 0);
  LvListPtr hold_two(two);
  EXPECT_EQ(ag_ob_plane_section(two, P, N, tol, &list), 0);
  const auto curves = LvCurves(list);
  ASSERT_EQ(curves.size(), 3u);
  for (AG_CURVE *c : curves) {
    double d[2];
    ag_domain(c, d);
    for (int k = 0; k <= 16; k++) {
      double X[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * k / 16, c, X);
      EXPECT_NEAR(X[2], s, 10 * tol);
      EXPECT_NEAR(hypot(X[0], X[1]), sqrt(R * R - s * s), 10 * tol);
    }
  }
  // Silhouette from the pole's axis and reflection curves also trace.
  AG_LIST *more = nullptr;
  const double eye[3] = {0, 0, 5}, axis[3] = {0, 0, 1};
  EXPECT_EQ(ag_ob_horizon(two, eye, 1, tol, &more), 0);
  EXPECT_EQ(ag_ob_reflect_crvs(two, axis, axis, 30.0, tol, &more), 0);
  LvListPtr hold_more(more);
  EXPECT_EQ(LvCurves(more).size(), 2u + 4u);
}

TEST(LevelCrvs, BoxEdgesInThePlaneOnceEachAndMisses) {
  ShellPtr cube(CubeShell());
  struct Row {
    const char *name;
    double z;
    size_t edges;
  } rows[] = {{"through the top face", 1.0, 4}, {"through the bottom face", 0.0, 4},
              {"across the middle: the side faces' sections", 0.5, 4}, {"missing", 5.0, 0}};
  for (const Row &r : rows) {
    const double P[3] = {0.3, 0.7, r.z}, N[3] = {0, 0, -2};
    AG_LIST *list = nullptr;
    EXPECT_EQ(ag_ob_plane_section(cube.get(), P, N, 1e-6, &list), 0) << r.name;
    ASSERT_TRUE(list) << r.name;  // created even when nothing is found
    LvListPtr hold(list);
    const auto curves = LvCurves(list);
    ASSERT_EQ(curves.size(), r.edges) << r.name;
    // Four different edges: their midpoints are the four side midpoints.
    double sum[3] = {0, 0, 0};
    for (AG_CURVE *c : curves) {
      double a[3], b[3];
      ag_crv_get_end_pt(c, 0, a);
      ag_crv_get_end_pt(c, 1, b);
      EXPECT_NEAR(a[2], r.z, 1e-12);
      EXPECT_NEAR(b[2], r.z, 1e-12);
      EXPECT_NEAR(ag_v_dist(a, b, 3), 1.0, 1e-12);
      for (int k = 0; k < 3; k++) sum[k] += 0.5 * (a[k] + b[k]);
    }
    if (r.edges == 4) {
      EXPECT_NEAR(sum[0], 2.0, 1e-12) << r.name;
      EXPECT_NEAR(sum[1], 2.0, 1e-12) << r.name;
    }
  }
  // A lone face of the box takes the edges its twins hold as well.
  AG_FACE *top = cube->f->next;  // the face at z = 1
  const double P[3] = {0, 0, 1}, N[3] = {0, 0, 1};
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  LvListPtr hold(list);
  ag_ob_plane_edges(1, top, P, N, 1e-6, list);
  EXPECT_EQ(LvCurves(list).size(), 4u);
}

TEST(LevelCrvs, Refusals) {
  const double P[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  AG_LIST *list = nullptr;
  EXPECT_EQ(ag_ob_plane_section(nullptr, P, N, 1e-6, &list), -1);
  SrfPtr s = ReadSurface(SphereSpec(1.0));
  EXPECT_EQ(ag_ob_plane_section(s.get(), P, N, 1e-6, nullptr), -1);
  // A list that holds itself.
  AG_LIST *loop = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ASSERT_EQ(ag_list_add(loop, loop, 0), 0);
  AG_LIST *out = nullptr;
  EXPECT_EQ(ag_ob_plane_section(loop, P, N, 1e-6, &out), -1);
  ag_list_remove(loop);  // unlink itself before the delete
  ag_ob_delete_as(&loop);
  ag_ob_delete_as(&out);
  // Nesting deeper than the object stream allows.
  AG_LIST *top = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST)), *at = top;
  for (int k = 0; k < AG_STREAM_MAX_DEPTH + 2; k++) {
    AG_LIST *inner = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
    ASSERT_EQ(ag_list_add(at, inner, 1), 0);
    at = inner;
  }
  EXPECT_EQ(ag_ob_plane_section(top, P, N, 1e-6, &out), -1);
  ag_ob_delete_as(&top);
  ag_ob_delete_as(&out);
  // A member of another class counts as a failed member.
  AG_LIST *mixed = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ASSERT_EQ(ag_list_add(mixed, LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1), 1), 0);
  EXPECT_EQ(ag_ob_plane_section(mixed, P, N, 1e-6, &out), 1);
  ag_ob_delete_as(&mixed);
  ag_ob_delete_as(&out);
}

TEST(LevelCrvs, CurveEndsCarriedAcrossACylinderFace) {
  SrfPtr s = ReadSurface(CylinderSpec(1.0, 2.0));
  AG_FACE *face = ag_face_from_srf(ag_srf_copy(s.get(), nullptr));
  ASSERT_TRUE(face);
  struct Row {
    const char *name;
    int end;
    double z0, z1;  // the generator piece's ends afterwards
  } rows[] = {{"end upwards", 1, 0.5, 2.0}, {"start downwards", 0, 0.0, 1.0}};
  for (const Row &r : rows) {
    AG_CURVE *g = LineCurve({0, 1, 0.5}, {0, 1, 1.0}, 0, 1);
    int status = 0;
    ASSERT_EQ(ag_trim_face_pt(face, g, r.end, 1e-6, &status), 0) << r.name;
    EXPECT_EQ(status, 0);
    double a[3], b[3];
    ag_crv_get_end_pt(g, 0, a);
    ag_crv_get_end_pt(g, 1, b);
    EXPECT_NEAR(a[2], r.z0, 1e-5) << r.name;
    EXPECT_NEAR(b[2], r.z1, 1e-5) << r.name;
    // The added piece runs along the generator x = 0, y = 1.
    double d[2];
    ag_domain(g, d);
    for (int k = 0; k <= 8; k++) {
      double X[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * k / 8, g, X);
      EXPECT_NEAR(X[0], 0, 1e-5) << r.name;
      EXPECT_NEAR(X[1], 1, 1e-5) << r.name;
    }
    // Now on the boundary: nothing more to do.
    EXPECT_EQ(ag_trim_face_pt(face, g, r.end, 1e-6, &status), 0);
    ag_crv_get_end_pt(g, r.end, a);
    EXPECT_NEAR(a[2], r.end ? 2.0 : 0.0, 1e-5);
    ag_db_crv(&g);
  }
  AG_CURVE *off = LineCurve({0, 3, 0.5}, {0, 3, 1.0}, 0, 1);
  int status = 0;
  EXPECT_EQ(ag_trim_face_pt(face, off, 1, 1e-6, &status), -1);
  EXPECT_EQ(ag_trim_face_pt(nullptr, off, 1, 1e-6, &status), -1);
  ag_db_crv(&off);
  ag_db_face(&face);
}

TEST(LevelCrvs, SphereFaceCurvesAlongItsSeamAreKeptOnce) {
  // The face on the whole of the kernel's sphere (poles at (+-R, 0, 0),
  // its seam the meridian in y = 0, x <= 0 side first) through the walk:
  // each result is its exact circle, whole and once, whether the curve
  // crosses the seam, runs along it (the silhouette along y) or lies in a
  // plane through it (the section adds the seam as an in-plane edge).
  const double C[3] = {0, 0, 0}, R = 2.0, tol = 1e-4;
  int st = 0;
  AG_SURFACE *S = ag_srf_sphere(C, R, &st);
  ASSERT_TRUE(S);
  ShellPtr sh(ag_srf_to_sh(&S));
  ASSERT_TRUE(sh && sh->f);
  AG_FACE *face = sh->f;
  const double r2 = sqrt(0.5);
  struct Row {
    const char *name;
    bool section;
    double e[3];
  } rows[] = {{"silhouette along the axis", false, {1, 0, 0}},
              {"silhouette along z, through the poles", false, {0, 0, 1}},
              {"silhouette along y, half on the seam", false, {0, 1, 0}},
              {"silhouette oblique", false, {0.6, 0, 0.8}},
              {"section y = 0, half on the seam", true, {0, 1, 0}},
              {"section through the poles, across the seam", true, {0, r2, r2}}};
  for (const Row &r : rows) {
    AG_LIST *list = nullptr;
    const int got = r.section ? ag_ob_plane_section(face, C, r.e, tol, &list)
                              : ag_ob_horizon(face, r.e, 0, tol, &list);
    EXPECT_EQ(got, 0) << r.name;
    LvListPtr hold(list);
    double total = 0;
    for (AG_CURVE *c : LvCurves(list)) {
      double d[2], X0[3];
      ag_domain(c, d);
      ag_eval1_0(d[0], c, X0);
      for (int k = 1; k <= 2000; k++) {
        double X[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * k / 2000, c, X);
        EXPECT_NEAR(ag_v_len(X, 3), R, tol) << r.name;
        EXPECT_NEAR(ag_v_dot(X, r.e, 3), 0, tol) << r.name;
        total += ag_v_dist(X0, X, 3);
        ag_v_copy(X, X0, 3);
      }
    }
    EXPECT_NEAR(total, 2 * M_PI * R, 10 * tol) << r.name;
  }
}

namespace {

/* The total length of the list's curves, and the part of it within tol of
 * the line through A along D (unit). */
struct LvLengths {
  double total = 0, on_line = 0;
};

/* Every curve of the list sampled: on(X) must hold at each sample; the
 * lengths (by chords) summed, and those of curves near the line through
 * A along the unit D. */
template <typename On>
LvLengths LvMeasure(AG_LIST *list, On on, const double *A, const double *D, double tol,
                    const char *name) {
  LvLengths L;
  for (AG_CURVE *c : LvCurves(list)) {
    double d[2], X0[3], len = 0;
    ag_domain(c, d);
    ag_eval1_0(d[0], c, X0);
    bool near = true;
    for (int k = 0; k <= 2000; k++) {
      double X[3], R[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * k / 2000, c, X);
      EXPECT_TRUE(on(X)) << name << " (" << X[0] << ", " << X[1] << ", " << X[2] << ")";
      if (A) {
        ag_v_sub(X, A, R, 3);
        ag_v_add_s(R, -ag_v_dot(R, D, 3), D, R, 3);
        near = near && ag_v_len(R, 3) <= tol;
      }
      len += ag_v_dist(X0, X, 3);
      ag_v_copy(X, X0, 3);
    }
    L.total += len;
    if (A && near) L.on_line += len;
  }
  return L;
}

/* Pairs the edges of the shell's faces whose 3D curves have equal ends in
 * opposite order (to 1e-6): the first met keeps its curve, the other
 * gives it up, runs against it (revedge 1) and gets its p-curve's line
 * over the owner's curve's domain negated. */
void LvPairTwins(AG_SHELL *sh) {
  std::vector<AG_TEDGE *> seen;
  for (AG_TEDGE *te : ShellEdges(sh)) {
    if (!te->edge) continue;
    double a[3], b[3];
    ag_crv_end_pt(te->edge, 0, a);
    ag_crv_end_pt(te->edge, 1, b);
    AG_TEDGE *owner = nullptr;
    for (AG_TEDGE *o : seen) {
      double p[3], q[3];
      ag_crv_end_pt(o->edge, 0, p);
      ag_crv_end_pt(o->edge, 1, q);
      if (ag_v_dist(a, q, 3) < 1e-6 && ag_v_dist(b, p, 3) < 1e-6) owner = o;
    }
    if (!owner) {
      seen.push_back(te);
      continue;
    }
    double d[2], e[2], u0[2], u1[2];
    ag_domain(owner->edge, d);
    ag_domain(te->pedge, e);
    ag_eval1_0(e[0], te->pedge, u0);
    ag_eval1_0(e[1], te->pedge, u1);
    ag_ob_delete_as(&te->edge);
    ag_ob_delete_as(&te->pedge);
    te->pedge = LineCurve({u0[0], u0[1]}, {u1[0], u1[1]}, -d[1], -d[0]);
    te->pedge->owner = te;
    te->revedge = 1;
    te->twin = owner;
    owner->twin = te;
  }
  ag_box_update(sh);
}

/* The face on the sector of the cylinder of radius r and height h about
 * the line x = cx, y = 0 along +z, from angle a0 to a1 (degrees), normal
 * outwards. */
AG_FACE *LvCylSector(double r, double h, double a0, double a1, double cx = 0) {
  AG_SPLINE *line = MakeLine(3, {cx + r, 0, 0}, {cx + r, 0, h}, 0, 1);
  const double A[3] = {cx, 0, 0}, D[3] = {0, 0, 1};
  AG_SURFACE *srf = nullptr;
  EXPECT_EQ(ag_srf_rev_crv(line, A, D, a0, a1, 0, &srf), 0);
  ag_db_bs(&line);
  return srf ? ag_face_from_srf(srf) : nullptr;
}

/* A shell of the faces in order, their shared edges paired. */
AG_SHELL *LvShell(const std::vector<AG_FACE *> &faces) {
  AG_FACE *head = nullptr;
  for (AG_FACE *f : faces) ag_sh_append_face(f, &head);
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, head);
  LvPairTwins(sh);
  return sh;
}

/* The 3D curve of srf's iso line at t (direction 1: u = t) over [a, b]. */
AG_CURVE *LvIsoPiece(AG_SURFACE *srf, double t, int direction, double a, double b) {
  AG_OB *iso = ag_iso_crv(srf, t, direction);
  AG_OB *piece = iso ? ag_pob1_sub(iso, a, b) : nullptr;
  AG_CURVE *crv = nullptr;
  if (piece) ag_ob_to_crv(piece, &crv);
  ag_ob_delete(&iso);
  ag_ob_delete(&piece);
  return crv;
}

/* The level curves walk(ob, list) of the whole object, or (by_face) of
 * each face of the shell ob walked alone into the one list, as a command
 * does with faces picked one by one.  The walks' results or'd. */
template <typename Walk>
int LvWalk(AG_OB *ob, bool by_face, Walk walk) {
  if (!by_face || ob->rec != AG_ID_SHELL) return walk(ob);
  int r = 0;
  const int n = ag_ob_count(ob);
  for (int i = 0; i < n; i++) r |= walk(ag_ob_get(ob, i));
  return r;
}

/* A face on srf bounded by the loop through the (u, v) points in order
 * (counter-clockwise), each step along an iso line: its 3D edge the iso
 * piece, its p-curve the step. */
AG_FACE *LvIsoLoopFace(AG_SURFACE *srf, const std::vector<std::array<double, 2>> &loop) {
  AG_TEDGE *t0 = nullptr;
  for (size_t k = 0; k < loop.size(); k++) {
    const std::array<double, 2> &P = loop[k], &Q = loop[(k + 1) % loop.size()];
    const bool along_v = P[0] == Q[0];  // u fixed
    const double a = along_v ? P[1] : P[0], b = along_v ? Q[1] : Q[0];
    AG_CURVE *c3 = LvIsoPiece(srf, along_v ? P[0] : P[1], along_v ? 1 : 2, fmin(a, b), fmax(a, b));
    if (!c3) return nullptr;
    if (b < a) ag_crv_flip(c3);
    double d[2];
    ag_domain(c3, d);
    AG_CURVE *pc = LineCurve({P[0], P[1]}, {Q[0], Q[1]}, d[0], d[1]);
    AG_TEDGE *te = ag_bld_te(t0, nullptr, nullptr, c3, 0, 0, -1, 1, pc, 0, nullptr);
    if (!t0) t0 = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, t0);
  return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd);
}

}  // namespace

/* Level curves running along an edge of a face come out once: a
 * silhouette lying on the shared edges of a tube of four quarter-cylinder
 * faces (twin edges where the faces meet), on the crease edges of a
 * D-shaped shell (a half cylinder closed by a plane), whichever face holds
 * the edges' curves, and on the outer edge of a face walked alone.  The
 * shells are walked whole and face by face into one list, and each face
 * is also taken alone, as a command does with one face of a shell picked:
 * then it has every line on its own edges.  Each result lies on the
 * silhouette's lines, and its length is the lines' exact length, every
 * line once for the list. */
TEST(LevelCrvs, SilhouettesAlongEdgesOfAShellComeOutOnce) {
  const double r = 2, h = 3, tol = 1e-4, s2 = sqrt(0.5);
  struct Row {
    const char *name;
    int shape;  // 0 the tube, 1 the D with the plane first, 2 with it last, 3 one face
    double e[3];
    double line[3];  // a point of one silhouette line (its direction is z)
    double total, on_line;
    double alone, alone_on_line;  // summed over the faces each taken alone
  } rows[] = {
      {"tube along x: on two shared edges", 0, {1, 0, 0}, {0, r, 0}, 2 * h, h, 4 * h, 2 * h},
      {"tube along y: on the seam's edge and another", 0, {0, 1, 0}, {r, 0, 0}, 2 * h, h, 4 * h,
       2 * h},
      {"tube oblique: inside two faces", 0, {s2, s2, 0}, {-r * s2, r * s2, 0}, 2 * h, h, 2 * h, h},
      {"D along x, plane holds the edges", 1, {1, 0, 0}, {0, -r, 0}, 2 * h, h, 2 * h, h},
      {"D along x, cylinder holds the edges", 2, {1, 0, 0}, {0, r, 0}, 2 * h, h, 2 * h, h},
      {"D along y, inside the half cylinder", 2, {0, 1, 0}, {r, 0, 0}, h, h, h, h},
      {"a quarter face alone along x: its outer edge", 3, {1, 0, 0}, {0, r, 0}, h, h, h, h},
  };
  const char *walks[] = {"the shell whole", "faces one by one", "each face alone"};
  for (const Row &w : rows) {
    for (int walk = 0; walk < 3; walk++) {
      if (walk > 0 && w.shape == 3) continue;
      SCOPED_TRACE(walks[walk]);
      AG_OB *ob = nullptr;
      if (w.shape == 0) {
        ob = LvShell({LvCylSector(r, h, 0, 90), LvCylSector(r, h, 90, 180),
                      LvCylSector(r, h, 180, 270), LvCylSector(r, h, 270, 360)});
      } else if (w.shape == 3) {
        ob = LvCylSector(r, h, 0, 90);
      } else {
        // The plane x = 0 with its normal along -x.
        AG_FACE *plane = QuadFace({0, r, 0}, {0, -r, 0}, {0, r, h});
        AG_FACE *half = LvCylSector(r, h, -90, 90);
        ob = w.shape == 1 ? LvShell({plane, half}) : LvShell({half, plane});
      }
      ASSERT_TRUE(ob) << w.name;
      const double Z[3] = {0, 0, 1};
      const auto on = [&](const double *X) {
        // On the cylinder where its normal is across the view.
        return fabs(hypot(X[0], X[1]) - r) <= tol && fabs(X[0] * w.e[0] + X[1] * w.e[1]) <= tol &&
               X[2] >= -tol && X[2] <= h + tol;
      };
      LvLengths L;
      const int n = walk == 2 ? ag_ob_count(ob) : 1;
      for (int i = 0; i < n; i++) {
        AG_LIST *list = nullptr;
        EXPECT_EQ(walk == 2 ? ag_ob_horizon(ag_ob_get(ob, i), w.e, 0, tol, &list)
                            : LvWalk(ob, walk == 1,
                                     [&](AG_OB *x) { return ag_ob_horizon(x, w.e, 0, tol, &list); }),
                  0)
            << w.name;
        LvListPtr hold(list);
        const LvLengths Li = LvMeasure(list, on, w.line, Z, tol, w.name);
        L.total += Li.total;
        L.on_line += Li.on_line;
      }
      EXPECT_NEAR(L.total, walk == 2 ? w.alone : w.total, 10 * tol) << w.name;
      EXPECT_NEAR(L.on_line, walk == 2 ? w.alone_on_line : w.on_line, 10 * tol) << w.name;
      ag_ob_delete(&ob);
    }
  }
}

/* At a crease where both faces' level functions vanish along the shared
 * edge the curve there comes out once: a ridge of two cylinders of radius
 * 2 about x = -1 and x = 1 (along z, height 3) meeting at 60 degrees along
 * x = 0, y = sqrt(3), lit and seen along y.  Where the normal is 30
 * degrees from y (the reflection at -30 degrees) each face has the ridge
 * line and one line inside it (x = -2, x = 2): three lines of the
 * height, the ridge once, walked through the shell or face by face. */
TEST(LevelCrvs, ReflectionLinesAlongACreaseComeOutOnce) {
  const double r = 2, a = 1, h = 3, tol = 1e-4, y = sqrt(r * r - a * a);
  for (const bool by_face : {false, true}) {
    SCOPED_TRACE(by_face ? "faces one by one" : "the shell whole");
    // Left face from the ridge (60 degrees about its axis) outwards, right
    // face from outside in to the ridge (120 degrees about its axis).
    AG_OB *ob = LvShell({LvCylSector(r, h, 60, 135, -a), LvCylSector(r, h, 45, 120, a)});
    ASSERT_TRUE(ob);
    const double V[3] = {0, 1, 0};
    AG_LIST *list = nullptr;
    EXPECT_EQ(LvWalk(ob, by_face,
                     [&](AG_OB *x) { return ag_ob_reflect_crvs(x, V, V, -30.0, tol, &list); }),
              0);
    LvListPtr hold(list);
    const double ridge[3] = {0, y, 0}, Z[3] = {0, 0, 1};
    const LvLengths L = LvMeasure(
        list,
        [&](const double *X) {
          const double dx = fmin(fmin(fabs(X[0] + 2), fabs(X[0])), fabs(X[0] - 2));
          return dx <= tol && fabs(X[1] - y) <= tol && X[2] >= -tol && X[2] <= h + tol;
        },
        ridge, Z, tol, "ridge");
    EXPECT_NEAR(L.total, 3 * h, 10 * tol);
    EXPECT_NEAR(L.on_line, h, 10 * tol);
    ag_ob_delete(&ob);
  }
}

/* A silhouette that runs along a face's edges for a stretch much shorter
 * than the rest of it outside the face, or along edges shorter than the
 * steps it is sampled by: the quarter cylinder of radius 2 and height 3
 * from 0 to 90 degrees, seen along x, has its silhouette on the side at
 * 90 degrees.  The face, bounded by iso lines (its loop given as shares
 * of the angle and the height), reaches that side only over heights
 * [z0, z1] (from a corner, or within one of the 32 steps the rest is
 * sampled by), elsewhere it stops at 45 degrees; or it reaches the whole
 * side, cut into edges by vertices on it.  The stretch comes out once
 * over [z0, z1], its length z1 - z0. */
TEST(LevelCrvs, ShortStretchesAlongAnEdgeAreKept) {
  const double r = 2, h = 3, tol = 1e-4, s = 1.0 / 32;
  struct Row {
    const char *name;
    std::vector<std::array<double, 2>> loop;  // (angle, height) shares
    double z0, z1;
  } rows[] = {
      {"from the bottom corner, 1/64 of the height",
       {{0, 0}, {1, 0}, {1, 0.5 * s}, {0.5, 0.5 * s}, {0.5, 1}, {0, 1}},
       0,
       0.5 * s},
      {"to the top corner, 1/64 of the height",
       {{0, 0}, {0.5, 0}, {0.5, 1 - 0.5 * s}, {1, 1 - 0.5 * s}, {1, 1}, {0, 1}},
       1 - 0.5 * s,
       1},
      {"inside, between two samples",
       {{0, 0}, {0.5, 0}, {0.5, 0.41}, {1, 0.41}, {1, 0.42}, {0.5, 0.42}, {0.5, 1}, {0, 1}},
       0.41,
       0.42},
      {"inside, 1/32 of the height across a sample",
       {{0, 0}, {0.5, 0}, {0.5, 0.48}, {1, 0.48}, {1, 0.51}, {0.5, 0.51}, {0.5, 1}, {0, 1}},
       0.48,
       0.51},
      {"inside, two edges, one between samples",
       {{0, 0}, {0.5, 0}, {0.5, 0.40}, {1, 0.40}, {1, 0.41}, {1, 0.42}, {0.5, 0.42}, {0.5, 1}, {0, 1}},
       0.40,
       0.42},
      {"the whole side, its middle edge between two samples",
       {{0, 0}, {1, 0}, {1, 0.41}, {1, 0.42}, {1, 1}, {0, 1}},
       0,
       1},
      {"the whole side, its middle edge over one sample",
       {{0, 0}, {1, 0}, {1, 0.49}, {1, 0.51}, {1, 1}, {0, 1}},
       0,
       1},
      {"the whole side, a vertex at a sample",
       {{0, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}},
       0,
       1},
      {"the whole side, a vertex near the corner",
       {{0, 0}, {1, 0}, {1, 0.005}, {1, 1}, {0, 1}},
       0,
       1},
  };
  for (const Row &w : rows) {
    FacePtr quarter(LvCylSector(r, h, 0, 90));
    ASSERT_TRUE(quarter) << w.name;
    AG_SURFACE *srf = ag_srf_copy(quarter->srf, nullptr);
    double dom[4], P[3], Q[3];
    ASSERT_EQ(ag_domain(srf, dom), 0);
    // The angle runs in u when the u ends differ in x.
    ag_eval2_0(dom[0], dom[1], srf, P);
    ag_eval2_0(dom[2], dom[1], srf, Q);
    const bool angle_u = fabs(P[0] - Q[0]) > 1e-9;
    const int ia = angle_u ? 0 : 1, iz = 1 - ia;
    std::vector<std::array<double, 2>> loop;
    for (const auto &q : w.loop) {
      const double a = dom[ia] + q[0] * (dom[ia + 2] - dom[ia]);
      const double z = dom[iz] + q[1] * (dom[iz + 2] - dom[iz]);
      loop.push_back(angle_u ? std::array<double, 2>{a, z} : std::array<double, 2>{z, a});
    }
    if (!angle_u) std::reverse(loop.begin(), loop.end());  // counter-clockwise in (u, v)
    FacePtr face(LvIsoLoopFace(srf, loop));
    ASSERT_TRUE(face) << w.name;
    const double e[3] = {1, 0, 0}, side[3] = {0, r, 0}, Z[3] = {0, 0, 1};
    AG_LIST *list = nullptr;
    EXPECT_EQ(ag_ob_horizon(face.get(), e, 0, tol, &list), 0) << w.name;
    LvListPtr hold(list);
    const LvLengths L = LvMeasure(
        list,
        [&](const double *X) {
          return fabs(X[0]) <= tol && fabs(X[1] - r) <= tol && X[2] >= w.z0 * h - tol &&
                 X[2] <= w.z1 * h + tol;
        },
        side, Z, tol, w.name);
    EXPECT_NEAR(L.total, (w.z1 - w.z0) * h, 10 * tol) << w.name;
    EXPECT_NEAR(L.on_line, (w.z1 - w.z0) * h, 10 * tol) << w.name;
  }
}

/* A level curve lying along a face's seam for part of its length: the
 * sphere about the origin (meridians in u from pole to pole, closed in v,
 * its seam a meridian) trimmed at a parallel, and the cylinder trimmed
 * below its top, the surfaces left whole.  The silhouette seen across the
 * seam's plane runs along the seam up to the trim and on outside the
 * face, and the section by that plane likewise (its seam part the seam
 * edge itself): each comes out as the two arcs (or lines) of the plane
 * inside the face, each once.  The cylinder's section through its seam
 * line, untrimmed, gives both lines once. */
TEST(LevelCrvs, CurvesAlongPartOfASeamAreKept) {
  const double R = 2, tol = 1e-4;
  struct Row {
    const char *name;
    bool sphere, section, trim;
  } rows[] = {
      {"sphere silhouette across the seam plane, trimmed", true, false, true},
      {"sphere section by the seam plane, trimmed", true, true, true},
      {"cylinder silhouette across the seam plane, trimmed", false, false, true},
      {"cylinder section by the seam plane, trimmed", false, true, true},
      {"cylinder section by the seam plane", false, true, false},
  };
  for (const Row &w : rows) {
    SrfPtr S = ReadSurface(w.sphere ? SphereSpec(R) : CylinderSpec(R, 3.0));
    ASSERT_TRUE(S) << w.name;
    double dom[4];
    ASSERT_EQ(ag_domain(S.get(), dom), 0);
    // The sphere closes in v (poles on the u sides), the cylinder in u:
    // c is the closed direction's index, o the other's; the trim keeps
    // the other direction's first 70 %.
    const int c = w.sphere ? 1 : 0, o = 1 - c;
    const double lo = dom[o], hi = dom[o + 2], cut = w.trim ? lo + 0.7 * (hi - lo) : hi;
    const double s0 = dom[c], s1 = dom[c + 2];
    auto uv = [&](double a, double b) {  // (other, closed) to (u, v)
      return c == 1 ? std::vector<double>{a, b} : std::vector<double>{b, a};
    };
    // The loop, counter-clockwise in (u, v) for the sphere and clockwise
    // in (closed, other) alike: along the seam s0 from lo to cut, across
    // at cut, back along the seam s1 (the twin), across at lo (a pole on
    // the sphere, no curve).
    AG_SURFACE *srf = ag_srf_copy(S.get(), nullptr);
    const int dir_o = o == 0 ? 1 : 2, dir_c = c == 0 ? 1 : 2;
    AG_CURVE *seam = LvIsoPiece(srf, s0, dir_c, lo, cut);
    AG_CURVE *across = LvIsoPiece(srf, cut, dir_o, s0, s1);
    AG_CURVE *bottom = w.sphere ? nullptr : LvIsoPiece(srf, lo, dir_o, s0, s1);
    ASSERT_TRUE(seam && across && (w.sphere || bottom)) << w.name;
    const bool ccw = c == 1;
    std::vector<double> p0 = uv(lo, s0), p1 = uv(cut, s0), p2 = uv(cut, s1), p3 = uv(lo, s1);
    AG_TEDGE *t0 = nullptr;
    if (ccw) {
      t0 = ag_bld_te(nullptr, nullptr, nullptr, seam, 0, 0, -1, 1, LineCurve(p0, p1, lo, cut), 0,
                     nullptr);
      ag_bld_te(t0, nullptr, nullptr, across, 0, 0, -1, 1, LineCurve(p1, p2, s0, s1), 0, nullptr);
      ag_bld_te(t0, nullptr, nullptr, nullptr, 0, 1, -1, 1, LineCurve(p2, p3, -cut, -lo), 0, t0);
      ag_bld_te(t0, nullptr, nullptr, nullptr, 0, 0, -1, 1, LineCurve(p3, p0, 0, 1), 0, nullptr);
    } else {
      // The cylinder: u closed, v the height; counter-clockwise in (u, v)
      // runs along the bottom, up the seam s1, back along the cut, down
      // the seam s0.
      ag_crv_flip(across);
      double a[2];
      ag_domain(across, a);
      AG_CURVE *up = LvIsoPiece(srf, s1, dir_c, lo, cut);
      ag_ob_delete_as(&seam);
      t0 = ag_bld_te(nullptr, nullptr, nullptr, bottom, 0, 0, -1, 1, LineCurve(p0, p3, s0, s1), 0,
                     nullptr);
      AG_TEDGE *t1 =
          ag_bld_te(t0, nullptr, nullptr, up, 0, 0, -1, 1, LineCurve(p3, p2, lo, cut), 0, nullptr);
      ag_bld_te(t0, nullptr, nullptr, across, 0, 0, -1, 1, LineCurve(p2, p1, a[0], a[1]), 0,
                nullptr);
      ag_bld_te(t0, nullptr, nullptr, nullptr, 0, 1, -1, 1, LineCurve(p1, p0, -cut, -lo), 0, t1);
    }
    AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, t0);
    FacePtr face(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd));
    ASSERT_TRUE(face) << w.name;
    // The seam's plane: through the axis and the seam's middle point.
    double M[3], E[3], N[3];
    const std::vector<double> mid = uv(0.5 * (lo + cut), s0);
    ag_eval2_0(mid[0], mid[1], srf, M);
    const double Zax[3] = {0, 0, 1};
    ag_v_cross(Zax, M, N);
    ag_v_unit(N, 3);
    ag_v_copy(N, E, 3);
    // The expected length: two arcs from the pole (lines from the bottom)
    // up to the cut.
    double C[3];
    const std::vector<double> at_cut = uv(cut, s0), at_lo = uv(lo, s0);
    ag_eval2_0(at_cut[0], at_cut[1], srf, C);
    double B[3];
    ag_eval2_0(at_lo[0], at_lo[1], srf, B);
    const double each = w.sphere ? R * (M_PI / 2 + asin(C[2] / R)) : C[2] - B[2];
    const double O[3] = {0, 0, 0};
    AG_LIST *list = nullptr;
    const int got = w.section ? ag_ob_plane_section(face.get(), O, N, tol, &list)
                              : ag_ob_horizon(face.get(), E, 0, tol, &list);
    EXPECT_EQ(got, 0) << w.name;
    LvListPtr hold(list);
    double A[3] = {M[0], M[1], 0}, D[3] = {0, 0, 1};
    const LvLengths L = LvMeasure(
        list,
        [&](const double *X) {
          const double rad = w.sphere ? ag_v_len(X, 3) : hypot(X[0], X[1]);
          return fabs(rad - R) <= tol && fabs(ag_v_dot(X, N, 3)) <= tol && X[2] <= C[2] + tol;
        },
        w.sphere ? nullptr : A, D, tol, w.name);
    EXPECT_NEAR(L.total, 2 * each, 10 * tol) << w.name;
    if (!w.sphere) {
      EXPECT_NEAR(L.on_line, each, 10 * tol) << w.name;  // the seam line once
    }
  }
}
