/* ag_bsrep.h: internal to the kernel (and, privately, its tests): the
 * three-form record of one bi-Bezier patch (non-homogeneous, homogeneous
 * and power forms made on demand), the lazily built quad tree of bounded
 * sub-patches that the projection and intersection code descend, and the
 * Newton foot of a point on such a patch. */
#ifndef AG_BSREP_H
#define AG_BSREP_H

#include "ag/ag.h"

/* A node of the patch quad tree over [ulo, uhi] x [vlo, vhi] of its
 * piece's parameter space: refs counts holders other than the parent;
 * children in quadrant order 0 (lower left), 1 (lower right), 2 (upper
 * right), 3 (upper left), null until subdivided. */
struct AG_PTREE {
  double ulo, uhi, vlo, vhi;
  int refs;
  AG_PTREE *parent;
  AG_PTREE *child[4];
  AG_PATCH_BOUND *bound;
};

/* One patch in up to three forms and its cached tree: first with
 * non-homogeneous weights, second homogeneous (the same surface as first
 * when polynomial), third the power form; keep is the count the cached
 * tree holds for the record (1 at creation; 0 hands each tree to the
 * caller). */
struct AG_BSREP {
  AG_SURFACE *first;
  AG_SURFACE *second;
  AG_SURFACE *third;
  AG_PTREE *tree;
  int keep;
};

/* A span of a surface with a box to refresh: flag set asks for the box. */
struct AG_SRF_SPAN_REC {
  AG_SNODE *node;
  AG_MMBOX *box;
  int flag;
};

/* A new empty record (keep 1); null when memory is exhausted. */
AG_BSREP *ag_bsrep_new(void);
/* Gives the forms back to the bi-Bezier cache (a shared first and second
 * once), lowers the cached tree's count by keep and releases it, frees the
 * record and nulls *rec; nothing for null. */
void ag_bsrep_free(AG_BSREP **rec);
/* The forms, made on first request from one the record holds; null for a
 * null record, a record holding no form, or a failed copy. */
AG_SURFACE *ag_bsrep_first(AG_BSREP *rec);
AG_SURFACE *ag_bsrep_second(AG_BSREP *rec);
AG_SURFACE *ag_bsrep_third(AG_BSREP *rec);
/* The tree root over the first form, made on demand and cached with its
 * count set to keep (keep 0: handed to the caller, the record keeping
 * none); null with *status nonzero when the root cannot be made. */
AG_PTREE *ag_bsrep_eval(AG_BSREP *rec, int *status);
/* A new record holding the bi-Bezier patch of the span at the surface's
 * cursor (knots the span's); null with *status nonzero on failure. */
AG_BSREP *ag_bsrep_from_span(AG_SURFACE *srf, int *status);
/* The record of span->node's span in *out, its patch marked AG_BEZIER;
 * with span->flag set the patch box is copied into span->box (the
 * surface's dimension) and the flag cleared: 1; 0 otherwise, and 0 with
 * *status nonzero (*out null) when the patch cannot be had. */
int ag_bsrep_from_node(AG_SRF_SPAN_REC *span, AG_SURFACE *srf, AG_BSREP **out, int *status);

/* A root over the surface's domain with its bound (null with *status 1
 * when the bound or the node cannot be had), or without a surface over
 * the unit square with a bound block left for the caller to fill. */
AG_PTREE *ag_bsrep_tree_root(AG_SURFACE *srf, int *status);
/* Frees *node when it is unreferenced and has no parent: each child is
 * cut loose and released the same way (a referenced child survives as a
 * root), then the bound and the node; *node becomes null.  Otherwise
 * nothing. */
void ag_ptree_free(AG_PTREE **node);

/* The foot of P on the record's patch by Newton steps on its power form
 * from *uv (clamped to the first form's domain; on a singular system a
 * collapsed side's one-parameter step): uv, point and the signed distance
 * (negative on the side the normal points away from) are written.
 * 1 converged; 2 ran out of its ten steps; 0 the last step was singular
 * or held at a domain edge; -1 singular without a collapsed side, or the
 * offset from P is not along the normal there. */
int ag_pt_biply_newton(AG_BSREP *rec, const double *P, double *uv, double *point,
                       double *distance);

#endif
