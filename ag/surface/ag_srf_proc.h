/* ag_srf_proc.h: internal to the kernel (and, privately, its tests): a
 * bicubic surface fitted to a surface known only through callbacks (the
 * offset builder's exact offsets), refined where midpoint checks fail. */
#ifndef AG_SRF_PROC_H
#define AG_SRF_PROC_H

#include "ag/ag.h"

/* A value of the approximated surface at (u, v) into out (3 doubles):
 * 0 on success, else a failure code. */
typedef int (*AG_SRF_PROC_FN)(double u, double v, void *data, double *out);

/* Routine id of the surface build failure on the error hook. */
#define AG_SRF_PROC_ROUTINE 4283

/* Fits a bicubic through samples of point at the lines of ulist and vlist
 * (AG_CPOINT chains of one double each, increasing; the first and last
 * give the domain), with end derivatives from du (on u = umin, umax), dv
 * (on v = vmin, vmax) and twist (the corners), then checks the midpoints
 * of the fitted lines and refines where a sample is farther than tol,
 * making at most max_refine + 1 fits.  *iterations gets the number of
 * fits.  The new surface, *status 0; null with *status the callback's code
 * when a callback fails, the interpolation's code when a fit fails, or 1
 * when the surface cannot be built (error hook, routine
 * AG_SRF_PROC_ROUTINE) or work storage cannot be had; fewer than two
 * values in a list gives null with status 1. */
AG_SURFACE *ag_srf_proc(AG_SRF_PROC_FN point, AG_SRF_PROC_FN du, AG_SRF_PROC_FN dv,
                        AG_SRF_PROC_FN twist, const AG_CPOINT *ulist, const AG_CPOINT *vlist,
                        void *data, double tol, int max_refine, int *iterations, int *status);

#endif
