/* ag_xcs_rec.cpp: the point records of a curve/surface intersection: the
 * header builder, the point builder of the closed-form path, ordered
 * insertion into the header's ring with merging of duplicates, end marks,
 * the final merge and the thinning of one curve piece's points.  The class
 * operations of the header (check, copy, delete, print) are in ag_o_xcc. */
#include <math.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag_xcs_sub.h"

/* Matching spans: this fraction of a parameter range. */
#define AG_CSXD_SPAN_FRAC 0.01
/* A point this far from the curve along it (over |C'|) is still the same
 * crossing when one of the two distances dwarfs the other by this factor. */
#define AG_CSXD_SAME_STEP 1e-6
#define AG_CSXD_DIST_RATIO 100.0

AG_XCS_HEADER *ag_bld_xcsh(AG_CURVE *crv, AG_SURFACE *srf, double eps, AG_CSXD *first) {
  AG_XCS_HEADER *h = static_cast<AG_XCS_HEADER *>(ag_ob_new(AG_ID_XCS_HEADER));
  if (!h) return nullptr;
  h->crv = crv;
  h->srf = srf;
  h->eps = eps;
  h->csxd0 = first;
  return h;
}

int ag_db_xcsh(AG_XCS_HEADER **h) {
  if (!h || !*h) return 0;
  return ag_ob_delete_as(h);
}

/* ------------------------------------------------------------------------
 * Rings
 * ------------------------------------------------------------------------ */
void ag_dll_unlink_free(AG_CSXD **node) {
  if (!node || !*node) return;
  AG_CSXD *p = *node;
  if (p->prev) p->prev->next = p->next;
  if (p->next) p->next->prev = p->prev;
  ag_mem_free(node);
}

void ag_csxd_free_ring(AG_CSXD **first) {
  if (!first || !*first) return;
  AG_CSXD *p = *first;
  p->prev->next = nullptr;
  while (p) {
    AG_CSXD *n = p->next;
    ag_mem_free(&p);
    p = n;
  }
  *first = nullptr;
}

/* Links p before q on q's ring. */
static void link_before(AG_CSXD *p, AG_CSXD *q) {
  p->prev = q->prev;
  p->next = q;
  q->prev->next = p;
  q->prev = p;
}

/* Unlinks p from its ring (keeping the head valid) and frees it. */
static void drop_node(AG_CSXD **head, AG_CSXD *p) {
  if (*head == p) *head = p->next == p ? nullptr : p->next;
  ag_dll_unlink_free(&p);
}

int ag_csxd_flags_cover(const AG_CSXD *a, const AG_CSXD *b) {
  return b->at_t_knot <= a->at_t_knot && b->at_u_knot <= a->at_u_knot &&
         b->at_v_knot <= a->at_v_knot && b->md_C_to_su <= a->md_C_to_su &&
         b->md_C_to_sv <= a->md_C_to_sv && b->md_S_to_C <= a->md_S_to_C &&
         b->parallel <= a->parallel;
}

int ag_dist_monotone3(double a, double b, double c) {
  return (a <= b && b <= c && (a >= 0.0 || c <= 0.0)) ||
         (a >= b && b >= c && (c >= 0.0 || a <= 0.0));
}

/* Spans of the surface's domain, {u, v}: 0, or -1 without a domain. */
static int srf_spans(AG_SURFACE *srf, double *span) {
  double d[4];
  if (!srf || ag_srf_domain(srf, d) < 0) return -1;
  span[0] = d[2] - d[0];
  span[1] = d[3] - d[1];
  return 0;
}

int ag_srf_pole_uv(AG_SURFACE *srf, double *uv) {
  double d[4];
  if (!srf || ag_srf_domain(srf, d) < 0) return 0;
  int flags[4];
  if (!ag_srf_pole_sides(srf, uv, flags)) return 1;
  /* On a collapsed side every value of the running parameter is the same
   * point: take the middle so that equal points compare equal. */
  if (flags[0] || flags[2]) uv[0] = 0.5 * (d[0] + d[2]);
  if (flags[1] || flags[3]) uv[1] = 0.5 * (d[1] + d[3]);
  return 1;
}

/* ------------------------------------------------------------------------
 * The point builder of the closed-form path
 * ------------------------------------------------------------------------ */
/* Snaps x to a or b within the parameter tolerance: 1 when it was. */
static int snap2(double *x, double a, double b) {
  if (fabs(*x - a) < ag_zero_10) {
    *x = a;
    return 1;
  }
  if (fabs(*x - b) < ag_zero_10) {
    *x = b;
    return 1;
  }
  return 0;
}

/* 1 when |x.y| is below sqrt(eps) absolutely or relative to |y| (x and y
 * 3-vectors, ylen = |y|). */
static int perp_test(const double *x, const double *y, double ylen) {
  const double d = fabs(ag_v_dot(x, y, 3));
  return d < ag_mach_eps_sqrt || d < ag_mach_eps_sqrt * ylen;
}

/* A lone point at (t, u, v) with both positions, its distance and knot
 * flags, and the tangent tests of the curve (tangent Ct) against the
 * surface normal N of length nlen; null when memory is exhausted. */
static AG_CSXD *new_pt(double t, double u, double v, const double *C, const double *Ct,
                       const double *S, const double *N, double nlen, int at_t, int at_u,
                       int at_v) {
  AG_CSXD *p = static_cast<AG_CSXD *>(ag_mem_zalloc(sizeof(AG_CSXD)));
  if (!p) return nullptr;
  p->next = p->prev = p;
  p->t = t;
  p->uv[0] = u;
  p->uv[1] = v;
  ag_v_copy(C, p->C, 3);
  ag_v_copy(S, p->S, 3);
  p->at_t_knot = at_t;
  p->at_u_knot = at_u;
  p->at_v_knot = at_v;
  double CS[3];
  ag_v_sub(C, S, CS, 3);
  p->dist = ag_v_len(CS, 3);
  const double ctl = ag_v_len(Ct, 3);
  p->parallel = nlen > ag_mach_eps10 && (fabs(ag_v_dot(Ct, N, 3)) < ag_mach_eps_sqrt ||
                                         fabs(ag_v_dot(Ct, N, 3)) < ag_mach_eps_sqrt * nlen * ctl);
  p->md_S_to_C = ctl > ag_mach_eps10 && perp_test(CS, Ct, ctl);
  return p;
}

AG_CSXD *ag_bld_csxd_pt(double t, double u, double v, AG_SPLINE *bs, AG_SURFACE *srf,
                        int *not_analytic) {
  double d[4], td[2];
  if (!bs || !srf || ag_srf_domain(srf, d) < 0 || ag_bs_domain(bs, td) < 0) return nullptr;
  snap2(&u, d[0], d[2]);
  snap2(&v, d[1], d[3]);
  if (ag_find_srf_span(u, v, srf) != 1) return nullptr;
  const int at_t = snap2(&t, td[0], td[1]);
  if (t < td[0] || t > td[1]) return nullptr;
  const AG_SNODE *sn = srf->node;
  if (!sn || !sn->unext || !sn->vnext) return nullptr;
  const int at_u = snap2(&u, *sn->u, *sn->unext->u);
  const int at_v = snap2(&v, *sn->v, *sn->vnext->v);

  double C[3], Ct[3], S[3], Su[3], Sv[3], N[3];
  if (ag_eval1_1(t, bs, C, Ct) < 0 || ag_eval_srf_d1(u, v, srf, S, Su, Sv) < 0) return nullptr;
  ag_v_cross(Su, Sv, N);
  double nlen = ag_v_len(N, 3);
  if (nlen < ag_mach_eps10 && ag_eval_srf_nrm(u, v, srf, N) >= 0) nlen = 1.0;
  AG_CSXD *p = new_pt(t, u, v, C, Ct, S, N, nlen, at_t, at_u, at_v);
  if (!p) return nullptr;
  double CS[3];
  ag_v_sub(C, S, CS, 3);
  int flag = 0;
  const double sd = ag_d_pt_srf_spec(C, srf, &flag);
  if (flag) {
    if (not_analytic) *not_analytic = 1;
  } else if (p->dist < fabs(sd) + ag_mach_eps10) {
    p->md_C_to_su = p->md_C_to_sv = 1;
  } else {
    const double sul = ag_v_len(Su, 3), svl = ag_v_len(Sv, 3);
    p->md_C_to_su = sul > ag_mach_eps10 && perp_test(CS, Su, sul);
    p->md_C_to_sv = svl > ag_mach_eps10 && perp_test(CS, Sv, svl);
  }
  p->from = p->to = AG_CSX_CURVE_END;
  return p;
}

/* ------------------------------------------------------------------------
 * The point builder of the subdivision path and leaf rings
 * ------------------------------------------------------------------------ */
AG_CSXD *ag_bld_csxd_pt2(double t, double u, double v, AG_CSX_LEAF *leaf) {
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *srf = ag_bsrep_first(leaf->patch);
  double d[4], td[2];
  if (!bs || !srf || ag_srf_domain(srf, d) < 0 || ag_bs_domain(bs, td) < 0) return nullptr;
  double uv[2] = {u, v};
  ag_srf_pole_uv(srf, uv);
  u = uv[0];
  v = uv[1];
  const int at_t = snap2(&t, td[0], td[1]);
  const int at_u = snap2(&u, d[0], d[2]);
  const int at_v = snap2(&v, d[1], d[3]);
  double C[3], Ct[3], S[3], Su[3], Sv[3], N[3];
  if (ag_eval1_1(t, bs, C, Ct) < 0 || ag_eval_srf_d1(u, v, srf, S, Su, Sv) < 0) return nullptr;
  ag_v_cross(Su, Sv, N);
  double nlen = ag_v_len(N, 3);
  double sul = ag_v_len(Su, 3), svl = ag_v_len(Sv, 3);
  if (nlen < ag_mach_eps10 && ag_eval_srf_nrm(u, v, srf, N) >= 0) {
    nlen = 1.0;
    /* At a collapsed side the vanishing partial is rebuilt from the other
     * and the normal, so that the perpendicularity tests still mean
     * something. */
    if (sul <= ag_mach_eps10 && svl > ag_mach_eps10) {
      ag_v_cross(Sv, N, Su);
      sul = ag_v_len(Su, 3);
    } else if (svl < ag_mach_eps10 && sul > ag_mach_eps10) {
      ag_v_cross(N, Su, Sv);
      svl = ag_v_len(Sv, 3);
    }
  }
  AG_CSXD *p = new_pt(t, u, v, C, Ct, S, N, nlen, at_t, at_u, at_v);
  if (!p) return nullptr;
  double CS[3];
  ag_v_sub(C, S, CS, 3);
  p->md_C_to_su = sul > ag_mach_eps10 && perp_test(CS, Su, sul);
  p->md_C_to_sv = svl > ag_mach_eps10 && perp_test(CS, Sv, svl);
  p->from = p->to = AG_CSX_UNKNOWN;
  return p;
}

/* q gains the surface knot, foot and parallel flags set in p. */
static void gain_flags(AG_CSXD *q, const AG_CSXD *p) {
  q->at_u_knot |= p->at_u_knot;
  q->at_v_knot |= p->at_v_knot;
  q->md_C_to_su |= p->md_C_to_su;
  q->md_C_to_sv |= p->md_C_to_sv;
  q->md_S_to_C |= p->md_S_to_C;
  q->parallel |= p->parallel;
}

int ag_csxd_insert(AG_CSXD *p, AG_CSX_LEAF *leaf) {
  AG_CSXD *head = leaf->ring;
  if (!head) {
    p->next = p->prev = p;
    leaf->ring = p;
    return 1;
  }
  AG_CSXD *q = head;
  do {
    if (fabs(q->t - p->t) < ag_zero_10 && fabs(q->uv[0] - p->uv[0]) < ag_zero_10 &&
        fabs(q->uv[1] - p->uv[1]) < ag_zero_10) {
      q->at_t_knot |= p->at_t_knot;
      gain_flags(q, p);
      if (p->from != AG_CSX_UNKNOWN) q->from = p->from;
      if (p->to != AG_CSX_UNKNOWN) q->to = p->to;
      return 0;
    }
    q = q->next;
  } while (q != head);
  q = head;
  do {
    if (q->t >= p->t) break;
    q = q->next;
  } while (q != head);
  link_before(p, q);
  if (q == head && p->t <= head->t) leaf->ring = p;
  return 1;
}

/* ------------------------------------------------------------------------
 * Adding points to a header
 * ------------------------------------------------------------------------ */
/* Makes the side codes a (a ring node's) and b (a new point's) at one place
 * agree. */
static void agree_codes(int *a, int *b) {
  if (abs(*a) >= 3 && abs(*b) >= 3 && (abs(*a) == 4 || abs(*b) == 4)) {
    if (abs(*a) == 4) *a = *b;
    else *b = *a;
  }
  if (*a == 2 || *b == 2) *a = *b = 2;
  else if (abs(*a) < 3 && *a != AG_CSX_CURVE_END) *b = *a;
  else *a = *b;
}

/* The parameter step along the curve that moves 1e-6 in space at t; the
 * parameter tolerance where the curve has no usable speed there. */
static double same_step(AG_CURVE *crv, double t) {
  double X[3], D[3];
  if (!crv || ag_eval1_1(t, crv, X, D) < 0) return ag_zero_10;
  const double s = ag_v_len(D, 3);
  return s < ag_mach_eps10 ? ag_zero_10 : AG_CSXD_SAME_STEP / s;
}

/* How much a side code of a point at t says when two points merge: 0 for
 * -2 away from the curve's ends (a span's or spline's end inside the
 * curve, which says only that this piece stops: the curve runs on), 1 for
 * 0 (within, the default of an undecided sample), 2 for every other. */
static int code_weight(int code, double t, const double *cd, int have_cd) {
  if (code == AG_CSX_CURVE_END)
    return have_cd && t > cd[0] + ag_zero_10 && t < cd[1] - ag_zero_10 ? 0 : 2;
  return code == AG_CSX_WITHIN ? 1 : 2;
}

/* 1 when a and b are the curve's two ends (closed curve) within 1e-10. */
static int across_ends(const double *cd, double a, double b) {
  return (fabs(a - cd[0]) < ag_zero_10 && fabs(b - cd[1]) < ag_zero_10) ||
         (fabs(a - cd[1]) < ag_zero_10 && fabs(b - cd[0]) < ag_zero_10);
}

/* Where a new point goes: the node it is linked before (it may then become
 * the head, see ag_csxd_add), or null for the end of the ring. */
static AG_CSXD *insert_pos(AG_CSXD *head, const AG_CSXD *p) {
  AG_CSXD *last = head->prev;
  if (last->t < p->t) return nullptr;
  AG_CSXD *q = head;
  if (p->from != 2) {
    while (q->t < p->t) q = q->next;
    return q;
  }
  while (q->t < p->t - ag_zero_10) q = q->next;
  /* A point entering across an edge goes after the points at its t that
   * do not, and after those leaving across an edge when it does not. */
  while (fabs(q->t - p->t) <= ag_zero_10 && (q->from != 2 || (p->to != 2 && q->to == 2))) {
    if (q == last) return nullptr;
    q = q->next;
  }
  return q;
}

int ag_csxd_add(AG_CSXD *p, AG_XCS_HEADER *h) {
  ag_srf_pole_uv(h->srf, p->uv);
  if (!h->csxd0) {
    p->next = p->prev = p;
    h->csxd0 = p;
    return 1;
  }
  double span[2] = {0, 0}, cd[2] = {0, 0};
  srf_spans(h->srf, span);
  const double du = AG_CSXD_SPAN_FRAC * span[0], dv = AG_CSXD_SPAN_FRAC * span[1];
  const int have_cd = h->crv && ag_crv_domain(h->crv, cd) == 0;
  const int closed = have_cd && h->crv->form > 0;
  AG_CSXD *head = h->csxd0;
  for (AG_CSXD *q = head; q; q = q->next == head ? nullptr : q->next) {
    const int same_t = fabs(q->t - p->t) < ag_zero_10 || (closed && across_ends(cd, q->t, p->t));
    if (same_t && fabs(q->uv[0] - p->uv[0]) < du && fabs(q->uv[1] - p->uv[1]) < dv) {
      agree_codes(&q->from, &p->from);
      agree_codes(&q->to, &p->to);
    }
  }
  const double step = same_step(h->crv, p->t);
  for (AG_CSXD *q = head; q; q = q->next == head ? nullptr : q->next) {
    if (!(fabs(q->uv[0] - p->uv[0]) < du && fabs(q->uv[1] - p->uv[1]) < dv)) continue;
    const double dt = fabs(q->t - p->t);
    const int far = q->dist > AG_CSXD_DIST_RATIO * p->dist || p->dist > AG_CSXD_DIST_RATIO * q->dist;
    if (!(dt < ag_zero_10 || (dt < step && far))) continue;
    /* The codes are weighed at each point's own t, before q may move.  A
     * piece's end standing within the tolerance beside the crossing where
     * the curve runs on across the surface's edge is that crossing: its -2
     * yields to the other point's code and never replaces one. */
    const int wf = code_weight(p->from, p->t, cd, have_cd) > code_weight(q->from, q->t, cd, have_cd);
    const int wt = code_weight(p->to, p->t, cd, have_cd) > code_weight(q->to, q->t, cd, have_cd);
    if (q->dist > p->dist) {
      q->t = p->t;
      ag_v_copy(p->uv, q->uv, 2);
      ag_v_copy(p->C, q->C, 3);
      ag_v_copy(p->S, q->S, 3);
      q->dist = p->dist;
      q->at_t_knot = p->at_t_knot;
    }
    gain_flags(q, p);
    if (wf) q->from = p->from;
    if (wt) q->to = p->to;
    return 0;
  }
  if (p->t < head->t - ag_zero_10) {
    link_before(p, head);
    h->csxd0 = p;
    return 1;
  }
  const int many = head->next != head;
  AG_CSXD *q = insert_pos(head, p);
  link_before(p, q ? q : head);
  if (q == head && (many || p->to == 2)) h->csxd0 = p;
  return 1;
}

void ag_csxd_add_ring(AG_XCS_HEADER *h, AG_CSXD **ring) {
  if (!ring) return;
  while (*ring) {
    AG_CSXD *p = *ring;
    if (p->next == p) {
      *ring = nullptr;
    } else {
      *ring = p->next;
      p->prev->next = p->next;
      p->next->prev = p->prev;
    }
    p->next = p->prev = p;
    if (!ag_csxd_add(p, h)) ag_mem_free(&p);
  }
}

void ag_csxd_mark_ends(AG_XCS_HEADER *h) {
  double cd[2];
  if (!h || !h->crv || ag_crv_domain(h->crv, cd) < 0) return;
  for (AG_CSXD *p = h->csxd0; p; p = p->next == h->csxd0 ? nullptr : p->next) {
    if (fabs(p->t - cd[0]) < ag_zero_10) p->from = AG_CSX_CURVE_END;
    if (fabs(p->t - cd[1]) < ag_zero_10) p->to = AG_CSX_CURVE_END;
  }
}

/* ------------------------------------------------------------------------
 * The final merge
 * ------------------------------------------------------------------------ */
/* 2 (edge) or -2 (curve end): codes that outrank every other. */
static int strong(int code) { return code == 2 || code == AG_CSX_CURVE_END; }

/* Which of two coincident points c, n (c first) goes: 1 c, 0 n. */
static int drop_first(const AG_CSXD *c, const AG_CSXD *n) {
  int dc = (n->from == 2 && !strong(c->from)) || (n->to == 2 && !strong(c->to)) ||
           (n->from == AG_CSX_CURVE_END && c->from != AG_CSX_CURVE_END) ||
           (n->to == AG_CSX_CURVE_END && c->to != AG_CSX_CURVE_END);
  int dn = !dc && ((c->from == 2 && n->from != 2) || (c->to == 2 && n->to != 2) ||
                   (c->from == AG_CSX_CURVE_END && n->from != AG_CSX_CURVE_END) ||
                   (c->to == AG_CSX_CURVE_END && n->to != AG_CSX_CURVE_END));
  /* A point much nearer the surface wins over any code. */
  const double A = AG_XCS_LINE_TOL * 0.001, B = AG_XCS_LINE_TOL * 1e-5;
  if (dc && n->dist > A && c->dist < B) dc = 0;
  if (dn && c->dist > A && n->dist < B) dn = 0;
  if (!dc && !dn) return n->dist < c->dist;
  return dc;
}

static void merge_duplicates(AG_XCS_HEADER *h, double dt, double du, double dv) {
  AG_CSXD *c = h->csxd0;
  while (c && c->next != h->csxd0) {
    AG_CSXD *n = c->next;
    while (n != h->csxd0 && ag_v_dist2(c->C, n->C, 3) < ag_zero_12) {
      if (fabs(c->t - n->t) >= dt || fabs(c->uv[0] - n->uv[0]) >= du ||
          fabs(c->uv[1] - n->uv[1]) >= dv) {
        n = n->next;
        continue;
      }
      if (drop_first(c, n)) {
        if (!strong(n->from)) n->from = c->from;
        AG_CSXD *next = n;
        drop_node(&h->csxd0, c);
        c = next;
        n = c->next;
      } else {
        if (!strong(c->to)) c->to = n->to;
        AG_CSXD *after = n->next;
        drop_node(&h->csxd0, n);
        n = after;
      }
    }
    c = c->next;
  }
}

/* Only the ends of a run along the surface stay. */
static void drop_overlap_interiors(AG_XCS_HEADER *h) {
  AG_CSXD *c = h->csxd0;
  while (c && c->next != h->csxd0) {
    AG_CSXD *n = c->next;
    if (n->next != h->csxd0 && n->from == 0 && n->to == 0 && c->to == 0) drop_node(&h->csxd0, n);
    else c = n;
  }
}

/* On a closed surface an edge code at a touching point is the seam, not
 * the surface's edge: the run's side codes replace it. */
static void seam_codes(AG_XCS_HEADER *h) {
  AG_CSXD *head = h->csxd0, *a = head;
  while (a) {
    AG_CSXD *b = a;
    int count = 0, par = 0, from = 0, to = 0;
    for (AG_CSXD *q = a; q && fabs(q->t - a->t) <= ag_mach_eps_sqrt;
         q = q->next == head ? nullptr : q->next) {
      b = q;
      count++;
      par |= q->parallel;
      if (abs(q->from) == 1) from = q->from;
      if (abs(q->to) == 1) to = q->to;
    }
    if (count >= 2 && par) {
      for (AG_CSXD *q = a;; q = q->next) {
        if (q->from == 2 && from) q->from = from;
        if (q->to == 2 && to) q->to = to;
        if (q == b) break;
      }
    }
    a = b->next == head ? nullptr : b->next;
  }
}

void ag_csxd_merge_pts(AG_XCS_HEADER *h) {
  double cd[2], span[2];
  if (!h || !h->csxd0 || !h->crv || ag_crv_domain(h->crv, cd) < 0 || srf_spans(h->srf, span) < 0)
    return;
  const double dt = AG_CSXD_SPAN_FRAC * (cd[1] - cd[0]);
  merge_duplicates(h, dt, AG_CSXD_SPAN_FRAC * span[0], AG_CSXD_SPAN_FRAC * span[1]);
  drop_overlap_interiors(h);
  if (h->srf->formu || h->srf->formv) seam_codes(h);
}

/* ------------------------------------------------------------------------
 * Thinning the points of one curve piece
 * ------------------------------------------------------------------------ */
static double box_diag(const AG_MMBOX *box, int dim) {
  return box && box->min && box->max ? ag_v_dist(box->min, box->max, dim) : 0.0;
}

/* 1 when |a.x - b.x| < lim[x] for t, u and v. */
static int close3(const AG_CSXD *a, const AG_CSXD *b, const double *lim) {
  return fabs(a->t - b->t) < lim[0] && fabs(a->uv[0] - b->uv[0]) < lim[1] &&
         fabs(a->uv[1] - b->uv[1]) < lim[2];
}

void ag_csxd_thin(AG_SPLINE *bs, AG_SURFACE *srf, AG_CSXD **ring, double eps) {
  double td[2], span[2];
  if (!ring || !*ring || !bs || ag_bs_domain(bs, td) < 0 || srf_spans(srf, span) < 0) return;
  double lim[3] = {0.9 * (td[1] - td[0]), 0.9 * span[0], 0.9 * span[1]};
  /* Interior points of a run within the surface whose distances run
   * monotone and whose flags the neighbours carry add nothing. */
  AG_CSXD *q = (*ring)->next;
  while (q != *ring && q->next != *ring) {
    AG_CSXD *p = q->prev, *r = q->next;
    if (p->to == 0 && q->to == 0 && ag_dist_monotone3(p->dist, q->dist, r->dist) &&
        ag_csxd_flags_cover(p, q) && ag_csxd_flags_cover(r, q) && close3(p, q, lim) &&
        close3(q, r, lim) && close3(p, r, lim)) {
      drop_node(ring, q);
      q = r;
    } else {
      q = r;
    }
  }
  const double tol = eps + 0.05 * fmax(box_diag(ag_bs_box(bs), bs->dim), box_diag(srf->box, srf->dim));
  for (int k = 0; k < 3; k++) lim[k] *= 0.1;
  AG_CSXD *p = *ring;
  while (p && p->next != *ring) {
    AG_CSXD *n = p->next;
    if (!(n->t - p->t < lim[0] && close3(p, n, lim) && ag_v_dist(p->C, n->C, 3) <= tol)) {
      p = n;
      continue;
    }
    /* Does the curve stay on the surface between the two? */
    double uv[2], S[3], N[3], C[3];
    ag_v_mid(p->uv, n->uv, uv, 2);
    if (ag_eval_srf_nrm_d1(uv[0], uv[1], srf, S, N) < 0 ||
        ag_eval1_0(0.5 * (p->t + n->t), bs, C) < 0) {
      p = n;
      continue;
    }
    const double hgt = fabs(ag_v_dot_diff(C, S, N, 3));
    if (hgt > eps + AG_XCS_LINE_TOL || (p->dist < hgt && n->dist < hgt)) {
      p = n;
    } else if (n->dist > p->dist && ag_csxd_flags_cover(p, n)) {
      p->to = n->to;
      drop_node(ring, n);
    } else if (p->dist > n->dist && ag_csxd_flags_cover(n, p)) {
      n->from = p->from;
      drop_node(ring, p);
      p = n;
    } else {
      p = n;
    }
  }
}
