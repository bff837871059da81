// menu_commands.cpp: what the items of "MENU_1" do: the command text each
// queues (after the cancel token unless its text answers a waiting
// prompt), the View and Tools actions taken at once, the popups brought up
// to date as they open, and the command "Menu".
#include <stdio.h>
#include <string.h>

#include "display/input.h"
#include "display/menus.h"
#include "display/model_file.h"
#include "display/named_views.h"
#include "display/redraw.h"
#include "display/display_list.h"
#include "display/view.h"
#include "display/view_commands.h"
#include "display/viewport.h"
#include "document/undo.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/help.h"
#include "shell/mainwnd.h"

namespace {
// One row links a menu item to the text it queues. The texts are string literals, so pointers to
// them stay good for the whole run.
struct MenuText {
  uint32_t id;
  const char *text;
  int32_t cancel;  // 1: the cancel token is queued first
};
}  // namespace

// The queuing items, by id.  Texts no command bears ("Edit", "EllipseEnd",
// "Rebuild", "Not_Implemented") are queued like the others and answered
// "Unknown Command"; the selection and object-snap texts answer a waiting
// prompt.
static const MenuText k_MenuTexts[] = {
    {101, "New", 1},
    {102, "Open", 1},
    {103, "Save", 1},
    {104, "SaveAs", 1},
    {105, "Merge", 1},
    {106, "Export", 1},
    {107, "PrintSetup", 1},
    {108, "Print", 1},
    {109, "Exit", 1},
    {201, "Undo", 1},
    {202, "Redo", 1},
    {203, "Delete", 1},
    {204, "DeleteAll", 1},
    {205, "PointsOff", 1},
    {206, "PointsOn", 1},
    {207, "All", 0},
    {208, "None", 0},
    {209, "Invert", 0},
    {210, "W", 0},
    {211, "C", 0},
    {212, "Lasso", 0},
    {213, "SelectLayer", 0},
    {219, "Join", 1},
    {220, "Explode", 1},
    {221, "Trim", 1},
    {222, "Split", 1},
    {223, "Extend", 1},
    {224, "Offset", 1},
    {225, "Fillet", 1},
    {226, "Chamfer", 1},
    {228, "Edit", 1},
    {304, "ZoomIn", 1},
    {305, "ZoomOut", 1},
    {306, "z", 1},
    {307, "ze", 1},
    {308, "zea", 1},
    {309, "zs", 1},
    {310, "zsa", 1},
    {312, "PanLeft", 1},
    {313, "PanRight", 1},
    {314, "PanUp", 1},
    {315, "PanDown", 1},
    {319, "RotateLeft", 1},
    {320, "RotateRight", 1},
    {321, "RotateUp", 1},
    {322, "RotateDown", 1},
    {334, "Top", 1},
    {335, "Bottom", 1},
    {336, "Left", 1},
    {337, "Right", 1},
    {338, "Front", 1},
    {339, "Back", 1},
    {340, "ViewCplaneTop", 1},
    {341, "ViewCplaneBottom", 1},
    {342, "ViewCplaneLeft", 1},
    {343, "ViewCplaneRight", 1},
    {344, "ViewCplaneFront", 1},
    {345, "ViewCplaneBack", 1},
    {347, "CplaneTop", 1},
    {348, "CplaneRight", 1},
    {349, "CplaneFront", 1},
    {350, "CplaneOrigin", 1},
    {351, "CplaneObject", 1},
    {352, "3Cplane", 1},
    {353, "CplaneZ", 1},
    {354, "CplaneX", 1},
    {355, "CplaneView", 1},
    {356, "VCplane", 1},
    {357, "RotateCplaneX", 1},
    {358, "RotateCplaneY", 1},
    {359, "RotateCplaneZ", 1},
    {360, "RotateCplaneNegX", 1},
    {361, "RotateCplaneNegY", 1},
    {362, "RotateCplaneNegZ", 1},
    {363, "NamedCplanes", 1},
    {364, "TraceBitmap", 1},
    {365, "EndTrace", 1},
    {366, "MoveTrace", 1},
    {367, "ScaleTrace", 1},
    {368, "AdjustTrace", 1},
    {369, "HideTrace", 1},
    {370, "ShowTrace", 1},
    {371, "NewViewport", 1},
    {372, "3View", 1},
    {373, "4View", 1},
    {401, "Point", 1},
    {402, "Line", 1},
    {403, "Lines", 1},
    {404, "Polyline", 1},
    {405, "CLine", 1},
    {406, "TanLine", 1},
    {407, "PerpLine", 1},
    {408, "VLine", 1},
    {409, "LineTT", 1},
    {410, "LinePP", 1},
    {411, "Normal", 1},
    {412, "Bisector", 1},
    {413, "Curve", 1},
    {414, "InterpCrv", 1},
    {415, "CurveSketch", 1},
    {416, "InterpCrvSrf", 1},
    {417, "CurveSketchSrf", 1},
    {418, "Circle", 1},
    {419, "2Circle", 1},
    {420, "3Circle", 1},
    {421, "CircleTTR", 1},
    {422, "CircleTTT", 1},
    {423, "Arc", 1},
    {424, "3Arc", 1},
    {425, "DirArc", 1},
    {426, "ArcTTR", 1},
    {427, "CArc", 1},
    {428, "CArcPt", 1},
    {429, "Ellipse", 1},
    {430, "EllipseEnd", 1},
    {431, "Polygon", 1},
    {432, "PolygonEdge", 1},
    {433, "Rectangle", 1},
    {434, "3Rectangle", 1},
    {435, "Conic", 1},
    {436, "Helix", 1},
    {437, "Spiral", 1},
    {438, "CurveBlend", 1},
    {439, "Proj", 1},
    {440, "Pull", 1},
    {441, "DupEdge", 1},
    {442, "Cob", 1},
    {443, "IntersectCrv", 1},
    {444, "Flowline", 1},
    {445, "Contour", 1},
    {446, "Sect", 1},
    {447, "Horizon", 1},
    {449, "ShowCV", 1},
    {450, "ShowGrev", 1},
    {452, "PointsOff", 1},
    {453, "EndBulge", 1},
    {454, "InsertKink", 1},
    {455, "InsertKnot", 1},
    {456, "RemoveKnot", 1},
    {457, "hbar", 1},
    {458, "Divide", 1},
    {459, "AttachEnd", 1},
    {460, "Attach", 1},
    {461, "Rebuild", 1},
    {463, "Updeg", 1},
    {464, "MakeCurvePeriodic", 1},
    {501, "SrfPoints", 1},
    {502, "EdgeSrf", 1},
    {503, "Srf1Crv", 1},
    {504, "Plane", 1},
    {505, "VPlane", 1},
    {506, "3Plane", 1},
    {507, "Extrude Curve", 1},
    {509, "SrfSum", 1},
    {510, "ExtrudeCrvToPt", 1},
    {513, "Rule", 1},
    {514, "Loft", 1},
    {515, "Sweep1", 1},
    {516, "Sweep2", 1},
    {517, "Rev", 1},
    {518, "SrfBlend", 1},
    {519, "Patch", 1},
    {525, "Not_Implemented", 1},
    {526, "ShowCV", 1},
    {527, "PointsOff", 1},
    {529, "InsertKnotSrf", 1},
    {528, "UpDegSrf", 1},
    {601, "Sphere", 1},
    {602, "2Sphere", 1},
    {603, "3Sphere", 1},
    {604, "Cylinder", 1},
    {605, "Tube", 1},
    {606, "Pipe", 1},
    {607, "Cone", 1},
    {608, "TCone", 1},
    {609, "Box", 1},
    {610, "3Box", 1},
    {611, "Ellipsoid", 1},
    {612, "Torus", 1},
    {613, "Sxtrd", 1},
    {614, "Extrude face", 1},
    {615, "Cap", 1},
    {616, "FltE", 1},
    {620, "Bu", 1},
    {621, "Bd", 1},
    {622, "Bi", 1},
    {701, "Copy", 1},
    {702, "Move", 1},
    {703, "Rotate", 1},
    {704, "Rotate3D", 1},
    {705, "Scale", 1},
    {706, "Stretch", 1},
    {707, "Mirror", 1},
    {708, "Align", 1},
    {709, "Shear", 1},
    {710, "ProjCP", 1},
    {711, "Array", 1},
    {712, "ArrayPolar", 1},
    {713, "ArrayCurve", 1},
    {714, "ArraySurface", 1},
    {715, "Twist", 1},
    {716, "Bend", 1},
    {717, "Taper", 1},
    {718, "Flow", 1},
    {801, "ShortCuts", 0},
    {806, "end", 0},
    {807, "near", 0},
    {808, "pt", 0},
    {809, "mid", 0},
    {810, "cen", 0},
    {811, "int", 0},
    {812, "perp", 0},
    {813, "alongperp", 0},
    {814, "tan", 0},
    {815, "alongtan", 0},
    {816, "knot", 0},
    {817, "along", 0},
    {818, "onsrf", 0},
    {819, "nosnap", 0},
    {820, "osnap", 0},
    {821, "nosnap", 0},
    {822, "ProjectOsnap", 0},
    {823, "Layer", 1},
    {824, "ChangeLayer", 1},
    {825, "Text", 1},
    {826, "Mesh", 1},
    {827, "ApplyMesh", 1},
    {828, "ExplodeMesh", 1},
    {829, "MeshPlane", 1},
    {830, "MeshBox", 1},
    {831, "MeshCylinder", 1},
    {832, "MeshCone", 1},
    {833, "MeshSphere", 1},
    {835, "HidePoints", 1},
    {836, "RestorePoints", 1},
    {837, "Distance", 1},
    {838, "Angle", 1},
    {839, "Radius", 1},
    {840, "Length", 1},
    {841, "Area", 1},
    {842, "Volume", 1},
    {843, "Toolbox", 1},
    {844, "OpenWS", 1},
    {845, "SaveWS", 1},
    {846, "SaveWSAs", 1},
    {901, "QRender", 1},
    {902, "QRenderAll", 1},
    {903, "Render", 1},
    {904, "RenderOptions", 1},
    {905, "Spotlight", 1},
    {906, "Texture", 1},
};

#define MENU_ABOUT_TEXT                                 \
  "Zentrovale Beta 21-Mar-97\n"                         \
  "A modeler of freeform NURBS curves, surfaces and solids.\n" \
  "\n"                                                  \
  "Questions and reports: the Zento project's issue tracker.\n"

// A plain search from the top, so rows need not be in id order (529 stands before 528), and
// several ids may share one text, as 452 and 527 do. text and cancel are written only when the id
// is found.
int32_t MenuItemText(uint32_t id, const char **text, int32_t *cancel) {
  for (const MenuText &m : k_MenuTexts)
    if (m.id == id) {
      *text = m.text;
      *cancel = m.cancel;
      return 1;
    }
  return 0;
}

// The actions on the active viewport that end in its redraw; nothing
// without one.
static int32_t ActiveViewAction(uint32_t id) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 1;
  // Read before the switch, so the cases below judge the projection as it was when the item was
  // chosen.
  const int32_t perspective = vp->projection != VIEW_PARALLEL;
  switch (id) {
    case 301: UndoViewActive(vp); break;
    case 302: RedoViewActive(vp); break;
    case 316: MoveTargetForward(vp); break;
    case 317: MoveTargetBackward(vp); break;
    case 323: TwistView(vp, VK_LEFT); break;
    case 324: TwistView(vp, VK_RIGHT); break;
    // 329 asks for the parallel projection and 330 for perspective. The toggle runs only if the
    // view is in the other one, so choosing the current projection again changes nothing and
    // merely redraws.
    case 329:
      if (perspective) ToggleViewportPerspective(vp);
      break;
    case 330:
      if (!perspective) ToggleViewportPerspective(vp);
      break;
    case 331:
    case 332:
      // The lens items have no effect on a parallel view; the early return also spares it a
      // redraw. UpdateViewMenu greys the same items in that state.
      if (!perspective) return 1;
      id == 331 ? LensZoomIn(vp) : LensZoomOut(vp);
      break;
    case 333:
      if (perspective) FovDialog();
      // Returns past the shared redraw below, so this function does not repaint the view after the
      // dialog.
      return 1;
    // The 0 tells MenuCommand that the id is not one of these, and its own switch tries it next.
    default: return 0;
  }
  // Each case that breaks ends up here, so a new action needs no redraw of its own; one that must
  // not repaint has to return instead.
  RedrawViewport(vp);
  return 1;
}

// Tries the recent files first, then the text table, then the view actions, and last the items
// handled directly here. An id given a row in the table therefore never reaches a case further
// down. The result is 1 when the id was dealt with and 0 when it is unknown.
int32_t MenuCommand(uint32_t id) {
  // The upper bound is excluded: the range holds exactly MENU_RECENT_FILE_ITEMS ids, the same ones
  // BuildRecentFileItems hands out.
  if (id >= MENU_RECENT_FILE_FIRST && id < MENU_RECENT_FILE_FIRST + MENU_RECENT_FILE_ITEMS) {
    OpenRecentFile(id);
    return 1;
  }
  const char *text;
  int32_t cancel;
  if (MenuItemText(id, &text, &cancel)) {
    // A row with cancel set starts a new command, so whatever is running has to end first. A row
    // without it must leave the running command alone, because its text is meant as the answer to
    // that command's prompt.
    if (cancel) CancelAndQueueCommand(text);
    else QueueAndEchoCommand(text);
    return 1;
  }
  if (ActiveViewAction(id)) return 1;
  switch (id) {
    case 303:
      MessageBoxA(g_MainWindow, "This Dialog box is not finished yet.", "Not finished", MB_OK);
      return 1;
    case 311: ZoomSetDialog(); return 1;
    case 318: PanSetDialog(); return 1;
    case 325: RotateSetDialog(); return 1;
    case 326:
    case 327:
    // The three consecutive ids map to modes 0, 1 and 2, so 327 sets mode 1. UpdateViewMenu uses
    // the same offset to place the check mark, and the ids have to stay in sequence.
    case 328: g_RedrawInterruptMode = (int32_t)id - 326; return 1;
    case 346: NamedViewsCommand(); return 1;
    case 802: ToggleHistoryWindow(g_Console); return 1;
    // Only the flag changes here. The check mark beside the item follows when the menu is next
    // opened and UpdateToolsMenu reads the flag.
    case 803: g_Ortho = !g_Ortho; return 1;
    case 804: g_GridSnap = !g_GridSnap; return 1;
    case 805: g_Crosshairs = !g_Crosshairs; return 1;
    case 1001: ShowHelpFinder(); return 1;
    case 1009: MessageBoxA(g_MainWindow, MENU_ABOUT_TEXT, "About Zentrovale", MB_OK); return 1;
    case RESTORE_VIEWPORT_MENU_ID: RestoreMaximizedViewport(); return 1;
  }
  return 0;
}

// Rebuilds the tail of the File menu each time it opens: everything after the Exit item is
// removed, then a separator and the current names are added. Exit therefore has to remain the last
// fixed item, as anything placed after it would be deleted.
void BuildRecentFileItems(HMENU file, const char *const *names, int32_t count, int32_t max) {
  // Starting from the item count means that, if Exit is not found, the deletion below aims past
  // the end and removes nothing.
  int pos = GetMenuItemCount(file);
  for (int i = 0; i < GetMenuItemCount(file); i++)
    if (GetMenuItemID(file, i) == MENU_EXIT_ID) {
      pos = i;
      break;
    }
  // The position stays the same because the following items move up after each deletion; the loop
  // ends when DeleteMenu finds nothing there and fails.
  while (DeleteMenu(file, (UINT)pos + 1, MF_BYPOSITION)) {
  }
  // The old entries are already gone by now, so an empty list leaves a menu that ends at Exit,
  // without a stray separator.
  if (!names || count <= 0) return;
  AppendMenuA(file, MF_SEPARATOR, 0, NULL);
  // Of the three limits, MENU_RECENT_FILE_ITEMS keeps the ids inside the range MenuCommand
  // recognizes, whatever max the caller passes.
  for (int32_t i = 0; i < count && i < max && i < MENU_RECENT_FILE_ITEMS; i++) {
    // The 16 extra bytes hold the number, the ampersand, the space and the terminator around a
    // name cut to MENU_RECENT_NAME_MAX.
    char label[MENU_RECENT_NAME_MAX + 16];
    // The ampersand marks the access key. The first nine entries read "&1 name" to "&9 name", the
    // tenth "1&0 name" so that its key is 0, and from "11 name" on there is no single digit left
    // to use.
    if (i < 9) snprintf(label, sizeof label, "&%d %.*s", (int)i + 1, MENU_RECENT_NAME_MAX, names[i]);
    else if (i == 9) snprintf(label, sizeof label, "1&0 %.*s", MENU_RECENT_NAME_MAX, names[i]);
    else snprintf(label, sizeof label, "%d %.*s", (int)i + 1, MENU_RECENT_NAME_MAX, names[i]);
    // The id carries the index, so the third file gets MENU_RECENT_FILE_FIRST + 2, and MenuCommand
    // passes that id whole to OpenRecentFile.
    AppendMenuA(file, MF_STRING, MENU_RECENT_FILE_FIRST + (UINT_PTR)i, label);
  }
}

// Items are addressed by command id, not by position, so moving them within the menu does not
// disturb the updates.
static void EnableItem(HMENU menu, UINT id, int32_t on) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}
static void CheckItem(HMENU menu, UINT id, int32_t on) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void UpdateEditMenu(HMENU menu) {
  // Undo and Redo are available only while their stacks hold something.
  EnableItem(menu, 201, g_UndoStack.count > 0);
  EnableItem(menu, 202, g_RedoStack.count > 0);
}

void UpdateViewMenu(HMENU menu) {
  const Viewport *vp = g_ActiveViewport;
  // Without an active viewport there is nothing to read the states from, so the items keep the
  // look they had.
  if (!vp) return;
  const int32_t stack = vp->viewStackSize > 0;
  // The order of the tests matters: entry 0 is read only once the stack has a size and its array
  // exists. An unused first entry means there is no view to return to.
  EnableItem(menu, 301, stack && vp->viewUndo && vp->viewUndo[0].used);
  EnableItem(menu, 302, stack && vp->viewRedo && vp->viewRedo[0].used);
  // A mode outside 0 to 2 has no item of its own, so the marks are then left as they were.
  // Otherwise all three items are set, which clears the mark of the previous mode.
  if (g_RedrawInterruptMode >= 0 && g_RedrawInterruptMode <= 2)
    for (UINT i = 0; i < 3; i++) CheckItem(menu, 326 + i, g_RedrawInterruptMode == (int32_t)i);
  const int32_t parallel = vp->projection == VIEW_PARALLEL;
  // The two items behave like a pair of radio buttons: exactly one is checked, according to the
  // projection.
  CheckItem(menu, 329, parallel);
  CheckItem(menu, 330, !parallel);
  // These are the lens and field-of-view items, which ActiveViewAction ignores in a parallel view.
  for (UINT id = 331; id <= 333; id++) EnableItem(menu, id, !parallel);
  const int32_t bitmap = vp->traceBitmap != NULL;
  // These items act on a trace bitmap already present in the viewport. Item 364, which queues
  // TraceBitmap, is not touched, so it can be chosen when there is none.
  for (UINT id = 365; id <= 368; id++) EnableItem(menu, id, bitmap);
  // Hide and Show exclude each other: with a bitmap one of the two is enabled, and without one
  // both are grey.
  EnableItem(menu, 369, bitmap && !vp->traceHidden);
  EnableItem(menu, 370, bitmap && vp->traceHidden);
}

void UpdateToolsMenu(HMENU menu) {
  CheckItem(menu, 803, g_Ortho != 0);
  CheckItem(menu, 804, g_GridSnap != 0);
  CheckItem(menu, 805, g_Crosshairs != 0);
  // Unlike the three above, item 822 is not toggled in MenuCommand. It queues its text from the
  // table, and only the resulting flag is shown here.
  CheckItem(menu, 822, g_ProjectOsnap != 0);
}

// Works out which top-level menu is opening by comparing handles and refreshes just that one. The
// second parameter is ignored.
void InitMenuPopup(HMENU popup, uint32_t) {
  HMENU bar = g_MainWindow ? GetMenu(g_MainWindow) : NULL;
  // A null popup has to be refused here, because GetSubMenu also returns NULL for an entry without
  // a submenu and the two would match below.
  if (!bar || !popup) return;
  int position = -1;
  for (int i = 0; i < MENU_TOP_LEVEL_COUNT; i++)
    if (GetSubMenu(bar, i) == popup) {
      position = i;
      break;
    }
  // A nested popup is not found in the bar, so position is still -1 and no case applies.
  switch (position) {
    case MENU_POSITION_FILE:
      BuildRecentFileItems(popup, (const char *const *)g_RecentFiles.data, g_RecentFiles.count,
                           g_RecentFilesMenuMax);
      break;
    case MENU_POSITION_EDIT: UpdateEditMenu(popup); break;
    case MENU_POSITION_VIEW: UpdateViewMenu(popup); break;
    case MENU_POSITION_TOOLS: UpdateToolsMenu(popup); break;
  }
}

// Replaces the main window's menu with a fresh copy from the resources. On either failure it
// returns 0 and the window keeps the menu it had.
int32_t UseStandardMenu(void) {
  HMENU menu = LoadMenuA(g_hInstance, MAIN_MENU_NAME);
  if (!menu) return 0;
  // The old handle has to be fetched before SetMenu, as the window no longer gives it out
  // afterwards.
  HMENU old = GetMenu(g_MainWindow);
  if (!SetMenu(g_MainWindow, menu)) {
    // A menu that was not attached to a window is not freed along with one, so it must be
    // destroyed here.
    DestroyMenu(menu);
    return 0;
  }
  // SetMenu only detaches the previous menu. Destroying it before the swap succeeded would leave
  // the window with a dead handle.
  if (old) DestroyMenu(old);
  DrawMenuBar(g_MainWindow);
  return 1;
}
