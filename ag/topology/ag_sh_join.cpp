/* ag_sh_join.cpp: joining two shells where their naked edges meet, and
 * adding a face to a shell by joining its naked edges. */
#include "ag_o_topo.h"
#include "ag/ag_te_join.h"
#include "ag/ag_tefx.h"

/* The smallest tolerance of the shell joins. */
#define AG_SH_JOIN_MIN_TOL 1e-6

/* Links the ring from g before head (at the end of head's ring). */
static void append_ring(AG_FACE *head, AG_FACE *g) {
  AG_FACE *hl = head->prev, *gl = g->prev;
  hl->next = g;
  g->prev = hl;
  gl->next = head;
  head->prev = gl;
}

int ag_sh_join_sh(AG_SHELL *A, AG_SHELL *B, double tol, int *status) {
  (void)status;
  if (!A || !B || A == B || !A->f || !B->f) return 0;
  if (tol < AG_SH_JOIN_MIN_TOL) tol = AG_SH_JOIN_MIN_TOL;
  if (!A->box) ag_sh_box_faces(A);
  if (!B->box) ag_sh_box_faces(B);
  if (!A->box || !B->box || !ag_box_overlap_tol(A->box, B->box, tol, 3)) return 0;
  AG_FACE *fa, *la, *fb, *lb;
  const int na = ag_sh_naked_faces_first(A, &fa, &la);
  const int nb = ag_sh_naked_faces_first(B, &fb, &lb);
  if (!na || !nb) return 0;
  int total = 0;
  AG_FACE *x = A->f;
  for (int i = 0; i < na; i++, x = x->next) {
    if (!x->box) ag_face_box_from_srf(x);
    if (!x->box || !ag_box_overlap_tol(x->box, B->box, tol, 3)) continue;
    AG_FACE *y = B->f;
    for (int j = 0; j < nb; j++, y = y->next) {
      if (!y->box) ag_face_box_from_srf(y);
      if (!y->box || !ag_box_overlap_tol(y->box, x->box, tol, 3)) continue;
      total += ag_te_pair_join(x, y, tol);
    }
  }
  if (total > 0) {
    ag_ring_own(B->f, A);
    append_ring(A->f, B->f);
    B->f = nullptr;
    ag_sh_box_faces(A);
    ag_sh_box_faces(B);
    ag_sh_set_outer(A);
    ag_sh_set_outer(B);
  }
  return total;
}

/* The pairs joined between the face and every face of the shell. */
static int join_all(AG_SHELL *sh, AG_FACE *face, double tol) {
  int n = 0;
  ag_ring_each(sh->f, [&](AG_FACE *g) {
    n += ag_te_pair_join(g, face, tol);
    return 0;
  });
  return n;
}

int ag_sh_add_face_join(AG_SHELL *sh, AG_FACE *face, double tol, AG_OB **out) {
  if (out) *out = nullptr;
  if (!sh || !face) return 0;
  if (!sh->f) {
    face->next = face->prev = face;
    face->owner = sh;
    sh->f = face;
    ag_sh_box_faces(sh);
    ag_sh_set_outer(sh);
    return -1;
  }
  int n = join_all(sh, face, tol);
  if (!n) {
    face->flipnorm = !face->flipnorm;
    n = join_all(sh, face, tol);
    if (!n) {
      face->flipnorm = !face->flipnorm;
      return 0;
    }
  }
  face->next = face->prev = face;
  append_ring(sh->f, face);
  face->owner = sh;
  ag_sh_box_faces(sh);
  ag_sh_set_outer(sh);
  return n;
}
