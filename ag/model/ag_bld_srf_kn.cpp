/* ag_bld_srf_kn.cpp: a surface from degrees, span counts, optional knot
 * vectors and an optional control-point array.  Everything the caller
 * hands in is checked before anything is allocated; the array has no
 * length of its own, so every offset into it is computed in checked 64-bit
 * arithmetic against the documented size. */
#include <limits.h>
#include <math.h>
#include <stdint.h>

#include "ag/ag.h"
#include "ag/ag_srf_make.h"
#include "ag_o_srf.h"

static void srfkn_set(int *status, int code) {
  if (status) *status = code;
}

/* The direction's knot tolerance: AG_BLD_SRF_KN_TOL, times the domain
 * length when that exceeds 1. */
static double srfkn_tol(const double *knots, int p, int s) {
  if (!knots) return AG_BLD_SRF_KN_TOL;
  const double L = knots[p + s - 1] - knots[p - 1];
  return L <= 1.0 ? AG_BLD_SRF_KN_TOL : AG_BLD_SRF_KN_TOL * L;
}

/* 0 when the knot vector is acceptable, else -1: a domain not above the
 * tolerance, a decreasing knot or a run longer than p. */
static int srfkn_check(const double *knots, int p, int s) {
  if (!knots) return 0;
  const double L = knots[p + s - 1] - knots[p - 1];
  if (!(L > AG_BLD_SRF_KN_TOL)) return -1;
  const double tol = srfkn_tol(knots, p, s);
  const int count = s + 2 * p - 1;
  double last = knots[0];
  int run = 1;
  for (int k = 1; k < count; k++) {
    if (fabs(knots[k] - last) <= tol) {
      if (++run > p) return -1;
    } else if (knots[k] < last) {
      return -1;
    } else {
      last = knots[k];
      run = 1;
    }
  }
  return 0;
}

/* The value of line k of a direction. */
static double srfkn_value(const double *knots, int p, int s, int k) {
  if (knots) return knots[k];
  const int i = k - (p - 1);
  return i < 0 ? 0.0 : (i > s ? (double)s : (double)i);
}

/* Gives the lines of one direction their knot cells from the corner: a
 * new cell where the value leaves the tolerance of the cell before.  0, or
 * -1 when a cell cannot be had (the cells made stay on the grid and are
 * freed with it). */
static int srfkn_knots(AG_SNODE *corner, int along, const double *knots, int p, int s) {
  const double tol = srfkn_tol(knots, p, s);
  const int count = s + 2 * p - 1;
  double *cell = nullptr;
  AG_SNODE *x = corner;
  for (int k = 0; k < count && x; k++, x = ag_sn_next(x, along)) {
    const double value = srfkn_value(knots, p, s, k);
    if (!cell || fabs(value - *cell) > tol) {
      cell = (double *)ag_mem_alloc(sizeof(double));
      if (!cell) return -1;
      *cell = value;
    }
    ag_sn_set_line_knot(x, along, cell);
  }
  return 0;
}

/* The largest offset used in the array plus the point width, or -1 when
 * it does not fit in 64 bits. */
static int64_t srfkn_extent(int64_t ncu, int64_t ncv, int64_t su, int64_t sv, int64_t w) {
  const int64_t lim = INT64_MAX / 4;
  if (su > lim / (ncu > 0 ? ncu : 1) || sv > lim / (ncv > 0 ? ncv : 1)) return -1;
  return (ncv - 1) * sv + (ncu - 1) * su + w;
}

AG_SURFACE *ag_bld_srf_kn(int pu, int su, const double *knots_u, int pv, int sv,
                          const double *knots_v, int stride_u, int stride_v, const double *cp,
                          int dim, int rat, int *status) {
  srfkn_set(status, 0);
  if (pu < 1 || pu > AG_SRF_MAX_BLD_DEGREE) return srfkn_set(status, AG_BLD_SRF_KN_DEG_U), nullptr;
  if (pv < 1 || pv > AG_SRF_MAX_BLD_DEGREE) return srfkn_set(status, AG_BLD_SRF_KN_DEG_V), nullptr;
  // The node counts s + 2p - 1 of each direction and the whole grid must
  // fit the builder's int indices.
  const int64_t cols = (int64_t)su + 2 * (int64_t)pu - 1, rows = (int64_t)sv + 2 * (int64_t)pv - 1;
  if (su < 1 || cols > INT_MAX) return srfkn_set(status, AG_BLD_SRF_KN_SPANS_U), nullptr;
  if (sv < 1 || rows > INT_MAX) return srfkn_set(status, AG_BLD_SRF_KN_SPANS_V), nullptr;
  if (cols * rows > INT_MAX) return srfkn_set(status, AG_BLD_SRF_KN_SPANS_U), nullptr;
  if (srfkn_check(knots_u, pu, su)) return srfkn_set(status, AG_BLD_SRF_KN_KNOTS_U), nullptr;
  if (srfkn_check(knots_v, pv, sv)) return srfkn_set(status, AG_BLD_SRF_KN_KNOTS_V), nullptr;
  if (dim < 1 || dim > AG_SRF_MAX_DIM) return srfkn_set(status, AG_BLD_SRF_KN_NO_MEMORY), nullptr;
  const int w = dim + (rat ? 1 : 0);
  const int64_t ncu = (int64_t)pu + su, ncv = (int64_t)pv + sv;
  const int64_t step_u = stride_u < 1 ? w : stride_u;
  const int64_t step_v = stride_v < 1 ? ncu * step_u : stride_v;
  if (cp && srfkn_extent(ncu, ncv, step_u, step_v, w) < 0)
    return srfkn_set(status, AG_BLD_SRF_KN_NO_MEMORY), nullptr;
  int bld = 0;
  AG_SURFACE *srf = ag_bld_srf(dim, 0, pu, pv, su, sv, rat ? -1 : 0, rat ? -1 : 0, 0, 0, &bld);
  if (!srf) {
    srfkn_set(status, bld == AG_SRF_BLD_TOO_BIG ? AG_BLD_SRF_KN_SPANS_U : AG_BLD_SRF_KN_NO_MEMORY);
    return nullptr;
  }
  AG_SNODE *corner = ag_srf_corner(srf);
  if (!corner || srfkn_knots(corner, 1, knots_u, pu, su) ||
      srfkn_knots(corner, 0, knots_v, pv, sv)) {
    ag_db_srf(&srf);
    srfkn_set(status, AG_BLD_SRF_KN_NO_MEMORY);
    return nullptr;
  }
  bool positive = true;
  AG_SNODE *row = srf->node0;
  for (int64_t j = 0; j < ncv && row; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int64_t i = 0; i < ncu && x; i++, x = x->unext) {
      if (cp) {
        const double *src = cp + j * step_v + i * step_u;
        for (int c = 0; c < w; c++) x->Pw[c] = src[c];
        if (rat && !(src[dim] > 0.0)) positive = false;
      } else {
        for (int c = 0; c < dim; c++) x->Pw[c] = 0.0;
        if (dim >= 2) x->Pw[0] = (double)i, x->Pw[1] = (double)j;
        if (rat) x->Pw[dim] = 1.0;
      }
    }
  }
  if (cp) {
    if (rat && positive) srf->ratu = srf->ratv = 1;
    if (!rat || positive) {
      ag_srf_box(srf);
      ag_srf_set_sing(srf);
      ag_srf_set_props(srf);
      ag_srf_set_planar_type(srf);
    }
  }
  ag_srf_grid_changed();
  srf->node = srf->node0;
  return srf;
}
