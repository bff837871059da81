// Little-endian field access for the bitmap readers and writers: every file
// field is read and written one by one, never as a struct.
#ifndef PLATFORM_PL_BYTES_H
#define PLATFORM_PL_BYTES_H

#include <stdint.h>
#include <stdio.h>

static inline uint16_t pl_rd16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static inline uint32_t pl_rd32(const uint8_t *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline int pl_wr8(FILE *f, unsigned v) { return fputc((int)(v & 0xFF), f) != EOF; }
static inline int pl_wr16(FILE *f, unsigned v) { return pl_wr8(f, v) && pl_wr8(f, v >> 8); }
static inline int pl_wr32(FILE *f, uint32_t v) { return pl_wr16(f, v & 0xFFFF) && pl_wr16(f, v >> 16); }

#endif
