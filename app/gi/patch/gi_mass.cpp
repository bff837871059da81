// gi_mass.cpp: the mass-property commands volume, polyvolume, area and
// length: the kernel's measurements printed with their error bounds, and
// a point at the centroid of a measured volume.  The integrations
// themselves are the kernel's (ag/ag_mass.h).
#include <math.h>
#include <string.h>

#include "ag/ag_crv_build.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_mass.h"
#include "ag/ag_point.h"
#include "ag/ag_tefx.h"
#include "ag/ag_topo.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_patch.h"
#include "gi/gi_services.h"

// Smallest accuracies the prompts accept, and the largest relative one.
static const double MASS_ACCURACY_MIN = 1e-10;
static const double AREA_REL_MAX = 0.01;
static const double AREA_REL_START = 0.0001;
// The absolute accuracy handed to the area integrations: so loose that
// the relative accuracy decides.
static const double AREA_ABS_ACCURACY = 1e10;
// The most faces or shells polyvolume assembles.
static const int32_t POLYVOLUME_MAX = 128;

int32_t GI_AddPointObject(const double p[3]) {
  AG_POINT *pt = ag_bld_pnt(3, NULL);
  if (!pt) return -1;
  memcpy(pt->array, p, 3 * sizeof(double));
  AG_OB *ob = pt;
  return GI_AddObject(&ob, 0);
}

// The shell goes into a part for the measurement and back out of it
// afterwards, so that deleting the part never deletes the shell.
static void PartRelease(AG_PART **part, AG_SHELL *sh, AG_PART *owner) {
  if (!*part) return;
  (*part)->oshell = NULL;
  sh->owner = owner;
  AG_OB *p = *part;
  ag_ob_delete(&p);
  *part = NULL;
}

// Prints a volume measurement and, with makePoint, adds a point at the
// centroid.  A volume that is not a finite number is as unusable as none.
static void ReportVolume(int rc, const double centroid[3], double volume, double centroidError,
                         double volumeError, int32_t makePoint) {
  if (rc == 2 || volume == 0.0 || !isfinite(volume) || !isfinite(centroid[0]) ||
      !isfinite(centroid[1]) || !isfinite(centroid[2])) {
    GI_Printf("Unable to compute volume of this object.");
    return;
  }
  GI_Printf("Volume:   %g (+/- %g) ", volume, volumeError);
  GI_Printf("Centroid: %g %g %g  (+/- %g) ", centroid[0], centroid[1], centroid[2], centroidError);
  if (!makePoint) return;
  GI_Printf("Creating a point at centroid.");
  GI_AddPointObject(centroid);
}

// The volume and centroid of the shell, reported.
static void MeasureVolume(AG_SHELL *sh, double accuracy, int32_t makePoint) {
  AG_PART *owner = sh->owner;
  AG_PART *part = ag_part_new(sh);
  double centroid[3] = {0, 0, 0}, volume = 0.0, centroidError = 0.0, volumeError = 0.0;
  int rc = 2;
  if (part) rc = ag_volume_centroid(part, accuracy, centroid, &volume, &centroidError, &volumeError);
  PartRelease(&part, sh, owner);
  ReportVolume(rc, centroid, volume, centroidError, volumeError, makePoint);
}

int32_t GI_VolumeCommand(void) {
  GI_BeginAction();
  int32_t makePoint = 1;
  double accuracy = GI_PatchDistanceTolerance();
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = GO_KIND_SHELL;
    go.attributes = FILTER_SHELL_CLOSED;
    go.options = makePoint ? "Nocentroid Tolerance" : "Centroid Tolerance";
    const int32_t r = GetObj(&go);
    if (r == PICK_OPTION && go.option_index == 0) {
      makePoint = !makePoint;
      GI_Printf(makePoint ? "A point will be created at the solid's centroid"
                          : "A point will not be be created at the solid's centroid");
      continue;
    }
    if (r == PICK_OPTION) {
      if (GI_GetNumber("Desired centroid accuracy", GI_BOUND_INCLUSIVE, MASS_ACCURACY_MIN, GI_BOUND_NONE,
                       0.0, 0, 0, 1, &accuracy) != GI_OK)
        break;
      continue;
    }
    if (r != PICK_POINT || !go.picked) break;
    AG_OB *picked = (AG_OB *)go.picked;
    AG_SHELL *sh = NULL, *temporary = NULL;
    AG_FACE *face = NULL;
    if (ag_type(picked) == AG_ID_FACE) {
      face = (AG_FACE *)picked;
      sh = temporary = ag_sh_from_faces(face);
    } else if (ag_type(picked) == AG_ID_SHELL) {
      sh = (AG_SHELL *)picked;
    }
    if (!sh) break;
    if (sh->outer == 0) {
      GI_Printf("Object is not closed, so it does not contain a \"volume\".");
      int32_t yes = 0;
      if (GI_AskYesNo("Do you want to continue anyway?", 1, &yes) != GI_OK || !yes) {
        if (temporary) {
          ag_sh_remove_face(temporary, face);
          AG_OB *t = temporary;
          ag_ob_delete(&t);
        }
        continue;
      }
    }
    GI_HighlightObject(picked);
    MeasureVolume(sh, accuracy, makePoint);
    if (temporary) {
      ag_sh_remove_face(temporary, face);
      AG_OB *t = temporary;
      ag_ob_delete(&t);
    }
    GI_EndAction();
    return 1;
  }
  GI_Printf("*Cancel*");
  GI_EndAction();
  return 0;
}

// Moves the faces of a copy of a picked face or shell onto the end of
// the assembled shell's ring; anything else is deleted.
static void AppendCopyFaces(AG_SHELL *sh, AG_OB *picked) {
  AG_OB *copy = ag_ob_copy(picked);
  if (!copy) return;
  if (ag_type(copy) == AG_ID_FACE) {
    AG_FACE *f = (AG_FACE *)copy;
    f->next = f->prev = f;
    ag_sh_append_face(f, &sh->f);
    return;
  }
  if (ag_type(copy) == AG_ID_SHELL) {
    AG_SHELL *c = (AG_SHELL *)copy;
    AG_FACE *ring = c->f;
    c->f = NULL;
    if (ring) {
      if (!sh->f) {
        sh->f = ring;
      } else {
        AG_FACE *last = sh->f->prev, *ringLast = ring->prev;
        last->next = ring;
        ring->prev = last;
        ringLast->next = sh->f;
        sh->f->prev = ringLast;
      }
    }
  }
  ag_ob_delete(&copy);
}

int32_t GI_PolyvolumeCommand(void) {
  GI_BeginAction();
  AG_OB *picked[POLYVOLUME_MAX];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_SHELL;
  go.min_count = 1;
  go.max_count = POLYVOLUME_MAX;
  go.objects = (void **)picked;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  AG_SHELL *sh = ag_bld_sh(NULL, NULL, NULL, 1, NULL);
  if (!sh) {
    GI_Printf("Unable to compute volume of this object.");
    GI_EndAction();
    return 1;
  }
  for (int32_t i = 0; i < go.count; i++) AppendCopyFaces(sh, picked[i]);
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? NULL : f->next) f->owner = sh;
  sh->outer = 1;
  ag_sh_box_faces(sh);
  AG_PART *part = ag_part_new(sh);
  double centroid[3] = {0, 0, 0}, volume = 0.0, centroidError = 0.0, volumeError = 0.0;
  int rc = 2;
  if (part && sh->f) rc = ag_volume_centroid(part, GI_PatchDistanceTolerance(), centroid, &volume, &centroidError, &volumeError);
  AG_OB *gone = part ? (AG_OB *)part : (AG_OB *)sh;
  ag_ob_delete(&gone);
  ReportVolume(rc, centroid, volume, centroidError, volumeError, 1);
  GI_EndAction();
  return 1;
}

int32_t GI_AreaCommand(void) {
  GI_BeginAction();
  double relative = AREA_REL_START;
  AG_OB *picked = NULL;
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = GO_KIND_FACE | GO_KIND_SHELL;
    go.options = "Accuracy ";
    const int32_t r = GetObj(&go);
    if (r == PICK_OPTION) {
      if (GI_GetNumber("relative accuracy (0.0001 means 4 significant figures)", GI_BOUND_INCLUSIVE,
                       MASS_ACCURACY_MIN, GI_BOUND_INCLUSIVE, AREA_REL_MAX, 0, 0, 1, &relative) != GI_OK)
        break;
      continue;
    }
    if (r == PICK_POINT) picked = (AG_OB *)go.picked;
    break;
  }
  if (!picked) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  GI_HighlightObject(picked);
  double area = -1.0, error = -1.0;
  int rc = 2;
  if (ag_type(picked) == AG_ID_FACE)
    rc = ag_face_area((AG_FACE *)picked, AREA_ABS_ACCURACY, relative, &area, &error);
  else if (ag_type(picked) == AG_ID_SHELL)
    rc = ag_sh_area((AG_SHELL *)picked, AREA_ABS_ACCURACY, relative, &area, &error);
  // The comparison is false for a value that is not a number.
  if (rc != 2 && area > 0.0 && isfinite(area))
    GI_Printf("Area:  %g (+/- %g) ", area, error);
  else
    GI_Printf("Unable to compute the area of this object.");
  GI_EndAction();
  return 1;
}

int32_t GI_LengthCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  AG_OB *picked = (AG_OB *)go.picked;
  GI_HighlightObject(picked);
  const double tol = GI_PatchDistanceTolerance() / 10.0;
  int failures = 0;
  double length = 0.0;
  if (ag_type(picked) == AG_ID_CURVE) length = ag_leng_crv_tol((AG_CURVE *)picked, tol, &failures);
  else if (ag_type(picked) == AG_ID_SPLINE) length = ag_leng_bs_tol((AG_SPLINE *)picked, tol, &failures);
  if (failures == 0 && length > 0.0)
    GI_Printf("Length:   %g (+/- %g) ", length, tol);
  else
    GI_Printf("Unable to compute the length of this curve.");
  GI_EndAction();
  return 1;
}
