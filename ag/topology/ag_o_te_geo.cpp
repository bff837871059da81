/* ag_o_te_geo.cpp: the geometric and parameter slots of AG_TEDGE.  An
 * edge's parameter is that of its parameter curve; its 3D curve is its own
 * or its twin's, and with revedge 1 that curve's parameter is the negated
 * edge parameter, so evaluation, knots and point parameters turn through
 * the sign.  Transforms move the own 3D curve only: a shared curve is
 * moved once, by its owner. */
#include <math.h>

#include "ag_o_te.h"
#include "ag_o_topo.h"

static AG_CURVE *te_curve(AG_OB *ob) { return ag_te_edge(Te(ob)); }

int ag_q_te_sing(const AG_TEDGE *te, int match, double *P) {
  if (!te || te->twin || te->edge || !te->pedge) return 0;
  const AG_FACE *face = ag_te_face(te);
  AG_SURFACE *srf = face ? face->srf : nullptr;
  const AG_CURVE *pc = te->pedge;
  const AG_SPLINE *bs = pc->bs0;
  if (!srf || pc->nbs != 1 || !bs || bs->dim != 2 || bs->m != 1 || bs->n != 1 || bs->rat != 0)
    return 0;
  if (!bs->node0 || !bs->node0->next || !bs->node0->Pw || !bs->node0->next->Pw) return 0;
  const double *a = bs->node0->Pw, *b = bs->node0->next->Pw;
  double sd[4];  // umin, vmin, umax, vmax
  if (ag_domain(srf, sd) < 0) return 0;
  const double tol[2] = {1e-10 * (sd[2] - sd[0]), 1e-10 * (sd[3] - sd[1])};
  // Side codes 1..4 are the surface sides 0..3: the fixed coordinate and
  // its value, and the corners the side runs between.
  static const struct { int fixed, at; } kSide[4] = {{1, 1}, {0, 2}, {1, 3}, {0, 0}};
  for (int k = 0; k < 4; k++) {
    const int c = kSide[k].fixed, free = 1 - c;
    const double x = sd[kSide[k].at];
    if (fabs(a[c] - x) > tol[c] || fabs(b[c] - x) > tol[c]) continue;
    if (!ag_srf_side_collapsed(srf, k)) continue;
    if (match) {
      const double lo = sd[free], hi = sd[free + 2], t = tol[free];
      const bool fwd = fabs(a[free] - lo) <= t && fabs(b[free] - hi) <= t;
      const bool bwd = fabs(a[free] - hi) <= t && fabs(b[free] - lo) <= t;
      if (!fwd && !bwd) continue;
    }
    if (P && ag_eval2_0(a[0], a[1], srf, P) < 0) return 0;
    return k + 1;
  }
  return 0;
}

/* The collapse point of a singular edge into P; 0, or -1 when te is not
 * singular. */
static int te_sing_point(AG_OB *ob, double *P) {
  return ag_q_te_sing(Te(ob), 0, P) > 0 ? 0 : -1;
}

static int te_visit(AG_OB *ob) {
  if (ag_dim(ob) < 1) return -1;
  // Without a 3D curve the singular edge visits its collapse point as a
  // temporary point object; that joins here with the point builder.
  AG_CURVE *crv = te_curve(ob);
  return crv ? ag_ob_visit(crv) : -1;
}

static AG_MMBOX *te_box_of(AG_OB *ob) { return ag_box(te_curve(ob)); }
static int te_box_update(AG_OB *) { return -1; }
static int te_box_set(AG_OB *, const double *, const double *) { return -1; }
static int te_box_get(AG_OB *ob, double *min, double *max) {
  return ag_box_get(te_curve(ob), min, max);
}

static int te_dim(AG_OB *ob) {
  if (AG_CURVE *crv = te_curve(ob)) return crv->dim;
  const AG_FACE *face = ag_te_face(Te(ob));
  if (!face) return -1;
  return face->srf ? face->srf->dim : -1;
}

static int te_mirror(AG_OB *ob, const double *point, const double *normal) {
  AG_CURVE *own = Te(ob)->edge;
  return own ? ag_mirror(own, point, normal) : 0;
}
static int te_scale(AG_OB *ob, const double *centre, double factor) {
  AG_CURVE *own = Te(ob)->edge;
  return own ? ag_scale(own, centre, factor) : 0;
}
static int te_matrix(AG_OB *ob, double **rows) {
  AG_CURVE *own = Te(ob)->edge;
  return own ? ag_transform(own, rows) : 0;
}
static int te_translate(AG_OB *ob, const double *vector) {
  AG_CURVE *own = Te(ob)->edge;
  return own ? ag_translate(own, vector) : 0;
}

/* Without a 3D curve there is no point to project onto; a singular edge
 * maps its whole domain to one point and has no parameter of its own to
 * answer, so every edge without a 3D curve answers -1. */
static int te_pt_param(AG_OB *ob, const double *point, double *t) {
  AG_CURVE *crv = te_curve(ob);
  if (!crv) return -1;
  const int r = ag_pt_param(crv, point, t);
  if (r >= 0 && Te(ob)->revedge == 1) *t = -*t;
  return r;
}

static int te_domain(AG_OB *ob, double *d) { return ag_domain(Te(ob)->pedge, d); }

static int te_pt_on(AG_OB *ob, const double *point, double tol, double *t) {
  AG_CURVE *crv = te_curve(ob);
  if (!crv) {
    // A singular edge is its collapse point over the whole domain; a
    // point on it answers the domain start.
    double S[3], d[2];
    if (te_sing_point(ob, S) < 0 || ag_domain(Te(ob)->pedge, d) < 0) return -1;
    if (!ag_v_eq_tol2(S, point, tol * tol, 3)) return 0;
    if (t) *t = d[0];
    return 1;
  }
  const int r = ag_pt_on_ob(crv, point, tol, t);
  if (r >= 1 && t && Te(ob)->revedge == 1) *t = -*t;
  return r;
}

static int te_locate(AG_OB *ob, double t) {
  double d[2];
  AG_CURVE *crv = te_curve(ob);
  if (ag_domain(crv ? crv : Te(ob)->pedge, d) < 0) return -1;
  const double tol = AG_BS_KNOT_TOL * (d[1] - d[0]);
  if (t < d[0] - tol || t > d[1] + tol) return 0;
  if (t < d[0] || t > d[1]) return 3;
  if (t <= d[0] + tol) return 2;
  if (t < d[1] - tol) return 1;
  return 2;
}

static int te_eval(double t, AG_OB *ob, int side, int n, double **P) {
  AG_CURVE *crv = te_curve(ob);
  if (!crv) {
    // A singular edge stays at its collapse point: every derivative is 0.
    if (!P || !P[0] || te_sing_point(ob, P[0]) < 0) return -1;
    for (int k = 1; k <= n; k++)
      if (P[k]) ag_v_set_zero(P[k], 3);
    return 0;
  }
  if (Te(ob)->revedge != 1) return ag_eval1_side(t, crv, side, n, P);
  const int r = ag_eval1_side(-t, crv, side >= 0 ? -1 : 1, n, P);
  if (r < 0) return r;
  for (int k = 1; k <= n; k += 2)
    if (P[k]) ag_v_neg(P[k], P[k], crv->dim);
  return r;
}

static int te_nknots(AG_OB *ob) {
  AG_CURVE *crv = te_curve(ob);
  return crv ? ag_nknots(crv) : 0;
}

static int te_knots(AG_OB *ob, double *values) {
  AG_CURVE *crv = te_curve(ob);
  if (!crv) return -1;
  const int n = ag_knots(crv, values);
  if (n > 0 && Te(ob)->revedge == 1) {
    for (int i = 0, j = n - 1; i < j; i++, j--) {
      const double x = values[i];
      values[i] = values[j];
      values[j] = x;
    }
    for (int i = 0; i < n; i++) values[i] = -values[i];
  }
  return n;
}

/* The split slot.  The slot's t is the edge's own (p-curve) parameter,
 * which is the 3D parameter for revedge 0 and its negation for revedge 1.
 * ag_te_split links the new edge into the loop: with revedge 0 it goes
 * before te holding the part before t, and the slot answers it (te's prev
 * afterwards); with revedge 1 it follows te, and the slot answers it too
 * (te's next), te keeping the part before t.  Null when the split fails. */
static AG_OB *te_split(AG_OB *ob, double t) {
  AG_TEDGE *te = Te(ob);
  const bool reversed = te->revedge == 1;
  int err = 0;
  AG_TEDGE *made = ag_te_split(reversed ? -t : t, te, &err);
  if (err || !made) return nullptr;
  return reversed ? te->next : te->prev;
}

void ag_te_geo_slots(AG_CLASS_RECORD *r) {
  r->ob.visit = te_visit;
  r->gob.box_of = te_box_of;
  r->gob.box_update = te_box_update;
  r->gob.box_get = te_box_get;
  r->gob.box_set = te_box_set;
  r->gob.dim = te_dim;
  r->gob.mirror = te_mirror;
  r->gob.scale = te_scale;
  r->gob.matrix = te_matrix;
  r->gob.translate = te_translate;
  r->pob.pt_param = te_pt_param;
  r->pob.domain = te_domain;
  r->pob.nparam = 1;
  r->pob.pt_on = te_pt_on;
  r->pob1.locate = te_locate;
  r->pob1.eval = te_eval;
  r->pob1.nknots = te_nknots;
  r->pob1.knots = te_knots;
  r->pob1.split = te_split;
}
