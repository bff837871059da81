// gi_fair.cpp: the curve clean-up commands fair, unkink and smooth, and the
// kink remover they share.  Each works on one kernel spline made from the
// picked curve, adds the result as a new object and may delete the input.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_crv_fair.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// The last answers, kept for the next run.
static double g_FairTolerance = 0.0;
static double g_SmoothTolerance = 0.0;
static int32_t g_SmoothChoice = 1;  // "C2"

static const char *const kSmoothWords[2] = {"C1", "C2"};

// The last node of the run of nodes sharing x's knot, not past noden.
static AG_CNODE *LastOfRun(const AG_SPLINE *bs, AG_CNODE *x) {
  while (x != bs->noden && x->next && x->next->t == x->t) x = x->next;
  return x;
}

// One occurrence of the knot at x forced out: the cursor on the run's
// last node, then the removal, which leaves the cursor where it goes on.
static void ForceRemoveKnot(AG_SPLINE *bs, AG_CNODE *x) {
  bs->node = LastOfRun(bs, x);
  ag_kn_remove(bs, 0.0, 2);
}

void GI_RemoveKinks(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return;
  // A simple knot half-way back from every multiple knot; the insertion
  // refuses values within the knot tolerance of a domain end.
  for (AG_CNODE *x = bs->node0; x && x != bs->noden;) {
    if (ag_kn_count(x) > 1 && x->prev && x->prev->t) {
      const double mid = 0.5 * (*x->prev->t + *x->t);
      ag_bs_add_knot(mid, 1, bs);
      x = LastOfRun(bs, x);
      if (x == bs->noden) break;
    }
    x = x->next;
  }
  // One occurrence off every run; the ends refuse the removal.
  for (AG_CNODE *x = bs->node0; x && x != bs->noden;) {
    if (x->next && x->next->t && *x->next->t == *x->t) {
      ForceRemoveKnot(bs, x);
      x = bs->node;
      if (!x || x == bs->noden) break;
    }
    x = x->next;
  }
}

AG_SPLINE *GI_CurveToOneSpline(AG_OB *ob) {
  AG_SPLINE *bs = NULL;
  if (!ob) return NULL;
  if (ag_type(ob) == AG_ID_CURVE)
    bs = ag_crv_to_bs((AG_CURVE *)ob);
  else if (ag_ob_to_bs(ob, &bs) != 0)
    bs = NULL;
  // Pieces that do not meet come back as a ring: not one spline.
  if (bs && bs->next && bs->next != bs) {
    ag_ob_ring_delete(&bs);
    return NULL;
  }
  return bs;
}

// Domain by control-polygon length, speeds matched at joints, no knot
// removal.
static void NormaliseSpline(AG_SPLINE *bs) { ag_bs_normalize(bs, 1, 1, 0, 0.0); }

// The cubic refit of the whole spline within tol, or null.
static AG_SPLINE *RefitCubic(AG_SPLINE *bs, double tol) {
  double dom[2];
  if (ag_domain(bs, dom) < 0) return NULL;
  AG_SPLINE *fit = NULL;
  ag_crv_fair(bs, dom[0], dom[1], tol, GI_REFIT_MAX_DEPTH, &fit);
  return fit;
}

// One picked curve, or null after a cancel.
static AG_OB *PickCurve(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT) return NULL;
  return (AG_OB *)go.picked;
}

// Replaces the input by the new object as the delete-inputs policy says.
static int32_t AddReplacement(AG_OB *input, AG_OB *result) {
  const int32_t del = GI_AskDeleteInputs(1);
  GI_CopyAttributes(input, NULL);
  if (del) GI_DeleteObject(&input);
  return GI_AddObject(&result, 0);
}

static int32_t Fair(void) {
  AG_OB *ob = PickCurve();
  if (!ob) return 0;
  GI_HighlightObject(ob);
  double tol = g_FairTolerance;
  if (GI_GetDistance("Tolerance", NULL, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &tol) != 0) return 0;
  g_FairTolerance = tol;
  AF_FAIR_PARAMS fp;
  memset(&fp, 0, sizeof fp);
  fp.tolerance = tol;
  fp.angle_tol = GI_FAIR_KINK_ANGLE;
  fp.extra_passes = GI_FAIR_PASSES;
  AG_SPLINE *bs = GI_CurveToOneSpline(ob);
  if (!bs) return 0;
  NormaliseSpline(bs);
  // The fairing takes cubics at most.
  if (bs->m > 3) {
    if (AG_SPLINE *fit = RefitCubic(bs, GI_DistanceTolerance())) {
      ag_db_bs(&bs);
      bs = fit;
    }
  }
  GI_RemoveKinks(bs);
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  const int rc = AF_ConvertAG_SPLINEToNurb(bs, &nurb);
  ag_db_bs(&bs);
  if (rc != 0) return 0;
  if (nurb.cv_count - 2 - fp.clamp_start - fp.clamp_end < 0) {
    GI_Printf("\nNurb doesn't have enough control points to fair.");
    FreeNurbsCurve(&nurb);
    return 0;
  }
  if (nurb.order != 3 && nurb.order != 4) {
    FreeNurbsCurve(&nurb);
    return 0;
  }
  if (AF_FairNurb(&fp, &nurb) == 0) {
    AG_SPLINE *out = NULL;
    const int32_t del = GI_AskDeleteInputs(1);
    GI_CopyAttributes(ob, NULL);
    if (AF_ConvertNurbToAG_SPLINE(&nurb, &out) == 0 && out) {
      if (del) GI_DeleteObject(&ob);
      AG_OB *add = out;
      GI_AddObject(&add, 0);
    }
  }
  FreeNurbsCurve(&nurb);
  return 1;
}

int32_t GI_FairCommand(void) {
  GI_BeginAction();
  const int32_t done = Fair();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// The picked kink at t: the first knot within the pick fraction of the
// domain, lowered by one with a simple knot half-way back.  Returns 1 when
// the spline counts as changed, 0 when it stays, -1 for no knot there.
static int32_t RemoveKinkNear(AG_SPLINE *bs, double t) {
  double dom[2];
  if (ag_domain(bs, dom) < 0) return -1;
  const double dt = GI_UNKINK_PICK_FRACTION * (dom[1] - dom[0]);
  AG_CNODE *found = NULL;
  for (AG_CNODE *x = bs->node0; x && x != bs->noden; x = x->next)
    if (*x->t >= t - dt && *x->t <= t + dt) {
      found = x;
      break;
    }
  if (!found || !(dom[1] > *found->t)) return -1;
  if (ag_kn_count(found) < 2) return 0;
  const double *kt = found->t;
  if (found->prev && found->prev->t) ag_bs_add_knot(0.5 * (*found->prev->t + *kt), 1, bs);
  ForceRemoveKnot(bs, found);
  return 1;
}

static int32_t Unkink(void) {
  AG_OB *ob = PickCurve();
  if (!ob) return 0;
  AG_SPLINE *bs = GI_CurveToOneSpline(ob);
  if (!bs) return 0;
  NormaliseSpline(bs);
  // The point is picked on the normalised copy, in its parameter.
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) {
    ag_db_bs(&bs);
    return 0;
  }
  AG_OB *copy = crv;
  GI_HighlightObject(ob);
  double t = 0.0, P[3];
  const int32_t r = GI_GetPointOnObject("Pick kink (ENTER for all)", copy, &t, NULL, P);
  int32_t changed = 0;
  if (r == 1) {
    GI_RemoveKinks(crv->bs0);
    changed = 1;
  } else if (r == 0) {
    changed = RemoveKinkNear(crv->bs0, t);
  } else {
    changed = -1;
  }
  if (changed < 0) {
    ag_ob_delete(&copy);
    return 0;
  }
  if (!changed) {
    ag_ob_delete(&copy);
    return 1;
  }
  AddReplacement(ob, copy);
  return 1;
}

int32_t GI_UnkinkCommand(void) {
  GI_BeginAction();
  const int32_t done = Unkink();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

static int32_t Smooth(void) {
  AG_OB *picked[GI_SMOOTH_MAX_CURVES];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  go.min_count = 1;
  go.max_count = GI_SMOOTH_MAX_CURVES;
  go.objects = (void **)picked;
  go.options = "Tolerance";
  const double d = GI_DistanceTolerance();
  for (;;) {
    const int32_t r = GetObjectsNoDuplicates(&go);
    if (r == PICK_POINT) break;
    if (r != PICK_OPTION) return 0;
    if (g_SmoothTolerance < d) g_SmoothTolerance = d;
    double tol = g_SmoothTolerance;
    if (GI_GetDistance("Fitting tolerance", NULL, GI_BOUND_INCLUSIVE, d / 10, GI_BOUND_NONE, 0.0, 0, 1, &tol) !=
        0)
      return 0;
    g_SmoothTolerance = tol;
  }
  int32_t choice = g_SmoothChoice;
  if (GI_ChooseWord("How smooth?", 2, kSmoothWords, 1, &choice) != 0) return 0;
  g_SmoothChoice = choice;
  // A tolerance never set is the distance tolerance: a refit within 0
  // would halve to the depth limit and still miss.
  const double tol = g_SmoothTolerance > 0.0 ? g_SmoothTolerance : d;
  const int32_t del = GI_AskDeleteInputs(1);
  for (int32_t i = 0; i < go.count; i++) {
    AG_OB *ob = picked[i];
    GI_CopyAttributes(ob, NULL);
    GI_UnhighlightObject(ob);
    AG_SPLINE *bs = NULL;
    if (ag_ob_to_bs(ob, &bs) != 0 || !bs) continue;
    NormaliseSpline(bs);
    AG_SPLINE *fit = RefitCubic(bs, tol);
    ag_db_bs(&bs);
    if (!fit) continue;
    if (choice == 1 && fit->m >= 3) GI_RemoveKinks(fit);
    if (del) GI_DeleteObject(&ob);
    AG_OB *add = fit;
    if (GI_AddObject(&add, 0) != 0) return 0;
  }
  return 1;
}

int32_t GI_SmoothCommand(void) {
  GI_BeginAction();
  const int32_t done = Smooth();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
