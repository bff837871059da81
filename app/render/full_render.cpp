// full_render.cpp: the driver of the full render: the output and internal
// sizes, the private viewport copy, the bands from the top of the internal
// picture down (two neighbours share a row), every object's faces per
// band, the transparency pass, the downsampling into the output picture
// and the Display window, and the Render command.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/bitmap_files.h"
#include "display/dib_convert.h"
#include "display/geom_util.h"
#include "display/palette.h"
#include "display/view.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_internal.h"
#include "shell/console.h"
#include "shell/prompt.h"

FullRenderState g_FullRender;

static uint32_t RenderTicks(void) { return timeGetTime(); }
uint32_t (*g_RenderClock)(void) = RenderTicks;
void (*g_RenderBandHook)(const RenderBandRange *band);

int32_t RenderInternalSize(int64_t W, int64_t H, int32_t a, int32_t *internalWidth,
                           int32_t *internalHeight, int32_t *bandHeight) {
  if (a != 1 && a != 2) a = 0;
  const int64_t f = 2 * a;
  const int64_t Wi = a ? f * W + 1 : W, Hi = a ? f * H + 1 : H;
  if (W < 1 || H < 1 || Wi > INT32_MAX / 4 || Hi > INT32_MAX / 4) return 0;
  *internalWidth = (int32_t)Wi;
  *internalHeight = (int32_t)Hi;
  *bandHeight = a == 1 ? BAND_HEIGHT_MEDIUM : a == 2 ? BAND_HEIGHT_HIGH : BAND_HEIGHT_NONE;
  return 1;
}

int32_t RenderBandPlan(int32_t internalHeight, int32_t bandHeight, int32_t a, RenderBandRange *out,
                       int32_t max) {
  if (a != 1 && a != 2) a = 0;
  const int32_t f = 2 * a;
  int32_t n = 0;
  for (int64_t start = (int64_t)internalHeight - bandHeight; n < max && bandHeight > 1; start -= bandHeight - 1) {
    if (start < 0 && start + bandHeight < 0) break;
    const int32_t ys = start > 0 ? (int32_t)start : 0;
    const int32_t ye = start + bandHeight - 1 < internalHeight - 1 ? (int32_t)(start + bandHeight - 1) : internalHeight - 1;
    if (ye <= ys) break;
    RenderBandRange &b = out[n++];
    b.ystart = ys, b.yend = ye;
    if (a == 0) b.outFirst = ys, b.outCount = ye - ys + 1;
    else b.outFirst = ys / f, b.outCount = (ye - f) / f - ys / f + 1;
  }
  return n;
}

// The rounded mean of a (2 level + 1)^2 box for every channel sum the box
// can have: RoundByte(sum / (k x k)), made once per level.
static const uint8_t *BoxMeanTable(int32_t level) {
  static uint8_t medium[9 * 255 + 1], high[25 * 255 + 1];
  static bool made[2];
  uint8_t *t = level == 1 ? medium : high;
  if (!made[level - 1]) {
    const int32_t k = 2 * level + 1, n = k * k * 255;
    for (int32_t sum = 0; sum <= n; ++sum) t[sum] = (uint8_t)RoundByte(sum / (double)(k * k));
    made[level - 1] = true;
  }
  return t;
}

// Output columns done per pass over the rows: their column sums fit on
// the stack.
constexpr int32_t DOWNSAMPLE_CHUNK = 256;

void DownsampleAntialiasBand(DIBHeader *out, int32_t firstRow, int32_t rowCount, const DIBHeader *band,
                             int32_t level) {
  if (level != 1 && level != 2) return;
  const int32_t f = 2 * level, k = f + 1, w = DIBWidth(out), bw = DIBWidth(band);
  // Output column x reads band columns x f .. x f + f, which must lie in
  // the band.
  int32_t columns = bw > f ? (bw - f - 1) / f + 1 : 0;
  if (columns > w) columns = w;
  if (columns <= 0) return;
  const int64_t outRow = DIBRowBytes(out), bandRow = DIBRowBytes(band);
  const uint8_t *bandBits = DIBBits(band);
  uint8_t *outBits = DIBBits(out);
  const uint8_t *mean = BoxMeanTable(level);
  // Each band column's k rows summed once per channel (neighbouring
  // output pixels share a column), then k of those sums per pixel: the
  // same integer sums as the box read pixel by pixel.
  uint16_t sums[3 * (DOWNSAMPLE_CHUNK * 4 + 1)];
  for (int32_t r = firstRow; r < firstRow + rowCount; ++r) {
    const int32_t j = (r - firstRow) * f;
    if (r < 0 || r >= DIBHeight(out) || j + f >= DIBHeight(band)) continue;
    uint8_t *o = outBits + r * outRow;
    for (int32_t x0 = 0; x0 < columns; x0 += DOWNSAMPLE_CHUNK) {
      const int32_t n = columns - x0 < DOWNSAMPLE_CHUNK ? columns - x0 : DOWNSAMPLE_CHUNK;
      const int32_t bytes = 3 * (n * f + 1);
      const uint8_t *p = bandBits + j * bandRow + 3 * (size_t)(x0 * f);
      for (int32_t i = 0; i < bytes; ++i) sums[i] = p[i];
      for (int32_t dy = 1; dy < k; ++dy) {
        p += bandRow;
        for (int32_t i = 0; i < bytes; ++i) sums[i] = (uint16_t)(sums[i] + p[i]);
      }
      for (int32_t x = 0; x < n; ++x) {
        const uint16_t *c = sums + 3 * (size_t)(x * f);
        int32_t sum[3] = {0, 0, 0};
        for (int32_t dx = 0; dx < k; ++dx, c += 3) sum[0] += c[0], sum[1] += c[1], sum[2] += c[2];
        uint8_t *q = o + 3 * (size_t)(x0 + x);
        q[0] = mean[sum[0]], q[1] = mean[sum[1]], q[2] = mean[sum[2]];
      }
    }
  }
}

namespace {

// What one render holds besides the state: the window and the row tables
// of the pictures it converts on 8-bit screens.
struct RenderExtras {
  HWND window;
  uint8_t **rows24, **rows8;
};

void ReleaseRender(FullRenderState &r, RenderExtras &e, bool keepImages) {
  FreeLightList(&r.lights);
  FreeRenderTextures(&r.textures);
  FreeTransparencyStore();
  free(e.rows24);
  free(e.rows8);
  free(r.bandRows);
  free(r.bandImage);
  free(r.depthBand);
  free(r.objects);
  free(r.projections);
  free(r.projectionBlock);
  free(r.cornerBlock);
  if (!keepImages) {
    free(r.renderImage);
    free(r.renderImage8);
  }
  free(r.vp);
  memset(&r, 0, sizeof r);
  ResetScreenYSign();
}

// The output and internal sizes and the band set-up on the copy.  Returns
// 0 when a size is not valid.
int32_t SetupRenderSizes(FullRenderState &r) {
  Viewport *vp = r.vp;
  int64_t W = vp->width, H = vp->height;
  if (!UseViewportResolution) {
    W = CustomRenderWidth, H = CustomRenderHeight;
    if (W < 1 || H < 1) return 0;
    vp->width = (int32_t)W, vp->height = (int32_t)H;
    vp->centreX = (W - 1) / 2.0, vp->centreY = (H - 1) / 2.0;
    vp->halfSize = vp->centreX < vp->centreY ? vp->centreX : vp->centreY;
    if (vp->halfSize < VIEW_HALF_SIZE_MIN) vp->halfSize = VIEW_HALF_SIZE_MIN;
    vp->scale = vp->halfSize / vp->lens;
  }
  const int32_t a = AntiAliasLevel == 1 || AntiAliasLevel == 2 ? AntiAliasLevel : 0;
  const int64_t f = 2 * a;
  if (!RenderInternalSize(W, H, a, &r.internalWidth, &r.internalHeight, &r.bandHeight)) return 0;
  if (a) {
    vp->centreX = (double)(f / 2 * W), vp->centreY = (double)(f / 2 * H);
    vp->scale *= (double)f;
  }
  r.width = (int32_t)W, r.height = (int32_t)H;
  r.antiAlias = a, r.factor = (int32_t)f;
  r.shadowSampleOffset = a == 1 ? SAMPLE_OFFSET_MEDIUM : a == 2 ? SAMPLE_OFFSET_HIGH : SAMPLE_OFFSET_NONE;
  vp->width = r.internalWidth, vp->height = r.internalHeight;
  vp->sizeX = vp->width, vp->sizeY = vp->height;
  vp->unitsPerPixel = 1.0 / vp->scale;
  g_ScreenYSign = 1.0;
  SetupViewProjection(vp, vp->rasterTransform);
  const double bounds[4] = {0, 0, (double)(vp->width - 1), (double)(vp->height - 1)};
  memcpy(vp->screenBounds, bounds, sizeof bounds);
  memcpy(vp->clipRect, bounds, sizeof bounds);
  return 1;
}

// The band's depth buffer and picture, and the output picture.  Returns 0
// when memory runs out.
int32_t AllocRenderImages(FullRenderState &r) {
  Viewport *vp = r.vp;
  const size_t bytes = CheckedBytes((int64_t)r.internalWidth * r.bandHeight, sizeof(uint16_t));
  r.depthBand = bytes ? (uint16_t *)malloc(bytes) : NULL;
  vp->zBuffer = r.depthBand;
  vp->zWidth = r.internalWidth, vp->zHeight = r.bandHeight, vp->zRowBytes = 2 * r.internalWidth;
  vp->rows = NULL, vp->bits = NULL;
  r.bandImage = CreateDIB(r.internalWidth, r.bandHeight, 24);
  r.renderImage = CreateDIB(r.width, r.height, 24);
  r.bandRows = r.bandImage ? DIBRowPointers(r.bandImage) : NULL;
  return r.depthBand && r.bandImage && r.renderImage && r.bandRows;
}

// The shading inputs of one object.
void SetShadingInputs(FullRenderState &r, const RenderObjectRecord &o) {
  RenderShadingInputs &s = r.shading;
  const ObjectHeader *h = o.header;
  for (int c = 0; c < 3; ++c) s.colour[c] = h->color[c];
  s.shine = h->shine;
  s.transparency = h->transparency;
  s.texture = s.bump = NULL;
  if (o.mesh.textureCoords && o.textureIndex >= 0)
    s.texture = ((RenderTextureEntry *)ListItem(&r.textures, o.textureIndex))->image;
  if (o.mesh.textureCoords && o.bumpIndex >= 0)
    s.bump = ((RenderTextureEntry *)ListItem(&r.textures, o.bumpIndex))->image;
}

// A corner's clip code from its exact position in the internal picture.
void RecodeRenderVertex(RenderVertex *v, int32_t w, int32_t h) {
  if (v->clipCode & CLIP_BEHIND) return;
  v->clipCode = (v->sx < 0 ? CLIP_LEFT : 0) | (v->sx > w - 1 ? CLIP_RIGHT : 0) | (v->sy < 0 ? CLIP_BELOW : 0) |
                (v->sy > h - 1 ? CLIP_ABOVE : 0);
}

// Room for every object's projection in one block.  Returns 1; 0 when
// the sizes pass the heap or memory runs out (each band then projects
// its objects again into the work arrays, as a render always may).
int32_t AllocRenderProjections(FullRenderState &r) {
  int64_t points = 0, faces = 0;
  for (int32_t i = 0; i < r.objectCount; ++i) points += r.objects[i].mesh.pointCount, faces += r.objects[i].mesh.faceCount;
  const size_t perPoint = sizeof(double[2]) + sizeof(double) + 1, perFace = sizeof(int32_t[2]) + 1;
  const size_t pointBytes = CheckedBytes(points, (int64_t)perPoint), faceBytes = CheckedBytes(faces, (int64_t)perFace);
  const size_t list = CheckedBytes(r.objectCount, sizeof(RenderProjection));
  if (!pointBytes || !faceBytes || !list || pointBytes > SIZE_MAX / 2 - faceBytes) return 0;
  r.projections = (RenderProjection *)calloc(1, list);
  r.projectionBlock = malloc(pointBytes + faceBytes);
  if (!r.projections || !r.projectionBlock) {
    free(r.projections);
    free(r.projectionBlock);
    r.projections = NULL, r.projectionBlock = NULL;
    return 0;
  }
  // Doubles first, then the row pairs, so that every array is aligned.
  double *d = (double *)r.projectionBlock;
  for (int32_t i = 0; i < r.objectCount; ++i) {
    r.projections[i].screenDoubles = (double(*)[2])d;
    d += 2 * (size_t)r.objects[i].mesh.pointCount;
  }
  for (int32_t i = 0; i < r.objectCount; ++i) {
    r.projections[i].viewDepths = d;
    d += r.objects[i].mesh.pointCount;
  }
  int32_t(*rows)[2] = (int32_t(*)[2])d;
  for (int32_t i = 0; i < r.objectCount; ++i) {
    r.projections[i].faceRows = rows;
    rows += r.objects[i].mesh.faceCount;
  }
  uint8_t *c = (uint8_t *)rows;
  for (int32_t i = 0; i < r.objectCount; ++i) {
    r.projections[i].clipCodes = c;
    c += r.objects[i].mesh.pointCount;
    r.projections[i].faceFlags = c;
    c += r.objects[i].mesh.faceCount;
  }
  // The shared corners (front, and back when back faces are drawn), while
  // they stay within RENDER_CORNER_BYTES_MAX; past it (or without the
  // memory) every face sets up its own corners.
  const int32_t kinds = SkipBackFaces ? 1 : 2;
  const size_t cornerBytes = CheckedBytes(points, (int64_t)(sizeof(RenderVertex) + 1) * kinds);
  if (cornerBytes && cornerBytes <= RENDER_CORNER_BYTES_MAX) r.cornerBlock = malloc(cornerBytes);
  if (r.cornerBlock) {
    // Only the flags need clearing: a corner is read once made.
    RenderVertex *v = (RenderVertex *)r.cornerBlock;
    uint8_t *made = (uint8_t *)(v + points * kinds);
    memset(made, 0, (size_t)(points * kinds));
    for (int32_t i = 0; i < r.objectCount; ++i) {
      const int32_t n = r.objects[i].mesh.pointCount;
      r.projections[i].corners = v;
      r.projections[i].cornerMade = made;
      v += n, made += n;
      if (kinds == 2) {
        r.projections[i].backCorners = v;
        r.projections[i].backCornerMade = made;
        v += n, made += n;
      }
    }
  }
  return 1;
}

// The mesh's points as the full render reads them: view depth, exact
// raster position and CLIP_BEHIND (the other clip bits are made again
// from the exact position when a corner is set up, and the rounded
// positions are not read).  The same sums as ProjectMeshVertices; with
// marks, only the marked points (the others keep code 0).
void ProjectRenderPoints(const Viewport *vp, const RenderMeshInfo &m, const uint8_t *marks, double (*screenDoubles)[2],
                         double *viewDepths, uint8_t *clipCodes) {
  memset(clipCodes, 0, (size_t)m.pointCount);
  const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
  const double ySign = g_ScreenYSign;
  for (int32_t i = 0; i < m.pointCount; ++i) {
    if (marks && !marks[i]) continue;
    const double *p = m.points + 3 * (size_t)i;
    // PlaneDistanceOf: PointPlaneDistance's sums, inline.
    const double d = PlaneDistanceOf(p, vp->depthRow);
    viewDepths[i] = d;
    if (persp && d < vp->nearClipDepth) {
      clipCodes[i] = CLIP_BEHIND;
      continue;
    }
    const double w = persp ? d : 1.0;
    screenDoubles[i][0] = vp->scale * PlaneDistanceOf(p, vp->xRow) / w + vp->centreX;
    screenDoubles[i][1] = vp->scale * ySign * PlaneDistanceOf(p, vp->yRow) / w + vp->centreY;
  }
}

// The lowest and highest rounded row of a face's corners into rows, or
// INT32_MIN and INT32_MAX when a corner is behind the eye: when its rows
// all lie above or below a band and no corner is behind, its triangles,
// clipped or not, cover only rows between its corners' rounded rows (cut
// points lie on its edges), so it draws nothing there.
void FaceRowRange(const uint8_t *clipCodes, const double (*screenDoubles)[2], const int32_t *idx, int32_t corners,
                  int32_t rows[2]) {
  // RoundToInt never decreases as its argument grows, so the rounded
  // lowest and highest rows are the lowest and highest rounded rows; a
  // row that is not a number (RoundToInt gives it 0) is taken one by one.
  double least = screenDoubles[idx[0]][1], most = least;
  bool number = least == least;
  for (int32_t k = 0; k < corners; ++k) {
    if (clipCodes[idx[k]] & CLIP_BEHIND) {
      rows[0] = INT32_MIN, rows[1] = INT32_MAX;
      return;
    }
    const double y = screenDoubles[idx[k]][1];
    number = number && y == y;
    least = y < least ? y : least;
    most = y > most ? y : most;
  }
  if (number) {
    rows[0] = RoundToInt(least), rows[1] = RoundToInt(most);
    return;
  }
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t k = 0; k < corners; ++k) {
    const int32_t y = RoundToInt(screenDoubles[idx[k]][1]);
    lo = y < lo ? y : lo;
    hi = y > hi ? y : hi;
  }
  rows[0] = lo, rows[1] = hi;
}

// 1 when a face's rows all lie outside the band.
bool FaceMissesBand(const FullRenderState &r, const int32_t rows[2]) { return rows[1] < r.ystart || rows[0] > r.yend; }

// A face is drawn: not degenerate, and facing the viewer unless back
// faces are drawn.
bool FaceDrawn(int32_t flag) { return flag != FACE_DEGENERATE && !(flag == FACE_AWAY && SkipBackFaces); }

// One object's faces into the band: its projection made here, or kept
// from an earlier band.
void RenderObjectFaces(FullRenderState &r, int32_t index) {
  const RenderObjectRecord &o = r.objects[index];
  const RenderMeshInfo &m = o.mesh;
  if (!FitRenderBuffers(m.pointCount, m.faceCount)) return;
  const RenderBuffers &b = g_RenderBuffers;
  RenderProjection *p = r.projections ? &r.projections[index] : NULL;
  uint8_t *faceFlags = p ? p->faceFlags : b.faceFlags, *clipCodes = p ? p->clipCodes : b.clipCodes;
  double(*screenDoubles)[2] = p ? p->screenDoubles : b.screenDoubles;
  double *viewDepths = p ? p->viewDepths : b.viewDepths;
  Viewport *vp = r.vp;
  if (!p || !p->made) {
    CullBackFaces(vp, m.points, m.faces, m.faceNormals, m.faceCount, m.pointCount, faceFlags, b.vertexMarks);
    ProjectRenderPoints(vp, m, SkipBackFaces ? b.vertexMarks : NULL, screenDoubles, viewDepths, clipCodes);
    if (p) {
      // Only drawn faces' corners are projected.
      for (int32_t f = 0; f < m.faceCount; ++f) {
        const int32_t *idx = m.faces + 4 * (size_t)f;
        if (FaceDrawn(faceFlags[f])) FaceRowRange(clipCodes, screenDoubles, idx, idx[2] == idx[3] ? 3 : 4, p->faceRows[f]);
      }
      p->made = 1;
    }
  }
  // What the object's spans read, made once for all its faces.
  PixelSpanSetup setup;
  FillPixelSpanSetup(&setup);
  // The object's passing pixels shaded four at a time across its spans,
  // all before anything else draws into the band.
  SpanBatch batch;
  batch.count = 0;
  if (setup.batches) setup.batch = &batch;
  RenderVertex *corners = p ? p->corners : NULL, *backCorners = p ? p->backCorners : NULL;
  uint8_t *cornerMade = p ? p->cornerMade : NULL, *backCornerMade = p ? p->backCornerMade : NULL;
  for (int32_t f = 0; f < m.faceCount && !r.stopped; ++f) {
    const int32_t flag = faceFlags[f];
    if (!FaceDrawn(flag)) continue;
    const int32_t *idx = m.faces + 4 * (size_t)f;
    const bool tri = idx[2] == idx[3];
    if (p) {
      if (FaceMissesBand(r, p->faceRows[f])) continue;
    } else {
      int32_t rows[2];
      FaceRowRange(clipCodes, screenDoubles, idx, tri ? 3 : 4, rows);
      if (FaceMissesBand(r, rows)) continue;
    }
    RenderVertex v[4];
    const RenderVertex *c[4];
    for (int32_t k = 0; k < (tri ? 3 : 4); ++k) {
      RenderVertex *shared = corners ? &corners[idx[k]] : &v[k];
      if (!corners || !cornerMade[idx[k]]) {
        SetupRenderVertex(shared, idx[k], screenDoubles, viewDepths, clipCodes, m.points, m.vertexNormals,
                          m.textureCoords);
        RecodeRenderVertex(shared, r.internalWidth, r.internalHeight);
        if (corners) cornerMade[idx[k]] = 1;
      }
      c[k] = shared;
      if (flag == FACE_AWAY) {
        // A back face's corner is its own: nearer by the bias, normal
        // turned (kept for the point's other back faces when there is
        // room).
        RenderVertex *back = backCorners ? &backCorners[idx[k]] : &v[k];
        if (!backCorners || !backCornerMade[idx[k]]) {
          if (back != shared) *back = *shared;
          back->depth += BACK_FACE_VIEW_DEPTH_BIAS;
          for (double &n : back->normal) n = -n;
          if (backCorners) backCornerMade[idx[k]] = 1;
        }
        c[k] = back;
      }
    }
    // A face behind what the band holds draws nothing (both triangles
    // of a quad at once).
    if (RenderFaceHidden(setup, c, tri ? 3 : 4)) continue;
    const int32_t abc = c[0]->clipCode & c[1]->clipCode & c[2]->clipCode;
    if (tri) {
      if (!abc) RenderTriangleWith(setup, c[0], c[1], c[2]);
      continue;
    }
    if (abc & c[3]->clipCode) continue;
    if (!abc) RenderTriangleWith(setup, c[0], c[1], c[2]);
    if (!(c[0]->clipCode & c[2]->clipCode & c[3]->clipCode)) RenderTriangleWith(setup, c[0], c[2], c[3]);
  }
  FlushSpanBatch(setup);
}

// The first rows of the band picture in one colour: the first row pixel by
// pixel, the others copied from it.
void FillBandRows(const FullRenderState &r, int32_t rows, const uint8_t rgb[3]) {
  if (rows < 1) return;
  uint8_t *first = r.bandRows[0];
  for (int32_t x = 0; x < r.internalWidth; ++x) SetRowPixelRGB(x, first, rgb[0], rgb[1], rgb[2]);
  for (int32_t y = 1; y < rows; ++y) memcpy(r.bandRows[y], first, 3 * (size_t)r.internalWidth);
}

// One band: background, curves, every object's edges and faces, the
// transparent fragments, then the band into the output picture.
void RenderBand(FullRenderState &r, const RenderBandRange &band) {
  Viewport *vp = r.vp;
  // Only the band's rows are drawn and read (the last band may be shorter
  // than the others): only they are cleared.
  const int32_t rows = band.yend - band.ystart + 1;
  memset(r.depthBand, 0xFF, sizeof *r.depthBand * (size_t)r.internalWidth * (size_t)rows);
  ClearTransparencyBuckets();
  FillBandRows(r, rows, RenderBackgroundColor);
  r.ystart = band.ystart;
  r.yend = band.yend;
  if (RenderCurvesOn) RenderModelCurves(vp, r.bandImage, vp->depthOffset, vp->depthScale, r.ystart, r.yend);
  for (int32_t i = 0; i < r.objectCount && !r.stopped; ++i) {
    const RenderObjectRecord &o = r.objects[i];
    const bool kernel = AgObjectClassId >= 0 && o.header->classId == AgObjectClassId;
    if (kernel ? RenderAGEdgesOn : RenderEdgesOn)
      RenderMeshEdges(vp, r.bandImage, vp->depthOffset, vp->depthScale, r.ystart, r.yend, &o);
    SetShadingInputs(r, o);
    RenderObjectFaces(r, i);
  }
  if (!r.stopped && !RenderTransparencyPass()) r.stopped = 1;
  if (r.antiAlias == 0)
    DIBBlt(r.renderImage, 0, r.ystart, r.width, r.yend - r.ystart + 1, r.bandImage, 0, 0);
  else
    DownsampleAntialiasBand(r.renderImage, band.outFirst, band.outCount, r.bandImage, r.antiAlias);
}

}  // namespace

int32_t RenderViewport(Viewport *live) {
  const uint32_t t0 = g_RenderClock();
  if (!live) return 0;
  FullRenderState &r = g_FullRender;
  RenderExtras e = {NULL, NULL, NULL};
  memset(&r, 0, sizeof r);
  if (!CollectRenderObjects(&r.objects, &r.objectCount)) {
    ConsolePrint("Nothing to render.\n");
    return 0;
  }
  r.vp = (Viewport *)malloc(sizeof *r.vp);
  if (!r.vp) {
    ReleaseRender(r, e, false);
    return 0;
  }
  memcpy(r.vp, live, sizeof *r.vp);
  if (!SetupRenderSizes(r)) {
    ConsolePrint("Error - the render size is not valid.\n");
    ReleaseRender(r, e, false);
    return 0;
  }
  if (!AllocRenderImages(r)) {
    ConsolePrint("Error - not enough memory to render.\n");
    ReleaseRender(r, e, false);
    return 0;
  }
  if (CountSpotlights() > 0) ConsolePrint("Creating light and shadow data.\n");
  if (!BuildLightList(r.vp, ShadowMode, r.objects, r.objectCount, &r.lights)) {
    ConsolePrint("Error - not enough memory to render.\n");
    ReleaseRender(r, e, false);
    return 0;
  }
  g_ScreenYSign = 1.0;
  if (CountObjectTextures(r.objects, r.objectCount) > 0) ConsolePrint("Loading textures.\n");
  if (!LoadRenderTextures(&r.textures, r.objects, r.objectCount)) {
    ConsolePrint("Error - not enough memory to render.\n");
    ReleaseRender(r, e, false);
    return 0;
  }
  ConsolePrint("Rendering...\n");
  if (!ComputeViewDepthRange(r.vp, FULL_DEPTH_MAX)) {
    ReleaseRender(r, e, false);
    return 0;
  }
  // Without room for the projections each band makes them again.
  AllocRenderProjections(r);
  // The largest picture has fewer bands than its rows.
  const int32_t maxBands = r.internalHeight + 1;
  RenderBandRange *plan = (RenderBandRange *)malloc(sizeof *plan * (size_t)maxBands);
  const int32_t bands = plan ? RenderBandPlan(r.internalHeight, r.bandHeight, r.antiAlias, plan, maxBands) : 0;
  bool ok = plan && InitTransparencyStore(r.bandHeight) != 0;
  if (ok && g_DisplayBitsPerPixel == 8) {
    r.renderImage8 = CreateDIB(r.width, r.height, 8);
    e.rows24 = DIBRowPointers(r.renderImage);
    e.rows8 = r.renderImage8 ? DIBRowPointers(r.renderImage8) : NULL;
    ok = r.renderImage8 && e.rows24 && e.rows8;
    if (ok) {
      if (QuantizeGrays) SetDIBViewportPalette(r.renderImage8);
      else SetDIBColorCubePalette(r.renderImage8);
      e.window = CreateDisplayWindow(r.renderImage, r.renderImage8, QuantizeGrays);
    }
  } else if (ok) {
    e.window = ShowDIBInDisplayWindow(r.renderImage, 0);
  }
  if (!ok || !e.window) {
    ConsolePrint("Error - not enough memory to render.\n");
    free(plan);
    ReleaseRender(r, e, false);
    return 0;
  }
  // The window owns both pictures from here on.  Its first paint would
  // show the blank picture over its blank background: it is dropped, as
  // each band paints its own rows when done and the whole is painted
  // again at the end.
  ValidateRect(e.window, NULL);
  for (int32_t i = 0; i < bands && !r.stopped; ++i) {
    if (EscapePressed()) break;
    RenderBand(r, plan[i]);
    if (r.renderImage8) {
      if (QuantizeGrays) GrayScaleDIB(r.renderImage, e.rows24, r.renderImage8, e.rows8);
      else OrderedDitherDIB(r.renderImage, e.rows24, r.renderImage8, e.rows8);
    }
    // Only the band's rows changed: the repaint covers them alone.
    RECT rows = {0, r.height - (plan[i].outFirst + plan[i].outCount), r.width, r.height - plan[i].outFirst};
    InvalidateRect(e.window, &rows, FALSE);
    UpdateWindow(e.window);
    if (g_RenderBandHook) g_RenderBandHook(&plan[i]);
  }
  free(plan);
  const int32_t blocks = TransparencyBlockCount();
  FreeLightList(&r.lights);
  FreeRenderTextures(&r.textures);
  ConsolePrint("Transparency used %.2f megabytes.\n", blocks * FRAGMENT_BLOCK_BYTES / 1024 / 1024);
  HWND window = e.window;
  ReleaseRender(r, e, true);
  InvalidateRect(window, NULL, FALSE);
  ConsolePrint("%g seconds elapsed", (g_RenderClock() - t0) / 1000.0);
  return 1;
}

int32_t RenderCommand(void) {
  if (!g_ActiveViewport) return 0;
  return RenderViewport(g_ActiveViewport);
}
