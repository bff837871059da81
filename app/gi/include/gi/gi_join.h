// gi_join.h: the geometry-interface commands that stitch and reshape what
// exists and turn curves into faces and solids: join of curves or of faces
// and shells, the surface merge, extrusions and revolutions, faces from
// corner points and cones, offsets, flips, pulls, surface extension and
// nonuniform scaling.  Handlers return 1 done and 0 cancelled or failed
// (after "*Cancel*") unless a prototype says otherwise; services follow the
// set's convention (gi/gi_frame.h).
#ifndef ZT_GI_GI_JOIN_H
#define ZT_GI_GI_JOIN_H

#include <stdint.h>

#include "ag/ag.h"

// ---- join ----

// The most objects one join, pull or scale takes (the first included).
constexpr int32_t GI_PICK_RECORD_MAX = 64;
// The kernel's fixed distance epsilon: ends closer than this close a curve
// without a question.
constexpr double GI_JOIN_EPSILON = 1e-6;

// The objects of one join run: the first object and each one joined, in
// pick order; count says how many are joined (a slot at count holds the
// pick being tried).
struct GI_PickRecord {
  AG_OB *objects[GI_PICK_RECORD_MAX];
  int32_t count;
};

// Curves chained end to end from the record's first object (which must be
// counted in it): each new curve's nearer end meets the running curve's,
// both moved to their midpoint; ends farther apart than the distance
// tolerance join only when the user agrees; a running curve whose ends
// come together is closed.  Returns 0 with *out; -1 when the first object
// cannot be made a curve, is closed, an end cannot be evaluated, or the
// run was cancelled at a pick (nothing is returned); the code of a
// cancelled question (-2).
int32_t GI_JoinCurves(GI_PickRecord *rec, AG_CURVE **out);
// Faces and shells joined one by one onto the record's first object
// through the kernel's join.  Returns 0 with *out when anything was joined;
// otherwise the last pick's code (1 Enter, -1 cancelled), *out null.
int32_t GI_JoinFacesAndShells(GI_PickRecord *rec, AG_OB **out);
int32_t GI_JoinCommand(void);

// ---- srfmerge ----

// Clamps each direction whose knots are not clamped over its domain; a
// periodic form (2) becomes closed (1).  Returns 0; -1 for null.
int32_t GI_ClampSurface(AG_SURFACE *srf);
// Raises the lower degree in direction dir (odd u, even v) one at a time
// until both agree; the raised surface replaces the old one.  Returns 0;
// -1 for a null argument or a failed raise (the surfaces stay valid).
int32_t GI_MatchSurfaceDegrees(AG_SURFACE **a, AG_SURFACE **b, int32_t dir);
// Maps the shorter parameter interval along side (odd u, even v) onto the
// longer one (S2 onto S1 when they are as long).  Returns 0; -1 for null.
int32_t GI_MatchSurfaceDomains(AG_SURFACE *a, AG_SURFACE *b, int32_t side);
// Along side: the domains and degrees matched, then each surface given the
// other's interior knots.  Returns 0; -1 for null or a failed degree raise.
int32_t GI_MatchSurfaceKnots(AG_SURFACE **a, AG_SURFACE **b, int32_t side);
// Makes both rational when one is, with the same rational marks.  Returns
// 0; -1 for null or when memory fails.
int32_t GI_MatchSurfaceRational(AG_SURFACE *a, AG_SURFACE *b);
// 1 when the control rows of side sa of a and sb of b have as many points
// and coincide pair by pair within tol (weighted, four coordinates, when a
// is rational); else 0.
int32_t GI_SidesCoincide(AG_SURFACE *a, int32_t sa, AG_SURFACE *b, int32_t sb, double tol);
// The two surfaces, brought into one layout across their common sides s1
// of *a and s2 of *b (s2 opposite s1 after GI_SrfmergeLayout), appended
// into *a (*b consumed, nulled).  Returns 0; -1 for null or sides that are
// not opposite.
int32_t GI_SrfmergeJoin(AG_SURFACE **a, int32_t s1, AG_SURFACE **b, int32_t s2);
// The layout steps of the merge: both clamped, *b turned (reversed along
// its side when rev is -1, transposed when the sides differ in parity,
// reversed across when the sides are equal) so that *s2 is opposite s1,
// degrees matched in u and v, knots matched along the side and rational
// marks matched.  Returns 0; -1 for null or a failed raise.
int32_t GI_SrfmergeLayout(AG_SURFACE **a, int32_t s1, AG_SURFACE **b, int32_t *s2, int32_t rev);
int32_t GI_SrfmergeCommand(void);

// ---- xtrdc, rev, sxtrd ----

// The axis threshold of rev: the square root of the machine epsilon, or the
// distance tolerance when that is positive and smaller.
constexpr double GI_REV_AXIS_THRESHOLD = 1.490116119385e-08;
// Adds a new surface in the shared result form: as it is when it has no
// crease, else as the shell cut at its creases.  *srf is taken over
// (nulled).  Returns GI_AddObject's result; -1 for null.
int32_t GI_AddSurfaceResult(AG_SURFACE **srf);
// 1 when rev refuses the spline for lying on the axis through M along the
// unit D (its farthest sample within the threshold, or a span's start above
// the domain start or its middle within it); 0 otherwise.  The spline is
// reversed first when it runs against D where it lies farthest out.
int32_t GI_RevolveOrient(AG_SPLINE *bs, const double M[3], const double D[3], double tau);
int32_t GI_XtrdcCommand(void);
int32_t GI_RevCommand(void);
int32_t GI_SxtrdCommand(void);

// ---- ffp, fcone ----

int32_t GI_FfpCommand(void);
int32_t GI_FconeCommand(void);

// ---- offset, flip, pull, xtndf, scale ----

// Sews the faces (count of them, the array's own) into a shell where their
// edges meet within twice the distance tolerance, at most five passes;
// faces left over are moved to the front of the array in their order.
// Returns the number of faces in *out; 0 and *out null when no shell
// formed (the first face back in its slot).
int32_t GI_SewOffsetFaces(int32_t count, AG_FACE **faces, AG_SHELL **out);
int32_t GI_OffsetCommand(void);
int32_t GI_FlipCommand(void);
int32_t GI_PullCommand(void);
int32_t GI_XtndfCommand(void);
int32_t GI_ScaleCommand(void);

#endif
