/* ag_srf_map.cpp: maps of a surface's control points through a callback
 * or a matrix, point lists from arrays, and ring nodes of any record that
 * begins with its next and prev links.  Not curve transforms, which the
 * class slots do. */
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_cp_map.h"

void ag_tr_node_pair(double **pair, AG_CP_MAP_FN fn, void *data) {
  if (!pair || !fn) return;
  fn(pair[1], data);
  fn(pair[0], data);
}

void ag_srf_map_cps(AG_SURFACE *srf, AG_CP_MAP_FN fn, void *data, void *box_fn) {
  if (!srf || !fn || !srf->node0) return;
  // Cached analytic records no longer describe the moved net.
  ag_prop_free_all(&srf->prop);
  const int d = srf->dim < 3 ? srf->dim : 3;
  AG_SNODE *row = srf->node0;
  for (int j = 0; j < srf->mv + srf->nv && row; j++, row = row->vnext) {
    AG_SNODE *nd = row;
    for (int i = 0; i < srf->mu + srf->nu && nd; i++, nd = nd->unext) {
      if (!nd->Pw) continue;
      double P[3] = {0, 0, 0};
      for (int c = 0; c < d; c++) P[c] = nd->Pw[c];
      fn(P, data);
      for (int c = 0; c < d; c++) nd->Pw[c] = P[c];
    }
  }
  if (!srf->box || !box_fn) {
    // No box to map: the moved net's own.
    ag_srf_box(srf);
  } else if (box_fn != reinterpret_cast<void *>(fn)) {
    reinterpret_cast<AG_BOX_MAP_FN>(box_fn)(srf->box, data);
  } else {
    // The corners go through the point callback as points do: 3-vectors
    // (z 0 for a 2-D box), only the box's own coordinates stored back.
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int c = 0; c < d; c++) {
      lo[c] = srf->box->min[c];
      hi[c] = srf->box->max[c];
    }
    double *corners[2] = {lo, hi};
    ag_tr_node_pair(corners, fn, data);
    for (int c = 0; c < d; c++) {
      srf->box->min[c] = lo[c];
      srf->box->max[c] = hi[c];
    }
  }
}

namespace {

struct XformData {
  double **M;
  int n;
};

void xform_pt(double *P, void *data) {
  const XformData *x = static_cast<const XformData *>(data);
  double out[3];
  ag_m_xform_pt(x->M, P, out, x->n, x->n);
  for (int c = 0; c < x->n; c++) P[c] = out[c];
}

}  // namespace

void ag_srf_xform_cps(AG_SURFACE *srf, double **M) {
  if (!srf || !M || srf->dim < 1 || srf->dim > 3) return;
  XformData x = {M, srf->dim};
  ag_srf_map_cps(srf, xform_pt, &x, nullptr);
}

int ag_bld_cpl_pts(int n, const double *P, AG_CP_LIST **out) {
  if (!out) return -1;
  *out = nullptr;
  if (n < 1 || !P) return -2;
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, n, 3);
  if (!list) return -3;
  AG_CPOINT *cp = list->cp1;
  for (int i = 0; i < n && cp; i++, cp = cp->next) memcpy(cp->P, P + 3 * i, 3 * sizeof(double));
  ag_box_update(list);
  *out = list;
  return 0;
}

void *ag_bld_dbl_node(void *next, void *prev, size_t size) {
  if (size < 2 * sizeof(void *)) return nullptr;
  void **x = static_cast<void **>(ag_mem_zalloc(size));
  if (!x) return nullptr;
  void **nx = static_cast<void **>(next), **pv = static_cast<void **>(prev);
  if (!nx && !pv) {
    x[0] = x[1] = x;
    return x;
  }
  if (!pv) pv = static_cast<void **>(nx[1] ? nx[1] : nx);
  if (!nx) nx = static_cast<void **>(pv[0] ? pv[0] : pv);
  x[0] = nx;
  x[1] = pv;
  pv[0] = x;
  nx[1] = x;
  return x;
}
