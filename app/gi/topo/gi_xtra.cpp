// gi_xtra.cpp: xtra takes faces out of one shell, keeping them as faces of
// their own or dropping them; dup adds a new object made from a picked
// object or sub-object (edges and boundaries become curves, surfaces and
// faces become faces).
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_join_sh.h"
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

// ---- xtra ----

// The faces picked from one shell; 0 when the picking was cancelled.
static int32_t PickShellFaces(AG_FACE **faces, int32_t *count, AG_SHELL **shell, int32_t *del) {
  *count = 0;
  *shell = NULL;
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  go.attributes = FILTER_FACE_IN_SHELL;
  go.flags |= GO_KEEP_SELECTION;
  for (;;) {
    go.options = *del ? "Undo Keep" : "Undo Delete";
    if (*count > 0) go.flags |= GP_ENTER;
    else go.flags &= ~GP_ENTER;
    const int32_t r = GetObj(&go);
    if (r == PICK_ENTER && *count > 0) return 1;
    if (r == PICK_OPTION && go.option_index == 0) {
      if (*count > 0) {
        GI_UnhighlightObject(faces[--*count]);
        for (int32_t i = 0; i < *count; i++) GI_HighlightObject(faces[i]);
      }
      if (*count == 0) *shell = NULL;
      continue;
    }
    if (r == PICK_OPTION && go.option_index == 1) {
      *del = !*del;
      GI_Printf(*del ? "Extracted faces will be deleted." : "Extracted faces will be kept.");
      continue;
    }
    if (r != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return 0;
    AG_FACE *f = (AG_FACE *)go.picked;
    if (*count > 0 && f->owner != *shell) {
      GI_UnhighlightObject(f);
      for (int32_t i = 0; i < *count; i++) GI_HighlightObject(faces[i]);
      GI_Printf("This face does not belong to the same shell as the first face.");
      continue;
    }
    if (*count == 0) {
      if (!f->owner) {
        GI_UnhighlightObject(f);
        GI_Printf("This face does not belong to a shell.");
        continue;
      }
      if (ag_ob_count(f->owner) < 2) {
        GI_UnhighlightObject(f);
        GI_Printf("This face is the only one in the shell.");
        continue;
      }
      *shell = f->owner;
    }
    faces[(*count)++] = f;
    GI_HighlightObject(f);
    if (*count >= GI_XTRA_MAX_FACES || *count + 1 >= ag_ob_count(*shell)) return 1;
  }
}

static int32_t Xtra(void) {
  AG_FACE *faces[GI_XTRA_MAX_FACES];
  int32_t count = 0, del = 0;
  AG_SHELL *shell = NULL;
  if (!PickShellFaces(faces, &count, &shell, &del) || count < 1) return 0;
  AG_OB *top = ag_ob_top_owner(shell);
  if (!top) return 0;
  // Every path is recorded before anything is taken out of the copy.
  int paths[GI_XTRA_MAX_FACES][AG_OB_PATH_LEN];
  for (int32_t i = 0; i < count; i++)
    if (ag_ob_path(top, faces[i], paths[i]) != 0) return 0;
  AG_OB *copy = ag_ob_copy(top);
  if (!copy) return 0;
  AG_OB *inCopy[GI_XTRA_MAX_FACES];
  for (int32_t i = 0; i < count; i++)
    if (ag_ob_at_path(copy, paths[i], &inCopy[i]) != 0 || ag_type(inCopy[i]) != AG_ID_FACE) {
      ag_ob_delete(&copy);
      return 0;
    }
  int32_t extracted = 0;
  for (int32_t i = 0; i < count; i++) {
    if (ag_face_extract((AG_FACE *)inCopy[i]) != 0) {
      // Put back nothing: the faces already out are dropped with the copy.
      for (int32_t j = 0; j < extracted; j++) ag_ob_delete(&inCopy[j]);
      ag_ob_delete(&copy);
      return 0;
    }
    extracted++;
  }
  GI_UnhighlightObjects(count, (AG_OB **)faces);
  if (GI_ReplaceByCopy(top, &copy) != 0) {
    ag_ob_delete(&copy);
    for (int32_t j = 0; j < count; j++) ag_ob_delete(&inCopy[j]);
    return 0;
  }
  for (int32_t i = 0; i < count; i++) {
    if (del) ag_ob_delete(&inCopy[i]);
    else GI_AddObject(&inCopy[i], 0);
  }
  return 1;
}

int32_t GI_XtraCommand(void) {
  GI_BeginAction();
  const int32_t done = Xtra();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- dup ----

// The new object made of ob by its class; null for none.
static AG_OB *Duplicate(AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
    case AG_ID_TEDGE:
    case AG_ID_BOUNDARY: {
      AG_CURVE *crv = NULL;
      return ag_ob_to_crv(ob, &crv) == 0 ? crv : NULL;
    }
    case AG_ID_CURVE:
    case AG_ID_CRVS_LIST:
    case AG_ID_SRFS_LIST:
    case AG_ID_SHELL:
    case AG_ID_PART:
    case AG_ID_ASSEMBLY:
      return ag_ob_copy(ob);
    case AG_ID_SURFACE:
    case AG_ID_FACE: {
      AG_FACE *face = NULL;
      return ag_ob_to_face(ob, &face) == 0 ? face : NULL;
    }
    default:
      return NULL;
  }
}

static int32_t Dup(void) {
  GETOBJ go;
  InitGetObj(&go);
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *made = Duplicate((AG_OB *)go.picked);
  if (!made) return 0;
  return GI_AddObject(&made, 0) == 0;
}

int32_t GI_DupCommand(void) {
  GI_BeginAction();
  const int32_t done = Dup();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}
