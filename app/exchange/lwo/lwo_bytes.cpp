// lwo_bytes.cpp: the big-endian items of LightWave object files, read and
// written one at a time with the byte counters the chunk walk keeps.
#include <string.h>

#include "exchange/lwo.h"

// Reads subtract the bytes they took from up to two counters and writes add theirs, so a reader
// sees what is left of a chunk and its form while a writer sees their sizes grow. Either counter
// may be null. The wider items are put together from bytes by shifts, so the host's byte order
// does not matter. A failed transfer returns 0 and leaves the counters as they were, though the
// file position may have moved.
static void LwoCount(int64_t n, int64_t *count1, int64_t *count2) {
  if (count1) *count1 += n;
  if (count2) *count2 += n;
}

static int32_t LwoReadBytes(FILE *f, uint8_t *b, size_t n, int64_t *count1, int64_t *count2) {
  if (fread(b, 1, n, f) != n) return 0;
  LwoCount(-(int64_t)n, count1, count2);
  return 1;
}

int32_t ReadLwoByte(FILE *f, uint8_t *v, int64_t *count1, int64_t *count2) {
  return LwoReadBytes(f, v, 1, count1, count2);
}

int32_t ReadLwoU2(FILE *f, uint16_t *v, int64_t *count1, int64_t *count2) {
  uint8_t b[2];
  if (!LwoReadBytes(f, b, 2, count1, count2)) return 0;
  *v = (uint16_t)(b[0] << 8 | b[1]);
  return 1;
}

// Takes the 16 bits as two's complement, so FF FF gives -1.
int32_t ReadLwoI2(FILE *f, int16_t *v, int64_t *count1, int64_t *count2) {
  uint16_t u;
  if (!ReadLwoU2(f, &u, count1, count2)) return 0;
  *v = (int16_t)u;
  return 1;
}

int32_t ReadLwoU4(FILE *f, uint32_t *v, int64_t *count1, int64_t *count2) {
  uint8_t b[4];
  if (!LwoReadBytes(f, b, 4, count1, count2)) return 0;
  *v = (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
  return 1;
}

// The four bytes are an IEEE single; memcpy carries over the bits, where a cast would convert the
// integer's value.
int32_t ReadLwoFloat(FILE *f, double *v, int64_t *count1, int64_t *count2) {
  uint32_t u;
  if (!ReadLwoU4(f, &u, count1, count2)) return 0;
  float x;
  memcpy(&x, &u, sizeof x);
  *v = x;
  return 1;
}

// Reads the bytes instead of seeking, so that running past the end of the file fails. A count of
// zero or less succeeds at once; 5000 bytes go as 4096 and 904.
int32_t SkipLwoChunk(FILE *f, int64_t n, int64_t *count1, int64_t *count2) {
  uint8_t buf[4096];
  while (n > 0) {
    const size_t step = n < (int64_t)sizeof buf ? (size_t)n : sizeof buf;
    if (!LwoReadBytes(f, buf, step, count1, count2)) return 0;
    n -= (int64_t)step;
  }
  return 1;
}

static int32_t LwoWriteBytes(FILE *f, const uint8_t *b, size_t n, int64_t *count1, int64_t *count2) {
  if (fwrite(b, 1, n, f) != n) return 0;
  LwoCount((int64_t)n, count1, count2);
  return 1;
}

int32_t WriteLwoByte(FILE *f, uint8_t v, int64_t *count1, int64_t *count2) {
  return LwoWriteBytes(f, &v, 1, count1, count2);
}

int32_t WriteLwoU2(FILE *f, uint16_t v, int64_t *count1, int64_t *count2) {
  const uint8_t b[2] = {(uint8_t)(v >> 8), (uint8_t)v};
  return LwoWriteBytes(f, b, 2, count1, count2);
}

int32_t WriteLwoU4(FILE *f, uint32_t v, int64_t *count1, int64_t *count2) {
  const uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
  return LwoWriteBytes(f, b, 4, count1, count2);
}

int32_t WriteLwoFloat(FILE *f, double v, int64_t *count1, int64_t *count2) {
  const float x = (float)v;
  uint32_t u;
  memcpy(&u, &x, sizeof u);
  return WriteLwoU4(f, u, count1, count2);
}
