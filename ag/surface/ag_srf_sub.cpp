/* ag_srf_sub.cpp: surfaces made from others: a surface cut down to a
 * parameter rectangle (as a new surface or in place), the tensor product
 * of two splines whose control points a callback combines, and the
 * bilinear patch through four points. */
#include <math.h>

#include "ag_srf_edit_int.h"
#include "ag_work.h"

/* Knots closer than this are one knot when cutting. */
#define AG_SUB_SNAP AG_SRF_KNOT_TOL

/* The position c of node0's line holding t: K[c] <= t < K[c + 1] inside
 * the domain (the last span for t at its end). */
static int span_of(const double *K, int c0, int nsp, double t) {
  int c = c0;
  while (c < c0 + nsp - 1 && K[c + 1] <= t) c++;
  return c;
}

/* The end position e + 1 of the span [K[e], K[e + 1]] with K[e] < t <=
 * K[e + 1] inside the domain. */
static int far_of(const double *K, int c0, int nsp, double t) {
  int e = c0 + nsp - 1;
  while (e > c0 && K[e] >= t) e--;
  return e + 1;
}

/* ------------------------------------------------------------------------
 * New sub-surfaces
 * ------------------------------------------------------------------------ */
/* Gives the positions of line 0 of dst new knot doubles copied from src's
 * positions from first on, one per distinct double of src. */
static int copy_window_knots(AG_SURFACE *src, AG_SURFACE *dst, int along, int first) {
  const int scols = ag_srf_line_len(src, along), dcols = ag_srf_line_len(dst, along);
  AG_SNODE *x = ag_sn_first(src->node0, along);
  for (int i = 0; i < first && x; i++) x = ag_sn_next(x, along);
  AG_SNODE *y = ag_sn_first(dst->node0, along);
  double *cur = nullptr;
  const double *last = nullptr;
  for (int c = 0; c < dcols; c++, x = ag_sn_next(x, along), y = ag_sn_next(y, along)) {
    if (!x || !y || first + c >= scols) return 0;
    if (ag_sn_knot(x, along) != last || !cur) {
      cur = (double *)ag_mem_alloc(sizeof(double));
      if (!cur) return 0;
      *cur = *ag_sn_knot(x, along);
      last = ag_sn_knot(x, along);
    }
    ag_sn_set_line_knot(y, along, cur);
  }
  return 1;
}

AG_SURFACE *ag_srf_sub_grid(int su, int sv, AG_SURFACE *srf) {
  if (!srf || !srf->node || su < 1 || sv < 1) return nullptr;
  // The cursor's position in the grid.
  int cu = 0, cv = 0;
  for (AG_SNODE *x = srf->node; x->uprev; x = x->uprev) cu++;
  for (AG_SNODE *x = srf->node; x->vprev; x = x->vprev) cv++;
  const int mu = srf->mu, mv = srf->mv;
  if (cu < mu - 1 || cv < mv - 1 || cu + su + mu - 1 > ag_srf_line_len(srf, 1) - 1 ||
      cv + sv + mv - 1 > ag_srf_line_len(srf, 0) - 1)
    return nullptr;
  AG_SURFACE *dst = ag_bld_srf(srf->dim, srf->stype, mu, mv, su, sv, srf->ratu, srf->ratv, 0, 0);
  if (!dst) return nullptr;
  if (!copy_window_knots(srf, dst, 1, cu - (mu - 1)) ||
      !copy_window_knots(srf, dst, 0, cv - (mv - 1))) {
    ag_db_srf(&dst);
    return nullptr;
  }
  const int w = ag_srf_width(srf);
  AG_SNODE *srow = srf->node, *drow = dst->node0;
  for (; drow; drow = drow->vnext, srow = srow->vnext)
    for (AG_SNODE *s = srow, *d = drow; d; d = d->unext, s = s->unext) ag_v_copy(s->Pw, d->Pw, w);
  return dst;
}

AG_SURFACE *ag_srf_sub_uv(const double *uv0, const double *uv1, AG_SURFACE *srf) {
  if (!srf || !uv0 || !uv1 || !srf->node0 || !srf->noden) return nullptr;
  const double ua = uv0[0], va = uv0[1], ub = uv1[0], vb = uv1[1];
  const double U0 = *srf->node0->u, U1 = *srf->noden->u, V0 = *srf->node0->v, V1 = *srf->noden->v;
  if (!(ua < ub && va < vb && ua >= U0 && ub <= U1 && va >= V0 && vb <= V1)) return nullptr;
  const int cu = ag_srf_line_len(srf, 1), cv = ag_srf_line_len(srf, 0);
  AG_WORK<double, 128> Ku((size_t)cu), Kv((size_t)cv);
  if (!Ku.ok() || !Kv.ok() || !ag_srf_line_knots(srf, 1, Ku.p) || !ag_srf_line_knots(srf, 0, Kv.p))
    return nullptr;
  const int su0 = span_of(Ku.p, srf->mu - 1, srf->nu, ua);
  const int sv0 = span_of(Kv.p, srf->mv - 1, srf->nv, va);
  int su = far_of(Ku.p, srf->mu - 1, srf->nu, ub) - su0;
  int sv = far_of(Kv.p, srf->mv - 1, srf->nv, vb) - sv0;
  if (srf->nu == 1 && srf->nv == 1) su = sv = 1;
  srf->node = ag_srf_walk(ag_srf_corner(srf), su0, sv0);
  AG_SURFACE *dst = ag_srf_sub_grid(su, sv, srf);
  if (!dst) return nullptr;
  ag_srf_clamp_u(ua, ub, dst);
  ag_srf_clamp_v(va, vb, dst);
  ag_srf_set_sing(dst);
  ag_srf_set_props(dst);
  ag_srf_box(dst);
  return dst;
}

/* ------------------------------------------------------------------------
 * Sub-surface in place
 * ------------------------------------------------------------------------ */
/* Keeps positions lo .. hi of every line along one direction (hi - lo + 1
 * = the new spans + 2p - 1): the nodes outside are freed with their points,
 * the knot doubles only the dropped positions use are freed once, the p -
 * 1 kept positions before the new start lose their points; node0 and
 * noden move to positions lo + p - 1 and hi - p + 1 of their lines. */
static int cut_dir(AG_SURFACE *s, int along, int lo, int hi) {
  const int p = ag_srf_deg(s, along), cols = ag_srf_line_len(s, along);
  const int lines = ag_srf_line_count(s, along);
  AG_WORK<AG_SNODE *, 256> M((size_t)cols * lines);
  if (!M.ok() || !ag_srf_node_matrix(s, along, M.p)) return 0;
  AG_SNODE **row0 = M.p;
  const int l0 = ag_srf_deg(s, !along) - 1, ln = l0 + ag_srf_spans(s, !along);
  AG_SNODE *n0 = M[(size_t)l0 * cols + lo + p - 1], *nn = M[(size_t)ln * cols + hi - p + 1];
  // Knot doubles of dropped positions that no kept position shares.
  const double *keep_lo = ag_sn_knot(row0[lo], along), *keep_hi = ag_sn_knot(row0[hi], along);
  const double *last = nullptr;
  for (int c = 0; c < cols; c++) {
    double *t = ag_sn_knot(row0[c], along);
    if ((c < lo && t != keep_lo) || (c > hi && t != keep_hi)) {
      if (t != last) ag_mem_release(t);
      last = t;
    }
  }
  for (int j = 0; j < lines; j++) {
    AG_SNODE **row = M.p + (size_t)j * cols;
    ag_srf_grid_changed();
    for (int c = 0; c < cols; c++) {
      if (c >= lo && c <= hi) continue;
      ag_mem_free(&row[c]->Pw);
      ag_mem_free(&row[c]);
    }
    ag_sn_prev_ref(row[lo], along) = nullptr;
    ag_sn_next_ref(row[hi], along) = nullptr;
    for (int c = lo; c < lo + p - 1; c++) ag_mem_free(&row[c]->Pw);
  }
  s->node0 = s->node = n0;
  s->noden = nn;
  ag_srf_spans(s, along) = hi - lo - 2 * p + 2;
  return 1;
}

void ag_srf_cut_grid(AG_SNODE *first, AG_SNODE *last, AG_SURFACE *srf) {
  if (!srf || !first || !last) return;
  for (int along = 1; along >= 0; along--) {
    int cf = 0, cl = 0;
    for (AG_SNODE *x = first; ag_sn_prev(x, along); x = ag_sn_prev(x, along)) cf++;
    for (AG_SNODE *x = last; ag_sn_prev(x, along); x = ag_sn_prev(x, along)) cl++;
    const int p = ag_srf_deg(srf, along);
    if (!cut_dir(srf, along, cf - (p - 1), cl + (p - 1))) return;
  }
}

void ag_srf_subrect(const double *uv0, const double *uv1, AG_SURFACE *srf) {
  if (!srf || !uv0 || !uv1 || !srf->node0 || !srf->noden) return;
  double ua = uv0[0], va = uv0[1], ub = uv1[0], vb = uv1[1];
  if (!(ua + AG_SUB_SNAP <= ub && va + AG_SUB_SNAP <= vb)) return;
  const double U0 = *srf->node0->u, U1 = *srf->noden->u, V0 = *srf->node0->v, V1 = *srf->noden->v;
  ua = fmax(ua, U0);
  ub = fmin(ub, U1);
  va = fmax(va, V0);
  vb = fmin(vb, V1);
  if (!(ua < ub && va < vb)) return;
  const int cut_u = ua > U0 + AG_SUB_SNAP || ub < U1 - AG_SUB_SNAP;
  const int cut_v = va > V0 + AG_SUB_SNAP || vb < V1 - AG_SUB_SNAP;
  if (!cut_u && !cut_v) return;
  const int cu = ag_srf_line_len(srf, 1), cv = ag_srf_line_len(srf, 0);
  AG_WORK<double, 128> Ku((size_t)cu), Kv((size_t)cv);
  if (!Ku.ok() || !Kv.ok() || !ag_srf_line_knots(srf, 1, Ku.p) || !ag_srf_line_knots(srf, 0, Kv.p))
    return;
  // Start and end spans; a cut within the snap distance of a knot lands on
  // the knot's value.
  int pos[2][2];
  double *lo[2] = {&ua, &va}, *hi[2] = {&ub, &vb};
  const double *K[2] = {Ku.p, Kv.p};
  const int c0[2] = {srf->mu - 1, srf->mv - 1}, nsp[2] = {srf->nu, srf->nv};
  const int ncol[2] = {cu, cv};
  for (int d = 0; d < 2; d++) {
    int s = span_of(K[d], c0[d], nsp[d], *lo[d]);
    if (K[d][s + 1] - *lo[d] <= AG_SUB_SNAP && K[d][s + 1] < *hi[d]) {
      *lo[d] = K[d][s + 1];
      s = span_of(K[d], c0[d], nsp[d], *lo[d]);
    } else if (*lo[d] - K[d][s] <= AG_SUB_SNAP) {
      *lo[d] = K[d][s];
    }
    int e = far_of(K[d], c0[d], nsp[d], *hi[d]);
    if (*hi[d] - K[d][e - 1] <= AG_SUB_SNAP && K[d][e - 1] > *lo[d]) {
      *hi[d] = K[d][e - 1];
      e = far_of(K[d], c0[d], nsp[d], *hi[d]);
    } else if (K[d][e] - *hi[d] <= AG_SUB_SNAP) {
      *hi[d] = K[d][e];
    }
    // The far position is the first of its knot's run.
    while (e > 0 && K[d][e - 1] == K[d][e]) e--;
    pos[d][0] = s;
    pos[d][1] = e;
    (void)ncol;
  }
  AG_SNODE *corner = ag_srf_corner(srf);
  AG_SNODE *first = ag_srf_walk(corner, pos[0][0], pos[1][0]);
  AG_SNODE *last = ag_srf_walk(corner, pos[0][1], pos[1][1]);
  ag_srf_cut_grid(first, last, srf);
  if (cut_u) {
    ag_srf_clamp_u(ua, ub, srf);
    srf->formu = 0;
  }
  if (cut_v) {
    ag_srf_clamp_v(va, vb, srf);
    srf->formv = 0;
  }
  if (srf->stype != 0 &&
      fabs(uv0[0] - uv1[0]) + fabs(uv0[1] - uv1[1]) < 1e-8)
    srf->stype = 0;
  ag_prop_free_all(&srf->prop);
  ag_srf_set_sing(srf);
  ag_srf_set_props(srf);
  ag_srf_box(srf);
}

/* ------------------------------------------------------------------------
 * Tensor products and bilinear patches
 * ------------------------------------------------------------------------ */
/* The Euclidean point and weight of a spline's control point. */
static double spline_cp(const AG_SPLINE *bs, const double *Pw, double *P) {
  const double w = bs->rat ? Pw[bs->dim] : 1.0;
  for (int i = 0; i < bs->dim; i++) P[i] = bs->rat == -1 ? Pw[i] / w : Pw[i];
  return w;
}

AG_SURFACE *ag_srf_tensor_fn(AG_SPLINE *bsu, AG_SPLINE *bsv, AG_TENSOR_FN fn, void *data) {
  if (!bsu || !bsv || !fn || bsu->dim > AG_SRF_MAX_DIM || bsv->dim > AG_SRF_MAX_DIM)
    return nullptr;
  AG_SURFACE *s = ag_bld_srf_kn2bs(3, bsu, bsv);
  if (!s) return nullptr;
  s->ratu = bsu->rat ? 1 : 0;
  s->ratv = bsv->rat ? 1 : 0;
  const int rat = s->ratu || s->ratv;
  double Pu[AG_SRF_MAX_DIM], Pv[AG_SRF_MAX_DIM];
  AG_SNODE *row = s->node0;
  for (AG_CNODE *y = bsv->node0; row && y; row = row->vnext, y = y->next) {
    const double wv = spline_cp(bsv, y->Pw, Pv);
    AG_SNODE *x = row;
    for (AG_CNODE *c = bsu->node0; x && c; x = x->unext, c = c->next) {
      const double wu = spline_cp(bsu, c->Pw, Pu);
      fn(data, Pu, Pv, x->Pw);
      if (rat) x->Pw[3] = (s->ratu ? wu : 1.0) * (s->ratv ? wv : 1.0);
    }
  }
  ag_srf_set_sing(s);
  ag_srf_set_props(s);
  ag_srf_box(s);
  return s;
}

AG_SURFACE *ag_srf_bilinear(const double *p00, const double *p01, const double *p10,
                            const double *p11) {
  if (!p00 || !p01 || !p10 || !p11) return nullptr;
  AG_SURFACE *s = ag_get_bibez(1, 1, 0, 0, 3);
  if (!s) return nullptr;
  AG_SNODE *a = s->node0;
  ag_v_copy(p00, a->Pw, 3);
  ag_v_copy(p10, a->unext->Pw, 3);
  ag_v_copy(p01, a->vnext->Pw, 3);
  ag_v_copy(p11, a->unext->vnext->Pw, 3);
  ag_srf_set_sing(s);
  ag_srf_set_props(s);
  ag_srf_box(s);
  return s;
}
