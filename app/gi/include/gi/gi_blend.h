// gi_blend.h: the rolling-ball blend engine and its commands rb and
// ffblend (a ball of fixed radius centred on the spine, its contacts on
// both faces interpolated into rails, quintic G2 sections lofted into the
// blend), the face-face blend along edge chains ffb with its five section
// rules, and the surface edge bulge ss.  Results follow the set's
// convention (gi/gi_frame.h) unless a prototype says otherwise.
#ifndef ZT_GI_GI_BLEND_H
#define ZT_GI_GI_BLEND_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// ---- Rolling-ball blend records ----

struct GI_RbBlend;
struct GI_RbSection;

// The section-curve and section functions a blend runs through.
typedef int32_t (*GI_RbSectionCurveFn)(GI_RbBlend *blend, GI_RbSection *section, AF_NURB *curve);
typedef int32_t (*GI_RbSectionFn)(GI_RbBlend *blend, double t, GI_RbSection **section);

// One cross-section of a blend; zero-filled when made.  The list is doubly
// linked, null-terminated and kept in increasing spine parameter.
struct GI_RbSection {
  GI_RbSection *next;
  GI_RbSection *prev;
  AG_CURVE *circle;     // the ball's circle, owned; null for a rail-made section
  double t;             // spine parameter
  double railParam[2];  // rail parameters A and B
  double normal[2][3];  // unit surface normals at the points nearest the spine point
  double axis[3];       // unit normal A x normal B, the circle's plane normal
  double spinePoint[3];
  double spineUV[2][2];  // nearest (u, v) of the spine point; zero when rail-made
  double contact[2][3];
  double contactUV[2][2];
  int32_t crossing;  // 0, 1 crossing found on face A, 2 on face B
};

// One blend between two faces; zero-filled when made.  It owns its spine,
// rails and sections; the faces and the result are not freed with it.
struct GI_RbBlend {
  GI_RbBlend *next;  // the blends of one rb run form a ring
  GI_RbBlend *prev;
  GI_RbSectionCurveFn sectionCurve;  // always GI_RbSectionCurve
  GI_RbSectionFn sectionAt;          // always GI_RbSectionAt
  AG_FACE *face[2];                  // faces A and B, not owned
  AG_CURVE *rail[2];                 // rails A and B, owned, null until built
  AG_CURVE *spine;                   // owned
  double pick[2][3];                 // pick points (ffblend only)
  int32_t side[2];                   // 0 or 1: the side of each face the ball lies on
  double radius;
  double tolerance;
  AG_SURFACE *result;  // the blend surface, null until made
  GI_RbSection *sections;
  // The edge's number along the face's first boundary (from 1) for rb's
  // failure line; 0 for ffblend.
  int32_t edgeNumber;
};

// ---- Sections, spine and rails ----

// The normal curvature vector K of the surface at (u, v) in the tangent
// direction T.  Returns 0; -1 when the surface cannot be evaluated or has
// no normal there; AF_EvSrfNormalCurvature's negative codes.
int32_t GI_SrfDirectionCurvature(AG_SURFACE *srf, const double uv[2], const double T[3], double K[3]);
// The cross-section at spine parameter t: inside the spine's domain from
// the ball's circle, outside it from the rails.  Returns 0 and a new
// section; -1 and none (a zero or non-finite axis, a failed circle or
// intersection, no point on a surface, missing rails, no memory).  A
// failed circle-made section leaves its circle in the model as a curve.
int32_t GI_RbSectionAt(GI_RbBlend *blend, double t, GI_RbSection **section);
// The degree-5 Bezier section curve from contact A to contact B, G2 to
// both surfaces, into *curve (new cv and knot arrays, the caller frees
// them).  Returns 0; -1 when a surface cannot be evaluated, the tangent
// lines have no closest points or a result is not finite; -2 no memory.
int32_t GI_RbSectionCurve(GI_RbBlend *blend, GI_RbSection *section, AF_NURB *curve);
// Makes the spine when the blend has none, then the sections (three per
// span of non-zero length, one at the spine's end).  Returns 0 once a
// spine exists (however many sections failed); -1 when no spine is found.
int32_t GI_RbBlendStage(GI_RbBlend *blend);
// The single intersection curve of the two surfaces with its parameter
// curves on A and B.  Returns 0; -1 when the intersection fails, finds no
// curve or finds several ("Select edge to blend." is printed and the
// choice declines).
int32_t GI_RbFindSpine(AG_SURFACE *srfA, AG_SURFACE *srfB, double smallTol, double tol,
                       AG_CURVE **pcrvA, AG_CURVE **pcrvB, AG_CURVE **spine);
// Both rails interpolated through the sections' contacts at their rail
// parameters (set to t first).  Returns 0; -1 for fewer than two sections,
// a failed interpolation or conversion, or no memory.
int32_t GI_RbBuildRails(GI_RbBlend *blend);
// 1 when the blend runs round a closed spine and its last section is its
// first again (both contacts within the tolerance), else 0.  Such a blend
// has no ends: it is not extended, its first and last sections are not a
// crossing, and its rails and surface are periodic, clamped at the seam.
int32_t GI_RbBlendIsClosed(const GI_RbBlend *blend);
// Clamps both ends of a periodic cubic without changing it.
void GI_RbClampPeriodic(AF_NURB *nurb);
// The same keeping each section's rail parameters.
int32_t GI_RbRebuildRails(GI_RbBlend *blend);
// Deletes both rails.
void GI_RbDeleteRails(GI_RbBlend *blend);
// Frees every section with its circle, both rails and the spine; the
// faces and the result stay.
void GI_RbFreeBlend(GI_RbBlend *blend);
// The number of sections.
int32_t GI_RbSectionCount(const GI_RbBlend *blend);

// ---- Extension, refinement, crossings, surface ----

// Lengthens the blend so that both rails reach their faces' boundaries,
// adding an end section at each end where both runouts exist.  Returns 0
// (*changed 1 when a section was added); -1 no memory.
int32_t GI_RbExtendToEdges(GI_RbBlend *blend, int32_t *changed);
// The curve on face faceIndex (0 A, 1 B) from its boundary to the rail's
// start (end 0) or from the rail's end to the boundary (end 1); null when
// there is none.
AG_CURVE *GI_RbEdgeRunout(int32_t faceIndex, int32_t end, GI_RbBlend *blend);
// One refinement pass.  Returns 0 (*changed 1 when a section was
// inserted); -1 for an empty list, a failed evaluation or a rail point
// exactly on a boundary.
int32_t GI_RbRefine(GI_RbBlend *blend, int32_t *changed);
// A section at the mean spine parameter of section and its successor,
// linked between them.  Returns the section function's status; -1 without
// a successor.
int32_t GI_RbInsertMidSection(GI_RbBlend *blend, GI_RbSection *section);
// Marks the sections whose contact segments cross on a face.  Returns 0
// (*found 1 when a crossing was marked).
int32_t GI_RbFindCrossings(GI_RbBlend *blend, int32_t *found);
// The side value beyond which a point is off a segment's line.
constexpr double GI_SEGMENT_SIDE_EPS = 1e-5;
// 1 when segment p1p2 crosses segment p3p4 (touching and collinear
// segments count as crossing), else 0.
int32_t GI_SegmentsCross2d(const double p1[2], const double p2[2], const double p3[2], const double p4[2]);
// Bridges every marked run of sections followed by an unmarked section.
// Returns the last bridge's status (0 when there was none).
int32_t GI_RbRepairCrossings(GI_RbBlend *blend);
// Moves the contacts of the sections from first's predecessor up to (not
// including) end onto a bridge on each face and rebuilds the rails.
// Returns 0; 1 when a face has no single bridge; -1 no memory or a failed
// interpolation.
int32_t GI_RbBridgeRails(GI_RbBlend *blend, GI_RbSection *first, GI_RbSection *end);
// Lofts the section curves into the blend's result.  Returns 0; -1 when a
// rail is missing or a curve, loft or conversion fails.
int32_t GI_RbBuildSurface(GI_RbBlend *blend);

// ---- Running a blend ----

// The stages a blend stops in, as its failure line names them.
extern const char *const GI_RB_STAGE_SPINE;
extern const char *const GI_RB_STAGE_SECTION;
extern const char *const GI_RB_STAGE_RAILS;
extern const char *const GI_RB_STAGE_CROSSING;
extern const char *const GI_RB_STAGE_SURFACE;
extern const char *const GI_RB_STAGE_CHECK;
// The passes of the refinement.
constexpr int32_t GI_RB_REFINE_PASSES = 4;
// Runs the stages on a blend whose faces, spine (or none), sides, radius
// and tolerance are set: blend, rails, extension, refinement (printing
// refineText after each changing pass), crossings and, unless told not to
// by the repair, the surface, which is checked before it is kept.
// Returns null with blend->result set, or the stage that stopped it
// (result null).  *railsBuilt tells whether the rails exist, so that
// ffblend can trim even when the loft failed.
const char *GI_RbRunBlend(GI_RbBlend *blend, const char *refineText, int32_t *surfaceStageRan);
// The checks of a blend surface before it is kept: the kernel's check,
// finite control points, and both rail-side boundaries on their faces'
// surfaces within the tolerance.  Returns 0; -1 when a check fails.
int32_t GI_RbCheckSurface(const GI_RbBlend *blend, AG_SURFACE *srf);
/* The checks a blend surface passes before it is added, shared by the
 * blend commands: every control point finite; every one of samples + 1
 * points of the iso-line u = w (isU) or v = w over [lo, hi] within tol of
 * srf. */
bool GI_BlendNetIsFinite(AG_SURFACE *srf);
bool GI_BlendIsoOnSurface(AG_SURFACE *blend, bool isU, double w, double lo, double hi,
                          AG_SURFACE *srf, int32_t samples, double tol);

// ---- Blends turned about an axis ----

// An axis: a point on it and its unit direction.
struct GI_BlendAxis {
  double O[3];
  double Z[3];
};
// True when the surface's kernel type record makes it a surface turned
// about the axis: a plane across it, or a cylinder, cone, sphere or torus
// about it (its axis along Z within 1e-12 rad, its centres within tol of
// the axis line).
bool GI_BlendSrfTurnsAbout(AG_SURFACE *srf, const GI_BlendAxis *axis, double tol);
// The centre, unit normal (O, Z) and radius of the circle through three
// points; false when they lie on one line.
bool GI_BlendCircleAxis(const double P0[3], const double P1[3], const double P2[3], GI_BlendAxis *axis,
                        double *radius);
// P's distance rho from the axis, its height z along Z from O and the unit
// radial direction e; false on the axis.
bool GI_BlendAboutAxis(const GI_BlendAxis *axis, const double P[3], double *rho, double *z, double e[3]);
// The profile of count points az[j] = (radius, height from O), of the
// given order over knots (the kernel's count + order - 2; null for one
// Bezier span on [0, 1]), turned along the path, a rational circle (or
// arc) about the axis: every point of the path takes the profile turned
// to its own direction from the axis, with the path's parameter and
// weights.  The profile runs in u (profileAlongU) or v; the path's
// direction is closed (form 1) when told so.  Null when the path is not
// a 3-D spline or the surface cannot be made.
AG_SURFACE *GI_BlendTurnedSurface(AG_SPLINE *path, const GI_BlendAxis *axis, const double (*az)[2], int32_t order,
                                  int32_t count, const double *knots, bool profileAlongU, bool closed);

// The axis (and the spine's radius) about which the rolling-ball blend is
// turned: both faces' surfaces turned about the axis of the spine's
// circle, every section made by the ball on the spine at its own rail
// parameters, the contacts of each where the first section's lie, turned
// to its spine point (all within 1e-9 of the scale).  False otherwise.
bool GI_RbTurnedAxis(const GI_RbBlend *blend, GI_BlendAxis *axis, double *radius);
// Rail x of a turned blend: the spine scaled about the axis to the
// contacts' radius and moved along it to their height, so that it passes
// through every contact at its section's parameter.  Null on failure.
AG_CURVE *GI_RbTurnedRail(const GI_RbBlend *blend, const GI_BlendAxis *axis, double radius, int32_t x);
// The surface of a turned blend: the first section's curve turned along
// the spine (u along it, v across as the loft's); null on failure.
AG_SURFACE *GI_RbTurnedSurface(GI_RbBlend *blend, const GI_BlendAxis *axis, double radius);

// The same carried along the path without turning: the point of path
// control point C and profile point j at C + offset[j] (the path any
// spline, the surface rational where it is, never closed).
AG_SURFACE *GI_BlendSlidSurface(AG_SPLINE *path, const double (*offset)[3], int32_t order, int32_t count,
                                const double *knots, bool profileAlongU);
// True when the surface's kernel type record makes it unchanged by a
// slide along D: a plane holding D (its normal square to D within 1e-12),
// or a cylinder whose axis runs along D.
bool GI_BlendSrfSlidesAlong(AG_SURFACE *srf, const double D[3]);
// The line (its first point and unit direction) along which the rolling-
// ball blend is slid: a straight spine (within 1e-9 of the scale) between
// faces whose surfaces slide along it, every section made by the ball on
// the spine at its own rail parameters, its contacts moved with its spine
// point from the first section's.  False otherwise.
bool GI_RbSlidLine(const GI_RbBlend *blend, GI_BlendAxis *line);
// Rail x of a slid blend: the spine moved by the first contact's offset,
// through every contact at its section's parameter.  Null on failure.
AG_CURVE *GI_RbSlidRail(const GI_RbBlend *blend, int32_t x);
// The surface of a slid blend: the first section's curve carried along
// the spine (u along it, v across as the loft's); null on failure.
AG_SURFACE *GI_RbSlidSurface(GI_RbBlend *blend);

// ---- Commands rb and ffblend ----

// The radius rb offers (kept for the process).
double GI_RbRadiusSetting(void);
// 1 when the edge along spine between the faces is concave (face B
// leaves it on the outer side of face A, the faces' normals taken with
// their flipnorm flags), 0 when convex, -1 when it cannot be told.  Face
// B's side is found by stepping reach off the edge.
int32_t GI_RbEdgeIsConcave(AG_FACE *faceA, AG_FACE *faceB, AG_CURVE *spine, double reach);
// 1 when an end of curve a meets an end of curve b within tol and the two
// leave that point in opposite directions within the angle tolerance (one
// runs on smoothly into the other), else 0.
int32_t GI_RbEdgesJoinSmoothly(AG_CURVE *a, AG_CURVE *b, double tol);
// Picks a face of a shell and the radius, then makes one blend per mated
// edge of the face's first boundary, the last one the head; consecutive
// mated edges against one face that run on smoothly into each other make
// one blend along their joined curves, named by the run's first edge.  Returns 0
// with at least one blend; 1 when the face has no mated edge; -1 no
// memory; else the pick's or the prompt's non-zero result.
int32_t GI_RbPickFaceEdges(GI_RbBlend **head);
// Picks the two faces with their points, sets the side flags and asks the
// radius.  Returns 0; else the pick's or the prompt's non-zero result.
int32_t GI_FfblendPickFaces(GI_RbBlend *blend);
// Trims both faces back to the rails, keeping the pieces that hold the
// pick points.  Returns -1 when a rail is missing (the faces after it are
// left alone), else the status of its last step.
int32_t GI_FfblendTrimFaces(GI_RbBlend *blend);
// rb and ffblend: 1 when the run went through (also without a surface), 0
// after "*Cancel*".
int32_t GI_RbCommand(void);
int32_t GI_FfblendCommand(void);

// ---- Face-face blend along edge chains ffb ----

// One edge of a chain.
struct GI_FfbChainEdge {
  GI_FfbChainEdge *next;
  GI_FfbChainEdge *prev;
  AG_TEDGE *edge;
  AG_FACE *face;     // the owner of the edge's loop
  AG_CURVE *curve;   // copy of the edge's 3-D curve, flipped when reversed, on range
  double range[2];   // the member's parameters on the chain curve
  int32_t reversed;  // 1 when the edge's 3-D curve runs against the chain
};

// A chain of edges with its joined curve and the range the blend uses.
struct GI_FfbChain {
  GI_FfbChainEdge *members;  // null-terminated list in chain order
  AG_CURVE *curve;           // owned
  double start;
  double end;
  double seamShift;  // the parameter a closed curve's new start had before rotation
};

// One ffb run.
struct GI_FfbContext {
  GI_FfbChain chain[2];
  double tolerance;   // half the distance tolerance, compared squared
  double tangentCos;  // the chaining test's cosine: -1 accepts any turn
  int32_t shapeType;
  int32_t endType;
  int32_t inSweep;  // 1 while the sweep makes its sections
  AF_NURB *startShape;
  AF_NURB *endShape;
  AG_SURFACE *result;
};

// A section rule: fills the end control points of the Bezier section
// joining chain 1 at t1 to chain 2 at t2 (G2 to both faces).
typedef void (*GI_FfbRuleFn)(GI_FfbContext *ctx, double t1, double t2, AF_NURB *section);

// The rules, by index, and their words.
constexpr int32_t GI_FFB_RULE_COUNT = 5;
extern const char *const GI_FfbRuleWords[GI_FFB_RULE_COUNT];
extern const GI_FfbRuleFn GI_FfbRules[GI_FFB_RULE_COUNT];
void GI_FfbShapePlanar(GI_FfbContext *ctx, double t1, double t2, AF_NURB *section);
void GI_FfbShapePerpendicular(GI_FfbContext *ctx, double t1, double t2, AF_NURB *section);
void GI_FfbShapeChord(GI_FfbContext *ctx, double t1, double t2, AF_NURB *section);
void GI_FfbShapeSmooth(GI_FfbContext *ctx, double t1, double t2, AF_NURB *section);
void GI_FfbShapeNatural(GI_FfbContext *ctx, double t1, double t2, AF_NURB *section);

// The point, unit tangent, unit normal, binormal (tangent x normal),
// surface (u, v) and face of chain i's edge at sweep parameter t.
struct GI_FfbBoundary {
  double P[3], T[3], N[3], B[3], uv[2];
  AG_FACE *face;
};
// Both chains' boundary data at t1 and t2.  Returns 0; -1 when a chain has
// no member at the parameter or an evaluation fails.
int32_t GI_FfbBoundaryData(GI_FfbContext *ctx, double t1, double t2, GI_FfbBoundary out[2]);
// The chain member and face at the seam-mapped parameter of t; null when
// none holds it.  *m gets the mapped parameter.
GI_FfbChainEdge *GI_FfbMemberAt(const GI_FfbChain *chain, double t, double *m);

// Picks the edges of both chains.  Returns 0; -1 when a chain ends empty.
int32_t GI_FfbPickChains(GI_FfbContext *ctx);
// How the edge joins the chain: 1 append, 2 append reversed, -1 prepend,
// -2 prepend reversed, 0 no connection; 1 for an empty chain.
int32_t GI_FfbClassifyEdge(const GI_FfbChain *chain, AG_TEDGE *edge, double tol2, double tangentCos);
// 1 when the chain's first start meets its last end within tol2, else 0.
int32_t GI_FfbChainClosed(const GI_FfbChain *chain, double tol2);
// Adds the edge as a member at the chain's head (-1, -2) or tail (1, 2).
// Returns 0; -1 for code 0 or no memory.
int32_t GI_FfbAddMember(GI_FfbChain *chain, AG_TEDGE *edge, int32_t code);
// Builds the members' curves and the joined chain curve on [0, total].
// Returns 0; -1 when a curve cannot be copied.
int32_t GI_FfbJoinChain(GI_FfbChain *chain);
// Picks the optional start and end shapes.  Returns 0.
int32_t GI_FfbPickShapes(GI_FfbContext *ctx);
// 1 when end (0 start, 1 end) of the shape lies on the chain curve within
// tolerance, with the chain parameter of the nearest point; else 0.
int32_t GI_FfbShapeOnChains(AG_OB *shape, int32_t end, AG_CURVE *chainCurve, double tolerance, double *param);
// Narrows the chains to picked ranges.  Returns 0; -1 when a point prompt
// was cancelled.
int32_t GI_FfbPickRanges(GI_FfbContext *ctx);
// Rotates a closed chain curve so that it starts at s, keeping its
// parameter length.  Returns 0; -1 when the curve cannot be split.
int32_t GI_FfbRotateClosedChain(GI_FfbChain *chain, double s);
// The two-rail sweep along the chains.  Returns 0 with ctx->result set;
// the failing step's negative code.
int32_t GI_FfbSweep(GI_FfbContext *ctx);
// A quintic Bezier end section made by the rule at the chain parameters.
// Returns 0; -1 when memory runs out.
int32_t GI_FfbEndShape(GI_FfbContext *ctx, double t1, double t2, GI_FfbRuleFn rule, AF_NURB *out);
// Frees the members, chain curves and shapes of the context (not the
// result).
void GI_FfbFreeContext(GI_FfbContext *ctx);
// The shape and end type settings (both "Smooth" at start).
int32_t GI_FfbShapeTypeSetting(void);
int32_t GI_FfbEndTypeSetting(void);
// ffb: 1 in every case, with no "*Cancel*".
int32_t GI_FfbCommand(void);

// ---- Surface edge bulge ss ----

// The factor of a row at parameter p of the range [lo, hi] with the
// user's factor F: 1 + (F - 1)(1 - cos(2 pi (p - lo)/(hi - lo)))/2; 1 for
// an empty range.
double GI_SsBulgeFactor(double p, double lo, double hi, double F);
// The edge side and range of two points (u, v) a and b on a surface of
// domain d {umin, vmin, umax, vmax}: along v (side 3 at u maximum when the
// points' mean u is at or past the domain's middle, else 2) when they lie
// no farther apart in u than in v, relative to the domain; else along u
// (side 1 at v maximum, or 0).  The range is that of the points.
int32_t GI_SsSide(const double d[4], const double a[2], const double b[2], double range[2]);
// Picks the face and the two range points.  Returns 0; the pick's
// non-zero result; -1 for a refused point prompt or a face without a
// domain.
int32_t GI_SsPickRange(double range[2], int32_t *side, AG_FACE **face);
// Scales the first leg of every row strictly inside the range by its
// bulge factor and resets the third point to keep the row's curvature at
// the edge.  Returns 0; -1 without an edit.
int32_t GI_SsBulgeRows(AF_SRF_ROW_EDIT *edit, int32_t side, const double range[2], double F);
// The "Pooch factor" ss offers (kept for the process).
double GI_SsPoochFactorSetting(void);
// ss: 1 when the face was replaced by the edited untrimmed surface, 0
// otherwise (the model unchanged).
int32_t GI_SsCommand(void);

#endif
