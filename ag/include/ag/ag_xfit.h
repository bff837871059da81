/* ag_xfit.h: support of the intersection engines: level-function patches
 * (plane sections, silhouettes, reflection lines) built exactly from a
 * bi-Bezier patch, and the monotone pieces of a spline along a direction.
 * The engines reach these directly; nothing here calls the error hook
 * unless its comment says so. */
#ifndef AG_AG_XFIT_H
#define AG_AG_XFIT_H

struct AG_SURFACE;
struct AG_SPLINE;
struct AG_CNODE;

/* ------------------------------------------------------------------------
 * Level-function patches.  Each reads the first (mu+1)(mv+1) control
 * points of a surface (coordinates dim, dim + 1 with the weight last when
 * rational; a rational patch is read as homogeneous) and answers a new
 * one-span Bezier patch on [0, 1]^2 that the caller deletes; null when an
 * input is missing, the grid is short, or an allocation fails.  Cursors
 * are left at node0.
 * ------------------------------------------------------------------------ */
/* Every control point of S becomes a copy of x (all its stored doubles). */
void ag_srf_set_all_cp(AG_SURFACE *S, const double *x);

/* The hodograph in u: P(i+1, j) - P(i, j) over every stored coordinate,
 * the u derivative divided by mu, of degrees (mu - 1, mv) (kept at 1 when
 * mu is 1, the difference line then doubled); S's dimension and rational
 * flags.  ag_srf_dv the same in v. */
AG_SURFACE *ag_srf_du(AG_SURFACE *S);
AG_SURFACE *ag_srf_dv(AG_SURFACE *S);

/* Adds s times the Bernstein product of A's component ia and B's component
 * ib into Q's component iq; a component index at or beyond a patch's
 * coordinates stands for the constant 1.  Nothing when Q's degrees are not
 * the sums of A's and B's or iq is beyond Q. */
void ag_srf_bez_prod_acc(AG_SURFACE *A, int ia, AG_SURFACE *B, int ib, double s,
                         AG_SURFACE *Q, int iq);

/* A polynomial 3D patch whose value is (Su x Sv)/(mu mv) for a polynomial
 * S and W^4 (xu x xv)/(mu mv) for a rational one (x the rational point):
 * a positive multiple of the normal.  Null unless S has dimension 3. */
AG_SURFACE *ag_srf_nrm_srf(AG_SURFACE *S);

/* The scalar patch plane . P(i, j) over all stored coordinates, S's
 * degrees: for a homogeneous S and (n, -n.p) the weight times the signed
 * distance to the plane through p with unit normal n. */
AG_SURFACE *ag_srf_plane_dist_srf(AG_SURFACE *S, const double *plane);

/* The silhouette function for e = (e0, e1, e2, e3), a view direction
 * (e3 = 0) or an eye point (e3 = 1): with X the point part and W the weight
 * (1 when polynomial), e.(W (Xu x Xv) + Wv (X x Xu) + Wu (Xv x X)) -
 * e3 X.(Xu x Xv) over mu mv.  Degrees (2mu - 1, 2mv - 1) for a polynomial
 * S with e3 = 0, else (3mu - 1, 3mv - 1).  Null unless S has dimension 3. */
AG_SURFACE *ag_srf_horizon_fn_srf(AG_SURFACE *S, const double *e);

/* The record of the reflection-line function. */
struct AG_SRF_REFLECT {
  const double *view;    /* view direction, 3 doubles */
  const double *light;   /* light direction, 3 doubles */
  const double *cosine;  /* cosine c of the reflected angle */
};
/* 2 (N.V)(N.L) - (V.L + c)|N|^2 with N the normal patch and V, L the unit
 * view and light directions, its box set.  Null (nothing allocated) when
 * either direction is too short to normalise, and as above. */
AG_SURFACE *ag_srf_reflect_fn_srf(AG_SURFACE *S, const AG_SRF_REFLECT *rec);

#endif
