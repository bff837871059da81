// quick_render.h: the quick render: every object's render mesh lit by a
// headlight, projected, clipped and scan-filled with Gouraud shading into
// the viewport's own 8-bit frame buffer behind a 16-bit depth buffer,
// once (QRender1) or as a mode in which every redraw shades (QRender,
// QRenderAll).  The depth range, back-face culling, projection, the work
// arrays and the list of render objects are shared with the full render.
//
// The depth buffer left behind: after a quick render, until the viewport
// is resized, every entry is 65535 (nothing drawn) or the depth z of the
// nearest surface; z = trunc((d - depthOffset) x depthScale) at the mesh
// vertices (d the view depth), interpolated linearly in screen space
// between them and rounded; 0 at the nearest corner of the visible
// objects' box (less 0.01), 32767 at the farthest (plus 0.01).
#ifndef ZT_RENDER_QUICK_RENDER_H
#define ZT_RENDER_QUICK_RENDER_H

#include <stdint.h>

#include "display/raster.h"
#include "document/object.h"

struct Viewport;

// The depth scale's top in the quick render and in the full render (and
// its shadow maps).
constexpr double QUICK_DEPTH_MAX = 32767.0;
constexpr double FULL_DEPTH_MAX = 32567.0;
// The box of the visible objects is widened by this much at each end.
constexpr double DEPTH_RANGE_MARGIN = 0.01;
// Headlight intensities run from -63 to 63 (the 64 greys of the palette).
constexpr double HEADLIGHT_SCALE = 63.0;
constexpr int32_t QUICK_GREY_LEVELS = 64;
// A back face drawn behind a front face at the same place loses the tie
// by this much of one depth step (16.16).
constexpr int32_t BACK_FACE_DEPTH_BIAS = 3000;
// The work arrays' capacities at start-up.
constexpr int32_t RENDER_START_VERTICES = 50000;
constexpr int32_t RENDER_START_FACES = 50000;

// Face flags of the culling.
enum { FACE_DRAWN = 0, FACE_AWAY = 1, FACE_DEGENERATE = 2 };

// One object of the render: its mesh, the screen rectangle of its
// projected points, whether any point lies outside the view, its header,
// and the texture and bump-map indices the full render gives it.
struct RenderObjectRecord {
  RenderMeshInfo mesh;
  IntRect screenRect;
  int32_t outside;
  ObjectHeader *header;
  int32_t textureIndex;
  int32_t bumpIndex;
};

// The program's one set of work arrays, per vertex and per face.
struct RenderBuffers {
  int16_t (*screenPoints)[2];   // rounded raster position
  uint8_t *clipCodes;           // CLIP_* bits
  uint8_t *faceFlags;           // FACE_* per face
  uint8_t *vertexMarks;         // 1: on a face toward the viewer
  int32_t *depths;              // buffer depth, 16.16
  double *viewDepths;           // distance along the view direction
  int32_t *intensities;         // headlight intensity
  double (*screenDoubles)[2];   // unrounded raster position
  int32_t maxVertices;
  int32_t maxFaces;
};
extern RenderBuffers g_RenderBuffers;

// ---- Work arrays ----

// AllocRenderBuffers(RENDER_START_VERTICES, RENDER_START_FACES).
int32_t InitRenderBuffers(void);
// Allocates every array with exactly these capacities (zeroed).  Returns
// 1; 0 when a size is negative or memory runs out (capacities 0 then).
int32_t AllocRenderBuffers(int32_t maxVertices, int32_t maxFaces);
// Frees every array; the capacities become 0.
void FreeRenderBuffers(void);
// FreeRenderBuffers, then AllocRenderBuffers.  Returns AllocRenderBuffers'
// result.
int32_t ResizeRenderBuffers(int32_t vertices, int32_t faces);
// The arrays and capacities; each null out-pointer is skipped.
void GetRenderBuffers(int16_t (**screenPoints)[2], uint8_t **clipCodes, uint8_t **faceFlags,
                      uint8_t **vertexMarks, int32_t **depths, double **viewDepths,
                      int32_t **intensities, double (**screenDoubles)[2], int32_t *maxVertices,
                      int32_t *maxFaces);
// Grows the arrays to a mesh larger than their capacity.  Returns 1; 0
// when memory runs out.
int32_t FitRenderBuffers(int32_t vertices, int32_t faces);

// ---- Depth, culling, light, projection ----

// The viewport's depthOffset and depthScale from the box of the objects on
// visible layers.  Returns 1; 0 without a message when no object is
// visible; 0 after "no objects, or all objects are behind viewpoint.\n"
// when in a perspective view the whole box lies behind the eye.
int32_t ComputeViewDepthRange(Viewport *vp, double depthMax);
// Face flags (FACE_*) and vertex marks of a mesh seen from the viewport.
void CullBackFaces(const Viewport *vp, const double *points, const int32_t *faces,
                   const double *faceNormals, int32_t faceCount, int32_t pointCount,
                   uint8_t *faceFlags, uint8_t *vertexMarks);
// Each vertex's headlight intensity: its normal's cosine with the
// direction toward the viewer, times scale, truncated.  Without normals
// every vertex is fully lit.
void ComputeHeadlightIntensities(const Viewport *vp, int32_t pointCount, const double *vertexNormals,
                                 int32_t *intensities, double scale);
// Projects the points: view depths, buffer depths (16.16), raster
// positions and clip codes; screenDoubles, depths and viewDepths may be
// null.
void ProjectMeshVertices(const Viewport *vp, int32_t pointCount, const double *points,
                         int16_t (*screenPoints)[2], double (*screenDoubles)[2], int32_t *depths,
                         double *viewDepths, uint8_t *clipCodes, double depthNear, double depthScale);
// The same for the marked vertices only (the others keep clip code 0).
void ProjectMarkedMeshVertices(const Viewport *vp, int32_t pointCount, const double *points,
                               int16_t (*screenPoints)[2], double (*screenDoubles)[2],
                               int32_t *depths, double *viewDepths, uint8_t *clipCodes,
                               double depthNear, double depthScale, const uint8_t *marks);

// ---- Render objects ----

// A zeroed record per object on a visible layer whose render mesh has
// points and faces, in model order (caller frees *out).  Returns 1; 0
// with *out null and *count 0 when there is none or memory runs out.
int32_t CollectRenderObjects(RenderObjectRecord **out, int32_t *count);
// Projects every record's points into the work arrays and sets its
// outside flag or its screen rectangle.
void ProjectRenderMeshes(RenderObjectRecord *records, int32_t count, Viewport *vp);

// ---- The quick render ----

// Shades the viewport in place.  Returns 1 when completed; 0 when vp is
// null, the depth range cannot be set up, or interrupt asked to stop (the
// objects left are drawn as boxes).
int32_t QuickRenderViewport(Viewport *vp, InterruptFunction interrupt);

// Commands; each returns 1, or 0 without an active viewport (QRenderAll
// always 1).
int32_t QRender1Command(void);
int32_t QRenderCommand(void);
int32_t QRenderAllCommand(void);

#endif
