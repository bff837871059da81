// Checks shared by the surface-edit tests.
#include "srf_edit_util.h"

#include <gtest/gtest.h>
#include <math.h>

// Measures what a surface edit changed and supplies one closed surface to edit. Shape is compared
// by points: MaxGapOn takes b's parameter range from Domain and passes it to MaxGap, which
// evaluates both surfaces there. Structure is compared by Net and the knot readers, which only
// follow node links. PeriodicU fills a spec and gets its surface from ReadSurface.
SrfPtr CopyOf(AG_SURFACE *s) { return SrfPtr(ag_srf_copy(s, nullptr)); }

double MaxGap(AG_SURFACE *a, AG_SURFACE *b, double u0, double u1, double v0, double v1,
              int n) {
  double worst = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      // n must be at least 2, since n - 1 divides; i = 0 and i = n - 1 land on the two ends of the
      // range.
      const double u = u0 + (u1 - u0) * i / (n - 1), v = v0 + (v1 - v0) * j / (n - 1);
      double P[4], Q[4];
      ag_eval_srf_pt(u, v, a, P);
      ag_eval_srf_pt(u, v, b, Q);
      worst = fmax(worst, ag_v_dist(P, Q, a->dim));
    }
  return worst;
}

double MaxGapOn(AG_SURFACE *a, AG_SURFACE *b, int n) {
  const std::vector<double> d = Domain(b);
  return MaxGap(a, b, d[0], d[1], d[2], d[3], n);
}

std::vector<double> Net(const AG_SURFACE *s) {
  // One weight follows the coordinates when either direction is rational.
  const int w = s->dim + ((s->ratu || s->ratv) ? 1 : 0);
  std::vector<double> out;
  for (const AG_SNODE *row = s->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext)
      if (x->Pw) out.insert(out.end(), x->Pw, x->Pw + w);
  return out;
}

static std::vector<double> knots(const AG_SURFACE *s, bool u) {
  // node0 is not the first line when the degree exceeds 1, so step back to the start first.
  const AG_SNODE *x = s->node0;
  while (u ? x->uprev : x->vprev) x = u ? x->uprev : x->vprev;
  std::vector<double> out;
  for (; x; x = u ? x->unext : x->vnext) out.push_back(u ? *x->u : *x->v);
  return out;
}

std::vector<double> KnotsU(const AG_SURFACE *s) { return knots(s, true); }
std::vector<double> KnotsV(const AG_SURFACE *s) { return knots(s, false); }

std::vector<double> Domain(const AG_SURFACE *s) {
  return {*s->node0->u, *s->noden->u, *s->node0->v, *s->noden->v};
}

SrfPtr PeriodicU() {
  SrfSpec s;
  s.mu = 2;
  s.mv = 2;
  s.nu = 4;
  s.nv = 2;
  s.formu = 2;
  // Seven simple knots, nu + 2 mu - 1 = 4 + 4 - 1; the domain runs from the second, 0, to the
  // sixth, 4.
  for (int k = -1; k <= 5; k++) s.uk.push_back({1, (double)k});
  s.vk = {{2, 0.0}, {1, 1.0}, {2, 2.0}};
  for (int j = 0; j < s.nv + s.mv; j++)
    for (int i = 0; i < s.nu + s.mu; i++) {
      const int k = i % 4;  // the last two columns repeat the first two
      s.pts.insert(s.pts.end(), {cos(k * M_PI / 2), sin(k * M_PI / 2) + 0.1 * k * k, 0.5 * j});
    }
  return ReadSurface(s);
}
