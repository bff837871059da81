/* ag_x_pln_crv_seg.cpp: the angular order of three curves meeting at a
 * point, seen along a direction. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag/ag_face_edit.h"

namespace {

/* min(sin 0.5 degree, 0.01). */
const double kAngTol = 0.008726535498373935;
/* Chords for tangential ties: these fractions of the domain along, each
 * longer one tried while the shorter chords still agree.  A curve that
 * leaves tangent to its neighbour (a fillet's cut meeting the edge it
 * rolls along) parts from it only at second order, so the first chord
 * may still lie within the angle tolerance. */
const double kChordSteps[] = {1e-3, 1e-2, 0.1, 0.5};
const int kChordStepCount = sizeof(kChordSteps) / sizeof(kChordSteps[0]);

struct Dir {
  double T[3]; /* unit tangent in the direction the curve is taken */
  double C[3]; /* unit chord to a point a little along that way */
};

/* The direction of c at t, leaving the point (leave) or arriving; flag
 * picks the side as the test's arguments say; the chord is taken the
 * fraction step of the domain along. */
int curve_dir(AG_CURVE *c, double t, int leave, int flag, int dim, double step, Dir *d) {
  double dom[2];
  if (!c || ag_crv_domain(c, dom) != 0) return 0;
  /* Leaving with flag 0 and arriving with flag 1 read the right side. */
  const int right = leave ? flag == 0 : flag == 1;
  const double sgn = (leave ? (flag ? -1.0 : 1.0) : (flag ? -1.0 : 1.0));
  double P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
  const int r = right ? ag_eval_crv_d1(t, c, P, D) : ag_eval1_1_left(t, c, P, D);
  if (r < 0) return 0;
  for (int i = 0; i < 3; i++) d->T[i] = sgn * (i < dim ? D[i] : 0.0);
  if (ag_v_unit(d->T, 3) != 1) return 0;
  /* The chord: towards the side read, in the direction taken. */
  const double h = step * (dom[1] - dom[0]);
  double s = right ? t + h : t - h;
  if (s > dom[1]) s = dom[1];
  if (s < dom[0]) s = dom[0];
  double Q[3] = {0, 0, 0};
  if (ag_eval1_0(s, c, Q) < 0) return 0;
  /* Arriving directions point into the point: the chord runs from Q. */
  const double cs = leave ? 1.0 : -1.0;
  for (int i = 0; i < 3; i++) d->C[i] = cs * (i < dim ? Q[i] - P[i] : 0.0);
  if (ag_v_unit(d->C, 3) != 1) ag_v_copy(d->T, d->C, 3);
  return 1;
}

/* The angle from a to b counter-clockwise about N, in [0, 2 pi). */
double ccw_angle(const double *a, const double *b, const double *N) {
  double x[3];
  ag_v_cross(a, b, x);
  double ang = atan2(ag_v_dot(x, N, 3), ag_v_dot(a, b, 3));
  if (ang < 0) ang += 2 * M_PI;
  return ang;
}

bool same_dir(const double *a, const double *b) {
  double x[3];
  ag_v_cross(a, b, x);
  return ag_v_len(x, 3) <= kAngTol && ag_v_dot(a, b, 3) > 0;
}

}  // namespace

int ag_x_pln_crv_seg(int mode, const double *N, int f1, double t1, AG_CURVE *C1, int f2,
                     double t2, AG_CURVE *C2, int f3, double t3, AG_CURVE *C3, int *a, int *b,
                     int *status) {
  if (a) *a = 0;
  if (b) *b = 0;
  int dummy = 0;
  if (!status) status = &dummy;
  if (!C1 || !C2 || !C3) {
    *status = 11 + 10 * (!C1 ? 0 : !C2 ? 1 : 2);
    return -1;
  }
  const int dim = C1->dim;
  if (C2->dim != dim || C3->dim != dim) {
    *status = 1;
    return -1;
  }
  if (dim < 2) {
    *status = 2;
    return -1;
  }
  if (dim > 3) {
    *status = 3;
    return -1;
  }
  double n[3] = {0, 0, 1};
  if (dim == 3) {
    if (!N) {
      *status = 113;
      return -1;
    }
    ag_v_copy(N, n, 3);
    if (ag_v_unit(n, 3) != 1) {
      *status = 113;
      return -1;
    }
  }
  if (mode != 0) {
    *status = 113;
    return -1;
  }
  Dir d1, d2, d3;
  /* All three directions at one chord step, kept only when all are read. */
  auto dirs = [&](double step) {
    Dir e1, e2, e3;
    if (!curve_dir(C1, t1, 1, f1, dim, step, &e1)) return 11;
    if (!curve_dir(C2, t2, 0, f2, dim, step, &e2)) return 21;
    if (!curve_dir(C3, t3, 1, f3, dim, step, &e3)) return 31;
    d1 = e1, d2 = e2, d3 = e3;
    return 0;
  };
  if (const int e = dirs(kChordSteps[0])) {
    *status = e;
    return -1;
  }
  if (dim == 3) {
    const Dir *ds[3] = {&d1, &d2, &d3};
    for (int k = 0; k < 3; k++)
      if (fabs(ag_v_dot(ds[k]->T, n, 3)) > kAngTol) {
        *status = 15 + 10 * k;
        return -1;
      }
  }
  /* The sector runs from C3 leaving to C2 arriving, reversed. */
  double back[3], backC[3];
  ag_v_neg(d2.T, back, 3);
  ag_v_neg(d2.C, backC, 3);
  /* Tangential ties are told apart by chords, lengthened while they agree. */
  const bool tie3 = same_dir(d1.T, d3.T), tie2 = same_dir(d1.T, back);
  for (int k = 1; k < kChordStepCount; k++) {
    if (!(tie3 && same_dir(d1.C, d3.C)) && !(tie2 && same_dir(d1.C, backC))) break;
    if (dirs(kChordSteps[k]) != 0) break;
    ag_v_neg(d2.T, back, 3);
    ag_v_neg(d2.C, backC, 3);
  }
  const double *s3 = d3.T, *s2 = back, *c1 = d1.T;
  if (tie3) {
    if (a) *a = 1;
    if (same_dir(d1.C, d3.C)) {
      *status = 113;
      return -1;
    }
    s3 = d3.C;
    c1 = d1.C;
  }
  if (tie2) {
    if (b) *b = 1;
    if (same_dir(d1.C, backC)) {
      *status = 113;
      return -1;
    }
    s2 = backC;
    c1 = d1.C;
  }
  const double a1 = ccw_angle(s3, c1, n), a2 = ccw_angle(s3, s2, n);
  /* A sector of zero width (C2 returns along C3) holds the whole turn. */
  if (a2 <= 0.0) return 1;
  return a1 > 0.0 && a1 < a2 ? 1 : 0;
}
