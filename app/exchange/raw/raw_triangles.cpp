// raw_triangles.cpp: raw triangle files: one triangle of nine numbers a
// line, objects separated by one-word name lines.  The reader hands each
// object's triangles to a sink; the writer puts out the render mesh of
// every exported object.
#include <stdlib.h>
#include <string.h>

#include "common/exchange_text.h"
#include "display/geom_util.h"
#include "document/object.h"
#include "exchange/exchange.h"
#include "exchange/exchange_output.h"
#include "exchange/raw.h"
#include "shell/console.h"

// The object gathered so far goes to the sink (no triangle: no object).
static void RawEmitMesh(const ExchangeSink *sink, MeshBuffer *b) {
  const int32_t np = b->pointCount, nf = b->faceCount;
  TrimMeshBufferPoints(b);
  TrimMeshBufferFaces(b);
  double *points = (double *)b->points;
  int32_t *faces = (int32_t *)b->faces;
  memset(b, 0, sizeof *b);
  ExchangeMeshStyle style = {0, {255, 255, 255}, NULL, 0};
  if (nf > 0) sink->mesh(sink->data, np, nf, points, faces, &style);
  else {
    free(points);
    free(faces);
  }
}

// The words of a line are separated as the command words are.
static inline int RawIsSeparator(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One pass over a line: the number of its words (up to RAW_WORDS_KEPT + 1,
// enough to tell the line's kind) and the "%lf" reading of each of the
// first RAW_WORDS_KEPT (parsed[i] 0 when word i is not a number).
static const int32_t RAW_WORDS_KEPT = 12;

static int32_t RawScanLine(const char *line, double values[RAW_WORDS_KEPT],
                           uint8_t parsed[RAW_WORDS_KEPT]) {
  int32_t n = 0;
  const char *s = line;
  for (;;) {
    while (*s && RawIsSeparator((unsigned char)*s)) s++;
    if (!*s) return n;
    if (n == RAW_WORDS_KEPT) return n + 1;
    // A number never runs past its word, so the scan goes on from its end.
    const char *end = s;
    parsed[n] = (uint8_t)ExchangeParseDouble(s, &values[n], &end);
    n++;
    s = end;
    while (*s && !RawIsSeparator((unsigned char)*s)) s++;
  }
}

// Adds the triangle; 0 when memory runs out (the buffer keeps whole
// triangles only).
static int32_t RawAddPoint(MeshBuffer *b, const double p[3]) {
  return ExchangeRoomForPoint(b, RAW_START_ROOM) && MeshBufferAddPoint(b, p);
}

static int32_t RawAddTriangle(MeshBuffer *b, const double v[9]) {
  const int32_t i0 = b->pointCount;
  if (!RawAddPoint(b, v) || !RawAddPoint(b, v + 3) || !RawAddPoint(b, v + 6)) {
    b->pointCount = i0;
    return 0;
  }
  const int32_t f[4] = {i0, i0 + 1, i0 + 2, i0 + 2};
  if (!ExchangeRoomForFace(b, RAW_START_ROOM) || !MeshBufferAddFace(b, f)) {
    b->pointCount = i0;
    return 0;
  }
  return 1;
}

int32_t ReadRawTrianglesWithSink(const char *path, const ExchangeSink *sink) {
  FILE *file = fopen(path, "r");
  if (!file) return 0;
  MeshBuffer b;
  memset(&b, 0, sizeof b);
  char *line = (char *)malloc(RAW_LINE_MAX + 1);
  ExchangeLineReader *reader = (ExchangeLineReader *)malloc(sizeof *reader);
  if (!line || !reader || !InitMeshBuffer(&b, RAW_START_ROOM)) {
    free(line);
    free(reader);
    fclose(file);
    return 0;
  }
  int32_t namesSeen = 0;
  double values[RAW_WORDS_KEPT];
  uint8_t parsed[RAW_WORDS_KEPT];
  InitExchangeLineReader(reader, file);
  while (ExchangeReaderLine(reader, line, RAW_LINE_MAX) >= 0) {
    const int32_t words = RawScanLine(line, values, parsed);
    if (words == 1) {
      if (!namesSeen) {
        namesSeen = 1;
        continue;
      }
      RawEmitMesh(sink, &b);
      if (!InitMeshBuffer(&b, RAW_START_ROOM)) break;
    } else if (words == 9 || words == 10 || words == 12) {
      const int32_t first = words == 12 ? 3 : 0;
      int32_t all = 1;
      for (int32_t k = 0; k < 9; k++) all &= parsed[first + k];
      if (!all) continue;
      if (!RawAddTriangle(&b, values + first)) {
        ConsolePrint("not enough memory to load entire mesh\n");
        break;
      }
    }
  }
  RawEmitMesh(sink, &b);
  if (sink->finish) sink->finish(sink->data);
  free(reader);
  free(line);
  fclose(file);
  return 1;
}

int32_t ReadRawTriangles(const char *path) { return ReadRawTrianglesWithSink(path, &g_ModelSink); }

static void RawWriteTriangle(ExchangeOutput *out, const double *p, const double *q, const double *r) {
  ExchangePrintf(out, " %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf\t%.6lf \n", p[0], p[1], p[2], q[0],
                 q[1], q[2], r[0], r[1], r[2]);
}

int32_t WriteRawTriangles(const char *path, int32_t selectedOnly) {
  ExchangeOutput out;
  if (!OpenExchangeOutput(&out, path)) return 0;
  int32_t objectNumber = 0;
  for (ObjectHeader *h = FirstHeader; h && !out.failed; h = h->next) {
    if (!ExchangeObjectIsExported(h, selectedOnly)) continue;
    const ObjectClass *c = HeaderClass(h);
    RenderMeshInfo m;
    memset(&m, 0, sizeof m);
    if (!c || !c->GetRenderMesh(h, &m) || !m.points || !m.faces) continue;
    ExchangePrintf(&out, "Object%d\n", ++objectNumber);
    for (int32_t i = 0; i < m.faceCount && !out.failed; i++) {
      const int32_t *f = m.faces + 4 * (size_t)i;
      const double *P = m.points;
      RawWriteTriangle(&out, P + 3 * (size_t)f[0], P + 3 * (size_t)f[1], P + 3 * (size_t)f[2]);
      if (f[3] != f[2]) RawWriteTriangle(&out, P + 3 * (size_t)f[0], P + 3 * (size_t)f[2], P + 3 * (size_t)f[3]);
    }
  }
  return CloseExchangeOutput(&out, 1);
}
