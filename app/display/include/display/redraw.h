// redraw.h: the full wireframe redraw of a viewport from the model (grid,
// every object's unselected wireframe, then every selected part, then the
// running command's overlay), interruptible by the user between objects,
// and the dynamic-draw overlay that commands install over every redraw.
#ifndef ZT_DISPLAY_REDRAW_H
#define ZT_DISPLAY_REDRAW_H

#include <stdint.h>

#include "display/viewport.h"
#include "document/object.h"

// The overlay of the running command, drawn at the end of every redraw
// into the raster target (the viewport's frame buffer).
typedef void (*DynamicDrawFunction)(Viewport *vp, void *data);
extern DynamicDrawFunction DynamicDrawCallback;
extern void *DynamicDrawData;
// Millisecond tick after which a redraw shows its partial picture next.
extern uint32_t RedrawDeadline;
// 0 "Interrupt Redraw", 1 "Don't Interrupt", 2 "Interrupt After n
// Objects"; only 1 changes anything: the redraw is then never interrupted.
extern int32_t g_RedrawInterruptMode;
// The clock of the partial-picture deadline (GetTickCount; tests drive
// their own).
extern uint32_t (*g_RedrawTickCount)(void);
// Milliseconds between partial pictures of a long redraw.
constexpr uint32_t REDRAW_PARTIAL_BLIT_MS = 1000;

// Nonzero while every redraw shades instead of drawing wireframes (the
// quick-render commands switch it on and off).
extern int32_t QuickRenderMode;
// Stores mode and returns the previous value.
int32_t SetQuickRenderMode(int32_t mode);
// The quick render of the layer above, which installs it at start-up; a
// redraw in quick-render mode returns its result (0 without one).
typedef int32_t (*QuickRenderFunction)(Viewport *vp, InterruptFunction interrupt);
extern QuickRenderFunction g_QuickRenderHook;

// Installs the overlay (replacing any other) and its data.
void SetDynamicDraw(DynamicDrawFunction callback, void *data);
void ClearDynamicDraw(void);
// Repaints the frame buffer from the model and blits it.  Returns 1 when
// the picture was completed; 0 when the viewport is hidden, its client
// area is empty or its frame buffer cannot be made, or the redraw was
// interrupted (the input that interrupted it stays queued).  In
// quick-render mode the background is cleared and the quick render's
// result returned (no grid, wireframes or overlay).
int32_t RedrawViewport(Viewport *vp);
// RedrawViewport of every viewport in list order.
void RedrawAllViewports(void);
// Tells every object of the model that the viewport goes away.
void DropViewportFromObjects(Viewport *vp);

#endif
