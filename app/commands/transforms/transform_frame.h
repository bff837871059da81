// transform_frame.h: the pieces of the point-map frame that the transform
// and deformation commands share: the overlay of construction lines,
// markers, an arc and a grip drawn over a preview, the preview hook of a
// prompt, the prompt's preparation, copy mode and the first pick.  Only
// the commands layer's transform sources include it.
#ifndef ZT_COMMANDS_TRANSFORM_FRAME_H
#define ZT_COMMANDS_TRANSFORM_FRAME_H

#include <stdint.h>

#include "display/input.h"
#include "display/previews.h"
#include "display/vec_math.h"

// The option word of copy mode.
extern const char *const kCopyOption;

constexpr int32_t TRANSFORM_OVERLAY_LINES = 4;
constexpr int32_t TRANSFORM_OVERLAY_MARKERS = 4;

// The construction lines, markers, optional arc and grip drawn over a
// preview.
struct TransformOverlay {
  double lines[TRANSFORM_OVERLAY_LINES][2][3];
  int32_t lineCount;
  double markers[TRANSFORM_OVERLAY_MARKERS][3];
  int32_t markerCount;
  int32_t hasArc;
  ShapeInput arc;  // frame, radius a and sweep b
  double grip[3];
};

// The overlay's drawing in one viewport; 0 (nothing drawn) when input is
// pending.
int32_t DrawTransformOverlay(Viewport *vp, void *data);
void OverlayLine(TransformOverlay *o, const double a[3], const double b[3]);
void OverlayMarker(TransformOverlay *o, const double p[3]);
// The lines from the fixed point to the first reference point and to the
// cursor, with markers at the first two.
void OverlayReferences(TransformOverlay *o, const double fixed[3], const double first[3],
                       const double cursor[3]);

// Recomputes the map's data for the cursor and fills the overlay; 0 when
// the data cannot be had there (nothing is drawn then).
typedef int32_t (*PreviewUpdate)(void *command, const double cursor[3], TransformOverlay *o);

// A prompt's preview: without update the rubber line from base; with it
// the command's overlay alone (map null) or over the selection drawn
// through the map.  flip is the map's orientation flag.
struct TransformPreview {
  const double *base;
  PointMapFunction map;
  int32_t kind;
  void *mapData;
  void *command;
  PreviewUpdate update;
  int32_t flip;
};

// The draw hook of a GETPOINT whose user_data is a TransformPreview.
int32_t TransformPreviewHook(GETPOINT *gp);
// Prepares gp afresh: prompt, options, flags, the base point's rubber band
// (base may be null) and the preview (may be null).
void PrepareTransformPick(GETPOINT *gp, const char *prompt, const char *options,
                          const double *base, TransformPreview *preview, int32_t flags);
// "Copy" while copy mode is off, else null.
const char *CopyOption(int32_t copyMode);
// The map applied in place (TransformSelected) or to copies.
void ApplyMap(PointMapFunction map, void *data, int32_t kind, int32_t copyMode);
// The first point with the option "Copy" (or none): PICK_POINT with the
// point, or another result; the option turns copy mode on and asks again.
int32_t PickFirstTransformPoint(const char *prompt, int32_t hasCopy, int32_t *copyMode,
                                double out[3]);
// The unit normal of the construction plane the pick was made in (of the
// active viewport without one; world z without either).
void PickPlaneNormal(const GETPOINT *gp, double n[3]);
// The unit normal of the active viewport's construction plane (world z
// without one).
void ActivePlaneNormal(double n[3]);


// ---- Turning about an axis (Rotate3D, Twist) ----

// The two prompts that turn the selection about the axis A -> B with the
// points held on the plane through A normal to it: "Angle or first
// reference point", then "Second reference point", each with the option
// "Copy" while copy mode is off, a typed angle (degrees) accepted at both.
// The callbacks work on data, the command's block, into which A, B and
// P1 point.
struct AxisTurn {
  const double *A, *B, *P1;
  const PlaneFrame *plane;
  PointMapFunction map;
  int32_t kind;
  void *data;
  // A typed angle (radians) at the first (second 0) or second prompt.
  // Returns 1; 0 ends the command with 0.
  int32_t (*typedAngle)(void *data, double radians, int32_t second);
  // The first reference point.  Returns 1; 0 ends the command with 0.
  int32_t (*firstPoint)(void *data, const double p[3]);
  // The angle from the reference points: for the final pick, and for the
  // preview at the cursor.  Each returns 1, or 0 when there is none.
  int32_t (*fromPoints)(void *data, const double p[3]);
  int32_t (*previewPoints)(void *data, const double cursor[3]);
};
// Runs both prompts and applies the map in place or, in copy mode, to
// copies until Enter.  Returns 1 when done (Enter included); 0 on a cancel
// or a refused step.
int32_t RunAxisTurn(AxisTurn *t);

#endif
