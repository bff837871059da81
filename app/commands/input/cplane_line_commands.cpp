// cplane_line_commands.cpp: CplaneZ and CplaneX, the construction planes
// given by a segment of two picked points.  The other plane commands live
// with the viewports.
#include <string.h>

#include "commands/cplane_line_commands.h"
#include "commands/inputs.h"
#include "display/grid.h"
#include "display/redraw.h"
#include "display/viewport.h"

// The unit direction of a picked segment; 0 when cancelled or degenerate.
static int32_t PickAxis(const char *prompt2, double origin[3], double dir[3]) {
  double pts[6];
  if (!GetLineSegment(pts, "Origin point", prompt2)) return 0;
  VecFromTo(pts, pts + 3, dir);
  if (VecIsZero(dir)) return 0;
  VecUnitize(dir);
  memcpy(origin, pts, 3 * sizeof(double));
  return 1;
}

static int32_t SetActiveCplane(const PlaneFrame *f) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  vp->cplane = *f;
  BuildGrid(vp);
  RedrawViewport(vp);
  return 1;
}

int32_t CplaneZCommand(void) {
  double o[3], d[3];
  if (!g_ActiveViewport || !PickAxis("Z axis direction", o, d)) return 0;
  PlaneFrame f;
  PlaneFrameFromOriginNormal(o, d, &f);
  return SetActiveCplane(&f);
}

int32_t CplaneXCommand(void) {
  double o[3], d[3];
  if (!g_ActiveViewport || !PickAxis("X axis direction", o, d)) return 0;
  PlaneFrame n;
  PlaneFrameFromOriginNormal(o, d, &n);
  PlaneFrame f;
  memcpy(f.origin, o, sizeof f.origin);
  memcpy(f.xaxis, d, sizeof f.xaxis);
  memcpy(f.yaxis, n.xaxis, sizeof f.yaxis);
  return SetActiveCplane(&f);
}
