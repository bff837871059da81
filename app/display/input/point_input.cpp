// point_input.cpp: GetPoint, the point pick every command that needs a
// location runs: a nested message loop that maps the cursor to a 3-D point
// under the record's constraint, applies snaps, ortho, grid snap and the
// fixed distance, draws feedback in every viewport, and reads typed
// points, numbers, options and snap names from the command queue.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_pick.h"
#include "display/toolbox.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/grid.h"
#include "display/input.h"
#include "display/mscribe.h"
#include "input_internal.h"
#include "display/view.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/msgwnd.h"
#include "shell/prompt.h"
#include "shell/settings.h"
#include "shell/shell_const.h"
#include "shell/token.h"

int32_t g_Ortho = 0;
double g_OrthoAngle = M_PI / 2.0;
int32_t g_GridSnap = 0;
int32_t g_PointPickDepth = 0;
double g_TrackingLine[2][3];
int32_t g_ShowTrackingLine = 0;
static int32_t g_ViewNavigationEnabled = 1;
static double g_LastPickedPoint[3];

// A point equals the base when every component differs by less than this.
static const double FIXED_DISTANCE_ZERO = 1e-10;
static const double DEGREES_TO_RADIANS = 0.017453292519943295;
static const double RADIANS_TO_DEGREES = 57.29577951308232;
// Snap sizes at or below this leave the size unchanged.
static const double SNAP_SIZE_MIN = 1e-6;

void InitGetPoint(GETPOINT *gp) {
  memset(gp, 0, sizeof *gp);
  gp->check = GETPOINT_CHECK;
}

void SetLastPickedPoint(const double p[3]) { memcpy(g_LastPickedPoint, p, sizeof g_LastPickedPoint); }
void GetLastPickedPoint(double out[3]) { memcpy(out, g_LastPickedPoint, sizeof g_LastPickedPoint); }

int32_t SetViewNavigationEnabled(int32_t on) {
  const int32_t old = g_ViewNavigationEnabled;
  g_ViewNavigationEnabled = on;
  return old;
}
int32_t IsViewNavigationEnabled(void) { return g_ViewNavigationEnabled; }

int32_t PostMouseMoveAtCursor(void) {
  POINT p;
  GetCursorPos(&p);
  HWND w = WindowFromPoint(p);
  if (!IsViewportWindow(w)) return 0;
  ScreenToClient(w, &p);
  PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  return 1;
}

int32_t ApplyFixedDistance(GETPOINT *gp) {
  if (gp->distance <= 0.0 || !gp->has_base) return 1;
  double d[3];
  VecFromTo(gp->base, gp->point, d);
  if (fabs(d[0]) < FIXED_DISTANCE_ZERO && fabs(d[1]) < FIXED_DISTANCE_ZERO &&
      fabs(d[2]) < FIXED_DISTANCE_ZERO)
    return 0;
  VecUnitize(d);
  PointAddScaled(gp->base, d, gp->distance, gp->point);
  return 1;
}

int32_t ApplyGetPointOsnap(GETPOINT *gp) {
  double q[2] = {gp->screen[0], gp->screen[1]};
  FlipScreenPointY(gp->viewport, q);
  const double d = OSNAP_SEARCH_DISTANCE;
  Viewport *vp = gp->viewport;
  AG_OB *found = NULL;
  int32_t r = 0;
  switch (gp->osnap) {
    case OSNAP_END: r = SnapToEnd(q, d, gp->point, vp, &found); break;
    case OSNAP_MID: r = SnapToMid(q, d, gp->point, vp, &found); break;
    case OSNAP_KNOT: r = SnapToKnot(q, d, gp->point, vp, &found); break;
    case OSNAP_POINT: return SnapToPoint(q, d, gp->point, vp);
    case OSNAP_INTERSECTION: r = SnapToIntersection(q, d, gp->point, vp, &found); break;
    case OSNAP_NEAR: r = SnapToNear(q, d, gp->point, vp, &found); break;
    case OSNAP_CENTER: return SnapToCenter(q, d, gp->point, vp);
    case OSNAP_TANGENT:
      if (gp->has_base) r = TangentFromSnap(q, d, gp->point, vp, &found, gp->base);
      break;
    case OSNAP_PERPENDICULAR:
      if (gp->has_base) r = PerpendicularFromSnap(q, d, gp->point, vp, &found, gp->base);
      break;
    default:
      return 0;
  }
  if (r) gp->object = found;
  return r;
}

// Mode 7 on a curve: the record's snap restricted to that curve, else
// the nearest point of the curve.
int32_t SnapOnConstraintCurve(GETPOINT *gp) {
  AG_OB *curve = (AG_OB *)gp->object;
  if (ag_type(curve) != AG_ID_CURVE) return 0;
  double q[2] = {gp->screen[0], gp->screen[1]};
  FlipScreenPointY(gp->viewport, q);
  int32_t (*snap)(AG_OB *, const double *, double, Viewport *, double *, double *) = CurveNearestSnap;
  switch (gp->osnap) {
    case OSNAP_END: snap = CurveEndSnap; break;
    case OSNAP_MID: snap = CurveMidSnap; break;
    case OSNAP_KNOT: snap = CurveKnotSnap; break;
    case OSNAP_POINT: snap = CurvePointSnap; break;
    case OSNAP_INTERSECTION: snap = CurveIntersectionSnap; break;
    default: break;
  }
  return snap(curve, q, OSNAP_SEARCH_DISTANCE, gp->viewport, gp->point, &gp->curve_t);
}

// Mode 7 on a face with a snap set: the snapped point moved onto the
// face's surface.
int32_t SnapOnConstraintSurface(GETPOINT *gp) {
  AG_OB *face = (AG_OB *)gp->object;
  if (ag_type(face) != AG_ID_FACE) return 0;
  const int32_t found = ApplyGetPointOsnap(gp);
  gp->object = face;
  if (!found) return 0;
  double uv[2];
  AG_SURFACE *srf = ((AG_FACE *)face)->srf;
  if (ag_pt_srf_param(srf, gp->point, 0, uv) < 0) return 0;
  gp->surface_u = uv[0];
  gp->surface_v = uv[1];
  return ag_eval2_0(uv[0], uv[1], srf, gp->point) >= 0 ? 1 : 0;
}

// Mode 7 on a face without a snap: the view line under the cursor meets
// the face's surface through the pick's context; the first hit from the
// eye side.
static int32_t RayOnConstraintSurface(GETPOINT *gp) {
  AG_FACE *face = (AG_FACE *)gp->object;
  if (!gp->pick_ctx || !gp->viewport || !face->srf) return 0;
  LineRecord line;
  ScreenToWorldLine(gp->screen, gp->viewport, &line);
  double d[3] = {line.direction[0], line.direction[1], line.direction[2]};
  if (!VecUnitizeOrZero(d)) return 0;
  // A segment long enough to cross the surface's box from either side
  // of the line's point (from the eye in a perspective view).
  double reach = 1.0;
  const AG_MMBOX *box = ag_box(face->srf);
  if (box && box->min && box->max && box->min[0] <= box->max[0]) {
    double c[3];
    for (int i = 0; i < 3; i++) c[i] = 0.5 * (box->min[i] + box->max[i]);
    reach += 2.0 * (ag_v_dist(box->min, box->max, 3) + ag_v_dist(c, line.point, 3));
  }
  const double back = gp->viewport->projection == PROJECTION_PERSPECTIVE ? 0.0 : reach;
  double P0[3], P1[3], uv[2], P[3];
  for (int i = 0; i < 3; i++) {
    P0[i] = line.point[i] - back * d[i];
    P1[i] = line.point[i] + reach * d[i];
  }
  if (ag_pick_ctx_ray_hit(P0, P1, 0, (AG_PICK_CTX *)gp->pick_ctx, NULL, uv, P) != 1) return 0;
  for (int i = 0; i < 3; i++) gp->point[i] = P[i];
  gp->surface_u = uv[0];
  gp->surface_v = uv[1];
  return 1;
}

int32_t ComputeTrackingLines(GETPOINT *gp) {
  AG_OB *curve = (AG_OB *)gp->object;
  if (gp->mode != GP_MODE_OBJECT || ag_type(curve) != AG_ID_CURVE || !gp->viewport) return 0;
  const double len = fmax(TRACKING_LINE_MIN_LENGTH, TRACKING_LINE_LENS_FACTOR * gp->viewport->lens);
  double t[3], k[3];
  if (ag_eval1_geom(gp->curve_t, curve, 1, NULL, t, k) < 0) {
    memset(gp->perp_line, 0, sizeof gp->perp_line);
    memset(gp->tangent_line, 0, sizeof gp->tangent_line);
    return 0;
  }
  if (gp->show_perp_line) {
    double v[3], w[3];
    VecCross(gp->viewport->cplane.xaxis, gp->viewport->cplane.yaxis, v);
    VecUnitizeOrZero(v);
    VecCross(t, v, w);
    if (VecUnitizeOrZero(w)) {
      VecScale(w, len);
      for (int i = 0; i < 3; i++) {
        gp->perp_line[0][i] = gp->point[i] - w[i];
        gp->perp_line[1][i] = gp->point[i] + w[i];
      }
    } else {
      memset(gp->perp_line, 0, sizeof gp->perp_line);
    }
  }
  if (gp->show_tangent_line) {
    VecScale(t, len);
    for (int i = 0; i < 3; i++) {
      gp->tangent_line[0][i] = gp->point[i] - t[i];
      gp->tangent_line[1][i] = gp->point[i] + t[i];
    }
  }
  return 1;
}

void StartElevator(GETPOINT *gp) {
  if (gp->mode != GP_MODE_CPLANE || !gp->viewport) return;
  gp->plane = gp->viewport->cplane;
  FrameNormal(&gp->plane, gp->line_dir);
  VecUnitizeOrZero(gp->line_dir);
  gp->line_t = 0.0;
  memcpy(gp->line_origin, gp->point, sizeof gp->line_origin);
  gp->mode = GP_MODE_ELEVATOR;
  gp->osnap = 0;
}

// The signed distance of p from the plane through the line origin normal
// to the line direction, and the line point there.
static void PlaceOnLine(GETPOINT *gp, const double p[3]) {
  const double t = PointNormalPlaneDistance(p, gp->line_origin, gp->line_dir);
  gp->line_t = t;
  PointAddScaled(gp->line_origin, gp->line_dir, t, gp->point);
}

static void SetTrackingLine(GETPOINT *gp) {
  memcpy(g_TrackingLine[0], gp->line_origin, sizeof g_TrackingLine[0]);
  memcpy(g_TrackingLine[1], gp->point, sizeof g_TrackingLine[1]);
}

// A snap that found a point decides the position by mode.
static int32_t PlaceSnappedPoint(GETPOINT *gp) {
  Viewport *vp = gp->viewport;
  switch (gp->mode) {
    case GP_MODE_CPLANE:
      if (g_ProjectOsnap) {
        ProjectPointToFramePlane(gp->point, &vp->cplane);
        gp->object = NULL;
      }
      return 0;
    case GP_MODE_ON_CPLANE:
      ProjectPointToFramePlane(gp->point, &vp->cplane);
      return 0;
    case GP_MODE_PARALLEL:
    case GP_MODE_PLANE:
      ProjectPointToFramePlane(gp->point, &gp->plane);
      return 0;
    default: {  // the line modes
      double p[3];
      memcpy(p, gp->point, sizeof p);
      const double t = PointNormalPlaneDistance(p, gp->line_origin, gp->line_dir);
      if (gp->ray_only && t < 0.0) return -4;
      PlaceOnLine(gp, p);
      SetTrackingLine(gp);
      return 0;
    }
  }
}

// Ortho from the base (when asked) or grid snap of a point on plane f.
static void OrthoOrGrid(GETPOINT *gp, int32_t ortho, const PlaneFrame *f) {
  if (ortho && gp->has_base) {
    ApplyOrthoAngle(gp->point, gp->base, gp->angle != 0.0 ? gp->angle : g_OrthoAngle, f);
    if (g_GridSnap) SnapOrthoPointToGrid(gp->viewport, gp->base, gp->point);
  } else if (g_GridSnap) {
    SnapPointToGridAll(gp->viewport, gp->point);
  }
}

static int32_t PositionOnCplane(GETPOINT *gp, int32_t ortho) {
  Viewport *vp = gp->viewport;
  gp->plane = vp->cplane;
  int32_t r;
  if (ortho && gp->has_base) {
    // The plane through the base parallel to the cplane, for the mapping.
    const PlaneFrame saved = vp->cplane;
    memcpy(vp->cplane.origin, gp->base, sizeof vp->cplane.origin);
    r = ScreenToCplanePoint(gp->point, gp->screen, vp);
    vp->cplane = saved;
  } else {
    r = ScreenToCplanePoint(gp->point, gp->screen, vp);
  }
  if (r != 0) {
    EraseDynamicDraw();
    return r;
  }
  OrthoOrGrid(gp, ortho, &vp->cplane);
  return 0;
}

static int32_t PositionOnPlane(GETPOINT *gp, int32_t ortho) {
  Viewport *vp = gp->viewport;
  const PlaneFrame saved = vp->cplane;
  vp->cplane = gp->plane;
  int32_t r = ScreenToCplanePoint(gp->point, gp->screen, vp);
  if (r == -1) {
    // Seen edge-on: the plane's x axis line, else its y axis line.
    r = ScreenToLinePoint(gp->point, NULL, gp->screen, vp, gp->plane.origin, gp->plane.xaxis);
    if (r != 0)
      r = ScreenToLinePoint(gp->point, NULL, gp->screen, vp, gp->plane.origin, gp->plane.yaxis);
  } else if (r == 0) {
    OrthoOrGrid(gp, ortho, &gp->plane);
    ProjectPointToFramePlane(gp->point, &gp->plane);
  }
  vp->cplane = saved;
  return r;
}

static int32_t PositionOnLine(GETPOINT *gp) {
  Viewport *vp = gp->viewport;
  if (g_ActiveViewport) gp->plane = g_ActiveViewport->cplane;
  double t = 0.0;
  if (ScreenToLinePoint(gp->point, &t, gp->screen, vp, gp->line_origin, gp->line_dir) != 0) {
    // The line points at the eye: the distance on the parallel plane.
    double p[3];
    if (ScreenToPlaneParallelToCplane(p, gp->screen, vp, gp->line_origin) != 0) return -1;
    t = PointDistance(gp->line_origin, p);
    double w[2];
    if (WorldToWindowPoint(gp->line_origin, w, vp) && gp->screen[1] > w[1]) t = -t;
    PointAddScaled(gp->line_origin, gp->line_dir, t, gp->point);
  }
  if (gp->ray_only && t < 0.0) return -4;
  if (g_GridSnap) {
    t = SnapToStep(vp->snapSize, t);
    PointAddScaled(gp->line_origin, gp->line_dir, t, gp->point);
  }
  gp->line_t = t;
  SetTrackingLine(gp);
  return 0;
}

int32_t ComputeGetPointPosition(GETPOINT *gp, int32_t ortho) {
  if (!gp || !gp->viewport) return -5;
  if (gp->position_hook && gp->position_hook(gp)) return 0;
  if (gp->mode > GP_MODE_OBJECT || gp->mode < 0 || gp->mode == 4) return -5;
  Viewport *vp = gp->viewport;
  if (gp->mode != GP_MODE_OBJECT) {
    int32_t found;
    if (gp->osnap) {
      found = ApplyGetPointOsnap(gp);
    } else if (GetPersistentOsnap()) {
      gp->osnap = GetPersistentOsnap();
      found = ApplyGetPointOsnap(gp);
      gp->osnap = 0;
    } else {
      found = 0;
    }
    if (found) {
      if (gp->mode == GP_MODE_PARALLEL) {
        gp->plane = vp->cplane;
        MoveFramePlaneThroughPoint(&gp->plane, gp->plane_point);
      }
      return PlaceSnappedPoint(gp);
    }
  }
  switch (gp->mode) {
    case GP_MODE_CPLANE:
      return PositionOnCplane(gp, ortho);
    case GP_MODE_ON_CPLANE: {
      const Viewport *active = g_ActiveViewport ? g_ActiveViewport : vp;
      gp->plane = active->cplane;
      const int32_t r = ScreenToCplanePoint(gp->point, gp->screen, vp);
      if (r != 0) {
        EraseDynamicDraw();
        return r;
      }
      OrthoOrGrid(gp, ortho, &vp->cplane);
      ProjectPointToFramePlane(gp->point, &vp->cplane);
      return 0;
    }
    case GP_MODE_PARALLEL:
      gp->plane = vp->cplane;
      MoveFramePlaneThroughPoint(&gp->plane, gp->plane_point);
      return PositionOnPlane(gp, ortho);
    case GP_MODE_PLANE:
      return PositionOnPlane(gp, ortho);
    case GP_MODE_LINE:
    case GP_MODE_ELEVATOR:
      return PositionOnLine(gp);
    default: {
      if (g_ActiveViewport) gp->plane = g_ActiveViewport->cplane;
      const int type = ag_type((AG_OB *)gp->object);
      if (type == AG_ID_CURVE) return SnapOnConstraintCurve(gp) ? 0 : -3;
      // On a face without a snap the cursor's ray meets the face through
      // the face's pick context.
      if (type == AG_ID_FACE) {
        if (gp->osnap) return SnapOnConstraintSurface(gp) ? 0 : -3;
        return RayOnConstraintSurface(gp) ? 0 : -3;
      }
      return -5;
    }
  }
}

int32_t DrawGetPointFeedback(Viewport *vp, void *data) {
  GETPOINT *gp = (GETPOINT *)data;
  const int tracking = gp->show_perp_line || gp->show_tangent_line;
  if ((g_Crosshairs || tracking) && vp != gp->viewport && MouseInterrupt()) return 0;
  if (gp->mode == GP_MODE_OBJECT && tracking) {
    HGDIOBJ old = SelectObject(vp->windowDC, GetStockObject(WHITE_PEN));
    if (gp->show_perp_line) DrawLine3d(vp, gp->perp_line, DRAW_WINDOW);
    if (gp->show_tangent_line) DrawLine3d(vp, gp->tangent_line, DRAW_WINDOW);
    SelectObject(vp->windowDC, old);
  }
  DrawGripPoint(vp, gp->point);
  return 1;
}

// ---- Typed points ----

// The working frame of the typed forms; 0 when the mode takes no point
// on a frame.
static int32_t TypedFrame(GETPOINT *gp, PlaneFrame *f) {
  const Viewport *active = g_ActiveViewport;
  switch (gp->mode) {
    case GP_MODE_CPLANE:
    case GP_MODE_ON_CPLANE:
      if (!active) return 0;
      *f = active->cplane;
      return 1;
    case GP_MODE_PARALLEL:
      if (!active) return 0;
      *f = active->cplane;
      MoveFramePlaneThroughPoint(f, gp->plane_point);
      return 1;
    case GP_MODE_PLANE:
      *f = gp->plane;
      return 1;
  }
  return 0;
}

static void RelativeBase(const GETPOINT *gp, double r[3]) {
  if (gp->has_base) memcpy(r, gp->base, sizeof gp->base);
  else GetLastPickedPoint(r);
}

static void TypedPointTaken(GETPOINT *gp, const double p[3]) {
  memcpy(gp->point, p, sizeof gp->point);
  gp->screen[0] = gp->screen[1] = 0.0;
  gp->typed = 1;
  gp->viewport = g_ActiveViewport;
  gp->object = NULL;
}

static void FramePoint(const double o[3], const PlaneFrame *f, double x, double y, double z,
                       double out[3]) {
  double n[3];
  FrameNormal(f, n);
  VecUnitizeOrZero(n);
  PointAddScaled3(o, f->xaxis, x, f->yaxis, y, n, z, out);
}

// The line modes take the three-number forms only.
static int32_t ParseTypedLinePoint(GETPOINT *gp, const char *text) {
  PlaneFrame f;
  if (gp->mode == GP_MODE_LINE) {
    // A pick with nothing but typed input has no viewport of its own yet:
    // the triple is then read in the active one's construction plane, as
    // every other typed point is.
    const Viewport *view = gp->viewport ? gp->viewport : g_ActiveViewport;
    if (!view) return 0;
    f = view->cplane;
    gp->plane = f;
  } else {
    f = gp->plane;
  }
  double x, y, z, q[3];
  if (ParsePointXYZ(text, &x, &y, &z)) {
    FramePoint(f.origin, &f, x, y, z, q);
  } else if (text[0] == '@' && ParsePointXYZ(text + 1, &x, &y, &z)) {
    double r[3];
    RelativeBase(gp, r);
    FramePoint(r, &f, x, y, z, q);
  } else {
    return 0;
  }
  const double t = PointNormalPlaneDistance(q, gp->line_origin, gp->line_dir);
  double p[3];
  PointAddScaled(gp->line_origin, gp->line_dir, t, p);
  TypedPointTaken(gp, p);
  gp->line_t = t;
  return 1;
}

int32_t ParseTypedPoint(GETPOINT *gp, const char *text) {
  if (!text) return 0;
  if (gp->mode == GP_MODE_LINE || gp->mode == GP_MODE_ELEVATOR) return ParseTypedLinePoint(gp, text);
  PlaneFrame f;
  if (!TypedFrame(gp, &f)) return 0;
  const int rel = text[0] == '@';
  double r[3];
  RelativeBase(gp, r);
  double x, y, z, a, d, p[3];
  if (ParsePointXY(text, &x, &y)) {
    FramePoint(f.origin, &f, x, y, 0.0, p);
  } else if (rel && ParsePointXY(text + 1, &x, &y)) {
    FramePoint(r, &f, x, y, 0.0, p);
  } else if (ParsePolarPoint(text, &a, &d) && !rel) {
    FramePoint(f.origin, &f, d * cos(a * DEGREES_TO_RADIANS), d * sin(a * DEGREES_TO_RADIANS), 0.0, p);
  } else if (rel && ParsePolarPoint(text + 1, &a, &d)) {
    FramePoint(r, &f, d * cos(a * DEGREES_TO_RADIANS), d * sin(a * DEGREES_TO_RADIANS), 0.0, p);
  } else if (ParsePointXYZ(text, &x, &y, &z)) {
    if (gp->mode == GP_MODE_ON_CPLANE || gp->mode == GP_MODE_PLANE) {
      // Taken only when the triple, read as a world point, lies in the plane.
      const double w[1][3] = {{x, y, z}};
      if (!PointsInFramePlane(w, 1, &f)) return 0;
    }
    FramePoint(f.origin, &f, x, y, z, p);
  } else if (rel && gp->mode == GP_MODE_CPLANE && ParsePointXYZ(text + 1, &x, &y, &z)) {
    FramePoint(r, &f, x, y, z, p);
  } else {
    return 0;
  }
  if (gp->mode == GP_MODE_PLANE || gp->mode == GP_MODE_PARALLEL) gp->plane = f;
  TypedPointTaken(gp, p);
  return 1;
}

// ---- The pick loop ----

// Mouse position state of a message over a viewport; null when the window
// is no viewport.
static Viewport *MouseViewport(GETPOINT *gp, const MSG &m, int32_t *ortho) {
  Viewport *vp = ViewportOfWindow(m.hwnd);
  if (!vp) return NULL;
  gp->viewport = vp;
  gp->screen[0] = (int16_t)LOWORD(m.lParam);
  gp->screen[1] = (int16_t)HIWORD(m.lParam);
  if (gp->mode != GP_MODE_OBJECT) gp->object = NULL;
  *ortho = gp->angle != 0.0 ? 1 : (ShiftKeyDown() ? !g_Ortho : g_Ortho);
  return vp;
}

static void ShowPositionInStatusBar(GETPOINT *gp) {
  ShowCursorCoordinates(gp->point);
  if (gp->mode == GP_MODE_ELEVATOR) ShowStatusDistance(gp->line_t);
  else if (gp->has_base) ShowStatusDistance(PointDistance(gp->base, gp->point));
  else ClearStatusDistance();
}

static void PointFeedback(GETPOINT *gp) {
  if (gp->mode == GP_MODE_LINE || gp->mode == GP_MODE_ELEVATOR) g_ShowTrackingLine = 1;
  if (gp->draw_hook) gp->draw_hook(gp);
  else DrawInAllViewports(gp->viewport, DrawGetPointFeedback, gp);
  g_ShowTrackingLine = 0;
}

static void PointMouseMove(GETPOINT *gp, const MSG &m) {
  int32_t ortho;
  Viewport *vp = MouseViewport(gp, m, &ortho);
  if (!vp) return;
  if (vp != g_ActiveViewport) SetActiveViewport(vp);
  const int32_t r = ComputeGetPointPosition(gp, ortho);
  if (r == -1) {
    SetCursor(g_InvalidCursor);
    return;
  }
  DestroyMessageWindow();
  SetCursor(g_CrosshairCursor);
  if (r != 0) {
    EraseDynamicDraw();
    return;
  }
  if (!ApplyFixedDistance(gp)) return;
  ShowPositionInStatusBar(gp);
  if (gp->mode == GP_MODE_OBJECT) ComputeTrackingLines(gp);
  PointFeedback(gp);
}

// A button that picks: the result that ends the pick, or -2 to go on.
static int32_t PointButton(GETPOINT *gp, const MSG &m) {
  int32_t ortho;
  if (!MouseViewport(gp, m, &ortho)) return -2;
  const int32_t r = ComputeGetPointPosition(gp, ortho);
  if (r == -1) {
    POINT p = {(int16_t)LOWORD(m.lParam), (int16_t)HIWORD(m.lParam)};
    ClientToScreen(m.hwnd, &p);
    ShowMessageWindow(
        "Unable to track with the mouse in that view.\nTry using the mouse in a different viewport.",
        p.x, p.y);
    return -2;
  }
  if (r == -3 && (gp->flags & GP_EMPTY_CLICK)) return PICK_EMPTY_CLICK;
  if (r != 0) {
    EraseDynamicDraw();
    return -2;
  }
  if (!ApplyFixedDistance(gp)) return -2;
  ShowCursorCoordinates(gp->point);
  if (gp->has_base) ShowStatusDistance(PointDistance(gp->base, gp->point));
  else ClearStatusDistance();
  if (ControlKeyDown() && !gp->no_elevator && gp->mode == GP_MODE_CPLANE) {
    StartElevator(gp);
    return -2;
  }
  return m.message == WM_RBUTTONDOWN ? PICK_RIGHT_POINT : PICK_POINT;
}

// 1 when the last pick ended by a digitizer click (no mouse move follows).
static int32_t s_PickEndedByArm;

// The digitizer's wake-up in the free and plane modes: the arm point,
// constrained, is the feedback or (on a click) the picked point.  The
// result that ends the pick, or -2.
static int32_t PointArmWake(GETPOINT *gp) {
  const int32_t mode = gp->mode;
  if (mode != GP_MODE_CPLANE && mode != GP_MODE_ON_CPLANE && mode != GP_MODE_PARALLEL &&
      mode != GP_MODE_ELEVATOR && mode != GP_MODE_PLANE)
    return -2;
  gp->viewport = g_ActiveViewport;
  MscribeToModelPoint(gp->point);
  // The snap to a curve end within MSCRIBE_END_SNAP_DISTANCE comes with
  // the curve snaps.
  ConstrainDigitizerPoint(gp);
  if (MscribeClicked()) {
    s_PickEndedByArm = 1;
    return PICK_POINT;
  }
  PointFeedback(gp);
  return -2;
}

// One message: the result that ends the pick, or -2.
static int32_t PointMessage(GETPOINT *gp, MSG &m) {
  if (m.message != 0 && m.message == MscribeWakeMessageId() && MscribeHasPoint()) return PointArmWake(gp);
  switch (m.message) {
    case WM_KEYDOWN:
      if (m.wParam == VK_ESCAPE) return PICK_CANCEL;
      if (gp->key_hook) {
        gp->hook_key = (int32_t)m.wParam;
        if (gp->key_hook(gp)) return PICK_KEY_HOOK;
      }
      // Bit 30 is the previous key state: set on auto-repeat.
      if (m.wParam == VK_SHIFT && !(m.lParam & (1L << 30))) PostMouseMoveAtCursor();
      break;
    case WM_KEYUP:
      if (m.wParam == VK_SHIFT) PostMouseMoveAtCursor();
      break;
    case WM_CLOSE:
      if (m.hwnd != g_MainWindow) break;
      PostMessageA(g_MainWindow, WM_CLOSE, m.wParam, m.lParam);
      return PICK_CANCEL;
    case WM_QUIT:
      PostQuitMessage((int)m.wParam);
      return PICK_CANCEL;
    case WM_MOUSEMOVE:
      if (!IsViewportWindow(m.hwnd)) break;
      PointMouseMove(gp, m);
      return -2;
    case WM_LBUTTONDOWN:
      if (IsViewportWindow(m.hwnd) && ViewportOfWindow(m.hwnd)) return PointButton(gp, m);
      break;
    case WM_LBUTTONUP:
      if ((gp->flags & GP_BUTTON_UP) && ViewportOfWindow(m.hwnd)) return PointButton(gp, m);
      break;
    case WM_RBUTTONDOWN:
      if ((gp->flags & GP_RIGHT_PICKS) && ViewportOfWindow(m.hwnd)) return PointButton(gp, m);
      break;
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return -2;
}

// alongtangent and alongperpendicular: a curve picked near a click, a
// point on it picked with its tracking lines, and the pick goes on along
// the curve's tangent (or the perpendicular to it in the construction
// plane) through that point.  The result that ends the pick, or -2.
static int32_t TrackAlongCurve(GETPOINT *gp, int32_t code) {
  GETPOINT in;
  InitGetPoint(&in);
  in.mode = GP_MODE_OBJECT;
  in.object = PickCurveNear();
  in.show_perp_line = in.show_tangent_line = 1;
  if (GetPoint(&in) != PICK_POINT) return PICK_CANCEL;
  AG_OB *curve = (AG_OB *)in.object;
  double p[3], t[3], dir[3];
  if (ag_eval1_geom(in.curve_t, curve, 1, p, t, NULL) < 0) return -2;
  if (code == OSNAP_ALONG_TANGENT) {
    memcpy(dir, t, sizeof dir);
  } else {
    double n[3];
    if (!in.viewport) return -2;
    VecCross(in.viewport->cplane.xaxis, in.viewport->cplane.yaxis, n);
    VecCross(t, n, dir);
    if (!VecUnitizeOrZero(dir)) return -2;
  }
  SegmentRecord seg;
  memcpy(seg.start, p, sizeof p);
  PointAddScaled(p, dir, 1.0, seg.end);
  if (gp->mode == GP_MODE_PLANE && !SegmentInFramePlane(&seg, &gp->plane)) {
    ConsolePrint("Can't track along that line for this situation..\n");
    return -2;
  }
  if (gp->mode == GP_MODE_ON_CPLANE) {
    if (!in.viewport || !SegmentInFramePlane(&seg, &in.viewport->cplane)) {
      ConsolePrint("Can't track along that line - it is not in the construction plane.\n");
      return -2;
    }
    gp->plane = in.viewport->cplane;
  }
  memcpy(gp->line_origin, p, sizeof p);
  memcpy(gp->line_dir, dir, sizeof dir);
  gp->mode = GP_MODE_LINE;
  gp->osnap = 0;
  return -2;
}

int32_t (*g_AlongSegmentInput)(double pts[6], const char *prompt1, const char *prompt2);
int32_t (*g_AlongPlaneSegmentInput)(double pts[6], PlaneFrame *frame, const char *prompt1,
                                    const char *prompt2);

// along: a guide segment from the line inputs of the modeling commands
// (on the active plane in mode 1, whose frame the pick then takes), and
// the pick goes on along it from its first point.  Without the inputs, or
// after a cancelled or degenerate guide, the pick goes on as before.
static int32_t TrackAlongLine(GETPOINT *gp) {
  double seg[6], dir[3];
  PlaneFrame f;
  int32_t ok;
  if (gp->mode == GP_MODE_ON_CPLANE)
    ok = g_AlongPlaneSegmentInput && g_AlongPlaneSegmentInput(seg, &f, NULL, NULL);
  else
    ok = g_AlongSegmentInput && g_AlongSegmentInput(seg, NULL, NULL);
  if (!ok) return -2;
  VecFromTo(seg, seg + 3, dir);
  if (!VecUnitizeOrZero(dir)) return -2;
  if (gp->mode == GP_MODE_ON_CPLANE) gp->plane = f;
  memcpy(gp->line_origin, seg, sizeof gp->line_origin);
  memcpy(gp->line_dir, dir, sizeof dir);
  gp->mode = GP_MODE_LINE;
  gp->osnap = 0;
  return -2;
}

// A typed snap name (code from the table); the result that ends the pick
// or -2.
static int32_t PointTypedSnap(GETPOINT *gp, const char *token, int32_t code) {
  if (code <= OSNAP_CENTER || code == OSNAP_TANGENT || code == OSNAP_PERPENDICULAR) {
    if (code <= OSNAP_CENTER || gp->has_base) gp->osnap = code;
    RunTransparentCommand(token);
    return -2;
  }
  if (code == OSNAP_ONSURFACE) {
    // Only in mode 0: a face is asked for, and the pick goes on on its
    // surface (mode 7 through a pick context of its own).
    if (gp->mode != GP_MODE_CPLANE) return -2;
    AG_OB *face = PickFaceNear();
    if (ag_type(face) != AG_ID_FACE) return -2;
    AG_PICK_CTX *ctx = NULL;
    ag_pick_ctx_new(((AG_FACE *)face)->srf, &ctx);
    if (!ctx) return -2;
    if (gp->owns_pick_ctx && gp->pick_ctx) {
      AG_PICK_CTX *old = (AG_PICK_CTX *)gp->pick_ctx;
      ag_pick_ctx_free(&old);
    }
    gp->object = gp->osnap_face = face;
    gp->mode = GP_MODE_OBJECT;
    gp->pick_ctx = ctx;
    gp->owns_pick_ctx = 1;
    return -2;
  }
  const int32_t mode = gp->mode;
  if (mode != GP_MODE_CPLANE && mode != GP_MODE_ON_CPLANE && mode != GP_MODE_PLANE) {
    ConsolePrint("Invalid osnap for this situation..\n");
    return -2;
  }
  if (code == OSNAP_ALONG) return TrackAlongLine(gp);
  return TrackAlongCurve(gp, code);
}

// One typed token: the result that ends the pick, or -2.
static int32_t PointToken(GETPOINT *gp, char *token) {
  if (strcmp(token, CANCEL_TOKEN) == 0) return PICK_CANCEL;
  if (token[0] == ENTER_TOKEN_CHAR || CompareNoCase(token, "enter") == 0) {
    if (gp->flags & GP_ENTER) return PICK_ENTER;
    return -2;
  }
  if ((gp->flags & GP_UNDO) && (CompareNoCase(token, "undo") == 0 || CompareNoCase(token, "u") == 0))
    return PICK_UNDO;
  if (ParseTypedPoint(gp, token)) return PICK_POINT;
  double v;
  // A list of coordinates that was not taken as a point is no number: its
  // first coordinate alone would be read as a distance.
  if (!strchr(token, ',') && ParseDouble(token, &v)) {
    if (gp->flags & GP_NUMBER) {
      gp->number = v;
      return PICK_NUMBER;
    }
    if (gp->has_base && v >= 0.0) gp->distance = v;
    if (gp->mode == GP_MODE_LINE || gp->mode == GP_MODE_ELEVATOR) {
      double p[3];
      PointAddScaled(gp->line_origin, gp->line_dir, v, p);
      TypedPointTaken(gp, p);
      gp->line_t = v;
      return PICK_POINT;
    }
  }
  double a;
  if (ParseAngleConstraint(token, &a) && gp->has_base && a != 0.0) gp->angle = a * M_PI / 180.0;
  if (gp->token_hook) {
    gp->hook_token = token;
    if (gp->token_hook(gp)) return PICK_TOKEN_HOOK;
  }
  if (gp->options && gp->options[0]) {
    gp->option_index = MatchOption(token, gp->options);
    if (gp->option_index >= 0) return PICK_OPTION;
  }
  if (CompareNoCase(token, "noelev") == 0) {
    if (gp->mode == GP_MODE_ELEVATOR) {
      gp->mode = GP_MODE_CPLANE;
      gp->line_t = 0.0;
    }
    return -2;
  }
  int32_t code;
  if (LookupOsnapName(token, &code) && code <= OSNAP_ALONG_PERPENDICULAR)
    return PointTypedSnap(gp, token, code);
  RunTransparentCommand(token);
  return -2;
}

static int32_t PointLoop(GETPOINT *gp) {
  char *token = NextPickTokenBuffer();
  for (;;) {
    WaitUnlessPending(1);
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      const int32_t r = PointMessage(gp, m);
      if (r != -2) return r;
    }
    if (g_CommandQueue && g_CommandQueue[0]) {
      NextCommandToken(token, PROMPT_TOKEN_SIZE);
      const int32_t r = PointToken(gp, token);
      if (r != -2) return r;
    }
  }
}

int32_t GetPoint(GETPOINT *gp) {
  if (!FirstViewport) {
    ConsolePrint("Must have a viewport open to pick a point.\n");
    return PICK_CANCEL;
  }
  if (!g_ActiveViewport) SetActiveViewport(FirstViewport);
  if (!gp || gp->check != GETPOINT_CHECK) {
    MessageBoxA(g_MainWindow,
                "GETPOINT structure not initialized properly.\nUse InitGetPoint(&gp); before every use.",
                NULL, MB_OK);
    return PICK_CANCEL;
  }
  if (gp->mode == GP_MODE_OBJECT && !gp->object) return PICK_CANCEL;
  ResetMscribeClick();
  const int32_t waiting = SetWaitingForInput(1);
  gp->entry_mode = gp->mode;
  gp->owns_pick_ctx = 0;
  if (gp->mode == GP_MODE_OBJECT && !gp->pick_ctx && ag_type((AG_OB *)gp->object) == AG_ID_FACE) {
    AG_PICK_CTX *ctx = NULL;
    ag_pick_ctx_new(((AG_FACE *)gp->object)->srf, &ctx);
    gp->pick_ctx = ctx;
    gp->owns_pick_ctx = ctx ? 1 : 0;
  }
  ShowOptionPrompt(gp->prompt ? gp->prompt : "Choose a point", gp->options);
  g_PointPickDepth++;
  if (CursorInViewport()) SetCursor(g_CrosshairCursor);
  s_PickEndedByArm = 0;
  const int32_t result = PointLoop(gp);
  const int32_t byArm = s_PickEndedByArm;
  s_PickEndedByArm = 0;
  DestroyMessageWindow();
  if (gp->mode == GP_MODE_ON_CPLANE) {
    if (gp->viewport) gp->plane = gp->viewport->cplane;
    else {
      memset(&gp->plane, 0, sizeof gp->plane);
      gp->plane.xaxis[0] = gp->plane.yaxis[1] = 1.0;
    }
  }
  if (gp->owns_pick_ctx && gp->pick_ctx) {
    AG_PICK_CTX *ctx = (AG_PICK_CTX *)gp->pick_ctx;
    ag_pick_ctx_free(&ctx);
    gp->pick_ctx = NULL;
  }
  gp->owns_pick_ctx = 0;
  gp->check = 0;
  SetWaitingForInput(waiting);
  if (!byArm) PostMouseMoveAtCursor();
  EraseDynamicDraw();
  if (result == PICK_POINT || result == PICK_RIGHT_POINT) {
    SetLastPickedPoint(gp->point);
    AddOsnapPoint(gp->point);
  }
  g_PointPickDepth--;
  return result;
}

// ---- A distance by two picks ----

// The distance pick's feedback: the segment from the start to the point.
struct DistanceSegment {
  double start[3], end[3];
};

static int32_t DrawDistanceLine(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const DistanceSegment *s = (const DistanceSegment *)data;
  const double seg[2][3] = {{s->start[0], s->start[1], s->start[2]}, {s->end[0], s->end[1], s->end[2]}};
  DrawLine3d(vp, seg, DRAW_WINDOW);
  DrawPointMarker(vp, s->start, DRAW_WINDOW);
  DrawGripPoint(vp, s->end);
  return 1;
}

static int32_t DrawDistanceFeedback(GETPOINT *gp) {
  DistanceSegment *s = (DistanceSegment *)gp->user_data;
  memcpy(s->end, gp->point, sizeof s->end);
  if (PointsEqual(s->start, s->end)) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawDistanceLine, s);
  return 1;
}

// A fresh record for an inner pick: the caller's prompt, options, flags,
// token hook and mode, with typed numbers accepted.
static void InnerDistancePick(const GETPOINT *gp, GETPOINT *inner) {
  InitGetPoint(inner);
  inner->prompt = gp->prompt;
  inner->options = gp->options;
  inner->flags = gp->flags | GP_NUMBER;
  inner->token_hook = gp->token_hook;
  inner->user_data = gp->user_data;
  inner->mode = gp->mode;
  inner->plane = gp->plane;
  inner->plane_point[0] = gp->plane_point[0];
  inner->plane_point[1] = gp->plane_point[1];
  inner->plane_point[2] = gp->plane_point[2];
  memcpy(inner->line_dir, gp->line_dir, sizeof inner->line_dir);
  memcpy(inner->line_origin, gp->line_origin, sizeof inner->line_origin);
}

int32_t GetPointDistance(GETPOINT *gp) {
  double start[3];
  GETPOINT inner;
  if (gp->has_base) {
    memcpy(start, gp->base, sizeof start);
  } else {
    InnerDistancePick(gp, &inner);
    const int32_t r = GetPoint(&inner);
    if (r == PICK_NUMBER) {
      gp->number = inner.number;
      return 0;
    }
    if (r != PICK_POINT) {
      *gp = inner;
      return r;
    }
    memcpy(start, inner.point, sizeof start);
  }
  DistanceSegment seg;
  memcpy(seg.start, start, sizeof start);
  memcpy(seg.end, start, sizeof start);
  InnerDistancePick(gp, &inner);
  inner.has_base = 1;
  memcpy(inner.base, start, sizeof start);
  inner.draw_hook = DrawDistanceFeedback;
  inner.user_data = &seg;
  const int32_t r = GetPoint(&inner);
  if (r == PICK_POINT) {
    gp->number = PointDistance(start, inner.point);
    return 0;
  }
  if (r == PICK_NUMBER) {
    gp->number = inner.number;
    return 0;
  }
  *gp = inner;
  return r;
}

// ---- Commands ----

static const char *OnOff(int32_t v) { return v ? "On" : "Off"; }

// Ortho and GridSnap: show the switch and read On, Off or Toggle.
static int32_t SwitchCommand(const char *format, int32_t *value) {
  char text[128];
  snprintf(text, sizeof text, format, OnOff(*value));
  ConsolePrint("%s", text);
  char token[PROMPT_TOKEN_SIZE];
  if (!WaitForCommandInput(token, sizeof token)) return 0;
  if (CompareNoCase(token, "On") == 0) *value = 1;
  else if (CompareNoCase(token, "Off") == 0) *value = 0;
  else if (CompareNoCase(token, "Toggle") == 0) *value = !*value;
  // A "gridsnap toggle" button shows the switch.
  RedrawToolboxes();
  return 1;
}

int32_t OrthoCommand(void) {
  return SwitchCommand("Ortho is currently %s\nEnter New Value (On/Off):\n", &g_Ortho);
}

int32_t GridSnapCommand(void) {
  return SwitchCommand("GridSnap is currently %s\nEnter New Value (On/Off):\n", &g_GridSnap);
}

int32_t OrthoToggleCommand(void) {
  g_Ortho = !g_Ortho;
  ConsolePrint("Ortho is now %s.\n", OnOff(g_Ortho));
  RedrawToolboxes();
  return 1;
}

int32_t SnapToggleCommand(void) {
  g_GridSnap = !g_GridSnap;
  ConsolePrint("GridSnap is now %s.\n", OnOff(g_GridSnap));
  RedrawToolboxes();
  return 1;
}

int32_t OrthoAngleCommand(void) {
  double degrees = g_OrthoAngle * RADIANS_TO_DEGREES;
  if (GetNumber("Ortho Angle", 1, &degrees) != 0) return 0;
  g_OrthoAngle = degrees * DEGREES_TO_RADIANS;
  return 1;
}

int32_t SnapSizeCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  double size = vp->snapSize;
  if (GetNumber("Snap size", 1, &size) != 0) return 0;
  size = fabs(size);
  if (size > SNAP_SIZE_MIN) vp->snapSize = size;
  return 1;
}

AG_OB *GetPointOnCurve(double point[3], AG_OB **curve, const char *prompt) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt ? prompt : "Choose point on curve";
  if (!GetPersistentOsnap()) gp.osnap = OSNAP_NEAR;
  if (GetPoint(&gp) != PICK_POINT) return NULL;
  AG_OB *c = (AG_OB *)gp.object;
  if (ag_type(c) != AG_ID_CURVE) {
    ConsolePrint("Didn't find a curve there.\n");
    return NULL;
  }
  memcpy(point, gp.point, sizeof gp.point);
  if (curve) *curve = c;
  return c;
}

int32_t GetPointAlongTangent(AG_OB *curve, const double point[3], double out[3], const char *prompt) {
  double tangent[3];
  if (ag_type(curve) != AG_ID_CURVE || !AgCurveFrameAtPoint(curve, point, 0.0, tangent)) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt ? prompt : "Choose a point";
  gp.mode = GP_MODE_LINE;
  memcpy(gp.line_origin, point, sizeof gp.line_origin);
  memcpy(gp.line_dir, tangent, sizeof gp.line_dir);
  if (!VecUnitizeOrZero(gp.line_dir) || GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(out, gp.point, sizeof gp.point);
  return 1;
}
