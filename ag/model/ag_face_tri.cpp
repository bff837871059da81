/* ag_face_tri.cpp: planar B-rep pieces from corner points: the triangle
 * face on a parallelogram patch, the closed band of quadrilateral faces
 * between two polygons (twinned side by side), the wedge that closes a
 * three-face band with two triangular caps, and the test that finds the
 * domain sides along which two surfaces meet.  No general shell assembly
 * here: every twin is known from the construction. */
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_planar.h"

/* ------------------------------------------------------------------------
 * Triangles
 * ------------------------------------------------------------------------ */
AG_BOUNDARY *ag_face_bnd_lines(AG_SURFACE *srf) {
  double d[4];
  if (!srf || ag_srf_domain(srf, d) != 0) return nullptr;
  const double P[3][2] = {{d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}};
  AG_TEDGE *te0 = nullptr;
  for (int k = 0; k < 3; k++) {
    AG_CURVE *pc = ag_line_crv(P[k], P[(k + 1) % 3], 2);
    AG_TEDGE *te = pc ? ag_bld_te(te0, nullptr, nullptr, nullptr, 0.0, 0, -1, 1, pc, 0.0, nullptr)
                      : nullptr;
    if (!te) {
      ag_db_crv(&pc);
      if (te0) ag_db_tes(&te0);
      return nullptr;
    }
    if (!te0) te0 = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te0);
  if (!bnd) {
    ag_db_tes(&te0);
    return nullptr;
  }
  ag_bnd_set_box(bnd);
  return bnd;
}

/* The domain of a curve: {start, end}; {0, 0} when it has none. */
static void ftri_crv_range(const AG_CURVE *crv, double *r) {
  r[0] = r[1] = 0.0;
  if (crv) ag_crv_domain(crv, r);
}

AG_FACE *ag_face_tri(const double *p0, const double *p1, const double *p2) {
  if (!p0 || !p1 || !p2) return nullptr;
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  const double tol2 = tol * tol;
  if (ag_v_dist2(p0, p1, 3) <= tol2 || ag_v_dist2(p1, p2, 3) <= tol2 ||
      ag_v_dist2(p2, p0, 3) <= tol2)
    return nullptr;
  double p3[3];
  for (int c = 0; c < 3; c++) p3[c] = p2[c] - p1[c] + p0[c];
  AG_SURFACE *srf = ag_srf_4pt(p0, p1, p2, p3);
  if (!srf) return nullptr;
  AG_BOUNDARY *bnd = ag_face_bnd_lines(srf);
  AG_FACE *face = bnd ? ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd) : nullptr;
  if (!face) {
    if (bnd) ag_db_bnd(&bnd);
    ag_db_srf(&srf);
    return nullptr;
  }
  const double *corner[3] = {p0, p1, p2};
  AG_TEDGE *te = bnd->te0;
  for (int k = 0; k < 3; k++, te = te->next) {
    AG_CURVE *edge = ag_line_crv(corner[k], corner[(k + 1) % 3], 3);
    if (!edge) {
      ag_db_face(&face);
      return nullptr;
    }
    double r[2];
    ftri_crv_range(te->pedge, r);
    ag_crv_reparam(edge, r[0], r[1]);
    edge->owner = te;
    te->edge = edge;
  }
  ag_face_box_from_srf(face);
  return face;
}

/* ------------------------------------------------------------------------
 * Bands and wedges
 * ------------------------------------------------------------------------ */
/* The k-th edge of a face's first loop (k from 0). */
static AG_TEDGE *ftri_te(AG_FACE *face, int k) {
  AG_TEDGE *te = face->ob->te0;
  while (k-- > 0) te = te->next;
  return te;
}

/* Makes te the reversed twin of owner: te loses its own 3D curve and its
 * parameter curve runs over the negated, swapped range of the shared
 * edge's. */
static void ftri_twin_reversed(AG_TEDGE *owner, AG_TEDGE *te) {
  if (te->edge) ag_db_crv(&te->edge);
  double r[2];
  ftri_crv_range(owner->edge, r);
  ag_crv_reparam(te->pedge, -r[1], -r[0]);
  te->revedge = 1;
  te->twin = owner;
  owner->twin = te;
  te->gcon = owner->gcon = 0;
}

/* Frees the faces made so far (which own their surfaces) and the
 * surfaces still loose from face_count on (unmade entries are null). */
static void ftri_free(AG_SURFACE **srfs, AG_FACE **faces, int n, int face_count) {
  for (int i = face_count; i < n; i++)
    if (srfs[i]) ag_db_srf(&srfs[i]);
  for (int i = 0; i < face_count; i++)
    if (faces[i]) ag_db_face(&faces[i]);
}

AG_SHELL *ag_sh_polyhedron(int n, const double *const *bottom, const double *const *top) {
  if (n < 3 || !bottom || !top) return nullptr;
  for (int i = 0; i < n; i++)
    if (!bottom[i] || !top[i]) return nullptr;
  const uint64_t bytes = (uint64_t)n * (sizeof(AG_SURFACE *) + sizeof(AG_FACE *));
  if (bytes > (uint64_t)SIZE_MAX / 2) return nullptr;
  AG_SURFACE *srf_stack[AG_POLYHEDRON_STACK];
  AG_FACE *face_stack[AG_POLYHEDRON_STACK];
  AG_SURFACE **srfs = srf_stack;
  AG_FACE **faces = face_stack;
  if (n > AG_POLYHEDRON_STACK) {
    srfs = (AG_SURFACE **)ag_mem_alloc((size_t)n * sizeof(AG_SURFACE *));
    faces = (AG_FACE **)ag_mem_alloc((size_t)n * sizeof(AG_FACE *));
  }
  AG_SHELL *sh = nullptr;
  int made = 0, faced = 0;
  // made and faced count the surfaces and faces built so far.
  if (srfs && faces) {
    memset(srfs, 0, (size_t)n * sizeof(AG_SURFACE *));
    memset(faces, 0, (size_t)n * sizeof(AG_FACE *));
    double vmax = 0.0;
    for (; made < n; made++) {
      const int j = (made + 1) % n;
      srfs[made] = ag_srf_4pt(bottom[made], bottom[j], top[j], top[made]);
      double d[4];
      if (!srfs[made] || ag_srf_domain(srfs[made], d) != 0) break;
      if (d[3] > vmax) vmax = d[3];
    }
    if (made == n) {
      for (; faced < n; faced++) {
        ag_srf_reparam_v(srfs[faced], 0.0, vmax);
        ag_srf_box(srfs[faced]);
        faces[faced] = ag_face_from_srf(srfs[faced]);
        if (!faces[faced]) break;
        srfs[faced] = nullptr;
      }
    }
    if (faced == n) {
      AG_FACE *ring = nullptr;
      for (int i = 0; i < n; i++) {
        ftri_twin_reversed(ftri_te(faces[i], 1), ftri_te(faces[(i + 1) % n], 3));
        ag_sh_append_face(faces[i], &ring);
      }
      sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, ring);
      if (sh) {
        for (int i = 0; i < n; i++) ag_bnd_set_box(faces[i]->ob);
        ag_sh_box_faces(sh);
      } else {
        ag_db_faces(&ring);
      }
    } else {
      ftri_free(srfs, faces, n, faced);
    }
  }
  if (srfs != srf_stack) ag_mem_free(&srfs);
  if (faces != face_stack) ag_mem_free(&faces);
  return sh;
}

/* One cap of the wedge: the triangle q0 q1 q2 on the parallelogram of
 * q0, q1, q2 and q0 - q1 + q2, its ranges those of the first two side
 * faces, its edges twinned to edge k of each side face (the cap's edge i
 * to side face i), reversed for the top.  The face, or null. */
static AG_FACE *ftri_cap(AG_SHELL *sh, AG_FACE *const *side, const double *q0, const double *q1,
                         const double *q2, int k, int top) {
  double q3[3], du[4], dv[4];
  for (int c = 0; c < 3; c++) q3[c] = q0[c] - q1[c] + q2[c];
  AG_SURFACE *srf = ag_srf_4pt(q0, q1, q2, q3);
  if (!srf || ag_srf_domain(side[0]->srf, du) != 0 || ag_srf_domain(side[1]->srf, dv) != 0) {
    ag_db_srf(&srf);
    return nullptr;
  }
  ag_srf_reparam_u(srf, du[0], du[2]);
  ag_srf_reparam_v(srf, dv[0], dv[2]);
  ag_srf_box(srf);
  AG_BOUNDARY *bnd = ag_face_bnd_lines(srf);
  AG_FACE *face = bnd ? ag_bld_face(nullptr, nullptr, nullptr, srf, top ? 0 : 1, 0, bnd) : nullptr;
  if (!face) {
    if (bnd) ag_db_bnd(&bnd);
    ag_db_srf(&srf);
    return nullptr;
  }
  AG_TEDGE *te = bnd->te0;
  for (int i = 0; i < 3; i++, te = te->next) {
    AG_TEDGE *owner = ftri_te(side[i], k);
    double r[2];
    ftri_crv_range(owner->edge, r);
    if (top) {
      ag_crv_reparam(te->pedge, -r[1], -r[0]);
    } else {
      ag_crv_reparam(te->pedge, r[0], r[1]);
    }
    te->revedge = top;
    te->twin = owner;
    owner->twin = te;
    te->gcon = owner->gcon = 0;
  }
  ag_bnd_set_box(bnd);
  ag_face_box_from_srf(face);
  ag_sh_append_face(face, &sh->f);
  face->owner = sh;
  return face;
}

AG_SHELL *ag_sh_wedge(const double *p0, const double *p1, const double *p2, const double *p3,
                      const double *p4, const double *p5) {
  if (!p0 || !p1 || !p2 || !p3 || !p4 || !p5) return nullptr;
  const double *bottom[3] = {p0, p1, p2}, *top[3] = {p3, p4, p5};
  AG_SHELL *sh = ag_sh_polyhedron(3, bottom, top);
  if (!sh) return nullptr;
  AG_FACE *side[3] = {sh->f, sh->f->next, sh->f->next->next};
  if (!ftri_cap(sh, side, p0, p1, p2, 0, 0) || !ftri_cap(sh, side, p3, p4, p5, 2, 1)) {
    AG_OB *ob = sh;
    ag_ob_delete(&ob);
    return nullptr;
  }
  sh->outer = 1;
  ag_sh_box_faces(sh);
  return sh;
}

/* ------------------------------------------------------------------------
 * Common sides
 * ------------------------------------------------------------------------ */
void ag_srf_side_samples(AG_SURFACE *srf, int side, int n, double *P) {
  double d[4];
  if (!srf || !P || n < 2 || side < 1 || side > 4 || ag_srf_domain(srf, d) != 0) return;
  // Side 1 v = vmin, 2 u = umax, 3 v = vmax, 4 u = umin; odd sides vary u.
  const int along_u = side == 1 || side == 3;
  const double fixed = side == 1 ? d[1] : side == 2 ? d[2] : side == 3 ? d[3] : d[0];
  const double a = along_u ? d[0] : d[1], b = along_u ? d[2] : d[3];
  const double step = (b - a) / (n - 1);
  for (int k = 0; k < n; k++) {
    const double s = k == n - 1 ? b : a + k * step;
    double Q[4] = {0.0, 0.0, 0.0, 0.0};
    ag_eval2_0(along_u ? s : fixed, along_u ? fixed : s, srf, Q);
    ag_v_copy(Q, P + 3 * k, 3);
  }
}

int ag_srfs_common_side(AG_SURFACE *A, AG_SURFACE *B, double tol, int *side_a, int *side_b,
                        int *dir) {
  if (!A || !B || !side_a || !side_b || !dir || !(tol > 0.0)) return -1;
  const int n = AG_COMMON_SIDE_SAMPLES;
  const double tol2 = tol * tol;
  double SA[AG_COMMON_SIDE_SAMPLES * 3], SB[AG_COMMON_SIDE_SAMPLES * 3];
  for (int a = 1; a <= 4; a++) {
    ag_srf_side_samples(A, a, n, SA);
    for (int b = 1; b <= 4; b++) {
      ag_srf_side_samples(B, b, n, SB);
      int same = 1, opposite = 1;
      for (int k = 0; k < n; k++) {
        same &= AF_PointsCoincide(3, SA + 3 * k, SB + 3 * k, tol2);
        opposite &= AF_PointsCoincide(3, SA + 3 * (n - 1 - k), SB + 3 * k, tol2);
      }
      if (same || opposite) {
        *side_a = a;
        *side_b = b;
        *dir = same ? 1 : -1;
        return 1;
      }
    }
  }
  return 0;
}
