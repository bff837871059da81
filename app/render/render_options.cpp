// render_options.cpp: the rendering settings with their defaults and the
// modal "Rendering Options" dialog.  The colour buttons show the working
// colours and open the colour chooser on them.
#include "render/render_options.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "display/color_chooser.h"
#include "display/palette.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

// Holds the render settings as globals, sets their defaults at start-up and lets the user edit
// them in a modal dialog. Opening the dialog copies the settings into its controls and the two
// working colours; edits stay there until OK, when ApplyRenderOptions reads everything back, and
// Cancel drops them. The colour buttons are drawn by the dialog procedure from the working
// colours, so a newly chosen colour shows before it is applied.
int32_t SkipBackFaces;
int32_t QuantizeGrays;
// An index from 0 to ANTIALIAS_LEVEL_MAX, also used as the distance of a radio button from
// RO_AA_NONE.
int32_t AntiAliasLevel = RENDER_DEFAULT_ANTIALIAS;
int32_t UseViewportResolution = 1;
int32_t CustomRenderWidth = RENDER_DEFAULT_WIDTH;
int32_t CustomRenderHeight = RENDER_DEFAULT_HEIGHT;
uint8_t RenderBackgroundColor[3] = {RENDER_DEFAULT_BACKGROUND, RENDER_DEFAULT_BACKGROUND,
                                    RENDER_DEFAULT_BACKGROUND};
// 0 is no shadows, 1 normal and 2 best, in the order of the radio buttons from RO_NO_SHADOWS on.
int32_t ShadowMode = RENDER_DEFAULT_SHADOW_MODE;
int32_t ShadowMapSize = RENDER_DEFAULT_MAP_SIZE;
// Shared by two uses: the shadow test takes it off the light depth, and the line drawing takes it
// off the view depth to lift lines off their surfaces. A change moves both.
double ShadowOffset = RENDER_DEFAULT_SHADOW_OFFSET;
uint8_t AmbientColor[3];

// The colours while the dialog is open; they reach the settings on OK.
static uint8_t s_WorkBackground[3], s_WorkAmbient[3];

// RenderStart calls this, so values placed in these globals earlier are lost. The defaults stand
// here and in the initialisers above, and a new setting needs both.
void SetRenderOptionDefaults(void) {
  SkipBackFaces = 0;
  QuantizeGrays = 0;
  AntiAliasLevel = RENDER_DEFAULT_ANTIALIAS;
  UseViewportResolution = 1;
  CustomRenderWidth = RENDER_DEFAULT_WIDTH;
  CustomRenderHeight = RENDER_DEFAULT_HEIGHT;
  // One byte value fills all three channels, so this way of setting it suits only a grey default.
  memset(RenderBackgroundColor, RENDER_DEFAULT_BACKGROUND, sizeof RenderBackgroundColor);
  ShadowMode = RENDER_DEFAULT_SHADOW_MODE;
  ShadowMapSize = RENDER_DEFAULT_MAP_SIZE;
  ShadowOffset = RENDER_DEFAULT_SHADOW_OFFSET;
  memset(AmbientColor, 0, sizeof AmbientColor);
}

// Group boxes and labels do without WS_TABSTOP and share the id 0xFFFF, as no code here looks them
// up.
#define RO_ITEM (WS_CHILD | WS_VISIBLE | WS_TABSTOP)
#define RO_GROUP(text, x, y, w, h) {"BUTTON", text, 0xFFFF, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, x, y, w, h}
#define RO_RADIO(text, id, x, y, w) {"BUTTON", text, id, RO_ITEM | BS_AUTORADIOBUTTON, x, y, w, 10}
#define RO_LABEL(text, x, y, w) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, w, 10}
#define RO_EDIT(id, x, y, w) {"EDIT", "", id, RO_ITEM | WS_BORDER | ES_AUTOHSCROLL, x, y, w, 12}
#define RO_SWATCH(id, x, y) {"BUTTON", "", id, RO_ITEM | BS_OWNERDRAW, x, y, 30, 14}

static const PL_DIALOG_ITEM s_RenderOptionsItems[] = {
    {"BUTTON", "Render Backfaces", RO_RENDER_BACKFACES, RO_ITEM | BS_AUTOCHECKBOX, 7, 6, 90, 10},
    RO_GROUP("Quantize Method", 7, 20, 70, 38),
    RO_RADIO("Color", RO_COLOR, 13, 31, 55), RO_RADIO("Grays", RO_GRAYS, 13, 43, 55),
    RO_GROUP("AntiAlias", 7, 62, 70, 50),
    RO_RADIO("None", RO_AA_NONE, 13, 73, 55), RO_RADIO("Medium", RO_AA_MEDIUM, 13, 85, 55),
    RO_RADIO("High", RO_AA_HIGH, 13, 97, 55),
    RO_GROUP("Resolution", 84, 6, 137, 52),
    RO_RADIO("Use Viewport Resolution", RO_VIEWPORT_RES, 90, 17, 120),
    RO_RADIO("Custom:", RO_CUSTOM_RES, 90, 31, 40), RO_EDIT(RO_WIDTH, 132, 30, 35),
    RO_LABEL("x", 170, 32, 8), RO_EDIT(RO_HEIGHT, 180, 30, 35),
    RO_GROUP("Background", 84, 62, 65, 30), RO_SWATCH(RO_BACKGROUND, 100, 73),
    RO_GROUP("Ambient", 156, 62, 65, 30), RO_SWATCH(RO_AMBIENT, 172, 73),
    RO_GROUP("Shadows", 84, 96, 137, 48),
    RO_RADIO("No Shadows", RO_NO_SHADOWS, 90, 106, 55), RO_RADIO("Normal", RO_NORMAL_SHADOWS, 90, 118, 55),
    RO_RADIO("Best", RO_BEST_SHADOWS, 90, 130, 55),
    RO_LABEL("Map Size", 150, 107, 32), RO_EDIT(RO_MAP_SIZE, 184, 105, 33),
    RO_LABEL("Offset", 150, 123, 32), RO_EDIT(RO_OFFSET, 184, 121, 33),
    {"BUTTON", "OK", IDOK, RO_ITEM | BS_DEFPUSHBUTTON, 7, 118, 34, 14},
    {"BUTTON", "Cancel", IDCANCEL, RO_ITEM | BS_PUSHBUTTON, 44, 118, 34, 14},
};

// The item count is worked out from the array, so a row added there needs no change here.
static const PL_DIALOG_TEMPLATE s_RenderOptionsDialog = {
    RENDER_OPTIONS_DIALOG, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 228, 151,
    "Rendering Options", "MS Sans Serif", 8, NULL,
    (int)(sizeof s_RenderOptionsItems / sizeof s_RenderOptionsItems[0]), s_RenderOptionsItems};

// The template must be registered before RenderOptionsCommand can open it by its id; RenderStart
// does so and counts the result towards its own.
int32_t RegisterRenderOptionsDialog(void) { return PlatformRegisterDialog(&s_RenderOptionsDialog); }

// The number a field holds when it reads as exactly one long; else 0.
static int32_t ReadLongField(HWND dlg, int32_t id, long *out) {
  char text[2500];
  GetDlgItemTextA(dlg, id, text, sizeof text);
  // An empty field gives EOF and a field of letters gives 0, so neither passes. Reading stops at
  // the first character that cannot belong to the number: 12abc gives 12.
  return sscanf(text, "%ld", out) == 1;
}

// A size field: kept unless it reads as a number from 1 to INT32_MAX.
static void ReadSizeField(HWND dlg, int32_t id, int32_t *size) {
  long v = 0;
  // 640 is stored, while 0, -5 or an empty field leave the old size without a message. The upper
  // bound matters where long has 64 bits, as the cast would cut a larger value.
  if (ReadLongField(dlg, id, &v) && v >= 1 && v <= INT32_MAX) *size = (int32_t)v;
}

static void InitRenderOptionsDialog(HWND dlg) {
  CenterWindow(dlg);
  // The box asks the opposite of the setting: checked means back faces are drawn, so SkipBackFaces
  // is 0. ApplyRenderOptions turns it round again.
  CheckDlgButton(dlg, RO_RENDER_BACKFACES, SkipBackFaces == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, QuantizeGrays ? RO_GRAYS : RO_COLOR, BST_CHECKED);
  // The level is added to a control id below, so one out of range would check some other control.
  // The setting itself is corrected, and stays so even after Cancel.
  if (AntiAliasLevel < 0) AntiAliasLevel = 0;
  if (AntiAliasLevel > ANTIALIAS_LEVEL_MAX) AntiAliasLevel = ANTIALIAS_LEVEL_MAX;
  CheckDlgButton(dlg, RO_AA_NONE + AntiAliasLevel, BST_CHECKED);
  CheckDlgButton(dlg, UseViewportResolution ? RO_VIEWPORT_RES : RO_CUSTOM_RES, BST_CHECKED);
  SetDlgItemInt(dlg, RO_WIDTH, (UINT)CustomRenderWidth, FALSE);
  SetDlgItemInt(dlg, RO_HEIGHT, (UINT)CustomRenderHeight, FALSE);
  // Fresh copies at each opening discard colours chosen in an earlier dialog that was cancelled.
  memcpy(s_WorkBackground, RenderBackgroundColor, sizeof s_WorkBackground);
  memcpy(s_WorkAmbient, AmbientColor, sizeof s_WorkAmbient);
  // A mode outside 0 to 2 checks no button, and OK with none checked leaves ShadowMode as it was.
  if (ShadowMode >= 0 && ShadowMode <= 2) CheckDlgButton(dlg, RO_NO_SHADOWS + ShadowMode, BST_CHECKED);
  SetDlgItemInt(dlg, RO_MAP_SIZE, (UINT)ShadowMapSize, FALSE);
  // The field shows three decimals and OK reads that text back, so 0.12345 becomes 0.123 even when
  // the field is not touched.
  SetDlgItemDouble(dlg, RO_OFFSET, "%.3lf", ShadowOffset);
}

static bool Checked(HWND dlg, int32_t id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

static void ApplyRenderOptions(HWND dlg) {
  SkipBackFaces = Checked(dlg, RO_RENDER_BACKFACES) ? 0 : 1;
  QuantizeGrays = Checked(dlg, RO_COLOR) ? 0 : 1;
  // AntiAliasLevel is written only for a checked button; with none checked the old level stays.
  for (int32_t i = 0; i <= ANTIALIAS_LEVEL_MAX; ++i)
    if (Checked(dlg, RO_AA_NONE + i)) AntiAliasLevel = i;
  UseViewportResolution = Checked(dlg, RO_VIEWPORT_RES) ? 1 : 0;
  ReadSizeField(dlg, RO_WIDTH, &CustomRenderWidth);
  ReadSizeField(dlg, RO_HEIGHT, &CustomRenderHeight);
  memcpy(RenderBackgroundColor, s_WorkBackground, sizeof s_WorkBackground);
  memcpy(AmbientColor, s_WorkAmbient, sizeof s_WorkAmbient);
  if (Checked(dlg, RO_NO_SHADOWS)) ShadowMode = 0;
  if (Checked(dlg, RO_NORMAL_SHADOWS)) ShadowMode = 1;
  if (Checked(dlg, RO_BEST_SHADOWS)) ShadowMode = 2;
  ReadSizeField(dlg, RO_MAP_SIZE, &ShadowMapSize);
  char text[2500];
  double offset = 0.0;
  GetDlgItemTextA(dlg, RO_OFFSET, text, sizeof text);
  // The %lf conversion also accepts inf and nan, which isfinite turns away so that they never
  // reach the depth arithmetic. Negative offsets and 0 are taken.
  if (sscanf(text, "%lf", &offset) == 1 && isfinite(offset)) ShadowOffset = offset;
}

// A colour button: the working colour over the item grown by 2 pixels,
// drawn through the render palette.
static void DrawColorSwatch(const DRAWITEMSTRUCT *di) {
  const uint8_t *c = di->CtlID == RO_BACKGROUND ? s_WorkBackground : s_WorkAmbient;
  HPALETTE old = NULL;
  // The palette has to be selected and realized before the fill, because PALETTERGB asks for the
  // nearest colour in the palette the device context holds.
  if (g_RenderPalette) {
    old = SelectPalette(di->hDC, g_RenderPalette, FALSE);
    RealizePalette(di->hDC);
  }
  RECT r = di->rcItem;
  InflateRect(&r, 2, 2);
  HBRUSH brush = CreateSolidBrush(PALETTERGB(c[0], c[1], c[2]));
  // If no brush can be made the fill is skipped, but the palette is still put back below.
  if (brush) {
    FillRect(di->hDC, &r, brush);
    DeleteObject(brush);
  }
  // The device context must not keep the render palette. Where none was selected, old is null and
  // the stock default palette is selected instead.
  SelectPalette(di->hDC, old ? old : (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
}

// TRUE marks a message as dealt with and FALSE leaves it to the dialog manager. The values given
// to EndDialog are not read by RenderOptionsCommand.
INT_PTR CALLBACK RenderOptionsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      InitRenderOptionsDialog(dlg);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        ApplyRenderOptions(dlg);
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      // Only a click opens the chooser; a button can send other notifications under the same id.
      if ((LOWORD(wp) == RO_BACKGROUND || LOWORD(wp) == RO_AMBIENT) && GetCommandNotifyCode(wp, lp) == BN_CLICKED) {
        uint8_t *c = LOWORD(wp) == RO_BACKGROUND ? s_WorkBackground : s_WorkAmbient;
        // The chooser writes straight into the working colour. The button is redrawn without
        // erasing, since the swatch fills the whole item anyway.
        if (ChooseColorBytes(dlg, &c[0], &c[1], &c[2])) InvalidateRect(GetDlgItem(dlg, LOWORD(wp)), NULL, FALSE);
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM:
      if (wp == RO_BACKGROUND || wp == RO_AMBIENT) {
        DrawColorSwatch((const DRAWITEMSTRUCT *)lp);
        return TRUE;
      }
      return FALSE;
    // The number of changed palette entries is the reply, and the dialog is repainted only when it
    // is not 0.
    case WM_QUERYNEWPALETTE: {
      const UINT changed = RealizePaletteOnWindow(dlg, g_RenderPalette);
      if (changed) InvalidateRect(dlg, NULL, TRUE);
      return (INT_PTR)changed;
    }
    case WM_PALETTECHANGED:
      // wp names the window that changed the palette; skipping the dialog's own change avoids a
      // needless repaint.
      if ((HWND)wp != dlg) InvalidateRect(dlg, NULL, TRUE);
      return FALSE;
  }
  return FALSE;
}

// The dialog is modal, so the settings are final when this returns; the result is 1 after Cancel
// as well.
int32_t RenderOptionsCommand(void) {
  DialogBoxParamA(g_hInstance, RENDER_OPTIONS_DIALOG, g_MainWindow, RenderOptionsDlgProc, 0);
  return 1;
}
