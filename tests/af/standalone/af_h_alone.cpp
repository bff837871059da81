/* af_h_alone.cpp: compiled in the build only to show that the library's
 * public header stands alone: it is the first and only include, and the
 * library's source folder with its internal headers is out of reach of a
 * target that merely links the library. */
#include "af/af.h"

#if defined(__has_include)
#if __has_include("af_check.h") || __has_include("mesh_internal.h")
#error "the NURBS library's internal headers are visible to its users"
#endif
#endif

/* Uses a record, a constant and a prototype of each kind so that the
 * header's declarations are all parsed and type-checked. */
int AF_HeaderStandsAlone(void);
int AF_HeaderStandsAlone(void) {
  AF_NURB curve;
  double cv[4] = {0.0, 0.0, 1.0, 0.0}, knot[2] = {0.0, AF_PI};
  AF_InitNurb(2, 0, 2, 2, cv, knot, &curve);
  AF_XFORM xform;
  AF_IdentityXform(xform);
  return AF_XformNurb(xform, &curve) == AF_SUCCESS ? 0 : 1;
}
