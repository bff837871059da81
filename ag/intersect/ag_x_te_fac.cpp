/* ag_x_te_fac.cpp: trimmed-edge/face intersection: the driver over the
 * curve/surface intersection, the steps that settle which crossings
 * survive (snaps to ends, merges, classification against the face, end
 * fixes) and the fast path of a straight segment against a planar face.
 * Not here: the refinement and tangency codes (ag_tef_refine), the
 * merge of boundary crossings (ag_x_te_bnd) and pole tedges. */
#include <math.h>
#include <stdint.h>

#include "ag_tef_int.h"

#define TEF_EPS 2.220446049250313e-16

int ag_tef_box_ready(AG_OB *ob) {
  if (!ob) return 0;
  AG_MMBOX *box = nullptr;
  switch (ob->rec) {
    case AG_ID_CURVE: box = static_cast<AG_CURVE *>(ob)->box; break;
    case AG_ID_SURFACE: box = static_cast<AG_SURFACE *>(ob)->box; break;
    default: return 0;
  }
  if (box && box->min && box->min[0] > box->max[0]) ag_box_update(ob);
  return box && box->min && box->min[0] <= box->max[0];
}

void ag_tef_free_rec(AG_TEF_WORK *work, AG_TEFXD *x) {
  if (x == work->ring) work->ring = (x->next == x) ? nullptr : x->next;
  ag_db_tefxd(&x);
}

static int side_from_csx(int code, int parallel, int flip) {
  if (code == AG_CSX_BELOW || code == AG_CSX_ABOVE) {
    int s = code;
    if (parallel) s *= 2;
    return flip ? -s : s;
  }
  if (code == AG_CSX_WITHIN) return 3;
  return 0;
}

/* One record with one point per curve/surface point, appended to work. */
static int tef_from_csxd(AG_FACE *face, AG_XCS_HEADER *h, AG_TEF_WORK *work) {
  AG_CSXD *c0 = h->csxd0, *c = c0;
  if (!c) return 0;
  do {
    int tan[2] = {AG_TEFX_UNSET_TAN, AG_TEFX_UNSET_TAN};
    int side[2] = {side_from_csx(c->from, c->parallel, face->flipnorm),
                   side_from_csx(c->to, c->parallel, face->flipnorm)};
    AG_TEFXD_PT *p = ag_bld_tefxd_pt(nullptr, face, c->uv, tan, side, AG_TEF_BTE_MARK,
                                     AG_TEFX_UNSET);
    if (!p) return -1;
    double uv4[4] = {AG_TEFX_UNSET, AG_TEFX_UNSET, AG_TEFX_UNSET, AG_TEFX_UNSET};
    AG_TEFXD *x = ag_bld_te_bnd_x(work->ring, -999, c->C, uv4, c->t, AG_TEFX_UNSET,
                                  AG_TEFX_UNSET, 0, p);
    if (!x) {
      ag_db_tefxd_pt(&p);
      return -1;
    }
    if (!work->ring) work->ring = x;
    c = c->next;
  } while (c && c != c0);
  return 0;
}

static int tef_has_overlap(AG_XCS_HEADER *h) {
  AG_CSXD *c0 = h->csxd0, *c = c0;
  if (!c) return 0;
  do {
    if (c->from == AG_CSX_WITHIN || c->to == AG_CSX_WITHIN) return 1;
    c = c->next;
  } while (c && c != c0);
  return 0;
}

static int in034(int s) { return s == 0 || s == 3 || s == 4; }

static void tef_overlap_mode(AG_TEDGE *te, AG_TEF_WORK *work, int *mode, int *status) {
  *mode = 0;
  AG_TEFXD *x0 = work->ring, *x = x0;
  if (!x) return;
  do {
    if (!x->pts || !in034(x->pts->side0) || !in034(x->pts->side1)) return;
    x = x->next;
  } while (x != x0);
  double t0, t1;
  if (ag_tef_edge_domain(te, &t0, &t1) != 0) return;
  double tr[2] = {t0, t1};
  int all_on = 1, none_on = 1, sgn = 0, agree = 1;
  x = x0;
  do {
    AG_TEFXD_PT *p = x->pts;
    double E[3];
    ag_te_srf_step(x->P, te, 10, tr, &x->t, E, status);
    if (*status) return;
    ag_v_copy(E, x->P, 3);
    int err = 0;
    double u = p->uv[0], v = p->uv[1];
    double d = ag_pt_srf_sdist(p->face->srf, x->P, nullptr, &u, &v, AG_TEF_DIST, &err);
    if (p->face->flipnorm) d = -d;
    p->dist = d;
    int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    if (fabs(d) <= AG_TEF_DIST) {
      none_on = 0;
      if (s) {
        if (p->side0 && x->prev != x) x->prev->pts->side1 = 3;
        if (p->side1 && x->next != x) x->next->pts->side0 = 3;
      }
    } else {
      all_on = 0;
      if (s) {
        if (p->side0 && x->prev != x) x->prev->pts->side1 = 2 * s;
        if (p->side1 && x->next != x) x->next->pts->side0 = 2 * s;
      }
      if (sgn && s != sgn) agree = 0;
      sgn = s;
    }
    x = x->next;
  } while (x != x0);
  if (all_on) *mode = 1;
  else if (none_on && agree) *mode = 2;
}

void ag_tef_classify(AG_TEF_WORK *work, double tol, int *status) {
  AG_TEFXD *x0 = work->ring, *x = x0;
  if (!x) return;
  do {
    AG_TEFXD_PT *p0 = x->pts, *p = p0;
    int any_bte = 0;
    if (p) do {
        int c = 4, flag = 0;
        AG_TEDGE *bte = nullptr;
        double bt = AG_TEFX_UNSET, dist = 0;
        ag_face_pt_class(p->face, p->uv, tol, &c, nullptr, &bte, &bt, nullptr, &dist, &flag);
        if (c == -4) {
          ag_error_hook(AG_ERR_FACE_PT_CLASS, AG_FACE_PT_CLASS_ERR_EVAL, AG_ERR_CATEGORY,
                        AG_ERR_SEVERE, status);
          if (!*status) *status = 1;
          return;
        }
        p->dist = dist;
        if (c == 1 || c == -1) {
          p->bte = bte;
          p->bt = bt;
          any_bte = 1;
        } else {
          p->bte = nullptr;
          p->bt = AG_TEFX_UNSET;
        }
        if (c - 4 > x->state) x->state = c - 4;
        p = p->next;
      } while (p != p0);
    if (any_bte && x->pts->next != x->pts) {
      AG_TEFXD_PT *q = x->pts;
      int n = ag_tefxd_pt_count(q);
      for (int i = 0; i < n; i++) {
        AG_TEFXD_PT *nx = q->next;
        if (!q->bte) {
          if (q == x->pts) x->pts = nx;
          ag_db_tefxd_pt(&q);
        }
        q = nx;
      }
    }
    x = x->next;
  } while (x != x0);
}

void ag_tef_drop_state(AG_TEF_WORK *work, int limit) {
  int n = ag_tefxd_count(work->ring);
  AG_TEFXD *x = work->ring;
  for (int i = 0; i < n && x; i++) {
    AG_TEFXD *nx = x->next;
    if (x->state < limit) ag_tef_free_rec(work, x);
    x = work->ring ? nx : nullptr;
  }
}

void ag_tef_clear_state(AG_TEF_WORK *work) {
  AG_TEFXD *x0 = work->ring, *x = x0;
  if (x) do {
      x->state = 0;
      x = x->next;
    } while (x != x0);
}

/* Appends the points of b behind those of a; b keeps none. */
static void take_pts(AG_TEFXD *a, AG_TEFXD *b) {
  while (b->pts) {
    AG_TEFXD_PT *p = b->pts;
    b->pts = p->next == p ? nullptr : p->next;
    p->next->prev = p->prev;
    p->prev->next = p->next;
    if (!a->pts) {
      p->next = p->prev = p;
      a->pts = p;
    } else {
      p->next = a->pts;
      p->prev = a->pts->prev;
      a->pts->prev->next = p;
      a->pts->prev = p;
    }
  }
}

static int bt_at_end(AG_TEDGE *bte, double bt) {
  double a, b;
  if (!bte || ag_tef_edge_domain(bte, &a, &b) != 0) return 0;
  return fabs(bt - a) <= AG_TEF_PAR || fabs(bt - b) <= AG_TEF_PAR;
}

void ag_tef_merge_records(AG_TEF_WORK *work) {
  AG_TEFXD *r = work->ring;
  if (!r) return;
  while (r->next != work->ring) {
    AG_TEFXD *s = r->next;
    if (ag_v_dist2(r->P, s->P, 3) <= AG_TEF_DIST2 && fabs(r->t - s->t) < AG_TEF_DIST) {
      if (s->state > r->state) r->state = s->state;
      if (r->pts && s->pts && r->pts->bte && s->pts->bte && bt_at_end(s->pts->bte, s->pts->bt)) {
        ag_v_copy(s->P, r->P, 3);
        ag_v_copy(s->V, r->V, 3);
        r->t = s->t, r->tA = s->tA, r->tB = s->tB;
      }
      take_pts(r, s);
      ag_tef_free_rec(work, s);
      continue;
    }
    r = s;
  }
}

void ag_tef_merge_pts(AG_TEF_WORK *work) {
  AG_TEFXD *x0 = work->ring, *x = x0;
  if (!x) return;
  do {
    AG_TEFXD_PT *a = x->pts;
    while (a && a->next != x->pts) {
      AG_TEFXD_PT *b = a->next;
      int merged = 0;
      while (b != x->pts) {
        AG_TEFXD_PT *bn = b->next;
        if (ag_v_dist2(a->uv, b->uv, 2) <= AG_TEF_DIST2) {
          if (!a->bte && b->bte) a->bte = b->bte, a->bt = b->bt;
          int *sa[2] = {&a->side0, &a->side1}, sb[2] = {b->side0, b->side1};
          for (int k = 0; k < 2; k++) {
            if (*sa[k] == 4) continue;
            if (sb[k] == 4 || *sa[k] == AG_TEFX_SIDE_OPEN || sb[k] == 3) {
              *sa[k] = sb[k];
              if (sb[k] == 4) a->bte = b->bte, a->bt = b->bt;
            }
          }
          ag_db_tefxd_pt(&b);
          merged = 1;
        }
        b = bn;
      }
      (void)merged;
      a = a->next;
      if (a == x->pts) break;
    }
    x = x->next;
  } while (x != x0);
}

/* Snaps x to the edge's start (end) when near: 1 snapped. */
static int snap_end(AG_TEFXD *x, AG_TEDGE *te, AG_CURVE *edge, double te_end) {
  if (fabs(x->t - te_end) >= 1000 * AG_TEF_PAR) return 0;
  double E[3];
  if (ag_eval_crv_pt(te_end, edge, E) < 0 || ag_v_dist2(E, x->P, 3) > AG_TEF_DIST2) return 0;
  ag_v_copy(E, x->P, 3);
  if (te->revedge == 1) {
    x->t = te_end;
    if (te->twin) x->tB = te_end;
    x->tA = -te_end;
  } else {
    x->tA = te_end;
    x->t = te_end;
    if (te->twin) x->tB = -te_end;
  }
  return 1;
}

void ag_tef_snap_merge(AG_TEF_WORK *work, AG_TEDGE *te) {
  AG_TEFXD *x0 = work->ring, *x = x0;
  if (!x) return;
  AG_CURVE *edge = ag_te_edge(te);
  double t0, t1;
  if (!edge || ag_tef_edge_domain(te, &t0, &t1) != 0) return;
  do {
    if (!snap_end(x, te, edge, t0) && !snap_end(x, te, edge, t1) && x->pts && x->pts->bte &&
        x->pts->bte != AG_TEF_BTE_MARK) {
      AG_TEDGE *b = x->pts->bte;
      AG_CURVE *be = ag_te_edge(b);
      double s0, s1;
      if (be && ag_tef_edge_domain(b, &s0, &s1) == 0) {
        double ends[2] = {s0, s1};
        for (int k = 0; k < 2; k++) {
          double E[3];
          if (fabs(x->pts->bt - ends[k]) < 1000 * AG_TEF_PAR &&
              ag_eval_crv_pt(ends[k], be, E) >= 0 && ag_v_dist2(E, x->P, 3) <= AG_TEF_DIST2) {
            ag_v_copy(E, x->P, 3);
            x->pts->bt = ends[k];
            break;
          }
        }
      }
    }
    x = x->next;
  } while (x != x0);
  /* Merge neighbours at one place. */
  AG_FACE *F = work->ring->pts ? work->ring->pts->face : nullptr;
  double ud[2] = {0, 0}, vd[2] = {0, 0};
  if (F && F->srf) ag_srf_get_domain(F->srf, ud, vd);
  double du = 0.2 * (ud[1] - ud[0]), dv = 0.2 * (vd[1] - vd[0]);
  AG_TEFXD *r = work->ring;
  int guard = 4 * ag_tefxd_count(r) + 4;
  while (r && r->next != r && guard-- > 0) {
    AG_TEFXD *s = r->next;
    if (s == work->ring) break;
    AG_TEFXD_PT *pr = r->pts, *ps = s->pts;
    if (pr && ps && ag_v_dist2(r->P, s->P, 3) <= AG_TEF_DIST2 && fabs(r->t - s->t) < AG_TEF_DIST &&
        fabs(pr->uv[0] - ps->uv[0]) < du && fabs(pr->uv[1] - ps->uv[1]) < dv) {
      double Er[3], Es[3];
      ag_eval_crv_pt(r->t, edge, Er);
      ag_eval_crv_pt(s->t, edge, Es);
      double dR = ag_v_dist2(r->P, Er, 3), dS = ag_v_dist2(s->P, Es, 3);
      int offR = dR > AG_TEF_DIST2, offS = dS > AG_TEF_DIST2;
      int bR = pr->bte && pr->bte != AG_TEF_BTE_MARK, bS = ps->bte && ps->bte != AG_TEF_BTE_MARK;
      int delR;
      if (!offR && !offS) delR = (bS && (!bR || dS < dR)) || (!bR && !bS && dS < dR);
      else if (offR && !offS) delR = 1;
      else if (!offR && offS) delR = 0;
      else delR = (bR && !bS) || (!bR && !bS && dS < dR) || (bS && bR && dS < dR);
      if (delR) {
        if (pr->side0) ps->side0 = pr->side0;
        AG_TEFXD *keep = s;
        ag_tef_free_rec(work, r);
        r = keep;
      } else {
        if (ps->side1) pr->side1 = ps->side1;
        ag_tef_free_rec(work, s);
      }
      continue;
    }
    r = s;
  }
}

/* ------------------------------------------------------------------------
 * The fast path: one straight segment against a plane
 * ------------------------------------------------------------------------ */
static int srf_is_plane(AG_SURFACE *srf) {
  return srf && (srf->stype == AG_SRF_PLANE || srf->stype == AG_SRF_PLNQUAD);
}

static void tef_keep_nearest(AG_XCS_HEADER *h) {
  double d[2];
  if (!h->csxd0 || ag_crv_domain(h->crv, d) != 0) return;
  AG_CSXD *first = h->csxd0;
  if (fabs(first->t - d[0]) < AG_TEF_PAR) {
    if (first->next == first) {
      ag_mem_free(&h->csxd0);
      return;
    }
    first->prev->next = first->next;
    first->next->prev = first->prev;
    h->csxd0 = first->next;
    ag_mem_release(first);
  }
  AG_CSXD *last = h->csxd0->prev;
  if (fabs(last->t - d[1]) < AG_TEF_PAR) {
    if (last == h->csxd0) {
      ag_mem_free(&h->csxd0);
      return;
    }
    last->prev->next = last->next;
    last->next->prev = last->prev;
    ag_mem_release(last);
  }
  AG_CSXD *best = h->csxd0, *c = best->next;
  while (c != h->csxd0) {
    if (c->dist < best->dist) best = c;
    c = c->next;
  }
  c = h->csxd0;
  do {
    AG_CSXD *nx = c->next;
    if (c != best) {
      c->prev->next = c->next;
      c->next->prev = c->prev;
      ag_mem_release(c);
    }
    c = nx;
  } while (c != best && c != h->csxd0);
  best->next = best->prev = best;
  h->csxd0 = best;
}

/* The side codes of the segment's crossings of the plane: 0; -1 when the
 * plane's normal cannot be evaluated. */
static int tef_line_sides(AG_TEF_WORK *work, AG_FACE *face, const double *S0, const double *S1,
                          double t0, double t1) {
  AG_TEFXD *first = work->ring;
  if (!first) return 0;
  AG_TEDGE *te = work->te;
  if (first->next != first) {
    AG_TEFXD *r = first;
    while (r->next != first) {
      AG_TEFXD *s = r->next;
      if (!(r->pts->side1 == 4 && s->pts->side0 == 4)) {
        double M[3], u = 0, v = 0;
        double tm = 0.5 * (r->t + s->t);
        ag_v_comb((t1 - tm) / (t1 - t0), S0, (tm - t0) / (t1 - t0), S1, M, 3);
        int st = 0, on = 0, in = 0;
        if (ag_pt_on_srf_uv2(face->srf, M, &u, &v, 2e-6, &st) && !st)
          in = ag_pt_in_face(face, u, v, &on);
        int code = in > 0 ? 3 : 0;
        r->pts->side1 = code;
        s->pts->side0 = code;
      }
      r = s;
    }
  } else {
    double N[3];
    double ud[2], vd[2];
    ag_srf_get_domain(face->srf, ud, vd);
    if (ag_eval2_nrm(0.5 * (ud[0] + ud[1]), 0.5 * (vd[0] + vd[1]), face->srf, 0, N) < 0) return -1;
    double D[3];
    ag_v_sub(S1, S0, D, 3);
    double d = ag_v_dot(N, D, 3);
    if (face->flipnorm) d = -d;
    if (d > TEF_EPS) first->pts->side0 = -1, first->pts->side1 = 1;
    else if (d < -TEF_EPS) first->pts->side0 = 1, first->pts->side1 = -1;
    else first->pts->side0 = first->pts->side1 = 0;
  }
  AG_TEFXD *last = first->prev;
  const double *Sx[2] = {S0, S1};
  double tx[2] = {t0, t1};
  AG_TEFXD *rx[2] = {first, last};
  for (int k = 0; k < 2; k++) {
    AG_TEFXD *x = rx[k];
    if (ag_v_dist2(x->P, Sx[k], 3) <= AG_TEF_DIST2) {
      ag_v_copy(Sx[k], x->P, 3);
      x->t = tx[k];
      x->tA = te->revedge == 1 ? -tx[k] : tx[k];
      x->tB = te->twin ? -x->tA : 0.0;
    }
  }
  if (fabs(first->t - t0) < AG_TEF_PAR) first->pts->side0 = 0;
  if (fabs(last->t - t1) < AG_TEF_PAR) last->pts->side1 = 0;
  AG_TEFXD *x = first;
  do {
    if (x->pts->side0 == AG_TEFX_SIDE_OPEN) x->pts->side0 = 0;
    if (x->pts->side1 == AG_TEFX_SIDE_OPEN) x->pts->side1 = 0;
    x = x->next;
  } while (x != first);
  if (first->pts->side0 != 1 && first->pts->side0 != -1) first->pts->side0 = 0;
  if (last->pts->side1 != 1 && last->pts->side1 != -1) last->pts->side1 = 0;
  return 0;
}

static void tef_drop_bnd(AG_TEF_WORK *work) {
  int n = ag_tefxd_count(work->ring);
  AG_TEFXD *x = work->ring;
  for (int i = 0; i < n && x; i++) {
    AG_TEFXD *nx = x->next;
    if (x->pts && x->pts->bte) ag_tef_free_rec(work, x);
    x = work->ring ? nx : nullptr;
  }
}

/* Calls of the fast path, for the tests that show every segment against a
 * planar face takes it. */
long ag_tef_line_plane_calls = 0;

static int tef_line_plane(AG_TEDGE *te, AG_FACE *face, AG_TEF_WORK *work, int *status) {
  AG_CURVE *edge = ag_te_edge(te);
  AG_SURFACE *srf = face->srf;
  if (!edge || edge->nbs != 1 || !edge->bs0 || edge->bs0->m != 1 || edge->bs0->n != 1 ||
      !srf_is_plane(srf))
    return 0;
  AG_SPLINE *bs = edge->bs0;
  bs->node = bs->node0;
  AG_SPLINE *span = ag_bs_bez_span(bs, nullptr);
  if (!span) return 0;
  ag_tef_line_plane_calls++;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  double S0[3], S1[3];
  // A failed evaluation anywhere below fails the tedge (status 1) rather
  // than giving crossings made from points never had.
  const long failed = ag_eval_fail_count();
  AG_XCS_HEADER *h = nullptr;
  int ok = 0;
  if (ag_eval_crv_pt(t0, edge, S0) < 0 || ag_eval_crv_pt(t1, edge, S1) < 0) goto done;
  h = ag_bld_xcsh(edge, srf, AG_TEF_DIST, nullptr);
  if (!h) goto done;
  /* Nothing of the plane's patch lies near the segment otherwise: its
   * ends cannot lie on it and no boundary tedge can meet it. */
  if (!ag_tef_box_ready(srf) || !ag_tef_box_ready(edge) ||
      ag_box_overlap_tol(srf->box, edge->box, AG_TEF_DIST, 3)) {
    int f = 0;
    ag_xcs_piece_ends(span, h, &f);
    if (f == AG_XCS_FLAG_EVAL || tef_from_csxd(face, h, work) != 0) goto done;
    ag_csxd_free_ring(&h->csxd0);
    double keep = te->e_tol;
    te->e_tol = 0;
    ag_tef_refine(te, work, nullptr, status);
    te->e_tol = keep;
    if (*status) goto done;
    ag_tef_classify(work, AG_TEF_DIST, status);
    if (*status) goto done;
    tef_drop_bnd(work);
    ag_tef_drop_state(work, -5);
    int mode = 0;
    ag_tef_merge_bnd(te, face, work, AG_TEF_DIST, &mode, status);
    if (*status) goto done;
  }
  if (!work->ring) {
    double A[8 * AG_XCC_MAX_DEGREE + 2], B[8 * AG_XCC_MAX_DEGREE + 2];
    int nA = 0, nB = 0, f = 0;
    ag_xcs_pln(span, h, A, &nA, B, &nB, &f);
    if (nA > 0 || nB > 0) ag_xcs_add_cands(span, h, nA > 0 ? nA : 0, A, nB > 0 ? nB : 0, B, &f);
    if (f == AG_XCS_FLAG_EVAL) goto done;
    tef_keep_nearest(h);
    if (h->csxd0) {
      if (tef_from_csxd(face, h, work) != 0) goto done;
      ag_tef_refine(te, work, nullptr, status);
      if (*status) goto done;
      ag_tef_classify(work, AG_TEF_DIST, status);
      if (*status) goto done;
      ag_tef_drop_state(work, -5);
    }
  }
  if (tef_line_sides(work, face, S0, S1, t0, t1) != 0) goto done;
  ag_tef_clear_state(work);
  ok = 1;
done:
  if (h) ag_db_xcsh(&h);
  ag_ret_bez(&span);
  if (ag_eval_fail_count() != failed) {
    ok = 0;
    if (!*status) *status = 1;
  }
  if (!ok) {
    ag_db_tefxd_ring(&work->ring);
  }
  return ok;
}

/* The side of the surface the tedge's piece lies on at parameter ts:
 * -1 / +1 by the face's oriented normal, 0 within the distance tolerance
 * or when it cannot be told. */
static int tef_piece_side(AG_CURVE *edge, double ts, AG_FACE *face, const double *uv0) {
  double Y[3];
  if (ag_eval_crv_pt(ts, edge, Y) < 0) return 0;
  double u = uv0[0], v = uv0[1];
  int err = 0;
  double d = ag_pt_srf_sdist(face->srf, Y, nullptr, &u, &v, AG_TEF_DIST, &err);
  if (err == 1 || err == 2 || fabs(d) <= AG_TEF_DIST) return 0;
  if (face->flipnorm) d = -d;
  return d > 0 ? 1 : -1;
}

/* Where the surfaces touch at a crossing, the pieces of the tedge on
 * either side keep to one side of the other surface (the gap grows with
 * the square of the distance, or crosses with its cube along a branch).
 * A side left open or read as lying on the surface there (the curve /
 * surface codes cannot tell at a patch's edge, where one side runs off
 * the patch) is taken from a point of the piece itself: a tenth of the
 * way to the neighbouring crossing or the tedge's end, else half way. */
static void tef_touch_sides(AG_TEDGE *te, AG_TEF_WORK *work) {
  AG_CURVE *edge = ag_te_edge(te);
  double t0, t1;
  if (!edge || !work->ring || ag_tef_edge_domain(te, &t0, &t1) != 0) return;
  AG_TEFXD *x = work->ring;
  do {
    AG_TEFXD_PT *p0 = x->pts, *p = p0;
    if (p) do {
        const int touch = p->tanA == 1 || p->tanA == -1 || p->tanB == 1 || p->tanB == -1;
        for (int k = 0; touch && k < 2; k++) {
          int *s = k == 0 ? &p->side0 : &p->side1;
          if (*s != 0 && *s != 3 && *s != AG_TEFX_SIDE_OPEN) continue;
          const bool last = k == 0 ? x == work->ring : x->next == work->ring;
          const double far = last ? (k == 0 ? t0 : t1) : (k == 0 ? x->prev->t : x->next->t);
          if (fabs(far - x->t) < AG_TEF_PAR) continue;
          int side = tef_piece_side(edge, x->t + 0.1 * (far - x->t), p->face, p->uv);
          if (!side) side = tef_piece_side(edge, x->t + 0.5 * (far - x->t), p->face, p->uv);
          if (side) *s = side;
        }
        p = p->next;
      } while (p != p0);
    x = x->next;
  } while (x != work->ring);
}

/* A run along a boundary tedge lies between two records that both say so
 * (side1 4 at the first, side0 4 at the next).  The curve/curve codes
 * also read "along" on the short end piece of a tedge that ends, or
 * starts, within the tolerance of a boundary tedge it runs across: there
 * the record's side faces a neighbour that puts the piece in the surface
 * (3).  Such a piece is classified by its middle, as the straight
 * segments' path does: inside the face it lies in the face (3 both),
 * outside it meets nothing (0 both); a middle on the boundary leaves the
 * codes. */
static void tef_lone_bnd_sides(AG_TEDGE *te, AG_FACE *face, AG_TEF_WORK *work) {
  AG_CURVE *edge = ag_te_edge(te);
  AG_TEFXD *first = work->ring;
  if (!edge || !first || first->next == first) return;
  for (AG_TEFXD *r = first; r->next != first; r = r->next) {
    AG_TEFXD *s = r->next;
    AG_TEFXD_PT *pr = r->pts, *ps = s->pts;
    if (!pr || !ps || pr->next != pr || ps->next != ps) continue;
    const bool lone = (pr->side1 == 4 && ps->side0 == 3) || (pr->side1 == 3 && ps->side0 == 4);
    if (!lone || fabs(s->t - r->t) < AG_TEF_PAR) continue;
    double M[3], u = 0.5 * (pr->uv[0] + ps->uv[0]), v = 0.5 * (pr->uv[1] + ps->uv[1]);
    if (ag_eval_crv_pt(0.5 * (r->t + s->t), edge, M) < 0) continue;
    int st = 0, on = 0, in = 0;
    if (!ag_pt_on_srf_uv2(face->srf, M, &u, &v, AG_TEF_DIST, &st) || st) continue;
    in = ag_pt_in_face(face, u, v, &on);
    if (on || in < 0) continue;
    const int code = in > 0 ? 3 : 0;
    pr->side1 = code;
    ps->side0 = code;
  }
}

/* ------------------------------------------------------------------------
 * The driver
 * ------------------------------------------------------------------------ */
void ag_x_te_fac(AG_TEDGE *te, AG_FACE *face, double tol, AG_TEFXD **ring, int *flag,
                 int *status) {
  int st0 = 0;
  if (!status) status = &st0;
  *ring = nullptr;
  *flag = 0;
  if (tol < AG_TEF_DIST) tol = AG_TEF_DIST;
  if (!te || !face) {
    *flag = 1;
    return;
  }
  AG_CURVE *edge = ag_te_edge(te);
  if (!edge) {
    // A tedge on a collapsed side is a single point in space.
    double pole[3];
    const int side = ag_q_te_sing(te, 0, pole);
    if (side) ag_tef_pole(side, pole, te, face, tol, ring, flag, status);
    return;
  }
  if (!face->srf) return;
  AG_TEF_WORK work = {te, nullptr, 0};
  // Crossings found after a failed evaluation that a step passed over
  // (a side point, a classification, a refinement) are not handed on: the
  // tedge fails with status 1.
  const long failed = ag_eval_fail_count();
  if (tef_line_plane(te, face, &work, status)) {
    *ring = work.ring;
    return;
  }
  if (*status) return;
  AG_TEDGE *owner = te->edge ? te : te->twin;
  AG_XCS_HEADER *h = ag_bld_xcsh(edge, face->srf, owner->e_tol + tol, nullptr);
  if (!h) {
    *status = 1;
    return;
  }
  int overlap = 0, mode = 0, t0set = 0;
  double t0 = 0, t1 = 0;
  ag_x_cs_eps(h, status);
  if (*status || !h->csxd0) goto fail;
  overlap = tef_has_overlap(h);
  ag_csxd_merge_pts(h);
  if (tef_from_csxd(face, h, &work) != 0) {
    *status = 1;
    goto fail;
  }
  tef_overlap_mode(te, &work, &mode, status);
  if (*status || mode == 2) goto fail;
  ag_tef_refine(te, &work, nullptr, status);
  if (*status) goto fail;
  ag_tef_snap_merge(&work, te);
  ag_tef_merge_records(&work);
  ag_tef_merge_pts(&work);
  ag_tef_classify(&work, tol, status);
  if (*status) goto fail;
  if (overlap) {
    int m = 0;
    ag_tef_merge_bnd(te, face, &work, tol, &m, status);
    if (*status) goto fail;
  }
  ag_tef_drop_state(&work, -5);
  if (overlap) tef_lone_bnd_sides(te, face, &work);
  t0set = ag_tef_edge_domain(te, &t0, &t1) == 0;
  if (work.ring && t0set) {
    AG_TEFXD *ends[2] = {work.ring, work.ring->prev};
    double te_[2] = {t0, t1};
    for (int k = 0; k < 2; k++) {
      AG_TEFXD *x = ends[k];
      AG_TEFXD_PT *p0 = x->pts, *p = p0;
      int at = fabs(x->t - te_[k]) < AG_TEF_PAR;
      if (p) do {
          int *s = k == 0 ? &p->side0 : &p->side1;
          if (at || *s == AG_TEFX_SIDE_OPEN || (abs(*s) >= 3 && p->bte)) *s = 0;
          p = p->next;
        } while (p != p0);
    }
  }
  tef_touch_sides(te, &work);
  if (work.ring) {
    AG_TEFXD *x = work.ring;
    do {
      AG_TEFXD_PT *p0 = x->pts, *p = p0;
      if (p) do {
          if (p->tanA == 1 || p->tanA == -1 || p->tanB == 1 || p->tanB == -1) {
            if (abs(p->side0) == 1) p->side0 *= 2;
            if (abs(p->side1) == 1) p->side1 *= 2;
          }
          p = p->next;
        } while (p != p0);
      x = x->next;
    } while (x != work.ring);
  }
  ag_tef_clear_state(&work);
  ag_db_xcsh(&h);
  if (ag_eval_fail_count() != failed) {
    *status = 1;
    goto fail;
  }
  *ring = work.ring;
  return;
fail:
  ag_db_tefxd_ring(&work.ring);
  ag_db_xcsh(&h);
}
