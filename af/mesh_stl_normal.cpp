/* mesh_stl_normal.cpp: the facet normals of the binary STL writer, a batch
 * at a time: the float bits of exactly the normal AF_NormalTo3Points gives,
 * worked out for the facets of a batch side by side in vector lanes
 * (mesh_stl_lanes.h, built here once per vector width, the widest the
 * processor runs picked at run time) so that their chains of divisions
 * and roots overlap.  The text writer prints the doubles and calls
 * AF_NormalTo3Points itself.
 *
 * The routine (solve3_internal.h) makes two candidates, u from a cross
 * product and w from a solve, and keeps the one nearer to perpendicular to
 * the edges.  Here every lane repeats its operations on the same values in
 * the same order, written as selects instead of branches (this file is
 * built with -fno-trapping-math so that the compiler may evaluate both
 * sides).  Where the shortcuts below cannot vouch for the result, the lane
 * is handed to AF_NormalTo3Points itself:
 * - the cross product takes the two longer half-edges; squared lengths
 *   settle which is shortest unless two lie within a relative 2^-40 of each
 *   other, far beyond the few rounding steps between a squared length and
 *   the scaled length the routine compares;
 * - when u and w round to the same floats the choice between them cannot
 *   show in the file and is skipped;
 * - zero, degenerate, non-finite and unsolvable cases all go to the
 *   routine. */
#include <float.h>
#include <math.h>
#include <string.h>
#if defined(__SSE2__) || defined(__x86_64__)
#include <immintrin.h>
#endif

#include "solve3_internal.h"
#include "writer_internal.h"

/* Squared half-edge lengths below this (or infinite) are not compared:
 * their squares may have lost bits to underflow or overflowed. */
static const double kSmallestSquare = 0x1p-960;
/* The relative gap at which squared lengths settle the shortest edge. */
static const double kSquareMargin = 1.0 + 0x1p-40;

static inline uint32_t FloatBits(double value) {
  const float f = (float)value;
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}

namespace lanes_sse2 {
#define AF_LANE_WIDTH 2
#include "mesh_stl_lanes.h"
#undef AF_LANE_WIDTH
}  // namespace lanes_sse2

#if defined(__x86_64__)
/* Four lanes a vector, with a blend for each select, where the processor
 * has AVX2: a third of the instructions of the SSE2 form.  No FMA is
 * enabled, so the operations are the same. */
namespace lanes_avx2 {
#define AF_LANE_WIDTH 4
#define AF_LANE_TARGET "avx2"
#include "mesh_stl_lanes.h"
#undef AF_LANE_TARGET
#undef AF_LANE_WIDTH
}  // namespace lanes_avx2

/* Eight lanes a vector and mask registers for the selects. */
namespace lanes_avx512 {
#define AF_LANE_WIDTH 8
#define AF_LANE_TARGET "avx512f,avx512dq"
#include "mesh_stl_lanes.h"
#undef AF_LANE_TARGET
#undef AF_LANE_WIDTH
}  // namespace lanes_avx512
#endif

/* The widest lanes the processor runs, settled once. */
static int WidestLanes(void) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return 8;
  if (__builtin_cpu_supports("avx2")) return 4;
#endif
  return 2;
}

int AF_STLW_FacetNormalBitsWidth(int width, int count, const double corners[9][AF_STL_BATCH],
                                 uint32_t bits[3][AF_STL_BATCH]) {
  static const int widest = WidestLanes();
  if (width != 2 && width != 4 && width != 8) width = widest;
  if (width > widest) width = widest;
  if (count <= 0) return width;
#if defined(__x86_64__)
  if (width == 8) {
    lanes_avx512::NormalBits(count, corners, bits);
    return 8;
  }
  if (width == 4) {
    lanes_avx2::NormalBits(count, corners, bits);
    return 4;
  }
#endif
  lanes_sse2::NormalBits(count, corners, bits);
  return 2;
}

void AF_STLW_FacetNormalBits(int count, const double corners[9][AF_STL_BATCH],
                             uint32_t bits[3][AF_STL_BATCH]) {
  AF_STLW_FacetNormalBitsWidth(0, count, corners, bits);
}
