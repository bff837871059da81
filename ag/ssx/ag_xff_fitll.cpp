/* ag_xff_fitll.cpp: the piece record of the fitters of intersection and
 * offset lines: filling and parameterising it, its straightness, the shape
 * of its parameter curve on one surface, its middle point on the
 * intersection of two surfaces, and the inflection of a cubic span. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xff.h"

// Handles one curve piece as a record of pointers: ends, middle point, tangents and surface
// parameters all stay in the caller's storage, so a write through the record changes the caller's
// data. The set and ends calls must come first, since the parameterising, straightness, shape and
// middle-point steps read through those pointers. The middle-point step also needs the parameter
// values at both ends, because it places its own parameter between them. The inflection search
// stands apart and works on a spline alone.
long ag_xff_fitll_newton_calls = 0;

void ag_xff_fitll_set(double *Pm, double *Tm, double *uvAm, double *duvAm, double *uvBm,
                      double *duvBm, double *t0, double *tm, double *t1, AG_XFF_FITLL *rec) {
  ag_xff_fitll_set2(Pm, Tm, uvAm, duvAm, uvBm, duvBm, tm, rec);
  rec->t0 = t0;
  rec->t1 = t1;
}

// Leaves t0 and t1 as they were, so a record filled only here is not ready for ag_xff_fitll_clear
// or ag_xff_fitll_mid, which read or write through both.
void ag_xff_fitll_set2(double *Pm, double *Tm, double *uvAm, double *duvAm, double *uvBm,
                       double *duvBm, double *tm, AG_XFF_FITLL *rec) {
  rec->Pm = Pm;
  rec->Tm = Tm;
  rec->uvAm = uvAm;
  rec->duvAm = duvAm;
  rec->uvBm = uvBm;
  rec->duvBm = duvBm;
  rec->tm = tm;
}

// Nothing is copied: s and e must outlive the record, and later changes to them show through it.
void ag_xff_fitll_ends(AG_SSX_END *s, AG_SSX_END *e, AG_XFF_FITLL *rec) {
  rec->P0 = s->P;
  rec->T0 = s->T;
  rec->uvA0 = s->A.uv;
  rec->duvA0 = s->A.duv;
  rec->uvB0 = s->B.uv;
  rec->duvB0 = s->B.duv;
  rec->P1 = e->P;
  rec->T1 = e->T;
  rec->uvA1 = e->A.uv;
  rec->duvA1 = e->A.duv;
  rec->uvB1 = e->B.uv;
  rec->duvB1 = e->B.duv;
}

// Parameterises by chord length through the middle point. With P0 (0,0,0), Pm (3,4,0) and P1
// (3,10,0), t1 is 5 + 6 = 11 and tm is 5.5, half the total and not the 5 at which Pm divides the
// chords.
void ag_xff_fitll_clear(AG_XFF_FITLL *rec) {
  *rec->t0 = 0.0;
  *rec->t1 = ag_v_dist(rec->P0, rec->Pm, 3) + ag_v_dist(rec->Pm, rec->P1, 3);
  *rec->tm = 0.5 * *rec->t1;
}

// Tests both ways: the middle point against the two end tangent lines, then both ends against the
// middle tangent line, so a tilted middle tangent also fails. A distance equal to tol already
// counts as not straight.
int ag_xff_fitll_is_line(const AG_XFF_FITLL *rec, double tol) {
  if (ag_dist_pt_ln(rec->Pm, rec->P0, rec->T0, 3) >= tol) return 0;
  if (ag_dist_pt_ln(rec->Pm, rec->P1, rec->T1, 3) >= tol) return 0;
  if (ag_dist_pt_ln(rec->P0, rec->Pm, rec->Tm, 3) >= tol) return 0;
  if (ag_dist_pt_ln(rec->P1, rec->Pm, rec->Tm, 3) >= tol) return 0;
  return 1;
}

int ag_xff_fitll_npts(int mode, int conic, AG_XFF_FITLL *rec, double tol) {
  rec->state = 0;
  // A conic with mode 1 or more gets state mode + 1, so at least 2, without the straightness test;
  // otherwise the state is 1 for a straight piece and 0 for the rest.
  if (mode >= 1 && conic)
    rec->state = mode + 1;
  else if (ag_xff_fitll_is_line(rec, tol))
    rec->state = 1;
  return rec->state;
}

/* The signed distance from the chord, along n through F, at which the
 * tangent line through uv along duv crosses that line: 1 with *l; 0 when
 * the tangent runs (nearly) along n. */
static int ag_xff_fitll_cross(const double *uv, const double *duv, const double *F,
                              const double *n, double *l) {
  double Fu[2];
  ag_v_sub(F, uv, Fu, 2);
  // Solves uv + u*duv = F + l*n by dotting with duv and n, which needs both to be unit vectors.
  // For uv (0,0), duv (0.6,0.8), F (3,0) and n (0,1): a = 0.8, b = 1.8, c = 0, so l = 1.44 / 0.36
  // = 4.
  const double a = ag_v_dot(n, duv, 2), b = ag_v_dot(Fu, duv, 2), c = ag_v_dot(Fu, n, 2);
  const double den = 1.0 - a * a;
  if (!(fabs(den) > ag_mach_eps_sqrt)) return 0;
  *l = (b * a - c) / den;
  return 1;
}

void ag_xff_fitll_line(int side, AG_XFF_FITLL *rec, int *status) {
  // The shape starts as cubic, so every early return below leaves a valid answer.
  int *shape = side ? &rec->shapeB : &rec->shapeA;
  *shape = AG_XFF_SHAPE_CUBIC;
  const double *uv0 = side ? rec->uvB0 : rec->uvA0, *uvm = side ? rec->uvBm : rec->uvAm;
  const double *uv1 = side ? rec->uvB1 : rec->uvA1;
  const double *d0 = side ? rec->duvB0 : rec->duvA0, *d1 = side ? rec->duvB1 : rec->duvA1;
  if (!uv0 || !uvm || !uv1 || !d0 || !d1) return;
  double chord[2], d[2];
  ag_v_sub(uv1, uv0, chord, 2);
  ag_v_unit_safe(chord, d, 2, status);
  if (*status) return;
  // n is the chord direction turned a quarter to the left, so positive heights lie left of the
  // chord from start to end.
  const double n[2] = {-d[1], d[0]};
  double m0[2], F[2], mF[2];
  ag_v_sub(uvm, uv0, m0, 2);
  ag_v_add_s(uv0, ag_v_dot(m0, d, 2), d, F, 2);
  double l0 = 0.0, l1 = 0.0;
  if (!ag_xff_fitll_cross(uv0, d0, F, n, &l0) || !ag_xff_fitll_cross(uv1, d1, F, n, &l1))
    return;
  ag_v_sub(uvm, F, mF, 2);
  const double hm = ag_v_dot(mF, n, 2);
  const double K = AG_XFF_FITLL_K, g = AG_XFF_FITLL_GAP;
  // The line test comes first because small heights could also meet the conic test. A conic needs
  // both tangent crossings and the middle point on one side of the chord, with the middle point
  // nearer to it than either crossing.
  if (fabs(l0) < 10.0 * K && fabs(l1) < 10.0 * K && fabs(hm) < 10.0 * K) {
    *shape = AG_XFF_SHAPE_LINE;
  } else if (l0 > K && l1 > K && g < hm && hm < fmin(l0, l1) - g) {
    *shape = AG_XFF_SHAPE_CONIC;
  } else if (l0 < -K && l1 < -K && fmax(l0, l1) + g < hm && hm < -g) {
    *shape = AG_XFF_SHAPE_CONIC;
  }
}

int ag_xff_fitll_mid(const double *Q, const double *N, AG_SRFD *A, AG_SRFD *B,
                     AG_XFF_FITLL *rec, int *status) {
  double s = 0.5;
  // Only a failed Newton run tries again, with the start halved towards the first end: 0.5, 0.25,
  // 0.125. Any later failure gives up at once.
  for (int k = 0; k < AG_XFF_FITLL_TRIES; k++, s *= 0.5) {
    ag_uv_cubic_pt(s, rec->uvA0, rec->duvA0, rec->uvA1, rec->duvA1, A->uv);
    ag_uv_cubic_pt(s, rec->uvB0, rec->duvB0, rec->uvB1, rec->duvB1, B->uv);
    double X[3];
    ag_xff_fitll_newton_calls++;
    if (ag_srfsrf_newton(A, B, Q, N, X, AG_XFF_FITLL_NEWTON_TOL) <= 0) continue;
    ag_find_srf_span(A->uv[0], A->uv[1], A->srf);
    ag_find_srf_span(B->uv[0], B->uv[1], B->srf);
    if (!ag_srf_rec_nrm(A) || !ag_srf_rec_nrm(B)) return 0;
    double T[3];
    // The order of the cross product fixes the direction of the piece; swapping it would reverse
    // Tm and both parameter directions.
    if (ag_v_unit_cross(B->N, A->N, T) != 0) return 0;
    double dA[2], dB[2];
    if (ag_ssx_set_dir(T, A->Su, A->Sv, dA, status) != 0 || *status) return 0;
    if (ag_ssx_set_dir(T, B->Su, B->Sv, dB, status) != 0 || *status) return 0;
    // The record is written only once every direction is known, so a return of 0 leaves its middle
    // data unchanged, though A and B have been altered.
    for (int i = 0; i < 3; i++) {
      rec->Pm[i] = 0.5 * (A->S[i] + B->S[i]);
      rec->Tm[i] = T[i];
    }
    ag_v_copy(A->uv, rec->uvAm, 2);
    ag_v_copy(B->uv, rec->uvBm, 2);
    ag_v_copy(dA, rec->duvAm, 2);
    ag_v_copy(dB, rec->duvBm, 2);
    *rec->tm = *rec->t0 + (*rec->t1 - *rec->t0) * s;
    return 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Inflection of a span seen along a direction
 * ------------------------------------------------------------------------ */
/* The Euclidean control point of node x. */
static void ag_xff_fitll_cp(const AG_SPLINE *bs, const AG_CNODE *x, double *P) {
  const int d = bs->dim;
  const double w = bs->rat ? x->Pw[d] : 1.0;
  // Only rat == -1 with a nonzero weight is divided; other nodes give their coordinates as stored.
  for (int i = 0; i < d; i++) P[i] = bs->rat == -1 && w != 0.0 ? x->Pw[i] / w : x->Pw[i];
  for (int i = d; i < 3; i++) P[i] = 0.0;
}

/* det(D, S'(t), S''(t)) of the spline: the curvature seen along D. */
struct AG_XFF_FITLL_FN {
  AG_SPLINE *bs;
  const double *D;
  // Set when an evaluation fails, because the 0.0 returned then would look like a root.
  int bad;
};
static double ag_xff_fitll_curv(double t, void *data) {
  AG_XFF_FITLL_FN *f = static_cast<AG_XFF_FITLL_FN *>(data);
  double P[3] = {0, 0, 0}, D1[3] = {0, 0, 0}, D2[3] = {0, 0, 0};
  AG_CPOINT c2 = {nullptr, nullptr, D2}, c1 = {&c2, nullptr, D1}, c0 = {&c1, nullptr, P};
  c2.prev = &c1;
  c1.prev = &c0;
  if (ag_eval_bs(t, 2, f->bs, &c0) != 0) {
    f->bad = 1;
    return 0.0;
  }
  return ag_v_det(f->D, D1, D2, f->bs->dim == 2 ? 2 : 3);
}

int ag_xff_fitll_bs(AG_SPLINE *bs, const double *D, double *P, double *t) {
  if (!bs || !D || bs->m < 3 || (bs->dim != 2 && bs->dim != 3)) return 0;
  AG_CNODE *x = bs->node ? bs->node : bs->node0;
  if (!x || !x->next || !x->next->next || !x->next->next->next) return 0;
  const double lo = *x->t, hi = *x->next->t;
  if (!(hi > lo)) return 0;
  double Q[4][3], d[3][3];
  AG_CNODE *y = x;
  for (int k = 0; k < 4; k++, y = y->next) ag_xff_fitll_cp(bs, y, Q[k]);
  for (int k = 0; k < 3; k++) ag_v_sub(Q[k + 1], Q[k], d[k], 3);
  const int n = bs->dim == 2 ? 2 : 3;
  // With r running from 0 to 1 over the span, the curvature sign follows k0(1-r)^2 + 2*k1*r(1-r) +
  // k2*r^2, hence the half in k1.
  const double k0 = ag_v_det(D, d[0], d[1], n), k1 = 0.5 * ag_v_det(D, d[0], d[2], n),
               k2 = ag_v_det(D, d[1], d[2], n);
  const double s = ag_mach_eps_sqrt;
  // Opposite signs at the ends guarantee one root inside the span.
  if (fabs(k0) < s || fabs(k2) < s || (k0 > 0.0) == (k2 > 0.0)) return 0;
  double tt = 0.0;
  if (!bs->rat) {
    const double e = k0 - 2.0 * k1 + k2;
    double r = -1.0;
    if (fabs(e) >= s) {
      const double disc = k1 * k1 - k0 * k2;
      if (disc < 0.0) return 0;
      // For k0 = 4, k1 = 0, k2 = -1: e = 3 and disc = 4, so the first root is 2, outside the span,
      // and the second is 2/3.
      r = ((k0 - k1) + sqrt(disc)) / e;
      if (r < 0.0 || r > 1.0) r = ((k0 - k1) - sqrt(disc)) / e;
    } else if (fabs(k0 - k1) >= s) {
      r = k0 / (2.0 * (k0 - k1));
    }
    if (r < 0.0 || r > 1.0) return 0;
    tt = lo + r * (hi - lo);
  } else {
    AG_XFF_FITLL_FN f = {bs, D, 0};
    tt = 0.5 * (lo + hi);
    if (!ag_zeroin_bracket(lo, hi, &tt, ag_xff_fitll_curv, AG_XFF_FITLL_NEWTON_TOL, &f) || f.bad)
      return 0;
  }
  double R[3] = {0, 0, 0};
  AG_CPOINT c0 = {nullptr, nullptr, R};
  if (ag_eval_bs(tt, 0, bs, &c0) != 0) return 0;
  // Writes only dim coordinates, so P[2] stays untouched for a plane spline.
  ag_v_copy(R, P, bs->dim);
  *t = tt;
  return 1;
}
