// gi_cxtnd.cpp: the curve extensions: cxtnd extends one end of a curve by
// an arc, a smooth continuation or a line, by a length or up to another
// object, and may join the extension on; xtndb carries both ends of a
// curve on to the boundary of a face.  The pieces are the kernel's.
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_cedit.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

GiCxtndSettings g_CxtndSettings = {GI_CXTND_LINE, 1.0, 1};

static const char *const kShapeWords[3] = {"Arc", "Smooth", "Line"};
// The room of the length prompt's option words.
static const size_t GI_CXTND_OPTIONS_SIZE = 32;

static void DeleteOb(AG_OB **ob) {
  if (*ob) ag_ob_delete(ob);
  *ob = NULL;
}

// The piece of the shape word that extends the curve by L at the end
// (end 1) or the start (0), as a curve; null when there is none.
static AG_OB *ExtensionByLength(AG_OB *ob, int32_t shape, double L, int end) {
  AG_CURVE *crv = NULL;
  if (ag_type(ob) == AG_ID_CURVE) crv = (AG_CURVE *)ob;
  else if (ag_ob_to_crv(ob, &crv) != 0) crv = NULL;
  if (!crv) return NULL;
  AG_SPLINE *piece = NULL;
  int rc;
  if (shape == GI_CXTND_ARC) rc = ag_extend_crv_smooth(crv, L, end, &piece);
  else if (shape == GI_CXTND_SMOOTH) rc = ag_extend_crv_line(crv, L, end, &piece);
  else rc = ag_crv_end_tan_line(crv, L, end, &piece);
  if (crv != (AG_CURVE *)ob) {
    AG_OB *c = crv;
    DeleteOb(&c);
  }
  AG_OB *p = piece;
  if (rc != 0 || !piece) {
    DeleteOb(&p);
    return NULL;
  }
  AG_CURVE *ext = ag_crv_from_bs(piece);
  if (!ext) DeleteOb(&p);
  return ext;
}

// The extension, or the extension code: 0 with *ext (null when none was
// made), -2 cancelled.
static int32_t AskExtension(AG_OB *ob, const double Pe[3], int end, AG_OB **ext) {
  *ext = NULL;
  int32_t shape = g_CxtndSettings.shape;
  if (GI_ChooseWord("Shape of extension?", 3, kShapeWords, 1, &shape) != 0) return GI_CANCEL;
  g_CxtndSettings.shape = shape;
  char options[GI_CXTND_OPTIONS_SIZE] = "toObject";
  double L = g_CxtndSettings.length;
  const int32_t r = GI_GetDistanceEx("Length", Pe, GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, options, &L);
  if (r == GI_OK) {
    g_CxtndSettings.length = L;
    *ext = ExtensionByLength(ob, shape, L, end);
    return GI_OK;
  }
  if (r != GI_OPTION) return GI_CANCEL;
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_KIND_CURVE | GO_KIND_FACE;
  go.prompt = "Object to extend to";
  if (GetObj(&go) != PICK_POINT) return GI_CANCEL;
  AG_CURVE *out = NULL;
  if (ag_extend_crv_to_ob(ob, (AG_OB *)go.picked, GI_CxtndShapeCode(shape), end, NULL, &out) != 0) {
    AG_OB *o = out;
    DeleteOb(&o);
    return GI_OK;
  }
  *ext = out;
  return GI_OK;
}

static int32_t Cxtnd(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_KIND_CURVE;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  double t[2], pt[2][3], d[2];
  if (!CurveEndNearPoint(ob, go.picked_point, t, pt) || ag_domain(ob, d) < 0) return 0;
  // The end itself only when the pick is nearer to it: a tie extends the
  // start.
  const int end = 0.5 * (d[0] + d[1]) < t[0] ? 1 : 0;
  GI_HighlightObject(ob);
  AG_OB *ext = NULL;
  if (AskExtension(ob, pt[0], end, &ext) != GI_OK) return 0;
  if (!ext) {
    GI_Printf("Unable to create extension.");
    return 0;
  }
  int32_t join = g_CxtndSettings.join;
  if (GI_AskYesNo("Join extension?", 1, &join) != 0) {
    DeleteOb(&ext);
    return 0;
  }
  g_CxtndSettings.join = join;
  GI_CopyAttributes(ob, NULL);
  AG_OB *add = ext;
  if (join) {
    AG_OB *joined = NULL;
    if (ag_join(ob, ext, &joined) == 0 && joined) {
      GI_DeleteObject(&ob);
      DeleteOb(&ext);
      add = joined;
    } else {
      DeleteOb(&joined);
    }
  }
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_CxtndCommand(void) { return GI_RunAction(Cxtnd); }

// ---- xtndb ----

// Both ends, in the kernel's end codes.
static const int GI_XTNDB_BOTH_ENDS = 2;

static int32_t Xtndb(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_KIND_CURVE;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  GI_HighlightObject(ob);
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_CURVE *out = NULL;
  const int rc = Ag_extend_crv_face_bnd(ob, (AG_OB *)go.picked, GI_XTNDB_BOTH_ENDS, &out);
  if (rc != 0 || !out) {
    AG_OB *o = out;
    DeleteOb(&o);
    GI_Printf("\nDebug Info: %s=%d (%s line %d)", "Ag_extend_crv_face_bnd", rc, "gi_crv", 2065);
    GI_Printf("Unable to extend curve to face's boundary");
    return 0;
  }
  GI_CopyAttributes(ob, NULL);
  GI_DeleteObject(&ob);
  AG_OB *add = out;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_XtndbCommand(void) { return GI_RunAction(Xtndb); }
