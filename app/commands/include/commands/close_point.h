// close_point.h: the point of the model's visible faces nearest a picked
// point, found without evaluating every face: faces are ranked by the
// distance to their bounding boxes and a face is evaluated exactly only
// while its box is not farther than the best exact distance so far.
#ifndef ZT_COMMANDS_CLOSE_POINT_H
#define ZT_COMMANDS_CLOSE_POINT_H

#include <stdint.h>

#include "ag/ag.h"
#include "shell/list.h"

// Box distances below this count as 0 (the point is on or in the box).
constexpr double CLOSE_POINT_BOX_TOL = 1e-6;
// Growth of the candidate lists.
constexpr int32_t CLOSE_POINT_LIST_GROWTH = 100;

// One face under consideration.
struct ClosePointCandidate {
  AG_FACE *face;
  double boxDistance;    // to the face's bounding box
  double exactDistance;  // to the face's closest point, once exact is 1
  int32_t exact;         // 1 once the closest point is computed
  double closest[3];
};

// Initialises out (elements ClosePointCandidate) and appends one zeroed
// candidate for every face of every kernel object on a visible, unfrozen
// layer: a face gives itself, a shell each of its faces in index order.
// Returns the count; -1 when memory fails (out is freed).
int32_t CollectVisibleFaces(List *out);
// The closest point of the candidate's face to P: the projection on the
// surface for an untrimmed face, the face-bounded search otherwise.  Sets
// exact to 1 and returns 1; returns 0 when no point is found (exact 1 with
// an infinite distance, so the face never wins).
int32_t ComputeFaceClosestPoint(ClosePointCandidate *c, const double P[3]);
// qsort comparators of two candidates: ascending box distance, ascending
// exact distance.  -1, 0 or 1.
int CompareBoxDistance(const void *a, const void *b);
int CompareExactDistance(const void *a, const void *b);

// The pruned search over the candidates (which it frees): the nearest
// candidate into *answer.  When evaluated is given (an initialised list of
// AG_FACE *), every face evaluated exactly is appended to it.  Returns 1
// with the answer; 0 when there is no candidate, no face gave a point, or
// memory failed.
int32_t ClosePointSearch(List *candidates, const double P[3], ClosePointCandidate *answer,
                         List *evaluated);

// ClosePoint: a point; a point object at the nearest point of the visible
// faces.  Returns 1 when added; 0 when cancelled or there is no face.
int32_t ClosePointCommand(void);

#endif
