// debug_dumps.h: the developer commands that print what the display layer
// sees: the object classes ("dumpclasses") and a viewport's view state
// ("ViewInfo").
#ifndef ZT_DISPLAY_DEBUG_DUMPS_H
#define ZT_DISPLAY_DEBUG_DUMPS_H

#include <stdint.h>

#include "display/viewport.h"

// Prints the viewport's record: its list links, frame position, projection,
// camera and target with their distance, view-plane size and centre, near
// clip and view angles, and pixel size with the hidden flag (the last line
// without a line feed).  Nothing for a null viewport.
void DumpViewport(const Viewport *vp);
// Command "ViewInfo": DumpViewport of the active viewport.  Returns 1.
int32_t ViewInfoCommand(void);
// Command "dumpclasses": "\n%d classes\n", then "  Class %d: %s\n" for each
// registered class in id order, then a line feed.  Returns 1.
int32_t DumpClassesCommand(void);

#endif
