// render_layer.cpp: the render layer's part of the command set and its
// steps in the shell's start-up and shutdown.  The handlers live with
// their topics; this file only names them.
#include "render/render_layer.h"

#include <string.h>

#include "display/redraw.h"
#include "render/control_points.h"
#include "render/full_render.h"
#include "render/object_attributes.h"
#include "render/quick_render.h"
#include "render/render_options.h"
#include "render/scan_fill.h"
#include "render/trace_bitmap.h"
#include "display/trace.h"
#include "shell/command.h"

static const CommandEntry k_RenderCommands[] = {
    {"SetBumpFactor", SetBumpFactorCommand, 0},
    {"RenderEdges", RenderEdgesCommand, 0},
    {"RenderCurves", RenderCurvesCommand, 0},
    {"RenderAGEdges", RenderAGEdgesCommand, 0},
    {"QRender1", QRender1Command, 0},
    {"QRender", QRenderCommand, 0},
    {"QRenderAll", QRenderAllCommand, 0},
    {"Render", RenderCommand, 0},
    {"RenderOptions", RenderOptionsCommand, 0},
    {"DynamicShading", DynamicShadingCommand, 0},
    {"CPTog", CPTogCommand, 0},
    {"CPDash", CPDashCommand, 0},
    {"TraceBitmap", TraceBitmapCommand, 0},
    {"MoveTrace", MoveTraceCommand, 0},
    {"ScaleTrace", ScaleTraceCommand, 0},
    {"EndTrace", EndTraceCommand, 0},
    {"AdjustTrace", AdjustTraceCommand, 0},
    {"HideTrace", HideTraceCommand, 0},
    {"ShowTrace", ShowTraceCommand, 0},
    {"Texture", TextureCommand, 0},
};

void RegisterRenderCommands(void) {
  RegisterCommandTable(k_RenderCommands, (int32_t)(sizeof k_RenderCommands / sizeof k_RenderCommands[0]));
}

// The point display commands that come with the kernel-object class,
// registered after the classes.
static const CommandEntry k_RenderClassCommands[] = {
    {"ShowCV", ShowCVCommand, 0},
    {"HideCV", HideCVCommand, 0},
    {"ShowGrev", ShowGrevCommand, 0},
};

static void RegisterRenderClassCommands(void) {
  RegisterCommandTable(k_RenderClassCommands,
                       (int32_t)(sizeof k_RenderClassCommands / sizeof k_RenderClassCommands[0]));
}

// The point display settings and the control-point editor of kernel
// objects (kept installed to the end: objects freed at shutdown let go of
// their points through it).  The table, the work arrays and the defaults; the redraw shades through
// the quick render while its mode is on.  A table or arrays that cannot be
// had leave the renderers computing reciprocals and drawing nothing.
static int32_t RenderStart(void) {
  LoadDisplaySettings();
  InstallPointEditor();
  InitReciprocalTable();
  InitRenderBuffers();
  SetRenderOptionDefaults();
  g_QuickRenderHook = QuickRenderViewport;
  g_BlitTraceHook = BlitTraceBitmap;
  return RegisterRenderOptionsDialog() && RegisterObjectAttributesDialog();
}

static void RenderStop(void) {
  SaveDisplaySettings();
  g_QuickRenderHook = NULL;
  g_BlitTraceHook = NULL;
  FreeReciprocalTable();
  FreeRenderBuffers();
  FreeShadowMapCache();
}

// Named members only: the slots this layer leaves empty stay null as the
// record grows.
static APP_LAYER RenderLayerRecord(void) {
  APP_LAYER layer;
  memset(&layer, 0, sizeof layer);
  layer.start = RenderStart;
  layer.stop = RenderStop;
  layer.register_commands = RegisterRenderCommands;
  layer.init_classes = RegisterRenderClassCommands;
  return layer;
}

const APP_LAYER g_RenderLayer = RenderLayerRecord();
