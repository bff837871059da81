// mesh_chunk.cpp: meshes in the model file: the quantised mesh data chunk
// (points to 16 bits per coordinate within their box, normals to signed
// bytes, texture coordinates to 16 bits) that mesh objects and the render
// caches of kernel objects share, the mesh object container and the older
// mesh object chunk, read but never written.
#include <math.h>
#include <stdlib.h>

#include "../objects/objects_internal.h"
#include "display/objects.h"
#include "modelfile_internal.h"
#include "shell/console.h"

// ---- Quantisation ----

// A value scaled to 0..65535: below 0 or not a number gives 0, 65535 or
// more gives 65535, the rest rounds half up.
static uint16_t QuantiseUnit(double q) {
  if (!(q >= 0.0)) return 0;
  if (q >= MDL_QUANT_STEPS) return (uint16_t)MDL_QUANT_STEPS;
  return (uint16_t)floor(q + 0.5);
}

// A normal component to a signed byte, halves away from zero.
static int8_t QuantiseNormal(double v) {
  const double q = v * MDL_NORMAL_STEPS;
  if (!(q >= -MDL_NORMAL_STEPS)) return (int8_t)-MDL_NORMAL_STEPS;
  if (q >= MDL_NORMAL_STEPS) return (int8_t)MDL_NORMAL_STEPS;
  return (int8_t)lround(q);
}

// The inverse of the point quantisation; both ends come back exactly.
static double Dequantise(uint16_t q, double lo, double hi) {
  if (q == 0) return lo;
  if (q == (uint16_t)MDL_QUANT_STEPS) return hi;
  return q * ((hi - lo) / MDL_QUANT_STEPS) + lo;
}

int32_t WriteMeshChunk(FILE *file, int32_t n, int32_t m, const double *points, const double *normals,
                       const double *uv, const int32_t *faces) {
  if (n <= 0 || m <= 0) return 0;
  double lo[3], hi[3];
  for (int k = 0; k < 3; k++) lo[k] = hi[k] = points[k];
  for (int64_t i = 1; i < n; i++)
    for (int k = 0; k < 3; k++) {
      const double c = points[3 * i + k];
      if (c < lo[k]) lo[k] = c;
      if (c > hi[k]) hi[k] = c;
    }
  gooheader h;
  int rc = AF_BeginWriteChunk(MDL_MESH_DATA, 0, &h, file);
  if (!rc) rc = MfPutU32(&h, (uint32_t)n);
  if (!rc) rc = MfPutU32(&h, (uint32_t)m);
  if (!rc) rc = MfPutU32(&h, normals ? 1 : 0);
  if (!rc) rc = MfPutU32(&h, uv ? 1 : 0);
  if (!rc) rc = MfPutDoubles(&h, lo, 3);
  if (!rc) rc = MfPutDoubles(&h, hi, 3);
  // The arrays go out as one block of little-endian fields.
  const int wide = n >= MDL_WIDE_FACE_POINTS;
  const int64_t bytes = 6 * (int64_t)n + (wide ? 16 : 8) * (int64_t)m + (normals ? 3 * (int64_t)n : 0) +
                        (uv ? 4 * (int64_t)n : 0);
  uint8_t *block = rc ? NULL : (uint8_t *)MeshAllocArray(bytes, 1);
  if (!rc && !block) rc = AF_OUT_OF_MEMORY;
  if (!rc) {
    uint8_t *o = block;
    auto put16 = [&o](uint16_t v) { o[0] = (uint8_t)v, o[1] = (uint8_t)(v >> 8), o += 2; };
    double scale[3];
    for (int k = 0; k < 3; k++) scale[k] = MDL_QUANT_STEPS / (hi[k] - lo[k]);
    for (int64_t i = 0; i < n; i++)
      for (int k = 0; k < 3; k++) put16(QuantiseUnit((points[3 * i + k] - lo[k]) * scale[k]));
    for (int64_t i = 0; i < 4 * (int64_t)m; i++) {
      const uint32_t v = (uint32_t)faces[i];
      put16((uint16_t)v);
      if (wide) put16((uint16_t)(v >> 16));
    }
    for (int64_t i = 0; normals && i < 3 * (int64_t)n; i++) *o++ = (uint8_t)QuantiseNormal(normals[i]);
    for (int64_t i = 0; uv && i < 2 * (int64_t)n; i++) put16(QuantiseUnit(uv[i] * MDL_QUANT_STEPS));
    rc = AF_Write((size_t)bytes, block, &h);
  }
  free(block);
  if (!rc) rc = AF_EndWriteChunk(&h);
  return rc ? -1 : 1;
}

int32_t ReadMeshChunk(gooheader *chunk, int32_t *pointCount, int32_t *faceCount, double **points,
                      double **vertexNormals, double **textureCoords, int32_t **faces) {
  uint32_t n, m, hasNormals, hasUv;
  double lo[3], hi[3];
  MfBeginData(chunk);
  if (MfGetU32(chunk, &n) || MfGetU32(chunk, &m) || MfGetU32(chunk, &hasNormals) ||
      MfGetU32(chunk, &hasUv) || MfGetDoubles(chunk, lo, 3) || MfGetDoubles(chunk, hi, 3))
    return -1;
  if (n == 0 || m == 0) return 0;
  if (n > INT32_MAX || m > INT32_MAX) return -1;
  const int wide = n >= (uint32_t)MDL_WIDE_FACE_POINTS;
  // Every array the counts ask for must fit the bytes the chunk has left,
  // before anything is allocated.
  const int64_t need = 6 * (int64_t)n + (wide ? 16 : 8) * (int64_t)m + (hasNormals ? 3 * (int64_t)n : 0) +
                       (hasUv ? 4 * (int64_t)n : 0);
  if (MfChunkLeft(chunk) < need) return -1;
  double *p = (double *)MeshAllocArray(3 * (int64_t)n, sizeof(double));
  int32_t *f = (int32_t *)MeshAllocArray(4 * (int64_t)m, sizeof(int32_t));
  double *nv = hasNormals ? (double *)MeshAllocArray(3 * (int64_t)n, sizeof(double)) : NULL;
  double *tc = hasUv ? (double *)MeshAllocArray(2 * (int64_t)n, sizeof(double)) : NULL;
  // The arrays come in as one block, whose size was checked above.
  uint8_t *block = (uint8_t *)MeshAllocArray(need, 1);
  int ok = p && f && (!hasNormals || nv) && (!hasUv || tc) && block && MfGet(chunk, block, need) == 0;
  if (ok) {
    const uint8_t *b = block;
    auto get16 = [&b]() {
      const uint16_t v = (uint16_t)(b[0] | b[1] << 8);
      b += 2;
      return v;
    };
    for (int64_t i = 0; i < 3 * (int64_t)n; i++) p[i] = Dequantise(get16(), lo[i % 3], hi[i % 3]);
    for (int64_t i = 0; i < 4 * (int64_t)m; i++) {
      const uint32_t low = get16();
      f[i] = wide ? (int32_t)(low | (uint32_t)get16() << 16) : (int32_t)low;
    }
    for (int64_t i = 0; nv && i < 3 * (int64_t)n; i++) nv[i] = (int8_t)*b++ / MDL_NORMAL_STEPS;
    for (int64_t i = 0; tc && i < 2 * (int64_t)n; i++) tc[i] = get16() / MDL_QUANT_STEPS;
  }
  free(block);
  if (!ok) {
    free(p);
    free(f);
    free(nv);
    free(tc);
    return -1;
  }
  *pointCount = (int32_t)n;
  *faceCount = (int32_t)m;
  *points = p;
  *faces = f;
  *vertexNormals = nv;
  *textureCoords = tc;
  return 1;
}

// ---- Mesh objects ----

int32_t WriteMeshObjectChunk(ObjectHeader *h, FILE *file) {
  MeshObject *m = MeshOf(h);
  if (!m) return 1;
  gooheader c;
  int rc = AF_BeginWriteChunk(MDL_MESH_OBJECT, 0, &c, file);
  if (!rc && WriteMeshChunk(file, m->pointCount, m->faceCount, m->points,
                            m->normalsGiven ? m->vertexNormals : NULL, m->textureCoords, m->faces) < 0)
    rc = AF_UNABLE_TO_WRITE;
  if (!rc) rc = MfWriteAttributes(h, file);
  if (!rc) rc = MfEndMarker(file);
  if (!rc) rc = AF_EndWriteChunk(&c);
  return rc == 0;
}

// The chunks of a mesh container after its data, up to the end marker or
// the container's end: the attributes; others skipped.  0; -1 on damage.
static int ReadMeshAttributes(ObjectHeader *h, long end, int32_t oldMesh) {
  for (;;) {
    gooheader c;
    const int at = MfNextChunk(&c, end);
    if (at) return at > 0 ? 0 : -1;
    if (c.typecode == MDL_END) return 0;
    const int attr = MfReadAttribute(&c, h);
    if (attr < 0) return -1;
    if (attr) continue;
    MeshObject *m = (MeshObject *)h;
    if (oldMesh && (c.typecode == MDL_OLD_MESH_NORMALS || c.typecode == MDL_OLD_MESH_UV)) {
      const int normals = c.typecode == MDL_OLD_MESH_NORMALS;
      const int32_t count = normals ? 3 * m->pointCount : 2 * m->pointCount;
      double *to = (double *)MeshAllocArray(count, sizeof(double));
      if (!to || MfChunkLeft(&c) < 8 * (int64_t)count) {
        free(to);
        MfFail(c.typecode, c.length_position - 8, "older mesh normals or texture coordinates do not fit their chunk");
        return -1;
      }
      // The texture chunk holds every u, then every v.
      double *values = to;
      if (!normals) values = (double *)MeshAllocArray(count, sizeof(double));
      if (!values || MfGetDoubles(&c, values, count)) {
        if (values != to) free(values);
        free(to);
        MfFail(c.typecode, c.length_position - 8, "older mesh normals or texture coordinates cannot be read");
        return -1;
      }
      if (normals) {
        free(m->vertexNormals);
        m->vertexNormals = to;
        m->normalsGiven = 1;
      } else {
        for (int32_t i = 0; i < m->pointCount; i++) {
          to[2 * i] = values[i];
          to[2 * i + 1] = values[m->pointCount + i];
        }
        free(values);
        free(m->textureCoords);
        m->textureCoords = to;
      }
    }
    if (MfSkipRest(&c)) return -1;
  }
}

// Skips what is left of a container; 0, or -1 when it cannot be reached.
static int SkipToContainerEnd(long end) {
  return AF_Seek(g_MfRead->file, end, SEEK_SET) == 0 ? 0 : -1;
}

// A mesh container whose header was read: the object linked and drawn, or
// null (the rest of the container is passed over; damage is recorded).
ObjectHeader *ReadMeshObjectChunk(gooheader *container, int32_t layerShift) {
  const long end = MfChunkEnd(container), at = container->length_position - 8;
  gooheader c;
  ObjectHeader *h = NULL;
  int32_t n = 0, m = 0;
  double *points = NULL, *normals = NULL, *uv = NULL;
  int32_t *faces = NULL;
  if (MfNextChunk(&c, end) != 0 || c.typecode != MDL_MESH_DATA) {
    MfFail(MDL_MESH_OBJECT, at, "a mesh object has no mesh data");
  } else {
    const int32_t got = ReadMeshChunk(&c, &n, &m, &points, &normals, &uv, &faces);
    if (got < 0)
      MfFail(MDL_MESH_DATA, at, "mesh data does not fit its chunk");
    else if (got == 0)
      MfFail(MDL_MESH_DATA, at, "a mesh has no points or no faces");
    else if (MfSkipRest(&c) == 0 && !(h = CreateMeshObject(n, m, points, uv, normals, faces)))
      MfFail(MDL_MESH_DATA, at, "a mesh face index is out of range");
  }
  if (h && ReadMeshAttributes(h, end, 0) != 0) {
    FreeHeader(h);
    h = NULL;
  }
  if (SkipToContainerEnd(end) != 0) MfFail(MDL_MESH_OBJECT, at, "the end of a mesh object cannot be reached");
  if (h) MfLinkReadHeader(h, layerShift);
  return h;
}

// The older mesh object: counts, points and triangles as the container's
// own data, then its attribute chunks.
ObjectHeader *ReadOldMeshChunk(gooheader *container, int32_t layerShift) {
  const long end = MfChunkEnd(container), at = container->length_position - 8;
  uint32_t n = 0, m = 0;
  if (MfGetU32(container, &n) || MfGetU32(container, &m) || n == 0 || m == 0 || n > INT32_MAX ||
      m > INT32_MAX || MfChunkLeft(container) < 24 * (int64_t)n + 12 * (int64_t)m) {
    MfFail(MDL_OLD_MESH, at, "an older mesh does not fit its chunk");
    SkipToContainerEnd(end);
    return NULL;
  }
  double *points = (double *)MeshAllocArray(3 * (int64_t)n, sizeof(double));
  int32_t *faces = (int32_t *)MeshAllocArray(4 * (int64_t)m, sizeof(int32_t));
  int ok = points && faces && MfGetDoubles(container, points, (int32_t)(3 * n)) == 0;
  for (int64_t i = 0; ok && i < m; i++) {
    uint32_t t[3];
    ok = !MfGetU32(container, &t[0]) && !MfGetU32(container, &t[1]) && !MfGetU32(container, &t[2]);
    faces[4 * i] = (int32_t)t[0];
    faces[4 * i + 1] = (int32_t)t[1];
    faces[4 * i + 2] = faces[4 * i + 3] = (int32_t)t[2];
  }
  ObjectHeader *h = NULL;
  if (!ok) {
    free(points);
    free(faces);
    MfFail(MDL_OLD_MESH, at, "an older mesh cannot be read");
  } else if (!(h = NewMeshObject((int32_t)n, (int32_t)m, points, faces))) {
    MfFail(MDL_OLD_MESH, at, "an older mesh face index is out of range");
  }
  if (h && ReadMeshAttributes(h, end, 1) != 0) {
    FreeHeader(h);
    h = NULL;
  }
  SkipToContainerEnd(end);
  if (h) MfLinkReadHeader(h, layerShift);
  return h;
}
