// lwo.h: the steps of the LightWave object reader and writer: the byte
// helpers with their byte counters, the header check, the two-pass parse
// into LwoData, and the meshes made from it through a sink.
#ifndef ZT_EXCHANGE_LWO_H
#define ZT_EXCHANGE_LWO_H

#include <stdint.h>
#include <stdio.h>

#include "exchange/exchange_sink.h"

// A file can index at most this many points (16-bit indices).
constexpr int32_t LWO_MAX_POINTS = 65535;
// Bytes of one point in PNTS.
constexpr int64_t LWO_POINT_BYTES = 12;

// Chunk and form ids, as the 32-bit big-endian words of their letters.
constexpr uint32_t LwoId(const char (&s)[5]) {
  return (uint32_t)(uint8_t)s[0] << 24 | (uint32_t)(uint8_t)s[1] << 16 | (uint32_t)(uint8_t)s[2] << 8 |
         (uint32_t)(uint8_t)s[3];
}
constexpr uint32_t LWO_FORM = LwoId("FORM");
constexpr uint32_t LWO_LWOB = LwoId("LWOB");
constexpr uint32_t LWO_PNTS = LwoId("PNTS");
constexpr uint32_t LWO_SRFS = LwoId("SRFS");
constexpr uint32_t LWO_POLS = LwoId("POLS");
constexpr uint32_t LWO_SURF = LwoId("SURF");
constexpr uint32_t LWO_COLR = LwoId("COLR");

struct LwoSurface {
  char *name;         // owned, never null (empty for a surface without a name)
  uint8_t color[3];   // 255, 255, 255 until a SURF chunk's COLR sets it
};

// The result of a parse.
struct LwoData {
  int32_t pointCount, faceCount, surfaceCount;
  double *points;        // 3 doubles per point, in the model's axes
  int32_t *faces;        // 4 indices per face; a triangle repeats its third
  int32_t *faceSurface;  // 0-based surface of every face
  LwoSurface *surfaces;
};

// ---- Byte helpers ----
// Each reads (writes) one item; the bytes are subtracted from (added to)
// both counters that are not null.  Returns 1; 0 at the end of the file
// (a failed write).

int32_t ReadLwoByte(FILE *f, uint8_t *v, int64_t *count1, int64_t *count2);
int32_t ReadLwoU2(FILE *f, uint16_t *v, int64_t *count1, int64_t *count2);
int32_t ReadLwoI2(FILE *f, int16_t *v, int64_t *count1, int64_t *count2);
int32_t ReadLwoU4(FILE *f, uint32_t *v, int64_t *count1, int64_t *count2);
int32_t ReadLwoFloat(FILE *f, double *v, int64_t *count1, int64_t *count2);
// Skips n bytes (counted as read).  0 when the file ends first.
int32_t SkipLwoChunk(FILE *f, int64_t n, int64_t *count1, int64_t *count2);
int32_t WriteLwoByte(FILE *f, uint8_t v, int64_t *count1, int64_t *count2);
int32_t WriteLwoU2(FILE *f, uint16_t v, int64_t *count1, int64_t *count2);
int32_t WriteLwoU4(FILE *f, uint32_t v, int64_t *count1, int64_t *count2);
int32_t WriteLwoFloat(FILE *f, double v, int64_t *count1, int64_t *count2);

// ---- Reading ----

// Checks "FORM", the form size and "LWOB".  Returns 1 with the bytes of
// the form still to read (the form size less 4, and no more than the
// file holds after the header); 0 with "This is a corrupt LightWave
// file.\n" (no FORM) or "This doesn't appear to be a LightWave file.\n"
// (another form type), both after a beep, or when fewer than 1 byte is
// left.
int32_t CheckLwoHeader(FILE *f, int64_t *remaining);
// Parses the whole form from the start of the file in two passes (points
// and surface names, then polygons and surfaces).  Returns 1 with data
// filled (FreeLwoData frees it); 0 when the header is refused or memory
// runs out (data empty).
int32_t ParseLwoFile(FILE *f, LwoData *data);
void FreeLwoData(LwoData *data);
// Makes the meshes: one on the current layer when every face has one
// surface, else one per surface on a new layer.  Returns 1; 0 with
// "Couldn't find any data.\n" when points, faces or surfaces are missing.
// Frees the data either way.
int32_t BuildLwoMeshes(LwoData *data, const ExchangeSink *sink);
// The mesh of surface s (0-based) of a parse whose faces use several
// surfaces: its faces and the points they use, on a new layer.  1 when
// the sink took it; 0 when the surface has no face or memory runs out.
int32_t AddLwoLayerMesh(const LwoData *data, int32_t s, const ExchangeSink *sink);
// ReadLwoFile into any sink: same results and messages.
int32_t ReadLwoFileWithSink(const char *path, const ExchangeSink *sink);

#endif
