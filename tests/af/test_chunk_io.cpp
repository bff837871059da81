// Tests of the chunked file container: exact bytes of headers, short chunks
// and CRCs, back-patched lengths, nested chunks, the file start, and
// refusal of damaged or truncated files.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

std::vector<unsigned char> Contents(FILE *f) {
  fflush(f);
  const long here = ftell(f);
  fseek(f, 0, SEEK_END);
  std::vector<unsigned char> bytes((size_t)ftell(f));
  rewind(f);
  if (!bytes.empty()) {
    EXPECT_EQ(bytes.size(), fread(bytes.data(), 1, bytes.size(), f));
  }
  fseek(f, here, SEEK_SET);
  return bytes;
}

FILE *FromBytes(const std::vector<unsigned char> &bytes) {
  FILE *f = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

TEST(Crc16, KnownValues) {
  // The stored value equals the direct CRC with initial value 0x1021.
  uint16_t crc = 1;
  crc = AF_UpdateCRC(crc, 9, (const unsigned char *)"123456789");
  AF_AugmentCRC(&crc);
  EXPECT_EQ(0x5E86, crc);
  uint16_t empty = 1;
  AF_AugmentCRC(&empty);
  EXPECT_EQ(0x1021, empty);
  // Feeding the stored bytes leaves 0.
  uint16_t r = AF_UpdateCRC(1, 9, (const unsigned char *)"123456789");
  const unsigned char stored[2] = {0x5E, 0x86};
  EXPECT_EQ(0, AF_UpdateCRC(r, 2, stored));
}

TEST(Chunks, ShortChunkBytes) {
  FILE *f = tmpfile();
  gooheader h;
  ASSERT_EQ(0, AF_BeginWriteChunk(0x80400025u, 5, &h, f));
  const std::vector<unsigned char> want = {0x25, 0x00, 0x40, 0x80, 0x05, 0x00, 0x00, 0x00};
  EXPECT_EQ(want, Contents(f));
  rewind(f);
  gooheader r;
  ASSERT_EQ(0, AF_BeginReadChunk(&r, f));
  EXPECT_EQ(0x80400025u, r.typecode);
  EXPECT_EQ(5, r.length);
  EXPECT_EQ(0, AF_SkipChunk(&r));  // short chunks have no data
  EXPECT_EQ(AF_END_OF_FILE, AF_BeginReadChunk(&r, f));
  fclose(f);
}

TEST(Chunks, LongChunkWithCrcRoundTrip) {
  FILE *f = tmpfile();
  gooheader h;
  ASSERT_EQ(0, AF_BeginWriteChunk(0x00010002u, 0, &h, f));
  ASSERT_EQ(0, AF_BeginChunkCRC(&h));
  ASSERT_EQ(0, AF_Write(10, "0123456789", &h));
  ASSERT_EQ(0, AF_WriteChunkCRC(&h));
  ASSERT_EQ(0, AF_EndWriteChunk(&h));
  EXPECT_EQ(12, h.length);
  // A second chunk after it, to show the end position is right.
  gooheader h2;
  ASSERT_EQ(0, AF_BeginWriteChunk(0x80000003u, -7, &h2, f));
  std::vector<unsigned char> bytes = Contents(f);
  ASSERT_EQ(8u + 12u + 8u, bytes.size());
  EXPECT_EQ(12, bytes[4]);
  EXPECT_EQ(0, bytes[5] | bytes[6] | bytes[7]);
  uint16_t crc = AF_UpdateCRC(1, 10, (const unsigned char *)"0123456789");
  AF_AugmentCRC(&crc);
  EXPECT_EQ(crc >> 8, bytes[18]);
  EXPECT_EQ(crc & 0xFF, bytes[19]);

  rewind(f);
  gooheader r;
  char data[10];
  ASSERT_EQ(0, AF_BeginReadChunk(&r, f));
  EXPECT_EQ(12, r.length);
  ASSERT_EQ(0, AF_BeginChunkCRC(&r));
  ASSERT_EQ(0, AF_Read(10, data, &r));
  EXPECT_EQ(0, AF_ReadChunkCRC(&r));
  ASSERT_EQ(0, AF_BeginReadChunk(&r, f));
  EXPECT_EQ(-7, r.length);
  fclose(f);

  // Flipping any covered byte fails the CRC; a flipped header byte does not.
  for (size_t i = 8; i < 20; i++) {
    std::vector<unsigned char> bad = bytes;
    bad[i] ^= 0x10;
    FILE *g = FromBytes(bad);
    gooheader q;
    ASSERT_EQ(0, AF_BeginReadChunk(&q, g));
    AF_BeginChunkCRC(&q);
    ASSERT_EQ(0, AF_Read(10, data, &q));
    EXPECT_EQ(AF_CRC_FAILED, AF_ReadChunkCRC(&q)) << i;
    fclose(g);
  }
  std::vector<unsigned char> hdr = bytes;
  hdr[0] ^= 0xFF;
  FILE *g = FromBytes(hdr);
  gooheader q;
  ASSERT_EQ(0, AF_BeginReadChunk(&q, g));
  AF_BeginChunkCRC(&q);
  ASSERT_EQ(0, AF_Read(10, data, &q));
  EXPECT_EQ(0, AF_ReadChunkCRC(&q));
  fclose(g);
}

TEST(Chunks, EmptyDataCrcAndNesting) {
  FILE *f = tmpfile();
  gooheader outer, inner;
  ASSERT_EQ(0, AF_BeginWriteChunk(7, 0, &outer, f));
  ASSERT_EQ(0, AF_BeginChunkCRC(&outer));
  ASSERT_EQ(0, AF_BeginWriteChunk(8, 0, &inner, f));
  ASSERT_EQ(0, AF_WriteString("abc", &inner));
  ASSERT_EQ(0, AF_WriteString(nullptr, &inner));
  ASSERT_EQ(0, AF_EndWriteChunk(&inner));
  EXPECT_EQ(11, inner.length);
  // The nested chunk's bytes went through its own header: the outer CRC
  // covers nothing, so it stores the CRC of empty data.
  ASSERT_EQ(0, AF_WriteChunkCRC(&outer));
  ASSERT_EQ(0, AF_EndWriteChunk(&outer));
  EXPECT_EQ(8 + 11 + 2, outer.length);
  std::vector<unsigned char> b = Contents(f);
  ASSERT_EQ(8u + 8u + 11u + 2u, b.size());
  EXPECT_EQ(0x10, b[b.size() - 2]);
  EXPECT_EQ(0x21, b[b.size() - 1]);
  const std::vector<unsigned char> str = {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0};
  EXPECT_EQ(str, std::vector<unsigned char>(b.begin() + 16, b.begin() + 27));
  // Skipping the outer chunk lands at the end of the file.
  rewind(f);
  gooheader r;
  ASSERT_EQ(0, AF_BeginReadChunk(&r, f));
  ASSERT_EQ(0, AF_SkipChunk(&r));
  EXPECT_EQ((long)b.size(), ftell(f));
  EXPECT_EQ(AF_END_OF_FILE, AF_BeginReadChunk(&r, f));
  fclose(f);
}

TEST(Chunks, ReadErrorsAndChecks) {
  FILE *f = FromBytes({1, 2, 3, 4, 5, 6});
  gooheader r;
  // A 4-byte word cut short by the end of the file reads as the end.
  EXPECT_EQ(AF_END_OF_FILE, AF_BeginReadChunk(&r, f));
  fclose(f);
  f = FromBytes({1, 2});
  EXPECT_EQ(AF_END_OF_FILE, AF_BeginReadChunk(&r, f));
  fclose(f);
  f = FromBytes({1, 2, 3});
  memset(&r, 0, sizeof r);
  r.file = f;
  char buf[8];
  EXPECT_EQ(AF_UNABLE_TO_READ, AF_Read(5, buf, &r));
  fclose(f);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BeginReadChunk(nullptr, stdin));
  EXPECT_EQ("ILLEGAL INPUT: (!(!header)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BeginWriteChunk(1, 0, &r, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!file)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SkipChunk(nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!gooheader)) failed", cap.Last());
  gooheader empty;
  memset(&empty, 0, sizeof empty);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BeginChunkCRC(&empty));
  EXPECT_EQ("ILLEGAL INPUT: (!(!header->file)) failed", cap.Last());
  FILE *w = tmpfile();
  ASSERT_EQ(0, AF_BeginWriteChunk(0x11, 0, &empty, w));
  cap.Clear();
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SkipChunk(&empty));  // long chunk of length 0
  EXPECT_EQ(0u, cap.errors());
  fclose(w);
}

std::string g_start_text;
void KeepText(const char *text) { g_start_text = text; }

TEST(FileStart, WriteAndReadBack) {
  FILE *f = tmpfile();
  ASSERT_EQ(0, AF_WriteFileStart(2, "Zento test", "some notes", 1, f));
  gooheader next;
  ASSERT_EQ(0, AF_BeginWriteChunk(0x80000009u, 42, &next, f));
  std::vector<unsigned char> b = Contents(f);
  ASSERT_GT(b.size(), 40u);
  EXPECT_EQ("3D Geometry File Format        1", std::string(b.begin(), b.begin() + 32));
  EXPECT_EQ(1, b[32]);
  rewind(f);
  int version = -1;
  g_start_text.clear();
  ASSERT_EQ(0, AF_ReadFileStart(&version, KeepText, f));
  EXPECT_EQ(1, version);
  EXPECT_EQ(0u, g_start_text.find("\nLast modified: "));
  EXPECT_NE(std::string::npos, g_start_text.find(" UCT  "));
  EXPECT_NE(std::string::npos, g_start_text.find("\nUnits:         Millimeters\n"));
  EXPECT_NE(std::string::npos,
            g_start_text.find("\nPreprocessor:  Alder Ford Geometry file IO ("));
  EXPECT_NE(std::string::npos, g_start_text.find("\nInterface:     Zento test\n"));
  EXPECT_EQ(g_start_text.size() - 12, g_start_text.rfind("some notes\n\n"));
  gooheader r;
  ASSERT_EQ(0, AF_BeginReadChunk(&r, f));
  EXPECT_EQ(42, r.length);
  fclose(f);

  // No interface text, no notes, and no callback on the way back.
  f = tmpfile();
  ASSERT_EQ(0, AF_WriteFileStart(1, nullptr, "", 0, f));
  b = Contents(f);
  const std::string text(b.begin() + 40, b.end());
  EXPECT_NE(std::string::npos, text.find("Units:         Inches\n"));
  EXPECT_EQ(text.size() - 29, text.find("Interface:     Not available\n"));
  rewind(f);
  ASSERT_EQ(0, AF_ReadFileStart(&version, nullptr, f));
  EXPECT_EQ((long)b.size(), ftell(f));
  fclose(f);
}

std::vector<unsigned char> StartBytes(const char *version_field, int32_t length,
                                      const std::string &text) {
  std::string s = std::string("3D Geometry File Format ") + version_field;
  std::vector<unsigned char> b(s.begin(), s.end());
  const uint32_t u = (uint32_t)length;
  b.insert(b.end(), {1, 0, 0, 0, (unsigned char)(u & 0xFF), (unsigned char)(u >> 8),
                     (unsigned char)(u >> 16), (unsigned char)(u >> 24)});
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

TEST(FileStart, RefusesBadStarts) {
  const struct {
    const char *name;
    std::vector<unsigned char> bytes;
    int rc;
    int version;
  } cases[] = {
      {"version 7", StartBytes("       7", 2, "hi"), 0, 7},
      {"version -1", StartBytes("      -1", 2, "hi"), AF_UNEXPECTED_VALUE, -1},
      {"version 0", StartBytes("       0", 2, "hi"), AF_UNEXPECTED_VALUE, 0},
      {"letter", StartBytes("       x", 2, "hi"), AF_UNEXPECTED_VALUE, 0},
      {"blank version", StartBytes("        ", 2, "hi"), AF_UNEXPECTED_VALUE, 0},
      {"negative length", StartBytes("       1", -5, "hi"), AF_UNEXPECTED_VALUE, 1},
      {"length beyond the file", StartBytes("       1", 0x7FFFFFF0, "hi"),
       AF_UNEXPECTED_VALUE, 1},
      {"empty text", StartBytes("       1", 0, ""), 0, 1},
      {"text cut short", StartBytes("       1", 3, "hi"), AF_UNEXPECTED_VALUE, 1},
  };
  for (const auto &c : cases) {
    FILE *f = FromBytes(c.bytes);
    int version = 99;
    g_start_text = "unset";
    EXPECT_EQ(c.rc, AF_ReadFileStart(&version, KeepText, f)) << c.name;
    if (c.rc == 0) {
      EXPECT_EQ(c.version, version) << c.name;
    }
    fclose(f);
  }
  std::vector<unsigned char> magic = StartBytes("       1", 0, "");
  magic[3] = 'g';
  FILE *f = FromBytes(magic);
  int version;
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_ReadFileStart(&version, nullptr, f));
  fclose(f);
  std::vector<unsigned char> short31(magic.begin(), magic.begin() + 31);
  f = FromBytes(short31);
  EXPECT_EQ(AF_UNABLE_TO_READ, AF_ReadFileStart(&version, nullptr, f));
  fclose(f);
  f = FromBytes({});
  EXPECT_EQ(AF_UNABLE_TO_READ, AF_ReadFileStart(&version, nullptr, f));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReadFileStart(nullptr, nullptr, f));
  fclose(f);
}

}  // namespace

TEST(ChunkCrc, LongRunsAgreeWithTheBytewiseRegister) {
  // The register one byte at a time, as the format defines it.
  auto bytewise = [](uint16_t crc, size_t n, const unsigned char *d) {
    for (size_t i = 0; i < n; i++) {
      uint16_t r = (uint16_t)(crc >> 8);
      uint16_t t = (uint16_t)(r << 8);
      for (int b = 0; b < 8; b++) t = (uint16_t)((t & 0x8000) ? ((t << 1) ^ 0x1021) : (t << 1));
      crc = (uint16_t)(((crc << 8) & 0xFFFF) ^ d[i] ^ t);
    }
    return crc;
  };
  std::vector<unsigned char> data(1000);
  uint32_t x = 12345;
  for (auto &c : data) c = (unsigned char)((x = x * 1103515245u + 12345u) >> 16);
  for (size_t n : {0, 1, 31, 32, 33, 39, 40, 64, 257, 1000})
    for (uint16_t start : {0, 1, 0xFFFF, 0x8000, 0x1234}) {
      EXPECT_EQ(bytewise(start, n, data.data()), AF_UpdateCRC(start, n, data.data()))
          << n << " " << start;
      // Split anywhere, the same register.
      const size_t h = n / 3;
      EXPECT_EQ(bytewise(start, n, data.data()),
                AF_UpdateCRC(AF_UpdateCRC(start, h, data.data()), n - h, data.data() + h));
    }
}

namespace {

// A file start and three top-level chunks: nested long chunks with CRCs, a
// string and a short chunk.  After each top-level chunk, between(f) runs.
void WriteSample(FILE *f, void (*between)(FILE *)) {
  ASSERT_EQ(0, AF_WriteFileStart(3, "memory", "notes", 0, f));
  between(f);
  for (int k = 0; k < 3; k++) {
    gooheader outer, inner, flag;
    ASSERT_EQ(0, AF_BeginWriteChunk(0x00010000u + (uint32_t)k, 0, &outer, f));
    ASSERT_EQ(0, AF_BeginChunkCRC(&outer));
    std::vector<unsigned char> body(100 * (size_t)k + 7);
    for (size_t i = 0; i < body.size(); i++) body[i] = (unsigned char)(i * 31 + (size_t)k);
    ASSERT_EQ(0, AF_Write(body.size(), body.data(), &outer));
    ASSERT_EQ(0, AF_BeginWriteChunk(0x00020000u, 0, &inner, f));
    ASSERT_EQ(0, AF_WriteString("inner", &inner));
    ASSERT_EQ(0, AF_EndWriteChunk(&inner));
    ASSERT_EQ(0, AF_BeginWriteChunk(0x80000005u, -3 - k, &flag, f));
    ASSERT_EQ(0, AF_WriteChunkCRC(&outer));
    ASSERT_EQ(0, AF_EndWriteChunk(&outer));
    between(f);
  }
}

}  // namespace

// The memory image writes the same bytes as the stream, whether it goes to
// the stream at the end or a block at a time between chunks; a back-patch
// into bytes already written is refused.  A memory read of those bytes
// reads the chunks as the stream does, positions and all, and ends and
// fails as a file does past its end.
TEST(Chunks, MemoryImageAndMemoryReadMatchTheStream) {
  FILE *plain = tmpfile();
  WriteSample(plain, [](FILE *) {});
  const std::vector<unsigned char> want = Contents(plain);
  fclose(plain);
  ASSERT_GT(want.size(), 300u);
  for (int flushing = 0; flushing < 2; flushing++) {
    FILE *f = tmpfile();
    ASSERT_EQ(0, AF_BeginMemoryImage(f));
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BeginMemoryImage(f));
    if (flushing)
      WriteSample(f, [](FILE *g) { ASSERT_EQ(0, AF_FlushMemoryImage(g, 0)); });
    else
      WriteSample(f, [](FILE *) {});
    ASSERT_EQ(0, AF_EndMemoryImage(f, 1));
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EndMemoryImage(f, 1));
    EXPECT_EQ(want, Contents(f)) << "flushing " << flushing;
    fclose(f);
  }
  {
    FILE *f = tmpfile();
    ASSERT_EQ(0, AF_BeginMemoryImage(f));
    gooheader open;
    ASSERT_EQ(0, AF_BeginWriteChunk(0x00010000u, 0, &open, f));
    ASSERT_EQ(0, AF_FlushMemoryImage(f, 0));
    EXPECT_EQ(AF_UNABLE_TO_SEEK, AF_EndWriteChunk(&open));
    ASSERT_EQ(0, AF_EndMemoryImage(f, 0));
    fclose(f);
  }

  // Read back from memory and from the file, side by side.
  FILE *file = FromBytes(want), *shadow = tmpfile();
  ASSERT_EQ(0, AF_BeginMemoryRead(shadow, want.data(), want.size()));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BeginMemoryRead(file, want.data(), want.size()));
  for (FILE *f : {file, shadow}) {
    int version = 0;
    ASSERT_EQ(0, AF_ReadFileStart(&version, nullptr, f));
    EXPECT_EQ(1, version);
  }
  for (int k = 0; k < 3; k++) {
    gooheader a, b;
    ASSERT_EQ(0, AF_BeginReadChunk(&a, file));
    ASSERT_EQ(0, AF_BeginReadChunk(&b, shadow));
    EXPECT_EQ(a.typecode, b.typecode);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(ftell(file), AF_Tell(shadow));
    AF_BeginChunkCRC(&b);
    std::vector<unsigned char> body(100 * (size_t)k + 7);
    ASSERT_EQ(0, AF_Read(body.size(), body.data(), &b));
    for (size_t i = 0; i < body.size(); i++) ASSERT_EQ((unsigned char)(i * 31 + (size_t)k), body[i]);
    gooheader inner;
    ASSERT_EQ(0, AF_BeginReadChunk(&inner, shadow));
    char text[9] = {};
    ASSERT_EQ(0, AF_Read(9, text, &inner));
    ASSERT_EQ(0, AF_BeginReadChunk(&inner, shadow));
    EXPECT_EQ(-3 - k, inner.length);
    EXPECT_EQ(0, AF_ReadChunkCRC(&b));
    ASSERT_EQ(0, AF_SkipChunk(&a));
    EXPECT_EQ(ftell(file), AF_Tell(shadow));
  }
  // At the end: a word reads as the end, a longer read fails; a skip past
  // the end is taken, as a file takes it, and a seek before the start is
  // refused.
  gooheader end;
  EXPECT_EQ(AF_END_OF_FILE, AF_BeginReadChunk(&end, file));
  EXPECT_EQ(AF_END_OF_FILE, AF_BeginReadChunk(&end, shadow));
  EXPECT_EQ(0, AF_Skip(100, &end));
  char five[5];
  EXPECT_EQ(AF_UNABLE_TO_READ, AF_Read(5, five, &end));
  EXPECT_EQ(-1, AF_Seek(shadow, -1, SEEK_SET));
  EXPECT_EQ(0, AF_Seek(shadow, 32, SEEK_SET));
  EXPECT_EQ(32, AF_Tell(shadow));
  EXPECT_EQ(0, AF_Seek(shadow, 0, SEEK_END));
  EXPECT_EQ((long)want.size(), AF_Tell(shadow));
  EXPECT_EQ(0, AF_EndMemoryRead(shadow));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EndMemoryRead(shadow));
  fclose(shadow);
  fclose(file);
}
