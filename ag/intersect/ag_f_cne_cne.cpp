/* ag_f_cne_cne.cpp: two cone faces, and a cylinder and a cone, in
 * special position.  With a common
 * apex, or each apex on the other cone, the cones share rulings: the
 * crossings are sorted along them and each consecutive pair whose middle
 * lies in both faces becomes a straight piece.  Coaxial cones meet in
 * circles: the crossings sorted by angle cut the circle into arcs.  A
 * cylinder and a cone in the special position share a ruling.  In
 * every other position the general method runs.  All work lives in a
 * per-call context, so calls may nest or run at once.  A sphere centred
 * on a cone's axis meets it in circles about the axis, cut the same way,
 * and so does a plane across a torus's axis. */
#include "ag/ag.h"
#include "ag_ffx_int.h"

#include <math.h>
#include <stdlib.h>

/* Alignment and inversion tolerance of the cone pairs. */
#define CNE_TOL 1e-7
/* The sphere's centre must lie this close to the cone's axis, and the
 * sphere's radius this close to its distance from the cone to count as
 * inscribed. */
#define SPH_CNE_AXIS_TOL 1e-6
#define SPH_CNE_TANGENT_TOL 1e-8
/* A plane counts as across a torus's axis when the sine between its
 * normal and the axis is below this. */
#define TOR_PLN_ALIGN 1e-12
/* Depth of the fitted parameter curves of the arcs. */
#define CNE_FIT_DEPTH 8

struct CNE_PAIR {
  const AG_FFXD_NODE *node;
  double tol;
  int *status;
  int *idc;                 /* the vertex-id counter */
  const AG_CNE_DATA *a, *b;
  double apexA[3], apexB[3];
  double WA[3], WB[3];      /* axes from the large end toward the apex */
  double sA, sB;            /* sines of the half angles */
  /* Sort keys: the angle about kAxis from kO in the frame xA, yA, then
   * the place along kAxis from kAxisO. */
  double kO[3], kAxisO[3], kAxis[3];
  double xA[3], yA[3];
  AG_XFF_SEG *segs;
  int pcB_plane;            /* B is a plane: its parameter curves map exactly */
};

/* The apex, the axis toward it and the sine of the half angle (negative
 * when the cone narrows toward C2): 1; 0 for a record without an apex (no
 * height, or equal radii), nothing written. */
static int cne_frame(const AG_CNE_DATA *c, double *apex, double *W, double *s) {
  double dr = c->r2 - c->r1;
  if (c->height <= 0.0 || dr == 0.0) return 0;
  ag_v_add_s(c->C2, -c->r2 * c->height / dr, c->axis, apex, 3);
  ag_v_neg(c->axis, W, 3);
  *s = dr / sqrt(c->height * c->height + dr * dr);
  return 1;
}

/* 1 rulings, 2 coaxial circles, 3 general position. */
static int cne_class(const CNE_PAIR *p) {
  double e[3];
  ag_v_sub(p->apexA, p->apexB, e, 3);
  if (ag_v_len(e, 3) < CNE_TOL) return 1;
  ag_v_unit(e, 3);
  double cB = ag_v_dot(e, p->WB, 3), cA = -ag_v_dot(e, p->WA, 3);
  if (fabs(1 - cB * cB - p->sB * p->sB) < CNE_TOL && fabs(1 - p->sA * p->sA - cA * cA) < CNE_TOL)
    return 1;
  if (fabs(1 - fabs(ag_v_dot(e, p->a->axis, 3))) < CNE_TOL &&
      fabs(1 - fabs(ag_v_dot(e, p->b->axis, 3))) < CNE_TOL)
    return 2;
  return 3;
}

static double key_angle(void *ctx, const double *P) {
  const CNE_PAIR *p = (const CNE_PAIR *)ctx;
  double v[3];
  ag_v_sub(P, p->kO, v, 3);
  return atan2(ag_v_dot(v, p->yA, 3), ag_v_dot(v, p->xA, 3));
}

static double key_axial(void *ctx, const double *P) {
  const CNE_PAIR *p = (const CNE_PAIR *)ctx;
  double v[3];
  ag_v_sub(P, p->kAxisO, v, 3);
  return ag_v_dot(v, p->kAxis, 3);
}

/* The sort keys about an axis through O. */
static void set_keys(CNE_PAIR *p, const double *O, const double *axis_o, const double *axis) {
  double u[3];
  ag_v_copy(O, p->kO, 3);
  ag_v_copy(axis_o, p->kAxisO, 3);
  ag_v_copy(axis, p->kAxis, 3);
  ag_v_frame(axis, u, p->xA, p->yA);
}

/* The node's crossings sorted by angle about A's axis, runs of one angle
 * by their place along it: a new array of *n records, null when there are
 * none or memory is exhausted (*status 1 then). */
static AG_FFSEG **sorted_crossings(CNE_PAIR *p, int *n) {
  *n = 0;
  AG_FFSEG *head = p->node->segs;
  for (AG_FFSEG *r = head; r; r = r->next == head ? nullptr : r->next) (*n)++;
  if (*n == 0) return nullptr;
  AG_FFSEG **v = (AG_FFSEG **)malloc(sizeof(AG_FFSEG *) * (size_t)*n);
  if (!v) {
    *p->status = 1;
    return nullptr;
  }
  int i = 0;
  for (AG_FFSEG *r = head; r; r = r->next == head ? nullptr : r->next) v[i++] = r;
  int ok = ag_xff_sort_by_key(v, key_angle, p, *n);
  for (int s = 0; ok && s < *n;) {
    int e = s + 1;
    double a0 = key_angle(p, v[s]->P);
    while (e < *n && key_angle(p, v[e]->P) - a0 < CNE_TOL) e++;
    ok = ag_xff_sort_by_key(v + s, key_axial, p, e - s);
    s = e;
  }
  if (!ok) {
    free(v);
    *p->status = 1;
    return nullptr;
  }
  return v;
}

/* Room for the crossings of one circle out of v[0..n) (null for none);
 * without memory, v is freed and *status set. */
static AG_FFSEG **circle_scratch(AG_FFSEG **v, int n, int *status) {
  if (n <= 0) return nullptr;
  AG_FFSEG **mine = (AG_FFSEG **)malloc(sizeof(AG_FFSEG *) * (size_t)n);
  if (!mine) {
    free(v);
    *status = 1;
  }
  return mine;
}

/* Frees the crossing lists and hands the pair's pieces to the rings, or
 * drops them when the pair has failed; always 1 (the pair was taken). */
static int finish_circles(CNE_PAIR *p, AG_FFSEG **v, AG_FFSEG **mine, AG_TEDL **ringA,
                          AG_TEDL **ringB) {
  free(mine);
  free(v);
  if (*p->status) {
    ag_xff_segs_free(&p->segs);
    return 1;
  }
  if (!ag_xff_segs_to_tedls(ag_xff_segs_join(p->segs), ringA, ringB)) *p->status = 1;
  return 1;
}

/* Gathers into mine the crossings of v[0..n) that lie on the circle of
 * centre K, unit axis ax and radius r (each within its own tolerance),
 * keeping their order; returns how many. */
static int crossings_on_circle(AG_FFSEG **v, int n, const double *K, const double *ax, double r,
                               AG_FFSEG **mine) {
  int m = 0;
  for (int i = 0; i < n; i++) {
    double d[3];
    ag_v_sub(v[i]->P, K, d, 3);
    const double h = ag_v_dot(d, ax, 3);
    ag_v_add_s(d, -h, ax, d, 3);
    const double dt = ag_f_seg_tol(v[i]);
    if (fabs(h) < dt && fabs(ag_v_len(d, 3) - r) < dt) mine[m++] = v[i];
  }
  return m;
}

/* 1 when P lies in both faces. */
static int in_both(CNE_PAIR *p, const double *P) {
  return ag_ffx_pt_in_face(p->node->fA, P, CNE_TOL, p->status) && !*p->status &&
         ag_ffx_pt_in_face(p->node->fB, P, CNE_TOL, p->status) && !*p->status;
}

/* A straight piece for the evaluator of the classification. */
struct CNE_LINE {
  double P0[3], D[3];
};
static int line_eval(double t, void *ctx, double *P, double *T) {
  const CNE_LINE *l = (const CNE_LINE *)ctx;
  ag_v_add_s(l->P0, t, l->D, P, 3);
  ag_v_copy(l->D, T, 3);
  return 0;
}

/* Records a segment with its splines; on failure the splines go. */
static void add_seg(CNE_PAIR *p, AG_SPLINE *bs, AG_SPLINE *bsA, AG_SPLINE *bsB, int v0, int v1,
                    int tan0, int tan1, int lhs, int rhs) {
  if (!bs || !bsA || !bsB ||
      !ag_xff_seg_new(bs, bsA, bsB, v0, v1, tan0, tan1, lhs, rhs, 0, 0.0, 0.0, 0.0, &p->segs)) {
    ag_db_bs(&bs);
    ag_db_bs(&bsA);
    ag_db_bs(&bsB);
    *p->status = 1;
  }
}

static void cne_lines(CNE_PAIR *p) {
  int n;
  AG_FFSEG **v = sorted_crossings(p, &n);
  if (!v) return;
  int same = p->node->fA->flipnorm == p->node->fB->flipnorm;
  for (int i = 0; i + 1 < n && !*p->status; i++) {
    double M[3];
    ag_v_mid(v[i]->P, v[i + 1]->P, M, 3);
    if (!in_both(p, M)) continue;
    AG_FFSEG *f, *s;
    ag_xff_order_pts(same, v[i], v[i + 1], &f, &s);
    double L = ag_v_dist(f->P, s->P, 3);
    if (L < AG_XSS_TOL) continue;
    CNE_LINE l;
    ag_v_copy(f->P, l.P0, 3);
    ag_v_sub(s->P, f->P, l.D, 3);
    ag_v_scale(1.0 / L, l.D, l.D, 3);
    int t0, t1, lhs, rhs, mid;
    ag_xff_seg_class(0.0, L, line_eval, &l, p->node->fA, p->node->fB, &t0, &t1, &lhs, &rhs, &mid,
                     p->status);
    if (*p->status) break;
    add_seg(p, ag_bld_line_bs_t(0.0, L, f->P, s->P, 3), ag_bld_line_bs_t(0.0, L, f->uvA, s->uvA, 2),
            ag_bld_line_bs_t(0.0, L, f->uvB, s->uvB, 2), f->id0, s->id0, t0, t1, lhs, rhs);
  }
  free(v);
}

/* (u, v) of the arc's ends on a cone, moved across the seam where the
 * arc leaves or reaches it from outside. */
static int arc_end_uvs(AG_SURFACE *srf, AG_SPLINE *arc, double *uv0, double *uv1, int *status) {
  double t[2] = {*arc->node0->t, *arc->noden->t}, *uv[2] = {uv0, uv1}, duv[2][2];
  for (int k = 0; k < 2; k++) {
    double P[3], T[3], S[3], Su[3], Sv[3], d[4];
    ag_eval_pt_crv_d1(t[k], arc, P, T);
    ag_srf_domain(srf, d);
    uv[k][0] = 0.5 * (d[0] + d[2]);
    uv[k][1] = 0.5 * (d[1] + d[3]);
    if (ag_pt_on_srf_uv2(srf, P, &uv[k][0], &uv[k][1], CNE_TOL, status) != 1 || *status) return 0;
    /* An end found next to a domain end is on it: the snap below then
     * puts it on the side of the seam the arc uses. */
    for (int c = 0; c < 2; c++) {
      const double ptol = AG_FFX_SEAM_FRAC * (d[c + 2] - d[c]);
      if (fabs(uv[k][c] - d[c]) <= ptol) uv[k][c] = d[c];
      if (fabs(uv[k][c] - d[c + 2]) <= ptol) uv[k][c] = d[c + 2];
    }
    ag_eval_srf_d1(uv[k][0], uv[k][1], srf, S, Su, Sv);
    ag_uv_tan_from_form(0, T, Su, Sv, duv[k], status);
  }
  ag_uv_snap_domain(srf, uv0, duv[0], uv1, duv[1]);
  return 1;
}

/* The parameter curve on srf of the arc (or part of it) in the arc's own
 * parameter: the exact iso line from uv0 to uv1 when the arc is an iso
 * curve there (iso set), else fitted (ag_ffx_pcrv_fit_tol), possibly cut
 * at srf's seam into several splines; *pe_tol the tolerance it reports
 * (the pair's for a fit).  Null when neither can be made (*status set
 * when memory is exhausted). */
static AG_CURVE *arc_pcrv(CNE_PAIR *p, AG_SURFACE *srf, AG_SPLINE *arc, const double *uv0,
                          const double *uv1, int iso, double *pe_tol) {
  *pe_tol = 0.0;
  AG_CURVE *c3 = ag_crv_from_bs_copy(arc);
  if (!c3) {
    *p->status = 1;
    return nullptr;
  }
  AG_CURVE *pc = iso ? ag_ffx_iso_line_pcrv(srf, c3, uv0, uv1, p->tol, pe_tol, p->status) : nullptr;
  if (!pc && !*p->status) {
    pc = ag_ffx_param_pcrv(srf, c3, ag_ffx_pcrv_fit_tol(p->tol), uv0, p->status);
    *pe_tol = p->tol;
  }
  ag_db_crv(&c3);
  return pc;
}

/* The one spline of a parameter curve, the curve deleted; null (curve
 * deleted) when it has several. */
static AG_SPLINE *only_bs(AG_CURVE **pc) {
  AG_SPLINE *bs = *pc && (*pc)->nbs == 1 ? ag_crv_to_bs(*pc) : nullptr;
  ag_ob_delete_as(pc);
  return bs;
}

/* The angle about the axis (from X toward Y = axis x X) at which the
 * circle (K, r) meets the seam of srf, when srf closes across the circle
 * there and its seam is a meridian of the circle (the circle is an
 * iso-line of srf): 1; 0 otherwise. */
static int seam_angle(AG_SURFACE *srf, const double *K, const double *axis, double r,
                      const double *X, const double *Y, double *ang, int *status) {
  double P[3], uv[2], d[4], S[3], Su[3], Sv[3], T[3], Q0[3], Q1[3];
  if (ag_srf_domain(srf, d) != 0) return 0;
  ag_v_add_s(K, r, X, P, 3);
  uv[0] = 0.5 * (d[0] + d[2]);
  uv[1] = 0.5 * (d[1] + d[3]);
  if (ag_pt_on_srf_uv2(srf, P, &uv[0], &uv[1], CNE_TOL, status) != 1 || *status) return 0;
  if (ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv) < 0) return 0;
  ag_v_cross(axis, X, T);
  /* The circle runs along the partial it follows. */
  const double cu = fabs(ag_v_dot(Su, T, 3)) * ag_v_len(Sv, 3);
  const int k = cu >= fabs(ag_v_dot(Sv, T, 3)) * ag_v_len(Su, 3) ? 0 : 1;
  double q[2] = {uv[0], uv[1]};
  q[k] = d[k];
  ag_eval_srf_pt(q[0], q[1], srf, Q0);
  q[k] = d[k + 2];
  ag_eval_srf_pt(q[0], q[1], srf, Q1);
  if (ag_v_dist(Q0, Q1, 3) >= AG_XSS_TOL) return 0;
  double w[3];
  ag_v_sub(Q0, K, w, 3);
  const double h = ag_v_dot(w, axis, 3);
  ag_v_add_s(w, -h, axis, w, 3);
  if (fabs(h) >= AG_XSS_TOL || fabs(ag_v_len(w, 3) - r) >= AG_XSS_TOL) return 0;
  double a = atan2(ag_v_dot(w, Y, 3), ag_v_dot(w, X, 3));
  *ang = a < 0.0 ? a + 2.0 * AG_PI : a;
  return 1;
}

/* The circle about the axis through K with radius r cut at the n
 * crossings of v (sorted by angle about the axis; none: the full circle
 * from the frame's x direction, with one new vertex id).  Arcs whose middle
 * lies in both faces become segments; their parameter curves are the
 * straight lines between the ends' (u, v), on face A fitted instead when
 * the circle is no iso-line there (isoA 0). */
static void circle_pieces(CNE_PAIR *p, const double *K, const double *axis, double r,
                          AG_FFSEG **v, int n, int isoA) {
  double X[3], Y[3];
  if (n > 0) {
    ag_v_sub(v[0]->P, K, X, 3);
    ag_v_add_s(X, -ag_v_dot(X, axis, 3), axis, X, 3);
    if (!ag_v_unit_tol(X, X, 3, AG_XSS_TOL)) return;
  } else {
    ag_v_copy(p->xA, X, 3);
  }
  ag_v_cross(axis, X, Y);
  AG_SURFACE *sA = p->node->fA->srf, *sB = p->node->fB->srf;
  /* Where the faces' seams cut the circle: a full circle starts on a
   * seam. */
  double sang[2];
  int ns = 0;
  AG_SURFACE *const srfs[2] = {sA, sB};
  for (AG_SURFACE *srf : srfs) {
    if (seam_angle(srf, K, axis, r, X, Y, &sang[ns], p->status)) ns++;
    if (*p->status) return;
  }
  if (n == 0 && ns > 0) {
    double X2[3];
    ag_v_scale(cos(sang[0]), X, X2, 3);
    ag_v_add_s(X2, sin(sang[0]), Y, X, 3);
    ag_v_cross(axis, X, Y);
    for (int i = ns - 1; i >= 0; i--) sang[i] = fmod(sang[i] - sang[0] + 2.0 * AG_PI, 2.0 * AG_PI);
  }
  /* Angles from the first crossing with their vertex ids, closing at 2 pi
   * on its copy.  Without crossings the circle goes as two halves (one arc
   * spline does not close on itself); the join makes them one piece
   * again. */
  double *ang = (double *)malloc(sizeof(double) * (size_t)(n + 5));
  int *ids = (int *)malloc(sizeof(int) * (size_t)(n + 5));
  if (!ang || !ids) {
    free(ang);
    free(ids);
    *p->status = 1;
    return;
  }
  int cuts = 0;
  for (int i = 0; i < n; i++) {
    double d[3];
    ag_v_sub(v[i]->P, K, d, 3);
    double t = atan2(ag_v_dot(d, Y, 3), ag_v_dot(d, X, 3));
    ang[cuts] = i == 0 ? 0.0 : (t < 0.0 ? t + 2.0 * AG_PI : t);
    ids[cuts++] = v[i]->id0;
  }
  /* New vertices take their ids when a piece first uses them: slot 0 the
   * full circle's start, slots 1 and 2 the seams (ids[] holds -1 - slot). */
  int fresh[3] = {0, 0, 0};
  if (n == 0) {
    ang[cuts] = 0.0;
    ids[cuts++] = -1;
    ang[cuts] = AG_PI;
    ids[cuts++] = -1;
  }
  ang[cuts] = 2.0 * AG_PI;
  ids[cuts++] = n > 0 ? v[0]->id0 : -1;
  /* A piece going over a seam has no straight parameter line inside the
   * domain: the seam becomes a cut with a new vertex id, unless a cut
   * lies there already. */
  for (int j = 0; j < ns; j++) {
    int at = 0;
    while (at < cuts && ang[at] < sang[j]) at++;
    if ((at > 0 && sang[j] - ang[at - 1] < CNE_TOL) || (at < cuts && ang[at] - sang[j] < CNE_TOL))
      continue;
    for (int i = cuts; i > at; i--) {
      ang[i] = ang[i - 1];
      ids[i] = ids[i - 1];
    }
    ang[at] = sang[j];
    ids[at] = -2 - j;
    cuts++;
  }
  const int pieces = cuts - 1;
  for (int i = 0; i < pieces && !*p->status; i++) {
    if (ang[i + 1] - ang[i] < CNE_TOL) continue;
    AG_SPLINE *arc = ag_bs_arc_w(K, axis, r, X, ang[i], ang[i + 1]);
    if (!arc) continue;
    double M[3], uvA0[2], uvA1[2], uvB0[2], uvB1[2];
    ag_eval_crv_pt(0.5 * (*arc->node0->t + *arc->noden->t), arc, M);
    if (!in_both(p, M) || !arc_end_uvs(sA, arc, uvA0, uvA1, p->status) ||
        !arc_end_uvs(sB, arc, uvB0, uvB1, p->status)) {
      ag_db_bs(&arc);
      continue;
    }
    int t0, t1, lhs, rhs, mid;
    ag_xff_crv_class(arc, p->node->fA, p->node->fB, &t0, &t1, &lhs, &rhs, &mid, p->status);
    int vid[2] = {ids[i], ids[i + 1]};
    for (int &x : vid) {
      if (x >= 0) continue;
      int &f = fresh[-1 - x];
      if (!f) f = ++*p->idc;
      x = f;
    }
    // A's parameter curve; a fitted one crossing A's seam (the circle no
    // iso curve of A) is cut there, the arc with it, the parts sharing
    // a new vertex id.
    double tolA = 0.0, tolB = 0.0;
    AG_CURVE *pA = *p->status ? nullptr : arc_pcrv(p, sA, arc, uvA0, uvA1, isoA, &tolA);
    if (!pA) {
      if (!*p->status) *p->status = 1;
      ag_db_bs(&arc);
      break;
    }
    int v0 = vid[0];
    AG_SPLINE *part = pA->bs0;
    for (int j = 0; j < pA->nbs && !*p->status; j++, part = part->next) {
      const int last = j + 1 == pA->nbs;
      double dj[2];
      ag_bs_domain(part, dj);
      AG_SPLINE *sub = pA->nbs == 1 ? arc : ag_bs_sub(dj[0], dj[1], arc);
      AG_SPLINE *bsA = pA->nbs == 1 ? ag_crv_to_bs(pA) : ag_bs_copy(part, nullptr, nullptr);
      double b0[2], b1[2];
      const double *ub0 = uvB0, *ub1 = uvB1;
      if (pA->nbs > 1 && sub && !p->pcB_plane) {
        if (!arc_end_uvs(sB, sub, b0, b1, p->status)) {
          if (!*p->status) *p->status = 1;
        }
        ub0 = b0;
        ub1 = b1;
      }
      AG_SPLINE *bsB = nullptr;
      AG_PLN_PT rec;
      if (!sub || *p->status) {
        bsB = nullptr;
      } else if (!p->pcB_plane) {
        AG_CURVE *pB = arc_pcrv(p, sB, sub, ub0, ub1, 1, &tolB);
        bsB = only_bs(&pB);
      } else if (ag_pln_pt_set(sB, &rec)) {
        bsB = ag_pcrv_on_pln(sub, &rec, p->status);
      } else {
        AG_CURVE *pB = arc_pcrv(p, sB, sub, ub0, ub1, 0, &tolB);
        bsB = only_bs(&pB);
      }
      const int v1 = last ? vid[1] : ++*p->idc;
      if (!sub || !bsA || !bsB || *p->status ||
          !ag_xff_seg_new(sub, bsA, bsB, v0, v1, j == 0 ? t0 : 0, last ? t1 : 0, lhs, rhs, 0,
                          0.0, tolA, tolB, &p->segs)) {
        if (sub != arc) ag_db_bs(&sub);
        ag_db_bs(&bsA);
        ag_db_bs(&bsB);
        *p->status = 1;
        break;
      }
      v0 = v1;
    }
    if (pA->nbs > 1) ag_db_bs(&arc);
    ag_db_crv(&pA);
  }
  free(ang);
  free(ids);
}

static void cne_circles(CNE_PAIR *p) {
  int n;
  AG_FFSEG **v = sorted_crossings(p, &n);
  if (!v) return;
  const AG_CNE_DATA *a = p->a;
  double K[3], X[3], w[3];
  ag_v_sub(v[0]->P, a->C1, w, 3);
  ag_v_add_s(a->C1, ag_v_dot(w, a->axis, 3), a->axis, K, 3);
  ag_v_sub(v[0]->P, K, X, 3);
  double r = ag_v_len(X, 3);
  if (r >= AG_XSS_TOL) circle_pieces(p, K, a->axis, r, v, n, 1);
  free(v);
}

int ag_f_cne_cne(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  if (ag_srf_type(sA) != AG_SRF_CONE || ag_srf_type(sB) != AG_SRF_CONE) return 0;
  CNE_PAIR p = {};
  p.node = node;
  p.idc = idc;
  p.tol = tol;
  p.status = status;
  p.a = (const AG_CNE_DATA *)ag_srf_type_data(sA, status);
  p.b = p.a ? (const AG_CNE_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!p.a || !p.b) return 1;
  if (!cne_frame(p.a, p.apexA, p.WA, &p.sA) || !cne_frame(p.b, p.apexB, p.WB, &p.sB)) return 0;
  set_keys(&p, p.apexA, p.a->C1, p.a->axis);
  int cls = cne_class(&p);
  if (cls == 3) return 0;
  if (cls == 1)
    cne_lines(&p);
  else
    cne_circles(&p);
  if (*status) {
    ag_xff_segs_free(&p.segs);
    return 1;
  }
  if (!ag_xff_segs_to_tedls(ag_xff_segs_join(p.segs), ringA, ringB)) *status = 1;
  return 1;
}

int ag_f_cyl_cne(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  (void)idc;
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  if (ag_srf_type(sA) != AG_SRF_CYLINDER || ag_srf_type(sB) != AG_SRF_CONE) return 0;
  /* A crossing on a collapsed side of the cone (its apex) has no
   * direction to sort by: the general method takes the pair. */
  if (sB->poleu || sB->polev) {
    AG_FFSEG *head = node->segs;
    for (AG_FFSEG *r = head; r; r = r->next == head ? nullptr : r->next)
      if (ag_srf_pt_pole_side(sB, r->uvB[0], r->uvB[1]) >= 0) return 0;
  }
  const AG_CYL_DATA *c = (const AG_CYL_DATA *)ag_srf_type_data(sA, status);
  const AG_CNE_DATA *e = c ? (const AG_CNE_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!c || !e) return 1;
  if (!ag_x_cyl_cne_special(c, e)) return 0;
  CNE_PAIR p = {};
  p.node = node;
  p.tol = tol;
  p.status = status;
  p.b = e;
  set_keys(&p, c->C0, c->C0, c->axis);
  cne_lines(&p);
  /* The lines are converted as they are, without joining. */
  if (*status) {
    ag_xff_segs_free(&p.segs);
    return 1;
  }
  if (!ag_xff_segs_to_tedls(p.segs, ringA, ringB)) *status = 1;
  return 1;
}

/* The circles where a sphere centred on the cone's axis meets the cone:
 * at distance s from the apex along the axis the cone has radius s tan(al)
 * and the sphere (centre at distance c, radius R) meets it where
 * s^2 / cos^2(al) - 2 c s + c^2 - R^2 = 0, so
 * s = cos(al) (c cos(al) +- sqrt(R^2 - c^2 sin^2(al))).  Only s > 0 lies
 * on the cone's nappe.  The count of circles (0, 1 inscribed, 2), their
 * distances in s. */
static int sph_cne_circles(double c, double R, double sn, double *s) {
  const double cs = sqrt(1.0 - sn * sn), q = R * R - c * c * sn * sn;
  int n = 0;
  if (fabs(fabs(c) * sn - R) < SPH_CNE_TANGENT_TOL) {
    s[n] = cs * cs * c;
    if (s[n] > AG_XSS_TOL) n++;
    return n;
  }
  if (q < 0.0) return 0;
  const double root = sqrt(q);
  for (int k = 0; k < 2; k++) {
    s[n] = cs * (c * cs + (k ? root : -root));
    if (s[n] > AG_XSS_TOL) n++;
  }
  return n;
}

int ag_f_sph_cne(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  if (ag_srf_type(sA) != AG_SRF_SPHERE || ag_srf_type(sB) != AG_SRF_CONE) return 0;
  const AG_SPH_DATA *sph = (const AG_SPH_DATA *)ag_srf_type_data(sA, status);
  const AG_CNE_DATA *cne = sph ? (const AG_CNE_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!sph || !cne) return 1;
  CNE_PAIR p = {};
  p.node = node;
  p.tol = tol;
  p.status = status;
  p.b = cne;
  p.idc = idc;
  double apex[3], W[3], sn;
  if (!cne_frame(cne, apex, W, &sn)) return 0;
  sn = fabs(sn);
  /* The axis from the apex into the cone. */
  double ax[3], w[3], foot[3];
  ag_v_neg(W, ax, 3);
  ag_v_sub(sph->centre, apex, w, 3);
  const double c = ag_v_dot(w, ax, 3);
  ag_v_add_s(apex, c, ax, foot, 3);
  if (ag_v_dist(foot, sph->centre, 3) >= SPH_CNE_AXIS_TOL) return 0;
  double s[2];
  const int nc = sph_cne_circles(c, sph->radius, sn, s);
  if (nc == 0) return 0;
  set_keys(&p, apex, apex, ax);
  /* The circles are parallels of the sphere when its axis is the cone's. */
  const int isoA = fabs(1.0 - fabs(ag_v_dot(sph->axis, ax, 3))) < CNE_TOL;
  int n;
  AG_FFSEG **v = sorted_crossings(&p, &n);
  if (*status) return 1;
  AG_FFSEG **mine = circle_scratch(v, n, status);
  if (*status) return 1;
  const double tn = sn / sqrt(1.0 - sn * sn);
  for (int k = 0; k < nc && !*status; k++) {
    double K[3];
    ag_v_add_s(apex, s[k], ax, K, 3);
    const double r = s[k] * tn;
    /* The crossings on this circle, in their angle order. */
    const int m = crossings_on_circle(v, n, K, ax, r, mine);
    circle_pieces(&p, K, ax, r, mine, m, isoA);
  }
  return finish_circles(&p, v, mine, ringA, ringB);
}

int ag_f_tor_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  const int tB = ag_srf_type(sB);
  if (ag_srf_type(sA) != AG_SRF_TORUS || (tB != AG_SRF_PLANE && tB != AG_SRF_PLNQUAD)) return 0;
  const AG_TOR_DATA *tor = (const AG_TOR_DATA *)ag_srf_type_data(sA, status);
  const AG_PLN_DATA *pl = tor ? (const AG_PLN_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!tor || !pl) return 1;
  double ax[3], nz[3], x[3], w[3];
  ag_v_copy(tor->axis, ax, 3);
  ag_v_copy(pl->normal, nz, 3);
  if (!ag_v_unit(ax, 3) || !ag_v_unit(nz, 3)) return 0;
  ag_v_cross(ax, nz, x);
  if (ag_v_len(x, 3) > TOR_PLN_ALIGN) return 0;
  // The plane at height h on the axis cuts the tube in two circles about
  // the axis, of radii R +- sqrt(r^2 - h^2); touching it (|h| = r) or
  // nearly is left to the general method.
  ag_v_sub(pl->origin, tor->centre, w, 3);
  const double h = ag_v_dot(w, ax, 3), q2 = tor->r * tor->r - h * h;
  if (q2 <= 2.0 * tor->r * AG_XSS_TOL) return 0;
  const double q = sqrt(q2);
  CNE_PAIR p = {};
  p.node = node;
  p.tol = tol;
  p.status = status;
  p.idc = idc;
  p.pcB_plane = 1;
  double K[3];
  ag_v_add_s(tor->centre, h, ax, K, 3);
  set_keys(&p, K, K, ax);
  int n;
  AG_FFSEG **v = sorted_crossings(&p, &n);
  if (*status) return 1;
  AG_FFSEG **mine = circle_scratch(v, n, status);
  if (*status) return 1;
  for (int k = 0; k < 2 && !*status; k++) {
    const double rho = tor->R + (k ? -q : q);
    if (rho < AG_XSS_TOL) continue;
    const int m = crossings_on_circle(v, n, K, ax, rho, mine);
    // The circle runs the way its crossings go (the two circles of one
    // plane go opposite ways about the axis); the crossings then come in
    // the opposite angle order.
    double about[3] = {ax[0], ax[1], ax[2]};
    if (m > 0) {
      double d[3], t[3];
      ag_v_sub(mine[0]->P, K, d, 3);
      ag_v_cross(ax, d, t);
      if (ag_v_dot(t, mine[0]->T, 3) < 0.0) {
        ag_v_neg(ax, about, 3);
        for (int i = 1, j = m - 1; i < j; i++, j--) {
          AG_FFSEG *x = mine[i];
          mine[i] = mine[j];
          mine[j] = x;
        }
      }
    }
    // Circles about the axis are iso-lines of the torus.
    circle_pieces(&p, K, about, rho, mine, m, 1);
  }
  return finish_circles(&p, v, mine, ringA, ringB);
}
