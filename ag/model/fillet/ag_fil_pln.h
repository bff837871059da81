/* ag_fil_pln.h: planes whose parametrisation is affine and the exact
 * sections of surfaces with parallel straight rulings by them, for the
 * fillet sources only. */
#ifndef ZT_AG_FIL_PLN_H
#define ZT_AG_FIL_PLN_H

#include "ag/ag.h"

/* A plane of degree 1 by 1, one span each way, polynomial, whose corners
 * make a parallelogram: S(u, v) = O + s Eu + t Ev with s, t the parameters'
 * fractions of the domain [u0, u1] x [v0, v1]; N the unit normal. */
struct AG_FIL_PLN {
  double u0, u1, v0, v1;
  double O[3], Eu[3], Ev[3], N[3];
  double uu, uv, vv, det;
};

/* 1 when S is such a plane (p filled), else 0. */
int ag_fil_pln_affine(AG_SURFACE *S, AG_FIL_PLN *p);
/* The plane's (u, v) of a point in it. */
void ag_fil_pln_uv(const AG_FIL_PLN *p, const double *X, double *uv);

/* The section of S by the affine plane pln, when S is degree 1 in u over
 * one span whose two u-rows are translates of each other (parallel
 * rulings, the same weights), one span in v, and the plane cuts every
 * ruling inside S and inside its own rectangle: the 3D curve (the first row moved along the rulings
 * into the plane: same degree and weights), its parameter curve on the
 * plane (the affine image) and on S ((u(v), v), one degree up), all over
 * S's v-domain and running along nS x nP (the surfaces' own normals), as
 * the surface intersection of the plane with S runs.
 * 1 made (the three curves are the caller's); 0 when the shapes do not
 * hold or the section is tangential (nothing made); -1 out of memory. */
int ag_fil_pln_section(AG_SURFACE *pln, AG_SURFACE *S, AG_CURVE **crv, AG_CURVE **pcrv_pln,
                       AG_CURVE **pcrv_s);

/* The mitre of two surfaces with straight rulings that ag_fil_pln_section
 * takes, rolled off one plane with their axes crossing at K (two equal
 * fillets carried on past a corner): the plane through K whose normal
 * bisects the rulings and parts Pa from Pb (the other bisecting plane
 * holds both, or neither parts them) cuts both in one curve when they are
 * mirror images in it.  Then its section of each, as ag_fil_pln_section
 * gives it: the 3D curve and the parameter curve on sa, and on sb, each
 * pair running together.  1 made (the four curves are the caller's); 0
 * when the shapes do not hold or the sections are not one curve (nothing
 * made); -1 out of memory. */
int ag_fil_mitre_section(AG_SURFACE *sa, AG_SURFACE *sb, const double *K, const double *Pa,
                         const double *Pb, AG_CURVE **crv_a, AG_CURVE **pcrv_a, AG_CURVE **crv_b,
                         AG_CURVE **pcrv_b);

#endif
