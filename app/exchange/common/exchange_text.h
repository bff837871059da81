// exchange_text.h: the number parsing and line reading the text readers of
// the exchange layer share (DXF, raw triangles).  Internal to the layer.
// The parsers give exactly what strtol and strtod give on the same text:
// the common short decimals take a direct path, everything else goes to
// the C library.
#ifndef ZT_EXCHANGE_COMMON_EXCHANGE_TEXT_H
#define ZT_EXCHANGE_COMMON_EXCHANGE_TEXT_H

#include <stdint.h>
#include <stdio.h>

#include "display/geom_util.h"

// strtol's reading of s (leading white space, a sign, decimal digits)
// limited to 32 bits.  Returns 1 with *out; 0 when no digit comes first or
// the value does not fit in an int32_t.
int32_t ExchangeParseInt32(const char *s, int32_t *out);

// strtod's reading of s, finite values only.  Returns 1 with *out and, when
// end is given, the first character after the number; 0 when s does not
// start with a number or the number is not finite.
int32_t ExchangeParseDouble(const char *s, double *out, const char **end);

// One line of at most max characters (buf holds max + 1) without its line
// feed, nor a carriage return before it.  Returns the line's length, or -1
// at the end of the file.  A longer line is read on as the next line.
int32_t ExchangeReadLine(FILE *file, char *buf, int32_t max);

// A line reader over a file with its own buffer: the readers of large text
// files read millions of short lines, and fgets costs more per call than
// the line.  Lines come out as ExchangeReadLine gives them.  The reader
// reads ahead: once it is used, the file is read only through it.
constexpr size_t EXCHANGE_READ_BUFFER = 1 << 16;
struct ExchangeLineReader {
  FILE *file;
  size_t pos, len;  // the unread bytes are buf[pos, len)
  int32_t atEnd;    // the file gave its last byte
  char buf[EXCHANGE_READ_BUFFER];
};
void InitExchangeLineReader(ExchangeLineReader *r, FILE *file);
// As ExchangeReadLine: the length, or -1 at the end of the file.
int32_t ExchangeReaderLine(ExchangeLineReader *r, char *out, int32_t max);

// Room for one more point (face) in the buffer, which doubles as it fills
// (starting at least at startRoom), so that large meshes are not copied
// once per fixed step.  Returns 1; 0 when memory or the int32 size runs
// out (the buffer is kept).
int32_t ExchangeRoomForPoint(MeshBuffer *b, int32_t startRoom);
int32_t ExchangeRoomForFace(MeshBuffer *b, int32_t startRoom);

#endif
