// The program frame: main starts the layer, joins the arguments into the
// command line, calls the program's WinMain and returns its result.
#include "platform/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (PlatformStart() < 0) return 3;
  size_t len = 1;
  for (int i = 1; i < argc; ++i) len += strlen(argv[i]) + 1;
  char *cmd = (char *)calloc(1, len);
  if (!cmd) return 3;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) strcat(cmd, " ");
    strcat(cmd, argv[i]);
  }
  int r = WinMain(PlatformInstance(), NULL, cmd, SW_SHOWDEFAULT);
  free(cmd);
  PlatformStop();
  return r;
}
