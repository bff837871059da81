// direction_arrows.cpp: the direction arrows of curves (along each piece's
// tangent), faces (along the normal on a grid over the domain, inside the
// trims) and trimmed edges (into the face, at right angles to the edge in
// its surface).  The arrow geometry is computed here and drawn with
// DrawArrow; the object drawing and the Dir command call these.
#include <string.h>

#include "ag/ag_ops.h"
#include "ag/ag_spline.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "display/display_list.h"
#include "display/vec_math.h"

// Samples curves, faces and trimmed edges at evenly spaced parameters and turns each sample into a
// segment from a base point along a direction. The face and edge samplers also stand alone,
// filling one segment for the caller, while the draw loops pass every usable segment to DrawArrow
// in the raster buffer. DrawArrow takes only the direction from the segment and sets the length
// from size. A curve or face sample that fails is skipped, but a failing edge sample ends the
// edge's loop.
void DrawCurveDirectionArrows(AG_OB *curve, int32_t n, double size, int32_t flip, Viewport *vp) {
  if (!curve || n < 0) return;
  AG_SPLINE *first = NULL;
  if (ag_type(curve) == AG_ID_CURVE) first = ((AG_CURVE *)curve)->bs0;
  else if (ag_type(curve) == AG_ID_SPLINE) first = (AG_SPLINE *)curve;
  // The splines may form a ring, so the walk ends on coming back to the first one as well as on
  // null.
  for (AG_SPLINE *bs = first; bs; bs = bs->next == first ? NULL : bs->next) {
    double d[2];
    if (ag_domain(bs, d) < 0) continue;
    // n counts the interior arrows and both ends get one too: n = 1 over 0 to 4 samples 0, 2 and
    // 4.
    for (int32_t k = 0; k <= n + 1; k++) {
      const double t = d[0] + k * (d[1] - d[0]) / (n + 1);
      double seg[2][3], T[3];
      if (ag_eval1_geom(t, bs, 0, seg[0], T, NULL) < 0) continue;
      if (flip) VecNegate(T);
      PointAddVec(seg[0], T, seg[1]);
      DrawArrow(vp, seg, DRAW_RASTER, size);
    }
  }
}

int32_t SurfaceDirectionArrow(AG_OB *face, int32_t n, int32_t i, int32_t j, int32_t flip,
                              double seg[2][3]) {
  if (!face || ag_type(face) != AG_ID_FACE || n < 1) return -1;
  double d[4];
  if (ag_domain(face, d) < 0) return -1;
  // The domain is ordered low u, low v, high u, high v. A grid of one would divide by zero, so it
  // uses the low corner.
  const double u = n == 1 ? d[0] : d[0] + i * (d[2] - d[0]) / (n - 1);
  const double v = n == 1 ? d[1] : d[1] + j * (d[3] - d[1]) / (n - 1);
  int onBoundary = 0;
  // Returns 0 for a grid point without an arrow, which callers must tell apart from -1 for bad
  // input.
  if (ag_pt_in_face((AG_FACE *)face, u, v, &onBoundary) == 0) return 0;
  double N[3];
  if (ag_eval2_pt_nrm(u, v, face, 1, seg[0], N) < 0) return 0;
  // The two reversals are independent, so a flipped face drawn with flip set keeps the surface's
  // own normal.
  if (((AG_FACE *)face)->flipnorm) VecNegate(N);
  if (flip) VecNegate(N);
  PointAddVec(seg[0], N, seg[1]);
  return 1;
}

int32_t DrawSurfaceDirectionArrows(AG_OB *face, int32_t n, double size, int32_t flip, Viewport *vp) {
  double d[4];
  if (n < 1 || !face || ag_domain(face, d) < 0) return 0;
  for (int32_t i = 0; i < n; i++)
    for (int32_t j = 0; j < n; j++) {
      double seg[2][3];
      if (SurfaceDirectionArrow(face, n, i, j, flip, seg) == 1) DrawArrow(vp, seg, DRAW_RASTER, size);
    }
  return 1;
}

int32_t EdgeDirectionArrow(AG_OB *edge, int32_t n, int32_t k, double size, double seg[2][3]) {
  if (!edge || ag_type(edge) != AG_ID_TEDGE || n < 1 || k < 0 || k >= n) return -1;
  AG_TEDGE *te = (AG_TEDGE *)edge;
  AG_SURFACE *srf = te->owner && te->owner->owner ? te->owner->owner->srf : NULL;
  double d[2];
  if (!te->pedge || !srf || ag_domain(edge, d) < 0) return -1;
  // A single arrow sits a quarter of the way along, at 1 for a domain of 0 to 4; more arrows
  // include both ends.
  const double t = n == 1 ? 0.75 * d[0] + 0.25 * d[1] : d[0] + k * (d[1] - d[0]) / (n - 1);
  double uv[3], duv[3], Su[3], Sv[3];
  if (ag_eval1_1(t, te->pedge, uv, duv) < 0) return -1;
  if (ag_eval2_1(uv[0], uv[1], srf, seg[0], Su, Sv) < 0) return -1;
  double dir[3];
  // Turns the edge's uv tangent (du, dv) a quarter turn to (-dv, du) and maps it through the
  // surface derivatives. A tangent of (1, 0) gives Sv.
  for (int c = 0; c < 3; c++) dir[c] = -duv[1] * Su[c] + duv[0] * Sv[c];
  if (!VecUnitizeOrZero(dir)) return -1;
  PointAddScaled(seg[0], dir, size, seg[1]);
  return 0;
}

int32_t DrawEdgeDirectionArrows(AG_OB *edge, int32_t n, double size, Viewport *vp) {
  if (!edge || ag_type(edge) != AG_ID_TEDGE || n < 1) return -1;
  for (int32_t k = 0; k < n; k++) {
    double seg[2][3];
    // Arrows drawn before a failure stay in the buffer.
    if (EdgeDirectionArrow(edge, n, k, size, seg) != 0) return -1;
    DrawArrow(vp, seg, DRAW_RASTER, size);
  }
  return 0;
}
