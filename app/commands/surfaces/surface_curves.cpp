// surface_curves.cpp: Flowline and SrfCVCrv.  Both show the curves they
// would make while the cursor moves over the surface, rebuilt at every
// move, and add them once a point is picked.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_entry.h"
#include "commands/inputs.h"
#include "commands/surface_curves.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/redraw.h"
#include "display/surface_access.h"
#include "display/viewport.h"
#include "document/object.h"
#include "render/control_points.h"
#include "shell/console.h"
#include "shell/list.h"
#include "shell/prompt.h"

// Picks one face, then runs a point loop on it that draws trial curves at each cursor move and
// builds the curves once more for the document when a point is picked. ExtractPreview is the state
// shared by the loop and its callbacks: the face, the direction, the cursor and the two trial
// curves. A null nurbs pointer in it selects flowlines of the surface; otherwise the curves go
// through rows of its control points. The direction is kept in one global per command and starts
// that command's next run.
int32_t g_FlowlineDirection = EXTRACT_DIR_BOTH;
int32_t g_SrfCVCrvDirection = EXTRACT_DIR_BOTH;

// Indexed by the direction value, so the order has to follow the EXTRACT_DIR_ constants; the word
// list given to GetOptionWord must keep the same order.
static const char *const k_DirectionOptions[3] = {"Direction=U", "Direction=V", "Direction=Both"};

// ---- Direction words ----

static bool IsPrefixOfBoth(const char *t) {
  static const char kBoth[] = "both";
  const size_t n = strlen(t);
  // The length test keeps the loop inside kBoth: "bo" goes on to the comparison, while an empty
  // token and "bothx" are refused here.
  if (n == 0 || n > 4) return false;
  for (size_t i = 0; i < n; i++)
    if (tolower((unsigned char)t[i]) != kBoth[i]) return false;
  return true;
}

// Sets the direction from a typed u, v or leading part of "both", in either case. Returns 0 with
// the direction unchanged for other tokens.
int32_t MatchDirectionWord(GETPOINT *gp) {
  ExtractPreview *p = (ExtractPreview *)gp->user_data;
  const char *t = gp->hook_token ? gp->hook_token : "";
  if ((t[0] == 'u' || t[0] == 'U') && !t[1]) p->direction = EXTRACT_DIR_U;
  else if ((t[0] == 'v' || t[0] == 'V') && !t[1]) p->direction = EXTRACT_DIR_V;
  else if (IsPrefixOfBoth(t)) p->direction = EXTRACT_DIR_BOTH;
  else return 0;
  return 1;
}

// ---- The curves ----

static AG_CURVE *FlowlineCurve(AG_FACE *face, double t, int32_t alongU) {
  // A curve along u has constant v, so t is a v value when alongU is set and a u value otherwise.
  int status = 0;
  return alongU ? ag_crv_vface(t, face->srf, face->ob, &status) : ag_crv_uface(t, face->srf, face->ob, &status);
}

// Interpolates a curve through the row or column of control points that contains the one found for
// (u, v). The nurbs must be the converted form of the face's own surface, because indices found in
// it are used in that surface's point array. The caller owns the result; null means that no curve
// could be made.
AG_CURVE *CurveThroughSurfaceCVRow(AG_FACE *face, const AF_NURB_SRF *nurbs, double u, double v, int32_t direction) {
  if (!face || !face->srf || !nurbs) return NULL;
  const AG_SURFACE *s = face->srf;
  int32_t i = 0, j = 0;
  SurfaceCVAtParameter(nurbs, u, v, &i, &j);
  const int32_t cu = s->nu + s->mu, cv = s->mv + s->nv;
  // At a control point on a side flagged as a pole no curve is made, whichever direction was asked
  // for.
  if (((s->poleu & 1) && i == 0) || ((s->poleu & 2) && i == cu - 1) || ((s->polev & 1) && j == 0) ||
      ((s->polev & 2) && j == cv - 1))
    return NULL;
  double *pts = SurfaceCVPointArray(s);
  if (!pts) return NULL;
  // With form 2 the last mu or mv control points are left out: nu 5 and mu 3 give cu 8 but only 5
  // points along u. The stride in the array is still cu.
  const int32_t alongU = s->formu == 2 ? cu - s->mu : cu, alongV = s->formv == 2 ? cv - s->mv : cv;
  const int32_t n = direction == EXTRACT_DIR_U ? alongU : alongV;
  double(*row)[3] = (double(*)[3])malloc((size_t)(n > 0 ? n : 1) * sizeof *row);
  AG_CURVE *out = NULL;
  if (row) {
    for (int32_t k = 0; k < n; k++) {
      // The array runs along u first. With cu 5, the row for j 2 starts at 10, and the column for
      // i 3 is 3, 8, 13 and so on.
      const int32_t at = direction == EXTRACT_DIR_U ? j * cu + k : k * cu + i;
      memcpy(row[k], pts + 3 * (size_t)at, sizeof row[k]);
    }
    AF_NURB c;
    memset(&c, 0, sizeof c);
    if (n >= 2 && InterpolatePoints3d((const double(*)[3])row, n, 0, &c)) {
      AG_SPLINE *bs = NurbsToAgCurve(&c);
      if (bs) out = ag_crv_from_bs(bs);
    }
    FreeNurbsCurve(&c);
    free(row);
  }
  free(pts);
  return out;
}

// The curve along u (at v) and along v (at u) the direction asks for.
static void BuildCurves(ExtractPreview *p, double u, double v) {
  // Each test excludes only the opposite direction, so EXTRACT_DIR_BOTH passes both.
  const bool wantU = p->direction != EXTRACT_DIR_V, wantV = p->direction != EXTRACT_DIR_U;
  if (p->nurbs) {
    p->alongU = wantU ? CurveThroughSurfaceCVRow(p->face, p->nurbs, u, v, EXTRACT_DIR_U) : NULL;
    p->alongV = wantV ? CurveThroughSurfaceCVRow(p->face, p->nurbs, u, v, EXTRACT_DIR_V) : NULL;
  } else {
    p->alongU = wantU ? FlowlineCurve(p->face, v, 1) : NULL;
    p->alongV = wantV ? FlowlineCurve(p->face, u, 0) : NULL;
  }
}

static void DeleteCurves(ExtractPreview *p) {
  ag_ob_delete_as(&p->alongU);
  ag_ob_delete_as(&p->alongV);
}

// ---- The preview ----

static int32_t DrawExtractedCurves(Viewport *vp, void *data) {
  ExtractPreview *p = (ExtractPreview *)data;
  if (MouseInterrupt()) return 0;
  if (p->alongU) DrawAgCurve(vp, p->alongU, DRAW_WINDOW);
  if (p->alongV) DrawAgCurve(vp, p->alongV, DRAW_WINDOW);
  DrawGripPoint(vp, p->cursor);
  return 1;
}

// FlowlinePreview and SrfCVCrvPreview are one callback: the block says
// which curves it takes.
static int32_t ExtractPreviewHook(GETPOINT *gp) {
  ExtractPreview *p = (ExtractPreview *)gp->user_data;
  memcpy(p->cursor, gp->point, sizeof p->cursor);
  BuildCurves(p, gp->surface_u, gp->surface_v);
  DrawInAllViewports(gp->viewport, DrawExtractedCurves, p);
  // The trial curves serve one draw only; the next move stores new ones in the same two pointers.
  DeleteCurves(p);
  return 1;
}

// ---- The commands ----

static void EndCancelled(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
}

static void AddCurveObject(AG_OB *curve) {
  ObjectHeader *h = NewAgObject(curve);
  if (!h) return;
  CreateHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
}

// A curve whose pieces do not join is added as one object per run.
static void AddExtractedCurve(AG_CURVE **curve) {
  if (!*curve) return;
  // The form is set first because the test below reads it; -1 marks a curve whose pieces do not
  // join.
  ag_crv_set_form(*curve);
  if ((*curve)->form == -1) {
    AG_LIST *list = NULL;
    if (ag_crv_cut_open_bs(*curve, &list) == 0 && list) {
      ag_ob_delete_as(curve);
      // The links form a ring: each member once, in list order.
      AG_LINK *l = list->link0;
      for (int32_t i = 0; l && i < list->length; i++, l = l->next) AddCurveObject(l->ob);
      // The members now belong to document objects, so the list has to give them up before it is
      // deleted.
      clear_list_ownership(list);
      ag_ob_delete_as(&list);
      return;
    }
    ag_ob_delete_as(&list);
  }
  AddCurveObject(*curve);
  *curve = NULL;
}

static AG_FACE *PickSurface(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a surface";
  go.kinds = GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT || !go.picked || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return NULL;
  return (AG_FACE *)go.picked;
}

// The point loop: 1 with (u, v) when a point was picked, 0 when cancelled.
static int32_t PickExtractionPoint(ExtractPreview *p, const char *prompt, double *u, double *v) {
  for (;;) {
    // Set up afresh on each pass, so that the option shown follows a direction just changed.
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = prompt;
    gp.mode = GP_MODE_OBJECT;
    gp.object = p->face;
    gp.options = k_DirectionOptions[p->direction];
    gp.token_hook = MatchDirectionWord;
    gp.draw_hook = ExtractPreviewHook;
    gp.user_data = p;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_TOKEN_HOOK) continue;
    if (r == PICK_OPTION) {
      if (GetOptionWord("Direction to extract?", "U V Both", 1, &p->direction) != 0) return 0;
      continue;
    }
    if (r != PICK_POINT) return 0;
    *u = gp.surface_u;
    *v = gp.surface_v;
    return 1;
  }
}

static int32_t ExtractCommand(int32_t *stored, const AF_NURB_SRF *nurbs, AG_FACE *face, const char *prompt) {
  ExtractPreview p;
  memset(&p, 0, sizeof p);
  p.face = face;
  p.nurbs = nurbs;
  p.direction = *stored;
  double u = 0, v = 0;
  // A cancelled run leaves *stored alone, even if the direction was changed on the way.
  if (!PickExtractionPoint(&p, prompt, &u, &v)) {
    EndCancelled();
    return 0;
  }
  *stored = p.direction;
  SetAgTreeSelection(face, 0);
  // The preview deleted its curves after drawing them, so the pair for the document is built again
  // at the picked point.
  BuildCurves(&p, u, v);
  AddExtractedCurve(&p.alongU);
  AddExtractedCurve(&p.alongV);
  FlushAllViewports();
  return 1;
}

int32_t FlowlineCommand(void) {
  AG_FACE *face = PickSurface();
  if (!face) return 0;
  return ExtractCommand(&g_FlowlineDirection, NULL, face, "Choose a point");
}

int32_t SrfCVCrvCommand(void) {
  AG_FACE *face = PickSurface();
  if (!face) return 0;
  ObjectHeader *h = GetAgObjectHeader(face);
  if (h && !ObjectPointsAreOn(h)) {
    ObjectPointsOn(h);
    RedrawAllViewports();
  }
  // Tested again because turning the points on may not have worked. Points turned on here are not
  // turned off afterwards.
  if (!h || !ObjectPointsAreOn(h)) {
    ConsolePrint("Have to have the surface's control points on.\n");
    EndCancelled();
    return 0;
  }
  AF_NURB_SRF nurbs;
  memset(&nurbs, 0, sizeof nurbs);
  if (AF_ConvertAG_SURFACEToNurbSrf(face->srf, &nurbs) != 0) {
    EndCancelled();
    return 0;
  }
  // The preview reads nurbs through a pointer at every move, so it is freed only once the loop and
  // the final build are over.
  const int32_t r = ExtractCommand(&g_SrfCVCrvDirection, &nurbs, face, "Choose a point on the surface");
  FreeNurbsSurface(&nurbs);
  return r;
}
