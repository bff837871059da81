// polyline_commands.cpp: the chain of picked points behind Polyline (also
// Pline) and Lines: each segment is drawn as it is picked, "Undo" drops
// the last point, "Close" or a click on the first point closes the chain,
// and the first point pulls the cursor from 10 pixels unless the hidden
// word "noclose" was typed.
#include <string.h>

#include "commands/primitive_commands.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "shell/prompt.h"
#include "shell/token.h"

// The chain grows by this many points.
static constexpr int32_t kChainGrowth = 100;
// The first point pulls the cursor from this many pixels.
static constexpr double kStartMagnetPixels = 10.0;

struct PolylineInput {
  List chain;  // 3 doubles a point
  int32_t noclose;
};

static const double *ChainPoint(const List *chain, int32_t i) {
  return (const double *)ListItem(chain, i);
}

int32_t SnapToPolylineStart(GETPOINT *gp) {
  const List *chain = (const List *)gp->user_data;
  if (!chain || chain->count < 3 || !gp->viewport) return 0;
  double q[2] = {gp->screen[0], gp->screen[1]};
  FlipScreenPointY(gp->viewport, q);
  const double(*first)[3] = (const double(*)[3])ChainPoint(chain, 0);
  if (PickClosestPoint(q, kStartMagnetPixels, gp->viewport, first, 1, NULL) < 0) return 0;
  memcpy(gp->point, first[0], sizeof gp->point);
  return 1;
}

// The chain drawn into every redrawn frame buffer while the input runs.
static void DrawChainOverlay(Viewport *vp, void *data) {
  const List *chain = (const List *)data;
  SetRasterColor((uint8_t)LayerPaletteIndex(CurrentLayer));
  for (int32_t i = 0; i + 1 < chain->count; i++) {
    const double seg[2][3] = {{ChainPoint(chain, i)[0], ChainPoint(chain, i)[1], ChainPoint(chain, i)[2]},
                              {ChainPoint(chain, i + 1)[0], ChainPoint(chain, i + 1)[1],
                               ChainPoint(chain, i + 1)[2]}};
    DrawLine3d(vp, seg, DRAW_RASTER);
  }
  for (int32_t i = 0; i < chain->count; i++) DrawPointMarker(vp, ChainPoint(chain, i), DRAW_RASTER);
}

static int32_t DrawRubberSegment(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const List *chain = (const List *)data;
  const int32_t n = chain->count;
  double seg[2][3];
  memcpy(seg[0], ChainPoint(chain, n - 2), sizeof seg[0]);
  memcpy(seg[1], ChainPoint(chain, n - 1), sizeof seg[1]);
  HGDIOBJ old = SelectObject(vp->windowDC, GetStockObject(WHITE_BRUSH));
  DrawLine3d(vp, seg, DRAW_WINDOW);
  DrawGripPoint(vp, seg[1]);
  SelectObject(vp->windowDC, old);
  return 1;
}

// The segment from the last point to the cursor, the cursor appended to
// the chain for the moment.
static int32_t RubberSegmentPreview(GETPOINT *gp) {
  List *chain = (List *)gp->user_data;
  if (!ListAppend(chain, gp->point)) return 1;
  DrawInAllViewports(gp->viewport, DrawRubberSegment, chain);
  chain->count--;
  return 1;
}

static int32_t NocloseWord(GETPOINT *gp) { return CompareNoCase(gp->hook_token, "noclose") == 0; }

// The new point and its segment, drawn at once on the windows and into
// the frame buffers of every viewport.
static void DrawNewChainPoint(const List *chain) {
  const int32_t n = chain->count;
  HPEN pen = GetCurrentLayerPen();
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    HGDIOBJ oldPen = SelectObject(vp->windowDC, pen);
    HGDIOBJ oldBrush = SelectObject(vp->windowDC, GetStockObject(WHITE_BRUSH));
    if (n >= 2) {
      double seg[2][3];
      memcpy(seg[0], ChainPoint(chain, n - 2), sizeof seg[0]);
      memcpy(seg[1], ChainPoint(chain, n - 1), sizeof seg[1]);
      DrawLine3d(vp, seg, DRAW_WINDOW);
      DrawScreenSegmentGdi(vp, seg);
    }
    for (int32_t i = n - 1; i >= 0 && i >= n - 2; i--) {
      DrawPointMarker(vp, ChainPoint(chain, i), DRAW_WINDOW);
      DrawSquareMarker(vp, ChainPoint(chain, i));
    }
    SelectObject(vp->windowDC, oldBrush);
    SelectObject(vp->windowDC, oldPen);
  }
}

static void PrepareChainPick(GETPOINT *gp, PolylineInput *s) {
  const int32_t n = s->chain.count;
  InitGetPoint(gp);
  gp->token_hook = NocloseWord;
  gp->prompt = n >= 2 ? "Choose a point - enter to finish" : "Choose a point";
  if (n == 0) return;
  gp->user_data = &s->chain;
  gp->has_base = 1;
  memcpy(gp->base, ChainPoint(&s->chain, n - 1), sizeof gp->base);
  gp->flags = GP_ENTER;
  gp->draw_hook = RubberSegmentPreview;
  if (!s->noclose) gp->position_hook = SnapToPolylineStart;
  gp->options = n < 3 ? "Undo" : "Close Undo";
}

// The loop: 1 when the chain ended (Enter, Close, the first point again),
// 0 when cancelled or memory failed.
static int32_t CollectChain(PolylineInput *s) {
  for (;;) {
    GETPOINT gp;
    PrepareChainPick(&gp, s);
    const int32_t r = GetPoint(&gp);
    const int32_t n = s->chain.count;
    if (r == PICK_ENTER) return 1;
    if (r == PICK_TOKEN_HOOK) {
      s->noclose = 1 - s->noclose;
      continue;
    }
    if (r == PICK_OPTION) {
      if (n >= 3 && gp.option_index == 0) {
        double first[3];
        memcpy(first, ChainPoint(&s->chain, 0), sizeof first);
        return ListAppend(&s->chain, first) ? 1 : 0;
      }
      // "Undo"; "Close" is offered from three points on.
      if (n >= 1) {
        s->chain.count--;
        RedrawAllViewports();
      }
      continue;
    }
    if (r != PICK_POINT) return 0;
    if (n > 0 && PointsEqualLoose(gp.point, ChainPoint(&s->chain, n - 1))) continue;
    if (!ListAppend(&s->chain, gp.point)) return 0;
    if (s->chain.count >= 4 && PointsEqualLoose(gp.point, ChainPoint(&s->chain, 0))) {
      double *last = (double *)ListItem(&s->chain, s->chain.count - 1);
      memcpy(last, ChainPoint(&s->chain, 0), 3 * sizeof(double));
      return 1;
    }
    DrawNewChainPoint(&s->chain);
  }
}

int32_t GetPolylinePoints(List *out) {
  PolylineInput s;
  memset(&s, 0, sizeof s);
  InitList(&s.chain, (int32_t)sizeof(double[3]), kChainGrowth);
  SetDynamicDraw(DrawChainOverlay, &s.chain);
  const int32_t ended = CollectChain(&s);
  ClearDynamicDraw();
  RedrawViewportBackgrounds();
  if (!ended || s.chain.count < 2) {
    if (!ended) FlushAllViewports();
    ListFree(&s.chain);
    return 0;
  }
  *out = s.chain;
  return 1;
}

int32_t PolylineCommand(void) {
  List chain;
  if (!GetPolylinePoints(&chain)) return 0;
  AddAgObject(PolylineCurveFromPoints((const double(*)[3])chain.data, chain.count));
  ListFree(&chain);
  return 1;
}

int32_t LinesCommand(void) {
  List chain;
  if (!GetPolylinePoints(&chain)) return 0;
  for (int32_t i = 0; i + 1 < chain.count; i++) {
    double pts[6];
    memcpy(pts, ChainPoint(&chain, i), 3 * sizeof(double));
    memcpy(pts + 3, ChainPoint(&chain, i + 1), 3 * sizeof(double));
    ObjectHeader *h = NewAgObject(AddLineCurve(pts));
    if (!h) continue;
    CreateHeader(h);
    DrawObjectInViewports(h);
    DrawObjectOverlays(h);
  }
  ListFree(&chain);
  FlushAllViewports();
  return 1;
}
