/* ag_off_srf.cpp: offset surfaces at a signed distance along the base's
 * unit normal: the analytic offsets by type, and the special surface whose
 * evaluator steps along the normal (with the collapsed-side limit normal
 * at poles) and whose box grows the base's net by |d|.  Not here: the
 * analytic offset handlers and the derivative algebra of unit normals. */
#include "ag/ag_off_srf.h"

#include <math.h>

#include <new>
#include <unordered_map>

#include "ag/ag.h"

namespace {

AG_OFF_SRF_DATA *off_data(AG_SURFACE *srf) {
  AG_SPEC_PROP *p = ag_srf_spec_prop(srf);
  if (!p) return nullptr;
  AG_SPEC_PROP *o = p->owner ? p->owner : p;
  return static_cast<AG_OFF_SRF_DATA *>(o->data);
}

/* One span of a polynomial base in power form over its rectangle:
 * S(s, t) = sum c[i][j] s^i t^j with s = (u - u0) / du, t = (v - v0) / dv. */
struct PowSpan {
  double u0, du, v0, dv;
  int mu, mv;
  double c[4][4][3];
};
/* The power forms of the base's spans, keyed by each span's start node. */
typedef std::unordered_map<const AG_SNODE *, PowSpan> PowSpans;

void free_data(AG_OFF_SRF_DATA **d) {
  if (!*d) return;
  ag_db_srf(&(*d)->base);
  delete static_cast<PowSpans *>((*d)->spans);
  ag_mem_free(d);
}

/* The power form of the span at the base's cursor, made on first use;
 * null for a base it does not serve (rational, not 3-D, above bicubic) or
 * a span that cannot be had. */
const PowSpan *pow_span(AG_OFF_SRF_DATA *data) {
  AG_SURFACE *b = data->base;
  if (b->ratu || b->ratv || b->dim != 3 || b->mu > 3 || b->mv > 3 || !b->node) return nullptr;
  const AG_SNODE *key = b->node;
  if (!key->unext || !key->vnext) return nullptr;
  PowSpans *spans = static_cast<PowSpans *>(data->spans);
  if (!spans && !(data->spans = spans = new (std::nothrow) PowSpans())) return nullptr;
  auto it = spans->find(key);
  if (it != spans->end()) return &it->second;
  AG_SURFACE *bez = ag_get_bibez(b->mu, b->mv, 0, 0, 3);
  int st = 0;
  if (!bez || !ag_srf_span_bibez(b, bez, &st) || st || !ag_srf_bez_to_pow(bez)) {
    if (bez) ag_ret_bibez(&bez);
    return nullptr;
  }
  PowSpan p = {};
  p.u0 = *key->u;
  p.du = *key->unext->u - p.u0;
  p.v0 = *key->v;
  p.dv = *key->vnext->v - p.v0;
  p.mu = b->mu;
  p.mv = b->mv;
  const AG_SNODE *row = bez->node0;
  for (int j = 0; j <= p.mv && row; j++, row = row->vnext) {
    const AG_SNODE *x = row;
    for (int i = 0; i <= p.mu && x; i++, x = x->unext) ag_v_copy(x->Pw, p.c[i][j], 3);
  }
  ag_ret_bibez(&bez);
  if (!(p.du > 0) || !(p.dv > 0)) return nullptr;
  return &spans->emplace(key, p).first->second;
}

/* S, Su, Suu, Sv, Suv, Svv of a power span at (u, v) (the core
 * evaluator's row order for (2, 2)). */
void pow_eval(const PowSpan &p, double u, double v, double S[6][3]) {
  const double s = (u - p.u0) / p.du, t = (v - p.v0) / p.dv;
  // Along s for each row j: the value and two derivatives.
  double R[4][3][3] = {};
  for (int j = 0; j <= p.mv; j++)
    for (int c = 0; c < 3; c++) {
      double f = 0, f1 = 0, f2 = 0;
      for (int i = p.mu; i >= 0; i--) {
        f2 = f2 * s + 2 * f1;
        f1 = f1 * s + f;
        f = f * s + p.c[i][j][c];
      }
      R[j][0][c] = f, R[j][1][c] = f1, R[j][2][c] = f2;
    }
  // Then along t.
  double A[3][3][3] = {};  // [order in s][order in t]
  for (int k = 0; k < 3; k++)
    for (int c = 0; c < 3; c++) {
      double f = 0, f1 = 0, f2 = 0;
      for (int j = p.mv; j >= 0; j--) {
        f2 = f2 * t + 2 * f1;
        f1 = f1 * t + f;
        f = f * t + R[j][k][c];
      }
      A[k][0][c] = f, A[k][1][c] = f1, A[k][2][c] = f2;
    }
  const double hu = 1.0 / p.du, hv = 1.0 / p.dv;
  for (int c = 0; c < 3; c++) {
    S[0][c] = A[0][0][c];
    S[1][c] = A[1][0][c] * hu;
    S[2][c] = A[2][0][c] * hu * hu;
    S[3][c] = A[0][1][c] * hv;
    S[4][c] = A[1][1][c] * hu * hv;
    S[5][c] = A[0][2][c] * hv * hv;
  }
}

void free_cb(void **word) { ag_off_srf_free(word ? static_cast<AG_SPEC_PROP *>(*word) : nullptr); }

int eval_cb(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D) {
  return ag_off_srf_eval(u, v, nu, nv, srf, D);
}

int box_cb(AG_SURFACE *srf, int mode, AG_MMBOX *box) { return ag_off_srf_box(srf, mode, box); }

/* A degree-1 spline over the n + 1 knots t (points zero). */
AG_SPLINE *knot_line(const double *t, int n) {
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 1, n, 0, 0, 1);
  if (!bs) return nullptr;
  int k = 0;
  for (AG_CNODE *x = bs->node0; x && k <= n; x = x->next, k++) {
    *x->t = t[k];
    x->Pw[0] = x->Pw[1] = x->Pw[2] = 0.0;
  }
  return bs;
}

/* The node (i, j) of a frame: i steps along unext, j along vnext. */
AG_DRV_NODE *node_at(AG_DRV_NODE *f, int i, int j) {
  for (int k = 0; k < i && f; k++) f = f->unext;
  for (int k = 0; k < j && f; k++) f = f->vnext;
  return f;
}

/* Frames of total order 1 to 5 in one block, so that a pass can take the
 * one it needs without allocating. */
struct Frames {
  AG_FRAME_O1 o1;
  AG_FRAME_O2 o2;
  AG_FRAME_O3 o3;
  AG_FRAME_O4 o4;
  AG_FRAME_O5 o5;
  AG_DRV_NODE *get(int order) {
    switch (order) {
      case 1: return ag_frame_init_o1(&o1);
      case 2: return ag_frame_init_o2(&o2);
      case 3: return ag_frame_init_o3(&o3);
      case 4: return ag_frame_init_o4(&o4);
      default: return ag_frame_init_o5(&o5);
    }
  }
};

/* Points the base's cursor at the span that matches the carrier's current
 * span (the one holding its midpoint) when that span holds (u, v);
 * otherwise at the span of (u, v). */
void locate_base(AG_SURFACE *carrier, AG_SURFACE *base, double u, double v) {
  const AG_SNODE *c = carrier->node;
  if (c && c->unext && c->vnext) {
    const double ua = *c->u, ub = *c->unext->u, va = *c->v, vb = *c->vnext->v;
    if (u >= ua && u <= ub && v >= va && v <= vb) {
      ag_find_srf_span(0.5 * (ua + ub), 0.5 * (va + vb), base);
      return;
    }
  }
  ag_find_srf_span(u, v, base);
}

/* The collapsed side of the carrier that (u, v) lies on (0 v start, 1 u
 * end, 2 v end, 3 u start), or -1. */
int pole_side(const AG_SURFACE *srf, double u, double v) {
  if (!srf->poleu && !srf->polev) return -1;
  const double u0 = *srf->node0->u, u1 = *srf->noden->u;
  const double v0 = *srf->node0->v, v1 = *srf->noden->v;
  const double tu = fmax(AG_OFF_SRF_SIDE_TOL * (u1 - u0), AG_OFF_SRF_SIDE_MIN);
  const double tv = fmax(AG_OFF_SRF_SIDE_TOL * (v1 - v0), AG_OFF_SRF_SIDE_MIN);
  if ((srf->polev & 1) && fabs(v - v0) < tv) return 0;
  if ((srf->poleu & 2) && fabs(u - u1) < tu) return 1;
  if ((srf->polev & 2) && fabs(v - v1) < tv) return 2;
  if ((srf->poleu & 1) && fabs(u - u0) < tu) return 3;
  return -1;
}

/* One pass of the evaluator.  side < 0: the normal Su x Sv from the base's
 * partials one order higher; a degenerate normal sets *next_side and
 * fails.  side >= 0: the limit normal of a collapsed side from partials two
 * orders higher, Su x Suv for a u side and Suv x Sv for a v side, turned
 * to agree with Su x Sv beside the side (it changes sign across an end
 * side).  On success N holds the offset's partials up to (nu, nv). */
bool offset_pass(AG_SURFACE *carrier, AG_SURFACE *base, double d, double u, double v, int nu,
                 int nv, int side, Frames &bf, AG_DRV_NODE *N, int *next_side) {
  const int m = nu > nv ? nu : nv;
  const int extra = side < 0 ? 1 : 2;
  AG_DRV_NODE *S = bf.get(m + extra);
  if (!ag_eval_srf_frame(u, v, nu + extra, nv + extra, base, S)) return false;
  double sign = 1.0;
  AG_DRV_NODE *a, *b;
  if (side < 0) {
    a = S->unext;
    b = S->vnext;
  } else if (side & 1) {
    a = S->unext;
    b = S->unext->vnext;
  } else {
    a = S->unext->vnext;
    b = S->vnext;
  }
  // Beside a start side the vanishing partial grows with the distance
  // from the side, beside an end side it shrinks: the limit normal of an
  // end side points the other way.
  if (side == 1 || side == 2) sign = -1.0;
  if (ag_drv_su_x_sv(a, b, N, nu, nv) != 0) return false;
  const double n2 = ag_v_len2(N->P, 3);
  if (n2 <= AG_OFF_SRF_EPS) {
    if (side < 0 && next_side) {
      // The vanishing partial names the kind of side; the nearer end of
      // the rectangle says which one.
      const double u0 = *carrier->node0->u, u1 = *carrier->noden->u;
      const double v0 = *carrier->node0->v, v1 = *carrier->noden->v;
      if (ag_v_len2(S->vnext->P, 3) <= ag_v_len2(S->unext->P, 3))
        *next_side = fabs(u - u1) < fabs(u - u0) ? 1 : 3;
      else
        *next_side = fabs(v - v1) < fabs(v - v0) ? 2 : 0;
    }
    return false;
  }
  if (sign < 0.0)
    for (int j = 0; j <= nv; j++)
      for (int i = 0; i <= nu && i + j <= m; i++) {
        AG_DRV_NODE *x = node_at(N, i, j);
        if (x) ag_v_neg(x->P, x->P, 3);
      }
  int st = 0;
  if (ag_drv_unit_nrm(N, N, nu, nv, 3, &st) != 0 || st) return false;
  return ag_drv_offset_add(S, d, N, N, nu, nv, 3) == 0;
}

/* The offset's point and first partials away from collapsed sides, in
 * closed form from the base's partials to order 2: n = N / |N| with N =
 * Su x Sv, n_u = (N_u - n (n . N_u)) / |N| and likewise in v.  false when
 * the base fails to evaluate or the normal is degenerate (the general
 * passes then decide). */
bool offset_d1(AG_OFF_SRF_DATA *data, double u, double v, int nu, int nv, double **D) {
  AG_SURFACE *base = data->base;
  const double d = data->d;
  double S[6][3];
  double *B[6] = {S[0], S[1], S[2], S[3], S[4], S[5]};
  // Row order of (2, 2): S, Su, Suu, Sv, Suv, Svv.
  if (const PowSpan *p = pow_span(data))
    pow_eval(*p, u, v, S);
  else if (ag_eval_srf_core(u, v, 2, 2, base, B) != 0)
    return false;
  const double *Su = S[1], *Suu = S[2], *Sv = S[3], *Suv = S[4], *Svv = S[5];
  double N[3], a[3], b[3], Nu[3], Nv[3];
  ag_v_cross(Su, Sv, N);
  const double l2 = ag_v_len2(N, 3);
  if (l2 <= AG_OFF_SRF_EPS) return false;
  const double l = sqrt(l2);
  double n[3];
  ag_v_scale(1.0 / l, N, n, 3);
  double *out = D[0];
  if (out) ag_v_add_s(S[0], d, n, out, 3);
  if (nu == 0 && nv == 0) return true;
  ag_v_cross(Suu, Sv, a);
  ag_v_cross(Su, Suv, b);
  ag_v_add(a, b, Nu, 3);
  ag_v_cross(Suv, Sv, a);
  ag_v_cross(Su, Svv, b);
  ag_v_add(a, b, Nv, 3);
  const double pu = ag_v_dot(n, Nu, 3), pv = ag_v_dot(n, Nv, 3);
  // Layout of (1, 0): P, Pu; of (0, 1): P, Pv; of (1, 1): P, Pu, Pv.
  double *du = nu ? D[1] : nullptr, *dv = nv ? D[nu ? 2 : 1] : nullptr;
  for (int c = 0; c < 3; c++) {
    if (du) du[c] = Su[c] + d * (Nu[c] - pu * n[c]) / l;
    if (dv) dv[c] = Sv[c] + d * (Nv[c] - pv * n[c]) / l;
  }
  return true;
}

}  // namespace

int ag_eval_srf_frame(double u, double v, int p, int q, AG_SURFACE *base, AG_DRV_NODE *frame) {
  if (!base || !frame || p < 0 || q < 0) return 0;
  const int m = p > q ? p : q;
  double *D[64];
  int k = 0;
  for (int j = 0; j <= q; j++)
    for (int i = 0; i <= p && i + j <= m; i++) {
      AG_DRV_NODE *x = node_at(frame, i, j);
      if (k >= 64) return 0;
      D[k++] = x ? x->P : nullptr;
    }
  return ag_eval_srf_core(u, v, p, q, base, D) == 0 ? 1 : 0;
}

int ag_off_srf_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D) {
  if (!srf || !D || nu < 0 || nv < 0 || nu > AG_OFF_SRF_MAX_ORDER || nv > AG_OFF_SRF_MAX_ORDER)
    return -1;
  AG_OFF_SRF_DATA *data = off_data(srf);
  if (!data || !data->base || !srf->node0 || !srf->noden) return -1;
  AG_SURFACE *base = data->base;
  const double d = data->d;
  u = fmin(fmax(u, *srf->node0->u), *srf->noden->u);
  v = fmin(fmax(v, *srf->node0->v), *srf->noden->v);
  if (nu == 0 && nv == 0) {
    double P[3], N[3];
    if (ag_eval_srf_nrm_d1(u, v, base, P, N) >= 0) {
      if (D[0]) ag_v_add_s(P, d, N, D[0], 3);
      return 0;
    }
  }
  locate_base(srf, base, u, v);
  int side = pole_side(srf, u, v);
  if (side < 0 && nu <= 1 && nv <= 1 && offset_d1(data, u, v, nu, nv, D)) return 0;
  Frames bf;
  AG_FRAME_O3 out;
  AG_DRV_NODE *N = ag_frame_init_o3(&out);
  bool ok = false;
  for (int pass = 0; pass < 2 && !ok; pass++) {
    int next = -1;
    ok = offset_pass(srf, base, d, u, v, nu, nv, side, bf, N, &next);
    if (ok || side >= 0 || next < 0) break;
    side = next;
  }
  const int m = nu > nv ? nu : nv;
  if (ok) {
    int k = 0;
    for (int j = 0; j <= nv; j++)
      for (int i = 0; i <= nu && i + j <= m; i++, k++)
        if (D[k]) ag_v_copy(node_at(N, i, j)->P, D[k], 3);
    return 0;
  }
  // No normal here: the base's own partials, reported as not the offset.
  ag_find_srf_span(u, v, base);
  if (ag_eval_srf_core(u, v, nu, nv, base, D) != 0) return -1;
  return 1;
}

int ag_off_srf_box(AG_SURFACE *srf, int mode, AG_MMBOX *box) {
  AG_OFF_SRF_DATA *data = off_data(srf);
  if (!data || !data->base) return 1;
  if (!box || !srf->node0 || !srf->noden) return 0;
  AG_SURFACE *base = data->base;
  const double g = fabs(data->d);
  const double tol = AG_OFF_SRF_KNOT_TOL;
  if (mode == 0) {
    const bool same = base->node0 && base->noden && base->box &&
                      fabs(*srf->node0->u - *base->node0->u) <= tol &&
                      fabs(*srf->noden->u - *base->noden->u) <= tol &&
                      fabs(*srf->node0->v - *base->node0->v) <= tol &&
                      fabs(*srf->noden->v - *base->noden->v) <= tol;
    if (!same) return ag_srf_box_cp(srf, 0, box);
    for (int c = 0; c < 3; c++) {
      box->min[c] = base->box->min[c] - g;
      box->max[c] = base->box->max[c] + g;
    }
    return 0;
  }
  if (mode != 1) return 0;
  const AG_SNODE *c = srf->node;
  if (!c || !c->unext || !c->vnext) return ag_srf_box_cp(srf, 1, box);
  const double ua = *c->u, ub = *c->unext->u, va = *c->v, vb = *c->vnext->v;
  ag_find_srf_span(0.5 * (ua + ub), 0.5 * (va + vb), base);
  const AG_SNODE *b = base->node;
  if (!b || !b->unext || !b->vnext || fabs(*b->u - ua) > tol || fabs(*b->unext->u - ub) > tol ||
      fabs(*b->v - va) > tol || fabs(*b->vnext->v - vb) > tol)
    return ag_srf_box_cp(srf, 1, box);
  AG_SURFACE *bez = ag_get_bibez(base->mu, base->mv, base->ratu, base->ratv, 3);
  int st = 0;
  if (!bez || !ag_srf_span_bibez(base, bez, &st) || st || ag_srf_box(bez) != 0 || !bez->box) {
    if (bez) ag_ret_bibez(&bez);
    return ag_srf_box_cp(srf, 1, box);
  }
  for (int k = 0; k < 3; k++) {
    box->min[k] = bez->box->min[k] - g;
    box->max[k] = bez->box->max[k] + g;
  }
  ag_ret_bibez(&bez);
  return 0;
}

int ag_off_srf_free(AG_SPEC_PROP *prop) {
  if (!prop) return 0;
  AG_OFF_SRF_DATA *d = static_cast<AG_OFF_SRF_DATA *>(prop->data);
  free_data(&d);
  prop->data = nullptr;
  return 0;
}

AG_SURFACE *ag_off_srf(AG_SURFACE *base, double d, int exact, int *status) {
  (void)status;
  if (!base || base->dim != 3 || !base->node0 || !base->noden) return nullptr;
  if (exact) {
    int st = 0;
    AG_SURFACE *r = nullptr;
    switch (ag_srf_type(base)) {
      case AG_SRF_PLANE:
      case AG_SRF_PLNQUAD: r = ag_srf_off_pln(base, d, &st); break;
      case AG_SRF_CYLINDER: r = ag_srf_off_cyl(base, d, &st); break;
      case AG_SRF_CONE: r = ag_srf_off_cne(base, d, &st); break;
      case AG_SRF_SPHERE: r = ag_srf_off_sph(base, d, &st); break;
      case AG_SRF_TORUS: r = ag_srf_off_tor(base, d, &st); break;
      default: break;
    }
    if (st) {
      ag_db_srf(&r);
      return nullptr;
    }
    if (r) return r;
  }
  // The carrier: one bilinear patch per base span.
  int ku = 0, kv = 0;
  ag_srf_nknots(base, &ku, &kv);
  if (ku < 1 || kv < 1) return nullptr;
  double *uk = static_cast<double *>(ag_mem_alloc(sizeof(double) * (size_t)(ku + kv + 2)));
  if (!uk) return nullptr;
  double *vk = uk + ku + 1;
  ag_srf_knots(base, uk, vk);
  AG_SPLINE *bsu = knot_line(uk, ku), *bsv = knot_line(vk, kv);
  ag_mem_free(&uk);
  AG_SURFACE *srf = (bsu && bsv) ? ag_bld_srf_kn2bs(3, bsu, bsv) : nullptr;
  ag_db_bs(&bsu);
  ag_db_bs(&bsv);
  if (!srf) return nullptr;
  AG_OFF_SRF_DATA *data = static_cast<AG_OFF_SRF_DATA *>(ag_mem_zalloc(sizeof(AG_OFF_SRF_DATA)));
  if (!data) {
    ag_db_srf(&srf);
    return nullptr;
  }
  data->d = d;
  data->base = ag_srf_copy(base, nullptr);
  AG_SPEC_PROP *p = nullptr;
  if (!data->base ||
      !(p = ag_srf_spec_prop_new(srf, 0.0, 1, nullptr, data, eval_cb, box_cb, free_cb)) ||
      ag_prop_add(&srf->prop, p, AG_PROP_SPEC_SRF, (int)sizeof(AG_SPEC_PROP), 1) != 1) {
    free_data(&data);
    ag_db_srf(&srf);
    return nullptr;
  }
  if (ag_srf_spec_refresh(srf) != 0) {
    ag_db_srf(&srf);
    return nullptr;
  }
  return srf;
}
