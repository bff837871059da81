// old_object.cpp: the oldest two formats: a single mesh object record
// ("KVG3D1") and a scene of such records ("KVGS3D1").  Counts come from
// the file and are bounded before anything is allocated.
#include <stdlib.h>
#include <string.h>

#include "exchange/exchange.h"
#include "exchange/old_scene.h"
#include "shell/console.h"

static uint16_t OldLe16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// n little-endian 32-bit floats.
static int32_t OldReadFloats(FILE *f, float *out, int32_t n) {
  uint8_t b[4];
  for (int32_t i = 0; i < n; i++) {
    if (fread(b, 1, 4, f) != 4) return 0;
    const uint32_t u = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    memcpy(&out[i], &u, sizeof u);
  }
  return 1;
}

static int32_t OldReadShorts(FILE *f, int16_t *out, int32_t n) {
  uint8_t b[2];
  for (int32_t i = 0; i < n; i++) {
    if (fread(b, 1, 2, f) != 2) return 0;
    out[i] = (int16_t)OldLe16(b);
  }
  return 1;
}

static int32_t OldMessedUp(void) {
  ConsolePrint("This file is messed up.\n");
  return 0;
}

int32_t ReadOldSceneObjectWithSink(FILE *file, const ExchangeSink *sink) {
  uint8_t h[OLD_OBJECT_HEADER_BYTES];
  if (fread(h, 1, sizeof h, file) != sizeof h) return OldMessedUp();
  if (memcmp(h, OLD_OBJECT_MAGIC, strlen(OLD_OBJECT_MAGIC)) != 0) return OldMessedUp();
  const int32_t P = OldLe16(h + 47), E = OldLe16(h + 49), F = OldLe16(h + 51);
  if (P > OLD_OBJECT_MAX_COUNT || E > OLD_OBJECT_MAX_COUNT || F > OLD_OBJECT_MAX_COUNT) return OldMessedUp();
  // The file's eight arrays (one element to spare each, as they were
  // always allocated), the points and the faces.
  float *xyz = (float *)malloc(3 * (size_t)(P + 1) * sizeof(float));
  int16_t *edges = (int16_t *)malloc(2 * (size_t)(E + 1) * sizeof(int16_t));
  int16_t *corners = (int16_t *)malloc(3 * (size_t)(F + 1) * sizeof(int16_t));
  double *points = (double *)malloc((size_t)(P ? P : 1) * 3 * sizeof(double));
  int32_t *faces = (int32_t *)malloc((size_t)(F ? F : 1) * 4 * sizeof(int32_t));
  int32_t result = 1;
  if (!xyz || !edges || !corners || !points || !faces) {
    ConsolePrint("Not enough memory to read file.\n");
    result = 0;
  } else {
    float *x = xyz, *z = xyz + (P + 1), *y = xyz + 2 * (P + 1);
    int16_t *first = corners, *third = corners + (F + 1), *second = corners + 2 * (F + 1);
    // File order: x, z, y; the edges (read and dropped); the corners
    // first, third, second.
    if (!OldReadFloats(file, x, P) || !OldReadFloats(file, z, P) || !OldReadFloats(file, y, P) ||
        !OldReadShorts(file, edges, E) || !OldReadShorts(file, edges + (E + 1), E) ||
        !OldReadShorts(file, first, F) || !OldReadShorts(file, third, F) || !OldReadShorts(file, second, F)) {
      result = OldMessedUp();
    } else {
      for (int32_t i = 0; i < P; i++) {
        points[3 * i] = x[i];
        points[3 * i + 1] = y[i];
        points[3 * i + 2] = z[i];
      }
      for (int32_t i = 0; i < F; i++) {
        faces[4 * i] = first[i];
        faces[4 * i + 1] = second[i];
        faces[4 * i + 2] = third[i];
        faces[4 * i + 3] = third[i];
      }
      const ExchangeMeshStyle style = {1, {h[42], h[43], h[44]}, NULL, 1};
      const int32_t made = sink->mesh(sink->data, P, F, points, faces, &style);
      points = NULL;
      faces = NULL;
      if (!made) ConsolePrint("Error Creating Object.\n");
      else ConsolePrint("Created a mesh: num points = %d  num faces = %d\n", P, F);
      result = made;
    }
  }
  free(xyz);
  free(edges);
  free(corners);
  free(points);
  free(faces);
  return result;
}

int32_t ReadOldSceneObject(FILE *file) { return ReadOldSceneObjectWithSink(file, &g_ModelSink); }

int32_t ReadOldObjectFileWithSink(const char *path, const ExchangeSink *sink) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    ConsolePrint("File Error - Invalid filename\n");
    return 0;
  }
  ReadOldSceneObjectWithSink(f, sink);
  if (sink->finish) sink->finish(sink->data);
  fclose(f);
  return 1;
}

int32_t ReadOldObjectFile(const char *path) { return ReadOldObjectFileWithSink(path, &g_ModelSink); }

int32_t ReadOldSceneWithSink(const char *path, const ExchangeSink *sink) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    ConsolePrint("File Error - Invalid filename in ReadOldScene() - Aborting Load\n");
    return 0;
  }
  uint8_t h[OLD_SCENE_HEADER_BYTES];
  if (fread(h, 1, sizeof h, f) != sizeof h || memcmp(h, OLD_SCENE_MAGIC, strlen(OLD_SCENE_MAGIC)) != 0) {
    fclose(f);
    return 0;
  }
  const int16_t n = (int16_t)OldLe16(h + 44);
  // A record that fails leaves the file where it stopped and the next one
  // is read from there; at the end of the file the rest would only repeat
  // the message, so the loop ends.
  for (int32_t i = 0; i < n; i++)
    if (!ReadOldSceneObjectWithSink(f, sink) && feof(f)) break;
  if (sink->finish) sink->finish(sink->data);
  fclose(f);
  return 1;
}

int32_t ReadOldScene(const char *path) { return ReadOldSceneWithSink(path, &g_ModelSink); }
