/* POLYCRV.cpp: the 2D polycurve record of lines, arcs and circles that the
 * drawing importers fill: its arrays and the size of the NURBS curve it
 * converts to. */
#include <limits.h>
#include <stdlib.h>

#include "af_check.h"

/* Allocates, or reallocates to the capacities when already present, the
 * type codes and the points (each only when its capacity is above 0).
 * Returns 0, AF_OUT_OF_MEMORY (reported; a refused array keeps its old
 * block) or AF_ILLEGAL_INPUT. */
int AF_CreatePolycrv(AF_POLYCRV *pCrv) {
  AF_CHECK(!(!pCrv));
  if (pCrv->type_capacity > 0) {
    void *p = realloc(pCrv->segment_type, (size_t)pCrv->type_capacity);
    if (!p) {
      AF_Error(__FILE__, __LINE__, "AF_CreatePolycrv");
      return AF_OUT_OF_MEMORY;
    }
    pCrv->segment_type = static_cast<unsigned char *>(p);
  }
  if (pCrv->point_capacity > 0) {
    void *p = realloc(pCrv->points, (size_t)pCrv->point_capacity * 2 * sizeof(double));
    if (!p) {
      AF_Error(__FILE__, __LINE__, "AF_CreatePolycrv");
      return AF_OUT_OF_MEMORY;
    }
    pCrv->points = static_cast<double *>(p);
  }
  return 0;
}

/* Frees both arrays and nulls them.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_FreePolycrv(AF_POLYCRV *pCrv) {
  AF_CHECK(!(!pCrv));
  free(pCrv->points);
  pCrv->points = nullptr;
  free(pCrv->segment_type);
  pCrv->segment_type = nullptr;
  return 0;
}

/* Sets dim, is_rat, order and cv_count of pNurb for the curve that the
 * polycurve converts to: 2D, rational when an arc or rational piece occurs,
 * of the highest order a segment needs, with one cv plus those counted per
 * segment.  Returns 0; -1 for an illegal type code (reported) or a count
 * beyond an int (reported); AF_ILLEGAL_INPUT. */
int AF_GetPolycrvPointCount(const AF_POLYCRV *pCrv, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->dim = pNurb->is_rat = pNurb->order = pNurb->cv_count = 0;
  AF_CHECK(!(!pCrv));
  AF_CHECK(!(pCrv->segment_count < 0 || !pCrv->segment_type));
  int is_rat = 0, order = 2;
  long long cv_count = 1;
  for (int s = 0; s < pCrv->segment_count; s++) {
    const int code = pCrv->segment_type[s];
    int cvs, need_order;
    if (code == 0) {
      cvs = 1;
      need_order = 2;
    } else if (code <= 3) {
      cvs = 8; /* an arc may take four spans */
      need_order = 3;
      is_rat = 1;
    } else if (code == 4) {
      cvs = 2;
      need_order = 3;
      is_rat = 1;
    } else if (code >= 0x80) {
      cvs = code - 0x7f;
      need_order = code - 0x7e;
    } else {
      AF_Error(__FILE__, __LINE__, "AF_GetPolycrvPointCount: illegal type value.");
      return -1;
    }
    if (need_order > order) order = need_order;
    cv_count += cvs;
  }
  if (cv_count > INT_MAX) {
    AF_Error(__FILE__, __LINE__, "AF_GetPolycrvPointCount: too many control points.");
    return -1;
  }
  pNurb->dim = 2;
  pNurb->is_rat = is_rat;
  pNurb->order = order;
  pNurb->cv_count = (int)cv_count;
  return 0;
}
