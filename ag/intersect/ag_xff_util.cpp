/* ag_xff_util.cpp: the shared utilities of the analytic face pairs:
 * classification of a piece against the two surfaces, end vertex ids,
 * crossing and characteristic points in a growing point set, segment
 * nodes, their joining and their conversion into twin new edges.  The
 * pair routines themselves live in ag_f_*.cpp. */
#include "ag/ag.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* ------------------------------------------------------------------------
 * Point set
 * ------------------------------------------------------------------------ */
template <typename T>
static int grow(T **a, int per, int cap) {
  T *p = (T *)realloc(*a, sizeof(T) * (size_t)per * (size_t)cap);
  if (!p) return 0;
  *a = p;
  return 1;
}

int ag_xff_pts_room(AG_XFF_PTS *s, int n) {
  if (n + 1 <= s->cap) return 1;
  int cap = s->cap < 8 ? 8 : s->cap;
  while (cap < n + 1) cap *= 2;
  /* Each array is grown on its own; the ones already grown simply have
   * spare room when a later one fails, and cap stays at the old value. */
  if (!grow(&s->P, 3, cap) || !grow(&s->T, 3, cap) || !grow(&s->uvA, 2, cap) ||
      !grow(&s->uvB, 2, cap) || !grow(&s->id, 1, cap) || !grow(&s->code, 1, cap))
    return 0;
  s->cap = cap;
  return 1;
}

void ag_xff_pts_free(AG_XFF_PTS *s) {
  free(s->P);
  free(s->T);
  free(s->uvA);
  free(s->uvB);
  free(s->id);
  free(s->code);
  memset(s, 0, sizeof(*s));
}

/* Writes point n of the set (n must have room); null vectors give 0. */
static void pts_put(AG_XFF_PTS *s, int n, const double *P, const double *T,
                    const double *uvA, const double *uvB, int id, int code) {
  static const double zero[3] = {0.0, 0.0, 0.0};
  ag_v_copy(P ? P : zero, s->P + 3 * n, 3);
  ag_v_copy(T ? T : zero, s->T + 3 * n, 3);
  ag_v_copy(uvA ? uvA : zero, s->uvA + 2 * n, 2);
  ag_v_copy(uvB ? uvB : zero, s->uvB + 2 * n, 2);
  s->id[n] = id;
  s->code[n] = code;
}

int ag_xff_pt_find(const double *pts, int n) {
  const double *Q = pts + 3 * n;
  for (int i = 0; i < n; i++)
    if (ag_v_dist2(pts + 3 * i, Q, 3) < AG_XFF_SAME_PT2) return i;
  return n;
}

int ag_xff_pt_new(const double *pts, int n) { return ag_xff_pt_find(pts, n) == n; }

/* ------------------------------------------------------------------------
 * Classification
 * ------------------------------------------------------------------------ */
int ag_srf_nrm_sense(double u, double v, AG_SURFACE *srf, int neg, double *N) {
  double P[3];
  int r = ag_eval_srf_nrm_d1(u, v, srf, P, N);
  if (r >= 0 && neg) ag_v_neg(N, N, 3);
  return r;
}

/* Where in the domain an inversion starts: the middle. */
static void srf_mid_uv(AG_SURFACE *srf, double *uv) {
  double d[4];
  if (ag_srf_domain(srf, d) == 0) {
    uv[0] = 0.5 * (d[0] + d[2]);
    uv[1] = 0.5 * (d[1] + d[3]);
  } else {
    uv[0] = uv[1] = 0.0;
  }
}

/* Unit normal of srf at the foot of P: 1; 0 when P does not invert within
 * AG_XFF_TAN_TOL or the normal cannot be had. */
static int nrm_at_pt(AG_SURFACE *srf, const double *P, double *N, int *status) {
  double Q[3], uv[2];
  ag_v_copy(P, Q, 3);
  srf_mid_uv(srf, uv);
  if (ag_pt_on_srf_uv2(srf, Q, &uv[0], &uv[1], AG_XFF_TAN_TOL, status) != 1 || *status)
    return 0;
  return ag_srf_nrm_sense(uv[0], uv[1], srf, 0, N) >= 0;
}

static int tan_code(const double *nA, const double *nB) {
  double c = ag_v_dot(nA, nB, 3);
  if (fabs(1.0 - c) < AG_XFF_TAN_TOL) return 1;
  if (fabs(1.0 + c) < AG_XFF_TAN_TOL) return -1;
  return 0;
}

/* The classification from the three points and tangents (start, middle,
 * end), shared by the evaluator and the spline forms. */
static int class_pts(double P[3][3], double T[3][3], AG_FACE *fA, AG_FACE *fB, int *ff_tan0,
                     int *ff_tan1, int *lhs, int *rhs, int *mid, int *status) {
  double nA[3][3], nB[3][3];
  for (int i = 0; i < 3; i++)
    if (!nrm_at_pt(fA->srf, P[i], nA[i], status) || !nrm_at_pt(fB->srf, P[i], nB[i], status))
      return 0;
  *ff_tan0 = tan_code(nA[0], nB[0]);
  *ff_tan1 = tan_code(nA[2], nB[2]);
  if (tan_code(nA[1], nB[1]) != 0) {
    *mid = 1;
    return 0;
  }
  if (ag_v_triple(nA[1], nB[1], T[1]) <= 0.0) {
    *lhs = -1;
    *rhs = 1;
  } else {
    *lhs = 1;
    *rhs = -1;
  }
  return 1;
}

static void class_clear(int *ff_tan0, int *ff_tan1, int *lhs, int *rhs, int *mid) {
  *ff_tan0 = *ff_tan1 = *lhs = *rhs = *mid = 0;
}

int ag_xff_seg_class(double t0, double t1, AG_XFF_EVAL_FN eval, void *ctx, AG_FACE *fA,
                     AG_FACE *fB, int *ff_tan0, int *ff_tan1, int *lhs, int *rhs, int *mid,
                     int *status) {
  class_clear(ff_tan0, ff_tan1, lhs, rhs, mid);
  double P[3][3], T[3][3];
  const double t[3] = {t0, 0.5 * (t0 + t1), t1};
  for (int i = 0; i < 3; i++) {
    if (eval(t[i], ctx, P[i], T[i]) != 0) return 0;
    if (t1 < t0) ag_v_neg(T[i], T[i], 3);
  }
  int r = class_pts(P, T, fA, fB, ff_tan0, ff_tan1, lhs, rhs, mid, status);
  if (!r && !*mid) class_clear(ff_tan0, ff_tan1, lhs, rhs, mid);
  return r;
}

int ag_xff_crv_class(AG_SPLINE *bs, AG_FACE *fA, AG_FACE *fB, int *ff_tan0, int *ff_tan1,
                     int *lhs, int *rhs, int *mid, int *status) {
  class_clear(ff_tan0, ff_tan1, lhs, rhs, mid);
  if (!bs || !bs->node0 || !bs->noden) return 0;
  double a = *bs->node0->t, b = *bs->noden->t;
  double P[3][3], T[3][3];
  const double t[3] = {a, 0.5 * (a + b), b};
  for (int i = 0; i < 3; i++)
    /* A positive result is a located point, not a failure. */
    if (ag_eval_pt_crv_d1(t[i], bs, P[i], T[i]) < 0) return 0;
  int r = class_pts(P, T, fA, fB, ff_tan0, ff_tan1, lhs, rhs, mid, status);
  if (!r && !*mid) class_clear(ff_tan0, ff_tan1, lhs, rhs, mid);
  return r;
}

/* ------------------------------------------------------------------------
 * Vertex ids and crossing points
 * ------------------------------------------------------------------------ */
int ag_xff_seg_vids(double t0, double t1, AG_XFF_EVAL_FN eval, void *ctx, AG_XFF_PTS *set,
                    int *idc, int *V_id0, int *V_id1) {
  *V_id0 = *V_id1 = 0;
  double P[2][3], T[2][3];
  if (eval(t0, ctx, P[0], T[0]) != 0 || eval(t1, ctx, P[1], T[1]) != 0) return 0;
  int ids[2];
  for (int e = 0; e < 2; e++) {
    if (t1 < t0) ag_v_neg(T[e], T[e], 3);
    if (!ag_xff_pts_room(set, set->n)) return 0;
    int n = set->n;
    pts_put(set, n, P[e], T[e], nullptr, nullptr, 0, 0);
    int i = ag_xff_pt_find(set->P, n);
    if (i == n) {
      set->id[n] = ++*idc;
      set->n++;
    }
    ids[e] = set->id[i];
  }
  *V_id0 = ids[0];
  *V_id1 = ids[1];
  return 1;
}

static int add_xcs(const AG_FFXD_NODE *node, AG_XFF_PTS *set, int dirs) {
  if (!node) return set->n;
  int neg = node->fA && node->fB && node->fA->flipnorm != node->fB->flipnorm;
  const AG_FFSEG *head = node->segs;
  for (const AG_FFSEG *s = head; s; s = s->next == head ? nullptr : s->next) {
    if (!ag_xff_pts_room(set, set->n)) return -1;
    double T[3];
    ag_v_copy(s->T, T, 3);
    if (neg) ag_v_neg(T, T, 3);
    if (dirs)
      pts_put(set, set->n, s->P, T, s->uvA, s->uvB, s->id0, s->code);
    else
      pts_put(set, set->n, s->P, nullptr, nullptr, nullptr, 0, 0);
    if (ag_xff_pt_new(set->P, set->n)) set->n++;
  }
  return set->n;
}

int ag_xff_xcs_pts_dirs(const AG_FFXD_NODE *node, AG_XFF_PTS *set) {
  return add_xcs(node, set, 1);
}

int ag_xff_add_xcs_pts(const AG_FFXD_NODE *node, AG_XFF_PTS *set) {
  return add_xcs(node, set, 0);
}

/* ------------------------------------------------------------------------
 * Characteristic points
 * ------------------------------------------------------------------------ */
/* 1 when point n of the set differs from every earlier one in point and
 * both parameter pairs together. */
static int char_pt_new(const AG_XFF_PTS *s, int n) {
  for (int i = 0; i < n; i++) {
    double d = ag_v_dist2(s->P + 3 * i, s->P + 3 * n, 3) +
               ag_v_dist2(s->uvA + 2 * i, s->uvA + 2 * n, 2) +
               ag_v_dist2(s->uvB + 2 * i, s->uvB + 2 * n, 2);
    if (d < AG_XFF_SAME_PT2) return 0;
  }
  return 1;
}

/* The points where one iso-curve of own meets other inside face ofc. */
static int iso_crv_pts(AG_CURVE *iso, AG_SURFACE *own, AG_SURFACE *other, AG_FACE *ofc,
                       int own_is_a, AG_XFF_PTS *set, int *status) {
  AG_XCS_HEADER *h = ag_bld_xcsh(iso, other, AG_XSS_TOL, nullptr);
  if (!h) {
    *status = 1;
    return -1;
  }
  int added = 0, st = 0;
  ag_x_cs_eps(h, &st);
  for (AG_CSXD *c = h->csxd0; c && !st; c = c->next == h->csxd0 ? nullptr : c->next) {
    double uvo[2] = {c->uv[0], c->uv[1]}, uvs[2], Q[3];
    int on = 0;
    if (ofc && ag_pt_in_bnds(uvo[0], uvo[1], ofc->ob, &on) == 0) continue;
    ag_v_copy(c->C, Q, 3);
    srf_mid_uv(own, uvs);
    if (ag_pt_on_srf_uv2(own, Q, &uvs[0], &uvs[1], AG_XFF_TAN_TOL, &st) != 1 || st) continue;
    if (!ag_xff_pts_room(set, set->n)) {
      st = 1;
      break;
    }
    pts_put(set, set->n, c->C, nullptr, own_is_a ? uvs : uvo, own_is_a ? uvo : uvs, 0, 0);
    if (char_pt_new(set, set->n)) {
      set->n++;
      added++;
    }
  }
  ag_db_xcsh(&h);
  if (st) {
    *status = st;
    return -1;
  }
  return added;
}

/* Iso-curves of own at each distinct knot in u (dir 0) or v (dir 1). */
static int iso_dir_pts(AG_SURFACE *own, AG_SURFACE *other, AG_FACE *ofc, int own_is_a, int dir,
                       AG_XFF_PTS *set, int *status) {
  int added = 0;
  double last = 0.0;
  int first = 1;
  for (AG_SNODE *n = own->node0; n; n = dir == 0 ? n->unext : n->vnext) {
    double t = dir == 0 ? *n->u : *n->v;
    if (first || t != last) {
      AG_CURVE *iso = dir == 0 ? ag_srf_iso_crv_u(t, own, nullptr) : ag_srf_iso_crv_v(t, own, nullptr);
      if (iso) {
        int k = iso_crv_pts(iso, own, other, ofc, own_is_a, set, status);
        ag_ob_delete_as(&iso);
        if (k < 0) return -1;
        added += k;
      }
    }
    first = 0;
    last = t;
    if (n == own->noden || (dir == 0 ? *n->u >= *own->noden->u : *n->v >= *own->noden->v))
      break;
  }
  return added;
}

int ag_xff_iso_pts(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_XFF_PTS *set,
                   const AG_FFXD_NODE *node, int *status) {
  AG_FACE *fA = node ? node->fA : nullptr, *fB = node ? node->fB : nullptr;
  int total = 0;
  for (int side = 0; side < 2; side++) {
    AG_SURFACE *own = side == 0 ? srfA : srfB, *other = side == 0 ? srfB : srfA;
    AG_FACE *ofc = side == 0 ? fB : fA;
    for (int dir = 0; dir < 2; dir++) {
      int k = iso_dir_pts(own, other, ofc, side == 0, dir, set, status);
      if (k < 0) return -1;
      total += k;
    }
  }
  return total;
}

/* ------------------------------------------------------------------------
 * Segment nodes
 * ------------------------------------------------------------------------ */
AG_XFF_SEG *ag_xff_seg_new(AG_SPLINE *bs, AG_SPLINE *bsA, AG_SPLINE *bsB, int V_id0,
                           int V_id1, int ff_tan0, int ff_tan1, int lhs, int rhs, int gcon,
                           double e_tol, double tolA, double tolB, AG_XFF_SEG **list) {
  AG_XFF_SEG *s = (AG_XFF_SEG *)ag_mem_zalloc(sizeof(AG_XFF_SEG));
  if (!s) return nullptr;
  s->bs = bs;
  s->bsA = bsA;
  s->bsB = bsB;
  s->V_id0 = V_id0;
  s->V_id1 = V_id1;
  s->ff_tan0 = ff_tan0;
  s->ff_tan1 = ff_tan1;
  s->lhs = lhs;
  s->rhs = rhs;
  s->gcon = gcon;
  s->e_tol = e_tol;
  s->tolA = tolA;
  s->tolB = tolB;
  s->next = *list;
  *list = s;
  return s;
}

static void seg_free(AG_XFF_SEG **s) {
  ag_db_bs(&(*s)->bs);
  ag_db_bs(&(*s)->bsA);
  ag_db_bs(&(*s)->bsB);
  ag_mem_free(s);
}

void ag_xff_segs_free(AG_XFF_SEG **list) {
  while (list && *list) {
    AG_XFF_SEG *n = (*list)->next;
    seg_free(list);
    *list = n;
  }
}

static int same_shape(const AG_SPLINE *a, const AG_SPLINE *b) {
  return a && b && a->m == b->m && (a->rat != 0) == (b->rat != 0);
}

/* End (at_end 1) or start point of a 2D spline. */
static int bs_end_pt(AG_SPLINE *bs, int at_end, double *P) {
  double t = at_end ? *bs->noden->t : *bs->node0->t;
  return ag_eval_crv_pt(t, bs, P) == 0;
}

/* 1 when b continues a: b starts at a's end vertex without tangency
 * there and all three curves can be appended. */
static int seg_continues(AG_XFF_SEG *a, AG_XFF_SEG *b) {
  if (b->V_id0 != a->V_id1 || a->ff_tan1 != 0 || b->ff_tan0 != 0) return 0;
  if (!same_shape(a->bs, b->bs) || !same_shape(a->bsA, b->bsA) || !same_shape(a->bsB, b->bsB))
    return 0;
  AG_SPLINE *pa[2] = {a->bsA, a->bsB}, *pb[2] = {b->bsA, b->bsB};
  for (int f = 0; f < 2; f++) {
    double E[2], S[2];
    if (!bs_end_pt(pa[f], 1, E) || !bs_end_pt(pb[f], 0, S)) return 0;
    if (ag_v_dist(E, S, 2) > 1e-10) return 0;
  }
  return 1;
}

/* Appends the curves of b to those of a; b is freed. */
static void seg_absorb_after(AG_XFF_SEG *a, AG_XFF_SEG **b) {
  ag_bs_append(a->bs, &(*b)->bs);
  ag_bs_append(a->bsA, &(*b)->bsA);
  ag_bs_append(a->bsB, &(*b)->bsB);
  a->V_id1 = (*b)->V_id1;
  a->ff_tan1 = (*b)->ff_tan1;
  seg_free(b);
}

/* Puts the curves of b in front of those of a (b continued by a). */
static void seg_absorb_before(AG_XFF_SEG *a, AG_XFF_SEG **b) {
  AG_XFF_SEG *p = *b;
  ag_bs_append(p->bs, &a->bs);
  ag_bs_append(p->bsA, &a->bsA);
  ag_bs_append(p->bsB, &a->bsB);
  a->bs = p->bs;
  a->bsA = p->bsA;
  a->bsB = p->bsB;
  p->bs = p->bsA = p->bsB = nullptr;
  a->V_id0 = p->V_id0;
  a->ff_tan0 = p->ff_tan0;
  seg_free(b);
}

AG_XFF_SEG *ag_xff_segs_join(AG_XFF_SEG *list) {
  for (AG_XFF_SEG *a = list; a; a = a->next) {
    while (a->next) {
      AG_XFF_SEG *b = a->next, *after = b->next;
      if (seg_continues(a, b))
        seg_absorb_after(a, &b);
      else if (seg_continues(b, a))
        seg_absorb_before(a, &b);
      else
        break;
      a->next = after;
    }
  }
  return list;
}

/* Pushes a record at the front of *ring. */
static AG_TEDL *tedl_push(AG_TEDL **ring, const AG_XFF_SEG *s, AG_TEDGE *te, int lhs, int rhs) {
  AG_TEDL *n = ag_bld_tedl(*ring, *ring ? (*ring)->prev : nullptr, s->V_id0, s->V_id1, te,
                           s->ff_tan0, s->ff_tan1, lhs, rhs);
  if (n) *ring = n;
  return n;
}

/* The twin edges of one node; the node's splines are taken over. */
static int seg_to_tedls(AG_XFF_SEG *s, AG_TEDL **ringA, AG_TEDL **ringB) {
  AG_CURVE *c3 = ag_crv_from_bs(s->bs);
  AG_CURVE *cA = c3 ? ag_crv_from_bs(s->bsA) : nullptr;
  AG_CURVE *cB = cA ? ag_crv_from_bs(s->bsB) : nullptr;
  if (!cB) {
    /* A wrapper that was made owns its spline now. */
    if (c3) s->bs = nullptr;
    if (cA) s->bsA = nullptr;
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&cA);
    return 0;
  }
  s->bs = s->bsA = s->bsB = nullptr;
  AG_TEDGE *teA = ag_bld_te(nullptr, nullptr, nullptr, c3, s->e_tol, 0, s->gcon, 0, cA, s->tolA,
                            nullptr);
  if (!teA) {
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&cA);
    ag_ob_delete_as(&cB);
    return 0;
  }
  AG_TEDGE *teB = ag_bld_te(nullptr, nullptr, nullptr, nullptr, s->e_tol, 0, s->gcon, 0, cB,
                            s->tolB, teA);
  if (!teB) {
    ag_ob_delete_as(&cB);
    ag_db_te(&teA);
    return 0;
  }
  if (!tedl_push(ringA, s, teA, s->lhs, s->rhs)) {
    /* The twin first: deleting it unlinks A, which then goes alone. */
    ag_db_te(&teB);
    ag_db_te(&teA);
    return 0;
  }
  if (!tedl_push(ringB, s, teB, -s->lhs, -s->rhs)) {
    /* A's record stays with its edge; the twin goes (unlinking A). */
    ag_db_te(&teB);
    return 0;
  }
  return 1;
}

int ag_xff_segs_to_tedls(AG_XFF_SEG *list, AG_TEDL **ringA, AG_TEDL **ringB) {
  int ok = 1;
  while (list) {
    AG_XFF_SEG *next = list->next;
    if (ok && !seg_to_tedls(list, ringA, ringB)) ok = 0;
    seg_free(&list);
    list = next;
  }
  return ok;
}

/* ------------------------------------------------------------------------
 * Sorting and snapping
 * ------------------------------------------------------------------------ */
void ag_xff_params_dedup(double *t, int *n) {
  if (*n <= 0) return;
  int k = 1;
  for (int i = 1; i < *n; i++)
    if (t[i] > t[k - 1] + 1e-7) t[k++] = t[i];
  *n = k;
}

void ag_xff_order_pts(int flag, AG_FFSEG *r1, AG_FFSEG *r2, AG_FFSEG **first,
                      AG_FFSEG **second) {
  double d[3];
  ag_v_sub(r2->P, r1->P, d, 3);
  double s = ag_v_dot(d, r1->T, 3);
  if (flag == 0) s = -s;
  *first = s <= 0.0 ? r2 : r1;
  *second = s <= 0.0 ? r1 : r2;
}

struct KEYED {
  double key;
  AG_FFSEG *rec;
};

static void sift_down(KEYED *a, int i, int n) {
  for (;;) {
    int c = 2 * i + 1;
    if (c >= n) return;
    if (c + 1 < n && a[c + 1].key > a[c].key) c++;
    if (a[c].key <= a[i].key) return;
    KEYED t = a[i];
    a[i] = a[c];
    a[c] = t;
    i = c;
  }
}

int ag_xff_sort_by_key(AG_FFSEG **recs, AG_XFF_KEY_FN key, void *ctx, int n) {
  if (n < 2) return 1;
  /* Keys are computed once into a per-call array, so the sort carries its
   * own context and any number of sorts may run at once. */
  KEYED *a = (KEYED *)malloc(sizeof(KEYED) * (size_t)n);
  if (!a) return 0;
  for (int i = 0; i < n; i++) {
    a[i].key = key(ctx, recs[i]->P);
    a[i].rec = recs[i];
  }
  for (int i = n / 2 - 1; i >= 0; i--) sift_down(a, i, n);
  for (int end = n - 1; end > 0; end--) {
    KEYED t = a[0];
    a[0] = a[end];
    a[end] = t;
    sift_down(a, 0, end);
  }
  for (int i = 0; i < n; i++) recs[i] = a[i].rec;
  free(a);
  return 1;
}
