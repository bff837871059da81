/* ag_cp_map.h: control-point maps of surfaces (through a callback or a
 * homogeneous matrix), point lists from point arrays, and the generic
 * ring node of records that begin with their next and prev links. */
#ifndef AG_AG_CP_MAP_H
#define AG_AG_CP_MAP_H

#include <stddef.h>

struct AG_SURFACE;
struct AG_CP_LIST;
struct AG_MMBOX;

/* Point callback: the 3-vector P (a 2-D surface's third coordinate 0)
 * with the caller's data, changed in place. */
typedef void (*AG_CP_MAP_FN)(double *P, void *data);
/* Box callback: the surface's box with the data. */
typedef void (*AG_BOX_MAP_FN)(struct AG_MMBOX *box, void *data);

/* Frees the surface's cached properties, then passes every control point
 * (row by row, weights untouched) through fn and stores its first dim
 * coordinates back.  Then the box: given to box_fn when it is another
 * function than fn, its two corners (max, then min) passed through fn as
 * 3-vectors when it is fn itself, recomputed without box_fn or when the
 * surface has no box yet.  Nothing for a null
 * surface or fn. */
void ag_srf_map_cps(struct AG_SURFACE *srf, AG_CP_MAP_FN fn, void *data, void *box_fn);
/* Transforms every control point by the (dim + 1) x (dim + 1) matrix M
 * (rows) with the homogeneous divide (none where it comes out zero); the
 * box is recomputed.  Nothing for null arguments. */
void ag_srf_xform_cps(struct AG_SURFACE *srf, double **M);
/* *out a new 3-D point list holding copies of the n points P (3 doubles
 * each) with its box: 0; -1 for a null out; -2 for n < 1 or no points
 * (*out null); -3 when an allocation fails (*out null). */
int ag_bld_cpl_pts(int n, const double *P, struct AG_CP_LIST **out);

/* A new zeroed record of size bytes (kernel allocator, ag_mem_release frees it) (at least two pointers, the first its
 * next link, the second its prev) put between prev and next, just before
 * next, just after prev, or made a ring of one when both are null.  Null
 * when size is too small or the allocation fails. */
void *ag_bld_dbl_node(void *next, void *prev, size_t size);
/* fn on the second word of the pair, then on the first. */
void ag_tr_node_pair(double **pair, AG_CP_MAP_FN fn, void *data);

#endif
