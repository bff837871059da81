/* ag_tube.cpp: tube surfaces, the sweep of a circular arc whose centre
 * runs along a rail on a base surface, in the plane normal to the rail:
 * special surfaces whose evaluator, box and free callbacks give the true
 * tube, the control net only a coarse carrier.  The side test of a point
 * against a curve on a face rests on the same frame.  Not here: the
 * derivative algebra (spline/ag_drv_nrm.cpp). */
#include <math.h>

#include <vector>

#include "ag/ag.h"

/* Sweeps up to this angle (pi + 0.001) take one v span, longer ones two:
 * a half turn of exactly pi, which callers pass, stays one span. */
#define AG_TUBE_ONE_SPAN_SWEEP 3.142592653589793
/* Highest orders of the evaluator in either parameter. */
#define AG_TUBE_MAX_ORDER 3

/* The tube's own data: copies of what it was built from, so that the tube
 * outlives them; shared by the copies of the tube. */
struct AG_TUBE_DATA {
  double radius;
  AG_SURFACE *base;
  AG_SPLINE *rail;   /* 2-D, in the base's parameter space, or null */
  int side;          /* the base's side when there is no rail */
  AG_SPLINE *rfunc;  /* radius as the first coordinate over u, or null */
};

namespace {

AG_TUBE_DATA *tube_data(AG_SURFACE *srf) {
  AG_SPEC_PROP *p = ag_srf_spec_prop(srf);
  if (!p) return nullptr;
  AG_SPEC_PROP *o = p->owner ? p->owner : p;
  return static_cast<AG_TUBE_DATA *>(o->data);
}

void free_data(AG_TUBE_DATA **d) {
  if (!*d) return;
  ag_db_srf(&(*d)->base);
  ag_db_bs(&(*d)->rail);
  ag_db_bs(&(*d)->rfunc);
  ag_mem_free(d);
}

/* A degree-1 spline over the given knots (dim 1, points unused). */
AG_SPLINE *knot_line(const double *t, int n) {
  AG_SPLINE *bs = ag_bld_bs_kn(1, nullptr, nullptr, 0, 1, n, 0, 0, 1);
  if (!bs) return nullptr;
  int k = 0;
  for (AG_CNODE *x = bs->node0; x && k <= n; x = x->next, k++) {
    *x->t = t[k];
    x->Pw[0] = 0.0;
  }
  return bs;
}

/* The distinct knots of the base along the side (u for sides 0 and 2, v
 * for 1 and 3) into a degree-1 spline. */
AG_SPLINE *side_knot_line(AG_SURFACE *base, int side) {
  const bool along_u = (side == 0 || side == 2);
  double dom[4];
  if (ag_srf_domain(base, dom) != 0) return nullptr;
  const double end = along_u ? dom[2] : dom[3];
  std::vector<double> t;
  for (AG_SNODE *x = base->node0; x; x = along_u ? x->unext : x->vnext) {
    const double k = along_u ? *x->u : *x->v;
    if (t.empty() || k != t.back()) t.push_back(k);
    if (k >= end) break;
  }
  if (t.size() < 2) return nullptr;
  return knot_line(t.data(), (int)t.size() - 1);
}

/* The rail's (u, v) and its derivatives to order n at t into uv. */
bool rail_chain(const AG_TUBE_DATA *d, double t, int n, AG_DRV_CNODE *uv) {
  if (d->rail) return ag_eval_crv_w(t, n, d->rail, uv) >= 0;
  double dom[4];
  if (ag_srf_domain(d->base, dom) != 0) return false;
  AG_DRV_CNODE *c = uv;
  for (int k = 0; k <= n && c; k++, c = c->next) c->P[0] = c->P[1] = 0.0;
  double *P0 = uv->P, *P1 = n >= 1 ? uv->next->P : nullptr;
  switch (d->side) {
    case 0: P0[0] = t, P0[1] = dom[1]; break;
    case 1: P0[0] = dom[2], P0[1] = t; break;
    case 2: P0[0] = t, P0[1] = dom[3]; break;
    default: P0[0] = dom[0], P0[1] = t; break;
  }
  if (P1) {
    P1[0] = (d->side == 0 || d->side == 2) ? 1.0 : 0.0;
    P1[1] = 1.0 - P1[0];
  }
  return true;
}

/* The radius and its derivatives to order n at t. */
bool radius_chain(const AG_TUBE_DATA *d, double t, int n, double *r) {
  for (int k = 0; k <= n; k++) r[k] = 0.0;
  if (!d->rfunc) {
    r[0] = d->radius;
    return true;
  }
  AG_CPOINT nodes[AG_TUBE_MAX_ORDER + 1];
  double v[AG_TUBE_MAX_ORDER + 1][3] = {};
  AG_DRV_CNODE *c = ag_frame_chain_init(nodes, &v[0][0], n, 3);
  if (!c || ag_eval_crv_w(t, n, d->rfunc, c) < 0) return false;
  for (int k = 0; k <= n; k++) r[k] = v[k][0];
  return true;
}

/* The j-th derivatives of cos and sin at v. */
void trig_drv(double v, int j, double *c, double *s) {
  const double cv = cos(v), sv = sin(v);
  static const int cs[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};  // d^j cos = a cos + b sin
  const int *q = cs[j % 4];
  *c = q[0] * cv + q[1] * sv;
  // d^j sin = d^j cos shifted by one: sin = -d cos.
  const int *p = cs[(j + 1) % 4];
  *s = -(p[0] * cv + p[1] * sv);
}

}  // namespace

int ag_tube_free(void **word) {
  AG_SPEC_PROP *r = word ? static_cast<AG_SPEC_PROP *>(*word) : nullptr;
  if (!r) return 0;
  AG_TUBE_DATA *d = static_cast<AG_TUBE_DATA *>(r->data);
  free_data(&d);
  r->data = nullptr;
  return 0;
}

static void tube_free_cb(void **word) { ag_tube_free(word); }

int ag_tube_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D) {
  AG_TUBE_DATA *d = tube_data(srf);
  if (!d || !D || nu < 0 || nv < 0 || nu > AG_TUBE_MAX_ORDER || nv > AG_TUBE_MAX_ORDER) return 1;
  double dom[4];
  if (ag_srf_domain(srf, dom) != 0) return 1;
  u = fmin(fmax(u, dom[0]), dom[2]);
  v = fmin(fmax(v, dom[1]), dom[3]);
  const int p = nu, q1 = p + 1;
  // The rail on the base, the base's frame there and the rail's chain.
  AG_CPOINT uvn[AG_TUBE_MAX_ORDER + 2], Rn[AG_TUBE_MAX_ORDER + 2];
  double uvv[AG_TUBE_MAX_ORDER + 2][3] = {}, Rv[AG_TUBE_MAX_ORDER + 2][3] = {};
  AG_DRV_CNODE *uv = ag_frame_chain_init(uvn, &uvv[0][0], q1, 3);
  AG_DRV_CNODE *R = ag_frame_chain_init(Rn, &Rv[0][0], q1, 3);
  if (!rail_chain(d, u, q1, uv)) return 1;
  AG_FRAME_O5 F;
  AG_DRV_NODE *S = ag_frame_init_o5(&F);
  if (ag_eval_srf(uvv[0][0], uvv[0][1], q1, q1, d->base, S) < 0) return 1;
  if (ag_drv_srf_pcrv(uv, S, R, q1, 3) != 0) return 1;
  // T, the unit tangent, from R' (orders 0..p).
  AG_CPOINT Tn[AG_TUBE_MAX_ORDER + 1], Un[AG_TUBE_MAX_ORDER + 1], Vn[AG_TUBE_MAX_ORDER + 1],
      Nn[AG_TUBE_MAX_ORDER + 1], Bn[AG_TUBE_MAX_ORDER + 1];
  double Tv[AG_TUBE_MAX_ORDER + 1][3], Uv[AG_TUBE_MAX_ORDER + 1][3], Vv[AG_TUBE_MAX_ORDER + 1][3],
      Nv[AG_TUBE_MAX_ORDER + 1][3], Bv[AG_TUBE_MAX_ORDER + 1][3];
  AG_DRV_CNODE *T = ag_frame_chain_init(Tn, &Tv[0][0], p, 3);
  AG_DRV_CNODE *Su = ag_frame_chain_init(Un, &Uv[0][0], p, 3);
  AG_DRV_CNODE *Sv = ag_frame_chain_init(Vn, &Vv[0][0], p, 3);
  AG_DRV_CNODE *N = ag_frame_chain_init(Nn, &Nv[0][0], p, 3);
  AG_DRV_CNODE *B = ag_frame_chain_init(Bn, &Bv[0][0], p, 3);
  for (int k = 0; k <= p; k++) ag_v_copy(Rv[k + 1], Tv[k], 3);
  if (ag_drv_chain_unit(T, T, p, 3) != 0) return 1;
  // Su and Sv along the rail, their cross product and its unit chain.
  if (ag_drv_srf_pcrv(uv, S->unext, Su, p, 3) != 0 || ag_drv_srf_pcrv(uv, S->vnext, Sv, p, 3) != 0)
    return 1;
  if (ag_drv_chain_cross(Su, Sv, N, p) != 0 || ag_drv_chain_unit(N, N, p, 3) != 0) return 1;
  double r[AG_TUBE_MAX_ORDER + 1];
  if (!radius_chain(d, u, p, r)) return 1;
  if (ag_drv_chain_scale(r, N, N, p, 3) != 0) return 1;  // r N
  if (ag_drv_chain_cross(T, N, B, p) != 0) return 1;     // r B = T x r N
  const int m = nu > nv ? nu : nv;
  int k = 0;
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= nu && i + j <= m; i++, k++) {
      if (!D[k]) continue;
      double c, s;
      trig_drv(v, j, &c, &s);
      for (int x = 0; x < 3; x++) D[k][x] = c * Bv[i][x] + s * Nv[i][x] + (j == 0 ? Rv[i][x] : 0.0);
    }
  return 0;
}

int ag_tube_box(AG_SURFACE *srf, int mode, AG_MMBOX *box) {
  AG_TUBE_DATA *d = tube_data(srf);
  if (!d || !box) return 1;
  double dom[4];
  if (ag_srf_domain(srf, dom) != 0) return 1;
  double va = dom[1], vb = dom[3], ua = dom[0], ub = dom[2];
  if (mode == 1 && srf->node && srf->node->unext && srf->node->vnext) {
    ua = *srf->node->u;
    ub = *srf->node->unext->u;
    va = *srf->node->v;
    vb = *srf->node->vnext->v;
  }
  // The iso curves at the arc's ends, then grown by the arc's sagitta.
  bool first = true;
  const bool closed = mode == 0 && srf->formv > 0;
  for (int e = 0; e < (closed ? 1 : 2); e++) {
    AG_SPLINE *iso = ag_srf_iso_bs_spec(srf, nullptr, 1, e ? vb : va);
    if (!iso) return 1;
    AG_SPLINE *part = (mode == 1) ? ag_bs_sub(ua, ub, iso) : nullptr;
    AG_MMBOX *b = ag_bs_box(part ? part : iso);
    if (b) {
      if (first)
        ag_box_copy(b, box, 3);
      else
        ag_box_union(box, b, box, 3);
      first = false;
    }
    ag_db_bs(&part);
    ag_db_bs(&iso);
  }
  if (first) return 1;
  double r = d->radius;
  if (d->rfunc) {
    AG_MMBOX *rb = ag_bs_box(d->rfunc);
    if (rb) r = rb->max[0];
  }
  const double grow = fmax(0.0, r * (1.0 - cos(0.5 * (vb - va))));
  for (int c = 0; c < 3; c++) {
    box->min[c] -= grow;
    box->max[c] += grow;
  }
  return 0;
}

static int tube_box_cb(AG_SURFACE *srf, int mode, AG_MMBOX *box) {
  return ag_tube_box(srf, mode, box);
}

AG_SURFACE *ag_tube_srf(AG_SURFACE *base, AG_SPLINE *rail, int side, AG_SPLINE *rfunc,
                        double radius, double a0, double a1) {
  if (!base || base->dim != 3) return nullptr;
  if (!rail && (side < 0 || side > 3)) return nullptr;
  const double sweep = a1 - a0;
  const int nv = sweep < AG_TUBE_ONE_SPAN_SWEEP ? 1 : 2;
  double vk[3] = {a0, nv == 1 ? a1 : a0 + 0.5 * sweep, a1};
  AG_SPLINE *vline = knot_line(vk, nv);
  AG_SPLINE *uline = rail ? nullptr : side_knot_line(base, side);
  if (!vline || (!rail && !uline)) {
    ag_db_bs(&vline);
    ag_db_bs(&uline);
    return nullptr;
  }
  // The carrier takes the rail's u structure (its rational flag ignored).
  AG_SPLINE *ushape = rail ? ag_bs_copy(rail, nullptr, nullptr) : uline;
  if (ushape) ushape->rat = 0;
  AG_SURFACE *srf = ushape ? ag_bld_srf_kn2bs(3, ushape, vline) : nullptr;
  if (rail) ag_db_bs(&ushape);
  ag_db_bs(&uline);
  ag_db_bs(&vline);
  if (!srf) return nullptr;
  AG_TUBE_DATA *d = static_cast<AG_TUBE_DATA *>(ag_mem_zalloc(sizeof(AG_TUBE_DATA)));
  if (!d) {
    ag_db_srf(&srf);
    return nullptr;
  }
  d->radius = radius;
  d->side = side;
  d->base = ag_srf_copy(base, nullptr);
  d->rail = rail ? ag_bs_copy(rail, nullptr, nullptr) : nullptr;
  d->rfunc = rfunc ? ag_bs_copy(rfunc, nullptr, nullptr) : nullptr;
  AG_SPEC_PROP *p = nullptr;
  if (!d->base || (rail && !d->rail) || (rfunc && !d->rfunc) ||
      !(p = ag_srf_spec_prop_new(srf, 0.0, 1, nullptr, d, ag_tube_eval, tube_box_cb,
                                 tube_free_cb)) ||
      ag_prop_add(&srf->prop, p, AG_PROP_SPEC_SRF, (int)sizeof(AG_SPEC_PROP), 1) != 1) {
    free_data(&d);
    ag_db_srf(&srf);
    return nullptr;
  }
  if (ag_srf_spec_refresh(srf) != 0) {
    ag_db_srf(&srf);
    return nullptr;
  }
  return srf;
}

/* ------------------------------------------------------------------------
 * Side of a point against a curve on a face
 * ------------------------------------------------------------------------ */
int ag_pt_side_crv_face_d(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, const double *X,
                          double *dist) {
  if (!face || !face->srf || !crv || !pcrv || !X) return 2;
  double t = 0, Q[3];
  if (ag_pt_crv_param(crv, X, 16, &t) != 0 || ag_eval_crv_pt(t, crv, Q) < 0) return 2;
  AG_CPOINT nodes[2];
  double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 0};
  ag_frame_link2(nodes, nodes + 1, P0, P1);
  if (ag_eval_crv_nd(t, 1, pcrv, nodes) < 0) return 2;
  double P[3], Su[3], Sv[3], N[3], Tn[3], W[3], D[3];
  if (ag_eval_srf_d1(P0[0], P0[1], face->srf, P, Su, Sv) < 0) return 2;
  ag_v_cross(Su, Sv, N);
  if (face->flipnorm) ag_v_neg(N, N, 3);
  ag_v_comb(P1[0], Su, P1[1], Sv, Tn, 3);
  ag_v_cross(N, Tn, W);
  ag_v_sub(X, Q, D, 3);
  if (dist) *dist = ag_v_len(D, 3);
  return ag_v_dot(D, W, 3) >= 0.0 ? 0 : 1;
}

int ag_pt_side_crv_face(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, const double *X) {
  return ag_pt_side_crv_face_d(face, crv, pcrv, X, nullptr);
}
