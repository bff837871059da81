/* ag_zero_rslv.cpp: the zero set F = 0 of a scalar function given span by
 * span as Bezier patches, resolved into chains of oriented root records:
 * roots on span corners, span edges and cut lines, attached to the cells
 * they leave, and joined cell by cell.  No curve fitting here (that is
 * ag_zero_fit.cpp's); the module state lives from the entry to the
 * release. */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_prj.h"
#include "ag/ag_zero.h"
#include "ag_zero_int.h"

namespace {

/* The module state: the top-level cells, the scalar and the 3D patch of
 * every span (index i nv + j), the surface and its work record. */
struct ZrState {
  int built;
  int nu, nv;
  AG_ZERO_CELL **cells;
  AG_SURFACE **fpatch;
  AG_SURFACE **spatch;
  AG_XSS_HEADER *work;
  AG_SURFACE *srf;
  double u_end, v_end; /* the surface's last knots (the seams when closed) */
  int failed;          /* an allocation failed: stop and release */
};
ZrState zr;

/* The edge root finder's scratch (coefficients and roots), kept between
 * calls, only grown, freed at program exit. */
double *zr_coef = nullptr;
double *zr_rootv = nullptr;
int zr_scratch_n = 0;
int zr_exit_set = 0;

int zr_free_scratch(void) {
  ag_mem_free(&zr_coef);
  ag_mem_free(&zr_rootv);
  zr_scratch_n = 0;
  return 0;
}

/* Room for n values in both scratch arrays: 1, or 0 when memory runs out. */
int zr_scratch(int n) {
  if (n <= zr_scratch_n) return 1;
  double *c = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  double *r = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  if (!c || !r) {
    ag_mem_free(&c);
    ag_mem_free(&r);
    return 0;
  }
  zr_free_scratch();
  zr_coef = c;
  zr_rootv = r;
  zr_scratch_n = n;
  if (!zr_exit_set && ag_at_exit(zr_free_scratch) == 0) zr_exit_set = 1;
  return 1;
}

double zr_tol(void) { return ag_zero_6; }

/* ------------------------------------------------------------------------
 * Control values of a one-span scalar patch
 * ------------------------------------------------------------------------ */
AG_SNODE *zr_node(const AG_SURFACE *F, int i, int j) {
  AG_SNODE *n = F->node0;
  for (int k = 0; k < i && n; k++) n = n->unext;
  for (int k = 0; k < j && n; k++) n = n->vnext;
  return n;
}

/* The control value at node n (the weight divided out when rational). */
double zr_node_cv(const AG_SURFACE *F, const AG_SNODE *n) {
  if (!n || !n->Pw) return 0.0;
  if (F->ratu || F->ratv) {
    const double w = n->Pw[F->dim];
    if (w != 0.0 && (F->ratu == -1 || F->ratv == -1)) return n->Pw[0] / w;
  }
  return n->Pw[0];
}

/* Value (i, j) of the control net. */
double zr_cv(const AG_SURFACE *F, int i, int j) { return zr_node_cv(F, zr_node(F, i, j)); }

/* The smallest and largest control value (a missing node counts 0). */
void zr_range(const AG_SURFACE *F, double *lo, double *hi) {
  *lo = HUGE_VAL;
  *hi = -HUGE_VAL;
  const AG_SNODE *row = F->node0;
  for (int j = 0; j <= F->mv; j++, row = row ? row->vnext : nullptr) {
    const AG_SNODE *n = row;
    for (int i = 0; i <= F->mu; i++, n = n ? n->unext : nullptr) {
      const double c = zr_node_cv(F, n);
      if (c < *lo) *lo = c;
      if (c > *hi) *hi = c;
    }
  }
}

/* ------------------------------------------------------------------------
 * Collapsed sides
 * ------------------------------------------------------------------------ */
/* Control point (i, j) of the 3D span patch in space (the weight divided
 * out of a homogeneous one): 0, or -1 at a zero weight or a missing node. */
int zr_space_pt(const AG_SURFACE *S, int i, int j, double *X) {
  const AG_SNODE *n = zr_node(S, i, j);
  if (!n || !n->Pw) return -1;
  double w = 1.0;
  if ((S->ratu || S->ratv) && (S->ratu == -1 || S->ratv == -1)) w = n->Pw[S->dim];
  if (w == 0.0) return -1;
  for (int k = 0; k < 3; k++) X[k] = k < S->dim ? n->Pw[k] / w : 0.0;
  return 0;
}

/* Side s (0 u low, 1 u high, 2 v low, 3 v high) of the net: its k-th
 * point counted along the side and its m-th row counted inwards. */
void zr_side_ij(int s, int mu, int mv, int k, int m, int *i, int *j) {
  if (s < 2) {
    *i = s == 0 ? m : mu - m;
    *j = k;
  } else {
    *i = k;
    *j = s == 2 ? m : mv - m;
  }
}

/* 1 when every control point on side s of the 3D patch lies within tol of
 * its first: the side is one point of space. */
int zr_side_collapsed(const AG_SURFACE *S, int s) {
  const int n = s < 2 ? S->mv : S->mu;
  double A[3], X[3];
  int i, j;
  zr_side_ij(s, S->mu, S->mv, 0, 0, &i, &j);
  if (zr_space_pt(S, i, j, A) < 0) return 0;
  for (int k = 1; k <= n; k++) {
    zr_side_ij(s, S->mu, S->mv, k, 0, &i, &j);
    if (zr_space_pt(S, i, j, X) < 0 || ag_v_dist(A, X, 3) > zr_tol()) return 0;
  }
  return 1;
}

/* The numerator coefficient of the scalar patch at n (a rational patch
 * stored with its weights apart has it as value times weight), and its
 * store. */
double zr_num(const AG_SURFACE *F, const AG_SNODE *n) {
  if ((F->ratu || F->ratv) && F->ratu != -1 && F->ratv != -1) return n->Pw[0] * n->Pw[F->dim];
  return n->Pw[0];
}
void zr_set_num(const AG_SURFACE *F, AG_SNODE *n, double x) {
  if ((F->ratu || F->ratv) && F->ratu != -1 && F->ratv != -1) {
    const double w = n->Pw[F->dim];
    n->Pw[0] = w != 0.0 ? x / w : 0.0;
  } else {
    n->Pw[0] = x;
  }
}

/* Where the 3D patch collapses a side to one point, functions built from
 * its normal (silhouettes, reflection lines) vanish along the whole side
 * for that reason alone, not because the zero set runs there; a plane
 * through the point does the same.  Such a function is t^k G(u, v) with t
 * the distance parameter from the side, and inside the span its zero set
 * is G's; on the side G is the limit the unit normal (or the direction
 * into the patch) gives.  So while the side's row of control values
 * vanishes, that factor is divided out: in Bernstein form f_0 = 0 and
 * g_i = f_(i+1) n / (i + 1) (from the far side, g_i = f_i n / (n - i)),
 * and G is raised back to degree n so that the patch keeps its net.  Left
 * as it was, the side is one long zero curve of F whose records point
 * along it: chains there would be traced as curves of no length at the
 * pole, and curves that pass through the pole would end before it.
 * Nothing when F vanishes everywhere (its control values within [lo, hi],
 * the caller's range) or degree 0 is reached.  The side's row is looked
 * at first: on most spans it does not vanish, and the net of S is not
 * walked. */
void zr_divide_collapsed(AG_SURFACE *F, const AG_SURFACE *S, double lo, double hi) {
  if (!F || !S || F->dim < 1) return;
  const double tol = zr_tol();
  if (lo >= -tol && hi <= tol) return;
  for (int s = 0; s < 4; s++) {
    const int n = s < 2 ? F->mu : F->mv;     // degree across the side
    const int len = s < 2 ? F->mv : F->mu;   // degree along it
    if (n < 1 || n > AG_SRF_MAX_DEGREE * 3 + 1) continue;
    for (int pass = 0; pass < n; pass++) {
      bool zero = true;
      for (int k = 0; k <= len && zero; k++) {
        int i, j;
        zr_side_ij(s, F->mu, F->mv, k, 0, &i, &j);
        zero = fabs(zr_cv(F, i, j)) <= tol;
      }
      if (!zero || (pass == 0 && !zr_side_collapsed(S, s))) break;
      for (int k = 0; k <= len; k++) {
        double f[AG_SRF_MAX_DEGREE * 3 + 2], g[AG_SRF_MAX_DEGREE * 3 + 2];
        AG_SNODE *nd[AG_SRF_MAX_DEGREE * 3 + 2];
        for (int m = 0; m <= n; m++) {
          int i, j;
          zr_side_ij(s, F->mu, F->mv, k, m, &i, &j);
          nd[m] = zr_node(F, i, j);
          if (!nd[m] || !nd[m]->Pw) return;
          f[m] = zr_num(F, nd[m]);
        }
        // Counted inwards from the side, the side's row is f_0 = 0.
        for (int m = 0; m < n; m++) g[m] = f[m + 1] * n / (m + 1);
        zr_set_num(F, nd[0], g[0]);
        for (int m = 1; m < n; m++)
          zr_set_num(F, nd[m], ((double)m * g[m - 1] + (double)(n - m) * g[m]) / n);
        zr_set_num(F, nd[n], g[n - 1]);
      }
    }
  }
}

/* ------------------------------------------------------------------------
 * Chains and records
 * ------------------------------------------------------------------------ */
/* A new chain of two records at (u, v) with direction duv, tangent T and
 * point P: kinds k0 (first) and k1 (last); the pseg node joins the work
 * record's ring and becomes its head.  0, or -1 when memory runs out. */
int zr_new_chain(const double *uv, const double *duv, const double *P, const double *T,
                 int k0, int k1, AG_SNODE *node) {
  AG_ZERO_ROOT *a = (AG_ZERO_ROOT *)ag_mem_zalloc(sizeof(AG_ZERO_ROOT));
  AG_ZERO_ROOT *b = (AG_ZERO_ROOT *)ag_mem_zalloc(sizeof(AG_ZERO_ROOT));
  AG_XSS_PSEG *p = (a && b) ? ag_bld_xss_pseg(zr.work->pseg0, nullptr, nullptr, 0, 0, 0, 0)
                            : nullptr;
  if (!p) {
    ag_mem_free(&a);
    ag_mem_free(&b);
    zr.failed = 1;
    return -1;
  }
  AG_ZERO_ROOT *r[2] = {a, b};
  for (int k = 0; k < 2; k++) {
    r[k]->next = r[k]->prev = r[1 - k];
    r[k]->pseg = p;
    r[k]->kind = k ? k1 : k0;
    memcpy(r[k]->P, P, sizeof r[k]->P);
    memcpy(r[k]->T, T, sizeof r[k]->T);
    memcpy(r[k]->uv, uv, sizeof r[k]->uv);
    memcpy(r[k]->duv, duv, sizeof r[k]->duv);
    r[k]->node = node;
  }
  p->root0 = a;
  p->root1 = b;
  zr.work->pseg0 = p;
  return 0;
}

/* The effective direction of a record: where it leaves its point. */
void zr_eff(const AG_ZERO_ROOT *r, double *e) {
  const double s = r->kind > 0 ? 1.0 : -1.0;
  e[0] = s * r->duv[0];
  e[1] = s * r->duv[1];
}

/* Pushes a list entry for r at the front of the cell's list: 0, or -1 when
 * memory runs out. */
int zr_push(AG_ZERO_CELL *c, AG_ZERO_ROOT *r) {
  AG_ZERO_LINK *l = (AG_ZERO_LINK *)ag_mem_zalloc(sizeof(AG_ZERO_LINK));
  if (!l) {
    zr.failed = 1;
    return -1;
  }
  l->root = r;
  l->next = c->roots;
  c->roots = l;
  return 0;
}

void zr_free_links(AG_ZERO_CELL *c) {
  while (c->roots) {
    AG_ZERO_LINK *l = c->roots;
    c->roots = l->next;
    ag_mem_free(&l);
  }
}

/* The attach rule: a record of kind +-1 at a point of the cell (grown by
 * tol) goes on its list unless it points into the cell across an edge it
 * lies on. */
void zr_attach(AG_ZERO_CELL *c, AG_ZERO_ROOT *r) {
  if (!c || (r->kind != 1 && r->kind != -1)) return;
  const double tol = zr_tol(), u = r->uv[0], v = r->uv[1];
  if (u < c->u_lo - tol || u > c->u_hi + tol || v < c->v_lo - tol || v > c->v_hi + tol) return;
  double e[2];
  zr_eff(r, e);
  // Outward normals of the four edges and whether the point is on each.
  const bool on[4] = {fabs(v - c->v_lo) <= tol, fabs(u - c->u_hi) <= tol,
                      fabs(v - c->v_hi) <= tol, fabs(u - c->u_lo) <= tol};
  const double out[4] = {-e[1], e[0], e[1], -e[0]};
  for (int k = 0; k < 4; k++)
    if (on[k] && out[k] < -tol) return;
  zr_push(c, r);
}

/* Offers the records of the chain just made (the work record's head) to a
 * cell. */
void zr_offer_new(AG_XSS_PSEG *p, AG_ZERO_CELL *c) {
  if (!c || !p) return;
  zr_attach(c, p->root0);
  zr_attach(c, p->root1);
}

/* The records of a root at (u, v) of the scalar patch F on the 3D patch S:
 * new chains added to the work record; their pseg nodes into made[] (room
 * for 4), their number as the result. */
int zr_root_records(double u, double v, AG_SURFACE *F, AG_SURFACE *S, AG_XSS_PSEG **made) {
  const double tol = zr_tol();
  double f, Fu, Fv;
  if (ag_eval_srf_d1(u, v, F, &f, &Fu, &Fv) < 0) return 0;
  double P[3], Su[3], Sv[3];
  if (ag_eval_srf_d1(u, v, S, P, Su, Sv) < 0) return 0;
  const double uv[2] = {u, v};
  int n = 0;
  auto chain = [&](const double *d, int k0, int k1) {
    double duv[2] = {d[0], d[1]};
    if (ag_v_unit(duv, 2) != 1) return;
    double T[3];
    for (int k = 0; k < 3; k++) T[k] = duv[0] * Su[k] + duv[1] * Sv[k];
    if (ag_v_unit(T, 3) != 1) return;
    if (zr_new_chain(uv, duv, P, T, k0, k1, F->node0) == 0) made[n++] = zr.work->pseg0;
  };
  if (fabs(Fu) >= tol || fabs(Fv) >= tol) {
    const double d[2] = {Fv, -Fu};
    chain(d, 1, -1);
    return n;
  }
  double f2, Gu, Gv, Fuu, Fuv, Fvv;
  if (ag_eval_srf_d2(u, v, F, &f2, &Gu, &Gv, &Fuu, &Fuv, &Fvv) < 0) return 0;
  const double D = Fuv * Fuv - Fuu * Fvv;
  if (D < 0) return 0;
  const double s = sqrt(D);
  double d1[2], d2[2];
  if (fabs(Fuu) > tol) {
    d1[0] = (s - Fuv) / Fuu, d1[1] = 1;
    d2[0] = -(Fuv + s) / Fuu, d2[1] = 1;
  } else if (fabs(Fvv) > tol) {
    d1[0] = 1, d1[1] = (s - Fuv) / Fvv;
    d2[0] = 1, d2[1] = -(Fuv + s) / Fvv;
  } else if (Fuv > tol) {
    d1[0] = 0, d1[1] = 1;
    d2[0] = 1, d2[1] = 0;
  } else if (Fuv < -tol) {
    d1[0] = 1, d1[1] = 0;
    d2[0] = 0, d2[1] = 1;
  } else {
    return 0;
  }
  // The zero curves run into the point along d1 and away from it along d2.
  const double m1[2] = {-d1[0], -d1[1]}, m2[2] = {-d2[0], -d2[1]};
  chain(d1, 1, -2);
  chain(m1, 1, -2);
  chain(d2, 2, -1);
  chain(m2, 2, -1);
  return n;
}

AG_ZERO_CELL *zr_top(int i, int j) {
  if (i < 0 || j < 0 || i >= zr.nu || j >= zr.nv) return nullptr;
  return zr.cells[(size_t)i * (size_t)zr.nv + (size_t)j];
}

/* ------------------------------------------------------------------------
 * Edge roots
 * ------------------------------------------------------------------------ */
/* Roots on an edge of constant u (dir 0) or v (dir 1) at value x, the
 * coefficients taken from F's near (far = 0) or far side; records offered
 * to the cells before and after.  1 when F vanishes along the edge and its
 * cross-boundary difference changes sign, unless the edge is a side of the
 * span (side set) that collapses; else 0. */
int zr_edge_roots(AG_SURFACE *F, AG_SURFACE *S, int dir, int far, int side, double x, double lo,
                  double hi, AG_ZERO_CELL *before, AG_ZERO_CELL *after) {
  const double tol = zr_tol();
  const int m = dir == 0 ? F->mv : F->mu;  // degree along the edge
  const int across = dir == 0 ? F->mu : F->mv;
  if (!zr_scratch(m + 1)) {
    zr.failed = 1;
    return 0;
  }
  const int row = far ? across : 0;
  auto cv = [&](int along, int r) { return dir == 0 ? zr_cv(F, r, along) : zr_cv(F, along, r); };
  double mn = HUGE_VAL, mx = -HUGE_VAL;
  for (int k = 0; k <= m; k++) {
    zr_coef[k] = cv(k, row);
    if (zr_coef[k] < mn) mn = zr_coef[k];
    if (zr_coef[k] > mx) mx = zr_coef[k];
  }
  if (mn > tol || mx < -tol) return 0;
  int result = 0;
  if (mn >= -tol && mx <= tol) {
    // F vanishes along the edge: the zero set leaves it where the
    // cross-boundary difference changes sign.
    const int inner = far ? across - 1 : 1;
    double dmn = HUGE_VAL, dmx = -HUGE_VAL;
    for (int k = 0; k <= m; k++) {
      const double d = far ? cv(k, row) - cv(k, inner) : cv(k, inner) - cv(k, row);
      zr_coef[k] = d;
      if (d < dmn) dmn = d;
      if (d > dmx) dmx = d;
    }
    if (!(dmn < -tol && dmx > tol)) return 0;
    const int pole = dir == 0 ? S->poleu : S->polev;
    result = (side && (pole & (before ? 2 : 1))) ? 0 : 1;
  }
  const int nr = m >= 1 ? ag_fn_roots(zr_coef, m, 0.0, 0, 1.0, 0, zr_rootv) : 0;
  for (int k = 0; k < nr; k++) {
    const double t = zr_rootv[k];
    const double p = (1.0 - t) * lo + t * hi;
    if (fabs(p - lo) <= tol || fabs(p - hi) <= tol) continue;
    AG_XSS_PSEG *made[4];
    const int n = dir == 0 ? zr_root_records(x, p, F, S, made) : zr_root_records(p, x, F, S, made);
    for (int q = 0; q < n; q++) {
      zr_offer_new(made[q], before);
      zr_offer_new(made[q], after);
    }
    if (zr.failed) return 0;
  }
  return result;
}

/* A root at grid corner (ci, cj) of the span grid, found on span (i, j)'s
 * patches at its local corner (a, b) (0 low, 1 high), offered to the four
 * cells around it. */
void zr_corner(int i, int j, int a, int b) {
  const size_t k = (size_t)i * (size_t)zr.nv + (size_t)j;
  AG_SURFACE *F = zr.fpatch[k], *S = zr.spatch[k];
  const AG_ZERO_CELL *c = zr.cells[k];
  const double f = zr_cv(F, a ? F->mu : 0, b ? F->mv : 0);
  if (fabs(f) > zr_tol()) return;
  AG_XSS_PSEG *made[4];
  const int n = zr_root_records(a ? c->u_hi : c->u_lo, b ? c->v_hi : c->v_lo, F, S, made);
  const int ci = i + a, cj = j + b;
  for (int q = 0; q < n; q++) {
    zr_offer_new(made[q], zr_top(ci, cj));
    zr_offer_new(made[q], zr_top(ci - 1, cj));
    zr_offer_new(made[q], zr_top(ci, cj - 1));
    zr_offer_new(made[q], zr_top(ci - 1, cj - 1));
  }
}

/* ------------------------------------------------------------------------
 * Connecting records
 * ------------------------------------------------------------------------ */
void zr_connect(AG_ZERO_CELL *cell, AG_ZERO_ROOT *r, AG_ZERO_ROOT *s) {
  if ((r->kind > 0) == (s->kind > 0)) return;
  const double tol = zr_tol();
  // On a closed surface two roots on the seam that run along it are the
  // same curve seen from both sides: never join them.
  if (zr.srf->formu != 0 && fabs(r->uv[0] - zr.u_end) <= tol && fabs(s->uv[0] - zr.u_end) <= tol &&
      fabs(r->duv[0]) < tol && fabs(s->duv[0]) < tol)
    return;
  if (zr.srf->formv != 0 && fabs(r->uv[1] - zr.v_end) <= tol && fabs(s->uv[1] - zr.v_end) <= tol &&
      fabs(r->duv[1]) < tol && fabs(s->duv[1]) < tol)
    return;
  AG_ZERO_ROOT *neg = r->kind < 0 ? r : s, *pos = r->kind < 0 ? s : r;
  neg->used = pos->used = 1;
  neg->span = zr.fpatch[cell->span];
  AG_XSS_PSEG *pn = neg->pseg, *pp = pos->pseg;
  if (pn == pp) {
    pn->root0 = pn->root1;
    return;
  }
  AG_ZERO_ROOT *first = pn->root0, *last = pp->root1;
  neg->next = pos;
  pos->prev = neg;
  last->next = first;
  first->prev = last;
  for (AG_ZERO_ROOT *x = pos;; x = x->next) {
    x->pseg = pn;
    if (x == last) break;
  }
  pn->root1 = last;
  if (zr.work->pseg0 == pp) zr.work->pseg0 = pn;
  pp->root0 = pp->root1 = nullptr;
  ag_db_xss_pseg(&pp);
}

/* The position of a point on the cell's perimeter (top, right, bottom,
 * left in that order), or -1 when it lies on none of them. */
double zr_perim(const AG_ZERO_CELL *c, double u, double v) {
  const double tol = zr_tol(), W = c->u_hi - c->u_lo, H = c->v_hi - c->v_lo;
  if (fabs(v - c->v_hi) <= tol) return u - c->u_lo;
  if (fabs(u - c->u_hi) <= tol) return W + (c->v_hi - v);
  if (fabs(v - c->v_lo) <= tol) return W + H + (c->u_hi - u);
  if (fabs(u - c->u_lo) <= tol) return 2 * W + H + (v - c->v_lo);
  return -1;
}

void zr_perim_pt(const AG_ZERO_CELL *c, double p, double *uv) {
  const double W = c->u_hi - c->u_lo, H = c->v_hi - c->v_lo, L = 2 * (W + H);
  while (p > L) p -= L;
  if (p <= W) {
    uv[0] = c->u_lo + p, uv[1] = c->v_hi;
  } else if (p <= W + H) {
    uv[0] = c->u_hi, uv[1] = c->v_hi - (p - W);
  } else if (p <= 2 * W + H) {
    uv[0] = c->u_hi - (p - W - H), uv[1] = c->v_lo;
  } else {
    uv[0] = c->u_lo, uv[1] = c->v_lo + (p - 2 * W - H);
  }
}

/* ------------------------------------------------------------------------
 * Cells
 * ------------------------------------------------------------------------ */
AG_ZERO_CELL *zr_cell_new(double u0, double v0, double u1, double v1, AG_SURFACE *F, int span) {
  AG_ZERO_CELL *c = (AG_ZERO_CELL *)ag_mem_zalloc(sizeof(AG_ZERO_CELL));
  if (!c) {
    zr.failed = 1;
    return nullptr;
  }
  c->u_lo = u0, c->v_lo = v0, c->u_hi = u1, c->v_hi = v1;
  c->F = F;
  c->span = span;
  return c;
}

void zr_cell_free(AG_ZERO_CELL **c) {
  if (!*c) return;
  zr_free_links(*c);
  ag_db_srf(&(*c)->F);
  ag_mem_free(c);
}

/* The outcome of a cell's classification. */
enum { ZR_DONE, ZR_SPLIT_U, ZR_SPLIT_V, ZR_SPLIT_UV };

/* A critical point of F strictly inside the cell (by tol on three sides at
 * least), from Newton on the gradient started at the Greville point of the
 * first control value that is an extremum along u or v. */
int zr_critical(const AG_ZERO_CELL *c, double *at) {
  const AG_SURFACE *F = c->F;
  const double tol = zr_tol();
  const int mu = F->mu, mv = F->mv;
  for (int j = 0; j <= mv; j++) {
    for (int i = 0; i <= mu; i++) {
      const double x = zr_cv(F, i, j);
      bool q = false;
      if (i > 0 && i < mu) {
        const double a = zr_cv(F, i - 1, j), b = zr_cv(F, i + 1, j);
        q = (a <= x && b <= x) || (a >= x && b >= x);
      }
      if (!q && j > 0 && j < mv) {
        const double a = zr_cv(F, i, j - 1), b = zr_cv(F, i, j + 1);
        q = (a <= x && b <= x) || (a >= x && b >= x);
      }
      if (!q) continue;
      double u = ((mu - i) * c->u_lo + i * c->u_hi) / mu;
      double v = ((mv - j) * c->v_lo + j * c->v_hi) / mv;
      bool conv = false;
      for (int it = 0; it < 10; it++) {
        double f, Fu, Fv, Fuu, Fuv, Fvv;
        if (ag_eval_srf_d2(u, v, c->F, &f, &Fu, &Fv, &Fuu, &Fuv, &Fvv) < 0) break;
        const double det = Fuu * Fvv - Fuv * Fuv;
        if (fabs(det) < tol) break;
        if (fabs(Fu) < tol && fabs(Fv) < tol) {
          conv = true;
          break;
        }
        u += (Fv * Fuv - Fu * Fvv) / det;
        v += (Fu * Fuv - Fuu * Fv) / det;
      }
      if (!conv) continue;
      if (u < c->u_lo - tol || u > c->u_hi + tol || v < c->v_lo - tol || v > c->v_hi + tol)
        continue;
      const bool in[4] = {v > c->v_lo + tol, u < c->u_hi - tol, v < c->v_hi - tol,
                          u > c->u_lo + tol};
      const int nin = in[0] + in[1] + in[2] + in[3];
      if (nin < 3) continue;
      at[0] = u, at[1] = v;
      if (nin == 4) return ZR_SPLIT_UV;
      return (!in[1] || !in[3]) ? ZR_SPLIT_V : ZR_SPLIT_U;
    }
  }
  return ZR_DONE;
}

void zr_sort(AG_ZERO_ROOT **r, int n, int k) {
  for (int a = 1; a < n; a++) {
    AG_ZERO_ROOT *x = r[a];
    int b = a - 1;
    while (b >= 0 && r[b]->uv[k] > x->uv[k]) {
      r[b + 1] = r[b];
      b--;
    }
    r[b + 1] = x;
  }
}

/* What to do with a cell; *at the split point. */
int zr_classify(AG_ZERO_CELL *c, int level, double *at) {
  const double tol = zr_tol();
  if (c->u_hi - c->u_lo < tol || c->v_hi - c->v_lo < tol || level > AG_ZERO_MAX_LEVEL)
    return ZR_DONE;
  const int crit = zr_critical(c, at);
  if (crit != ZR_DONE) return crit;
  AG_ZERO_LINK *A[AG_ZERO_MAX_ROOTS], *B[AG_ZERO_MAX_ROOTS];
  int a = 0, b = 0;
  for (AG_ZERO_LINK *l = c->roots; l; l = l->next) {
    if (l->root->used) continue;
    if (l->root->kind == -1 && a < AG_ZERO_MAX_ROOTS) A[a++] = l;
    if (l->root->kind == 1 && b < AG_ZERO_MAX_ROOTS) B[b++] = l;
  }
  if (a + b == 0 || (a == 1 && b == 0) || (a == 0 && b == 1)) return ZR_DONE;
  if (a == 1 && b == 1) {
    zr_connect(c, A[0]->root, B[0]->root);
    return ZR_DONE;
  }
  if (a == 2 && b == 2 && ag_zero_cell_pair4(c, A, B)) return ZR_DONE;
  AG_ZERO_ROOT *su[2 * AG_ZERO_MAX_ROOTS], *sv[2 * AG_ZERO_MAX_ROOTS];
  const int n = a + b;
  for (int k = 0; k < a; k++) su[k] = sv[k] = A[k]->root;
  for (int k = 0; k < b; k++) su[a + k] = sv[a + k] = B[k]->root;
  zr_sort(su, n, 0);
  zr_sort(sv, n, 1);
  double best = -1;
  int how = ZR_SPLIT_U;
  for (int k = n / 2; k <= (n + 1) / 2 && k < n; k++) {
    if (k < 1) continue;
    const double gu = (su[k]->uv[0] - su[k - 1]->uv[0]) * (c->u_hi - c->u_lo);
    if (gu > best) {
      best = gu, how = ZR_SPLIT_U;
      at[0] = 0.5 * (su[k - 1]->uv[0] + su[k]->uv[0]);
    }
    const double gv = (sv[k]->uv[1] - sv[k - 1]->uv[1]) * (c->v_hi - c->v_lo);
    if (gv > best) {
      best = gv, how = ZR_SPLIT_V;
      at[1] = 0.5 * (sv[k - 1]->uv[1] + sv[k]->uv[1]);
    }
  }
  return how;
}

/* Pairs the unused records of low that lie on the cut (dir 0: u = x) and
 * run along it, in order along the cut: 1st with 2nd, 3rd with 4th. */
void zr_pair_on_cut(AG_ZERO_CELL *low, int dir, double x) {
  const double tol = zr_tol();
  const int a = dir, b = 1 - dir;  // across, along
  int n = 0;
  for (AG_ZERO_LINK *l = low->roots; l; l = l->next) {
    const AG_ZERO_ROOT *r = l->root;
    if (!r->used && fabs(r->uv[a] - x) < tol && fabs(r->duv[a]) < tol) n++;
  }
  if (n < 2) return;
  AG_ZERO_ROOT **r = (AG_ZERO_ROOT **)ag_mem_alloc((size_t)n * sizeof(AG_ZERO_ROOT *));
  if (!r) {
    zr.failed = 1;
    return;
  }
  int m = 0;
  for (AG_ZERO_LINK *l = low->roots; l; l = l->next) {
    AG_ZERO_ROOT *q = l->root;
    if (!q->used && fabs(q->uv[a] - x) < tol && fabs(q->duv[a]) < tol) r[m++] = q;
  }
  auto before = [&](const AG_ZERO_ROOT *p, const AG_ZERO_ROOT *q) {
    if (q->uv[b] > p->uv[b] + tol) return true;
    if (fabs(q->uv[b] - p->uv[b]) < tol) {
      double e[2];
      zr_eff(p, e);
      return e[b] > 0;
    }
    return false;
  };
  for (int i = 0; i < m; i++)
    for (int j = 0; j + 1 < m - i; j++)
      if (before(r[j + 1], r[j])) {
        AG_ZERO_ROOT *t = r[j];
        r[j] = r[j + 1];
        r[j + 1] = t;
      }
  for (int k = 0; k + 1 < m; k += 2) zr_connect(low, r[k], r[k + 1]);
  ag_mem_free(&r);
}

/* 1 when a record of the cell's list lies at (u, v) within tol. */
int zr_has_root_at(const AG_ZERO_CELL *c, double u, double v) {
  const double tol = zr_tol();
  for (const AG_ZERO_LINK *l = c->roots; l; l = l->next)
    if (fabs(l->root->uv[0] - u) <= tol && fabs(l->root->uv[1] - v) <= tol) return 1;
  return 0;
}

/* The ends of a cut line lie on the cell's boundary, where the edge root
 * finder drops them as corners; but they are no grid corners, so a zero
 * curve that runs along the cell's edge through such an end would be cut
 * there with no root to carry it on.  An end where F vanishes and no
 * record lies yet gets its records, offered to both halves.  (A curve that
 * crosses the boundary there has its record from the boundary already.) */
void zr_cut_ends(const AG_ZERO_CELL *c, int dir, double x, AG_SURFACE *Fl, AG_SURFACE *S,
                 AG_ZERO_CELL *lo, AG_ZERO_CELL *hi) {
  for (int end = 0; end < 2 && !zr.failed; end++) {
    const double u = dir == 0 ? x : (end ? c->u_hi : c->u_lo);
    const double v = dir == 0 ? (end ? c->v_hi : c->v_lo) : x;
    const double f = dir == 0 ? zr_cv(Fl, Fl->mu, end ? Fl->mv : 0)
                              : zr_cv(Fl, end ? Fl->mu : 0, Fl->mv);
    if (fabs(f) > zr_tol() || zr_has_root_at(lo, u, v) || zr_has_root_at(hi, u, v)) continue;
    AG_XSS_PSEG *made[4];
    const int n = zr_root_records(u, v, Fl, S, made);
    for (int q = 0; q < n; q++) {
      zr_offer_new(made[q], lo);
      zr_offer_new(made[q], hi);
    }
  }
}

/* Splits c at x in u (dir 0) or v into *lo and *hi, moving its roots and
 * finding those on the cut.  0, or -1 when memory runs out. */
int zr_split(AG_ZERO_CELL *c, int dir, double x, AG_ZERO_CELL **lo, AG_ZERO_CELL **hi) {
  *lo = *hi = nullptr;
  AG_SURFACE *Fh = ag_srf_copy(c->F, nullptr);
  AG_SURFACE *Fl = Fh ? ag_srf_copy(c->F, nullptr) : nullptr;
  if (!Fh || !Fl) {
    ag_db_srf(&Fh);
    ag_db_srf(&Fl);
    zr.failed = 1;
    return -1;
  }
  if (dir == 0)
    ag_srf_bez_split_u(Fh, x, Fl);
  else
    ag_srf_bez_split_v(Fh, x, Fl);
  ag_srf_box(Fh);
  ag_srf_box(Fl);
  *lo = dir == 0 ? zr_cell_new(c->u_lo, c->v_lo, x, c->v_hi, Fl, c->span)
                 : zr_cell_new(c->u_lo, c->v_lo, c->u_hi, x, Fl, c->span);
  if (!*lo) ag_db_srf(&Fl);
  *hi = dir == 0 ? zr_cell_new(x, c->v_lo, c->u_hi, c->v_hi, Fh, c->span)
                 : zr_cell_new(c->u_lo, x, c->u_hi, c->v_hi, Fh, c->span);
  if (!*hi) ag_db_srf(&Fh);
  if (!*lo || !*hi) {
    zr_cell_free(lo);
    zr_cell_free(hi);
    return -1;
  }
  while (c->roots) {
    AG_ZERO_LINK *l = c->roots;
    c->roots = l->next;
    zr_attach(*lo, l->root);
    zr_attach(*hi, l->root);
    ag_mem_free(&l);
  }
  AG_SURFACE *S = zr.spatch[c->span];
  zr_cut_ends(c, dir, x, Fl, S, *lo, *hi);
  const int along_zero =
      dir == 0 ? zr_edge_roots(Fl, S, 0, 1, 0, x, c->v_lo, c->v_hi, *lo, *hi)
               : zr_edge_roots(Fl, S, 1, 1, 0, x, c->u_lo, c->u_hi, *lo, *hi);
  if (along_zero && !zr.failed) zr_pair_on_cut(*lo, dir, x);
  return zr.failed ? -1 : 0;
}

void zr_resolve(AG_ZERO_CELL *c, int level);

/* Splits c and resolves the two halves, each released afterwards. */
void zr_split_resolve(AG_ZERO_CELL *c, int dir, double x, int level, bool both, double y) {
  AG_ZERO_CELL *lo = nullptr, *hi = nullptr;
  if (zr_split(c, dir, x, &lo, &hi) == 0) {
    AG_ZERO_CELL *half[2] = {lo, hi};
    for (AG_ZERO_CELL *h : half) {
      if (zr.failed) break;
      if (both)
        zr_split_resolve(h, 1, y, level, false, 0);
      else
        zr_resolve(h, level + 1);
    }
  }
  zr_cell_free(&lo);
  zr_cell_free(&hi);
}

void zr_resolve(AG_ZERO_CELL *c, int level) {
  if (zr.failed || !c->F) return;
  double lo, hi;
  zr_range(c->F, &lo, &hi);
  const double tol = zr_tol();
  if (lo > tol || hi < -tol) return;
  double at[2] = {0, 0};
  switch (zr_classify(c, level, at)) {
    case ZR_SPLIT_U:
      zr_split_resolve(c, 0, at[0], level, false, 0);
      break;
    case ZR_SPLIT_V:
      zr_split_resolve(c, 1, at[1], level, false, 0);
      break;
    case ZR_SPLIT_UV:
      zr_split_resolve(c, 0, at[0], level, true, at[1]);
      break;
    default:
      zr_free_links(c);
      break;
  }
}

/* The failure of the entry or the resolution: the state released. */
int zr_fail(void) {
  ag_zero_rslv_release();
  return -2;
}

}  // namespace

/* The pairing of two entering (A) and two leaving (B) records by the chord
 * between the midpoints of the perimeter gaps that crosses no zero: 1
 * paired, 0 failed (the cell is split).  The records are taken in their
 * order along the perimeter, where entering and leaving ones alternate;
 * when they do not, the cell is split. */
int ag_zero_cell_pair4(AG_ZERO_CELL *c, AG_ZERO_LINK **A, AG_ZERO_LINK **B) {
  AG_ZERO_LINK *ring[4] = {A[0], B[0], A[1], B[1]};
  const double W = c->u_hi - c->u_lo, H = c->v_hi - c->v_lo, L = 2 * (W + H);
  for (AG_ZERO_LINK *l : ring) {
    l->perim = zr_perim(c, l->root->uv[0], l->root->uv[1]);
    if (l->perim < 0) {
      ag_error_hook(AG_ERR_ZERO_RSLV, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, nullptr);
      ag_print_fmt("Dilemma: a boundary root not on any boundary.\n");
      return 0;
    }
  }
  // The perimeter order, from A[0]: the pairs are then (ring[0], ring[1])
  // with (ring[2], ring[3]), or (ring[1], ring[2]) with (ring[3], ring[0]).
  const double start = ring[0]->perim;
  const auto ahead = [&](const AG_ZERO_LINK *l) {
    const double d = l->perim - start;
    return d < 0 ? d + L : d;
  };
  for (int a = 2; a < 4; a++)
    for (int b = a; b > 1 && ahead(ring[b]) < ahead(ring[b - 1]); b--) {
      AG_ZERO_LINK *t = ring[b];
      ring[b] = ring[b - 1];
      ring[b - 1] = t;
    }
  for (int k = 0; k < 4; k++)
    if (ring[k]->root->kind == ring[(k + 1) % 4]->root->kind) return 0;
  double M[4][2];
  for (int k = 0; k < 4; k++) {
    const double a = ring[k]->perim, b = ring[(k + 1) % 4]->perim;
    double gap = b - a;
    if (gap < 0) gap += L;
    zr_perim_pt(c, a + 0.5 * gap, M[k]);
  }
  const double c02[2] = {M[0][0] - M[2][0], M[0][1] - M[2][1]};
  const double c13[2] = {M[1][0] - M[3][0], M[1][1] - M[3][1]};
  double s02 = 0, s13 = 0;
  for (AG_ZERO_LINK *l : ring) {
    s02 += fabs(c02[0] * l->root->duv[0] + c02[1] * l->root->duv[1]);
    s13 += fabs(c13[0] * l->root->duv[0] + c13[1] * l->root->duv[1]);
  }
  const double l02 = hypot(c02[0], c02[1]), l13 = hypot(c13[0], c13[1]);
  s02 = l02 > 0 ? s02 / l02 : 0;
  s13 = l13 > 0 ? s13 / l13 : 0;
  const bool use13 = s13 >= s02;
  const double *Ma = use13 ? M[1] : M[0], *Mb = use13 ? M[3] : M[2];
  const double tol = zr_tol();
  bool neg = false, pos = false;
  for (int k = 0; k < 10; k++) {
    const double s = 0.05 + 0.1 * k;
    double f;
    if (ag_eval_srf_pt((1 - s) * Ma[0] + s * Mb[0], (1 - s) * Ma[1] + s * Mb[1], c->F, &f) < 0)
      continue;
    neg = neg || f < -tol;
    pos = pos || f > tol;
    if (neg && pos) return 0;
  }
  // The entering record of each pair first.
  const auto connect = [&](AG_ZERO_LINK *x, AG_ZERO_LINK *y) {
    if (x->root->kind == -1)
      zr_connect(c, x->root, y->root);
    else
      zr_connect(c, y->root, x->root);
  };
  if (use13) {
    connect(ring[0], ring[1]);
    connect(ring[2], ring[3]);
  } else {
    connect(ring[1], ring[2]);
    connect(ring[3], ring[0]);
  }
  return 1;
}

AG_ZERO_ROOT *ag_zero_pseg_first(const AG_XSS_PSEG *p) { return p ? p->root0 : nullptr; }
AG_ZERO_ROOT *ag_zero_pseg_last(const AG_XSS_PSEG *p) { return p ? p->root1 : nullptr; }

int ag_zero_rslv_entry(AG_XSS_HEADER *work, double tol) {
  (void)tol;
  ag_zero_rslv_release();
  if (!work || !work->srfB || !work->zero_fn || !work->zero_fn->fn) return -1;
  AG_SURFACE *srf = work->srfB;
  int nu = 0, nv = 0;
  ag_srf_nknots(srf, &nu, &nv);
  if (nu < 1 || nv < 1) return -1;
  const size_t n = (size_t)nu * (size_t)nv;
  if (n / (size_t)nu != (size_t)nv || n > SIZE_MAX / sizeof(void *) / 4) return -1;
  double *uk = (double *)ag_mem_alloc(((size_t)nu + 1) * sizeof(double));
  double *vk = (double *)ag_mem_alloc(((size_t)nv + 1) * sizeof(double));
  zr.cells = (AG_ZERO_CELL **)ag_mem_zalloc(n * sizeof(AG_ZERO_CELL *));
  zr.fpatch = (AG_SURFACE **)ag_mem_zalloc(n * sizeof(AG_SURFACE *));
  zr.spatch = (AG_SURFACE **)ag_mem_zalloc(n * sizeof(AG_SURFACE *));
  zr.built = 1;
  zr.nu = nu, zr.nv = nv;
  zr.work = work;
  zr.srf = srf;
  zr.failed = 0;
  if (!uk || !vk || !zr.cells || !zr.fpatch || !zr.spatch) {
    ag_mem_free(&uk);
    ag_mem_free(&vk);
    return zr_fail();
  }
  ag_srf_knots(srf, uk, vk);
  zr.u_end = uk[nu];
  zr.v_end = vk[nv];
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++)
      zr.cells[(size_t)i * nv + j] = zr_cell_new(uk[i], vk[j], uk[i + 1], vk[j + 1], nullptr,
                                                 (int)((size_t)i * nv + j));
  AG_SNODE *cursor = srf->node;
  AG_SURFACE *spare = nullptr;
  for (int j = 0; j < nv && !zr.failed; j++) {
    for (int i = 0; i < nu && !zr.failed; i++) {
      const size_t k = (size_t)i * nv + j;
      AG_ZERO_CELL *c = zr.cells[k];
      if (!c) break;
      ag_find_srf_span(0.5 * (c->u_lo + c->u_hi), 0.5 * (c->v_lo + c->v_hi), srf);
      // The span patch is made in the spare one a dropped span left.
      int st = 0;
      AG_SURFACE *S = spare ? ag_srf_span_bibez(srf, spare, &st) : nullptr;
      if (S)
        spare = nullptr;
      else
        S = ag_srf_span_bibez(srf, nullptr, &(st = 0));
      AG_SURFACE *F = S ? work->zero_fn->fn(S, work->zero_fn->data) : nullptr;
      if (!S || !F) {
        ag_db_srf(&S);
        zr.failed = 1;
        break;
      }
      // A span where F keeps one sign by more than the tolerance at every
      // control value has no root on its corners, edges or inside: its
      // patches go at once (the span patch is kept as the spare), and the
      // cell stays without one.
      double flo, fhi;
      zr_range(F, &flo, &fhi);
      if (flo > zr_tol() || fhi < -zr_tol()) {
        ag_db_srf(&F);
        if (!spare)
          spare = S;
        else
          ag_db_srf(&S);
        continue;
      }
      zr_divide_collapsed(F, S, flo, fhi);
      zr.spatch[k] = S;
      zr.fpatch[k] = F;
      c->F = F;
      ag_srf_reparam_u(F, c->u_lo, c->u_hi);
      ag_srf_reparam_v(F, c->v_lo, c->v_hi);
      ag_srf_box(F);
      AG_ZERO_CELL *right = zr_top(i + 1, j), *up = zr_top(i, j + 1);
      if (i == 0) {
        if (j == 0) zr_corner(i, j, 0, 0);
        zr_corner(i, j, 0, 1);
        zr_edge_roots(F, S, 0, 0, 1, c->u_lo, c->v_lo, c->v_hi, nullptr, c);
      }
      if (j == 0) {
        zr_corner(i, j, 1, 0);
        zr_edge_roots(F, S, 1, 0, 1, c->v_lo, c->u_lo, c->u_hi, nullptr, c);
      }
      zr_corner(i, j, 1, 1);
      zr_edge_roots(F, S, 0, 1, 1, c->u_hi, c->v_lo, c->v_hi, c, right);
      zr_edge_roots(F, S, 1, 1, 1, c->v_hi, c->u_lo, c->u_hi, c, up);
    }
  }
  srf->node = cursor;
  ag_db_srf(&spare);
  ag_mem_free(&uk);
  ag_mem_free(&vk);
  if (zr.failed) return zr_fail();
  return 0;
}

int ag_zero_rslv_cells(AG_XSS_HEADER *work) {
  if (!zr.built || !work || work != zr.work) return -1;
  for (int j = 0; j < zr.nv && !zr.failed; j++)
    for (int i = 0; i < zr.nu && !zr.failed; i++) zr_resolve(zr_top(i, j), 0);
  if (zr.failed) return zr_fail();
  return 0;
}

void ag_zero_rslv_release(void) {
  if (!zr.built) return;
  const size_t n = (size_t)zr.nu * (size_t)zr.nv;
  for (size_t k = 0; k < n; k++) {
    if (zr.cells) {
      AG_ZERO_CELL *c = zr.cells[k];
      if (c) {
        zr_free_links(c);
        c->F = nullptr;  // freed below as the span's scalar patch
        ag_mem_free(&c);
      }
    }
    if (zr.fpatch) ag_db_srf(&zr.fpatch[k]);
    if (zr.spatch) ag_db_srf(&zr.spatch[k]);
  }
  ag_mem_free(&zr.cells);
  ag_mem_free(&zr.fpatch);
  ag_mem_free(&zr.spatch);
  zr = ZrState();
}
