// gi_measure.cpp: measure puts points on a curve a fixed arc length apart
// from the end nearer the pick, divide at equal arc-length fractions; one
// worker runs both and the pick's option word switches between them.  The
// last length and count are the next run's defaults.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"

// The answers of the last run: no length yet (0), two segments.
static double s_MeasureLength = 0.0;
static double s_DivideCount = 2.0;

// Counts past this are refused before anything is allocated.
static const int64_t k_MaxFractions = (int64_t)1 << 40;

int64_t GI_MeasureFractionCount(double f, int64_t max) {
  if (!(f > 0.0) || max < 1) return -1;
  // The fractions are k f for k = 1, 2, ... while below 1: about 1 / f of
  // them, settled exactly on the products the points are made from.
  const double estimate = ceil(1.0 / f) - 1.0;
  int64_t n = estimate < 1.0 ? 1 : estimate > (double)k_MaxFractions ? k_MaxFractions : (int64_t)estimate;
  while (n < k_MaxFractions && (double)(n + 1) * f < 1.0) n++;
  while (n > 1 && (double)n * f >= 1.0) n--;
  return n < max ? n : max;
}

// The points at the fractions of arc length, added.  0; -1 when the
// arrays cannot be had or the lengths fail.
static int32_t AddArcLengthPoints(const AF_NURB *c, double t0, double t1, double f, int64_t count) {
  if (count < 1 || count > GI_MEASURE_MAX_POINTS) return -1;
  double *s = (double *)malloc((size_t)count * 2 * sizeof(double));
  if (!s) return -1;
  double *t = s + count;
  for (int64_t k = 0; k < count; k++) s[k] = (double)(k + 1) * f;
  const int rc = AF_ArcLengthPointsOnNurb(c, t0, t1, (int)count, s, GI_MEASURE_TOLERANCE, t, NULL);
  if (rc < 0) {
    free(s);
    return -1;
  }
  for (int64_t k = 0; k < count; k++) {
    AG_POINT *pt = ag_bld_pnt(3, NULL);
    if (!pt) break;
    if (AF_EvNurbPoint(c, 0, t[k], pt->array) < 0) {
      AG_OB *o = pt;
      ag_ob_delete(&o);
      continue;
    }
    AG_OB *o = pt;
    GI_AddObject(&o, 0);
  }
  free(s);
  return 0;
}

int32_t MeasureOrDivideCurve(int32_t mode) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  for (;;) {
    go.options = mode ? "Divide" : "Measure";
    const int32_t r = GetObj(&go);
    if (r == PICK_OPTION) {
      mode = !mode;
      continue;
    }
    if (r != PICK_POINT) return r;
    if (go.picked) break;
  }
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs((AG_OB *)go.picked, &bs) != 0 || !bs) return -1;
  AF_NURB c;
  memset(&c, 0, sizeof c);
  const int conv = AF_ConvertAG_SPLINEToNurb(bs, &c);
  ag_ob_delete_as(&bs);
  if (conv != 0) return -1;
  double t0 = 0, t1 = 0;
  AF_GetKnotDomain(c.order, c.cv_count, c.knot, &t0, &t1);
  double f = 0.0;
  int64_t max = 0;
  int32_t result = 0;
  if (!mode) {
    double n = s_DivideCount;
    result = GI_GetNumber("Number of segments", GI_BOUND_INCLUSIVE, 2.0, GI_BOUND_NONE, 0.0, 0, 1, 1, &n);
    if (result == 0) {
      s_DivideCount = n;
      f = 1.0 / n;
      max = n - 1.0 > (double)k_MaxFractions ? k_MaxFractions : (int64_t)(n - 1.0);
    }
  } else {
    double t = t0;
    if (AF_EvNurbClosestPoint(1, &c, t0, t1, go.picked_point, &t) >= 0 && fabs(t1 - t) < fabs(t - t0)) {
      AF_ReverseNurb(&c);
      AF_GetKnotDomain(c.order, c.cv_count, c.knot, &t0, &t1);
    }
    double L = 0.0;
    if (AF_LengthNurb(&c, t0, t1, GI_MEASURE_TOLERANCE, NULL, NULL, NULL, &L) < 0 || !(L > 0.0)) {
      result = -1;
    } else {
      GI_Printf("The curve is %g units long.", L);
      double d = s_MeasureLength;
      result = GI_GetDistance("Length of segments", NULL, GI_BOUND_STRICT, 0.0, GI_BOUND_INCLUSIVE, L, 1,
                              s_MeasureLength > 0.0 ? 1 : 0, &d);
      if (result == 0) {
        s_MeasureLength = d;
        f = d / L;
        const double m = ceil(1.0 / f + 2.0);
        max = m > (double)k_MaxFractions ? k_MaxFractions : (int64_t)m;
      }
    }
  }
  if (result == 0) {
    const int64_t count = GI_MeasureFractionCount(f, max);
    result = AddArcLengthPoints(&c, t0, t1, f, count);
  }
  free(c.cv);
  free(c.knot);
  return result;
}

static int32_t RunMeasureOrDivide(int32_t mode) {
  GI_BeginAction();
  const int32_t r = MeasureOrDivideCurve(mode);
  if (r != 0) GI_Printf("*Cancel*");
  GI_EndAction();
  return r == 0;
}

int32_t GI_MeasureCommand(void) { return RunMeasureOrDivide(1); }
int32_t GI_DivideCommand(void) { return RunMeasureOrDivide(0); }
