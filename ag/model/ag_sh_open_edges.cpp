/* ag_sh_open_edges.cpp: the unshared edges of a shell as curves running
 * along their loops, and the planar faces that close the holes those
 * edges bound.  Sewing faces whose edges merely touch is the join's. */
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_te_join.h"

/* The open-edge array starts with room for this many curves and grows by
 * as many. */
#define AG_OPEN_EDGES_STEP 16

static void open_edges_free(AG_CURVE **arr, int n) {
  for (int k = 0; k < n; k++) ag_db_crv(&arr[k]);
  free(arr);
}

/* Appends a copy of the edge's curve to the array (grown when full): 0, or
 * -1 when memory runs out. */
static int open_edges_add(const AG_TEDGE *te, int flip, AG_CURVE ***arr, int *n, int *cap) {
  if (*n == *cap) {
    const size_t grown = (size_t)*cap + AG_OPEN_EDGES_STEP;
    AG_CURVE **a = (AG_CURVE **)realloc(*arr, grown * sizeof(AG_CURVE *));
    if (!a) return -1;
    *arr = a;
    *cap = (int)grown;
  }
  AG_CURVE *c = ag_crv_copy(te->edge, nullptr);
  if (!c) return -1;
  if ((te->revedge != 0) != flip) ag_crv_reverse(c);
  (*arr)[(*n)++] = c;
  return 0;
}

int ag_sh_open_edges(AG_SHELL *sh, AG_CURVE ***out) {
  if (!out) return -1;
  *out = nullptr;
  if (!sh) return -1;
  AG_CURVE **arr = (AG_CURVE **)malloc(AG_OPEN_EDGES_STEP * sizeof(AG_CURVE *));
  if (!arr) return -1;
  int n = 0, cap = AG_OPEN_EDGES_STEP;
  const int failed = ag_faces_each_te(sh->f, [&](AG_FACE *f, AG_TEDGE *te) {
    return te->edge && !te->twin && open_edges_add(te, f->flipnorm != 0, &arr, &n, &cap) != 0;
  });
  if (failed) {
    open_edges_free(arr, n);
    return -1;
  }
  if (n == 0) {
    free(arr);
    return 0;
  }
  *out = arr;
  return n;
}

int ag_sh_cap_holes(AG_SHELL *sh, double tol) {
  AG_CURVE **edges = nullptr;
  const int n = ag_sh_open_edges(sh, &edges);
  if (n <= 0) return 0;
  const int chains = ag_crvs_chain(n, edges, tol, 1);
  int added = 0;
  for (int k = 0; k < chains; k++) {
    int status = 0;
    AG_FACE *cap = ag_face_planar_crv(edges[k], tol, tol, &status);
    if (!cap) continue;
    if (status != 0) {
      ag_db_face(&cap);
      continue;
    }
    AG_OB *unused = nullptr;
    if (ag_sh_add_face_join(sh, cap, tol, &unused) > 0) {
      added++;
    } else {
      ag_db_face(&cap);
    }
  }
  open_edges_free(edges, n);
  if (added > 0) {
    ag_sh_box_faces(sh);
    sh->outer = 0;
    ag_sh_set_outer(sh);
  }
  return added;
}
