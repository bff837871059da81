/* mesh_stl_lanes.h: the body of the STL writer's batched facet normals,
 * worked AF_LANE_WIDTH lanes to a vector (2 for SSE2, 4 for AVX2, 8 for
 * AVX-512, or 2 in portable vector code).  mesh_stl_normal.cpp includes it once per width,
 * each time inside its own namespace, and picks one at run time; nothing
 * else includes it.  See that file for why the lanes give the routine's
 * bits.
 *
 * The batch is worked in vectors of lanes with every operation done on
 * all of them before the next: the long chains of divisions and roots of
 * the facets are then in flight together.  Each lane operation is the IEEE
 * operation of the scalar routine, so the lanes round exactly as it does
 * (the file is built without contraction into fused multiply-adds).
 * Masks have all bits set where true.  Choices among three are two masks,
 * "is 1" and "is 2", never lane integers: integer lane compares have no
 * SSE2 form, and neither do vectors wider than the target's, which GCC
 * would work lane by lane. */
/* The lane helpers are always inlined: a call would pass the batch
 * through memory.  AF_LANE_TARGET, when defined, names the instruction
 * sets of this width; every function here carries it, as the intrinsics
 * they inline require. */
#if defined(AF_LANE_TARGET)
#define AF_LANE_FN static inline __attribute__((always_inline, target(AF_LANE_TARGET)))
#define AF_LANE_ENTRY static __attribute__((target(AF_LANE_TARGET)))
#else
#define AF_LANE_FN static inline __attribute__((always_inline))
#define AF_LANE_ENTRY static
#endif
typedef double D2 __attribute__((vector_size(8 * AF_LANE_WIDTH)));
typedef long long M2 __attribute__((vector_size(8 * AF_LANE_WIDTH)));
typedef float F2 __attribute__((vector_size(4 * AF_LANE_WIDTH)));
typedef uint32_t U2 __attribute__((vector_size(4 * AF_LANE_WIDTH)));
enum { kPairs = AF_STL_BATCH / AF_LANE_WIDTH };
struct VD {
  D2 h[kPairs];
};
struct VM {
  M2 h[kPairs];
};

#define AF_LANEWISE(T, a, b, expr) \
  T r;                             \
  for (int g = 0; g < kPairs; g++) r.h[g] = (expr); \
  return r
AF_LANE_FN VD operator+(VD a, VD b) { AF_LANEWISE(VD, a, b, a.h[g] + b.h[g]); }
AF_LANE_FN VD operator-(VD a, VD b) { AF_LANEWISE(VD, a, b, a.h[g] - b.h[g]); }
AF_LANE_FN VD operator*(VD a, VD b) { AF_LANEWISE(VD, a, b, a.h[g] * b.h[g]); }
AF_LANE_FN VD operator/(VD a, VD b) { AF_LANEWISE(VD, a, b, a.h[g] / b.h[g]); }
AF_LANE_FN VD operator-(VD a) { AF_LANEWISE(VD, a, a, -a.h[g]); }
AF_LANE_FN VM operator<(VD a, VD b) { AF_LANEWISE(VM, a, b, (M2)(a.h[g] < b.h[g])); }
AF_LANE_FN VM operator>(VD a, VD b) { AF_LANEWISE(VM, a, b, (M2)(a.h[g] > b.h[g])); }
AF_LANE_FN VM operator<=(VD a, VD b) { AF_LANEWISE(VM, a, b, (M2)(a.h[g] <= b.h[g])); }
AF_LANE_FN VM operator>=(VD a, VD b) { AF_LANEWISE(VM, a, b, (M2)(a.h[g] >= b.h[g])); }
AF_LANE_FN VM operator==(VD a, VD b) { AF_LANEWISE(VM, a, b, (M2)(a.h[g] == b.h[g])); }
AF_LANE_FN VM operator&(VM a, VM b) { AF_LANEWISE(VM, a, b, a.h[g] & b.h[g]); }
AF_LANE_FN VM operator|(VM a, VM b) { AF_LANEWISE(VM, a, b, a.h[g] | b.h[g]); }
AF_LANE_FN VM operator~(VM a) { AF_LANEWISE(VM, a, a, ~a.h[g]); }
#undef AF_LANEWISE
AF_LANE_FN VD Splat(double x) {
  VD r;
  for (int g = 0; g < kPairs; g++) r.h[g] = D2{} + x;
  return r;
}
AF_LANE_FN VD operator*(double a, VD b) { return Splat(a) * b; }
AF_LANE_FN VD operator*(VD a, double b) { return a * Splat(b); }
AF_LANE_FN VD operator+(double a, VD b) { return Splat(a) + b; }
AF_LANE_FN VD operator/(double a, VD b) { return Splat(a) / b; }
AF_LANE_FN VM operator>=(VD a, double b) { return a >= Splat(b); }
AF_LANE_FN VM operator<=(VD a, double b) { return a <= Splat(b); }
AF_LANE_FN VM operator==(VD a, double b) { return a == Splat(b); }
AF_LANE_FN VM &operator|=(VM &a, VM b) { return a = a | b; }
AF_LANE_FN VM &operator&=(VM &a, VM b) { return a = a & b; }
AF_LANE_FN VM NoLanes() { return VM{}; }

AF_LANE_FN VD Abs(VD v) {
  const M2 magnitude = M2{} + 0x7fffffffffffffffll;
  for (int g = 0; g < kPairs; g++) {
    M2 bits;
    memcpy(&bits, &v.h[g], sizeof bits);
    bits &= magnitude;
    memcpy(&v.h[g], &bits, sizeof bits);
  }
  return v;
}
/* a where the mask is set, else b, bit by bit. */
AF_LANE_FN VD Sel(VM mask, VD a, VD b) {
  for (int g = 0; g < kPairs; g++) {
#if AF_LANE_WIDTH == 8
    const __mmask8 m = _mm512_test_epi64_mask((__m512i)mask.h[g], (__m512i)mask.h[g]);
    a.h[g] = (D2)_mm512_mask_blend_pd(m, (__m512d)b.h[g], (__m512d)a.h[g]);
#elif AF_LANE_WIDTH == 4
    a.h[g] = (D2)_mm256_blendv_pd((__m256d)b.h[g], (__m256d)a.h[g], (__m256d)mask.h[g]);
#elif defined(__SSE2__)
    /* The SSE2 logic instructions themselves: GCC turns the portable form
     * below into a select that it then works lane by lane. */
    const __m128d m = _mm_castsi128_pd((__m128i)mask.h[g]);
    a.h[g] = (D2)_mm_or_pd(_mm_and_pd(m, (__m128d)a.h[g]), _mm_andnot_pd(m, (__m128d)b.h[g]));
#else
    M2 x, y;
    memcpy(&x, &a.h[g], sizeof x);
    memcpy(&y, &b.h[g], sizeof y);
    x = (x & mask.h[g]) | (y & ~mask.h[g]);
    memcpy(&a.h[g], &x, sizeof x);
#endif
  }
  return a;
}
/* The lane-wise square root; the loop becomes the vector instruction. */
AF_LANE_FN VD Sqrt(VD v) {
  for (int g = 0; g < kPairs; g++)
    for (int l = 0; l < AF_LANE_WIDTH; l++) v.h[g][l] = __builtin_sqrt(v.h[g][l]);
  return v;
}
/* A choice among three by an index given as its masks is1, is2. */
struct Index3 {
  VM is1, is2;
};
AF_LANE_FN VD Pick(Index3 i, VD a, VD b, VD c) { return Sel(i.is2, c, Sel(i.is1, b, a)); }
/* i + 1 and i + 2 modulo 3. */
AF_LANE_FN Index3 Next(Index3 i) { return {~(i.is1 | i.is2), i.is1}; }
AF_LANE_FN Index3 After(Index3 i) { return {i.is2, ~(i.is1 | i.is2)}; }

/* AF_ScaledLength3 of v once its largest component k is known (picked as
 * AF_LargestComponent3 picks it, which is the scaled length's own rule);
 * the other two follow in index order.  The routine's shortcut for three
 * equal components is kept; its shortcut for a largest component of
 * exactly 1 gives the bits the exact quotients give here. */
AF_LANE_FN VD LengthAlong(const VD v[3], Index3 k) {
  const VD x = Abs(v[0]), y = Abs(v[1]), z = Abs(v[2]);
  const VM k0 = ~(k.is1 | k.is2);
  const VD m = Pick(k, x, y, z), p = Sel(k0, y, x), q = Sel(k.is2, y, z);
  const VD pm = p / m, qm = q / m;
  const VD len = m * Sqrt(1.0 + pm * pm + qm * qm);
  return Sel((x == y) & (y == z), x * 1.7320508075688772, len);
}

AF_LANE_FN Index3 Largest(const VD v[3]) {
  const VM one = Abs(v[0]) < Abs(v[1]);
  const VM two = Abs(Sel(one, v[1], v[0])) < Abs(v[2]);
  return {one & ~two, two};
}

/* The normals of the batch; every lane is worked (a short batch's spare
 * lanes hold earlier or zeroed corners) so that the vectors are whole. */
AF_LANE_ENTRY void NormalBits(int count, const double corners[9][AF_STL_BATCH],
                       uint32_t bits[3][AF_STL_BATCH]) {
  static_assert(AF_STL_BATCH % AF_LANE_WIDTH == 0, "whole vectors of facets");
  VD P[9];
  for (int j = 0; j < 9; j++) memcpy(P[j].h, corners[j], sizeof P[j].h);
  /* Half-edges e[i][d]; their squared lengths s. */
  VD e[3][3], s[3];
  for (int d = 0; d < 3; d++) {
    e[0][d] = 0.5 * (P[3 + d] - P[d]);
    e[1][d] = 0.5 * (P[6 + d] - P[3 + d]);
    e[2][d] = 0.5 * (P[d] - P[6 + d]);
  }
  VM bad = NoLanes();
  for (int i = 0; i < 3; i++) {
    s[i] = e[i][0] * e[i][0] + e[i][1] * e[i][1] + e[i][2] * e[i][2];
    bad |= ~((s[i] >= kSmallestSquare) & (s[i] <= DBL_MAX));
  }
  /* The shortest half-edge m (the first on a tie), which the other two, a
   * and c in cyclic order after it, must clear by the margin. */
  const VM m1 = s[1] < s[0];
  const VM m2 = s[2] < Sel(m1, s[1], s[0]);
  const Index3 m = {m1 & ~m2, m2}, a = Next(m), c = After(m);
  const VD limit = Pick(m, s[0], s[1], s[2]) * kSquareMargin;
  bad |= ~((Pick(a, s[0], s[1], s[2]) > limit) & (Pick(c, s[0], s[1], s[2]) > limit));

  /* u: e1 x e2, e2 x e0 or e0 x e1, its largest component k, normalised. */
  VD A[3], B[3], u[3];
  for (int d = 0; d < 3; d++) {
    A[d] = Pick(a, e[0][d], e[1][d], e[2][d]);
    B[d] = Pick(c, e[0][d], e[1][d], e[2][d]);
  }
  u[0] = A[1] * B[2] - A[2] * B[1];
  u[1] = A[2] * B[0] - A[0] * B[2];
  u[2] = A[0] * B[1] - A[1] * B[0];
  const Index3 k = Largest(u), k1 = Next(k), k2 = After(k);
  bad |= Pick(k, u[0], u[1], u[2]) == 0.0;
  {
    const VD r = 1.0 / LengthAlong(u, k);
    for (int d = 0; d < 3; d++) u[d] = u[d] * r;
  }

  /* w: w[k] = +-1 and w[k1], w[k2] (k1 = k+1, k2 = k+2 modulo 3) from
   * the vector-combination solve on columns k1 and k2 of the edges. */
  const VD sk = Sel(Pick(k, u[0], u[1], u[2]) >= 0.0, Splat(1.0), Splat(-1.0));
  VD V[3];
  for (int r = 0; r < 3; r++) {
    A[r] = Pick(k1, e[r][0], e[r][1], e[r][2]);
    B[r] = Pick(k2, e[r][0], e[r][1], e[r][2]);
    V[r] = -sk * Pick(k, e[r][0], e[r][1], e[r][2]);
  }
  /* The pivot: the first largest |entry| of A then B, which must beat 0;
   * at[r] marks the lanes whose pivot is entry r so far. */
  VD big = Splat(0.0);
  VM at[6];
  for (int r = 0; r < 6; r++) {
    const VD cr = Abs(r < 3 ? A[r] : B[r - 3]);
    const VM larger = cr > big;
    big = Sel(larger, cr, big);
    for (int q = 0; q < r; q++) at[q] &= ~larger;
    at[r] = larger;
  }
  const VM swapped = at[3] | at[4] | at[5];
  const VM none = ~(at[0] | at[1] | at[2] | swapped);
  /* Row r0 of the pivot (0 without one); r1, r2 the other two in order. */
  const Index3 r0 = {at[1] | at[4], at[2] | at[5]};
  const Index3 r1 = {~r0.is1, NoLanes()}, r2 = {NoLanes(), ~r0.is2};
  VD X[3], Y[3];
  for (int r = 0; r < 3; r++) {
    X[r] = Sel(swapped, B[r], A[r]);
    Y[r] = Sel(swapped, A[r], B[r]);
  }
  const VD p1 = Pick(r0, X[0], X[1], X[2]), mv = Pick(r0, Y[0], Y[1], Y[2]);
  const VD v0 = Pick(r0, V[0], V[1], V[2]);
  /* Elimination, leaving a row with a zero first entry as it is. */
  const VD x1 = Pick(r1, X[0], X[1], X[2]), y1 = Pick(r1, Y[0], Y[1], Y[2]);
  const VD x2 = Pick(r2, X[0], X[1], X[2]), y2 = Pick(r2, Y[0], Y[1], Y[2]);
  const VD w1 = Pick(r1, V[0], V[1], V[2]), w2 = Pick(r2, V[0], V[1], V[2]);
  const VD g1 = x1 / p1, g2 = x2 / p1;
  const VM z1 = x1 == 0.0, z2 = x2 == 0.0;
  const VD n1y = Sel(z1, y1, y1 - g1 * mv), n1v = Sel(z1, w1, w1 - g1 * v0);
  const VD n2y = Sel(z2, y2, y2 - g2 * mv), n2v = Sel(z2, w2, w2 - g2 * v0);
  const VM first = Abs(n1y) > Abs(n2y);
  const VD qy = Sel(first, n1y, n2y), qv = Sel(first, n1v, n2v);
  bad |= none | (qy == 0.0);
  const VD second = qv / qy;
  const VD lead = (v0 - mv * second) / p1;
  const VD wk1 = Sel(swapped, second, lead), wk2 = Sel(swapped, lead, second);
  /* Component d is sk where k = d, wk1 where k1 = d, else wk2. */
  VD w[3];
  w[0] = Pick(k, sk, wk2, wk1);
  w[1] = Pick(k, wk1, sk, wk2);
  w[2] = Pick(k, wk2, wk1, sk);
  {
    const VD r = 1.0 / LengthAlong(w, Largest(w));
    for (int d = 0; d < 3; d++) w[d] = w[d] * r;
  }

  /* Where u and w round to the same finite floats, those are the bits;
   * the routine itself gives the others. */
  uint32_t odd[AF_STL_BATCH];
  long long failed[AF_STL_BATCH];
  for (int g = 0; g < kPairs; g++) {
    U2 o = U2{};
    for (int d = 0; d < 3; d++) {
      const F2 uf = __builtin_convertvector(u[d].h[g], F2);
      const F2 wf = __builtin_convertvector(w[d].h[g], F2);
      U2 ub, wb;
      memcpy(&ub, &uf, sizeof ub);
      memcpy(&wb, &wf, sizeof wb);
      o |= (U2)(ub != wb) | (U2)((ub & 0x7f800000u) == 0x7f800000u);
      memcpy(&bits[d][g * AF_LANE_WIDTH], &ub, sizeof ub);
    }
    memcpy(&odd[g * AF_LANE_WIDTH], &o, sizeof o);
    memcpy(&failed[g * AF_LANE_WIDTH], &bad.h[g], sizeof bad.h[g]);
  }
  for (int l = 0; l < count; l++) {
    if (!(odd[l] | failed[l])) continue;
    double Q[3][3], N[3];
    for (int i = 0; i < 3; i++)
      for (int d = 0; d < 3; d++) Q[i][d] = corners[3 * i + d][l];
    if (AF_NormalTo3Points(Q[0], Q[1], Q[2], N) < 0) N[0] = N[1] = N[2] = 0.0;
    for (int d = 0; d < 3; d++) bits[d][l] = FloatBits(N[d]);
  }
}

#undef AF_LANE_FN
#undef AF_LANE_ENTRY
