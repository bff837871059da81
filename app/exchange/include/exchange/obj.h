// obj.h: the Wavefront OBJ writer of trimmed NURBS: every kernel face as a
// B-spline surface ("surf") trimmed by degree-1 curves of its parameter
// space ("curv2", "trim", "hole").  Save As and Export write the model's
// faces and shells; the command writeOBJFile writes picked faces.
// Nothing is read back.
#ifndef ZT_EXCHANGE_OBJ_H
#define ZT_EXCHANGE_OBJ_H

#include <stdint.h>
#include <stdio.h>

#include "ag/ag.h"

// The angle the loops' polylines turn through at most in one chord, for
// both entry points: pi / 60 (3 degrees).
constexpr double OBJ_ANGLE_TOLERANCE = 3.14159265358979323846 / 60.0;
// A "curv2", "surf" or "parm" line that already holds this many
// characters is continued on a new line before its next item.
constexpr size_t OBJ_WRAP_COLUMN = 71;

// Where the text goes: the file, with line feeds written as carriage
// return and line feed when crlf is set (the command's text files), and
// whether a write has failed.
struct ObjOutput {
  FILE *file;
  int32_t crlf;
  int32_t failed;
};

// Writes the text.  Returns 0; -1 when it could not be written (the
// output then counts as failed).
int32_t WriteOBJText(const char *text, ObjOutput *out);
// The chord tolerance of the loops' polylines for the angle a: the ratio
// of sagitta to chord of a circular arc that turns through a.
double ObjChordTolerance(double angle);
// The surface of a face: its control points, cstype, deg, surf and parm
// lines (the line that names the loops is the face's).  Returns 0; -1 on
// a failed write or a surface without its node grid.
int32_t WriteOBJSurface(AG_SURFACE *srf, ObjOutput *out);
// The result of a face whose loops cannot be converted to polylines:
// nothing of it was written, and the writers pass it over.
constexpr int32_t OBJ_NOT_CONVERTED = -2;
// One face: its loops as curves numbered on from *curves (which it
// advances), its surface, the loop references and "end".  Returns 0; -1 on
// a failed write or bad arguments; OBJ_NOT_CONVERTED when a loop cannot be
// converted (nothing written).
int32_t WriteOBJFace(AG_FACE *face, int32_t *curves, ObjOutput *out, double angle);
// A face, or a shell as its faces in ring order (the result that of its
// last face; a face not converted is passed over); any other object
// writes nothing and gives 0.  Returns 0, -1 or OBJ_NOT_CONVERTED as
// WriteOBJFace.
int32_t WriteOBJObject(AG_OB *ob, int32_t *curves, ObjOutput *out, double angle);

// Save As (selectedOnly 0) and Export (1): every face and shell of the
// model in list order.  Returns 1 when the file was written; 0 when it
// could not be created or a write failed ("Problem writing obj file.\n";
// no partial file is left and a file it would replace is kept).
int32_t WriteObjFile(const char *path, int32_t selectedOnly);

// The command writeOBJFile: picks faces, asks for the file and writes the
// picked faces in pick order ("Wrote %d faces to %s.\n").  Returns 1; 0
// when cancelled or the file could not be written.
int32_t GI_WriteOBJFileCommand(void);

// A piece of a curve lying on a face over the curve parameters [t0, t1].
struct ObjPiece {
  ObjPiece *next;
  double t0, t1;
  AG_FACE *face;
};
// A curve with the list of its pieces.
struct ObjPieceCurve {
  ObjPiece *pieces;
  AG_OB *curve;
};
// The curve of record i evaluated at t, inverted onto the surface of the
// first piece that covers t: its (u, v) in uv.  Returns the inversion's
// result (0, or the pole code); 0 with uv untouched when no piece covers
// t; -1 for null arguments, a piece without face or surface, or a failed
// evaluation.
int32_t OBJPieceSurfacePoint(const ObjPieceCurve *records, int32_t i, double t, double uv[2]);

#endif
