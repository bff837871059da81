// surface_access.h: small readers of parameter domains, corners, sides and
// control points of in-house surfaces and of kernel curves and surfaces,
// so that commands and display code need not know the two records.  None
// checks its argument (callers pass a valid object of the kind named) and
// none allocates except SurfaceCVPointArray.
#ifndef ZT_DISPLAY_SURFACE_ACCESS_H
#define ZT_DISPLAY_SURFACE_ACCESS_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// ---- In-house surfaces (domain through AF_GetNurbSrfDomain) ----

// Width of the u (v) domain: end minus start.
double SurfaceDomainU(const AF_NURB_SRF *srf);
double SurfaceDomainV(const AF_NURB_SRF *srf);
// Ends of the u and v domains.
double SurfaceUMin(const AF_NURB_SRF *srf);
double SurfaceUMax(const AF_NURB_SRF *srf);
double SurfaceVMin(const AF_NURB_SRF *srf);
double SurfaceVMax(const AF_NURB_SRF *srf);
// The control point (i along u, j along v) whose basis function is
// largest at (u, v); among equal values the lower index.  A parameter
// outside the domain takes the nearer end span.
void SurfaceCVAtParameter(const AF_NURB_SRF *srf, double u, double v, int32_t *i, int32_t *j);

// ---- Kernel curves and surfaces (domain through ag_domain) ----

// The first value of the domain: a curve's start, a surface's u min.
double CurveDomainStart(AG_OB *ob);
// The second value: a curve's end, a surface's v min (the kernel lists a
// surface's low corner first).
double CurveDomainEnd(AG_OB *ob);
// A surface's u max and v max.
double AgSurfaceUMax(AG_OB *srf);
double AgSurfaceVMax(AG_OB *srf);
// u max - u min and v max - v min.
double AgSurfaceUWidth(AG_OB *srf);
double AgSurfaceVWidth(AG_OB *srf);

// The corner at (u max when useUMax, else u min; v likewise) into p.
// Returns what ag_eval2_0 returns (0 on success).
int SurfaceCornerPoint(AG_SURFACE *srf, int32_t useUMax, int32_t useVMax, double p[3]);
// Parameter ends of side 0 (v min, u rising), 1 (u max, v rising), 2 (v
// max, u falling) or 3 (any other number: u min, v falling).
void SurfaceSideEndpoints(AG_SURFACE *srf, int32_t side, double *u0, double *u1, double *v0,
                          double *v1);
// The 3-D corners at the start and end of the side.  Returns the second
// evaluation's result.
int SurfaceSideCorners(AG_SURFACE *srf, int32_t side, double p0[3], double p1[3]);

// ---- Kernel surface control points ----

// Control points along u (nu + mu) and along v (nv + mv).
int32_t SurfaceCVCountU(const AG_SURFACE *srf);
int32_t SurfaceCVCountV(const AG_SURFACE *srf);
// The node (i along u, j along v) of the control-point grid; null when i
// or j lies outside the counts.
AG_SNODE *SurfaceNodeAt(const AG_SURFACE *srf, int32_t i, int32_t j);
// A new heap array (free it) of the plain x, y, z of every control point
// (the first three doubles of Pw), point (i, j) at j * SurfaceCVCountU +
// i; null when memory fails.
double *SurfaceCVPointArray(const AG_SURFACE *srf);

#endif
