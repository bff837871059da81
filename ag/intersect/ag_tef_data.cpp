/* ag_tef_data.cpp: the tedge x face data of a face/face or shell/shell
 * set-up: collection of every tedge's crossings with the other side's
 * faces, their merge into one ring per tedge, the linking of crossings at
 * tedge ends between the two lists, vertex ids, the segment nodes of
 * tedge pieces lying in the other face, and the lookups the segment
 * builders use.  Not here: the tedge/face intersection itself
 * (ag_x_te_fac). */
#include <math.h>
#include <stdint.h>

#include "ag_tef_int.h"

/* ------------------------------------------------------------------------
 * Small helpers
 * ------------------------------------------------------------------------ */

/* The point's tedge when it names one (the producer's marker is none). */
static AG_TEDGE *tefd_bte(const AG_TEFXD_PT *x) {
  return x && x->bte && x->bte != AG_TEF_BTE_MARK ? x->bte : nullptr;
}

/* The end of te's edge domain nearer t; t itself without an edge. */
static double tefd_near_end(AG_TEDGE *te, double t) {
  double a, b;
  if (!te || ag_tef_edge_domain(te, &a, &b) != 0) return t;
  return fabs(t - a) <= fabs(t - b) ? a : b;
}

/* 1 when t lies within tol of an end of te's edge domain. */
static int tefd_at_end(AG_TEDGE *te, double t, double tol) {
  double a, b;
  if (!te || ag_tef_edge_domain(te, &a, &b) != 0) return 0;
  return fabs(t - a) <= tol || fabs(t - b) <= tol;
}

/* The key under which te's crossings are filed and found. */
static AG_TEDGE *tefd_key(AG_TEDGE *te) { return te->twin && !te->edge ? te->twin : te; }

/* The records of an edgeless tedge, found along its twin's edge, are
 * filed under the twin: their halves exchanged, so that uvA, tA and each
 * point's tanA are the key's own face's (as for the key's own records)
 * and uvB, tB, tanB the face of the tedge that was intersected. */
static void tefd_to_key_sides(AG_TEFXD *ring) {
  AG_TEFXD *x = ring;
  if (x) do {
      for (int i = 0; i < 2; i++) {
        const double u = x->uvA[i];
        x->uvA[i] = x->uvB[i];
        x->uvB[i] = u;
      }
      const double t = x->tA;
      x->tA = x->tB;
      x->tB = t;
      AG_TEFXD_PT *p = x->pts;
      if (p) do {
          const int c = p->tanA;
          p->tanA = p->tanB;
          p->tanB = c;
          p = p->next;
        } while (p && p != x->pts);
      x = x->next;
    } while (x && x != ring);
}

static AG_FACE *tefd_first_face(AG_OB *ob) {
  return ag_type(ob) == AG_ID_FACE ? static_cast<AG_FACE *>(ob)
                                   : static_cast<AG_SHELL *>(ob)->f;
}

static int tefd_box_set(const AG_MMBOX *b) { return b && b->min && b->min[0] <= b->max[0]; }

/* The 3D box of a face or a shell, made from the surfaces when still
 * empty; null when there is none. */
static AG_MMBOX *tefd_face_box(AG_FACE *f) {
  if (!tefd_box_set(f->box)) ag_face_box_from_srf(f);
  return tefd_box_set(f->box) ? f->box : nullptr;
}
static AG_MMBOX *tefd_box(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_FACE) return tefd_face_box(static_cast<AG_FACE *>(ob));
  AG_SHELL *sh = static_cast<AG_SHELL *>(ob);
  if (!tefd_box_set(sh->box)) ag_sh_box_faces(sh);
  return tefd_box_set(sh->box) ? sh->box : nullptr;
}

/* The next face of the ring of ob's faces after f, null at the end. */
static AG_FACE *tefd_next_face(AG_OB *ob, AG_FACE *f) {
  if (ag_type(ob) == AG_ID_FACE) return nullptr;
  AG_FACE *first = static_cast<AG_SHELL *>(ob)->f;
  return f->next && f->next != first ? f->next : nullptr;
}

/* ------------------------------------------------------------------------
 * Collection and merging
 * ------------------------------------------------------------------------ */

AG_CURVE *ag_tef_edge_of(int twin, AG_TEDGE *te) {
  if (!te) return nullptr;
  if (te->edge) return te->edge;
  if (twin && te->twin && ag_te_face(te->twin) != ag_te_face(te)) return te->twin->edge;
  return nullptr;
}

AG_TEFX_NODE *ag_tef_node(AG_TEDGE *te, AG_TEFX *list) {
  if (!list) return nullptr;
  AG_TEFX_NODE *head = list->first;
  if (!head) return list->first = ag_bld_tefx_pair(nullptr, te, nullptr);
  AG_TEFX_NODE *n = head;
  do {
    if (n->te == te) return n;
    if ((uintptr_t)n->te > (uintptr_t)te) break;
    n = n->next;
  } while (n != head);
  /* Before n (at the end when the walk came round). */
  AG_TEFX_NODE *made = ag_bld_tefx_pair(n, te, nullptr);
  if (made && n == head && (uintptr_t)te < (uintptr_t)head->te) list->first = made;
  return made;
}

/* Puts x into its ring just before at. */
static void tefd_link_before(AG_TEFXD *x, AG_TEFXD *at) {
  x->next = at;
  x->prev = at->prev;
  at->prev->next = x;
  at->prev = x;
}

/* Takes the first record off the ring *ring, which moves on. */
static AG_TEFXD *tefd_pop(AG_TEFXD **ring) {
  AG_TEFXD *x = *ring;
  if (x->next == x) {
    *ring = nullptr;
  } else {
    *ring = x->next;
    x->prev->next = x->next;
    x->next->prev = x->prev;
  }
  x->next = x->prev = x;
  return x;
}

/* Merges the new record n into e: n's crossing points join e's, and an
 * end crossing of the other face's tedge found by n takes over e's
 * position, every tedge parameter of e then at its nearer domain end. */
static void tefd_merge_into(AG_TEFXD *e, AG_TEFXD *n) {
  AG_TEDGE *nb = tefd_bte(n->pts), *eb = tefd_bte(e->pts);
  const int snap = nb && eb && tefd_at_end(nb, n->pts->bt, AG_TEF_PAR);
  if (n->pts) {
    if (!e->pts) {
      e->pts = n->pts;
    } else {
      /* Join the two rings: n's points follow e's. */
      AG_TEFXD_PT *ea = e->pts->prev, *nz = n->pts->prev;
      ea->next = n->pts;
      n->pts->prev = ea;
      nz->next = e->pts;
      e->pts->prev = nz;
    }
    n->pts = nullptr;
  }
  if (snap) {
    ag_v_copy(n->P, e->P, 3);
    ag_v_copy(n->V, e->V, 3);
    e->t = n->t;
    e->tA = n->tA;
    e->tB = n->tB;
    AG_TEFXD_PT *x = e->pts;
    do {
      if (AG_TEDGE *b = tefd_bte(x)) x->bt = tefd_near_end(b, x->bt);
      x = x->next;
    } while (x != e->pts);
  }
  e->cur = e->pts;
  n->cur = nullptr;
  ag_db_tefxd(&n);
}

/* 1 when the record e of te and the new record n are one crossing at
 * te's vertex: one of them at an end of te's edge domain, the other
 * within the distance tolerance of it (and their parameters within the
 * bound the merge of one face's records uses). */
static int tefd_same_place(AG_TEDGE *te, const AG_TEFXD *e, const AG_TEFXD *n) {
  return e && (tefd_at_end(te, e->t, AG_TEF_PAR) || tefd_at_end(te, n->t, AG_TEF_PAR)) &&
         ag_v_dist2(e->P, n->P, 3) <= AG_TEF_DIST2 && fabs(e->t - n->t) < AG_TEF_DIST;
}

/* Merges n into e at one place (tefd_same_place): the record at an end
 * of te's edge domain gives the place (the tedge's vertex), else e keeps
 * its own. */
static void tefd_merge_near(AG_TEDGE *te, AG_TEFXD *e, AG_TEFXD *n) {
  if (tefd_at_end(te, n->t, AG_TEF_PAR) && !tefd_at_end(te, e->t, AG_TEF_PAR)) {
    ag_v_copy(n->P, e->P, 3);
    ag_v_copy(n->V, e->V, 3);
    e->t = n->t;
    e->tA = n->tA;
    e->tB = n->tB;
    ag_v_copy(n->uvA, e->uvA, 2);
    ag_v_copy(n->uvB, e->uvB, 2);
  }
  tefd_merge_into(e, n);
}

void ag_tef_merge_recs(AG_TEDGE *te, AG_TEFXD **ring, AG_TEFX *list, int *status) {
  if (!ring || !*ring) return;
  AG_TEFX_NODE *node = ag_tef_node(te, list);
  if (!node) {
    ag_error_hook(AG_TEF_DATA_ERR, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    ag_db_tefxd_ring(ring);
    return;
  }
  AG_TEFXD *x = *ring;
  do {
    x->cur = x->pts;
    x = x->next;
  } while (x != *ring);
  if (!node->xd) {
    node->xd = *ring;
    *ring = nullptr;
    return;
  }
  const double tol = AG_TEF_MERGE_PAR * AG_TEF_PAR;
  AG_TEFXD *cur = node->xd;
  while (*ring) {
    AG_TEFXD *n = tefd_pop(ring);
    AG_TEFXD *last = node->xd->prev;
    while (cur != last && n->t > cur->t + tol) cur = cur->next;
    if (n->t <= cur->t + tol && n->t >= cur->t - tol) {
      tefd_merge_into(cur, n);
      continue;
    }
    /* The records either side of n's place: a crossing at te's vertex
     * found by one face at the vertex and by another within the distance
     * tolerance of it, its parameter further off than the parameter
     * tolerance (a sphere's pole 1e-7 beside a box's edge), is one. */
    const int before = n->t < cur->t - tol;
    AG_TEFXD *lo = before ? (cur == node->xd ? nullptr : cur->prev) : cur;
    AG_TEFXD *hi = before ? cur : nullptr;
    AG_TEFXD *same = tefd_same_place(te, lo, n) ? lo : tefd_same_place(te, hi, n) ? hi : nullptr;
    if (same) {
      tefd_merge_near(te, same, n);
      cur = same;
    } else if (before) {
      tefd_link_before(n, cur);
      if (cur == node->xd) node->xd = n;
    } else {
      /* Beyond the last: n goes at the end. */
      tefd_link_before(n, node->xd);
      cur = n;
    }
  }
}

/* The collection's screen for one tedge against fb: 1 when it may meet fb. */
static int tefd_qualifies(int twin, AG_TEDGE *te, AG_FACE *fb, double T) {
  AG_CURVE *crv = ag_tef_edge_of(twin, te);
  if (crv) {
    double tol = te->e_tol;
    if (te->twin && te->twin->e_tol > tol) tol = te->twin->e_tol;
    if (T > tol) tol = T;
    if (!ag_tef_box_ready(crv)) return 0;
    return ag_box_overlap_tol(crv->box, fb->box, tol, 3);
  }
  double P[3];
  return ag_q_te_sing(te, 0, P) != 0 && ag_box_pt_near(fb->box, P, T * T, 3);
}

void ag_tef_get_data(AG_OB *A, AG_OB *B, double tol, double aux, int twin, AG_TEFX *list,
                     int *status) {
  (void)aux;
  if (!status || *status) return;
  const int ta = ag_type(A), tb = ag_type(B);
  if ((ta != AG_ID_FACE && ta != AG_ID_SHELL) || (tb != AG_ID_FACE && tb != AG_ID_SHELL) ||
      !list) {
    *status = -1;
    return;
  }
  const double T = 2 * AG_TEF_DIST;
  AG_MMBOX *boxA = tefd_box(A);
  for (AG_FACE *fb = tefd_first_face(B); fb; fb = tefd_next_face(B, fb)) {
    AG_MMBOX *boxB = tefd_face_box(fb);
    if (!boxB || !boxA || !ag_box_overlap_tol(boxA, boxB, T, 3)) continue;
    for (AG_FACE *fa = tefd_first_face(A); fa; fa = tefd_next_face(A, fa)) {
      AG_MMBOX *boxa = tefd_face_box(fa);
      if (!boxa || !ag_box_overlap_tol(boxa, boxB, T, 3)) continue;
      AG_BOUNDARY *b0 = fa->ob, *b = b0;
      while (b) {
        AG_TEDGE *e0 = b->te0, *te = e0;
        while (te) {
          if (tefd_qualifies(twin, te, fb, T)) {
            if (!ag_tick(AG_TEF_DATA_TICK)) {
              *status = 1;
              return;
            }
            AG_TEFXD *ring = nullptr;
            int flag = 0;
            ag_x_te_fac(te, fb, tol, &ring, &flag, status);
            if (*status) {
              ag_db_tefxd_ring(&ring);
              return;
            }
            if (ring && !te->edge && ag_tef_edge_of(twin, te)) tefd_to_key_sides(ring);
            if (ring) ag_tef_merge_recs(tefd_key(te), &ring, list, status);
            if (*status) return;
          }
          te = te->next;
          if (te == e0) break;
        }
        b = b->next;
        if (b == b0) break;
      }
    }
  }
}

/* ------------------------------------------------------------------------
 * End linking and vertex ids
 * ------------------------------------------------------------------------ */

/* Walks every record of a list: fn(node, record, ctx). */
template <typename F>
static void tefd_each_rec(AG_TEFX *list, F fn) {
  if (!list || !list->first) return;
  AG_TEFX_NODE *n = list->first;
  do {
    if (AG_TEFXD *r = n->xd) {
      do {
        AG_TEFXD *next = r->next;
        fn(n, r);
        r = next;
      } while (r != n->xd);
    }
    n = n->next;
  } while (n != list->first);
}

void ag_tef_snap_ends(const AG_TEFXD_PT *x, const double *P, AG_TEFX *list, AG_FACE *face) {
  AG_TEDGE *b = tefd_bte(x);
  if (!b || !tefd_at_end(b, x->bt, AG_TEF_DIST)) return;
  tefd_each_rec(list, [&](AG_TEFX_NODE *n, AG_TEFXD *r) {
    if (ag_v_dist(r->P, P, 3) > AG_TEF_DIST) return;
    r->t = tefd_near_end(n->te, r->t);
    if (!r->pts) return;
    AG_TEFXD_PT *y = r->pts;
    do {
      if (y->face == face)
        if (AG_TEDGE *yb = tefd_bte(y)) y->bt = tefd_near_end(yb, y->bt);
      y = y->next;
    } while (y != r->pts);
  });
}

/* One pass of the end linking: X's end records against Y. */
static void tefd_link_pass(AG_TEFX *X, AG_TEFX *Y) {
  tefd_each_rec(X, [&](AG_TEFX_NODE *n, AG_TEFXD *r) {
    if (!ag_te_edge(n->te) || !tefd_at_end(n->te, r->t, AG_TEF_PAR) || !tefd_bte(r->pts))
      return;
    AG_FACE *face = ag_te_face(n->te);
    AG_TEFXD_PT *x = r->pts;
    do {
      ag_tef_snap_ends(x, r->P, Y, face);
      x = x->next;
    } while (x != r->pts);
  });
}

void ag_tef_link_ends(AG_TEFX *listA, AG_TEFX *listB) {
  tefd_link_pass(listA, listB);
  tefd_link_pass(listB, listA);
}

void ag_tef_set_vid(AG_TEFX *X, AG_TEFX *Y, const double *P, int id) {
  AG_TEFX *lists[2] = {X, Y};
  for (AG_TEFX *l : lists)
    tefd_each_rec(l, [&](AG_TEFX_NODE *, AG_TEFXD *r) {
      if (r->vid == 0 && ag_v_dist(r->P, P, 3) <= AG_TEF_DIST) r->vid = id;
    });
}

/* ------------------------------------------------------------------------
 * Segment nodes of tedge pieces lying in the other face
 * ------------------------------------------------------------------------ */

/* The crossing point of r on face g closing a piece of kind k, or null. */
static AG_TEFXD_PT *tefd_closing(AG_TEFXD *r, AG_FACE *g, int k) {
  AG_TEFXD_PT *y = r->pts;
  if (!y) return nullptr;
  do {
    if (y->face == g && y->side0 == k) return y;
    y = y->next;
  } while (y != r->pts);
  return nullptr;
}

/* The unit normal of face f at uv (turned for a flipped face) into N;
 * 0 when the surface gives none. */
static int tefd_face_nrm(AG_FACE *f, const double *uv, double *N) {
  double P[3], Su[3], Sv[3];
  if (!f || !f->srf || ag_eval_srf_nrm_all(uv[0], uv[1], f->srf, P, Su, Sv, N) != 0) return 0;
  if (f->flipnorm) ag_v_neg(N, N, 3);
  return 1;
}

/* Which way the intersection curve of F and G runs along the piece of
 * te's edge from record r (crossing x on G) to rn (xn) lying in G, where
 * the surfaces cross there: the face pair (F, G)'s direction N_G x N_F,
 * as at every other crossing of the pair.  +1 along the edge (from r to
 * rn), -1 against it; 0 where the surfaces touch or neither end gives
 * sound normals (the tedge's sense then holds).  Read at the end where
 * the surfaces cross more steeply (an end at a pole has no normal). */
static int tefd_piece_sense(AG_TEDGE *te, AG_FACE *F, AG_TEFXD *r, AG_TEFXD_PT *x,
                            AG_TEFXD *rn, AG_TEFXD_PT *xn) {
  AG_CURVE *edge = ag_te_edge(te);
  AG_FACE *G = x->face;
  if (!edge || !G || xn->face != G) return 0;
  double best = 0.0, dot = 0.0;
  AG_TEFXD *const recs[2] = {r, rn};
  AG_TEFXD_PT *const pts[2] = {x, xn};
  for (int i = 0; i < 2; i++) {
    double NF[3], NG[3], D[3], T[3];
    if (!tefd_face_nrm(F, recs[i]->uvA, NF) || !tefd_face_nrm(G, pts[i]->uv, NG) ||
        ag_eval1_geom(recs[i]->t, edge, i ? -1 : 1, nullptr, T, nullptr) < 0 ||
        !ag_v_unit_tol(T, T, 3, 0.0))
      continue;
    ag_v_cross(NG, NF, D);
    const double s = ag_v_len(D, 3);
    if (s > best) {
      best = s;
      dot = ag_v_dot(D, T, 3);
    }
  }
  // Crossing by less than the half degree is touching: the tracer and
  // the closed forms take no direction from it either.
  if (best < AG_SIN_HALF_DEG || fabs(dot) < 0.5 * best) return 0;
  return dot > 0.0 ? 1 : -1;
}

/* One end of a piece: the segment node at record r, crossing point x on
 * g, filed for side 0 or flipped for side 1.  end 0 the piece starts at
 * r, 1 it ends there.  sense: the curve's way along the piece from
 * tefd_piece_sense (0: by the tedge).  0, or -1 with *status set. */
static int tefd_piece_end(AG_TEFX *X, AG_TEFX *Y, int *counter, AG_FFX_HOLDER *holder,
                          int side, AG_TEDGE *te, AG_FACE *F, AG_TEFXD *r, AG_TEFXD_PT *x,
                          int tan, int kind, int end, int sense, int *status) {
  AG_FACE *G = x->face;
  if (r->vid == 0) {
    r->vid = ++*counter;
    ag_tef_set_vid(X, Y, r->P, r->vid);
  }
  const int lr = end ? -1 : 1;  // the piece lies before the end record
  double T[3], P[3], Su[3], Sv[3], duvG[2] = {0, 0}, duvF[2] = {0, 0};
  AG_CURVE *edge = ag_te_edge(te);
  if (!edge || ag_eval1_geom(r->t, edge, lr, nullptr, T, nullptr) < 0 || !G || !G->srf ||
      ag_eval_srf_d1(x->uv[0], x->uv[1], G->srf, P, Su, Sv) < 0) {
    ag_error_hook(AG_TEF_DATA_ERR, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return -1;
  }
  ag_ssx_set_dir(T, Su, Sv, duvG, status);
  if (*status) return -1;
  if (!G->flipnorm) duvG[0] = -duvG[0], duvG[1] = -duvG[1];
  if (te->pedge &&
      ag_eval1_geom(r->tA, te->pedge, te->revedge == 1 ? -1 : 1, nullptr, duvF, nullptr) < 0) {
    ag_error_hook(AG_TEF_DATA_ERR, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return -1;
  }
  /* A node's direction is the curve's at its point, in the sense its code
   * gives.  Where the surfaces cross along the piece the curve runs as
   * their normals say, in both orders of the pair and with either face
   * turned over (a sphere's seam lying in a plane through its centre).
   * Where they touch the piece runs along te's edge where F's flag equals
   * te's reverse flag, else against it, and then the edge tangent and
   * both parameter directions are turned; on side 1 the code's turn and
   * the flip below give the same where the surfaces cross (tangency code
   * 0). */
  const int along = sense ? sense > 0 : F->flipnorm == te->revedge;
  int code = along ? -2 : 2;
  if (end) code = -code;
  if ((side == 0 || sense) && !along) {
    for (int i = 0; i < 3; i++) T[i] = -T[i];
    for (int i = 0; i < 2; i++) duvF[i] = -duvF[i], duvG[i] = -duvG[i];
  }
  AG_FFSEG *s = ag_bld_ffseg(nullptr, r->vid, r->vid, r->P, T, code, tan, r->uvA, x->uv, duvF,
                             duvG, te->revedge, G->flipnorm ? 0 : 1, te, tefd_bte(x), r->t,
                             x->bt, 1, kind == 4 ? 1 : 0);
  if (!s) {
    ag_error_hook(AG_TEF_DATA_ERR, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return -1;
  }
  AG_FFXD_NODE *filed;
  if (side == 0) {
    filed = ag_ffx_add_seg(F, G, s, holder);
  } else if (sense) {
    // The pair (G, F) runs the other way: a start along T is an end
    // along -T.
    ag_ffseg_flip(s, 1);
    filed = ag_ffx_add_seg(G, F, s, holder);
  } else {
    if (tan < 0 || (tan == 0 && te->revedge == 1)) s->code = -s->code;
    ag_ffseg_flip(s, F->flipnorm ? 0 : 1);
    filed = ag_ffx_add_seg(G, F, s, holder);
  }
  if (!filed) {
    ag_db_ffseg_ring(&s);
    ag_error_hook(AG_TEF_DATA_ERR, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return -1;
  }
  return 0;
}

void ag_tef_cross_segs(AG_TEFX *X, AG_TEFX *Y, int *counter, AG_FFX_HOLDER *holder, int side,
                       int *status) {
  if (!X || !X->first || !counter || !holder || !status) return;
  AG_TEFX_NODE *n = X->first;
  do {
    AG_TEDGE *te = n->te;
    AG_FACE *F = ag_te_face(te);
    AG_TEFXD *r = n->xd;
    if (F && F->srf && r) do {
        AG_TEFXD *rn = r->next;
        AG_TEFXD_PT *x = r->pts;
        if (rn != n->xd && x) do {
            const int k = x->side1;
            AG_TEDGE *xb = tefd_bte(x);
            const int take = k == 3 || (k == 4 && side == 0 && xb && ag_te_edge(xb));
            AG_TEFXD_PT *xn = take ? tefd_closing(rn, x->face, k) : nullptr;
            // A piece starting at a pole (a sphere's seam lying in a plane
            // from the pole on) is a piece like one ending there.
            if (xn) {
              const int sense = x->tanA == 0 ? tefd_piece_sense(te, F, r, x, rn, xn) : 0;
              if (tefd_piece_end(X, Y, counter, holder, side, te, F, r, x, x->tanA, k, 0,
                                 sense, status) ||
                  tefd_piece_end(X, Y, counter, holder, side, te, F, rn, xn, x->tanA, k, 1,
                                 sense, status))
                return;
            }
            x = x->next;
          } while (x != r->pts);
        r = rn;
      } while (r != n->xd);
    n = n->next;
  } while (n != X->first);
}

/* ------------------------------------------------------------------------
 * Lookups of the segment builders
 * ------------------------------------------------------------------------ */

AG_TEFX_NODE *ag_tef_ring_find(AG_TEDGE *te, AG_TEFX *list) {
  if (!te || !list || !list->first) return nullptr;
  AG_TEDGE *key = tefd_key(te);
  AG_TEFX_NODE *n = list->first;
  do {
    if (n->te == key) return n;
    if ((uintptr_t)n->te > (uintptr_t)key) return nullptr;
    n = n->next;
  } while (n != list->first);
  return nullptr;
}

AG_TEFXD *ag_tef_rec_at_t(AG_TEFX_NODE *node, double t) {
  if (!node || !node->xd) return nullptr;
  AG_TEFXD *r = node->xd;
  do {
    if (fabs(r->t - t) <= AG_TEF_PAR) return r;
    r = r->next;
  } while (r != node->xd);
  return nullptr;
}

AG_TEFXD *ag_tef_edge_rec(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *list) {
  AG_TEDGE *e2 = r ? tefd_bte(r->pts) : nullptr;
  if (!e2) return nullptr;
  AG_TEFXD *r2 = ag_tef_rec_at_t(ag_tef_ring_find(e2, list), r->pts->bt);
  if (!r2 || !r2->pts) return nullptr;
  // The other record names the boundary tedge of te's face; failing
  // that, of its twin's when te holds the edge of a twin without one (both
  // are filed under te, and only the twin's face may have been met).
  AG_TEDGE *twin = te->twin && !te->twin->edge ? te->twin : nullptr;
  for (int pass = 0; pass < (twin ? 2 : 1); pass++) {
    AG_TEDGE *want = pass ? twin : te;
    AG_TEFXD_PT *y = r2->pts;
    do {
      if (y->bte == want && fabs(y->bt - r->t) <= AG_TEF_MERGE_PAR * AG_TEF_PAR) {
        r2->pts = y;
        return r2;
      }
      y = y->next;
    } while (y != r2->pts);
  }
  return nullptr;
}

AG_TEFXD *ag_tef_edge_seg(int side, AG_TEDGE *te, AG_TEFX *list) {
  AG_TEFX_NODE *n = ag_tef_ring_find(te, list);
  AG_FACE *f = ag_te_face(te);
  if (!n || !n->xd || !f) return nullptr;
  const int same = f->flipnorm == te->revedge;
  const int last = side == 1 ? !same : same;
  return last ? n->xd->prev : n->xd;
}

AG_TEFXD_PT *ag_tef_face_entry(AG_FACE *face, const double *uv, AG_TEFXD *r) {
  if (!r || !r->pts) return nullptr;
  const int closed = face && face->srf && (face->srf->formu > 0 || face->srf->formv > 0);
  AG_TEFXD_PT *y = r->pts, *best = nullptr;
  double bd = 0.0;
  do {
    if (y->face == face) {
      if (!closed || !uv) return y;
      const double d = ag_v_dist_l1(y->uv, uv, 2);
      if (d <= AG_TEF_PAR) return y;
      if (!best || d < bd) {
        best = y;
        bd = d;
      }
    }
    y = y->next;
  } while (y != r->pts);
  // The point found from the other side of a crossing within the distance
  // tolerance of a closed surface's seam (a seam turned off a plane by
  // less than the tolerance) is inverted a little beside the seam's own
  // parameters: the same point, on the same side, when no coordinate
  // differs by half a period (the seam's other side lies a whole period
  // away) and both name one point of the surface.
  double d4[4], P[3], Q[3];
  if (!best || ag_srf_domain(face->srf, d4) != 0) return nullptr;
  for (int k = 0; k < 2; k++)
    if ((k == 0 ? face->srf->formu : face->srf->formv) > 0 &&
        fabs(best->uv[k] - uv[k]) >= 0.5 * (d4[k + 2] - d4[k]))
      return nullptr;
  if (ag_eval_srf_pt(best->uv[0], best->uv[1], face->srf, P) < 0 ||
      ag_eval_srf_pt(uv[0], uv[1], face->srf, Q) < 0 || ag_v_dist(P, Q, 3) > AG_TEF_DIST)
    return nullptr;
  return best;
}

/* One walk around the vertex from start (step: the previous or next edge
 * of each twin), taking the id of each tedge's record of the given side
 * that lies at P; it ends at stop, at a missing twin or edge, or back at
 * start.  A crossing inside both tedges is at no vertex: the walk then
 * meets records of other crossings, whose ids are not this point's. */
static int tefd_walk_id(AG_TEDGE *start, AG_TEDGE *stop, int side, AG_TEFX *list,
                        AG_TEDGE *(*step)(AG_TEDGE *), const double *P) {
  AG_TEDGE *t = start;
  for (int i = 0; t && i < AG_TEF_WALK_MAX; i++) {
    if (!t->twin) return 0;
    t = step(t->twin);
    if (!t || t == stop || t == start) return 0;
    AG_TEFXD *r = ag_tef_edge_seg(side, t, list);
    if (r && r->vid && (!P || ag_v_dist(r->P, P, 3) <= AG_TEF_VTX_DIST)) return r->vid;
  }
  return 0;
}

int ag_tef_shared_id(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2, AG_TEFX *list) {
  if (r1 && r1->vid) return r1->vid;
  if (r2 && r2->vid) return r2->vid;
  if (te1 == te2 && r1 == r2) return 0;
  const double *P = r1 ? r1->P : r2 ? r2->P : nullptr;
  int id = tefd_walk_id(te1, te2, 0, list, ag_te_prev_edge, P);
  if (!id) id = tefd_walk_id(te2, te1, 1, list, ag_te_next_edge, P);
  return id;
}
