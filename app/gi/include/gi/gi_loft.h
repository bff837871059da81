// gi_loft.h: the shape-curve pick of the lofting and sweeping commands
// (the shape list, its conversion to in-house curves and their
// preparation), the point list of lofted curves, the loft engine with
// rule, loft and cloft, the sweep engine with sweep1 and sweep2, and the
// interpolated curve command cintrp.  Results follow the set's convention
// (gi/gi_frame.h) unless a prototype says otherwise.
#ifndef ZT_GI_GI_LOFT_H
#define ZT_GI_GI_LOFT_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// ---- Shape lists ----

// The picked series of shape curves.  The record and its five arrays
// (curves, seams, reversed, points, closed) are one allocation; the
// caller sets the option fields before the pick.
struct GI_ShapeList {
  int32_t needed;    // shapes after which Enter may end the pick (>= 1)
  int32_t capacity;  // the most shapes that can be picked
  int32_t count;     // shapes picked
  AG_OB **curves;    // in order; null where a point stands for a curve
  int32_t startIsPoint;
  int32_t endIsPoint;
  // Per entry: a curve's start and end in the shape's direction, the seam
  // point twice for a closed curve after the seam pick, a point twice.
  double (*points)[2][3];
  int32_t *reversed;  // 1: the shape runs against its curve
  int32_t *closed;    // 1: the curve's ends coincide
  double *seams;      // start/end parameter of a closed shape, else the domain start
  double smoothing;   // from the "Smooth" option; 0 none
  const char *noun;   // the word for a shape in prompts; null "curve"
  int32_t allowMixed;       // open and closed shapes may be mixed
  int32_t openOnly;         // closed curves are refused
  int32_t closedOnly;       // open curves are refused
  int32_t noPointOption;    // "Point" is never offered
  int32_t noKinkAlignment;  // the loft input asks for no kink alignment
  int32_t noSmoothOption;   // "Smooth" is never offered
  int32_t noOrientation;    // shapes keep their direction, no seam is asked
  int32_t noCompatibility;  // the loft input asks for no compatibility step
};

// Allocates a zeroed list with needed and capacity set into *list (nulled
// first).  Returns 0; -1 for needed below 1, capacity below needed, a null
// out pointer, or no memory.
int32_t GI_NewShapeList(int32_t needed, int32_t capacity, GI_ShapeList **list);
// Frees *list and nulls it.  Returns 0; -1 when there is none.
int32_t GI_FreeShapeList(GI_ShapeList **list);

// The points of a lofted curve: the record and room for capacity points in
// one allocation.
struct GI_PointList {
  int32_t needed;
  int32_t capacity;
  int32_t count;
  double (*points)[3];
};
// As GI_NewShapeList / GI_FreeShapeList, with the same results.
int32_t GI_NewPointList(int32_t needed, int32_t capacity, GI_PointList **list);
int32_t GI_FreePointList(GI_PointList **list);

// The in-house loft input made from a shape list.
struct GI_LoftShapeInput {
  int32_t count;      // shapes, point entries included
  AF_NURB **apNurb;   // count records; a point entry's is zeroed until prepared
  int32_t alignKinks; // 1: align kinks across the shapes
  int32_t mode;       // 0 no compatibility step; 2 common fit within smoothing; 3 compatible
  // Passed to AF_MakeNurbsCompatible as its grow flags.
  int32_t growCv;
  int32_t growKnot;
  double smoothing;   // 0 none
  double cosAngle;    // cosine of the angle tolerance, at most GI_MAX_COS_ANGLE
  int32_t startIsPoint;
  int32_t endIsPoint;
  double startPoint[3];
  double endPoint[3];
};

// The largest cosine of the angle tolerance a loft input uses.
constexpr double GI_MAX_COS_ANGLE = 0.99999;
// Smoothing tolerances at or below this count as none.
constexpr double GI_SMOOTHING_MIN = 2.98023223877e-08;
// The source name of the preparation's reports.
#define GI_PICK_SOURCE "gi_pick"

// Picks the shapes of the list as its option fields say: prompts "Select
// shape curve near start", "Select shape curve" or "Select closed curve",
// the words "Point", "noOrientation"/"Orientation" and "Smooth", Undo and
// Enter once allowed; then the start/end of each closed shape when there
// are several.  Returns 0 shapes picked (count set); 1 Enter before any
// shape; -1 a bad list or a failed pick; -2 cancelled.
int32_t GI_PickShapeCurves(GI_ShapeList *list);
// The list's curves as in-house records in *input (zeroed first): closed
// shapes start at their seam (parameterised by arc length from there),
// reversed shapes reversed, point entries zeroed records.  Returns 0; -1
// for a null or empty list, a curve that cannot be converted, or no memory
// (nothing is left allocated).
int32_t GI_ShapesToNurbs(const GI_ShapeList *list, GI_LoftShapeInput *input);
// Smooths, aligns and makes the shapes compatible, and makes point entries
// degenerate sections.  Returns 0; AF_ILLEGAL_INPUT for a null record, a
// count below 1 or no array (reported); AF_OUT_OF_MEMORY (what was made
// is freed, the records keep what they held); an AF code of a library
// step; -1 kink alignment failed; -2 a single-shape refit failed; -3 the
// common fit failed; -4 the compatibility step failed.  The records are
// written back on every way out after the checks.
int32_t GI_MakeShapesCompatible(GI_LoftShapeInput *input);
// The points of a lofted curve through GI_GetPointEx until Enter with at
// least needed points.  Returns 0 with the points; the hook's answer
// otherwise (-1 in the product, where it does not answer; the list stays
// empty).
int32_t GI_PickLoftPoints(GI_PointList *list);
// Moves point along the line toward the active viewport's camera onto the
// plane.  Returns 0; -1 without a camera direction or with a line
// parallel to the plane.
int32_t GI_ProjectAlongView(const double point[3], const double planePoint[3],
                            const double planeNormal[3], double out[3]);
// Hands n points and tangents of a spline, curve or trimmed edge (members
// of lists and other owners in turn) to GI_DrawDirectionMark.  Returns 0;
// -1 for a null object, n below 1, a surface or face, or a failed member.
int32_t GI_DrawCurveDirections(AG_OB *ob, int32_t reverse, int32_t n);

// ---- Lofts ----

// Engine modes.
constexpr int32_t GI_LOFT_RULED = 0;
constexpr int32_t GI_LOFT_CUBIC = 3;
constexpr int32_t GI_LOFT_CURVE = 13;
// Loft tension bound.
constexpr double GI_LOFT_TENSION_MAX = 8.0;

// The loft engine: picks the items, asks the options, builds and adds the
// result, deleting the shapes under the delete-inputs policy.  Returns 0
// built and added; -2 cancelled; another negative value on failure; or
// the picking step's non-zero answer.
int32_t GI_LoftShapes(int32_t mode);
// The surface through the shapes: ruled for mode GI_LOFT_RULED, cubic for
// GI_LOFT_CUBIC.  Returns 0 with *srf; -1 when nothing was built.
int32_t GI_LoftShapesToSurface(const GI_ShapeList *list, int32_t mode, int32_t closed,
                               double tension, int32_t startShape, int32_t endShape,
                               AG_SURFACE **srf);
// The cubic through the points.  Returns 0 with *bs; -1 when nothing was
// built.
int32_t GI_LoftPointsToCurve(const GI_PointList *list, int32_t closed, double tension,
                             int32_t startShape, int32_t endShape, const double startDir[3],
                             const double endDir[3], AG_SPLINE **bs);
// rule, loft and cloft: 1 done; 0 after "*Cancel*".
int32_t GI_RuleCommand(void);
int32_t GI_LoftCommand(void);
int32_t GI_CloftCommand(void);

// ---- Sweeps ----

// The most shapes a sweep takes.
constexpr int32_t GI_SWEEP_MAX_SHAPES = 128;
constexpr double GI_SWEEP_TENACITY_MAX = 5.0;

// The sweep engine over one or two rails.  Returns 0 built and added; -1
// on a failure or a rail count other than 1 or 2; or a pick's or
// question's non-zero answer (-2 cancelled).
int32_t GI_Sweep(int32_t rails);
// The sweeping options: "Tolerance", "teNacity" (n > 1), "Blending" (n >
// 2), "Style" (when style is asked), "cReate".  Returns 0, or the non-zero
// answer of a prompt.
int32_t GI_SweepOptions(int32_t n, double *tolerance, double *tenacity, int32_t *style,
                        int32_t *blending);
// The rail parameters of the sections' start points (end 0) or end points
// (end 1); a closed rail's seam is moved to the first section.  *tree may
// be rebuilt.  Returns 0 or a negative AF code.
int32_t GI_SweepShapeParameters(AF_NURB *rail, AF_NURB_TREE **tree, int32_t closedness,
                                double tolerance, int32_t end, int32_t n, AF_NURB *const *sections,
                                double *params);
// The rails of a two-rail sweep when they are trimmed edges.
struct GI_SweepEdges {
  AG_TEDGE *edge[2];
  double tolerance;  // 0.0: every deviation is corrected
};
// Bends the ends of a section so that it leaves the rails' faces
// tangentially; the hook AF_2RailSweep calls (context: GI_SweepEdges).
void GI_SweepEdgeTangency(GI_SweepEdges *edges, double t0, double t1, AF_NURB *section);
// sweep1 and sweep2: 1 done; 0 after "*Cancel*".
int32_t GI_Sweep1Command(void);
int32_t GI_Sweep2Command(void);

// ---- Interpolated curves ----

// cintrp: 1 when the curve was added; 0 after "*Cancel*".
int32_t GI_CintrpCommand(void);

#endif
