/* ag_x_crv_face.cpp: curves clipped to faces.  A curve lying on a face's
 * surface (as a uv curve, a 3D curve or both) is cut at its crossings
 * with the face's trimmed edges and the inside parts become new trimmed
 * edges, one AG_TEDL record each; a surface/surface segment is clipped to
 * both of its faces so that the two results break at the same curve
 * parameters; the edges of one face lying on another face's surface are
 * found and clipped to it.  The crossing records themselves are made in
 * ag_x_crv_te.cpp and ag_xcf_node.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xcf.h"
#include "ag_o_ring.h"
#include "ag_xcf_int.h"

/* Depth of the 3D rebuilds of p-curve pieces. */
#define XCF_REBUILD_LEVEL 7
#define XCF_PULL_LEVEL 10
#define XCF_OVERLAP_LEVEL 8
/* Parameter tolerance of a stretch over the surface's domain. */
#define XCF_RANGE_TOL 1e-10

/* ------------------------------------------------------------------------
 * Small curve services
 * ------------------------------------------------------------------------ */
/* The 3D image on srf of a p-curve over its whole domain within tol, or
 * null when the fit fails or stops short of tol. */
static AG_CURVE *crv_image(AG_SURFACE *srf, AG_CURVE *pcrv, double tol) {
  double d[2];
  if (!srf || !pcrv || ag_crv_domain(pcrv, d) < 0 || !(d[1] > d[0])) return nullptr;
  AG_SPLINE *bs = nullptr;
  const int rc = ag_crv_from_pcrv(pcrv, srf, d[0], nullptr, nullptr, d[1], nullptr, nullptr,
                                  tol, XCF_REBUILD_LEVEL, &bs);
  AG_CURVE *c = rc == 0 && bs ? ag_crv_from_bs(bs) : nullptr;
  if (!c) ag_ob_delete_as(&bs);
  return c;
}

/* Moves the start (end 0) or end control point of a curve onto X when it
 * lies within tol of it: 1 moved, 0 not. */
static int snap_crv_end(AG_CURVE *c, int end, const double *X, double tol) {
  if (!c || !c->bs0) return 0;
  const int dim = c->dim;
  double Q[3] = {0, 0, 0};
  ag_crv_end_pt(c, end, Q);
  const double d = ag_v_dist(Q, X, dim);
  if (d > tol || d == 0) return 0;
  AG_SPLINE *bs = end ? c->bs0->prev : c->bs0;
  double *Pw = end ? ag_bs_last_cp(bs) : (bs->node0 ? bs->node0->Pw : nullptr);
  if (!Pw) return 0;
  const double w = (bs->rat == -1) ? Pw[dim] : 1.0;
  for (int i = 0; i < dim; i++) Pw[i] = X[i] * w;
  ag_crv_changed(c);
  return 1;
}

static AG_CURVE *crv_dup(AG_CURVE *c) { return c ? ag_crv_copy(c, nullptr) : nullptr; }

/* ------------------------------------------------------------------------
 * The crossing ring of a face
 * ------------------------------------------------------------------------ */
AG_XCF_NODE *ag_xcf_face_ring(AG_FACE *face, AG_CURVE *pcrv, AG_CURVE *crv, double eps) {
  if (!face || !face->srf || !pcrv) return nullptr;
  AG_SURFACE *srf = face->srf;
  AG_XCF_NODE *ring = nullptr;
  for (AG_BOUNDARY *b = face->ob; b; b = ag_ring_step(b, face->ob))
    for (AG_TEDGE *te = b->te0; te; te = ag_ring_step(te, b->te0)) {
      AG_XCF_NODE *r = ag_x_crv_tedge(pcrv, crv, te, eps);
      ag_xcf_merge_ring(&r, &ring, pcrv, srf, eps);
    }
  double d[2], d3[2];
  if (ag_crv_domain(pcrv, d) < 0) {
    ag_xcf_free_ring(&ring);
    return nullptr;
  }
  if (!crv || ag_crv_domain(crv, d3) < 0) ag_v_copy(d, d3, 2);
  for (int end = 0; end < 2; end++) {
    AG_XCF_NODE *n = ring ? (end ? ring->prev : ring) : nullptr;
    int *code = n ? (end ? &n->to : &n->from) : nullptr;
    if (n && *code == 5) {
      *code = end ? 3 : -3;
      continue;
    }
    if (n && fabs(n->t - d[end]) <= AG_XCF_SQRT_EPS) {
      *code = end ? 2 : -2;
      continue;
    }
    double uv[2], P[3] = {0, 0, 0};
    ag_crv_end_pt(pcrv, end, uv);
    if (crv)
      ag_crv_end_pt(crv, end, P);
    else
      ag_v_copy(uv, P, 2);
    AG_XCF_NODE *x = ag_bld_xcf_node(nullptr, face, nullptr, d3[end], P, d[end], uv,
                                     AG_XCF_NONE, P, AG_XCF_NONE, nullptr, AG_XCF_NONE,
                                     nullptr, 0.0, AG_XCF_NONE, end ? 1 : -3, end ? 3 : 1, 1);
    if (!x) {
      ag_xcf_free_ring(&ring);
      return nullptr;
    }
    ag_xcf_insert_before(&ring, x, end ? nullptr : ring);
  }
  ag_xcf_classify_gaps(ring, pcrv, face);
  return ring;
}

/* ------------------------------------------------------------------------
 * Inside pieces
 * ------------------------------------------------------------------------ */
/* The 3D point a piece's end is snapped onto: the edge's point at a
 * boundary crossing, the curve's point at a curve end. */
static const double *crossing_pt(const AG_XCF_NODE *n) { return n->tedge ? n->E : n->P; }

/* One AG_TEDL for the piece of the ring between p and q, appended to
 * *result: 0; 1 when the piece had to be dropped. */
static int one_piece(AG_XCF_NODE *p, AG_XCF_NODE *q, AG_FACE *face, AG_CURVE *pcrv,
                     AG_CURVE *crv, double eps, int keep, AG_TEDL **result) {
  AG_CURVE *pp = ag_crv_sub(pcrv, p->t, q->t);
  if (!pp) return 1;
  int snapped = 0;
  AG_XCF_NODE *ends[2] = {p, q};
  for (int k = 0; k < 2; k++) {
    if (!ends[k]->tedge) continue;
    ag_xcf_snap_te_end(ends[k], eps);
    snapped |= snap_crv_end(pp, k, ends[k]->pe_uv, 10 * eps);
  }
  AG_CURVE *cp = nullptr;
  if (crv && (!snapped || keep)) {
    cp = ag_crv_sub(crv, p->t3, q->t3);
  } else {
    cp = crv_image(face->srf, pp, eps);
  }
  if (!cp) {
    ag_db_crv(&pp);
    return 1;
  }
  for (int k = 0; k < 2; k++) snap_crv_end(cp, k, crossing_pt(ends[k]), 10 * eps);
  double d[2];
  if (ag_crv_domain(pp, d) == 0) ag_crv_reparam(cp, d[0], d[1]);
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, cp, eps, 0, -1, 1, pp, eps, nullptr);
  if (!te) {
    ag_db_crv(&pp);
    ag_db_crv(&cp);
    return 1;
  }
  AG_TEDL *n = ag_bld_ffxd_ring();
  if (!n) {
    ag_db_te(&te);
    return 1;
  }
  n->te = te;
  n->eonf0 = n->eonf1 = 1;
  n->ff_tan0 = n->ff_tan1 = 1;
  // The end blocks in the layout the face split reads: p-curve, 3D edge
  // and twin p-curve parameters, then the twin's point.
  n->ote0 = p->tedge;
  n->sa0 = p->pe_t;
  n->t0 = p->te_t;
  n->sb0 = p->tw_t;
  ag_v_copy(p->tw_uv, n->uv0, 2);
  n->ote1 = q->tedge;
  n->sa1 = q->pe_t;
  n->t1 = q->te_t;
  n->sb1 = q->tw_t;
  ag_v_copy(q->tw_uv, n->uv1, 2);
  ag_tedl_ring_append(result, n);
  return 0;
}

AG_TEDL *ag_xcf_in_pieces(AG_XCF_NODE **ring, AG_FACE *face, AG_CURVE **pcrv, AG_CURVE **crv,
                          double eps, int keep, int *status) {
  AG_TEDL *result = nullptr;
  AG_XCF_NODE *head = *ring;
  if (face && face->srf && *pcrv)
    for (AG_XCF_NODE *p = head; p; p = ag_ring_step(p, head)) {
      AG_XCF_NODE *q = ag_ring_step(p, head);
      if (!q) break;
      if (p->to != 1) continue;
      if (one_piece(p, q, face, *pcrv, *crv, eps, keep, &result)) *status = 1;
    }
  ag_xcf_free_ring(ring);
  ag_db_crv(pcrv);
  if (*crv) ag_db_crv(crv);
  return result;
}

/* ------------------------------------------------------------------------
 * One curve against one face
 * ------------------------------------------------------------------------ */
/* The clipped pieces of the pair *pcrv, *crv (*crv may be null), which
 * are consumed. */
static AG_TEDL *pieces_owned(AG_FACE *face, AG_CURVE **pcrv, double eps, AG_CURVE **crv, int keep,
                             int *status) {
  AG_XCF_NODE *ring = ag_xcf_face_ring(face, *pcrv, *crv, eps);
  if (!ring) {
    ag_db_crv(pcrv);
    if (*crv) ag_db_crv(crv);
    *status = 1;
    return nullptr;
  }
  return ag_xcf_in_pieces(&ring, face, pcrv, crv, eps, keep, status);
}

/* The clipped pieces of copies of the pair. */
static AG_TEDL *pieces_whole(AG_FACE *face, AG_CURVE *pcrv, double eps, AG_CURVE *crv, int keep,
                             int *status) {
  AG_CURVE *pc = crv_dup(pcrv), *c3 = crv_dup(crv);
  if (!pc || (crv && !c3)) {
    if (pc) ag_db_crv(&pc);
    if (c3) ag_db_crv(&c3);
    *status = 1;
    return nullptr;
  }
  return pieces_owned(face, &pc, eps, &c3, keep, status);
}

/* 1 when the two curves break into the same number of splines, two or
 * more, neither lies in a plane (nor on a line), and each pair ends at one
 * parameter.  A 2D p-curve always lies in its plane, so only curves of
 * more coordinates are worked spline pair by spline pair. */
static int same_breaks(AG_CURVE *a, AG_CURVE *b) {
  if (!a || !b || a->nbs < 2 || a->nbs != b->nbs) return 0;
  double n[3];
  if (ag_crv_planar(a, n) != 0 || ag_crv_planar(b, n) != 0) return 0;
  AG_SPLINE *x = a->bs0, *y = b->bs0;
  for (int i = 0; i < a->nbs; i++, x = x->next, y = y->next)
    if (!x->noden || !y->noden || fabs(*x->noden->t - *y->noden->t) > AG_XCC_PAR_TOL) return 0;
  return 1;
}

AG_TEDL *ag_x_crv_face_pieces(AG_FACE *face, AG_CURVE *pcrv, double eps, AG_CURVE *crv,
                              int keep, int *status) {
  if (!same_breaks(pcrv, crv)) return pieces_whole(face, pcrv, eps, crv, keep, status);
  AG_TEDL *result = nullptr;
  AG_SPLINE *x = pcrv->bs0, *y = crv->bs0;
  for (int i = 0; i < pcrv->nbs; i++, x = x->next, y = y->next) {
    AG_CURVE *pc = ag_crv_from_bs_copy(x), *c3 = ag_crv_from_bs_copy(y);
    if (!pc || !c3) {
      if (pc) ag_db_crv(&pc);
      if (c3) ag_db_crv(&c3);
      *status = 1;
      continue;
    }
    ag_tedl_ring_append(&result, pieces_owned(face, &pc, eps, &c3, keep, status));
  }
  return result;
}

/* Samples of each spline of a 3D piece at which it is compared with the
 * surface. */
#define XCF_ON_SRF_SAMPLES 8

/* 1 when the 3D piece lies on srf within eps: at samples of every spline
 * its point is within eps of the surface point its p-curve gives, or else
 * of the surface point nearest it (searched from there). */
static int lies_on_srf(AG_SURFACE *srf, AG_CURVE *pc, AG_CURVE *c3, double eps) {
  AG_SPLINE *y = c3->bs0;
  for (int i = 0; i < c3->nbs && y; i++, y = y->next) {
    double d[2];
    if (ag_domain(y, d) < 0) return 0;
    for (int k = 0; k <= XCF_ON_SRF_SAMPLES; k++) {
      const double t = d[0] + (d[1] - d[0]) * k / XCF_ON_SRF_SAMPLES;
      double P[3], uv[2] = {0, 0}, Q[3];
      if (ag_eval_crv_pt(t, c3, P) < 0 || ag_eval_crv_pt(t, pc, uv) < 0) return 0;
      if (ag_eval_srf_pt(uv[0], uv[1], srf, Q) >= 0 && ag_v_dist(P, Q, 3) <= eps) continue;
      if (ag_pt_srf_param(srf, P, 1, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], srf, Q) < 0 ||
          ag_v_dist(P, Q, 3) > eps)
        return 0;
    }
  }
  return 1;
}

/* A 3D-only curve: its stretches over the surface's domain, pulled into
 * the parameter plane one by one.  A stretch kept as given must lie on the
 * surface: one that leaves it by more than eps is rebuilt from its p-curve
 * like any other (its edge would not lie on its face). */
static AG_TEDL *pieces_of_3d(AG_FACE *face, AG_CURVE *crv, double eps, int keep, int *status) {
  AG_SURFACE *srf = face->srf;
  AG_TEDL *result = nullptr;
  double d[2];
  if (ag_crv_domain(crv, d) < 0) return nullptr;
  double from = d[0];
  while (from < d[1] - XCF_RANGE_TOL) {
    AG_CURVE *rest = ag_crv_sub(crv, from, d[1]);
    if (!rest) break;
    double ts, tend, uvs[2], uve[2];
    const int found = ag_crv_over_srf_range(rest, srf, XCF_RANGE_TOL, &ts, &tend, uvs, uve);
    ag_db_crv(&rest);
    if (!found || !(tend > ts + XCF_RANGE_TOL) || tend <= from) break;
    from = tend;
    AG_CURVE *c3 = ag_crv_sub(crv, ts, tend);
    if (!c3) break;
    AG_SPLINE *bs = nullptr;
    const int pst = ag_pcrv_from_crv(srf, c3, ts, uvs, nullptr, tend, uve, nullptr, eps,
                                     XCF_PULL_LEVEL, &bs);
    AG_CURVE *pc = (bs && pst >= 0) ? ag_crv_from_bs(bs) : nullptr;
    if (!pc) {
      if (bs) ag_ob_delete_as(&bs);
      ag_db_crv(&c3);
      *status = 1;
      continue;
    }
    ag_crv_reparam(pc, ts, tend);
    if (!keep || !lies_on_srf(srf, pc, c3, eps)) {
      AG_CURVE *re = crv_image(srf, pc, eps);
      ag_db_crv(&c3);
      c3 = re;
      if (!c3) {
        ag_db_crv(&pc);
        *status = 1;
        continue;
      }
    }
    ag_tedl_ring_append(&result, ag_x_crv_face_pieces(face, pc, eps, c3, keep, status));
    ag_db_crv(&pc);
    ag_db_crv(&c3);
  }
  return result;
}

AG_TEDL *ag_x_crv_face(AG_FACE *face, AG_CURVE *pcrv, AG_CURVE *crv, double eps, int keep,
                       int *status) {
  *status = 0;
  if (!face || !face->srf || (!pcrv && !crv)) {
    *status = 1;
    return nullptr;
  }
  if (eps < AG_XCF_MIN_TOL) eps = AG_XCF_MIN_TOL;
  if (!crv) eps /= 4;
  AG_CURVE *pc = crv_dup(pcrv), *c3 = crv_dup(crv);
  if ((pcrv && !pc) || (crv && !c3)) {
    if (pc) ag_db_crv(&pc);
    if (c3) ag_db_crv(&c3);
    *status = 1;
    return nullptr;
  }
  if (pc) ag_crv_split_at_knots(pc);
  if (c3) ag_crv_split_at_knots(c3);
  AG_TEDL *result = nullptr;
  if (pc && c3) {
    result = ag_x_crv_face_pieces(face, pc, eps, c3, 1, status);
  } else if (pc) {
    c3 = crv_image(face->srf, pc, eps);
    if (!c3)
      *status = 1;
    else
      result = ag_x_crv_face_pieces(face, pc, eps, c3, 0, status);
  } else {
    result = pieces_of_3d(face, c3, eps, keep, status);
  }
  if (pc) ag_db_crv(&pc);
  if (c3) ag_db_crv(&c3);
  return result;
}

/* ------------------------------------------------------------------------
 * A segment against both of its faces
 * ------------------------------------------------------------------------ */
AG_XCF_NODE *ag_xcf_node_from(AG_FACE *face, AG_CURVE *pcrv, double t, const double *P) {
  double uv[2];
  if (!pcrv || ag_eval_crv_pt(t, pcrv, uv) < 0) return nullptr;
  return ag_bld_xcf_node(nullptr, face, nullptr, t, P, t, uv, AG_XCF_NONE, P, AG_XCF_NONE,
                         nullptr, AG_XCF_NONE, nullptr, 0.0, AG_XCF_NONE, 1, 1, 1);
}

/* A copy of src for the other ring, placed before q (at the end for null
 * q); it carries the code of the stretch it falls in. */
static int copy_into(AG_XCF_NODE **ring, AG_XCF_NODE *q, AG_XCF_NODE *src, AG_FACE *face,
                     AG_CURVE *pcrv) {
  AG_XCF_NODE *n = ag_xcf_node_from(face, pcrv, src->t, src->P);
  if (!n) return -1;
  n->t3 = src->t3;
  AG_XCF_NODE *before = q ? q->prev : (*ring)->prev;
  n->from = n->to = before->to;
  ag_xcf_insert_before(ring, n, q);
  return 0;
}

void ag_xcf_merge_rings(AG_XCF_NODE **ringA, AG_XCF_NODE **ringB, AG_CURVE *pcA,
                        AG_CURVE *pcB, AG_CURVE *crv, double eps) {
  if (!*ringA || !*ringB) {
    ag_xcf_free_ring(ringA);
    ag_xcf_free_ring(ringB);
    return;
  }
  AG_FACE *fA = (*ringA)->face, *fB = (*ringB)->face;
  const double h = eps / 2;
  double tau = h;
  /* One walk over both rings in curve order: a place of one ring within
   * tau of a place of the other is shared, any other gets a copy. */
  AG_XCF_NODE *a = *ringA, *b = *ringB;
  while (a || b) {
    if (b) {
      double P[3], T[3];
      if (crv && ag_eval_crv_d1(b->t3, crv, P, T) >= 0) {
        const double L = ag_v_len(T, 3);
        if (L > AG_XCF_SQRT_EPS * h) tau = h / L;
      }
    }
    if (a && b && fabs(a->t - b->t) <= tau) {
      a = ag_ring_step(a, *ringA);
      b = ag_ring_step(b, *ringB);
    } else {
      /* A place without its copy would leave the rings out of step. */
      const bool from_a = a && (!b || a->t < b->t);
      if ((from_a ? copy_into(ringB, b, a, fB, pcB) : copy_into(ringA, a, b, fA, pcA)) < 0) {
        ag_xcf_free_ring(ringA);
        ag_xcf_free_ring(ringB);
        return;
      }
      if (from_a)
        a = ag_ring_step(a, *ringA);
      else
        b = ag_ring_step(b, *ringB);
    }
  }
  /* An inside stretch needs both faces: outside in one is outside in both. */
  AG_XCF_NODE *x = *ringA, *y = *ringB;
  for (; x && y; x = ag_ring_step(x, *ringA), y = ag_ring_step(y, *ringB)) {
    if (x->to == -1 || y->to == -1) x->to = y->to = -1;
  }
  AG_XCF_NODE *rings[2] = {*ringA, *ringB};
  for (AG_XCF_NODE *r : rings) {
    for (AG_XCF_NODE *p = r; p; p = ag_ring_step(p, r))
      if (p != r) p->from = p->prev->to;
    r->from = -3;
    r->prev->to = 3;
  }
}

void ag_xss_seg_in_faces(AG_FACE *fA, AG_FACE *fB, AG_CURVE *crv, AG_CURVE *pcA, AG_CURVE *pcB,
                         double eps, AG_TEDL **resA, AG_TEDL **resB, int *status) {
  *resA = *resB = nullptr;
  *status = 0;
  if (!fA || !fB || !crv || !pcA || !pcB) {
    *status = 1;
    return;
  }
  AG_XCF_NODE *rA = ag_xcf_face_ring(fA, pcA, crv, eps / 2);
  AG_XCF_NODE *rB = ag_xcf_face_ring(fB, pcB, crv, eps / 2);
  ag_xcf_merge_rings(&rA, &rB, pcA, pcB, crv, eps);
  if (!rA || !rB) {
    ag_xcf_free_ring(&rA);
    ag_xcf_free_ring(&rB);
    *status = 1;
    return;
  }
  AG_XCF_NODE **rings[2] = {&rA, &rB};
  AG_FACE *faces[2] = {fA, fB};
  AG_CURVE *pcs[2] = {pcA, pcB};
  AG_TEDL **res[2] = {resA, resB};
  for (int k = 0; k < 2; k++) {
    AG_CURVE *pc = crv_dup(pcs[k]), *c3 = crv_dup(crv);
    if (!pc || !c3) {
      if (pc) ag_db_crv(&pc);
      if (c3) ag_db_crv(&c3);
      ag_xcf_free_ring(rings[k]);
      *status = 1;
      continue;
    }
    int st = 0;
    *res[k] = ag_xcf_in_pieces(rings[k], faces[k], &pc, &c3, eps, 1, &st);
    if (st) *status = 1;
  }
}

/* ------------------------------------------------------------------------
 * Edges of one face on another face's surface
 * ------------------------------------------------------------------------ */
/* The parameter gap along crv at t for the distance g: g / |T|, or small
 * when the curve barely moves. */
static double t_gap(AG_CURVE *crv, double t, double g, double small) {
  double P[3], T[3];
  if (ag_eval_crv_d1(t, crv, P, T) < 0) return small;
  const double L = ag_v_len(T, 3);
  return L < 10 * AG_XCF_EPS_M ? small : g / L;
}

int ag_crv_srf_overlaps(AG_CURVE *crv, AG_SURFACE *srf, double eps, AG_CRVS_LIST **crvs,
                        AG_CRVS_LIST **pcrvs) {
  if (!crv || !srf) return -1;
  if (eps < AG_XCF_MIN_TOL) eps = AG_XCF_MIN_TOL;
  AG_XCS_HEADER *h = ag_bld_xcsh(crv, srf, eps, nullptr);
  if (!h) return -2;
  int st = 0;
  ag_x_cs_eps(h, &st);
  if (st != 0) {
    ag_ob_delete_as(&h);
    return -2;
  }
  ag_csxd_merge_pts(h);
  int count = 0;
  AG_CSXD *head = h->csxd0;
  for (AG_CSXD *p = head; p && p->next != head;) {
    if (p->to != AG_CSX_WITHIN) {
      p = p->next;
      continue;
    }
    const double skip = t_gap(crv, p->t, 10 * AG_XCC_DIST_ZERO, AG_XCF_SQRT_EPS);
    AG_CSXD *q = p->next;
    while (q != head && q->t - p->t < skip) q = q->next;
    if (q == head) break;
    if (q->from == AG_CSX_WITHIN && q->t - p->t >= t_gap(crv, q->t, eps, eps)) {
      AG_CURVE *piece = ag_crv_sub(crv, p->t, q->t);
      AG_SPLINE *bs = nullptr;
      const int pst = piece ? ag_pcrv_from_crv(srf, piece, p->t, p->uv, nullptr, q->t, q->uv,
                                               nullptr, eps, XCF_OVERLAP_LEVEL, &bs)
                            : -1;
      AG_CURVE *pc = (bs && pst >= 0) ? ag_crv_from_bs(bs) : nullptr;
      if (!pc && bs) ag_ob_delete_as(&bs);
      if (pc) {
        ag_crv_reparam(pc, p->t, q->t);
        if (!*crvs) *crvs = ag_bld_crvl(nullptr);
        if (!*pcrvs) *pcrvs = ag_bld_crvl(nullptr);
        if (*crvs && *pcrvs && ag_crvl_add(*crvs, piece) == 0) {
          piece = nullptr;
          if (ag_crvl_add(*pcrvs, pc) == 0) {
            pc = nullptr;
            count++;
          } else {
            /* The 3D piece went in without its p-curve: the lists no
             * longer pair up. */
            count = -2;
          }
        }
      }
      if (pc) ag_db_crv(&pc);
      if (piece) ag_db_crv(&piece);
      if (count < 0) break;
    }
    if (q->next == head) break;
    p = q->next;
  }
  ag_ob_delete_as(&h);
  return count;
}

AG_TEDL *ag_x_crvl_face(AG_FACE *fA, AG_FACE *fB, double eps, int *status) {
  *status = 0;
  if (!fA || !fA->srf || !fB) {
    *status = 1;
    return nullptr;
  }
  AG_TEDL *result = nullptr;
  for (AG_BOUNDARY *b = fB->ob; b; b = ag_ring_step(b, fB->ob))
    for (AG_TEDGE *te = b->te0; te; te = ag_ring_step(te, b->te0)) {
      AG_CURVE *e = ag_te_edge(te);
      if (!e) continue;
      AG_CRVS_LIST *cl = nullptr, *pl = nullptr;
      const int n = ag_crv_srf_overlaps(e, fA->srf, eps, &cl, &pl);
      if (n < 0) *status = 1;
      if (n > 0 && cl && pl)
        for (AG_CRVS *c = cl->crvs0, *p = pl->crvs0; c && p; c = c->next, p = p->next) {
          int st = 0;
          ag_tedl_ring_append(&result, ag_x_crv_face(fA, p->crv, c->crv, eps, 1, &st));
          if (st) *status = 1;
          if (c->next == cl->crvs0) break;
        }
      if (cl) ag_ob_delete_as(&cl);
      if (pl) ag_ob_delete_as(&pl);
    }
  return result;
}
