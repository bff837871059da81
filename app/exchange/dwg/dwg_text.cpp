// dwg_text.cpp: TEXT, ATTRIB and ATTDEF stroked from compiled shape fonts:
// the font file of a style, the bounded font loader and its cache, the
// shape command interpreter and the box drawn when a font cannot be had.
#include "dwg/dwg_internal.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static const char kDwgShapeSignature[] = "AutoCAD-86 shapes";
static const int32_t kDwgFontHeadSize = 30;
// Fonts the cache keeps; the least recently used one goes first.
static const int32_t kDwgFontCacheMax = 16;
// Shape commands one text may run, and all texts of one flattening:
// subshapes nest 16 deep and a definition may call many, so the work is
// bounded as well as the depth.
static const int64_t kDwgShapeBudget = 1 << 18;       // one text
static const int64_t kDwgFlattenShapeBudget = 1 << 22;  // all texts of a flattening
// Shape arcs are drawn as two moves up to this bulge; larger ones split.
static const double kDwgShapeBulgeSplit = 10.0;
static const double kDwgTextBoxWidth = 0.85;

static DwgShapeFont *s_dwg_fonts;
// Counts the loads and frees of the cache, so a font remembered by pointer
// is known to be still held.
static uint64_t s_dwg_font_changes;
static int64_t s_dwg_shape_budget;
static int64_t s_dwg_flatten_shape_budget;

// The last font file found during one flattening, so that each text does
// not search the folders again: (name, drawing) -> path.
struct DwgFontMemo {
  bool active, valid;
  DwgFileFinder finder;
  // The style the path was found for: its next text needs no search.
  const DwgReader *reader;
  int16_t handle;
  int32_t style;
  // The cached font of that path while the cache has not changed.
  const DwgShapeFont *font;
  uint64_t font_changes;
  char name[68];
  char drawing[DWG_PATH_MAX];
  char path[DWG_PATH_MAX];
};
static DwgFontMemo s_dwg_font_memo;

// The pen moves of texts stroked in one flattening.  Where a text is
// stroked depends only on its characters, the font, the height, width
// factor, obliquing and generation flags: its pen starts at the origin of
// the text's own frame and every move is worked out from those alone.  The
// rotation, insertion point and colour only place the moves.  So the moves
// of a text, once interpreted, are kept under those values and placed
// again for the next text that has the same, with the same arithmetic.
static const int32_t kDwgTextMemoChars = 48;
static const int32_t kDwgTextMemoMoves = 96;
static const int32_t kDwgTextMemoSlots = 32;

struct DwgTextMemoEntry {
  bool kept;
  const DwgShapeFont *font;
  uint64_t font_changes;
  uint16_t generation;
  int32_t length;
  double height, width_factor, oblique_tan;
  int64_t commands;  // shape commands the interpretation ran
  int32_t rc;        // its result: 0, or -1 for a malformed definition
  int32_t count;
  double moves[kDwgTextMemoMoves][4];  // pen before and after each drawn move
  char text[kDwgTextMemoChars];
};

struct DwgTextMemo {
  DwgTextMemoEntry slots[kDwgTextMemoSlots];
};

static DwgTextMemo *s_dwg_text_memo;        // during a flattening, once a text needs it
static DwgTextMemoEntry *s_dwg_text_record;  // the entry being filled, or null
static bool s_dwg_text_record_full;

// ------------------------------------------------------------- loading

void DwgFreeShapeFont(DwgShapeFont **font) {
  if (!font || !*font) return;
  DwgShapeFont *f = *font;
  if (f->shapes)
    for (int32_t k = 0; k <= f->last - f->first; k++) free(f->shapes[k].bytes);
  free(f->shapes);
  free(f);
  *font = nullptr;
}

static int32_t DwgLoadFontFrom(FILE *stream, int64_t size, DwgShapeFont *f) {
  uint8_t head[kDwgFontHeadSize];
  if (size < kDwgFontHeadSize || fread(head, 1, sizeof head, stream) != sizeof head) return -1;
  if (memcmp(head, kDwgShapeSignature, 17) != 0) return -1;
  f->kind = memcmp(head + 17, " 1.0", 4) == 0 ? 0 : memcmp(head + 17, " 1.1", 4) == 0 ? 1 : -1;
  f->first = DwgLe16(head + 24);
  f->last = DwgLe16(head + 26);
  const int16_t n = DwgLe16(head + 28);
  // The numbers, the index and every definition must fit the file.
  if (f->first < 0 || f->last < f->first || n < 0 || kDwgFontHeadSize + 4 * (int64_t)n > size)
    return -1;
  f->shapes = static_cast<DwgShapeDef *>(calloc((size_t)(f->last - f->first) + 1, sizeof(DwgShapeDef)));
  uint16_t *index = static_cast<uint16_t *>(calloc((size_t)n + 1, 2 * sizeof(uint16_t)));
  if (!f->shapes || !index) {
    free(index);
    return -1;
  }
  int32_t rc = 0;
  int64_t definitions = 0;
  for (int16_t i = 0; i < n && rc == 0; i++) {
    uint8_t entry[4];
    if (fread(entry, 1, 4, stream) != 4) rc = -1;
    index[2 * i] = (uint16_t)DwgLe16(entry);
    index[2 * i + 1] = (uint16_t)DwgLe16(entry + 2);
    definitions += index[2 * i + 1];
  }
  if (rc == 0 && kDwgFontHeadSize + 4 * (int64_t)n + definitions > size) rc = -1;
  for (int16_t i = 0; i < n && rc == 0; i++) {
    const int32_t number = index[2 * i], length = index[2 * i + 1];
    uint8_t *bytes = length > 0 ? static_cast<uint8_t *>(malloc((size_t)length)) : nullptr;
    if ((length > 0 && !bytes) || (length > 0 && fread(bytes, 1, (size_t)length, stream) != (size_t)length)) {
      free(bytes);
      rc = -1;
      break;
    }
    // Numbers outside first..last have no place: their bytes are passed over.
    if (number < f->first || number > f->last) {
      free(bytes);
      continue;
    }
    DwgShapeDef *def = &f->shapes[number - f->first];
    free(def->bytes);
    def->bytes = bytes;
    def->length = length;
  }
  free(index);
  if (rc != 0) return rc;
  // Shape 0 carries the font's above and below values.
  if (f->first == 0 && f->shapes[0].length >= 4) {
    const DwgShapeDef &info = f->shapes[0];
    f->above = (int8_t)info.bytes[info.length - 4];
    f->below = (int8_t)info.bytes[info.length - 3];
  }
  return f->above == 0 ? -1 : 0;  // no height, no unit
}

int32_t DwgLoadShapeFont(const char *path, DwgShapeFont **font) {
  if (!path || !font || strlen(path) >= DWG_PATH_MAX) return -1;
  *font = nullptr;
  FILE *stream = fopen(path, "rb");
  if (!stream) return -1;
  int64_t size = -1;
  if (fseeko(stream, 0, SEEK_END) == 0) size = DwgTell(stream);
  rewind(stream);
  DwgShapeFont *f = static_cast<DwgShapeFont *>(calloc(1, sizeof(DwgShapeFont)));
  int32_t rc = f ? DwgLoadFontFrom(stream, size, f) : -1;
  fclose(stream);
  if (rc != 0) {
    DwgFreeShapeFont(&f);
    return -1;
  }
  strcpy(f->path, path);
  *font = f;
  return 0;
}

int32_t DwgGetShapeFont(const char *path, const DwgShapeFont **font) {
  if (!path || !font) return -1;
  DwgShapeFont **link = &s_dwg_fonts;
  int32_t kept = 0;
  for (; *link; link = &(*link)->next, kept++) {
    if (strcasecmp((*link)->path, path) == 0) {
      DwgShapeFont *hit = *link;
      *link = hit->next;
      hit->next = s_dwg_fonts;
      s_dwg_fonts = hit;
      *font = hit;
      return 0;
    }
  }
  DwgShapeFont *loaded;
  if (DwgLoadShapeFont(path, &loaded) != 0) return -1;
  if (kept >= kDwgFontCacheMax) {
    DwgShapeFont **last = &s_dwg_fonts;
    while ((*last)->next) last = &(*last)->next;
    DwgFreeShapeFont(last);
    s_dwg_font_changes++;
  }
  loaded->next = s_dwg_fonts;
  s_dwg_fonts = loaded;
  s_dwg_font_changes++;
  *font = loaded;
  return 0;
}

void DwgFlushFontCache(void) {
  s_dwg_font_changes++;
  while (s_dwg_fonts) {
    DwgShapeFont *f = s_dwg_fonts;
    s_dwg_fonts = f->next;
    DwgFreeShapeFont(&f);
  }
}

int32_t DwgFontFilePath(DwgReader *reader, int16_t handle, int32_t style, char *path) {
  DwgFontMemo &memo = s_dwg_font_memo;
  // Tables do not change during a flattening, so a style's path holds.
  if (path && memo.active && memo.valid && memo.reader == reader && memo.handle == handle &&
      memo.style == style && memo.finder == reader->file_finder) {
    strcpy(path, memo.path);
    return 0;
  }
  char name[64 + 4];
  if (!path || DwgGetStyleFontFile(reader, handle, style, name) != 0) return -1;
  char *dot = strrchr(name, '.');
  if (!dot) strcat(name, ".shx");
  else if (strcasecmp(dot + 1, "pfb") == 0) strcpy(name, "simplex.shx");
  else if (strcasecmp(dot + 1, "shx") != 0) return -1;
  if (!DwgIsBareName(name)) return -1;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (memo.active && memo.valid && memo.finder == reader->file_finder && strcmp(memo.name, name) == 0 &&
      strcmp(memo.drawing, file->file_name) == 0) {
    strcpy(path, memo.path);
    memo.reader = reader, memo.handle = handle, memo.style = style;
    return 0;
  }
  char found[DWG_PATH_MAX];
  if (reader->file_finder && reader->file_finder(found, name, file->file_name, 2) == 0) strcpy(path, found);
  else strcpy(path, name);
  if (memo.active) {
    memo.valid = true;
    memo.finder = reader->file_finder;
    strcpy(memo.name, name);
    strcpy(memo.drawing, file->file_name);
    strcpy(memo.path, path);
    memo.reader = reader, memo.handle = handle, memo.style = style;
  }
  return 0;
}

// ------------------------------------------------------------ stroking

void DwgDecodeVector(uint8_t byte, double *step) {
  static const int8_t kDx[16] = {2, 2, 2, 1, 0, -1, -2, -2, -2, -2, -2, -1, 0, 1, 2, 2};
  static const int8_t kDy[16] = {0, 1, 2, 2, 2, 2, 2, 1, 0, -1, -2, -2, -2, -2, -2, -1};
  const double half_length = (byte >> 4) / 2.0;
  step[0] = kDx[byte & 15] * half_length;
  step[1] = kDy[byte & 15] * half_length;
}

int32_t DwgShapeCommandLength(const uint8_t *bytes, int32_t available) {
  if (available < 1) return -1;
  int32_t n;
  switch (bytes[0]) {
    case 0: return 0;
    case 3: case 4: case 7: n = 2; break;
    case 8: case 10: n = 3; break;
    case 11: n = 6; break;
    case 12: n = 4; break;
    case 9:
    case 13: {
      const int32_t item = bytes[0] == 9 ? 2 : 3;
      for (n = 1;; n += item) {
        if (n + 2 > available) return -1;
        if (bytes[n] == 0 && bytes[n + 1] == 0) return n + 2;
      }
    }
    default: n = 1; break;
  }
  return n <= available ? n : -1;
}

// Draws the pen's move from `from` to `to` (text frame) where the text
// stands: rotated, moved to its origin, stored.
static int32_t DwgPlaceMove(const DwgTextStroke *s, const double *from, const double *to) {
  double p[3], q[3];
  const double *ends[2] = {from, to};
  double *out[2] = {p, q};
  const bool rotated = s->sin_rotation != 0.0 || s->cos_rotation != 1.0;
  for (int i = 0; i < 2; i++) {
    double x = ends[i][0], y = ends[i][1];
    if (rotated) {
      const double rx = x * s->cos_rotation - y * s->sin_rotation;
      y = x * s->sin_rotation + y * s->cos_rotation;
      x = rx;
    }
    out[i][0] = x + s->origin[0];
    out[i][1] = y + s->origin[1];
    out[i][2] = s->origin[2];
  }
  const int32_t rc = DwgAddSegment(s->file, p, q, s->color);
  return rc == 0 ? 0 : DwgSegmentFailure(rc);
}

int32_t DwgStrokeVector(DwgTextStroke *s) {
  double a = s->width_factor * s->step[0] + s->oblique_tan * s->step[1];
  double b = s->step[1];
  if (s->generation & 0x02) a = -a;
  if (s->generation & 0x04) b = -b;
  const double old_pen[2] = {s->pen[0], s->pen[1]};
  s->pen[0] += s->unit * s->scale * a;
  s->pen[1] += s->unit * s->scale * b;
  if (!s->pen_down) return 0;
  if (DwgTextMemoEntry *r = s_dwg_text_record) {
    if (r->count < kDwgTextMemoMoves) {
      double *m = r->moves[r->count++];
      m[0] = old_pen[0], m[1] = old_pen[1], m[2] = s->pen[0], m[3] = s->pen[1];
    } else {
      s_dwg_text_record_full = true;
    }
  }
  return DwgPlaceMove(s, old_pen, s->pen);
}

static int32_t DwgStrokeMove(DwgTextStroke *s, double dx, double dy) {
  s->step[0] = dx;
  s->step[1] = dy;
  return DwgStrokeVector(s);
}

static int32_t DwgBulgeMoves(DwgTextStroke *s, double dx, double dy, double b, int depth) {
  const double hx = dx / 2.0, hy = dy / 2.0;
  const double mx = hx + b * hy, my = hy - b * hx;
  if (fabs(b) <= kDwgShapeBulgeSplit || depth > 8) {
    int32_t rc = DwgStrokeMove(s, mx, my);
    return rc == 0 ? DwgStrokeMove(s, dx - mx, dy - my) : rc;
  }
  const double half = (hypot(b, 1.0) - 1.0) / b;
  int32_t rc = DwgBulgeMoves(s, mx, my, half, depth + 1);
  return rc == 0 ? DwgBulgeMoves(s, dx - mx, dy - my, half, depth + 1) : rc;
}

int32_t DwgStrokeBulge(DwgTextStroke *s, double dx, double dy, double bulge) {
  return DwgBulgeMoves(s, dx, dy, bulge, 0);
}

static const DwgShapeDef *DwgShapeOf(const DwgShapeFont *font, int32_t code) {
  if (!font || code < font->first || code > font->last) return nullptr;
  const DwgShapeDef *def = &font->shapes[code - font->first];
  return def->bytes ? def : nullptr;
}

static bool DwgVertical(const DwgTextStroke *s) { return (s->generation & 0x10) != 0; }

static int32_t DwgDrawShapeRun(DwgTextStroke *s);

// Runs one definition; 0, -1 malformed, or a segment failure.
static int32_t DwgRunShape(DwgTextStroke *s, const DwgShapeDef *def) {
  const uint8_t *p = def->bytes;
  int32_t at = 0;
  while (at < def->length) {
    if (--s_dwg_shape_budget < 0) return 0;
    const int32_t left = def->length - at;
    // Vector bytes (length and direction, 0x10 and up) are the common case.
    const int32_t n = p[at] >= 0x10 ? 1 : DwgShapeCommandLength(p + at, left);
    if (n < 0) return -1;  // a command running past its definition
    if (n == 0) return 0;  // the end byte
    const uint8_t *c = p + at;
    at += n;
    int32_t rc = 0;
    switch (c[0]) {
      case 1: s->pen_down = 1; break;
      case 2: s->pen_down = 0; break;
      case 3: if ((int8_t)c[1] != 0) s->scale /= (int8_t)c[1]; break;
      case 4: s->scale *= (int8_t)c[1]; break;
      case 5:
        if (s->saved_depth < DWG_PEN_STACK) {
          s->saved[s->saved_depth][0] = s->pen[0];
          s->saved[s->saved_depth][1] = s->pen[1];
          s->saved_depth++;
        }
        break;
      case 6:
        if (s->saved_depth > 0) {
          s->saved_depth--;
          s->pen[0] = s->saved[s->saved_depth][0];
          s->pen[1] = s->saved[s->saved_depth][1];
        }
        break;
      case 7:
        if (s->subshape_depth < DWG_SUBSHAPE_DEPTH_MAX) {
          DwgTextStroke copy = *s;
          copy.code = c[1];
          copy.subshape_depth++;
          rc = DwgDrawShapeRun(&copy);
          if (rc == -1) rc = 0;  // a missing subshape draws nothing more
        }
        break;
      case 8: rc = DwgStrokeMove(s, (int8_t)c[1], (int8_t)c[2]); break;
      case 9:
        for (int32_t k = 1; rc == 0 && k + 2 < n; k += 2) rc = DwgStrokeMove(s, (int8_t)c[k], (int8_t)c[k + 1]);
        break;
      case 10: case 11: break;  // octant and fractional arcs are not drawn
      case 12: rc = DwgStrokeBulge(s, (int8_t)c[1], (int8_t)c[2], (int8_t)c[3] / 127.0); break;
      case 13:
        for (int32_t k = 1; rc == 0 && k + 3 < n; k += 3)
          rc = DwgStrokeBulge(s, (int8_t)c[k], (int8_t)c[k + 1], (int8_t)c[k + 2] / 127.0);
        break;
      case 14:
        if (!DwgVertical(s)) {
          const int32_t skip = DwgShapeCommandLength(p + at, def->length - at);
          if (skip < 0) return -1;
          at += skip;
        }
        break;
      default: {
        double step[2];
        DwgDecodeVector(c[0], step);
        rc = DwgStrokeMove(s, step[0], step[1]);
        break;
      }
    }
    if (rc != 0) return rc;
  }
  return 0;
}

static int32_t DwgDrawShapeRun(DwgTextStroke *s) {
  if (!s || !s->font) return -1;
  const DwgShapeDef *def = DwgShapeOf(s->font, s->code);
  if (!def) def = DwgShapeOf(s->font, '?');
  if (!def) return -1;
  return DwgRunShape(s, def);
}

void DwgResetShapeBudget(void) { s_dwg_shape_budget = kDwgShapeBudget; }

void DwgTextRun(bool active) {
  free(s_dwg_text_memo);
  s_dwg_text_memo = nullptr;
  s_dwg_text_record = nullptr;
  s_dwg_font_memo.active = active;
  s_dwg_font_memo.valid = false;
  s_dwg_font_memo.font = nullptr;
  s_dwg_flatten_shape_budget = kDwgFlattenShapeBudget;
}

int32_t DwgDrawShape(DwgTextStroke *s) {
  DwgResetShapeBudget();
  return DwgDrawShapeRun(s);
}

// Strokes one code at depth 0 of the subshapes.
static int32_t DwgDrawCode(DwgTextStroke *s, int32_t code) {
  s->code = code;
  s->subshape_depth = 0;
  return DwgDrawShapeRun(s);
}

static int32_t DwgDrawTextRun(DwgTextStroke *s, const DwgString *text) {
  if (!s || !text) return -1;
  if (!text->text) return 0;
  const uint8_t *t = reinterpret_cast<const uint8_t *>(text->text);
  const int32_t n = text->length;
  const bool kind0 = s->font && s->font->kind == 0;
  for (int32_t i = 0; i < n; i++) {
    if (t[i] != '%' || i + 2 >= n || t[i + 1] != '%') {
      const int32_t rc = DwgDrawCode(s, t[i]);
      if (rc != 0) return rc;
      continue;
    }
    const uint8_t d = t[i + 2];
    i += 2;
    if (d >= '0' && d <= '9') {
      int32_t code = 0;
      while (i < n && t[i] >= '0' && t[i] <= '9') {
        code = code * 10 + (t[i] - '0');
        if (code > 65535) code = 65535;  // digits saturate
        i++;
      }
      i--;  // the character after the digits is taken as usual
      const int32_t rc = DwgDrawCode(s, code);
      if (rc != 0) return rc;
      continue;
    }
    int32_t rc = 0;
    switch (d) {
      case '%': rc = DwgDrawCode(s, 37); break;
      case 'c': case 'C': DwgDrawCode(s, kind0 ? 129 : 258); break;
      case 'd': case 'D': DwgDrawCode(s, kind0 ? 127 : 256); break;
      case 'p': case 'P': DwgDrawCode(s, kind0 ? 128 : 257); break;
      default: break;  // %%o and unknown letters draw nothing
    }
    if (rc != 0) return rc;
  }
  return 0;
}

int32_t DwgDrawText(DwgTextStroke *s, const DwgString *text) {
  DwgResetShapeBudget();
  return DwgDrawTextRun(s, text);
}

// ---------------------------------------------------------------- texts

// The fields a text-like entity is stroked from.
struct DwgTextView {
  uint16_t style, generation;
  const double *insertion;
  double height, width_factor, rotation, oblique;
  const DwgString *text;
};

static DwgTextView DwgViewOf(const DwgEntity *e) {
  switch (e->type) {
    case DWG_ATTRIB: {
      const DwgAttribFields &a = e->u.attrib;
      return {a.style, a.generation, a.insertion, a.height, a.width_factor, a.rotation, a.oblique, &a.value};
    }
    case DWG_ATTDEF: {
      const DwgAttdefFields &a = e->u.attdef;
      return {a.style, a.generation, a.insertion, a.height, a.width_factor, a.rotation, a.oblique, &a.tag};
    }
    default: {
      const DwgTextFields &a = e->u.text;
      return {a.style, a.generation, a.insertion, a.height, a.width_factor, a.rotation, a.oblique, &a.text};
    }
  }
}

// Enters the OCS of the extrusion (nothing to enter for the world's; the
// caller leaves it with DwgPopOcs on the same extrusion).
static int32_t DwgPushOcs(const double *extrusion) {
  if (DwgWorldNormal(extrusion)) return 0;
  double(*m)[4] = DwgCurrentTransform();
  if (DwgPushTransform(m) != 0) return DWG_ERR_MEMORY;
  DwgApplyOcs(extrusion, m);
  return 0;
}

static void DwgPopOcs(const double *extrusion) {
  if (!DwgWorldNormal(extrusion)) DwgPopTransform(DwgCurrentTransform());
}

int32_t DwgDrawTextBox(DwgFile *file, const DwgEntity *e, int32_t color) {
  const DwgTextView v = DwgViewOf(e);
  if (!v.text->text || v.text->length <= 0) return 0;
  if (DwgPushOcs(e->extrusion) != 0) return DWG_ERR_MEMORY;
  const double length = v.text->length * v.width_factor * v.height * kDwgTextBoxWidth;
  const double c = cos(v.rotation), s = sin(v.rotation);
  const double *p0 = v.insertion;
  const double p1[3] = {p0[0] + length * c, p0[1] + length * s, p0[2]};
  const double p2[3] = {p1[0] - v.height * s, p1[1] + v.height * c, p0[2]};
  const double p3[3] = {p0[0] - v.height * s, p0[1] + v.height * c, p0[2]};
  const double *ring[5] = {p0, p1, p2, p3, p0};
  int32_t rc = 0;
  DwgFile *store = DwgSegmentStore(file);
  for (int i = 0; rc == 0 && i < 4; i++) rc = DwgAddSegment(store, ring[i], ring[i + 1], color);
  DwgPopOcs(e->extrusion);
  return rc == 0 ? 0 : DwgSegmentFailure(rc);
}

static bool DwgSameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

// The slot of a text's memo (a hash of its characters and height).
static DwgTextMemoEntry *DwgTextMemoSlot(const DwgString *text, double height) {
  uint64_t h = 1469598103934665603ull, bits;
  memcpy(&bits, &height, sizeof bits);
  h = (h ^ bits) * 1099511628211ull;
  for (int32_t i = 0; i < text->length; i++) h = (h ^ (uint8_t)text->text[i]) * 1099511628211ull;
  // The products carry differences only upwards: the high bits are mixed down.
  h ^= h >> 31;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 29;
  return &s_dwg_text_memo->slots[h % kDwgTextMemoSlots];
}

static bool DwgTextMemoHolds(const DwgTextMemoEntry *m, const DwgTextStroke *s, const DwgString *text,
                             double height) {
  return m->kept && m->font == s->font && m->font_changes == s_dwg_font_changes &&
         m->generation == s->generation && m->length == text->length && DwgSameBits(m->height, height) &&
         DwgSameBits(m->width_factor, s->width_factor) && DwgSameBits(m->oblique_tan, s->oblique_tan) &&
         memcmp(m->text, text->text, (size_t)text->length) == 0;
}

// DwgDrawTextRun for a text of the flattening, its pen at the origin and
// its scale the height: the moves of an earlier text of the same values
// placed again when the budget left covers the commands they took, else
// interpreted (and kept when they fit a memo and ran to their end within
// the budget).
static int32_t DwgMemoTextRun(DwgTextStroke *s, const DwgString *text, double height) {
  if (!s_dwg_font_memo.active || text->length > kDwgTextMemoChars) return DwgDrawTextRun(s, text);
  if (!s_dwg_text_memo) {
    s_dwg_text_memo = static_cast<DwgTextMemo *>(calloc(1, sizeof(DwgTextMemo)));
    if (!s_dwg_text_memo) return DwgDrawTextRun(s, text);
  }
  DwgTextMemoEntry *m = DwgTextMemoSlot(text, height);
  if (DwgTextMemoHolds(m, s, text, height) && s_dwg_shape_budget - m->commands >= 0) {
    for (int32_t i = 0; i < m->count; i++) {
      const double *move = m->moves[i];
      const int32_t rc = DwgPlaceMove(s, move, move + 2);
      if (rc != 0) return rc;
    }
    s_dwg_shape_budget -= m->commands;
    return m->rc;
  }
  m->kept = false;
  m->count = 0;
  s_dwg_text_record = m;
  s_dwg_text_record_full = false;
  const int64_t budget = s_dwg_shape_budget;
  const int32_t rc = DwgDrawTextRun(s, text);
  s_dwg_text_record = nullptr;
  if ((rc == 0 || rc == -1) && !s_dwg_text_record_full && s_dwg_shape_budget >= 0) {
    m->kept = true;
    m->font = s->font;
    m->font_changes = s_dwg_font_changes;
    m->generation = s->generation;
    m->length = text->length;
    m->height = height;
    m->width_factor = s->width_factor;
    m->oblique_tan = s->oblique_tan;
    m->commands = budget - s_dwg_shape_budget;
    m->rc = rc;
    memcpy(m->text, text->text, (size_t)text->length);
  }
  return rc;
}

static int32_t DwgStrokeEntityText(DwgFile *file, DwgEntity *e, int32_t color) {
  DwgReader *reader = file->reader;
  DwgTextView v = DwgViewOf(e);
  char path[DWG_PATH_MAX];
  const DwgShapeFont *font = nullptr;
  DwgFontMemo &memo = s_dwg_font_memo;
  if (memo.active && memo.valid && memo.font && memo.font_changes == s_dwg_font_changes &&
      memo.reader == reader && memo.handle == file->handle && memo.style == v.style &&
      memo.finder == reader->file_finder) {
    font = memo.font;
  } else {
    memo.font = nullptr;
    if (DwgFontFilePath(reader, file->handle, v.style, path) != 0 || DwgGetShapeFont(path, &font) != 0) {
      const int32_t rc = DwgDrawTextBox(file, e, color);
      if (rc != 0) return rc;
      return DwgError(reader, DWG_ERR_FONT);
    }
    // DwgFontFilePath left the memo on this style.
    memo.font = memo.active && memo.valid ? font : nullptr;
    memo.font_changes = s_dwg_font_changes;
  }
  const DwgStyleRecord *styles = static_cast<const DwgStyleRecord *>(file->records[DWG_TABLE_STYLE]);
  if (styles && v.style < file->tables[DWG_TABLE_STYLE].count && (styles[v.style].generation & 0x04))
    v.generation |= 0x10;
  if (!v.text->text || v.text->length <= 0) return 0;
  if (DwgPushOcs(e->extrusion) != 0) return DWG_ERR_MEMORY;
  DwgTextStroke s;
  // The saved pens are read only below saved_depth, which starts at 0.
  static_assert(offsetof(DwgTextStroke, saved) % 8 == 0, "cleared in 8-byte steps");
  DwgZero(&s, offsetof(DwgTextStroke, saved));
  s.saved_depth = s.subshape_depth = 0;
  memcpy(s.origin, v.insertion, sizeof s.origin);
  s.scale = v.height;
  s.unit = 1.0 / font->above;
  // sin, cos and tan of a zero angle (its sign kept) without the calls.
  s.sin_rotation = v.rotation == 0.0 ? v.rotation : sin(v.rotation);
  s.cos_rotation = v.rotation == 0.0 ? 1.0 : cos(v.rotation);
  s.width_factor = v.width_factor;
  s.oblique_tan = v.oblique == 0.0 ? v.oblique : tan(v.oblique);
  s.generation = v.generation;
  s.pen_down = 1;
  s.color = color;
  s.file = DwgSegmentStore(file);
  s.font = font;
  // A text gets its own budget out of what the flattening has left.
  s_dwg_shape_budget = kDwgShapeBudget;
  if (s_dwg_font_memo.active && s_dwg_shape_budget > s_dwg_flatten_shape_budget)
    s_dwg_shape_budget = s_dwg_flatten_shape_budget;
  const int64_t budget = s_dwg_shape_budget;
  const int32_t rc = DwgMemoTextRun(&s, v.text, v.height);
  if (s_dwg_font_memo.active)
    s_dwg_flatten_shape_budget -= budget - (s_dwg_shape_budget > 0 ? s_dwg_shape_budget : 0);
  DwgPopOcs(e->extrusion);
  return rc == 0 || rc == -1 ? rc : DwgSegmentFailure(rc);
}

int32_t DwgFlattenText(DwgFile *file, DwgEntity *e, int32_t color) {
  return DwgStrokeEntityText(file, e, color);
}

int32_t DwgFlattenAttrib(DwgFile *file, DwgEntity *e, int32_t color) {
  if (e->u.attrib.attribute_flags & 0x01) return 0;  // invisible
  return DwgStrokeEntityText(file, e, color);
}

int32_t DwgFlattenAttdef(DwgFile *file, DwgEntity *e, int32_t color) {
  return DwgStrokeEntityText(file, e, color);
}
