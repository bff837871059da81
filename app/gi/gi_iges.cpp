// gi_iges.cpp: the entry filter and the per-class tidying of IGES import,
// one place for the Open/Merge front end and the readiges command.
#include "gi/gi_iges.h"

#include "ag/ag_box.h"
#include "ag/ag_srf.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo.h"

// Entity types that are never converted on their own.
static const int IGES_TYPE_NULL = 0;
static const int IGES_TYPE_XFORM = 124;
static const int IGES_TYPE_ANNOTATION_FIRST = 300;
static const int IGES_TYPE_ANNOTATION_LAST = 399;
// Entity uses that are converted: geometry, and 3 ("other").
static const int IGES_USE_GEOMETRY = 0;
static const int IGES_USE_OTHER = 3;

int32_t IgesEntryIsImported(const AF_IGES_DE *de) {
  if (!de) return 0;
  if (de->type == IGES_TYPE_NULL || de->type == IGES_TYPE_XFORM) return 0;
  if (de->type >= IGES_TYPE_ANNOTATION_FIRST && de->type <= IGES_TYPE_ANNOTATION_LAST) return 0;
  const int use = (de->status >> IGES_ENTITY_USE_SHIFT) & IGES_STATUS_FIELD_MASK;
  if (use != IGES_USE_GEOMETRY && use != IGES_USE_OTHER) return 0;
  return ((de->status >> IGES_SUBORDINATE_SHIFT) & IGES_STATUS_FIELD_MASK) == 0;
}

// The face's surface cut down to its first loop's parameter box, snapped
// to the surface's knots, then the face in control-polygon lengths.
static void TidyIgesFace(AG_FACE *face) {
  if (!face->srf) return;
  const AG_BOUNDARY *b = face->ob;
  if (b && b->box && b->box->min && b->box->max) {
    double ulo = b->box->min[0], uhi = b->box->max[0], vlo = b->box->min[1], vhi = b->box->max[1];
    if (ag_srf_snap_rect(face->srf, &ulo, &uhi, &vlo, &vhi) == 0) {
      const double uv0[2] = {ulo, vlo}, uv1[2] = {uhi, vhi};
      ag_srf_subrect(uv0, uv1, face->srf);
    }
  }
  ag_face_reparam_cp_len(face);
}

void TidyIgesObject(AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE: ag_bs_normalize((AG_SPLINE *)ob, 1, 1, 0, IGES_TIDY_TOLERANCE); break;
    case AG_ID_CURVE: ag_crv_normalize((AG_CURVE *)ob, 1, 1, 0, IGES_TIDY_TOLERANCE); break;
    case AG_ID_SURFACE: ag_srf_reparam_cp_len((AG_SURFACE *)ob); break;
    case AG_ID_FACE: TidyIgesFace((AG_FACE *)ob); break;
    default: break;
  }
}
