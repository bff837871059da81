/* ag_off_srf.h: the offset surface at a signed distance along the unit
 * normal of a base surface: exact analytic offsets where the type allows,
 * otherwise a special surface (a bilinear carrier on the base's knot grid
 * whose true shape comes from the evaluate and box callbacks here).  Not
 * here: the analytic offset handlers (ag_srf_edit.h) and the special
 * surface machinery itself (ag_srf_spec.h). */
#ifndef ZT_AG_OFF_SRF_H
#define ZT_AG_OFF_SRF_H

#include "ag/ag_drv.h"

struct AG_SURFACE;
struct AG_MMBOX;
struct AG_SPEC_PROP;

/* The offset's own data, held by the owning tag-38 record and shared by
 * the records of the carrier's copies: the distance and a private copy of
 * the base, so that deleting the caller's base leaves every offset whole. */
struct AG_OFF_SRF_DATA {
  double d;
  AG_SURFACE *base;
  void *spans; /* power forms of the base's spans, made as evaluation meets
                  them (polynomial bases up to bicubic); freed with the data */
};

/* Highest order in either parameter that the offset evaluator computes. */
#define AG_OFF_SRF_MAX_ORDER 3
/* Below this squared length the normal Su x Sv counts as degenerate. */
#define AG_OFF_SRF_EPS 2.220446049250313e-16
/* Relative (to the parameter range, at least the absolute floor) width of
 * the band along a collapsed side where the side's limit normal is used. */
#define AG_OFF_SRF_SIDE_TOL 1e-5
#define AG_OFF_SRF_SIDE_MIN 1e-10
/* Knots of carrier and base closer than this are the same knot. */
#define AG_OFF_SRF_KNOT_TOL 1e-10

/* The surface at signed distance d from base along its unit normal
 * (Su x Sv normalised).  With exact set, a plane, cylinder, cone, sphere
 * or torus gives the analytic offset of the same type; every other case
 * (or an analytic handler that declines) gives a special surface whose
 * data holds its own copy of base.  Null for a null or non-3-D base, an
 * analytic handler that reports an error, a base without a normal at a
 * point of its knot grid (the carrier cannot be filled), or a failed
 * allocation.
 * status is not written (callers treat null as failure). */
AG_SURFACE *ag_off_srf(AG_SURFACE *base, double d, int exact, int *status);

/* The offset's partials at (u, v), clamped to the carrier's rectangle,
 * in the special-surface evaluator's layout: for j = 0 .. nv, for i = 0 ..
 * min(nu, max(nu, nv) - j), partial (i, j) through the next pointer of D
 * (null entries skipped).
 *   0: the offset's partials were written.
 *   1: the normal stayed degenerate at (u, v): the base's own partials
 *      were written instead (not the offset), so callers must not use them
 *      as offset values.
 *  -1: nu or nv outside 0..3, no offset data, or the base failed to
 *      evaluate; nothing written. */
int ag_off_srf_eval(double u, double v, int nu, int nv, AG_SURFACE *carrier, double **D);

/* Box of the offset: mode 0 the whole surface, 1 the carrier's current
 * span (its node cursor); box {min, max} of three doubles each.
 *   0: written (the base's box or span net grown by |d|; other modes write
 *      nothing and also give 0).
 *   1: the carrier has no tag-38 property.
 *   otherwise ag_srf_box_cp's result when the carrier's knots differ from
 *   the base's (the box is then sampled). */
int ag_off_srf_box(AG_SURFACE *carrier, int mode, AG_MMBOX *box);

/* Frees the offset data of the owning record prop (its base copy
 * included) and clears prop->data: 0 (also for null). */
int ag_off_srf_free(AG_SPEC_PROP *prop);

/* The base's partials (i, j), i <= p, j <= q, i + j <= max(p, q), into
 * the slots of frame (built by ag_frame_init_o1 .. _o5 and holding those
 * orders), evaluated on the span at the base's cursor: 1 when evaluated,
 * 0 when the core evaluator refused (orders or storage). */
int ag_eval_srf_frame(double u, double v, int p, int q, AG_SURFACE *base, AG_DRV_NODE *frame);

#endif
