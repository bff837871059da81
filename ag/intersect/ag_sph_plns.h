/* ag_sph_plns.h: the planes of a surface's knot iso-lines, made once per
 * surface and shared by every circle a closed-form solver trims against
 * that surface (internal to the kernel). */
#ifndef AG_SPH_PLNS_H
#define AG_SPH_PLNS_H

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xss.h"

/* One iso-line plane: the direction (0 u, 1 v) and knot of the line, a
 * point and the unit normal of its plane. */
struct AG_ISO_PLANE {
  int dir;
  double knot;
  double O[3], N[3];
};

/* The planes of every knot iso-line that does not collapse to a pole,
 * with the domain's width in u and v. */
struct AG_ISO_PLANES {
  std::vector<AG_ISO_PLANE> pl;
  double width[2];
};

/* Fills planes for srf: 1, or 0 when the domain cannot be read. */
int ag_sph_iso_plns(AG_SURFACE *srf, AG_ISO_PLANES *planes);

/* ag_sph_bnd_pts on planes made by ag_sph_iso_plns for srf. */
int ag_sph_bnd_pts_pl(AG_SURFACE *srf, const AG_ISO_PLANES *planes, const double *centre,
                      const double *axis, double r, double stol, AG_CP_LIST *list, int *status);

#endif
