/* ag_spa_tree.cpp: binary trees of surface patches over the span grid,
 * grown one level at a time (each node a block of spans with the box of
 * the control points influencing it), and rays against surfaces clipped
 * to the surface's box and intersected as line segments. */
#include <math.h>

#include <initializer_list>

#include "ag/ag.h"
#include "ag/ag_spa.h"

/* Spans of nonzero length from node to the end of the domain along u
 * (along != 0) or v. */
static int spans_from(const AG_SURFACE *srf, const AG_SNODE *node, int along) {
  // Counts steps between different knot values only: from the first of 0, 0, 0, 1, 2, 2 the result
  // is 2.
  int k = 0;
  const double end = along ? *srf->noden->u : *srf->noden->v;
  for (const AG_SNODE *x = node; x;) {
    const double here = along ? *x->u : *x->v;
    if (here >= end) break;
    const AG_SNODE *n = along ? x->unext : x->vnext;
    if (!n) break;
    if ((along ? *n->u : *n->v) > here) k++;
    x = n;
  }
  return k;
}

/* The last node of the knot run starting at x (along u or v). */
static AG_SNODE *run_end(AG_SNODE *x, int along) {
  for (;;) {
    AG_SNODE *n = along ? x->unext : x->vnext;
    // Knot pointers are compared, not values: the nodes of a run are recognised by sharing one
    // knot.
    if (!n || (along ? n->u != x->u : n->v != x->v)) return x;
    x = n;
  }
}

/* The node reached from x by stepping k distinct knots forward (landing on
 * the last node of that knot's run). */
static AG_SNODE *step_knots(AG_SNODE *x, int k, int along) {
  // Null comes back when the net ends before k knots have been passed.
  for (int i = 0; i < k && x; i++) {
    x = run_end(x, along);
    x = along ? x->unext : x->vnext;
    if (x) x = run_end(x, along);
  }
  return x;
}

/* The box of the control points influencing the region. */
static int region_box(const AG_SURFACE *srf, const AG_SPA_REGION *r, AG_MMBOX *box) {
  // cu and cv count the nodes, from the region's low corner on, whose control points act on its
  // spans. Neighbouring regions share some of these, so their boxes overlap.
  const int cu = ag_snode_skip_u(r->node, r->nu, srf->mu);
  const int cv = ag_snode_skip_v(r->node, r->nv, srf->mv);
  const int dim = srf->dim;
  const bool hom = srf->ratu < 0 || srf->ratv < 0;
  bool seeded = false;
  const AG_SNODE *row = r->node;
  for (int j = 0; j < cv && row; j++, row = row->vnext) {
    const AG_SNODE *x = row;
    for (int i = 0; i < cu && x; i++, x = x->unext) {
      if (!x->Pw) continue;
      double P[4];
      // Weighted points are divided first, because the box is in plain space.
      const double w = hom && x->Pw[dim] != 0.0 ? x->Pw[dim] : 1.0;
      for (int k = 0; k < dim && k < 4; k++) P[k] = x->Pw[k] / w;
      // The first control point found sets both corners, and the later ones widen the box.
      if (!seeded) {
        ag_v_copy(P, box->min, dim);
        ag_v_copy(P, box->max, dim);
        seeded = true;
      } else {
        ag_box_add_pt(box, P, box, dim);
      }
    }
  }
  return seeded ? 0 : -1;
}

// Makes a node with its own copy of the region and its own box, copied from box when given and
// computed from the control points otherwise. Every failure frees what was made and returns null.
static AG_SPA_NODE *node_new(const AG_SURFACE *srf, const AG_SPA_REGION *r, const AG_MMBOX *box,
                             AG_SPA_NODE *parent) {
  AG_SPA_NODE *n = static_cast<AG_SPA_NODE *>(ag_mem_zalloc(sizeof(AG_SPA_NODE)));
  if (!n) return nullptr;
  n->region = static_cast<AG_SPA_REGION *>(ag_mem_alloc(sizeof(AG_SPA_REGION)));
  n->box = ag_bld_mmbox(srf->dim);
  if (!n->region || !n->box) {
    ag_mem_free(&n->region);
    ag_db_mmbox(&n->box, srf->dim);
    ag_mem_free(&n);
    return nullptr;
  }
  *n->region = *r;
  n->parent = parent;
  if (box) ag_box_copy(box, n->box, srf->dim);
  else if (region_box(srf, r, n->box) < 0) {
    ag_mem_free(&n->region);
    ag_db_mmbox(&n->box, srf->dim);
    ag_mem_free(&n);
    return nullptr;
  }
  return n;
}

// Builds the root, which covers all the spans and takes the surface's own box; that box is
// computed and kept on the surface if it is not there yet.
AG_SPA_NODE *ag_spa_node_bld(AG_SURFACE *srf) {
  if (!srf || !srf->node0 || !srf->noden) return nullptr;
  if (!srf->box && ag_srf_box(srf) < 0) return nullptr;
  if (!srf->box) return nullptr;
  AG_SPA_REGION r;
  // Past the repeated end knots in both directions lies the low corner of the first span of
  // nonzero size.
  r.node = run_end(run_end(srf->node0, 1), 0);
  r.nu = spans_from(srf, srf->node0, 1);
  r.nv = spans_from(srf, srf->node0, 0);
  if (r.nu < 1 || r.nv < 1) return nullptr;
  return node_new(srf, &r, srf->box, nullptr);
}

// Splits a node in two on demand. Returns 0 with two children, 1 for a single span, which is
// handed back as its own only entry, and -1 when memory or a box fails.
int ag_spa_subdiv(AG_SURFACE *srf, AG_SPA_NODE *node, int *n, AG_SPA_NODE **children) {
  const AG_SPA_REGION *r = node->region;
  if (r->nu <= 1 && r->nv <= 1) {
    *n = 1;
    children[0] = node;
    return 1;
  }
  // Children are kept after the first split, so asking again costs nothing and gives the same
  // nodes.
  if (!node->child0 || !node->child1) {
    // The direction with more spans is cut, u on a tie. Five spans become 3 and 2, and since at
    // least two are present neither half is empty.
    const int along = r->nv > r->nu ? 0 : 1;
    const int k = along ? r->nu : r->nv, first = (k + 1) / 2;
    AG_SPA_REGION a = *r, b = *r;
    if (along) {
      a.nu = first;
      b.nu = k - first;
    } else {
      a.nv = first;
      b.nv = k - first;
    }
    b.node = step_knots(r->node, first, along);
    AG_SPA_NODE *c0 = b.node ? node_new(srf, &a, nullptr, node) : nullptr;
    AG_SPA_NODE *c1 = c0 ? node_new(srf, &b, nullptr, node) : nullptr;
    if (!c1) {
      if (c0) {
        // ag_spa_tree_free turns away a node that has a parent, so the link must go first.
        c0->parent = nullptr;
        ag_spa_tree_free(&c0);
      }
      *n = 0;
      return -1;
    }
    node->child0 = c0;
    node->child1 = c1;
  }
  *n = 2;
  children[0] = node->child0;
  children[1] = node->child1;
  return 0;
}

void ag_spa_tree_free(AG_SPA_NODE **node) {
  if (!node || !*node) return;
  AG_SPA_NODE *x = *node;
  // Only a root that nobody holds or uses is freed; otherwise the call does nothing and *node
  // stays valid.
  if (x->parent || x->hold || x->uses) return;
  for (AG_SPA_NODE **c : {&x->child0, &x->child1}) {
    if (!*c) continue;
    (*c)->parent = nullptr;
    AG_SPA_NODE *child = *c;
    *c = nullptr;
    ag_spa_tree_free(&child);  // a held child lives on as a root
  }
  ag_mem_free(&x->region);
  ag_db_mmbox(&x->box, 3);
  ag_mem_free(node);
}

/* ------------------------------------------------------------------------
 * Rays
 * ------------------------------------------------------------------------ */
int ag_spa_ray_box(const double *P, const double *D, const AG_MMBOX *box, int dim, double tol,
                   double *t0, double *t1) {
  // Clips the line P + t * D to the widened box one axis at a time, keeping the latest entry and
  // the earliest exit. Returns 1 for a hit, 0 for a miss and -1 when D is too short to bound t.
  // Negative t is allowed, so the caller must cut off what lies behind P.
  const double e = tol + 1e-6, small = 10.0 * ag_mach_eps;
  bool have_in = false, have_out = false;
  double tin = 0.0, tout = 0.0;
  for (int i = 0; i < dim; i++) {
    const double a = box->min[i] - P[i] - e, b = box->max[i] - P[i] + e, d = D[i];
    for (int side = 0; side < 2; side++) {
      const double c = side == 0 ? a : b;
      // Dividing by a tiny component would give a huge t, so such an axis is treated as parallel.
      // It then bounds nothing and only rejects a P outside its slab.
      if (fabs(d) > small * fabs(c)) {
        // Leaving e aside, a slab from 0 to 2 with P at -1 and d = 1 gives a = 1 and b = 3: entry
        // at t = 1, exit at t = 3.
        const double t = c / d;
        const bool entry = side == 0 ? d > 0.0 : d < 0.0;
        if (entry) {
          if (!have_in || t > tin) tin = t;
          have_in = true;
        } else {
          if (!have_out || t < tout) tout = t;
          have_out = true;
        }
      } else if (a > 0.0 || b < 0.0) {
        return 0;
      }
    }
  }
  if (!have_in || !have_out) return -1;
  *t0 = tin;
  *t1 = tout;
  return tout < tin ? 0 : 1;
}

/* Moves the line's ends and knots to [t0, t1] from P0 to P1 and renews its
 * boxes. */
static void line_update(AG_CURVE *line, double t0, double t1, const double *P0,
                        const double *P1) {
  AG_SPLINE *bs = line->bs0;
  *bs->node0->t = t0;
  *bs->noden->t = t1;
  ag_v_copy(P0, bs->node0->Pw, 3);
  ag_v_copy(P1, bs->noden->Pw, 3);
  // The boxes stored with the line must follow its new ends, or later box tests would use the old
  // segment.
  for (AG_MMBOX *b : {bs->box, line->box}) {
    if (!b) continue;
    for (int k = 0; k < 3; k++) {
      b->min[k] = P0[k] < P1[k] ? P0[k] : P1[k];
      b->max[k] = P0[k] < P1[k] ? P1[k] : P0[k];
    }
  }
}

// Turns the part of the ray inside the surface's box into a line segment and intersects that with
// the surface. Returns 0 when the box is missed, -1 when the line or header cannot be built, and
// otherwise the intersection's status. *line stays with the caller and can be passed in again.
int ag_spa_x_crv(const double *P, const double *D, AG_SURFACE *srf, int whole_line, double tol,
                 AG_XCS_HEADER **xcsh, AG_CURVE **line, AG_CSXD **pts) {
  if (pts) *pts = nullptr;
  if (xcsh) *xcsh = nullptr;
  if (!P || !D || !srf || !line || srf->dim != 3) return 0;
  if (!srf->box && ag_srf_box(srf) < 0) return 0;
  double t0, t1;
  if (!srf->box || ag_spa_ray_box(P, D, srf->box, 3, tol, &t0, &t1) != 1) return 0;
  // Without whole_line the part behind P is dropped. If the box lies wholly behind, t1 is negative
  // and the next test normally ends the call.
  if (!whole_line && t0 < 0.0) t0 = 0.0;
  if (t0 - tol > t1) return 0;
  // A ray that just grazes the box is stretched to a length of tol in t, so the segment does not
  // shrink to a point.
  if (t0 + tol > t1) t1 = t0 + tol;
  double P0[3], P1[3];
  for (int k = 0; k < 3; k++) {
    P0[k] = P[k] + t0 * D[k];
    P1[k] = P[k] + t1 * D[k];
  }
  AG_CURVE *ln = *line;
  // A straight one-span line from an earlier call is reset in place, which saves building a curve
  // for each ray; anything else is replaced.
  if (ln && ln->bs0 && ln->bs0->m == 1 && ln->bs0->n == 1 && ln->dim == 3) {
    line_update(ln, t0, t1, P0, P1);
  } else {
    // The knots are t0 and t1 themselves, so a parameter on the line is also the t of P + t * D.
    ln = ag_line_crv_t(t0, t1, P0, P1, 3);
    if (!ln) return -1;
    if (*line) ag_db_crv(line);
    *line = ln;
  }
  AG_XCS_HEADER *h = ag_bld_xcsh(ln, srf, tol, nullptr);
  if (!h) return -1;
  int status = 0;
  ag_x_bs_srf_eps(h, &status, nullptr, nullptr);
  // With xcsh the caller receives the header, and pts merely points into its ring. Without it the
  // ring is passed to the caller through pts, or freed if pts is null, and is detached before the
  // header goes.
  if (xcsh) {
    *xcsh = h;
    if (pts) *pts = h->csxd0;
  } else {
    if (pts) *pts = h->csxd0;
    else ag_csxd_free_ring(&h->csxd0);
    h->csxd0 = nullptr;
    ag_db_xcsh(&h);
  }
  return status;
}
