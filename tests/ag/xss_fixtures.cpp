/* xss_fixtures.cpp: shared fixtures of the surface/surface tests. */
#include "xss_fixtures.h"

#include <math.h>

SrfSpec Moved(SrfSpec s, const double R[9], const double T[3]) {
  // A rational point has one value more, which is stepped over and left unchanged. q collects the
  // result because each new coordinate reads all three old ones.
  const int stride = s.dim + ((s.ratu || s.ratv) ? 1 : 0);
  for (size_t k = 0; k + (size_t)stride <= s.pts.size(); k += (size_t)stride) {
    double *p = &s.pts[k], q[3];
    for (int i = 0; i < 3; i++) q[i] = R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2] + T[i];
    p[0] = q[0], p[1] = q[1], p[2] = q[2];
  }
  return s;
}

SrfSpec Shifted(SrfSpec s, double x, double y, double z) {
  const double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, T[3] = {x, y, z};
  return Moved(s, R, T);
}

SrfSpec TiltedX(SrfSpec s, double a) {
  // A positive a turns +y towards +z.
  const double R[9] = {1, 0, 0, 0, cos(a), -sin(a), 0, sin(a), cos(a)};
  const double T[3] = {0, 0, 0};
  return Moved(s, R, T);
}

SrfSpec TiltedY(SrfSpec s, double a) {
  // A positive a turns +z towards +x.
  const double R[9] = {cos(a), 0, sin(a), 0, 1, 0, -sin(a), 0, cos(a)};
  const double T[3] = {0, 0, 0};
  return Moved(s, R, T);
}

Pair::Pair(const SrfSpec &sa, const SrfSpec &sb) : a(ReadSurface(sa)), b(ReadSurface(sb)) {
  // xh stays null if either surface could not be read; ncrvs, npts and crv need it non-null.
  if (a && b) xh = ag_bld_xss3dh(a.get(), b.get(), nullptr, nullptr, nullptr, 1e-6);
}

// The body runs before the members are destroyed, so the header goes while both surfaces still
// exist.
Pair::~Pair() { ag_db_xss3dh(&xh); }

AG_CURVE *Pair::crv(int i) const {
  AG_CRVS *c = xh->x_crvs->crvs0;
  while (i-- > 0 && c) c = c->next;
  // An index past the end of the list gives null.
  return c ? c->crv : nullptr;
}

double Residual(AG_SURFACE *s, const double *P) {
  void *rec = ag_srf_type_data(s, nullptr);
  switch (ag_srf_type(s)) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: {
      const AG_PLN_DATA *p = (const AG_PLN_DATA *)rec;
      return fabs(ag_v_dot_diff(P, p->origin, p->normal, 3));
    }
    case AG_SRF_SPHERE: {
      const AG_SPH_DATA *q = (const AG_SPH_DATA *)rec;
      return fabs(ag_v_dist(P, q->centre, 3) - q->radius);
    }
    case AG_SRF_CYLINDER: {
      const AG_CYL_DATA *c = (const AG_CYL_DATA *)rec;
      double F[3];
      // F is the foot of P on the axis, which is taken as endless: the cylinder's ends do not
      // count.
      ag_v_add_s(c->C0, ag_v_dot_diff(P, c->C0, c->axis, 3), c->axis, F, 3);
      return fabs(ag_v_dist(P, F, 3) - c->radius);
    }
    case AG_SRF_CONE: {
      const AG_CNE_DATA *c = (const AG_CNE_DATA *)rec;
      const double h = ag_v_dot_diff(P, c->C1, c->axis, 3);
      double F[3];
      ag_v_add_s(c->C1, h, c->axis, F, 3);
      // k is the change of radius per unit of height. With r1 = 1, r2 = 2 and height 2, k = 0.5; a
      // point at h = 1 and 2 from the axis is 0.5 too far out, a distance of 0.5 / sqrt(1.25),
      // about 0.447.
      const double k = (c->r2 - c->r1) / c->height;
      // The radial error times the cosine of the half-angle: the distance.
      return fabs(ag_v_dist(P, F, 3) - (c->r1 + k * h)) / sqrt(1 + k * k);
    }
    default:
      return 1e300;
  }
}
