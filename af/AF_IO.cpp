/* AF_IO.cpp: the chunked binary container: the 32-byte file start and its
 * text chunk, chunk headers with back-patched lengths, short chunks, raw
 * reads and writes with the running CRC-16.  Integers are little-endian on
 * disk and are always written and read byte by byte. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

static const char kFileMagic[] = AF_FILE_MAGIC;
static const size_t kMagicLength = sizeof kFileMagic - 1;
static const size_t kFileStartLength = AF_FILE_START_SIZE;

/* The start chunk holds a few lines of text; anything far larger is not a
 * start text, whatever the length word claims. */
static const int32_t kMaxStartTextLength = 1 << 24;

/* CRC-16 tables of the polynomial 0x1021, most significant bit first:
 * t[0] is the register after one byte from a zero register, t[k] after
 * that byte and k zero bytes more (slicing by sixteen). */
struct CrcTable {
  uint16_t t[16][256];
  constexpr CrcTable() : t() {
    for (int i = 0; i < 256; i++) {
      uint16_t r = (uint16_t)(i << 8);
      for (int b = 0; b < 8; b++)
        r = (uint16_t)((r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1));
      t[0][i] = r;
    }
    for (int k = 1; k < 16; k++)
      for (int i = 0; i < 256; i++)
        t[k][i] = (uint16_t)((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
  }
};
static constexpr CrcTable s_crc;

/* One byte into the augmented-form register (the byte enters at the low
 * end): the register holds the message so far modulo the polynomial. */
static inline uint16_t crc_aug_byte(uint16_t crc, unsigned char d) {
  return (uint16_t)(((crc << 8) & 0xFFFF) ^ d ^ s_crc.t[0][crc >> 8]);
}

/* Feeds bytes through the (augmented-form) register.  Long runs go
 * through the direct form, which holds the register times x^16 and takes
 * sixteen or eight bytes a step: two zero bytes in the augmented form move into it,
 * and sixteen steps of x^-1 (the polynomial's constant term is 1) move
 * back. */
uint16_t AF_UpdateCRC(uint16_t crc, size_t count, const unsigned char *data) {
  if (count < 32) {
    for (size_t i = 0; i < count; i++) crc = crc_aug_byte(crc, data[i]);
    return crc;
  }
  uint16_t r = crc_aug_byte(crc_aug_byte(crc, 0), 0);
  const auto &t = s_crc.t;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const unsigned char *d = data + i;
    r = (uint16_t)(t[15][(r >> 8) ^ d[0]] ^ t[14][(r & 0xFF) ^ d[1]] ^ t[13][d[2]] ^ t[12][d[3]] ^
                   t[11][d[4]] ^ t[10][d[5]] ^ t[9][d[6]] ^ t[8][d[7]] ^ t[7][d[8]] ^ t[6][d[9]] ^
                   t[5][d[10]] ^ t[4][d[11]] ^ t[3][d[12]] ^ t[2][d[13]] ^ t[1][d[14]] ^ t[0][d[15]]);
  }
  for (; i + 8 <= count; i += 8) {
    const unsigned char *d = data + i;
    r = (uint16_t)(t[7][(r >> 8) ^ d[0]] ^ t[6][(r & 0xFF) ^ d[1]] ^ t[5][d[2]] ^ t[4][d[3]] ^
                   t[3][d[4]] ^ t[2][d[5]] ^ t[1][d[6]] ^ t[0][d[7]]);
  }
  for (; i < count; i++) r = (uint16_t)((r << 8) ^ t[0][(r >> 8) ^ data[i]]);
  uint32_t a = r;
  for (int k = 0; k < 16; k++) a = (a & 1) ? (a ^ 0x11021u) >> 1 : a >> 1;
  return (uint16_t)a;
}

void AF_AugmentCRC(uint16_t *crc) {
  static const unsigned char zeros[2] = {0, 0};
  *crc = AF_UpdateCRC(*crc, 2, zeros);
}

/* One stream belongs to one writer or reader at a time: the stream's own
 * lock is not needed around each small transfer. */
#if defined(__GLIBC__)
#define AF_FWRITE fwrite_unlocked
#define AF_FREAD fread_unlocked
#else
#define AF_FWRITE fwrite
#define AF_FREAD fread
#endif

/* The memory image of a stream being written (AF_BeginMemoryImage): its
 * bytes so far and the write position, which a back-patch moves. */
struct MemoryImage {
  FILE *file;
  unsigned char *bytes;
  size_t size, room, at;
  long base;  // the stream offset of bytes[0]: what went to the stream before
};
static MemoryImage s_image;

static inline bool to_image(const FILE *file) { return file && file == s_image.file; }

/* Room for count more bytes at the write position; false when memory runs
 * out or the image would pass what a file offset can hold. */
static bool image_room(size_t count) {
  if (count > (size_t)LONG_MAX - (size_t)s_image.base - s_image.at) return false;
  const size_t need = s_image.at + count;
  if (need <= s_image.room) return true;
  size_t room = s_image.room ? s_image.room : (size_t)1 << 20;
  while (room < need) room = room > SIZE_MAX / 2 ? need : 2 * room;
  unsigned char *p = static_cast<unsigned char *>(realloc(s_image.bytes, room));
  if (!p) return false;
  s_image.bytes = p;
  s_image.room = room;
  return true;
}

static inline int image_write(size_t count, const void *data) {
  if (count > s_image.room - s_image.at && !image_room(count)) return AF_UNABLE_TO_WRITE;
  memcpy(s_image.bytes + s_image.at, data, count);
  s_image.at += count;
  if (s_image.at > s_image.size) s_image.size = s_image.at;
  return 0;
}

int AF_BeginMemoryImage(FILE *file) {
  AF_CHECK(!(!file));
  if (s_image.file) return AF_ILLEGAL_INPUT;
  const long start = ftell(file);
  if (start < 0) return AF_UNABLE_TO_SEEK;
  s_image.file = file;
  s_image.size = s_image.at = 0;
  s_image.base = start;
  return 0;
}

int AF_FlushMemoryImage(FILE *file, size_t least) {
  AF_CHECK(!(!file));
  if (!to_image(file)) return AF_ILLEGAL_INPUT;
  if (s_image.size < least || s_image.at != s_image.size) return 0;
  if (AF_FWRITE(s_image.bytes, 1, s_image.size, file) != s_image.size) return AF_UNABLE_TO_WRITE;
  s_image.base += (long)s_image.size;
  s_image.size = s_image.at = 0;
  return 0;
}

int AF_EndMemoryImage(FILE *file, int keep) {
  AF_CHECK(!(!file));
  if (!to_image(file)) return AF_ILLEGAL_INPUT;
  int rc = 0;
  if (keep && s_image.size && AF_FWRITE(s_image.bytes, 1, s_image.size, file) != s_image.size)
    rc = AF_UNABLE_TO_WRITE;
  free(s_image.bytes);
  s_image = MemoryImage();
  return rc;
}

/* The write position of a stream or of its image. */
static long write_position(FILE *file) {
  return to_image(file) ? s_image.base + (long)s_image.at : ftell(file);
}

/* The bytes of a stream being read (AF_BeginMemoryRead) and the read
 * position, which like a file's may pass the end. */
struct ReadImage {
  FILE *file;
  const unsigned char *bytes;
  size_t size;
  long at;
};
static ReadImage s_read;

static inline bool from_image(const FILE *file) { return file && file == s_read.file; }

int AF_BeginMemoryRead(FILE *file, const void *bytes, size_t size) {
  AF_CHECK(!(!file || (!bytes && size)));
  if (s_read.file || size > (size_t)LONG_MAX) return AF_ILLEGAL_INPUT;
  s_read.file = file;
  s_read.bytes = static_cast<const unsigned char *>(bytes);
  s_read.size = size;
  s_read.at = 0;
  return 0;
}

int AF_EndMemoryRead(FILE *file) {
  AF_CHECK(!(!file));
  if (!from_image(file)) return AF_ILLEGAL_INPUT;
  s_read = ReadImage();
  return 0;
}

long AF_Tell(FILE *file) {
  if (from_image(file)) return s_read.at;
  if (to_image(file)) return write_position(file);
  return ftell(file);
}

int AF_Seek(FILE *file, long offset, int whence) {
  if (!from_image(file)) return fseek(file, offset, whence);
  long from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s_read.at : whence == SEEK_END ? (long)s_read.size : -1;
  if (from < 0 || (offset > 0 && from > LONG_MAX - offset) || from + offset < 0) return -1;
  s_read.at = from + offset;
  return 0;
}

size_t AF_ReadBytes(void *data, size_t count, FILE *file) {
  if (!from_image(file)) return AF_FREAD(data, 1, count, file);
  const size_t at = (size_t)s_read.at;
  const size_t left = at < s_read.size ? s_read.size - at : 0;
  const size_t got = count < left ? count : left;
  if (got) memcpy(data, s_read.bytes + at, got);
  s_read.at += (long)got;
  return got;
}

/* Returns 0 or AF_UNABLE_TO_WRITE. */
int AF_Write(size_t count, const void *data, gooheader *header) {
  if (count == 0) return 0;
  if (to_image(header->file)) {
    if (image_write(count, data)) return AF_UNABLE_TO_WRITE;
  } else if (AF_FWRITE(data, 1, count, header->file) != count) {
    return AF_UNABLE_TO_WRITE;
  }
  if (header->crc_flag)
    header->crc = AF_UpdateCRC(header->crc, count, static_cast<const unsigned char *>(data));
  return 0;
}

/* Returns 0, AF_END_OF_FILE (a 4-byte request at the end of the file) or
 * AF_UNABLE_TO_READ. */
int AF_Read(size_t count, void *data, gooheader *header) {
  if (count == 0) return 0;
  const size_t got = AF_ReadBytes(data, count, header->file);
  if (got != count) {
    if (count == 4) {
      unsigned char extra;
      if (AF_ReadBytes(&extra, 1, header->file) != 1) return AF_END_OF_FILE;
    }
    return AF_UNABLE_TO_READ;
  }
  if (header->crc_flag)
    header->crc = AF_UpdateCRC(header->crc, count, static_cast<unsigned char *>(data));
  return 0;
}

static int WriteUint32(uint32_t v, gooheader *header) {
  const unsigned char b[4] = {(unsigned char)(v & 0xFF), (unsigned char)((v >> 8) & 0xFF),
                              (unsigned char)((v >> 16) & 0xFF), (unsigned char)(v >> 24)};
  return AF_Write(4, b, header);
}

static int ReadUint32(uint32_t *v, gooheader *header) {
  unsigned char b[4];
  const int rc = AF_Read(4, b, header);
  if (rc) return rc;
  *v = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
  return 0;
}

int AF_ReadInt(int32_t *value, gooheader *header) {
  uint32_t u;
  const int rc = ReadUint32(&u, header);
  if (rc) return rc;
  *value = (int32_t)u;
  return 0;
}

int AF_ReadArray(int count, void *data, gooheader *header) {
  if (count < 1) return 0;
  return AF_Read((size_t)count, data, header);
}

/* A 32-bit length, then the characters without terminator. */
int AF_WriteString(const char *text, gooheader *header) {
  const size_t n = text ? strlen(text) : 0;
  if (n > (size_t)INT32_MAX) return AF_UNABLE_TO_WRITE;
  int rc = WriteUint32((uint32_t)n, header);
  if (rc || n == 0) return rc;
  return AF_Write(n, text, header);
}

/* Returns 0 or AF_UNABLE_TO_SEEK. */
int AF_Skip(long count, gooheader *header) {
  if (count == 0) return 0;
  if (AF_Seek(header->file, count, SEEK_CUR) != 0) return AF_UNABLE_TO_SEEK;
  return 0;
}

/* Writes the typecode and the length word (0 for a long chunk, patched by
 * AF_EndWriteChunk; the value of a short one).  Returns 0, AF_ILLEGAL_INPUT,
 * AF_UNABLE_TO_WRITE or AF_UNABLE_TO_SEEK. */
int AF_BeginWriteChunk(uint32_t typecode, int32_t length, gooheader *header,
                       FILE *file) {
  AF_CHECK(!(!header));
  AF_CHECK(!(!file));
  memset(header, 0, sizeof *header);
  header->file = file;
  int rc = WriteUint32(typecode, header);
  if (rc) return rc;
  const long pos = write_position(file);
  if (pos < 4) return AF_UNABLE_TO_SEEK;
  header->length_position = pos;
  rc = WriteUint32((uint32_t)length, header);
  if (rc) return rc;
  header->typecode = typecode;
  header->length = length;
  return 0;
}

/* Back-patches the length word of a long chunk.  Returns 0,
 * AF_UNABLE_TO_SEEK or AF_UNABLE_TO_WRITE (a chunk beyond 2 GiB). */
int AF_EndWriteChunk(gooheader *header) {
  const bool image = to_image(header->file);
  const long end = write_position(header->file);
  if (end < 0) return AF_UNABLE_TO_SEEK;
  const long distance = end - header->length_position;
  if (distance < 4) return AF_UNABLE_TO_SEEK;
  const long length = distance - 4;
  if (length > (long)INT32_MAX) return AF_UNABLE_TO_WRITE;
  if (image && header->length_position < s_image.base) return AF_UNABLE_TO_SEEK;
  if (image)
    s_image.at = (size_t)(header->length_position - s_image.base);
  else if (fseek(header->file, header->length_position, SEEK_SET) != 0)
    return AF_UNABLE_TO_SEEK;
  int rc = WriteUint32((uint32_t)length, header);
  if (rc) return rc;
  if (image)
    s_image.at = (size_t)(end - s_image.base);
  else if (fseek(header->file, length, SEEK_CUR) != 0)
    return AF_UNABLE_TO_SEEK;
  header->length = (int32_t)length;
  return 0;
}

/* Reads typecode and length.  Returns 0, AF_ILLEGAL_INPUT, AF_END_OF_FILE or
 * AF_UNABLE_TO_READ. */
int AF_BeginReadChunk(gooheader *header, FILE *file) {
  AF_CHECK(!(!header));
  AF_CHECK(!(!file));
  memset(header, 0, sizeof *header);
  header->file = file;
  uint32_t typecode, length;
  int rc = ReadUint32(&typecode, header);
  if (rc) return rc;
  rc = ReadUint32(&length, header);
  if (rc) return rc;
  header->typecode = typecode;
  header->length = (int32_t)length;
  return 0;
}

/* Skips the data of a long chunk whose header was read.  Returns 0,
 * AF_ILLEGAL_INPUT or AF_UNABLE_TO_SEEK. */
int AF_SkipChunk(gooheader *gooheader) {
  AF_CHECK(!(!gooheader));
  AF_CHECK(!(!gooheader->file));
  if (gooheader->typecode & 0x80000000u) return 0;
  if (gooheader->length < 1) return AF_ILLEGAL_INPUT;
  return AF_Skip(gooheader->length, gooheader);
}

int AF_BeginChunkCRC(gooheader *header) {
  AF_CHECK(!(!header));
  AF_CHECK(!(!header->file));
  header->crc = 1;
  header->crc_flag = 1;
  return 0;
}

/* Stores the CRC high byte first.  Returns 0, AF_UNABLE_TO_WRITE,
 * AF_CRC_FAILED or AF_ILLEGAL_INPUT. */
int AF_WriteChunkCRC(gooheader *header) {
  AF_CHECK(!(!header));
  AF_CHECK(!(!header->file));
  uint16_t crc = header->crc;
  AF_AugmentCRC(&crc);
  const unsigned char b[2] = {(unsigned char)(crc >> 8), (unsigned char)(crc & 0xFF)};
  int rc = AF_Write(1, &b[0], header);
  if (!rc) rc = AF_Write(1, &b[1], header);
  if (rc) return rc;
  return header->crc != 0 ? AF_CRC_FAILED : 0;
}

/* Reads the two CRC bytes; the register must end at 0.  Returns 0,
 * AF_CRC_FAILED, a read code or AF_ILLEGAL_INPUT. */
int AF_ReadChunkCRC(gooheader *header) {
  AF_CHECK(!(!header));
  AF_CHECK(!(!header->file));
  unsigned char b[2];
  const int rc = AF_Read(2, b, header);
  if (rc) return rc;
  return header->crc != 0 ? AF_CRC_FAILED : 0;
}

static int WriteText(const char *text, gooheader *header) {
  return AF_Write(strlen(text), text, header);
}

/* Writes the 32-byte file start and the start chunk (typecode 1) with the
 * time, units, build, interface, optional contact lines and notes.
 * Returns 0, the first failing write's code, or AF_ILLEGAL_INPUT. */
int AF_WriteFileStart(int units, const char *interface_text, const char *notes,
                      int contact_flag, FILE *file) {
  AF_CHECK(!(!file));
  gooheader raw;
  memset(&raw, 0, sizeof raw);
  raw.file = file;
  char start[kFileStartLength + 1];
  snprintf(start, sizeof start, "%s%8d", kFileMagic, 1);
  int rc = AF_Write(kFileStartLength, start, &raw);
  if (rc) return rc;

  gooheader h;
  rc = AF_BeginWriteChunk(1, 0, &h, file);
  if (rc) return rc;
  char line[256];
  int year, month, day, hour, minute, second;
  if (!(rc = WriteText("\nLast modified: ", &h))) {
    if (AF_GetCurrentTime(&year, &month, &day, &hour, &minute, &second) == 0) {
      char date[64];
      AF_FormatTime(year, month, day, hour, minute, second, date);
      snprintf(line, sizeof line, "%4d%02d%02d.%02d%02d%02d UCT  %s\n", year, month,
               day, hour, minute, second, date);
      rc = WriteText(line, &h);
    } else {
      rc = WriteText("Not available\n", &h);
    }
  }
  if (!rc) {
    char unit_name[32] = "";
    AF_GetUnitName(1, 0, units, unit_name);
    snprintf(line, sizeof line, "Units:         %s\n", unit_name);
    rc = WriteText(line, &h);
  }
  if (!rc) {
    snprintf(line, sizeof line, "Preprocessor:  Alder Ford Geometry file IO (%s)\n", __DATE__);
    rc = WriteText(line, &h);
  }
  if (!rc) rc = WriteText("Interface:     ", &h);
  if (!rc)
    rc = WriteText(interface_text && interface_text[0] ? interface_text : "Not available", &h);
  if (!rc) rc = WriteText("\n", &h);
  if (!rc && contact_flag)
    rc = WriteText(
        "  Zento Geometry Group\n"
        "  Postal address: on request\n"
        "  Fax: none\n"
        "  E-mail: geometry@zento.invalid\n"
        "  Web: https://zento.invalid/\n",
        &h);
  if (!rc && notes && notes[0]) {
    rc = WriteText(notes, &h);
    if (!rc) rc = WriteText("\n\n", &h);
  }
  if (rc) return rc;
  return AF_EndWriteChunk(&h);
}

/* Bytes left in the file from the current position, or -1 when the stream
 * cannot tell. */
static long RemainingBytes(FILE *file) {
  const long here = AF_Tell(file);
  if (here < 0 || AF_Seek(file, 0, SEEK_END) != 0) return -1;
  const long end = AF_Tell(file);
  if (AF_Seek(file, here, SEEK_SET) != 0) return -1;
  return end < here ? 0 : end - here;
}

/* Parses the version field: leading blanks, then a decimal integer. */
static int ParseVersion(const char *field, size_t n, int *version) {
  size_t i = 0;
  while (i < n && field[i] == ' ') i++;
  int negative = 0;
  if (i < n && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  if (i >= n || field[i] < '0' || field[i] > '9') return -1;
  long v = 0;
  for (; i < n && field[i] >= '0' && field[i] <= '9'; i++) v = v * 10 + (field[i] - '0');
  *version = (int)(negative ? -v : v);
  return 0;
}

/* Checks the file start and the start chunk; passes the start text to the
 * callback when given.  Returns 0 (positioned at the first chunk after the
 * start chunk), AF_UNEXPECTED_VALUE, AF_OUT_OF_MEMORY, a read code or
 * AF_ILLEGAL_INPUT. */
int AF_ReadFileStart(int *version_number, AF_START_TEXT_CALLBACK callback,
                     FILE *file) {
  AF_CHECK(!(!file || !version_number));
  *version_number = 0;
  gooheader raw;
  memset(&raw, 0, sizeof raw);
  raw.file = file;
  char start[kFileStartLength];
  int rc = AF_Read(kFileStartLength, start, &raw);
  if (rc) return rc;
  if (memcmp(start, kFileMagic, kMagicLength) != 0) return AF_UNEXPECTED_VALUE;
  int version = 0;
  if (ParseVersion(start + kMagicLength, kFileStartLength - kMagicLength, &version) ||
      version < 1)
    return AF_UNEXPECTED_VALUE;
  *version_number = version;

  gooheader h;
  rc = AF_BeginReadChunk(&h, file);
  if (rc) return rc;
  if (h.typecode != 1 || h.length < 0) return AF_UNEXPECTED_VALUE;
  const long remaining = RemainingBytes(file);
  if (h.length > kMaxStartTextLength || (remaining >= 0 && h.length > remaining))
    return AF_UNEXPECTED_VALUE;
  if (!callback) return AF_Skip(h.length, &h);
  char *text = static_cast<char *>(malloc((size_t)h.length + 1));
  if (!text) {
    AF_REPORT_NO_MEMORY(text);
    return AF_OUT_OF_MEMORY;
  }
  rc = AF_Read((size_t)h.length, text, &h);
  if (rc) {
    free(text);
    return rc;
  }
  text[h.length] = 0;
  callback(text);
  free(text);
  return 0;
}
