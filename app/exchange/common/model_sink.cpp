// model_sink.cpp: the sink that turns what the exchange readers found into
// document objects: meshes, points, lines, curves, the object chunks of a
// scene file and its viewports.  The readers stay free of the document.
#include <stdlib.h>
#include <string.h>

#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/grid.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "document/object.h"
#include "exchange/exchange_sink.h"
#include "exchange/old_scene.h"

// A Merge records what it reads so that one Undo removes it.
static void ModelSinkLink(ObjectHeader *h) {
  if (g_ReadIntoUndo) CreateHeader(h);
  else HookupHeader(h);
}

static void ModelSinkDraw(ObjectHeader *h) {
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
}

static int32_t ModelSinkMesh(void *, int32_t pointCount, int32_t faceCount, double *points,
                             int32_t *faces, const ExchangeMeshStyle *style) {
  ObjectHeader *h = NewMeshObject(pointCount, faceCount, points, faces);
  if (!h) return 0;
  if (style->hasColor) memcpy(h->color, style->color, sizeof h->color);
  if (style->layerName) {
    const int32_t layer = AddLayer(style->layerName);
    if (layer >= 0) h->layer = layer;
  }
  ModelSinkLink(h);
  if (style->draw) ModelSinkDraw(h);
  return 1;
}

static int32_t ModelSinkPoint(void *, const double p[3]) {
  ObjectHeader *h = NewPointHeader(p);
  if (!h) return 0;
  ModelSinkLink(h);
  ModelSinkDraw(h);
  return 1;
}

static int32_t ModelSinkLine(void *, const double p0[3], const double p1[3]) {
  const double pts[6] = {p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]};
  AG_OB *line = AddLineCurve(pts);
  if (!line) return 0;
  ObjectHeader *h = NewAgObject(line);
  if (!h) return 0;
  ModelSinkLink(h);
  ModelSinkDraw(h);
  return 1;
}

// Curves are recorded for undo whether the file is opened or merged.
static int32_t ModelSinkCurve(void *, AG_CURVE *curve) {
  ObjectHeader *h = NewAgObject((AG_OB *)curve);
  if (!h) return 0;
  CreateHeader(h);
  ModelSinkDraw(h);
  return 1;
}

// Scene objects are linked without undo, also while merging.
static int32_t ModelSinkChunk(void *, const char *className, const uint8_t *bytes, size_t size) {
  const int32_t id = FindObjectClass(className);
  if (id < 0 || !g_ObjectClasses[id].ReadChunk) return -1;
  ObjectHeader *h = g_ObjectClasses[id].ReadChunk(NULL, bytes, size);
  if (!h) return 0;
  HookupHeader(h);
  return 1;
}

Viewport *ViewportFromRecord(const ExchangeViewport *s) {
  Viewport *vp = CreateViewport();
  if (!vp) return NULL;
  vp->leftFraction = s->frame[0];
  vp->topFraction = s->frame[1];
  vp->rightFraction = s->frame[2];
  vp->bottomFraction = s->frame[3];
  ViewRecord view;
  memset(&view, 0, sizeof view);
  view.projection = s->projection;
  view.used = 1;
  memcpy(view.target, s->target, sizeof view.target);
  view.twist = s->angles[0];
  view.tilt = s->angles[1];
  view.turn = s->angles[2];
  view.lens = s->lens;
  view.distance = s->distance;
  LoadViewFromRecord(vp, &view);
  memcpy(vp->cplane.origin, s->cplane, sizeof vp->cplane.origin);
  memcpy(vp->cplane.xaxis, s->cplane + 3, sizeof vp->cplane.xaxis);
  memcpy(vp->cplane.yaxis, s->cplane + 6, sizeof vp->cplane.yaxis);
  vp->gridSpacing = s->gridSpacing;
  vp->gridSections = s->gridCount;
  BuildGrid(vp);
  return vp;
}

// A stored viewport laid out at its fractions of the main window, shown
// and brought to the top.
static int32_t ModelSinkViewport(void *, const ExchangeViewport *s) {
  Viewport *vp = ViewportFromRecord(s);
  if (!vp) return 0;
  ResizeViewport(vp);
  ShowWindow(vp->window, SW_SHOW);
  BringWindowToTop(vp->window);
  return 1;
}

static void ModelSinkFinish(void *) { FlushAllViewports(); }

const ExchangeSink g_ModelSink = {NULL,           ModelSinkMesh,  ModelSinkPoint,    ModelSinkLine,
                                  ModelSinkCurve, ModelSinkChunk, ModelSinkViewport, ModelSinkFinish};
