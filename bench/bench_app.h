// bench_app.h: the application started headless for the benchmarks that
// run over it (redraw, interactive input): zt_main's layers in a folder of
// the benchmark's own, with the tests' segment class registered.
#ifndef ZT_BENCH_BENCH_APP_H
#define ZT_BENCH_BENCH_APP_H

#include <string.h>
#include <sys/stat.h>

#include <string>

#include "../tests/app/segment_class.h"
#include "display/display.h"
#include "document/document.h"
#include "display/view.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

extern const char *g_ProgramPathOverride;

// Starts the application once in dir.  Returns false when the platform,
// the application or the class cannot be started.
inline bool StartBenchApplication(const char *dir) {
  if (PlatformStartHeadless() < 0) return false;
  mkdir(dir, 0755);
  static std::string program;
  program = std::string(dir) + "/zt_main";
  g_ProgramPathOverride = program.c_str();
  AddApplicationLayer(&g_DocumentLayer);
  AddApplicationLayer(&g_DisplayLayer);
  if (InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT) != 1) return false;
  return RegisterSegmentClass() >= 0;
}

// The viewports side by side in a large main window, each with a client
// area of 1000 x 800 pixels.
inline void LayOutBenchViewports() {
  MoveWindow(g_MainWindow, 0, 0, 3060, 1000, TRUE);
  int i = 0;
  for (Viewport *vp = FirstViewport; vp; vp = vp->next, ++i) {
    vp->movedByLayout = 1;
    MoveWindow(vp->window, i * 1010, 0, 1008, 830, TRUE);
    RECT r;
    GetClientRect(vp->window, &r);
    MoveWindow(vp->window, i * 1010, 0, 1008 + (1000 - r.right), 830 + (800 - r.bottom), TRUE);
    UpdateViewportProjection(vp);
  }
}

// The viewport whose window has this title, or null.
inline Viewport *NamedViewport(const char *title) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    char text[64];
    GetWindowTextA(vp->window, text, sizeof text);
    if (!strcmp(text, title)) return vp;
  }
  return nullptr;
}

#endif
