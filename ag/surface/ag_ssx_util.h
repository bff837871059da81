/* ag_ssx_util.h: internal to the kernel (and, privately, its tests):
 * parameter-interval trees whose nodes own bounding capsules of a Bezier
 * curve piece (the capsule record is AG_SSX_CAPSULE of ag_prop.h: axis
 * start, unit axis, length, radius and the bend in its last field), their
 * splitting and release, and the capsule fit, point test and gap. */
#ifndef AG_SSX_UTIL_H
#define AG_SSX_UTIL_H

#include "ag/ag.h"

/* A node over [t0, t1]: refs counts its holders (a held node is never
 * freed), children over the halves or both null, the capsule owned. */
struct AG_SSX_TNODE {
  double t0, t1;
  int refs;
  AG_SSX_TNODE *parent;
  AG_SSX_TNODE *child0, *child1;
  AG_SSX_CAPSULE *capsule;
};

/* Routine id of the capsule fit on the error hook, its errors (a special
 * spline without its polygon, a rational piece's weight below 10 machine
 * epsilons), the bend of a polygon that doubles back, and the pieces,
 * degree and coordinates the fit keeps on the stack (beyond them it takes
 * checked heap storage). */
#define AG_SSX_FIT_ROUTINE 5010
#define AG_SSX_FIT_NO_POLY 1
#define AG_SSX_FIT_BAD_WEIGHT 2
#define AG_SSX_BEND_FOLDED 3.0
#define AG_SSX_FIT_LOCAL_PIECES 9
#define AG_SSX_FIT_LOCAL_DEGREE 31
#define AG_SSX_FIT_LOCAL_COORDS 4

/* A new capsule (contents unset); null when memory is exhausted. */
AG_SSX_CAPSULE *ag_ssx_capsule_bld(void);
/* Frees *capsule and nulls it; nothing for null. */
void ag_ssx_capsule_free(AG_SSX_CAPSULE **capsule);
/* target (a new capsule when null) with source's first n coordinates of
 * start and axis, its length, radius and bend; null when a new capsule
 * cannot be had. */
AG_SSX_CAPSULE *ag_ssx_capsule_copy(const AG_SSX_CAPSULE *source, AG_SSX_CAPSULE *target,
                                    int n);
/* 1 when P lies within radius + tol of the axis segment, else 0. */
int ag_ssx_capsule_has_pt(const AG_SSX_CAPSULE *capsule, const double *P, double tol, int n);
/* The distance of the two axis segments less both radii; 0 when that is
 * not positive. */
double ag_ssx_capsule_gap(const AG_SSX_CAPSULE *a, const AG_SSX_CAPSULE *b, int n);
/* Fits capsule i around the part of the one-span spline between breaks i
 * and i + 1, i = 0..k-1 (breaks in the spline's parameter; a piece may
 * reach past the span).  *status 0; 1 when a special spline cannot give a
 * piece's polygon, 2 when a rational piece has a weight below 10 machine
 * epsilons (error hook, routine AG_SSX_FIT_ROUTINE), 3 for a spline that
 * is not one span of dimension 1 to 3, k < 1, or work storage that cannot
 * be had; capsules before the failing piece are filled. */
void ag_ssx_capsule_fit(AG_SPLINE *bs, int k, const double *breaks, AG_SSX_CAPSULE **capsules,
                        int *status);

/* A new childless node with refs and parent as given and a new capsule,
 * copied from source when given (n coordinates), else left to be fitted;
 * null when memory is exhausted. */
AG_SSX_TNODE *ag_ssx_tnode_bld(double t0, double t1, int refs, AG_SSX_TNODE *parent,
                               const AG_SSX_CAPSULE *source, int n);
/* Frees *node when it exists, is unreferenced and has no parent: each
 * child is cut loose and released the same way (a referenced child
 * survives as a root), then the capsule and the node; *node becomes null.
 * Otherwise nothing. */
void ag_ssx_tnode_free(AG_SSX_TNODE **node);
/* Gives a childless node two children over its halves (refs 0, the node
 * as parent) and fits both capsules on the spline in one pass.  *status
 * 0; 1 when the fit fails or a child cannot be had (the node then stays
 * childless).  A node with children is left alone (status 0). */
void ag_ssx_tnode_split(AG_SSX_TNODE *node, AG_SPLINE *bs, int *status);

#endif
