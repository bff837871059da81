// zt_main.cpp: the program zt_main.  Its entry is the platform layer's
// main (target platform_main), which starts the backend and calls WinMain;
// WinMain and everything it brings up live in the shell layer (shell/app.h).
#include "shell/app.h"
