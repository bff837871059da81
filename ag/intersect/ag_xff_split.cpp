/* ag_xff_split.cpp: faces split along rings of intersection segments
 * (AG_TEDL nodes): the ring utilities, the reversal of two matching rings,
 * crease cuts of an intersection curve, the parameter-plane sector test,
 * ag_face_split_segs with its end snapping, boundary splits and chain
 * insertion, and the split of a face along a curve cut at its creases.
 * The building of the rings from a surface/surface intersection and the
 * clipping of curves to faces are elsewhere. */
#include <math.h>

#include <initializer_list>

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
#include "ag/ag_xcf.h"
#include "ag/ag_xff_split.h"

/* Converts radians to degrees for ag_rotate. */
#define AG_XFF_DEG_PER_RAD 57.29577951308232
/* The face lookup samples the segment's p-curve this far along. */
#define AG_XFF_LOOKUP_AT 0.375

/* ------------------------------------------------------------------------
 * Rings
 * ------------------------------------------------------------------------ */

void ag_db_tedl(AG_TEDL **node) {
  if (!node || !*node) return;
  AG_TEDL *n = *node;
  ag_ring_unlink(n);
  ag_ob_delete_as(&n->te);
  ag_mem_free(node);
}

void ag_tedl_ring_append(AG_TEDL **ring, AG_TEDL *nodes) {
  if (!ring || !nodes) return;
  if (!*ring) {
    *ring = nodes;
    return;
  }
  AG_TEDL *last = (*ring)->prev, *nlast = nodes->prev;
  last->next = nodes;
  nodes->prev = last;
  nlast->next = *ring;
  (*ring)->prev = nlast;
}

/* Reverses a curve keeping its domain. */
static void reverse_in_domain(AG_CURVE *c) {
  if (!c) return;
  ag_crv_reverse(c);
  ag_crv_dom_negshift(c);
}

void ag_xff_flip_segs(AG_TEDL *ringA, AG_TEDL *ringB) {
  if (!ringA || !ringB) return;
  AG_TEDL *a = ringA, *b = ringB;
  do {
    AG_TEDGE *ta = a->te, *tb = b->te;
    if (ta && tb) {
      reverse_in_domain(ta->edge ? ta->edge : tb->edge);
      reverse_in_domain(ta->pedge);
      reverse_in_domain(tb->pedge);
    }
    int x = a->V_id0;
    a->V_id0 = a->V_id1;
    a->V_id1 = x;
    x = a->ff_tan0;
    a->ff_tan0 = a->ff_tan1;
    a->ff_tan1 = x;
    b->V_id0 = a->V_id0;
    b->V_id1 = a->V_id1;
    b->ff_tan0 = a->ff_tan0;
    b->ff_tan1 = a->ff_tan1;
    a = a->next;
    b = b->next;
  } while (a && b && a != ringA && b != ringB);
}

/* ------------------------------------------------------------------------
 * Creases
 * ------------------------------------------------------------------------ */

/* The unit 3D tangent at t from the left (side 1) or right (side 0): of
 * crv, or of the p-curve carried through the surface. */
static int tan3(AG_CURVE *crv, AG_CURVE *pcrv, AG_SURFACE *srf, double t, int side, double *T) {
  double P[3], D[3];
  if (crv) {
    const int r = side ? ag_eval1_1_left(t, crv, P, D) : ag_eval1_1(t, crv, P, D);
    const double l = ag_v_len(D, crv->dim);
    if (r < 0 || crv->dim != 3 || !(l > 0)) return 0;
    for (int i = 0; i < 3; i++) T[i] = D[i] / l;
    return 1;
  }
  double uv[3], duv[3];
  const int r = side ? ag_eval1_1_left(t, pcrv, uv, duv) : ag_eval1_1(t, pcrv, uv, duv);
  return r >= 0 && ag_srf_uv_dir_3d(srf, uv, duv, P, T);
}

int ag_crv_crease_knot(AG_CURVE *crv, AG_CURVE *pcrv, AG_SURFACE *srf, double *t) {
  AG_CURVE *c = crv ? crv : pcrv;
  if (!c || !c->bs0 || (!crv && !srf)) return 0;
  const double cmin = cos(AG_XFF_CREASE_DEG * M_PI / 180.0);
  AG_SPLINE *bs = c->bs0;
  for (int i = 0; i < c->nbs; i++, bs = bs->next) {
    const bool last = i == c->nbs - 1;
    double prev = *bs->node0->t;
    for (AG_CNODE *x = bs->node0->next; x; x = x->next) {
      const double k = *x->t;
      const bool at_end = x == bs->noden;
      if (k > prev && !(at_end && last)) {
        double L[3], R[3];
        if (!tan3(crv, pcrv, srf, k, 1, L) || !tan3(crv, pcrv, srf, k, 0, R) ||
            ag_v_dot(L, R, 3) < cmin) {
          *t = k;
          return 1;
        }
      }
      prev = k;
      if (at_end) break;
    }
  }
  return 0;
}

static bool strictly_inside_dom(double t, AG_CURVE *c) {
  double d[2];
  return ag_crv_domain(c, d) == 0 && t > d[0] + AG_SPLIT_PAR_TOL && t < d[1] - AG_SPLIT_PAR_TOL;
}

int ag_crv_pair_split(AG_CURVE *crv, AG_CURVE *pcrv, AG_SURFACE *srf, double t,
                      AG_CURVE **crv0, AG_CURVE **pcrv0) {
  *crv0 = *pcrv0 = nullptr;
  double s = t;
  if (crv && pcrv) {
    double P[3], uv[2] = {0, 0};
    if (ag_eval1_0(t, crv, P) < 0 || !srf || ag_pt_srf_param(srf, P, 0, uv) < 0) return 0;
    if (ag_pt_crv_param(pcrv, uv, 0, &s) != 0) return 0;
  }
  // Both cuts must fall strictly inside, so that neither split can leave
  // the other curve cut alone.
  if ((crv && !strictly_inside_dom(t, crv)) || (pcrv && !strictly_inside_dom(s, pcrv))) return 0;
  AG_CURVE *a = crv ? ag_crv_split(crv, t) : nullptr;
  if (crv && (!a || a == crv)) return 0;
  AG_CURVE *b = pcrv ? ag_crv_split(pcrv, s) : nullptr;
  if (pcrv && (!b || b == pcrv)) {
    *crv0 = a;
    return 0;
  }
  *crv0 = a;
  *pcrv0 = b;
  return 1;
}

/* ------------------------------------------------------------------------
 * Sector test and end lookup in the parameter plane
 * ------------------------------------------------------------------------ */

static int unit_tan2(AG_CURVE *c, double t, int left, double *D) {
  double P[2], d[2];
  if ((left ? ag_eval1_1_left(t, c, P, d) : ag_eval1_1(t, c, P, d)) < 0) return 0;
  const double l = hypot(d[0], d[1]);
  if (!(l > 0)) return 0;
  D[0] = d[0] / l;
  D[1] = d[1] / l;
  return 1;
}

int ag_te_sector_ok2(AG_TEDGE *te, AG_TEDGE *c, int end) {
  if (!te || !c || !te->next) return 0;
  if (te->twin && te->twin == te->next && te->gcon == -2) return 1;
  AG_TEDGE *nx = te->next;
  if (!te->pedge || !c->pedge || !nx->pedge) return 0;
  double dt[2], dc[2], dn[2];
  if (ag_crv_domain(te->pedge, dt) || ag_crv_domain(c->pedge, dc) || ag_crv_domain(nx->pedge, dn))
    return 0;
  const double tt = dt[1], tc = end ? dc[1] : dc[0], tn = dn[0];
  double Dte[2], Dc[2], Dnx[2];
  if (!unit_tan2(te->pedge, tt, 1, Dte) || !unit_tan2(c->pedge, tc, end, Dc) ||
      !unit_tan2(nx->pedge, tn, 0, Dnx))
    return 0;
  AG_CURVE *C1 = ag_crv_copy(c->pedge, nullptr), *C2 = ag_crv_copy(te->pedge, nullptr),
           *C3 = ag_crv_copy(nx->pedge, nullptr);
  int r = 0;
  if (C1 && C2 && C3) {
    const double tol = AG_XFF_SECTOR_ANG_TOL;
    const int pte = ag_v_parallel_tol(Dc, Dte, tol, 2), pnx = ag_v_parallel_tol(Dc, Dnx, tol, 2);
    double R[2];
    bool rot = true;
    if (end == 0 && pte == -1) {
      R[0] = -Dte[0];
      R[1] = -Dte[1];
    } else if (end == 1 && pte == 1) {
      R[0] = Dte[0];
      R[1] = Dte[1];
    } else if (end == 0 && pnx == 1) {
      R[0] = Dnx[0];
      R[1] = Dnx[1];
    } else if (end == 1 && pnx == -1) {
      R[0] = -Dnx[0];
      R[1] = -Dnx[1];
    } else {
      rot = false;
    }
    if (rot) {
      double V[2];
      ag_crv_end_pt(C1, end, V);
      const double Vz[3] = {V[0], V[1], 0}, axis[3] = {0, 0, 1};
      const double ang = atan2(R[1] * Dc[0] - R[0] * Dc[1], R[0] * Dc[0] + R[1] * Dc[1]);
      ag_rotate(C1, Vz, axis, ang * AG_XFF_DEG_PER_RAD);
    }
    if (ag_crv_add_dim(C1, 0) == 0 && ag_crv_add_dim(C2, 0) == 0 && ag_crv_add_dim(C3, 0) == 0) {
      const double N[3] = {0, 0, 1};
      int a = 0, b = 0, status = 0;
      r = ag_x_pln_crv_seg(0, N, end, tc, C1, 0, tt, C2, 0, tn, C3, &a, &b, &status) == 1;
    }
  }
  ag_db_crv(&C1);
  ag_db_crv(&C2);
  ag_db_crv(&C3);
  return r;
}

AG_TEDGE *ag_face_te_ending_at2(AG_FACE *face, AG_TEDGE *c, int end, int sector) {
  if (!face || !c || !c->pedge) return nullptr;
  double Q[2];
  ag_crv_end_pt(c->pedge, end ? 1 : 0, Q);
  AG_TEDGE *first = nullptr, *accepted = nullptr;
  int n = 0;
  ag_face_each_te(face, [&](AG_TEDGE *te) {
    if (te == c || !te->pedge) return 0;
    double E[2];
    ag_crv_end_pt(te->pedge, 1, E);
    if (ag_v_dist(E, Q, 2) > AG_SPLIT_PT_TOL) return 0;
    if (!first) first = te;
    n++;
    if (sector && !accepted && ag_te_sector_ok2(te, c, end)) accepted = te;
    return 0;
  });
  if (n <= 1 || !sector) return first;
  return accepted;
}

/* ------------------------------------------------------------------------
 * Faces
 * ------------------------------------------------------------------------ */

void ag_face_swap_contents(AG_FACE *A, AG_FACE *B) {
  if (!A || !B || A == B) return;
  AG_SURFACE *s = A->srf;
  A->srf = B->srf;
  B->srf = s;
  AG_BOUNDARY *ob = A->ob;
  A->ob = B->ob;
  B->ob = ob;
  ag_ring_own(A->ob, A);
  ag_ring_own(B->ob, B);
  AG_MMBOX *box = A->box;
  A->box = B->box;
  B->box = box;
}

int ag_face_cut_pairs(AG_FACE *face, int n) {
  if (!face) return 0;
  int cuts = 0;
  AG_FACE *f = face;
  for (int k = 0; k <= n && f; k++, f = f->next) {
    ag_face_each_te(f, [&cuts](AG_TEDGE *te) {
      // Each pair once: counted at the edge that comes first in memory.
      if (te->gcon == -2 && te->twin && te->twin->gcon == -2 && te < te->twin) cuts++;
      return 0;
    });
    if (f->next == face) break;
  }
  return cuts;
}

/* ------------------------------------------------------------------------
 * Segment ends
 * ------------------------------------------------------------------------ */

/* The end block of a node: start (end 0) or end (end 1). */
struct EndRef {
  AG_TEDL *n;
  int end;
  AG_TEDGE **ote;
  double *sa, *t, *sb, *uv;
};

static EndRef end_ref(AG_TEDL *n, int end) {
  if (end) return {n, 1, &n->ote1, &n->sa1, &n->t1, &n->sb1, n->uv1};
  return {n, 0, &n->ote0, &n->sa0, &n->t0, &n->sb0, n->uv0};
}

/* The node's 3D curve (own or twin's) and the index of its end at the
 * segment's start (end 0) or end (end 1). */
static AG_CURVE *seg_crv(const EndRef &e, int *idx) {
  AG_TEDGE *te = e.n->te;
  *idx = e.end ^ (te && te->revedge ? 1 : 0);
  return te ? ag_te_edge(te) : nullptr;
}

static int seg_pt3(const EndRef &e, double *P) {
  int idx;
  AG_CURVE *c = seg_crv(e, &idx);
  if (!c) return 0;
  ag_crv_end_pt(c, idx, P);
  return 1;
}

static int seg_pt2(const EndRef &e, double *uv) {
  if (!e.n->te || !e.n->te->pedge) return 0;
  ag_crv_end_pt(e.n->te->pedge, e.end, uv);
  return 1;
}

static void move3(const EndRef &e, const double *P) {
  int idx;
  AG_CURVE *c = seg_crv(e, &idx);
  if (c) ag_crv_snap_end(c, idx, 0.0, P);
}

static void move2(const EndRef &e, const double *uv) {
  if (e.n->te && e.n->te->pedge) ag_crv_snap_end(e.n->te->pedge, e.end, 0.0, uv);
}

/* The domain of a curve, or [0, 0]. */
static void dom(AG_CURVE *c, double *d) {
  d[0] = d[1] = 0;
  if (c) ag_crv_domain(c, d);
}

static bool strictly_inside(double p, AG_CURVE *c) {
  double d[2];
  dom(c, d);
  return c && p >= d[0] + AG_SPLIT_PAR_TOL && p <= d[1] - AG_SPLIT_PAR_TOL;
}

/* Pass 1: ends near an end of their boundary edge go onto that vertex. */
static int snap_pass1(AG_TEDL *ring, double tol) {
  int moved = 0;
  AG_TEDL *n = ring;
  do {
    for (int end = 0; end < 2; end++) {
      EndRef e = end_ref(n, end);
      AG_TEDGE *T = *e.ote;
      AG_CURVE *E = T ? ag_te_edge(T) : nullptr;
      double P[3];
      if (!E || !T->pedge || !seg_pt3(e, P)) continue;
      double E0[3], E1[3];
      ag_crv_end_pt(E, 0, E0);
      ag_crv_end_pt(E, 1, E1);
      const double d0 = ag_v_dist(P, E0, 3), d1 = ag_v_dist(P, E1, 3);
      const int k = d0 < d1 ? 0 : 1;
      if (!((k ? d1 : d0) < tol)) continue;
      double ed[2], pd[2];
      dom(E, ed);
      dom(T->pedge, pd);
      const int pk = k ^ (T->revedge ? 1 : 0);
      double uv[2];
      ag_crv_end_pt(T->pedge, pk, uv);
      move3(e, k ? E1 : E0);
      move2(e, uv);
      *e.sa = pd[pk];
      *e.t = ed[k];
      if (T->twin && T->twin->pedge) {
        double td[2];
        dom(T->twin->pedge, td);
        const int tk = k ^ (T->twin->revedge ? 1 : 0);
        *e.sb = td[tk];
        ag_crv_end_pt(T->twin->pedge, tk, e.uv);
      }
      moved++;
    }
    n = n->next;
  } while (n && n != ring);
  return moved;
}

/* The polyline length of a node's 3D curve through six parameters. */
static double tedl_crv_len(AG_TEDL *n) {
  AG_CURVE *c = n->te ? ag_te_edge(n->te) : nullptr;
  double d[2], len = 0, P[3], Q[3];
  if (!c || ag_crv_domain(c, d) != 0) return 0;
  ag_eval1_0(d[0], c, P);
  for (int i = 1; i < 6; i++) {
    ag_eval1_0(d[0] + (d[1] - d[0]) * i / 5.0, c, Q);
    len += ag_v_dist(P, Q, 3);
    ag_v_copy(Q, P, 3);
  }
  return len;
}

/* Calls f(A end, B end) for the pairs of ends passes 2 and 3 visit. */
template <typename F>
static void each_end_pair(AG_TEDL *ring, F f) {
  AG_TEDL *a = ring;
  do {
    f(end_ref(a, 0), end_ref(a, 1));
    for (AG_TEDL *b = a->next; b && b != ring; b = b->next)
      for (int ea = 0; ea < 2; ea++)
        for (int eb = 0; eb < 2; eb++) f(end_ref(a, ea), end_ref(b, eb));
    a = a->next;
  } while (a && a != ring);
}

/* Pass 2: free ends (on no boundary edge) close together become one. */
static int snap_pass2(AG_TEDL *ring, double tol) {
  double shortest = -1;
  AG_TEDL *n = ring;
  do {
    const double l = tedl_crv_len(n);
    if (shortest < 0 || l < shortest) shortest = l;
    n = n->next;
  } while (n && n != ring);
  const double t2 = shortest >= 0 && shortest / 3 < tol ? shortest / 3 : tol;
  int moved = 0;
  each_end_pair(ring, [&](const EndRef &A, const EndRef &B) {
    double PA[3], PB[3], uv[2];
    if (*A.ote || *B.ote || !seg_pt3(A, PA) || !seg_pt3(B, PB)) return;
    if (!(ag_v_dist(PA, PB, 3) < t2) || !seg_pt2(A, uv)) return;
    move2(B, uv);
    move3(B, PA);
    moved++;
  });
  return moved;
}

/* Pass 3: ends on boundary edges (away from their vertices) close
 * together become one. */
static int snap_pass3(AG_TEDL *ring, double tol) {
  int moved = 0;
  each_end_pair(ring, [&](const EndRef &A, const EndRef &B) {
    AG_TEDGE *TA = *A.ote, *TB = *B.ote;
    if (!TA || !TB || !strictly_inside(*A.sa, TA->pedge) || !strictly_inside(*B.sa, TB->pedge))
      return;
    double PA[3], PB[3], uv[2];
    if (!seg_pt3(A, PA) || !seg_pt3(B, PB) || !(ag_v_dist(PA, PB, 3) < tol)) return;
    move3(B, PA);
    moved++;
    if (!seg_pt2(A, uv)) return;
    if (TA == TB) {
      move2(B, uv);
      *B.sa = *A.sa;
      *B.t = *A.t;
    } else if (TB == TA->twin) {
      double target[2] = {uv[0], uv[1]};
      if (TA->gcon != -2) {
        const AG_MMBOX *ba = ag_box(TA->pedge), *bb = ag_box(TB->pedge);
        if (ba && bb) {
          if (ba->max[0] - ba->min[0] <= ba->max[1] - ba->min[1]) target[0] = bb->min[0];
          else target[1] = bb->min[1];
        }
      }
      move2(B, target);
      A.uv[0] = target[0];
      A.uv[1] = target[1];
      double q = 0;
      int st = 0;
      if (ag_crv_pt_proj(TB->pedge, target, &q, &st) == 1 && !st) {
        *A.sb = q;
        *B.sa = q;
      }
    }
  });
  return moved;
}

/* The end of the curve nearer P goes onto P. */
static void snap_nearer_end(AG_CURVE *c, const double *P) {
  if (!c) return;
  double a[3], b[3];
  ag_crv_end_pt(c, 0, a);
  ag_crv_end_pt(c, 1, b);
  ag_crv_snap_end(c, ag_v_dist(a, P, c->dim) <= ag_v_dist(b, P, c->dim) ? 0 : 1, 0.0, P);
}

/* After X was split at p-curve parameter p into X and its new partner Y,
 * a recorded parameter q moves to the part that holds it: beyond p (by
 * 1e-10) the part starting there, else the part ending there. */
static AG_TEDGE *part_of(AG_TEDGE *X, AG_TEDGE *Y, double p, double q) {
  double dx[2];
  dom(X->pedge, dx);
  const bool x_ends_at_p = fabs(dx[1] - p) <= fabs(dx[0] - p);
  if (q >= p + AG_SPLIT_PAR_TOL) return x_ends_at_p ? Y : X;
  return x_ends_at_p ? X : Y;
}

/* Splits the boundary edge under one segment end when the end lies
 * inside it: 0 done or nothing to do; -1 failure. */
static int tedl_end_split(AG_TEDL *ring, const EndRef &e) {
  AG_TEDGE *T = *e.ote;
  if (!T) return 0;
  if (!T->pedge) return -1;
  const double p = *e.sa;
  if (!strictly_inside(p, T->pedge)) return 0;
  if (!e.n->te || !ag_te_edge(e.n->te) || !e.n->te->pedge || !ag_te_edge(T)) return -1;
  AG_TEDGE *tw = T->twin;
  double s1 = p, s2 = *e.sb, P[3], uv[2], twuv[2] = {0, 0};
  if (tw && ag_te_pcrv_params(T, *e.t, &s1, &s2) != 0) s2 = *e.sb;
  if (tw && tw->pedge) ag_eval1_0(s2, tw->pedge, twuv);
  if (!seg_pt3(e, P) || !seg_pt2(e, uv)) return -1;
  if (ag_te_split_at(T, p, *e.t, s2) != 0) return -1;
  AG_TEDGE *Tn = T->next, *twn = tw ? Tn->twin : nullptr;
  for (AG_TEDGE *x : {T, Tn}) {
    snap_nearer_end(x->pedge, uv);
    snap_nearer_end(x->edge, P);
  }
  if (tw)
    for (AG_TEDGE *x : {tw, twn}) {
      snap_nearer_end(x->pedge, twuv);
      snap_nearer_end(x->edge, P);
    }
  // Every end that named the split edges now names the part it lies on.
  AG_TEDL *n = ring;
  do {
    for (int end = 0; end < 2; end++) {
      EndRef r = end_ref(n, end);
      if (*r.ote == T) *r.ote = part_of(T, Tn, p, *r.sa);
      else if (tw && *r.ote == tw) *r.ote = part_of(tw, twn, s2, *r.sa);
    }
    n = n->next;
  } while (n && n != ring);
  return 0;
}

/* Edges along a collapsed side get end knots from their own span: the
 * smaller and larger coordinate along the side. */
static void pole_knots(AG_FACE *face) {
  if (!face->srf || !(face->srf->poleu || face->srf->polev) || !face->ob) return;
  ag_ring_each(face->ob->te0, [](AG_TEDGE *te) {
    AG_CURVE *pc = te->pedge;
    if (te->twin || ag_te_edge(te) || !pc || pc->nbs != 1 || pc->dim != 2) return 0;
    AG_SPLINE *bs = pc->bs0;
    if (bs->rat || bs->m != 1 || bs->n != 1) return 0;
    AG_CNODE *a = bs->node0, *b = bs->noden;
    if (!a->Pw || !b->Pw) return 0;
    const double du = fabs(b->Pw[0] - a->Pw[0]), dv = fabs(b->Pw[1] - a->Pw[1]);
    const int i = du <= dv ? 1 : 0;
    *a->t = fmin(a->Pw[i], b->Pw[i]);
    *b->t = fmax(a->Pw[i], b->Pw[i]);
    ag_bs_changed(bs);
    ag_crv_changed(pc);
    return 0;
  });
}

/* ------------------------------------------------------------------------
 * Inserting the segments
 * ------------------------------------------------------------------------ */

enum { BY_MIDDLE = 1, BY_SIDES, BY_VERTEX };

/* The face among face and the n after it that holds the node's segment. */
static AG_FACE *tedl_face_of(AG_FACE *face, int n, AG_TEDL *node, int *how) {
  *how = 0;
  if (n == 0) {
    *how = BY_MIDDLE;
    return face;
  }
  double d[2], uv[2], S[3];
  dom(node->te->pedge, d);
  if (ag_eval1_0(d[0] + AG_XFF_LOOKUP_AT * (d[1] - d[0]), node->te->pedge, uv) < 0)
    return nullptr;
  int way = 0;
  AG_FACE *f = ag_faces_holding_uv(face, n, uv, &way);
  if (f) {
    *how = way == 1 ? BY_MIDDLE : BY_SIDES;
    return f;
  }
  AG_CURVE *c = ag_te_edge(node->te);
  if (!c) return nullptr;
  ag_crv_end_pt(c, 0, S);
  AG_FACE *best = nullptr;
  double bd = -1;
  f = face;
  for (int k = 0; k <= n; k++, f = f->next) {
    AG_FACE *g = f;
    ag_face_each_te(f, [&](AG_TEDGE *te) {
      if (!te->edge || te->gcon == -2 || !te->owner || te->owner->btype < 0) return 0;
      double Q[3];
      ag_crv_end_pt(te->edge, 1, Q);
      const double dd = ag_v_dist(Q, S, 3);
      if (bd < 0 || dd < bd) {
        bd = dd;
        best = g;
      }
      return 0;
    });
  }
  if (best) *how = BY_VERTEX;
  return best;
}

/* The node's segment as a one-edge chain owned by F (not linked): null
 * on failure, with *mono_failed when the monotone pass set the status. */
static AG_BOUNDARY *tedl_chain(AG_FACE *F, AG_TEDL *node, bool *mono_failed, int *status) {
  *mono_failed = false;
  AG_CURVE *e = ag_crv_copy(ag_te_edge(node->te), nullptr);
  AG_CURVE *pc = ag_crv_copy(node->te->pedge, nullptr);
  AG_BOUNDARY *L = e && pc ? ag_bld_bnd(nullptr, nullptr, F, -1, nullptr) : nullptr;
  AG_TEDGE *te = L ? ag_bld_te(nullptr, nullptr, L, e, node->te->e_tol, 0, -1, 0, pc,
                               node->te->pe_tol, nullptr)
                   : nullptr;
  if (!te) {
    ag_db_crv(&e);
    ag_db_crv(&pc);
    ag_db_bnd(&L);
    return nullptr;
  }
  L->te0 = te;
  ag_sh_edge_pass(te, te, F->srf, status);
  if (status && *status) {
    *mono_failed = true;
    ag_db_bnd(&L);
    return nullptr;
  }
  ag_bnd_set_box(L);
  double S[3], E[3];
  ag_crv_end_pt(te->edge, 0, S);
  ag_crv_end_pt(te->edge, 1, E);
  if (ag_v_dist(S, E, 3) <= AG_SPLIT_PT_TOL) {
    const int sense = ag_bnd_sense(L);
    L->btype = sense == 1 ? 0 : sense == -1 ? 1 : ag_bnd_orient(L);
  }
  return L;
}

static bool loop_of(AG_FACE *F, AG_BOUNDARY *L) {
  return ag_ring_each(F->ob, [L](AG_BOUNDARY *b) { return b == L ? 1 : 0; }) == 1;
}

/* Inserts one node's chain: 0 done or passed over; -2 monotone failure. */
static int insert_tedl(AG_FACE *face, AG_TEDL *node, int option, int *nfaces, int *status) {
  int how = 0;
  AG_FACE *F = tedl_face_of(face, *nfaces, node, &how);
  if (!F) return 0;
  bool mono_failed = false;
  AG_BOUNDARY *L = tedl_chain(F, node, &mono_failed, status);
  if (!L) return mono_failed ? -2 : 0;
  AG_BOUNDARY *R = ag_bnd_reverse_twin(L);
  if (!R) {
    ag_db_bnd(&L);
    return 0;
  }
  const bool sector = how != BY_VERTEX;
  AG_TEDGE *a = ag_face_te_ending_at2(F, L->te0, 0, sector);
  AG_TEDGE *b = ag_face_te_ending_at2(F, L->te0->prev, 1, sector);
  AG_TEDGE *own = L->te0;
  int made = 0;
  if (!a && !b) {
    if (L->btype == 1 || L->btype == 0) {
      AG_BOUNDARY *hole = L->btype == 1 ? L : R, *outer = L->btype == 1 ? R : L;
      made = ag_face_add_island_opt(F, hole, outer, option, status);
      if (made) {
        L = R = nullptr;
      }
    } else if (L->btype == -1) {
      ag_face_add_slit_loop(F, L, R);
    }
  } else if (a && b && a->owner != b->owner) {
    ag_bnd_bridge_loops(L, R, a, b);
  } else if (a && b) {
    made = ag_face_cut_loop_opt(how == BY_VERTEX ? 1 : 0, R, L, b, a, option, status);
  } else if (a) {
    AG_TEDGE *x = ag_face_te_ending_at2(F, L->te0, 0, 1);
    if (!(x && ag_bnd_insert_slit(L, R, x))) ag_face_add_slit_loop(F, L, R);
  } else {
    AG_TEDGE *x = ag_face_te_ending_at2(F, R->te0, 0, 1);
    if (!(x && ag_bnd_insert_slit(R, L, x))) ag_face_add_slit_loop(F, L, R);
  }
  if (made) {
    // F keeps the side along which the chain's edge-owning edge runs.
    AG_FACE *g = F->next;
    for (int k = 0; k < made && g && g != F; k++, g = g->next)
      if (own->owner && own->owner->owner == g) {
        ag_face_swap_contents(F, g);
        break;
      }
    *nfaces += made;
  }
  // Free the records the insertion emptied; a chain nothing took goes
  // with its reverse.
  if (R && !loop_of(F, R)) {
    if (R->te0) {
      ag_ring_each(R->te0, [](AG_TEDGE *t) {
        if (t->twin) t->twin->twin = nullptr;
        t->twin = nullptr;
        return 0;
      });
    }
    ag_db_bnd(&R);
  }
  if (L && !loop_of(F, L)) ag_db_bnd(&L);
  return 0;
}

int ag_face_split_segs(AG_FACE *face, double tol, AG_TEDL *ring, int option, int *nfaces,
                       int *cuts, int *status) {
  int nf = 0, nc = 0;
  if (nfaces) *nfaces = 0;
  if (cuts) *cuts = 0;
  if (!face || !ring) return -1;
  snap_pass1(ring, tol);
  snap_pass2(ring, tol);
  snap_pass3(ring, tol);
  AG_TEDL *n = ring;
  do {
    for (int end = 0; end < 2; end++)
      if (tedl_end_split(ring, end_ref(n, end)) != 0) return -1;
    n = n->next;
  } while (n && n != ring);
  pole_knots(face);
  n = ring;
  do {
    if (n->te) {
      const int r = insert_tedl(face, n, option, &nf, status);
      if (r == -2) {
        if (nfaces) *nfaces = nf;
        return -2;
      }
    }
    n = n->next;
  } while (n && n != ring);
  nc = ag_face_cut_pairs(face, nf);
  if (nfaces) *nfaces = nf;
  if (cuts) *cuts = nc;
  return nf == 0 && nc == 0 ? -1 : nf;
}

/* ------------------------------------------------------------------------
 * Splitting a face along a curve
 * ------------------------------------------------------------------------ */

/* Clips one crease-free pair to the face: 1 clipped; 0 the clip failed
 * (what it delivered is still appended). */
static int clip_pair(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, double eps, int keep,
                     AG_TEDL **ring) {
  int st = 0;
  ag_tedl_ring_append(ring, ag_x_crv_face(face, pcrv, crv, eps, keep, &st));
  return st == 0;
}

/* Cuts the pair (the caller's) at its first crease, clips the part
 * before it (which has no crease: the knots before the first were
 * examined) and goes on with the rest.  Each cut removes a knot, so the
 * walk ends. */
static int crease_pieces(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, double eps, int keep,
                         AG_TEDL **ring) {
  for (;;) {
    double t = 0;
    if (!ag_crv_crease_knot(crv, pcrv, face->srf, &t))
      return clip_pair(face, crv, pcrv, eps, keep, ring);
    AG_CURVE *c0 = nullptr, *p0 = nullptr;
    const int cut = ag_crv_pair_split(crv, pcrv, face->srf, t, &c0, &p0);
    const int ok = cut && clip_pair(face, c0, p0, eps, keep, ring);
    ag_db_crv(&c0);
    ag_db_crv(&p0);
    if (!ok) return 0;
  }
}

int ag_xff_crv_crease_split(AG_FACE *face, AG_CURVE **crv, AG_CURVE **pcrv, double eps, int keep,
                            AG_TEDL **ring) {
  AG_CURVE *c = crv ? *crv : nullptr, *p = pcrv ? *pcrv : nullptr;
  if (crv) *crv = nullptr;
  if (pcrv) *pcrv = nullptr;
  int ok = 0;
  if (face && face->srf && (c || p)) {
    // Only (u, v) is a parameter curve; further coordinates are dropped.
    while (p && p->dim > 2) ag_crv_drop_coord(p, p->dim - 1);
    ok = crease_pieces(face, c, p, eps, keep, ring);
  }
  ag_db_crv(&c);
  ag_db_crv(&p);
  return ok;
}

int ag_xff_split_faces(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, int option, double eps,
                       int keep, int *nfaces, int *cuts, int *status) {
  if (nfaces) *nfaces = 0;
  if (cuts) *cuts = 0;
  if (!face || (!crv && !pcrv)) return -1;
  // Separate pieces pair up spline by spline; otherwise the curves whole.
  const bool pieces = (crv && crv->form == -1) || (pcrv && pcrv->form == -1);
  if (pieces && crv && pcrv && crv->nbs != pcrv->nbs) return -1;
  const int npairs = pieces ? (crv ? crv->nbs : pcrv->nbs) : 1;
  const AG_SPLINE *bc = crv ? crv->bs0 : nullptr, *bp = pcrv ? pcrv->bs0 : nullptr;
  AG_TEDL *ring = nullptr;
  for (int k = 0; k < npairs; k++) {
    AG_CURVE *c = !crv ? nullptr : pieces ? ag_crv_from_bs_copy(bc) : ag_crv_copy(crv, nullptr);
    AG_CURVE *p = !pcrv ? nullptr : pieces ? ag_crv_from_bs_copy(bp) : ag_crv_copy(pcrv, nullptr);
    // A pair that cannot be copied is left out like one whose cut fails.
    if ((crv && !c) || (pcrv && !p)) {
      ag_db_crv(&c);
      ag_db_crv(&p);
    } else {
      ag_xff_crv_crease_split(face, &c, &p, eps, keep, &ring);
    }
    if (bc) bc = bc->next;
    if (bp) bp = bp->next;
  }
  if (!ring) return -1;
  const int r = ag_face_split_segs(face, eps, ring, option, nfaces, cuts, status);
  ag_db_tedl_ring(&ring);
  return r;
}

int ag_xff_split_faces_flag1(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, double eps, int keep,
                             int *nfaces, int *cuts, int *status) {
  return ag_xff_split_faces(face, crv, pcrv, 1, eps, keep, nfaces, cuts, status);
}
