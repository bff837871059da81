// gi_rb_section.cpp: the rolling-ball blend's records and first stages:
// the cross-section at a spine parameter (the ball's circle about the
// spine point, or the rails beyond the spine's ends), the quintic G2
// section curve, the blend stage that lays sections along the spine, the
// spine search and the rails.  The later stages are in gi_rb_finish.cpp.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "af_ag/af_ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_knot.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_srf.h"
#include "ag/ag_srf_type.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcs.h"
#include "ag/ag_xres.h"
#include "ag/ag_xss.h"
#include "gi/gi_blend.h"
#include "gi_blend_vec.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// The most intersection curves the spine search counts.
static const int32_t GI_RB_MAX_SPINE_CURVES = 32;
// The tangent lines' parameter share of the quintic's second control points.
static const double GI_RB_HANDLE = 0.3;

static bool Finite3(const double v[3]) { return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]); }

int32_t GI_SrfDirectionCurvature(AG_SURFACE *srf, const double uv[2], const double T[3], double K[3]) {
  double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], N[3];
  if (!srf || ag_eval2_2(uv[0], uv[1], srf, P, Su, Sv, Suu, Suv, Svv) < 0) return -1;
  if (ag_eval2_nrm(uv[0], uv[1], srf, 0, N) < 0) return -1;
  return AF_EvSrfNormalCurvature(Su, Sv, Suu, Suv, Svv, N, T, K);
}

int32_t GI_RbSectionCount(const GI_RbBlend *blend) {
  int32_t n = 0;
  for (const GI_RbSection *s = blend ? blend->sections : NULL; s; s = s->next) n++;
  return n;
}

static void FreeSection(GI_RbSection **s) {
  if (!*s) return;
  ag_db_crv(&(*s)->circle);
  free(*s);
  *s = NULL;
}

// The spine's domain [t0, t1].
static bool SpineDomain(AG_CURVE *spine, double d[2]) {
  return spine && ag_domain(spine, d) >= 0;
}

// The nearest (u, v) of P on the face's surface and the point there; the
// point is that of the surface only where the (u, v) lies inside the
// face's boundaries.
static bool ContactOnFace(AG_FACE *face, double P[3], double uv[2]) {
  if (ag_pt_srf_param(face->srf, P, 0, uv) < 0) return false;
  int on = 0;
  if (ag_pt_in_bnds(uv[0], uv[1], face->ob, &on) == 1) {
    double S[3];
    if (ag_eval2_0(uv[0], uv[1], face->srf, S) < 0) return false;
    memcpy(P, S, sizeof S);
  }
  return true;
}

// Beyond the spine's ends: contacts from the rails.
static int32_t SectionFromRails(GI_RbBlend *b, double t, GI_RbSection *s) {
  if (!b->rail[0] || !b->rail[1]) return -1;
  for (int x = 0; x < 2; x++) {
    if (ag_eval1_0(t, b->rail[x], s->contact[x]) < 0) return -1;
    if (!ContactOnFace(b->face[x], s->contact[x], s->contactUV[x])) return -1;
  }
  s->t = t;
  s->railParam[0] = s->railParam[1] = t;
  return 0;
}

// The points where the section's circle meets a planar surface, in
// closed form: the circle's plane cuts the surface's plane in a line, met
// by the circle where it comes within r of the centre.  A point counts
// where the surface holds it within tol (inside its domain or within tol
// of it), as in the general intersection.  Returns the number of points
// (0 to 2), or -1 when the closed form does not apply (the planes
// parallel, or no plane record).
static int32_t PlaneCirclePoints(AG_SURFACE *srf, const GI_RbSection *s, double r, double tol, double Q[2][3],
                                 double uv[2][2]) {
  const AG_PLN_DATA *pd = (const AG_PLN_DATA *)ag_srf_type_data(srf, NULL);
  double N[3], g[3], w[3];
  if (!pd || !GI_BlendUnit(pd->normal, N)) return -1;
  // The normal's part in the circle's plane, and the direction of the
  // planes' common line.
  const double na = GI_BlendDot(N, s->axis);
  for (int k = 0; k < 3; k++) g[k] = N[k] - na * s->axis[k];
  const double gl = sqrt(GI_BlendDot(g, g));
  GI_BlendCross(N, s->axis, w);
  if (!(gl > 1e-9) || !GI_BlendUnit(w, w)) return -1;
  double d[3];
  for (int k = 0; k < 3; k++) d[k] = s->spinePoint[k] - pd->origin[k];
  const double a = -GI_BlendDot(d, N) / gl;
  if (fabs(a) > r + tol) return 0;
  const double b = sqrt(fmax(0.0, r * r - a * a));
  int32_t n = 0;
  for (double sign : {1.0, -1.0}) {
    double P[3], S[3];
    for (int k = 0; k < 3; k++) P[k] = s->spinePoint[k] + a * g[k] / gl + sign * b * w[k];
    if (ag_pt_srf_param(srf, P, 0, uv[n]) < 0 || ag_eval2_0(uv[n][0], uv[n][1], srf, S) < 0) return -1;
    const double e[3] = {S[0] - P[0], S[1] - P[1], S[2] - P[2]};
    if (!(GI_BlendDot(e, e) <= tol * tol)) continue;
    memcpy(Q[n], S, sizeof S);
    n++;
    if (b == 0) break;
  }
  return n;
}

// Keeps the candidate P when the surface holds it within tol; its (u, v)
// and the surface's point go to Q[n] and uv[n].  False when the
// projection fails.
static bool HeldBySurface(AG_SURFACE *srf, const double P[3], double tol, double Q[3], double uv[2], bool *held) {
  double S[3];
  if (ag_pt_srf_param(srf, P, 0, uv) < 0 || ag_eval2_0(uv[0], uv[1], srf, S) < 0) return false;
  const double e[3] = {S[0] - P[0], S[1] - P[1], S[2] - P[2]};
  *held = GI_BlendDot(e, e) <= tol * tol;
  if (*held) memcpy(Q, S, sizeof S);
  return true;
}

// The points where the section's circle meets a cylinder, in closed form
// for the two planes of circle that give one: a plane along the axis cuts
// the cylinder in up to two rulings, each met by the circle in up to two
// points; a plane across the axis cuts it in a circle, met by the
// section's circle in up to two points.  Points count as in
// PlaneCirclePoints.  Returns their number (0 to 4), or -1 when the
// closed form does not apply (a slanted plane, or a meeting within tol of
// tangency, which the general intersection decides).
static int32_t CylinderCirclePoints(AG_SURFACE *srf, const GI_RbSection *s, double r, double tol, double Q[4][3],
                                    double uv[4][2]) {
  const AG_CYL_DATA *cd = (const AG_CYL_DATA *)ag_srf_type_data(srf, NULL);
  double d[3];
  if (!cd || !GI_BlendUnit(cd->axis, d) || !(cd->radius > 0)) return -1;
  const double R = cd->radius, *C = s->spinePoint, *a = s->axis;
  const double ad = GI_BlendDot(a, d);
  double P[4][3];
  int32_t n = 0;
  if (fabs(ad) <= 1e-12) {
    // The rulings in the circle's plane, through C0 - h a +- g e.
    double e[3], c0[3];
    GI_BlendCross(a, d, e);
    if (!GI_BlendUnit(e, e)) return -1;
    for (int k = 0; k < 3; k++) c0[k] = cd->C0[k] - C[k];
    const double h = GI_BlendDot(c0, a);
    if (fabs(fabs(h) - R) <= tol) return -1;
    if (fabs(h) > R) return 0;
    const double g = sqrt(R * R - h * h);
    for (double side : {1.0, -1.0}) {
      // The ruling B + t d against |X - C| = r.
      double q[3];
      for (int k = 0; k < 3; k++) q[k] = c0[k] - h * a[k] + side * g * e[k];
      const double qd = GI_BlendDot(q, d), off2 = GI_BlendDot(q, q) - qd * qd;
      const double off = sqrt(fmax(0.0, off2));
      if (fabs(off - r) <= tol) return -1;
      if (off > r) continue;
      const double w = sqrt(fmax(0.0, r * r - off2));
      for (double t : {-qd + w, -qd - w}) {
        for (int k = 0; k < 3; k++) P[n][k] = C[k] + q[k] + t * d[k];
        n++;
      }
    }
  } else if (fabs(ad) >= 1 - 1e-12) {
    // The cylinder's circle in the section's plane, about O.
    double c0[3], O[3], u[3], v[3];
    for (int k = 0; k < 3; k++) c0[k] = C[k] - cd->C0[k];
    const double z = GI_BlendDot(c0, d);
    for (int k = 0; k < 3; k++) {
      O[k] = cd->C0[k] + z * d[k];
      u[k] = O[k] - C[k];
    }
    const double D = sqrt(GI_BlendDot(u, u));
    if (!(D > tol) || fabs(D - (r + R)) <= tol || fabs(D - fabs(r - R)) <= tol) return -1;
    if (D > r + R || D < fabs(r - R)) return 0;
    for (int k = 0; k < 3; k++) u[k] /= D;
    GI_BlendCross(a, u, v);
    const double x = (D * D + r * r - R * R) / (2 * D), y = sqrt(fmax(0.0, r * r - x * x));
    for (double side : {1.0, -1.0}) {
      for (int k = 0; k < 3; k++) P[n][k] = C[k] + x * u[k] + side * y * v[k];
      n++;
    }
  } else {
    return -1;
  }
  int32_t held = 0;
  for (int32_t i = 0; i < n; i++) {
    bool on = false;
    if (!HeldBySurface(srf, P[i], tol, Q[held], uv[held], &on)) return -1;
    if (on) held++;
  }
  return held;
}

// True when Q lies on the ball's side of the face other than X.
static bool OnBallSide(const GI_RbBlend *b, const GI_RbSection *s, int x, const double Q[3]) {
  const int y = 1 - x;
  double d[3];
  for (int k = 0; k < 3; k++) d[k] = Q[k] - s->spinePoint[k];
  const double side = GI_BlendDot(d, s->normal[y]);
  return (b->side[y] == 0 && side < 0) || (b->side[y] == 1 && side > 0);
}

// Contact X on the circle: the first intersection point on the ball's
// side of the other face, else the point at distance r from P across X.
static int32_t CircleContact(GI_RbBlend *b, GI_RbSection *s, int x) {
  const int y = 1 - x;
  AG_SURFACE *srf = b->face[x]->srf;
  // An intersection point is taken when it lies on the ball's side of
  // the other face.
  auto accept = [&](const double Q[3], const double uv[2]) {
    if (!OnBallSide(b, s, x, Q)) return false;
    memcpy(s->contact[x], Q, 3 * sizeof(double));
    memcpy(s->contactUV[x], uv, 2 * sizeof(double));
    return true;
  };
  bool accepted = false;
  int32_t n = -1;
  const int type = ag_srf_type(srf);
  if (type == AG_SRF_PLANE || type == AG_SRF_PLNQUAD) {
    double Q[2][3], uv[2][2];
    n = PlaneCirclePoints(srf, s, b->radius, b->tolerance, Q, uv);
    if (n == 0) return -1;
    for (int32_t i = 0; i < n && !accepted; i++) accepted = accept(Q[i], uv[i]);
  } else if (type == AG_SRF_CYLINDER) {
    double Q[4][3], uv[4][2];
    n = CylinderCirclePoints(srf, s, b->radius, b->tolerance, Q, uv);
    if (n == 0) return -1;
    // Several points on the ball's side go to the general intersection,
    // which gives them in their order along the circle.
    int32_t sided = 0, first = -1;
    for (int32_t i = 0; i < n; i++)
      if (OnBallSide(b, s, x, Q[i]) && sided++ == 0) first = i;
    if (sided > 1) n = -1;
    else if (sided == 1) accepted = accept(Q[first], uv[first]);
  }
  if (n < 0) {
    AG_XCS_HEADER *h = ag_bld_xcsh(s->circle, srf, b->tolerance, NULL);
    if (!h) return -1;
    int status = 0;
    const int found = ag_x_cs_eps(h, &status);
    if (status != 0 || !found || !h->csxd0) {
      ag_db_xcsh(&h);
      return -1;
    }
    AG_CSXD *p = h->csxd0;
    do {
      accepted = accept(p->S, p->uv);
      p = p->next;
    } while (!accepted && p && p != h->csxd0);
    ag_db_xcsh(&h);
  }
  if (accepted) return 0;
  double w[3];
  GI_BlendCross(s->normal[x], s->axis, w);
  if (GI_BlendDot(w, s->normal[y]) < 0)
    for (int k = 0; k < 3; k++) w[k] = -w[k];
  const double sign = b->side[y] == 0 ? -1.0 : 1.0;
  for (int k = 0; k < 3; k++) s->contact[x][k] = s->spinePoint[k] + sign * b->radius * w[k];
  return ag_pt_srf_param(srf, s->contact[x], 0, s->contactUV[x]) < 0 ? -1 : 0;
}

// The ball's circle of section s as the blend's first section's moved to
// s's spine point, where that one is circle-made in the same plane (the
// same axis exactly): the circle built about s's spine point, up to
// rounding, made by a copy instead of from three points.  Null otherwise.
static AG_CURVE *MovedCircle(const GI_RbBlend *b, const GI_RbSection *s) {
  const GI_RbSection *f = b->sections;
  if (!f || f == s || !f->circle || memcmp(f->axis, s->axis, sizeof s->axis) != 0) return NULL;
  AG_CURVE *c = ag_crv_copy(f->circle, NULL);
  if (!c) return NULL;
  double d[3];
  for (int k = 0; k < 3; k++) d[k] = s->spinePoint[k] - f->spinePoint[k];
  AG_SPLINE *bs0 = c->bs0, *bs = bs0;
  do {
    AG_CNODE *n = bs->node0;
    for (int i = 0; i < bs->m + bs->n && n; i++, n = n->next) {
      const double w = bs->rat == -1 ? n->Pw[3] : 1.0;
      for (int k = 0; k < 3; k++) n->Pw[k] += w * d[k];
    }
    ag_bs_changed(bs);
    bs = bs->next;
  } while (bs && bs != bs0);
  ag_crv_changed(c);
  return c;
}

static int32_t SectionFromCircle(GI_RbBlend *b, double t, GI_RbSection *s) {
  s->t = t;
  if (ag_eval1_0(t, b->spine, s->spinePoint) < 0) return -1;
  for (int x = 0; x < 2; x++) {
    AG_SURFACE *srf = b->face[x]->srf;
    if (ag_pt_srf_param(srf, s->spinePoint, 0, s->spineUV[x]) < 0) return -1;
    if (ag_eval2_nrm(s->spineUV[x][0], s->spineUV[x][1], srf, 0, s->normal[x]) < 0) return -1;
  }
  // Tangent faces give no circle plane: the section fails without one.
  double axis[3];
  GI_BlendCross(s->normal[0], s->normal[1], axis);
  if (!GI_BlendUnit(axis, s->axis)) return -1;
  int status = 0;
  s->circle = MovedCircle(b, s);
  if (!s->circle) s->circle = ag_crv_circle_crn(s->spinePoint, b->radius, s->axis, 3, &status);
  if (!s->circle) return -1;
  for (int x = 0; x < 2; x++)
    if (CircleContact(b, s, x) != 0) return -1;
  return 0;
}

int32_t GI_RbSectionAt(GI_RbBlend *blend, double t, GI_RbSection **section) {
  if (!section) return -1;
  *section = NULL;
  double d[2];
  if (!blend || !blend->face[0] || !blend->face[1] || !SpineDomain(blend->spine, d)) return -1;
  GI_RbSection *s = (GI_RbSection *)calloc(1, sizeof *s);
  if (!s) return -1;
  const bool inside = t >= d[0] && t <= d[1];
  const int32_t rc = inside ? SectionFromCircle(blend, t, s) : SectionFromRails(blend, t, s);
  if (rc != 0) {
    // Show the user where the ball failed.
    if (s->circle) {
      AG_OB *circle = s->circle;
      s->circle = NULL;
      GI_AddObject(&circle, 0);
    }
    FreeSection(&s);
    return -1;
  }
  *section = s;
  return 0;
}

int32_t GI_RbSectionCurve(GI_RbBlend *blend, GI_RbSection *section, AF_NURB *curve) {
  if (!blend || !section || !curve) return -1;
  memset(curve, 0, sizeof *curve);
  double nA[3], nB[3];
  const double *A = section->contact[0], *B = section->contact[1];
  if (ag_eval2_nrm(section->contactUV[0][0], section->contactUV[0][1], blend->face[0]->srf, 0, nA) < 0 ||
      ag_eval2_nrm(section->contactUV[1][0], section->contactUV[1][1], blend->face[1]->srf, 0, nB) < 0)
    return -1;
  if (blend->side[0] == 0)
    for (int k = 0; k < 3; k++) nB[k] = -nB[k];
  if (blend->side[1] == 0)
    for (int k = 0; k < 3; k++) nA[k] = -nA[k];
  double chord[3], c[3], cA[3], cB[3], m[3], TA[3], TB[3];
  for (int k = 0; k < 3; k++) chord[k] = B[k] - A[k];
  if (!GI_BlendUnit(chord, c)) return -1;
  GI_BlendCross(c, nA, cA);
  GI_BlendCross(c, nB, cB);
  for (int k = 0; k < 3; k++) m[k] = cA[k] + cB[k];
  if (!GI_BlendUnit(m, m)) return -1;
  const double cm = GI_BlendDot(c, m);
  for (int k = 0; k < 3; k++) m[k] -= cm * c[k];
  double tA[3], tB[3];
  GI_BlendCross(nA, m, tA);
  GI_BlendCross(nB, m, tB);
  if (!GI_BlendUnit(tA, TA) || !GI_BlendUnit(tB, TB)) return -1;
  double s = 0, u = 0, mid[3];
  if (AF_LineLineClosestPoints(A, TA, B, TB, &s, &u, mid) < 0 || !isfinite(s) || !isfinite(u)) return -1;
  double kA[3], kB[3];
  if (GI_SrfDirectionCurvature(blend->face[0]->srf, section->contactUV[0], TA, kA) < 0 ||
      GI_SrfDirectionCurvature(blend->face[1]->srf, section->contactUV[1], TB, kB) < 0)
    return -1;
  double *cv = (double *)malloc(6 * 3 * sizeof *cv);
  double *knot = (double *)malloc(10 * sizeof *knot);
  if (!cv || !knot) {
    free(cv);
    free(knot);
    return -2;
  }
  for (int k = 0; k < 3; k++) {
    cv[0 + k] = A[k];
    cv[3 + k] = A[k] + GI_RB_HANDLE * s * TA[k];
    cv[15 + k] = B[k];
    cv[12 + k] = B[k] + GI_RB_HANDLE * u * TB[k];
  }
  AF_SetBezierEndCurvature(3, 6, cv, cv + 3, kA, cv + 6);
  AF_SetBezierEndCurvature(3, 6, cv + 15, cv + 12, kB, cv + 9);
  for (int i = 0; i < 6; i++)
    if (!Finite3(cv + 3 * i)) {
      free(cv);
      free(knot);
      return -1;
    }
  for (int i = 0; i < 10; i++) knot[i] = i < 5 ? 0.0 : 1.0;
  curve->dim = 3;
  curve->is_rat = 0;
  curve->order = 6;
  curve->cv_count = 6;
  curve->cv = cv;
  curve->knot = knot;
  return 0;
}

// Appends a section at the end of the list, whose last section *last
// holds (found on the first call); *last becomes the new one.
static void AppendSection(GI_RbBlend *b, GI_RbSection *s, GI_RbSection **last) {
  if (!*last)
    for (*last = b->sections; *last && (*last)->next;) *last = (*last)->next;
  s->prev = *last;
  s->next = NULL;
  if (*last) (*last)->next = s;
  else b->sections = s;
  *last = s;
}

static void TrySection(GI_RbBlend *b, double t, GI_RbSection **last) {
  GI_RbSection *s = NULL;
  if (b->sectionAt && b->sectionAt(b, t, &s) == 0 && s) AppendSection(b, s, last);
}

int32_t GI_RbBlendStage(GI_RbBlend *blend) {
  if (!blend || !blend->face[0] || !blend->face[1]) return -1;
  if (!blend->spine) {
    double small = AG_TOL_SMALL;
    ag_tol_small(&small);
    AG_CURVE *pA = NULL, *pB = NULL, *spine = NULL;
    if (GI_RbFindSpine(blend->face[0]->srf, blend->face[1]->srf, small, blend->tolerance, &pA, &pB,
                       &spine) != 0)
      return -1;
    ag_db_crv(&pA);
    ag_db_crv(&pB);
    ag_crv_normalize(spine, 1, 1, 1, blend->tolerance);
    blend->spine = spine;
  }
  AG_SPLINE *bs0 = blend->spine->bs0, *bs = bs0;
  if (!bs) return 0;
  GI_RbSection *last = NULL;
  double end = 0;
  do {
    for (AG_CNODE *n = bs->node0; n && n != bs->noden && n->next; n = n->next) {
      const double a = *n->t, b = *n->next->t;
      if (!(b > a)) continue;
      for (int k = 0; k < 3; k++) TrySection(blend, a + k * (b - a) / 3, &last);
    }
    if (bs->noden) end = *bs->noden->t;
    bs = bs->next;
  } while (bs && bs != bs0);
  TrySection(blend, end, &last);
  return 0;
}

int32_t GI_RbFindSpine(AG_SURFACE *srfA, AG_SURFACE *srfB, double smallTol, double tol,
                       AG_CURVE **pcrvA, AG_CURVE **pcrvB, AG_CURVE **spine) {
  if (pcrvA) *pcrvA = NULL;
  if (pcrvB) *pcrvB = NULL;
  if (!spine) return -1;
  *spine = NULL;
  if (!srfA || !srfB) return -1;
  AG_XSS_HEADER *h = ag_bld_xssh(srfA, srfB, smallTol, tol, NULL, NULL, NULL);
  if (!h) return -1;
  int status = 0;
  const int r = ag_xss_3cv(h, NULL, 1, &status);
  int32_t count = 0;
  AG_XSS_CSEG *c = h->cseg0;
  for (AG_XSS_CSEG *k = c; k && count < GI_RB_MAX_SPINE_CURVES;) {
    count++;
    k = k->next == c ? NULL : k->next;
  }
  int32_t result = -1;
  if (r >= 0 && status == 0 && count == 1 && c->crv) {
    *spine = c->crv;
    c->crv = NULL;
    if (pcrvA) {
      *pcrvA = c->pcrvA;
      c->pcrvA = NULL;
    }
    if (pcrvB) {
      *pcrvB = c->pcrvB;
      c->pcrvB = NULL;
    }
    result = 0;
  } else if (r >= 0 && status == 0 && count > 1) {
    GI_Printf("Select edge to blend.");
    int32_t index = -1;
    AG_OB *chosen = NULL;
    GI_ChooseCandidate(count, 0, 0, &index, &chosen);
    // The choice declines in this system; no spine results.
  }
  ag_db_xss_data(h);
  AG_OB *ob = h;
  ag_ob_delete(&ob);
  return result;
}

void GI_RbDeleteRails(GI_RbBlend *blend) {
  if (!blend) return;
  ag_db_crv(&blend->rail[0]);
  ag_db_crv(&blend->rail[1]);
}

int32_t GI_RbBlendIsClosed(const GI_RbBlend *blend) {
  if (!blend || !blend->sections || !blend->spine || !ag_crv_is_closed(blend->spine)) return 0;
  const GI_RbSection *first = blend->sections, *last = first;
  int32_t n = 1;
  for (; last->next; last = last->next) n++;
  if (n < 4) return 0;
  const double tol2 = blend->tolerance * blend->tolerance;
  for (int x = 0; x < 2; x++)
    if (!AF_PointsCoincide(3, first->contact[x], last->contact[x], tol2)) return 0;
  return 1;
}

void GI_RbClampPeriodic(AF_NURB *nurb) {
  AF_ClampNurbEnd(-1, nurb);
  AF_ClampNurbEnd(1, nurb);
}

// One rail through the contacts X of the sections at their rail
// parameters X.  Around a closed blend the last section is the first
// again: the rail is the periodic interpolant of the others over the
// whole period, clamped at the seam, so that it runs on smoothly there.
static AG_CURVE *InterpolateRail(GI_RbBlend *b, int x, int32_t n) {
  const bool closed = GI_RbBlendIsClosed(b) != 0;
  double *knot = (double *)calloc((size_t)n + 4, sizeof *knot);
  double *pts = (double *)malloc((size_t)n * 3 * sizeof *pts);
  if (!knot || !pts) {
    free(knot);
    free(pts);
    return NULL;
  }
  int32_t i = 0;
  for (GI_RbSection *s = b->sections; s; s = s->next, i++) {
    knot[2 + i] = s->railParam[x];
    memcpy(pts + 3 * i, s->contact[x], 3 * sizeof(double));
  }
  AF_INTERP_INPUT in;
  memset(&in, 0, sizeof in);
  in.dim = 3;
  in.stride = 3;
  in.count = closed ? n - 1 : n;
  in.P = pts;
  in.bKnotsAreSet = 1;
  in.is_closed = closed ? 2 : 0;
  in.method[0] = in.method[1] = 2;
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  nurb.knot = knot;
  const int rc = AF_InterpolateNurb(&in, &nurb);
  if (rc == 0 && closed) GI_RbClampPeriodic(&nurb);
  free(pts);
  AG_CURVE *crv = NULL;
  if (rc == 0) {
    AG_SPLINE *bs = NULL;
    if (AF_ConvertNurbToAG_SPLINE(&nurb, &bs) == 0 && bs) {
      crv = ag_crv_from_bs(bs);
      if (!crv) ag_db_bs(&bs);
    }
  }
  if (nurb.knot != knot) free(nurb.knot);
  free(knot);
  free(nurb.cv);
  return crv;
}

int32_t GI_RbRebuildRails(GI_RbBlend *blend) {
  if (!blend) return -1;
  const int32_t n = GI_RbSectionCount(blend);
  if (n < 2) return -1;
  // Turned about an axis the contacts lie on two circles, slid along a
  // line on two lines: the rails are those, else the cubics through the
  // contacts.
  GI_BlendAxis axis;
  double R = 0;
  const int how = GI_RbSlidLine(blend, &axis) ? 2 : GI_RbTurnedAxis(blend, &axis, &R) ? 1 : 0;
  auto rail = [&](int x) {
    return how == 2 ? GI_RbSlidRail(blend, x) : how == 1 ? GI_RbTurnedRail(blend, &axis, R, x) : InterpolateRail(blend, x, n);
  };
  AG_CURVE *a = rail(0);
  AG_CURVE *b = a ? rail(1) : NULL;
  if (!a || !b) {
    ag_db_crv(&a);
    return -1;
  }
  GI_RbDeleteRails(blend);
  blend->rail[0] = a;
  blend->rail[1] = b;
  return 0;
}

int32_t GI_RbBuildRails(GI_RbBlend *blend) {
  if (!blend || GI_RbSectionCount(blend) < 2) return -1;
  for (GI_RbSection *s = blend->sections; s; s = s->next) s->railParam[0] = s->railParam[1] = s->t;
  return GI_RbRebuildRails(blend);
}

void GI_RbFreeBlend(GI_RbBlend *blend) {
  if (!blend) return;
  for (GI_RbSection *s = blend->sections; s;) {
    GI_RbSection *next = s->next;
    FreeSection(&s);
    s = next;
  }
  blend->sections = NULL;
  GI_RbDeleteRails(blend);
  ag_db_crv(&blend->spine);
}
