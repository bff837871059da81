/* ag_srf_to_sh.cpp: a shell of one surface: a face on its whole domain,
 * cut along every interior knot line where the surface creases, so that
 * each face is smooth, the pieces joined by twin edges.  Also the edge
 * split that keeps twins paired and the side test of straight p-curves
 * that the cuts use.  Not the orientation of closed shells. */
#include <math.h>
#include <stdlib.h>

#include "ag_o_topo.h"

namespace {

/* 1e-10 of a parameter range of at least 1, else 1e-10. */
double scaled_tol(double r) { return r >= 1 ? ag_zero_10 * r : ag_zero_10; }

/* The first and last control points of a curve's pieces (two coordinates);
 * false without a piece. */
bool pcrv_ends(const AG_CURVE *crv, double *A, double *B) {
  if (!crv || !crv->bs0) return false;
  const AG_SPLINE *first = crv->bs0, *last = crv->bs0->prev ? crv->bs0->prev : crv->bs0;
  if (!first->node0 || !last->noden) return false;
  A[0] = first->node0->Pw[0];
  A[1] = first->node0->Pw[1];
  B[0] = last->noden->Pw[0];
  B[1] = last->noden->Pw[1];
  return true;
}

void drop(AG_CURVE **a, AG_CURVE **b) {
  ag_db_crv(a);
  ag_db_crv(b);
}

/* Hands a part to an edge's curve slot, freeing what was there. */
void give(AG_TEDGE *te, AG_CURVE **slot, AG_CURVE *part) {
  ag_db_crv(slot);
  *slot = part;
  if (part) part->owner = te;
}

}  // namespace

int ag_pcrv_domain_side(AG_CURVE *pedge, double umin, double umax, double vmin, double vmax,
                        double utol, double vtol) {
  if (!pedge || !pedge->bs0) return 0;
  const AG_SPLINE *bs = pedge->bs0;
  if ((bs->next && bs->next != bs) || bs->m != 1 || bs->n != 1 || bs->rat) return 0;
  double A[2], B[2];
  if (!pcrv_ends(pedge, A, B)) return 0;
  const double du = fabs(B[0] - A[0]), dv = fabs(B[1] - A[1]);
  if (du > utol && dv > vtol) return 0;
  if (du <= utol && dv > vtol) {
    const double u = 0.5 * (A[0] + B[0]);
    if (fabs(u - umin) <= utol) return 4;
    return fabs(u - umax) <= utol ? 2 : 0;
  }
  if (du > utol) {
    const double v = 0.5 * (A[1] + B[1]);
    if (fabs(v - vmin) <= vtol) return 1;
    return fabs(v - vmax) <= vtol ? 3 : 0;
  }
  return 0;
}

int ag_te_split_twin(double t, double s, double r, AG_TEDGE *te) {
  double d[2];
  if (!te || !te->pedge || ag_domain(te->pedge, d) != 0) return -1;
  const double t0 = d[0], t1 = d[1], tol = scaled_tol(t1 - t0);
  if (t <= t0 + tol) return 1;
  if (t >= t1 - tol) return 2;
  AG_CURVE *edge = ag_te_edge(te);
  AG_TEDGE *tw = te->twin;
  const double se = te->revedge == 1 ? -s : s;
  if (edge && (fabs(se - t0) <= tol || fabs(se - t1) <= tol)) return -2;
  if (tw && (!tw->pedge || fabs(-r - t0) <= tol || fabs(-r - t1) <= tol)) return -3;
  // Every cut is made on a copy, so that a failure leaves te as it was.
  AG_CURVE *p0 = nullptr, *p1 = nullptr, *e0 = nullptr, *e1 = nullptr, *q0 = nullptr,
           *q1 = nullptr;
  if (!ag_crv_cut_copy(te->pedge, t, &p0, &p1)) return -1;
  if (!edge && !tw && ag_q_te_sing(te, 0, nullptr) >= 3) {
    // The sides v max and u min run against their parameter: keep each
    // part's domain its stretch of the side's own coordinate.
    const double m = (t1 - t) + t0;
    ag_crv_reparam(p0, m, t1);
    ag_crv_reparam(p1, t0, m);
  }
  if (edge) {
    AG_CURVE *head = nullptr, *rest = nullptr;
    if (!ag_crv_cut_copy(edge, s, &head, &rest)) {
      drop(&p0, &p1);
      return -2;
    }
    // e0 runs over te's part before t, e1 over the part after it.
    if (te->revedge == 1) {
      e0 = rest;
      e1 = head;
      ag_crv_reparam(e0, -t, -t0);
      ag_crv_reparam(e1, -t1, -t);
    } else {
      e0 = head;
      e1 = rest;
      ag_crv_reparam(e0, t0, t);
      ag_crv_reparam(e1, t, t1);
    }
  }
  if (tw) {
    // The twin runs the other way: its part after r faces te's part before
    // t (q0), its part before r the part after t (q1).
    if (!ag_crv_cut_copy(tw->pedge, r, &q1, &q0)) {
      drop(&p0, &p1);
      drop(&e0, &e1);
      return -3;
    }
    ag_crv_reparam(q0, -t, -t0);
    ag_crv_reparam(q1, -t1, -t);
  }
  const bool te_owns = te->edge != nullptr;
  AG_TEDGE *n1 = ag_bld_te(nullptr, te, te->owner, te_owns ? e1 : nullptr, te->e_tol,
                           te->revedge, te->gcon, te->mono, p1, te->pe_tol, nullptr);
  AG_TEDGE *n2 = nullptr;
  if (n1 && tw) {
    n2 = ag_bld_te(tw, nullptr, tw->owner, te_owns ? nullptr : e1, tw->e_tol, tw->revedge,
                   tw->gcon, tw->mono, q1, tw->pe_tol, n1);
    if (!n2) {
      // Take the first new edge out again with nothing of its own.
      ag_ring_unlink(n1);
      n1->edge = n1->pedge = nullptr;
      ag_ob_delete_as(&n1);
    }
  }
  if (!n1) {
    drop(&p0, &p1);
    drop(&e0, &e1);
    drop(&q0, &q1);
    return -1;
  }
  give(te, &te->pedge, p0);
  if (te_owns) give(te, &te->edge, e0);
  if (tw) {
    give(tw, &tw->pedge, q0);
    if (!te_owns && tw->edge) give(tw, &tw->edge, e0);
    if (tw->owner && tw->owner->te0 == tw) tw->owner->te0 = n2;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Cuts along creases
 * ------------------------------------------------------------------------ */

namespace {

/* Two unit normals closer than half a degree are one smooth direction. */
bool creased(AG_SURFACE *srf, double u, double v, int qa, int qb) {
  double Na[3], Nb[3];
  if (ag_eval2_nrm(u, v, srf, qa, Na) < 0 || ag_eval2_nrm(u, v, srf, qb, Nb) < 0) return false;
  return ag_v_dot(Na, Nb, 3) < AG_COS_HALF_DEG;
}

/* The face's domain with the scaled tolerances of its ranges. */
struct Rect {
  double umin, umax, vmin, vmax, utol, vtol;
};

bool face_rect(AG_FACE *face, Rect *R) {
  double d[4];
  if (!face->srf || ag_domain(face->srf, d) != 0) return false;
  *R = {d[0], d[2], d[1], d[3], scaled_tol(d[2] - d[0]), scaled_tol(d[3] - d[1])};
  return true;
}

/* The surface's distinct knots, u then v, in one new array: true with
 * *nu and *nv spans; false when the query or the allocation fails. */
bool knot_lists(AG_SURFACE *srf, double **knots, int *nu, int *nv) {
  if (ag_nknots2(srf, nu, nv) != 0 || *nu < 1 || *nv < 1) return false;
  *knots = static_cast<double *>(malloc(sizeof(double) * (size_t)(*nu + *nv + 2)));
  if (!*knots) return false;
  if (ag_knots2(srf, *knots, *knots + *nu + 1) != 0) {
    free(*knots);
    *knots = nullptr;
    return false;
  }
  return true;
}

/* The first interior knot of list a (na spans) across which the surface
 * creases, tested at the middles of the other direction's spans and at its
 * interior knots b (nb spans): the normals either side of the line come
 * from quadrants q[0], q[1] (and q[2], q[3] at the knots).  dir 1: a is
 * u; dir 2: a is v.  -1 for none. */
int crease_at(AG_SURFACE *srf, int dir, const double *a, int na, const double *b, int nb,
              const int *q) {
  for (int i = 1; i < na; i++) {
    const auto test = [&](double x, int qa, int qb) {
      return dir == 1 ? creased(srf, a[i], x, qa, qb) : creased(srf, x, a[i], qa, qb);
    };
    bool found = false;
    for (int k = 0; k < nb && !found; k++) found = test(0.5 * (b[k] + b[k + 1]), q[0], q[1]);
    for (int k = 1; k < nb && !found; k++) found = test(b[k], q[0], q[1]);
    for (int k = 1; k < nb && !found; k++) found = test(b[k], q[2], q[3]);
    if (found) return i;
  }
  return -1;
}

/* On side `side` (ag_pcrv_domain_side's code) of the outer loop, the
 * point whose coordinate along the side is c: 0 with *before the edge
 * ending there and *after the edge starting there, the edge holding c
 * split first (with its twin); -1 when no edge of the side holds c or the
 * split fails (nothing changed then). */
int side_point(AG_BOUNDARY *ob, int side, double c, const Rect &R, AG_TEDGE **before,
               AG_TEDGE **after) {
  const int k = side == 1 || side == 3 ? 0 : 1;
  const double tol = k == 0 ? R.utol : R.vtol;
  const int n = ag_ring_count(ob->te0);
  AG_TEDGE *te = ob->te0;
  for (int i = 0; i < n; i++, te = te->next) {
    if (ag_pcrv_domain_side(te->pedge, R.umin, R.umax, R.vmin, R.vmax, R.utol, R.vtol) != side)
      continue;
    double A[2], B[2], d[2];
    if (!pcrv_ends(te->pedge, A, B) || ag_domain(te->pedge, d) != 0) continue;
    if (fabs(B[k] - c) <= tol) {
      *before = te;
      *after = te->next;
      return 0;
    }
    if (!((c - A[k]) * (B[k] - c) > 0)) continue;
    const double t = d[0] + (c - A[k]) / (B[k] - A[k]) * (d[1] - d[0]);
    const int code = ag_te_split_twin(t, te->revedge == 1 ? -t : t, -t, te);
    if (code < 0) return -1;
    *before = code == 1 ? te->prev : te;
    *after = code == 1 ? te : te->next;
    return 0;
  }
  return -1;
}

/* A straight p-curve from P0 to P1 over [t0, t1]. */
AG_CURVE *cut_pcrv(const double *P0, const double *P1, double t0, double t1) {
  AG_SPLINE *bs = ag_bld_line_bs_t(t0, t1, P0, P1, 2);
  if (!bs) return nullptr;
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) ag_db_bs(&bs);
  return crv;
}

/* True when x is on the ring from head. */
bool ring_holds(AG_TEDGE *head, const AG_TEDGE *x) {
  return ag_ring_each(head, [x](AG_TEDGE *y) { return y == x ? 1 : 0; }) == 1;
}

/* Points every edge of the ring from te0 at its loop and renews the box. */
void own_ring(AG_BOUNDARY *bnd, AG_TEDGE *te0) {
  bnd->te0 = te0;
  ag_bnd_set_box(bnd);
}

int split_creases(AG_FACE *face);

/* Cuts the face along the knot line at c in direction dir (1: u = c, the
 * face keeping u < c; 2: v = c, the face keeping v < c), then goes on
 * with both parts.  -1 when the cut cannot be made (the face stays whole
 * along that line) or a part's processing fails. */
int cut_face(AG_FACE *face, int dir, double c, const Rect &R) {
  AG_BOUNDARY *ob = face->ob;
  // The four edge ends at the cut: for dir 1 the bottom (side 1) and top
  // (side 3), for dir 2 the right (side 2) and left (side 4).
  AG_TEDGE *a0, *a1, *b0, *b1;
  if (side_point(ob, dir == 1 ? 1 : 2, c, R, &a0, &a1) != 0 ||
      side_point(ob, dir == 1 ? 3 : 4, c, R, &b0, &b1) != 0)
    return -1;
  const double P0[2] = {dir == 1 ? c : R.umax, dir == 1 ? R.vmin : c};
  const double P1[2] = {dir == 1 ? c : R.umin, dir == 1 ? R.vmax : c};
  AG_CURVE *iso = dir == 1 ? ag_srf_iso_crv_u(c, face->srf, nullptr)
                           : ag_srf_iso_crv_v(c, face->srf, nullptr);
  double s[2] = {0, 0};
  if (!iso || ag_domain(iso, s) != 0) {
    ag_db_crv(&iso);
    return -1;
  }
  // dir 1: A runs up with the iso curve, B down; dir 2: A runs left
  // without a curve, B right with it.
  AG_CURVE *pa = dir == 1 ? cut_pcrv(P0, P1, s[0], s[1]) : cut_pcrv(P0, P1, -s[1], -s[0]);
  AG_CURVE *pb = dir == 1 ? cut_pcrv(P1, P0, -s[1], -s[0]) : cut_pcrv(P1, P0, s[0], s[1]);
  AG_TEDGE *A = nullptr, *B = nullptr;
  if (pa && pb) {
    A = ag_bld_te(nullptr, nullptr, nullptr, dir == 1 ? iso : nullptr, 0, dir == 1 ? 0 : 1, 0, 1,
                  pa, 0, nullptr);
    if (A) {
      pa = nullptr;
      if (dir == 1) iso = nullptr;
      B = ag_bld_te(nullptr, nullptr, nullptr, dir == 2 ? iso : nullptr, 0, dir == 1 ? 1 : 0, 0,
                    1, pb, 0, A);
      if (B) {
        pb = nullptr;
        if (dir == 2) iso = nullptr;
      }
    }
  }
  AG_BOUNDARY *nb = B ? ag_bld_bnd(nullptr, nullptr, nullptr, 0, nullptr) : nullptr;
  AG_FACE *nf = nb ? ag_bld_face(nullptr, nullptr, face->owner, nullptr, face->flipnorm,
                                 face->ftype, nullptr)
                   : nullptr;
  AG_OB *srf = face->srf, *piece = nullptr;
  if (!nf || ag_srf_split_at(c, dir, &srf, &piece) != 0 || !srf || !piece) {
    if (piece) ag_ob_delete(&piece);
    if (srf) face->srf = static_cast<AG_SURFACE *>(srf);
    if (nf) ag_db_face(&nf);
    if (nb) ag_db_bnd(&nb);
    if (A) A->twin = nullptr;
    if (B) ag_db_te(&B);
    if (A) ag_db_te(&A);
    ag_db_crv(&pa);
    ag_db_crv(&pb);
    ag_db_crv(&iso);
    return -1;
  }
  face->srf = static_cast<AG_SURFACE *>(srf);
  // Relink: a0 -> A -> b1 closes the kept part, b0 -> B -> a1 the other.
  a0->next = A;
  A->prev = a0;
  A->next = b1;
  b1->prev = A;
  b0->next = B;
  B->prev = b0;
  B->next = a1;
  a1->prev = B;
  // The kept loop's head stays on the bottom; for a cut along u the
  // new loop starts at the right part of the bottom, along v at B.
  own_ring(ob, ring_holds(A, ob->te0) ? ob->te0 : A);
  nb->owner = nf;
  nf->ob = nb;
  nf->srf = static_cast<AG_SURFACE *>(piece);
  own_ring(nb, dir == 1 ? a1 : B);
  ag_ring_unlink(nf);
  ag_ring_link(nf, static_cast<AG_FACE *>(nullptr), face);
  ag_face_box_from_srf(face);
  ag_face_box_from_srf(nf);
  const int first = split_creases(face);
  return first == 0 ? split_creases(nf) : first;
}

int split_creases(AG_FACE *face) {
  Rect R;
  double *knots = nullptr;
  int nu = 0, nv = 0;
  if (!face || !face->ob || !face_rect(face, &R) || !knot_lists(face->srf, &knots, &nu, &nv))
    return -1;
  if (nu < 2 && nv < 2) {
    free(knots);
    return 0;
  }
  const double *uk = knots, *vk = knots + nu + 1;
  static const int qu[4] = {2, 1, 3, 4}, qv[4] = {4, 1, 3, 2};
  const int iu = crease_at(face->srf, 1, uk, nu, vk, nv, qu);
  if (iu >= 0) {
    const double c = uk[iu];
    free(knots);
    return cut_face(face, 1, c, R);
  }
  const int iv = crease_at(face->srf, 2, vk, nv, uk, nu, qv);
  if (iv >= 0) {
    const double c = vk[iv];
    free(knots);
    return cut_face(face, 2, c, R);
  }
  free(knots);
  return 0;
}

}  // namespace

int ag_face_split_creases(AG_FACE *face) { return split_creases(face); }

AG_SHELL *ag_srf_to_sh(AG_SURFACE **srf) {
  if (!srf || !*srf || (*srf)->rec != AG_ID_SURFACE) return nullptr;
  AG_SURFACE *s = *srf;
  const int closed = (s->formu != 0 || s->poleu == 3) && (s->formv != 0 || s->polev == 3);
  // The shell first, so that a failed allocation leaves the surface with
  // the caller.
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, closed, nullptr);
  AG_FACE *face = sh ? ag_face_from_srf(s) : nullptr;
  if (!face) {
    if (sh) ag_ob_delete_as(&sh);
    return nullptr;
  }
  *srf = nullptr;
  ag_face_split_creases(face);
  sh->f = face;
  ag_ring_own(face, sh);
  ag_sh_box_faces(sh);
  return sh;
}
