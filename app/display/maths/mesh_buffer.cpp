// mesh_buffer.cpp: the growable point and face arrays in which the mesh
// readers and a mesh command gather their data.  Sizes are computed in
// checked 64-bit arithmetic; a failed allocation keeps what was gathered.
#include <stdlib.h>
#include <string.h>

#include "display/geom_util.h"

// Bytes of count elements of size elem, or -1 when count is negative or the
// result would not fit in a size_t.
static int64_t ArrayBytes(int64_t count, size_t elem) {
  if (count < 0 || (uint64_t)count > SIZE_MAX / elem) return -1;
  return count * (int64_t)elem;
}

// A new array of count elements; never asks malloc for 0 bytes.
static void *AllocArray(int32_t count, size_t elem) {
  const int64_t bytes = ArrayBytes(count, elem);
  if (bytes < 0) return nullptr;
  return malloc(bytes > 0 ? (size_t)bytes : elem);
}

int InitMeshBuffer(MeshBuffer *b, int32_t capacity) {
  memset(b, 0, sizeof *b);
  if (capacity < 0) return 0;
  b->points = (double(*)[3])AllocArray(capacity, sizeof *b->points);
  b->faces = (int32_t(*)[4])AllocArray(capacity, sizeof *b->faces);
  if (!b->points || !b->faces) {
    FreeMeshBuffer(b);
    return 0;
  }
  b->pointCapacity = b->faceCapacity = capacity;
  return 1;
}

// Reallocates *array from capacity to capacity + n elements.
static int GrowArray(void **array, int32_t *capacity, int32_t n, size_t elem) {
  if (n < 0) return 0;
  const int64_t want = (int64_t)*capacity + n;
  if (want > INT32_MAX) return 0;
  const int64_t bytes = ArrayBytes(want, elem);
  if (bytes < 0) return 0;
  void *grown = realloc(*array, bytes > 0 ? (size_t)bytes : elem);
  if (!grown) return 0;
  *array = grown;
  *capacity = (int32_t)want;
  return 1;
}

int GrowMeshBufferPoints(MeshBuffer *b, int32_t n) {
  void *a = b->points;
  const int ok = GrowArray(&a, &b->pointCapacity, n, sizeof *b->points);
  b->points = (double(*)[3])a;
  return ok;
}

int GrowMeshBufferFaces(MeshBuffer *b, int32_t n) {
  void *a = b->faces;
  const int ok = GrowArray(&a, &b->faceCapacity, n, sizeof *b->faces);
  b->faces = (int32_t(*)[4])a;
  return ok;
}

int MeshBufferAddPoint(MeshBuffer *b, const double p[3]) {
  if (!b->points) return 0;
  if (b->pointCapacity - 2 <= b->pointCount && !GrowMeshBufferPoints(b, MESH_BUFFER_GROWTH))
    return 0;
  memcpy(b->points[b->pointCount++], p, sizeof *b->points);
  return 1;
}

int MeshBufferAddFace(MeshBuffer *b, const int32_t f[4]) {
  if (!b->faces) return 0;
  if (b->faceCapacity - 2 <= b->faceCount && !GrowMeshBufferFaces(b, MESH_BUFFER_GROWTH))
    return 0;
  memcpy(b->faces[b->faceCount++], f, sizeof *b->faces);
  return 1;
}

// Shrinks *array to count elements; no elements means no storage.
static int TrimArray(void **array, int32_t count, int32_t *capacity, size_t elem) {
  if (count == 0) {
    free(*array);
    *array = nullptr;
    *capacity = 0;
    return 1;
  }
  if (!*array) return 0;
  void *shrunk = realloc(*array, (size_t)count * elem);
  if (!shrunk) return 0;
  *array = shrunk;
  *capacity = count;
  return 1;
}

int TrimMeshBufferPoints(MeshBuffer *b) {
  void *a = b->points;
  const int ok = TrimArray(&a, b->pointCount, &b->pointCapacity, sizeof *b->points);
  b->points = (double(*)[3])a;
  return ok;
}

int TrimMeshBufferFaces(MeshBuffer *b) {
  void *a = b->faces;
  const int ok = TrimArray(&a, b->faceCount, &b->faceCapacity, sizeof *b->faces);
  b->faces = (int32_t(*)[4])a;
  return ok;
}

void FreeMeshBuffer(MeshBuffer *b) {
  free(b->points);
  free(b->faces);
  memset(b, 0, sizeof *b);
}
