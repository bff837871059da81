// erase_restore.cpp: clearing the pictures of changed objects out of the
// frame buffers.  EraseRestore clears only the rectangle the selected
// objects cover and redraws what touches it, so that deleting or moving a
// few objects costs far less than a full redraw.
#include <string.h>

#include "display/erase_restore.h"
#include "display/geom_util.h"
#include "display/grid.h"
#include "display/palette.h"
#include "display/raster.h"
#include "display/trace.h"
#include "display/view.h"
#include "document/object.h"
#include "shell/mainwnd.h"

static void Report(const char *text) { MessageBoxA(g_MainWindow, text, NULL, MB_OK); }

void EraseRect(Viewport *vp, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!vp || vp->hidden || !vp->rows) return;
  const int32_t xmax = (int32_t)vp->screenBounds[2], ymax = (int32_t)vp->screenBounds[3];
  if (x1 > xmax) {
    Report("Error in EraseRect - x out of bounds");
    return;
  }
  // Display-list boxes lie inside the raster; a negative corner is
  // clamped so that the fill never leaves the frame buffer.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 < x0) return;
  for (int32_t y = y0; y <= y1; y++) {
    if (y > ymax) {
      Report("Error in EraseRect - y out of bounds");
      continue;
    }
    memset(vp->rows[y] + x0, g_BackgroundColorIndex, (size_t)(x1 - x0 + 1));
  }
}

// Clear, trace picture and grid: the background both redraws start from.
static void DrawBackground(Viewport *vp) {
  if (!vp->bits) return;
  memset(vp->bits, g_BackgroundColorIndex, (size_t)vp->imageSize);
  SetRasterTarget(vp);
  RestoreTraceBitmap(vp);
  SetRasterTarget(vp);
  DrawGrid(vp);
}

// One slot (7 normal, 8 selected) over the headers whose selection is sel.
static void DrawPass(Viewport *vp, int32_t selectedSlot, int32_t sel) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    const ObjectClass *c = HeaderClass(h);
    if (!c || ((h->flags & HEADER_SELECTED) != 0) != (sel != 0)) continue;
    if (selectedSlot) c->DrawSelected(h, vp, NULL);
    else c->DrawNormal(h, vp, NULL);
  }
}

void RedrawViewportWithoutSelection(Viewport *vp) {
  if (!vp->bits) return;
  DrawBackground(vp);
  DrawPass(vp, 0, 0);
  DrawPass(vp, 1, 0);
}

void RedrawViewportBackgrounds(void) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    if (!vp->bits) continue;
    DrawBackground(vp);
    DrawPass(vp, 0, 0);
    DrawPass(vp, 1, 0);
    DrawPass(vp, 0, 1);
    DrawPass(vp, 1, 1);
  }
}

// The header's rounded screen rectangle; 0 when it has none (no display
// list, or right or bottom 0).
static int32_t HeaderRect(ObjectHeader *h, Viewport *vp, IntRect *r) {
  const ObjectClass *c = HeaderClass(h);
  double d[4] = {0, 0, 0, 0};
  if (!c || !c->GetScreenRect(h, vp, d)) return 0;
  r->left = RoundToInt(d[0]), r->top = RoundToInt(d[1]);
  r->right = RoundToInt(d[2]), r->bottom = RoundToInt(d[3]);
  return r->right != 0 && r->bottom != 0;
}

static void EraseRestoreViewport(Viewport *vp) {
  if (vp->quickRenderMode || vp->traceBitmap) {
    vp->quickRenderMode = 0;
    RedrawViewportWithoutSelection(vp);
    return;
  }
  IntRect t, r;
  int32_t have = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!(h->flags & HEADER_SELECTED) || !HeaderRect(h, vp, &r)) continue;
    if (have) MergeScreenRects(&t, &r, &t);
    else t = r;
    have = 1;
  }
  if (!have) return;
  EraseRect(vp, t.left, t.top, t.right, t.bottom);
  SetRasterTarget(vp);
  DrawGridInRect(vp, &t);
  if (t.left < 0) Report("EraseRestore totalrect.left < 0");
  if (t.top < 0) Report("EraseRestore totalrect.top < 0");
  if (t.right > vp->screenBounds[2]) Report("EraseRestore totalrect.right > xmax");
  if (t.bottom > vp->screenBounds[3]) Report("EraseRestore totalrect.bottom > ymax");
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if ((h->flags & HEADER_SELECTED) || !HeaderRect(h, vp, &r)) continue;
    r.right++, r.bottom++;
    if (r.right >= t.left && t.right >= r.left && t.top <= r.bottom && r.top <= t.bottom) {
      const ObjectClass *c = HeaderClass(h);
      c->DrawNormal(h, vp, NULL);
      c->DrawSelected(h, vp, NULL);
    }
  }
}

void EraseRestore(void) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next)
    if (!vp->hidden) EraseRestoreViewport(vp);
}
