// text_outlines.h: the Text command: a line of text in a TrueType font
// turned into its glyph outlines as closed planar curves, planar faces with
// the counters cut out, or solids extruded from them, added as kernel
// objects, triangle meshes or both.
#ifndef ZT_COMMANDS_TEXT_OUTLINES_H
#define ZT_COMMANDS_TEXT_OUTLINES_H

#include <stddef.h>
#include <stdint.h>

#include "ag/ag.h"
#include "platform/platform.h"

// ---- Kept settings (for the life of the process) ----

// Longest text converted.
constexpr int TEXT_MAX_CHARS = 400;
// The last font chosen (all zero at start); the dialog starts from it.
extern LOGFONTA TextFont;
// The text ("Zento" at start).
extern char TextString[TEXT_MAX_CHARS + 1];
// Depth of the extrusion along +z (2.0) and the world size of the em
// square (10.0).
extern double TextExtrudeDepth;
extern double TextHeight;
// 0 curves, 1 faces, 2 faces extruded (2 at start).
extern int32_t TextGeometryMode;
// 0 kernel objects, 1 triangle meshes, 2 both (0 at start).
extern int32_t TextOutputMode;

// ---- Glyph records ----

#define OUTLINE_LINE 1
#define OUTLINE_QUADRATIC 2

// One piece of an outline: a line from p[0] to p[1], or a quadratic from
// p[0] with control point p[1] to p[2].
struct OutlineSegment {
  int16_t kind;
  double p[3][2];
};

// One closed outline polygon and what is built from it.
struct TextContour {
  OutlineSegment *segments;
  int32_t count, capacity;
  // 1 when the signed area is not negative (a counter, i.e. a hole), 0
  // when clockwise (an outer outline).
  int32_t counterClockwise;
  double start[2];
  AG_CURVE *curve;
  AG_FACE *face;    // outer contours only
  AG_SHELL *solid;  // outer contours only
};

struct TextGlyph {
  TextContour *contours;
  int32_t count, capacity;
  int32_t penX;  // font units
  unsigned char character;
};

// ---- Steps ----

// Reads a native glyph outline (polygon headers, each followed by line and
// quadratic-spline records) of size bytes into glyph (emptied first): each
// point is value + fraction / 65536, pen x added, times scale.  Returns 1;
// 0 for an outline that does not hold together (a polygon shorter than its
// header or past the bytes left, a record past its polygon, with no point,
// or of another type than line or quadratic) and when memory fails (what
// was read stays in the glyph for FreeTextGlyph).
int32_t ParseGlyphOutline(const void *outline, size_t size, int32_t penX, double scale, TextGlyph *glyph);
// Marks every contour with segments clockwise or counter-clockwise by the
// signed area of its start and segment end points.  Returns 1; 0 when the
// scratch memory cannot be had.
int32_t SetContourOrientation(TextGlyph *glyph);
// The closed kernel curve of every contour with segments (none for a
// contour with a quadratic whose control point lies on an end point).
void BuildContourCurves(TextGlyph *glyph);
// A planar face for each clockwise contour, with the counter-clockwise
// curves inside it cut out (a hole's curve is then dropped).
void BuildContourFaces(TextGlyph *glyph);
// The closed shell of each clockwise contour's face extruded along +z by
// TextExtrudeDepth.
void ExtrudeContourFaces(TextGlyph *glyph);
// Adds each contour's result (solid, else face, else curve) as a kernel
// object, a mesh of it ("%s %d points %d faces\n"), or both; deletes the
// rest.
void OutputGlyphObjects(TextGlyph *glyph, int32_t makeObjects, int32_t makeMeshes);
// Frees the glyph's records and kernel objects and zeroes it.
void FreeTextGlyph(TextGlyph *glyph);

// The dialog "font_dlg" ("Add Text") registered with the platform.
// Returns 1; 0 when it cannot be registered.
int32_t RegisterTextDialog(void);
// The hook of the font dialog: fills and reads the text, depth, height and
// mode controls.
UINT_PTR CALLBACK TextDialogHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Text: the dialog, then the outlines of each character along +x from the
// origin.  Returns 0 when the dialog is cancelled or the contour analysis
// runs out of memory; else 1.
int32_t TextCommand(void);

#endif
