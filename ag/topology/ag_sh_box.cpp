/* ag_sh_box.cpp: flat patches from three or four points and the closed
 * box shell of six such patches joined by twin edges.  Planar faces
 * bounded by curves and the caps of open shells are not here. */
#include <math.h>

#include "ag_o_topo.h"
#include "ag/ag_planar.h"

AG_SURFACE *ag_srf_pln_3pt(const double *P0, const double *P1, const double *P2) {
  if (!P0 || !P1 || !P2) return nullptr;
  double P3[3];
  for (int c = 0; c < 3; c++) P3[c] = P1[c] + P2[c] - P0[c];
  AG_SURFACE *srf = ag_srf_bilinear(P0, P2, P1, P3);
  if (!srf) return nullptr;
  // The parameters are lengths along the two edges.
  *srf->node0->u = 0;
  *srf->node0->v = 0;
  *srf->noden->u = ag_v_dist(P0, P1, 3);
  *srf->noden->v = ag_v_dist(P0, P2, 3);
  srf->stype = AG_SRF_PLANE;
  ag_srf_box(srf);
  return srf;
}

/* 1 when one side of the quadrilateral P[0..3] has collapsed (its two
 * corners within 1e-6) and the other three corners make a proper
 * triangle, which is convex whatever the corner test answers. */
static int quad_one_collapsed_side(const double *const *P) {
  int collapsed = -1;
  for (int k = 0; k < 4; k++) {
    if (ag_v_dist(P[k], P[(k + 1) % 4], 3) > ag_zero_6) continue;
    if (collapsed >= 0) return 0;
    collapsed = k;
  }
  if (collapsed < 0) return 0;
  const double *A = P[(collapsed + 1) % 4], *B = P[(collapsed + 2) % 4], *C = P[(collapsed + 3) % 4];
  return ag_3pt_degen(A, B, C, ag_zero_6, ag_zero_6, 3) == 0;
}

AG_SURFACE *ag_srf_4pt(const double *P0, const double *P1, const double *P2, const double *P3) {
  if (!P0 || !P1 || !P2 || !P3) return nullptr;
  const bool flat = ag_4pt_coplanar(P0, P1, P2, P3) != 0;
  // A flat quadrilateral must be convex: a bow-tie has no patch.  One
  // collapsed side leaves a triangle, which is a patch with a singular
  // side.
  const double *const P[4] = {P0, P1, P2, P3};
  if (flat && !quad_one_collapsed_side(P) && ag_quad_planar_convex(P0, P1, P2, P3) != 4)
    return nullptr;
  AG_SURFACE *srf = ag_srf_bilinear(P0, P3, P1, P2);
  if (!srf) return nullptr;
  const double a = ag_v_dist(P0, P1, 3), b = ag_v_dist(P3, P2, 3);
  const double c = ag_v_dist(P0, P3, 3), d = ag_v_dist(P1, P2, 3);
  *srf->node0->u = 0;
  *srf->node0->v = 0;
  *srf->noden->u = a > b ? a : b;
  *srf->noden->v = c > d ? c : d;
  srf->stype = flat ? AG_SRF_PLNQUAD : 0;
  ag_srf_box(srf);
  ag_srf_set_sing(srf);
  return srf;
}

namespace {

/* The 3D start and end of an edge: its surface at its p-curve's ends. */
bool te_ends(AG_TEDGE *te, AG_SURFACE *srf, double *A, double *B) {
  double a[2], b[2];
  ag_crv_end_pt(te->pedge, 0, a);
  ag_crv_end_pt(te->pedge, 1, b);
  return ag_eval_srf_pt(a[0], a[1], srf, A) >= 0 && ag_eval_srf_pt(b[0], b[1], srf, B) >= 0;
}

/* One face of the box on the patch from P0 along P1 and P2; with3d: the
 * loop's edges carry their 3D curves; sides: the further sides that get
 * one (-1 none).  Null when anything fails (nothing left). */
AG_FACE *box_face(const double *P0, const double *P1, const double *P2, int with3d, int s0,
                  int s1) {
  AG_SURFACE *srf = ag_srf_pln_3pt(P0, P1, P2);
  AG_BOUNDARY *bnd = srf ? ag_bnd_srf_domain(srf, with3d) : nullptr;
  AG_FACE *face = bnd ? ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd) : nullptr;
  if (!face) {
    if (bnd) ag_db_bnd(&bnd);
    ag_db_srf(&srf);
    return nullptr;
  }
  if ((s0 >= 0 && ag_bnd_set_side_edge(s0, bnd, srf) != 0) ||
      (s1 >= 0 && ag_bnd_set_side_edge(s1, bnd, srf) != 0)) {
    ag_db_face(&face);
    return nullptr;
  }
  ag_bnd_set_box(bnd);
  ag_face_box_from_srf(face);
  return face;
}

}  // namespace

AG_SHELL *ag_sh_box_pts(const double *corner, const double *extent) {
  if (!corner || !extent) return nullptr;
  double c[3], e[3];
  for (int k = 0; k < 3; k++) {
    c[k] = extent[k] < 0 ? corner[k] + extent[k] : corner[k];
    e[k] = fabs(extent[k]);
  }
  if (e[0] == 0 || e[1] == 0 || e[2] == 0) return nullptr;
  // Corner k of the box: c + (bit 0 ? dx) + (bit 1 ? dy) + (bit 2 ? dz).
  double V[8][3];
  for (int k = 0; k < 8; k++)
    for (int a = 0; a < 3; a++) V[k][a] = c[a] + ((k >> a) & 1 ? e[a] : 0.0);
  // P0, P1, P2 of each face with its outward normal P1 - P0 x P2 - P0:
  // bottom, top, y min, y max, x max, x min.
  static const int kFaces[6][3] = {{0, 2, 1}, {4, 5, 6}, {0, 1, 4}, {2, 6, 3}, {1, 3, 5}, {0, 4, 2}};
  static const int kWith3d[6] = {1, 1, 0, 0, 0, 0};
  static const int kSides[6][2] = {{-1, -1}, {-1, -1}, {1, 3}, {0, 2}, {-1, -1}, {-1, -1}};
  AG_FACE *ring = nullptr;
  for (int f = 0; f < 6; f++) {
    const int *q = kFaces[f];
    AG_FACE *face = box_face(V[q[0]], V[q[1]], V[q[2]], kWith3d[f], kSides[f][0], kSides[f][1]);
    if (!face) {
      if (ring) ag_db_faces(&ring);
      return nullptr;
    }
    ag_sh_append_face(face, &ring);
  }
  // Pair each edge without a 3D curve with the one running the other way
  // along the same box edge, which has the curve.
  AG_TEDGE *all[24];
  double ends[24][2][3];
  int n = 0;
  ag_ring_each(ring, [&](AG_FACE *face) {
    return ag_ring_each(face->ob->te0, [&](AG_TEDGE *te) {
      if (n >= 24 || !te_ends(te, face->srf, ends[n][0], ends[n][1])) return 1;
      all[n++] = te;
      return 0;
    });
  });
  const double tol = 1e-9 * (e[0] + e[1] + e[2]);
  int pairs = 0;
  for (int i = 0; i < n; i++) {
    if (all[i]->edge || all[i]->twin) continue;
    for (int j = 0; j < n; j++) {
      if (!all[j]->edge || all[j]->twin || ag_v_dist(ends[i][0], ends[j][1], 3) > tol ||
          ag_v_dist(ends[i][1], ends[j][0], 3) > tol)
        continue;
      all[i]->twin = all[j];
      all[j]->twin = all[i];
      all[i]->gcon = all[j]->gcon = 0;
      all[i]->revedge = 1;
      all[j]->revedge = 0;
      ag_crv_dom_negshift(all[i]->pedge);
      pairs++;
      break;
    }
  }
  AG_SHELL *sh = n == 24 && pairs == 12 ? ag_bld_sh(nullptr, nullptr, nullptr, 1, ring) : nullptr;
  if (!sh) {
    ag_db_faces(&ring);
    return nullptr;
  }
  ag_ring_each(ring, [](AG_FACE *face) {
    ag_bnd_set_box(face->ob);
    return 0;
  });
  ag_sh_box_faces(sh);
  return sh;
}

/* ------------------------------------------------------------------------
 * Planar faces bounded by a curve
 * ------------------------------------------------------------------------ */

AG_CURVE *ag_crv_to_plane_uv(AG_CURVE *crv, const double *O, const double *X, const double *Y,
                             const double *N) {
  if (!crv || crv->dim != 3 || !crv->bs0 || !O || !X || !Y || !N) return nullptr;
  // The dual axes: the first two columns of the inverse of rows X, Y, N.
  double a0[3], a1[3], a2[3], b0[3], b1[3], b2[3], det;
  for (int c = 0; c < 3; c++) {
    a0[c] = X[c];
    a1[c] = Y[c];
    a2[c] = N[c];
  }
  double *A[3] = {a0, a1, a2}, *B[3] = {b0, b1, b2};
  if (ag_m_invert(A, 3, B, &det) != 0) return nullptr;
  const double Xd[3] = {b0[0], b1[0], b2[0]}, Yd[3] = {b0[1], b1[1], b2[1]};
  const double ou = ag_v_dot(O, Xd, 3), ov = ag_v_dot(O, Yd, 3);
  AG_CURVE *uv = static_cast<AG_CURVE *>(ag_ob_copy(crv));
  if (!uv) return nullptr;
  AG_SPLINE *bs = uv->bs0;
  for (int i = 0; i < uv->nbs && bs; i++, bs = bs->next) {
    for (AG_CNODE *nd = bs->node0; nd && nd->Pw; nd = nd->next) {
      // A homogeneous point carries its weight on the origin's part too.
      const double w = bs->rat == -1 ? nd->Pw[3] : 1.0;
      const double u = ag_v_dot(nd->Pw, Xd, 3) - w * ou, v = ag_v_dot(nd->Pw, Yd, 3) - w * ov;
      nd->Pw[0] = u;
      nd->Pw[1] = v;
      nd->Pw[2] = 0;
    }
  }
  ag_crv_drop_coord(uv, 2);
  for (bs = uv->bs0; bs; bs = bs->next == uv->bs0 ? nullptr : bs->next) {
    ag_bs_changed(bs);
    ag_box_update(bs);
  }
  if (uv->form == 0) {
    double S[2], E[2];
    ag_crv_end_pt(uv, 0, S);
    ag_crv_end_pt(uv, 1, E);
    if (ag_v_eq_rel(S, E, 2)) uv->form = 1;
  }
  ag_crv_changed(uv);
  return uv;
}

AG_BOUNDARY *ag_face_planar_bnd(AG_CURVE *crv, const double *O, const double *N, const double *X,
                                const double *Y) {
  if (!crv || !O || !N || !X || !Y) return nullptr;
  double Nu[3] = {N[0], N[1], N[2]};
  if (ag_v_unit(Nu, 3) != 1) return nullptr;
  AG_CURVE *uv = ag_crv_to_plane_uv(crv, O, X, Y, Nu);
  if (!uv) return nullptr;
  // One edge per piece: the 3D piece as edge, its image as p-curve.
  AG_TEDGE *first = nullptr;
  AG_SPLINE *b3 = crv->bs0, *b2 = uv->bs0;
  bool ok = crv->nbs == uv->nbs;
  for (int i = 0; ok && i < crv->nbs; i++, b3 = b3->next, b2 = b2->next) {
    AG_SPLINE *s3 = ag_bs_copy(b3, nullptr, nullptr), *s2 = ag_bs_copy(b2, nullptr, nullptr);
    AG_CURVE *e = s3 ? ag_crv_from_bs(s3) : nullptr, *p = s2 ? ag_crv_from_bs(s2) : nullptr;
    if (!e && s3) ag_db_bs(&s3);
    if (!p && s2) ag_db_bs(&s2);
    AG_TEDGE *te = e && p ? ag_bld_te(first, nullptr, nullptr, e, 0, 0, -1, 0, p, 0, nullptr)
                          : nullptr;
    if (!te) {
      ag_db_crv(&e);
      ag_db_crv(&p);
      ok = false;
      break;
    }
    if (!first) first = te;
  }
  ag_db_crv(&uv);
  AG_BOUNDARY *bnd = ok ? ag_bld_bnd(nullptr, nullptr, nullptr, 0, first) : nullptr;
  if (!bnd) {
    if (first) ag_db_tes(&first);
    return nullptr;
  }
  ag_bnd_set_box(bnd);
  return bnd;
}

AG_FACE *ag_face_planar(AG_CURVE **crv, const double *O, const double *N, const double *X,
                        const double *Y) {
  if (!crv || !*crv || !O || !N || !X || !Y) return nullptr;
  double Nu[3] = {N[0], N[1], N[2]};
  if (ag_v_unit(Nu, 3) != 1) return nullptr;
  AG_CURVE *c = *crv;
  // The outer loop runs counter-clockwise seen from the tip of N.
  if (ag_crv_winding(c, Nu) < 0) ag_crv_reverse(c);
  AG_BOUNDARY *bnd = ag_face_planar_bnd(c, O, Nu, X, Y);
  if (!bnd) return nullptr;
  // The patch covers the loop's box in the plane's coordinates.
  const AG_MMBOX *box = bnd->box;
  AG_SURFACE *srf = nullptr;
  if (box) {
    const double lx = ag_v_len(X, 3), ly = ag_v_len(Y, 3);
    double P0[3], P1[3], P2[3];
    for (int k = 0; k < 3; k++) {
      P0[k] = O[k] + box->min[0] / lx * X[k] + box->min[1] / ly * Y[k];
      P1[k] = P0[k] + (box->max[0] - box->min[0]) / lx * X[k];
      P2[k] = P0[k] + (box->max[1] - box->min[1]) / ly * Y[k];
    }
    srf = ag_srf_pln_3pt(P0, P1, P2);
    if (srf) {
      *srf->node0->u = box->min[0];
      *srf->noden->u = box->max[0];
      *srf->node0->v = box->min[1];
      *srf->noden->v = box->max[1];
    }
  }
  AG_FACE *face = srf ? ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd) : nullptr;
  if (!face) {
    ag_db_srf(&srf);
    ag_db_bnd(&bnd);
    return nullptr;
  }
  int status = 0;
  ag_face_make_mono(face, &status);
  if (status) {
    ag_db_face(&face);
    return nullptr;
  }
  ag_face_box_from_srf(face);
  // The face holds the curve's pieces now.
  ag_db_crv(crv);
  return face;
}
