// zt_launch.cpp: the launcher program: its resources, then LauncherMain.
#include "launcher/launcher.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show) {
  if (!RegisterLauncherResources()) return 0;
  return LauncherMain(instance, prev, cmdline, show);
}
