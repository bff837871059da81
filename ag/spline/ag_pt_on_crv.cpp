/* ag_pt_on_crv.cpp: whether a point lies on a spline or a composite curve
 * within a tolerance: span by span with the nearer end and the nearest
 * perpendicular foot (the hit record), and the parameter test by span
 * degree (lines, conics, general spans) that the profile inversion of
 * surfaces of revolution uses. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

/* Every test works at this tolerance at least. */
const double kMinTol = AG_SRF_TYPE_TOL;

/* Euclidean control point (3 doubles, zero padded) and its weight. */
void euclid(const AG_SPLINE *bs, const double *Pw, double *X, double *w) {
  // Unused coordinates stay zero, so callers can take 3D differences and dot products of planar
  // points.
  ag_v_set3(X, 0.0, 0.0, 0.0);
  const int d = bs->dim < 3 ? bs->dim : 3;
  *w = bs->rat ? Pw[bs->dim] : 1.0;
  // Only rat == -1 stores coordinates already multiplied by the weight: (6, 4) with weight 2 gives
  // (3, 2). A zero weight would divide by zero, so those coordinates are passed on as stored.
  for (int i = 0; i < d; i++) X[i] = (bs->rat == -1 && *w != 0.0) ? Pw[i] / *w : Pw[i];
}

/* Keeps in best the nearer of its end (foot) and h's. */
void merge_hit(const AG_PT_CRV_HIT &h, bool *have_end, AG_PT_CRV_HIT *best) {
  // end_d carries no meaning until a first end has been merged, so have_end, not the value itself,
  // decides whether there is something to compare with.
  if (!*have_end || h.end_d < best->end_d) {
    best->end_t = h.end_t;
    ag_v_copy(h.end_P, best->end_P, 3);
    best->end_d = h.end_d;
    best->end_found = h.end_found;
    *have_end = true;
  }
  if (h.foot_found && (!best->foot_found || h.foot_d < best->foot_d)) {
    best->foot_found = 1;
    best->foot_t = h.foot_t;
    ag_v_copy(h.foot_P, best->foot_P, 3);
    best->foot_d = h.foot_d;
  }
}

// A missing box, or an inverted one (min above max), cannot rule anything out and counts as near,
// so the caller goes on to the exact tests.
bool box_near(const AG_MMBOX *box, const double *P, double tol2, int dim) {
  return !box || box->min[0] > box->max[0] || ag_box_pt_near(box, P, tol2, dim);
}

}  // namespace

/* ------------------------------------------------------------------------
 * Point on a spline with the hit record
 * ------------------------------------------------------------------------ */

int ag_bs_span_box_near(const AG_SPLINE *bs, const double *P, double tol2) {
  // Tests the span that starts at bs->node, so the caller must set that cursor first. With
  // positive weights the span lies in the hull of its m + 1 control points, so a point farther
  // than the tolerance from their box cannot be on it. Missing nodes give 0, "not near".
  if (!bs || !bs->node) return 0;
  const int d = bs->dim < 3 ? bs->dim : 3;
  double lo[3], hi[3];
  const AG_CNODE *c = bs->node;
  for (int i = 0; i <= bs->m; i++, c = c->next) {
    if (!c || !c->Pw) return 0;
    double X[3], w;
    euclid(bs, c->Pw, X, &w);
    for (int k = 0; k < d; k++) {
      lo[k] = i ? fmin(lo[k], X[k]) : X[k];
      hi[k] = i ? fmax(hi[k], X[k]) : X[k];
    }
  }
  double d2 = 0.0;
  for (int k = 0; k < d; k++) {
    // Distance outside the box along one axis, zero inside: for the range 0 to 2, a coordinate of
    // 5 gives 3 and adds 9 to d2.
    const double e = P[k] < lo[k] ? lo[k] - P[k] : (P[k] > hi[k] ? P[k] - hi[k] : 0.0);
    d2 += e * e;
  }
  return d2 <= tol2;
}

// Returns 1 when either the foot or the nearer end is strictly within the tolerance. The
// foot_found flag alone doesn't mean a match, since the foot may be farther away than tol.
int ag_pt_crv_ep(const double *P, AG_SPLINE *bez, double tol, AG_PT_CRV_HIT *hit) {
  if (!P || !bez || !hit) return 0;
  if (tol < kMinTol) tol = kMinTol;
  ag_xcc_pt_near(P, bez, hit);
  hit->end_found = hit->end_d < tol;
  if (hit->foot_found && hit->foot_d < tol) return 1;
  return hit->end_found;
}

// Visits every span near P instead of stopping at the first match, so that hit ends up with the
// nearest end and foot among them. A result of 0 can still come with a filled record.
int ag_pt_on_bs_spans(const double *P, AG_SPLINE *bs, double tol, AG_PT_CRV_HIT *hit,
                      int *status) {
  if (status) *status = 0;
  if (!P || !bs || !hit || !bs->node0 || !bs->noden) return 0;
  memset(hit, 0, sizeof(*hit));
  if (tol < kMinTol) tol = kMinTol;
  const double tol2 = tol * tol;
  const int dim = bs->dim < 3 ? bs->dim : 3;
  if (!box_near(ag_bs_box(bs), P, tol2, dim)) return 0;
  AG_CNODE *cursor = bs->node;
  bool have_end = false;
  int result = 0;
  for (AG_CNODE *x = bs->node0; x != bs->noden; x = x->next) {
    // Nodes of a repeated knot share one t pointer, so equal pointers mark a span of zero length.
    if (x->t == x->next->t) continue;
    // The box test reads its span from bs->node, hence the move of the cursor here and its
    // restoration after the loop.
    bs->node = x;
    if (!ag_bs_span_box_near(bs, P, tol2)) continue;
    AG_SPLINE *bez = ag_bs_bez_span(bs, nullptr);
    if (!bez) continue;
    bez->node = bez->node0;
    // The Bezier points hug the curve more closely than the spline's own control points, so this
    // second box turns away more spans before the costly search.
    if (ag_bs_span_box_near(bez, P, tol2)) {
      AG_PT_CRV_HIT h;
      if (ag_pt_crv_ep(P, bez, tol, &h)) result = 1;
      merge_hit(h, &have_end, hit);
    }
    ag_ret_bez(&bez);
  }
  bs->node = cursor;
  // The cleared record has end_d = 0, which would pass as a match if no span had been examined;
  // have_end prevents that.
  hit->end_found = have_end && hit->end_d < tol;
  return result;
}

// Stops at the first spline that holds P. Each spline tried clears hit again, so the record
// describes a single spline, not the nearest over the whole curve. The optional t is a hint that
// only changes which spline goes first.
int ag_pt_on_bnd(const double *P, AG_CURVE *crv, const double *t, double tol,
                 AG_PT_CRV_HIT *hit, int *status) {
  if (status) *status = 0;
  if (!P || !crv || !crv->bs0 || !hit) return 0;
  const double tol1 = tol < kMinTol ? kMinTol : tol;
  if (!box_near(crv->box, P, tol1 * tol1, crv->dim < 3 ? crv->dim : 3)) return 0;
  AG_SPLINE *first = nullptr;
  if (t) {
    // The search gets a copy, so the caller's parameter stays as it was.
    double tt = *t;
    if (ag_crv_locate_t(crv, &tt) >= 0 && crv->bs) {
      first = crv->bs;
      int st = 0;
      if (ag_pt_on_bs_spans(P, first, tol, hit, &st)) return 1;
      if (st) return status ? (*status = st, 0) : 0;
    }
  }
  AG_SPLINE *bs = crv->bs0;
  do {
    if (bs != first) {
      int st = 0;
      if (ag_pt_on_bs_spans(P, bs, tol, hit, &st)) return 1;
      if (st) return status ? (*status = st, 0) : 0;
    }
    bs = bs->next;
  } while (bs && bs != crv->bs0);
  return 0;
}

/* ------------------------------------------------------------------------
 * Parameter of a point on a spline, by span degree
 * ------------------------------------------------------------------------ */

int ag_pt_on_bez_lin(AG_SPLINE *bez, const double *P, double *t, double tol) {
  // Inverts the line by the ratio of distances, then lets the evaluated point decide.
  if (!bez || bez->m != 1) return 0;
  double P0[3], P1[3], w0, w1;
  euclid(bez, bez->node0->Pw, P0, &w0);
  euclid(bez, bez->node0->next->Pw, P1, &w1);
  const int d = bez->dim < 3 ? bez->dim : 3;
  const double L2 = ag_v_dist2(P1, P0, d);
  // Coincident ends would make the ratio below divide by zero.
  if (L2 == 0.0) return 0;
  const double r = sqrt(ag_v_dist2(P, P0, d) / L2);
  // Weights make the parameter run unevenly along the line, and this undoes it: with w0 = 1, w1 =
  // 3 and r = 0.75, s = 0.75 / (0.75 + 0.75) = 0.5.
  double s = bez->rat ? w0 * r / ((1.0 - r) * w1 + r * w0) : r;
  s = ag_clamp(s, 0.0, 1.0);
  const double t0 = *bez->node0->t, t1 = *bez->noden->t;
  const double x = (1.0 - s) * t0 + s * t1;
  double X[3] = {0, 0, 0};
  ag_eval_crv_pt(x, bez, X);
  // r has no direction and ignores any offset from the line, so only this distance check
  // establishes that P is on it.
  if (ag_v_dist2(X, P, d) >= tol * tol) return 0;
  *t = x;
  return 1;
}

// If P is on the curve, its parameter is a root of (P - S(t)) . D, with D the chord between the
// ends. The converse fails, so each root is checked by distance. Takes the squared tolerance,
// unlike the line and conic tests. The degree limit keeps f and roots within their arrays.
int ag_pt_on_bez_gen(AG_SPLINE *bez, const double *P, double *t, double tol2) {
  if (!bez || bez->m < 1 || bez->m > AG_XCC_MAX_DEGREE) return 0;
  const int m = bez->m, d = bez->dim < 3 ? bez->dim : 3;
  double E0[3], E1[3], D[3], w;
  AG_CNODE *last = bez->node0;
  for (int i = 0; i < m; i++) last = last->next;
  euclid(bez, bez->node0->Pw, E0, &w);
  euclid(bez, last->Pw, E1, &w);
  ag_v_sub(E1, E0, D, 3);
  // Bernstein coefficients of W(t) (P - S(t)) . D.
  double f[AG_XCC_MAX_DEGREE + 1];
  const AG_CNODE *c = bez->node0;
  for (int i = 0; i <= m; i++, c = c->next) {
    double X[3];
    euclid(bez, c->Pw, X, &w);
    // On a unit-weight line from 0 to 4 with P at 1, D is 4 and the coefficients are 4 and -12,
    // giving a root a quarter of the way along.
    f[i] = ag_v_dot_diff(P, X, D, d) * w;
  }
  const double t0 = *bez->node0->t, t1 = *bez->noden->t;
  double roots[AG_XCC_MAX_DEGREE + 2];
  const int n = ag_fn_roots(f, m, t0, 0, t1, 0, roots);
  for (int i = 0; i < n; i++) {
    double X[3] = {0, 0, 0};
    ag_eval_crv_pt(roots[i], bez, X);
    if (ag_v_dist2(X, P, d) < tol2) {
      *t = roots[i];
      return 1;
    }
  }
  return 0;
}

// Solves for P in barycentric coordinates of the control triangle: alpha belongs to the start
// point, beta to the end point and gamma to the middle one. A caller may keep rec between calls to
// reuse the properties of the same span.
int ag_pt_on_bez_conic(AG_SPLINE *bez, AG_CONIC_DATA *rec, const double *P, double *t,
                       double tol, int *status) {
  if (!bez || bez->m != 2) {
    if (status) *status = 1;
    return 0;
  }
  if (status) *status = 0;
  AG_CONIC_DATA local;
  if (!rec) {
    memset(&local, 0, sizeof(local));
    rec = &local;
  }
  if (rec->spline != bez || rec->node != bez->node) ag_conic_props(bez, rec);
  const double G = rec->det;
  // A flat or degenerate triangle makes the division by G unreliable, so the root search takes
  // over.
  if (rec->kind == 0 || !(fabs(G) > ag_mach_eps_sqrt * rec->aa * rec->bb) ||
      !(fabs(G) > ag_mach_eps10))
    return ag_pt_on_bez_gen(bez, P, t, tol * tol);
  const int d = bez->dim < 3 ? bez->dim : 3;
  double R[3] = {0, 0, 0};
  ag_v_sub(P, rec->P1, R, d);
  if (d == 3 && fabs(ag_v_dot(R, rec->normal, 3)) > tol) return 0;
  const double a1 = ag_v_dot(R, rec->b, 3), a2 = ag_v_dot(R, rec->a, 3);
  double alpha = (a1 * rec->ab - a2 * rec->bb) / G;
  double beta = (a2 * rec->ab - a1 * rec->aa) / G;
  // Rounding can push a point on the triangle's edge slightly negative; without this it would be
  // rejected below, and the square roots need values of at least zero.
  if (alpha > -ag_mach_eps10 && alpha < 0.0) alpha = 0.0;
  if (beta > -ag_mach_eps10 && beta < 0.0) beta = 0.0;
  double gamma = 1.0 - alpha - beta;
  if (gamma > -ag_mach_eps10 && gamma < 0.0) gamma = 0.0;
  if (alpha < 0.0 || beta < 0.0 || gamma < 0.0) return 0;
  if (fabs(alpha * beta - rec->k * gamma * gamma) > tol) return 0;
  double s;
  // Both branches are the same formula written from opposite ends. With unit weights and alpha =
  // beta = 0.25, either gives 0.5.
  if (alpha < 0.5)
    s = alpha == 0.0 ? 1.0
                     : 1.0 - sqrt(alpha * rec->w2) / (sqrt(beta * rec->w0) + sqrt(alpha * rec->w2));
  else
    s = beta == 0.0 ? 0.0 : sqrt(beta * rec->w0) / (sqrt(alpha * rec->w2) + sqrt(beta * rec->w0));
  double x = rec->t0 + s * (rec->t1 - rec->t0);
  if (fabs(x - rec->t0) < ag_zero_10) x = rec->t0;
  if (fabs(x - rec->t1) < ag_zero_10) x = rec->t1;
  *t = x;
  return 1;
}

// Returns the first parameter found in span order, testing span ends before the interior.
int ag_pt_on_bs_t(AG_SPLINE *bs, const double *P, double *t, double tol, int *status) {
  if (status) *status = 0;
  if (!bs || !P || !t || !bs->node0 || !bs->noden) return 0;
  const double tol2 = tol * tol;
  const int d = bs->dim < 3 ? bs->dim : 3;
  if (!box_near(ag_bs_box(bs), P, tol2, d)) return 0;
  AG_CNODE *cursor = bs->node;
  double X[3] = {0, 0, 0}, w;
  euclid(bs, bs->node0->Pw, X, &w);
  int found = 0;
  if (ag_v_dist2(X, P, d) <= tol2) {
    *t = *bs->node0->t;
    found = 1;
  }
  for (AG_CNODE *x = bs->node0; !found && x != bs->noden; x = x->next) {
    if (x->t == x->next->t) continue;
    bs->node = x;
    if (!ag_bs_span_box_near(bs, P, tol2)) continue;
    AG_SPLINE *bez = ag_bs_bez_span(bs, nullptr);
    if (!bez) continue;
    bez->node = bez->node0;
    AG_CNODE *last = bez->node0;
    for (int i = 0; i < bez->m; i++) last = last->next;
    double E[3];
    euclid(bez, last->Pw, E, &w);
    // A match at a joint yields the knot value itself and needs no solver. The last control point
    // is reached by counting m nodes, because noden marks the end knot.
    if (ag_v_dist2(E, P, d) <= tol2) {
      *t = *x->next->t;
      found = 1;
    } else if (ag_bs_span_box_near(bez, P, tol2)) {
      if (bez->m == 1)
        found = ag_pt_on_bez_lin(bez, P, t, tol);
      else if (bez->m == 2)
        found = ag_pt_on_bez_conic(bez, nullptr, P, t, tol, status);
      else
        found = ag_pt_on_bez_gen(bez, P, t, tol2);
    }
    ag_ret_bez(&bez);
  }
  // The loop ends through found rather than a return, so that the Bezier span is handed back and
  // the cursor restored on success too.
  bs->node = cursor;
  return found;
}
