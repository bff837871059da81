// display_layer.h: the display layer's steps in the shell's start-up,
// settings and shutdown sequences.  The program adds g_DisplayLayer with
// AddApplicationLayer before the application starts.
#ifndef ZT_DISPLAY_DISPLAY_LAYER_H
#define ZT_DISPLAY_DISPLAY_LAYER_H

#include "shell/app.h"

// start: the table of fixed-slope line routines; load_settings: the
// viewport and render palettes, the display depth and the [Colors]
// Background and Select colours (with the shell's select pen);
// free_settings: the palettes; stop: the line-routine tables.
extern const APP_LAYER g_DisplayLayer;
// The layer's part of the command set (its register_commands member).
void RegisterDisplayCommands(void);

#endif
