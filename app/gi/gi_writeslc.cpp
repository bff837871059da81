// gi_writeslc.cpp: the writeslc command: a closed shell or face sliced by
// planes parallel to the construction plane, the closed section contours
// written as an SLC contour file through the in-house SLC writer.  Heights
// and coordinates are taken in the construction plane's frame and scaled
// into SLC units.  The answers are kept as the next run's defaults.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_list.h"
#include "ag/ag_tefx.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "shell/console.h"

// The answers of the last run.
static double s_SlcInterval = 0.0;
static double s_SlcDeviation = 0.0;
static int32_t s_SlcUnit = 1;  // 1 inches, 2 millimetres
static double s_SlcScale = 1.0;

// The writer's settings the command fills (besides the file, unit and
// deviation).
static const char k_SlcPackage[] = "Alder Ford SLC IO";
static const double SLC_LONG_CHORD = 1e10;
static const double SLC_RELATIVE_DEVIATION = 0.03125;
static const int SLC_MAX_DEPTH = 8;
// The interval is at least this many distance tolerances.
static const double SLC_MIN_INTERVAL_TOLERANCES = 5.0;
// The kernel's cancel code of a section.
static const int SLC_KERNEL_CANCEL = -32102;
// The filter condition of the pick: a closed shell.
static const uint32_t SLC_CLOSED_SHELL = 0x8000000;

static int32_t SlcCancel(void) {
  GI_Printf("*Cancel*");
  GI_EndAction();
  return 0;
}

// 1 when the object can be sliced into closed contours.
static int32_t SlcObjectIsClosed(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_FACE) return ag_face_naked_te((AG_FACE *)ob, 1) == 0;
  if (ag_type(ob) == AG_ID_SHELL) return ((AG_SHELL *)ob)->outer != 0;
  return 0;
}

// Picks until a closed object comes.  The object, or null when cancelled.
static AG_OB *SlcPickClosed(void) {
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Select closed shell";
    go.kinds = GO_KIND_SHELL;
    go.attributes = SLC_CLOSED_SHELL;
    if (GetObj(&go) != PICK_POINT || !go.picked) return NULL;
    AG_OB *ob = (AG_OB *)go.picked;
    if (SlcObjectIsClosed(ob)) return ob;
    GI_Printf("This shell is not closed. Please select a closed shell or closed face.");
  }
}

// World to construction-plane coordinates, scaled by k.
static void SlcFrame(const double O[3], const double X[3], const double Y[3], const double Z[3], double k,
                     AF_XFORM M) {
  const double *axes[3] = {X, Y, Z};
  for (int r = 0; r < 3; r++) {
    const double *a = axes[r];
    M[r][0] = k * a[0], M[r][1] = k * a[1], M[r][2] = k * a[2];
    M[r][3] = -k * (a[0] * O[0] + a[1] * O[1] + a[2] * O[2]);
  }
  M[3][0] = M[3][1] = M[3][2] = 0.0;
  M[3][3] = 1.0;
}

// The signed area of the buffered polygon, its closing edge included.
static double SlcBufferArea(const AF_SLC_INFO *info) {
  double sum = 0.0;
  const int n = info->point_count;
  for (int i = 0; i < n; i++) {
    const float *p = info->points + 2 * i, *q = info->points + 2 * ((i + 1) % n);
    sum += ((double)p[0] - q[0]) * ((double)p[1] + q[1]);
  }
  return 0.5 * sum;
}

// One closed chain into the writer's buffer at height z.  0; an in-house
// error code.
static int SlcTessellateChain(const AG_CURVE *c, const AF_XFORM M, double z, AF_SLC_INFO *info) {
  info->point_count = 0;
  const AG_SPLINE *bs = c->bs0;
  for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next) {
    AF_NURB n;
    int rc = AF_ConvertAG_SPLINEToNurb(bs, &n);
    if (rc) return rc;
    rc = AF_XformNurb(M, &n);
    if (rc >= 0) {
      // The control points are homogeneous: the height goes in weighed.
      const int stride = n.dim + n.is_rat;
      for (int k = 0; k < n.cv_count && n.dim >= 3; k++) {
        double *cv = n.cv + (size_t)k * stride;
        cv[2] = n.is_rat ? z * cv[n.dim] : z;
      }
      rc = AF_SLC_TessellateCurve(&n, info);
    }
    free(n.cv);
    free(n.knot);
    if (rc < 0) return rc;
  }
  return 0;
}

struct SlcRun {
  AF_SLC_INFO info;
  const char *unitName;  // "inches" or "millimeters"
  int32_t headerWritten;
  double lastZ;
};

// The curves of the list, taken over from it (the list keeps the rest).
static int32_t SlcTakeCurves(AG_LIST *list, AG_CURVE ***curves) {
  *curves = NULL;
  if (!list || list->length < 1 || !list->link0) return 0;
  AG_CURVE **out = (AG_CURVE **)calloc((size_t)list->length, sizeof *out);
  if (!out) return -1;
  int32_t n = 0;
  AG_LINK *l = list->link0;
  for (int32_t i = 0; l && i < list->length; i++, l = l->next) {
    if (ag_type(l->ob) == AG_ID_CURVE && l->flag) {
      out[n++] = (AG_CURVE *)l->ob;
      l->flag = 0;
    }
    if (l->next == list->link0) break;
  }
  *curves = out;
  return n;
}

// One level: its contours written as a layer.  0; an in-house error code
// or the kernel's cancel code.
static int SlcLevel(AG_OB *ob, const double O[3], const double N[3], double h, double k, double s,
                    const AF_XFORM M, double t, SlcRun *run) {
  const double P[3] = {O[0] + h * N[0], O[1] + h * N[1], O[2] + h * N[2]};
  const double z = h * k;
  AG_LIST *list = NULL;
  const int sect = ag_ob_plane_section(ob, P, N, t, &list);
  if (sect == SLC_KERNEL_CANCEL) {
    AG_OB *l = list;
    if (l) ag_ob_delete(&l);
    return SLC_KERNEL_CANCEL;
  }
  AG_CURVE **curves = NULL;
  const int32_t n = sect < 0 ? 0 : SlcTakeCurves(list, &curves);
  int rc = 0;
  const int chains = n > 0 ? ag_crvs_chain(n, curves, 2 * t, 1) : 0;
  if (chains > 0) {
    if (!run->headerWritten) {
      rc = AF_SLC_WriteHeader(&run->info);
      if (!rc) rc = AF_SLC_AddSampling(z, k * s, 0.0, &run->info);
      run->headerWritten = 1;
    }
    if (!rc) rc = AF_SLC_BeginLayer(z, &run->info);
    run->lastZ = z;
    for (int i = 0; i < chains && !rc; i++) {
      if (!curves[i]) continue;
      if (curves[i]->form == 0) {
        ConsolePrint("Skipping open contour.  ");
        continue;
      }
      rc = SlcTessellateChain(curves[i], M, z, &run->info);
      if (rc || run->info.point_count < 3) continue;
      GI_Printf("  Contour area = %g square %s.", SlcBufferArea(&run->info), run->unitName);
      rc = AF_SLC_WriteBoundary(run->info.point_count, run->info.points, &run->info);
    }
  }
  for (int32_t i = 0; i < n; i++)
    if (curves[i]) ag_db_crv(&curves[i]);
  free(curves);
  AG_OB *l = list;
  if (l) ag_ob_delete(&l);
  return rc;
}

int32_t GI_WriteslcCommand(void) {
  GI_BeginAction();
  double t = AG_DISTANCE_TOL;
  ag_tol_dist(&t);
  AG_OB *ob = SlcPickClosed();
  if (!ob) return SlcCancel();
  double O[3], X[3], Y[3], Z[3];
  GI_GetCPlane(O, X, Y, Z);
  GI_HighlightObject(ob);
  double bmin[3], bmax[3];
  if (ag_box_get(ob, bmin, bmax) != 0) return SlcCancel();
  const double minInterval = SLC_MIN_INTERVAL_TOLERANCES * t;
  if (s_SlcInterval < minInterval) s_SlcInterval = minInterval;
  double s = s_SlcInterval;
  if (GI_GetDistance("Contour interval (in model space units)", NULL, GI_BOUND_INCLUSIVE, minInterval,
                     GI_BOUND_NONE, 0.0, 0, 1, &s) != 0)
    return SlcCancel();
  s_SlcInterval = s;
  double lo = 0.0, hi = 0.0;
  AF_GetBoxRangeAlongVector(O, Z, bmin, bmax, &lo, &hi);
  lo = floor((lo - s) / s);
  hi = ceil((hi + s) / s);
  const double levels = hi - lo + 1;
  GI_Printf("There will be at most %g contour levels.", levels);
  // The level loop counts in 32 bits.
  if (!(levels >= 1 && levels <= (double)INT32_MAX - 1) || lo < INT32_MIN || hi > INT32_MAX) return SlcCancel();
  // The chordal deviation.
  double dev = s_SlcDeviation > 0.0 ? s_SlcDeviation : s;
  if (dev < t) dev = t;
  if (GI_GetNumber("Maximum chordal deviation (in model space units)", GI_BOUND_INCLUSIVE, t, GI_BOUND_NONE, 0.0,
                   0, 0, 1, &dev) != 0)
    return SlcCancel();
  s_SlcDeviation = dev;
  static const char *const k_Units[] = {"Inches", "Millimeters"};
  int32_t unit = s_SlcUnit == 2 ? 1 : 0;
  if (GI_ChooseWord("SLC export unit system", 2, k_Units, 1, &unit) != 0) return SlcCancel();
  s_SlcUnit = unit == 1 ? 2 : 1;
  GI_Printf("The model's bounding box is %g X %g X %g (model space units).", bmax[0] - bmin[0], bmax[1] - bmin[1],
            bmax[2] - bmin[2]);
  double k = s_SlcScale;
  const char *scalePrompt = s_SlcUnit == 2 ? "Scale (model space units per SLC millimeter)"
                                           : "Scale (model space units per SLC inch)";
  if (GI_GetNumber(scalePrompt, GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1, &k) != 0) return SlcCancel();
  s_SlcScale = k;
  AF_XFORM M;
  SlcFrame(O, X, Y, Z, k, M);
  char path[GI_FILE_NAME_SIZE];
  FILE *file = NULL;
  if (GI_GetSaveFile("SLC export file name", NULL, "slc", 1, path, &file) != 0) return SlcCancel();
  SlcRun run;
  memset(&run, 0, sizeof run);
  run.unitName = s_SlcUnit == 2 ? "millimeters" : "inches";
  run.info.pFile = file;
  run.info.unit = s_SlcUnit;
  snprintf(run.info.package, sizeof run.info.package, "%s", k_SlcPackage);
  run.info.chord_deviation = k * dev;
  run.info.short_chord = 2 * k * t;
  run.info.long_chord = SLC_LONG_CHORD;
  run.info.relative_deviation = SLC_RELATIVE_DEVIATION;
  run.info.max_depth = SLC_MAX_DEPTH;
  int rc = 0;
  for (int64_t j = (int64_t)lo; j <= (int64_t)hi && !rc; j++) {
    const double h = (double)j * s;
    const double P[3] = {O[0] + h * Z[0], O[1] + h * Z[1], O[2] + h * Z[2]};
    double near = 0.0, far = 0.0;
    AF_GetBoxRangeAlongVector(P, Z, bmin, bmax, &near, &far);
    if (near > 0.0 || far < 0.0) continue;
    ConsolePrint("Computing contour at %g (SLC z = %g %s)  ", h, h * k, run.unitName);
    rc = SlcLevel(ob, O, Z, h, k, s, M, t, &run);
  }
  // A cancelled section leaves the file as far as it was written, without
  // its closing records; a failed write leaves no file.
  if (run.headerWritten && rc != SLC_KERNEL_CANCEL) {
    const int end = AF_SLC_Finish(run.lastZ, &run.info);
    if (!rc) rc = end;
  }
  AF_FreeVector(&run.info.points);
  const int closed = fclose(file);
  if (rc || closed != 0) {
    if (rc != SLC_KERNEL_CANCEL) remove(path);
    return SlcCancel();
  }
  GI_EndAction();
  return 1;
}
