/* ag_sh_cap_planar.cpp: planar faces from two curves (an outer loop with
 * a hole, or two open curves joined into one loop) and the planar caps
 * that close the naked loops of a shell.  The faces of one curve and the
 * joins they use live elsewhere. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"
#include "ag/ag_te_join.h"
#include "ag/ag_tefx.h"

/* The length of the curve's box diagonal; -1 without a box. */
static double box_diag(AG_CURVE *crv) {
  const AG_MMBOX *b = ag_box(crv);
  if (!b) return -1.0;
  return ag_v_dist(b->min, b->max, crv->dim);
}

/* A copy of the hole curve ready for trimming: a single closed piece is
 * clamped at both ends and marked closed, and the copy is cut into
 * one-span pieces at every interior knot, so that the hole gets one edge
 * per span as the outer loop does (and as the edges it is to meet have).
 * Null on a failed copy or cut. */
static AG_CURVE *hole_copy(AG_CURVE *crv) {
  AG_CURVE *c = ag_crv_copy(crv, nullptr);
  if (c && c->bs0 && c->bs0->form > 0) ag_crv_clamp_closed(c);
  return ag_crv_span_pieces(c);
}

/* One closed loop from two open curves: a, a line to the start of b
 * reversed, b reversed, a line back to a's start; it starts at 0 and its
 * form is settled.  Null on a failed copy or allocation. */
static AG_CURVE *join_open_pair(AG_CURVE *a, AG_CURVE *b) {
  AG_CURVE *loop = ag_crv_copy(a, nullptr), *rb = ag_crv_copy(b, nullptr);
  if (!loop || !rb || loop->dim != 3 || rb->dim != 3) {
    ag_db_crv(&loop);
    ag_db_crv(&rb);
    return nullptr;
  }
  ag_crv_reverse(rb);
  const int dim = loop->dim;
  double A0[3], A1[3], B0[3], B1[3];
  ag_crv_end_pt(loop, 0, A0);
  ag_crv_end_pt(loop, 1, A1);
  ag_crv_end_pt(rb, 0, B0);
  ag_crv_end_pt(rb, 1, B1);
  // Straight pieces only where the ends do not already meet.
  const bool gap1 = ag_v_dist2(A1, B0, dim) > AG_CRV_PT_TOL2;
  const bool gap2 = ag_v_dist2(B1, A0, dim) > AG_CRV_PT_TOL2;
  AG_SPLINE *l1 = gap1 ? ag_bld_line_bs(A1, B0, dim) : nullptr;
  AG_SPLINE *l2 = gap2 ? ag_bld_line_bs(B1, A0, dim) : nullptr;
  if ((gap1 && !l1) || (gap2 && !l2)) {
    ag_db_bs(&l1);
    ag_db_bs(&l2);
    ag_db_crv(&loop);
    ag_db_crv(&rb);
    return nullptr;
  }
  loop->form = 0;
  if (l1) ag_crv_add_bs(loop, l1);
  AG_SPLINE *rbs = rb->bs0;
  rb->bs0 = nullptr;
  rb->nbs = 0;
  ag_db_crv(&rb);
  ag_crv_add_bs(loop, rbs);
  if (l2) ag_crv_add_bs(loop, l2);
  double d[2];
  ag_crv_domain(loop, d);
  ag_crv_reparam(loop, 0.0, d[1] - d[0]);
  ag_crv_set_form(loop);
  return loop;
}

AG_FACE *ag_face_planar_2crv(AG_CURVE *crv1, AG_CURVE *crv2, double tol, double petol,
                             int *status) {
  if (!crv1 || !crv2) return nullptr;
  if (crv1->form == 0) {
    AG_CURVE *loop = join_open_pair(crv1, crv2);
    if (!loop) return nullptr;
    AG_FACE *face = ag_face_planar_crv(loop, tol, petol, status);
    ag_db_crv(&loop);
    return face;
  }
  // The larger curve bounds the face; the second only when strictly
  // larger, so that a tie keeps the first as the outer loop.
  AG_CURVE *outer = crv1, *inner = crv2;
  if (box_diag(crv2) > box_diag(crv1)) {
    outer = crv2;
    inner = crv1;
  }
  AG_FACE *face = ag_face_planar_crv(outer, tol, petol, status);
  if (!face || (status && *status)) return face;
  AG_CURVE *hole = hole_copy(inner);
  if (!hole) {
    ag_db_face(&face);
    return nullptr;
  }
  int st = 0;
  int r = ag_face_trim_crv(hole, face, tol, petol, &st);
  if (r != 0 || st) {
    // The hole may run the wrong way round: once more reversed.
    ag_crv_reverse(hole);
    st = 0;
    r = ag_face_trim_crv(hole, face, tol, petol, &st);
    if ((r != 0 || st) && status) *status = AG_PLANAR_NO_HOLE;
  }
  ag_db_crv(&hole);
  return face;
}

/* 1 when two closed curves lie in one plane within tol: each planar, the
 * normals parallel and the second's fitted point on the first's plane. */
static int crv_pair_plane(AG_CURVE *a, AG_CURVE *b, double tol) {
  double Pa[3], Na[3], Pb[3], Nb[3], x[3];
  if (ag_crv_planar_tol(a, tol, tol, Pa, Na) != 1) return 0;
  if (ag_crv_planar_tol(b, tol, tol, Pb, Nb) != 1) return 0;
  ag_v_cross(Na, Nb, x);
  if (ag_v_len(x, 3) > AG_PLANAR_PAIR_SIN) return 0;
  double d[3];
  ag_v_sub(Pb, Pa, d, 3);
  return fabs(ag_v_dot(d, Na, 3)) <= tol;
}

/* Joins the cap to the shell: 1 joined (the shell owns it), else 0 with
 * the face deleted. */
static int add_cap(AG_SHELL *sh, AG_FACE **face, double tol) {
  if (ag_sh_add_face_join(sh, *face, tol, nullptr) > 0) {
    *face = nullptr;
    return 1;
  }
  ag_db_face(face);
  return 0;
}

int ag_sh_cap_planar(AG_SHELL *sh, double tol, double petol) {
  if (!sh) return -1;
  AG_CRVS_LIST *loops = ag_sh_naked_crvs(sh);
  if (!loops) return 0;
  int added = 0;
  bool done = false;
  AG_CRVS *x = loops->crvs0;
  if (loops->n == 2 && x && x->next && x->crv && x->next->crv &&
      crv_pair_plane(x->crv, x->next->crv, tol)) {
    AG_CURVE *c1 = x->crv, *c2 = x->next->crv;
    int st = 0;
    AG_FACE *face = ag_face_planar_2crv(c1, c2, tol, petol, &st);
    if (!face || st == AG_PLANAR_NO_HOLE) {
      ag_db_face(&face);
      st = 0;
      face = ag_face_planar_2crv(c2, c1, tol, petol, &st);
    }
    if (face && st != AG_PLANAR_NO_HOLE) {
      added = add_cap(sh, &face, tol);
      done = true;
    }
    ag_db_face(&face);
  }
  if (!done) {
    for (; x; x = x->next) {
      int st = 0;
      AG_FACE *face = x->crv ? ag_face_planar_crv(x->crv, tol, petol, &st) : nullptr;
      if (face && st) ag_db_face(&face);
      if (face) added += add_cap(sh, &face, tol);
    }
  }
  ag_ob_delete_as(&loops);
  if (added) {
    ag_sh_box_faces(sh);
    ag_sh_set_outer(sh);
  }
  return added;
}
