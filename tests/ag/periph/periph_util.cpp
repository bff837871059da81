/* periph_util.cpp: helpers of the peripheral builder and solver tests. */
#include "periph_util.h"

#include <math.h>

namespace periph {

AG_CURVE *Line(const std::vector<double> &P0, const std::vector<double> &P1) {
  return ag_line_crv(P0.data(), P1.data(), (int)P0.size());
}

AG_CURVE *Circle(const std::vector<double> &c, double r, int dim) {
  // Only dim 3 reads c[2], so a two-value centre is enough for dim 2.
  double Q1[3] = {c[0] + r, c[1], dim == 3 ? c[2] : 0.0};
  double Q2[3] = {c[0], c[1] + r, Q1[2]};
  double Q3[3] = {c[0] - r, c[1], Q1[2]};
  int status = 0;
  return ag_crv_arc_3pt(Q1, Q2, Q3, dim, &status);
}

double NearestParam(AG_CURVE *crv, const double *Q, int n) {
  double dom[2];
  ag_crv_domain(crv, dom);
  double best = dom[0], bd = 1e300;
  for (int i = 0; i <= n; i++) {
    // The product is a double before the division, so nothing truncates: on [0, 2] with n = 4, i =
    // 1 gives 0.5. n must be at least 1.
    const double t = dom[0] + (dom[1] - dom[0]) * i / n;
    std::vector<double> P = CurvePoint(crv, t);
    const double d = Dist(P.data(), Q, crv->dim);
    // The strict test keeps the earliest of equally near samples.
    if (d < bd) bd = d, best = t;
  }
  return best;
}

std::vector<double> CurvePoint(AG_CURVE *crv, double t) {
  // The buffer has at least three slots even for a plane curve; the resize drops those past dim.
  std::vector<double> P(crv->dim > 3 ? crv->dim : 3, 0.0);
  ag_eval_crv_pt(t, crv, P.data());
  P.resize(crv->dim);
  return P;
}

std::vector<double> SurfacePoint(AG_SURFACE *srf, double u, double v) {
  std::vector<double> P(4, 0.0);
  ag_eval2_0(u, v, srf, P.data());
  // The fourth slot is only room for the evaluator.
  P.resize(3);
  return P;
}

double Dist(const double *a, const double *b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

}  // namespace periph
