/* ag_trim_face_pt.cpp: a curve's end inside a face carried on across the
 * face to its boundary, along the face's section by the plane through the
 * end that holds the end tangent and the face normal.  The section comes
 * from the zero-set tracer; the clip to the face from the curve/face
 * clipper. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_entry.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcf.h"
#include "ag/ag_xfit.h"
#include "ag/ag_zero.h"

namespace {

AG_SURFACE *tfp_plane_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_plane_dist_srf(patch, static_cast<const double *>(data));
}

/* The piece of the clipped section through E (within tol) that leaves E
 * along dir, as a new curve starting at E; null when none. */
AG_CURVE *tfp_leaving_piece(AG_TEDL *ring, const double *E, const double *dir, double tol) {
  for (AG_TEDL *n = ring; n; n = n->next == ring ? nullptr : n->next) {
    AG_CURVE *c = n->te ? ag_te_edge(n->te) : nullptr;
    if (!c) continue;
    double t = 0, X[3], D[3];
    if (ag_pt_crv_param(c, E, 0, &t) != 0 || ag_eval1_1(t, c, X, D) < 0) continue;
    if (ag_v_dist(X, E, 3) > tol) continue;
    AG_CURVE *piece = ag_crv_copy(c, nullptr);
    if (!piece) return nullptr;
    // A closed curve split at t runs from t around to t: none to cut off.
    if (ag_v_dot(D, dir, 3) < 0) ag_crv_reverse(piece), t = -t;
    AG_CURVE *before = ag_crv_split(piece, t);
    if (before == piece) {
      ag_db_crv(&piece);
      continue;
    }
    ag_db_crv(&before);
    return piece;
  }
  return nullptr;
}

}  // namespace

int ag_trim_face_pt(AG_FACE *face, AG_CURVE *crv, int end, double tol, int *status) {
  int local = 0;
  if (!status) status = &local;
  *status = 0;
  if (!face || !face->srf || !crv || !crv->bs0 || crv->dim != 3 || (end != 0 && end != 1))
    return -1;
  double d[2], E[3], D[3];
  if (ag_domain(crv, d) != 0 || ag_eval1_1(end ? d[1] : d[0], crv, E, D) < 0) return -1;
  if (ag_v_unit(D, 3) != 1) return -1;
  if (!end) ag_v_scale(-1.0, D, D, 3);
  double uv[2], S[3], N[3];
  if (ag_pt_srf_param(face->srf, E, 0, uv) < 0 ||
      ag_eval_srf_nrm_d1(uv[0], uv[1], face->srf, S, N) < 0)
    return -1;
  // Only an end that lies on the face inside its loops is carried on; one
  // on the boundary is there already.
  int on_bnd = 0;
  const int in = ag_pt_in_face(face, uv[0], uv[1], &on_bnd);
  if (ag_v_dist(S, E, 3) > tol) return -1;
  if (on_bnd || in < 0) return 0;
  if (in == 0) return -1;
  double n[3];
  ag_v_cross(D, N, n);
  if (ag_v_unit(n, 3) != 1) return -1;
  double plane[4] = {n[0], n[1], n[2], -ag_v_dot(n, E, 3)};
  AG_XSS_3D_HEADER *h = ag_bld_xss3dh(nullptr, face->srf, nullptr, nullptr, nullptr, tol);
  if (!h) return -1;
  ag_srf_zero_crvs(h, tfp_plane_fn, plane, 1, status);
  AG_CURVE *ext = nullptr;
  if (!*status && h->x_crvs) {
    for (AG_CRVS *c = h->x_crvs->crvs0; c && !ext; c = c->next == h->x_crvs->crvs0 ? nullptr : c->next) {
      int st = 0;
      AG_TEDL *ring = c->crv ? ag_x_crv_face(face, nullptr, c->crv, tol, 1, &st) : nullptr;
      ext = tfp_leaving_piece(ring, E, D, 10 * tol);
      ag_db_tedl_ring(&ring);
    }
  }
  ag_db_xss3dh(&h);
  if (*status || !ext) return -1;
  if (end) {
    ag_crvs_chain_link(crv, &ext, E);
  } else {
    // The extension runs away from the start: the curve is turned round,
    // extended at its end and turned back.
    ag_crv_reverse(crv);
    ag_crvs_chain_link(crv, &ext, E);
    ag_crv_reverse(crv);
  }
  ag_db_crv(&ext);
  ag_crv_set_form(crv);
  return 0;
}
