// edit_commands.h: the commands that cut and reshape what was drawn:
// Split (a curve at cutters and points, a face along cutters, a closed
// solid by a face or shell), Trim (the picked part cut away), Extend (open
// curves lengthened to boundaries, by a length or to a point), and the
// curve Fillet and Chamfer of two coplanar curves; with the face and
// curve splitters the other commands share.  Each handler either replaces
// the object by correct pieces or leaves the model as it was.
#ifndef ZT_COMMANDS_EDIT_COMMANDS_H
#define ZT_COMMANDS_EDIT_COMMANDS_H

#include <stdint.h>

#include "ag/ag.h"
#include "ag/ag_list.h"

// ---- Limits of the collections ----
constexpr int32_t SPLIT_MAX_CUTTERS = 64;
constexpr int32_t SPLIT_MAX_POINTS = 64;
constexpr int32_t TRIM_MAX_CUTTERS = 50;
constexpr int32_t EXTEND_MAX_BOUNDARIES = 50;

// ---- Split ----

// Appends the cutter to the list so that a face splitter never sees a
// composite curve: a curve gives one owned one-piece curve per spline
// piece, a polyline piece (degree 1, two or more spans) one owned line per
// span; any other object goes in itself, borrowed.  Returns 0; -1 for a
// null argument or when a copy or a link cannot be made (what was added
// stays in the list).
int32_t AddCutterPieces(AG_LIST *cutters, AG_OB *ob);
// Cuts the face by one object (ag_cut_face_by_ob: curves directly,
// surfaces and faces by their intersection, shells by the shell section,
// which must be one curve).  Returns 0 with the pieces in a new list in
// *result; the kernel's negative code otherwise (*result null).
int32_t SplitFaceWithObject(AG_OB *face, AG_OB *cutter, AG_LIST **result);
// Splits the face along the cutters (one object, or an AG_LIST of them,
// each given to AddCutterPieces).  Returns 0 with a new list of faces in
// *result; the kernel's negative code when nothing was split, the split
// was cancelled or the cutter list could not be made (-1).
int32_t SplitFaceByObjects(AG_OB *face, AG_OB *cutters, AG_LIST **result);
// The pieces of the curve (an AG_CURVE or AG_SPLINE) cut where the cutters
// other than the curve meet it, at the feet of the points and at the
// parameters, in order along the curve; a closed curve's piece across its
// seam comes last as one curve starting at parameter 0.  Returns a new
// list owning the pieces; null for another class, no cut, a closed curve
// cut at fewer than two places, or a failed step.
AG_LIST *SplitCurveAtCuts(AG_OB *curve, AG_OB *const *cutters, int32_t cutterCount,
                          const double (*points)[3], int32_t pointCount, const double *params,
                          int32_t paramCount);
// The curve parameters where the cutters other than the curve cross it
// and at the feet of the points, then the given parameters, sorted and
// cleaned (CleanCurveParameters; for a closed curve a cut at both domain
// ends counts once).  Returns 1 with the list filled (ListFree it); 0
// when memory fails (the list is emptied).
int32_t CollectCurveCuts(AG_OB *curve, AG_OB *const *cutters, int32_t cutterCount,
                         const double (*points)[3], int32_t pointCount, const double *params,
                         int32_t paramCount, struct List *out);

// Cuts the shell by a face or shell (ag_cut_ob).  A closed shell gives
// closed pieces: where the kernel's sections stay open along the cut, the
// pieces are made again as the shell's intersection with and difference
// from the cutter's solid (a closed cutter, or the slab a face sweeps
// along its normal).  Returns 0 with a new list owning the pieces in
// *pieces; the kernel's negative code, or -1 when no closed pieces could
// be made (*pieces null).
int32_t CutShell(AG_OB *shell, AG_OB *cutter, AG_LIST **pieces);

// Split: returns 1 when it ran to its end for a curve, face or other
// object (split or not), 1 for a shell cut, 0 when cancelled or a shell
// was not cut.
int32_t SplitCommand(void);

// ---- Trim ----

// Each replaces the picked object by the pieces that remain when the part
// under the pick point (the object's point nearest the click) is cut away
// by the cutters, and leaves the model unchanged when it cannot.
void TrimCurve(AG_OB *curve, const double pick[3], AG_OB *const *cutters, int32_t cutterCount);
void TrimFace(AG_OB *face, const double pick[3], AG_OB *const *cutters, int32_t cutterCount);
void TrimShell(AG_OB *shell, const double pick[3], AG_OB *const *cutters, int32_t cutterCount);
// Trim: 1 when ended with Enter, 0 when cancelled.
int32_t TrimCommand(void);

// ---- Extend ----

// The shape of an extension, kept for the program's run (0 at start):
// 0 Line, 1 Arc, 2 Smooth; the kernel's extension kinds.
extern int32_t g_ExtendType;
// Asks "Shape of extension?" with "Line Arc Smooth", Enter keeping the
// type.  Returns 1 when answered; 0 when cancelled.
int32_t ExtendShapeOption(void);
// Token hook of Extend's prompts: a prefix of "line", "arc" or "smooth"
// (any case, in that order) sets the type.  Returns 1 when handled, 0 for
// any other word.
int32_t ExtendTypeWord(struct GETOBJ *go);
// The extension to a picked point by the current type, at the end of the
// domain (atEnd 1) or its start (0); the extended curve replaces the
// curve.  Returns 0 when the point prompt was cancelled; else 1 (also when
// nothing changed).
int32_t ExtendToPoint(AG_OB *curve, int32_t atEnd);
// Extend: 1 when ended with Enter, 0 when cancelled.
int32_t ExtendCommand(void);

// ---- Fillet and Chamfer ----

// Fillet settings (radius 0, join off at start) and Chamfer's two
// distances (1 each at start), kept for the program's run.
extern double g_FilletRadius;
extern int32_t g_FilletJoin;
extern double g_ChamferDistances[2];
// Fillet: 1 when done (or a failed join left the model as it was), 0 when
// cancelled or no fillet could be made.
int32_t FilletCommand(void);
// Chamfer: 1 when done, 0 when cancelled or no chamfer could be made.
int32_t ChamferCommand(void);

#endif
