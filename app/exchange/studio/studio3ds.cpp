// studio3ds.cpp: the model's side of 3D Studio files: render meshes handed
// to the platform's toolkit as triangle meshes with motion nodes, and the
// toolkit's meshes read back as mesh objects.  The chunk format itself is
// the toolkit's.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display/objects.h"
#include "document/object.h"
#include "display/model_file.h"
#include "exchange/exchange_output.h"
#include "exchange/studio3ds.h"
#include "platform/toolkit3ds.h"
#include "shell/console.h"

// Triangles a render mesh gives: one per face, one more per quad.
static int64_t StudioTriangleCount(const RenderMeshInfo &m, int32_t *quads) {
  int64_t n = 0;
  *quads = 0;
  for (int32_t i = 0; i < m.faceCount; i++) {
    n++;
    if (m.faces[4 * (size_t)i + 3] != m.faces[4 * (size_t)i + 2]) {
      n++;
      (*quads)++;
    }
  }
  return n;
}

// Fills the toolkit mesh from the render mesh (counts already checked).
static void StudioFillMesh(Mesh3ds *tm, const RenderMeshInfo &m) {
  for (size_t i = 0; i < 3 * (size_t)m.pointCount; i++) tm->points[i] = (float)m.points[i];
  int32_t k = 0;
  for (int32_t i = 0; i < m.faceCount; i++) {
    const int32_t *f = m.faces + 4 * (size_t)i;
    if (f[3] != f[2]) {
      // The diagonal a-c is the hidden edge of both halves.
      tm->faces[k++] = {{(uint16_t)f[0], (uint16_t)f[1], (uint16_t)f[2]}, FACE3DS_AB | FACE3DS_BC};
      tm->faces[k++] = {{(uint16_t)f[0], (uint16_t)f[2], (uint16_t)f[3]}, FACE3DS_BC | FACE3DS_CA};
    } else {
      tm->faces[k++] = {{(uint16_t)f[0], (uint16_t)f[1], (uint16_t)f[2]}, FACE3DS_AB | FACE3DS_BC | FACE3DS_CA};
    }
  }
  if (tm->textures)
    for (size_t i = 0; i < 2 * (size_t)m.pointCount; i++) tm->textures[i] = (float)m.textureCoords[i];
}

// The motion of mesh number k: 30 keys at the box centre, no rotation.
static int32_t StudioStoreMotion(Database3ds *db, const Mesh3ds *tm, int32_t k) {
  ObjectMotion3ds *mo = AllocObjectMotion3ds(STUDIO3DS_FRAMES, STUDIO3DS_FRAMES, 0, 0, 0);
  if (!mo) return 0;
  MotionFromMeshBounds3ds(tm, mo);
  float centre[3];
  for (int i = 0; i < 3; i++) centre[i] = (tm->boundMin[i] + tm->boundMax[i]) / 2.0f;
  for (int32_t i = 0; i < STUDIO3DS_FRAMES; i++) {
    mo->posKeys[i].frame = i;
    memcpy(mo->posKeys[i].pos, centre, sizeof centre);
    mo->rotKeys[i].frame = i;
    mo->rotKeys[i].rot[0] = 0.0f;
    mo->rotKeys[i].rot[1] = 0.0f;
    mo->rotKeys[i].rot[2] = 0.0f;
    mo->rotKeys[i].rot[3] = 1.0f;
  }
  snprintf(mo->name, sizeof mo->name, "obj%d", (int)k);
  snprintf(mo->instance, sizeof mo->instance, "inst%d", (int)k);
  const int32_t ok = StoreObjectMotion3ds(db, mo);
  FreeObjectMotion3ds(&mo);
  return ok;
}

// One exported object's mesh; 0 only when memory ran out.
static int32_t StudioAddObject(Database3ds *db, ObjectHeader *h, int32_t *written) {
  const ObjectClass *c = HeaderClass(h);
  RenderMeshInfo m;
  memset(&m, 0, sizeof m);
  if (!c || !c->GetRenderMesh(h, &m) || !m.points || !m.faces || m.pointCount <= 0 || m.faceCount <= 0)
    return 1;
  int32_t quads;
  const int64_t triangles = StudioTriangleCount(m, &quads);
  if (m.pointCount > COUNT3DS_MAX || triangles > COUNT3DS_MAX) {
    ConsolePrint("Mesh object is too large to write out to a .3ds file.\n");
    ConsolePrint("%d points %d faces - max is 65535 for .3ds format.\n", (int)m.pointCount, (int)triangles);
    if (quads) ConsolePrint("Some faces have been added to convert quads to triangles.\n");
    return 1;
  }
  Mesh3ds *tm = AllocMeshObject3ds((uint16_t)m.pointCount, (uint16_t)triangles,
                                   m.textureCoords ? MESH_TEXTURE3DS : 0);
  if (!tm) return 0;
  const int32_t k = *written + 1;
  snprintf(tm->name, sizeof tm->name, "obj%d", (int)k);
  StudioFillMesh(tm, m);
  MeshBounds3ds(tm);
  const int32_t ok = StoreMesh3ds(db, tm) && StudioStoreMotion(db, tm, k);
  FreeMeshObject3ds(&tm);
  if (ok) *written = k;
  return ok;
}

int32_t Write3dsFile(const char *path, int32_t selectedOnly) {
  File3ds *file = Open3dsFile(path, "wb");
  if (!file) {
    ConsolePrint("Unable to create file %s\n", path);
    return 0;
  }
  Database3ds *db = AllocDatabase3ds();
  KeyHeader3ds *kh = db ? AllocKeyframeHeader3ds() : NULL;
  int32_t ok = db && kh && StartDatabase3ds(db, MESH_FILE3DS);
  if (ok) {
    kh->length = STUDIO3DS_FRAMES;
    kh->curFrame = 0;
    StoreKeyframeHeader3ds(db, kh);
  }
  FreeKeyframeHeader3ds(&kh);
  int32_t written = 0;
  for (ObjectHeader *h = FirstHeader; h && ok; h = h->next)
    if (ExchangeObjectIsExported(h, selectedOnly)) ok = StudioAddObject(db, h, &written);
  ok = ok && SaveDatabase3ds(file, db);
  // A failed save removes the temporary file: the target is untouched.
  if (!CloseEvery3dsFile()) ok = 0;
  FreeDatabase3ds(&db);
  if (!ok) ConsolePrint("Unable to create file %s\n", path);
  return ok;
}

// The arrays of a mesh object, converted from a toolkit mesh.
struct StudioArrays {
  int32_t pointCount, faceCount;
  double *points, *textures;
  int32_t *faces;
};

// The arrays of the toolkit mesh; 0 when it has no points or faces or
// memory runs out.
static int32_t StudioMeshArrays(const Mesh3ds *tm, StudioArrays *a) {
  if (!tm->pointCount || !tm->faceCount) return 0;
  const size_t np = tm->pointCount, nf = tm->faceCount;
  double *points = (double *)malloc(3 * np * sizeof(double));
  int32_t *faces = (int32_t *)malloc(4 * nf * sizeof(int32_t));
  double *tex = tm->textures ? (double *)malloc(2 * np * sizeof(double)) : NULL;
  if (!points || !faces || (tm->textures && !tex)) {
    free(points);
    free(faces);
    free(tex);
    return 0;
  }
  for (size_t i = 0; i < 3 * np; i++) points[i] = (double)tm->points[i];
  for (size_t i = 0; i < nf; i++) {
    faces[4 * i] = tm->faces[i].v[0];
    faces[4 * i + 1] = tm->faces[i].v[1];
    faces[4 * i + 2] = faces[4 * i + 3] = tm->faces[i].v[2];
  }
  if (tex)
    for (size_t i = 0; i < 2 * np; i++) tex[i] = (double)tm->textures[i];
  *a = {(int32_t)np, (int32_t)nf, points, tex, faces};
  return 1;
}

int32_t Read3dsFile(const char *path) {
  // Read-only: the file is another program's.
  File3ds *file = Open3dsFile(path, "rb");
  if (!file) {
    ConsolePrint("Unable to open file %s", path);
    return 0;
  }
  Database3ds *db = AllocDatabase3ds();
  const int32_t ok = db && LoadDatabase3ds(file, db);
  Close3dsFile(&file);
  const int32_t n = ok ? CountMeshes3ds(db) : 0;
  // Every mesh's arrays are taken before the toolkit's database is freed,
  // so that the objects built from them reuse its memory.
  StudioArrays *meshes = n > 0 ? (StudioArrays *)calloc((size_t)n, sizeof *meshes) : NULL;
  const int32_t taken = meshes ? n : 0;
  for (int32_t i = 0; i < taken; i++) {
    Mesh3ds *tm = NULL;
    if (!FetchMeshByIndex3ds(db, i, &tm)) continue;
    StudioMeshArrays(tm, &meshes[i]);
    FreeMeshObject3ds(&tm);
  }
  FreeDatabase3ds(&db);
  for (int32_t i = 0; i < taken; i++) {
    const StudioArrays &a = meshes[i];
    if (!a.points) continue;
    ObjectHeader *h = CreateMeshObject(a.pointCount, a.faceCount, a.points, a.textures, NULL, a.faces);
    if (!h) continue;
    if (g_ReadIntoUndo) CreateHeader(h);
    else HookupHeader(h);
    DrawObjectInViewports(h);
    DrawObjectOverlays(h);
  }
  free(meshes);
  return ok && (n == 0 || meshes);
}
