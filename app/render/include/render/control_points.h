// control_points.h: the editable points of kernel curves and faces: the
// list of distinct control points of a kernel surface (closed and
// periodic repeats and poles listed once) and its conversions, the point
// display settings and commands, the drawing of shown points and control
// polygons, the drag preview and the final edit of selected points.
#ifndef ZT_RENDER_CONTROL_POINTS_H
#define ZT_RENDER_CONTROL_POINTS_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "display/ag_object.h"

// ---- Surface control-point lists ----

// The list of a kernel surface: *total points, the grid nu x nv (point
// (i, j) at nu j + i) and the list index of each pole point (u start, u
// end, v start, v end; 0 when the pole is absent).  Every output may be
// null.
void ControlPointGridIndex(const AG_SURFACE *srf, int32_t *total, int32_t *nu, int32_t *nv,
                           int32_t *uStartPole, int32_t *uEndPole, int32_t *vStartPole,
                           int32_t *vEndPole);
// A new array (free it) of the list's points, 3 doubles each, in list
// order, and its length.  Returns 1; 0 when memory fails (*points null,
// *count 0).
int32_t GatherSurfaceControlPoints(const AG_SURFACE *srf, double **points, int32_t *count);
// Writes a list back into the kernel surface's nodes: poles into every
// node of their edge, closed and periodic repeats after their originals.
// Returns 1; 0 with "Error - numpoints don't synch up.\n" when count is
// not the list's length (nothing changes).
int32_t PutSurfaceControlPoints(AG_SURFACE *srf, const double *points, int32_t count);
// The same steps on the control points of the in-house copy of the
// surface (x, y, z; the weights stay and a rational surface gets
// homogeneous points).  Returns 1; 0 with "Error - numpoints don't synch
// up.\n" when count is not the list's length or the copy's counts differ
// from the kernel surface's (nothing changes).
int32_t BuildControlPointGrid(AF_NURB_SRF *target, const AG_SURFACE *srf, const double *points,
                              int32_t count);
// Sets the selection flag of every listed point of kernel row vIndex
// (column uIndex) of the face shown by the hanger: the pole point alone
// for a pole row, the first row for a repeated one, and the poles at the
// row's ends.  Returns 1; 0 without point state or for another kind of
// object, with "numpoints doesn't match up.\n" when the hanger's count
// is not the list's length, with "Index out of bounds.\n" for an index
// outside the kernel rows (columns).
int32_t SelectSurfaceCVsAtV(HangerRecord *r, int32_t vIndex, uint8_t flag);
int32_t SelectSurfaceCVsAtU(HangerRecord *r, int32_t uIndex, uint8_t flag);

// ---- Display settings ----

// [Stuff] "ShowControlPolygon" (1 at start) and "ControlPolygonDash" (4;
// a stored value below 1 reads as 1); dynamic shading is not stored.
extern int32_t g_ShowControlPolygon;
extern int32_t g_ControlPolygonDash;
extern int32_t g_DynamicShading;
void LoadDisplaySettings(void);
void SaveDisplaySettings(void);
int32_t IsDynamicShading(void);
// Returns the previous value.
int32_t SetDynamicShading(int32_t on);

// ---- Point state of curves and faces ----

// The points mode of the object's top record; 0 for other kinds or
// without a record.
int32_t GetPointsMode(AG_OB *ob);
// Switches the point display of a top-level curve or face (others are
// left alone): 0 none (the header unselected), 1 control points, 2
// Greville points (curves only; kept off when the curve cannot be
// converted).  Points shown start unselected and visible.
void SetPointsMode(AG_OB *ob, int32_t mode);
// Draws the shown points (markers, selected ones in the selection
// colour) and the dashed control polygon into vp's raster.
void DrawControlPolygon(AG_OB *ob, Viewport *vp);
// The drag preview: the selected points moved through map and drawn with
// the edited curve or surface (shaded in the active viewport under
// dynamic shading).  Returns 1; 0 when the object has no point state.
int32_t DrawObjectPoints(AG_OB *ob, Viewport *vp, PointMapFunction map, void *data,
                         InterruptFunction interrupt);
// Maps the selected points and rebuilds the geometry (a curve is
// replaced in its record).
void TransformSelectedPoints(AG_OB *ob, PointMapFunction map, void *data);
// Installs the editor in the kernel-object class.
void InstallPointEditor(void);

// ---- Commands ----

int32_t CPTogCommand(void);
int32_t CPDashCommand(void);
int32_t DynamicShadingCommand(void);
int32_t ShowCVCommand(void);
int32_t ShowGrevCommand(void);
int32_t HideCVCommand(void);

#endif
