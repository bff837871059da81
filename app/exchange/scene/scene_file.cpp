// scene_file.cpp: the chunked scene file ("SCN20"): chunks of a name and
// a block of data, each an object of a registered class or a viewport.
// Name and data lengths are bounded by the bytes left in the file before
// anything is allocated; a chunk that does not fit ends the read and keeps
// what came before it.
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/grid.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "exchange/exchange.h"
#include "exchange/old_scene.h"
#include "shell/console.h"

// ---- Little-endian fields ----

static uint32_t SceneLe32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static double SceneLeDouble(const uint8_t *p) {
  const uint64_t u = (uint64_t)SceneLe32(p) | (uint64_t)SceneLe32(p + 4) << 32;
  double d;
  memcpy(&d, &u, sizeof d);
  return d;
}

static void SceneLeDoubles(const uint8_t *p, double *out, int n) {
  for (int i = 0; i < n; i++) out[i] = SceneLeDouble(p + 8 * i);
}

static int32_t SceneFinite(const double *v, int n) {
  for (int i = 0; i < n; i++)
    if (!isfinite(v[i])) return 0;
  return 1;
}

// ---- The viewport record ----

int32_t DecodeViewportChunk(const uint8_t *data, size_t size, ExchangeViewport *out) {
  if (size != SCENE_VIEWPORT_BYTES) {
    ConsolePrint("Bogus Viewport Chunk\n");
    return 0;
  }
  ExchangeViewport v;
  memset(&v, 0, sizeof v);
  SceneLeDoubles(data, v.frame, 4);
  v.projection = (int32_t)SceneLe32(data + 32);
  SceneLeDoubles(data + 36, v.target, 3);
  SceneLeDoubles(data + 60, v.angles, 3);
  const double divisor = SceneLeDouble(data + 84);
  const double scale = SceneLeDouble(data + 92);
  v.distance = SceneLeDouble(data + 100);
  SceneLeDoubles(data + 108, v.cplane, 9);
  v.gridSpacing = SceneLeDouble(data + 180);
  v.gridCount = (int32_t)SceneLe32(data + 188);
  const double *f = v.frame;
  if (!SceneFinite(f, 4) || !(f[0] >= 0 && f[0] < f[2] && f[2] <= 1 && f[1] >= 0 && f[1] < f[3] && f[3] <= 1))
    return -1;
  if (v.projection != 1 && v.projection != 2) return -1;
  if (!SceneFinite(v.target, 3) || !SceneFinite(v.angles, 3) || !SceneFinite(v.cplane, 9) ||
      !isfinite(v.distance))
    return -1;
  if (!(isfinite(scale) && scale > 0)) return -1;
  if (v.projection == 2 && !(isfinite(divisor) && divisor > 0)) return -1;
  v.lens = v.projection == 2 ? scale / divisor : scale;
  if (!(isfinite(v.lens) && v.lens > 0)) return -1;
  if (!(isfinite(v.gridSpacing) && v.gridSpacing > 0 && v.gridSpacing <= GRID_SPACING_MAX)) return -1;
  if (v.gridCount < 0 || v.gridCount > GRID_SECTIONS_MAX) return -1;
  *out = v;
  return 1;
}

Viewport *ReadViewportChunk(const SceneChunkRecord *chunk) {
  ExchangeViewport v;
  if (DecodeViewportChunk(chunk->data, chunk->size, &v) != 1) return NULL;
  return ViewportFromRecord(&v);
}

// ---- The file ----

int32_t IsSceneFile(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  char magic[6] = {0};
  const size_t n = fread(magic, 1, 5, f);
  fclose(f);
  return n == 5 && strncasecmp(magic, SCENE_MAGIC, 5) == 0;
}

// Bytes from the file's position to its end; -1 when unknown.
static int64_t SceneBytesLeft(FILE *f) {
  const long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = ftell(f);
  if (fseek(f, here, SEEK_SET) != 0 || end < here) return -1;
  return (int64_t)end - here;
}

static void SceneChunkSizeError(uint32_t size) {
  ConsolePrint("Error reading chunk from file. chunksize = %u\n", size);
  ConsolePrint("erro = %s\n", strerror(errno));
}

// One chunk; 1 to go on, 0 when the read ends.
static int32_t SceneReadChunk(FILE *f, const ExchangeSink *sink) {
  uint8_t h[SCENE_CHUNK_HEADER_BYTES];
  if (fread(h, 1, sizeof h, f) != sizeof h) return 0;
  if ((uint16_t)(h[0] | h[1] << 8) != SCENE_CHUNK_TAG) {
    ConsolePrint("Encountered a bogus chunk - aborting read\n");
    return 0;
  }
  const uint32_t L = (uint16_t)(h[2] | h[3] << 8), S = SceneLe32(h + 4);
  const int64_t left = SceneBytesLeft(f);
  if (left >= 0 && (int64_t)L > left) {
    ConsolePrint("Error reading file - stringsize incorrect.\n");
    return 0;
  }
  char *name = (char *)calloc((size_t)L + 1, 1);
  if (!name) {
    ConsolePrint("Error - Not enough memory to read in file\n");
    return 0;
  }
  if (fread(name, 1, L, f) != L) {
    ConsolePrint("Error reading file - stringsize incorrect.\n");
    free(name);
    return 0;
  }
  ConsolePrint("Found a chunk named %s\n", name);
  errno = 0;
  // The data must fit what is left of the file (so that S + 1 cannot
  // wrap and nothing is allocated for bytes that are not there); an empty
  // block counts as a failed read.
  if (S == 0 || (left >= 0 && (int64_t)S > left - (int64_t)L)) {
    SceneChunkSizeError(S);
    free(name);
    return 0;
  }
  uint8_t *data = (uint8_t *)malloc((size_t)S + 1);
  if (!data) {
    ConsolePrint("Error - Not enough memory to read file\n");
    free(name);
    return 0;
  }
  if (fread(data, S, 1, f) != 1) {
    SceneChunkSizeError(S);
    free(name);
    free(data);
    return 0;
  }
  if (strcasecmp(name, SCENE_VIEWPORT_CHUNK) == 0) {
    ConsolePrint("Taking Care of Viewport chunk...\n");
    ExchangeViewport v;
    if (DecodeViewportChunk(data, S, &v) != 1 || !sink->viewport(sink->data, &v))
      ConsolePrint("Error reading Viewport Chunk\n");
  } else {
    const int32_t r = sink->chunk(sink->data, name, data, S);
    if (r < 0) ConsolePrint("Found an unidentified Chunk\n");
    else if (r == 0) ConsolePrint("Error decoding chunk named %s\n", name);
  }
  free(name);
  free(data);
  return 1;
}

int32_t OpenSceneWithSink(const char *path, const ExchangeSink *sink) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    ConsolePrint("File Error - Invalid filename in OpenScene - Aborting Open\n");
    return 0;
  }
  char magic[10] = {0};
  if (fread(magic, 1, 5, f) != 5 || strncasecmp(magic, SCENE_MAGIC, 5) != 0) {
    ConsolePrint("File Error - Unknown file format or corrupted file\n");
    fclose(f);
    return 0;
  }
  while (SceneReadChunk(f, sink)) {
  }
  fclose(f);
  return 1;
}

int32_t OpenScene(const char *path) {
  if (!OpenSceneWithSink(path, &g_ModelSink)) return 0;
  RedrawAllViewports();
  if (FirstViewport) SetActiveViewport(FirstViewport);
  else CreateStandardViewports();
  return 1;
}
