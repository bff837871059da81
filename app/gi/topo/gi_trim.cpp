// gi_trim.cpp: split (all pieces kept), trim (the pieces the kernel keeps)
// and untrim (a boundary removed from its face).  Each works on copies and
// swaps them in, so that undo restores what was picked; temporary cutter
// lists, extended curve copies and the trim point are deleted on every way
// out.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_invert.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_split_ob.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"

static int32_t Cancelled(void) {
  GI_Printf("*Cancel*");
  return 0;
}

// A new list that borrows the objects.  Null when it cannot be made.
static AG_LIST *BorrowingList(int32_t n, AG_OB **obs) {
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (!list) return NULL;
  for (int32_t i = 0; i < n; i++)
    if (ag_list_add(list, obs[i], 0) != 0) {
      AG_OB *l = list;
      ag_ob_delete(&l);
      return NULL;
    }
  return list;
}

// ---- split ----

// The pieces a split leaves in the object: a list's members' pieces, a
// shell's faces, one for anything else.
static int64_t PieceCount(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_LIST) {
    int64_t n = 0;
    AG_LIST *list = (AG_LIST *)ob;
    for (AG_LINK *k = list->link0; k; k = k->next == list->link0 ? NULL : k->next) n += PieceCount(k->ob);
    return n;
  }
  if (ag_type(ob) == AG_ID_SHELL) return ag_ob_count(ob);
  return ob ? 1 : 0;
}

static int32_t Split(void) {
  AG_OB *cutters[GI_SPLIT_MAX_CUTTERS];
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Select cutting objects";
  go.min_count = 1;
  go.max_count = GI_SPLIT_MAX_CUTTERS;
  go.objects = (void **)cutters;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) return 0;
  const int32_t n = go.count;
  GETOBJ pick;
  InitGetObj(&pick);
  pick.kinds = 1 | GO_KIND_FACE | GO_KIND_SHELL;
  pick.prompt = "Object to split";
  pick.flags |= GO_KEEP_SELECTION;
  if (GetObj(&pick) != PICK_POINT || !pick.picked) return 0;
  AG_OB *ob = (AG_OB *)pick.picked;
  GI_HighlightObject(ob);
  for (int32_t i = 0; i < n; i++) GI_UnhighlightObject(cutters[i]);
  AG_OB *list = n > 1 ? BorrowingList(n, cutters) : NULL;
  if (n > 1 && !list) return 0;
  AG_OB *cutter = n > 1 ? list : cutters[0];
  AG_OB *copy = ag_ob_copy(ob);
  if (copy && ag_type(copy) == AG_ID_FACE) {
    AG_SHELL *sh = ag_sh_from_faces((AG_FACE *)copy);
    if (!sh) ag_ob_delete(&copy);
    copy = sh;
  }
  int32_t done = 0;
  const int64_t before = PieceCount(copy);
  // A split that cuts nothing (a cutter that misses, touches or lies on
  // the object) is no split: the object stays as it is.
  // Pieces that fail the kernel's check (open, overlapping, inside out)
  // never replace the object either.
  if (copy && ag_split_in_place(cutter, &copy) == 0 && copy && PieceCount(copy) > before &&
      ag_check(copy) == 0) {
    GI_UnhighlightObject(ob);
    done = GI_ReplaceByCopy(ob, &copy) == 0;
  }
  if (copy) ag_ob_delete(&copy);
  if (list) ag_ob_delete(&list);
  return done;
}

int32_t GI_SplitCommand(void) {
  GI_BeginAction();
  const int32_t done = Split();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- trim ----

int32_t GI_TakeTrimPieces(AG_OB **result, AG_OB **local, AG_OB ***pieces, int32_t *allocated) {
  *pieces = local;
  *allocated = 0;
  if (!result || !*result) return 0;
  if (ag_type(*result) != AG_ID_LIST) {
    local[0] = *result;
    *result = NULL;
    return 1;
  }
  AG_LIST *list = (AG_LIST *)*result;
  const int64_t n = list->length > 0 ? list->length : 0;
  AG_OB **out = local;
  if (n > GI_TRIM_LOCAL_PIECES) {
    // Counted and allocated in 64 bits: a length past what memory can
    // hold is refused rather than wrapped.
    if ((uint64_t)n > SIZE_MAX / sizeof *out || !(out = (AG_OB **)malloc((size_t)n * sizeof *out))) {
      ag_ob_delete(result);
      return -1;
    }
    *allocated = 1;
  }
  int32_t k = 0;
  AG_LINK *l = list->link0;
  for (int64_t i = 0; l && i < n; i++, l = l->next) {
    if (l->ob) {
      out[k++] = l->ob;
      // Taken over: the list no longer deletes it.
      if (!l->flag) out[k - 1] = ag_ob_copy(l->ob);
      l->flag = 0;
    }
    if (l->next == list->link0) break;
  }
  ag_ob_delete(result);
  *pieces = out;
  return k;
}

// 1 when the curve end lies on the face inside its loops.
static int32_t EndInsideFace(AG_FACE *face, AG_OB *crv, int32_t end) {
  double d[2], P[3], uv[2];
  if (ag_domain(crv, d) < 0 || ag_eval1_0(d[end ? 1 : 0], crv, P) < 0) return 0;
  if (ag_pt_srf_param(face->srf, P, 0, uv) < 0) return 0;
  return ag_pt_in_bnds(uv[0], uv[1], face->ob, NULL) == 1;
}

// A copy of the open curve carried across the face from each end that lies
// inside it; null when the curve needs no extension (or a copy fails).
static AG_OB *ExtendedAcrossFace(AG_FACE *face, AG_OB *crv) {
  if (ag_type(crv) != AG_ID_CURVE || ((AG_CURVE *)crv)->form != 0) return NULL;
  const int32_t in0 = EndInsideFace(face, crv, 0), in1 = EndInsideFace(face, crv, 1);
  if (!in0 && !in1) return NULL;
  AG_OB *copy = ag_ob_copy(crv);
  if (!copy) return NULL;
  const double tol = GI_DistanceTolerance();
  for (int32_t end = 0; end < 2; end++) {
    if (!(end ? in1 : in0)) continue;
    int status = 0;
    ag_trim_face_pt(face, (AG_CURVE *)copy, end, tol, &status);
  }
  return copy;
}

// Asks and extracts the face from its shell; the extraction stays in the
// model even when the cut fails later.  The face now in the model, or null
// when declined or failed.
static AG_OB *ExtractForTrim(AG_FACE *face) {
  char question[128];
  snprintf(question, sizeof question, "OK to extract this face from shell of %d faces?", ag_ob_count(face->owner));
  int32_t yes = 1;
  const int32_t r = GI_AskYesNo(question, 1, &yes);
  GI_UnhighlightObject(face);
  if (r != 0 || !yes) return NULL;
  AG_OB *top = NULL, *copy = NULL, *x = NULL;
  if (GI_CopyHoldingObject(face, &top, &copy, &x) != 0) return NULL;
  if (ag_face_extract((AG_FACE *)x) != 0) {
    ag_ob_delete(&copy);
    return NULL;
  }
  if (GI_ReplaceByCopy(top, &copy) != 0) {
    ag_ob_delete(&copy);
    ag_ob_delete(&x);
    return NULL;
  }
  AG_OB *add = x;
  if (GI_AddObject(&add, 0) != 0) return NULL;
  GI_HighlightObject(x);
  return x;
}

static int32_t Trim(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | GO_KIND_FACE;
  go.prompt = "Curve or face to trim";
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *X = (AG_OB *)go.picked;
  GI_HighlightObject(X);
  GI_CopyAttributes(X, NULL);
  if (ag_type(X) == AG_ID_FACE && ((AG_FACE *)X)->owner && ag_ob_count(((AG_FACE *)X)->owner) > 1) {
    X = ExtractForTrim((AG_FACE *)X);
    if (!X) return 0;
  }
  const int32_t isCurve = ag_type(X) == AG_ID_CURVE;
  AG_OB *objs[GI_TRIM_MAX_OBJECTS + 1];
  GETOBJ t;
  InitGetObj(&t);
  t.prompt = "Trimming object";
  t.min_count = 1;
  t.max_count = GI_TRIM_MAX_OBJECTS;
  t.objects = (void **)objs;
  t.flags |= GO_KEEP_SELECTION;
  char options[] = "Point";
  if (isCurve) t.options = options;
  AG_OB *point = NULL;
  const int32_t r = GetObjectsNoDuplicates(&t);
  int32_t n = t.count;
  if (r == PICK_OPTION && isCurve) {
    double param[2] = {0, 0}, P[3];
    if (GI_GetPointOnObjectDefault("Trim point on curve", X, param, P) != 0) return 0;
    AG_POINT *pt = ag_bld_pnt(3, NULL);
    if (!pt) return 0;
    if (ag_eval1_0(param[0], X, pt->array) < 0) memcpy(pt->array, P, sizeof P);
    point = pt;
    objs[n++] = point;
  } else if (r != PICK_POINT) {
    return 0;
  }
  if (n < 1) return 0;
  AG_OB *extended = NULL, *list = NULL, *cutter = NULL;
  for (int32_t i = 0; i < n; i++)
    if (objs[i] != point) GI_UnhighlightObject(objs[i]);
  if (n == 1) {
    cutter = objs[0];
    if (ag_type(X) == AG_ID_FACE && cutter != point) extended = ExtendedAcrossFace((AG_FACE *)X, cutter);
    if (extended) cutter = extended;
  } else {
    list = BorrowingList(n, objs);
    cutter = list;
  }
  AG_OB *result = NULL;
  const int rc = cutter ? ag_split_by_ob(X, cutter, &result) : -1;
  if (extended) ag_ob_delete(&extended);
  if (list) ag_ob_delete(&list);
  if (point) ag_ob_delete(&point);
  GI_UnhighlightObject(X);
  if (!result) {
    GI_Printf("\nDebug Info: %s=%d (%s line %d)", "mbk_trim", rc, "gi_trim", 239);
    return 0;
  }
  AG_OB *local[GI_TRIM_LOCAL_PIECES];
  AG_OB **pieces = NULL;
  int32_t allocated = 0;
  const int32_t k = GI_TakeTrimPieces(&result, local, &pieces, &allocated);
  if (k > 0) GI_AddObjects(&k, pieces);
  if (allocated) free(pieces);
  if (k < 1) return 0;
  GI_DeleteObject(&X);
  return 1;
}

int32_t GI_TrimCommand(void) {
  GI_BeginAction();
  const int32_t done = Trim();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- untrim ----

static int32_t Untrim(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 4;
  go.attributes = FILTER_BND_SELF_MATED;
  go.prompt = "Boundary to remove";
  if (GetObj(&go) != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_BOUNDARY) return 0;
  AG_BOUNDARY *b = (AG_BOUNDARY *)go.picked;
  if (!b->owner) return 0;
  AG_OB *top = NULL, *copy = NULL, *x = NULL;
  if (GI_CopyHoldingObject(b, &top, &copy, &x) != 0) return 0;
  if (ag_face_remove_boundary((AG_BOUNDARY *)x) != 0) {
    GI_Printf("This boundary cannot be removed.  Please extract the face and try again.");
    ag_ob_delete(&copy);
    return 0;
  }
  GI_CopyAttributes(x, NULL);
  if (GI_ReplaceByCopy(top, &copy) != 0) {
    ag_ob_delete(&copy);
    ag_ob_delete(&x);
    return 0;
  }
  ag_ob_delete(&x);
  return 1;
}

int32_t GI_UntrimCommand(void) {
  GI_BeginAction();
  const int32_t done = Untrim();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}
