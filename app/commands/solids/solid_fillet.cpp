// solid_fillet.cpp: FltE, the constant-radius fillet of chosen edges of
// one solid through the kernel's solid-edge fillet.  The solid is
// replaced only by a finished solid; any other outcome leaves it as it
// was.
#include <stdio.h>
#include <string.h>

#include "ag/ag_fil_solid.h"
#include "commands/solid_edges.h"
#include "display/ag_object.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"

double g_FilletEdgeRadius = DEFAULT_FILLET_EDGE_RADIUS;

// The shell that owns the edge (edge, boundary, face, shell); null when
// its face stands alone.
static AG_SHELL *EdgeShell(AG_TEDGE *te) {
  AG_FACE *face = ag_te_face(te);
  return face ? face->owner : NULL;
}

// "Radius" with the kept radius as its default: a typed or measured
// distance, Enter keeping the default.  Returns 1 with *radius; 0 when
// cancelled.
static int32_t AskRadius(double *radius) {
  char prompt[64];
  snprintf(prompt, sizeof prompt, "Radius<%g> ", *radius);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.flags = GP_ENTER;
  const int32_t r = GetPointDistance(&gp);
  if (r == PICK_ENTER) return 1;
  if (r != PICK_POINT) return 0;
  *radius = gp.number;
  return 1;
}

static int32_t EndFillet(int32_t result) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

int32_t FltECommand(void) {
  void *picked[FILLET_EDGE_MAX];
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose edges to fillet - (press return when done)";
  go.kinds = 2;
  go.attributes = FILTER_TEDGE_MATED;
  go.objects = picked;
  go.min_count = 1;
  go.max_count = FILLET_EDGE_MAX;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) return EndFillet(0);
  UnhighlightAllAgObjects();
  FlushAllViewports();
  AG_TEDGE *edges[FILLET_EDGE_MAX];
  for (int32_t i = 0; i < go.count; i++) edges[i] = (AG_TEDGE *)picked[i];
  AG_SHELL *solid = EdgeShell(edges[0]);
  if (!solid) return 0;
  for (int32_t i = 1; i < go.count; i++)
    if (EdgeShell(edges[i]) != solid) {
      ConsolePrint("Can only fillet the edges of one solid at a time.\n");
      ConsolePrint("You selected edges from 2 or more different solids.\n");
      return 0;
    }
  if (!AskRadius(&g_FilletEdgeRadius)) return 0;
  double radii[FILLET_EDGE_MAX];
  for (int32_t i = 0; i < go.count; i++) radii[i] = g_FilletEdgeRadius;
  AG_SHELL *result = NULL;
  int status = 0;
  const int rc = ag_fil_solid_edges(solid, 0, go.count, edges, radii, FILLET_EDGE_FIT_TOL, FILLET_EDGE_ANGLE_TOL,
                                    &result, &status);
  if (rc != 0) {
    // A shell handed back for display after a failed assembly or check
    // is no solid: the picked one stays.
    ag_ob_delete_as(&result);
    return 1;
  }
  AG_OB *old = solid;
  RemoveObjectFromModel(&old);
  AddAgObject(result);
  RedrawViewportBackgrounds();
  FlushAllViewports();
  return 1;
}
