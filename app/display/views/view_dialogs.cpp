// view_dialogs.cpp: the four modal dialogs that set the zoom, pan and
// rotation steps and the perspective field of view.  Values at or below
// VIEW_DIALOG_MIN are ignored so that a cleared field keeps the old step.
#include <math.h>

#include "display/input.h"
#include "display/redraw.h"
#include "display/view.h"
#include "display/view_commands.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

// Describes four dialogs as static templates and runs them modally: each dialog procedure fills
// its controls from the current settings or the active viewport, and an apply function copies them
// back on OK. RegisterViewDialogs files the templates by name, and the run functions at the end
// open them by the same names, so registration must come first. EndOnButton is the shared way out,
// and since the settings are written only from the apply functions, Cancel leaves them as they
// were. The step dialogs write global settings, while the field-of-view dialog changes the lens of
// the active viewport, files an undo step and redraws.
#define DLG_STYLE (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)
#define ITEM_STYLE (WS_CHILD | WS_VISIBLE | WS_TABSTOP)
#define LABEL(text, id, x, y, w) {"STATIC", text, id, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, w, 10}
#define EDIT(id, x, y) {"EDIT", "", id, ITEM_STYLE | WS_BORDER | ES_AUTOHSCROLL, x, y, 50, 12}
#define CHECK(text, id, x, y, w) {"BUTTON", text, id, ITEM_STYLE | BS_AUTOCHECKBOX, x, y, w, 10}
#define RADIO(text, id, x, y, w) {"BUTTON", text, id, ITEM_STYLE | BS_AUTORADIOBUTTON, x, y, w, 10}
// Expands to two items, so it stands last in an item list and counts as two in the total TEMPLATE
// computes.
#define OK_CANCEL(y)                                                                  \
  {"BUTTON", "OK", IDOK, ITEM_STYLE | BS_DEFPUSHBUTTON, 20, y, 45, 14},                \
  {                                                                                   \
    "BUTTON", "Cancel", IDCANCEL, ITEM_STYLE | BS_PUSHBUTTON, 80, y, 45, 14           \
  }
// The item count comes from sizeof, so items must be the array itself; a pointer would give a
// wrong count.
#define TEMPLATE(name, title, h, items)                                                      \
  {name, DLG_STYLE, 0, 0, 170, h, title, "MS Sans Serif", 8, NULL,                           \
   (int)(sizeof items / sizeof items[0]), items}

static const char *const DOUBLE_FORMAT = "%.3lf";

// The numeric ids are the only link between an item and the code: ZoomSetDlgProc and ApplyZoomSet
// repeat them as literals, so a renumbered item must change in all three places.
static const PL_DIALOG_ITEM s_ZoomItems[] = {
    LABEL("Zoom In:", 201, 7, 8, 90), EDIT(101, 110, 6),
    LABEL("Zoom Out:", 202, 7, 24, 90), EDIT(102, 110, 22),
    CHECK("Zoom Out = 1 / Zoom In", 103, 7, 40, 150),
    LABEL("Zoom Extents Border:", 204, 7, 56, 100), EDIT(104, 110, 54),
    LABEL("Zoom Extents Perspective Border:", 205, 7, 72, 100), EDIT(105, 110, 70),
    OK_CANCEL(90)};
static const PL_DIALOG_ITEM s_PanItems[] = {
    RADIO("Absolute:", 101, 7, 8, 90), RADIO("Relative Factor:", 102, 7, 24, 90),
    EDIT(103, 110, 6), EDIT(104, 110, 22),
    CHECK("Reverse Action", 105, 7, 40, 150), OK_CANCEL(58)};
static const PL_DIALOG_ITEM s_RotateItems[] = {
    RADIO("Absolute:", 101, 7, 8, 90), RADIO("Divisions of a circle:  1 / ", 102, 7, 24, 100),
    EDIT(103, 110, 6), EDIT(104, 110, 22),
    CHECK("Reverse Action", 105, 7, 40, 150), CHECK("Stop At Poles", 106, 7, 54, 150),
    RADIO("Rotate around world axes", 107, 7, 68, 150),
    RADIO("Rotate relative to current view", 108, 7, 82, 150), OK_CANCEL(100)};
// The millimetre choice and its edit field are created disabled, so ApplyFov tests only the radios
// 106 and 107.
static const PL_DIALOG_ITEM s_FovItems[] = {
    LABEL("", 101, 7, 6, 150), LABEL("", 102, 7, 18, 150), LABEL("", 103, 7, 30, 150),
    {"BUTTON", "Specific mm:", 105, ITEM_STYLE | BS_AUTORADIOBUTTON | WS_DISABLED, 7, 46, 90, 10},
    RADIO("Angle:", 106, 7, 60, 90), RADIO("Viewplane Size:", 107, 7, 74, 90),
    {"EDIT", "", 108, ITEM_STYLE | WS_BORDER | WS_DISABLED, 110, 44, 50, 12},
    EDIT(109, 110, 58), EDIT(110, 110, 72), OK_CANCEL(92)};

static const PL_DIALOG_TEMPLATE s_ViewDialogs[] = {
    TEMPLATE("zoomset", "Change Zoom Parameters", 112, s_ZoomItems),
    TEMPLATE("panset", "Change Pan Parameters", 80, s_PanItems),
    TEMPLATE("rotateset", "Change Rotate Parameters", 122, s_RotateItems),
    TEMPLATE("fov", "Set Perspective Field of View", 114, s_FovItems)};

// Stops at the first template that is refused, leaving the later ones unregistered. The pointers
// handed over stay valid because the table is static.
int32_t RegisterViewDialogs(void) {
  for (const PL_DIALOG_TEMPLATE &t : s_ViewDialogs)
    if (!PlatformRegisterDialog(&t)) return 0;
  return 1;
}

// The field's value when it reads as one above VIEW_DIALOG_MIN; else old.
static double FieldOr(HWND dlg, int32_t item, double old) {
  double v = 0.0;
  // Both tests must pass: a failed read and a value exactly equal to the minimum both give old.
  return GetDlgItemDouble(dlg, item, &v) && v > VIEW_DIALOG_MIN ? v : old;
}

// A border: the field's value, 0 when it reads at or below VIEW_DIALOG_MIN.
static double BorderField(HWND dlg, int32_t item, double old) {
  double v = old;
  GetDlgItemDouble(dlg, item, &v);
  // Where FieldOr would fall back to old for a low number, this gives 0.0, so a border can be
  // switched off.
  return v < VIEW_DIALOG_MIN ? 0.0 : v;
}

// Ends on OK (after apply) or Cancel; 1 when the message was one of them.
static int32_t EndOnButton(HWND dlg, WPARAM wp, void (*apply)(HWND)) {
  // The controls are read before the dialog is ended. The 1 given to EndDialog becomes the result
  // of DialogBoxParamA, which FovDialog compares against.
  if (LOWORD(wp) == IDOK) {
    apply(dlg);
    EndDialog(dlg, 1);
    return 1;
  }
  if (LOWORD(wp) == IDCANCEL) {
    EndDialog(dlg, 0);
    return 1;
  }
  // Commands from other controls end here, and the 0 makes the dialog procedure report them as not
  // handled.
  return 0;
}

static void ApplyZoomSet(HWND dlg) {
  // Read first because it decides below whether field 102 counts at all.
  g_ZoomOutIsInverse = IsDlgButtonChecked(dlg, 103) == BST_CHECKED;
  double in = 0.0;
  GetDlgItemDouble(dlg, 101, &in);
  if (in > VIEW_DIALOG_MIN) g_ZoomInFactor = in;
  // Replaces a stored factor that is itself below the minimum, before the next line divides by it.
  if (g_ZoomInFactor < VIEW_DIALOG_MIN) g_ZoomInFactor = 0.9;
  // With the box checked, a zoom-in factor of 0.8 gives 1 / 0.8 = 1.25 and whatever stands in
  // field 102 is ignored.
  if (g_ZoomOutIsInverse) g_ZoomOutFactor = 1.0 / g_ZoomInFactor;
  else g_ZoomOutFactor = FieldOr(dlg, 102, g_ZoomOutFactor);
  g_ZoomExtentsBorder = BorderField(dlg, 104, g_ZoomExtentsBorder);
  g_PerspectiveZoomBorder = BorderField(dlg, 105, g_PerspectiveZoomBorder);
}

INT_PTR CALLBACK ZoomSetDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  if (msg == WM_INITDIALOG) {
    CenterWindow(dlg);
    SetDlgItemDouble(dlg, 101, DOUBLE_FORMAT, g_ZoomInFactor);
    SetDlgItemDouble(dlg, 102, DOUBLE_FORMAT, g_ZoomOutFactor);
    CheckDlgButton(dlg, 103, g_ZoomOutIsInverse ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemDouble(dlg, 104, DOUBLE_FORMAT, g_ZoomExtentsBorder);
    SetDlgItemDouble(dlg, 105, DOUBLE_FORMAT, g_PerspectiveZoomBorder);
    return TRUE;
  }
  return msg == WM_COMMAND && EndOnButton(dlg, wp, ApplyZoomSet);
}

static void ApplyPanSet(HWND dlg) {
  // Only radio 101 is asked; if it is not checked, the relative mode applies.
  g_PanAbsolute = IsDlgButtonChecked(dlg, 101) == BST_CHECKED;
  // Distance and factor are both stored whichever mode is chosen, so the number of the idle mode
  // is kept for a later switch.
  g_PanDistance = FieldOr(dlg, 103, g_PanDistance);
  g_PanFactor = FieldOr(dlg, 104, g_PanFactor);
  g_PanReverse = IsDlgButtonChecked(dlg, 105) == BST_CHECKED;
}

INT_PTR CALLBACK PanSetDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  if (msg == WM_INITDIALOG) {
    CenterWindow(dlg);
    CheckRadioButton(dlg, 101, 102, g_PanAbsolute ? 101 : 102);
    SetDlgItemDouble(dlg, 103, DOUBLE_FORMAT, g_PanDistance);
    SetDlgItemDouble(dlg, 104, DOUBLE_FORMAT, g_PanFactor);
    CheckDlgButton(dlg, 105, g_PanReverse ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  return msg == WM_COMMAND && EndOnButton(dlg, wp, ApplyPanSet);
}

static void ApplyRotateSet(HWND dlg) {
  g_RotateAbsolute = IsDlgButtonChecked(dlg, 101) == BST_CHECKED;
  double deg = 0.0;
  // The field is in degrees and the setting in radians: 90 is stored as about 1.571.
  // RotateSetDlgProc converts back for display.
  if (GetDlgItemDouble(dlg, 103, &deg) && deg > VIEW_DIALOG_MIN) g_RotateStep = deg * M_PI / 180.0;
  // Stored as the plain divisor typed after "1 /", with no conversion to an angle.
  g_RotateDivisions = FieldOr(dlg, 104, g_RotateDivisions);
  g_RotateReverse = IsDlgButtonChecked(dlg, 105) == BST_CHECKED;
  g_StopAtPoles = IsDlgButtonChecked(dlg, 106) == BST_CHECKED;
  g_RotateAboutView = IsDlgButtonChecked(dlg, 107) != BST_CHECKED;
}

INT_PTR CALLBACK RotateSetDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  if (msg == WM_INITDIALOG) {
    CenterWindow(dlg);
    CheckRadioButton(dlg, 101, 102, g_RotateAbsolute ? 101 : 102);
    SetDlgItemDouble(dlg, 103, DOUBLE_FORMAT, g_RotateStep * 180.0 / M_PI);
    SetDlgItemDouble(dlg, 104, DOUBLE_FORMAT, g_RotateDivisions);
    CheckDlgButton(dlg, 105, g_RotateReverse ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, 106, g_StopAtPoles ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dlg, 107, 108, g_RotateAboutView ? 108 : 107);
    return TRUE;
  }
  return msg == WM_COMMAND && EndOnButton(dlg, wp, ApplyRotateSet);
}

static void ApplyFov(HWND dlg) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return;
  double v = 0.0;
  if (IsDlgButtonChecked(dlg, 106) == BST_CHECKED) {
    // The upper bound keeps the tangent finite and positive, since it grows without limit towards
    // 90 degrees. A rejected value changes nothing and files no undo step.
    if (GetDlgItemDouble(dlg, 109, &v) && v > VIEW_DIALOG_MIN && v < 90.0) {
      // The undo step must be pushed before the lens is overwritten, so that it can hold the old
      // view.
      PushViewUndo(vp);
      // The lens is the tangent of the typed angle: 45 degrees gives 1.0 and 30 gives about 0.577.
      vp->lens = tan(v * M_PI / 180.0);
    }
  } else if (IsDlgButtonChecked(dlg, 107) == BST_CHECKED) {
    if (GetDlgItemDouble(dlg, 110, &v) && v > VIEW_DIALOG_MIN) {
      PushViewUndo(vp);
      // The viewplane size is the lens value itself, so it needs no conversion and has no upper
      // bound here.
      vp->lens = v;
    }
  }
}

INT_PTR CALLBACK FovDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  if (msg == WM_INITDIALOG) {
    CenterWindow(dlg);
    const Viewport *vp = g_ActiveViewport;
    if (vp) {
      // The inverse of the tangent in ApplyFov: a lens of 1.0 shows as 45.000. The current values
      // go to the labels 102 and 103, while the edit fields 109 and 110 are not filled.
      SetDlgItemDouble(dlg, 102, DOUBLE_FORMAT, atan(vp->lens) * 180.0 / M_PI);
      SetDlgItemDouble(dlg, 103, DOUBLE_FORMAT, vp->lens);
    }
    return TRUE;
  }
  return msg == WM_COMMAND && EndOnButton(dlg, wp, ApplyFov);
}

static int32_t RunViewDialog(const char *name, DLGPROC proc) {
  // OK and Cancel end with 1 and 0, so both return 1 here; only a negative result, a dialog that
  // could not run, returns 0.
  return DialogBoxParamA(g_hInstance, name, g_MainWindow, proc, 0) >= 0;
}

int32_t ZoomSetDialog(void) { return RunViewDialog("zoomset", ZoomSetDlgProc); }
int32_t PanSetDialog(void) { return RunViewDialog("panset", PanSetDlgProc); }
int32_t RotateSetDialog(void) { return RunViewDialog("rotateset", RotateSetDlgProc); }

int32_t FovDialog(void) {
  Viewport *vp = g_ActiveViewport;
  // A parallel view is refused before the dialog opens, as is having no active viewport.
  if (!vp || vp->projection == VIEW_PARALLEL) return 0;
  // Calls DialogBoxParamA directly because RunViewDialog does not tell OK from Cancel; anything
  // but OK skips the redraw.
  if (DialogBoxParamA(g_hInstance, "fov", g_MainWindow, FovDlgProc, 0) != 1) return 0;
  RedrawViewport(vp);
  return 1;
}
