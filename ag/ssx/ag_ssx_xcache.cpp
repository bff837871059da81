/* ag_ssx_xcache.cpp: the boundary-event cache of the first surface/surface
 * step: four levels of sorted rings keyed by the knot identities of one
 * entity of each surface, the entity keys (seams and poles folded so that
 * one geometric entity has one key), and the cache's release.  The events
 * themselves are computed in ag_ssx_step1.cpp. */
#include "ag_ssx_xcache.h"

#include <stdint.h>

#include "ag_sbx_grid.h"

/* ------------------------------------------------------------------------
 * Keys
 * ------------------------------------------------------------------------ */

/* The identity of the knot of x's run along a direction: the knot record
 * of the run's last node, so that every node of a run of equal knots
 * names the same knot. */
static const double *ag_ssx_knot_id(const AG_SNODE *x, int along) {
  const double k = ag_sbx_knot(x, along);
  while (ag_sn_next(x, along) && ag_sbx_knot(ag_sn_next(x, along), along) == k)
    x = ag_sn_next(x, along);
  return ag_sn_knot(x, along);
}

/* The knot identity of the upper bound of the span at x. */
static const double *ag_ssx_hi_id(const AG_SNODE *x, int along) {
  const double k = ag_sbx_knot(x, along);
  const AG_SNODE *y = ag_sn_next(x, along);
  while (y && ag_sbx_knot(y, along) == k) y = ag_sn_next(y, along);
  return ag_ssx_knot_id(y ? y : x, along);
}

/* Knots of the point (u index hi_u, v index hi_v) of the patch at corner
 * with the last knot of a closed direction read as the first. */
static void ag_ssx_grid_key(const AG_SURFACE *srf, const AG_SNODE *corner, int hi_u, int hi_v,
                            double *u, double *v, AG_SSX_XKEY *key) {
  key->k[0] = hi_u ? ag_ssx_hi_id(corner, 1) : ag_ssx_knot_id(corner, 1);
  key->k[1] = hi_v ? ag_ssx_hi_id(corner, 0) : ag_ssx_knot_id(corner, 0);
  *u = *key->k[0];
  *v = *key->k[1];
  if (srf->formu >= 1 && *u == ag_sbx_last(srf, 1)) key->k[0] = ag_ssx_knot_id(srf->node0, 1);
  if (srf->formv >= 1 && *v == ag_sbx_last(srf, 0)) key->k[1] = ag_ssx_knot_id(srf->node0, 0);
}

void ag_ssx_corner_key(const AG_SURFACE *srf, const AG_SNODE *corner, int c, AG_SSX_XKEY *key) {
  double u, v;
  ag_ssx_grid_key(srf, corner, c == 1 || c == 2, c == 2 || c == 3, &u, &v, key);
  const double *u0 = ag_ssx_knot_id(srf->node0, 1), *v0 = ag_ssx_knot_id(srf->node0, 0);
  if (((srf->poleu & 1) && u == ag_sbx_first(srf, 1)) ||
      ((srf->polev & 1) && v == ag_sbx_first(srf, 0))) {
    key->k[0] = u0;
    key->k[1] = v0;
    return;
  }
  if ((srf->poleu & 2) && u == ag_sbx_last(srf, 1)) key->k[1] = v0;
  if ((srf->polev & 2) && v == ag_sbx_last(srf, 0)) key->k[0] = u0;
}

void ag_ssx_side_key(const AG_SURFACE *srf, const AG_SNODE *corner, int s, AG_SSX_XKEY *key) {
  double u, v;
  ag_ssx_grid_key(srf, corner, s == 1, s == 2, &u, &v, key);
  const double *u0 = ag_ssx_knot_id(srf->node0, 1), *v0 = ag_ssx_knot_id(srf->node0, 0);
  const int along_u = s == 0 || s == 2;
  if (along_u && (((srf->polev & 1) && v == ag_sbx_first(srf, 0)) ||
                  ((srf->polev & 2) && v == ag_sbx_last(srf, 0))))
    key->k[0] = u0;
  if (!along_u && (((srf->poleu & 1) && u == ag_sbx_first(srf, 1)) ||
                   ((srf->poleu & 2) && u == ag_sbx_last(srf, 1))))
    key->k[1] = v0;
}

void ag_ssx_patch_key(const AG_SNODE *corner, AG_SSX_XKEY *key) {
  key->k[0] = ag_ssx_knot_id(corner, 1);
  key->k[1] = ag_ssx_knot_id(corner, 0);
}

/* ------------------------------------------------------------------------
 * Levels
 * ------------------------------------------------------------------------ */
AG_SSX_XCACHE *ag_ssx_xcache_new(void) {
  return (AG_SSX_XCACHE *)ag_mem_zalloc(sizeof(AG_SSX_XCACHE));
}

static int ag_ssx_key_less(const double *a, const double *b) {
  return (uintptr_t)a < (uintptr_t)b;
}

/* In the sorted ring *head: the node keyed key, or (make set) a new one
 * inserted before the first greater key; null on a miss or no memory. */
template <typename N, typename O>
static N *ag_ssx_level_find(N **head, O *owner, const double *key, int make) {
  N *before = nullptr;
  if (*head) {
    N *p = *head;
    do {
      if (p->key == key) return p;
      if (ag_ssx_key_less(key, p->key)) {
        before = p;
        break;
      }
      p = p->next;
    } while (p != *head);
  }
  if (!make) return nullptr;
  N *n = (N *)ag_mem_zalloc(sizeof(N));
  if (!n) return nullptr;
  n->owner = owner;
  n->key = key;
  if (!*head) {
    n->next = n->prev = n;
    *head = n;
    return n;
  }
  N *at = before ? before : *head;  // insert before `at` (at the end when none)
  n->next = at;
  n->prev = at->prev;
  at->prev->next = n;
  at->prev = n;
  if (before == *head) *head = n;
  return n;
}

AG_SSX_XREC *ag_ssx_xcache_rec(AG_SSX_XCACHE *cache, const AG_SSX_XKEY *a,
                               const AG_SSX_XKEY *b, int make) {
  if (!cache || !a || !b) return nullptr;
  AG_SSX_XNODE *n1 = ag_ssx_level_find<AG_SSX_XNODE, AG_SSX_XNODE>(&cache->head, nullptr,
                                                                   a->k[0], make);
  AG_SSX_XNODE *n2 = n1 ? ag_ssx_level_find(&n1->sub, n1, a->k[1], make) : nullptr;
  AG_SSX_XNODE *n3 = n2 ? ag_ssx_level_find(&n2->sub, n2, b->k[0], make) : nullptr;
  AG_SSX_XREC *r = n3 ? ag_ssx_level_find(&n3->recs, n3, b->k[1], make) : nullptr;
  if (r) cache->cursor = r;
  return r;
}

int ag_ssx_xcache_count(const AG_SSX_XCACHE *cache) {
  int n = 0;
  if (!cache || !cache->head) return 0;
  const AG_SSX_XNODE *a = cache->head;
  do {
    const AG_SSX_XNODE *b = a->sub;
    if (b) do {
        const AG_SSX_XNODE *c = b->sub;
        if (c) do {
            const AG_SSX_XREC *r = c->recs;
            if (r) do {
                n++;
                r = r->next;
              } while (r != c->recs);
            c = c->next;
          } while (c != b->sub);
        b = b->next;
      } while (b != a->sub);
    a = a->next;
  } while (a != cache->head);
  return n;
}

/* ------------------------------------------------------------------------
 * Release
 * ------------------------------------------------------------------------ */
static void ag_ssx_xrec_free(AG_SSX_XREC **rec) {
  for (AG_SSX_XPT *&p : (*rec)->on_patch) ag_mem_free(&p);
  for (AG_PT_CRV_HIT *&h : (*rec)->on_edge) ag_mem_free(&h);
  for (AG_CCXD *&r : (*rec)->xx) ag_free_ring(&r);
  ag_mem_free(rec);
}

/* Pops every entry of a ring (freeing below it through pop) and nulls the
 * head. */
template <typename N, typename F>
static void ag_ssx_ring_pop_all(N **head, F pop) {
  while (*head) {
    N *n = *head;
    if (n->next == n) {
      *head = nullptr;
    } else {
      n->prev->next = n->next;
      n->next->prev = n->prev;
      *head = n->next;
    }
    pop(&n);
  }
}

static void ag_ssx_xnode_free(AG_SSX_XNODE **node) {
  ag_ssx_ring_pop_all(&(*node)->sub, ag_ssx_xnode_free);
  ag_ssx_ring_pop_all(&(*node)->recs, ag_ssx_xrec_free);
  ag_mem_free(node);
}

void ag_xss_free_stack(AG_SSX_XCACHE **cache) {
  if (!cache || !*cache) return;
  ag_ssx_ring_pop_all(&(*cache)->head, ag_ssx_xnode_free);
  ag_mem_free(cache);
}
