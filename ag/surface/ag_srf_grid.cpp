/* ag_srf_grid.cpp: small walkers over a surface's node grid (corner,
 * offset, next span, far node, knot skips) and the maps between the unit
 * square and the domain, with the control-point count of a sub-net.  The
 * span search itself is in ag_eval_srf.cpp. */
#include <stdlib.h>

#include "ag_o_srf.h"

// Weighting both ends, rather than adding a scaled width, gives the domain's end knots exactly at
// st = 0 and st = 1.
void ag_srf_span_uv(const double *st, const AG_SURFACE *S, double *uv) {
  uv[0] = (1.0 - st[0]) * *S->node0->u + *S->noden->u * st[0];
  uv[1] = (1.0 - st[1]) * *S->node0->v + *S->noden->v * st[1];
}

// Inverse of ag_srf_span_uv, without clamping. A direction of zero width gets 0.5 and makes the
// result 1; the other coordinate still holds.
int ag_srf_span_st(double *st, const AG_SURFACE *S, const double *uv) {
  const double du = *S->noden->u - *S->node0->u, dv = *S->noden->v - *S->node0->v;
  st[0] = du != 0.0 ? (uv[0] - *S->node0->u) / du : 0.5;
  st[1] = dv != 0.0 ? (uv[1] - *S->node0->v) / dv : 0.5;
  return du == 0.0 || dv == 0.0 ? 1 : 0;
}

// Expects a at or before b in both directions, since the counting only walks forward. S->node is
// left on b's span.
int ag_srf_span_count(const double *a, const double *b, AG_SURFACE *S) {
  if (S->nu <= 1 && S->nv <= 1) return (S->mv + S->nv) * (S->nu + S->mu);
  S->node = S->node0;
  ag_find_srf_span(a[0], a[1], S);
  const AG_SNODE *A = S->node;
  ag_find_srf_span(b[0], b[1], S);
  const AG_SNODE *B = S->node;
  int cu = 1, cv = 1;
  // Knots are compared by address, and each node of a repeated knot counts. Bicubic, two
  // neighbouring u spans in one v span: cu = 2 gives 4 * 5 = 20 points; a double knot between them
  // gives 4 * 6 = 24.
  for (const AG_SNODE *x = A->unext; x && x->u != B->unext->u; x = x->unext) cu++;
  for (const AG_SNODE *x = A->vnext; x && x->v != B->vnext->v; x = x->vnext) cv++;
  return (S->mv + cv) * (cu + S->mu);
}

AG_SNODE *ag_snode_far(const AG_SURFACE *S) {
  return ag_srf_walk(S->noden, S->mu - 1, S->mv - 1);
}

// Adds to base the nodes passed in crossing k distinct knots: from the first node of a double
// knot, k = 1 adds 2.
static int skip(const AG_SNODE *x, int k, int base, int along) {
  for (int m = 0; m < k && x; m++) {
    for (;;) {
      const AG_SNODE *next = along ? x->unext : x->vnext;
      if (!next || (along ? next->u != x->u : next->v != x->v)) break;
      x = next;
      base++;
    }
    x = along ? x->unext : x->vnext;
    base++;
  }
  return base;
}

int ag_snode_skip_u(const AG_SNODE *node, int k, int base) { return skip(node, k, base, 1); }
int ag_snode_skip_v(const AG_SNODE *node, int k, int base) { return skip(node, k, base, 0); }

AG_SNODE *ag_snode_corner(const AG_SURFACE *S, int a, int b) {
  // For mixed corners, start at the end that leaves the direction with fewer spans to cross.
  const bool from0 = (a < 2 && (b < 2 || S->nv <= S->nu)) || (a >= 2 && b < 2 && S->nv > S->nu);
  AG_SNODE *x = from0 ? S->node0 : S->noden;
  switch (a) {
    case 0: while (x && x->uprev) x = x->uprev; break;
    case 1: while (x && x->u != S->node0->u) x = x->uprev; break;
    case 2: while (x && x->u != S->noden->u) x = x->unext; break;
    default: while (x && x->unext) x = x->unext; break;
  }
  switch (b) {
    case 0: while (x && x->vprev) x = x->vprev; break;
    case 1: while (x && x->v != S->node0->v) x = x->vprev; break;
    case 2: while (x && x->v != S->noden->v) x = x->vnext; break;
    default: while (x && x->vnext) x = x->vnext; break;
  }
  return x;
}

// Returns the last node of the next knot's run, where a non-empty span starts, or null from the
// last span. The node given must itself end its run.
AG_SNODE *ag_snode_next(const AG_SURFACE *S, const AG_SNODE *node, int dir) {
  AG_SNODE *x = dir ? node->unext : node->vnext;
  if (!x || (dir ? x->u == S->noden->u : x->v == S->noden->v)) return nullptr;
  for (;;) {
    AG_SNODE *next = dir ? x->unext : x->vnext;
    if (!next || (dir ? next->u != x->u : next->v != x->v)) return x;
    x = next;
  }
}

AG_SNODE *ag_snode_at(const AG_SURFACE *S, int i, int j) {
  if (!(-S->mu < i && i < S->mu + S->nu && -S->mv < j && j < S->mv + S->nv)) return nullptr;
  // Walk from the nearer end: with nu = nv = 4, node (3, 3) is 2 steps from noden but 6 from
  // node0.
  if (abs(S->nu - i) + abs(S->nv - j) < abs(j) + abs(i))
    return ag_srf_walk(S->noden, i - S->nu, j - S->nv);
  return ag_srf_walk(S->node0, i, j);
}
