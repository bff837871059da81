/* ag_sbx_int.h: internal to the surface/surface engine: the stages of the
 * subdivision that ag_xss_subdivide (ag_sbx_tree.cpp) runs over the leaf
 * work of ag_sbx_leaf.cpp. */
#ifndef AG_SBX_INT_H
#define AG_SBX_INT_H

#include "ag/ag.h"

/* 1 for a node of one span each way. */
int ag_sbx_is_leaf(const AG_SBX_NODE *n);
/* The node's box := the union of its children's (a missing child adds
 * nothing). */
void ag_sbx_union_box(AG_SBX_NODE *n, int dim);
/* Below the marked nodes of the tree at node (root its root): each marked
 * leaf gets its patch, the patch's box, its corner points and its edges.
 * The surface's cursor is left on the last leaf.  Status from the patch
 * builder, or AG_SSX_NO_MEMORY. */
void ag_sbx_make_patches(AG_SURFACE *srf, AG_SBX_NODE *node, AG_SBX_NODE *root, int *status);
/* Links every leaf of a to the leaves of b whose boxes and bounded patches
 * meet within tol (new links at the front of a's lists).  Status from a
 * patch tree, or AG_SSX_NO_MEMORY. */
void ag_sbx_pair_leaves(AG_SBX_NODE *a, AG_SBX_NODE *b, double tol, int dim, int *status);
/* Sorts every leaf's links by their partners' corners, v then u. */
void ag_sbx_sort_links(AG_SBX_NODE *tree);
/* For each link a -> b of tree's leaves, a link b -> a at the front of
 * b's list: 0, or AG_SSX_NO_MEMORY. */
int ag_sbx_back_links(AG_SBX_NODE *tree);
/* Frees a link with its four rings and nulls *link (its neighbours are
 * the caller's). */
void ag_sbx_link_free(AG_SBX_LINK **link);

#endif
