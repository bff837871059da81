// sketch_curves.cpp: freehand strokes turned into smooth cubics:
// CurveSketch on the construction plane of the stroke's viewport,
// CurveSketchSrf on a face's surface (fitted in its parameter space, the
// pieces of a stroke that leaves the face extended to its boundary), and
// the stroke sampler the depth-buffer sketch shares.  Each runs its own
// message loop and holds the mouse while the button is down.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_pick.h"
#include "ag/ag_spline.h"
#include "ag/ag_xcs.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/token.h"
#include "sketch_internal.h"

// The sample list grows by this many points, from this capacity.
static const int32_t kSampleGrowth = 100;
static const int32_t kSampleStart = 1000;
// Consecutive (u, v) samples closer than this in both are one.
static const double kUvDuplicateTol = 1e-4;
// The surface curve follows its parameter curve within this, this deep.
static const double kSurfaceCurveTol = 0.01;
static const int kSurfaceCurveDepth = 6;
// Fits space their knots by the square roots of the chord lengths.
static const int kSketchKnotSpacing = 2;
// The c key.
static const WPARAM kCloseKey = 0x43;

// A small square at a sample, straight onto the window.
static void DrawSampleSquare(HDC dc, const double p[2]) {
  const int x = (int)p[0], y = (int)p[1];
  Rectangle(dc, x - 2, y - 2, x + 3, y + 3);
}

static int16_t SignedWord(LPARAM v) { return (int16_t)(v & 0xFFFF); }

// The typed words a sketch waits among: "c" or "close" closes it.
static void TakeTypedClose(int32_t *closed) {
  while (g_CommandQueue && g_CommandQueue[0]) {
    char token[64];
    NextCommandToken(token, sizeof token);
    if (!token[0]) break;
    if (CompareNoCase(token, "c") == 0 || CompareNoCase(token, "close") == 0) *closed = 1;
  }
}

// Options of one sampling loop.
struct SampleLoop {
  int32_t typed;        // typed words and the c key close the stroke
  int32_t dropRight;    // right-button messages are dropped
  double spacing;       // least distance between kept samples
};

// The stroke: 1 with at least 3 samples in *samples (2 doubles each) and
// its viewport; 0 on a cancel or too few samples (the list freed).
static int32_t SampleStroke(const SampleLoop *o, List *samples, Viewport **out, int32_t *closed) {
  InitList(samples, 2 * sizeof(double), kSampleGrowth);
  if (!ListGrow(samples, kSampleStart)) return 0;
  EraseDynamicDraw();
  MSG m;
  Viewport *vp = NULL;
  for (;;) {
    if (!GetMessageA(&m, NULL, 0, 0)) {
      PostQuitMessage((int)m.wParam);
      ListFree(samples);
      return 0;
    }
    if (m.message == WM_LBUTTONDOWN && IsViewportWindow(m.hwnd) && (vp = ViewportOfWindow(m.hwnd))) break;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      ListFree(samples);
      FlushAllViewports();
      return 0;
    }
    if (m.message == WM_RBUTTONDOWN && o->dropRight) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
    if (o->typed) TakeTypedClose(closed);
  }
  SetActiveViewport(vp);
  double p[2] = {(double)SignedWord(m.lParam), (double)SignedWord(m.lParam >> 16)};
  ListAppend(samples, p);
  HDC dc = vp->windowDC;
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetCurrentLayerPen());
  DrawSampleSquare(dc, p);
  SetCapture(vp->window);
  int32_t cancelled = 0;
  for (;;) {
    if (!GetMessageA(&m, NULL, 0, 0)) {
      PostQuitMessage((int)m.wParam);
      cancelled = 1;
      break;
    }
    if (m.message == WM_LBUTTONUP && m.hwnd == vp->window) break;
    if (m.message == WM_MOUSEMOVE) {
      if (m.hwnd != vp->window) continue;
      const double q[2] = {(double)SignedWord(m.lParam), (double)SignedWord(m.lParam >> 16)};
      const double *last = (const double *)ListItem(samples, samples->count - 1);
      if (hypot(q[0] - last[0], q[1] - last[1]) >= o->spacing) {
        ListAppend(samples, q);
        DrawSampleSquare(dc, q);
      }
      DispatchMessageA(&m);
      continue;
    }
    if (m.message == WM_RBUTTONDOWN && o->dropRight) continue;
    if (m.message == WM_KEYDOWN) {
      if (m.wParam == VK_ESCAPE) {
        cancelled = 1;
        break;
      }
      if (o->typed && m.wParam == kCloseKey) {
        *closed = 1;
        break;
      }
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  SelectObject(dc, oldPen);
  ReleaseCapture();
  if (cancelled || samples->count < 3) {
    ListFree(samples);
    FlushAllViewports();
    return 0;
  }
  *out = vp;
  return 1;
}

int32_t CollectSketchSamples(List *samples, double spacing, Viewport **vp) {
  const SampleLoop o = {0, 1, spacing};
  int32_t closed = 0;
  if (!SampleStroke(&o, samples, vp, &closed)) return 0;
  FlushAllViewports();
  return 1;
}

double SketchFitTolerance(const double *points, int32_t count, int32_t dim) {
  double sum = 0.0;
  for (int32_t i = 1; i < count; i++) {
    double d2 = 0.0;
    for (int32_t k = 0; k < dim; k++) {
      const double d = points[i * dim + k] - points[(i - 1) * dim + k];
      d2 += d * d;
    }
    sum += sqrt(d2);
  }
  return count > 0 ? sum / count / 3.0 : 0.0;
}

AG_SPLINE *FitSketchPoints(const double *points, int32_t count, int32_t dim, double tol, int32_t closed) {
  AF_NURB *rec = NULL;
  if (AF_ConvertPolylineToNurb(dim, count, points, tol, closed, NULL, NULL, kSketchKnotSpacing, &rec) != 0 ||
      !rec)
    return NULL;
  AG_SPLINE *bs = NurbsToAgCurve(rec);
  FreeNurbsCurve(rec);
  free(rec);
  return bs;
}

// ---- CurveSketch ----

int32_t CurveSketchCommand(void) {
  ConsolePrint("Click and hold down the left mouse button to sketch a curve.\n");
  ConsolePrint("Type C for a closed curve.\n");
  const SampleLoop o = {1, 1, SKETCH_SAMPLE_SPACING};
  List samples;
  Viewport *vp = NULL;
  int32_t closed = 0;
  if (!SampleStroke(&o, &samples, &vp, &closed)) return 0;
  const int32_t n = samples.count;
  double *pts = (double *)malloc(sizeof(double) * 3 * (size_t)n);
  int32_t ok = pts != NULL;
  for (int32_t i = 0; ok && i < n; i++)
    if (ScreenToCplanePoint(pts + 3 * i, (const double *)ListItem(&samples, i), vp) != 0) {
      ConsolePrint("Unable to construct a curve there.\n");
      ok = 0;
    }
  ListFree(&samples);
  AG_SPLINE *bs = ok ? FitSketchPoints(pts, n, 3, SketchFitTolerance(pts, n, 3), closed) : NULL;
  free(pts);
  FlushAllViewports();
  if (!bs) return 0;
  AddAgObject(bs);
  FlushAllViewports();
  return 1;
}

// ---- CurveSketchSrf ----

AG_CURVE *SketchUvToSurfaceCurve(double tol, const double (*uv)[2], int32_t count, int32_t closed,
                                 AG_FACE *face) {
  if (!face || !face->srf || count < 1) return NULL;
  double (*pts)[2] = (double (*)[2])malloc(sizeof(double) * 2 * (size_t)count);
  if (!pts) return NULL;
  memcpy(pts, uv, sizeof(double) * 2 * (size_t)count);
  if (tol == 0.0 && count > 1) tol = SketchFitTolerance(&pts[0][0], count, 2) * count / (count - 1);
  int32_t n = count;
  RemoveDuplicate2dPoints(pts, &n);
  AG_SPLINE *pcrv = n >= 3 ? FitSketchPoints(&pts[0][0], n, 2, tol, closed) : NULL;
  free(pts);
  if (!pcrv) return NULL;
  double d[2];
  AG_SPLINE *bs = NULL;
  if (ag_domain(pcrv, d) >= 0)
    ag_crv_from_pcrv(pcrv, face->srf, d[0], NULL, NULL, d[1], NULL, NULL, kSurfaceCurveTol,
                     kSurfaceCurveDepth, &bs);
  AG_OB *p = pcrv;
  ag_ob_delete(&p);
  return bs ? ag_crv_from_bs(bs) : NULL;
}

AG_CURVE *SketchUvCurveOnFace(const double (*uv)[2], int32_t count, int32_t closed, int32_t extendStart,
                              int32_t extendEnd, AG_FACE *face) {
  AG_CURVE *c = SketchUvToSurfaceCurve(0.0, uv, count, closed, face);
  if (!c || closed || (!extendStart && !extendEnd)) return c;
  AG_CURVE *ext = NULL;
  const int mode = extendStart && extendEnd ? 2 : extendStart ? 0 : 1;
  Ag_extend_crv_face_bnd(c, face, mode, &ext);
  AG_OB *first = c;
  ag_ob_delete(&first);
  if (!ext) return NULL;
  double (*pts)[2] = (double (*)[2])malloc(sizeof(double) * 2 * (size_t)(count + 2));
  int32_t n = 0, ok = pts != NULL;
  double P[3];
  if (ok && extendStart) {
    ok = ag_ob_start_pt(ext, P) >= 0 && ag_pt_srf_param(face->srf, P, 0, pts[n]) >= 0;
    n++;
  }
  for (int32_t i = 0; ok && i < count; i++, n++) memcpy(pts[n], uv[i], sizeof pts[n]);
  if (ok && extendEnd) {
    ok = ag_ob_end_pt(ext, P) >= 0 && ag_pt_srf_param(face->srf, P, 0, pts[n]) >= 0;
    n++;
  }
  AG_OB *e = ext;
  ag_ob_delete(&e);
  AG_CURVE *out = ok ? SketchUvToSurfaceCurve(0.0, pts, n, closed, face) : NULL;
  free(pts);
  return out;
}

ObjectHeader *AddDrawnObject(AG_OB *ob) {
  ObjectHeader *h = ob ? NewAgObject(ob) : NULL;
  if (!h) return NULL;
  CreateHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
  return h;
}

int32_t CurveSketchSrfCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a face to sketch on";
  go.kinds = GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_FACE *face = (AG_FACE *)go.picked;
  ConsolePrint("Click and hold down the left mouse button to sketch a curve.\n");
  ConsolePrint("Type C for a closed curve.\n");
  const SampleLoop o = {1, 0, SKETCH_SAMPLE_SPACING};
  List samples;
  Viewport *vp = NULL;
  int32_t closed = 0;
  const int32_t got = SampleStroke(&o, &samples, &vp, &closed);
  SetAgTreeSelection(face, 0);
  FlushAllViewports();
  if (!got) return 0;
  const int32_t n = samples.count;
  double (*uv)[2] = (double (*)[2])malloc(sizeof(double) * 2 * (size_t)n);
  int32_t *hit = (int32_t *)calloc((size_t)n, sizeof(int32_t));
  AG_PICK_CTX *ctx = NULL;
  if (uv && hit) ag_pick_ctx_new(face, &ctx);
  int32_t hits = 0;
  for (int32_t i = 0; ctx && i < n; i++) {
    LineRecord line;
    ScreenToWorldLine((const double *)ListItem(&samples, i), vp, &line);
    VecUnitize(line.direction);
    // A parallel view's line point lies on the view plane: the ray starts
    // far behind it; a perspective ray starts at the eye.
    double from[3], to[3];
    const double back = vp->projection == PROJECTION_PERSPECTIVE ? 0.0 : -SKETCH_RAY_LENGTH;
    PointAddScaled(line.point, line.direction, back, from);
    PointAddScaled(line.point, line.direction, SKETCH_RAY_LENGTH, to);
    hit[i] = ag_pick_ctx_ray_hit(from, to, 0, ctx, NULL, uv[i], NULL) == 1;
    hits += hit[i];
  }
  ag_pick_ctx_free(&ctx);
  ListFree(&samples);
  int32_t result = 0;
  if (uv && hit && hits == n) {
    AG_CURVE *c = SketchUvCurveOnFace(uv, n, closed, 0, 0, face);
    if (c) result = AddAgObject(c);
  } else if (uv && hit && closed) {
    ConsolePrint("Can't make a closed curve unless all points are on the surface.\n");
  } else if (uv && hit) {
    for (int32_t i = 0; i < n;) {
      if (!hit[i] || i == n - 1) {
        i++;
        continue;
      }
      int32_t j = i;
      while (j + 1 < n && hit[j + 1]) j++;
      if (j - i + 1 >= 3) AddDrawnObject(SketchUvCurveOnFace(uv + i, j - i + 1, 0, i != 0, j != n - 1, face));
      i = j + 1;
    }
  }
  free(uv);
  free(hit);
  FlushAllViewports();
  return result;
}
