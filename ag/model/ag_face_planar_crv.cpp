/* ag_face_planar_crv.cpp: a planar face from one closed planar curve, and
 * the trimmed edge domains put back to start at 0 after a reversal. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo_ops.h"

void ag_crv_clamp_closed(AG_CURVE *crv) {
  if (!crv || crv->nbs != 1 || !crv->bs0) return;
  ag_bs_clamp(crv->bs0, 0);
  crv->bs0->form = 1;
  crv->form = 1;
}

AG_CURVE *ag_crv_span_pieces(AG_CURVE *crv) {
  if (!crv) return nullptr;
  // Cut at every interior knot, smooth or not.
  AG_CURVE *pieces = nullptr;
  const int r = ag_ob_to_crv(crv, &pieces);
  ag_db_crv(&crv);
  if (r != 0 || !pieces) {
    ag_db_crv(&pieces);
    return nullptr;
  }
  ag_crv_set_form(pieces);
  return pieces;
}

AG_FACE *ag_face_planar_crv(AG_CURVE *crv, double tol, double petol, int *status) {
  (void)tol;
  (void)petol;
  if (!crv || crv->form <= 0 || crv->dim != 3) {
    if (status) *status = AG_PLANAR_NOT_CLOSED;
    return nullptr;
  }
  double fit[3];
  if (ag_crv_planar(crv, fit) != 1) {
    if (status) *status = AG_PLANAR_NOT_PLANAR;
    return nullptr;
  }
  const double N[3] = {-fit[0], -fit[1], -fit[2]};
  double O[3];
  ag_crv_end_pt(crv, 0, O);
  // X from the two largest components of N; z leads only when strictly
  // largest, and of the other two the larger (the next on a tie).
  int k = 0;
  if (fabs(N[1]) > fabs(N[0])) k = 1;
  if (fabs(N[2]) > fabs(N[k])) k = 2;
  const int i1 = (k + 1) % 3, i2 = (k + 2) % 3;
  const int j = fabs(N[i2]) > fabs(N[i1]) ? i2 : i1;
  if (N[k] == 0.0) return nullptr;
  double X[3] = {0, 0, 0}, Y[3];
  X[k] = -N[j];
  X[j] = N[k];
  if (ag_v_unit(X, 3) != 1) return nullptr;
  ag_v_cross(N, X, Y);
  if (ag_v_unit(Y, 3) != 1) return nullptr;
  AG_CURVE *copy = ag_crv_copy(crv, nullptr);
  if (!copy) return nullptr;
  ag_crv_clamp_closed(copy);
  if (ag_ob_proj_plane(copy, O, N) < 0) {
    ag_db_crv(&copy);
    return nullptr;
  }
  AG_CURVE *pieces = ag_crv_span_pieces(copy);
  if (!pieces) return nullptr;
  AG_FACE *face = ag_face_planar(&pieces, O, N, X, Y);
  ag_db_crv(&pieces);
  return face;
}

/* Moves a curve's domain to start at s (keeping its length). */
static void start_at(AG_CURVE *c, double s) {
  double d[2];
  if (!c || ag_crv_domain(c, d) != 0 || d[0] == s) return;
  ag_crv_reparam(c, s, s + d[1] - d[0]);
}

/* The p-curve to start at 0, or to end at 0 when rev is set. */
static void pcrv_norm(AG_CURVE *p, int rev) {
  double d[2];
  if (!p || ag_crv_domain(p, d) != 0) return;
  start_at(p, rev ? -(d[1] - d[0]) : 0.0);
}

void ag_face_norm_te_domains(AG_FACE *face, int *status) {
  if (!face) return;
  ag_face_make_mono(face, status);
  if (status && *status) return;
  ag_face_each_te(face, [](AG_TEDGE *te) {
    AG_CURVE *e = ag_te_edge(te);
    if (!e) return 0;
    if (te->revedge && !te->twin && te->edge) {
      ag_crv_reverse(te->edge);
      te->revedge = 0;
    }
    start_at(e, 0.0);
    pcrv_norm(te->pedge, te->revedge);
    if (te->twin) pcrv_norm(te->twin->pedge, te->twin->revedge);
    return 0;
  });
}
