/* ag_srf_spec.cpp: special surfaces, whose exact shape comes from the
 * callbacks of a tag-38 property while the node grid is only a carrier:
 * evaluation, iso curves evaluating through the surface, boxes by
 * sampling, copies sharing the maker's data, the carrier's refresh with
 * collapsed-side detection, and the bounded-patch data.  The record and
 * its reference-counted release are in ag_prop.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag_o_srf.h"
#include "ag_spec_share.h"

namespace {

/* The iso-curve record of a tag-23 evaluator made here. */
struct IsoSpecData {
  int direction;      /* nonzero: runs in u at v = parameter */
  double parameter;
  AG_SURFACE *surface; /* not owned */
};

AG_SPEC_SRF_EVAL_FN eval_slot(const AG_SPEC_PROP *r) {
  return reinterpret_cast<AG_SPEC_SRF_EVAL_FN>(ag_spec_prop_slot(r, AG_SPEC_SRF_EVAL));
}

/* A box over caller storage of dim coordinates. */
struct LocalBox {
  double lo[AG_SRF_MAX_DIM], hi[AG_SRF_MAX_DIM];
  AG_MMBOX box;
  LocalBox() : box{lo, hi} {}
};

void pad_box(AG_MMBOX *box, int dim, double d) {
  for (int c = 0; c < dim; c++) {
    box->min[c] -= d;
    box->max[c] += d;
  }
}

/* The bound arguments of the sampling routines, carried as one. */
struct Bounds {
  int check;
  const int *lower_flags, *upper_flags;
  const double *lower, *upper;
};

bool crosses(const Bounds &b, const double *X, int dim) {
  if (!b.check) return false;
  for (int c = 0; c < dim; c++) {
    if (b.lower_flags && b.lower_flags[c] && X[c] < b.lower[c]) return true;
    if (b.upper_flags && b.upper_flags[c] && X[c] > b.upper[c]) return true;
  }
  return false;
}

int sample_pt(AG_SURFACE *srf, double u, double v, int dim, AG_SRF_VALUE_FN value, void *data,
              AG_MMBOX *box, int start, const Bounds &b) {
  return ag_srf_spec_box_pt(srf, u, v, dim, value, data, box, start, b.check, b.lower_flags,
                            b.upper_flags, b.lower, b.upper);
}

/* ((n - i) a + i b) / n, exact at both ends. */
double lerp_n(double a, double b, int i, int n) { return ((n - i) * a + i * b) / n; }

/* The node after x along u (v) with a larger knot; null at the grid's
 * end. */
AG_SNODE *next_u_knot(AG_SNODE *x) {
  AG_SNODE *y = x->unext;
  while (y && *y->u == *x->u) y = y->unext;
  return y;
}
AG_SNODE *next_v_knot(AG_SNODE *x) {
  AG_SNODE *y = x->vnext;
  while (y && *y->v == *x->v) y = y->vnext;
  return y;
}
/* The last node of y's run of equal knots in u (v): the start of the span
 * beginning at y's knot. */
AG_SNODE *run_end_u(AG_SNODE *y) {
  while (y->unext && *y->unext->u == *y->u) y = y->unext;
  return y;
}
AG_SNODE *run_end_v(AG_SNODE *y) {
  while (y->vnext && *y->vnext->v == *y->v) y = y->vnext;
  return y;
}

/* Value callbacks of the refresh and the bounded patch. */

/* Distance from the surface point to a fixed point. */
struct PtDistData {
  const double *P;
};
int fn_srf_pt_dist(AG_SURFACE *srf, double u, double v, void *data, double *out) {
  double X[3];
  if (ag_eval_srf_pt(u, v, srf, X) < 0) return 1;
  out[0] = ag_v_dist(X, ((PtDistData *)data)->P, 3);
  return 0;
}

/* Oblique coordinates of the surface point in a frame. */
struct LocalFrame {
  double O[3], w1[3], w2[3], n[3];
};
int fn_srf_local_pt(AG_SURFACE *srf, double u, double v, void *data, double *out) {
  const LocalFrame *f = (const LocalFrame *)data;
  double X[3], R[3];
  if (ag_eval_srf_pt(u, v, srf, X) < 0) return 1;
  ag_v_sub(X, f->O, R, 3);
  out[0] = ag_v_dot(R, f->w1, 3);
  out[1] = ag_v_dot(R, f->w2, 3);
  out[2] = ag_v_dot(R, f->n, 3);
  return 0;
}

/* c = N . n and s = 1 - c^2 for the unit normal N (0 and 1 where it has
 * none). */
int fn_srf_nrm_dot(AG_SURFACE *srf, double u, double v, void *data, double *out) {
  double N[3];
  if (ag_eval_srf_nrm(u, v, srf, N) < 0) {
    out[0] = 0.0;
    out[1] = 1.0;
    return 0;
  }
  const double c = ag_v_dot(N, (const double *)data, 3);
  const double s = 1.0 - c * c;
  out[0] = c;
  out[1] = s < 0.0 ? 0.0 : s;
  return 0;
}

void iso_spec_free_fn(AG_SPEC_PROP *record) { ag_iso_spec_free(record); }

}  // namespace

/* ------------------------------------------------------------------------
 * The property
 * ------------------------------------------------------------------------ */

AG_SPEC_PROP *ag_srf_spec_prop_new(AG_SURFACE *srf, double parameter, int flag,
                                   AG_SPEC_PROP *owner, void *data, AG_SPEC_SRF_EVAL_FN eval,
                                   AG_SPEC_SRF_BOX_FN box, AG_SPEC_SRF_FREE_FN free_fn) {
  AG_SPEC_PROP *r = ag_spec_prop_new(srf, parameter, flag, owner, data, nullptr, nullptr);
  if (!r) return nullptr;
  ag_spec_prop_set_slot(r, AG_SPEC_SRF_EVAL, reinterpret_cast<AG_SPEC_FN>(eval));
  ag_spec_prop_set_slot(r, AG_SPEC_SRF_BOX, reinterpret_cast<AG_SPEC_FN>(box));
  ag_spec_prop_set_slot(r, AG_SPEC_SRF_FREE, reinterpret_cast<AG_SPEC_FN>(free_fn));
  return r;
}

AG_SPEC_PROP *ag_srf_spec_prop(const AG_SURFACE *srf) {
  if (!srf || !srf->prop) return nullptr;
  AG_PROP *head = srf->prop;
  return (AG_SPEC_PROP *)ag_prop_get(&head, AG_PROP_SPEC_SRF);
}

int ag_srf_has_prop(const AG_SURFACE *srf) { return ag_srf_spec_prop(srf) ? 1 : 0; }

int ag_srf_spec_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D) {
  const AG_SPEC_PROP *r = ag_srf_spec_prop(srf);
  if (AG_SPEC_SRF_EVAL_FN fn = eval_slot(r)) return fn(u, v, nu, nv, srf, D);
  // No special evaluator: the surface is what its net says.
  return ag_eval_srf_core_plain(u, v, nu, nv, srf, D);
}

/* ------------------------------------------------------------------------
 * Iso curves
 * ------------------------------------------------------------------------ */

int ag_iso_spec_eval(double t, int nd, AG_SPLINE *bs, double **out) {
  const AG_SPEC_PROP *r = ag_bs_spec_prop(bs);
  if (!r || !r->owner || !r->owner->data) return 2;
  const IsoSpecData *d = (const IsoSpecData *)r->owner->data;
  AG_SURFACE *S = d->surface;
  if (!ag_srf_has_prop(S) || nd < 0 || nd > AG_EVAL_SPEC_MAX_ORDER || S->dim > AG_SRF_MAX_DIM)
    return 2;
  // With one order zero the evaluator's row order is the curve's: the
  // point, then the derivatives in the running direction.
  double scratch[AG_EVAL_SPEC_MAX_ORDER + 1][AG_SRF_MAX_DIM];
  double *D[AG_EVAL_SPEC_MAX_ORDER + 1];
  for (int k = 0; k <= nd; k++) D[k] = out[k] ? out[k] : scratch[k];
  if (d->direction) return ag_srf_spec_eval(t, d->parameter, nd, 0, S, D);
  return ag_srf_spec_eval(d->parameter, t, 0, nd, S, D);
}

int ag_iso_spec_free(AG_SPEC_PROP *record) {
  if (record) ag_mem_free(&record->data);
  return 0;
}

AG_SPLINE *ag_srf_iso_bs_spec(AG_SURFACE *srf, AG_SPLINE *bs, int dir, double t) {
  AG_SPEC_PROP *r = ag_srf_spec_prop(srf);
  if (!r) return nullptr;
  if (AG_SPEC_FN fn = ag_spec_prop_slot(r, AG_SPEC_SRF_ISO))
    return reinterpret_cast<AG_SPEC_SRF_ISO_FN>(fn)(srf, bs, dir, t);
  const int m = dir ? srf->mu : srf->mv, n = dir ? srf->nu : srf->nv;
  AG_SPLINE *made = nullptr;
  if (bs) {
    if (bs->m != m || bs->n != n || bs->dim != srf->dim) return nullptr;
    ag_prop_free_all(&bs->prop);
  } else {
    // The carrier's running knots; the points come from the evaluator
    // below, so the carrier's own iso points are never needed.
    made = bs = dir ? ag_srf_u_row_crv(srf, 0) : ag_srf_v_row_crv(srf, 0);
    if (!bs) return nullptr;
  }
  if (bs->rat)
    for (AG_CNODE *x = bs->node0; x; x = x->next)
      if (x->Pw) x->Pw[bs->dim] = 1.0;
  IsoSpecData *d = (IsoSpecData *)ag_mem_alloc(sizeof(IsoSpecData));
  AG_SPEC_PROP *iso =
      d ? ag_spec_prop_new(bs, 0.0, 1, nullptr, d, ag_iso_spec_eval, iso_spec_free_fn) : nullptr;
  void *word = iso;
  if (!iso || !ag_prop_add(&bs->prop, iso, AG_PROP_SPEC_CRV, (int)sizeof(AG_SPEC_PROP), 1)) {
    if (iso) ag_spec_prop_free_crv(&word);
    else ag_mem_free(&d);
    if (made) ag_ob_delete_as(&made);
    return nullptr;
  }
  d->direction = dir;
  d->parameter = t;
  d->surface = srf;
  ag_bs_spec_refresh(bs);
  ag_bs_changed(bs);
  return bs;
}

/* ------------------------------------------------------------------------
 * Boxes by sampling
 * ------------------------------------------------------------------------ */

int ag_srf_spec_box_pt(AG_SURFACE *srf, double u, double v, int dim, AG_SRF_VALUE_FN value,
                       void *data, AG_MMBOX *box, int start, int check,
                       const int *lower_flags, const int *upper_flags, const double *lower,
                       const double *upper) {
  double X[AG_SRF_MAX_DIM];
  if (dim < 1 || dim > AG_SRF_MAX_DIM) return 1;
  const int failed = value ? value(srf, u, v, data, X) : (ag_eval_srf_pt(u, v, srf, X) < 0);
  if (failed) return 1;
  if (start) {
    ag_v_copy(X, box->min, dim);
    ag_v_copy(X, box->max, dim);
  } else {
    for (int c = 0; c < dim; c++) {
      if (X[c] < box->min[c]) box->min[c] = X[c];
      if (X[c] > box->max[c]) box->max[c] = X[c];
    }
  }
  const Bounds b = {check, lower_flags, upper_flags, lower, upper};
  return crosses(b, X, dim) ? 1 : 0;
}

int ag_srf_spec_box_row(AG_SURFACE *srf, int side, double umin, double vmin, double umax,
                        double vmax, int n, int end_mode, int dim, AG_SRF_VALUE_FN value,
                        void *data, AG_MMBOX *box, int check, const int *lower_flags,
                        const int *upper_flags, const double *lower, const double *upper) {
  if (n < 1) return 0;
  const Bounds b = {check, lower_flags, upper_flags, lower, upper};
  // The fixed parameter and the running one's ends.
  const bool runs_u = side == 0 || side == 2 || side == 4;
  double fixed;
  switch (side) {
    case 0: fixed = vmin; break;
    case 1: fixed = umax; break;
    case 2: fixed = vmax; break;
    case 3: fixed = umin; break;
    case 4: fixed = 0.5 * (vmin + vmax); break;
    default: fixed = 0.5 * (umin + umax); break;
  }
  const double a = runs_u ? umin : vmin, e = runs_u ? umax : vmax;
  const int first = end_mode == 1 || end_mode == 3 ? 1 : 0;
  const int last = end_mode == 0 || end_mode == 3 ? n - 1 : n;
  for (int i = first; i <= last; i++) {
    const double s = lerp_n(a, e, i, n);
    const double u = runs_u ? s : fixed, v = runs_u ? fixed : s;
    if (sample_pt(srf, u, v, dim, value, data, box, 0, b)) return 1;
  }
  return 0;
}

int ag_srf_spec_box_grid(AG_SURFACE *srf, double umin, double vmin, double umax,
                         double vmax, int n, int dim, AG_SRF_VALUE_FN value, void *data,
                         AG_MMBOX *box, double *estimate, int check, const int *lower_flags,
                         const int *upper_flags, const double *lower, const double *upper) {
  if (estimate) *estimate = 0.0;
  if (n < 1 || dim < 1 || dim > AG_SRF_MAX_DIM) return 0;
  const Bounds b = {check, lower_flags, upper_flags, lower, upper};
  double lo[AG_SRF_MAX_DIM], hi[AG_SRF_MAX_DIM];
  ag_v_copy(box->min, lo, dim);
  ag_v_copy(box->max, hi, dim);
  int r = 0;
  for (int j = 0; j <= n && !r; j++) {
    const double v = lerp_n(vmin, vmax, j, n);
    for (int i = 0; i <= n; i++) {
      // The points of the coarser grid were sampled before.
      if (n != 2 && i % 2 == 0 && j % 2 == 0) continue;
      if (sample_pt(srf, lerp_n(umin, umax, i, n), v, dim, value, data, box, 0, b)) {
        r = 1;
        break;
      }
    }
  }
  if (estimate) {
    double e = 0.0;
    for (int c = 0; c < dim; c++) {
      e = fmax(e, lo[c] - box->min[c]);
      e = fmax(e, box->max[c] - hi[c]);
    }
    *estimate = e;
  }
  return r;
}

int ag_srf_spec_box_rec(AG_SURFACE *srf, double umin, double vmin, double umax,
                        double vmax, int dim, AG_SRF_VALUE_FN value, void *data, double tol,
                        AG_MMBOX *box, int check, const int *lower_flags,
                        const int *upper_flags, const double *lower, const double *upper) {
  const Bounds b = {check, lower_flags, upper_flags, lower, upper};
  if (sample_pt(srf, 0.5 * (umin + umax), 0.5 * (vmin + vmax), dim, value, data, box, 1, b))
    return 1;
  // The rows with both ends, the columns with neither: each corner once.
  static const int kSides[4][2] = {{0, 2}, {2, 2}, {1, 3}, {3, 3}};
  for (const auto &s : kSides)
    if (ag_srf_spec_box_row(srf, s[0], umin, vmin, umax, vmax, AG_SPEC_SIDE_DIVISIONS, s[1],
                            dim, value, data, box, check, lower_flags, upper_flags, lower,
                            upper))
      return 1;
  double e = 0.0;
  for (int n = 4; n <= 8; n *= 2) {
    if (ag_srf_spec_box_grid(srf, umin, vmin, umax, vmax, n, dim, value, data, box, &e, check,
                             lower_flags, upper_flags, lower, upper))
      return 1;
    if (e <= 0.5 * tol) {
      pad_box(box, dim, fmax(e, 0.1 * tol));
      return 0;
    }
  }
  pad_box(box, dim, 2.0 * e);
  return 0;
}

int ag_srf_box_cp(AG_SURFACE *srf, int mode, AG_MMBOX *box) {
  if (!srf || !srf->node0 || !srf->noden || !box || srf->dim > AG_SRF_MAX_DIM) return 0;
  const int dim = srf->dim;
  const double un = *srf->noden->u, vn = *srf->noden->v;
  AG_SNODE *start = mode == 0 || !srf->node ? srf->node0 : srf->node;
  // Later rows begin in node0's column.
  AG_SNODE *col0 = start;
  while (col0->uprev && *col0->u > *srf->node0->u) col0 = col0->uprev;
  LocalBox patch;
  bool first = true;
  AG_SNODE *row = start, *col = col0;
  while (row && *row->v < vn) {
    AG_SNODE *up = next_v_knot(row);
    if (!up) break;
    for (AG_SNODE *x = row; x && *x->u < un;) {
      AG_SNODE *right = next_u_knot(x);
      if (!right) break;
      ag_srf_spec_box_rec(srf, *x->u, *x->v, *right->u, *up->v, dim, nullptr, nullptr,
                          AG_SPEC_SRF_BOX_TOL, &patch.box, 0, nullptr, nullptr, nullptr,
                          nullptr);
      if (first) ag_box_copy(&patch.box, box, dim);
      else ag_box_union(box, &patch.box, box, dim);
      first = false;
      if (mode == 1) return 0;
      x = run_end_u(right);
    }
    // The next row begins in node0's column.
    AG_SNODE *col_up = next_v_knot(col);
    if (!col_up) break;
    row = col = run_end_v(col_up);
  }
  return 0;
}

int ag_srf_box_spec(AG_SURFACE *srf, int mode, AG_MMBOX *box) {
  if (AG_SPEC_FN fn = ag_spec_prop_slot(ag_srf_spec_prop(srf), AG_SPEC_SRF_BOX))
    return reinterpret_cast<AG_SPEC_SRF_BOX_FN>(fn)(srf, mode, box);
  return ag_srf_box_cp(srf, mode, box);
}

/* ------------------------------------------------------------------------
 * Copies, refresh, bounded patch
 * ------------------------------------------------------------------------ */

int ag_srf_copy_spec(AG_SURFACE *source, AG_SURFACE *target, int flag) {
  AG_SPEC_PROP *src = ag_srf_spec_prop(source);
  if (!src) return 1;
  if (!target) return -1;
  ag_prop_free_all(&target->prop);
  if (AG_SPEC_FN fn = ag_spec_prop_slot(src, AG_SPEC_SRF_COPY))
    return reinterpret_cast<AG_SPEC_SRF_COPY_FN>(fn)(source, target, flag);
  // Shared data, counted on the owner: whichever of source and copies is
  // freed last frees it.
  return ag_spec_prop_share(src, target, &target->prop, AG_PROP_SPEC_SRF, 1);
}

int ag_srf_bez_split_spec(AG_SURFACE *srf, int dir, double t, AG_SURFACE *target) {
  AG_SPEC_PROP *src = ag_srf_spec_prop(srf);
  if (!src) return 1;
  if (!target) return -1;
  ag_prop_free_all(&target->prop);
  // The plain split of the carrier, with the property list off so that it
  // does not come back here.
  AG_PROP *props = srf->prop;
  srf->prop = nullptr;
  if (dir == 0)
    ag_srf_bez_split_u(srf, t, target);
  else
    ag_srf_bez_split_v(srf, t, target);
  srf->prop = props;
  // The part before t shares the owner's data like a copy.
  if (ag_spec_prop_share(src, target, &target->prop, AG_PROP_SPEC_SRF, 1) != 0) return -1;
  ag_srf_spec_refresh(srf);
  ag_srf_spec_refresh(target);
  return 0;
}

/* Sets poleu and polev from the sides whose samples all lie within d of
 * their start corner. */
static void spec_cp_rows(AG_SURFACE *srf, AG_SPEC_SRF_EVAL_FN eval) {
  double d = 10.0;
  if (srf->box)
    for (int c = 0; c < srf->dim; c++) d = fmax(d, srf->box->max[c] - srf->box->min[c]);
  d *= 1e-6;
  const double u0 = *srf->node0->u, v0 = *srf->node0->v;
  const double u1 = *srf->noden->u, v1 = *srf->noden->v;
  srf->poleu = srf->polev = 0;
  const double corner[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u0, v0}};
  const int upper_flag = 1;
  for (int side = 0; side < 4; side++) {
    double P[AG_SRF_MAX_DIM];
    double *D[1] = {P};
    if (eval(corner[side][0], corner[side][1], 0, 0, srf, D) != 0) continue;
    PtDistData pd = {P};
    double lo = 0.0, hi = 0.0;
    AG_MMBOX box = {&lo, &hi};
    if (ag_srf_spec_box_row(srf, side, u0, v0, u1, v1, AG_SPEC_POLE_DIVISIONS, 1, 1,
                            fn_srf_pt_dist, &pd, &box, 1, nullptr, &upper_flag, nullptr, &d))
      continue;
    switch (side) {
      case 0: srf->polev += 1; break;
      case 1: srf->poleu += 2; break;
      case 2: srf->polev += 2; break;
      default: srf->poleu += 1; break;
    }
  }
}

int ag_srf_spec_refresh(AG_SURFACE *srf) {
  AG_SPEC_SRF_EVAL_FN eval = eval_slot(ag_srf_spec_prop(srf));
  if (!eval || !srf->node0 || !srf->noden || srf->dim > AG_SRF_MAX_DIM || srf->dim < 3)
    return -1;
  const int dim = srf->dim;
  double X[AG_SRF_MAX_DIM];
  double *D[1] = {X};
  for (AG_SNODE *row = srf->node0; row; row = row->vnext)
    for (AG_SNODE *x = row; x; x = x->unext) {
      if (!x->Pw) continue;
      if (eval(*x->u, *x->v, 0, 0, srf, D) != 0) return -1;
      const double w = srf->ratu == -1 || srf->ratv == -1 ? x->Pw[dim] : 1.0;
      ag_v_scale(w, X, x->Pw, dim);
    }
  if (ag_srf_box(srf) != 0) return -1;
  ag_srf_set_props(srf);
  spec_cp_rows(srf, eval);
  srf->stype = 0;
  return 0;
}

int ag_srf_spec_patch_bound(AG_SURFACE *srf, AG_PATCH_BOUND *pb) {
  const AG_SPEC_PROP *r = ag_srf_spec_prop(srf);
  if (AG_SPEC_FN fn = ag_spec_prop_slot(r, AG_SPEC_SRF_PATCH))
    return reinterpret_cast<AG_SPEC_SRF_PATCH_FN>(fn)(srf, pb);
  if (!srf || !srf->node0 || !srf->noden || srf->dim != 3 || !pb) return 2;
  const double u0 = *srf->node0->u, v0 = *srf->node0->v;
  const double u1 = *srf->noden->u, v1 = *srf->noden->v;
  LocalFrame f;
  double Su[3], Sv[3];
  if (ag_eval_srf_d1(0.5 * (u0 + u1), 0.5 * (v0 + v1), srf, f.O, Su, Sv) < 0) return 2;
  const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
  if (lu < AG_SPEC_FRAME_MIN || lv < AG_SPEC_FRAME_MIN) return 2;
  ag_v_scale(1.0 / lu, Su, pb->a1, 3);
  ag_v_scale(1.0 / lv, Sv, pb->a2, 3);
  ag_v_cross(pb->a1, pb->a2, pb->n);
  const double ln = ag_v_len(pb->n, 3);
  if (ln < AG_SPEC_FRAME_MIN) return 2;
  ag_v_scale(1.0 / ln, pb->n, pb->n, 3);
  // Dual vectors: x = (P - O) . w1 along a1, y = (P - O) . w2 along a2.
  double na2[3], na1[3];
  ag_v_cross(pb->n, pb->a2, na2);
  ag_v_cross(pb->n, pb->a1, na1);
  ag_v_scale(1.0 / ag_v_dot(na2, pb->a1, 3), na2, f.w1, 3);
  ag_v_scale(1.0 / ag_v_dot(na1, pb->a2, 3), na1, f.w2, 3);
  ag_v_copy(pb->n, f.n, 3);
  double extent = 0.0;
  if (srf->box)
    for (int c = 0; c < 3; c++) extent = fmax(extent, srf->box->max[c] - srf->box->min[c]);
  const double tol = fmax(0.1 * extent, AG_SPEC_FRAME_MIN * 1000.0);
  LocalBox local;
  ag_srf_spec_box_rec(srf, u0, v0, u1, v1, 3, fn_srf_local_pt, &f, tol, &local.box, 0,
                      nullptr, nullptr, nullptr, nullptr);
  // The normal's spread: c = N . n bounded below, s = 1 - c^2 above.
  const int lower_flags[2] = {1, 0}, upper_flags[2] = {0, 1};
  const double lower[2] = {AG_SPEC_NRM_COS_MIN, 0.0}, upper[2] = {0.0, AG_SPEC_NRM_SIN2_MAX};
  LocalBox nrm;
  const int crossed = ag_srf_spec_box_rec(srf, u0, v0, u1, v1, 2, fn_srf_nrm_dot, pb->n,
                                          AG_SPEC_NRM_TOL, &nrm.box, 1, lower_flags,
                                          upper_flags, lower, upper);
  const double *lo = local.lo, *hi = local.hi;
  for (int c = 0; c < 3; c++)
    pb->origin[c] = f.O[c] + lo[0] * pb->a1[c] + lo[1] * pb->a2[c] +
                    0.5 * (lo[2] + hi[2]) * pb->n[c];
  pb->e1 = hi[0] - lo[0];
  pb->e2 = hi[1] - lo[1];
  pb->r = 0.5 * (hi[2] - lo[2]);
  pb->f = crossed ? 1.0 : fmin(fmax(nrm.hi[1], 0.0), 1.0);
  return 0;
}
