// object.h: the document's objects: the header every object begins with,
// the object classes with their 25 operation slots, the model list and the
// list of headers held by undo, the document operations every command uses
// (create, delete, free, draw in every viewport), the per-object selection
// operations, and the hooks through which the document reaches the
// viewports of the display layer above it.
#ifndef ZT_DOCUMENT_OBJECT_H
#define ZT_DOCUMENT_OBJECT_H

#include <stddef.h>
#include <stdint.h>

#include "document/document_const.h"

// Records of the layers above, seen here only through pointers.
struct Viewport;
struct BoundingBox;
struct PlaneFrame;
struct RenderMeshInfo;
struct ObjectUserData;

// The common head of every document object.  Classes continue it with
// their own fields (the header is the first member of their record).
typedef struct ObjectHeader {
  struct ObjectHeader *next;         // next (older) header of its list, or null
  struct ObjectHeader *prev;         // previous (newer) header; null at the head
  char *spareText;                   // owned text, freed with the header
  char *textureFile;                 // owned texture bitmap file name, or null
  char *bumpFile;                    // owned bump-map file name, or null
  struct ObjectUserData *userData;   // head of the user-data list, or null
  uint32_t transparency;             // 0 after creation
  uint16_t classId;                  // index into g_ObjectClasses
  int32_t layer;                     // index into LayerTable; out of range counts as 0
  uint8_t color[3];                  // red, green, blue; 255, 255, 255 after creation
  uint8_t shine;                     // 0 after creation
  uint32_t flags;                    // HEADER_SELECTED, HEADER_IN_UNDO
  void *objectData;                  // the class's own data
  // Entries naming the header in the records of the undo and redo stacks:
  // freeing a header no filed record names walks no record.
  int32_t undoRefs;
} ObjectHeader;

// An object's render mesh as its GetRenderMesh slot hands it out: arrays
// owned by the object, valid while it lives.
struct RenderMeshInfo {
  double *points;         // 3 doubles per point
  int32_t *faces;         // 4 indices per face; a triangle repeats its third
  int32_t pointCount;
  int32_t faceCount;
  double *faceNormals;    // 3 doubles per face
  double *vertexNormals;  // 3 doubles per point, or null
  double *textureCoords;  // 2 doubles per point, or null
};

// Interrupt function of the long drawing slots: nonzero asks them to stop.
typedef int32_t (*InterruptFunction)(void);
// Maps the point in (3 doubles) to out (3 doubles, may be in) with the
// mapping context.
typedef void (*PointMapFunction)(const double *in, double *out, void *context);

// Transform kinds given to CanTransform and Transform.
#define TRANSFORM_DEFORM 0   // bend, twist, taper, flow, sculpt
#define TRANSFORM_RIGID 1    // move, copy, rotate, scale, mirror, align, drag
#define TRANSFORM_SHEAR 2    // shear and projection

// One object class: its name and the 25 operation slots, in slot order.
// Every slot of a registered class is filled.
typedef struct ObjectClass {
  char *name;  // owned buffer of OBJECT_CLASS_NAME_SIZE characters
  // 1 Unhooks the header from its list, frees its class data, its object
  // and the header itself; 1.
  int32_t (*Free)(ObjectHeader *h);
  // 2 Frees the display data the object keeps for the viewport; 1.
  int32_t (*DropViewportData)(ObjectHeader *h, struct Viewport *vp);
  // 3 Removes the selected parts; 1 when the whole header must now be
  // deleted, 0 when it stays.
  int32_t (*DeleteSelected)(ObjectHeader *h);
  // 4 A new header with a copy of the object and its attributes, on no
  // list; null on failure.
  ObjectHeader *(*Duplicate)(ObjectHeader *h);
  // 5 Empties the display lists for the viewport, keeping their memory; 1.
  int32_t (*ResetDisplay)(ObjectHeader *h, struct Viewport *vp);
  // 6 Rebuilds the display lists for the viewport; 1, 0 on failure.
  int32_t (*Regenerate)(ObjectHeader *h, struct Viewport *vp);
  // 7 Draws the unselected parts in their layer's colour; 1, 0 when the
  // interrupt function (may be null) asked to stop.
  int32_t (*DrawNormal)(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt);
  // 8 Draws the selected parts in the selection colour; 1, 0 when
  // interrupted.
  int32_t (*DrawSelected)(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt);
  // 9 Draws the object through the mapping with screen calls while it is
  // dragged; 1, 0 when interrupted.
  int32_t (*DynamicDraw)(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt,
                         PointMapFunction map, void *context, int32_t whole, void *extra);
  // 10 The world box, marked valid; 1.
  int32_t (*GetBox)(ObjectHeader *h, struct BoundingBox *box);
  // 11 The screen rectangle (left, top, right, bottom); 1, 0 when the
  // object has no display list in the viewport.
  int32_t (*GetScreenRect)(ObjectHeader *h, struct Viewport *vp, double rect[4]);
  // 12 1 when Transform with these arguments would act on the object.
  int32_t (*CanTransform)(ObjectHeader *h, PointMapFunction map, void *context, int32_t kind,
                          int32_t mirror);
  // 13 Maps the object in place; 1, 0 when it cannot.
  int32_t (*Transform)(ObjectHeader *h, PointMapFunction map, void *context, int32_t kind,
                       int32_t mirror);
  // 14 A new header from a class chunk of an old scene file (size bytes
  // at chunk, taken as untrusted); null on failure.
  ObjectHeader *(*ReadChunk)(ObjectHeader *h, const uint8_t *chunk, size_t size);
  // 15 The plane of a planar object; 1, 0 when it is not planar.
  int32_t (*GetPlane)(ObjectHeader *h, struct PlaneFrame *plane);
  // 16 The object's render mesh; 1, 0 when it has none.
  int32_t (*GetRenderMesh)(ObjectHeader *h, struct RenderMeshInfo *mesh);
  // 17 Turns control points on; nonzero when it did.
  int32_t (*PointsOn)(ObjectHeader *h);
  // 18 Turns them off; 1.
  int32_t (*PointsOff)(ObjectHeader *h);
  // 19 Nonzero when control points are shown.
  int32_t (*PointsAreOn)(ObjectHeader *h);
  // 20 New copies of the editable points (3 doubles each) and their
  // selection flags (one byte each) and their count (each address may be
  // null); nonzero when points are on.
  int32_t (*GetEditPoints)(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count);
  // 21 Takes the flags back, frees both arrays, nulls the addresses, sets
  // the count to 0; 1.
  int32_t (*PutEditPoints)(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count);
  // 22 Marks the object selected; 0 when the class refuses.
  int32_t (*Select)(ObjectHeader *h);
  // 23 Clears the selection (with points on, only the point selection); 1.
  int32_t (*Unselect)(ObjectHeader *h);
  // 24 1 when the object lies within radius of the window point, with the
  // distance (may be null); else 0.
  int32_t (*PickAtPoint)(ObjectHeader *h, struct Viewport *vp, const double point[2],
                         double radius, double *distance);
  // 25 1 when a drawn segment crosses or lies in the rectangle of the two
  // window corners; else 0.
  int32_t (*PickInRect)(ObjectHeader *h, struct Viewport *vp, const double corner0[2],
                        const double corner1[2]);
} ObjectClass;

// The class table (OBJECT_CLASS_TABLE_SIZE records indexed by class id)
// and the number of ids handed out.
extern ObjectClass *g_ObjectClasses;
extern int32_t g_ObjectClassCount;
// Class ids of the product classes, -1 until they register.
extern int32_t MeshObjectClassId;
extern int32_t AgObjectClassId;
extern int32_t SpotlightObjectClassId;
extern int32_t PointObjectClassId;

// Head of the model list (newest first) and of the list of headers held
// only by undo and redo records.
extern ObjectHeader *FirstHeader;
extern ObjectHeader *UndoHeader;

// ---- Class table ----

// Allocates the zeroed table of OBJECT_CLASS_TABLE_SIZE records.  Returns 1;
// 0 when the allocation fails (the table stays null).
int32_t AllocObjectClassTable(void);
// The next class id (0, 1, 2, ...).  Returns -1 when no table exists or
// all OBJECT_CLASS_TABLE_SIZE ids are handed out: nothing is counted then.
int32_t NewObjectClassId(void);
// Registers a class: takes NewObjectClassId, stores it in *idGlobal, gives
// the record a 64-character buffer holding name and copies the 25 slots of
// slots (whose name is ignored).  Returns the id; -1 when NewObjectClassId
// refuses, name is empty or longer than 63 characters, a slot of slots is
// null, or the name buffer cannot be allocated (*idGlobal is then -1 and no
// id is used up).
int32_t RegisterObjectClass(const char *name, const ObjectClass *slots, int32_t *idGlobal);
// The id of the registered class whose name equals name ignoring case; -1
// when none does (or name is null).
int32_t FindObjectClass(const char *name);
// The class record of a header; null when the header is null or its class
// id names no registered class.
const ObjectClass *HeaderClass(const ObjectHeader *h);
// Frees every class name and the table; the count becomes 0.
void FreeObjectClasses(void);

// ---- Headers and lists ----

// Sets the fields a new header starts with: no links, texts or user data,
// transparency 0, the class id, the current layer, colour 255, 255, 255,
// shine 0, no flags, the object data given.
void InitHeader(ObjectHeader *h, int32_t classId, void *objectData);
// Links the header at the head of FirstHeader.  A header whose next or prev
// is set is refused with "Error - hookup object - prev or next is not
// NULL\n" and nothing changes.  Null is ignored.
void HookupHeader(ObjectHeader *h);
// Unlinks the header from UndoHeader (flag HEADER_IN_UNDO set) or
// FirstHeader and nulls both links.  Null is ignored.
void UnhookHeader(ObjectHeader *h);

// Adds a new object within the running command: links it (HookupHeader)
// and appends it to the created list of g_CurrentUndo.  A linked header
// first gets the message box "Error - CreateHeader - next or prev != NULL";
// a header the list already names gets "Same Header Created twice in one
// command!" and is not appended again.  Draws nothing.
void CreateHeader(ObjectHeader *h);
// Removes an object within the running command: UnhookHeader, AddUndoHeader
// and an entry in the deleted list of g_CurrentUndo.  A header the list
// already names gets the message box "Same Header Deleted twice in one
// command!" and stays where it is.  Null is ignored.
void DeleteHeader(ObjectHeader *h);
// CreateHeader, DrawObjectInViewports, DrawObjectOverlays, then the
// viewports are blitted.  Null is ignored.
void AddObjectToDocument(ObjectHeader *h);
// Destroys a header for good: its texts and user data, then the class's
// Free slot; every reference held by the records of the undo and redo
// stacks and by g_CurrentUndo becomes null.  Null is ignored.
void FreeHeader(ObjectHeader *h);
// FreeHeader on the head of FirstHeader until the model is empty.
void FreeAllHeaders(void);
// The class's Duplicate slot; null for a null header or on failure.
ObjectHeader *DuplicateObject(ObjectHeader *h);
// The class's Regenerate slot in every viewport that is not hidden.
void DrawObjectInViewports(ObjectHeader *h);
// The class's DrawNormal and DrawSelected slots (no interrupt function) in
// every viewport that is not hidden; the caller blits.
void DrawObjectOverlays(ObjectHeader *h);
// The two operations above for every selected header of the model.
void DrawSelectedInViewports(void);
void DrawSelectedObjectOverlays(void);
// The class's PointsAreOn and PointsOff slots; 0 for a null header.
int32_t ObjectPointsAreOn(ObjectHeader *h);
int32_t ObjectPointsOff(ObjectHeader *h);
// The class's PointsOn slot; when it returns nonzero the header is marked
// selected.  Returns the slot's result (0 for a null header).
int32_t ObjectPointsOn(ObjectHeader *h);

// ---- Per-object selection ----

// The class's Unselect slot, then DrawObjectOverlays.  Returns the slot's
// result; 0 for a null header.
int32_t UnselectObject(ObjectHeader *h);
// Unselect and DrawObjectOverlays on every selected header of the model.
// Returns 1 when any was selected, else 0.  No blit.
int32_t UnselectAllObjects(void);
// UnselectAllObjects; when it returned 1 and flush is set, the viewports
// are flushed.  Returns UnselectAllObjects' result.
int32_t UnselectAllObjectsAndFlush(int32_t flush);
// -1 when the object's points are not shown (or h is null); otherwise the
// number of selected points.
int32_t CountSelectedPoints(ObjectHeader *h);
// A pick's header and point index: with the object's points shown, sets
// (clears) the flag of that point; otherwise selects (unselects) the
// object.  Then DrawObjectOverlays.  Returns 1; 0 when h is null, the
// point index lies outside the object's points, or the class refuses the
// selection.
int32_t SelectObjectPoint(ObjectHeader *h, int32_t pointIndex);
int32_t UnselectObjectPoint(ObjectHeader *h, int32_t pointIndex);

// ---- The viewports above ----

// What the document asks of the viewports of the display layer.  The
// display layer fills the members it has; each is null-checked, so that
// with no viewports the document still works (and draws nothing).
typedef struct DOCUMENT_VIEWPORTS {
  struct Viewport *(*first)(void);                   // the head of the viewport list
  struct Viewport *(*next)(struct Viewport *vp);     // the viewport after vp, or null
  int32_t (*is_hidden)(struct Viewport *vp);         // 1 when vp is hidden
  void (*redraw_all)(void);                          // redraw every viewport
  void (*flush_all)(void);                           // show every frame buffer
  void (*blit_all)(void);                            // prepare and blit every viewport
  void (*activate_any)(void);                        // make one active when none is
  int32_t (*palette_index)(int32_t r, int32_t g, int32_t b);  // nearest palette index
} DOCUMENT_VIEWPORTS;
extern DOCUMENT_VIEWPORTS g_DocumentViewports;

// What the undo list asks of the kernel-object class above: a header that
// goes to the undo list drops its cached mesh and Bezier lists, and one
// that comes back rebuilds them.  Null members are skipped.
typedef struct DOCUMENT_KERNEL_OBJECTS {
  void (*to_undo)(ObjectHeader *h);
  void (*from_undo)(ObjectHeader *h);
} DOCUMENT_KERNEL_OBJECTS;
extern DOCUMENT_KERNEL_OBJECTS g_DocumentKernelObjects;

// ---- User data ----

// One named binary value of an object.
typedef struct ObjectUserData {
  struct ObjectUserData *next;  // next node, or null
  char *key;                    // owned copy of the key
  uint32_t size;                // bytes of the value
  void *value;                  // owned value bytes, or null
} ObjectUserData;

// The node whose key equals key ignoring case; null when none (or h or key
// is null).
ObjectUserData *FindUserData(ObjectHeader *h, const char *key);
// The node of the key; a new zeroed node with a copy of the key at the head
// of the list when there is none.  Null when h or key is null or memory
// fails.
ObjectUserData *FindOrAddUserData(ObjectHeader *h, const char *key);
// Unlinks the node when it is in the header's list and frees it with its
// key and value; anything else is left alone.
void RemoveUserData(ObjectHeader *h, ObjectUserData *node);
// Frees every node with its key and value and nulls the head.
void FreeUserData(ObjectHeader *h);
// Sets the node's value to a copy of size bytes (freeing the old value).
// Returns 1; 0 when memory fails (the old value stays).
int32_t SetUserDataValue(ObjectUserData *node, const void *value, uint32_t size);

// ---- File names ----

// 1 when the file can be opened for binary reading, else 0.
int32_t FileExists(const char *name);
// Writes the absolute path of name into buffer (FILE_NAME_BUFFER_SIZE
// characters).  Returns buffer; null when name is null or empty, the path
// cannot be made absolute, or it does not fit.
char *CopyFileName(const char *name, char *buffer);

#endif
