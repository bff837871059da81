// shell.h: the public face of the shell layer: start-up and the main loop,
// the command registry and queue, tokenizer and prompts, the console, the
// settings file, the main window with its status bar and tip window, and
// the List container.
#ifndef ZT_SHELL_SHELL_H
#define ZT_SHELL_SHELL_H

#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/help.h"
#include "shell/list.h"
#include "shell/mainwnd.h"
#include "shell/memory.h"
#include "shell/msgwnd.h"
#include "shell/prompt.h"
#include "shell/settings.h"
#include "shell/shell_const.h"
#include "shell/shortcuts.h"
#include "shell/statusbar.h"
#include "shell/token.h"

#endif
