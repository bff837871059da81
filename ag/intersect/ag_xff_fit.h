/* ag_xff_fit.h: fitting a traced surface/surface intersection branch into
 * three composite curves (internal to the kernel), one segment at a time
 * by the segment fit ag_xff_fit_seg (ag/ag_seg_fit.h). */
#ifndef AG_XFF_FIT_H
#define AG_XFF_FIT_H

#include "ag/ag.h"
#include "ag/ag_seg_fit.h"

/* A fitting range inside a surface's domain: two (u,v) corners. */
struct AG_XFF_RANGE {
  double lo[2];
  double hi[2];
};

/* A surface work record: the surface first, then an optional range. */
struct AG_XFF_SRFW {
  AG_SURFACE *srf;
  AG_XFF_RANGE *range;
};

/* Kinds of trace records. */
enum { AG_XFF_SEG_START = -1, AG_XFF_POINT = 0, AG_XFF_PIECE_END = 1 };

/* One traced point: the space point with its tangent, the (u,v) on each
 * surface with the curve's (u,v) direction there. */
struct AG_XFF_TRACE {
  AG_XFF_TRACE *next;
  int kind;
  double P[3], T[3];
  double uvA[2], dA[2];
  double uvB[2], dB[2];
};

/* Progress id of the branch fitter. */
#define AG_XFF_FIT_TICK 7285

/* The chain from first up to the stop record as three concatenated
 * curves (space, on A, on B) with the largest error of each.  Surfaces:
 * the given ones, else the work records'.  1 fitted (also an empty chain:
 * outputs null); 0 failed (outputs null, nothing left allocated), with
 * *status -1 when the progress callback asked to stop. */
int ag_xff_fit_crvs(const AG_XFF_SRFW *wA, const AG_XFF_SRFW *wB, AG_SURFACE *srfA,
                    AG_SURFACE *srfB, double tol, double tol2, AG_XFF_TRACE *first,
                    const AG_XFF_TRACE *stop, AG_CURVE **crv, AG_CURVE **pcrvA,
                    AG_CURVE **pcrvB, double *errs, int *status);

#endif
