/* ag_fil_pair.cpp: the face-pair fillet: the offsets' intersection traced
 * and fitted into segments by the surface/surface fillet, their surfaces
 * finished, made exact for two planes (built exact for a plane and an
 * upright cylinder), and trimmed to both faces.  Not
 * here: the tracer and fitter themselves, or the segments' trimming. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_fil_sfsf.h"
#include "ag/ag_fil_solid.h"

namespace {

bool planar(AG_FACE *f) {
  const int t = ag_srf_type(f->srf);
  return t == AG_SRF_PLANE || t == AG_SRF_PLNQUAD;
}

}  // namespace

int ag_fil_face_pair_stage(AG_FACE *fa, AG_FACE *fb, AG_FIL_CTX *ctx, int flag, double sine,
                           int *stage, int *status) {
  int local = 0;
  if (!status) status = &local;
  if (stage) *stage = AG_FIL_STAGE_NONE;
  if (!fa || !fb || !ctx || !ctx->off_a || !ctx->off_b) {
    if (stage) *stage = AG_FIL_STAGE_INPUT;
    return -1;
  }
  AG_SSX_WORK work;
  AG_XSS_HEADER xh;
  ag_fil_ssx(ctx, nullptr, &work, &xh, status);
  ag_db_xss_segs(&work);
  ag_db_xss_data(&xh);
  if (*status || !ctx->segs) {
    if (stage) *stage = AG_FIL_STAGE_INTERSECT;
    return -1;
  }
  // The tracer's angle tolerance is an angle; callers here hold its sine.
  const double angle = asin(fmin(fmax(sine, 0.0), 1.0));
  if (ag_fil_torus_segs(ctx, status) == 0) ag_fil_entry(ctx, 1, angle, status);
  if (!*status) ag_fil_bld_srfs(ctx, flag == 0 ? 1 : 0, status);
  if (*status) {
    if (stage) *stage = AG_FIL_STAGE_FIT;
    return -1;
  }
  if (planar(fa) && planar(fb)) ag_fil_planar_segs(fa, fb, ctx);
  ag_fil_trim_segs(fa, fb, ctx, flag, status);
  if (*status || !ctx->segs) {
    if (stage) *stage = AG_FIL_STAGE_TRIM;
    return -1;
  }
  return 0;
}

int ag_fil_face_pair(AG_FACE *fa, AG_FACE *fb, AG_FIL_CTX *ctx, int flag, double sine,
                     int *status) {
  return ag_fil_face_pair_stage(fa, fb, ctx, flag, sine, nullptr, status);
}
