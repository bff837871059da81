// mesh_utils.cpp: the normals and edge tables of polygon meshes that the
// mesh class, the model file, the mesh commands and the exchange readers
// share.  Nothing here draws or touches the document.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/objects.h"
#include "objects_internal.h"

void *MeshAllocArray(int64_t count, size_t elementSize) {
  if (count <= 0 || elementSize == 0) return NULL;
  if ((uint64_t)count > (uint64_t)SIZE_MAX / elementSize) return NULL;
  return malloc((size_t)count * elementSize);
}

void *MeshCallocArray(int64_t count, size_t elementSize) {
  if (count <= 0 || elementSize == 0) return NULL;
  if ((uint64_t)count > (uint64_t)SIZE_MAX / elementSize) return NULL;
  return calloc((size_t)count, elementSize);
}

// VecUnitizeOrZero's arithmetic, inline: the normal loops below run it
// several times per face and point of meshes read from files.
static inline int32_t UnitOrZero(double v[3]) {
  if (fabs(v[0]) < VEC_ZERO_TOL && fabs(v[1]) < VEC_ZERO_TOL && fabs(v[2]) < VEC_ZERO_TOL) {
    v[0] = v[1] = v[2] = 0.0;
    return 0;
  }
  const double s = 1.0 / sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  v[0] *= s;
  v[1] *= s;
  v[2] *= s;
  return 1;
}

static inline int32_t IsZeroVector(const double v[3]) {
  return fabs(v[0]) < VEC_ZERO_TOL && fabs(v[1]) < VEC_ZERO_TOL && fabs(v[2]) < VEC_ZERO_TOL;
}

void MeshFaceNormals(int32_t faceCount, const double *points, const int32_t *faces,
                     double *faceNormals) {
  for (int32_t f = 0; f < faceCount; f++) {
    const int32_t *q = faces + 4 * (int64_t)f;
    double *n = faceNormals + 3 * (int64_t)f;
    const double *a = points + 3 * (int64_t)q[0];
    const double *b = points + 3 * (int64_t)q[1];
    const double *c = points + 3 * (int64_t)q[2];
    double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = n[1] = n[2] = 0.0;
    // A face with two equal corners has no direction: its normal stays 0
    // and adds nothing to its corners.
    if (IsZeroVector(u) || IsZeroVector(v)) continue;
    UnitOrZero(u);
    UnitOrZero(v);
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    UnitOrZero(n);
  }
}

void MeshVertexNormals(int32_t pointCount, int32_t faceCount, const int32_t *faces,
                       const double *faceNormals, double *vertexNormals) {
  memset(vertexNormals, 0, (size_t)pointCount * 3 * sizeof(double));
  for (int32_t f = 0; f < faceCount; f++) {
    const int32_t *q = faces + 4 * (int64_t)f;
    const double *n = faceNormals + 3 * (int64_t)f;
    const int32_t corners = q[3] != q[2] ? 4 : 3;
    for (int32_t c = 0; c < corners; c++) {
      double *v = vertexNormals + 3 * (int64_t)q[c];
      v[0] += n[0];
      v[1] += n[1];
      v[2] += n[2];
    }
  }
  for (int32_t i = 0; i < pointCount; i++) UnitOrZero(vertexNormals + 3 * (int64_t)i);
}

void ReverseMeshFaces(int32_t faceCount, int32_t *faces) {
  for (int32_t f = 0; f < faceCount; f++) {
    int32_t *q = faces + 4 * (int64_t)f;
    if (q[2] == q[3]) {
      const int32_t t = q[1];
      q[1] = q[2];
      q[2] = q[3] = t;
    } else {
      const int32_t t = q[1];
      q[1] = q[3];
      q[3] = t;
    }
  }
}

void MapMeshPointAndNormal(double *p, double *n, PointMapFunction map, void *context) {
  double tip[3];
  if (n) PointAddVec(p, n, tip);
  map(p, p, context);
  if (!n) return;
  map(tip, tip, context);
  double d[3];
  VecFromTo(p, tip, d);
  if (VecUnitizeOrZero(d)) memcpy(n, d, sizeof d);
}

int32_t CheckFaceIndices(int32_t pointCount, int32_t faceCount, const int32_t *faces) {
  if (!faces || pointCount <= 0 || faceCount <= 0) return 0;
  for (int64_t i = 0; i < 4 * (int64_t)faceCount; i++)
    if (faces[i] < 0 || faces[i] >= pointCount) return 0;
  return faceCount;
}

// ---- Unique edges ----

// The sides of face q in the order the unique edges take them: (0, 1),
// (1, 2), (2, 3) when the face is a quad, then (3, 0).
static inline int32_t UniqueEdgeSides(const int32_t *q, int32_t sides[4][2]) {
  int32_t k = 0;
  sides[k][0] = q[0], sides[k][1] = q[1], k++;
  sides[k][0] = q[1], sides[k][1] = q[2], k++;
  if (q[3] != q[2]) sides[k][0] = q[2], sides[k][1] = q[3], k++;
  sides[k][0] = q[3], sides[k][1] = q[0], k++;
  return k;
}

// Each side is kept the first time its pair of ends appears, in either
// direction, and listed from the end it was first met at: by that end,
// then in the order the faces give them.  The sides are bucketed by their
// lower end to find repeats, then by their first end to list them.
int32_t BuildUniqueMeshEdges(MeshObject *m) {
  free(m->edges);
  m->edges = NULL;
  m->edgeCount = 0;
  const int32_t n = m->pointCount, faceCount = m->faceCount;
  const int64_t sideRoom = 4 * (int64_t)faceCount;
  // Per point: the first slot of its bucket of sides by lower end, the
  // bucket's fill mark, and the count of kept sides met from it.
  int32_t *lowStart = (int32_t *)MeshCallocArray((int64_t)n + 1, sizeof(int32_t));
  int32_t *fill = (int32_t *)MeshAllocArray(n, sizeof(int32_t));
  int32_t *firstStart = (int32_t *)MeshCallocArray((int64_t)n + 1, sizeof(int32_t));
  int32_t *higher = (int32_t *)MeshAllocArray(sideRoom, sizeof(int32_t));
  uint8_t *kept = (uint8_t *)MeshAllocArray(sideRoom, 1);
  int32_t ok = lowStart && fill && firstStart && higher && kept;
  int32_t count = 0;
  int32_t sides[4][2];
  if (ok) {
    for (int32_t f = 0; f < faceCount; f++) {
      const int32_t k = UniqueEdgeSides(m->faces + 4 * (int64_t)f, sides);
      for (int32_t s = 0; s < k; s++) lowStart[(sides[s][0] < sides[s][1] ? sides[s][0] : sides[s][1]) + 1]++;
    }
    for (int32_t p = 0; p < n; p++) lowStart[p + 1] += lowStart[p];
    memcpy(fill, lowStart, (size_t)n * sizeof(int32_t));
    int64_t side = 0;
    for (int32_t f = 0; f < faceCount; f++) {
      const int32_t k = UniqueEdgeSides(m->faces + 4 * (int64_t)f, sides);
      for (int32_t s = 0; s < k; s++, side++) {
        const int32_t a = sides[s][0], b = sides[s][1];
        const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
        const int32_t slot = fill[lo];
        int32_t repeat = 0;
        for (int32_t i = lowStart[lo]; i < slot && !repeat; i++) repeat = higher[i] == hi;
        kept[side] = !repeat;
        if (!repeat) {
          higher[slot] = hi;
          fill[lo] = slot + 1;
          firstStart[a + 1]++;
          count++;
        }
      }
    }
    m->edges = (int32_t *)MeshAllocArray(2 * (int64_t)count, sizeof(int32_t));
    ok = count == 0 || m->edges;
  }
  if (ok && count > 0) {
    for (int32_t p = 0; p < n; p++) firstStart[p + 1] += firstStart[p];
    int64_t side = 0;
    for (int32_t f = 0; f < faceCount; f++) {
      const int32_t k = UniqueEdgeSides(m->faces + 4 * (int64_t)f, sides);
      for (int32_t s = 0; s < k; s++, side++)
        if (kept[side]) {
          const int32_t e = firstStart[sides[s][0]]++;
          m->edges[2 * e] = sides[s][0];
          m->edges[2 * e + 1] = sides[s][1];
        }
    }
  }
  if (ok) m->edgeCount = count;
  free(lowStart);
  free(fill);
  free(firstStart);
  free(higher);
  free(kept);
  return ok;
}

// ---- Edge list with face tables ----

// The sides of a face as (from, to) with their side numbers; a triangle has
// three.
static inline int32_t FaceSides(const int32_t *q, int32_t sides[4][3]) {
  const int32_t n = q[2] == q[3] ? 3 : 4;
  for (int32_t s = 0; s < n; s++) {
    sides[s][0] = q[s];
    sides[s][1] = q[s + 1 == n ? 0 : s + 1];
    sides[s][2] = s;
  }
  return n;
}

// Edges are numbered by their lower end, and those of one lower end in the
// order of the faces whose side runs up from it.  A side running down
// pairs with every edge of its lower end naming its higher end that has no
// second face yet; the last of them is the one the side's face names.
int32_t CountMeshEdgeRecords(int32_t pointCount, int32_t faceCount, const int32_t *faces, int32_t *lowerStart) {
  int32_t *start = lowerStart;
  int32_t sides[4][3];
  for (int32_t f = 0; f < faceCount; f++) {
    const int32_t n = FaceSides(faces + 4 * (int64_t)f, sides);
    for (int32_t s = 0; s < n; s++)
      if (sides[s][0] < sides[s][1]) start[sides[s][0] + 1]++;
  }
  for (int32_t p = 0; p < pointCount; p++) start[p + 1] += start[p];
  return start[pointCount];
}

void FillMeshEdgeRecords(int32_t pointCount, int32_t faceCount, const int32_t *faces, const int32_t *lowerStart,
                         int32_t *cursor, MeshEdgeRecord *r) {
  const int32_t *start = lowerStart;
  memcpy(cursor, start, sizeof(int32_t) * (size_t)pointCount);
  int32_t sides[4][3];
  for (int32_t f = 0; f < faceCount; f++) {
    const int32_t n = FaceSides(faces + 4 * (int64_t)f, sides);
    for (int32_t s = 0; s < n; s++)
      if (sides[s][0] < sides[s][1]) r[cursor[sides[s][0]]++] = {sides[s][1], f, -1, (int8_t)sides[s][2], -1, 0};
  }
  for (int32_t f = 0; f < faceCount; f++) {
    const int32_t n = FaceSides(faces + 4 * (int64_t)f, sides);
    for (int32_t s = 0; s < n; s++) {
      if (sides[s][0] <= sides[s][1]) continue;
      const int32_t lower = sides[s][1], higher = sides[s][0];
      int32_t last = -1;
      for (int32_t i = start[lower]; i < start[lower + 1]; i++) {
        MeshEdgeRecord *e = &r[i];
        if (e->higher == higher && e->face2 < 0) {
          e->face2 = f;
          e->side2 = (int8_t)sides[s][2];
          last = i;
        }
      }
      if (last >= 0) r[last].named2 = 1;
    }
  }
}

int32_t BuildMeshEdgeRecords(int32_t pointCount, int32_t faceCount, const int32_t *faces, int32_t *edgeCount,
                             MeshEdgeRecord **records, int32_t **lowerStart) {
  *edgeCount = 0;
  *records = NULL;
  *lowerStart = NULL;
  // start[p] .. start[p + 1] - 1: the edges whose lower end is p.
  int32_t *start = (int32_t *)MeshCallocArray(pointCount > 0 ? (int64_t)pointCount + 1 : 0, sizeof(int32_t));
  int32_t *cursor = (int32_t *)MeshAllocArray(pointCount, sizeof(int32_t));
  if (!start || !cursor) {
    free(start);
    free(cursor);
    return 0;
  }
  const int32_t count = CountMeshEdgeRecords(pointCount, faceCount, faces, start);
  MeshEdgeRecord *r = (MeshEdgeRecord *)MeshAllocArray(count, sizeof(MeshEdgeRecord));
  if (count > 0 && !r) {
    free(start);
    free(cursor);
    return 0;
  }
  FillMeshEdgeRecords(pointCount, faceCount, faces, start, cursor, r);
  free(cursor);
  *edgeCount = count;
  *records = r;
  *lowerStart = start;
  return 1;
}

int32_t BuildMeshEdgeList(int32_t pointCount, int32_t faceCount, const int32_t *faces,
                          int32_t *edgeCount, int32_t **edges, int32_t **faceEdges,
                          int32_t **edgeFaces) {
  int32_t count = 0, *start = NULL;
  MeshEdgeRecord *records = NULL;
  if (!BuildMeshEdgeRecords(pointCount, faceCount, faces, &count, &records, &start)) return 0;
  int32_t *fe = (int32_t *)MeshAllocArray(4 * (int64_t)faceCount, sizeof(int32_t));
  int32_t *el = (int32_t *)MeshAllocArray(2 * (int64_t)count, sizeof(int32_t));
  int32_t *ef = (int32_t *)MeshAllocArray(2 * (int64_t)count, sizeof(int32_t));
  const int32_t ok = fe && (count == 0 || (el && ef));
  if (ok) {
    for (int64_t i = 0; i < 4 * (int64_t)faceCount; i++) fe[i] = -1;
    for (int32_t p = 0; p < pointCount; p++)
      for (int32_t e = start[p]; e < start[p + 1]; e++) {
        const MeshEdgeRecord *r = &records[e];
        el[2 * e] = p;
        el[2 * e + 1] = r->higher;
        ef[2 * e] = r->face;
        ef[2 * e + 1] = r->face2;
        fe[4 * (int64_t)r->face + r->side] = e;
        if (r->face2 >= 0) fe[4 * (int64_t)r->face2 + r->side2] = e;
      }
    *edgeCount = count;
    *edges = el;
    *edgeFaces = ef;
    *faceEdges = fe;
  } else {
    free(el);
    free(ef);
    free(fe);
  }
  free(start);
  free(records);
  return ok;
}

// ---- Faces of every point ----

VertexFaceList *BuildVertexFaceLists(const RenderMeshInfo *mesh) {
  const int32_t n = mesh->pointCount;
  VertexFaceList *lists = (VertexFaceList *)MeshCallocArray(n, sizeof(VertexFaceList));
  if (!lists) return NULL;
  for (int32_t f = 0; f < mesh->faceCount; f++) {
    const int32_t *q = mesh->faces + 4 * (int64_t)f;
    const int32_t corners = q[2] == q[3] ? 3 : 4;
    for (int32_t c = 0; c < corners; c++) lists[q[c]].count++;
  }
  for (int32_t i = 0; i < n; i++) {
    if (lists[i].count == 0) continue;
    lists[i].faces = (int32_t *)MeshAllocArray(lists[i].count, sizeof(int32_t));
    if (!lists[i].faces) {
      FreeVertexFaceLists(lists, n);
      return NULL;
    }
    lists[i].count = 0;
  }
  for (int32_t f = 0; f < mesh->faceCount; f++) {
    const int32_t *q = mesh->faces + 4 * (int64_t)f;
    const int32_t corners = q[2] == q[3] ? 3 : 4;
    for (int32_t c = 0; c < corners; c++) lists[q[c]].faces[lists[q[c]].count++] = f;
  }
  return lists;
}

void FreeVertexFaceLists(VertexFaceList *lists, int32_t pointCount) {
  if (!lists) return;
  for (int32_t i = 0; i < pointCount; i++) free(lists[i].faces);
  free(lists);
}
