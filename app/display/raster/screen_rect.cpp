// screen_rect.cpp: the small screen-rectangle operations of the drawing and
// erasing code: emptiness, overlap, rectangles around points and the bounds
// and union of screen data.
#include "display/raster.h"
#include "vec_internal.h"

// Works on rectangles whose four edges all belong to them, and answers the emptiness, overlap and
// bounds questions of the drawing code. Emptiness is a convention, not an area test: right and
// bottom both 0 mean empty, whatever left and top hold. The bounds functions yield such zero
// rectangles for no input, and UnionScreenRect relies on the convention to ignore them.
int ScreenRectIsEmpty(const ScreenRect *r) { return r->right == 0 && r->bottom == 0; }

// The comparisons are strict because edges are inclusive: rectangles that share just an edge
// column or row overlap.
int ScreenRectsDisjoint(const ScreenRect *a, const ScreenRect *b) {
  return a->left > b->right || b->left > a->right || a->top > b->bottom || b->top > a->bottom;
}

// For x = 100, w = 16 and m = 2 the half width is 10, giving left 90 and right 111; the extra 1 is
// added on the right and bottom alone.
void RectAroundScreenPoint(const int16_t pt[2], int32_t w, int32_t h, int32_t m, IntRect *out) {
  // In 64 bits so that large sizes or margins saturate instead of wrapping.
  const int64_t hw = w / 2 + (int64_t)m, hh = h / 2 + (int64_t)m;
  out->left = ClampToInt32(pt[0] - hw);
  out->top = ClampToInt32(pt[1] - hh);
  out->right = ClampToInt32(pt[0] + hw + 1);
  out->bottom = ClampToInt32(pt[1] + hh + 1);
}

// Here the extra pixel goes on both sides: x = 50 with halfSize 3 gives 46 to 54.
void PickBoxAroundPoint(const double pt[2], double halfSize, ScreenRect *out) {
  const int32_t X = TruncToInt16(pt[0]), Y = TruncToInt16(pt[1]), S = TruncToInt16(halfSize);
  out->left = ClampToInt16(X - S - 1);
  out->top = ClampToInt16(Y - S - 1);
  out->right = ClampToInt16(X + S + 1);
  out->bottom = ClampToInt16(Y + S + 1);
}

void UnionScreenRect(const ScreenRect *a, const ScreenRect *b, ScreenRect *out) {
  // An empty operand is skipped, since its zero edges would otherwise pull the union to the
  // origin.
  if (ScreenRectIsEmpty(a)) {
    *out = *b;
    return;
  }
  if (ScreenRectIsEmpty(b)) {
    *out = *a;
    return;
  }
  // Built in a local so that out may be the same object as a or b.
  ScreenRect u;
  u.left = a->left < b->left ? a->left : b->left;
  u.top = a->top < b->top ? a->top : b->top;
  u.right = a->right > b->right ? a->right : b->right;
  u.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
  u.valid = 1;
  *out = u;
}

void BoundsOfScreenPoints(const int16_t (*pts)[2], int32_t count, IntRect *out) {
  if (count <= 0) {
    out->left = out->top = out->right = out->bottom = 0;
    return;
  }
  out->left = out->right = pts[0][0];
  out->top = out->bottom = pts[0][1];
  for (int32_t i = 1; i < count; i++) {
    if (pts[i][0] < out->left) out->left = pts[i][0];
    if (pts[i][0] > out->right) out->right = pts[i][0];
    if (pts[i][1] < out->top) out->top = pts[i][1];
    if (pts[i][1] > out->bottom) out->bottom = pts[i][1];
  }
}

void BoundsOfScreenLines(const ScreenSegment *segs, int32_t count, ScreenRect *out) {
  // Set even when there are no segments; the zero edges then mark the result as empty.
  out->valid = 1;
  if (count <= 0) {
    out->left = out->top = out->right = out->bottom = 0;
    return;
  }
  int16_t l = segs[0].x0, t = segs[0].y0, r = l, b = t;
  for (int32_t i = 0; i < count; i++) {
    const int16_t xs[2] = {segs[i].x0, segs[i].x1}, ys[2] = {segs[i].y0, segs[i].y1};
    for (int k = 0; k < 2; k++) {
      if (xs[k] < l) l = xs[k];
      if (xs[k] > r) r = xs[k];
      if (ys[k] < t) t = ys[k];
      if (ys[k] > b) b = ys[k];
    }
  }
  out->left = l;
  out->top = t;
  out->right = r;
  out->bottom = b;
}
