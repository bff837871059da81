// surface_access.cpp: domains, corners, sides and control points of
// in-house surfaces and kernel curves and surfaces.  Readers only: no
// argument checks (the callers pass valid objects) and no messages.
#include "display/surface_access.h"

#include <stdlib.h>
#include <string.h>

// ---- In-house surfaces ----

// One end (0 start, 1 end) of direction dir's domain.
static double NurbSrfEnd(const AF_NURB_SRF *srf, int dir, int end) {
  double t[2] = {0.0, 0.0};
  AF_GetNurbSrfDomain(srf, dir, &t[0], &t[1]);
  return t[end];
}

double SurfaceDomainU(const AF_NURB_SRF *srf) { return NurbSrfEnd(srf, 0, 1) - NurbSrfEnd(srf, 0, 0); }
double SurfaceDomainV(const AF_NURB_SRF *srf) { return NurbSrfEnd(srf, 1, 1) - NurbSrfEnd(srf, 1, 0); }
double SurfaceUMin(const AF_NURB_SRF *srf) { return NurbSrfEnd(srf, 0, 0); }
double SurfaceUMax(const AF_NURB_SRF *srf) { return NurbSrfEnd(srf, 0, 1); }
double SurfaceVMin(const AF_NURB_SRF *srf) { return NurbSrfEnd(srf, 1, 0); }
double SurfaceVMax(const AF_NURB_SRF *srf) { return NurbSrfEnd(srf, 1, 1); }

// The index of the largest basis function at t in one direction.  The
// scratch table holds order x order doubles; orders past the fixed room
// fall back to the heap.
static int32_t LargestBasisIndex(int32_t order, int32_t count, const double *knot, double t) {
  int span = 0;
  AF_GetKnotSpan(order, count, knot, t, 0, 0, &span);
  if (span < 0) span = 0;
  if (span > count - order) span = count - order;
  enum { kFixedOrder = 16 };
  double fixed[kFixedOrder * kFixedOrder];
  double *table = fixed;
  if (order > kFixedOrder) {
    table = (double *)calloc((size_t)order * (size_t)order, sizeof(double));
    if (!table) return span;
  }
  int32_t best = 0;
  if (AF_EvNurbBasis(order, knot + span, t, table) == 0) {
    for (int32_t k = 1; k < order; k++)
      if (table[k] > table[best]) best = k;
  }
  if (table != fixed) free(table);
  return span + best;
}

void SurfaceCVAtParameter(const AF_NURB_SRF *srf, double u, double v, int32_t *i, int32_t *j) {
  *i = LargestBasisIndex(srf->order[0], srf->cv_count[0], srf->knot[0], u);
  *j = LargestBasisIndex(srf->order[1], srf->cv_count[1], srf->knot[1], v);
}

// ---- Kernel curves and surfaces ----

static void KernelDomain(AG_OB *ob, double d[4]) {
  d[0] = d[1] = d[2] = d[3] = 0.0;
  ag_domain(ob, d);
}

// Value k of the kernel's domain array (u min, v min, u max, v max).
static double KernelDomainAt(AG_OB *ob, int k) {
  double d[4];
  KernelDomain(ob, d);
  return d[k];
}

double CurveDomainStart(AG_OB *ob) { return KernelDomainAt(ob, 0); }
double CurveDomainEnd(AG_OB *ob) { return KernelDomainAt(ob, 1); }
double AgSurfaceUMax(AG_OB *srf) { return KernelDomainAt(srf, 2); }
double AgSurfaceVMax(AG_OB *srf) { return KernelDomainAt(srf, 3); }
double AgSurfaceUWidth(AG_OB *srf) { return AgSurfaceUMax(srf) - CurveDomainStart(srf); }
double AgSurfaceVWidth(AG_OB *srf) { return AgSurfaceVMax(srf) - CurveDomainEnd(srf); }

int SurfaceCornerPoint(AG_SURFACE *srf, int32_t useUMax, int32_t useVMax, double p[3]) {
  double d[4];
  KernelDomain(srf, d);
  return ag_eval2_0(useUMax ? d[2] : d[0], useVMax ? d[3] : d[1], srf, p);
}

void SurfaceSideEndpoints(AG_SURFACE *srf, int32_t side, double *u0, double *u1, double *v0,
                          double *v1) {
  double d[4];
  KernelDomain(srf, d);
  const double umin = d[0], vmin = d[1], umax = d[2], vmax = d[3];
  switch (side) {
    case 0:
      *u0 = umin, *u1 = umax, *v0 = vmin, *v1 = vmin;
      break;
    case 1:
      *u0 = umax, *u1 = umax, *v0 = vmin, *v1 = vmax;
      break;
    case 2:
      *u0 = umax, *u1 = umin, *v0 = vmax, *v1 = vmax;
      break;
    default:
      *u0 = umin, *u1 = umin, *v0 = vmax, *v1 = vmin;
      break;
  }
}

int SurfaceSideCorners(AG_SURFACE *srf, int32_t side, double p0[3], double p1[3]) {
  // Corner flags (u max, v max) at the start and end of each side.
  static const int32_t k_Corners[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
  const int32_t *c = k_Corners[side >= 0 && side <= 2 ? side : 3];
  SurfaceCornerPoint(srf, c[0], c[1], p0);
  return SurfaceCornerPoint(srf, c[2], c[3], p1);
}

// ---- Kernel surface control points ----

int32_t SurfaceCVCountU(const AG_SURFACE *srf) { return srf->nu + srf->mu; }

int32_t SurfaceCVCountV(const AG_SURFACE *srf) { return srf->mv + srf->nv; }

AG_SNODE *SurfaceNodeAt(const AG_SURFACE *srf, int32_t i, int32_t j) {
  if (i < 0 || i >= SurfaceCVCountU(srf) || j < 0 || j >= SurfaceCVCountV(srf)) return NULL;
  AG_SNODE *n = srf->node0;
  for (int32_t k = 0; n && k < i; k++) n = n->unext;
  for (int32_t k = 0; n && k < j; k++) n = n->vnext;
  return n;
}

double *SurfaceCVPointArray(const AG_SURFACE *srf) {
  const int32_t nu = SurfaceCVCountU(srf), nv = SurfaceCVCountV(srf);
  if (nu <= 0 || nv <= 0) return NULL;
  double *p = (double *)malloc((size_t)nu * (size_t)nv * 3 * sizeof(double));
  if (!p) return NULL;
  AG_SNODE *row = srf->node0;
  for (int32_t j = 0; j < nv; j++, row = row ? row->vnext : NULL) {
    AG_SNODE *n = row;
    for (int32_t i = 0; i < nu; i++, n = n ? n->unext : NULL) {
      double *q = p + 3 * ((size_t)j * (size_t)nu + (size_t)i);
      if (n && n->Pw) memcpy(q, n->Pw, 3 * sizeof(double));
      else q[0] = q[1] = q[2] = 0.0;
    }
  }
  return p;
}
