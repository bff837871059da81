// deform_commands.h: the turning, mirroring, aligning and deforming
// commands on the point-map frame (transform_commands.h): Rotate3D and
// Mirror, Bend and Twist, Taper, Shear and Sculpt, Align.  Each point map
// writes the image of in to out (the two may be the same point) from its
// data block; the set-ups fill a block from picked points.  Map kinds:
// Rotate3D, Mirror (flip 1) and Align 1, Shear 2 (shells take part,
// spotlights do not), the others 0 (closed shells and spotlights stay).
#ifndef ZT_COMMANDS_DEFORM_COMMANDS_H
#define ZT_COMMANDS_DEFORM_COMMANDS_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/geom_util.h"
#include "display/previews.h"
#include "display/vec_math.h"

// Below this per coordinate two points are one (VEC_ZERO_TOL's value).
constexpr double DEFORM_POINT_TOL = 1e-10;
// A bend-through point closer than this to the spine line bends nothing.
constexpr double BEND_MIN_OFFSET = 1e-6;
// A shear within this of a right angle (radians, or degrees typed) is
// refused.
constexpr double SHEAR_RIGHT_ANGLE_TOL = 0.0001;

// ---- Rotate3D ----

struct Rotate3DData {
  double A[3], B[3];    // the axis
  double P1[3], P2[3];  // reference points
  PlaneFrame frame;     // origin A, normal along the unit axis
  double angle;         // radians, counter-clockwise about B - A
  FramePairXform rotation;
};

// The axis frame from A and B.  Returns 1; 0 when B equals A.
int32_t Rotate3DSetAxis(Rotate3DData *d, const double A[3], const double B[3]);
// The rotation by angle about A -> B.  Returns 1; 0 for a zero axis.
int32_t Rotate3DSetAngle(Rotate3DData *d, double angle);
// The angle from P1 - A to P2 - A about the axis, 0 to 2 pi.  Returns 1;
// 0 when P1 or P2 equals A or lies off the frame's plane.
int32_t Rotate3DFromPoints(Rotate3DData *d, const double P2[3]);
// TransformPointByFramePair with the block's rotation.
void Rotate3DPointMap(const double *in, double *out, void *data);

// ---- Mirror ----

struct MirrorData {
  PlaneFrame frame;  // the plane the first point was picked in
  double M0[3], M1[3];
  double m[3];       // unit mirror normal
  double plane[4];   // a x + b y + c z + d = 0 through M0, normal m
};

// m = unit(unit(M1 - M0) x frame normal) and the plane through M0.
// Returns 1; 0 when either direction is zero.
int32_t MirrorSetUp(MirrorData *d);
// p - 2 s m, s the signed distance of p from the mirror plane.
void MirrorPointMap(const double *in, double *out, void *data);

// ---- Bend ----

struct BendData {
  double S[3], E[3];  // spine
  PlaneFrame spinePlane;
  double P[3];        // the point to bend through
  double u[3], n[3], w[3];
  PlaneEquation planeU, planeW, planeN;  // through S, normals u, w, n
  double L;           // spine length
  double R;           // signed bend radius
  double K[3];        // bend centre S + R w
  ShapeInput arc;     // the bend arc: origin K, x -w, y u, radius R, sweep L / R
  double phi;         // angle at K from S to P
  double sP;          // arc length from S to P
  double Q[3];        // S + sP u
  FramePairXform endRotation;
  double endOffset[3];  // P - Q
  int32_t straightEnd;
};

// Fills the block from S, E, the spine plane and P (straightEnd is kept).
// Returns 1; 0 when the spine or its cross direction is zero or P lies
// closer than BEND_MIN_OFFSET to the spine line.
int32_t BendSetUp(BendData *d);
// Only the slab 0 < a <= L across the spine moves: onto the circle about
// K, or beyond sP along the tangent at P with the straight end.
void BendPointMap(const double *in, double *out, void *data);
// The straight-end switch that runs of Bend start with (0 at start-up).
extern int32_t g_BendStraightEnd;

// ---- Twist ----

struct TwistData {
  double A[3], B[3];
  double P1[3], P2[3];
  PlaneFrame frame;      // origin A, normal along the axis
  double L;              // axis length
  double angle;          // radians at A
  PlaneEquation plane;   // through A, normal to the axis
  double e1[3], e2[3];   // unit(P1 - A), unit(axis x e1)
  int32_t lastQuadrant;  // 1 to 4; 0 before the first preview
  int32_t direction;     // +1 or -1
  int32_t turns;         // full turns
};

// The frame, plane and length from A and B.  Returns 1; 0 when B = A.
int32_t TwistSetAxis(TwistData *d, const double A[3], const double B[3]);
// e1 and e2 from P1.  Returns 1; 0 when either is zero.
int32_t TwistSetReference(TwistData *d, const double P1[3]);
// Follows the cursor's quadrant about the axis: the direction from the
// first quadrant seen, and a full turn more or fewer at each crossing
// between quadrants 4 and 1.
void TwistUpdateWinding(TwistData *d, const double cursor[3]);
// The angle from the reference points and the winding state.  Returns 1;
// 0 when P1 or P2 equals A or lies off the plane.
int32_t TwistFromPoints(TwistData *d, const double P2[3]);
// p turned about A -> B by (1 - t / L) angle for 0 <= t <= L, t its
// distance from the plane through A; other points stay.
void TwistPointMap(const double *in, double *out, void *data);

// ---- Taper ----

struct TaperData {
  double A[3], B[3];
  double R1[3], R2[3];
  double r1, r2;
  double L;
  PlaneFrame frame;  // origin A, normal n along the axis
  double n[3];
  PlaneEquation planeX, planeY, planeN;
};

// The frame, planes and length from A and B.  Returns 1; 0 when the axis
// is shorter than SHAPE_ZERO_LENGTH.
int32_t TaperSetAxis(TaperData *d, const double A[3], const double B[3]);
// r = the distance of R from the axis end it belongs to (A for end 0, B
// for end 1), R first moved into the plane there normal to the axis.
// Returns 1; 0 when R lies on the axis line.
int32_t TaperDistance(const TaperData *d, int32_t end, const double R[3], double *r);
// Within 0 <= t <= L along the axis the section is scaled by
// (r2 / r1 - 1) t / L + 1 (k = 0 for r1 = 0); other points stay.
void TaperPointMap(const double *in, double *out, void *data);

// ---- Shear ----

struct ShearData {
  double O[3], R1[3], R2[3];
  double u[3], n[3], v[3];
  PlaneEquation planeV, planeU, planeN;  // through O
  double sign;   // +1 or -1; 0 before the first preview
  double angle;  // radians
};

// u, n (the normal of the plane of O and R1), v and the planes.  Returns
// 1; 0 when u or v is zero.
int32_t ShearSetUp(ShearData *d, const double planeNormal[3]);
// The angle of R2 - O from u, negative on v's negative side.  Returns 1;
// 0 when R2 equals O or the angle is within SHEAR_RIGHT_ANGLE_TOL of a
// right angle.
int32_t ComputeShearAngle(ShearData *d);
// O + (a + tan(angle) b) v + b u + c n, with a, b, c the distances of p
// from the planes with normals v, u and n.
void ShearPointMap(const double *in, double *out, void *data);

// ---- Sculpt ----

// The blade's spans and boxes, prepared by the map at its first point.
struct SculptBlade;

struct SculptData {
  double P0[3], P1[3];    // the drag
  AG_OB *blade;           // a planar kernel curve, not owned
  SculptBlade *prepared;  // owned, from the first point on (FreeSculptBlade)
  int32_t unprepared;     // 1 when the blade could not be prepared
};

// The segment from p along P0 - P1 meets the blade first at X (within the
// curve intersection tolerance): the image is X + (P1 - P0); p itself when
// the segment misses.  The first call prepares the blade (the curve must
// not change while the data is in use); later calls allocate nothing.
void SculptPointMap(const double *in, double *out, void *data);
// Frees the prepared blade.
void FreeSculptBlade(SculptData *d);

// ---- Align ----

struct AlignData {
  double Pa[3], Pb[3];  // source segment
  double Pc[3], Pd[3];  // target segment
  int32_t noScale;
  double translation[3];  // Pc - Pa
  double factor;
  FramePairXform rotation;
};

// The factor and the rotation about an axis through Pc that turns Pa -> Pb
// onto Pc -> Pd; parallel directions turn about the active construction
// plane's normal.  Returns 1; 0 when either segment has zero length.
int32_t AlignSetUp(AlignData *d);
// Pc + factor (p - Pa), turned by the rotation.
void AlignPointMap(const double *in, double *out, void *data);

// ---- Commands: 1 when run to the end (Enter included), 0 on a cancel or
// a failed set-up as each describes ----

int32_t Rotate3DCommand(void);
int32_t MirrorCommand(void);
int32_t BendCommand(void);
int32_t TwistCommand(void);
int32_t TaperCommand(void);
int32_t ShearCommand(void);
int32_t SculptCommand(void);
int32_t AlignCommand(void);

#endif
