// viewport.h: the viewport record, so far with the fields that the raster
// target and the Bezier tessellation read (in the record's final order);
// the window, view and grid fields join it with the viewport windows.
#ifndef ZT_DISPLAY_VIEWPORT_H
#define ZT_DISPLAY_VIEWPORT_H

#include <stdint.h>

struct Viewport {
  double clipRect[4];  // xmin, ymin, xmax, ymax for out-codes (raster pixels)
  int32_t width;       // client size in pixels of the frame buffer
  int32_t height;
  int32_t projection;  // 1 parallel, PROJECTION_PERSPECTIVE (2) perspective
  uint8_t **rows;      // row table: row i = bits + i * stride, row 0 at the bottom
  int32_t stride;      // bytes per frame-buffer row: width rounded up to 4
};

#endif
