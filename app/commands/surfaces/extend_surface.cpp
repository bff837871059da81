// extend_surface.cpp: lengthening a surface past a natural edge.  Every
// row of control points across the edge becomes a spline, is extended at
// that end until it reaches its target, and the lengthened rows make the
// new surface.  The picked face is removed only once the new surface
// exists.
#include <math.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "commands/extend_surface.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/vec_math.h"
#include "display/viewport.h"

// Extends the surface under a picked edge curve, either to one point or by a shift.
// FindSurfaceEdgeSide climbs from the curve through its owners to the face and compares the
// point's parameters with the domain: on 0..10 by 0..5, (10, 2) is the u maximum side, and at a
// corner the first match in the order u min, v min, u max, v max wins. ExtendRows then lengthens a
// NURBS copy row by row, and ExtendSurfaceCommand converts the result back and swaps it in.
int32_t FindSurfaceEdgeSide(AG_OB *curve, const double point[3], AG_FACE **face, int32_t *side) {
  AG_OB *te = curve ? ag_ob_owner(curve) : NULL;
  AG_OB *bnd = te ? ag_ob_owner(te) : NULL;
  AG_OB *f = bnd ? ag_ob_owner(bnd) : NULL;
  if (!f || ag_type(f) != AG_ID_FACE) return 0;
  AG_SURFACE *srf = ((AG_FACE *)f)->srf;
  double uv[2], d[4];
  if (ag_pt_srf_param(srf, point, 0, uv) < 0 || ag_domain(srf, d) < 0) return 0;
  const double tol = EXTEND_SIDE_PARAMETER_TOL;
  int32_t s = 0;
  if (fabs(uv[0] - d[0]) < tol) s = EXTEND_SIDE_UMIN;
  else if (fabs(uv[1] - d[1]) < tol) s = EXTEND_SIDE_VMIN;
  else if (fabs(uv[0] - d[2]) < tol) s = EXTEND_SIDE_UMAX;
  else if (fabs(uv[1] - d[3]) < tol) s = EXTEND_SIDE_VMAX;
  if (!s) return 0;
  *face = (AG_FACE *)f;
  *side = s;
  return 1;
}

// The row extension: a common target, or each row's end plus offset.
static int32_t ExtendRows(AF_NURB_SRF *S, const double *target, const double *offset, int32_t side,
                          AF_NURB_SRF *R) {
  memset(R, 0, sizeof *R);
  const bool across = side == EXTEND_SIDE_VMIN || side == EXTEND_SIDE_VMAX;
  // The rows are lengthened along the first direction only, so for a v side the surface is
  // transposed first. S is changed in place and turned back below.
  if (across && AF_TransposeNurbSrf(S) != 0) return 0;
  const int atEnd = side == EXTEND_SIDE_UMAX || side == EXTEND_SIDE_VMAX;
  const int width = S->dim + (S->is_rat ? 1 : 0), nu = S->cv_count[0], nv = S->cv_count[1];
  R->dim = S->dim;
  R->is_rat = S->is_rat;
  R->order[0] = S->order[0];
  R->order[1] = S->order[1];
  // Each row must gain exactly one control point; a row that comes back with another count or
  // order fails the whole surface. With 4 points of order 4 the knots grow from 6 to 7, by count +
  // order - 2.
  R->cv_count[0] = nu + 1;
  R->cv_count[1] = nv;
  AllocNurbsSurface(R);
  AF_NURB row = {S->dim, S->is_rat, S->order[0], nu, NULL, NULL};
  AllocNurbsCurve(&row);
  int32_t ok = R->cv && R->knot[0] && R->knot[1] && row.cv && row.knot;
  if (ok) memcpy(row.knot, S->knot[0], (size_t)(nu + S->order[0] - 2) * sizeof(double));
  for (int j = 0; ok && j < nv; j++) {
    // Points along the first direction lie nv apart in the surface, so row j is gathered into a
    // contiguous curve.
    for (int i = 0; i < nu; i++)
      memcpy(row.cv + (size_t)width * i, S->cv + (size_t)width * ((size_t)i * nv + j), (size_t)width * sizeof(double));
    AG_SPLINE *bs = NurbsToAgCurve(&row);
    double goal[3];
    if (bs && target) {
      memcpy(goal, target, sizeof goal);
    } else if (bs) {
      double end[3];
      ag_bs_end_pt(bs, atEnd, end);
      // Every row moves by the same offset from its own end, which keeps the shape of the edge; a
      // common target instead draws all the rows to one point.
      VecAdd(end, offset, goal);
    }
    AF_NURB longer;
    memset(&longer, 0, sizeof longer);
    ok = bs && ag_bs_extend_len(bs, goal, atEnd) == 1 && AgToNurbsCurve(&longer, bs) == 1 &&
         longer.cv_count == nu + 1 && longer.order == S->order[0];
    ag_ob_delete_as(&bs);
    if (ok) {
      const int lw = longer.dim + (longer.is_rat ? 1 : 0);
      // The copy below uses the surface's stride, so a row whose dimension or rational flag
      // changed must be refused first.
      ok = lw == width;
      for (int i = 0; ok && i < nu + 1; i++)
        memcpy(R->cv + (size_t)width * ((size_t)i * nv + j), longer.cv + (size_t)width * i, (size_t)width * sizeof(double));
      if (ok && j == 0) memcpy(R->knot[0], longer.knot, (size_t)(nu + 1 + S->order[0] - 2) * sizeof(double));
    }
    FreeNurbsCurve(&longer);
  }
  FreeNurbsCurve(&row);
  if (ok) memcpy(R->knot[1], S->knot[1], (size_t)(nv + S->order[1] - 2) * sizeof(double));
  if (across) {
    // S is turned back even when a row failed, so the caller gets its layout unchanged; R is
    // turned only when it is complete.
    AF_TransposeNurbSrf(S);
    if (ok) ok = AF_TransposeNurbSrf(R) == 0;
  }
  // On failure R is already released, so a caller frees it only after a nonzero result.
  if (!ok) FreeNurbsSurface(R);
  return ok;
}

int32_t ExtendSurfaceToPoint(AF_NURB_SRF *S, const double target[3], int32_t side, AF_NURB_SRF *R) {
  return ExtendRows(S, target, NULL, side, R);
}

// The shift runs from the picked edge point to the second pick. From (10,0,0) to (12,0,1) it is
// (2,0,1), so a row ending at (10,5,0) is aimed at (12,5,1).
int32_t ExtendSurfaceByOffset(AF_NURB_SRF *S, const double onEdge[3], const double picked[3], int32_t side,
                              AF_NURB_SRF *R) {
  double offset[3];
  VecFromTo(onEdge, picked, offset);
  return ExtendRows(S, NULL, offset, side, R);
}

// Returns 0 when a pick fails or the curve is not on a recognised side, and 1 from the conversion
// on, even if no surface was made. The picked face is touched only after the new surface exists.
static int32_t ExtendSurfaceCommand(bool toPoint) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  AG_FACE *face = NULL;
  int32_t side = 0;
  double onEdge[3];
  memcpy(onEdge, go.picked_point, sizeof onEdge);
  if (!FindSurfaceEdgeSide((AG_OB *)go.picked, onEdge, &face, &side)) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  AF_NURB_SRF S, R;
  memset(&S, 0, sizeof S);
  if (AF_ConvertAG_SURFACEToNurbSrf(face->srf, &S) != 0) return 1;
  const int32_t built =
      toPoint ? ExtendSurfaceToPoint(&S, gp.point, side, &R) : ExtendSurfaceByOffset(&S, onEdge, gp.point, side, &R);
  AG_SURFACE *srf = NULL;
  // R is filled only when built is set, so that test must come first here and before the free
  // below.
  if (built && AF_ConvertNurbSrfToAG_SURFACE(&R, &srf) != 0) srf = NULL;
  if (built) FreeNurbsSurface(&R);
  FreeNurbsSurface(&S);
  if (srf) {
    // A face of a larger shell stays; only a face on its own goes.
    AG_OB *ob = face;
    RemoveObjectFromModel(&ob);
    AddAgObject(srf);
  }
  FlushAllViewports();
  return 1;
}

int32_t ExtendSrfCommand(void) { return ExtendSurfaceCommand(false); }

int32_t ExtendSrfPtCommand(void) { return ExtendSurfaceCommand(true); }
