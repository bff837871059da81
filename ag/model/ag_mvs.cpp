/* ag_mvs.cpp: shape modification by constrained least squares: the
 * problem over splines and surfaces, its rows of basis coefficients, the
 * normal equations of the soft rows beside the hard rows of the Lagrange
 * system, the solve and the write-back; and the surface sample iterator.
 * Fitting strategies (which rows to add) belong to the callers. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_mvs.h"
#include "ag_work.h"

/* The largest derivative order a row may ask for. */
#define AG_MVS_MAX_ORDER 32

/* The row-ordering scratch shared by all problems: keys, the sorted index
 * and the entry each key came from, three ints per entry. */
static int *s_mvs_scratch = nullptr;
// Counted in entries, not ints: the buffer holds three times as many ints. It must drop to 0
// whenever the buffer is freed, as ag_mvs_db does.
static int s_mvs_scratch_cap = 0;

// Makes room for n entries: 0 when there is room, -1 without memory. Old contents are not carried
// over, as the scratch is used only inside one ag_mvs_finish_w call. The new block is taken before
// the old one is released, so a failure leaves buffer and capacity as they were.
static int mvs_scratch_grow(int n) {
  if (n <= s_mvs_scratch_cap) return 0;
  int *grown = (int *)ag_mem_alloc((size_t)n * 3 * sizeof(int));
  if (!grown) return -1;
  ag_mem_free(&s_mvs_scratch);
  s_mvs_scratch = grown;
  s_mvs_scratch_cap = n;
  return 0;
}

static void mvs_set_err(int *err, int value) {
  if (err) *err = value;
}

/* ------------------------------------------------------------------------
 * Building
 * ------------------------------------------------------------------------ */

static void mvs_free_object(AG_MVS_OBJECT *o) {
  // The knot blocks are freed through kstore, the start of each allocation; knots points into the
  // middle of the same block. Of cp only the pointer array belongs to the problem, since the
  // control points live in the nodes of the spline or surface.
  for (int d = 0; d < AG_MVS_MAX_PARAMS; d++) ag_mem_free(&o->kstore[d]);
  ag_mem_free(&o->cp);
}

/* n knots from node start along the links of one direction (u of a
 * surface row, v of a column, or a spline's nodes). */
static double *mvs_knots_bs(AG_CNODE *start, int n) {
  double *k = (double *)ag_mem_alloc((size_t)(n > 0 ? n : 1) * sizeof(double));
  if (!k) return nullptr;
  AG_CNODE *x = start;
  for (int i = 0; i < n; i++, x = x->next) {
    if (!x || !x->t) {
      ag_mem_free(&k);
      return nullptr;
    }
    k[i] = *x->t;
  }
  return k;
}

// With dir 0 the walk follows unext and reads u, with dir 1 it follows vnext and reads v. A chain
// that ends before n knots gives null, not a shorter array.
static double *mvs_knots_srf(AG_SNODE *start, int n, int dir) {
  double *k = (double *)ag_mem_alloc((size_t)(n > 0 ? n : 1) * sizeof(double));
  if (!k) return nullptr;
  AG_SNODE *x = start;
  for (int i = 0; i < n; i++, x = dir ? x->vnext : x->unext) {
    double *t = x ? (dir ? x->v : x->u) : nullptr;
    if (!t) {
      ag_mem_free(&k);
      return nullptr;
    }
    k[i] = *t;
  }
  return k;
}

/* Fills the record of a spline: 0; 1 a broken node list or no memory. */
static int mvs_fill_spline(AG_SPLINE *bs, AG_MVS_OBJECT *o) {
  o->npar = 1;
  o->dim = bs->dim;
  o->rat = bs->rat != 0;
  // With rat -1 the stored coordinates are already multiplied by the weight. The unknowns are
  // Euclidean all the same, so mvs_var_value divides by the weight and mvs_write multiplies by it.
  o->homog = bs->rat == -1;
  o->deg[0] = bs->m;
  o->nspan[0] = bs->n;
  o->ncp[0] = bs->m + bs->n;
  o->periodic[0] = bs->form != 0;
  o->ncps = o->ncp[0];
  AG_CNODE *start = bs->node0;
  // The basis of the first span also needs the m - 1 knots before node0, so the copy starts that
  // far back. For m = 3 and n = 5 it takes 5 + 6 - 1 = 10 knots, and knots[0] then runs from index
  // -2 to 7, with index 0 at node0.
  for (int i = 0; i < bs->m - 1 && start; i++) start = start->prev;
  // On this and the later failures the record stays half filled; ag_mvs_bld_list releases it
  // through ag_mvs_db.
  if (!start || bs->m < 1 || bs->n < 1) return 1;
  o->kstore[0] = mvs_knots_bs(start, bs->n + 2 * bs->m - 1);
  o->cp = (double **)ag_mem_alloc((size_t)o->ncps * sizeof(double *));
  if (!o->kstore[0] || !o->cp) return 1;
  o->knots[0] = o->kstore[0] + bs->m - 1;
  AG_CNODE *x = bs->node0;
  for (int c = 0; c < o->ncps; c++, x = x->next) {
    if (!x || !x->Pw) return 1;
    o->cp[c] = x->Pw;
  }
  return 0;
}

/* Fills the record of a surface: 0; 1 a broken grid or no memory. */
static int mvs_fill_surface(AG_SURFACE *s, AG_MVS_OBJECT *o) {
  o->npar = 2;
  o->dim = s->dim;
  o->rat = s->ratu != 0 || s->ratv != 0;
  o->homog = s->ratu == -1 || s->ratv == -1;
  o->deg[0] = s->mu;
  o->deg[1] = s->mv;
  o->nspan[0] = s->nu;
  o->nspan[1] = s->nv;
  o->periodic[0] = s->formu != 0;
  o->periodic[1] = s->formv != 0;
  for (int d = 0; d < 2; d++) {
    o->ncp[d] = o->deg[d] + o->nspan[d];
    if (o->deg[d] < 1 || o->nspan[d] < 1) return 1;
  }
  o->ncps = o->ncp[0] * o->ncp[1];
  AG_SNODE *su = s->node0, *sv = s->node0;
  for (int i = 0; i < s->mu - 1 && su; i++) su = su->uprev;
  for (int i = 0; i < s->mv - 1 && sv; i++) sv = sv->vprev;
  if (!su || !sv) return 1;
  o->kstore[0] = mvs_knots_srf(su, s->nu + 2 * s->mu - 1, 0);
  o->kstore[1] = mvs_knots_srf(sv, s->nv + 2 * s->mv - 1, 1);
  o->cp = (double **)ag_mem_alloc((size_t)o->ncps * sizeof(double *));
  if (!o->kstore[0] || !o->kstore[1] || !o->cp) return 1;
  o->knots[0] = o->kstore[0] + s->mu - 1;
  o->knots[1] = o->kstore[1] + s->mv - 1;
  AG_SNODE *col = s->node0;
  // Control points are laid out with v running fastest: point (i, j) is entry i * ncp[1] + j. The
  // fixing functions and ag_mvs_row_add compute the same index, so the layout must change in all
  // of them together.
  for (int i = 0; i < o->ncp[0]; i++, col = col->unext) {
    AG_SNODE *x = col;
    for (int j = 0; j < o->ncp[1]; j++, x = x ? x->vnext : nullptr) {
      if (!x || !x->Pw) return 1;
      o->cp[i * o->ncp[1] + j] = x->Pw;
    }
    if (!col) return 1;
  }
  return 0;
}

// Mode 0 makes every coordinate an unknown of its own, with one right-hand side. Mode 1 makes each
// control point one unknown and solves its coordinates together as dim right-hand sides. Errors: 1
// for a bad object or no memory, 2 for differing dimensions in mode 1, 3 for bad arguments. The
// objects are referenced, not copied, so they must outlive the problem.
AG_MVS_PROBLEM *ag_mvs_bld_list(AG_OB **obs, int n, int mode, int *err) {
  mvs_set_err(err, 0);
  if (n < 1 || (mode != 0 && mode != 1) || !obs) {
    mvs_set_err(err, 3);
    return nullptr;
  }
  for (int k = 0; k < n; k++) {
    if (!obs[k] || (obs[k]->rec != AG_ID_SPLINE && obs[k]->rec != AG_ID_SURFACE)) {
      mvs_set_err(err, 1);
      return nullptr;
    }
  }
  const auto dim_of = [](AG_OB *ob) {
    return ob->rec == AG_ID_SPLINE ? ((AG_SPLINE *)ob)->dim : ((AG_SURFACE *)ob)->dim;
  };
  // In mode 1 all objects share right-hand sides of one width, so their dimensions must agree. In
  // mode 0 each coordinate is a separate scalar, and dimensions may differ.
  if (mode == 1)
    for (int k = 1; k < n; k++)
      if (dim_of(obs[k]) != dim_of(obs[0])) {
        mvs_set_err(err, 2);
        return nullptr;
      }
  // Zeroed, so that ag_mvs_db can take down a problem that failed at any stage: nobj is still 0
  // and the missing members are null.
  AG_MVS_PROBLEM *p = (AG_MVS_PROBLEM *)ag_mem_zalloc(sizeof(AG_MVS_PROBLEM));
  if (p) {
    p->obj = (AG_MVS_OBJECT *)ag_mem_zalloc((size_t)n * sizeof(AG_MVS_OBJECT));
    p->nvars = (int *)ag_mem_zalloc((size_t)n * sizeof(int));
    p->offset = (int *)ag_mem_zalloc((size_t)n * sizeof(int));
  }
  if (!p || !p->obj || !p->nvars || !p->offset) {
    ag_mvs_db(&p, nullptr);
    mvs_set_err(err, 1);
    return nullptr;
  }
  p->mode = mode;
  p->nobj = n;
  p->dim = dim_of(obs[0]);
  p->width = mode == 1 ? p->dim : 1;
  long total = 0;
  for (int k = 0; k < n; k++) {
    AG_MVS_OBJECT *o = &p->obj[k];
    o->ob = obs[k];
    const int bad = obs[k]->rec == AG_ID_SPLINE ? mvs_fill_spline((AG_SPLINE *)obs[k], o)
                                                : mvs_fill_surface((AG_SURFACE *)obs[k], o);
    if (bad || o->dim < 1) {
      ag_mvs_db(&p, nullptr);
      mvs_set_err(err, 1);
      return nullptr;
    }
    // Each object owns a consecutive run of variables. In mode 0, two splines of dimension 3 with
    // 8 and 5 control points get 24 and 15 variables at offsets 0 and 24, so nvar is 39.
    p->nvars[k] = o->ncps * (mode == 0 ? o->dim : 1);
    p->offset[k] = (int)total;
    total += p->nvars[k];
  }
  p->nvar = (int)total;
  p->status = (int *)ag_mem_alloc((size_t)(total > 0 ? total : 1) * sizeof(int));
  // The cap of 2^28 variables also keeps the 2 * ncols rows made by ag_mvs_setup within an int.
  if (!p->status || total > (1L << 28)) {
    ag_mvs_db(&p, nullptr);
    mvs_set_err(err, 1);
    return nullptr;
  }
  for (long v = 0; v < total; v++) p->status[v] = AG_MVS_FREE;
  return p;
}

// For one object, error 1 means a bad object or no memory and error 2 a bad mode. When both are
// bad, the object's error is the one reported.
AG_MVS_PROBLEM *ag_mvs_bld(AG_OB *ob, int mode, int *err) {
  AG_OB *one[1] = {ob};
  AG_MVS_PROBLEM *p = ag_mvs_bld_list(one, 1, mode, err);
  // The list builder's mode error (3) and dimension error (2) are both a
  // bad mode for one object.
  if (err && *err == 3) *err = ob && (ob->rec == AG_ID_SPLINE || ob->rec == AG_ID_SURFACE) ? 2 : 1;
  return p;
}

/* ------------------------------------------------------------------------
 * Fixing and set-up
 * ------------------------------------------------------------------------ */

/* Fixes every coordinate of control point c of object k. */
static void mvs_fix_cp(AG_MVS_PROBLEM *p, int k, int c) {
  const int per = p->mode == 0 ? p->obj[k].dim : 1;
  for (int q = 0; q < per; q++) p->status[p->offset[k] + c * per + q] = AG_MVS_FIXED;
}

// Fixes a frame of the control net: the first a and last c points in v, the first d and last b
// points in u. On a 6 by 5 net with all four at 1, the points with i 1 to 4 and j 1 to 3 stay
// free, 12 of 30. Margins that meet or overlap fix the whole net.
void ag_mvs_fix_ends(AG_MVS_PROBLEM *p, int k, int a, int b, int c, int d, int *err) {
  mvs_set_err(err, 0);
  // Fixing is refused once the system exists, because the statuses have then become column numbers
  // and the matrix has its size.
  if (!p || p->sys || k < 0 || k >= p->nobj || p->obj[k].npar != 2 || a < 0 || b < 0 || c < 0 ||
      d < 0) {
    mvs_set_err(err, 1);
    return;
  }
  const int cu = p->obj[k].ncp[0], cv = p->obj[k].ncp[1];
  const bool all = c + a >= cv || b + d > cu;
  for (int i = 0; i < cu; i++)
    for (int j = 0; j < cv; j++) {
      const bool fix = all || j < a || (i >= cu - b && j >= a) || (j >= cv - c && i < cu - b) ||
                       (i < d && j >= a && j < cv - c);
      if (fix) mvs_fix_cp(p, k, i * cv + j);
    }
}

// Returns the number of the fixed variable within the whole problem, or -1. The coordinate q
// counts only in mode 0; mode 1 fixes the whole point and ignores it.
int ag_mvs_fix_var(AG_MVS_PROBLEM *p, int k, const int *idx, int q, int *err) {
  mvs_set_err(err, 0);
  if (!p || p->sys || k < 0 || k >= p->nobj || !idx) {
    mvs_set_err(err, 1);
    return -1;
  }
  const AG_MVS_OBJECT *o = &p->obj[k];
  int c = 0;
  for (int d = 0; d < o->npar; d++) {
    if (idx[d] < 0 || idx[d] >= o->ncp[d]) {
      mvs_set_err(err, 1);
      return -1;
    }
    // Builds the control point index with the last direction fastest. On a surface with 5 points
    // in v, (2, 3) gives 2 * 5 + 3 = 13; in mode 0 with dimension 3, coordinate 1 of it is
    // variable 13 * 3 + 1 = 40 past the object's offset.
    c = c * o->ncp[d] + idx[d];
  }
  if (p->mode == 0 && (q < 0 || q >= o->dim)) {
    mvs_set_err(err, 1);
    return -1;
  }
  const int v = p->offset[k] + (p->mode == 0 ? c * o->dim + q : c);
  p->status[v] = AG_MVS_FIXED;
  return v;
}

static void mvs_free_system(AG_MVS_SYSTEM **sys) {
  if (!*sys) return;
  ag_smat_kkt_free(&(*sys)->kkt);
  ag_smat_free(&(*sys)->mat);
  ag_mem_free(&(*sys)->rhs);
  ag_mem_free(&(*sys)->pos);
  ag_mem_free(&(*sys)->cols);
  ag_mem_free(&(*sys)->coef);
  ag_mem_free(&(*sys)->row_rhs);
  ag_mem_free(&(*sys)->first);
  ag_mem_free(sys);
}

// Ends the fixing stage: numbers the unknowns and allocates the system. It works once per system,
// and all rows come after it. Errors: 1 for bad arguments, a bad tie or no memory, 2 for a tie to
// a fixed variable.
void ag_mvs_setup(AG_MVS_PROBLEM *p, int *err) {
  mvs_set_err(err, 0);
  if (!p || p->sys) {
    mvs_set_err(err, 1);
    return;
  }
  // Number on a copy so that a refused tie leaves the statuses as given.
  int *num = (int *)ag_mem_alloc((size_t)(p->nvar > 0 ? p->nvar : 1) * sizeof(int));
  if (!num) {
    mvs_set_err(err, 1);
    return;
  }
  int ncols = 0;
  for (int v = 0; v < p->nvar; v++) {
    const int s = p->status[v];
    if (s == AG_MVS_FREE) {
      num[v] = ncols++;
    } else if (s >= 0) {
      // A status of 0 or more ties the variable to another one, which must come earlier so that
      // its column is already known. Statuses free, free, 0, 2 become columns 0, 1, 0, 0: a tie to
      // a tie ends at the same column.
      if (s >= v) {
        ag_mem_free(&num);
        mvs_set_err(err, 1);
        return;
      }
      if (p->status[s] == AG_MVS_FIXED) {
        ag_mem_free(&num);
        mvs_set_err(err, 2);
        return;
      }
      num[v] = num[s];
    } else {
      num[v] = s;
    }
  }
  AG_MVS_SYSTEM *sys = (AG_MVS_SYSTEM *)ag_mem_zalloc(sizeof(AG_MVS_SYSTEM));
  // At least one entry, so that a problem with every variable fixed still gets real arrays.
  const size_t n = (size_t)(ncols > 0 ? ncols : 1), w = (size_t)p->width;
  if (sys) {
    // Rows 0 to ncols - 1 are the normal equations, and the ncols rows after them are room for
    // hard rows. More independent hard rows than unknowns cannot exist.
    sys->mat = ag_smat_new(2 * ncols, AG_SMAT_HYBRID);
    sys->rhs = (double *)ag_mem_zalloc(2 * n * w * sizeof(double));
    sys->pos = (int *)ag_mem_alloc(n * sizeof(int));
    sys->cols = (int *)ag_mem_alloc(n * sizeof(int));
    sys->coef = (double *)ag_mem_alloc(n * sizeof(double));
    sys->row_rhs = (double *)ag_mem_zalloc(w * sizeof(double));
    sys->first = (int *)ag_mem_alloc(n * sizeof(int));
  }
  if (!sys || !sys->mat || !sys->rhs || !sys->pos || !sys->cols || !sys->coef || !sys->row_rhs ||
      !sys->first) {
    mvs_free_system(&sys);
    ag_mem_free(&num);
    mvs_set_err(err, 1);
    return;
  }
  for (size_t i = 0; i < n; i++) {
    // A pos of -1 means the column is not in the open row. The first column of each normal row
    // starts at its diagonal and only moves left as soft rows arrive.
    sys->pos[i] = -1;
    sys->first[i] = (int)i;
  }
  sys->next_hard = ncols;
  // From here on a status of 0 or more is a column of the system and no longer a tie.
  memcpy(p->status, num, (size_t)p->nvar * sizeof(int));
  ag_mem_free(&num);
  p->ncols = ncols;
  p->sys = sys;
}

/* ------------------------------------------------------------------------
 * Rows
 * ------------------------------------------------------------------------ */

int ag_mvs_span_find(const AG_MVS_OBJECT *ob, int dir, double *t) {
  // Span i covers k[i] up to but not including k[i + 1]. In a periodic direction t itself is
  // folded into the period, so the caller must evaluate at the changed t: with knots 0, 1, 2, 3
  // the value 3.5 becomes 0.5 in span 0, and the end 3 becomes 0. In other directions a t outside
  // the range gets the first or last span.
  const double *k = ob->knots[dir];
  const int n = ob->nspan[dir];
  if (ob->periodic[dir]) {
    const double period = k[n] - k[0];
    if (period > 0) {
      while (*t < k[0]) *t += period;
      while (*t >= k[n]) *t -= period;
    }
  }
  if (n <= 1 || *t < k[1]) return 0;
  // Taken before the search, so that t at or past the end lands in the last span and the search
  // keeps its invariant.
  if (*t >= k[n - 1]) return n - 1;
  int lo = 1, hi = n - 1;  // k[lo] <= t < k[hi]
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (*t < k[mid])
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

/* The variable's current value (mode 0: its coordinate; mode 1: its
 * point) into out, Euclidean. */
static void mvs_var_value(const AG_MVS_PROBLEM *p, int v, double *out) {
  // The owning object is the last one whose offset does not exceed v, as offsets rise with the
  // object number.
  int k = p->nobj - 1;
  while (k > 0 && p->offset[k] > v) k--;
  const AG_MVS_OBJECT *o = &p->obj[k];
  const int r = v - p->offset[k];
  const int c = p->mode == 0 ? r / o->dim : r;
  const double *P = o->cp[c];
  const double w = o->homog ? P[o->dim] : 1.0;
  if (p->mode == 0)
    out[0] = P[r % o->dim] / w;
  else
    for (int q = 0; q < o->dim; q++) out[q] = P[q] / w;
}

// Adds c times variable v to the open row, which collects terms until one of the finish functions
// closes it. Calls for the same column add up, and so do variables tied together.
void ag_mvs_coef_add(AG_MVS_PROBLEM *p, int v, double c, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || v < 0 || v >= p->nvar) {
    mvs_set_err(err, 1);
    return;
  }
  if (c == 0.0) return;
  AG_MVS_SYSTEM *sys = p->sys;
  const int s = p->status[v];
  if (s == AG_MVS_FIXED) {
    // A correction's rows hold residuals: a fixed variable does not move.
    if (sys->correcting) return;
    double val[AG_BS_MAX_DIM];
    mvs_var_value(p, v, val);
    // A fixed variable's term moves to the right-hand side: in 2x + 3y = 10 with y fixed at 2, the
    // row becomes 2x = 4.
    for (int q = 0; q < p->width; q++) sys->row_rhs[q] -= c * val[q];
    return;
  }
  if (s < 0) return;  // auxiliary statuses: nothing is built for them
  // The row is kept sparse: cols and coef list the entries in order of arrival, and pos gives a
  // column's place in that list. A column enters once, so arrays of ncols entries suffice.
  if (sys->pos[s] < 0) {
    sys->pos[s] = sys->count;
    sys->cols[sys->count] = s;
    sys->coef[sys->count] = 0.0;
    sys->count++;
  }
  sys->coef[sys->pos[s]] += c;
}

/* The |order|-th derivatives of the span's deg + 1 basis functions at t
 * in direction dir, rational ones for a rational spline: 0; -1 when the
 * rational basis cannot be had. */
static int mvs_basis_1d(const AG_MVS_OBJECT *o, int dir, int span, double t, int order,
                        double *N) {
  const int m = o->deg[dir];
  const double *U = o->knots[dir] + span;
  if (!o->rat || o->npar != 1) {
    ag_bs_basis_d(U, m, t, N, order);
    return 0;
  }
  double rows[AG_MVS_MAX_ORDER + 1][AG_BS_MAX_DEGREE + 1];
  double frame[AG_MVS_MAX_ORDER + 1][AG_BS_MAX_DEGREE + 1];
  double *W[AG_MVS_MAX_ORDER + 1], *V[AG_MVS_MAX_ORDER + 1], M[AG_BS_MAX_DEGREE + 1];
  for (int r = 0; r <= order; r++) {
    W[r] = rows[r];
    V[r] = frame[r];
  }
  // The rational derivative depends on all lower orders, so rows 0 to order are computed although
  // only the last is returned.
  ag_bs_basis_all(U, m, t, W, order);
  // The weights are read from the control points as they stand. They are data here, not unknowns:
  // the solve moves points and leaves the weights alone.
  for (int a = 0; a <= m; a++) M[a] = o->cp[span + a][o->dim];
  double sum = 0.0;
  for (int a = 0; a <= m; a++) sum += W[0][a] * M[a];
  if (sum == 0.0) return -1;
  ag_set_frame(m, W, order, M, V);
  for (int a = 0; a <= m; a++) N[a] = V[order][a];
  return 0;
}

// Adds weight times the derivative of object k at par to the open row without closing it, so
// several calls can build one relation. A negative order asks for the derivative from the left.
// Every error returns before the first coefficient is added.
void ag_mvs_row_add(AG_MVS_PROBLEM *p, double weight, int k, const double *par,
                    const int *order, int q, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || k < 0 || k >= p->nobj || !par || !order) {
    mvs_set_err(err, 1);
    return;
  }
  const AG_MVS_OBJECT *o = &p->obj[k];
  if (p->mode == 0 ? (q < 0 || q >= o->dim) : q != 0) {
    mvs_set_err(err, 1);
    return;
  }
  int span[AG_MVS_MAX_PARAMS], ord[AG_MVS_MAX_PARAMS];
  double t[AG_MVS_MAX_PARAMS];
  for (int d = 0; d < o->npar; d++) {
    if (order[d] > AG_MVS_MAX_ORDER || order[d] < -AG_MVS_MAX_ORDER || o->deg[d] > AG_BS_MAX_DEGREE) {
      mvs_set_err(err, 1);
      return;
    }
    t[d] = par[d];
    ord[d] = order[d] < 0 ? -order[d] : order[d];
    // Works on the local copy of the parameter, so folding into the period leaves the caller's par
    // alone.
    span[d] = ag_mvs_span_find(o, d, &t[d]);
    if (order[d] < 0) {
      // From the left: the span holding a point just below t.
      double left = t[d] - (fabs(t[d]) * AG_MVS_LEFT_REL + AG_MVS_LEFT_ABS);
      // Only the span comes from the shifted point; the basis is still evaluated at t. At the knot
      // t = 1 of 0, 1, 2, 3, order 2 uses span 1 and order -2 uses span 0, which gives the two
      // one-sided second derivatives.
      span[d] = ag_mvs_span_find(o, d, &left);
    }
  }
  const int per = p->mode == 0 ? o->dim : 1;
  const int base = p->offset[k] + (p->mode == 0 ? q : 0);
  if (o->npar == 1) {
    double N[AG_BS_MAX_DEGREE + 1];
    if (mvs_basis_1d(o, 0, span[0], t[0], ord[0], N) < 0) {
      mvs_set_err(err, 1);
      return;
    }
    // Span s of a spline depends on control points s to s + degree: span 2 of a cubic touches
    // points 2 to 5.
    for (int a = 0; a <= o->deg[0]; a++)
      ag_mvs_coef_add(p, base + (span[0] + a) * per, weight * N[a], nullptr);
    return;
  }
  const int mu = o->deg[0], mv = o->deg[1], cv = o->ncp[1];
  AG_WORK<double, 256> B((size_t)((mu + 1) * (mv + 1)));
  AG_WORK<double *, 34> Brow((size_t)(mu + 1));
  if (!B.ok() || !Brow.ok()) {
    mvs_set_err(err, 1);
    return;
  }
  for (int a = 0; a <= mu; a++) Brow.p[a] = B.p + a * (mv + 1);
  // A rational surface divides by a weight sum over both directions, so its basis is no product of
  // two curve bases. The weights of the points acting on this patch go to the evaluator, which
  // fills the whole grid.
  if (o->rat) {
    AG_WORK<double, 256> Wt((size_t)((mu + 1) * (mv + 1)));
    AG_WORK<double *, 34> Wrow((size_t)(mu + 1));
    if (!Wt.ok() || !Wrow.ok()) {
      mvs_set_err(err, 1);
      return;
    }
    for (int a = 0; a <= mu; a++) {
      Wrow.p[a] = Wt.p + a * (mv + 1);
      for (int b = 0; b <= mv; b++) Wrow.p[a][b] = o->cp[(span[0] + a) * cv + span[1] + b][o->dim];
    }
    if (ag_eval_rat_srf_drv(o->knots[0] + span[0], o->knots[1] + span[1], Wrow.p, mu, mv, t[0],
                            t[1], Brow.p, ord[0], ord[1]) != 0) {
      mvs_set_err(err, 1);
      return;
    }
  } else {
    double Nu[AG_BS_MAX_DEGREE + 1], Nv[AG_BS_MAX_DEGREE + 1];
    ag_bs_basis_d(o->knots[0] + span[0], mu, t[0], Nu, ord[0]);
    ag_bs_basis_d(o->knots[1] + span[1], mv, t[1], Nv, ord[1]);
    // Without weights the basis of point (a, b) is the product of the two curve bases, each
    // already differentiated to its own order.
    for (int a = 0; a <= mu; a++)
      for (int b = 0; b <= mv; b++) Brow.p[a][b] = Nu[a] * Nv[b];
  }
  for (int a = 0; a <= mu; a++)
    for (int b = 0; b <= mv; b++)
      ag_mvs_coef_add(p, base + ((span[0] + a) * cv + span[1] + b) * per, weight * Brow.p[a][b],
                      nullptr);
}

/* Clears the open row. */
static void mvs_row_clear(AG_MVS_SYSTEM *sys, int width) {
  // Resets only the columns the row touched, so the cost follows the row's length and not the
  // number of unknowns.
  for (int i = 0; i < sys->count; i++) sys->pos[sys->cols[i]] = -1;
  sys->count = 0;
  ag_v_set_zero(sys->row_rhs, width);
}

/* Drops the open row's negligible coefficients (compacting it): the
 * number left; *empty_err 1 (redundant) or 2 (inconsistent) when none. */
static int mvs_row_keep(AG_MVS_PROBLEM *p, int *empty_err) {
  AG_MVS_SYSTEM *sys = p->sys;
  double csum = 0.0, rsum = 0.0;
  for (int i = 0; i < sys->count; i++) csum += fabs(sys->coef[i]);
  for (int q = 0; q < p->width; q++) rsum += fabs(sys->row_rhs[q]);
  // The limit scales with the row's own size, so terms that cancelled down to rounding noise do
  // not count as unknowns.
  const double thr = (csum + rsum + ag_mach_eps) * ag_mach_eps * AG_MVS_DROP_FACTOR;
  int kept = 0;
  for (int i = 0; i < sys->count; i++) {
    if (fabs(sys->coef[i]) > thr) {
      sys->cols[kept] = sys->cols[i];
      sys->coef[kept] = sys->coef[i];
      kept++;
    } else {
      sys->pos[sys->cols[i]] = -1;
    }
  }
  sys->count = kept;
  // Compacting moved the survivors forward, so their places are recorded again.
  for (int i = 0; i < kept; i++) sys->pos[sys->cols[i]] = i;
  *empty_err = kept ? 0 : (rsum <= ag_mach_eps ? 1 : 2);
  return kept;
}

/* The system of a problem whose current row is being closed; null (error
 * 1) for a problem without one.  *err is 0 otherwise. */
static AG_MVS_SYSTEM *mvs_finish_system(AG_MVS_PROBLEM *p, int *err) {
  mvs_set_err(err, p && p->sys ? 0 : 1);
  return p ? p->sys : nullptr;
}

// Closes the open row as a hard constraint. Errors: 1 for a redundant row or a failure, 2 for an
// inconsistent row such as 0 = 5, 3 when no hard row is left. The open row is cleared in each
// case, so the next one starts empty.
void ag_mvs_finish(AG_MVS_PROBLEM *p, int *err) {
  AG_MVS_SYSTEM *sys = mvs_finish_system(p, err);
  if (!sys) return;
  int e = 0;
  const int kept = mvs_row_keep(p, &e);
  // During a correction the limit is the number of hard rows in the kept factor; otherwise it is
  // one hard row per unknown.
  if (kept && sys->next_hard >= (sys->correcting ? p->ncols + sys->hard_used : 2 * p->ncols)) e = 3;
  if (!e && sys->correcting) {
    // The coefficients are already in the kept factor, so only the residual is stored. It goes by
    // position: a correction must give its hard rows in the order of the first solve.
    ag_v_copy(sys->row_rhs, sys->rhs + (size_t)sys->next_hard * p->width, p->width);
    sys->next_hard++;
  } else if (!e) {
    const int r = sys->next_hard;
    for (int i = 0; i < kept && !e; i++) {
      double *x = ag_smat_set(sys->mat, r, sys->cols[i]);
      if (!x)
        e = 1;
      else
        *x = sys->coef[i];
    }
    if (!e) {
      ag_v_copy(sys->row_rhs, sys->rhs + (size_t)r * p->width, p->width);
      sys->next_hard++;
    }
  }
  mvs_row_clear(sys, p->width);
  mvs_set_err(err, e);
}

// Closes the open row as a least squares term w * (row - rhs)^2, adding its gradient to the normal
// equations. The row x0 + 2 x1 = 3 with w = 0.5 adds 1, 2 and 4 to entries (0,0), (1,0) and (1,1),
// and 3 and 6 to the right-hand sides.
void ag_mvs_finish_w(AG_MVS_PROBLEM *p, double w, int *err) {
  AG_MVS_SYSTEM *sys = mvs_finish_system(p, err);
  if (!sys) return;
  int e = 0;
  const int n = mvs_row_keep(p, &e);
  // The matrix is already factored, so a correction adds only the right-hand side part. The weight
  // must match the one used for this row in the first solve.
  if (!e && sys->correcting) {
    for (int i = 0; i < n; i++)
      ag_v_inc_s(2.0 * w * sys->coef[i], sys->row_rhs, sys->rhs + (size_t)sys->cols[i] * p->width,
                 p->width);
  } else if (!e && mvs_scratch_grow(n) != 0) {
    e = 1;
  } else if (!e) {
    // The keys are a copy, so cols and coef keep their common order and are read through the
    // sorted index.
    int *keys = s_mvs_scratch, *index = s_mvs_scratch + n;
    for (int i = 0; i < n; i++) keys[i] = sys->cols[i];
    ag_heap_sort_ix(keys, index, n);
    const int least = n > 0 ? sys->cols[index[0]] : 0;
    for (int ii = 0; ii < n && !e; ii++) {
      const int i = index[ii], a = sys->cols[i];
      // Tracks the leftmost column reached in each normal row, which the envelope factorization is
      // given. A row with columns 7, 4 and 9 lowers the first column of rows 7 and 9 to 4.
      if (least < sys->first[a]) sys->first[a] = least;
      const double ci = 2.0 * w * sys->coef[i];
      // Normal rows are the matrix's dense lower rows: row a holds
      // columns 0..a, and every column of this row is at most a.
      double *row = sys->mat->rows[a].d;
      // Going only up to ii in sorted order fills the lower triangle and never writes past column
      // a of the dense row.
      for (int jj = 0; jj <= ii; jj++) {
        const int j = index[jj];
        row[sys->cols[j]] += sys->coef[j] * ci;
      }
      ag_v_inc_s(ci, sys->row_rhs, sys->rhs + (size_t)a * p->width, p->width);
    }
  }
  mvs_row_clear(sys, p->width);
  mvs_set_err(err, e);
}

/* Adds the derivative rows of one constraint, closing each row as hard
 * (soft < 0) or soft of weight w. */
static void mvs_point_rows(AG_MVS_PROBLEM *p, double weight, const double *value, int k,
                           const double *par, const int *order, int soft, double w, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || !value || k < 0 || k >= p->nobj) {
    mvs_set_err(err, 1);
    return;
  }
  // Mode 0 needs one scalar row per coordinate; mode 1 covers all coordinates with a single row. A
  // nonzero soft closes a row by weight, zero closes it as hard. The factor weight scales the
  // derivative but not value.
  const int rows = p->mode == 0 ? p->obj[k].dim : 1;
  for (int q = 0; q < rows; q++) {
    int e = 0;
    if (p->mode == 0)
      p->sys->row_rhs[0] = value[q];
    else
      ag_v_copy(value, p->sys->row_rhs, p->width);
    // Comes after the right-hand side is set, because fixed variables subtract their terms from
    // it.
    ag_mvs_row_add(p, weight, k, par, order, p->mode == 0 ? q : 0, &e);
    if (e) {
      mvs_row_clear(p->sys, p->width);
      mvs_set_err(err, e);
      return;
    }
    if (soft)
      ag_mvs_finish_w(p, w, &e);
    else
      ag_mvs_finish(p, &e);
    mvs_set_err(err, e);
  }
}

void ag_mvs_uv_cnstr(AG_MVS_PROBLEM *p, double weight, const double *value, int k,
                     const double *par, const int *order, int *err) {
  mvs_point_rows(p, weight, value, k, par, order, 0, 0.0, err);
}

void ag_mvs_pt_cnstr(AG_MVS_PROBLEM *p, double weight, const double *value, int k,
                     const double *par, const int *order, double w, int *err) {
  mvs_point_rows(p, weight, value, k, par, order, 1, w, err);
}

void ag_mvs_pt_cnstr_w(AG_MVS_PROBLEM *p, const double *value, int k, const double *par,
                       double w, int *err) {
  const int zero[AG_MVS_MAX_PARAMS] = {0, 0};
  ag_mvs_pt_cnstr(p, 1.0, value, k, par, zero, w, err);
}

// Adds f times the dot product of n with the derivative to the open row and leaves it open, so the
// caller sets the right-hand side and closes it. The dot product needs mode 0, where coordinates
// are separate unknowns; in mode 1 only n[0] is used, as a plain factor.
void ag_mvs_t_cnstrs(AG_MVS_PROBLEM *p, double f, const double *n, int k, const double *par,
                     const int *order, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || !n || k < 0 || k >= p->nobj) {
    mvs_set_err(err, 1);
    return;
  }
  const int dims = p->mode == 0 ? p->obj[k].dim : 1;
  for (int q = 0; q < dims; q++) {
    int e = 0;
    ag_mvs_row_add(p, f * n[q], k, par, order, p->mode == 0 ? q : 0, &e);
    if (e) {
      mvs_set_err(err, e);
      return;
    }
  }
}

/* ------------------------------------------------------------------------
 * Solving and freeing
 * ------------------------------------------------------------------------ */

/* Writes the solution (add 0) or a change to it (add 1) held in the
 * system's right-hand sides into the control points. */
static void mvs_write(AG_MVS_PROBLEM *p, int add) {
  const AG_MVS_SYSTEM *sys = p->sys;
  for (int k = 0; k < p->nobj; k++) {
    AG_MVS_OBJECT *o = &p->obj[k];
    const int per = p->mode == 0 ? o->dim : 1;
    int changed = 0;
    for (int r = 0; r < p->nvars[k]; r++) {
      const int col = p->status[p->offset[k] + r];
      // Negative statuses have no column, so fixed variables keep their stored value. Tied
      // variables read the same column and receive the same value.
      if (col < 0) continue;
      const double *x = sys->rhs + (size_t)col * p->width;
      double *P = o->cp[r / per];
      // The solution is Euclidean, so with weight 2 a solved coordinate of 3 is stored as 6. A
      // change is scaled in the same way before it is added.
      const double w = o->homog ? P[o->dim] : 1.0;
      if (p->mode == 0)
        P[r % per] = (add ? P[r % per] : 0.0) + x[0] * w;
      else
        for (int q = 0; q < o->dim; q++) P[q] = (add ? P[q] : 0.0) + x[q] * w;
      changed = 1;
    }
    if (!changed) continue;
    // Done once per object that received values, after all its points are written.
    if (o->npar == 1)
      ag_bs_changed((AG_SPLINE *)o->ob);
    else
      ag_srf_box((AG_SURFACE *)o->ob);
  }
}

// Solves the system and writes the points. Returns 1 when keep is set and the factor stays for
// corrections; otherwise the system is released, whether the solve worked or not. A problem in
// correction or with a kept factor is refused.
static int mvs_apply(AG_MVS_PROBLEM *p, int keep, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || p->sys->correcting || p->sys->kkt) {
    mvs_set_err(err, 1);
    return 0;
  }
  AG_MVS_SYSTEM *sys = p->sys;
  // Only the normal rows and the stored hard rows: the empty hard rows
  // beyond them would make the system singular.
  const int m = sys->next_hard;
  sys->mat->nused = m;
  // A fit numbers its unknowns along the control net, so its normal
  // equations are banded: the envelope Cholesky solves them in a fraction
  // of the pivoted elimination's time, which remains for what it cannot
  // take (a singular N held by hard rows, dependent hard rows).
  int st = 0;
  // With no unknowns there is nothing to solve, and the call succeeds without touching a point.
  if (m > 0) {
    st = ag_smat_kkt_factor(sys->mat, p->ncols, m - p->ncols, sys->first, &sys->kkt);
    if (st == 0) st = ag_smat_kkt_apply(sys->kkt, sys->rhs, p->width);
    if (st != 0) ag_smat_kkt_free(&sys->kkt);
  }
  // The fallback is closed to keep, since elimination leaves no factor that a later correction
  // could use.
  if ((st == 1 || st == -1) && !keep) {
    AG_WORK<double *, 64> B((size_t)m);
    st = 0;
    // Normal and hard rows alike were stored only on and below the diagonal, so the matrix is
    // symmetrized before the back substitution.
    if (!B.ok() || ag_smat_solve(sys->mat, AG_SMAT_LIST) != 0 ||
        ag_smat_symmetrize(sys->mat) != 0) {
      st = -1;
    } else {
      for (int i = 0; i < m; i++) B.p[i] = sys->rhs + (size_t)i * p->width;
      ag_smat_backsolve(sys->mat, B.p, p->width, &st);
    }
  }
  // Points are written only after a successful solve; a failure leaves the shapes as they were.
  if (st == 0) mvs_write(p, 0);
  const int kept = keep && st == 0 && sys->kkt;
  if (kept) {
    // Records how many hard rows the factor contains, which ag_mvs_correct_apply later requires
    // exactly.
    sys->hard_used = m - p->ncols;
  } else {
    // The elimination consumed the matrix: the problem takes no more rows.
    mvs_free_system(&p->sys);
  }
  mvs_set_err(err, st == 0 ? 0 : st == 1 ? 2 : 1);
  return kept;
}

void ag_mvs_apply(AG_MVS_PROBLEM *p, int *err) { mvs_apply(p, 0, err); }

int ag_mvs_apply_keep(AG_MVS_PROBLEM *p, int *err) { return mvs_apply(p, 1, err); }

// Starts a round of corrections on the factor kept by ag_mvs_apply_keep. The caller then gives the
// same rows again with residuals as values and ends with ag_mvs_correct_apply. Each further round
// must begin here, because the solve leaves its result in the right-hand sides.
void ag_mvs_correct_begin(AG_MVS_PROBLEM *p, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || !p->sys->kkt) {
    mvs_set_err(err, 1);
    return;
  }
  AG_MVS_SYSTEM *sys = p->sys;
  mvs_row_clear(sys, p->width);
  ag_v_set_zero(sys->rhs, 2 * p->ncols * p->width);
  sys->next_hard = p->ncols;
  sys->correcting = 1;
}

void ag_mvs_correct_apply(AG_MVS_PROBLEM *p, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || !p->sys->kkt || !p->sys->correcting) {
    mvs_set_err(err, 1);
    return;
  }
  AG_MVS_SYSTEM *sys = p->sys;
  // A missing hard row would leave a zero residual in its place, so a count that differs from the
  // first solve is refused before anything is solved or written.
  if (sys->next_hard - p->ncols != sys->hard_used || ag_smat_kkt_apply(sys->kkt, sys->rhs, p->width) != 0) {
    mvs_set_err(err, 2);
    return;
  }
  mvs_write(p, 1);
}

// Replaces the open row's right-hand side. It belongs before the coefficients: terms of fixed
// variables already subtracted would be lost.
void ag_mvs_row_rhs(AG_MVS_PROBLEM *p, const double *value, int *err) {
  mvs_set_err(err, 0);
  if (!p || !p->sys || !value) {
    mvs_set_err(err, 1);
    return;
  }
  ag_v_copy(value, p->sys->row_rhs, p->width);
}

// Also frees the scratch shared by all problems, even when given no problem. Others are not
// disturbed, since ag_mvs_finish_w grows it again on its next use.
void ag_mvs_db(AG_MVS_PROBLEM **pp, int *err) {
  mvs_set_err(err, 0);
  ag_mem_free(&s_mvs_scratch);
  s_mvs_scratch_cap = 0;
  if (!pp || !*pp) return;
  AG_MVS_PROBLEM *p = *pp;
  if (p->obj)
    for (int k = 0; k < p->nobj; k++) mvs_free_object(&p->obj[k]);
  ag_mem_free(&p->obj);
  ag_mem_free(&p->nvars);
  ag_mem_free(&p->offset);
  ag_mem_free(&p->status);
  mvs_free_system(&p->sys);
  ag_mem_free(pp);
}

/* ------------------------------------------------------------------------
 * Sample iterator
 * ------------------------------------------------------------------------ */

/* The last node of the knot run of n in u (v): the start of its span. */
static AG_SNODE *grid_run_u(AG_SNODE *n) {
  while (n && n->unext && n->unext->u == n->u) n = n->unext;
  return n;
}

// A repeated knot shows as neighbouring nodes sharing one knot pointer, so addresses are compared
// and not values. Stopping at the last node of the run skips the empty spans.
static AG_SNODE *grid_run_v(AG_SNODE *n) {
  while (n && n->vnext && n->vnext->v == n->v) n = n->vnext;
  return n;
}

/* Puts the iterator on the first sample of the patch at node. */
static void grid_patch(AG_SRF_GRID_ITER *it, AG_SNODE *node) {
  // Samples sit at the centres of equal cells, so none falls on a patch border. A patch from 0 to
  // 1 with nu = 4 has du = 0.25 and samples at 0.125, 0.375, 0.625 and 0.875. The node must have a
  // neighbour in both directions.
  it->patch = node;
  it->du = (*node->unext->u - *node->u) / it->nu;
  it->dv = (*node->vnext->v - *node->v) / it->nv;
  it->v0 = *node->v + it->dv / 2.0;
  it->i = it->j = 0;
  it->uv[0] = *node->u + it->du / 2.0;
  it->uv[1] = it->v0;
}

// Samples per patch in one direction. A positive request is taken as it is; a negative one adds to
// the degree, so -2 at degree 3 gives 5. Zero derives it from the control net: 5 spans of degree
// 3, 4 of them not empty, give 7 / 4 + 1 = 2 in whole numbers.
static int grid_count(int request, int spans, int degree, int nonzero) {
  if (request > 0) return request;
  if (request < 0) return degree - request;
  return (spans + degree - 1) / nonzero + 1;
}

int ag_srf_grid_init(AG_SURFACE *srf, int nu, int nv, AG_SRF_GRID_ITER *it, int word) {
  if (!it) return -1;
  memset(it, 0, sizeof(*it));
  it->word = word;
  // Marked finished until every check has passed, so an iterator whose set-up failed yields no
  // samples.
  it->state = 1;
  if (!srf || !srf->node0 || !srf->noden) return -1;
  const int zu = ag_srf_nkn_u(srf), zv = ag_srf_nkn_v(srf);
  if (zu < 1 || zv < 1) return -1;
  it->srf = srf;
  it->nu = grid_count(nu, srf->nu, srf->mu, zu);
  it->nv = grid_count(nv, srf->nv, srf->mv, zv);
  if (it->nu < 1 || it->nv < 1) return -1;
  it->uend = srf->noden->u;
  it->vend = srf->noden->v;
  AG_SNODE *start = grid_run_v(grid_run_u(srf->node0));
  if (!start || !start->unext || !start->vnext) return -1;
  it->row = start;
  grid_patch(it, start);
  it->state = -1;
  return 0;
}

// Moves to the next sample in uv: -1 for the first sample of a new patch, 1 for a further one in
// the same patch, 0 at the end. A patch of 2 by 3 samples gives -1 and then five times 1, with v
// running fastest.
int ag_srf_grid_next(AG_SRF_GRID_ITER *it) {
  if (!it || it->state == 1) return 0;
  // The set-up already placed the first sample, so the first call only announces its patch.
  if (it->state == -1) {
    it->state = 0;
    return -1;
  }
  if (++it->j < it->nv) {
    // Computed from the start value each time, so rounding does not build up along the patch.
    it->uv[1] = it->v0 + it->j * it->dv;
    return 1;
  }
  it->j = 0;
  it->uv[1] = it->v0;
  if (++it->i < it->nu) {
    it->uv[0] = *it->patch->u + (it->i + 0.5) * it->du;
    return 1;
  }
  AG_SNODE *next = grid_run_u(it->patch->unext);
  if (!next || next->u == it->uend || !next->unext) {
    // At the end of a strip in u, the walk returns to the strip's first patch and steps from there
    // to the next strip in v.
    next = grid_run_v(it->row->vnext);
    if (!next || next->v == it->vend || !next->vnext) {
      it->state = 1;
      return 0;
    }
    it->row = next;
  }
  grid_patch(it, next);
  return -1;
}
