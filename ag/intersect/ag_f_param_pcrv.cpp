/* ag_f_param_pcrv.cpp: the parameter curve on a surface of a 3D curve
 * lying on it, in the 3D curve's own parameter.  A new edge gives its 3D
 * curve and its parameter curves one parameter, so the parameter curve p
 * must satisfy |S(p(t)) - C(t)| <= tol at every t, not only pass near the
 * curve's points.  Where no exact rational p exists (a circle on a sphere
 * that is neither a parallel nor a meridian: the longitude of its points
 * needs a square root), p is the piecewise quintic Hermite interpolant of
 * the exact inverse (u(t), v(t)): values by inversion, first and second
 * derivatives from those of C and S.  A piece whose image strays from C
 * by more than half the tolerance at its check points is split, into as
 * many equal parts as the error's sixth-power law asks.  The pieces join
 * with two derivatives (C2 in t), so each run is one quintic spline with
 * triple interior knots.  The curve is followed continuously in the domain and
 * cut where it crosses a closed direction's seam: the run before ends on
 * the domain's end, the next starts on the other. */
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_eval.h"
#include "ag_ffx_int.h"

/* The image must meet the curve within this part of the tolerance at
 * every check point of a piece. */
#define AG_PARAM_PCRV_AIM 0.5
/* Check points inside each piece (equally spaced). */
#define AG_PARAM_PCRV_CHECKS 9
/* Starting nodes inside each span of the curve, and the most pieces of
 * the whole curve (beyond: the curve passes through or next to a pole,
 * where the parameters run away; no curve). */
#define AG_PARAM_PCRV_SEED 1
#define AG_PARAM_PCRV_MAX_PIECES 4096
/* Newton steps polishing each inversion. */
#define AG_PARAM_PCRV_POLISH 4
/* Steps of the bisection finding a seam crossing. */
#define AG_PARAM_PCRV_SEAM_STEPS 60
/* A gap between the image and the curve within this part of the curve's
 * size is rounding: the parameter curve is exact.  Above it the reported
 * tolerance is the gap measured with this margin. */
#define AG_PARAM_PCRV_EXACT 1e-12
#define AG_PARAM_PCRV_MARGIN 2.0
/* Partials whose Gram determinant falls below this part of |Su|^2 |Sv|^2
 * mark a pole or a fold: the parameters there are no function of t. */
#define AG_PARAM_PCRV_DEGEN 1e-12
/* The farthest, as a part of the domain, that an iso line's end named by
 * a crossing moves onto its curve's end: beyond, the steps found another
 * foot, and the end stays as named. */
#define AG_PARAM_PCRV_END_MOVE 1e-6

namespace {

/* One node of the interpolant: parameter, (u, v) followed continuously
 * (unwrapped across seams), and its first and second derivatives in t
 * leaving it (duv, acc) and arriving at it (duvL, accL): on a knot line of
 * the surface its parametrisation may turn a corner (a double knot), and
 * each side takes the partials of its own span. */
struct PNode {
  double t;
  double uv[2];
  double duv[2];
  double acc[2];
  double duvL[2];
  double accL[2];
};

struct PFit {
  AG_SURFACE *S;
  AG_CURVE *c3;
  double tol;
  double dom[4];
  int closed[2];
  double per[2];
  int *status;
  int pieces;
  std::vector<double> knots[2]; /* distinct knots inside the domain */
};

/* The coordinate k reduced into the domain (closed directions only). */
double reduce(const PFit *f, int k, double x) {
  if (!f->closed[k]) return x;
  const double lo = f->dom[k], per = f->per[k];
  double r = x - per * floor((x - lo) / per);
  if (r >= lo + per) r -= per;
  return r;
}

/* The derivatives in t of the node's (u, v) from C' = D and C'' = D2,
 * the surface's partials taken from the quadrant given (1 (+u, +v) to 4
 * (+u, -v)); on a closed direction's domain start, a side toward -u (-v)
 * is read at the domain's end.  0 when the partials degenerate. */
int node_derivs(PFit *f, const PNode *n, const double *D, const double *D2, int quadrant,
                double *duv, double *acc) {
  double x[2];
  for (int k = 0; k < 2; k++) {
    x[k] = reduce(f, k, n->uv[k]);
    const int neg = k == 0 ? (quadrant == 2 || quadrant == 3) : (quadrant == 3 || quadrant == 4);
    if (f->closed[k] && neg && x[k] <= f->dom[k]) x[k] = f->dom[k + 2];
  }
  double Q[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
  double *out[6] = {Q, Su, Sv, Suu, Suv, Svv};
  if (ag_eval2_side(x[0], x[1], (AG_OB *)f->S, quadrant, 2, out) < 0) return 0;
  const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
  const double det = a * c - b * b;
  if (!(det > AG_PARAM_PCRV_DEGEN * a * c)) return 0;
  // The least-squares solutions of [S_u S_v] x = r (r lies in the plane).
  auto solve = [&](const double *r, double *y) {
    const double p = ag_v_dot(Su, r, 3), q = ag_v_dot(Sv, r, 3);
    y[0] = (c * p - b * q) / det;
    y[1] = (a * q - b * p) / det;
  };
  solve(D, duv);
  double r[3];
  const double du = duv[0], dv = duv[1];
  for (int k = 0; k < 3; k++)
    r[k] = D2[k] - (du * du * Suu[k] + 2 * du * dv * Suv[k] + dv * dv * Svv[k]);
  solve(r, acc);
  return 1;
}

/* The quadrant of the direction d. */
int quadrant_of(const double *d) { return d[0] >= 0.0 ? (d[1] >= 0.0 ? 1 : 4) : (d[1] >= 0.0 ? 2 : 3); }

/* The node's derivatives on each side: the curve's from that side, the
 * surface's partials from the span toward the neighbour prev or next
 * (either may be null): 0 on failure. */
int sided_derivs(PFit *f, PNode *n, const PNode *prev, const PNode *next) {
  double P[3], D[3], D2[3], *out[3] = {P, D, D2};
  if (next) {
    const double d[2] = {next->uv[0] - n->uv[0], next->uv[1] - n->uv[1]};
    if (ag_eval1_side(n->t, (AG_OB *)f->c3, 1, 2, out) < 0 ||
        !node_derivs(f, n, D, D2, quadrant_of(d), n->duv, n->acc))
      return 0;
  }
  if (prev) {
    const double d[2] = {prev->uv[0] - n->uv[0], prev->uv[1] - n->uv[1]};
    if (ag_eval1_side(n->t, (AG_OB *)f->c3, -1, 2, out) < 0 ||
        !node_derivs(f, n, D, D2, quadrant_of(d), n->duvL, n->accL))
      return 0;
  }
  if (!next) {
    ag_v_copy(n->duvL, n->duv, 2);
    ag_v_copy(n->accL, n->acc, 2);
  }
  if (!prev) {
    ag_v_copy(n->duv, n->duvL, 2);
    ag_v_copy(n->acc, n->accL, 2);
  }
  return 1;
}

/* 1 when the node's sides differ in a first or second derivative: the
 * curve of (u, v) is not C2 in t there. */
int is_break(const PNode &n) {
  for (int k = 0; k < 2; k++) {
    const double s = 1e-12 * (1.0 + fabs(n.duv[k]) + fabs(n.duvL[k]));
    const double s2 = 1e-12 * (1.0 + fabs(n.acc[k]) + fabs(n.accL[k]));
    if (fabs(n.duv[k] - n.duvL[k]) > s || fabs(n.acc[k] - n.accL[k]) > s2) return 1;
  }
  return 0;
}

/* Newton steps from uv toward the foot of P on S: both coordinates, or
 * with line set only coordinate k (the other held).  0 when an evaluation
 * fails or the partials degenerate (uv then as far as it got). */
int foot_polish(AG_SURFACE *S, const double *P, int line, int k, double *uv) {
  for (int it = 0; it < AG_PARAM_PCRV_POLISH; it++) {
    double F[3], Fu[3], Fv[3], r[3];
    if (ag_eval_srf_d1(uv[0], uv[1], S, F, Fu, Fv) < 0) return 0;
    ag_v_sub(P, F, r, 3);
    double du = 0.0, dv = 0.0;
    if (line) {
      const double *T = k == 0 ? Fu : Fv, tt = ag_v_dot(T, T, 3);
      if (!(tt > 0.0)) return 0;
      (k == 0 ? du : dv) = ag_v_dot(T, r, 3) / tt;
    } else {
      const double a = ag_v_dot(Fu, Fu, 3), b = ag_v_dot(Fu, Fv, 3), c = ag_v_dot(Fv, Fv, 3);
      const double det = a * c - b * b;
      if (!(det > AG_PARAM_PCRV_DEGEN * a * c)) return 0;
      const double p = ag_v_dot(Fu, r, 3), q = ag_v_dot(Fv, r, 3);
      du = (c * p - b * q) / det;
      dv = (a * q - b * p) / det;
    }
    uv[0] += du;
    uv[1] += dv;
    if (fabs(du) + fabs(dv) <= 1e-15 * (1.0 + fabs(uv[0]) + fabs(uv[1]))) break;
  }
  return 1;
}

/* The node at t: (u, v) from the start value near (unwrapped, the
 * continuation of near across a seam), its derivatives from C' = S_u u' +
 * S_v v' and C'' = S_uu u'^2 + 2 S_uv u' v' + S_vv v'^2 + S_u u'' + S_v v''.
 * 0 when the point cannot be inverted or the partials there degenerate. */
int node_at(PFit *f, double t, const double *near, PNode *n) {
  double P[3], D[3], D2[3];
  if (ag_eval_pt_crv_d2(t, (AG_OB *)f->c3, P, D, D2) < 0) return 0;
  double g[2] = {reduce(f, 0, near[0]), reduce(f, 1, near[1])};
  if (ag_pt_on_srf_uv2(f->S, P, &g[0], &g[1], AG_XSS_TOL, f->status) != 1 || *f->status) return 0;
  // The inversion answers within the distance tolerance; Newton steps
  // on the surface's partials take the foot to rounding.
  if (!foot_polish(f->S, P, 0, 0, g)) return 0;
  for (int k = 0; k < 2; k++)
    if (f->closed[k]) g[k] += f->per[k] * nearbyint((near[k] - g[k]) / f->per[k]);
  n->t = t;
  n->uv[0] = g[0];
  n->uv[1] = g[1];
  if (!node_derivs(f, n, D, D2, 1, n->duv, n->acc)) return 0;
  ag_v_copy(n->duv, n->duvL, 2);
  ag_v_copy(n->acc, n->accL, 2);
  return 1;
}

/* The Bezier points of the quintic Hermite piece from a to b (values,
 * first and second derivatives at both ends), coordinate k. */
void quintic_bez(const PNode &a, const PNode &b, int k, double *B) {
  const double h = b.t - a.t;
  B[0] = a.uv[k];
  B[1] = a.uv[k] + h * a.duv[k] / 5.0;
  B[2] = a.uv[k] + 2.0 * h * a.duv[k] / 5.0 + h * h * a.acc[k] / 20.0;
  B[3] = b.uv[k] - 2.0 * h * b.duvL[k] / 5.0 + h * h * b.accL[k] / 20.0;
  B[4] = b.uv[k] - h * b.duvL[k] / 5.0;
  B[5] = b.uv[k];
}

/* The Hermite quintic of nodes a, b at t (de Casteljau on its Bezier
 * points). */
void hermite(const PNode &a, const PNode &b, double t, double *uv) {
  const double s = (t - a.t) / (b.t - a.t);
  for (int k = 0; k < 2; k++) {
    double B[6];
    quintic_bez(a, b, k, B);
    for (int r = 5; r > 0; r--)
      for (int i = 0; i < r; i++) B[i] += s * (B[i + 1] - B[i]);
    uv[k] = B[0];
  }
}

/* The largest distance, at the check points, between the surface at the
 * quintic of a, b and the curve at the same parameter; -1 when an
 * evaluation fails. */
double piece_error(PFit *f, const PNode &a, const PNode &b) {
  // A piece of no length (a break that fell on a node) has nothing to
  // check: its quintic is 0/0 at every point.
  if (!(b.t > a.t)) return 0.0;
  double worst = 0.0;
  for (int i = 1; i <= AG_PARAM_PCRV_CHECKS; i++) {
    const double t = a.t + (b.t - a.t) * i / (AG_PARAM_PCRV_CHECKS + 1);
    double uv[2], P[3], Q[3];
    hermite(a, b, t, uv);
    if (ag_eval_crv_pt(t, f->c3, P) < 0 ||
        ag_eval_srf_pt(reduce(f, 0, uv[0]), reduce(f, 1, uv[1]), f->S, Q) < 0)
      return -1.0;
    worst = fmax(worst, ag_v_dist(P, Q, 3));
  }
  return worst;
}

/* The nodes of [a, b] after a (b appended last): a itself when the piece
 * meets the aim, else the parts' nodes.  0 on failure. */
int refine(PFit *f, const PNode &a, const PNode &b, std::vector<PNode> *out) {
  const double e = piece_error(f, a, b);
  if (e < 0.0) return 0;
  const double aim = AG_PARAM_PCRV_AIM * f->tol;
  if (e <= aim) {
    out->push_back(b);
    return ++f->pieces <= AG_PARAM_PCRV_MAX_PIECES;
  }
  // Quintic Hermite errors shrink with the sixth power of the length.
  int m = (int)ceil(pow(e / (0.8 * aim), 1.0 / 6.0));
  m = m < 2 ? 2 : (m > 8 ? 8 : m);
  PNode prev = a;
  for (int i = 1; i <= m; i++) {
    PNode n = b;
    if (i < m && !node_at(f, a.t + (b.t - a.t) * i / m, prev.uv, &n)) return 0;
    if (!refine(f, prev, n, out)) return 0;
    if (f->pieces > AG_PARAM_PCRV_MAX_PIECES) return 0;
    prev = n;
  }
  return 1;
}

/* The parameter where the followed coordinate k crosses the value W
 * between nodes a and b (a's side below W when dir > 0), by bisection:
 * the node there, its coordinate put on W exactly. */
int seam_node(PFit *f, const PNode &a, const PNode &b, int k, double W, PNode *n) {
  PNode lo = a, hi = b;
  for (int i = 0; i < AG_PARAM_PCRV_SEAM_STEPS && hi.t - lo.t > 0.0; i++) {
    PNode m;
    if (!node_at(f, 0.5 * (lo.t + hi.t), lo.uv, &m)) return 0;
    if ((m.uv[k] - W) * (a.uv[k] - W) > 0.0) lo = m;
    else hi = m;
  }
  *n = fabs(lo.uv[k] - W) <= fabs(hi.uv[k] - W) ? lo : hi;
  n->uv[k] = W;
  return 1;
}

/* One run's quintic spline through the nodes, its values moved by shift,
 * ends next to a closed direction's domain end put on it; null when
 * memory is exhausted.  Its control points are the blossoms at the knots:
 * a join where the sides agree is C2 (a triple knot: per piece the Bezier
 * points 2 and 3, at the join the one blossom spanning it), a break node
 * (a corner of the surface's parametrisation) is a Bezier join (a knot of
 * multiplicity 5). */
AG_SPLINE *run_spline(const PFit *f, const std::vector<PNode> &v, size_t i0, size_t i1,
                      const double *shift) {
  int cv = 6;
  for (size_t i = i0 + 1; i < i1; i++) cv += is_break(v[i]) ? 5 : 3;
  AG_SPLINE *bs = ag_bld_bs(2, nullptr, nullptr, 0, 5, cv - 5, 0, 0);
  if (!bs) return nullptr;
  std::vector<double> knot, pts((size_t)cv * 2);
  knot.reserve((size_t)cv + 4);
  for (int r = 0; r < 5; r++) knot.push_back(v[i0].t);
  for (size_t i = i0 + 1; i < i1; i++)
    for (int r = 0; r < (is_break(v[i]) ? 5 : 3); r++) knot.push_back(v[i].t);
  for (int r = 0; r < 5; r++) knot.push_back(v[i1].t);
  for (int k = 0; k < 2; k++) {
    size_t at = 0;
    for (size_t i = i0; i < i1; i++) {
      double B[6];
      quintic_bez(v[i], v[i + 1], k, B);
      for (int r = 0; r < 6; r++) B[r] += shift[k];
      const bool first = i == i0, last = i + 1 == i1;
      if (first || is_break(v[i]))
        for (int r = first ? 0 : 1; r < 2; r++) pts[2 * at++ + (size_t)k] = B[r];
      pts[2 * at++ + (size_t)k] = B[2];
      pts[2 * at++ + (size_t)k] = B[3];
      if (last || is_break(v[i + 1])) {
        for (int r = 4; r < 6; r++) pts[2 * at++ + (size_t)k] = B[r];
      } else {
        // The blossom at (t_i, t_i+1 x3, t_i+2): affine in the last
        // argument between B[3] (at t_i) and B[4] (at t_i+1).
        const double fr = (v[i + 2].t - v[i].t) / (v[i + 1].t - v[i].t);
        pts[2 * at++ + (size_t)k] = B[3] + fr * (B[4] - B[3]);
      }
    }
  }
  for (int k = 0; k < 2; k++) {
    if (!f->closed[k]) continue;
    const double ptol = AG_FFX_SEAM_FRAC * f->per[k];
    for (size_t j : {(size_t)k, pts.size() - 2 + (size_t)k})
      for (double W : {f->dom[k], f->dom[k + 2]})
        if (fabs(pts[j] - W) <= ptol) pts[j] = W;
  }
  double *run = nullptr;
  int i = 0;
  for (AG_CNODE *nd = ag_bs_first_node(bs); nd; nd = nd->next, i++) {
    if (!run || *run != knot[(size_t)i]) {
      run = (double *)ag_mem_alloc(sizeof(double));
      if (!run) {
        ag_db_bs(&bs);
        return nullptr;
      }
      *run = knot[(size_t)i];
    }
    nd->t = run;
  }
  AG_CNODE *nd = bs->node0;
  for (int j = 0; j < cv && nd; j++, nd = nd->next) {
    nd->Pw[0] = pts[(size_t)(2 * j)];
    nd->Pw[1] = pts[(size_t)(2 * j + 1)];
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);
  return bs;
}

}  // namespace

AG_CURVE *ag_ffx_param_pcrv(AG_SURFACE *S, AG_CURVE *c3, double tol, const double *uv_start,
                            int *status) {
  if (!S || !c3 || !c3->bs0 || c3->dim != 3 || !(tol > 0.0)) return nullptr;
  PFit f = {S, c3, tol, {0, 0, 0, 0}, {0, 0}, {0, 0}, status, 0, {}};
  if (ag_srf_domain(S, f.dom) != 0) return nullptr;
  f.closed[0] = S->formu > 0;
  f.closed[1] = S->formv > 0;
  for (int k = 0; k < 2; k++) f.per[k] = f.closed[k] ? f.dom[k + 2] - f.dom[k] : 0.0;
  // The surface's knots inside its domain, each direction.
  for (int k = 0; k < 2; k++) {
    AG_SNODE *x = S->node0;
    const int count = k == 0 ? S->nu : S->nv;
    for (int i = 0; i <= count && x; i++, x = k == 0 ? x->unext : x->vnext) {
      const double kv = k == 0 ? *x->u : *x->v;
      const double eps = AG_FFX_SEAM_FRAC * (f.dom[k + 2] - f.dom[k]);
      if (kv > f.dom[k] + eps && kv < f.dom[k + 2] - eps &&
          (f.knots[k].empty() || kv > f.knots[k].back() + eps))
        f.knots[k].push_back(kv);
    }
  }
  // The spans' breaks, with seed nodes inside each span: the inverse is
  // followed in small steps (no jump of a period goes unseen).
  std::vector<double> ts;
  for (AG_SPLINE *bs = c3->bs0; bs; bs = bs->next == c3->bs0 ? nullptr : bs->next)
    for (AG_CNODE *nd = bs->node0; nd; nd = nd->next) {
      const double t = *nd->t;
      if (!ts.empty() && t > ts.back()) {
        const double a = ts.back();
        for (int i = 1; i <= AG_PARAM_PCRV_SEED; i++)
          ts.push_back(a + (t - a) * i / (AG_PARAM_PCRV_SEED + 1));
      }
      if (ts.empty() || t > ts.back()) ts.push_back(t);
      if (nd == bs->noden) break;
    }
  if (ts.size() < 2) return nullptr;
  // The start: from the given parameters (a crossing's), else the
  // domain's middle; on a seam, the side the curve leaves into.
  double start[2] = {0.5 * (f.dom[0] + f.dom[2]), 0.5 * (f.dom[1] + f.dom[3])};
  if (uv_start) ag_v_copy(uv_start, start, 2);
  PNode n0;
  if (!node_at(&f, ts[0], start, &n0)) return nullptr;
  for (int k = 0; k < 2; k++) {
    if (!f.closed[k]) continue;
    const double ptol = AG_FFX_SEAM_FRAC * f.per[k];
    n0.uv[k] = reduce(&f, k, n0.uv[k]);
    if (fabs(n0.uv[k] - f.dom[k]) <= ptol || fabs(n0.uv[k] - f.dom[k + 2]) <= ptol)
      n0.uv[k] = n0.duv[k] >= 0.0 ? f.dom[k] : f.dom[k + 2];
  }
  // The seeds followed, each seam crossing made a node of its own.
  std::vector<PNode> seeds{n0};
  std::vector<size_t> cuts;
  for (size_t i = 1; i < ts.size(); i++) {
    PNode n;
    if (!node_at(&f, ts[i], seeds.back().uv, &n)) return nullptr;
    const PNode a = seeds.back();
    for (int k = 0; k < 2; k++) {
      if (!f.closed[k]) continue;
      const double ptol = AG_FFX_SEAM_FRAC * f.per[k], lo = f.dom[k];
      // The seam values between a's and n's: lo + j per.
      // From a node on a seam value the curve runs the way its derivative
      // goes there; coming back through that value before n is a
      // crossing too, found from a point on the way out.
      const double Wa = lo + f.per[k] * nearbyint((a.uv[k] - lo) / f.per[k]);
      // A node on the seam value between one on either side of it is the
      // crossing itself.
      const size_t ia = seeds.size() - 1;
      if (ia > 0 && (cuts.empty() || cuts.back() != ia) && fabs(a.uv[k] - Wa) <= ptol &&
          (n.uv[k] - Wa) * (seeds[ia - 1].uv[k] - Wa) < 0.0) {
        seeds[ia].uv[k] = Wa;
        cuts.push_back(ia);
        continue;
      }
      if (fabs(a.uv[k] - Wa) <= ptol && fabs(n.uv[k] - Wa) > ptol &&
          (n.uv[k] - Wa) * a.duv[k] < 0.0) {
        PNode out = n;
        int found = 0;
        for (int it = 0; it < AG_PARAM_PCRV_SEAM_STEPS && !found; it++) {
          if (!node_at(&f, 0.5 * (a.t + out.t), a.uv, &out)) return nullptr;
          found = (out.uv[k] - Wa) * a.duv[k] > ptol;
        }
        PNode s;
        if (!found || !seam_node(&f, out, n, k, Wa, &s)) return nullptr;
        seeds.push_back(s);
        cuts.push_back(seeds.size() - 1);
        continue;
      }
      const double jn = (n.uv[k] - lo) / f.per[k];
      const double j = n.uv[k] > a.uv[k] ? floor(jn) : ceil(jn);
      const double W = lo + j * f.per[k];
      const int crosses = (n.uv[k] - W) * (a.uv[k] - W) < 0.0 &&
                          fabs(n.uv[k] - W) > ptol && fabs(a.uv[k] - W) > ptol;
      if (crosses) {
        PNode s;
        if (!seam_node(&f, a, n, k, W, &s)) return nullptr;
        seeds.push_back(s);
        cuts.push_back(seeds.size() - 1);
      }
    }
    // Where the curve crosses a knot line of the surface inside the
    // step: a node there, in order of t.
    const PNode b = seeds.back();
    std::vector<PNode> at;
    for (int k = 0; k < 2; k++) {
      const double eps = AG_FFX_SEAM_FRAC * (f.dom[k + 2] - f.dom[k]);
      const double lo = fmin(b.uv[k], n.uv[k]), hi = fmax(b.uv[k], n.uv[k]);
      for (double kv0 : f.knots[k]) {
        const double per = f.closed[k] ? f.per[k] : 0.0;
        const double j0 = per > 0.0 ? floor((lo - kv0) / per) : 0.0;
        for (int j = 0; j <= (per > 0.0 ? 2 : 0); j++) {
          const double kv = kv0 + (j0 + j) * per;
          if (!(kv > lo + eps && kv < hi - eps)) continue;
          PNode x;
          if (!seam_node(&f, b, n, k, kv, &x)) return nullptr;
          at.push_back(x);
        }
      }
    }
    std::sort(at.begin(), at.end(), [](const PNode &p, const PNode &q) { return p.t < q.t; });
    for (const PNode &x : at)
      if (x.t > seeds.back().t && x.t < n.t) seeds.push_back(x);
    seeds.push_back(n);
  }
  // The seeds (the curve's breaks and the knot lines' crossings among
  // them) take each side's derivatives: the curve's from its own span,
  // the surface's from the span toward the neighbour.
  for (size_t i = 0; i < seeds.size(); i++)
    if (!sided_derivs(&f, &seeds[i], i > 0 ? &seeds[i - 1] : nullptr,
                      i + 1 < seeds.size() ? &seeds[i + 1] : nullptr))
      return nullptr;
  // Refined between consecutive seeds.
  std::vector<PNode> nodes{seeds[0]};
  std::vector<size_t> cut_at;
  size_t c = 0;
  for (size_t i = 1; i < seeds.size(); i++) {
    if (!refine(&f, seeds[i - 1], seeds[i], &nodes)) return nullptr;
    if (c < cuts.size() && cuts[c] == i) {
      cut_at.push_back(nodes.size() - 1);
      c++;
    }
  }
  cut_at.push_back(nodes.size() - 1);
  // One spline per run, each moved into the domain by whole periods (its
  // middle decides); ends on a domain end stay there.
  AG_CURVE *out = nullptr;
  size_t i0 = 0;
  for (size_t i1 : cut_at) {
    if (i1 <= i0) continue;
    double shift[2] = {0.0, 0.0}, mid[2];
    hermite(nodes[i0], nodes[i0 + 1], 0.5 * (nodes[i0].t + nodes[i0 + 1].t), mid);
    for (int k = 0; k < 2; k++)
      if (f.closed[k]) shift[k] = reduce(&f, k, mid[k]) - mid[k];
    AG_SPLINE *bs = run_spline(&f, nodes, i0, i1, shift);
    if (!bs) {
      ag_ob_delete_as(&out);
      *status = 1;
      return nullptr;
    }
    if (!out) {
      out = ag_crv_from_bs(bs);
      if (!out) {
        ag_db_bs(&bs);
        *status = 1;
        return nullptr;
      }
    } else {
      ag_crv_add_bs(out, bs);
    }
    i0 = i1;
  }
  return out;
}

/* ------------------------------------------------------------------------
 * Exact iso lines
 * ------------------------------------------------------------------------ */
namespace {

/* A node of an iso line: parameter and varying coordinate. */
struct INode {
  double t, s;
};

/* The varying coordinate k of c3's point at t, inverted from the start
 * value g (the fixed coordinate there) and moved by whole periods next to
 * est in a closed direction: 1, or 0 when the point cannot be inverted.
 * The inversion answers within the distance tolerance and may leave the
 * line; the foot along the line itself is the value the line must pass. */
int iso_coord(AG_SURFACE *S, AG_CURVE *c3, double t, int k, const double *g0, double est,
              const double *dom, int closed, double *s, int *status) {
  double P[3], g[2] = {g0[0], g0[1]};
  if (ag_eval_crv_pt(t, c3, P) < 0) return 0;
  const double per = dom[k + 2] - dom[k];
  g[k] = closed ? dom[k] + fmod(fmod(est - dom[k], per) + per, per) : est;
  if (ag_pt_on_srf_uv2(S, P, &g[0], &g[1], AG_XSS_TOL, status) != 1 || *status) return 0;
  g[1 - k] = g0[1 - k];
  ag_ffx_iso_foot(S, P, k, g);
  if (closed) g[k] += per * nearbyint((est - g[k]) / per);
  *s = g[k];
  return 1;
}

}  // namespace

int ag_ffx_iso_foot(AG_SURFACE *S, const double *P, int k, double *uv) {
  double dom[4], h[2] = {uv[0], uv[1]};
  if (!S || ag_srf_domain(S, dom) != 0 || !foot_polish(S, P, 1, k, h) ||
      !(fabs(h[k] - uv[k]) <= AG_PARAM_PCRV_END_MOVE * (dom[k + 2] - dom[k])))
    return 0;
  uv[k] = h[k];
  return 1;
}

void ag_ffx_iso_ends(AG_SURFACE *S, AG_CURVE *c3, int k, double *uv0, double *uv1) {
  double dom[4], d[2], P[2][3];
  if (!S || !c3 || ag_srf_domain(S, dom) != 0 || ag_crv_domain(c3, d) != 0 ||
      ag_eval_crv_pt(d[0], c3, P[0]) < 0 || ag_eval_crv_pt(d[1], c3, P[1]) < 0)
    return;
  const int m = 1 - k;
  auto on_end = [&](int c, double x) {
    const double eps = 1e-12 * (dom[c + 2] - dom[c]);
    return fabs(x - dom[c]) <= eps || fabs(x - dom[c + 2]) <= eps;
  };
  auto near = [&](int c, double a, double b) {
    return fabs(a - b) <= AG_PARAM_PCRV_END_MOVE * (dom[c + 2] - dom[c]);
  };
  double g[2] = {uv0[0], uv0[1]};
  if (!on_end(m, uv0[m]) && foot_polish(S, P[0], 0, k, g) && near(m, g[m], uv0[m])) {
    if (near(m, uv1[m], uv0[m])) uv1[m] = g[m];
    uv0[m] = g[m];
  }
  double *ends[2] = {uv0, uv1};
  for (int e = 0; e < 2; e++) {
    double *uv = ends[e];
    if (on_end(k, uv[k])) continue;
    double h[2] = {uv[0], uv[1]};
    if (foot_polish(S, P[e], 1, k, h) && near(k, h[k], uv[k])) uv[k] = h[k];
  }
}

double ag_ffx_pcrv_gap(AG_SURFACE *S, AG_CURVE *pc, AG_CURVE *c3) {
  double worst = 0.0;
  // Each span of pc evaluated at its own cursor, c3 located once per
  // point: the samples are many, the general entries' set-up is not
  // needed for them.
  for (AG_SPLINE *bs = pc->bs0; bs; bs = bs->next == pc->bs0 ? nullptr : bs->next)
    for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden; nd = nd->next) {
      const double a = *nd->t, b = *nd->next->t;
      if (!(b > a)) continue;
      for (int i = 0; i <= 8; i++) {
        double x = a + (b - a) * i / 8.0, uv[3], Q[3], P[3];
        bs->node = nd;
        if (ag_eval_bs_side(x, bs, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], S, Q) < 0 ||
            ag_crv_locate_t(c3, &x) < 0 || ag_eval_bs_side(x, c3->bs, P) < 0)
          return -1.0;
        worst = fmax(worst, ag_v_dist(P, Q, 3));
      }
    }
  return worst;
}

double ag_ffx_gap_tol(double gap, AG_CURVE *c3) {
  double lo[3], hi[3], size = 1.0;
  if (ag_box_get((AG_OB *)c3, lo, hi) == 0)
    for (int k = 0; k < 3; k++) size = fmax(size, fmax(fabs(lo[k]), fabs(hi[k])));
  return gap <= AG_PARAM_PCRV_EXACT * size ? 0.0 : AG_PARAM_PCRV_MARGIN * gap;
}

AG_CURVE *ag_ffx_iso_line_pcrv(AG_SURFACE *S, AG_CURVE *c3, const double *uv0, const double *uv1,
                               double tol, double *pe_tol, int *status) {
  *pe_tol = 0.0;
  double dom[4], d[2];
  if (!S || !c3 || !c3->bs0 || c3->dim != 3 || ag_srf_domain(S, dom) != 0 ||
      ag_crv_domain(c3, d) != 0 || !(d[1] > d[0]))
    return nullptr;
  const double du = fabs(uv1[0] - uv0[0]) / (dom[2] - dom[0]);
  const double dv = fabs(uv1[1] - uv0[1]) / (dom[3] - dom[1]);
  const int k = du >= dv ? 0 : 1, m = 1 - k;
  // One coordinate fixed (to rounding), the other moving.
  if (fmin(du, dv) > 1e-12 || fmax(du, dv) <= 1e-12) return nullptr;
  const int closed = (k == 0 ? S->formu : S->formv) > 0;
  // The crossings name the ends within the distance tolerance only.
  double e0[2] = {uv0[0], uv0[1]}, e1[2] = {uv1[0], uv1[1]};
  ag_ffx_iso_ends(S, c3, k, e0, e1);
  const double s0 = e0[k], s1 = e1[k], sgn = s1 > s0 ? 1.0 : -1.0;
  double g[2];
  g[m] = e0[m];
  g[k] = s0;
  auto est = [&](double t) { return s0 + (s1 - s0) * (t - d[0]) / (d[1] - d[0]); };
  // Nodes at c3's breaks.
  std::vector<INode> v{{d[0], s0}};
  for (AG_SPLINE *bs = c3->bs0; bs; bs = bs->next == c3->bs0 ? nullptr : bs->next)
    for (AG_CNODE *nd = bs->node0; nd; nd = nd->next) {
      const double t = *nd->t;
      if (t > v.back().t + 1e-12 * (d[1] - d[0]) && t < d[1] - 1e-12 * (d[1] - d[0])) {
        INode x{t, 0.0};
        if (!iso_coord(S, c3, t, k, g, est(t), dom, closed, &x.s, status)) return nullptr;
        v.push_back(x);
      }
      if (nd == bs->noden) break;
    }
  v.push_back({d[1], s1});
  for (size_t i = 1; i < v.size(); i++)
    if (!((v[i].s - v[i - 1].s) * sgn > 0.0)) return nullptr;
  // Nodes at the surface's knots of the moving coordinate: the map from
  // t is one Moebius map only inside one span of the surface.
  std::vector<double> knots;
  {
    AG_SNODE *x = S->node0;
    const int count = k == 0 ? S->nu : S->nv;
    for (int i = 0; i <= count && x; i++, x = k == 0 ? x->unext : x->vnext) {
      const double kv = k == 0 ? *x->u : *x->v;
      if (knots.empty() || kv > knots.back()) knots.push_back(kv);
    }
  }
  const double per = dom[k + 2] - dom[k];
  for (double kv0 : knots)
    for (int wrap = -1; wrap <= 1; wrap++) {
      if (wrap != 0 && !closed) continue;
      const double kv = kv0 + wrap * per;
      const double lo = fmin(s0, s1), hi = fmax(s0, s1), eps = 1e-12 * per;
      if (!(kv > lo + eps && kv < hi - eps)) continue;
      size_t j = 1;
      while (j < v.size() && (v[j].s - kv) * sgn < 0.0) j++;
      if (j >= v.size() || fabs(v[j].s - kv) <= eps || fabs(v[j - 1].s - kv) <= eps) continue;
      INode a = v[j - 1], b = v[j];
      for (int it = 0; it < 60 && b.t - a.t > 0.0; it++) {
        INode mid{0.5 * (a.t + b.t), 0.0};
        const double e = a.s + (b.s - a.s) * (mid.t - a.t) / (b.t - a.t);
        if (!iso_coord(S, c3, mid.t, k, g, e, dom, closed, &mid.s, status)) return nullptr;
        if ((mid.s - kv) * sgn < 0.0) a = mid;
        else b = mid;
      }
      v.insert(v.begin() + (long)j, INode{0.5 * (a.t + b.t), kv});
    }
  // The weights: per segment the ratio the middle's coordinate asks.
  const size_t n = v.size();
  std::vector<double> t(n), w(n);
  std::vector<double> pts(2 * n);
  w[0] = 1.0;
  for (size_t i = 0; i < n; i++) {
    t[i] = v[i].t;
    pts[2 * i + (size_t)k] = v[i].s;
    pts[2 * i + (size_t)m] = e0[m];
    if (i + 1 == n) break;
    const double tm = 0.5 * (v[i].t + v[i + 1].t);
    double sm;
    if (!iso_coord(S, c3, tm, k, g, 0.5 * (v[i].s + v[i + 1].s), dom, closed, &sm, status))
      return nullptr;
    const double rho = (sm - v[i].s) / (v[i + 1].s - sm);
    if (!(rho > 0.0) || !isfinite(rho)) return nullptr;
    w[i + 1] = w[i] * rho;
  }
  AG_SPLINE *bs = ag_bld_bs(2, nullptr, nullptr, 0, 1, (int)n - 1, 1, 0);
  if (!bs) {
    *status = 1;
    return nullptr;
  }
  int bad = ag_set_node0(bs, t[0], &pts[0], w[0]) != 0;
  for (size_t i = 1; i < n && !bad; i++) bad = ag_set_node_next(bs, &t[i], &pts[2 * i], w[i]) != 0;
  AG_CURVE *pc = bad ? nullptr : ag_crv_from_bs(bs);
  if (!pc) {
    ag_db_bs(&bs);
    *status = 1;
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);
  // The image at the same parameter: within rounding, or (the ends'
  // parameters given a little off) within the tolerance it then reports.
  const double gap = ag_ffx_pcrv_gap(S, pc, c3);
  *pe_tol = gap < 0.0 ? HUGE_VAL : ag_ffx_gap_tol(gap, c3);
  if (!(*pe_tol <= AG_FFX_EXACT_SLACK * tol)) {
    ag_ob_delete_as(&pc);
    *pe_tol = 0.0;
  }
  return pc;
}

/* The closed forms' curves are exact whatever the pair's tolerance; a
 * parameter curve fitted as loosely as a loose pair tolerance would move
 * its face's trim off the curve the twin face follows exactly (up to
 * 4e-3 at 0.01 on a sphere cut by a plane), and the result's areas with
 * it.  Held to the distance tolerance, the trims are those of the
 * default tolerance. */
double ag_ffx_pcrv_fit_tol(double tol) { return fmin(tol, AG_XSS_TOL); }
