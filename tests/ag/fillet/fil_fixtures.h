/* fil_fixtures.h: fixtures of the fillet tests: two perpendicular planar
 * faces meeting on the x axis with loops given in (u, v), the exact
 * radius-1 fillet segment in their corner (quarter cylinder, straight
 * spine, rails and parameter curves), and a fillet context over them. */
#ifndef ZT_TESTS_AG_FIL_FIXTURES_H
#define ZT_TESTS_AG_FIL_FIXTURES_H

#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_fil_seg.h"
#include "topo_fixtures.h"

const double kR = 1.0;

/* Two perpendicular planar faces on the x axis: A in z = 0 over y in [0,
 * 4] (normal +z), B in y = 0 over z in [0, 4] (normal -y),
 * both over x in [0, 4]; loops given in (u, v) of [0, 1]^2 with
 * x = 4u and y = 4v (A) or z = 4v (B). */
struct Pair {
  AG_FACE *a = nullptr, *b = nullptr;
  Pair(const std::vector<Uv> &la, const std::vector<Uv> &lb) {
    a = PolyFace({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, la);
    b = PolyFace({0, 0, 0}, {4, 0, 0}, {0, 0, 4}, lb);
  }
  ~Pair() {
    ag_ob_delete(reinterpret_cast<AG_OB **>(&a));
    ag_ob_delete(reinterpret_cast<AG_OB **>(&b));
  }
};
static const std::vector<Uv> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

/* The exact fillet of radius 1 in the corner of the pair over x in [t0,
 * t1]: spine (x, 1, 1), rail A (x, 1, 0), rail B (x, 0, 1); the surface
 * a rational quadratic arc in v from A's rail to B's, one linear span in
 * u (curved = true bends the spine and rails off their lines a little, as
 * a fit would leave them). */
inline AG_XOO_SEG *CornerSeg(double t0, double t1, bool curved = false) {
  const double S0[3] = {t0, kR, kR}, S1[3] = {t1, kR, kR};
  const double A0[3] = {t0, kR, 0}, A1[3] = {t1, kR, 0};
  const double B0[3] = {t0, 0, kR}, B1[3] = {t1, 0, kR};
  const double a0[2] = {t0 / 4, kR / 4}, a1[2] = {t1 / 4, kR / 4};
  AG_XOO_SEG *s = ag_bld_xoo_seg(nullptr, nullptr, nullptr, nullptr,
                                 ag_bld_line_bs_t(t0, t1, S0, S1, 3),
                                 ag_bld_line_bs_t(t0, t1, A0, A1, 3),
                                 ag_bld_line_bs_t(t0, t1, B0, B1, 3),
                                 ag_bld_line_bs_t(t0, t1, a0, a1, 2),
                                 ag_bld_line_bs_t(t0, t1, a0, a1, 2));
  const double w = sqrt(0.5);
  const int mu = curved ? 2 : 1;
  SrfSpec spec = GridSpec(3, mu, 2, {t0, t1}, {0, 1}, [&](int i, int j) {
    const double x = t0 + (t1 - t0) * i / mu;
    const double bend = (curved && i == 1) ? 0.05 : 0.0;
    switch (j) {
      case 0: return std::vector<double>{x, kR, bend, 1.0};
      case 1: return std::vector<double>{x * w, bend * w, bend * w, w};
      default: return std::vector<double>{x, bend, kR, 1.0};
    }
  }, -1);
  s->srf = ReadSurface(spec).release();
  return s;
}

inline double SpineDist(AG_SURFACE *srf, double u, double v) {
  double P[3];
  ag_eval_srf_pt(u, v, srf, P);
  return hypot(P[1] - kR, P[2] - kR);
}

struct Ctx {
  AG_FIL_CTX c = {};
  Ctx(AG_FACE *a, AG_FACE *b, AG_XOO_SEG *segs) {
    c.srf_a = a->srf;
    c.srf_b = b->srf;
    c.xtol = 1e-6;
    c.ftol = 0.01;
    c.segs = segs;
  }
  ~Ctx() { ag_db_xoo_segs(&c.segs); }
};

/* The tedge of sh whose own 3D edge runs along a..b (either way), or
 * null. */
inline AG_TEDGE *EdgeAlong(AG_SHELL *sh, const Pt3 &a, const Pt3 &b) {
  for (AG_TEDGE *te : ShellEdges(sh)) {
    AG_CURVE *c = te->edge;
    if (!c) continue;
    double P0[3], P1[3];
    ag_crv_end_pt(c, 0, P0);
    ag_crv_end_pt(c, 1, P1);
    if ((ag_v_dist(P0, a.data(), 3) < 1e-9 && ag_v_dist(P1, b.data(), 3) < 1e-9) ||
        (ag_v_dist(P1, a.data(), 3) < 1e-9 && ag_v_dist(P0, b.data(), 3) < 1e-9))
      return te;
  }
  return nullptr;
}

#endif
