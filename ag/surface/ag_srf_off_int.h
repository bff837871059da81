/* ag_srf_off_int.h: the three-vector steps of the offset fits' inner
 * loops (internal to the kernel), inline.  Each takes the operations of
 * its ag_v_ namesake in the same order, so that its results are the
 * library's to the last bit; the library's are out of line, and in these
 * loops the calls cost more than the arithmetic. */
#ifndef AG_SRF_OFF_INT_H
#define AG_SRF_OFF_INT_H

#include <math.h>

#include "ag/ag.h"

inline double ag_off_dot3(const double *a, const double *b) {
  double s = 0.0;
  for (int i = 0; i < 3; i++) s += a[i] * b[i];
  return s;
}

inline void ag_off_cross3(const double *a, const double *b, double *c) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

/* ag_v_cross_par. */
inline int ag_off_cross3_par(const double *a, const double *b, double *c) {
  ag_off_cross3(a, b, c);
  const double la = sqrt(ag_off_dot3(a, a)), lb = sqrt(ag_off_dot3(b, b));
  int cls = 0;
  if (la <= ag_mach_eps10 * lb) cls += 1;
  if (lb <= ag_mach_eps10 * la) cls += 2;
  if (cls) return cls;
  return sqrt(ag_off_dot3(c, c)) <= ag_mach_eps_sqrt * la * lb ? 4 : 0;
}

/* ag_v_unit. */
inline int ag_off_unit3(double *a) {
  const double s = ag_off_dot3(a, a);
  if (s >= ag_mach_eps_sq) {
    const double q = 1.0 / sqrt(s);
    for (int i = 0; i < 3; i++) a[i] = q * a[i];
    return 1;
  }
  for (int i = 0; i < 3; i++) a[i] = 0.0;
  return 0;
}

/* ag_v_len_l1. */
inline double ag_off_len_l1_3(const double *a) {
  double s = 0.0;
  for (int i = 0; i < 3; i++) s += fabs(a[i]);
  return s;
}

#endif
