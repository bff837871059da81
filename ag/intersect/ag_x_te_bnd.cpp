/* ag_x_te_bnd.cpp: a tedge against the boundary tedges of a face, as
 * crossing records sorted along the tedge, and the merge of those records
 * into a tedge/face result where the edge lies in the face's surface.
 * Not here: the crossings with the surface itself (ag_x_te_fac). */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "ag_tef_int.h"

// Only the square root is used, about 1.5e-8: the parameter distance within which a crossing
// counts as lying on an end of its curve.
#define TEB_EPS 2.220446049250313e-16

// Takes c out of the header's ring and frees it. The head moves on when c was the head and becomes
// null when c was alone, so callers must read c->next beforehand and look at ccxd0 again
// afterwards.
static void ccxd_unlink(AG_XCC_HEADER *h, AG_CCXD *c) {
  if (c->next == c) {
    h->ccxd0 = nullptr;
  } else {
    if (h->ccxd0 == c) h->ccxd0 = c->next;
    c->prev->next = c->next;
    c->next->prev = c->prev;
  }
  ag_mem_release(c);
}

// d holds the two ends of a domain. A parameter up to tol outside the domain also counts as near.
static int near_end(double x, const double *d, double tol) {
  return fabs(x - d[0]) <= tol || fabs(x - d[1]) <= tol;
}

/* Cleans the curve/curve points of the tedge's curve (A) and a boundary
 * tedge's curve (B). */
static void xcc_te_clean(AG_XCC_HEADER *h) {
  double dA[2], dB[2];
  if (!h->ccxd0 || ag_crv_domain(h->crvA, dA) != 0 || ag_crv_domain(h->crvB, dB) != 0) return;
  int n = 0;
  // The n == 0 test lets the walk enter at the head, which is also where it stops.
  for (AG_CCXD *c = h->ccxd0; n == 0 || c != h->ccxd0; c = c->next) n++;
  AG_SPLINE *a = h->crvA->bs0, *b = h->crvB->bs0;
  // Short case: each curve is one spline with m and n equal to 1, and two or three points were
  // found. The returns inside skip the general merge and the from/to marking below; combinations
  // not handled here fall through to them.
  if (h->crvA->nbs == 1 && h->crvB->nbs == 1 && a->m == 1 && b->m == 1 && a->n == 1 &&
      b->n == 1 && (n == 2 || n == 3)) {
    AG_CCXD *c0 = h->ccxd0, *c1 = c0->next;
    int e0 = near_end(c0->s, dA, AG_TEF_PAR) || near_end(c0->t, dB, AG_TEF_PAR);
    int e1 = near_end(c1->s, dA, AG_TEF_PAR) || near_end(c1->t, dB, AG_TEF_PAR);
    // One point at a curve end and one away from any end: the one away from the ends is dropped.
    if (n == 2 && e0 != e1) {
      ccxd_unlink(h, e0 ? c1 : c0);
      return;
    }
    if (n == 2 && e0 && e1) return;
    if (n == 3 && e0 && e1) {
      ccxd_unlink(h, c1->next);
      return;
    }
  }
  /* General cleaning: merge near consecutive points. */
  double lA = dA[1] - dA[0], lB = dB[1] - dB[0];
  // c stays in place after a merge, so it can absorb several followers in a row. The walk stops
  // before the head, so the last point is never merged with the first.
  AG_CCXD *c = h->ccxd0;
  while (c && c->next != h->ccxd0) {
    AG_CCXD *d = c->next;
    // Nearness in space is not enough: both parameters must also agree within 1% of their domains.
    // On a domain of length 2 that is 0.02, which keeps apart two passes of a curve through one
    // place, such as the two ends of a closed curve.
    if (ag_v_dist2(c->A, d->A, 3) < AG_TEF_DIST2 && fabs(c->s - d->s) < 0.01 * lA &&
        fabs(c->t - d->t) < 0.01 * lB) {
      c->at_s_knot |= d->at_s_knot;
      c->at_t_knot |= d->at_t_knot;
      int dend = near_end(d->s, dA, AG_TEF_PAR) || near_end(d->t, dB, AG_TEF_PAR);
      int cend = near_end(c->s, dA, AG_TEF_PAR) || near_end(c->t, dB, AG_TEF_PAR);
      // A point at a curve end wins over an inner one, so the merged point keeps the end's
      // parameters.
      if (dend && !cend) {
        c->s = d->s, c->t = d->t, c->dist = d->dist;
        ag_v_copy(d->A, c->A, 3);
        ag_v_copy(d->B, c->B, 3);
      }
      // The stretch from c to d shrinks to the one point: what follows
      // it is what followed d (two meeting points found within the
      // tolerance of one crossing read as coincident between them would
      // otherwise make the edges coincident after the crossing).
      c->to = d->to;
      ccxd_unlink(h, d);
      continue;
    }
    c = d;
  }
  double se = sqrt(TEB_EPS);
  c = h->ccxd0;
  if (!c) return;
  do {
    // from and to tell how the curves run before and after the point along A; 0 means they
    // coincide there. Nothing of A lies before its start or after its end, so that side is set to
    // -1.
    if (fabs(c->s - dA[0]) <= se) c->from = -1;
    else if (fabs(c->s - dA[1]) <= se) c->to = -1;
    // Where B ends, a coincident stretch cannot go on past it. Which side of A that is depends on
    // the directions: at B's start with equal directions it is the side before the point, with
    // opposite directions the side after it. At B's end it is the reverse.
    if ((fabs(c->t - dB[0]) <= se || fabs(c->t - dB[1]) <= se) && !(c->from && c->to)) {
      double P[3], TA[3], TB[3];
      ag_eval_crv_d1(c->s, h->crvA, P, TA);
      ag_eval_crv_d1(c->t, h->crvB, P, TB);
      int dsame = ag_v_dot(TA, TB, 3) > 0;
      int atB0 = fabs(c->t - dB[0]) <= se;
      if (c->from == 0 && dsame == atB0) c->from = -1;
      if (c->to == 0 && dsame == !atB0) c->to = -1;
    }
    c = c->next;
  } while (c != h->ccxd0);
  // A point with coincidence on both sides is inside an overlap and bounds nothing, so it is
  // removed. When the head goes, m = -1 becomes 0 in the loop step, and the walk starts afresh at
  // the new head.
  int m = 0;
  for (AG_CCXD *x = h->ccxd0; h->ccxd0 && (m == 0 || x != h->ccxd0); m++) {
    AG_CCXD *nx = x->next;
    if (x->from == 0 && x->to == 0) {
      int was_head = x == h->ccxd0;
      ccxd_unlink(h, x);
      if (!h->ccxd0) break;
      if (was_head) {
        x = h->ccxd0;
        m = -1;
        continue;
      }
    }
    x = nx;
  }
}

// Puts the ring in order of t, folds records that describe the same crossing and sets *ring to the
// new head. Each record must carry a point, as pts is read without a test.
void ag_x_te_bnd_sort(AG_TEFXD **ring) {
  int n = ag_tefxd_count(*ring);
  if (n < 2) return;
  /* Tables sized to the ring: the count of crossings is the input's. */
  std::vector<AG_TEFXD *> rec((size_t)n);
  std::vector<double> key((size_t)n);
  std::vector<int> idx((size_t)n);
  AG_TEFXD *x = *ring;
  for (int i = 0; i < n; i++, x = x->next) rec[(size_t)i] = x, key[(size_t)i] = x->t;
  ag_heap_sort_dx(key.data(), idx.data(), n);
  std::vector<AG_TEFXD *> s((size_t)n);
  for (int i = 0; i < n; i++) s[(size_t)i] = rec[(size_t)idx[(size_t)i]];
  // The fold below passes data from the earlier record to the later one. At one place the record
  // with a side of 4 is therefore put first, even if its t is slightly larger.
  for (int i = 0; i + 1 < n; i++) {
    AG_TEFXD *a = s[(size_t)i], *b = s[(size_t)i + 1];
    if (ag_v_dist2(a->P, b->P, 3) <= AG_TEF_DIST2 && fabs(a->t - b->t) < 10 * AG_TEF_PAR) {
      int ka = a->pts->side0 == 4 || a->pts->side1 == 4;
      int kb = b->pts->side0 == 4 || b->pts->side1 == 4;
      if (kb && !ka) s[(size_t)i] = b, s[(size_t)i + 1] = a;
    }
  }
  std::vector<AG_TEFXD *> keep;
  keep.reserve((size_t)n);
  for (int i = 0; i < n; i++) {
    AG_TEFXD *a = s[(size_t)i];
    if (i + 1 < n) {
      AG_TEFXD *b = s[(size_t)i + 1];
      // Folding also needs equal face parameters: one place in space can have two uv positions on
      // a face, as on a seam.
      if (ag_v_dist_l1(a->P, b->P, 3) <= AG_TEF_DIST && fabs(a->t - b->t) < 10 * AG_TEF_PAR &&
          ag_v_dist_l1(a->pts->uv, b->pts->uv, 2) <= 10 * AG_TEF_PAR) {
        AG_TEFXD_PT *pa = a->pts, *pb = b->pts;
        /* A record arriving along the boundary is not folded into one
         * that already leaves along it: each keeps its boundary tedge. */
        if (!(pa->side0 == 4 && pb->side1 == 4)) {
          // A side of 4 travels with its boundary tedge and parameter, since it has no meaning
          // without them.
          if (pa->side0 == 4 && pb->side0 != 4) pb->side0 = 4, pb->bte = pa->bte, pb->bt = pa->bt;
          if (pa->side1 == 4 && pb->side1 != 4) pb->side1 = 4, pb->bte = pa->bte, pb->bt = pa->bt;
          // The earlier record is freed and the later one is examined next, so a run of equal
          // crossings ends up in its last record.
          ag_db_tefxd(&a);
          continue;
        }
      }
    }
    keep.push_back(a);
  }
  // The links are rebuilt from the table in both directions; a single record gets linked to
  // itself.
  for (size_t i = 0; i < keep.size(); i++) {
    keep[i]->next = keep[(i + 1) % keep.size()];
    keep[(i + 1) % keep.size()]->prev = keep[i];
  }
  *ring = keep.empty() ? nullptr : keep[0];
}

// Returns 0 when the face or its surface is missing or the evaluation fails; N must not be used
// then.
static int nrm_at(AG_FACE *f, const double *uv, double *N) {
  double P[3];
  return f && f->srf && ag_eval_srf_nrm_d1(uv[0], uv[1], f->srf, P, N) >= 0;
}

// Intersects the tedge's curve with the curve of each boundary tedge, cleans the points, refines
// them and makes one record per crossing. Records gather in out and reach *ring only at the very
// end, so a failure leaves *ring null.
void ag_x_te_bnd(AG_TEDGE *te, AG_FACE *face, double tol, AG_TEFXD **ring, int *code,
                 int *status) {
  int st0 = 0;
  if (!status) status = &st0;
  *code = 0;
  *ring = nullptr;
  AG_CURVE *crv = ag_te_edge(te);
  if (!crv || !face) return;
  AG_FACE *own = ag_te_face(te);
  AG_FACE *twf = te->twin ? ag_te_face(te->twin) : nullptr;
  AG_TEFXD *out = nullptr;
  AG_BOUNDARY *b0 = face->ob, *b = b0;
  // The loops over boundaries and over tedges stop both at a null link and on coming back to the
  // start.
  while (b) {
    AG_TEDGE *t0 = b->te0, *bt = t0;
    while (bt) {
      AG_CURVE *bc = ag_te_edge(bt);
      if (bc) {
        AG_XCC_HEADER *h = ag_bld_xcch(crv, bc, tol, nullptr);
        int st = 0;
        if (!h) st = 1;
        else ag_xcc_eps(h, &st);
        if (st) {
          ag_db_xcch(&h);
          ag_db_tefxd_ring(&out);
          *code = 2;
          ag_error_hook(4347, 4, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
          return;
        }
        xcc_te_clean(h);
        double dA[2], dB[2];
        ag_crv_domain(crv, dA);
        ag_crv_domain(bc, dB);
        AG_CCXD *c = h->ccxd0;
        if (c) do {
            double s = c->s, t = c->t, P1[3], P2[3];
            ag_v_copy(c->A, P1, 3);
            ag_v_copy(c->B, P2, 3);
            // A point within tolerance at an end of either curve is used as found. Others are
            // first improved by the closest-point step, which can change both parameters and both
            // points.
            if (!(c->dist < AG_TEF_DIST &&
                  (near_end(s, dA, AG_TEF_PAR) || near_end(t, dB, AG_TEF_PAR)))) {
              if (ag_te_te_closest(te, bt, &s, &t, P1, P2, status) != 0 || *status) {
                ag_db_xcch(&h);
                ag_db_tefxd_ring(&out);
                *code = 2;
                ag_error_hook(4347, 4, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
                return;
              }
            }
            // A pair still apart after that step is no crossing and makes no record.
            if (ag_v_dist2(P1, P2, 3) <= AG_TEF_DIST2) {
              double uv4[4] = {AG_TEFX_UNSET, AG_TEFX_UNSET, AG_TEFX_UNSET, AG_TEFX_UNSET};
              double tA = AG_TEFX_UNSET, tB = AG_TEFX_UNSET;
              // The first two values of uv4 are for the tedge's own face and the last two for its
              // twin's face. What has no face stays at AG_TEFX_UNSET, which the merge tests before
              // copying.
              if (own) {
                double D[3];
                int fail = 0;
                ag_eval_te_pt(s, 0, te, 0, D, uv4, twf ? uv4 + 2 : nullptr, &tA,
                              twf ? &tB : nullptr, &fail, status);
                if (fail || *status) {
                  ag_db_xcch(&h);
                  ag_db_tefxd_ring(&out);
                  *code = 2;
                  ag_error_hook(4347, 5, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
                  return;
                }
              }
              double buv[2] = {0, 0}, D[3];
              int fail = 0;
              ag_eval_te_pt(t, 0, bt, 0, D, buv, nullptr, nullptr, nullptr, &fail, status);
              // When the tedge evaluation fails, the face parameters are read straight from the
              // pedge, with the parameter negated for a reversed tedge (t = 0.25 is evaluated at
              // -0.25). The failed attempt's status is cleared after that. A boundary tedge
              // without a pedge is an error.
              if (fail || *status || !bt->pedge) {
                double q = bt->revedge == 1 ? -t : t, W[3];
                if (!bt->pedge || ag_eval_crv_pt(q, bt->pedge, W) < 0) {
                  ag_db_xcch(&h);
                  ag_db_tefxd_ring(&out);
                  *code = 2;
                  ag_error_hook(4347, 6, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
                  return;
                }
                *status = 0;
                buv[0] = W[0], buv[1] = W[1];
              }
              int tan[2] = {0, twf ? 0 : AG_TEFX_UNSET_TAN};
              // Side 4 means the tedge runs along this boundary tedge on that side. With from = -1
              // and to = 0 the sides are open and 4: the tedge joins the boundary here and follows
              // it.
              int side[2] = {c->from == 0 ? 4 : AG_TEFX_SIDE_OPEN,
                             c->to == 0 ? 4 : AG_TEFX_SIDE_OPEN};
              if (own) {
                double n[3], nA[3], nB[3];
                if (!nrm_at(face, buv, n)) {
                  ag_error_hook(4347, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
                } else if (!nrm_at(own, uv4, nA)) {
                  ag_error_hook(4347, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
                } else {
                  tan[0] = ag_te_te_cross(face, buv, n, own, uv4, nA);
                  if (twf) {
                    if (nrm_at(twf, uv4 + 2, nB)) tan[1] = ag_te_te_cross(face, buv, n, twf, uv4 + 2, nB);
                    else ag_error_hook(4347, 3, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
                  }
                }
                if (*status) {
                  ag_db_xcch(&h);
                  ag_db_tefxd_ring(&out);
                  return;
                }
              }
              AG_TEFXD_PT *p = ag_bld_tefxd_pt(nullptr, face, buv, tan, side, bt, t);
              AG_TEFXD *x = p ? ag_bld_te_bnd_x(out, 1, own ? P1 : c->A, uv4, s, tA, tB, 0, p)
                              : nullptr;
              if (!x) {
                // The point belongs to the record only once the record exists, so it is released
                // separately here.
                ag_db_tefxd_pt(&p);
                ag_db_xcch(&h);
                ag_db_tefxd_ring(&out);
                *code = 2;
                return;
              }
              // A distance of 0 lets the point keep its boundary tedge in step 6 of the merge,
              // which clears it from points farther off than AG_TEF_DIST.
              p->dist = 0;
              if (!out) out = x;
            }
            c = c->next;
          } while (c != h->ccxd0);
        ag_db_xcch(&h);
      }
      bt = bt->next;
      if (bt == t0) break;
    }
    b = b->next;
    if (b == b0) break;
  }
  ag_x_te_bnd_sort(&out);
  *ring = out;
}

/* Merge of the boundary records B into the work records W. */
static void tef_insert_bnd(AG_TEF_WORK *B, AG_TEF_WORK *W, double tol, int *status) {
  if (!B->ring) return;
  // With no work records the boundary ring is handed over whole. B->ring is cleared so that the
  // caller does not free records now owned by W.
  if (!W->ring) {
    W->ring = B->ring;
    B->ring = nullptr;
    ag_tef_merge_records(W);
    return;
  }
  AG_TEDGE *te = W->te;
  // A single crossing with side 4 both before and after it means the tedge follows the boundary
  // throughout, so it replaces the work records.
  if (B->ring->next == B->ring && B->ring->pts->side0 == 4 && B->ring->pts->side1 == 4) {
    ag_db_tefxd_ring(&W->ring);
    W->ring = B->ring;
    B->ring = nullptr;
    return;
  }
  AG_FACE *F = W->ring->pts->face;
  double ud[2], vd[2];
  ag_srf_get_domain(F->srf, ud, vd);
  // Face parameters match within 1% of the domain: for u from 0 to 5, du is 0.05.
  double du = 0.01 * fabs(ud[1] - ud[0]), dv = 0.01 * fabs(vd[1] - vd[0]);
  double t0 = 0, t1 = 0;
  ag_tef_edge_domain(te, &t0, &t1);
  /* Step 4: records at a work record's place take its point's place. */
  int nb = ag_tefxd_count(B->ring);
  AG_TEFXD *b = B->ring;
  for (int i = 0; i < nb && b; i++) {
    // The next record is read now because b may be freed below.
    AG_TEFXD *bn = b->next;
    AG_TEFXD_PT *pb = b->pts;
    AG_TEFXD *w = W->ring, *hit = nullptr;
    do {
      if (fabs(w->t - b->t) < AG_TEF_DIST) {
        hit = w;
        break;
      }
      w = w->next;
    } while (w != W->ring);
    int done = 0;
    if (hit) {
      AG_TEFXD_PT *q0 = hit->pts, *q = q0;
      if (q) do {
          if (fabs(q->uv[0] - pb->uv[0]) < du && fabs(q->uv[1] - pb->uv[1]) < dv) {
            // State 2 marks a record confirmed by a boundary crossing. Step 6 leaves it alone,
            // step 8 prefers a higher state, and afterwards it goes back to 1.
            hit->state = 2;
            /* The boundary crossing is where the edge meets the face's
             * trim; the work record only where the curve/surface pass
             * ended the overlap (a span's end, up to the tolerance
             * beside it).  The record takes the crossing's place with
             * its point, or its tedge point and face point would stand
             * apart, and the same crossing found from the neighbouring
             * face would be a second record beside it. */
            double E[3];
            AG_CURVE *edge = ag_te_edge(te);
            // The record moves only if the two points really coincide; otherwise just its face
            // point is exchanged.
            if (ag_v_dist(hit->P, b->P, 3) <= AG_TEF_DIST && edge &&
                ag_eval_crv_pt(b->t, edge, E) >= 0) {
              ag_v_copy(E, hit->P, 3);
              hit->t = b->t;
              if (b->tA != AG_TEFX_UNSET) {
                hit->tA = b->tA;
                hit->tB = b->tB;
                ag_v_copy(b->uvA, hit->uvA, 2);
                ag_v_copy(b->uvB, hit->uvB, 2);
              }
            }
            // The boundary point keeps a side of 4; on any other side the work record's value is
            // taken over.
            if (pb->side0 != 4) pb->side0 = q->side0;
            if (pb->side1 != 4) pb->side1 = q->side1;
            /* pb takes q's place in hit's ring; q goes with b. */
            b->pts = (pb->next == pb) ? nullptr : pb->next;
            pb->next->prev = pb->prev;
            pb->prev->next = pb->next;
            pb->next = q->next == q ? pb : q->next;
            pb->prev = q->prev == q ? pb : q->prev;
            if (q->next != q) {
              q->prev->next = pb;
              q->next->prev = pb;
            }
            if (hit->pts == q) hit->pts = pb;
            // q is linked into b's point ring, so it is released together with b.
            q->next = q->prev = q;
            if (b->pts) {
              q->next = b->pts;
              q->prev = b->pts->prev;
              b->pts->prev->next = q;
              b->pts->prev = q;
            } else {
              b->pts = q;
            }
            // The head has to move off b before b is freed.
            if (b == B->ring) B->ring = (b->next == b) ? nullptr : b->next;
            ag_db_tefxd(&b);
            done = 1;
            break;
          }
          q = q->next;
        } while (q != q0);
    }
    (void)done;
    // If b was the last record, bn is b itself and already freed; the empty ring prevents its use.
    b = B->ring ? bn : nullptr;
    if (b && !B->ring) b = nullptr;
  }
  /* Step 5: the rest in order of t. */
  while (B->ring) {
    AG_TEFXD *x = B->ring;
    B->ring = x->next == x ? nullptr : x->next;
    x->next->prev = x->prev;
    x->prev->next = x->next;
    // Finds the first work record whose t is not below x's. With work records at 0.2 and 0.6, x at
    // 0.4 goes before 0.6. At 0.9 none is found, and linking before the head puts x at the tail.
    AG_TEFXD *w = W->ring, *before = nullptr;
    do {
      if (!(w->t < x->t)) {
        before = w;
        break;
      }
      w = w->next;
    } while (w != W->ring);
    AG_TEFXD *at = before ? before : W->ring;
    x->next = at;
    x->prev = at->prev;
    at->prev->next = x;
    at->prev = x;
    // Tells a new head from a new tail, since both are linked in front of the old head. It keeps
    // W->ring at the smallest t.
    if (!(x->t > W->ring->t)) W->ring = x;
  }
  /* Step 6. */
  AG_TEFXD *x = W->ring;
  do {
    if (x->state < 1) {
      AG_TEFXD_PT *p0 = x->pts, *p = p0;
      if (p) do {
          if (p->bte && fabs(p->dist) > AG_TEF_DIST) p->bte = nullptr, p->bt = AG_TEFX_UNSET;
          p = p->next;
        } while (p != p0);
    }
    x = x->next;
  } while (x != W->ring);
  ag_tef_merge_records(W);
  ag_tef_merge_pts(W);
  x = W->ring;
  do {
    AG_TEFXD_PT *p0 = x->pts, *p = p0;
    if (p) do {
        // Sides that no work record filled in become 3, an overlap with the face's surface. This
        // has to wait until step 4 has had its chance to supply them.
        if (p->side0 == AG_TEFX_SIDE_OPEN) p->side0 = 3;
        if (p->side1 == AG_TEFX_SIDE_OPEN) p->side1 = 3;
        p = p->next;
      } while (p != p0);
    x = x->next;
  } while (x != W->ring);
  /* Step 8: neighbours at one place. */
  double span = 0.1 * fabs(t1 - t0);
  AG_TEFXD *r = W->ring;
  while (r && r->next != W->ring && r->next != r) {
    AG_TEFXD *s = r->next;
    // The limit of a tenth of the edge's domain keeps the start and end records of a closed edge
    // apart, though they share a place.
    if (ag_v_dist2(r->P, s->P, 3) <= AG_TEF_DIST2 && fabs(r->t - s->t) <= span) {
      int bR = r->pts && r->pts->bte, bS = s->pts && s->pts->bte;
      int delR;
      // A record with a boundary tedge outlives one without. Otherwise the higher state stays, and
      // on a tie the later record does.
      if (bR != bS) delR = bS;
      else delR = s->state >= r->state;
      if (delR) {
        // The survivor takes the removed record's outer side, so the stretch between the two
        // disappears and the stretches around them keep their state.
        if (s->pts && r->pts) s->pts->side0 = r->pts->side0;
        ag_tef_free_rec(W, r);
        r = s;
        if (r == W->ring) continue;
        continue;
      }
      if (s->pts && r->pts) r->pts->side1 = s->pts->side1;
      ag_tef_free_rec(W, s);
      continue;
    }
    r = s;
  }
  x = W->ring;
  do {
    if (x->state == 2) x->state = 1;
    x = x->next;
  } while (x != W->ring);
  /* Step 10: overlaps lying outside the face lose their sides. */
  x = W->ring;
  do {
    AG_TEFXD *s = x->next;
    if (x->pts && x->pts->side1 == 3 && s != x && s->pts) {
      double D[3];
      int fail = 0;
      // The overlap is tested at its middle: records at t = 0.2 and 0.6 are tested at 0.4, with
      // the mean of their face parameters as the starting guess for the projection.
      ag_eval_te_pt(0.5 * (x->t + s->t), 0, te, 0, D, nullptr, nullptr, nullptr, nullptr, &fail,
                    status);
      if (*status) return;
      double u = 0.5 * (x->pts->uv[0] + s->pts->uv[0]), v = 0.5 * (x->pts->uv[1] + s->pts->uv[1]);
      double Fp[3];
      int c = -1;
      if (!fail && ag_pt_srf_newton(F->srf, D, &u, &v, Fp, -AG_TEF_DIST)) {
        double uv[2] = {u, v};
        int flag = 0;
        ag_face_pt_class(F, uv, tol, &c, nullptr, nullptr, nullptr, nullptr, nullptr, &flag);
      }
      // c stays -1 when the middle cannot be projected onto the surface, and the overlap is then
      // kept.
      if (c < -1) {
        // Both ends are cleared together, the side after x and the side before s, so the two
        // records agree about the stretch.
        AG_TEFXD_PT *p0 = x->pts, *p = p0;
        do {
          p->side1 = 0;
          p = p->next;
        } while (p != p0);
        p0 = s->pts, p = p0;
        do {
          p->side0 = 0;
          p = p->next;
        } while (p != p0);
      }
    }
    x = s;
  } while (x != W->ring);
  AG_CURVE *e = ag_te_edge(te);
  // On an edge of form 0 nothing precedes the start or follows the end, so the outer sides there
  // become 0.
  if (e && e->form == 0) {
    x = W->ring;
    do {
      if (x->pts) {
        if (x->t - t0 <= AG_TEF_PAR) x->pts->side0 = 0;
        else if (t1 - x->t <= AG_TEF_PAR) x->pts->side1 = 0;
      }
      x = x->next;
    } while (x != W->ring);
  }
}

// Finds the boundary crossings in a ring of its own and merges them into work. On an error work is
// left as it was, and *mode is written only when the search returns a nonzero code.
void ag_tef_merge_bnd(AG_TEDGE *te, AG_FACE *face, AG_TEF_WORK *work, double tol, int *mode,
                      int *status) {
  AG_TEF_WORK B = {te, nullptr, 0};
  int code = 0;
  ag_x_te_bnd(te, face, tol, &B.ring, &code, status);
  if (*status) {
    ag_db_tefxd_ring(&B.ring);
    return;
  }
  if (code) {
    *mode = code;
    ag_db_tefxd_ring(&B.ring);
    return;
  }
  // Without boundary crossings the work records stand unchanged.
  if (!B.ring) return;
  ag_tef_snap_merge(&B, te);
  tef_insert_bnd(&B, work, tol, status);
  ag_db_tefxd_ring(&B.ring);
}
