// edge_checks.cpp: finding the problem edges of a face or solid.  A naked
// edge has a 3-D curve but no twin, so the surface is open there; a
// broken edge fails the kernel's own check.  Found edges are highlighted
// or have their ends marked with point objects.
#include "commands/solid_edges.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/viewport.h"
#include "document/object.h"
#include "shell/console.h"

int32_t IsNakedEdge(const AG_TEDGE *te) { return te && !te->twin && te->edge ? 1 : 0; }

static int32_t EdgeFails(AG_TEDGE *te, int32_t test) {
  return test == EDGE_TEST_NAKED ? IsNakedEdge(te) : ag_check(te) != 0;
}

// A point object at each end of the edge's 3-D curve, start first.
static void MarkEdgeEnds(AG_TEDGE *te) {
  AG_CURVE *curve = ag_te_edge(te);
  if (!curve) return;
  for (int end = 0; end < 2; end++) {
    double p[3];
    ag_crv_end_pt(curve, end, p);
    ObjectHeader *h = NewPointHeader(p);
    if (!h) continue;
    CreateHeader(h);
    DrawObjectInViewports(h);
    DrawObjectOverlays(h);
  }
}

static int32_t EntersSubObjects(int type) {
  return type == AG_ID_BOUNDARY || type == AG_ID_FACE || type == AG_ID_SHELL || type == AG_ID_PART ||
         type == AG_ID_ASSEMBLY;
}

int32_t WalkProblemEdges(AG_OB *ob, int32_t test, int32_t mark) {
  if (!ob) return 0;
  const int type = ag_type(ob);
  if (type == AG_ID_TEDGE) {
    AG_TEDGE *te = (AG_TEDGE *)ob;
    if (!EdgeFails(te, test)) return 0;
    if (mark == EDGE_MARK_POINTS) {
      MarkEdgeEnds(te);
    } else if (AG_CURVE *curve = ag_te_edge(te)) {
      SelectAgTree(curve);
    }
    return 1;
  }
  if (!EntersSubObjects(type)) return 0;
  // The ring is walked at most once round even when it does not close on
  // its first member.
  const int members = ag_ob_count(ob);
  AG_OB *first = ag_ob_get(ob, 0);
  int32_t found = 0;
  AG_OB *sub = first;
  for (int i = 0; sub && i < members; i++) {
    found += WalkProblemEdges(sub, test, mark);
    sub = ag_ob_next(sub);
    if (sub == first) break;
  }
  return found;
}

// One face or shell, walked; the message with the count.
static int32_t CheckEdgesCommand(int32_t test, int32_t mark) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE | GO_KIND_SHELL;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  UnhighlightAllAgObjects();
  const int32_t count = WalkProblemEdges((AG_OB *)go.picked, test, mark);
  FlushAllViewports();
  if (test == EDGE_TEST_NAKED) ConsolePrint("Found %d naked edges.\n", count);
  else ConsolePrint("Found %d edges with problems.\n", count);
  return 1;
}

int32_t EnakedCommand(void) { return CheckEdgesCommand(EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT); }

int32_t EnakedPtCommand(void) { return CheckEdgesCommand(EDGE_TEST_NAKED, EDGE_MARK_POINTS); }

int32_t EbrokenCommand(void) { return CheckEdgesCommand(EDGE_TEST_BROKEN, EDGE_MARK_HIGHLIGHT); }

int32_t EbrokenPtCommand(void) { return CheckEdgesCommand(EDGE_TEST_BROKEN, EDGE_MARK_POINTS); }

int32_t UnhighlightCommand(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return 1;
}
