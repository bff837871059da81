// color_chooser.h: the colour chooser's model: HSV conversions, the named
// colours read from "colors.txt", and the picker image (a hue ring around a
// saturation/value square) with its geometry, hit tests and ring cache.
// Hue is in radians, 0 at the ring's east side and growing counter-clockwise
// on the screen; saturation, value, red, green and blue are 0..1 doubles.
#ifndef ZT_DISPLAY_COLOR_CHOOSER_H
#define ZT_DISPLAY_COLOR_CHOOSER_H

#include <stdint.h>

#include "display/dib.h"
#include "platform/platform.h"
#include "shell/list.h"

// Below this saturation HsvToRgb gives a grey; below this maximum
// RgbDoublesToHsv gives saturation 0.
constexpr double COLOR_HSV_EPSILON = 1e-6;
// A ring click on a colour with saturation or value below this sets both to 1.
constexpr double COLOR_RING_DIM_LIMIT = 0.01;
// Longest line of "colors.txt" read, without its line feed; a longer line is
// skipped whole.
constexpr int32_t NAMED_COLOR_LINE_MAX = 499;
constexpr int32_t NAMED_COLOR_GROW_BY = 50;
// Pixels over which both edges of the hue ring fade to black.
constexpr double HUE_RING_FADE = 3.0;
// Half-width of the box around the square marker that still grabs it.
constexpr int32_t PICKER_MARKER_GRAB = 8;

#define NAMED_COLORS_FILE_NAME "colors.txt"
#define PICKER_CACHE_FILE_NAME "zento1.dat"

// ---- Conversions ----

void RgbDoublesToHsv(double red, double green, double blue, double *hue, double *saturation,
                     double *value);
// A hue whose sixth lies outside 0..5 counts as 0 (red).
void HsvToRgb(double hue, double saturation, double value, double *red, double *green,
              double *blue);
// Saturation and value clamped to 0..1, the results clamped to 0..1, then
// x 255 truncated.
void HsvToRgb255(double hue, double saturation, double value, int32_t *red, int32_t *green,
                 int32_t *blue);
// A 0..1 channel as the nearest byte (clamped first).
uint8_t ColorDoubleToByte(double c);

// ---- Named colours ----

struct NamedColor {
  char *name;  // owned, one word
  int32_t red, green, blue;  // as read, without a range test
};
// NamedColor elements in file order.
extern List g_NamedColors;

// Empties g_NamedColors and fills it from the file at path: each line of
// exactly four words (name, red, green, blue, the numbers decimal with an
// optional sign) adds a colour; every other line, and a line longer than
// NAMED_COLOR_LINE_MAX characters, is skipped without a message.  Returns
// the number of colours read; 0 also for a missing file; -1 when an
// allocation fails (the colours read so far stay).
int32_t LoadNamedColorsFile(const char *path);
// LoadNamedColorsFile on g_ProgramDirectory + "colors.txt" (start-up).
void LoadNamedColors(void);
// Frees every name and the list (shutdown).
void FreeNamedColors(void);

// ---- The picker image ----

struct PickerGeometry {
  double cx, cy;  // centre
  double R, Ri;  // outer and inner ring radii
  double a;  // the square's half side
  IntRect square;  // left, top, right, bottom (right and bottom exclusive)
};
// The geometry for an image of width x height.
void PickerGeometryFor(int32_t width, int32_t height, PickerGeometry *g);

// Paints the hue ring (strictly between Ri and R) into a 24-bit DIB; other
// pixels are not touched; other depths are left alone.
void PaintHueRing(DIBHeader *dib);
// Paints the saturation/value square for the hue into a 24-bit DIB:
// saturation 1 at the left edge to 0 at the right, value 0 at the bottom to
// 1 at the top.  Other depths are left alone.
void PaintSaturationValueSquare(DIBHeader *dib, double hue);
// The ring image of width x height: the cache file at path when its header
// gives this size at 24 bits and its pixels read, else a freshly computed
// ring, which is then written to path (a failed write is not an error).
// Null when the size is refused or an allocation fails.
DIBHeader *CreatePickerDibAt(const char *path, int32_t width, int32_t height);
// CreatePickerDibAt on g_ProgramDirectory + "zento1.dat".
DIBHeader *CreatePickerDib(int32_t width, int32_t height);

// The picker's colour state, with the hit tests and the drags of the mouse.
struct PickerState {
  PickerGeometry geometry;
  double hue, saturation, value;
};
// Where the square marker of the state sits, in screen coordinates.
void PickerMarkerPosition(const PickerState *p, int32_t *x, int32_t *y);
// 1 inside the square or within PICKER_MARKER_GRAB of its marker, 2 on the
// ring, 0 elsewhere.
int32_t PickerHitTest(const PickerState *p, int32_t x, int32_t y);
// The hue of a client point about the centre (0 at the centre itself).
double PickerHueFromPoint(const PickerState *p, int32_t x, int32_t y);
// A drag in the square: the point clamped to the square gives saturation
// and value.
void PickerDragSaturationValue(PickerState *p, int32_t x, int32_t y);
// A press at (x, y) with the hit test's answer k: on the ring a dim colour
// first gets saturation and value 1; then the drag of that kind.  Returns k.
int32_t PickerPress(PickerState *p, int32_t x, int32_t y);
// A mouse move during the drag started by PickerPress with kind k.
void PickerDrag(PickerState *p, int32_t k, int32_t x, int32_t y);

// ---- The picker window and the colour dialog ----

// The dialog template's name and the ids the tests and callers reach.
#define COLOR_DIALOG_NAME "color"
enum {
  COLOR_DIALOG_LIST = 101,  // the named colours
  COLOR_DIALOG_SWATCH = 103,  // the current colour
  COLOR_DIALOG_HUE = 104,  // hue, then saturation, value, red, green, blue (to 109)
};

// The open colour dialog, its picker, 1 while the number fields are being
// written, and the colour the dialog confirmed (red, green, blue 0..1).
extern HWND g_ColorDialog;
extern HWND g_ColorPicker;
extern int32_t g_ColorFieldsUpdating;
extern double g_ChosenColor[3];

// Called after every change the mouse makes in a picker.
typedef void (*ColorPickerCallback)(double hue, double saturation, double value);

// Registers (and unregisters) the picker class g_ColorClassName: 1, or 0
// when the class cannot be registered.
int32_t RegisterColorPickerClass(void);
void UnregisterColorPickerClass(void);
// A picker child window of parent over the rectangle, on the colour rgb.
// Null when its images or its window cannot be made.
HWND CreateColorPicker(HWND parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       ColorPickerCallback callback, const double rgb[3]);
// The picker's colour; a window without a picker is ignored (Get returns 0,
// the outputs untouched; else 1).  Set does not call the callback.
void SetPickerHsv(HWND picker, double hue, double saturation, double value);
int32_t GetPickerHsv(HWND picker, double *hue, double *saturation, double *value);
LRESULT CALLBACK ColorPickerWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// Registers the "color" dialog template: 1, 0 when memory fails.
int32_t RegisterColorDialog(void);
INT_PTR CALLBACK ColorDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The picker's change callback: the six number fields (except the focused
// one) and the swatch.
void UpdateColorDialogFields(double hue, double saturation, double value);
// Applies the typed number field id (104 to 109) to the picker; a field
// that does not read as a number is ignored.
void ApplyColorField(int32_t id);
// The modal colour dialog over owner on the colour: 1 after OK with the
// three replaced, 0 after Cancel or Escape (or when the dialog cannot be
// made) with them untouched.
int32_t ChooseColorDialog(HWND owner, double *red, double *green, double *blue);
// ChooseColorDialog on bytes 0..255: after OK each comes back as the
// nearest byte, so a colour confirmed unchanged comes back equal.  Returns
// the dialog's result.
int32_t ChooseColorBytes(HWND owner, uint8_t *red, uint8_t *green, uint8_t *blue);
// Command "testcolor": the dialog over the main window on black.  Returns 1.
int32_t TestColorCommand(void);

#endif
