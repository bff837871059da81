// display_layer.cpp: what the display layer does when the application
// starts, reads its settings and shuts down.
#include "display/display_layer.h"
#include "display/ag_object.h"
#include "display/bitmap_files.h"
#include "display/color_chooser.h"
#include "display/cplane_commands.h"
#include "display/display_list.h"
#include "display/grid.h"
#include "display/input.h"
#include "display/menus.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "display/mscribe.h"
#include "display/layer_dialog.h"
#include "display/named_views.h"
#include "display/palette.h"
#include "display/toolbox.h"
#include "display/transform_selected.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/view_commands.h"
#include "display/viewport.h"
#include "document/object.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"

// The palettes and the display's depth; the static colours at each end of
// the palette decide the animated entry of an 8-bit display.
static void MakePalettes(void) {
  g_ViewportPalette = CreateViewportPalette();
  g_RenderPalette = CreateRenderPalette();
  g_DisplayBitsPerPixel = DisplayBitsPerPixel();
  if (g_DisplayBitsPerPixel == 8) g_AnimatedPaletteIndex = 255 - NumStaticColors();
  ResetSystemPalette();
}

// One [Colors] key as a viewport-palette index.
static uint8_t ReadColorIndex(const char *key, int32_t r, int32_t g, int32_t b) {
  IniReadColor("Colors", key, &r, &g, &b);
  return (uint8_t)NearestPaletteIndex(r, g, b);
}

// The [Colors] keys the drawing colours come from.
static void ReadColors(void) {
  const int32_t grey = g_DisplayBitsPerPixel < 8 ? 128 : 160;
  int32_t r = grey, g = grey, b = grey;
  IniReadColor("Colors", "Background", &r, &g, &b);
  g_BackgroundColorIndex = (uint8_t)NearestPaletteIndex(r, g, b);
  r = 255, g = 255, b = 0;
  IniReadColor("Colors", "Select", &r, &g, &b);
  g_SelectColorIndex = (uint8_t)NearestPaletteIndex(r, g, b);
  g_SelectPen = CreatePen(PS_SOLID, 1, PALETTERGB(r, g, b));
  g_GridColorIndex = ReadColorIndex("Grid", 192, 192, 192);
  g_ThickGridColorIndex = ReadColorIndex("ThickGrid", 192, 192, 192);
  g_GridXAxisColorIndex = ReadColorIndex("GridXAxis", 255, 0, 0);
  g_GridYAxisColorIndex = ReadColorIndex("GridYAxis", 0, 255, 0);
}

static Viewport *NextViewport(Viewport *vp) { return vp->next; }
static Viewport *FirstOfViewports(void) { return FirstViewport; }
static int32_t ViewportIsHidden(Viewport *vp) { return vp->hidden; }
// The end of every command makes a viewport active when none is.
static void ActivateAnyViewport(void) {
  if (!g_ActiveViewport) SetActiveViewport(FirstViewport);
}

// The document reaches the viewports through its hooks.
static void FillDocumentViewports(void) {
  g_DocumentViewports.first = FirstOfViewports;
  g_DocumentViewports.next = NextViewport;
  g_DocumentViewports.is_hidden = ViewportIsHidden;
  g_DocumentViewports.redraw_all = RedrawAllViewports;
  g_DocumentViewports.flush_all = FlushAllViewports;
  g_DocumentViewports.blit_all = PrepAndBlitAllViewports;
  g_DocumentViewports.activate_any = ActivateAnyViewport;
  g_DocumentViewports.palette_index = NearestPaletteIndex;
}

static int32_t DisplayStart(void) {
  FillDocumentViewports();
  InitOsnapPoints();
  InitNamedLists();
  LoadNamedColors();
  if (!RegisterViewDialogs() || !RegisterNamedViewDialogs() || !RegisterMainMenu() || !RegisterLayerEditDialog() ||
      !RegisterColorDialog() || !RegisterToolboxDialogs())
    return 0;
  return InitLineRoutineTable();
}

// Keys typed at the main window steer the active viewport.
static int32_t DisplayKeyDown(uint32_t vk) { return ViewKeyDown(vk); }

// The display's steps at the end of every command: the point snap forgets
// the command's points, and what GetSelectedObjects let the user pick is
// unselected again.
static void DisplayEndCommand(void) {
  ClearOsnapPoints();
  UnselectAllPending();
}

static void DisplayLoadSettings(void) {
  MakePalettes();
  ReadColors();
  g_GdiMarkerHalfSize = 2;
  CreateAxisPens(PALETTERGB(255, 0, 0), PALETTERGB(0, 255, 0), PALETTERGB(0, 0, 255));
  LoadRecentFiles();
}

// The palettes are the stock default palette where the display is not
// 8-bit; deleting a stock object does nothing.
static void DisplayFreeSettings(void) {
  HGDIOBJ palettes[] = {g_ViewportPalette, g_RenderPalette};
  for (HGDIOBJ p : palettes)
    if (p) DeleteObject(p);
  g_ViewportPalette = g_RenderPalette = NULL;
}

// The viewports open last: Top, Perspective and Front.
static int32_t DisplayOpenWindows(void) {
  if (!RegisterViewportClass() || !RegisterDisplayWindowClass() || !RegisterColorPickerClass()) return 0;
  if (!InitToolboxModule()) return 0;
  CreateStandardViewports();
  SetMainWindowTitle();
  RestoreWorkspace();
  return 1;
}

// Every viewport has gone with the main window by now.  The arm goes
// first of all.
static void DisplayStop(void) {
  ReleaseMicroScribe();
  SaveRecentFiles();
  if (FirstViewport) MessageBoxA(NULL, "Error - FirstViewport is not NULL", NULL, MB_OK);
  DeleteAxisPens();
  UnregisterViewportClass();
  UnregisterDisplayWindowClass();
  UnregisterColorPickerClass();
  FreeToolboxResources();
  FreeLineRoutineTables();
  FreeOsnapPoints();
  FreeClickCandidates();
  FreeAgPickLists();
  ClearNamedLists();
  FreeNamedColors();
}

// The object classes in their order: meshes, kernel objects, spotlights,
// points.
static void DisplayInitClasses(void) {
  InitMeshClass();
  InitAgObjectClass();
  InitSpotlightClass();
  InitPointClass();
}

// The main window's messages: the palette ones realise the viewport
// palette (a change repaints the viewports and the toolboxes); the arm's
// registered messages go to the arm.
static int32_t DisplayMainMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_QUERYNEWPALETTE || msg == WM_PALETTECHANGED) {
    if (msg == WM_PALETTECHANGED && (HWND)wp == g_MainWindow) return 1;
    if (!g_ViewportPalette || !g_MainWindow) return 1;
    HDC dc = GetDC(g_MainWindow);
    HPALETTE old = SelectPalette(dc, g_ViewportPalette, FALSE);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, old ? old : (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    ReleaseDC(g_MainWindow, dc);
    if (changed) {
      InvalidateAllViewports();
      RedrawToolboxes();
    }
    return 1;
  }
  return MscribeMainMessage(msg, wp, lp);
}

const APP_LAYER g_DisplayLayer = {DisplayStart,       DisplayLoadSettings,
                                  DisplayFreeSettings, DisplayStop,
                                  RegisterDisplayCommands, NULL,
                                  DisplayEndCommand,  DisplayOpenWindows,
                                  TileViewports,      DestroyAllViewports,
                                  DisplayKeyDown,     DisplayInitClasses,
                                  NULL,               MenuCommand,
                                  InitMenuPopup,      DisplayMainMessage,
                                  AskSaveBeforeClosing, LayoutToolboxStrips,
                                  EnableToolboxWindows, SaveWorkspaceSetting};
