/* consol18.cpp: the plane, box and primitive solid entries (plane patch,
 * boxes, extrusion of a surface-like object, cylinder, cone, torus, tube)
 * and the two-patch sphere, which is built here in full from its table.
 * The surfaces and shells of the other primitives come from their
 * builders; these entries validate and settle the result's form. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_numeric.h"
#include "ag_entry_int.h"

int ag_con_plane(const double *P0, const double *P1, const double *P2, AG_SURFACE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !P1 || !P2) return -2;
  double degrees = AG_TOL_ANGLE_START;
  ag_tol_angle(&degrees);
  const int degen = ag_3pt_degen(P0, P1, P2, degrees * AG_DEG_TO_RAD, ag_zero_6, 3);
  if (degen == 1) return -4;
  if (degen != 0) return -3;
  AG_SURFACE *srf = ag_srf_pln_3pt(P0, P1, P2);
  if (!srf) return -5;
  return ag_entry_finish(srf, out);
}

int ag_con_box(const double *P0, const double *P1, const double *P2, const double *P3,
               const double *H, AG_SHELL **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !P1 || !P2 || !P3 || !H) return -2;
  if (ag_entry_zero_vec(H)) return -3;
  AG_SURFACE *base = nullptr;
  if (ag_con_srf_4pt(P0, P1, P2, P3, &base) != 0) return -4;
  AG_SHELL *sh = nullptr;
  const int rc = ag_face_from_ob_dir(base, H, &sh);
  ag_ob_delete_as(&base);
  if (rc != 0) {
    ag_ob_delete_as(&sh);
    return -5;
  }
  *out = sh;
  return 0;
}

int ag_con_box_xyz(const double *corner, const double *E, AG_SHELL **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!corner || !E) return -2;
  if (ag_v_len(E, 3) <= ag_zero_6) return -3;
  // An axis without extent is refused whatever the corner; negative
  // extents go to the builder, which runs them back from the corner.
  static const int kAxisCode[3] = {-6, -5, -4};
  for (int axis = 2; axis >= 0; axis--)
    if (fabs(E[axis]) <= ag_zero_6) return kAxisCode[axis];
  AG_SHELL *sh = ag_sh_box_pts(corner, E);
  if (!sh) return -7;
  return ag_entry_finish(sh, out);
}

int ag_face_from_ob_dir(AG_OB *ob, const double *V, AG_SHELL **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob || !V) return -2;
  if (ag_entry_zero_vec(V)) return -3;
  double d[4], N[3];
  if (ag_domain(ob, d) < 0) return -4;
  if (ag_eval2_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), ob, 1, N) < 0) return -4;
  const double dot = ag_v_dot(N, V, 3);
  if (dot == 0.0) return -5;
  AG_FACE *face = nullptr;
  if (ag_ob_to_face(ob, &face) != 0 || !face) return -6;
  if (dot < 0.0) face->flipnorm = !face->flipnorm;
  AG_SHELL *sh = ag_face_extrude_sh(&face, V);
  ag_ob_delete_as(&face);
  // A failed extrusion is a failure, whether or not results are checked.
  if (!sh) return -6;
  return ag_entry_finish(sh, out);
}

/* The last steps of the cylinder and cone: the open surface or, with cap,
 * the capped shell (1 and the open surface when capping fails), then the
 * result check on whichever is returned. */
static int consol_cap_finish(AG_SURFACE *srf, int cap, AG_OB **out) {
  int code = 0;
  AG_OB *res = srf;
  if (cap) {
    AG_SHELL *sh = nullptr;
    if (ag_cap_srf_sh(srf, &sh) == 0 && sh) {
      ag_ob_delete_as(&srf);
      res = sh;
    } else {
      ag_ob_delete_as(&sh);
      code = 1;
    }
  }
  const int rc = ag_result_check(&res);
  *out = res;
  return rc != 0 ? rc : code;
}

int ag_con_cylinder(const double *B, const double *T, double r, int cap, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!B || !T || r == 0.0) return -2;
  int status = 0;
  AG_SURFACE *srf = ag_srf_cylinder(B, T, r, &status);
  if (status != 0 || !srf) {
    ag_ob_delete_as(&srf);
    return -3;
  }
  return consol_cap_finish(srf, cap, out);
}

int ag_con_cone(const double *B, const double *T, double r0, double r1, int cap,
                AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!B || !T) return -2;
  if (!(r0 > ag_zero_6)) return -3;
  if (r1 < 0.0) return -4;
  if (ag_v_dist(B, T, 3) <= ag_zero_6) return -5;
  int status = 0;
  AG_SURFACE *srf = ag_srf_cone(B, T, r0, r1, &status);
  if (status != 0 || !srf) {
    ag_ob_delete_as(&srf);
    return -6;
  }
  return consol_cap_finish(srf, cap, out);
}

int ag_con_torus(const double *c, const double *axis, double a, double b, AG_SURFACE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!c || !axis || a == 0.0 || b == 0.0) return -2;
  if (ag_v_len(axis, 3) < ag_zero_6) return -3;
  int status = 0;
  AG_SURFACE *srf = ag_srf_torus(c, axis, a + b, b, &status);
  if (status != 0 || !srf) {
    ag_ob_delete_as(&srf);
    return -4;
  }
  return ag_entry_finish(srf, out);
}

int ag_con_tube(const double *A, const double *B, double r, double t, int variant,
                AG_SHELL **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!A || !B || r == 0.0 || t == 0.0) return -2;
  if (variant < 0 || variant > 2) variant = 0;
  int status = 0;
  AG_SURFACE *srf = ag_bld_tube_srfs(A, B, r, t, variant, ag_zero_6, &status);
  if (status != 0 || !srf) {
    ag_ob_delete_as(&srf);
    return -3;
  }
  AG_SHELL *sh = ag_srf_to_sh(&srf);
  ag_ob_delete_as(&srf);
  if (!sh) return -4;
  return ag_entry_finish(sh, out);
}

/* ------------------------------------------------------------------------
 * The sphere: two congruent patches, each a 270 by 90 degree band of the
 * sphere of radius sqrt(2) trimmed by a rounded loop, the second turned
 * by (x, y, z) -> (-x, z, y), joined along one seam of eight quarter
 * circles on the faces of the cube [-1, 1]^3.
 * ------------------------------------------------------------------------ */

#define SPH_TABLE_RADIUS 1.4142135623730951
#define SPH_COS45 0.7071067811865476
#define SPH_PE_TOL_FACTOR 0.001414213562373095
#define SPH_SCALE_FACTOR 0.7071067811865475

/* The first control row (u = 0, z = 1): x, y and the weight of each of the
 * nine points along v. */
static const double kSphRow[9][3] = {
    {SPH_COS45, SPH_COS45, 1.0},           {0.41421356237309503, 1.0, 0.9238795325112867},
    {0.0, 1.0, 1.0},                       {-1.0, 1.0, SPH_COS45},
    {-1.0, 0.0, 1.0},                      {-1.0, -1.0, SPH_COS45},
    {0.0, -1.0, 1.0},                      {0.41421356237309503, -1.0, 0.9238795325112867},
    {SPH_COS45, -SPH_COS45, 1.0}};

/* The trim loop in (u, v): eight pieces on [k - 1, k], the sides lines.
 * The rounded corners (three points: the ends and the corner of their
 * box) are not drawn from their points: a quarter ellipse through them
 * strays up to 0.0076 radii from the seam, beyond the tedge's tolerance,
 * and leaves gaps of 0.39 % of the sphere's area between the two faces.
 * They are built from the seam itself (sph_corner_spline). */
struct SphLoopPiece {
  int npts;
  double uv[3][2];
};
static const SphLoopPiece kSphLoop[8] = {
    {3, {{0, 1}, {0, 0.5}, {1, 0.5}}}, {3, {{1, 0.5}, {2, 0.5}, {2, 1}}},
    {2, {{2, 1}, {2, 2}, {0, 0}}},     {2, {{2, 2}, {2, 3}, {0, 0}}},
    {3, {{2, 3}, {2, 3.5}, {1, 3.5}}}, {3, {{1, 3.5}, {0, 3.5}, {0, 3}}},
    {2, {{0, 3}, {0, 2}, {0, 0}}},     {2, {{0, 2}, {0, 1}, {0, 0}}}};

/* The seam: eight quarter circles of radius 1, each in a face plane of the
 * cube. */
static const double kSphSeam[8][3][3] = {
    {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}},       {{1, 1, 0}, {1, 1, -1}, {0, 1, -1}},
    {{0, 1, -1}, {-1, 1, -1}, {-1, 0, -1}},  {{-1, 0, -1}, {-1, -1, -1}, {0, -1, -1}},
    {{0, -1, -1}, {1, -1, -1}, {1, -1, 0}},  {{1, -1, 0}, {1, -1, 1}, {0, -1, 1}},
    {{0, -1, 1}, {-1, -1, 1}, {-1, 0, 1}},   {{-1, 0, 1}, {-1, 1, 1}, {0, 1, 1}}};

/* A spline alone in its ring from knots at the m + n control nodes (equal
 * neighbours share one knot) and its points (weights in w when rat). */
static AG_SPLINE *sph_spline(int dim, int m, int n, int rat, int ctype, const double *knots,
                             const double *P, const double *w) {
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, ctype, m, n, rat, 0);
  if (!bs) return nullptr;
  if (ag_set_node0(bs, knots[0], P, w ? w[0] : 1.0) != 0) {
    ag_ob_delete_as(&bs);
    return nullptr;
  }
  for (int k = 1; k < m + n; k++) {
    const double *t = knots[k] == knots[k - 1] ? nullptr : &knots[k];
    if (ag_set_node_next(bs, t, P + k * dim, w ? w[k] : 1.0) != 0) {
      ag_ob_delete_as(&bs);
      return nullptr;
    }
  }
  ag_bs_changed(bs);
  return bs;
}

/* One sphere patch of the table size; rotated maps every control point by
 * (x, y, z) -> (-x, z, y). */
static AG_SURFACE *sph_patch(int rotated) {
  static const double kU[3] = {0, 2, 2};
  static const double kV[9] = {0.5, 1, 1, 2, 2, 3, 3, 3.5, 3.5};
  static const double kZero[27] = {0};
  AG_SPLINE *bu = sph_spline(3, 2, 1, 1, 0, kU, kZero, nullptr);
  AG_SPLINE *bv = sph_spline(3, 2, 7, 1, 0, kV, kZero, nullptr);
  AG_SURFACE *srf = bu && bv ? ag_bld_srf_kn2bs(3, bu, bv) : nullptr;
  ag_ob_delete_as(&bu);
  ag_ob_delete_as(&bv);
  if (!srf) return nullptr;
  srf->stype = AG_SRF_SPHERE;
  // Rows of constant u: z = 1, 0, -1; the middle row doubled in x and y,
  // its weights times cos 45 degrees.
  static const double kRowZ[3] = {1.0, 0.0, -1.0};
  for (int i = 0; i < 3; i++) {
    const double xy = i == 1 ? 2.0 : 1.0, wf = i == 1 ? SPH_COS45 : 1.0;
    for (int j = 0; j < 9; j++) {
      AG_SNODE *nd = ag_snode_at(srf, i, j);
      if (!nd || !nd->Pw) {
        ag_ob_delete_as(&srf);
        return nullptr;
      }
      const double x = xy * kSphRow[j][0], y = xy * kSphRow[j][1], z = kRowZ[i];
      nd->Pw[0] = rotated ? -x : x;
      nd->Pw[1] = rotated ? z : y;
      nd->Pw[2] = rotated ? y : z;
      nd->Pw[3] = wf * kSphRow[j][2];
    }
  }
  if (ag_srf_box(srf) != 0) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  ag_srf_set_props(srf);
  ag_srf_set_sing(srf);
  return srf;
}

/* A closed curve (form 1) of dimension dim from eight one-span pieces;
 * null (pieces freed) when any is missing. */
static AG_CURVE *sph_ring_curve(int dim, AG_SPLINE **pieces, int count) {
  AG_CURVE *crv = ag_bld_crv(dim);
  for (int k = 0; k < count; k++) {
    if (!crv || !pieces[k]) {
      for (int j = k; j < count; j++) ag_ob_delete_as(&pieces[j]);
      ag_ob_delete_as(&crv);
      return nullptr;
    }
    ag_crv_add_bs(crv, pieces[k]);
  }
  crv->form = 1;
  crv->bs = crv->bs0;
  ag_crv_changed(crv);
  return crv;
}

/* The seam's piece k (0 to 7) at its local parameter s in [0, 1]: a
 * rational quadratic quarter circle of weights 1, cos 45 degrees, 1 runs
 * through the angle pi/4 + 2 atan((2s - 1) tan(pi/8)) from its start. */
static void sph_seam_pt(int k, double s, double *Q) {
  const double(*P)[3] = kSphSeam[k];
  const double a = AG_PI / 4 + 2.0 * atan((2.0 * s - 1.0) * tan(AG_PI / 8));
  const double ca = cos(a), sa = sin(a);
  for (int i = 0; i < 3; i++) {
    const double c = P[0][i] + P[2][i] - P[1][i];
    Q[i] = c + ca * (P[0][i] - c) + sa * (P[2][i] - c);
  }
}

/* The (u, v) of the table patch at the point Q of its sphere, with v in
 * the patch's span [v0, v0 + 0.5] (a 45 degree span of longitudes
 * centred at mid): the patch is a tensor product of two rational
 * quadratic circular arcs, on each of which tan(half the angle from the
 * middle) runs linearly with the parameter. */
static void sph_patch_uv(const double *Q, double v0, double mid, double *uv) {
  double z = Q[2] / SPH_TABLE_RADIUS;
  z = z > 1.0 ? 1.0 : z < -1.0 ? -1.0 : z;
  uv[0] = 1.0 - tan(asin(z) / 2) / tan(AG_PI / 8);
  double lon = atan2(Q[1], Q[0]);
  if (lon < 0.0) lon += 2 * AG_PI;
  uv[1] = v0 + 0.25 * (1.0 + tan((lon - mid) / 2) / tan(AG_PI / 16));
}

/* Loop piece k's point in (u, v) at s: the preimage of the seam. */
static void sph_corner_pt(int k, double s, double *uv) {
  const int north = k < 2;
  double Q[3];
  sph_seam_pt(k, s, Q);
  sph_patch_uv(Q, north ? 0.5 : 3.0, (north ? 67.5 : 292.5) * AG_PI / 180, uv);
}

/* Each rounded corner of the trim loop: its spans and their degree (the
 * model file keeps degrees up to 15). */
#define SPH_CORNER_SPANS 3
#define SPH_CORNER_DEG 13

/* A span [k + s0, k + s1] of a rounded corner of the trim loop: the
 * Bezier span through the exact preimage of the seam's piece k at the
 * seam's own parameters at Chebyshev points of [s0, s1] (the preimage is
 * analytic there, so the span converges geometrically with its degree);
 * the loop's image meets the seam at every parameter, not only at the
 * piece ends.  The span's ends are the preimage's ends exactly. */
static AG_SPLINE *sph_corner_spline(int k, double s0, double s1) {
  const int n = SPH_CORNER_DEG, m = n + 1;
  double B[SPH_CORNER_DEG + 1][SPH_CORNER_DEG + 1], uv[SPH_CORNER_DEG + 1][2];
  for (int j = 0; j < m; j++) {
    const double s = j == 0 ? 0.0 : j == n ? 1.0 : 0.5 - 0.5 * cos(AG_PI * j / n);
    // Bernstein values at s by de Casteljau's triangle of the basis.
    double *b = B[j];
    b[0] = 1.0;
    for (int d = 1; d <= n; d++) {
      b[d] = s * b[d - 1];
      for (int i = d - 1; i > 0; i--) b[i] = (1 - s) * b[i] + s * b[i - 1];
      b[0] *= 1 - s;
    }
    sph_corner_pt(k, s0 + (s1 - s0) * s, uv[j]);
  }
  // The collocation system, once per coordinate (the solver works in place).
  double P[(SPH_CORNER_DEG + 1) * 2], knots[SPH_CORNER_DEG + 1];
  for (int q = 0; q < 2; q++) {
    double A[SPH_CORNER_DEG + 1][SPH_CORNER_DEG + 1], *rows[SPH_CORNER_DEG + 1];
    double rhs[SPH_CORNER_DEG + 1], x[SPH_CORNER_DEG + 1];
    for (int j = 0; j < m; j++) {
      for (int i = 0; i < m; i++) A[j][i] = B[j][i];
      rows[j] = A[j];
      rhs[j] = uv[j][q];
    }
    if (!ag_lin_solve_n(rows, rhs, x, m)) return nullptr;
    for (int i = 0; i < m; i++) P[2 * i + q] = x[i];
  }
  // The ends interpolate exactly; take them from the preimage itself.
  P[0] = uv[0][0];
  P[1] = uv[0][1];
  P[2 * n] = uv[n][0];
  P[2 * n + 1] = uv[n][1];
  knots[0] = k + s0;
  for (int i = 1; i <= n; i++) knots[i] = k + s1;
  return sph_spline(2, n, 1, 0, AG_BEZIER, knots, P, nullptr);
}

static AG_CURVE *sph_trim_loop(void) {
  AG_SPLINE *pieces[8 * SPH_CORNER_SPANS];
  int count = 0;
  for (int k = 0; k < 8; k++) {
    const SphLoopPiece &p = kSphLoop[k];
    if (p.npts == 3) {
      for (int i = 0; i < SPH_CORNER_SPANS; i++)
        pieces[count++] = sph_corner_spline(k, (double)i / SPH_CORNER_SPANS, (i + 1.0) / SPH_CORNER_SPANS);
    } else {
      const double kn[2] = {(double)k, k + 1.0};
      pieces[count++] = sph_spline(2, 1, 1, 0, AG_LINE, kn, &p.uv[0][0], nullptr);
    }
  }
  return sph_ring_curve(2, pieces, count);
}

static AG_CURVE *sph_seam(void) {
  static const double kArcW[3] = {1.0, SPH_COS45, 1.0};
  AG_SPLINE *pieces[8];
  for (int k = 0; k < 8; k++) {
    const double kn[3] = {(double)k, k + 1.0, k + 1.0};
    pieces[k] = sph_spline(3, 2, 1, 1, AG_CIRCLE, kn, &kSphSeam[k][0][0], kArcW);
  }
  return sph_ring_curve(3, pieces, 8);
}

/* Face A and face B with their twin tedges, in one face ring; null with
 * everything freed when memory runs out. */
static AG_FACE *sph_faces(int flip, double pe_tol) {
  AG_SURFACE *sa = sph_patch(0), *sb = sph_patch(1);
  AG_CURVE *seam = sph_seam(), *la = sph_trim_loop(), *lb = sph_trim_loop();
  AG_TEDGE *ta = nullptr, *tb = nullptr;
  AG_BOUNDARY *ba = nullptr, *bb = nullptr;
  AG_FACE *fa = nullptr, *fb = nullptr;
  if (sa && sb && seam && la && lb) {
    // Face B's loop runs on [-8, 0]: piece k on [k - 9, k - 8].
    ag_crv_set_start(-8.0, lb);
    ta = ag_bld_te(nullptr, nullptr, nullptr, seam, 0.0, 0, 2, 1, la, pe_tol, nullptr);
    if (ta) {
      seam = la = nullptr;
      tb = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 1, 2, 1, lb, pe_tol, ta);
      if (tb) lb = nullptr;
    }
  }
  if (ta && tb) ba = ag_bld_bnd(nullptr, nullptr, nullptr, 0, ta);
  if (ba) bb = ag_bld_bnd(nullptr, nullptr, nullptr, 0, tb);
  if (bb) fa = ag_bld_face(nullptr, nullptr, nullptr, sa, flip, 0, ba);
  if (fa) {
    sa = nullptr;
    ba = nullptr;
    ta = nullptr;
    fb = ag_bld_face(fa, nullptr, nullptr, sb, flip, 0, bb);
  }
  if (fb) return fa;
  // Out of memory somewhere: free what was made, twins unhooked first.
  if (ta) ta->twin = nullptr;
  if (tb) tb->twin = nullptr;
  if (fa) {
    fa->ob->te0->twin = nullptr;
    ag_ob_delete_as(&fa);
  }
  if (bb) {
    ag_ob_delete_as(&bb);
    tb = nullptr;
  }
  if (ba) {
    ag_ob_delete_as(&ba);
    ta = nullptr;
  }
  ag_ob_delete_as(&tb);
  ag_ob_delete_as(&ta);
  ag_ob_delete_as(&sa);
  ag_ob_delete_as(&sb);
  ag_ob_delete_as(&seam);
  ag_ob_delete_as(&la);
  ag_ob_delete_as(&lb);
  return nullptr;
}

AG_SHELL *ag_sh_conic(const double *centre, double radius) {
  if (radius == 0.0) radius = SPH_TABLE_RADIUS;
  const int inside_out = radius < 0.0;
  radius = fabs(radius);
  AG_FACE *faces = sph_faces(inside_out, radius * SPH_PE_TOL_FACTOR);
  if (!faces) return nullptr;
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, inside_out ? -1 : 1, faces);
  if (!sh) {
    faces->ob->te0->twin = nullptr;
    faces->next->ob->te0->twin = nullptr;
    ag_db_faces(&faces);
    return nullptr;
  }
  const double lo[3] = {-SPH_TABLE_RADIUS, -SPH_TABLE_RADIUS, -SPH_TABLE_RADIUS};
  const double hi[3] = {SPH_TABLE_RADIUS, SPH_TABLE_RADIUS, SPH_TABLE_RADIUS};
  ag_box_set(sh, lo, hi);
  static const double kOrigin[3] = {0.0, 0.0, 0.0};
  if (fabs(radius - SPH_TABLE_RADIUS) > SPH_TABLE_RADIUS * ag_mach_eps)
    ag_scale(sh, kOrigin, radius * SPH_SCALE_FACTOR);
  if (centre && !ag_entry_zero_vec(centre)) ag_translate(sh, centre);
  return sh;
}
