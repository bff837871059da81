// primitive_commands.h: the commands that make primitive curves, planes,
// solids and meshes.  Each is a handler of the command registry: no
// arguments; 1 when its input was complete (also when the kernel then made
// nothing and nothing was added), 0 when it was cancelled or degenerate,
// unless a line below says otherwise.
#ifndef ZT_COMMANDS_PRIMITIVE_COMMANDS_H
#define ZT_COMMANDS_PRIMITIVE_COMMANDS_H

#include <stdint.h>

// ---- Planes and rectangles ----
int32_t PlaneCommand(void);
int32_t VPlaneCommand(void);
int32_t Plane3PtCommand(void);
// "First corner" (option "Rounded"): the closed rectangle, or after
// "Rounded" the rectangle with round or conic corners.
int32_t RectangleCommand(void);
int32_t VRectangleCommand(void);
int32_t Rectangle3PtCommand(void);
// The active viewport's construction plane from a three-point or an
// upright rectangle; 0 without an active viewport or when cancelled.
int32_t Cplane3PtCommand(void);
int32_t VCplaneCommand(void);

// ---- Solids (box, 3box, Sphere, 2Sphere, 3Sphere return 1 also when
// cancelled) ----
int32_t CylinderCommand(void);
int32_t ConeCommand(void);
int32_t TruncatedConeCommand(void);
int32_t BoxCommand(void);
int32_t Box3PtCommand(void);
int32_t SphereCommand(void);
int32_t Sphere2PtCommand(void);
int32_t Sphere3PtCommand(void);
int32_t PolarSphereCommand(void);
int32_t TubeCommand(void);
int32_t TorusCommand(void);
// A spotlight of the cone given by GetConeInput.
int32_t SpotlightCommand(void);

// ---- Ellipses and polygons ----
int32_t EllipseCommand(void);
int32_t EllipseEndsCommand(void);
int32_t EllipsoidCommand(void);
int32_t PolygonCommand(void);
int32_t PolygonEdgeCommand(void);

// ---- Lines ----
int32_t LineCommand(void);
int32_t PerpLineCommand(void);
int32_t TanLineCommand(void);
int32_t VlineCommand(void);
int32_t NormalCommand(void);
int32_t BisectorCommand(void);
int32_t CLineCommand(void);
// Two curve picks: the line tangent to both (in their common plane, else
// "The curves need to be in one plane.\n"), or their common perpendicular;
// 0 with "Couldn't find a tangent line.\n" ("... perpendicular line.\n")
// when the kernel finds none.
int32_t LineTTCommand(void);
int32_t LinePPCommand(void);

// ---- Polylines ----
int32_t PolylineCommand(void);
int32_t LinesCommand(void);

// ---- Conics, helices and spirals ----
int32_t ConicCommand(void);
int32_t PConicCommand(void);
int32_t HelixCommand(void);
int32_t SpiralCommand(void);

// ---- Mesh primitives (1 when a mesh object was added) ----
int32_t MeshSphereCommand(void);
int32_t MeshConeCommand(void);
int32_t MeshCylinderCommand(void);
int32_t MeshPlaneCommand(void);
int32_t MeshBoxCommand(void);
// The "density" dialog of the five densities; 1.
int32_t MeshDensityCommand(void);

#endif
