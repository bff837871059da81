// gi_ss.cpp: the surface edge bulge ss: the first leg of every control
// row crossing one edge of a face's parameter domain, inside a picked
// range of that edge, scaled by a factor that rises smoothly from 1 at the
// range's ends to the user's factor in its middle, the curvature across
// the edge kept.  The command runs outside the action bracket.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_topo.h"
#include "display/input.h"
#include "gi/gi_blend.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

static double s_PoochFactor = 1.0;

double GI_SsPoochFactorSetting(void) { return s_PoochFactor; }

double GI_SsBulgeFactor(double p, double lo, double hi, double F) {
  if (!(hi > lo)) return 1.0;
  return 1.0 + (F - 1.0) * (1.0 - cos(2.0 * AG_PI * (p - lo) / (hi - lo))) / 2.0;
}

int32_t GI_SsSide(const double d[4], const double a[2], const double b[2], double range[2]) {
  const double U = d[2] - d[0], V = d[3] - d[1];
  if (fabs(b[0] - a[0]) / U <= fabs(b[1] - a[1]) / V) {
    range[0] = fmin(a[1], b[1]);
    range[1] = fmax(a[1], b[1]);
    return 0.5 * (d[0] + d[2]) <= 0.5 * (a[0] + b[0]) ? 3 : 2;
  }
  range[0] = fmin(a[0], b[0]);
  range[1] = fmax(a[0], b[0]);
  return 0.5 * (d[1] + d[3]) <= 0.5 * (a[1] + b[1]) ? 1 : 0;
}

int32_t GI_SsPickRange(double range[2], int32_t *side, AG_FACE **face) {
  if (!range || !side || !face) return -1;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Pick face";
  go.kinds = GO_KIND_FACE;
  const int32_t r = GetObj(&go);
  if (r != PICK_POINT) return r;
  AG_FACE *f = (AG_FACE *)go.picked;
  if (!f || ag_type(f) != AG_ID_FACE) return -1;
  double a[2], b[2], P[3], d[4];
  if (GI_GetPointOnObjectDefault("Start of range", f, a, P) != 0) return -1;
  if (GI_GetPointOnObjectDefault("End of range", f, b, P) != 0) return -1;
  if (ag_domain(f->srf, d) < 0 || !(d[2] > d[0]) || !(d[3] > d[1])) return -1;
  *side = GI_SsSide(d, a, b, range);
  *face = f;
  return 0;
}

// The three control points of a row the edit moves: edge, second, third.
static void RowPoints(AF_NURB *row, int32_t side, double *p[3]) {
  const int stride = row->dim + row->is_rat;
  for (int k = 0; k < 3; k++) {
    const int i = side == 0 || side == 2 ? k : row->cv_count - 1 - k;
    p[k] = row->cv + (size_t)i * stride;
  }
}

int32_t GI_SsBulgeRows(AF_SRF_ROW_EDIT *edit, int32_t side, const double range[2], double F) {
  if (!edit) return -1;
  for (int32_t i = 0; i < edit->row_count; i++) {
    const double p = edit->greville[i];
    if (!(p > range[0] && p < range[1])) continue;
    AF_NURB *row = &edit->rows[i];
    if (row->cv_count < 3 || row->is_rat) continue;
    double t0, t1;
    if (AF_GetNurbDomain(row, &t0, &t1) != 0) continue;
    const bool start = side == 0 || side == 2;
    double P[3], D1[3], D2[3], T[3], K[3];
    if (AF_EvNurb2Der(row, 0, start ? t0 : t1, start ? 1 : -1, P, D1, D2) < 0) continue;
    if (AF_EvCurvature(row->dim, D1, D2, T, K) < 0) continue;
    // A factor of 1 leaves the row as it is: resetting the third point
    // from the curvature alone would drop its tangential part.
    const double f = GI_SsBulgeFactor(p, range[0], range[1], F);
    if (f == 1.0) continue;
    double *q[3];
    RowPoints(row, side, q);
    for (int k = 0; k < row->dim; k++) q[1][k] = q[0][k] + f * (q[1][k] - q[0][k]);
    AF_SetBezierEndCurvature(row->dim, row->order, q[0], q[1], K, q[2]);
  }
  return 0;
}

// The marking hook over the rows inside the range; it draws nothing here.
static void MarkRows(AF_SRF_ROW_EDIT *edit, int32_t side, const double range[2]) {
  for (int32_t i = 0; i < edit->row_count; i++) {
    if (!(edit->greville[i] > range[0] && edit->greville[i] < range[1])) continue;
    double *q[3];
    RowPoints(&edit->rows[i], side, q);
    GI_DrawTempPoint(q[1], 0, 0);
  }
}

static void FreeSrf(AF_NURB_SRF *s) {
  free(s->cv);
  free(s->knot[0]);
  free(s->knot[1]);
  memset(s, 0, sizeof *s);
}

int32_t GI_SsCommand(void) {
  double range[2];
  int32_t side = 0;
  AG_FACE *face = NULL;
  if (GI_SsPickRange(range, &side, &face) != 0) return 0;
  AF_NURB_SRF srf;
  memset(&srf, 0, sizeof srf);
  if (AF_ConvertAG_SURFACEToNurbSrf(face->srf, &srf) != 0) return 0;
  AF_SRF_ROW_EDIT edit;
  memset(&edit, 0, sizeof edit);
  if (srf.is_rat || AF_BeginSrfRowEdit(&srf, side >= 2 ? 1 : 0, &edit) != 0) {
    FreeSrf(&srf);
    return 0;
  }
  GI_GetNumber("Pooch factor", GI_BOUND_NONE, 0, GI_BOUND_NONE, 0, 0, 0, 1, &s_PoochFactor);
  MarkRows(&edit, side, range);
  for (;;) {
    const int32_t r = GI_GetNumber("Pooch factor", GI_BOUND_NONE, 0, GI_BOUND_NONE, 0, 0, 0, 1, &s_PoochFactor);
    if (r != 0 && r != 1) break;
    GI_SsBulgeRows(&edit, side, range, s_PoochFactor);
    MarkRows(&edit, side, range);
  }
  if (AF_ApplySrfRowEdit(&edit) != 0) {
    AF_EndSrfRowEdit(&edit);
    FreeSrf(&srf);
    return 0;
  }
  AF_EndSrfRowEdit(&edit);
  AG_SURFACE *out = NULL;
  if (AF_ConvertNurbSrfToAG_SURFACE(&srf, &out) != 0 || !out) {
    FreeSrf(&srf);
    return 0;
  }
  FreeSrf(&srf);
  AG_OB *old = face;
  if (GI_DeleteObject(&old) != 0) {
    AG_OB *o = out;
    ag_ob_delete(&o);
    return 0;
  }
  AG_OB *ob = out;
  GI_AddObject(&ob, 0);
  return 1;
}
