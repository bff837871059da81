// gi_vrb_internal.h: what the variable-radius blend sources share inside
// app/gi/vrb: the vector steps of the blends, the tolerances the commands
// hand the engine, and the sweep's first-use switch.
#ifndef ZT_GI_VRB_GI_VRB_INTERNAL_H
#define ZT_GI_VRB_GI_VRB_INTERNAL_H

#include <stdint.h>

#include "../blend/gi_blend_vec.h"
#include "ag/ag.h"

// Degrees to radians.
constexpr double GI_VRB_DEG = 0.017453292519943295;

// The tolerances the blend commands hand the engine: the small tolerance,
// half the distance tolerance and half the angle tolerance in radians.
void GI_VrbCommandTolerances(double *smallTol, double *tol, double *angleTol);
// The curve as one spline (a copy), or null.
AG_SPLINE *GI_VrbOneSpline(AG_OB *curve);
// The domain ends of a spline.
void GI_VrbDomain(const AG_SPLINE *bs, double *t0, double *t1);
// 1 on vrbfs's first run of the process (the switch is then cleared),
// else 0.
int32_t GI_VrbfsTakeFirstUse(void);

#endif
