/* ag_pt_srf.h: the surface projection entry point (internal to the kernel
 * and its tests).  It rests on the surface point inversion, the Newton
 * refinement on a surface and the global inversion by patch subdivision,
 * which the kernel does not have yet; its source joins the library with
 * them, and until then only the tests build it. */
#ifndef AG_PT_SRF_H
#define AG_PT_SRF_H

struct AG_SURFACE;

/* Refines (u, v) by Newton iteration inside the surface's domain; *dist
 * the distance reached; bound -1 for none.  Non-zero when it converged. */
int ag_pt_srf_newton(AG_SURFACE *srf, const double *P, double *u, double *v, double *dist,
                     double bound);
/* The (u, v) of the surface point nearest P by patch subdivision and
 * Newton: non-zero when found (*status 0, or non-zero for a failed
 * search). */
int ag_pt_on_bs_srf(AG_SURFACE *srf, const double *P, double *uv, int *status);

/* The (u, v) of the surface point nearest P.  With n above 0, uv holds a
 * start value for the local step.  -1 no domain or nothing found; else 0,
 * or the pole the answer lies on: 1 umin, 2 vmax, 3 umax, 4 vmin (with
 * poleu / polev marking it). */
int ag_pt_srf_param(AG_SURFACE *srf, const double *P, int n, double *uv);

#endif
