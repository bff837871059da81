/* ag_srf_split.cpp: splitting a surface in two at a parameter: the knot
 * goes in to full multiplicity, then the surface and a copy are cut down
 * to the two sides, the pole flags of that direction shared out. */
#include "ag_o_srf.h"

int ag_srf_split_at(double t, int direction, AG_OB **srf, AG_OB **piece) {
  if (direction != 1 && direction != 2) return -1;
  if (!srf || !*srf || !piece) return -2;
  if ((*srf)->rec != AG_ID_SURFACE) return -3;
  AG_SURFACE *s = Srf(*srf);
  double ur[2], vr[2];
  if (ag_srf_get_domain(s, ur, vr)) return -1;
  const int along = direction == 1;
  const double a = along ? ur[0] : vr[0], b = along ? ur[1] : vr[1];
  const double tol = b - a >= 1.0 ? AG_SRF_KNOT_TOL * (b - a) : AG_SRF_KNOT_TOL;
  if (t <= a + tol) {
    *piece = *srf;
    *srf = nullptr;
    return 0;
  }
  if (t >= b - tol) {
    *piece = nullptr;
    return 0;
  }
  ag_srf_ins_knot(t, along ? s->mu : s->mv, s, along ? 0 : 1, tol);
  AG_SURFACE *copy = ag_srf_copy(s, nullptr);
  if (!copy) return -1;
  const int pole = along ? s->poleu : s->polev;
  const double lo0[2] = {ur[0], vr[0]}, hi1[2] = {ur[1], vr[1]};
  const double hi0[2] = {along ? t : ur[1], along ? vr[1] : t};
  const double lo1[2] = {along ? t : ur[0], along ? vr[0] : t};
  ag_srf_subrect(lo0, hi0, s);
  ag_srf_subrect(lo1, hi1, copy);
  // The first part keeps the start side's pole, the piece the end side's.
  const int first = pole & 1, second = pole & 2;
  if (along) {
    s->poleu = first;
    copy->poleu = second;
  } else {
    s->polev = first;
    copy->polev = second;
  }
  *piece = copy;
  return 0;
}
