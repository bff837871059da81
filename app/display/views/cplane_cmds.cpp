// cplane_cmds.cpp: the commands that set or turn the active viewport's
// construction plane and change its grid.  Each successful one rebuilds
// the grid and redraws that viewport.  The grid itself is in grid.cpp.
#include <math.h>
#include <string.h>

#include "display/ag_object.h"
#include "display/cplane_commands.h"
#include "display/grid.h"
#include "display/input.h"
#include "display/redraw.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/prompt.h"

// Grid spacings at or below this are refused.
constexpr double GRID_SPACING_MIN = 1e-6;

static void Rebuild(Viewport *vp) {
  BuildGrid(vp);
  RedrawViewport(vp);
}

// The plane with these origin and axes in the active viewport.
static int32_t SetCplane(const double o[3], const double x[3], const double y[3]) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  memcpy(vp->cplane.origin, o, sizeof vp->cplane.origin);
  memcpy(vp->cplane.xaxis, x, sizeof vp->cplane.xaxis);
  memcpy(vp->cplane.yaxis, y, sizeof vp->cplane.yaxis);
  Rebuild(vp);
  return 1;
}

static const double s_Origin[3] = {0, 0, 0}, s_X[3] = {1, 0, 0}, s_Y[3] = {0, 1, 0}, s_Z[3] = {0, 0, 1};

int32_t CplaneTopCommand(void) { return SetCplane(s_Origin, s_X, s_Y); }
int32_t CplaneFrontCommand(void) { return SetCplane(s_Origin, s_X, s_Z); }
int32_t CplaneRightCommand(void) { return SetCplane(s_Origin, s_Y, s_Z); }

int32_t CplaneObjectCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a planar object";
  go.kinds = GO_KIND_FACE | 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  double p[3], x[3], y[3], n[3];
  if (ag_ob_plane((AG_OB *)go.picked, p, x, y, n) < 0 || VecIsZero(x) || VecIsZero(n)) return 0;
  VecUnitize(x);
  double yaxis[3];
  VecCross(n, x, yaxis);
  if (!VecUnitizeOrZero(yaxis)) return 0;
  return SetCplane(p, x, yaxis);
}

int32_t CplaneViewCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  return SetCplane(vp->target, vp->viewX, vp->viewY);
}

int32_t CplaneOriginCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  return SetCplane(gp.point, vp->cplane.xaxis, vp->cplane.yaxis);
}

void RotatedCplane(const PlaneFrame *c, int32_t which, PlaneFrame *out) {
  double n[3];
  VecCross(c->xaxis, c->yaxis, n);
  VecUnitize(n);
  // For each turn: the new x and y axes as signed picks of X, Y and N.
  const double *X = c->xaxis, *Y = c->yaxis;
  const double *pick[6][2] = {{X, n}, {n, Y}, {Y, X}, {X, n}, {n, Y}, {Y, X}};
  const double sx[6] = {1, -1, 1, 1, 1, -1}, sy[6] = {1, 1, -1, -1, 1, 1};
  memcpy(out->origin, c->origin, sizeof out->origin);
  for (int k = 0; k < 3; k++) {
    out->xaxis[k] = sx[which] * pick[which][0][k];
    out->yaxis[k] = sy[which] * pick[which][1][k];
  }
}

template <int32_t Which>
static int32_t RotateCplaneCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  PlaneFrame f;
  RotatedCplane(&vp->cplane, Which, &f);
  vp->cplane = f;
  Rebuild(vp);
  return 1;
}
int32_t RotateCplaneXCommand(void) { return RotateCplaneCommand<CPLANE_TURN_X>(); }
int32_t RotateCplaneYCommand(void) { return RotateCplaneCommand<CPLANE_TURN_Y>(); }
int32_t RotateCplaneZCommand(void) { return RotateCplaneCommand<CPLANE_TURN_Z>(); }
int32_t RotateCplaneNegXCommand(void) { return RotateCplaneCommand<CPLANE_TURN_NEG_X>(); }
int32_t RotateCplaneNegYCommand(void) { return RotateCplaneCommand<CPLANE_TURN_NEG_Y>(); }
int32_t RotateCplaneNegZCommand(void) { return RotateCplaneCommand<CPLANE_TURN_NEG_Z>(); }

int32_t GridSizeCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) {
    ConsolePrint("There is no active viewport. Aborting GridSize.\n");
    return 0;
  }
  double v = vp->gridSpacing;
  if (GetNumber("Grid size", 1, &v) != 0) return 0;
  if (fabs(v) > GRID_SPACING_MAX) ConsolePrint(GRID_REFUSED_MESSAGE);
  else if (fabs(v) > GRID_SPACING_MIN) {
    vp->gridSpacing = fabs(v);
    Rebuild(vp);
  }
  return 1;
}

// An integer grid setting from the prompt: its absolute value when above 1
// and at most the largest the grid draws (past it: refused with a message).
static int32_t GridIntegerCommand(const char *prompt, int32_t Viewport::*field, int32_t largest) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  int32_t v = vp->*field;
  if (GetInteger(prompt, 1, &v) != 0) return 0;
  const int64_t a = v < 0 ? -(int64_t)v : v;
  if (a > largest) ConsolePrint(GRID_REFUSED_MESSAGE);
  else if (a > 1) vp->*field = (int32_t)a;
  Rebuild(vp);
  return 1;
}

int32_t GridSectionsCommand(void) {
  return GridIntegerCommand("Number of grid sections", &Viewport::gridSections, GRID_SECTIONS_MAX);
}

int32_t GridThickCommand(void) {
  return GridIntegerCommand("Grid thick line frequency", &Viewport::gridThickEvery, GRID_THICK_EVERY_MAX);
}

int32_t ShowGridCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  vp->showGrid = !vp->showGrid;
  vp->showAxes = !vp->showAxes;
  vp->showAxesIcon = !vp->showAxesIcon;
  RedrawViewport(vp);
  return 1;
}
