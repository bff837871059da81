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

#endif
