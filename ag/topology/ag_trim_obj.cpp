/* ag_trim_obj.cpp: the trim dispatcher, the split of a curve at a point,
 * the split of a trimmed edge within its loop, and loops and holes from
 * 3-D curves lying on a face's surface. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_bnd_orient.h"
#include "ag/ag_constr.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_invert.h"
#include "ag/ag_list.h"
#include "ag/ag_point.h"
#include "ag/ag_prj.h"
#include "ag/ag_srf_type.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_trim.h"

/* Parameter tolerance of the splits. */
#define AG_TRIM_T_TOL 1e-10
/* Newton tolerance of the junction fix (1e-6 / 100). */
#define AG_TRIM_JUNCTION_TOL 1e-8

// Cuts curves and trimmed edges at a parameter, routes a trim request by the type of the object
// being cut, and builds face loops by projecting 3-D curves into the surface's parameter plane.
// The curve split works on a copy and hands back a list of two curves, whereas ag_te_split changes
// its edge in place and links a new one beside it, with ag_te_split_pcrv_fix making the two
// p-curve parts meet. ag_face_trim_crv takes a loop from ag_bnd_from_crv_on_face and links it into
// the face only when its orientation is positive. Pieces not yet handed over are deleted on the
// failure paths.
int ag_split_crv_at(AG_OB *ob, const double *P, const double *t, AG_OB **out) {
  if (out) *out = nullptr;
  if (!ob || ag_type(ob) != AG_ID_CURVE) return -3;
  AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
  double s;
  // A given parameter wins over the point; P is projected only when t is null.
  if (t) {
    s = *t;
  } else {
    int status = 0;
    if (!P || ag_crv_pt_proj(crv, P, &s, &status) != 1 || status) return -4;
  }
  double d[2];
  // The parameter must lie strictly inside the domain: on [0, 1], s = 0 or s = 1 gives -5, since
  // one part would be empty. Written as a negation, the test also rejects a NaN.
  if (ag_crv_domain(crv, d) != 0 || !(s > d[0] && s < d[1])) return -5;
  AG_CURVE *copy = ag_crv_copy(crv, nullptr);
  if (!copy) return -6;
  AG_CURVE *head = ag_crv_split(copy, s);
  if (!head || head == copy) {
    ag_db_crv(&copy);
    return -6;
  }
  if (ag_check_enabled() && (ag_check(head) != 0 || ag_check(copy) != 0)) {
    ag_db_crv(&head);
    ag_db_crv(&copy);
    return -99;
  }
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  // Until the list has accepted head, deleting the list does not free it, so this path deletes
  // both curves itself. Once head is in, deleting the list takes it along and only copy needs its
  // own delete.
  if (!list || ag_list_add(list, head, 1) != 0) {
    ag_ob_delete_as(&list);
    ag_db_crv(&head);
    ag_db_crv(&copy);
    return -6;
  }
  if (ag_list_add(list, copy, 1) != 0) {
    ag_db_crv(&copy);
    ag_ob_delete_as(&list);
    return -6;
  }
  if (out) *out = list;
  else ag_ob_delete_as(&list);
  return 0;
}

/* A worker's answer as the dispatcher gives it. */
static int worker_result(int r) {
  // Only -99, the failed check, keeps its value. Other negative answers merge into -6, so the
  // split's -4 and -5 reach the dispatcher's caller as -6.
  if (r == -99) return -99;
  return r < 0 ? -6 : 0;
}

/* A cutter's list handed on: 0 with the list in *out for a count of 0 or
 * more, else the worker's answer (the list, if any, deleted). */
static int trim_list_result(int r, AG_LIST *list, AG_OB **out) {
  if (r < 0) {
    ag_ob_delete_as(&list);
    return worker_result(r);
  }
  *out = list;
  return 0;
}

// Chooses the cutter by the type of A, the object being cut; B is the tool. Returns -1 without
// out, -2 for a missing object, -3 to -5 for types that cannot be trimmed, and otherwise 0 or a
// worker's answer. A type not listed gives 0 with *out null, so callers must test the list as well
// as the code.
int ag_trim_obj(AG_OB *A, AG_OB *B, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!A || !B) return -2;
  AG_LIST *list = nullptr;
  switch (ag_type(A)) {
  case AG_ID_POINT:
    return -3;
  case AG_ID_TEDGE:
    return -4;
  case AG_ID_BOUNDARY:
    return -5;
  case AG_ID_CURVE:
    if (ag_type(B) == AG_ID_POINT)
      return worker_result(
          ag_split_crv_at(A, static_cast<AG_POINT *>(B)->array, nullptr, out));
    {
      const int r = ag_trim_crv_by_obj(A, B, &list);
      return trim_list_result(r, list, out);
    }
  case AG_ID_CRVS_LIST: {
    const int r = ag_trim_crvs_by_obj(A, B, &list);
    return trim_list_result(r, list, out);
  }
  case AG_ID_SURFACE:
  case AG_ID_FACE: {
    const int r = ag_cut_face_by_ob(A, B, &list);
    return trim_list_result(r, list, out);
  }
  case AG_ID_SHELL: {
    // A shell of one face is cut as that face; any other by the shell cut.
    const int r = ag_ob_count(A) == 1 ? ag_cut_face_by_ob(A, B, &list) : ag_cut_ob(A, B, &list);
    return trim_list_result(r, list, out);
  }
  default:
    return 0;
  }
}

/* The last control point of a curve's last piece and the knot there (or
 * the first of its first piece). */
static void set_end(AG_CURVE *c, int end, double knot, const double *uv) {
  // The splines form a ring, so the one before the first is the last piece.
  AG_SPLINE *bs = end ? (c->bs0 ? c->bs0->prev : nullptr) : c->bs0;
  if (!bs) return;
  AG_CNODE *node = end ? bs->noden : bs->node0;
  AG_CNODE *cp = node;
  // The last control point lies m - 1 nodes after noden: for degree 3 the loop takes two steps.
  for (int k = 1; end && k < bs->m && cp && cp->next; k++) cp = cp->next;
  if (!node || !cp || !cp->Pw) return;
  // With rat -1 the coordinates are stored times their weight, so uv must be scaled the same way:
  // (3, 4) with weight 2 is stored as (6, 8).
  const double w = bs->rat == -1 ? cp->Pw[bs->dim] : 1.0;
  cp->Pw[0] = uv[0] * w;
  cp->Pw[1] = uv[1] * w;
  *node->t = knot;
  ag_bs_changed(bs);
}

// Moves the meeting ends of the two p-curve parts to the surface parameters of the 3-D split
// point. The edge passed in must be the 3-D part after the split, because its first point and
// first knot define the junction. When no parameters can be found, both parts stay as they were
// cut.
void ag_te_split_pcrv_fix(int revedge, AG_CURVE *edge, AG_CURVE *before, AG_CURVE *after,
                          AG_SURFACE *srf, int *status) {
  (void)status;
  if (!edge || !edge->bs0 || !before || !after || !after->bs0 || !srf) return;
  double P[3];
  AG_SPLINE *eb = edge->bs0;
  ag_crv_end_pt(edge, 0, P);
  double tj = *eb->node0->t;
  double q[2];
  // The cut p-curve's own end is already near the answer and serves as the Newton start.
  ag_crv_end_pt(after, 0, q);
  AG_PLN_PT rec;
  if (ag_srf_type(srf) == 1 && ag_pln_pt_set(srf, &rec)) {
    /* A plane: its own parameters of the point. */
    ag_v_copy(P, rec.P, 3);
    int st = 0;
    ag_pln_pt_uv(&rec, &st);
    if (st) return;
    q[0] = rec.uv[0];
    q[1] = rec.uv[1];
  } else {
    /* Newton from the later part's first point. */
    double d[4], lo[2], hi[2], F[3];
    if (ag_srf_domain(srf, d) != 0) return;
    // The domain comes as both lower bounds, then both upper bounds.
    lo[0] = d[0];
    lo[1] = d[1];
    hi[0] = d[2];
    hi[1] = d[3];
    if (!ag_pt_srf_newton_box(srf, P, &q[0], &q[1], lo, hi, F, AG_TRIM_JUNCTION_TOL)) return;
  }
  // A reversed edge's p-curve runs in the negated parameter, so the knot changes sign too.
  if (revedge) tj = -tj;
  // Both parts get the same point and knot, so they join without a gap.
  set_end(before, 1, tj, q);
  set_end(after, 0, tj, q);
  // The end points have moved, so form and boxes are set again from the new geometry.
  ag_crv_set_form(before);
  ag_crv_set_form(after);
  ag_box_update(before);
  ag_box_update(after);
}

// Splits te at the 3-D parameter t. The returned edge holds the 3-D part before t, while te keeps
// its identity and the part after t. Null means no split was made, and te still has its old curves
// and neighbours.
AG_TEDGE *ag_te_split(double t, AG_TEDGE *te, int *status) {
  if (!te || !te->edge || !te->pedge) return nullptr;
  const double s = te->revedge ? -t : t;
  double de[2], dp[2];
  if (ag_crv_domain(te->edge, de) != 0 || ag_crv_domain(te->pedge, dp) != 0) return nullptr;
  // The cut must clear the ends of both curves by more than the tolerance, or a part of almost no
  // length would result.
  if (!(t > de[0] + AG_TRIM_T_TOL && t < de[1] - AG_TRIM_T_TOL) ||
      !(s > dp[0] + AG_TRIM_T_TOL && s < dp[1] - AG_TRIM_T_TOL))
    return nullptr;
  const int gcon = te->twin ? ag_te_gcon(te, status) : te->gcon;
  if (status && *status) return nullptr;
  AG_CURVE *e1, *e2, *p1, *p2; /* before and after t (s) */
  if (!ag_crv_cut_copy(te->edge, t, &e1, &e2)) return nullptr;
  // A failed second cut leaves the first cut's two parts to be freed here.
  if (!ag_crv_cut_copy(te->pedge, s, &p1, &p2)) {
    ag_db_crv(&e1);
    ag_db_crv(&e2);
    return nullptr;
  }
  AG_FACE *f = ag_te_face(te);
  // The fix is needed only where the p-curve is approximate; at a pe_tol of zero the cut ends are
  // used as they are.
  if (te->pe_tol > ag_mach_eps && f && f->srf) {
    ag_te_split_pcrv_fix(te->revedge, e2, p1, p2, f->srf, status);
    if (status && *status) {
      ag_db_crv(&e1);
      ag_db_crv(&e2);
      ag_db_crv(&p1);
      ag_db_crv(&p2);
      return nullptr;
    }
  }
  const int rev = te->revedge;
  /* revedge 0: the new edge before te holds both first parts; revedge 1:
   * after te, with the 3D part before t and the p-curve part after s. */
  AG_CURVE *new_e = e1, *keep_e = e2;
  // Take t = 3 on an edge over [0, 10]. Reversed, the p-curve runs over [-10, 0] and is cut at -3:
  // the new edge gets [0, 3] with p-curve [-3, 0], and te keeps [3, 10] with [-10, -3]. Pairing
  // first part with first part would mismatch them.
  AG_CURVE *new_p = rev ? p2 : p1, *keep_p = rev ? p1 : p2;
  AG_TEDGE *n = ag_bld_te(rev ? te->next : te, rev ? te : te->prev, te->owner, new_e,
                          te->e_tol, rev, gcon, te->mono, new_p, te->pe_tol, nullptr);
  if (!n) {
    ag_db_crv(&e1);
    ag_db_crv(&e2);
    ag_db_crv(&p1);
    ag_db_crv(&p2);
    return nullptr;
  }
  n->twin = nullptr;
  // The old curves go only now that the new edge exists; earlier failures could still leave te
  // whole.
  ag_db_crv(&te->edge);
  ag_db_crv(&te->pedge);
  te->edge = keep_e;
  te->pedge = keep_p;
  // The kept parts are fresh curves and need their back pointer to te.
  keep_e->owner = te;
  keep_p->owner = te;
  te->gcon = gcon;
  return n;
}

/* ------------------------------------------------------------------------
 * Loops from curves on a face
 * ------------------------------------------------------------------------ */

/* An edge of a copy of the 3-D piece and its projection (owned). */
static AG_TEDGE *piece_edge(AG_SPLINE *bs, AG_SPLINE *p2, AG_BOUNDARY *bnd, double tol,
                            double pe_tol) {
  AG_CURVE *e = ag_crv_from_bs_copy(bs);
  if (!e) {
    // This function owns p2 from the call on, so each failure path frees it, directly or, once pc
    // is built, through pc.
    ag_db_bs(&p2);
    return nullptr;
  }
  AG_CURVE *pc = ag_crv_from_bs(p2);
  if (!pc) {
    ag_db_bs(&p2);
    ag_db_crv(&e);
    return nullptr;
  }
  // The first edge is given as the next one, which appends the new edge at the end of the ring and
  // keeps the edges in piece order.
  AG_TEDGE *te = ag_bld_te(bnd ? bnd->te0 : nullptr, nullptr, bnd, e, tol, 0, -1, 0, pc,
                           pe_tol, nullptr);
  if (!te) {
    ag_db_crv(&e);
    ag_db_crv(&pc);
    return nullptr;
  }
  if (bnd && !bnd->te0) bnd->te0 = te;
  return te;
}

/* Projects one piece: the 2-D spline and the pe_tol its edge gets. */
static AG_SPLINE *project(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *cache, double tol,
                          double petol, double *pe_tol, int *status) {
  int flag = 0;
  AG_SPLINE *p = ag_prj_bs_srf(bs, srf, cache, tol, petol, &flag, status);
  // A negative flag counts as failure even when a spline came back, so that spline is deleted. A
  // positive flag later gives the edge petol, and zero gives it 0.
  if (!p || flag < 0 || (status && *status)) {
    ag_db_bs(&p);
    return nullptr;
  }
  *pe_tol = flag > 0 ? petol : 0.0;
  return p;
}

// Returns loops owned by the caller though their owner field names the face: they are not in the
// face's ring yet. On failure everything built is deleted and null returned.
AG_BOUNDARY *ag_bnd_from_crv_on_face(AG_CURVE *crv, AG_FACE *face, double tol, double petol,
                                     int *status) {
  if (!crv || !crv->bs0 || !face || !face->srf) return nullptr;
  AG_SURFACE *srf = face->srf;
  // One patch grid serves the projection of all pieces and is freed once, on success and failure
  // alike.
  AG_PRJ_PATCH *cache = ag_prj_patch_grid(srf);
  AG_BOUNDARY *first = nullptr;
  bool ok = true;
  AG_SPLINE *bs = crv->bs0;
  // With a negative form each piece becomes a loop of its own; otherwise all pieces become edges
  // of a single loop.
  if (crv->form < 0) {
    for (int i = 0; ok && i < crv->nbs; i++, bs = bs->next) {
      double pe = 0;
      AG_SPLINE *p = project(bs, srf, cache, tol, petol, &pe, status);
      AG_BOUNDARY *b =
          p ? ag_bld_bnd(first, first ? first->prev : nullptr, face, -1, nullptr) : nullptr;
      if (!b) {
        ag_db_bs(&p);
        ok = false;
        break;
      }
      if (!first) first = b;
      if (!piece_edge(bs, p, b, tol, pe)) ok = false;
    }
    if (ok && first) ag_bnd_set_box(first);
  } else {
    first = ag_bld_bnd(nullptr, nullptr, face, -1, nullptr);
    ok = first != nullptr;
    AG_SPLINE *prev = nullptr;
    for (int i = 0; ok && i < crv->nbs; i++, bs = bs->next) {
      double pe = 0;
      AG_SPLINE *p = project(bs, srf, cache, tol, petol, &pe, status);
      if (!p) {
        ok = false;
        break;
      }
      // Neighbouring pieces are projected separately, so their ends are welded to keep the loop
      // connected in the parameter plane.
      if (prev) {
        ag_bs_weld_ends(prev, p);
        ag_bs_changed(prev);
        ag_bs_changed(p);
      }
      AG_TEDGE *te = piece_edge(bs, p, first, tol, pe);
      if (!te) {
        ok = false;
        break;
      }
      ag_box_update(te->pedge);
      ag_sh_edge_pass(te, te, srf, status);
      if (status && *status) ok = false;
      prev = te->pedge && te->pedge->bs0 ? te->pedge->bs0->prev : nullptr;
    }
    if (ok) {
      int btype = -1;
      AG_TEDGE *t0 = first->te0, *tl = t0->prev;
      double d[4], a[2], z[2];
      if (crv->form > 0 && ag_srf_domain(srf, d) == 0 && t0->pedge && tl->pedge) {
        ag_crv_end_pt(tl->pedge, 1, z);
        ag_crv_end_pt(t0->pedge, 0, a);
        // A curve closed in space may still run across the parameter domain. With u over [0, 8]
        // the limit is 2: ends at 7.9 and 0.1 lie 7.8 apart and stay unwelded with btype -1, while
        // ends at 4.00 and 4.01 are welded and give -2.
        if (fabs(z[0] - a[0]) < 0.25 * (d[2] - d[0]) && fabs(z[1] - a[1]) < 0.25 * (d[3] - d[1])) {
          AG_SPLINE *lb = tl->pedge->bs0->prev, *fb = t0->pedge->bs0;
          ag_bs_weld_ends(lb, fb);
          ag_bs_changed(lb);
          ag_bs_changed(fb);
          ag_box_update(tl->pedge);
          ag_box_update(t0->pedge);
          btype = -2;
        }
      }
      first->btype = btype;
      ag_bnd_set_box(first);
    }
  }
  ag_prj_patch_grid_free(0, &cache);
  if (!ok) {
    while (first) {
      AG_BOUNDARY *b = first;
      // Each loop is taken out of the ring and loses its owner before deletion, so the delete sees
      // a lone loop with no links to the others or the face.
      first = b->next != b ? b->next : nullptr;
      if (first) {
        b->prev->next = b->next;
        b->next->prev = b->prev;
      }
      b->next = b->prev = b;
      b->owner = nullptr;
      ag_db_bnd(&b);
    }
    return nullptr;
  }
  return first;
}

// Returns 0 when the loop was added, or when crv or face is null; 1 when no loop could be built; 2
// when its orientation is not positive; 3 when the face has no outer loop to link to.
int ag_face_trim_crv(AG_CURVE *crv, AG_FACE *face, double tol, double petol, int *status) {
  if (!crv || !face) return 0;
  if (!face->ob) return 3;
  AG_BOUNDARY *b = ag_bnd_from_crv_on_face(crv, face, tol, petol, status);
  if (!b || (status && *status)) {
    if (b) {
      b->owner = nullptr;
      ag_db_bnd(&b);
    }
    return 1;
  }
  if (ag_bnd_orient(b) > 0) {
    b->btype = 1;
    // Linking before the outer loop puts the new one last in the ring and leaves face->ob first.
    AG_BOUNDARY *last = face->ob->prev;
    b->prev = last;
    b->next = face->ob;
    last->next = b;
    face->ob->prev = b;
    b->owner = face;
    return 0;
  }
  // The rejected loop was never linked into the face, so clearing its owner is enough before
  // deleting it.
  b->owner = nullptr;
  ag_db_bnd(&b);
  return 2;
}
