// surface_curves.h: curves taken from a surface at a picked point: its
// iso-curves clipped to the face (Flowline) and curves through a row or
// column of its control points (SrfCVCrv).
#ifndef ZT_COMMANDS_SURFACE_CURVES_H
#define ZT_COMMANDS_SURFACE_CURVES_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "display/input.h"

// Directions of the extracted curves: along u, along v, both.
enum { EXTRACT_DIR_U = 0, EXTRACT_DIR_V = 1, EXTRACT_DIR_BOTH = 2 };
// Each command's direction (life of the process; Both at start), stored
// only after a point was picked.
extern int32_t g_FlowlineDirection;
extern int32_t g_SrfCVCrvDirection;

// The preview of an extraction: the curves along u and v (either null),
// the cursor point and the direction, with what they are taken from.
struct ExtractPreview {
  AG_CURVE *alongU;
  AG_CURVE *alongV;
  double cursor[3];
  int32_t direction;
  AG_FACE *face;
  const AF_NURB_SRF *nurbs;  // SrfCVCrv's working surface
};

// The point pick's text callback: "u" and "v" (whole, case ignored) and
// any prefix of "Both" set the preview's direction and return 1; any other
// token returns 0.
int32_t MatchDirectionWord(GETPOINT *gp);
// The curve through the row (direction 0) or column (1) of control
// points of the one dominating the surface at (u, v), interpolated as a
// cubic; a periodic direction takes its distinct points only.  Null in a
// pole row or with fewer than two points.
AG_CURVE *CurveThroughSurfaceCVRow(AG_FACE *face, const AF_NURB_SRF *nurbs, double u, double v, int32_t direction);

// Flowline and SrfCVCrv.  Return 1 when the point was picked, 0 when
// cancelled (SrfCVCrv also when the control points cannot be shown).
int32_t FlowlineCommand(void);
int32_t SrfCVCrvCommand(void);

#endif
