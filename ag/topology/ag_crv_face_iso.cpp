/* ag_crv_face_iso.cpp: the part of a surface's iso-parameter curve that
 * lies inside a trimmed face, as one 3D curve of the inside pieces in
 * increasing order: the exact iso curve of the surface cut at the line's
 * crossings with the face's loops.  Serves the face class's iso slot. */
#include <cmath>

#include "ag_o_topo.h"

/* Crossings this close to a knot are taken on it; inside intervals
 * shorter than this are dropped. */
#define AG_FACE_ISO_TOL 1e-10

/* The knot of the iso curve within the tolerance of t, else t. */
static double snap_knot(double t, const AG_SPLINE *bs) {
  for (const AG_CNODE *nd = bs->node0; nd; nd = nd->next) {
    if (std::fabs(*nd->t - t) < AG_FACE_ISO_TOL) return *nd->t;
    if (nd == bs->noden) break;
  }
  return t;
}

/* dir 1: the line u = t, pieces running in v; dir 2: v = t. */
static AG_CURVE *crv_face(int dir, double t, AG_SURFACE *srf, AG_BOUNDARY *bnd, int *status) {
  int undecided = 0;
  if (!status) status = &undecided;
  *status = 0;
  if (!srf || !bnd || srf->dim != 3) return nullptr;
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return nullptr;
  const int c = dir == 1 ? 0 : 1;
  if (t < d[c] - AG_FACE_ISO_TOL || t > d[c + 2] + AG_FACE_ISO_TOL) return nullptr;
  AG_CP_LIST *cross = nullptr;
  if (dir == 1) ag_x_bnd_uline(t, bnd, &cross, nullptr, status);
  else ag_x_bnd_vline(t, bnd, &cross, nullptr, status);
  AG_CURVE *crv = nullptr;
  AG_SPLINE *iso = nullptr;
  if (!*status && cross && cross->n >= 2) {
    iso = dir == 1 ? ag_srf_iso_bs_u(t, srf, nullptr) : ag_srf_iso_bs_v(t, srf, nullptr);
    crv = iso ? ag_bld_crv(3) : nullptr;
    // Pieces keep their own parameters: the surface's v (u) along them.
    if (crv) crv->form = -1;
  }
  const double lo = d[1 - c], hi = d[3 - c];
  for (AG_CPOINT *p = cross ? cross->cp1 : nullptr; crv && p && p->next; p = p->next->next) {
    double a = std::fmin(std::fmax(p->P[0], lo), hi);
    double b = std::fmin(std::fmax(p->next->P[0], lo), hi);
    if (b - a < AG_FACE_ISO_TOL) continue;
    a = snap_knot(a, iso);
    b = snap_knot(b, iso);
    AG_SPLINE *piece = ag_bs_sub(a, b, iso);
    if (!piece) {
      ag_db_crv(&crv);
      break;
    }
    ag_crv_add_bs(crv, piece);
  }
  if (iso) ag_db_bs(&iso);
  if (cross) ag_db_cpl(&cross);
  if (crv && !crv->bs0) ag_db_crv(&crv);
  if (crv) {
    ag_crv_count_bs(crv);
    crv->bs = crv->bs0;
    ag_crv_set_form(crv);
    ag_crv_changed(crv);
  }
  return crv;
}

AG_CURVE *ag_crv_uface(double u, AG_SURFACE *srf, AG_BOUNDARY *bnd, int *status) {
  return crv_face(1, u, srf, bnd, status);
}

AG_CURVE *ag_crv_vface(double v, AG_SURFACE *srf, AG_BOUNDARY *bnd, int *status) {
  return crv_face(2, v, srf, bnd, status);
}
