/* ag_bool.cpp: the four boolean entries (union, intersection, difference,
 * trim) over shell copies of their inputs, and what they do when the
 * shells do not cross: the outer or inner copy, or a part with a cavity.
 * The shell operations themselves are ag_sh_bool (with its complements)
 * and the section ag_sh_csec. */
#include "ag/ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_sh_csec.h"
#include "ag/ag_tefx.h"
#include "ag/ag_tess.h"
#include "ag/ag_topo_ops.h"

namespace {

typedef AG_SHELL *(*BoolShellOp)(AG_SHELL *A, AG_SHELL *B, double tol, int *status);

enum BoolKind { kUnion, kIntersect, kDifference, kTrim };

double bool_tol_dist() {
  double t = AG_TOL_DIST;
  ag_tol_dist(&t);
  return t;
}

double bool_tol_nest() {
  double t = AG_TOL_SMALL;
  ag_tol_small(&t);
  return 2.0 * t;
}

int bool_face_index(const AG_SHELL *sh, const AG_FACE *f) {
  int i = 0;
  for (AG_FACE *g = sh->f; g; g = g->next == sh->f ? nullptr : g->next, i++)
    if (g == f) return i;
  return -1;
}

/* A face of inner whose tessellation has a vertex on outer (within tol):
 * the face, or null when none touches.  Only faces whose boxes come
 * within tol of one of outer's faces are looked at.  A tangency between
 * vertices of the tessellation is not seen. */
AG_FACE *bool_touching_face(AG_SHELL *outer, AG_SHELL *inner, double tol) {
  for (AG_FACE *fb = inner->f; fb; fb = fb->next == inner->f ? nullptr : fb->next) {
    AG_MMBOX *bb = ag_box(fb);
    bool near = false;
    for (AG_FACE *fa = outer->f; fa && !near; fa = fa->next == outer->f ? nullptr : fa->next) {
      AG_MMBOX *ab = ag_box(fa);
      near = ab && bb && ag_box_overlap_tol(ab, bb, tol, 3);
    }
    if (!near) continue;
    AG_MESH *m = ag_face_tess(fb);
    bool touch = false;
    for (AG_MESHVERTEX *v = m ? m->vertex0 : nullptr; v && !touch;
         v = v->next == m->vertex0 ? nullptr : v->next)
      touch = ag_pt_in_sh(v->coordinates, outer, tol) == -1;
    ag_ob_delete_as(&m);
    if (touch) return fb;
  }
  return nullptr;
}

/* A minus its cavity B (B inside A): a part over A (outer 1) and B
 * reversed (outer -1).  Null when B touches A (recorded) or the part is
 * not made; *code the entry's answer then. */
AG_PART *bool_cavity_part(AG_SHELL *shA, AG_SHELL *shB, double tol, int *code) {
  if (AG_FACE *f = bool_touching_face(shA, shB, tol)) {
    ag_sh_bool_note_fail(AG_SH_BOOL_STAGE_BUILD, AG_ERR_BOOL_CAVITY, 1, 0, AG_SH_BOOL_AT_FACE, 1,
                         bool_face_index(shB, f));
    *code = -8;
    return nullptr;
  }
  shA->outer = 1;
  ag_sh_flip(shB);
  shB->outer = -1;
  shA->next = shA->prev = shB;
  shB->next = shB->prev = shA;
  AG_PART *part = ag_part_new(shA);
  if (!part) {
    // The shells are the caller's again, each alone.
    shA->next = shA->prev = shA;
    shB->next = shB->prev = shB;
    *code = -9;
  }
  return part;
}

int bool_entry(BoolKind kind, AG_OB *A, AG_OB *B, AG_OB **result) {
  if (!result) return -1;
  *result = nullptr;
  if (!A || !B) return -2;
  if (ag_compare(A, B) == 0) return -3;
  AG_SHELL *shA = nullptr, *shB = nullptr;
  if (ag_ob_to_sh(A, &shA) != 0 || !shA) {
    ag_ob_delete_as(&shA);
    return -4;
  }
  if (ag_ob_to_sh(B, &shB) != 0 || !shB) {
    ag_ob_delete_as(&shA);
    ag_ob_delete_as(&shB);
    return -5;
  }
  static const BoolShellOp ops[] = {ag_sh_bool, ag_sh_bool_flip2, ag_sh_bool_flip1, ag_sh_csec};
  int status = 0;
  AG_SHELL *made = ops[kind](shA, shB, bool_tol_dist(), &status);
  if (status) {
    ag_ob_delete_as(&made);
    ag_ob_delete_as(&shA);
    ag_ob_delete_as(&shB);
    return -6;
  }
  AG_OB *res = nullptr;
  int code = 0;
  if (made) {
    res = made;
  } else {
    // The shells do not cross: their nesting decides.
    const int nest = ag_sh_nested(shA, shB, bool_tol_nest());
    AG_SHELL **keep = nullptr;
    if (kind == kUnion) keep = nest == 1 ? &shA : (nest == 2 ? &shB : nullptr);
    if (kind == kIntersect) keep = nest == 1 ? &shB : (nest == 2 ? &shA : nullptr);
    if (kind == kUnion || kind == kIntersect) {
      code = nest ? nest : -7;
      if (keep) {
        res = *keep;
        *keep = nullptr;
      }
    } else if (nest == 1) {
      code = 1;
      if (AG_PART *part = bool_cavity_part(shA, shB, bool_tol_nest(), &code)) {
        res = part;
        shA = shB = nullptr;
      }
    } else {
      code = nest == 2 ? -7 : -8;
    }
  }
  ag_ob_delete_as(&shA);
  ag_ob_delete_as(&shB);
  if (code < 0) {
    ag_ob_delete(&res);
    return code;
  }
  if (ag_check_enabled() && ag_check(res) != 0) {
    ag_ob_delete(&res);
    return AG_RES_CHECK_FAILED;
  }
  *result = res;
  return code;
}

}  // namespace

int ag_bool_union(AG_OB *A, AG_OB *B, AG_OB **result) { return bool_entry(kUnion, A, B, result); }

int ag_bool_intersect(AG_OB *A, AG_OB *B, AG_OB **result) {
  return bool_entry(kIntersect, A, B, result);
}

int ag_bool_difference(AG_OB *A, AG_OB *B, AG_OB **result) {
  return bool_entry(kDifference, A, B, result);
}

int ag_bool_trim(AG_OB *A, AG_OB *B, AG_OB **result) { return bool_entry(kTrim, A, B, result); }
