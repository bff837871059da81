// mesh_commands.cpp: the commands on selected mesh objects (ApplyMesh,
// ExplodeMesh, BreakAngle, MeshToNurb) and the mesh operations behind
// them: connected parts, unwelding at sharp edges and compaction.  Sizes
// are counted in 64 bits; the work lists are heap arrays, never the
// call stack, so meshes of millions of faces are fine.
#include <immintrin.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "ag/ag_brep_pieces.h"
#include "commands/mesh_commands.h"
#include "display/ag_object.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/surface_access.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "document/object.h"
#include "shell/console.h"
#include "shell/prompt.h"

double g_BreakAngle = BREAK_ANGLE_DEFAULT;

// n elements of size bytes, or null when n is not positive, the bytes
// pass the address range or memory fails.
static void *AllocItems(int64_t n, size_t size) {
  if (n <= 0 || (uint64_t)n > SIZE_MAX / size) return NULL;
  return malloc((size_t)n * size);
}

static int32_t FaceCorners(const int32_t *q) { return q[2] == q[3] ? 3 : 4; }

// ---- Work arrays ----
//
// The work arrays of the break, carved from one block that is kept
// between calls (the work arena) and handed out again while it is large
// enough and the next need is not much smaller: a block of tens of
// megabytes would otherwise come from a fresh mapping on each call, every
// page of it faulted in and cleared again.  A large block is aligned to
// the kernel's large pages and advised to use them: they fault it in 512
// times less often the first time, and keep the scattered reads of the
// slot tables from missing the address cache.  The arena belongs to the
// command thread; FreeMeshWorkArena gives it back at shutdown.
constexpr int64_t WORK_LARGE_PAGE = (int64_t)2 << 20;
constexpr int32_t WORK_ARRAYS_MAX = 8;
// A need below a quarter of the kept block frees it for one of its own
// size: a small mesh after a large one does not hold the large one's room.
constexpr int64_t WORK_ARENA_SHRINK = 4;

struct WorkArena {
  uint8_t *block;
  int64_t bytes;
};
static WorkArena g_WorkArena;

void FreeMeshWorkArena(void) {
  free(g_WorkArena.block);
  g_WorkArena.block = NULL;
  g_WorkArena.bytes = 0;
}

// n arrays of bytes[i] bytes each (positive) into out[i], each on a cache
// line of its own, from the work arena.  Their contents are what an
// earlier call left.  Returns 1; 0 when a size is out of range or memory
// runs out (the arena is then empty).
static int32_t WorkArrays(const int64_t *bytes, int32_t n, void **out) {
  if (n < 1 || n > WORK_ARRAYS_MAX) return 0;
  int64_t total = 0;
  for (int32_t i = 0; i < n; i++) {
    if (bytes[i] <= 0 || bytes[i] > INT64_MAX / 4 - total) return 0;
    total += (bytes[i] + 63) & ~(int64_t)63;
  }
  if (total >= WORK_LARGE_PAGE) total = (total + WORK_LARGE_PAGE - 1) & ~(WORK_LARGE_PAGE - 1);
  if ((uint64_t)total > SIZE_MAX) return 0;
  WorkArena &a = g_WorkArena;
  if (!a.block || a.bytes < total || total < a.bytes / WORK_ARENA_SHRINK) {
    FreeMeshWorkArena();
    uint8_t *b;
    if (total < WORK_LARGE_PAGE) {
      b = (uint8_t *)AllocItems(total, 1);
    } else {
      b = (uint8_t *)aligned_alloc((size_t)WORK_LARGE_PAGE, (size_t)total);
      if (b) madvise(b, (size_t)total, MADV_HUGEPAGE);
    }
    if (!b) return 0;
    a.block = b;
    a.bytes = total;
  }
  for (int64_t i = 0, at = 0; i < n; at += (bytes[i] + 63) & ~(int64_t)63, i++) out[i] = a.block + at;
  return 1;
}

// ---- Normals ----

// The display layer's zero test, cross product and unitizing written out
// here with the same arithmetic (the mesh commands call this once a face,
// millions of times): the same bits, without three calls a face.
static inline bool NearZero3(const double v[3]) {
  return fabs(v[0]) < VEC_ZERO_TOL && fabs(v[1]) < VEC_ZERO_TOL && fabs(v[2]) < VEC_ZERO_TOL;
}

static inline int32_t FaceUnitNormal(const double (*points)[3], const int32_t face[4], double n[3]) {
  const double *p0 = points[face[0]], *p1 = points[face[1]], *p2 = points[face[2]];
  const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  n[0] = n[1] = n[2] = 0.0;
  if (NearZero3(a) || NearZero3(b)) return 0;
  n[0] = a[1] * b[2] - a[2] * b[1];
  n[1] = a[2] * b[0] - a[0] * b[2];
  n[2] = a[0] * b[1] - a[1] * b[0];
  if (NearZero3(n)) return 0;
  const double sq = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // Too short to unitize: VecUnitize tells the console and leaves n.
  if (sq < VEC_UNITIZE_MIN_SQ) {
    VecUnitize(n);
    return 1;
  }
  const double inv = 1.0 / sqrt(sq);
  n[0] *= inv;
  n[1] *= inv;
  n[2] *= inv;
  return 1;
}

int32_t MeshFaceUnitNormal(const double (*points)[3], const int32_t face[4], double n[3]) {
  return FaceUnitNormal(points, face, n);
}

// The x, y and z of point p of two faces as lane pairs (lane 0 the first
// face's).
struct LanePoint {
  __m128d x, y, z;
};

static inline LanePoint LoadLanePoint(const double *p, const double *q) {
  const __m128d a = _mm_loadu_pd(p), b = _mm_loadu_pd(q);
  return {_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b), _mm_loadh_pd(_mm_load_sd(p + 2), q + 2)};
}

// Lanes whose three values are all below VEC_ZERO_TOL in absolute value
// (NearZero3 of each lane).
static inline __m128d LanesNearZero(__m128d x, __m128d y, __m128d z) {
  const __m128d abs = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)), tol = _mm_set1_pd(VEC_ZERO_TOL);
  return _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(_mm_and_pd(x, abs), tol), _mm_cmplt_pd(_mm_and_pd(y, abs), tol)),
                    _mm_cmplt_pd(_mm_and_pd(z, abs), tol));
}

// ---- Four faces a step (AVX, where the processor has it) ----
//
// The same operations as the two-lane form below, lane for lane; built
// for AVX alone (no fused multiply-adds), so every result rounds as
// there.  The divisions and roots, which set the pace, go four at a time.
#define ZT_AVX __attribute__((target("avx")))

struct QuadPoint {
  __m256d x, y, z;
};

ZT_AVX static inline __m256d JoinHalves(__m128d lo, __m128d hi) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
}

// Point c of faces q[0..3], x, y and z each in the four lanes.
ZT_AVX static inline QuadPoint LoadQuadPoint(const double (*pts)[3], const int32_t *const q[4], int32_t c) {
  const double *p0 = pts[q[0][c]], *p1 = pts[q[1][c]], *p2 = pts[q[2][c]], *p3 = pts[q[3][c]];
  const __m128d a0 = _mm_loadu_pd(p0), a1 = _mm_loadu_pd(p1), a2 = _mm_loadu_pd(p2), a3 = _mm_loadu_pd(p3);
  return {JoinHalves(_mm_unpacklo_pd(a0, a1), _mm_unpacklo_pd(a2, a3)),
          JoinHalves(_mm_unpackhi_pd(a0, a1), _mm_unpackhi_pd(a2, a3)),
          JoinHalves(_mm_loadh_pd(_mm_load_sd(p0 + 2), p1 + 2), _mm_loadh_pd(_mm_load_sd(p2 + 2), p3 + 2))};
}

ZT_AVX static inline __m256d QuadsNearZero(__m256d x, __m256d y, __m256d z) {
  const __m256d abs = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX)), tol = _mm256_set1_pd(VEC_ZERO_TOL);
  return _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(x, abs), tol, _CMP_LT_OS),
                                     _mm256_cmp_pd(_mm256_and_pd(y, abs), tol, _CMP_LT_OS)),
                       _mm256_cmp_pd(_mm256_and_pd(z, abs), tol, _CMP_LT_OS));
}

// The normals of faces 0 .. 4k - 1 (k the most that fit); returns 4k.
ZT_AVX static int32_t QuadFaceUnitNormals(const MeshBuffer *in, double (*normals)[3], uint8_t *hasNormal) {
  const int32_t nf = in->faceCount;
  const double(*pts)[3] = in->points;
  const __m256d one = _mm256_set1_pd(1.0), minSq = _mm256_set1_pd(VEC_UNITIZE_MIN_SQ);
  int32_t f = 0;
  for (; f + 3 < nf; f += 4) {
    const int32_t *const q[4] = {in->faces[f], in->faces[f + 1], in->faces[f + 2], in->faces[f + 3]};
    const QuadPoint p0 = LoadQuadPoint(pts, q, 0), p1 = LoadQuadPoint(pts, q, 1), p2 = LoadQuadPoint(pts, q, 2);
    const __m256d ax = _mm256_sub_pd(p1.x, p0.x), ay = _mm256_sub_pd(p1.y, p0.y), az = _mm256_sub_pd(p1.z, p0.z);
    const __m256d bx = _mm256_sub_pd(p2.x, p0.x), by = _mm256_sub_pd(p2.y, p0.y), bz = _mm256_sub_pd(p2.z, p0.z);
    const __m256d flat = _mm256_or_pd(QuadsNearZero(ax, ay, az), QuadsNearZero(bx, by, bz));
    const __m256d nx = _mm256_andnot_pd(flat, _mm256_sub_pd(_mm256_mul_pd(ay, bz), _mm256_mul_pd(az, by)));
    const __m256d ny = _mm256_andnot_pd(flat, _mm256_sub_pd(_mm256_mul_pd(az, bx), _mm256_mul_pd(ax, bz)));
    const __m256d nz = _mm256_andnot_pd(flat, _mm256_sub_pd(_mm256_mul_pd(ax, by), _mm256_mul_pd(ay, bx)));
    const __m256d none = _mm256_or_pd(flat, QuadsNearZero(nx, ny, nz));
    const __m256d sq =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, nx), _mm256_mul_pd(ny, ny)), _mm256_mul_pd(nz, nz));
    const __m256d small = _mm256_andnot_pd(none, _mm256_cmp_pd(sq, minSq, _CMP_LT_OS));
    const __m256d keep = _mm256_or_pd(none, small);
    const __m256d inv =
        _mm256_div_pd(one, _mm256_sqrt_pd(_mm256_or_pd(_mm256_and_pd(keep, one), _mm256_andnot_pd(keep, sq))));
    const __m256d scale = _mm256_or_pd(_mm256_and_pd(keep, one), _mm256_andnot_pd(keep, inv));
    const __m256d ux = _mm256_mul_pd(nx, scale), uy = _mm256_mul_pd(ny, scale), uz = _mm256_mul_pd(nz, scale);
    for (int32_t h = 0; h < 2; h++) {
      const __m128d x = h ? _mm256_extractf128_pd(ux, 1) : _mm256_castpd256_pd128(ux);
      const __m128d y = h ? _mm256_extractf128_pd(uy, 1) : _mm256_castpd256_pd128(uy);
      const __m128d z = h ? _mm256_extractf128_pd(uz, 1) : _mm256_castpd256_pd128(uz);
      double *n0 = normals[f + 2 * h], *n1 = normals[f + 2 * h + 1];
      _mm_storeu_pd(n0, _mm_unpacklo_pd(x, y));
      _mm_store_sd(n0 + 2, z);
      _mm_storeu_pd(n1, _mm_unpackhi_pd(x, y));
      _mm_storeh_pd(n1 + 2, z);
    }
    const int noneBits = _mm256_movemask_pd(none), smallBits = _mm256_movemask_pd(small);
    for (int32_t i = 0; i < 4; i++) hasNormal[f + i] = (uint8_t)!((noneBits >> i) & 1);
    if (smallBits)
      for (int32_t i = 0; i < 4; i++)
        if ((smallBits >> i) & 1) VecUnitize(normals[f + i]);
  }
  return f;
}

#undef ZT_AVX

static bool HasQuadLanes(void) {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

// MeshFaceUnitNormal of every face, two faces a step, one in each lane of
// the SSE2 registers (four a step first where the processor has AVX): the
// same correctly rounded operations in the same order as the scalar
// routine, so the same bits.  A lane whose normal is too short to unitize
// is handed to VecUnitize afterwards, the first face first.
void MeshFaceUnitNormals(const MeshBuffer *in, double (*normals)[3], uint8_t *hasNormal) {
  const int32_t nf = in->faceCount;
  const double(*pts)[3] = in->points;
  int32_t f = HasQuadLanes() ? QuadFaceUnitNormals(in, normals, hasNormal) : 0;
  for (; f + 1 < nf; f += 2) {
    const int32_t *q0 = in->faces[f], *q1 = in->faces[f + 1];
    const LanePoint p0 = LoadLanePoint(pts[q0[0]], pts[q1[0]]);
    const LanePoint p1 = LoadLanePoint(pts[q0[1]], pts[q1[1]]);
    const LanePoint p2 = LoadLanePoint(pts[q0[2]], pts[q1[2]]);
    const __m128d ax = _mm_sub_pd(p1.x, p0.x), ay = _mm_sub_pd(p1.y, p0.y), az = _mm_sub_pd(p1.z, p0.z);
    const __m128d bx = _mm_sub_pd(p2.x, p0.x), by = _mm_sub_pd(p2.y, p0.y), bz = _mm_sub_pd(p2.z, p0.z);
    // A side of no length: the normal stays 0.
    const __m128d flat = _mm_or_pd(LanesNearZero(ax, ay, az), LanesNearZero(bx, by, bz));
    const __m128d nx = _mm_andnot_pd(flat, _mm_sub_pd(_mm_mul_pd(ay, bz), _mm_mul_pd(az, by)));
    const __m128d ny = _mm_andnot_pd(flat, _mm_sub_pd(_mm_mul_pd(az, bx), _mm_mul_pd(ax, bz)));
    const __m128d nz = _mm_andnot_pd(flat, _mm_sub_pd(_mm_mul_pd(ax, by), _mm_mul_pd(ay, bx)));
    // No normal when a side or the cross product is near zero (the cross
    // product is kept then, as the scalar routine leaves it).
    const __m128d none = _mm_or_pd(flat, LanesNearZero(nx, ny, nz));
    const __m128d sq = _mm_add_pd(_mm_add_pd(_mm_mul_pd(nx, nx), _mm_mul_pd(ny, ny)), _mm_mul_pd(nz, nz));
    const __m128d small = _mm_andnot_pd(none, _mm_cmplt_pd(sq, _mm_set1_pd(VEC_UNITIZE_MIN_SQ)));
    const __m128d keep = _mm_or_pd(none, small);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d inv = _mm_div_pd(one, _mm_sqrt_pd(_mm_or_pd(_mm_and_pd(keep, one), _mm_andnot_pd(keep, sq))));
    const __m128d scale = _mm_or_pd(_mm_and_pd(keep, one), _mm_andnot_pd(keep, inv));
    const __m128d ux = _mm_mul_pd(nx, scale), uy = _mm_mul_pd(ny, scale), uz = _mm_mul_pd(nz, scale);
    const __m128d xy0 = _mm_unpacklo_pd(ux, uy), xy1 = _mm_unpackhi_pd(ux, uy);
    _mm_storeu_pd(normals[f], xy0);
    _mm_store_sd(normals[f] + 2, uz);
    _mm_storeu_pd(normals[f + 1], xy1);
    _mm_storeh_pd(normals[f + 1] + 2, uz);
    const int noneBits = _mm_movemask_pd(none), smallBits = _mm_movemask_pd(small);
    hasNormal[f] = (uint8_t)!(noneBits & 1);
    hasNormal[f + 1] = (uint8_t)!(noneBits & 2);
    if (smallBits & 1) VecUnitize(normals[f]);
    if (smallBits & 2) VecUnitize(normals[f + 1]);
  }
  for (; f < nf; f++) hasNormal[f] = (uint8_t)FaceUnitNormal(in->points, in->faces[f], normals[f]);
}

// VecCosAngle's clamped dot product of two unit normals.
static inline double CosOfNormals(const double a[3], const double b[3]) {
  const double c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
}

// The limit that the unclamped dot product meets exactly when
// CosOfNormals meets cosLimit: above -1 the clamp changes no answer (a dot
// product past 1 passes either way, one below -1 fails either way); at -1
// every dot product but a NaN passes.  A NaN limit stays NaN and passes
// none.
static inline double DotLimit(double cosLimit) { return cosLimit <= -1.0 ? -INFINITY : cosLimit; }

// ---- Parts ----

static int CompareInts(const void *a, const void *b) {
  const int32_t x = *(const int32_t *)a, y = *(const int32_t *)b;
  return x < y ? -1 : x > y ? 1 : 0;
}

// The faces (sorted) with the points they use, renumbered in old order.
// pointMap holds -1 for every point on entry and on return.
static int32_t ExtractFaces(const MeshArrays *mesh, const int32_t *faces, int32_t n, int32_t *pointMap,
                            MeshArrays *out) {
  memset(out, 0, sizeof *out);
  int32_t *used = (int32_t *)AllocItems(4 * (int64_t)n, sizeof(int32_t));
  if (!used) return 0;
  int32_t count = 0;
  for (int32_t k = 0; k < n; k++) {
    const int32_t *q = mesh->faces + 4 * (size_t)faces[k];
    for (int32_t c = 0; c < 4; c++)
      if (pointMap[q[c]] == -1) {
        pointMap[q[c]] = -2;
        used[count++] = q[c];
      }
  }
  // Old order: sorted when few, collected by a pass over all points when
  // the part holds a good share of them (no n log n on big parts).
  if ((int64_t)count * 16 < mesh->pointCount) {
    qsort(used, (size_t)count, sizeof(int32_t), CompareInts);
  } else {
    for (int32_t p = 0, k = 0; p < mesh->pointCount; p++)
      if (pointMap[p] == -2) used[k++] = p;
  }
  for (int32_t i = 0; i < count; i++) pointMap[used[i]] = i;
  out->points = (double *)AllocItems(count, 3 * sizeof(double));
  out->faces = (int32_t *)AllocItems(n, 4 * sizeof(int32_t));
  if (mesh->vertexNormals) out->vertexNormals = (double *)AllocItems(count, 3 * sizeof(double));
  if (mesh->textureCoords) out->textureCoords = (double *)AllocItems(count, 2 * sizeof(double));
  const int32_t ok = out->points && out->faces && (!mesh->vertexNormals || out->vertexNormals) &&
                     (!mesh->textureCoords || out->textureCoords);
  if (ok) {
    for (int32_t i = 0; i < count; i++) {
      const size_t p = (size_t)used[i];
      memcpy(out->points + 3 * (size_t)i, mesh->points + 3 * p, 3 * sizeof(double));
      if (out->vertexNormals)
        memcpy(out->vertexNormals + 3 * (size_t)i, mesh->vertexNormals + 3 * p, 3 * sizeof(double));
      if (out->textureCoords)
        memcpy(out->textureCoords + 2 * (size_t)i, mesh->textureCoords + 2 * p, 2 * sizeof(double));
    }
    for (int32_t k = 0; k < n; k++)
      for (int32_t c = 0; c < 4; c++)
        out->faces[4 * (size_t)k + c] = pointMap[mesh->faces[4 * (size_t)faces[k] + c]];
    out->pointCount = count;
    out->faceCount = n;
  }
  for (int32_t i = 0; i < count; i++) pointMap[used[i]] = -1;
  free(used);
  if (!ok) FreeMeshArrays(out);
  return ok;
}

static int32_t *NewPointMap(int32_t pointCount) {
  int32_t *map = (int32_t *)AllocItems(pointCount, sizeof(int32_t));
  if (map)
    for (int32_t i = 0; i < pointCount; i++) map[i] = -1;
  return map;
}

int32_t ExtractMeshPart(const MeshArrays *mesh, const uint8_t *marks, uint8_t value, MeshArrays *out) {
  memset(out, 0, sizeof *out);
  int32_t n = 0;
  for (int32_t f = 0; f < mesh->faceCount; f++) n += marks[f] == value;
  if (n == 0) return 0;
  int32_t *faces = (int32_t *)AllocItems(n, sizeof(int32_t));
  int32_t *map = NewPointMap(mesh->pointCount);
  int32_t ok = faces && map;
  if (ok) {
    for (int32_t f = 0, k = 0; f < mesh->faceCount; f++)
      if (marks[f] == value) faces[k++] = f;
    ok = ExtractFaces(mesh, faces, n, map, out);
  }
  free(faces);
  free(map);
  return ok;
}

static void FreeParts(List *parts) {
  for (int32_t i = 0; i < parts->count; i++) FreeMeshArrays((MeshArrays *)ListItem(parts, i));
  ListFree(parts);
}

// The root of x's set, halving the path on the way (every point on it
// then points two steps nearer the root).
static inline int32_t FindRoot(int32_t *parent, int32_t x) {
  // Mostly x is a root or one step below one: no writes, a branch that
  // rarely turns.
  const int32_t up = parent[x];
  if (parent[up] == up) return up;
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// Parts are the sets of points joined by the faces' corners (union-find,
// two numbers a point and no adjacency lists), numbered in the order of
// their lowest face; each part's points and faces are then written in
// their old order in one pass over each, all parts at once.
int32_t SplitMeshIntoParts(const MeshArrays *mesh, List *parts) {
  InitList(parts, (int32_t)sizeof(MeshArrays), MESH_LIST_GROWTH);
  const int32_t nf = mesh->faceCount, np = mesh->pointCount;
  if (nf <= 0 || np <= 0) return 0;
  const int32_t *faces = mesh->faces;
  // parent: the sets, then each point's part (-1 for a point no face
  // uses).  number: each root's part, then each point's number in its part.
  // One block for both.
  int32_t *parent = (int32_t *)AllocItems(2 * (int64_t)np, sizeof(int32_t));
  int32_t *number = parent ? parent + np : NULL;
  int32_t *pointTotal = NULL, *faceTotal = NULL;
  int32_t ok = parent != NULL, count = 0;
  if (ok) {
    for (int32_t p = 0; p < np; p++) parent[p] = p, number[p] = -1;
    for (int32_t f = 0; f < nf; f++) {
      const int32_t *q = faces + 4 * (size_t)f;
      int32_t a = FindRoot(parent, q[0]);
      for (int32_t c = 1; c < 4; c++) {
        if (q[c] == q[c - 1]) continue;
        const int32_t b = FindRoot(parent, q[c]);
        // The lower root stays, so that a strip's chains stay short.
        if (b < a) parent[a] = b, a = b;
        else if (b > a) parent[b] = a;
      }
    }
    for (int32_t f = 0; f < nf; f++) {
      const int32_t r = FindRoot(parent, faces[4 * (size_t)f]);
      if (number[r] < 0) number[r] = count++;
    }
    // Every point straight onto its root (increasing order: a point's
    // parent is never above it, so it is final when the point is reached),
    // then onto its part.
    for (int32_t p = 0; p < np; p++) parent[p] = parent[parent[p]];
    for (int32_t p = 0; p < np; p++) parent[p] = number[parent[p]];
    pointTotal = (int32_t *)calloc(2 * (size_t)count, sizeof(int32_t));
    faceTotal = pointTotal ? pointTotal + count : NULL;
    ok = pointTotal && ListGrow(parts, count);
  }
  if (ok) {
    for (int32_t p = 0; p < np; p++)
      if (parent[p] >= 0) number[p] = pointTotal[parent[p]]++;
    for (int32_t f = 0; f < nf; f++) faceTotal[parent[faces[4 * (size_t)f]]]++;
    for (int32_t k = 0; k < count && ok; k++) {
      MeshArrays part;
      memset(&part, 0, sizeof part);
      part.pointCount = pointTotal[k];
      part.faceCount = faceTotal[k];
      part.points = (double *)AllocItems(part.pointCount, 3 * sizeof(double));
      part.faces = (int32_t *)AllocItems(part.faceCount, 4 * sizeof(int32_t));
      if (mesh->vertexNormals) part.vertexNormals = (double *)AllocItems(part.pointCount, 3 * sizeof(double));
      if (mesh->textureCoords) part.textureCoords = (double *)AllocItems(part.pointCount, 2 * sizeof(double));
      ok = part.points && part.faces && (!mesh->vertexNormals || part.vertexNormals) &&
           (!mesh->textureCoords || part.textureCoords) && ListAppend(parts, &part);
      if (!ok) FreeMeshArrays(&part);
    }
  }
  if (ok) {
    MeshArrays *out = (MeshArrays *)parts->data;
    for (int32_t p = 0; p < np; p++) {
      if (parent[p] < 0) continue;
      MeshArrays *o = &out[parent[p]];
      const size_t i = (size_t)number[p];
      memcpy(o->points + 3 * i, mesh->points + 3 * (size_t)p, 3 * sizeof(double));
      if (o->vertexNormals) memcpy(o->vertexNormals + 3 * i, mesh->vertexNormals + 3 * (size_t)p, 3 * sizeof(double));
      if (o->textureCoords) memcpy(o->textureCoords + 2 * i, mesh->textureCoords + 2 * (size_t)p, 2 * sizeof(double));
    }
    // faceTotal becomes each part's count of faces written.
    memset(faceTotal, 0, sizeof(int32_t) * (size_t)count);
    for (int32_t f = 0; f < nf; f++) {
      const int32_t *q = faces + 4 * (size_t)f;
      const int32_t k = parent[q[0]];
      int32_t *t = out[k].faces + 4 * (size_t)faceTotal[k]++;
      for (int32_t c = 0; c < 4; c++) t[c] = number[q[c]];
    }
  }
  free(parent);
  free(pointTotal);
  if (!ok) {
    FreeParts(parts);
    return -1;
  }
  return parts->count;
}

// ---- Break at an angle ----

int32_t CompactMeshBuffer(const MeshBuffer *in, MeshBuffer *out) {
  memset(out, 0, sizeof *out);
  int32_t *map = NewPointMap(in->pointCount);
  if (!map) return 0;
  int32_t count = 0;
  for (int32_t f = 0; f < in->faceCount; f++)
    for (int32_t c = 0; c < 4; c++) {
      const int32_t p = in->faces[f][c];
      if (map[p] < 0) map[p] = 0;
    }
  for (int32_t p = 0; p < in->pointCount; p++)
    if (map[p] == 0) map[p] = count++;
  if (count == 0 || in->faceCount <= 0) {
    free(map);
    return 0;
  }
  out->points = (double(*)[3])AllocItems(count, sizeof *out->points);
  out->faces = (int32_t(*)[4])AllocItems(in->faceCount, sizeof *out->faces);
  if (!out->points || !out->faces) {
    free(map);
    FreeMeshBuffer(out);
    return 0;
  }
  for (int32_t p = 0; p < in->pointCount; p++)
    if (map[p] >= 0) memcpy(out->points[map[p]], in->points[p], sizeof out->points[0]);
  for (int32_t f = 0; f < in->faceCount; f++)
    for (int32_t c = 0; c < 4; c++) out->faces[f][c] = map[in->faces[f][c]];
  out->pointCount = out->pointCapacity = count;
  out->faceCount = out->faceCapacity = in->faceCount;
  free(map);
  return 1;
}

// The side of face f that holds edge e; -1 when none does.
static int32_t SideOfEdge(const int32_t *faceEdges, int32_t f, int32_t e) {
  for (int32_t s = 0; s < 4; s++)
    if (faceEdges[4 * (size_t)f + s] == e) return s;
  return -1;
}

// The slots at the start and end of side s of face f (a triangle's side 2
// runs from corner 2 back to corner 0).
static void SideSlots(const int32_t *q, int32_t f, int32_t s, int32_t *a, int32_t *b) {
  const int32_t n = FaceCorners(q);
  *a = 4 * f + s;
  *b = 4 * f + (s + 1 < n ? s + 1 : 0);
}

// x maps to y; what x mapped to before follows it to y.
static void MapSlot(int32_t *map, int32_t x, int32_t y) {
  if (map[x] >= 0 && map[x] != y) map[map[x]] = y;
  map[x] = y;
}

// The break's result from the slot faces: the slots the faces use,
// numbered in slot order, each with the point of its source corner (as
// CompactMeshBuffer gives for a mesh of one point per slot); map is
// scratch room for one number per slot.
static int32_t CompactSlots(const MeshBuffer *in, const int32_t *slotPoint, int32_t slots,
                            const int32_t (*faces)[4], int32_t *map, MeshBuffer *out) {
  for (int32_t s = 0; s < slots; s++) map[s] = -1;
  for (int32_t f = 0; f < in->faceCount; f++)
    for (int32_t c = 0; c < 4; c++) map[faces[f][c]] = 0;
  int32_t count = 0;
  for (int32_t s = 0; s < slots; s++)
    if (map[s] == 0) map[s] = count++;
  if (count == 0) return 0;
  out->points = (double(*)[3])AllocItems(count, sizeof *out->points);
  out->faces = (int32_t(*)[4])AllocItems(in->faceCount, sizeof *out->faces);
  if (!out->points || !out->faces) {
    FreeMeshBuffer(out);
    return 0;
  }
  for (int32_t s = 0; s < slots; s++)
    if (map[s] >= 0) memcpy(out->points[map[s]], in->points[slotPoint[s]], sizeof out->points[0]);
  for (int32_t f = 0; f < in->faceCount; f++)
    for (int32_t c = 0; c < 4; c++) out->faces[f][c] = map[faces[f][c]];
  out->pointCount = out->pointCapacity = count;
  out->faceCount = out->faceCapacity = in->faceCount;
  return 1;
}

// ---- The break of a mesh whose faces have distinct corners ----
//
// Then no side is a single point and no two sides of one face lie on one
// edge, so each edge is the side of one face running up from its lower
// end, paired with the sides running down onto it.  The work:
//   1. count the sides running up from each point (and check the corners);
//   2. the normals, and per lower end its up sides in face order, each an
//      8-byte record (`SideRecord`);
//   3. each side running down pairs with every free record of its two ends
//      (the last one is named), and the turn of the pair is decided there;
//   4. the joins in record order, into the result's face table, which
//      serves as the slot map, with per slot one byte: whether its map
//      entry is written and how many slots map into it;
//   5. each corner's slot in place, the used slots marked (a byte each)
//      and numbered in slot order.
// The same joins in the same order, hence the same result, as the general
// form below, in a fifth of its memory.

// A record's first word: the higher end while free; once paired,
// SIDE_PAIRED with, when the pair welds, SIDE_WELDS and the down side's
// slot (SIDE_WRAPS when that side ends at its face's corner 0).  The
// second word: the up side's slot, with SIDE_WRAPS likewise and
// SIDE_UNNAMED when the down side's face names another edge (a later
// record paired with the same down side; mostly there is none, and the
// flag is then never written).
struct SideRecord {
  uint32_t key;
  uint32_t up;
};
constexpr uint32_t SIDE_PAIRED = 0x80000000u, SIDE_WELDS = 0x40000000u, SIDE_UNNAMED = 0x80000000u,
                   SIDE_WRAPS = 0x20000000u, SIDE_SLOT = 0x1FFFFFFFu;
// Slots the records can hold.
constexpr int64_t SIDE_SLOTS_MAX = (int64_t)SIDE_SLOT + 1;
// Faces whose normals are made and whose up sides are filed in one step,
// so that the faces are read from the first level cache the second time.
constexpr int32_t SIDE_FACE_BLOCK = 512;
// A face's flags in the break: it has a normal; it is a triangle.
constexpr uint8_t FACE_HAS_NORMAL = 1, FACE_TRIANGLE = 2;
// A slot's byte in the break: its map entry is written (entries not
// written are left as the memory held, never cleared: the map is as large
// as the result's face table, and clearing it would be a pass of its own);
// the count of slots mapped into it.
constexpr uint8_t SLOT_MAPPED = 0x80, SLOT_INTO = 0x7F;

// The slot after slot s of its side: the next corner, or corner 0 when the
// wrap bit is set.
static inline int32_t SideEnd(uint32_t s) {
  const uint32_t slot = s & SIDE_SLOT;
  return (int32_t)(s & SIDE_WRAPS ? slot & ~3u : slot + 1);
}

// Each step of the break is a function of its own, kept out of line: in
// one body the compiler ran short of registers and kept the hot loops'
// counters and pointers on the stack.
#define ZT_BREAK_STEP __attribute__((noinline)) static

// The side from point a to point b starting at slot, filed under a when it
// runs up.
static inline void FileUpSide(int32_t a, int32_t b, uint32_t slot, int32_t *cursor, SideRecord *records) {
  if (a < b) records[cursor[a]++] = {(uint32_t)b, slot};
}

// 1. start[p + 2] counts the up sides of lower end p.  0 when some face
// repeats a corner.  Each side adds its compare to its start's count: no
// branch, and no one count that every side running down would add to in
// turn (a chain of loads waiting on stores).  A triangle's fourth corner
// repeats its third, so its four sides in the quadrilateral's form are
// its three and one of no length, which counts nothing: no branch on the
// face's kind either.  A repeated corner is looked for in the lanes of
// one register (a corner against the next and against the one across;
// lane 2 compares the third corner with the fourth, a triangle's mark,
// and again the first with the third) and reported after the pass.
ZT_BREAK_STEP bool CountUpSides(const int32_t (*faces)[4], int32_t nf, int32_t *start) {
  int32_t *count = start + 2;
  int repeats = 0;
  for (int32_t f = 0; f < nf; f++) {
    const __m128i q = _mm_loadu_si128((const __m128i *)faces[f]);
    const __m128i next = _mm_shuffle_epi32(q, _MM_SHUFFLE(0, 3, 2, 1));
    const __m128i across = _mm_shuffle_epi32(q, _MM_SHUFFLE(1, 0, 3, 2));
    repeats |= _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(q, next), _mm_cmpeq_epi32(q, across))));
    const int32_t q0 = faces[f][0], q1 = faces[f][1], q2 = faces[f][2], q3 = faces[f][3];
    count[q0] += q0 < q1;
    count[q1] += q1 < q2;
    count[q2] += q2 < q3;
    count[q3] += q3 < q0;
  }
  return (repeats & 0xB) == 0;
}

// 2. The normals (hasNormal gains FACE_TRIANGLE for a triangle; a face
// without a normal gets NaNs, which turn by no angle at all) and the up
// sides, filed under their lower ends from cursor on, a block of faces at
// a time.
ZT_BREAK_STEP void FileNormalsAndUpSides(const MeshBuffer *in, int32_t *cursor, double (*normals)[3],
                                         uint8_t *hasNormal, SideRecord *records) {
  const int32_t nf = in->faceCount;
  for (int32_t f0 = 0; f0 < nf; f0 += SIDE_FACE_BLOCK) {
    const int32_t f1 = nf - f0 < SIDE_FACE_BLOCK ? nf : f0 + SIDE_FACE_BLOCK;
    const MeshBuffer block = {in->points, in->faces + f0, in->pointCount, f1 - f0, in->pointCount, f1 - f0};
    MeshFaceUnitNormals(&block, normals + f0, hasNormal + f0);
    for (int32_t f = f0; f < f1; f++) {
      const int32_t *q = in->faces[f];
      const uint32_t s = 4 * (uint32_t)f;
      if (!hasNormal[f]) normals[f][0] = normals[f][1] = normals[f][2] = NAN;
      FileUpSide(q[0], q[1], s, cursor, records);
      FileUpSide(q[1], q[2], s + 1, cursor, records);
      if (q[2] == q[3]) {
        hasNormal[f] |= FACE_TRIANGLE;
        FileUpSide(q[2], q[0], (s + 2) | SIDE_WRAPS, cursor, records);
      } else {
        FileUpSide(q[2], q[3], s + 2, cursor, records);
        FileUpSide(q[3], q[0], (s + 3) | SIDE_WRAPS, cursor, records);
      }
    }
  }
}

struct DownSides {
  const int32_t *start;
  SideRecord *records;
  const double (*normals)[3];  // NaN for a face without a normal
  const uint8_t *hasNormal;    // FACE_HAS_NORMAL, FACE_TRIANGLE
  double dotLimit;             // DotLimit of the cosine of the break angle
};

// The side of face f from higher to lower (starting at slot down) paired
// with every free record of its ends (the last one named), and each
// pair's turn decided.
static inline void PairDownSide(const DownSides &d, int32_t f, int32_t higher, int32_t lower, uint32_t down) {
  if (higher < lower) return;
  SideRecord *last = NULL;
  const double *nf = d.normals[f];
  for (SideRecord *r = d.records + d.start[lower], *end = d.records + d.start[lower + 1]; r < end; r++) {
    if (r->key != (uint32_t)higher) continue;
    const double *ng = d.normals[(r->up & SIDE_SLOT) >> 2];
    // A NaN (no normal, or a point not finite) meets no limit.
    const bool welds = ng[0] * nf[0] + ng[1] * nf[1] + ng[2] * nf[2] >= d.dotLimit;
    r->key = SIDE_PAIRED | (welds ? SIDE_WELDS | down : 0u);
    if (last) last->up |= SIDE_UNNAMED;
    last = r;
  }
}

// 3. The sides running down, paired and decided.
ZT_BREAK_STEP void PairDownSides(const DownSides &sides, const int32_t (*faces)[4], int32_t nf) {
  const DownSides d = sides;
  for (int32_t f = 0; f < nf; f++) {
    const int32_t *q = faces[f];
    const uint32_t s = 4 * (uint32_t)f;
    PairDownSide(d, f, q[0], q[1], s);
    PairDownSide(d, f, q[1], q[2], s + 1);
    if (d.hasNormal[f] & FACE_TRIANGLE) {
      PairDownSide(d, f, q[2], q[0], (s + 2) | SIDE_WRAPS);
    } else {
      PairDownSide(d, f, q[2], q[3], s + 2);
      PairDownSide(d, f, q[3], q[0], (s + 3) | SIDE_WRAPS);
    }
  }
}

// Where slot x maps to; -1 while its map entry is not written.
static inline int32_t SlotMappedTo(const int32_t *map, const uint8_t *slot, int32_t x) {
  return slot[x] & SLOT_MAPPED ? map[x] : -1;
}

// MapSlot, keeping in each slot's byte the number of slots that map to it.
// Each join maps into a slot of a down side, and each down side takes part
// in one join at most, so a slot gains at most two mappings from each of
// its two sides' joins: the counts stay at 4 or below, and every decrement
// takes back a mapping counted before (no count borrows from the flags).
static inline void MapSlotCounted(int32_t *map, uint8_t *slot, int32_t x, int32_t y) {
  const int32_t old = SlotMappedTo(map, slot, x);
  if (old == y) return;
  if (old >= 0) {
    const int32_t was = SlotMappedTo(map, slot, old);
    if (was >= 0) slot[was]--;
    map[old] = y;
    slot[y]++;
    slot[old] = (uint8_t)((slot[old] - 1) | SLOT_MAPPED);
  }
  map[x] = y;
  slot[x] |= SLOT_MAPPED;
  slot[y]++;
}

// 4. The joins in record order: an up side's start to the down side's end,
// and its end to the down side's start, into map and the slots' bytes
// (zero on entry).
ZT_BREAK_STEP void JoinSlots(const SideRecord *records, int64_t edgeCount, int32_t *map, uint8_t *slot) {
  for (int64_t e = 0; e < edgeCount; e++) {
    const SideRecord r = records[e];
    if (!(r.key & SIDE_WELDS)) continue;
    // The second face names another edge for this side (three faces or
    // more on one edge): the general form reports it so.
    if (r.up & SIDE_UNNAMED) {
      ConsolePrint("Error.\n");
      continue;
    }
    MapSlotCounted(map, slot, (int32_t)(r.up & SIDE_SLOT), SideEnd(r.key));
    MapSlotCounted(map, slot, SideEnd(r.up), (int32_t)(r.key & SIDE_SLOT));
  }
}

// 5. Each corner's slot in place (a slot joined into by two or more keeps
// its own; a triangle's fourth corner is its third), and the used slots
// marked.  A face's four corners are worked in the lanes of one register;
// a map entry not written is loaded with the others and not taken.  Every
// entry of the map is written here.  (The marks go to an array of their
// own: marked into the slots' bytes, a slot's byte written just before
// its face's four are read as one word waits for the write to land.)
ZT_BREAK_STEP void PlaceCorners(const uint8_t *hasNormal, int32_t nf, const uint8_t *slot, int32_t *map,
                                uint8_t *used) {
  const __m128i two = _mm_set1_epi32(2), zero = _mm_setzero_si128();
  const __m128i mapped = _mm_set1_epi32(SLOT_MAPPED), into = _mm_set1_epi32(SLOT_INTO);
  const __m128i step = _mm_set1_epi32(4);
  __m128i own = _mm_setr_epi32(0, 1, 2, 3);
  for (int32_t f = 0; f < nf; f++, own = _mm_add_epi32(own, step)) {
    __m128i *o = (__m128i *)(map + 4 * (int64_t)f);
    const __m128i to = _mm_loadu_si128(o);
    int32_t bytes;
    memcpy(&bytes, slot + 4 * (int64_t)f, sizeof bytes);
    const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    const __m128i keep = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(b, mapped), zero),
                                          _mm_cmplt_epi32(_mm_and_si128(b, into), two));
    __m128i j = _mm_or_si128(_mm_and_si128(keep, to), _mm_andnot_si128(keep, own));
    // A triangle's fourth slot is never used: its corner takes the third's.
    if (hasNormal[f] & FACE_TRIANGLE) j = _mm_shuffle_epi32(j, _MM_SHUFFLE(2, 2, 1, 0));
    _mm_storeu_si128(o, j);
    const uint64_t lo = (uint64_t)_mm_cvtsi128_si64(j), hi = (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(j, j));
    used[(uint32_t)lo] = 1;
    used[lo >> 32] = 1;
    used[(uint32_t)hi] = 1;
    used[hi >> 32] = 1;
  }
}

// The used marks are read 16 at a time.
constexpr int64_t USED_CHUNK = 16;

// How many slots are marked used (chunks of USED_CHUNK marks, each 0 or 1).
ZT_BREAK_STEP int64_t CountUsedSlots(const uint8_t *used, int64_t chunks) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (int64_t c = 0; c < chunks; c++)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128((const __m128i *)(used + USED_CHUNK * c)), zero));
  return _mm_cvtsi128_si64(sum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum));
}

// Slot numbers beyond this many bytes are renumbered as they are made
// (about the second level cache's size: below it they are still there
// when all are made).
constexpr int64_t RENUMBER_BEHIND_BYTES = (int64_t)1 << 20;

// 6. The used slots numbered in slot order, each with the point of its
// corner copied into points; then the map renumbered.  With behind, the
// map is renumbered while the slots are numbered, as far as they are: a
// mesh whose neighbours lie near in face order names slots a short way
// ahead, and their numbers are read back from the cache.
ZT_BREAK_STEP void NumberSlots(const MeshBuffer *in, const uint8_t *used, int64_t chunks, int32_t *number,
                               int32_t *map, double (*points)[3], bool behind) {
  const int32_t *slotPoint = &in->faces[0][0];
  // Held here: the copies below may write anything as far as the compiler knows.
  const double(*from)[3] = in->points;
  const int64_t slots = 4 * (int64_t)in->faceCount;
  const __m128i zero = _mm_setzero_si128();
  int32_t k = 0;
  int64_t i = 0;
  for (int64_t c = 0; c < chunks; c++) {
    const __m128i marks = _mm_loadu_si128((const __m128i *)(used + USED_CHUNK * c));
    for (uint32_t bits = (uint32_t)_mm_movemask_epi8(_mm_cmpgt_epi8(marks, zero)); bits; bits &= bits - 1) {
      const int64_t s = USED_CHUNK * c + __builtin_ctz(bits);
      number[s] = k;
      memcpy(points[k++], from[slotPoint[s]], sizeof points[0]);
    }
    if (!behind) continue;
    // The chunks numbered end at slot `numbered` (past the last slot at
    // the last chunk, so every entry is renumbered then).
    const int64_t numbered = USED_CHUNK * (c + 1);
    // A face's four entries at a time while all four are numbered (one
    // branch a face), then one at a time up to the first that is not.
    const __m128i limit = _mm_set1_epi32((int32_t)numbered);
    for (; i + 4 <= slots; i += 4) {
      const __m128i v = _mm_loadu_si128((const __m128i *)(map + i));
      if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(v, limit))) != 0xF) break;
      const uint64_t lo = (uint64_t)_mm_cvtsi128_si64(v), hi = (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v));
      map[i] = number[(uint32_t)lo];
      map[i + 1] = number[lo >> 32];
      map[i + 2] = number[(uint32_t)hi];
      map[i + 3] = number[hi >> 32];
    }
    for (; i < slots; i++) {
      const int32_t v = map[i];
      if (v >= numbered) break;
      map[i] = number[v];
    }
  }
  for (; i < slots; i++) map[i] = number[map[i]];
}

// -1 when some face repeats a corner (nothing made), else as
// BreakMeshAtAngle.
static int32_t BreakDistinctCorners(const MeshBuffer *in, double angle, MeshBuffer *out) {
  const int32_t nf = in->faceCount, np = in->pointCount;
  const int64_t slots = 4 * (int64_t)nf;
  if (slots > SIDE_SLOTS_MAX) return -1;
  // start[p + 2] counts the up sides of lower end p; summed, start[p + 1]
  // is where p's records begin, the cursor while they are filed, and then
  // where they end, start[p] where they begin.
  int32_t *start = (int32_t *)AllocItems((int64_t)np + 2, sizeof(int32_t));
  if (!start) return 0;
  memset(start, 0, sizeof(int32_t) * ((size_t)np + 2));
  if (!CountUpSides(in->faces, nf, start)) {
    free(start);
    return -1;
  }
  for (int32_t p = 0; p < np; p++) start[p + 2] += start[p + 1];
  const int64_t edgeCount = start[np + 1];
  // The work: per face its normal and its flags, and the records.  The
  // normals are done with once the pairs are decided: their room then
  // holds per slot its byte, its used mark (to whole chunks) and its
  // number.
  const int64_t chunks = (slots + USED_CHUNK - 1) / USED_CHUNK;
  const int64_t slotByteRoom = (slots + 63) & ~(int64_t)63, usedBytes = (chunks * USED_CHUNK + 63) & ~(int64_t)63;
  const int64_t normalBytes = nf * (int64_t)sizeof(double[3]);
  const int64_t slotBytes = slotByteRoom + usedBytes + slots * (int64_t)sizeof(int32_t);
  const int64_t bytes[3] = {normalBytes > slotBytes ? normalBytes : slotBytes, nf,
                            (edgeCount > 0 ? edgeCount : 1) * (int64_t)sizeof(SideRecord)};
  void *arrays[3] = {NULL, NULL, NULL};
  int32_t ok = WorkArrays(bytes, 3, arrays);
  double(*normals)[3] = (double(*)[3])arrays[0];
  uint8_t *slot = (uint8_t *)arrays[0];
  uint8_t *used = slot + slotByteRoom;
  int32_t *number = (int32_t *)(used + usedBytes);
  uint8_t *hasNormal = (uint8_t *)arrays[1];
  SideRecord *records = (SideRecord *)arrays[2];
  out->faces = ok ? (int32_t(*)[4])AllocItems(nf, sizeof *out->faces) : NULL;
  ok = ok && out->faces;
  if (ok) {
    FileNormalsAndUpSides(in, start + 1, normals, hasNormal, records);
    const DownSides d = {start, records, normals, hasNormal, DotLimit(cos(angle))};
    PairDownSides(d, in->faces, nf);
    // The result's face table serves as the slot map.
    int32_t *map = &out->faces[0][0];
    memset(slot, 0, (size_t)slots);
    JoinSlots(records, edgeCount, map, slot);
    memset(used, 0, (size_t)(chunks * USED_CHUNK));
    PlaceCorners(hasNormal, nf, slot, map, used);
    const int64_t count = CountUsedSlots(used, chunks);
    out->points = (double(*)[3])AllocItems(count, sizeof *out->points);
    ok = count > 0 && out->points;
    if (ok) {
      NumberSlots(in, used, chunks, number, map, out->points,
                  slots * (int64_t)sizeof(int32_t) > RENUMBER_BEHIND_BYTES);
      out->pointCount = out->pointCapacity = (int32_t)count;
      out->faceCount = out->faceCapacity = nf;
    }
  }
  if (!ok) FreeMeshBuffer(out);
  free(start);
  return ok;
}

#undef ZT_BREAK_STEP

// Every face corner starts as a slot of its own (4 f + c); the slots of
// an edge whose faces turn by at most the angle are joined, then the used
// slots are numbered.
int32_t BreakMeshAtAngle(const MeshBuffer *in, double angle, MeshBuffer *out) {
  memset(out, 0, sizeof *out);
  const int64_t slots = 4 * (int64_t)in->faceCount;
  if (in->faceCount <= 0 || slots > INT_MAX) return 0;
  const int32_t distinct = BreakDistinctCorners(in, angle, out);
  if (distinct >= 0) return distinct;
  int32_t(*faces)[4] = (int32_t(*)[4])AllocItems(in->faceCount, sizeof *faces);
  int32_t *slotPoint = (int32_t *)AllocItems(slots, sizeof(int32_t));
  int32_t *map = (int32_t *)AllocItems(slots, sizeof(int32_t));
  int32_t *into = (int32_t *)AllocItems(slots, sizeof(int32_t));
  if (into) memset(into, 0, sizeof(int32_t) * (size_t)slots);
  // Each face's unit normal once (hasNormal 0 where it is refused).
  double(*normals)[3] = (double(*)[3])AllocItems(in->faceCount, sizeof *normals);
  uint8_t *hasNormal = (uint8_t *)AllocItems(in->faceCount, 1);
  int32_t edgeCount = 0, *edges = NULL, *faceEdges = NULL, *edgeFaces = NULL;
  int32_t ok = faces && slotPoint && map && into && normals && hasNormal &&
               BuildMeshEdgeList(in->pointCount, in->faceCount, &in->faces[0][0], &edgeCount, &edges,
                                 &faceEdges, &edgeFaces);
  if (ok) {
    for (int32_t f = 0; f < in->faceCount; f++) {
      const int32_t *q = in->faces[f];
      for (int32_t c = 0; c < 4; c++) {
        slotPoint[4 * f + c] = q[c];
        faces[f][c] = 4 * f + c;
      }
      if (FaceCorners(q) == 3) faces[f][3] = 4 * f + 2;
    }
    for (int64_t i = 0; i < slots; i++) map[i] = -1;
    MeshFaceUnitNormals(in, normals, hasNormal);
    const double cosLimit = cos(angle);
    for (int32_t e = 0; e < edgeCount; e++) {
      const int32_t f1 = edgeFaces[2 * e], f2 = edgeFaces[2 * e + 1];
      if (f1 < 0 || f2 < 0) continue;
      // A face without a normal gives no angle to compare: the edge stays
      // open; so does one whose normal is not a number (a point that is
      // not finite).
      if (!hasNormal[f1] || !hasNormal[f2]) continue;
      if (!(CosOfNormals(normals[f1], normals[f2]) >= cosLimit)) continue;
      const int32_t s1 = SideOfEdge(faceEdges, f1, e), s2 = SideOfEdge(faceEdges, f2, e);
      if (s1 < 0 || s2 < 0) {
        ConsolePrint("Error.\n");
        continue;
      }
      int32_t a1, b1, a2, b2;
      SideSlots(in->faces[f1], f1, s1, &a1, &b1);
      SideSlots(in->faces[f2], f2, s2, &a2, &b2);
      MapSlot(map, a1, b2);
      MapSlot(map, b1, a2);
    }
    for (int64_t i = 0; i < slots; i++)
      if (map[i] >= 0) into[map[i]]++;
    for (int64_t i = 0; i < slots; i++)
      if (into[i] >= 2) map[i] = -1;
    for (int32_t f = 0; f < in->faceCount; f++)
      for (int32_t c = 0; c < 4; c++) {
        const int32_t s = faces[f][c];
        if (map[s] >= 0) faces[f][c] = map[s];
      }
    // The counts are done with: their room numbers the used slots.
    ok = CompactSlots(in, slotPoint, (int32_t)slots, faces, into, out);
  }
  free(edges);
  free(faceEdges);
  free(edgeFaces);
  free(map);
  free(into);
  free(normals);
  free(hasNormal);
  free(faces);
  free(slotPoint);
  return ok;
}

// ---- Commands ----

static char *CopyText(const char *s) {
  if (!s) return NULL;
  const size_t n = strlen(s) + 1;
  char *c = (char *)malloc(n);
  if (c) memcpy(c, s, n);
  return c;
}

void CopyMeshAttributes(ObjectHeader *to, const ObjectHeader *from) {
  to->textureFile = CopyText(from->textureFile);
  to->bumpFile = CopyText(from->bumpFile);
  to->transparency = from->transparency;
  to->layer = from->layer;
  memcpy(to->color, from->color, sizeof to->color);
}

// The selected meshes of the model in list order (those showing their
// points only when withPoints); a List of ObjectHeader *.
static void SelectedMeshes(List *l, int32_t withPoints) {
  InitList(l, (int32_t)sizeof(ObjectHeader *), MESH_LIST_GROWTH);
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    MeshObject *m = MeshOf(h);
    if (!m || !(h->flags & HEADER_SELECTED)) continue;
    if (!withPoints && ObjectPointsAreOn(h)) continue;
    ListAppend(l, &h);
  }
}

static ObjectHeader *MeshAt(const List *l, int32_t i) { return *(ObjectHeader **)ListItem(l, i); }

// Evaluates the surface at (u, v) into p and unit n.  Returns 1; 0 when
// the kernel refuses.
static int32_t SurfacePointNormal(AG_SURFACE *srf, double u, double v, double p[3], double n[3]) {
  if (ag_eval2_pt_nrm(u, v, srf, 0, p, n) < 0) return 0;
  VecUnitizeOrZero(n);
  return 1;
}

int32_t ApplyMeshCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a surface to apply the mesh to";
  go.kinds = GO_KIND_FACE;
  go.flags |= GO_KEEP_SELECTION;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_FACE *face = (AG_FACE *)go.picked;
  GI_UnhighlightObject(face);
  AG_SURFACE *srf = face->srf;
  const double u0 = CurveDomainStart(srf), v0 = CurveDomainEnd(srf);
  const double du = AgSurfaceUWidth(srf), dv = AgSurfaceVWidth(srf);
  List meshes;
  SelectedMeshes(&meshes, 0);
  for (int32_t i = 0; i < meshes.count; i++) {
    MeshObject *src = MeshOf(MeshAt(&meshes, i));
    if (!src->textureCoords) {
      ConsolePrint("Mesh doesn't have uv values that are necessary for this command.\n");
      continue;
    }
    ObjectHeader *h = DuplicateObject(&src->header);
    MeshObject *m = MeshOf(h);
    if (!m) continue;
    const ObjectClass *c = HeaderClass(h);
    if (c && c->Unselect) c->Unselect(h);
    h->flags &= ~HEADER_SELECTED;
    if (!m->vertexNormals) m->vertexNormals = (double *)AllocItems(m->pointCount, 3 * sizeof(double));
    if (!m->vertexNormals || !m->textureCoords) {
      FreeHeader(h);
      continue;
    }
    for (int32_t k = 0; k < m->pointCount; k++) {
      const double u = u0 + m->textureCoords[2 * (size_t)k] * du;
      const double v = v0 + m->textureCoords[2 * (size_t)k + 1] * dv;
      SurfacePointNormal(srf, u, v, m->points + 3 * (size_t)k, m->vertexNormals + 3 * (size_t)k);
    }
    m->normalsGiven = 1;
    MeshFaceNormals(m->faceCount, m->points, m->faces, m->faceNormals);
    BoundingBoxOfPoints((const double(*)[3])m->points, m->pointCount, &m->box);
    CreateHeader(h);
    DrawObjectInViewports(h);
    DrawObjectOverlays(h);
  }
  ListFree(&meshes);
  FlushAllViewports();
  return 1;
}

int32_t ExplodeMeshCommand(void) {
  List meshes;
  SelectedMeshes(&meshes, 0);
  for (int32_t i = 0; i < meshes.count; i++) {
    ObjectHeader *src = MeshAt(&meshes, i);
    MeshObject *m = MeshOf(src);
    MeshArrays view;
    memset(&view, 0, sizeof view);
    view.points = m->points;
    view.vertexNormals = m->normalsGiven ? m->vertexNormals : NULL;
    view.textureCoords = m->textureCoords;
    view.faces = m->faces;
    view.pointCount = m->pointCount;
    view.faceCount = m->faceCount;
    List parts;
    const int32_t n = SplitMeshIntoParts(&view, &parts);
    if (n < 0) continue;
    for (int32_t k = 0; k < parts.count; k++) {
      MeshArrays *part = (MeshArrays *)ListItem(&parts, k);
      ObjectHeader *h = NewMeshObjectFromRecord(part);
      memset(part, 0, sizeof *part);
      if (!h) continue;
      CopyMeshAttributes(h, src);
      DrawObjectInViewports(h);
      CreateHeader(h);
    }
    ListFree(&parts);
    ConsolePrint("Exploded a mesh into %d %s\n", n, n < 2 ? "part" : "parts");
    DeleteHeader(src);
  }
  ListFree(&meshes);
  RedrawViewportBackgrounds();
  FlushAllViewports();
  return 1;
}

int32_t BreakAngleCommand(void) {
  double angle = g_BreakAngle;
  if (GetNumber("Choose a break angle", 1, &angle) != 0) return 0;
  g_BreakAngle = angle;
  const double radians = angle * M_PI / 180.0;
  List meshes;
  SelectedMeshes(&meshes, 1);
  for (int32_t i = 0; i < meshes.count; i++) {
    ObjectHeader *src = MeshAt(&meshes, i);
    MeshObject *m = MeshOf(src);
    MeshBuffer in;
    memset(&in, 0, sizeof in);
    in.points = (double(*)[3])m->points;
    in.faces = (int32_t(*)[4])m->faces;
    in.pointCount = in.pointCapacity = m->pointCount;
    in.faceCount = in.faceCapacity = m->faceCount;
    MeshBuffer out;
    if (!BreakMeshAtAngle(&in, radians, &out)) continue;
    DeleteHeader(src);
    ObjectHeader *h = NewMeshObject(out.pointCount, out.faceCount, &out.points[0][0], &out.faces[0][0]);
    if (!h) continue;
    CreateHeader(h);
    DrawObjectInViewports(h);
    DrawObjectOverlays(h);
  }
  ListFree(&meshes);
  FlushAllViewports();
  return 1;
}

// ---- MeshToNurb ----

// The k-th trimmed edge of the face's outer loop; null when it has fewer.
static AG_TEDGE *OuterEdgeAt(AG_FACE *face, int32_t k) {
  if (!face || !face->ob || !face->ob->te0) return NULL;
  AG_TEDGE *te = face->ob->te0;
  for (int32_t i = 0; i < k; i++) {
    te = te->next;
    if (!te || te == face->ob->te0) return NULL;
  }
  return te;
}

// B gives up its 3-D curve and uses A's, running against it.
static void TwinEdges(AG_TEDGE *A, AG_TEDGE *B) {
  if (!A || !B || !A->edge || A->twin || B->twin) return;
  double d[2] = {0.0, 0.0};
  if (ag_domain(A->edge, d) < 0) return;
  if (B->edge) {
    AG_OB *e = B->edge;
    ag_ob_delete(&e);
    B->edge = NULL;
  }
  B->twin = A;
  B->revedge = 1;
  if (B->pedge) ag_crv_reparam(B->pedge, -d[1], -d[0]);
  A->twin = B;
}

// A planar kernel face through the mesh face's corners; null when the
// kernel refuses it (a bow-tie or collinear corners).
static AG_FACE *PlanarFace(const double *points, const int32_t *q) {
  const double *p0 = points + 3 * (size_t)q[0], *p1 = points + 3 * (size_t)q[1];
  const double *p2 = points + 3 * (size_t)q[2], *p3 = points + 3 * (size_t)q[3];
  if (FaceCorners(q) == 3) return ag_face_tri(p0, p1, p2);
  AG_SURFACE *srf = ag_srf_4pt(p0, p1, p2, p3);
  if (!srf) return NULL;
  AG_FACE *face = ag_face_from_srf(srf);
  if (!face) {
    AG_OB *s = srf;
    ag_ob_delete(&s);
  }
  return face;
}

// The shell of the mesh's faces with shared edges twinned; null when the
// edge list or the shell cannot be had, or no face could be made.
static AG_SHELL *MeshShell(const MeshObject *m) {
  int32_t edgeCount = 0, *edges = NULL, *faceEdges = NULL, *edgeFaces = NULL;
  if (!BuildMeshEdgeList(m->pointCount, m->faceCount, m->faces, &edgeCount, &edges, &faceEdges,
                         &edgeFaces))
    return NULL;
  AG_FACE **faces = (AG_FACE **)calloc((size_t)m->faceCount, sizeof(AG_FACE *));
  AG_SHELL *sh = faces ? ag_bld_sh(NULL, NULL, NULL, 0, NULL) : NULL;
  if (sh) {
    for (int32_t f = 0; f < m->faceCount; f++) {
      faces[f] = PlanarFace(m->points, m->faces + 4 * (size_t)f);
      if (!faces[f]) continue;
      faces[f]->owner = sh;
      ag_sh_append_face(faces[f], &sh->f);
    }
    for (int32_t f = 0; f < m->faceCount; f++) {
      const int32_t *q = m->faces + 4 * (size_t)f;
      const int32_t n = FaceCorners(q);
      for (int32_t k = 0; k < n; k++) {
        if (q[(k + 1) % n] <= q[k]) continue;
        const int32_t e = faceEdges[4 * (size_t)f + k];
        if (e < 0) continue;
        const int32_t g = edgeFaces[2 * e] == f ? edgeFaces[2 * e + 1] : edgeFaces[2 * e];
        if (g < 0 || !faces[f] || !faces[g]) continue;
        const int32_t side = SideOfEdge(faceEdges, g, e);
        if (side < 0) continue;
        TwinEdges(OuterEdgeAt(faces[f], k), OuterEdgeAt(faces[g], side));
      }
    }
    if (!sh->f) {
      AG_OB *s = sh;
      ag_ob_delete(&s);
      sh = NULL;
    } else {
      ag_sh_box_faces(sh);
    }
  }
  free(faces);
  free(edges);
  free(faceEdges);
  free(edgeFaces);
  return sh;
}

int32_t MeshToNurbCommand(void) {
  List meshes;
  SelectedMeshes(&meshes, 1);
  for (int32_t i = 0; i < meshes.count; i++) {
    AG_SHELL *sh = MeshShell(MeshOf(MeshAt(&meshes, i)));
    if (sh) AddAgObject(sh);
  }
  ListFree(&meshes);
  FlushAllViewports();
  return 1;
}
