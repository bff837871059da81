// toolbox_internal.h: what the toolbox sources share and the display
// layer's tests may reach: the class names of cascades and quick help, the
// record of a window, the hover cursor, the help font and one cell's
// repaint.
#ifndef ZT_DISPLAY_TOOLBOX_INTERNAL_H
#define ZT_DISPLAY_TOOLBOX_INTERNAL_H

#include "display/toolbox.h"

extern char g_CascadeClassName[64];
extern char g_QuickHelpClassName[64];

// The record in window word 0 of a toolbox or cascade window, or null.
ToolboxRecord *ToolboxFromWindow(HWND w);
// The cursor for a hover at the client point.
void SetToolboxCursor(ToolboxRecord *t, int32_t x, int32_t y);
// The normal font of quick help, or null.
HFONT ToolboxHelpFont(void);
// Repaints the button's cell at once.
void RedrawToolboxButton(ToolboxButton *b);
// The "check" mark of the Toolboxes list and the "nodrop" picture of
// button drags, or null.
HBITMAP CheckMarkBitmap(void);
HBITMAP NoDropBitmap(void);
// The quick-help window while it is shown, else null.
HWND QuickHelpWindow(void);

#endif
