/* ag_join_sh.cpp: the shell and face joins of the join entry (copies of
 * the inputs sewn where their naked edges meet), the merge of two
 * successive naked edges of one loop into one, and taking a face out of
 * its shell with its shared edges made naked again. */
#include <float.h>
#include <initializer_list>
#include <math.h>

#include "ag_o_topo.h"
#include "ag/ag.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_tefx.h"
#include "ag/ag_te_join.h"

/* ------------------------------------------------------------------------
 * Shell and face joins
 * ------------------------------------------------------------------------ */

/* The tolerance of the shell joins: twice the distance tolerance. */
static double join_sh_tol() {
  double t = AG_TOL_DIST;
  ag_tol_dist(&t);
  return 2.0 * t;
}

/* The refusals both joins share: 1 when the pair cannot be joined. */
static int join_sh_refused(AG_OB *A, AG_OB *B) {
  return !A || !B || A == B || ag_ob_owner(A) == B || ag_ob_owner(B) == A;
}

/* The joined shell through the result check. */
static int join_sh_finish(AG_SHELL *sh, AG_SHELL **out) {
  if (ag_check_enabled() && ag_check(sh) != 0) {
    ag_ob_delete_as(&sh);
    return AG_RES_CHECK_FAILED;
  }
  *out = sh;
  return 0;
}

int ag_join_sh_sh(AG_OB *A, AG_OB *B, AG_SHELL **out) {
  if (!out) return -1;
  *out = nullptr;
  if (join_sh_refused(A, B)) return -1;
  AG_SHELL *shA = nullptr, *shB = nullptr;
  if (ag_ob_to_sh(A, &shA) != 0 || !shA) {
    ag_ob_delete_as(&shA);
    return -1;
  }
  if (ag_ob_to_sh(B, &shB) != 0 || !shB) {
    ag_ob_delete_as(&shA);
    ag_ob_delete_as(&shB);
    return -1;
  }
  const double tol = join_sh_tol();
  int status = 0;
  int n = ag_sh_join_sh(shA, shB, tol, &status);
  if (n <= 0) {
    // The other orientation of B may be the one that fits.
    ag_sh_flip(shB);
    n = ag_sh_join_sh(shA, shB, tol, &status);
  }
  ag_ob_delete_as(&shB);
  if (n <= 0) {
    ag_ob_delete_as(&shA);
    return -2;
  }
  return join_sh_finish(shA, out);
}

int ag_join_face_sh(AG_OB *A, AG_OB *B, AG_SHELL **out) {
  if (!out) return -1;
  *out = nullptr;
  if (join_sh_refused(A, B)) return -1;
  AG_FACE *fA = nullptr;
  AG_SHELL *shB = nullptr;
  if (ag_ob_to_face(A, &fA) != 0 || !fA) {
    ag_ob_delete_as(&fA);
    return -1;
  }
  if (ag_ob_to_sh(B, &shB) != 0 || !shB) {
    ag_ob_delete_as(&fA);
    ag_ob_delete_as(&shB);
    return -1;
  }
  AG_OB *unused = nullptr;
  // The face is tried as it is and with its normal turned; a shell with
  // no face takes it alone (-1).
  const int n = ag_sh_add_face_join(shB, fA, join_sh_tol(), &unused);
  ag_ob_delete(&unused);
  if (n == 0) {
    ag_ob_delete_as(&fA);
    ag_ob_delete_as(&shB);
    return -2;
  }
  return join_sh_finish(shB, out);
}

/* ------------------------------------------------------------------------
 * Edge merge
 * ------------------------------------------------------------------------ */

/* A gap measured at a junction as a tolerance: 0 when at most machine
 * epsilon, else at least the smallest tolerance. */
static double merge_gap_tol(double d) {
  if (d <= DBL_EPSILON) return 0.0;
  return d < AG_TE_TOL_MIN ? AG_TE_TOL_MIN : d;
}

/* Moves the end of a (end 1) and the start of b (end 0) of two curves of
 * dimension dim to their midpoint.  The distances moved go to da and db;
 * with srf given the curves are parameter curves and the distances are
 * those of the surface points.  0, or -1 when an end is not evaluated. */
static int merge_meet(AG_CURVE *a, AG_CURVE *b, AG_SURFACE *srf, double *da, double *db) {
  const int dim = a->dim;
  double Pa[AG_BS_MAX_DIM] = {0}, Pb[AG_BS_MAX_DIM] = {0}, M[AG_BS_MAX_DIM] = {0};
  if (dim > AG_BS_MAX_DIM || b->dim != dim) return -1;
  if (ag_crv_get_end_pt(a, 1, Pa) != 0 || ag_crv_get_end_pt(b, 0, Pb) != 0) return -1;
  for (int k = 0; k < dim; k++) M[k] = 0.5 * (Pa[k] + Pb[k]);
  *da = *db = 0.0;
  if (srf && dim == 2) {
    double Sa[3], Sb[3], Sm[3];
    if (ag_eval2_0(Pa[0], Pa[1], srf, Sa) != 0 || ag_eval2_0(Pb[0], Pb[1], srf, Sb) != 0 ||
        ag_eval2_0(M[0], M[1], srf, Sm) != 0)
      return -1;
    *da = ag_v_dist(Sa, Sm, 3);
    *db = ag_v_dist(Sb, Sm, 3);
  } else {
    *da = ag_v_dist(Pa, M, dim);
    *db = ag_v_dist(Pb, M, dim);
  }
  ag_crv_set_end_cp(a, 1, M);
  ag_crv_set_end_cp(b, 0, M);
  return 0;
}

static int merge_domain(AG_CURVE *c, double *d) { return c ? ag_crv_domain(c, d) : -1; }

int ag_edge_merge(AG_TEDGE *A, AG_TEDGE **pB) {
  if (!A || !pB || !*pB) return -1;
  AG_TEDGE *B = *pB;
  if (A == B || A->next != B || B->prev != A || A->owner != B->owner) return -1;
  if (A->twin || B->twin || !A->pedge || !B->pedge) return -1;
  if ((A->edge != nullptr) != (B->edge != nullptr)) return -1;
  double dA[2], dB[2];
  if (merge_domain(A->pedge, dA) != 0 || merge_domain(B->pedge, dB) != 0) return -1;
  if (A->edge) {
    double eA[2], eB[2];
    if (merge_domain(A->edge, eA) != 0 || merge_domain(B->edge, eB) != 0) return -1;
  }
  *pB = nullptr;
  // Each edge is made to run with its parameter curve.
  for (AG_TEDGE *t : {A, B}) {
    if (t->edge && t->revedge == 1) ag_crv_reverse(t->edge);
    t->revedge = 0;
  }
  const double a = dA[0], b = dA[1], b1 = b + (dB[1] - dB[0]);
  ag_crv_reparam(A->pedge, a, b);
  ag_crv_reparam(B->pedge, b, b1);
  if (A->edge) {
    ag_crv_reparam(A->edge, a, b);
    ag_crv_reparam(B->edge, b, b1);
  }
  AG_FACE *face = A->owner ? A->owner->owner : nullptr;
  AG_SURFACE *srf = face ? face->srf : nullptr;
  double ga = 0.0, gb = 0.0;
  if (merge_meet(A->pedge, B->pedge, srf, &ga, &gb) == 0 && srf) {
    A->pe_tol = fmax(A->pe_tol, merge_gap_tol(ga));
    B->pe_tol = fmax(B->pe_tol, merge_gap_tol(gb));
  }
  ag_crv_concat(A->pedge, B->pedge);
  if (A->edge) {
    if (merge_meet(A->edge, B->edge, nullptr, &ga, &gb) == 0) {
      A->e_tol = fmax(A->e_tol, merge_gap_tol(ga));
      B->e_tol = fmax(B->e_tol, merge_gap_tol(gb));
    }
    ag_crv_concat(A->edge, B->edge);
  }
  A->e_tol = fmax(A->e_tol, B->e_tol);
  A->pe_tol = fmax(A->pe_tol, B->pe_tol);
  A->mono = (A->mono == 1 && B->mono == 1) ? 1 : 0;
  A->gcon = -1;
  // B leaves the loop.
  A->next = B->next;
  if (B->next) B->next->prev = A;
  if (A->owner && A->owner->te0 == B) A->owner->te0 = A;
  B->next = B->prev = nullptr;
  B->owner = nullptr;
  ag_db_te(&B);
  ag_box_update(A->pedge);
  if (A->edge) ag_box_update(A->edge);
  // The old junction.
  double gap = -1.0;
  if (ag_te_gap_at(A, b, &gap) == 1) {
    gap = fmax(gap, AG_TE_TOL_MIN);
    if (A->e_tol > A->pe_tol) {
      A->e_tol = gap;
    } else if (A->pe_tol > A->e_tol) {
      A->pe_tol = gap;
    } else {
      A->e_tol = A->pe_tol = gap <= 2.0 * AG_TE_TOL_MIN ? AG_TE_TOL_MIN : 0.5 * gap;
    }
  }
  ag_te_tol_sample(A);
  return 0;
}

/* ------------------------------------------------------------------------
 * Face extract
 * ------------------------------------------------------------------------ */

int ag_face_extract(AG_FACE *F) {
  if (!F || !F->owner) return -1;
  AG_SHELL *sh = F->owner;
  if (!sh->f || F->next == F || !F->next) return -1;
  if (sh->f == F) sh->f = F->next;
  F->prev->next = F->next;
  F->next->prev = F->prev;
  F->next = F->prev = F;
  F->owner = nullptr;
  sh->outer = 0;
  ag_face_each_te(F, [F](AG_TEDGE *te) {
    AG_TEDGE *tw = te->twin;
    if (!tw || ag_te_face(tw) == F) return 0;
    // The one of the pair without a curve takes a copy of the shared one.
    if (!te->edge && tw->edge) {
      te->edge = ag_crv_copy(tw->edge, nullptr);
      if (te->edge) te->edge->owner = te;
    } else if (!tw->edge && te->edge) {
      tw->edge = ag_crv_copy(te->edge, nullptr);
      if (tw->edge) tw->edge->owner = tw;
    }
    te->gcon = tw->gcon = -1;
    te->twin = tw->twin = nullptr;
    return 0;
  });
  ag_sh_box_faces(sh);
  return 0;
}
