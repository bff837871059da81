// Hand-checked hex fixtures (tests/data/dwg_*.hex) turned into bytes and
// read: a LINE-only AC1009 drawing, an AC1006 drawing with header size 160
// and a polyface.  The parser insists that each line starts where the one
// before ended, so a miscounted field fails here rather than shifting.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dwg_test_util.h"

using dwgtest::Opened;
using dwgtw::Bytes;

namespace {

// "offset: HH HH*N ... ; field" lines; '#' lines and blank lines skipped.
bool ParseHexFixture(const std::string &path, Bytes &out, std::string &error) {
  FILE *f = fopen(path.c_str(), "r");
  // The comma expression fills in the error first and then yields false, so one return statement
  // does both.
  if (!f) return error = "cannot open " + path, false;
  char line[4096];
  int number = 0;
  out.clear();
  while (fgets(line, sizeof line, f)) {
    // Counted before any line is skipped, so the number in an error is the line's place in the
    // file, comments and blank lines included.
    number++;
    std::string body(line);
    // The field text goes first, so a ':' or '*' in it cannot be taken for data. Without a ';',
    // find gives npos and substr keeps the whole line.
    body = body.substr(0, body.find(';'));
    const size_t first = body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || body[first] == '#') continue;
    const size_t colon = body.find(':');
    if (colon == std::string::npos) return fclose(f), error = "line " + std::to_string(number), false;
    const unsigned long offset = strtoul(body.substr(0, colon).c_str(), nullptr, 16);
    // The offset is hexadecimal and must equal the bytes gathered so far: after "0000: 41 43" only
    // 0002 is accepted.
    if (offset != out.size()) {
      fclose(f);
      error = "line " + std::to_string(number) + ": offset " + body.substr(0, colon) + " after " +
              std::to_string(out.size()) + " bytes";
      return false;
    }
    // strtok writes terminators into body itself, so body must outlive the loop. If the colon is
    // the last character, p points at the string's terminating null and the line adds no bytes.
    char *p = &body[colon + 1];
    for (char *item = strtok(p, " \t\r\n"); item; item = strtok(nullptr, " \t\r\n")) {
      // The repeat count is decimal while the byte is hexadecimal: "00*16" adds sixteen zero
      // bytes. strtoul stops at the '*', so the item needs no splitting.
      char *star = strchr(item, '*');
      const long count = star ? strtol(star + 1, nullptr, 10) : 1;
      const unsigned long value = strtoul(item, nullptr, 16);
      out.insert(out.end(), (size_t)count, (uint8_t)value);
    }
  }
  fclose(f);
  return true;
}

Bytes Fixture(const char *name) {
  Bytes b;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
  // bytes. After a failure the caller goes on with whatever was parsed up to that point.
  EXPECT_TRUE(ParseHexFixture(std::string(ZT_TEST_DATA_DIR) + "/" + name, b, error)) << error;
  return b;
}

// Every entity record's stored check value is the CRC-16 of its bytes.
void ExpectCheckValues(const DwgFile *f, const Bytes &file) {
  uint16_t table[256];
  DwgInitCrcTable(table);
  for (int32_t at = f->entities_start; at < f->entities_end;) {
    // The length is stored low byte first at offset 2 of the record and covers the whole record,
    // check value included, so adding it to at reaches the next record.
    const int length = file[(size_t)at + 2] | (file[(size_t)at + 3] << 8);
    // Also keeps the walk moving, since a length of zero would never advance at. A failure here
    // leaves only this helper, not the calling test.
    ASSERT_GE(length, 10);
    const uint16_t stored = (uint16_t)(file[(size_t)at + length - 2] | (file[(size_t)at + length - 1] << 8));
    // The CRC starts from 0 and leaves out the last two bytes, which hold the stored value itself.
    EXPECT_EQ(DwgCrc16(file.data() + at, length - 2, 0, table), stored) << "record at " << at;
    at += length;
  }
}

int32_t CountSegments(const DwgFile *f) {
  int32_t n = 0;
  for (const DwgSegmentChunk *c = f->segment_chunks; c; c = c->next) n += c->used;
  return n;
}

}  // namespace

TEST(DwgFixtures, LineOnlyAc1009Drawing) {
  const Bytes file = Fixture("dwg_line_r12.hex");
  ASSERT_EQ(file.size(), 0x720u);
  Opened o;
  ASSERT_TRUE(o.Open("fixture_line.dwg", file));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  const DwgFile *f = o.file();
  EXPECT_EQ(f->version, 3);
  EXPECT_EQ(f->header_size, 0x6BF);
  EXPECT_EQ(f->entities_start, 0x6E6);
  ExpectCheckValues(f, file);
  char name[32];
  ASSERT_EQ(DwgGetLayer(o.reader, o.handle, 0, name), 0);
  EXPECT_STREQ(name, "0");
  // Reading the entities by themselves finishes with DWG_END, whereas DwgReadAll below reports
  // success as 0.
  ASSERT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  ASSERT_EQ(o.log.seen.size(), 1u);
  const DwgEntity &e = o.log.seen[0].e;
  EXPECT_EQ(e.type, DWG_LINE);
  EXPECT_EQ(e.u.line.start[2], 3.0);
  EXPECT_EQ(e.u.line.end[1], 6.0);
  // The checks on the log come before this, because from here on entities go to the flattener,
  // which stores segments.
  DwgSetEntityCallback(o.reader, DwgFlattenEntity);
  ASSERT_EQ(DwgReadAll(o.reader, o.handle), 0);
  EXPECT_EQ(CountSegments(f), 1);
  EXPECT_EQ(f->extents_max[1], 6.0);
}

TEST(DwgFixtures, Ac1006DrawingWithHeaderSize160) {
  const Bytes file = Fixture("dwg_r10_hs160.hex");
  Opened o;
  ASSERT_TRUE(o.Open("fixture_r10.dwg", file));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  const DwgFile *f = o.file();
  EXPECT_EQ(f->version, 2);
  EXPECT_EQ(f->header_size, 160);
  EXPECT_EQ(DwgHeaderShort(f, 0x51C), 0x1234);
  EXPECT_EQ(f->tables[DWG_TABLE_DIMSTYLE].record_size, 320);
  EXPECT_EQ(f->tables[DWG_TABLE_DIMSTYLE].address, 0x6BF);
  ExpectCheckValues(f, file);
  const DwgDimStyleRecord *dim = static_cast<const DwgDimStyleRecord *>(f->records[DWG_TABLE_DIMSTYLE]);
  ASSERT_NE(dim, nullptr);
  EXPECT_STREQ(dim->name, "STANDARD");
  EXPECT_EQ(dim->record_word, 0);
  EXPECT_EQ(dim->dim_values[14], 2.5);
  ASSERT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  ASSERT_EQ(o.log.seen.size(), 1u);
  EXPECT_EQ(o.log.seen[0].e.u.circle.center[1], -5.0);
  EXPECT_EQ(o.log.seen[0].e.u.circle.radius, 2.0);
}

TEST(DwgFixtures, PolyfaceDrawsItsTwoVisibleEdges) {
  const Bytes file = Fixture("dwg_polyface_r12.hex");
  Opened o;
  ASSERT_TRUE(o.Open("fixture_pface.dwg", file));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  const DwgFile *f = o.file();
  EXPECT_EQ(f->header_size, 80);
  EXPECT_EQ(f->entities_start, 0x6AF);
  ExpectCheckValues(f, file);
  ASSERT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  ASSERT_EQ(o.log.seen.size(), 6u);
  EXPECT_EQ(o.log.seen[4].e.u.vertex.index_count, 4);
  // The minus sign hides the edge that starts at that corner; the corner is still vertex 3 and
  // still ends the edge 2->3.
  EXPECT_EQ(o.log.seen[4].e.u.vertex.indices[2], -3);
  DwgSetEntityCallback(o.reader, DwgFlattenEntity);
  ASSERT_EQ(DwgReadAll(o.reader, o.handle), 0);
  EXPECT_EQ(CountSegments(f), 2);
  // 1->2 and 2->3: the box of (0,0), (3,0), (0,4).
  EXPECT_EQ(f->extents_max[0], 3.0);
  // Only the edge 2->3 reaches y = 4, so this fails if that edge is dropped along with the hidden
  // one.
  EXPECT_EQ(f->extents_max[1], 4.0);
}

TEST(DwgFixtures, MiscountedLinesAreRefused) {
  const std::string path = dwgtest::TmpPath("bad.hex");
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("0000: 41 43 ; two bytes\n0003: 00 ; should be at 0002\n", f);
  // Closing flushes the text to disk before the parser opens the same path.
  fclose(f);
  Bytes b;
  std::string error;
  EXPECT_FALSE(ParseHexFixture(path, b, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}
