// shadow_map.cpp: a spotlight's depth map of the scene seen from its apex,
// and the tests that look a world point up in it: 3 x 3 filtered
// ("Normal") and over the pixel's footprint on its tangent plane ("Best").
#include <immintrin.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/view.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_internal.h"

// Draws one mesh into the map: culled and projected from the apex, each
// face as one or two triangles unless its clip codes reject it.  Returns
// 0 when the work arrays cannot hold the mesh (it is then left out).
static int32_t ShadowMesh(Viewport *view, const RenderMeshInfo &mesh) {
  if (!FitRenderBuffers(mesh.pointCount, mesh.faceCount)) return 0;
  const RenderBuffers &b = g_RenderBuffers;
  CullBackFaces(view, mesh.points, mesh.faces, mesh.faceNormals, mesh.faceCount, mesh.pointCount,
                b.faceFlags, b.vertexMarks);
  if (SkipBackFaces)
    ProjectMarkedMeshVertices(view, mesh.pointCount, mesh.points, b.screenPoints, b.screenDoubles, NULL,
                              b.viewDepths, b.clipCodes, view->depthOffset, view->depthScale, b.vertexMarks);
  else
    ProjectMeshVertices(view, mesh.pointCount, mesh.points, b.screenPoints, b.screenDoubles, NULL,
                        b.viewDepths, b.clipCodes, view->depthOffset, view->depthScale);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const int32_t flag = b.faceFlags[f];
    if (flag == FACE_DEGENERATE || (flag == FACE_AWAY && SkipBackFaces)) continue;
    const int32_t *idx = mesh.faces + 4 * (size_t)f;
    ShadowVertex v[4];
    for (int32_t k = 0; k < 4; ++k)
      SetupRenderVertex(&v[k], idx[k], b.screenDoubles, b.viewDepths, b.clipCodes, mesh.points, NULL, NULL);
    // Corners behind the apex have no raster position; their codes are
    // recomputed from the doubles only for those in front.
    for (ShadowVertex &s : v)
      if (!(s.clipCode & CLIP_BEHIND))
        s.clipCode = (s.sx < 0 ? CLIP_LEFT : 0) | (s.sx > view->zWidth - 1 ? CLIP_RIGHT : 0) |
                     (s.sy < 0 ? CLIP_BELOW : 0) | (s.sy > view->zHeight - 1 ? CLIP_ABOVE : 0);
    // A face behind what the map holds under its box changes nothing.
    if (ShadowFaceHidden(v, idx[2] == idx[3] ? 3 : 4)) continue;
    const int32_t abc = v[0].clipCode & v[1].clipCode & v[2].clipCode;
    if (idx[2] == idx[3]) {
      if (!abc) ShadowTriangle(&v[0], &v[1], &v[2]);
      continue;
    }
    if (abc & v[3].clipCode) continue;
    if (!abc) ShadowTriangle(&v[0], &v[1], &v[2]);
    if (!(v[0].clipCode & v[2].clipCode & v[3].clipCode)) ShadowTriangle(&v[0], &v[2], &v[3]);
  }
  return 1;
}

// Draws every mesh; 0 when one was left out.
static int32_t DrawShadowMeshes(Viewport *view, RenderObjectRecord *objects, int32_t count) {
  SetShadowTarget(view);
  memset(view->zBuffer, 0xFF, sizeof *view->zBuffer * (size_t)view->zWidth * (size_t)view->zHeight);
  int32_t whole = 1;
  for (int32_t i = 0; i < count; ++i) whole &= ShadowMesh(view, objects[i].mesh);
  SetShadowTarget(NULL);
  return whole;
}

int32_t RenderShadowDepthMap(Viewport *view, RenderObjectRecord *objects, int32_t count) {
  if (!view->zBuffer) return 0;
  if (!ComputeViewDepthRange(view, FULL_DEPTH_MAX)) {
    memset(view->zBuffer, 0xFF, sizeof *view->zBuffer * (size_t)view->zWidth * (size_t)view->zHeight);
    return 0;
  }
  DrawShadowMeshes(view, objects, count);
  return 1;
}

// ---- Maps kept between renders ----
//
// A map depends on the light's view, its depth range, the back-face
// setting and every mesh's points, faces and face normals.  Their
// fingerprint is kept with each spotlight's map (by model order), and a
// render whose fingerprint matches uses the map as it is.  Meshes are
// fingerprinted by content, so that points moved in place are seen.

namespace {

// 128 bits over a byte run: four 64-bit lanes of multiply and rotate over
// 8-byte words for short runs, and for the meshes' arrays (most of the
// bytes, read on every render) eight 64-bit sums of 32 x 32-bit products
// of the words xor a key, with each word pair added swapped, stirred
// every kilobyte, SSE2 a step: about a quarter of the work of the lanes.
struct Fingerprint {
  uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                      0x082EFA98EC4E6C89ull};
  __m128i sum[4] = {_mm_set_epi64x(0x452821E638D01377ll, 0x3F84D5B5B5470917ll),
                    _mm_set_epi64x(0x9216D5D98979FB1Bll, 0xBE5466CF34E90C6Cll),
                    _mm_set_epi64x(0xC0AC29B7C97C50DDll, 0x243185F3A5A6E6A2ll),
                    _mm_set_epi64x(0xD1310BA698DFB5ACll, 0x2FFD72DBD01ADFB7ll)};
  uint64_t bytes = 0;
};

inline uint64_t Mix(uint64_t h, uint64_t w) {
  h ^= w * 0x9E3779B97F4A7C15ull;
  h = (h << 31) | (h >> 33);
  return h * 0xC2B2AE3D27D4EB4Full;
}

// The bytes that go to the sums a step, and the steps between stirs.
constexpr size_t FINGERPRINT_STRIPE = 64, FINGERPRINT_STIR_STRIPES = 16;

void AddWords(Fingerprint &f, const uint8_t *p, size_t n) {
  for (size_t i = 0, k = 0; i < n; i += 8, k = (k + 1) & 3) {
    uint64_t w = 0;
    memcpy(&w, p + i, n - i < 8 ? n - i : 8);
    f.lane[k] = Mix(f.lane[k], w ^ 0xFF51AFD7ED558CCDull);
  }
}

void AddBytes(Fingerprint &f, const void *data, size_t n) {
  const uint8_t *p = (const uint8_t *)data;
  f.bytes += n;
  if (n < FINGERPRINT_STRIPE) {
    AddWords(f, p, n);
    return;
  }
  const __m128i key[4] = {_mm_set_epi64x(0x3BD39E10CB0EF593ll, 0xC45A8A6B2F2D3E5Bll),
                          _mm_set_epi64x(0x7C01812CF721AD1Cll, 0xB8FE6C3923A44BBEll),
                          _mm_set_epi64x(0xDED46DE9839097DBll, 0x78E5C0CC4EE679CBll),
                          _mm_set_epi64x(0x1CAD21F72C81017Cll, 0xF5BB06C7A6F8F19Dll)};
  const __m128i stirKey = _mm_set_epi64x(0x94D049BB133111EBll, 0xBF58476D1CE4E5B9ll);
  const __m128i prime = _mm_set1_epi32((int)0x9E3779B1u);
  size_t i = 0, stripes = 0;
  for (; i + FINGERPRINT_STRIPE <= n; i += FINGERPRINT_STRIPE) {
    for (int k = 0; k < 4; ++k) {
      const __m128i d = _mm_loadu_si128((const __m128i *)(p + i + 16 * k));
      const __m128i dk = _mm_xor_si128(d, key[k]);
      const __m128i product = _mm_mul_epu32(dk, _mm_shuffle_epi32(dk, _MM_SHUFFLE(2, 3, 0, 1)));
      f.sum[k] = _mm_add_epi64(f.sum[k], _mm_add_epi64(product, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2))));
    }
    if (++stripes == FINGERPRINT_STIR_STRIPES) {
      // Each sum's high bits brought down and multiplied through, so that
      // what was added stays apart from what comes next.
      stripes = 0;
      for (__m128i &a : f.sum) {
        const __m128i x = _mm_xor_si128(_mm_xor_si128(a, _mm_srli_epi64(a, 47)), stirKey);
        const __m128i lo = _mm_mul_epu32(x, prime), hi = _mm_mul_epu32(_mm_srli_epi64(x, 32), prime);
        a = _mm_add_epi64(lo, _mm_slli_epi64(hi, 32));
      }
    }
  }
  AddWords(f, p + i, n - i);
}

template <typename T>
void AddValue(Fingerprint &f, const T &v) {
  AddBytes(f, &v, sizeof v);
}

void Finish(Fingerprint &f, uint64_t out[2]) {
  alignas(16) uint64_t sums[8];
  for (int k = 0; k < 4; ++k) _mm_store_si128((__m128i *)(sums + 2 * k), f.sum[k]);
  for (int k = 0; k < 8; ++k) f.lane[k & 3] = Mix(f.lane[k & 3], sums[k]);
  out[0] = Mix(Mix(f.lane[0], f.lane[2]), f.bytes);
  out[1] = Mix(Mix(f.lane[1], f.lane[3]), f.bytes ^ 0x94D049BB133111EBull);
}

struct CachedShadowMap {
  uint16_t *map;    // n x n
  uint16_t *tiles;  // the map's tile bounds (ShadowTileCount(n) tiles), then scratch for 2n
  int32_t n;
  int32_t valid;    // nonzero: the map matches key
  int32_t tilesValid;  // nonzero: tiles describe the map as it is
  int32_t busy;     // nonzero: a light list holds it
  uint64_t key[2];
};

CachedShadowMap *s_Maps;
int32_t s_MapCount;

void ShadowMapKey(const LightRecord *L, RenderObjectRecord *objects, int32_t count, uint64_t key[2]) {
  Fingerprint f;
  const Viewport &v = L->lightView;
  AddValue(f, v.zWidth);
  AddValue(f, v.zHeight);
  AddBytes(f, &L->cone, sizeof L->cone);
  AddBytes(f, L->apex, sizeof L->apex);
  AddValue(f, v.depthOffset);
  AddValue(f, v.depthScale);
  AddValue(f, g_ScreenYSign);
  AddValue(f, SkipBackFaces);
  AddValue(f, count);
  for (int32_t i = 0; i < count; ++i) {
    const RenderMeshInfo &m = objects[i].mesh;
    AddValue(f, m.pointCount);
    AddValue(f, m.faceCount);
    if (m.pointCount > 0 && m.points) AddBytes(f, m.points, sizeof(double) * 3 * (size_t)m.pointCount);
    if (m.faceCount > 0 && m.faces) AddBytes(f, m.faces, sizeof(int32_t) * 4 * (size_t)m.faceCount);
    if (m.faceCount > 0 && m.faceNormals)
      AddBytes(f, m.faceNormals, sizeof(double) * 3 * (size_t)m.faceCount);
  }
  Finish(f, key);
}

}  // namespace

// The texels tile i of a map n wide and its ring cover along one side:
// ShadowTileFirst .. ShadowTileLast.
static inline int32_t ShadowTileFirst(int32_t i) { return i * SHADOW_TILE_TEXELS - 1 < 0 ? 0 : i * SHADOW_TILE_TEXELS - 1; }
static inline int32_t ShadowTileLast(int32_t i, int32_t n) {
  return (i + 1) * SHADOW_TILE_TEXELS > n - 1 ? n - 1 : (i + 1) * SHADOW_TILE_TEXELS;
}

// Per tile row the column bounds over its rows and the rows either side,
// then per tile the bounds of its columns and the columns either side.
static void BuildShadowTilesPlain(const uint16_t *map, int32_t n, uint16_t *tiles, uint16_t *scratch) {
  const int32_t nt = ShadowTilesPerRow(n);
  uint16_t *lo = scratch, *hi = scratch + n;
  for (int32_t j = 0; j < nt; ++j) {
    const int32_t y0 = ShadowTileFirst(j), y1 = ShadowTileLast(j, n);
    const uint16_t *row = map + (size_t)y0 * (size_t)n;
    memcpy(lo, row, sizeof *lo * (size_t)n);
    memcpy(hi, row, sizeof *hi * (size_t)n);
    for (int32_t y = y0 + 1; y <= y1; ++y) {
      row += n;
      for (int32_t x = 0; x < n; ++x) {
        const uint16_t d = row[x];
        lo[x] = d < lo[x] ? d : lo[x];
        hi[x] = d > hi[x] ? d : hi[x];
      }
    }
    uint16_t *t = tiles + 2 * (size_t)j * (size_t)nt;
    for (int32_t i = 0; i < nt; ++i, t += 2) {
      const int32_t x0 = ShadowTileFirst(i), x1 = ShadowTileLast(i, n);
      uint16_t a = lo[x0], b = hi[x0];
      for (int32_t x = x0 + 1; x <= x1; ++x) {
        a = lo[x] < a ? lo[x] : a;
        b = hi[x] > b ? hi[x] : b;
      }
      t[0] = a, t[1] = b;
    }
  }
}

// The same bounds with AVX2: 16 columns a step down a tile row's rows
// (held in registers, stored once), then each whole tile's eight middle
// columns by one horizontal least (the greatest as the least of the
// complements) and its ring's two columns one by one.
__attribute__((target("avx2"))) static void BuildShadowTilesAvx2(const uint16_t *map, int32_t n, uint16_t *tiles,
                                                                 uint16_t *scratch) {
  const int32_t nt = ShadowTilesPerRow(n);
  uint16_t *lo = scratch, *hi = scratch + n;
  for (int32_t j = 0; j < nt; ++j) {
    const int32_t y0 = ShadowTileFirst(j), y1 = ShadowTileLast(j, n);
    const uint16_t *top = map + (size_t)y0 * (size_t)n;
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
      const uint16_t *p = top + x;
      __m256i a = _mm256_loadu_si256((const __m256i *)p), b = a;
      for (int32_t y = y0 + 1; y <= y1; ++y) {
        p += n;
        const __m256i d = _mm256_loadu_si256((const __m256i *)p);
        a = _mm256_min_epu16(a, d);
        b = _mm256_max_epu16(b, d);
      }
      _mm256_storeu_si256((__m256i *)(lo + x), a);
      _mm256_storeu_si256((__m256i *)(hi + x), b);
    }
    for (; x < n; ++x) {
      const uint16_t *p = top + x;
      uint16_t a = *p, b = *p;
      for (int32_t y = y0 + 1; y <= y1; ++y) {
        p += n;
        a = *p < a ? *p : a;
        b = *p > b ? *p : b;
      }
      lo[x] = a, hi[x] = b;
    }
    uint16_t *t = tiles + 2 * (size_t)j * (size_t)nt;
    const __m128i ones = _mm_set1_epi16(-1);
    for (int32_t i = 0; i < nt; ++i, t += 2) {
      const int32_t x0 = ShadowTileFirst(i), x1 = ShadowTileLast(i, n), mid = i * SHADOW_TILE_TEXELS;
      if (mid + SHADOW_TILE_TEXELS > n) {
        // The last tile of a map whose side is no multiple of 8.
        uint16_t a = lo[x0], b = hi[x0];
        for (int32_t c = x0 + 1; c <= x1; ++c) {
          a = lo[c] < a ? lo[c] : a;
          b = hi[c] > b ? hi[c] : b;
        }
        t[0] = a, t[1] = b;
        continue;
      }
      // Columns x0 .. x1 are mid - 1 (or mid), the eight from mid, and
      // mid + 8 (or mid + 7).
      const __m128i l = _mm_loadu_si128((const __m128i *)(lo + mid)), h = _mm_loadu_si128((const __m128i *)(hi + mid));
      uint16_t a = (uint16_t)_mm_extract_epi16(_mm_minpos_epu16(l), 0);
      uint16_t b = (uint16_t)~(uint16_t)_mm_extract_epi16(_mm_minpos_epu16(_mm_xor_si128(h, ones)), 0);
      a = lo[x0] < a ? lo[x0] : a, b = hi[x0] > b ? hi[x0] : b;
      a = lo[x1] < a ? lo[x1] : a, b = hi[x1] > b ? hi[x1] : b;
      t[0] = a, t[1] = b;
    }
  }
}

void BuildShadowTiles(const uint16_t *map, int32_t n, uint16_t *tiles, uint16_t *scratch) {
  if (SpanBatchesApply()) BuildShadowTilesAvx2(map, n, tiles, scratch);
  else BuildShadowTilesPlain(map, n, tiles, scratch);
}

namespace {

// The tiles of a kept map just drawn; without their memory the map has
// none (every test then reads the texels).
void MakeShadowTiles(CachedShadowMap &c) {
  c.tilesValid = 0;
  if (!c.tiles) {
    const int32_t nt = ShadowTilesPerRow(c.n);
    const size_t entries = 2 * (size_t)nt * (size_t)nt + 2 * (size_t)c.n;
    c.tiles = (uint16_t *)malloc(sizeof *c.tiles * entries);
    if (!c.tiles) return;
  }
  const int32_t nt = ShadowTilesPerRow(c.n);
  BuildShadowTiles(c.map, c.n, c.tiles, c.tiles + 2 * (size_t)nt * (size_t)nt);
  c.tilesValid = 1;
}

}  // namespace

int32_t AttachShadowMap(LightRecord *L, int32_t slot, RenderObjectRecord *objects, int32_t count) {
  Viewport *view = &L->lightView;
  const int32_t n = view->zWidth;
  L->mapSlot = 0;
  view->zBuffer = NULL;
  const size_t bytes = CheckedBytes((int64_t)n * n, sizeof(uint16_t));
  if (n < 1 || n > INT32_MAX / 2 || view->zHeight != n || !bytes || slot < 0) return 0;
  view->zRowBytes = 2 * n;
  if (slot >= s_MapCount) {
    CachedShadowMap *grown = (CachedShadowMap *)realloc(s_Maps, sizeof *grown * (size_t)(slot + 1));
    if (!grown) return 0;
    memset(grown + s_MapCount, 0, sizeof *grown * (size_t)(slot + 1 - s_MapCount));
    s_Maps = grown;
    s_MapCount = slot + 1;
  }
  CachedShadowMap &c = s_Maps[slot];
  if (c.busy) {
    // Another light list holds this one: a map of its own.
    view->zBuffer = (uint16_t *)malloc(bytes);
    if (!view->zBuffer) return 0;
    RenderShadowDepthMap(view, objects, count);
    return 1;
  }
  if (c.n != n) {
    free(c.map);
    free(c.tiles);
    c.map = NULL, c.tiles = NULL, c.n = 0, c.valid = 0, c.tilesValid = 0;
    c.map = (uint16_t *)malloc(bytes);
    if (!c.map) return 0;
    c.n = n;
  }
  view->zBuffer = c.map;
  c.busy = 1;
  L->mapSlot = slot + 1;
  if (!ComputeViewDepthRange(view, FULL_DEPTH_MAX)) {
    // No depth range: the map stays empty.
    memset(view->zBuffer, 0xFF, bytes);
    c.valid = 0, c.tilesValid = 0;
    return 1;
  }
  uint64_t key[2];
  ShadowMapKey(L, objects, count, key);
  if (c.valid && key[0] == c.key[0] && key[1] == c.key[1]) return 1;
  c.valid = 0;
  // A mesh left out (its work arrays could not be had) makes a map that
  // is not kept.
  const int32_t whole = DrawShadowMeshes(view, objects, count);
  MakeShadowTiles(c);
  if (whole) {
    c.valid = 1;
    c.key[0] = key[0], c.key[1] = key[1];
  }
  return 1;
}

void DetachShadowMap(LightRecord *L) {
  if (L->mapSlot > 0 && L->mapSlot <= s_MapCount) s_Maps[L->mapSlot - 1].busy = 0;
  else free(L->lightView.zBuffer);
  L->lightView.zBuffer = NULL;
  L->mapSlot = 0;
}

const uint16_t *ShadowMapTiles(const LightRecord *L) {
  if (L->mapSlot < 1 || L->mapSlot > s_MapCount) return NULL;
  const CachedShadowMap &c = s_Maps[L->mapSlot - 1];
  return c.tilesValid && c.map == L->lightView.zBuffer && c.n == L->lightView.zWidth ? c.tiles : NULL;
}

void TrimShadowMapCache(int32_t keep) {
  for (int32_t i = keep < 0 ? 0 : keep; i < s_MapCount; ++i) {
    CachedShadowMap &c = s_Maps[i];
    if (c.busy) continue;
    free(c.map);
    free(c.tiles);
    memset(&c, 0, sizeof c);
  }
}

void FreeShadowMapCache(void) {
  for (int32_t i = 0; i < s_MapCount; ++i) free(s_Maps[i].map), free(s_Maps[i].tiles);
  free(s_Maps);
  s_Maps = NULL;
  s_MapCount = 0;
}

int32_t ShadowMapOccludes(int32_t x, int32_t y, int32_t testDepth, const Viewport *view) {
  if (x < 0 || y < 0 || x >= view->zWidth || y >= view->zHeight || !view->zBuffer) return 0;
  return view->zBuffer[(size_t)y * (size_t)view->zWidth + (size_t)x] < testDepth;
}

double ShadowTestFiltered(const double P[3], const Viewport *view, double depthNear, double depthScale) {
  return FilteredShadowOf(P, view, depthNear, depthScale, NULL);
}

double ShadowTestFilteredAt(double w, double sx, double sy, const Viewport *view, double depthNear,
                            double depthScale, const uint16_t *tiles) {
  return FilteredShadowAt(w, sx, sy, view, depthNear, depthScale, tiles);
}

double ShadowTestArea(const double P[3], const double N[3], const Viewport *vp, const Viewport *view,
                      double sampleOffset, double depthNear, double depthScale) {
  double s[2];
  if (!WorldToScreen(P, s, vp)) return 0.0;
  const double corners[4][2] = {{s[0] - sampleOffset, s[1] - sampleOffset},
                                {s[0] - sampleOffset, s[1] + sampleOffset},
                                {s[0] + sampleOffset, s[1] - sampleOffset},
                                {s[0] + sampleOffset, s[1] + sampleOffset}};
  PlaneEquation tangent;
  PlaneFromPointNormal(P, N, &tangent);
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const double *c : corners) {
    double pt[2] = {c[0], c[1]}, q[3], onPlane[3];
    ScreenToViewPlane(pt, vp, q);
    LineRecord line;
    if (vp->projection == PROJECTION_PERSPECTIVE) {
      LineFromPoints(vp->camera, q, &line);
      if (RayPlaneIntersection(&tangent, &line, onPlane) != 0) return 0.0;
    } else {
      memcpy(line.point, q, sizeof line.point);
      memcpy(line.direction, vp->viewDir, sizeof line.direction);
      if (LinePlaneIntersection(&tangent, &line, onPlane) != 0) return 0.0;
    }
    double m[2];
    if (!WorldToScreen(onPlane, m, view)) return 0.0;
    xmin = fmin(xmin, m[0]), xmax = fmax(xmax, m[0]);
    ymin = fmin(ymin, m[1]), ymax = fmax(ymax, m[1]);
  }
  int32_t nx = (int32_t)(floor(xmax + 0.5) - floor(xmin + 0.5) + 1), ny = (int32_t)(floor(ymax + 0.5) - floor(ymin + 0.5) + 1);
  nx = nx > 4 ? 4 : nx < 1 ? 1 : nx;
  ny = ny > 4 ? 4 : ny < 1 ? 1 : ny;
  const double stepx = (xmax - xmin) / nx, stepy = (ymax - ymin) / ny;
  const double w = PointPlaneDistance(P, &view->depthRow);
  if (!(w > 0.0)) return 0.0;
  const int32_t t = ShadowTestDepth(w, depthNear, depthScale);
  int32_t occluded = 0;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i)
      occluded += ShadowMapOccludes((int32_t)floor(xmin + i * stepx + 0.5), (int32_t)floor(ymin + j * stepy + 0.5), t, view);
  return (double)(nx * ny - occluded) / (nx * ny);
}
