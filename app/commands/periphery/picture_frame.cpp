// picture_frame.cpp: PictureFrame.  The frame is a plain planar surface
// whose object carries the bitmap's name as its texture; the full render
// maps the picture onto it.
#include <stdlib.h>
#include <string.h>

#include "commands/picture_frame.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/bitmap_files.h"
#include "display/dib.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/vec_math.h"
#include "document/object.h"
#include "shell/prompt.h"

int32_t PictureFrameFromCorners(PictureFrameInput *in) {
  // Coinciding corners give no direction for the width, and the bitmap width is a divisor below.
  if (PointsEqualLoose(in->first, in->second) || in->bitmapWidth <= 0 || in->bitmapHeight <= 0) return 0;
  PlaneFrame *f = &in->rect.frame;
  memcpy(f->origin, in->first, sizeof f->origin);
  VecFromTo(in->first, in->second, f->xaxis);
  if (!VecUnitizeOrZero(f->xaxis)) return 0;
  // The frame stands upright on the construction plane: its width runs from the first corner to
  // the second and its height along the plane's normal.
  FrameNormal(&in->cplane, f->yaxis);
  in->rect.a = PointDistance(in->first, in->second);
  // Keeps the picture's proportions. A 400 by 300 bitmap with corners 8 apart gives a height of 8
  // * 300 / 400 = 6.
  in->rect.b = in->rect.a * in->bitmapHeight / in->bitmapWidth;
  return 1;
}

int32_t DrawPictureFramePreview(Viewport *vp, const PictureFrameInput *in) {
  if (MouseInterrupt()) return 0;
  DrawRectangle3d(vp, &in->rect, DRAW_WINDOW);
  DrawPointMarker(vp, in->first, DRAW_WINDOW);
  DrawGripPoint(vp, in->second);
  return 1;
}

static int32_t DrawPreviewInViewport(Viewport *vp, void *data) {
  return DrawPictureFramePreview(vp, (const PictureFrameInput *)data);
}

int32_t PictureFrameDynamicDraw(GETPOINT *gp) {
  PictureFrameInput *in = (PictureFrameInput *)gp->user_data;
  memcpy(in->second, gp->point, sizeof in->second);
  // When the cursor is back on the first corner there is no rectangle, so the last preview is
  // erased instead.
  if (PictureFrameFromCorners(in)) DrawInAllViewports(gp->viewport, DrawPreviewInViewport, in);
  else EraseDynamicDraw();
  return 1;
}

int32_t PictureFrameCommand(void) {
  PictureFrameInput in;
  memset(&in, 0, sizeof in);
  char name[BITMAP_NAME_SIZE];
  name[0] = 0;
  DIBHeader *bitmap = ChooseAndLoadBitmap(NULL, NULL, name);
  if (!bitmap) return 0;
  in.bitmapWidth = DIBWidth(bitmap);
  in.bitmapHeight = DIBHeight(bitmap);
  // Only the pixel size is needed here; the object stores the file name, not the image.
  free(bitmap);
  if (in.bitmapWidth <= 0 || in.bitmapHeight <= 0) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_ON_CPLANE;
  if (GetPoint(&gp) != PICK_POINT || !gp.viewport) return 0;
  memcpy(in.first, gp.point, sizeof in.first);
  in.cplane = gp.viewport->cplane;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_PLANE;
  // Holds the second corner to the plane of the viewport where the first was picked, which keeps
  // the width direction perpendicular to the normal used for the height.
  gp.plane = in.cplane;
  gp.has_base = 1;
  memcpy(gp.base, in.first, sizeof gp.base);
  gp.draw_hook = PictureFrameDynamicDraw;
  gp.user_data = &in;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  // The final pick replaces the last hover position, so the rectangle is built again from it.
  memcpy(in.second, gp.point, sizeof in.second);
  if (!PictureFrameFromCorners(&in)) return 0;
  AG_OB *plane = PlaneFromRectangleInput(&in.rect);
  // NewAgObject disposes of the surface when it fails.
  ObjectHeader *h = plane ? NewAgObject(plane) : NULL;
  if (!h) return 0;
  const size_t n = strlen(name) + 1;
  // The object needs its own copy because name is local. If the allocation fails, the frame is
  // still added, without a texture.
  h->textureFile = (char *)malloc(n);
  if (h->textureFile) memcpy(h->textureFile, name, n);
  AddObjectToDocument(h);
  return 1;
}
