// gi_vrb.h: the variable-radius blends (the settings vrbmode and vrbdebug,
// the engine that cuts two half tubes about a guide curve with both
// surfaces and blends between the rails, the radius function, vrbe, vrbf
// and the two-rail sweep vrbfs), the rolling-ball fillet commands fltf and
// flte, the face blend along curves blndf, and the capping commands cap
// and scap.  Results follow the set's convention (gi/gi_frame.h) unless a
// prototype says otherwise.
#ifndef ZT_GI_GI_VRB_H
#define ZT_GI_GI_VRB_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// ---- Settings ----

// Bits of the mode word.
constexpr uint32_t GI_VRB_SECTION_MODE = 0xF;    // 0 chord, 1 perpendicular, 2 rotated
constexpr uint32_t GI_VRB_MAKE_SURFACE = 0x10;
constexpr uint32_t GI_VRB_MAKE_RAILS = 0x20;
constexpr uint32_t GI_VRB_MAKE_SHAPES = 0x40;
constexpr uint32_t GI_VRB_EXTEND_RAILS = 0x80;
constexpr uint32_t GI_VRB_TRIM_RAILS = 0x100;
constexpr uint32_t GI_VRB_TRIM_FACES = 0x200;
// Bits of the debug flags.
constexpr uint32_t GI_VRB_SHOW_TUBE_A = 1;
constexpr uint32_t GI_VRB_SHOW_TUBE_B = 2;
constexpr uint32_t GI_VRB_SHOW_RAIL_A = 4;
constexpr uint32_t GI_VRB_SHOW_RAIL_B = 8;

// The process-wide mode word and debug flags (zero at start, not saved).
uint32_t GI_VrbMode(void);
void GI_SetVrbMode(uint32_t mode);
uint32_t GI_VrbDebugFlags(void);
void GI_SetVrbDebugFlags(uint32_t flags);
// Puts the mode word, the debug flags and both first-use switches (the
// mode questions' and vrbfs's) back to their start-up state.
void GI_VrbResetSettings(void);
// The mode questions; the first call of the process first sets the
// defaults (surface, extend and trim rails on; rails, shapes and trim
// faces off; section mode 0).  Returns 0 or -2.
int32_t GI_VrbAskMode(void);
// vrbmode and vrbdebug: 1 done, 0 after "*Cancel*".
int32_t GI_VrbModeCommand(void);
int32_t GI_VrbDebugCommand(void);

// ---- Engine ----

// The stages a variable-radius blend stops in, as the failure line
// "Variable radius blend failed in the %s stage." names them.
extern const char *const GI_VRB_STAGE_TUBE_A;
extern const char *const GI_VRB_STAGE_TUBE_B;
extern const char *const GI_VRB_STAGE_HALF_TUBES;
extern const char *const GI_VRB_STAGE_RAIL_A;
extern const char *const GI_VRB_STAGE_RAIL_B;
extern const char *const GI_VRB_STAGE_SURFACE;
extern const char *const GI_VRB_STAGE_EXTEND;
extern const char *const GI_VRB_STAGE_TRIM;
extern const char *const GI_VRB_STAGE_RAIL_ENDS;
extern const char *const GI_VRB_STAGE_SWEEP;
extern const char *const GI_VRB_STAGE_CHECK;
// Prints the failure line of the stage (nothing for null).
void GI_VrbPrintFailure(const char *stage);

// The chords across a half tube: 3 to 10, so that the sagitta of a chord
// of the largest radius stays within tol where 10 allows it.
int32_t GI_VrbArcDivisions(double largestRadius, double tol);
// The stations along a half tube: the curve's and the radius function's
// degree and distinct knots, raised to either surface's in either
// direction, held to 5 to 25.
int32_t GI_VrbStationCount(AG_SPLINE *curveA, AG_SPLINE *radius, AG_SURFACE *srfA, AG_SURFACE *srfB);
// The blend of surfaces A and B along the curve in A's parameter space
// with the radius function of that curve's parameter (reparametrised to
// the curve's domain in place).  Both half tubes lie about the curve in
// A's frame (angle 0 along T x N, pi / 2 along A's normal), from angle A
// and angle B over pi.  With an out surface the checked blend surface is
// returned (closed along the blend when its end sections meet); otherwise
// the rails, cut to their common range, through the non-null out
// pointers.  Returns 0 (also for failed half tubes, a failed blend
// surface or one that fails its checks: no output then); -1 tube A
// failed; -2 tube B; -3 rail A; -4 rail B.  *stage (when given) gets the
// stopping stage, null after a result.
int32_t GI_VrbBlend(AG_SURFACE *srfA, AG_SURFACE *srfB, int32_t sideA, int32_t sideB, double angleA,
                    double angleB, double smallTol, double tol, double angleTol, AG_SPLINE *curveA,
                    AG_SPLINE *radius, AG_SPLINE **railA, AG_SPLINE **railB, AG_SURFACE **srf,
                    const char **stage);
// The rail where the half tube meets the surface: a 2-D spline in the
// surface's (u, v) whose parameter is the tube's along-curve parameter.
// Returns 0; -1 when the intersection fails or leaves no curve.
int32_t GI_VrbTubeRail(AG_SURFACE *srf, AG_SURFACE *halfTube, double smallTol, double tol, AG_SPLINE **rail);
// Surface A's point, cross direction X = unit(T x N) and unit normal N at
// the curve's parameter t.  Returns 0; -1 the curve cannot be evaluated;
// -2 the surface cannot; -3 a zero surface tangent of the curve; -4 a
// zero X.
int32_t GI_VrbEdgeFrame(AG_SPLINE *curveA, AG_SURFACE *srfA, double t, double P[3], double X[3], double N[3]);
// The angle of -(B's normal at uvB) in the frame (X, N).  Returns 0; -1
// when B cannot be evaluated or the angle is not finite.
int32_t GI_VrbNormalAngle(const double X[3], const double N[3], AG_SURFACE *srfB, const double uvB[2],
                          double *angle);
// The start angles for the curve on A, with B's (u, v) at the blend's
// start and end: angle B the mean of the end angles of B's normal (the
// end angle within pi of the start's), angle A pi / 2; each gains pi
// with its side flag.  Returns 0; -1 when a frame or angle fails.
int32_t GI_VrbStartAngles(AG_SPLINE *curveA, AG_SURFACE *srfA, AG_SURFACE *srfB, const double uvB0[2],
                          const double uvB1[2], int32_t sideA, int32_t sideB, double *angleA,
                          double *angleB);
// The checks a blend surface passes before it is kept: the kernel's
// check, finite control points, and the boundary u = umin on srfA and u =
// umax on srfB within tol.  Returns 0; -1 when a check fails.
int32_t GI_VrbCheckSurface(AG_SURFACE *blend, AG_SURFACE *srfA, AG_SURFACE *srfB, double tol);

// ---- Radius function ----

struct GI_VrbRadiusEntry {
  double t;  // curve parameter
  double r;  // radius
};
// Start, up to 29 points along the curve, end.
constexpr int32_t GI_VRB_MAX_RADIUS_ENTRIES = 31;
// The radius function's entries beyond which only the last is used.
constexpr int32_t GI_VRB_MAX_FUNCTION_ENTRIES = 32;
// Asks the radii along the guide curve (a curve or trimmed edge) and
// makes the function over the curve's parameter.  Returns 0 with the
// function; -1 when it cannot be made ("Unable to create a radius
// function."); else a prompt's non-zero result.
int32_t GI_VrbAskRadii(AG_OB *curve, AG_SPLINE **radius);
// One radius, with a point on the curve first when wantPoint is set.
// Returns the last prompt's result.
int32_t GI_VrbAskRadius(const char *prompt, AG_OB *curve, int32_t wantPoint, double *t, double *r);
// Ascending by parameter: -1, 0 or 1.
int GI_CompareRadiusEntries(const void *a, const void *b);
// The radius function through entries of increasing parameter: linear for
// two, a C1 cubic with double inner knots for more (the first 31 and the
// last above 32).  Null below two entries.
AG_SPLINE *GI_VrbRadiusFunction(int32_t closed, int32_t count, const GI_VrbRadiusEntry *entries);

// ---- vrbe and vrbf ----

// The single intersection curve of the surfaces with its parameter curves
// (the spine search of the rolling-ball blend).  Returns 0; -1.
int32_t GI_VrbFindSpine(AG_SURFACE *srfA, AG_SURFACE *srfB, double smallTol, double tol,
                        AG_CURVE **pcrvA, AG_CURVE **pcrvB, AG_CURVE **crv);
// The input of vrbf and vrbfs: both faces with their picks and side
// flags, the intersection curve on A, the radii and the start angles.
// Returns 0; -1; or a pick's or prompt's non-zero result.
int32_t GI_VrbPickFaces(AG_FACE **faceA, AG_FACE **faceB, int32_t *sideA, int32_t *sideB, double *angleA,
                        double *angleB, AG_SPLINE **curveA, AG_SPLINE **radius);
int32_t GI_VrbeCommand(void);
int32_t GI_VrbfCommand(void);

// ---- vrbfs ----

struct GI_VrbRail {
  AG_SPLINE *curve;  // the rail in the face's (u, v), owned
  AG_FACE *face;     // not owned
  int32_t side;
  AG_TEDGE *endEdge[2];  // start, end; null off the boundary
  double endParam[2];    // edge parameter, or the rail's domain end
  double endPoint[2][3];
  double endDir[2][3];  // unit directions the end sections leave along
  double tolerance;
  int32_t endKind[2];  // 0 off the boundary, 1 inside an edge, 2 at a vertex
};
struct GI_VrbSweepData {
  AG_SURFACE *srfA;
  AG_SURFACE *srfB;
  AF_NURB *rail[2];
  double domain[2][2];
  double angle[4];  // rail 1 start, end, rail 2 start, end (mode 2)
  int32_t mode;
  int32_t addShapes;  // bit 6 of the mode word
};
// Extends the rail by straight (u, v) lines from each end inside the face
// to the face's domain edge.  An end on the boundary needs none and gets
// none.  Returns 0; -1.
int32_t GI_VrbExtendRail(AG_SPLINE **rail, AG_FACE *face);
// Cuts the rail at the crossings of the face's first boundary nearest its
// middle on either side.  Returns 0; -1.
int32_t GI_VrbTrimRail(AG_SPLINE **rail, AG_FACE *face);
int32_t GI_VrbRailEndOnBoundary(GI_VrbRail *rail);
int32_t GI_VrbRailEndDirections(GI_VrbRail *rail, const GI_VrbRail *other);
int32_t GI_VrbRailEnds(GI_VrbRail *a, GI_VrbRail *b);
// The cubic sections at the rails' ends (into atEnd) and starts (atStart).
// Returns 0.
int32_t GI_VrbEndShapes(GI_VrbRail *a, GI_VrbRail *b, AF_NURB *atEnd, AF_NURB *atStart);
// The two-rail sweep of cubic sections.  Returns 0; -1.
int32_t GI_VrbSweep(GI_VrbRail *a, GI_VrbRail *b, AF_NURB *first, AF_NURB *second, int32_t mode,
                    AG_SURFACE **srf);
int GI_VrbSectionCallback(void *data, double t1, double t2, AF_NURB *section);
int32_t GI_VrbfsCommand(void);

// ---- fltf and flte ----

// The fillet radius the prompt offers (0 until one was accepted).
double GI_FilletRadiusSetting(void);
void GI_SetFilletRadiusSetting(double radius);
// The radius prompt with its option words.  Returns 0 when a radius was
// accepted; else the non-zero result of a prompt.
int32_t GI_FilletOptions(int32_t count, int32_t trimAllowed, int32_t extendAllowed, double *radius,
                         int32_t *trim, int32_t *extend, double *fitTol, double *angleTol);
// 1 when the edge lies on a crease between two faces (positional
// continuity only), else 0.
int32_t GI_IsCreaseEdge(AG_TEDGE *te);
// The most edges flte takes.
constexpr int32_t GI_FLTE_MAX_EDGES = 64;
int32_t GI_FltfCommand(void);
int32_t GI_FlteCommand(void);

// ---- blndf, cap, scap ----

int32_t GI_BlndfCommand(void);
int32_t GI_CapCommand(void);
int32_t GI_ScapCommand(void);

#endif
