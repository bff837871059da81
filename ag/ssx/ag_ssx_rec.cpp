/* ag_ssx_rec.cpp: the records the steps of the surface/surface engine file
 * their findings in: the lookup of a patch pair's record, boundary points,
 * the ring of ends of a pair, and the parameter points of a patch named by
 * its corner node (sides, corners, neighbours, containment).  The work
 * record's releases are in ag/intersect/ag_xss_work.cpp. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag_sbx_grid.h"

/* ------------------------------------------------------------------------
 * Pair records
 * ------------------------------------------------------------------------ */

/* 1 when corner x comes after y: u greater, or u equal and v greater. */
static int ag_ssx_corner_after(const AG_SNODE *x, const AG_SNODE *y) {
  return *x->u > *y->u || (*x->u == *y->u && *x->v > *y->v);
}

/* The record of corner in the sorted ring *head, or a new zeroed one
 * (*made 1) inserted before the first record whose corner comes after
 * corner (the new head when that is the head); null when it cannot be
 * allocated. */
template <typename T>
static T *ag_ssx_sorted_find(T **head, AG_SNODE *corner, int *made) {
  *made = 0;
  T *p = *head;
  int before = 0;
  if (p) do {
      if (p->corner == corner) return p;
      if ((before = ag_ssx_corner_after(p->corner, corner))) break;
      p = p->next;
    } while (p != *head);
  T *n = (T *)ag_mem_zalloc(sizeof(T));
  if (!n) return nullptr;
  *made = 1;
  n->corner = corner;
  n->next = n->prev = n;
  if (!*head) {
    *head = n;
    return n;
  }
  // Before p: at the end of the ring when no record comes after corner.
  n->next = p;
  n->prev = p->prev;
  p->prev->next = n;
  p->prev = n;
  if (before && p == *head) *head = n;
  return n;
}

AG_SBX_PAIR *ag_sbx_pair_find(AG_SSX_WORK *work, AG_SNODE *cornerA, AG_SNODE *cornerB,
                              AG_SBX_PAIR **pair) {
  AG_SBX_PAIR *q = nullptr;
  int made = 0, made_pair = 0;
  AG_SBX_PATCH *p =
      (work && cornerA && cornerB) ? ag_ssx_sorted_find(&work->patches, cornerA, &made) : nullptr;
  if (p) {
    p->owner = work;
    if ((q = ag_ssx_sorted_find(&p->pairs, cornerB, &made_pair))) {
      q->owner = p;
    } else if (made) {
      // The patch record made for this pair goes again.
      ag_sbx_ring_cut(&work->patches, p, p);
      ag_mem_free(&p);
    }
  }
  if (pair) *pair = q;
  return q;
}

AG_SSX_PNODE *ag_ssx_bld_pnode(AG_SSX_WORK *work, int id, const double *PA, const double *PB,
                               const double *uvA, const double *uvB, int cornerA, int sideA,
                               int cornerB, int sideB, int kind, AG_SBX_PAIR *pair) {
  AG_SSX_PNODE *n = (AG_SSX_PNODE *)ag_mem_zalloc(sizeof(AG_SSX_PNODE));
  if (!n) return nullptr;
  n->pair = pair;
  n->id = id;
  ag_v_copy(PA, n->PA, 3);
  ag_v_copy(PB, n->PB, 3);
  ag_v_copy(uvA, n->uvA, 2);
  ag_v_copy(uvB, n->uvB, 2);
  n->dist = ag_v_dist(PA, PB, 3);
  n->cornerA = cornerA;
  n->sideA = sideA;
  n->cornerB = cornerB;
  n->sideB = sideB;
  n->kind = kind;
  int flags[4];
  n->poleA = work ? ag_srf_pole_sides(work->srfA, uvA, flags) : 0;
  n->poleB = work ? ag_srf_pole_sides(work->srfB, uvB, flags) : 0;
  n->next = n->prev = n;
  if (pair) ag_sbx_ring_add(&pair->bpts, n);
  return n;
}

/* ------------------------------------------------------------------------
 * Ends of a pair
 * ------------------------------------------------------------------------ */

void ag_ssx_end_add(AG_SSX_END *end, AG_SBX_PAIR *pair) {
  if (!end || !pair) return;
  end->pair = pair;
  ag_sbx_ring_add(&pair->ends, end);
}

int ag_ssx_end_has_id(const AG_SSX_END *ring, int id) {
  const AG_SSX_END *p = ring;
  if (p) do {
      if (p->id == id) return 1;
      p = p->next;
    } while (p && p != ring);
  return 0;
}

int ag_ssx_end_take(AG_SSX_END **ring, int id, int all, AG_SSX_END **out) {
  if (!ring || !*ring || !out) return 0;
  int count = 0;
  const AG_SSX_END *p = *ring;
  do {
    count++;
    p = p->next;
  } while (p && p != *ring);
  AG_SSX_END *q = *ring;
  int moved = 0;
  for (int k = 0; k < count && q && (all || !moved); k++) {
    AG_SSX_END *next = q->next;
    if (q->id == id) {
      ag_sbx_ring_cut(ring, q, q);
      ag_sbx_ring_add(out, q);
      moved++;
    }
    q = next;
  }
  return moved;
}

/* ------------------------------------------------------------------------
 * Parameter points of a patch
 * ------------------------------------------------------------------------ */

void ag_sbx_pt_side(const AG_SNODE *corner, double u, double v, int *c, int *s) {
  double b[4];
  ag_sbx_bounds(corner, b);
  const double t = AG_SSX_KNOT_TOL;
  const int ulo = fabs(u - b[0]) < t, uhi = fabs(u - b[1]) < t;
  const int vlo = fabs(v - b[2]) < t, vhi = fabs(v - b[3]) < t;
  int cc = -1, ss = -1;
  if (ulo && vlo) cc = 0;
  else if (ulo && vhi) cc = 3;
  else if (uhi && vlo) cc = 1;
  else if (uhi && vhi) cc = 2;
  else if (vlo) ss = 0;
  else if (uhi) ss = 1;
  else if (vhi) ss = 2;
  else if (ulo) ss = 3;
  if (c) *c = cc;
  if (s) *s = ss;
}

void ag_sbx_side_mid(const AG_SNODE *corner, int s, double *u, double *v) {
  double b[4];
  ag_sbx_bounds(corner, b);
  const double um = (b[0] + b[1]) / 2, vm = (b[2] + b[3]) / 2;
  switch (s) {
    case 0: *u = um; *v = b[2]; break;
    case 1: *u = b[1]; *v = vm; break;
    case 2: *u = um; *v = b[3]; break;
    default: *u = b[0]; *v = vm; break;
  }
}

void ag_sbx_corner_uv(const AG_SNODE *corner, int c, double *u, double *v) {
  double b[4];
  ag_sbx_bounds(corner, b);
  *u = (c == 1 || c == 2) ? b[1] : b[0];
  *v = (c == 2 || c == 3) ? b[3] : b[2];
}

void ag_sbx_side_uv(const AG_SNODE *corner, int s, double t, double *uv) {
  double b[4];
  ag_sbx_bounds(corner, b);
  switch (s) {
    case 0: uv[0] = t; uv[1] = b[2]; break;
    case 1: uv[0] = b[1]; uv[1] = t; break;
    case 2: uv[0] = t; uv[1] = b[3]; break;
    default: uv[0] = b[0]; uv[1] = t; break;
  }
}

int ag_sbx_side_nbr(const AG_SURFACE *srf, const AG_SNODE *corner, int s, AG_SNODE **nbr,
                    int *opp) {
  if (!srf || !corner || s < 0 || s > 3) return 0;
  AG_SNODE *x = const_cast<AG_SNODE *>(corner), *n = nullptr;
  const int along = s == 1 || s == 3;  // the direction the step goes
  const int closed = (along ? srf->formu : srf->formv) >= 1;
  const double first = ag_sbx_first(srf, along), last = ag_sbx_last(srf, along);
  if (s == 1 || s == 2) {
    if (ag_sbx_hi(x, along) != last) n = ag_sbx_span_next(x, along);
    else if (closed) n = ag_sbx_span_first(x, along, first);
  } else {
    if (ag_sbx_knot(x, along) != first) n = ag_sbx_span_prev(x, along);
    else if (closed) n = ag_sbx_span_last(x, along, last);
  }
  if (!n) return 0;
  if (nbr) *nbr = n;
  if (opp) *opp = (s + 2) % 4;
  return 1;
}

int ag_ssx_pt_in_patches(const AG_SSX_PT *pt, const AG_SNODE *cornerA,
                         const AG_SNODE *cornerB) {
  if (!pt || !cornerA || !cornerB) return 0;
  const double t = AG_SSX_PAR_TOL;
  auto where = [t](const AG_SNODE *corner, const double *uv) {
    double b[4];
    ag_sbx_bounds(corner, b);
    const double u = uv[0], v = uv[1];
    if (u < b[0] - t || u > b[1] + t || v < b[2] - t || v > b[3] + t) return 0;
    return (u > b[0] + t && u < b[1] - t && v > b[2] + t && v < b[3] - t) ? 2 : 1;
  };
  const int a = where(cornerA, pt->uvA), b = where(cornerB, pt->uvB);
  if (!a && !b) return 0;
  if (!b) return 1;
  if (!a) return 2;
  return (a == 2 && b == 2) ? 4 : 3;
}
