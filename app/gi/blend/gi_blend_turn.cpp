// gi_blend_turn.cpp: blends turned about an axis.  Where both faces are
// surfaces of revolution about one axis (a plane across it, a cylinder,
// cone, sphere or torus about it) and the blend runs along a circle about
// that axis, every cross-section is the first one turned about the axis.
// The blend is then exact: its rails are circles and its surface is the
// one section turned along the circle's own rational spline, so that it
// carries the circle's parameter.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "ag/ag_knot.h"
#include "ag/ag_srf.h"
#include "ag/ag_srf_make.h"
#include "ag/ag_srf_type.h"
#include "gi/gi_blend.h"
#include "gi_blend_vec.h"

// The sine of the largest angle between directions counted parallel.
static const double GI_TURN_ANGLE = 1e-12;

// True when the unit direction D runs along the axis.
static bool AlongAxis(const GI_BlendAxis *axis, const double D[3]) {
  double u[3], c[3];
  if (!GI_BlendUnit(D, u)) return false;
  GI_BlendCross(u, axis->Z, c);
  return sqrt(GI_BlendDot(c, c)) <= GI_TURN_ANGLE;
}

// The distance of P from the axis line.
static double OffAxis(const GI_BlendAxis *axis, const double P[3]) {
  double d[3], c[3];
  for (int k = 0; k < 3; k++) d[k] = P[k] - axis->O[k];
  GI_BlendCross(d, axis->Z, c);
  return sqrt(GI_BlendDot(c, c));
}

bool GI_BlendSrfTurnsAbout(AG_SURFACE *srf, const GI_BlendAxis *axis, double tol) {
  if (!srf || !axis) return false;
  const int type = ag_srf_type(srf);
  const void *data = ag_srf_type_data(srf, NULL);
  if (!data) return false;
  switch (type) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD:
      return AlongAxis(axis, ((const AG_PLN_DATA *)data)->normal);
    case AG_SRF_CYLINDER: {
      const AG_CYL_DATA *c = (const AG_CYL_DATA *)data;
      return AlongAxis(axis, c->axis) && OffAxis(axis, c->C0) <= tol;
    }
    case AG_SRF_CONE: {
      const AG_CNE_DATA *c = (const AG_CNE_DATA *)data;
      return AlongAxis(axis, c->axis) && OffAxis(axis, c->C1) <= tol && OffAxis(axis, c->C2) <= tol;
    }
    case AG_SRF_SPHERE:
      return OffAxis(axis, ((const AG_SPH_DATA *)data)->centre) <= tol;
    case AG_SRF_TORUS: {
      const AG_TOR_DATA *t = (const AG_TOR_DATA *)data;
      return AlongAxis(axis, t->axis) && OffAxis(axis, t->centre) <= tol;
    }
    default:
      return false;
  }
}

bool GI_BlendCircleAxis(const double P0[3], const double P1[3], const double P2[3], GI_BlendAxis *axis,
                        double *radius) {
  if (!axis || !radius) return false;
  double a[3], b[3], n[3];
  for (int k = 0; k < 3; k++) {
    a[k] = P1[k] - P0[k];
    b[k] = P2[k] - P0[k];
  }
  GI_BlendCross(a, b, n);
  const double nn = GI_BlendDot(n, n);
  if (!(nn > 0) || !isfinite(nn)) return false;
  // The circumcentre P0 + (|a|^2 (b x n) + |b|^2 (n x a)) / (2 |n|^2).
  double bn[3], na[3];
  GI_BlendCross(b, n, bn);
  GI_BlendCross(n, a, na);
  const double aa = GI_BlendDot(a, a), bb = GI_BlendDot(b, b);
  for (int k = 0; k < 3; k++) axis->O[k] = P0[k] + (aa * bn[k] + bb * na[k]) / (2 * nn);
  if (!GI_BlendUnit(n, axis->Z)) return false;
  double r[3];
  for (int k = 0; k < 3; k++) r[k] = P0[k] - axis->O[k];
  *radius = sqrt(GI_BlendDot(r, r));
  return *radius > 0 && isfinite(*radius);
}

bool GI_BlendAboutAxis(const GI_BlendAxis *axis, const double P[3], double *rho, double *z, double e[3]) {
  double d[3];
  for (int k = 0; k < 3; k++) d[k] = P[k] - axis->O[k];
  *z = GI_BlendDot(d, axis->Z);
  for (int k = 0; k < 3; k++) d[k] -= *z * axis->Z[k];
  *rho = sqrt(GI_BlendDot(d, d));
  return GI_BlendUnit(d, e);
}

// The control points of the spline from node0 on (m + n of them), each
// as x, y, z and weight.
static std::vector<double> ControlPoints(const AG_SPLINE *bs) {
  std::vector<double> cv;
  const int count = bs->m + bs->n;
  AG_CNODE *n = bs->node0;
  for (int i = 0; i < count && n; i++, n = n->next) {
    const double w = bs->rat ? n->Pw[3] : 1.0;
    for (int k = 0; k < 3; k++) cv.push_back(bs->rat == -1 ? n->Pw[k] / w : n->Pw[k]);
    cv.push_back(w);
  }
  return cv;
}

// The spline's 2m + n - 1 knots from m - 1 nodes before node0.
static std::vector<double> Knots(const AG_SPLINE *bs) {
  std::vector<double> knots;
  AG_CNODE *n = bs->node0;
  for (int i = 1; i < bs->m && n && n->prev; i++) n = n->prev;
  for (; n && (int)knots.size() < 2 * bs->m + bs->n - 1; n = n->next) knots.push_back(*n->t);
  return knots;
}

// The surface of a profile of count points carried along the path: the
// point (i along the path, j along the profile) is at(C_i, j), C_i the
// path's control point i, with C_i's weight; the profile runs in u
// (profileAlongU) or v, of the given order over knots (null: one Bezier
// span on [0, 1]).  Rational where the path is.
template <typename At>
static AG_SURFACE *AlongPath(AG_SPLINE *path, int32_t order, int32_t count, const double *knots, bool profileAlongU,
                             bool closed, At at) {
  if (!path || order < 2 || count < order || path->dim != 3 || path->m < 1) return NULL;
  const std::vector<double> cv = ControlPoints(path);
  const std::vector<double> pk = Knots(path);
  const int32_t along = path->m + path->n;
  if ((int32_t)cv.size() != 4 * along || (int32_t)pk.size() != 2 * path->m + path->n - 1) return NULL;
  std::vector<double> pts(4 * (size_t)along * (size_t)count);
  for (int32_t i = 0; i < along; i++) {
    const double *C = &cv[4 * (size_t)i];
    for (int32_t j = 0; j < count; j++) {
      const size_t k = profileAlongU ? 4 * ((size_t)i * count + j) : 4 * ((size_t)j * along + i);
      at(C, j, &pts[k]);
      pts[k + 3] = C[3];
    }
  }
  const int pp = order - 1, ps = count - pp, rat = path->rat ? 1 : 0;
  int status = 0;
  AG_SURFACE *srf =
      profileAlongU
          ? ag_bld_srf_kn(pp, ps, knots, path->m, path->n, pk.data(), 4, 4 * count, pts.data(), 3, rat, &status)
          : ag_bld_srf_kn(path->m, path->n, pk.data(), pp, ps, knots, 4, 4 * along, pts.data(), 3, rat, &status);
  if (!srf) return NULL;
  if (closed) {
    if (profileAlongU) srf->formv = 1;
    else srf->formu = 1;
  }
  return srf;
}

AG_SURFACE *GI_BlendTurnedSurface(AG_SPLINE *path, const GI_BlendAxis *axis, const double (*az)[2], int32_t order,
                                  int32_t count, const double *knots, bool profileAlongU, bool closed) {
  if (!path || !axis || !az || !path->node0 || !path->node0->Pw || path->dim != 3) return NULL;
  // The path's radius, from its first control point (on the circle).
  double P0[3], rho = 0, z0 = 0, e[3];
  const double w0 = path->rat == -1 ? path->node0->Pw[3] : 1.0;
  for (int k = 0; k < 3; k++) P0[k] = path->node0->Pw[k] / w0;
  if (!GI_BlendAboutAxis(axis, P0, &rho, &z0, e) || !(rho > 0)) return NULL;
  // The profile's radius times the path point's radial vector, and its
  // height.
  return AlongPath(path, order, count, knots, profileAlongU, closed, [&](const double *C, int32_t j, double *P) {
    double d[3];
    for (int k = 0; k < 3; k++) d[k] = C[k] - axis->O[k];
    const double h = GI_BlendDot(d, axis->Z);
    for (int k = 0; k < 3; k++) P[k] = axis->O[k] + az[j][0] * (d[k] - h * axis->Z[k]) / rho + (az[j][1] + h - z0) * axis->Z[k];
  });
}

AG_SURFACE *GI_BlendSlidSurface(AG_SPLINE *path, const double (*offset)[3], int32_t order, int32_t count,
                                const double *knots, bool profileAlongU) {
  if (!offset) return NULL;
  return AlongPath(path, order, count, knots, profileAlongU, false, [&](const double *C, int32_t j, double *P) {
    for (int k = 0; k < 3; k++) P[k] = C[k] + offset[j][k];
  });
}

// ---- The rolling-ball blend turned about an axis ----

// The share of the scale that still counts as the same place about the axis.
static const double GI_TURN_SAME = 1e-9;

// True when P lies on the circle of radius rho at height z about the axis,
// within eps, in the radial direction e (when given).
static bool OnTurnCircle(const GI_BlendAxis *axis, const double P[3], double rho, double z, const double *e,
                         double eps) {
  double r = 0, h = 0, f[3];
  if (!GI_BlendAboutAxis(axis, P, &r, &h, f) || !(fabs(r - rho) <= eps) || !(fabs(h - z) <= eps)) return false;
  if (!e) return true;
  double c[3];
  GI_BlendCross(f, e, c);
  return GI_BlendDot(f, e) > 0 && sqrt(GI_BlendDot(c, c)) <= GI_TURN_SAME;
}

bool GI_RbTurnedAxis(const GI_RbBlend *blend, GI_BlendAxis *axis, double *radius) {
  if (!blend || !axis || !radius || !blend->spine || !blend->face[0] || !blend->face[1] || !blend->sections)
    return false;
  double d[2];
  if (ag_domain(blend->spine, d) < 0 || !(d[1] > d[0])) return false;
  double P[3][3];
  for (int i = 0; i < 3; i++)
    if (ag_eval1_0(d[0] + (d[1] - d[0]) * i / 3, blend->spine, P[i]) < 0) return false;
  if (!GI_BlendCircleAxis(P[0], P[1], P[2], axis, radius)) return false;
  const double R = *radius, eps = GI_TURN_SAME * (1 + R);
  for (int x = 0; x < 2; x++)
    if (!GI_BlendSrfTurnsAbout(blend->face[x]->srf, axis, eps)) return false;
  // Every section made by the ball on the spine, its contacts where the
  // first section's are, turned to its own spine point; the spine on the
  // circle at the sections and halfway between them.
  const GI_RbSection *first = blend->sections;
  double rho[2], z[2], e[3];
  for (int x = 0; x < 2; x++)
    if (!GI_BlendAboutAxis(axis, first->contact[x], &rho[x], &z[x], e)) return false;
  int32_t count = 0;
  for (const GI_RbSection *s = first; s; s = s->next, count++) {
    if (!s->circle || s->t < d[0] || s->t > d[1] || s->railParam[0] != s->t || s->railParam[1] != s->t) return false;
    double h = 0, r = 0;
    if (!GI_BlendAboutAxis(axis, s->spinePoint, &r, &h, e) || !(fabs(r - R) <= eps) || !(fabs(h) <= eps))
      return false;
    for (int x = 0; x < 2; x++)
      if (!OnTurnCircle(axis, s->contact[x], rho[x], z[x], e, eps)) return false;
    if (s->next) {
      double M[3];
      if (ag_eval1_0(0.5 * (s->t + s->next->t), blend->spine, M) < 0 || !OnTurnCircle(axis, M, R, 0, NULL, eps))
        return false;
    }
  }
  return count >= 2;
}

AG_CURVE *GI_RbTurnedRail(const GI_RbBlend *blend, const GI_BlendAxis *axis, double radius, int32_t x) {
  if (!blend || !axis || !blend->sections || x < 0 || x > 1 || !(radius > 0)) return NULL;
  double rho = 0, z = 0, e[3];
  if (!GI_BlendAboutAxis(axis, blend->sections->contact[x], &rho, &z, e)) return NULL;
  AG_CURVE *rail = ag_crv_copy(blend->spine, NULL);
  if (!rail) return NULL;
  // The spine scaled about the axis to the contact's radius and moved
  // along it to the contact's height: each control point so (an affine
  // map of the points keeps the rational curve's weights).
  const double s = rho / radius;
  AG_SPLINE *bs0 = rail->bs0, *bs = bs0;
  do {
    AG_CNODE *n = bs->node0;
    for (int i = 0; i < bs->m + bs->n && n; i++, n = n->next) {
      const double w = bs->rat == -1 ? n->Pw[3] : 1.0;
      double q[3];
      for (int k = 0; k < 3; k++) q[k] = n->Pw[k] / w - axis->O[k];
      const double h = GI_BlendDot(q, axis->Z);
      for (int k = 0; k < 3; k++)
        n->Pw[k] = w * (axis->O[k] + s * (q[k] - h * axis->Z[k]) + (h + z) * axis->Z[k]);
    }
    ag_bs_changed(bs);
    bs = bs->next;
  } while (bs && bs != bs0);
  ag_crv_changed(rail);
  return rail;
}

AG_SURFACE *GI_RbTurnedSurface(GI_RbBlend *blend, const GI_BlendAxis *axis, double radius) {
  if (!blend || !axis || !blend->sections || !blend->sectionCurve || !(radius > 0)) return NULL;
  GI_RbSection *first = blend->sections;
  AF_NURB q;
  memset(&q, 0, sizeof q);
  if (blend->sectionCurve(blend, first, &q) != 0) return NULL;
  // The section's control points in its plane through the axis.
  double rho = 0, z = 0, e[3], side[3];
  bool ok = !q.is_rat && q.dim == 3 && q.cv_count >= q.order && GI_BlendAboutAxis(axis, first->spinePoint, &rho, &z, e);
  GI_BlendCross(axis->Z, e, side);
  std::vector<double> az(2 * (size_t)(ok ? q.cv_count : 0));
  const double eps = GI_TURN_SAME * (1 + radius);
  for (int32_t j = 0; ok && j < q.cv_count; j++) {
    double p[3];
    for (int k = 0; k < 3; k++) p[k] = q.cv[3 * j + k] - axis->O[k];
    az[2 * j] = GI_BlendDot(p, e);
    az[2 * j + 1] = GI_BlendDot(p, axis->Z);
    ok = fabs(GI_BlendDot(p, side)) <= eps;
  }
  AG_SURFACE *srf = NULL;
  if (ok) {
    AG_SPLINE *path = blend->spine->nbs == 1 ? blend->spine->bs0 : ag_crv_to_bs(blend->spine);
    if (path && path->next == path)
      srf = GI_BlendTurnedSurface(path, axis, (const double(*)[2])az.data(), q.order, q.cv_count, q.knot, false,
                                  GI_RbBlendIsClosed(blend) != 0);
    if (path != blend->spine->bs0) ag_db_bs(&path);
  }
  free(q.cv);
  free(q.knot);
  return srf;
}

// ---- The rolling-ball blend slid along a line ----

bool GI_BlendSrfSlidesAlong(AG_SURFACE *srf, const double D[3]) {
  double Z[3];
  if (!srf || !D || !GI_BlendUnit(D, Z)) return false;
  const int type = ag_srf_type(srf);
  const void *data = ag_srf_type_data(srf, NULL);
  if (!data) return false;
  const GI_BlendAxis along = {{0, 0, 0}, {Z[0], Z[1], Z[2]}};
  switch (type) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: {
      double N[3];
      return GI_BlendUnit(((const AG_PLN_DATA *)data)->normal, N) && fabs(GI_BlendDot(N, Z)) <= GI_TURN_ANGLE;
    }
    case AG_SRF_CYLINDER:
      return AlongAxis(&along, ((const AG_CYL_DATA *)data)->axis);
    default:
      return false;
  }
}

bool GI_RbSlidLine(const GI_RbBlend *blend, GI_BlendAxis *line) {
  if (!blend || !line || !blend->spine || !blend->face[0] || !blend->face[1] || !blend->sections) return false;
  double d[2], E[3];
  if (ag_domain(blend->spine, d) < 0 || !(d[1] > d[0]) || ag_eval1_0(d[0], blend->spine, line->O) < 0 ||
      ag_eval1_0(d[1], blend->spine, E) < 0)
    return false;
  double D[3];
  for (int k = 0; k < 3; k++) D[k] = E[k] - line->O[k];
  const double L = sqrt(GI_BlendDot(D, D));
  if (!GI_BlendUnit(D, line->Z)) return false;
  const double eps = GI_TURN_SAME * (1 + L + blend->radius);
  for (int x = 0; x < 2; x++)
    if (!GI_BlendSrfSlidesAlong(blend->face[x]->srf, line->Z)) return false;
  // Every section made by the ball on the spine at its own rail
  // parameters, the spine on the line there and halfway to the next, the
  // contacts where the first section's lie, moved with its spine point.
  const GI_RbSection *first = blend->sections;
  int32_t count = 0;
  for (const GI_RbSection *s = first; s; s = s->next, count++) {
    if (!s->circle || s->t < d[0] || s->t > d[1] || s->railParam[0] != s->t || s->railParam[1] != s->t) return false;
    if (!(OffAxis(line, s->spinePoint) <= eps)) return false;
    for (int x = 0; x < 2; x++)
      for (int k = 0; k < 3; k++)
        if (!(fabs((s->contact[x][k] - s->spinePoint[k]) - (first->contact[x][k] - first->spinePoint[k])) <= eps))
          return false;
    if (s->next) {
      double M[3];
      if (ag_eval1_0(0.5 * (s->t + s->next->t), blend->spine, M) < 0 || !(OffAxis(line, M) <= eps)) return false;
    }
  }
  return count >= 2;
}

AG_CURVE *GI_RbSlidRail(const GI_RbBlend *blend, int32_t x) {
  if (!blend || !blend->sections || !blend->spine || x < 0 || x > 1) return NULL;
  const GI_RbSection *first = blend->sections;
  double off[3];
  for (int k = 0; k < 3; k++) off[k] = first->contact[x][k] - first->spinePoint[k];
  AG_CURVE *rail = ag_crv_copy(blend->spine, NULL);
  if (!rail) return NULL;
  // The spine moved by the contact's offset: each control point so.
  AG_SPLINE *bs0 = rail->bs0, *bs = bs0;
  do {
    AG_CNODE *n = bs->node0;
    for (int i = 0; i < bs->m + bs->n && n; i++, n = n->next) {
      const double w = bs->rat == -1 ? n->Pw[3] : 1.0;
      for (int k = 0; k < 3; k++) n->Pw[k] += w * off[k];
    }
    ag_bs_changed(bs);
    bs = bs->next;
  } while (bs && bs != bs0);
  ag_crv_changed(rail);
  return rail;
}

AG_SURFACE *GI_RbSlidSurface(GI_RbBlend *blend) {
  if (!blend || !blend->sections || !blend->sectionCurve || !blend->spine) return NULL;
  GI_RbSection *first = blend->sections;
  AF_NURB q;
  memset(&q, 0, sizeof q);
  if (blend->sectionCurve(blend, first, &q) != 0) return NULL;
  AG_SURFACE *srf = NULL;
  if (!q.is_rat && q.dim == 3 && q.cv_count >= q.order) {
    std::vector<double> off(3 * (size_t)q.cv_count);
    for (int32_t j = 0; j < q.cv_count; j++)
      for (int k = 0; k < 3; k++) off[3 * j + k] = q.cv[3 * j + k] - first->spinePoint[k];
    AG_SPLINE *path = blend->spine->nbs == 1 ? blend->spine->bs0 : ag_crv_to_bs(blend->spine);
    if (path && path->next == path)
      srf = GI_BlendSlidSurface(path, (const double(*)[3])off.data(), q.order, q.cv_count, q.knot, false);
    if (path != blend->spine->bs0) ag_db_bs(&path);
  }
  free(q.cv);
  free(q.knot);
  return srf;
}
