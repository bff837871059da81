// dwg_test_writer.h: a test-only writer of drawing files (AC1006 and
// AC1009), written from the byte layouts on its own: it shares nothing with
// the reader but the public records it takes its values from.
#ifndef ZT_TESTS_DWG_TEST_WRITER_H
#define ZT_TESTS_DWG_TEST_WRITER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "dwg/dwg.h"

namespace dwgtw {

using Bytes = std::vector<uint8_t>;

// Little-endian emitters.
struct Out {
  Bytes b;
  void u8(int v) { b.push_back((uint8_t)v); }
  void i16(int v);
  void i32(int32_t v);
  void dbl(double v);
  void text(const char *s, int n);  // n bytes, zero-padded
  void counted(const char *s);      // i16 length and the characters
  void xy(const double *p) { dbl(p[0]), dbl(p[1]); }
  void xyz(const double *p) { dbl(p[0]), dbl(p[1]), dbl(p[2]); }
  void raw(const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
};

// The CRC-16 of the record check value, bit by bit (reflected 0xA001),
// started from 0xC0C1.
uint16_t Crc16(const uint8_t *bytes, size_t n);

// One entity record to write: values from `e` (type in e.type), the
// presence of the optional fields from flags, options and extra_flags.
struct EntityIn {
  DwgEntity e = {};
  uint8_t flags = 0;
  uint16_t options = 0;
  uint8_t extra_flags = 0;
  bool erased = false;
  Bytes xdata;             // written when extra_flags has 0x02
  int xdata_length = -99;  // the length word written; -99: xdata.size()
  int handle_count = -1;   // the count byte written; -1: e.handle_length
  Bytes padding;           // bytes after the last field, before the CRC
  int length = -1;         // the length word written; -1: the real length
};

// The record bytes, ending with the check value.  in_block: inside a block
// definition (AC1006 files carry no handles there).
Bytes EncodeEntity(const EntityIn &in, int version, bool in_block);

// The bytes of a table record from its decoded form (public records).
Bytes EncodeTableRecord(int table, const void *record, int version);

struct DrawingIn {
  int version = 3;  // 2 AC1006, 3 AC1009
  const char *version_text = nullptr;  // overrides the version string
  int16_t header_size = 0x6BF;
  // Header variables at their offsets of the full AC1009 layout; the
  // writer puts the present ones in file order.  Table headers and section
  // addresses are filled in by the writer.
  uint8_t vars[DWG_HEADER_FULL_SIZE] = {};
  std::vector<Bytes> tables[DWG_TABLE_COUNT];  // encoded records
  int record_size[DWG_TABLE_COUNT] = {};       // 0: the longest record
  Bytes entities;                              // encoded entity records
  Bytes blocks;                                // the block section
};

struct Layout {
  int32_t entities_start = 0, entities_end = 0, blocks_start = 0, blocks_end = 0;
  int32_t table_address[DWG_TABLE_COUNT] = {};
  int32_t table_header_at[DWG_TABLE_COUNT] = {};  // file offset, -1 absent
  int32_t header_end = 0;
};

// The file, laid out header | tables | entities | blocks.
Bytes BuildDrawing(const DrawingIn &in, Layout *layout = nullptr);

// Writes bytes to path; true when written whole.
bool WriteFile(const std::string &path, const Bytes &bytes);

// Convenience: an entity of a type with the given record flags and options.
EntityIn Entity(int type, uint8_t flags = 0, uint16_t options = 0);

// A block record for the BLOCK table.
DwgBlockRecord BlockRecord(const char *name, int32_t offset, uint16_t flags = 0);
DwgLayerRecord LayerRecord(const char *name, int16_t color, uint16_t flags = 0);
DwgStyleRecord StyleRecord(const char *name, const char *font, uint8_t generation = 0);

// A compiled shape font: (number, definition bytes) in index order.
struct FontShape {
  int number;
  Bytes bytes;
};
Bytes BuildShapeFont(const char *version, int first, int last, const std::vector<FontShape> &shapes);

}  // namespace dwgtw

#endif
