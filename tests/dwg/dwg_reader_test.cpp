// The reader's header, tables, lifecycle and record loops: the presence
// rules of the header against the test writer, table round trips, the made
// *ACTIVE viewport, the check value, and the reading protocol's results.
#include <gtest/gtest.h>

#include <string.h>

#include "dwg_test_util.h"

using dwgtest::Opened;
using dwgtw::Bytes;
using dwgtw::DrawingIn;
using dwgtw::EntityIn;

namespace {

// Encodes the entities one after another in list order with no gaps, which is the form DrawingIn
// takes for its entity and block sections. One in_block value holds for the whole run, so records
// for the two sections need separate calls.
Bytes Records(std::initializer_list<EntityIn> ins, int version = 3, bool in_block = false) {
  Bytes out;
  for (const EntityIn &in : ins) {
    const Bytes r = dwgtw::EncodeEntity(in, version, in_block);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Sets only x and y; z and every other field stay as dwgtw::Entity made them.
EntityIn Line(double x0, double y0, double x1, double y1) {
  EntityIn in = dwgtw::Entity(DWG_LINE);
  in.e.u.line.start[0] = x0, in.e.u.line.start[1] = y0;
  in.e.u.line.end[0] = x1, in.e.u.line.end[1] = y1;
  return in;
}

// A small deterministic byte source.
struct Lcg {
  // The state is 32 bits and wraps modulo 2^32. next() advances it first and then returns its top
  // byte, so equal seeds give equal byte runs and a failing case can be repeated.
  uint32_t s;
  uint8_t next() { return (uint8_t)((s = s * 1664525u + 1013904223u) >> 24); }
};

}  // namespace

// Fixes the table by two entries and DwgCrc16 by two known inputs. With 0 as third argument
// DwgCrc16 gives 0x7E6C for the digits, while the plain table loop started from 0 gives 0xBB3D, so
// one cannot stand in for the other.
TEST(DwgCrc, TableAndCheckValues) {
  uint16_t table[256];
  DwgInitCrcTable(table);
  EXPECT_EQ(table[1], 0xC0C1);
  EXPECT_EQ(table[255], 0x4040);
  const uint8_t *abc = reinterpret_cast<const uint8_t *>("abc");
  const uint8_t *digits = reinterpret_cast<const uint8_t *>("123456789");
  EXPECT_EQ(DwgCrc16(abc, 3, 0, table), 0x6B39);
  EXPECT_EQ(DwgCrc16(digits, 9, 0, table), 0x7E6C);
  // The table is CRC-16/ARC's: started from 0 its check value is 0xBB3D.
  uint16_t crc = 0;
  // The low byte of the running value, xored with the data byte, picks the table entry, and the
  // rest moves down by eight bits. This is the reflected form of the CRC, which the table must be
  // built for.
  for (int i = 0; i < 9; i++) crc = (uint16_t)(table[(digits[i] ^ crc) & 0xFF] ^ (crc >> 8));
  EXPECT_EQ(crc, 0xBB3D);
  // The writer's bitwise CRC agrees with the table over a whole record.
  const Bytes r = dwgtw::EncodeEntity(Line(0, 0, 1, 1), 3, false);
  // A record ends in its own check value, low byte first. The CRC therefore runs over size - 2
  // bytes; including the stored two would change the result.
  const uint16_t stored = (uint16_t)(r[r.size() - 2] | (r[r.size() - 1] << 8));
  EXPECT_EQ(DwgCrc16(r.data(), (int32_t)r.size() - 2, 0, table), stored);
}

// Each text has the six characters of a real version mark. The lower-case "ac1009" shows that the
// comparison minds case, and the control characters that unprintable bytes are refused in the same
// way.
TEST(DwgHeader, VersionsOtherThanR10AndR12AreRefused) {
  for (const char *version : {"AC1004", "AC1012", "ac1009", "\x01\x02\x03\x04\x05\x06"}) {
    SCOPED_TRACE(version);
    DrawingIn d;
    d.version_text = version;
    Opened o;
    ASSERT_TRUE(o.Open("version.dwg", dwgtw::BuildDrawing(d)));
    EXPECT_EQ(DwgReadHeader(o.reader, o.handle), DWG_ERR_VERSION);
    EXPECT_EQ(o.reader->last_error, DWG_ERR_VERSION);
    // last_error stays set until the caller clears it, and DwgHeaderLoaded answers with it while
    // it is set. Without this line the next check would see DWG_ERR_VERSION instead of
    // DWG_NOT_LOADED.
    o.reader->last_error = 0;
    EXPECT_EQ(DwgHeaderLoaded(o.reader, o.handle), DWG_NOT_LOADED);
  }
}

// Every header variable the writer puts at a header size comes back at its
// place of the full layout; absent ones stay 0, table headers are decoded.
TEST(DwgHeader, PresenceRulesFollowTheHeaderSize) {
  // Table headers in the full layout (decoded, not compared as bytes).
  const int kTableHeaders[] = {0x2C, 0x36, 0x40, 0x4A, 0x54, 0x3EF, 0x500, 0x512, 0x522, 0x69F};
  // The sizes sit on both sides of each limit: 80 and 81, 159 and 160, 204 and 205, then the full
  // size. A comparison off by one in the reader fails at one of these pairs.
  for (int version : {2, 3})
    for (int header_size : {80, 81, 159, 160, 204, 205, (int)DWG_HEADER_FULL_SIZE}) {
      SCOPED_TRACE("version " + std::to_string(version) + " header_size " + std::to_string(header_size));
      DrawingIn d;
      d.version = version;
      d.header_size = (int16_t)header_size;
      // The seed differs for each pair of size and version, for example 80 * 7 + 2 = 562 for
      // version 2 at size 80, so bytes from one case cannot pass for those of another.
      Lcg lcg{(uint32_t)header_size * 7u + (uint32_t)version};
      for (uint8_t &b : d.vars) b = lcg.next();
      // One layer record gives one table a count other than 0, so the count check at the end of
      // the loop tells a decoded table header from one left at zero.
      d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(
          DWG_TABLE_LAYER, &static_cast<const DwgLayerRecord &>(dwgtw::LayerRecord("0", 7)), version));
      dwgtw::Layout layout;
      const Bytes file = dwgtw::BuildDrawing(d, &layout);
      Opened o;
      ASSERT_TRUE(o.Open("presence.dwg", file));
      ASSERT_EQ(DwgReadHeader(o.reader, o.handle), 0);
      const DwgFile *f = o.file();
      EXPECT_EQ(f->header_size, header_size);
      EXPECT_EQ(f->version, version);
      // The 14 bytes behind the six-character version text are kept raw, so they are compared with
      // the file itself and not with d.vars.
      EXPECT_EQ(memcmp(f->header_bytes, file.data() + 6, 14), 0);
      EXPECT_EQ(f->entities_start, layout.entities_start);
      EXPECT_EQ(f->entities_end, layout.entities_end);
      EXPECT_EQ(f->blocks_start, layout.blocks_start);
      const bool above80 = header_size > 80, above159 = header_size > 159, above204 = header_size > 204;
      // Walks the full layout byte by byte and passes over the ten bytes of each table header, for
      // example 0x2C to 0x35. The reader decodes those into tables[], which is checked separately
      // below.
      for (int at = 0x2C; at < DWG_HEADER_FULL_SIZE; at++) {
        bool table = false;
        for (int t : kTableHeaders) table = table || (at >= t && at < t + 10);
        if (table) continue;
        // Three two-byte variables depend on the header size: the one at 0x3ED needs more than 80,
        // the one at 0x51C more than 159 and the one at 0x6BB more than 204. At size 160 only the
        // last is absent and must read as 0.
        const bool present = !((at >= 0x3ED && at < 0x3EF && !above80) ||
                               (at >= 0x51C && at < 0x51E && !above159) ||
                               (at >= 0x6BB && at < 0x6BD && !above204));
        // header_vars is indexed by the place in the full layout, whatever the position in the
        // file was. An absent variable therefore leaves a zero gap and does not pull the later
        // ones forward.
        ASSERT_EQ(f->header_vars[at], present ? d.vars[at] : 0) << "offset " << at;
      }
      for (int t = 0; t < DWG_TABLE_COUNT; t++) {
        // A negative position means that the writer put no header for this table in the file, so
        // there is no address or count to compare.
        if (layout.table_header_at[t] < 0) continue;
        EXPECT_EQ(f->tables[t].address, layout.table_address[t]) << "table " << t;
        EXPECT_EQ(f->tables[t].count, t == DWG_TABLE_LAYER ? 1 : 0);
      }
    }
}

// Here a place in the file and a place in the full layout differ: the variable of layout offset
// 0x51C lies at 0x51E in the file. A reader that skipped ten bytes instead of twelve would take
// both it and the DIMSTYLE header from the wrong place.
TEST(DwgHeader, Ac1006WithHeaderSize160SkipsTwelveBytesBeforeTheDimstyleHeader) {
  DrawingIn d;
  d.version = 2;
  d.header_size = 160;
  // Low byte first, so the two bytes read back as 0x1234.
  d.vars[0x51C] = 0x34, d.vars[0x51D] = 0x12;
  DwgDimStyleRecord dim;
  memset(&dim, 0, sizeof dim);
  strcpy(dim.name, "STANDARD");
  d.tables[DWG_TABLE_DIMSTYLE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_DIMSTYLE, &dim, 2));
  dwgtw::Layout layout;
  const Bytes file = dwgtw::BuildDrawing(d, &layout);
  ASSERT_EQ(layout.table_header_at[DWG_TABLE_DIMSTYLE], 0x524);
  // The i16 after the skipped bytes lies at 0x51E in the file.
  EXPECT_EQ(file[0x51E], 0x34);
  EXPECT_EQ(file[0x51F], 0x12);
  Opened o;
  ASSERT_TRUE(o.Open("ac1006.dwg", file));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  // Asked for by its layout offset 0x51C, not by the 0x51E where the file holds it.
  EXPECT_EQ(DwgHeaderShort(o.file(), 0x51C), 0x1234);
  EXPECT_EQ(o.file()->tables[DWG_TABLE_DIMSTYLE].count, 1);
  char name[32];
  ASSERT_EQ(DwgGetDimStyle(o.reader, o.handle, 0, name), 0);
  EXPECT_STREQ(name, "STANDARD");
}

// The cuts fall inside the version text, just behind the first 20 bytes, at the first table
// header, in the middle of the variables and one byte before the end. All give the read error;
// even the cut version text is not reported as a wrong version.
TEST(DwgHeader, ShortHeaderIsARecordFailure) {
  DrawingIn d;
  dwgtw::Layout layout;
  const Bytes full = dwgtw::BuildDrawing(d, &layout);
  for (size_t cut : {(size_t)3, (size_t)20, (size_t)0x2C, (size_t)0x300, (size_t)layout.header_end - 1}) {
    SCOPED_TRACE(cut);
    Opened o;
    ASSERT_TRUE(o.Open("short.dwg", Bytes(full.begin(), full.begin() + (long)cut)));
    EXPECT_EQ(DwgReadHeader(o.reader, o.handle), DWG_ERR_READ);
    o.reader->last_error = 0;
    EXPECT_EQ(DwgHeaderLoaded(o.reader, o.handle), DWG_NOT_LOADED);
  }
}

namespace {

// One record per table with distinct values, as the reader decodes them.
struct TableSet {
  DwgAppIdRecord appid;
  DwgBlockRecord block;
  DwgDimStyleRecord dim;
  DwgLayerRecord layer;
  DwgLtypeRecord ltype;
  DwgStyleRecord style;
  DwgUcsRecord ucs;
  DwgViewRecord view;
  DwgViewportRecord vport;
  DwgViewportEntRecord vpent;
  // Turns a table number into its record, so the order of the array must follow the DWG_TABLE_
  // numbers. The pointer leads into this object and is good only as long as the object lives.
  const void *record(int t) const {
    const void *all[DWG_TABLE_COUNT] = {&appid, &block, &dim, &layer, &ltype, &style, &ucs, &view, &vport, &vpent};
    return all[t];
  }
};

// v is shared by all calls through the reference, so no two doubles in the set are equal and
// swapped fields show up. Steps of 0.5 are exact in binary, which the byte comparison needs.
// Starting from 10, dim_values gets 10.5 to 17.5.
void FillDoubles(double *p, int n, double &v) {
  for (int i = 0; i < n; i++) p[i] = (v += 0.5);
}

TableSet MakeTables(int version) {
  TableSet s;
  // The records are later compared with memcmp, so fields that are not set and the bytes behind
  // the end of each string must be zero on this side too.
  memset(&s, 0, sizeof s);
  double v = 10.0;
  for (int t = 0; t < DWG_TABLE_COUNT; t++) {
    // Every record type begins with the same head, so one loop can set flags, name and word for
    // all ten. Casting const away is allowed because s itself is not const.
    DwgTableRecordHead *h = static_cast<DwgTableRecordHead *>(const_cast<void *>(s.record(t)));
    h->flags = (uint16_t)(0x40 + t);
    snprintf(h->name, sizeof h->name, "Record%d", t);
    // The word is expected only for version 3. For version 2 the expected record must hold 0 here,
    // or the comparison after the round trip would fail.
    h->record_word = version == 3 ? (uint16_t)(0x100 + t) : 0;
  }
  // A small offset without high bits, because the reader drops the top bits of block offsets and a
  // larger value might not come back unchanged.
  s.block.block_offset = 0x22;
  FillDoubles(s.dim.dim_values, 15, v);
  // The record holds these as 16-bit values; 1 to 14 are small enough to survive storage in a
  // single byte.
  for (int i = 0; i < 14; i++) s.dim.dim_bytes[i] = (uint16_t)(i + 1);
  strcpy(s.dim.dim_text1, "text one");
  // This text has 16 characters and dim_name3 below has 33, so a reader that cuts long strings
  // short fails the comparison.
  strcpy(s.dim.dim_text2, "sixteen chars!!!");
  strcpy(s.dim.dim_name1, "n1"), strcpy(s.dim.dim_name2, "n2"), strcpy(s.dim.dim_name3, "thirty-three characters exactly!!");
  s.dim.dim_words[0] = -3, s.dim.dim_words[1] = 4, s.dim.dim_words[2] = 5;
  FillDoubles(s.dim.dim_values2, 2, v);
  // Negative values, here and in dim_words above, show that the sign survives the round trip.
  s.layer.color = -5, s.layer.linetype = 2;
  strcpy(s.ltype.description, "__ . __ . __");
  // The count has to match the three dashes filled below; the remaining dashes stay 0 from the
  // memset.
  s.ltype.alignment = 'A', s.ltype.dash_count = 3;
  s.ltype.pattern_length = 1.75;
  FillDoubles(s.ltype.dashes, 3, v);
  // Generation 0x04 leaves both font names alone. With 0x01 or 0x80 the reader would empty one or
  // both of them, and the record would no longer equal this one.
  s.style.height = 2.5, s.style.width_factor = 0.75, s.style.oblique = 0.25, s.style.generation = 0x04;
  s.style.last_height = 3.0;
  strcpy(s.style.font_file, "txt"), strcpy(s.style.bigfont_file, "big.shx");
  FillDoubles(s.ucs.origin, 3, v), FillDoubles(s.ucs.x_axis, 3, v), FillDoubles(s.ucs.y_axis, 3, v);
  s.view.view_height = 1.5, s.view.view_width = 2.5;
  FillDoubles(s.view.view_center, 2, v), FillDoubles(s.view.view_vector1, 3, v), FillDoubles(s.view.view_vector2, 3, v);
  s.view.view_value1 = 1, s.view.view_value2 = 2, s.view.view_value3 = 3, s.view.view_value4 = 4;
  s.view.view_mode = 9, s.view.view_word = -9;
  DwgViewportRecord &p = s.vport;
  FillDoubles(p.lower_left, 2, v), FillDoubles(p.upper_right, 2, v), FillDoubles(p.vp_vector1, 3, v);
  FillDoubles(p.vp_vector2, 3, v), FillDoubles(p.vp_center, 2, v);
  p.vp_value1 = 11, p.vp_height = 12, p.vp_value2 = 13, p.vp_value3 = 14, p.vp_value4 = 15, p.vp_value5 = 16;
  p.vp_value6 = 17;
  p.vp_word1 = 1, p.vp_word2 = 2, p.vp_word3 = 3, p.vp_word4 = 4, p.vp_word5 = 5, p.vp_word6 = 6, p.vp_word7 = 7;
  p.vp_word8 = 8;
  FillDoubles(p.vp_pair1, 2, v), FillDoubles(p.vp_pair2, 2, v), FillDoubles(p.vp_pair3, 2, v);
  return s;
}

}  // namespace

// Writes one record for each table, reads the drawing back and compares the decoded structs byte
// for byte, then uses the same drawing for lookups by index and by name.
TEST(DwgTables, EveryTableRoundTripsInBothReleases) {
  for (int version : {2, 3}) {
    SCOPED_TRACE(version);
    TableSet s = MakeTables(version);
    DrawingIn d;
    d.version = version;
    for (int t = 0; t < DWG_TABLE_COUNT; t++) d.tables[t].push_back(dwgtw::EncodeTableRecord(t, s.record(t), version));
    // Two layers so that index checks have a last one.
    DwgLayerRecord walls = dwgtw::LayerRecord("walls", 3);
    d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &walls, version));
    Opened o;
    ASSERT_TRUE(o.Open("tables.dwg", dwgtw::BuildDrawing(d)));
    ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
    const DwgFile *f = o.file();
    // The reader numbers the block records by their position in the table, so the first one is
    // expected to carry 0.
    s.block.index = 0;
    // An AC1006 header has no APPID table header.
    if (version == 2) {
      EXPECT_EQ(DwgTableLoaded(o.reader, o.handle, DWG_TABLE_APPID), DWG_NOT_LOADED);
    }
    // APPID is table 0, so version 2 starts from table 1. Only the first record of each table is
    // compared, over the size the reader itself gives for that record type.
    for (int t = version == 2 ? 1 : 0; t <= DWG_TABLE_VIEWPORT; t++) {
      SCOPED_TRACE(t);
      ASSERT_EQ(DwgTableLoaded(o.reader, o.handle, t), DWG_LOADED);
      EXPECT_EQ(memcmp(f->records[t], s.record(t), (size_t)DwgTableRecordSize(t)), 0);
    }
    // The VIEWPORTENT table is never read.
    EXPECT_EQ(DwgTableLoaded(o.reader, o.handle, DWG_TABLE_VIEWPORTENT), DWG_NOT_LOADED);
    char name[32];
    // With two layers the valid indices are 0 and 1, so 2 is the first one past the end. The
    // lookups that follow succeed without last_error being cleared in between.
    EXPECT_EQ(DwgGetLayer(o.reader, o.handle, 2, name), DWG_ERR_TABLE_INDEX);
    EXPECT_EQ(DwgGetLayer(o.reader, o.handle, -1, name), DWG_ERR_TABLE_INDEX);
    ASSERT_EQ(DwgGetLayer(o.reader, o.handle, 1, name), 0);
    EXPECT_STREQ(name, "walls");
    int16_t index = -1;
    // Names are found without regard to case: "WALLS" matches the stored "walls".
    ASSERT_EQ(DwgFindLayer(o.reader, o.handle, "WALLS", &index), 0);
    EXPECT_EQ(index, 1);
    index = -7;
    // A miss returns DWG_FAIL and leaves the caller's index untouched, which the odd start value
    // -7 makes visible.
    EXPECT_EQ(DwgFindLayer(o.reader, o.handle, "roof", &index), DWG_FAIL);
    EXPECT_EQ(index, -7);
    char font[64];
    ASSERT_EQ(DwgGetStyleFontFile(o.reader, o.handle, 0, font), 0);
    EXPECT_STREQ(font, "txt");
    ASSERT_EQ(DwgGetStyleBigFontFile(o.reader, o.handle, 0, font), 0);
    EXPECT_STREQ(font, "big.shx");
    // The name of a table does not depend on its being loaded, while the name of a record in it
    // does. Tables run from 0 to 9, so 10 is the first invalid number.
    ASSERT_EQ(DwgGetTableName(o.reader, o.handle, DWG_TABLE_VIEWPORTENT, name), 0);
    EXPECT_STREQ(name, "VIEWPORTENT");
    EXPECT_EQ(DwgGetTableName(o.reader, o.handle, 10, name), DWG_ERR_TABLE_INDEX);
    EXPECT_EQ(DwgGetRecordName(o.reader, o.handle, DWG_TABLE_VIEWPORTENT, 0, name), DWG_ERR_TABLE_NOT_LOADED);
    EXPECT_EQ(DwgGetLayer(o.reader, (int16_t)(o.handle + 1), 0, name), DWG_ERR_HANDLE);
  }
}

// All four styles go into one drawing in the order of the cases, so record i is checked against
// cases[i]. Bit 0x01 empties only the big font, 0x80 empties both, and 0x04 changes neither.
TEST(DwgTables, StyleGenerationEmptiesTheFontFiles) {
  struct Case {
    uint8_t generation;
    const char *font, *bigfont;
  } cases[] = {{0x00, "romans", "big"}, {0x01, "romans", ""}, {0x80, "", ""}, {0x04, "romans", "big"}};
  DrawingIn d;
  for (const Case &c : cases) {
    DwgStyleRecord s = dwgtw::StyleRecord("S", "romans", c.generation);
    strcpy(s.bigfont_file, "big");
    d.tables[DWG_TABLE_STYLE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_STYLE, &s, 3));
  }
  Opened o;
  ASSERT_TRUE(o.Open("styles.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  // The bound must equal the number of cases above.
  for (int i = 0; i < 4; i++) {
    char font[64], big[64];
    ASSERT_EQ(DwgGetStyleFontFile(o.reader, o.handle, i, font), 0);
    ASSERT_EQ(DwgGetStyleBigFontFile(o.reader, o.handle, i, big), 0);
    EXPECT_STREQ(font, cases[i].font) << i;
    EXPECT_STREQ(big, cases[i].bigfont) << i;
  }
}

// Each header variable gets its own value, so every field of the made record can be traced to the
// offset it came from.
TEST(DwgTables, EmptyViewportTableGetsTheActiveViewportFromTheHeader) {
  DrawingIn d;
  // Copied with memcpy because many of the offsets, such as 0x443, are odd and a double cannot be
  // stored there directly.
  auto put = [&](int at, double v) { memcpy(d.vars + at, &v, 8); };
  // Stores the low byte first, as the header holds its 16-bit values.
  auto put16 = [&](int at, int v) { d.vars[at] = (uint8_t)(v & 0xFF), d.vars[at + 1] = (uint8_t)(v >> 8); };
  put(0x443, 0.1), put(0x44B, 0.2), put(0x453, 0.3);  // vp_vector1
  put(0x239, 1.1), put(0x241, 1.2), put(0x249, 1.3);  // vp_vector2
  put(0x0C8, 5.0), put(0x0D0, 6.0), put(0x0D8, 7.0);  // vp_center
  put(0x0E0, 4.0);                                    // vp_height
  put(0x0B0, 2.0), put(0x0C0, 30.0);                  // (30 - 2) / 4 = 7
  put(0x45B, 21), put(0x463, 22), put(0x46B, 23), put(0x473, 24);
  put16(0x47B, 31), put16(0x341, 33), put16(0x50E, 34), put16(0x114, 38);
  put(0x10A, 41), put(0x0FA, 42), put(0x102, 43), put(0x0EA, 44), put(0x0F2, 45), put(0x118, 46), put(0x120, 47);
  Opened o;
  ASSERT_TRUE(o.Open("active.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  EXPECT_EQ(DwgTableLoaded(o.reader, o.handle, DWG_TABLE_VIEWPORT), DWG_LOADED);
  // Only the viewport table is given a made record; an empty layer table stays not loaded although
  // the whole read succeeds.
  EXPECT_EQ(DwgTableLoaded(o.reader, o.handle, DWG_TABLE_LAYER), DWG_NOT_LOADED);
  DwgViewportRecord *vp = nullptr;
  ASSERT_EQ(DwgFindActiveViewport(o.reader, o.handle, &vp), 0);
  EXPECT_STREQ(vp->name, "*ACTIVE");
  EXPECT_EQ(vp->flags, 0x40);
  EXPECT_EQ(vp->record_word, 0xFFFF);
  EXPECT_EQ(vp->upper_right[0], 1.0);
  EXPECT_EQ(vp->vp_vector1[2], 0.3);
  EXPECT_EQ(vp->vp_vector2[0], 1.1);
  EXPECT_EQ(vp->vp_center[2], 7.0);
  EXPECT_EQ(vp->vp_height, 4.0);
  // The four values do not follow the order of the header: 22 from 0x463 comes first, 21 from
  // 0x45B goes to vp_value3, and 23 and 24 go to vp_value4 and vp_value5.
  EXPECT_EQ(vp->vp_value1, 22);
  EXPECT_EQ(vp->vp_value2, 1.5);
  EXPECT_EQ(vp->vp_value3, 21);
  EXPECT_EQ(vp->vp_value4, 23);
  EXPECT_EQ(vp->vp_value5, 24);
  EXPECT_EQ(vp->vp_word1, 31);
  // The derived value: 30 from 0x0C0 less 2 from 0x0B0, divided by the height 4, is 7.
  EXPECT_EQ(vp->vp_word2, 7);
  EXPECT_EQ(vp->vp_word3, 33);
  EXPECT_EQ(vp->vp_word4, 34);
  EXPECT_EQ(vp->vp_word8, 38);
  EXPECT_EQ(vp->vp_value6, 41);
  // Checking the second element of each pair shows that both doubles are taken, for instance 42
  // from 0x0FA followed by 43 from 0x102.
  EXPECT_EQ(vp->vp_pair1[1], 43);
  EXPECT_EQ(vp->vp_pair2[1], 45);
  EXPECT_EQ(vp->vp_pair3[1], 47);
  char name[32];
  // The made record can be reached by index 0 like one read from the file.
  ASSERT_EQ(DwgGetRecordName(o.reader, o.handle, DWG_TABLE_VIEWPORT, 0, name), 0);
  EXPECT_STREQ(name, "*ACTIVE");
}

// The zoom word is a quotient with the height below the line. Height 0 would divide by zero, and
// 1e6 / 1e-300 is about 1e306, a finite double far outside 16 bits. Converting such a value to an
// integer is undefined in C++, so the range has to be tested before the cast.
TEST(DwgTables, ActiveViewportZoomWordOutOfRangeIsZero) {
  for (double height : {0.0, 1e-300}) {
    DrawingIn d;
    memcpy(d.vars + 0x0E0, &height, 8);
    const double top = 1e6;
    memcpy(d.vars + 0x0C0, &top, 8);
    Opened o;
    ASSERT_TRUE(o.Open("zoom.dwg", dwgtw::BuildDrawing(d)));
    ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
    DwgViewportRecord *vp = nullptr;
    ASSERT_EQ(DwgFindActiveViewport(o.reader, o.handle, &vp), 0);
    EXPECT_EQ(vp->vp_word2, 0);
  }
}

TEST(DwgTables, BlockOffsetDropsItsTopBitsAndTheBlockListSkipsSpecialBlocks) {
  DrawingIn d;
  // Of these, 0x01, 0x04, 0x10 and 0x80 keep a block out of the list; 0x00, 0x40 and 0x02 do not.
  // That leaves the records 0, 5 and 6.
  const uint16_t flags[] = {0x00, 0x01, 0x04, 0x10, 0x80, 0x40, 0x02};
  for (int i = 0; i < 7; i++) {
    // The offsets are written with their two top bits set: 0xC0000010 must come back as 0x10, and
    // the seventh, 0xC0000016, as 0x16.
    DwgBlockRecord b = dwgtw::BlockRecord(("B" + std::to_string(i)).c_str(), (int32_t)(0xC0000010u + (uint32_t)i), flags[i]);
    d.tables[DWG_TABLE_BLOCK].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_BLOCK, &b, 3));
  }
  Opened o;
  ASSERT_TRUE(o.Open("blocks.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  const DwgBlockRecord *blocks = static_cast<const DwgBlockRecord *>(o.file()->records[DWG_TABLE_BLOCK]);
  EXPECT_EQ(blocks[0].block_offset, 0x10);
  EXPECT_EQ(blocks[6].block_offset, 0x16);
  EXPECT_EQ(blocks[6].index, 6);
  // DwgListBlocks allocates the list and the caller owns it, hence the DwgFree below.
  DwgBlockListEntry *list = nullptr;
  int32_t count = -1;
  ASSERT_EQ(DwgListBlocks(o.reader, o.handle, &list, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(list[0].name, "B0");
  // An entry carries the index of its record in the block table, not its place in the list, so it
  // can be used for further calls.
  EXPECT_EQ(list[1].index, 5);
  EXPECT_EQ(list[2].index, 6);
  DwgFree(list);
  int16_t index;
  // Lookup by name does not filter as the list does: B4 has flag 0x80 and is still found.
  ASSERT_EQ(DwgFindBlock(o.reader, o.handle, "b4", &index), 0);
  EXPECT_EQ(index, 4);
  // For a table that is not loaded the general lookup answers with a plain DWG_FAIL, while the
  // layer lookup names the reason.
  EXPECT_EQ(DwgFindTableRecord(o.reader, o.handle, DWG_TABLE_LAYER, "0"), DWG_FAIL);
  EXPECT_EQ(DwgFindLayer(o.reader, o.handle, "0", &index), DWG_ERR_TABLE_NOT_LOADED);
}

// A dash count of 15 is kept and 16 or 255 is cut to 15, so the stored count never leads past
// dashes[14].
TEST(DwgTables, LinetypeKeepsFifteenDashes) {
  for (int dashes : {15, 16, 255}) {
    SCOPED_TRACE(dashes);
    DwgLtypeRecord lt;
    memset(&lt, 0, sizeof lt);
    strcpy(lt.name, "DASHED");
    lt.dash_count = (uint8_t)dashes;
    for (int i = 0; i < DWG_MAX_DASHES; i++) lt.dashes[i] = i + 0.5;
    DrawingIn d;
    d.tables[DWG_TABLE_LTYPE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LTYPE, &lt, 3));
    // An entity behind the tables shows that a dash count above the limit does not upset the rest
    // of the drawing.
    EntityIn after = Line(0, 0, 1, 1);
    d.entities = Records({after});
    Opened o;
    ASSERT_TRUE(o.Open("ltype.dwg", dwgtw::BuildDrawing(d)));
    ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
    const DwgLtypeRecord *r = static_cast<const DwgLtypeRecord *>(o.file()->records[DWG_TABLE_LTYPE]);
    EXPECT_EQ(r->dash_count, 15);
    EXPECT_EQ(r->dashes[14], 14.5);
    EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
    EXPECT_EQ(o.log.seen.size(), 1u);
  }
}

// Table record sizes and counts the file cannot hold are refused before
// anything is allocated; the reader stays usable.
TEST(DwgTables, RecordSizesAndCountsOutsideTheFileAreRefused) {
  struct Case {
    // 0 keeps the size the writer put in. The others are either too small for a record (7) or too
    // large (16897 and 0xFFFF).
    int record_size;
    // 32767 and 65535 records cannot fit in this small file and are refused, while -1 is taken as
    // an empty table and gives 0.
    int32_t count;
    // Added to the true address; 100000 either way moves the table past the end or before the
    // start of the file.
    int32_t address_shift;
    int32_t want;
  } cases[] = {{0, 1, 0, 0},           {7, 1, 0, DWG_ERR_READ},      {16897, 1, 0, DWG_ERR_READ},
               {0xFFFF, 1, 0, DWG_ERR_READ}, {0, 32767, 0, DWG_ERR_READ}, {0, 65535, 0, DWG_ERR_READ},
               {0, -1, 0, 0},          {0, 1, 100000, DWG_ERR_READ}, {0, 1, -100000, DWG_ERR_READ}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.record_size) + " " + std::to_string(c.count));
    DrawingIn d;
    DwgLayerRecord l = dwgtw::LayerRecord("L", 1);
    d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &l, 3));
    dwgtw::Layout layout;
    Bytes file = dwgtw::BuildDrawing(d, &layout);
    // A table header is ten bytes: a 16-bit record size, a 32-bit count at +2 and a 32-bit address
    // at +6, each low byte first. A count of 32767 is thus written as FF 7F 00 00.
    const int at = layout.table_header_at[DWG_TABLE_LAYER];
    if (c.record_size) file[at] = (uint8_t)(c.record_size & 0xFF), file[at + 1] = (uint8_t)(c.record_size >> 8);
    const int32_t address = layout.table_address[DWG_TABLE_LAYER] + c.address_shift;
    for (int i = 0; i < 4; i++) {
      file[at + 2 + i] = (uint8_t)(((uint32_t)c.count >> (8 * i)) & 0xFF);
      file[at + 6 + i] = (uint8_t)(((uint32_t)address >> (8 * i)) & 0xFF);
    }
    Opened o;
    ASSERT_TRUE(o.Open("tablebounds.dwg", file));
    // Reading the header only decodes the table headers. The bad size, count or address is refused
    // later, when DwgReadTable uses it.
    ASSERT_EQ(DwgReadHeader(o.reader, o.handle), 0);
    EXPECT_EQ(DwgReadTable(o.reader, o.handle, DWG_TABLE_LAYER), c.want);
    o.reader->last_error = 0;
    // A table without records reads with result 0, which shows that the refusal before it left the
    // reader in working order.
    EXPECT_EQ(DwgReadTable(o.reader, o.handle, DWG_TABLE_STYLE), 0);
  }
}

TEST(DwgFiles, OpenCloseAndHandles) {
  DrawingIn d;
  Opened o;
  ASSERT_TRUE(o.Open("files.dwg", dwgtw::BuildDrawing(d)));
  // The drawing was stored under this path, so the same file can be opened again while the first
  // handle is still open.
  const std::string path = dwgtest::TmpPath("files.dwg");
  EXPECT_EQ(o.handle, 0);
  const int32_t second = DwgOpenFile(o.reader, path.c_str());
  EXPECT_EQ(second, 1);
  EXPECT_EQ(DwgCloseFile(o.reader, (int16_t)second), 0);
  // A closed handle is as invalid as one that was never given out.
  EXPECT_EQ(DwgCloseFile(o.reader, (int16_t)second), DWG_ERR_HANDLE);
  // While last_error is set nothing opens, and nothing is stored.
  o.reader->last_error = DWG_ERR_READ;
  EXPECT_EQ(DwgOpenFile(o.reader, path.c_str()), DWG_FAIL);
  // The refused open keeps the earlier error and does not replace it with one of its own.
  EXPECT_EQ(o.reader->last_error, DWG_ERR_READ);
  EXPECT_EQ(DwgHeaderLoaded(o.reader, o.handle), DWG_ERR_READ);
  o.reader->last_error = 0;
  EXPECT_EQ(DwgOpenFile(o.reader, path.c_str()), 2);  // handles are never reused
  EXPECT_EQ(DwgOpenFile(o.reader, (path + ".missing").c_str()), DWG_ERR_OPEN);
  o.reader->last_error = 0;
  EXPECT_EQ(DwgOpenFile(nullptr, path.c_str()), DWG_FAIL);
  EXPECT_EQ(DwgGetUserData(nullptr), 0);
  // Reading before the header is read.
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_ERR_NOT_READ);
  EXPECT_EQ(DwgReadTable(o.reader, o.handle, 3), DWG_ERR_NOT_READ);
  o.reader->last_error = 0;
  EXPECT_EQ(DwgReadTable(o.reader, o.handle, 10), DWG_ERR_TABLE_INDEX);
  o.reader->last_error = 0;
  // After the stream is closed the header stays but reads fail.
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  // Closes only the stream; the handle and what was read stay until DwgCloseFile. Loaded state can
  // still be asked for, but anything that needs the file gives DWG_ERR_STREAM.
  DwgCloseStream(o.reader, o.handle);
  EXPECT_EQ(DwgHeaderLoaded(o.reader, o.handle), DWG_LOADED);
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_ERR_STREAM);
  o.reader->last_error = 0;
  EXPECT_EQ(DwgCloseFile(o.reader, o.handle), 0);
}

// A type number can be known in one respect and not in another: 18 has a name and a field reader
// but record size 0, and 10 has no field reader.
TEST(DwgFiles, EntityTypeSlots) {
  EXPECT_STREQ(DwgEntityTypeName(22), "3DFACE");
  EXPECT_STREQ(DwgEntityTypeName(18), "ENT18");
  EXPECT_EQ(DwgEntityTypeName(25), nullptr);
  EXPECT_EQ(DwgEntityTypeName(0), nullptr);
  EXPECT_EQ(DwgEntityTypeFromName("VIEWPORT"), 24);
  // Type names, unlike layer and block names, must match in case. The answer 0 for a miss is
  // unambiguous because type 0 has no name.
  EXPECT_EQ(DwgEntityTypeFromName("viewport"), 0);
  EXPECT_EQ(DwgEntityRecordSize(5), 0);
  EXPECT_EQ(DwgEntityRecordSize(18), 0);
  EXPECT_GT(DwgEntityRecordSize(1), 0);
  EXPECT_EQ(DwgFieldReaderForType(10), nullptr);
  EXPECT_NE(DwgFieldReaderForType(18), nullptr);
  EXPECT_EQ(DwgAllocEntity(6), nullptr);
  DwgEntity *e = DwgAllocEntity(DWG_TEXT);
  ASSERT_NE(e, nullptr);
  e->type = DWG_TEXT;
  ASSERT_EQ(DwgSetString(&e->u.text.text, "abc"), 0);
  // Setting a string again replaces the old text, also when the new one is longer than the first.
  ASSERT_EQ(DwgSetString(&e->u.text.text, "longer text"), 0);
  EXPECT_STREQ(e->u.text.text.text, "longer text");
  DwgFreeEntity(e);
}

// DWG_END is the normal result of a complete read of the entity section, with or without entities
// in it.
TEST(DwgRead, EmptyEntitySectionEndsAtOnce) {
  DrawingIn d;
  Opened o;
  ASSERT_TRUE(o.Open("empty.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  EXPECT_TRUE(o.log.seen.empty());
}

// A nonzero answer from the callback ends the read at once and becomes its result: the second
// entity is answered with 7, and the third is never handed on.
TEST(DwgRead, CallbackAnswerStopsTheRead) {
  DrawingIn d;
  d.entities = Records({Line(0, 0, 1, 0), Line(1, 0, 2, 0), Line(2, 0, 3, 0)});
  Opened o;
  ASSERT_TRUE(o.Open("stop.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  o.log.stop_after = 2;
  o.log.answer = 7;
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), 7);
  EXPECT_EQ(o.log.seen.size(), 2u);
  // Every read seeks afresh: a second read sees all three.
  o.log.seen.clear();
  // A negative stop_after turns the stop off, so the second read can run to the end.
  o.log.stop_after = -1;
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  EXPECT_EQ(o.log.seen.size(), 3u);
  // Records lie back to back, so the second begins exactly one encoded record length after the
  // first.
  EXPECT_EQ(o.log.seen[1].e.file_offset,
            o.log.seen[0].e.file_offset + (int32_t)dwgtw::EncodeEntity(Line(0, 0, 1, 0), 3, false).size());
}

TEST(DwgRead, TypesWithoutReaderEndTheReadAfterTheRecordsBefore) {
  for (int type : {(int)DWG_REPEAT, (int)DWG_ENDREP, (int)DWG_ENT10, (int)DWG_ENT18, 0, 25, 31, 99}) {
    SCOPED_TRACE(type);
    DrawingIn d;
    // The type in question stands between two good lines: the first must be handed on, the last
    // must not, since the read cannot go on past a type it has no way to read.
    d.entities = Records({Line(0, 0, 1, 0), dwgtw::Entity(type), Line(2, 0, 3, 0)});
    Opened o;
    ASSERT_TRUE(o.Open("repeat.dwg", dwgtw::BuildDrawing(d)));
    ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
    EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_FAIL);
    EXPECT_EQ(o.log.seen.size(), 1u);
    // The failure is reported through the result alone; last_error stays clear and the next call
    // is not blocked.
    EXPECT_EQ(o.reader->last_error, 0);
  }
}

TEST(DwgRead, ColourLinetypeAndExtrusionDefaults) {
  DrawingIn d;
  EntityIn face = dwgtw::Entity(DWG_3DFACE);
  EntityIn flat = Line(1, 2, 3, 4);
  // With this flag the record is laid out without z for its points. Finding start y 2 and end x 3
  // below shows that the reader steps over the shorter points correctly.
  flat.flags = 0x04;
  flat.e.elevation = 9.0;  // not written: LINE points carry their own z
  d.entities = Records({Line(0, 0, 1, 0), face, flat});
  Opened o;
  ASSERT_TRUE(o.Open("defaults.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  ASSERT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  ASSERT_EQ(o.log.seen.size(), 3u);
  const DwgEntity &line = o.log.seen[0].e;
  // None of the entities sets a colour or linetype, so these are the values the reader fills in
  // itself.
  EXPECT_EQ(line.color, 256);
  EXPECT_EQ(line.linetype, 0xFFFF);
  EXPECT_EQ(line.extrusion[2], 1.0);
  const DwgEntity &f = o.log.seen[1].e;
  // The default extrusion depends on the type: (0, 0, 1) for a LINE, but all zeros for a 3DFACE.
  EXPECT_EQ(f.extrusion[0], 0.0);
  EXPECT_EQ(f.extrusion[1], 0.0);
  EXPECT_EQ(f.extrusion[2], 0.0);
  const DwgEntity &l2 = o.log.seen[2].e;
  EXPECT_EQ(l2.u.line.start[1], 2.0);
  EXPECT_EQ(l2.u.line.end[0], 3.0);
  EXPECT_EQ(l2.u.line.start[2], 0.0);
  EXPECT_EQ(l2.elevation, 0.0);
}

namespace {

// A drawing with blocks: B0 (a LINE), B1 with flag 0x80, B2 an external
// block holding a TEXT and a LINE.
struct BlockDrawing {
  DrawingIn d;
  // Builds the block section by hand so that each table entry points to its own BLOCK record. The
  // drawing has no entities; a test adds its own to d before building the file.
  BlockDrawing() {
    dwgtw::Bytes blocks;
    std::vector<int32_t> offsets;
    auto add = [&](std::initializer_list<EntityIn> ins) {
      // Taken before the records are appended, so it is the start of this block counted from the
      // start of the block section; the first is 0.
      offsets.push_back((int32_t)blocks.size());
      const Bytes r = Records(ins, 3, true);
      blocks.insert(blocks.end(), r.begin(), r.end());
    };
    add({dwgtw::Entity(DWG_BLOCK), Line(0, 0, 1, 0), dwgtw::Entity(DWG_ENDBLK)});
    add({dwgtw::Entity(DWG_BLOCK), Line(5, 5, 6, 6), dwgtw::Entity(DWG_ENDBLK)});
    EntityIn text = dwgtw::Entity(DWG_TEXT);
    DwgSetString(&text.e.u.text.text, "skipped");
    add({dwgtw::Entity(DWG_BLOCK), text, Line(0, 0, 0, 1), dwgtw::Entity(DWG_ENDBLK)});
    // The text may be freed only here, because add has by now encoded it into bytes. Freed
    // earlier, Records would read released memory.
    DwgFreeEntityData(&text.e);
    const uint16_t flags[] = {0x00, 0x80, 0x04};
    for (int i = 0; i < 3; i++) {
      // Entry i takes offset i and flag i, so the order of the add calls above decides which block
      // gets which flag.
      DwgBlockRecord b = dwgtw::BlockRecord(("B" + std::to_string(i)).c_str(), offsets[i], flags[i]);
      d.tables[DWG_TABLE_BLOCK].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_BLOCK, &b, 3));
    }
    d.blocks = blocks;
  }
};

}  // namespace

TEST(DwgRead, BlockDefinitions) {
  BlockDrawing b;
  Opened o;
  ASSERT_TRUE(o.Open("blockread.dwg", dwgtw::BuildDrawing(b.d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  // A block read that comes to its ENDBLK returns 0, not the DWG_END of the entity section.
  ASSERT_EQ(DwgReadBlockEntities(o.reader, o.handle, 0, 3), 0);
  ASSERT_EQ(o.log.seen.size(), 3u);
  EXPECT_EQ(o.log.seen[0].e.type, DWG_BLOCK);
  EXPECT_EQ(o.log.seen[0].e.u.block.block_index, 0);
  EXPECT_EQ(o.log.seen[0].block_depth, 1);
  EXPECT_EQ(o.log.seen[1].e.u.line.end[0], 1.0);
  EXPECT_EQ(o.log.seen[2].e.type, DWG_ENDBLK);
  // B0 lies at offset 0 of the section, so its start equals blocks_start.
  EXPECT_EQ(o.log.seen[2].e.u.endblk.block_start, o.file()->blocks_start);
  o.log.seen.clear();
  // Flag 0x80 makes the read succeed without handing on a single entity, not even the BLOCK
  // record.
  EXPECT_EQ(DwgReadBlockEntities(o.reader, o.handle, 1, 0), 0);
  EXPECT_TRUE(o.log.seen.empty());
  EXPECT_EQ(DwgReadBlockEntities(o.reader, o.handle, 3, 0), DWG_ERR_BLOCK_INDEX);
  EXPECT_EQ(DwgReadBlockEntities(o.reader, o.handle, -1, 0), DWG_ERR_BLOCK_INDEX);
  o.reader->last_error = 0;
  // In an external block the TEXT is not handed on.
  ASSERT_EQ(DwgReadBlockEntities(o.reader, o.handle, 2, 0), 0);
  // Four records are stored and three arrive: BLOCK, LINE and ENDBLK.
  ASSERT_EQ(o.log.seen.size(), 3u);
  EXPECT_EQ(o.log.seen[0].e.u.block.block_flags, 0x04);
  EXPECT_EQ(o.log.seen[1].e.type, DWG_LINE);
  EXPECT_EQ(o.log.seen[2].e.type, DWG_ENDBLK);
}

namespace {

// Keeps every entity and, on an INSERT, reads block 0 from inside the callback. The inner read
// calls this function again for its own entities; block 0 holds no INSERT, so it goes no deeper.
int32_t ReadsBlockFromCallback(DwgCallbackArgs *args) {
  dwgtest::Log *log = reinterpret_cast<dwgtest::Log *>(args->user_data);
  // Logged before the inner read, so the INSERT stands ahead of the block's entities in the log.
  // The answer for the outer entity is also fixed here.
  const int32_t rc = dwgtest::Keep(args);
  if (args->entity->type == DWG_INSERT) {
    const double before = args->entity->u.insert.insertion[0];
    DwgReadBlockEntities(args->file->reader, args->file->handle, 0, 0);
    // The outer entity stays intact through the inner read.
    if (args->entity->u.insert.insertion[0] != before) log->answer = 99;
  }
  return rc;
}

}  // namespace

TEST(DwgRead, CallbackReadsABlockInTheMiddleOfTheSection) {
  BlockDrawing b;
  EntityIn insert = dwgtw::Entity(DWG_INSERT);
  insert.e.u.insert.insertion[0] = 42;
  b.d.entities = Records({insert, Line(7, 7, 8, 8)});
  Opened o;
  ASSERT_TRUE(o.Open("nested.dwg", dwgtw::BuildDrawing(b.d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  DwgSetEntityCallback(o.reader, ReadsBlockFromCallback);
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  // The order is INSERT, then BLOCK, LINE and ENDBLK from the inner read, then the second LINE.
  // That the last one arrives with x 7 shows that the outer read took up its own place in the file
  // again.
  ASSERT_EQ(o.log.seen.size(), 5u);
  EXPECT_EQ(o.log.answer, 0);
  EXPECT_EQ(o.log.seen[4].e.u.line.start[0], 7.0);
  // Once the outermost read has returned, no read context may remain attached to the file.
  EXPECT_EQ(o.file()->contexts, nullptr);
}

// Records whose length or fields do not fit are refused with -104 and the
// reader can read the next drawing.
TEST(DwgRead, RecordsThatDoNotFitAreRefused) {
  struct Case {
    const char *name;
    // Replaces the length stored in the record; the bytes themselves stay the same, so the stored
    // length no longer fits them.
    int length;         // -1: real
    // The mark for "real" is -99 here because -1 is itself one of the lengths under test.
    int xdata_length;   // -99: real
    int handle_count;   // -1: real
    int32_t want;
  } cases[] = {{"length 0", 0, -99, -1, DWG_ERR_READ},       {"length 7", 7, -99, -1, DWG_ERR_READ},
               {"length 8", 8, -99, -1, DWG_ERR_READ},       {"length 16", 16, -99, -1, DWG_ERR_READ},
               {"length 16896", 16896, -99, -1, DWG_ERR_READ}, {"length 16897", 16897, -99, -1, DWG_ERR_READ},
               {"length 0xFFFF", 0xFFFF, -99, -1, DWG_ERR_READ}, {"xdata -1", -1, -1, -1, DWG_ERR_READ},
               {"xdata past", -1, 500, -1, DWG_ERR_READ},    {"handles 9", -1, -99, 9, DWG_ERR_READ},
               {"handles 255", -1, -99, 255, DWG_ERR_READ},  {"whole", -1, -99, -1, DWG_END}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EntityIn bad = Line(0, 0, 1, 1);
    // The flags and the data below give the record both extended data and a handle, so the cases
    // have fields to spoil. The case "whole" proves that the record reads well when nothing is
    // replaced.
    bad.flags = 0x40 | 0x20;
    bad.extra_flags = 0x02;
    bad.xdata = {1, 2, 3};
    bad.e.handle_length = 2;
    bad.length = c.length;
    bad.xdata_length = c.xdata_length;
    bad.handle_count = c.handle_count;
    DrawingIn d;
    d.entities = Records({Line(0, 0, 2, 2), bad});
    Opened o;
    ASSERT_TRUE(o.Open("bounds.dwg", dwgtw::BuildDrawing(d)));
    ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
    EXPECT_EQ(DwgReadEntities(o.reader, o.handle), c.want);
    // The good line in front is handed on in any case; the second entity is counted only when the
    // record is whole.
    EXPECT_EQ(o.log.seen.size(), c.want == DWG_END ? 2u : 1u);
    EXPECT_EQ(o.reader->last_error, 0);
  }
}

TEST(DwgRead, RecordStraddlingTheSectionEndStopsTheRead) {
  DrawingIn d;
  d.entities = Records({Line(0, 0, 1, 0), Line(0, 0, 2, 0)});
  dwgtw::Layout layout;
  Bytes file = dwgtw::BuildDrawing(d, &layout);
  // Five bytes less puts the section end inside the second record, while the first still lies
  // wholly before it.
  const int32_t end = layout.entities_end - 5;
  // The header keeps the end of the entity section at 0x18 as four bytes, low byte first. The file
  // is altered after building, because the writer works out the true end itself.
  for (int i = 0; i < 4; i++) file[0x18 + i] = (uint8_t)(((uint32_t)end >> (8 * i)) & 0xFF);
  Opened o;
  ASSERT_TRUE(o.Open("straddle.dwg", file));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_ERR_READ);
  EXPECT_EQ(o.log.seen.size(), 1u);
}

TEST(DwgRead, CheckValuesAreNotVerified) {
  // The reader does not verify check values: a wrong one reads as any other.
  DrawingIn d;
  Bytes r = dwgtw::EncodeEntity(Line(0, 0, 1, 0), 3, false);
  // Flips all bits in the high byte of the stored check value, so it is certain to differ from the
  // right one while the rest of the record stays as written.
  r[r.size() - 1] ^= 0xFF;
  d.entities = r;
  Opened o;
  ASSERT_TRUE(o.Open("crc.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  EXPECT_EQ(o.log.seen.size(), 1u);
}
