/* ag_bld_off.cpp: the zero set of a level function on a face's surface
 * fitted as curve pairs: each traced stretch a 3-D curve of conic-shaped
 * cubic spans and the matching (u, v) curve of rational quadratic spans,
 * both checked against further points of the zero set and halved until
 * they agree.  Finding and tracing the zero set is the resolution's
 * (ssx/ag_zero_rslv.cpp). */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_zero.h"

/* Tries of the shoulder search: the share of the piece at which each one
 * starts. */
static const double kShoulderTry[4] = {0.5, 0.25, 0.125, 0.0625};
/* Tolerance of the step onto the zero set; the least squared spread of a
 * piece's three points; the collinearity of straight (u, v) pieces. */
#define AG_BLD_OFF_STEP_TOL 1e-6
#define AG_BLD_OFF_SPREAD2 1e-12
#define AG_BLD_OFF_UV_LINE 1e-7
#define AG_BLD_OFF_UV_CHECK2 1e-6
#define AG_BLD_OFF_MAX_DEPTH 16
#define AG_BLD_OFF_THIRD 0.3333333333
#define AG_BLD_OFF_KEEP 0.8
#define AG_BLD_OFF_NEWTON_TOL 1e-8

namespace {

/* The storage a fitting record points into. */
struct Piece {
  AG_XFF_FITLL rec;
  double P0[3], Pm[3], P1[3], T0[3], Tm[3], T1[3];
  double uv0[2], uvm[2], uv1[2], d0[2], dm[2], d1[2];
  double t0, tm, t1;
  int mode, found;  // conic shape of the 3-D span
  double A[3], S[3], M[3], N[3], a, s;
};

void piece_link(Piece *p) {
  AG_XFF_FITLL &r = p->rec;
  r = {};
  r.P0 = p->P0, r.P1 = p->P1, r.T0 = p->T0, r.T1 = p->T1;
  r.uvA0 = p->uv0, r.uvA1 = p->uv1, r.duvA0 = p->d0, r.duvA1 = p->d1;
  ag_xff_fitll_set(p->Pm, p->Tm, p->uvm, p->dm, nullptr, nullptr, &p->t0, &p->tm, &p->t1, &r);
}

/* The run's evaluation state: the function's patch and the surface. */
struct Ctx {
  AG_SURFACE *F;
  AG_SURFACE *srf;
  double ftol;
  int *status;
};

}  // namespace

/* ------------------------------------------------------------------------
 * Shoulders and first fits
 * ------------------------------------------------------------------------ */
static int ag_bld_off_shoulder(Ctx *c, Piece *p, AG_SPLINE *uvbs) {
  for (double s : kShoulderTry) {
    p->tm = p->t0 + s * (p->t1 - p->t0);
    double q[2], d[2];
    if (uvbs) {
      AG_CPOINT nd[2];
      double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
      ag_frame_link2(nd, nd + 1, a, b);
      if (ag_eval_crv_w(p->tm, 1, uvbs, nd) < 0) continue;
      q[0] = a[0], q[1] = a[1];
      d[0] = -b[1], d[1] = b[0];
    } else {
      ag_uv_cubic_pt(s, p->uv0, p->d0, p->uv1, p->d1, q);
      double f, fu, fv;
      if (ag_eval_srf_d1(q[0], q[1], c->F, &f, &fu, &fv) < 0) continue;
      d[0] = fu, d[1] = fv;
    }
    if (ag_v_unit(d, 2) != 1) {
      ag_error_hook(AG_ERR_BLD_OFF, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, c->status);
      return 0;
    }
    AG_SRFD rec;
    double ruv[2], rf[1], rfu[1], rfv[1];
    ag_srfd_set(c->F, ruv, rf, rfu, rfv, nullptr, nullptr, nullptr, &rec);
    if (ag_zero_fit_step(&rec, q, d, AG_BLD_OFF_STEP_TOL) <= 0) continue;
    ag_v_copy(rec.uv, p->uvm, 2);
    double f, fu, fv, X[3], Su[3], Sv[3];
    if (ag_eval_srf_d1(p->uvm[0], p->uvm[1], c->F, &f, &fu, &fv) < 0 ||
        ag_eval_srf_d1(p->uvm[0], p->uvm[1], c->srf, X, Su, Sv) < 0)
      continue;
    p->dm[0] = fv, p->dm[1] = -fu;
    if (ag_v_unit(p->dm, 2) != 1) {
      *c->status = -1;
      return 0;
    }
    ag_v_comb(p->dm[0], Su, p->dm[1], Sv, p->Tm, 3);
    if (ag_v_unit(p->Tm, 3) != 1) {
      *c->status = -1;
      return 0;
    }
    ag_v_copy(X, p->Pm, 3);
    if (ag_v_dist2(p->P0, p->Pm, 3) + ag_v_dist2(p->Pm, p->P1, 3) > AG_BLD_OFF_SPREAD2) return 1;
  }
  return 0;
}

/* The conic shape of the 3-D span through the shoulder. */
static void shape_3d(Ctx *c, Piece *p) {
  p->mode = ag_conic_apex(p->P0, p->T0, p->P1, p->T1, p->A, p->S);
  ag_conic_frame(p->P0, p->A, p->S, p->P1, p->mode, p->M, p->N);
  p->a = p->s = 0.5;
  p->found = 0;
  if (p->mode == 1) p->found = ag_pt_in_tri(p->P0, p->A, p->P1, p->Pm, &p->a);
  if (!p->found) p->found = ag_conic_param(p->A, p->S, p->mode, p->M, p->Pm, c->ftol, &p->a, &p->s);
  ag_xff_fitll_npts(p->mode, p->found, &p->rec, c->ftol);
}

static AG_SPLINE *span_3d(const Piece *p) {
  double Q1[3], Q2[3], w1, w2;
  ag_v_copy(p->A, Q1, 3);
  ag_v_copy(p->S, Q2, 3);
  ag_conic_cubic_tan(p->a, p->s, p->P0, Q1, Q2, p->P1, &w1, &w2);
  return ag_bld_cub_bez(p->P0, Q1, Q2, p->P1, w1, w2, p->t0, p->t1, 3);
}

static AG_SPLINE *ag_bld_off_3d_first(Ctx *c, Piece *p) {
  if (!ag_bld_off_shoulder(c, p, nullptr) || *c->status) return nullptr;
  ag_xff_fitll_clear(&p->rec);
  shape_3d(c, p);
  return span_3d(p);
}

/* The (u, v) ends, shoulder and tangents on one line within 1e-7, the
 * tangents parallel. */
static bool uv_straight(const Piece *p) {
  double L[2] = {p->uv1[0] - p->uv0[0], p->uv1[1] - p->uv0[1]};
  if (ag_v_unit(L, 2) != 1) return false;
  auto off = [&](const double *q) {
    return fabs((q[0] - p->uv0[0]) * L[1] - (q[1] - p->uv0[1]) * L[0]);
  };
  const double tol = AG_BLD_OFF_UV_LINE;
  return off(p->uvm) < tol && fabs(p->d0[0] * L[1] - p->d0[1] * L[0]) < tol &&
         fabs(p->d1[0] * L[1] - p->d1[1] * L[0]) < tol;
}

static AG_SPLINE *ag_bld_off_uv_first(Ctx *c, Piece *p) {
  int st = 0;
  ag_xff_fitll_line(0, &p->rec, &st);
  const int shape = p->rec.shapeA;
  double Q[3] = {0, 0, 0}, w = 1.0, u0[3] = {p->uv0[0], p->uv0[1], 0},
         u1[3] = {p->uv1[0], p->uv1[1], 0}, um[3] = {p->uvm[0], p->uvm[1], 0};
  AG_SPLINE *bs = nullptr;
  if (shape == AG_XFF_SHAPE_CONIC) {
    int cs = 0;
    ag_conic_fit(u0, p->d0, um, u1, p->d1, Q, &w, &cs);
    bs = ag_bld_conic_bs(u0, Q, u1, w, &p->t0, &p->t1, 2, -1);
  } else if (shape == AG_XFF_SHAPE_LINE && uv_straight(p)) {
    bs = ag_bld_line_bs(u0, u1, 2);
    if (bs) ag_bs_reparam(bs, p->t0, p->t1);
  } else {
    bs = ag_bld_conic_bs(u0, um, u1, 1.0, &p->t0, &p->t1, 2, -1);
  }
  (void)c;
  if (!bs) return nullptr;
  if (bs->m < 2) ag_bs_raise_deg(bs, 2);
  if (!bs->rat) ag_bs_make_rational(bs);
  return bs;
}

/* ------------------------------------------------------------------------
 * Refinement
 * ------------------------------------------------------------------------ */
static void ag_bld_off_halves(const Piece *p, Piece *left, Piece *right) {
  *left = *p;
  *right = *p;
  ag_v_copy(p->Pm, left->P1, 3), ag_v_copy(p->Tm, left->T1, 3);
  ag_v_copy(p->uvm, left->uv1, 2), ag_v_copy(p->dm, left->d1, 2);
  left->t1 = p->tm;
  ag_v_copy(p->Pm, right->P0, 3), ag_v_copy(p->Tm, right->T0, 3);
  ag_v_copy(p->uvm, right->uv0, 2), ag_v_copy(p->dm, right->d0, 2);
  right->t0 = p->tm;
  left->tm = 0.5 * (left->t0 + left->t1);
  right->tm = 0.5 * (right->t0 + right->t1);
  piece_link(left);
  piece_link(right);
}

/* Where the 3-D span meets the plane through a half's shoulder normal to
 * its tangent: 1 within 0.8 ftol of the shoulder, 0 not; -1 no crossing. */
static int near_3d(AG_SPLINE *bs, const Piece *h, double ftol) {
  double t = h->tm, X[3];
  bs->node = bs->node0;
  if (ag_bs_x_pln_t(bs, &t, h->Pm, h->Tm, X, AG_BLD_OFF_NEWTON_TOL) <= 0) return -1;
  return ag_v_dist(X, h->Pm, 3) <= AG_BLD_OFF_KEEP * ftol;
}

static int ag_bld_off_3d_check(Ctx *c, const Piece *p, Piece *h, AG_SPLINE *bs) {
  for (int k = 0; k < 2; k++) shape_3d(c, &h[k]);
  if (p->rec.state == 1 && h[0].rec.state == 1 && h[1].rec.state == 1) {
    // Straight: inner points along the end tangents at a third of the
    // chord.
    const double d = ag_v_dist(p->P0, p->P1, 3);
    AG_CNODE *n1 = bs->node0->next, *n2 = n1->next;
    const int w = bs->rat ? 1 : 0;
    for (int i = 0; i < 3; i++) {
      n1->Pw[i] = p->P0[i] + AG_BLD_OFF_THIRD * d * p->T0[i];
      n2->Pw[i] = p->P1[i] - AG_BLD_OFF_THIRD * d * p->T1[i];
    }
    if (w) n1->Pw[3] = n2->Pw[3] = 1.0;
    return 1;
  }
  if (p->rec.state > 1 && near_3d(bs, &h[0], c->ftol) == 1 && near_3d(bs, &h[1], c->ftol) == 1)
    return 1;
  return 0;
}

/* The point of the (u, v) span whose surface point lies on the plane
 * through a half's shoulder normal to its tangent, by Newton from the
 * half's middle parameter: 1 found within 1e-6 (squared) of the shoulder
 * in (u, v). */
static int near_uv(Ctx *c, AG_SPLINE *uvbs, const Piece *h) {
  double t = h->tm;
  for (int it = 0; it < 20; it++) {
    AG_CPOINT nd[2];
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    ag_frame_link2(nd, nd + 1, a, b);
    if (ag_eval_crv_w(t, 1, uvbs, nd) < 0) return 0;
    double X[3], Su[3], Sv[3], D[3], V[3];
    if (ag_eval_srf_d1(a[0], a[1], c->srf, X, Su, Sv) < 0) return 0;
    ag_v_sub(X, h->Pm, D, 3);
    ag_v_comb(b[0], Su, b[1], Sv, V, 3);
    const double g = ag_v_dot(D, h->Tm, 3), dg = ag_v_dot(V, h->Tm, 3);
    if (fabs(g) < AG_BLD_OFF_NEWTON_TOL) {
      // Close in (u, v), and its image within the fitting tolerance of the
      // shoulder: the (u, v) bound alone lets the image stray by 1e-3
      // times the surface's speed.
      const double du = a[0] - h->uvm[0], dv = a[1] - h->uvm[1];
      return du * du + dv * dv < AG_BLD_OFF_UV_CHECK2 && ag_v_dist(X, h->Pm, 3) <= c->ftol;
    }
    if (dg == 0.0) return 0;
    t -= g / dg;
  }
  return 0;
}

static int ag_bld_off_uv_check(Ctx *c, Piece *h, AG_SPLINE *uvbs) {
  int st = 0;
  for (int k = 0; k < 2; k++) ag_xff_fitll_line(0, &h[k].rec, &st);
  if (h[0].rec.shapeA == 0 || h[1].rec.shapeA == 0) return 0;
  return near_uv(c, uvbs, &h[0]) && near_uv(c, uvbs, &h[1]);
}

/* Appends b to a (a taking over), or fails. */
static bool join(AG_SPLINE **a, AG_SPLINE **b) {
  if (!*a || !*b) return false;
  if (ag_bs_append(*a, b) < 0) return false;
  return true;
}

static int ag_bld_off_refine(Ctx *c, int depth, Piece *p, AG_SPLINE **bs3, int ok3, AG_SPLINE **bsuv,
                      int okuv) {
  if (depth > AG_BLD_OFF_MAX_DEPTH) return 0;
  Piece h[2];
  ag_bld_off_halves(p, &h[0], &h[1]);
  for (int k = 0; k < 2; k++)
    if (!ag_bld_off_shoulder(c, &h[k], *bsuv) || *c->status) return 0;
  if (!ok3) ok3 = ag_bld_off_3d_check(c, p, h, *bs3);
  if (!okuv) okuv = ag_bld_off_uv_check(c, h, *bsuv);
  if (ok3 && okuv) return 1;
  // Split what failed into the halves' first fits and check those.
  AG_SPLINE *l3 = nullptr, *r3 = nullptr, *luv = nullptr, *ruv = nullptr;
  bool good = true;
  if (!ok3) {
    l3 = span_3d(&h[0]);
    r3 = span_3d(&h[1]);
    good = l3 && r3;
  }
  if (!okuv && good) {
    luv = ag_bld_off_uv_first(c, &h[0]);
    ruv = ag_bld_off_uv_first(c, &h[1]);
    good = luv && ruv;
  }
  if (good && !ok3) good = ag_bld_off_refine(c, depth + 1, &h[0], &l3, 0, &luv, 1) &&
                           ag_bld_off_refine(c, depth + 1, &h[1], &r3, 0, &ruv, 1);
  if (good && !okuv && ok3) {
    // The 3-D span stands; only the (u, v) halves are refined, against
    // their own checks.
    good = ag_bld_off_refine(c, depth + 1, &h[0], bs3, 1, &luv, 0) &&
           ag_bld_off_refine(c, depth + 1, &h[1], bs3, 1, &ruv, 0);
  } else if (good && !okuv) {
    good = ag_bld_off_refine(c, depth + 1, &h[0], &l3, 1, &luv, 0) &&
           ag_bld_off_refine(c, depth + 1, &h[1], &r3, 1, &ruv, 0);
  }
  if (good && !ok3) {
    good = join(&l3, &r3);
    if (good) {
      ag_db_bs(bs3);
      *bs3 = l3;
      l3 = nullptr;
    }
  }
  if (good && !okuv) {
    good = join(&luv, &ruv);
    if (good) {
      ag_db_bs(bsuv);
      *bsuv = luv;
      luv = nullptr;
    }
  }
  ag_db_bs(&l3), ag_db_bs(&r3), ag_db_bs(&luv), ag_db_bs(&ruv);
  return good ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Pieces, stretches and the run
 * ------------------------------------------------------------------------ */
static int ag_bld_off_piece(Ctx *c, const AG_ZERO_ROOT *a, const AG_ZERO_ROOT *b, int refine,
                     AG_SPLINE **bs3, AG_SPLINE **bsuv) {
  *bs3 = *bsuv = nullptr;
  Piece p;
  ag_v_copy(a->P, p.P0, 3), ag_v_copy(a->T, p.T0, 3);
  ag_v_copy(b->P, p.P1, 3), ag_v_copy(b->T, p.T1, 3);
  ag_v_copy(a->uv, p.uv0, 2), ag_v_copy(a->duv, p.d0, 2);
  ag_v_copy(b->uv, p.uv1, 2), ag_v_copy(b->duv, p.d1, 2);
  p.t0 = 0.0, p.tm = 0.5, p.t1 = 1.0;
  piece_link(&p);
  *bs3 = ag_bld_off_3d_first(c, &p);
  if (*bs3 && !*c->status) *bsuv = ag_bld_off_uv_first(c, &p);
  bool ok = *bs3 && *bsuv && !*c->status;
  // Only one (the cheapest) view of the shoulder: the halves' shoulders
  // in the refinement come from the (u, v) span.
  ok = ok && (!refine || ag_bld_off_refine(c, 0, &p, bs3, 0, bsuv, 0));
  if (!ok || *c->status) {
    ag_db_bs(bs3);
    ag_db_bs(bsuv);
    return 0;
  }
  ag_bs_changed(*bs3);
  return 1;
}

static int ag_bld_off_stretch(Ctx *c, AG_XSS_PSEG *pseg, int refine, AG_CURVE **crv3,
                       AG_CURVE **crvuv) {
  *crv3 = *crvuv = nullptr;
  AG_ZERO_ROOT *first = pseg->root0;
  if (!first) return 0;
  AG_ZERO_ROOT *r = first;
  do {
    AG_ZERO_ROOT *s = r->next;
    if (r->kind < 0 && s && s->kind >= 1 && s != first) {
      c->F = r->span;
      AG_SPLINE *b3 = nullptr, *buv = nullptr;
      if (c->F && ag_bld_off_piece(c, r, s, refine, &b3, &buv)) {
        if (!*crv3) *crv3 = ag_bld_crv(3);
        if (!*crvuv) *crvuv = ag_bld_crv(2);
        if (!*crv3 || !*crvuv) {
          ag_db_bs(&b3), ag_db_bs(&buv);
          break;
        }
        ag_crv_add_bs(*crv3, b3);
        ag_crv_add_bs(*crvuv, buv);
      }
      if (*c->status) break;
      r = s->next;
    } else {
      r = s;
    }
  } while (r && r != first);
  if (!*crv3 || !*crvuv || (*crv3)->nbs < 1) {
    ag_db_crv(crv3);
    ag_db_crv(crvuv);
    return 0;
  }
  AG_CURVE *both[2] = {*crv3, *crvuv};
  for (AG_CURVE *k : both) {
    ag_crv_count_bs(k);
    ag_crv_changed(k);
    ag_crv_join_pieces(0.0, k);
    ag_crv_set_form(k);
  }
  return 1;
}

int ag_bld_off_csegs(AG_XSS_HEADER *h, int refine, int *status) {
  if (!h->pseg0) return 0;
  Ctx c = {nullptr, h->srfB, h->ftol, status};
  int made = 0;
  AG_XSS_PSEG *p = h->pseg0;
  do {
    AG_CURVE *k3 = nullptr, *kuv = nullptr;
    if (ag_bld_off_stretch(&c, p, refine, &k3, &kuv)) {
      // The stretch's end ids are written as 0: no caller of the zero
      // sets reads them, and the roots are not vertices.
      AG_XSS_CSEG *cs = ag_bld_xss_cseg(h->cseg0, 0, 0, k3, kuv, nullptr, 0, 0, p->lhsA, p->rhsA,
                                        p->lhsB, p->rhsB);
      if (!cs) {
        ag_db_crv(&k3), ag_db_crv(&kuv);
        break;
      }
      if (!h->cseg0) h->cseg0 = cs;
      made++;
    }
    if (*status) break;
    p = p->next;
  } while (p && p != h->pseg0);
  return made;
}

void ag_bld_off(AG_XSS_HEADER *h, AG_ZERO_FN fn, void *data, int refine, int *status) {
  int local = 0;
  if (!status) status = &local;
  if (!h || !h->srfB || !fn) return;
  AG_SURFACE *given = h->srfB;
  AG_SURFACE *copy = ag_srf_zero_homog_copy(given, status);
  if (!copy) return;
  h->srfB = copy;
  AG_ZERO_FN_REC rec = {fn, data};
  h->zero_fn = &rec;
  ag_db_xss_psegs(&h->pseg0);
  ag_db_xss_csegs(&h->cseg0);
  ag_db_xss_refpts(&h->refpt0);
  ag_srf_zero_run(h, ag_bld_off_csegs, refine, status);
  h->zero_fn = nullptr;
  ag_db_srf(&copy);
  h->srfB = given;
}
