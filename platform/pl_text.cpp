// Text through FreeType: fonts map Windows faces to DejaVu Sans or DejaVu
// Sans Mono at the asked heights, glyphs are rendered unsmoothed (1 bit) and
// cached per font, and TextOut, ExtTextOut, DrawText and the metrics use them.
#include "pl_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

// Started by the first pl_font_create and ended by pl_fonts_shutdown, after which a new font would
// start it again.
static FT_Library g_ft;

const char *PlatformFontFile(const char *face, int fixed) {
  static const char *mono_faces[] = {"Courier", "Courier New", "Fixedsys", "Terminal", "Lucida Console",
                                     "DejaVu Sans Mono"};
  // A known fixed-pitch name overrides the caller's flag; for another name, or none, the flag
  // decides.
  if (face)
    for (const char *m : mono_faces)
      if (strcasecmp(face, m) == 0) fixed = 1;
  return fixed ? PL_FONT_MONO : PL_FONT_SANS;
}

// Windows-1252 characters 0x80 to 0x9F as Unicode.
static const uint16_t k_cp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x2026, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80 to 0x9F need the table, since the other codes equal their Unicode values: 0x80 becomes
// 0x20AC, 0xE9 stays 0xE9.
unsigned long pl_font_char_code(unsigned char ch) { return ch >= 0x80 && ch < 0xA0 ? k_cp1252[ch - 0x80] : ch; }

// The installed faces by their own names, regular and bold.
static const struct {
  const char *face, *file, *bold;
} k_faces[] = {{"DejaVu Sans", PL_FONT_SANS, PL_FONT_SANS_BOLD},
               {"DejaVu Sans Mono", PL_FONT_MONO, PL_FONT_DIR "/DejaVuSansMono-Bold.ttf"},
               {"DejaVu Serif", PL_FONT_DIR "/DejaVuSerif.ttf", PL_FONT_DIR "/DejaVuSerif-Bold.ttf"}};

int pl_font_faces(const char **names, int max) {
  int n = 0;
  // A face is listed only if its regular file can be read. The names are static strings, not to be
  // freed.
  for (const auto &f : k_faces)
    if (access(f.file, R_OK) == 0 && n < max) names[n++] = f.face;
  return n;
}

PlFont *pl_font_create(const LOGFONTA *lf) {
  // FT_Init_FreeType returns 0 on success, so this leaves only when the library cannot be started.
  if (!g_ft && FT_Init_FreeType(&g_ft)) return NULL;
  // The low two bits hold the pitch and the high four the family; either one can ask for a
  // fixed-pitch font.
  int fixed = (lf->lfPitchAndFamily & 3) == FIXED_PITCH || (lf->lfPitchAndFamily & 0xF0) == FF_MODERN;
  const char *file = PlatformFontFile(lf->lfFaceName, fixed);
  int mono = strcmp(file, PL_FONT_MONO) == 0;
  int bold = lf->lfWeight >= 600;
  if (bold) file = mono ? PL_FONT_DIR "/DejaVuSansMono-Bold.ttf" : PL_FONT_SANS_BOLD;
  // A face asked for by its installed name beats the substitution above, and this is the only way
  // to DejaVu Serif. mono is judged by the regular file, because the bold one has another path.
  for (const auto &k : k_faces)
    if (strcasecmp(lf->lfFaceName, k.face) == 0) {
      file = bold ? k.bold : k.file;
      mono = strcmp(k.file, PL_FONT_MONO) == 0;
    }
  FT_Face face;
  if (FT_New_Face(g_ft, file, 0, &face)) return NULL;
  PlFont *f = (PlFont *)calloc(1, sizeof(PlFont));
  if (!f) {
    // No PlFont holds the face yet, so it has to be released here.
    FT_Done_Face(face);
    return NULL;
  }
  f->face = face;
  double upem = face->units_per_EM;
  TT_OS2 *os2 = (TT_OS2 *)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
  // FreeType's descender is negative below the baseline, so it is negated to match the positive
  // OS/2 value.
  double wa = os2 ? os2->usWinAscent : face->ascender, wd = os2 ? os2->usWinDescent : -face->descender;
  int height = lf->lfHeight;
  if (height == 0) height = -16;
  // A negative height gives the em size itself, a positive one the whole cell from ascent to
  // descent. With 2048 units per em and a cell of 1901 + 483 = 2384 units, height 17 gives an em
  // of 17 * 2048 / 2384 = 14.6, rounded to 15 pixels.
  double em = height < 0 ? -height : height * upem / (wa + wd);
  f->em = em;
  int empx = (int)floor(em + 0.5);
  if (empx < 1) empx = 1;
  if (empx > 1000) empx = 1000;
  FT_Set_Pixel_Sizes(face, 0, (FT_UInt)empx);
  double scale = empx / upem;
  f->ascent = (int)floor(wa * scale + 0.5);
  f->descent = (int)floor(wd * scale + 0.5);
  // Rounding the two parts separately can miss the asked height, and the descent absorbs the
  // difference. In the example above ascent 14 and descent 4 make 18, so the descent becomes 3.
  if (height > 0 && f->ascent + f->descent != height) f->descent = height - f->ascent;
  f->height = f->ascent + f->descent;
  // What the cell has beyond the em, here 17 - 15 = 2.
  f->internal_leading = f->height - empx;
  if (f->internal_leading < 0) f->internal_leading = 0;
  f->weight = lf->lfWeight ? lf->lfWeight : FW_NORMAL;
  f->fixed = mono;
  f->underline = lf->lfUnderline;
  f->strike = lf->lfStrikeOut;
  // Glyphs may be loaded only from here on, as they are rendered at the pixel size set above.
  const PlGlyph *x = pl_font_glyph(f, 'x');
  f->ave_width = os2 && !mono ? (int)floor(os2->xAvgCharWidth * scale + 0.5) : (x ? x->advance : empx / 2);
  int mx = 0;
  // Finding the widest advance renders characters 32 to 255, so they are in the cache once the
  // font is made.
  for (int c = 32; c < 256; ++c) {
    const PlGlyph *g = pl_font_glyph(f, (unsigned char)c);
    if (g && g->advance > mx) mx = g->advance;
  }
  f->max_width = mx;
  return f;
}

void pl_font_free(PlFont **pf) {
  if (!pf || !*pf) return;
  PlFont *f = *pf;
  // Glyphs without a picture have NULL bits, which free accepts.
  for (PlGlyph &g : f->glyphs) free(g.bits);
  // The face belongs to the library, so fonts must be freed before pl_fonts_shutdown.
  FT_Done_Face((FT_Face)f->face);
  free(f);
  *pf = NULL;
}

void pl_fonts_shutdown(void) {
  if (g_ft) FT_Done_FreeType(g_ft);
  g_ft = NULL;
}

const PlGlyph *pl_font_glyph(PlFont *f, unsigned char ch) {
  PlGlyph *g = &f->glyphs[ch];
  if (g->loaded) return g;
  // Marked before loading, so a character that fails is not tried again; it stays blank with an
  // advance of 0.
  g->loaded = 1;
  FT_Face face = (FT_Face)f->face;
  FT_ULong code = pl_font_char_code(ch);
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) return g;
  FT_GlyphSlot s = face->glyph;
  // The advance comes in 64ths of a pixel and is rounded: 480, or 7.5 pixels, gives (480 + 32) >>
  // 6 = 8.
  g->advance = (int)((s->advance.x + 32) >> 6);
  g->left = s->bitmap_left;
  g->top = s->bitmap_top;
  g->w = (int)s->bitmap.width;
  g->h = (int)s->bitmap.rows;
  g->pitch = s->bitmap.pitch < 0 ? -s->bitmap.pitch : s->bitmap.pitch;
  if (g->w > 0 && g->h > 0 && s->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
    g->bits = (uint8_t *)malloc((size_t)g->pitch * (size_t)g->h);
    if (!g->bits) {
      // With no size the drawing loops never touch the missing bits, while the advance still moves
      // the pen.
      g->w = g->h = 0;
      return g;
    }
    // The slot's buffer is reused by the next FT_Load_Char, so the rows have to be copied out.
    for (int y = 0; y < g->h; ++y) memcpy(g->bits + (size_t)y * g->pitch, s->bitmap.buffer + (size_t)y * s->bitmap.pitch, (size_t)g->pitch);
  } else {
    g->w = g->h = 0;
  }
  return g;
}

int pl_text_width(PlFont *f, const char *s, int n) {
  int w = 0;
  for (int i = 0; i < n; ++i) {
    const PlGlyph *g = pl_font_glyph(f, (unsigned char)s[i]);
    // The sum of whole-pixel advances, without kerning: just what draw_glyphs moves the pen by
    // when it gets no dx.
    w += g->advance;
  }
  return w;
}

HFONT CreateFontIndirectA(const LOGFONTA *lf) {
  if (!lf) return NULL;
  PlGdiObj *o = pl_obj_new(PL_OBJ_FONT);
  if (!o) return NULL;
  o->logfont = *lf;
  // The caller's name may fill the whole array, and pl_font_create compares it as a string.
  o->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  o->font = pl_font_create(&o->logfont);
  if (!o->font) {
    // A font object without a font is not handed out, so it is deleted again.
    DeleteObject((HGDIOBJ)o);
    return NULL;
  }
  return (HFONT)o;
}

HFONT CreateFontA(int height, int width, int esc, int orient, int weight, DWORD italic, DWORD underline,
                  DWORD strike, DWORD charset, DWORD outprec, DWORD clipprec, DWORD quality, DWORD pitch,
                  LPCSTR face) {
  LOGFONTA lf;
  memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  // Width, angles, italic and character set are kept in the record, but pl_font_create does not
  // read them and the glyphs come out the same.
  lf.lfWidth = width;
  lf.lfEscapement = esc;
  lf.lfOrientation = orient;
  lf.lfWeight = weight;
  lf.lfItalic = (BYTE)italic;
  lf.lfUnderline = (BYTE)underline;
  lf.lfStrikeOut = (BYTE)strike;
  lf.lfCharSet = (BYTE)charset;
  lf.lfOutPrecision = (BYTE)outprec;
  lf.lfClipPrecision = (BYTE)clipprec;
  lf.lfQuality = (BYTE)quality;
  lf.lfPitchAndFamily = (BYTE)pitch;
  // The memset above left the last byte zero, so a name that is cut short is still terminated.
  if (face) strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

PlFont *pl_dc_font(PlDC *d) {
  // Without a selected font, or without a context at all, the stock system font serves. A font
  // coming back does not prove that d is valid, so callers test both.
  if (d && d->font && d->font->font) return d->font->font;
  PlGdiObj *o = pl_obj((HGDIOBJ)GetStockObject(SYSTEM_FONT));
  return o ? o->font : NULL;
}

BOOL GetTextMetricsA(HDC h, LPTEXTMETRIC tm) {
  PlDC *d = pl_dc(h);
  PlFont *f = pl_dc_font(d);
  if (!d || !f || !tm) return FALSE;
  memset(tm, 0, sizeof *tm);
  tm->tmHeight = f->height;
  tm->tmAscent = f->ascent;
  tm->tmDescent = f->descent;
  tm->tmInternalLeading = f->internal_leading;
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = f->ave_width;
  tm->tmMaxCharWidth = f->max_width;
  tm->tmWeight = f->weight;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = PL_LOGPIXELS;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = 31;
  tm->tmBreakChar = 32;
  tm->tmUnderlined = (BYTE)f->underline;
  tm->tmStruckOut = (BYTE)f->strike;
  // The "fixed pitch" bit is set for variable-pitch fonts, as documented.
  tm->tmPitchAndFamily = (BYTE)((f->fixed ? FF_MODERN : (FF_SWISS | TMPF_FIXED_PITCH)) | TMPF_TRUETYPE | TMPF_VECTOR);
  tm->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC h, LPCSTR s, int n, LPSIZE sz) {
  PlDC *d = pl_dc(h);
  PlFont *f = pl_dc_font(d);
  // A null string is fine when n is 0: the width is then 0 and the height that of the font.
  if (!d || !f || !sz || n < 0 || (!s && n > 0)) return FALSE;
  sz->cx = pl_text_width(f, s, n);
  sz->cy = f->height;
  return TRUE;
}

BOOL GetCharWidthA(HDC h, UINT first, UINT last, INT *widths) {
  PlDC *d = pl_dc(h);
  PlFont *f = pl_dc_font(d);
  // The glyph table has one entry per byte value, hence the limit of 255. The caller's array needs
  // last - first + 1 entries: 65 to 67 fills three.
  if (!d || !f || !widths || last < first || last > 255) return FALSE;
  for (UINT c = first; c <= last; ++c) widths[c - first] = pl_font_glyph(f, (unsigned char)c)->advance;
  return TRUE;
}

// Draws glyphs with their baseline at y, starting at x (context coordinates).
static void draw_glyphs(PlDC *d, PlTarget *t, PlFont *f, int x, int y, const char *s, int n, const INT *dx,
                        uint32_t pix, int underline_at) {
  int pen = x;
  // On a 32-bit surface each set bit's pixel is written in place, within
  // the clip and where the map gives it to the window: what pl_put does.
  const int direct = t->s->bpp == 32;
  for (int i = 0; i < n; ++i) {
    const PlGlyph *g = pl_font_glyph(f, (unsigned char)s[i]);
    // Top left of the glyph on the surface. g->top counts upward from the baseline, so with the
    // baseline at 20 and a top of 12 the first row is 8, before the origin is added.
    int gx = t->ox + pen + g->left, gy = t->oy + y - g->top;
    // The glyph columns inside the clip: for gx = 97, w = 12 and a clip from 100 to 105 they run
    // from 3 up to, not including, 8. A glyph wholly outside gives c0 >= c1 and no loop.
    const int c0 = t->clip.left - gx > 0 ? t->clip.left - gx : 0;
    const int c1 = t->clip.right - gx < g->w ? t->clip.right - gx : g->w;
    for (int r = 0; r < g->h; ++r) {
      int yy = gy + r;
      if (yy < t->clip.top || yy >= t->clip.bottom) continue;
      const uint8_t *row = g->bits + (size_t)r * g->pitch;
      if (direct) {
        uint32_t *dr = (uint32_t *)pl_row(t->s, yy);
        // The map names, for each surface pixel, the slot of the window that owns it; without a
        // map no such test is made.
        const uint16_t *m = t->map ? t->map + (size_t)yy * (size_t)t->mapw : NULL;
        // Bits run from the high end of each byte: column 10 is in byte 1 under the mask 0x80 >> 2
        // = 0x20.
        for (int c = c0; c < c1; ++c)
          if ((row[c >> 3] & (0x80 >> (c & 7))) && (!m || m[gx + c] == t->slot)) dr[gx + c] = pix & 0xFFFFFF;
        continue;
      }
      for (int c = 0; c < g->w; ++c)
        if (row[c >> 3] & (0x80 >> (c & 7))) pl_put(t, gx + c, yy, pix, R2_COPYPEN);
    }
    // Either the single character marked by a prefix or, for an underlined font, each one in turn;
    // -1 marks none.
    if (underline_at == i || f->underline) {
      int uy = t->oy + y + 1 + (f->descent > 2 ? 1 : 0);
      pl_fill_span(t, t->ox + pen, t->ox + pen + g->advance, uy, pix, R2_COPYPEN);
    }
    // Given spacing replaces the glyph's own advance, as in the width summed by text_out.
    pen += dx ? dx[i] : g->advance;
  }
  // Drawn after the loop because it needs the final pen position. It lies a third of the ascent
  // above the baseline: 5 pixels for an ascent of 15.
  if (f->strike) pl_fill_span(t, t->ox + x, t->ox + pen, t->oy + y - f->ascent / 3, pix, R2_COPYPEN);
  (void)d;
}

static BOOL text_out(HDC h, int x, int y, UINT opts, const RECT *r, LPCSTR s, int n, const INT *dx,
                     int underline_at) {
  PlDC *d = pl_dc(h);
  PlFont *f = pl_dc_font(d);
  if (!d || !f || n < 0 || (!s && n > 0)) return FALSE;
  // A recording context gets the position and the string as passed in; nothing is drawn and the
  // current position stays put.
  if (d->rec) {
    d->rec->text(d, x, y, s, n);
    return TRUE;
  }
  int width = 0;
  for (int i = 0; i < n; ++i) width += dx ? dx[i] : pl_font_glyph(f, (unsigned char)s[i])->advance;
  if (d->text_align & TA_UPDATECP) {
    x = d->pos.x;
    y = d->pos.y;
  }
  int left = x;
  // For a width of 50 at x = 100, centred text starts at 75 and right-aligned text at 50.
  switch (d->text_align & (TA_CENTER | TA_RIGHT)) {
    case TA_CENTER: left = x - width / 2; break;
    case TA_RIGHT: left = x - width; break;
  }
  int base = y + f->ascent;
  // TA_BASELINE contains the bit of TA_BOTTOM, so it must be compared whole and tested first.
  if ((d->text_align & TA_BASELINE) == TA_BASELINE) base = y;
  else if (d->text_align & TA_BOTTOM) base = y - f->descent;
  // Left-aligned text moves the position on by its width, right-aligned text moves it back, and
  // centred text leaves it. This happens before the target is fetched, so the position moves even
  // if nothing can be drawn.
  if (d->text_align & TA_UPDATECP) {
    if ((d->text_align & (TA_CENTER | TA_RIGHT)) == 0) d->pos.x = x + width;
    else if ((d->text_align & (TA_CENTER | TA_RIGHT)) == TA_RIGHT) d->pos.x = x - width;
  }
  PlTarget t;
  if (!pl_target(d, &t)) return TRUE;
  if (r && (opts & ETO_CLIPPED)) {
    RECT c = *r;
    // The rectangle is in context coordinates and the clip in surface ones. The clip can only
    // shrink; if nothing is left it becomes empty and no pixel passes.
    OffsetRect(&c, t.ox, t.oy);
    IntersectRect(&t.clip, &t.clip, &c);
  }
  // An opaque rectangle replaces the strip that would otherwise be filled behind the text. Both
  // are painted before the glyphs, which they would cover.
  if (r && (opts & ETO_OPAQUE)) {
    uint32_t bk = pl_dc_pixel(d, t.s, d->bk_color);
    for (int yy = r->top; yy < r->bottom; ++yy) pl_fill_span(&t, t.ox + r->left, t.ox + r->right, t.oy + yy, bk, R2_COPYPEN);
    pl_target_dirty(&t, t.ox + r->left, t.oy + r->top, t.ox + r->right, t.oy + r->bottom);
  } else if (d->bk_mode == OPAQUE) {
    uint32_t bk = pl_dc_pixel(d, t.s, d->bk_color);
    for (int yy = base - f->ascent; yy < base + f->descent; ++yy)
      pl_fill_span(&t, t.ox + left, t.ox + left + width, t.oy + yy, bk, R2_COPYPEN);
  }
  uint32_t pix = pl_dc_pixel(d, t.s, d->text_color);
  draw_glyphs(d, &t, f, left, base, s, n, dx, pix, underline_at);
  // The margin takes in ink that reaches a little beyond the text cell.
  pl_target_dirty(&t, t.ox + left - 2, t.oy + base - f->ascent - 2, t.ox + left + width + 4,
                  t.oy + base + f->descent + 2);
  return TRUE;
}

BOOL TextOutA(HDC h, int x, int y, LPCSTR s, int n) { return text_out(h, x, y, 0, NULL, s, n, NULL, -1); }

BOOL ExtTextOutA(HDC h, int x, int y, UINT opts, const RECT *r, LPCSTR s, UINT n, const INT *dx) {
  // A call without text serves as a plain rectangle fill in the background colour.
  if (!s && n == 0 && r && (opts & ETO_OPAQUE)) return text_out(h, x, y, opts, r, "", 0, NULL, -1);
  return text_out(h, x, y, opts, r, s, (int)n, dx, -1);
}

// One line of DrawText after prefix and tab handling.
struct Line {
  // Not terminated: n is the length.
  char text[1024];
  // underline_at is an index into text as it stands after prefixes are removed, or -1.
  int n, underline_at, width;
};

static void make_line(PlFont *f, const char *s, int n, UINT fmt, Line *ln) {
  ln->n = 0;
  ln->underline_at = -1;
  for (int i = 0; i < n && ln->n < (int)sizeof ln->text - 8; ++i) {
    char c = s[i];
    if (c == '&' && !(fmt & DT_NOPREFIX)) {
      // A doubled sign gives one literal "&" and a single one marks the next character: "Save &&
      // E&xit" becomes "Save & Exit" with underline_at 8. With several marks the last one counts,
      // and a lone sign at the end is dropped.
      if (i + 1 < n && s[i + 1] == '&') { ln->text[ln->n++] = '&'; ++i; continue; }
      if (i + 1 < n) ln->underline_at = ln->n;
      continue;
    }
    if (c == '\t' && (fmt & DT_EXPANDTABS)) {
      // Tab stops every 8 characters; the loop bound leaves room for 8.
      int spaces = 8 - (ln->n % 8);
      // From position 3 this adds 5 blanks, from position 8 a full 8.
      memset(ln->text + ln->n, ' ', (size_t)spaces);
      ln->n += spaces;
      continue;
    }
    // Dropped so that a line ended by CR and LF leaves no stray glyph.
    if (c == '\r') continue;
    ln->text[ln->n++] = c;
  }
  ln->width = pl_text_width(f, ln->text, ln->n);
}

int DrawTextA(HDC h, LPCSTR s, int n, LPRECT r, UINT fmt) {
  PlDC *d = pl_dc(h);
  PlFont *f = pl_dc_font(d);
  if (!d || !f || !s || !r) return 0;
  if (n < 0) n = (int)strlen(s);
  // Break into lines: at line feeds, and at blanks when word breaking.
  enum { MAXL = 256 };
  // Shared by all calls, as 256 lines take over 256 KB; the contents hold only until the next
  // call.
  static Line lines[MAXL];
  int nl = 0, start = 0, width = r->right - r->left;
  for (int i = 0; i <= n && nl < MAXL; ++i) {
    // The loop runs up to i == n so that the end of the text closes the last line, and s[n] is not
    // read. "a\n" therefore makes two lines, the second empty, and empty text makes one.
    int end = i == n || (!(fmt & DT_SINGLELINE) && s[i] == '\n');
    if (!end) continue;
    int seg_end = i;
    if ((fmt & DT_WORDBREAK) && !(fmt & DT_SINGLELINE)) {
      int ls = start;
      // Takes as many words as fit, measuring again from the start of the line at each blank. If
      // 10 characters of a fixed font fit, "open the file" breaks into "open the" and "file".
      while (ls < seg_end && nl < MAXL) {
        int best = -1, k = ls;
        for (; k <= seg_end; ++k) {
          if (k == seg_end || s[k] == ' ') {
            Line tmp;
            make_line(f, s + ls, k - ls, fmt, &tmp);
            // The first word is accepted even when it is too wide; without that the loop would not
            // get past it.
            if (tmp.width <= width || best < 0) best = k;
            if (tmp.width > width) break;
          }
        }
        if (best < 0) best = seg_end;
        make_line(f, s + ls, best - ls, fmt, &lines[nl++]);
        // The blanks at the break are skipped, so the next line starts with a word.
        ls = best;
        while (ls < seg_end && s[ls] == ' ') ++ls;
      }
      // An empty paragraph never enters the loop above but still has to take up a line.
      if (ls == start && seg_end == start) make_line(f, s + start, 0, fmt, &lines[nl++]);
    } else {
      make_line(f, s + start, seg_end - start, fmt, &lines[nl++]);
    }
    start = i + 1;
  }
  int th = nl * f->height, tw = 0;
  for (int i = 0; i < nl; ++i)
    if (lines[i].width > tw) tw = lines[i].width;
  // Measures only: the rectangle is fitted to the text and nothing is drawn. For edges 0 and 100
  // and a width of 40, centring gives 30 to 70, right alignment 60 to 100, and otherwise 0 to 40.
  if (fmt & DT_CALCRECT) {
    if (fmt & DT_CENTER) {
      int cx = (r->left + r->right) / 2;
      r->left = cx - tw / 2;
      r->right = r->left + tw;
    } else if (fmt & DT_RIGHT) {
      r->left = r->right - tw;
    } else {
      r->right = r->left + tw;
    }
    r->bottom = r->top + th;
    return th;
  }
  int y = r->top;
  if (fmt & DT_SINGLELINE) {
    // Vertical placement applies to single lines only: a 17-pixel font in a 30-pixel rectangle
    // starts (30 - 17) / 2 = 6 below the top.
    if (fmt & DT_VCENTER) y = r->top + (r->bottom - r->top - f->height) / 2;
    else if (fmt & DT_BOTTOM) y = r->bottom - f->height;
  }
  // Positions are worked out here, so the context's own alignment must not shift them again.
  // Replacing the whole value also switches off TA_UPDATECP, so the current position is neither
  // used nor moved.
  UINT saved_align = d->text_align;
  d->text_align = TA_LEFT | TA_TOP;
  for (int i = 0; i < nl; ++i) {
    Line &ln = lines[i];
    int x = r->left;
    // Each line is placed by its own width, not by the widest one.
    if (fmt & DT_CENTER) x = r->left + (r->right - r->left - ln.width) / 2;
    else if (fmt & DT_RIGHT) x = r->right - ln.width;
    text_out(h, x, y + i * f->height, (fmt & DT_NOCLIP) ? 0 : ETO_CLIPPED, r, ln.text, ln.n, NULL,
             ln.underline_at);
  }
  d->text_align = saved_align;
  // With vertical placement the result runs from the top of the rectangle to the bottom of the
  // text: 6 + 17 = 23 in the example above.
  if (fmt & (DT_VCENTER | DT_BOTTOM)) return y - r->top + th;
  return th;
}
