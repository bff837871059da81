// bmp_file.cpp: Windows BMP files, field by field in little-endian order.
// The files come from anywhere, so every count, size and offset is checked
// in 64-bit arithmetic against the format, a cap and the file's length
// before anything is allocated.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display/bitmap_files.h"

namespace {

// The file header's fields the reader needs.
struct BmpFileHeader {
  uint16_t type;
  uint32_t size;
  uint32_t offBits;
};

// What the checks leave: the colours, the table's end and the rows' size.
struct BmpLayout {
  int64_t colors;
  int64_t tableEnd;  // file offset of the rows when bfOffBits is 0
  int64_t imageBytes;
  int64_t blockBytes;  // header + colour table + rows in memory
  int64_t rowsAt;      // file offset of the rows
};

uint16_t Get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
void Put16(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

void DecodeInfoHeader(const uint8_t *b, DIBHeader *h) {
  h->biSize = Get32(b);
  h->biWidth = (int32_t)Get32(b + 4);
  h->biHeight = (int32_t)Get32(b + 8);
  h->biPlanes = Get16(b + 12);
  h->biBitCount = Get16(b + 14);
  h->biCompression = Get32(b + 16);
  h->biSizeImage = Get32(b + 20);
  h->biXPelsPerMeter = (int32_t)Get32(b + 24);
  h->biYPelsPerMeter = (int32_t)Get32(b + 28);
  h->biClrUsed = Get32(b + 32);
  h->biClrImportant = Get32(b + 36);
}

void EncodeInfoHeader(const DIBHeader *h, uint8_t *b) {
  Put32(b, h->biSize);
  Put32(b + 4, (uint32_t)h->biWidth);
  Put32(b + 8, (uint32_t)h->biHeight);
  Put16(b + 12, h->biPlanes);
  Put16(b + 14, h->biBitCount);
  Put32(b + 16, h->biCompression);
  Put32(b + 20, h->biSizeImage);
  Put32(b + 24, (uint32_t)h->biXPelsPerMeter);
  Put32(b + 28, (uint32_t)h->biYPelsPerMeter);
  Put32(b + 32, h->biClrUsed);
  Put32(b + 36, h->biClrImportant);
}

// The file's length, the position left at 0; -1 when it cannot be told.
int64_t FileLength(FILE *f) {
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  const long n = ftell(f);
  if (n < 0 || fseek(f, 0, SEEK_SET) != 0) return -1;
  return (int64_t)n;
}

// Reads both headers and checks them against the format and the file of
// length fileLength.  Returns 1 with the header, file header and layout.
int ReadAndCheckHeaders(FILE *f, int64_t fileLength, BmpFileHeader *fh, DIBHeader *h, BmpLayout *l) {
  uint8_t b[BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES];
  if (fileLength < (int64_t)sizeof b || fread(b, 1, sizeof b, f) != sizeof b) return 0;
  fh->type = Get16(b);
  fh->size = Get32(b + 2);
  fh->offBits = Get32(b + 10);
  DecodeInfoHeader(b + BMP_FILE_HEADER_BYTES, h);
  if (fh->type != BMP_FILE_TYPE || h->biSize != (uint32_t)BMP_INFO_HEADER_BYTES || h->biPlanes != 1) return 0;
  const int bits = h->biBitCount;
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || h->biCompression != 0) return 0;
  if (h->biWidth <= 0 || h->biHeight <= 0) return 0;
  const int64_t maxColors = bits == 24 ? 256 : (int64_t)1 << bits;
  if ((int64_t)h->biClrUsed > maxColors) return 0;
  l->colors = h->biClrUsed ? (int64_t)h->biClrUsed : bits == 24 ? 0 : (int64_t)1 << bits;
  const int64_t rowBytes = ((int64_t)bits * h->biWidth + 31) / 32 * 4;
  // A row longer than the file cannot be there; the product is checked too.
  if (rowBytes > fileLength || __builtin_mul_overflow(rowBytes, (int64_t)h->biHeight, &l->imageBytes))
    return 0;
  l->blockBytes = BMP_INFO_HEADER_BYTES + 4 * l->colors + l->imageBytes;
  l->tableEnd = BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES + 4 * l->colors;
  if (l->blockBytes > DIB_MAX_BYTES || l->imageBytes > fileLength) return 0;
  if (fh->offBits == 0) {
    l->rowsAt = l->tableEnd;
    if (l->tableEnd + l->imageBytes > fileLength) return 0;
  } else {
    l->rowsAt = fh->offBits;
    if (l->rowsAt < l->tableEnd || l->rowsAt > fileLength - l->imageBytes) return 0;
  }
  return 1;
}

}  // namespace

int32_t ReadBMPHeader(const char *name, DIBHeader *out) {
  if (!name || !out) return 0;
  FILE *f = fopen(name, "rb");
  if (!f) return 0;
  BmpFileHeader fh;
  BmpLayout l;
  DIBHeader h;
  const int ok = ReadAndCheckHeaders(f, FileLength(f), &fh, &h, &l);
  fclose(f);
  if (ok) *out = h;
  return ok;
}

DIBHeader *ReadBMPFile(const char *name) {
  if (!name) return NULL;
  FILE *f = fopen(name, "rb");
  if (!f) return NULL;
  BmpFileHeader fh;
  BmpLayout l;
  DIBHeader h;
  DIBHeader *dib = NULL;
  if (ReadAndCheckHeaders(f, FileLength(f), &fh, &h, &l)) dib = (DIBHeader *)malloc((size_t)l.blockBytes);
  if (dib) {
    if (h.biClrUsed == 0) h.biClrUsed = (uint32_t)l.colors;
    // The rows' size is what was read, whatever the file claims.
    h.biSizeImage = (uint32_t)l.imageBytes;
    *dib = h;
    uint8_t *table = (uint8_t *)dib + BMP_INFO_HEADER_BYTES;
    const size_t tableBytes = (size_t)(4 * l.colors);
    const int ok = fread(table, 1, tableBytes, f) == tableBytes && fseek(f, (long)l.rowsAt, SEEK_SET) == 0 &&
                   fread(table + tableBytes, 1, (size_t)l.imageBytes, f) == (size_t)l.imageBytes;
    if (!ok) {
      free(dib);
      dib = NULL;
    }
  }
  fclose(f);
  return dib;
}

int32_t WriteBMPFile(DIBHeader *dib, const char *name) {
  if (!dib || !name || dib->biSize != (uint32_t)BMP_INFO_HEADER_BYTES) return 0;
  const int64_t total = DIBTotalSize(dib), palette = DIBPaletteSize(dib);
  if (total > DIB_MAX_BYTES) return 0;
  FILE *f = fopen(name, "wb");
  if (!f) return 0;
  dib->biSizeImage = (uint32_t)DIBImageSize(dib);
  uint8_t b[BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES];
  Put16(b, BMP_FILE_TYPE);
  Put32(b + 2, (uint32_t)(total + BMP_FILE_HEADER_BYTES));
  Put32(b + 6, 0);
  Put32(b + 10, (uint32_t)(palette + BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES));
  EncodeInfoHeader(dib, b + BMP_FILE_HEADER_BYTES);
  const size_t rest = (size_t)(total - BMP_INFO_HEADER_BYTES);
  const int ok = fwrite(b, 1, sizeof b, f) == sizeof b &&
                 fwrite((const uint8_t *)dib + BMP_INFO_HEADER_BYTES, 1, rest, f) == rest;
  return (fclose(f) == 0) && ok;
}
