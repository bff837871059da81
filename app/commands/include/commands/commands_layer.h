// commands_layer.h: the commands layer's steps in the shell's start-up.
// The program adds g_CommandsLayer after the display layer with
// AddApplicationLayer; its register_commands member adds the layer's part
// of the command set and its init_classes member the names that come with
// the kernel-object class.
#ifndef ZT_COMMANDS_COMMANDS_LAYER_H
#define ZT_COMMANDS_COMMANDS_LAYER_H

#include "shell/app.h"

extern const APP_LAYER g_CommandsLayer;
// The layer's part of the command set, in the set's listing order.
void RegisterModelingCommands(void);

#endif
