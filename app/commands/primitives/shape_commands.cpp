// shape_commands.cpp: the primitive commands that are one input routine and
// one converter (planes, rectangles, solids, ellipses, polygons), the
// rounded Rectangle, the construction planes from rectangles and the
// spotlight.  The inputs live in input/, the converters in shapes/.
#include <string.h>

#include "commands/primitive_commands.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/geom_util.h"
#include "display/grid.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "shell/prompt.h"

// ---- Planes and rectangles ----

int32_t PlaneCommand(void) { return RunShapeCommand(GetRectangleInput, PlaneFromRectangleInput, 0); }
int32_t VPlaneCommand(void) { return RunShapeCommand(GetVRectangleInput, PlaneFromRectangleInput, 0); }
int32_t Plane3PtCommand(void) {
  return RunShapeCommand(Get3PtRectangleInput, PlaneFromRectangleInput, 0);
}
// The curve converter uses a and b with their signs as they come, while PlaneFromRectangleInput
// normalizes its own copy of the record first. This command therefore needs no normalizing step,
// but a negative extent changes the direction in which the corners are run through.
int32_t VRectangleCommand(void) {
  return RunShapeCommand(GetVRectangleInput, RectangleCurveFromInput, 0);
}
int32_t Rectangle3PtCommand(void) {
  return RunShapeCommand(Get3PtRectangleInput, RectangleCurveFromInput, 0);
}

// Positive extents, the origin moved to keep the rectangle.
static void NormalizeShapeRectangle(ShapeInput *s) {
  // The record is only a carrier for NormalizeRectangleFrame: frame, a and b go through it and
  // come back, and the other fields of the input stay as they were.
  RectangleRecord r;
  r.frame = s->frame;
  r.width = s->a;
  r.height = s->b;
  NormalizeRectangleFrame(&r);
  s->frame = r.frame;
  s->a = r.width;
  s->b = r.height;
}

// The first pick is made here and not in an input routine, so that "Rounded" can be offered beside
// it. A picked point becomes the first corner, while the option starts a complete rectangle input
// from the beginning.
int32_t RectangleCommand(void) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "First corner";
  gp.options = "Rounded";
  const int32_t r = GetPoint(&gp);
  ShapeInput s;
  if (r == PICK_POINT) {
    if (!GetRectangleOtherCorner(gp.point, &s)) return 0;
    NormalizeShapeRectangle(&s);
    AddAgObject(RectangleCurveFromInput(&s));
    return 1;
  }
  // The test order matters: after a cancel the rectangle input must not start, and s is filled
  // only once that input has succeeded.
  if (r != PICK_OPTION || !GetRectangleInput(&s)) return 0;
  // Normalizing comes before the rounding step, so GetRoundedRectangle starts from the adjusted
  // origin and extents.
  NormalizeShapeRectangle(&s);
  AG_OB *curve = GetRoundedRectangle(&s);
  if (!curve) return 0;
  AddAgObject(curve);
  return 1;
}

// The frame of a rectangle input as the active viewport's plane.
static int32_t CplaneFromRectangle(ShapeInputRoutine input) {
  // Checked before the input runs, so the user is not asked for points when no viewport could take
  // the plane.
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  ShapeInput s;
  if (!input(&s)) return 0;
  // Read again because the active viewport may have changed or gone during the input; the plane
  // goes to the one active at the end.
  vp = g_ActiveViewport;
  if (!vp) return 0;
  // Only the frame is kept and the extents are dropped. The grid is rebuilt after the plane is
  // stored and before the redraw, so the redraw follows both changes.
  vp->cplane = s.frame;
  BuildGrid(vp);
  RedrawViewport(vp);
  return 1;
}

int32_t Cplane3PtCommand(void) { return CplaneFromRectangle(Get3PtRectangleInput); }
int32_t VCplaneCommand(void) { return CplaneFromRectangle(GetVRectangleInput); }

// ---- Solids ----

int32_t CylinderCommand(void) { return RunShapeCommand(GetCylinderInput, CylinderFromInput, 0); }
int32_t ConeCommand(void) { return RunShapeCommand(GetConeInput, ConeFromInput, 0); }
int32_t TruncatedConeCommand(void) {
  return RunShapeCommand(GetTruncatedConeInput, TruncatedConeFromInput, 0);
}
int32_t BoxCommand(void) { return RunShapeCommand(GetBoxInput, BoxFromInput, 1); }
int32_t Box3PtCommand(void) { return RunShapeCommand(GetBox3PtInput, BoxFromInput, 1); }
int32_t SphereCommand(void) { return RunShapeCommand(GetSphereInput, SphereFromInput, 1); }
int32_t Sphere2PtCommand(void) { return RunShapeCommand(GetSphere2PtInput, SphereFromInput, 1); }
int32_t Sphere3PtCommand(void) { return RunShapeCommand(GetSphere3PtInput, SphereFromInput, 1); }
int32_t PolarSphereCommand(void) { return RunShapeCommand(GetSphereInput, PolarSphereFromInput, 0); }
int32_t TubeCommand(void) { return RunShapeCommand(GetTubeInput, TubeFromInput, 0); }
int32_t TorusCommand(void) { return RunShapeCommand(GetTorusInput, TorusFromInput, 0); }

int32_t SpotlightCommand(void) {
  ShapeInput s;
  if (!GetConeInput(&s)) return 0;
  // A cone input already holds what the light needs: a is the radius and b the height, as in
  // ConeFromInput.
  ConeRecord cone;
  cone.frame = s.frame;
  cone.radius = s.a;
  cone.height = s.b;
  ObjectHeader *h = NewSpotlightObject(&cone);
  if (h) AddObjectToDocument(h);
  return 1;
}

// ---- Ellipses and polygons ----

int32_t EllipseCommand(void) { return RunShapeCommand(GetEllipseInput, EllipseFromInput, 0); }
// Both ellipse inputs must deliver the centre as the frame's origin and the half axes in a and b,
// since they share one converter.
int32_t EllipseEndsCommand(void) { return RunShapeCommand(GetEllipseEndsInput, EllipseFromInput, 0); }
int32_t EllipsoidCommand(void) { return RunShapeCommand(GetEllipsoidInput, EllipsoidFromInput, 0); }
int32_t PolygonCommand(void) { return RunShapeCommand(GetPolygonInput, PolygonFromInput, 0); }
int32_t PolygonEdgeCommand(void) { return RunShapeCommand(GetPolygonEdgeInput, PolygonFromInput, 0); }
