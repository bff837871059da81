// revolve_commands.cpp: a profile curve turned about an axis into a
// surface of revolution (exact, from the rational unit circle, or
// deformable, from that circle refitted), and a closed curve made a
// smooth periodic cubic.  Nothing is removed before its replacement
// exists.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_entry.h"
#include "commands/blend_edges.h"
#include "commands/inputs.h"
#include "commands/revolve_commands.h"
#include "display/ag_object.h"
#include "display/erase_restore.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

// Builds a surface of revolution from a picked curve, and swaps picked curves or surfaces for
// periodic ones. RevCommand copies the picked profile to a spline, drops a piece lying on the
// axis, lets the dialog fill g_RevSettings, then builds a circle from those settings and combines
// it with the profile. The settings outlive the command, so the dialog opens with the values last
// accepted. The two periodic commands convert to the AF_NURB form, change that, and convert back
// to a new object, so a failure leaves the picked one as it was.
RevSettings g_RevSettings = {0, 10, 0.0, 360.0, 0};

// The settings hold degrees while cos and sin take radians: 90 becomes about 1.5708.
static const double k_DegreesToRadians = 0.017453292519943295;

static void DeleteSpline(AG_SPLINE **bs) { ag_ob_delete_as(bs); }

// Shared by the exits of RevCommand that come after a successful pick.
static void EndCancelled(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
}

// ---- The profile ----

// 1 when the piece is planar (or straight) within the tolerance and both
// its ends lie on the axis line.
static bool PieceOnAxis(AG_SPLINE *piece, const double axis[6]) {
  // The test runs on a separate curve, so deleting it below leaves the piece in the caller's ring.
  AG_CURVE *c = ag_crv_from_bs_copy(piece);
  if (!c) return false;
  double P[3], N[3];
  const int planar = ag_crv_planar_tol(c, REV_AXIS_PIECE_PLANAR_TOL, REV_AXIS_PIECE_PLANAR_TOL, P, N);
  SegmentRecord seg;
  ag_crv_end_pt(c, 0, seg.start);
  ag_crv_end_pt(c, 1, seg.end);
  ag_ob_delete_as(&c);
  // The axis array holds two points, so axis + 3 is the second point on the line and not a
  // direction.
  return (planar == 1 || planar == -1) && SegmentOnLine(axis, axis + 3, &seg, AG_DISTANCE_TOL);
}

// On REV_PROFILE_OPENED the caller owns the new spline in out; with the other two results out
// stays null. The cutting is done on a separate curve that is deleted before returning, so the
// caller still has to delete profile in every case.
int32_t RemoveAxisSegment(AG_SPLINE *profile, const double axis[6], AG_SPLINE **out) {
  *out = NULL;
  AG_CURVE *pieces = NULL;
  if (!profile || ag_ob_to_crv(profile, &pieces) != 0 || !pieces) return REV_PROFILE_REFUSED;
  int32_t onAxis = 0;
  AG_SPLINE *found = NULL, *bs = pieces->bs0;
  // The pieces are linked in a ring, so the walk is bounded by the count and not by a null next
  // pointer.
  for (int32_t i = 0; i < pieces->nbs; i++, bs = bs->next)
    if (PieceOnAxis(bs, axis)) {
      onAxis++;
      // Holds the last match, which is enough because it is used only when there was exactly one.
      found = bs;
    }
  int32_t result = REV_PROFILE_KEPT;
  if (onAxis == 0) {
    result = REV_PROFILE_KEPT;
  } else if (onAxis > 1 || ag_q_crv_open(profile) != 0) {
    // The removal below relies on a closed loop with one axis piece, since taking one piece out of
    // such a loop leaves a single connected run.
    result = REV_PROFILE_REFUSED;
  } else {
    // The curve restarted at the piece after the axis piece, which then
    // comes last and is dropped.
    AG_SPLINE *after = found->next;
    double d[2];
    if (ag_domain(after, d) >= 0) {
      AG_CURVE *moved = NULL;
      // With a single piece nothing would remain, so moved stays null and the profile is refused.
      if (pieces->nbs > 1) {
        // With the ring A B X C and X on the axis, the head becomes C, X is its predecessor and
        // therefore last, and unlinking X leaves C A B with a count of 3.
        pieces->bs0 = after;
        pieces->bs = after;
        AG_SPLINE *last = after->prev;
        last->prev->next = after;
        after->prev = last->prev;
        // The dropped piece is made a ring of its own before it is deleted, so no link leads from
        // it to the pieces that stay.
        last->next = last->prev = last;
        pieces->nbs--;
        DeleteSpline(&last);
        // The form stored for the closed loop no longer fits, so it is cleared and set again once
        // the parameters restart at 0.
        pieces->form = 0;
        ag_crv_set_start(0.0, pieces);
        ag_crv_set_form(pieces);
        ag_crv_changed(pieces);
        // This is the same curve and not a second one, so the single delete at the end covers it.
        moved = pieces;
      }
      AG_SPLINE *open = moved ? ag_crv_to_bs(moved) : NULL;
      if (open) {
        *out = open;
        result = REV_PROFILE_OPENED;
      } else {
        result = REV_PROFILE_REFUSED;
      }
    } else {
      result = REV_PROFILE_REFUSED;
    }
  }
  ag_ob_delete_as(&pieces);
  return result;
}

// ---- The circle ----

AG_SPLINE *RevolutionCircle(double startDegrees, double endDegrees, int32_t deformable, int32_t count) {
  double tol = 0.5;
  ag_tol_angle(&tol);
  const double delta = fabs(endDegrees - startDegrees);
  int status = 0;
  AG_SPLINE *circle = NULL;
  // A sweep of almost nothing is treated like a full turn, so 0 to 0 takes the same branch as 0 to
  // 360. The three points are fixed here: the angles decide only the direction and not where the
  // curve begins.
  if (delta <= tol || delta >= 360.0 - tol) {
    const double a[2] = {1, 0}, b[2] = {0, 1}, c[2] = {-1, 0};
    // The points a, b, c run counter-clockwise, so the reversed order serves an end angle below
    // the start.
    circle = endDegrees >= startDegrees ? ag_bs_arc_3pt(a, b, c, 2, &status) : ag_bs_arc_3pt(c, b, a, 2, &status);
  } else {
    const double s = startDegrees * k_DegreesToRadians, e = endDegrees * k_DegreesToRadians;
    double m = 0.5 * (s + e);
    // The plain mean of the angles lies on the wrong side when the end is below the start. From
    // 350 to 10 degrees the mean is 180; adding half a turn gives 360, which lies between them
    // going counter-clockwise.
    if (e < s) m += M_PI;
    const double p0[2] = {cos(s), sin(s)}, p1[2] = {cos(m), sin(m)}, p2[2] = {cos(e), sin(e)};
    circle = ag_bs_circle_bld(p0, p1, p2, 2, &status);
  }
  if (!circle || !deformable) return circle;
  AF_NURB n;
  memset(&n, 0, sizeof n);
  // From here on a failed conversion or fit falls back to the exact circle instead of failing the
  // command.
  if (AF_ConvertAG_SPLINEToNurb(circle, &n) != 0) return circle;
  AF_EDIT_POINT_FIT_INPUT in;
  memset(&in, 0, sizeof in);
  in.pNurb = &n;
  in.edit_point_count = count;
  double dist = 0.01;
  ag_tol_dist(&dist);
  in.tolerance = dist;
  in.periodic_angle = REV_FIT_ANGLE_TOL;
  in.periodic_mode = 2;
  in.method[0] = in.method[1] = 2;
  AF_NURB fit;
  memset(&fit, 0, sizeof fit);
  if (AF_EditPointFit(&in, &fit) == 0) {
    AG_SPLINE *refit = NurbsToAgCurve(&fit);
    if (refit) {
      // The exact circle is given up only once its refit exists.
      DeleteSpline(&circle);
      circle = refit;
    }
  }
  // Both structures were zeroed before use, so they can be released here whether or not the fit
  // succeeded.
  FreeNurbsCurve(&fit);
  FreeNurbsCurve(&n);
  return circle;
}

// ---- The surface ----

struct RevolveFrame {
  double origin[3];
  // Has unit length, or is zero when the two axis points coincide. RevolvePoint needs the unit
  // length to use a dot product as a distance.
  double axis[3];
};

// Profile point P carried round by the circle point (cx, cy): its foot O
// on the axis, r = P - O, and O + cx r + cy (a x r).
static void RevolvePoint(void *data, const double *c, const double *P, double *out) {
  const RevolveFrame *f = (const RevolveFrame *)data;
  double d[3], O[3], r[3], ar[3];
  for (int k = 0; k < 3; k++) d[k] = P[k] - f->origin[k];
  // Signed distance from the origin to the foot of P, measured along the axis.
  const double along = d[0] * f->axis[0] + d[1] * f->axis[1] + d[2] * f->axis[2];
  for (int k = 0; k < 3; k++) {
    O[k] = f->origin[k] + along * f->axis[k];
    r[k] = P[k] - O[k];
  }
  ar[0] = f->axis[1] * r[2] - f->axis[2] * r[1];
  ar[1] = f->axis[2] * r[0] - f->axis[0] * r[2];
  ar[2] = f->axis[0] * r[1] - f->axis[1] * r[0];
  // With the origin at zero, axis (0,0,1) and P (2,0,5), O is (0,0,5), r is (2,0,0) and a x r is
  // (0,2,0). The circle point (0,1) then gives (0,2,5), a quarter turn. The formula is affine in c
  // for fixed P and in P for fixed c, so it holds for control points as well as curve points.
  for (int k = 0; k < 3; k++) out[k] = O[k] + c[0] * r[k] + c[1] * ar[k];
}

// Takes the axis as two points and leaves profile and circle to the caller. The result is a bare
// surface when it is flat and a shell otherwise, so callers must handle it as a general AG_OB.
AG_OB *RevolveProfile(AG_SPLINE *profile, const double axis[6], AG_SPLINE *circle) {
  if (!profile || !circle) return NULL;
  RevolveFrame f;
  memcpy(f.origin, axis, sizeof f.origin);
  for (int k = 0; k < 3; k++) f.axis[k] = axis[3 + k] - axis[k];
  const double len = sqrt(f.axis[0] * f.axis[0] + f.axis[1] * f.axis[1] + f.axis[2] * f.axis[2]);
  for (int k = 0; k < 3; k++) f.axis[k] = len > 0 ? f.axis[k] / len : 0.0;
  AG_SURFACE *srf = ag_srf_tensor_fn(circle, profile, RevolvePoint, &f);
  if (!srf) return NULL;
  ag_srf_reparam_cp_len(srf);
  // A straight profile perpendicular to the axis sweeps out a flat disc or ring, which is returned
  // without a shell.
  if (ag_is_planar(srf, AG_DISTANCE_TOL, NULL, NULL)) return srf;
  AG_SHELL *sh = ag_srf_to_sh(&srf);
  if (!sh) {
    ag_ob_delete_as(&srf);
    return NULL;
  }
  return sh;
}

// ---- The dialog "rev" ----

enum { kRevExact = 101, kRevDeformable, kRevCount, kRevStart, kRevEnd, kRevDelete };
static constexpr int kRevFieldChars = 64;

// Loads the controls from g_RevSettings and writes them back only on OK, so Cancel changes
// nothing. The value given to EndDialog is what RevCommand tests: 1 to go on, 0 to stop.
static INT_PTR CALLBACK RevDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  RevSettings &s = g_RevSettings;
  if (msg == WM_INITDIALOG) {
    CenterWindow(dlg);
    CheckRadioButton(dlg, kRevExact, kRevDeformable, s.form ? kRevDeformable : kRevExact);
    char text[kRevFieldChars];
    snprintf(text, sizeof text, "%d", (int)s.controlPoints);
    SetDlgItemTextA(dlg, kRevCount, text);
    snprintf(text, sizeof text, "%g", s.startAngle);
    SetDlgItemTextA(dlg, kRevStart, text);
    snprintf(text, sizeof text, "%g", s.endAngle);
    SetDlgItemTextA(dlg, kRevEnd, text);
    CheckDlgButton(dlg, kRevDelete, s.deleteProfile ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == IDOK) {
    char text[kRevFieldChars];
    s.form = IsDlgButtonChecked(dlg, kRevDeformable) == BST_CHECKED ? 1 : 0;
    GetDlgItemTextA(dlg, kRevCount, text, sizeof text);
    char *end = NULL;
    const long n = strtol(text, &end, 10);
    // Text without a leading number keeps the old count, and the clamp comes before the narrowing
    // cast: 2000000 becomes 1000000, and -5 becomes 0, which the minimum below then raises.
    if (end != text) s.controlPoints = n > 1000000 ? 1000000 : n < 0 ? 0 : (int32_t)n;
    GetDlgItemTextA(dlg, kRevStart, text, sizeof text);
    double a = strtod(text, &end);
    // strtod also accepts words such as inf and nan, so the finite test is needed besides the
    // check that something was read.
    if (end != text && isfinite(a)) s.startAngle = a;
    GetDlgItemTextA(dlg, kRevEnd, text, sizeof text);
    a = strtod(text, &end);
    if (end != text && isfinite(a)) s.endAngle = a;
    s.deleteProfile = IsDlgButtonChecked(dlg, kRevDelete) == BST_CHECKED ? 1 : 0;
    if (s.controlPoints < REV_MIN_CONTROL_POINTS) s.controlPoints = REV_MIN_CONTROL_POINTS;
    EndDialog(dlg, 1);
    return TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

#define REV_LABEL(text, x, y, w) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, w, 10}
// The box starts one unit higher and is two units taller than a label, which centres it on a label
// given the same y.
#define REV_EDIT(id, x, y) \
  {"EDIT", "", id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, x, y - 1, 40, 12}
// The two radio buttons need consecutive ids for CheckRadioButton, and WS_GROUP on the first
// starts their group.
static const PL_DIALOG_ITEM s_RevItems[] = {
    {"BUTTON", "Exact", kRevExact, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 8, 80,
     10},
    {"BUTTON", "Deformable with", kRevDeformable, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 7, 22, 70, 10},
    REV_EDIT(kRevCount, 80, 22),
    REV_LABEL("Control Points", 125, 22, 55),
    REV_LABEL("Start Angle:", 7, 40, 50),
    REV_EDIT(kRevStart, 60, 40),
    REV_LABEL("End Angle:", 7, 56, 50),
    REV_EDIT(kRevEnd, 60, 56),
    {"BUTTON", "Delete profile curve", kRevDelete, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 72,
     90, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 185, 7, 45, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 185, 26, 45, 14}};
// The name must match the one RevCommand passes to DialogBoxParamA; the item count follows the
// array by itself.
static const PL_DIALOG_TEMPLATE s_RevDialog = {
    "rev", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 237, 90,
    "Surface of Revolution", "MS Sans Serif", 8, NULL,
    (int)(sizeof s_RevItems / sizeof s_RevItems[0]), s_RevItems};

// Has to run before RevCommand, which opens the dialog by its registered name.
int32_t RegisterRevDialog(void) { return PlatformRegisterDialog(&s_RevDialog) ? 1 : 0; }

// ---- Rev ----

int32_t RevCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a profile curve to revolve";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *picked = (AG_OB *)go.picked;
  double axis[6];
  if (!GetLineSegment(axis, "Start point of revolve axis", "End point of revolve axis")) {
    EndCancelled();
    return 0;
  }
  AG_SPLINE *profile = NULL;
  // Either branch yields a spline this command owns, leaving the picked object untouched. Other
  // types leave profile null and end like a cancel.
  if (ag_type(picked) == AG_ID_CURVE) profile = ag_crv_to_bs((AG_CURVE *)picked);
  else if (ag_type(picked) == AG_ID_SPLINE) profile = (AG_SPLINE *)ag_ob_copy(picked);
  if (!profile) {
    EndCancelled();
    return 0;
  }
  AG_SPLINE *opened = NULL;
  // Checked before the dialog opens, so the user does not fill it in for a profile that will be
  // refused.
  const int32_t axisPiece = RemoveAxisSegment(profile, axis, &opened);
  if (axisPiece == REV_PROFILE_REFUSED) {
    ConsolePrint("Can't revolve - line segments are colinear with the revolve axis.\n");
    ConsolePrint("Use explode and join on the profile curve to eliminate the colinear lines.\n");
    DeleteSpline(&profile);
    EndCancelled();
    return 0;
  }
  if (opened) {
    DeleteSpline(&profile);
    profile = opened;
  }
  if (DialogBoxParamA(g_hInstance, "rev", g_MainWindow, RevDlgProc, 0) != 1) {
    DeleteSpline(&profile);
    EndCancelled();
    return 0;
  }
  const RevSettings &s = g_RevSettings;
  AG_SPLINE *circle = RevolutionCircle(s.startAngle, s.endAngle, s.form, s.controlPoints);
  // A missing circle and a failed surface both end as a null result, after the two splines have
  // been released.
  AG_OB *result = circle ? RevolveProfile(profile, axis, circle) : NULL;
  DeleteSpline(&profile);
  DeleteSpline(&circle);
  UnhighlightAllAgObjects();
  if (!result) {
    FlushAllViewports();
    return 0;
  }
  if (s.deleteProfile) RemoveObjectFromModel(&picked);
  AddAgObject(result);
  RedrawViewportBackgrounds();
  FlushAllViewports();
  return 1;
}

// ---- MakeCurvePeriodic ----

// The in-house form of the curve made a periodic cubic with its knots
// smoothed: a new curve, or null when it cannot be made periodic.
static AG_OB *PeriodicCurve(AG_OB *curve) {
  AF_NURB n;
  // AgCurveToNurbs reports success with 1, whereas the AF calls below report it with 0.
  if (ag_type(curve) != AG_ID_CURVE || AgCurveToNurbs(&n, curve) != 1) return NULL;
  AG_OB *out = NULL;
  // Order is degree plus one, so an order of 2 or 3 is raised first, while a curve of higher
  // degree than cubic keeps its degree.
  int ok = n.order >= 4 || AF_IncreaseNurbDegree(&n, 1, 1, 3) == 0;
  if (ok && AF_MakeNurbPeriodic(&n, 0.0) == 0) {
    // The knot smoothing refits the curve and may leave it clamped at the
    // seam; the periodic curve is kept when it does.
    AF_NURB periodic;
    memset(&periodic, 0, sizeof periodic);
    const int kept = AF_CopyNurb(&n, &periodic) == 0;
    const int closed = AF_IsNurbClosed(&n);
    AF_SmoothNurbKnots(&n, closed > 0 ? 1 : 0, PERIODIC_SMOOTH_TOL);
    // The value 2 counts here as still periodic. If smoothing lost that, the saved copy is used;
    // if the copy could not be made, the smoothed curve is used either way.
    out = NurbsToAgCurveAtKnots(kept && AF_IsNurbClosed(&n) != 2 ? &periodic : &n);
    FreeNurbsCurve(&periodic);
  }
  FreeNurbsCurve(&n);
  return out;
}

int32_t MakeCurvePeriodicCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  go.attributes = GO_WHOLE_OBJECT;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *curve = (AG_OB *)go.picked;
  AG_OB *periodic = PeriodicCurve(curve);
  if (!periodic) {
    ConsolePrint("Unable to make curve periodic.\n");
  } else {
    AddAgObjectWithAttributes(curve, periodic);
  }
  UnhighlightAllAgObjects();
  RedrawViewportBackgrounds();
  FlushAllViewports();
  return 1;
}

// ---- MakeSurfacePeriodic ----

// The face with its surface made periodic in the direction: a new face,
// or null with the failure's message printed.
static AG_FACE *PeriodicFace(AG_FACE *face, int direction) {
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  AG_SURFACE *srf = NULL;
  // The steps are chained, so a surface is built only when both the conversion and the periodic
  // change returned 0.
  if (AF_ConvertAG_SURFACEToNurbSrf(face->srf, &s) == 0 && AF_MakeNurbSrfPeriodic(&s, direction, 0.0) == 0)
    srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  if (!srf) {
    ConsolePrint("Unable to make that surface periodic.\n");
    return NULL;
  }
  AG_FACE *copy = (AG_FACE *)ag_ob_copy(face);
  if (!copy) {
    ag_ob_delete_as(&srf);
    return NULL;
  }
  // Only the copy's surface is exchanged, so the picked face stays intact and the copy keeps its
  // other data.
  ag_ob_delete_as(&copy->srf);
  copy->srf = srf;
  // Comes after the exchange so that it works from the new surface.
  RebuildAgIsoEdges(copy);
  return copy;
}

// One picked edge supplies both the face to change and the direction in which to change it.
int32_t MakeSurfacePeriodicCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose an edge to make periodic";
  go.kinds = 2;
  if (GetObj(&go) != PICK_POINT || !go.picked || ag_type((AG_OB *)go.picked) != AG_ID_TEDGE) return 0;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  AG_TEDGE *te = (AG_TEDGE *)go.picked;
  AG_FACE *face = ag_te_face(te);
  if (!face) return 0;
  // A face on its own may sit in a shell of one face; a shell of several
  // is a solid or a part of one.
  if (face->owner && ag_ob_count(face->owner) > 1) {
    ConsolePrint("This face belongs to a solid - explode it first.\n");
    return 0;
  }
  const int32_t cls = ClassifyEdgeOnSurfaceSide(face, ag_te_pedge(te));
  // Picking either the u-min or the u-max side selects direction 0, and either v side selects 1.
  // An edge on none of the four sides leaves -1 and is turned away.
  int direction = -1;
  if (cls == EDGE_UMIN_SIDE || cls == EDGE_UMAX_SIDE) direction = 0;
  if (cls == EDGE_VMIN_SIDE || cls == EDGE_VMAX_SIDE) direction = 1;
  if (direction < 0) {
    ConsolePrint("The edge has to be a natural edge of the surface, not\na trimmed back one. Try the \"untrim\" command first.\n");
    return 0;
  }
  AG_FACE *periodic = PeriodicFace(face, direction);
  if (periodic) {
    AddAgObjectWithAttributes(face, periodic);
    RedrawViewportBackgrounds();
    FlushAllViewports();
  }
  return 0;
}
