// previews.h: the wire outlines that follow the cursor while a primitive
// command asks for its points and sizes (circle, arc, ellipse, polygon,
// rectangle, box, sphere, ellipsoid, cylinder, cone, truncated cone, tube,
// torus), also used for spotlight cones and bounding boxes.  Every outline
// is a fixed set of world segments from the shape's frame and numbers,
// drawn with DRAW_RASTER or DRAW_WINDOW flags; nothing in a hidden viewport.
#ifndef ZT_DISPLAY_PREVIEWS_H
#define ZT_DISPLAY_PREVIEWS_H

#include <stdint.h>

#include "display/vec_math.h"
#include "display/viewport.h"

// The numbers of one shape, points written o + u X + v Y + t N with N =
// unit(X x Y): circle and sphere a = r; arc r and sweep b (radians);
// ellipse a, b; ellipsoid a, b, c; polygon r and the side count, an int
// held in b's place; rectangle w, h; box w, d, h; cylinder and cone r, h;
// truncated cone and tube r1, r2, h; torus R, r.
struct ShapeInput {
  PlaneFrame frame;
  double a;
  union {
    double b;
    int32_t sides;  // polygon side count, at least 3
  };
  double c;
};

// Points of a round outline: 60, at i x sweep / 59, the last equal to the
// first for a full turn.
constexpr int32_t OUTLINE_POINTS = 60;
// Up to this many sides a polygon's segments stay on the stack.
constexpr int32_t POLYGON_STACK_SIDES = 29;

// The 60 segments of the ellipse o + a cos t X + b sin t Y (t = i 2 pi /
// 59, p_i to p_i+1 and the closing p_59 to p_0, which has zero length).
void EllipseOutline(const double o[3], const double X[3], const double Y[3], double a, double b,
                    double out[OUTLINE_POINTS][2][3]);
// The 59 segments of the arc of radius r and the sweep from X towards Y.
void ArcOutline(const PlaneFrame *f, double r, double sweep, double out[OUTLINE_POINTS - 1][2][3]);
// n chords of the circle p_i at 2 pi i / n, the last closing to p_0.
void CircleToSegments(const PlaneFrame *f, double r, double (*out)[2][3], int32_t n);

void DrawCircle3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawEllipse3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawArc3d(Viewport *vp, const ShapeInput *s, int32_t flags);
// Sides up to POLYGON_STACK_SIDES on the stack, more on the heap; without
// heap memory the sides are drawn one at a time.
void DrawPolygon3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawRectangle3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawBox3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawBoxEdges3d(Viewport *vp, const BoundingBox *box, int32_t flags);
void DrawCylinder3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawCone3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawTruncatedCone3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawTube3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawSphere3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawEllipsoid3d(Viewport *vp, const ShapeInput *s, int32_t flags);
void DrawTorus3d(Viewport *vp, const ShapeInput *s, int32_t flags);

// Every world segment the outlines hand to projection goes here first when
// set (tests watch the outlines through it); null by default.
extern void (*g_PreviewSegmentHook)(const double (*segs)[2][3], int32_t count);

#endif
