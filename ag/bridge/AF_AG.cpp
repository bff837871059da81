/* AF_AG.cpp: in-house curves (AF_NURB) to kernel splines and back, control
 * points to a one-span Bezier spline, any kernel curve object to an
 * in-house curve, and sketched points to a cubic in-house curve through
 * the kernel's fitter.  Surfaces are in AF_AG_SRF.cpp. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "AF_AG_internal.h"

#define AF_AG_REPORT_NO_MEMORY(expr) AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, expr)

/* The form test of converted curves: knot and distance tolerances. */
static const double kFormKnotTol = 1e-10;
static const double kFormPointTol = 1e-6;

/* ------------------------------------------------------------------------
 * In-house curve to kernel spline
 * ------------------------------------------------------------------------ */

/* Copies count control points of w doubles into the nodes from nd on. */
static void copy_points_in(AG_CNODE *nd, const double *cv, int count, int w) {
  for (int i = 0; i < count; i++, nd = nd->next, cv += w) memcpy(nd->Pw, cv, (size_t)w * sizeof(double));
}

/* A spline just filled with homogeneous points (rat -1) or polynomial
 * ones: weights made positive when the first is negative (the same
 * curve), the points stored non-homogeneous (rat 1); the box refreshed. */
static void settle_points(AG_SPLINE *bs) {
  if (!bs->rat) {
    ag_bs_changed(bs);
    return;
  }
  const int w = bs->dim + 1;
  if (bs->node0->Pw[bs->dim] < 0.0) {
    AG_CNODE *nd = bs->node0;
    for (int i = 0; i < bs->m + bs->n; i++, nd = nd->next)
      for (int c = 0; c < w; c++) nd->Pw[c] = -nd->Pw[c];
  }
  ag_bs_to_nonhomog(bs);
}

/* Lowers every interior knot whose multiplicity exceeds the degree to the
 * degree, without a deviation test; a removal that fails leaves its knot. */
static void lower_multiplicities(AG_SPLINE *bs) {
  AG_CNODE *nd = bs->node0->next;
  while (nd) {
    AG_CNODE *last = nd;
    while (last->next && last->next->t == nd->t) last = last->next;
    if (!last->next) break;  // the run that reaches the last node
    int excess = ag_kn_count(nd) - bs->m;
    if (excess > 0) {
      bs->node = nd;
      while (excess-- > 0 && ag_kn_remove(bs, 0.0, 2) == 1) {
      }
      // A removal frees the run's first node; the cursor stays in the run.
      last = bs->node;
      while (last->next && last->next->t == last->t) last = last->next;
    }
    nd = last->next;
  }
}

/* ctype of a converted spline: a polynomial one-span line, one Bezier
 * span, or nothing special. */
static int converted_ctype(const AG_SPLINE *bs) {
  if (!bs->rat && bs->m == 1 && bs->n == 1) return AG_LINE;
  return ag_bs_is_bez(bs) ? AG_BEZIER : 0;
}

int AF_ConvertNurbToAG_SPLINE(const AF_NURB *pNurb, AG_SPLINE **bs_addr) {
  AF_AG_CHECK(!(!bs_addr));
  *bs_addr = nullptr;
  AF_AG_CHECK(pNurb&&pNurb->knot&&pNurb->cv&&pNurb->dim>0 &&pNurb->is_rat>=0&&pNurb->is_rat<=1&&pNurb->order>=2&&pNurb->cv_count>=pNurb->order);
  const int m = pNurb->order - 1, n = pNurb->cv_count - pNurb->order + 1;
  AG_SPLINE *bs = ag_bld_bs(pNurb->dim, nullptr, nullptr, 0, m, n, pNurb->is_rat ? -1 : 0, 0);
  if (!bs) {
    AF_AG_REPORT_NO_MEMORY(bs);
    return AF_OUT_OF_MEMORY;
  }
  const int rc = AF_AG_ShareKnots(
      ag_bs_first_node(bs), pNurb->knot, 2 * m + n - 1, [](AG_CNODE *x) { return x->next; },
      [](AG_CNODE *x) -> double *& { return x->t; });
  if (rc != 0) {
    ag_db_bs(&bs);
    return rc;
  }
  copy_points_in(bs->node0, pNurb->cv, pNurb->cv_count, pNurb->dim + pNurb->is_rat);
  settle_points(bs);
  lower_multiplicities(bs);
  bs->form = ag_crv_form(bs, kFormKnotTol, kFormPointTol);
  bs->ctype = converted_ctype(bs);
  bs->node = bs->node0;
  *bs_addr = bs;
  return 0;
}

int AF_ConvertBezierToAG_SPLINE(int dim, int is_rat, int cv_count, const double *cv,
                                AG_SPLINE **bs_addr) {
  if (dim < 1 || cv_count < 2 || !cv || !bs_addr) return -1;
  *bs_addr = nullptr;
  const int m = cv_count - 1;
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, 0, m, 1, is_rat ? -1 : 0, 0);
  double *t0 = static_cast<double *>(ag_mem_alloc(sizeof(double)));
  double *t1 = t0 ? static_cast<double *>(ag_mem_alloc(sizeof(double))) : nullptr;
  if (!bs || !t1) {
    ag_mem_free(&t0);
    ag_mem_free(&t1);
    ag_db_bs(&bs);
    AF_AG_REPORT_NO_MEMORY(bs);
    return AF_OUT_OF_MEMORY;
  }
  *t0 = 0.0;
  *t1 = 1.0;
  for (AG_CNODE *nd = bs->node0; nd; nd = nd->prev) nd->t = t0;
  for (AG_CNODE *nd = bs->noden; nd; nd = nd->next) nd->t = t1;
  copy_points_in(bs->node0, cv, cv_count, dim + (is_rat ? 1 : 0));
  settle_points(bs);
  bs->form = ag_crv_form(bs, kFormKnotTol, kFormPointTol);
  bs->node = bs->node0;
  *bs_addr = bs;
  return 0;
}

/* ------------------------------------------------------------------------
 * Kernel spline to in-house curve
 * ------------------------------------------------------------------------ */

bool AF_AG_OneSpanKnots(int type, int m, double t0, double t1, double *K) {
  const bool unit = type == AG_POWER01 || type == AG_BEZIER01;
  if (!unit && type != AG_POWER && type != AG_BEZIER) return false;
  for (int i = 0; i < m; i++) {
    K[i] = unit ? 0.0 : t0;
    K[m + i] = unit ? 1.0 : t1;
  }
  return true;
}

/* The number of knots 2m + n - 1 of a spline, or 0 when it would not fit
 * an int. */
static int knot_count(const AG_SPLINE *bs) {
  const long long count = 2LL * bs->m + bs->n - 1;
  return count > INT_MAX ? 0 : (int)count;
}

int AF_CopyAG_SPLINEKnots(const AG_SPLINE *bs, double **knot) {
  if (!knot) return 0;
  *knot = nullptr;
  if (!bs || bs->m < 1 || bs->n < 1 || !bs->node0 || !bs->noden || !bs->node0->t ||
      !bs->noden->t)
    return 0;
  const int m = bs->m, count = knot_count(bs);
  if (count < 1) return 0;
  double *K = static_cast<double *>(malloc((size_t)count * sizeof(double)));
  if (!K) {
    AF_AG_REPORT_NO_MEMORY(K);
    return 0;
  }
  if (bs->n != 1 || !AF_AG_OneSpanKnots(bs->ctype, m, *bs->node0->t, *bs->noden->t, K)) {
    const AG_CNODE *nd = bs->node0;
    for (int i = 1; i < m && nd; i++) nd = nd->prev;
    if (!AF_AG_CopyKnotWalk(
            nd, count, [](const AG_CNODE *x) { return x->next; },
            [](const AG_CNODE *x) { return x->t; }, K)) {
      free(K);
      return 0;
    }
  }
  *knot = K;
  return count;
}

int AF_CopyAG_SPLINECVs(const AG_SPLINE *bs, double **cv) {
  if (!cv) return 0;
  *cv = nullptr;
  if (!bs || bs->m < 1 || bs->n < 1 || bs->dim < 1 || !bs->node0) return 0;
  const long long count = (long long)bs->m + bs->n;
  const int dim = bs->dim, w = dim + (bs->rat ? 1 : 0);
  if (count * w > INT_MAX) return 0;
  double *P = static_cast<double *>(malloc((size_t)(count * w) * sizeof(double)));
  if (!P) {
    AF_AG_REPORT_NO_MEMORY(P);
    return 0;
  }
  const AG_CNODE *nd = bs->node0;
  for (long long i = 0; i < count; i++, nd = nd->next) {
    if (!nd || !nd->Pw) {
      free(P);
      return 0;
    }
    double *dst = P + i * w;
    memcpy(dst, nd->Pw, (size_t)w * sizeof(double));
    if (bs->rat == 1)
      for (int c = 0; c < dim; c++) dst[c] *= dst[dim];
  }
  *cv = P;
  return (int)count;
}

int AF_ConvertAG_SPLINEToNurb(const AG_SPLINE *bs, AF_NURB *pNurb) {
  AF_AG_CHECK(!(!pNurb));
  memset(pNurb, 0, sizeof *pNurb);
  AF_AG_CHECK(!(!bs));
  AF_AG_CHECK(!(bs->m < 1 || bs->n < 1 || bs->dim < 1));
  double *knot = nullptr, *cv = nullptr;
  if (AF_CopyAG_SPLINEKnots(bs, &knot) != knot_count(bs)) {
    free(knot);
    return -2;
  }
  if (AF_CopyAG_SPLINECVs(bs, &cv) != bs->m + bs->n) {
    free(cv);
    free(knot);
    return -3;
  }
  AF_InitNurb(bs->dim, bs->rat ? 1 : 0, bs->m + 1, bs->m + bs->n, cv, knot, pNurb);
  return 0;
}

/* AF_ConvertAG_ObjectToNurb with result checking already off. */
static int object_to_nurb(AG_OB *ob, AF_NURB *pNurb) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
      return AF_ConvertAG_SPLINEToNurb(static_cast<AG_SPLINE *>(ob), pNurb);
    case AG_ID_TEDGE: {
      const AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      AG_CURVE *edge = ag_te_edge(te);
      if (!edge) return AF_ILLEGAL_INPUT;
      const int rc = object_to_nurb(edge, pNurb);
      if (rc == 0 && te->revedge > 0) AF_ReverseNurb(pNurb);
      return rc;
    }
    case AG_ID_CURVE:
    case AG_ID_BOUNDARY: {
      if (ag_ob_count(ob) == 1) return object_to_nurb(ag_ob_get(ob, 0), pNurb);
      AG_SPLINE *bs = nullptr;
      if (ag_ob_to_bs(ob, &bs) != 0 || !bs) return AF_ILLEGAL_INPUT;
      const int rc = AF_ConvertAG_SPLINEToNurb(bs, pNurb);
      ag_db_bs(&bs);
      return rc;
    }
    default:
      return AF_ILLEGAL_INPUT;
  }
}

int AF_ConvertAG_ObjectToNurb(AG_OB *ob, AF_NURB *pNurb) {
  AF_AG_CHECK(!(!pNurb));
  memset(pNurb, 0, sizeof *pNurb);
  AF_AG_CHECK(!(!ob));
  const int checking = ag_check_enabled();
  if (checking) ag_check_off();
  const int rc = object_to_nurb(ob, pNurb);
  if (checking) ag_check_on();
  return rc;
}

/* ------------------------------------------------------------------------
 * Sketched points to a cubic
 * ------------------------------------------------------------------------ */

/* The straight order-2 curve from P to Q over [0, |PQ|]. */
static int straight_nurb(int dim, const double *points, AF_NURB *result) {
  double *cv = static_cast<double *>(malloc(2 * (size_t)dim * sizeof(double)));
  double *knot = static_cast<double *>(malloc(2 * sizeof(double)));
  if (!cv || !knot) {
    free(cv);
    free(knot);
    AF_AG_REPORT_NO_MEMORY(cv);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(cv, points, 2 * (size_t)dim * sizeof(double));
  knot[0] = 0.0;
  knot[1] = AF_Distance(dim, points, points + dim);
  AF_InitNurb(dim, 0, 2, 2, cv, knot, result);
  return 0;
}

/* The in-house knot spacing (0 uniform, 1 chord, 2 square roots) as the
 * kernel's knot option (1 uniform, 0 chord, 2 square roots). */
static int kernel_spacing(int knot_spacing) {
  switch (knot_spacing) {
    case 1:
      return 0;
    case 2:
      return 2;
    default:
      return 1;
  }
}

/* The kernel cubic through the points, converted into result. */
static int fitted_nurb(int dim, int point_count, const double *points, double tolerance,
                       int is_closed, const double *start_tangent, const double *end_tangent,
                       int knot_spacing, AF_NURB *result) {
  AG_CP_LIST *cpl = nullptr;
  if (ag_con_cp_list(dim, point_count, points, &cpl) != 0) return -1;
  if (is_closed && ag_cpl_add(cpl, cpl->cp1->P, dim) != 0) {
    ag_db_cpl(&cpl);
    return -1;
  }
  // The fitter normalises the tangents it is given: it gets copies.
  double *tangents = static_cast<double *>(malloc(2 * (size_t)dim * sizeof(double)));
  if (!tangents) {
    ag_db_cpl(&cpl);
    AF_AG_REPORT_NO_MEMORY(tangents);
    return AF_OUT_OF_MEMORY;
  }
  double *T0 = start_tangent ? tangents : nullptr, *T1 = end_tangent ? tangents + dim : nullptr;
  if (T0) memcpy(T0, start_tangent, (size_t)dim * sizeof(double));
  if (T1) memcpy(T1, end_tangent, (size_t)dim * sizeof(double));
  const int spacing = kernel_spacing(knot_spacing);
  int status = 0;
  AG_SPLINE *bs = is_closed && !T1
                      ? ag_crv_cub_tan(cpl, tolerance, spacing, &status)
                      : ag_crv_cub_pts(cpl, tolerance, T0, T0 ? 2 : 1, T1, T1 ? 2 : 1, spacing,
                                       &status);
  free(tangents);
  ag_db_cpl(&cpl);
  if (!bs) return -1;
  const int rc = AF_ConvertAG_SPLINEToNurb(bs, result);
  ag_db_bs(&bs);
  return rc;
}

int AF_ConvertPolylineToNurb(int dim, int point_count, const double *points, double tolerance,
                             int is_closed, const double *start_tangent,
                             const double *end_tangent, int knot_spacing,
                             AF_NURB **nurb_addr) {
  AF_AG_CHECK(!(!nurb_addr));
  *nurb_addr = nullptr;
  AF_AG_CHECK(!(point_count < 2));
  AF_AG_CHECK(!(is_closed && point_count == 2));
  if (dim < 1 || !points) return -1;
  AF_NURB *result = static_cast<AF_NURB *>(calloc(1, sizeof(AF_NURB)));
  if (!result) {
    AF_AG_REPORT_NO_MEMORY(result);
    return AF_OUT_OF_MEMORY;
  }
  const int rc = point_count == 2 && !is_closed && !start_tangent && !end_tangent
                     ? straight_nurb(dim, points, result)
                     : fitted_nurb(dim, point_count, points, tolerance, is_closed,
                                   start_tangent, end_tangent, knot_spacing, result);
  if (rc != 0) {
    free(result);
    return rc;
  }
  *nurb_addr = result;
  return 0;
}
