// render_options.h: the rendering settings (program-wide, with built-in
// defaults, not kept in the settings file) and the "Rendering Options"
// dialog that edits them.  The quick render reads SkipBackFaces; the full
// render reads them all.
#ifndef ZT_RENDER_RENDER_OPTIONS_H
#define ZT_RENDER_RENDER_OPTIONS_H

#include <stdint.h>

#include "platform/platform.h"

// 1: faces turned away from the viewer are not drawn.
extern int32_t SkipBackFaces;
// 8-bit screens: 1 shows the full render in greys, 0 dithered colour.
extern int32_t QuantizeGrays;
// 0 None, 1 Medium (3 x 3 samples), 2 High (5 x 5).
extern int32_t AntiAliasLevel;
// 1: the full render has the viewport's size; 0: the custom size.
extern int32_t UseViewportResolution;
extern int32_t CustomRenderWidth;
extern int32_t CustomRenderHeight;
extern uint8_t RenderBackgroundColor[3];  // red, green, blue
// 0 No Shadows, 1 Normal (3 x 3 filtered), 2 Best (area samples).
extern int32_t ShadowMode;
// Side of each spotlight's square depth map, in entries.
extern int32_t ShadowMapSize;
// View-depth offset of the shadow test and of lines drawn over surfaces.
extern double ShadowOffset;
extern uint8_t AmbientColor[3];  // red, green, blue

// The defaults of the start of the program.
constexpr int32_t RENDER_DEFAULT_ANTIALIAS = 1;
constexpr int32_t RENDER_DEFAULT_WIDTH = 800;
constexpr int32_t RENDER_DEFAULT_HEIGHT = 600;
constexpr uint8_t RENDER_DEFAULT_BACKGROUND = 160;
constexpr int32_t RENDER_DEFAULT_SHADOW_MODE = 1;
constexpr int32_t RENDER_DEFAULT_MAP_SIZE = 1000;
constexpr double RENDER_DEFAULT_SHADOW_OFFSET = 0.75;
constexpr int32_t ANTIALIAS_LEVEL_MAX = 2;

// The name of the dialog resource and its controls.
#define RENDER_OPTIONS_DIALOG "render"
enum {
  RO_RENDER_BACKFACES = 101,
  RO_BACKGROUND = 103,
  RO_COLOR = 104,
  RO_GRAYS = 105,
  RO_AA_NONE = 106,
  RO_AA_MEDIUM = 107,
  RO_AA_HIGH = 108,
  RO_VIEWPORT_RES = 109,
  RO_CUSTOM_RES = 110,
  RO_WIDTH = 111,
  RO_HEIGHT = 112,
  RO_NO_SHADOWS = 113,
  RO_NORMAL_SHADOWS = 114,
  RO_BEST_SHADOWS = 115,
  RO_MAP_SIZE = 116,
  RO_OFFSET = 117,
  RO_AMBIENT = 120,
};

// Every setting back to its default.
void SetRenderOptionDefaults(void);
// Registers the dialog resource.  Returns 1; 0 on failure.
int32_t RegisterRenderOptionsDialog(void);
// The dialog procedure: OK stores the controls (sizes below 1 and
// unreadable numbers keep the old value), Cancel changes nothing.
INT_PTR CALLBACK RenderOptionsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Command "RenderOptions": the dialog over the main window.  Returns 1.
int32_t RenderOptionsCommand(void);

#endif
