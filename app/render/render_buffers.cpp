// render_buffers.cpp: the work arrays both renderers project meshes into,
// and the list of render objects of the full render.
#include <stdlib.h>
#include <string.h>

#include "display/objects.h"
#include "display/view.h"
#include "document/layer.h"
#include "render/quick_render.h"
#include "render_internal.h"

// Keeps one set of work arrays that is reused for mesh after mesh, and builds the list of objects
// to render. The arrays grow through FitRenderBuffers, which replaces the whole set and loses its
// contents, so pointers taken earlier end with it. A caller first fits the set to a mesh, then
// projects into it and uses the results before the next mesh. CollectRenderObjects makes the
// records, and ProjectRenderMeshes then notes in them where each mesh falls on the screen.
RenderBuffers g_RenderBuffers;

void FreeRenderBuffers(void) {
  RenderBuffers &b = g_RenderBuffers;
  free(b.screenPoints);
  free(b.clipCodes);
  free(b.faceFlags);
  free(b.vertexMarks);
  free(b.depths);
  free(b.viewDepths);
  free(b.intensities);
  free(b.screenDoubles);
  // Clears the pointers and the capacities together, so a second call frees nothing and
  // FitRenderBuffers sees that there are no arrays.
  memset(&b, 0, sizeof b);
}

// The old set is freed before the new one is requested, so any failure, a negative size included,
// leaves no arrays at all.
int32_t AllocRenderBuffers(int32_t maxVertices, int32_t maxFaces) {
  FreeRenderBuffers();
  if (maxVertices < 0 || maxFaces < 0) return 0;
  RenderBuffers &b = g_RenderBuffers;
  // calloc of at least one element, so that an empty capacity still has
  // arrays to hand out.
  const size_t nv = maxVertices ? (size_t)maxVertices : 1, nf = maxFaces ? (size_t)maxFaces : 1;
  b.screenPoints = (int16_t(*)[2])calloc(nv, sizeof *b.screenPoints);
  b.clipCodes = (uint8_t *)calloc(nv, 1);
  b.faceFlags = (uint8_t *)calloc(nf, 1);
  b.vertexMarks = (uint8_t *)calloc(nv, 1);
  b.depths = (int32_t *)calloc(nv, sizeof *b.depths);
  b.viewDepths = (double *)calloc(nv, sizeof *b.viewDepths);
  b.intensities = (int32_t *)calloc(nv, sizeof *b.intensities);
  b.screenDoubles = (double(*)[2])calloc(nv, sizeof *b.screenDoubles);
  // One failed allocation gives up the whole set; free accepts the null pointers among them.
  if (!b.screenPoints || !b.clipCodes || !b.faceFlags || !b.vertexMarks || !b.depths ||
      !b.viewDepths || !b.intensities || !b.screenDoubles) {
    FreeRenderBuffers();
    return 0;
  }
  // The capacities are the sizes asked for, so an empty request records 0 although one element was
  // allocated.
  b.maxVertices = maxVertices;
  b.maxFaces = maxFaces;
  return 1;
}

int32_t InitRenderBuffers(void) { return AllocRenderBuffers(RENDER_START_VERTICES, RENDER_START_FACES); }

int32_t ResizeRenderBuffers(int32_t vertices, int32_t faces) { return AllocRenderBuffers(vertices, faces); }

// Keeps the set when both sizes fit, otherwise reallocates to exactly the request. With room for
// 1000 vertices and 500 faces, a mesh of 800 and 600 leaves room for 800 and 600, so the vertex
// capacity shrinks.
int32_t FitRenderBuffers(int32_t vertices, int32_t faces) {
  const RenderBuffers &b = g_RenderBuffers;
  if (b.screenPoints && vertices <= b.maxVertices && faces <= b.maxFaces) return 1;
  return ResizeRenderBuffers(vertices, faces);
}

// Any argument may be null when the caller doesn't want that array. The pointers are lent and hold
// only until the next reallocation.
void GetRenderBuffers(int16_t (**screenPoints)[2], uint8_t **clipCodes, uint8_t **faceFlags,
                      uint8_t **vertexMarks, int32_t **depths, double **viewDepths,
                      int32_t **intensities, double (**screenDoubles)[2], int32_t *maxVertices,
                      int32_t *maxFaces) {
  const RenderBuffers &b = g_RenderBuffers;
  if (screenPoints) *screenPoints = b.screenPoints;
  if (clipCodes) *clipCodes = b.clipCodes;
  if (faceFlags) *faceFlags = b.faceFlags;
  if (vertexMarks) *vertexMarks = b.vertexMarks;
  if (depths) *depths = b.depths;
  if (viewDepths) *viewDepths = b.viewDepths;
  if (intensities) *intensities = b.intensities;
  if (screenDoubles) *screenDoubles = b.screenDoubles;
  if (maxVertices) *maxVertices = b.maxVertices;
  if (maxFaces) *maxFaces = b.maxFaces;
}

// The object's render mesh when it lies on a visible layer and has
// points, faces and (when indices is set) indices within its points.
static int32_t VisibleRenderMesh(ObjectHeader *h, RenderMeshInfo *mesh, bool indices) {
  const ObjectClass *c = HeaderClass(h);
  memset(mesh, 0, sizeof *mesh);
  if (!c || !ObjectLayerIsVisible(h) || !c->GetRenderMesh(h, mesh)) return 0;
  return mesh->points && mesh->faces && mesh->faceNormals && mesh->pointCount > 0 &&
         mesh->faceCount > 0 && (!indices || CheckFaceIndices(mesh->pointCount, mesh->faceCount, mesh->faces));
}

// On success the caller owns the array and releases it with free. When no object qualifies or
// memory runs out, the result is 0, with a null list and a count of 0.
int32_t CollectRenderObjects(RenderObjectRecord **out, int32_t *count) {
  *out = NULL;
  *count = 0;
  // Room for every mesh that may qualify; every index is read once, when
  // the records are filled.
  int32_t n = 0;
  RenderMeshInfo mesh;
  // Adds 1 for each mesh that passes without the index check, so n is an upper limit on the
  // records filled below.
  for (ObjectHeader *h = FirstHeader; h; h = h->next) n += VisibleRenderMesh(h, &mesh, false);
  if (n == 0) return 0;
  RenderObjectRecord *r = (RenderObjectRecord *)calloc((size_t)n, sizeof *r);
  if (!r) return 0;
  int32_t i = 0;
  for (ObjectHeader *h = FirstHeader; h && i < n; h = h->next)
    if (VisibleRenderMesh(h, &mesh, true)) {
      r[i].mesh = mesh;
      r[i].header = h;
      ++i;
    }
  // Reached when the index check refused all the meshes counted above.
  if (i == 0) {
    free(r);
    return 0;
  }
  *out = r;
  *count = i;
  return 1;
}

// Each mesh overwrites the arrays of the one before, so what lasts is the outside flag and the
// rectangle in the record.
void ProjectRenderMeshes(RenderObjectRecord *records, int32_t count, Viewport *vp) {
  for (int32_t i = 0; i < count; ++i) {
    RenderObjectRecord *r = &records[i];
    // A mesh that finds no room is passed over, and its record keeps the values it had.
    if (!FitRenderBuffers(r->mesh.pointCount, r->mesh.faceCount)) continue;
    RenderBuffers &b = g_RenderBuffers;
    ProjectMeshVertices(vp, r->mesh.pointCount, r->mesh.points, b.screenPoints, b.screenDoubles, NULL,
                        NULL, b.clipCodes, 0.0, 0.0);
    r->outside = 0;
    for (int32_t k = 0; k < r->mesh.pointCount; ++k)
      if (b.clipCodes[k]) r->outside = 1;
    // The rectangle is set only when no vertex has a clip code, so outside must be tested before
    // screenRect is read.
    if (!r->outside) BoundsOfScreenPoints(b.screenPoints, r->mesh.pointCount, &r->screenRect);
  }
}
