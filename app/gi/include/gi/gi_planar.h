// gi_planar.h: the planar-curve commands of the geometry-interface set:
// the curve offset coff with the assembly of the in-house offset's Bezier
// segments into NURBS curves without their loops, the curve extrusion
// cxtr, the unrolling of ruled strips flatsrf and the curve fillet fltc.
// Results follow the set's convention (gi/gi_frame.h) unless a prototype
// says otherwise.
#ifndef ZT_GI_GI_PLANAR_H
#define ZT_GI_GI_PLANAR_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// ---- Curve offset ----

// The source name of the offset assembly's reports.
#define GI_COFF_SOURCE "gi_coff"

// One piece of an offset: a part of one offset segment between its
// self-intersections.
struct GI_OffsetPiece {
  AF_BEZIER bez;      // own copy of the control points
  double t[2];        // start and end parameter on the base curve
  int32_t id[2];      // intersection id at the start and end; 0 at a segment end
  int32_t marked;
};
// The growing list of pieces.
struct GI_OffsetPieces {
  int32_t count;
  int32_t capacity;
  GI_OffsetPiece *piece;
};
// Frees the pieces' control points and the array; the list is emptied.
void GI_FreeOffsetPieces(GI_OffsetPieces *pieces);

// The offset plane of a curve: the centroid of its control points on
// their fitted plane, and the world z axis.  Returns 0, or the negative
// code of AF_GetPolygonNormal (fewer than 3 control points).
int32_t GI_CurveOffsetPlane(const AF_NURB *curve, double point[3], double normal[3]);
// Cuts every segment of the offset state at its self-intersections into
// pieces.  Returns 0; AF_OUT_OF_MEMORY (the list keeps what was added).
int32_t GI_SplitOffsetSegments(const AF_OFFSET_STATE *os, GI_OffsetPieces *pieces);
// The next cut of segment seg above prev: 1 with *param and the signed
// *id of its intersection (a cut above 1.0 does not count: 0), 0 none.
int32_t GI_NextOffsetCut(const AF_OFFSET_STATE *os, int32_t seg, double prev, double *param, int32_t *id);
// The base-curve parameter of Bezier parameter s of a segment on [t0, t1].
double GI_OffsetPieceParameter(const double t[2], double s);
// A copy of the part [a, b] of a Bezier in *out (new control points).
// Returns 0, AF_OUT_OF_MEMORY or AF_ILLEGAL_INPUT.
int32_t GI_CopyBezierPart(const AF_BEZIER *bez, double a, double b, AF_BEZIER *out);
// Appends a piece, taking over its Bezier.  Returns 0 or AF_OUT_OF_MEMORY
// (the Bezier is freed).
int32_t GI_AddOffsetPiece(GI_OffsetPieces *pieces, const GI_OffsetPiece *piece);
// The piece that comes closest to point.  Returns 0 with *index and the
// Bezier parameter *param; -1 for an empty list.
int32_t GI_NearestOffsetPiece(const GI_OffsetPieces *pieces, const double point[3], int32_t *index,
                              double *param);
// Marks the chain of pieces from start, jumping across self-intersections,
// so that the loops stay unmarked.
void GI_MarkOffsetChain(GI_OffsetPieces *pieces, int32_t start);
// One curve from the marked pieces of [i0, i1) whose ends meet within the
// square root of tol2 (tol2 is itself a squared distance: ends meet
// within the fourth power of the distance tolerance, compared squared).
// Returns the index of the piece that broke the chain, 0 when the chain
// reached i1, -1 when no marked piece is left, AF_ILLEGAL_INPUT
// (reported), AF_OUT_OF_MEMORY.
int32_t GI_BuildOffsetCurve(GI_OffsetPieces *pieces, int32_t i0, int32_t i1, double tol2, AF_NURB *out);
// The offset of the curve through the through point, as curves without
// the loops (trim 1) in *curves (count in *count; free with
// GI_FreeOffsetCurves), and the distance used.  Returns 0; -1 when the
// in-house offset fails (no curve); AF_OUT_OF_MEMORY.
int32_t GI_OffsetCurveToNurbs(const AF_NURB *curve, const double planePoint[3], const double normal[3],
                              const double through[3], double tolerance, int32_t corner, int32_t trim,
                              AF_NURB **curves, int32_t *count, double *used);
void GI_FreeOffsetCurves(AF_NURB **curves, int32_t count);
// The curve counter: the first knot of the next curve built.
double GI_OffsetCurveCounter(void);
// coff: 1 when it ran to the end; 0 after "*Cancel*".
int32_t GI_CoffCommand(void);

// ---- Curve extrusion ----

// One offset segment (or corner piece) with its interval on the base curve
// and its kind: 1 it continues the previous one, 2 a corner piece (t0 =
// t1), 4 a gap on the base curve lies before it.
struct GI_OffsetItem {
  AF_BEZIER bez;  // own copy
  double t[2];
  int32_t kind;
};
struct GI_OffsetItems {
  int32_t count;
  GI_OffsetItem *item;
};
// The growing surface array of the drafted walls.
struct GI_Surfaces {
  int32_t count;
  int32_t capacity;
  AF_NURB_SRF *srf;
};

// The items of an offset state, kinds set.  Returns 0 or AF_OUT_OF_MEMORY
// (nothing left allocated).
int32_t GI_CopyOffsetItems(const AF_OFFSET_STATE *os, GI_OffsetItems *items);
void GI_FreeOffsetItems(GI_OffsetItems *items);
// Room for one more surface.  Returns 0 or AF_OUT_OF_MEMORY.
int32_t GI_GrowSurfaceArray(GI_Surfaces *s);
void GI_FreeSurfaces(GI_Surfaces *s);
// The arrays of a curve record of the counts.  Returns 0, AF_ILLEGAL_INPUT
// or AF_OUT_OF_MEMORY (nothing left allocated).
int32_t GI_AllocNurbArrays(int dim, int isRat, int order, int cvCount, AF_NURB *n);
void GI_FreeNurbArrays(AF_NURB *n);
// A copy of the curve trimmed to [a, b].  Returns 0 or the failure.
int32_t GI_SubCurve(const AF_NURB *curve, double a, double b, AF_NURB *out);
// The walls of a drafted extrusion: ruled surfaces between the base and
// the offset moved by V, cones at the offset's corner pieces and over the
// gaps its trimming leaves.  Returns 0 or AF_OUT_OF_MEMORY.
int32_t GI_BuildDraftWalls(const AF_NURB *base, const AF_OFFSET_STATE *os, const double V[3], GI_Surfaces *out);
// The ruled wall of items [s, e).  Returns 0 or -1.
int32_t GI_DraftWall(const AF_NURB *base, const GI_OffsetItems *items, int32_t s, int32_t e, const double V[3],
                     GI_Surfaces *out);
// Cones from the top meeting point over the base gap between items a and
// b (b 0: the wrap to item 0).  Returns the number of cones added.
int32_t GI_DraftGapFill(const AF_NURB *base, const GI_OffsetItems *items, int32_t a, int32_t b, const double V[3],
                        GI_Surfaces *out);
// The cone from the base corner over corner item c moved by V.  Returns 0
// or the code of AF_ConeNurb.
int32_t GI_DraftCornerCone(const AF_NURB *base, const GI_OffsetItems *items, int32_t c, const double V[3],
                           GI_Surfaces *out);
// Adds the face to *shell (a new shell of the face when there is none),
// where its edges meet the shell's within twice the distance tolerance,
// turned over when it meets nowhere as it is.  Returns 0 added; -1 when
// it fits nowhere (the face stays the caller's).
int32_t GI_AddFaceToShell(AG_FACE *face, AG_SHELL **shell);
// The straight extrusion of the curve by V added to the model: a shell
// capped at its planar loops, or the bare surface.
void GI_ExtrudeStraight(const AF_NURB *curve, const double V[3]);
// cxtr: 1 when it ran to the end; 0 after "*Cancel*".
int32_t GI_CxtrCommand(void);

// ---- Unrolling ruled strips ----

// 1, 0 or -1 for p left of, on, or right of the line from a to b in XY.
int32_t GI_TriangleSide(const double a[2], const double b[2], const double p[2]);
// Frees a curve's arrays and zeroes the record.
void GI_FreeNurbArraysIfSet(AF_NURB *n);
// The two rails as in-house curves.  Returns 0 or -1.
int32_t GI_FlatsrfRailsToNurbs(AG_OB *const objects[2], AF_NURB rails[2]);
// Turns each rail to start near its pick.  Returns 0 or an AF code.
int32_t GI_FlatsrfOrientRails(AF_NURB rails[2], const double picks[2][3]);
// Asks "Number of divisions" (at least 2; default twice the larger
// degree times span count).  Returns 0 with *count; -1 a rail without a
// span or a count that does not fit; the prompt's cancel.
int32_t GI_FlatsrfDivisions(const AF_NURB rails[2], int32_t *count);
// The parameters of points equal arc-length steps on each rail into new
// arrays params[0], params[1] (free them).  Returns 0 or -1.
int32_t GI_FlatsrfSampleRails(const AF_NURB rails[2], int32_t points, double *params[2]);
// Lays the strip flat and adds the two profiles and the end rulings.
// Returns 0; -1 when a triangle cannot be laid (nothing is added).
int32_t GI_FlatsrfUnroll(const AF_NURB rails[2], int32_t points, double *const params[2]);
// flatsrf: 1 done; 0 after "*Cancel*".
int32_t GI_FlatsrfCommand(void);

// ---- Curve fillets ----

// One fillet run.
struct GI_Fillet {
  AG_OB *ob[2];        // the picks (the same curve twice for one curve)
  AG_CURVE *ext[2];    // extended copies
  AG_CURVE *piece[2];  // the kept pieces
  AG_CURVE *arc;       // the fillet arc; null for radius 0
  double pick[2][3];
  double corner[3];    // radius 0
  int32_t flags[2];    // 1 a circular arc, 2 closed
  double planePoint[3];
  double normal[3];
  double tan[2][3];    // tangent points and their parameters on the copies
  double tanT[2];
  double centre[3];
  double mid[3];
  double pickT[2];     // the picks' parameters on the copies
  double radius;
  double tol;
};

// 1 for a curve of one spline that is a circular arc; else 0.
int32_t GI_IsArcCurve(AG_OB *ob);
// The pieces (and the arc).  Returns 0; -2 not planar, not coplanar or
// (radius 0) no crossing; -1 or another non-zero value on failure.
int32_t GI_FilletCurves(GI_Fillet *f);
// The steps of GI_FilletCurves.  Each returns 0 or a non-zero failure.
int32_t GI_ExtendFilletCurves(GI_Fillet *f);
int32_t GI_FilletCorner(GI_Fillet *f);
int32_t GI_FilletArc(GI_Fillet *f);
int32_t GI_TrimFilletCurves(GI_Fillet *f);
// One planar curve filleted through its offset by the radius: 0; -1 a
// radius below the tolerance or a failure; 1 no centre.
int32_t GI_FilletSingleCurve(GI_Fillet *f);
// The part of the curve between the parameters of P and Q.  Returns 0 or
// -1.
int32_t GI_SubCurveBetweenPoints(AG_CURVE *crv, const double P[3], const double Q[3], AG_CURVE **out);
// Deletes what the record still holds.
void GI_FreeFillet(GI_Fillet *f);
// fltc: 1 done; 0 after "*Cancel*".
int32_t GI_FltcCommand(void);

#endif
