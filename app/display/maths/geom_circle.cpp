// geom_circle.cpp: circles, arcs and regular polygons built from picked
// points, with the degenerate cases the commands must refuse.
#include <math.h>

#include "display/geom_util.h"
#include "vec_internal.h"

// x = unit(p - centre) and y = unit(normal x x) into frame; false when p
// is the centre.
static bool AxesTowards(const double centre[3], const double p[3], const double normal[3],
                        PlaneFrame *frame) {
  double x[3];
  VecFromTo(centre, p, x);
  if (VecIsZero(x)) return false;
  VecUnitize(x);
  Copy3(centre, frame->origin);
  Copy3(x, frame->xaxis);
  VecCross(normal, x, frame->yaxis);
  VecUnitize(frame->yaxis);
  return true;
}

// The sweep from frame.xaxis counterclockwise to p about the frame's
// normal: acos of the cosine, turned to 2*pi - angle when p lies on the
// negative side of the plane through the centre with normal yaxis.
static double SweepTo(const PlaneFrame *frame, const double p[3]) {
  double e[3];
  VecFromTo(frame->origin, p, e);
  VecUnitize(e);
  double a = acos(VecCosAngle(frame->xaxis, e));
  if (!PointOnPositiveSide(frame->origin, frame->yaxis, p)) a = DISPLAY_TWO_PI - a;
  return a;
}

int CircleFromDiameter(const double p1[3], const double p2[3], const double normal[3],
                       CircleRecord *out) {
  if (PointsEqual(p1, p2)) return 0;
  double x[3], centre[3];
  VecFromTo(p1, p2, x);
  if (VecIsZero(x)) return 0;
  MidPoint(p1, p2, centre);
  VecUnitize(x);
  Copy3(centre, out->frame.origin);
  Copy3(x, out->frame.xaxis);
  VecCross(normal, x, out->frame.yaxis);
  VecUnitize(out->frame.yaxis);
  out->radius = 0.5 * PointDistance(p1, p2);
  return 1;
}

int CircleFromDiameterYAxis(const double p1[3], const double p2[3], const double yaxis[3],
                            CircleRecord *out) {
  if (PointsEqual(p1, p2)) return 0;
  double x[3];
  VecFromTo(p1, p2, x);
  if (VecIsZero(x)) return 0;
  VecUnitize(x);
  MidPoint(p1, p2, out->frame.origin);
  Copy3(x, out->frame.xaxis);
  Copy3(yaxis, out->frame.yaxis);
  out->radius = 0.5 * PointDistance(p1, p2);
  return 1;
}

int CircleFromCenterAndPoint(const double center[3], const double point[3],
                             const PlaneFrame *f, CircleRecord *out) {
  const double r = PointDistance(center, point);
  if (r < GEOM_DEGENERATE_TOL) return 0;
  double n[3];
  FrameNormal(f, n);
  AxesTowards(center, point, n, &out->frame);
  out->radius = r;
  return 1;
}

int CircleFrom3Points(const double p0[3], const double p1[3], const double p2[3],
                      CircleRecord *out) {
  PlaneFrame pf;
  if (!PlaneFrameFrom3Points(p0, p1, p2, &pf)) return 0;
  const double x1 = FrameXPlaneDistance(p1, &pf), y1 = FrameYPlaneDistance(p1, &pf);
  const double x2 = FrameXPlaneDistance(p2, &pf), y2 = FrameYPlaneDistance(p2, &pf);
  const double D = 2.0 * (x1 * y2 - x2 * y1);
  if (fabs(D) < GEOM_DEGENERATE_TOL) return 0;
  const double c1 = x1 * x1 + y1 * y1, c2 = x2 * x2 + y2 * y2;
  double centre[3], n[3];
  FrameUVToPoint((c1 * y2 - c2 * y1) / D, (c2 * x1 - c1 * x2) / D, &pf, centre);
  FrameNormal(&pf, n);
  const double r = PointDistance(centre, p0);
  if (!AxesTowards(centre, p0, n, &out->frame) || VecIsZero(out->frame.yaxis) ||
      r < GEOM_DEGENERATE_TOL)
    return 0;
  out->radius = r;
  return 1;
}

int ArcFromCenterStartEnd(const double start[3], const double end[3], const double normal[3],
                          ArcRecord *arc) {
  PlaneFrame *f = &arc->circle.frame;
  double centre[3];
  Copy3(f->origin, centre);
  if (PointsEqual(start, centre) || PointsEqual(end, centre)) return 0;
  AxesTowards(centre, start, normal, f);
  double a = SweepTo(f, end);
  a = a < 0.0 ? 0.0 : (a > DISPLAY_TWO_PI ? DISPLAY_TWO_PI : a);
  if (a < GEOM_DEGENERATE_TOL) return 0;
  arc->angle = a;
  return 1;
}

int ArcFrom3Points(const double start[3], const double mid[3], const double end[3],
                   ArcRecord *out) {
  if (!CircleFrom3Points(start, mid, end, &out->circle)) return 0;
  if (PointsEqual(end, out->circle.frame.origin)) return 0;
  const double a = SweepTo(&out->circle.frame, end);
  if (fabs(a) < GEOM_DEGENERATE_TOL) return 0;
  out->angle = a;
  return 1;
}

int ArcFromStartTangentEnd(const double start[3], const double end[3], const double dirPoint[3],
                           ArcRecord *out) {
  // The plane frame {start, c, n x c} with the chord c = unit(end - start),
  // the tangent t = unit(dirPoint - start) and n = unit(c x t).
  PlaneFrame pf;
  if (!PlaneFrameFrom3Points(start, end, dirPoint, &pf)) return 0;
  double t[3], n[3];
  VecFromTo(start, dirPoint, t);
  VecUnitize(t);
  FrameNormal(&pf, n);
  // In that frame the perpendicular bisector of the chord meets the line
  // through start perpendicular to the tangent.
  const double L = PointDistance(start, end);
  const double t2[2] = {Dot3(t, pf.xaxis), Dot3(t, pf.yaxis)};
  const double bisector[4] = {L / 2, 0.0, L / 2, 1.0};
  const double normalLine[4] = {0.0, 0.0, -t2[1], t2[0]};
  double uv[2];
  if (!Line2dIntersection(bisector, normalLine, uv)) return 0;
  double centre[3];
  FrameUVToPoint(uv[0], uv[1], &pf, centre);
  const double r = PointDistance(centre, start);
  if (r < GEOM_DEGENERATE_TOL) return 0;
  PlaneFrame *f = &out->circle.frame;
  if (!AxesTowards(centre, end, n, f)) return 0;
  const double a = SweepTo(f, start);
  if (fabs(a) < GEOM_DEGENERATE_TOL) return 0;
  out->circle.radius = r;
  out->angle = a;
  return 1;
}

void RegularPolygonPoints(const PlaneFrame *f, int32_t n, double r, double (*out)[3]) {
  for (int32_t i = 0; i < n; i++) {
    const double a = i * (DISPLAY_TWO_PI / n);
    PointAddScaled2(f->origin, f->xaxis, r * cos(a), f->yaxis, r * sin(a), out[i]);
  }
}

int CircumscribedPolygonFrame(const double center[3], const double m[3], const PlaneFrame *f,
                              int32_t sides, PolygonRecord *out) {
  if (sides < 1) return 0;
  const double d = PointDistance(center, m);
  const double half = DISPLAY_PI / sides, ch = cos(half);
  double x[3], n[3];
  VecFromTo(center, m, x);
  if (d < GEOM_DEGENERATE_TOL || ch < GEOM_DEGENERATE_TOL || VecIsZero(x)) return 0;
  VecUnitize(x);
  FrameNormal(f, n);
  VecRotateAboutAxis(x, n, half);  // from the edge midpoint to the first vertex
  Copy3(center, out->frame.origin);
  Copy3(x, out->frame.xaxis);
  VecCross(n, x, out->frame.yaxis);
  VecUnitize(out->frame.yaxis);
  out->radius = d / ch;
  out->sides = sides;
  return 1;
}

int PolygonFrameFromEdge(const double p0[3], const double p1[3], const PlaneFrame *f, int flag,
                         int32_t sides, PolygonRecord *out) {
  const double len = PointDistance(p0, p1);
  if (len < GEOM_DEGENERATE_TOL || sides < 1) return 0;
  const double h = len / 2, a = DISPLAY_PI / sides;
  const double R = h / sin(a), s = sqrt(fmax(R * R - h * h, 0.0));
  double mid[3], n[3], centre[3], x[3];
  MidPoint(p0, p1, mid);
  FrameNormal(f, n);
  if (flag == 0) {
    // Half the edge turned a quarter turn about the normal: towards the
    // centre, on the left of p0 -> p1.
    double w[3];
    VecFromTo(p0, p1, w);
    VecScale(w, 0.5);
    VecRotateAboutAxis(w, n, DISPLAY_PI / 2);
    VecUnitize(w);
    PointAddScaled(mid, w, s, centre);
    VecFromTo(centre, p0, x);
    VecUnitize(x);
    VecCross(n, x, out->frame.yaxis);
  } else {
    PointAddScaled(mid, n, s, centre);
    VecFromTo(centre, p0, x);
    VecUnitize(x);
    double nn[3], side[3];
    Copy3(n, nn);
    VecNegate(nn);
    VecCross(nn, x, side);
    VecUnitize(side);
    VecCross(x, side, out->frame.yaxis);
  }
  VecUnitize(out->frame.yaxis);
  Copy3(centre, out->frame.origin);
  Copy3(x, out->frame.xaxis);
  out->radius = R;
  out->sides = sides;
  return 1;
}
