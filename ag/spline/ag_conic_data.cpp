/* ag_conic_data.cpp: conic spans: the classification of a quadratic span
 * (degenerate, parabola, circle, ellipse, hyperbola) into a record that
 * later questions about the same span reuse, the centre, radius and
 * normal of a circular span, and the chord and sagitta of a one-span
 * arc. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

/* Tolerance of the classification. */
const double kConicTol = 1e-12;

}  // namespace

/* Euclidean point and weight of a control point in the spline's storage
 * into X (3 doubles, zero padded) and *w. */
static void euclid(const AG_SPLINE *bs, const double *Pw, double *X, double *w) {
  ag_v_set3(X, 0.0, 0.0, 0.0);
  *w = bs->rat ? Pw[bs->dim] : 1.0;
  // With rat negative the stored coordinates are divided by the weight; a zero weight leaves them
  // undivided.
  if (bs->rat < 0 && *w != 0.0)
    ag_v_scale(1.0 / *w, Pw, X, bs->dim);
  else
    ag_v_copy(Pw, X, bs->dim);
}

// Returns the kind, or 0 for unusable input and collinear legs. A degree 1 spline returns 1 before
// rec is looked at, so rec stays unfilled there.
int ag_conic_props(AG_SPLINE *bs, AG_CONIC_DATA *rec) {
  if (!bs) return 0;
  if (bs->m == 1) return 1;
  if (bs->m != 2 || !rec || bs->dim < 1 || bs->dim > 3) return 0;
  AG_CNODE *node = bs->n == 1 ? bs->node0 : bs->node;
  if (!node || !node->next || !node->next->next) return 0;
  // The span is taken at bs->node, so the cursor is moved for this call and put back before the
  // null check; a failed call leaves it unchanged too.
  AG_CNODE *cursor = bs->node;
  bs->node = node;
  AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
  bs->node = cursor;
  if (!B) return 0;
  memset(rec, 0, sizeof(*rec));
  rec->dim = bs->dim;
  rec->spline = bs;
  rec->node = cursor;
  rec->t0 = *B->node0->t;
  rec->t1 = *B->noden->t;
  AG_CNODE *x = B->node0;
  double *P[3] = {rec->P0, rec->P1, rec->P2}, *w[3] = {&rec->w0, &rec->w1, &rec->w2};
  double E[3][3];
  for (int i = 0; i < 3; i++, x = x->next) {
    euclid(B, x->Pw, E[i], w[i]);
    ag_v_copy(E[i], P[i], bs->dim);
    if (bs->rat) P[i][bs->dim] = *w[i];
  }
  ag_ret_bez(&B);
  ag_v_sub(E[0], E[1], rec->a, 3);
  ag_v_sub(E[2], E[1], rec->b, 3);
  rec->aa = ag_v_dot(rec->a, rec->a, 3);
  rec->ab = ag_v_dot(rec->a, rec->b, 3);
  rec->bb = ag_v_dot(rec->b, rec->b, 3);
  rec->det = rec->ab * rec->ab - rec->aa * rec->bb;
  // det is minus the squared length of a x b, so a value near zero means collinear control points
  // and no plane for a normal.
  if (fabs(rec->det) < ag_mach_eps10) return rec->kind = 0;
  rec->chord2 = rec->aa + rec->bb - 2.0 * rec->ab;
  rec->sum2 = 4.0 * rec->ab + rec->chord2;
  // e becomes w0 w2 / w1^2 - 1, whose sign separates the conics: zero parabola, negative
  // hyperbola, positive ellipse.
  rec->k = rec->w0 * rec->w2 / (4.0 * rec->w1 * rec->w1);
  rec->e = 4.0 * rec->k - 1.0;
  rec->gram = rec->aa * rec->bb - rec->ab * rec->ab;
  rec->p = rec->k * rec->chord2 + rec->ab;
  rec->q = rec->gram * rec->e;
  if (bs->dim == 3) {
    ag_v_cross(rec->a, rec->b, rec->normal);
    if (ag_v_len(rec->normal, 3) < ag_mach_eps) return rec->kind = 0;
    ag_v_unit(rec->normal, 3);
  } else {
    const double z = rec->a[0] * rec->b[1] - rec->a[1] * rec->b[0];
    ag_v_set3(rec->normal, 0.0, 0.0, z <= 0.0 ? -1.0 : 1.0);
  }
  // Quarter circle (1,0), (1,1), (0,1) with weights 1, sqrt(1/2), 1: k = 0.5 and e = p = q = 1, so
  // q / p^2 is 1 and the kind is circle.
  if (fabs(rec->e) <= kConicTol)
    rec->kind = AG_PARABOLA;
  else if (rec->e < -kConicTol)
    rec->kind = AG_HYPERBOLA;
  else
    rec->kind = fabs(1.0 - rec->q / (rec->p * rec->p)) < kConicTol ? AG_CIRCLE : AG_ELLIPSE;
  return rec->kind;
}

int ag_bs_conic_kind(AG_SPLINE *bs) {
  AG_CONIC_DATA rec;
  return ag_conic_props(bs, &rec);
}

int ag_conic_circle(AG_SPLINE *bs, AG_CONIC_DATA *rec, double *centre, double *radius,
                    double *normal) {
  AG_CONIC_DATA scratch;
  if (!bs) return 0;
  if (!rec) {
    memset(&scratch, 0, sizeof(scratch));
    rec = &scratch;
  }
  // A filled record is matched by spline pointer and cursor, not by control points: after an edit
  // in place, kind must be reset to 0 to force a new classification.
  if (rec->spline != bs || rec->node != bs->node || rec->kind == 0)
    if (ag_conic_props(bs, rec) == 0) return 0;
  if (rec->kind != AG_CIRCLE || rec->aa == 0.0) return 0;
  // d: the part of b across a, the direction from P0 to the centre.
  double d[3], chord[3];
  ag_v_sub_s(rec->b, rec->ab / rec->aa, rec->a, d, 3);
  if (!ag_v_unit(d, 3)) return 0;
  ag_v_sub(rec->b, rec->a, chord, 3);
  // Relies on the equal legs of a circular span, which make b . chord half the squared chord. The
  // quarter circle above gives d = (-1,0), r = 1 and centre (0,0).
  const double r = ag_v_dot(rec->b, chord, 3) / ag_v_dot(rec->b, d, 3);
  *radius = r;
  ag_v_add_s(rec->P0, r, d, centre, rec->dim);
  ag_v_copy(rec->normal, normal, 3);
  return 1;
}

int ag_arc_bs_circle(AG_SPLINE *bs, double *start, double *chord_dir, double *bulge_dir,
                     double *chord_len, double *sagitta, double *normal) {
  if (!bs || bs->m != 2 || bs->dim < 2 || bs->dim > 3 || !bs->node0 || !bs->noden ||
      !bs->noden->next)
    return 0;
  double P0[3], P1[3], P2[3], w;
  // The weights are read but not used: the span is taken to be circular without a test.
  euclid(bs, bs->node0->Pw, P0, &w);
  euclid(bs, bs->noden->Pw, P1, &w);
  euclid(bs, bs->noden->next->Pw, P2, &w);
  ag_v_copy(P0, start, 3);
  double M[3];
  ag_v_mid(P0, P2, M, 3);
  // h2 is the squared half chord, m2 the squared height of the middle control point over it. The
  // quarter circle has both 0.5, giving sagitta 1 - 0.7071 = 0.2929.
  const double h2 = ag_v_dist2(M, P0, 3), m2 = ag_v_dist2(M, P1, 3);
  if (h2 < ag_mach_eps || m2 < ag_mach_eps) return 0;
  *sagitta = sqrt(h2 / m2 + 1.0) * sqrt(h2) - h2 / sqrt(m2);
  ag_v_sub(P1, M, bulge_dir, 3);
  ag_v_unit(bulge_dir, 3);
  ag_v_sub(P2, P0, chord_dir, 3);
  *chord_len = ag_v_len(chord_dir, 3);
  if (*chord_len < ag_mach_eps) return 0;
  ag_v_scale(1.0 / *chord_len, chord_dir, chord_dir, 3);
  // In 2-D the normal is +z whichever side the arc bulges to; in 3-D it flips with that side.
  if (bs->dim == 2)
    ag_v_set3(normal, 0.0, 0.0, 1.0);
  else
    ag_v_cross(chord_dir, bulge_dir, normal);
  return 1;
}
