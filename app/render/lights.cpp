// lights.cpp: the light list of a full render: one record per spotlight
// with its cone, colour and beam cosines and, when shadows are on, the
// view from its apex with the depth map of the scene; a white headlight
// from the viewer when the model has no spotlight.
#include <stdlib.h>
#include <string.h>

#include "display/objects.h"
#include "display/view.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_internal.h"

int32_t CountSpotlights(void) {
  int32_t n = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) n += SpotlightObjectClassId >= 0 && h->classId == SpotlightObjectClassId;
  return n;
}

// The view from the apex along the cone's axis: an N x N map whose edges
// the base circle touches (the map itself comes from AttachShadowMap).
static void SetupLightView(LightRecord *L, int32_t n) {
  Viewport *v = &L->lightView;
  const ConeRecord &c = L->cone;
  v->width = v->height = n;
  v->projection = PROJECTION_PERSPECTIVE;
  memcpy(v->camera, L->apex, sizeof v->camera);
  memcpy(v->target, c.frame.origin, sizeof v->target);
  memcpy(v->viewX, c.frame.xaxis, sizeof v->viewX);
  memcpy(v->viewY, c.frame.yaxis, sizeof v->viewY);
  VecFromTo(L->apex, c.frame.origin, v->viewDir);
  VecUnitizeOrZero(v->viewDir);
  v->lens = c.height > 0 ? c.radius / c.height : 0.0;
  v->nearDistance = LIGHT_NEAR_CLIP;
  v->nearClipDepth = LIGHT_NEAR_CLIP;
  double p[3];
  PointAddScaled(L->apex, v->viewDir, LIGHT_NEAR_CLIP, p);
  PlaneFromPointNormal(p, v->viewDir, &v->nearPlane);
  v->centreX = v->centreY = n / 2.0;
  v->halfSize = n / 2.0;
  v->scale = SafeReciprocal(v->lens) * (n / 2.0);
  v->unitsPerPixel = v->lens / (n / 2.0);
  PlaneFromPointNormal(L->apex, v->viewX, &v->xRow);
  PlaneFromPointNormal(L->apex, v->viewDir, &v->depthRow);
  PlaneFromPointNormal(L->apex, v->viewY, &v->yRow);
  v->zBuffer = NULL;
  v->zWidth = v->zHeight = n;
}

void FreeLightList(List *lights) {
  for (int32_t i = 0; i < lights->count; ++i) DetachShadowMap((LightRecord *)ListItem(lights, i));
  ListFree(lights);
}

int32_t BuildLightList(const Viewport *vp, int32_t shadowMode, RenderObjectRecord *objects,
                       int32_t count, List *out) {
  InitList(out, (int32_t)sizeof(LightRecord), 10);
  int32_t spot = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    SpotlightObject *s = SpotlightOf(h);
    if (!s) continue;
    LightRecord *L = (LightRecord *)calloc(1, sizeof *L);
    if (!L) {
      FreeLightList(out);
      return 0;
    }
    L->kind = LIGHT_SPOT;
    L->cone = s->cone;
    memcpy(L->colour, h->color, sizeof L->colour);
    for (int c = 0; c < 3; ++c) L->colourFraction[c] = L->colour[c] / 255.0;
    L->hotspot = s->hotspot < 0 ? 0 : s->hotspot > 1 ? 1 : s->hotspot;
    FrameNormal(&s->cone.frame, L->axis);
    ConeApex(&s->cone, L->apex);
    double rim[3], hot[3], d[3];
    PointAddScaled(s->cone.frame.origin, s->cone.frame.xaxis, s->cone.radius, rim);
    VecFromTo(rim, L->apex, d);
    VecUnitizeOrZero(d);
    L->coneCos = VecCosAngle(d, L->axis);
    PointAddScaled(s->cone.frame.origin, s->cone.frame.xaxis, s->cone.radius * L->hotspot, hot);
    VecFromTo(hot, L->apex, d);
    VecUnitizeOrZero(d);
    L->hotspotCos = VecCosAngle(d, L->axis);
    L->falloff = SafeReciprocal(L->hotspotCos - L->coneCos);
    bool ok = true;
    if (shadowMode != 0) {
      ok = ShadowMapSize >= 1;
      if (ok) {
        SetupLightView(L, ShadowMapSize);
        ok = AttachShadowMap(L, spot++, objects, count) != 0;
        L->depthNear = L->lightView.depthOffset;
        L->depthScale = L->lightView.depthScale;
      }
    }
    if (!ok || !ListAppend(out, L)) {
      DetachShadowMap(L);
      free(L);
      FreeLightList(out);
      return 0;
    }
    free(L);
  }
  // Maps of spotlights no longer there (or of every one, without shadows)
  // are not kept.
  TrimShadowMapCache(spot);
  if (out->count == 0) {
    LightRecord L;
    memset(&L, 0, sizeof L);
    L.kind = LIGHT_HEAD;
    memset(L.colour, 255, sizeof L.colour);
    VecFromTo(vp->target, vp->camera, L.headlightDirection);
    VecUnitizeOrZero(L.headlightDirection);
    if (!ListAppend(out, &L)) return 0;
  }
  return 1;
}
