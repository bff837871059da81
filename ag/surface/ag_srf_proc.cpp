/* ag_srf_proc.cpp: the sampled bicubic fit of a surface given by
 * callbacks.  The samples sit on a grid of u and v lines; lines take part
 * in the fit once a sample on them needs it, rows are interpolated in u
 * and the rows' control points in v with Hermite ends from the derivative
 * callbacks, and the midpoints of the fitted lines are checked before the
 * next pass.  The grid lives in the call's own storage, so the routine is
 * re-entrant. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_o_srf.h"
#include "ag_srf_proc.h"

namespace {

/* Node flags: active in the fit, checked within tolerance, to be checked,
 * new or outside tolerance. */
enum { ACTIVE = 1, CHECKED = 2, TO_CHECK = 3, FRESH = 4 };

struct Vec3 {
  double x[3];
};

/* One line of the grid: its value, the derivatives across the domain at
 * its two ends (for a u line the v derivatives at vmin and vmax, for a v
 * line the u derivatives at umin and umax) and whether it is fitted. */
struct Line {
  double value;
  Vec3 lo, hi;
  bool marked;
};

struct Grid {
  AG_SRF_PROC_FN point, du, dv;
  void *data;
  double umin, umax, vmin, vmax;
  std::vector<Line> us, vs;
  std::vector<std::vector<Vec3>> P;   /* P[i][j] at (us[i], vs[j]) */
  std::vector<std::vector<int>> flag;
  Vec3 twist[2][2];                   /* [u end][v end] */
  int status = 0;

  bool call(AG_SRF_PROC_FN f, double u, double v, double *out) {
    out[0] = out[1] = out[2] = 0.0;
    const int r = f(u, v, data, out);
    if (r && !status) status = r;
    return r == 0;
  }
  /* A u line at value with flag f on every row (kept in order). */
  bool ins_u(double value, int f) {
    size_t i = 0;
    while (i < us.size() && us[i].value < value) i++;
    Line L = {value, {}, {}, false};
    if (!call(dv, value, vmin, L.lo.x) || !call(dv, value, vmax, L.hi.x))
      return false;
    std::vector<Vec3> col(vs.size());
    for (size_t j = 0; j < vs.size(); j++)
      if (!call(point, value, vs[j].value, col[j].x)) return false;
    us.insert(us.begin() + (long)i, L);
    P.insert(P.begin() + (long)i, col);
    flag.insert(flag.begin() + (long)i, std::vector<int>(vs.size(), f));
    return true;
  }
  bool ins_v(double value, int f) {
    size_t j = 0;
    while (j < vs.size() && vs[j].value < value) j++;
    Line L = {value, {}, {}, false};
    if (!call(du, umin, value, L.lo.x) || !call(du, umax, value, L.hi.x))
      return false;
    std::vector<Vec3> row(us.size());
    for (size_t i = 0; i < us.size(); i++)
      if (!call(point, us[i].value, value, row[i].x)) return false;
    vs.insert(vs.begin() + (long)j, L);
    for (size_t i = 0; i < us.size(); i++) {
      P[i].insert(P[i].begin() + (long)j, row[i]);
      flag[i].insert(flag[i].begin() + (long)j, f);
    }
    return true;
  }
};

/* A cubic through pts at the knot values (n >= 2), ends from D0 and D1
 * (Hermite, a third of the end span), interior points interpolated. */
AG_SPLINE *proc_bs(const std::vector<Vec3> &pts, const std::vector<double> &t, const double *D0,
                   const double *D1, int *status) {
  const int n = (int)pts.size();
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, n - 1, 0, 0, 1);
  if (!bs) {
    *status = 1;
    return nullptr;
  }
  AG_CNODE *x = bs->node0;
  for (int k = 0; k < n && x; k++, x = x->next) *x->t = t[(size_t)k];
  AG_CNODE *first = bs->node0, *second = first->next, *last = first;
  for (int k = 0; k < n + 1; k++) last = last->next;
  AG_CNODE *before_last = last->prev;
  ag_v_copy(pts.front().x, first->Pw, 3);
  ag_v_copy(pts.back().x, last->Pw, 3);
  ag_v_add_s(first->Pw, (t[1] - t[0]) / 3.0, D0, second->Pw, 3);
  ag_v_add_s(last->Pw, (t[(size_t)n - 2] - t[(size_t)n - 1]) / 3.0, D1, before_last->Pw, 3);
  if (n > 2) {
    AG_CPOINT *rhs = ag_bld_cps(nullptr, nullptr, n - 2, 3);
    if (!rhs) {
      ag_db_bs(&bs);
      *status = 1;
      return nullptr;
    }
    AG_CPOINT *c = rhs;
    for (int k = 1; k <= n - 2; k++, c = c->next) ag_v_copy(pts[(size_t)k].x, c->P, 3);
    bs->node = second->next;
    int st = 0;
    ag_set_bs_coef(bs, n - 2, rhs, 0, 0, &st);
    while (rhs) {
      AG_CPOINT *next = rhs->next;
      ag_mem_free(&rhs->P);
      ag_mem_free(&rhs);
      rhs = next;
    }
    if (st) {
      ag_db_bs(&bs);
      *status = st;
      return nullptr;
    }
  }
  bs->node = bs->node0;
  return bs;
}

/* The k-th control point from node0. */
const double *cp(const AG_SPLINE *bs, int k) {
  const AG_CNODE *x = bs->node0;
  for (int i = 0; i < k; i++) x = x->next;
  return x->Pw;
}

void free_all(std::vector<AG_SPLINE *> &v) {
  for (AG_SPLINE *&bs : v)
    if (bs) ag_db_bs(&bs);
}

/* The fit over the marked lines (see ag_srf_proc). */
AG_SURFACE *fit(Grid &g, int *status) {
  std::vector<size_t> iu, jv;
  for (size_t i = 0; i < g.us.size(); i++)
    if (g.us[i].marked) iu.push_back(i);
  for (size_t j = 0; j < g.vs.size(); j++)
    if (g.vs[j].marked) jv.push_back(j);
  const int n = (int)iu.size(), m = (int)jv.size();
  if (n < 2 || m < 2) {
    *status = 1;
    return nullptr;
  }
  std::vector<double> tu, tv;
  for (size_t i : iu) tu.push_back(g.us[i].value);
  for (size_t j : jv) tv.push_back(g.vs[j].value);
  std::vector<AG_SPLINE *> rows, cols;
  AG_SPLINE *lo = nullptr, *hi = nullptr;
  AG_SURFACE *S = nullptr;
  bool ok = true;
  for (size_t j : jv) {
    std::vector<Vec3> pts;
    for (size_t i : iu) pts.push_back(g.P[i][j]);
    AG_SPLINE *r = proc_bs(pts, tu, g.vs[j].lo.x, g.vs[j].hi.x, status);
    rows.push_back(r);
    if (!r) ok = false;
  }
  // The v derivatives along v = vmin and v = vmax, twists at their ends.
  if (ok) {
    std::vector<Vec3> a, b;
    for (size_t i : iu) {
      a.push_back(g.us[i].lo);
      b.push_back(g.us[i].hi);
    }
    lo = proc_bs(a, tu, g.twist[0][0].x, g.twist[1][0].x, status);
    hi = lo ? proc_bs(b, tu, g.twist[0][1].x, g.twist[1][1].x, status) : nullptr;
    ok = lo && hi;
  }
  for (int k = 0; ok && k < n + 2; k++) {
    std::vector<Vec3> pts;
    for (AG_SPLINE *r : rows) {
      Vec3 q;
      ag_v_copy(cp(r, k), q.x, 3);
      pts.push_back(q);
    }
    AG_SPLINE *c = proc_bs(pts, tv, cp(lo, k), cp(hi, k), status);
    cols.push_back(c);
    if (!c) ok = false;
  }
  if (ok) {
    S = ag_bld_srf_kn2bs(3, rows[0], cols[0]);
    if (!S) {
      int word = 0;
      ag_error_hook(AG_SRF_PROC_ROUTINE, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, &word);
      *status = 1;
    } else {
      for (int k = 0; k < n + 2; k++) {
        AG_SNODE *x = ag_srf_walk(S->node0, k, 0);
        for (int l = 0; l < m + 2 && x; l++, x = x->vnext) ag_v_copy(cp(cols[(size_t)k], l), x->Pw, 3);
      }
    }
  }
  free_all(rows);
  free_all(cols);
  if (lo) ag_db_bs(&lo);
  if (hi) ag_db_bs(&hi);
  return S;
}

/* Lines needed by the fresh samples; then the flags of the pass. */
void mark(Grid &g) {
  const size_t nu = g.us.size(), nv = g.vs.size();
  for (size_t i = 0; i < nu; i++)
    for (size_t j = 0; j < nv; j++) {
      if (g.flag[i][j] != FRESH) continue;
      const bool along_v = (j > 0 && g.flag[i][j - 1] == FRESH) || (j + 1 < nv && g.flag[i][j + 1] == FRESH);
      const bool along_u = (i > 0 && g.flag[i - 1][j] == FRESH) || (i + 1 < nu && g.flag[i + 1][j] == FRESH);
      if (along_v) g.us[i].marked = true;
      if (along_u) g.vs[j].marked = true;
      if (!along_v && !along_u) g.us[i].marked = g.vs[j].marked = true;
    }
  for (size_t i = 0; i < nu; i++)
    for (size_t j = 0; j < nv; j++) {
      if (g.us[i].marked && g.vs[j].marked) g.flag[i][j] = ACTIVE;
      else if (g.flag[i][j] == FRESH) g.flag[i][j] = TO_CHECK;
    }
}

/* Midpoint lines between neighbouring fitted lines. */
bool refine(Grid &g) {
  std::vector<double> nu, nv;
  for (size_t i = 0; i + 1 < g.us.size(); i++)
    if (g.us[i].marked && g.us[i + 1].marked) nu.push_back(0.5 * (g.us[i].value + g.us[i + 1].value));
  for (size_t j = 0; j + 1 < g.vs.size(); j++)
    if (g.vs[j].marked && g.vs[j + 1].marked) nv.push_back(0.5 * (g.vs[j].value + g.vs[j + 1].value));
  for (double u : nu)
    if (!g.ins_u(u, TO_CHECK)) return false;
  for (double v : nv)
    if (!g.ins_v(v, TO_CHECK)) return false;
  return true;
}

/* Checks the samples to be checked against the fit: any outside tol? */
bool check(Grid &g, AG_SURFACE *S, double tol) {
  bool fresh = false;
  for (size_t i = 0; i < g.us.size(); i++)
    for (size_t j = 0; j < g.vs.size(); j++) {
      if (g.flag[i][j] != TO_CHECK) continue;
      double X[3];
      ag_eval_srf_pt(g.us[i].value, g.vs[j].value, S, X);
      if (ag_v_dist2(X, g.P[i][j].x, 3) <= tol * tol) {
        g.flag[i][j] = CHECKED;
      } else {
        g.flag[i][j] = FRESH;
        fresh = true;
      }
    }
  return fresh;
}

}  // namespace

AG_SURFACE *ag_srf_proc(AG_SRF_PROC_FN point, AG_SRF_PROC_FN du, AG_SRF_PROC_FN dv,
                        AG_SRF_PROC_FN twist, const AG_CPOINT *ulist, const AG_CPOINT *vlist,
                        void *data, double tol, int max_refine, int *iterations, int *status) {
  *iterations = 0;
  *status = 0;
  if (!point || !du || !dv || !twist || !ulist || !vlist || !ulist->next || !vlist->next) {
    *status = 1;
    return nullptr;
  }
  Grid g;
  g.point = point;
  g.du = du;
  g.dv = dv;
  g.data = data;
  // The first u and v lines make the root sample; then the other lines.
  const AG_CPOINT *ul = ulist, *vl = vlist;
  while (ul->next) ul = ul->next;
  while (vl->next) vl = vl->next;
  const double umin = ulist->P[0], umax = ul->P[0], vmin = vlist->P[0], vmax = vl->P[0];
  g.umin = umin;
  g.umax = umax;
  g.vmin = vmin;
  g.vmax = vmax;
  Line v0 = {vmin, {}, {}, false}, u0 = {umin, {}, {}, false};
  Vec3 root;
  const bool made = g.call(du, umin, vmin, v0.lo.x) && g.call(du, umax, vmin, v0.hi.x) &&
                    g.call(dv, umin, vmin, u0.lo.x) && g.call(dv, umin, vmax, u0.hi.x) &&
                    g.call(point, umin, vmin, root.x);
  if (!made) {
    *status = g.status;
    return nullptr;
  }
  g.vs.push_back(v0);
  g.us.push_back(u0);
  g.P.push_back({root});
  g.flag.push_back({FRESH});
  for (const AG_CPOINT *c = ulist->next; c; c = c->next)
    if (!g.ins_u(c->P[0], FRESH)) {
      *status = g.status;
      return nullptr;
    }
  for (const AG_CPOINT *c = vlist->next; c; c = c->next)
    if (!g.ins_v(c->P[0], FRESH)) {
      *status = g.status;
      return nullptr;
    }
  const double cu[2] = {umin, umax}, cv[2] = {vmin, vmax};
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++) {
      g.twist[a][b].x[0] = g.twist[a][b].x[1] = g.twist[a][b].x[2] = 0.0;
      const int r = twist(cu[a], cv[b], data, g.twist[a][b].x);
      if (r) {
        *status = r;
        return nullptr;
      }
    }
  AG_SURFACE *S = nullptr;
  for (;;) {
    mark(g);
    if (S) ag_db_srf(&S);
    S = fit(g, status);
    if (!S) return nullptr;
    if (!refine(g)) {
      *status = g.status;
      ag_db_srf(&S);
      return nullptr;
    }
    const int before = (*iterations)++;
    if (before >= max_refine) break;
    if (!check(g, S, tol)) break;
  }
  ag_srf_box(S);
  ag_srf_set_props(S);
  return S;
}
