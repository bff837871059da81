/* ag_tube.cpp: tube surfaces, the sweep of a circular arc whose centre
 * runs along a rail on a base surface, in the plane normal to the rail:
 * special surfaces whose evaluator, box and free callbacks give the true
 * tube, the control net only a coarse carrier.  The side test of a point
 * against a curve on a face rests on the same frame.  Not here: the
 * derivative algebra (spline/ag_drv_nrm.cpp). */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff.h"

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

namespace {

/* The tube's frame at u to order p in u: the rail's point R (orders
 * 0..p), the radius times the base normal, rN, and rB = T x rN, so that
 * the tube is R + cos v rB + sin v rN.  0 done; 1 as ag_tube_eval. */
int tube_frame(AG_SURFACE *srf, double u, int p, double (*Rv)[3], double (*Nv)[3], double (*Bv)[3]) {
  AG_TUBE_DATA *d = tube_data(srf);
  if (!d || p < 0 || p > AG_TUBE_MAX_ORDER) return 1;
  double dom[4];
  if (ag_srf_domain(srf, dom) != 0) return 1;
  u = fmin(fmax(u, dom[0]), dom[2]);
  const int q1 = p + 1;
  // The rail on the base, the base's frame there and the rail's chain.
  AG_CPOINT uvn[AG_TUBE_MAX_ORDER + 2], Rn[AG_TUBE_MAX_ORDER + 2];
  double uvv[AG_TUBE_MAX_ORDER + 2][3] = {};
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
  double Tv[AG_TUBE_MAX_ORDER + 1][3], Uv[AG_TUBE_MAX_ORDER + 1][3], Vv[AG_TUBE_MAX_ORDER + 1][3];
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
  return 0;
}

}  // namespace

int ag_tube_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D) {
  if (!D || nu < 0 || nv < 0 || nu > AG_TUBE_MAX_ORDER || nv > AG_TUBE_MAX_ORDER) return 1;
  double dom[4];
  if (!tube_data(srf) || ag_srf_domain(srf, dom) != 0) return 1;
  v = fmin(fmax(v, dom[1]), dom[3]);
  double Rv[AG_TUBE_MAX_ORDER + 2][3] = {}, Nv[AG_TUBE_MAX_ORDER + 1][3], Bv[AG_TUBE_MAX_ORDER + 1][3];
  if (tube_frame(srf, u, nu, Rv, Nv, Bv) != 0) return 1;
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

int ag_tube_frame(AG_SURFACE *srf, double u, double C[3], double B[3], double N[3]) {
  double Rv[2][3] = {}, Nv[1][3], Bv[1][3];
  if (!C || !B || !N || tube_frame(srf, u, 0, Rv, Nv, Bv) != 0) return 1;
  ag_v_copy(Rv[0], C, 3);
  ag_v_copy(Bv[0], B, 3);
  ag_v_copy(Nv[0], N, 3);
  return 0;
}

void ag_tube_frame_pt(const double C[3], const double B[3], const double N[3], double v, double P[3]) {
  double c, s;
  trig_drv(v, 0, &c, &s);
  for (int x = 0; x < 3; x++) P[x] = c * B[x] + s * N[x] + C[x];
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
 * The half tube's carrier
 * ------------------------------------------------------------------------ */
AG_SURFACE *ag_srf_blend_rails(AG_SURFACE *tube, int n, int m, int *status) {
  int s0 = 0;
  if (!status) status = &s0;
  *status = AG_TUBE_RAILS_BAD_INPUT;
  double dom[4];
  if (!tube || tube->dim != 3 || ag_srf_domain(tube, dom) != 0) return nullptr;
  if (!(dom[2] > dom[0]) || !(dom[3] > dom[1])) return nullptr;
  if (n < 2) n = 2;
  if (m < 1) m = 1;
  std::vector<double> pts((size_t)(m + 1) * (size_t)n * 3);
  for (int j = 0; j <= m; j++)
    for (int i = 0; i < n; i++)
      if (ag_eval_srf_pt(ag_tube_rails_u(dom, n, i), ag_tube_rails_v(dom, m, j), tube,
                         &pts[((size_t)j * n + i) * 3]) < 0) {
        *status = AG_TUBE_RAILS_EVAL;
        return nullptr;
      }
  return ag_srf_blend_rails_pts(tube, n, m, pts.data(), status);
}

double ag_tube_rails_u(const double dom[4], int n, int i) {
  return i == n - 1 ? dom[2] : dom[0] + (dom[2] - dom[0]) * i / (n - 1);
}

double ag_tube_rails_v(const double dom[4], int m, int j) {
  return j == m ? dom[3] : dom[1] + (dom[3] - dom[1]) * j / m;
}

AG_SURFACE *ag_srf_blend_rails_pts(AG_SURFACE *tube, int n, int m, const double *pts, int *status) {
  int s0 = 0;
  if (!status) status = &s0;
  *status = AG_TUBE_RAILS_BAD_INPUT;
  double dom[4];
  if (!tube || !pts || tube->dim != 3 || n < 2 || m < 1 || ag_srf_domain(tube, dom) != 0) return nullptr;
  if (!(dom[2] > dom[0]) || !(dom[3] > dom[1])) return nullptr;
  std::vector<AG_SPLINE *> rows((size_t)m + 1, nullptr);
  auto free_rows = [&rows]() {
    for (AG_SPLINE *&r : rows) ag_db_bs(&r);
  };
  // A tube's frames at the ends, with their derivatives along u, give
  // every row's end tangents.
  double Rv[2][AG_TUBE_MAX_ORDER + 2][3] = {}, Nv[2][AG_TUBE_MAX_ORDER + 1][3], Bv[2][AG_TUBE_MAX_ORDER + 1][3];
  const bool framed = tube_data(tube) && tube_frame(tube, dom[0], 1, Rv[0], Nv[0], Bv[0]) == 0 &&
                      tube_frame(tube, dom[2], 1, Rv[1], Nv[1], Bv[1]) == 0;
  for (int j = 0; j <= m; j++) {
    const double v = ag_tube_rails_v(dom, m, j);
    // The ends take the tube's own tangents along u (a closed rail's
    // estimated end tangents would bend the rows away from the tube).
    double P0[3], P1[3], T0[3], T1[3], Sv[3];
    bool tangents = false;
    if (framed) {
      double c, s;
      trig_drv(v, 0, &c, &s);
      for (int x = 0; x < 3; x++) {
        T0[x] = c * Bv[0][1][x] + s * Nv[0][1][x] + Rv[0][1][x];
        T1[x] = c * Bv[1][1][x] + s * Nv[1][1][x] + Rv[1][1][x];
      }
      tangents = ag_v_len(T0, 3) > 0 && ag_v_len(T1, 3) > 0;
    } else {
      tangents = ag_eval_srf_d1(dom[0], v, tube, P0, T0, Sv) >= 0 && ag_eval_srf_d1(dom[2], v, tube, P1, T1, Sv) >= 0 &&
                 ag_v_len(T0, 3) > 0 && ag_v_len(T1, 3) > 0;
    }
    AG_CP_LIST *cpl = nullptr;
    int st = 0;
    if (ag_con_cp_list(3, n, pts + (size_t)j * n * 3, &cpl) == 0)
      rows[(size_t)j] = tangents ? ag_cub_interp(cpl, T0, 2, T1, 2, 1, &st)
                                 : ag_cub_interp(cpl, nullptr, 1, nullptr, 1, 1, &st);
    ag_db_cpl(&cpl);
    if (!rows[(size_t)j] || rows[(size_t)j]->m != 3 || rows[(size_t)j]->n != rows[0]->n) {
      free_rows();
      *status = AG_TUBE_RAILS_FIT;
      return nullptr;
    }
    ag_bs_reparam(rows[(size_t)j], dom[0], dom[2]);
  }
  // Uniform interpolation gives every row the same knots.
  std::vector<double> vk((size_t)m + 1);
  for (int j = 0; j <= m; j++) vk[(size_t)j] = ag_tube_rails_v(dom, m, j);
  AG_SPLINE *vline = knot_line(vk.data(), m);
  AG_SURFACE *srf = vline ? ag_bld_srf_kn2bs(3, rows[0], vline) : nullptr;
  ag_db_bs(&vline);
  if (!srf) {
    free_rows();
    *status = AG_TUBE_RAILS_FIT;
    return nullptr;
  }
  AG_SNODE *rowStart = srf->node0;
  for (int j = 0; j <= m && rowStart; j++, rowStart = rowStart->vnext) {
    AG_SNODE *x = rowStart;
    for (AG_CNODE *c = rows[(size_t)j]->node0; c && x; c = c->next, x = x->unext)
      ag_v_copy(c->Pw, x->Pw, 3);
  }
  free_rows();
  ag_srf_box(srf);
  ag_srf_set_props(srf);
  ag_srf_set_sing(srf);
  *status = 0;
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

/* ------------------------------------------------------------------------
 * Offset of a curve on a face
 * ------------------------------------------------------------------------ */
namespace {

/* Tolerances of the tube/face intersection. */
const double kCofEps = 1e-6, kCofFit = 0.001;

/* A one-spline copy of the curve; null for none. */
AG_SPLINE *one_spline(AG_CURVE *c) {
  if (!c || !c->bs0) return nullptr;
  return c->nbs == 1 ? ag_bs_copy(c->bs0, nullptr, nullptr) : ag_crv_to_bs(c);
}

double first_coord_at(AG_SPLINE *bs, double t) {
  double P[3] = {0, 0, 0};
  AG_CURVE *w = ag_crv_from_bs_copy(bs);
  if (!w) return t;
  ag_eval_crv_pt(t, w, P);
  ag_db_crv(&w);
  return P[0];
}

/* Every distinct knot of bs (knot doubles are shared by repeated nodes)
 * replaced by the rail parameter of the tube's p-curve there. */
void knots_to_rail(AG_SPLINE *bs, AG_SPLINE *tube_pc) {
  std::vector<double *> ks;
  for (AG_CNODE *n = ag_bs_first_node(bs); n; n = n->next)
    if (n->t && (ks.empty() || ks.back() != n->t)) ks.push_back(n->t);
  std::vector<double> mapped;
  for (double *k : ks) mapped.push_back(first_coord_at(tube_pc, *k));
  for (size_t i = 0; i < ks.size(); i++) *ks[i] = mapped[i];
  ag_bs_changed(bs);
}

}  // namespace

AG_CURVE *ag_crv_face_offset(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, int side_mode,
                             const double *point, double distance, double tol, int *out_status,
                             int *status) {
  int s0 = 0, e0 = 0;
  if (!out_status) out_status = &s0;
  if (!status) status = &e0;
  *out_status = 0;
  if (!face || !face->srf || !crv || !pcrv) return nullptr;
  int side = side_mode;
  double d = distance;
  if (side_mode >= 2) {
    if (!point) return nullptr;
    side = ag_pt_side_crv_face_d(face, crv, pcrv, point, &d);
    if (side == 2) return nullptr;
  }
  AG_SPLINE *rail = one_spline(pcrv);
  if (!rail) return nullptr;
  const bool back = (side == 0) != (face->flipnorm != 0);
  const double a0 = back ? AG_PI / 2 : -AG_PI / 2, a1 = back ? 1.5 * AG_PI : AG_PI / 2;
  AG_SURFACE *tube = ag_tube_srf(face->srf, rail, 0, nullptr, d, a0, a1);
  ag_db_bs(&rail);
  if (!tube) return nullptr;
  AG_XSS_HEADER *h = ag_bld_xssh(face->srf, tube, kCofEps, kCofFit, nullptr, nullptr, nullptr);
  AG_SPLINE *c3 = nullptr, *cA = nullptr, *cB = nullptr;
  if (h && ag_xss_3cv(h, nullptr, 1, status) == 1) {
    for (AG_XSS_CSEG *c = h->cseg0; c && !c3;) {
      if (c->crv && c->pcrvA && c->pcrvB) {
        c3 = one_spline(c->crv);
        cA = one_spline(c->pcrvA);
        cB = one_spline(c->pcrvB);
        if (!c3 || !cA || !cB) {
          ag_db_bs(&c3), ag_db_bs(&cA), ag_db_bs(&cB);
        }
      }
      c = c->next == h->cseg0 ? nullptr : c->next;
    }
  }
  ag_ob_delete_as(&h);
  AG_CURVE *out = nullptr;
  if (c3) {
    // Run with the rail, then carry the rail's parameter.
    double S[3] = {0, 0, 0}, E[3] = {0, 0, 0};
    ag_bs_end_pt(cB, 0, S);
    ag_bs_end_pt(cB, 1, E);
    if (E[0] < S[0]) {
      ag_bs_reverse(c3);
      ag_bs_reverse(cA);
      ag_bs_reverse(cB);
    }
    ag_bs_bez_knots(c3);
    ag_bs_bez_knots(cA);
    knots_to_rail(c3, cB);
    knots_to_rail(cA, cB);
    AG_CURVE *K = ag_crv_from_bs(c3);
    AG_CURVE *KA = ag_crv_from_bs(cA);
    c3 = cA = nullptr;
    // The pieces inside the face's loops.
    int st = 0;
    AG_SPLIT_SEG *segs = K ? ag_split_segs_build(face, K, tol, &st) : nullptr;
    for (AG_SPLIT_SEG *g = segs; g && g->next != segs; g = g->next) {
      const double ta = g->s, tb = g->next->s;
      if (tb - ta <= 0.0) continue;
      double uv[3] = {0, 0, 0};
      ag_eval_crv_pt(0.5 * (ta + tb), KA, uv);
      int on = 0;
      if (ag_pt_in_bnds(uv[0], uv[1], face->ob, &on) != 1) continue;
      AG_CURVE *piece = ag_crv_sub(K, ta, tb);
      if (piece) {
        AG_CURVE *joined = ag_crv_concat(out, piece);
        if (joined != piece) ag_db_crv(&piece);
        out = joined;
      }
    }
    ag_db_split_segs(&segs);
    ag_db_crv(&K);
    ag_db_crv(&KA);
  } else {
    *out_status = 1;
  }
  ag_db_bs(&cB);
  ag_db_srf(&tube);
  return out;
}

/* ------------------------------------------------------------------------
 * Extension of a curve on a face to its boundary
 * ------------------------------------------------------------------------ */
namespace {

/* Points of the extension's end within this of the curve's end meet it. */
const double kExtMeet = 1e-6;

void crv_domain(AG_CURVE *c, double *t0, double *t1) {
  *t0 = *c->bs0->node0->t;
  *t1 = *c->bs0->prev->noden->t;
}

}  // namespace

int ag_crv_extend_on_face(AG_FACE *face, AG_CURVE **crv, int end, double tol, int *status) {
  int e0 = 0;
  if (!status) status = &e0;
  if (!face || !face->srf || !crv || !*crv || !(*crv)->bs0 || (end != 0 && end != 1)) return 1;
  AG_CURVE *c = *crv;
  double t0, t1;
  crv_domain(c, &t0, &t1);
  AG_CPOINT nd[2];
  double P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
  ag_frame_link2(nd, nd + 1, P, D);
  if (ag_eval_crv_nd(end ? t1 : t0, 1, c, nd) < 0) return 1;
  if (!end) ag_v_neg(D, D, 3);
  if (!ag_v_unit(D, 3)) return 1;
  double uv[2] = {0, 0};
  if (ag_pt_srf_param(face->srf, P, 0, uv) < 0) return 1;
  int on = 0;
  if (ag_pt_in_bnds(uv[0], uv[1], face->ob, &on) != 1) return 0;
  double N[3];
  if (ag_eval_srf_nrm(uv[0], uv[1], face->srf, N) < 0) return 1;
  // A strip from the line through P along N, running forward along D.
  double L = 0;
  AG_MMBOX *box = face->box ? face->box : face->srf->box;
  if (box)
    for (int k = 0; k < 3; k++) L += box->max[k] - box->min[k];
  if (L <= 0) return 1;
  double A[3], B[3], Cc[3];
  ag_v_add_s(P, -L, N, A, 3);
  ag_v_add_s(A, L, D, B, 3);
  ag_v_add_s(P, L, N, Cc, 3);
  AG_SURFACE *ps = ag_srf_pln_3pt(A, B, Cc);
  AG_FACE *strip = ps ? ag_face_from_srf(ps) : nullptr;
  if (!strip) {
    ag_db_srf(&ps);
    return 1;
  }
  AG_XFF_HEADER *h = ag_bld_xffh(face, strip, nullptr, nullptr, tol);
  int st = 0;
  if (h) ag_x_face_face(h, &st);
  AG_CURVE *ext = nullptr;
  bool ext_starts = false;
  if (h && !st && h->nteAdp) {
    AG_TEDL *d = h->nteAdp;
    do {
      for (AG_TEDGE *te = d->te; te && !ext; te = te->next == d->te ? nullptr : te->next) {
        AG_CURVE *e = ag_te_edge(te);
        if (!e) continue;
        double S[3], E[3];
        ag_crv_end_pt(e, 0, S);
        ag_crv_end_pt(e, 1, E);
        if (ag_v_dist(S, P, 3) <= kExtMeet) {
          ext = ag_crv_copy(e, nullptr);
          ext_starts = true;
        } else if (ag_v_dist(E, P, 3) <= kExtMeet) {
          ext = ag_crv_copy(e, nullptr);
        }
      }
      d = d->next;
    } while (!ext && d && d != h->nteAdp);
  }
  ag_db_xffh(&h);
  AG_OB *so = strip;
  ag_ob_delete(&so);
  if (!ext) return 1;
  double e0t, e1t;
  if (end) {
    // The piece starts at P and runs on from the curve's end.
    if (!ext_starts) ag_crv_flip(ext);
    crv_domain(ext, &e0t, &e1t);
    ag_crv_reparam(ext, t1, t1 + (e1t - e0t));
    *crv = ag_crv_concat(c, ext);
    ag_db_crv(&ext);
  } else {
    // The piece ends at P and runs into the curve's start.
    if (ext_starts) ag_crv_flip(ext);
    crv_domain(ext, &e0t, &e1t);
    ag_crv_reparam(ext, t0 - (e1t - e0t), t0);
    AG_CURVE *joined = ag_crv_concat(ext, c);
    if (joined != c) ag_db_crv(&c);
    *crv = joined;
  }
  return 0;
}
