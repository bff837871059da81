// bitmap_files.h: Windows BMP files read and written here, the other
// bitmap formats through the platform's imaging calls, the open and save
// dialogs for bitmap files, and the "Display Window" that shows one 24-bit
// picture with its Save As, Copy, Print and Close menu.  All bitmaps are
// packed DIBs (dib.h), freed with free().
#ifndef ZT_DISPLAY_BITMAP_FILES_H
#define ZT_DISPLAY_BITMAP_FILES_H

#include <stdint.h>

#include "display/dib.h"
#include "platform/platform.h"

// "BM" as the file header's first little-endian word.
constexpr uint16_t BMP_FILE_TYPE = 0x4D42;
constexpr int32_t BMP_FILE_HEADER_BYTES = 14;
constexpr int32_t BMP_INFO_HEADER_BYTES = 40;
// The longest bitmap file name the dialogs give, terminator included.
constexpr int32_t BITMAP_NAME_SIZE = 500;

// Reads the 14-byte file header and the 40-byte info header into out.
// Returns 1 when the file opens, starts with "BM" and its header passes
// every check ReadBMPFile makes before allocating; 0 otherwise.
int32_t ReadBMPHeader(const char *name, DIBHeader *out);
// The whole file as a packed DIB (caller frees).  Null when the file does
// not open, its type is not "BM", biSize is not 40, biPlanes not 1, the
// depth not 1, 4, 8 or 24, it is compressed, its width or height is not
// above 0, biClrUsed exceeds 1 << depth (256 at most), the block would pass
// DIB_MAX_BYTES, the rows do not fit the file, bfOffBits is neither 0 nor
// between the colour table's end and the file length less the rows, a
// read fails or memory runs out.  bfOffBits 0 reads the rows right after
// the colour table.
DIBHeader *ReadBMPFile(const char *name);
// Writes the DIB as a BMP file (bfSize DIBTotalSize + 14, bfOffBits the
// colour table + 54), setting its biSizeImage.  Returns 1; 0 for a null
// DIB, biSize other than 40, or a file that cannot be written.
int32_t WriteBMPFile(DIBHeader *dib, const char *name);

// The imaging format code of the name's extension (any case): ".bmp" 6,
// ".pcx" 1, ".tga" 4, ".jpg" 10, ".png" 75; -1 for anything else.
int32_t ImageTypeFromExtension(const char *name);
// Any format the imaging calls read, as a packed DIB (caller frees).  Null
// after "Couldn't read bitmap %s\n", or when memory runs out.
DIBHeader *LoadImageFileAsDIB(const char *name);
// Writes the DIB in the format of the name's extension.  Returns the last
// imaging call's result (1 on success); IMAGE_ERR_FORMAT after "Unable to
// save file %s : unknown file extension.\n" when the extension is unknown.
int32_t SaveDIBAsImageFile(const DIBHeader *dib, const char *name);
// Prints the DIB on the printer as one page fitted to it.  1 printed; the
// imaging call's failure otherwise.
int32_t PrintDIB(const DIBHeader *dib);

// The last filter chosen in each bitmap dialog (1 at start).
extern DWORD g_BitmapOpenFilterIndex;
extern DWORD g_BitmapSaveFilterIndex;
// An open dialog for a bitmap file (title "Choose a bitmap" and the main
// window when null) into name (BITMAP_NAME_SIZE).  Returns 1; 0 when
// cancelled or name is null.
int32_t ChooseBitmapFile(const char *title, HWND owner, char *name);
// ChooseBitmapFile, then LoadImageFileAsDIB; the chosen name is copied to
// name when given.  Null when cancelled or unreadable.
DIBHeader *ChooseAndLoadBitmap(const char *title, HWND owner, char *name);
// A save dialog (title "Save Bitmap" and the main window when null); a
// name without extension gets the chosen filter's (.bmp .tga .jpg .pcx
// .png), asking before replacing a file of that name and asking again
// when the longer name would not fit.  Returns 1 with name set; 0 when
// cancelled or name is null.
int32_t ChooseBitmapSaveFile(const char *title, HWND owner, char *name);

// ---- The Display window ----

// Its data, in the window's user word; owned by the window.
struct DisplayWindowData {
  DIBHeader *dib24;
  DIBHeader *dib8;  // the 8-bit copy of an 8-bit display, or null
  int32_t saved;
  int32_t grey;
};
// Menu items of "DISPLAYMENU".
constexpr int32_t DISPLAY_SAVE_ID = 101;
constexpr int32_t DISPLAY_COPY_ID = 102;
constexpr int32_t DISPLAY_PRINT_ID = 103;
constexpr int32_t DISPLAY_CLOSE_ID = 104;

// Registers the window class and its menu.  Returns 1; 0 on failure.
int32_t RegisterDisplayWindowClass(void);
void UnregisterDisplayWindowClass(void);
// Shows a 24-bit DIB in a new Display window, which takes it over.
// Returns the window; null (the DIB not taken) when it is not 24-bit or
// the window cannot be made.
HWND ShowDIBInDisplayWindow(DIBHeader *dib24, int32_t grey);
// The window for the 24-bit DIB and the 8-bit copy (made here on an 8-bit
// display when null); null when memory or the window fails.
HWND CreateDisplayWindow(DIBHeader *dib24, DIBHeader *dib8, int32_t grey);
LRESULT CALLBACK DisplayWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
// Save As of the window's picture; "No Bitmap to save" without one.
void SaveDisplayBitmap(HWND w, DisplayWindowData *data);
// Command "Display": a chosen bitmap shown at 24 bits.  1, 0 when nothing
// was loaded.
int32_t DisplayCommand(void);
// Command "zbuffer": the active viewport's z-buffer as a grey picture
// (255 - value x 255 / 32767).  1, 0 without an active viewport.
int32_t ZBufferCommand(void);

#endif
