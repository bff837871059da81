/* ag_te_gcon.cpp: whether the two faces of a twin pair meet smoothly or
 * at a crease, computed from surface normals at the ends and the middle of
 * the shared edge and cached in both edges' gcon; the cache resets; the
 * refinement of surface parameters toward the foot of a 3D point; and the
 * seam test of cut faces. */
#include <cmath>

#include "ag_o_topo.h"

/* Normals of two smooth faces agree in magnitude to this. */
#define AG_GCON_COS (1.0 - 1e-6)
/* The refinement's iteration bound and its convergence limit on the
 * squared step between the tangent-plane foot and the surface point. */
#define AG_UV_REFINE_ITERS 17
#define AG_UV_REFINE_TOL2 1e-16

/* ------------------------------------------------------------------------
 * Parameter refinement
 * ------------------------------------------------------------------------ */

int ag_srf_uv_refine(const double *P, double *uv, AG_SURFACE *srf) {
  if (!P || !uv || !srf || srf->dim != 3) return 0;
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return 0;
  const bool power = srf->stype == AG_POWER || srf->stype == AG_POWER01;
  for (int it = 0; it < AG_UV_REFINE_ITERS; it++) {
    double S[3], Su[3], Sv[3], N[3];
    int r;
    if (power) {
      double *D[3] = {S, Su, Sv};
      r = ag_eval_srf_span(uv[0], uv[1], 1, 1, srf, D);
    } else {
      r = ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv);
    }
    if (r < 0) return 0;
    ag_v_cross(Su, Sv, N);
    const double nn = ag_v_dot(N, N, 3);
    // A degenerate point has no tangent plane to project onto.
    if (nn < ag_mach_eps_sqrt) return 0;
    const double h = ag_v_dot_diff(P, S, N, 3) / nn;
    double Q[3];
    for (int k = 0; k < 3; k++) Q[k] = P[k] - h * N[k];
    double duv[2];
    if (ag_lsq_2dir(Q, S, Su, Sv, duv) == 0) return 0;
    uv[0] = std::fmin(std::fmax(uv[0] + duv[0], d[0]), d[2]);
    uv[1] = std::fmin(std::fmax(uv[1] + duv[1], d[1]), d[3]);
    if (ag_v_eq_tol2(Q, S, AG_UV_REFINE_TOL2, 3)) return 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Continuity of a twin pair
 * ------------------------------------------------------------------------ */

/* The unit normal of te's face at the p-curve end that meets the 3D
 * edge's start (at_end 0) or end (1), whose parameters go to uv; false on
 * failure. */
static bool end_normal(AG_TEDGE *te, AG_SURFACE *srf, int at_end, double *N, double *uv) {
  ag_crv_end_pt(te->pedge, te->revedge ? 1 - at_end : at_end, uv);
  double P[3];
  return ag_eval_srf_nrm_d1(uv[0], uv[1], srf, P, N) >= 0;
}

/* The parameters on te's surface of the edge point P at edge parameter t:
 * for an edge of (almost) no tolerance P inverted onto the surface from
 * the guess uv, else (or when that fails) the p-curve point there refined
 * to P's foot; false on failure. */
static bool mid_params(AG_TEDGE *te, AG_SURFACE *srf, const double *P, double t, double *uv,
                       int *status) {
  if (te->e_tol < ag_mach_eps10) {
    double Q[3] = {P[0], P[1], P[2]}, u = uv[0], v = uv[1];
    if (ag_pt_on_srf_uv2(srf, Q, &u, &v, ag_zero_6, status) == 1) {
      uv[0] = u;
      uv[1] = v;
      return true;
    }
  }
  AG_OB *pc = te->pedge;
  if (ag_eval1_0(te->revedge ? -t : t, pc, uv) < 0) return false;
  return ag_srf_uv_refine(P, uv, srf) == 1;
}

static int store(AG_TEDGE *te, int code) {
  te->gcon = code;
  if (te->twin) te->twin->gcon = code;
  return code;
}

int ag_te_gcon_compute(AG_TEDGE *te, int *status) {
  int unused = 0;
  if (!status) status = &unused;
  *status = 0;
  if (!te) return -1;
  if (!te->twin || te->twin == te) {
    te->gcon = -1;
    return -1;
  }
  AG_TEDGE *tw = te->twin;
  AG_CURVE *edge = ag_te_edge(te);
  AG_FACE *f0 = ag_te_face(te), *f1 = ag_te_face(tw);
  if (!edge || !f0 || !f1 || !f0->srf || !f1->srf || !te->pedge || !tw->pedge)
    return store(te, -1);
  AG_SURFACE *s0 = f0->srf, *s1 = f1->srf;
  double uv0[2], uv1[2];
  for (int at_end = 0; at_end < 2; at_end++) {
    double N0[3], N1[3];
    if (!end_normal(te, s0, at_end, N0, uv0) || !end_normal(tw, s1, at_end, N1, uv1))
      return store(te, -1);
    if (std::fabs(ag_v_dot(N0, N1, 3)) < AG_GCON_COS) return store(te, 0);
  }
  // The middle catches faces that are tangent at both ends but creased
  // between them.
  double d[2];
  if (ag_domain(edge, d) != 0) return store(te, -1);
  const double tm = (d[0] + d[1]) / 2;
  double P[3];
  if (ag_eval1_0(tm, edge, P) < 0) return store(te, -1);
  double N0[3], N1[3], Q[3];
  if (!mid_params(te, s0, P, tm, uv0, status) || !mid_params(tw, s1, P, tm, uv1, status))
    return store(te, -1);
  if (ag_eval_srf_nrm_d1(uv0[0], uv0[1], s0, Q, N0) < 0 ||
      ag_eval_srf_nrm_d1(uv1[0], uv1[1], s1, Q, N1) < 0)
    return store(te, -1);
  return store(te, std::fabs(ag_v_dot(N0, N1, 3)) >= AG_GCON_COS ? 1 : 0);
}

int ag_te_gcon(AG_TEDGE *te, int *status) {
  if (status) *status = 0;
  if (!te) return -1;
  if (te->gcon != -1) return te->gcon;
  return ag_te_gcon_compute(te, status);
}

void ag_face_gcon_reset(AG_FACE *face, int mode) {
  if (!face) return;
  ag_face_each_te(face, [mode](AG_TEDGE *te) {
    if (mode == 0) {
      te->gcon = -1;
      if (te->twin) te->twin->gcon = -1;
    } else if (!te->twin) {
      te->gcon = -1;
    }
    return 0;
  });
}

void ag_sh_gcon_reset(AG_SHELL *sh, int mode) {
  if (!sh) return;
  ag_ring_each(sh->f, [mode](AG_FACE *face) {
    ag_face_gcon_reset(face, mode);
    return 0;
  });
}

int ag_te_is_seam(AG_TEDGE *te) {
  if (!te || !te->twin) return 0;
  return ag_te_gcon(te, nullptr) == -2 && te->twin->owner == te->owner ? 1 : 0;
}
