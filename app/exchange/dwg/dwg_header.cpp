// dwg_header.cpp: the file header with its presence rules, the symbol
// tables and their record layouts, the *ACTIVE viewport made for a drawing
// without viewport records, and the record check value (CRC-16).
#include "dwg/dwg_internal.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// ---------------------------------------------------------- header layout

// When a header field is present.
enum DwgHeaderRule {
  // A rule looks only at header_size, the length word DwgReadHeader takes from the fixed part, so
  // the limits are strict: 159 leaves a kDwgAbove159 field out, 160 brings it in.
  kDwgAlways,
  kDwgAbove80,   // header_size > 80
  kDwgAppId,     // header_size > 159 (AC1006: 12 bytes skipped instead)
  kDwgAbove159,  // header_size > 159
  kDwgAbove204   // header_size > 204
};

// One run of header bytes. The offset is a place in header_vars, not in the file: a field that is
// left out takes no bytes in the file, but the fields after it still land at their usual offsets.
struct DwgHeaderField {
  int16_t offset;  // in the full AC1009 layout
  int16_t size;
  // Indexes file->tables and must agree with the reader order in DwgTableReaderFor, for example 1
  // for BLOCK and 8 for VIEWPORT.
  int8_t table;    // table index of a table header, else -1
  int8_t rule;
};

// The entries stand in file order, because DwgReadHeader reads them one after another without
// seeking. Each one starts where the one before it ends (0x02C + 10 = 0x036), and the first starts
// at 44, right after the 6 version bytes and the 38 fixed bytes. Moving or resizing an entry
// shifts everything read after it.
static const DwgHeaderField kDwgHeaderFields[] = {
    {0x02C, 10, 1, kDwgAlways}, {0x036, 10, 3, kDwgAlways}, {0x040, 10, 5, kDwgAlways},
    {0x04A, 10, 4, kDwgAlways}, {0x054, 10, 7, kDwgAlways}, {0x05E, 24, -1, kDwgAlways},
    {0x076, 2, -1, kDwgAlways}, {0x078, 48, -1, kDwgAlways}, {0x0A8, 32, -1, kDwgAlways},
    {0x0C8, 24, -1, kDwgAlways}, {0x0E0, 8, -1, kDwgAlways}, {0x0E8, 2, -1, kDwgAlways},
    {0x0EA, 16, -1, kDwgAlways}, {0x0FA, 16, -1, kDwgAlways}, {0x10A, 8, -1, kDwgAlways},
    {0x112, 6, -1, kDwgAlways}, {0x118, 16, -1, kDwgAlways}, {0x128, 10, -1, kDwgAlways},
    {0x132, 24, -1, kDwgAlways}, {0x14A, 2, -1, kDwgAlways}, {0x14C, 10, -1, kDwgAlways},
    {0x156, 4, -1, kDwgAlways}, {0x15A, 10, -1, kDwgAlways}, {0x164, 6, -1, kDwgAlways},
    {0x16A, 16, -1, kDwgAlways}, {0x17A, 16, -1, kDwgAlways}, {0x18A, 10, -1, kDwgAlways},
    {0x194, 15, -1, kDwgAlways}, {0x1A3, 80, -1, kDwgAlways}, {0x1F3, 7, -1, kDwgAlways},
    {0x1FA, 2, -1, kDwgAlways}, {0x1FC, 45, -1, kDwgAlways}, {0x229, 16, -1, kDwgAlways},
    {0x239, 24, -1, kDwgAlways}, {0x251, 146, -1, kDwgAlways}, {0x2E3, 2, -1, kDwgAlways},
    {0x2E5, 1, -1, kDwgAlways}, {0x2E6, 16, -1, kDwgAlways}, {0x2F6, 31, -1, kDwgAlways},
    {0x315, 4, -1, kDwgAlways}, {0x319, 6, -1, kDwgAlways}, {0x31F, 32, -1, kDwgAlways},
    {0x33F, 6, -1, kDwgAlways}, {0x345, 14, -1, kDwgAlways}, {0x353, 8, -1, kDwgAlways},
    {0x35B, 4, -1, kDwgAlways}, {0x35F, 16, -1, kDwgAlways}, {0x36F, 10, -1, kDwgAlways},
    {0x379, 40, -1, kDwgAlways}, {0x3A1, 4, -1, kDwgAlways}, {0x3A5, 16, -1, kDwgAlways},
    {0x3B5, 16, -1, kDwgAlways}, {0x3C5, 16, -1, kDwgAlways}, {0x3D5, 8, -1, kDwgAlways},
    {0x3DD, 16, -1, kDwgAlways}, {0x3ED, 2, -1, kDwgAbove80}, {0x3EF, 10, 6, kDwgAlways},
    {0x3F9, 2, -1, kDwgAlways}, {0x3FB, 72, -1, kDwgAlways}, {0x443, 24, -1, kDwgAlways},
    {0x45B, 32, -1, kDwgAlways}, {0x47B, 2, -1, kDwgAlways}, {0x47D, 1, -1, kDwgAlways},
    {0x47E, 32, -1, kDwgAlways}, {0x49E, 1, -1, kDwgAlways}, {0x49F, 32, -1, kDwgAlways},
    {0x4BF, 1, -1, kDwgAlways}, {0x4C0, 3, -1, kDwgAlways}, {0x4C3, 8, -1, kDwgAlways},
    {0x4CB, 32, -1, kDwgAlways}, {0x4EB, 1, -1, kDwgAlways}, {0x4EC, 2, -1, kDwgAlways},
    {0x4EE, 8, -1, kDwgAlways}, {0x4F6, 10, -1, kDwgAlways}, {0x500, 10, 8, kDwgAlways},
    {0x50A, 8, -1, kDwgAlways}, {0x512, 10, 0, kDwgAppId}, {0x51C, 2, -1, kDwgAbove159},
    {0x51E, 4, -1, kDwgAlways}, {0x522, 10, 2, kDwgAlways}, {0x52C, 2, -1, kDwgAlways},
    {0x52E, 3, -1, kDwgAlways}, {0x531, 10, -1, kDwgAlways}, {0x53B, 2, -1, kDwgAlways},
    {0x53D, 2, -1, kDwgAlways}, {0x53F, 160, -1, kDwgAlways}, {0x5DF, 8, -1, kDwgAlways},
    {0x5E7, 72, -1, kDwgAlways}, {0x62F, 8, -1, kDwgAlways}, {0x637, 48, -1, kDwgAlways},
    {0x667, 32, -1, kDwgAlways}, {0x687, 24, -1, kDwgAlways}, {0x69F, 10, 9, kDwgAlways},
    {0x6A9, 2, -1, kDwgAlways}, {0x6AB, 16, -1, kDwgAlways}, {0x6BB, 2, -1, kDwgAbove204},
    {0x6BD, 2, -1, kDwgAlways}};

// Bytes an AC1006 file holds in place of the APPID table header.
static const int32_t kDwgAc1006AppIdSkip = 12;

// Needs 10 bytes at p: two of record size, four of count, four of address. For the header kept at
// 0x02C these start at 0x02C, 0x02E and 0x032. The values are taken as they are; DwgReadTable
// checks them before use.
static void DwgDecodeTableHeader(const uint8_t *p, DwgTableHeader *h) {
  h->record_size = DwgLe16(p);
  h->count = DwgLe32(p + 2);
  h->address = DwgLe32(p + 6);
}

// All 8 bytes must lie inside the full layout, otherwise the result is 0.0. A field the file does
// not hold gives 0.0 as well, since DwgReadHeader clears header_vars first, so a caller cannot
// tell a missing field from a stored zero.
double DwgHeaderDouble(const DwgFile *file, int32_t offset) {
  if (!file || offset < 0 || offset + 8 > DWG_HEADER_FULL_SIZE) return 0.0;
  return DwgLeDouble(file->header_vars + offset);
}

// Same contract as DwgHeaderDouble for a two-byte value: 0 stands for a bad offset and for a field
// that was left out.
int16_t DwgHeaderShort(const DwgFile *file, int32_t offset) {
  if (!file || offset < 0 || offset + 2 > DWG_HEADER_FULL_SIZE) return 0;
  return DwgLe16(file->header_vars + offset);
}

// ------------------------------------------------------- stream readers

int32_t DwgReadChars(char *dest, int32_t n, FILE *stream) {
  // dest needs room for n + 1 bytes, as a zero follows the bytes read. After a short read the zero
  // comes right behind what did arrive and the result is DWG_FAIL; a negative n returns before
  // dest is touched.
  if (n < 0) return DWG_FAIL;
  const size_t got = fread(dest, 1, (size_t)n, stream);
  dest[got] = 0;
  return got == (size_t)n ? DWG_OK : DWG_FAIL;
}

// The caller gets no sign of a short read, so this suits only data whose absence is noticed some
// other way.
void DwgReadBytes(uint8_t *dest, int32_t n, FILE *stream) {
  if (n > 0 && fread(dest, 1, (size_t)n, stream) != (size_t)n) return;
}

// Stops at the first value that is not complete. That element and those after it keep what they
// held before, so a caller that needs a known value there must set it beforehand.
void DwgReadShorts(int16_t *dest, int32_t n, FILE *stream) {
  uint8_t b[2];
  for (int32_t i = 0; i < n && fread(b, 1, 2, stream) == 2; i++) dest[i] = DwgLe16(b);
}

void DwgReadLongs(int32_t *dest, int32_t n, FILE *stream) {
  uint8_t b[4];
  for (int32_t i = 0; i < n && fread(b, 1, 4, stream) == 4; i++) dest[i] = DwgLe32(b);
}

void DwgReadDoubles(double *dest, int32_t n, FILE *stream) {
  uint8_t b[8];
  for (int32_t i = 0; i < n && fread(b, 1, 8, stream) == 8; i++) dest[i] = DwgLeDouble(b);
}

int32_t DwgReadTableHeader(DwgTableHeader *header, FILE *stream) {
  uint8_t b[10];
  // The result is 1 for success and 0 for a short read, the reverse of the DWG_OK convention used
  // by DwgReadChars. On a short read the header is not changed.
  if (fread(b, 1, sizeof b, stream) != sizeof b) return 0;
  DwgDecodeTableHeader(b, header);
  return 1;
}

// ---------------------------------------------------------------- header

static bool DwgHeaderFieldPresent(const DwgFile *file, int8_t rule) {
  // header_size must be set before this is asked. kDwgAppId shares the test of kDwgAbove159; the
  // AC1006 exception is handled by DwgReadHeader, and only after this test has passed.
  switch (rule) {
    case kDwgAbove80: return file->header_size > 80;
    case kDwgAppId:
    case kDwgAbove159: return file->header_size > 159;
    case kDwgAbove204: return file->header_size > 204;
    default: return true;
  }
}

// Reads strictly forward from the start of the file: version, 38 fixed bytes, then the fields of
// kDwgHeaderFields. The raw bytes stay in header_vars for DwgHeaderDouble and DwgHeaderShort,
// while table headers and section addresses are decoded into the DwgFile too.
int32_t DwgReadHeader(DwgReader *reader, int16_t handle) {
  if (!reader) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  // An error still standing from an earlier call is reported again and nothing is read.
  if (reader->last_error != 0) return DwgError(reader, reader->last_error);
  if (!file->table_stream) return DwgError(reader, DWG_ERR_STREAM);
  // Header and tables share one stream and so one file position, which is why this function and
  // DwgReadTable both seek before they read.
  FILE *stream = file->header_stream = file->table_stream;
  if (DwgSeek(stream, 0) != 0) return DwgError(reader, DWG_ERR_STREAM);
  if (DwgReadChars(file->version_string, 6, stream) != 0) return DwgError(reader, DWG_ERR_READ);
  file->version = DwgVersionCode(file->version_string);
  // Code 2 is AC1006, the lowest version accepted. The test comes before the field loop, which
  // relies on the version to choose the APPID layout.
  if (file->version < 2) return DwgError(reader, DWG_ERR_VERSION);
  uint8_t *vars = file->header_vars;
  // Clearing first makes every field that the rules leave out read as zero, and drops the values
  // of an earlier read.
  memset(vars, 0, sizeof file->header_vars);
  memcpy(vars, file->version_string, 6);
  uint8_t fixed[38];  // header_bytes and the six section addresses
  if (fread(fixed, 1, sizeof fixed, stream) != sizeof fixed) return DwgError(reader, DWG_ERR_READ);
  memcpy(vars + 6, fixed, sizeof fixed);
  // These 14 bytes are kept as text, so header_bytes needs a 15th place for the zero.
  memcpy(file->header_bytes, fixed, 14);
  file->header_bytes[14] = 0;
  // Byte 11 of the fixed part is byte 17 of the file. It has to be decoded before the loop below,
  // since DwgHeaderFieldPresent depends on it.
  file->header_size = DwgLe16(fixed + 11);
  int32_t *sections[6] = {&file->entities_start, &file->entities_end, &file->blocks_start,
                          &file->blocks_end,     &file->extras_start, &file->extras_end};
  // The addresses follow the 14 header bytes, four bytes each: i = 0 is read at fixed + 14, i = 5
  // at fixed + 34, which ends exactly at 38.
  for (int i = 0; i < 6; i++) *sections[i] = DwgLe32(fixed + 14 + 4 * i);
  for (const DwgHeaderField &field : kDwgHeaderFields) {
    if (!DwgHeaderFieldPresent(file, field.rule)) continue;
    // AC1006 holds 12 bytes here, not the 10 of a table header. They must be consumed, or the next
    // field would start in the wrong place; neither header_vars nor the APPID table entry is
    // changed by them.
    if (field.rule == kDwgAppId && file->version == 2) {
      uint8_t skipped[kDwgAc1006AppIdSkip];
      if (fread(skipped, 1, sizeof skipped, stream) != sizeof skipped)
        return DwgError(reader, DWG_ERR_READ);
      continue;
    }
    // File position and offset part ways once a field has been left out. With header_size 80 the
    // two bytes for 0x3ED are missing, so the next table header is read from file byte 0x3ED but
    // stored at 0x3EF, where lookups by offset expect it.
    uint8_t *dest = vars + field.offset;
    if (fread(dest, 1, (size_t)field.size, stream) != (size_t)field.size)
      return DwgError(reader, DWG_ERR_READ);
    if (field.table >= 0) DwgDecodeTableHeader(dest, &file->tables[field.table]);
  }
  // Set only after the last field has been read. DwgReadTable refuses to work without this bit.
  file->loaded |= DWG_HEADER_LOADED_BIT;
  return DWG_OK;
}

// ---------------------------------------------------------------- tables

struct DwgTableType {
  const char *name;
  // The table's bit in file->loaded.
  uint32_t loaded_bit;
  // Size of the record structure in memory, the stride of file->records. It is not the record size
  // in the file, which comes from the table header.
  int32_t record_size;
  DwgTableReader reader;
};

// Filled by DwgInitTableTypes on first use; the functions that read it call that first.
static DwgTableType s_dwg_table_types[DWG_TABLE_COUNT];
static bool s_dwg_table_types_ready;

// The head every record starts with.
static void DwgTakeRecordHead(DwgFile *f, DwgTableRecordHead *head) {
  head->flags = DwgTakeByte(f);
  DwgTakeText(f, head->name, 31);
  DwgTake(f, 1);  // the 32nd byte of the name: its place holds the zero
  // Only version 3 stores this word. The head therefore takes 35 bytes there and 33 in other
  // versions, and reading the word unconditionally would shift every field behind it.
  head->record_word = f->version == 3 ? (uint16_t)DwgTakeShort(f) : 0;
}

// text[n] into a buffer of n bytes whose last byte is forced to zero.
static void DwgTakeClippedText(DwgFile *f, char *dest, int32_t n) {
  // Always moves over n bytes: for n = 48, 47 characters are kept and the last byte is skipped, so
  // the next field starts in the right place.
  DwgTakeText(f, dest, n - 1);
  DwgTake(f, 1);
}

// An APPID record is nothing but the head. Like the other record readers it returns 0 even if the
// bytes ran out; DwgParseTableRecord finds that through cursor_fault.
static int32_t DwgRecordAppId(DwgFile *f, void *record) {
  DwgTakeRecordHead(f, static_cast<DwgTableRecordHead *>(record));
  return 0;
}

static int32_t DwgRecordBlock(DwgFile *f, void *record) {
  DwgBlockRecord *r = static_cast<DwgBlockRecord *>(record);
  // The cast relies on each record structure beginning with the same members as
  // DwgTableRecordHead, in the same order. This holds for all readers below that use it.
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  // Clears the two top bits, so the offset is never negative: 0x40000010 becomes 0x10. The
  // unsigned cast keeps the masking free of sign effects.
  r->block_offset = (int32_t)((uint32_t)DwgTakeLong(f) & 0x3FFFFFFFu);
  return 0;
}

// The order of the calls is the file layout, as in the other record readers. The cursor only moves
// forward, so swapping two lines would put the wrong bytes in both fields.
static int32_t DwgRecordDimStyle(DwgFile *f, void *record) {
  DwgDimStyleRecord *r = static_cast<DwgDimStyleRecord *>(record);
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  DwgTakeDoubles(f, r->dim_values, 15);
  // Each value takes a single byte in the file but is widened to 16 bits in the record.
  for (uint16_t &b : r->dim_bytes) b = DwgTakeByte(f);
  DwgTakeText(f, r->dim_text1, 16);
  DwgTakeText(f, r->dim_text2, 16);
  DwgTakeText(f, r->dim_name1, 33);
  DwgTakeText(f, r->dim_name2, 33);
  DwgTakeText(f, r->dim_name3, 33);
  for (int16_t &w : r->dim_words) w = DwgTakeShort(f);
  DwgTakeDoubles(f, r->dim_values2, 2);
  return 0;
}

static int32_t DwgRecordLayer(DwgFile *f, void *record) {
  DwgLayerRecord *r = static_cast<DwgLayerRecord *>(record);
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  // Both words are stored as read; no range check is made here, so code that uses linetype as an
  // index has to do that itself.
  r->color = DwgTakeShort(f);
  r->linetype = DwgTakeShort(f);
  return 0;
}

static int32_t DwgRecordLtype(DwgFile *f, void *record) {
  DwgLtypeRecord *r = static_cast<DwgLtypeRecord *>(record);
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  DwgTakeClippedText(f, r->description, 48);
  r->alignment = DwgTakeByte(f);
  // The count comes before pattern_length in the file, so it is held here and stored only after it
  // has been limited.
  const uint8_t dashes = DwgTakeByte(f);
  r->pattern_length = DwgTakeDouble(f);
  // The record has room for 15 dashes; further ones are not read (no field
  // follows them).
  r->dash_count = dashes > DWG_MAX_DASHES ? (uint8_t)DWG_MAX_DASHES : dashes;
  // Uses the limited count, which keeps the read inside the array: a stored 20 becomes 15 and 120
  // bytes are taken.
  DwgTakeDoubles(f, r->dashes, r->dash_count);
  return 0;
}

static int32_t DwgRecordStyle(DwgFile *f, void *record) {
  DwgStyleRecord *r = static_cast<DwgStyleRecord *>(record);
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  r->height = DwgTakeDouble(f);
  r->width_factor = DwgTakeDouble(f);
  r->oblique = DwgTakeDouble(f);
  r->generation = DwgTakeByte(f);
  r->last_height = DwgTakeDouble(f);
  DwgTakeClippedText(f, r->font_file, 64);
  char bigfont[64];
  DwgTakeClippedText(f, bigfont, 64);
  // Copied only when bit 0 of generation is clear: 0x02 copies the name, 0x03 does not. In the
  // second case bigfont_file keeps what the new array held.
  if (!(r->generation & 0x01)) memcpy(r->bigfont_file, bigfont, sizeof bigfont);
  return 0;
}

// Nine doubles follow the head, 72 bytes: the origin and two axes. The record has no third axis,
// so code that needs one must derive it.
static int32_t DwgRecordUcs(DwgFile *f, void *record) {
  DwgUcsRecord *r = static_cast<DwgUcsRecord *>(record);
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  DwgTakeDoubles(f, r->origin, 3);
  DwgTakeDoubles(f, r->x_axis, 3);
  DwgTakeDoubles(f, r->y_axis, 3);
  return 0;
}

static int32_t DwgRecordView(DwgFile *f, void *record) {
  DwgViewRecord *r = static_cast<DwgViewRecord *>(record);
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  // Height and width do not sit together in the file. Counted from the end of the head, the height
  // is at 0, the two centre values at 8, the width at 24 and view_vector1 at 32.
  r->view_height = DwgTakeDouble(f);
  DwgTakeDoubles(f, r->view_center, 2);
  r->view_width = DwgTakeDouble(f);
  DwgTakeDoubles(f, r->view_vector1, 3);
  r->view_mode = DwgTakeShort(f);
  DwgTakeDoubles(f, r->view_vector2, 3);
  r->view_value1 = DwgTakeDouble(f);
  r->view_value2 = DwgTakeDouble(f);
  r->view_value3 = DwgTakeDouble(f);
  r->view_value4 = DwgTakeDouble(f);
  r->view_word = DwgTakeShort(f);
  return 0;
}

static int32_t DwgRecordViewport(DwgFile *f, void *record) {
  DwgViewportRecord *r = static_cast<DwgViewportRecord *>(record);
  DwgTakeRecordHead(f, reinterpret_cast<DwgTableRecordHead *>(r));
  DwgTakeDoubles(f, r->lower_left, 2);
  DwgTakeDoubles(f, r->upper_right, 2);
  DwgTakeDoubles(f, r->vp_vector1, 3);
  DwgTakeDoubles(f, r->vp_vector2, 3);
  r->vp_value1 = DwgTakeDouble(f);
  r->vp_height = DwgTakeDouble(f);
  DwgTakeDoubles(f, r->vp_center, 2);
  r->vp_value2 = DwgTakeDouble(f);
  r->vp_value3 = DwgTakeDouble(f);
  r->vp_value4 = DwgTakeDouble(f);
  r->vp_value5 = DwgTakeDouble(f);
  // The words are separate members, so an array of pointers lets one loop fill them in file order,
  // vp_word1 first.
  int16_t *words[8] = {&r->vp_word1, &r->vp_word2, &r->vp_word3, &r->vp_word4,
                       &r->vp_word5, &r->vp_word6, &r->vp_word7, &r->vp_word8};
  for (int16_t *w : words) *w = DwgTakeShort(f);
  r->vp_value6 = DwgTakeDouble(f);
  DwgTakeDoubles(f, r->vp_pair1, 2);
  DwgTakeDoubles(f, r->vp_pair2, 2);
  DwgTakeDoubles(f, r->vp_pair3, 2);
  return 0;
}

// Takes nothing from the cursor and reports success, so the table can pass through DwgReadTable
// like the others while its records stay as allocated.
static int32_t DwgRecordViewportEnt(DwgFile *, void *) { return 0; }

DwgTableReader DwgTableReaderFor(int32_t table) {
  static const DwgTableReader kReaders[DWG_TABLE_COUNT] = {
      DwgRecordAppId, DwgRecordBlock, DwgRecordDimStyle, DwgRecordLayer, DwgRecordLtype,
      DwgRecordStyle, DwgRecordUcs,   DwgRecordView,     DwgRecordViewport, DwgRecordViewportEnt};
  // The position in kReaders is the table index used throughout, so the order must match the
  // names, bits and sizes in DwgInitTableTypes. An index out of range gives null, which
  // DwgParseTableRecord turns into DWG_FAIL.
  return table >= 0 && table < DWG_TABLE_COUNT ? kReaders[table] : nullptr;
}

// Builds the table once from three parallel lists; later calls return at once. A new table type
// needs an entry in each list and in kReaders, at the same position.
void DwgInitTableTypes(void) {
  if (s_dwg_table_types_ready) return;
  static const char *const kNames[DWG_TABLE_COUNT] = {"APPID", "BLOCK", "DIMSTYLE", "LAYER",
                                                      "LTYPE", "STYLE", "UCS",      "VIEW",
                                                      "VIEWPORT", "VIEWPORTENT"};
  // The bits cannot be computed as 1 << table: 0x20 is left out, so STYLE, index 5, has 0x40 and
  // all later tables are shifted by one as well.
  static const uint32_t kBits[DWG_TABLE_COUNT] = {0x1,  0x2,  0x4,   0x8,   0x10,
                                                  0x40, 0x80, 0x100, 0x200, 0x400};
  static const int32_t kSizes[DWG_TABLE_COUNT] = {
      (int32_t)sizeof(DwgAppIdRecord), (int32_t)sizeof(DwgBlockRecord),
      (int32_t)sizeof(DwgDimStyleRecord), (int32_t)sizeof(DwgLayerRecord),
      (int32_t)sizeof(DwgLtypeRecord), (int32_t)sizeof(DwgStyleRecord),
      (int32_t)sizeof(DwgUcsRecord), (int32_t)sizeof(DwgViewRecord),
      (int32_t)sizeof(DwgViewportRecord), (int32_t)sizeof(DwgViewportEntRecord)};
  for (int32_t t = 0; t < DWG_TABLE_COUNT; t++)
    s_dwg_table_types[t] = {kNames[t], kBits[t], kSizes[t], DwgTableReaderFor(t)};
  s_dwg_table_types_ready = true;
}

const char *DwgTableTypeName(int32_t table) {
  DwgInitTableTypes();
  return table >= 0 && table < DWG_TABLE_COUNT ? s_dwg_table_types[table].name : nullptr;
}

int32_t DwgTableRecordSize(int32_t table) {
  DwgInitTableTypes();
  return table >= 0 && table < DWG_TABLE_COUNT ? s_dwg_table_types[table].record_size : 0;
}

// Does no range check of its own, so callers must have checked the index.
static uint32_t DwgTableBit(int32_t table) {
  DwgInitTableTypes();
  return s_dwg_table_types[table].loaded_bit;
}

int32_t DwgTableLoaded(DwgReader *reader, int16_t handle, int32_t table) {
  if (!reader) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  if (table < 0 || table >= DWG_TABLE_COUNT) return DwgError(reader, DWG_ERR_TABLE_INDEX);
  // Tells only whether the bit is set. An empty table other than VIEWPORT stays DWG_NOT_LOADED
  // even after a successful DwgReadTable.
  return (file->loaded & DwgTableBit(table)) ? DWG_LOADED : DWG_NOT_LOADED;
}

int32_t DwgMarkTableLoaded(DwgReader *reader, int16_t handle, int32_t table) {
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file || table < 0 || table >= DWG_TABLE_COUNT) return DWG_FAIL;
  // Changes the bit alone; no records are read or allocated. Failures here return DWG_FAIL without
  // going through DwgError.
  file->loaded |= DwgTableBit(table);
  return DWG_OK;
}

int32_t DwgClearTableLoaded(DwgReader *reader, int16_t handle, int32_t table) {
  if (!reader) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  if (table < 0 || table >= DWG_TABLE_COUNT) return DwgError(reader, DWG_ERR_TABLE_INDEX);
  // The record array stays allocated; DwgFreeTable is the call that releases it.
  file->loaded &= ~DwgTableBit(table);
  return DWG_OK;
}

int32_t DwgTableCount(DwgReader *reader, int16_t handle, int32_t table) {
  if (!reader) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  if (table < 0 || table >= DWG_TABLE_COUNT) return DwgError(reader, DWG_ERR_TABLE_INDEX);
  // This is the count from the file header, not the number of records in memory. A drawing with no
  // viewports still reports its original count after DwgReadTable has made the *ACTIVE record.
  return file->tables[table].count;
}

int32_t DwgAllocTable(DwgFile *file, int32_t table) {
  if (table < 0 || table >= DWG_TABLE_COUNT) return DwgError(file->reader, DWG_ERR_TABLE_INDEX);
  // At least one record is allocated, which gives the made *ACTIVE viewport its place when the
  // header count is 0.
  const int32_t count = file->tables[table].count > 1 ? file->tables[table].count : 1;
  void *records = DwgCalloc((size_t)count, (size_t)DwgTableRecordSize(table));
  if (!records) return DwgError(file->reader, DWG_ERR_MEMORY);
  // Replaces the pointer without releasing an older array, so DwgFreeTable has to run first, as it
  // does in DwgReadTable.
  file->records[table] = records;
  return DWG_OK;
}

int32_t DwgFreeTable(DwgFile *file, int32_t table) {
  if (table < 0 || table >= DWG_TABLE_COUNT) return DwgError(file->reader, DWG_ERR_TABLE_INDEX);
  // The array goes whether or not the bit was set: a read that failed half
  // way leaves an array without its bit.
  free(file->records[table]);
  // With the pointer cleared a second call is harmless, because free does nothing with null.
  file->records[table] = nullptr;
  file->loaded &= ~DwgTableBit(table);
  return DWG_OK;
}

void DwgFreeTables(DwgFile *file) {
  for (int32_t t = 0; t < DWG_TABLE_COUNT; t++) DwgFreeTable(file, t);
}

// Expects the cursor to be set to the bytes of this one record and the array to be allocated. The
// index is not checked and must be below the count given to DwgAllocTable.
int32_t DwgParseTableRecord(DwgFile *file, int32_t table, int32_t index) {
  DwgTableReader reader = DwgTableReaderFor(table);
  if (!reader || !file->records[table]) return DWG_FAIL;
  uint8_t *record = static_cast<uint8_t *>(file->records[table]) +
                    (size_t)index * (size_t)DwgTableRecordSize(table);
  const int32_t rc = reader(file, record);
  if (rc != 0) return rc;
  // The readers do not test each value they take, so a record too short for its layout is caught
  // here, once, after the whole record.
  if (file->cursor_fault) return DwgError(file->reader, DWG_ERR_READ);
  // The index is not part of the file data; it is the record's position in the table, added after
  // the reader has run.
  if (table == DWG_TABLE_BLOCK) reinterpret_cast<DwgBlockRecord *>(record)->index = index;
  return DWG_OK;
}

// vp_word2 is a quotient of file doubles; one that is not finite or does
// not fit 16 bits gives 0.
static int16_t DwgZoomWord(double numerator, double denominator) {
  const double q = numerator / denominator;
  // Testing before the cast matters, as converting a double that does not fit is undefined in C++.
  // The cast drops the fraction, so -32768.5 still passes and gives -32768, and 32767.9 gives
  // 32767. A zero denominator leads to infinity or NaN and so to 0.
  if (!isfinite(q) || q <= -32769.0 || q >= 32768.0) return 0;
  return (int16_t)q;
}

// The one viewport of a drawing whose VIEWPORT table has no records.
static void DwgMakeActiveViewport(DwgFile *file, DwgViewportRecord *r) {
  // Members not set below remain zero, among them lower_left and vp_word5 to vp_word7.
  memset(r, 0, sizeof *r);
  r->flags = 0x40;
  strcpy(r->name, "*ACTIVE");
  r->record_word = 0xFFFF;
  // With lower_left left at zero this makes the viewport the unit square from (0,0) to (1,1).
  r->upper_right[0] = r->upper_right[1] = 1.0;
  for (int i = 0; i < 3; i++) {
    r->vp_vector1[i] = DwgHeaderDouble(file, 0x443 + 8 * i);
    r->vp_vector2[i] = DwgHeaderDouble(file, 0x239 + 8 * i);
    r->vp_center[i] = DwgHeaderDouble(file, 0x0C8 + 8 * i);
  }
  // The four doubles starting at 0x45B do not go to the members in number order: the first is
  // vp_value3, then come vp_value1, vp_value4 and vp_value5.
  r->vp_value1 = DwgHeaderDouble(file, 0x463);
  r->vp_height = DwgHeaderDouble(file, 0x0E0);
  r->vp_value2 = 1.5;
  r->vp_value3 = DwgHeaderDouble(file, 0x45B);
  r->vp_value4 = DwgHeaderDouble(file, 0x46B);
  r->vp_value5 = DwgHeaderDouble(file, 0x473);
  r->vp_word1 = DwgHeaderShort(file, 0x47B);
  // The span between the second and fourth doubles of the field at 0x0A8, divided by the value
  // that also becomes vp_height. With 12, 0 and 3 the word is 4; a height of zero gives 0.
  r->vp_word2 = DwgZoomWord(DwgHeaderDouble(file, 0x0C0) - DwgHeaderDouble(file, 0x0B0),
                            DwgHeaderDouble(file, 0x0E0));
  // An offset may point inside a header field: 0x341 is two bytes into the one at 0x33F, and 0x50E
  // four bytes into the one at 0x50A.
  r->vp_word3 = DwgHeaderShort(file, 0x341);
  r->vp_word4 = DwgHeaderShort(file, 0x50E);
  r->vp_word8 = DwgHeaderShort(file, 0x114);
  r->vp_value6 = DwgHeaderDouble(file, 0x10A);
  r->vp_pair1[0] = DwgHeaderDouble(file, 0x0FA);
  r->vp_pair1[1] = DwgHeaderDouble(file, 0x102);
  r->vp_pair2[0] = DwgHeaderDouble(file, 0x0EA);
  r->vp_pair2[1] = DwgHeaderDouble(file, 0x0F2);
  r->vp_pair3[0] = DwgHeaderDouble(file, 0x118);
  r->vp_pair3[1] = DwgHeaderDouble(file, 0x120);
}

// Loads one table in a single pass: check the header values, seek, replace the array, then read
// and parse record by record. DwgReadHeader must have succeeded first, as count, size and address
// come from it.
int32_t DwgReadTable(DwgReader *reader, int16_t handle, int32_t table) {
  if (!reader) return DWG_FAIL;
  if (table < 0 || table >= DWG_TABLE_COUNT) return DwgError(reader, DWG_ERR_TABLE_INDEX);
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  if (reader->last_error != 0) return DwgError(reader, reader->last_error);
  if (!(file->loaded & DWG_HEADER_LOADED_BIT)) return DwgError(reader, DWG_ERR_NOT_READ);
  if (!file->table_stream) return DwgError(reader, DWG_ERR_STREAM);
  const DwgTableHeader *h = &file->tables[table];
  // An empty table counts as success but gets neither an array nor its loaded bit. Only VIEWPORT
  // goes on, to receive its one made record.
  if (h->count < 1) {
    if (table != DWG_TABLE_VIEWPORT) return DWG_OK;
    DwgFreeTable(file, table);
    if (DwgAllocTable(file, table) != 0) return reader->error_callback ? reader->error_callback(reader, reader->last_error) : DWG_FAIL;
    DwgMakeActiveViewport(file, static_cast<DwgViewportRecord *>(file->records[table]));
    file->loaded |= DwgTableBit(table);
    return DWG_OK;
  }
  // The records must fit the buffer and the file before anything is made.
  const int64_t span = (int64_t)h->count * h->record_size;
  // The lower limit also turns away negative sizes, and the upper one keeps each fread within
  // work_buffer. A failure here leaves the records of an earlier read in place.
  if (h->record_size < DWG_RECORD_HEAD_SIZE || h->record_size > DWG_WORK_BUFFER_SIZE ||
      h->address < 0 || (int64_t)h->address + span > file->file_size)
    return DwgError(reader, DWG_ERR_READ);
  if (DwgSeek(file->table_stream, h->address) != 0) return DwgError(reader, DWG_ERR_STREAM);
  // The old array goes only after the checks and the seek have succeeded.
  DwgFreeTable(file, table);
  if (DwgAllocTable(file, table) != 0)
    return reader->error_callback ? reader->error_callback(reader, reader->last_error) : DWG_FAIL;
  for (int32_t i = 0; i < h->count; i++) {
    // Takes the full file record each time, so the stream reaches the next record even if the
    // reader uses fewer bytes than record_size.
    if (fread(reader->work_buffer, 1, (size_t)h->record_size, file->table_stream) !=
        (size_t)h->record_size)
      return DwgError(reader, DWG_ERR_READ);
    // The cursor gets the length of this record, not of the buffer, since the rest of the buffer
    // may hold bytes of other data.
    DwgSetCursor(file, reader->work_buffer, h->record_size);
    const int32_t rc = DwgParseTableRecord(file, table, i);
    if (rc != 0) return rc;
  }
  // Set after the last record only; a return from inside the loop leaves the array without its
  // bit, and DwgFreeTable releases it later.
  file->loaded |= DwgTableBit(table);
  return DWG_OK;
}

// ------------------------------------------------------------------ CRC

void DwgInitCrcTable(uint16_t *table) {
  // The table must have room for 256 values. Each entry is the effect of one byte on a zero CRC,
  // worked out from the low bit upwards with the reflected polynomial 0xA001; table[1] comes out
  // as 0xC0C1.
  for (uint32_t b = 0; b < 256; b++) {
    uint16_t crc = 0;
    uint32_t data = b;
    for (int bit = 0; bit < 8; bit++) {
      // Compares the low bits of CRC and data before either is shifted; taking this after the
      // shift would use the wrong bit.
      const bool mix = ((crc ^ data) & 1) != 0;
      crc >>= 1;
      if (mix) crc ^= 0xA001;
      data >>= 1;
    }
    table[b] = crc;
  }
}

uint16_t DwgCrc16(const uint8_t *bytes, int32_t count, uint32_t seed, const uint16_t *table) {
  // Only the low 16 bits of the seed count, and zero there selects 0xC0C1, so 0x10000 acts like 0.
  // A result can be passed on as the seed for the next block unless it is 0, which would be
  // replaced. With count 0 the starting value comes back unchanged.
  uint32_t crc = (seed & 0xFFFF) ? (seed & 0xFFFF) : 0xC0C1;
  // The low byte picks the entry and the high byte moves down. From 0xC0C1 with byte 0xC0 the
  // index is 0xC0 ^ 0xC1 = 1, and 0xC0C1 ^ 0x00C0 gives 0xC001.
  for (int32_t i = 0; i < count; i++) crc = table[(bytes[i] ^ crc) & 0xFF] ^ ((crc >> 8) & 0xFFFF);
  return (uint16_t)crc;
}
