// pl_metafile.cpp: metafile contexts: the drawing calls on a recording
// context become Windows metafile records (16-bit words, little-endian,
// written field by field), with the object table the records index; and
// the mapping mode and window extent every context keeps.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "pl_internal.h"

// A closed metafile: its bytes as written.
struct HMETAFILE__ {
  std::vector<uint8_t> bytes;
};

namespace {

// Record functions of the metafile format.
enum : uint16_t {
  WMF_EOF = 0x0000,
  WMF_SETBKCOLOR = 0x0201,
  WMF_SETBKMODE = 0x0102,
  WMF_SETMAPMODE = 0x0103,
  WMF_SETTEXTCOLOR = 0x0209,
  WMF_SETWINDOWORG = 0x020B,
  WMF_SETWINDOWEXT = 0x020C,
  WMF_LINETO = 0x0213,
  WMF_MOVETO = 0x0214,
  WMF_ELLIPSE = 0x0418,
  WMF_RECTANGLE = 0x041B,
  WMF_SETPIXEL = 0x041F,
  WMF_TEXTOUT = 0x0521,
  WMF_POLYGON = 0x0324,
  WMF_POLYLINE = 0x0325,
  WMF_SELECTOBJECT = 0x012D,
  WMF_DELETEOBJECT = 0x01F0,
  WMF_CREATEPENINDIRECT = 0x02FA,
  WMF_CREATEFONTINDIRECT = 0x02FB,
  WMF_CREATEBRUSHINDIRECT = 0x02FC,
};
// The header CloseMetaFile writes: 18 bytes, nine words, the two 32-bit fields taking two each.
const uint16_t kWmfHeaderWords = 9;
const uint16_t kWmfVersion = 0x0300;
const size_t kWmfFaceBytes = 32;

// Records gather in memory for the whole life of the context; even with a file, nothing is written
// to it before CloseMetaFile. bkMode, textColor and bkColor hold the state last recorded, so a
// context that keeps these starting values records no state at all.
struct WmfRecording {
  FILE *file;  // null: memory only
  char *path;
  std::vector<uint16_t> words;     // the records
  std::vector<PlGdiObj *> table;   // object slots, null when free
  size_t tableHigh = 0;            // most slots used at once
  uint32_t maxRecord = 0;          // words of the longest record
  int bkMode = OPAQUE;
  COLORREF textColor = 0, bkColor = RGB(255, 255, 255);
  int failed = 0;
};

WmfRecording *Rec(PlDC *d) { return (WmfRecording *)d->rec_data; }

// Saturates rather than wraps, so a far coordinate stays on its own side: 40000 becomes 32767,
// where a plain cast would give a negative number. -1 becomes 0xFFFF.
uint16_t Clamp16(int v) {
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return (uint16_t)(int16_t)v;
}

// One record: its size in words, its function, its parameters.
void Emit(WmfRecording *r, uint16_t function, const std::vector<uint16_t> &params) {
  // The size counts its own two words and the function word. A WMF_LINETO with two parameters is 5
  // words; the closing WMF_EOF with none is 3.
  const uint32_t size = 3 + (uint32_t)params.size();
  r->words.push_back((uint16_t)(size & 0xFFFF));
  r->words.push_back((uint16_t)(size >> 16));
  r->words.push_back(function);
  r->words.insert(r->words.end(), params.begin(), params.end());
  if (size > r->maxRecord) r->maxRecord = size;
}

// Low word first, which keeps the colour little-endian once the words are written out. RGB(255,
// 128, 0) is 0x000080FF and gives 0x80FF, then 0x0000.
void PushColor(std::vector<uint16_t> &p, COLORREF c) {
  p.push_back((uint16_t)(c & 0xFFFF));
  p.push_back((uint16_t)(c >> 16));
}

// Bytes as words, padded with a zero byte to an even count.
void PushBytes(std::vector<uint16_t> &p, const uint8_t *b, size_t n) {
  // The first byte of each pair goes in the low half, so Put16 later restores the byte order.
  // "abc" gives 0x6261, 0x0063.
  for (size_t i = 0; i < n; i += 2) p.push_back((uint16_t)(b[i] | (i + 1 < n ? b[i + 1] << 8 : 0)));
}

// Whatever is neither pen nor brush is written as a font, so callers must pass only these three
// kinds; RecSelect turns the others away before SlotOf gets here.
void EmitCreate(WmfRecording *r, PlGdiObj *o) {
  std::vector<uint16_t> p;
  if (o->kind == PL_OBJ_PEN) {
    // The width is a point in the format: its x carries the width, its y is the zero.
    p = {(uint16_t)o->pen_style, (uint16_t)o->pen_width, 0};
    PushColor(p, o->color);
    Emit(r, WMF_CREATEPENINDIRECT, p);
  } else if (o->kind == PL_OBJ_BRUSH) {
    p = {(uint16_t)o->brush_style};
    PushColor(p, o->color);
    p.push_back(0);  // hatch
    Emit(r, WMF_CREATEBRUSHINDIRECT, p);
  } else {
    const LOGFONTA &lf = o->logfont;
    p = {Clamp16(lf.lfHeight), Clamp16(lf.lfWidth), Clamp16(lf.lfEscapement), Clamp16(lf.lfOrientation),
         Clamp16(lf.lfWeight)};
    const uint8_t flags[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                              lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
    PushBytes(p, flags, sizeof flags);
    uint8_t face[kWmfFaceBytes];
    memset(face, 0, sizeof face);
    // Cut to 31 bytes, so that the cleared array always leaves a terminator. Only the name and
    // that zero are recorded: "Arial" takes 6 bytes, three words.
    const size_t n = strnlen(lf.lfFaceName, kWmfFaceBytes - 1);
    memcpy(face, lf.lfFaceName, n);
    PushBytes(p, face, n + 1);
    Emit(r, WMF_CREATEFONTINDIRECT, p);
  }
}

// The slot of o, recording its creation in the lowest free slot first.
size_t SlotOf(WmfRecording *r, PlGdiObj *o) {
  // Objects are known by address. One already in the table needs no second creation record.
  for (size_t i = 0; i < r->table.size(); ++i)
    if (r->table[i] == o) return i;
  // A creation record carries no slot number: a player puts each new object in its lowest free
  // slot. This search must follow the same rule, or later selects and deletes would name the wrong
  // object. With slots 0 and 2 taken, the next object gets 1.
  size_t i = 0;
  while (i < r->table.size() && r->table[i]) ++i;
  if (i == r->table.size()) r->table.push_back(NULL);
  r->table[i] = o;
  size_t used = 0;
  for (PlGdiObj *t : r->table) used += t != NULL;
  // The header tells a player how many slots to make, so the peak counts, not the number left at
  // the end.
  if (used > r->tableHigh) r->tableHigh = used;
  EmitCreate(r, o);
  return i;
}

// Parameters go in reverse order of the call, y before x; the line, shape, text and pixel records
// do the same with their coordinates.
void RecMoveTo(PlDC *d, int x, int y) { Emit(Rec(d), WMF_MOVETO, {Clamp16(y), Clamp16(x)}); }

// A line from where the last one ended needs no move.
void RecLineTo(PlDC *d, int, int, int x1, int y1) { Emit(Rec(d), WMF_LINETO, {Clamp16(y1), Clamp16(x1)}); }

// Unlike the other records, the points here keep x before y, after their count.
void RecPoly(PlDC *d, const POINT *p, int n, int closed) {
  std::vector<uint16_t> w = {(uint16_t)n};
  for (int i = 0; i < n; ++i) {
    w.push_back(Clamp16(p[i].x));
    w.push_back(Clamp16(p[i].y));
  }
  Emit(Rec(d), closed ? WMF_POLYGON : WMF_POLYLINE, w);
}

void RecShape(PlDC *d, int l, int t, int r, int b, int ellipse) {
  Emit(Rec(d), ellipse ? WMF_ELLIPSE : WMF_RECTANGLE, {Clamp16(b), Clamp16(r), Clamp16(t), Clamp16(l)});
}

// The count is in bytes, without the padding. A text of 3 bytes gives one count word, two text
// words, y and x: 8 words with the record head.
void RecText(PlDC *d, int x, int y, const char *s, int n) {
  std::vector<uint16_t> w = {(uint16_t)n};
  PushBytes(w, (const uint8_t *)s, (size_t)n);
  w.push_back(Clamp16(y));
  w.push_back(Clamp16(x));
  Emit(Rec(d), WMF_TEXTOUT, w);
}

void RecPixel(PlDC *d, int x, int y, COLORREF c) {
  std::vector<uint16_t> w;
  PushColor(w, c);
  w.push_back(Clamp16(y));
  w.push_back(Clamp16(x));
  Emit(Rec(d), WMF_SETPIXEL, w);
}

// Other kinds of object have no record here and are passed over. The slot must be found before the
// select is emitted, since SlotOf may first have to emit the creation.
void RecSelect(PlDC *d, PlGdiObj *o) {
  if (o->kind != PL_OBJ_PEN && o->kind != PL_OBJ_BRUSH && o->kind != PL_OBJ_FONT) return;
  WmfRecording *r = Rec(d);
  const size_t slot = SlotOf(r, o);
  Emit(r, WMF_SELECTOBJECT, {(uint16_t)slot});
}

// Writes only what differs from the last recorded state, and notes the new value with each record,
// so repeated calls without a change add nothing.
void RecState(PlDC *d) {
  WmfRecording *r = Rec(d);
  if (d->bk_mode != r->bkMode) {
    r->bkMode = d->bk_mode;
    Emit(r, WMF_SETBKMODE, {(uint16_t)d->bk_mode});
  }
  std::vector<uint16_t> w;
  if (d->text_color != r->textColor) {
    r->textColor = d->text_color;
    PushColor(w, d->text_color);
    Emit(r, WMF_SETTEXTCOLOR, w);
  }
  if (d->bk_color != r->bkColor) {
    r->bkColor = d->bk_color;
    // The text colour may have left its two words here.
    w.clear();
    PushColor(w, d->bk_color);
    Emit(r, WMF_SETBKCOLOR, w);
  }
}

// An object that was never selected has no slot and leaves no record. Freeing the slot together
// with the delete record keeps the table in step with a player's, and keeps a later object at the
// same address from being taken for this one.
void RecDeleted(PlDC *d, PlGdiObj *o) {
  WmfRecording *r = Rec(d);
  for (size_t i = 0; i < r->table.size(); ++i)
    if (r->table[i] == o) {
      r->table[i] = NULL;
      Emit(r, WMF_DELETEOBJECT, {(uint16_t)i});
    }
}

void RecDestroy(PlDC *d) {
  WmfRecording *r = Rec(d);
  if (!r) return;
  // A file still open here means the recording was never completed by CloseMetaFile, so the file
  // is removed.
  if (r->file) {
    fclose(r->file);
    remove(r->path);
  }
  free(r->path);
  delete r;
  d->rec_data = NULL;
}

// The entries are matched by position. The table's address also marks a context as a metafile:
// CloseMetaFile and the mapping calls below compare d->rec with it before they touch rec_data.
const PlRecorder kWmfRecorder = {RecMoveTo, RecLineTo, RecPoly,    RecShape,   RecText, RecPixel,
                                 RecSelect, RecState,  RecDeleted, NULL,       RecDestroy, NULL};

void Put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void Put32(std::vector<uint8_t> &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

// The file is opened at once, so a path that cannot be written fails here and not after all the
// drawing. On success the context holds the recording, and RecDestroy releases it.
HDC CreateMetaFileA(LPCSTR file) {
  WmfRecording *r = new (std::nothrow) WmfRecording();
  if (!r) return NULL;
  if (file) {
    r->path = strdup(file);
    r->file = r->path ? fopen(file, "wb") : NULL;
    if (!r->file) {
      free(r->path);
      delete r;
      return NULL;
    }
  }
  HDC dc = pl_dc_new_recording(&kWmfRecorder, r);
  if (!dc) {
    if (r->file) {
      fclose(r->file);
      remove(r->path);
    }
    free(r->path);
    delete r;
  }
  return dc;
}

HMETAFILE CloseMetaFile(HDC h) {
  PlDC *d = pl_dc(h);
  if (!d || d->rec != &kWmfRecorder || !d->rec_data) return NULL;
  WmfRecording *r = Rec(d);
  // The end record has to be in place before the sizes below are taken.
  Emit(r, WMF_EOF, {});
  HMETAFILE mf = new (std::nothrow) HMETAFILE__();
  if (!mf) {
    DeleteDC(h);
    return NULL;
  }
  std::vector<uint8_t> &b = mf->bytes;
  Put16(b, 1);  // on disk
  Put16(b, kWmfHeaderWords);
  Put16(b, kWmfVersion);
  // The total is in words and includes the header. One WMF_LINETO and the end record make 9 + 5 +
  // 3 = 17 words, 34 bytes.
  Put32(b, (uint32_t)(kWmfHeaderWords + r->words.size()));
  Put16(b, (uint32_t)r->tableHigh);
  Put32(b, r->maxRecord);
  Put16(b, 0);
  for (uint16_t w : r->words) Put16(b, w);
  int ok = 1;
  if (r->file) {
    ok = fwrite(b.data(), 1, b.size(), r->file) == b.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only now.
    ok = fclose(r->file) == 0 && ok;
    // RecDestroy takes an open file for an unfinished one and would close and remove it, so this
    // must be cleared before the context goes.
    r->file = NULL;
    if (!ok) remove(r->path);
  }
  DeleteDC(h);
  if (!ok) {
    delete mf;
    return NULL;
  }
  return mf;
}

BOOL DeleteMetaFile(HMETAFILE mf) {
  if (!mf) return FALSE;
  delete mf;
  return TRUE;
}

// Called without a buffer it tells the size needed. A buffer that is too small gets nothing, not a
// part.
UINT GetMetaFileBitsEx(HMETAFILE mf, UINT n, LPVOID out) {
  if (!mf) return 0;
  const UINT size = (UINT)mf->bytes.size();
  if (!out) return size;
  if (n < size) return 0;
  memcpy(out, mf->bytes.data(), size);
  return size;
}

int SetMapMode(HDC h, int mode) {
  PlDC *d = pl_dc(h);
  if (!d) return 0;
  // Zero means that no mode was ever set, which counts as MM_TEXT; a result of 0 is thus left to
  // mean a bad context.
  const int old = d->map_mode ? d->map_mode : MM_TEXT;
  d->map_mode = mode;
  if (d->rec == &kWmfRecorder) Emit(Rec(d), WMF_SETMAPMODE, {(uint16_t)mode});
  return old;
}

int GetMapMode(HDC h) {
  PlDC *d = pl_dc(h);
  return d ? (d->map_mode ? d->map_mode : MM_TEXT) : 0;
}

BOOL SetWindowExtEx(HDC h, int x, int y, LPSIZE old) {
  PlDC *d = pl_dc(h);
  if (!d) return FALSE;
  if (old) *old = d->map_mode ? d->window_ext : SIZE{1, 1};
  // The context keeps the full values; only the record is clamped. An extent of 40000 stays 40000
  // here and is recorded as 32767.
  d->window_ext = SIZE{x, y};
  if (d->rec == &kWmfRecorder) Emit(Rec(d), WMF_SETWINDOWEXT, {Clamp16(y), Clamp16(x)});
  return TRUE;
}

BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT old) {
  PlDC *d = pl_dc(h);
  if (!d) return FALSE;
  if (old) *old = d->window_org;
  d->window_org = POINT{x, y};
  if (d->rec == &kWmfRecorder) Emit(Rec(d), WMF_SETWINDOWORG, {Clamp16(y), Clamp16(x)});
  return TRUE;
}
