/* ag_face_split.cpp: cutting a trimmed face along a 3D curve lying on its
 * surface.  The curve is cut where it meets the face's edges, every piece
 * through the inside of the face becomes a chain of new edges, and each
 * chain in turn is inserted into the loops of the face that holds it
 * (loop surgery in ag_bnd_surgery.cpp).  Not here: intersection curves
 * of two faces, which travel as AG_TEDL rings (ag_xff_split.cpp). */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_ring.h"
#include "ag_o_topo.h"
#include "ag/ag_bnd_orient.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_face_split.h"
#include "ag/ag_invert.h"
#include "ag/ag_te_join.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcc.h"

/* Below this, curve/curve tolerances are raised to it. */
#define AG_SPLIT_MIN_TOL 1e-6
/* A record moves to the curve's foot of its boundary point only when the
 * two parameters differ by more than this (1000 parameter tolerances). */
#define AG_SPLIT_MOVE_TOL 1e-7
/* Near opposite ends of the domain within this fraction of its length,
 * the two parameters are taken as the two sides of a closed curve's seam. */
#define AG_SPLIT_SEAM_FRAC 0.1
/* The sideways step of the second face lookup, a fraction of the u range. */
#define AG_SPLIT_SIDE_STEP 0.001

static int report(int error, int *status) {
  return ag_error_hook(AG_ERR_SPLIT_SEGS, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
}

/* ------------------------------------------------------------------------
 * The segment ring
 * ------------------------------------------------------------------------ */

AG_SPLIT_SEG *ag_bld_split_seg(AG_SPLIT_SEG *next, AG_SPLIT_SEG *prev, double s, double t,
                               AG_TEDGE *te, double dist, int cls) {
  AG_SPLIT_SEG *r = (AG_SPLIT_SEG *)ag_mem_zalloc(sizeof(AG_SPLIT_SEG));
  if (!r) return nullptr;
  r->s = s;
  r->t = t;
  r->te = te;
  r->dist = dist;
  r->cls = cls;
  ag_ring_link(r, next, prev);
  return r;
}

/* Deletes a chain record with its edges (twin links to edges elsewhere
 * are cleared first). */
static void free_chain(AG_BOUNDARY **chain) {
  if (!*chain) return;
  ag_ring_each((*chain)->te0, [](AG_TEDGE *t) {
    if (t->twin) t->twin->twin = nullptr;
    t->twin = nullptr;
    return 0;
  });
  ag_db_bnd(chain);
}

void ag_db_split_segs(AG_SPLIT_SEG **segs) {
  if (!segs) return;
  ag_ring_free(segs, [](AG_SPLIT_SEG **r) {
    free_chain(&(*r)->chain);
    ag_mem_free(r);
  });
}

/* Left and right derivatives of the curve at s agree in direction. */
static int crv_smooth_at(AG_CURVE *crv, double s) {
  double P[3], L[3], R[3];
  if (ag_eval1_1_left(s, crv, P, L) < 0 || ag_eval1_1(s, crv, P, R) < 0) return 0;
  return ag_v_parallel(L, R, crv->dim) == 1;
}

/* t lies in the edge's domain (its ends included, within 1e-10). */
static int t_in_edge(double t, AG_TEDGE *te) {
  double d[2];
  AG_CURVE *e = ag_te_edge(te);
  return e && ag_crv_domain(e, d) == 0 && t >= d[0] - AG_SPLIT_PAR_TOL &&
         t <= d[1] + AG_SPLIT_PAR_TOL;
}

int ag_split_segs_insert(AG_CURVE *crv, AG_SPLIT_SEG *segs, AG_CCXD *cc, double tl,
                         AG_TEDGE *te) {
  if (!segs || !cc) return 0;
  int added = 0;
  AG_CCXD *c = cc;
  do {
    const int cls = c->to == 0 ? 1 : 0;
    // The first record at or after c->s - tolerance.
    AG_SPLIT_SEG *R = segs;
    while (R->next != segs && R->s < c->s - AG_SPLIT_PAR_TOL) R = R->next;
    if (fabs(R->s - c->s) <= AG_SPLIT_PAR_TOL) {
      if ((c->to == 0 && R->cls == 0) || (!R->te && c->dist < tl) || c->dist < R->dist) {
        R->s = c->s;
        R->t = c->t;
        R->te = te;
        R->dist = c->dist;
        R->cls = cls;
      }
    } else {
      bool keep = true;
      if (crv_smooth_at(crv, c->s) && !(c->md_A_to_B == 1 && c->md_B_to_A == 1))
        keep = t_in_edge(c->t, te) && c->md_B_to_A == 1 && c->dist < tl;
      if (keep) {
        // In order: before R unless the crossing lies beyond the last one.
        AG_SPLIT_SEG *n = c->s < R->s ? ag_bld_split_seg(R, nullptr, c->s, c->t, te, c->dist, cls)
                                      : ag_bld_split_seg(nullptr, R, c->s, c->t, te, c->dist, cls);
        if (!n) return -1;
        added++;
      }
    }
    c = c->next;
  } while (c && c != cc);
  return added;
}

/* The parameter of the point of crv nearest to P, within tol: 1 found. */
static int on_crv(const double *P, AG_CURVE *crv, double tol, int *status) {
  AG_PT_CRV_HIT hit;
  return ag_pt_on_bnd(P, crv, nullptr, tol, &hit, status);
}

/* The class of the segment from R to its successor. */
static int seg_class(AG_FACE *face, AG_CURVE *crv, AG_SPLIT_SEG *R, double tol, int *status) {
  AG_SPLIT_SEG *N = R->next;
  double P[3];
  if (ag_eval1_0(0.5 * (R->s + N->s), crv, P) < 0) return AG_SPLIT_OUT;
  AG_CURVE *eR = R->te ? ag_te_edge(R->te) : nullptr;
  AG_CURVE *eN = N->te ? ag_te_edge(N->te) : nullptr;
  if (eR && eR == eN) {
    // Both ends on one edge: along it when its middle lies on the curve
    // and the curve's middle on it.
    const double et = R->te->e_tol + tol;
    double Q[3];
    if (ag_eval1_0(0.5 * (R->t + N->t), eR, Q) >= 0 && on_crv(Q, crv, et, status) &&
        on_crv(P, eR, et, status))
      return AG_SPLIT_ALONG;
  } else {
    const int along = ag_face_each_te(face, [&](AG_TEDGE *te) {
      AG_CURVE *e = ag_te_edge(te);
      return e && on_crv(P, e, tol, status) ? 1 : 0;
    });
    if (along) return AG_SPLIT_ALONG;
  }
  double uv[2] = {0, 0};
  int st = 0;
  if (ag_pt_on_bs_srf(face->srf, P, uv, &st) != 1 || st) return AG_SPLIT_OUT;
  int on = 0;
  return ag_pt_in_bnds(uv[0], uv[1], face->ob, &on) == 1 ? AG_SPLIT_IN : AG_SPLIT_OUT;
}

AG_SPLIT_SEG *ag_split_segs_build(AG_FACE *face, AG_CURVE *crv, double tol, int *status) {
  double d[2];
  if (!face || !face->srf || !face->ob || !crv || ag_crv_domain(crv, d) != 0) return nullptr;
  AG_SPLIT_SEG *segs = ag_bld_split_seg(nullptr, nullptr, d[0], 0, nullptr, 0, 0);
  if (!segs) return nullptr;
  if (!ag_bld_split_seg(segs, nullptr, d[1], 0, nullptr, 0, 0)) {
    ag_db_split_segs(&segs);
    return nullptr;
  }
  const double tl = tol + AG_SPLIT_MIN_TOL;
  const int failed = ag_face_each_te(face, [&](AG_TEDGE *te) {
    AG_CURVE *e = ag_te_edge(te);
    if (!e) return 0;
    double eps = te->e_tol + tol;
    if (eps < AG_SPLIT_MIN_TOL) eps = AG_SPLIT_MIN_TOL;
    AG_XCC_HEADER *h = ag_bld_xcch(crv, e, eps, nullptr);
    if (!h) return 1;
    int st = 0;
    ag_xcc_eps(h, &st);
    const int r = st ? 1 : ag_split_segs_insert(crv, segs, h->ccxd0, tl, te);
    ag_db_xcch(&h);
    return r < 0 || st ? 1 : 0;
  });
  if (failed) {
    ag_db_split_segs(&segs);
    return nullptr;
  }
  const double ctol = tol < AG_SPLIT_MIN_TOL ? AG_SPLIT_MIN_TOL : tol;
  for (AG_SPLIT_SEG *R = segs; R->next != segs; R = R->next)
    R->cls = seg_class(face, crv, R, ctol, status);
  segs->prev->cls = AG_SPLIT_OUT;
  return segs;
}

/* ------------------------------------------------------------------------
 * Chains
 * ------------------------------------------------------------------------ */

int ag_split_crv_knots(AG_CURVE *crv, AG_SPLIT_SEG *segs, double tol, int *status) {
  double d[2];
  if (!crv || !segs || ag_crv_domain(crv, d) != 0) return 0;
  const double len = d[1] - d[0];
  AG_SPLIT_SEG *last = segs->prev;
  for (AG_SPLIT_SEG *R = segs;; R = R->next) {
    const bool wanted = R->te && (R != segs || R->cls == AG_SPLIT_IN) &&
                        (R != last || R->prev->cls == AG_SPLIT_IN);
    if (wanted) {
      double X[3];
      AG_CURVE *e = ag_te_edge(R->te);
      if (!e || ag_eval1_0(R->t, e, X) < 0) {
        ag_error_hook(AG_ERR_SPLIT_KNOTS, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
        return -1;
      }
      double s = R->s, sp = s;
      int st = 0;
      if (ag_crv_pt_proj(crv, X, &sp, &st) == 1 && !st) {
        const bool seam = (s - d[0] < AG_SPLIT_SEAM_FRAC * len && d[1] - sp < AG_SPLIT_SEAM_FRAC * len) ||
                          (sp - d[0] < AG_SPLIT_SEAM_FRAC * len && d[1] - s < AG_SPLIT_SEAM_FRAC * len);
        if (!seam && fabs(sp - s) > AG_SPLIT_MOVE_TOL) s = sp;
      }
      double C[3], P[3], L[3], Rt[3];
      if (ag_eval1_0(s, crv, C) >= 0 && ag_v_dist(C, X, 3) <= tol + AG_SPLIT_MIN_TOL &&
          ag_eval1_1_left(s, crv, P, L) >= 0 && ag_eval1_1(s, crv, P, Rt) >= 0) {
        // At the curve's ends only one side exists.
        if (s <= d[0] + AG_SPLIT_PAR_TOL) ag_v_copy(Rt, L, 3);
        if (s >= d[1] - AG_SPLIT_PAR_TOL) ag_v_copy(L, Rt, 3);
        if (ag_crv_set_tans_at(crv, &s, X, L, Rt) == 0) R->s = s;
      } else {
        R->s = s;
      }
    }
    if (R == last) break;
  }
  return 0;
}

/* Removes the records that fall onto their predecessor (for the last
 * record, the predecessor goes). */
static void drop_repeats(AG_SPLIT_SEG **segs) {
  if (ag_ring_count(*segs) < 3) return;
  AG_SPLIT_SEG *R = (*segs)->next;
  while (R != *segs) {
    AG_SPLIT_SEG *next = R->next;
    if (fabs(R->s - R->prev->s) <= AG_SPLIT_PAR_TOL) {
      AG_SPLIT_SEG *gone = next == *segs ? R->prev : R;
      if (gone == *segs) break;
      ag_ring_unlink(gone);
      free_chain(&gone->chain);
      ag_mem_free(&gone);
    }
    R = next;
  }
}

/* Makes the 3D curve of the chain's end edge (first edge for end 0, last
 * for end 1) end at the surface point of its p-curve's end, leaving along
 * the surface direction of the p-curve there. */
static void chain_end_on_srf(AG_BOUNDARY *L, AG_SURFACE *srf, int end) {
  AG_TEDGE *te = end ? L->te0->prev : L->te0;
  double pd[2], ed[2];
  if (!te->edge || !te->pedge || ag_crv_domain(te->pedge, pd) != 0 ||
      ag_crv_domain(te->edge, ed) != 0)
    return;
  double uv[2], duv[2], P[3], dir[3];
  const int r = end ? ag_eval1_1_left(pd[1], te->pedge, uv, duv) : ag_eval1_1(pd[0], te->pedge, uv, duv);
  if (r < 0 || !ag_srf_uv_dir_3d(srf, uv, duv, P, dir)) return;
  double t = end ? ed[1] : ed[0];
  ag_crv_set_tans_at(te->edge, &t, P, dir, dir);
}

AG_SPLIT_SEG *ag_split_segs_chains(AG_FACE *face, AG_CURVE *crv, double tol, double petol,
                                   int mode, int *status) {
  if (!face || !crv || crv->form < 0) return nullptr;
  AG_SPLIT_SEG *segs = ag_split_segs_build(face, crv, tol, status);
  if (!segs) {
    report(1, status);
    return nullptr;
  }
  AG_CURVE *work = ag_crv_copy(crv, nullptr);
  if (!work || (mode && ag_split_crv_knots(work, segs, tol, status) != 0)) {
    ag_db_crv(&work);
    ag_db_split_segs(&segs);
    report(2, status);
    return nullptr;
  }
  drop_repeats(&segs);
  double d[2];
  ag_crv_domain(work, d);
  bool ok = true;
  for (AG_SPLIT_SEG *R = segs; ok && R->next != segs; R = R->next) {
    if (R->cls != AG_SPLIT_IN) continue;
    const double s0 = R->s, s1 = R->next->s;
    const bool whole = fabs(s0 - d[0]) <= AG_SPLIT_PAR_TOL && fabs(s1 - d[1]) <= AG_SPLIT_PAR_TOL;
    AG_CURVE *piece = whole ? ag_crv_copy(work, nullptr) : ag_crv_sub(work, s0, s1);
    R->chain = piece ? ag_bnd_from_crv_on_face(piece, face, tol, petol, status) : nullptr;
    ag_db_crv(&piece);
    if (!R->chain) {
      ok = false;
      break;
    }
    chain_end_on_srf(R->chain, face->srf, 0);
    chain_end_on_srf(R->chain, face->srf, 1);
  }
  ag_db_crv(&work);
  if (!ok) {
    ag_db_split_segs(&segs);
    report(3, status);
    return nullptr;
  }
  return segs;
}

/* ------------------------------------------------------------------------
 * Inserting the chains
 * ------------------------------------------------------------------------ */

/* Moves the start (end 0) or end (end 1) of a curve onto P. */
static void snap_end(AG_CURVE *crv, int end, const double *P) {
  if (crv) ag_crv_snap_end(crv, end, 0.0, P);
}

/* The 3D point where te ends in loop order. */
static int te_end_pt(AG_TEDGE *te, double *P) {
  AG_CURVE *e = ag_te_edge(te);
  if (!e) return 0;
  ag_crv_end_pt(e, te->revedge ? 0 : 1, P);
  return 1;
}

/* The chain's 3D ends are put exactly onto the boundary vertices they
 * meet, so that the loops they join run head to tail in 3D too. */
static void chain_to_vertex(AG_BOUNDARY *L, AG_TEDGE *a, AG_TEDGE *b) {
  double P[3];
  if (a && te_end_pt(a, P)) snap_end(L->te0->edge, 0, P);
  if (b && te_end_pt(b, P)) snap_end(L->te0->prev->edge, 1, P);
}

/* How the face of a chain was found. */
enum { FOUND_NONE, FOUND_MIDDLE, FOUND_SIDES, FOUND_VERTEX };

static int face_contains(AG_FACE *f, double u, double v) {
  int on = 0;
  return ag_pt_in_bnds(u, v, f->ob, &on) == 1;
}

AG_FACE *ag_faces_holding_uv(AG_FACE *face, int n, const double *uv, int *way) {
  *way = 0;
  AG_FACE *f = face;
  for (int k = 0; f && k <= n; k++, f = f->next)
    if (face_contains(f, uv[0], uv[1])) {
      *way = 1;
      return f;
    }
  f = face;
  for (int k = 0; f && k <= n; k++, f = f->next) {
    double sd[4];
    if (ag_srf_domain(f->srf, sd) != 0) continue;
    const double du = AG_SPLIT_SIDE_STEP * (sd[2] - sd[0]);
    if (face_contains(f, uv[0] - du, uv[1]) && face_contains(f, uv[0] + du, uv[1])) {
      *way = 2;
      return f;
    }
  }
  return nullptr;
}

/* The face among face and the n faces after it that holds the chain. */
static AG_FACE *chain_face(AG_FACE *face, int n, AG_BOUNDARY *L, const double *S, int *how,
                           int *status) {
  *how = FOUND_NONE;
  if (n == 0) {
    *how = FOUND_MIDDLE;
    return face;
  }
  double pd[2], uv[2];
  AG_TEDGE *c = L->te0;
  if (!c->pedge || ag_crv_domain(c->pedge, pd) != 0 ||
      ag_eval1_0(0.5 * (pd[0] + pd[1]), c->pedge, uv) < 0)
    return nullptr;
  int way = 0;
  AG_FACE *f = ag_faces_holding_uv(face, n, uv, &way);
  if (f) {
    *how = way == 1 ? FOUND_MIDDLE : FOUND_SIDES;
    return f;
  }
  f = face;
  for (int k = 0; k <= n; k++, f = f->next) {
    AG_TE_AT_PT at;
    if (ag_face_te_at_pt(S, f, &at, status) > 0 && at.te->gcon != -2 && at.te->owner &&
        at.te->owner->btype >= 0) {
      *how = FOUND_VERTEX;
      return f;
    }
  }
  return nullptr;
}

/* The middle of the chain's p-curves lies outside the face. */
static bool chain_outside(AG_FACE *F, AG_BOUNDARY *L) {
  AG_TEDGE *c = L->te0;
  double pd[2], uv[2];
  if (!c->pedge || ag_crv_domain(c->pedge, pd) != 0 ||
      ag_eval1_0(0.5 * (pd[0] + pd[1]), c->pedge, uv) < 0)
    return false;
  int on = 0;
  return ag_pt_in_bnds(uv[0], uv[1], F->ob, &on) == 0 && !on;
}

/* A chain between two points of one loop that leaves the face at both
 * ends and runs outside it (the cut a concave fillet leaves on an end
 * face) takes in the region between it and the loop: the loop is cut
 * with it at the edges ending at its two ends, whichever sector it
 * leaves into.  a and b stay null unless both are found in one loop. */
static void chain_ends_outside(AG_FACE *F, AG_BOUNDARY *L, AG_TEDGE **a, AG_TEDGE **b) {
  int st = 0;
  AG_TEDGE *x = ag_face_te_ending_at(0, F, L->te0, 0, &st);
  st = 0;
  AG_TEDGE *y = ag_face_te_ending_at(0, F, L->te0->prev, 1, &st);
  if (x && y && x->owner == y->owner) *a = x, *b = y;
}

/* Inserts one chain L (and its reverse, made here) into the face that
 * holds it: 1 done or passed over; 0 when the status word was set. */
static int insert_chain(AG_FACE *face, AG_BOUNDARY *L, int *nfaces, int *nbridges, int *nslits,
                        bool *consumed, int *status) {
  *consumed = false;
  double S[3], E[3];
  ag_crv_end_pt(ag_te_edge(L->te0), L->te0->revedge, S);
  ag_crv_end_pt(ag_te_edge(L->te0->prev), 1 - L->te0->prev->revedge, E);
  L->btype = ag_v_dist(S, E, 3) > AG_SPLIT_PT_TOL ? -1 : ag_bnd_orient(L);
  int how = FOUND_NONE;
  AG_FACE *F = chain_face(face, *nfaces, L, S, &how, status);
  if (!F) return status && *status ? 0 : 1;
  AG_BOUNDARY *R = ag_bnd_reverse_twin(L);
  if (!R) return 1;
  R->owner = nullptr;
  L->owner = nullptr;
  AG_TE_AT_PT tS = {nullptr, 0}, tE = {nullptr, 0};
  int st = 0;
  ag_face_te_at_pt(S, F, &tS, &st);
  st = 0;
  ag_face_te_at_pt(E, F, &tE, &st);
  int r = 1;
  bool islands = false;
  if (!tS.te && !tE.te) {
    if (L->btype == 1 || L->btype == 0) {
      AG_BOUNDARY *hole = L->btype == 1 ? L : R, *outer = L->btype == 1 ? R : L;
      if (ag_face_add_island(F, hole, outer, status)) {
        (*nfaces)++;
        islands = true;
      }
    } else if (ag_face_add_slit_loop(F, L, R)) {
      (*nslits)++;
    }
  } else if (!tE.te || !tS.te) {
    const bool at_start = tS.te != nullptr;
    AG_TE_AT_PT &at = at_start ? tS : tE;
    if (!ag_te_split_at_pt(at.t, at.te, AG_SPLIT_PT_TOL, status)) r = 0;
    AG_TEDGE *c = at_start ? L->te0 : R->te0;
    AG_TEDGE *x = r ? ag_face_te_ending_at(1, F, c, 0, &st) : nullptr;
    if (x) chain_to_vertex(L, at_start ? x : nullptr, at_start ? nullptr : x);
    if (x && (at_start ? ag_bnd_insert_slit(L, R, x) : ag_bnd_insert_slit(R, L, x)))
      (*nslits)++;
    else if (r && ag_face_add_slit_loop(F, L, R))
      (*nslits)++;
  } else {
    AG_TEDGE *oldS = tS.te;
    if (!ag_te_split_at_pt(tS.t, tS.te, AG_SPLIT_PT_TOL, status)) r = 0;
    if (r) ag_te_split_pick_side(oldS, &tE);
    AG_TEDGE *oldE = tE.te;
    if (r && !ag_te_split_at_pt(tE.t, tE.te, AG_SPLIT_PT_TOL, status)) r = 0;
    if (r) ag_te_split_pick_side(oldE, &tS);
    if (r) {
      const int mode = how == FOUND_VERTEX ? 0 : 1;
      AG_TEDGE *a = ag_face_te_ending_at(mode, F, L->te0, 0, status);
      AG_TEDGE *b = status && *status ? nullptr : ag_face_te_ending_at(mode, F, L->te0->prev, 1, status);
      if (!(status && *status) && !a && !b && mode == 1 && chain_outside(F, L))
        chain_ends_outside(F, L, &a, &b);
      if (status && *status) {
        r = 0;
      } else {
        chain_to_vertex(L, a, b);
        if (a && b && a->owner != b->owner) {
          if (ag_bnd_bridge_loops(L, R, a, b)) (*nbridges)++;
        } else if (a && b) {
          if (ag_face_cut_loop(0, L, R, a, b, status)) (*nfaces)++;
        } else if (a) {
          if (ag_bnd_insert_slit(L, R, a)) (*nslits)++;
        } else if (b) {
          if (ag_bnd_insert_slit(R, L, b)) (*nslits)++;
        } else if (ag_face_add_slit_loop(F, L, R)) {
          (*nslits)++;
        }
      }
    }
  }
  if (islands) {
    *consumed = true;
    return r;
  }
  if (!L->te0) {
    // The chain's edges went into the face's loops (a slit loop keeps
    // the chain record itself).
    *consumed = true;
    if (L->owner != F) ag_db_bnd(&L);
    ag_db_bnd(&R);
    return r;
  }
  if (L->owner == F) {
    *consumed = true;
    ag_db_bnd(&R);
    return r;
  }
  // Nothing took the chain: drop the reverse, the caller frees the chain.
  free_chain(&R);
  return r;
}

int ag_split_face_loops(AG_FACE *face, AG_SPLIT_SEG *segs, int *nfaces, int *nbridges,
                        int *nslits, int *status) {
  *nfaces = *nbridges = *nslits = 0;
  if (!face || !segs) return -1;
  AG_SPLIT_SEG *R = segs;
  do {
    if (R->chain && R->chain->te0) {
      bool consumed = false;
      const int ok = insert_chain(face, R->chain, nfaces, nbridges, nslits, &consumed, status);
      if (consumed) R->chain = nullptr;
      if (!ok || (status && *status)) return 0;
    }
    R = R->next;
  } while (R != segs);
  if (*nfaces == 0 && *nbridges == 0 && *nslits == 0) return -1;
  return *nfaces;
}

int ag_face_split(AG_FACE *face, AG_CURVE *crv, double tol, double petol, int *status) {
  AG_SPLIT_SEG *segs = ag_split_segs_chains(face, crv, tol, petol, 1, status);
  if (!segs) return -1;
  int nf = 0, nb = 0, ns = 0;
  const int r = ag_split_face_loops(face, segs, &nf, &nb, &ns, status);
  ag_db_split_segs(&segs);
  return r;
}

/* ------------------------------------------------------------------------
 * Curve ends
 * ------------------------------------------------------------------------ */

int ag_crv_snap_end(AG_CURVE *crv, int end, double dist, const double *P) {
  if (!crv || !crv->bs0 || !P) return 0;
  double Q[3] = {0, 0, 0};
  const int dim = crv->dim;
  if (dim < 1 || dim > 3) return 0;
  ag_crv_end_pt(crv, end, Q);
  if (ag_v_dist(Q, P, dim) < dist) return 0;
  AG_SPLINE *bs = end && crv->bs0->prev ? crv->bs0->prev : crv->bs0;
  ag_bs_clamp(bs, end ? 1 : -1);
  AG_CNODE *x = end ? ag_bs_last_node(bs) : ag_bs_first_node(bs);
  if (!x || !x->Pw) return 0;
  const double w = bs->rat ? x->Pw[dim] : 1.0;
  for (int i = 0; i < dim; i++) x->Pw[i] = bs->rat < 0 ? P[i] * w : P[i];
  ag_bs_changed(bs);
  ag_crv_changed(crv);
  return 1;
}
