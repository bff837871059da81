/* ag_pcrv_fit.cpp: a parameter-space spline mapped onto its surface, or
 * onto the surface's offset, as a 3-D curve fitted span by span (the
 * boundaries of offset faces are rebuilt this way); without a surface the
 * spline is refitted by conic spans.  The fitters are ag_pcrv_fit_fn.cpp
 * and ag_cnc_fit.cpp. */
#include <math.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <vector>

#include "ag_cubseg_int.h"
#include "ag_srf_off_int.h"

/* Knots and span ends closer than this are one. */
#define AG_PCRV_KNOT_TOL 1e-10
/* Tangents at most this long are left as they are. */
#define AG_PCRV_TAN_MIN 1e-6

namespace {

/* (u, v) and (u', v') of the callback's span at t. */
bool span_uv(AG_PCRV_FIT_CB *cb, double t, double *uv, double *duv) {
  AG_CPOINT D[2];
  double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 0};
  ag_frame_link2(D, D + 1, P0, P1);
  if (ag_eval_crv_w(t, 1, cb->span, D) < 0) return false;
  uv[0] = P0[0];
  uv[1] = P0[1];
  duv[0] = P1[0];
  duv[1] = P1[1];
  return true;
}

/* Highest degree the plain second-order evaluation takes. */
#define AG_PCRV_PLAIN_DEG 7

void unit_unless_short(double *T) {
  if (sqrt(ag_off_dot3(T, T)) > AG_PCRV_TAN_MIN) ag_off_unit3(T);
}

/* One step of the Cox-de Boor recurrence in place, degree k-1 values to
 * degree k, and the same step differentiating: the steps of
 * ag_bs_basis_d, operation for operation, here so that the loops of a
 * fixed degree unroll (ag_bs_basis_all takes the same steps out of line,
 * at about 2.7 times the cost on a cubic). */
inline void raise_degree(const double *U, int k, double t, double *N) {
  for (int i = k; i >= 0; i--) {
    double v = 0.0;
    if (i != 0) v = ((t - U[i - k]) / (U[i] - U[i - k])) * N[i - 1];
    if (i != k) v = ((U[i + 1] - t) / (U[i + 1] - U[i + 1 - k])) * N[i] + v;
    N[i] = v;
  }
}
inline void raise_derivative(const double *U, int k, double *N) {
  for (int i = k; i >= 0; i--) {
    double v = 0.0;
    if (i != 0) v = N[i - 1] / (U[i] - U[i - k]);
    if (i != k) v = v - N[i] / (U[i + 1] - U[i + 1 - k]);
    N[i] = k * v;
  }
}

/* ag_bs_basis_d of orders 0, 1 and 2 at once (degree m >= 1): the three
 * share their first m - 2 degree steps, and orders 0 and 1 one more, which
 * are taken once; every value is the one the three calls give.  M the
 * degree when fixed (the loops unroll), 0 to take m. */
template <int M>
void basis_012(const double *U, int m_rt, double t, double (*N)[AG_PCRV_PLAIN_DEG + 1]) {
  const int m = M ? M : m_rt;
  double W[AG_PCRV_PLAIN_DEG + 1];
  W[0] = 1.0;
  for (int k = 1; k <= m - 2; k++) raise_degree(U, k, t, W);
  if (m >= 2) {
    for (int i = 0; i <= m - 2; i++) N[2][i] = W[i];
    raise_derivative(U, m - 1, N[2]);
    raise_derivative(U, m, N[2]);
    raise_degree(U, m - 1, t, W);
  } else {
    for (int i = 0; i <= m; i++) N[2][i] = 0.0;
  }
  for (int i = 0; i <= m - 1; i++) N[1][i] = N[0][i] = W[i];
  raise_derivative(U, m, N[1]);
  raise_degree(U, m, t, N[0]);
}

/* The tensor sums of plain_srf_d2 over the net C with the bases Nu, Nv
 * (orders 0 to 2 each) into B; MU, MV the degrees when fixed, 0 to take
 * mu, mv. */
template <int MU, int MV>
void tensor_d2(int mu_rt, int mv_rt, const double *const (*C)[AG_PCRV_PLAIN_DEG + 1],
               const double (*Nu)[AG_PCRV_PLAIN_DEG + 1], const double (*Nv)[AG_PCRV_PLAIN_DEG + 1],
               double (*B)[3]) {
  const int mu = MU ? MU : mu_rt, mv = MV ? MV : mv_rt;
  for (int k = 0; k < 6; k++) B[k][0] = B[k][1] = B[k][2] = 0.0;
  for (int b = 0; b <= mv; b++) {
    double R[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // u orders 0..2
    for (int a = 0; a <= mu; a++)
      for (int d = 0; d < 3; d++)
        for (int c = 0; c < 3; c++) R[d][c] += Nu[d][a] * C[a][b][c];
    // The outputs by (u order, v order): S, Su, Sv, Suu, Suv, Svv.
    for (int c = 0; c < 3; c++) {
      B[0][c] += Nv[0][b] * R[0][c];
      B[1][c] += Nv[0][b] * R[1][c];
      B[2][c] += Nv[1][b] * R[0][c];
      B[3][c] += Nv[0][b] * R[2][c];
      B[4][c] += Nv[1][b] * R[1][c];
      B[5][c] += Nv[2][b] * R[0][c];
    }
  }
}

#ifdef __SSE2__
/* tensor_d2 of a bicubic with each point's (x, y) in one register and z
 * in another: every lane takes the products and sums of the plain loops
 * in their order, so the values are theirs. */
void tensor_d2_bicubic(const double *const (*C)[AG_PCRV_PLAIN_DEG + 1],
                       const double (*Nu)[AG_PCRV_PLAIN_DEG + 1],
                       const double (*Nv)[AG_PCRV_PLAIN_DEG + 1], double (*B)[3]) {
  // (u order, v order) of each output, as in tensor_d2.
  static const int uo[6] = {0, 1, 0, 2, 1, 0}, vo[6] = {0, 0, 1, 0, 1, 2};
  __m128d bxy[6], bz[6];
  for (int k = 0; k < 6; k++) bxy[k] = bz[k] = _mm_setzero_pd();
#pragma GCC unroll 4
  for (int b = 0; b <= 3; b++) {
    __m128d rxy[3], rz[3];
    for (int d = 0; d < 3; d++) rxy[d] = rz[d] = _mm_setzero_pd();
#pragma GCC unroll 4
    for (int a = 0; a <= 3; a++) {
      const __m128d pxy = _mm_loadu_pd(C[a][b]), pz = _mm_load_sd(C[a][b] + 2);
#pragma GCC unroll 3
      for (int d = 0; d < 3; d++) {
        const __m128d n = _mm_set1_pd(Nu[d][a]);
        rxy[d] = _mm_add_pd(rxy[d], _mm_mul_pd(n, pxy));
        rz[d] = _mm_add_pd(rz[d], _mm_mul_pd(n, pz));
      }
    }
#pragma GCC unroll 6
    for (int k = 0; k < 6; k++) {
      const __m128d n = _mm_set1_pd(Nv[vo[k]][b]);
      bxy[k] = _mm_add_pd(bxy[k], _mm_mul_pd(n, rxy[uo[k]]));
      bz[k] = _mm_add_pd(bz[k], _mm_mul_pd(n, rz[uo[k]]));
    }
  }
  for (int k = 0; k < 6; k++) {
    _mm_storeu_pd(B[k], bxy[k]);
    _mm_store_sd(B[k] + 2, bz[k]);
  }
}
#endif

/* S, Su, Sv, Suu, Suv, Svv of an open polynomial surface with no special
 * evaluator at (u, v) into B, from the basis and its derivatives on the
 * span the evaluator's search finds: false for any other surface or a
 * broken net (the general evaluator then answers). */
bool plain_srf_d2(AG_SURFACE *s, double u, double v, double (*B)[3]) {
  if (!s || !s->node0 || s->dim != 3 || s->ratu || s->ratv || s->formu > 0 || s->formv > 0 ||
      (s->prop && ag_srf_has_prop(s)) || s->mu < 1 || s->mv < 1 || s->mu > AG_PCRV_PLAIN_DEG ||
      s->mv > AG_PCRV_PLAIN_DEG)
    return false;
  ag_find_srf_span(u, v, s);
  const AG_SNODE *X = s->node;
  const int mu = s->mu, mv = s->mv;
  // The knots about the span, U[0] and U[1] its ends (as the core reads
  // them: to the left along X's row, to the right with the points).
  double Ku[2 * AG_PCRV_PLAIN_DEG], Kv[2 * AG_PCRV_PLAIN_DEG];
  double *U = Ku + mu - 1, *V = Kv + mv - 1;
  const AG_SNODE *x = X;
  for (int k = 0; k > -mu; k--, x = x->uprev) {
    if (!x || !x->u) return false;
    U[k] = *x->u;
  }
  x = X;
  for (int k = 0; k > -mv; k--, x = x->vprev) {
    if (!x || !x->v) return false;
    V[k] = *x->v;
  }
  const double *C[AG_PCRV_PLAIN_DEG + 1][AG_PCRV_PLAIN_DEG + 1];
  const AG_SNODE *row = X;
  for (int b = 0; b <= mv; b++, row = row->vnext) {
    if (!row || !row->v) return false;
    if (b > 0 && b <= mv) V[b] = *row->v;
    x = row;
    for (int a = 0; a <= mu; a++, x = x->unext) {
      if (!x || !x->Pw || !x->u) return false;
      if (b == 0 && a > 0) U[a] = *x->u;
      C[a][b] = x->Pw;
    }
  }
  if (!(U[1] > U[0]) || !(V[1] > V[0])) return false;
  double Nu[3][AG_PCRV_PLAIN_DEG + 1], Nv[3][AG_PCRV_PLAIN_DEG + 1];
  if (mu == 3 && mv == 3) {  // the bicubic, unrolled
    basis_012<3>(U, 3, u, Nu);
    basis_012<3>(V, 3, v, Nv);
#ifdef __SSE2__
    tensor_d2_bicubic(C, Nu, Nv, B);
#else
    tensor_d2<3, 3>(3, 3, C, Nu, Nv, B);
#endif
  } else {
    basis_012<0>(U, mu, u, Nu);
    basis_012<0>(V, mv, v, Nv);
    tensor_d2<0, 0>(mu, mv, C, Nu, Nv, B);
  }
  return true;
}

/* The spline's own point and unit tangent at t (the conic refit). */
int own_eval_cb(double t, void *data, double *P, double *T) {
  AG_SPLINE *bs = static_cast<AG_SPLINE *>(data);
  AG_CPOINT D[2];
  double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 0};
  ag_frame_link2(D, D + 1, P0, P1);
  if (ag_eval_crv_w(t, 1, bs, D) < 0) return 1;
  ag_v_copy(P0, P, bs->dim);
  if (T) {
    ag_v_copy(P1, T, bs->dim);
    if (ag_v_len(T, bs->dim) > AG_PCRV_TAN_MIN) ag_v_unit(T, bs->dim);
  }
  return 0;
}

/* Knots are inserted at bs's extremes in the coordinate direction D. */
bool cut_at_extremes(AG_SPLINE *bs, const double *D) {
  AG_EXT_REC *ring = nullptr;
  int failed = 0;
  ag_ext_bs(D, bs, &ring, &failed);
  if (failed) return false;
  std::vector<double> ts;
  for (AG_EXT_REC *r = ring; r; r = r->next) {
    ts.push_back(r->t);
    if (r->next == ring) break;
  }
  ag_ext_bs_free(&ring);
  for (double t : ts)
    if (!ag_bs_t_is_knot(t, bs)) ag_kn_insert(t, 1, bs, AG_PCRV_KNOT_TOL);
  return true;
}

/* The exact image of a degree-1 span on a plane, moved by d n. */
AG_SPLINE *plane_line(AG_PCRV_FIT_CB *cb, double ta, double tb) {
  double P[2][3], Su[3], Sv[3], N[3];
  const double t[2] = {ta, tb};
  for (int k = 0; k < 2; k++) {
    double uv[2], duv[2];
    if (!span_uv(cb, t[k], uv, duv)) return nullptr;
    if (ag_eval_srf_d1(uv[0], uv[1], cb->srf, P[k], Su, Sv) < 0) return nullptr;
    if (cb->d != 0.0) {
      ag_v_cross(Su, Sv, N);
      if (!ag_v_unit(N, 3)) return nullptr;
      ag_v_add_s(P[k], cb->d, N, P[k], 3);
    }
  }
  return ag_bld_line_bs(P[0], P[1], 3);
}

/* The distinct knots of the domain. */
std::vector<double> domain_knots(const AG_SPLINE *bs) {
  std::vector<double> k;
  for (AG_CNODE *n = bs->node0; n; n = n->next) {
    if (k.empty() || *n->t != k.back()) k.push_back(*n->t);
    if (n == bs->noden) break;
  }
  return k;
}

/* The span of bs from ta to tb as a one-span Bezier (a cached record,
 * *cached set) when [ta, tb] is one span of it, else the part of bs
 * between them; null when neither can be had. */
AG_SPLINE *span_of(AG_SPLINE *bs, double ta, double tb, bool *cached) {
  *cached = false;
  for (AG_CNODE *n = bs->node0; n && n != bs->noden; n = n->next)
    if (*n->t == ta && n->next && *n->next->t == tb) {
      AG_CNODE *keep = bs->node;
      bs->node = n;
      AG_SPLINE *b = ag_bs_bez_span(bs, nullptr);
      bs->node = keep;
      if (b) {
        *cached = true;
        return b;
      }
      break;
    }
  return ag_bs_sub(ta, tb, bs);
}

/* The point of the image at one (u, v) and its partials there, from
 * which the tangent along any (u', v') follows. */
struct PcrvPartials {
  double P[3];
  double O[2][3];  // the partials along u and v
  bool sum;        // the tangent as a sum onto zero (else a combination)
};

/* The tangent along (u', v') from the partials (as the evaluators have
 * always formed it), unit unless short. */
void tangent_along(const PcrvPartials &q, const double *duv, double *T) {
  if (q.sum) {
    for (int c = 0; c < 3; c++) T[c] = 0.0;
    for (int a = 0; a < 2; a++)
      for (int c = 0; c < 3; c++) T[c] += duv[a] * q.O[a][c];
  } else {
    for (int c = 0; c < 3; c++) T[c] = duv[0] * q.O[0][c] + duv[1] * q.O[1][c];
  }
  unit_unless_short(T);
}

/* The point and first partials on the surface at (u, v): 0, or 1 when
 * the evaluation fails. */
int srf_partials(const AG_PCRV_FIT_CB *cb, const double *uv, PcrvPartials *q) {
  q->sum = false;
  return ag_eval_srf_d1(uv[0], uv[1], cb->srf, q->P, q->O[0], q->O[1]) < 0 ? 1 : 0;
}

/* The same on the offset. */
int off_partials(const AG_PCRV_FIT_CB *cb, const double *uv, PcrvPartials *q) {
  // The offset's first partials from the base's up to the second: O_a =
  // S_a + d (|N|^2 N_a - (N . N_a) N) / |N|^3 with N = Su x Sv, where the
  // normal is well defined; elsewhere through the derivative algebra,
  // which takes the limit or reports the pole.
  double B[6][3], N[3];
  if (!plain_srf_d2(cb->srf, uv[0], uv[1], B) &&
      ag_eval_srf_d2(uv[0], uv[1], cb->srf, B[0], B[1], B[2], B[3], B[4], B[5]) < 0)
    return 1;
  if (ag_off_cross3_par(B[1], B[2], N) == 0) {
    const double g = ag_off_dot3(N, N), len = sqrt(g);
    double Na[2][3], X[3], Y[3];
    ag_off_cross3(B[3], B[2], X);  // (Su x Sv)_u = Suu x Sv + Su x Suv
    ag_off_cross3(B[1], B[4], Y);
    for (int c = 0; c < 3; c++) Na[0][c] = X[c] + Y[c];
    ag_off_cross3(B[4], B[2], X);  // (Su x Sv)_v = Suv x Sv + Su x Svv
    ag_off_cross3(B[1], B[5], Y);
    for (int c = 0; c < 3; c++) Na[1][c] = X[c] + Y[c];
    const double k = cb->d / (g * len);
    for (int c = 0; c < 3; c++) q->P[c] = B[0][c] + cb->d / len * N[c];
    for (int a = 0; a < 2; a++) {
      const double nn = ag_off_dot3(N, Na[a]);
      for (int c = 0; c < 3; c++) q->O[a][c] = B[1 + a][c] + k * (g * Na[a][c] - nn * N[c]);
    }
    q->sum = true;
    return 0;
  }
  AG_FRAME_O3 S;
  AG_FRAME_O2 O;
  AG_DRV_NODE *s = ag_frame_init_o3(&S), *o = ag_frame_init_o2(&O);
  if (ag_eval_srf(uv[0], uv[1], 2, 2, cb->srf, s) < 0) return 1;
  int status = 0;
  if (ag_fil_fit_entry(s, cb->d, 0, o, 1, 1, &status) != 0 || status) return 1;
  ag_v_copy(o->P, q->P, 3);
  ag_v_copy(o->unext->P, q->O[0], 3);
  ag_v_copy(o->vnext->P, q->O[1], 3);
  q->sum = false;
  return 0;
}

/* The offset point alone at (u, v) (ag_srf_off_pt). */
int off_pt_at(const AG_PCRV_FIT_CB *cb, const double *uv, double *P) {
  double S[3], Su[3], Sv[3], N[3];
  if (ag_eval_srf_d1(uv[0], uv[1], cb->srf, S, Su, Sv) < 0) return 1;
  ag_off_cross3(Su, Sv, N);
  const double len = sqrt(ag_off_dot3(N, N));
  const double f = len >= AG_DRV_EPS ? cb->d / len : cb->d;
  for (int c = 0; c < 3; c++) P[c] = S[c] + f * N[c];
  return 0;
}

}  // namespace

int ag_pcrv_srf_eval_cb(double t, void *data, double *P, double *T) {
  AG_PCRV_FIT_CB *cb = static_cast<AG_PCRV_FIT_CB *>(data);
  if (!T) {
    // The point alone (the plane crossings ask for nothing more).
    AG_CPOINT D[2];
    double Q[3] = {0, 0, 0}, Q1[3] = {0, 0, 0};
    ag_frame_link2(D, D + 1, Q, Q1);
    if (ag_eval_crv_w(t, 0, cb->span, D) < 0) return 1;
    return ag_eval_srf_pt(Q[0], Q[1], cb->srf, P) < 0 ? 1 : 0;
  }
  double uv[2], duv[2];
  PcrvPartials q;
  if (!span_uv(cb, t, uv, duv) || srf_partials(cb, uv, &q)) return 1;
  ag_v_copy(q.P, P, 3);
  tangent_along(q, duv, T);
  return 0;
}

int ag_pcrv_off_eval_cb(double t, void *data, double *P, double *T) {
  AG_PCRV_FIT_CB *cb = static_cast<AG_PCRV_FIT_CB *>(data);
  double uv[2], duv[2];
  if (!span_uv(cb, t, uv, duv)) return 1;
  if (!T) return off_pt_at(cb, uv, P);
  PcrvPartials q;
  if (off_partials(cb, uv, &q)) return 1;
  ag_v_copy(q.P, P, 3);
  tangent_along(q, duv, T);
  return 0;
}

namespace {

/* The partials at a knot of the p-curve: an interval's end is the next
 * one's start, at the same (u, v) to the last bit, so the surface is
 * evaluated there once.  The tangents still come from each interval's
 * own (u', v'), which differ a little where the p-curve is not exactly
 * smooth. */
struct PcrvEnd {
  bool have;
  double uv[2];
  PcrvPartials q;
};

/* The callback of one interval's fit: the record of the callbacks above,
 * the interval and the partials shared with the intervals about it. */
struct PcrvFitCb {
  AG_PCRV_FIT_CB cb;
  AG_PCRV_EVAL_FN eval;  // ag_pcrv_srf_eval_cb or ag_pcrv_off_eval_cb
  int (*partials)(const AG_PCRV_FIT_CB *, const double *, PcrvPartials *);
  double ta, tb;
  PcrvEnd *end;
};

/* The callback of ag_pcrv_fit_fn over the interval: eval's answer, with
 * the partials at the interval's start taken from the last interval's
 * end when (u, v) is the same, and those at its end kept for the next. */
int fit_eval_cb(double t, void *data, double *P, double *T) {
  PcrvFitCb *f = static_cast<PcrvFitCb *>(data);
  if (!T || (t != f->ta && t != f->tb)) return f->eval(t, &f->cb, P, T);
  double uv[2], duv[2];
  if (!span_uv(&f->cb, t, uv, duv)) return 1;
  PcrvEnd *e = f->end;
  PcrvPartials q;
  if (t == f->ta && e->have && memcmp(e->uv, uv, sizeof uv) == 0) {
    q = e->q;
  } else {
    if (f->partials(&f->cb, uv, &q)) return 1;
    if (t == f->tb) {
      e->have = true;
      memcpy(e->uv, uv, sizeof uv);
      e->q = q;
    }
  }
  ag_v_copy(q.P, P, 3);
  tangent_along(q, duv, T);
  return 0;
}

}  // namespace

AG_CURVE *ag_pcrv_fit(AG_SPLINE *bs, AG_SURFACE *srf, double tol, double d, int *err) {
  int e0 = 0;
  if (!err) err = &e0;
  *err = 0;
  if (!bs || bs->form < 0 || !bs->node0 || !bs->noden) return nullptr;
  static const double Du[3] = {1, 0, 0}, Dv[3] = {0, 1, 0};
  if (!cut_at_extremes(bs, Du) || !cut_at_extremes(bs, Dv)) *err = 1;
  AG_CURVE *out = ag_bld_crv(srf ? 3 : bs->dim);
  if (!out) return nullptr;
  const bool plane = srf && (ag_srf_type(srf) == AG_SRF_PLANE || ag_srf_type(srf) == AG_SRF_PLNQUAD);
  static const double Z[3] = {0, 0, 1};
  const std::vector<double> K = domain_knots(bs);
  // ta runs on only past a piece made, so that the interval after a
  // failed one starts where the last piece ended.
  size_t a = 0;
  PcrvEnd end = {};
  for (size_t b = 1; b < K.size(); b++) {
    const double ta = K[a];
    while (b + 1 < K.size() && K[b] - ta < AG_PCRV_KNOT_TOL) b++;
    const double tb = K[b];
    if (tb - ta < AG_PCRV_KNOT_TOL) continue;
    bool cached = false;
    AG_SPLINE *span = span_of(bs, ta, tb, &cached);
    if (!span) {
      *err = 2;
      continue;
    }
    AG_SPLINE *piece = nullptr;
    int e = 0;
    AG_PCRV_FIT_CB cb = {span, srf, d};
    if (srf && plane && span->m == 1) {
      piece = plane_line(&cb, ta, tb);
    } else if (srf) {
      PcrvFitCb f = d != 0.0 ? PcrvFitCb{cb, ag_pcrv_off_eval_cb, off_partials, ta, tb, &end}
                             : PcrvFitCb{cb, ag_pcrv_srf_eval_cb, srf_partials, ta, tb, &end};
      piece = ag_pcrv_fit_fn(ta, tb, fit_eval_cb, &f, tol, &e);
    } else {
      piece = ag_cnc_fit_fn(ta, tb, own_eval_cb, span, span->dim == 3 ? Z : nullptr, tol, &e);
    }
    if (e) *err = 2;
    if (cached) ag_ret_bez(&span);
    else ag_db_bs(&span);
    if (!piece) continue;
    ag_bs_reparam(piece, ta, tb);
    ag_crv_add_bs(out, piece);
    a = b;
  }
  ag_pcrv_fit_rev_set(0);
  if (out->nbs < 1) {
    AG_OB *ob = out;
    ag_ob_delete(&ob);
    return nullptr;
  }
  ag_crv_simplify(out);
  ag_crv_set_form(out);
  return out;
}
