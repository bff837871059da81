// gi_cedit.h: the geometry-interface commands that edit curves in place
// and make curves that lie on faces: align and flatten, the extensions
// cxtnd and xtndb, the curves on faces cof, cofoff, flowline and cbf, the
// curve from two views c2view and the coplanar fillet cxfillet.  Command
// handlers return 1 done, 0 cancelled or failed (after "*Cancel*").
#ifndef ZT_GI_GI_CEDIT_H
#define ZT_GI_GI_CEDIT_H

#include <stdint.h>

struct AG_OB;
struct AG_CURVE;
struct AG_SPLINE;

// The pick kinds of curves and of face boundaries (the display layer's
// GETOBJ kinds beside its GO_KIND_FACE).
constexpr int32_t GI_KIND_CURVE = 1;
constexpr int32_t GI_KIND_BOUNDARY = 4;

// ---- Alignment and flattening ----

// The parameter tolerance of flatten: a pick this close to a domain end
// is that end, and a range no longer than it is empty.
constexpr double GI_FLATTEN_PARAM_TOL = 1e-10;

// The curve with its part between t1 and t2 (either order) replaced by the
// straight segment between the curve's points there, as a new curve in
// *out (the input is not changed).  Picks within GI_FLATTEN_PARAM_TOL of
// a domain end snap to it.
// Returns 0 with *out;
//   -1 the curve cannot be copied, or its domain or a point cannot be had;
//   -2 the range is empty (no longer than GI_FLATTEN_PARAM_TOL);
//   -3 a split failed;
//   -4 the two points coincide within the distance tolerance.
// *out is null on every failure, and nothing made on the way is left.
int32_t GI_FlattenCurveRange(AG_OB *curve, double t1, double t2, AG_CURVE **out);

int32_t GI_AlignCommand(void);
int32_t GI_FlattenCommand(void);

// ---- Extensions ----

// The words of cxtnd's shape question, in their order.
constexpr int32_t GI_CXTND_ARC = 0;
constexpr int32_t GI_CXTND_SMOOTH = 1;
constexpr int32_t GI_CXTND_LINE = 2;
// The shape code of the kernel's extension up to an object (0 line, 1
// arc, 2 smooth) for a word index of cxtnd.
inline int32_t GI_CxtndShapeCode(int32_t word) { return (word + 1) % 3; }
// The settings cxtnd remembers until the program ends: the shape word
// (GI_CXTND_LINE at start), the length (1.0) and the join answer (1, Yes).
struct GiCxtndSettings {
  int32_t shape;
  double length;
  int32_t join;
};
extern GiCxtndSettings g_CxtndSettings;

int32_t GI_CxtndCommand(void);
int32_t GI_XtndbCommand(void);

// ---- Curves on faces ----

// cof takes the start point and at most 63 further points.
constexpr int32_t GI_COF_MAX_POINTS = 64;
// The depth limits of the curve-on-surface fits of cof and cofoff.
constexpr int32_t GI_COF_FIT_DEPTH = 8;
constexpr int32_t GI_COFOFF_FIT_DEPTH = 6;
// cofoff's distance until the program ends (1.0 at start).
extern double g_CofoffDistance;

int32_t GI_CofCommand(void);
int32_t GI_CofoffCommand(void);
int32_t GI_FlowlineCommand(void);
int32_t GI_CbfCommand(void);

// ---- Curve from two views, coplanar fillet ----

// Two plane normals whose dot product is at least this in size count as
// parallel (about 5.13 degrees apart or less).
constexpr double GI_C2VIEW_PARALLEL_DOT = 0.996;

// The unit normal of the plane of the spline's control points into
// normal; for a straight spline ("This curve is a line.") or one that is
// not planar ("This curve is not planar.") the user gives a direction
// from base instead.
// Returns 0 with the normal; -1 for a null spline or output; -2 when the
// direction prompt is cancelled (or its own failure code).
int32_t GI_CurvePlaneNormal(AG_SPLINE *bs, const double base[3], double normal[3]);

// The length c2view extrudes its two curves by, far enough to reach from
// any corner of one box (lo0, hi0) to any corner of the other: the
// largest distance between such corners; 1 when that is 0.
double GI_C2viewExtrusionLength(const double lo0[3], const double hi0[3], const double lo1[3],
                                const double hi1[3]);

// cxfillet's radius until the program ends (1.0 at start), the Newton
// steps that refine its touching points, and the distance below which
// the touching points' midpoint counts as the circle's centre.
extern double g_CxfilletRadius;
constexpr int32_t GI_CXFILLET_NEWTON_STEPS = 20;
constexpr double GI_CXFILLET_CENTRE_DIST = 0.01;

// The direction from the centre k of a circle in the plane of the unit
// normal n to the middle of the short arc between its points q1 and q2,
// of length r: towards the chord's midpoint, or, when the points lie
// opposite each other (midpoint within GI_CXFILLET_CENTRE_DIST of k),
// n x (q2 - k), perpendicular to the chord wherever the circle lies.
// Returns 0; -1 when no direction can be had (coincident points).
int32_t GI_FilletArcDirection(const double k[3], const double n[3], const double q1[3],
                              const double q2[3], double r, double d[3]);

int32_t GI_C2viewCommand(void);
int32_t GI_CxfilletCommand(void);

#endif
