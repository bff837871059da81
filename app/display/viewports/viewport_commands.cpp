// viewport_commands.cpp: the commands that create, lay out, cycle and time
// viewports, and their registration.
#include <string.h>

#include "display/palette.h"
#include "display/redraw.h"
#include "display/view.h"
#include "shell/command.h"
#include "shell/console.h"

// Rounds of the speed tests.
constexpr int32_t SPEED_TEST_ROUNDS = 100;

// The list runs from newest to oldest, because CreateViewport inserts at the head. A viewport made
// here is therefore FirstViewport, but it does not become the active one.
int32_t NewViewportCommand(void) {
  Viewport *vp = CreateViewport();
  if (!vp) return 0;
  // The window is created zero-sized and not shown, so ResizeViewport needs these fractions first;
  // they give it the left half of the frame.
  vp->leftFraction = vp->topFraction = 0.0;
  vp->rightFraction = 0.5;
  vp->bottomFraction = 1.0;
  ResizeViewport(vp);
  ShowWindow(vp->window, SW_SHOW);
  BringWindowToTop(vp->window);
  return 1;
}

int32_t ThreeViewCommand(void) {
  CreateStandardViewports();
  return 1;
}

int32_t FourViewCommand(void) {
  CreateFourViewports();
  return 1;
}

int32_t NextViewportCommand(void) {
  if (!g_ActiveViewport) return 0;
  // The tail has no next, so going on from it wraps to the head.
  SetActiveViewport(g_ActiveViewport->next ? g_ActiveViewport->next : FirstViewport);
  return 1;
}

int32_t PrevViewportCommand(void) {
  if (!g_ActiveViewport) return 0;
  SetActiveViewport(g_ActiveViewport->prev ? g_ActiveViewport->prev : LastViewport());
  return 1;
}

int32_t TestRegenSpeedCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  const uint32_t t0 = timeGetTime();
  for (int32_t i = 0; i < SPEED_TEST_ROUNDS; ++i) {
    if (!UpdateViewportProjection(vp)) return 0;
    SetupViewportTransforms(vp);
    // A pixel is one byte holding a palette index, so a byte fill clears the image.
    memset(vp->bits, g_BackgroundColorIndex, (size_t)vp->imageSize);
    FlushViewport(vp);
  }
  // The figure is the total in milliseconds: 250 means 2.5 ms a round. Unsigned subtraction stays
  // right when the timer wraps.
  ConsolePrint("Time to prep regen 100 times ( no objects) = %d\n", (int)(timeGetTime() - t0));
  return 1;
}

// Times SPEED_TEST_ROUNDS calls of one blit step and prints the result.
template <typename Step>
static void TimeBlitStep(const char *format, Step step) {
  const uint32_t t0 = timeGetTime();
  for (int32_t i = 0; i < SPEED_TEST_ROUNDS; ++i) step();
  ConsolePrint(format, (int)(timeGetTime() - t0));
}

int32_t TestBlitSpeedCommand(void) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return 0;
  // FlushViewport runs the other two steps together, so its figure should come near the sum of
  // theirs.
  TimeBlitStep("Time to FlushViewport() 100 times = %d\n", [vp] { FlushViewport(vp); });
  TimeBlitStep("Time to PrepBlitViewport() 100 times = %d\n", [vp] { PrepBlitViewport(vp); });
  TimeBlitStep("Time to BlitViewport(NULL) 100 times = %d\n", [vp] { BlitViewport(vp, NULL); });
  return 1;
}
