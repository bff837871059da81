// kernel_mesher.cpp: kernel surfaces, faces and shells meshed by the
// in-house mesher and copied into plain point, normal, uv and face arrays.
// Sizes are counted in 64 bits and refused past the int indices the mesh
// records use; the dialog and commands on top of this live in commands/.
#include "display/kernel_mesh.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"

// Converts kernel geometry to flat arrays in one pass led by MeshKernelObject. FillMeshOptions
// packs the limits, the mesher returns a set of meshes, MeshArraysFromAfMesh renumbers the used
// vertices of each from 0 and has EmitMeshFace write the faces, and AppendMeshArrays joins the
// results. Element 0 of the mesher's vertex, edge and face arrays is not a real element, so loops
// start at 1. A MeshArrays struct owns its arrays, and assigning it hands them over rather than
// duplicating them.
MeshSettingsRecord MeshSettings = {MESH_DEFAULT_ANGLE, MESH_DEFAULT_ASPECT, 0,
                                   MESH_DEFAULT_MAX_TRIANGLES, 0, 0};

void FillMeshOptions(AF_MESH_OPTIONS *o, double maxAngle, double maxAspect, int32_t minTriangles,
                     int32_t maxTriangles, int32_t sameSize, int32_t uniform) {
  memset(o, 0, sizeof *o);
  o->aspect = maxAspect;
  // Whole-number division: a minimum of 7 triangles asks for 3 cells.
  o->min_cells = minTriangles / 2;
  o->uniform = uniform;
  o->one_size = sameSize;
  o->max_triangles = maxTriangles;
  o->angle_unit = AF_ANGLE_DEGREES;
  o->angle = maxAngle;
  // Half the angle between normals, in radians: the chord height of an
  // arc turning by the full angle, over its chord.
  const double a = 0.5 * maxAngle * M_PI / 180.0;
  // For 20 degrees a is 10 degrees, and the result is 0.5 * tan(5 degrees), about 0.044. An angle
  // of 0 is handled apart because the formula would divide 0 by 0.
  o->rel_height = maxAngle == 0.0 ? 0.0 : 0.5 * (1.0 - cos(a)) / sin(a);
}

void FreeMeshArrays(MeshArrays *m) {
  if (!m) return;
  free(m->points);
  free(m->vertexNormals);
  free(m->textureCoords);
  free(m->faces);
  // Clearing the pointers and counts makes a second call on the same struct harmless.
  memset(m, 0, sizeof *m);
}

// n elements of size bytes each, or null when the product passes the
// address range or memory fails (n 0 gives null too).
static void *AllocArray(int64_t n, size_t size) {
  if (n <= 0 || (uint64_t)n > SIZE_MAX / size) return NULL;
  return malloc((size_t)n * size);
}

// ---- Faces ----

static int32_t PointOf(const AF_MESH *m, int32_t vertex) {
  // Gives 0 for no point. Faces are tested for collapsed corners by point, since two different
  // vertices can lie on the same one.
  return vertex > 0 && vertex < m->vtx_count ? m->vtx[vertex].point : 0;
}

// Each face takes four indices, and a triangle repeats its last corner. The array must have room:
// it is sized for one output face per mesh face, and EmitMeshFace writes at most one.
static void WriteFace(const int32_t *vertexMap, int32_t a, int32_t b, int32_t c, int32_t d,
                      MeshArrays *out) {
  int32_t *f = out->faces + 4 * (size_t)out->faceCount;
  f[0] = vertexMap[a];
  f[1] = vertexMap[b];
  f[2] = vertexMap[c];
  f[3] = vertexMap[d];
  out->faceCount++;
}

// Kind 1 is a triangle; kinds 2 and 3 are quadrilaterals the mesher split
// along a-c and b-d.  Corners that share a point shrink a quadrilateral
// to the triangle the split leaves whole.
int32_t EmitMeshFace(const AF_MESH *m, const int32_t *vertexMap, const int32_t *c, int32_t count,
                     int32_t kind, MeshArrays *out) {
  if (count < 3 || kind < 1 || kind > 3) return 0;
  const int32_t a = c[0], b = c[1], cc = c[2], d = count > 3 ? c[3] : 0;
  const int32_t pa = PointOf(m, a), pb = PointOf(m, b), pc = PointOf(m, cc);
  const int32_t pd = count > 3 ? PointOf(m, d) : 0;
  if (pa == 0 || pb == 0 || pc == 0) return 0;
  if (vertexMap[a] < 0 || vertexMap[b] < 0 || vertexMap[cc] < 0) return 0;
  if (kind == 1) {
    if (pa == pb || pb == pc || pa == pc) return 0;
    WriteFace(vertexMap, a, b, cc, cc, out);
    return 1;
  }
  if (pd == 0 || vertexMap[d] < 0) return 0;
  // Only neighbouring corners are compared, so one shared point along a side is enough to drop to
  // a triangle.
  const int32_t quad = pa != pb && pc != pb && pd != pc && pd != pa;
  if (quad) {
    WriteFace(vertexMap, a, b, cc, d, out);
    return 1;
  }
  // Split along a-c, the halves are a b c and a c d. If a and b share a point, the first half has
  // no area and a, c, d, d is written; the corner order, and so the facing, is kept.
  if (kind == 2) {
    if (pa == pb || pb == pc || pa == pc) {
      if (pd == pa || pd == pc || pa == pc) return 0;
      WriteFace(vertexMap, a, cc, d, d, out);
      return 1;
    }
    WriteFace(vertexMap, a, b, cc, cc, out);
    return 1;
  }
  // Split along b-d, the halves are b c d and b d a, chosen between in the same way.
  if (pb == pc || pc == pd || pb == pd) {
    if (pa == pb || pa == pd || pb == pd) return 0;
    WriteFace(vertexMap, b, d, a, a, out);
    return 1;
  }
  WriteFace(vertexMap, b, cc, d, d, out);
  return 1;
}

// ---- One in-house mesh ----

static void CopyVector(double *to, const double *from, int32_t index, int32_t count) {
  // Index 0, an index out of range or a missing source array gives a zero vector.
  if (from && index > 0 && index < count) memcpy(to, from + 3 * (size_t)index, 3 * sizeof(double));
  else to[0] = to[1] = to[2] = 0.0;
}

// Maps the domain to 0..1: 3 in the domain 2 to 6 gives 0.25. A domain of no width gives 0.
static double UnitParameter(double t, double t0, double t1) {
  const double w = t1 - t0;
  return w != 0.0 ? (t - t0) / w : 0.0;
}

// Returns 1 with arrays filled, 0 for a mesh with nothing in it and -1 when memory or the index
// range fails; out is empty in the last two cases. A result of 1 can still have no faces.
int32_t MeshArraysFromAfMesh(const AF_MESH *m, MeshArrays *out) {
  memset(out, 0, sizeof *out);
  if (!m || m->face_count < 2 || m->vtx_count < 2) return 0;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  AF_GetMeshDomain(m, 0, &u0, &u1);
  AF_GetMeshDomain(m, 1, &v0, &v1);
  int32_t *vertexMap = (int32_t *)AllocArray(m->vtx_count, sizeof(int32_t));
  if (!vertexMap) return -1;
  int64_t n = 0;
  vertexMap[0] = -1;
  for (int32_t i = 1; i < m->vtx_count; i++) {
    const AF_MESH_VERTEX &v = m->vtx[i];
    // A vertex without edges gets -1 and is left out. If vertex 2 of 1, 2, 3 is unused, the map is
    // 0, -1, 1.
    vertexMap[i] = v.first_out == 0 && v.first_in == 0 ? -1 : (int32_t)n++;
  }
  if (n == 0 || n > INT_MAX) {
    free(vertexMap);
    return n == 0 ? 0 : -1;
  }
  out->points = (double *)AllocArray(n, 3 * sizeof(double));
  out->vertexNormals = (double *)AllocArray(n, 3 * sizeof(double));
  out->textureCoords = (double *)AllocArray(n, 2 * sizeof(double));
  out->faces = (int32_t *)AllocArray(m->face_count, 4 * sizeof(int32_t));
  if (!out->points || !out->vertexNormals || !out->textureCoords || !out->faces) {
    free(vertexMap);
    FreeMeshArrays(out);
    return -1;
  }
  out->pointCount = (int32_t)n;
  for (int32_t i = 1; i < m->vtx_count; i++) {
    const int32_t k = vertexMap[i];
    if (k < 0) continue;
    const AF_MESH_VERTEX &v = m->vtx[i];
    CopyVector(out->points + 3 * (size_t)k, m->pt, v.point, m->pt_count);
    CopyVector(out->vertexNormals + 3 * (size_t)k, m->nrm, v.normal, m->nrm_count);
    out->textureCoords[2 * (size_t)k] = UnitParameter(v.u, u0, u1);
    out->textureCoords[2 * (size_t)k + 1] = UnitParameter(v.v, v0, v1);
  }
  for (int32_t f = 1; f < m->face_count; f++) {
    const AF_MESH_FACE &face = m->face[f];
    int32_t corner[4], count = 0;
    for (int32_t k = 0; k < 4; k++) {
      const int32_t e = face.edge[k];
      if (e < 1 || e >= m->edge_count) break;
      // Bit k of the flags tells that edge k is walked backwards, so its end is the corner the
      // face comes to first.
      corner[count++] = ((face.flags >> k) & 1u) ? m->edge[e].end : m->edge[e].start;
    }
    const int32_t kind = (int32_t)((face.flags >> AF_MESH_FACE_KIND_SHIFT) & AF_MESH_FACE_KIND_MASK);
    EmitMeshFace(m, vertexMap, corner, count, kind, out);
  }
  free(vertexMap);
  return 1;
}

// ---- Accumulation ----

static void *ConcatArrays(const void *a, size_t aBytes, const void *b, size_t bBytes) {
  void *c = malloc(aBytes + bBytes);
  if (!c) return NULL;
  if (aBytes) memcpy(c, a, aBytes);
  if (bBytes) memcpy((char *)c + aBytes, b, bBytes);
  return c;
}

// Builds new arrays and leaves both inputs to the caller to free. No points in total, too many for
// an int index, or failed memory gives 0 and an empty out.
int32_t AppendMeshArrays(const MeshArrays *a, const MeshArrays *b, MeshArrays *out) {
  memset(out, 0, sizeof *out);
  const int64_t np = (int64_t)a->pointCount + b->pointCount;
  const int64_t nf = (int64_t)a->faceCount + b->faceCount;
  if (np > INT_MAX || nf > INT_MAX || np <= 0) return 0;
  const size_t ap = (size_t)a->pointCount, bp = (size_t)b->pointCount;
  out->points = (double *)ConcatArrays(a->points, ap * 3 * sizeof(double), b->points,
                                       bp * 3 * sizeof(double));
  // Normals and uvs survive only when both sides have them, as they must match the points one for
  // one.
  const int32_t normals = a->vertexNormals && b->vertexNormals;
  const int32_t uv = a->textureCoords && b->textureCoords;
  if (normals)
    out->vertexNormals = (double *)ConcatArrays(a->vertexNormals, ap * 3 * sizeof(double),
                                                b->vertexNormals, bp * 3 * sizeof(double));
  if (uv)
    out->textureCoords = (double *)ConcatArrays(a->textureCoords, ap * 2 * sizeof(double),
                                                b->textureCoords, bp * 2 * sizeof(double));
  out->faces = nf > 0 ? (int32_t *)malloc((size_t)nf * 4 * sizeof(int32_t)) : NULL;
  if (!out->points || (normals && !out->vertexNormals) || (uv && !out->textureCoords) ||
      (nf > 0 && !out->faces)) {
    FreeMeshArrays(out);
    return 0;
  }
  const size_t af = (size_t)a->faceCount * 4, bf = (size_t)b->faceCount * 4;
  if (af) memcpy(out->faces, a->faces, af * sizeof(int32_t));
  // The points of b follow those of a: with 10 points in a, the face 0, 1, 2, 2 of b becomes 10,
  // 11, 12, 12.
  for (size_t i = 0; i < bf; i++) out->faces[af + i] = b->faces[i] + a->pointCount;
  out->pointCount = (int32_t)np;
  out->faceCount = (int32_t)nf;
  return 1;
}

int32_t MeshKernelObject(AG_OB *ob, MeshArrays *out, double maxAngle, double maxAspect,
                         int32_t minTriangles, int32_t maxTriangles, int32_t sameSize,
                         int32_t uniform) {
  memset(out, 0, sizeof *out);
  if (!ob) return 0;
  AF_MESH_OPTIONS o;
  FillMeshOptions(&o, maxAngle, maxAspect, minTriangles, maxTriangles, sameSize, uniform);
  int count = 0;
  AF_MESH **meshes = NULL;
  const int rc = AF_MeshAG_Object(ob, &o, &count, &meshes);
  int32_t ok = rc == 0 && count > 0 && meshes;
  MeshArrays acc;
  memset(&acc, 0, sizeof acc);
  // Runs on after a failure, because each mesh still has to be destroyed.
  for (int k = 0; meshes && k < count; k++) {
    if (ok && meshes[k]) {
      MeshArrays one;
      const int32_t r = MeshArraysFromAfMesh(meshes[k], &one);
      if (r < 0) {
        ok = 0;
      } else if (r > 0 && one.faceCount > 0) {
        if (acc.pointCount > 0) {
          // The join makes copies, so both sources are freed whether or not it worked. On failure
          // acc is left zeroed and can be freed again below.
          MeshArrays joined;
          if (!AppendMeshArrays(&acc, &one, &joined)) ok = 0;
          FreeMeshArrays(&acc);
          FreeMeshArrays(&one);
          if (ok) acc = joined;
        } else {
          acc = one;
        }
      } else {
        FreeMeshArrays(&one);
      }
    }
    AF_DestroyMesh(&meshes[k]);
  }
  free(meshes);
  if (!ok || acc.pointCount <= 0 || acc.faceCount <= 0) {
    FreeMeshArrays(&acc);
    return 0;
  }
  *out = acc;
  return 1;
}
