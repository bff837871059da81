// blend_edges.h: where a trimmed edge runs on its face's surface: along
// a side of the parameter domain, along an interior parameter line, or
// neither.
#ifndef ZT_COMMANDS_BLEND_EDGES_H
#define ZT_COMMANDS_BLEND_EDGES_H

#include <stdint.h>

#include "ag/ag.h"

// An edge's parameter box is flat in u or v when thinner than this.
constexpr double EDGE_ISO_TOL = 1e-6;
// The classes of ClassifyEdgeOnSurfaceSide.
enum {
  EDGE_NOT_ISO = 0,
  EDGE_INTERIOR_U = 1,  // constant u inside the domain
  EDGE_UMIN_SIDE = 2,
  EDGE_UMAX_SIDE = 3,
  EDGE_INTERIOR_V = 4,  // constant v inside the domain
  EDGE_VMIN_SIDE = 5,
  EDGE_VMAX_SIDE = 6,
};

// The class of the parameter-space curve on the face's surface, from its
// 2-D box against the domain: constant u is tested first (u-min side,
// u-max side, else interior), then constant v; EDGE_NOT_ISO when neither
// is constant, or for a missing face, surface or curve.
int32_t ClassifyEdgeOnSurfaceSide(AG_FACE *face, AG_CURVE *pcurve);
// 1 when the curve runs along a parameter line of the face's surface.
int32_t EdgeIsIsoparametric(AG_FACE *face, AG_CURVE *pcurve);

#endif
