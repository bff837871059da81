// display_commands.cpp: the display layer's part of the command set: every
// name whose handler this layer holds, in the set's listing order (the
// shell's names, then the document's, then the viewports' and input's).
// The handlers live with their topics; this file only names them.
#include "display/ag_object.h"
#include "display/bitmap_files.h"
#include "display/color_chooser.h"
#include "display/cplane_commands.h"
#include "display/debug_dumps.h"
#include "display/display_layer.h"
#include "display/input.h"
#include "display/layer_dialog.h"
#include "display/menus.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "display/mscribe.h"
#include "display/named_views.h"
#include "display/toolbox.h"
#include "display/transform_selected.h"
#include "display/view_commands.h"
#include "display/viewport.h"
#include "shell/command.h"

// Ties each command name the user can type to the function that runs it, and hands the whole table
// to the shell in one call. Several names may share one handler: RestorePoints, ShowPoints and
// UnhidePoints all run ShowPointsCommand, and Merge and Import both run Merge. A handler takes no
// arguments and returns an int32_t, as LayerDialog does for "Layer" with 1 after OK and 0
// otherwise. The last number in a row is passed on with the entry and is not read here, so a new
// row should take its value from the meaning CommandEntry gives it.
static const CommandEntry k_DisplayCommands[] = {
    // The shell's names whose handlers read the viewports.
    {"Menu", UseStandardMenu, 0},
    {"agtest", AgTestCommand, 0},
    {"dumpclasses", DumpClassesCommand, 0},
    {"testcolor", TestColorCommand, 0},
    {"toolbox", CmdToolboxes, 0},
    {"OpenWS", OpenWorkspaceCommand, 0},
    {"SaveWS", SaveWorkspaceCommand, 0},
    {"SaveWSAs", SaveWorkspaceAsCommand, 0},
    // The document's names whose handlers pick in the viewports.
    {"HidePoints", HidePointsCommand, 0},
    {"RestorePoints", ShowPointsCommand, 0},
    {"ShowPoints", ShowPointsCommand, 0},
    {"UnhidePoints", ShowPointsCommand, 0},
    {"ProjCP", ProjCPCommand, 0},
    {"CreatePCurves", CreatePCurvesCommand, 0},
    {"SetHotspot", SetHotspotCommand, 0},
    {"SelectLayer", SelectLayerCommand, 0},
    {"SelMesh", SelMeshCommand, 0},
    {"SelPoint", SelPointCommand, 0},
    {"SelCurve", SelCurveCommand, 0},
    {"SelSurface", SelSurfaceCommand, 0},
    {"SelSolid", SelSolidCommand, 0},
    {"SelLight", SelLightCommand, 0},
    {"Layer", LayerDialog, 0},
    {"Point", PointCommand, 0},
    {"New", NewCommand, 0},
    {"Save", SaveModel, 0},
    {"SaveAs", SaveAsFile, 0},
    {"Open", OpenFile, 0},
    {"Delete", DeleteCommand, 0},
    {"DeleteAll", DeleteAllCommand, 0},
    {"Merge", Merge, 0},
    {"Import", Merge, 0},
    {"Export", ExportSelected, 0},
    {"All", SelectAllCommand, 0},
    {"None", SelectNoneCommand, 0},
    {"Invert", InvertSelectionCommand, 0},
    {"w", SelectWindowCommand, 0},
    {"c", SelectCrossingCommand, 0},
    {"lasso", LassoCommand, 0},
    {"SelectConnected", SelectConnectedCommand, 0},
    {"oldmesh", OldMeshCommand, 0},
    {"PointsOn", PointsOnCommand, 0},
    {"PointsOff", PointsOffCommand, 0},
    {"POn", PointsOnCommand, 0},
    {"POff", PointsOffCommand, 0},
    // Viewports, views, construction planes and input.
    {"NextViewport", NextViewportCommand, 0},
    {"PrevViewport", PrevViewportCommand, 0},
    {"ZoomIn", ZoomInCommand, 0},
    {"ZoomOut", ZoomOutCommand, 0},
    {"Mscribe", MscribeCommand, 1},
    {"MscribeOff", MscribeOffCommand, 1},
    {"PauseMscribe", PauseMscribeCommand, 1},
    {"MscribeSketch", MscribeSketchCommand, 0},
    {"MscribeClick", MscribeClickCommand, 1},
    {"ShowGrid", ShowGridCommand, 0},
    {"TestRegenSpeed", TestRegenSpeedCommand, 0},
    {"TestBlitSpeed", TestBlitSpeedCommand, 0},
    {"Display", DisplayCommand, 0},
    {"zbuffer", ZBufferCommand, 0},
    {"SwapView", SwapViewCommand, 0},
    {"NewViewport", NewViewportCommand, 0},
    {"3View", ThreeViewCommand, 0},
    {"4View", FourViewCommand, 0},
    {"ViewInfo", ViewInfoCommand, 0},
    {"NamedViews", NamedViewsCommand, 0},
    {"NamedView", NamedViewsCommand, 0},
    {"NamedCplanes", NamedCplanesCommand, 0},
    {"NamedCplane", NamedCplanesCommand, 0},
    {"TestMaxSpeed", TestMaxSpeedCommand, 1},
    {"zm", ZoomDragCommand, 1},
    {"rm", RotateDragCommand, 1},
    {"pan", PanDragCommand, 1},
    {"z", ZoomWindowCommand, 1},
    {"ze", ZoomExtentsCommand, 1},
    {"zea", ZoomExtentsAllCommand, 1},
    {"zs", ZoomSelectedCommand, 1},
    {"zsa", ZoomSelectedAllCommand, 1},
    {"ZoomX", ZoomXCommand, 1},
    {"PlaceTarget", PlaceTargetCommand, 0},
    {"PlaceCameraTarget", PlaceCameraTargetCommand, 0},
    {"PanLeft", PanLeftCommand, 0},
    {"PanRight", PanRightCommand, 0},
    {"PanUp", PanUpCommand, 0},
    {"PanDown", PanDownCommand, 0},
    {"RotateLeft", RotateLeftCommand, 0},
    {"RotateRight", RotateRightCommand, 0},
    {"RotateUp", RotateUpCommand, 0},
    {"RotateDown", RotateDownCommand, 0},
    {"Top", TopViewCommand, 1},
    {"Bottom", BottomViewCommand, 1},
    {"Left", LeftViewCommand, 1},
    {"Right", RightViewCommand, 1},
    {"Front", FrontViewCommand, 1},
    {"Back", BackViewCommand, 1},
    {"TogglePerspective", TogglePerspectiveCommand, 1},
    {"ViewCplaneTop", ViewCplaneTopCommand, 1},
    {"Plan", ViewCplaneTopCommand, 1},
    {"ViewCplaneBottom", ViewCplaneBottomCommand, 1},
    {"ViewCplaneLeft", ViewCplaneLeftCommand, 1},
    {"ViewCplaneRight", ViewCplaneRightCommand, 1},
    {"ViewCplaneFront", ViewCplaneFrontCommand, 1},
    {"ViewCplaneBack", ViewCplaneBackCommand, 1},
    {"CplaneTop", CplaneTopCommand, 0},
    {"CplaneFront", CplaneFrontCommand, 0},
    {"CplaneRight", CplaneRightCommand, 0},
    {"CplaneObject", CplaneObjectCommand, 0},
    {"CplaneView", CplaneViewCommand, 0},
    {"RotateCplaneX", RotateCplaneXCommand, 0},
    {"RotateCplaneY", RotateCplaneYCommand, 0},
    {"RotateCplaneZ", RotateCplaneZCommand, 0},
    {"RotateCplaneNegX", RotateCplaneNegXCommand, 0},
    {"RotateCplaneNegY", RotateCplaneNegYCommand, 0},
    {"RotateCplaneNegZ", RotateCplaneNegZCommand, 0},
    {"CplaneOrigin", CplaneOriginCommand, 0},
    {"GridSize", GridSizeCommand, 0},
    {"GridThick", GridThickCommand, 0},
    {"GridSections", GridSectionsCommand, 0},
    {"GridSnap", GridSnapCommand, 1},
    {"Ortho", OrthoCommand, 1},
    {"s", SnapToggleCommand, 1},
    {"Snap", SnapToggleCommand, 1},
    {"o", OrthoToggleCommand, 1},
    {"SnapSize", SnapSizeCommand, 1},
    {"Osnap", OsnapCommand, 1},
    {"Nosnap", NosnapCommand, 0},
    {"ProjectOsnap", ProjectOsnapCommand, 1},
    {"OrthoAngle", OrthoAngleCommand, 1},
};

// Reached through g_DisplayLayer, whose table of functions holds this one beside the display's
// start, settings and stop steps, so nothing in the display layer calls it directly. It only
// passes on the names and function pointers and runs no handler, so handlers may depend on things
// that are set up later, such as the viewports that DisplayOpenWindows creates. To add a command,
// declare its handler in one of the included headers and give it a row in the table; this function
// needs no change.
void RegisterDisplayCommands(void) {
  // The count is the size of the whole array divided by the size of one row, so it follows the
  // table when rows are added or removed. This works only while k_DisplayCommands is a true array
  // in this scope; through a pointer, sizeof would give the pointer's size and a wrong count. The
  // table is static and const, so its rows and the names they point to last as long as the
  // program, and the address handed over stays valid after this function returns.
  RegisterCommandTable(k_DisplayCommands, (int32_t)(sizeof k_DisplayCommands / sizeof k_DisplayCommands[0]));
}
