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

void MeshFaceNormals(int32_t faceCount, const double *points, const int32_t *faces,
                     double *faceNormals) {
  for (int32_t f = 0; f < faceCount; f++) {
    const int32_t *q = faces + 4 * (int64_t)f;
    double *n = faceNormals + 3 * (int64_t)f;
    const double *a = points + 3 * (int64_t)q[0];
    double u[3], v[3];
    VecFromTo(a, points + 3 * (int64_t)q[1], u);
    VecFromTo(a, points + 3 * (int64_t)q[2], v);
    n[0] = n[1] = n[2] = 0.0;
    // A face with two equal corners has no direction: its normal stays 0
    // and adds nothing to its corners.
    if (VecIsZero(u) || VecIsZero(v)) continue;
    VecUnitizeOrZero(u);
    VecUnitizeOrZero(v);
    VecCross(u, v, n);
    VecUnitizeOrZero(n);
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
  for (int32_t i = 0; i < pointCount; i++) VecUnitizeOrZero(vertexNormals + 3 * (int64_t)i);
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

// One entry of a point's chain of far ends.
struct MeshEdgeLink {
  int32_t to;
  int32_t next;  // index of the next link of the chain, -1 at its end
};

// Chains of far ends per point in one block, for BuildUniqueMeshEdges.
struct MeshEdgeChains {
  int32_t *head;  // per point, -1 for an empty chain
  int32_t *tail;
  MeshEdgeLink *links;
  int32_t count;
};

static int32_t MeshChainHolds(const MeshEdgeChains *c, int32_t p, int32_t q) {
  for (int32_t i = c->head[p]; i >= 0; i = c->links[i].next)
    if (c->links[i].to == q) return 1;
  return 0;
}

static void MeshChainAdd(MeshEdgeChains *c, int32_t p, int32_t q) {
  if (MeshChainHolds(c, p, q) || MeshChainHolds(c, q, p)) return;
  MeshEdgeLink *l = &c->links[c->count];
  l->to = q;
  l->next = -1;
  if (c->tail[p] >= 0)
    c->links[c->tail[p]].next = c->count;
  else
    c->head[p] = c->count;
  c->tail[p] = c->count++;
}

int32_t BuildUniqueMeshEdges(MeshObject *m) {
  free(m->edges);
  m->edges = NULL;
  m->edgeCount = 0;
  MeshEdgeChains c = {};
  c.head = (int32_t *)MeshAllocArray(m->pointCount, sizeof(int32_t));
  c.tail = (int32_t *)MeshAllocArray(m->pointCount, sizeof(int32_t));
  c.links = (MeshEdgeLink *)MeshAllocArray(4 * (int64_t)m->faceCount, sizeof(MeshEdgeLink));
  int32_t ok = c.head && c.tail && c.links;
  if (ok) {
    for (int32_t i = 0; i < m->pointCount; i++) c.head[i] = c.tail[i] = -1;
    for (int32_t f = 0; f < m->faceCount; f++) {
      const int32_t *q = m->faces + 4 * (int64_t)f;
      MeshChainAdd(&c, q[0], q[1]);
      MeshChainAdd(&c, q[1], q[2]);
      if (q[3] != q[2]) MeshChainAdd(&c, q[2], q[3]);
      MeshChainAdd(&c, q[3], q[0]);
    }
    m->edges = (int32_t *)MeshAllocArray(2 * (int64_t)c.count, sizeof(int32_t));
    ok = c.count == 0 || m->edges;
  }
  if (ok) {
    int32_t e = 0;
    for (int32_t p = 0; p < m->pointCount; p++)
      for (int32_t i = c.head[p]; i >= 0; i = c.links[i].next) {
        m->edges[2 * e] = p;
        m->edges[2 * e + 1] = c.links[i].to;
        e++;
      }
    m->edgeCount = c.count;
  }
  free(c.head);
  free(c.tail);
  free(c.links);
  return ok;
}

// ---- Edge list with face tables ----

// One edge of BuildMeshEdgeList, kept in the run of its lower end: the
// higher end and the faces on its two sides (the second -1 until a side
// running the other way is met).
struct MeshHalfEdge {
  int32_t higher;
  int32_t face, side;
  int32_t face2, side2;
};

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
// second face yet.
int32_t BuildMeshEdgeList(int32_t pointCount, int32_t faceCount, const int32_t *faces,
                          int32_t *edgeCount, int32_t **edges, int32_t **faceEdges,
                          int32_t **edgeFaces) {
  // start[p] .. start[p + 1] - 1: the edges whose lower end is p.
  int32_t *start = (int32_t *)MeshCallocArray(pointCount > 0 ? (int64_t)pointCount + 1 : 0, sizeof(int32_t));
  int32_t *cursor = (int32_t *)MeshAllocArray(pointCount, sizeof(int32_t));
  int32_t *fe = (int32_t *)MeshAllocArray(4 * (int64_t)faceCount, sizeof(int32_t));
  int32_t ok = start && cursor && fe;
  MeshHalfEdge *records = NULL;
  int32_t *el = NULL, *ef = NULL;
  int32_t count = 0;
  int32_t sides[4][3];
  if (ok) {
    for (int32_t f = 0; f < faceCount; f++) {
      const int32_t n = FaceSides(faces + 4 * (int64_t)f, sides);
      for (int32_t s = 0; s < n; s++)
        if (sides[s][0] < sides[s][1]) start[sides[s][0] + 1]++;
    }
    for (int32_t p = 0; p < pointCount; p++) {
      cursor[p] = start[p];
      start[p + 1] += start[p];
    }
    count = start[pointCount];
    records = (MeshHalfEdge *)MeshAllocArray(count, sizeof(MeshHalfEdge));
    el = (int32_t *)MeshAllocArray(2 * (int64_t)count, sizeof(int32_t));
    ef = (int32_t *)MeshAllocArray(2 * (int64_t)count, sizeof(int32_t));
    ok = count == 0 || (records && el && ef);
  }
  if (ok) {
    for (int64_t i = 0; i < 4 * (int64_t)faceCount; i++) fe[i] = -1;
    for (int32_t f = 0; f < faceCount; f++) {
      const int32_t n = FaceSides(faces + 4 * (int64_t)f, sides);
      for (int32_t s = 0; s < n; s++)
        if (sides[s][0] < sides[s][1]) records[cursor[sides[s][0]]++] = {sides[s][1], f, sides[s][2], -1, -1};
    }
    for (int32_t f = 0; f < faceCount; f++) {
      const int32_t n = FaceSides(faces + 4 * (int64_t)f, sides);
      for (int32_t s = 0; s < n; s++) {
        if (sides[s][0] <= sides[s][1]) continue;
        const int32_t lower = sides[s][1], higher = sides[s][0];
        for (int32_t i = start[lower]; i < start[lower + 1]; i++) {
          MeshHalfEdge *r = &records[i];
          if (r->higher == higher && r->face2 < 0) {
            r->face2 = f;
            r->side2 = sides[s][2];
          }
        }
      }
    }
    for (int32_t p = 0; p < pointCount; p++)
      for (int32_t e = start[p]; e < start[p + 1]; e++) {
        const MeshHalfEdge *r = &records[e];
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
  free(cursor);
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
