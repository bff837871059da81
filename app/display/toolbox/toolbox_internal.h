// toolbox_internal.h: what the toolbox sources share and the display
// layer's tests may reach: button presses and the repaint of one cell.
#ifndef ZT_DISPLAY_TOOLBOX_INTERNAL_H
#define ZT_DISPLAY_TOOLBOX_INTERNAL_H

#include "display/toolbox.h"

// Tracks a press (1 left, 2 right) that began at the client point on a
// button until its release, then queues the command of the button under
// the cursor.
void PressToolboxButton(ToolboxRecord *t, int32_t which, int32_t x, int32_t y);
// Repaints the button's cell at once.
void RedrawToolboxButton(ToolboxButton *b);

#endif
