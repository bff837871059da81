// solid_edges.h: the edge checks of faces and solids (naked edges, edges
// that fail the kernel's check: highlighted or marked with points) and
// Unhighlight.
#ifndef ZT_COMMANDS_SOLID_EDGES_H
#define ZT_COMMANDS_SOLID_EDGES_H

#include <stdint.h>

#include "ag/ag.h"

// What the edge walk looks for and what it does with each edge found.
enum { EDGE_TEST_NAKED = 0, EDGE_TEST_BROKEN = 1 };
enum { EDGE_MARK_HIGHLIGHT = 0, EDGE_MARK_POINTS = 1 };

// 1 when the trimmed edge has a 3-D curve of its own and no twin (its
// face is open there); 0 otherwise and for null.
int32_t IsNakedEdge(const AG_TEDGE *te);
// Walks every trimmed edge under ob (an edge itself, or a boundary, face,
// shell, part or assembly entered depth first in ring order; other
// objects are skipped) and counts those that pass the test: naked ones,
// or ones that fail ag_check.  Each found edge's 3-D curve is selected
// (EDGE_MARK_HIGHLIGHT), or a point object is added at its start and its
// end inside the running undo record (EDGE_MARK_POINTS; an edge without a
// 3-D curve gets none).  Returns the count; 0 for null.
int32_t WalkProblemEdges(AG_OB *ob, int32_t test, int32_t mark);

// enaked, enakedpt, ebroken, ebrokenpt: one face or shell, then "Found %d
// naked edges.\n" or "Found %d edges with problems.\n".  Each returns 1,
// 0 when the pick is cancelled.
int32_t EnakedCommand(void);
int32_t EnakedPtCommand(void);
int32_t EbrokenCommand(void);
int32_t EbrokenPtCommand(void);
// Unhighlight: every highlight cleared.  Returns 1.
int32_t UnhighlightCommand(void);

// FltE's radius (life of the process; 1.0 at start).
extern double g_FilletEdgeRadius;
constexpr double DEFAULT_FILLET_EDGE_RADIUS = 1.0;
// At most this many edges are filleted at once.
constexpr int32_t FILLET_EDGE_MAX = 100;
// The fitting tolerance and the angular tolerance handed to the kernel's
// solid-edge fillet (the angle is 3 degrees in radians).
constexpr double FILLET_EDGE_FIT_TOL = 0.01;
constexpr double FILLET_EDGE_ANGLE_TOL = 0.05235987755982988;
// FltE: shared edges of one solid, then "Radius"; the solid is replaced by
// the filleted one when the kernel makes a closed, checked solid, else it
// stays as it was.  Returns 0 on cancel or refusal, else 1.
int32_t FltECommand(void);

#endif
