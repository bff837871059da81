// view_stack.cpp: the view-undo and view-redo stacks of a viewport, and the
// two view changes the view drags step through: zoom by a factor and one
// orbit step about the world axes or the view's own axes.
#include <math.h>
#include <string.h>

#include "display/input.h"
#include "display/view.h"

// Keeps each viewport's view history and carries out single zoom and orbit steps, along with the
// frame mapping that an orbit about the view's own axes needs. ZoomViewport and OrbitView save the
// current view on the undo stack before they change it, while UndoView and RedoView save it on the
// opposite stack before loading an entry. The rotation globals set the size, direction and axes of
// an orbit step, and a view drag overrides two of them while it runs.
int32_t g_RotateAbsolute = 0;
// In radians, and read only while g_RotateAbsolute is set.
double g_RotateStep = 5.0 * M_PI / 180.0;
// Steps per full turn when g_RotateAbsolute is 0: 60 gives 6 degrees a step.
double g_RotateDivisions = 60.0;
int32_t g_RotateReverse = 0;
int32_t g_StopAtPoles = 1;
int32_t g_RotateAboutView = 0;

// Below this a zoom factor changes nothing.
static const double ZOOM_FACTOR_MIN = 1e-7;

// Shifts the stack down one entry (the last falls off) and saves the view
// at entry 0.
static void PushView(Viewport *vp, ViewRecord *stack) {
  // A size below 1 would turn the byte count below into a huge unsigned number.
  if (!stack || vp->viewStackSize < 1) return;
  memmove(stack + 1, stack, sizeof(ViewRecord) * (size_t)(vp->viewStackSize - 1));
  SaveViewToRecord(vp, &stack[0]);
  stack[0].used = 1;
}

// Loads entry 0 and shifts the rest up, emptying the last.
static void PopView(Viewport *vp, ViewRecord *stack) {
  LoadViewFromRecord(vp, &stack[0]);
  memmove(stack, stack + 1, sizeof(ViewRecord) * (size_t)(vp->viewStackSize - 1));
  // Zeroing clears the used mark, which is how UndoView and RedoView recognise the end of the
  // history.
  memset(&stack[vp->viewStackSize - 1], 0, sizeof(ViewRecord));
}

int32_t PushViewUndo(Viewport *vp) {
  PushView(vp, vp->viewUndo);
  return 1;
}

int32_t PushViewRedo(Viewport *vp) {
  PushView(vp, vp->viewRedo);
  return 1;
}

int32_t UndoView(Viewport *vp) {
  if (!vp->viewUndo || vp->viewStackSize < 1 || !vp->viewUndo[0].used) return 0;
  // The current view must be saved first, because PopView overwrites it.
  PushViewRedo(vp);
  PopView(vp, vp->viewUndo);
  return 1;
}

int32_t RedoView(Viewport *vp) {
  if (!vp->viewRedo || vp->viewStackSize < 1 || !vp->viewRedo[0].used) return 0;
  PushViewUndo(vp);
  PopView(vp, vp->viewRedo);
  return 1;
}

void ZoomViewport(Viewport *vp, double f) {
  // Rejected before the push, so a zoom that does nothing leaves no undo entry.
  if (fabs(f) < ZOOM_FACTOR_MIN) return;
  PushViewUndo(vp);
  if (vp->projection == VIEW_PARALLEL) vp->lens *= fabs(f);
  else vp->distance *= fabs(f);
}

// Maps the origin and the tips of both axes, then rebuilds the axes as unit directions, so scaling
// is dropped. If p maps to 2p - (1, 0, 0), the origin goes to (-1, 0, 0), the x tip stays at (1,
// 0, 0), and the difference (2, 0, 0) becomes (1, 0, 0) again. Swapping the axes reverses the
// frame's normal.
void TransformPlaneRecord(PlaneFrame *f, PointMapFunction map, void *context, int32_t swap) {
  double o[3], x[3], y[3];
  PointAddVec(f->origin, f->xaxis, x);
  PointAddVec(f->origin, f->yaxis, y);
  map(f->origin, o, context);
  // Input and output are the same array here, so a map must read its whole input before writing,
  // as MapPointByFramePair does through its local copy.
  map(x, x, context);
  map(y, y, context);
  memcpy(f->origin, o, sizeof o);
  VecFromTo(o, x, f->xaxis);
  VecFromTo(o, y, f->yaxis);
  VecUnitizeOrZero(f->xaxis);
  VecUnitizeOrZero(f->yaxis);
  if (swap) {
    double t[3];
    memcpy(t, f->xaxis, sizeof t);
    memcpy(f->xaxis, f->yaxis, sizeof t);
    memcpy(f->yaxis, t, sizeof t);
  }
}

void MapPointByFramePair(const double *in, double *out, void *context) {
  double p[3];
  TransformPointByFramePair(in, p, (const FramePairXform *)context);
  memcpy(out, p, sizeof p);
}

// Corrects by one turn at most, so the angle must be less than a turn out of range: -0.1 becomes
// about 6.183.
double WrapAngleOnce(double a) {
  if (a < 0.0) a += 2.0 * M_PI;
  else if (a > 2.0 * M_PI) a -= 2.0 * M_PI;
  return a;
}

int32_t OrbitView(Viewport *vp, int32_t key) {
  const double r = g_RotateAbsolute ? g_RotateStep : 2.0 * M_PI / g_RotateDivisions;
  if (key != VK_ORBIT_LEFT && key != VK_ORBIT_RIGHT && key != VK_ORBIT_UP && key != VK_ORBIT_DOWN)
    return 0;
  PushViewUndo(vp);
  if (g_RotateReverse) {
    if (key == VK_ORBIT_LEFT) key = VK_ORBIT_RIGHT;
    else if (key == VK_ORBIT_RIGHT) key = VK_ORBIT_LEFT;
    else if (key == VK_ORBIT_UP) key = VK_ORBIT_DOWN;
    else key = VK_ORBIT_UP;
  }
  if (!g_RotateAboutView) {
    if (key == VK_ORBIT_LEFT) vp->turn -= r;
    else if (key == VK_ORBIT_RIGHT) vp->turn += r;
    else if (key == VK_ORBIT_UP) vp->tilt -= r;
    else vp->tilt += r;
  } else {
    PlaneFrame f;
    memcpy(f.origin, vp->target, sizeof f.origin);
    memcpy(f.xaxis, vp->viewX, sizeof f.xaxis);
    memcpy(f.yaxis, vp->viewY, sizeof f.yaxis);
    const int horizontal = key == VK_ORBIT_LEFT || key == VK_ORBIT_RIGHT;
    double end[3];
    // The rotation axis runs from the target along viewY for left and right, or along viewX for up
    // and down.
    PointAddVec(vp->target, horizontal ? vp->viewY : vp->viewX, end);
    const double angle = (key == VK_ORBIT_LEFT || key == VK_ORBIT_UP) ? -r : r;
    FramePairXform xf;
    if (MakeRotationAboutAxis(vp->target, end, angle, &xf)) {
      TransformPlaneRecord(&f, MapPointByFramePair, &xf, 0);
      SetViewFromFrame(vp, &f);
    }
  }
  vp->turn = WrapAngleOnce(vp->turn);
  // The clamp must come before the wrap: a tilt of -0.05 stops at 0, whereas wrapped first it
  // would be near 2 pi and then clamp to pi, the opposite pole.
  if (!g_RotateAboutView && g_StopAtPoles) {
    if (vp->tilt < 0.0) vp->tilt = 0.0;
    else if (vp->tilt > M_PI) vp->tilt = M_PI;
  }
  vp->tilt = WrapAngleOnce(vp->tilt);
  return 1;
}
