/* ag_o_srf_pt.cpp: the AG_SURFACE class slots that reach the surface's
 * geometry through other modules: the point-on-surface test (span by span
 * through bi-Bezier patches), the iso curves and the visit that shows
 * them.  The record side of the class is in ag_o_srf.cpp. */
#include "ag_bsrep.h"
#include "ag_o_srf.h"

/* One span (the one at s->node) against P: 1 with its parameters in uv
 * when P lies on the span's patch within tol, 0 when not, -1 when the
 * patch, its bound or the solve fails.  An empty span answers 0. */
static int srf_span_pt_on(AG_SURFACE *s, const double *P, double tol, double *uv) {
  int status = 0;
  AG_BSREP *rec = ag_bsrep_from_span(s, &status);
  if (!rec) return status ? -1 : 0;
  AG_PATCH_BOUND bound = {};
  int result = 0;
  double st[2];
  if (ag_srf_patch_bound(rec->first, &bound, &status) != 0 || status) {
    result = -1;
  } else if (ag_patch_pt_near(&bound, P, tol, st)) {
    AG_BIPLY_PT out = {};
    ag_pt_biply(P, rec, tol, &out, &status);
    if (status) {
      result = -1;
    } else if (out.found) {
      uv[0] = out.uv[0];
      uv[1] = out.uv[1];
      result = 1;
    } else {
      // The Newton foot of the patch search gives up where its step is
      // held at the patch's edge, so a point on a span's side (or corner)
      // would be missed: such a point is settled by the patch's global
      // inversion, which snaps onto the ends.
      double u = out.uv[0], v = out.uv[1], d = 0.0;
      if (ag_pt_on_srf_tol(rec->first, P, &u, &v, tol, &d, &status) == 1 && !status) {
        uv[0] = u;
        uv[1] = v;
        result = 1;
      } else if (status) {
        result = -1;
      }
    }
  }
  ag_bsrep_free(&rec);
  return result;
}

int ag_srf_pt_on(AG_OB *ob, const double *P, double tol, double *uv) {
  AG_SURFACE *s = Srf(ob);
  if (!s || !P || !s->node0 || !s->noden) return -1;
  const AG_MMBOX *box = ag_box(ob);
  if (!box) return -1;
  if (!ag_box_pt_near(box, P, tol * tol, s->dim)) return 0;
  double scratch[2];
  if (!uv) uv = scratch;
  // Spans row by row from node0, increasing u within a row; the cursor is
  // the span's start while it is tested and comes back afterwards.
  AG_SNODE *const cursor = s->node;
  int result = 0;
  AG_SNODE *row = s->node0;
  for (int j = 0; j < s->nv && row && result == 0; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int i = 0; i < s->nu && x && result == 0; i++, x = x->unext) {
      s->node = x;
      result = srf_span_pt_on(s, P, tol, uv);
    }
  }
  s->node = cursor;
  return result;
}

AG_OB *ag_srf_iso(AG_OB *ob, double t, int direction) {
  AG_SURFACE *s = Srf(ob);
  return direction == 1 ? ag_srf_iso_bs_u(t, s, nullptr) : ag_srf_iso_bs_v(t, s, nullptr);
}

int ag_srf_visit(AG_OB *ob) {
  const int result = ag_pob2_visit_isos(ob);
  double d[4];
  if (ag_domain(ob, d) != 0) return -1;
  // The outline: u = umin, v = vmin, u = umax, v = vmax.
  static const int kDirection[4] = {1, 2, 1, 2};
  for (int k = 0; k < 4; k++) {
    AG_OB *iso = ag_iso_crv(ob, d[k], kDirection[k]);
    const int visited = ag_ob_visit(iso);
    ag_ob_delete(&iso);
    if (visited != 0) return -1;
  }
  return result;
}
