// The colour dialog over zt_main's windows: bytes confirmed with OK come
// back unchanged, Escape leaves them alone, typed numbers, named colours,
// ring presses on dim colours, and the exact swatch of an 8-bit screen.
#include <math.h>
#include <string.h>

#include <fstream>
#include <set>
#include <string>

#include "display/color_chooser.h"
#include "display/layer_dialog.h"
#include "document/layer.h"
#include "render/render_options.h"
#include "display/palette.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "viewport_fixture.h"

namespace {

constexpr double k_CdTol = 1e-9;

class ColorDialogTest : public ViewportTest {
 protected:
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    dlg_ = NULL;
    ViewportTest::TearDown();
  }
  // The dialog as ChooseColorDialog opens it, but modeless.
  void Open(double r, double g, double b) {
    start_[0] = r, start_[1] = g, start_[2] = b;
    dlg_ = CreateDialogParamA(g_hInstance, COLOR_DIALOG_NAME, g_MainWindow, ColorDlgProc, (LPARAM)start_);
    ASSERT_NE(dlg_, nullptr);
    ASSERT_NE(g_ColorPicker, nullptr);
    ShowWindow(dlg_, SW_SHOW);
    UpdateWindow(dlg_);
  }
  uint32_t Field(int i) { return GetDlgItemInt(dlg_, COLOR_DIALOG_HUE + i, NULL, FALSE); }
  // Text typed into a field that has the focus, as the user does.
  void TypeField(int i, const char *text) {
    HWND f = GetDlgItem(dlg_, COLOR_DIALOG_HUE + i);
    SetFocus(f);
    SetWindowTextA(f, text);
  }
  void Hsv(double *h, double *s, double *v) { ASSERT_EQ(GetPickerHsv(g_ColorPicker, h, s, v), 1); }
  std::string ColorsFile(const std::string &text) {
    const std::string path = folder_ + "/colors_test.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  HWND dlg_ = NULL;
  double start_[3] = {0, 0, 0};
};

TEST_F(ColorDialogTest, EveryByteConfirmedWithOkComesBackUnchanged) {
  // Three bytes a dialog: 86 dialogs cover 0..255 in each place.
  std::string script;
  for (int i = 0; i < 86; i++) script += "key Enter\n";
  ASSERT_EQ(PlatformSetScript(script.c_str()), 0);
  for (int i = 0; i < 86; i++) {
    uint8_t c[3] = {(uint8_t)(3 * i), (uint8_t)((3 * i + 1) % 256), (uint8_t)((3 * i + 2) % 256)};
    const uint8_t want[3] = {c[0], c[1], c[2]};
    ASSERT_EQ(ChooseColorBytes(g_MainWindow, &c[0], &c[1], &c[2]), 1) << i;
    EXPECT_EQ(c[0], want[0]);
    EXPECT_EQ(c[1], want[1]);
    EXPECT_EQ(c[2], want[2]);
  }
  EXPECT_EQ(g_ColorDialog, nullptr);
}

TEST_F(ColorDialogTest, EscapeReturnsZeroAndLeavesTheColour) {
  ASSERT_EQ(PlatformSetScript("key Down\nkey Escape\n"), 0);
  uint8_t c[3] = {12, 34, 56};
  EXPECT_EQ(ChooseColorBytes(g_MainWindow, &c[0], &c[1], &c[2]), 0);
  EXPECT_EQ(c[0], 12);
  EXPECT_EQ(c[1], 34);
  EXPECT_EQ(c[2], 56);
  double d[3] = {0.25, 0.5, 0.75};
  ASSERT_EQ(PlatformSetScript("key Escape\n"), 0);
  EXPECT_EQ(ChooseColorDialog(g_MainWindow, &d[0], &d[1], &d[2]), 0);
  EXPECT_EQ(d[0], 0.25);
  EXPECT_EQ(d[2], 0.75);
}

TEST_F(ColorDialogTest, FieldsShowTheStartColourAndTypedNumbersApply) {
  Open(0.0, 1.0, 0.0);  // green: hue 120
  EXPECT_EQ(Field(0), 120u);
  EXPECT_EQ(Field(1), 255u);
  EXPECT_EQ(Field(4), 255u);
  // A hue of 360 (or more, clamped) is red.
  TypeField(0, "360");
  double h, s, v;
  Hsv(&h, &s, &v);
  EXPECT_NEAR(h, 2 * M_PI, k_CdTol);
  EXPECT_EQ(Field(3), 255u);
  EXPECT_EQ(Field(4), 0u);
  EXPECT_EQ(Field(5), 0u);
  TypeField(0, "7200");
  EXPECT_EQ(Field(3), 255u);
  EXPECT_EQ(Field(4), 0u);
  // The focused field keeps what was typed; text that is no number waits.
  char text[16];
  GetDlgItemTextA(dlg_, COLOR_DIALOG_HUE, text, sizeof text);
  EXPECT_STREQ(text, "7200");
  TypeField(2, "abc");
  Hsv(&h, &s, &v);
  EXPECT_NEAR(v, 1.0, k_CdTol);
  // Red, green and blue apply only when all three read.
  TypeField(5, "255");
  EXPECT_EQ(Field(0), 300u) << "magenta";
  SetDlgItemTextA(dlg_, COLOR_DIALOG_HUE + 3, "");
  TypeField(5, "0");
  EXPECT_EQ(Field(0), 300u);
}

TEST_F(ColorDialogTest, NamedGreyKeepsHueAndSaturationZero) {
  ASSERT_EQ(LoadNamedColorsFile(ColorsFile("navy 0 0 128\nmid 128 128 128\n").c_str()), 2);
  Open(1.0, 0.0, 0.0);
  HWND list = GetDlgItem(dlg_, COLOR_DIALOG_LIST);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(COLOR_DIALOG_LIST, LBN_SELCHANGE), (LPARAM)list);
  double h, s, v;
  Hsv(&h, &s, &v);
  EXPECT_EQ(h, 0.0);
  EXPECT_EQ(s, 0.0);
  EXPECT_NEAR(v, 128 / 255.0, k_CdTol);
  EXPECT_EQ(Field(3), 128u);
  // OK confirms the picked grey.
  SendMessageA(dlg_, WM_COMMAND, IDOK, 0);
  EXPECT_NEAR(g_ChosenColor[1], 128 / 255.0, k_CdTol);
  LoadNamedColors();
}

TEST_F(ColorDialogTest, RingPressOnBlackSetsFullSaturationAndValue) {
  Open(0.0, 0.0, 0.0);
  RECT r;
  GetClientRect(g_ColorPicker, &r);
  const double cx = r.right / 2.0, cy = r.bottom / 2.0, R = fmin(cx, cy), Ri = R * 0.75;
  // A press on the ring, straight above the centre: hue 90 degrees.
  const int x = (int)cx, y = (int)(cy - (R + Ri) / 2);
  PostMessageA(g_ColorPicker, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  SendMessageA(g_ColorPicker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  double h, s, v;
  Hsv(&h, &s, &v);
  EXPECT_EQ(s, 1.0);
  EXPECT_EQ(v, 1.0);
  EXPECT_NEAR(h, M_PI / 2, 0.02);
  EXPECT_NEAR(Field(0), 90.0, 1.0);
  // A press outside ring and square changes nothing.
  SendMessageA(g_ColorPicker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  Hsv(&h, &s, &v);
  EXPECT_NEAR(h, M_PI / 2, 0.02);
}

TEST_F(ColorDialogTest, EightBitSwatchIsExactThroughTheAnimatedEntryListSwatchesDithered) {
  const int32_t bits = g_DisplayBitsPerPixel;
  HPALETTE keep = g_RenderPalette;
  g_DisplayBitsPerPixel = 8;
  g_AnimatedPaletteIndex = 255 - NumStaticColors();
  g_RenderPalette = CreateRenderPalette();
  ASSERT_NE(g_RenderPalette, nullptr);
  ASSERT_EQ(LoadNamedColorsFile(ColorsFile("odd 100 150 200\n").c_str()), 1);
  Open(100 / 255.0, 150 / 255.0, 201 / 255.0);
  HWND swatch = GetDlgItem(dlg_, COLOR_DIALOG_SWATCH);
  InvalidateRect(swatch, NULL, FALSE);
  UpdateWindow(swatch);
  PALETTEENTRY pe;
  ASSERT_EQ(GetPaletteEntries(g_RenderPalette, (UINT)g_AnimatedPaletteIndex, 1, &pe), 1u);
  EXPECT_EQ(pe.peRed, 100);
  EXPECT_EQ(pe.peGreen, 150);
  EXPECT_EQ(pe.peBlue, 201);
  // The list's swatch (its right 40 pixels) holds more than one colour.
  HWND list = GetDlgItem(dlg_, COLOR_DIALOG_LIST);
  UpdateWindow(list);
  RECT item;
  SendMessageA(list, LB_GETITEMRECT, 0, (LPARAM)&item);
  HDC dc = GetDC(list);
  std::set<COLORREF> seen;
  for (int y = item.top; y < item.bottom; y++)
    for (int x = item.right - 40; x < item.right; x++) seen.insert(GetPixel(dc, x, y));
  ReleaseDC(list, dc);
  EXPECT_GT(seen.size(), 1u);
  DestroyWindow(dlg_);
  dlg_ = NULL;
  DeleteObject(g_RenderPalette);
  g_RenderPalette = keep;
  g_DisplayBitsPerPixel = bits;
  LoadNamedColors();
}

// The colour buttons of the Rendering Options dialog and the Color cell of
// the Edit Layers dialog open the chooser: the second named colour is
// picked with the arrow key and confirmed; Escape keeps the colour.
TEST_F(ColorDialogTest, RenderOptionsAndLayerColourCellsTakeThePickedColour) {
  ASSERT_EQ(LoadNamedColorsFile(ColorsFile("first 10 20 30\nsecond 40 50 60\n").c_str()), 2);
  ASSERT_EQ(PlatformSetScript("key Down\nkey Enter\nkey Down\nkey Escape\nkey Down\nkey Enter\n"), 0);
  SetRenderOptionDefaults();
  HWND ro = CreateDialogParamA(g_hInstance, RENDER_OPTIONS_DIALOG, g_MainWindow, RenderOptionsDlgProc, 0);
  ASSERT_NE(ro, nullptr);
  const uint8_t ambient = AmbientColor[0];
  SendMessageA(ro, WM_COMMAND, MAKEWPARAM(RO_BACKGROUND, BN_CLICKED), (LPARAM)GetDlgItem(ro, RO_BACKGROUND));
  SendMessageA(ro, WM_COMMAND, MAKEWPARAM(RO_AMBIENT, BN_CLICKED), (LPARAM)GetDlgItem(ro, RO_AMBIENT));
  EXPECT_EQ(RenderBackgroundColor[1], RENDER_DEFAULT_BACKGROUND) << "the working colour waits for OK";
  SendMessageA(ro, WM_COMMAND, IDOK, 0);
  DestroyWindow(ro);
  EXPECT_EQ(RenderBackgroundColor[0], 40);
  EXPECT_EQ(RenderBackgroundColor[1], 50);
  EXPECT_EQ(RenderBackgroundColor[2], 60);
  EXPECT_EQ(AmbientColor[0], ambient) << "Escape";
  // The layer's Color cell (column 3) on the current row.
  ASSERT_EQ(BeginLayerDialog(), 1);
  HWND ld = CreateDialogParamA(g_hInstance, LAYER_DIALOG_NAME, g_MainWindow, LayerDlgProc, 0);
  ASSERT_NE(ld, nullptr);
  HWND table = GetDlgItem(ld, LAYER_TABLE_ID);
  const int h = (int)SendMessageA(table, UGM_GETROWHEIGHT, 0, 0);
  const LPARAM at = MAKELPARAM(320, h / 2);
  SendMessageA(table, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(table, WM_LBUTTONUP, 0, at);
  DestroyWindow(ld);
  EndLayerDialog(1);
  const LayerRecord *l = LayerAt(0);
  EXPECT_EQ(l->color[0], 40);
  EXPECT_EQ(l->color[2], 60);
  LoadNamedColors();
}

}  // namespace
