/* ag_srf_iso_len.cpp: the average length of a surface's iso-curves in one
 * direction, sampled at evenly spaced interior parameters; used to give a
 * constructed surface a parametrisation of about its own size. */
#include "ag/ag.h"
#include "ag/ag_constr.h"

double ag_srf_avg_iso_len(AG_SURFACE *srf, int dir, int count) {
  double d[4];
  if (!srf || ag_srf_domain(srf, d) != 0) return 0.0;
  if (count < 1) count = 1;
  // Curves running in v sit at fixed u and are spaced across u's range;
  // curves running in u across v's.
  const double lo = dir ? d[0] : d[1], hi = dir ? d[2] : d[3];
  const int iso_dir = dir ? 0 : 1;
  const double h = (hi - lo) / (count + 1);
  AG_SPLINE *iso = nullptr;
  double sum = 0.0, p = lo;
  for (int i = 1; i <= count; i++) {
    p += h;
    AG_SPLINE *got = ag_srf_iso_bs(iso_dir, p, srf, iso);
    if (!got) continue;
    iso = got;
    sum += ag_bs_approx_len(iso);
  }
  ag_db_bs(&iso);
  return sum / count;
}
