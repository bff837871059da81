/* ag_fil_seg.cpp: fillet segments of two faces: the segment record and
 * its ring, the cutting of segments to the parts whose rails lie inside
 * both faces, the snapping of rail ends onto the surfaces, and the exact
 * straight replacement of the segments of two planes.  Not here: the
 * tracing and fitting of segments, or the faces and edges built from
 * them. */
#include "ag/ag_fil_seg.h"

#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_o_topo.h"

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */

AG_XOO_SEG *ag_bld_xoo_seg(AG_XOO_SEG *ring, AG_FIL_PT *pt0, AG_FIL_PT *pt1, const int *words,
                           AG_SPLINE *spine, AG_SPLINE *rail_a, AG_SPLINE *rail_b,
                           AG_SPLINE *pcrv_a, AG_SPLINE *pcrv_b) {
  AG_XOO_SEG *s = static_cast<AG_XOO_SEG *>(ag_mem_zalloc(sizeof(AG_XOO_SEG)));
  if (!s) return nullptr;
  s->pt0 = pt0;
  s->pt1 = pt1;
  for (int k = 0; k < 4; k++) s->words[k] = words ? words[k] : 0;
  s->spine = spine;
  s->rail_a = rail_a;
  s->rail_b = rail_b;
  s->pcrv_a = pcrv_a;
  s->pcrv_b = pcrv_b;
  ag_ring_append(s, &ring);
  return s;
}

void ag_db_xoo_seg(AG_XOO_SEG **seg) {
  if (!seg || !*seg) return;
  AG_XOO_SEG *s = *seg;
  if (s->next && s->next != s) {
    s->next->prev = s->prev;
    s->prev->next = s->next;
  }
  // The chain from its first node to its last (or round its ring).
  AG_FIL_PT_LINK *p = reinterpret_cast<AG_FIL_PT_LINK *>(s->pt0);
  AG_FIL_PT_LINK *const last = reinterpret_cast<AG_FIL_PT_LINK *>(s->pt1);
  AG_FIL_PT_LINK *const first = p;
  while (p) {
    AG_FIL_PT_LINK *n = (p == last) ? nullptr : p->next;
    if (n == first) n = nullptr;
    ag_mem_free(&p);
    p = n;
  }
  ag_db_bs(&s->spine);
  ag_db_bs(&s->rail_a);
  ag_db_bs(&s->rail_b);
  ag_db_bs(&s->pcrv_a);
  ag_db_bs(&s->pcrv_b);
  ag_db_srf(&s->srf);
  ag_mem_free(seg);
}

void ag_db_xoo_segs(AG_XOO_SEG **first) {
  if (!first) return;
  while (*first) {
    AG_XOO_SEG *s = *first;
    *first = (s->next && s->next != s) ? s->next : nullptr;
    ag_db_xoo_seg(&s);
  }
}

int ag_xoo_seg_count(const AG_XOO_SEG *ring) {
  if (!ring) return 0;
  int n = 0;
  const AG_XOO_SEG *s = ring;
  do {
    n++;
    s = s->next;
  } while (s && s != ring);
  return n;
}

namespace {

/* ------------------------------------------------------------------------
 * Small spline services
 * ------------------------------------------------------------------------ */

/* The last control-point node of a spline. */
AG_CNODE *last_cp(AG_SPLINE *bs) {
  AG_CNODE *x = bs->node0;
  for (int k = 1; k < bs->n + bs->m && x && x->next; k++) x = x->next;
  return x;
}

/* Control-point columns of a surface: the node of column c (from 0) in
 * its bottom row; -1 for the last column. */
AG_SNODE *srf_column(AG_SURFACE *srf, int c) {
  const int last = srf->nu + srf->mu - 1;
  if (c < 0 || c > last) c = last;
  AG_SNODE *x = srf->node0;
  for (int k = 0; k < c && x; k++) x = x->unext;
  return x;
}


/* The Euclidean point of a stored control point. */
void cp_get(const double *Pw, int dim, int rat, double *P) {
  const double w = rat == -1 ? Pw[dim] : 1.0;
  for (int c = 0; c < dim; c++) P[c] = Pw[c] / w;
}
void cp_set(double *Pw, int dim, int rat, const double *P) {
  const double w = rat == -1 ? Pw[dim] : 1.0;
  for (int c = 0; c < dim; c++) Pw[c] = P[c] * w;
}

bool bs_ends(AG_SPLINE *bs, double *t0, double *t1) {
  if (!bs || !bs->node0 || !bs->noden) return false;
  *t0 = *bs->node0->t;
  *t1 = *bs->noden->t;
  return true;
}

/* The crossings of a rail with a face's boundaries as a classified ring
 * (the spline wrapped in a curve for the split builder, then given back). */
AG_SPLIT_SEG *rail_splits(AG_FACE *face, AG_SPLINE *rail, double tol, int *status) {
  AG_SPLINE *nx = rail->next, *pv = rail->prev;
  rail->next = rail->prev = rail;
  AG_CURVE *crv = ag_crv_from_bs(rail);
  if (!crv) {
    rail->next = nx, rail->prev = pv;
    return nullptr;
  }
  AG_SPLIT_SEG *segs = ag_split_segs_build(face, crv, tol, status);
  crv->bs0 = crv->bs = nullptr;
  crv->nbs = 0;
  ag_db_crv(&crv);
  rail->next = nx, rail->prev = pv;
  return segs;
}

/* The record of the ring with the lowest parameter. */
AG_SPLIT_SEG *ring_start(AG_SPLIT_SEG *ring) {
  AG_SPLIT_SEG *best = ring, *r = ring;
  do {
    if (r->s < best->s) best = r;
    r = r->next;
  } while (r && r != ring);
  return best;
}

/* 1 when the parameter curve's point at t lies inside face's loops and not
 * on one. */
bool pcrv_inside(AG_FACE *face, AG_SPLINE *pcrv, double t) {
  double uv[3] = {0, 0, 0};
  if (!pcrv || ag_eval_pt_crv(t, pcrv, uv) < 0) return false;
  int on = 0;
  return ag_pt_in_bnds(uv[0], uv[1], face->ob, &on) == 1 && !on;
}

AG_SPLINE *sub_or_null(double t0, double t1, AG_SPLINE *bs) {
  return bs ? ag_bs_sub(t0, t1, bs) : nullptr;
}

/* A piece of seg over [t0, t1], linked before ring; null when a part that
 * the segment has cannot be made. */
AG_XOO_SEG *piece_of(AG_XOO_SEG *seg, double t0, double t1, AG_XOO_SEG *ring) {
  AG_SPLINE *sp = sub_or_null(t0, t1, seg->spine), *ra = sub_or_null(t0, t1, seg->rail_a),
            *rb = sub_or_null(t0, t1, seg->rail_b), *pa = sub_or_null(t0, t1, seg->pcrv_a),
            *pb = sub_or_null(t0, t1, seg->pcrv_b);
  AG_SURFACE *srf = nullptr;
  if (seg->srf) {
    srf = ag_srf_copy(seg->srf, nullptr);
    if (srf) {
      const double uv0[2] = {t0, *srf->node0->v}, uv1[2] = {t1, *srf->noden->v};
      ag_srf_subrect(uv0, uv1, srf);
    }
  }
  AG_XOO_SEG *p = nullptr;
  const bool whole = (!seg->spine || sp) && (!seg->rail_a || ra) && (!seg->rail_b || rb) &&
                     (!seg->pcrv_a || pa) && (!seg->pcrv_b || pb) && (!seg->srf || srf);
  if (whole) p = ag_bld_xoo_seg(ring, nullptr, nullptr, seg->words, sp, ra, rb, pa, pb);
  if (!p) {
    ag_db_bs(&sp), ag_db_bs(&ra), ag_db_bs(&rb), ag_db_bs(&pa), ag_db_bs(&pb);
    ag_db_srf(&srf);
    return nullptr;
  }
  p->srf = srf;
  return p;
}

/* Moves the ring head off seg before seg goes. */
void release_head(AG_FIL_CTX *ctx, AG_XOO_SEG *seg, AG_XOO_SEG *replacement) {
  if (ctx->segs != seg) return;
  if (replacement)
    ctx->segs = replacement;
  else
    ctx->segs = (seg->next && seg->next != seg) ? seg->next : nullptr;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Trimming
 * ------------------------------------------------------------------------ */

int ag_fil_trim_seg(AG_FACE *fa, AG_FACE *fb, AG_FIL_CTX *ctx, AG_XOO_SEG **pseg, int flag,
                    int *status) {
  AG_XOO_SEG *seg = pseg ? *pseg : nullptr;
  if (!seg || !ctx) return -1;
  if (!fa || !fb || !seg->rail_a || !seg->rail_b || !seg->pcrv_a || !seg->pcrv_b) {
    // Nothing to place on the faces: no piece of it is kept.
    release_head(ctx, seg, nullptr);
    ag_db_xoo_seg(pseg);
    return -1;
  }
  AG_SPLIT_SEG *la = rail_splits(fa, seg->rail_a, ctx->ftol, status);
  AG_SPLIT_SEG *lb = la ? rail_splits(fb, seg->rail_b, ctx->ftol, status) : nullptr;
  if (!la || !lb || (status && *status)) {
    ag_db_split_segs(&la);
    ag_db_split_segs(&lb);
    if (status && !*status) *status = 1;
    return 0;
  }
  // Rail B's cuts into rail A's list: both rails carry the spine's
  // parameter.
  AG_SPLIT_SEG *a0 = ring_start(la), *b0 = ring_start(lb), *b = b0;
  do {
    AG_SPLIT_SEG *r = a0;
    do {
      AG_SPLIT_SEG *n = r->next;
      if (n == a0) break;
      if (b->s >= r->s - AG_FIL_PAR_TOL && b->s <= n->s + AG_FIL_PAR_TOL) {
        if (fabs(b->s - r->s) >= AG_FIL_PAR_TOL && fabs(b->s - n->s) >= AG_FIL_PAR_TOL) {
          AG_SPLIT_SEG *c = ag_bld_split_seg(n, r, b->s, b->t, b->te, b->dist, b->cls);
          if (!c) {
            ag_db_split_segs(&la);
            ag_db_split_segs(&lb);
            if (status && !*status) *status = 1;
            return 0;
          }
        }
        break;
      }
      r = n;
    } while (r != a0);
    b = b->next;
  } while (b && b != b0);
  ag_db_split_segs(&lb);
  // Each interval: inside both faces, off their boundaries, or dropped.
  std::vector<std::pair<double, double>> kept;
  for (AG_SPLIT_SEG *r = a0; r->next != a0; r = r->next) {
    const double mid = 0.5 * (r->s + r->next->s);
    if (r->cls != AG_SPLIT_OUT)
      r->cls = pcrv_inside(fa, seg->pcrv_a, mid) && pcrv_inside(fb, seg->pcrv_b, mid)
                   ? AG_SPLIT_IN
                   : AG_SPLIT_OUT;
    if (r->cls != AG_SPLIT_IN) continue;
    // Touching kept intervals are one piece: a cut where the rail only
    // touches a boundary would split the fillet for nothing.
    if (!kept.empty() && fabs(kept.back().second - r->s) < AG_FIL_PAR_TOL)
      kept.back().second = r->next->s;
    else
      kept.push_back({r->s, r->next->s});
  }
  ag_db_split_segs(&la);
  double t0 = 0.0, t1 = 0.0;
  bs_ends(seg->rail_a, &t0, &t1);
  if (kept.size() == 1 && fabs(kept[0].first - t0) < AG_FIL_PAR_TOL &&
      fabs(kept[0].second - t1) < AG_FIL_PAR_TOL)
    return 0;
  AG_XOO_SEG *succ = seg->next, *first = nullptr, *last = nullptr;
  int count = 0;
  for (auto &k : kept) {
    AG_XOO_SEG *p = piece_of(seg, k.first, k.second, succ == seg ? seg : succ);
    if (!p) continue;
    ag_fil_snap_seg(ctx->ftol, fa, fb, p, flag);
    if (!first) first = p;
    last = p;
    count++;
  }
  release_head(ctx, seg, first);
  ag_db_xoo_seg(pseg);
  if (count == 0) return -1;
  *pseg = last;
  return count;
}

int ag_fil_trim_segs(AG_FACE *fa, AG_FACE *fb, AG_FIL_CTX *ctx, int flag, int *status) {
  if (!ctx || !ctx->segs) return -1;
  std::vector<AG_XOO_SEG *> order;
  AG_XOO_SEG *s = ctx->segs;
  do {
    order.push_back(s);
    s = s->next;
  } while (s && s != ctx->segs);
  for (AG_XOO_SEG *x : order) {
    AG_XOO_SEG *p = x;
    ag_fil_trim_seg(fa, fb, ctx, &p, flag, status);
    if (status && *status) break;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Snapping
 * ------------------------------------------------------------------------ */

namespace {

/* Snaps one end of a rail and its parameter curve onto srf: the rail's
 * point projected, accepted within ftol.  The surface point goes to
 * P_out, the parameters to uv_out. */
bool snap_end(double ftol, AG_SURFACE *srf, AG_SPLINE *rail, AG_SPLINE *pcrv, int end,
              double *P_out, double *uv_out) {
  if (!srf || !rail || !pcrv || !rail->node0 || !pcrv->node0) return false;
  AG_CNODE *rc = end ? last_cp(rail) : rail->node0;
  AG_CNODE *pc = end ? last_cp(pcrv) : pcrv->node0;
  double R[3], uv[3];
  cp_get(rc->Pw, 3, rail->rat, R);
  cp_get(pc->Pw, 2, pcrv->rat, uv);
  int st = 0;
  if (ag_pt_on_bs_srf(srf, R, uv, &st) != 1 || st) return false;
  double S[3];
  if (ag_eval_srf_pt(uv[0], uv[1], srf, S) < 0) return false;
  if (ag_v_dist(S, R, 3) > ftol) return false;
  cp_set(rc->Pw, 3, rail->rat, S);
  cp_set(pc->Pw, 2, pcrv->rat, uv);
  ag_v_copy(S, P_out, 3);
  uv_out[0] = uv[0], uv_out[1] = uv[1];
  return true;
}

/* The unit normal of srf at uv. */
bool unit_normal(AG_SURFACE *srf, const double *uv, double *N) {
  double P[3];
  return ag_eval_srf_nrm_d1(uv[0], uv[1], srf, P, N) >= 0 && ag_v_len(N, 3) > 0.5;
}

/* Puts the first (c = 0) or last column of the fillet surface on the
 * snapped rail points, its middle point into the plane through the old
 * rails' midpoint normal to NA x NB. */
bool snap_column(AG_SURFACE *srf, int last, int flag, const double *PA, const double *PB,
                 const double *NA, const double *NB, const double *mid_old) {
  AG_SNODE *c = srf_column(srf, last ? -1 : 0);
  if (!c || !c->vnext || !c->vnext->vnext) return false;
  double W[3];
  ag_v_cross(NA, NB, W);
  const double l = ag_v_len(W, 3);
  if (l < 10.0 * AG_DRV_EPS) return false;
  ag_v_scale(1.0 / l, W, W, 3);
  const int rat = srf->ratu || srf->ratv ? (srf->ratu == -1 || srf->ratv == -1 ? -1 : 1) : 0;
  AG_SNODE *top = c->vnext->vnext, *mid = c->vnext;
  cp_set(c->Pw, 3, rat, flag ? PA : PB);
  cp_set(top->Pw, 3, rat, flag ? PB : PA);
  double M[3], D[3];
  cp_get(mid->Pw, 3, rat, M);
  ag_v_sub(M, mid_old, D, 3);
  ag_v_add_s(M, -ag_v_dot(D, W, 3), W, M, 3);
  cp_set(mid->Pw, 3, rat, M);
  return true;
}

void rail_pt(AG_SPLINE *bs, int end, double *P) {
  AG_CNODE *x = end ? last_cp(bs) : bs->node0;
  cp_get(x->Pw, bs->dim, bs->rat, P);
}

}  // namespace

int ag_fil_snap_seg(double ftol, AG_FACE *fa, AG_FACE *fb, AG_XOO_SEG *seg, int flag) {
  if (!seg || !fa || !fb || !seg->rail_a || !seg->rail_b) return 1;
  double old[2][2][3];  // [end][rail]
  for (int e = 0; e < 2; e++) {
    rail_pt(seg->rail_a, e, old[e][0]);
    rail_pt(seg->rail_b, e, old[e][1]);
  }
  double P[2][2][3], uv[2][2][2];
  const struct {
    int end, rail;
  } order[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (auto &o : order) {
    AG_FACE *f = o.rail ? fb : fa;
    if (!snap_end(ftol, f->srf, o.rail ? seg->rail_b : seg->rail_a,
                  o.rail ? seg->pcrv_b : seg->pcrv_a, o.end, P[o.end][o.rail],
                  uv[o.end][o.rail]))
      return 1;
  }
  int result = 0;
  if (seg->srf) {
    for (int e = 0; e < 2 && result == 0; e++) {
      double NA[3], NB[3], mid[3];
      if (!unit_normal(fa->srf, uv[e][0], NA) || !unit_normal(fb->srf, uv[e][1], NB)) {
        result = 1;
        break;
      }
      ag_v_comb(0.5, old[e][0], 0.5, old[e][1], mid, 3);
      if (!snap_column(seg->srf, e, flag, P[e][0], P[e][1], NA, NB, mid)) result = 1;
    }
  }
  ag_bs_box_defer(seg->rail_a);
  ag_bs_box_defer(seg->rail_b);
  if (seg->pcrv_a) ag_bs_box_defer(seg->pcrv_a);
  if (seg->pcrv_b) ag_bs_box_defer(seg->pcrv_b);
  if (seg->srf) ag_srf_box(seg->srf);
  return result;
}

/* ------------------------------------------------------------------------
 * Planar pairs
 * ------------------------------------------------------------------------ */

namespace {

/* The straight rail and parameter curve of one side over [u0, u1]. */
bool straighten(AG_FACE *face, AG_SPLINE **rail, AG_SPLINE **pcrv, double u0, double u1) {
  if (!*rail || !*pcrv) return true;
  double r0, r1, p0, p1;
  if (!bs_ends(*rail, &r0, &r1) || !bs_ends(*pcrv, &p0, &p1)) return false;
  double R0[3], R1[3], Q0[3] = {0, 0, 0}, Q1[3] = {0, 0, 0};
  if (ag_eval_pt_crv(r0, *rail, R0) < 0 || ag_eval_pt_crv(r1, *rail, R1) < 0 ||
      ag_eval_pt_crv(p0, *pcrv, Q0) < 0 || ag_eval_pt_crv(p1, *pcrv, Q1) < 0)
    return false;
  AG_SPLINE *line = ag_bld_line_bs_t(u0, u1, R0, R1, 3);
  AG_SPLINE *pl = nullptr;
  if (ag_srf_type(face->srf) == AG_SRF_PLNQUAD) {
    AG_CURVE *c = ag_f_pln_pln_line(face->srf, R0, R1, u0, u1, Q0, Q1);
    pl = c ? ag_crv_to_bs(c) : nullptr;
    ag_db_crv(&c);
  } else {
    pl = ag_bld_line_bs_t(u0, u1, Q0, Q1, 2);
  }
  if (!line || !pl) {
    ag_db_bs(&line);
    ag_db_bs(&pl);
    return false;
  }
  ag_db_bs(rail);
  ag_db_bs(pcrv);
  *rail = line;
  *pcrv = pl;
  return true;
}

}  // namespace

int ag_fil_planar_segs(AG_FACE *fa, AG_FACE *fb, AG_FIL_CTX *ctx) {
  if (!ctx || !ctx->segs || !fa || !fb) return 0;
  int result = 0;
  AG_XOO_SEG *s = ctx->segs;
  do {
    if (s->srf) {
      const double u0 = *s->srf->node0->u, u1 = *s->srf->noden->u;
      AG_SPLINE *c0 = ag_srf_iso_bs_u(u0, s->srf, nullptr);
      AG_SPLINE *c1 = ag_srf_iso_bs_u(u1, s->srf, nullptr);
      AG_SURFACE *rul = (c0 && c1) ? ag_srf_rul(c0, c1, u0, u1, 0) : nullptr;
      ag_db_bs(&c0);
      ag_db_bs(&c1);
      if (rul) {
        rul->stype = AG_SRF_CYLINDER;
        ag_db_srf(&s->srf);
        s->srf = rul;
      } else {
        result = 1;
      }
      if (s->spine) {
        double t0, t1, P0[3], P1[3];
        AG_SPLINE *line = nullptr;
        if (bs_ends(s->spine, &t0, &t1) && ag_eval_pt_crv(t0, s->spine, P0) >= 0 &&
            ag_eval_pt_crv(t1, s->spine, P1) >= 0)
          line = ag_bld_line_bs_t(u0, u1, P0, P1, 3);
        if (line) {
          ag_db_bs(&s->spine);
          s->spine = line;
        } else {
          result = 1;
        }
      }
      if (!straighten(fa, &s->rail_a, &s->pcrv_a, u0, u1)) result = 1;
      if (!straighten(fb, &s->rail_b, &s->pcrv_b, u0, u1)) result = 1;
    }
    s = s->next;
  } while (s && s != ctx->segs);
  return result;
}
