// knot_commands.h: commands that change the knots of a curve or surface
// without changing its shape (RemoveKnot, InsertKnot, InsertKink,
// InsertKnotSrf) and that pick whole rows or columns of a surface's
// control points (SrfCV, SelU, SelV), with the operations behind them.
#ifndef ZT_COMMANDS_KNOT_COMMANDS_H
#define ZT_COMMANDS_KNOT_COMMANDS_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/viewport.h"

// Every knot search reaches this many pixels from the click or cursor.
constexpr double KNOT_PICK_PIXELS = 50.0;
// Knot lines are inserted into surfaces within this tolerance.
constexpr double SURFACE_KNOT_TOL = 1e-10;

// Directions of knot lines and point lines.
enum { KNOT_DIR_U = 0, KNOT_DIR_V = 1, KNOT_DIR_BOTH = 2 };

// The remembered settings (life of the process): InsertKnotSrf's
// direction (Both) and symmetry (No); SrfCV's direction (Both) and
// hide-others switch (No).
extern int32_t g_KnotLineDirection;
extern int32_t g_KnotLineSymmetrical;
extern int32_t g_PointLineDirection;
extern int32_t g_PointLineHideOthers;

// The knot of the curve whose point lies nearest the window point within
// tolerance pixels in vp.  Returns its index among the curve's knot
// points; -1 when none is near.  The outputs (each may be null) are
// written only when one is found: its point, its parameter and the number
// of knot points.
int32_t FindKnotNearPick(AG_OB *curve, const double screen[2], double tolerance, Viewport *vp,
                         double point[3], double *parameter, int32_t *count);
// A new curve without the knot clicked at (within KNOT_PICK_PIXELS): a
// joint between pieces merges them into one span (every copy of the
// knot removed).  Null when no knot is near, for the
// first or last knot ("Can't remove the first or last knot.\n"), when no
// knot node carries the parameter exactly ("Couldn't find knot.\n"), or
// when the pieces cannot be found or joined.  The curve stays as it was.
AG_OB *RemoveKnotAtPick(const double screen[2], Viewport *vp, AG_OB *curve);
// The mirrored parameters of (u, v) over the surface's domain.
void MirrorSurfaceParameters(AG_SURFACE *srf, double u, double v, double *mu, double *mv);

// The commands; each returns 0 when a pick is cancelled.
int32_t RemoveKnotCommand(void);
int32_t InsertKnotCommand(void);
int32_t InsertKinkCommand(void);
int32_t InsertKnotSrfCommand(void);
int32_t SrfCVCommand(void);
int32_t SelUCommand(void);
int32_t SelVCommand(void);

#endif
