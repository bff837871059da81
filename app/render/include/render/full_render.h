// full_render.h: the full render of one viewport into a 24-bit picture in
// a Display window: per-pixel lit triangles with spotlights and shadow
// depth maps (a headlight without spotlights), textures and bump maps,
// transparent fragments blended front to back, black lines for curves and
// mesh edges, supersampled 1, 3 or 5 times each way and averaged down, in
// horizontal bands of the internal picture.
//
// The render works on a private copy of the viewport record: the live
// viewport (its size, projection, depth buffer) is never changed, so that
// the paint messages dispatched between bands find it as it was.
#ifndef ZT_RENDER_FULL_RENDER_H
#define ZT_RENDER_FULL_RENDER_H

#include <stddef.h>
#include <stdint.h>

#include "display/dib.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "render/quick_render.h"
#include "shell/list.h"

// ---- The state of one render ----

// Band heights (internal rows) and "Best" shadow footprints (internal
// pixels) for anti-alias levels 0, 1 and 2.
constexpr int32_t BAND_HEIGHT_NONE = 100, BAND_HEIGHT_MEDIUM = 201, BAND_HEIGHT_HIGH = 301;
constexpr double SAMPLE_OFFSET_NONE = 3.0, SAMPLE_OFFSET_MEDIUM = 6.0, SAMPLE_OFFSET_HIGH = 12.0;
// A back face drawn because back faces are rendered loses depth ties by
// this much view depth.
constexpr double BACK_FACE_VIEW_DEPTH_BIAS = 0.0001;
// The most memory a render gives its points' shared corners (about 290 000
// points, each with a front and a back corner); larger scenes set up each
// face's corners where they are drawn.
constexpr size_t RENDER_CORNER_BYTES_MAX = (size_t)64 << 20;

// The shading inputs of the object whose faces are being drawn.
struct RenderShadingInputs {
  double colour[3];             // red, green, blue, 0 .. 255
  double shine;                 // 0 .. 255; 0 gives no highlight
  uint32_t transparency;        // the header's word; nonzero: fragments
  const DIBHeader *texture;     // null: the object's colour
  const DIBHeader *bump;        // null: no bump map
};

// One object's back-face flags and projection, made in the first band
// that draws it and kept for the others (the view does not change
// between bands).
struct RenderProjection {
  uint8_t *faceFlags;           // FACE_* per face
  uint8_t *clipCodes;           // CLIP_* per point
  double (*screenDoubles)[2];   // unrounded raster position
  double *viewDepths;           // distance along the view direction
  // Each face's lowest and highest corner row (rounded), or INT32_MIN and
  // INT32_MAX when a corner is behind the eye: a band outside them draws
  // nothing of the face.
  int32_t (*faceRows)[2];
  int32_t made;                 // nonzero once filled
  // Each point's corner, set up (and clip-coded for the internal picture)
  // the first time a band draws a face of it, then shared by the point's
  // faces in every band; null when the render has no room for them.
  struct RenderVertex *corners;
  uint8_t *cornerMade;          // nonzero once the point's corner is set up
  // The same for back faces drawn as such: nearer by
  // BACK_FACE_VIEW_DEPTH_BIAS, normal turned; null when back faces are
  // skipped or there is no room.
  struct RenderVertex *backCorners;
  uint8_t *backCornerMade;
};

struct FullRenderState {
  Viewport *vp;                       // the private copy being rendered
  int32_t width, height;              // output W x H
  int32_t antiAlias;                  // a: 0, 1, 2
  int32_t factor;                     // f = 2a
  int32_t internalWidth, internalHeight;  // W' x H'
  int32_t bandHeight;                 // B
  double shadowSampleOffset;
  DIBHeader *renderImage;             // W x H, 24 bits (the window's once shown)
  DIBHeader *renderImage8;            // its 8-bit copy on 8-bit screens
  DIBHeader *bandImage;               // W' x B, 24 bits
  uint8_t **bandRows;                 // the band image's rows
  uint16_t *depthBand;                // W' x B depths (the copy's zBuffer)
  int32_t ystart, yend;               // internal raster rows of the band
  RenderObjectRecord *objects;
  int32_t objectCount;
  List lights;                        // LightRecord
  List textures;                      // RenderTextureEntry
  RenderShadingInputs shading;
  int32_t stopped;                    // nonzero: a fragment block failed
  RenderProjection *projections;      // per object; null: each band projects
  void *projectionBlock;              // the arrays they point into
  void *cornerBlock;                  // the corners' arrays, or null
};
extern FullRenderState g_FullRender;

// ---- Lights and shadow depth maps ----

enum { LIGHT_SPOT = 0, LIGHT_HEAD = 2 };
// The shadow tests' depth offset in buffer steps.
constexpr int32_t SHADOW_TEST_STEPS = 10;
// The light view's near clipping distance.
constexpr double LIGHT_NEAR_CLIP = 1e-6;

struct LightRecord {
  int32_t kind;                  // LIGHT_SPOT or LIGHT_HEAD
  ConeRecord cone;               // the spotlight's cone
  double headlightDirection[3];  // unit, target to eye (headlight)
  Viewport lightView;            // the view from the apex with its depth map
  double depthNear, depthScale;  // the light view's depth mapping
  double apex[3];
  double axis[3];                // unit, from the base toward the apex
  double hotspot;                // 0 .. 1
  double coneCos, hotspotCos;
  double falloff;                // SafeReciprocal(hotspotCos - coneCos)
  uint8_t colour[3];             // red, green, blue
  double colourFraction[3];      // colour / 255
  int32_t mapSlot;               // 1 + the kept map's slot; 0: the map, if any, is its own
};

// The spotlight objects of the model, on any layer.
int32_t CountSpotlights(void);
// One record per spotlight in model order (a white headlight from the
// viewer when there is none), each with its depth map unless shadowMode
// is 0.  Returns 1; 0 when a map size is below 1 or memory runs out (the
// list is then freed).
int32_t BuildLightList(const Viewport *vp, int32_t shadowMode, RenderObjectRecord *objects,
                       int32_t count, List *out);
// Frees every depth map and the list.
void FreeLightList(List *lights);
// The light view's depth map of the objects.  Returns 1; 0 when the view
// has no map or its depth range cannot be set up (the map stays empty).
int32_t RenderShadowDepthMap(Viewport *view, RenderObjectRecord *objects, int32_t count);
// Gives the light (its view set up, zWidth x zHeight) the depth map of the
// objects: the map kept in slot (the spotlight's place in the model) from
// an earlier render when nothing it depends on has changed, else that
// slot's map drawn anew, or a map of its own while another light list
// holds the slot.  Sets the view's depth range.  Returns 1; 0 when memory
// runs out (no map).
int32_t AttachShadowMap(LightRecord *L, int32_t slot, RenderObjectRecord *objects, int32_t count);
// Lets go of the light's map (a kept map stays for the next render).
void DetachShadowMap(LightRecord *L);
// Frees the kept maps of slots keep and up that no light list holds.
void TrimShadowMapCache(int32_t keep);
// Frees every kept map (at shutdown, when no light list holds one).
void FreeShadowMapCache(void);
// The fraction of the light that reaches P, 3 x 3 filtered ("Normal").
double ShadowTestFiltered(const double P[3], const Viewport *view, double depthNear, double depthScale);
// The same for a point already in the light's view: light depth w > 0 and
// map position (sx, sy).  With the map's tiles (BuildShadowTiles; the map
// then n x n), the same answer, the texels read only where the test
// depth lies within its tile's bounds.
double ShadowTestFilteredAt(double w, double sx, double sy, const Viewport *view, double depthNear,
                            double depthScale, const uint16_t *tiles = NULL);
// A square shadow map's tiles: SHADOW_TILE_TEXELS on a side, in rows of
// ShadowTilesPerRow(n), each the least and greatest depth of its texels
// and the ring of texels about them, so that the 3 x 3 block about any
// texel of a tile lies within its bounds.
constexpr int32_t SHADOW_TILE_SHIFT = 3;
constexpr int32_t SHADOW_TILE_TEXELS = 1 << SHADOW_TILE_SHIFT;
inline int32_t ShadowTilesPerRow(int32_t n) { return (n + SHADOW_TILE_TEXELS - 1) >> SHADOW_TILE_SHIFT; }
// Fills tiles (2 ShadowTilesPerRow(n)^2 entries: least, greatest) from the
// n x n map (n >= 1); scratch holds 2n entries.
void BuildShadowTiles(const uint16_t *map, int32_t n, uint16_t *tiles, uint16_t *scratch);
// The same over the pixel's footprint on the tangent plane ("Best").
double ShadowTestArea(const double P[3], const double N[3], const Viewport *vp, const Viewport *view,
                      double sampleOffset, double depthNear, double depthScale);
// 1 when the map entry at (x, y) is nearer than testDepth; 0 otherwise or
// outside the map.
int32_t ShadowMapOccludes(int32_t x, int32_t y, int32_t testDepth, const Viewport *view);

// ---- Textures, bump maps and pixel lighting ----

struct RenderTextureEntry {
  char *name;         // owned copy
  DIBHeader *image;   // null: not loaded (or a duplicate's place)
};
// Names refused before they are opened, and how much of one is shown.
constexpr size_t TEXTURE_NAME_MAX = 4095;
constexpr size_t TEXTURE_NAME_SHOWN = 200;
// Every name offered to SetBumpFactor starts here.
constexpr double BUMP_FACTOR_DEFAULT = 0.2;
extern double BumpFactor;

int32_t CountObjectTextures(const RenderObjectRecord *objects, int32_t count);
// Builds the table (each file once, whatever its letter case), loads the
// images and sets every record's texture and bump index (-1 for none or a
// file that could not be read).  Returns 1; 0 when memory runs out.
int32_t LoadRenderTextures(List *table, RenderObjectRecord *objects, int32_t count);
void FreeRenderTextures(List *table);
// The lit colour of the current object at internal raster (x, y), view
// depth z, texture coordinates (u, v), written blue, green, red at pixel;
// N is the unit normal (changed by the bump map).  A texel outside its
// bitmap leaves the pixel unwritten.
void ShadeRenderPixel(uint8_t *pixel, double N[3], double x, double y, double z, double u, double v);
// 1 when the current object's pixels may be shaded two at a time by
// ShadeSpotPixelPair: one spotlight, no map, no highlight, no "Best"
// shadows.
int32_t SpotPixelPairsApply(void);
// The shades of pixels x and x + 1 of row y (unit normals N0, N1, view
// depths z0, z1), written at pixel and pixel + 3: the same bits as
// ShadeRenderPixel of each, their divides and roots made side by side so
// that the two long chains from the depth to the light direction and the
// shadow map overlap.
void ShadeSpotPixelPair(uint8_t *pixel, const double N0[3], const double N1[3], int32_t x, int32_t y, double z0,
                        double z1);
// The same for pixel x alone: the bits of ShadeRenderPixel, three bytes
// written.
void ShadeSpotPixel(uint8_t *pixel, const double N[3], int32_t x, int32_t y, double z);
// Command "SetBumpFactor".  Returns 1; 0 on cancel.
int32_t SetBumpFactorCommand(void);

// ---- Clipping and scan conversion of render triangles ----

struct RenderVertex {
  double x, y;       // rounded raster position
  double sx, sy;     // exact raster position
  double depth;      // view depth
  double u, v;       // texture coordinates
  int32_t clipCode;  // CLIP_* bits, from sx, sy
  double world[3];
  double normal[3];
};
// Corners of shadow polygons have the same fields (texture coordinates and
// normal unused).
typedef RenderVertex ShadowVertex;

// One edge (per row) or span (per pixel) interpolator: x, z (view depth or
// its reciprocal in perspective), u, v (divided by the depth in
// perspective), the normal, each with its step.
struct ScanEdgeState {
  double x, dx;
  double z, dz;
  double u, v, du, dv;
  double normal[3], dnormal[3];
};
// The most corners a clipped render triangle can have.
constexpr int32_t RENDER_CLIP_MAX_VERTICES = 16;

void SetupRenderVertex(RenderVertex *out, int32_t index, const double (*screenDoubles)[2],
                       const double *viewDepths, const uint8_t *clipCodes, const double *points,
                       const double *vertexNormals, const double *textureCoords);
// Cuts, clips and fills one triangle into the band.
void RenderTriangle(const RenderVertex *a, const RenderVertex *b, const RenderVertex *c);
// The point where a -> b meets the near plane.  Returns 1; 0 when the
// edge is parallel to it or the point is still behind the eye.
int32_t NearClipRenderEdge(const RenderVertex *a, const RenderVertex *b, RenderVertex *out);
// Sutherland-Hodgman against the picture's four sides.  Returns 1 with
// *outCount; 0 when a cut fails or a corner of the result is outside.
int32_t ClipRenderPolygonToScreen(const RenderVertex *in, int32_t n, RenderVertex *out,
                                  int32_t *outCount);
// One cut against a side; returns 0 after "CalcClipInt screwup! ..." when
// the cut point still lies beyond it.
int32_t ScreenClipRenderEdge(const RenderVertex *p, const RenderVertex *q, int32_t side,
                             RenderVertex *out);
// Fills a convex polygon inside the picture into the band's rows.
void RenderScanPolygon(const RenderVertex *v, int32_t n);
void SetupScanEdge(ScanEdgeState *s, const RenderVertex *from, const RenderVertex *to);
void SetupScanSpan(ScanEdgeState *s, const ScanEdgeState *left, const ScanEdgeState *right);
void StepScanState(ScanEdgeState *s);
void ScanRenderSpan(int32_t y, uint8_t *pixels, uint16_t *depths, const ScanEdgeState *left,
                    const ScanEdgeState *right);
// The light view the shadow filler draws into (RenderShadowDepthMap sets
// it); null stops all shadow filling.
void SetShadowTarget(const Viewport *view);
// The shadow map's triangle: RenderTriangle into the target's depth map.
void ShadowTriangle(const ShadowVertex *a, const ShadowVertex *b, const ShadowVertex *c);

// ---- Transparency and lines ----

struct TransparentFragment {
  TransparentFragment *next;
  uint16_t x;
  uint16_t depth;
  uint8_t red, green, blue;
  uint8_t transparency;  // 0 opaque .. 255 invisible
};
constexpr int32_t FRAGMENTS_PER_BLOCK = 5000;
constexpr int32_t FRAGMENT_BUCKET_COLUMNS = 300;
// The memory figure counts blocks of this many bytes.
constexpr double FRAGMENT_BLOCK_BYTES = 60000.0;

// Bucket table of bandHeight x 300 and one first block.  Returns 1; 0
// when memory runs out.
int32_t InitTransparencyStore(int32_t bandHeight);
void ClearTransparencyBuckets(void);
// A free fragment; null when a new block cannot be had.
TransparentFragment *AllocTransparentFragment(void);
// Shades and stores one fragment; a failed block stops the render.
void AddTransparentFragment(double N[3], int32_t x, int32_t y, double z, uint16_t depth, double u,
                            double v);
int CompareFragmentDepth(const void *a, const void *b);
// Blends each pixel's fragments in front of its opaque surface.  Returns
// 1; 0 when memory runs out (the band keeps its opaque colours).
int32_t RenderTransparencyPass(void);
void FreeTransparencyStore(void);
int32_t TransparencyBlockCount(void);

extern int32_t RenderCurvesOn, RenderEdgesOn, RenderAGEdgesOn;

void RenderModelCurves(const Viewport *vp, DIBHeader *band, double depthNear, double depthScale,
                       int32_t ystart, int32_t yend);
void RenderMeshEdges(const Viewport *vp, DIBHeader *band, double depthNear, double depthScale,
                     int32_t ystart, int32_t yend, const RenderObjectRecord *record);
void RenderEdgeSegment(const double P0[3], const double P1[3]);
void RenderLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double z0, double z1);

// ---- The driver ----

// One band of the internal picture: raster rows ystart .. yend, and the
// output rows it gives (outFirst, outCount).
struct RenderBandRange {
  int32_t ystart, yend;
  int32_t outFirst, outCount;
};
// The internal size and band height of a W x H render at anti-alias level
// a (0 for any level but 1 and 2).  Returns 1; 0 when a size is below 1 or
// the internal picture would not fit 32-bit sizes.
int32_t RenderInternalSize(int64_t W, int64_t H, int32_t a, int32_t *internalWidth,
                           int32_t *internalHeight, int32_t *bandHeight);
// The bands from the top of the internal picture down, each sharing its
// lowest row with the next, into out (room for max).  Returns the count.
int32_t RenderBandPlan(int32_t internalHeight, int32_t bandHeight, int32_t a, RenderBandRange *out,
                       int32_t max);
// Called after each band has reached the window (tests watch the bands
// with it); null normally.
extern void (*g_RenderBandHook)(const RenderBandRange *band);

// Renders the viewport into a new Display window.  Returns 1 when the
// render ran (also when Escape stopped it); 0 when vp is null, no object
// has a render mesh ("Nothing to render.\n"), the depth range cannot be
// set up, a size is not valid or memory runs out (everything released,
// the viewport unchanged, no window left).
int32_t RenderViewport(Viewport *vp);
// Averages band rows into output rows firstRow .. firstRow + rowCount - 1
// with (2 level + 1)^2 box filters at stride 2 level; other levels do
// nothing.
void DownsampleAntialiasBand(DIBHeader *out, int32_t firstRow, int32_t rowCount,
                             const DIBHeader *band, int32_t level);
// Whether the AVX2 paths are taken where the processor has AVX2 (the same
// bits as without): opaque spans under the headlight alone or one
// spotlight shaded four pixels at a time, and shadow tiles built 16
// texels a step.  0 never (tests compare the two with it); -1, the
// default, or 1 as the processor allows.
extern int32_t g_SpanBatches;
// 1 when the AVX2 paths are taken (g_SpanBatches not 0 and AVX2).
int32_t SpanBatchesApply(void);
// The elapsed-time clock of the render (timeGetTime; tests may set it).
extern uint32_t (*g_RenderClock)(void);

int32_t RenderCommand(void);
int32_t RenderCurvesCommand(void);
int32_t RenderEdgesCommand(void);
int32_t RenderAGEdgesCommand(void);

#endif
