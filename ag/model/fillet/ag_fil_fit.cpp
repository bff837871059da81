/* ag_fil_fit.cpp: fitting the traced segments of a rolling-ball fillet:
 * each span between two centre-curve points becomes conic-shaped rational
 * cubics for the centre and both rails, rational quadratics for the rails'
 * parameter curves and a rational cubic by quadratic surface patch whose
 * cross-sections are the ball's circular arcs; spans are halved where
 * their halves' true middles or surface normals miss, the accepted spans
 * are joined into one spline per curve and one surface per segment, and
 * closed segments are welded.  Tracing and the span records are in
 * ag_fil_sfsf.cpp. */
#include <math.h>

#include <vector>

#include "ag/ag_fil_sfsf.h"
#include "ag/ag_srf_make.h"
#include "ag_cubseg_int.h"

namespace {

/* One accepted span in control points. */
struct FilPiece {
  double t0, t1;
  double C[3][4][3];  /* cubic control points of the centre and the rails */
  double Q[2][3][2];  /* quadratic control points of the parameter curves */
  double wq[2];       /* their middle weights */
  double X[4][3];     /* the surface's middle column */
  double wx[4];
  int shape[AG_FIL_NCRV];
};

/* The fitting work of one segment. */
struct FilFit {
  const AG_FIL_CTX *pair;
  int refine;
  double angle_tol;
  std::vector<FilPiece> pieces;
};

/* The cubic of a 3D span curve: the inner points a third of the chord
 * from each end towards the conic's inner points. */
void fil_cubic(const AG_FIL_SPAN_CRV *c, double C[4][3]) {
  double A[3], S[3], d0[3], d1[3];
  ag_conic_apex(c->P0, c->T0, c->P1, c->T1, A, S);
  const double L = ag_v_dist(c->P0, c->P1, 3) / 3;
  ag_v_sub(A, c->P0, d0, 3);
  if (!ag_v_unit_tol(d0, d0, 3, ag_mach_eps10)) ag_v_copy(c->T0, d0, 3);
  ag_v_sub(S, c->P1, d1, 3);
  if (!ag_v_unit_tol(d1, d1, 3, ag_mach_eps10)) ag_v_neg(c->T1, d1, 3);
  ag_v_copy(c->P0, C[0], 3);
  ag_v_add_s(c->P0, L, d0, C[1], 3);
  ag_v_add_s(c->P1, L, d1, C[2], 3);
  ag_v_copy(c->P1, C[3], 3);
}

/* The quadratic of a 2D span curve by its shape. */
void fil_quad(const AG_FIL_SPAN_CRV *c, double Q[3][2], double *w, int *status) {
  ag_v_copy(c->P0, Q[0], 2);
  ag_v_copy(c->P1, Q[2], 2);
  ag_v_copy(c->Pm, Q[1], 2);
  *w = 1;
  const int shape = ag_fil_shape2(c);
  if (shape == 1) {
    if (ag_conic_tans_ok(c->P0, c->T0, c->Pm, c->P1, c->T1, 1e-7, 2)) ag_v_mid(c->P0, c->P1, Q[1], 2);
  } else if (shape == 2) {
    double apex[2], wt = 1;
    int st = 0;
    ag_conic_fit(c->P0, c->T0, c->Pm, c->P1, c->T1, apex, &wt, &st);
    if (!st && wt > 0 && isfinite(wt)) {
      ag_v_copy(apex, Q[1], 2);
      *w = wt;
    }
    (void)status;
  }
}

void fil_piece(const AG_FIL_SPAN *span, FilPiece *p, int *status) {
  p->t0 = span->t0;
  p->t1 = span->t1;
  for (int c = 0; c < 3; c++) fil_cubic(&span->crv[c], p->C[c]);
  for (int c = 0; c < 2; c++) fil_quad(&span->crv[3 + c], p->Q[c], &p->wq[c], status);
  for (int c = 0; c < AG_FIL_NCRV; c++) p->shape[c] = span->crv[c].shape;
  const double h = p->t1 - p->t0;
  double d[2][3][3];  // end derivatives of centre, rail A, rail B
  for (int c = 0; c < 3; c++)
    for (int i = 0; i < 3; i++) {
      d[0][c][i] = h > 0 ? 3 * (p->C[c][1][i] - p->C[c][0][i]) / h : 0;
      d[1][c][i] = h > 0 ? 3 * (p->C[c][3][i] - p->C[c][2][i]) / h : 0;
    }
  double M[2][3], dM[2][3], w[2];
  for (int e = 0; e < 2; e++)
    ag_fil_xsec_arc(p->C[1][3 * e], p->C[2][3 * e], p->C[0][3 * e], d[e][1], d[e][2], d[e][0],
                    M[e], dM[e], &w[e]);
  ag_v_copy(M[0], p->X[0], 3);
  ag_v_add_s(M[0], h / 3, dM[0], p->X[1], 3);
  ag_v_sub_s(M[1], h / 3, dM[1], p->X[2], 3);
  ag_v_copy(M[1], p->X[3], 3);
  p->wx[0] = p->wx[1] = w[0];
  p->wx[2] = p->wx[3] = w[1];
}

/* Appends count nodes (one new knot) holding P with weights w after the
 * spline's last node: 0, or -1 out of memory. */
int fil_bs_append(AG_SPLINE *bs, int count, double knot, const double *const *P, const double *w) {
  AG_CNODE *last = bs->noden;
  for (int i = 0; i < bs->m - 1 && last; i++) last = last->next;
  if (!last) return -1;
  AG_CNODE *first = ag_cubseg_link_nodes(bs, last, knot, count, P, w);
  if (!first) return -1;
  bs->noden = first;
  bs->n += count;
  bs->ctype = 0;
  ag_bs_changed(bs);
  return 0;
}

AG_SPLINE *fil_bs_cubic(const std::vector<FilPiece> &ps, int c) {
  const FilPiece &f = ps[0];
  AG_SPLINE *bs = ag_bld_cub_bez(f.C[c][0], f.C[c][1], f.C[c][2], f.C[c][3], 1, 1, f.t0, f.t1, 3);
  const double w[3] = {1, 1, 1};
  for (size_t k = 1; bs && k < ps.size(); k++) {
    const double *P[3] = {ps[k].C[c][1], ps[k].C[c][2], ps[k].C[c][3]};
    if (fil_bs_append(bs, 3, ps[k].t1, P, w) != 0) ag_db_bs(&bs);
  }
  return bs;
}

AG_SPLINE *fil_bs_quad(const std::vector<FilPiece> &ps, int c) {
  const FilPiece &f = ps[0];
  AG_SPLINE *bs = ag_bld_conic_bs(f.Q[c][0], f.Q[c][1], f.Q[c][2], f.wq[c], &f.t0, &f.t1, 2, -1);
  for (size_t k = 1; bs && k < ps.size(); k++) {
    const double *P[2] = {ps[k].Q[c][1], ps[k].Q[c][2]};
    const double w[2] = {ps[k].wq[c], 1};
    if (fil_bs_append(bs, 2, ps[k].t1, P, w) != 0) ag_db_bs(&bs);
  }
  return bs;
}

/* The fillet surface of the pieces: rational, degree 3 along the fillet
 * (one Bezier span per piece) and 2 across it over [0, 1], rail A at
 * v = 0 and rail B at v = 1. */
AG_SURFACE *fil_srf(const std::vector<FilPiece> &ps) {
  const int n = (int)ps.size(), N = 3 * n + 1;
  std::vector<double> knots, cp((size_t)N * 3 * 4);
  for (int k = 0; k <= n; k++) {
    const double t = k < n ? ps[k].t0 : ps[n - 1].t1;
    knots.insert(knots.end(), {t, t, t});
  }
  for (int k = 0; k < n; k++)
    for (int l = (k ? 1 : 0); l < 4; l++) {
      const int i = 3 * k + l;
      const double *rows[3] = {ps[k].C[1][l], ps[k].X[l], ps[k].C[2][l]};
      const double wts[3] = {1, ps[k].wx[l], 1};
      for (int j = 0; j < 3; j++) {
        double *x = &cp[((size_t)j * N + i) * 4];
        ag_v_copy(rows[j], x, 3);
        x[3] = wts[j];
      }
    }
  int st = 0;
  return ag_bld_srf_kn(3, N - 3, knots.data(), 2, 1, nullptr, 4, 4 * N, cp.data(), 3, 1, &st);
}

/* The one-span curves and surface of a piece, for the halving test. */
struct FilTemp {
  AG_SPLINE *bs[AG_FIL_NCRV] = {};
  AG_SURFACE *srf = nullptr;
  ~FilTemp() {
    for (AG_SPLINE *&b : bs) ag_db_bs(&b);
    ag_ob_delete_as(&srf);
  }
  bool Build(const FilPiece &p) {
    std::vector<FilPiece> one(1, p);
    for (int c = 0; c < 3; c++) bs[c] = fil_bs_cubic(one, c);
    for (int c = 0; c < 2; c++) bs[3 + c] = fil_bs_quad(one, c);
    srf = fil_srf(one);
    for (AG_SPLINE *b : bs)
      if (!b) return false;
    return srf != nullptr;
  }
};

/* The sine of the angle between the fillet surface's normal at (u, v) and
 * the unit normal N: 2 when the surface gives none. */
double fil_nrm_sine(AG_SURFACE *srf, double u, double v, const double *N) {
  double P[3], Nf[3], X[3];
  if (ag_eval2_pt_nrm(u, v, srf, 1, P, Nf) < 0) return 2;
  ag_v_cross(Nf, N, X);
  return ag_v_len(X, 3);
}

/* Whether the piece's curves meet the true middle m of one of its halves:
 * each 3D curve crosses the plane through m's point across m's tangent
 * within 0.8 of the tolerance, each parameter curve at its rail's crossing
 * lies within 0.8 of the tolerance of m's (u, v), and the surface normals
 * at both rails there agree with the surfaces' within a sine of 0.8 of the
 * angle tolerance. */
bool fil_half_ok(const FilFit &fit, FilTemp &tmp, const AG_FIL_PT &m, double tq) {
  const double tol = AG_FIL_KEEP * fit.pair->ftol;
  const double *pts[3] = {m.K, m.RA, m.RB}, *tans[3] = {m.TK, m.TA, m.TB};
  double tc[3];
  for (int c = 0; c < 3; c++) {
    double t = tq, X[3];
    if (ag_bs_x_pln_t(tmp.bs[c], &t, pts[c], tans[c], X, 1e-10) <= 0) return false;
    if (ag_v_dist(X, pts[c], 3) > tol) return false;
    tc[c] = t;
  }
  const double *uvs[2] = {m.uvA, m.uvB};
  for (int c = 0; c < 2; c++) {
    double uv[2];
    if (ag_eval1_0(tc[1 + c], tmp.bs[3 + c], uv) < 0) return false;
    // Measured in space: the surface points of both parameter pairs.
    AG_SURFACE *S = c ? fit.pair->srf_b : fit.pair->srf_a;
    double P[3], Q[3];
    if (ag_eval2_0(uv[0], uv[1], S, P) < 0 || ag_eval2_0(uvs[c][0], uvs[c][1], S, Q) < 0)
      return false;
    if (ag_v_dist(P, Q, 3) > tol) return false;
  }
  const double stol = AG_FIL_KEEP * fit.angle_tol;
  double PA[3], NA[3], PB[3], NB[3];
  if (ag_eval2_pt_nrm(m.uvA[0], m.uvA[1], fit.pair->srf_a, 1, PA, NA) < 0 ||
      ag_eval2_pt_nrm(m.uvB[0], m.uvB[1], fit.pair->srf_b, 1, PB, NB) < 0)
    return false;
  return fil_nrm_sine(tmp.srf, tc[1], 0, NA) <= stol && fil_nrm_sine(tmp.srf, tc[2], 1, NB) <= stol;
}

/* The span from p0 through its middle m to p1 over [t0, t1], refined at
 * depth: its accepted pieces appended to fit.pieces.  0; -1 a status. */
int fil_refine(FilFit &fit, const AG_FIL_PT &p0, const AG_FIL_PT &m, const AG_FIL_PT &p1, double t0,
               double t1, int depth, int *status) {
  AG_FIL_SPAN span;
  ag_fil_span_set(&p0, &m, &p1, t0, t1, fit.pair->ftol, &span);
  FilPiece piece;
  fil_piece(&span, &piece, status);
  bool keep = !fit.refine || depth > AG_FIL_MAX_DEPTH;
  if (!keep) {
    keep = true;
    for (int c = 0; c < AG_FIL_NCRV; c++) keep = keep && piece.shape[c] == 1;
  }
  AG_FIL_PT h[2];
  const double tm = 0.5 * (t0 + t1);
  if (!keep) {
    const AG_FIL_PT *ends[2][2] = {{&p0, &m}, {&m, &p1}};
    bool converged = true;
    for (int k = 0; k < 2 && converged; k++) {
      double M[3], N[3];
      if (!ag_fil_span_plane(ends[k][0], ends[k][1], M, N)) return -1;
      const int r = ag_fil_mid_data(fit.pair, ends[k][0], ends[k][1], M, N, &h[k], status);
      if (r < 0) return -1;
      converged = r == 0;
    }
    // A half whose middle does not converge accepts the span as it is.
    keep = !converged;
    if (!keep) {
      FilTemp tmp;
      if (!tmp.Build(piece)) return -1;
      keep = fil_half_ok(fit, tmp, h[0], 0.5 * (t0 + tm)) && fil_half_ok(fit, tmp, h[1], 0.5 * (tm + t1));
    }
  }
  if (keep) {
    fit.pieces.push_back(piece);
    return 0;
  }
  if (fil_refine(fit, p0, h[0], m, t0, tm, depth + 1, status) != 0) return -1;
  return fil_refine(fit, m, h[1], p1, tm, t1, depth + 1, status);
}

/* The control point of spline node k from node0. */
double *fil_bs_cp(AG_SPLINE *bs, int k) {
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < k && x; i++) x = x->next;
  return x ? x->Pw : nullptr;
}

/* The point of a rational spline's control point storage (homogeneous
 * ones divided by their weight). */
void fil_cp_pt(const AG_SPLINE *bs, const double *Pw, double *P) {
  const double f = bs->rat < 0 && Pw[bs->dim] != 0 ? 1 / Pw[bs->dim] : 1;
  for (int i = 0; i < bs->dim; i++) P[i] = f * Pw[i];
}

void fil_cp_set(const AG_SPLINE *bs, double *Pw, const double *P) {
  const double f = bs->rat < 0 ? Pw[bs->dim] : 1;
  for (int i = 0; i < bs->dim; i++) Pw[i] = f * P[i];
}

/* Whether a 3D curve's ends lie within tol and its middle at 10 tol or
 * more from both. */
bool fil_closes(AG_SPLINE *bs, double tol) {
  double d[2], P0[3], P1[3], Pm[3];
  if (ag_domain(bs, d) != 0 || ag_eval1_0(d[0], bs, P0) < 0 ||
      ag_eval1_0_left(d[1], bs, P1) < 0 || ag_eval1_0(0.5 * (d[0] + d[1]), bs, Pm) < 0)
    return false;
  return ag_v_dist(P0, P1, 3) <= tol && ag_v_dist(Pm, P0, 3) >= 10 * tol &&
         ag_v_dist(Pm, P1, 3) >= 10 * tol;
}

/* The first and last control points of bs moved to their midpoint. */
void fil_weld(AG_SPLINE *bs) {
  double *a = fil_bs_cp(bs, 0), *b = fil_bs_cp(bs, bs->m + bs->n - 1);
  if (!a || !b) return;
  double A[3], B[3], M[3];
  fil_cp_pt(bs, a, A);
  fil_cp_pt(bs, b, B);
  ag_v_mid(A, B, M, bs->dim);
  fil_cp_set(bs, a, M);
  fil_cp_set(bs, b, M);
  ag_bs_changed(bs);
}

/* The ends of a parameter curve on srf: per coordinate, across a seam
 * (ends a tenth of the domain or more apart) each end in the lowest or
 * highest tenth goes to the domain's bound; otherwise both take their
 * mean.  Closed when both coordinates took their mean. */
void fil_pcrv_close(AG_SPLINE *bs, AG_SURFACE *srf) {
  double *a = fil_bs_cp(bs, 0), *b = fil_bs_cp(bs, bs->m + bs->n - 1);
  double ur[2], vr[2];
  if (!a || !b || ag_srf_get_domain(srf, ur, vr) != 0) return;
  double A[2], B[2];
  fil_cp_pt(bs, a, A);
  fil_cp_pt(bs, b, B);
  const double *rng[2] = {ur, vr};
  int means = 0;
  for (int i = 0; i < 2; i++) {
    const double lo = rng[i][0], hi = rng[i][1], tenth = 0.1 * (hi - lo);
    if (fabs(B[i] - A[i]) >= tenth) {
      double *x[2] = {&A[i], &B[i]};
      for (double *e : x) {
        if (*e < lo + tenth) *e = lo;
        else if (*e > hi - tenth) *e = hi;
      }
    } else {
      A[i] = B[i] = 0.5 * (A[i] + B[i]);
      means++;
    }
  }
  fil_cp_set(bs, a, A);
  fil_cp_set(bs, b, B);
  if (means == 2) bs->form = 1;
  ag_bs_changed(bs);
}

/* The first and last u columns of a one-span-in-v surface welded. */
void fil_srf_close(AG_SURFACE *srf) {
  if (srf->mv != 2 || srf->nv != 1 || srf->formu != 0) return;
  AG_SNODE *first = srf->node0, *last = srf->node0;
  for (int i = 0; i < srf->nu + srf->mu - 1 && last->unext; i++) last = last->unext;
  const int w = srf->dim + (srf->ratu || srf->ratv ? 1 : 0);
  for (AG_SNODE *a = first, *b = last; a && b; a = a->vnext, b = b->vnext) {
    if (!a->Pw || !b->Pw) break;
    for (int i = 0; i < w; i++) a->Pw[i] = b->Pw[i] = 0.5 * (a->Pw[i] + b->Pw[i]);
  }
  srf->formu = 1;
  ag_srf_box(srf);
}

void fil_seg_close(AG_XOO_SEG *seg, const AG_FIL_CTX *pair) {
  AG_SPLINE *c3[3] = {seg->spine, seg->rail_a, seg->rail_b};
  for (AG_SPLINE *bs : c3)
    if (!bs || !fil_closes(bs, pair->ftol)) return;
  for (AG_SPLINE *bs : c3) {
    fil_weld(bs);
    bs->form = 1;
  }
  if (seg->pcrv_a) fil_pcrv_close(seg->pcrv_a, pair->srf_a);
  if (seg->pcrv_b) fil_pcrv_close(seg->pcrv_b, pair->srf_b);
  if (seg->srf) fil_srf_close(seg->srf);
}

/* The segment's curves and surface from the accepted pieces: 0, or -1. */
int fil_seg_build(AG_XOO_SEG *seg, const std::vector<FilPiece> &ps, int *status) {
  if (ps.empty()) return 0;
  AG_SPLINE *c[AG_FIL_NCRV];
  for (int k = 0; k < 3; k++) c[k] = fil_bs_cubic(ps, k);
  for (int k = 0; k < 2; k++) c[3 + k] = fil_bs_quad(ps, k);
  AG_SURFACE *srf = fil_srf(ps);
  bool ok = srf != nullptr;
  for (AG_SPLINE *b : c) ok = ok && b;
  AG_SPLINE **dst[AG_FIL_NCRV] = {&seg->spine, &seg->rail_a, &seg->rail_b, &seg->pcrv_a,
                                  &seg->pcrv_b};
  for (int k = 0; k < AG_FIL_NCRV; k++) {
    ag_db_bs(dst[k]);
    *dst[k] = c[k];
  }
  ag_ob_delete_as(&seg->srf);
  seg->srf = srf;
  if (!ok) {
    *status = AG_SSX_NO_MEMORY;
    return -1;
  }
  return 0;
}

int fil_fit_seg(FilFit &fit, AG_XOO_SEG *seg, int *status) {
  fit.pieces.clear();
  double T = 0;
  bool failed = false;
  for (AG_FIL_PT *p = seg->pt0; p != seg->pt1 && !failed; p = p->next) {
    AG_FIL_PT *q = p->next;
    if (p->end > 0) continue;
    if (ag_v_dist2(p->K, q->K, 3) < 1e-20) continue;
    AG_FIL_SPAN span;
    AG_FIL_PT mid;
    const int r = ag_fil_span_fill(fit.pair, p, q, T, &span, &mid, status);
    if (r < 0) {
      failed = true;
      break;
    }
    if (r == 1) {
      FilPiece piece;
      fil_piece(&span, &piece, status);
      fit.pieces.push_back(piece);
    } else if (fil_refine(fit, *p, mid, *q, span.t0, span.t1, 1, status) != 0) {
      failed = true;
    }
    T = span.t1;
  }
  if (fil_seg_build(seg, fit.pieces, status) != 0) return -1;
  if (failed) return -1;
  fil_seg_close(seg, fit.pair);
  return 0;
}

}  // namespace

int ag_fil_entry(AG_FIL_CTX *pair, int refine, double angle_tol, int *status) {
  AG_XOO_SEG *seg = pair->segs;
  if (!seg) return 0;
  FilFit fit;
  fit.pair = pair;
  fit.refine = refine;
  fit.angle_tol = angle_tol;
  do {
    if (seg->pt0 && (fil_fit_seg(fit, seg, status) != 0 || *status)) return -1;
    seg = seg->next;
  } while (seg && seg != pair->segs);
  return 0;
}
