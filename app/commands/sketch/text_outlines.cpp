// text_outlines.cpp: the Text command.  The font dialog (with this file's
// template and hook) chooses the font, the text and what to make; the
// outline of each character comes from the platform's glyph outline call
// in font units and becomes closed curves of exact line and quadratic
// pieces, planar faces with the counters cut out, and extruded solids.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_list.h"
#include "ag/ag_ops.h"
#include "commands/edit_commands.h"
#include "commands/shapes.h"
#include "commands/text_outlines.h"
#include "display/ag_object.h"
#include "display/kernel_mesh.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "document/object.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "sketch_internal.h"

// The font chosen in the dialog, offered again at the next run. TextCommand overwrites lfHeight
// with minus the em square before it reads outlines, so the size of the output is governed by
// TextHeight and not by the dialog's size list.
LOGFONTA TextFont;
char TextString[TEXT_MAX_CHARS + 1] = "Zento";
double TextExtrudeDepth = 2.0;
// Model height of the font's em square, not of a capital letter. With 10 and an em square of 2048
// the scale is 10 / 2048, so a point 1024 font units up lands at y = 5.
double TextHeight = 10.0;
// 0 makes curves, 1 planar faces, 2 faces extruded to solids. The value is also the offset of the
// checked radio button from TEXT_ITEM_CURVES.
int32_t TextGeometryMode = 2;
// 0 makes kernel objects, 1 meshes, 2 both; also the offset from TEXT_ITEM_SPLINES.
int32_t TextOutputMode = 0;

// Growth steps of the contour and segment arrays.
constexpr int32_t TEXT_CONTOUR_STEP = 100;
constexpr int32_t TEXT_SEGMENT_STEP = 1000;
// Planar face tolerances.
constexpr double TEXT_FACE_TOL = 0.01;
// Dialog items.
enum {
  TEXT_ITEM_TEXT = 101,
  TEXT_ITEM_DEPTH = 102,
  // The ids 103 to 105 and 108 to 110 must stay consecutive and in this order: the dialog code
  // adds a mode to the first id of its group, and CheckedOf turns the checked id back into a mode.
  TEXT_ITEM_CURVES = 103,
  TEXT_ITEM_FACES = 104,
  TEXT_ITEM_EXTRUDE = 105,
  TEXT_ITEM_HEIGHT = 106,
  TEXT_ITEM_SPLINES = 108,
  TEXT_ITEM_MESHES = 109,
  TEXT_ITEM_BOTH = 110,
};
constexpr int TEXT_DEPTH_CHARS = 10;

// ---- Parsing the outline ----

// Grows *array of *capacity items of size bytes by step items, checking
// the sizes.  Returns 1; 0 (array unchanged) when they pass the limits or
// memory fails.
static int32_t GrowArray(void **array, int32_t *capacity, int32_t step, size_t size) {
  // Tested before the addition, since signed overflow would be undefined.
  if (*capacity > INT32_MAX - step) return 0;
  const int32_t n = *capacity + step;
  if ((size_t)n > SIZE_MAX / size) return 0;
  void *p = realloc(*array, (size_t)n * size);
  if (!p) return 0;
  *array = p;
  *capacity = n;
  return 1;
}

// Trims an array to its count (kept as it is when realloc fails).
static void TrimArray(void **array, int32_t count, size_t size) {
  if (!*array) return;
  // A zero count is freed by hand because realloc with size 0 differs between C libraries; the
  // null pointer keeps a later free harmless.
  if (count == 0) {
    free(*array);
    *array = NULL;
    return;
  }
  void *p = realloc(*array, (size_t)count * size);
  if (p) *array = p;
}

// FIXED is a signed whole part plus an unsigned fraction in 1/65536ths, so the fraction is added
// for negative numbers too: -1.5 is stored as value -2 and fract 32768, giving -2 + 0.5.
static double FixedValue(const FIXED &f) { return f.value + f.fract / 65536.0; }

// The pen offset is in font units like the point, so it must be added before scaling.
static void ScaledPoint(const POINTFX &p, int32_t penX, double scale, double out[2]) {
  out[0] = (FixedValue(p.x) + penX) * scale;
  out[1] = FixedValue(p.y) * scale;
}

// Appends a zeroed contour and returns a pointer into the array. The next call may move the array
// with realloc, so the pointer is good only until then. Returns null when the array can't grow.
static TextContour *AddContour(TextGlyph *g, const double start[2]) {
  // Grows while two slots are still free: the first call takes the capacity from 0 to 100, and the
  // next growth comes at a count of 98.
  if (g->count >= g->capacity - 2 &&
      !GrowArray((void **)&g->contours, &g->capacity, TEXT_CONTOUR_STEP, sizeof(TextContour)))
    return NULL;
  TextContour *c = &g->contours[g->count++];
  // The slot comes from realloc with undefined contents. FreeTextGlyph deletes and frees whatever
  // pointers it finds here, so they must be null from the start, even if parsing stops midway.
  memset(c, 0, sizeof *c);
  c->start[0] = start[0];
  c->start[1] = start[1];
  return c;
}

// Appends a segment from a. For a line, b is the end and e is null; for a quadratic, b is the
// control point and e the end. Returns 0 when the array can't grow.
static int32_t AddSegment(TextContour *c, int16_t kind, const double a[2], const double b[2], const double e[2]) {
  if (c->count >= c->capacity - 2 &&
      !GrowArray((void **)&c->segments, &c->capacity, TEXT_SEGMENT_STEP, sizeof(OutlineSegment)))
    return 0;
  OutlineSegment *s = &c->segments[c->count++];
  s->kind = kind;
  memcpy(s->p[0], a, sizeof s->p[0]);
  memcpy(s->p[1], b, sizeof s->p[1]);
  // A line repeats its end in the third point, so p[2] holds defined values for both kinds.
  if (e) memcpy(s->p[2], e, sizeof s->p[2]);
  else memcpy(s->p[2], b, sizeof s->p[2]);
  return 1;
}

// Walks the GGO_NATIVE buffer: a run of polygons, each a TTPOLYGONHEADER followed by line and
// spline records. Each length is checked against the bytes left before it is used. A return of 0
// can leave a partly filled glyph, so the caller must call FreeTextGlyph in either case. The glyph
// is cleared without being freed first, so it must not own anything on entry.
int32_t ParseGlyphOutline(const void *outline, size_t size, int32_t penX, double scale, TextGlyph *glyph) {
  if (!glyph) return 0;
  memset(glyph, 0, sizeof *glyph);
  glyph->penX = penX;
  if (!outline) return size == 0;
  const unsigned char *bytes = (const unsigned char *)outline;
  size_t at = 0;
  while (at < size) {
    TTPOLYGONHEADER h;
    if (size - at < sizeof h) return 0;
    // Headers and points are copied out of the byte buffer, which avoids relying on their
    // alignment there.
    memcpy(&h, bytes + at, sizeof h);
    // cb counts the header as well as the records after it. A value below the header size would
    // stop the walk from advancing properly, and one past the buffer would let the records be read
    // beyond its end.
    if (h.cb < sizeof h || h.cb > size - at) return 0;
    const size_t end = at + h.cb;
    double current[2];
    ScaledPoint(h.pfxStart, penX, scale, current);
    TextContour *c = AddContour(glyph, current);
    if (!c) return 0;
    size_t r = at + sizeof h;
    while (r < end) {
      WORD head[2];
      if (end - r < sizeof head) return 0;
      memcpy(head, bytes + r, sizeof head);
      const WORD type = head[0], k = head[1];
      r += sizeof head;
      // Dividing the remaining bytes, rather than multiplying k, keeps the test free of overflow.
      if (k < 1 || (size_t)k > (end - r) / sizeof(POINTFX)) return 0;
      // Other record types, such as cubic splines, fail the whole glyph.
      if (type != TT_PRIM_LINE && type != TT_PRIM_QSPLINE) return 0;
      double pts[2][2];
      POINTFX p;
      if (type == TT_PRIM_LINE) {
        for (WORD i = 0; i < k; ++i) {
          memcpy(&p, bytes + r + i * sizeof p, sizeof p);
          ScaledPoint(p, penX, scale, pts[0]);
          if (!AddSegment(c, OUTLINE_LINE, current, pts[0], NULL)) return 0;
          current[0] = pts[0][0];
          current[1] = pts[0][1];
        }
      } else {
        // Control i, and the curve point between it and control i + 1
        // (the last point itself at the end).
        for (int i = 0; i + 1 < (int)k; ++i) {
          memcpy(&p, bytes + r + (size_t)i * sizeof p, sizeof p);
          ScaledPoint(p, penX, scale, pts[0]);
          memcpy(&p, bytes + r + (size_t)(i + 1) * sizeof p, sizeof p);
          ScaledPoint(p, penX, scale, pts[1]);
          double e[2] = {pts[1][0], pts[1][1]};
          // TrueType leaves out the curve points that lie midway between two controls, so they are
          // rebuilt here. For k = 3 with points A, B, C, the first piece has control A and ends at
          // the midpoint of A and B; the second has control B and ends at C.
          if (i < (int)k - 2) {
            e[0] = 0.5 * (pts[0][0] + pts[1][0]);
            e[1] = 0.5 * (pts[0][1] + pts[1][1]);
          }
          if (!AddSegment(c, OUTLINE_QUADRATIC, current, pts[0], e)) return 0;
          // The next piece starts where this one ended, and current also carries over to the next
          // record of the same contour.
          current[0] = e[0];
          current[1] = e[1];
        }
      }
      r += (size_t)k * sizeof(POINTFX);
    }
    // The capacity is set to the count even if the trim fails and the block stays larger; that
    // only understates the room.
    TrimArray((void **)&c->segments, c->count, sizeof(OutlineSegment));
    c->capacity = c->count;
    at = end;
  }
  TrimArray((void **)&glyph->contours, glyph->count, sizeof(TextContour));
  glyph->capacity = glyph->count;
  return 1;
}

// ---- Orientation ----

static const double *SegmentEnd(const OutlineSegment &s) { return s.kind == OUTLINE_QUADRATIC ? s.p[2] : s.p[1]; }

// Sets each contour's direction from the sign of its area. In TrueType outlines the filled side
// lies to the right, so clockwise contours are outlines and counter-clockwise ones are counters;
// BuildContourFaces relies on this flag. Returns 0 when memory fails, leaving later contours
// unset.
int32_t SetContourOrientation(TextGlyph *glyph) {
  for (int32_t i = 0; i < glyph->count; ++i) {
    TextContour *c = &glyph->contours[i];
    if (c->count < 1) continue;
    // The polygon: start, each segment's end, start again.
    const size_t n = (size_t)c->count + 2;
    double(*v)[2] = (double(*)[2])malloc(n * sizeof *v);
    if (!v) return 0;
    v[0][0] = c->start[0];
    v[0][1] = c->start[1];
    // Curves are replaced by their chords, and the control points are ignored: only the sign of
    // the area is needed.
    for (int32_t s = 0; s < c->count; ++s) memcpy(v[s + 1], SegmentEnd(c->segments[s]), sizeof v[0]);
    v[n - 1][0] = c->start[0];
    v[n - 1][1] = c->start[1];
    double area = 0;
    // The shoelace sum, twice the signed area. The clockwise square (0,0), (0,1), (1,1), (1,0)
    // gives 0 - 1 - 1 + 0 = -2 and so counts as an outline. If the last segment already ends at
    // the start, the closing edge adds 0.
    for (size_t k = 0; k + 1 < n; ++k) area += v[k][0] * v[k + 1][1] - v[k + 1][0] * v[k][1];
    free(v);
    c->counterClockwise = area >= 0;
  }
  return 1;
}

// ---- Curves, faces, solids ----

static void To3d(const double p[2], double out[3]) {
  out[0] = p[0];
  out[1] = p[1];
  out[2] = 0;
}

static int32_t Same(const double a[2], const double b[2]) {
  double A[3], B[3];
  To3d(a, A);
  To3d(b, B);
  return PointsEqualLoose(A, B);
}

static void AppendPiece(AG_CURVE *crv, AG_OB *piece) {
  if (piece) ag_crv_add_bs(crv, (AG_SPLINE *)piece);
}

static AG_OB *LinePiece(const double a[2], const double b[2], double t) {
  double p[2][3];
  To3d(a, p[0]);
  To3d(b, p[1]);
  return LinearCurveFrom2Points(p, t);
}

// Joins each contour's segments into one closed curve stored in c->curve. A contour that gives no
// usable curve keeps its null pointer, and the face, extrusion and output steps pass over it.
void BuildContourCurves(TextGlyph *glyph) {
  for (int32_t i = 0; i < glyph->count; ++i) {
    TextContour *c = &glyph->contours[i];
    if (c->count < 1) continue;
    AG_CURVE *crv = ag_bld_crv(3);
    if (!crv) continue;
    int32_t ok = 1;
    for (int32_t s = 0; s < c->count && ok; ++s) {
      const OutlineSegment &g = c->segments[s];
      if (g.kind == OUTLINE_QUADRATIC) {
        // A quadratic whose control point coincides with an end drops the whole contour, not just
        // this piece.
        if (Same(g.p[0], g.p[1]) || Same(g.p[1], g.p[2])) {
          ok = 0;
          break;
        }
        // Pieces whose ends coincide are left out without failing the contour. The index s still
        // counts them, so the numbers passed to the piece builders can have gaps.
        if (!Same(g.p[0], g.p[2])) {
          double p[3][3];
          for (int k = 0; k < 3; ++k) To3d(g.p[k], p[k]);
          AppendPiece(crv, QuadraticCurveFrom3Points(p, s));
        }
      } else if (!Same(g.p[0], g.p[1])) {
        AppendPiece(crv, LinePiece(g.p[0], g.p[1], s));
      }
    }
    // Also reached when every segment was too short to add a piece.
    if (!ok || crv->nbs < 1) {
      AG_OB *o = crv;
      ag_ob_delete(&o);
      continue;
    }
    const double *last = SegmentEnd(c->segments[c->count - 1]);
    // The outline format closes a contour implicitly, so the last edge is missing whenever the
    // final point differs from the start.
    if (!Same(last, c->start)) AppendPiece(crv, LinePiece(last, c->start, c->count));
    crv->form = 1;
    ag_crv_simplify(crv);
    c->curve = crv;
    c->face = NULL;
    c->solid = NULL;
  }
}

// Takes the pointer by value, so the caller's own copy still holds the old address and must be
// reset if it will be looked at again.
static void DeleteOb(AG_OB *ob) {
  if (ob) ag_ob_delete(&ob);
}

// Counts the boundaries of a face, which are linked in a ring: the walk ends on returning to the
// first one or at a null link. A face without boundaries gives 0.
static int32_t LoopCount(const AG_OB *ob) {
  const AG_FACE *f = (const AG_FACE *)ob;
  int32_t n = 0;
  const AG_BOUNDARY *b = f->ob;
  if (b)
    do {
      ++n;
      b = b->next;
    } while (b && b != f->ob && n < INT32_MAX);
  return n;
}

// The piece of a split by a counter that keeps the outline with the
// counter cut out: the face with the most loops (the split also gives the
// disk inside the counter), the second when they have as many; copied.
// Null for fewer than two pieces.
static AG_FACE *OutlineFaceCopy(AG_LIST *list) {
  if (!list || list->length < 2 || !list->link0 || !list->link0->next) return NULL;
  // Starting from the second object and replacing it only on a strictly greater count is what
  // makes the second win a tie. With a one-loop disk first and the two-loop outline second, the
  // second stays; in the opposite order 2 > 1 selects the first.
  AG_OB *best = list->link0->next->ob;
  const AG_LINK *l = list->link0;
  for (int32_t i = 0; i < list->length && l; ++i, l = l->next)
    if (l->ob && l->ob->rec == AG_ID_FACE && best && LoopCount(l->ob) > LoopCount(best)) best = l->ob;
  // The copy is needed because the caller deletes the list.
  return best && best->rec == AG_ID_FACE ? (AG_FACE *)ag_ob_copy(best) : NULL;
}

// Makes a face from every clockwise curve, then cuts the counters out of those faces. The first
// loop must finish before the second, since a counter may come before its outline in the font
// data. Needs the flags from SetContourOrientation and the curves from BuildContourCurves.
void BuildContourFaces(TextGlyph *glyph) {
  for (int32_t i = 0; i < glyph->count; ++i) {
    TextContour *c = &glyph->contours[i];
    if (c->counterClockwise || !c->curve) continue;
    int status = 0;
    c->face = ag_face_planar_crv(c->curve, TEXT_FACE_TOL, TEXT_FACE_TOL, &status);
  }
  for (int32_t i = 0; i < glyph->count; ++i) {
    TextContour *hole = &glyph->contours[i];
    if (!hole->counterClockwise || !hole->curve) continue;
    int32_t replaced = 0;
    // Each counter is tried against every outline face, as nothing in the data says which outline
    // it belongs to. A split that gives fewer than two pieces leaves the face as it was. In a "B"
    // the second counter splits a face that already has two loops, and the piece with three loops
    // is kept.
    for (int32_t j = 0; j < glyph->count; ++j) {
      TextContour *outer = &glyph->contours[j];
      if (outer->counterClockwise || !outer->face) continue;
      AG_LIST *list = NULL;
      if (SplitFaceWithObject(outer->face, hole->curve, &list) == 0 && list) {
        AG_FACE *f = OutlineFaceCopy(list);
        if (f) {
          DeleteOb(outer->face);
          outer->face = f;
          replaced++;
        }
      }
      DeleteOb(list);
    }
    // A counter that cut a face is now part of that face, so its curve goes; otherwise
    // OutputGlyphObjects would add it as a separate object. A counter that cut nothing keeps its
    // curve and is output as one.
    if (replaced) {
      DeleteOb(hole->curve);
      hole->curve = NULL;
    }
  }
}

// Sweeps each outline face along +z by TextExtrudeDepth. Runs after BuildContourFaces so that the
// solids include the counters. Where the sweep fails, c->solid stays null and the face itself is
// output.
void ExtrudeContourFaces(TextGlyph *glyph) {
  const double V[3] = {0, 0, TextExtrudeDepth};
  for (int32_t i = 0; i < glyph->count; ++i) {
    TextContour *c = &glyph->contours[i];
    if (c->counterClockwise || !c->face) continue;
    AG_SHELL *sh = NULL;
    if (ag_face_from_ob_dir(c->face, V, &sh) == 0) c->solid = sh;
    else DeleteOb(sh);
  }
}

static void AddShownHeader(ObjectHeader *h) {
  CreateHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
}

// Resetting the pointers lets this run twice on one contour, which happens when FreeTextGlyph
// follows OutputGlyphObjects. The segments are left for FreeTextGlyph.
static void ClearContourObjects(TextContour *c) {
  DeleteOb(c->solid);
  DeleteOb(c->face);
  DeleteOb(c->curve);
  c->solid = NULL;
  c->face = NULL;
  c->curve = NULL;
}

// Outputs the furthest stage each contour reached: solid, else face, else curve. The rest of the
// contour's objects are deleted, so the glyph has no geometry left afterwards.
void OutputGlyphObjects(TextGlyph *glyph, int32_t makeObjects, int32_t makeMeshes) {
  for (int32_t i = 0; i < glyph->count; ++i) {
    TextContour *c = &glyph->contours[i];
    AG_OB *result = c->solid ? (AG_OB *)c->solid : c->face ? (AG_OB *)c->face : (AG_OB *)c->curve;
    // A bare curve has no surface to mesh, so it gives nothing here. The mesh comes before the
    // object because result passes to its header further down.
    if (makeMeshes && result && result != c->curve) {
      MeshArrays m;
      if (MeshKernelObject(result, &m, TEXT_MESH_ANGLE, TEXT_MESH_ASPECT, 0, 0, 0, 0)) {
        // Read before m is handed to the new mesh object, so the message doesn't depend on what
        // that call leaves in the record.
        const int32_t points = m.pointCount, faces = m.faceCount;
        ObjectHeader *h = NewMeshObjectFromRecord(&m);
        if (h) {
          AddShownHeader(h);
          const char ch[2] = {(char)glyph->character, 0};
          ConsolePrint("%s %d points %d faces\n", ch, points, faces);
        }
      } else {
        ConsolePrint("Couldn't create a mesh.\n");
      }
    }
    if (makeObjects && result) {
      // The object is the header's now, whether or not one was made.
      if (result == c->solid) c->solid = NULL;
      else if (result == c->face) c->face = NULL;
      else c->curve = NULL;
      AddDrawnObject(result);
    }
    ClearContourObjects(c);
  }
}

// Accepts null and a glyph whose parse failed midway. The final clearing makes a second call
// harmless.
void FreeTextGlyph(TextGlyph *glyph) {
  if (!glyph) return;
  for (int32_t i = 0; i < glyph->count; ++i) {
    ClearContourObjects(&glyph->contours[i]);
    free(glyph->contours[i].segments);
  }
  free(glyph->contours);
  memset(glyph, 0, sizeof *glyph);
}

// ---- The dialog ----

#define TEXT_LABEL(text, x, y, cx) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, cx, 9}
// WS_GROUP on the first button of each set starts a new group, which is what lets the two sets of
// automatic radio buttons be checked independently.
#define TEXT_RADIO(id, text, x, y, group) \
  {"BUTTON", text, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (group), x, y, 110, 10}
// The controls with ids cmb1, cmb2, cmb3 and stc5 are the ones the common font dialog fills and
// reads itself, so those ids must stay; the TEXT_ITEM ones are handled by TextDialogHook.
static const PL_DIALOG_ITEM s_TextItems[] = {
    TEXT_LABEL("Font:", 7, 6, 60),
    {"COMBOBOX", "", cmb1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, 7, 16,
     100, 58},
    TEXT_LABEL("Font style:", 114, 6, 60),
    {"COMBOBOX", "", cmb2, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | CBS_DROPDOWNLIST, 114, 16, 60, 28},
    TEXT_LABEL("Size:", 181, 6, 40),
    {"COMBOBOX", "", cmb3, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, 181, 16,
     36, 58},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 228, 16, 45, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 228, 34, 45, 14},
    TEXT_LABEL("Sample", 7, 78, 60),
    {"STATIC", "AaBbYyZz", stc5, WS_CHILD | WS_VISIBLE | SS_CENTER | WS_BORDER, 7, 88, 266, 34},
    TEXT_LABEL("Text:", 7, 130, 40),
    {"EDIT", "", TEXT_ITEM_TEXT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 128, 213, 12},
    TEXT_LABEL("Extrude Depth:", 7, 146, 52),
    {"EDIT", "", TEXT_ITEM_DEPTH, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 144, 50, 12},
    TEXT_LABEL("Height:", 130, 146, 30),
    {"EDIT", "", TEXT_ITEM_HEIGHT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 162, 144, 50, 12},
    TEXT_RADIO(TEXT_ITEM_CURVES, "Create Curves", 7, 164, WS_GROUP),
    TEXT_RADIO(TEXT_ITEM_FACES, "Create Faces", 7, 176, 0),
    TEXT_RADIO(TEXT_ITEM_EXTRUDE, "Create Faces and Extrude", 7, 188, 0),
    TEXT_RADIO(TEXT_ITEM_SPLINES, "Create Splines", 150, 164, WS_GROUP),
    TEXT_RADIO(TEXT_ITEM_MESHES, "Create Tri Meshes", 150, 176, 0),
    TEXT_RADIO(TEXT_ITEM_BOTH, "Create Both", 150, 188, 0),
};
// The name must match lpTemplateName in TextCommand.
static const PL_DIALOG_TEMPLATE s_TextDialog = {
    "font_dlg", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 280, 204, "Add Text", "MS Sans Serif", 8,
    NULL, (int)(sizeof s_TextItems / sizeof s_TextItems[0]), s_TextItems};

int32_t RegisterTextDialog(void) { return PlatformRegisterDialog(&s_TextDialog) ? 1 : 0; }

// Two decimals are shown, so 0.004 appears as 0.00; FieldNumber then rejects that zero and keeps
// the old value.
static void SetFieldNumber(HWND dlg, int id, double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.2f", v);
  SetDlgItemTextA(dlg, id, buf);
}

// The field's number when it holds exactly one greater than 1e-6; else
// the old value.
static double FieldNumber(HWND dlg, int id, double old) {
  char buf[64];
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  double v;
  return sscanf(buf, "%lf", &v) == 1 && v > 1e-6 ? v : old;
}

// Index of the checked button among count consecutive ids, or old when none is checked.
static int32_t CheckedOf(HWND dlg, int first, int count, int32_t old) {
  for (int i = 0; i < count; ++i)
    if (IsDlgButtonChecked(dlg, first + i) == BST_CHECKED) return i;
  return old;
}

// Fills the added controls from the globals and copies them back only on OK, so cancelling leaves
// the text and modes as they were. Returning FALSE passes the message on to the font dialog's own
// handling.
UINT_PTR CALLBACK TextDialogHook(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dlg, TEXT_ITEM_TEXT, EM_LIMITTEXT, TEXT_MAX_CHARS, 0);
      SetDlgItemTextA(dlg, TEXT_ITEM_TEXT, TextString);
      SendDlgItemMessageA(dlg, TEXT_ITEM_DEPTH, EM_LIMITTEXT, TEXT_DEPTH_CHARS, 0);
      SetFieldNumber(dlg, TEXT_ITEM_DEPTH, TextExtrudeDepth);
      SetFieldNumber(dlg, TEXT_ITEM_HEIGHT, TextHeight);
      CheckRadioButton(dlg, TEXT_ITEM_CURVES, TEXT_ITEM_EXTRUDE, TEXT_ITEM_CURVES + TextGeometryMode);
      CheckRadioButton(dlg, TEXT_ITEM_SPLINES, TEXT_ITEM_BOTH, TEXT_ITEM_SPLINES + TextOutputMode);
      SendDlgItemMessageA(dlg, cmb3, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "72");
      SetFocus(GetDlgItem(dlg, cmb1));
      // FALSE tells the dialog manager to leave the focus where SetFocus has just put it.
      return FALSE;
    case WM_COMMAND:
      // Mirrors the typed text into the sample control, so the sample shows the user's own text in
      // place of the template's.
      if (LOWORD(wp) == TEXT_ITEM_TEXT && HIWORD(wp) == EN_CHANGE) {
        char buf[TEXT_MAX_CHARS + 1];
        GetDlgItemTextA(dlg, TEXT_ITEM_TEXT, buf, sizeof buf);
        SetDlgItemTextA(dlg, stc5, buf);
        InvalidateRect(GetDlgItem(dlg, stc5), NULL, TRUE);
        return TRUE;
      }
      if (LOWORD(wp) == IDOK) {
        // The dialog's own OK handling follows.
        GetDlgItemTextA(dlg, TEXT_ITEM_TEXT, TextString, sizeof TextString);
        TextExtrudeDepth = FieldNumber(dlg, TEXT_ITEM_DEPTH, TextExtrudeDepth);
        TextHeight = FieldNumber(dlg, TEXT_ITEM_HEIGHT, TextHeight);
        TextGeometryMode = CheckedOf(dlg, TEXT_ITEM_CURVES, 3, TextGeometryMode);
        TextOutputMode = CheckedOf(dlg, TEXT_ITEM_SPLINES, 3, TextOutputMode);
      }
      return FALSE;
  }
  return FALSE;
}

// ---- The command ----

// The outline metrics' em square, or 0 after the console message.
static UINT OutlineEmSquare(HDC dc) {
  // The first call only asks for the size, which varies by font because the name strings follow
  // the structure.
  const UINT size = GetOutlineTextMetricsA(dc, 0, NULL);
  if (size < sizeof(OUTLINETEXTMETRICA)) {
    ConsolePrint("Error - Couldn't calculate font size.\n");
    return 0;
  }
  OUTLINETEXTMETRICA *otm = (OUTLINETEXTMETRICA *)malloc(size);
  if (!otm) {
    ConsolePrint("Error - Couldn't allocate %ld bytes for font outline.\n", (long)size);
    return 0;
  }
  UINT em = 0;
  if (!GetOutlineTextMetricsA(dc, size, otm)) ConsolePrint("Error - Couldn't get font information.\n");
  else em = otm->otmEMSquare ? otm->otmEMSquare : 1000;
  free(otm);
  return em;
}

// One character's outline built and output.  Returns 1 to go on, 0 to
// stop the loop (after its message), -1 when the orientation failed.
static int32_t ConvertCharacter(HDC dc, unsigned char ch, int32_t *penX, double scale, int32_t makeObjects,
                                int32_t makeMeshes) {
  // FIXED lists the fraction before the whole part, so {0, 1} is 1.0 and the outline is returned
  // unscaled and unrotated.
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm;
  const DWORD size = GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, 0, NULL, &kIdentity);
  if (size == GDI_ERROR) {
    ConsolePrint("Error - Unable to access TrueType outline..\n");
    return 0;
  }
  // A character with no outline, such as a space, only moves the pen.
  if (size == 0) {
    *penX += gm.gmCellIncX;
    return 1;
  }
  void *buffer = malloc(size);
  if (!buffer) {
    ConsolePrint("Error - Couldn't allocate memory to convert font\n");
    return 0;
  }
  if (GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, size, buffer, &kIdentity) == GDI_ERROR) {
    free(buffer);
    ConsolePrint("Error - Unable to access TrueType outline..\n");
    return 0;
  }
  TextGlyph glyph;
  if (!ParseGlyphOutline(buffer, size, *penX, scale, &glyph)) {
    FreeTextGlyph(&glyph);
    free(buffer);
    ConsolePrint("Error - Unable to parse font outline information.\n");
    return 0;
  }
  glyph.character = ch;
  if (!SetContourOrientation(&glyph)) {
    FreeTextGlyph(&glyph);
    free(buffer);
    ConsolePrint("Error - couldn't allocate memory to parse font outlines.\n");
    return -1;
  }
  BuildContourCurves(&glyph);
  // The stages build on each other: curves for every mode, faces for modes 1 and 2, solids for
  // mode 2 alone.
  if (TextGeometryMode == 1 || TextGeometryMode == 2) BuildContourFaces(&glyph);
  if (TextGeometryMode == 2) ExtrudeContourFaces(&glyph);
  OutputGlyphObjects(&glyph, makeObjects, makeMeshes);
  *penX += gm.gmCellIncX;
  FreeTextGlyph(&glyph);
  free(buffer);
  return 1;
}

// Runs the dialog, then converts TextString one character at a time along the x axis. Returns 0
// when the dialog is cancelled or an orientation fails; other errors print a message and still
// return 1, and characters already added stay.
int32_t TextCommand(void) {
  CHOOSEFONTA cf;
  memset(&cf, 0, sizeof cf);
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = g_MainWindow;
  cf.lpLogFont = &TextFont;
  // CF_TTONLY limits the list to TrueType fonts because the conversion needs glyph outlines, and
  // CF_INITTOLOGFONTSTRUCT starts the dialog from TextFont.
  cf.Flags = CF_SCREENFONTS | CF_TTONLY | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK |
             CF_ENABLETEMPLATE;
  cf.lpfnHook = TextDialogHook;
  cf.lpTemplateName = "font_dlg";
  cf.hInstance = g_hInstance;
  if (!ChooseFontA(&cf)) return 0;
  const int32_t makeObjects = TextOutputMode == 0 || TextOutputMode == 2;
  const int32_t makeMeshes = TextOutputMode == 1 || TextOutputMode == 2;
  HDC dc = GetDC(g_MainWindow);
  HFONT font = CreateFontIndirectA(&TextFont);
  // The context's original font is kept so it can be selected again at the end; a font should not
  // be deleted while it is selected into a context.
  HGDIOBJ old = font ? SelectObject(dc, font) : NULL;
  int32_t result = 1;
  const UINT em = font ? OutlineEmSquare(dc) : 0;
  if (!font) ConsolePrint("Error - Couldn't calculate font size.\n");
  if (em) {
    // At minus the em square one device unit is one font unit.
    TextFont.lfHeight = -(LONG)em;
    HFONT units = CreateFontIndirectA(&TextFont);
    if (units) {
      // The new font is selected first, which frees the old one for deletion.
      SelectObject(dc, units);
      DeleteObject(font);
      font = units;
    }
    // The advance is summed in whole font units and scaled only with the points, so rounding
    // doesn't build up along the line. With height 10 and em 2048, an advance of 1139 starts the
    // next character at about 5.56.
    const double scale = TextHeight / em;
    SetBkMode(dc, TRANSPARENT);
    int32_t penX = 0;
    for (const char *p = TextString; *p; ++p) {
      // The cast keeps characters above 127 from being sign-extended into large character codes.
      const int32_t r = ConvertCharacter(dc, (unsigned char)*p, &penX, scale, makeObjects, makeMeshes);
      if (r < 0) result = 0;
      if (r <= 0) break;
    }
  }
  if (font) {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(g_MainWindow, dc);
  RedrawAllViewports();
  return result;
}
