// model_fields.cpp: the model file's fields on the chunk layer:
// little-endian writes, reads bounded by the chunk being read and by its
// container, and the attribute chunks that meshes and kernel objects share.
#include <limits.h>
#include <stdlib.h>

#include "document/layer.h"
#include "modelfile_internal.h"

// Packs numbers, strings and attributes into chunks of a model file and takes them out again. A
// write puts a header, then its fields, and stops at the first failing code. A read starts with
// MfNextChunk, which checks a header against its container and notes where the data begins; the
// MfGet functions then measure what is left of the chunk from that point. The first failure goes
// through MfFail into the status behind g_MfRead, so that pointer must be set before MfNextChunk
// runs.
MfReadState *g_MfRead;

// ---- Writing ----

int MfPutU32(gooheader *h, uint32_t v) {
  // Shifting fixes the byte order whatever the machine's own: 0x01020304 goes out as 04 03 02 01.
  const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  return AF_Write(sizeof b, b, h);
}

int MfPutU16(gooheader *h, uint16_t v) {
  const uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
  return AF_Write(sizeof b, b, h);
}

int MfPutDoubles(gooheader *h, const double *v, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    // The bits are copied into an integer so that they can be shifted out low byte first, as in
    // MfPutU32.
    uint64_t u;
    memcpy(&u, &v[i], sizeof u);
    uint8_t b[8];
    for (int k = 0; k < 8; k++) b[k] = (uint8_t)(u >> (8 * k));
    const int rc = AF_Write(sizeof b, b, h);
    if (rc) return rc;
  }
  return 0;
}

int MfPutString(gooheader *h, const char *text) {
  const size_t n = text ? strlen(text) : 0;
  // A chunk's length is a signed 32-bit number, so a longer text could not be described by its
  // header.
  if (n > INT32_MAX) return AF_UNABLE_TO_WRITE;
  int rc = MfPutU32(h, (uint32_t)n);
  // No terminator is written: "abc" takes 7 bytes, 03 00 00 00 and the three letters. A null text
  // becomes a length of 0.
  if (!rc) rc = AF_Write(n, text, h);
  return rc;
}

int MfShort(uint32_t typecode, uint32_t value, FILE *f) {
  gooheader h;
  // The value sits in the header's length word, so there is no body and no AF_EndWriteChunk to
  // match.
  return AF_BeginWriteChunk(typecode, (int32_t)value, &h, f);
}

int MfStringChunk(uint32_t typecode, const char *text, FILE *f) {
  gooheader h;
  int rc = AF_BeginWriteChunk(typecode, 0, &h, f);
  if (!rc) rc = MfPutString(&h, text);
  if (!rc) rc = AF_EndWriteChunk(&h);
  return rc;
}

int MfEndMarker(FILE *f) { return MfShort(MDL_END, 0, f); }

uint32_t MfObjectColorWord(const ObjectHeader *h) {
  // Red is not assumed, just the order: color 10, 20, 30 with shine 40 gives 0x281E140A.
  // MfSetObjectColor undoes exactly this.
  return (uint32_t)h->color[0] | (uint32_t)h->color[1] << 8 | (uint32_t)h->color[2] << 16 |
         (uint32_t)h->shine << 24;
}

void MfSetObjectColor(ObjectHeader *h, uint32_t word) {
  h->color[0] = (uint8_t)word;
  h->color[1] = (uint8_t)(word >> 8);
  h->color[2] = (uint8_t)(word >> 16);
  h->shine = (uint8_t)(word >> 24);
}

int MfWriteAttributes(const ObjectHeader *h, FILE *f) {
  int rc = MfShort(MDL_OBJECT_LAYER, (uint32_t)h->layer, f);
  if (!rc) rc = MfShort(MDL_COLOR, MfObjectColorWord(h), f);
  if (!rc) rc = MfShort(MDL_TRANSPARENCY, h->transparency, f);
  // A name that is not set gets no chunk, which the reader sees as a field left as it was.
  if (!rc && h->textureFile) rc = MfStringChunk(MDL_TEXTURE, h->textureFile, f);
  if (!rc && h->bumpFile) rc = MfStringChunk(MDL_BUMP, h->bumpFile, f);
  return rc;
}

// ---- Reading ----

void MfBeginData(gooheader *chunk) {
  // A position already noted by MfNextChunk is kept; otherwise the file must stand at the first
  // data byte now.
  if (chunk->length_position == 0) chunk->length_position = AF_Tell(chunk->file);
}

int64_t MfChunkLeft(const gooheader *chunk) {
  // MfNextChunk records where the data begins in length_position.
  const long pos = AF_Tell(chunk->file);
  if (pos < 0) return -1;
  // With data from 108 and length 20 the end is 128, so at position 120 there are 8 bytes left. A
  // position past the end gives -1, not 0.
  const int64_t end = (int64_t)chunk->length_position + chunk->length;
  return pos <= end ? end - pos : -1;
}

int MfGet(gooheader *chunk, void *out, int64_t n) {
  // A lost or overrun position gives -1 from MfChunkLeft, which is below every n that gets here,
  // so it fails too.
  if (n < 0 || MfChunkLeft(chunk) < n) return -1;
  // Returning early leaves out untouched, so it may be null for an empty field, as in
  // ReadUserData.
  if (n == 0) return 0;
  return AF_ReadBytes(out, (size_t)n, chunk->file) == (size_t)n ? 0 : -1;
}

int MfGetU32(gooheader *chunk, uint32_t *v) {
  uint8_t b[4];
  if (MfGet(chunk, b, 4)) return -1;
  *v = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
  return 0;
}

int MfGetDoubles(gooheader *chunk, double *v, int32_t n) {
  // The whole array is checked first, in 64 bits, so a short chunk fails before v is changed.
  if (MfChunkLeft(chunk) < 8 * (int64_t)n) return -1;
  for (int32_t i = 0; i < n; i++) {
    uint8_t b[8];
    if (MfGet(chunk, b, 8)) return -1;
    uint64_t u = 0;
    for (int k = 7; k >= 0; k--) u = u << 8 | b[k];
    memcpy(&v[i], &u, sizeof u);
  }
  return 0;
}

int MfGetStringAlloc(gooheader *chunk, char **out) {
  uint32_t n;
  *out = NULL;
  // The length is compared with the chunk before malloc, so a damaged length cannot ask for more
  // than the chunk holds plus one byte.
  if (MfGetU32(chunk, &n) || MfChunkLeft(chunk) < (int64_t)n) return -1;
  char *s = (char *)malloc((size_t)n + 1);
  if (!s) return -1;
  if (MfGet(chunk, s, n)) {
    free(s);
    return -1;
  }
  s[n] = 0;
  *out = s;
  return 0;
}

int MfGetStringFixed(gooheader *chunk, char *out, size_t size) {
  uint32_t n;
  if (MfGetU32(chunk, &n) || MfChunkLeft(chunk) < (int64_t)n) return -1;
  // A long text is cut, not refused: with size 16 and n 20, 15 bytes are kept and the seek below
  // passes the other 5. The size must be at least 1, since size - 1 is unsigned.
  const size_t keep = n < size - 1 ? n : size - 1;
  if (MfGet(chunk, out, (int64_t)keep)) return -1;
  out[keep] = 0;
  return AF_Seek(chunk->file, (long)(n - keep), SEEK_CUR) == 0 ? 0 : -1;
}

int MfSkipRest(gooheader *chunk) {
  // Meant for data chunks: in a value chunk the length is a value, not a distance to skip.
  const int64_t left = MfChunkLeft(chunk);
  if (left < 0) return -1;
  return AF_Seek(chunk->file, (long)left, SEEK_CUR) == 0 ? 0 : -1;
}

void MfFail(uint32_t typecode, long offset, const char *reason) {
  // The first failure wins. The innermost check reports the exact place, and the wider reports
  // made by its callers on the way out change nothing.
  if (!g_MfRead || !g_MfRead->status || g_MfRead->status->damaged) return;
  ModelReadStatus *s = g_MfRead->status;
  s->damaged = 1;
  s->typecode = typecode;
  s->offset = offset;
  snprintf(s->reason, sizeof s->reason, "%s", reason);
}

// Chunks whose length word carries a value: bit 31 set, and the tracing
// bitmap's hidden flag.
static int MfIsValueChunk(uint32_t typecode) {
  return (typecode & 0x80000000u) || typecode == MDL_TRACE_HIDDEN;
}

int MfNextChunk(gooheader *h, long end) {
  FILE *f = g_MfRead->file;
  const long at = AF_Tell(f);
  if (at < 0) {
    MfFail(0, at, "the file position is lost");
    return -1;
  }
  // Returns 1 at the container's end, 0 with a chunk in h, and -1 on damage.
  if (at >= end) return 1;
  if (end - at < 8) {
    MfFail(0, at, "a chunk header is cut off");
    return -1;
  }
  if (AF_BeginReadChunk(h, f) != 0) {
    MfFail(0, at, "a chunk header cannot be read");
    return -1;
  }
  // Where the data begins: the bounded reads measure from here.
  h->length_position = at + 8;
  // A value chunk carries its value in the length word and no data.
  if (MfIsValueChunk(h->typecode)) return 0;
  // At 100 with length 50 the chunk ends at 158, so a container ending at 150 refuses it.
  if (h->length < 0 || (int64_t)at + 8 + h->length > (int64_t)end) {
    MfFail(h->typecode, at, h->length < 0 ? "a chunk length is negative"
                                          : "a chunk runs past the end of its container");
    return -1;
  }
  return 0;
}

int MfReadAttribute(gooheader *c, ObjectHeader *h) {
  switch (c->typecode) {
    case MDL_TRANSPARENCY: h->transparency = (uint32_t)c->length; return 1;
    case MDL_COLOR: MfSetObjectColor(h, (uint32_t)c->length); return 1;
    case MDL_OBJECT_LAYER: h->layer = c->length; return 1;
    case MDL_TEXTURE:
    case MDL_BUMP: {
      char **slot = c->typecode == MDL_TEXTURE ? &h->textureFile : &h->bumpFile;
      char *s = NULL;
      // Returns 1 for an attribute taken, 0 for another chunk, -1 on damage. The old name is freed
      // only after the new one is complete, so a repeated chunk replaces it.
      if (MfGetStringAlloc(c, &s) || MfSkipRest(c)) {
        free(s);
        MfFail(c->typecode, c->length_position - 8, "a texture or bump name does not fit its chunk");
        return -1;
      }
      free(*slot);
      *slot = s;
      return 1;
    }
  }
  return 0;
}

void MfLinkReadHeader(ObjectHeader *h, int32_t layerShift) {
  // Out-of-range layers count as layer 0, as everywhere in the model.
  const int64_t layer = (int64_t)h->layer + layerShift;
  // The shift is the layer count before the read. With 3 old layers and 2 read, file layer 1
  // becomes 4, while 2 would be 5 and falls to 0. The unshifted number is tested for its sign, or
  // -1 would pass as 2.
  h->layer = h->layer < 0 || layer >= LayerTable.count ? 0 : (int32_t)layer;
  if (g_ReadIntoUndo)
    CreateHeader(h);
  else
    HookupHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
  if (g_MfRead && g_MfRead->status) g_MfRead->status->objects++;
}
