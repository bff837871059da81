// blend_edges.cpp: classifying a trimmed edge by the parameter line it
// follows on its face's surface, from the box of its parameter curve.
#include "commands/blend_edges.h"

int32_t ClassifyEdgeOnSurfaceSide(AG_FACE *face, AG_CURVE *pcurve) {
  if (!face || !face->srf || !pcurve) return EDGE_NOT_ISO;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, d[4];
  if (ag_box_get(pcurve, lo, hi) < 0 || ag_domain(face->srf, d) < 0) return EDGE_NOT_ISO;
  const double tol = EDGE_ISO_TOL;
  if (hi[0] - lo[0] < tol) {
    if (hi[0] - d[0] < tol) return EDGE_UMIN_SIDE;
    if (d[2] - lo[0] < tol) return EDGE_UMAX_SIDE;
    return EDGE_INTERIOR_U;
  }
  if (hi[1] - lo[1] >= tol) return EDGE_NOT_ISO;
  if (hi[1] - d[1] < tol) return EDGE_VMIN_SIDE;
  if (d[3] - lo[1] < tol) return EDGE_VMAX_SIDE;
  return EDGE_INTERIOR_V;
}

int32_t EdgeIsIsoparametric(AG_FACE *face, AG_CURVE *pcurve) {
  return ClassifyEdgeOnSurfaceSide(face, pcurve) != EDGE_NOT_ISO ? 1 : 0;
}
