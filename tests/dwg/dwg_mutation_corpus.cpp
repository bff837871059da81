// dwg_mutation_corpus.cpp: the mutants of the sample drawings.
#include "dwg_mutation_corpus.h"

#include <limits.h>

#include "dwg_seed_drawings.h"

namespace dwgmut {

using dwgtw::Bytes;

// Copies a seed drawing over and over, damages each copy at offsets taken from the seed's map, and
// collects the copies under names that tell the damage. Fields are overwritten in place through
// two little-endian writers, so the other bytes keep their positions; the cuts alone change the
// size. A write that does not fit in the buffer is dropped, and the copy then joins the corpus
// with that field unchanged.
static void Put16(Bytes &b, int32_t at, int v) {
  if (at < 0 || at + 2 > (int32_t)b.size()) return;
  b[at] = (uint8_t)(v & 0xFF), b[at + 1] = (uint8_t)((v >> 8) & 0xFF);
}

// The unsigned cast makes the shifts plain for negative values: -1 is stored as four 0xFF bytes.
static void Put32(Bytes &b, int32_t at, int32_t v) {
  if (at < 0 || at + 4 > (int32_t)b.size()) return;
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(((uint32_t)v >> (8 * i)) & 0xFF);
}

// Appends to c without clearing it. The offsets in map hold for this seed and version alone.
void BuildCorpus(int version, Corpus &c) {
  dwgseed::SeedMap map;
  const Bytes seed = dwgseed::SeedDrawing(version, &map);
  const int32_t size = (int32_t)seed.size();
  c.add("seed", seed);
  // Truncation and bit flips at every record boundary (and the header's end).
  std::vector<int32_t> boundaries = map.record_starts;
  boundaries.push_back(map.layout.header_end);
  for (int32_t at : boundaries) {
    for (int32_t cut : {0, 1, 4, 8})
      if (at + cut < size) c.add("cut@" + std::to_string(at + cut), Bytes(seed.begin(), seed.begin() + at + cut));
    // Covers the first eight bytes from the boundary, one bit per mutant, stopping at the end of
    // the drawing.
    for (int32_t bit = 0; bit < 64 && at + bit / 8 < size; bit++) {
      Bytes m = seed;
      m[at + bit / 8] ^= (uint8_t)(1u << (bit % 8));
      c.add("flip@" + std::to_string(at) + "." + std::to_string(bit), m);
    }
  }
  // Record lengths.
  for (int32_t at : map.entity_starts)
    for (int length : {0, 7, 8, 16, 16896, 16897, 0xFFFF}) {
      Bytes m = seed;
      Put16(m, at + 2, length);
      c.add("length@" + std::to_string(at) + "=" + std::to_string(length), m);
    }
  // Table record sizes, counts and addresses.
  for (int t = 0; t < DWG_TABLE_COUNT; t++) {
    const int32_t h = map.layout.table_header_at[t];
    // A negative position means there is no header to patch for this table.
    if (h < 0) continue;
    for (int record_size : {0, 7, 8, 16896, 16897, 0xFFFF, -1}) {
      Bytes m = seed;
      Put16(m, h, record_size);
      c.add("record_size" + std::to_string(t), m);
    }
    for (int32_t count : {-1, 0, 32767, 65535, 0x7FFFFFFF}) {
      Bytes m = seed;
      Put32(m, h + 2, count);
      c.add("count" + std::to_string(t) + "=" + std::to_string(count), m);
    }
    // size is the first offset past the last byte, so it tests the exact limit.
    for (int32_t address : {size, size + 4096, -1, -100000, 0, 20, INT32_MIN}) {
      Bytes m = seed;
      Put32(m, h + 6, address);
      c.add("address" + std::to_string(t) + "=" + std::to_string(address), m);
    }
  }
  // Section addresses: past the end, negative, into the header.
  for (int s = 0; s < 6; s++)
    for (int32_t address : {size, size + 4096, -1, -100000, 0, 20, map.layout.header_end - 3, INT32_MAX}) {
      Bytes m = seed;
      // Six four-byte addresses in a row from 0x14; the last, s = 5, is at 0x28.
      Put32(m, 0x14 + 4 * s, address);
      c.add("section" + std::to_string(s) + "=" + std::to_string(address), m);
    }
  // Block offsets (after the flags, the name and the record word).
  const int32_t blocks_table = map.layout.table_address[DWG_TABLE_BLOCK];
  // 39 bytes for version 3, 37 otherwise. The offset is the last four, so block 1 of version 3 has
  // it at blocks_table + 74.
  const int32_t block_record = 1 + 32 + (version == 3 ? 2 : 0) + 4;
  for (int b = 0; b < 5; b++)
    for (int32_t offset : {size, -8, -map.layout.blocks_start, -map.layout.blocks_start + 20, 0x3FFFFFFF}) {
      Bytes m = seed;
      Put32(m, blocks_table + b * block_record + block_record - 4, offset);
      c.add("block_offset" + std::to_string(b), m);
    }
  // The dash count of the linetype, the handle count and the xdata length.
  const int32_t dash_count = map.ltype_record + 1 + 32 + (version == 3 ? 2 : 0) + 48 + 1;
  for (int n : {16, 255}) {
    Bytes m = seed;
    // Indexed directly, without the range check of Put16, so dash_count must lie inside the seed.
    m[dash_count] = (uint8_t)n;
    c.add("dash_count=" + std::to_string(n), m);
  }
  const int32_t xdata_length = map.xdata_record + 8 + 1;
  // Counted from the length field, 17 bytes on: xdata_record + 26.
  const int32_t handle_count = xdata_length + 2 + 6 + 1 + 8;
  for (int n : {9, 255}) {
    Bytes m = seed;
    m[handle_count] = (uint8_t)n;
    c.add("handle_count=" + std::to_string(n), m);
  }
  for (int n : {-1, 7, 500, 0x7FFF}) {
    Bytes m = seed;
    Put16(m, xdata_length, n);
    c.add("xdata_length=" + std::to_string(n), m);
  }
  // Polyface vertex numbers above 32768 (the face's four indices).
  if (map.face_record >= 0) {
    // Found from the record's end: the four two-byte indices stand before its last two bytes. A
    // length of 40 puts them at 30 to 37.
    const int32_t indices = map.face_record + (seed[map.face_record + 2] | (seed[map.face_record + 3] << 8)) - 2 - 8;
    for (int v : {0x7FFF, 0x8000, 0x8001, 0xFFFF, 129 * 256}) {
      Bytes m = seed;
      for (int k = 0; k < 4; k++) Put16(m, indices + 2 * k, v);
      c.add("face_index=" + std::to_string(v), m);
    }
  }
  // Random flips anywhere, deterministic.
  uint32_t state = 12345u + (uint32_t)version;
  for (int i = 0; i < 1500; i++) {
    Bytes m = seed;
    for (int k = 0; k < 4; k++) {
      // Unsigned arithmetic wraps, and the state runs on between mutants, so changing the flips
      // per mutant changes all later ones.
      state = state * 1664525u + 1013904223u;
      // The low three bits pick the bit, the higher ones the byte. Version 3 starts at 12348,
      // steps to 92622443 and flips bit 3 of byte 361806 % size.
      m[(state >> 8) % (uint32_t)size] ^= (uint8_t)(1u << (state % 8));
    }
    c.add("random" + std::to_string(i), m);
  }
}


}  // namespace dwgmut
