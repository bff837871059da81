/* ag_srf_off.cpp: a non-rational bicubic approximation of the offset of a
 * general surface (or, at distance 0, of the surface itself): lay out
 * knots from the base, fit rows then columns to points of the true offset,
 * measure the deviation on a bounded sample grid, and refine the knots
 * while the error drops.  The typed offsets of planes, cylinders, cones,
 * spheres and tori are exact elsewhere. */
#include <math.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ag_srf_edit_int.h"
#include "ag_srf_off_int.h"
#include "ag_work.h"

/* Most deviation samples, and the refinement limits. */
#define AG_OFF_MAX_SAMPLES 1000
#define AG_OFF_MAX_REFINE_MISS 16
#define AG_OFF_FIRST_ERROR 999.9

/* The point and first partials of a plain open surface at (u, v) inside
 * a span or on a side of the domain, straight from the evaluator: false
 * elsewhere (on an interior knot, where the side the partials are taken
 * from matters, a periodic form, a special evaluator, a failed
 * evaluation), where the generic evaluation from the first quadrant
 * answers. */
static bool plain_span_eval(double u, double v, AG_SURFACE *s, double *P, double *Su,
                            double *Sv) {
  if (s->formu > 0 || s->formv > 0 || (s->prop && ag_srf_has_prop(s))) return false;
  if (ag_eval_srf_d1(u, v, s, P, Su, Sv) < 0 || !s->node || !s->node->unext || !s->node->vnext)
    return false;
  const AG_SNODE *X = s->node, *n0 = s->node0, *nn = s->noden;
  const bool on_u = (u == *X->u && X->u != n0->u) || (u == *X->unext->u && X->unext->u != nn->u);
  const bool on_v = (v == *X->v && X->v != n0->v) || (v == *X->vnext->v && X->vnext->v != nn->v);
  return !on_u && !on_v;
}

int ag_srf_off_point(double u, double v, AG_SRF_OFF *desc, double *out) {
  if (desc->mode == 1) return ag_eval2_0(u, v, desc->srf, out) < 0 ? 1 : 0;
  double P[3], N[3], Su[3], Sv[3];
  if (plain_span_eval(u, v, desc->srf, P, Su, Sv) && ag_v_cross_par(Su, Sv, N) == 0 &&
      ag_v_unit(N, 3)) {
    ag_v_add_s(P, desc->d, N, out, 3);
    return 0;
  }
  const int r = ag_eval2_pt_nrm(u, v, desc->srf, 1, P, N);
  if (r < 0) return 1;
  // A result of 1 is the limit normal where a partial vanishes (a pole):
  // the offset point there is still defined, and skipping it would leave
  // the pole side of the fit free, neither collapsed nor close.
  ag_v_add_s(P, desc->d, N, out, 3);
  return r > 1 ? r : 0;
}

/* One direction of a tensor grid on a plain surface: for each parameter
 * the first control point of its span (the span whose left knot is at
 * most t, the last one at the domain's end, as from the first quadrant)
 * and its m + 1 basis values and first derivatives. */
struct GridDir {
  const int m;
  AG_WORK<int, 64> first;
  AG_WORK<double, 256> N, dN;
  GridDir(AG_SURFACE *s, int along, int n)
      : m(ag_srf_deg(s, along)), first((size_t)n), N((size_t)n * (m + 1)), dN((size_t)n * (m + 1)) {}
  bool make(AG_SURFACE *s, int along, int n, const double *t) {
    const int cols = ag_srf_line_len(s, along), c0 = m - 1, nsp = ag_srf_spans(s, along);
    AG_WORK<double, 128> K((size_t)cols);
    if (!K.ok() || !first.ok() || !N.ok() || !dN.ok() || !ag_srf_line_knots(s, along, K.p))
      return false;
    for (int k = 0; k < n; k++) {
      int c = -1;
      for (int x = c0; x < c0 + nsp; x++)
        if (K[x + 1] > K[x] && (c < 0 || t[k] >= K[x])) c = x;
      if (c < 0) return false;
      first[k] = c - c0;
      ag_bs_basis_d(&K[c], m, t[k], N.p + (size_t)k * (m + 1), 0);
      ag_bs_basis_d(&K[c], m, t[k], dN.p + (size_t)k * (m + 1), 1);
    }
    return true;
  }
};

/* The v blends of one u sample's row blends R (and their u derivatives
 * Ru) at every v sample: S, Su and Sv into out, 9 doubles per sample.  MV
 * the v degree when fixed (the loops unroll), 0 to read it from g. */
template <int MV>
static void v_blends(const GridDir &g, int nvs, const double *R, const double *Ru, double *out) {
  const int mv = MV ? MV : g.m;
  for (int j = 0; j < nvs; j++) {
    const double *Nv = g.N.p + (size_t)j * (mv + 1), *dNv = g.dN.p + (size_t)j * (mv + 1);
    const double *A = R + (size_t)g.first.p[j] * 3, *Au = Ru + (size_t)g.first.p[j] * 3;
    double S[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int b = 0; b <= mv; b++)
      for (int c = 0; c < 3; c++) {
        S[c] += Nv[b] * A[b * 3 + c];
        S[3 + c] += Nv[b] * Au[b * 3 + c];
        S[6 + c] += dNv[b] * A[b * 3 + c];
      }
    for (int c = 0; c < 9; c++) out[(size_t)j * 9 + c] = S[c];
  }
}

#ifdef __SSE2__
/* v_blends of a cubic v with each point's (x, y) in one register and z
 * in another: every lane takes the plain loops' products and sums in
 * their order, so the values are theirs. */
template <>
void v_blends<3>(const GridDir &g, int nvs, const double *R, const double *Ru, double *out) {
  for (int j = 0; j < nvs; j++) {
    const double *Nv = g.N.p + (size_t)j * 4, *dNv = g.dN.p + (size_t)j * 4;
    const double *A = R + (size_t)g.first.p[j] * 3, *Au = Ru + (size_t)g.first.p[j] * 3;
    __m128d sxy = _mm_setzero_pd(), sz = sxy, uxy = sxy, uz = sxy, vxy = sxy, vz = sxy;
#pragma GCC unroll 4
    for (int b = 0; b <= 3; b++) {
      const __m128d n = _mm_set1_pd(Nv[b]), dn = _mm_set1_pd(dNv[b]);
      const __m128d axy = _mm_loadu_pd(A + b * 3), az = _mm_load_sd(A + b * 3 + 2);
      const __m128d bxy = _mm_loadu_pd(Au + b * 3), bz = _mm_load_sd(Au + b * 3 + 2);
      sxy = _mm_add_pd(sxy, _mm_mul_pd(n, axy));
      sz = _mm_add_pd(sz, _mm_mul_pd(n, az));
      uxy = _mm_add_pd(uxy, _mm_mul_pd(n, bxy));
      uz = _mm_add_pd(uz, _mm_mul_pd(n, bz));
      vxy = _mm_add_pd(vxy, _mm_mul_pd(dn, axy));
      vz = _mm_add_pd(vz, _mm_mul_pd(dn, az));
    }
    double *o = out + (size_t)j * 9;
    _mm_storeu_pd(o, sxy);
    _mm_store_sd(o + 2, sz);
    _mm_storeu_pd(o + 3, uxy);
    _mm_store_sd(o + 5, uz);
    _mm_storeu_pd(o + 6, vxy);
    _mm_store_sd(o + 8, vz);
  }
}
#endif

/* A plain surface: open, polynomial, three-dimensional, with no special
 * evaluator (its net is the surface). */
static bool plain_srf(const AG_SURFACE *s) {
  return s && s->node0 && s->dim == 3 && !s->ratu && !s->ratv && s->formu <= 0 &&
         s->formv <= 0 && !(s->prop && ag_srf_has_prop(s));
}

/* The point and first partials of a plain surface on the grid us x vs
 * (as from the first quadrant): the basis of each parameter once, then
 * per u sample the u blend of every control row and its u derivative,
 * per v sample the v blend of those.  Point (i, j) into D + (i nvs + j) 9
 * as S, Su, Sv; false (nothing made) for a surface not plain or a failed
 * allocation. */
static bool srf_d1_on_grid(AG_SURFACE *s, int nus, const double *us, int nvs, const double *vs,
                           double *D) {
  if (!plain_srf(s)) return false;
  const int ncu = s->nu + s->mu, ncv = s->nv + s->mv;
  GridDir gu(s, 1, nus), gv(s, 0, nvs);
  AG_WORK<const double *, 256> C((size_t)ncu * ncv);
  AG_WORK<double, 192> R((size_t)ncv * 3), Ru((size_t)ncv * 3);
  if (!C.ok() || !R.ok() || !Ru.ok() || !gu.make(s, 1, nus, us) || !gv.make(s, 0, nvs, vs))
    return false;
  AG_SNODE *row = s->node0;
  for (int j = 0; j < ncv; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int i = 0; i < ncu; i++, x = x->unext) {
      if (!x || !x->Pw) return false;
      C[(size_t)i * ncv + j] = x->Pw;
    }
  }
  const int mu = gu.m, mv = gv.m;
  for (int i = 0; i < nus; i++) {
    const double *Nu = gu.N.p + (size_t)i * (mu + 1), *dNu = gu.dN.p + (size_t)i * (mu + 1);
    for (int r = 0; r < ncv; r++) {
      double *A = R.p + (size_t)r * 3, *Au = Ru.p + (size_t)r * 3;
      A[0] = A[1] = A[2] = Au[0] = Au[1] = Au[2] = 0.0;
      for (int a = 0; a <= mu; a++) {
        const double *Q = C[(size_t)(gu.first[i] + a) * ncv + r];
        for (int c = 0; c < 3; c++) {
          A[c] += Nu[a] * Q[c];
          Au[c] += dNu[a] * Q[c];
        }
      }
    }
    double *row_out = D + (size_t)i * nvs * 9;
    if (mv == 3) v_blends<3>(gv, nvs, R.p, Ru.p, row_out);
    else v_blends<0>(gv, nvs, R.p, Ru.p, row_out);
  }
  return true;
}

/* The offset points (or, in mode 1, the surface's own points) of a plain
 * base on the grid us x vs, from srf_d1_on_grid; where the partials do
 * not span a normal, ag_srf_off_point answers (the limit normal at a
 * pole).  Point (i, j) into out + (i nvs + j) 3 and its success into
 * ok[i nvs + j]; false (nothing made) when the base is not plain or
 * memory fails. */
static bool offset_on_grid(AG_SRF_OFF *desc, int nus, const double *us, int nvs,
                           const double *vs, double *out, int *ok) {
  AG_WORK<double, 9 * 64> D((size_t)nus * nvs * 9);
  if (!D.ok() || !srf_d1_on_grid(desc->srf, nus, us, nvs, vs, D.p)) return false;
  for (int i = 0; i < nus; i++)
    for (int j = 0; j < nvs; j++) {
      const size_t k = (size_t)i * nvs + j;
      const double *P = D.p + k * 9, *Su = P + 3, *Sv = P + 6;
      double N[3], *X = out + k * 3;
      if (desc->mode == 1) {
        for (int c = 0; c < 3; c++) X[c] = P[c];
        ok[k] = 1;
      } else if (ag_off_cross3_par(Su, Sv, N) == 0 && ag_off_unit3(N)) {
        for (int c = 0; c < 3; c++) X[c] = P[c] + desc->d * N[c];
        ok[k] = 1;
      } else {
        ok[k] = ag_srf_off_point(us[i], vs[j], desc, X) == 0;
      }
    }
  return true;
}

static int point_cb(double u, double v, void *desc, double *out) {
  return ag_srf_off_point(u, v, (AG_SRF_OFF *)desc, out);
}

/* The distinct interior knots of srf in direction along, with their
 * multiplicities (by value), into t and m: their number. */
static int interior_knots(AG_SURFACE *s, int along, double *t, int *m) {
  int k = 0;
  const double end = *ag_sn_knot(s->noden, along);
  for (AG_SNODE *x = ag_sn_next(s->node0, along); x && *ag_sn_knot(x, along) < end;
       x = ag_sn_next(x, along)) {
    if (k > 0 && t[k - 1] == *ag_sn_knot(x, along)) {
      m[k - 1]++;
    } else {
      t[k] = *ag_sn_knot(x, along);
      m[k++] = 1;
    }
  }
  return k;
}

/* The degree of the approximation in both directions. */
#define AG_OFF_DEG 3

/* One direction's knots of the approximation's layout as values alone,
 * in the kernel's form (the s + 2p - 1 knots of a clamped line of degree
 * p = AG_OFF_DEG): knots go in by the rules of ag_srf_ins_knot, and the
 * grid is built once at the end.  (Inserting into the grid itself refits
 * every control line at each knot: four tenths of the time of a 10 x
 * 10-span base's offset went there.) */
struct OffLayout {
  AG_WORK<double, 128> K;
  int n, cap;
  OffLayout(double t0, double t1, int cap_) : K((size_t)cap_), n(2 * AG_OFF_DEG), cap(cap_) {
    if (!ok()) return;
    for (int i = 0; i < AG_OFF_DEG; i++) K[i] = t0, K[AG_OFF_DEG + i] = t1;
  }
  bool ok() const { return K.ok() && cap >= 2 * AG_OFF_DEG; }
  int spans() const { return n - 2 * AG_OFF_DEG + 1; }
  /* u with multiplicity mult as ag_srf_ins_knot takes it with the
   * tolerance AG_SRF_KNOT_TOL: nothing within it of the domain's ends; a
   * value within it of a knot is that knot, whose multiplicity rises to
   * at most min(mult, p).  False when the layout is full. */
  bool insert(double u, int mult) {
    const int p = AG_OFF_DEG, c0 = p - 1, nsp = spans();
    const double tol = AG_SRF_KNOT_TOL, t0 = K[c0], t1 = K[c0 + nsp];
    if (!(u - t0 >= tol && t1 - u >= tol)) return true;
    int c = c0;
    while (c < c0 + nsp - 1 && K[c + 1] <= u) c++;
    const double a = K[c], b = K[c + 1];
    int mult_s = 0, kc = c;
    if (u - a >= tol && b - u < tol) {
      u = b;
      while (kc + 1 < n && K[kc + 1] == b) kc++, mult_s++;
    } else if (u - a < tol) {
      u = a;
      for (int i = c; i >= 0 && K[i] == a; i--) mult_s++;
    }
    const int r = (mult < p ? mult : p) - mult_s;
    if (r < 1) return true;
    if (n + r > cap) return false;
    for (int i = n - 1; i > kc; i--) K[i + r] = K[i];
    for (int i = 1; i <= r; i++) K[kc + i] = u;
    n += r;
    return true;
  }
  /* k single knots evenly inside every non-empty span (as it was before
   * the first of them). */
  bool split(int k) {
    const int c0 = AG_OFF_DEG - 1, nsp = spans();
    AG_WORK<double, 128> S((size_t)n);
    if (!S.ok()) return false;
    for (int i = 0; i < n; i++) S[i] = K[i];
    for (int c = c0; c < c0 + nsp; c++) {
      const double a = S[c], b = S[c + 1];
      if (!(b > a)) continue;
      for (int i = 1; i <= k; i++)
        if (!insert(a + i * (b - a) / (k + 1), 1)) return false;
    }
    return true;
  }
};

/* The most knots of a layout: each of the base's along the direction in
 * AG_OFF_DEG times, then extra more in each span. */
static int layout_cap(AG_SURFACE *base, int along, int extra) {
  const int k = ag_srf_line_len(base, along);
  return 2 * AG_OFF_DEG + AG_OFF_DEG * k + (extra > 0 ? extra : 0) * (k + 1);
}

/* The layout of one direction: the base's interior knots (a knot of
 * multiplicity m of a base of degree p with max(m + 2 - p, 1)), then extra
 * knots in each span; false when memory fails. */
static bool make_layout(AG_SURFACE *base, int along, int extra, OffLayout &L) {
  const int cols = ag_srf_line_len(base, along), p = ag_srf_deg(base, along);
  AG_WORK<double, 128> t((size_t)cols);
  AG_WORK<int, 128> m((size_t)cols);
  if (!L.ok() || !t.ok() || !m.ok()) return false;
  const int k = interior_knots(base, along, t.p, m.p);
  for (int i = 0; i < k; i++) {
    const int mult = m[i] + 2 - p > 1 ? m[i] + 2 - p : 1;
    if (!L.insert(t[i], mult)) return false;
  }
  return extra <= 0 || L.split(extra);
}

/* Gives the lines of srf along one direction the layout's knots, equal
 * values sharing one double: false when memory fails or the grid does not
 * match. */
static bool set_layout_knots(AG_SURFACE *srf, int along, const OffLayout &L) {
  AG_SNODE *x = ag_srf_corner(srf);
  double *cell = nullptr;
  for (int k = 0; k < L.n; k++, x = ag_sn_next(x, along)) {
    if (!x) return false;
    if (!cell || L.K.p[k] != *cell) {
      cell = (double *)ag_mem_alloc(sizeof(double));
      if (!cell) return false;
      *cell = L.K.p[k];
    }
    ag_sn_set_line_knot(x, along, cell);
  }
  return x == nullptr;
}

AG_SURFACE *ag_srf_off_grid(AG_SURFACE *base, int su_more, int sv_more) {
  if (!base || !base->node0 || !base->noden) return nullptr;
  // The new knots go in after the old layout's spans are split, so the
  // extra knots fall into the approximation's spans as they were.
  const int eu = su_more >= 1 ? su_more : ag_srf_deg(base, 1) - 3;
  const int ev = sv_more >= 1 ? sv_more : ag_srf_deg(base, 0) - 3;
  OffLayout U(*base->node0->u, *base->noden->u, layout_cap(base, 1, eu));
  OffLayout V(*base->node0->v, *base->noden->v, layout_cap(base, 0, ev));
  if (!make_layout(base, 1, eu, U) || !make_layout(base, 0, ev, V)) return nullptr;
  AG_SURFACE *a = ag_bld_srf(3, 0, AG_OFF_DEG, AG_OFF_DEG, U.spans(), V.spans(), 0, 0, 0, 0);
  if (!a) return nullptr;
  if (!set_layout_knots(a, 1, U) || !set_layout_knots(a, 0, V)) {
    ag_db_srf(&a);
    return nullptr;
  }
  // A periodic base gives a clamped closed layout (the bicubic's ends are
  // clamped, which a periodic form would contradict).
  a->formu = base->formu == 2 ? 1 : base->formu;
  a->formv = base->formv == 2 ? 1 : base->formv;
  a->poleu = base->poleu;
  a->polev = base->polev;
  for (AG_SNODE *row = a->node0; row; row = row->vnext)
    for (AG_SNODE *x = row; x; x = x->unext) ag_v_set_zero(x->Pw, 3);
  a->node = a->node0;
  ag_srf_box(a);
  return a;
}

/* Sample parameters of one direction of approx: each non-empty span's
 * start and k evenly spaced inner values (3, or 5 in the end spans), then
 * the domain end; their number into *n (at most cap). */
static int samples(AG_SURFACE *s, int along, double *out, int cap) {
  const int cols = ag_srf_line_len(s, along);
  AG_WORK<double, 128> K((size_t)cols);
  if (!K.ok() || !ag_srf_line_knots(s, along, K.p)) return 0;
  const int c0 = ag_srf_deg(s, along) - 1, nsp = ag_srf_spans(s, along);
  int first = -1, last = -1;
  for (int c = c0; c < c0 + nsp; c++)
    if (K[c + 1] > K[c]) {
      if (first < 0) first = c;
      last = c;
    }
  int n = 0;
  for (int c = c0; c < c0 + nsp; c++) {
    const double a = K[c], b = K[c + 1];
    if (!(b > a)) continue;
    const int k = (c == first || c == last) ? 5 : 3;
    if (n + k + 2 > cap) return 0;
    out[n++] = a;
    for (int i = 1; i <= k; i++) out[n++] = a + (b - a) * i / (k + 1);
  }
  out[n++] = K[c0 + nsp];
  return n;
}

/* The least-squares fit of every line of a family at once: the lines
 * share the parameters t (n of them) and the fixed ends, so the lines'
 * points stand side by side as the coordinates of one wide spline with
 * model's knots; P[k] holds the k-th point of every line (width doubles).
 * The K control points go to out (width doubles each, point major):
 * the status of ag_bs_fit_at_t, which each line alone would have had (the
 * system is the same for all). */
static int fit_lines(AG_SPLINE *model, int K, int n, const double *t, double *const *P,
                     int width, int fix0, int fix1, double *out) {
  AG_SPLINE *wide = ag_bld_bs_like(model, width, nullptr, nullptr, model->ctype, 0, model->form, 0.0);
  if (!wide) return 3;
  if (fix0) ag_v_copy(P[0], wide->node0->Pw, width);
  if (fix1) ag_v_copy(P[n - 1], ag_bs_last_cp(wide), width);
  int st = 1;
  if (n > 0) ag_bs_fit_at_t(wide, n, t, P, fix0, fix1, &st);
  if (st == 0) {
    AG_CNODE *x = wide->node0;
    for (int k = 0; k < K && x; k++, x = x->next) ag_v_copy(x->Pw, out + (size_t)k * width, width);
  }
  ag_db_bs(&wide);
  return st;
}

void ag_srf_fit_points(AG_SRF_PT_FN fn, void *desc, AG_SURFACE *approx, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (!fn || !approx || approx->dim != 3) {
    *status = 1;
    return;
  }
  const int cap_u = 4 * (approx->nu + 2) + 8, cap_v = 4 * (approx->nv + 2) + 8;
  const int ncu = approx->nu + approx->mu, ncv = approx->nv + approx->mv;
  AG_WORK<double, 128> us((size_t)cap_u), vs((size_t)cap_v);
  if (!us.ok() || !vs.ok()) {
    *status = 1;
    return;
  }
  const int nus = samples(approx, 1, us.p, cap_u), nvs = samples(approx, 0, vs.p, cap_v);
  const int most = nus > nvs ? nus : nvs;
  // The exact points, u sample major (point (i, j) at (i nvs + j) 3, so
  // that one u sample's points of every row stand together) with their
  // success flags; the rows' control points (ncu each); which rows
  // survived; and the control points of a family of lines fitted
  // together.
  AG_WORK<double, 512> grid((size_t)nus * nvs * 3), rows((size_t)nvs * ncu * 3),
      lines((size_t)ncu * (nvs > ncv ? nvs : ncv) * 3);
  AG_WORK<int, 512> ok((size_t)nus * nvs);
  AG_WORK<double, 128> tt((size_t)most);
  AG_WORK<double *, 128> pp((size_t)most);
  AG_WORK<int, 128> alive((size_t)nvs);
  AG_SPLINE *ucrv = ag_srf_iso_bs_v(*approx->node0->v, approx, nullptr);
  AG_SPLINE *vcrv = ag_srf_iso_bs_u(*approx->node0->u, approx, nullptr);
  if (!nus || !nvs || !grid.ok() || !rows.ok() || !lines.ok() || !ok.ok() ||
      !tt.ok() || !pp.ok() || !alive.ok() || !ucrv || !vcrv) {
    ag_db_bs(&ucrv);
    ag_db_bs(&vcrv);
    *status = 1;
    return;
  }
  const int clamped_u = ag_srf_clamped_u(approx), clamped_v = ag_srf_clamped_v(approx);
  // The offset's own points come from the base's grid where it has one.
  if (fn != point_cb || !offset_on_grid((AG_SRF_OFF *)desc, nus, us.p, nvs, vs.p, grid.p, ok.p))
    for (int i = 0; i < nus; i++)
      for (int j = 0; j < nvs; j++) {
        const size_t k = (size_t)i * nvs + j;
        ok[k] = fn(us[i], vs[j], desc, grid.p + k * 3) == 0;
      }
  bool all = true;
  for (size_t k = 0; k < (size_t)nus * nvs; k++)
    if (!ok[k]) all = false;
  // Stage 1: rows along u at each v sample.  With every sample made they
  // share their parameters and are fitted together; else each row
  // without its failed samples.
  if (all) {
    for (int i = 0; i < nus; i++) pp[i] = grid.p + (size_t)i * nvs * 3;
    const int st = fit_lines(ucrv, ncu, nus, us.p, pp.p, 3 * nvs, clamped_u, clamped_u, lines.p);
    for (int j = 0; j < nvs; j++) {
      alive[j] = st == 0;
      if (!alive[j]) continue;
      for (int i = 0; i < ncu; i++)
        ag_v_copy(lines.p + ((size_t)i * nvs + j) * 3, rows.p + ((size_t)j * ncu + i) * 3, 3);
    }
  } else {
    for (int j = 0; j < nvs; j++) {
      int n = 0, fix0 = 0, fix1 = 0;
      for (int i = 0; i < nus; i++) {
        const size_t k = (size_t)i * nvs + j;
        if (!ok[k]) continue;  // a failed sample is skipped
        if (clamped_u && i == 0) fix0 = 1;
        if (clamped_u && i == nus - 1) fix1 = 1;
        tt[n] = us[i];
        pp[n] = grid.p + k * 3;
        n++;
      }
      if (fix0) ag_v_copy(pp[0], ucrv->node0->Pw, 3);
      if (fix1) ag_v_copy(pp[n - 1], ag_bs_last_cp(ucrv), 3);
      int st = 1;
      if (n > 0) ag_bs_fit_at_t(ucrv, n, tt.p, pp.p, fix0, fix1, &st);
      alive[j] = st == 0;
      if (!alive[j]) continue;
      AG_CNODE *x = ucrv->node0;
      for (int i = 0; i < ncu && x; i++, x = x->next)
        ag_v_copy(x->Pw, rows.p + ((size_t)j * ncu + i) * 3, 3);
    }
  }
  // Stage 2: the control columns along v through the surviving rows,
  // which every column shares: fitted together.
  int n = 0, fix0 = 0, fix1 = 0;
  for (int j = 0; j < nvs; j++) {
    if (!alive[j]) continue;
    if (clamped_v && j == 0) fix0 = 1;
    if (clamped_v && j == nvs - 1) fix1 = 1;
    tt[n] = vs[j];
    pp[n] = rows.p + (size_t)j * ncu * 3;
    n++;
  }
  if (fit_lines(vcrv, ncv, n, tt.p, pp.p, 3 * ncu, fix0, fix1, lines.p) != 0) {
    *status = 1;
  } else {
    AG_SNODE *col = approx->node0;
    for (int i = 0; i < ncu && col; i++, col = col->unext) {
      AG_SNODE *y = col;
      for (int j = 0; j < ncv && y; j++, y = y->vnext)
        ag_v_copy(lines.p + ((size_t)j * ncu + i) * 3, y->Pw, 3);
    }
  }
  ag_db_bs(&ucrv);
  ag_db_bs(&vcrv);
  ag_srf_set_sing(approx);
  ag_srf_set_props(approx);
  ag_srf_box(approx);
}

/* The number of non-empty spans of a direction. */
static int live_spans(AG_SURFACE *s, int along) {
  int n = 0;
  const double end = *ag_sn_knot(s->noden, along);
  for (AG_SNODE *x = s->node0; x && *ag_sn_knot(x, along) < end; x = ag_sn_next(x, along))
    if (*ag_sn_knot(ag_sn_next(x, along), along) > *ag_sn_knot(x, along)) n++;
  return n;
}

/* The sample counts of the deviation grid: mu per span plus one each way,
 * scaled down (keeping at least the degree) until the grid of nU + 1 by
 * nV + 1 points holds at most AG_OFF_MAX_SAMPLES. */
void ag_srf_off_counts(AG_SURFACE *approx, int *nU, int *nV) {
  int a = approx->mu * live_spans(approx, 1) + 1, b = approx->mv * live_spans(approx, 0) + 1;
  while ((double)(a + 1) * (b + 1) > AG_OFF_MAX_SAMPLES) {
    const double f = sqrt((AG_OFF_MAX_SAMPLES + 0.5) / ((double)(a + 1) * (b + 1)));
    const int na = (int)(a * f), nb = (int)(b * f);
    a = na < approx->mu ? approx->mu : na;
    b = nb < approx->mv ? approx->mv : nb;
    if (a == approx->mu && b == approx->mv) break;
  }
  *nU = a;
  *nV = b;
}

/* The sample values from t0 in steps of (t1 - t0)/n (1 when that is below
 * 1e-10) while at most t1, a value within 1e-10 of t1 taken as t1. */
static int steps(double t0, double t1, int n, double *out, int cap) {
  double dt = (t1 - t0) / n;
  if (dt < AG_SRF_KNOT_TOL) dt = 1.0;
  int k = 0;
  for (int i = 0; k < cap; i++) {
    double t = t0 + i * dt;
    if (t > t1 + AG_SRF_KNOT_TOL) break;
    if (fabs(t - t1) <= AG_SRF_KNOT_TOL) t = t1;
    out[k++] = t;
    if (t == t1) break;
  }
  return k;
}

/* The foot F of P on the approximation from (u, v) by Gauss-Newton steps
 * on first partials: the approximation runs on the offset's parameters
 * and lies within a small distance of P, so the steps converge at once
 * and the second partials Newton's method needs would buy nothing.  0 the
 * foot lies along the normal, 1 it is held at an edge of the domain (as
 * ag_pt_to_srf_newton answers); -1 when a step cannot be had (a vanishing
 * partial, a failed evaluation), which the Newton projection then takes. */
static int off_foot(AG_SURFACE *s, const double *P, double *u, double *v, double *F,
                    const double *first) {
  const double ulo = *s->node0->u, vlo = *s->node0->v, uhi = *s->noden->u, vhi = *s->noden->v;
  // A step this small moves the foot by its square times the curvature:
  // the foot is then the linear one, with no evaluation more.
  const double small = 1e-9 * (1.0 + fmax(uhi - ulo, vhi - vlo));
  // ag_clamp.
  auto clamp = [](double x, double lo, double hi) { return x < lo ? lo : (x <= hi ? x : hi); };
  double S[3], Su[3], Sv[3], D[3];
  for (int it = 0;; it++) {
    if (it == 0 && first) {
      for (int k = 0; k < 3; k++) S[k] = first[k], Su[k] = first[3 + k], Sv[k] = first[6 + k];
    } else if (it == 12 || ag_eval_srf_d1(*u, *v, s, S, Su, Sv) < 0) {
      return -1;
    }
    for (int k = 0; k < 3; k++) D[k] = P[k] - S[k];
    const double a11 = ag_off_dot3(Su, Su), a12 = ag_off_dot3(Su, Sv), a22 = ag_off_dot3(Sv, Sv);
    const double g1 = ag_off_dot3(Su, D), g2 = ag_off_dot3(Sv, D);
    const double det = a11 * a22 - a12 * a12;
    if (!(det > 1e-24 * a11 * a22)) return -1;
    const double nu = clamp(*u + (g1 * a22 - g2 * a12) / det, ulo, uhi);
    const double nv = clamp(*v + (g2 * a11 - g1 * a12) / det, vlo, vhi);
    const double du = nu - *u, dv = nv - *v;
    *u = nu;
    *v = nv;
    if (fabs(du) + fabs(dv) <= small) {
      for (int k = 0; k < 3; k++) F[k] = S[k] + du * Su[k] + dv * Sv[k];
      break;
    }
  }
  for (int k = 0; k < 3; k++) D[k] = P[k] - F[k];
  if (ag_off_len_l1_3(D) < AG_SRF_TYPE_TOL) return 0;
  double N[3], X[3];
  ag_off_cross3(Su, Sv, N);
  if (!ag_off_unit3(N)) return -1;
  ag_off_cross3(D, N, X);
  return ag_off_len_l1_3(X) >= AG_SRF_TYPE_TOL;
}

void ag_srf_off_deviation(AG_SRF_OFF *desc, AG_SURFACE *approx, double *maxerr, double *meanerr,
                          double *umax, double *vmax, int *count) {
  *maxerr = *meanerr = 0.0;
  *count = 0;
  if (!desc || !approx) return;
  int nU = 0, nV = 0;
  ag_srf_off_counts(approx, &nU, &nV);
  AG_WORK<double, 128> U((size_t)nU + 2), V((size_t)nV + 2);
  if (!U.ok() || !V.ok()) return;
  const int ku = steps(*approx->node0->u, *approx->noden->u, nU, U.p, nU + 2);
  const int kv = steps(*approx->node0->v, *approx->noden->v, nV, V.p, nV + 2);
  // The exact points from the base's grid where it has one, and the
  // approximation's own points and partials on the same grid, where each
  // foot's search starts.
  AG_WORK<double, 384> X((size_t)ku * kv * 3);
  AG_WORK<double, 9 * 64> A((size_t)ku * kv * 9);
  AG_WORK<int, 128> made((size_t)ku * kv);
  const bool grid = X.ok() && made.ok() && offset_on_grid(desc, ku, U.p, kv, V.p, X.p, made.p);
  const bool starts = A.ok() && srf_d1_on_grid(approx, ku, U.p, kv, V.p, A.p);
  double sum = 0.0;
  for (int j = 0; j < kv; j++)
    for (int i = 0; i < ku; i++) {
      double P[3], F[3];
      const size_t k = (size_t)i * kv + j;
      if (grid) {
        if (!made[k]) continue;
        for (int c = 0; c < 3; c++) P[c] = X.p[k * 3 + c];
      } else if (ag_srf_off_point(U[i], V[j], desc, P)) {
        continue;
      }
      double u = U[i], v = V[j];
      // ag_pt_to_srf_newton answers 0 when the foot lies along the normal
      // (the projection succeeded) and 1 at an edge of the domain: only
      // the former measures the deviation.
      int foot = off_foot(approx, P, &u, &v, F, starts ? A.p + k * 9 : nullptr);
      if (foot < 0) {
        u = U[i], v = V[j];
        foot = ag_pt_to_srf_newton(approx, P, &u, &v, F);
      }
      if (foot != 0) continue;
      double e2 = 0.0;  // ag_v_dist
      for (int c = 0; c < 3; c++) e2 += (P[c] - F[c]) * (P[c] - F[c]);
      const double e = sqrt(e2);
      if (e > *maxerr || *count == 0) {
        *maxerr = e;
        if (umax) *umax = U[i];
        if (vmax) *vmax = V[j];
      }
      sum += e;
      ++*count;
    }
  if (*count) *meanerr = sum / *count;
}

/* The extra knots per span for spans grow times as many as more + 1,
 * between more + 2 and 4 (more + 1) - 1. */
static int off_more(int more, double grow) {
  const double want = ceil((more + 1) * fmin(grow, 4.0)) - 1.0;
  return want > more + 2 ? (int)want : more + 2;
}

AG_SURFACE *ag_srf_off_fit(AG_SRF_OFF *desc, double tol, double *maxerr, double *meanerr,
                           int *count, int *status) {
  *status = 0;
  *maxerr = *meanerr = 0.0;
  *count = 0;
  double prev = AG_OFF_FIRST_ERROR, prev_mean = 0.0;
  int prev_count = 0;
  int su_more = 0, sv_more = 0;
  AG_SURFACE *approx = nullptr, *before = nullptr;
  for (int iter = 0;; iter++) {
    approx = ag_srf_off_grid(desc->srf, su_more, sv_more);
    if (!approx) {
      *status = 1;
      if (before) ag_db_srf(&before);
      return nullptr;
    }
    int st = 0;
    ag_srf_fit_points(point_cb, desc, approx, &st);
    if (st) {
      *status = 1;
      break;
    }
    if (tol <= 0.0) break;
    double umax = 0.0, vmax = 0.0;
    ag_srf_off_deviation(desc, approx, maxerr, meanerr, &umax, &vmax, count);
    // Only the largest error ends the refinement: a small mean error, or
    // a fixed count of refinements, with a larger largest one would hand
    // back a result outside the tolerance asked.  Refinement goes on while
    // the error still falls by a tenth, up to the limit.
    if (*maxerr < tol || iter >= AG_OFF_MAX_REFINE_MISS) break;
    if (iter > 0 && *maxerr > 0.9 * prev) {
      // A refinement that made it worse is undone.
      if (before && *maxerr > prev) {
        ag_db_srf(&approx);
        approx = before;
        before = nullptr;
        *maxerr = prev, *meanerr = prev_mean, *count = prev_count;
      }
      break;
    }
    if (before) ag_db_srf(&before);
    before = approx;
    approx = nullptr;
    if (iter == 0) {
      // At least one extra knot: a quadratic base's mu - 2 is 0, which
      // the layout reads as "none", so its refinements would refit the
      // same grid and stop.
      su_more = desc->srf->mu - 2 > 1 ? desc->srf->mu - 2 : 1;
      sv_more = desc->srf->mv - 2 > 1 ? desc->srf->mv - 2 : 1;
    } else {
      // A bicubic fit's error falls as the fourth power of the span
      // length: ask for the spans that bring it to the tolerance, with a
      // tenth to spare, but at least two more knots per span and at most
      // four times the spans (the error may not yet fall at that rate).
      const double grow = 1.1 * pow(*maxerr / tol, 0.25);
      su_more = off_more(su_more, grow);
      sv_more = off_more(sv_more, grow);
    }
    prev = *maxerr, prev_mean = *meanerr, prev_count = *count;
  }
  if (before) ag_db_srf(&before);
  ag_srf_collapse_sides(approx, fmax(tol * 0.1, 1e-6));
  return approx;
}

AG_SURFACE *ag_srf_off_approx(AG_SURFACE *srf, double d, double tol, double *maxerr,
                              double *meanerr, int *count, int *status) {
  double me = 0.0, mn = 0.0;
  int c = 0, st = 0;
  if (!maxerr) maxerr = &me;
  if (!meanerr) meanerr = &mn;
  if (!count) count = &c;
  if (!status) status = &st;
  *status = 0;
  if (!srf || !srf->node0 || srf->dim != 3) {
    *status = 1;
    return nullptr;
  }
  AG_SRF_OFF desc = {d == 0.0 ? 1 : 2, srf, d};
  return ag_srf_off_fit(&desc, tol, maxerr, meanerr, count, status);
}
