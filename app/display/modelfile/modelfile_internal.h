// modelfile_internal.h: what the model file's writer, reader and hooks
// share: little-endian field writes and bounded field reads over the chunk
// layer, and the reader's state (the bounds of the chunk being read, where
// it stopped and why).
#ifndef ZT_DISPLAY_MODELFILE_INTERNAL_H
#define ZT_DISPLAY_MODELFILE_INTERNAL_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "af/af.h"
#include "display/model_file.h"

// ---- Writing (each returns 0 or the chunk layer's code) ----

int MfPutU32(gooheader *h, uint32_t v);
int MfPutU16(gooheader *h, uint16_t v);
int MfPutDoubles(gooheader *h, const double *v, int32_t n);
int MfPutString(gooheader *h, const char *text);
// A short chunk: the value in the length word, never ended.
int MfShort(uint32_t typecode, uint32_t value, FILE *f);
// A data chunk holding one string.
int MfStringChunk(uint32_t typecode, const char *text, FILE *f);
// The end marker of a container.
int MfEndMarker(FILE *f);
// The object attributes of meshes and kernel objects: layer, colour word,
// transparency, texture and bump names when set.
int MfWriteAttributes(const ObjectHeader *h, FILE *f);
// The colour word of an object: red, green, blue, shine from bit 0 up.
uint32_t MfObjectColorWord(const ObjectHeader *h);
void MfSetObjectColor(ObjectHeader *h, uint32_t word);

// ---- Reading ----

// Marks where the data of a chunk begins when its header was read by the
// chunk layer directly (MfNextChunk marks it itself): the file position.
void MfBeginData(gooheader *chunk);
// The bytes of a data chunk not yet read, from its header and the file
// position; -1 when the position is unknown or past the chunk.
int64_t MfChunkLeft(const gooheader *chunk);
// Reads n bytes of the chunk, refusing to go past its end.  0; -1.
int MfGet(gooheader *chunk, void *out, int64_t n);
int MfGetU32(gooheader *chunk, uint32_t *v);
int MfGetDoubles(gooheader *chunk, double *v, int32_t n);
// A string into a new terminated copy (its count checked against the
// chunk first).  0; -1 for a count past the chunk, a failed read or
// memory.
int MfGetStringAlloc(gooheader *chunk, char **out);
// A string cut to fit size - 1 characters and terminated; the rest of it
// is skipped.  0; -1 as above.
int MfGetStringFixed(gooheader *chunk, char *out, size_t size);
// Positions the file at the end of a data chunk.  0; -1.
int MfSkipRest(gooheader *chunk);

// Where the reader stands: the end offset of the kernel object being read
// (or the file's end), and the first failure.  Containers of the model
// file hold no containers: each is read flat within its own length.
struct MfReadState {
  FILE *file;
  long fileEnd;
  long containerEnd;
  ModelReadStatus *status;
};
// The state of the read under way (null outside ReadModelFile).
extern MfReadState *g_MfRead;

// Records the first failure: the typecode, its offset, the reason.
void MfFail(uint32_t typecode, long offset, const char *reason);
// The next chunk header inside [now, end): 0 with the header (its data
// starts at length_position); 1 at end without a header; -1 for a header
// that is cut off or a data chunk whose length runs past end (reported
// through MfFail).
int MfNextChunk(gooheader *h, long end);
// The end offset of a data chunk MfNextChunk read.
inline long MfChunkEnd(const gooheader *h) { return h->length_position + h->length; }

// The attribute chunks common to meshes and kernel objects.  1 when the
// chunk was one of them and was read; 0 when it is another; -1 on damage.
int MfReadAttribute(gooheader *chunk, ObjectHeader *h);

// Links a header read from the file (CreateHeader while merging, else
// HookupHeader), shifts its layer, validates it and draws it.
void MfLinkReadHeader(ObjectHeader *h, int32_t layerShift);

// The mesh containers whose header was read: the object linked and drawn,
// or null (the container is passed over, the damage recorded).
ObjectHeader *ReadMeshObjectChunk(gooheader *container, int32_t layerShift);
ObjectHeader *ReadOldMeshChunk(gooheader *container, int32_t layerShift);

#endif
