/* ag_xss_spec.cpp: the special-case dispatch the surface/surface engine
 * runs before its general method: a cheap box rejection, coincident
 * analytic surfaces as an overlap, then the closed-form solver of the
 * pair's kinds.  The solvers themselves live in the ag_x_*.cpp files. */
#include "ag/ag.h"
#include "ag/ag_xss.h"

int ag_srf_box_ovlp(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol) {
  if (!srfA || !srfB) return 0;
  const AG_MMBOX *a = srfA->box, *b = srfB->box;
  if (!a || !b || !a->min || !b->min) return 1;
  const int dim = srfA->dim < srfB->dim ? srfA->dim : srfB->dim;
  if (!ag_box_overlap_tol(a, b, tol, dim)) return 0;
  if (dim != 3) return 1;
  // A planar patch must pass through (or near) the other's box: this
  // rejects the many pairs whose boxes overlap only because one of them
  // is flat and lies beside the other.
  double P[3], N[3];
  if (ag_srf_is_planar(srfA, AG_XSS_TOL, P, N) && !ag_box_plane_meet(P, N, b, tol + AG_XSS_TOL))
    return 0;
  if (ag_srf_is_planar(srfB, AG_XSS_TOL, P, N) && !ag_box_plane_meet(P, N, a, tol + AG_XSS_TOL))
    return 0;
  return 1;
}

static int planar_type(int t) { return t == AG_SRF_PLANE || t == AG_SRF_PLNQUAD; }

int ag_xss_spec_ovl(AG_XSS_3D_HEADER *xh, double tol, int *status) {
  *status = 0;
  if (!xh || !ag_srf_box_ovlp(xh->srfA, xh->srfB, tol)) return 0;
  const int tA = ag_srf_type(xh->srfA), tB = ag_srf_type(xh->srfB);
  const int kinds = (tA >= AG_SRF_PLANE && tA <= AG_SRF_TORUS) || tA == AG_SRF_PLNQUAD;
  const int kindsB = (tB >= AG_SRF_PLANE && tB <= AG_SRF_TORUS) || tB == AG_SRF_PLNQUAD;
  if (!kinds || !kindsB) return 0;
  if (planar_type(tA) ? !planar_type(tB) : tA != tB) return 0;
  double dist = 0.0;
  const int same = ag_xss_spec_same(xh->srfA, xh->srfB, tol, &dist, status);
  if (*status || same != 1) return 0;
  return ag_xss_spec_finish(xh, tol, status);
}

/* ------------------------------------------------------------------------
 * The pair table
 * ------------------------------------------------------------------------ */
typedef int (*AG_XSS_SOLVER)(AG_XSS_3D_HEADER *xh, int swap, int *status);

/* The solvers without a swap flag, in the table's shape. */
static int x_pln_pln(AG_XSS_3D_HEADER *xh, int, int *status) { return ag_x_pln_pln(xh, status); }
static int x_sph_sph(AG_XSS_3D_HEADER *xh, int, int *status) { return ag_x_sph_sph(xh, status); }
static int x_cyl_cyl(AG_XSS_3D_HEADER *xh, int, int *status) { return ag_x_cyl_cyl(xh, status); }

struct AG_XSS_CASE {
  AG_XSS_SOLVER solve; /* null: not a closed-form pair */
  int swap;            /* 1 when the solver's first surface is srfB */
};

/* Row and column of a type in the table: plane, planar quad, cylinder,
 * cone, sphere; -1 for the kinds never dispatched. */
static int slot(int t) {
  switch (t) {
    case AG_SRF_PLANE: return 0;
    case AG_SRF_PLNQUAD: return 1;
    case AG_SRF_CYLINDER: return 2;
    case AG_SRF_CONE: return 3;
    case AG_SRF_SPHERE: return 4;
    default: return -1;
  }
}

/* tA in the rows, tB in the columns.  A planar quad is only known to be
 * flat and four-sided, so it meets the curved kinds through the general
 * engine, except the sphere, whose solver needs only the plane. */
static int x_cne_cne(AG_XSS_3D_HEADER *xh, int, int *status) { return ag_x_cne_cne(xh, status); }

static const AG_XSS_CASE kCases[5][5] = {
    /* PLANE */ {{x_pln_pln, 0}, {x_pln_pln, 0}, {ag_x_cyl_pln, 1}, {ag_x_cne_pln, 1},
                 {ag_x_sph_pln, 1}},
    /* PLNQUAD */ {{x_pln_pln, 0}, {x_pln_pln, 0}, {nullptr, 0}, {nullptr, 0}, {ag_x_sph_pln, 1}},
    /* CYLINDER */ {{ag_x_cyl_pln, 0}, {nullptr, 0}, {x_cyl_cyl, 0}, {ag_x_cyl_cne, 0},
                    {ag_x_sph_cyl, 1}},
    /* CONE */ {{ag_x_cne_pln, 0}, {nullptr, 0}, {ag_x_cyl_cne, 1}, {x_cne_cne, 0},
                {ag_x_sph_cne, 1}},
    /* SPHERE */ {{ag_x_sph_pln, 0}, {ag_x_sph_pln, 0}, {ag_x_sph_cyl, 0}, {ag_x_sph_cne, 0},
                  {x_sph_sph, 0}},
};

int ag_xss_spec(AG_XSS_3D_HEADER *xh, double tol, int *status) {
  *status = 0;
  if (!xh || !xh->srfA || !xh->srfB) return 0;
  // The boxes first: most pairs the engine offers are apart, and that
  // answer must not cost a type lookup.
  if (!ag_srf_box_ovlp(xh->srfA, xh->srfB, tol)) return 0;
  const int ovl = ag_xss_spec_ovl(xh, AG_XSS_TOL, status);
  if (ovl || *status) return ovl;
  const int a = slot(ag_srf_type(xh->srfA)), b = slot(ag_srf_type(xh->srfB));
  if (a < 0 || b < 0) return 0;
  const AG_XSS_CASE &c = kCases[a][b];
  if (!c.solve) return 0;
  return c.solve(xh, c.swap, status);
}
