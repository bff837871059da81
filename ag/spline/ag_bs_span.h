/* ag_bs_span.h: the span search of splines (internal to the kernel): the
 * node X with knot(X) <= t < knot(X.next) strictly inside the domain's
 * first and last spans, found by walking from a hint and, for long
 * searches on splines of many spans, by bisection in a cached index. */
#ifndef AG_BS_SPAN_H
#define AG_BS_SPAN_H

#include "ag/ag.h"

/* The span boxes the global point projection keeps between queries (one
 * block, defined in ag_crv_pt_proj.cpp): they describe the control points
 * as they were, so every edit of the points drops them. */
struct AG_BS_SPAN_BOXES;

/* The search caches of a spline.  The index of its span starts: the nodes
 * node0 .. noden and their knot values, valid while the node generation
 * and the spline's ends and span count are those it was built with.  The
 * projection's span boxes, which carry their own validity.  Every edit
 * that does not keep them up to date drops the record (ag_bs_changed
 * does). */
struct AG_BS_SPAN_INDEX {
  unsigned long generation;
  const AG_CNODE *node0;
  const AG_CNODE *noden;
  int n;
  int capacity;
  AG_CNODE **nodes;
  double *knots;
  AG_BS_SPAN_BOXES *span_boxes;
};

/* Counts the making and freeing of nodes; any change invalidates every
 * span index.  Node builders and deleters bump it. */
extern unsigned long ag_cnode_generation;

/* Frees the cache built from the control points (the projection's span
 * boxes), keeping the knot index: whoever sets or recomputes a box, or
 * moves control points without the change notification, calls it. */
void ag_bs_span_boxes_drop(AG_SPLINE *bs);

/* ag_bs_pt_proj without the kept span boxes: the walk of the node list
 * (tests compare the kept search against it). */
int ag_bs_pt_proj_walk(AG_SPLINE *bs, const double *P, double *t);

/* Splines of fewer spans always walk. */
#define AG_BS_INDEX_MIN_SPANS 16
/* Walks up to this many steps from the hint before the index is built and
 * used, and up to AG_BS_INDEXED_WALK steps once it is current. */
#define AG_BS_SHORT_WALK 8
#define AG_BS_INDEXED_WALK 2
/* Entries looked at about the index's first guess before it bisects. */
#define AG_BS_GUESS_STEPS 4

/* The node that starts the span holding t, for knot(node0.next) <= t <
 * knot(noden.prev) on a spline of two or more spans: the last node of the
 * run whose knot is at most t.  hint is where the walk starts (any node of
 * the list). */
AG_CNODE *ag_bs_span_find(AG_SPLINE *bs, AG_CNODE *hint, double t);

/* The walk alone, as the evaluation Parts describe it (tests compare the
 * index against it). */
AG_CNODE *ag_bs_span_walk(AG_CNODE *hint, double t);

/* ag_pt_crv_local reading the object's whole knot array (once per call)
 * rather than its node lists about the walk: the same answers, at a cost
 * in the number of knots (tests compare the two). */
int ag_pt_crv_local_array(AG_OB *ob, const double *P, int m, double *t);

#endif
