// scan_fill.h: the quick renderer's polygon filler: 16.16 fixed-point
// arithmetic with a table of reciprocals, Gouraud spans with a 16-bit
// depth test into a viewport's 8-bit frame buffer, triangles and convex
// polygons filled row by row, and their clipping against the near plane
// (in 3-D) and the four screen edges (Sutherland-Hodgman in screen space).
//
// Fill rule: a span covers its left end and not its right end, a polygon
// its top row (smallest y) and not its bottom row, so that faces sharing
// an edge write each pixel of it once.  Equal depths: the later face wins.
#ifndef ZT_RENDER_SCAN_FILL_H
#define ZT_RENDER_SCAN_FILL_H

#include <stdint.h>

struct Viewport;

// Clip-code bits of a projected point, shared by the quick and the full
// renderer: left of column 0, right of the last column, below row 0,
// above the last row, nearer than the near clipping distance.
enum { CLIP_LEFT = 1, CLIP_RIGHT = 2, CLIP_BELOW = 4, CLIP_ABOVE = 8, CLIP_BEHIND = 16 };
constexpr int32_t CLIP_SCREEN_BITS = CLIP_LEFT | CLIP_RIGHT | CLIP_BELOW | CLIP_ABOVE;

// 16.16 fixed point: value x 65536 in a signed 32-bit int, rounded by
// adding FIXED_HALF before the arithmetic shift.
constexpr int32_t FIXED_SHIFT = 16;
constexpr int32_t FIXED_ONE = 1 << FIXED_SHIFT;
constexpr int32_t FIXED_HALF = 1 << (FIXED_SHIFT - 1);
// Entries of the reciprocal table made at start-up; a larger frame
// buffer grows it (ReserveReciprocalTable) and a lookup past its end is
// computed instead of read.
constexpr int32_t RECIPROCAL_TABLE_SIZE = 2400;
// Beyond this a projected coordinate gets no rounded 16-bit position.
constexpr double SCREEN_COORD_LIMIT = 32766.0;
// The most corners a clipped polygon may have in the clipper's lists.
constexpr int32_t SCAN_CLIP_MAX_VERTICES = 50;

// One corner of a polygon to fill.  x, y, colour, depth and the clip code
// are always set; sx, sy and the world point when the polygon is clipped.
struct ScanVertex {
  int32_t x, y;      // rounded raster position (row 0 at the bottom)
  int32_t colour;    // palette index, 16.16
  int32_t depth;     // buffer depth, 16.16
  int32_t clipCode;  // CLIP_* bits
  double sx, sy;     // unrounded raster position
  double wx, wy, wz; // world point
};

// (a x b + FIXED_HALF) >> 16 with a 64-bit product, cut to 32 bits.
int32_t FixedMul(int32_t a, int32_t b);

// The table of trunc(65536 / i) (entry 0 is 0), RECIPROCAL_TABLE_SIZE
// entries.  Returns 1; 0 when it cannot be allocated (lookups then
// compute every reciprocal).
int32_t InitReciprocalTable(void);
// Grows the table to at least n entries.  Returns 1; 0 when memory runs
// out (the table stays as it was).
int32_t ReserveReciprocalTable(int32_t n);
// Frees the table and nulls it.
void FreeReciprocalTable(void);
// 1/|n| in 16.16: the table entry, or the same value computed when |n|
// lies past the table; 0 for n = 0.
int32_t ReciprocalOf(int32_t n);
extern int32_t *g_ReciprocalTable;
extern int32_t g_ReciprocalTableSize;

// The viewport the filler draws into: its frame-buffer rows, z-buffer,
// size, near plane and projection.  Null stops all filling.
void SetScanFillTarget(const Viewport *vp);
const Viewport *ScanFillTarget(void);

// The clip code of the raster point (sx, sy) in a width x height frame,
// from the rounded integers when both coordinates lie within
// SCREEN_COORD_LIMIT (with *x, *y set), else from the doubles (*x, *y 0).
// Never CLIP_BEHIND.
int32_t ScreenClipCode(double sx, double sy, int32_t width, int32_t height, int32_t *x, int32_t *y);

// One span of one row: x, c and z in 16.16, xLeft <= xRight; pixels
// round(xLeft) .. round(xRight) - 1 are tested and written.
void DrawDepthSpan(uint8_t *row, uint16_t *depthRow, int32_t xLeft, int32_t xRight,
                   int32_t cLeft, int32_t cRight, int32_t zLeft, int32_t zRight);
// The instruction sets the triangle and polygon fills can use; every one
// writes the same pixels and depths.  SCAN_FILL_BEST is the widest the
// processor has (the default).
enum { SCAN_FILL_SCALAR = 0, SCAN_FILL_SSE2 = 1, SCAN_FILL_AVX2 = 2, SCAN_FILL_AVX512 = 3,
       SCAN_FILL_PATHS = 4, SCAN_FILL_BEST = -1 };
// Makes later fills use path.  Returns 1; 0 (nothing changed) when the
// processor or the build lacks it or path is none of the above.
int32_t SetScanFillPath(int32_t path);
// The path in use.
int32_t ScanFillPath(void);
// A triangle wholly inside the target.
void ScanFillTriangle(const ScanVertex *a, const ScanVertex *b, const ScanVertex *c);
// A convex polygon wholly inside the target; nothing when its corners
// share one row or count < 3.
void ScanFillPolygon(const ScanVertex *v, int32_t count);
// A triangle with some nonzero clip code (not all three behind the eye):
// cut at the near plane, clipped to the screen, filled.  A failed clip
// draws nothing and is reported on the console.  flag is not used.
void FillClippedTriangle(const ScanVertex *a, const ScanVertex *b, const ScanVertex *c,
                         int32_t flag, double depthNear, double depthScale);
// A convex quad with some nonzero clip code and none behind the eye.
void ClipAndFillPolygon2d(const ScanVertex *a, const ScanVertex *b, const ScanVertex *c,
                          const ScanVertex *d, int32_t flag, double depthNear, double depthScale);
// The point where the edge a -> b meets the target's near clipping plane,
// projected.  Returns 1; 0 after "GetIntersectLinePlaneParam failure!\n"
// when the edge is parallel to the plane, or after "Error - didn't clip
// in z properly!\n" when the cut point is still behind the eye.
int32_t ZClipPolygon(const ScanVertex *a, const ScanVertex *b, ScanVertex *out, double depthNear,
                     double depthScale);
// Clips the polygon (count up to SCAN_CLIP_MAX_VERTICES) against the four
// screen sides into out (room for SCAN_CLIP_MAX_VERTICES).  Returns 1
// with *outCount (0 when nothing is left); 0 when a corner of the result
// is still outside, or a list would overflow.
int32_t SutherlandHodgmanClip(const ScanVertex *in, int32_t count, ScanVertex *out,
                              int32_t *outCount);
// The point where the screen segment p -> q meets one side (a CLIP_*
// bit); "CalcClipInt screwup! ..." when the rounded point still lies
// beyond that side.
void CalcClipInt(const ScanVertex *p, const ScanVertex *q, int32_t side, ScanVertex *out);

#endif
