// launcher.h: the start-up launcher zt_launch: the splash window and the
// start of zt_main from the launcher's own folder with the launcher's
// command line handed on.  It shares no code with zt_main; only the
// command line passes between them.  Its resources (the "zento" splash
// bitmap and the "ICON1" icon) are drawn in code.
#ifndef ZT_LAUNCHER_LAUNCHER_H
#define ZT_LAUNCHER_LAUNCHER_H

#include <stdint.h>

#include "platform/platform.h"

// The splash bitmap: 8 bits per pixel, 256 colours, uncompressed.
constexpr int32_t SPLASH_WIDTH = 474;
constexpr int32_t SPLASH_HEIGHT = 409;
// Entries of the grey palette and of the ramp palette.
constexpr int32_t GREY_PALETTE_SIZE = 64;
constexpr int32_t RAMP_PALETTE_SIZE = 256;
// Longest module path taken; a longer one is refused, never cut.
constexpr int32_t LAUNCHER_MODULE_MAX = 400;
// Room the command-line buffer gets beyond its two parts.
constexpr int32_t LAUNCHER_COMMAND_ROOM = 1000;
// The splash is shown this long before zt_main starts, and this long after.
constexpr UINT LAUNCHER_START_MS = 300;
constexpr UINT LAUNCHER_SHOW_MS = 2500;
// The main program's file name, started from the launcher's folder.
#define LAUNCHER_MAIN_PROGRAM "zt_main"
#define LAUNCHER_CLASS_NAME "Zento Startup Class"

// Registers the "zento" bitmap and the "ICON1" icon.  1; 0 when either
// cannot be registered.
int32_t RegisterLauncherResources(void);

// The program's WinMain: shows the splash, starts zt_main, closes.  0,
// also when the module path is unusable (longer than LAUNCHER_MODULE_MAX or
// holding a double quote), when zt_main is missing or when no window can
// be made.
int LauncherMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show);
LRESULT CALLBACK LauncherWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// The command line that starts zt_main for a launcher at modulePath with
// the given command line: the folder and program quoted, then one blank
// and cmdline unchanged when it is not empty.  Malloc'd; null when the
// module path has no folder, is longer than LAUNCHER_MODULE_MAX, holds a
// double quote, or memory runs out.
char *BuildMainCommandLine(const char *modulePath, const char *cmdline);

// A device-dependent bitmap of the packed DIB, realised through the
// palette when one is given.  Null for a null DIB or when the screen's
// context or the bitmap cannot be had.
HBITMAP DibToBitmap(const void *dib, HPALETTE palette);
// Entry i of the 64 greys is i * 255 / 63 in red, green and blue.
HPALETTE MakeGreyPalette(void);
// Entry i of the 256 is (i, 0, 0).
HPALETTE MakeRampPalette(void);

// Fields of a packed DIB.  The colour count: the header's used-colour
// count, or when that is 0: 2, 16 or 256 for 1, 4 or 8 bits per pixel, 0
// for any other depth.
DWORD SplashDibColorCount(const void *dib);
// Bytes of the colour table: the colour count times 4.
DWORD SplashDibPaletteSize(const void *dib);
// The pixels: past the header and the colour table.
const uint8_t *SplashDibBits(const void *dib);
LONG SplashDibWidth(const void *dib);
LONG SplashDibHeight(const void *dib);

#endif
