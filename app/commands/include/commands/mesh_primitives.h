// mesh_primitives.h: the point and face arrays of the mesh primitives and
// the densities they are built at.  Every builder works in the shape's
// frame (origin + x X + y Y + z N, N = unit(X x Y)); faces hold four point
// indices, a triangle repeating its third.
#ifndef ZT_COMMANDS_MESH_PRIMITIVES_H
#define ZT_COMMANDS_MESH_PRIMITIVES_H

#include <stdint.h>

#include "display/objects.h"
#include "display/previews.h"

// The densities' value at start-up, and the smallest usable values.
constexpr int32_t MESH_DENSITY_START = 30;
constexpr int32_t MESH_DENSITY_MIN = 1;
constexpr int32_t MESH_CIRCLE_POINTS_MIN = 3;

// Subdivisions along x, y and the normal (plane, box), points around each
// circle and rings or bands along the axis (sphere, cone, cylinder).
extern int32_t MeshDensityX;
extern int32_t MeshDensityY;
extern int32_t MeshDensityZ;
extern int32_t MeshCirclePoints;
extern int32_t MeshLayers;

// Each returns a new MeshArrays record (display/objects.h: pointCount
// points of 3 doubles, faceCount faces of 4 ints, no normals or texture
// coordinates), or null when a density is below
// MESH_DENSITY_MIN (circle points below MESH_CIRCLE_POINTS_MIN), a count
// does not fit the int indices, memory fails, or (cone, cylinder) the
// height b is below SHAPE_ZERO_LENGTH.
// Sphere of radius a: n m + 2 points, 2 n m triangles.
MeshArrays *BuildSphereMesh(const ShapeInput *s, int32_t n, int32_t m);
// Cone of radius a and height b: n (m + 2) + 1 points, 2 n m triangles.
MeshArrays *BuildConeMesh(const ShapeInput *s, int32_t n, int32_t m);
// Cylinder of radius a and height b: n (m + 3) + 2 points, 2 n (m + 1)
// triangles.
MeshArrays *BuildCylinderMesh(const ShapeInput *s, int32_t n, int32_t m);
// The rectangle of signed extents a, b: (nx + 1)(ny + 1) points, nx ny
// quadrilaterals.
MeshArrays *BuildPlaneMesh(const ShapeInput *s, int32_t nx, int32_t ny);
// The box of extents a, b, c as six separate grids.
MeshArrays *BuildBoxMesh(const ShapeInput *s, int32_t nx, int32_t ny, int32_t nz);
// Frees the record and its arrays and nulls *m.
void FreeMeshArrays(MeshArrays **m);

// One density field's text as a decimal integer (held to the int range).
// Returns 1 with *value; 0 when the text holds no number (value kept).
int32_t ParseDensityField(const char *text, int32_t *value);
// Registers the "density" dialog's template.  Returns 1, 0 on failure.
int32_t RegisterDensityDialog(void);

#endif
