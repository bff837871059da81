// gi_shape_pick.cpp: the shape list and point list records, the
// interactive pick of an ordered series of shape curves (directions,
// closed-shape seams, point ends, smoothing), their conversion to in-house
// curves, and the two small view and direction helpers of the curve
// commands.  The in-house preparation of the shapes is in gi_shape_prep.cpp.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_spline.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/view.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi/gi_loft.h"
#include "gi/gi_services.h"

// ---- Records ----

// Offsets inside one allocation are kept at the strictest alignment.
static size_t AlignUp(size_t n) {
  const size_t a = alignof(max_align_t);
  // The integer division drops the remainder after a - 1 is added. With a = 16, n = 40 gives 55 /
  // 16 * 16 = 48, and n = 48 stays 48.
  return (n + a - 1) / a * a;
}

// Places the header and its five arrays in one block, so GI_FreeShapeList needs a single free and
// none of the arrays may be freed or resized on its own. It needs 1 <= needed <= capacity, and a
// failed call leaves *list NULL when list itself is given.
int32_t GI_NewShapeList(int32_t needed, int32_t capacity, GI_ShapeList **list) {
  if (!list) return -1;
  *list = NULL;
  if (needed < 1 || capacity < needed) return -1;
  const size_t n = (size_t)capacity;
  const size_t curvesAt = AlignUp(sizeof(GI_ShapeList));
  const size_t seamsAt = AlignUp(curvesAt + n * sizeof(AG_OB *));
  const size_t reversedAt = AlignUp(seamsAt + n * sizeof(double));
  const size_t pointsAt = AlignUp(reversedAt + n * sizeof(int32_t));
  const size_t closedAt = AlignUp(pointsAt + n * sizeof(double[2][3]));
  const size_t total = closedAt + n * sizeof(int32_t);
  // Zeroed memory is the starting state of the list: the option flags are off, and a NULL noun is
  // read as "curve" by the pick.
  char *block = (char *)calloc(1, total);
  if (!block) return -1;
  GI_ShapeList *l = (GI_ShapeList *)block;
  l->needed = needed;
  l->capacity = capacity;
  l->curves = (AG_OB **)(block + curvesAt);
  l->seams = (double *)(block + seamsAt);
  l->reversed = (int32_t *)(block + reversedAt);
  l->points = (double(*)[2][3])(block + pointsAt);
  l->closed = (int32_t *)(block + closedAt);
  *list = l;
  return 0;
}

// Clears the caller's pointer, so a second call on the same variable returns -1 instead of freeing
// the block twice.
int32_t GI_FreeShapeList(GI_ShapeList **list) {
  if (!list || !*list) return -1;
  free(*list);
  *list = NULL;
  return 0;
}

// Same single-block layout and range rules as GI_NewShapeList, with only the point array behind
// the header.
int32_t GI_NewPointList(int32_t needed, int32_t capacity, GI_PointList **list) {
  if (!list) return -1;
  *list = NULL;
  if (needed < 1 || capacity < needed) return -1;
  const size_t pointsAt = AlignUp(sizeof(GI_PointList));
  char *block = (char *)calloc(1, pointsAt + (size_t)capacity * sizeof(double[3]));
  if (!block) return -1;
  GI_PointList *l = (GI_PointList *)block;
  l->needed = needed;
  l->capacity = capacity;
  l->points = (double(*)[3])(block + pointsAt);
  *list = l;
  return 0;
}

int32_t GI_FreePointList(GI_PointList **list) {
  if (!list || !*list) return -1;
  free(*list);
  *list = NULL;
  return 0;
}

// ---- The pick ----

static double SquaredDistance(const double a[3], const double b[3]) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

// Leaves points[i] as it is, because an accepted curve or point overwrites both of its ends.
static void ClearEntry(GI_ShapeList *l, int32_t i) {
  l->curves[i] = NULL;
  l->reversed[i] = 0;
  l->closed[i] = 0;
  l->seams[i] = 0.0;
}

// Compares object addresses among the first n entries. Point entries hold NULL and so do not match
// a real curve.
static int32_t IsPicked(const GI_ShapeList *l, int32_t n, const AG_OB *ob) {
  for (int32_t k = 0; k < n; k++)
    if (l->curves[k] == ob) return 1;
  return 0;
}

// The option words of the prompt for entry i, blank-separated, with the
// word of each position in words[].
struct PickWords {
  char text[64];
  const char *words[3];
  int32_t count;
};

// Text and words[] must grow in the same order, because the pick uses option_index from the prompt
// as an index into words[]. The longest set built here, "Point noOrientation Smooth", takes 26
// characters and all three slots, so check both sizes before adding an option.
static void AddWord(PickWords *w, const char *word) {
  if (w->count) strcat(w->text, " ");
  strcat(w->text, word);
  w->words[w->count++] = word;
}

static void BuildPickWords(const GI_ShapeList *l, int32_t i, int32_t orientationOn,
                           int32_t orientationOffered, PickWords *w) {
  memset(w, 0, sizeof *w);
  // "Point" stands for the first shape or, once enough shapes are in, for
  // the last; a point start needs two real shapes after it.
  const int32_t pointEnd = i >= l->needed - 1 && i > (l->startIsPoint ? 1 : 0);
  // With needed = 2, a curve at entry 0 lets entry 1 be the end point. A point at entry 0 puts
  // this off to entry 2, so at least one curve lies between two points.
  if (!l->noPointOption && (i == 0 || pointEnd)) AddWord(w, "Point");
  if (orientationOffered) AddWord(w, orientationOn ? "noOrientation" : "Orientation");
  // The word is dropped from later prompts once a tolerance is set.
  if (l->smoothing == 0.0 && !l->noSmoothOption) AddWord(w, "Smooth");
}

// Folds ASCII letters only and returns 0 for equal, 1 for different. The result gives no order, so
// it cannot serve for sorting.
static int32_t CompareNoCaseText(const char *a, const char *b) {
  for (; *a && *b; a++, b++) {
    const int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
    const int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
    if (ca != cb) return 1;
  }
  // At least one string has ended here. They are equal only if both have: "smoo" against "smooth"
  // compares the terminator with 't' and returns 1.
  return *a != *b;
}

// The seam of every closed shape, asked when several shapes were picked.
static void AskSeams(GI_ShapeList *l, int32_t n, int32_t orientationOn) {
  const char *noun = l->noun ? l->noun : "curve";
  for (int32_t k = 0; k < n; k++) {
    AG_OB *crv = l->curves[k];
    if (!crv) continue;
    double d[2] = {0, 0};
    ag_domain(crv, d);
    // Every curve gets a seam, asked for or not. The domain start is the neutral value, for which
    // CurveToNurb does not turn the spline.
    l->seams[k] = d[0];
    if (!l->closed[k] || !orientationOn || n < 2) continue;
    char prompt[GI_PRINTF_MAX];
    snprintf(prompt, sizeof prompt, "Please select the start/end of the %s closed %s", GI_OrdinalWord(k),
             noun);
    GI_HighlightObject(crv);
    double t = d[0], p[3];
    // Reverse flips the flag and asks again. Any answer other than a point or an option falls back
    // to the domain start and goes on to the next curve, so it does not cancel the pick.
    for (;;) {
      char options[GI_WORD_MAX + 1] = "Reverse";
      const int32_t r = GI_GetPointOnObject(prompt, crv, &t, options, p);
      if (r == GI_OPTION) {
        l->reversed[k] = !l->reversed[k];
        continue;
      }
      if (r != GI_OK) t = d[0];
      break;
    }
    l->seams[k] = t;
    // A closed shape starts and ends at its seam, so both end points move there. If the evaluation
    // fails, the points from the pick stay.
    if (ag_eval1_0(t, crv, p) >= 0) {
      memcpy(l->points[k][0], p, sizeof p);
      memcpy(l->points[k][1], p, sizeof p);
    }
    GI_UnhighlightObject(crv);
  }
}

// Each pass of the loop asks for entry i, and i advances only when a curve or point is accepted,
// so a refused pick or an option word asks for the same entry again. The count stays 0 until the
// end, so a cancelled or failed pick leaves the list empty to its readers. Returns GI_OK, GI_ENTER
// when nothing was entered, GI_CANCEL or GI_FAIL, and -1 for an unusable list.
int32_t GI_PickShapeCurves(GI_ShapeList *l) {
  if (!l || l->needed < 1 || l->needed > l->capacity || !l->curves) return -1;
  if (l->openOnly && l->closedOnly) return -1;
  l->count = 0;
  l->startIsPoint = l->endIsPoint = 0;
  l->smoothing = 0.0;
  if (!l->noun) l->noun = "curve";
  const double tol2 = AG_TOL_DIST * AG_TOL_DIST;
  int32_t i = 0;
  int32_t openAllowed = !l->closedOnly, closedAllowed = !l->openOnly;
  int32_t orientationOn = !l->noOrientation;
  // Fixed before the loop, so the user can switch orientation off and on again, while a list with
  // noOrientation set never shows the word.
  const int32_t orientationOffered = orientationOn;
  int32_t ended = 0;
  while (i < l->capacity && !ended) {
    ClearEntry(l, i);
    const char *prompt = !openAllowed       ? "Select closed curve"
                         : orientationOn ? "Select shape curve near start"
                                         : "Select shape curve";
    PickWords w;
    BuildPickWords(l, i, orientationOn, orientationOffered, &w);
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = prompt;
    go.kinds = 1;
    go.options = w.count ? w.text : NULL;
    // Undo is offered only after the first entry, which keeps the i-- below from going under zero.
    if (i > 0) go.flags |= GP_UNDO | GO_ALLOW_SELECTED | GO_KEEP_SELECTION;
    // Enter ends the pick only once the needed number of entries is in.
    if (i >= l->needed) go.flags |= GP_ENTER;
    const int32_t r = GetObj(&go);
    memcpy(l->points[i][0], go.picked_point, sizeof go.picked_point);
    if (r == PICK_ENTER) break;
    if (r == PICK_UNDO) {
      i--;
      if (l->curves[i]) GI_UnhighlightObject(l->curves[i]);
      // BuildPickWords and GI_ShapesToNurbs read this flag, so it must go together with entry 0.
      // The end point needs no such step, since accepting it ends the loop.
      if (i == 0) l->startIsPoint = 0;
      ClearEntry(l, i);
      continue;
    }
    if (r == PICK_OPTION) {
      const char *word = go.option_index >= 0 && go.option_index < w.count ? w.words[go.option_index] : "";
      if (CompareNoCaseText(word, "SMooth") == 0) {
        double s = AG_TOL_DIST;
        // A number prompt that does not succeed leaves the smoothing at its old value, so Smooth
        // is offered again.
        if (GI_GetNumber("Smoothing tolerance", GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1, &s) == 0)
          l->smoothing = s;
      } else if (strcmp(word, "noOrientation") == 0) {
        orientationOn = 0;
      } else if (strcmp(word, "Orientation") == 0) {
        orientationOn = 1;
      } else if (strcmp(word, "Point") == 0) {
        double p[3];
        const int32_t pr = GI_GetPoint(i == 0 ? "starting point" : "ending point", NULL, 0, p, NULL, NULL);
        if (pr != GI_OK) {
          GI_UnhighlightObjects(i, l->curves);
          return pr == GI_CANCEL ? GI_CANCEL : GI_FAIL;
        }
        memcpy(l->points[i][0], p, sizeof p);
        memcpy(l->points[i][1], p, sizeof p);
        if (i == 0) {
          l->startIsPoint = 1;
        } else {
          l->endIsPoint = 1;
          // Nothing may follow an end point, so the loop stops without waiting for Enter.
          ended = 1;
        }
        i++;
      }
      continue;
    }
    if (r != PICK_POINT) {
      if (i > 0) GI_UnhighlightObjects(i, l->curves);
      return r == PICK_CANCEL ? GI_CANCEL : GI_FAIL;
    }
    AG_OB *crv = (AG_OB *)go.picked;
    if (IsPicked(l, i, crv)) {
      GI_Printf("You already selected this curve.");
      continue;
    }
    double d[2], p0[3], p1[3];
    if (ag_domain(crv, d) < 0 || ag_eval1_0(d[0], crv, p0) < 0 || ag_eval1_0(d[1], crv, p1) < 0) continue;
    // Closed means that the two ends lie within AG_TOL_DIST of each other. Squares are compared to
    // spare the root.
    const int32_t closed = SquaredDistance(p0, p1) <= tol2;
    if (closed && !closedAllowed) {
      GI_Printf("This curve is a closed loop.  Please select an open curve.");
      continue;
    }
    if (!closed && !openAllowed) {
      GI_Printf("This curve is open.  Please select a closed curve.");
      continue;
    }
    int32_t reversed = 0;
    // The curve starts at the end nearer to the pick. With ends at x = 0 and x = 10 and a pick at
    // x = 8, the squares are 4 < 64, so it is reversed; a pick at equal distance keeps its
    // direction. Closed curves have no nearer end and get their direction in AskSeams.
    if (!closed && orientationOn)
      reversed = SquaredDistance(go.picked_point, p1) < SquaredDistance(go.picked_point, p0);
    memcpy(l->points[i][0], reversed ? p1 : p0, sizeof p0);
    memcpy(l->points[i][1], reversed ? p0 : p1, sizeof p0);
    l->closed[i] = closed;
    l->reversed[i] = reversed;
    // Unless mixing is allowed, an accepted curve rules out the other kind for the picks after it.
    if (!l->allowMixed) {
      if (closed) openAllowed = 0;
      else closedAllowed = 0;
    }
    l->curves[i++] = crv;
    GI_HighlightObject(crv);
  }
  if (i == 0) return GI_ENTER;
  // The highlights go first, so that AskSeams can show just the curve it is asking about.
  GI_UnhighlightObjects(i, l->curves);
  AskSeams(l, i, orientationOn);
  l->count = i;
  return GI_OK;
}

// ---- Conversion ----

// The kernel constant that keeps a seam off the domain's ends.
static const double GI_SEAM_PARAM_EPS = 1e-10;
// The tolerance of the arc lengths that parameterise a turned closed shape.
static const double GI_SEAM_LENGTH_TOL = 0.001;

// The arc length of a part, or its knot span when it has none.
static double PartLength(AG_SPLINE *bs) {
  int failures = 0;
  const double len = ag_leng_bs_tol(bs, GI_SEAM_LENGTH_TOL, &failures);
  // The length becomes the width of a parameter interval in TurnToSeam, so zero, negative and
  // non-finite values are refused in favour of the knot span.
  if (len > 0.0 && isfinite(len)) return len;
  double d[2] = {0, 1};
  ag_domain(bs, d);
  return d[1] - d[0];
}

// Turns a closed spline so that it starts and ends at t.  Returns 0, -1 on
// failure (the spline may be cut; the caller deletes it).
static int32_t TurnToSeam(AG_SPLINE **bs, double t) {
  AG_SPLINE *before = ag_bs_split(*bs, t);
  if (!before || before == *bs) return -1;
  // before: old start to seam; *bs: seam to old end.  Each part is copied
  // out of the ring the cut left, and the ring deleted.
  AG_SPLINE *lone = ag_bs_copy(before, NULL, NULL);
  AG_SPLINE *head = ag_bs_copy(*bs, NULL, NULL);
  ag_ob_ring_delete(&before);
  *bs = head;
  // *bs already holds head, or NULL, and the caller deletes it. Only lone has to be released here.
  if (!head || !lone) {
    AG_OB *o = lone;
    ag_ob_delete(&o);
    return -1;
  }
  // The parts get adjoining intervals in proportion to their lengths, so that the parameter speed
  // stays even across the join. Lengths 3 and 2 give [0, 3] for the head and [3, 5] for the rest.
  const double l1 = PartLength(head), l2 = PartLength(lone);
  ag_bs_reparam(head, 0.0, l1);
  ag_bs_reparam(lone, l1, l1 + l2);
  ag_bs_append(head, &lone);
  // A pointer that is still set after the append is taken as a failed join, and the part is still
  // ours to delete.
  if (lone) {
    AG_OB *o = lone;
    ag_ob_delete(&o);
    return -1;
  }
  return 0;
}

// The seam is a parameter of the curve in its own direction, so the turn must come before the
// reversal. The temporary spline is deleted on both outcomes, while a partly filled record is left
// to the caller's array free.
static int32_t CurveToNurb(const GI_ShapeList *l, int32_t i, AF_NURB *out) {
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(l->curves[i], &bs) < 0 || !bs) return -1;
  double d[2];
  int32_t rc = ag_domain(bs, d) < 0 ? -1 : 0;
  const double s = l->seams[i];
  // A seam at either end of the domain is where the curve starts already, and a cut there would
  // leave an empty part.
  if (rc == 0 && l->closed[i] && s > d[0] + GI_SEAM_PARAM_EPS && s < d[1] - GI_SEAM_PARAM_EPS)
    rc = TurnToSeam(&bs, s);
  if (rc == 0 && AF_ConvertAG_SPLINEToNurb(bs, out) != 0) rc = -1;
  AG_OB *o = bs;
  ag_ob_delete(&o);
  if (rc == 0 && l->reversed[i] && AF_ReverseNurb(out) != 0) rc = -1;
  return rc;
}

// Clears the output first and again on failure, so the caller may release it in either case. On
// success the caller owns the records and frees them with AF_FreeNurbArray.
int32_t GI_ShapesToNurbs(const GI_ShapeList *l, GI_LoftShapeInput *in) {
  if (!in) return -1;
  memset(in, 0, sizeof *in);
  if (!l || l->count < 1) return -1;
  if (AF_AllocateNurbArray(l->count, 1, &in->apNurb) != 0) return -1;
  in->count = l->count;
  if (l->startIsPoint) {
    in->startIsPoint = 1;
    memcpy(in->startPoint, l->points[0][0], sizeof in->startPoint);
  }
  if (l->endIsPoint) {
    in->endIsPoint = 1;
    memcpy(in->endPoint, l->points[l->count - 1][0], sizeof in->endPoint);
  }
  for (int32_t i = 0; i < l->count; i++) {
    // A point entry has no curve to convert. It still counts as a section, and
    // GI_MakeShapesCompatible fills its record later.
    if (!l->curves[i]) continue;
    if (CurveToNurb(l, i, in->apNurb[i]) != 0) {
      AF_FreeNurbArray(in->count, &in->apNurb);
      memset(in, 0, sizeof *in);
      return -1;
    }
  }
  double degrees = AG_TOL_ANGLE_START;
  ag_tol_angle(&degrees);
  in->cosAngle = cos(degrees * M_PI / 180.0);
  // The cap matters for tiny angles: 0 degrees would give a cosine of exactly 1, which leaves no
  // room for rounding when tangents are compared.
  if (in->cosAngle > GI_MAX_COS_ANGLE) in->cosAngle = GI_MAX_COS_ANGLE;
  in->alignKinks = l->noKinkAlignment ? 0 : 1;
  in->mode = l->noCompatibility ? 0 : 3;
  // Mode 3 asks for compatible knots and mode 2 for one common fit within the smoothing tolerance.
  // With noCompatibility the mode is 0 and the smoothing is not passed on.
  if (in->mode == 3 && l->smoothing > 0.0) {
    in->mode = 2;
    in->smoothing = l->smoothing;
  }
  // The compatibility step must be free to grow the records' arrays: they
  // hold no spare room.
  in->growCv = in->growKnot = 1;
  return 0;
}

// ---- Loft points ----

int32_t GI_PickLoftPoints(GI_PointList *l) {
  if (!l || !l->points) return -1;
  l->count = 0;
  while (l->count < l->capacity) {
    double p[3];
    const double *previous = l->count ? l->points[l->count - 1] : NULL;
    // Enter is accepted only from the needed count on. A full list ends the loop without it.
    const int32_t r = GI_GetPointEx("Select point", NULL, previous, l->count >= l->needed, p, 0, 0);
    if (r == GI_ENTER && l->count >= l->needed) break;
    if (r != GI_OK) {
      // A broken-off pick leaves no partial list behind.
      l->count = 0;
      return r;
    }
    memcpy(l->points[l->count++], p, sizeof p);
  }
  return 0;
}

// ---- View and direction helpers ----

int32_t GI_ProjectAlongView(const double point[3], const double planePoint[3],
                            const double planeNormal[3], double out[3]) {
  double d[3];
  if (!point || !planePoint || !planeNormal || !out || DirectionToCamera(point, d) != 0) return -1;
  const double nd = planeNormal[0] * d[0] + planeNormal[1] * d[1] + planeNormal[2] * d[2];
  // The line of sight runs parallel to the plane, so there is no crossing to return.
  if (nd == 0.0) return -1;
  const double np = planeNormal[0] * (planePoint[0] - point[0]) + planeNormal[1] * (planePoint[1] - point[1]) +
                    planeNormal[2] * (planePoint[2] - point[2]);
  // Solves for the point + s * d that lies in the plane. For the plane z = 0 with normal (0, 0,
  // 1), a point at z = 5 and d = (0, 0, 1), np = -5 and nd = 1, so s = -5 and the result has z =
  // 0.
  const double s = np / nd;
  for (int k = 0; k < 3; k++) out[k] = point[k] + d[k] * s;
  return 0;
}

// The marks sit at equal parameter steps from the domain start, which need not be equal distances
// along the curve. The tangent is passed unflipped, and reverse is left to the mark drawing.
static int32_t DrawDirectionsOfCurve(AG_OB *ob, int32_t reverse, int32_t n) {
  double d[2], p0[3], p1[3];
  if (ag_domain(ob, d) < 0 || ag_eval1_0(d[0], ob, p0) < 0 || ag_eval1_0(d[1], ob, p1) < 0) return -1;
  const int32_t closed = SquaredDistance(p0, p1) <= AG_TOL_DIST * AG_TOL_DIST;
  const double step = (d[1] - d[0]) / (closed ? n + 1 : n);
  for (int32_t i = 0; i < n; i++) {
    double p[3], tan[3];
    if (ag_eval1_1(d[0] + i * step, ob, p, tan) < 0) return -1;
    GI_DrawDirectionMark(p, tan, reverse);
  }
  return 0;
}

int32_t GI_DrawCurveDirections(AG_OB *ob, int32_t reverse, int32_t n) {
  if (!ob || n < 1) return -1;
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
    case AG_ID_CURVE:
      return DrawDirectionsOfCurve(ob, reverse, n);
    case AG_ID_TEDGE: {
      AG_CURVE *edge = ag_te_edge((AG_TEDGE *)ob);
      return edge ? DrawDirectionsOfCurve(edge, reverse, n) : -1;
    }
    case AG_ID_SURFACE:
    case AG_ID_FACE:
      return -1;
    default: {
      // Other types are treated as containers and walked recursively. The first member that fails,
      // a surface for example, stops the walk, and marks already drawn stay.
      const int32_t count = ag_ob_count(ob);
      if (count < 1) return -1;
      for (int32_t k = 0; k < count; k++)
        if (GI_DrawCurveDirections(ag_ob_get(ob, k), reverse, n) != 0) return -1;
      return 0;
    }
  }
}
