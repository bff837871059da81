// objects.h: the document object classes beside the kernel objects: the
// polygon mesh (its record, constructor, normals and edge utilities and
// the control-point commands), the spotlight (a cone light drawn as a
// wireframe) and the point (a single point, or an annotation dot or arrow
// through its user data), with the commands that make and select them.
#ifndef ZT_DISPLAY_OBJECTS_H
#define ZT_DISPLAY_OBJECTS_H

#include <stddef.h>
#include <stdint.h>

#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/vec_math.h"
#include "document/object.h"

// ---- Names and limits ----

#define MESH_CLASS_NAME "Mesh"
#define SPOTLIGHT_CLASS_NAME "Spotlight"
#define POINT_CLASS_NAME "Point"
// User-data keys that turn a point into an annotation.
#define ANNOTATE_DOT_KEY "ZtAnnotateDot"
#define ANNOTATE_ARROW_KEY "ZtAnnotateArrow"
// A spotlight's wireframe: chords of the base circle and lines to the apex.
constexpr int32_t SPOTLIGHT_CIRCLE_SEGMENTS = 30;
constexpr int32_t SPOTLIGHT_SEGMENTS = 34;
// Hotspot of a new spotlight.
constexpr double SPOTLIGHT_DEFAULT_HOTSPOT = 0.5;
// Older scene chunks: a cone record and its hotspot; a point's x, y, z.
constexpr size_t CONE_RECORD_BYTES = 88;
constexpr size_t OLD_SPOTLIGHT_CHUNK_BYTES = 96;
constexpr size_t OLD_POINT_CHUNK_BYTES = 24;
// The size an arrow annotation's value must have: its vector, 3 doubles.
constexpr size_t ANNOTATE_ARROW_MIN_BYTES = 24;
// Arrow head size of the annotation arrow, in pixels.
constexpr double ANNOTATE_ARROW_SIZE = 10.0;
// Dots are this much wider than their text on each side, in pixels.
constexpr int32_t ANNOTATE_DOT_MARGIN = 2;
// The screen square of a point object: this many pixels each side.
constexpr int32_t POINT_SCREEN_HALF = 4;
// A mesh in point mode widens its screen rectangle by this much.
constexpr double MESH_POINTS_RECT_MARGIN = 3.0;
// Drags poll the interrupt function every so many points and edges.
constexpr int32_t MESH_DRAG_POLL = 100;
// Out codes of projected mesh points.
enum { MESH_OUT_LEFT = 1, MESH_OUT_RIGHT = 2, MESH_OUT_TOP = 4, MESH_OUT_BOTTOM = 8,
       MESH_OUT_BEHIND = 16 };
// Selection flag bits of mesh points: selected, and affected by a drag.
enum { MESH_POINT_SELECTED = 1, MESH_POINT_AFFECTED = 2 };

// ---- Records ----

// A polygon mesh of triangles (fourth index repeating the third) and
// quadrilaterals; the header's object data is its display-list chain.
struct MeshObject {
  ObjectHeader header;
  int32_t pointsOn;
  int32_t pointCount;
  int32_t faceCount;
  int32_t edgeCount;
  double *points;          // 3 doubles each
  int32_t *faces;          // 4 indices each
  int32_t *edges;          // 2 indices each
  double *screenPoints;    // 2 doubles each: the latest projection
  uint8_t *outCodes;       // one per point
  double *workPoints;      // 3 doubles each: points as mapped in a drag
  double *textureCoords;   // 2 doubles each, or null
  double *faceNormals;     // 3 doubles each
  double *vertexNormals;   // 3 doubles each
  int32_t normalsGiven;    // 1 when the vertex normals came with the mesh
  uint8_t *pointSelected;  // MESH_POINT_* bits
  uint8_t *pointHidden;    // nonzero = hidden
  BoundingBox box;
};

// The arrays NewMeshObjectFromRecord hands to CreateMeshObject.
struct MeshArrays {
  double *points;
  double *vertexNormals;
  double *textureCoords;
  int32_t *faces;
  int32_t pointCount;
  int32_t faceCount;
};

// A light cone: the header's object data is its display-list chain.
struct SpotlightObject {
  ObjectHeader header;
  ConeRecord cone;  // height never negative
  double hotspot;
  double (*wireframe)[2][3];
  int32_t segmentCount;
};

// A single point; its object data stays null.
struct AG_POINT;
struct PointObject {
  ObjectHeader header;
  double point[3];
  // The kernel point an object pick hands out for this object: made on
  // the first such pick, moved to the location on every one, freed with
  // the object.
  AG_POINT *pickPoint;
};

// One point's faces (BuildVertexFaceLists).
struct VertexFaceList {
  int32_t count;
  int32_t *faces;
};

// Set while a hard copy is drawn: the dynamic-draw slots keep the pen the
// device context has.
extern int32_t g_HardCopyDrawing;

// ---- Mesh construction ----

// A new mesh header on no list, or null.  Takes the arrays (points n x 3,
// faces m x 4, texture coordinates n x 2 or null, vertex normals n x 3 or
// null): they belong to the mesh on success and are freed on failure.
// Null for a zero count; for a face index outside 0..n-1 ("face index%d
// out of bounds: %d max = %d\n"); for a failed allocation ("Failed to
// create edges.\n" for the edge list).
ObjectHeader *CreateMeshObject(int32_t pointCount, int32_t faceCount, double *points,
                               double *textureCoords, double *vertexNormals, int32_t *faces);
// CreateMeshObject without normals and texture coordinates.
ObjectHeader *NewMeshObject(int32_t pointCount, int32_t faceCount, double *points, int32_t *faces);
// CreateMeshObject with the record's fields.
ObjectHeader *NewMeshObjectFromRecord(const MeshArrays *arrays);
// The mesh record of a mesh header; null for any other header.
MeshObject *MeshOf(ObjectHeader *h);
// Registers the class (MeshObjectClassId) with its slots.  Returns 1; 0
// when the class cannot be registered.
int32_t InitMeshClass(void);
// The 25 slots of the class, in slot order (the name is not set).
void FillMeshClass(ObjectClass *c);

// ---- Normals and edge utilities ----

// Unit normals of the faces from their first three corners; (0, 0, 0) for
// a degenerate face.
void MeshFaceNormals(int32_t faceCount, const double *points, const int32_t *faces,
                     double *faceNormals);
// Each point's normal: the unit sum of its faces' normals ((0, 0, 0) when
// the sum is zero).
void MeshVertexNormals(int32_t pointCount, int32_t faceCount, const int32_t *faces,
                       const double *faceNormals, double *vertexNormals);
// Turns every face over: a quadrangle (a, b, c, d) becomes (a, d, c, b), a
// triangle (a, b, c, c) becomes (a, c, b, b).
void ReverseMeshFaces(int32_t faceCount, int32_t *faces);
// Maps the point in place and, when n is given, its normal as the unit
// vector from the mapped point to the mapped point one normal away (the
// old normal is kept where the two coincide).
void MapMeshPointAndNormal(double *p, double *n, PointMapFunction map, void *context);
// Fills the mesh's unique edges (point by point, chain order).  Returns 1;
// 0 when memory runs out (the mesh keeps no edge list).
int32_t BuildUniqueMeshEdges(MeshObject *m);
// The face count when every index lies in 0..pointCount-1, else 0.
int32_t CheckFaceIndices(int32_t pointCount, int32_t faceCount, const int32_t *faces);
// One edge of a mesh in BuildMeshEdgeList's numbering: its higher end, the
// face and side running up from its lower end, and the face and side
// running down that paired with it (-1, -1 when none did).  named2 is 1
// when the second face's side names this edge in BuildMeshEdgeList's
// face table (a side running down pairs with every free edge of its two
// ends; the last of them is named).
struct MeshEdgeRecord {
  int32_t higher;
  int32_t face, face2;
  int8_t side, side2;
  int8_t named2;
};
// The edges of the mesh as records in edge order, with lowerStart[p] ..
// lowerStart[p + 1] - 1 the edges whose lower end is p (pointCount + 1
// entries).  Returns 1 with two new arrays; 0 when memory runs out
// (nothing allocated).
int32_t BuildMeshEdgeRecords(int32_t pointCount, int32_t faceCount, const int32_t *faces, int32_t *edgeCount,
                             MeshEdgeRecord **records, int32_t **lowerStart);
// The same in two steps into the caller's memory: the edge count, with
// lowerStart (pointCount + 1 entries, zero on entry) summed; then the
// records (that many), cursor being room for pointCount numbers.
int32_t CountMeshEdgeRecords(int32_t pointCount, int32_t faceCount, const int32_t *faces, int32_t *lowerStart);
void FillMeshEdgeRecords(int32_t pointCount, int32_t faceCount, const int32_t *faces, const int32_t *lowerStart,
                         int32_t *cursor, MeshEdgeRecord *records);
// The edge list of a mesh with both face tables (see the source for the
// numbering).  Returns 1 with four new arrays; 0 when memory runs out
// (nothing allocated).
int32_t BuildMeshEdgeList(int32_t pointCount, int32_t faceCount, const int32_t *faces,
                          int32_t *edgeCount, int32_t **edges, int32_t **faceEdges,
                          int32_t **edgeFaces);
// For every point the faces that use it, or null when memory runs out;
// FreeVertexFaceLists frees it.
VertexFaceList *BuildVertexFaceLists(const RenderMeshInfo *mesh);
void FreeVertexFaceLists(VertexFaceList *lists, int32_t pointCount);

// ---- Mesh slots ----

int32_t MeshObjectFree(ObjectHeader *h);
int32_t MeshObjectCanTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t kind,
                               int32_t mirror);
int32_t MeshObjectTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t kind,
                            int32_t mirror);
// An older scene chunk: u32 n, u32 m, n points, m faces of 4 u32; null
// with "mesh chunk is empty\n", "found an empty mesh.. not parsing\n",
// "error - incorrect chunksize for a mesh entity:\n" (and the sizes) or
// "Not enough memory to parse chunk\n".
ObjectHeader *MeshObjectReadChunk(ObjectHeader *h, const uint8_t *chunk, size_t size);
int32_t MeshObjectGetEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count);
int32_t MeshObjectPutEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count);

// ---- Control-point commands ----

int32_t PointsOnCommand(void);
int32_t PointsOffCommand(void);
int32_t HidePointsCommand(void);
int32_t ShowPointsCommand(void);

// ---- Spotlights ----

// A new spotlight header on no list; null when memory runs out.  A negative
// height is stored positive with the x axis reversed.
ObjectHeader *NewSpotlightObject(const ConeRecord *cone);
// A spotlight from the twelve doubles of its stored form: origin, x axis,
// y axis, radius, height, hotspot.  Null when memory runs out.
ObjectHeader *NewSpotlightFromValues(const double v[12]);
SpotlightObject *SpotlightOf(ObjectHeader *h);
// Registers the class (SpotlightObjectClassId).  Returns 1; 0 on failure.
int32_t InitSpotlightClass(void);
void FillSpotlightClass(ObjectClass *c);
// Draws the viewport's segments of the spotlight into the raster.
void DrawSpotlightLines(ObjectHeader *h, Viewport *vp);
// An older scene chunk of 96 bytes (cone and hotspot); null with "Bogus
// Spotlight Chunk\n" for any other size.
ObjectHeader *SpotlightObjectReadChunk(ObjectHeader *h, const uint8_t *chunk, size_t size);
// SetHotspot: every selected spotlight gets the number asked.  1; 0 when
// cancelled.
int32_t SetHotspotCommand(void);

// ---- Points ----

// A new point header on no list; null when memory runs out.
ObjectHeader *NewPointHeader(const double p[3]);
PointObject *PointOf(ObjectHeader *h);
// The point's kernel stand-in at its current location (see pickPoint);
// null for another class or when memory runs out.
AG_POINT *PointObjectKernelPoint(ObjectHeader *h);
// Registers the class (PointObjectClassId).  Returns 1; 0 on failure.
int32_t InitPointClass(void);
void FillPointClass(ObjectClass *c);
int32_t PointObjectDrawSelected(ObjectHeader *h, Viewport *vp, InterruptFunction interrupt);
int32_t PointObjectGetScreenRect(ObjectHeader *h, Viewport *vp, double rect[4]);
// An older scene chunk of 24 bytes; null with "Bogus Point Chunk!\n" for
// any other size.
ObjectHeader *PointObjectReadChunk(ObjectHeader *h, const uint8_t *chunk, size_t size);
// The arrow of a point's "ZtAnnotateArrow" value (a vector of 3 doubles)
// from the point to the point plus the vector, on the window's DC for
// target DRAW_WINDOW, else in the frame buffer; nothing for another class
// or a value shorter than ANNOTATE_ARROW_MIN_BYTES.
void DrawAnnotateArrow(ObjectHeader *h, Viewport *vp, int32_t target, double size);
// Point: one picked point becomes a point object.  1; 0 when cancelled.
int32_t PointCommand(void);

// ---- Selection by class and delete ----

int32_t SelectConnectedCommand(void);
int32_t SelMeshCommand(void);
int32_t SelPointCommand(void);
int32_t SelCurveCommand(void);
int32_t SelSurfaceCommand(void);
int32_t SelSolidCommand(void);
int32_t SelLightCommand(void);
int32_t DeleteCommand(void);
int32_t DeleteAllCommand(void);

// The zoom window's box: grows box by what of the object lies in the
// window rectangle p0..p1 of vp (smaller and larger corner, window pixels,
// bounds included): a kernel object's drawn pieces and shown points, a
// point object's point, a mesh's shown visible points.  Returns 1 when
// anything grew it, else 0.  The edges of meshes and spotlights, which need
// clipping against the rectangle's side planes, are not counted yet.
int32_t ObjectBoxInWindowRect(ObjectHeader *h, Viewport *vp, const double p0[2], const double p1[2],
                              BoundingBox *box);

#endif
