/* ag_split_ob.cpp: owner paths of topology objects, and curves split at
 * the parameters where a cutting object meets them.  Faces split along
 * intersection segments are the face split's (ag_xff_split). */
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_xcc.h"
#include "ag/ag_xcs.h"

// Addresses topology objects by position within their owners, and cuts a curve wherever another
// object meets it. Paths are built by climbing owner links from an object to a chosen top, and
// read back by descending from that top through counted sub-objects, with one array slot per
// topology level. For cutting, the cutter is walked recursively, its meeting parameters are
// gathered in one growable array and sorted, and the curve is then split from low parameter to
// high. That ascending order matters, because after each cut the loop goes on with what remains of
// the curve.
AG_OB *ag_ob_top_owner(AG_OB *ob) {
  // Owner chains of well-formed objects are short; a cycle is cut off.
  for (int k = 0; ob && k < 64; k++) {
    AG_OB *o = ag_ob_owner(ob);
    if (!o) return ob;
    ob = o;
  }
  return ob;
}

// The level doubles as the index in a path where an object of that class stores its position; -1
// marks classes that have no slot.
int ag_topo_level(int class_id) {
  switch (class_id) {
    case AG_ID_SHELL:
      return 2;
    case AG_ID_FACE:
      return 3;
    case AG_ID_BOUNDARY:
      return 4;
    case AG_ID_TEDGE:
      return 5;
    default:
      return -1;
  }
}

/* The 1-based position of ob among its owner's sub-objects, or -1. */
static int split_position(AG_OB *owner, AG_OB *ob) {
  AG_OB *first = ag_ob_get(owner, 0);
  AG_OB *x = first;
  for (int k = 1; x; k++) {
    if (x == ob) return k;
    x = ag_ob_next(x);
    // Siblings may form a ring, so coming back to the first one means ob is not among them.
    if (x == first) return -1;
  }
  return -1;
}

// Climbs to top before writing its own slot, so slots are filled from the top down and only once
// the whole chain is known to reach top. The depth limit also ends a cyclic owner chain.
static int split_path(AG_OB *top, AG_OB *ob, int *path, int depth) {
  if (!ob || depth > AG_OB_PATH_LEN) return -1;
  AG_OB *owner = ag_ob_owner(ob);
  const int level = ag_topo_level(ob->rec);
  if (!owner || level < 0) return -1;
  const int pos = split_position(owner, ob);
  if (pos < 0) return -1;
  if (owner != top && split_path(top, owner, path, depth + 1) != 0) return -1;
  path[level] = pos;
  return 0;
}

int ag_ob_path(AG_OB *top, AG_OB *ob, int *path) {
  if (!path) return -1;
  memset(path, 0, AG_OB_PATH_LEN * sizeof(int));
  if (!top || !ob) return -1;
  const int r = split_path(top, ob, path, 0);
  // Clears the slots again, so a failed call leaves all zeros.
  if (r != 0) memset(path, 0, AG_OB_PATH_LEN * sizeof(int));
  return r;
}

// Inverse of ag_ob_path. With a shell as top (level 2), slots 3, 4 and 5 holding 2, 1, 3 lead to
// the third tedge of the first boundary of the second face. *ob stays null unless the whole path
// resolves.
int ag_ob_at_path(AG_OB *top, const int *path, AG_OB **ob) {
  if (!ob) return -1;
  *ob = nullptr;
  if (!top || !path) return -1;
  const int L = ag_topo_level(top->rec);
  // Leaves room for slot L + 1, which is read below.
  if (L < 0 || L >= AG_OB_PATH_LEN - 1) return -1;
  for (int k = 0; k <= L; k++)
    if (path[k] != 0) return -1;
  if (path[L + 1] < 1) return -1;
  AG_OB *at = top;
  int k = L + 1;
  for (; k < AG_OB_PATH_LEN && path[k] >= 1; k++) {
    if (path[k] > ag_ob_count(at)) return -1;
    at = ag_ob_get(at, path[k] - 1);
    if (!at) return -1;
  }
  // The first slot below 1 ends the descent; a nonzero value from there on would be a gap in the
  // path and is refused.
  for (; k < AG_OB_PATH_LEN; k++)
    if (path[k] != 0) return -1;
  *ob = at;
  return 0;
}

/* ------------------------------------------------------------------------
 * Cut parameters
 * ------------------------------------------------------------------------ */
namespace {

/* A growable array of parameters in kernel memory. */
struct SplitParams {
  double *v = nullptr;
  int n = 0, cap = 0;
  // Once set, later adds do nothing, so callers can test it once after a whole loop. The old array
  // stays in v and still has to be freed by the owner.
  bool failed = false;
  void add(double t) {
    if (failed) return;
    if (n == cap) {
      const int grown = cap ? 2 * cap : 8;
      double *w = (double *)ag_mem_alloc((size_t)grown * sizeof(double));
      if (!w) {
        failed = true;
        return;
      }
      if (n) memcpy(w, v, (size_t)n * sizeof(double));
      ag_mem_free(&v);
      v = w;
      cap = grown;
    }
    v[n++] = t;
  }
};

bool split_container(int id) {
  return id == AG_ID_LIST || id == AG_ID_CRVS_LIST || id == AG_ID_SRFS_LIST ||
         id == AG_ID_BOUNDARY || id == AG_ID_SHELL || id == AG_ID_PART;
}

/* The containers on the walk, to refuse one met inside itself. */
struct SplitWalk {
  // Holds only the containers currently open, so the same one may appear twice side by side but
  // not inside itself.
  AG_OB *at[AG_STREAM_MAX_DEPTH + 1];
  int n = 0;
};

int split_curve_params(AG_CURVE *crv, AG_CURVE *cutter, double tol, SplitParams *out) {
  AG_XCC_HEADER *h = ag_bld_xcch(crv, cutter, tol, nullptr);
  if (!h) return -1;
  int status = 0;
  ag_xcc_eps(h, &status);
  for (AG_CCXD *x = h->ccxd0; x; x = x->next == h->ccxd0 ? nullptr : x->next) out->add(x->s);
  ag_db_xcch(&h);
  return out->failed ? -1 : 0;
}

// Returns 0 for a null cutter or a class that cannot cut, which simply adds nothing; -1 abandons
// the whole walk.
int split_params(AG_CURVE *crv, AG_OB *cutter, double tol, SplitParams *out, SplitWalk *walk) {
  if (!cutter) return 0;
  if (split_container(cutter->rec)) {
    if (walk->n > AG_STREAM_MAX_DEPTH) return -1;
    for (int k = 0; k < walk->n; k++)
      if (walk->at[k] == cutter) return -1;
    walk->at[walk->n++] = cutter;
    const int n = ag_ob_count(cutter);
    for (int i = n - 1; i >= 0; i--) {
      if (split_params(crv, ag_ob_get(cutter, i), tol, out, walk) != 0) {
        walk->n--;
        return -1;
      }
    }
    walk->n--;
    return 0;
  }
  switch (cutter->rec) {
    case AG_ID_POINT: {
      AG_POINT *p = static_cast<AG_POINT *>(cutter);
      if (!p->array || p->dim < crv->dim) return -1;
      double t = 0, X[16];
      if (crv->dim > 16 || ag_pt_crv_param(crv, p->array, 0, &t) != 0) return -1;
      if (ag_eval1_0(t, crv, X) < 0) return -1;
      // A point off the curve is no error, it just gives no cut. The limit is the square of 2 tol:
      // 4e-6 for a tol of 0.001.
      if (AF_PointsCoincide(crv->dim, X, p->array, 4 * tol * tol)) out->add(t);
      return out->failed ? -1 : 0;
    }
    case AG_ID_SPLINE:
    case AG_ID_TEDGE: {
      AG_CURVE *c = nullptr;
      if (ag_ob_to_crv(cutter, &c) != 0 || !c) return -1;
      const int r = split_curve_params(crv, c, tol, out);
      ag_db_crv(&c);
      return r;
    }
    case AG_ID_CURVE:
      return split_curve_params(crv, static_cast<AG_CURVE *>(cutter), tol, out);
    case AG_ID_SURFACE:
    case AG_ID_FACE: {
      AG_SURFACE *srf = cutter->rec == AG_ID_FACE ? static_cast<AG_FACE *>(cutter)->srf
                                                  : static_cast<AG_SURFACE *>(cutter);
      AG_XCS_HEADER *h = ag_bld_xcsh(crv, srf, tol, nullptr);
      if (!h) return -1;
      int status = 0;
      ag_x_cs_eps(h, &status);
      for (AG_CSXD *x = h->csxd0; x; x = x->next == h->csxd0 ? nullptr : x->next) out->add(x->t);
      ag_db_xcsh(&h);
      return out->failed ? -1 : 0;
    }
    default:
      return 0;
  }
}

}  // namespace

// On success the parameters are ascending with duplicates kept, and the caller frees them with
// ag_mem_free. No meeting gives 0 with a zero count and a null array.
int ag_crv_cut_params(AG_CURVE *crv, AG_OB *cutter, double tol, int *count, double **params) {
  if (count) *count = 0;
  if (params) *params = nullptr;
  if (!crv || !cutter || !count || !params) return -1;
  SplitParams p;
  SplitWalk walk;
  if (split_params(crv, cutter, tol, &p, &walk) != 0) {
    ag_mem_free(&p.v);
    return -1;
  }
  if (p.n >= 2) ag_heap_sort_d(p.v, p.n);
  *count = p.n;
  *params = p.v;
  return 0;
}

// Gives a list of pieces in parameter order, at least two of them. Returns -1 for unusable input,
// -2 when finding or making the cuts fails, and -3 when no cut falls inside the curve or the last
// piece cannot be added.
int ag_crv_split_by_ob(AG_OB *ob, AG_OB *cutter, AG_LIST **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob || !cutter) return -1;
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(ob, &crv) != 0 || !crv) return -1;
  double small = 0;
  ag_tol_small(&small);
  int n = 0;
  double *t = nullptr;
  if (ag_crv_cut_params(crv, cutter, small, &n, &t) != 0) {
    ag_db_crv(&crv);
    return -2;
  }
  double d[2];
  ag_domain(crv, d);
  const double ptol = ag_zero_10;
  double a = d[0] + ptol;
  const double b = d[1] - ptol;
  AG_LIST *list = nullptr;
  int failed = 0;
  for (int k = 0; k < n && !failed; k++) {
    // Skips cuts at the ends and repeats. On a domain of 0 to 1 with parameters 0, 0.3, 0.3, 1,
    // only the first 0.3 cuts: a then moves just past 0.3, and 1 lies beyond b.
    if (!(t[k] > a && t[k] < b)) continue;
    if (!list && !(list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST)))) {
      failed = 1;
      break;
    }
    AG_CURVE *piece = ag_crv_split(crv, t[k]);
    if (!piece || piece == crv || ag_list_add(list, piece, 1) != 0) {
      // When piece is crv itself it is left alone here, since crv is deleted after the loop.
      if (piece != crv) ag_db_crv(&piece);
      failed = 1;
      break;
    }
    // crv now holds the part after the cut, so only its start has moved and b still stands.
    ag_domain(crv, d);
    a = d[0] + ptol;
  }
  ag_mem_free(&t);
  if (failed || !list || ag_list_add(list, crv, 1) != 0) {
    ag_ob_delete_as(&list);
    ag_db_crv(&crv);
    return failed ? -2 : -3;
  }
  *out = list;
  return 0;
}
