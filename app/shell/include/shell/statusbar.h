// statusbar.h: the status bar, a child window with a row of sunken panes
// that show the cursor's coordinates and a distance.
#ifndef ZT_SHELL_STATUSBAR_H
#define ZT_SHELL_STATUSBAR_H

#include <stdint.h>

#include "platform/platform.h"

// Pane flags: joined to the left neighbour (no gap, no left border) and to
// the right neighbour (no right border).
#define STATUS_PANE_JOIN_LEFT 1
#define STATUS_PANE_JOIN_RIGHT 2

typedef struct StatusPane {
  int32_t left, top, right, bottom;  // inside of the border, client pixels
  int32_t flags;
  char *text;                        // owned, or null
} StatusPane;

typedef struct StatusBar {
  HWND window;
  HFONT font;
  int32_t topMargin;    // 0
  int32_t paneInset;    // 2
  int32_t rightMargin;  // 8
  int32_t paneGap;      // 3
  int32_t height;
  int32_t charWidth;
  int32_t paneCount;
  StatusPane *panes;    // owned, paneCount elements
} StatusBar;

// Registers "Zento Status Bar %d".  Returns the atom, 0 on failure.
int32_t RegisterStatusBarClass(HINSTANCE instance);
// Unregisters the class.
void UnregisterStatusBarClass(HINSTANCE instance);
// A hidden status bar child of parent.  Null when memory, the font or the
// window fails (nothing is left allocated).
StatusBar *CreateStatusBar(HWND parent, HINSTANCE instance);
// The bar's height in pixels.
int32_t StatusBarGetHeight(const StatusBar *bar);
// Lays out count panes of the widths (in average characters), flags bit 0
// joining a pane to its left neighbour.  Returns 1; 0 when the pane array
// cannot be allocated (or count is negative).
int32_t SetStatusPanes(StatusBar *bar, int32_t count, const int32_t *widths,
                       const int32_t *flags);
// Sets a pane's text, repainting the pane only when the text changes.
// Returns 1; 0 for a null bar or text, an index outside 0..count-1, or when
// memory fails.
int32_t SetStatusPaneText(StatusBar *bar, int32_t index, const char *text);
// The window procedure of the class.
LRESULT CALLBACK StatusBarWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

#endif
