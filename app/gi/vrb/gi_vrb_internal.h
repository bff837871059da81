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
// The checks of GI_VrbCheckSurface for a blend whose rails run along v
// (railsAlongV 1: the sides u = umin on A, u = umax on B) or along u (0:
// v = vmin on A, v = vmax on B).  Returns 0; -1.
int32_t GI_VrbCheckSides(AG_SURFACE *blend, int32_t railsAlongV, AG_SURFACE *srfA, AG_SURFACE *srfB, double tol);
// Adds the object to the model (inside the running undo record) and
// returns the object as the model holds it (adding may give it another
// form), so that it can be highlighted and deleted again; null when it
// cannot be added.
AG_OB *GI_VrbShowObject(AG_OB *ob);
// The curve as one spline (a copy), or null.
AG_SPLINE *GI_VrbOneSpline(AG_OB *curve);
// The domain ends of a spline.
void GI_VrbDomain(const AG_SPLINE *bs, double *t0, double *t1);
// 1 on vrbfs's first run of the process (the switch is then cleared),
// else 0.
int32_t GI_VrbfsTakeFirstUse(void);

#endif
