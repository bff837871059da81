// transform_selected.h: mapping the selected objects through a point
// function, in place (by replacing each header with a transformed
// duplicate, so that one Undo swaps them back) or as copies, and the
// "ProjCP" command that flattens the selection onto the construction plane.
#ifndef ZT_DISPLAY_TRANSFORM_SELECTED_H
#define ZT_DISPLAY_TRANSFORM_SELECTED_H

#include <stdint.h>

#include "display/vec_math.h"
#include "document/object.h"

// Erases the selection's pictures, replaces the selected headers
// (TransformSelectedHeaders), draws the new ones and flushes.
void TransformSelected(PointMapFunction map, void *context, int32_t kind, int32_t mirror);
// For each selected header the class agrees to transform: a duplicate
// takes its place (the source goes to the undo record) and is mapped.  A
// header whose duplicate cannot be made is skipped and keeps its place.
void TransformSelectedHeaders(PointMapFunction map, void *context, int32_t kind, int32_t mirror);
// Adds a mapped copy of each selected header the class agrees to
// transform; the copies are unselected (unless the source shows its
// points, whose selection they keep) and the sources stay as they are.
// Returns PrepAndBlitAllViewports's result (1).
int32_t CopyTransformSelected(PointMapFunction map, void *context, int32_t kind, int32_t mirror);
// The orthogonal projection onto the plane of context (a PlaneFrame).
void ProjectToCplanePoint(const double *in, double *out, void *context);
// Command "ProjCP": 1, 0 when the selection was cancelled or there is no
// active viewport.
int32_t ProjCPCommand(void);

// ---- Frame records ----

// A frame with two extents (extents[0] along the x axis, extents[1] along
// the normal x axis cross y axis): the frame as TransformPlaneRecord
// (input.h), and
// each extent becomes the distance from the new origin to the mapped point
// origin + extent x axis.  Used for spotlights.
void TransformConeFrame(PlaneFrame *frame, double extents[2], PointMapFunction map, void *context,
                        int32_t swap);
// As TransformConeFrame with the y axis in place of the normal: the
// tracing bitmap's frame and its two extents.
void TransformSizedPlaneRecord(PlaneFrame *frame, double extents[2], PointMapFunction map,
                               void *context, int32_t swap);

#endif
