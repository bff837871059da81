// mesh_commands.h: meshing kernel objects through the modeless "mesh"
// dialog (Mesh, ClearMesh), and the commands on mesh objects: ApplyMesh
// (wrap onto a surface by texture coordinates), ExplodeMesh (connected
// parts), BreakAngle (unweld at sharp edges) and MeshToNurb (a shell of
// planar faces), with the mesh operations behind them.
#ifndef ZT_COMMANDS_MESH_COMMANDS_H
#define ZT_COMMANDS_MESH_COMMANDS_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/geom_util.h"
#include "display/kernel_mesh.h"
#include "platform/platform.h"
#include "shell/list.h"

// ---- The "mesh" dialog ----

// Items of the dialog.
enum {
  MESH_ITEM_ANGLE = 101,
  MESH_ITEM_MIN_TRIANGLES = 102,
  MESH_ITEM_MAX_TRIANGLES = 103,
  MESH_ITEM_ASPECT = 104,
  MESH_ITEM_SAME_SIZE = 105,
  MESH_ITEM_UNIFORM = 106,
  MESH_ITEM_PREVIEW = 107,
  MESH_ITEM_ANGLE_ARROW = 108,
  MESH_ITEM_MIN_ARROW = 109,
  MESH_ITEM_MAX_ARROW = 110,
  MESH_ITEM_ASPECT_ARROW = 111,
};
// The arrows' bounds and steps.
constexpr double MESH_ANGLE_LIMIT = 180.0;
constexpr double MESH_ASPECT_MIN = 1.0;
constexpr double MESH_ASPECT_STEP = 0.5;
constexpr int32_t MESH_COUNT_STEP = 100;
// The arrow controls' range, -MESH_ARROW_RANGE .. MESH_ARROW_RANGE, about
// position 0: the fields move by the change each press asks.
constexpr int32_t MESH_ARROW_RANGE = 100;
// Growth of the dialog's and the command's lists.
constexpr int32_t MESH_LIST_GROWTH = 50;

// Registers the dialog's template.  Returns 1; 0 on failure.
int32_t RegisterMeshDialog(void);
// Runs the dialog over the objects (null entries are skipped).  Returns 0
// when the user pressed OK: *out holds one mesh header per object (null
// where meshing failed), none linked, the caller's to link or free (and
// to ListFree); -1 when cancelled (Cancel, Escape, a quit message): *out
// is empty and no preview is left in the model.
int32_t RunMeshDialog(AG_OB **objects, int32_t count, List *out);
// Unlinks (when shown) and frees every preview mesh of the running dialog.
void DeletePreviewMeshes(void);
// One arrow step of the dialog: the field beside the arrow item moves by
// delta (angle by 1, clamped to 0..180; counts by 100, not below 0;
// aspect by 0.5, not below 1).  A field that does not parse is left
// alone.  Returns 1 when the field was written, else 0.
int32_t ApplyMeshDialogArrow(HWND dlg, int32_t arrowItem, int32_t delta);
// The six fields of the dialog into *s (fields that do not parse keep the
// value *s had).
void ReadMeshDialogFields(HWND dlg, MeshSettingsRecord *s);
// The dialog window while it runs, else null (tests).
HWND MeshDialogWindow(void);

// Mesh: the selected kernel objects that are not curves (and do not show
// their points) meshed through the dialog; the meshes are added.  Returns
// 1 after OK; 0 when cancelled or when nothing fits (silently).
int32_t MeshCommand(void);
// ClearMesh: the cached render meshes of the selected kernel objects are
// freed.  Returns 1.
int32_t ClearMeshCommand(void);

// ---- Mesh operations ----

// The unit normal of a face's first three corners: the normalised cross
// product of corner 1 - corner 0 and corner 2 - corner 0.  Returns 1; 0
// when either difference or the product is a zero vector (n zeroed).
int32_t MeshFaceUnitNormal(const double (*points)[3], const int32_t face[4], double n[3]);
// MeshFaceUnitNormal of every face of the buffer into normals, with
// hasNormal[f] its result (the same bits, two faces at a time).
void MeshFaceUnitNormals(const MeshBuffer *in, double (*normals)[3], uint8_t *hasNormal);
// The points that marked faces (marks[f] == value) use, numbered from 0
// in their old order, with their normals and texture coordinates when the
// mesh has them, and the marked faces in order with renumbered corners.
// Returns 1 with *out filled; 0 when nothing is marked or memory fails
// (*out zeroed).
int32_t ExtractMeshPart(const MeshArrays *mesh, const uint8_t *marks, uint8_t value, MeshArrays *out);
// The connected parts of a mesh (faces sharing a corner point), each as
// a new MeshArrays record appended to *parts (a List of MeshArrays that
// this initialises; free each record with FreeMeshArrays, then ListFree).
// The search keeps its own work list, so meshes of any size are fine.
// Returns the number of parts; -1 when memory fails (no parts kept).
int32_t SplitMeshIntoParts(const MeshArrays *mesh, List *parts);
// Keeps only the points the faces use, renumbered in order, into *out
// (capacities equal to the counts).  Returns 1; 0 when no point is used
// or memory fails (*out zeroed).
int32_t CompactMeshBuffer(const MeshBuffer *in, MeshBuffer *out);
// The mesh unwelded (every face corner its own point) and welded again
// across every edge whose faces' normals meet within the angle (radians),
// compacted into *out.  An edge beside a face without a normal stays
// open.  Returns 1; 0 when the slot count passes the int range, memory
// fails or no point is left (*out zeroed).
int32_t BreakMeshAtAngle(const MeshBuffer *in, double angle, MeshBuffer *out);
// The break keeps its work room between calls (it is reused while large
// enough and not much larger than a call needs); this gives it back (the
// commands layer's shutdown).  A later break makes it again.
void FreeMeshWorkArena(void);

// Copies of the source's texture and bump-map names, its transparency,
// layer and colour onto a new mesh made from it.
void CopyMeshAttributes(ObjectHeader *to, const ObjectHeader *from);

// BreakAngle's angle in degrees (60 at start, kept while the program runs).
extern double g_BreakAngle;
constexpr double BREAK_ANGLE_DEFAULT = 60.0;

// ApplyMesh: each selected mesh with texture coordinates copied onto the
// picked face's surface.  Returns 0 when the pick is cancelled, else 1.
int32_t ApplyMeshCommand(void);
// ExplodeMesh: each selected mesh replaced by its connected parts.
// Returns 1.
int32_t ExplodeMeshCommand(void);
// BreakAngle: each selected mesh rebuilt with its points split at sharp
// edges.  Returns 0 when the number is cancelled, else 1.
int32_t BreakAngleCommand(void);
// MeshToNurb: a kernel shell of planar faces for each selected mesh.
// Returns 1.
int32_t MeshToNurbCommand(void);

#endif
