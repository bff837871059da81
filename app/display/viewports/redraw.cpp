// redraw.cpp: the wireframe redraw of one viewport from the model list,
// with its interrupt test between objects and its partial blits once a
// second, and the dynamic-draw overlay of the running command.
#include <string.h>

#include "display/grid.h"
#include "display/palette.h"
#include "display/redraw.h"
#include "display/trace.h"
#include "display/view.h"
#include "document/object.h"
#include "shell/prompt.h"

DynamicDrawFunction DynamicDrawCallback;
void *DynamicDrawData;
uint32_t RedrawDeadline;
int32_t g_RedrawInterruptMode;
int32_t QuickRenderMode;
QuickRenderFunction g_QuickRenderHook;

int32_t SetQuickRenderMode(int32_t mode) {
  const int32_t old = QuickRenderMode;
  QuickRenderMode = mode;
  return old;
}

static uint32_t SystemTicks(void) { return GetTickCount(); }
uint32_t (*g_RedrawTickCount)(void) = SystemTicks;

void SetDynamicDraw(DynamicDrawFunction callback, void *data) {
  DynamicDrawCallback = callback;
  DynamicDrawData = data;
}

void ClearDynamicDraw(void) { SetDynamicDraw(NULL, NULL); }

void DropViewportFromObjects(Viewport *vp) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    const ObjectClass *c = HeaderClass(h);
    if (c) c->DropViewportData(h, vp);
  }
}

// Shows the partial picture when the deadline has passed.  The tick count
// wraps every 49.7 days: the time left is taken modulo 2^32, so a deadline
// past the wrap is not already due.
static void PartialBlitWhenDue(Viewport *vp) {
  if ((int32_t)(g_RedrawTickCount() - RedrawDeadline) <= 0) return;
  PrepBlitViewport(vp);
  BlitViewport(vp, NULL);
  RedrawDeadline = g_RedrawTickCount() + REDRAW_PARTIAL_BLIT_MS;
}

// One pass over the model: unselected wireframes (with regeneration,
// points skipped) or selected parts.  Returns 0 when interrupted.
static int32_t DrawObjectsPass(Viewport *vp, InterruptFunction interrupt, bool selected) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    const ObjectClass *c = HeaderClass(h);
    if (!c) continue;
    if (!selected && h->classId == PointObjectClassId) continue;
    if (interrupt && interrupt()) return 0;
    int32_t done;
    if (selected) {
      done = c->DrawSelected(h, vp, interrupt);
    } else {
      c->Regenerate(h, vp);
      done = c->DrawNormal(h, vp, interrupt);
    }
    if (!done) return 0;
    PartialBlitWhenDue(vp);
  }
  return 1;
}

int32_t RedrawViewport(Viewport *vp) {
  if (!vp || vp->hidden) return 0;
  if (!UpdateViewportProjection(vp) || vp->width == 0 || vp->height == 0) return 0;
  SetRasterTarget(vp);
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    const ObjectClass *c = HeaderClass(h);
    if (c) c->ResetDisplay(h, vp);
  }
  SetupViewportTransforms(vp);
  memset(vp->bits, g_BackgroundColorIndex, (size_t)vp->imageSize);
  if (QuickRenderMode) return g_QuickRenderHook ? g_QuickRenderHook(vp, ViewportInterrupt) : 0;
  vp->quickRenderMode = 0;
  // The trace picture goes under the grid; its frame, where the picture
  // could not be placed, over it.
  const int32_t traced = vp->traceBitmap && !vp->traceHidden;
  if (traced) {
    vp->traceDrawn = 0;
    if (g_BlitTraceHook) g_BlitTraceHook(vp, NULL);
  }
  ProjectGrid(vp);
  DrawGrid(vp);
  if (traced) DrawTraceFrame(vp);
  RedrawDeadline = g_RedrawTickCount() + REDRAW_PARTIAL_BLIT_MS;
  const InterruptFunction interrupt = g_RedrawInterruptMode == 1 ? NULL : ViewportInterrupt;
  const int32_t completed =
      DrawObjectsPass(vp, interrupt, false) && DrawObjectsPass(vp, interrupt, true);
  if (DynamicDrawCallback) DynamicDrawCallback(vp, DynamicDrawData);
  FlushViewport(vp);
  return completed;
}

void RedrawAllViewports(void) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) RedrawViewport(vp);
}
