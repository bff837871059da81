/* ag_spa.h: binary trees of surface patches, grown one level at a time
 * over the span grid of a B-spline surface (each node a rectangular block
 * of spans with the box of the control points that influence it), and the
 * ray/surface intersection of picking on top of the curve/surface
 * intersection. */
#ifndef AG_AG_SPA_H
#define AG_AG_SPA_H

struct AG_SURFACE;
struct AG_SNODE;
struct AG_MMBOX;
struct AG_CURVE;
struct AG_CSXD;
struct AG_XCS_HEADER;

/* A block of spans: the grid node it starts at (its first control point,
 * the last node of its knot run), its spans of nonzero length in u and v. */
struct AG_SPA_REGION {
  AG_SNODE *node;
  int nu;
  int nv;
};

/* A tree node: region and box owned; children made on first request and
 * kept; hold set by a caller that keeps the node (0 when made); uses
 * counts the pairs of a subdivision that refer to the node; tight is set
 * once a leaf's box has been replaced by its patch's. */
struct AG_SPA_NODE {
  AG_SPA_REGION *region;
  AG_MMBOX *box;
  AG_SPA_NODE *parent;
  AG_SPA_NODE *child0;
  AG_SPA_NODE *child1;
  int hold;
  int uses;
  int tight; /* the box is the patch's own (a leaf whose patch was made) */
};

/* The root over every span of nonzero length, its box a copy of the
 * surface's; null for a surface without a grid or box, or when memory is
 * exhausted. */
AG_SPA_NODE *ag_spa_node_bld(AG_SURFACE *srf);
/* 1 with *n 1 and children[0] = node for a single patch; 0 with *n 2 and
 * the node's two children (made on the first request: the block is cut
 * across its longer side, u on a tie, the first half taking (k + 1) / 2
 * spans); -1 with *n 0 when a child cannot be made. */
int ag_spa_subdiv(AG_SURFACE *srf, AG_SPA_NODE *node, int *n, AG_SPA_NODE **children);
/* Frees *node and its subtree when it has no parent and is neither held
 * nor in use; held or used children survive as roots.  *node is null when
 * it was freed; nothing for null. */
void ag_spa_tree_free(AG_SPA_NODE **node);

/* The parameter interval of the ray P + t D (dim coordinates) inside the
 * box grown by tol + 1e-6 on every side.
 * @return 1 a finite interval [*t0, *t1];
 * @return 0 a miss;
 * @return -1 unbounded (no entry or no exit, as for a zero direction). */
int ag_spa_ray_box(const double *P, const double *D, const AG_MMBOX *box, int dim, double tol,
                   double *t0, double *t1);
/* The ray P + t D (t >= 0 unless whole_line is set) against the surface
 * within tol: the ray is clipped to the surface's box and the segment
 * intersected as a line (*line, when it holds a line from an earlier call,
 * is updated in place; otherwise a new line is handed back there).  *xcsh
 * (when given) receives the intersection header, which owns the points;
 * *pts receives its ring (the caller owns the ring when xcsh is null).
 * @return 0 when the ray misses the box (nothing built); otherwise the
 *         curve/surface intersection's status (0 without error; -1 when
 *         the line or header cannot be had). */
int ag_spa_x_crv(const double *P, const double *D, AG_SURFACE *srf, int whole_line, double tol,
                 AG_XCS_HEADER **xcsh, AG_CURVE **line, AG_CSXD **pts);

#endif
