/* ag_extend_srf.cpp: several curves that run together, fitted as cubic
 * Bezier pieces between known nodes by recursive subdivision until each
 * piece passes the caller's checks against true nodes; and the cubic
 * Bezier services it builds on.  What a node is and how a true node is
 * found is the callers' (see ag_xff_fit_seg.cpp). */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_seg_fit.h"

/* ------------------------------------------------------------------------
 * Cubic Bezier services
 * ------------------------------------------------------------------------ */
int ag_bld_line_nd(int n, const double *P0, const double *T0, const double *P1,
                   const double *T1, double *I1, double *I2) {
  if (n < 1 || !P0 || !T0 || !P1 || !T1 || !I1 || !I2) return -1;
  double L2 = 0.0, t0 = 0.0, t1 = 0.0;
  for (int i = 0; i < n; i++) {
    L2 += (P1[i] - P0[i]) * (P1[i] - P0[i]);
    t0 += T0[i] * T0[i];
    t1 += T1[i] * T1[i];
  }
  const double L = sqrt(L2);
  if (!(L > 0.0)) {
    memcpy(I1, P0, sizeof(double) * (size_t)n);
    memcpy(I2, P0, sizeof(double) * (size_t)n);
    return -1;
  }
  t0 = t0 > 0.0 ? 1.0 / sqrt(t0) : 0.0;
  t1 = t1 > 0.0 ? 1.0 / sqrt(t1) : 0.0;
  double c0 = 0.0, c1 = 0.0;
  for (int i = 0; i < n; i++) {
    const double ci = (P1[i] - P0[i]) / L;
    c0 += T0[i] * t0 * ci;
    c1 += T1[i] * t1 * ci;
  }
  /* The leg of a circular arc's best cubic is L / (3 cos^2(a / 2)) for an
   * end direction at angle a to the chord; a direction turned away from
   * the chord is held to a right angle. */
  c0 = c0 < 0.0 ? 0.0 : (c0 > 1.0 ? 1.0 : c0);
  c1 = c1 < 0.0 ? 0.0 : (c1 > 1.0 ? 1.0 : c1);
  const double l0 = 2.0 * L / (3.0 * (1.0 + c0)), l1 = 2.0 * L / (3.0 * (1.0 + c1));
  for (int i = 0; i < n; i++) {
    const double ci = (P1[i] - P0[i]) / L;
    I1[i] = P0[i] + l0 * (t0 > 0.0 ? T0[i] * t0 : ci);
    I2[i] = P1[i] - l1 * (t1 > 0.0 ? T1[i] * t1 : ci);
  }
  return 0;
}

void ag_bez_cub_eval(int n, const double *P0, const double *P1, const double *P2,
                     const double *P3, double w, double *X, double *D) {
  if (w == 0.0) {
    for (int i = 0; i < n; i++) {
      X[i] = P0[i];
      if (D) D[i] = 3.0 * (P1[i] - P0[i]);
    }
    return;
  }
  if (w == 1.0) {
    for (int i = 0; i < n; i++) {
      X[i] = P3[i];
      if (D) D[i] = 3.0 * (P3[i] - P2[i]);
    }
    return;
  }
  if (w == 0.5) {
    for (int i = 0; i < n; i++) {
      X[i] = 0.125 * (P0[i] + 3.0 * (P1[i] + P2[i]) + P3[i]);
      if (D) D[i] = 0.75 * (P3[i] + P2[i] - P1[i] - P0[i]);
    }
    return;
  }
  const double s = 1.0 - w;
  const double b0 = s * s * s, b1 = 3.0 * w * s * s, b2 = 3.0 * w * w * s, b3 = w * w * w;
  const double d0 = -3.0 * s * s, d1 = 3.0 * s * (s - 2.0 * w), d2 = 3.0 * w * (2.0 * s - w);
  const double d3 = 3.0 * w * w;
  for (int i = 0; i < n; i++) {
    X[i] = b0 * P0[i] + b1 * P1[i] + b2 * P2[i] + b3 * P3[i];
    if (D) D[i] = d0 * P0[i] + d1 * P1[i] + d2 * P2[i] + d3 * P3[i];
  }
}

/* ------------------------------------------------------------------------
 * The driver
 * ------------------------------------------------------------------------ */
namespace {

/* Check points of a piece lie on a dyadic grid of EXT_GRID + 1 nodes at
 * most (eighths). */
#define EXT_GRID 8
/* How far, as a fraction of the distance between its neighbouring true
 * nodes, a led first curve's fitted point may lie from its true node.  A
 * cubic's uneven parameter puts a sound piece's point a small fraction of
 * that away (about 1e-3 of it over a quarter circle); a piece running
 * back along the locus puts it a large one. */
#define EXT_LED_RUN_FRAC 0.25

/* One piece under subdivision: the grid of its true nodes (index 0 and
 * grid the ends), their parameters and which are known. */
struct ExtPiece {
  double t[EXT_GRID + 1][AG_EXT_MAX_CURVES];
  double N[EXT_GRID + 1][AG_EXT_MAX_NODE];
  double T[EXT_GRID + 1][AG_EXT_MAX_NODE];
  bool known[EXT_GRID + 1];
  bool tried[EXT_GRID + 1]; /* mid was asked (and found none when not known) */
};

/* What stays the same over one fit. */
struct ExtRun {
  AG_EXT_ACCEPT_FN accept;
  AG_EXT_MID_FN mid;
  void *rec;
  int ncrv;
  const int *dims;
  int off[AG_EXT_MAX_CURVES]; /* each curve's offset in a node */
  int len;                    /* doubles in a node */
  int max_depth;
  int grid;                   /* 2, 4 or 8 */
  int order[EXT_GRID - 1];    /* grid indices of the checks, coarse to fine */
  int nchecks;
  int pieces, forced;
  AG_SPLINE **out;
  int oom;
  int led; /* curves after the first take their legs from the first's */
};

/* The grid indices of the checks: the middle, then the quarters, then
 * the eighths. */
void ext_order(ExtRun &R) {
  int n = 0;
  for (int step = R.grid / 2; step >= 1; step /= 2)
    for (int k = step; k < R.grid; k += 2 * step) R.order[n++] = k;
  R.nchecks = n;
}

/* The true node at grid index k, from its neighbours on the coarser grid
 * (which the check order has made known).  false when mid found none. */
bool ext_node(ExtRun &R, ExtPiece &p, int k, int depth) {
  if (p.known[k]) return true;
  if (p.tried[k]) return false;
  p.tried[k] = true;
  int step = 1;
  while ((k / step) % 2 == 0) step *= 2;
  const int a = k - step, b = k + step;
  if (!p.known[a] || !p.known[b]) return false;
  for (int c = 0; c < R.ncrv; c++) p.t[k][c] = 0.5 * (p.t[a][c] + p.t[b][c]);
  const int rc = R.mid(depth, R.max_depth, R.rec, R.ncrv, R.dims, p.t[a], p.N[a], p.T[a], p.t[b],
                       p.N[b], p.T[b], p.t[k], p.N[k], p.T[k]);
  p.known[k] = rc >= 0;
  return p.known[k];
}

/* The leg of a led curve at one end: the first curve's leg length times
 * the curve's tangent part D (its derivative along the first curve's arc
 * length) into I as the inner control point next to P.  false when that
 * leg is not finite or longer than the curve's chord L (a derivative
 * that cannot be trusted: near a surface's pole it grows without bound). */
bool ext_led_leg(int d, const double *P, const double *D, double sign, double leg0, double L,
                 double *I) {
  double len2 = 0.0;
  for (int i = 0; i < d; i++) len2 += D[i] * D[i];
  const double len = leg0 * sqrt(len2);
  if (!(len > 0.0) || !(len <= L)) return false;
  for (int i = 0; i < d; i++) I[i] = P[i] + sign * leg0 * D[i];
  return true;
}

/* The cubic control points of every curve of the piece, curve by curve
 * (four points of its dimension each), into ctrl.  In a led run the legs
 * of the curves after the first are the first curve's leg lengths times
 * their tangent parts, so that all curves run at one parameterisation;
 * an end whose led leg cannot be trusted takes the curve's own leg. */
void ext_controls(const ExtRun &R, const ExtPiece &p, double *ctrl) {
  const int g = R.grid;
  double leg0[2] = {0.0, 0.0};
  for (int c = 0; c < R.ncrv; c++) {
    const int d = R.dims[c], o = R.off[c];
    double *C = ctrl + 4 * o;
    memcpy(C, p.N[0] + o, sizeof(double) * (size_t)d);
    memcpy(C + 3 * d, p.N[g] + o, sizeof(double) * (size_t)d);
    ag_bld_line_nd(d, p.N[0] + o, p.T[0] + o, p.N[g] + o, p.T[g] + o, C + d, C + 2 * d);
    if (!R.led) continue;
    if (c == 0) {
      leg0[0] = ag_v_dist(C, C + d, d);
      leg0[1] = ag_v_dist(C + 3 * d, C + 2 * d, d);
      continue;
    }
    const double L = ag_v_dist(C, C + 3 * d, d);
    double I[AG_EXT_MAX_NODE];
    if (ext_led_leg(d, C, p.T[0] + o, 1.0, leg0[0], L, I))
      memcpy(C + d, I, sizeof(double) * (size_t)d);
    if (ext_led_leg(d, C + 3 * d, p.T[g] + o, -1.0, leg0[1], L, I))
      memcpy(C + 2 * d, I, sizeof(double) * (size_t)d);
  }
}

/* The fitted node at the parameters of grid index k. */
void ext_fitted(const ExtRun &R, const ExtPiece &p, const double *ctrl, int k, double *P) {
  const int g = R.grid;
  for (int c = 0; c < R.ncrv; c++) {
    const int d = R.dims[c], o = R.off[c];
    const double *C = ctrl + 4 * o;
    const double span = p.t[g][c] - p.t[0][c];
    const double w = k == g / 2 && p.t[k][c] == 0.5 * (p.t[0][c] + p.t[g][c])
                         ? 0.5
                         : (p.t[k][c] - p.t[0][c]) / span;
    ag_bez_cub_eval(d, C, C + d, C + 2 * d, C + 3 * d, w, P + o, nullptr);
  }
}

/* In a led run, whether the first curve's fitted point P at grid index k
 * lies farther from the true node than EXT_LED_RUN_FRAC of the distance
 * between the true nodes on either side of k.  A led caller measures its
 * curves across the locus, not along it (a cubic's parameter runs
 * unevenly along it by design); a piece that runs back along the locus,
 * as one does from an end direction turned against the piece, stays on
 * it and would pass such checks. */
bool ext_runs_off(const ExtRun &R, const ExtPiece &p, int k, const double *P) {
  if (!R.led) return false;
  int step = 1;
  while ((k / step) % 2 == 0) step *= 2;
  const int d = R.dims[0];
  const double gap = ag_v_dist(p.N[k - step], p.N[k + step], d);
  return ag_v_dist(P, p.N[k], d) > EXT_LED_RUN_FRAC * gap;
}

/* Appends the piece's cubics to the output splines. */
void ext_keep(ExtRun &R, const ExtPiece &p, const double *ctrl) {
  const int g = R.grid;
  R.pieces++;
  for (int c = 0; c < R.ncrv && !R.oom; c++) {
    const int d = R.dims[c];
    const double *C = ctrl + 4 * R.off[c];
    AG_SPLINE *bs = ag_bld_bs_kn(d, nullptr, nullptr, 0, 3, 1, 0, 0, 1);
    if (!bs) {
      R.oom = 1;
      return;
    }
    *bs->node0->t = p.t[0][c];
    *bs->noden->t = p.t[g][c];
    AG_CNODE *nd = bs->node0;
    for (int i = 0; i < 4 && nd; i++, nd = nd->next)
      memcpy(nd->Pw, C + i * d, sizeof(double) * (size_t)d);
    bs->node = bs->node0;
    ag_bs_changed(bs);
    if (!R.out[c])
      R.out[c] = bs;
    else
      ag_bs_append(R.out[c], &bs);
  }
}

void ext_piece(ExtRun &R, ExtPiece &p, int depth) {
  if (R.oom) return;
  double ctrl[4 * AG_EXT_MAX_NODE], P[AG_EXT_MAX_NODE];
  ext_controls(R, p, ctrl);
  if (depth < R.max_depth) {
    bool split = false, unsure = false;
    for (int i = 0; i < R.nchecks && !split && !unsure; i++) {
      const int k = R.order[i];
      if (!ext_node(R, p, k, depth)) {
        unsure = true;
        break;
      }
      ext_fitted(R, p, ctrl, k, P);
      split = ext_runs_off(R, p, k, P) ||
              R.accept(1, 2, R.rec, R.ncrv, R.dims, p.t[k], P, p.N[k]) != 0;
    }
    /* A piece whose middle is known splits; without a true middle there
     * is nothing to split at, and the piece is kept as it stands. */
    if (split && p.known[R.grid / 2]) {
      const int h = R.grid / 2;
      ExtPiece half;
      for (int side = 0; side < 2; side++) {
        for (int j = 0; j <= R.grid; j++) half.known[j] = half.tried[j] = false;
        for (int j = 0; j <= h; j++) {
          const int from = side * h + j;
          half.known[2 * j] = p.known[from];
          if (!p.known[from]) continue;
          memcpy(half.t[2 * j], p.t[from], sizeof p.t[from]);
          memcpy(half.N[2 * j], p.N[from], sizeof p.N[from]);
          memcpy(half.T[2 * j], p.T[from], sizeof p.T[from]);
        }
        ext_piece(R, half, depth + 1);
      }
      return;
    }
  }
  /* The final pass over a piece that is kept. */
  bool ok = true;
  for (int i = 0; i < R.nchecks; i++) {
    const int k = R.order[i];
    if (!ext_node(R, p, k, depth)) {
      ok = false;
      continue;
    }
    ext_fitted(R, p, ctrl, k, P);
    if (R.accept(2, 2, R.rec, R.ncrv, R.dims, p.t[k], P, p.N[k]) != 0) ok = false;
    if (ext_runs_off(R, p, k, P)) ok = false;
  }
  if (!ok) R.forced++;
  ext_keep(R, p, ctrl);
}

}  // namespace

namespace {

int ext_fit(int led, AG_EXT_ACCEPT_FN accept, AG_EXT_MID_FN mid, void *rec, int ncrv,
            const int *dims, int *npieces, int *nforced, const double *t0, const double *N0,
            const double *T0, const double *tm, const double *Nm, const double *Tm,
            const double *t1, const double *N1, const double *T1, int max_depth, int checks,
            AG_SPLINE **out) {
  if (npieces) *npieces = 0;
  if (nforced) *nforced = 0;
  if (!out) return -1;
  if (ncrv >= 1 && ncrv <= AG_EXT_MAX_CURVES)
    for (int c = 0; c < ncrv; c++) out[c] = nullptr;
  if (!accept || !mid || !dims || !t0 || !N0 || !T0 || !tm || !Nm || !Tm || !t1 || !N1 ||
      !T1 || ncrv < 1 || ncrv > AG_EXT_MAX_CURVES || max_depth < 0 ||
      max_depth > AG_EXT_MAX_DEPTH)
    return -1;
  const int nc = checks < 0 ? -checks : checks;
  if (nc != 1 && nc != 3 && nc != 7) return -1;
  ExtRun R;
  memset(&R, 0, sizeof R);
  for (int c = 0; c < ncrv; c++) {
    if (dims[c] < 1 || !(t1[c] > t0[c])) return -1;
    R.off[c] = R.len;
    R.len += dims[c];
    if (R.len > AG_EXT_MAX_NODE) return -1;
  }
  R.accept = accept;
  R.mid = mid;
  R.rec = rec;
  R.ncrv = ncrv;
  R.dims = dims;
  R.max_depth = max_depth;
  R.grid = nc + 1;
  R.out = out;
  R.led = led;
  ext_order(R);
  ExtPiece root;
  for (int j = 0; j <= R.grid; j++) root.known[j] = root.tried[j] = false;
  const int g = R.grid, h = g / 2;
  const size_t bytes = sizeof(double) * (size_t)R.len;
  memcpy(root.t[0], t0, sizeof(double) * (size_t)ncrv);
  memcpy(root.t[h], tm, sizeof(double) * (size_t)ncrv);
  memcpy(root.t[g], t1, sizeof(double) * (size_t)ncrv);
  memcpy(root.N[0], N0, bytes);
  memcpy(root.N[h], Nm, bytes);
  memcpy(root.N[g], N1, bytes);
  memcpy(root.T[0], T0, bytes);
  memcpy(root.T[h], Tm, bytes);
  memcpy(root.T[g], T1, bytes);
  root.known[0] = root.known[h] = root.known[g] = true;
  ext_piece(R, root, 0);
  if (npieces) *npieces = R.pieces;
  if (nforced) *nforced = R.forced;
  if (R.oom) {
    for (int c = 0; c < ncrv; c++) ag_db_bs(&out[c]);
    return -2;
  }
  return checks < 0 && R.forced > 0 ? 1 : 0;
}

}  // namespace

int ag_extend_srf(AG_EXT_ACCEPT_FN accept, AG_EXT_MID_FN mid, void *rec, int ncrv,
                  const int *dims, int *npieces, int *nforced, const double *t0,
                  const double *N0, const double *T0, const double *tm, const double *Nm,
                  const double *Tm, const double *t1, const double *N1, const double *T1,
                  int max_depth, int checks, AG_SPLINE **out) {
  return ext_fit(0, accept, mid, rec, ncrv, dims, npieces, nforced, t0, N0, T0, tm, Nm, Tm, t1,
                 N1, T1, max_depth, checks, out);
}

int ag_extend_srf_led(AG_EXT_ACCEPT_FN accept, AG_EXT_MID_FN mid, void *rec, int ncrv,
                      const int *dims, int *npieces, int *nforced, const double *t0,
                      const double *N0, const double *T0, const double *tm, const double *Nm,
                      const double *Tm, const double *t1, const double *N1, const double *T1,
                      int max_depth, int checks, AG_SPLINE **out) {
  return ext_fit(1, accept, mid, rec, ncrv, dims, npieces, nforced, t0, N0, T0, tm, Nm, Tm, t1,
                 N1, T1, max_depth, checks, out);
}
