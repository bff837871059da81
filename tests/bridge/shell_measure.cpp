/* shell_measure.cpp: Green's theorem in each face's parameter plane: the
 * double integral of g over the region is the loop integral of G dv, with
 * G(u, v) the integral of g from the domain's u start to u, taken span by
 * span with 16-point Gauss rules. */
#include "shell_measure.h"

#include <math.h>

#include <vector>

namespace {

const int kGauss = 16;
const double kX[kGauss] = {
    -0.9894009349916499, -0.9445750230732326, -0.8656312023878318, -0.7554044083550030,
    -0.6178762444026438, -0.4580167776572274, -0.2816035507792589, -0.0950125098376374,
    0.0950125098376374,  0.2816035507792589,  0.4580167776572274,  0.6178762444026438,
    0.7554044083550030,  0.8656312023878318,  0.9445750230732326,  0.9894009349916499};
const double kW[kGauss] = {
    0.0271524594117541, 0.0622535239386479, 0.0951585116824928, 0.1246289712555339,
    0.1495959888165767, 0.1691565193950025, 0.1826034150449236, 0.1894506104550685,
    0.1894506104550685, 0.1826034150449236, 0.1691565193950025, 0.1495959888165767,
    0.1246289712555339, 0.0951585116824928, 0.0622535239386479, 0.0271524594117541};
/* Boundary spans are cut into this many pieces. */
const int kBoundaryCuts = 4;

struct Integrand {
  double area, volume;
};

Integrand Point(AG_SURFACE *srf, double u, double v) {
  double P[3], Pu[3], Pv[3];
  ag_eval2_1(u, v, srf, P, Pu, Pv);
  const double N[3] = {Pu[1] * Pv[2] - Pu[2] * Pv[1], Pu[2] * Pv[0] - Pu[0] * Pv[2],
                       Pu[0] * Pv[1] - Pu[1] * Pv[0]};
  return {sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]),
          (P[0] * N[0] + P[1] * N[1] + P[2] * N[2]) / 3.0};
}

/* The distinct u knots of the surface's domain. */
std::vector<double> UKnots(AG_SURFACE *srf) {
  std::vector<double> k;
  for (AG_SNODE *nd = srf->node0; nd; nd = nd->unext) {
    if (k.empty() || *nd->u != k.back()) k.push_back(*nd->u);
    if (nd == srf->noden || (nd->u == srf->noden->u)) break;
  }
  return k;
}

/* G(u, v): the integral of g over [u0, u] at v, span by span. */
Integrand Inner(AG_SURFACE *srf, const std::vector<double> &knots, double u, double v) {
  Integrand sum = {0, 0};
  double a = knots[0];
  const double sign = u < a ? -1.0 : 1.0;
  double lo = fmin(a, u), hi = fmax(a, u);
  std::vector<double> cuts = {lo};
  for (double k : knots)
    if (k > lo && k < hi) cuts.push_back(k);
  cuts.push_back(hi);
  for (size_t c = 0; c + 1 < cuts.size(); c++) {
    const double m = 0.5 * (cuts[c] + cuts[c + 1]), h = 0.5 * (cuts[c + 1] - cuts[c]);
    for (int i = 0; i < kGauss; i++) {
      const Integrand g = Point(srf, m + h * kX[i], v);
      sum.area += kW[i] * h * g.area;
      sum.volume += kW[i] * h * g.volume;
    }
  }
  sum.area *= sign;
  sum.volume *= sign;
  return sum;
}

/* The distinct knots of a spline's domain. */
std::vector<double> SplineKnots(AG_SPLINE *bs) {
  std::vector<double> k;
  for (AG_CNODE *nd = bs->node0; nd; nd = nd->next) {
    if (k.empty() || *nd->t != k.back()) k.push_back(*nd->t);
    if (nd == bs->noden) break;
  }
  return k;
}

}  // namespace

Measure MeasureFace(AG_FACE *face) {
  Measure m;
  m.faces = 1;
  AG_SURFACE *srf = face->srf;
  const std::vector<double> uk = UKnots(srf);
  AG_BOUNDARY *bnd = face->ob;
  if (!bnd) return m;
  do {
    AG_TEDGE *te = bnd->te0;
    do {
      AG_CURVE *pc = te->pedge;
      AG_SPLINE *bs = pc->bs0;
      for (int p = 0; p < pc->nbs; p++, bs = bs->next) {
        const std::vector<double> tk = SplineKnots(bs);
        for (size_t s = 0; s + 1 < tk.size(); s++)
          for (int c = 0; c < kBoundaryCuts; c++) {
            const double a = tk[s] + (tk[s + 1] - tk[s]) * c / kBoundaryCuts;
            const double b = tk[s] + (tk[s + 1] - tk[s]) * (c + 1) / kBoundaryCuts;
            const double mid = 0.5 * (a + b), h = 0.5 * (b - a);
            for (int i = 0; i < kGauss; i++) {
              double Q[2], D[2];
              ag_eval1_1(mid + h * kX[i], bs, Q, D);
              const Integrand G = Inner(srf, uk, Q[0], Q[1]);
              m.area += kW[i] * h * G.area * D[1];
              m.volume += kW[i] * h * G.volume * D[1];
            }
          }
      }
      te = te->next;
    } while (te != bnd->te0);
    bnd = bnd->next;
  } while (bnd != face->ob);
  if (face->flipnorm) m.volume = -m.volume;
  return m;
}

Measure MeasureShell(AG_SHELL *sh) {
  Measure m;
  AG_FACE *face = sh->f;
  do {
    const Measure f = MeasureFace(face);
    m.area += f.area;
    m.volume += f.volume;
    m.faces++;
    face = face->next;
  } while (face != sh->f);
  return m;
}
