/* ag_f_sph.cpp: the sphere face pairs (sphere/sphere, sphere/plane,
 * sphere/cylinder) and the crossing walk along a circle that the plane
 * sections share: the closed-form circle of the two surfaces is cut at
 * the crossings the face/face set-up recorded, and each piece from a
 * beginning crossing to the nearest ending one counter-clockwise becomes
 * a pair of twin edges.  Also the pruning of the set-up's crossings. */
#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "ag_ffx_int.h"

#include <math.h>

#include <vector>

double ag_f_seg_tol(const AG_FFSEG *r) {
  double t = AG_XSS_TOL;
  AG_TEDGE *const te[2] = {r->teA, r->teB};
  for (AG_TEDGE *e : te)
    if (e) t = fmax(t, fmax(e->e_tol, e->pe_tol));
  return t;
}

int ag_f_pt_on_arcseg(const AG_FFSEG *r, const double *K, const double *X, const double *Y,
                      const double *Z, double dtol, double atol, double *ang) {
  double v[3];
  ag_v_sub(r->P, K, v, 3);
  if (fabs(ag_v_dot(v, Z, 3)) > dtol || fabs(ag_v_dot(r->T, Z, 3)) > atol) return 0;
  double x = ag_v_dot(v, X, 3), y = ag_v_dot(v, Y, 3);
  if (x * x + y * y < dtol * dtol) return 0;
  double a = atan2(y, x);
  if (a < 0.0) a += 2.0 * AG_PI;
  *ang = a;
  return 1;
}

AG_FFSEG *ag_f_find_arcseg(const AG_FFSEG *start, const double *K, const double *X,
                           const double *Y, const double *Z, double dtol, double atol,
                           const AG_FFXD_NODE *node, double *ang) {
  AG_FFSEG *best = nullptr;
  double ba = 0.0;
  AG_FFSEG *head = node->segs;
  for (AG_FFSEG *r = head; r; r = r->next == head ? nullptr : r->next) {
    double a;
    if (r == start || r->code < 1 || !ag_f_pt_on_arcseg(r, K, X, Y, Z, dtol, atol, &a)) continue;
    if (r->id0 == start->id0) a = 2.0 * AG_PI;
    if (a > 0.0 && (!best || a < ba)) {
      best = r;
      ba = a;
    }
  }
  *ang = ba;
  return best;
}

void ag_xff_prune_segs(AG_FFXD_NODE **ring) {
  if (!ring || !*ring) return;
  AG_FFXD_NODE *n = *ring;
  do {
    AG_FFXD_NODE *next = n->next;
    AG_FFSEG *s = n->segs;
    while (s) {
      AG_FFSEG *sn = s->next == s ? nullptr : s->next;
      int last = sn == n->segs;
      if ((s->onA || s->onB) && s->code != 3 && s->code != -3) {
        if (n->segs == s) n->segs = sn;
        if (sn) {
          s->prev->next = s->next;
          s->next->prev = s->prev;
        }
        ag_mem_free(&s);
      }
      s = last ? nullptr : sn;
    }
    int stop = next == *ring;
    if (!n->segs) {
      if (*ring == n) *ring = next == n ? nullptr : next;
      ag_db_ffxd_node(&n);
    }
    n = stop || !*ring ? nullptr : next;
  } while (n);
}

/* ------------------------------------------------------------------------
 * Pieces
 * ------------------------------------------------------------------------ */
/* (u, v) and parameter direction of a crossing on face A (side 0) or B. */
static const double *rec_uv(const AG_FFSEG *r, int side) { return side ? r->uvB : r->uvA; }
static const double *rec_duv(const AG_FFSEG *r, int side) { return side ? r->duvB : r->duvA; }

/* Domain ends of a curve (its first and last spline). */
static void crv_domain(const AG_CURVE *c, double *a, double *b) {
  *a = *c->bs0->node0->t;
  *b = *c->bs0->prev->noden->t;
}

/* A degree-1 2D spline through the n points over the parameters t, with
 * the weights w (rational when one differs from 1; null w: all 1). */
static AG_SPLINE *polyline(const double *t, const double (*uv)[2], const double *w, int n) {
  int rat = 0;
  for (int i = 0; w && i < n && !rat; i++) rat = w[i] != 1.0;
  AG_SPLINE *bs = ag_bld_bs(2, nullptr, nullptr, rat ? 0 : AG_LINE, 1, n - 1, rat, 0);
  if (!bs) return nullptr;
  int bad = ag_set_node0(bs, t[0], uv[0], w ? w[0] : 1.0) != 0;
  for (int i = 1; i < n && !bad; i++) bad = ag_set_node_next(bs, &t[i], uv[i], w ? w[i] : 1.0) != 0;
  if (bad) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);
  return bs;
}

/* How the straight (u, v) line of an iso-line piece runs in its varying
 * coordinate k: dir +1 growing, -1 falling (0 unknown), over a domain
 * [lo, hi] that closes across the seam when closed is set. */
struct ISO_RUN {
  int k, dir, closed;
  double lo, hi;
};

/* The run of the piece on its surface: which way the varying coordinate
 * goes (the surface partial along it against the curve's start tangent),
 * and whether the surface closes across it there. */
static void iso_run(AG_SURFACE *srf, const double *uv0, int k, AG_CURVE *c3, ISO_RUN *r) {
  double d[4], S[3], Su[3], Sv[3], P[3], T[3], E[3];
  *r = ISO_RUN{k, 0, 0, 0.0, 0.0};
  if (ag_srf_domain(srf, d) != 0) return;
  r->lo = d[k];
  r->hi = d[k + 2];
  double a = *c3->bs0->node0->t;
  if (ag_eval_srf_d1(uv0[0], uv0[1], srf, S, Su, Sv) < 0 || ag_eval_crv_d1(a, c3, P, T) < 0)
    return;
  double g = ag_v_dot(k ? Sv : Su, T, 3);
  r->dir = g > 0.0 ? 1 : (g < 0.0 ? -1 : 0);
  double q[2] = {uv0[0], uv0[1]};
  q[k] = r->lo;
  ag_eval_srf_pt(q[0], q[1], srf, S);
  q[k] = r->hi;
  ag_eval_srf_pt(q[0], q[1], srf, E);
  r->closed = r->dir != 0 && ag_v_dist(S, E, 3) < AG_XSS_TOL;
}

/* The parameter curve of the n points (t, uv) with weights w whose
 * varying coordinate is unwrapped: one degree-1 rational spline, or two
 * when the run goes over the seam (the first ending on the domain end it
 * reaches, the second starting on the other); null when a line cannot be
 * made, or when memory is exhausted (*status set). */
static AG_CURVE *iso_pieces(double *t, double (*uv)[2], double *w, int n, const ISO_RUN *r,
                            int *status) {
  const int k = r->k;
  const double W = r->dir > 0 ? r->hi : r->lo, per = r->hi - r->lo;
  const double ptol = AG_FFX_SEAM_FRAC * per;
  int j = 1;
  if (r->closed)
    while (j < n && (uv[j][k] - W) * r->dir < -ptol) j++;
  AG_SPLINE *first = nullptr, *second = nullptr;
  /* No cut when the run reaches the seam nowhere, or only at its end. */
  const int whole = !r->closed || j == n || (j == n - 1 && fabs(uv[j][k] - W) <= ptol);
  if (whole) {
    if (r->closed) uv[n - 1][k] = fmin(fmax(uv[n - 1][k], r->lo), r->hi);
    first = polyline(t, uv, w, n);
  } else {
    /* The seam at point j, or inside the segment before it: that place
     * ends the first spline and, a period back, starts the second.  On
     * the rational segment the place is where the weighted mix of the
     * ends' coordinates is W; its weight the mix of theirs. */
    const double tj = t[j], vj[2] = {uv[j][0], uv[j][1]}, wj = w[j];
    const int inside = (uv[j][k] - W) * r->dir > ptol;
    if (inside) {
      const double a0 = w[j - 1] * (uv[j - 1][k] - W), a1 = w[j] * (uv[j][k] - W);
      const double f = a0 / (a0 - a1);
      const double ws = w[j - 1] * (1.0 - f) + w[j] * f;
      t[j] = t[j - 1] + f * (t[j] - t[j - 1]);
      uv[j][1 - k] =
          (w[j - 1] * (1.0 - f) * uv[j - 1][1 - k] + w[j] * f * uv[j][1 - k]) / ws;
      w[j] = ws;
    }
    uv[j][k] = W;
    first = polyline(t, uv, w, j + 1);
    int m = j;
    if (inside) {
      /* The seam point moves back a slot and point j returns. */
      t[j - 1] = t[j];
      ag_v_copy(uv[j], uv[j - 1], 2);
      w[j - 1] = w[j];
      t[j] = tj;
      ag_v_copy(vj, uv[j], 2);
      w[j] = wj;
      m = j - 1;
    }
    for (int i = m; i < n; i++) uv[i][k] -= r->dir * per;
    second = first ? polyline(t + m, uv + m, w + m, n - m) : nullptr;
  }
  AG_CURVE *crv = first && (second || whole) ? ag_crv_from_bs(first) : nullptr;
  if (crv && second) ag_crv_add_bs(crv, second);
  if (!crv) {
    /* A line that cannot be made gives no curve; a curve record that
     * cannot be had is out of memory. */
    if (first && (second || whole)) *status = 1;
    ag_db_bs(&first);
    ag_db_bs(&second);
  }
  return crv;
}

/* The weights making each segment of the iso line's points (t, uv) run
 * with the 3D curve's parameter: on one span of the surface's iso curve
 * and one span of c3 both parameters are projective parameters of one
 * circle, so the surface parameter is a Moebius map of t, a rational
 * linear segment whose weight ratio is fixed by the inverse at the
 * segment's middle.  0 when the middle cannot be inverted or the map is
 * not monotone there (no exact line). */
static int iso_weights(AG_SURFACE *srf, AG_CURVE *c3, const double *t, const double (*uv)[2],
                       int n, const ISO_RUN *r, double *w, int *status) {
  const int k = r->k;
  const double per = r->hi - r->lo;
  w[0] = 1.0;
  for (int i = 0; i + 1 < n; i++) {
    const double s0 = uv[i][k], s1 = uv[i + 1][k];
    if (fabs(s1 - s0) <= AG_FFX_SEAM_FRAC * fmax(per, fabs(s0))) {
      w[i + 1] = w[i];
      continue;
    }
    double P[3], g[2] = {0.5 * (uv[i][0] + uv[i + 1][0]), 0.5 * (uv[i][1] + uv[i + 1][1])};
    const double est = g[k];
    if (ag_eval_crv_pt(0.5 * (t[i] + t[i + 1]), c3, P) < 0) return 0;
    if (r->closed) g[k] = r->lo + fmod(fmod(g[k] - r->lo, per) + per, per);
    if (ag_pt_on_srf_uv2(srf, P, &g[0], &g[1], AG_XSS_TOL, status) != 1 || *status) return 0;
    if (r->closed) g[k] += per * nearbyint((est - g[k]) / per);
    const double rho = (g[k] - s0) / (s1 - g[k]);
    if (!(rho > 0.0) || !isfinite(rho)) return 0;
    w[i + 1] = w[i] * rho;
  }
  return 1;
}

/* The iso-line parameter curve of a circle piece on a sphere or a
 * cylinder: a straight (u, v) line whose varying coordinate is put right
 * at every break of the 3D curve, so that the line lies exactly on the
 * iso-line and passes the inverted breaks.  The ends' parameters do not
 * tell which way round the line goes: that is the way the piece runs, and
 * a piece over the surface's seam has its line cut there into two, each
 * inside the domain. */
static AG_CURVE *iso_pcrv(const AG_FFSEG *s, const AG_FFSEG *e, int side, AG_SURFACE *srf,
                          AG_CURVE *c3, double tol, double *pe_tol, int *status) {
  *pe_tol = 0.0;
  const double *duv = rec_duv(s, side);
  double uv0[2], uv1[2];
  ag_v_copy(rec_uv(s, side), uv0, 2);
  ag_v_copy(rec_uv(e, side), uv1, 2);
  int k = fabs(duv[0]) >= fabs(duv[1]) ? 0 : 1;
  // The crossings name the ends within the distance tolerance only.
  ag_ffx_iso_ends(srf, c3, k, uv0, uv1);
  ISO_RUN run;
  iso_run(srf, uv0, k, c3, &run);
  const double per = run.hi - run.lo, ptol = AG_FFX_SEAM_FRAC * per;
  if (run.closed) {
    /* Ends on the seam take the side the piece uses; an end behind the
     * start lies a period on. */
    const double in = run.dir > 0 ? run.lo : run.hi, out = run.dir > 0 ? run.hi : run.lo;
    if (fabs(uv0[k] - run.lo) <= ptol || fabs(uv0[k] - run.hi) <= ptol) uv0[k] = in;
    if (fabs(uv1[k] - run.lo) <= ptol || fabs(uv1[k] - run.hi) <= ptol) uv1[k] = out;
    if ((uv1[k] - uv0[k]) * run.dir <= ptol) uv1[k] += run.dir * per;
  }
  {
    /* The line's fixed coordinate is one: on a seam of the surface the
     * ends' crossings may name its two sides (the side is settled once
     * the pair is finished). */
    const int m = 1 - k;
    double d[4];
    if ((m == 0 ? srf->formu : srf->formv) > 0 && ag_srf_domain(srf, d) == 0) {
      const double pm = d[m + 2] - d[m];
      if (pm > 0 && fabs(remainder(uv1[m] - uv0[m], pm)) <= AG_FFX_SEAM_FRAC * pm)
        uv1[m] = uv0[m];
    }
  }
  double a, b;
  crv_domain(c3, &a, &b);
  int cap = 2;
  for (AG_SPLINE *bs = c3->bs0; bs; bs = bs->next == c3->bs0 ? nullptr : bs->next) cap += bs->n + 1;
  double *t = (double *)ag_mem_alloc(sizeof(double) * (size_t)cap);
  double(*uv)[2] = (double(*)[2])ag_mem_alloc(sizeof(double[2]) * (size_t)cap);
  if (!t || !uv) {
    ag_mem_free(&t);
    ag_mem_free(&uv);
    *status = 1;
    return nullptr;
  }
  int n = 0;
  t[n] = a;
  ag_v_copy(uv0, uv[n++], 2);
  for (AG_SPLINE *bs = c3->bs0; bs; bs = bs->next == c3->bs0 ? nullptr : bs->next) {
    for (AG_CNODE *nd = bs->node0; nd; nd = nd->next) {
      double tk = *nd->t;
      if (tk > t[n - 1] + 1e-10 && tk < b - 1e-10) {
        double P[3], q[2];
        ag_eval_crv_pt(tk, bs, P);
        double f = (tk - a) / (b - a);
        q[0] = uv0[0] + f * (uv1[0] - uv0[0]);
        q[1] = uv0[1] + f * (uv1[1] - uv0[1]);
        double g[2] = {q[0], q[1]};
        if (ag_pt_on_srf_uv2(srf, P, &g[0], &g[1], AG_XSS_TOL, status) == 1 && !*status) {
          g[1 - k] = q[1 - k];
          ag_ffx_iso_foot(srf, P, k, g);
          /* The inverted value a whole number of periods from the line's. */
          if (run.closed) g[k] += per * nearbyint((q[k] - g[k]) / per);
          q[k] = g[k];
          t[n] = tk;
          ag_v_copy(q, uv[n++], 2);
        }
        if (*status) break;
      }
      if (nd == bs->noden) break;
    }
  }
  t[n] = b;
  ag_v_copy(uv1, uv[n++], 2);
  double *w = *status ? nullptr : (double *)ag_mem_alloc(sizeof(double) * (size_t)cap);
  if (!*status && !w) *status = 1;
  AG_CURVE *crv = w && iso_weights(srf, c3, t, uv, n, &run, w, status) && !*status
                      ? iso_pieces(t, uv, w, n, &run, status)
                      : nullptr;
  // The image at the same parameter: within rounding, or (the crossings'
  // parameters a little off) within the tolerance it then reports; the
  // caller fits where the construction misses.  A circle within the
  // distance tolerance of the iso line (a seam turned off the plane by
  // less) keeps the line, reporting the bound it meets.
  if (crv) {
    const double gap = ag_ffx_pcrv_gap(srf, crv, c3);
    *pe_tol = gap < 0.0 ? HUGE_VAL : ag_ffx_gap_tol(gap, c3);
    if (!(*pe_tol <= AG_FFX_EXACT_SLACK * tol)) {
      ag_ob_delete_as(&crv);
      *pe_tol = 0.0;
    }
  }
  ag_mem_free(&t);
  ag_mem_free(&uv);
  ag_mem_free(&w);
  return crv;
}

/* The parameter curve of a circle piece on a sphere face, or on a
 * cylinder about whose axis the circle runs: the exact iso line in the
 * circle's parameter when the circle is a parallel or meridian there and
 * both end crossings exist, else fitted in the circle's own parameter
 * (ag_ffx_pcrv_fit_tol); *pe_tol the tolerance it reports (the pair's for
 * a fit). */
static AG_CURVE *ag_f_arc_pcrv_sph(const AG_FFSEG *s, const AG_FFSEG *e, int side, double tol,
                                   AG_SURFACE *sph, AG_CURVE *c3, int iso, double *pe_tol,
                                   int *status) {
  if (iso && s && e) {
    AG_CURVE *pc = iso_pcrv(s, e, side, sph, c3, tol, pe_tol, status);
    if (pc || *status) return pc;
  }
  // Off the parallels and meridians the circle's preimage is no rational
  // curve (a double cover of the circle branched at four complex points:
  // genus 1), so it is fitted, to the closed forms' fit tolerance.
  *pe_tol = tol;
  return ag_ffx_param_pcrv(sph, c3, ag_ffx_pcrv_fit_tol(tol), s ? rec_uv(s, side) : nullptr,
                           status);
}

/* The exact planar mapping of every piece of c3 onto a plane of type 1. */
AG_CURVE *ag_ffx_plane_pcrv(AG_SURFACE *pln, AG_CURVE *c3, int *status) {
  AG_PLN_PT rec;
  if (!ag_pln_pt_set(pln, &rec)) return nullptr;
  AG_CURVE *out = ag_bld_crv(2);
  if (!out) {
    *status = 1;
    return nullptr;
  }
  for (AG_SPLINE *bs = c3->bs0; bs; bs = bs->next == c3->bs0 ? nullptr : bs->next) {
    AG_SPLINE *p = ag_pcrv_on_pln(bs, &rec, status);
    if (!p) {
      ag_ob_delete_as(&out);
      return nullptr;
    }
    ag_crv_add_bs(out, p);
  }
  return out;
}

/* What a sphere pair needs to make one piece. */
struct SPH_PAIR {
  const AG_FFXD_NODE *node;
  double tol;
  AG_TEDL **ringA, **ringB;
  int *idc;
  int *status;
  double K[3], axis[3], r;
  AG_CP_LIST *list;   /* iso-line crossings splitting the arcs */
  int isoA, isoB;     /* the circle is an iso-line of A / of B */
  int pcB_kind;       /* 0 fitted, 1 exact plane mapping, 2 iso-line of B */
  int lhsA, rhsA;
  int poles;          /* a crossing lies on a pole of A (a meridian) */
  int undecided;      /* a piece the closed form cannot make */
};

/* On a meridian of sphere face A, an end at a pole has no longitude of
 * its own (the crossing's parameters there name any point of the pole
 * line): it takes the piece's, that of its other end, or with both ends
 * at poles the longitude of the piece's middle (the crossings' own where
 * they agree with it, so that a piece on the seam keeps its side).  s2
 * and e2 get the ends, their parameter directions along the meridian.
 * 0 when the middle cannot be located. */
static int pole_ends(SPH_PAIR *p, AG_CURVE *c3, const AG_FFSEG *s, const AG_FFSEG *e,
                     AG_FFSEG *s2, AG_FFSEG *e2) {
  AG_SURFACE *S = p->node->fA->srf;
  *s2 = *s;
  *e2 = *e;
  int fl[4];
  const int ps = ag_ffx_pole_sides_near(S, s->uvA, fl), pe = ag_ffx_pole_sides_near(S, e->uvA, fl);
  if (!ps && !pe) return 1;
  // The latitude runs across the collapsed sides.
  const int k = S->polev ? 1 : 0, m = 1 - k;
  double L;
  if (!ps) {
    L = s->uvA[m];
  } else if (!pe) {
    L = e->uvA[m];
  } else {
    double a, b, P[3], d[4], g[2] = {s->uvA[0], s->uvA[1]};
    crv_domain(c3, &a, &b);
    if (ag_eval_crv_pt(0.5 * (a + b), c3, P) < 0 || ag_srf_domain(S, d) != 0) return 0;
    g[k] = 0.5 * (d[k] + d[k + 2]);
    if (ag_pt_on_srf_uv2(S, P, &g[0], &g[1], AG_XSS_TOL, p->status) != 1 || *p->status) return 0;
    L = g[m];
    const double per = d[m + 2] - d[m];
    const int closed = (m == 0 ? S->formu : S->formv) > 0;
    if (closed && fabs(remainder(s->uvA[m] - L, per)) <= AG_FFX_SEAM_FRAC * per) L = s->uvA[m];
  }
  AG_FFSEG *const ends[2] = {s2, e2};
  const int at[2] = {ps, pe};
  double d[4];
  const int dom = ag_srf_domain(S, d) == 0;
  for (int i = 0; i < 2; i++)
    if (at[i]) {
      ends[i]->uvA[m] = L;
      ends[i]->duvA[m] = 0.0;
      ends[i]->duvA[k] = 1.0;
      // A crossing within the tolerance of the pole ends on the collapsed
      // side itself, where the face's boundary is bridged along it.
      if (dom) {
        const double lo = d[k], hi = d[k + 2];
        ends[i]->uvA[k] = fabs(ends[i]->uvA[k] - lo) <= fabs(ends[i]->uvA[k] - hi) ? lo : hi;
      }
    }
  return 1;
}

/* A fitted parameter curve whose image strays from the circle by more
 * than this many times max(tol, distance tolerance) is a misfit (the
 * fitter accepts a span beside a pole at its depth limit). */
#define AG_F_SPH_MISFIT 100.0

/* 1 when the image of the parameter curve pc on srf lies on the pair's
 * circle at 33 points (those that can be evaluated): within the distance
 * tolerance for an exact curve (tol 0), within AG_F_SPH_MISFIT times
 * max(tol, distance tolerance) for a fitted one.  *gap: the largest
 * distance seen from the circle, and at the ends from c3's ends. */
static int pcrv_on_circle(const SPH_PAIR *p, AG_CURVE *pc, AG_SURFACE *srf, double tol,
                          AG_CURVE *c3, double *gap) {
  const double lim = tol > 0.0 ? AG_F_SPH_MISFIT * fmax(tol, AG_XSS_TOL) : AG_XSS_TOL;
  double a, b, c0, c1;
  crv_domain(pc, &a, &b);
  crv_domain(c3, &c0, &c1);
  *gap = 0.0;
  for (int i = 0; i <= 32; i++) {
    double uv[3], P[3], v[3];
    // A point that cannot be evaluated tells nothing.
    if (ag_eval_crv_pt(a + (b - a) * i / 32.0, pc, uv) < 0 ||
        ag_eval_srf_pt(uv[0], uv[1], srf, P) < 0)
      continue;
    ag_v_sub(P, p->K, v, 3);
    const double h = ag_v_dot(v, p->axis, 3);
    const double w = sqrt(fmax(0.0, ag_v_dot(v, v, 3) - h * h));
    double g = hypot(h, w - p->r), E[3];
    if ((i == 0 || i == 32) && ag_eval_crv_pt(i ? c1 : c0, c3, E) >= 0)
      g = fmax(g, ag_v_dist(E, P, 3));
    *gap = fmax(*gap, g);
    if (g > lim) return 0;
  }
  return 1;
}

/* One piece from start over total radians about Z; s and e the crossings
 * (both null for a full circle without crossings). */
static void sph_piece(SPH_PAIR *p, const double *Z, const double *start, double total,
                      const AG_FFSEG *s, const AG_FFSEG *e) {
  AG_CURVE *c3 = ag_sph_circ_arcs(p->K, Z, p->r, start, total, p->list);
  if (!c3) return;
  AG_FFSEG s2, e2;
  if (p->poles && s && e) {
    if (!pole_ends(p, c3, s, e, &s2, &e2)) {
      p->undecided = 1;
      ag_ob_delete_as(&c3);
      return;
    }
    s = &s2;
    e = &e2;
  }
  AG_SURFACE *sA = p->node->fA->srf, *sB = p->node->fB->srf;
  /* Each p-curve reports the tolerance it meets: 0 for an exact iso line
   * or the plane mapping, the pair's for a fitted one. */
  double tolA = p->tol, tolB = p->tol;
  AG_CURVE *pA = ag_f_arc_pcrv_sph(s, e, 0, p->tol, sA, c3, p->isoA, &tolA, p->status);
  AG_CURVE *pB = nullptr;
  if (pA && !*p->status) {
    if (p->pcB_kind == 1) {
      pB = ag_ffx_plane_pcrv(sB, c3, p->status);
      tolB = 0.0;
    } else if (p->pcB_kind != 2 || (s && e)) {
      pB = ag_f_arc_pcrv_sph(s, e, 1, p->tol, sB, c3, p->isoB, &tolB, p->status);
    }
  }
  // A parameter curve that cannot be made, or a misfit, leaves the piece
  // undecided: the pair goes to the general method (or fails), never to a
  // shorter or a wrong answer.
  double gapA = 0.0, gapB = 0.0;
  const bool misfit = pA && pB && !*p->status &&
                      (!pcrv_on_circle(p, pA, sA, tolA, c3, &gapA) ||
                       !pcrv_on_circle(p, pB, sB, tolB, c3, &gapB));
  // An iso line is exact where the circle is one; a circle within the
  // distance tolerance of one (a seam or parallel turned by less) keeps
  // the gap as its tolerance, at least the pair's.
  const double tiny = 10.0 * ag_mach_eps * (p->r + ag_v_len(p->K, 3));
  if (tolA == 0.0 && gapA > tiny) tolA = fmax(gapA, p->tol);
  if (tolB == 0.0 && gapB > tiny) tolB = fmax(gapB, p->tol);
  if (!pA || !pB || *p->status || misfit) {
    if (!*p->status) p->undecided = 1;
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&pA);
    ag_ob_delete_as(&pB);
    return;
  }
  int v0, v1, t0 = 0, t1 = 0, lhsB = -1, rhsB = 1;
  if (s && e) {
    v0 = s->id0;
    v1 = e->id0;
    t0 = s->tan;
    t1 = e->tan;
  } else {
    v0 = v1 = ++*p->idc;
    lhsB = 1;
    rhsB = -1;
  }
  if (!ag_ffx_emit_pair(c3, pA, tolA, pB, tolB, 0, v0, v1, t0, t1, p->lhsA, p->rhsA, lhsB, rhsB,
                        p->ringA, p->ringB))
    *p->status = 1;
}

void ag_ffx_orient_z(const AG_FFSEG *r, const double *K, const double *n, double *Z) {
  double v[3], c[3];
  ag_v_sub(r->P, K, v, 3);
  ag_v_cross(v, r->T, c);
  ag_v_scale(ag_v_dot(c, n, 3) > 0.0 ? 1.0 : -1.0, n, Z, 3);
}

int ag_ffx_arc_walk_one(const AG_FFXD_NODE *node, const AG_FFSEG *r, const double *K,
                        const double *Z, double atol, AG_FFX_ARC_FN fn, void *ctx, int *status) {
  double X[3], Y[3], a0, ang;
  ag_v_sub(r->P, K, X, 3);
  if (!ag_v_unit_tol(X, X, 3, AG_XSS_TOL)) return 0;
  ag_v_cross(Z, X, Y);
  double dtol = ag_f_seg_tol(r);
  if (!ag_f_pt_on_arcseg(r, K, X, Y, Z, dtol, atol, &a0)) return 1;
  const AG_FFSEG *e = ag_f_find_arcseg(r, K, X, Y, Z, dtol, atol, node, &ang);
  if (e) fn(ctx, r, e, Z, ang);
  return !*status;
}

/* 1 when a start before r in the ring is r's crossing: the same point
 * left the same way.  Two builders may record one crossing (a boundary of
 * the other face through a pole or a seam, and the end of a boundary
 * piece lying in the other face there); it starts one piece. */
static int arc_start_seen(const AG_FFSEG *head, const AG_FFSEG *r) {
  for (const AG_FFSEG *q = head; q != r; q = q->next)
    if (q->code < 0 && ag_v_dist(q->P, r->P, 3) < AG_XSS_TOL &&
        ag_v_dot(q->T, r->T, 3) > AG_XFF_MERGE_COS)
      return 1;
  return 0;
}

void ag_ffx_arc_walk(const AG_FFXD_NODE *node, const double *K, const double *Z, double atol,
                     AG_FFX_ARC_FN fn, void *ctx, int *status) {
  // The crossings read counter-clockwise about Z.  Those of a boundary
  // piece lying in the other face run the piece's way, the others the
  // curve's: a crossing whose direction runs against Z is the same one
  // taken the other way (a start along T is an end along -T).  At a
  // tangent point the direction says nothing of the sense; it is kept.
  std::vector<AG_FFSEG> ring;
  for (AG_FFSEG *r = node->segs; r; r = r->next == node->segs ? nullptr : r->next) {
    AG_FFSEG c = *r;
    double v[3], w[3];
    ag_v_sub(c.P, K, v, 3);
    ag_v_cross(v, c.T, w);
    if (c.tan == 0 && ag_v_dot(w, Z, 3) < 0.0) {
      c.code = -c.code;
      ag_v_neg(c.T, c.T, 3);
      ag_v_neg(c.duvA, c.duvA, 2);
      ag_v_neg(c.duvB, c.duvB, 2);
    }
    ring.push_back(c);
  }
  if (ring.empty()) return;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; i++) {
    ring[i].next = &ring[(i + 1) % n];
    ring[i].prev = &ring[(i + n - 1) % n];
  }
  AG_FFXD_NODE read = *node;
  read.segs = &ring[0];
  for (size_t i = 0; i < n; i++) {
    const AG_FFSEG *r = &ring[i];
    if (r->code < 0 && !arc_start_seen(read.segs, r) &&
        !ag_ffx_arc_walk_one(&read, r, K, Z, atol, fn, ctx, status))
      return;
  }
}

/* The walk's piece maker of the sphere pairs. */
static void sph_arc(void *ctx, const AG_FFSEG *s, const AG_FFSEG *e, const double *Z,
                    double ang) {
  sph_piece((SPH_PAIR *)ctx, Z, s->P, ang, s, e);
}

int ag_ffx_pt_in_face(AG_FACE *f, const double *P, double tol, int *status) {
  double Q[3] = {P[0], P[1], P[2]}, uv[2] = {0.0, 0.0}, d[4];
  if (ag_srf_domain(f->srf, d) == 0) {
    uv[0] = 0.5 * (d[0] + d[2]);
    uv[1] = 0.5 * (d[1] + d[3]);
  }
  int t = ag_srf_type(f->srf), ok;
  if (t == AG_SRF_PLANE)
    ok = ag_pt_on_pln(f->srf, Q, &uv[0], &uv[1], tol, status);
  else if (t == AG_SRF_PLNQUAD)
    ok = ag_pt_on_plnquad(f->srf, Q, &uv[0], &uv[1], tol) != 0;
  else
    ok = ag_pt_on_srf_uv2(f->srf, Q, &uv[0], &uv[1], tol, status) == 1;
  if (!ok || *status) return 0;
  int cls = 0, flag = 0;
  ag_face_pt_class(f, uv, tol, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, &flag);
  if (cls == -4) {
    ag_error_hook(AG_ERR_FACE_PT_CLASS, AG_FACE_PT_CLASS_ERR_EVAL, AG_ERR_CATEGORY, AG_ERR_SEVERE,
                  status);
    if (!*status) *status = 1;
    return 0;
  }
  return (cls == 2 || cls == 3) && flag == 0;
}

/* The full circle about Z when a point of it lies inside both faces. */
static void full_circle(SPH_PAIR *p, const double *Z) {
  double u[3], X[3], w[3], P[3];
  ag_v_frame(Z, u, X, w);
  ag_v_add_s(p->K, p->r, X, P, 3);
  if (!ag_ffx_pt_in_face(p->node->fA, P, AG_XSS_TOL, p->status) || *p->status) return;
  if (!ag_ffx_pt_in_face(p->node->fB, P, AG_XSS_TOL, p->status) || *p->status) return;
  sph_piece(p, Z, P, 2.0 * AG_PI, nullptr, nullptr);
}

/* The walk from the node's first crossing, or without crossings the full
 * circle about Z0 when it lies in both faces. */
static void walk_or_circle(SPH_PAIR *p, const double *Z0) {
  if (p->node->segs) {
    double Z[3];
    ag_ffx_orient_z(p->node->segs, p->K, p->axis, Z);
    ag_ffx_arc_walk(p->node, p->K, Z, AG_SIN_HALF_DEG, sph_arc, p, p->status);
  } else {
    full_circle(p, Z0);
  }
}

/* Whether every crossing on the circle about axis through K runs the
 * way the first one does.  The crossings of the tedges through a pole
 * may disagree (a direction taken from the degenerate normal there):
 * then the walk has no sense to follow. */
static int crossings_agree(const AG_FFXD_NODE *node, const double *K, const double *axis) {
  AG_FFSEG *head = node->segs;
  if (!head) return 1;
  double Z[3], X[3], Y[3];
  ag_ffx_orient_z(head, K, axis, Z);
  for (AG_FFSEG *r = head; r; r = r->next == head ? nullptr : r->next) {
    double a, v[3], c[3];
    ag_v_sub(r->P, K, v, 3);
    if (!ag_v_unit_tol(v, X, 3, AG_XSS_TOL)) continue;
    ag_v_cross(Z, X, Y);
    if (!ag_f_pt_on_arcseg(r, K, X, Y, Z, ag_f_seg_tol(r), AG_SIN_HALF_DEG, &a)) continue;
    ag_v_cross(v, r->T, c);
    if (ag_v_dot(c, Z, 3) < 0.0) return 0;
  }
  return 1;
}

/* Starts a pair: both rings emptied, the iso-line list made. */
static int pair_start(SPH_PAIR *p, int *idc, const AG_FFXD_NODE *node, double tol,
                      AG_TEDL **ringA, AG_TEDL **ringB, int *status) {
  *p = SPH_PAIR{};
  p->node = node;
  p->tol = tol;
  p->ringA = ringA;
  p->ringB = ringB;
  p->idc = idc;
  p->status = status;
  p->lhsA = 1;
  p->rhsA = -1;
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB) return 0;
  p->list = ag_bld_cpl(nullptr, nullptr, 0, 4);
  if (!p->list) *status = 1;
  return p->list != nullptr;
}

int ag_f_sph_sph(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  SPH_PAIR p;
  if (!pair_start(&p, idc, node, tol, ringA, ringB, status)) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  const AG_SPH_DATA *a = ag_srf_type(sA) == AG_SRF_SPHERE
                             ? (const AG_SPH_DATA *)ag_srf_type_data(sA, status)
                             : nullptr;
  const AG_SPH_DATA *b = a && ag_srf_type(sB) == AG_SRF_SPHERE
                             ? (const AG_SPH_DATA *)ag_srf_type_data(sB, status)
                             : nullptr;
  double dist = 0.0;
  int kA = 0, kB = 0;
  if (a && b &&
      ag_sph_sph_rel(sA, sB, a, b, AG_XSS_TOL, &dist, p.K, p.axis, &p.r, &kA, &kB) == 5) {
    p.isoA = kA == 2 || kA == 3;
    p.isoB = kB == 2 || kB == 3;
    ag_sph_bnd_pts(sA, p.K, p.axis, p.r, ag_mach_eps_sqrt, p.list, status);
    if (!*status) ag_sph_bnd_pts(sB, p.K, p.axis, p.r, ag_mach_eps_sqrt, p.list, status);
    if (!*status) {
      double Z0[3];
      ag_v_scale(node->fA->flipnorm == node->fB->flipnorm ? 1.0 : -1.0, p.axis, Z0, 3);
      walk_or_circle(&p, Z0);
    }
  }
  ag_db_cpl(&p.list);
  // A piece that could not be made is a failure, not a shorter answer.
  if (p.undecided && !*status) {
    ag_db_tedl_ring(ringA);
    ag_db_tedl_ring(ringB);
    ag_error_hook(AG_XFF_ERR_FIT, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  }
  return 1;
}

int ag_f_sph_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  SPH_PAIR p;
  if (!pair_start(&p, idc, node, tol, ringA, ringB, status)) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  int tB = ag_srf_type(sB);
  const AG_SPH_DATA *s = ag_srf_type(sA) == AG_SRF_SPHERE
                             ? (const AG_SPH_DATA *)ag_srf_type_data(sA, status)
                             : nullptr;
  const AG_PLN_DATA *pl = s && (tB == AG_SRF_PLANE || tB == AG_SRF_PLNQUAD)
                              ? (const AG_PLN_DATA *)ag_srf_type_data(sB, status)
                              : nullptr;
  int code = pl ? ag_sph_pln_rel(sB, sA, pl, s, AG_XSS_TOL, p.K, &p.r) : 0;
  // Through a pole only a meridian is made here: its parameter line meets
  // the pole line at its own longitude.
  p.poles = ag_xff_pole_ends(node);
  if (p.poles && code != 3) {
    ag_db_cpl(&p.list);
    return 0;
  }
  if (code >= 1 && code <= 3) {
    p.isoA = code == 2 || code == 3;
    p.isoB = tB == AG_SRF_PLANE;
    p.pcB_kind = tB == AG_SRF_PLANE ? 1 : 0;
    ag_v_copy(pl->normal, p.axis, 3);
    if (p.poles && !crossings_agree(node, p.K, p.axis)) p.undecided = 1;
    if (!p.undecided) ag_sph_bnd_pts(sA, p.K, p.axis, p.r, ag_mach_eps_sqrt, p.list, status);
    if (!*status && !p.undecided) {
      double Z0[3];
      int same = node->fA->flipnorm == node->fB->flipnorm;
      ag_v_scale(same == (s->sense == 1) ? 1.0 : -1.0, p.axis, Z0, 3);
      walk_or_circle(&p, Z0);
    }
  }
  ag_db_cpl(&p.list);
  if (p.undecided && !*status) {
    ag_db_tedl_ring(ringA);
    ag_db_tedl_ring(ringB);
    return 0;
  }
  return 1;
}

int ag_f_sph_cyl(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  if (!node || !node->fA || !node->fB || ag_srf_type(node->fA->srf) != AG_SRF_SPHERE ||
      ag_srf_type(node->fB->srf) != AG_SRF_CYLINDER) {
    *ringA = *ringB = nullptr;
    return 0;
  }
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  const AG_SPH_DATA *s = (const AG_SPH_DATA *)ag_srf_type_data(sA, status);
  const AG_CYL_DATA *c = s ? (const AG_CYL_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!c) {
    *ringA = *ringB = nullptr;
    return 1;
  }
  double c1[3], c2[3], pt[3];
  int code = ag_sph_cyl_rel(sB, sA, c, s, AG_XSS_TOL, c1, c2, pt);
  if (code == 1) {
    *ringA = *ringB = nullptr;
    return 0;
  }
  SPH_PAIR p;
  if (!pair_start(&p, idc, node, tol, ringA, ringB, status)) return 1;
  if (code >= 3 && code <= 7 && node->segs) {
    p.r = c->radius;
    p.pcB_kind = 2;
    p.isoB = 1;
    ag_v_copy(c->axis, p.axis, 3);
    if (code == 3 || code == 4) {
      int neg = (s->sense == -1) == (node->fA->flipnorm != 0);
      p.lhsA = p.rhsA = neg ? -2 : 2;
    }
    const double *circ[2] = {code == 6 ? nullptr : c1, code >= 6 ? c2 : nullptr};
    for (int i = 0; i < 2 && !*status; i++) {
      if (!circ[i]) continue;
      ag_sph_bnd_pts(sA, circ[i], c->axis, c->radius, ag_mach_eps_sqrt, p.list, status);
      if (!*status)
        ag_sph_bnd_pts(sB, circ[i], c->axis, c->radius, ag_mach_eps_sqrt, p.list, status);
    }
    AG_FFSEG *head = node->segs;
    for (AG_FFSEG *r = head; r && !*status; r = r->next == head ? nullptr : r->next) {
      if (r->code >= 0) continue;
      /* The circle of this crossing. */
      const double *K = c1;
      if (code == 6) {
        K = c2;
      } else if (code == 7) {
        double v1[3], v2[3];
        ag_v_sub(r->P, c1, v1, 3);
        ag_v_sub(r->P, c2, v2, 3);
        double a1 = fabs(ag_v_dot(v1, c->axis, 3)), a2 = fabs(ag_v_dot(v2, c->axis, 3));
        if (a1 >= AG_XSS_TOL && a2 >= AG_XSS_TOL) break;
        if (a1 >= AG_XSS_TOL)
          K = c2;
        else if (a2 >= AG_XSS_TOL)
          K = c1;
        else
          K = a2 > a1 ? c1 : c2;
      }
      ag_v_copy(K, p.K, 3);
      p.isoA = ag_sph_circ_kind(sA, s, K, c->axis, c->radius, AG_XSS_TOL, AG_SIN_HALF_DEG);
      p.isoA = p.isoA == 2 || p.isoA == 3;
      double Z[3];
      ag_ffx_orient_z(r, p.K, c->axis, Z);
      if (!ag_ffx_arc_walk_one(node, r, p.K, Z, AG_SIN_HALF_DEG, sph_arc, &p, status)) break;
    }
  }
  ag_db_cpl(&p.list);
  if (p.undecided && !*status) {
    ag_db_tedl_ring(ringA);
    ag_db_tedl_ring(ringB);
    return 0;
  }
  return 1;
}
