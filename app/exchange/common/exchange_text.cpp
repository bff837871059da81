// exchange_text.cpp: number parsing and line reading for the text readers
// of the exchange layer.  Mesh files hold millions of short decimals, so
// the usual forms are parsed directly; any form the direct path does not
// cover exactly is handed to strtod, so results never differ from it.
#include "common/exchange_text.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

static int IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int32_t ExchangeParseInt32(const char *s, int32_t *out) {
  const unsigned char *p = (const unsigned char *)s;
  while (IsBlank(*p)) p++;
  const int negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (!IsDigit(*p)) return 0;
  // The magnitude is kept below 2^31 + 1, past which nothing fits.
  int64_t v = 0;
  for (; IsDigit(*p); p++) {
    v = 10 * v + (*p - '0');
    if (v > (int64_t)INT32_MAX + 1) return 0;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  *out = (int32_t)v;
  return 1;
}

// Powers of ten that doubles hold exactly.
static const double k_ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
static const int32_t EXACT_POWER_MAX = 22;
// Mantissas below 2^53 are exact in a double.
static const uint64_t EXACT_MANTISSA_LIMIT = (uint64_t)1 << 53;
static const int32_t DIRECT_DIGITS_MAX = 19;

// The direct path: [sign] digits [. digits] [e [sign] digits], at most 19
// significant digits, ending where no other form of strtod could go on.
// With the mantissa and the power of ten both exact, one multiplication or
// division is correctly rounded, as strtod is.  0 when the text is not of
// this form.
static int32_t ParseDecimalDirect(const unsigned char *p, double *out, const char **end) {
  const int negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  uint64_t m = 0;
  int32_t digits = 0, scale = 0, any = 0;
  for (; IsDigit(*p); p++, any = 1) {
    if (m == 0 && *p == '0') continue;  // leading zeros carry nothing
    if (++digits > DIRECT_DIGITS_MAX) return 0;
    m = 10 * m + (*p - '0');
  }
  if (*p == '.') {
    p++;
    for (; IsDigit(*p); p++, any = 1) {
      scale--;
      if (m == 0 && *p == '0') continue;
      if (++digits > DIRECT_DIGITS_MAX) return 0;
      m = 10 * m + (*p - '0');
    }
  }
  if (!any) return 0;
  if (*p == 'e' || *p == 'E') {
    const unsigned char *q = p + 1;
    const int expNegative = *q == '-';
    if (*q == '-' || *q == '+') q++;
    if (!IsDigit(*q)) return 0;  // strtod stops before the e: leave it to strtod
    int32_t e = 0;
    for (; IsDigit(*q); q++) {
      if (e > 1000) return 0;
      e = 10 * e + (*q - '0');
    }
    scale += expNegative ? -e : e;
    p = q;
  }
  // Hexadecimal, infinities and the like read differently in strtod.
  if (*p == 'x' || *p == 'X' || *p == 'p' || *p == 'P' || *p == '.') return 0;
  if (m >= EXACT_MANTISSA_LIMIT || scale > EXACT_POWER_MAX || scale < -EXACT_POWER_MAX) {
    if (m != 0) return 0;
    scale = 0;
  }
  double v = (double)m;
  if (scale > 0) v *= k_ExactPowers[scale];
  else if (scale < 0) v /= k_ExactPowers[-scale];
  *out = negative ? -v : v;
  if (end) *end = (const char *)p;
  return 1;
}

int32_t ExchangeParseDouble(const char *s, double *out, const char **end) {
  const unsigned char *p = (const unsigned char *)s;
  while (IsBlank(*p)) p++;
  if (ParseDecimalDirect(p, out, end)) return 1;
  char *stop = NULL;
  const double v = strtod(s, &stop);
  if (stop == s || !(v - v == 0.0)) return 0;
  *out = v;
  if (end) *end = stop;
  return 1;
}

int32_t ExchangeReadLine(FILE *file, char *buf, int32_t max) {
  buf[0] = 0;
  if (!fgets_unlocked(buf, max + 1, file)) return -1;
  size_t n = strlen(buf);
  if (n > 0 && buf[n - 1] == '\n') buf[--n] = 0;
  if (n > 0 && buf[n - 1] == '\r') buf[--n] = 0;
  return (int32_t)n;
}

void InitExchangeLineReader(ExchangeLineReader *r, FILE *file) {
  r->file = file;
  r->pos = r->len = 0;
  r->atEnd = 0;
}

// Refills the buffer with what is left and more of the file.  0 when
// nothing is left.
static int32_t RefillLineReader(ExchangeLineReader *r) {
  if (r->pos > 0) {
    memmove(r->buf, r->buf + r->pos, r->len - r->pos);
    r->len -= r->pos;
    r->pos = 0;
  }
  if (!r->atEnd && r->len < sizeof r->buf) {
    const size_t got = fread(r->buf + r->len, 1, sizeof r->buf - r->len, r->file);
    if (got == 0) r->atEnd = 1;
    r->len += got;
  }
  return r->len > 0;
}

int32_t ExchangeReaderLine(ExchangeLineReader *r, char *out, int32_t max) {
  out[0] = 0;
  // What fgets would take: up to max bytes, through the first line feed.
  if (r->len - r->pos < (size_t)max + 1 && !r->atEnd) RefillLineReader(r);
  if (r->pos >= r->len && !RefillLineReader(r)) return -1;
  const size_t avail = r->len - r->pos;
  const size_t window = avail < (size_t)max ? avail : (size_t)max;
  const char *start = r->buf + r->pos;
  const char *nl = (const char *)memchr(start, '\n', window);
  const size_t take = nl ? (size_t)(nl - start) + 1 : window;
  memcpy(out, start, take);
  out[take] = 0;
  r->pos += take;
  // The text ends at its first zero byte, as a string read by fgets does.
  size_t n = strlen(out);
  if (n > 0 && out[n - 1] == '\n') out[--n] = 0;
  if (n > 0 && out[n - 1] == '\r') out[--n] = 0;
  return (int32_t)n;
}

// Room for one more element of an array that holds count of capacity; the
// grower adds n elements.
static int32_t RoomForOne(MeshBuffer *b, int32_t count, int32_t capacity, int32_t startRoom,
                          int (*grow)(MeshBuffer *, int32_t)) {
  // The buffer's own adders keep two elements spare; so does this.
  if (capacity - 2 > count) return 1;
  const int32_t more = capacity > startRoom ? capacity : startRoom;
  return grow(b, more) || grow(b, MESH_BUFFER_GROWTH);
}

int32_t ExchangeRoomForPoint(MeshBuffer *b, int32_t startRoom) {
  return RoomForOne(b, b->pointCount, b->pointCapacity, startRoom, GrowMeshBufferPoints);
}

int32_t ExchangeRoomForFace(MeshBuffer *b, int32_t startRoom) {
  return RoomForOne(b, b->faceCount, b->faceCapacity, startRoom, GrowMeshBufferFaces);
}
