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
#include "shell/app.h"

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
