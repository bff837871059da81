// dwg_flatten.cpp: the library's own entity callback, which turns a drawing
// into coloured line segments in world coordinates: the transform stack,
// the segment store, block insertion and external drawings, and the
// polyline, polygon-mesh and polyface collector.  Text is dwg_text.cpp's.
#include "dwg/dwg_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <initializer_list>

// Points closer than this in every coordinate are the same point.
static const double kDwgSamePoint = 1e-10;
// Bulge arcs are split until each piece's bulge is at most this.
static const double kDwgBulgeFlat = 0.2;
// Splits of one arc never go deeper than this: a bulge of any finite size
// is at most 1 after one split, and 1 halves to 0.414 and then to 0.199.
static const int kDwgBulgeDepthMax = 6;
// Points of an arc split to the deepest depth.
static const int kDwgBulgePointsMax = (2 << kDwgBulgeDepthMax) + 1;
static const double kDwgFullTurn = 6.28318530718;
// Records one flattening may hand to the handlers through block insertions:
// insertions nest 64 deep and a block may insert another many times, so
// the work is bounded by a budget as well as by the depth.  The records of
// the entity section itself do not count.
static const int64_t kDwgExpandBudget = 1 << 20;

// ------------------------------------------------------ library state

struct DwgTransformNode {
  DwgTransformNode *next;
  double m[4][4];
};

struct DwgExpansion {
  const DwgFile *file;
  int32_t block;
};

static double s_dwg_transform[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
static DwgTransformNode *s_dwg_stack;
static DwgTransformNode *s_dwg_spare_nodes;  // popped nodes for the next push
static int32_t s_dwg_stack_depth;
static DwgFile *s_dwg_store;
static DwgSegmentFilter s_dwg_filter;
static int32_t s_dwg_insert_depth;
static DwgExpansion s_dwg_expanding[DWG_INSERT_DEPTH_MAX];
static int32_t s_dwg_xref_depth;
static char s_dwg_xref_names[DWG_XREF_DEPTH_MAX][DWG_PATH_MAX];
static int64_t s_dwg_expanded_records;
static int64_t s_dwg_expand_budget = kDwgExpandBudget;

void DwgSetExpandBudget(int64_t records) { s_dwg_expand_budget = records > 0 ? records : kDwgExpandBudget; }

double (*DwgCurrentTransform(void))[4] { return s_dwg_transform; }

void DwgSetSegmentFilter(DwgSegmentFilter filter) { s_dwg_filter = filter; }

DwgFile *DwgSegmentStore(DwgFile *file) { return s_dwg_store ? s_dwg_store : file; }

int32_t DwgSegmentFailure(int32_t rc) {
  return rc == DWG_ERR_MEMORY ? DWG_ERR_MEMORY : DWG_SEGMENT_FAILED;
}

int32_t DwgPushTransform(const double m[4][4]) {
  DwgTransformNode *node = s_dwg_spare_nodes;
  if (node) s_dwg_spare_nodes = node->next;
  else node = static_cast<DwgTransformNode *>(malloc(sizeof *node));
  if (!node) return DWG_ERR_MEMORY;
  memcpy(node->m, m, sizeof node->m);
  node->next = s_dwg_stack;
  s_dwg_stack = node;
  s_dwg_stack_depth++;
  return DWG_OK;
}

void DwgPopTransform(double m[4][4]) {
  DwgTransformNode *node = s_dwg_stack;
  if (!node) {
    fputs("\nCoordinate stack underflow.\n", stderr);
    return;
  }
  memcpy(m, node->m, sizeof node->m);
  s_dwg_stack = node->next;
  s_dwg_stack_depth--;
  node->next = s_dwg_spare_nodes;
  s_dwg_spare_nodes = node;
}

static void DwgClearTransformStack(void) {
  for (DwgTransformNode **list : {&s_dwg_stack, &s_dwg_spare_nodes})
    while (*list) {
      DwgTransformNode *node = *list;
      *list = node->next;
      free(node);
    }
  s_dwg_stack_depth = 0;
}

void DwgResetTransform(void) { DwgIdentity(s_dwg_transform); }

// ------------------------------------------------------------ segments

static void DwgFreeChunks(DwgSegmentChunk **list) {
  while (*list) {
    DwgSegmentChunk *chunk = *list;
    *list = chunk->next;
    free(chunk);
  }
}

void DwgFreeSegments(DwgFile *file) {
  if (!file) return;
  DwgFreeChunks(&file->segment_chunks);
  DwgFreeChunks(&file->spare_chunks);
}

// Empties the file's segments; their chunks are kept for the next ones.
static void DwgRecycleSegments(DwgFile *file) {
  while (DwgSegmentChunk *chunk = file->segment_chunks) {
    file->segment_chunks = chunk->next;
    chunk->next = file->spare_chunks;
    file->spare_chunks = chunk;
  }
}

static bool DwgSamePoint(const double *a, const double *b) {
  return fabs(a[0] - b[0]) <= kDwgSamePoint && fabs(a[1] - b[1]) <= kDwgSamePoint &&
         fabs(a[2] - b[2]) <= kDwgSamePoint;
}

static inline void DwgTransformInto(const double m[4][4], const double *p, double *out) {
  for (int i = 0; i < 3; i++) out[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
}

// True when the first three rows are those of the identity: points then
// keep their coordinates (the product would give the same finite values,
// bar the sign of a zero).
static inline bool DwgIsIdentity(const double m[4][4]) {
#if defined(__SSE2__)
  const __m128d one_zero = _mm_set_pd(0.0, 1.0), zero_one = _mm_set_pd(1.0, 0.0), zero = _mm_setzero_pd();
  __m128d same = _mm_cmpeq_pd(_mm_loadu_pd(&m[0][0]), one_zero);
  same = _mm_and_pd(same, _mm_cmpeq_pd(_mm_loadu_pd(&m[0][2]), zero));
  same = _mm_and_pd(same, _mm_cmpeq_pd(_mm_loadu_pd(&m[1][0]), zero_one));
  same = _mm_and_pd(same, _mm_cmpeq_pd(_mm_loadu_pd(&m[1][2]), zero));
  same = _mm_and_pd(same, _mm_cmpeq_pd(_mm_loadu_pd(&m[2][0]), zero));
  same = _mm_and_pd(same, _mm_cmpeq_pd(_mm_loadu_pd(&m[2][2]), one_zero));
  return _mm_movemask_pd(same) == 3;
#else
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++)
      if (m[i][j] != (i == j ? 1.0 : 0.0)) return false;
  return true;
#endif
}

static DwgSegmentChunk *DwgNewChunk(DwgFile *file) {
  DwgSegmentChunk *chunk = file->spare_chunks;
  if (chunk) file->spare_chunks = chunk->next;
  else chunk = static_cast<DwgSegmentChunk *>(malloc(sizeof *chunk));
  if (!chunk) return nullptr;
  chunk->capacity = DWG_SEGMENT_CHUNK;
  chunk->used = 0;
  chunk->next = file->segment_chunks;
  file->segment_chunks = chunk;
  return chunk;
}

// Writes the segment between two points as floats, made in registers: no
// part of it is read back before it is stored whole.
static inline void DwgPutSegment(DwgSegment *s, const double *a, const double *b, int32_t color) {
#if defined(__SSE2__)
  static_assert(offsetof(DwgSegment, p1) == 0 && offsetof(DwgSegment, p2) == 3 * sizeof(float),
                "the two ends side by side");
  const __m128 axy = _mm_cvtpd_ps(_mm_loadu_pd(a)), bxy = _mm_cvtpd_ps(_mm_loadu_pd(b));
  const __m128 zz = _mm_cvtpd_ps(_mm_loadh_pd(_mm_load_sd(a + 2), b + 2));     // a.z b.z
  const __m128 head = _mm_shuffle_ps(axy, _mm_shuffle_ps(zz, bxy, _MM_SHUFFLE(0, 0, 0, 0)),
                                     _MM_SHUFFLE(2, 0, 1, 0));                   // a.x a.y a.z b.x
  const __m128 mixed = _mm_unpacklo_ps(bxy, zz);                                 // b.x a.z b.y b.z
  _mm_storeu_ps(s->p1, head);
  _mm_storel_pi(reinterpret_cast<__m64 *>(&s->p2[1]), _mm_movehl_ps(mixed, mixed));
#else
  for (int k = 0; k < 3; k++) {
    s->p1[k] = (float)a[k];
    s->p2[k] = (float)b[k];
  }
#endif
  s->color = (int16_t)color;
}

// Stores the segment between two world points (through the filter).
static inline int32_t DwgStoreSegment(DwgFile *file, const double *q1, const double *q2, int32_t color) {
  if (s_dwg_filter) {
    const int32_t answer = s_dwg_filter(file, q1, q2);
    if (answer == -1) return DWG_FAIL;
    if (answer == 0) return DWG_OK;
  }
  DwgSegmentChunk *chunk = file->segment_chunks;
  if (!chunk || chunk->used >= chunk->capacity) {
    chunk = DwgNewChunk(file);
    if (!chunk) return DWG_ERR_MEMORY;
  }
  DwgSegment *s = &chunk->segments[chunk->used++];
  double *low = file->extents_min, *high = file->extents_max;
#if defined(__SSE2__)
  // x and y two at a time: minpd and maxpd choose as the comparisons below
  // do, NaN included (the second operand when unordered).
  // The callers write their points one coordinate at a time: each is read
  // so too (a 16-byte load of two fresh 8-byte stores would wait for them).
  const __m128d a = _mm_loadh_pd(_mm_load_sd(q1), q1 + 1), b = _mm_loadh_pd(_mm_load_sd(q2), q2 + 1);
  _mm_storeu_pd(low, _mm_min_pd(_mm_min_pd(a, b), _mm_loadu_pd(low)));
  _mm_storeu_pd(high, _mm_max_pd(_mm_max_pd(b, a), _mm_loadu_pd(high)));
  _mm_storel_pi(reinterpret_cast<__m64 *>(s->p1), _mm_cvtpd_ps(a));
  _mm_storel_pi(reinterpret_cast<__m64 *>(s->p2), _mm_cvtpd_ps(b));
  const int first = 2;
#else
  const int first = 0;
#endif
  for (int i = first; i < 3; i++) {
    const double a = q1[i], b = q2[i];
    const double lo = a < b ? a : b, hi = a < b ? b : a;
    low[i] = lo < low[i] ? lo : low[i];
    high[i] = hi > high[i] ? hi : high[i];
    s->p1[i] = (float)a;
    s->p2[i] = (float)b;
  }
  s->color = (int16_t)color;
  return DWG_OK;
}

// The segment under a transform that is not the identity: apart, so that
// the usual path (in the world) stays small.
static __attribute__((noinline)) int32_t DwgAddMovedSegment(DwgFile *file, const double *p1, const double *p2,
                                                            int32_t color) {
  double q1[3], q2[3];
  DwgTransformInto(s_dwg_transform, p1, q1);
  DwgTransformInto(s_dwg_transform, p2, q2);
  return DwgStoreSegment(file, q1, q2, color);
}

int32_t DwgAddSegment(DwgFile *file, const double *p1, const double *p2, int32_t color) {
  if (color < 1 || DwgSamePoint(p1, p2)) return DWG_OK;
  if (DwgIsIdentity(s_dwg_transform)) return DwgStoreSegment(file, p1, p2, color);
  return DwgAddMovedSegment(file, p1, p2, color);
}

#if defined(__SSE2__)
// The chord from (a, z) to (b, z), a and b the float x and y of its ends in
// the low halves, made in registers and stored as two writes: the first 16
// bytes (a, z, b.x) and the last 8 (b.y, z).  Nothing is read back from
// memory, so no load waits on the narrower stores before it.
static inline void DwgPutChord(DwgSegment *s, __m128 a, __m128 b, __m128 z, int32_t color) {
  static_assert(offsetof(DwgSegment, p1) == 0 && offsetof(DwgSegment, p2) == 3 * sizeof(float),
                "the two ends side by side");
  const __m128 bz = _mm_shuffle_ps(b, z, _MM_SHUFFLE(0, 0, 0, 0));  // b.x b.x z z
  const __m128 head = _mm_shuffle_ps(a, bz, _MM_SHUFFLE(0, 2, 1, 0));  // a.x a.y z b.x
  const __m128 tail = _mm_unpacklo_ps(_mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1)), z);  // b.y z
  _mm_storeu_ps(s->p1, head);
  _mm_storel_pi(reinterpret_cast<__m64 *>(&s->p2[1]), tail);
  s->color = (int16_t)color;
}

// The chords of an arc's points p[0..n] (x and y; every point at z) in the
// world, no filter set: one pass, each point made a float once, x and y
// compared, bounded and converted two at a time.  The chunk and extents
// rules are those of DwgStoreSegment, chord by chord.
static int32_t DwgStoreWorldArc(DwgFile *file, const double (*p)[3], int n, double z, int32_t color) {
  const bool same_z = fabs(z - z) <= kDwgSamePoint;
  const __m128d tol = _mm_set1_pd(kDwgSamePoint);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128 fz = _mm_set1_ps((float)z);
  double *low = file->extents_min, *high = file->extents_max;
  __m128d lo = _mm_loadu_pd(low), hi = _mm_loadu_pd(high);
  __m128d prev = _mm_loadu_pd(p[0]);
  __m128 fprev = _mm_cvtpd_ps(prev);
  DwgSegmentChunk *chunk = file->segment_chunks;
  DwgSegment *s = nullptr, *end = nullptr;
  if (chunk && chunk->used < chunk->capacity) s = chunk->segments + chunk->used, end = chunk->segments + chunk->capacity;
  int32_t rc = DWG_OK;
  bool any = false;
  for (int i = 0; i < n; i++) {
    const __m128d next = _mm_loadu_pd(p[i + 1]);
    const __m128 fnext = _mm_cvtpd_ps(next);
    const __m128d gap = _mm_andnot_pd(sign, _mm_sub_pd(prev, next));
    const bool same = same_z && _mm_movemask_pd(_mm_cmple_pd(gap, tol)) == 3;
    if (!same) {
      if (s == end) {
        if (s) chunk->used = (int32_t)(s - chunk->segments);
        s = nullptr;
        chunk = DwgNewChunk(file);
        if (!chunk) {
          rc = DWG_ERR_MEMORY;
          break;
        }
        s = chunk->segments, end = chunk->segments + chunk->capacity;
      }
      lo = _mm_min_pd(_mm_min_pd(prev, next), lo);
      hi = _mm_max_pd(_mm_max_pd(next, prev), hi);
      DwgPutChord(s, fprev, fnext, fz, color);
      s++;
      any = true;
    }
    prev = next;
    fprev = fnext;
  }
  if (s) chunk->used = (int32_t)(s - chunk->segments);
  _mm_storeu_pd(low, lo);
  _mm_storeu_pd(high, hi);
  if (any) {
    low[2] = z < low[2] ? z : low[2];
    high[2] = z > high[2] ? z : high[2];
  }
  return rc;
}
#endif

// The arc from p1 to p2 at p1's z, split to depth `last`: halves[d] is the
// bulge of every piece at depth d, and each piece of the last depth is
// drawn as the two chords to its middle.  The points are made level by
// level, each from the two ends of its piece (the order of the splits does
// not change them), transformed and made floats once each, and the chords
// stored in order: a chord's two float ends lie side by side, so it is one
// copy.  With a segment filter every chord goes through DwgStoreSegment.
static int32_t DwgBulgeArc(DwgFile *file, const double *p1, const double *p2, const double *halves,
                           int last, int32_t color) {
  const int n = 2 << last;
  double p[kDwgBulgePointsMax][3];
  const double z = p1[2];
  memcpy(p[0], p1, 2 * sizeof(double));
  memcpy(p[n], p2, 2 * sizeof(double));
#if defined(__SSE2__)
  // x and y side by side, each written and read 16 bytes at a time (a load
  // of two narrower stores would wait for them): the same operations in the
  // same order as the scalar form below, y's b dx subtracted as its
  // negation added.
  const __m128d half = _mm_set1_pd(0.5), flip_y = _mm_set_pd(-0.0, 0.0);
  for (int depth = 0, step = n; depth <= last; depth++, step /= 2) {
    const __m128d b = _mm_set1_pd(halves[depth]);
    for (int i = 0; i < n; i += step) {
      const __m128d a = _mm_loadu_pd(p[i]);
      const __m128d d = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(p[i + step]), a), half);  // dx dy
      const __m128d turned = _mm_xor_pd(_mm_mul_pd(b, _mm_shuffle_pd(d, d, 1)), flip_y);  // b dy, -b dx
      _mm_storeu_pd(p[i + step / 2], _mm_add_pd(_mm_add_pd(a, d), turned));
    }
  }
#else
  for (int depth = 0, step = n; depth <= last; depth++, step /= 2) {
    const double b = halves[depth];
    for (int i = 0; i < n; i += step) {
      const double *a = p[i], *e = p[i + step];
      const double dx = (e[0] - a[0]) / 2.0, dy = (e[1] - a[1]) / 2.0;
      p[i + step / 2][0] = a[0] + dx + b * dy;
      p[i + step / 2][1] = a[1] + dy - b * dx;
    }
  }
#endif
#if defined(__SSE2__)
  if (!s_dwg_filter && DwgIsIdentity(s_dwg_transform)) return DwgStoreWorldArc(file, p, n, z, color);
#endif
  // Chords whose ends agree are not drawn; the ends share their z.
  const bool same_z = fabs(z - z) <= kDwgSamePoint;
  bool drawn[kDwgBulgePointsMax];
  int drawn_count = 0;
  for (int i = 0; i < n; i++) {
    p[i][2] = z;
    drawn[i] = !(same_z && fabs(p[i][0] - p[i + 1][0]) <= kDwgSamePoint &&
                 fabs(p[i][1] - p[i + 1][1]) <= kDwgSamePoint);
    drawn_count += drawn[i];
  }
  p[n][2] = z;
  if (drawn_count == 0) return DWG_OK;
  double moved[kDwgBulgePointsMax][3];
  const double(*q)[3] = p;
  if (!DwgIsIdentity(s_dwg_transform)) {
    for (int i = 0; i <= n; i++) DwgTransformInto(s_dwg_transform, p[i], moved[i]);
    q = moved;
  }
  if (s_dwg_filter) {
    for (int i = 0; i < n; i++) {
      if (!drawn[i]) continue;
      const int32_t rc = DwgStoreSegment(file, q[i], q[i + 1], color);
      if (rc != 0) return rc;
    }
    return DWG_OK;
  }
  // The chords, in the newest chunk while its room lasts.
  int32_t rc = DWG_OK;
  DwgSegmentChunk *chunk = file->segment_chunks;
  int i = 0;
  while (i < n) {
    if (!chunk || chunk->used >= chunk->capacity) {
      chunk = DwgNewChunk(file);
      if (!chunk) {
        rc = DWG_ERR_MEMORY;
        break;
      }
    }
    DwgSegment *s = chunk->segments + chunk->used;
    DwgSegment *const end = chunk->segments + chunk->capacity;
    for (; i < n && s < end; i++) {
      if (!drawn[i]) continue;
      DwgPutSegment(s, q[i], q[i + 1], color);
      s++;
    }
    chunk->used = (int32_t)(s - chunk->segments);
    // Only undrawn chords left: no chunk is added for them.
    while (i < n && !drawn[i]) i++;
  }
  // The extents take the ends of the chords stored: every point when all
  // were drawn.
  double *low = file->extents_min, *high = file->extents_max;
#if defined(__SSE2__)
  // minpd and maxpd give their first operand only when it is the lesser
  // (greater): a point that is not a number leaves the extents as they are.
  __m128d lo_xy = _mm_loadu_pd(low), hi_xy = _mm_loadu_pd(high);
  __m128d lo_z = _mm_load_sd(low + 2), hi_z = _mm_load_sd(high + 2);
  auto widen = [&](const double *a) {
    const __m128d xy = _mm_loadu_pd(a), pz = _mm_load_sd(a + 2);
    lo_xy = _mm_min_pd(xy, lo_xy), hi_xy = _mm_max_pd(xy, hi_xy);
    lo_z = _mm_min_sd(pz, lo_z), hi_z = _mm_max_sd(pz, hi_z);
  };
#else
  double lo[3] = {low[0], low[1], low[2]}, hi[3] = {high[0], high[1], high[2]};
  auto widen = [&](const double *a) {
    for (int k = 0; k < 3; k++) {
      lo[k] = a[k] < lo[k] ? a[k] : lo[k];
      hi[k] = a[k] > hi[k] ? a[k] : hi[k];
    }
  };
#endif
  if (drawn_count == n && i == n) {
    for (int j = 0; j <= n; j++) widen(q[j]);
  } else {
    for (int j = 0; j < i; j++)
      if (drawn[j]) widen(q[j]), widen(q[j + 1]);
  }
#if defined(__SSE2__)
  _mm_storeu_pd(low, lo_xy), _mm_storeu_pd(high, hi_xy);
  _mm_store_sd(low + 2, lo_z), _mm_store_sd(high + 2, hi_z);
#else
  memcpy(low, lo, sizeof lo);
  memcpy(high, hi, sizeof hi);
#endif
  return rc;
}

int32_t DwgAddBulgeSegment(DwgFile *file, const double *p1, const double *p2, double bulge,
                           double thickness, int32_t color) {
  (void)thickness;  // handed down by the callers; it draws nothing
  if (color < 1) return 0;  // nothing is stored
  // A bulge that is not a number has no arc: the chord stands for it.
  if (!isfinite(bulge)) bulge = 0.0;
  // Both halves of a piece get the same bulge, so the bulges of the split
  // depths are worked out once per arc.  Those of every circle's halves
  // (bulge 1) are kept, and those of the last other arc, for the next one
  // of the same bulge.
  struct Halves {
    double b[kDwgBulgeDepthMax + 1];
    int last = -1;
  };
  static Halves s_circle, s_other;
  Halves &h = bulge == 1.0 ? s_circle : s_other;
  if (h.last < 0 || memcmp(&h.b[0], &bulge, sizeof bulge) != 0) {
    h.b[0] = bulge;
    h.last = 0;
    while (fabs(h.b[h.last]) > kDwgBulgeFlat && h.last < kDwgBulgeDepthMax) {
      const double b = h.b[h.last];
      // hypot keeps the half bulge finite for any finite b.
      h.b[h.last + 1] = (hypot(b, 1.0) - 1.0) / b;
      h.last++;
    }
  }
  const int32_t rc = DwgBulgeArc(file, p1, p2, h.b, h.last, color);
  return rc == 0 ? 0 : DwgSegmentFailure(rc);
}

// ------------------------------------------------------------ helpers

static const DwgLayerRecord *DwgLayerOf(const DwgFile *file, int32_t layer) {
  const DwgLayerRecord *layers = static_cast<const DwgLayerRecord *>(file->records[DWG_TABLE_LAYER]);
  if (!layers || !(file->loaded & 0x8) || layer < 0 || layer >= file->tables[DWG_TABLE_LAYER].count)
    return nullptr;
  return &layers[layer];
}

// The colour of a layer; 7 when the drawing has no such layer.
static int32_t DwgLayerColor(const DwgFile *file, int32_t layer) {
  const DwgLayerRecord *r = DwgLayerOf(file, layer);
  return r ? r->color : 7;
}

static int32_t DwgResolveColor(const DwgFile *file, const DwgEntity *e) {
  if (e->color == 0)
    return file->contexts ? DwgLayerColor(file, file->contexts->inherit_layer) : 7;
  if (e->color == 256) return DwgLayerColor(file, e->layer);
  return e->color;
}

// Pushes the current transform and applies the OCS of the extrusion.
static int32_t DwgEnterOcs(const double *extrusion) {
  if (DwgPushTransform(s_dwg_transform) != 0) return DWG_ERR_MEMORY;
  DwgApplyOcs(extrusion, s_dwg_transform);
  return DWG_OK;
}

static void DwgLeaveOcs(void) { DwgPopTransform(s_dwg_transform); }

// The outline of a quadrilateral (a triangle when corners 3 and 4 agree),
// and, for a non-zero dz, the outline raised by dz along z with the
// verticals between the two.  Stops at the first failed segment.
static int32_t DwgQuadOutline(DwgFile *store, const double *c1, const double *c2, const double *c3,
                              const double *c4, double dz, int32_t color) {
  const int n = DwgSamePoint(c3, c4) ? 3 : 4;
  const double *corners[4] = {c1, c2, c3, c4};
  double base[4][3], top[4][3];
  for (int i = 0; i < 4; i++) {
    memcpy(base[i], corners[i], sizeof base[i]);
    memcpy(top[i], corners[i], sizeof top[i]);
    top[i][2] += dz;
  }
  int32_t rc = 0;
  for (int i = 0; rc == 0 && i < n; i++) rc = DwgAddSegment(store, base[i], base[(i + 1) % n], color);
  if (dz == 0.0) return rc;
  for (int i = 0; rc == 0 && i < n; i++) rc = DwgAddSegment(store, top[i], top[(i + 1) % n], color);
  for (int i = 0; rc == 0 && i < n; i++) rc = DwgAddSegment(store, base[i], top[i], color);
  return rc;
}

// ------------------------------------------------- blocks and xrefs

static bool DwgBeingExpanded(const DwgFile *file, int32_t block) {
  for (int32_t i = 0; i < s_dwg_insert_depth; i++)
    if (s_dwg_expanding[i].file == file && s_dwg_expanding[i].block == block) return true;
  return false;
}

// Reads block `block` under the current transform (pushed by the caller).
// Only failures of memory and of the segment store are passed on.
static int32_t DwgExpandBlock(DwgFile *file, int32_t block, int16_t layer) {
  if (s_dwg_insert_depth >= DWG_INSERT_DEPTH_MAX || DwgBeingExpanded(file, block) ||
      s_dwg_expanded_records >= s_dwg_expand_budget)
    return 0;
  s_dwg_expanding[s_dwg_insert_depth++] = {file, block};
  const int32_t rc = DwgReadBlockEntities(file->reader, file->handle, block, layer);
  s_dwg_insert_depth--;
  return rc == DWG_ERR_MEMORY || rc == DWG_SEGMENT_FAILED ? rc : 0;
}

int32_t DwgIsBareName(const char *name) {
  if (!name || !name[0]) return 0;
  if (strpbrk(name, "/\\:")) return 0;
  if (strstr(name, "..")) return 0;
  return 1;
}

int32_t DwgFindSupportFile(char *found, const char *name, const char *, int32_t) {
  if (!found || !DwgIsBareName(name)) return 1;
  const char *dirs = getenv("ACAD");
  if (!dirs) return 1;
  const size_t name_length = strlen(name);
  while (*dirs) {
    const char *end = strchr(dirs, ';');
    const size_t length = end ? (size_t)(end - dirs) : strlen(dirs);
    // A folder whose path with the name does not fit is passed over, never cut.
    if (length > 0 && length + 1 + name_length < DWG_PATH_MAX) {
      char path[DWG_PATH_MAX];
      memcpy(path, dirs, length);
      path[length] = '/';
      memcpy(path + length + 1, name, name_length + 1);
      FILE *probe = fopen(path, "rb");
      if (probe) {
        fclose(probe);
        strcpy(found, path);
        return 0;
      }
    }
    if (!end) break;
    dirs = end + 1;
  }
  return 1;
}

// Reads the external drawing of an xref BLOCK through the same callbacks
// and transform.  Returns the entity read's result (-3 after a whole read),
// 0 when nothing is read (bad name, too deep, already open), -1 when the
// drawing cannot be opened.
static int32_t DwgReadExternal(DwgFile *file, const DwgEntity *e) {
  const DwgString *name = &e->u.block.block_text1;
  if (!name->text || name->length <= 0 || name->length + 5 > DWG_PATH_MAX) return 0;
  char drawing[DWG_PATH_MAX];
  memcpy(drawing, name->text, (size_t)name->length);
  strcpy(drawing + name->length, ".dwg");
  if (!DwgIsBareName(drawing) || s_dwg_xref_depth >= DWG_XREF_DEPTH_MAX) return 0;
  for (int32_t i = 0; i < s_dwg_xref_depth; i++)
    if (strcasecmp(s_dwg_xref_names[i], drawing) == 0) return 0;
  DwgReader *reader = file->reader;
  char found[DWG_PATH_MAX];
  const char *path = drawing;
  if (reader->file_finder && reader->file_finder(found, drawing, file->file_name, 1) == 0)
    path = found;
  const int32_t handle = DwgOpenFile(reader, path);
  if (handle < 0) return DWG_FAIL;
  strcpy(s_dwg_xref_names[s_dwg_xref_depth++], drawing);
  DwgReadHeaderAndTables(reader, (int16_t)handle);
  reader->last_error = 0;
  const int32_t rc = DwgReadEntities(reader, (int16_t)handle);
  s_dwg_xref_depth--;
  DwgCloseFile(reader, (int16_t)handle);
  return rc;
}

// ------------------------------------------------------------ polylines

struct DwgPolylineState {
  bool open;
  bool pushed;
  uint16_t flags;
  int32_t color;
  double thickness;
  bool raised;
  int32_t count;
  double first[3], last[3];
  double bulge;
  // Polygon mesh
  int32_t n_count, column, rows_done;
  double *rows[2];
  double *first_row;
  // Polyface mesh
  double (*blocks[DWG_POLYFACE_BLOCKS])[3];
  int32_t vertex_count, allocated;
};

static DwgPolylineState s_dwg_poly;

static void DwgFreePolylineData(void) {
  DwgPolylineState &s = s_dwg_poly;
  // Most polylines are plain: nothing of a mesh to free.
  for (double *row : {s.rows[0], s.rows[1], s.first_row})
    if (row) free(row);
  // Blocks are taken in order, so only the first ones can be held.
  for (int32_t b = 0; b * DWG_POLYFACE_BLOCK_POINTS < s.allocated; b++) {
    free(s.blocks[b]);
    s.blocks[b] = nullptr;
  }
  s.open = s.pushed = s.raised = false;
  s.flags = 0;
  s.color = s.count = s.n_count = s.column = s.rows_done = s.vertex_count = s.allocated = 0;
  s.thickness = s.bulge = 0.0;
  s.rows[0] = s.rows[1] = s.first_row = nullptr;
}

// Ends the open polyline: its data freed, its transform popped.
static void DwgEndPolyline(DwgReader *reader) {
  if (s_dwg_poly.pushed) DwgLeaveOcs();
  DwgFreePolylineData();
  DwgSetEntityCallback(reader, DwgFlattenEntity);
  DwgSetUserData(reader, 0);
}

static const double *DwgRaise(const double *p, double *out) {
  memcpy(out, p, 3 * sizeof(double));
  out[2] += s_dwg_poly.thickness;
  return out;
}

static int32_t DwgPlainVertex(DwgFile *store, const DwgVertexFields *v) {
  DwgPolylineState &s = s_dwg_poly;
  if (v->vertex_flags & 0x10) return 0;
  double up[3], last_up[3];
  int32_t rc = 0;
  if (s.raised) rc = DwgAddSegment(store, v->point, DwgRaise(v->point, up), s.color);
  if (rc == 0 && s.count == 0) {
    memcpy(s.first, v->point, sizeof s.first);
  } else if (rc == 0) {
    if (s.bulge == 0.0) {
      rc = DwgAddSegment(store, s.last, v->point, s.color);
      if (rc == 0 && s.raised)
        rc = DwgAddSegment(store, DwgRaise(s.last, last_up), DwgRaise(v->point, up), s.color);
    } else {
      rc = DwgAddBulgeSegment(store, s.last, v->point, s.bulge, s.thickness, s.color);
    }
  }
  memcpy(s.last, v->point, sizeof s.last);
  s.bulge = v->bulge;
  s.count++;
  return rc;
}

static int32_t DwgMeshVertex(DwgFile *store, const DwgVertexFields *v) {
  DwgPolylineState &s = s_dwg_poly;
  if (s.n_count < 1 || !s.rows[0]) return 0;
  double *row = s.rows[s.rows_done & 1];
  memcpy(row + 3 * s.column, v->point, 3 * sizeof(double));
  if (++s.column < s.n_count) return 0;
  int32_t rc = 0;
  for (int32_t i = 0; rc == 0 && i + 1 < s.n_count; i++)
    rc = DwgAddSegment(store, row + 3 * i, row + 3 * (i + 1), s.color);
  if (rc == 0 && (s.flags & 0x20))
    rc = DwgAddSegment(store, row, row + 3 * (s.n_count - 1), s.color);
  if (s.rows_done == 0) {
    if (s.first_row) memcpy(s.first_row, row, 3 * sizeof(double) * (size_t)s.n_count);
  } else {
    const double *previous = s.rows[(s.rows_done + 1) & 1];
    for (int32_t i = 0; rc == 0 && i < s.n_count; i++)
      rc = DwgAddSegment(store, previous + 3 * i, row + 3 * i, s.color);
  }
  s.rows_done++;
  s.column = 0;
  return rc;
}

// Vertex number n (1-based) of the polyface, or null when it was never
// stored.
static const double *DwgFaceVertex(int32_t n) {
  const DwgPolylineState &s = s_dwg_poly;
  if (n < 1 || n > s.vertex_count) return nullptr;
  const double(*block)[3] = s.blocks[n / DWG_POLYFACE_BLOCK_POINTS];
  return block ? block[n % DWG_POLYFACE_BLOCK_POINTS] : nullptr;
}

static int32_t DwgFaceEdge(DwgFile *store, int32_t a, int32_t b) {
  const double *p = DwgFaceVertex(a), *q = DwgFaceVertex(b);
  return p && q ? DwgAddSegment(store, p, q, s_dwg_poly.color) : 0;
}

static int32_t DwgPolyfaceVertex(DwgFile *store, const DwgVertexFields *v) {
  DwgPolylineState &s = s_dwg_poly;
  if (v->vertex_flags == 0xC0) {
    const int32_t n = s.vertex_count + 1;
    // Numbers past the 256 blocks of 128 points are refused.
    if (n >= DWG_POLYFACE_BLOCKS * DWG_POLYFACE_BLOCK_POINTS) return 0;
    double(*&block)[3] = s.blocks[n / DWG_POLYFACE_BLOCK_POINTS];
    if (!block) {
      block = static_cast<double(*)[3]>(calloc(DWG_POLYFACE_BLOCK_POINTS, sizeof *block));
      if (!block) return DWG_ERR_MEMORY;
      s.allocated += DWG_POLYFACE_BLOCK_POINTS;
    }
    memcpy(block[n % DWG_POLYFACE_BLOCK_POINTS], v->point, sizeof *block);
    s.vertex_count = n;
    return 0;
  }
  int32_t k[4];
  for (int i = 0; i < 4; i++) k[i] = abs((int32_t)v->indices[i]);
  int32_t rc = 0;
  if (v->indices[0] > 0) rc = DwgFaceEdge(store, k[0], k[1]);
  if (rc == 0 && v->indices[1] > 0) rc = DwgFaceEdge(store, k[1], k[2]);
  if (v->indices[3] == 0) {
    if (rc == 0 && v->indices[2] > 0) rc = DwgFaceEdge(store, k[2], k[0]);
  } else {
    if (rc == 0 && v->indices[2] > 0) rc = DwgFaceEdge(store, k[2], k[3]);
    if (rc == 0 && v->indices[3] > 0) rc = DwgFaceEdge(store, k[3], k[0]);
  }
  return rc;
}

static int32_t DwgPolylineEnd(DwgFile *store) {
  DwgPolylineState &s = s_dwg_poly;
  int32_t rc = 0;
  if (!(s.flags & 0x50)) {
    if ((s.flags & 0x01) && s.count > 1) {
      double a[3], b[3];
      rc = DwgAddSegment(store, s.last, s.first, s.color);
      if (rc == 0 && s.raised) rc = DwgAddSegment(store, DwgRaise(s.last, a), DwgRaise(s.first, b), s.color);
    }
  } else if ((s.flags & 0x10) && (s.flags & 0x01) && s.first_row && s.rows_done > 1) {
    const double *last_row = s.rows[(s.rows_done + 1) & 1];
    for (int32_t i = 0; rc == 0 && i < s.n_count; i++)
      rc = DwgAddSegment(store, last_row + 3 * i, s.first_row + 3 * i, s.color);
  }
  return rc;
}

// Vertices a mesh row can have: no more than the records that could follow
// in what is left of the section.
static int32_t DwgMeshColumnsBound(const DwgFile *file, int32_t n_count) {
  const DwgReadContext *c = file->contexts;
  if (!c) return 0;
  const int64_t left = (c->section_end - c->position) / DWG_RECORD_HEAD_SIZE;
  return n_count > left ? (int32_t)left : n_count;
}

static int32_t DwgPolylineStart(DwgFile *file, const DwgEntity *e, int32_t color) {
  DwgPolylineState &s = s_dwg_poly;
  DwgFreePolylineData();
  s.open = true;
  s.color = color;
  s.flags = e->u.polyline.polyline_flags & 0x7F;
  if (s.flags < 8) {
    if (DwgEnterOcs(e->extrusion) != 0) return DWG_ERR_MEMORY;
    s.pushed = true;
    s.thickness = e->thickness;
    s.raised = e->thickness != 0.0;
  }
  if (s.flags & 0x10) {
    s.n_count = DwgMeshColumnsBound(file, e->u.polyline.n_count);
    if (s.n_count > 0) {
      const size_t row = 3 * sizeof(double) * ((size_t)s.n_count + 1);
      s.rows[0] = static_cast<double *>(calloc(1, row));
      s.rows[1] = static_cast<double *>(calloc(1, row));
      if (s.flags & 0x01) s.first_row = static_cast<double *>(calloc(1, row));
      if (!s.rows[0] || !s.rows[1] || ((s.flags & 0x01) && !s.first_row)) return DWG_SEGMENT_FAILED;
    }
  }
  return 0;
}

// The collector: the entity callback from a POLYLINE to its SEQEND.
static int32_t DwgCollectPolyline(DwgCallbackArgs *args) {
  DwgFile *file = args->file;
  DwgFile *store = DwgSegmentStore(file);
  DwgEntity *e = args->entity;
  DwgPolylineState &s = s_dwg_poly;
  if (s_dwg_insert_depth > 0) s_dwg_expanded_records++;
  int32_t rc = 0;
  if (e->type == DWG_VERTEX) {
    if (s.flags & 0x10) rc = DwgMeshVertex(store, &e->u.vertex);
    else if (s.flags & 0x40) rc = DwgPolyfaceVertex(store, &e->u.vertex);
    else rc = DwgPlainVertex(store, &e->u.vertex);
    return rc == 0 ? 0 : DwgSegmentFailure(rc);
  }
  if (e->type == DWG_SEQEND) {
    rc = DwgPolylineEnd(store);
    DwgEndPolyline(file->reader);
    return rc == 0 ? 0 : DwgSegmentFailure(rc);
  }
  // A record that belongs to no polyline ends it, as its SEQEND would
  // have, and is drawn as usual.
  rc = DwgPolylineEnd(store);
  DwgEndPolyline(file->reader);
  if (rc != 0) return DwgSegmentFailure(rc);
  return DwgFlattenEntity(args);
}

// ------------------------------------------------------------ handlers

static int32_t DwgFlattenLine(DwgFile *store, const DwgEntity *e, int32_t color) {
  const double *a = e->u.line.start, *b = e->u.line.end;
  int32_t rc = DwgAddSegment(store, a, b, color);
  if (rc == 0 && e->thickness != 0.0) {
    double d[3], ad[3], bd[3];
    DwgScaleVector(e->extrusion, e->thickness, d);
    DwgAdd(a, d, ad);
    DwgAdd(b, d, bd);
    rc = DwgAddSegment(store, a, ad, color);
    if (rc == 0) rc = DwgAddSegment(store, b, bd, color);
    if (rc == 0) rc = DwgAddSegment(store, ad, bd, color);
  }
  return rc;
}

static int32_t DwgFlattenCircle(DwgFile *store, const DwgEntity *e, int32_t color) {
  const bool ocs = !DwgWorldNormal(e->extrusion);
  if (ocs && DwgEnterOcs(e->extrusion) != 0) return DWG_ERR_MEMORY;
  const double *c = e->u.circle.center;
  const double r = e->u.circle.radius;
  const double a[3] = {c[0] + r, c[1], c[2]}, b[3] = {c[0] - r, c[1], c[2]};
  int32_t rc = DwgAddBulgeSegment(store, a, b, 1.0, e->thickness, color);
  if (rc == 0) rc = DwgAddBulgeSegment(store, b, a, 1.0, e->thickness, color);
  if (ocs) DwgLeaveOcs();
  return rc;
}

// A function of one angle with its last answer kept: the arcs of a drawing
// often share their angles.  The angle is compared bit for bit.
struct DwgAngleMemo {
  uint64_t key;
  double value[2];
  bool held;
};

static inline bool DwgAngleKept(DwgAngleMemo &m, double angle) {
  uint64_t key;
  memcpy(&key, &angle, sizeof key);
  if (m.held && m.key == key) return true;
  m.key = key;
  m.held = true;
  return false;
}

// cos and sin of an angle; of a zero (the usual start, its sign kept)
// without the calls.
static inline void DwgCosSin(DwgAngleMemo &m, double angle, double *c, double *s) {
  if (angle == 0.0) {
    *c = 1.0, *s = angle;
    return;
  }
  if (!DwgAngleKept(m, angle)) m.value[0] = cos(angle), m.value[1] = sin(angle);
  *c = m.value[0], *s = m.value[1];
}

static int32_t DwgFlattenArc(DwgFile *store, const DwgEntity *e, int32_t color) {
  static DwgAngleMemo s_start, s_end, s_sweep;
  const bool ocs = !DwgWorldNormal(e->extrusion);
  if (ocs && DwgEnterOcs(e->extrusion) != 0) return DWG_ERR_MEMORY;
  const DwgArcFields &k = e->u.arc;
  double c0, s0, c1, s1;
  DwgCosSin(s_start, k.start_angle, &c0, &s0);
  DwgCosSin(s_end, k.end_angle, &c1, &s1);
  const double a[3] = {k.center[0] + k.radius * c0, k.center[1] + k.radius * s0, k.center[2]};
  const double b[3] = {k.center[0] + k.radius * c1, k.center[1] + k.radius * s1, k.center[2]};
  double sweep = k.end_angle - k.start_angle;
  if (sweep < 0.0) sweep += kDwgFullTurn;
  if (!DwgAngleKept(s_sweep, sweep)) s_sweep.value[0] = tan(sweep / 4.0);
  const int32_t rc = DwgAddBulgeSegment(store, a, b, s_sweep.value[0], e->thickness, color);
  if (ocs) DwgLeaveOcs();
  return rc;
}

static int32_t DwgFlattenInsert(DwgFile *file, const DwgEntity *e, int32_t block,
                                const double *at, bool insert) {
  if (DwgPushTransform(s_dwg_transform) != 0) return DWG_ERR_MEMORY;
  DwgApplyOcs(e->extrusion, s_dwg_transform);
  if (insert) {
    const DwgInsertFields &n = e->u.insert;
    const double scales[3] = {n.x_scale, n.y_scale, n.z_scale};
    double placed[4][4];
    DwgInsertMatrix(placed, n.insertion, scales, n.rotation);
    // An insertion into the world (the usual one) is placed as it is.
    if (DwgIsIdentity(s_dwg_transform)) memcpy(s_dwg_transform, placed, sizeof placed);
    else DwgMultiply(s_dwg_transform, placed, s_dwg_transform);
  } else {
    double t[4][4];
    DwgTranslation(at, t);
    DwgMultiply(s_dwg_transform, t, s_dwg_transform);
  }
  const int32_t rc = DwgExpandBlock(file, block, e->layer);
  DwgPopTransform(s_dwg_transform);
  return rc;
}

static int32_t DwgFlattenBlock(DwgFile *file, const DwgEntity *e) {
  if (!file->contexts || file->contexts->block_depth == 0) return 0;
  if (e->u.block.block_flags & 0x04) return DwgReadExternal(file, e);
  // The transform times the translation by -base: only its last column moves.
  double back[3];
  DwgScaleVector(e->u.block.base, -1.0, back);
  double(*m)[4] = s_dwg_transform;
  for (int i = 0; i < 4; i++) m[i][3] = m[i][0] * back[0] + m[i][1] * back[1] + m[i][2] * back[2] + m[i][3];
  return 0;
}

int32_t DwgFlattenEntity(DwgCallbackArgs *args) {
  if (!args || !args->file || !args->entity) return DWG_FAIL;
  DwgFile *file = args->file;
  DwgEntity *e = args->entity;
  DwgFile *store = DwgSegmentStore(file);
  if (s_dwg_insert_depth > 0) s_dwg_expanded_records++;
  if (e->space_flag != 0) return 0;
  const DwgLayerRecord *layer = DwgLayerOf(file, e->layer);
  if (layer && (layer->flags & 0x01)) return 0;
  const int32_t color = e->color == 256 ? (layer ? layer->color : 7) : DwgResolveColor(file, e);
  if (color < 0) return 0;
  int32_t rc = 0;
  switch (e->type) {
    case DWG_LINE: rc = DwgFlattenLine(store, e, color); break;
    case DWG_CIRCLE: return DwgFlattenCircle(store, e, color);
    case DWG_ARC: return DwgFlattenArc(store, e, color);
    case DWG_TRACE:
    case DWG_SOLID: {
      if (DwgEnterOcs(e->extrusion) != 0) return DWG_ERR_MEMORY;
      const DwgCornerFields &k = e->u.trace;
      rc = DwgQuadOutline(store, k.corner1, k.corner2, k.corner3, k.corner4, e->thickness, color);
      DwgLeaveOcs();
      break;
    }
    case DWG_3DFACE: {
      const Dwg3dFaceFields &k = e->u.face3d;
      rc = DwgQuadOutline(store, k.corner1, k.corner2, k.corner3, k.corner4, 0.0, color);
      break;
    }
    case DWG_INSERT: return DwgFlattenInsert(file, e, e->u.insert.block, nullptr, true);
    case DWG_BLOCK: return DwgFlattenBlock(file, e);
    case DWG_DIMENSION:
      return DwgFlattenInsert(file, e, e->u.dimension.dim_block, e->u.dimension.dim_point3, false);
    case DWG_TEXT: return DwgFlattenText(file, e, color);
    case DWG_ATTRIB: return DwgFlattenAttrib(file, e, color);
    case DWG_ATTDEF: return s_dwg_insert_depth == 0 ? DwgFlattenAttdef(file, e, color) : 0;
    case DWG_POLYLINE: {
      DwgSetEntityCallback(file->reader, DwgCollectPolyline);
      DwgSetUserData(file->reader, color);
      rc = DwgPolylineStart(file, e, color);
      if (rc != 0) DwgEndPolyline(file->reader);
      return rc;
    }
    default: return 0;
  }
  return rc == 0 ? 0 : DwgSegmentFailure(rc);
}

DwgEntityCallback DwgDefaultEntityCallback(void) { return DwgFlattenEntity; }

int32_t DwgReadAll(DwgReader *reader, int16_t handle) {
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DWG_FAIL;
  DwgRecycleSegments(file);
  DwgSetEntityCallback(reader, DwgFlattenEntity);
  DwgSetAuxCallback(reader, 0);
  DwgSetFileFinder(reader, DwgFindSupportFile);
  DwgClearTransformStack();
  DwgResetTransform();
  for (int i = 0; i < 3; i++) {
    file->extents_min[i] = 1e300;
    file->extents_max[i] = -1e300;
  }
  s_dwg_store = file;
  s_dwg_insert_depth = 0;
  s_dwg_xref_depth = 0;
  s_dwg_expanded_records = 0;
  DwgTextRun(true);
  int32_t rc = DwgReadEntities(reader, handle);
  DwgTextRun(false);
  // A polyline the section left open is closed here.
  if (s_dwg_poly.open) DwgEndPolyline(reader);
  DwgClearTransformStack();
  s_dwg_store = nullptr;
  return rc == DWG_END ? 0 : rc;
}
