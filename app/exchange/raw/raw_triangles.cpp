// raw_triangles.cpp: raw triangle files: one triangle of nine numbers a
// line, objects separated by one-word name lines.  The reader hands each
// object's triangles to a sink; the writer puts out the render mesh of
// every exported object.
#include <stdlib.h>
#include <string.h>

#include "display/geom_util.h"
#include "document/object.h"
#include "exchange/exchange.h"
#include "exchange/exchange_output.h"
#include "exchange/raw.h"
#include "shell/console.h"
#include "shell/token.h"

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

// The nine numbers of a triangle line from word `first` on; 0 when one
// does not parse.
static int32_t RawParseTriangle(const char *line, int32_t first, double v[9]) {
  for (int32_t k = 0; k < 9; k++) {
    const char *w = FindNthWord(line, first + k);
    char *end = NULL;
    if (!w) return 0;
    v[k] = strtod(w, &end);
    if (end == w || !(v[k] - v[k] == 0.0)) return 0;
  }
  return 1;
}

// Adds the triangle; 0 when memory runs out (the buffer keeps whole
// triangles only).
static int32_t RawAddTriangle(MeshBuffer *b, const double v[9]) {
  const int32_t i0 = b->pointCount;
  if (!MeshBufferAddPoint(b, v) || !MeshBufferAddPoint(b, v + 3) || !MeshBufferAddPoint(b, v + 6)) {
    b->pointCount = i0;
    return 0;
  }
  const int32_t f[4] = {i0, i0 + 1, i0 + 2, i0 + 2};
  if (!MeshBufferAddFace(b, f)) {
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
  if (!line || !InitMeshBuffer(&b, RAW_START_ROOM)) {
    free(line);
    fclose(file);
    return 0;
  }
  int32_t namesSeen = 0;
  while (fgets(line, RAW_LINE_MAX + 1, file)) {
    const int32_t words = CountWords(line);
    if (words == 1) {
      if (namesSeen++ == 0) continue;
      RawEmitMesh(sink, &b);
      if (!InitMeshBuffer(&b, RAW_START_ROOM)) break;
    } else if (words == 9 || words == 10 || words == 12) {
      double v[9];
      if (!RawParseTriangle(line, words == 12 ? 3 : 0, v)) continue;
      if (!RawAddTriangle(&b, v)) {
        ConsolePrint("not enough memory to load entire mesh\n");
        break;
      }
    }
  }
  RawEmitMesh(sink, &b);
  if (sink->finish) sink->finish(sink->data);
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
