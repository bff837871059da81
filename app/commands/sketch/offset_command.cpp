// offset_command.cpp: the Offset command: planar curves offset by a kept
// distance toward a picked side, or through a picked point with a preview
// that offsets again at every cursor move.  The kernel's pick offset does
// the geometry; this file only asks and adds.
#include <stdio.h>
#include <string.h>

#include "ag/ag_ops.h"
#include "ag/ag_list.h"
#include "ag/ag_pick.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/redraw.h"
#include "shell/prompt.h"
#include "shell/shell_const.h"

double OffsetDistance = 1.0;
int32_t OffsetByDistance = 0;

// Any beginning of "Through", case ignored, chooses the through mode.
static int32_t ThroughToken(GETPOINT *gp) {
  const char *w = gp->hook_token ? gp->hook_token : "";
  const size_t n = strlen(w);
  if (n == 0 || n > strlen("Through")) return 0;
  for (size_t i = 0; i < n; i++) {
    char a = w[i], b = "Through"[i];
    if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = (char)(b - 'A' + 'a');
    if (a != b) return 0;
  }
  return 1;
}

// The offset plane of a pick: the normal of its viewport's construction
// plane and the plane's origin (the record ag_crv_offset_pick reads).
static void PickPlane(const Viewport *vp, double plane[6]) {
  const Viewport *v = vp ? vp : g_ActiveViewport;
  FrameNormal(&v->cplane, plane);
  memcpy(plane + 3, v->cplane.origin, 3 * sizeof(double));
}

int32_t OffsetCurveThroughPick(AG_OB *curve, const Viewport *vp, double d, const double pick[3],
                               AG_LIST **result) {
  double plane[6];
  PickPlane(vp, plane);
  *result = NULL;
  return ag_crv_offset_pick_all(curve, plane, d, pick, 1, result);
}

// Deletes the offset's curves still in the list, and the list.
static void DeleteOffsetCurves(AG_LIST **list) {
  AG_OB *l = *list;
  if (l) ag_ob_delete(&l);
  *list = NULL;
}

// One frame of the through preview: the trial offset with the black pen
// and a grip at the cursor.
struct ThroughPreview {
  AG_LIST *offset;
  const GETPOINT *gp;
};

static int32_t DrawThroughPreview(Viewport *vp, void *data) {
  const ThroughPreview *p = (const ThroughPreview *)data;
  HGDIOBJ oldPen = SelectObject(vp->windowDC, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(vp->windowDC, GetStockObject(WHITE_BRUSH));
  int32_t done = 1;
  for (AG_LINK *l = p->offset->link0; l && done; l = l->next == p->offset->link0 ? NULL : l->next)
    done = TraverseAgObjectForDisplay(vp, l->ob, DRAW_WINDOW, MouseInterrupt);
  SelectObject(vp->windowDC, oldBrush);
  SelectObject(vp->windowDC, oldPen);
  if (!done) return 0;
  DrawGripPoint(vp, p->gp->point);
  return 1;
}

static int32_t OffsetThroughPreview(GETPOINT *gp) {
  ThroughPreview p = {NULL, gp};
  if (OffsetCurveThroughPick((AG_OB *)gp->user_data, gp->viewport, 0.0, gp->point, &p.offset) != 0 ||
      !p.offset) {
    EraseDynamicDraw();
    return 1;
  }
  DrawInAllViewports(gp->viewport, DrawThroughPreview, &p);
  DeleteOffsetCurves(&p.offset);
  return 1;
}

// Highlights off and the viewports shown.
static int32_t EndOffset(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return 0;
}

int32_t OffsetCommand(void) {
  char prompt[PROMPT_TOKEN_SIZE];
  if (OffsetByDistance) snprintf(prompt, sizeof prompt, "Offset distance or Through <%g>", OffsetDistance);
  else snprintf(prompt, sizeof prompt, "Offset distance or Through <Through>");
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.flags |= GP_ENTER;
  gp.token_hook = ThroughToken;
  const int32_t r = GetPointDistance(&gp);
  if (r == PICK_CANCEL) return 0;
  if (r == PICK_POINT) {
    OffsetDistance = gp.number;
    OffsetByDistance = 1;
  } else if (r == PICK_TOKEN_HOOK) {
    OffsetByDistance = 0;
  }
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Choose a planar curve to offset";
    go.kinds = 1;
    if (GetObj(&go) != PICK_POINT || !go.picked) return EndOffset();
    AG_OB *curve = (AG_OB *)go.picked;
    InitGetPoint(&gp);
    gp.flags |= GP_ENTER;
    double d = 0.0;
    if (OffsetByDistance) {
      gp.prompt = "Side to offset?";
      d = OffsetDistance;
    } else {
      gp.prompt = "Through Point";
      gp.draw_hook = OffsetThroughPreview;
      gp.user_data = curve;
    }
    if (GetPoint(&gp) != PICK_POINT) return EndOffset();
    // Every curve the offset falls into is added, the longest first.
    AG_LIST *offset = NULL;
    OffsetCurveThroughPick(curve, gp.viewport, d, gp.point, &offset);
    UnhighlightAllAgObjects();
    while (offset && offset->link0) {
      offset->link = offset->link0;
      AG_OB *piece = offset->link0->ob;
      offset->link0->flag = 0;
      ag_list_remove(offset);
      AddAgObject(piece);
    }
    DeleteOffsetCurves(&offset);
    FlushAllViewports();
  }
}
