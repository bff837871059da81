/* ag_srf_fit_sys.cpp: the surface fitter's system by parts: the wishes'
 * normal equations and hard rows assembled once, the smoothing matrix
 * from the tensor form of the sample grid's rows, and solves of D + s K
 * within the control net's band with kept factors. */
#include "fit/ag_srf_fit_sys.h"

#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_mvs.h"
#include "ag/ag_smat.h"

namespace {

/* Coefficients at most this share of the row's size are dropped, as the
 * shape-modification rows drop them. */
constexpr double kDropFactor = AG_MVS_DROP_FACTOR;

void fitsys_clear(AG_FIT_SYS *fs) { memset(fs, 0, sizeof(*fs)); }

/* The current value of variable v (width doubles). */
void var_value(const AG_FIT_SYS *fs, int v, double *out) {
  const AG_MVS_OBJECT *o = fs->o;
  if (fs->per > 1) {
    out[0] = o->cp[v / fs->per][v % fs->per];
  } else {
    for (int q = 0; q < o->dim; q++) out[q] = o->cp[v][q];
  }
}

void row_clear(AG_FIT_SYS *fs) {
  fs->count = 0;
  for (int q = 0; q < 4; q++) fs->rrhs[q] = 0.0;
}

void coef_add(AG_FIT_SYS *fs, int v, double c) {
  if (c == 0.0) return;
  const int col = fs->col[v];
  if (col < 0) {
    // A correction's rows hold residuals: a fixed variable does not move.
    if (fs->correcting) return;
    double val[4];
    var_value(fs, v, val);
    for (int q = 0; q < fs->width; q++) fs->rrhs[q] -= c * val[q];
    return;
  }
  // Each variable comes once into a row: its control point and
  // coordinate are met once by the basis products.
  fs->rcol[fs->count] = col;
  fs->rcoef[fs->count] = c;
  fs->count++;
}

/* Adds weight times the order's derivative of coordinate q at uv: 0; 1
 * an order the row cannot take. */
int row_add(AG_FIT_SYS *fs, double weight, const double *uv, const int *order, int q) {
  const AG_MVS_OBJECT *o = fs->o;
  int span[2];
  double t[2];
  for (int d = 0; d < 2; d++) {
    if (order[d] < 0 || order[d] > o->deg[d]) return 1;
    t[d] = uv[d];
    span[d] = ag_mvs_span_find(o, d, &t[d]);
  }
  const int mu = o->deg[0], mv = o->deg[1], cv = o->ncp[1];
  double Nu[AG_BS_MAX_DEGREE + 1], Nv[AG_BS_MAX_DEGREE + 1];
  ag_bs_basis_d(o->knots[0] + span[0], mu, t[0], Nu, order[0]);
  ag_bs_basis_d(o->knots[1] + span[1], mv, t[1], Nv, order[1]);
  for (int a = 0; a <= mu; a++) {
    const double wa = weight * Nu[a];
    for (int b = 0; b <= mv; b++)
      coef_add(fs, ((span[0] + a) * cv + span[1] + b) * fs->per + q, wa * Nv[b]);
  }
  return 0;
}

/* Drops the open row's negligible coefficients: the number left. */
int row_keep(AG_FIT_SYS *fs) {
  double csum = 0.0, rsum = 0.0;
  for (int i = 0; i < fs->count; i++) csum += fabs(fs->rcoef[i]);
  for (int q = 0; q < fs->width; q++) rsum += fabs(fs->rrhs[q]);
  const double thr = (csum + rsum + ag_mach_eps) * ag_mach_eps * kDropFactor;
  int kept = 0;
  for (int i = 0; i < fs->count; i++)
    if (fabs(fs->rcoef[i]) > thr) {
      fs->rcol[kept] = fs->rcol[i];
      fs->rcoef[kept] = fs->rcoef[i];
      kept++;
    }
  fs->count = kept;
  return kept;
}

/* Row c of an envelope matrix, addressed by column. */
inline double *env_row(const AG_FIT_SYS *fs, double *A, int c) {
  return A + fs->off[c] - fs->first[c];
}

/* Closes the open row as a soft row of weight w: 0; 1 empty. */
int close_soft(AG_FIT_SYS *fs, double w) {
  const int n = row_keep(fs);
  if (n == 0) {
    row_clear(fs);
    return 1;
  }
  const int W = fs->width;
  for (int i = 0; i < n; i++) {
    const int a = fs->rcol[i];
    const double ci = 2.0 * w * fs->rcoef[i];
    double *bt = (fs->correcting ? fs->rhs : fs->b) + (size_t)a * W;
    for (int q = 0; q < W; q++) bt[q] += ci * fs->rrhs[q];
    if (fs->correcting) continue;
    double *row = env_row(fs, fs->D, a);
    for (int j = 0; j < n; j++) {
      const int c = fs->rcol[j];
      if (c < a)
        row[c] += ci * fs->rcoef[j];
      else if (c == a)
        row[a] += ci * fs->rcoef[i];
    }
  }
  row_clear(fs);
  return 0;
}

/* Room for one more hard row of n entries: 0; -1 no memory. */
int hard_room(AG_FIT_SYS *fs, int n) {
  const int W = fs->width;
  if (fs->nh + 1 >= fs->hcap) {
    const int cap = fs->hcap > 0 ? 2 * fs->hcap : 64;
    int *start = (int *)ag_mem_alloc((size_t)(cap + 1) * sizeof(int));
    double *rhs = (double *)ag_mem_alloc((size_t)cap * W * sizeof(double));
    if (!start || !rhs) {
      ag_mem_free(&start);
      ag_mem_free(&rhs);
      return -1;
    }
    start[0] = 0;
    if (fs->hstart) memcpy(start, fs->hstart, (size_t)(fs->nh + 1) * sizeof(int));
    if (fs->hrhs) memcpy(rhs, fs->hrhs, (size_t)fs->nh * W * sizeof(double));
    ag_mem_free(&fs->hstart);
    ag_mem_free(&fs->hrhs);
    fs->hstart = start;
    fs->hrhs = rhs;
    fs->hcap = cap;
  }
  const int used = fs->hstart[fs->nh];
  if (used + n > fs->hecap) {
    const int cap = 2 * (used + n) + 256;
    int *col = (int *)ag_mem_alloc((size_t)cap * sizeof(int));
    double *val = (double *)ag_mem_alloc((size_t)cap * sizeof(double));
    if (!col || !val) {
      ag_mem_free(&col);
      ag_mem_free(&val);
      return -1;
    }
    if (fs->hcol) memcpy(col, fs->hcol, (size_t)used * sizeof(int));
    if (fs->hval) memcpy(val, fs->hval, (size_t)used * sizeof(double));
    ag_mem_free(&fs->hcol);
    ag_mem_free(&fs->hval);
    fs->hcol = col;
    fs->hval = val;
    fs->hecap = cap;
  }
  return 0;
}

/* Closes the open row as a hard row: 0; 1 empty or not stored. */
int close_hard(AG_FIT_SYS *fs) {
  const int n = row_keep(fs);
  const int W = fs->width;
  int rc = n == 0 ? 1 : 0;
  if (rc == 0 && fs->correcting) {
    // Only the value: the rows are the solve's, in its order.
    if (fs->next_hard < fs->kept_hard)
      memcpy(fs->rhs + (size_t)(fs->ncols + fs->next_hard) * W, fs->rrhs, (size_t)W * sizeof(double));
    fs->next_hard++;
  } else if (rc == 0) {
    if (hard_room(fs, n) != 0) {
      fs->nomem = 1;
      rc = 1;
    } else {
      // The row's entries in column order.
      for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && fs->rcol[j - 1] > fs->rcol[j]; j--) {
          const int c = fs->rcol[j];
          fs->rcol[j] = fs->rcol[j - 1];
          fs->rcol[j - 1] = c;
          const double x = fs->rcoef[j];
          fs->rcoef[j] = fs->rcoef[j - 1];
          fs->rcoef[j - 1] = x;
        }
      const int used = fs->hstart[fs->nh];
      memcpy(fs->hcol + used, fs->rcol, (size_t)n * sizeof(int));
      memcpy(fs->hval + used, fs->rcoef, (size_t)n * sizeof(double));
      memcpy(fs->hrhs + (size_t)fs->nh * W, fs->rrhs, (size_t)W * sizeof(double));
      fs->nh++;
      fs->hstart[fs->nh] = used + n;
    }
  }
  row_clear(fs);
  return rc;
}

/* The sample parameters of one direction of the default grid (cell
 * centres, the same count in every non-empty span) and their spans:
 * the count; -1 no memory.  *t and *s are allocated. */
int grid_samples(const AG_MVS_OBJECT *o, int dir, double **t, int **s) {
  const double *k = o->knots[dir];
  const int n = o->nspan[dir], m = o->deg[dir];
  int nonempty = 0;
  for (int i = 0; i < n; i++)
    if (k[i + 1] > k[i]) nonempty++;
  *t = nullptr;
  *s = nullptr;
  if (nonempty == 0) return 0;
  const int per = (n + m - 1) / nonempty + 1;
  *t = (double *)ag_mem_alloc((size_t)nonempty * per * sizeof(double));
  *s = (int *)ag_mem_alloc((size_t)nonempty * per * sizeof(int));
  if (!*t || !*s) {
    ag_mem_free(t);
    ag_mem_free(s);
    return -1;
  }
  int count = 0;
  for (int i = 0; i < n; i++) {
    if (!(k[i + 1] > k[i])) continue;
    const double h = (k[i + 1] - k[i]) / per;
    const double t0 = k[i] + h / 2.0;
    for (int j = 0; j < per; j++, count++) {
      (*t)[count] = t0 + j * h;
      (*s)[count] = i;
    }
  }
  return count;
}

/* The Gram matrices of the basis derivatives of orders 0..3 over the
 * samples of one direction: G[k] holds per control point the 2 m + 1
 * products with its neighbours.  0; -1 no memory. */
int grams(const AG_MVS_OBJECT *o, int dir, double *G[4]) {
  const int m = o->deg[dir], ncp = o->ncp[dir], band = 2 * m + 1;
  double *t = nullptr;
  int *s = nullptr;
  const int ns = grid_samples(o, dir, &t, &s);
  if (ns < 0) return -1;
  for (int k = 0; k < 4; k++) {
    G[k] = (double *)ag_mem_zalloc((size_t)ncp * band * sizeof(double));
    if (!G[k]) {
      ag_mem_free(&t);
      ag_mem_free(&s);
      return -1;
    }
  }
  double N[AG_BS_MAX_DEGREE + 1];
  for (int i = 0; i < ns; i++)
    for (int k = 0; k < 4 && k <= m; k++) {
      ag_bs_basis_d(o->knots[dir] + s[i], m, t[i], N, k);
      for (int a = 0; a <= m; a++)
        for (int b = 0; b <= m; b++) G[k][(size_t)(s[i] + a) * band + (b - a + m)] += N[a] * N[b];
    }
  ag_mem_free(&t);
  ag_mem_free(&s);
  return 0;
}

/* out (width per variable) = K z over every variable. */
void k_apply(const AG_FIT_SYS *fs, const double *z, double *out) {
  const AG_MVS_OBJECT *o = fs->o;
  const int cu = o->ncp[0], cv = o->ncp[1], ku = fs->ku, kv = fs->kv;
  const int sw = 2 * kv + 1, st = (2 * ku + 1) * sw, per = fs->per, W = fs->width;
  const int len = per * W;  // the values of one control point
  for (int i = 0; i < cu; i++)
    for (int j = 0; j < cv; j++) {
      const int c = i * cv + j;
      const double *Kc = fs->K + (size_t)c * st;
      double acc[4] = {0.0, 0.0, 0.0, 0.0};
      for (int di = -ku; di <= ku; di++) {
        if (i + di < 0 || i + di >= cu) continue;
        for (int dj = -kv; dj <= kv; dj++) {
          if (j + dj < 0 || j + dj >= cv) continue;
          const double kc = Kc[(di + ku) * sw + dj + kv];
          if (kc == 0.0) continue;
          const double *zc = z + (size_t)((i + di) * cv + j + dj) * len;
          for (int q = 0; q < len; q++) acc[q] += kc * zc[q];
        }
      }
      for (int q = 0; q < len; q++) out[(size_t)c * len + q] = acc[q];
    }
}

/* Writes the solution (add 0) or adds the change (add 1) held in rhs. */
void write_back(AG_FIT_SYS *fs, int add) {
  AG_MVS_OBJECT *o = fs->o;
  const int nvar = o->ncps * fs->per, W = fs->width;
  for (int v = 0; v < nvar; v++) {
    const int c = fs->col[v];
    if (c < 0) continue;
    const double *x = fs->rhs + (size_t)c * W;
    double *P = o->cp[v / fs->per];
    if (fs->per > 1) {
      P[v % fs->per] = (add ? P[v % fs->per] : 0.0) + x[0];
    } else {
      for (int q = 0; q < o->dim; q++) P[q] = (add ? P[q] : 0.0) + x[q];
    }
  }
  ag_srf_box((AG_SURFACE *)o->ob);
}

}  // namespace

void ag_fitsys_free(AG_FIT_SYS *fs) {
  if (!fs) return;
  int err = 0;
  if (fs->p) ag_mvs_db(&fs->p, &err);
  ag_smat_kkt_free(&fs->kkt);
  ag_mem_free(&fs->col);
  ag_mem_free(&fs->first);
  ag_mem_free(&fs->off);
  ag_mem_free(&fs->D);
  ag_mem_free(&fs->M);
  ag_mem_free(&fs->Mrows);
  ag_mem_free(&fs->b);
  ag_mem_free(&fs->K);
  ag_mem_free(&fs->hstart);
  ag_mem_free(&fs->hcol);
  ag_mem_free(&fs->hval);
  ag_mem_free(&fs->hrhs);
  ag_mem_free(&fs->rhs);
  ag_mem_free(&fs->z);
  ag_mem_free(&fs->rcol);
  ag_mem_free(&fs->rcoef);
  fitsys_clear(fs);
}

int ag_fitsys_build(AG_FIT_SYS *fs, AG_SURFACE *srf, const int *fixed, int mode) {
  if (!fs) return -1;
  fitsys_clear(fs);
  if (!srf || (mode != 0 && mode != 1)) return 1;
  int err = 0;
  fs->p = ag_mvs_bld(srf, mode, &err);
  if (!fs->p || err) {
    ag_fitsys_free(fs);
    return -2;
  }
  AG_MVS_OBJECT *o = fs->o = &fs->p->obj[0];
  if (o->rat || o->npar != 2 || o->dim < 1 || o->dim > 4 || o->deg[0] > AG_BS_MAX_DEGREE ||
      o->deg[1] > AG_BS_MAX_DEGREE) {
    ag_fitsys_free(fs);
    return 1;
  }
  if (fixed && (fixed[0] >= 1 || fixed[1] >= 1 || fixed[2] >= 1 || fixed[3] >= 1)) {
    ag_mvs_fix_ends(fs->p, 0, fixed[0], fixed[1], fixed[2], fixed[3], &err);
    if (err) {
      ag_fitsys_free(fs);
      return 1;
    }
  }
  fs->per = mode == 0 ? o->dim : 1;
  fs->width = mode == 0 ? 1 : o->dim;
  const int nvar = o->ncps * fs->per, W = fs->width;
  const int mu = o->deg[0], mv = o->deg[1], cv = o->ncp[1];
  fs->ku = mu;
  fs->kv = mv;
  fs->col = (int *)ag_mem_alloc((size_t)nvar * sizeof(int));
  int *before = (int *)ag_mem_alloc((size_t)(nvar + 1) * sizeof(int));
  if (!fs->col || !before) {
    ag_mem_free(&before);
    ag_fitsys_free(fs);
    return -1;
  }
  int ncols = 0;
  for (int v = 0; v < nvar; v++) {
    before[v] = ncols;
    fs->col[v] = fs->p->status[v] == AG_MVS_FREE ? ncols++ : -1;
  }
  before[nvar] = ncols;
  fs->ncols = ncols;
  if (ncols == 0) {
    ag_mem_free(&before);
    ag_fitsys_free(fs);
    return 1;
  }
  // A row meets the control points within the degrees of its own in
  // both directions: its envelope starts at the lowest of them.
  fs->first = (int *)ag_mem_alloc((size_t)ncols * sizeof(int));
  fs->off = (size_t *)ag_mem_alloc((size_t)ncols * sizeof(size_t));
  if (!fs->first || !fs->off) {
    ag_mem_free(&before);
    ag_fitsys_free(fs);
    return -1;
  }
  size_t total = 0;
  for (int v = 0; v < nvar; v++) {
    const int c = fs->col[v];
    if (c < 0) continue;
    const int cp = v / fs->per, i = cp / cv, j = cp % cv;
    const int low = ((i > mu ? i - mu : 0) * cv + (j > mv ? j - mv : 0)) * fs->per;
    fs->first[c] = before[low];
    fs->off[c] = total;
    total += (size_t)(c - fs->first[c] + 1);
  }
  ag_mem_free(&before);
  const int stencil = (2 * mu + 1) * (2 * mv + 1);
  const int rowcap = (mu + 1) * (mv + 1) * fs->per;
  fs->D = (double *)ag_mem_zalloc(total * sizeof(double));
  fs->M = (double *)ag_mem_alloc(total * sizeof(double));
  fs->Mrows = (const double **)ag_mem_alloc((size_t)ncols * sizeof(double *));
  fs->b = (double *)ag_mem_zalloc((size_t)ncols * W * sizeof(double));
  fs->K = (double *)ag_mem_zalloc((size_t)o->ncps * stencil * sizeof(double));
  fs->z = (double *)ag_mem_alloc((size_t)nvar * W * 2 * sizeof(double));
  fs->rcol = (int *)ag_mem_alloc((size_t)rowcap * sizeof(int));
  fs->rcoef = (double *)ag_mem_alloc((size_t)rowcap * sizeof(double));
  if (!fs->D || !fs->M || !fs->Mrows || !fs->b || !fs->K || !fs->z || !fs->rcol || !fs->rcoef ||
      hard_room(fs, 0) != 0) {
    ag_fitsys_free(fs);
    return -1;
  }
  for (int c = 0; c < ncols; c++) fs->Mrows[c] = env_row(fs, fs->M, c);
  return 0;
}

int ag_fitsys_point(AG_FIT_SYS *fs, const double *value, const double *uv, const int *order,
                    int soft, double w) {
  if (!fs || !fs->o || !value || !uv || !order) return 1;
  const int rows = fs->per > 1 ? fs->per : 1;
  int rc = 0;
  for (int q = 0; q < rows; q++) {
    row_clear(fs);
    if (fs->per > 1)
      fs->rrhs[0] = value[q];
    else
      for (int c = 0; c < fs->width; c++) fs->rrhs[c] = value[c];
    if (row_add(fs, 1.0, uv, order, fs->per > 1 ? q : 0) != 0) {
      row_clear(fs);
      rc = 1;
      continue;
    }
    if ((soft ? close_soft(fs, w) : close_hard(fs)) != 0) rc = 1;
  }
  return rc;
}

int ag_fitsys_tangent(AG_FIT_SYS *fs, const double *n, const double *uv, const int *order,
                      const double *res, int soft, double w) {
  if (!fs || !fs->o || !n || !uv || !order) return 1;
  row_clear(fs);
  const int dims = fs->per > 1 ? fs->per : 1;
  for (int q = 0; q < dims; q++)
    if (row_add(fs, n[q], uv, order, fs->per > 1 ? q : 0) != 0) {
      row_clear(fs);
      return 1;
    }
  if (res)
    for (int c = 0; c < fs->width; c++) fs->rrhs[c] = res[c];
  return soft ? close_soft(fs, w) : close_hard(fs);
}

void ag_fitsys_smoothing(AG_FIT_SYS *fs, double wbend, double wd3, double wtwist) {
  if (!fs || !fs->o) return;
  const AG_MVS_OBJECT *o = fs->o;
  const int du = o->deg[0], dv = o->deg[1];
  // The terms (order in u, order in v, weight) of the smoothing rows.
  struct TERM {
    int a, b;
    double w;
  } terms[6];
  int nt = 0;
  if (wbend > 0.0) {
    if (du > 1) terms[nt++] = {2, 0, wbend / (du * (du - 1))};
    terms[nt++] = {1, 1, wbend / (du * dv)};
    if (dv > 1) terms[nt++] = {0, 2, wbend / (dv * (dv - 1))};
  }
  if (wd3 > 0.0) {
    if (du > 2) terms[nt++] = {3, 0, wd3};
    if (dv > 2) terms[nt++] = {0, 3, wd3};
  }
  if (wtwist > 0.0) terms[nt++] = {1, 1, wtwist / (du * dv)};
  if (nt == 0) return;
  double *Gu[4] = {nullptr}, *Gv[4] = {nullptr};
  if (grams(o, 0, Gu) != 0 || grams(o, 1, Gv) != 0) {
    fs->nomem = 1;
  } else {
    const int cu = o->ncp[0], cv = o->ncp[1], ku = fs->ku, kv = fs->kv;
    const int bu = 2 * ku + 1, bv = 2 * kv + 1, st = bu * bv;
    for (int t = 0; t < nt; t++) {
      // Each row closes with twice its weight into the normal equations.
      const double w2 = 2.0 * terms[t].w;
      const double *U = Gu[terms[t].a], *V = Gv[terms[t].b];
      for (int i = 0; i < cu; i++)
        for (int di = -ku; di <= ku; di++) {
          if (i + di < 0 || i + di >= cu) continue;
          const double gu = w2 * U[(size_t)i * bu + di + ku];
          if (gu == 0.0) continue;
          for (int j = 0; j < cv; j++) {
            double *Kc = fs->K + (size_t)(i * cv + j) * st + (di + ku) * bv;
            const double *Vj = V + (size_t)j * bv;
            for (int dj = -kv; dj <= kv; dj++)
              if (j + dj >= 0 && j + dj < cv) Kc[dj + kv] += gu * Vj[dj + kv];
          }
        }
    }
  }
  for (int k = 0; k < 4; k++) {
    ag_mem_free(&Gu[k]);
    ag_mem_free(&Gv[k]);
  }
}

int ag_fitsys_solve(AG_FIT_SYS *fs, double s, int stage) {
  if (!fs || !fs->o) return 1;
  AG_MVS_OBJECT *o = fs->o;
  ag_smat_kkt_free(&fs->kkt);
  fs->correcting = 0;
  const int n = fs->ncols, nh = fs->nh, W = fs->width, per = fs->per;
  const int cv = o->ncp[1], ku = fs->ku, kv = fs->kv;
  const int bv = 2 * kv + 1, st = (2 * ku + 1) * bv;
  const int nvar = o->ncps * per;
  ag_mem_free(&fs->rhs);
  fs->rhs = (double *)ag_mem_alloc((size_t)(n + nh) * W * sizeof(double));
  if (!fs->rhs) return -1;
  // M = D + s K on the free variables (K meets equal coordinates only).
  memcpy(fs->M, fs->D, (fs->off[n - 1] + (size_t)(n - 1 - fs->first[n - 1] + 1)) * sizeof(double));
  for (int v = 0; v < nvar; v++) {
    const int c = fs->col[v];
    if (c < 0) continue;
    const int cp = v / per, q = v % per, i = cp / cv, j = cp % cv;
    double *row = env_row(fs, fs->M, c);
    const double *Kc = fs->K + (size_t)cp * st;
    for (int di = -ku; di <= 0; di++) {
      if (i + di < 0) continue;
      for (int dj = -kv; dj <= kv; dj++) {
        if (j + dj < 0 || j + dj >= cv || (di == 0 && dj > 0)) continue;
        const int c2 = fs->col[((i + di) * cv + j + dj) * per + q];
        if (c2 >= 0) row[c2] += s * Kc[(di + ku) * bv + dj + kv];
      }
    }
  }
  // The right-hand side: the wishes', the hard rows' and the smoothing's
  // (its targets the current derivatives, or zero with the fixed
  // variables moved over).
  memcpy(fs->rhs, fs->b, (size_t)n * W * sizeof(double));
  if (nh > 0) memcpy(fs->rhs + (size_t)n * W, fs->hrhs, (size_t)nh * W * sizeof(double));
  double *z = fs->z, *Kz = fs->z + (size_t)nvar * W;
  int any = 0;
  for (int v = 0; v < nvar; v++) {
    double val[4];
    var_value(fs, v, val);
    const bool free_v = fs->col[v] >= 0;
    for (int q = 0; q < W; q++) {
      const double x = stage ? (free_v ? val[q] : 0.0) : (free_v ? 0.0 : -val[q]);
      z[(size_t)v * W + q] = x;
      if (x != 0.0) any = 1;
    }
  }
  if (any && s != 0.0) {
    k_apply(fs, z, Kz);
    for (int v = 0; v < nvar; v++) {
      const int c = fs->col[v];
      if (c < 0) continue;
      for (int q = 0; q < W; q++) fs->rhs[(size_t)c * W + q] += s * Kz[(size_t)v * W + q];
    }
  }
  int rc = ag_smat_kkt_factor_rows(fs->Mrows, n, fs->first, nh, fs->hstart, fs->hcol, fs->hval,
                                   &fs->kkt);
  if (rc == 0) rc = ag_smat_kkt_apply(fs->kkt, fs->rhs, W);
  if (rc != 0) {
    ag_smat_kkt_free(&fs->kkt);
    return rc == -1 ? -1 : 1;
  }
  write_back(fs, 0);
  fs->kept_hard = nh;
  return 0;
}

int ag_fitsys_correct_begin(AG_FIT_SYS *fs) {
  if (!fs || !fs->kkt || !fs->rhs) return 1;
  memset(fs->rhs, 0, (size_t)(fs->ncols + fs->kept_hard) * fs->width * sizeof(double));
  row_clear(fs);
  fs->correcting = 1;
  fs->next_hard = 0;
  return 0;
}

int ag_fitsys_correct_apply(AG_FIT_SYS *fs) {
  if (!fs || !fs->kkt || !fs->correcting) return 1;
  fs->correcting = 0;
  if (fs->next_hard != fs->kept_hard || ag_smat_kkt_apply(fs->kkt, fs->rhs, fs->width) != 0)
    return 1;
  write_back(fs, 1);
  return 0;
}
