// display.h: the public face of the display layer: its constants, the
// vector and geometry functions, the viewport record, the rasteriser with
// its fixed-slope line routines, the Bezier tessellation to screen, the
// palettes and the packed DIBs.
#ifndef ZT_DISPLAY_DISPLAY_H
#define ZT_DISPLAY_DISPLAY_H

#include "display/bezier_screen.h"
#include "display/dib.h"
#include "display/dib_convert.h"
#include "display/dib_device.h"
#include "display/display_const.h"
#include "display/display_layer.h"
#include "display/geom_util.h"
#include "display/palette.h"
#include "display/raster.h"
#include "display/vec_math.h"
#include "display/viewport.h"

#endif
