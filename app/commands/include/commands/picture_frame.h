// picture_frame.h: PictureFrame, a bitmap hung in the model as a planar
// rectangle standing upright on the construction plane with the bitmap's
// proportions and the bitmap as its texture.
#ifndef ZT_COMMANDS_PICTURE_FRAME_H
#define ZT_COMMANDS_PICTURE_FRAME_H

#include <stdint.h>

#include "display/input.h"
#include "display/previews.h"
#include "display/viewport.h"

// PictureFrame's working record.
struct PictureFrameInput {
  double first[3];
  double second[3];
  PlaneFrame cplane;
  int32_t bitmapWidth, bitmapHeight;
  ShapeInput rect;  // frame, then width (a) and height (b)
};

// The rectangle from the corners: its base from the first corner towards
// the second, rising along the construction plane's normal, as high as the
// bitmap's aspect ratio makes it.  Returns 1; 0 when the corners coincide
// within 1e-4 or the bitmap size is not positive.
int32_t PictureFrameFromCorners(PictureFrameInput *in);
// The second pick's preview: the rectangle at the cursor in every
// viewport, or the last drawing erased where there is none.  Returns 1.
int32_t PictureFrameDynamicDraw(GETPOINT *gp);
// The rectangle's edges, a marker at the first corner and a grip at the
// second.  Returns 0 when mouse input is pending (nothing drawn), else 1.
int32_t DrawPictureFramePreview(Viewport *vp, const PictureFrameInput *in);
// PictureFrame: a bitmap, then two corners.  Returns 1 when the frame was
// added; 0 when cancelled, the bitmap cannot be read or the corners
// coincide.
int32_t PictureFrameCommand(void);

#endif
