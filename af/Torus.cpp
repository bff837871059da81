/* Torus.cpp: the torus record's initialiser.  The surface of a torus is
 * built elsewhere, with the other primitive surfaces. */
#include <string.h>

#include "af_check.h"

/* A full torus about the z axis with the identity placement.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_InitTorus(double min_radius, double maj_radius, AF_TORUS *pTorus) {
  AF_CHECK(!(!pTorus));
  memset(pTorus, 0, sizeof *pTorus);
  AF_IdentityXform(pTorus->placement);
  pTorus->min_radius = min_radius;
  pTorus->maj_radius = maj_radius;
  return 0;
}
