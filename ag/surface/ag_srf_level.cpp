/* ag_srf_level.cpp: exact polynomial patches built from one bi-Bezier
 * patch's control net: the u and v hodographs, the Bernstein product
 * accumulator, the patch of unnormalised normals, and the scalar level
 * functions whose zero sets are plane sections, silhouettes and reflection
 * lines.  Only the first (mu+1)(mv+1) control points are read; every new
 * patch is a one-span Bezier on [0, 1]^2. */
#include <vector>

#include "ag_o_srf.h"

namespace {

/* The control points P(i, j) of the first patch, i along unext, j along
 * vnext, at index i * (mv + 1) + j; empty when the grid is short. */
std::vector<double *> patch_cps(AG_SURFACE *S) {
  std::vector<double *> P;
  if (!S || !S->node0) return P;
  P.reserve((size_t)(S->mu + 1) * (size_t)(S->mv + 1));
  AG_SNODE *col = S->node0;
  for (int i = 0; i <= S->mu; i++, col = col->unext) {
    if (!col) return std::vector<double *>();
    AG_SNODE *x = col;
    for (int j = 0; j <= S->mv; j++, x = x->vnext) {
      if (!x || !x->Pw) return std::vector<double *>();
      P.push_back(x->Pw);
    }
  }
  S->node = S->node0;
  return P;
}

/* A new one-span patch on [0, 1]^2, open, type 0; null when it cannot be
 * had. */
AG_SURFACE *new_patch(int dim, int mu, int mv, int ratu, int ratv) {
  AG_SURFACE *N = ag_bld_srf(dim, 0, mu, mv, 1, 1, ratu, ratv, 0, 0);
  if (!N) return nullptr;
  if (ag_kn_srf_u(N) != 0 || ag_kn_srf_v(N) != 0) ag_db_srf(&N);
  return N;
}

/* A new non-rational patch with every control point zero. */
AG_SURFACE *zeroed_patch(int dim, int mu, int mv) {
  AG_SURFACE *N = new_patch(dim, mu, mv, 0, 0);
  if (N) {
    const double zero[AG_SRF_MAX_DIM] = {};
    ag_srf_set_all_cp(N, zero);
  }
  return N;
}

/* The hodograph in u (along nonzero) or v: D(i, j) = P(i+1, j) - P(i, j)
 * over every stored coordinate, degree one lower (kept at 1 with the
 * single difference row copied). */
AG_SURFACE *hodograph(AG_SURFACE *S, int along_u) {
  const std::vector<double *> P = patch_cps(S);
  if (P.empty()) return nullptr;
  const int c = ag_srf_width(S), m = along_u ? S->mu : S->mv;
  const int du = along_u ? (S->mu > 1 ? S->mu - 1 : 1) : S->mu;
  const int dv = along_u ? S->mv : (S->mv > 1 ? S->mv - 1 : 1);
  AG_SURFACE *D = new_patch(S->dim, du, dv, S->ratu, S->ratv);
  if (!D) return nullptr;
  std::vector<double *> Q = patch_cps(D);
  const int rows = S->mv + 1, qrows = D->mv + 1;
  for (int i = 0; i <= D->mu; i++)
    for (int j = 0; j <= D->mv; j++) {
      // With degree 1 the second line copies the first difference.
      const int a = along_u ? (i < m ? i : m - 1) : i, b = along_u ? j : (j < m ? j : m - 1);
      const double *p0 = P[(size_t)(a * rows + b)];
      const double *p1 = along_u ? P[(size_t)((a + 1) * rows + b)] : P[(size_t)(a * rows + b + 1)];
      ag_v_sub(p1, p0, Q[(size_t)(i * qrows + j)], c);
    }
  return D;
}

/* Q += s (A x B) into Q's components 0..2, the vectors being A's
 * components a0..a0+2 and B's b0..b0+2. */
void cross_acc(AG_SURFACE *A, int a0, AG_SURFACE *B, int b0, double s, AG_SURFACE *Q) {
  for (int k = 0; k < 3; k++) {
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    ag_srf_bez_prod_acc(A, a0 + k1, B, b0 + k2, s, Q, k);
    ag_srf_bez_prod_acc(A, a0 + k2, B, b0 + k1, -s, Q, k);
  }
}

/* Frees the patches given (null ones are passed over). */
void drop(AG_SURFACE **a, AG_SURFACE **b = nullptr, AG_SURFACE **c = nullptr) {
  AG_SURFACE **all[] = {a, b, c};
  for (AG_SURFACE **p : all)
    if (p && *p) ag_db_srf(p);
}

}  // namespace

void ag_srf_set_all_cp(AG_SURFACE *S, const double *x) {
  if (!S || !x) return;
  const int c = ag_srf_width(S);
  for (AG_SNODE *col = S->node0; col; col = col->unext)
    for (AG_SNODE *n = col; n; n = n->vnext)
      if (n->Pw) ag_v_copy(x, n->Pw, c);
  S->node = S->node0;
}

AG_SURFACE *ag_srf_du(AG_SURFACE *S) { return hodograph(S, 1); }
AG_SURFACE *ag_srf_dv(AG_SURFACE *S) { return hodograph(S, 0); }

void ag_srf_bez_prod_acc(AG_SURFACE *A, int ia, AG_SURFACE *B, int ib, double s,
                         AG_SURFACE *Q, int iq) {
  const std::vector<double *> PA = patch_cps(A), PB = patch_cps(B), PQ = patch_cps(Q);
  if (PA.empty() || PB.empty() || PQ.empty()) return;
  const int pa = A->mu, qa = A->mv, pb = B->mu, qb = B->mv;
  if (Q->mu != pa + pb || Q->mv != qa + qb || iq >= ag_srf_width(Q)) return;
  const bool use_a = ia < ag_srf_width(A), use_b = ib < ag_srf_width(B);
  const int qrows = Q->mv + 1;
  // The binomials of the four degrees and the two sums, looked up in the
  // loop (exact integers, so the products are those of direct calls).
  std::vector<double> table;
  const int degs[6] = {pa, qa, pb, qb, pa + pb, qa + qb};
  const double *row[6];
  size_t at[6];
  for (int d = 0; d < 6; d++) {
    at[d] = table.size();
    for (int r = 0; r <= degs[d]; r++) table.push_back(ag_binom(degs[d], r));
  }
  for (int d = 0; d < 6; d++) row[d] = table.data() + at[d];
  const double *Ba = row[0], *Bqa = row[1], *Bb = row[2], *Bqb = row[3], *Bs = row[4], *Bqs = row[5];
  for (int i = 0; i <= pa; i++)
    for (int j = 0; j <= qa; j++)
      for (int k = 0; k <= pb; k++)
        for (int l = 0; l <= qb; l++) {
          double w = Bqa[j] * Bb[k];
          w = w * Ba[i];
          w = Bqb[l] * w * s;
          w = w / (Bs[i + k] * Bqs[j + l]);
          if (use_a) w = w * PA[(size_t)(i * (qa + 1) + j)][ia];
          if (use_b) w = w * PB[(size_t)(k * (qb + 1) + l)][ib];
          PQ[(size_t)((i + k) * qrows + j + l)][iq] += w;
        }
}

AG_SURFACE *ag_srf_nrm_srf(AG_SURFACE *S) {
  if (!S || S->dim != 3) return nullptr;
  AG_SURFACE *Du = ag_srf_du(S), *Dv = ag_srf_dv(S), *N = nullptr;
  if (!Du || !Dv) {
    drop(&Du, &Dv);
    return nullptr;
  }
  if (S->ratu || S->ratv) {
    // W Xu - Wu X and W Xv - Wv X: W^2 times the rational point's
    // derivatives (over the degrees).
    AG_SURFACE *Eu = zeroed_patch(3, Du->mu + S->mu, Du->mv + S->mv);
    AG_SURFACE *Ev = zeroed_patch(3, Dv->mu + S->mu, Dv->mv + S->mv);
    if (!Eu || !Ev) {
      drop(&Du, &Dv, &Eu);
      ag_db_srf(&Ev);
      return nullptr;
    }
    for (int k = 0; k < 3; k++) {
      ag_srf_bez_prod_acc(Du, k, S, 3, 1.0, Eu, k);
      ag_srf_bez_prod_acc(Du, 3, S, k, -1.0, Eu, k);
    }
    for (int k = 0; k < 3; k++) {
      ag_srf_bez_prod_acc(Dv, k, S, 3, 1.0, Ev, k);
      ag_srf_bez_prod_acc(Dv, 3, S, k, -1.0, Ev, k);
    }
    drop(&Du, &Dv);
    Du = Eu;
    Dv = Ev;
  }
  N = zeroed_patch(3, Du->mu + Dv->mu, Du->mv + Dv->mv);
  if (N) cross_acc(Du, 0, Dv, 0, 1.0, N);
  drop(&Du, &Dv);
  return N;
}

AG_SURFACE *ag_srf_plane_dist_srf(AG_SURFACE *S, const double *plane) {
  const std::vector<double *> P = patch_cps(S);
  if (P.empty() || !plane) return nullptr;
  AG_SURFACE *F = new_patch(1, S->mu, S->mv, 0, 0);
  if (!F) return nullptr;
  const std::vector<double *> Q = patch_cps(F);
  const int c = ag_srf_width(S);
  for (size_t k = 0; k < P.size(); k++) Q[k][0] = ag_v_dot(plane, P[k], c);
  return F;
}

namespace {

/* The highest degree a level function's products reach (the horizon
 * function of a rational patch of degree m has degree 3 m - 1). */
const int kLevelDegMax = 3 * AG_SRF_MAX_DEGREE;

/* A one-span patch held flat while a level function is formed: degrees,
 * stored width, and the coefficients of P(i, j) at (i (mv + 1) + j) w.
 * Forming the function in these and building only the result saves the
 * node-by-node making and freeing of every intermediate patch. */
struct Flat {
  int mu = 0, mv = 0, w = 0;
  std::vector<double> c;
  Flat() = default;
  Flat(int mu_, int mv_, int w_)
      : mu(mu_), mv(mv_), w(w_), c((size_t)(mu_ + 1) * (size_t)(mv_ + 1) * (size_t)w_, 0.0) {}
  double *at(int i, int j) { return c.data() + ((size_t)i * (size_t)(mv + 1) + (size_t)j) * w; }
  const double *at(int i, int j) const {
    return c.data() + ((size_t)i * (size_t)(mv + 1) + (size_t)j) * w;
  }
};

/* The first patch of S flat (empty when its grid is short). */
Flat flat_of(AG_SURFACE *S) {
  const std::vector<double *> P = patch_cps(S);
  if (P.empty()) return Flat();
  Flat F(S->mu, S->mv, ag_srf_width(S));
  for (size_t k = 0; k < P.size(); k++)
    for (int q = 0; q < F.w; q++) F.c[k * (size_t)F.w + (size_t)q] = P[k][q];
  return F;
}

/* hodograph() on a flat patch. */
Flat flat_hodograph(const Flat &S, int along_u) {
  const int m = along_u ? S.mu : S.mv;
  const int du = along_u ? (S.mu > 1 ? S.mu - 1 : 1) : S.mu;
  const int dv = along_u ? S.mv : (S.mv > 1 ? S.mv - 1 : 1);
  Flat D(du, dv, S.w);
  for (int i = 0; i <= D.mu; i++)
    for (int j = 0; j <= D.mv; j++) {
      const int a = along_u ? (i < m ? i : m - 1) : i, b = along_u ? j : (j < m ? j : m - 1);
      const double *p0 = S.at(a, b), *p1 = along_u ? S.at(a + 1, b) : S.at(a, b + 1);
      double *q = D.at(i, j);
      for (int k = 0; k < S.w; k++) q[k] = p1[k] - p0[k];
    }
  return D;
}

/* ag_srf_bez_prod_acc on flat patches, term by term in the same order (a
 * component at or beyond a patch's width is the constant 1). */
void flat_prod_acc(const Flat &A, int ia, const Flat &B, int ib, double s, Flat &Q, int iq) {
  const int pa = A.mu, qa = A.mv, pb = B.mu, qb = B.mv;
  if (Q.mu != pa + pb || Q.mv != qa + qb || iq >= Q.w) return;
  const bool use_a = ia < A.w, use_b = ib < B.w;
  double table[6][kLevelDegMax + 1];
  const int degs[6] = {pa, qa, pb, qb, pa + pb, qa + qb};
  for (int d = 0; d < 6; d++) {
    if (degs[d] > kLevelDegMax) return;
    for (int r = 0; r <= degs[d]; r++) table[d][r] = ag_binom(degs[d], r);
  }
  const double *Ba = table[0], *Bqa = table[1], *Bb = table[2], *Bqb = table[3], *Bs = table[4],
               *Bqs = table[5];
  for (int i = 0; i <= pa; i++)
    for (int j = 0; j <= qa; j++)
      for (int k = 0; k <= pb; k++)
        for (int l = 0; l <= qb; l++) {
          double w = Bqa[j] * Bb[k];
          w = w * Ba[i];
          w = Bqb[l] * w * s;
          w = w / (Bs[i + k] * Bqs[j + l]);
          if (use_a) w = w * A.at(i, j)[ia];
          if (use_b) w = w * B.at(k, l)[ib];
          Q.at(i + k, j + l)[iq] += w;
        }
}

void flat_cross_acc(const Flat &A, int a0, const Flat &B, int b0, double s, Flat &Q) {
  for (int k = 0; k < 3; k++) {
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    flat_prod_acc(A, a0 + k1, B, b0 + k2, s, Q, k);
    flat_prod_acc(A, a0 + k2, B, b0 + k1, -s, Q, k);
  }
}

void flat_dot_acc(const Flat &A, int a, const double *e, double s, const Flat &B, Flat &F) {
  for (int k = 0; k < 3; k++)
    if (e[k] != 0.0) flat_prod_acc(A, a, B, k, s * e[k], F, 0);
}

/* The weight shared by every control point of a rational flat patch, or
 * 0 when they differ (or the patch is not rational). */
double flat_same_weight(const Flat &X) {
  if (X.w <= 3 || X.c.empty()) return 0.0;
  const double w0 = X.c[3];
  for (size_t k = 3; k < X.c.size(); k += (size_t)X.w)
    if (X.c[k] != w0) return 0.0;
  return w0;
}

bool flat_weight_varies(const Flat &D) {
  if (D.w <= 3) return false;
  for (size_t k = 3; k < D.c.size(); k += (size_t)D.w)
    if (D.c[k] != 0.0) return true;
  return false;
}

/* F = e.(A x B) as a Bernstein product of two flat 3D patches (their
 * components 0..2), in one pass over the pairs of control points: each
 * pair's triple product times the product's binomial factor, which splits
 * into a u part and a v part.  Null-sized (mu < 0) when a degree is out of
 * the tables' range. */
Flat flat_triple(const Flat &A, const Flat &B, const double *e) {
  const int pa = A.mu, qa = A.mv, pb = B.mu, qb = B.mv;
  if (pa + pb > kLevelDegMax || qa + qb > kLevelDegMax) return Flat();
  Flat F(pa + pb, qa + qb, 1);
  // cu[i][k] = C(pa, i) C(pb, k) / C(pa + pb, i + k), cv likewise.
  std::vector<double> cu((size_t)(pa + 1) * (size_t)(pb + 1)), cv((size_t)(qa + 1) * (size_t)(qb + 1));
  for (int i = 0; i <= pa; i++)
    for (int k = 0; k <= pb; k++)
      cu[(size_t)i * (size_t)(pb + 1) + (size_t)k] =
          ag_binom(pa, i) * ag_binom(pb, k) / ag_binom(pa + pb, i + k);
  for (int j = 0; j <= qa; j++)
    for (int l = 0; l <= qb; l++)
      cv[(size_t)j * (size_t)(qb + 1) + (size_t)l] =
          ag_binom(qa, j) * ag_binom(qb, l) / ag_binom(qa + qb, j + l);
  for (int i = 0; i <= pa; i++)
    for (int j = 0; j <= qa; j++) {
      const double *a = A.at(i, j);
      // e x a once per point of A: e.(a x b) = b.(e x a).
      const double ea[3] = {e[1] * a[2] - e[2] * a[1], e[2] * a[0] - e[0] * a[2],
                            e[0] * a[1] - e[1] * a[0]};
      for (int k = 0; k <= pb; k++) {
        const double c = cu[(size_t)i * (size_t)(pb + 1) + (size_t)k];
        for (int l = 0; l <= qb; l++) {
          const double *b = B.at(k, l);
          const double t = ea[0] * b[0] + ea[1] * b[1] + ea[2] * b[2];
          F.at(i + k, j + l)[0] += c * cv[(size_t)j * (size_t)(qb + 1) + (size_t)l] * t;
        }
      }
    }
  return F;
}

/* The one-dimensional patch of a flat F, or null. */
AG_SURFACE *patch_of(const Flat &F) {
  AG_SURFACE *N = new_patch(1, F.mu, F.mv, 0, 0);
  if (!N) return nullptr;
  const std::vector<double *> Q = patch_cps(N);
  if (Q.size() * (size_t)F.w != F.c.size()) {
    ag_db_srf(&N);
    return nullptr;
  }
  for (size_t k = 0; k < Q.size(); k++) Q[k][0] = F.c[k * (size_t)F.w];
  return N;
}

}  // namespace

/* F = e.(W (Xu x Xv) + Wv (X x Xu) + Wu (Xv x X)) - e3 X.(Xu x Xv), the
 * derivatives taken as hodographs (so F carries the factor 1/(mu mv)).  W
 * is the constant 1 for a polynomial patch; with e3 = 0 there the result
 * is the lower-degree (Du x Dv).e. */
AG_SURFACE *ag_srf_horizon_fn_srf(AG_SURFACE *S, const double *e) {
  if (!S || S->dim != 3 || !e) return nullptr;
  if (3 * S->mu > kLevelDegMax || 3 * S->mv > kLevelDegMax) return nullptr;
  const bool rat = S->ratu || S->ratv;
  const Flat X = flat_of(S);
  if (X.c.empty()) return nullptr;
  const Flat Du = flat_hodograph(X, 1), Dv = flat_hodograph(X, 0);
  // A rational patch whose weights are all W (a polynomial patch in
  // rational form among them) has F = W (Xu x Xv).e: the weight terms
  // vanish, and the factor W is a constant that needs no degree.
  const double W = rat ? flat_same_weight(X) : 1.0;
  if (e[3] == 0.0 && W != 0.0) {
    const double We[3] = {W * e[0], W * e[1], W * e[2]};
    const Flat F = flat_triple(Du, Dv, We);
    return F.c.empty() ? nullptr : patch_of(F);
  }
  Flat T(Du.mu + Dv.mu, Du.mv + Dv.mv, 3);
  flat_cross_acc(Du, 0, Dv, 0, 1.0, T);  // Xu x Xv
  Flat F(T.mu + X.mu, T.mv + X.mv, 1);
  // Component 3 of S is its weight, or the constant 1 beyond its
  // coordinates when it has none.
  flat_dot_acc(X, 3, e, 1.0, T, F);
  // A constant weight (a polynomial patch in rational form) has zero
  // weight hodographs: the two weight-derivative terms vanish.
  if (rat && (flat_weight_varies(Du) || flat_weight_varies(Dv))) {
    Flat U(X.mu + Du.mu, X.mv + Du.mv, 3), V(Dv.mu + X.mu, Dv.mv + X.mv, 3);
    flat_cross_acc(X, 0, Du, 0, 1.0, U);  // X x Xu
    flat_cross_acc(Dv, 0, X, 0, 1.0, V);  // Xv x X
    flat_dot_acc(Dv, 3, e, 1.0, U, F);
    flat_dot_acc(Du, 3, e, 1.0, V, F);
  }
  if (e[3] != 0.0)
    for (int k = 0; k < 3; k++) flat_prod_acc(X, k, T, k, -e[3], F, 0);
  return patch_of(F);
}

AG_SURFACE *ag_srf_reflect_fn_srf(AG_SURFACE *S, const AG_SRF_REFLECT *rec) {
  if (!S || !rec || !rec->view || !rec->light || !rec->cosine) return nullptr;
  double V[3], L[3];
  int bad_v = 0, bad_l = 0;
  ag_v_unit_safe(rec->view, V, 3, &bad_v);
  ag_v_unit_safe(rec->light, L, 3, &bad_l);
  if (bad_v || bad_l) return nullptr;
  AG_SURFACE *N = ag_srf_nrm_srf(S);
  if (!N) return nullptr;
  AG_SURFACE *F = zeroed_patch(1, 2 * N->mu, 2 * N->mv);
  AG_SURFACE *A = ag_srf_plane_dist_srf(N, V), *B = ag_srf_plane_dist_srf(N, L);
  if (F && A && B) {
    ag_srf_bez_prod_acc(A, 0, B, 0, 2.0, F, 0);  // 2 (N.V)(N.L)
    const double q = -(ag_v_dot(V, L, 3) + *rec->cosine);
    for (int k = 0; k < 3; k++) ag_srf_bez_prod_acc(N, k, N, k, q, F, 0);
    ag_box_update(F);
  } else {
    ag_db_srf(&F);
  }
  drop(&N, &A, &B);
  return F;
}
