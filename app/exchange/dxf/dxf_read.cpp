// dxf_read.cpp: the DXF reader: groups, the ENTITIES section, polygon and
// polyface meshes, 3DFACEs gathered per layer, POINTs and LINEs, handed to
// a sink.  Every count and index comes from the file and is checked
// before it is used; nothing here draws or links objects (the sink does).
#include <limits.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "common/exchange_text.h"
#include "display/geom_util.h"
#include "display/vec_math.h"
#include "exchange/dxf.h"
#include "shell/console.h"

// ---- Lines and numbers ----

// Where the lines come from: the file itself (one group read on its own)
// or the buffered reader of a whole import.
struct DxfLines {
  FILE *file;
  ExchangeLineReader *reader;
};

static int32_t DxfReadLine(DxfLines *in, char buf[DXF_LINE_MAX + 1]) {
  const int32_t n = in->reader ? ExchangeReaderLine(in->reader, buf, DXF_LINE_MAX)
                               : ExchangeReadLine(in->file, buf, DXF_LINE_MAX);
  return n >= 0;
}

// "%d" with its range checked: a value outside 32 bits does not parse.
static int32_t DxfParseInt(const char *s, int32_t *out) { return ExchangeParseInt32(s, out); }

// "%lf", refusing values that are not finite.
static int32_t DxfParseDouble(const char *s, double *out) { return ExchangeParseDouble(s, out, NULL); }

static void DxfStoreDouble(DxfGroupRecord *r, int32_t code, double v) {
  if (code >= 10 && code <= 18) r->x[code - 10] = v;
  else if (code >= 20 && code <= 28) r->y[code - 20] = v;
  else if (code >= 30 && code <= 38) r->z[code - 30] = v;
  else if (code == 39) r->thickness = v;
  else if (code >= 40 && code <= 48) r->real[code - 40] = v;
  else if (code >= 50 && code <= 58) r->angle[code - 50] = v;
  else if (code == 210) r->extrusion[0] = v;
  else if (code == 220) r->extrusion[1] = v;
  else if (code == 230) r->extrusion[2] = v;
}

static int32_t DxfReadGroupFrom(DxfLines *file, char codeLine[DXF_LINE_MAX + 1],
                                char valueLine[DXF_LINE_MAX + 1], int32_t *code,
                                DxfGroupRecord *record) {
  codeLine[0] = 0;
  valueLine[0] = 0;
  int32_t c = 0;
  do {
    if (!DxfReadLine(file, codeLine)) return 0;
  } while (!DxfParseInt(codeLine, &c));
  if (!DxfReadLine(file, valueLine)) return 0;
  *code = c;
  const int32_t d = (c % 100) / 10;
  if (d == 0) {
    if (c == 8) {
      const size_t n = strnlen(valueLine, DXF_LAYER_NAME_MAX);
      memcpy(record->layer, valueLine, n);
      record->layer[n] = 0;
    }
  } else if (d >= 1 && d <= 5) {
    double v;
    while (!DxfParseDouble(valueLine, &v))
      if (!DxfReadLine(file, valueLine)) return 0;
    DxfStoreDouble(record, c, v);
  } else if (d == 6 || d == 7) {
    int32_t v;
    while (!DxfParseInt(valueLine, &v))
      if (!DxfReadLine(file, valueLine)) return 0;
    if (c >= 70 && c <= 79) record->flags[c - 70] = v;
  }
  return 1;
}

int32_t ReadDxfGroup(FILE *file, char codeLine[DXF_LINE_MAX + 1], char valueLine[DXF_LINE_MAX + 1],
                     int32_t *code, DxfGroupRecord *record) {
  DxfLines in = {file, NULL};
  return DxfReadGroupFrom(&in, codeLine, valueLine, code, record);
}

// ---- Buffers ----

static int32_t DxfAddPoint(MeshBuffer *b, double x, double y, double z) {
  const double p[3] = {x, y, z};
  return ExchangeRoomForPoint(b, DXF_LAYER_START_ROOM) && MeshBufferAddPoint(b, p);
}

static int32_t DxfAddFace(MeshBuffer *b, int32_t a, int32_t c, int32_t d, int32_t e) {
  const int32_t f[4] = {a, c, d, e};
  return ExchangeRoomForFace(b, DXF_LAYER_START_ROOM) && MeshBufferAddFace(b, f);
}

// ---- Reader state ----

// One collector of 3DFACEs per layer name (compared ignoring case).
struct DxfLayerFaceMesh {
  DxfLayerFaceMesh *next;
  char layer[DXF_LAYER_NAME_MAX + 1];
  MeshBuffer mesh;
};

struct DxfPolylineState {
  int32_t meshMode;   // 1: a polygon mesh (group 70 bit 16)
  int32_t closedM;    // bit 1 of group 70
  int32_t closedN;    // bit 32 of group 70
  int32_t m, n;       // groups 71 and 72 of a polygon mesh
  int32_t depth;      // mesh and polyface polylines begun and not ended
  int32_t started;    // 1 when the buffer was started
  MeshBuffer buffer;
};

struct DxfReader {
  const ExchangeSink *sink;
  DxfPolylineState poly;
  DxfLayerFaceMesh *layers;
};

enum DxfEntityKind {
  DXF_NONE,
  DXF_POLYLINE,
  DXF_VERTEX,
  DXF_SEQEND,
  DXF_3DFACE,
  DXF_ATTRIB,
  DXF_POINT,
  DXF_LINE,
};

static int32_t DxfEntityKindOf(const char *value) {
  static const struct {
    const char *name;
    int32_t kind;
  } k_Kinds[] = {{"POLYLINE", DXF_POLYLINE}, {"VERTEX", DXF_VERTEX}, {"SEQEND", DXF_SEQEND},
                 {"3DFACE", DXF_3DFACE},     {"ATTRIB", DXF_ATTRIB}, {"POINT", DXF_POINT},
                 {"LINE", DXF_LINE}};
  for (const auto &k : k_Kinds)
    if (strcasecmp(value, k.name) == 0) return k.kind;
  return DXF_NONE;
}

static void DxfReleasePolyline(DxfPolylineState *s) {
  FreeMeshBuffer(&s->buffer);
  const int32_t depth = s->depth;
  memset(s, 0, sizeof *s);
  s->depth = depth;
}

// Hands a buffer's arrays to the sink (trimmed to their counts); the
// buffer is emptied.
static void DxfEmitMesh(DxfReader *r, MeshBuffer *b) {
  const int32_t np = b->pointCount, nf = b->faceCount;
  TrimMeshBufferPoints(b);
  TrimMeshBufferFaces(b);
  double *points = (double *)b->points;
  int32_t *faces = (int32_t *)b->faces;
  memset(b, 0, sizeof *b);
  ExchangeMeshStyle style = {0, {255, 255, 255}, NULL, 1};
  r->sink->mesh(r->sink->data, np, nf, points, faces, &style);
}

// ---- Entities ----

static void DxfBeginPolyline(DxfReader *r, const DxfGroupRecord *g) {
  DxfPolylineState *s = &r->poly;
  DxfReleasePolyline(s);
  const int32_t flags = g->flags[0];
  if (flags & 16) {
    s->meshMode = 1;
    s->closedM = (flags & 1) != 0;
    s->closedN = (flags & 32) != 0;
    s->m = g->flags[1];
    s->n = g->flags[2];
  } else if (flags != 64) {
    return;  // a 2D or 3D polyline: its vertices are not collected
  }
  s->started = InitMeshBuffer(&s->buffer, DXF_POLYLINE_START_ROOM);
  s->depth++;
}

// |v| - 1 of a face index; 0 for INT32_MIN, whose magnitude does not fit.
static int32_t DxfFaceIndex(int32_t v, int32_t *out) {
  if (v == INT32_MIN) return 0;
  *out = (v < 0 ? -v : v) - 1;
  return 1;
}

static void DxfAddVertex(DxfReader *r, const DxfGroupRecord *g) {
  DxfPolylineState *s = &r->poly;
  if (s->depth != 1 || !s->started) return;
  const int32_t flags = g->flags[0];
  if (flags == 64 || flags == 192) {
    DxfAddPoint(&s->buffer, g->x[0], g->y[0], g->z[0]);
  } else if (flags == 128) {
    int32_t a, b, c, d;
    if (!DxfFaceIndex(g->flags[1], &a) || !DxfFaceIndex(g->flags[2], &b) ||
        !DxfFaceIndex(g->flags[3], &c))
      return;
    if (g->flags[4] == 0) d = c;
    else if (!DxfFaceIndex(g->flags[4], &d)) return;
    DxfAddFace(&s->buffer, a, b, c, d);
  }
}

// The faces of the M x N grid; 0 with "Error in m x n count.\n" when the
// points are not M x N (or either count is below 1).
static int32_t DxfBuildGridFaces(DxfPolylineState *s) {
  const int64_t m = s->m, n = s->n;
  if (m < 1 || n < 1 || m * n != (int64_t)s->buffer.pointCount) {
    ConsolePrint("Error in m x n count.\n");
    return 0;
  }
  // Every index below is under m x n, which is a point count.
  for (int64_t i = 0; i + 1 < m; i++)
    for (int64_t j = 0; j + 1 < n; j++)
      if (!DxfAddFace(&s->buffer, (int32_t)(i * n + j), (int32_t)((i + 1) * n + j),
                      (int32_t)((i + 1) * n + j + 1), (int32_t)(i * n + j + 1)))
        return 0;
  if (s->closedM)
    for (int64_t j = 0, i = m - 1; j + 1 < n; j++)
      if (!DxfAddFace(&s->buffer, (int32_t)(i * n + j), (int32_t)j, (int32_t)(j + 1),
                      (int32_t)(i * n + j + 1)))
        return 0;
  if (s->closedN)
    for (int64_t i = 0, j = n - 1; i + 1 < m; i++)
      if (!DxfAddFace(&s->buffer, (int32_t)(i * n + j), (int32_t)((i + 1) * n + j),
                      (int32_t)((i + 1) * n), (int32_t)(i * n)))
        return 0;
  return 1;
}

static void DxfEndPolyline(DxfReader *r) {
  DxfPolylineState *s = &r->poly;
  if (s->depth != 1) return;
  s->depth--;
  if (!s->started) return;
  if (s->meshMode && !DxfBuildGridFaces(s)) return;
  ConsolePrint("Building a mesh %d points %d faces.\n", s->buffer.pointCount, s->buffer.faceCount);
  DxfEmitMesh(r, &s->buffer);
  s->started = 0;
}

static void DxfAdd3dFace(DxfReader *r, const DxfGroupRecord *g) {
  DxfLayerFaceMesh *l = r->layers;
  while (l && strcasecmp(l->layer, g->layer) != 0) l = l->next;
  if (!l) {
    l = (DxfLayerFaceMesh *)calloc(1, sizeof *l);
    if (!l) return;
    if (!InitMeshBuffer(&l->mesh, DXF_LAYER_START_ROOM)) {
      free(l);
      return;
    }
    memcpy(l->layer, g->layer, sizeof l->layer);
    l->next = r->layers;
    r->layers = l;
  }
  MeshBuffer *b = &l->mesh;
  const int32_t i0 = b->pointCount;
  // The three or four corners and their face go in together or not at all.
  if (!DxfAddPoint(b, g->x[0], g->y[0], g->z[0]) || !DxfAddPoint(b, g->x[1], g->y[1], g->z[1]) ||
      !DxfAddPoint(b, g->x[2], g->y[2], g->z[2])) {
    b->pointCount = i0;
    return;
  }
  const double c2[3] = {g->x[2], g->y[2], g->z[2]};
  const double c3[3] = {g->x[3], g->y[3], g->z[3]};
  int32_t i3 = i0 + 2;
  if (!PointsEqual(c2, c3)) {
    if (!DxfAddPoint(b, c3[0], c3[1], c3[2])) {
      b->pointCount = i0;
      return;
    }
    i3 = i0 + 3;
  }
  if (!DxfAddFace(b, i0, i0 + 1, i0 + 2, i3)) b->pointCount = i0;
}

// The collectors become meshes, the layer seen last first.
static void DxfFlushLayers(DxfReader *r) {
  while (r->layers) {
    DxfLayerFaceMesh *l = r->layers;
    r->layers = l->next;
    DxfEmitMesh(r, &l->mesh);
    free(l);
  }
}

static void DxfActOn(DxfReader *r, int32_t kind, const DxfGroupRecord *g) {
  switch (kind) {
    case DXF_POLYLINE: DxfBeginPolyline(r, g); break;
    case DXF_VERTEX: DxfAddVertex(r, g); break;
    case DXF_SEQEND: DxfEndPolyline(r); break;
    case DXF_3DFACE: DxfAdd3dFace(r, g); break;
    case DXF_POINT: {
      const double p[3] = {g->x[0], g->y[0], g->z[0]};
      r->sink->point(r->sink->data, p);
      break;
    }
    case DXF_LINE: {
      const double p0[3] = {g->x[0], g->y[0], g->z[0]};
      const double p1[3] = {g->x[1], g->y[1], g->z[1]};
      r->sink->line(r->sink->data, p0, p1);
      break;
    }
    default: break;
  }
}

// ---- The file ----

// Clears the record: the layer name is a text, so only its first byte
// need be cleared (the record is cleared once per entity).
static void DxfClearRecord(DxfGroupRecord *g) {
  g->layer[0] = 0;
  memset(g->x, 0, sizeof *g - offsetof(DxfGroupRecord, x));
}

// The groups of the ENTITIES section up to ENDSEC (1) or the end (0).
static int32_t DxfReadEntities(DxfReader *r, DxfLines *file, DxfGroupRecord *g, char *codeLine,
                               char *valueLine, int64_t *groups) {
  int32_t kind = DXF_NONE, code;
  DxfClearRecord(g);
  while (DxfReadGroupFrom(file, codeLine, valueLine, &code, g)) {
    ++*groups;
    if (code != 0) continue;
    DxfActOn(r, kind, g);
    if (strcasecmp(valueLine, "ENDSEC") == 0) return 1;
    kind = DxfEntityKindOf(valueLine);
    DxfClearRecord(g);
  }
  return 0;
}

int32_t ReadDxfWithSink(const char *path, const ExchangeSink *sink) {
  DxfReader r;
  memset(&r, 0, sizeof r);
  r.sink = sink;
  FILE *file = fopen(path, "r");
  if (!file) {
    ConsolePrint("Unable to find file %s\n", path);
    return 0;
  }
  DxfGroupRecord *g = (DxfGroupRecord *)calloc(1, sizeof *g);
  ExchangeLineReader *reader = (ExchangeLineReader *)malloc(sizeof *reader);
  if (reader) InitExchangeLineReader(reader, file);
  DxfLines in = {file, reader};
  char codeLine[DXF_LINE_MAX + 1], valueLine[DXF_LINE_MAX + 1];
  int32_t code = -1, found = 0;
  while (g && reader && DxfReadGroupFrom(&in, codeLine, valueLine, &code, g))
    if (code == 2 && strcasecmp(valueLine, "ENTITIES") == 0) {
      found = 1;
      break;
    }
  if (!found) {
    ConsolePrint("Unexpected end of file. This is probably a mangled dxf file.\n");
    free(reader);
    free(g);
    fclose(file);
    return 0;
  }
  int64_t groups = 0;
  if (!DxfReadEntities(&r, &in, g, codeLine, valueLine, &groups))
    ConsolePrint("Unexpected end of file. problem around line %lld\n", (long long)(2 * groups));
  DxfFlushLayers(&r);
  DxfReleasePolyline(&r.poly);
  if (sink->finish) sink->finish(sink->data);
  free(reader);
  free(g);
  fclose(file);
  return 1;
}
