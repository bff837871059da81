/* ag_srf_iso.cpp: exact iso-parameter splines of a surface (from the node
 * grid, and from one-span power-form patches), the 3D and parameter-space
 * curves along the four sides of the domain, the test that a 2D line is a
 * domain side, and the de Boor helpers on one control line.  Face
 * iso-curves (trimmed) are not here. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

inline AG_SNODE *sn_next(const AG_SNODE *x, int along_u) { return along_u ? x->unext : x->vnext; }
inline AG_SNODE *sn_prev(const AG_SNODE *x, int along_u) { return along_u ? x->uprev : x->vprev; }
inline double *sn_knot(const AG_SNODE *x, int along_u) { return along_u ? x->u : x->v; }

/* Nodes of the line through x sharing x's knot double. */
int knot_mult(const AG_SNODE *x, int along_u) {
  const double *k = sn_knot(x, along_u);
  int n = 1;
  for (const AG_SNODE *y = sn_prev(x, along_u); y && sn_knot(y, along_u) == k;
       y = sn_prev(y, along_u))
    n++;
  for (const AG_SNODE *y = sn_next(x, along_u); y && sn_knot(y, along_u) == k;
       y = sn_next(y, along_u))
    n++;
  return n;
}

/* The p+1 B-spline basis values at t on the span whose local knots are
 * L[0 .. 2p-1] (span [L[p-1], L[p]]). */
void basis(const double *L, int p, double t, double *N) {
  double left[AG_SRF_MAX_DEGREE + 1], right[AG_SRF_MAX_DEGREE + 1];
  N[0] = 1.0;
  for (int j = 1; j <= p; j++) {
    left[j] = t - L[p - j];
    right[j] = L[p - 1 + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; r++) {
      const double temp = N[r] / (right[r + 1] + left[j - r]);
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
}

/* The curve of direction dir's rows: new, or bs checked for shape. */
AG_SPLINE *target_spline(int dir, AG_SURFACE *srf, AG_SPLINE *bs) {
  const int m = dir == 0 ? srf->mv : srf->mu, n = dir == 0 ? srf->nv : srf->nu;
  const int rat = dir == 0 ? srf->ratv : srf->ratu;
  if (!bs) return dir == 0 ? ag_srf_v_row_crv(srf, srf->dim) : ag_srf_u_row_crv(srf, srf->dim);
  if (bs->m != m || bs->n != n || bs->dim != srf->dim || (bs->rat != 0) != (rat != 0))
    return nullptr;
  return bs;
}

/* Stores the weighted sum H (homogeneous when hom, else sum of c w P) and
 * its weight W as a control point of width dim (+1 when rat). */
void store_point(const double *H, double W, int dim, int rat, double *Pw) {
  const double s = (W != 0.0 && rat != -1) ? 1.0 / W : 1.0;
  for (int i = 0; i < dim; i++) Pw[i] = H[i] * s;
  if (rat) Pw[dim] = W;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Iso-parameter splines
 * ------------------------------------------------------------------------ */

AG_SPLINE *ag_srf_iso_bs(int dir, double t, AG_SURFACE *srf, AG_SPLINE *bs) {
  if (!srf || !srf->node0 || !srf->noden) return nullptr;
  const int along = dir == 0;  // a u value: the combination runs along u
  const int p = along ? srf->mu : srf->mv;
  const double tol = ag_zero_10;
  const double lo = *sn_knot(srf->node0, along), hi = *sn_knot(srf->noden, along);
  if ((along ? srf->formu : srf->formv) != 0) ag_param_periodic(lo, hi, &t);
  if (t < lo - tol || t > hi + tol || p > AG_SRF_MAX_DEGREE) return nullptr;
  // The span [a, b] of node0's line holding t (the earlier one at a knot).
  AG_SNODE *X = srf->node0;
  while (sn_knot(X, along) != sn_knot(srf->noden, along)) {
    AG_SNODE *Y = sn_next(X, along);
    if (!Y) return nullptr;
    if (sn_knot(Y, along) != sn_knot(X, along) &&
        (*sn_knot(Y, along) >= t || sn_knot(Y, along) == sn_knot(srf->noden, along)))
      break;
    X = Y;
  }
  AG_SNODE *B = sn_next(X, along);
  if (!B) return nullptr;
  const double a = *sn_knot(X, along), b = *sn_knot(B, along);
  int s = 0;
  AG_SNODE *copy_col = nullptr;
  if (t - a < tol) {
    t = a;
    s = knot_mult(X, along);
    copy_col = X;
  } else if (b - t < tol) {
    t = b;
    s = knot_mult(B, along);
    copy_col = B;
    while (sn_next(copy_col, along) && sn_knot(sn_next(copy_col, along), along) == sn_knot(B, along))
      copy_col = sn_next(copy_col, along);
  }
  if (s > p) s = p;
  AG_SPLINE *out = target_spline(dir, srf, bs);
  if (!out) return nullptr;
  const int dim = srf->dim, rat = out->rat;
  const bool srat = srf->ratu || srf->ratv, hom = srf->ratu == -1 || srf->ratv == -1;
  double N[AG_SRF_MAX_DEGREE + 1];
  if (s < p) {
    double L[2 * AG_SRF_MAX_DEGREE];
    AG_SNODE *y = X;
    for (int i = p - 1; i >= 0; i--) {
      L[i] = *sn_knot(y, along);
      if (i && !(y = sn_prev(y, along))) return bs ? nullptr : (ag_db_bs(&out), nullptr);
    }
    y = X;
    for (int i = p; i < 2 * p; i++) {
      if (!(y = sn_next(y, along))) return bs ? nullptr : (ag_db_bs(&out), nullptr);
      L[i] = *sn_knot(y, along);
    }
    basis(L, p, t, N);
  }
  // Walk the rows (columns) of the net from node0's on.
  AG_CNODE *c = out->node0;
  for (AG_SNODE *row = s == p ? copy_col : X; row && c; row = sn_next(row, !along), c = c->next) {
    double H[AG_SRF_MAX_DIM] = {0}, W = 0.0;
    if (s == p) {
      if (!row->Pw) break;
      const double w = srat ? row->Pw[dim] : 1.0;
      for (int i = 0; i < dim; i++) H[i] = hom ? row->Pw[i] : row->Pw[i] * w;
      W = w;
    } else {
      const AG_SNODE *x = row;
      for (int k = 0; k <= p; k++, x = sn_next(x, along)) {
        if (!x || !x->Pw) return bs ? nullptr : (ag_db_bs(&out), nullptr);
        const double w = srat ? x->Pw[dim] : 1.0;
        const double cw = hom ? N[k] : N[k] * w;
        for (int i = 0; i < dim; i++) H[i] += cw * x->Pw[i];
        W += N[k] * w;
      }
    }
    if (!srat) W = 1.0;
    store_point(H, W, dim, rat, c->Pw);
  }
  if (c) return bs ? nullptr : (ag_db_bs(&out), nullptr);
  ag_bs_changed(out);
  return out;
}

AG_SPLINE *ag_srf_iso_bs_u(double u, AG_SURFACE *srf, AG_SPLINE *bs) {
  return ag_srf_iso_bs(0, u, srf, bs);
}

AG_SPLINE *ag_srf_iso_bs_v(double v, AG_SURFACE *srf, AG_SPLINE *bs) {
  return ag_srf_iso_bs(1, v, srf, bs);
}

static AG_CURVE *wrap(AG_SPLINE *bs) {
  if (!bs) return nullptr;
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) ag_db_bs(&bs);
  return crv;
}

AG_CURVE *ag_srf_iso_crv_u(double u, AG_SURFACE *srf, AG_SPLINE *bs) {
  return wrap(ag_srf_iso_bs_u(u, srf, bs));
}

AG_CURVE *ag_srf_iso_crv_v(double v, AG_SURFACE *srf, AG_SPLINE *bs) {
  return wrap(ag_srf_iso_bs_v(v, srf, bs));
}

/* ------------------------------------------------------------------------
 * Power-form iso-curves
 * ------------------------------------------------------------------------ */

static AG_SPLINE *iso_bez(int dir, double t, AG_SURFACE *srf, AG_SPLINE *bez) {
  if (!srf || !srf->node0 || !srf->noden || srf->nu != 1 || srf->nv != 1) return nullptr;
  const int along = dir == 0;
  if (ag_srf_has_prop(srf)) {
    // A special surface answers through its own iso-curves, at a unit
    // parameter mapped onto the domain for the unit-square form.
    if (srf->stype == AG_POWER01) {
      const double lo = *sn_knot(srf->node0, along), hi = *sn_knot(srf->noden, along);
      t = ag_clamp((1.0 - t) * lo + t * hi, fmin(lo, hi), fmax(lo, hi));
    }
    AG_SPLINE *out = ag_srf_iso_bs_spec(srf, bez, along ? 0 : 1, t);
    if (out) out->ctype = srf->stype == AG_POWER01 ? AG_POWER01 : AG_POWER;
    return out;
  }
  const int p = along ? srf->mu : srf->mv, q = along ? srf->mv : srf->mu;
  const int ctype = srf->stype == AG_POWER01 ? AG_POWER01 : AG_POWER;
  const double lo = *sn_knot(srf->node0, along), hi = *sn_knot(srf->noden, along);
  if (srf->stype != AG_POWER01) t = hi > lo ? (t - lo) / (hi - lo) : 0.0;
  const int own = along ? srf->ratu : srf->ratv, cross = along ? srf->ratv : srf->ratu;
  const int rat = cross ? cross : 0;
  const int dim = srf->dim;
  AG_SPLINE *out = bez ? bez : ag_get_bez(q, rat, ctype, dim);
  if (!out || out->m != q || out->dim != dim) return nullptr;
  out->ctype = ctype;
  out->rat = rat;
  *out->node0->t = *sn_knot(srf->node0, !along);
  *out->noden->t = *sn_knot(srf->noden, !along);
  const int width = dim + ((own || cross) ? 1 : 0);
  AG_CNODE *c = out->node0;
  for (AG_SNODE *row = srf->node0; row && c; row = sn_next(row, !along), c = c->next) {
    // The columns from the highest power down (Horner).
    const AG_SNODE *cols[AG_SRF_MAX_DEGREE + 1];
    const AG_SNODE *x = row;
    for (int k = 0; k <= p; k++, x = x ? sn_next(x, along) : nullptr) cols[k] = x;
    double acc[AG_SRF_MAX_DIM + 1] = {0};
    for (int k = p; k >= 0; k--) {
      if (!cols[k] || !cols[k]->Pw) return nullptr;
      for (int i = 0; i < width; i++) acc[i] = t * acc[i] + cols[k]->Pw[i];
    }
    if (own && !cross && acc[dim] != 0.0)
      for (int i = 0; i < dim; i++) acc[i] /= acc[dim];
    for (int i = 0; i < dim + (rat ? 1 : 0); i++) c->Pw[i] = acc[i];
  }
  return out;
}

AG_SPLINE *ag_srf_iso_bez_u(double u, AG_SURFACE *srf, AG_SPLINE *bez) {
  return iso_bez(0, u, srf, bez);
}

AG_SPLINE *ag_srf_iso_bez_v(double v, AG_SURFACE *srf, AG_SPLINE *bez) {
  return iso_bez(1, v, srf, bez);
}

/* ------------------------------------------------------------------------
 * Side curves
 * ------------------------------------------------------------------------ */

/* The boundary line of control points of a clamped side, forward. */
static AG_SPLINE *boundary_copy(AG_SURFACE *srf, int side) {
  const int along = side == 0 || side == 2;
  AG_SPLINE *bs = along ? ag_srf_u_row_crv(srf, srf->dim) : ag_srf_v_row_crv(srf, srf->dim);
  if (!bs) return nullptr;
  // The first point of the line: node0 for sides 0 and 3; the last row
  // (column) for sides 2 (1), at node0's column (row).
  const AG_SNODE *x = srf->node0;
  if (side == 1 || side == 2)
    while (sn_next(x, !along)) x = sn_next(x, !along);
  const int dim = srf->dim;
  const bool srat = srf->ratu || srf->ratv, hom = srf->ratu == -1 || srf->ratv == -1;
  for (AG_CNODE *c = bs->node0; c; c = c->next, x = x ? sn_next(x, along) : nullptr) {
    if (!x || !x->Pw) {
      ag_db_bs(&bs);
      return nullptr;
    }
    if (bs->rat) {
      ag_v_copy(x->Pw, c->Pw, dim + 1);
    } else {
      const double w = srat ? x->Pw[dim] : 1.0;
      for (int i = 0; i < dim; i++) c->Pw[i] = (hom && w != 0.0) ? x->Pw[i] / w : x->Pw[i];
    }
  }
  return bs;
}

AG_SPLINE *ag_srf_side_bs(AG_SURFACE *srf, int side) {
  if (!srf || !srf->node0 || !srf->noden || side < 0 || side > 3) return nullptr;
  if (ag_srf_side_collapsed(srf, side)) return nullptr;
  const int along = side == 0 || side == 2;  // the curve runs along u
  const int cross = along ? srf->mv : srf->mu;
  AG_SPLINE *bs = nullptr;
  if (ag_srf_side_kn_mult(srf, side) < cross) {
    switch (side) {
      case 0: bs = ag_srf_iso_bs_v(*srf->node0->v, srf, nullptr); break;
      case 1: bs = ag_srf_iso_bs_u(*srf->noden->u, srf, nullptr); break;
      case 2: bs = ag_srf_iso_bs_v(*srf->noden->v, srf, nullptr); break;
      default: bs = ag_srf_iso_bs_u(*srf->node0->u, srf, nullptr); break;
    }
  } else {
    bs = boundary_copy(srf, side);
  }
  if (!bs) return nullptr;
  if (side >= 2) {
    // The top and left sides run backwards over the same interval.
    const double start = along ? *srf->node0->u : *srf->node0->v;
    ag_bs_reverse(bs);
    ag_bs_set_start(start, bs);
  }
  ag_bs_clamp(bs, 0);
  ag_bs_changed(bs);
  if (bs->m == 1) {
    bs->ctype = AG_LINE;
  } else {
    const int type = bs->m == 2 ? ag_srf_type(srf) : 0;
    if (type >= AG_SRF_CYLINDER && type <= AG_SRF_TORUS)
      bs->ctype = AG_CIRCLE;
    else
      ag_bs_find_ctype(bs);
  }
  return bs;
}

AG_CURVE *ag_srf_side_crv(AG_SURFACE *srf, int side) {
  AG_CURVE *crv = wrap(ag_srf_side_bs(srf, side));
  if (crv) {
    ag_crv_set_form(crv);
    ag_crv_changed(crv);
  }
  return crv;
}

/* The two ends of a side in parameter space, in its running direction. */
static void side_ends(const AG_SURFACE *srf, int side, double *A, double *B) {
  const double u0 = *srf->node0->u, v0 = *srf->node0->v;
  const double u1 = *srf->noden->u, v1 = *srf->noden->v;
  const double ends[4][4] = {{u0, v0, u1, v0}, {u1, v0, u1, v1}, {u1, v1, u0, v1}, {u0, v1, u0, v0}};
  ag_v_set2(A, ends[side][0], ends[side][1]);
  ag_v_set2(B, ends[side][2], ends[side][3]);
}

AG_SPLINE *ag_srf_side_pbs(AG_SURFACE *srf, int side) {
  if (!srf || !srf->node0 || !srf->noden || side < 0 || side > 3) return nullptr;
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, AG_LINE, 1, 1, 0, 0, 1);
  if (!bs) return nullptr;
  double A[2], B[2];
  side_ends(srf, side, A, B);
  ag_v_copy(A, bs->node0->Pw, 2);
  ag_v_copy(B, bs->noden->Pw, 2);
  const bool along = side == 0 || side == 2;
  *bs->node0->t = along ? *srf->node0->u : *srf->node0->v;
  *bs->noden->t = along ? *srf->noden->u : *srf->noden->v;
  if (bs->box) {
    ag_box_add_pt(nullptr, A, bs->box, 2);
    ag_box_add_pt(bs->box, B, bs->box, 2);
  }
  return bs;
}

AG_CURVE *ag_srf_side_pcrv(AG_SURFACE *srf, int side) {
  return wrap(ag_srf_side_pbs(srf, side));
}

int ag_pline_is_domain_side(const AG_SPLINE *bs, const AG_SURFACE *srf) {
  if (!bs || !srf || !srf->node0 || !srf->noden || bs->dim != 2 || bs->m != 1 || bs->n != 1 ||
      bs->ctype != AG_LINE || !bs->node0 || !bs->noden || !bs->node0->Pw || !bs->noden->Pw)
    return -1;
  double P[2], Q[2];
  for (int k = 0; k < 2; k++) {
    const double *Pw = k ? bs->noden->Pw : bs->node0->Pw;
    double *X = k ? Q : P;
    const double w = bs->rat ? Pw[2] : 1.0;
    for (int i = 0; i < 2; i++) X[i] = (bs->rat == -1 && w != 0.0) ? Pw[i] / w : Pw[i];
  }
  for (int side = 0; side < 4; side++) {
    double A[2], B[2];
    side_ends(srf, side, A, B);
    if (P[0] == A[0] && P[1] == A[1] && Q[0] == B[0] && Q[1] == B[1]) return side;
  }
  return -1;
}

/* ------------------------------------------------------------------------
 * One control line
 * ------------------------------------------------------------------------ */

void ag_snode_line_get(int n, const AG_SNODE *node, int forward, int rat, int along_u,
                       double *out, int dim) {
  const AG_SNODE *x = node;
  for (int i = 0; i <= n && x; i++, x = sn_next(x, along_u)) {
    double *o = out + 4 * (forward ? i : n - i);
    if (!x->Pw) continue;
    const double w = rat ? x->Pw[dim] : 1.0;
    for (int k = 0; k < dim; k++) o[k] = rat ? x->Pw[k] * w : x->Pw[k];
    if (rat) o[dim] = w;
  }
}

void ag_deboor_line_pt(double t, int s, const double *knots, double *pts, int deg, int rat,
                       double *out, int dim) {
  // knots[0 .. 2deg-1] around the span [knots[deg-1], knots[deg]]; after
  // level r entry k stands for the r-th blossom from point k + r.
  const int width = dim + (rat ? 1 : 0);
  for (int r = 1; r <= deg - s; r++) {
    for (int k = 0; k <= deg - r; k++) {
      const double lo = knots[k + r - 1], hi = knots[k + deg];
      const double a = hi == lo ? 1.0 : (t - lo) / (hi - lo);
      double *P = pts + 4 * k, *Q = pts + 4 * (k + 1);
      for (int i = 0; i < width; i++) P[i] = (1.0 - a) * P[i] + a * Q[i];
    }
  }
  const double w = rat ? (pts[dim] != 0.0 ? pts[dim] : 1.0) : 1.0;
  for (int i = 0; i < dim; i++) out[i] = pts[i] / w;
}
