/* ag_f_cyl.cpp: the cylinder and cone face pairs with a plane, whose
 * section is carried exactly from the quadric's base circle onto the
 * plane (along the cylinder's axis, or through the cone's apex span by
 * span), or is one or two rulings; and cylinder/cylinder, handled here
 * only where the section is straight lines (the general quartic goes to
 * the general method). */
#include "ag/ag.h"
#include "ag_ffx_int.h"

#include <math.h>

#include <vector>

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

static int ag_f_cyl_cyl_eq(int *idc, const AG_FFXD_NODE *node, double tol, const AG_CYL_DATA *a,
                           const AG_CYL_DATA *b, AG_TEDL **ringA, AG_TEDL **ringB, int *status);

int ag_f_cyl_cyl(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status) {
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
  if (code == 1) return ag_f_cyl_cyl_eq(idc, node, tol, a, b, ringA, ringB, status);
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
  double fit_tol;          /* the parameter curves' fit tolerance (0: tol) */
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
 * seam: the section curve, A's parameter curve (exact in c3's parameter
 * on a cylinder or cone, a circle's as the iso line, else fitted) and
 * B's (exact on a plane of type 1 or a cylinder, else fitted), each
 * within the pair's tolerance.  0 when one cannot be made (nothing is
 * left behind). */
static int sec_curves(CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e, AG_CURVE **c3,
                      AG_CURVE **pA, AG_CURVE **pB) {
  *pA = *pB = nullptr;
  *c3 = c->section(c, s, e);
  if (!*c3) return 0;
  AG_SURFACE *sA = c->node->fA->srf, *sB = c->node->fB->srf;
  const double ftol = c->fit_tol > 0.0 ? c->fit_tol : ag_ffx_pcrv_fit_tol(c->tol);
  // On a cylinder or cone the exact curve in c3's parameter (a circle's
  // the iso line, straight in (u, v) but not in t), else fitted.
  double pe = 0.0;
  if (!c->circle) *pA = ag_ffx_conic_pcrv(sA, *c3);
  else *pA = ag_ffx_iso_line_pcrv(sA, *c3, s->uvA, e->uvA, ftol, &pe, c->status);
  // A plane within the angle tolerance of square to the axis, not quite
  // square, has an iso line off its section: beyond the fit tolerance
  // the section is fitted (nothing here stops a fit, as a pole would).
  // The exact section is what the plane's trim follows, so a loose pair
  // tolerance does not let the line stand for it.
  if (*pA && pe > ftol) ag_ob_delete_as(pA);
  if (!*pA && !*c->status) *pA = ag_f_pln_post(ftol, sA, nullptr, *c3, c->status);
  if (*pA && !*pB && !*c->status && ag_srf_type(sB) == AG_SRF_PLANE)
    *pB = ag_ffx_plane_pcrv(sB, *c3, c->status);
  if (*pA && !*pB && !*c->status) *pB = ag_ffx_conic_pcrv(sB, *c3);
  if (*pA && !*pB && !*c->status) *pB = ag_f_pln_post(ftol, sB, nullptr, *c3, c->status);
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
static void sec_piece_one(CYL_PLN *c, const AG_FFSEG *s, const AG_FFSEG *e) {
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

/* The walk's piece maker of the plane sections. */
static void sec_piece(void *ctx, const AG_FFSEG *s, const AG_FFSEG *e, const double *Z,
                      double ang) {
  (void)Z;
  (void)ang;
  sec_piece_one((CYL_PLN *)ctx, s, e);
}

/* The section's state for the pieces of the plane pl: everything but
 * the base circle, which the caller sets first.  0 without a base circle
 * (*status set). */
static int sec_setup(CYL_PLN *c, int *idc, const AG_FFXD_NODE *node, double tol,
                     AG_TEDL **ringA, AG_TEDL **ringB, const AG_PLN_DATA *pl, const double *axis,
                     int circle, int *status) {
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
    return 0;
  }
  double S[3], E[3];
  c->lo = *c->base->bs0->node0->t;
  c->hi = *c->base->bs0->prev->noden->t;
  c->closed = ag_eval_crv_pt(c->lo, c->base, S) >= 0 && ag_eval_crv_pt(c->hi, c->base, E) >= 0 &&
              ag_v_dist(S, E, 3) < AG_XSS_TOL;
  return 1;
}

/* The conic walk of a plane section about its centre K; c.base and the
 * section builder are set by the caller, the base circle is freed here. */
static void sec_walk(CYL_PLN *c, int *idc, const AG_FFXD_NODE *node, double tol,
                     AG_TEDL **ringA, AG_TEDL **ringB, const AG_PLN_DATA *pl, const double *axis,
                     int circle, const double *K, double atol, int *status) {
  if (!sec_setup(c, idc, node, tol, ringA, ringB, pl, axis, circle, status)) return;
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
 * Cylinders of one radius whose axes cross
 * ------------------------------------------------------------------------ */
/* The outward normal of the cylinder c at P (unnormalised: the part of
 * P - C0 across the axis). */
static void cyl_radial(const AG_CYL_DATA *c, const double *ax, const double *P, double *n) {
  double w[3];
  ag_v_sub(P, c->C0, w, 3);
  ag_v_add_s(w, -ag_v_dot(w, ax, 3), ax, n, 3);
}

/* One event of an ellipse: a crossing of the pair or a touching point. */
struct EQ_EVENT {
  const AG_FFSEG *seg;  /* the record */
  double ang;           /* angle about the plane's normal from the first touching point */
};

/* The section of two cylinders of one radius whose axes cross: two
 * ellipses, in the planes through the crossing point normal to the sum
 * and to the difference of the axes, meeting where the surfaces touch
 * (on the axes' common normal, a radius from the crossing).  Each ellipse
 * is A's section by its plane, exact.  On each half of an ellipse between
 * the touching points the curve keeps one sense (A's normal crossed with
 * B's turns over at the touching points); a half runs inside both faces
 * from the touching point it starts at, or from a beginning crossing, to
 * the next ending crossing or touching point.  The touching points are
 * vertices shared by the four halves.  0 (the general method runs) when
 * the radii or the axes do not meet within the distance tolerance, a
 * touching point lies outside a face or no crossing tells the sense. */
static int ag_f_cyl_cyl_eq(int *idc, const AG_FFXD_NODE *node, double tol, const AG_CYL_DATA *a,
                           const AG_CYL_DATA *b, AG_TEDL **ringA, AG_TEDL **ringB, int *status) {
  if (!node->segs || fabs(a->radius - b->radius) > AG_XSS_TOL) return 0;
  double ua[3], ub[3], m[3], w[3];
  ag_v_copy(a->axis, ua, 3);
  ag_v_copy(b->axis, ub, 3);
  if (!ag_v_unit(ua, 3) || !ag_v_unit(ub, 3)) return 0;
  ag_v_cross(ua, ub, m);
  if (!ag_v_unit_tol(m, m, 3, AG_SIN_HALF_DEG)) return 0;
  ag_v_sub(b->C0, a->C0, w, 3);
  if (fabs(ag_v_dot(w, m, 3)) > AG_XSS_TOL) return 0;
  const double cab = ag_v_dot(ua, ub, 3);
  const double ta = (ag_v_dot(w, ua, 3) - cab * ag_v_dot(w, ub, 3)) / (1.0 - cab * cab);
  double O[3];
  ag_v_add_s(a->C0, ta, ua, O, 3);
  AG_SURFACE *sA = node->fA->srf;
  double d[4];
  if (ag_srf_domain(sA, d) != 0) return 0;
  // The sense: a crossing's direction against A's normal crossed with B's.
  double sense = 0.0;
  for (const AG_FFSEG *r = node->segs; r && sense == 0.0; r = r->next == node->segs ? nullptr : r->next) {
    double na[3], nb[3], x[3];
    cyl_radial(a, ua, r->P, na);
    cyl_radial(b, ub, r->P, nb);
    ag_v_cross(na, nb, x);
    if (ag_v_len(x, 3) < 0.1 * a->radius * a->radius) continue;
    sense = ag_v_dot(x, r->T, 3) > 0.0 ? 1.0 : -1.0;
  }
  if (sense == 0.0) return 0;
  // The touching points, inside both faces, with the vertex id of a
  // crossing there or a new one.
  AG_FFSEG touch[2];
  for (int i = 0; i < 2; i++) {
    AG_FFSEG &t = touch[i];
    t = AG_FFSEG{};
    ag_v_add_s(O, i ? -a->radius : a->radius, m, t.P, 3);
    int id = 0;
    for (AG_FFSEG *r = node->segs; r && !id; r = r->next == node->segs ? nullptr : r->next)
      if (ag_v_dist(r->P, t.P, 3) < AG_XSS_TOL) id = r->id0;
    // A crossing there puts it on a boundary the curves pass through.
    if (!id && (!ag_ffx_pt_in_face(node->fA, t.P, AG_XSS_TOL, status) || *status ||
                !ag_ffx_pt_in_face(node->fB, t.P, AG_XSS_TOL, status) || *status))
      return *status ? 1 : 0;
    t.id0 = t.id1 = id;
    t.tan = 1;
    AG_FACE *f[2] = {node->fA, node->fB};
    for (int k = 0; k < 2; k++) {
      double dd[4], Q[3] = {t.P[0], t.P[1], t.P[2]};
      double *uv = k ? t.uvB : t.uvA;
      if (ag_srf_domain(f[k]->srf, dd) != 0) return 0;
      uv[0] = 0.5 * (dd[0] + dd[2]);
      uv[1] = 0.5 * (dd[1] + dd[3]);
      if (ag_pt_on_srf_uv2(f[k]->srf, Q, &uv[0], &uv[1], AG_XSS_TOL, status) != 1 || *status)
        return *status ? 1 : 0;
    }
  }
  for (int i = 0; i < 2; i++)
    if (!touch[i].id0) touch[i].id0 = touch[i].id1 = ++*idc;
  for (int p = 0; p < 2 && !*status; p++) {
    AG_PLN_DATA pl = {};
    ag_v_copy(O, pl.origin, 3);
    ag_v_add_s(ua, p ? 1.0 : -1.0, ub, pl.normal, 3);
    if (!ag_v_unit(pl.normal, 3)) continue;
    const double *Z = pl.normal;
    double X[3], Y[3];
    ag_v_sub(touch[0].P, O, X, 3);
    ag_v_unit(X, 3);
    ag_v_cross(Z, X, Y);
    auto angle = [&](const double *P) {
      double v[3];
      ag_v_sub(P, O, v, 3);
      double t = atan2(ag_v_dot(v, Y, 3), ag_v_dot(v, X, 3));
      return t < 0.0 ? t + 2.0 * AG_PI : t;
    };
    // The crossings on this ellipse, away from the touching points.
    std::vector<EQ_EVENT> ev;
    for (const AG_FFSEG *r = node->segs; r; r = r->next == node->segs ? nullptr : r->next) {
      double v[3];
      ag_v_sub(r->P, O, v, 3);
      if (r->code == 0 || fabs(ag_v_dot(v, Z, 3)) > AG_XSS_TOL ||
          fabs(ag_v_dot(r->T, Z, 3)) > AG_SIN_HALF_DEG || ag_v_dist(r->P, touch[0].P, 3) < AG_XSS_TOL ||
          ag_v_dist(r->P, touch[1].P, 3) < AG_XSS_TOL)
        continue;
      ev.push_back({r, angle(r->P)});
    }
    CYL_PLN c = {};
    c.section = ag_f_cyl_sec_arc;
    c.image = cyl_image;
    c.base = sA->mu == 2 ? ag_srf_iso_crv_v(d[1], sA, nullptr) : ag_srf_iso_crv_u(d[0], sA, nullptr);
    if (!sec_setup(&c, idc, node, tol, ringA, ringB, &pl, a->axis, 0, status)) return 1;
    // Where the exact parameter curves cannot be made (no tangent point
    // to fit through), they are fitted well inside the tolerance,
    // whatever it is (the trims' error is the volume's; the 3D curve is
    // exact).
    c.fit_tol = 1e-3 * fmin(tol, AG_XSS_TOL);
    for (int h = 0; h < 2 && !*status; h++) {
      // The half's sense about Z: a crossing's, else A's normal crossed
      // with B's at its middle.
      const double lo = h ? AG_PI : 0.0, hi = h ? 2.0 * AG_PI : AG_PI;
      std::vector<EQ_EVENT> on;
      for (const EQ_EVENT &e : ev)
        if (e.ang > lo && e.ang < hi) on.push_back(e);
      int dir = 0;
      for (const EQ_EVENT &e : on) {
        double v[3], t[3];
        ag_v_sub(e.seg->P, O, v, 3);
        ag_v_cross(Z, v, t);
        dir = ag_v_dot(t, e.seg->T, 3) > 0.0 ? 1 : -1;
        break;
      }
      if (!dir) {
        const double am = 0.5 * (lo + hi);
        double u[3], q[3], M[3], na[3], nb[3], x[3], t[3];
        for (int k = 0; k < 3; k++) u[k] = cos(am) * X[k] + sin(am) * Y[k];
        ag_v_add_s(u, -ag_v_dot(u, ua, 3), ua, q, 3);
        const double len = ag_v_len(q, 3);
        if (len < AG_SIN_HALF_DEG) continue;
        ag_v_add_s(O, a->radius / len, u, M, 3);
        cyl_radial(a, ua, M, na);
        cyl_radial(b, ub, M, nb);
        ag_v_cross(na, nb, x);
        ag_v_cross(Z, u, t);
        dir = sense * ag_v_dot(x, t, 3) > 0.0 ? 1 : -1;
      }
      // Along the half in its sense: ending crossings before beginning
      // ones at one place.
      for (size_t i = 0; i < on.size(); i++)
        for (size_t j = i + 1; j < on.size(); j++) {
          const double di = on[i].ang * dir, dj = on[j].ang * dir;
          const bool swap = dj < di - 1e-12 || (fabs(dj - di) <= 1e-12 && on[j].seg->code > 0 &&
                                                on[i].seg->code < 0);
          if (swap) {
            EQ_EVENT x = on[i];
            on[i] = on[j];
            on[j] = x;
          }
        }
      // The touching points at the half's ends, with the half's direction.
      const int t0 = (dir > 0) == (h == 0) ? 0 : 1;
      AG_FFSEG ends[2] = {touch[t0], touch[1 - t0]};
      for (AG_FFSEG &e : ends) {
        double v[3];
        ag_v_sub(e.P, O, v, 3);
        ag_v_cross(Z, v, e.T);
        ag_v_scale(dir, e.T, e.T, 3);
        ag_v_unit(e.T, 3);
      }
      const AG_FFSEG *from = &ends[0];
      for (const EQ_EVENT &e : on) {
        if (*status) break;
        if (e.seg->code > 0) {
          if (from) sec_piece_one(&c, from, e.seg);
          from = nullptr;
        } else {
          from = e.seg;
        }
      }
      if (from && !*status) sec_piece_one(&c, from, &ends[1]);
    }
    ag_ob_delete_as(&c.base);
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
