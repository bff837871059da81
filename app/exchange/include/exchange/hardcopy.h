// hardcopy.h: hard copy of the viewports: placeable Windows metafiles of
// the active viewport (WMF, QWMF, SetWMFRes, SetWMFFont) with their
// annotation labels.  The commands are registered by the exchange layer.
#ifndef ZT_EXCHANGE_HARDCOPY_H
#define ZT_EXCHANGE_HARDCOPY_H

#include <stdint.h>

#include "platform/platform.h"

struct Viewport;
struct ObjectHeader;

// The key word of a placeable metafile header.
constexpr uint32_t WMF_PLACEABLE_KEY = 0x9AC6CDD7u;
constexpr int32_t WMF_PLACEABLE_HEADER_BYTES = 22;
// The header's extents and units per inch are 16-bit fields.
constexpr int32_t WMF_EXTENT_MAX = 32767;
constexpr int32_t WMF_DPI_MAX = 65535;
constexpr double WMF_DEFAULT_SHEET_WIDTH = 3.5;
constexpr double WMF_DEFAULT_SHEET_HEIGHT = 10.0;
constexpr int32_t WMF_DEFAULT_DPI = 600;
constexpr size_t WMF_COPY_BLOCK = 15000;
constexpr size_t WMF_NAME_BUFFER = 500;
// GetAnnotationUserData's answers.
constexpr int32_t ANNOTATION_DOT = 1;
constexpr int32_t ANNOTATION_ARROW = 2;

// The settings the metafile commands keep while the program runs.
struct WmfSettings {
  double sheetWidth;     // inches
  double sheetHeight;
  int32_t dotsPerInch;
  LOGFONT font;          // no face name until one is chosen
  double fontHeightDots;
};
extern WmfSettings g_WmfSettings;

// 1 for a point carrying "ZtAnnotateDot", 2 for one carrying
// "ZtAnnotateArrow", 0 for every other object (points or not).
int32_t GetAnnotationUserData(ObjectHeader *h);

// Asks the sheet width and height and the dots per inch.  1; 0 when a
// prompt was cancelled (the values asked before it are kept).
int32_t SetWMFResCommand(void);
// The font dialog on the annotation font; prints "Using font %s set for %d
// dpi.\n".  1; 0 when the dialog was cancelled.
int32_t SetWMFFontCommand(void);
// The active viewport in layer colours (WMF) or grey and black (QWMF),
// saved where the Save As dialog says.  1 when a name was chosen; 0 when
// the picture could not be made (no active viewport, a sheet or resolution
// not above 0, extents above 32767 or a resolution above 65535) or the
// dialog was cancelled.  The temporary file is always removed.
int32_t WMFCommand(void);
int32_t QWMFCommand(void);

// Draws the viewport into a metafile at tempPath sized to the sheet at
// dpi, giving its extents.  The metafile's handle; null when dpi or a
// sheet size is not above 0, the extents or dpi do not fit the placeable
// header, or the file cannot be made.
HMETAFILE WriteViewportMetafile(Viewport *vp, int32_t dpi, double sheetWidth, double sheetHeight,
                                double *xExtent, double *yExtent, const char *tempPath, int32_t grey);
// The exclusive or of the header's ten words before the checksum.
uint16_t PlaceableMetafileChecksum(int32_t xExtent, int32_t yExtent, int32_t dpi);
// The placeable header, then the metafile at tempPath unchanged, written
// to path through a temporary file beside it.  1; 0 when a file cannot be
// opened or written, or a value does not fit the header.
int32_t WritePlaceableMetafile(const char *tempPath, const char *path, int32_t xExtent, int32_t yExtent,
                               int32_t dpi);

// ---- Printing ----

// The "Print" dialog's scale check box and edit.
constexpr int PRINT_SCALE_CHECK = 101;
constexpr int PRINT_SCALE_EDIT = 102;
// A scale of smaller magnitude prints at 1 inch per unit.
constexpr double PRINT_SCALE_MIN = 1e-6;
#define PRINT_TEMPLATE_NAME "Print"
#define PRINT_DOCUMENT_NAME "Zentrovale printout"
// The most characters read of the profile's printer entry.
constexpr int32_t PRINT_PROFILE_CHARS = 120;

// The printer chosen last (handed to the next dialog), the range, the
// to-scale switch and the scale (inches on paper per model unit).
extern HGLOBAL g_PrintDevMode;
extern HGLOBAL g_PrintDevNames;
extern int32_t g_PrintAllViewports;
extern int32_t g_PrintToScale;
extern double g_PrintScale;

// Prints the active viewport or every viewport, one page per copy.  1 when
// printed; 0 when cancelled, with "There is no active viewport.\n" when
// the active viewport was asked for and there is none, or when the printer
// gave no context or could not finish the document.
int32_t PrintCommand(void);
// The dialog in setup mode; what it returns is kept.  1.
int32_t PrintSetupCommand(void);
// The hook of the print dialog: the scale controls at initialisation, read
// back on OK.  0 (the dialog's own processing goes on).
UINT_PTR CALLBACK PrintDialogHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// FALSE when error is not 0; otherwise dispatches what is queued, TRUE.
BOOL CALLBACK PrintAbortProc(HDC dc, int error);
// The grid and axes of the output viewport in its context: thin and thick
// pens as the switches ask.
void PrintViewportGrid(Viewport *out, HPEN thin, HPEN thick);
// A context of the profile's default printer ([windows] device, at most
// 120 characters, "device,driver,port"); null when a field is missing or
// the printer is unknown.  No command calls it.
HDC GetDefaultPrinterDC(void);
// Frees the kept DEVMODE and DEVNAMES (shutdown).
void FreePrintSettings(void);
// Registers the "Print" dialog template.  1; 0 when it cannot be.
int32_t RegisterPrintDialog(void);

#endif
