/* ag_crv_form.cpp: settling a curve's form from its pieces, its end
 * points, curves made from splines, lines and polylines, merging a
 * curve's pieces into one spline, the planarity of curves, and the
 * curve's point-to-parameter slot (asked of the merged spline). */
#include <math.h>

#include "af/af.h"
#include "ag_o_crv.h"
#include "ag_work.h"

/* Points up to this dimension stay on the stack. */
#define AG_FORM_STACK_DIM 16

/* ------------------------------------------------------------------------
 * Form and end points
 * ------------------------------------------------------------------------ */

void ag_crv_set_form(AG_CURVE *crv) {
  // Form 2 is settled elsewhere and kept as it is. The dimension limit matches the fixed arrays
  // below, so a curve of higher dimension leaves with its form untouched.
  if (!crv || crv->form == 2 || !crv->bs0 || crv->dim < 1 || crv->dim > AG_FORM_STACK_DIM)
    return;
  const int d = crv->dim;
  double lo[AG_FORM_STACK_DIM], hi[AG_FORM_STACK_DIM];
  // P and Q are squared tolerances, for points and for parameters, and are compared with squared
  // distances. They shrink with a small curve but never grow with a large one: a box diagonal of
  // 0.1 gives diag2 = 0.01 and P = 0.01 * AG_CRV_PT_TOL2, while a diagonal of 10 leaves P alone.
  double P = AG_CRV_PT_TOL2, Q = AG_CRV_T_TOL * AG_CRV_T_TOL;
  if (ag_box_get(crv, lo, hi) == 0) {
    const double diag2 = ag_v_dist2(lo, hi, d);
    if (diag2 < 1.0) P *= diag2;
  }
  double dom[2];
  if (ag_crv_domain(crv, dom) == 0) {
    const double L2 = (dom[1] - dom[0]) * (dom[1] - dom[0]);
    if (L2 < 1.0) Q *= L2;
  }
  // A curve of no extent would bring P or Q down to zero, and then rounding alone would count as a
  // gap.
  if (P < ag_mach_eps_sq) P = ag_mach_eps_sq;
  if (Q < ag_mach_eps_sq) Q = ag_mach_eps_sq;
  bool apart = false;
  AG_SPLINE *x = crv->bs0;
  double E[AG_FORM_STACK_DIM], S[AG_FORM_STACK_DIM];
  for (int i = 0; i < crv->nbs; i++, x = x->next) {
    ag_bs_set_form(x);
    if (crv->nbs == 1) break;
    // A piece that is closed by itself cannot be a link in a chain of several pieces.
    if (x->form != 0) apart = true;
    // The pieces form a ring, so the last one's next is bs0. That pair is no inner joint: its
    // parameters differ by the whole domain, and only its points are compared, after the loop.
    if (i == crv->nbs - 1) break;
    ag_bs_end_pt(x, 1, E);
    ag_bs_end_pt(x->next, 0, S);
    const double dk = ag_bs_t1(x) - ag_bs_t0(x->next);
    if (ag_v_dist2(E, S, d) > P || dk * dk > Q) apart = true;
  }
  if (apart) {
    // The form is -1 for pieces that do not make a chain, otherwise 1 when the ends meet and 0
    // when they do not.
    crv->form = -1;
  } else if (crv->nbs == 1) {
    crv->form = crv->bs0->form;
  } else {
    ag_bs_end_pt(crv->bs0->prev, 1, E);
    ag_bs_end_pt(crv->bs0, 0, S);
    crv->form = ag_v_dist2(E, S, d) <= P ? 1 : 0;
  }
}

void ag_crv_end_pt(AG_CURVE *crv, int end, double *P) {
  if (!crv || !crv->bs0 || !P) return;
  // The last piece is reached as bs0->prev, through the ring.
  AG_SPLINE *bs = end && crv->nbs > 1 ? crv->bs0->prev : crv->bs0;
  ag_bs_end_pt(bs, end, P);
}

/* ------------------------------------------------------------------------
 * Curves from splines, lines and polylines
 * ------------------------------------------------------------------------ */

/* The curve record for a curve of bs: in bs's curve slot when it has a
 * free one (the curve is then read with its spline in one sweep), else
 * its own. */
static AG_CURVE *record_for(AG_SPLINE *bs) {
  AG_CURVE *crv = ag_bs_curve_slot(bs);
  if (!crv) return ag_bld_crv(bs->dim);
  crv->dim = bs->dim;
  if (bs->dim >= 1 && !(crv->box = ag_bld_mmbox(bs->dim))) ag_crv_free_record(&crv);
  return crv;
}

AG_CURVE *ag_crv_from_bs(AG_SPLINE *bs) {
  if (!bs) return nullptr;
  AG_CURVE *crv = record_for(bs);
  if (!crv) return nullptr;
  // The piece has to be added first, because ag_crv_set_form returns at once for a curve without
  // pieces.
  ag_crv_add_bs(crv, bs);
  ag_crv_set_form(crv);
  return crv;
}

/* A curve holding bs, or null (bs deleted) when the curve cannot be made. */
static AG_CURVE *curve_of(AG_SPLINE *bs) {
  // Takes over bs whatever happens. A null from a failed builder passes straight through, so
  // callers can nest the builder's call without a test of their own.
  if (!bs) return nullptr;
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) ag_db_bs(&bs);
  return crv;
}

AG_CURVE *ag_crv_from_bs_copy(const AG_SPLINE *bs) {
  return bs ? curve_of(ag_bs_copy(bs, nullptr, nullptr)) : nullptr;
}

AG_CURVE *ag_line_crv(const double *P0, const double *P1, int dim) {
  return curve_of(ag_bld_line_bs(P0, P1, dim));
}

AG_CURVE *ag_line_crv_t(double t0, double t1, const double *P0, const double *P1, int dim) {
  if (!P0 || !P1 || ag_v_dist2(P0, P1, dim) <= AG_CRV_PT_TOL2) return nullptr;
  return curve_of(ag_bld_line_bs_t(t0, t1, P0, P1, dim));
}

AG_SPLINE *ag_bs_polyline(const AG_CP_LIST *list) {
  if (!list || list->n < 2 || !list->cp1 || list->dim < 1) return nullptr;
  const int d = list->dim;
  int count = 0;
  // count ends as the number of points really present, at most list->n, and sizes the spline from
  // here on.
  for (const AG_CPOINT *p = list->cp1; p && count < list->n; p = p->next, count++) {
    if (!p->P) return nullptr;
    if (count > 0 && ag_v_dist2(p->prev->P, p->P, d) <= AG_CRV_PT_TOL2) return nullptr;
  }
  if (count < 2) return nullptr;
  // Degree 1 with count - 1 spans gives one node per point: three points make two spans and three
  // nodes, so the copy loop below uses up nodes and points together.
  AG_SPLINE *bs = ag_bld_bs_kn(d, nullptr, nullptr, count == 2 ? AG_LINE : 0, 1, count - 1, 0, 0, 1);
  if (!bs) return nullptr;
  const AG_CPOINT *p = list->cp1;
  for (AG_CNODE *x = bs->node0; x; x = x->next, p = p->next) ag_v_copy(p->P, x->Pw, d);
  if (ag_bs_chord_knots(bs, list->cp1, 0) != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  ag_bs_set_form(bs);
  ag_bs_changed(bs);
  return bs;
}

AG_CURVE *ag_crv_polyline(const AG_CP_LIST *list) { return curve_of(ag_bs_polyline(list)); }

/* ------------------------------------------------------------------------
 * One spline from a curve
 * ------------------------------------------------------------------------ */

AG_SPLINE *ag_crv_to_bs(const AG_CURVE *crv) {
  double dom[2];
  if (!crv || !crv->bs0 || ag_crv_domain(crv, dom) != 0) return nullptr;
  // All the changes below are made on a copy, so crv keeps its pieces. The spline returned belongs
  // to the caller.
  AG_CURVE *copy = ag_crv_copy(crv, nullptr);
  if (!copy || !copy->bs0) {
    ag_db_crv(&copy);
    return nullptr;
  }
  int degree = 0, rational = 0;
  AG_SPLINE *x = copy->bs0;
  for (int i = 0; i < copy->nbs; i++, x = x->next) {
    if (x->m > degree) degree = x->m;
    if (x->rat) rational = 1;
  }
  x = copy->bs0;
  bool ok = true;
  for (int i = 0; i < copy->nbs && ok; i++, x = x->next) {
    // The degree goes up one step at a time: a line joined to a cubic passes through this loop
    // twice, 1 to 2 to 3. Each result is moved into x, so the walk along the ring can go on from
    // it.
    while (ok && x->m < degree) {
      AG_SPLINE *raised = ag_bs_raise_degree(x);
      ok = raised != nullptr;
      if (ok) ag_bs_take(x, &raised);
    }
    if (ok && rational) ok = ag_bs_make_rational(x) == 0;
  }
  if (!ok) {
    ag_db_crv(&copy);
    return nullptr;
  }
  ag_crv_join_pieces(dom[0], copy);
  AG_SPLINE *bs = copy->bs0;
  // The joined spline is detached before the copy is deleted, or it would be deleted with it.
  copy->bs0 = copy->bs = nullptr;
  copy->nbs = 0;
  ag_db_crv(&copy);
  bs->form = 0;
  ag_bs_set_form(bs);
  return bs;
}

/* ------------------------------------------------------------------------
 * Planarity
 * ------------------------------------------------------------------------ */

/* The control points of bs from node0 as three-dimensional points (z = 0
 * for a plane curve), with the weight multiplied in and appended when
 * rational; the count of points, 0 when the array cannot be had. */
static int work_points(const AG_SPLINE *bs, double **out) {
  const int d = bs->dim, w = bs->rat ? 4 : 3;
  int count = 0;
  for (const AG_CNODE *x = bs->node0; x; x = x->next) count++;
  *out = (double *)ag_mem_alloc(((size_t)count + 1) * w * sizeof(double));
  if (!*out) return 0;
  double *p = *out;
  for (const AG_CNODE *x = bs->node0; x; x = x->next, p += w) {
    const double wt = bs->rat ? x->Pw[d] : 1.0;
    // With rat equal to 1 the stored coordinates are not yet multiplied by the weight; with other
    // nonzero values they are taken as they stand. A plane point (2, 3) of weight 0.5 and rat 1
    // becomes 1, 1.5, 0, 0.5.
    const double f = bs->rat == 1 ? wt : 1.0;
    for (int c = 0; c < 3; c++) p[c] = c < d ? x->Pw[c] * f : 0.0;
    if (bs->rat) p[3] = wt;
  }
  return count;
}

int ag_crv_planar_tol(AG_CURVE *crv, double line_tol, double plane_tol, double *point,
                      double *normal) {
  if (point) ag_v_set_zero(point, 3);
  if (normal) ag_v_set_zero(normal, 3);
  if (!crv || (crv->dim != 2 && crv->dim != 3)) return -2;
  AG_SPLINE *bs = ag_crv_to_bs(crv);
  if (!bs) return -2;
  double *pts = nullptr;
  const int count = work_points(bs, &pts);
  const int rat = bs->rat ? 1 : 0, w = rat ? 4 : 3;
  // The points were copied out, so the merged spline can go before the tests.
  ag_ob_ring_delete(&bs);
  // The result is -2 for failure, -1 for a curve that is a line and so fixes no single plane, else
  // the plane test's 0 or 1. Only with 0 or 1 are point and normal filled; otherwise they stay
  // zero.
  int result = -2;
  if (count == 2) {
    result = -1;
  } else if (count > 2) {
    int line = 0;
    // The line test runs from the first control point to the last. On a closed curve these
    // coincide and give no direction, so it is skipped.
    if (!ag_crv_is_closed(crv))
      line = AF_PointsNearLine(3, rat, count, pts, pts, pts + (size_t)(count - 1) * w, line_tol,
                               nullptr);
    if (line == 1) {
      result = -1;
    } else if (line < 0) {
      result = -2;
    } else {
      double P[3], N[3];
      const int r = AF_PointsNearPlane(rat, count, pts, plane_tol, P, N);
      if (r == 0 || r == 1) {
        result = r;
        if (point) ag_v_copy(P, point, 3);
        if (normal) ag_v_copy(N, normal, 3);
      }
    }
  }
  ag_mem_free(&pts);
  return result;
}

int ag_crv_planar(AG_CURVE *crv, double *normal) {
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  return ag_crv_planar_tol(crv, tol, tol, nullptr, normal);
}

/* ------------------------------------------------------------------------
 * Point to parameter
 * ------------------------------------------------------------------------ */

int ag_crv_pt_param(AG_OB *ob, const double *point, double *t) {
  AG_CURVE *crv = Crv(ob);
  if (crv->nbs < 1 || !crv->bs0) return -1;
  // A single piece is asked directly, which saves the copy and merge below.
  if (crv->nbs == 1) return ag_pt_param(crv->bs0, point, t);
  AG_SPLINE *bs = ag_crv_to_bs(crv);
  if (!bs) return -1;
  const int r = ag_pt_param(bs, point, t);
  ag_ob_ring_delete(&bs);
  return r;
}
