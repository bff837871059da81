// render_layer.h: the render layer's steps in the shell's start-up and
// shutdown (the reciprocal table, the work arrays, the option defaults,
// the options dialog, the quick render behind the viewport redraw) and its
// part of the command set.  The program adds g_RenderLayer after the
// display layer with AddApplicationLayer.
#ifndef ZT_RENDER_RENDER_LAYER_H
#define ZT_RENDER_RENDER_LAYER_H

#include "shell/app.h"

extern const APP_LAYER g_RenderLayer;
// The layer's part of the command set, in the set's listing order.
void RegisterRenderCommands(void);

#endif
