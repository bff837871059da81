/* ag_bnd_surgery.cpp: inserting a chain of new edges that runs across a
 * face, together with its reverse, into the face's loops: the reverse
 * chain, the splice that joins edge rings snapping the p-curve ends that
 * meet, the ring exchange of two loops, a slit into a loop, a slit loop
 * of its own, the bridge of two loops into one, the cut of one loop into
 * two that makes a new face, and an island face with its hole.  The
 * split option says whether new faces get their surface cut down to the
 * box of their first loop. */
#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_bnd_orient.h"
#include "ag/ag_te_join.h"

static int g_split_mode = 0;

int ag_f_split_mode(void) { return g_split_mode; }

int ag_f_set_split_mode(int mode) {
  const int old = g_split_mode;
  g_split_mode = mode ? 1 : 0;
  return old;
}

AG_BOUNDARY *ag_bnd_reverse_twin(AG_BOUNDARY *L) {
  if (!L || !L->te0) return nullptr;
  int btype = L->btype;
  if (btype == 0)
    btype = 1;
  else if (btype == 1)
    btype = 0;
  AG_BOUNDARY *R = ag_bld_bnd(nullptr, nullptr, L->owner, btype, nullptr);
  if (!R) return nullptr;
  const int n = ag_ring_count(L->te0);
  AG_TEDGE *T = L->te0->prev ? L->te0->prev : L->te0;
  bool ok = true;
  for (int k = 0; k < n && ok; k++, T = T->prev) {
    AG_CURVE *pc = ag_crv_copy(T->pedge, nullptr);
    if (!pc && T->pedge) {
      ok = false;
      break;
    }
    if (pc) ag_crv_reverse(pc);
    AG_TEDGE *t = ag_bld_te(R->te0, nullptr, R, nullptr, T->e_tol, 1 - T->revedge, -2, T->mono,
                            pc, T->pe_tol, T);
    if (!t) {
      ag_db_crv(&pc);
      ok = false;
      break;
    }
    if (!R->te0) R->te0 = t;
    T->gcon = -2;
  }
  if (!ok) {
    /* Undo the twin links made so far, then drop the new loop. */
    ag_ring_each(R->te0, [](AG_TEDGE *t) {
      if (t->twin) t->twin->twin = nullptr;
      t->twin = nullptr;
      return 0;
    });
    ag_db_bnd(&R);
    return nullptr;
  }
  if (L->box && R->box) ag_box_copy(L->box, R->box, 2);
  return R;
}

void ag_crv_set_end_cp(AG_CURVE *crv, int end, const double *P) {
  if (!crv || !crv->bs0) return;
  AG_SPLINE *bs = end ? (crv->bs0->prev ? crv->bs0->prev : crv->bs0) : crv->bs0;
  // The control points run from node0 on (the nodes before it carry
  // only knots once the degree is 2 or more).
  AG_CNODE *x = end ? ag_bs_last_node(bs) : bs->node0;
  if (!x || !x->Pw) return;
  const int d = crv->dim;
  const double w = bs->rat ? x->Pw[d] : 1.0;
  for (int i = 0; i < d; i++) x->Pw[i] = bs->rat < 0 ? P[i] * w : P[i];
  ag_bs_touch(bs);
  ag_crv_changed(crv);
}

void ag_te_splice_snap(AG_TEDGE *a, AG_TEDGE *b, AG_TEDGE *c, AG_TEDGE *d) {
  if (!a || !b || !c || !d) return;
  double Pd[2] = {0, 0}, Pc[2] = {0, 0};
  const bool hd = d->pedge && d->pedge->dim == 2, hc = c->pedge && c->pedge->dim == 2;
  if (hd) ag_crv_end_pt(d->pedge, 1, Pd);
  if (hc) ag_crv_end_pt(c->pedge, 0, Pc);
  if (hd && a->pedge && a->pedge->dim == 2) ag_crv_set_end_cp(a->pedge, 0, Pd);
  if (hc && b->pedge && b->pedge->dim == 2) ag_crv_set_end_cp(b->pedge, 1, Pc);
  d->next = a;
  a->prev = d;
  b->next = c;
  c->prev = b;
}

/* Every edge of the ring from te0 gets bnd as owner. */
static void own_ring(AG_TEDGE *te0, AG_BOUNDARY *bnd) {
  ag_ring_each(te0, [bnd](AG_TEDGE *t) {
    t->owner = bnd;
    return 0;
  });
}

void ag_bnd_swap_rings(AG_BOUNDARY *A, AG_BOUNDARY *B) {
  if (!A || !B) return;
  AG_TEDGE *t = A->te0;
  A->te0 = B->te0;
  B->te0 = t;
  own_ring(A->te0, A);
  own_ring(B->te0, B);
  AG_MMBOX *box = A->box;
  A->box = B->box;
  B->box = box;
  const int bt = A->btype;
  A->btype = B->btype;
  B->btype = bt;
}

int ag_bnd_insert_slit(AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *te) {
  if (!chain || !rchain || !te || !te->owner || !chain->te0 || !rchain->te0) return 0;
  AG_BOUNDARY *L = te->owner;
  AG_TEDGE *cf = chain->te0, *cl = cf->prev, *rf = rchain->te0, *rl = rf->prev;
  AG_TEDGE *tn = te->next;
  own_ring(cf, L);
  own_ring(rf, L);
  /* te, chain, reverse chain, te's former successor. */
  ag_te_splice_snap(cf, cl, rf, te);
  ag_te_splice_snap(rf, rl, tn, cl);
  if (L->box && chain->box) ag_box_union(L->box, chain->box, L->box, 2);
  chain->te0 = rchain->te0 = nullptr;
  return 1;
}

/* Appends loop b at the end of face F's loop ring, owned by F. */
static void append_loop(AG_FACE *F, AG_BOUNDARY *b) {
  ag_ring_append(b, &F->ob);
  b->owner = F;
}

/* Takes loop b out of its face's loop ring (the head moves on when b
 * was it); b is left a ring of itself. */
static void unlink_loop(AG_FACE *F, AG_BOUNDARY *b) {
  if (F->ob == b) F->ob = b->next != b ? b->next : nullptr;
  if (b->prev) b->prev->next = b->next;
  if (b->next) b->next->prev = b->prev;
  b->next = b->prev = b;
  b->owner = nullptr;
}

int ag_face_add_slit_loop(AG_FACE *F, AG_BOUNDARY *chain, AG_BOUNDARY *rchain) {
  if (!F || !chain || !rchain || !chain->te0 || !rchain->te0) return 0;
  AG_TEDGE *cf = chain->te0, *cl = cf->prev, *rf = rchain->te0, *rl = rf->prev;
  own_ring(rf, chain);
  /* chain end to reverse start, reverse end to chain start */
  ag_te_splice_snap(rf, rl, cf, cl);
  rchain->te0 = nullptr;
  chain->btype = 1;
  append_loop(F, chain);
  ag_bnd_set_box(chain);
  return 1;
}

int ag_bnd_bridge_loops(AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *tS, AG_TEDGE *tE) {
  if (!chain || !rchain || !tS || !tE || !chain->te0 || !rchain->te0) return 0;
  AG_BOUNDARY *A = tS->owner, *D = tE->owner;
  if (!A || !D || A == D) return 0;
  AG_TEDGE *cf = chain->te0, *cl = cf->prev, *rf = rchain->te0, *rl = rf->prev;
  AG_TEDGE *tSn = tS->next, *tEn = tE->next;
  /* tS, chain, D from tE's successor to tE, reverse chain, A from tS's
   * successor to tS. */
  ag_te_splice_snap(cf, cl, tEn, tS);
  ag_te_splice_snap(rf, rl, tSn, tE);
  A->te0 = tSn;
  ag_bnd_set_box(A);
  AG_FACE *F = A->owner;
  if (A->btype && D->btype) {
    A->btype = 1;
  } else {
    A->btype = 0;
    if (F) F->ob = A;
  }
  if (F && D->owner == F) unlink_loop(F, D);
  D->te0 = nullptr;
  ag_db_bnd(&D);
  chain->te0 = rchain->te0 = nullptr;
  return 1;
}

/* Cuts the face's surface down to the box of its first loop, snapped to
 * its knots. */
static void cut_to_first_loop(AG_FACE *G) {
  if (!G->ob || !G->ob->box || !G->srf) return;
  double ulo = G->ob->box->min[0], uhi = G->ob->box->max[0];
  double vlo = G->ob->box->min[1], vhi = G->ob->box->max[1];
  if (ag_srf_snap_rect(G->srf, &ulo, &uhi, &vlo, &vhi) != 0) return;
  const double uv0[2] = {ulo, vlo}, uv1[2] = {uhi, vhi};
  ag_srf_subrect(uv0, uv1, G->srf);
}

/* The face's holes (loops after the first, other than skip) whose first
 * p-curve starts inside loop in move to the end of G's loop ring. */
static void move_holes_inside(AG_FACE *F, AG_BOUNDARY *skip, AG_BOUNDARY *in, AG_FACE *G) {
  if (!F->ob || !in->te0) return;
  const int n = ag_ring_count(F->ob);
  AG_BOUNDARY *b = F->ob->next;
  for (int k = 1; k < n && b && b != F->ob; k++) {
    AG_BOUNDARY *next = b->next;
    double uv[2];
    if (b != skip && b->te0 && b->te0->pedge) {
      ag_crv_end_pt(b->te0->pedge, 0, uv);
      int on = 0;
      if (ag_pt_in_bnd(uv[0], uv[1], in->te0, 1, &on) == 1) {
        unlink_loop(F, b);
        append_loop(G, b);
      }
    }
    b = next;
  }
}

/* Code 1 on every edge of the loop and on its twin. */
static void set_gcon_smooth(AG_BOUNDARY *b) {
  ag_ring_each(b->te0, [](AG_TEDGE *t) {
    t->gcon = 1;
    if (t->twin) t->twin->gcon = 1;
    return 0;
  });
}

int ag_face_add_island_opt(AG_FACE *F, AG_BOUNDARY *hole, AG_BOUNDARY *outer, int option,
                           int *status) {
  (void)status;
  if (!F || !hole || !outer || !F->srf) return 0;
  AG_SURFACE *srf = ag_srf_copy(F->srf, nullptr);
  if (!srf) return 0;
  AG_FACE *G = ag_bld_face(nullptr, F, F->owner, srf, F->flipnorm, F->ftype, nullptr);
  if (!G) {
    ag_ob_delete_as(&srf);
    return 0;
  }
  append_loop(F, hole);
  append_loop(G, outer);
  ag_bnd_set_box(outer);
  move_holes_inside(F, hole, outer, G);
  if (option) cut_to_first_loop(G);
  ag_face_box_from_srf(G);
  set_gcon_smooth(hole);
  return 1;
}

int ag_face_add_island(AG_FACE *F, AG_BOUNDARY *hole, AG_BOUNDARY *outer, int *status) {
  return ag_face_add_island_opt(F, hole, outer, ag_f_split_mode(), status);
}

/* Every edge of loop b whose pair was still marked cut (-2) and whose
 * twin now lies in another loop gets code 1, its twin too. */
static void settle_cut_pairs(AG_BOUNDARY *b) {
  ag_ring_each(b->te0, [b](AG_TEDGE *t) {
    if (t->gcon == -2 && t->twin && t->twin->owner != b) {
      t->gcon = 1;
      t->twin->gcon = 1;
    }
    return 0;
  });
}

/* The orientation of a rebuilt loop as its btype; a loop the line cannot
 * decide keeps the outer code. */
static int loop_btype(AG_BOUNDARY *b) {
  const int o = ag_bnd_orient(b);
  return o < 0 ? 0 : o;
}

int ag_face_cut_loop_opt(int mode, AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *tS,
                         AG_TEDGE *tE, int option, int *status) {
  (void)status;
  if (!chain || !rchain || !tS || !tE || !chain->te0 || !rchain->te0) return 0;
  AG_BOUNDARY *A = tS->owner;
  if (!A || tE->owner != A || !A->owner || !A->owner->srf) return 0;
  AG_FACE *F = A->owner;
  // A closed counter-clockwise chain touching the loop at one point: its
  // reverse runs clockwise and closes A's part.
  AG_BOUNDARY *C1 = chain, *C2 = rchain;
  if (tS == tE && chain->btype == 0) {
    C1 = rchain;
    C2 = chain;
  }
  // Everything that can fail comes first, so that a refusal leaves the
  // face as it was.
  AG_SURFACE *srf = ag_srf_copy(F->srf, nullptr);
  if (!srf) return 0;
  AG_BOUNDARY *B = ag_bld_bnd(nullptr, nullptr, nullptr, 0, nullptr);
  AG_FACE *G = B ? ag_bld_face(nullptr, F, F->owner, srf, F->flipnorm, F->ftype, nullptr)
                 : nullptr;
  if (!G) {
    ag_db_bnd(&B);
    ag_ob_delete_as(&srf);
    return 0;
  }
  AG_TEDGE *c1f = C1->te0, *c1l = c1f->prev, *c2f = C2->te0, *c2l = c2f->prev;
  AG_TEDGE *tSn = tS->next, *tEn = tE->next;
  // A: tS's successor ... tE, then C2 (from E back to S).
  if (tS != tE) {
    ag_te_splice_snap(tSn, tE, c2f, c2l);
    A->te0 = tSn;
  } else {
    A->te0 = c2f;
  }
  ag_bnd_set_box(A);
  // B: tE's successor ... tS, then C1 (from S to E).
  ag_te_splice_snap(tEn, tS, c1f, c1l);
  B->te0 = tEn;
  ag_bnd_set_box(B);
  A->btype = loop_btype(A);
  B->btype = loop_btype(B);
  // Mode 0 leaves a hole with F and gives a counter-clockwise ring to
  // the new face (of two such rings the one that ends with C2); mode 1
  // always exchanges.
  if (mode != 0 || A->btype == 0) ag_bnd_swap_rings(A, B);
  G->ob = B;
  B->owner = G;
  if (mode == 0) move_holes_inside(F, A, B, G);
  if (option) {
    cut_to_first_loop(F);
    cut_to_first_loop(G);
  }
  ag_face_box_from_srf(F);
  ag_face_box_from_srf(G);
  settle_cut_pairs(A);
  chain->te0 = rchain->te0 = nullptr;
  return 1;
}

int ag_face_cut_loop(int mode, AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *tS,
                     AG_TEDGE *tE, int *status) {
  return ag_face_cut_loop_opt(mode, chain, rchain, tS, tE, ag_f_split_mode(), status);
}
