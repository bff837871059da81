// extend_surface.h: surfaces lengthened past one of their natural edges,
// row by row of control points (ExtendSrf by an offset, ExtendSrfPt to a
// point).
#ifndef ZT_COMMANDS_EXTEND_SURFACE_H
#define ZT_COMMANDS_EXTEND_SURFACE_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// Sides of a surface's parameter rectangle as the extension names them.
enum { EXTEND_SIDE_UMIN = 1, EXTEND_SIDE_UMAX = 2, EXTEND_SIDE_VMIN = 3, EXTEND_SIDE_VMAX = 4 };
// A pick lies on a side when its parameter is this close to the side's.
constexpr double EXTEND_SIDE_PARAMETER_TOL = 1e-6;

// The face whose natural edge the curve is (curve, trimmed edge, boundary,
// face by their owners) and the side of its surface the pick point lies
// on (u min, v min, u max, v max tested in that order).  Returns 1 with
// *face and *side; 0 when the curve is no face's edge or the point lies
// on no side.
int32_t FindSurfaceEdgeSide(AG_OB *curve, const double point[3], AG_FACE **face, int32_t *side);
// R (empty on entry, the caller frees it) made of S with every row across
// the side lengthened to the target point, or to its own end moved by
// (picked - onEdge).  One more control point across the side; S is left
// as it was.  Return 1; 0 when a row cannot be made or lengthened (R is
// then freed).
int32_t ExtendSurfaceToPoint(AF_NURB_SRF *S, const double target[3], int32_t side, AF_NURB_SRF *R);
int32_t ExtendSurfaceByOffset(AF_NURB_SRF *S, const double onEdge[3], const double picked[3], int32_t side,
                              AF_NURB_SRF *R);

// ExtendSrf and ExtendSrfPt: an edge, then a point.  Return 1 once the
// point was picked, 0 when cancelled or the edge is no natural edge.
int32_t ExtendSrfCommand(void);
int32_t ExtendSrfPtCommand(void);

#endif
