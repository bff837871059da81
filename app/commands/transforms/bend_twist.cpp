// bend_twist.cpp: Bend, which bends the slab across a straight spine onto
// the circular arc through a picked point, and Twist, which turns points
// about an axis by an angle falling off linearly from its start to its
// end.  Both are deformations (kind 0): shells and spotlights stay.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "commands/deform_commands.h"
#include "commands/inputs.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "display/viewport.h"
#include "transform_frame.h"

// Bends or twists the selected objects by handing a point map and a data record to the shared
// transform routines. A setup step fills the record with planes, lengths and rotations, and the
// map then reads it for each point, so setup has to succeed before the map runs. Bend runs its own
// prompt loop, with a preview callback that redoes the setup at each cursor position. Twist gives
// its callbacks to RunAxisTurn and keeps the cursor's winding in its record between preview calls.
// The variable below carries Bend's straight-end choice from one command to the next.
int32_t g_BendStraightEnd = 0;

// ---- Bend ----

int32_t BendSetUp(BendData *d) {
  VecFromTo(d->S, d->E, d->u);
  // The length has to be taken before u is made a unit vector. It later bounds which points the
  // map moves.
  d->L = VecLength(d->u);
  if (!VecUnitizeOrZero(d->u)) return 0;
  FrameNormal(&d->spinePlane, d->n);
  if (!VecUnitizeOrZero(d->n)) return 0;
  VecCross(d->n, d->u, d->w);
  if (!VecUnitizeOrZero(d->w)) return 0;
  PlaneFromPointNormal(d->S, d->u, &d->planeU);
  PlaneFromPointNormal(d->S, d->w, &d->planeW);
  PlaneFromPointNormal(d->S, d->n, &d->planeN);
  const double a = PointPlaneDistance(d->P, &d->planeU);
  const double b = PointPlaneDistance(d->P, &d->planeW);
  // With P almost on the spine's line the radius below would grow without limit, so such a pick
  // has no bend.
  if (fabs(b) < BEND_MIN_OFFSET) return 0;
  // The circle through S, tangent to the spine there, through P.
  d->R = (a * a + b * b) / (2.0 * b);
  // R keeps the sign of b, so the centre falls on P's side of the spine. With a = 1 and b = 1, R
  // is 1 and K lies one unit from S along w; with b = -1 it lies one unit the other way.
  PointAddScaled(d->S, d->w, d->R, d->K);
  double ks[3], kp[3];
  VecFromTo(d->K, d->S, ks);
  VecFromTo(d->K, d->P, kp);
  if (!VecUnitizeOrZero(ks) || !VecUnitizeOrZero(kp)) return 0;
  d->phi = acos(VecCosAngle(ks, kp));
  // acos gives at most half a turn. When P lies behind the centre as seen along u, the arc has
  // already passed the half turn and the rest of the circle is taken instead.
  if (!PointOnPositiveSide(d->K, d->u, d->P)) d->phi = DISPLAY_TWO_PI - d->phi;
  d->sP = fabs(d->R) * d->phi;
  // Q is the spot on the straight spine whose arc length equals that from S to P, so bending
  // carries Q onto P. For R = 1 and a quarter turn, Q is about 1.571 along u.
  PointAddScaled(d->S, d->u, d->sP, d->Q);
  double top[3];
  PointAddVec(d->Q, d->n, top);
  if (!MakeRotationAboutAxis(d->Q, top, d->R >= 0.0 ? d->phi : -d->phi, &d->endRotation)) return 0;
  // Turning about Q leaves Q in place, so adding this offset afterwards puts it on P and the
  // straight end joins the arc there.
  VecFromTo(d->Q, d->P, d->endOffset);
  // The preview's arc: from S (at angle 0) through the spine's length.
  memset(&d->arc, 0, sizeof d->arc);
  memcpy(d->arc.frame.origin, d->K, sizeof d->K);
  for (int i = 0; i < 3; i++) d->arc.frame.xaxis[i] = -d->w[i];
  memcpy(d->arc.frame.yaxis, d->u, sizeof d->u);
  d->arc.a = d->R;
  // The sweep has the sign of R, which together with the signed radius makes the arc leave S along
  // u on either side.
  d->arc.b = d->L / d->R;
  return 1;
}

// Only points between the planes at the spine's two ends move. Distance along the spine becomes an
// angle and the offset b changes the radius, while the distance along n is kept. The input is
// copied first, so in and out may be the same array.
void BendPointMap(const double *in, double *out, void *data) {
  const BendData *d = (const BendData *)data;
  double p[3];
  memcpy(p, in, sizeof p);
  const double a = PointPlaneDistance(p, &d->planeU);
  if (a <= 0.0 || a > d->L) {
    memcpy(out, p, sizeof p);
    return;
  }
  // Past Q the slab turns rigidly instead of following the circle. If sP exceeds L, no point gets
  // here and the whole slab follows the arc.
  if (d->straightEnd && a >= d->sP) {
    double q[3];
    TransformPointByFramePair(p, q, &d->endRotation);
    VecAdd(q, d->endOffset, out);
    return;
  }
  const double b = PointPlaneDistance(p, &d->planeW);
  const double c = PointPlaneDistance(p, &d->planeN);
  // Both values are signed. For R = -1, a = 1.571 and b = 0, theta is about -1.571 and r is -1, so
  // the u term is still +1 and the point moves forward along the spine.
  const double theta = a / d->R, r = d->R - b;
  PointAddScaled3(d->K, d->w, -cos(theta) * r, d->u, sin(theta) * r, d->n, c, out);
}

// The preview's data and command pointers are the same record, so the setup made here is what
// BendPointMap reads next.
static int32_t BendUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  BendData *d = (BendData *)command;
  memcpy(d->P, cursor, sizeof d->P);
  if (!BendSetUp(d)) return 0;
  OverlayLine(o, d->S, d->E);
  o->hasArc = 1;
  o->arc = d->arc;
  OverlayMarker(o, d->K);
  OverlayMarker(o, d->S);
  OverlayMarker(o, d->E);
  return 1;
}

static const char *const kStraightEnd = "StraightEnd";
static const char *const kNoStraightEnd = "NoStraightEnd";

int32_t BendCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  BendData d;
  memset(&d, 0, sizeof d);
  double pts[6];
  if (!GetLineInput(pts, &d.spinePlane, "Beginning of spine", "End of spine")) return 0;
  memcpy(d.S, pts, sizeof d.S);
  memcpy(d.E, pts + 3, sizeof d.E);
  if (PointsEqual(d.S, d.E)) return 0;
  d.straightEnd = g_BendStraightEnd;
  int32_t copyMode = 0;
  // An option word asks again with rebuilt words, and a pick in copy mode adds a copy and asks
  // again. A pick outside copy mode leaves the loop to transform the objects themselves.
  for (;;) {
    // The words on offer, by index: "Copy" while copy mode is off, then
    // the switch's word for its other state.
    const char *words[2];
    int32_t count = 0;
    if (!copyMode) words[count++] = kCopyOption;
    words[count++] = d.straightEnd ? kNoStraightEnd : kStraightEnd;
    char options[32];
    snprintf(options, sizeof options, "%s%s%s", copyMode ? "" : kCopyOption, copyMode ? "" : " ",
             words[count - 1]);
    TransformPreview preview = {d.S, BendPointMap, TRANSFORM_DEFORM, &d, &d, BendUpdate, 0};
    GETPOINT gp;
    PrepareTransformPick(&gp, "Point to bend through", options, NULL, &preview, GP_ENTER);
    gp.mode = GP_MODE_PLANE;
    gp.plane = d.spinePlane;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION) {
      const char *word = gp.option_index >= 0 && gp.option_index < count ? words[gp.option_index] : "";
      if (strcmp(word, kCopyOption) == 0) copyMode = 1;
      else if (strcmp(word, kNoStraightEnd) == 0) d.straightEnd = 0;
      else if (strcmp(word, kStraightEnd) == 0) d.straightEnd = 1;
      continue;
    }
    if (r == PICK_ENTER) {
      // The choice is stored on Enter or on a final pick; a cancel leaves the earlier one in
      // force.
      g_BendStraightEnd = d.straightEnd;
      return 1;
    }
    if (r != PICK_POINT) return 0;
    memcpy(d.P, gp.point, sizeof d.P);
    if (!copyMode) break;
    // A point that gives no bend adds no copy, and the prompt returns.
    if (BendSetUp(&d)) CopyTransformSelected(BendPointMap, &d, TRANSFORM_DEFORM, 0);
  }
  g_BendStraightEnd = d.straightEnd;
  // The preview left the record set for its last cursor position, so it is built again for the
  // picked point.
  if (!BendSetUp(&d)) return 0;
  TransformSelected(BendPointMap, &d, TRANSFORM_DEFORM, 0);
  return 1;
}

// ---- Twist ----

int32_t TwistSetAxis(TwistData *d, const double A[3], const double B[3]) {
  memcpy(d->A, A, sizeof d->A);
  memcpy(d->B, B, sizeof d->B);
  double axis[3];
  VecFromTo(A, B, axis);
  d->L = VecLength(axis);
  if (!VecUnitizeOrZero(axis)) return 0;
  PlaneFrameFromOriginNormal(A, axis, &d->frame);
  PlaneFromPointNormal(A, axis, &d->plane);
  return 1;
}

// Needs A and B from TwistSetAxis. It fails when P1 is at A or on the axis, since no direction for
// measuring the turn remains.
int32_t TwistSetReference(TwistData *d, const double P1[3]) {
  memcpy(d->P1, P1, sizeof d->P1);
  double axis[3];
  VecFromTo(d->A, d->B, axis);
  VecUnitizeOrZero(axis);
  VecFromTo(d->A, P1, d->e1);
  if (!VecUnitizeOrZero(d->e1)) return 0;
  VecCross(axis, d->e1, d->e2);
  return VecUnitizeOrZero(d->e2);
}

// Counts full turns from steps between quadrants 4 and 1, where the cursor passes the reference
// direction. A crossing along the current direction adds a turn, one against it takes a turn back,
// and with none left the direction flips. Going from 350 to 10 degrees while winding clockwise
// with no turns changes the angle from -10 to +10.
void TwistUpdateWinding(TwistData *d, const double cursor[3]) {
  const int32_t q = CornerQuadrant(d->A, d->e1, d->e2, cursor) + 1;
  if (d->lastQuadrant == 0) {
    d->direction = q == 1 || q == 2 ? 1 : -1;
  } else if (d->lastQuadrant == 4 && q == 1) {
    if (d->direction == 1) d->turns++;
    else if (d->turns > 0) d->turns--;
    else d->direction = 1;
  } else if (d->lastQuadrant == 1 && q == 4) {
    if (d->direction == -1) d->turns++;
    else if (d->turns > 0) d->turns--;
    else d->direction = -1;
  }
  d->lastQuadrant = q;
}

int32_t TwistFromPoints(TwistData *d, const double P2[3]) {
  memcpy(d->P2, P2, sizeof d->P2);
  double a;
  if (!AngleOfPointsInPlane(&d->frame, d->A, d->P1, P2, &a)) return 0;
  // Before any preview there is no winding: the counter-clockwise angle.
  if (d->direction == -1) d->angle = -(DISPLAY_TWO_PI - a) - d->turns * DISPLAY_TWO_PI;
  else d->angle = a + d->turns * DISPLAY_TWO_PI;
  return 1;
}

void TwistPointMap(const double *in, double *out, void *data) {
  const TwistData *d = (const TwistData *)data;
  double p[3];
  memcpy(p, in, sizeof p);
  const double t = PointPlaneDistance(p, &d->plane);
  FramePairXform xf;
  // The full angle applies at A and fades to nothing at B: with L = 10 and 90 degrees, a point at
  // t = 2.5 turns by 67.5. Points beyond either end stay put.
  if (t < 0.0 || t > d->L || !MakeRotationAboutAxis(d->A, d->B, (1.0 - t / d->L) * d->angle, &xf)) {
    memcpy(out, p, sizeof p);
    return;
  }
  TransformPointByFramePair(p, out, &xf);
}

// A typed angle; at the second prompt it turns the way the cursor wound.
static int32_t TwistTypedAngle(void *data, double radians, int32_t second) {
  TwistData *d = (TwistData *)data;
  // The counted turns are left out, because a typed value is the whole angle.
  d->angle = second && d->direction == -1 ? -radians : radians;
  return 1;
}

static int32_t TwistFirstPoint(void *data, const double p[3]) {
  return TwistSetReference((TwistData *)data, p);
}

// The final pick does not advance the winding; it uses the direction and turns the preview last
// recorded.
static int32_t TwistPoints(void *data, const double p[3]) {
  return TwistFromPoints((TwistData *)data, p);
}

// The preview follows the cursor's winding about the axis first.
static int32_t TwistPreviewPoints(void *data, const double cursor[3]) {
  TwistUpdateWinding((TwistData *)data, cursor);
  return TwistFromPoints((TwistData *)data, cursor);
}

int32_t TwistCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  TwistData d;
  // The zeros matter: lastQuadrant 0 marks that no cursor position has been seen, and direction 0
  // selects the counter-clockwise angle.
  memset(&d, 0, sizeof d);
  double pts[6];
  if (!GetLineSegment(pts, "Twist axis begin point", "Twist axis end point")) return 0;
  if (PointsEqual(pts, pts + 3) || !TwistSetAxis(&d, pts, pts + 3)) return 0;
  AxisTurn turn = {d.A,         d.B,      d.P1,            &d.frame,        TwistPointMap,
                   TRANSFORM_DEFORM, &d,  TwistTypedAngle, TwistFirstPoint, TwistPoints,
                   TwistPreviewPoints};
  return RunAxisTurn(&turn);
}
