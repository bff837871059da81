/* ag_f_cyl.cpp: the cylinder and cone face pairs with a plane, whose
 * section is carried exactly from the quadric's base circle onto the
 * plane (along the cylinder's axis, or through the cone's apex span by
 * span), or is one or two rulings; and cylinder/cylinder, handled here
 * only where the section is straight lines (the general quartic goes to
 * the general method). */
#include "ag/ag.h"
#include "ag_ffx_int.h"

#include <math.h>

/* The line walk of a ruling: the planar pair's segment builder. */
static int ruling_walk(const AG_FFXD_NODE *node, const double *P, const double *d, int tangential,
                       int lhsA, int rhsA, int lhsB, int rhsB, AG_TEDL **ringA, AG_TEDL **ringB,
                       int *status) {
  int k = ag_f_pln_pln_segs(node, P, d, AG_XSS_TOL, AG_COS_HALF_DEG, tangential, lhsA, rhsA,
                            lhsB, rhsB, ringA, ringB);
  if (k < 0) *status = 1;
  return k;
}

/* Two opposite rulings; their directions are turned when flip is set. */
static void two_rulings(const AG_FFXD_NODE *node, const double *s1, const double *d1,
                        const double *s2, const double *d2, int flip, AG_TEDL **ringA,
                        AG_TEDL **ringB, int *status) {
  double e1[3], e2[3];
  ag_v_scale(flip ? -1.0 : 1.0, d1, e1, 3);
  ag_v_scale(flip ? -1.0 : 1.0, d2, e2, 3);
  ruling_walk(node, s1, e1, 0, 1, -1, -1, 1, ringA, ringB, status);
  if (!*status) ruling_walk(node, s2, e2, 0, 1, -1, -1, 1, ringA, ringB, status);
}

int ag_f_cyl_cyl(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  (void)idc;
  (void)tol;
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  if (ag_srf_type(sA) != AG_SRF_CYLINDER || ag_srf_type(sB) != AG_SRF_CYLINDER) return 0;
  const AG_CYL_DATA *a = (const AG_CYL_DATA *)ag_srf_type_data(sA, status);
  const AG_CYL_DATA *b = a ? (const AG_CYL_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!a || !b) return 1;
  double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], pt[3], dist = 0.0;
  int code = ag_cyl_cyl_rel(sA, sB, a, b, AG_XSS_TOL, s1, e1, d1, s2, e2, d2, pt, &dist);
  int fA = node->fA->flipnorm != 0, fB = node->fB->flipnorm != 0;
  if (code == 1) return 0;
  if (code == 5) {
    two_rulings(node, s1, d1, s2, d2, fA != fB, ringA, ringB, status);
  } else if ((code == 3 || code == 4) && node->segs && ag_v_dist(s1, e1, 3) >= AG_XSS_TOL) {
    /* One tangent ruling: both sides of each face lie on one side of the
     * other surface; which one follows the senses, flips and radii. */
    int eA = (a->sense == 1) == fA, eB = (b->sense == 1) == fB;
    int small = a->radius <= b->radius;
    int p, q;
    if (code == 4) {
      if (eA && !eB)
        p = small ? 2 : -2;
      else if (eA && eB)
        p = 2;
      else if (!eA && eB)
        p = small ? -2 : 2;
      else
        p = -2;
      q = p;
    } else {
      if (eA && !eB)
        p = 2;
      else if (eA && eB)
        p = small ? 2 : -2;
      else if (!eA && eB)
        p = -2;
      else
        p = small ? -2 : 2;
      q = -p;
    }
    ruling_walk(node, s1, node->segs->T, 1, p, p, q, q, ringA, ringB, status);
  }
  return 1;
}

/* ------------------------------------------------------------------------
 * Cylinder and plane
 * ------------------------------------------------------------------------ */
struct CYL_PLN;
struct CYL_PLN {
  const AG_FFXD_NODE *node;
  double tol;
  AG_TEDL **ringA, **ringB;
  int *idc;                /* the vertex-id counter (seam points) */
  int *status;
  AG_CURVE *base;          /* the base circle of the cylinder or cone */
  double lo, hi;           /* its parameter range */
  int closed;              /* its ends meet: A's surface closes at the seam */
  int ucirc;               /* 1 when the circles run in u */
  int circle;              /* the section is a circle (an iso-line of A) */
  double O[3], N[3];       /* the plane */
  double axis[3];
  double apex[3];          /* the cone's apex */
  /* The section piece between two crossings. */
  AG_CURVE *(*section)(CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e);
  /* Where the ruling through a point of the base circle meets the plane:
   * 1, or 0 when it runs parallel to the plane. */
  int (*image)(const CYL_PLN *c, const double *P, double *out);
};

/* A point of the cylinder moved along the axis onto the plane. */
static int cyl_image(const CYL_PLN *c, const double *P, double *out) {
  double an = ag_v_dot(c->axis, c->N, 3), OP[3];
  if (fabs(an) < ag_mach_eps10) return 0;
  ag_v_sub(c->O, P, OP, 3);
  ag_v_add_s(P, ag_v_dot(OP, c->N, 3) / an, c->axis, out, 3);
  return 1;
}

/* Euclidean control point i of a node and its write-back. */
static void node_get(const AG_SPLINE *bs, const AG_CNODE *n, double *P) {
  ag_v_copy(n->Pw, P, 3);
  if (bs->rat < 0) ag_v_scale(1.0 / n->Pw[3], P, P, 3);
}
static void node_put(const AG_SPLINE *bs, AG_CNODE *n, const double *P) {
  if (bs->rat < 0)
    ag_v_scale(n->Pw[3], P, n->Pw, 3);
  else
    ag_v_copy(P, n->Pw, 3);
}

/* The base circle's arc between the crossings' circle parameters on
 * face A, run from s to e and parametrised over [0, L] with L the larger
 * parameter difference; null when it cannot be made. */
static AG_CURVE *base_arc(const CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e) {
  int k = c->ucirc ? 0 : 1;
  double t0 = s->uvA[k], t1 = e->uvA[k];
  int rev = t1 < t0;
  if (rev) {
    double x = t0;
    t0 = t1;
    t1 = x;
  }
  AG_CURVE *arc = ag_crv_sub(c->base, t0, t1);
  if (!arc) return nullptr;
  if (rev) ag_crv_reverse(arc);
  double L = fmax(fabs(e->uvA[0] - s->uvA[0]), fabs(e->uvA[1] - s->uvA[1]));
  ag_crv_reparam(arc, 0.0, L);
  return arc;
}

/* The section piece of the cylinder between two crossings: the base
 * circle's arc carried onto the plane along the axis.  The parallel
 * projection is affine, so moving the control points gives the exact
 * rational section.  Null when it cannot be made. */
static AG_CURVE *ag_f_cyl_sec_arc(CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e) {
  AG_CURVE *arc = base_arc(c, s, e);
  if (!arc) return nullptr;
  AG_SPLINE *first = arc->bs0, *last = arc->bs0->prev;
  for (AG_SPLINE *bs = first; bs; bs = bs->next == first ? nullptr : bs->next) {
    AG_CNODE *n = bs->node0;
    for (int i = 0; n && i < bs->m + bs->n; i++, n = n->next) {
      double P[3];
      if (bs == first && i == 0) {
        ag_v_copy(s->P, P, 3);
      } else if (bs == last && i == bs->m + bs->n - 1) {
        ag_v_copy(e->P, P, 3);
      } else {
        node_get(bs, n, P);
        cyl_image(c, P, P);
      }
      node_put(bs, n, P);
    }
    ag_bs_knots_at_extrema(bs, c->axis);
    ag_bs_changed(bs);
  }
  ag_crv_changed(arc);
  return arc;
}

/* Deletes the curves of a piece. */
static void sec_drop(AG_CURVE **c3, AG_CURVE **pA, AG_CURVE **pB) {
  ag_ob_delete_as(c3);
  ag_ob_delete_as(pA);
  ag_ob_delete_as(pB);
}

/* The curves of one piece of a plane section that does not cross the
 * seam: the section curve, A's parameter curve (a straight line for a
 * circle, else fitted) and B's (exact on a plane of type 1, else
 * fitted).  0 when one cannot be made (nothing is left behind). */
static int sec_curves(CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e, AG_CURVE **c3,
                      AG_CURVE **pA, AG_CURVE **pB) {
  *pA = *pB = nullptr;
  *c3 = c->section(c, s, e);
  if (!*c3) return 0;
  AG_SURFACE *sA = c->node->fA->srf, *sB = c->node->fB->srf;
  *pA = c->circle ? ag_ffx_line_pcrv(s, e, 0, *c3)
                  : ag_f_pln_post(c->tol, sA, nullptr, *c3, c->status);
  if (*pA && !*c->status)
    *pB = ag_srf_type(sB) == AG_SRF_PLANE ? ag_ffx_plane_pcrv(sB, *c3, c->status)
                                          : ag_f_pln_post(c->tol, sB, nullptr, *c3, c->status);
  if (*pA && *pB && !*c->status) return 1;
  sec_drop(c3, pA, pB);
  return 0;
}

/* The twin edges of a piece made by sec_curves; 0 when memory is
 * exhausted (*status set). */
static int sec_emit(CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e, AG_CURVE *c3, AG_CURVE *pA,
                    AG_CURVE *pB) {
  double tolB = ag_srf_type(c->node->fB->srf) == AG_SRF_PLANE ? 0.0 : c->tol;
  if (ag_ffx_emit_pair(c3, pA, c->tol, pB, tolB, 0, s->id0, e->id0, s->tan, e->tan, 1, -1, -1,
                       1, c->ringA, c->ringB))
    return 1;
  *c->status = 1;
  return 0;
}

/* +1 when the piece leaving s runs toward growing circle parameter, -1
 * toward falling, 0 when neither end's direction tells: the component of
 * the crossing's direction along the base circle's tangent at the same
 * ruling. */
static int sweep_dir(const CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e) {
  const int k = c->ucirc ? 0 : 1;
  const AG_FFSEG *r[2] = {s, e};
  for (const AG_FFSEG *x : r) {
    double P[3], D[3];
    if (ag_eval_crv_d1(x->uvA[k], c->base, P, D) < 0 || !ag_v_unit(D, 3)) continue;
    double d = ag_v_dot(D, x->T, 3);
    if (fabs(d) > AG_SIN_HALF_DEG) return d > 0.0 ? 1 : -1;
  }
  return 0;
}

/* The seam as the end of the piece before it (*m0) and the start of the
 * piece after it (*m1): the image of the base circle's seam point on the
 * plane, (u, v) on A at the two domain ends the piece reaches and leaves
 * by (vertex ids left to the caller).  0 when the seam's ruling misses the plane or
 * the point does not invert. */
static int seam_recs(CYL_PLN *c, int dir, AG_FFSEG *m0, AG_FFSEG *m1) {
  const int k = c->ucirc ? 0 : 1;
  double B[3], M[3];
  if (ag_eval_crv_pt(c->hi, c->base, B) < 0 || !c->image(c, B, M)) return 0;
  AG_FACE *f[2] = {c->node->fA, c->node->fB};
  double uv[2][2];
  for (int i = 0; i < 2; i++) {
    double d[4], Q[3] = {M[0], M[1], M[2]};
    if (ag_srf_domain(f[i]->srf, d) != 0) return 0;
    uv[i][0] = 0.5 * (d[0] + d[2]);
    uv[i][1] = 0.5 * (d[1] + d[3]);
    if (ag_pt_on_srf_uv2(f[i]->srf, Q, &uv[i][0], &uv[i][1], AG_XSS_TOL, c->status) != 1 ||
        *c->status)
      return 0;
  }
  *m0 = AG_FFSEG{};
  ag_v_copy(M, m0->P, 3);
  ag_v_copy(uv[0], m0->uvA, 2);
  ag_v_copy(uv[1], m0->uvB, 2);
  *m1 = *m0;
  m0->uvA[k] = dir > 0 ? c->hi : c->lo;
  m1->uvA[k] = dir > 0 ? c->lo : c->hi;
  return 1;
}

/* One piece of a plane section from crossing s to crossing e, going the
 * way the crossings run.  The circle parameters of the two ends do not
 * tell the arc: a piece over the seam of a closed cylinder or cone has
 * its end parameter behind its start.  Such a piece is cut at the seam
 * into two that share a new vertex there, so that each parameter curve
 * on A stays inside the domain; both halves are made or neither. */
static void sec_piece(void *ctx, const AG_FFSEG *s, const AG_FFSEG *e, const double *Z,
                      double ang) {
  (void)Z;
  (void)ang;
  CYL_PLN *c = (CYL_PLN *)ctx;
  const int k = c->ucirc ? 0 : 1, dir = sweep_dir(c, s, e);
  if (!dir) return;
  AG_FFSEG a = *s, b = *e;
  /* An end on the seam belongs to the side of it that the piece uses. */
  const double ptol = AG_FFX_SEAM_FRAC * (c->hi - c->lo);
  const double in = dir > 0 ? c->lo : c->hi, out = dir > 0 ? c->hi : c->lo;
  if (c->closed) {
    if (fabs(a.uvA[k] - c->lo) <= ptol || fabs(a.uvA[k] - c->hi) <= ptol) a.uvA[k] = in;
    if (fabs(b.uvA[k] - c->lo) <= ptol || fabs(b.uvA[k] - c->hi) <= ptol) b.uvA[k] = out;
  }
  const double run = (b.uvA[k] - a.uvA[k]) * dir;
  AG_CURVE *c3[2] = {}, *pA[2] = {}, *pB[2] = {};
  if (run > ptol) {
    if (sec_curves(c, &a, &b, &c3[0], &pA[0], &pB[0])) sec_emit(c, &a, &b, c3[0], pA[0], pB[0]);
    return;
  }
  /* Ends at one place with different vertices: nothing between them.  An
   * open surface has no seam to go over. */
  if ((fabs(run) <= ptol && s->id0 != e->id0) || !c->closed) return;
  AG_FFSEG m0, m1;
  if (!seam_recs(c, dir, &m0, &m1)) return;
  if (!sec_curves(c, &a, &m0, &c3[0], &pA[0], &pB[0])) return;
  if (!sec_curves(c, &m1, &b, &c3[1], &pA[1], &pB[1])) {
    sec_drop(&c3[0], &pA[0], &pB[0]);
    return;
  }
  m0.id0 = m0.id1 = m1.id0 = m1.id1 = ++*c->idc;
  if (sec_emit(c, &a, &m0, c3[0], pA[0], pB[0]))
    sec_emit(c, &m1, &b, c3[1], pA[1], pB[1]);
  else
    sec_drop(&c3[1], &pA[1], &pB[1]);
}

/* The conic walk of a plane section about its centre K; c.base and the
 * section builder are set by the caller, the base circle is freed here. */
static void sec_walk(CYL_PLN *c, int *idc, const AG_FFXD_NODE *node, double tol,
                     AG_TEDL **ringA, AG_TEDL **ringB, const AG_PLN_DATA *pl, const double *axis,
                     int circle, const double *K, double atol, int *status) {
  c->idc = idc;
  c->node = node;
  c->tol = tol;
  c->ringA = ringA;
  c->ringB = ringB;
  c->status = status;
  c->circle = circle;
  c->ucirc = node->fA->srf->mu == 2;
  ag_v_copy(pl->origin, c->O, 3);
  ag_v_copy(pl->normal, c->N, 3);
  ag_v_copy(axis, c->axis, 3);
  if (!c->base) {
    *status = 1;
    return;
  }
  double S[3], E[3];
  c->lo = *c->base->bs0->node0->t;
  c->hi = *c->base->bs0->prev->noden->t;
  c->closed = ag_eval_crv_pt(c->lo, c->base, S) >= 0 && ag_eval_crv_pt(c->hi, c->base, E) >= 0 &&
              ag_v_dist(S, E, 3) < AG_XSS_TOL;
  double Z[3];
  ag_ffx_orient_z(node->segs, K, pl->normal, Z);
  ag_ffx_arc_walk(node, K, Z, atol, sec_piece, c, status);
  ag_ob_delete_as(&c->base);
}

int ag_f_cyl_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB || !node->segs) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  int tB = ag_srf_type(sB);
  if (ag_srf_type(sA) != AG_SRF_CYLINDER || (tB != AG_SRF_PLANE && tB != AG_SRF_PLNQUAD))
    return 1;
  const AG_CYL_DATA *cy = (const AG_CYL_DATA *)ag_srf_type_data(sA, status);
  const AG_PLN_DATA *pl = cy ? (const AG_PLN_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!cy || !pl) return 1;
  double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], K[3];
  int code = ag_cyl_pln_rel(sB, sA, pl, cy, AG_XSS_TOL, s1, e1, d1, s2, e2, d2, K);
  int fA = node->fA->flipnorm != 0, fB = node->fB->flipnorm != 0;
  if (code == 5) {
    two_rulings(node, s1, d1, s2, d2, fA == fB, ringA, ringB, status);
  } else if ((code == 3 || code == 4) && ag_v_dist(s1, e1, 3) >= AG_XSS_TOL) {
    int a = (cy->sense == 1) == fA ? 2 : -2;
    int b = (fA == fB) == (code == 3) ? -a : a;
    ruling_walk(node, s1, node->segs->T, 1, a, a, b, b, ringA, ringB, status);
  } else if (code == 1 || code == 2) {
    CYL_PLN c = {};
    double d[4];
    if (ag_srf_domain(sA, d) != 0) return 1;
    c.section = ag_f_cyl_sec_arc;
    c.image = cyl_image;
    c.base = sA->mu == 2 ? ag_srf_iso_crv_v(d[1], sA, nullptr) : ag_srf_iso_crv_u(d[0], sA, nullptr);
    sec_walk(&c, idc, node, tol, ringA, ringB, pl, cy->axis, code == 2, K, AG_SIN_HALF_DEG,
             status);
  }
  return 1;
}

/* ------------------------------------------------------------------------
 * Cone and plane
 * ------------------------------------------------------------------------ */
/* The point where the cone's ruling through P (through the apex) meets
 * the plane: 1; 0 when the ruling runs parallel to the plane. */
static int ag_f_cne_gen_pt(const CYL_PLN *c, const double *P, double *out) {
  double r[3], OP[3];
  ag_v_sub(P, c->apex, r, 3);
  double rn = ag_v_dot(r, c->N, 3);
  if (fabs(rn) < ag_mach_eps10) return 0;
  ag_v_sub(c->O, P, OP, 3);
  ag_v_add_s(P, ag_v_dot(OP, c->N, 3) / rn, r, out, 3);
  return 1;
}

/* One conic span of the section: the image through the apex of the base
 * span [a, b] (its Bezier form bz), from S to E.  The central projection
 * keeps tangency, so the image of the middle control point is where the
 * image's end tangents meet, and the image of the middle point is a
 * shoulder point of the image conic. */
static AG_SPLINE *cne_span(const CYL_PLN *c, AG_SPLINE *bz, const double *S, const double *E) {
  double a = *bz->node0->t, b = *bz->noden->t, M[3], Q[3], Mi[3], Qi[3];
  ag_eval_crv_pt(0.5 * (a + b), bz, M);
  node_get(bz, bz->node0->next, Q);
  if (!ag_f_cne_gen_pt(c, M, Mi) || !ag_f_cne_gen_pt(c, Q, Qi)) return nullptr;
  AG_SPLINE *sp = ag_conic_shoulder(S, Qi, E, Mi, 3);
  if (!sp) return nullptr;
  ag_bs_reparam(sp, a, b);
  ag_bs_knots_at_extrema(sp, c->axis);
  return sp;
}

/* The section piece of the cone between two crossings, rebuilt span by
 * span from the large-end circle's arc; null when a ruling meets the
 * plane nowhere or a span cannot be made. */
static AG_CURVE *ag_f_cne_sec_arc(CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e) {
  AG_CURVE *arc = base_arc(c, s, e);
  if (!arc) return nullptr;
  AG_SPLINE *out = nullptr;
  int ok = 1;
  double start[3];
  ag_v_copy(s->P, start, 3);
  AG_SPLINE *first = arc->bs0, *lastbs = arc->bs0->prev;
  for (AG_SPLINE *bs = first; bs && ok; bs = bs->next == first ? nullptr : bs->next) {
    for (AG_CNODE *n = bs->node0; n && n != bs->noden && ok; n = n->next) {
      double a = *n->t, b = *n->next->t;
      if (b <= a) continue;
      AG_SPLINE *bz = ag_bs_sub(a, b, bs);
      int last = bs == lastbs && b >= *bs->noden->t;
      double E[3], P[3];
      ok = bz != nullptr;
      if (ok && last) {
        ag_v_copy(e->P, E, 3);
      } else if (ok) {
        ag_eval_crv_pt(b, bz, P);
        ok = ag_f_cne_gen_pt(c, P, E);
      }
      AG_SPLINE *sp = ok ? cne_span(c, bz, start, E) : nullptr;
      ag_db_bs(&bz);
      ok = sp != nullptr;
      if (ok && out) {
        ok = ag_bs_append(out, &sp) >= 0;
        ag_db_bs(&sp);
      } else if (ok) {
        out = sp;
      }
      ag_v_copy(E, start, 3);
    }
  }
  ag_ob_delete_as(&arc);
  AG_CURVE *crv = ok && out ? ag_crv_from_bs(out) : nullptr;
  if (!crv) ag_db_bs(&out);
  return crv;
}

/* The large-end circle of a cone: the layout turned end for end picks
 * the iso-line. */
static AG_CURVE *cne_base(AG_SURFACE *srf, const AG_CNE_DATA *e) {
  static const int turned[4] = {2, 3, 0, 1};
  double d[4];
  if (ag_srf_domain(srf, d) != 0 || e->layout < 0 || e->layout > 3) return nullptr;
  switch (turned[e->layout]) {
    case 0: return ag_srf_iso_crv_v(d[1], srf, nullptr);
    case 1: return ag_srf_iso_crv_u(d[2], srf, nullptr);
    case 2: return ag_srf_iso_crv_v(d[3], srf, nullptr);
    default: return ag_srf_iso_crv_u(d[0], srf, nullptr);
  }
}

int ag_f_cne_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
  *ringA = *ringB = nullptr;
  if (*status || !node || !node->fA || !node->fB || !node->segs) return 1;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  int tB = ag_srf_type(sB);
  if (ag_srf_type(sA) != AG_SRF_CONE || (tB != AG_SRF_PLANE && tB != AG_SRF_PLNQUAD)) return 1;
  const AG_CNE_DATA *cn = (const AG_CNE_DATA *)ag_srf_type_data(sA, status);
  const AG_PLN_DATA *pl = cn ? (const AG_PLN_DATA *)ag_srf_type_data(sB, status) : nullptr;
  if (!cn || !pl) return 1;
  /* A record without an apex has no closed-form sections. */
  if (cn->height <= 0.0 || cn->r2 == cn->r1) return 0;
  double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], K[3];
  int code = ag_cne_pln_rel(sB, sA, pl, cn, AG_XSS_TOL, s1, e1, d1, s2, e2, d2, K);
  int fA = node->fA->flipnorm != 0, fB = node->fB->flipnorm != 0;
  if (code == 7) {
    two_rulings(node, s1, d1, s2, d2, fA == fB, ringA, ringB, status);
  } else if ((code == 5 || code == 6) && ag_v_dist(s1, e1, 3) >= AG_XSS_TOL) {
    int a = (cn->sense == 1) == fA ? 2 : -2;
    int b = (fA == fB) == (code == 5) ? -a : a;
    ruling_walk(node, s1, node->segs->T, 1, a, a, b, b, ringA, ringB, status);
  } else if (code >= 1 && code <= 4) {
    CYL_PLN c = {};
    /* The apex lies beyond the small end along the axis. */
    double h = cn->r2 * cn->height / (cn->r2 - cn->r1);
    ag_v_add_s(cn->C2, -h, cn->axis, c.apex, 3);
    c.section = ag_f_cne_sec_arc;
    c.image = ag_f_cne_gen_pt;
    c.base = cne_base(sA, cn);
    sec_walk(&c, idc, node, tol, ringA, ringB, pl, cn->axis, code == 2, K, ag_mach_eps_sqrt,
             status);
  }
  return 1;
}
