// kernel_mesh.h: kernel surfaces, faces and shells turned into plain mesh
// arrays through the in-house mesher, with the settings the "mesh" dialog
// edits.  The kernel-object class asks here for its render meshes; the
// Mesh command and the STL export go through the dialog (commands layer).
#ifndef ZT_DISPLAY_KERNEL_MESH_H
#define ZT_DISPLAY_KERNEL_MESH_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "display/objects.h"

// The settings of the "mesh" dialog (kept in memory only; the STL export
// shares them).
struct MeshSettingsRecord {
  double maxAngle;       // degrees, 20 at start
  double maxAspect;      // 3 at start
  int32_t minTriangles;  // 0 at start
  int32_t maxTriangles;  // 20000 at start
  int32_t sameSize;      // "Same size for whole solid"
  int32_t uniform;       // "Uniform grid subdivision"
};
extern MeshSettingsRecord MeshSettings;

// The defaults the dialog starts with.
constexpr double MESH_DEFAULT_ANGLE = 20.0;
constexpr double MESH_DEFAULT_ASPECT = 3.0;
constexpr int32_t MESH_DEFAULT_MAX_TRIANGLES = 20000;
// The Text command's meshes.
constexpr double TEXT_MESH_ANGLE = 15.0;
constexpr double TEXT_MESH_ASPECT = 4.0;

// The mesher's parameter record for the settings: aspect, minTriangles / 2
// grid cells, the two flags, maxTriangles, the angle in degrees and the
// relative chord height 0.5 (1 - cos a) / sin a with a half the angle in
// radians (0 for an angle of exactly 0).
void FillMeshOptions(AF_MESH_OPTIONS *o, double maxAngle, double maxAspect, int32_t minTriangles,
                     int32_t maxTriangles, int32_t sameSize, int32_t uniform);

// Meshes a kernel surface, face or shell (one mesh per face, appended in
// order) into *out, which is zeroed first.  Returns 1 with the arrays
// filled (the caller frees them with FreeMeshArrays); 0 when the mesher
// fails or gives nothing, a count would pass the int index range, or
// memory fails (the arrays stay empty).
int32_t MeshKernelObject(AG_OB *ob, MeshArrays *out, double maxAngle, double maxAspect,
                         int32_t minTriangles, int32_t maxTriangles, int32_t sameSize,
                         int32_t uniform);

// One in-house mesh as arrays: occupied vertex slots numbered in order,
// uv over the mesh's domain (0 in a direction of zero width), faces
// through EmitMeshFace.  Returns 1 with *out filled (faces may be 0); 0
// (*out zeroed) when the mesh has no face or vertex slot; -1 (*out
// zeroed) when a size passes the int range or memory fails.
int32_t MeshArraysFromAfMesh(const AF_MESH *m, MeshArrays *out);
// A new record of a's entries then b's, b's face indices raised by a's
// point count (normals and uv kept only when both have them).  Returns 1
// with *out filled; 0 when the sums pass the int range or memory fails
// (*out zeroed).  The inputs stay the caller's.
int32_t AppendMeshArrays(const MeshArrays *a, const MeshArrays *b, MeshArrays *out);
// Writes the face of the mesher's corners c (vertex slots; count 3 or 4)
// of the given kind into out->faces[out->faceCount] with the vertices'
// new numbers from vertexMap, dropping corners that share a point (see
// the source for the rules of each kind).  Returns 1 when a face was
// written (the count raised), else 0.
int32_t EmitMeshFace(const AF_MESH *m, const int32_t *vertexMap, const int32_t *c, int32_t count,
                     int32_t kind, MeshArrays *out);
// Frees the four arrays and zeroes the record.
void FreeMeshArrays(MeshArrays *m);

#endif
