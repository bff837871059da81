/* ag_xff_segs.cpp: segment nodes of a face/face set-up from the crossings
 * of each side's tedges with the other side's faces: the dispatch over the
 * kinds of crossing, the filing of the nodes of one crossing, the
 * transversal builders and the builder of tedges on collapsed sides. */
#include <math.h>

#include "ag_xff_segs_int.h"

/* ------------------------------------------------------------------------
 * Shared
 * ------------------------------------------------------------------------ */

int ag_xffs_emit(const AG_XFFS_AT *at, const AG_XFFS_RAY *rays, int n, AG_FFX_HOLDER *holder,
                 int *status) {
  if (n <= 0) return 0;
  double P[3], SuA[3], SvA[3], SuB[3], SvB[3], N[3];
  if (ag_eval_face_nrm(at->uvA[0], at->uvA[1], at->fA, P, SuA, SvA, N) < 0 ||
      ag_eval_face_nrm(at->uvB[0], at->uvB[1], at->fB, P, SuB, SvB, N) < 0) {
    ag_error_hook(AG_ERR_XFF_SEGS, AG_XFF_SEGS_ERR_EVAL, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return 1;
  }
  double duv[8][4];
  for (int i = 0; i < n && i < 8; i++) {
    if (ag_ssx_set_dir(rays[i].D, SuA, SvA, duv[i], status) != 0 ||
        ag_ssx_set_dir(rays[i].D, SuB, SvB, duv[i] + 2, status) != 0)
      return 1;
  }
  AG_FFSEG *made[8] = {nullptr};
  for (int i = 0; i < n && i < 8; i++) {
    const AG_XFFS_RAY &y = rays[i];
    made[i] = ag_bld_ffseg(nullptr, at->id0, at->id1, at->P, y.D, y.code, at->tan, at->uvA,
                           at->uvB, duv[i], duv[i] + 2, y.revA, y.revB, y.teA, y.teB, y.tA,
                           y.tB, y.onA, y.onB);
    if (!made[i] || !ag_ffx_pair_node(at->fA, at->fB, holder)) {
      for (int j = 0; j <= i; j++) ag_db_ffseg_ring(&made[j]);
      ag_error_hook(AG_ERR_XFF_SEGS, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
      return 1;
    }
  }
  /* The pair node exists now, so filing cannot fail. */
  for (int i = 0; i < n && i < 8; i++) ag_ffx_add_seg(at->fA, at->fB, made[i], holder);
  return 0;
}

int ag_xffs_vid(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2, AG_TEFX *list,
                int *counter) {
  int id = ag_tef_shared_id(te1, r1, te2, r2, list);
  if (id == 0) id = ++*counter;
  r1->vid = id;
  r2->vid = id;
  return id;
}

/* One id for the four records at a vertex: shared on A's side, else on
 * B's, else new. */
int ag_xffs_vid4(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2, AG_TEFX *listA,
              AG_TEDGE *o_in, AG_TEFXD *r_in, AG_TEDGE *o_out, AG_TEFXD *r_out,
              AG_TEFX *listB, int *counter) {
  int id = ag_tef_shared_id(te1, r1, te2, r2, listA);
  if (id == 0 && listB) id = ag_tef_shared_id(o_in, r_in, o_out, r_out, listB);
  if (id == 0) id = r_in->vid ? r_in->vid : r_out->vid;
  if (id == 0) id = ++*counter;
  r1->vid = r2->vid = r_in->vid = r_out->vid = id;
  return id;
}

namespace {

/* The unit normals and the intersection direction at a crossing:
 * D = unit(N_B x N_A).  1; 0 when a face is missing or the normals are
 * parallel; -1 when a face cannot be evaluated, reported to the error
 * hook (AG_ERR_XFF_SEGS, AG_XFF_SEGS_ERR_EVAL) on *status. */
int segs_frame(AG_FACE *fA, const double *uvA, AG_FACE *fB, const double *uvB, double *NA,
               double *NB, double *D, int *status) {
  double P[3];
  if (!fA || !fB || !uvA || !uvB) return 0;
  if (ag_eval_face_nrm(uvA[0], uvA[1], fA, P, nullptr, nullptr, NA) < 0 ||
      ag_eval_face_nrm(uvB[0], uvB[1], fB, P, nullptr, nullptr, NB) < 0) {
    ag_error_hook(AG_ERR_XFF_SEGS, AG_XFF_SEGS_ERR_EVAL, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return -1;
  }
  return ag_v_unit_normal(NB, NA, D) == 0;
}

void segs_ray(AG_XFFS_RAY &y, int code, const double *D, AG_TEDGE *teA, double tA,
              AG_TEDGE *teB, double tB, int sA, int sB, const AG_FACE *fA, const AG_FACE *fB) {
  y.code = code;
  ag_v_copy(D, y.D, 3);
  y.teA = teA;
  y.tA = teA ? tA : 0.0;
  y.teB = teB;
  y.tB = teB ? tB : 0.0;
  y.onA = sA;
  y.onB = sB;
  y.revA = ag_xffs_revA(fA, sA);
  y.revB = ag_xffs_revB(fB, sB);
}

/* The sides of te served: te, then its twin when both is set or the twin
 * lies on te's face.  Their number. */
int segs_sides(AG_TEDGE *te, int both, AG_TEDGE *out[2]) {
  out[0] = te;
  if (te->twin && (both || ag_te_face(te->twin) == ag_te_face(te))) {
    out[1] = te->twin;
    return 2;
  }
  return 1;
}

/* Both sides of te when it has a twin. */
int segs_sides_all(AG_TEDGE *te, AG_TEDGE *out[2]) { return segs_sides(te, 1, out); }

/* The ray triples of one face at the crossing, in the order of the face
 * pair: side 0 for a tedge of face A, 1 for face B.  0 decided (maybe no
 * rays); 1 this face gives no rays (a failed boundary-sense test); -1
 * the status was set. */
int segs_case(int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
              const double *Nown, const double *Nother, int *F1, int *F2, int *status) {
  const int before = *status;
  if (ag_tef_vtx_case(side, te1, r1, te2, r2, Nown, Nother, F1, F2, status) == 0) return 0;
  return *status != before && *status != 0 ? -1 : 1;
}

/* The mean of two points into both records, and the copy into a third. */
void segs_average(AG_TEFXD *a, AG_TEFXD *b, AG_TEFXD *c) {
  double M[3];
  for (int i = 0; i < 3; i++) M[i] = 0.5 * (a->P[i] + b->P[i]);
  ag_v_copy(M, a->P, 3);
  ag_v_copy(M, b->P, 3);
  if (c) ag_v_copy(M, c->P, 3);
}

/* The tedges at a vertex of the other face that the crossing point x
 * lies at: o_in ends there, o_out starts there in the face's sense.  With
 * ring set the plain ring neighbours are used (the successor or
 * predecessor by the face's flipnorm), otherwise the neighbours with an
 * edge. */
void segs_vertex_tedges(const AG_TEFXD_PT *x, int ring, AG_TEDGE **o_in, AG_TEDGE **o_out) {
  AG_TEDGE *o = x->bte;
  AG_FACE *f = ag_te_face(o);
  const int flip = f && f->flipnorm;
  if (!ag_te_t_near_end(x->bt, o)) {
    *o_out = o;
    *o_in = ring ? (flip ? o->next : o->prev) : ag_te_prev_edge(o);
  } else {
    *o_in = o;
    *o_out = ring ? (flip ? o->prev : o->next) : ag_te_next_edge(o);
  }
}

}  // namespace

/* ------------------------------------------------------------------------
 * A tedge inside the other face
 * ------------------------------------------------------------------------ */

namespace {

/* The rays of one face (side which: 0 A, 1 B) alone where its boundary
 * te -> next (records r, r_next; next = te, r_next = r inside a tedge)
 * crosses the other face transversally.  The id is r's own (or a new
 * one) with own_id set, else the one shared at the vertex.  1 when the
 * caller stops (a face that cannot be evaluated, parallel normals, a
 * missing crossing point or a set status); 0 otherwise. */
int segs_own(int which, AG_TEDGE *te, AG_TEFXD *r, AG_TEDGE *next, AG_TEFXD *r_next,
             AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int own_id, int *status) {
  AG_TEFXD_PT *x = r ? r->cur : nullptr;
  if (!te || !next || !r_next || !x || !x->face) return 1;
  AG_FACE *own = ag_te_face(te), *other = x->face;
  if (r_next != r) {
    AG_TEFXD_PT *xn = ag_tef_face_entry(other, x->uv, r_next);
    if (!xn) return 1;
    r_next->cur = xn;
  }
  AG_FACE *fA = which == 0 ? own : other, *fB = which == 0 ? other : own;
  const double *uvOwn = ag_xffs_uv_of(r, te);
  const double *uvA = which == 0 ? uvOwn : x->uv, *uvB = which == 0 ? x->uv : uvOwn;
  double NA[3], NB[3], D[3];
  if (segs_frame(fA, uvA, fB, uvB, NA, NB, D, status) <= 0) return 1;
  int F1[3], F2[3];
  const int rc = which == 0 ? segs_case(0, te, r, next, r_next, NA, NB, F1, F2, status)
                            : segs_case(1, te, r, next, r_next, NB, NA, F1, F2, status);
  if (rc < 0) return 1;
  if (rc > 0 || (!F1[AG_RAY_PRESENT] && !F2[AG_RAY_PRESENT])) return 0;
  int id;
  if (own_id) {
    if (r->vid == 0) r->vid = ++*counter;
    id = r->vid;
  } else {
    id = ag_xffs_vid(te, r, next, r_next, list, counter);
  }
  AG_XFFS_AT at;
  ag_xffs_at(at, fA, fB, id, id, r->P, 0, uvA, uvB);
  AG_XFFS_RAY rays[2];
  int n = 0;
  for (int k = 0; k < 2; k++) {
    const int *F = k == 0 ? F1 : F2;
    if (!F[AG_RAY_PRESENT]) continue;
    AG_TEDGE *t = k == 0 ? te : next;
    const double tt = k == 0 ? r->t : r_next->t;
    AG_TEDGE *on = F[AG_RAY_ON_TEDGE] ? t : nullptr;
    /* Face A's first ray ends here (+2); B's first ray is A's second. */
    const int code = (k == 0) == (which == 0) ? 2 : -2;
    if (which == 0)
      segs_ray(rays[n++], code, D, on, tt, nullptr, 0.0, F[AG_RAY_SIDE], 0, fA, fB);
    else
      segs_ray(rays[n++], code, D, nullptr, 0.0, on, tt, 0, F[AG_RAY_SIDE], fA, fB);
  }
  return ag_xffs_emit(&at, rays, n, holder, status) != 0 && *status ? 1 : 0;
}

/* One tedge's crossing inside the other face: the side faces of
 * a tedge of side `which` (0: face A's tedge, 1: face B's). */
void segs_face_one(int which, AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *list, int *counter,
                   AG_FFX_HOLDER *holder, int *status) {
  AG_TEFXD_PT *x = r ? r->cur : nullptr;
  if (!te || !x || !x->face) return;
  AG_TEDGE *sides[2];
  const int ns = segs_sides_all(te, sides);
  for (int i = 0; i < ns; i++) {
    AG_TEDGE *tei = sides[i];
    const int c = ag_xffs_tan(x, ag_xffs_side(tei));
    if (c == 1 || c == -1) {
      if (which == 0)
        ag_tef_seg_turn_a(tei, r, tei, r, list, counter, holder, status);
      else
        ag_tef_seg_turn_b(tei, r, tei, r, list, counter, holder, status);
      if (*status) return;
      continue;
    }
    if (c != 0) return;
    if (segs_own(which, tei, r, tei, r, list, counter, holder, 1, status)) return;
  }
}

}  // namespace

void ag_tef_seg_face_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, int *counter,
                       AG_FFX_HOLDER *holder, int *status) {
  segs_face_one(0, te, r, listA, counter, holder, status);
}

void ag_tef_seg_face_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listB, int *counter,
                       AG_FFX_HOLDER *holder, int *status) {
  segs_face_one(1, te, r, listB, counter, holder, status);
}

/* ------------------------------------------------------------------------
 * Tedges of both faces at the point
 * ------------------------------------------------------------------------ */

namespace {

/* The decision at a crossing where A's boundary te1 -> te2 (records r1,
 * r2) meets B's o_in -> o_out (r_in, r_out). */
struct SegsPair {
  AG_FACE *fA, *fB;
  double D[3];
  int a1[3], a2[3], b1[3], b2[3];
  bool first, second;
};

/* Both faces' triples and the rays both accept: 1 when a ray exists. */
int segs_pair_decide(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2, AG_TEDGE *o_in,
                     AG_TEFXD *r_in, AG_TEDGE *o_out, AG_TEFXD *r_out, const double *uvA,
                     const double *uvB, SegsPair &sp, int *status) {
  sp.fA = ag_te_face(te1);
  sp.fB = ag_te_face(o_in);
  double NA[3], NB[3];
  if (segs_frame(sp.fA, uvA, sp.fB, uvB, NA, NB, sp.D, status) <= 0) return 0;
  if (segs_case(0, te1, r1, te2, r2, NA, NB, sp.a1, sp.a2, status) != 0) return 0;
  if (segs_case(1, o_in, r_in, o_out, r_out, NB, NA, sp.b1, sp.b2, status) != 0) return 0;
  sp.first = sp.a1[AG_RAY_PRESENT] && sp.b2[AG_RAY_PRESENT];
  sp.second = sp.a2[AG_RAY_PRESENT] && sp.b1[AG_RAY_PRESENT];
  return sp.first || sp.second;
}

/* The nodes of the accepted rays: the first along te1 / o_out, the second
 * along te2 / o_in. */
void segs_pair_emit(const SegsPair &sp, const double *P, int id0, int id1, const double *uvA,
                    const double *uvB, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2,
                    AG_TEFXD *r2, AG_TEDGE *o_in, AG_TEFXD *r_in, AG_TEDGE *o_out,
                    AG_TEFXD *r_out, AG_FFX_HOLDER *holder, int *status) {
  AG_XFFS_AT at;
  ag_xffs_at(at, sp.fA, sp.fB, id0, id1, P, 0, uvA, uvB);
  AG_XFFS_RAY rays[2];
  int n = 0;
  if (sp.first)
    segs_ray(rays[n++], 2, sp.D, te1, r1->t, o_out, r_out->t, sp.a1[AG_RAY_SIDE],
             sp.b2[AG_RAY_SIDE], sp.fA, sp.fB);
  if (sp.second)
    segs_ray(rays[n++], -2, sp.D, te2, r2->t, o_in, r_in->t, sp.a2[AG_RAY_SIDE],
             sp.b1[AG_RAY_SIDE], sp.fA, sp.fB);
  ag_xffs_emit(&at, rays, n, holder, status);
}

}  // namespace

void ag_tef_seg_edge_edge(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, AG_TEDGE *o2,
                          AG_TEFXD *r2, int *counter, AG_FFX_HOLDER *holder, int both,
                          int *status) {
  if (!te || !r || !o2 || !r2) return;
  AG_TEDGE *si[2], *sj[2];
  const int ni = segs_sides(te, both, si), nj = segs_sides(o2, both, sj);
  for (int i = 0; i < ni; i++)
    for (int j = 0; j < nj; j++) {
      AG_TEDGE *tei = si[i], *oj = sj[j];
      AG_TEFXD_PT *xr = ag_tef_face_entry(ag_te_face(oj), ag_xffs_uv_of(r2, oj), r);
      AG_TEFXD_PT *xr2 = ag_tef_face_entry(ag_te_face(tei), ag_xffs_uv_of(r, tei), r2);
      if (!xr || !xr2) return;
      r->cur = xr;
      r2->cur = xr2;
      const int c = ag_xffs_tan(xr, ag_xffs_side(tei));
      if (c != ag_xffs_tan(xr2, ag_xffs_side(oj))) return;
      if (c == 1 || c == -1) {
        ag_tef_seg_turn_ab(tei, r, tei, r, listA, oj, r2, oj, r2, counter, holder, status);
      } else if (c != 0) {
        ag_tef_seg_other_ab(tei, r, tei, r, listA, oj, r2, oj, r2, counter, holder, status);
      } else {
        const double *uvA = ag_xffs_uv_of(r, tei), *uvB = ag_xffs_uv_of(r2, oj);
        SegsPair sp;
        if (segs_pair_decide(tei, r, tei, r, oj, r2, oj, r2, uvA, uvB, sp, status)) {
          segs_average(r, r2, nullptr);
          int id = ag_tef_shared_id(tei, r, oj, r2, listA);
          if (id == 0) id = ++*counter;
          r->vid = r2->vid = id;
          segs_pair_emit(sp, r->P, id, id, uvA, uvB, tei, r, tei, r, oj, r2, oj, r2, holder,
                         status);
        }
      }
      if (*status) return;
    }
}

namespace {

/* A tedge of one face (side `which`: 0 A, 1 B) crossed inside at a vertex
 * of the other face. */
void segs_edge_vtx(int which, AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *own, AG_TEFX *other,
                   int *counter, AG_FFX_HOLDER *holder, int both, int *status) {
  if (!te || !r || !r->pts) return;
  AG_TEFXD_PT *x0 = r->pts, *x = x0;
  do {
    if (x->bte) {
      r->cur = x;
      AG_TEDGE *o_in, *o_out;
      segs_vertex_tedges(x, 1, &o_in, &o_out);
      AG_TEFXD *r_in = o_in ? ag_tef_edge_seg(0, o_in, other) : nullptr;
      AG_TEFXD *r_out = o_out ? ag_tef_edge_seg(1, o_out, other) : nullptr;
      if (!r_in || !r_out) return;
      AG_TEDGE *sides[2];
      const int ns = segs_sides(te, both, sides);
      bool averaged = false;
      for (int i = 0; i < ns; i++) {
        AG_TEDGE *tei = sides[i];
        const double *uvOwn = ag_xffs_uv_of(r, tei);
        AG_TEFXD_PT *xi = ag_tef_face_entry(ag_te_face(tei), uvOwn, r_in);
        AG_TEFXD_PT *xo = ag_tef_face_entry(ag_te_face(tei), uvOwn, r_out);
        if (!xi || !xo) return;
        r_in->cur = xi;
        r_out->cur = xo;
        if (!averaged) {
          segs_average(r, r_in, r_out);
          averaged = true;
        }
        const int c = ag_xffs_tan(x, ag_xffs_side(tei));
        /* The boundaries in the order of the face pair. */
        AG_TEDGE *a1 = which == 0 ? tei : o_in, *a2 = which == 0 ? tei : o_out;
        AG_TEFXD *ra1 = which == 0 ? r : r_in, *ra2 = which == 0 ? r : r_out;
        AG_TEDGE *b1 = which == 0 ? o_in : tei, *b2 = which == 0 ? o_out : tei;
        AG_TEFXD *rb1 = which == 0 ? r_in : r, *rb2 = which == 0 ? r_out : r;
        AG_TEFX *listA = which == 0 ? own : other;
        if (c == 1 || c == -1) {
          ag_tef_seg_turn_ab(a1, ra1, a2, ra2, listA, b1, rb1, b2, rb2, counter, holder,
                             status);
        } else if (c != 0) {
          ag_tef_seg_other_ab(a1, ra1, a2, ra2, listA, b1, rb1, b2, rb2, counter, holder,
                              status);
        } else {
          const double *uvA = ag_xffs_uv_of(ra1, a1), *uvB = ag_xffs_uv_of(rb1, b1);
          SegsPair sp;
          if (segs_pair_decide(a1, ra1, a2, ra2, b1, rb1, b2, rb2, uvA, uvB, sp, status)) {
            /* r keeps its id or takes a new one; the vertex records keep
             * theirs or take r_in's (r's when r_in has none). */
            if (r->vid == 0) r->vid = ++*counter;
            if (r_in->vid == 0) r_in->vid = r->vid;
            if (r_out->vid == 0) r_out->vid = r_in->vid;
            const int id0 = which == 0 ? r->vid : r_in->vid;
            const int id1 = which == 0 ? r_in->vid : r->vid;
            segs_pair_emit(sp, r->P, id0, id1, uvA, uvB, a1, ra1, a2, ra2, b1, rb1, b2, rb2,
                           holder, status);
          }
        }
        if (*status) return;
      }
    }
    x = x->next;
  } while (x && x != x0);
}

}  // namespace

void ag_tef_seg_edge_vtx_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, AG_TEFX *listB,
                           int *counter, AG_FFX_HOLDER *holder, int both, int *status) {
  segs_edge_vtx(0, te, r, listA, listB, counter, holder, both, status);
}

void ag_tef_seg_edge_vtx_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listB, AG_TEFX *listA,
                           int *counter, AG_FFX_HOLDER *holder, int both, int *status) {
  segs_edge_vtx(1, te, r, listB, listA, counter, holder, both, status);
}

/* ------------------------------------------------------------------------
 * A vertex inside the other face
 * ------------------------------------------------------------------------ */

namespace {

void segs_vtx_in(int which, AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *list, int *counter,
                 AG_FFX_HOLDER *holder, int both, int *status) {
  AG_TEFXD_PT *x = r ? r->cur : nullptr;
  if (!te || !x) return;
  AG_TEDGE *sides[2];
  const int ns = segs_sides(te, both, sides);
  for (int i = 0; i < ns; i++) {
    AG_TEDGE *tei = sides[i];
    if (!ag_te_t_near_end(r->t, tei)) continue;
    AG_TEDGE *next = ag_te_next_edge(tei);
    AG_TEFXD *r_next = next ? ag_tef_edge_seg(1, next, list) : nullptr;
    if (!r_next) return;
    AG_FACE *f = ag_te_face(tei);
    const double *uv = ag_xffs_uv_of(r, tei);
    if (!f || ag_srf_pole_code(f->srf, uv[0], uv[1]) != 0) return;
    const int c = ag_xffs_tan(x, ag_xffs_side(tei));
    if (c == 0)
      segs_own(which, tei, r, next, r_next, list, counter, holder, 0, status);
    else if ((c == 1 || c == -1) && which == 0)
      ag_tef_seg_turn_a(tei, r, next, r_next, list, counter, holder, status);
    else if (c == 1 || c == -1)
      ag_tef_seg_turn_b(tei, r, next, r_next, list, counter, holder, status);
    else if (which == 0)
      ag_tef_seg_vtx_other(tei, r, next, r_next, list, counter, holder, status);
    return;
  }
}

}  // namespace

void ag_tef_seg_vtx_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEDGE *next, AG_TEFXD *r_next,
                      AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status) {
  segs_own(0, te, r, next, r_next, list, counter, holder, 0, status);
}

void ag_tef_seg_vtx_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEDGE *next, AG_TEFXD *r_next,
                      AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status) {
  segs_own(1, te, r, next, r_next, list, counter, holder, 0, status);
}

void ag_tef_vtx_in_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, int *counter,
                     AG_FFX_HOLDER *holder, int both, int *status) {
  segs_vtx_in(0, te, r, listA, counter, holder, both, status);
}

void ag_tef_vtx_in_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listB, int *counter,
                     AG_FFX_HOLDER *holder, int both, int *status) {
  segs_vtx_in(1, te, r, listB, counter, holder, both, status);
}

/* ------------------------------------------------------------------------
 * Two vertices meeting
 * ------------------------------------------------------------------------ */

void ag_tef_seg_pair(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, AG_TEFX *listB, int *counter,
                     AG_FFX_HOLDER *holder, int both, int *status) {
  if (!te || !r || !r->pts) return;
  AG_TEDGE *sides[2], *tei = nullptr;
  const int ns = segs_sides(te, both, sides);
  for (int i = 0; i < ns && !tei; i++)
    if (ag_te_t_near_end(r->t, sides[i])) tei = sides[i];
  if (!tei) return;
  AG_TEDGE *next = ag_te_next_edge(tei);
  AG_TEFXD *r_next = next ? ag_tef_edge_seg(1, next, listA) : nullptr;
  if (!r_next) return;
  const double *uvA = ag_xffs_uv_of(r, tei);
  AG_FACE *fA = ag_te_face(tei);
  AG_TEFXD_PT *x0 = r->pts, *x = x0;
  bool averaged = false;
  do {
    if (x->bte) {
      r->cur = x;
      AG_TEDGE *o_in, *o_out;
      segs_vertex_tedges(x, 0, &o_in, &o_out);
      AG_TEFXD *r_in = o_in ? ag_tef_edge_seg(0, o_in, listB) : nullptr;
      AG_TEFXD *r_out = o_out ? ag_tef_edge_seg(1, o_out, listB) : nullptr;
      if (!r_in || !r_out) return;
      AG_TEFXD_PT *xi = ag_tef_face_entry(fA, uvA, r_in);
      AG_TEFXD_PT *xo = ag_tef_face_entry(fA, uvA, r_out);
      const double *uvB = ag_xffs_uv_of(r_in, o_in);
      AG_TEFXD_PT *xn = ag_tef_face_entry(ag_te_face(o_in), uvB, r_next);
      if (!xi || !xo || !xn) return;
      r_in->cur = xi;
      r_out->cur = xo;
      r_next->cur = xn;
      if (!averaged) {
        segs_average(r, r_in, r_out);
        averaged = true;
      }
      const int c = ag_xffs_tan(x, ag_xffs_side(tei));
      if (c == 1 || c == -1) {
        ag_tef_seg_turn_ab(tei, r, next, r_next, listA, o_in, r_in, o_out, r_out, counter,
                           holder, status);
      } else if (c != 0) {
        ag_tef_seg_other_ab(tei, r, next, r_next, listA, o_in, r_in, o_out, r_out, counter,
                            holder, status);
      } else {
        SegsPair sp;
        if (segs_pair_decide(tei, r, next, r_next, o_in, r_in, o_out, r_out, uvA, uvB, sp,
                             status)) {
          const int id = ag_xffs_vid4(tei, r, next, r_next, listA, o_in, r_in, o_out, r_out,
                                   listB, counter);
          segs_pair_emit(sp, r->P, id, id, uvA, uvB, tei, r, next, r_next, o_in, r_in, o_out,
                         r_out, holder, status);
        }
      }
      if (*status) return;
    }
    x = x->next;
  } while (x && x != x0);
}

/* ------------------------------------------------------------------------
 * Tedges without a 3D edge (on a collapsed side)
 * ------------------------------------------------------------------------ */

namespace {

/* Start (end 0) or end (end 1) point and tangent of a parameter curve. */
int segs_pcurve_end(AG_CURVE *pc, int end, double *uv, double *T) {
  double d[2];
  if (!pc || ag_crv_domain(pc, d) != 0) return 0;
  double P[3], D1[3];
  const int rc = end ? ag_eval1_1_left(d[1], pc, P, D1) : ag_eval1_1(d[0], pc, P, D1);
  if (rc < 0) return 0;
  if (uv) {
    uv[0] = P[0];
    uv[1] = P[1];
  }
  if (T) {
    T[0] = D1[0];
    T[1] = D1[1];
  }
  return 1;
}

/* The end position of a pole branch at own parameter point uv with
 * parameter direction d on te: -1 / +1 at te's start / end, where the
 * branch runs into the face beside the neighbour's boundary; -2 / 2 at an
 * end where it does not (skipped); 0 elsewhere. */
int segs_sing_end(AG_TEDGE *te, const double *uv, const double *d, int flipped) {
  double S[2], E[2], T[2];
  if (!segs_pcurve_end(te->pedge, 0, S, nullptr) || !segs_pcurve_end(te->pedge, 1, E, nullptr))
    return 0;
  const double d3[3] = {d[0], d[1], 0};
  if (ag_v_eq_rel(uv, S, 2)) {
    if (!segs_pcurve_end(te->prev ? te->prev->pedge : nullptr, 1, nullptr, T)) return 0;
    const double T3[3] = {T[0], T[1], 0};
    const int p = ag_v_parallel(T3, d3, 3);
    if (p == -1) return flipped ? -1 : -2;
    if (p == 1) return flipped ? -2 : -1;
    if (p == 0)
      return (d[0] * T[0] + d[1] * T[1]) * (T[0] * d[1] - T[1] * d[0]) >= 0 ? -2 : 0;
    return 0;
  }
  if (ag_v_eq_rel(uv, E, 2)) {
    if (!segs_pcurve_end(te->next ? te->next->pedge : nullptr, 0, nullptr, T)) return 0;
    const double T3[3] = {T[0], T[1], 0};
    const int p = ag_v_parallel(T3, d3, 3);
    if (p == -1) return flipped ? 1 : 2;
    if (p == 1) return flipped ? 2 : 1;
    if (p == 0)
      return (d[0] * T[0] + d[1] * T[1]) * (T[0] * d[1] - T[1] * d[0]) <= 0 ? -2 : 0;
    return 0;
  }
  return 0;
}

/* 1 when the crossing point x lies within the distance tolerance of a
 * collapsed side of its face's surface (a pole). */
int segs_at_pole(const AG_TEFXD_PT *x) {
  int flags[4];
  return x->face && ag_ffx_pole_sides_near(x->face->srf, x->uv, flags);
}

/* 1 when the other face's tedge o holds a record at P whose crossings
 * all lie inside the own face (no boundary tedge named): the pole of a
 * collapsed side lying on o is then served from o's record, which meets
 * the own face at an interior point of o. */
int segs_sing_served(AG_TEDGE *o, const double *P, AG_TEFX *other) {
  AG_TEDGE *key = o->edge || !o->twin ? o : o->twin;
  AG_TEFX_NODE *n = other ? ag_tef_ring_find(key, other) : nullptr;
  if (!n || n->te != key || !n->xd) return 0;
  AG_TEFXD *r0 = n->xd, *r = r0;
  do {
    if (ag_v_dist(r->P, P, 3) < AG_XSS_TOL && ag_te_t_inside(r->t, key) == 0) {
      AG_TEFXD_PT *x0 = r->pts, *x = x0;
      if (!x) return 0;
      do {
        // A crossing named at the pole on one of the own face's tedges
        // with an edge is the pole itself, taken as that edge's end (a
        // point within the tolerance of a sphere's pole inverts onto its
        // seam); the edge crossing at the end is served there.
        if (x->bte && !(ag_te_edge(x->bte) && segs_at_pole(x))) return 0;
        x = x->next;
      } while (x && x != x0);
      return 1;
    }
    r = r->next;
  } while (r && r != r0);
  return 0;
}

}  // namespace

int ag_tef_seg_sing(int s, AG_TEFX_NODE *node, int *counter, AG_TEFX *own, AG_TEFX *other,
                    AG_FFX_HOLDER *holder) {
  if (s != 1 && s != -1) return 1;
  if (!node || !node->te || !node->xd) return 0;
  AG_TEDGE *te = node->te;
  AG_FACE *fo = ag_te_face(te);
  if (!fo) return 0;
  AG_TEDGE *prev = te->prev, *next = te->next;
  AG_TEDGE *pe = ag_te_prev_edge(te), *ne = ag_te_next_edge(te);
  const int g = ag_tef_shared_id(pe, pe ? ag_tef_edge_seg(0, pe, own) : nullptr, ne,
                                 ne ? ag_tef_edge_seg(1, ne, own) : nullptr, own);
  AG_TEFXD *r0 = node->xd, *r = r0;
  const AG_XSS_SING *last = nullptr;
  do {
    const AG_XSS_SING *q = r->sing;
    if (!q) return 2;
    if (q->kind != 1) return 3;
    AG_TEFXD_PT *x0 = r->pts, *x = x0;
    if (!x) return 2;
    int served = 0;
    do {
      if (x->bte) {
        if (!segs_sing_served(x->bte, r->P, other)) return 4;
        served = 1;
      }
      x = x->next;
    } while (x && x != x0);
    if (served) {
      r = r->next;
      continue;
    }
    x = r->cur ? r->cur : r->pts;
    if (x->tanA != 0) return 5;
    if (last && ag_v_eq_rel(last->uvA, q->uvA, 2) && ag_v_eq_rel(last->uvB, q->uvB, 2) &&
        ag_v_parallel(last->duvA, q->duvA, 2) != 0 && ag_v_parallel(last->duvB, q->duvB, 2) != 0) {
      r = r->next;
      continue;
    }
    last = q;
    AG_FACE *fx = x->face;
    if (!fx) return 2;
    int k = q->cross;
    if (k == 0) return 9;
    if (fo->flipnorm) k = -k;
    if (fx->flipnorm) k = -k;
    double T[3], dA[2], dB[2];
    const double sg = k < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; i++) T[i] = sg * q->T[i];
    for (int i = 0; i < 2; i++) {
      dA[i] = sg * q->duvA[i];
      dB[i] = sg * q->duvB[i];
    }
    const int e = segs_sing_end(te, q->uvA, dA, fo->flipnorm);
    if (e == -2 || e == 2) {
      r = r->next;
      continue;
    }
    AG_TEFXD *nrec = nullptr;
    AG_TEDGE *nb = e == -1 ? prev : (e == 1 ? next : nullptr);
    double tNb = r->t;
    if (nb) {
      AG_TEFX_NODE *nn = ag_tef_ring_find(nb, own);
      AG_TEDGE *key = nb->edge ? nb : nb->twin;
      if (!nn || !key || nn->te != key) return 6;
      const int w = key == nb ? 0 : 1;
      int sense = w ? e : -e;
      if (key->revedge) sense = -sense;
      if (!nn->xd) return 7;
      nrec = sense > 0 ? nn->xd->prev : nn->xd;
      if (!ag_v_eq_rel(nrec->P, r->P, 3) || !ag_v_eq_rel(ag_xffs_uv(nrec, w), q->uvA, 2))
        return 7;
      double d[2];
      AG_CURVE *ke = ag_te_edge(key);
      if (!ke || ag_crv_domain(ke, d) != 0) return 7;
      if (e == -1)
        tNb = nb->revedge ? d[0] : d[1];
      else
        tNb = nb->revedge ? d[1] : d[0];
    }
    const int id = g ? g : ++*counter;
    r->vid = id;
    if (nrec) nrec->vid = id;
    const int qf = e == -1 ? (k > 0) : (e == 1 ? (k < 0) : fo->flipnorm != 0);
    const int on = e == 0 ? 0 : (qf ? -1 : 1);
    AG_TEDGE *teOn = nb ? nb : te;
    AG_FFSEG *seg;
    if (s == 1) {
      seg = ag_bld_ffseg(nullptr, id, id, r->P, T, k > 0 ? -3 : 3, 0, q->uvA, q->uvB, dA, dB,
                         qf, fx->flipnorm == 0, teOn, nullptr, tNb, 0.0, on, 0);
    } else {
      double mT[3], mA[2] = {-dA[0], -dA[1]}, mB[2] = {-dB[0], -dB[1]};
      ag_v_neg(T, mT, 3);
      seg = ag_bld_ffseg(nullptr, id, id, r->P, mT, k > 0 ? 3 : -3, 0, q->uvB, q->uvA, mB, mA,
                         fx->flipnorm != 0, 1 - qf, nullptr, teOn, 0.0, tNb, 0, -on);
    }
    if (!seg) return 8;
    AG_FACE *fA = s == 1 ? fo : fx, *fB = s == 1 ? fx : fo;
    if (!ag_ffx_add_seg(fA, fB, seg, holder)) {
      ag_db_ffseg_ring(&seg);
      return 8;
    }
    r = r->next;
  } while (r && r != r0);
  return 0;
}

/* ------------------------------------------------------------------------
 * Dispatch
 * ------------------------------------------------------------------------ */

namespace {

struct SegsRun {
  AG_TEFX *own, *other;
  int *counter;
  AG_FFX_HOLDER *holder;
  int both;
  AG_XFF_SEGS_FAIL fail;
};

void segs_mark(SegsRun &run, int kase, int status) {
  run.fail.kase = kase;
  run.fail.status = status;
  run.fail.count++;
}

/* The case and builder of one record of list side (0 A, 1 B). */
void segs_record(SegsRun &run, int side, AG_TEDGE *te, AG_TEFXD *r) {
  AG_TEFXD_PT *x = r->cur;
  if (!x) return;
  AG_TEDGE *o = x->bte;
  const int pos = ag_te_t_inside(r->t, te);
  int status = 0, kase = 0;
  if (pos == 0 && o) {
    if (ag_te_t_inside(x->bt, o) != 0) {
      kase = AG_XFF_CASE_EDGE_VTX;
      if (side == 0)
        ag_tef_seg_edge_vtx_a(te, r, run.own, run.other, run.counter, run.holder, run.both,
                              &status);
      else
        ag_tef_seg_edge_vtx_b(te, r, run.own, run.other, run.counter, run.holder, run.both,
                              &status);
    } else if (AG_TEFXD *r2 = ag_tef_edge_rec(te, r, run.other)) {
      // Served from A's record; where A's record did not find this one
      // (its parameter on this tedge a little off: two edges passing
      // within the tolerance) A served it alone, and this record takes
      // its vertex id, so that both tedges are split at the one vertex.
      if (side == 1 && r->vid == 0 && r2->vid != 0) r->vid = r2->vid;
      if (side == 0) {
        kase = AG_XFF_CASE_EDGE_EDGE;
        // The other face's own tedge at the point, not the twin holding
        // the edge: that twin may lie on a face outside the pair.  So may
        // te: a tedge without an edge is filed under its twin, and the
        // other record then names the tedge whose face it met.
        AG_TEDGE *own = r2->pts && r2->pts->bte == te->twin ? te->twin : te;
        ag_tef_seg_edge_edge(own, r, run.own, o, r2, run.counter, run.holder, run.both,
                             &status);
      }
    } else if (x->dist > -AG_XFF_SEGS_CLOSE * ag_mach_eps || (ag_te_edge(o) && segs_at_pole(x))) {
      // A crossing named on an edge of the other face within the
      // tolerance of its pole is the pole itself, inside that face (the
      // pole's own records are served from this one, segs_sing_served),
      // whichever side of the edge its closeness fell by rounding.
      kase = AG_XFF_CASE_FACE;
      if (side == 0)
        ag_tef_seg_face_a(te, r, run.own, run.counter, run.holder, &status);
      else
        ag_tef_seg_face_b(te, r, run.own, run.counter, run.holder, &status);
    }
  } else if (pos == 0) {
    kase = AG_XFF_CASE_FACE;
    if (side == 0)
      ag_tef_seg_face_a(te, r, run.own, run.counter, run.holder, &status);
    else
      ag_tef_seg_face_b(te, r, run.own, run.counter, run.holder, &status);
  } else if (!o) {
    kase = AG_XFF_CASE_VTX_IN;
    if (side == 0)
      ag_tef_vtx_in_a(te, r, run.own, run.counter, run.holder, run.both, &status);
    else
      ag_tef_vtx_in_b(te, r, run.own, run.counter, run.holder, run.both, &status);
  } else if (side == 0 && ag_te_t_inside(x->bt, o) != 0) {
    kase = AG_XFF_CASE_PAIR;
    ag_tef_seg_pair(te, r, run.own, run.other, run.counter, run.holder, run.both, &status);
  }
  if (status != 0) segs_mark(run, kase, status);
}

/* Every node of one list; 99 on a stop. */
int segs_list(SegsRun &run, int side) {
  if (!run.own || !run.own->first) return 0;
  AG_TEFX_NODE *n0 = run.own->first, *n = n0;
  do {
    AG_TEDGE *te = n->te;
    if (te && !ag_te_edge(te)) {
      const int rc = ag_tef_seg_sing(side == 0 ? 1 : -1, n, run.counter, run.own, run.other,
                                     run.holder);
      if (rc != 0) segs_mark(run, AG_XFF_CASE_SING, rc);
    } else if (te && n->xd) {
      AG_TEFXD *r0 = n->xd, *r = r0;
      do {
        AG_TEFXD *nx = r->next;
        segs_record(run, side, te, r);
        if (!ag_tick(AG_XFF_SEGS_TICK)) return 99;
        r = nx;
      } while (r && r != r0);
    }
    n = n->next;
  } while (n && n != n0);
  return 0;
}

}  // namespace

int ag_xff_segs_ex(AG_TEFX *listA, AG_TEFX *listB, int *counter, AG_FFX_HOLDER *holder,
                   int both, AG_XFF_SEGS_FAIL *fail) {
  SegsRun run = {listA, listB, counter, holder, both, {0, 0, 0}};
  int rc = 0;
  if (counter && holder) {
    rc = segs_list(run, 0);
    if (rc == 0) {
      run.own = listB;
      run.other = listA;
      rc = segs_list(run, 1);
    }
    if (rc == 0) ag_ffseg_avg_ends(holder);
  }
  if (fail) *fail = run.fail;
  return rc ? rc : run.fail.kase;
}

int ag_xff_segs(AG_TEFX *listA, AG_TEFX *listB, int *counter, AG_FFX_HOLDER *holder,
                int both) {
  return ag_xff_segs_ex(listA, listB, counter, holder, both, nullptr);
}
