// old_scene.h: the steps of the older object and scene readers: one old
// object record, the chunks of a chunked scene and its viewport record,
// each into any sink.  All numbers in these files are little-endian.
#ifndef ZT_EXCHANGE_OLD_SCENE_H
#define ZT_EXCHANGE_OLD_SCENE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "exchange/exchange_sink.h"

struct Viewport;

// The magics, compared over their length.
#define OLD_OBJECT_MAGIC "KVG3D1"
#define OLD_SCENE_MAGIC "KVGS3D1"
#define SCENE_MAGIC "SCN20"
#define SCENE_VIEWPORT_CHUNK "VIEWPORT20"
// Fixed sizes of the records.
constexpr size_t OLD_OBJECT_HEADER_BYTES = 65;
constexpr size_t OLD_SCENE_HEADER_BYTES = 46;
constexpr size_t SCENE_CHUNK_HEADER_BYTES = 8;
constexpr size_t SCENE_VIEWPORT_BYTES = 192;
constexpr uint16_t SCENE_CHUNK_TAG = 0x59AB;
// The most points, edges and faces of one old object.
constexpr int32_t OLD_OBJECT_MAX_COUNT = 15000;

// A chunk as the class read-chunk slot and ReadViewportChunk take it.
struct SceneChunkRecord {
  const char *name;
  size_t size;
  const uint8_t *data;
};

// One old object record at the file's position, left after it.  Returns 1
// when the sink made a mesh; 0 with "This file is messed up.\n" (a short
// header or array, another magic, a count above 15000), "Not enough memory
// to read file.\n", or "Error Creating Object.\n" (the mesh was refused).
int32_t ReadOldSceneObjectWithSink(FILE *file, const ExchangeSink *sink);
// The same into the model.
int32_t ReadOldSceneObject(FILE *file);
// ReadOldObjectFile, ReadOldScene and OpenScene into any sink: same results
// and messages (OpenScene's viewport steps at the end are the model's).
int32_t ReadOldObjectFileWithSink(const char *path, const ExchangeSink *sink);
int32_t ReadOldSceneWithSink(const char *path, const ExchangeSink *sink);
int32_t OpenSceneWithSink(const char *path, const ExchangeSink *sink);

// Decodes a VIEWPORT20 record.  1 with out filled; 0 with "Bogus Viewport
// Chunk\n" when the size is not 192; -1 (silent) when a value is out of
// its range (fractions not finite, outside [0, 1] or not ordered; a
// projection other than 1 or 2; a scale, divisor or spacing not finite and
// positive; a grid count outside 0 ... GRID_SECTIONS_MAX; a point or angle
// not finite).
int32_t DecodeViewportChunk(const uint8_t *data, size_t size, ExchangeViewport *out);
// A new viewport from the record (CreateViewport, the stored fields, the
// grid rebuilt), not yet laid out; null when it cannot be made.
Viewport *ViewportFromRecord(const ExchangeViewport *record);
// DecodeViewportChunk, then ViewportFromRecord; null on either failure.
Viewport *ReadViewportChunk(const SceneChunkRecord *chunk);

#endif
