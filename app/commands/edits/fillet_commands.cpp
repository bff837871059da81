// fillet_commands.cpp: the curve Fillet, which replaces the corner of two
// coplanar curves by an arc of the set radius (or with radius 0 trims or
// lengthens both to their crossing), cut back to the tangent points on the
// picked sides, and with Join makes one curve of the results.  Any failure
// leaves the model as it was.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "ag/ag_pick.h"
#include "ag/ag_run.h"
#include "ag/ag_trim.h"
#include "ag/ag_xcc.h"
#include "ag/ag_xres.h"
#include "commands/edit_commands.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "edit_internal.h"
#include "shell/console.h"

double g_FilletRadius = 0.0;
int32_t g_FilletJoin = 0;

// Radii below this count as zero.
static constexpr double kFilletZeroRadius = 1e-6;

// The run's record.
struct FilletWork {
  WorkingCurve w[2];
  double normal[3];
  double L;                 // extension length of the working copies
  double K[3];              // corner, or arc centre
  double T[2][3];           // corner points or tangent points
  double tT[2];             // their parameters on the working copies
  double mid[3];            // the arc's midpoint
  AG_CURVE *result[2];
  AG_CURVE *arc;
};

static void FreeFilletResults(FilletWork *f) {
  for (int i = 0; i < 2; i++)
    if (f->result[i]) ag_ob_delete((AG_OB **)&f->result[i]);
  if (f->arc) ag_ob_delete((AG_OB **)&f->arc);
}

// ---- Picks ----

// One curve pick with the settings as options.  Returns 1 with the curve
// and its pick point in w; 0 when cancelled.
static int32_t PickFilletCurve(const char *prompt, WorkingCurve *w) {
  for (;;) {
    char options[96];
    snprintf(options, sizeof options, "Radius=%g Join=%s", g_FilletRadius, g_FilletJoin ? "yes" : "no");
    GETOBJ go;
    const int32_t r = PickCurveWithOptions(prompt, options, w, &go);
    if (r == PICK_CANCEL) return 0;
    if (r == PICK_NUMBER) {
      g_FilletRadius = go.number;
    } else if (r == PICK_OPTION && go.option_index == 0) {
      if (!AskDistance("Radius", &g_FilletRadius)) return 0;
    } else if (r == PICK_OPTION) {
      g_FilletJoin = !g_FilletJoin;
    } else if (r == PICK_POINT) {
      return 1;
    }
  }
}

// ---- Radius 0: the corner ----

static double Distance2(const double a[3], const double b[3]) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// The crossing of the working copies nearest the picks.  Returns 1; 0
// when they do not cross.
static int32_t FindFilletCorner(FilletWork *f) {
  double small = 0.0;
  ag_tol_small(&small);
  AG_XCC_HEADER *x = ag_bld_xcch(f->w[0].work, f->w[1].work, small, NULL);
  if (!x) return 0;
  int status = 0;
  ag_xcc_eps(x, &status);
  double best = 0.0;
  int32_t found = 0;
  for (AG_CCXD *c = x->ccxd0; c; c = c->next == x->ccxd0 ? NULL : c->next) {
    double A[3], B[3];
    if (ag_eval1_0(c->s, f->w[0].work, A) < 0 || ag_eval1_0(c->t, f->w[1].work, B) < 0) continue;
    const double sum = Distance2(A, f->w[0].pick) + Distance2(B, f->w[1].pick);
    if (found && !(sum < best)) continue;
    found = 1;
    best = sum;
    memcpy(f->T[0], A, sizeof A);
    memcpy(f->T[1], B, sizeof B);
    f->tT[0] = c->s;
    f->tT[1] = c->t;
  }
  ag_db_xcch(&x);
  return found;
}

// The arc from P0 through P1 to P2 as a curve; null when there is none.
static AG_CURVE *ArcThrough(const double P0[3], const double P1[3], const double P2[3]) {
  int status = 0;
  AG_CURVE *arc = ag_bs_circle(P0, P1, P2, 3, &status);
  if (arc && status != 0) ag_ob_delete((AG_OB **)&arc);
  return arc;
}

// The curve's start and end points.
static int32_t CurveEnds(AG_OB *curve, double S[3], double E[3]) {
  double d[2];
  return ag_domain(curve, d) >= 0 && ag_eval1_0(d[0], curve, S) >= 0 && ag_eval1_0(d[1], curve, E) >= 0;
}

// One curve trimmed or lengthened to the corner C (tc on the working copy).
static AG_CURVE *TrimToCorner(const WorkingCurve *w, const double C[3], double tc) {
  AG_CURVE *out = NULL;
  if (w->kind == kWorkClosed) {
    ag_ob_to_crv(w->curve, &out);
    return out;
  }
  if (w->kind == kWorkArc) {
    double S[3], E[3], t, Q[3], dist = 0.0, tp;
    ag_tol_dist(&dist);
    if (!CurveEnds(w->curve, S, E) || ag_pt_crv_param(w->curve, C, 0, &t) < 0 ||
        ag_eval1_0(t, w->curve, Q) < 0 || ag_pt_crv_param(w->curve, w->pick, 0, &tp) < 0)
      return NULL;
    if (PointDistance(C, Q) <= dist) return ArcThrough(C, w->pick, tp > t ? E : S);
    const double *far = PointDistance(S, w->pick) > PointDistance(E, w->pick) ? S : E;
    return ArcThrough(far, w->pick, C);
  }
  // Beyond the end, or inside with the pick before it: start to corner;
  // otherwise corner to end.
  const int32_t toCorner = tc > w->t1 || (tc >= w->t0 && tc >= w->tPick);
  return toCorner ? ag_crv_sub(w->work, w->t0, tc) : ag_crv_sub(w->work, tc, w->t1);
}

// ---- Radius r: the arc ----

// The centre, the tangent points and the shorter of the two arcs through
// them.  Returns 1; 0 when there is no fillet.
static int32_t FindFilletArc(FilletWork *f, double r) {
  double plane[6], n[3];
  memcpy(plane, f->normal, 3 * sizeof(double));
  if (ag_eval1_0(f->w[0].t0, f->w[0].work, plane + 3) < 0) return 0;
  double sA, sB;
  if (ag_crvs_fillet_centre(f->w[0].work, f->w[1].work, plane, r, f->w[0].pick, f->w[1].pick, f->K,
                            &sA, &sB) != 0)
    return 0;
  for (int i = 0; i < 2; i++)
    if (ag_pt_crv_param(f->w[i].work, f->K, 0, &f->tT[i]) < 0 ||
        ag_eval1_0(f->tT[i], f->w[i].work, f->T[i]) < 0)
      return 0;
  memcpy(n, f->normal, sizeof n);
  double e1[3], e2[3], u2[3];
  VecFromTo(f->K, f->T[0], e1);
  VecFromTo(f->K, f->T[1], u2);
  const double radius = VecLength(e1);
  if (!VecUnitizeOrZero(n) || !VecUnitizeOrZero(e1) || PointsEqualLoose(f->T[0], f->T[1])) return 0;
  VecCross(n, e1, e2);
  // The counter-clockwise sweep from T0 to T1 about the normal, and the
  // midpoints of that arc and of the one from T1 back to T0.
  double sweep = atan2(u2[0] * e2[0] + u2[1] * e2[1] + u2[2] * e2[2],
                       u2[0] * e1[0] + u2[1] * e1[1] + u2[2] * e1[2]);
  if (sweep < 0.0) sweep += 2.0 * M_PI;
  double midA[3], midB[3];
  PointAddScaled2(f->K, e1, radius * cos(0.5 * sweep), e2, radius * sin(0.5 * sweep), midA);
  PointAddScaled2(f->K, e1, -radius * cos(0.5 * sweep), e2, -radius * sin(0.5 * sweep), midB);
  AG_CURVE *a = ArcThrough(f->T[0], midA, f->T[1]);
  AG_CURVE *b = ArcThrough(f->T[1], midB, f->T[0]);
  if (!a || !b) {
    if (a) ag_ob_delete((AG_OB **)&a);
    if (b) ag_ob_delete((AG_OB **)&b);
    return 0;
  }
  const int32_t first = AgCurveLength(a) < AgCurveLength(b);
  f->arc = first ? a : b;
  memcpy(f->mid, first ? midA : midB, sizeof f->mid);
  ag_ob_delete((AG_OB **)(first ? &b : &a));
  return 1;
}

// Of the two pieces split at Ti, the one whose end at Ti runs on into the
// arc.
static AG_CURVE *PieceIntoArc(const FilletWork *f, const double Ti[3], AG_CURVE *before, AG_CURVE *after) {
  double d[3], dir[3], toMid[3], T[3];
  VecFromTo(f->K, Ti, d);
  VecUnitizeOrZero(d);
  VecCross(f->normal, d, dir);
  VecFromTo(Ti, f->mid, toMid);
  if (dir[0] * toMid[0] + dir[1] * toMid[1] + dir[2] * toMid[2] < 0.0) VecNegate(dir);
  if (ag_eval1_tan_left(AgDomainEnd(before), before, T) < 0) return NULL;
  return dir[0] * T[0] + dir[1] * T[1] + dir[2] * T[2] > 0.0 ? before : after;
}

// Splits c at Ti and keeps the piece into the arc (c consumed); a split
// that cannot be made keeps c whole.
static AG_CURVE *KeepPieceAt(const FilletWork *f, AG_CURVE *c, const double Ti[3]) {
  AG_OB *list = NULL;
  if (ag_split_crv_at(c, Ti, NULL, &list) != 0 || !list) return c;
  AG_LIST *l = (AG_LIST *)list;
  AG_CURVE *pieces[2] = {NULL, NULL};
  AG_LINK *k = l->link0;
  for (int i = 0; i < 2 && i < l->length && k; i++, k = k->next) pieces[i] = (AG_CURVE *)k->ob;
  AG_CURVE *kept = pieces[0] && pieces[1] ? PieceIntoArc(f, Ti, pieces[0], pieces[1]) : pieces[0];
  // Take the kept piece out of the list.
  k = l->link0;
  for (int i = 0; i < l->length && k; i++, k = k->next)
    if (k->ob == kept) {
      k->flag = 0;
      k->ob = NULL;
    }
  set_list_ownership(list);
  ag_ob_delete(&list);
  ag_ob_delete((AG_OB **)&c);
  return kept;
}

// One curve cut back (or lengthened) to its tangent point.
static AG_CURVE *TrimToTangentPoint(const FilletWork *f, int i) {
  const WorkingCurve *w = &f->w[i];
  const double *Ti = f->T[i];
  AG_CURVE *out = NULL;
  if (w->kind == kWorkClosed) {
    ag_ob_to_crv(w->curve, &out);
    return out;
  }
  if (w->kind == kWorkArc && !PointIsOnAgCurve(Ti, w->curve)) {
    // The arc carried on past its end or past its start: the shorter.
    double S[3], E[3];
    if (!CurveEnds(w->curve, S, E)) return NULL;
    AG_CURVE *a = ArcThrough(S, E, Ti), *b = ArcThrough(E, S, Ti);
    if (a && b) {
      const int32_t first = AgCurveLength(a) <= AgCurveLength(b);
      ag_ob_delete((AG_OB **)(first ? &b : &a));
      return first ? a : b;
    }
    return a ? a : b;
  }
  int32_t which = 0;
  AG_CURVE *c = NULL;
  if (w->kind == kWorkArc) ag_ob_to_crv(w->curve, &c);
  else c = CandidateThroughPoint(w->curve, f->L, Ti, &which);
  if (!c) return NULL;
  AG_CURVE *kept = KeepPieceAt(f, c, Ti);
  if (kept && which > 0) {
    // A piece of the tangent extension alone is no trim of the curve.
    AG_CURVE *ext = CurveTangentPiece(w->curve, f->L, which - 1);
    double S[3], E[3];
    const int32_t onExtension = ext && CurveEnds(kept, S, E) && PointIsOnAgCurve(S, ext) &&
                                PointIsOnAgCurve(E, ext);
    if (ext) ag_ob_delete((AG_OB **)&ext);
    if (onExtension) ag_ob_delete((AG_OB **)&kept);
  }
  return kept;
}

// ---- The command ----

// The results replace the picked curves (joined into one with Join).
// Returns 1; the results are consumed.
static int32_t ApplyFillet(FilletWork *f) {
  UnhighlightAllAgObjects();
  if (g_FilletJoin) {
    // A join that fails leaves both handles as they were: the record
    // keeps them so that they are deleted with the rest.
    AG_CURVE *joined = f->arc ? ag_crv_join_ends(&f->result[0], &f->arc) : f->result[0];
    if (joined == f->result[0]) f->result[0] = NULL;
    AG_CURVE *all = joined ? ag_crv_join_ends(&joined, &f->result[1]) : NULL;
    if (!all) {
      if (joined) f->result[0] = joined;
      // Nothing changes; what was made goes.
      FreeFilletResults(f);
      FlushAllViewports();
      return 1;
    }
    joined = all;
    RemoveObjectFromModel(&f->w[0].curve);
    RemoveObjectFromModel(&f->w[1].curve);
    AddAgObject(joined);
  } else {
    RemoveObjectFromModel(&f->w[0].curve);
    RemoveObjectFromModel(&f->w[1].curve);
    for (int i = 0; i < 2; i++) {
      AddAgObject(f->result[i]);
      f->result[i] = NULL;
    }
    if (f->arc) AddAgObject(f->arc);
    f->arc = NULL;
  }
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

int32_t FilletCommand(void) {
  FilletWork f;
  memset(&f, 0, sizeof f);
  if (!PickFilletCurve("Choose First Curve", &f.w[0])) return EndEditCommand(0);
  if (!PickFilletCurve("Choose Second Curve", &f.w[1])) return EndEditCommand(0);
  if (!CurvePairPlane(f.w[0].curve, f.w[1].curve, f.normal)) {
    ConsolePrint("Can't fillet: curves are not coplanar.\n");
    return EndEditCommand(0);
  }
  const double r = g_FilletRadius < kFilletZeroRadius ? 0.0 : g_FilletRadius;
  f.L = WorkingExtensionLength(f.w[0].curve, f.w[1].curve);
  if (!(f.L > 0.0) || !MakeWorkingCopy(&f.w[0], f.L, 1) || !MakeWorkingCopy(&f.w[1], f.L, 1)) {
    FreeWorkingCopy(&f.w[0]);
    return EndEditCommand(0);
  }
  int32_t ok = 0;
  if (r == 0.0) {
    ok = FindFilletCorner(&f);
    for (int i = 0; ok && i < 2; i++) ok = (f.result[i] = TrimToCorner(&f.w[i], f.T[i], f.tT[i])) != NULL;
  } else {
    ok = FindFilletArc(&f, r);
    for (int i = 0; ok && i < 2; i++) ok = (f.result[i] = TrimToTangentPoint(&f, i)) != NULL;
  }
  FreeWorkingCopy(&f.w[0]);
  FreeWorkingCopy(&f.w[1]);
  if (!ok) {
    FreeFilletResults(&f);
    return EndEditCommand(0);
  }
  return ApplyFillet(&f);
}
