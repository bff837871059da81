// Fuzz target of the workspace reader: any bytes are read as a workspace
// file, each complete toolbox being destroyed as it is handed over.  The
// reader must refuse or read each input without a sanitizer report, a
// leak, a hang or an allocation sized by the file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "display/toolbox.h"
#include "platform/platform.h"
#include "shell/app.h"

static char s_Path[] = "/tmp/fuzz_workspace_XXXXXX";

static bool Start(void) {
  if (PlatformStartHeadless() < 0) return false;
  // Message boxes get no answer from a terminal.
  PlatformFeedTerminal(NULL);
  g_hInstance = PlatformInstance();
  if (!InitToolboxModule()) return false;
  const int fd = mkstemp(s_Path);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

static int32_t DropToolbox(ToolboxRecord *t) {
  DestroyWindow(t->window);
  return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool started = Start();
  if (!started) return 0;
  FILE *f = fopen(s_Path, "wb");
  if (!f) return 0;
  const bool written = fwrite(data, 1, size, f) == size;
  fclose(f);
  if (written) ReadWorkspace(s_Path, DropToolbox);
  return 0;
}
