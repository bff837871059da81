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
/* Gives node its four children when it has none: their rectangles are the
 * quadrants, their bounds come from srf (the one-patch piece whose
 * parameters the rectangles use) cut to each quadrant.  *status 1 when a
 * node, a bound block or a work patch cannot be had, or a bound's status;
 * the node then stays without children. */
void ag_ptree_build(AG_PTREE *node, AG_SURFACE *srf, int *status);

/* The foot of P on the record's patch by Newton steps on its power form
 * from *uv (clamped to the first form's domain; on a singular system a
 * collapsed side's one-parameter step): uv, point and the signed distance
 * (negative on the side the normal points away from) are written.
 * 1 converged; 2 ran out of its ten steps; 0 the last step was singular
 * or held at a domain edge; -1 singular without a collapsed side, or the
 * offset from P is not along the normal there. */
int ag_pt_biply_newton(AG_BSREP *rec, const double *P, double *uv, double *point,
                       double *distance);

/* The caller's hint for one side of the patch: twelve slots copied whole.
 * Read are an int flag at the start of slot 0 with its parameter in slot
 * 1, and an int flag at the start of slot 6 with its parameter in slot 7
 * (preferred).  A side of constant u carries a v value, one of constant v
 * a u value. */
struct AG_BIPLY_HINT {
  double slot[12];
};

/* The closest-point result: the stored side hints (u side: a side of
 * constant u, with that u), then found, the parameters, the point and the
 * signed distance. */
struct AG_BIPLY_PT {
  int u_side;
  double u_value;
  AG_BIPLY_HINT u_hint;
  int v_side;
  double v_value;
  AG_BIPLY_HINT v_hint;
  int found;
  double uv[2];
  double point[3];
  double distance;
};

/* Stores hint as the side hint of side (0 lower v, 1 upper u, 2 upper v,
 * 3 lower u) with that side's knot taken from node (its next node in u or
 * v for sides 1 and 2); a later hint replaces one of the same direction. */
void ag_pt_biply_hint(const AG_BIPLY_HINT *hint, const AG_SNODE *node, int side, AG_BIPLY_PT *out);
/* The point of the record's patch within tol of P.  Without hints the
 * tree search; with them one Newton foot from a start on the hinted sides
 * (both sides: the middle of the two; one side: that side's knot and the
 * hint's parameter, or the middle of the range along the side when the
 * hint has none).  1 when a hint was stored or the search found the
 * point, else 0 (0 with *status set on a failure). */
int ag_pt_biply_find(const double *P, AG_BSREP *rec, double tol, const AG_BIPLY_HINT *side0,
                     const AG_BIPLY_HINT *side1, const AG_BIPLY_HINT *side2,
                     const AG_BIPLY_HINT *side3, AG_BIPLY_PT *out, int *status);
/* ag_pt_biply_find without hints. */
int ag_pt_biply(const double *P, AG_BSREP *rec, double tol, AG_BIPLY_PT *out, int *status);
/* The tree search: 0 unless P lies within tol of the patch box; else the
 * descent from the record's tree root.  1 found (uv, point, distance
 * written), else 0. */
int ag_pt_biply_search(AG_BSREP *rec, const double *P, double tol, double *uv, double *point,
                       double *distance, int *status);
/* The descent below *node: nothing unless P lies within tol of its bound;
 * a bound that claims no flatness (f >= 0.1) is subdivided and its
 * children tried in quadrant order; a flat one starts the Newton foot from
 * P's place in its rectangle (the rectangle's lower parameter along an
 * extent of 0).  A bound thinner than 1e-8 along an axis has f = 1 from
 * its size alone and is not subdivided further: it is searched as a leaf.
 * 1 when the foot converged (exactly 1 from the Newton foot). */
int ag_pt_biply_descend(AG_BSREP *rec, AG_PTREE **node, const double *P, double tol, double *uv,
                        double *point, double *distance, int *status);

#endif
