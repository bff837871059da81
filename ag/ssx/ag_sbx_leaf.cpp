/* ag_sbx_leaf.cpp: what a leaf of a subdivision tree gets once its box has
 * met the other surface: its bi-Bezier patch, the edge curves of its sides
 * (each made once and shared with the leaf across the side), its partner
 * links to the leaves of the other tree, and their order.  The trees
 * themselves are built in ag_sbx_tree.cpp. */
#include "ag/ag.h"
#include "ag_bsrep.h"
#include "ag_ply_dat.h"
#include "ag_sbx_grid.h"
#include "ag_sbx_int.h"

/* ------------------------------------------------------------------------
 * Edges
 * ------------------------------------------------------------------------ */

/* Who computes a side's edge curve: a shared side belongs to the patch
 * below or left of it, a surface boundary to the patch on it; a seam
 * belongs to the first row or column, a collapsed side to nobody. */
static int ag_sbx_side_owned(const AG_SURFACE *srf, const AG_SNODE *corner, int s) {
  switch (s) {
    case 0:
      return *corner->v == ag_sbx_first(srf, 0) && srf->polev != 1 && srf->polev != 3;
    case 1:
      return ag_sbx_hi(corner, 1) != ag_sbx_last(srf, 1) ||
             (srf->poleu != 2 && srf->poleu != 3 && srf->formu < 1);
    case 2:
      return ag_sbx_hi(corner, 0) != ag_sbx_last(srf, 0) ||
             (srf->polev != 2 && srf->polev != 3 && srf->formv < 1);
    case 3:
      return *corner->u == ag_sbx_first(srf, 1) && srf->poleu != 1 && srf->poleu != 3;
    default:
      return 0;
  }
}

/* A new edge record holding side s of the one-span patch, over the
 * patch's own parameters; null when it cannot be had. */
static AG_PLY_DAT *ag_sbx_edge_new(AG_SURFACE *patch, int s) {
  AG_SPLINE *iso = (s == 0 || s == 2) ? ag_srf_edge_bez1(s == 2, patch, nullptr)
                                      : ag_srf_edge_bez0(s == 1, patch, nullptr);
  // The record gives its forms back to the Bezier cache: the edge is held
  // as a cached copy.
  AG_SPLINE *bez = iso ? ag_bs_copy_bez(iso, nullptr) : nullptr;
  ag_db_bs(&iso);
  AG_PLY_DAT *e = bez ? ag_ply_dat_new(patch->dim) : nullptr;
  if (!e) {
    if (bez) ag_ret_bez(&bez);
    return nullptr;
  }
  bez->ctype = AG_BEZIER;
  bez->node = bez->node0;
  if (bez->rat < 0)
    e->hbez = bez;
  else
    e->bez = bez;
  return e;
}

/* The corner points, the owned edges, and the edges this leaf hands to
 * or takes from its neighbours. */
static void ag_sbx_leaf_edges(AG_SURFACE *srf, AG_SBX_NODE *leaf, AG_SBX_NODE *root,
                              int *status) {
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  if (!patch || !patch->node0) {
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  AG_SNODE *x = patch->node0;
  leaf->cp[0] = x->Pw;
  for (int k = 0; k < patch->mu && x; k++) x = x->unext;
  if (x) leaf->cp[1] = x->Pw;
  for (int k = 0; k < patch->mv && x; k++) x = x->vnext;
  if (x) leaf->cp[2] = x->Pw;
  for (int k = 0; k < patch->mu && x; k++) x = x->uprev;
  if (x) leaf->cp[3] = x->Pw;
  for (int s = 0; s < 4; s++) {
    if (!ag_sbx_side_owned(srf, leaf->corner, s)) continue;
    if (!(leaf->edge[s] = ag_sbx_edge_new(patch, s))) {
      *status = AG_SSX_NO_MEMORY;
      return;
    }
    leaf->own[s] = 1;
  }
  for (int s = 0; s < 4; s++) {
    AG_SNODE *nc = nullptr;
    int opp = 0;
    AG_SBX_NODE *nbr = nullptr;
    if (!ag_sbx_side_nbr(srf, leaf->corner, s, &nc, &opp)) continue;
    ag_sbx_find_leaf(root, nc, &nbr);
    if (leaf->own[s]) {
      if (nbr) nbr->edge[opp] = leaf->edge[s];
    } else if (!leaf->edge[s] && (!nbr || (!nbr->mark && !nbr->edge[opp]))) {
      // The side's owner gets no patch (its box met nothing, or the region
      // pruned it): this leaf makes the edge itself.
      if (!(leaf->edge[s] = ag_sbx_edge_new(patch, s))) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
      leaf->own[s] = 1;
    }
  }
}

void ag_sbx_make_patches(AG_SURFACE *srf, AG_SBX_NODE *node, AG_SBX_NODE *root, int *status) {
  if (!node || !node->mark || *status) return;
  if (!ag_sbx_is_leaf(node)) {
    ag_sbx_make_patches(srf, node->child[0], root, status);
    ag_sbx_make_patches(srf, node->child[1], root, status);
    return;
  }
  srf->node = node->corner;
  int st = 0;
  node->patch = ag_bsrep_from_span(srf, &st);
  if (!node->patch) {
    *status = st ? st : AG_SSX_NO_MEMORY;
    return;
  }
  AG_SURFACE *p = ag_bsrep_first(node->patch);
  // A homogeneous patch comes without its box.
  if (p && (p->ratu == -1 || p->ratv == -1)) ag_srf_box(p);
  if (p && p->box) ag_box_copy(p->box, node->box, srf->dim);
  ag_sbx_leaf_edges(srf, node, root, status);
}

/* ------------------------------------------------------------------------
 * Links
 * ------------------------------------------------------------------------ */

void ag_sbx_link_free(AG_SBX_LINK **link) {
  if (!link || !*link) return;
  for (AG_CSXD *&r : (*link)->xres) ag_csxd_free_ring(&r);
  ag_mem_free(link);
}

/* Pushes a new link to partner at the front of leaf's list: 0, or
 * AG_SSX_NO_MEMORY. */
static int ag_sbx_link_push(AG_SBX_NODE *leaf, AG_SBX_NODE *partner) {
  AG_SBX_LINK *l = (AG_SBX_LINK *)ag_mem_zalloc(sizeof(AG_SBX_LINK));
  if (!l) return AG_SSX_NO_MEMORY;
  l->partner = partner;
  l->next = leaf->links;
  if (leaf->links) leaf->links->prev = l;
  leaf->links = l;
  return 0;
}

/* Two leaves whose boxes meet: linked unless their bounded patches lie
 * apart. */
static void ag_sbx_pair_two(AG_SBX_NODE *a, AG_SBX_NODE *b, double tol, int *status) {
  if (!a->patch || !b->patch) return;
  AG_PTREE *ta = ag_bsrep_eval(a->patch, status);
  if (*status) return;
  AG_PTREE *tb = ag_bsrep_eval(b->patch, status);
  if (*status) return;
  if (ta && tb && !ag_patch_overlap(ta->bound, tb->bound, tol)) return;
  *status = ag_sbx_link_push(a, b);
}

void ag_sbx_pair_leaves(AG_SBX_NODE *a, AG_SBX_NODE *b, double tol, int dim, int *status) {
  if (!a || !b || *status || !ag_box_overlap_tol(a->box, b->box, tol, dim)) return;
  const int la = ag_sbx_is_leaf(a), lb = ag_sbx_is_leaf(b);
  if (la && lb) {
    ag_sbx_pair_two(a, b, tol, status);
  } else if (la) {
    ag_sbx_pair_leaves(a, b->child[0], tol, dim, status);
    ag_sbx_pair_leaves(a, b->child[1], tol, dim, status);
  } else if (lb) {
    ag_sbx_pair_leaves(a->child[0], b, tol, dim, status);
    ag_sbx_pair_leaves(a->child[1], b, tol, dim, status);
  } else {
    for (AG_SBX_NODE *ca : a->child)
      for (AG_SBX_NODE *cb : b->child) ag_sbx_pair_leaves(ca, cb, tol, dim, status);
  }
}

/* Order of two corners: by v knot, then u knot (-1, 0, 1). */
static int ag_sbx_node_cmp(const AG_SNODE *x, const AG_SNODE *y) {
  if (*x->v != *y->v) return *x->v < *y->v ? -1 : 1;
  if (*x->u != *y->u) return *x->u < *y->u ? -1 : 1;
  return 0;
}

/* Merge sort of the n links from l along next (prev links are mended by
 * the caller): the first ceil(n/2) and the rest sorted, then merged, the
 * first half winning ties. */
static AG_SBX_LINK *ag_sbx_link_sort(AG_SBX_LINK *l, int n) {
  if (n < 2) {
    if (l) l->next = nullptr;
    return l;
  }
  const int k = n - n / 2;
  AG_SBX_LINK *rest = l;
  for (int i = 0; i < k; i++) rest = rest->next;
  AG_SBX_LINK *a = ag_sbx_link_sort(l, k), *b = ag_sbx_link_sort(rest, n / 2);
  AG_SBX_LINK *head = nullptr, **tail = &head;
  while (a && b) {
    AG_SBX_LINK **take = ag_sbx_node_cmp(b->partner->corner, a->partner->corner) < 0 ? &b : &a;
    *tail = *take;
    tail = &(*take)->next;
    *take = (*take)->next;
  }
  *tail = a ? a : b;
  return head;
}

void ag_sbx_sort_links(AG_SBX_NODE *tree) {
  for (AG_SBX_NODE *leaf = ag_sbx_first_leaf(tree); leaf; leaf = ag_sbx_next_leaf(leaf)) {
    int n = 0;
    for (AG_SBX_LINK *l = leaf->links; l; l = l->next) n++;
    leaf->links = ag_sbx_link_sort(leaf->links, n);
    AG_SBX_LINK *prev = nullptr;
    for (AG_SBX_LINK *l = leaf->links; l; prev = l, l = l->next) l->prev = prev;
  }
}

int ag_sbx_back_links(AG_SBX_NODE *tree) {
  for (AG_SBX_NODE *leaf = ag_sbx_first_leaf(tree); leaf; leaf = ag_sbx_next_leaf(leaf))
    for (AG_SBX_LINK *l = leaf->links; l; l = l->next)
      if (ag_sbx_link_push(l->partner, leaf)) return AG_SSX_NO_MEMORY;
  return 0;
}
