// gi_curves.h: the curve clean-up commands of the geometry-interface set:
// fairing (fair), kink removal (unkink) and cubic refits (smooth), with the
// kink remover they share.  Results follow the set's convention
// (gi/gi_frame.h) unless a prototype says otherwise.
#ifndef ZT_GI_GI_CURVES_H
#define ZT_GI_GI_CURVES_H

#include <stdint.h>

struct AG_OB;
struct AG_SPLINE;

// The kink angle handed to the in-house fairing: 10 degrees.
constexpr double GI_FAIR_KINK_ANGLE = 0.17453292519943295;
// The fairing passes after the first.
constexpr int32_t GI_FAIR_PASSES = 100;
// The deepest halving of the cubic refits (at most 2^12 pieces).
constexpr int32_t GI_REFIT_MAX_DEPTH = 12;
// A picked kink is the first knot within this fraction of the domain.
constexpr double GI_UNKINK_PICK_FRACTION = 0.01;
// smooth takes at most this many curves.
constexpr int32_t GI_SMOOTH_MAX_CURVES = 64;

// Lowers every interior knot of multiplicity m to m - 1 and adds one
// simple knot half-way back to the knot before it: a cubic corner becomes
// a tangent-continuous joint and a double knot of a cubic a simple one.
// Knots at the domain ends stay.  Changes the spline in place; nothing
// for null.
void GI_RemoveKinks(AG_SPLINE *bs);

// The curve's pieces merged into one new spline (the caller's): a curve
// through its pieces, other objects through their spline conversion.  Null
// when it cannot be one spline (also when the pieces do not meet).
AG_SPLINE *GI_CurveToOneSpline(AG_OB *ob);

// elmo's closure angle: 5 degrees.
constexpr double GI_ELMO_PERIODIC_ANGLE = 0.08726646259971647;
// improve takes at most this many objects.
constexpr int32_t GI_REFIT_MAX_OBJECTS = 64;
// beaut's refits and compatible curves are of this degree; it cuts at
// corners sharper than this many degrees.
constexpr int32_t GI_BEAUT_DEGREE = 4;
constexpr double GI_BEAUT_CORNER_DEGREES = 5.0;
// updeg raises to at most this degree.
constexpr int32_t GI_UPDEG_MAX_DEGREE = 100;

// helix proposes this fraction of the larger radius as its fitting
// tolerance, at least the distance tolerance.
constexpr double GI_HELIX_TOLERANCE_FRACTION = 0.01;
double GI_HelixFittingTolerance(double r0, double r1);
// torhelix winds 1 to this many turns; frame vectors shorter than the
// length below count as none.
constexpr double GI_TORHELIX_MAX_TURNS = 10000.0;
constexpr double GI_TORHELIX_MIN_LENGTH = 1e-12;

// bez takes 2 to 20 points.
constexpr int32_t GI_BEZ_MIN_POINTS = 2;
constexpr int32_t GI_BEZ_MAX_POINTS = 20;

// conic's rho on every run, and the room of its option word.
constexpr double GI_CONIC_DEFAULT_RHO = 0.5;
constexpr int32_t GI_CONIC_OPTIONS_SIZE = 64;

// clspt adds the point without asking within this many distance
// tolerances of the pick.
constexpr double GI_CLSPT_NEAR_TOLERANCES = 10.0;
// The point of the curve or face nearest to P (a face's trimming aside).
// Returns 0 with Q; -1 when there is none.
int32_t GI_ClosestPointOnObject(AG_OB *ob, const double P[3], double Q[3]);

// ---- Tangent and perpendicular lines ----

// The lengths tan and perp offer (1.0 at start), kept until the program
// ends.
extern double g_TanLength;
extern double g_PerpLength;
// ctan keeps at most this many tangent lines.
constexpr int32_t GI_CTAN_MAX_LINES = 16;
// A curve or face picked, then a point on it ("Point on curve" or "Point
// on face"): *isCurve 1 for a kernel curve, 0 for a face; the object, its
// parameter (t, or u and v) and the point.  Returns 0; the pick's own
// non-zero result when the pick fails; -1 for another kind of object; the
// point prompt's result otherwise (-2 cancelled).
int32_t GI_PickCurveOrFacePoint(int32_t *isCurve, AG_OB **object, double *param, double point[3]);

// ---- Blend curves ----

// The point H on the line from P along the unit direction T that makes a
// handle towards Q: h = |Q - P| while the direction's cosine c with the
// chord is at most 0.5, else the handle whose projection on the chord is
// half the chord (h = L / (2 c)).  Returns 0 with H; 1 (H = P) when Q is
// P.
int32_t GI_BlendHandlePoint(const double P[3], const double T[3], const double Q[3], double H[3]);
// The shape constants bcg2 gives the in-house G2 blend, in its order.
constexpr double GI_G2_SHAPE_FACTOR = 1.2;
constexpr double GI_G2_TANGENT_BIAS = 0.5;
constexpr double GI_G2_TANGENT_GAIN = 1.5;
constexpr double GI_G2_LENGTH_FACTOR = 0.5;
constexpr double GI_G2_CURVATURE_BIAS = 0.7;
constexpr double GI_G2_CURVATURE_GAIN = 1.5;
constexpr double GI_G2_RESERVED = 0.5;
// blndcg2's one-end blends take this share of the handle.
constexpr double GI_BLEND_HANDLE_SHARE = 0.67;
// blndcg2's two-end blends take these shares of the cubic's legs at the
// start and at the end.
constexpr double GI_G2_START_LEG = 0.3;
constexpr double GI_G2_END_LEG = 0.6;

// fair, unkink, smooth, elmo, beaut, improve, updeg, helix, torhelix, bez,
// ellipse, conic, clspt, tan, perp, ctan, bcset, bcg2, blndcg2, blndc: 1
// done; 0 after "*Cancel*" (bcset does nothing and is always done).
int32_t GI_FairCommand(void);
int32_t GI_UnkinkCommand(void);
int32_t GI_SmoothCommand(void);
int32_t GI_ElmoCommand(void);
int32_t GI_BeautCommand(void);
int32_t GI_ImproveCommand(void);
int32_t GI_UpdegCommand(void);
int32_t GI_HelixCommand(void);
int32_t GI_TorhelixCommand(void);
int32_t GI_BezCommand(void);
int32_t GI_EllipseCommand(void);
int32_t GI_ConicCommand(void);
int32_t GI_ClsptCommand(void);
int32_t GI_TanCommand(void);
int32_t GI_PerpCommand(void);
int32_t GI_CtanCommand(void);
int32_t GI_BcsetCommand(void);
int32_t GI_Bcg2Command(void);
int32_t GI_Blndcg2Command(void);
int32_t GI_BlndcCommand(void);

#endif
