// Glyph outlines and outline metrics through FreeType: the TrueType
// contours of a character, unhinted and unscaled, brought to the context's
// font size and written as polygon headers with line and quadratic-spline
// records in 16.16 fixed point.
#include "pl_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// A 16.16 coordinate of a device value; 0 when it passes the range.
int to_fixed(double v, FIXED *out) {
  out->value = 0;
  out->fract = 0;
  // Rounds to the nearest 1/65536. The test below is written as a negated range so that a NaN
  // fails it too.
  const double f = floor(v * 65536.0 + 0.5);
  if (!(f > -2147483648.0 && f < 2147483647.0)) return 0;
  const int32_t i = (int32_t)f;
  // The whole part rounds down and the fraction is never negative: -1.5 becomes value -2 and fract
  // 0x8000, which from_fixed turns back into -1.5.
  out->value = (SHORT)(i >> 16);
  out->fract = (WORD)(i & 0xFFFF);
  return 1;
}

double from_fixed(FIXED f) { return f.value + f.fract / 65536.0; }

// The outline writer: counts bytes, and writes them when out is set.
struct Writer {
  // The same code runs twice: first with out null to measure and to check the range, then with the
  // caller's buffer.
  uint8_t *out;
  size_t size;
  // The open record's offset and its type (0 none; a quadratic record
  // stays open until its on-curve point).
  size_t record;
  int type, open;
  double scale, m[4];
  // Cleared by the first point that does not fit and not set again during a pass, so one check
  // after the pass covers every point.
  int range_ok;
};

// size advances in both passes, which keeps offsets the same. There is no bounds check:
// GetGlyphOutlineA compares the measured size with the buffer before it sets out.
void put(Writer *w, const void *p, size_t n) {
  if (w->out) memcpy(w->out + w->size, p, n);
  w->size += n;
}

// Scales to the font size first, then applies the matrix, stored as eM11, eM12, eM21, eM22: x
// takes m[0] and m[2], y takes m[1] and m[3].
POINTFX point_of(Writer *w, double x, double y) {
  POINTFX p = {{0, 0}, {0, 0}};
  const double sx = x * w->scale, sy = y * w->scale;
  if (!to_fixed(w->m[0] * sx + w->m[2] * sy, &p.x) || !to_fixed(w->m[1] * sx + w->m[3] * sy, &p.y)) w->range_ok = 0;
  return p;
}

// The count is the second WORD of the open record, hence offset 2. It is copied out and back
// because the caller's buffer need not be aligned.
void bump_count(Writer *w) {
  if (!w->out) return;
  WORD n;
  memcpy(&n, w->out + w->record + 2, sizeof n);
  ++n;
  memcpy(w->out + w->record + 2, &n, sizeof n);
}

void start_record(Writer *w, int type) {
  w->record = w->size;
  w->type = type;
  const WORD head[2] = {(WORD)type, 0};
  put(w, head, sizeof head);
}

// One point of the contour after its start, in order; on says whether it
// lies on the curve.
void add_point(Writer *w, double x, double y, int on) {
  const POINTFX p = point_of(w, x, y);
  if (!on) {
    // Off-curve points in a row share one record; the on-curve points between them are implied by
    // the format.
    if (!(w->type == TT_PRIM_QSPLINE && w->open)) start_record(w, TT_PRIM_QSPLINE);
    w->open = 1;
  } else if (w->type == TT_PRIM_QSPLINE && w->open) {
    // The on-curve point that ends a spline belongs to that spline's record. After a start point,
    // the sequence off, off, on, on gives one spline record of three points, then a line record of
    // one.
    w->open = 0;
  } else if (w->type != TT_PRIM_LINE) {
    start_record(w, TT_PRIM_LINE);
  }
  put(w, &p, sizeof p);
  bump_count(w);
}

// Writes every contour; 0 when a contour has cubic points.
int write_outline(const FT_Outline *o, Writer *w) {
  int first = 0;
  for (int c = 0; c < o->n_contours; ++c) {
    const int last = o->contours[c];
    // contours[c] is the index of the contour's last point. Indexes that run backwards or past the
    // points refuse the whole outline before any point is read.
    if (last < first || last >= o->n_points) return 0;
    const int n = last - first + 1;
    for (int i = first; i <= last; ++i)
      if (FT_CURVE_TAG(o->tags[i]) == FT_CURVE_TAG_CUBIC) return 0;
    // A single point encloses nothing, so it gets no header.
    if (n < 2) {
      first = last + 1;
      continue;
    }
    // The start: the first on-curve point, or the midpoint of the first
    // and last points when all are control points.
    int start = -1;
    for (int i = first; i <= last && start < 0; ++i)
      if (FT_CURVE_TAG(o->tags[i]) == FT_CURVE_TAG_ON) start = i;
    double sx, sy;
    if (start >= 0) {
      sx = (double)o->points[start].x;
      sy = (double)o->points[start].y;
    } else {
      sx = 0.5 * ((double)o->points[first].x + (double)o->points[last].x);
      sy = 0.5 * ((double)o->points[first].y + (double)o->points[last].y);
    }
    // The header's byte count is known only after its records are written; this offset lets it be
    // filled in below.
    const size_t header = w->size;
    TTPOLYGONHEADER h;
    h.cb = 0;
    h.dwType = TT_POLYGON_TYPE;
    h.pfxStart = point_of(w, sx, sy);
    put(w, &h, sizeof h);
    // Forgets the previous contour's record, so that this one cannot add points to it.
    w->type = 0;
    w->open = 0;
    // The points after the start, round to the start again.
    const int begin = start >= 0 ? start + 1 : first;
    // Visits n indexes from begin and wraps at the end. For points 10 to 13 with start 12, the
    // order is 13, 10, 11, then 12, which is skipped because it is added after the loop.
    for (int k = 0; k < n; ++k) {
      int i = begin + k;
      if (i > last) i -= n;
      if (start < 0 || i != start) add_point(w, (double)o->points[i].x, (double)o->points[i].y, FT_CURVE_TAG(o->tags[i]) == FT_CURVE_TAG_ON);
    }
    // Returning to the start closes a spline still open, or adds the closing line.
    add_point(w, sx, sy, 1);
    if (w->out) {
      const DWORD cb = (DWORD)(w->size - header);
      memcpy(w->out + header, &cb, sizeof cb);
    }
    first = last + 1;
  }
  return 1;
}

}  // namespace

DWORD GetGlyphOutlineA(HDC h, UINT ch, UINT format, LPGLYPHMETRICS gm, DWORD cb, LPVOID buf, const MAT2 *mat) {
  PlDC *d = pl_dc(h);
  PlFont *f = d ? pl_dc_font(d) : NULL;
  if (!f || !gm || (format != GGO_METRICS && format != GGO_NATIVE) || ch > 255 || (cb && !buf)) return GDI_ERROR;
  FT_Face face = (FT_Face)f->face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return GDI_ERROR;
  // Without scaling, the points and metrics come in font units, and w.scale brings them to the
  // font size.
  if (FT_Load_Char(face, pl_font_char_code((unsigned char)ch), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
    return GDI_ERROR;
  FT_GlyphSlot s = face->glyph;
  if (s->format != FT_GLYPH_FORMAT_OUTLINE) return GDI_ERROR;
  Writer w;
  memset(&w, 0, sizeof w);
  w.scale = f->em / face->units_per_EM;
  w.range_ok = 1;
  if (mat) {
    w.m[0] = from_fixed(mat->eM11);
    w.m[1] = from_fixed(mat->eM12);
    w.m[2] = from_fixed(mat->eM21);
    w.m[3] = from_fixed(mat->eM22);
  } else {
    w.m[0] = w.m[3] = 1;
  }
  // The metrics.
  memset(gm, 0, sizeof *gm);
  const double adv = floor(s->metrics.horiAdvance * w.scale + 0.5);
  if (!(adv > -32768 && adv < 32768)) return GDI_ERROR;
  gm->gmCellIncX = (SHORT)adv;
  if (s->outline.n_points > 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&s->outline, &box);
    // Rounded outwards so that the box covers every pixel touched: 1.2 to 4.5 becomes 1 to 5, a
    // width of 4. The control box also takes in off-curve points, so it may be larger than the
    // ink.
    const double x0 = floor(box.xMin * w.scale), x1 = ceil(box.xMax * w.scale);
    const double y0 = floor(box.yMin * w.scale), y1 = ceil(box.yMax * w.scale);
    if (!(x0 > -1e9 && x1 < 1e9 && y0 > -1e9 && y1 < 1e9)) return GDI_ERROR;
    gm->gmBlackBoxX = (UINT)(x1 - x0 > 0 ? x1 - x0 : 1);
    gm->gmBlackBoxY = (UINT)(y1 - y0 > 0 ? y1 - y0 : 1);
    gm->gmptGlyphOrigin.x = (LONG)x0;
    // y grows upwards here, so the origin is the top left corner of the box.
    gm->gmptGlyphOrigin.y = (LONG)y1;
  } else {
    // A blank glyph such as a space still reports a box of one by one.
    gm->gmBlackBoxX = gm->gmBlackBoxY = 1;
  }
  if (format == GGO_METRICS) return 1;
  if (!write_outline(&s->outline, &w) || !w.range_ok) return GDI_ERROR;
  const size_t need = w.size;
  // Keeps every size well apart from GDI_ERROR.
  if (need > 0x7FFFFFFF) return GDI_ERROR;
  if (!cb) return (DWORD)need;
  if (cb < need) return GDI_ERROR;
  // Keeps the scale and the matrix. The record fields need no reset, since write_outline sets them
  // anew for each contour.
  Writer out = w;
  out.out = (uint8_t *)buf;
  out.size = 0;
  out.range_ok = 1;
  if (!write_outline(&s->outline, &out) || !out.range_ok) return GDI_ERROR;
  return (DWORD)need;
}

UINT GetOutlineTextMetricsA(HDC h, UINT cb, LPOUTLINETEXTMETRIC otm) {
  PlDC *d = pl_dc(h);
  PlFont *f = d ? pl_dc_font(d) : NULL;
  if (!f) return 0;
  FT_Face face = (FT_Face)f->face;
  if (!FT_IS_SCALABLE(face)) return 0;
  const char *family = face->family_name ? face->family_name : "";
  const char *style = face->style_name ? face->style_name : "";
  char full[160];
  snprintf(full, sizeof full, "%s %s", family, style);
  const size_t nf = strlen(family) + 1, ns = strlen(style) + 1, nl = strlen(full) + 1;
  // The family counts twice because it also serves as the face name. full is measured after
  // snprintf may have cut it, so its length is what gets copied. For "Arial" and "Bold" the names
  // take 12 + 5 + 11 = 28 bytes.
  const size_t size = sizeof(OUTLINETEXTMETRICA) + 2 * nf + ns + nl;
  if (!otm) return (UINT)size;
  if (cb < sizeof(OUTLINETEXTMETRICA)) return 0;
  OUTLINETEXTMETRICA m;
  memset(&m, 0, sizeof m);
  m.otmSize = (UINT)size;
  GetTextMetricsA(h, &m.otmTextMetrics);
  const double sc = f->em / (face->units_per_EM ? face->units_per_EM : 1);
  m.otmEMSquare = face->units_per_EM;
  m.otmAscent = (INT)floor(face->ascender * sc + 0.5);
  m.otmDescent = (INT)floor(face->descender * sc + 0.5);
  // The descender is negative, so it is added: height 2355, ascender 1854 and descender -434 leave
  // 67 units.
  const double gap = (face->height - face->ascender + face->descender) * sc;
  m.otmLineGap = gap > 0 ? (UINT)floor(gap + 0.5) : 0;
  m.otmrcFontBox.left = (LONG)floor(face->bbox.xMin * sc + 0.5);
  m.otmrcFontBox.right = (LONG)floor(face->bbox.xMax * sc + 0.5);
  m.otmrcFontBox.top = (LONG)floor(face->bbox.yMax * sc + 0.5);
  m.otmrcFontBox.bottom = (LONG)floor(face->bbox.yMin * sc + 0.5);
  m.otmsCharSlopeRise = 1;
  m.otmfsSelection = (face->style_flags & FT_STYLE_FLAG_BOLD ? 32u : 0u) | (face->style_flags & FT_STYLE_FLAG_ITALIC ? 1u : 0u);
  // The names follow the record: family, face (the family), style, full.
  size_t at = sizeof m;
  const char *names[4] = {family, family, style, full};
  LPSTR *fields[4] = {&m.otmpFamilyName, &m.otmpFaceName, &m.otmpStyleName, &m.otmpFullName};
  char *bytes = (char *)otm;
  // The name fields receive byte offsets from the start of the structure, not addresses.
  for (int i = 0; i < 4; ++i) {
    const size_t n = strlen(names[i]) + 1;
    *fields[i] = (LPSTR)(uintptr_t)at;
    if (at + n <= cb) memcpy(bytes + at, names[i], n);
    at += n;
  }
  // Copied last, because the loop above has only now filled in its name fields.
  memcpy(otm, &m, sizeof m);
  return (UINT)size;
}
