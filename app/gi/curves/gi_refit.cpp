// gi_refit.cpp: the commands that rebuild the B-spline form of existing
// objects: elmo refits a curve as a cubic through edit points, improve
// reparametrises curves, faces and shells by their control polygons
// without changing their shape, and updeg raises the degree of a curve.
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// The last answers, kept for the next run.
static int32_t g_ElmoCount = 16;
// The default degree; Updeg lifts it when the picked curve already has that degree or more.
static int32_t g_UpdegDegree = 5;

// The fallback is what remains if the getter leaves its argument alone.
static double KernelTolerance(int (*get)(double *), double fallback) {
  double d = fallback;
  get(&d);
  return d;
}

// Returns the picked object itself, not a copy, or null when the pick ends in any other way.
static AG_OB *PickOne(int32_t kinds) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = kinds;
  if (GetObj(&go) != PICK_POINT) return NULL;
  return (AG_OB *)go.picked;
}

// The curve is converted before the count is asked for, so one that cannot become a single spline
// ends the command without a prompt. From then on each exit must free nurb.
static int32_t Elmo(void) {
  AG_OB *ob = PickOne(1);
  if (!ob) return 0;
  AG_SPLINE *bs = GI_CurveToOneSpline(ob);
  if (!bs) return 0;
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  const int rc = AF_ConvertAG_SPLINEToNurb(bs, &nurb);
  ag_db_bs(&bs);
  if (rc != 0) return 0;
  // The prompt works on doubles, so the stored count is widened for it and cast back afterwards.
  double count = g_ElmoCount;
  if (GI_GetNumber("Number of points", GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, 1, &count) != 0) {
    FreeNurbsCurve(&nurb);
    return 0;
  }
  g_ElmoCount = (int32_t)count;
  AF_EDIT_POINT_FIT_INPUT in;
  memset(&in, 0, sizeof in);
  in.pNurb = &nurb;
  in.edit_point_count = g_ElmoCount;
  in.tolerance = KernelTolerance(ag_tol_dist, AG_TOL_DIST);
  in.periodic_angle = GI_ELMO_PERIODIC_ANGLE;
  in.periodic_mode = 2;
  in.method[0] = in.method[1] = 2;
  AF_NURB fit;
  memset(&fit, 0, sizeof fit);
  int32_t added = 0;
  if (AF_EditPointFit(&in, &fit) == 0) {
    const int32_t del = GI_AskDeleteInputs(1);
    GI_CopyAttributes(ob, NULL);
    AG_SPLINE *out = NULL;
    if (AF_ConvertNurbToAG_SPLINE(&fit, &out) == 0 && out) {
      // The input goes only once its replacement exists, and after its attributes have been copied
      // from it.
      if (del) GI_DeleteObject(&ob);
      AG_OB *add = out;
      added = GI_AddObject(&add, 0);
    }
    FreeNurbsCurve(&fit);
  }
  FreeNurbsCurve(&nurb);
  return added == 0;
}

int32_t GI_ElmoCommand(void) {
  GI_BeginAction();
  const int32_t done = Elmo();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// The copy of a curve with its removable knots gone within s, cut into
// one-span pieces; null when it is not one spline.
static AG_OB *ImprovedCurve(AG_OB *ob, double s) {
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) return NULL;
  // Unlike the other normalising calls on whole curves here, this one also removes knots, within
  // s.
  ag_bs_normalize(bs, 1, 1, 1, s);
  // On success the curve owns bs and deleting the curve is enough; on failure bs is still ours to
  // free.
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) {
    ag_db_bs(&bs);
    return NULL;
  }
  ag_crv_split_at_knots(crv, 1);
  return crv;
}

// A copy of a face or shell with every face reparametrised by its control
// polygon together with its boundaries.
static AG_OB *ImprovedFaces(AG_OB *ob) {
  // All the work is on the copy, so the input is intact if the user chooses to keep it.
  AG_OB *copy = ag_ob_copy(ob);
  if (!copy) return NULL;
  if (ag_type(copy) == AG_ID_FACE) {
    ag_face_reparam_cp_len((AG_FACE *)copy);
  } else {
    // The faces of a shell form a ring, so the walk ends on coming back to the first; the null
    // test covers a shell with no faces.
    AG_FACE *first = ((AG_SHELL *)copy)->f, *f = first;
    do {
      if (!f) break;
      ag_face_reparam_cp_len(f);
      f = f->next;
    } while (f != first);
  }
  return copy;
}

// Takes curves, faces and shells in one selection. Faces and shells are reparametrised as copies,
// while curves are rebuilt as splines.
static int32_t Improve(void) {
  const double s = KernelTolerance(ag_tol_small, AG_TOL_SMALL);
  AG_OB *picked[GI_REFIT_MAX_OBJECTS];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | GO_KIND_FACE | GO_KIND_SHELL;
  go.min_count = 1;
  go.max_count = GI_REFIT_MAX_OBJECTS;
  go.objects = (void **)picked;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) return 0;
  const int32_t del = GI_AskDeleteInputs(1);
  int32_t last = 0;
  for (int32_t i = 0; i < go.count; i++) {
    AG_OB *ob = picked[i];
    GI_CopyAttributes(ob, NULL);
    const int type = ag_type(ob);
    AG_OB *out = NULL;
    if (type == AG_ID_FACE || type == AG_ID_SHELL) {
      out = ImprovedFaces(ob);
    } else {
      GI_UnhighlightObject(ob);
      out = ImprovedCurve(ob, s);
    }
    // An object that yields no result is skipped and stays in place, even when inputs are to be
    // deleted.
    if (!out) continue;
    if (del) GI_DeleteObject(&ob);
    last = GI_AddObject(&out, 0);
  }
  return last == 0;
}

int32_t GI_ImproveCommand(void) {
  GI_BeginAction();
  const int32_t done = Improve();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// Whether the raised curve's control points fit in memory: the raised
// knot count bounds the point count, times the point's doubles.
static int32_t RaisedCurveFits(const AF_NURB *nurb, int32_t degree) {
  const int knots = AF_GetRaisedKnotCount(nurb, degree);
  if (knots < 0) return 0;
  // A curve of this form has points + degree - 1 knots, solved here for the points: 10 knots at
  // degree 5 give 6 points, and with three dimensions and a weight 24 doubles. The sums use long
  // long so that they cannot overflow before the comparison.
  const long long cvs = (long long)knots - degree + 1;
  const long long doubles = cvs * (nurb->dim + nurb->is_rat);
  return cvs > 0 && doubles < (long long)(INT_MAX / (int)sizeof(double));
}

// Replaces the picked curve by the same curve at a higher degree. The input is deleted without the
// question the other commands ask, but only after the raised spline has been made.
static int32_t Updeg(void) {
  AG_OB *ob = PickOne(1);
  if (!ob) return 0;
  GI_HighlightObject(ob);
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) {
    GI_Printf("Cannot convert object to a spline.");
    return 0;
  }
  // Keeps the default inside the prompt's range: with 5 stored and a curve of degree 5, it becomes
  // 6, the lowest degree accepted.
  if (bs->m >= g_UpdegDegree) g_UpdegDegree = bs->m + 1;
  double degree = g_UpdegDegree;
  if (GI_GetNumber("New degree", GI_BOUND_INCLUSIVE, bs->m + 1, GI_BOUND_INCLUSIVE, GI_UPDEG_MAX_DEGREE, 0, 1, 1,
                   &degree) != 0) {
    ag_db_bs(&bs);
    return 0;
  }
  g_UpdegDegree = (int32_t)degree;
  ag_bs_clamp(bs, 0);
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  const int rc = AF_ConvertAG_SPLINEToNurb(bs, &nurb);
  ag_db_bs(&bs);
  if (rc != 0) return 0;
  // A failed raise leaves the input where it is.
  AG_SPLINE *out = NULL;
  // The order matters: the size check has to pass before the raise allocates anything, and the
  // conversion needs the raised curve.
  const int32_t ok = RaisedCurveFits(&nurb, g_UpdegDegree) &&
                     AF_IncreaseNurbDegree(&nurb, 1, 1, g_UpdegDegree) == 0 &&
                     AF_ConvertNurbToAG_SPLINE(&nurb, &out) == 0 && out;
  FreeNurbsCurve(&nurb);
  if (!ok) return 0;
  GI_CopyAttributes(ob, NULL);
  GI_DeleteObject(&ob);
  AG_OB *add = out;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_UpdegCommand(void) {
  GI_BeginAction();
  const int32_t done = Updeg();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// ---- beaut ----

static double g_BeautTolerance = 0.0;

// The spline raised to the degree through the in-house curve; the input
// stays when the raise fails.
static void RaiseSplineDegree(AG_SPLINE **bs, int32_t degree) {
  // A null spline or one already at the degree is left alone. The caller's pointer is changed, so
  // copies of the old pointer must not be used afterwards.
  if (!*bs || (*bs)->m >= degree) return;
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  if (AF_ConvertAG_SPLINEToNurb(*bs, &nurb) != 0) return;
  AG_SPLINE *out = NULL;
  if (RaisedCurveFits(&nurb, degree) && AF_IncreaseNurbDegree(&nurb, 1, 1, degree) == 0 &&
      AF_ConvertNurbToAG_SPLINE(&nurb, &out) == 0 && out) {
    // The old spline is freed only when its replacement is ready.
    ag_db_bs(bs);
    *bs = out;
  }
  FreeNurbsCurve(&nurb);
}

// The report of a curve that cannot be one spline, by its place p (from 1)
// in a list of len curves.
static void ReportUglyCurve(int32_t p, int32_t len) {
  // The first three places are named before the end is looked at: place 3 of 3 is "third", place 5
  // of 5 is "last" and place 4 of 5 is "4th".
  if (p == 1) GI_Printf("The first curve is too ugly to fix.");
  else if (p == 2) GI_Printf("The second curve is too ugly to fix.");
  else if (p == 3) GI_Printf("The third curve is too ugly to fix.");
  else if (p == len) GI_Printf("The last curve is too ugly to fix.");
  else GI_Printf("The %dth curve is too ugly to fix.", p);
}

// One refit piece over [t0, t1] of degree 4 with its removable knots gone.
static AG_SPLINE *BeautPiece(AG_SPLINE *bs, double t0, double t1, double tol, int32_t last) {
  // Returns null when the refit gives nothing; a failed raise still returns the piece at its lower
  // degree.
  AG_SPLINE *fit = NULL;
  ag_crv_fair(bs, t0, t1, tol, GI_REFIT_MAX_DEPTH, &fit);
  if (!fit) return NULL;
  // Only the closing piece also gets the domain and speed normalisation; the others just lose
  // knots.
  if (last) ag_bs_normalize(fit, 1, 1, 1, tol);
  else ag_bs_normalize(fit, 0, 0, 1, tol);
  // Raised last, so that the knot removal works on the refit's own knots.
  RaiseSplineDegree(&fit, GI_BEAUT_DEGREE);
  return fit;
}

// One curve refitted piecewise between its corners sharper than the
// corner angle.  Null when no piece could be made.
static AG_CURVE *RefitBetweenCorners(AG_SPLINE *bs, double tol) {
  // The corner angle is in degrees and never falls below GI_BEAUT_CORNER_DEGREES, however fine the
  // kernel's angle tolerance is.
  double a = 0.0;
  ag_tol_angle(&a);
  if (a < GI_BEAUT_CORNER_DEGREES) a = GI_BEAUT_CORNER_DEGREES;
  // Angles are compared through cosines, where a smaller value means a sharper bend. Were the
  // angle 60 degrees, c would be 0.5, and tangents at right angles, with a dot product of 0, would
  // make a corner.
  const double c = cos(a * M_PI / 180.0);
  double dom[2];
  if (ag_domain(bs, dom) < 0) return NULL;
  AG_CURVE *out = NULL;
  double tPrev = dom[0];
  for (AG_CNODE *x = bs->node0->next; x && x != bs->noden; x = x->next) {
    // A tangent can break only where the knot is repeated at least as often as the degree, three
    // times for a cubic, so other knots need no evaluation.
    if (ag_kn_count(x) >= bs->m) {
      const double t = *x->t;
      double L[AG_BS_MAX_DIM], R[AG_BS_MAX_DIM];
      // The two tangents are taken from either side of the same parameter; at a smooth joint they
      // agree and the dot product is near 1.
      if (ag_eval1_tan_left(t, bs, L) >= 0 && ag_eval1_tan(t, bs, R) >= 0) {
        double dot = 0.0;
        for (int i = 0; i < bs->dim; i++) dot += L[i] * R[i];
        if (dot < c) {
          if (AG_SPLINE *piece = BeautPiece(bs, tPrev, t, tol, 0)) {
            // The curve is built with the first piece, so a null result means that no piece was
            // made. Once added, a piece belongs to the curve; otherwise it is freed here.
            if (!out) out = ag_bld_crv(bs->dim);
            if (out) ag_crv_add_bs(out, piece);
            else ag_db_bs(&piece);
          }
          // Only a corner moves the start on. A repeated knot that bends less is left inside the
          // next piece and refitted across.
          tPrev = t;
        }
      }
      while (x->next && x->next != bs->noden && x->next->t == x->t) x = x->next;
    }
  }
  // The rest of the domain after the last corner, or the whole of it when there was none.
  if (AG_SPLINE *piece = BeautPiece(bs, tPrev, dom[1], tol, 1)) {
    if (!out) out = ag_bld_crv(bs->dim);
    if (out) ag_crv_add_bs(out, piece);
    else ag_db_bs(&piece);
  }
  return out;
}

// One usable curve is refitted between its corners; two or more are first turned the same way and
// then refitted together into a compatible set.
static int32_t Beaut(void) {
  AG_OB *picked[GI_REFIT_MAX_OBJECTS];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  go.min_count = 1;
  go.max_count = GI_REFIT_MAX_OBJECTS;
  go.objects = (void **)picked;
  go.options = "Tolerance";
  const double d = KernelTolerance(ag_tol_dist, AG_TOL_DIST);
  for (;;) {
    const int32_t r = GetObjectsNoDuplicates(&go);
    if (r == PICK_POINT) break;
    if (r != PICK_OPTION) return 0;
    // Lifts the stored value to the prompt's lower bound, so that the default offered is itself
    // acceptable. After the answer the selection goes on.
    if (g_BeautTolerance < d) g_BeautTolerance = d;
    double tol = g_BeautTolerance;
    if (GI_GetDistance("Fitting tolerance", NULL, GI_BOUND_INCLUSIVE, d, GI_BOUND_NONE, 0.0, 0, 1, &tol) != 0)
      return 0;
    g_BeautTolerance = tol;
  }
  // A tolerance never set is the distance tolerance.
  const double tol = g_BeautTolerance > 0.0 ? g_BeautTolerance : d;
  const int32_t del = GI_AskDeleteInputs(1);
  AG_SPLINE *bs[GI_REFIT_MAX_OBJECTS];
  AG_OB *source[GI_REFIT_MAX_OBJECTS];
  int32_t n = 0, len = go.count;
  for (int32_t i = 0; i < go.count; i++) {
    GI_UnhighlightObject(picked[i]);
    AG_SPLINE *s = NULL;
    if (ag_ob_to_bs(picked[i], &s) != 0 || !s) {
      // Since len is the kept curves plus those still to come, 1 here means that nothing was kept
      // and this is the last one. So there are no splines to free before returning.
      if (len == 1) {
        GI_Printf("This object is too ugly.");
        return 1;
      }
      // Places count in the list as shortened so far: if the second of four fails, it is reported
      // as 2 of 4 and len becomes 3.
      ReportUglyCurve(n + 1, len);
      len--;
      continue;
    }
    ag_bs_normalize(s, 1, 1, 0, 0.0);
    // The two arrays stay in step: source[k] is the object bs[k] came from, even after failures
    // have been skipped.
    bs[n] = s;
    source[n++] = picked[i];
  }
  if (n == 0) return 0;
  if (n == 1) {
    AG_CURVE *out = RefitBetweenCorners(bs[0], tol);
    ag_db_bs(&bs[0]);
    if (!out) return 0;
    if (del) GI_DeleteObject(&source[0]);
    AG_OB *add = out;
    return GI_AddObject(&add, 0) == 0;
  }
  // Each curve is compared with the one before, which has already been turned, so the direction of
  // the first carries through the whole list.
  for (int32_t i = 1; i < n; i++) {
    if (ag_crv_pair_orient(bs[i - 1], bs[i]) == 0) {
      double dom[2];
      ag_domain(bs[i], dom);
      ag_bs_reverse(bs[i]);
      // Gives the reversed spline the domain it had before the reversal.
      ag_bs_reparam(bs[i], dom[0], dom[1]);
    }
  }
  AG_SPLINE *res[GI_REFIT_MAX_OBJECTS];
  const int rc = ag_crvs_compat(n, (AG_OB **)bs, tol, GI_REFIT_MAX_DEPTH, res);
  for (int32_t i = 0; i < n; i++) ag_db_bs(&bs[i]);
  // All or nothing: one missing result gives up the whole set, and the picked objects stay as they
  // were.
  int32_t ok = rc >= 0;
  for (int32_t i = 0; i < n; i++) ok = ok && res[i];
  if (!ok) {
    for (int32_t i = 0; i < n; i++) ag_db_bs(&res[i]);
    return 0;
  }
  int32_t last = 0;
  for (int32_t i = 0; i < n; i++) {
    RaiseSplineDegree(&res[i], GI_BEAUT_DEGREE);
    // The new curve takes over the spline; if it cannot be made, the spline is freed and that
    // source object is kept.
    AG_OB *add = ag_crv_from_bs(res[i]);
    if (!add) {
      ag_db_bs(&res[i]);
      continue;
    }
    GI_CopyAttributes(source[i], NULL);
    if (del) GI_DeleteObject(&source[i]);
    last = GI_AddObject(&add, 0);
  }
  return last == 0;
}

int32_t GI_BeautCommand(void) {
  GI_BeginAction();
  const int32_t done = Beaut();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
