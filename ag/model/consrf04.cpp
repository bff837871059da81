/* consrf04.cpp: the surface constructor entries from points and curves:
 * the four-corner patch, the triangle, sums, and planar faces from closed
 * curves.  Curve inputs go through the converters; the surfaces come from
 * their builders. */
#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag_entry_int.h"

/* 1 when the points lie within the kernel distance tolerance. */
static int consrf_same(const double *A, const double *B) {
  return ag_v_dist(A, B, 3) <= ag_zero_6;
}

/* 1 when the normals of the triangles (A, B, C) and (C, D, A) do not point
 * against each other: the corners A, B, C, D run once around. */
static int consrf_order_ok(const double *A, const double *B, const double *C,
                           const double *D) {
  double N1[3], N2[3];
  ag_v_normal_3pt(A, B, C, 3, N1);
  ag_v_normal_3pt(C, D, A, 3, N2);
  return ag_v_dot(N1, N2, 3) >= 0.0;
}

int ag_con_srf_4pt(const double *P0, const double *P1, const double *P2, const double *P3,
                   AG_SURFACE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !P1 || !P2 || !P3) return -2;
  // One collapsed side is a singular side; more is no surface.
  if (!consrf_same(P0, P1)) {
    if ((consrf_same(P2, P0) && consrf_same(P3, P0)) ||
        (consrf_same(P2, P1) && consrf_same(P3, P1)))
      return -3;
  } else if (consrf_same(P2, P0) || consrf_same(P3, P0)) {
    return -3;
  }
  AG_SURFACE *srf = nullptr;
  if (consrf_order_ok(P0, P1, P2, P3)) {
    srf = ag_srf_4pt(P0, P1, P2, P3);
  } else if (consrf_order_ok(P0, P1, P3, P2)) {
    srf = ag_srf_4pt(P0, P1, P3, P2);
  } else if (consrf_order_ok(P0, P2, P1, P3)) {
    // The swap of u and v turns the normal back to the given order's.
    srf = ag_srf_4pt(P0, P2, P1, P3);
    if (srf) ag_srf_transpose(srf);
  } else {
    return -4;
  }
  if (!srf) return -5;
  return ag_entry_finish(srf, out);
}
