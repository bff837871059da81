/* ag_o_pob_fn.cpp: generic operations of parametric objects: point to
 * parameters, domain, point-on test, and the tangent-continuity test of a
 * whole curve or surface at its interior knots. */
#include "ag_o_fn.h"
#include "ag_work.h"

static const AG_POB_SLOTS *pob_slots(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_POB);
  return rec ? &rec->pob : nullptr;
}

int ag_pt_param(AG_OB *ob, const double *point, double *params) {
  const AG_POB_SLOTS *p = pob_slots(ob);
  if (!p || !p->pt_param || !point || !params) return -1;
  return p->pt_param(ob, point, params);
}

int ag_domain(AG_OB *ob, double *domain) {
  const AG_POB_SLOTS *p = pob_slots(ob);
  if (!p || !p->domain || !domain) return -1;
  return p->domain(ob, domain);
}

int ag_pt_on_ob(AG_OB *ob, const double *point, double tol, double *params) {
  const AG_POB_SLOTS *p = pob_slots(ob);
  if (!p || !p->pt_on || !point || !params) return -1;
  return p->pt_on(ob, point, tol, params);
}

/* ------------------------------------------------------------------------
 * Tangent continuity of a whole object
 * ------------------------------------------------------------------------ */

/* Knot counts up to this size stay on the stack. */
#define AG_G1_STACK_KNOTS 64

static int curve_is_g1(AG_OB *ob) {
  const int n = ag_nknots(ob);
  if (n < 0) return 0;
  AG_WORK<double, AG_G1_STACK_KNOTS> knots((size_t)n + 1);
  if (!knots.ok() || ag_knots(ob, knots.p) < 0) return 0;
  for (int i = 1; i < n; i++)
    if (!ag_crv_g1_at(ob, knots[i])) return 0;
  return 1;
}

/* The parameters at which a direction with n spans is tested: its
 * interior knots, or the middle of a lone span.  Returns their count. */
static int g1_values(const double *knots, int n, double *out) {
  if (n == 1) {
    out[0] = 0.5 * (knots[0] + knots[1]);
    return 1;
  }
  for (int i = 1; i < n; i++) out[i - 1] = knots[i];
  return n > 1 ? n - 1 : 0;
}

/* Whether the surface is C1 across the value t of a direction (along 1:
 * u): its knots there repeat fewer times than the degree (no knot there
 * at all counts as once).  A special evaluator's surface never is: its
 * net is only a carrier. */
static bool srf_c1_across(const AG_SURFACE *s, int along, double t) {
  if (!s || (s->prop && ag_srf_has_prop(s))) return false;
  int m = 0;
  for (const AG_SNODE *x = s->node0; x; x = along ? x->unext : x->vnext) {
    const double *k = along ? x->u : x->v;
    if (k && *k == t) m++;
  }
  return m < (along ? s->mu : s->mv);
}

static int surface_is_g1(AG_OB *ob) {
  if (ag_dim(ob) != 3) return 0;
  int nu = 0, nv = 0;
  if (ag_nknots2(ob, &nu, &nv) < 0 || nu < 0 || nv < 0) return 0;
  if (nu == 1 && nv == 1) return 1;
  AG_WORK<double, AG_G1_STACK_KNOTS> ku((size_t)nu + 1), kv((size_t)nv + 1);
  if (!ku.ok() || !kv.ok() || ag_knots2(ob, ku.p, kv.p) < 0) return 0;
  // The tested values overwrite the knots from the front, never ahead of
  // the knot being read.
  const int cu = g1_values(ku.p, nu, ku.p);
  const int cv = g1_values(kv.p, nv, kv.p);
  // Where a spline surface is C1 across both values, the four quadrants
  // give one normal wherever the partials span it: the first quadrant's
  // regular normal answers alone.
  const AG_SURFACE *srf = ob->rec == AG_ID_SURFACE ? static_cast<AG_SURFACE *>(ob) : nullptr;
  AG_WORK<char, AG_G1_STACK_KNOTS> c1v((size_t)cv + 1);
  if (!c1v.ok()) return 0;
  for (int j = 0; j < cv; j++) c1v[j] = srf_c1_across(srf, 0, kv.p[j]);
  for (int i = 0; i < cu; i++) {
    const bool c1u = srf_c1_across(srf, 1, ku.p[i]);
    for (int j = 0; j < cv; j++) {
      const double u = ku.p[i], v = kv.p[j];
      double n1[3], nq[3];
      const int r = ag_eval2_nrm(u, v, ob, 1, n1);
      if (r < 0) return 0;
      if (r == 0 && c1u && c1v[j]) continue;
      for (int q = 2; q <= 4; q++) {
        if (ag_eval2_nrm(u, v, ob, q, nq) < 0) return 0;
        if (ag_v_dot(n1, nq, 3) < ag_cos_ang_tol) return 0;
      }
    }
  }
  return 1;
}

int ag_ob_is_g1(AG_OB *ob) {
  if (!ob || ag_dim(ob) < 1) return 0;
  if (ag_is_a(ob->rec, AG_ID_POB1)) return curve_is_g1(ob);
  if (ag_is_a(ob->rec, AG_ID_POB2)) return surface_is_g1(ob);
  return 0;
}
