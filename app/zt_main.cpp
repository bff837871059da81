// zt_main.cpp: the program zt_main.  Its entry is the platform layer's
// main (target platform_main), which starts the backend and calls WinMain;
// WinMain adds the application's layers above the shell, lowest first, and
// runs the application (shell/app.h).
#include "commands/commands_layer.h"
#include "display/display_layer.h"
#include "render/render_layer.h"
#include "document/document.h"
#include "exchange/exchange.h"
#include "gi/gi_frame.h"
#include "shell/app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show) {
  (void)prev;
  AddApplicationLayer(&g_DocumentLayer);
  AddApplicationLayer(&g_DisplayLayer);
  AddApplicationLayer(&g_RenderLayer);
  AddApplicationLayer(&g_CommandsLayer);
  AddApplicationLayer(&g_GiLayer);
  AddApplicationLayer(&g_ExchangeLayer);
  return RunApplication(instance, cmdline, show);
}
