/* ag_crv_edit.cpp: interactive drag of the point at a parameter t of a
 * spline curve, optionally with its tangent.  The begin step picks the one
 * or two control points of t's span that carry the point most and solves
 * once how they depend on the new point and tangent; each move then costs
 * a few vector sums.  Knots of full multiplicity at the span's ends get a
 * repair that keeps the curve tangent-continuous across them.  A failed
 * begin gives the spline back its storage, form, type and box. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag_work.h"

namespace {

const int kMaxDegree = 31;
/* Distance along the curve within which a drag snaps onto a knot. */
const double kSnapDist = 1e-6;
const double kSnapZeroSpeed = 1e-10;

}  // namespace

/* One edited spline. */
struct AG_CRV_EDIT {
  AG_SPLINE *bs;
  double *moved[3];   /* the moving control points (homogeneous when rational) */
  int nmoved;
  double *left[3];    /* at, after and before the knot at the span's start */
  double left_w[3];
  double *right[3];   /* the same at its end */
  double right_w[3];
  int editable[3];    /* point, first tangent, second tangent */
  int repair[2];      /* left 2, right 1, or 0 */
  int mode[2];        /* 1: a point moving with the position alone */
  int dim;
  double coef[2][2];  /* factors of the position and of the tangent */
  double base[2][3];  /* contribution of the fixed control points */
  double P[3], T1[3], T2[3];
};

/* The full knot vector U[0 .. n + 2m] (the node knots with the first and
 * the last repeated once more) and the n + m control point pointers. */
static void edit_arrays(AG_SPLINE *bs, double *U, double **P) {
  int i = 1;
  AG_CNODE *x = ag_bs_first_node(bs);
  U[0] = *x->t;
  for (; x; x = x->next) U[i++] = *x->t;
  U[i] = U[i - 1];
  i = 0;
  for (x = bs->node0; x; x = x->next) P[i++] = x->Pw;
}

/* The multiplicity of the knot value U[j] in the vector of size count. */
static int knot_mult(const double *U, int count, int j) {
  int k = 0;
  for (int i = 0; i < count; i++)
    if (U[i] == U[j]) k++;
  return k;
}

/* The basis values N[0..m] and their first derivatives D[0..m] of span
 * s (U[s] <= t <= U[s+1]) at t, by the triangular recursion (the span's
 * polynomials, so a t at the span's right end is closed on the right). */
static void basis_d1(const double *U, int s, int m, double t, double *N, double *D) {
  double left[kMaxDegree + 2], right[kMaxDegree + 2];
  double B[kMaxDegree + 2];  // degree m - 1 values
  N[0] = 1.0;
  for (int j = 1; j <= m; j++) {
    left[j] = t - U[s + 1 - j];
    right[j] = U[s + j] - t;
    if (j == m) ag_v_copy(N, B, m);
    double saved = 0.0;
    for (int r = 0; r < j; r++) {
      const double den = right[r + 1] + left[j - r];
      const double temp = den != 0.0 ? N[r] / den : 0.0;
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
  // N'_j = m (B_{j-1} / (U[s+j] - U[s+j-m]) - B_j / (U[s+j+1] - U[s+j+1-m])).
  for (int j = 0; j <= m; j++) {
    double d = 0.0;
    if (j >= 1) {
      const double len = U[s + j] - U[s + j - m];
      if (len != 0.0) d += B[j - 1] / len;
    }
    if (j <= m - 1) {
      const double len = U[s + j + 1] - U[s + j + 1 - m];
      if (len != 0.0) d -= B[j] / len;
    }
    D[j] = m * d;
  }
}

/* The first derivative's length at t from the side. */
static int speed_at(AG_SPLINE *bs, double t, int side, double *speed) {
  double X[AG_BS_MAX_DIM + 1], D1[AG_BS_MAX_DIM + 1];
  double *out[2] = {X, D1};
  if (ag_eval1_side(t, bs, side, 1, out) < 0) return -1;
  *speed = ag_v_len(D1, bs->dim);
  return 0;
}

static double snap_dist(double speed) { return speed > 0.0 ? kSnapDist / speed : kSnapZeroSpeed; }

/* Prepares the record; on failure a negative code (the caller restores
 * the spline). */
static int edit_setup(AG_SPLINE *bs, double t, AG_CRV_EDIT *rec, int *editable, double *Pout,
                      double *T1out, double *T2out) {
  const int m = bs->m, n = bs->n, dim = bs->dim;
  const int count = n + 2 * m + 1;
  AG_WORK<double, 64> U((size_t)count);
  AG_WORK<double *, 64> P((size_t)(n + m));
  if (!U.ok() || !P.ok()) return -2;
  edit_arrays(bs, U.p, P.p);
  const double ts = U[m], te = U[m + n];
  int k;
  if (t <= ts) {
    k = 0;
  } else if (t >= te) {
    k = n - 1;
  } else {
    int lo = m, hi = m + n;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (U[mid] <= t) lo = mid; else hi = mid;
    }
    k = lo - m;
  }
  while (k > 0 && U[m + k] == U[m + k + 1]) k--;  // a zero-length span at the end
  if (k < 0 || k > n - 1) return -4;
  if (!(U[m + k] < U[m + k + 1])) return -5;
  double a = U[m + k], b = U[m + k + 1];
  int at_end = 0;
  double speed = 0.0;
  if (t > 0.5 * (a + b)) {
    if (speed_at(bs, b, -1, &speed) != 0) return -6;
    const double d = snap_dist(speed);
    if (t > b + d) return -9;
    if (t >= b - d) {
      t = b;
      const int mult = knot_mult(U.p, count, m + k + 1);
      if (mult < 1 || mult > m) {
        if (b != te) return -10;
      }
      if (b == te) {
        at_end = 1;
      } else {
        k += mult;
        a = U[m + k];
        b = U[m + k + 1];
      }
    }
  } else {
    if (speed_at(bs, a, 1, &speed) != 0) return -6;
    const double d = snap_dist(speed);
    if (t < a - d) return -7;
    if (t <= a + d) {
      t = a;
      const int mult = knot_mult(U.p, count, m + k);
      if ((mult < 1 || mult > m) && a != ts) return -8;
    }
  }
  if (k < 0 || k > n - 1) return -4;
  // Weight and its derivative at t from the stored (homogeneous) points.
  double N[kMaxDegree + 1], D[kMaxDegree + 1];
  basis_d1(U.p, m + k, m, t, N, D);
  double w = 1.0, wd = 0.0;
  if (bs->rat) {
    w = wd = 0.0;
    for (int j = 0; j <= m; j++) {
      w += N[j] * P[(size_t)(k + j)][dim];
      wd += D[j] * P[(size_t)(k + j)][dim];
    }
    if (w == 0.0) return -6;
    for (int j = 0; j <= m; j++) D[j] -= N[j] * wd / w;
  }
  double *out[2] = {rec->P, rec->T1};
  if (ag_eval1_side(t, bs, at_end ? -1 : 1, 1, out) < 0) return -6;
  ag_v_copy(rec->T1, rec->T2, dim);
  int lo, hi;
  if (at_end) {
    lo = m - 1;
    hi = m;
  } else if (k == 0 && t == ts) {
    lo = 0;
    hi = 1;
  } else {
    lo = k == 0 ? 1 : 0;
    hi = k == n - 1 ? m - 1 : m;
  }
  double S0[3] = {0.0, 0.0, 0.0}, S1[3] = {0.0, 0.0, 0.0};
  int ia = lo, ib = -1;
  for (int j = lo + 1; j <= hi; j++)
    if (N[j] > N[ia]) ia = j;
  if (lo == hi) {
    if (!(N[lo] > ag_mach_eps)) return -11;
    for (int j = 0; j <= m; j++)
      if (j != lo) ag_v_inc_s(-N[j], P[(size_t)(k + j)], S0, dim);
    rec->nmoved = 1;
    rec->moved[0] = P[(size_t)(k + lo)];
    rec->mode[0] = 1;
    rec->coef[0][0] = w / N[lo];
    ag_v_scale(1.0 / N[lo], S0, rec->base[0], dim);
    rec->editable[0] = 1;
  } else {
    for (int j = lo; j <= hi; j++)
      if (j != ia && (ib < 0 || N[j] > N[ib])) ib = j;
    if (!(N[ia] > ag_mach_eps)) return -12;
    for (int j = 0; j <= m; j++) {
      if (j == ia || j == ib) continue;
      ag_v_inc_s(-N[j], P[(size_t)(k + j)], S0, dim);
      ag_v_inc_s(-D[j], P[(size_t)(k + j)], S1, dim);
    }
    const double det = D[ia] * N[ib] - D[ib] * N[ia];
    if (fabs(det) <= ag_mach_eps_sqrt) return -15;
    const double Na = N[ia] / det, Nb = N[ib] / det, Da = D[ia] / det, Db = D[ib] / det;
    rec->nmoved = 2;
    rec->moved[0] = P[(size_t)(k + ib)];
    rec->coef[0][0] = Da * w;
    rec->coef[0][1] = -Na * w;
    ag_v_comb(Da, S0, -Na, S1, rec->base[0], dim);
    rec->moved[1] = P[(size_t)(k + ia)];
    rec->coef[1][0] = -Db * w;
    rec->coef[1][1] = Nb * w;
    ag_v_comb(-Db, S0, Nb, S1, rec->base[1], dim);
    rec->editable[0] = rec->editable[1] = rec->editable[2] = 1;
  }
  // Tangent repair across full-multiplicity knots at the span's ends.
  const auto moves = [&](int j) { return ia == j || ib == j; };
  if (k > 0 && (moves(0) || moves(1))) {
    const int mult = knot_mult(U.p, count, m + k);
    if (mult < 1 || mult > m) return -17;
    if (mult == m) {
      double *Q[3] = {P[(size_t)k], P[(size_t)(k + 1)], P[(size_t)(k - 1)]};
      for (int i = 0; i < 3; i++) {
        rec->left[i] = Q[i];
        rec->left_w[i] = bs->rat ? Q[i][dim] : 1.0;
      }
      rec->repair[0] = 2;
    }
  }
  if (k < n - 1 && (moves(m - 1) || moves(m))) {
    const int mult = knot_mult(U.p, count, m + k + 1);
    if (mult < 1 || mult > m) return -18;
    if (mult == m) {
      double *Q[3] = {P[(size_t)(k + m)], P[(size_t)(k + m + 1)], P[(size_t)(k + m - 1)]};
      for (int i = 0; i < 3; i++) {
        rec->right[i] = Q[i];
        rec->right_w[i] = bs->rat ? Q[i][dim] : 1.0;
      }
      rec->repair[1] = 1;
    }
  }
  for (int i = 0; i < 3; i++) editable[i] = rec->editable[i];
  ag_v_copy(rec->P, Pout, dim);
  ag_v_copy(rec->T1, T1out, dim);
  ag_v_copy(rec->T1, T2out, dim);
  return 0;
}

/* Prepares the drag on one spline: 0 with *out; a negative code with
 * nothing changed but what the caller did before. */
static int ag_bs_edit_begin(AG_SPLINE *bs, double t, AG_CRV_EDIT **out, int *editable,
                            double *P, double *T1, double *T2) {
  if (out) *out = nullptr;
  for (int i = 0; i < 3 && editable; i++) editable[i] = 0;
  if (!out || !bs || !editable || !P || !T1 || !T2 || bs->n < 1 || bs->m < 2 ||
      bs->m > kMaxDegree || (bs->dim != 2 && bs->dim != 3) || !bs->node0 || !bs->noden)
    return -1;
  AG_CRV_EDIT *rec = (AG_CRV_EDIT *)ag_mem_zalloc(sizeof(AG_CRV_EDIT));
  if (!rec) return -2;
  rec->bs = bs;
  rec->dim = bs->dim;
  const int rat = bs->rat, form = bs->form, ctype = bs->ctype;
  if (bs->rat > 0) ag_bs_to_homog(bs);
  bs->form = 0;
  bs->ctype = 0;
  if (bs->box) ag_box_empty(bs->box);
  const int r = edit_setup(bs, t, rec, editable, P, T1, T2);
  if (r != 0) {
    // Give the spline back what the set-up took.
    if (rat > 0) ag_bs_to_nonhomog(bs);
    bs->form = form;
    bs->ctype = ctype;
    ag_bs_changed(bs);
    for (int i = 0; i < 3; i++) editable[i] = 0;
    ag_mem_free(&rec);
    return r;
  }
  *out = rec;
  return 0;
}

/* The tangent-continuity repair at one recorded knot. */
static void repair_knot(double *const *Q, const double *W, int mode, int dim) {
  double A[3], B[3];
  double *Pk = Q[0], *Pn = Q[1], *Pp = Q[2];
  const double wk = W[0], wn = W[1], wp = W[2];
  ag_v_comb_diff(wp, Pk, wk, Pp, B, dim);
  ag_v_comb_diff(wk, Pn, wn, Pk, A, dim);
  const double ab = ag_v_dot(A, B, dim), la2 = ag_v_len2(A, dim), lb2 = ag_v_len2(B, dim);
  if (ab > 0.0 && ab * ab >= ag_cos_ang_tol * ag_cos_ang_tol * la2 * lb2) return;
  const double la = sqrt(la2), lb = sqrt(lb2);
  if (mode == 1 && lb > 0.0)
    ag_v_comb(wn / wk, Pk, la / lb / wk, B, Pn, dim);
  else if (mode == 2 && la > 0.0)
    ag_v_comb(wp / wk, Pk, -lb / la / wk, A, Pp, dim);
}

static int ag_bs_edit_move(AG_CRV_EDIT *rec, int what, double *P, double *T1, double *T2) {
  const int dim = rec->dim;
  int r = 0;
  if (what < 0 || what > 2 || !rec->editable[what]) {
    r = -1;
  } else if (what == 0) {
    ag_v_copy(P, rec->P, dim);
  } else {
    const double *T = what == 1 ? T1 : T2;
    if (ag_v_len_l1(T, dim) > ag_mach_eps_sqrt) {
      ag_v_copy(T, rec->T1, dim);
      ag_v_copy(T, rec->T2, dim);
    } else {
      r = -1;
    }
  }
  if (r == 0) {
    for (int i = 0; i < rec->nmoved; i++) {
      if (rec->mode[i])
        ag_v_scale_add(rec->coef[i][0], rec->P, rec->base[i], rec->moved[i], dim);
      else
        ag_v_comb_add(rec->coef[i][0], rec->P, rec->coef[i][1], rec->T1, rec->base[i],
                      rec->moved[i], dim);
    }
    if (rec->repair[0]) repair_knot(rec->left, rec->left_w, rec->repair[0], dim);
    if (rec->repair[1]) repair_knot(rec->right, rec->right_w, rec->repair[1], dim);
  }
  ag_v_copy(rec->P, P, dim);
  ag_v_copy(rec->T2, T2, dim);
  ag_v_copy(rec->T1, T1, dim);
  return r;
}

static void ag_bs_edit_free(AG_CRV_EDIT **rec) {
  if (!rec || !*rec) return;
  AG_SPLINE *bs = (*rec)->bs;
  if (bs->rat) ag_bs_to_nonhomog(bs);
  bs->form = 1;
  ag_bs_set_ctype(bs);
  ag_bs_changed(bs);
  ag_mem_free(rec);
}

int ag_crv_edit_begin(AG_OB *ob, double t, AG_CRV_EDIT_HANDLE **handle, int *editable,
                      double *P, double *T1, double *T2) {
  if (handle) *handle = nullptr;
  if (!ob || !handle) return -1;
  AG_SPLINE *bs = nullptr;
  AG_CURVE *crv = nullptr;
  if (ob->rec == AG_ID_SPLINE) {
    bs = static_cast<AG_SPLINE *>(ob);
    if ((bs->m == 1 || bs->m == 2) && ag_bs_raise_deg(bs, 3) != 0) return -1;
  } else if (ob->rec == AG_ID_CURVE) {
    crv = static_cast<AG_CURVE *>(ob);
    if (!crv->bs0) return -1;
    if (crv->nbs > 1) {
      AG_SPLINE *merged = ag_crv_to_bs(crv);
      if (!merged) return -1;
      if (merged->next != merged) {
        ag_ob_ring_delete(&merged);
        return -1;
      }
      ag_ob_ring_delete(&crv->bs0);
      crv->bs0 = crv->bs = merged;
      crv->nbs = 1;
      crv->form = 0;
      if (crv->box) ag_box_empty(crv->box);
    }
    bs = crv->bs0;
    // A curve of one line has no point that can move alone: it is edited
    // as a cubic, as a bare line is.  Quadratic pieces keep their degree.
    if (bs->m == 1 && ag_bs_raise_deg(bs, 3) != 0) return -1;
  } else {
    return -1;
  }
  AG_CRV_EDIT *rec = nullptr;
  const int r = ag_bs_edit_begin(bs, t, &rec, editable, P, T1, T2);
  if (r != 0) {
    if (crv) ag_crv_changed(crv);
    return r;
  }
  AG_CRV_EDIT_HANDLE *h = (AG_CRV_EDIT_HANDLE *)ag_mem_zalloc(sizeof(AG_CRV_EDIT_HANDLE));
  if (!h) {
    ag_bs_edit_free(&rec);
    if (crv) ag_crv_changed(crv);
    return -2;
  }
  h->crv = crv;
  h->rec[0] = rec;
  *handle = h;
  return 0;
}

int ag_crv_edit_move(AG_CRV_EDIT_HANDLE *handle, int what, double *P, double *T1, double *T2) {
  if (!handle || !handle->rec[0] || !P || !T1 || !T2) return -1;
  int r = 0;
  for (int i = 0; i < 2; i++)
    if (handle->rec[i] && ag_bs_edit_move(handle->rec[i], what, P, T1, T2) != 0) r = -1;
  return r;
}

int ag_crv_edit_end(AG_CRV_EDIT_HANDLE **handle) {
  if (!handle || !*handle) return 0;
  AG_CRV_EDIT_HANDLE *h = *handle;
  *handle = nullptr;
  for (int i = 0; i < 2; i++) ag_bs_edit_free(&h->rec[i]);
  if (h->crv) {
    ag_crv_set_form(h->crv);
    ag_crv_changed(h->crv);
  }
  ag_mem_free(&h);
  return 0;
}
