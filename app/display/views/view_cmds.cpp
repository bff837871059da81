// view_cmds.cpp: the view changes of the command line and the navigation
// keys: lens zoom, target moves, pans, twists, box fitting, the zoom
// window, standard and cplane views, camera placement and view swap.
// Every change pushes the old view first; the commands redraw at the end.
// The dialogs that set the steps are in view_dialogs.cpp.
#include <math.h>
#include <string.h>

#include "display/ag_object.h"
#include "display/geom_util.h"
#include "display/grid.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/view.h"
#include "display/view_commands.h"
#include "document/layer.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/shortcuts.h"

// Changes what a viewport shows, by command or by key. Most commands take the active viewport,
// return 0 if there is none, and call a helper that works on a given viewport; ViewKeyDown reaches
// several of the same helpers from the keyboard. The lens, target, pan and twist helpers leave the
// redraw to their caller, while box fitting, standard and cplane views and the swap redraw
// themselves. The global factors and steps below are shared by both routes. In a parallel view the
// lens is the half size shown; in perspective it is the half size per unit of distance.
double g_ZoomInFactor = 0.9;
// The inverse of the zoom-in factor, so that one step in and one step out cancel.
double g_ZoomOutFactor = 1.0 / 0.9;
int32_t g_ZoomOutIsInverse = 1;
// Multiplies the fitted lens of a parallel view: 1.1 leaves a margin of a tenth around the box.
// Zero switches the border off.
double g_ZoomExtentsBorder = 1.1;
// Multiplies the fitted camera distance in perspective, so a value below 1 brings the camera
// closer. Zero leaves the distance as computed.
double g_PerspectiveZoomBorder = 0.9;
// Chooses the pan step: nonzero takes g_PanDistance in model units, zero takes g_PanFactor as a
// share of the half size shown.
int32_t g_PanAbsolute = 0;
double g_PanDistance = 3.0;
double g_PanFactor = 0.25;
int32_t g_PanReverse = 0;
// Holds the last factor typed at ZoomX, offered as the default next time.
double g_ZoomXFactor = 1.1;

// Rounds of "TestMaxSpeed".
constexpr int32_t MAX_SPEED_ROUNDS = 100;
// The pick record of the zoom window and "SwapView": no view keys while it
// waits, unmatched tokens dropped.
constexpr int32_t VIEW_PICK_FLAGS = PR_NO_VIEW_NAVIGATION | PR_DROP_UNMATCHED;

int32_t UndoViewActive(Viewport *vp) {
  // The first slot is tested before the stack is touched, so with no stored view this returns 0
  // and changes nothing.
  if (!vp->viewUndo || vp->viewStackSize < 1 || !vp->viewUndo[0].used) return 0;
  return UndoView(vp);
}

int32_t RedoViewActive(Viewport *vp) {
  if (!vp->viewRedo || vp->viewStackSize < 1 || !vp->viewRedo[0].used) return 0;
  return RedoView(vp);
}

static int32_t LensZoom(Viewport *vp, double f) {
  // In a parallel view the lens is the plain view size and not an angle, so a lens zoom is
  // refused. The test stands before the push, so a refusal leaves no undo entry.
  if (vp->projection == VIEW_PARALLEL) return 0;
  PushViewUndo(vp);
  vp->lens *= f;
  return 1;
}

int32_t LensZoomIn(Viewport *vp) { return LensZoom(vp, g_ZoomInFactor); }
int32_t LensZoomOut(Viewport *vp) { return LensZoom(vp, g_ZoomOutFactor); }

// The step follows the size shown, so a pan covers a like share of the window at any zoom. With
// factor 0.25, a parallel lens of 10 gives 2.5; a perspective lens of 0.5 at distance 20 also
// shows a half size of 10 and gives 2.5.
double PanStep(const Viewport *vp) {
  if (g_PanAbsolute) return g_PanDistance;
  const double s = vp->lens * g_PanFactor;
  return vp->projection == VIEW_PARALLEL ? s : s * vp->distance;
}

// The angle in radians: either the fixed step or a full turn split into equal parts, so 60
// divisions give 6 degrees.
double RotationStep(void) { return g_RotateAbsolute ? g_RotateStep : 2.0 * M_PI / g_RotateDivisions; }

// The target moves along the unit direction from camera to target; the
// camera follows at the next projection update since the distance stays.
static int32_t MoveTarget(Viewport *vp, double sign) {
  PushViewUndo(vp);
  double d[3];
  VecFromTo(vp->camera, vp->target, d);
  VecUnitizeOrZero(d);
  PointAddScaled(vp->target, d, sign * PanStep(vp), vp->target);
  return 1;
}

int32_t MoveTargetForward(Viewport *vp) { return MoveTarget(vp, 1.0); }
int32_t MoveTargetBackward(Viewport *vp) { return MoveTarget(vp, -1.0); }

void PanViewportByKey(Viewport *vp, int32_t key) {
  if (!vp) return;
  PushViewUndo(vp);
  // Reversal swaps the key for its opposite before the direction is chosen, so the switch below
  // needs no second set of signs.
  if (g_PanReverse) {
    if (key == VK_ORBIT_LEFT) key = VK_ORBIT_RIGHT;
    else if (key == VK_ORBIT_RIGHT) key = VK_ORBIT_LEFT;
    else if (key == VK_ORBIT_UP) key = VK_ORBIT_DOWN;
    else if (key == VK_ORBIT_DOWN) key = VK_ORBIT_UP;
  }
  const double s = PanStep(vp);
  const double *axis;
  double t;
  switch (key) {
    case VK_ORBIT_LEFT: axis = vp->viewX, t = -s; break;
    case VK_ORBIT_UP: axis = vp->viewY, t = s; break;
    case VK_ORBIT_RIGHT: axis = vp->viewX, t = s; break;
    case VK_ORBIT_DOWN: axis = vp->viewY, t = -s; break;
    default: return;
  }
  double move[3] = {axis[0] * t, axis[1] * t, axis[2] * t};
  // Target and camera move by the same vector, which keeps the viewing direction and the distance.
  PointAddVec(vp->target, move, vp->target);
  PointAddVec(vp->camera, move, vp->camera);
}

// Turns the picture about the line of sight; Left is the negative angle. Keys other than Left and
// Right return 0 before anything is pushed.
int32_t TwistView(Viewport *vp, int32_t key) {
  if (key != VK_ORBIT_LEFT && key != VK_ORBIT_RIGHT) return 0;
  const double r = RotationStep();
  PushViewUndo(vp);
  const double angle = key == VK_ORBIT_LEFT ? -r : r;
  if (!g_RotateAboutView) {
    vp->twist += angle;
  } else {
    // Here a frame at the target is rotated instead of the twist angle, and the view is read back
    // from it. The direction viewDir points away from the viewer, so viewX cross viewDir is the
    // upward axis of the screen, as X cross -Z is Y. The rotation axis runs from the target
    // towards the viewer. If no rotation can be made, the view stays as it was.
    PlaneFrame f;
    memcpy(f.origin, vp->target, sizeof f.origin);
    memcpy(f.xaxis, vp->viewX, sizeof f.xaxis);
    VecCross(vp->viewX, vp->viewDir, f.yaxis);
    VecUnitizeOrZero(f.yaxis);
    double end[3];
    PointAddScaled(vp->target, vp->viewDir, -1.0, end);
    FramePairXform xf;
    if (MakeRotationAboutAxis(vp->target, end, angle, &xf)) {
      TransformPlaneRecord(&f, MapPointByFramePair, &xf, 0);
      SetViewFromFrame(vp, &f);
    }
  }
  vp->twist = WrapAngleOnce(vp->twist);
  return 1;
}

// The half size that shows hx by hy in the window's aspect.
static double FitHalfSize(const Viewport *vp, double hx, double hy) {
  // The result belongs to the shorter side of the window, and the longer side shows more in
  // proportion. With centreX 300, centreY 400, hx 2 and hy 3, it is the larger of 2 and 0.75 * 3,
  // so 2.25; the height then shows 2.25 * 4 / 3 = 3, just enough.
  if (vp->centreX <= vp->centreY) return fmax(hx, (vp->centreX / vp->centreY) * hy);
  return fmax(hy, (vp->centreY / vp->centreX) * hx);
}

// Centres the view on the box and sizes it to fit, keeping the viewing direction. It pushes the
// undo entry and redraws itself, so callers must do neither.
int32_t ZoomToBox(Viewport *vp, const BoundingBox *box) {
  if (!vp) return 0;
  PushViewUndo(vp);
  for (int k = 0; k < 3; k++) vp->target[k] = 0.5 * (box->min[k] + box->max[k]);
  // A box that is tiny in all three directions has no size to fit. The target still moves to it,
  // but lens and distance stay, which avoids a zoom to almost nothing.
  const int flat = box->max[0] - box->min[0] < VIEW_FIT_MIN && box->max[1] - box->min[1] < VIEW_FIT_MIN &&
                   box->max[2] - box->min[2] < VIEW_FIT_MIN;
  if (!flat) {
    // The measurements below use the view's axes and rows, so these are computed after the target
    // has moved.
    ComputeViewFrame(vp);
    double c[8][3];
    BoxCorners(box, c);
    if (vp->projection == VIEW_PARALLEL) {
      double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
      for (auto &p : c) {
        const double v[2] = {PointPlaneDistance(p, &vp->xRow), PointPlaneDistance(p, &vp->yRow)};
        for (int k = 0; k < 2; k++) lo[k] = fmin(lo[k], v[k]), hi[k] = fmax(hi[k], v[k]);
      }
      // The target is the centre of the box, so half the spread on each screen axis reaches the
      // outermost corners. In a 4 by 3 window a spread of 8 by 6 gives a half size of 3, and the
      // 1.1 border makes it 3.3.
      vp->lens = FitHalfSize(vp, (hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2);
      if (g_ZoomExtentsBorder != 0.0) vp->lens *= g_ZoomExtentsBorder;
    } else {
      double hx = 0, hy = 0, dmin = HUGE_VAL;
      for (auto &p : c) {
        hx = fmax(hx, fabs(PointNormalPlaneDistance(p, vp->target, vp->viewX)));
        hy = fmax(hy, fabs(PointNormalPlaneDistance(p, vp->target, vp->viewY)));
        // The smallest signed depth along the viewing direction belongs to the corner nearest the
        // camera.
        dmin = fmin(dmin, PointNormalPlaneDistance(p, vp->target, vp->viewDir));
      }
      const double h = FitHalfSize(vp, hx, hy);
      // A box seen without any width or height keeps the present distance, since h would otherwise
      // put the camera almost on it.
      if (h > VIEW_FIT_MIN) {
        // At h / lens the plane through the target just shows h; adding the depth of the nearest
        // corner moves the camera back so that the fit holds there too. With h 5, lens 0.5 and
        // dmin -3 the distance is 10 + 3 = 13, and the 0.9 border makes it 11.7.
        vp->distance = h / vp->lens + fabs(dmin);
        if (g_PerspectiveZoomBorder != 0.0) vp->distance *= g_PerspectiveZoomBorder;
      }
    }
  }
  RedrawViewport(vp);
  return 1;
}

// The box of the model geometry inside the window rectangle: the objects
// on visible layers whose screen rectangle meets it.  Returns 1 when any
// contributed.
static int32_t ModelBoxInWindowRect(Viewport *vp, const double p0[2], const double p1[2],
                                    BoundingBox *box) {
  // The box starts out invalid, because the objects found in the loop add to it one after another.
  box->valid = 0;
  double r[4] = {p0[0], p0[1], p1[0], p1[1]};
  FlipScreenRectY(vp, r);
  // Flipping y reverses which corner is the lower one, so minimum and maximum are sorted out again
  // here.
  const Box2d pick = {fmin(r[0], r[2]), fmin(r[1], r[3]), fmax(r[0], r[2]), fmax(r[1], r[3])};
  int32_t any = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    double sr[4];
    const ObjectClass *c = HeaderClass(h);
    if (!c || !ObjectLayerIsVisible(h) || !c->GetScreenRect(h, vp, sr)) continue;
    const Box2d b = {sr[0], sr[1], sr[2], sr[3]};
    // A cheap test on screen rectangles that spares the closer look at the geometry for objects
    // clear of the window.
    if (Boxes2dDisjoint(&b, &pick)) continue;
    any |= ObjectBoxInWindowRect(h, vp, p0, p1, box);
  }
  return any && box->valid;
}

int32_t ZoomToWindowRect(Viewport *vp, const double p0[2], const double p1[2]) {
  // The corners must come in rising order: a negative difference counts as too small and is
  // refused, like a mere click, before the view is touched.
  if (p1[0] - p0[0] < ZOOM_WINDOW_MIN_PIXELS || p1[1] - p0[1] < ZOOM_WINDOW_MIN_PIXELS) return 0;
  BoundingBox box;
  if (vp->projection == VIEW_PARALLEL) {
    PushViewUndo(vp);
    // The search compares objects with the rectangle on the present screen, so it has to run
    // before lens and target change.
    const int32_t found = ModelBoxInWindowRect(vp, p0, p1, &box);
    const double c[2] = {0.5 * (p0[0] + p1[0]), 0.5 * (p0[1] + p1[1])};
    const double d[2] = {c[0] - 0.5 * vp->width, c[1] - 0.5 * vp->height};
    const double u = vp->unitsPerPixel;
    double offset[3];
    // Turns the pixel offset between window centre and rectangle centre into model units. Screen y
    // grows downwards, hence the minus. In an 800 by 600 window with 0.01 units per pixel, a
    // rectangle centred at (500, 200) gives d = (100, -100) and moves the view by 1 along viewX
    // and 1 along viewY.
    for (int k = 0; k < 3; k++) offset[k] = vp->viewX[k] * d[0] * u - vp->viewY[k] * d[1] * u;
    vp->lens = FitHalfSize(vp, u * (p1[0] - c[0]), u * (p1[1] - c[1]));
    PointAddVec(vp->target, offset, vp->target);
    PointAddVec(vp->camera, offset, vp->camera);
    if (found) {
      // The target moves along the line of sight to the box's depth.
      double centre[3];
      for (int k = 0; k < 3; k++) centre[k] = 0.5 * (box.min[k] + box.max[k]);
      SegmentRecord sight;
      memcpy(sight.start, vp->camera, sizeof sight.start);
      memcpy(sight.end, vp->target, sizeof sight.end);
      // The projection replaces centre with the nearest point on the line through camera and
      // target. Moving the target along that line does not shift the picture, but later orbits
      // turn about the depth of the model.
      ProjectPointOntoSegmentLine(centre, &sight);
      memcpy(vp->target, centre, sizeof centre);
    }
    RedrawViewport(vp);
    return 1;
  }
  // No push is needed on the perspective route, because ZoomToBox makes its own. A second one
  // would cost the user an extra undo step.
  if (ModelBoxInWindowRect(vp, p0, p1, &box)) return ZoomToBox(vp, &box);
  // Nothing contributes: fit the construction plane under the rectangle.
  const double corners[4][2] = {{p0[0], p0[1]}, {p1[0], p0[1]}, {p1[0], p1[1]}, {p0[0], p1[1]}};
  double pts[4][3];
  // All four corners must land on the construction plane. If one does not, as can happen with a
  // view towards its horizon, the command gives up with the view unchanged.
  for (int i = 0; i < 4; i++)
    if (!ScreenToCplanePointSimple(corners[i], vp, pts[i])) return 0;
  BoundingBoxOfPoints(pts, 4, &box);
  return ZoomToBox(vp, &box);
}

int32_t ZoomWindowCommand(void) {
  PickRectRecord pr;
  InitGetPickRect(&pr);
  pr.flags = VIEW_PICK_FLAGS;
  SetCommandPrompt("Choose first corner: ");
  if (GetPickRect(&pr) != PICK_POINT || !pr.viewport) return 0;
  SetCommandPrompt("Choose other corner: ");
  double c1[2] = {pr.screen[0], pr.screen[1]}, c2[2];
  int32_t style = 0;
  // The second corner is filled in by the tracking call; a nonzero result ends the command without
  // a zoom.
  if (TrackRubberRect(pr.viewport, c1, c2, &style) != 0) return 0;
  return ZoomToWindowRect(pr.viewport, c1, c2);
}

// ZoomToBox of the box the extents function gives, in the active viewport
// or (all) in every viewport.
static int32_t ZoomExtentsOf(int32_t (*extents)(BoundingBox *), int32_t all) {
  if (!g_ActiveViewport) return 0;
  BoundingBox box;
  if (!extents(&box)) return 0;
  if (!all) return ZoomToBox(g_ActiveViewport, &box);
  // Each viewport fits the same box by its own direction and projection. The box is computed once,
  // before the loop.
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) ZoomToBox(vp, &box);
  return 1;
}

int32_t ZoomExtentsCommand(void) { return ZoomExtentsOf(ExtentsOfVisibleObjects, 0); }
int32_t ZoomExtentsAllCommand(void) { return ZoomExtentsOf(ExtentsOfVisibleObjects, 1); }
int32_t ZoomSelectedCommand(void) { return ZoomExtentsOf(ExtentsOfSelectedObjects, 0); }
int32_t ZoomSelectedAllCommand(void) { return ZoomExtentsOf(ExtentsOfSelectedObjects, 1); }

int32_t ZoomXCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  double f = g_ZoomXFactor;
  if (GetNumber("Zoom factor", 1, &f) != 0) return 0;
  g_ZoomXFactor = f;
  // Zero has no inverse for the zoom below.
  if (f == 0.0) return 0;
  // ZoomViewport scales the size shown, while the user types a magnification, so 2 is passed on as
  // 0.5.
  ZoomViewport(vp, 1.0 / f);
  RedrawViewport(vp);
  return 1;
}

static int32_t ZoomByFactor(double f) {
  if (!g_ActiveViewport) return 0;
  ZoomViewport(g_ActiveViewport, f);
  RedrawViewport(g_ActiveViewport);
  return 1;
}

int32_t ZoomInCommand(void) { return ZoomByFactor(g_ZoomInFactor); }
int32_t ZoomOutCommand(void) { return ZoomByFactor(g_ZoomOutFactor); }

// One view change by an arrow key on the active viewport, redrawn.
template <int32_t Key, int Orbit>
static int32_t KeyStepCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  // Key and Orbit are template arguments, so each command below is a plain function without
  // parameters.
  if (Orbit) OrbitView(vp, Key);
  else PanViewportByKey(vp, Key);
  RedrawViewport(vp);
  return 1;
}
int32_t PanLeftCommand(void) { return KeyStepCommand<VK_ORBIT_LEFT, 0>(); }
int32_t PanRightCommand(void) { return KeyStepCommand<VK_ORBIT_RIGHT, 0>(); }
int32_t PanUpCommand(void) { return KeyStepCommand<VK_ORBIT_UP, 0>(); }
int32_t PanDownCommand(void) { return KeyStepCommand<VK_ORBIT_DOWN, 0>(); }
int32_t RotateLeftCommand(void) { return KeyStepCommand<VK_ORBIT_LEFT, 1>(); }
int32_t RotateRightCommand(void) { return KeyStepCommand<VK_ORBIT_RIGHT, 1>(); }
int32_t RotateUpCommand(void) { return KeyStepCommand<VK_ORBIT_UP, 1>(); }
int32_t RotateDownCommand(void) { return KeyStepCommand<VK_ORBIT_DOWN, 1>(); }

// A point from the user's pick; 1 with out set, 0 otherwise.
static int32_t PickOnePoint(double out[3]) {
  GETPOINT gp;
  InitGetPoint(&gp);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(out, gp.point, sizeof gp.point);
  return 1;
}

int32_t PlaceTargetCommand(void) {
  double p[3];
  if (!g_ActiveViewport || !PickOnePoint(p)) return 0;
  // Read after the pick, so the viewport active at that moment gets the new target. Angles and
  // distance are left alone, and the camera follows the target.
  Viewport *vp = g_ActiveViewport;
  PushViewUndo(vp);
  memcpy(vp->target, p, sizeof p);
  RedrawViewport(vp);
  return 1;
}

int32_t PlaceCameraTargetCommand(void) {
  if (!g_ActiveViewport) return 0;
  double camera[3], target[3];
  ConsolePrint("Pick Camera Point\n");
  if (!PickOnePoint(camera)) return 0;
  ConsolePrint("Pick Target Point\n");
  if (!PickOnePoint(target)) return 0;
  // Equal points would leave no direction for the view's normal below.
  if (PointsEqual(camera, target)) {
    ConsolePrint("Can't set camera and target to the same point.\n");
    return 0;
  }
  Viewport *vp = g_ActiveViewport;
  PushViewUndo(vp);
  double n[3];
  // The normal runs from target to camera, so the frame faces the viewer. The frame gives only
  // target and orientation; the distance set afterwards puts the camera at the picked point.
  VecFromTo(target, camera, n);
  VecUnitize(n);
  PlaneFrame f;
  PlaneFrameFromOriginNormal(target, n, &f);
  SetViewFromFrame(vp, &f);
  vp->distance = PointDistance(camera, target);
  RedrawViewport(vp);
  return 1;
}

// The six standard views: angles, cplane axes and title.
struct StandardView {
  const char *name;
  // Both angles are in radians.
  double tilt, turn;
  double x[3], y[3];
};
// The row number is the index that SetStandardView takes. Left is 2 and Right is 3 here, the
// reverse of SetCplaneView. In every row x cross y points towards the viewer: for Front, (1,0,0)
// cross (0,0,1) is (0,-1,0).
static const StandardView s_StandardViews[6] = {
    {"Top", 0.0, 0.0, {1, 0, 0}, {0, 1, 0}},
    {"Bottom", M_PI, 0.0, {1, 0, 0}, {0, -1, 0}},
    {"Left", M_PI / 2, -M_PI / 2, {0, -1, 0}, {0, 0, 1}},
    {"Right", M_PI / 2, M_PI / 2, {0, 1, 0}, {0, 0, 1}},
    {"Front", M_PI / 2, 0.0, {1, 0, 0}, {0, 0, 1}},
    {"Back", M_PI / 2, M_PI, {-1, 0, 0}, {0, 0, 1}}};

int32_t SetStandardView(Viewport *vp, int32_t which) {
  if (!vp || which < 0 || which > 5) return 0;
  const StandardView &s = s_StandardViews[which];
  PushViewUndo(vp);
  vp->twist = 0.0;
  vp->tilt = s.tilt;
  vp->turn = s.turn;
  // The construction plane is laid through the present target, so the grid appears where the user
  // is looking. Lens and distance are kept.
  memcpy(vp->cplane.origin, vp->target, sizeof vp->target);
  memcpy(vp->cplane.xaxis, s.x, sizeof s.x);
  memcpy(vp->cplane.yaxis, s.y, sizeof s.y);
  BuildGrid(vp);
  SetWindowTextA(vp->window, s.name);
  RedrawViewport(vp);
  return 1;
}

// Looks at the viewport's own construction plane from one of six sides and leaves that plane
// unchanged, where SetStandardView resets it. The frame's origin is that of the plane. With world
// axes, index 3 gives x = (0,-1,0) and y = (0,0,1), the same as the Left row above.
int32_t SetCplaneView(Viewport *vp, int32_t which) {
  if (!vp || which < 0 || which > 5) return 0;
  const PlaneFrame &c = vp->cplane;
  double n[3];
  VecCross(c.xaxis, c.yaxis, n);
  VecUnitize(n);
  // Top, Bottom, Right, Left, Front, Back: x axis, y axis and the signs.
  const double *axes[6][2] = {{c.xaxis, c.yaxis}, {c.xaxis, c.yaxis}, {c.yaxis, n},
                              {c.yaxis, n},       {c.xaxis, n},       {c.xaxis, n}};
  const double xsign[6] = {1, 1, 1, -1, 1, -1}, ysign[6] = {1, -1, 1, 1, 1, 1};
  PlaneFrame f;
  memcpy(f.origin, c.origin, sizeof f.origin);
  for (int k = 0; k < 3; k++) {
    f.xaxis[k] = xsign[which] * axes[which][0][k];
    f.yaxis[k] = ysign[which] * axes[which][1][k];
  }
  PushViewUndo(vp);
  SetViewFromFrame(vp, &f);
  RedrawViewport(vp);
  return 1;
}

int32_t TopViewCommand(void) { return SetStandardView(g_ActiveViewport, 0); }
int32_t BottomViewCommand(void) { return SetStandardView(g_ActiveViewport, 1); }
int32_t LeftViewCommand(void) { return SetStandardView(g_ActiveViewport, 2); }
int32_t RightViewCommand(void) { return SetStandardView(g_ActiveViewport, 3); }
int32_t FrontViewCommand(void) { return SetStandardView(g_ActiveViewport, 4); }
int32_t BackViewCommand(void) { return SetStandardView(g_ActiveViewport, 5); }
int32_t ViewCplaneTopCommand(void) { return SetCplaneView(g_ActiveViewport, 0); }
int32_t ViewCplaneBottomCommand(void) { return SetCplaneView(g_ActiveViewport, 1); }
int32_t ViewCplaneRightCommand(void) { return SetCplaneView(g_ActiveViewport, 2); }
int32_t ViewCplaneLeftCommand(void) { return SetCplaneView(g_ActiveViewport, 3); }
int32_t ViewCplaneFrontCommand(void) { return SetCplaneView(g_ActiveViewport, 4); }
int32_t ViewCplaneBackCommand(void) { return SetCplaneView(g_ActiveViewport, 5); }

int32_t TogglePerspectiveCommand(void) {
  if (!g_ActiveViewport) return 0;
  ToggleViewportPerspective(g_ActiveViewport);
  RedrawViewport(g_ActiveViewport);
  return 1;
}

template <typename T>
static void Swap(T &a, T &b) {
  T t = a;
  a = b;
  b = t;
}

void SwapViewports(Viewport *a, Viewport *b) {
  PushViewUndo(a);
  PushViewUndo(b);
  if (a == b) return;
  char ta[SWAP_TITLE_SIZE + 1], tb[SWAP_TITLE_SIZE + 1];
  // Both titles are read before either is written, or one would be lost. Titles longer than
  // SWAP_TITLE_SIZE are cut.
  GetWindowTextA(a->window, ta, sizeof ta);
  GetWindowTextA(b->window, tb, sizeof tb);
  SetWindowTextA(a->window, tb);
  SetWindowTextA(b->window, ta);
  // The settings are exchanged one by one, because each viewport has to keep its own window and
  // undo stacks. The camera is not in the list, as it follows from target, angles and distance.
  Swap(a->projection, b->projection);
  for (int k = 0; k < 3; k++) Swap(a->target[k], b->target[k]);
  Swap(a->twist, b->twist);
  Swap(a->tilt, b->tilt);
  Swap(a->turn, b->turn);
  Swap(a->lens, b->lens);
  Swap(a->distance, b->distance);
  Swap(a->otherLens, b->otherLens);
  Swap(a->cplane, b->cplane);
  Swap(a->gridSpacing, b->gridSpacing);
  Swap(a->gridSections, b->gridSections);
  Swap(a->gridThickEvery, b->gridThickEvery);
  Swap(a->showGrid, b->showGrid);
  Swap(a->showAxes, b->showAxes);
  Swap(a->showAxesIcon, b->showAxesIcon);
  BuildGrid(a);
  BuildGrid(b);
  RedrawViewport(a);
  RedrawViewport(b);
}

int32_t SwapViewCommand(void) {
  if (!g_ActiveViewport) return 0;
  // Remembered before the pick, since a click in another viewport may change which one is active.
  Viewport *first = g_ActiveViewport;
  PickRectRecord pr;
  InitGetPickRect(&pr);
  pr.flags = VIEW_PICK_FLAGS;
  if (GetPickRect(&pr) != PICK_POINT || !pr.viewport) return 0;
  SwapViewports(first, pr.viewport);
  return 1;
}

int32_t TestMaxSpeedCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  const DWORD t0 = GetTickCount();
  for (int32_t i = 0; i < MAX_SPEED_ROUNDS; i++) {
    OrbitView(vp, VK_ORBIT_RIGHT);
    RedrawViewport(vp);
  }
  // The tick difference is unsigned, so it stays right even if the counter wraps during the test.
  // The 100 in the text is written out and must change along with MAX_SPEED_ROUNDS.
  ConsolePrint("Time to regen viewport 100 times = %.2lf seconds\n", (double)(GetTickCount() - t0) / 1000.0);
  return 1;
}

// The arrow keys by modifier: Ctrl pans, Shift twists (Left, Right) or
// orbits (Up, Down), Ctrl+Shift pans Up and Down and only redraws for Left
// and Right, no modifier orbits.
static void ArrowKey(Viewport *vp, int32_t key, int32_t ctrl, int32_t shift) {
  const int32_t horizontal = key == VK_ORBIT_LEFT || key == VK_ORBIT_RIGHT;
  if (ctrl && shift) {
    if (!horizontal) PanViewportByKey(vp, key);
  } else if (ctrl) {
    PanViewportByKey(vp, key);
  } else if (shift && horizontal) {
    TwistView(vp, key);
  } else {
    OrbitView(vp, key);
  }
}

// Returns 1 when the key has been used up and 0 when the caller may still handle it. Shortcuts
// come first, so they work even while view navigation is switched off.
int32_t ViewKeyDown(uint32_t vk) {
  const int32_t ctrl = ControlKeyDown(), shift = ShiftKeyDown();
  // A bound key queues its text like typed input, and is nothing else.
  const char *bound = LookupShortcut(ctrl, vk);
  if (bound) {
    QueueAndEchoCommand(bound);
    return 1;
  }
  if (!IsViewNavigationEnabled()) return 0;
  if (vk == VK_ESCAPE) {
    ConsoleNewLine();
    return 1;
  }
  if (vk == VK_DELETE) {
    QueueAndEchoCommand("Delete");
    return 1;
  }
  Viewport *vp = g_ActiveViewport;
  const int32_t zoomKey = vk == VK_PRIOR || vk == VK_NEXT;
  // The range test relies on the four arrow codes being consecutive, with Left the lowest and Down
  // the highest.
  const int32_t arrow = vk >= VK_ORBIT_LEFT && vk <= VK_ORBIT_DOWN;
  if (!zoomKey && !arrow && vk != VK_HOME && vk != VK_END) return 0;
  // A navigation key without a viewport still counts as handled, so it is not passed on as
  // ordinary input.
  if (!vp) return 1;
  const int32_t in = vk == VK_PRIOR;
  // Ctrl moves the target, Shift changes the lens, and neither or both zoom normally. In a
  // parallel view the Shift variant changes nothing and merely redraws.
  if (zoomKey) {
    if (ctrl && !shift) in ? MoveTargetForward(vp) : MoveTargetBackward(vp);
    else if (shift && !ctrl) in ? LensZoomIn(vp) : LensZoomOut(vp);
    else ZoomViewport(vp, in ? g_ZoomInFactor : g_ZoomOutFactor);
  } else if (vk == VK_HOME) {
    // The result is ignored: with nothing to undo, the view is simply drawn again.
    UndoViewActive(vp);
  } else if (vk == VK_END) {
    RedoViewActive(vp);
  } else {
    ArrowKey(vp, (int32_t)vk, ctrl, shift);
  }
  RedrawViewport(vp);
  return 1;
}
