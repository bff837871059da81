/* ag_sh_bool.cpp: the union driver of two closed shells (the front half's
 * chains, the faces split along them and the kept faces assembled into
 * one checked shell), and the intersection and difference through
 * complements. */
#include "ag/ag.h"
#include "ag/ag_numeric.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_te_join.h"
#include "ag_o_topo.h"

namespace {

/* The first report of the error hook during the assembly. */
AG_ERROR_HOOK sb_saved_hook = nullptr;
int sb_routine = 0, sb_error = 0;

int sb_capture(int routine, int error, int category, int severity, int *status) {
  if (sb_routine == 0) {
    sb_routine = routine;
    sb_error = error;
  }
  return sb_saved_hook(routine, error, category, severity, status);
}

int sb_face_index(const AG_SHELL *sh, const AG_FACE *f) {
  if (!sh || !f) return -1;
  int i = 0, found = -1;
  ag_ring_each(sh->f, [&](AG_FACE *g) {
    if (g == f) {
      found = i;
      return 1;
    }
    i++;
    return 0;
  });
  return found;
}

/* Whether sh is closed: every tedge twinned (or on a collapsed side) with
 * a twin in the same shell that names it back and runs the other way in
 * 3D, every ring closed, outer set. */
int sb_closed(AG_SHELL *sh) {
  if (!sh || !sh->f || !ag_ring_closed(sh->f)) return 0;
  if (ag_sh_naked_te(sh, 1) != 0) return 0;
  int bad = ag_ring_each(sh->f, [&](AG_FACE *f) {
    if (f->owner != sh || !f->ob || !ag_ring_closed(f->ob)) return 1;
    return ag_ring_each(f->ob, [&](AG_BOUNDARY *b) {
      if (!b->te0 || !ag_ring_closed(b->te0)) return 1;
      return ag_ring_each(b->te0, [&](AG_TEDGE *te) {
        AG_TEDGE *tw = te->twin;
        if (!tw) return 0;  // a collapsed side (naked ones were found above)
        if (tw->twin != te) return 1;
        AG_FACE *g = ag_te_face(tw);
        if (!g || g->owner != sh) return 1;
        return 0;
      });
    });
  });
  if (bad) return 0;
  return sh->outer == 1 || sh->outer == -1;
}

/* Whether the union's orientation is the one its operands imply: the
 * union of two regions is bounded (normals out, outer 1) only when both
 * are; with either turned inside out it is unbounded (outer -1).  A
 * result the other way round bounds the wrong side of its faces.  An
 * operand whose orientation was never set implies nothing. */
int sb_outer_implied(const AG_SHELL *sh, int outer_a, int outer_b) {
  if ((outer_a != 1 && outer_a != -1) || (outer_b != 1 && outer_b != -1)) return 1;
  return sh->outer == (outer_a == 1 && outer_b == 1 ? 1 : -1);
}

/* The 3D point of te's collapsed side (no curve, no twin, its p-curve's
 * ends on one surface point) in P: 1, or 0 for another tedge. */
int sb_collapsed_pt(AG_TEDGE *te, double *P) {
  double d[2], Q[3];
  if (te->edge || te->twin || !te->pedge || ag_domain((AG_OB *)te->pedge, d) < 0 ||
      ag_eval1_0(d[0], (AG_OB *)te, P) < 0 || ag_eval1_0_left(d[1], (AG_OB *)te, Q) < 0)
    return 0;
  return ag_v_eq_rel(P, Q, 3);
}

/* The result's vertices whose edge ends do not meet, each moved onto one
 * point when every end lies within tol of it: a collapsed side's (a
 * pole's) point where the loop passes one, else the point the vertex
 * snap of joined edges chooses.  Crossings found on different faces
 * within tol of each other (or of a pole) end the new edges apart by up
 * to tol, and a loop that does not close in 3D fails the result's check.
 * A vertex with an end farther than tol is left to fail it. */
void sb_snap_vertices(AG_SHELL *sh, double tol) {
  ag_ring_each(sh->f, [&](AG_FACE *f) {
    return ag_ring_each(f->ob, [&](AG_BOUNDARY *b) {
      return ag_ring_each(b->te0, [&](AG_TEDGE *te) {
        if (!te->edge && !te->twin) return 0;
        AG_TEDGE *n = ag_te_next_live(te);
        double d[2], P[3], Q[3], C[3];
        if (!n || ag_domain((AG_OB *)te->pedge, d) < 0 ||
            ag_eval1_0_left(d[1], (AG_OB *)te, P) < 0 ||
            ag_domain((AG_OB *)n->pedge, d) < 0 || ag_eval1_0(d[0], (AG_OB *)n, Q) < 0)
          return 0;
        const double *V = nullptr;
        for (AG_TEDGE *x = te->next; x && x != n; x = x->next)
          if (sb_collapsed_pt(x, C)) V = C;
        if (V ? ag_v_eq_rel(P, V, 3) && ag_v_eq_rel(Q, V, 3) : ag_v_eq_rel(P, Q, 3)) return 0;
        ag_vertex_snap_to(te, 1, V, tol);
        return 0;
      });
    });
  });
}

}  // namespace

AG_SHELL *ag_sh_bool(AG_SHELL *A, AG_SHELL *B, double tol, int *status) {
  if (!A || !B) return nullptr;
  AG_MMBOX *ba = ag_box(A), *bb = ag_box(B);
  if (!ba || !bb || !ag_box_overlap_tol(ba, bb, AG_SH_BOOL_BOX_TOLS * ag_zero_6, 3)) return nullptr;
  const int outer_a = A->outer, outer_b = B->outer;
  ag_tick_begin(AG_SH_BOOL_TICK, AG_SH_BOOL_TICK_STEPS);
  AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
  if (ag_sh_bool_segs(A, B, tol, &XA, &XB, status) != 0) {
    ag_tick_end(AG_SH_BOOL_TICK);
    return nullptr;
  }
  // Stage 7: the faces split and assembled, the result checked.
  sb_routine = sb_error = 0;
  sb_saved_hook = ag_error_hook;
  ag_error_hook = sb_capture;
  long evals_failed = ag_eval_last_fail()->count;
  AG_SHELL *sh = ag_sh_bool_build(A, B, &XA, &XB, status);
  const AG_FACE *where = ag_sh_segs_where()->face;
  int refused = 0, bad = 0;
  if (!*status || !sb_routine) ag_sh_bool_eval_check(&evals_failed, status);
  if (!*status && sh) {
    sb_snap_vertices(sh, tol);
    if (!ag_tick(AG_SH_BOOL_TICK))
      refused = 1;
    else if (!sb_closed(sh) || !sb_outer_implied(sh, outer_a, outer_b) ||
             (ag_check_enabled() && ag_check(sh) != 0))
      bad = 1;
    // The snap and the checks evaluate too: a check passed on a point it
    // never had proves nothing, and one failed on it is named by it.
    if (!refused && !sb_routine && ag_sh_bool_eval_check(&evals_failed, status)) bad = 1;
  }
  if (ag_error_hook == sb_capture) ag_error_hook = sb_saved_hook;
  ag_sh_bool_time_stage(AG_SH_BOOL_STAGE_BUILD);
  if (!*status && !refused && !bad) {
    ag_db_ffseg_list(&XA, 0);
    ag_db_ffseg_list(&XB, 0);
    ag_tick_end(AG_SH_BOOL_TICK);
    return sh;  // null when no chain crossed a face
  }
  // A failure of stage 7: the lists are already freed by the assembly
  // when it failed; a result that fails its check goes.
  ag_db_ffseg_list(&XA, 0);
  ag_db_ffseg_list(&XB, 0);
  if (sh) ag_ob_delete_as(&sh);
  if (*status == 0) *status = 1;
  int routine = sb_routine ? sb_routine : AG_ERR_SH_BOOL, error = sb_error;
  if (refused) {
    routine = AG_SH_BOOL_TICK;
    error = 0;
  }
  int at = AG_SH_BOOL_AT_SHELL, shell = 2, face = -1;
  if (sb_routine && sb_routine != AG_ERR_SH_BOOL_BUILD && where) {
    face = sb_face_index(A, where);
    shell = 0;
    if (face < 0) {
      face = sb_face_index(B, where);
      shell = face >= 0 ? 1 : 2;
    }
    if (face >= 0) at = AG_SH_BOOL_AT_FACE;
  }
  ag_sh_bool_note_fail(AG_SH_BOOL_STAGE_BUILD, routine, error, *status, at, shell, face);
  ag_error_hook(AG_ERR_SH_BOOL, AG_SH_BOOL_STAGE_BUILD, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  ag_tick_end(AG_SH_BOOL_TICK);
  return nullptr;
}

AG_SHELL *ag_sh_bool_flip1(AG_SHELL *A, AG_SHELL *B, double tol, int *status) {
  ag_sh_flip(A);
  AG_SHELL *r = ag_sh_bool(A, B, tol, status);
  if (*status) return nullptr;
  if (!r) {
    ag_sh_flip(A);
    return nullptr;
  }
  ag_sh_flip(r);
  return r;
}

AG_SHELL *ag_sh_bool_flip2(AG_SHELL *A, AG_SHELL *B, double tol, int *status) {
  ag_sh_flip(A);
  ag_sh_flip(B);
  AG_SHELL *r = ag_sh_bool(A, B, tol, status);
  if (*status) return nullptr;
  if (!r) {
    ag_sh_flip(A);
    ag_sh_flip(B);
    return nullptr;
  }
  ag_sh_flip(r);
  return r;
}
