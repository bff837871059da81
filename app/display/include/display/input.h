// input.h: interactive input in the viewports: the point pick with its
// constraints, typed points, fixed distance, ortho, grid snap and the
// elevator; the object and click picks; object snaps; selection by click,
// rectangle and lasso; the feedback drawn in every viewport, the view
// drags, the rubber rectangle and the drag waits; the view stacks and the
// view changes the drags make.  Every pick runs its own nested message
// loop on the one thread.
#ifndef ZT_DISPLAY_INPUT_H
#define ZT_DISPLAY_INPUT_H

#include <stdint.h>

#include "display/viewport.h"
#include "document/object.h"
#include "shell/list.h"

// ---- Result codes of GetPoint, GetObj and GetPickRect ----
constexpr int32_t PICK_CANCEL = -1;
constexpr int32_t PICK_POINT = 0;
constexpr int32_t PICK_ENTER = 1;
constexpr int32_t PICK_UNDO = 2;
constexpr int32_t PICK_OPTION = 3;
constexpr int32_t PICK_TOKEN_HOOK = 4;
constexpr int32_t PICK_KEY_HOOK = 5;
constexpr int32_t PICK_RIGHT_POINT = 6;
constexpr int32_t PICK_NUMBER = 7;
constexpr int32_t PICK_EMPTY_CLICK = 8;

// ---- Point pick ----
constexpr int32_t GETPOINT_CHECK = 24;
// Flags of GETPOINT (GP_*), GETOBJ (GO_*) and the pick-rectangle record
// (PR_*).
constexpr int32_t GP_UNDO = 0x01;
constexpr int32_t GP_RIGHT_PICKS = 0x04;
constexpr int32_t GP_NUMBER = 0x10;
constexpr int32_t GP_ENTER = 0x20;
constexpr int32_t GP_EMPTY_CLICK = 0x40;
constexpr int32_t GP_BUTTON_UP = 0x80;
// Constraint modes.
constexpr int32_t GP_MODE_CPLANE = 0;
constexpr int32_t GP_MODE_ON_CPLANE = 1;
constexpr int32_t GP_MODE_PARALLEL = 2;
constexpr int32_t GP_MODE_LINE = 3;
constexpr int32_t GP_MODE_ELEVATOR = 5;
constexpr int32_t GP_MODE_PLANE = 6;
constexpr int32_t GP_MODE_OBJECT = 7;

// The fields a point pick and a click pick share, in their order, with
// the record's own hook type.  Kernel objects (object, osnap_face,
// pick_ctx) are untyped pointers here.
#define PICK_RECORD_FIELDS(Hook) \
  int32_t check; \
  double point[3]; \
  double screen[2]; \
  int32_t typed; \
  Viewport *viewport; \
  void *object; \
  int32_t has_base; \
  double base[3]; \
  int32_t no_elevator; \
  int32_t ray_only; \
  int32_t show_perp_line; \
  int32_t show_tangent_line; \
  double perp_line[2][3]; \
  double tangent_line[2][3]; \
  double curve_t; \
  double surface_u, surface_v; \
  double plane_point[3]; \
  PlaneFrame plane; \
  double line_t; \
  double line_dir[3]; \
  double line_origin[3]; \
  void *osnap_face; \
  void *pick_ctx; \
  int32_t owns_pick_ctx; \
  int32_t mode; \
  int32_t entry_mode; \
  int32_t osnap; \
  Hook position_hook; \
  Hook draw_hook; \
  Hook token_hook; \
  char *hook_token; \
  Hook key_hook; \
  int32_t hook_key; \
  const char *options; \
  int32_t option_index; \
  const char *prompt; \
  double number; \
  int32_t flags; \
  double distance; \
  double angle;

struct GETPOINT;
typedef int32_t (*GetPointHook)(GETPOINT *gp);
// One point pick, in the caller's frame; InitGetPoint before every use.
// check is GETPOINT_CHECK after InitGetPoint and 0 after a pick; screen
// is the window position of the last mouse message (0, 0 when typed).
struct GETPOINT {
  PICK_RECORD_FIELDS(GetPointHook)
  void *user_data;
};

// The pick-rectangle record: GETPOINT's fields in order, then a cursor
// between angle and user_data.
constexpr int32_t PICKRECT_CHECK = 2221;
constexpr int32_t PR_NO_VIEW_NAVIGATION = 0x8000;
constexpr int32_t PR_DROP_UNMATCHED = 0x10000;
struct PickRectRecord;
typedef int32_t (*PickRectHook)(PickRectRecord *pr);
struct PickRectRecord {
  PICK_RECORD_FIELDS(PickRectHook)
  HCURSOR cursor;
  void *user_data;
};

extern int32_t g_Ortho;          // 0 at start
extern double g_OrthoAngle;      // radians, pi/2 at start
extern int32_t g_GridSnap;       // 0 at start
extern int32_t g_PointPickDepth; // running point picks
// The tracking line of the line constraints, drawn after the feedback
// while g_ShowTrackingLine is set.
extern double g_TrackingLine[2][3];
extern int32_t g_ShowTrackingLine;

// The guide-segment inputs of the one-shot "along" snap (free, and on the
// active plane with the frame of the first pick), installed by the layer
// that holds the line inputs; null until then, and the snap is ignored.
// Each returns 1 with the two points, 0 when cancelled or degenerate.
extern int32_t (*g_AlongSegmentInput)(double pts[6], const char *prompt1, const char *prompt2);
extern int32_t (*g_AlongPlaneSegmentInput)(double pts[6], PlaneFrame *frame, const char *prompt1,
                                           const char *prompt2);

// Zeros the record and sets check to GETPOINT_CHECK.
void InitGetPoint(GETPOINT *gp);
// The point pick.  Returns -1 cancelled (Escape, "!", WM_CLOSE of the main
// window or WM_QUIT, both posted again, no viewport, a record without
// check 24, mode 7 without an object); 0 a point; 1 Enter (GP_ENTER); 2
// undo (GP_UNDO); 3 an option (option_index); 4 the token hook took the
// token; 5 the key hook took the key; 6 a right-button point
// (GP_RIGHT_PICKS); 7 a number (GP_NUMBER); 8 an empty click in mode 7
// (GP_EMPTY_CLICK).
int32_t GetPoint(GETPOINT *gp);
// Maps screen in viewport to point under mode, snaps, ortho and grid.
// Returns 0; -1 the ray is parallel to the working plane; -2 the plane
// lies behind the eye; -3 nothing under mode 7; -4 a negative line
// parameter with ray_only; -5 no record or viewport, or an unknown mode.
int32_t ComputeGetPointPosition(GETPOINT *gp, int32_t ortho);
// Keeps point at distance from base when both are set.  Returns 1; 0 when
// point equals base (every component within 1e-10).
int32_t ApplyFixedDistance(GETPOINT *gp);
// The one-shot snap of osnap at the cursor.  Returns 1 with point (and
// object) set when a snap point was found, else 0.
int32_t ApplyGetPointOsnap(GETPOINT *gp);
// Mode 0 becomes the elevator (mode 5) from point along the cplane normal.
void StartElevator(GETPOINT *gp);
// The default feedback: a grip at point.  Returns 1.
int32_t DrawGetPointFeedback(Viewport *vp, void *gp);
// A typed point for the current mode.  Returns 1 with point, screen 0,
// typed 1, viewport the active one and object null; 0 (nothing changed)
// when the text is no point for the mode.
int32_t ParseTypedPoint(GETPOINT *gp, const char *text);
// Posts a mouse move at the cursor to the viewport under it.  Returns 1;
// 0 when the cursor is not over a viewport.
int32_t PostMouseMoveAtCursor(void);
// A distance from two picks (the start is base when has_base), or a typed
// number, into number.  Returns 0 then; another result of the inner pick
// (its record copied over gp) otherwise.
int32_t GetPointDistance(GETPOINT *gp);
void SetLastPickedPoint(const double p[3]);
void GetLastPickedPoint(double out[3]);
// Sets the switch that lets arrow keys and the right button change views;
// returns the previous value.
int32_t SetViewNavigationEnabled(int32_t on);
int32_t IsViewNavigationEnabled(void);
// Commands Ortho, GridSnap, o, s/Snap, OrthoAngle, SnapSize: 1 when done,
// 0 when cancelled.
int32_t OrthoCommand(void);
int32_t GridSnapCommand(void);
int32_t OrthoToggleCommand(void);
int32_t SnapToggleCommand(void);
int32_t OrthoAngleCommand(void);
int32_t SnapSizeCommand(void);

// ---- Object snaps ----
constexpr int32_t OSNAP_NONE = 0;
constexpr int32_t OSNAP_END = 1;
constexpr int32_t OSNAP_MID = 2;
constexpr int32_t OSNAP_KNOT = 3;
constexpr int32_t OSNAP_POINT = 4;
constexpr int32_t OSNAP_INTERSECTION = 5;
constexpr int32_t OSNAP_NEAR = 6;
constexpr int32_t OSNAP_CENTER = 7;
constexpr int32_t OSNAP_TANGENT = 8;
constexpr int32_t OSNAP_PERPENDICULAR = 9;
constexpr int32_t OSNAP_ONSURFACE = 10;
constexpr int32_t OSNAP_ALONG = 11;
constexpr int32_t OSNAP_ALONG_TANGENT = 12;
constexpr int32_t OSNAP_ALONG_PERPENDICULAR = 13;
// Search distance of the point input's snaps, pixels.
constexpr double OSNAP_SEARCH_DISTANCE = 50.0;
// Half length of the tracking lines of mode 7: at least this, or this
// many times the viewport's lens.
constexpr double TRACKING_LINE_MIN_LENGTH = 10000.0;
constexpr double TRACKING_LINE_LENS_FACTOR = 10.0;
// Half size of the box around a projected point that must lie inside the
// clip rectangle for the point to be offered.
constexpr double OSNAP_POINT_MARGIN = 4.0;

extern int32_t g_PersistentOsnap;
extern int32_t g_ProjectOsnap;
// The points accepted during the running command (3 doubles each).
extern List g_OsnapPoints;

void InitOsnapPoints(void);
void FreeOsnapPoints(void);
void AddOsnapPoint(const double p[3]);
void ClearOsnapPoints(void);
// 1 with *code when text names a snap (any case); 0 otherwise.
int32_t LookupOsnapName(const char *text, int32_t *code);
// The canonical name of code; "nosnap" for any other value.
const char *OsnapDisplayName(int32_t code);
int32_t IsOneShotOsnap(int32_t code);
int32_t GetPersistentOsnap(void);
// Returns the previous code; a one-shot code stores 0.
int32_t SetPersistentOsnap(int32_t code);
// The index of the point of pts nearest to q (raster coordinates) within
// distance on vp's screen whose +-4 pixel box lies inside the clip
// rectangle; -1 when none.  *dist (when given) gets its distance.
int32_t PickClosestPoint(const double q[2], double distance, const Viewport *vp,
                         const double (*pts)[3], int32_t count, double *dist);
// The same with q in window coordinates.
int32_t PickClosestPointInWindow(const double q[2], double distance, const Viewport *vp,
                                 const double (*pts)[3], int32_t count, double *dist);
// The point snap over the points picked in the command.  Returns 1 with
// out set, 0 when none lies within distance.
int32_t SnapToPoint(const double q[2], double distance, double out[3], Viewport *vp);
// Codes 1 to 7 at the window point q.  Returns 1 with out set, else 0.
// Mode 7: the record's snap on its curve (SnapOnConstraintCurve), or on
// its face when a snap is set (SnapOnConstraintSurface); 1 with point and
// curve_t (surface_u, surface_v) set, else 0.
int32_t SnapOnConstraintCurve(GETPOINT *gp);
int32_t SnapOnConstraintSurface(GETPOINT *gp);
// Mode 7 on a curve: perp_line and tangent_line through the point.
// Returns 1; 0 elsewhere or when the curve cannot be evaluated (both lines
// zeroed).
int32_t ComputeTrackingLines(GETPOINT *gp);
int32_t ComputeOsnap(Viewport *vp, const double q[2], double distance, int32_t code,
                     double out[3]);
// Commands Osnap, Nosnap, ProjectOsnap.
int32_t OsnapCommand(void);
int32_t NosnapCommand(void);
int32_t ProjectOsnapCommand(void);

// ---- Object picks ----
constexpr int32_t GETOBJ_CHECK = 225;
constexpr int32_t GO_ALLOW_SELECTED = 0x1000;
constexpr int32_t GO_NO_HIGHLIGHT = 0x2000;
constexpr int32_t GO_KEEP_SELECTION = 0x4000;
constexpr uint32_t GO_WHOLE_OBJECT = 0x80000000u;
constexpr int32_t GO_KIND_FACE = 8;
constexpr int32_t GO_KIND_SHELL = 16;
// Point objects: a pick hands out the point's kernel stand-in, an AG_POINT
// at its location owned by the point object (PointObjectKernelPoint).
constexpr int32_t GO_KIND_POINT = 32;

struct GETOBJ;
typedef int32_t (*GetObjHook)(GETOBJ *go);
struct GETOBJ {
  int32_t check;
  void *picked;
  void **objects;
  double picked_point[3];
  double (*points)[3];
  int32_t min_count;
  int32_t max_count;
  int32_t count;
  Viewport *viewport;
  double screen[2];
  const char *options;
  int32_t option_index;
  const char *prompt;
  GetObjHook token_hook;
  char *hook_token;
  GetObjHook key_hook;
  int32_t hook_key;
  double number;
  int32_t flags;
  int32_t kinds;
  uint32_t attributes;
  int32_t typed_kind;
};

GETOBJ *InitGetObj(GETOBJ *go);
// One object pick.  Returns -1 cancelled (Escape, "!", WM_QUIT posted
// again, no viewport, a record without check 225, the chooser cancelled);
// 0 picked; 1 Enter; 2 undo; 3 option; 4 token hook; 5 key hook; 7
// number; 8 a click that found nothing (0x40).
int32_t GetObj(GETOBJ *go);
// GetObj (with Enter accepted) until max_count objects are collected or
// Enter comes with at least min_count.  Returns 0 then; -1 cancelled (the
// viewports flushed); any other GetObj result as it comes.
int32_t GetObjects(GETOBJ *go);
// Runs GetObj until max_count objects or Enter with at least min_count.
// Returns -1 when refused (min_count < 0, max_count < 1, max_count <
// min_count, max_count <= count), else the last GetObj result (0 when
// max_count was reached or Enter ended it).
int32_t GetObjectsNoDuplicates(GETOBJ *go);
// 0 picked, 1 nothing near, 2 the choice was cancelled.
int32_t PickObjectAtGetObjPoint(GETOBJ *go);
void InitGetPickRect(PickRectRecord *pr);
// One click.  Returns -1 cancelled; 0 a click (screen, viewport); 1, 2,
// 3, 4, 7 as GetObj.
int32_t GetPickRect(PickRectRecord *pr);
// P projects within r of q (raster point flipped to window).  Returns 1
// (with *d2), 0 when it does not or projects off the clip bounds.
int32_t PointNearScreenPoint(const double P[3], const Viewport *vp, const double q[2], double r,
                             double *d2);
// A control point's marker at screen position p is hit by q within r.
// Returns 1 (with *d2); 0 when missed or the marker box leaves the viewport.
int32_t PickControlPoint(const double p[2], const Viewport *vp, const double q[2], double r,
                         double *d2);
// 1 when P projects into the closed rectangle [lo, hi].
int32_t PointProjectsIntoRect(const Viewport *vp, const double P[3], const double lo[2],
                              const double hi[2]);

// ---- Selection ----
extern double g_SelectPickRadius;  // 5.5 at start
extern int32_t g_PendingUnselect;
// A click candidate: the header, its distance and (points on) the point.
struct ClickCandidate {
  ObjectHeader *header;
  double distance;
  int32_t point;
};

int32_t CountSelectedObjects(void);
int32_t CountSelectedItems(int32_t countPoints);
// 0 when something is selected (the current selection, or what the user
// picked before Enter), -1 when the user cancelled.
int32_t GetSelectedObjects(int32_t keepPoints);
// Unselects everything when GetSelectedObjects left its flag set.
void UnselectAllPending(void);
// A click at q: select the nearest object, start a rectangle on empty
// space, or drag the selection.  0, or -1 when the chooser or rectangle
// was cancelled.
int32_t SelectOrDrag(Viewport *vp, const double q[2], int32_t keep, int32_t noDrag);
// The click candidates at window point q: list (kept between calls; its
// block is reused) gets the objects on visible, thawed layers within
// g_SelectPickRadius, or their control points when shown.
void CollectObjectsUnderCursor(List *list, const double q[2], Viewport *vp);
// Frees the candidate list the viewport clicks keep (shutdown).
void FreeClickCandidates(void);
// Rectangle selection from s (mode 0 window, 1 crossing, 2 by direction).
// 0, or -1 when the rectangle was cancelled.
int32_t SelectInScreenRect(Viewport *vp, const double s[2], int32_t keep, int32_t mode);
int32_t SelectByWindow(int32_t keep, int32_t crossing);
// 1 when every item in (or, crossing, across) rect[4] (window lo x, lo y,
// hi x, hi y) was selected and is now unselected; 0 otherwise.
int32_t UnselectInRectIfAllSelected(Viewport *vp, const double rect[4], int32_t crossing);
// The chooser between candidates.  Returns the index, -1 when cancelled
// (or another chooser is running).
int32_t ChooseTwoObjectsDialog(ClickCandidate *candidates, int32_t n);
// The lasso from s: 0 with the points (2 x int16 each, 3 or more) or an
// empty list; -1 cancelled.
int32_t TrackLasso(Viewport *vp, const double s[2], List *out);
int32_t LassoSelect(Viewport *vp, const double s[2], int32_t keep);
int32_t LassoPick(int32_t keep);
// The index of the segment within r of q (nearest: the nearest such,
// else the first), *d2 its squared distance; -1 when none.
int32_t HitTestScreenSegments(const double q[2], double r, const ScreenSegment *segs, int32_t n,
                              int32_t nearest, double *d2);
// The index of the first segment inside or across [lo, hi]; -1 none.
int32_t SegmentsCrossRect(const double lo[2], const double hi[2], const ScreenSegment *segs,
                          int32_t n);
// Selection words typed at an object prompt.
int32_t IsSelectionOption(const char *word);
// Runs the word: w and c give SelectByWindow's result, lasso LassoPick's,
// all/none/invert/SelectLayer 0; any other word -1.
int32_t RunSelectionOption(const char *word, int32_t keep);
int32_t SelectAllCommand(void);
int32_t SelectNoneCommand(void);
int32_t InvertSelectionCommand(void);
int32_t SelectLayerCommand(void);
int32_t SelectWindowCommand(void);
int32_t SelectCrossingCommand(void);
int32_t LassoCommand(void);

// ---- Feedback in every viewport ----
typedef int32_t (*FeedbackFunction)(Viewport *vp, void *data);
// Blits every shown viewport's dynamic-draw rectangle (one pixel larger
// right and down) from its frame buffer and empties it.
void EraseDynamicDraw(void);
// Erases, then draws callback in vp and every other shown viewport with
// the current layer's pen, then the tracking line; stops after the first
// callback that returns 0.
void DrawInAllViewports(Viewport *first, FeedbackFunction callback, void *data);
// The selected objects drawn through their class's dynamic draw with the
// point map, in first and then every other shown viewport.
void DynamicDrawLoop(Viewport *first, InterruptFunction interrupt, PointMapFunction map,
                     int32_t mode, int32_t option, FeedbackFunction preDraw, void *mapData,
                     void *callbackData);

// ---- View drags ----
constexpr double ZOOM_DRAG_FACTOR = 0.995;           // per pixel of vertical motion
constexpr double ORBIT_DRAG_DIVISIONS = 1500.0;      // 2 pi / this per pixel
constexpr double ORBIT_DRAG_AXIS_RATIO = 3.0;
constexpr double RIGHT_DRAG_THRESHOLD = 5.0;
constexpr double SELECT_DRAG_THRESHOLD = 8.0;
void DragViewChange(Viewport *vp, int32_t x, int32_t y);
// A right press: a drag beyond 5 pixels changes the view, a release
// before sends Enter (carriage return) to the command window.
void RightButtonDownInViewport(Viewport *vp, int32_t x, int32_t y);
void DragOrbit(Viewport *vp, int32_t x, int32_t y);
void DragPanParallel(Viewport *vp, int32_t x, int32_t y);
void DragPanPerspective(Viewport *vp, int32_t x, int32_t y);
void DragZoomParallel(Viewport *vp, int32_t x, int32_t y);
void DragZoomPerspective(Viewport *vp, int32_t x, int32_t y);
int32_t ZoomDragCommand(void);
int32_t RotateDragCommand(void);
int32_t PanDragCommand(void);
// 0 on the Enter token, -1 on cancel (no viewport, Escape, "!", WM_QUIT).
int32_t WaitForEnterToken(void);

// ---- Mouse tracking ----
// The rubber rectangle from the press point c1.  Returns 0 with c1 the low
// and c2 the high corner (window coordinates) and a style 2 made 0 (drag
// to the right) or 1 (to the left); -1 cancelled.
int32_t TrackRubberRect(Viewport *vp, double c1[2], double c2[2], int32_t *style);
void DrawXorPickRect(Viewport *vp, const double a[2], const double b[2], int32_t style);
void DrawXorLine(Viewport *vp, const int16_t a[2], const int16_t b[2]);
// 1 when the mouse moves more than d from p before the button is
// released, 0 otherwise (Escape, release).  Messages are not dispatched.
int32_t WaitForDragThreshold(const double p[2], double d);
int32_t WaitForRightDragStart(const double p[2], double d);

// A chooser dialog's command id: IDOK sets *result to the candidate shown,
// IDCANCEL sets *current and *result to -1 (both destroy the dialog),
// prev_id and next_id step round count candidates; update(dlg, previous)
// follows every change of *current.  1 when id was one of the four, else 0.
int32_t ChooserDialogCommand(HWND dlg, int32_t id, int32_t prev_id, int32_t next_id, int32_t *current,
                             int32_t count, int32_t *result, void (*update)(HWND dialog, int32_t previous));
// One message of a modeless chooser's loop (the picks' choosers between
// candidates): 0 ends the loop.  A click in a viewport sets *result to the
// candidate shown; Escape or a quit ends it with *result as it was; a right
// click that starts no drag shows the next of count candidates and calls
// update(dialog, previous); 0 also once the dialog is gone.
int32_t ChooserLoopMessage(MSG &m, HWND *dialog, int32_t *current, int32_t count, int32_t *result,
                           void (*update)(HWND dialog, int32_t previous));
// The drag of the selection from the press point q.
void DragSelectedObjects(Viewport *vp, const double q[2]);

// ---- View stacks and view changes ----
extern int32_t g_RotateAbsolute;
extern double g_RotateStep;
extern double g_RotateDivisions;
extern int32_t g_RotateReverse;
extern int32_t g_StopAtPoles;
extern int32_t g_RotateAboutView;
constexpr int32_t VK_ORBIT_LEFT = 37, VK_ORBIT_UP = 38, VK_ORBIT_RIGHT = 39, VK_ORBIT_DOWN = 40;
// Saves the view at entry 0 of the undo (redo) stack.  Returns 1.
int32_t PushViewUndo(Viewport *vp);
int32_t PushViewRedo(Viewport *vp);
// 1 when entry 0 was used and loaded.
int32_t UndoView(Viewport *vp);
int32_t RedoView(Viewport *vp);
// Nothing for |f| below 1e-7; else pushes the view and scales the
// distance (perspective) or the lens (parallel) by |f|.
void ZoomViewport(Viewport *vp, double f);
// One rotation step by the arrow key.  Returns 1, 0 for another key.
int32_t OrbitView(Viewport *vp, int32_t key);
// Maps the frame's origin and the ends of its axes; the new axes are unit
// vectors to the mapped ends, exchanged with swap.
void TransformPlaneRecord(PlaneFrame *f, PointMapFunction map, void *context, int32_t swap);
// The point map of a FramePairXform (context), for TransformPlaneRecord.
void MapPointByFramePair(const double *in, double *out, void *context);
// An angle brought into 0..2 pi by one turn (2 pi added below 0,
// subtracted above 2 pi).
double WrapAngleOnce(double a);

#endif
