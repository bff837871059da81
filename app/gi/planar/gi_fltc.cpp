// gi_fltc.cpp: the curve fillet command fltc: a circular fillet of a given
// radius between two coplanar curves, or between two parts of one planar
// curve, with the curves trimmed back to it; radius 0 trims or extends the
// two curves to their crossing.  Two curves are extended, filleted by the
// kernel's fillet centre and cut; one curve through the in-house offset by
// the radius.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "af_ag/af_ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "ag/ag_pick.h"
#include "ag/ag_run.h"
#include "ag/ag_spline.h"
#include "ag/ag_xcc.h"
#include "ag/ag_xres.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_planar.h"
#include "gi/gi_services.h"

// Kept until the program exits.
static double g_FltcRadius = 0.0;
static int32_t g_FltcJoin = 0;

// The extension of an open curve, in diagonals of the curves' box.
static const double GI_FLTC_EXTENSION = 10.0;
// Samples of a curve for its box.
static const int GI_FLTC_BOX_SAMPLES = 32;

// Flag bits of a fillet curve.
static const int32_t GI_FLTC_ARC = 1;
static const int32_t GI_FLTC_CLOSED = 2;

// Accepts a curve made of a single circular spline. An arc that is stored in several pieces gives
// 0 and is handled like a general curve.
int32_t GI_IsArcCurve(AG_OB *ob) {
  if (ag_type(ob) != AG_ID_CURVE) return 0;
  const AG_CURVE *c = (const AG_CURVE *)ob;
  return c->nbs == 1 && c->bs0 && c->bs0->ctype == AG_CIRCLE ? 1 : 0;
}

// The delete works on the local o, so *c is cleared by hand. That makes repeated calls harmless,
// which the cleanup after GI_FilletCurves relies on.
static void DeleteCurve(AG_CURVE **c) {
  AG_OB *o = *c;
  if (o) ag_ob_delete(&o);
  *c = NULL;
}

// The squared distance. That is enough for comparing and scoring; a real length needs the square
// root, as BoxDiagonal takes it.
static double Dist2(const double a[3], const double b[3]) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// The parameter of P on the curve, -HUGE_VAL when it cannot be found.
static double ParamOf(AG_OB *crv, const double P[3]) {
  double t = 0;
  return ag_pt_crv_param(crv, P, 0, &t) == 0 ? t : -HUGE_VAL;
}

// P and Q may come in either order, since the parameters are sorted before the cut, and the piece
// runs in the direction of crv. The new curve belongs to the caller; crv stays with its owner.
// Gives -1 with *out NULL when a point has no parameter on the curve or the cut fails.
int32_t GI_SubCurveBetweenPoints(AG_CURVE *crv, const double P[3], const double Q[3], AG_CURVE **out) {
  *out = NULL;
  double a = ParamOf(crv, P), b = ParamOf(crv, Q);
  if (a == -HUGE_VAL || b == -HUGE_VAL) return -1;
  if (a > b) {
    const double t = a;
    a = b;
    b = t;
  }
  *out = ag_crv_sub(crv, a, b);
  return *out ? 0 : -1;
}

// The box diagonal of both curves, from samples.
static double BoxDiagonal(AG_OB *a, AG_OB *b) {
  // The box starts inside out, so the first sample sets both corners without a special case.
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (AG_OB *c : {a, b}) {
    double d[2];
    if (ag_domain(c, d) < 0) continue;
    for (int i = 0; i <= GI_FLTC_BOX_SAMPLES; i++) {
      double p[3];
      if (ag_eval1_0(d[0] + (d[1] - d[0]) * i / GI_FLTC_BOX_SAMPLES, c, p) < 0) continue;
      for (int k = 0; k < 3; k++) {
        lo[k] = fmin(lo[k], p[k]);
        hi[k] = fmax(hi[k], p[k]);
      }
    }
  }
  return sqrt(Dist2(lo, hi));
}

// Adds a straight tangent piece of length L at one end of the copy.
static int32_t ExtendEnd(AG_CURVE **copy, double L, int end) {
  AG_SPLINE *bs = NULL;
  // end is 1 for the curve's end and 0 for its start, as GI_ExtendFilletCurves passes it.
  if (ag_crv_end_tan_line(*copy, L, end, &bs) != 0 || !bs) return -1;
  AG_CURVE *line = ag_crv_from_bs(bs);
  if (!line) {
    AG_OB *o = bs;
    ag_ob_delete(&o);
    return -1;
  }
  // After a successful join the new curve stands for both inputs and replaces *copy. When it
  // fails, the line is deleted here and the copy is left to the cleanup of f->ext.
  AG_CURVE *joined = ag_crv_join_ends(copy, &line);
  if (!joined) {
    DeleteCurve(&line);
    return -1;
  }
  *copy = joined;
  return 0;
}

// Builds working copies in f->ext, because the crossing or a tangent point may lie beyond the ends
// of the picked curves; f->ob is not changed. An open curve that is not an arc gets a straight
// tangent piece at both ends. Curves filling a box of 3 by 4 by 0 have a diagonal of 5, so each
// piece is 50 long.
int32_t GI_ExtendFilletCurves(GI_Fillet *f) {
  const double L = GI_FLTC_EXTENSION * BoxDiagonal(f->ob[0], f->ob[1]);
  for (int i = 0; i < 2; i++) {
    AG_OB *copy = ag_ob_copy(f->ob[i]);
    if (!copy || ag_type(copy) != AG_ID_CURVE) {
      if (copy) ag_ob_delete(&copy);
      return -1;
    }
    // Once stored in f->ext the copy is freed by GI_FilletCurves, so the error returns below need
    // no cleanup of their own.
    f->ext[i] = (AG_CURVE *)copy;
    f->flags[i] = (ag_crv_is_closed(f->ext[i]) ? GI_FLTC_CLOSED : 0) | (GI_IsArcCurve(f->ob[i]) ? GI_FLTC_ARC : 0);
    // This must come before the arc case: a full circle carries both flags, and its start and end
    // points coincide, so three points taken from it would not define a circle.
    if (f->flags[i] & GI_FLTC_CLOSED) continue;
    if (f->flags[i] & GI_FLTC_ARC) {
      double d[2], p0[3], pm[3], p1[3];
      int status = 0;
      if (ag_domain(f->ob[i], d) < 0 || ag_eval1_0(d[0], f->ob[i], p0) < 0 ||
          ag_eval1_0(0.5 * (d[0] + d[1]), f->ob[i], pm) < 0 || ag_eval1_0(d[1], f->ob[i], p1) < 0)
        return -1;
      // An arc is rebuilt through its start, middle and end points instead of getting straight
      // pieces, which keeps the working curve circular.
      AG_CURVE *circle = ag_crv_arc_3pt(p0, pm, p1, 3, &status);
      if (!circle) return -1;
      DeleteCurve(&f->ext[i]);
      f->ext[i] = circle;
      continue;
    }
    if (ExtendEnd(&f->ext[i], L, 1) != 0 || ExtendEnd(&f->ext[i], L, 0) != 0) return -1;
    // The joins change the parameter range, so the start is set back to 0 before the picks are
    // located below. pickT and tanT must be measured on the same finished curve to be comparable.
    ag_crv_set_start(0.0, f->ext[i]);
  }
  for (int i = 0; i < 2; i++) f->pickT[i] = ParamOf(f->ext[i], f->pick[i]);
  return 0;
}

// Radius 0: finds where the extended curves cross and stores that as the tangent points, so
// GI_TrimFilletCurves can cut to it as it would to a fillet, with f->arc left empty. Returns -2
// when no crossing is found.
int32_t GI_FilletCorner(GI_Fillet *f) {
  double small = AG_TOL_SMALL;
  ag_tol_small(&small);
  AG_XCC_HEADER *x = ag_bld_xcch(f->ext[0], f->ext[1], small, NULL);
  if (!x) return -1;
  int status = 0;
  ag_xcc_eps(x, &status);
  double best = 1e300;
  int32_t found = 0;
  AG_CCXD *first = x->ccxd0;
  // The crossings form a ring, so the walk ends on coming back to the first one; an empty list
  // ends it at once.
  for (AG_CCXD *c = first; c; c = c->next == first ? NULL : c->next) {
    double p0[3], p1[3];
    if (ag_eval1_0(c->s, f->ext[0], p0) < 0 || ag_eval1_0(c->t, f->ext[1], p1) < 0) continue;
    // Of several crossings the one nearest both picks wins. Squared distances of 1 and 4 score 5
    // and beat 9 and 1, which score 10.
    const double score = Dist2(p0, f->pick[0]) + Dist2(p1, f->pick[1]);
    if (score < best) {
      best = score;
      found = 1;
      memcpy(f->tan[0], p0, sizeof p0);
      memcpy(f->tan[1], p1, sizeof p1);
      f->tanT[0] = c->s;
      f->tanT[1] = c->t;
    }
  }
  ag_db_xcch(&x);
  if (!found) return -2;
  // The two curves meet within a tolerance and not exactly, so the corner is the middle of their
  // two points.
  for (int k = 0; k < 3; k++) f->corner[k] = 0.5 * (f->tan[0][k] + f->tan[1][k]);
  return 0;
}

// Finds the centre, then the two tangent points, then the arc between them. Of the two possible
// directions it keeps the one that carries on smoothly from the first curve.
int32_t GI_FilletArc(GI_Fillet *f) {
  double sA, sB;
  // The kernel takes the plane as its normal and a point on it.
  double plane[6] = {f->normal[0], f->normal[1], f->normal[2], 0.0, 0.0, 0.0};
  ag_crv_end_pt(f->ext[0], 0, plane + 3);
  if (ag_crvs_fillet_centre(f->ext[0], f->ext[1], plane, f->radius, f->pick[0], f->pick[1], f->centre, &sA, &sB) !=
      0)
    return -1;
  for (int i = 0; i < 2; i++) {
    // The radius meets a curve at a right angle where the arc touches it, so locating the centre
    // on each extended curve gives the tangent point.
    f->tanT[i] = ParamOf(f->ext[i], f->centre);
    if (f->tanT[i] == -HUGE_VAL || ag_eval1_0(f->tanT[i], f->ext[i], f->tan[i]) < 0) return -1;
  }
  double D[3];
  if (ag_eval1_tan(f->tanT[0], f->ext[0], D) < 0) return -1;
  int reverse;
  if (!(f->flags[0] & GI_FLTC_ARC)) {
    // D is to point the way one travels from the pick through the tangent point. With the pick at
    // 8 and the tangent point at 3 that is against the curve's direction, so D is reversed; with
    // the pick at 2 it stays.
    reverse = f->tanT[0] < f->pickT[0];
  } else {
    double d[2], s[3], e[3];
    ag_domain(f->ob[0], d);
    ag_eval1_0(d[0], f->ob[0], s);
    ag_eval1_0(d[1], f->ob[0], e);
    // For an arc the direction is chosen by the end of the picked arc that lies nearer the pick:
    // the start reverses D.
    reverse = Dist2(s, f->pick[0]) < Dist2(e, f->pick[0]);
  }
  if (reverse)
    for (double &c : D) c = -c;
  int status = 0;
  // This call supplies f->mid, the point between the tangent points that the three-point arc below
  // is drawn through.
  AF_CircleFrom3Points(f->tan[0], f->tan[1], f->centre, f->normal, f->mid);
  f->arc = ag_bs_circle(f->tan[0], f->mid, f->tan[1], 3, &status);
  if (!f->arc) return -1;
  double T[3];
  double d[2];
  ag_domain(f->arc, d);
  // A negative dot product means the arc leaves the first tangent point against D, which would
  // give a cusp. The arc is then dropped and rebuilt with the tangent points swapped, so it starts
  // at f->tan[1].
  if (ag_eval1_tan(d[0], f->arc, T) >= 0 && T[0] * D[0] + T[1] * D[1] + T[2] * D[2] < 0) {
    DeleteCurve(&f->arc);
    AF_CircleFrom3Points(f->tan[1], f->tan[0], f->centre, f->normal, f->mid);
    f->arc = ag_bs_circle(f->tan[1], f->mid, f->tan[0], 3, &status);
    if (!f->arc) return -1;
  }
  return 0;
}

int32_t GI_TrimFilletCurves(GI_Fillet *f) {
  for (int i = 0; i < 2; i++) {
    double d[2], E0[3], E1[3];
    if (ag_domain(f->ob[i], d) < 0 || ag_eval1_0(d[0], f->ob[i], E0) < 0 || ag_eval1_0(d[1], f->ob[i], E1) < 0)
      return -1;
    if (!(f->flags[i] & GI_FLTC_ARC)) {
      // The ends of the picked curve are located on the extended one, so s0, s1, p and u share one
      // scale. Say s0 = 50 and s1 = 60. With u = 56, a pick at 52 keeps E0 to the tangent point
      // and one at 58 keeps the tangent point to E1. With u = 65 the curve is lengthened past its
      // end, and with u = 40 before its start.
      const double s0 = ParamOf(f->ext[i], E0), s1 = ParamOf(f->ext[i], E1);
      const double p = f->pickT[i], u = f->tanT[i];
      const double *from = E0, *to = f->tan[i];
      if (s0 <= u && u <= s1) {
        if (p > u) from = f->tan[i], to = E1;
      } else if (u < s0) {
        from = f->tan[i], to = E1;
      }
      if (GI_SubCurveBetweenPoints(f->ext[i], from, to, &f->piece[i]) != 0) return -1;
      continue;
    }
    // An arc: the part of the picked circle that holds the pick and ends
    // at the tangent point (the same rule whether or not the tangent
    // point lies on the picked arc itself).
    const double pickT = ParamOf(f->ob[i], f->pick[i]), tanT = ParamOf(f->ob[i], f->tan[i]);
    int status = 0;
    // The pick serves as the middle point of the new arc, which settles which way round the circle
    // it runs.
    f->piece[i] = pickT <= tanT ? ag_bs_circle(E0, f->pick[i], f->tan[i], 3, &status)
                                : ag_bs_circle(f->tan[i], f->pick[i], E1, 3, &status);
    if (!f->piece[i]) return -1;
  }
  return 0;
}

// Offsets the curve by the radius toward the second pick. Where the offset crosses itself, a point
// lies at that radius from two places on the curve, so it can be the fillet centre and those
// places the tangent points. Returns 1 when the offset fails or gives no centre, -1 for other
// failures.
int32_t GI_FilletSingleCurve(GI_Fillet *f) {
  // Radius 0, which makes a corner between two curves, is refused for a single curve.
  if (f->radius < f->tol) return -1;
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (AF_ConvertAG_ObjectToNurb(f->ob[0], &c) != 0) return -1;
  double t0, t1, ta = 0, tb = 0;
  AF_GetNurbDomain(&c, &t0, &t1);
  int32_t rc = -1;
  AF_OFFSET_STATE os;
  // Zeroed so that the state can be freed below even when a failed closest point or tangent skips
  // the offset.
  memset(&os, 0, sizeof os);
  double P[3], T[3], N[3];
  memcpy(N, f->normal, sizeof N);
  if (AF_EvNurbClosestPoint(1, &c, t0, t1, f->pick[0], &ta) >= 0 &&
      AF_EvNurbClosestPoint(1, &c, t0, t1, f->pick[1], &tb) >= 0 && AF_EvNurbUnitTangent(&c, 0, ta, 1, P, T) >= 0) {
    // N x T must point from the first pick toward the second.
    const double NxT[3] = {N[1] * T[2] - N[2] * T[1], N[2] * T[0] - N[0] * T[2], N[0] * T[1] - N[1] * T[0]};
    const double u[3] = {f->pick[1][0] - f->pick[0][0], f->pick[1][1] - f->pick[0][1], f->pick[1][2] - f->pick[0][2]};
    // Flipping N puts the offset on the other side. With N = (0, 0, 1) and T = (1, 0, 0), N x T is
    // (0, 1, 0); a second pick at (2, -3, 0) from the first gives -3, so N is flipped. N is a
    // copy, and f->normal stays as it was.
    if (NxT[0] * u[0] + NxT[1] * u[1] + NxT[2] * u[2] < 0)
      for (double &n : N) n = -n;
    os.distance = f->radius;
    os.tolerance = f->tol;
    memcpy(os.plane_origin, f->planePoint, sizeof os.plane_origin);
    memcpy(os.plane_normal, N, sizeof os.plane_normal);
    os.bFindCrossings = 1;
    rc = AF_OffsetCurve(&c, t0, t1, &os) == 0 && os.count > 0 ? 0 : -1;
  }
  double best = 1e300, s1 = 0, s2 = 0, Z[3] = {0, 0, 0};
  int32_t found = 0;
  const double lo = fmin(ta, tb), hi = fmax(ta, tb);
  // Keeps the candidate centre nearest both picks, along with the curve parameters a and b of its
  // two tangent points.
  const auto consider = [&](const double q[3], double a, double b) {
    const double score = Dist2(q, f->pick[0]) + Dist2(q, f->pick[1]);
    if (score < best) {
      best = score;
      memcpy(Z, q, sizeof Z);
      s1 = a;
      s2 = b;
      found = 1;
    }
  };
  if (rc == 0) {
    double q[4];
    // On a closed curve the seam can be a centre too: the offset's first point pairs the start of
    // the first segment with the end of the last.
    if (AF_IsNurbClosed(&c) > 0 && AF_EvBezierStart(&os.BezSeg[0], q) == 0) consider(q, os.t[0][0], os.t[os.count - 1][1]);
    for (int32_t r = 0; r < os.crossing_count; r++) {
      const AF_OFFSET_CROSSING *x = &os.crossings[r];
      if (AF_EvBezier(&os.BezSeg[x->i], x->si, q) != 0) continue;
      // A crossing is given as a fraction within a segment and is mapped linearly to the curve's
      // parameter: 0.25 in a segment from 2 to 4 is 2.5.
      consider(q, os.t[x->i][0] + (os.t[x->i][1] - os.t[x->i][0]) * x->si,
               os.t[x->j][0] + (os.t[x->j][1] - os.t[x->j][0]) * x->sj);
    }
    for (int32_t i = 0; i + 1 < os.count; i++) {
      const double e = os.t[i][1], s = os.t[i + 1][0];
      // A jump in parameter between neighbouring segments means the offset skips that stretch of
      // the curve. With the picks at 1 and 9, a segment ending at 4 and the next starting at 6
      // give a candidate touching at 4 and 6. Jumps not strictly between the picks are passed
      // over.
      if (e == s || !(e > lo && e < hi && s > lo && s < hi)) continue;
      if (AF_EvBezierEnd(&os.BezSeg[i], q) == 0) consider(q, e, s);
    }
  }
  AF_FreeOffsetState(&os);
  FreeNurbsCurve(&c);
  if (rc != 0 || !found) return 1;
  // Sorted because the inside test and the two splits below expect s1 to be the smaller.
  if (s1 > s2) {
    const double t = s1;
    s1 = s2;
    s2 = t;
  }
  double A[3], B[3], TA[3];
  // s1 and s2 were found on the converted NURB but are used on the picked curve, so the conversion
  // has to keep the parameters unchanged.
  if (ag_eval1_0(s1, f->ob[0], A) < 0 || ag_eval1_0(s2, f->ob[0], B) < 0 || ag_eval1_tan(s1, f->ob[0], TA) < 0)
    return -1;
  memcpy(f->centre, Z, sizeof Z);
  const double ZA[3] = {Z[0] - A[0], Z[1] - A[1], Z[2] - A[2]};
  // Turning counterclockwise about TA x ZA leaves A along the curve's own direction, so the arc
  // continues the part before s1. With TA = (1, 0, 0) and ZA = (0, 1, 0) the axis is (0, 0, 1).
  double AN[3] = {TA[1] * ZA[2] - TA[2] * ZA[1], TA[2] * ZA[0] - TA[0] * ZA[2], TA[0] * ZA[1] - TA[1] * ZA[0]};
  // Picks between the tangent points mean the middle is kept, otherwise the two outer parts are.
  // For s1 = 2 and s2 = 8, picks at 3 and 7 keep the middle. The arc then has to leave A
  // backwards, so its axis is flipped.
  const int inside = ta > s1 && ta < s2 && tb > s1 && tb < s2;
  if (inside)
    for (double &n : AN) n = -n;
  int status = 0;
  AG_SPLINE *arc = ag_bs_arc_cse(Z, A, B, AN, 3, &status);
  if (!arc) return -1;
  f->arc = ag_crv_from_bs(arc);
  if (!f->arc) {
    AG_OB *o = arc;
    ag_ob_delete(&o);
    return -1;
  }
  memcpy(f->tan[0], A, sizeof A);
  memcpy(f->tan[1], B, sizeof B);
  AG_OB *copy = ag_ob_copy(f->ob[0]);
  if (!copy) return -1;
  AG_CURVE *rest = (AG_CURVE *)copy;
  if (inside) {
    f->piece[0] = ag_crv_sub(rest, s1, s2);
    DeleteCurve(&rest);
    return f->piece[0] ? 0 : -1;
  }
  // The part before s1 and the part after s2.
  AG_CURVE *before = ag_crv_split(rest, s1);
  // When the split hands back the curve it was given, nothing was cut off. Keeping both pointers
  // would put one curve in two pieces and free it twice.
  if (before == rest) before = NULL;
  AG_CURVE *after = rest;
  AG_CURVE *middle = NULL;
  if (after) {
    AG_CURVE *mid = ag_crv_split(after, s2);
    middle = mid == after ? NULL : mid;
  }
  DeleteCurve(&middle);
  f->piece[0] = before;
  f->piece[1] = after;
  return 0;
}

// Picking the same object twice selects the single-curve method; two objects go through extend,
// fillet and trim in that order, each step using what the one before left in f. Returns -2 when
// the inputs are not curves or fail the plane test.
int32_t GI_FilletCurves(GI_Fillet *f) {
  if (f->ob[0] == f->ob[1]) {
    if (ag_type(f->ob[0]) != AG_ID_CURVE ||
        ag_crv_planar_tol((AG_CURVE *)f->ob[0], f->tol, f->tol, f->planePoint, f->normal) != 1)
      return -2;
    return GI_FilletSingleCurve(f);
  }
  if (ag_type(f->ob[0]) != AG_ID_CURVE || ag_type(f->ob[1]) != AG_ID_CURVE ||
      ag_crv_pair_plane((AG_CURVE *)f->ob[0], (AG_CURVE *)f->ob[1], f->normal) != 1)
    return -2;
  int32_t rc = GI_ExtendFilletCurves(f);
  if (rc == 0) rc = f->radius == 0.0 ? GI_FilletCorner(f) : GI_FilletArc(f);
  if (rc == 0) rc = GI_TrimFilletCurves(f);
  // The working curves go on success and failure alike; the pieces and the arc stay in f for the
  // caller.
  DeleteCurve(&f->ext[0]);
  DeleteCurve(&f->ext[1]);
  return rc;
}

// Frees what f owns. The picked objects in f->ob are not touched, and a result handed on elsewhere
// must first be cleared from f.
void GI_FreeFillet(GI_Fillet *f) {
  DeleteCurve(&f->ext[0]);
  DeleteCurve(&f->ext[1]);
  DeleteCurve(&f->piece[0]);
  DeleteCurve(&f->piece[1]);
  DeleteCurve(&f->arc);
}

// The joined result, or null when the curves do not join.
static AG_CURVE *JoinFillet(GI_Fillet *f) {
  AG_CURVE *a = f->piece[0], *b = f->piece[1];
  // The pieces leave f here, so GI_FreeFillet cannot free them again after the join.
  f->piece[0] = f->piece[1] = NULL;
  if (!f->arc) {
    AG_CURVE *j = ag_crv_join_ends(&a, &b);
    DeleteCurve(&a);
    DeleteCurve(&b);
    return j;
  }
  AG_CURVE *arc = f->arc;
  f->arc = NULL;
  AG_CURVE *j = ag_crv_join_ends(&a, &arc);
  if (j && b) j = ag_crv_join_ends(&j, &b);
  DeleteCurve(&a);
  DeleteCurve(&arc);
  DeleteCurve(&b);
  return j;
}

static int32_t Fltc(void) {
  GI_Fillet f;
  memset(&f, 0, sizeof f);
  f.tol = AG_TOL_DIST;
  ag_tol_dist(&f.tol);
  int32_t picked = 0;
  while (picked < 2) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = 1;
    go.attributes = 0x4;
    go.options = "Radius Join";
    // The second pick must be able to hit the highlighted first curve, since picking it again is
    // how a fillet within one curve is asked for.
    if (picked) go.flags |= GO_ALLOW_SELECTED | GO_KEEP_SELECTION;
    const int32_t r = GetObj(&go);
    if (r == PICK_OPTION) {
      if (go.option_index == 0) {
        if (GI_GetDistance("Radius", NULL, GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &g_FltcRadius) != 0)
          return 0;
      } else if (GI_AskYesNo("Join results", 1, &g_FltcJoin) != 0) {
        return 0;
      }
      // Setting an option does not count as a pick; the same pick is asked for again.
      continue;
    }
    if (r != PICK_POINT) {
      if (picked) GI_UnhighlightObject(f.ob[0]);
      return 0;
    }
    f.ob[picked] = (AG_OB *)go.picked;
    memcpy(f.pick[picked], go.picked_point, sizeof f.pick[picked]);
    GI_HighlightObject(f.ob[picked]);
    picked++;
  }
  f.radius = g_FltcRadius;
  const int32_t rc = GI_FilletCurves(&f);
  GI_UnhighlightObject(f.ob[0]);
  GI_UnhighlightObject(f.ob[1]);
  if (rc != 0) {
    GI_FreeFillet(&f);
    return 0;
  }
  // One curve picked twice is listed once, so it is not deleted twice.
  AG_OB *inputs[2] = {f.ob[0], f.ob[1] == f.ob[0] ? NULL : f.ob[1]};
  if (g_FltcJoin) {
    AG_OB *joined = JoinFillet(&f);
    if (joined) {
      for (AG_OB *&o : inputs)
        if (o) GI_DeleteObject(&o);
      GI_AddObject(&joined, 0);
    }
  } else {
    for (AG_OB *&o : inputs)
      if (o) GI_DeleteObject(&o);
    AG_OB *adds[3] = {f.piece[0], f.piece[1], f.arc};
    // The added objects no longer belong to f; without this GI_FreeFillet would delete them after
    // they were added.
    f.piece[0] = f.piece[1] = f.arc = NULL;
    for (AG_OB *&o : adds)
      if (o) GI_AddObject(&o, 0);
  }
  GI_FreeFillet(&f);
  return 1;
}

int32_t GI_FltcCommand(void) {
  GI_BeginAction();
  const int32_t done = Fltc();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
