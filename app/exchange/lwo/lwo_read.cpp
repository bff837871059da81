// lwo_read.cpp: the LightWave object reader: the header, the two passes
// over the chunks (points and surface names first, so that polygons and
// surfaces can be checked against them wherever they stand), and the
// meshes made per surface.  Every size, count and index comes from the
// file and is bounded by the chunk and the form before it is used.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "af/af.h"
#include "exchange/exchange.h"
#include "exchange/lwo.h"
#include "platform/platform.h"
#include "shell/console.h"

// ---- Header ----

int32_t CheckLwoHeader(FILE *f, int64_t *remaining) {
  uint32_t id = 0, size = 0;
  if (!ReadLwoU4(f, &id, NULL, NULL) || id != LWO_FORM) {
    MessageBeep(0);
    ConsolePrint("This is a corrupt LightWave file.\n");
    return 0;
  }
  if (!ReadLwoU4(f, &size, NULL, NULL) || !ReadLwoU4(f, &id, NULL, NULL) || id != LWO_LWOB) {
    MessageBeep(0);
    ConsolePrint("This doesn't appear to be a LightWave file.\n");
    return 0;
  }
  // No more than the file holds after the 12 bytes of the header.
  int64_t left = (int64_t)size - 4;
  const long here = ftell(f);
  if (here >= 0 && fseek(f, 0, SEEK_END) == 0) {
    const long end = ftell(f);
    if (end >= here && end - here < left) left = end - here;
    if (fseek(f, here, SEEK_SET) != 0) return 0;
  }
  *remaining = left;
  return left >= 1;
}

// ---- The parse ----

struct LwoParse {
  FILE *f;
  LwoData d;
  int64_t faceRoom;      // faces the two face arrays hold
  int32_t outOfMemory;
  // Scratch of one polygon of five or more corners.
  int32_t *corners;      // indices, reversed
  double *cornerPoints;  // 3 per corner
  int *triangles;        // 3 per triangle
  int32_t scratchRoom;
};

void FreeLwoData(LwoData *d) {
  for (int32_t i = 0; d->surfaces && i < d->surfaceCount; i++) free(d->surfaces[i].name);
  free(d->surfaces);
  free(d->points);
  free(d->faces);
  free(d->faceSurface);
  memset(d, 0, sizeof *d);
}

static int32_t LwoAddFace(LwoParse *p, int32_t a, int32_t b, int32_t c, int32_t e, int32_t surface) {
  LwoData *d = &p->d;
  if (d->faceCount >= p->faceRoom) {
    const int64_t room = p->faceRoom ? 2 * p->faceRoom : 256;
    if (room > INT32_MAX / 4) return 0;
    int32_t *faces = (int32_t *)realloc(d->faces, (size_t)room * 4 * sizeof(int32_t));
    if (!faces) return 0;
    d->faces = faces;
    int32_t *surf = (int32_t *)realloc(d->faceSurface, (size_t)room * sizeof(int32_t));
    if (!surf) return 0;
    d->faceSurface = surf;
    p->faceRoom = room;
  }
  int32_t *f = d->faces + 4 * (size_t)d->faceCount;
  f[0] = a, f[1] = b, f[2] = c, f[3] = e;
  d->faceSurface[d->faceCount++] = surface;
  return 1;
}

static void LwoReadPoints(LwoParse *p, int64_t *left, int64_t *remaining) {
  const int64_t n = *left / LWO_POINT_BYTES;
  if (n > INT32_MAX / 3) return;
  double *pts = (double *)malloc((size_t)(n ? n : 1) * 3 * sizeof(double));
  if (!pts) {
    p->outOfMemory = 1;
    return;
  }
  int64_t got = 0;
  for (; got < n; got++) {
    double x, zm, ym;
    if (!ReadLwoFloat(p->f, &x, left, remaining) || !ReadLwoFloat(p->f, &zm, left, remaining) ||
        !ReadLwoFloat(p->f, &ym, left, remaining))
      break;
    pts[3 * got] = x, pts[3 * got + 1] = ym, pts[3 * got + 2] = zm;
  }
  free(p->d.points);
  p->d.points = pts;
  p->d.pointCount = (int32_t)got;
}

// Names, each zero-terminated and padded to an even length; empty ones are
// passed over.
static void LwoReadSurfaceNames(LwoParse *p, int64_t *left, int64_t *remaining) {
  const int64_t n = *left;
  char *buf = (char *)malloc((size_t)n + 1);
  if (!buf) {
    p->outOfMemory = 1;
    return;
  }
  if (fread(buf, 1, (size_t)n, p->f) != (size_t)n) {
    free(buf);
    *left = 0;
    return;
  }
  *left -= n;
  *remaining -= n;
  buf[n] = 0;
  // At most one surface per two bytes.
  LwoSurface *s = (LwoSurface *)calloc((size_t)(n / 2 + 1), sizeof *s);
  int32_t count = 0;
  for (int64_t i = 0; s && i < n;) {
    const size_t len = strlen(buf + i);
    if (len > 0) {
      s[count].name = strndup(buf + i, len);
      if (!s[count].name) break;
      memset(s[count].color, 255, sizeof s[count].color);
      count++;
    }
    i += (int64_t)len + 1;
    if ((len + 1) & 1) i++;
  }
  free(buf);
  if (!s) {
    p->outOfMemory = 1;
    return;
  }
  for (int32_t i = 0; p->d.surfaces && i < p->d.surfaceCount; i++) free(p->d.surfaces[i].name);
  free(p->d.surfaces);
  p->d.surfaces = s;
  p->d.surfaceCount = count;
}

static int32_t LwoScratch(LwoParse *p, int32_t n) {
  if (n <= p->scratchRoom) return 1;
  free(p->corners);
  free(p->cornerPoints);
  free(p->triangles);
  p->corners = (int32_t *)malloc((size_t)n * sizeof(int32_t));
  p->cornerPoints = (double *)malloc((size_t)n * 3 * sizeof(double));
  p->triangles = (int *)malloc((size_t)n * 3 * sizeof(int));
  p->scratchRoom = p->corners && p->cornerPoints && p->triangles ? n : 0;
  return p->scratchRoom > 0;
}

// The faces of one polygon whose indices are all points; 0 when memory
// runs out.
static int32_t LwoPolygonFaces(LwoParse *p, const uint16_t *idx, int32_t n, int32_t surface) {
  if (n == 3) return LwoAddFace(p, idx[0], idx[2], idx[1], idx[1], surface);
  if (n == 4) return LwoAddFace(p, idx[0], idx[3], idx[2], idx[1], surface);
  if (n < 3) return 1;
  if (!LwoScratch(p, n)) return 0;
  for (int32_t k = 0; k < n; k++) {
    p->corners[k] = idx[n - 1 - k];
    memcpy(p->cornerPoints + 3 * k, p->d.points + 3 * (size_t)p->corners[k], 3 * sizeof(double));
  }
  if (AF_TriangulatePolygon(n, 3, p->cornerPoints, 3, p->triangles) != 0) return 1;
  for (int32_t t = 0; t < n - 2; t++) {
    const int *tri = p->triangles + 3 * t;
    if (tri[0] < 0 || tri[0] >= n || tri[1] < 0 || tri[1] >= n || tri[2] < 0 || tri[2] >= n) continue;
    const int32_t c = p->corners[tri[2]];
    if (!LwoAddFace(p, p->corners[tri[0]], p->corners[tri[1]], c, c, surface)) return 0;
  }
  return 1;
}

// Skips the detail polygons after a negative surface number; 0 when they
// do not fit the chunk.
static int32_t LwoSkipDetails(LwoParse *p, int64_t *left, int64_t *remaining) {
  int16_t count;
  if (*left < 2 || !ReadLwoI2(p->f, &count, left, remaining) || count < 0) return 0;
  for (int32_t i = 0; i < count; i++) {
    int16_t n, s;
    if (*left < 2 || !ReadLwoI2(p->f, &n, left, remaining) || n < 0) return 0;
    if (2 * (int64_t)n + 2 > *left) return 0;
    if (!SkipLwoChunk(p->f, 2 * (int64_t)n, left, remaining) || !ReadLwoI2(p->f, &s, left, remaining)) return 0;
  }
  return 1;
}

// Polygons until the chunk is used up or a record does not fit it.  A
// polygon with an index outside the points or a surface outside the
// surface names makes no face.
static void LwoReadPolygons(LwoParse *p, int64_t *left, int64_t *remaining) {
  uint16_t idx[32768];
  while (*left >= 2 && !p->outOfMemory) {
    int16_t n, s;
    if (!ReadLwoI2(p->f, &n, left, remaining) || n < 0 || 2 * (int64_t)n + 2 > *left) return;
    int32_t fits = 1;
    for (int32_t k = 0; k < n; k++) {
      if (!ReadLwoU2(p->f, &idx[k], left, remaining)) return;
      if (idx[k] >= p->d.pointCount) fits = 0;
    }
    if (!ReadLwoI2(p->f, &s, left, remaining)) return;
    if (s < 0 && !LwoSkipDetails(p, left, remaining)) return;
    const int32_t surface = s < 0 ? -(int32_t)s : s;
    if (!fits || surface < 1 || surface > p->d.surfaceCount) continue;
    if (!LwoPolygonFaces(p, idx, n, surface - 1)) p->outOfMemory = 1;
  }
}

// A zero-terminated name padded to an even length, cut to the chunk; the
// caller frees it.  Null when memory runs out.
static char *LwoReadName(LwoParse *p, int64_t *left, int64_t *remaining) {
  size_t len = 0, room = 64;
  int64_t consumed = 0;
  char *name = (char *)malloc(room);
  while (name && *left > 0) {
    uint8_t c;
    if (!ReadLwoByte(p->f, &c, left, remaining)) break;
    consumed++;
    if (c == 0) break;
    if (len + 1 >= room) {
      char *more = (char *)realloc(name, room *= 2);
      if (!more) {
        free(name);
        return NULL;
      }
      name = more;
    }
    name[len++] = (char)c;
  }
  if (!name) return NULL;
  name[len] = 0;
  if ((consumed & 1) && *left > 0) SkipLwoChunk(p->f, 1, left, remaining);
  return name;
}

static void LwoReadSurface(LwoParse *p, int64_t *left, int64_t *remaining) {
  char *name = LwoReadName(p, left, remaining);
  if (!name) {
    p->outOfMemory = 1;
    return;
  }
  LwoSurface *found = NULL;
  for (int32_t i = 0; !found && i < p->d.surfaceCount; i++)
    if (strcmp(p->d.surfaces[i].name, name) == 0) found = &p->d.surfaces[i];
  free(name);
  while (*left >= 6) {
    uint32_t id;
    uint16_t size;
    if (!ReadLwoU4(p->f, &id, left, remaining) || !ReadLwoU2(p->f, &size, left, remaining)) return;
    int64_t body = size < *left ? size : *left;
    if (id == LWO_COLR && found && body >= 3) {
      for (int k = 0; k < 3; k++)
        if (!ReadLwoByte(p->f, &found->color[k], &body, NULL)) return;
      *left -= 3;
      *remaining -= 3;
    }
    if (!SkipLwoChunk(p->f, body, left, remaining)) return;
    if ((size & 1) && *left > 0 && !SkipLwoChunk(p->f, 1, left, remaining)) return;
  }
}

// One walk over the chunks of the form; pass 1 reads points and surface
// names, pass 2 polygons and surfaces.
static int32_t LwoWalk(LwoParse *p, int32_t pass) {
  int64_t remaining = 0;
  if (fseek(p->f, 0, SEEK_SET) != 0 || !CheckLwoHeader(p->f, &remaining)) return 0;
  while (remaining >= 8 && !p->outOfMemory) {
    uint32_t id, size;
    if (!ReadLwoU4(p->f, &id, &remaining, NULL) || !ReadLwoU4(p->f, &size, &remaining, NULL)) break;
    // A chunk running past the form is read as far as the form goes.
    int64_t left = (int64_t)size < remaining ? (int64_t)size : remaining;
    if (pass == 1 && id == LWO_PNTS) LwoReadPoints(p, &left, &remaining);
    else if (pass == 1 && id == LWO_SRFS) LwoReadSurfaceNames(p, &left, &remaining);
    else if (pass == 2 && id == LWO_POLS) LwoReadPolygons(p, &left, &remaining);
    else if (pass == 2 && id == LWO_SURF) LwoReadSurface(p, &left, &remaining);
    if (!SkipLwoChunk(p->f, left, &remaining, NULL)) break;
    if ((size & 1) && remaining > 0 && !SkipLwoChunk(p->f, 1, &remaining, NULL)) break;
  }
  return 1;
}

int32_t ParseLwoFile(FILE *f, LwoData *data) {
  LwoParse p;
  memset(&p, 0, sizeof p);
  p.f = f;
  const int32_t ok = LwoWalk(&p, 1) && !p.outOfMemory && LwoWalk(&p, 2) && !p.outOfMemory;
  free(p.corners);
  free(p.cornerPoints);
  free(p.triangles);
  if (!ok) {
    FreeLwoData(&p.d);
    memset(data, 0, sizeof *data);
    return 0;
  }
  *data = p.d;
  return 1;
}

// ---- Meshes ----

static ExchangeMeshStyle LwoStyle(const LwoSurface *s, const char *layer) {
  ExchangeMeshStyle style = {1, {s->color[0], s->color[1], s->color[2]}, layer, 0};
  return style;
}

// The mesh of the faces listed (all of surface s): the points they use,
// numbered anew in their old order.  mark holds no entry equal to s + 1
// on entry (one int per point).
static int32_t LwoSurfaceMesh(const LwoData *d, int32_t s, const int32_t *list, int32_t n, int32_t *mark,
                              int32_t *renumber, const ExchangeSink *sink) {
  if (n == 0) return 0;
  int32_t used = 0;
  int32_t *order = (int32_t *)malloc((size_t)n * 4 * sizeof(int32_t));
  if (!order) return 0;
  for (int32_t i = 0; i < n; i++)
    for (int32_t k = 0; k < 4; k++) {
      const int32_t v = d->faces[4 * (size_t)list[i] + k];
      if (mark[v] != s + 1) {
        mark[v] = s + 1;
        order[used++] = v;
      }
    }
  std::sort(order, order + used);
  double *pts = (double *)malloc((size_t)used * 3 * sizeof(double));
  int32_t *faces = (int32_t *)malloc((size_t)n * 4 * sizeof(int32_t));
  if (!pts || !faces) {
    free(order);
    free(pts);
    free(faces);
    return 0;
  }
  for (int32_t i = 0; i < used; i++) {
    renumber[order[i]] = i;
    memcpy(pts + 3 * (size_t)i, d->points + 3 * (size_t)order[i], 3 * sizeof(double));
  }
  for (int32_t i = 0; i < n; i++)
    for (int32_t k = 0; k < 4; k++) faces[4 * (size_t)i + k] = renumber[d->faces[4 * (size_t)list[i] + k]];
  free(order);
  char fallback[40];
  const char *layer = d->surfaces[s].name;
  if (!layer[0]) {
    snprintf(fallback, sizeof fallback, "LightWave Layer %d", s);
    layer = fallback;
  }
  const ExchangeMeshStyle style = LwoStyle(&d->surfaces[s], layer);
  return sink->mesh(sink->data, used, n, pts, faces, &style);
}

int32_t AddLwoLayerMesh(const LwoData *d, int32_t s, const ExchangeSink *sink) {
  if (s < 0 || s >= d->surfaceCount) return 0;
  int32_t *list = (int32_t *)malloc((size_t)(d->faceCount ? d->faceCount : 1) * sizeof(int32_t));
  int32_t *mark = (int32_t *)calloc((size_t)(d->pointCount ? d->pointCount : 1), sizeof(int32_t));
  int32_t *renumber = (int32_t *)malloc((size_t)(d->pointCount ? d->pointCount : 1) * sizeof(int32_t));
  int32_t n = 0, made = 0;
  if (list && mark && renumber) {
    for (int32_t i = 0; i < d->faceCount; i++)
      if (d->faceSurface[i] == s) list[n++] = i;
    made = LwoSurfaceMesh(d, s, list, n, mark, renumber, sink);
  }
  free(list);
  free(mark);
  free(renumber);
  return made;
}

// Faces bucketed by surface in one counting pass, so that the split of a
// file of many surfaces stays linear.
static void LwoSplitBySurface(const LwoData *d, const ExchangeSink *sink) {
  const int32_t S = d->surfaceCount;
  int32_t *start = (int32_t *)calloc((size_t)S + 1, sizeof(int32_t));
  int32_t *list = (int32_t *)malloc((size_t)d->faceCount * sizeof(int32_t));
  int32_t *mark = (int32_t *)calloc((size_t)d->pointCount, sizeof(int32_t));
  int32_t *renumber = (int32_t *)malloc((size_t)d->pointCount * sizeof(int32_t));
  if (start && list && mark && renumber) {
    for (int32_t i = 0; i < d->faceCount; i++) start[d->faceSurface[i] + 1]++;
    for (int32_t s = 0; s < S; s++) start[s + 1] += start[s];
    int32_t *fill = (int32_t *)malloc((size_t)S * sizeof(int32_t));
    if (fill) {
      memcpy(fill, start, (size_t)S * sizeof(int32_t));
      for (int32_t i = 0; i < d->faceCount; i++) list[fill[d->faceSurface[i]]++] = i;
      for (int32_t s = 0; s < S; s++)
        LwoSurfaceMesh(d, s, list + start[s], start[s + 1] - start[s], mark, renumber, sink);
      free(fill);
    }
  }
  free(start);
  free(list);
  free(mark);
  free(renumber);
}

int32_t BuildLwoMeshes(LwoData *d, const ExchangeSink *sink) {
  if (!d->pointCount || !d->faceCount || !d->surfaceCount || !d->points || !d->faces || !d->faceSurface ||
      !d->surfaces) {
    ConsolePrint("Couldn't find any data.\n");
    FreeLwoData(d);
    return 0;
  }
  int32_t one = 1;
  for (int32_t i = 1; one && i < d->faceCount; i++) one = d->faceSurface[i] == d->faceSurface[0];
  if (one) {
    const ExchangeMeshStyle style = LwoStyle(&d->surfaces[d->faceSurface[0]], NULL);
    sink->mesh(sink->data, d->pointCount, d->faceCount, d->points, d->faces, &style);
    d->points = NULL;
    d->faces = NULL;
  } else {
    LwoSplitBySurface(d, sink);
  }
  FreeLwoData(d);
  return 1;
}

int32_t ReadLwoFileWithSink(const char *path, const ExchangeSink *sink) {
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  LwoData d;
  const int32_t parsed = ParseLwoFile(f, &d);
  fclose(f);
  if (!parsed) return 0;
  const int32_t made = BuildLwoMeshes(&d, sink);
  if (made && sink->finish) sink->finish(sink->data);
  return made;
}

int32_t ReadLwoFile(const char *path) { return ReadLwoFileWithSink(path, &g_ModelSink); }
