/* occt_srf.cpp: kernel test surfaces as OCCT B-spline surfaces (see the
 * header). */
#include "occt_srf.h"

#if ZT_HAVE_OCCT
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

// Copies the spec's flat point array into OCCT's 1-based pole and weight grids, turns its knot
// runs into distinct knots with multiplicities, and builds a rational surface if either direction
// is rational.
Handle(Geom_BSplineSurface) OcctSurface(const SrfSpec &s) {
  const bool rat = s.ratu || s.ratv;
  const int cu = s.nu + s.mu, cv = s.nv + s.mv, w = rat ? 4 : 3;
  TColgp_Array2OfPnt poles(1, cu, 1, cv);
  TColStd_Array2OfReal weights(1, cu, 1, cv);
  for (int j = 0; j < cv; j++)
    for (int i = 0; i < cu; i++) {
      // u runs fastest: with cu = 4 and w = 4, i = 1, j = 2 starts at (2 * 4 + 1) * 4 = 36.
      const double *P = &s.pts[(size_t)(j * cu + i) * w];
      poles.SetValue(i + 1, j + 1, gp_Pnt(P[0], P[1], P[2]));
      weights.SetValue(i + 1, j + 1, rat ? P[3] : 1.0);
    }
  auto knots = [](const std::vector<std::pair<int, double>> &runs, int m, TColStd_Array1OfReal &k,
                  TColStd_Array1OfInteger &mult) {
    for (size_t r = 0; r < runs.size(); r++) {
      k.SetValue((int)r + 1, runs[r].second);
      // End runs get m + 1 whatever count they carry: a cubic with 4 poles and two runs has 4 + 4
      // = 4 + 3 + 1, the sum OCCT requires.
      const bool end = r == 0 || r + 1 == runs.size();
      mult.SetValue((int)r + 1, end ? m + 1 : runs[r].first);
    }
  };
  TColStd_Array1OfReal uk(1, (int)s.uk.size()), vk(1, (int)s.vk.size());
  TColStd_Array1OfInteger um(1, (int)s.uk.size()), vm(1, (int)s.vk.size());
  knots(s.uk, s.mu, uk, um);
  knots(s.vk, s.mv, vk, vm);
  if (rat) return new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, s.mu, s.mv);
  return new Geom_BSplineSurface(poles, uk, vk, um, vm, s.mu, s.mv);
}
#endif
