// ag_object.h: kernel objects as document objects.  The object class
// "ag_object" (its header tail, its 25 slots and the ways commands add
// kernel objects to the model), the tree of hanger records with their
// Bezier lists that every kernel object carries for drawing and picking,
// the in-house curve and surface records with their conversions to and
// from kernel objects, the class's commands and the kernel object files.
#ifndef ZT_DISPLAY_AG_OBJECT_H
#define ZT_DISPLAY_AG_OBJECT_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "display/display_list.h"
#include "display/vec_math.h"
#include "document/object.h"
#include "shell/list.h"

// ---- Constants ----

// The class name.
#define AG_OBJECT_CLASS_NAME "ag_object"
// Deepest nesting of open records while a tree is built: entry 0 of the
// node stack means "no parent", so at most AG_NODE_STACK_SIZE - 1 records
// are open at once.
constexpr int32_t AG_NODE_STACK_SIZE = 6;
// A full Bezier list grows by this many pieces.
constexpr int32_t BEZLIST_GROWTH = 5000;
// The kernel's fixed distance and parameter tolerances the application
// compares with.
constexpr double AG_DISTANCE_TOL = 1e-6;
constexpr double AG_PARAMETER_TOL = 1e-10;
// Angle tolerance handed to the kernel at start-up, in degrees.
constexpr double AG_START_ANGLE_TOL = 1.5;
// Screen flatness of regenerated Bezier pieces, in pixels.
constexpr double REGEN_PIXEL_TOLERANCE = 0.5;
// Regeneration asks for pending input every so many pieces; drawing every
// so many segments.
constexpr int32_t REGEN_POLL_PIECES = 100;
constexpr int32_t DRAW_POLL_SEGMENTS = 500;
// Initial room of a record's display list.
constexpr int32_t REGEN_LIST_LINES = 100;
// Side edges of a deformed face are rebuilt within this tolerance.
constexpr double SIDE_EDGE_TOL = 0.01;
// Render-mesh requests: the two settings and the face budgets.
constexpr double RENDER_MESH_ANGLE = 20.0;
constexpr double RENDER_MESH_SECOND = 4.0;
constexpr int32_t RENDER_MESH_FACE_BUDGET = 20000;
constexpr int32_t RENDER_MESH_FACES_PER_FACE = 2000;
// Closed point lists: first and last point equal within this per
// coordinate.
constexpr double POINTS_CLOSE_LOOSE_TOL = 1e-4;
// Equal points of a degenerate line spline, per coordinate.
constexpr double POINTS_EQUAL_TOL = 1e-10;
// Lengths of the NURBS form are integrated to this tolerance.
constexpr double CURVE_LENGTH_TOL = 1e-6;
// Frames nearer than this to a curve's start take the start frame.
constexpr double CURVE_FRAME_START_GAP = 0.001;
constexpr double NURBS_FRAME_START_GAP = 1e-5;
// Curves meet within twice the distance tolerance.
constexpr double INTERSECT_CURVE_EPS = 2.0 * AG_DISTANCE_TOL;

// ---- Records ----

// The header of a kernel object: the common header and the class's tail.
struct AgObjectHeader {
  ObjectHeader header;  // first: the class reaches the tail from it
  int32_t isoDensity;   // constant-parameter curves per span on its faces
  double *meshPoints;
  double *meshVertexNormals;
  double *meshTextureCoords;
  int32_t *meshFaces;
  double *meshFaceNormals;
  int32_t meshPointCount;
  int32_t meshFaceCount;
};

// One list of drawable pieces: three-dimensional rational Bezier pieces
// with homogeneous control points.
struct BezierList {
  AF_BEZIER *pieces;
  int32_t count;
  int32_t capacity;
};

// One node of the tree a kernel object carries: the top object, and under
// it every shell, face, trimmed edge and edge curve.
struct HangerRecord {
  ObjectHeader *header;  // the owning header (the same in every record)
  HangerRecord *parent;  // null for the top record
  HangerRecord *child;   // first child
  HangerRecord *next;    // next sibling
  HangerRecord *prev;    // previous sibling
  HangerRecord *twin;    // a trimmed edge's twin's record (mutual), or null
  AG_OB *object;         // the kernel object; its mbk_hanger leads back here
  BezierList bezlist;    // the node's drawable pieces
  DisplayList *lists;    // one display list per viewport
  uint32_t selection;    // 0 unselected, else a nonzero mark
  int32_t pointsMode;    // 0 none, 1 control points, 2 Greville points (top record)
  int32_t faceDirection;  // nonzero while a face's direction arrows show
  int32_t edgeDirection;  // nonzero while a trimmed edge's arrows show
  // Point-editing data, owned by the points mode.
  int32_t pointCount;
  double **pointPointers;
  double *pointWork;
  uint8_t *pointSelected;
  uint8_t *pointHidden;
  void *pointExtra;
  AF_NURB nurbsCurve;
  AF_NURB_SRF nurbsSurface;
  double *surfacePoints;
};

// The control-point editor of the render layer, installed at its
// start-up and kept to the end (objects freed at shutdown still let go of
// their points through it): the class's slots call it for objects that
// show their points.  Null members (before start-up) do nothing.
struct AgPointEditor {
  // Switches the point display of a top-level curve or face (0 none, 1
  // control points, 2 Greville points of curves).
  void (*setPointsMode)(AG_OB *ob, int32_t mode);
  // Draws the shown points (and control polygon) into vp's raster.
  void (*drawControlPolygon)(AG_OB *ob, Viewport *vp);
  // Drag preview of the selected points: 1, or 0 without point state.
  int32_t (*drawObjectPoints)(AG_OB *ob, Viewport *vp, PointMapFunction map, void *data,
                              InterruptFunction interrupt);
  // Maps the selected points and rebuilds the geometry.
  void (*transformSelectedPoints)(AG_OB *ob, PointMapFunction map, void *data);
  // The dynamic shading switch.
  int32_t (*isDynamicShading)(void);
  // The in-house surface copy brought up to date from the edited points.
  void (*buildControlPointGrid)(AF_NURB_SRF *target, AG_SURFACE *srf, const double *points,
                                int32_t count);
};
extern AgPointEditor g_AgPointEditor;

// ---- Class globals ----

// Constant-parameter density for new objects (1 at start, "cp").
extern int32_t g_IsoDensity;
// The "setcheck" flag (0 at start); only its messages show it.
extern int32_t g_AgCheckFlag;
// The old mesher's settings.
extern double g_OldMeshChordRatio;   // maximum edge height / chord length
extern double g_OldMeshSecond;       // the second tolerance handed on
extern double g_OldMeshEdgeLength;   // maximum edge chord length (fraction of the box)
extern int32_t g_OldMeshCount;       // the refinement count
// 1 while a merge runs: objects read then are recorded in the running
// command, so that one Undo removes them.
extern int32_t g_ReadIntoUndo;

// ---- Class set-up ----

// Registers the class (AgObjectClassId), starts the kernel with its print
// hook, visit hooks and tolerances and registers the class's commands.
// Returns 1; 0 when the class cannot be registered.
int32_t InitAgObjectClass(void);
// The 25 slots of the class, in slot order (the name is not set).
void FillAgObjectClass(ObjectClass *c);
// The kernel's print hook: the text to the console.  Returns its length.
int KernelPrintCallback(const char *text);

// ---- Making and adding objects (each consumes the kernel object) ----

// Normalises the object to an AG_CURVE (3-D, one span per piece), an
// AG_FACE or an AG_SHELL and makes a header for it on no list.  Returns the
// header; null for null input; null with "NewAgObject(): Couldn't convert
// input object: %s\n" for a class that cannot be converted (the caller
// keeps it) or a failed conversion of a spline, surface or shell (the
// input is deleted all the same); null when memory or the tree fails ("Not
// enough memory to create object\n", "Failed to create object...\n"; the
// object is deleted).
ObjectHeader *NewAgObject(AG_OB *ob);
// NewAgObject without turning anything outward: a shell of several faces
// gets its outer flag recomputed but keeps its faces' sides (an inward
// closed shell stays inward), and a lone face keeps its normal.
ObjectHeader *NewAgObjectAsGiven(AG_OB *ob);
// Builds the tree of ob under the header and stores the current iso
// density in it.  Returns 1; 0 for a null argument, a header that already
// holds an object (message box "New header has object attached") or when
// the tree cannot be built (nothing is left of it).
int32_t AttachAgObject(ObjectHeader *h, AG_OB *ob);
// NewAgObject, then AddObjectToDocument.  Returns 1; 0 for null or when
// NewAgObject fails.
int32_t AddAgObject(AG_OB *ob);
// AddAgObject of the kernel form of the record (the record stays the
// caller's).  Returns 1; 0 when the conversion or the add fails.
int32_t AddNurbsCurve(const AF_NURB *curve);
int32_t AddNurbsSurface(const AF_NURB_SRF *surface);
// A header for newOb with oldOb's attributes; oldOb leaves the model
// (RemoveObjectFromModel), the new header is created and regenerated (the
// caller blits).  Returns 1; 0 when either is null or NewAgObject fails.
int32_t AddAgObjectWithAttributes(AG_OB *oldOb, AG_OB *newOb);
// DeleteHeader of a top-level object's header and *ob nulled.  Returns 1;
// 0 (nothing changes) when the object has no record or is not top level.
int32_t DeleteAgObjectHeader(AG_OB **ob);

// ---- Attribute operations ----

// The header owning the object; null without object or record.
ObjectHeader *GetAgObjectHeader(AG_OB *ob);
// The kernel object of a kernel-object header with a top record, else null.
AG_OB *GetHeaderAgObject(ObjectHeader *h);
// The tail of a kernel-object header, else null.
AgObjectHeader *AgHeader(ObjectHeader *h);
// The top record of a kernel-object header, else null.
HangerRecord *AgTopRecord(ObjectHeader *h);
// 1 when the object has a record without parent, else 0.
int32_t IsTopLevelAgObject(AG_OB *ob);
// When the first object shows its points, the second gets the same mode,
// is regenerated in every viewport and marked selected.  Returns the mode;
// 0 when the first has none.
int32_t CopyAgObjectPointsMode(AG_OB *from, AG_OB *to);
// Copies the points mode, layer, texture and bump names, transparency,
// colour and shine when both objects have headers.
void CopyAgObjectAttributes(AG_OB *from, AG_OB *to);
// Maps every control point of the object in place (rational points in
// plain coordinates) and brings boxes and caches up to date.
void MapAgObjectPoints(AG_OB *ob, PointMapFunction map, void *context);
// Maps the object from one frame (origin, x axis, y axis: 9 doubles) to
// the other: a point's distances to the source frame's planes become its
// coordinates along the target frame.
void TransformAgObjectBetweenFrames(AG_OB *ob, const double source[9], const double target[9]);

// Frees the five arrays of the cached render mesh and zeroes the counts.
void FreeAgRenderMesh(AgObjectHeader *a);

// ---- Slots (also called directly) ----

int32_t AgObjectFree(ObjectHeader *h);
int32_t AgObjectDropViewportData(ObjectHeader *h, struct Viewport *vp);
int32_t AgObjectDeleteSelected(ObjectHeader *h);
ObjectHeader *AgObjectDuplicate(ObjectHeader *h);
int32_t AgObjectResetDisplay(ObjectHeader *h, struct Viewport *vp);
// 1; 0 with "regenobject returned FALSE\n" when regeneration fails.
int32_t AgObjectRegenerate(ObjectHeader *h, struct Viewport *vp);
int32_t AgObjectDrawNormal(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt);
int32_t AgObjectDrawSelected(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt);
int32_t AgObjectDynamicDraw(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt,
                            PointMapFunction map, void *context, int32_t whole, void *extra);
int32_t AgObjectGetBox(ObjectHeader *h, struct BoundingBox *box);
int32_t AgObjectGetScreenRect(ObjectHeader *h, struct Viewport *vp, double rect[4]);
// 0 for a null header or one without record; 0 for a shell under a
// deformation (kind 0); otherwise 1.
int32_t AgObjectCanTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t kind,
                             int32_t mirror);
int32_t AgObjectTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t kind,
                          int32_t mirror);
// A header of the object the chunk holds (at most size bytes are read);
// null with "error reading databuffer\n" when none can be read.
ObjectHeader *AgObjectReadChunk(ObjectHeader *h, const uint8_t *chunk, size_t size);
int32_t AgObjectGetPlane(ObjectHeader *h, struct PlaneFrame *plane);
// 0 for curves; the cached mesh when there is one; otherwise the object
// is meshed (MeshKernelObject) into the cache; 0 when that fails.
int32_t AgObjectGetRenderMesh(ObjectHeader *h, struct RenderMeshInfo *mesh);
int32_t AgObjectPointsOn(ObjectHeader *h);
int32_t AgObjectPointsOff(ObjectHeader *h);
int32_t AgObjectPointsAreOn(ObjectHeader *h);
int32_t AgObjectGetEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count);
int32_t AgObjectPutEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count);
int32_t AgObjectSelect(ObjectHeader *h);
int32_t AgObjectUnselect(ObjectHeader *h);
int32_t AgObjectPickAtPoint(ObjectHeader *h, struct Viewport *vp, const double point[2],
                            double radius, double *distance);
int32_t AgObjectPickInRect(ObjectHeader *h, struct Viewport *vp, const double corner0[2],
                           const double corner1[2]);

// ---- Hanger trees and Bezier lists ----

// Installs the display visit hooks of shells, faces, trimmed edges,
// splines and curves and the kernel's Bezier-span callback.
void InstallHangerCallbacks(void);
// Opens a record for the object under the record on top of the node
// stack (or as the current header's top record).  Returns 1; 0 with a
// message box: "Display with no object list" (no current header),
// "Malloc failed in DisplayStartObj ()", "Obj stack overflow in
// DisplayStartObj ()" (the record stays linked but is not pushed).
int32_t DisplayStartObj(AG_OB *ob);
// Closes the record on top of the stack.  Returns 1 when it belongs to the
// object; 0 when it does not; 0 with the message box "Obj stack underflow
// in DisplayStopObj()" when the stack is empty.
int32_t DisplayStopObj(AG_OB *ob);
// Sets the mutual twin links of the trimmed-edge records of the tree.
void LinkHangerTwins(HangerRecord *r);
// Frees the tree from r (siblings and children) with its Bezier and
// display lists; a record its object does not lead back to is reported
// ("Serious error - obj->agobject->mbk_hanger != obj").  Kernel objects
// are not touched.
void FreeHangerTree(HangerRecord *r);
// Links the records a model-file reader gave the object's parts into a
// tree and builds their Bezier lists.  Returns 1; 0 when the object has no
// record or its record no header.
int32_t FinishReadAgObject(AG_OB *ob);
// Rebuilds the Bezier lists of every curve and face record of the tree.
void RebuildDisplayTree(ObjectHeader *h);
// Frees the Bezier lists of every record of the tree.
void FreeDisplayTree(ObjectHeader *h);
// Prints the tree from r (records, Bezier lists, display lists).
void DumpHangerTree(HangerRecord *r);
// Sets the counts of b and allocates (dim + isRat) * order doubles.
// Returns 1; 0 when the allocation fails (cv null).
int32_t AllocBezier(AF_BEZIER *b, int32_t dim, int32_t isRat, int32_t order);
// Appends b (its control points are handed over).  Returns 1; 0 when the
// list cannot grow (nothing changes).
int32_t AddBezlistBezier(BezierList *list, const AF_BEZIER *b);
// Shrinks the capacity to the count; an empty list is freed and zeroed.
// Returns 1; 0 when shrinking failed (the list keeps its array).
int32_t CompactBezierList(BezierList *list);
// Frees every piece, the array, and zeroes the list.
void FreeBezierList(BezierList *list);
// Appends the curve's non-empty spans as rational 3-D pieces.  Returns 1;
// 0 for a null argument or when a piece cannot be stored ("AllocBezier
// failure\n" or "AddBezlistBezier failure\n").
int32_t CollectBezierSpans(BezierList *list, const AF_NURB *curve);
// Tessellates the piece to screen segments appended to the display list.
void TessellateBezierToScreen(DisplayList *dl, const AF_BEZIER *b, Viewport *vp,
                              const double xf[16], double tolerance);

// ---- Display, picks and selection of records ----

// Regenerates the subtree from r (siblings, children, r) for the viewport.
// Returns 1; 0 when a display list cannot be had ("Can't allocate display
// list\n").
int32_t regenobject(HangerRecord *r, Viewport *vp);
// Draws the records of the subtree whose (selection != 0) equals pass.
// Returns 1; 0 when interrupted.
int32_t DrawHangerTree(HangerRecord *r, Viewport *vp, InterruptFunction interrupt, int32_t pass);
// Draws one record's display list.  Returns 1 (also for a hidden viewport
// or layer); 0 when the record has no list in the viewport or the
// interrupt asked to stop.
int32_t DrawHangerDisplayList(HangerRecord *r, Viewport *vp, InterruptFunction interrupt);
// Sets bit 0 of the header's flags and every selection word of its tree.
void SetAgHeaderSelected(ObjectHeader *h, uint32_t value);
void SetHangerTreeSelection(HangerRecord *r, uint32_t value);
void SetFaceChildSelection(HangerRecord *r, uint32_t value);
void SetAgObjectSelection(AG_OB *ob, uint32_t value);
// Marks one piece of topology (boundary, trimmed edge, curve, face, shell)
// and redraws the records it changed in every viewport.
void SetAgTreeSelection(AG_OB *ob, uint32_t value);
void SelectAgTree(AG_OB *ob);
void UnselectAgTree(AG_OB *ob);
// Clears every selection word of every kernel object, redrawing what it
// clears.  Returns 1 when any was set, else 0.
int32_t UnhighlightAllAgObjects(void);
// The record's screen rectangle in the viewport.  Returns 1; 0 when it has
// no display list there.
int32_t GetHangerDisplayList(HangerRecord *r, Viewport *vp, ScreenRect *rect);

// ---- Object picks over the records ----

// A hit or candidate of a pick: the kernel object, the point found on it
// and the screen distance in pixels.
struct PickCandidate {
  AG_OB *object;
  double point[3];
  double distance;
};

// The raw hits around the raster point q within radius pixels: for every
// kernel object on a visible, thawed layer, each record whose display list
// has a segment within reach, with the point of its Bezier piece under the
// nearest segment.  *hits is made on first use (zeroed list) and emptied
// on later ones, its block kept; ListFree it when done.  A display list out
// of step with its pieces drops its hit with "Couldn't find a dline that
// was supposed to be there.\n".
void CollectPickHits(const double q[2], double radius, Viewport *vp, List *hits);
// 1 when x is of a kind of the mask (curve 1, trimmed edge 2, boundary 4,
// face 8, shell 16; 0 any), of the typed kind (0 any), not already
// selected unless allowSelected, and passes FilterAGObject with a nonzero
// attributes mask; else 0.
int32_t TopologyMatchesFilter(AG_OB *x, int32_t kinds, uint32_t attributes, int32_t typedKind,
                              int32_t allowSelected);
// 1 when the candidate's object is already listed (that entry then keeps
// the nearer distance with its point); 0 otherwise (nothing added).
int32_t MergePickCandidate(List *list, const PickCandidate *c);
// Lifts one hit into the candidates of the list (a curve hit offers its
// shell, face, twin face, boundary, trimmed edge or the curve itself).
void ResolvePickedTopology(List *list, const PickCandidate *hit, int32_t kinds, uint32_t attributes,
                           int32_t typedKind, int32_t allowSelected);
// The candidates around q sorted nearest first into *candidates (made or
// emptied as the hits are; ListFree it when done).  With GO_KIND_POINT in
// kinds, point objects whose marker lies within radius are candidates too.  Allocates nothing once
// the lists have grown.  Returns how many lead within PICK_TIE_PIXELS of the
// nearest (0 for none).
int32_t CollectPickCandidates(const double q[2], double radius, Viewport *vp, int32_t kinds,
                              uint32_t attributes, int32_t typedKind, int32_t allowSelected,
                              List *candidates);
// Frees the pick's scratch lists (at shutdown).
void FreeAgPickLists(void);
// The chooser between n objects ("ChooseObject" below 800 pixels of screen
// width, else "ChooseObjectBak").  Returns the index chosen; -1 for n < 1,
// no array, a chooser already running, or when cancelled.
int32_t ChooseObjectDialog(AG_OB **objects, int32_t n);
// Shows the current object's class and number and moves the highlight.
void UpdateChooseObjectDialog(HWND dlg, int32_t previous);
INT_PTR CALLBACK ChooseObjectDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// One click (GetPickRect) and the nearest curve (face) within 100 pixels:
// its kernel object; null when cancelled or none is near ("Couldn't find a
// curve there.\n", "Couldn't find a face there.\n").
AG_OB *PickCurveNear(void);
AG_OB *PickFaceNear(void);
// The record of the nearest curve (face: the face of the nearest record
// that is not a free curve) to the raster point within radius, other than
// excluded; null when none.
HangerRecord *FindNearestCurveInPickBox(const double q[2], double radius, Viewport *vp,
                                        HangerRecord *excluded);
HangerRecord *FindNearestFaceInPickBox(const double q[2], double radius, Viewport *vp,
                                       HangerRecord *excluded);

// ---- Object filter conditions ----

// The condition bits of FilterAGObject, by class (the pick's attributes).
enum : uint32_t {
  FILTER_CURVE_CLOSED = 0x1,
  FILTER_CURVE_OPEN = 0x2,
  FILTER_CURVE_PLANAR = 0x4,
  FILTER_CURVE_STRAIGHT = 0x8,
  FILTER_TEDGE_CURVE_BITS = 0xF0,  // the curve bits, shifted by 4
  FILTER_TEDGE_PCURVE_STRAIGHT = 0x100,
  FILTER_TEDGE_NAKED = 0x200,
  FILTER_TEDGE_MATED = 0x400,
  FILTER_TEDGE_CREASE = 0x800,
  FILTER_TEDGE_SMOOTH = 0x1000,
  FILTER_TEDGE_OWNS_CURVE = 0x2000,
  FILTER_BND_ANY = 0x4000,
  FILTER_BND_SELF_MATED = 0x8000,
  FILTER_BND_NO_NAKED = 0x10000,
  FILTER_BND_OUTER = 0x20000,
  FILTER_BND_INNER = 0x40000,
  FILTER_FACE_UNTRIMMED = 0x80000,
  FILTER_FACE_PLANAR = 0x100000,
  FILTER_FACE_IN_SHELL = 0x200000,
  FILTER_FACE_ALONE = 0x400000,
  FILTER_FACE_NOT_CLOSED = 0x800000,
  FILTER_FACE_CLOSED = 0x1000000,
  FILTER_SHELL_OPEN = 0x4000000,
  FILTER_SHELL_CLOSED = 0x8000000,
  FILTER_SHELL_ONE_FACE = 0x10000000,
  FILTER_TOP_LEVEL = 0x80000000u,
};

// 1 when the object meets every condition of the mask that applies to its
// class (the bits above); 0 otherwise, for null, and for any
// nonzero mask on other classes or on a trimmed edge with neither its own
// curve nor a twin.  Mask 0 passes every object.
int32_t FilterAGObject(uint32_t mask, AG_OB *ob);
// 1 when the curve, spline or trimmed edge's curve is a straight line
// within tol (at least AG_DISTANCE_TOL); 0 otherwise.
int32_t IsAGObjectStraight(AG_OB *ob, double tol);

// ---- Kernel objects drawn from their geometry ----

// The spline (each spline of the curve's ring) drawn with DrawNurbCurve;
// nothing when it cannot be converted.
void DrawAgSpline(Viewport *vp, AG_SPLINE *bs, int32_t flags);
void DrawAgCurve(Viewport *vp, AG_CURVE *crv, int32_t flags);
// Draws the whole object through the kernel's visits (shells face by face,
// faces with their iso-curves), asking the interrupt (may be null) before
// each face and spline.  Returns 1 when completed (also for a null object
// or viewport), 0 when interrupted.  Not re-entrant.
int32_t TraverseAgObjectForDisplay(Viewport *vp, AG_OB *ob, int32_t flags,
                                   InterruptFunction interrupt);

// Grows the box by the object's geometry drawn inside the window
// rectangle p0..p1 (smaller and larger corner, window pixels) of vp, and
// by its shown points there.  Returns 1 when anything grew it, else 0.
int32_t AgObjectBoxInWindowRect(ObjectHeader *h, Viewport *vp, const double p0[2], const double p1[2],
                                BoundingBox *box);

// ---- Curve and surface records ----

void AllocNurbsCurve(AF_NURB *c);
void AllocNurbsSurface(AF_NURB_SRF *s);
void FreeNurbsCurve(AF_NURB *c);
void FreeNurbsSurface(AF_NURB_SRF *s);
// Clamped uniform knots over 0 .. cvCount - order + 1 (nothing when
// cvCount < order).
void MakeClampedUniformKnots(double *knots, int32_t order, int32_t cvCount);
double NurbsDomainStart(const AF_NURB *c);
double NurbsDomainEnd(const AF_NURB *c);
void SetNurbsControlPoint(AF_NURB *c, int32_t index, const double p[3]);
void GetNurbsEndControlPoints(const AF_NURB *c, double p[6][3]);
int ForEachBezierSpan(const AF_NURB *c, void *context, AF_HOMOGENEOUS_SPAN_CALLBACK callback);
// 1 when the evaluation succeeds, else 0.
int32_t EvaluateBezier(const AF_BEZIER *b, double t, double p[3]);
// 1 when the evaluation succeeds, else 0.
int32_t EvaluateNurbsPoint(const AF_NURB *c, double t, double p[3]);
// The record becomes the NURBS form of the Bezier (knots order - 1 zeros,
// order - 1 ones).  Returns 1; 0 when memory fails (the record is zeroed).
int32_t BezierToNurbsCurve(const AF_BEZIER *b, AF_NURB *c);
// Places frame coordinates (scaled) on the frame.  Returns c.
AF_NURB *PlaceNurbsInFrame(AF_NURB *c, const PlaneFrame *frame, double scale);
// New kernel objects of the records; null on failure.
AG_SPLINE *NurbsToAgCurve(const AF_NURB *c);
AG_SURFACE *NurbsToAgSurface(const AF_NURB_SRF *s);
// The spline into the (empty) record.  Returns 1; 0 on failure.
int32_t AgToNurbsCurve(AF_NURB *c, const AG_SPLINE *bs);
// A curve or spline joined into one spline and converted.  Returns 1; 0
// when it does not join or convert.
int32_t AgCurveToNurbs(AF_NURB *c, AG_OB *ob);
// A plain open AG_CURVE of one-span pieces; null on failure.
AG_CURVE *NurbsToAgCurveAtKnots(const AF_NURB *c);
AG_SPLINE *BezierToAgCurve(const AF_BEZIER *b);
// Control points of a 3-D curve into the caller's allocated record (see
// the source for the orders and closed case).  Returns 1; 0 otherwise.
int32_t CurveFromControlPoints(const double (*points)[3], int32_t count, int32_t closed,
                               AF_NURB *c);
// Interpolating cubics (the fitter allocates the record's arrays).
// Returns 1; 0 for fewer than 2 points or when fitting fails.
int32_t InterpolatePoints3d(const double (*points)[3], int32_t count, int32_t closed, AF_NURB *c);
int32_t InterpolatePoints2d(const double (*points)[2], int32_t count, int32_t closed, AF_NURB *c);
double AgDomainStart(AG_OB *ob);
double AgDomainEnd(AG_OB *ob);
int32_t AgCurveIsClosed(AG_OB *ob);
int32_t AgCurveIsCircle(AG_OB *ob);
double AgCurveLength(AG_OB *ob);
// 1 when the point lies within AG_DISTANCE_TOL of the curve; 0 otherwise
// or for a null curve.
int32_t PointIsOnAgCurve(const double p[3], AG_OB *curve);
// 1 when the curve end nearer to the point is the end of the domain; 0
// for the start (and exactly at the middle).
int32_t PickNearerDomainEnd(AG_OB *curve, const double p[3]);
AG_OB *ArcThroughCurveEnds(AG_OB *curve);
// In-plane normal of the curve at t (or at the point's parameter).
// Returns 1; 0 when the parameter cannot be found or the normal is zero.
int32_t InPlaneCurveNormal(const PlaneFrame *frame, AG_OB *curve, const double *p, double t,
                           double normal[3]);
// The rotation-minimising frame of the curve at t (or at the point's
// parameter): point, unit tangent and two axes.  AgCurveFrameAtPoint gives
// the tangent.  Each returns 1; 0 for another class or a failed step.
int32_t AgCurveFrameAtPoint(AG_OB *curve, const double *p, double t, double v[3]);
int32_t NurbsFrameAt(const AF_NURB *c, double t, double frame[4][3]);
int32_t NurbsFrameAxesAt(const AF_NURB *c, double t, double axes[3][3]);
// ag_face_update_side_edges within SIDE_EDGE_TOL.
int32_t RebuildAgIsoEdges(AG_FACE *face);
void clear_list_ownership(AG_OB *list);
void set_list_ownership(AG_OB *list);
void SetAgCurveEndPoint(AG_CURVE *c, int32_t atStart, const double p[3]);
void MergeCurveEndPoints(AG_CURVE *a, AG_CURVE *b);
int CompareDoubles(const void *a, const void *b);
// Thins a sorted parameter list of the curve; *count is updated.
void CleanCurveParameters(double *values, int32_t *count, AG_OB *curve);
void RemoveDuplicate2dPoints(double (*points)[2], int32_t *count);
void TessellateNurbsToScreen(const AF_NURB *c, DisplayList *dl, Viewport *vp, const double xf[16],
                             double tolerance);

// ---- Services of the geometry-interface set used here ----

// The parameter and point of the curve end nearer to p (t[0], pt[0]) and
// of the other end (t[1], pt[1]).  Returns 1; 0 without domain.
int32_t CurveEndNearPoint(AG_OB *curve, const double p[3], double t[2], double pt[2][3]);
// Highlights or unhighlights one object and redraws it.
void GI_HighlightObject(AG_OB *ob);
void GI_UnhighlightObject(AG_OB *ob);
// Intersections of two curves within twice the distance tolerance: *points
// a heap array of 3 doubles a point (free it) and *count.  Returns the
// count; 0 with *points null when none (or on failure).
int32_t IntersectCurveCurve(AG_OB *a, AG_OB *b, double **points, int32_t *count);
// Removes a top-level object from the model without redraw (a face alone
// in its shell stands for the shell) and nulls *ob.  Returns 0; -1 for a
// null pointer or an object without record or not top level.
int32_t RemoveObjectFromModel(AG_OB **ob);

// ---- Object snaps on kernel curves ----

// The point of the curve nearest to the raster point q on vp's screen
// within radius pixels: *t and p.  Returns 1; 0 for another class or when
// nothing of the curve lies within reach.
int32_t NearestAgCurvePointToPick(AG_OB *curve, Viewport *vp, const double q[2], double radius,
                                  double *t, double p[3]);
// The snaps at the raster point q within distance pixels: 1 with out (and
// *object, the curve, when asked) set; 0 when nothing is found.
int32_t SnapToEnd(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object);
int32_t SnapToMid(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object);
int32_t SnapToKnot(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object);
int32_t SnapToIntersection(const double q[2], double distance, double out[3], Viewport *vp,
                           AG_OB **object);
int32_t SnapToNear(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object);
// The centre of curvature at the nearest point; 0 on a straight curve.
int32_t SnapToCenter(const double q[2], double distance, double out[3], Viewport *vp);
// The point where the line from base touches (meets at right angles) the
// nearest curve; the tangent snap needs a planar curve whose plane holds
// the base point.
int32_t TangentFromSnap(const double q[2], double distance, double out[3], Viewport *vp,
                        AG_OB **object, const double base[3]);
int32_t PerpendicularFromSnap(const double q[2], double distance, double out[3], Viewport *vp,
                              AG_OB **object, const double base[3]);
// The curve-piece end nearest in space to p, when within distance.
int32_t SnapToNearestCurveEnd(const double p[3], double distance, double out[3], AG_OB **object);
// Snaps on one given curve: 1 with the point and its parameter; else 0.
int32_t CurveEndSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp, double out[3],
                     double *t);
int32_t CurveMidSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp, double out[3],
                     double *t);
int32_t CurveKnotSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp, double out[3],
                      double *t);
int32_t CurvePointSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp, double out[3],
                       double *t);
int32_t CurveIntersectionSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp,
                              double out[3], double *t);
int32_t CurveNearestSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp,
                         double out[3], double *t);
// Every curve-piece start and end of the drawn kernel objects (3 doubles
// each) with its curve (AG_OB *), into two new lists (ListFree them).
void CollectCurveEndPoints(List *points, List *owners);
// The points at every knot of every piece of the curve and the knots,
// into new lists (either may be null).
void CollectCurveKnotPoints(AG_OB *curve, List *points, List *parameters);
// The knot of the curve nearest to the point at t (see the source).
// Returns 1 with *knot; 0 when there is none.
int32_t NearestKnotOfCurve(AG_OB *curve, double t, double *knot);
// Point input on curves: a point snapped near a curve (null with "Didn't
// find a curve there.\n" when none), and a point on the line along the
// curve's tangent through a point (1 with out; 0 otherwise).
AG_OB *GetPointOnCurve(double point[3], AG_OB **curve, const char *prompt);
int32_t GetPointAlongTangent(AG_OB *curve, const double point[3], double out[3], const char *prompt);

// ---- Commands and kernel object files ----

int32_t AgDebugCommand(void);
int32_t ConstantParameterDensityCommand(void);
int32_t SetCheckCommand(void);
int32_t OldMeshOptionsCommand(void);
int32_t CreatePCurvesCommand(void);
// Command "agtest": a trimmed edge picked, then a point on its 3D curve;
// while the point moves, DrawPedgePoints shows the matching point of the
// edge's p-curve (at height 0) beside the cursor and prints
// "Pedge t = %g\n" with its parameter.  Returns 1 after the point; 0 when
// a pick is cancelled or the edge has no 3D curve.
int32_t AgTestCommand(void);
// The old mesher: the object's crude kernel tessellation refined to the
// old mesher's settings, turned to run counterclockwise in its surfaces'
// parameters, and copied into mesh arrays (triangles with their third
// index repeated, unit corner normals, texture coordinates over the
// surface's domain; a seam point a face already used is copied for the
// next).  Prints its progress lines.  Returns 1 with *out filled (the
// caller owns the arrays); 0 when the object gives no mesh, a face count
// does not fit the room of three points per face ("Mesh error\n", "mesh
// error1\n" to "mesh error3\n") or memory fails.
int32_t MeshAGObject(AG_OB *ob, struct MeshArrays *out);
// Command "oldmesh": every selected kernel object but curves becomes a new
// mesh object ("Created a mesh with %d points  %d faces\n").  Returns 1;
// 0 when a mesh fails (the command stops there).
int32_t OldMeshCommand(void);
// The dynamic draw of agtest's point pick, and its per-viewport callback
// (data the GETPOINT; draws nothing without a curve, owning edge or
// p-curve).  Both return 1.
int32_t AgTestDynamicDraw(struct GETPOINT *gp);
int32_t DrawPedgePoints(struct Viewport *vp, void *data);
// Reads every kernel object of the file and then adds them all (recorded
// in the running command while a merge runs).  Returns 1; 0 when the file
// cannot be opened or an object cannot be read (what was read is deleted,
// the model stays as it was).
int32_t ReadAgObjects(const char *name);
// Writes the kernel object of every header of the class (only the
// selected ones without points shown when selectedOnly is set) to a
// temporary file beside the target, renamed over it only when every write
// and the close succeed.  Returns 1; 0 on failure (the old file stays).
int32_t WriteAgObjects(const char *name, int32_t selectedOnly);

#endif
