/* ag_sbx_tree.cpp: the subdivision trees of a surface pair: blocks of
 * spans boxed and halved down to single spans, the overlap marks of two
 * trees, the walks over the leaves, the lookup of a leaf by its corner,
 * the release, and the driver that builds both trees.  The leaves'
 * patches, edges and partner links are made in ag_sbx_leaf.cpp. */
#include "ag/ag.h"
#include "ag_sbx_grid.h"
#include "ag_sbx_int.h"
#include "ag_bsrep.h"
#include "ag_ply_dat.h"

/* ------------------------------------------------------------------------
 * Building
 * ------------------------------------------------------------------------ */

int ag_sbx_is_leaf(const AG_SBX_NODE *n) { return n->nu == 1 && n->nv == 1; }

/* The box of the span at corner: its control points, or a special
 * surface's own box of the patch at that span. */
static int ag_sbx_leaf_box(AG_SURFACE *srf, AG_SNODE *corner, AG_MMBOX *box) {
  AG_SNODE *cursor = srf->node;
  srf->node = corner;
  int ok;
  if (ag_srf_has_prop(srf))
    ok = ag_srf_box_spec(srf, 1, box) == 0;
  else
    ok = ag_srf_patch_box(srf, box) != nullptr;
  srf->node = cursor;
  return ok;
}

/* Frees one node record with its box (its children are the caller's). */
static void ag_sbx_node_drop(AG_SBX_NODE **node, int dim) {
  ag_db_mmbox(&(*node)->box, dim);
  ag_mem_free(node);
}

/* The node of the nu x nv spans from corner (first span (iu, iv)), with
 * its subtree; null when the region prunes it (status 0) or on a failure
 * (status set, nothing left allocated). */
static AG_SBX_NODE *ag_sbx_node_build(AG_SURFACE *srf, AG_SNODE *corner, int nu, int nv, int iu,
                                      int iv, const AG_MMBOX *region, double tol, int *counter,
                                      int *status) {
  const int dim = srf->dim;
  ++*counter;
  AG_SBX_NODE *n = (AG_SBX_NODE *)ag_mem_zalloc(sizeof(AG_SBX_NODE));
  if (!n || !(n->box = ag_bld_mmbox(dim))) {
    if (n) ag_mem_free(&n);
    *status = AG_SSX_NO_MEMORY;
    return nullptr;
  }
  n->nu = nu;
  n->nv = nv;
  n->iu = iu;
  n->iv = iv;
  n->corner = corner;
  n->id = *counter;
  if (nu == 1 && nv == 1) {
    if (!ag_sbx_leaf_box(srf, corner, n->box)) {
      ag_sbx_node_drop(&n, dim);
      *status = AG_SSX_NO_MEMORY;
      return nullptr;
    }
  } else {
    // The larger count is halved (u on a tie); the first child takes the
    // larger half.
    const int along = nu >= nv;
    const int count = along ? nu : nv, first = count - count / 2;
    AG_SNODE *second = corner;
    for (int k = 0; k < first && second; k++) second = ag_sbx_span_next(second, along);
    if (!second) {
      ag_sbx_node_drop(&n, dim);
      *status = AG_SSX_NO_MEMORY;
      return nullptr;
    }
    n->child[0] = along ? ag_sbx_node_build(srf, corner, first, nv, iu, iv, region, tol,
                                            counter, status)
                        : ag_sbx_node_build(srf, corner, nu, first, iu, iv, region, tol,
                                            counter, status);
    if (!*status)
      n->child[1] =
          along ? ag_sbx_node_build(srf, second, count / 2, nv, iu + first, iv, region, tol,
                                    counter, status)
                : ag_sbx_node_build(srf, second, nu, count / 2, iu, iv + first, region, tol,
                                    counter, status);
    if (*status) {
      ag_sbx_tree_free(&n->child[0]);
      ag_sbx_node_drop(&n, dim);
      return nullptr;
    }
    for (AG_SBX_NODE *c : n->child)
      if (c) c->parent = n;
    if (!n->child[0] && !n->child[1]) {
      ag_sbx_node_drop(&n, dim);
      return nullptr;
    }
    ag_sbx_union_box(n, dim);
  }
  if (region && !ag_box_overlap_tol(n->box, region, tol, dim)) ag_sbx_tree_free(&n);
  return n;
}

void ag_sbx_union_box(AG_SBX_NODE *n, int dim) {
  AG_SBX_NODE *a = n->child[0], *b = n->child[1];
  ag_box_union(a ? a->box : nullptr, b ? b->box : nullptr, n->box, dim);
}

/* The tree of srf: the root covers every span of positive length; null
 * when the region prunes it all or on a failure (status set). */
static AG_SBX_NODE *ag_sbx_tree_new(AG_SURFACE *srf, const AG_MMBOX *region, double tol,
                                    int *status) {
  int ku = 0, kv = 0;
  ag_srf_nknots(srf, &ku, &kv);
  if (ku < 1 || kv < 1) {
    *status = AG_SSX_NO_MEMORY;
    return nullptr;
  }
  // node0 closes the first knot run of a well-formed grid; a run that goes
  // on past it (a zero-length first span) is walked over.
  AG_SNODE *corner = srf->node0;
  while (corner->unext && *corner->unext->u == *corner->u) corner = corner->unext;
  while (corner->vnext && *corner->vnext->v == *corner->v) corner = corner->vnext;
  int counter = 0;
  return ag_sbx_node_build(srf, corner, ku, kv, 0, 0, region, tol, &counter, status);
}

/* ------------------------------------------------------------------------
 * Marks
 * ------------------------------------------------------------------------ */

static int ag_sbx_marked(const AG_SBX_NODE *n) { return n && n->mark; }

/* Marks the nodes of a and b whose boxes meet a box of the other tree's
 * leaves within tol (a node is marked when one of its children is). */
static void ag_sbx_mark(AG_SBX_NODE *a, AG_SBX_NODE *b, double tol, int dim) {
  if (!a || !b || !ag_box_overlap_tol(a->box, b->box, tol, dim)) return;
  const int la = ag_sbx_is_leaf(a), lb = ag_sbx_is_leaf(b);
  if (la && lb) {
    a->mark = b->mark = 1;
  } else if (la) {
    for (AG_SBX_NODE *c : b->child) {
      ag_sbx_mark(a, c, tol, dim);
      if (ag_sbx_marked(c)) b->mark = 1;
    }
  } else if (lb) {
    for (AG_SBX_NODE *c : a->child) {
      ag_sbx_mark(c, b, tol, dim);
      if (ag_sbx_marked(c)) a->mark = 1;
    }
  } else {
    for (AG_SBX_NODE *ca : a->child)
      for (AG_SBX_NODE *cb : b->child) {
        ag_sbx_mark(ca, cb, tol, dim);
        if (ag_sbx_marked(ca)) a->mark = 1;
        if (ag_sbx_marked(cb)) b->mark = 1;
      }
  }
}

/* Clears every mark and recomputes the inner boxes from the leaves up
 * (leaf boxes are now their patches'). */
static void ag_sbx_settle(AG_SBX_NODE *n, int dim) {
  if (!n) return;
  n->mark = 0;
  if (ag_sbx_is_leaf(n)) return;
  ag_sbx_settle(n->child[0], dim);
  ag_sbx_settle(n->child[1], dim);
  ag_sbx_union_box(n, dim);
}

void ag_xss_subdivide(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_MMBOX *region, double tol,
                      AG_SBX_NODE **treeA, AG_SBX_NODE **treeB, int *status) {
  int st0 = 0;
  if (!status) status = &st0;
  *status = 0;
  if (!srfA || !srfB || !srfA->node0 || !srfB->node0 || !srfA->noden || !srfB->noden) return;
  AG_SNODE *cursorA = srfA->node, *cursorB = srfB->node;
  const int dim = srfA->dim < srfB->dim ? srfA->dim : srfB->dim;
  AG_SBX_NODE *a = ag_sbx_tree_new(srfA, region, tol, status);
  AG_SBX_NODE *b = *status ? nullptr : ag_sbx_tree_new(srfB, region, tol, status);
  if (!*status) {
    ag_sbx_mark(a, b, tol, dim);
    ag_sbx_make_patches(srfA, a, a, status);
    if (!*status) ag_sbx_make_patches(srfB, b, b, status);
  }
  if (!*status) {
    ag_sbx_settle(a, srfA->dim);
    ag_sbx_settle(b, srfB->dim);
    ag_sbx_pair_leaves(a, b, tol, dim, status);
  }
  if (!*status) {
    ag_sbx_sort_links(a);
    *status = ag_sbx_back_links(a);
    ag_sbx_sort_links(b);
  }
  srfA->node = cursorA;
  srfB->node = cursorB;
  if (*status) {
    ag_sbx_tree_free(&a);
    ag_sbx_tree_free(&b);
    return;
  }
  if (treeA) *treeA = a;
  else ag_sbx_tree_free(&a);
  if (treeB) *treeB = b;
  else ag_sbx_tree_free(&b);
}

/* ------------------------------------------------------------------------
 * Walks, lookup, release
 * ------------------------------------------------------------------------ */

AG_SBX_NODE *ag_sbx_first_leaf(AG_SBX_NODE *node) {
  while (node && (node->child[0] || node->child[1]))
    node = node->child[0] ? node->child[0] : node->child[1];
  return node;
}

AG_SBX_NODE *ag_sbx_next_leaf(AG_SBX_NODE *leaf) {
  AG_SBX_NODE *n = leaf;
  while (n && n->parent && (n == n->parent->child[1] || !n->parent->child[1])) n = n->parent;
  if (!n || !n->parent) return nullptr;
  return ag_sbx_first_leaf(n->parent->child[1]);
}

AG_SBX_NODE *ag_sbx_find_leaf(AG_SBX_NODE *root, const AG_SNODE *corner, AG_SBX_NODE **leaf) {
  AG_SBX_NODE *n = root;
  if (corner)
    while (n && n->corner != corner) {
      AG_SBX_NODE *c = n->child[1];
      n = (c && *c->corner->u <= *corner->u && *c->corner->v <= *corner->v) ? c : n->child[0];
    }
  else
    n = nullptr;
  while (n && n->child[0]) n = n->child[0];
  if (n && !ag_sbx_is_leaf(n)) n = nullptr;
  if (leaf) *leaf = n;
  return n;
}

void ag_sbx_tree_free(AG_SBX_NODE **node) {
  if (!node || !*node) return;
  AG_SBX_NODE *n = *node;
  ag_sbx_tree_free(&n->child[0]);
  ag_sbx_tree_free(&n->child[1]);
  for (int s = 0; s < 4; s++)
    if (n->own[s]) ag_ply_dat_free(&n->edge[s]);
  ag_bsrep_free(&n->patch);
  for (AG_SBX_LINK *l = n->links; l;) {
    AG_SBX_LINK *next = l->next;
    ag_sbx_link_free(&l);
    l = next;
  }
  ag_db_mmbox(&n->box, 0);  // freeing needs no dimension
  ag_mem_free(node);
}
