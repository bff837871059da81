// debug_dumps.cpp: the developer dumps of the object-class table and of a
// viewport's view state, printed to the console.  The kernel-object checks
// live with the geometry-interface commands.
#include "display/debug_dumps.h"
#include "display/display_const.h"
#include "display/vec_math.h"
#include "document/object.h"
#include "shell/console.h"

// Prints one viewport's links, frame fractions, projection, camera and view settings to the
// console, and lists the object-class table by index and name. One command hands the active
// viewport to the viewport dump, and the other walks the table up to its count. The dumps only
// read the shared state, and both commands return 1 whatever was printed.
void DumpViewport(const Viewport *vp) {
  if (!vp) return;
  ConsolePrint("Viewport * = %p  next=%p prev=%p\n", (const void *)vp, (const void *)vp->next,
               (const void *)vp->prev);
  ConsolePrint("Window param of frame:\n      left %.2lf  top %.2lf  right %.2lf  bottom%.2lf\n", vp->leftFraction,
               vp->topFraction, vp->rightFraction, vp->bottomFraction);
  if (vp->projection == VIEW_PARALLEL) ConsolePrint("Projection method = PARALLEL\n");
  else if (vp->projection == PROJECTION_PERSPECTIVE) ConsolePrint("Projection method = PERSPECTIVE\n");
  else ConsolePrint("Projection method = UNKNOWN\n");
  ConsolePrint("camera  x %lf  y %lf  z %lf\n", vp->camera[0], vp->camera[1], vp->camera[2]);
  ConsolePrint("target  x %lf  y %lf  z %lf\n", vp->target[0], vp->target[1], vp->target[2]);
  ConsolePrint("Camera -> Target distance = %lf\n", PointDistance(vp->camera, vp->target));
  ConsolePrint("Viewplane size = %lf window size = %lf", vp->lens, vp->halfSize);
  ConsolePrint(" xoff = %lf yoff = %lf\n", vp->centreX, vp->centreY);
  ConsolePrint("Viewplane clip dist = %lf", vp->nearDistance);
  ConsolePrint(" Angle1=%.2f Angle2=%.2f Angle3=%.2f\n", vp->twist, vp->tilt, vp->turn);
  // The casts matter because a variadic call does not convert its arguments to the int that %d
  // reads.
  ConsolePrint("Width = %d Height = %d", (int)vp->width, (int)vp->height);
  ConsolePrint(" viewptr->disabled = %d", (int)vp->hidden);
}

int32_t ViewInfoCommand(void) {
  // With no active viewport this prints nothing, since the dump returns at once on null.
  DumpViewport(g_ActiveViewport);
  return 1;
}

int32_t DumpClassesCommand(void) {
  ConsolePrint("\n%d classes\n", (int)g_ObjectClassCount);
  // A class without a name prints as an empty string, because passing null to %s is undefined.
  for (int32_t i = 0; i < g_ObjectClassCount; i++)
    ConsolePrint("  Class %d: %s\n", (int)i, g_ObjectClasses[i].name ? g_ObjectClasses[i].name : "");
  ConsolePrint("\n");
  return 1;
}
