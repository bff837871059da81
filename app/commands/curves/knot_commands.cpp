// knot_commands.cpp: knot removal and insertion on curves, knot lines on
// surfaces, and the selection of whole rows and columns of a surface's
// control points.  Each replacement goes through the command's undo
// record (old header deleted, new one created), so Undo brings the old
// object back.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_entry.h"
#include "commands/inputs.h"
#include "commands/knot_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/palette.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/surface_access.h"
#include "document/layer.h"
#include "document/object.h"
#include "render/control_points.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/settings.h"

// Edits knots and control-point selections by working on a copy or a saved state, so a cancelled
// pick leaves the model's geometry as it was. The curve and surface commands pick an object and
// then run a point prompt whose hooks draw a preview from a state block passed as user data. A
// click feeds its parameters to the kernel call on a copy, and the copy then replaces the
// original. SrfCV, SelU and SelV create no geometry: they write the per-point flags of the face's
// display record. The direction and on/off settings are kept between runs and change when a choice
// is completed.
int32_t g_KnotLineDirection = KNOT_DIR_BOTH;
int32_t g_KnotLineSymmetrical = 0;
int32_t g_PointLineDirection = KNOT_DIR_BOTH;
int32_t g_PointLineHideOthers = 0;

// Both lists must keep the order of the KNOT_DIR_ values: GetOptionWord writes its answer for
// these words straight into a direction, and OptionText uses that direction as an index into the
// names.
static const char k_DirectionWords[] = "U V Both";
static const char *const k_DirectionNames[3] = {"U", "V", "Both"};

// ---- Picks ----

// One object of the kind (curves 1, faces GO_KIND_FACE) picked whole;
// null when the pick ends any other way.
static AG_OB *PickKernelObject(int32_t kinds) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = kinds;
  go.attributes = GO_WHOLE_OBJECT;
  if (GetObj(&go) != PICK_POINT) return NULL;
  return (AG_OB *)go.picked;
}

// Ends a command that picked an object but goes no further: the highlight has to come off before
// the flush for the windows to show it gone.
static void EndCancelled(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
}

// ---- Knots of curves ----

int32_t FindKnotNearPick(AG_OB *curve, const double screen[2], double tolerance, Viewport *vp,
                         double point[3], double *parameter, int32_t *count) {
  // Returns the index of the hit in the collected knot points, or -1. The outputs are written on a
  // hit alone, so a caller must not read them after -1; each may be null when it isn't wanted.
  List points, parameters;
  CollectCurveKnotPoints(curve, &points, &parameters);
  int32_t found = -1;
  // The index found among the points is used again on the parameters, so the two lists must run in
  // step; lists of unequal length count as no hit.
  if (vp && points.count > 0 && points.count == parameters.count)
    found = PickClosestPointInWindow(screen, tolerance, vp, (const double(*)[3])points.data, points.count, NULL);
  if (found >= 0) {
    if (point) memcpy(point, ListItem(&points, found), 3 * sizeof(double));
    if (parameter) *parameter = *(double *)ListItem(&parameters, found);
    if (count) *count = points.count;
  }
  ListFree(&points);
  ListFree(&parameters);
  return found;
}

// The first knot node of the spline whose knot equals t exactly; null
// when none.
static AG_CNODE *KnotNode(AG_SPLINE *bs, double t) {
  // node0 may have nodes before it, so the search first walks back to the head of the list. The
  // comparison has no tolerance: t must be a value read from the knots, as FindKnotNearPick hands
  // back, and not one computed from a cursor position.
  AG_CNODE *n = bs->node0;
  while (n && n->prev) n = n->prev;
  for (; n; n = n->next)
    if (n->t && *n->t == t) return n;
  return NULL;
}

// Removes the knot t from the spline.  Returns 1; 0 with "Couldn't find
// knot.\n" when no node carries it.
static int32_t RemoveSplineKnot(AG_SPLINE *bs, double t) {
  AG_CNODE *n = KnotNode(bs, t);
  if (!n) {
    ConsolePrint("Couldn't find knot.\n");
    return 0;
  }
  // ag_kn_remove acts on the spline's current node, so node is aimed at the knot first. Afterwards
  // it goes back to node0, because n may no longer exist.
  bs->node = n;
  ag_kn_remove(bs, 0.0, 2);
  bs->node = bs->node0;
  return 1;
}

// Frees one spline without its neighbours. Pieces of a curve are linked in a ring, and pointing
// next and prev at the spline itself keeps the deletion from following the links into pieces still
// in use.
static void DeleteAlone(AG_SPLINE *bs) {
  bs->next = bs->prev = bs;
  AG_OB *o = bs;
  ag_ob_delete(&o);
}

// The two pieces meeting at t merged into one spline without the knot;
// null when they do not join or the knot is not found.  The model keeps
// a curve as pieces of one span each, so the joined spline carries t as
// often as its degree: each copy is removed (one removal, as inside a
// piece, would leave the joint where it was, and the model would show
// the same two pieces again).
static AG_SPLINE *MergePiecesAt(AG_SPLINE *a, AG_SPLINE *b, double t) {
  // The caller keeps a and b and must delete them itself; the merged spline is a separate object
  // that the caller owns. The intermediate join is deleted whether or not its conversion to a
  // spline worked.
  AG_OB *joined = NULL;
  if (ag_join(a, b, &joined) != 0 || !joined) return NULL;
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(joined, &bs) < 0) bs = NULL;
  ag_ob_delete(&joined);
  // This takes out the first copy of the knot and also proves that t is in the joined spline. The
  // loop below takes the rest: for degree 3 it makes up to three more removals, and it ends early
  // once KnotNode finds no copy left.
  if (bs && !RemoveSplineKnot(bs, t)) {
    AG_OB *o = bs;
    ag_ob_delete(&o);
    return NULL;
  }
  // At most the degree more copies; stop when one will not go.
  for (int32_t k = 0; bs && k < bs->m; k++) {
    AG_CNODE *n = KnotNode(bs, t);
    if (!n) break;
    bs->node = n;
    const int removed = ag_kn_remove(bs, 0.0, 2);
    bs->node = bs->node0;
    if (removed != 1) break;
  }
  return bs;
}

// Works on a copy throughout, so the given curve stays intact; the caller owns the returned curve.
// Null means that nothing was removed: wrong type, no knot near the pick, an end knot, or a failed
// merge. A knot between two pieces needs them merged, while a knot inside one piece is removed in
// place.
AG_OB *RemoveKnotAtPick(const double screen[2], Viewport *vp, AG_OB *curve) {
  if (!curve || ag_type(curve) != AG_ID_CURVE) return NULL;
  double t = 0.0;
  if (FindKnotNearPick(curve, screen, KNOT_PICK_PIXELS, vp, NULL, &t, NULL) < 0) return NULL;
  // Exact comparison, as t is taken from the curve's knots. The end knots have a span on one side
  // only, so there is nothing to merge them with.
  if (t == AgDomainStart(curve) || t == AgDomainEnd(curve)) {
    ConsolePrint("Can't remove the first or last knot.\n");
    return NULL;
  }
  AG_CURVE *copy = (AG_CURVE *)ag_ob_copy(curve);
  if (!copy) return NULL;
  AG_OB *result = NULL;
  // Both searches leave their answer in copy->bs, so it must be read before the second search
  // overwrites it. Two different pieces mean that t is a joint; the same piece twice means that t
  // lies inside it.
  AG_SPLINE *a = ag_crv_find_bs_fwd(t, copy) ? copy->bs : NULL;
  AG_SPLINE *b = ag_crv_find_bs_back(t, copy) ? copy->bs : NULL;
  if (a && b && a != b) {
    AG_SPLINE *bs = MergePiecesAt(a, b, t);
    // With two pieces the merged spline is the whole curve. Splicing it in would fail here, since
    // a->prev is b and b->next is a, both about to be deleted; a new curve is built instead, and a
    // and b go with the copy at the end.
    if (bs && copy->nbs == 2) {
      result = ag_crv_from_bs(bs);
      if (!result) DeleteAlone(bs);
    } else if (bs) {
      // The merged spline takes the two pieces' place in the ring.
      bs->prev = a->prev;
      bs->next = b->next;
      a->prev->next = bs;
      b->next->prev = bs;
      if (copy->bs0 == a) copy->bs0 = bs;
      // The last search left the copy's current piece at b, which is deleted next, so it is moved
      // to a piece that stays.
      copy->bs = copy->bs0;
      // The old pieces may go only after their outer links have been read and redirected to the
      // merged spline.
      DeleteAlone(a);
      DeleteAlone(b);
      // The count must follow the ring, since the next removal chooses its branch by it: three
      // pieces become two here, and removing the remaining inner joint then takes the two-piece
      // path.
      copy->nbs--;
      ag_crv_changed(copy);
      ag_crv_set_start(0.0, copy);
      result = copy;
      // Clearing copy hands it over to result; the cleanup below deletes whatever copy still
      // holds.
      copy = NULL;
    }
  } else if (a && a == b) {
    if (RemoveSplineKnot(a, t)) {
      ag_crv_changed(copy);
      result = copy;
      copy = NULL;
    }
  }
  if (copy) {
    AG_OB *o = copy;
    ag_ob_delete(&o);
  }
  return result;
}

// The knot points of the curve as markers in its layer's colour.
static void DrawCurveKnots(Viewport *vp, void *data) {
  // data is the address of the command's curve variable, not the curve itself, so a redraw after a
  // replacement shows the new curve without registering the drawing again.
  AG_OB *curve = *(AG_OB **)data;
  ObjectHeader *h = GetAgObjectHeader(curve);
  List points;
  CollectCurveKnotPoints(curve, &points, NULL);
  SetRasterTarget(vp);
  SetRasterColor((uint8_t)LayerPaletteIndex(h ? h->layer : 0));
  for (int32_t i = 0; i < points.count; i++) DrawPointMarker(vp, (double *)ListItem(&points, i), DRAW_RASTER);
  ListFree(&points);
}

struct KnotGrip {
  double p[3];
};

static int32_t DrawKnotGrip(Viewport *vp, void *data) {
  DrawGripPoint(vp, ((KnotGrip *)data)->p);
  return 1;
}

// Hover: a grip at the knot under the cursor.
static int32_t HighlightKnotUnderCursor(PickRectRecord *pr) {
  AG_OB *curve = *(AG_OB **)pr->user_data;
  KnotGrip g;
  // The tolerance is the one RemoveKnotAtPick uses, so the knot under the grip is the one that a
  // click there takes.
  if (FindKnotNearPick(curve, pr->screen, KNOT_PICK_PIXELS, pr->viewport, g.p, NULL, NULL) >= 0)
    DrawInAllViewports(pr->viewport, DrawKnotGrip, &g);
  else
    EraseDynamicDraw();
  return 1;
}

int32_t RemoveKnotCommand(void) {
  AG_OB *curve = PickKernelObject(1);
  if (!curve) return 0;
  UnhighlightAllAgObjects();
  for (;;) {
    SetDynamicDraw(DrawCurveKnots, &curve);
    RedrawAllViewports();
    PickRectRecord pr;
    InitGetPickRect(&pr);
    pr.prompt = "Click on a knot to remove - enter to finish";
    pr.flags = GP_ENTER;
    pr.draw_hook = HighlightKnotUnderCursor;
    pr.user_data = &curve;
    // Enter and cancel both end the loop, and the knots removed up to then stay removed.
    if (GetPickRect(&pr) != PICK_POINT) break;
    AG_OB *made = RemoveKnotAtPick(pr.screen, pr.viewport, curve);
    // A click that removes nothing leaves the curve in place and asks again.
    if (!made) continue;
    ObjectHeader *h = NewAgObject(made);
    if (!h) continue;
    // The attributes must be copied while the old curve still exists. From here curve has to name
    // the new object, because the overlay, the hover and the next click all read it.
    CopyAgObjectAttributes(curve, GetHeaderAgObject(h));
    RemoveObjectFromModel(&curve);
    CreateHeader(h);
    curve = GetHeaderAgObject(h);
  }
  // The overlay holds the address of a local variable and must be taken down before the function
  // returns.
  ClearDynamicDraw();
  RedrawViewportBackgrounds();
  FlushAllViewports();
  return 0;
}

// InsertKnot and InsertKink: a point on the curve, then the copy with the
// knot in place of the curve.
static int32_t InsertOnCurve(const char *prompt, int (*insert)(AG_OB **, double)) {
  AG_OB *curve = PickKernelObject(1);
  if (!curve) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.mode = GP_MODE_OBJECT;
  gp.object = curve;
  if (GetPoint(&gp) != PICK_POINT) {
    EndCancelled();
    return 0;
  }
  UnhighlightAllAgObjects();
  AG_OB *copy = ag_ob_copy(curve);
  // The insert routine gets the address of the copy and reports failure with a nonzero value; the
  // picked curve itself is never passed to it.
  if (copy && insert(&copy, gp.curve_t) != 0) ag_ob_delete(&copy);
  if (copy) AddAgObjectWithAttributes(curve, copy);
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

int32_t InsertKnotCommand(void) { return InsertOnCurve("Choose where to add a knot", ag_crv_add_knot); }

int32_t InsertKinkCommand(void) { return InsertOnCurve("Choose where to add a kink", ag_crv_add_kink); }

// ---- Knot lines of surfaces ----

void MirrorSurfaceParameters(AG_SURFACE *srf, double u, double v, double *mu, double *mv) {
  // The domain is laid out as low u, low v, high u, high v. Each parameter is reflected about the
  // middle of its range: with u running from 2 to 10, u = 3 gives 10 - (3 - 2) = 9, and the
  // middle, 6, gives itself.
  double d[4] = {0, 0, 0, 0};
  ag_domain(srf, d);
  *mu = d[2] - (u - d[0]);
  *mv = d[3] - (v - d[1]);
}

// The preview of the knot lines under the cursor.
struct SurfaceKnotPreview {
  AG_SURFACE *surface;
  double u, v, mirrorU, mirrorV;
  int32_t direction, symmetrical;
  // Filled and deleted within one preview call and null between calls; a null line is one that the
  // present settings don't show.
  AG_CURVE *lineAtV, *lineAtU, *lineAtMirrorV, *lineAtMirrorU;
  double cursor[3];
};

// Ignores case, so "sym" matches "Symmetrical". An empty token matches nothing, and one longer
// than the word is refused before the loop could read past the word's end. The casts are needed
// because tolower is undefined for negative char values.
static int32_t IsPrefixOf(const char *token, const char *word) {
  const size_t n = strlen(token);
  if (n == 0 || n > strlen(word)) return 0;
  for (size_t i = 0; i < n; i++)
    if (tolower((unsigned char)token[i]) != tolower((unsigned char)word[i])) return 0;
  return 1;
}

static int32_t SameWord(const char *token, const char *word) {
  return strlen(token) == strlen(word) && IsPrefixOf(token, word);
}

// "u", "v" or a prefix of "Both" sets the direction; 1 when taken.
static int32_t DirectionToken(const char *t, int32_t *direction) {
  // U and V have to be typed in full, while "b" or "bo" is enough for Both. A token that isn't
  // taken leaves the direction unchanged.
  if (SameWord(t, "u")) *direction = KNOT_DIR_U;
  else if (SameWord(t, "v")) *direction = KNOT_DIR_V;
  else if (IsPrefixOf(t, "Both")) *direction = KNOT_DIR_BOTH;
  else return 0;
  return 1;
}

// Changes the command's own state through user_data, so the loop need only go round again: the
// option text is rebuilt from the new values and the next preview uses them.
static int32_t InsertKnotSrfOptionToken(GETPOINT *gp) {
  SurfaceKnotPreview *p = (SurfaceKnotPreview *)gp->user_data;
  const char *t = gp->hook_token ? gp->hook_token : "";
  if (DirectionToken(t, &p->direction)) return 1;
  if (IsPrefixOf(t, "Symmetrical")) {
    p->symmetrical = !p->symmetrical;
    return 1;
  }
  return 0;
}

// Setting the slot to null matters: after a change of direction the next preview may not refill
// it, and DrawKnotLines would otherwise draw a deleted curve.
static void DeleteCurve(AG_CURVE **c) {
  if (!*c) return;
  AG_OB *o = *c;
  ag_ob_delete(&o);
  *c = NULL;
}

static int32_t DrawKnotLines(Viewport *vp, void *data) {
  SurfaceKnotPreview *p = (SurfaceKnotPreview *)data;
  if (MouseInterrupt()) return 0;
  AG_CURVE *lines[4] = {p->lineAtV, p->lineAtMirrorV, p->lineAtU, p->lineAtMirrorU};
  for (AG_CURVE *c : lines)
    if (c) DrawAgCurve(vp, c, DRAW_WINDOW);
  DrawGripPoint(vp, p->cursor);
  return 1;
}

static int32_t PreviewSurfaceKnotLines(GETPOINT *gp) {
  SurfaceKnotPreview *p = (SurfaceKnotPreview *)gp->user_data;
  p->u = gp->surface_u;
  p->v = gp->surface_v;
  MirrorSurfaceParameters(p->surface, p->u, p->v, &p->mirrorU, &p->mirrorV);
  // A knot line that runs along u sits at a constant v, so direction U fills the lines at v and
  // direction V those at u. Both with Symmetrical on gives all four.
  if (p->direction != KNOT_DIR_V) {
    p->lineAtV = ag_srf_iso_crv_v(p->v, p->surface, NULL);
    if (p->symmetrical) p->lineAtMirrorV = ag_srf_iso_crv_v(p->mirrorV, p->surface, NULL);
  }
  if (p->direction != KNOT_DIR_U) {
    p->lineAtU = ag_srf_iso_crv_u(p->u, p->surface, NULL);
    if (p->symmetrical) p->lineAtMirrorU = ag_srf_iso_crv_u(p->mirrorU, p->surface, NULL);
  }
  memcpy(p->cursor, gp->point, sizeof p->cursor);
  // The curves are deleted as soon as this returns, so the drawing must be finished with them by
  // then.
  DrawInAllViewports(gp->viewport, DrawKnotLines, p);
  DeleteCurve(&p->lineAtV);
  DeleteCurve(&p->lineAtMirrorV);
  DeleteCurve(&p->lineAtU);
  DeleteCurve(&p->lineAtMirrorU);
  return 1;
}

// The copy of the face with its knot lines replaces the face.
static void ReplaceWithKnotLines(AG_FACE *face, const SurfaceKnotPreview &p) {
  ObjectHeader *old = GetAgObjectHeader(face);
  AG_FACE *copy = (AG_FACE *)ag_ob_copy(face);
  if (!copy || !old) {
    if (copy) {
      AG_OB *o = copy;
      ag_ob_delete(&o);
    }
    return;
  }
  double mu, mv;
  // Mirrored again from the picked point, since the mirror values stored in p belong to the last
  // preview position. The face's own surface is measured before any knot goes into the copy.
  MirrorSurfaceParameters(face->srf, p.u, p.v, &mu, &mv);
  if (p.direction != KNOT_DIR_V) {
    // The fourth argument selects the parameter direction: 1 for a knot in v, 0 for a knot in u.
    ag_srf_ins_knot(p.v, 1, copy->srf, 1, SURFACE_KNOT_TOL);
    if (p.symmetrical) ag_srf_ins_knot(mv, 1, copy->srf, 1, SURFACE_KNOT_TOL);
  }
  if (p.direction != KNOT_DIR_U) {
    ag_srf_ins_knot(p.u, 1, copy->srf, 0, SURFACE_KNOT_TOL);
    if (p.symmetrical) ag_srf_ins_knot(mu, 1, copy->srf, 0, SURFACE_KNOT_TOL);
  }
  // The points mode and the layer are read from the old object, so its header is deleted last.
  const int32_t mode = GetPointsMode(face);
  ObjectHeader *h = NewAgObject(copy);
  if (!h) return;
  h->layer = old->layer;
  AddObjectToDocument(h);
  if (mode) {
    h->flags |= HEADER_SELECTED;
    SetPointsMode(GetHeaderAgObject(h), mode);
    DrawObjectInViewports(h);
  }
  DeleteHeader(old);
}

static void OptionText(char *text, size_t size, int32_t direction, const char *name, int32_t on) {
  // Direction comes first, which makes it option index 0; both command loops test for that index.
  // The longest text, "Direction=Both Symmetrical=Yes", has 30 characters and fits the callers'
  // 64-byte buffers.
  snprintf(text, size, "Direction=%s %s=%s", k_DirectionNames[direction], name, on ? "Yes" : "No");
}

int32_t InsertKnotSrfCommand(void) {
  AG_FACE *face = (AG_FACE *)PickKernelObject(GO_KIND_FACE);
  if (!face) return 0;
  SurfaceKnotPreview p;
  // The zero fill gives the line pointers the null start that DrawKnotLines and DeleteCurve rely
  // on.
  memset(&p, 0, sizeof p);
  p.surface = face->srf;
  p.direction = g_KnotLineDirection;
  p.symmetrical = g_KnotLineSymmetrical;
  for (;;) {
    char options[64];
    OptionText(options, sizeof options, p.direction, "Symmetrical", p.symmetrical);
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = "Choose where to add knots";
    gp.options = options;
    gp.mode = GP_MODE_OBJECT;
    gp.object = face;
    gp.token_hook = InsertKnotSrfOptionToken;
    gp.draw_hook = PreviewSurfaceKnotLines;
    gp.user_data = &p;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_TOKEN_HOOK) continue;
    if (r == PICK_OPTION) {
      if (gp.option_index == 0) {
        if (GetOptionWord("Direction to add?", k_DirectionWords, 1, &p.direction) != 0) {
          EndCancelled();
          return 0;
        }
      } else {
        p.symmetrical = !p.symmetrical;
      }
      continue;
    }
    if (r != PICK_POINT) {
      EndCancelled();
      return 0;
    }
    // The hover also writes u and v, so the values of the click itself are stored before they are
    // used.
    p.u = gp.surface_u;
    p.v = gp.surface_v;
    break;
  }
  // Reached only after a point was chosen; a cancelled run leaves the remembered settings alone.
  g_KnotLineDirection = p.direction;
  g_KnotLineSymmetrical = p.symmetrical;
  UnhighlightAllAgObjects();
  ReplaceWithKnotLines(face, p);
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

// ---- Lines of control points ----

struct SurfaceCVLinePreview {
  AG_FACE *face;
  double u, v;
  int32_t direction;
  AG_CURVE *lineAtV, *lineAtU;
  double cursor[3];
  uint8_t *saved;  // the selection while the preview shows its own
};

static int32_t SrfCVOptionToken(GETPOINT *gp) {
  SurfaceCVLinePreview *p = (SurfaceCVLinePreview *)gp->user_data;
  return DirectionToken(gp->hook_token ? gp->hook_token : "", &p->direction);
}

// Selects the lines through the control point under (u, v).
static void SelectLinesAt(HangerRecord *r, int32_t direction, double u, double v) {
  // Adds to the selection without clearing it, which lets Shift clicks gather several lines.
  // Direction U takes the points that share index j, V those that share i, and Both takes the two
  // lines crossing at the point.
  int32_t i = 0, j = 0;
  SurfaceCVAtParameter(&r->nurbsSurface, u, v, &i, &j);
  if (direction != KNOT_DIR_V) SelectSurfaceCVsAtV(r, j, 1);
  if (direction != KNOT_DIR_U) SelectSurfaceCVsAtU(r, i, 1);
}

static int32_t DrawCVLine(Viewport *vp, void *data) {
  SurfaceCVLinePreview *p = (SurfaceCVLinePreview *)data;
  if (MouseInterrupt()) return 0;
  if (p->lineAtV) DrawAgCurve(vp, p->lineAtV, DRAW_WINDOW);
  if (p->lineAtU) DrawAgCurve(vp, p->lineAtU, DRAW_WINDOW);
  HangerRecord *r = AgTopRecord(GetAgObjectHeader(p->face));
  if (r && r->pointSelected) {
    HGDIOBJ old = SelectObject(vp->windowDC, g_SelectPen);
    for (int32_t i = 0; i < r->pointCount; i++)
      if (r->pointSelected[i] && r->surfacePoints) DrawPointMarker(vp, r->surfacePoints + 3 * (size_t)i, DRAW_WINDOW);
    // The window's device context is shared with other drawing, so its previous pen is put back.
    SelectObject(vp->windowDC, old);
  }
  DrawGripPoint(vp, p->cursor);
  return 1;
}

static int32_t PreviewSurfaceCVLine(GETPOINT *gp) {
  SurfaceCVLinePreview *p = (SurfaceCVLinePreview *)gp->user_data;
  p->u = gp->surface_u;
  p->v = gp->surface_v;
  AG_SURFACE *srf = p->face->srf;
  if (p->direction != KNOT_DIR_V) p->lineAtV = ag_srf_iso_crv_v(p->v, srf, NULL);
  if (p->direction != KNOT_DIR_U) p->lineAtU = ag_srf_iso_crv_u(p->u, srf, NULL);
  memcpy(p->cursor, gp->point, sizeof p->cursor);
  HangerRecord *r = AgTopRecord(GetAgObjectHeader(p->face));
  // The preview borrows the real selection flags: save, select, draw, restore, in that order.
  // Without the restore every line the cursor passed over would stay selected. If the save buffer
  // could not be allocated, the flags are left alone and just the curves and the grip are shown.
  if (r && r->pointSelected && p->saved) {
    memcpy(p->saved, r->pointSelected, (size_t)r->pointCount);
    SelectLinesAt(r, p->direction, p->u, p->v);
  }
  DrawInAllViewports(gp->viewport, DrawCVLine, p);
  if (r && r->pointSelected && p->saved) memcpy(r->pointSelected, p->saved, (size_t)r->pointCount);
  DeleteCurve(&p->lineAtV);
  DeleteCurve(&p->lineAtU);
  return 1;
}

// The point loop of SrfCV.  Returns 1 when it ended with a point or
// Enter, 0 when cancelled.
static int32_t ChooseCVLines(SurfaceCVLinePreview *p, int32_t *hideOthers, HangerRecord *r) {
  for (;;) {
    char options[64];
    OptionText(options, sizeof options, p->direction, "HideOthers", *hideOthers);
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = "Choose line of points";
    gp.options = options;
    gp.flags = GP_ENTER;
    gp.mode = GP_MODE_OBJECT;
    gp.object = p->face;
    gp.token_hook = SrfCVOptionToken;
    gp.draw_hook = PreviewSurfaceCVLine;
    gp.user_data = p;
    const int32_t res = GetPoint(&gp);
    if (res == PICK_TOKEN_HOOK) continue;
    if (res == PICK_OPTION) {
      if (gp.option_index == 0) {
        if (GetOptionWord("Direction to select?", k_DirectionWords, 1, &p->direction) != 0) return 0;
      } else {
        *hideOthers = !*hideOthers;
      }
      continue;
    }
    // Enter accepts the lines gathered by earlier Shift clicks; a click without Shift adds its
    // line and ends the loop at once.
    if (res == PICK_ENTER) return 1;
    if (res != PICK_POINT) return 0;
    SelectLinesAt(r, p->direction, gp.surface_u, gp.surface_v);
    if (!ShiftKeyDown()) return 1;
  }
}

int32_t SrfCVCommand(void) {
  AG_FACE *face = (AG_FACE *)PickKernelObject(GO_KIND_FACE);
  ObjectHeader *h = face ? GetAgObjectHeader(face) : NULL;
  if (!h) return 0;
  // The point flags used below belong to the displayed points, so the points are turned on before
  // the record is checked.
  if (!ObjectPointsAreOn(h)) {
    ObjectPointsOn(h);
    DrawObjectInViewports(h);
    DrawObjectOverlays(h);
    FlushAllViewports();
  }
  // Old selections are cleared first, so that the result holds the chosen lines and nothing from
  // before.
  SetAgTreeSelection(face, 0);
  if (const ObjectClass *c = HeaderClass(h)) c->Unselect(h);
  HangerRecord *r = AgTopRecord(h);
  if (!r || !r->pointSelected || r->pointCount <= 0) {
    EndCancelled();
    return 0;
  }
  // Points hidden by an earlier run are shown again, so lines can be chosen from the full grid.
  memset(r->pointHidden, 0, (size_t)r->pointCount);
  DrawObjectOverlays(h);
  FlushAllViewports();
  SurfaceCVLinePreview p;
  memset(&p, 0, sizeof p);
  p.face = face;
  p.direction = g_PointLineDirection;
  p.saved = (uint8_t *)malloc((size_t)r->pointCount);
  int32_t hideOthers = g_PointLineHideOthers;
  const int32_t ok = ChooseCVLines(&p, &hideOthers, r);
  free(p.saved);
  if (!ok) {
    EndCancelled();
    return 0;
  }
  g_PointLineDirection = p.direction;
  g_PointLineHideOthers = hideOthers;
  if (hideOthers) {
    // The hidden flags are derived from the selection, so it can be cleared only afterwards. On a
    // grid of 4 by 3 points with one row of 4 chosen, the other 8 are hidden and the row stays
    // visible but unselected.
    for (int32_t i = 0; i < r->pointCount; i++)
      if (!r->pointSelected[i]) r->pointHidden[i] = 1;
    memset(r->pointSelected, 0, (size_t)r->pointCount);
  }
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

// SelU (rows) and SelV (columns): lines holding a selected point are
// selected whole, on every face that shows its points.
static int32_t CompleteLines(int32_t rows) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    HangerRecord *r = AgTopRecord(h);
    if (!r || !ObjectPointsAreOn(h) || !r->pointSelected || ag_type(r->object) != AG_ID_FACE) continue;
    int32_t total = 0, nu = 0, nv = 0;
    ControlPointGridIndex(((AG_FACE *)r->object)->srf, &total, &nu, &nv, NULL, NULL, NULL, NULL);
    // The flags are indexed by grid position below, so a record whose point count differs from the
    // grid's is skipped.
    if (total != r->pointCount) continue;
    const int32_t lines = rows ? nv : nu, along = rows ? nu : nv;
    for (int32_t a = 0; a < lines; a++) {
      int32_t any = 0;
      // Points are stored row by row, nu to a row. With nu = 4 and nv = 3, row 1 is points 4 to 7
      // and column 1 is points 1, 5 and 9. Lines of one direction share no points, so filling one
      // can't cause the next to be selected.
      for (int32_t b = 0; b < along && !any; b++) any = r->pointSelected[rows ? nu * a + b : nu * b + a];
      if (!any) continue;
      for (int32_t b = 0; b < along; b++) r->pointSelected[rows ? nu * a + b : nu * b + a] = 1;
    }
  }
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

int32_t SelUCommand(void) { return CompleteLines(1); }

int32_t SelVCommand(void) { return CompleteLines(0); }
