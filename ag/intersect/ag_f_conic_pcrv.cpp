/* ag_f_conic_pcrv.cpp: the exact parameter curve on a cylinder or cone
 * of a conic section lying on it, in the section's own parameter.  Not a
 * fitter: where the construction's conditions fail it gives nothing and
 * the caller fits.
 *
 * The surface is a ruled one between two parallel circles of one
 * parametrisation: at a height a fraction s of the way along the
 * rulings, its points make the circle whose control points are those of
 * the end circles mixed in that ratio, with the same weights.  Within
 * one span of the section and one span of the circle, the section's
 * parameter and the circle's are both projective parameters of one conic
 * (the map along the rulings onto an end circle's plane is a projection,
 * parallel or through the apex), and two such parameters differ by a
 * Moebius map.  With the ruling parameter affine in the height, each
 * piece is a rational cubic. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_ffx_int.h"

/* Pieces of one span of the section (the cylinder's knots crossed), and
 * the cut's least distance from the span's ends (of its parameter). */
#define AG_CONIC_PCRV_MAX_CUTS 8
#define AG_CONIC_PCRV_CUT_MIN 1e-12
/* The check: the surface at the curve's points is the section at the
 * same parameters, within this part of the surface's size. */
#define AG_CONIC_PCRV_CHECK 1e-12
/* The largest step of the circle parameter between consecutive parts (of
 * the parameter's size) that counts as no jump. */
#define AG_CONIC_PCRV_JOIN 1e-9
/* A circle parameter this near a span's end (of the span's parameter) is
 * the end: rounding must not carry a curve ending on the seam outside the
 * domain. */
#define AG_CONIC_PCRV_SNAP 1e-14

namespace {

/* One rational quadratic span: control points, weights, parameters. */
struct Conic {
  double P[3][3];
  double w[3];
  double ta, tb;
};

/* A Bezier span as a Conic: 0 when it is not a rational quadratic in 3D
 * with positive weights. */
int conic_of(AG_SPLINE *B, Conic *c) {
  if (!B || B->m != 2 || B->dim != 3) return 0;
  AG_CNODE *n = B->node0;
  for (int i = 0; i < 3; i++, n = n->next) {
    if (!n) return 0;
    c->w[i] = B->rat ? n->Pw[3] : 1.0;
    if (!(c->w[i] > 0.0)) return 0;
    for (int x = 0; x < 3; x++) c->P[i][x] = B->rat == -1 ? n->Pw[x] / c->w[i] : n->Pw[x];
  }
  c->ta = *B->node0->t;
  c->tb = *B->noden->t;
  return c->tb > c->ta;
}

/* Every Bezier span of a curve's splines, in order: 0 when one is not a
 * rational quadratic of dimension 3 or cannot be made. */
int conic_spans(AG_CURVE *crv, std::vector<Conic> *out) {
  AG_SPLINE *first = crv ? crv->bs0 : nullptr;
  for (AG_SPLINE *bs = first; bs; bs = bs->next == first ? nullptr : bs->next) {
    AG_CNODE *keep = bs->node;
    int ok = 1;
    for (AG_CNODE *X = bs->node0; ok && X && X != bs->noden; X = X->next) {
      if (!X->next || !(*X->next->t > *X->t)) continue;
      bs->node = X;
      AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
      Conic c;
      ok = conic_of(B, &c);
      if (B) ag_ret_bez(&B);
      if (ok) out->push_back(c);
    }
    bs->node = keep;
    if (!ok) return 0;
  }
  return !out->empty();
}

/* The unnormalised normal of the span's control triangle. */
void tri_normal(const Conic &c, double *n) {
  double a[3], b[3];
  ag_v_sub(c.P[1], c.P[0], a, 3);
  ag_v_sub(c.P[2], c.P[0], b, 3);
  ag_v_cross(a, b, n);
}

/* Barycentric coordinates of Q's orthogonal projection onto the plane of
 * the span's control triangle: 0 when the triangle is flat. */
int barycentric(const Conic &c, const double *Q, double *lam) {
  double n[3];
  tri_normal(c, n);
  const double nn = ag_v_dot(n, n, 3);
  if (!(nn > 0.0)) return 0;
  for (int i = 0; i < 2; i++) {
    double a[3], b[3], x[3];
    ag_v_sub(c.P[(i + 1) % 3], Q, a, 3);
    ag_v_sub(c.P[(i + 2) % 3], Q, b, 3);
    ag_v_cross(a, b, x);
    lam[i] = ag_v_dot(x, n, 3) / nn;
  }
  lam[2] = 1.0 - lam[0] - lam[1];
  return 1;
}

/* The span's local parameter (0 to 1) of a point of its conic, from the
 * barycentric coordinates: lam0 : lam1 : lam2 = w0 (1-s)^2 : 2 w1 s (1-s)
 * : w2 s^2, read from whichever end the point is nearer. */
double conic_param(const Conic &c, const double *lam) {
  if (lam[0] * c.w[2] >= lam[2] * c.w[0]) {
    const double den = c.w[0] * lam[1] + 2.0 * c.w[1] * lam[0];
    return den != 0.0 ? c.w[0] * lam[1] / den : 0.0;
  }
  const double den = c.w[2] * lam[1] + 2.0 * c.w[1] * lam[2];
  return den != 0.0 ? 2.0 * c.w[1] * lam[2] / den : 1.0;
}

/* The span's point at local parameter s. */
void conic_pt(const Conic &c, double s, double *P) {
  const double b[3] = {(1 - s) * (1 - s) * c.w[0], 2 * s * (1 - s) * c.w[1], s * s * c.w[2]};
  const double W = b[0] + b[1] + b[2];
  for (int x = 0; x < 3; x++) P[x] = (b[0] * c.P[0][x] + b[1] * c.P[1][x] + b[2] * c.P[2][x]) / W;
}

/* The surface's frame: its two end circles' spans (one parametrisation,
 * one set of weights), and the ruling parameter and the height fraction
 * as affine functions of the point. */
struct RuledFrame {
  std::vector<Conic> lo, hi;  /* the circles at the ruling's two ends */
  int k, j;                   /* the circle's and the ruling's parameter index */
  double P0[3], N[3];         /* a point of the low circle, the unit normal of its plane */
  double h;                   /* the high circle's height over the low one along N */
  double v0, v1;              /* the ruling parameter at the two circles */
  double size;
};

/* The height fraction of P: 0 on the low circle, 1 on the high one. */
double frame_s(const RuledFrame &f, const double *P) {
  double w[3];
  ag_v_sub(P, f.P0, w, 3);
  return ag_v_dot(w, f.N, 3) / f.h;
}

/* The circle span i at the height fraction s. */
Conic frame_slice(const RuledFrame &f, size_t i, double s) {
  Conic c = f.lo[i];
  for (int a = 0; a < 3; a++)
    for (int x = 0; x < 3; x++) c.P[a][x] = (1 - s) * f.lo[i].P[a][x] + s * f.hi[i].P[a][x];
  return c;
}

/* 0 when S is no cylinder or cone of degree-2 circles and straight
 * rulings whose end circles share their knots and weights. */
int frame_of(AG_SURFACE *S, RuledFrame *f) {
  const int type = ag_srf_type(S);
  if (type != AG_SRF_CYLINDER && type != AG_SRF_CONE) return 0;
  f->k = S->mu == 2 ? 0 : 1;
  f->j = 1 - f->k;
  if ((f->j == 0 ? S->mu : S->mv) != 1 || (f->k == 0 ? S->mu : S->mv) != 2) return 0;
  double d[4];
  if (ag_srf_domain(S, d) != 0) return 0;
  f->v0 = d[f->j];
  f->v1 = d[f->j + 2];
  for (int end = 0; end < 2; end++) {
    const double v = end ? f->v1 : f->v0;
    AG_CURVE *c = f->k == 0 ? ag_srf_iso_crv_v(v, S, nullptr) : ag_srf_iso_crv_u(v, S, nullptr);
    const int ok = c && conic_spans(c, end ? &f->hi : &f->lo);
    ag_ob_delete_as(&c);
    if (!ok) return 0;
  }
  if (f->lo.size() != f->hi.size()) return 0;
  for (size_t i = 0; i < f->lo.size(); i++)
    for (int a = 0; a < 3; a++)
      if (f->lo[i].w[a] != f->hi[i].w[a] || f->lo[i].ta != f->hi[i].ta || f->lo[i].tb != f->hi[i].tb)
        return 0;
  // The circles' planes: the normal of a first span's control triangle
  // (the low circle's, or the high one's where the low one is an apex).
  tri_normal(f->lo[0], f->N);
  if (!ag_v_unit(f->N, 3)) {
    tri_normal(f->hi[0], f->N);
    if (!ag_v_unit(f->N, 3)) return 0;
  }
  ag_v_copy(f->lo[0].P[0], f->P0, 3);
  double w[3];
  ag_v_sub(f->hi[0].P[0], f->P0, w, 3);
  f->h = ag_v_dot(w, f->N, 3);
  if (!(fabs(f->h) > ag_mach_eps10 * ag_v_len(w, 3))) return 0;
  f->size = 0.0;
  for (const std::vector<Conic> *ring : {&f->lo, &f->hi})
    for (const Conic &c : *ring)
      for (int a = 0; a < 3; a++)
        for (int x = 0; x < 3; x++) f->size = fmax(f->size, fabs(c.P[a][x]));
  return 1;
}

/* The circle span holding the point Q of the surface (the one it lies
 * deepest inside at Q's height), and Q's local parameter on it: -1 when
 * none does. */
int circle_span(const RuledFrame &f, const double *Q, double *s) {
  const double hs = frame_s(f, Q);
  int best = -1;
  double depth = -HUGE_VAL;
  for (size_t i = 0; i < f.lo.size(); i++) {
    double lam[3];
    const Conic c = frame_slice(f, i, hs);
    if (!barycentric(c, Q, lam) || !(lam[1] > 0.0)) continue;
    const double dpt = fmin(lam[0], lam[2]);
    if (dpt > depth) {
      depth = dpt;
      best = (int)i;
      *s = conic_param(c, lam);
    }
  }
  return best;
}

/* Q's local parameter on circle span i at Q's height. */
double span_param(const RuledFrame &f, size_t i, const double *Q, int *ok) {
  double lam[3];
  *ok = barycentric(frame_slice(f, i, frame_s(f, Q)), Q, lam);
  return *ok ? conic_param(f.lo[i], lam) : 0.0;
}

/* The section span's local parameters (0 to 1, sorted) where it crosses
 * the rulings through the circle's knots: 0 when there are too many. */
int span_cuts(const RuledFrame &f, const Conic &c, std::vector<double> *cuts) {
  double n[3];
  tri_normal(c, n);
  for (size_t i = 0; i < f.lo.size(); i++) {
    const double *A = f.lo[i].P[0], *B = f.hi[i].P[0];
    double r[3], w[3], X[3], lam[3];
    ag_v_sub(B, A, r, 3);
    const double rn = ag_v_dot(r, n, 3);
    // A ruling parallel to the plane (a parabola's) meets the section
    // nowhere.
    if (fabs(rn) < ag_mach_eps10 * ag_v_len(r, 3) * ag_v_len(n, 3)) continue;
    ag_v_sub(c.P[0], A, w, 3);
    ag_v_add_s(A, ag_v_dot(w, n, 3) / rn, r, X, 3);
    if (!barycentric(c, X, lam) || !(lam[0] > 0.0 && lam[1] > 0.0 && lam[2] > 0.0)) continue;
    const double s = conic_param(c, lam);
    if (s <= AG_CONIC_PCRV_CUT_MIN || s >= 1.0 - AG_CONIC_PCRV_CUT_MIN) continue;
    if ((int)cuts->size() >= AG_CONIC_PCRV_MAX_CUTS) return 0;
    cuts->push_back(s);
  }
  for (size_t a = 0; a < cuts->size(); a++)
    for (size_t b = a + 1; b < cuts->size(); b++)
      if ((*cuts)[b] < (*cuts)[a]) {
        const double x = (*cuts)[a];
        (*cuts)[a] = (*cuts)[b];
        (*cuts)[b] = x;
      }
  return 1;
}

/* The product of a linear and a quadratic Bernstein polynomial. */
void bern_1x2(const double *f, const double *g, double *h) {
  h[0] = f[0] * g[0];
  h[1] = (f[1] * g[0] + 2.0 * f[0] * g[1]) / 3.0;
  h[2] = (2.0 * f[1] * g[1] + f[0] * g[2]) / 3.0;
  h[3] = f[1] * g[2];
}

/* The parameter curve's rational cubic for the part [a, b] (local, 0 to
 * 1) of the section span c: null when the part's middle lies on no span
 * of the circle, the map is not monotone, or memory is exhausted.
 * *u0, *u1: its circle parameters at the ends. */
AG_SPLINE *part_pcrv(const RuledFrame &f, const Conic &c, double a, double b, double *u0,
                     double *u1) {
  // The part as a conic of its own: its ends, its middle's tangent
  // crossing and weights from the three points, by the span's blossom.
  Conic p;
  {
    // Homogeneous de Casteljau blossoms of the span at (a, a), (a, b),
    // (b, b).
    double H[3][4];
    for (int i = 0; i < 3; i++) {
      for (int x = 0; x < 3; x++) H[i][x] = c.P[i][x] * c.w[i];
      H[i][3] = c.w[i];
    }
    auto blossom = [&](double s, double t, double *out) {
      for (int x = 0; x < 4; x++) {
        const double l0 = (1 - s) * H[0][x] + s * H[1][x], l1 = (1 - s) * H[1][x] + s * H[2][x];
        out[x] = (1 - t) * l0 + t * l1;
      }
    };
    double B[3][4];
    blossom(a, a, B[0]);
    blossom(a, b, B[1]);
    blossom(b, b, B[2]);
    for (int i = 0; i < 3; i++) {
      p.w[i] = B[i][3];
      if (!(p.w[i] > 0.0)) return nullptr;
      for (int x = 0; x < 3; x++) p.P[i][x] = B[i][x] / p.w[i];
    }
    p.ta = c.ta + (c.tb - c.ta) * a;
    p.tb = c.ta + (c.tb - c.ta) * b;
  }
  // The circle span of the part (by its middle) and the part's circle
  // parameters at its ends and middle on that span.
  double M[3], sm = 0.0;
  conic_pt(p, 0.5, M);
  const int at = circle_span(f, M, &sm);
  if (at < 0) return nullptr;
  const Conic &arc = f.lo[at];
  int ok0 = 0, ok1 = 0;
  double s0 = span_param(f, at, p.P[0], &ok0), s1 = span_param(f, at, p.P[2], &ok1);
  if (!ok0 || !ok1) return nullptr;
  for (double *x : {&s0, &s1}) {
    if (fabs(*x) < AG_CONIC_PCRV_SNAP) *x = 0.0;
    if (fabs(*x - 1.0) < AG_CONIC_PCRV_SNAP) *x = 1.0;
  }
  if (!((sm - s0) * (s1 - sm) > 0.0)) return nullptr;
  const double rho = (sm - s0) / (s1 - sm);
  const double ka = arc.ta, du = arc.tb - arc.ta;
  *u0 = ka + du * s0;
  *u1 = ka + du * s1;
  // u = (u0 (1-r) + u1 rho r) / ((1-r) + rho r); v affine in the point.
  const double L[2] = {1.0, rho}, U[2] = {*u0, *u1 * rho};
  const double D[3] = {p.w[0], p.w[1], p.w[2]};
  // v is affine in the point, so its control values are those of the
  // part's control points (even the middle one, off the surface).
  double V[3];
  for (int i = 0; i < 3; i++) V[i] = p.w[i] * (f.v0 + (f.v1 - f.v0) * frame_s(f, p.P[i]));
  double W3[4], U3[4], V3[4];
  bern_1x2(L, D, W3);
  bern_1x2(U, D, U3);
  bern_1x2(L, V, V3);
  AG_SPLINE *o = ag_bld_bs_kn(2, nullptr, nullptr, AG_BEZIER, 3, 1, -1, 0, 1);
  if (!o) return nullptr;
  *o->node0->t = p.ta;
  *o->noden->t = p.tb;
  AG_CNODE *n = o->node0;
  for (int i = 0; i < 4; i++, n = n->next) {
    n->Pw[f.k] = U3[i];
    n->Pw[f.j] = V3[i];
    n->Pw[2] = W3[i];
  }
  ag_bs_changed(o);
  return o;
}

}  // namespace

AG_CURVE *ag_ffx_conic_pcrv(AG_SURFACE *S, AG_CURVE *c3) {
  RuledFrame f;
  std::vector<Conic> spans;
  double dom[2];
  if (!S || !c3 || ag_crv_domain(c3, dom) != 0 || !frame_of(S, &f) || !conic_spans(c3, &spans))
    return nullptr;
  AG_CURVE *pc = ag_bld_crv(2);
  if (!pc) return nullptr;
  int ok = 1;
  double last_u = 0.0;
  int have_last = 0;
  std::vector<double> cuts;
  for (const Conic &c : spans) {
    cuts.clear();
    if (!span_cuts(f, c, &cuts)) {
      ok = 0;
      break;
    }
    cuts.push_back(1.0);
    double a = 0.0;
    for (double b : cuts) {
      double u0 = 0.0, u1 = 0.0;
      AG_SPLINE *o = part_pcrv(f, c, a, b, &u0, &u1);
      // The curve must run on without a jump: a section going over the
      // seam has no continuous parameter curve.
      if (!o || (have_last && fabs(u0 - last_u) > AG_CONIC_PCRV_JOIN * fmax(1.0, fabs(u0)))) {
        if (o) ag_db_bs(&o);
        ok = 0;
        break;
      }
      ag_crv_add_bs(pc, o);
      last_u = u1;
      have_last = 1;
      a = b;
    }
    if (!ok) break;
  }
  if (ok) ag_crv_join_pieces(dom[0], pc);
  // The check, at the ends and middle of each span of the result and
  // between: the surface at the curve's points is c3 at the same
  // parameters.
  for (int i = 0; i <= 16 && ok; i++) {
    const double t = dom[0] + (dom[1] - dom[0]) * i / 16.0;
    double uv[3], Q[3], P[3];
    ok = ag_eval_crv_pt(t, pc, uv) >= 0 && ag_eval_srf_pt(uv[0], uv[1], S, Q) >= 0 &&
         ag_eval_crv_pt(t, c3, P) >= 0 && ag_v_dist(P, Q, 3) <= AG_CONIC_PCRV_CHECK * fmax(1.0, f.size);
  }
  if (!ok) ag_ob_delete_as(&pc);
  return pc;
}
