// pl_3ds.cpp: the 3D Studio file toolkit: the in-memory database, the
// chunk writer (one buffer, written at once) and the bounded chunk reader.
// Not the model's side: which objects go out and what is made of the
// meshes read is the exchange layer's.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pl_bytes.h"
#include "pl_outfile.h"
#include "platform/toolkit3ds.h"

// ---- chunk ids of the published layout ----
enum : uint16_t {
  // Ids without a case in ReadChunkBody (version, mesh version, master scale, mesh matrix, key
  // segment, node id) are written by WriteDatabase and its helpers but stepped over by length when
  // a file is read.
  C3DS_MAIN = 0x4D4D,
  C3DS_VERSION = 0x0002,
  C3DS_MDATA = 0x3D3D,
  C3DS_MESH_VERSION = 0x3D3E,
  C3DS_MASTER_SCALE = 0x0100,
  C3DS_NAMED_OBJECT = 0x4000,
  C3DS_TRI_OBJECT = 0x4100,
  C3DS_POINT_ARRAY = 0x4110,
  C3DS_FACE_ARRAY = 0x4120,
  C3DS_TEX_VERTS = 0x4140,
  C3DS_MESH_MATRIX = 0x4160,
  C3DS_KFDATA = 0xB000,
  C3DS_OBJECT_NODE = 0xB002,
  C3DS_KFSEG = 0xB008,
  C3DS_KFCURTIME = 0xB009,
  C3DS_KFHDR = 0xB00A,
  C3DS_NODE_HDR = 0xB010,
  C3DS_INSTANCE_NAME = 0xB011,
  C3DS_PIVOT = 0xB013,
  C3DS_BOUNDBOX = 0xB014,
  C3DS_POS_TRACK = 0xB020,
  C3DS_ROT_TRACK = 0xB021,
  C3DS_NODE_ID = 0xB030,
};
static const uint32_t k3dsFileVersion = 3;
static const uint16_t k3dsKeyframeRevision = 5;
// A chunk starts with a 16-bit id and a 32-bit length, and that length counts these 6 bytes too,
// so an empty chunk has length 6.
static const size_t k3dsChunkHeader = 6;

// Owns both arrays and the arrays inside each item. The first meshCount and motionCount items are
// live; slots from there up to the room hold leftovers and must not be read or freed.
struct Database3ds {
  int32_t kind;
  KeyHeader3ds keyHeader;
  Mesh3ds *meshes;
  int32_t meshCount, meshRoom;
  ObjectMotion3ds *motions;
  int32_t motionCount, motionRoom;
  // EmptyDatabase sets this back to zero, so each load starts with the full ALLOC3DS_MAX. Meshes
  // and motions stored by a caller are not charged to it.
  size_t allocated;  // bytes of arrays taken by a load
};

// One open handle, linked into g_Open3dsFiles. Of the last two members just one is in use, chosen
// by writing.
struct File3ds {
  File3ds *next;
  int32_t writing;
  int32_t saved;     // a save succeeded
  // Not cleared again once set: a good save after a failed one still ends with the target left
  // alone.
  int32_t failed;    // a write failed
  PlOutFile out;     // writing
  FILE *in;          // reading
};

// Head of the list of open handles. Open3dsFile pushes at the front, Close3dsFile unlinks, and
// CloseEvery3dsFile runs until it is null.
static File3ds *g_Open3dsFiles;

// ---- files ----

File3ds *Open3dsFile(const char *path, const char *mode) {
  if (!path || !mode) return NULL;
  const int32_t writing = !strcmp(mode, "w") || !strcmp(mode, "wb");
  // strcmp gives nonzero for a difference, so this refuses a mode that matches none of the four
  // accepted strings.
  if (!writing && strcmp(mode, "r") && strcmp(mode, "rb")) return NULL;
  File3ds *f = (File3ds *)calloc(1, sizeof *f);
  if (!f) return NULL;
  f->writing = writing;
  // The handle joins the list after the open has succeeded, so a failed open has just the struct
  // to free and CloseEvery3dsFile does not meet a half-made handle.
  if (writing ? !PlOpenOutFile(&f->out, path) : !(f->in = fopen(path, "rb"))) {
    free(f);
    return NULL;
  }
  f->next = g_Open3dsFiles;
  g_Open3dsFiles = f;
  return f;
}

int32_t Close3dsFile(File3ds **file) {
  if (!file || !*file) return 0;
  File3ds *f = *file;
  *file = NULL;
  // p points at the link that leads to the current handle, first the head and then a next member,
  // so removing the first entry needs no special case.
  for (File3ds **p = &g_Open3dsFiles; *p; p = &(*p)->next)
    if (*p == f) {
      *p = f->next;
      break;
    }
  int32_t ok;
  // The second argument tells the out file whether to replace the target. A file opened for
  // writing and closed without a save passes 0 here.
  if (f->writing) ok = PlCloseOutFile(&f->out, f->saved && !f->failed);
  else ok = fclose(f->in) == 0;
  free(f);
  return ok;
}

// Close3dsFile takes the head off the list on each pass, which is what ends the loop. Just the
// local copy of the pointer is nulled: handles still held by callers point to freed memory
// afterwards and must not be used or closed again.
int32_t CloseEvery3dsFile(void) {
  int32_t ok = 1;
  while (g_Open3dsFiles) {
    File3ds *f = g_Open3dsFiles;
    if (!Close3dsFile(&f)) ok = 0;
  }
  return ok;
}

// ---- the database ----

static void FreeMeshArrays(Mesh3ds *m) {
  // The counts keep their old values, so a caller that goes on using the mesh must reset them.
  // Nulling the pointers makes a second call harmless.
  free(m->points);
  free(m->faces);
  free(m->textures);
  m->points = NULL;
  m->faces = NULL;
  m->textures = NULL;
}

static void FreeMotionArrays(ObjectMotion3ds *m) {
  free(m->posKeys);
  free(m->rotKeys);
  m->posKeys = NULL;
  m->rotKeys = NULL;
}

// Frees everything the database owns and returns it to the zeroed state, keeping its kind. It
// works on a database fresh from calloc as well, since the loops then run zero times and free
// accepts null.
static void EmptyDatabase(Database3ds *db) {
  for (int32_t i = 0; i < db->meshCount; i++) FreeMeshArrays(&db->meshes[i]);
  for (int32_t i = 0; i < db->motionCount; i++) FreeMotionArrays(&db->motions[i]);
  free(db->meshes);
  free(db->motions);
  const int32_t kind = db->kind;
  memset(db, 0, sizeof *db);
  db->kind = kind;
}

Database3ds *AllocDatabase3ds(void) { return (Database3ds *)calloc(1, sizeof(Database3ds)); }

// A refused kind leaves the present contents untouched, because the test comes before the
// emptying.
int32_t StartDatabase3ds(Database3ds *db, int32_t kind) {
  if (!db || kind != MESH_FILE3DS) return 0;
  EmptyDatabase(db);
  db->kind = kind;
  return 1;
}

void FreeDatabase3ds(Database3ds **db) {
  if (!db || !*db) return;
  EmptyDatabase(*db);
  free(*db);
  *db = NULL;
}

KeyHeader3ds *AllocKeyframeHeader3ds(void) { return (KeyHeader3ds *)calloc(1, sizeof(KeyHeader3ds)); }

int32_t StoreKeyframeHeader3ds(Database3ds *db, const KeyHeader3ds *kh) {
  if (!db || !kh) return 0;
  db->keyHeader = *kh;
  return 1;
}

KeyHeader3ds GetKeyframeHeader3ds(const Database3ds *db) {
  KeyHeader3ds k = {0, 0};
  return db ? db->keyHeader : k;
}

void FreeKeyframeHeader3ds(KeyHeader3ds **kh) {
  if (!kh) return;
  free(*kh);
  *kh = NULL;
}

// Arrays of n items of size bytes (at least one item, so that a zero count
// still gives a pointer the caller may free).
static void *AllocItems(size_t n, size_t size) { return calloc(n ? n : 1, size); }

Mesh3ds *AllocMeshObject3ds(uint16_t pointCount, uint16_t faceCount, int32_t extras) {
  Mesh3ds *m = (Mesh3ds *)calloc(1, sizeof *m);
  if (!m) return NULL;
  m->pointCount = pointCount;
  m->faceCount = faceCount;
  // The size_t casts keep the multiplication out of int. With 65535 points this is 196605 floats.
  m->points = (float *)AllocItems(3 * (size_t)pointCount, sizeof(float));
  m->faces = (Face3ds *)AllocItems(faceCount, sizeof(Face3ds));
  if (extras & MESH_TEXTURE3DS) {
    m->textureCount = pointCount;
    m->textures = (float *)AllocItems(2 * (size_t)pointCount, sizeof(float));
  }
  // FreeMeshObject3ds frees whichever arrays were obtained and sets m to null, so the return below
  // reports the failure.
  if (!m->points || !m->faces || ((extras & MESH_TEXTURE3DS) && !m->textures)) FreeMeshObject3ds(&m);
  return m;
}

void MeshBounds3ds(Mesh3ds *m) {
  if (!m) return;
  // Seeds both corners with the first point, so the loop below can start at the second. For points
  // (1, 5, 0) and (-2, 3, 4) the result is min (-2, 3, 0) and max (1, 5, 4).
  for (int k = 0; k < 3; k++) m->boundMin[k] = m->boundMax[k] = m->pointCount ? m->points[k] : 0.0f;
  for (int32_t i = 1; i < m->pointCount; i++)
    for (int k = 0; k < 3; k++) {
      const float v = m->points[3 * (size_t)i + k];
      if (v < m->boundMin[k]) m->boundMin[k] = v;
      if (v > m->boundMax[k]) m->boundMax[k] = v;
    }
}

// Deep copy of src into dst (dst's arrays are new); 0 when memory runs out.
static int32_t CopyMesh(Mesh3ds *dst, const Mesh3ds *src) {
  *dst = *src;
  // After the struct copy dst still shares src's arrays. All three pointers are replaced before
  // anything is checked; testing after each allocation instead would let FreeMeshArrays free
  // arrays that belong to src.
  dst->points = (float *)AllocItems(3 * (size_t)src->pointCount, sizeof(float));
  dst->faces = (Face3ds *)AllocItems(src->faceCount, sizeof(Face3ds));
  dst->textures = src->textures ? (float *)AllocItems(2 * (size_t)src->textureCount, sizeof(float)) : NULL;
  if (!dst->points || !dst->faces || (src->textures && !dst->textures)) {
    FreeMeshArrays(dst);
    return 0;
  }
  // A zero count skips the copy, as the source pointer may then be null, for instance in a mesh
  // loaded without a point array.
  if (src->pointCount) memcpy(dst->points, src->points, 3 * (size_t)src->pointCount * sizeof(float));
  if (src->faceCount) memcpy(dst->faces, src->faces, src->faceCount * sizeof(Face3ds));
  if (src->textures && src->textureCount)
    memcpy(dst->textures, src->textures, 2 * (size_t)src->textureCount * sizeof(float));
  return 1;
}

// Room for one more item in a growing array.
static int32_t GrowFor(void **items, int32_t *room, int32_t count, size_t size) {
  // Room goes 8, 16, 32 and so on. realloc may move the array, so pointers to its items are stale
  // after a call that grew it. On failure the old array and its room stay as they were.
  if (count < *room) return 1;
  const int32_t n = *room ? 2 * *room : 8;
  void *p = realloc(*items, (size_t)n * size);
  if (!p) return 0;
  *items = p;
  *room = n;
  return 1;
}

int32_t StoreMesh3ds(Database3ds *db, const Mesh3ds *mesh) {
  if (!db || !mesh) return 0;
  // Every corner is checked before the database is touched, so a refused mesh changes nothing.
  // With 4 points the highest index accepted is 3.
  for (int32_t i = 0; i < mesh->faceCount; i++)
    for (int k = 0; k < 3; k++)
      if (mesh->faces[i].v[k] >= mesh->pointCount) return 0;
  if (!GrowFor((void **)&db->meshes, &db->meshRoom, db->meshCount, sizeof(Mesh3ds))) return 0;
  // The count goes up after the deep copy has succeeded. If the copy fails, the slot stays beyond
  // meshCount and the next store overwrites it.
  if (!CopyMesh(&db->meshes[db->meshCount], mesh)) return 0;
  db->meshCount++;
  return 1;
}

void FreeMeshObject3ds(Mesh3ds **mesh) {
  if (!mesh || !*mesh) return;
  FreeMeshArrays(*mesh);
  free(*mesh);
  *mesh = NULL;
}

ObjectMotion3ds *AllocObjectMotion3ds(uint16_t posKeys, uint16_t rotKeys, uint16_t scaleKeys,
                                      uint16_t morphKeys, uint16_t hideKeys) {
  // Refused before anything is allocated, so a null result can mean an unsupported key kind as
  // well as lack of memory.
  if (scaleKeys || morphKeys || hideKeys) return NULL;
  ObjectMotion3ds *m = (ObjectMotion3ds *)calloc(1, sizeof *m);
  if (!m) return NULL;
  m->posKeyCount = posKeys;
  m->rotKeyCount = rotKeys;
  m->posKeys = (PosKey3ds *)AllocItems(posKeys, sizeof(PosKey3ds));
  m->rotKeys = (RotKey3ds *)AllocItems(rotKeys, sizeof(RotKey3ds));
  if (!m->posKeys || !m->rotKeys) FreeObjectMotion3ds(&m);
  return m;
}

// The box is copied, not computed, so MeshBounds3ds must have run on the mesh first. The instance
// name, pivot and keys of the motion are left as they are.
void MotionFromMeshBounds3ds(const Mesh3ds *mesh, ObjectMotion3ds *motion) {
  if (!mesh || !motion) return;
  memcpy(motion->name, mesh->name, sizeof motion->name);
  memcpy(motion->boundMin, mesh->boundMin, sizeof motion->boundMin);
  memcpy(motion->boundMax, mesh->boundMax, sizeof motion->boundMax);
}

int32_t StoreObjectMotion3ds(Database3ds *db, const ObjectMotion3ds *motion) {
  if (!db || !motion) return 0;
  if (!GrowFor((void **)&db->motions, &db->motionRoom, db->motionCount, sizeof(ObjectMotion3ds))) return 0;
  ObjectMotion3ds *m = &db->motions[db->motionCount];
  *m = *motion;
  // The struct copy above left m with the caller's key arrays. Both pointers are replaced before
  // the check, so the failure path frees new memory and not the caller's.
  m->posKeys = (PosKey3ds *)AllocItems(motion->posKeyCount, sizeof(PosKey3ds));
  m->rotKeys = (RotKey3ds *)AllocItems(motion->rotKeyCount, sizeof(RotKey3ds));
  if (!m->posKeys || !m->rotKeys) {
    FreeMotionArrays(m);
    return 0;
  }
  if (motion->posKeyCount) memcpy(m->posKeys, motion->posKeys, motion->posKeyCount * sizeof(PosKey3ds));
  if (motion->rotKeyCount) memcpy(m->rotKeys, motion->rotKeys, motion->rotKeyCount * sizeof(RotKey3ds));
  db->motionCount++;
  return 1;
}

void FreeObjectMotion3ds(ObjectMotion3ds **motion) {
  if (!motion || !*motion) return;
  FreeMotionArrays(*motion);
  free(*motion);
  *motion = NULL;
}

int32_t CountMeshes3ds(const Database3ds *db) { return db ? db->meshCount : 0; }

// The copy shares nothing with the database and stays valid after the database is emptied or
// freed. *mesh is written on success alone.
int32_t FetchMeshByIndex3ds(const Database3ds *db, int32_t index, Mesh3ds **mesh) {
  if (!db || !mesh || index < 0 || index >= db->meshCount) return 0;
  Mesh3ds *m = (Mesh3ds *)calloc(1, sizeof *m);
  if (!m) return 0;
  if (!CopyMesh(m, &db->meshes[index])) {
    free(m);
    return 0;
  }
  *mesh = m;
  return 1;
}

int32_t CountObjectMotions3ds(const Database3ds *db) { return db ? db->motionCount : 0; }

// The pointer reaches into the motions array, so storing another motion, loading, restarting or
// freeing the database can invalidate it.
const ObjectMotion3ds *ObjectMotionByIndex3ds(const Database3ds *db, int32_t index) {
  return db && index >= 0 && index < db->motionCount ? &db->motions[index] : NULL;
}

// ---- the writer: chunks built in one buffer ----

struct Out3ds {
  // Grows through OutReserve. Once failed is set, further reservations give null and the writing
  // helpers do nothing, so the code that builds chunks needs no checks of its own and
  // SaveDatabase3ds tests the flag once at the end.
  uint8_t *bytes;
  size_t size, room;
  int32_t failed;
};

// Appends n bytes of unset space and returns where they start. The pointer holds until the next
// reservation, which may move the buffer.
static uint8_t *OutReserve(Out3ds *o, size_t n) {
  if (o->failed) return NULL;
  if (o->size + n > o->room) {
    // Doubles until the request fits, starting at 4096: a first request for 5000 bytes gives a
    // room of 8192.
    size_t room = o->room ? o->room : 4096;
    while (room < o->size + n) room *= 2;
    uint8_t *p = (uint8_t *)realloc(o->bytes, room);
    if (!p) {
      o->failed = 1;
      return NULL;
    }
    o->bytes = p;
    o->room = room;
  }
  uint8_t *at = o->bytes + o->size;
  o->size += n;
  return at;
}

// Stores the low 16 bits, lowest byte first, whatever the host's own byte order; higher bits of v
// are dropped.
static inline void Put16(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static inline void Put32(uint8_t *p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
static inline void PutFloat(uint8_t *p, float f) {
  uint32_t u;
  // Copies the bit pattern, not the value: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
  memcpy(&u, &f, sizeof u);
  Put32(p, u);
}

static void Out16(Out3ds *o, uint32_t v) {
  if (uint8_t *p = OutReserve(o, 2)) Put16(p, v);
}
static void Out32(Out3ds *o, uint32_t v) {
  if (uint8_t *p = OutReserve(o, 4)) Put32(p, v);
}
static void OutFloats(Out3ds *o, const float *f, size_t n) {
  if (uint8_t *p = OutReserve(o, 4 * n))
    for (size_t i = 0; i < n; i++) PutFloat(p + 4 * i, f[i]);
}
static void OutString(Out3ds *o, const char *s) {
  // strnlen bounds both the read and the written length, so at most 63 characters and a zero go
  // out, even if s has no zero within that range.
  const size_t n = strnlen(s, NAME3DS_MAX);
  if (uint8_t *p = OutReserve(o, n + 1)) {
    memcpy(p, s, n);
    p[n] = 0;
  }
}

// A chunk's header with its length patched in by EndChunk.
static size_t BeginChunk(Out3ds *o, uint16_t id) {
  // Returns an offset and not a pointer, because the buffer may move while the chunk's contents
  // are added. Every BeginChunk needs its EndChunk, inner chunks ending before outer ones.
  const size_t at = o->size;
  Out16(o, id);
  Out32(o, 0);
  return at;
}
static void EndChunk(Out3ds *o, size_t at) {
  if (o->failed) return;
  // The length runs from the chunk's id to the present end of the buffer, nested chunks included.
  // A version chunk with its one 32-bit value gives 6 + 4 = 10, written over the zero that follows
  // the 2-byte id.
  const size_t n = o->size - at;
  // Chunk lengths have 32 bits; a longer chunk fails the whole save instead of being written with
  // a cut length.
  if (n > UINT32_MAX) {
    o->failed = 1;
    return;
  }
  Put32(o->bytes + at + 2, (uint32_t)n);
}

// The named object holds the name and then the triangle object, which holds the point, texture,
// matrix and face chunks. The name has to come first, as ReadChunkBody takes it from the start of
// the body before looking for chunks.
static void WriteMesh(Out3ds *o, const Mesh3ds *m) {
  const size_t named = BeginChunk(o, C3DS_NAMED_OBJECT);
  OutString(o, m->name);
  const size_t tri = BeginChunk(o, C3DS_TRI_OBJECT);
  size_t c = BeginChunk(o, C3DS_POINT_ARRAY);
  Out16(o, m->pointCount);
  OutFloats(o, m->points, 3 * (size_t)m->pointCount);
  EndChunk(o, c);
  if (m->textures) {
    c = BeginChunk(o, C3DS_TEX_VERTS);
    Out16(o, m->textureCount);
    OutFloats(o, m->textures, 2 * (size_t)m->textureCount);
    EndChunk(o, c);
  }
  // Three rows of a unit rotation, then a zero translation: the points go out exactly as they are
  // stored.
  static const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  c = BeginChunk(o, C3DS_MESH_MATRIX);
  OutFloats(o, identity, 12);
  EndChunk(o, c);
  c = BeginChunk(o, C3DS_FACE_ARRAY);
  Out16(o, m->faceCount);
  // The faces are reserved in one piece and filled by Put16, with no further reservation in the
  // loop, so p stays valid. Each face takes 8 bytes: three indices and the flags.
  if (uint8_t *p = OutReserve(o, 8 * (size_t)m->faceCount))
    for (int32_t i = 0; i < m->faceCount; i++, p += 8) {
      Put16(p, m->faces[i].v[0]);
      Put16(p + 2, m->faces[i].v[1]);
      Put16(p + 4, m->faces[i].v[2]);
      Put16(p + 6, m->faces[i].flags);
    }
  EndChunk(o, c);
  EndChunk(o, tri);
  EndChunk(o, named);
}

// A track's header: flags, two unused words of 32 bits, the key count.
static void TrackHeader(Out3ds *o, uint32_t keys) {
  // These add up to 2 + 4 + 4 + 4 = 14 bytes with the key count at offset 10, which is where
  // ReadTrack looks for it.
  Out16(o, 0);
  Out32(o, 0);
  Out32(o, 0);
  Out32(o, keys);
}

static void WriteNode(Out3ds *o, const ObjectMotion3ds *m, int32_t id) {
  const size_t node = BeginChunk(o, C3DS_OBJECT_NODE);
  size_t c = BeginChunk(o, C3DS_NODE_ID);
  Out16(o, (uint32_t)id);
  EndChunk(o, c);
  c = BeginChunk(o, C3DS_NODE_HDR);
  OutString(o, m->name);
  // These three words are the 6 bytes that ReadChunkBody requires after the name of a node header.
  Out16(o, 0);
  Out16(o, 0);
  Out16(o, 0xFFFF);  // no parent
  EndChunk(o, c);
  // Left out when empty. ReadNode zeroes the motion first, so the instance name comes back empty
  // on loading.
  if (m->instance[0]) {
    c = BeginChunk(o, C3DS_INSTANCE_NAME);
    OutString(o, m->instance);
    EndChunk(o, c);
  }
  c = BeginChunk(o, C3DS_PIVOT);
  OutFloats(o, m->pivot, 3);
  EndChunk(o, c);
  c = BeginChunk(o, C3DS_BOUNDBOX);
  OutFloats(o, m->boundMin, 3);
  OutFloats(o, m->boundMax, 3);
  EndChunk(o, c);
  c = BeginChunk(o, C3DS_POS_TRACK);
  TrackHeader(o, m->posKeyCount);
  for (int32_t i = 0; i < m->posKeyCount; i++) {
    Out32(o, (uint32_t)m->posKeys[i].frame);
    // With flags of zero a position key takes 4 + 2 + 12 = 18 bytes and a rotation key 22, the
    // least sizes ReadTrack counts with.
    Out16(o, 0);  // no spline parameters
    OutFloats(o, m->posKeys[i].pos, 3);
  }
  EndChunk(o, c);
  c = BeginChunk(o, C3DS_ROT_TRACK);
  TrackHeader(o, m->rotKeyCount);
  for (int32_t i = 0; i < m->rotKeyCount; i++) {
    Out32(o, (uint32_t)m->rotKeys[i].frame);
    Out16(o, 0);
    OutFloats(o, m->rotKeys[i].rot, 4);
  }
  EndChunk(o, c);
  EndChunk(o, node);
}

// Meshes go into the mesh data section and motions into the keyframe section after it. A motion's
// node id is its index in the database, so the order in which motions were stored decides the ids.
static void WriteDatabase(Out3ds *o, const Database3ds *db) {
  const size_t main = BeginChunk(o, C3DS_MAIN);
  size_t c = BeginChunk(o, C3DS_VERSION);
  Out32(o, k3dsFileVersion);
  EndChunk(o, c);
  const size_t mdata = BeginChunk(o, C3DS_MDATA);
  c = BeginChunk(o, C3DS_MESH_VERSION);
  Out32(o, k3dsFileVersion);
  EndChunk(o, c);
  const float scale = 1.0f;
  c = BeginChunk(o, C3DS_MASTER_SCALE);
  OutFloats(o, &scale, 1);
  EndChunk(o, c);
  for (int32_t i = 0; i < db->meshCount; i++) WriteMesh(o, &db->meshes[i]);
  EndChunk(o, mdata);
  const size_t kf = BeginChunk(o, C3DS_KFDATA);
  c = BeginChunk(o, C3DS_KFHDR);
  Out16(o, k3dsKeyframeRevision);
  OutString(o, "");
  Out32(o, (uint32_t)db->keyHeader.length);
  EndChunk(o, c);
  c = BeginChunk(o, C3DS_KFSEG);
  // The active segment spans the whole animation, from frame 0 to its length.
  Out32(o, 0);
  Out32(o, (uint32_t)db->keyHeader.length);
  EndChunk(o, c);
  c = BeginChunk(o, C3DS_KFCURTIME);
  Out32(o, (uint32_t)db->keyHeader.curFrame);
  EndChunk(o, c);
  for (int32_t i = 0; i < db->motionCount; i++) WriteNode(o, &db->motions[i], i);
  EndChunk(o, kf);
  EndChunk(o, main);
}

int32_t SaveDatabase3ds(File3ds *file, const Database3ds *db) {
  if (!file || !db || !file->writing) return 0;
  Out3ds o = {NULL, 0, 0, 0};
  WriteDatabase(&o, db);
  // A failed build writes nothing to the file. A short write counts as a failure, and Close3dsFile
  // then discards the temporary file.
  int32_t ok = !o.failed && fwrite(o.bytes, 1, o.size, file->out.file) == o.size;
  free(o.bytes);
  if (ok) file->saved = 1;
  else file->failed = 1;
  return ok;
}

// ---- the reader: every length checked against its parent ----

struct In3ds {
  // Borrowed from the caller for the length of the load; what the database keeps is copied out of
  // it.
  const uint8_t *bytes;
  Database3ds *db;
  // Points into db->meshes, which must not grow while this is set. ReadChunkBody ensures that by
  // skipping objects nested inside a mesh or a node.
  Mesh3ds *mesh;            // the mesh being read (last in db), or null
  ObjectMotion3ds *motion;  // the node being read, or null
  // Filled by a named object chunk and copied by ReadTriObject when the triangle object inside it
  // is met.
  char objectName[NAME3DS_MAX + 1];
};

// Takes n bytes of the load's budget; 0 when it would pass the bound.
static int32_t Budget(In3ds *in, size_t n) {
  // allocated stays at or below the bound, so the subtraction cannot wrap, while adding n first
  // could. Nothing is given back when an array is replaced, so a file that repeats a large chunk
  // pays each time.
  if (n > ALLOC3DS_MAX - in->db->allocated) return 0;
  in->db->allocated += n;
  return 1;
}

static inline float GetFloat(const uint8_t *p) {
  const uint32_t u = pl_rd32(p);
  float f;
  memcpy(&f, &u, sizeof f);
  return f;
}

// A zero-ended name within [at, end): copied (cut to NAME3DS_MAX), *at moved
// past the zero.  0 when no zero ends it within the chunk.
static int32_t ReadName(const uint8_t *b, size_t *at, size_t end, char *name) {
  const uint8_t *z = (const uint8_t *)memchr(b + *at, 0, end - *at);
  if (!z) return 0;
  // The full length moves *at even when the name is cut: a name of 70 characters keeps 63, and *at
  // advances by 71 to the byte after the zero.
  size_t n = (size_t)(z - (b + *at));
  const size_t keep = n < (size_t)NAME3DS_MAX ? n : (size_t)NAME3DS_MAX;
  memcpy(name, b + *at, keep);
  name[keep] = 0;
  *at += n + 1;
  return 1;
}

// A count of 16 bits at `at` and items of itemSize bytes after it, all
// within end.  The count, or -1.
static int32_t ReadCount(const uint8_t *b, size_t at, size_t end, size_t itemSize) {
  if (end - at < 2) return -1;
  const uint32_t n = pl_rd16(b + at);
  // Dividing the space left avoids an overflowing product. With 26 bytes left and items of 12, (26
  // - 2) / 12 = 2, so a count of 3 is refused.
  if ((end - at - 2) / itemSize < n) return -1;
  return (int32_t)n;
}

// Declared ahead because the readers call each other: ReadChunks hands each body to ReadChunkBody,
// which comes back to ReadChunks for chunks that contain others.
static int32_t ReadChunks(In3ds *in, size_t at, size_t end, int32_t depth);

static int32_t ReadPointArray(In3ds *in, size_t at, size_t end) {
  Mesh3ds *m = in->mesh;
  const int32_t n = ReadCount(in->bytes, at, end, 12);
  if (n < 0 || !Budget(in, 12 * (size_t)n)) return 0;
  // A mesh with a second point array keeps the later one. pointCount is zero until the new array
  // is filled, so the count does not exceed what the array holds if the allocation fails.
  free(m->points);
  m->points = (float *)AllocItems(3 * (size_t)n, sizeof(float));
  m->pointCount = 0;
  if (!m->points) return 0;
  const uint8_t *p = in->bytes + at + 2;
  for (size_t i = 0; i < 3 * (size_t)n; i++) m->points[i] = GetFloat(p + 4 * i);
  m->pointCount = (uint16_t)n;
  return 1;
}

static int32_t ReadTexVerts(In3ds *in, size_t at, size_t end) {
  Mesh3ds *m = in->mesh;
  const int32_t n = ReadCount(in->bytes, at, end, 8);
  if (n < 0 || !Budget(in, 8 * (size_t)n)) return 0;
  free(m->textures);
  m->textures = (float *)AllocItems(2 * (size_t)n, sizeof(float));
  m->textureCount = 0;
  if (!m->textures) return 0;
  const uint8_t *p = in->bytes + at + 2;
  for (size_t i = 0; i < 2 * (size_t)n; i++) m->textures[i] = GetFloat(p + 4 * i);
  m->textureCount = (uint16_t)n;
  return 1;
}

// The faces, then the sub-chunks (material groups, smoothing) after them,
// which are passed over after their lengths are checked.
static int32_t ReadFaceArray(In3ds *in, size_t at, size_t end, int32_t depth) {
  Mesh3ds *m = in->mesh;
  const int32_t n = ReadCount(in->bytes, at, end, 8);
  if (n < 0 || !Budget(in, 8 * (size_t)n)) return 0;
  free(m->faces);
  m->faces = (Face3ds *)AllocItems((size_t)n, sizeof(Face3ds));
  m->faceCount = 0;
  if (!m->faces) return 0;
  const uint8_t *p = in->bytes + at + 2;
  for (int32_t i = 0; i < n; i++, p += 8) {
    m->faces[i].v[0] = pl_rd16(p);
    m->faces[i].v[1] = pl_rd16(p + 2);
    m->faces[i].v[2] = pl_rd16(p + 4);
    m->faces[i].flags = pl_rd16(p + 6);
  }
  m->faceCount = (uint16_t)n;
  // The sub-chunks start after the 2-byte count and the 8 bytes per face; for 10 faces that is at
  // + 82.
  return ReadChunks(in, at + 2 + 8 * (size_t)n, end, depth + 1);
}

// Drops faces whose indices reach past the points, and a texture array
// that does not give one pair per point.
static void CheckMesh(Mesh3ds *m) {
  // Compacts in place: kept does not pass i, so no face is overwritten before it is read. If the
  // second of three faces is bad, the third moves to slot 1 and the count becomes 2. The order of
  // the rest is kept.
  int32_t kept = 0;
  for (int32_t i = 0; i < m->faceCount; i++) {
    const Face3ds f = m->faces[i];
    if (f.v[0] < m->pointCount && f.v[1] < m->pointCount && f.v[2] < m->pointCount) m->faces[kept++] = f;
  }
  m->faceCount = (uint16_t)kept;
  if (m->textures && m->textureCount != m->pointCount) {
    free(m->textures);
    m->textures = NULL;
    m->textureCount = 0;
  }
}

static int32_t ReadTriObject(In3ds *in, size_t at, size_t end, int32_t depth) {
  Database3ds *db = in->db;
  if (!Budget(in, sizeof(Mesh3ds)) ||
      !GrowFor((void **)&db->meshes, &db->meshRoom, db->meshCount, sizeof(Mesh3ds)))
    return 0;
  Mesh3ds *m = &db->meshes[db->meshCount++];
  // The slot comes from realloc and holds leftovers. It is already counted, so its pointers must
  // be null before anything can fail, or EmptyDatabase would free garbage.
  memset(m, 0, sizeof *m);
  memcpy(m->name, in->objectName, sizeof m->name);
  in->mesh = m;
  const int32_t ok = ReadChunks(in, at, end, depth + 1);
  in->mesh = NULL;
  // Runs after all chunks of the object are read, since the face array may come before the point
  // array it refers to.
  if (ok) CheckMesh(m);
  return ok;
}

// Key counts of a track after its 14-byte header; keys of 4 + 2 bytes,
// the spline values their flags ask for, then `values` floats.
static int32_t ReadTrack(In3ds *in, size_t at, size_t end, int32_t values, int32_t rotation) {
  const uint8_t *b = in->bytes;
  if (end - at < 14) return 0;
  const uint32_t keys = pl_rd32(b + at + 10);
  at += 14;
  const size_t least = 6 + 4 * (size_t)values;
  // least is the size of a key without spline values: 18 bytes for a position, 22 for a rotation.
  // The count is thus held to what the chunk could contain before memory is taken for it.
  if (keys > (end - at) / least || keys > (uint32_t)COUNT3DS_MAX) return 0;
  ObjectMotion3ds *m = in->motion;
  void *array = AllocItems(keys, rotation ? sizeof(RotKey3ds) : sizeof(PosKey3ds));
  if (!array || !Budget(in, keys * (rotation ? sizeof(RotKey3ds) : sizeof(PosKey3ds)))) {
    free(array);
    return 0;
  }
  for (uint32_t k = 0; k < keys; k++) {
    if (end - at < 6) {
      free(array);
      return 0;
    }
    const int32_t frame = (int32_t)pl_rd32(b + at);
    const uint16_t flags = pl_rd16(b + at + 4);
    at += 6;
    // Each of the low five flag bits stands for one 4-byte value before the key's own floats.
    // Flags of 3 give 8 extra bytes, so a position key then takes 26 instead of 18, which is why
    // the room is checked again for every key.
    size_t extra = 0;
    for (int bit = 0; bit < 5; bit++)
      if (flags & (1u << bit)) extra += 4;
    if (end - at < extra + 4 * (size_t)values) {
      free(array);
      return 0;
    }
    at += extra;
    if (rotation) {
      RotKey3ds *r = (RotKey3ds *)array + k;
      r->frame = frame;
      for (int i = 0; i < 4; i++) r->rot[i] = GetFloat(b + at + 4 * i);
    } else {
      PosKey3ds *p = (PosKey3ds *)array + k;
      p->frame = frame;
      for (int i = 0; i < 3; i++) p->pos[i] = GetFloat(b + at + 4 * i);
    }
    at += 4 * (size_t)values;
  }
  // The motion gets the array once every key has been read; until then each failure path frees it
  // here. A repeated track replaces the earlier one.
  if (rotation) {
    free(m->rotKeys);
    m->rotKeys = (RotKey3ds *)array;
    m->rotKeyCount = (uint16_t)keys;
  } else {
    free(m->posKeys);
    m->posKeys = (PosKey3ds *)array;
    m->posKeyCount = (uint16_t)keys;
  }
  return 1;
}

static int32_t ReadNode(In3ds *in, size_t at, size_t end, int32_t depth) {
  Database3ds *db = in->db;
  if (!Budget(in, sizeof(ObjectMotion3ds)) ||
      !GrowFor((void **)&db->motions, &db->motionRoom, db->motionCount, sizeof(ObjectMotion3ds)))
    return 0;
  // Counted and zeroed before its chunks are read, so that after a failure EmptyDatabase finds the
  // node and frees the key arrays it had received.
  ObjectMotion3ds *m = &db->motions[db->motionCount++];
  memset(m, 0, sizeof *m);
  in->motion = m;
  const int32_t ok = ReadChunks(in, at, end, depth + 1);
  in->motion = NULL;
  return ok;
}

// One chunk's body [at, end) by its id and what encloses it.
static int32_t ReadChunkBody(In3ds *in, uint16_t id, size_t at, size_t end, int32_t depth) {
  // Returns 0 for a malformed chunk, which ends the whole load, and 1 for one that was read or
  // does not belong where it stands. A point array outside a mesh is therefore passed over without
  // an error.
  const uint8_t *b = in->bytes;
  switch (id) {
    case C3DS_MAIN:
    case C3DS_MDATA:
    case C3DS_KFDATA:
      return ReadChunks(in, at, end, depth + 1);
    case C3DS_NAMED_OBJECT:
      if (in->mesh || in->motion) return 1;
      if (!ReadName(b, &at, end, in->objectName)) return 0;
      return ReadChunks(in, at, end, depth + 1);
    case C3DS_TRI_OBJECT:
      if (in->mesh || in->motion) return 1;
      return ReadTriObject(in, at, end, depth);
    case C3DS_POINT_ARRAY:
      return in->mesh ? ReadPointArray(in, at, end) : 1;
    case C3DS_TEX_VERTS:
      return in->mesh ? ReadTexVerts(in, at, end) : 1;
    case C3DS_FACE_ARRAY:
      return in->mesh ? ReadFaceArray(in, at, end, depth) : 1;
    case C3DS_KFHDR:
      if (in->mesh || in->motion) return 1;
      if (end - at < 2) return 0;
      // Steps over the revision; the name that follows is read just to find where the animation
      // length starts.
      at += 2;
      {
        char name[NAME3DS_MAX + 1];
        if (!ReadName(b, &at, end, name) || end - at < 4) return 0;
      }
      in->db->keyHeader.length = (int32_t)pl_rd32(b + at);
      return 1;
    case C3DS_KFCURTIME:
      if (end - at < 4) return 0;
      in->db->keyHeader.curFrame = (int32_t)pl_rd32(b + at);
      return 1;
    case C3DS_OBJECT_NODE:
      if (in->mesh || in->motion) return 1;
      return ReadNode(in, at, end, depth);
    case C3DS_NODE_HDR:
      if (!in->motion) return 1;
      // The 6 bytes of flags and parent must be present, but they are not kept.
      return ReadName(b, &at, end, in->motion->name) && end - at >= 6;
    case C3DS_INSTANCE_NAME:
      if (!in->motion) return 1;
      return ReadName(b, &at, end, in->motion->instance);
    case C3DS_PIVOT:
      if (!in->motion) return 1;
      if (end - at < 12) return 0;
      for (int i = 0; i < 3; i++) in->motion->pivot[i] = GetFloat(b + at + 4 * i);
      return 1;
    case C3DS_BOUNDBOX:
      if (!in->motion) return 1;
      if (end - at < 24) return 0;
      for (int i = 0; i < 3; i++) {
        in->motion->boundMin[i] = GetFloat(b + at + 4 * i);
        in->motion->boundMax[i] = GetFloat(b + at + 12 + 4 * i);
      }
      return 1;
    case C3DS_POS_TRACK:
      return in->motion ? ReadTrack(in, at, end, 3, 0) : 1;
    case C3DS_ROT_TRACK:
      return in->motion ? ReadTrack(in, at, end, 4, 1) : 1;
    default:
      return 1;  // a chunk of no interest: its length was checked
  }
}

// The chunks that fill [at, end) one after the other.  A chunk's length
// covers at least its header and stays within its parent; bytes after the
// last whole chunk (fewer than a header) are padding.
static int32_t ReadChunks(In3ds *in, size_t at, size_t end, int32_t depth) {
  // The face sub-chunks of an ordinary file are reached at depth 5, far below the limit. The limit
  // bounds the recursion, and so the stack, for files that nest chunks deeply.
  if (depth > DEPTH3DS_MAX) return 0;
  // at does not pass end, here or in the readers, so the unsigned difference is the number of
  // bytes left and cannot wrap.
  while (end - at >= k3dsChunkHeader) {
    const uint16_t id = pl_rd16(in->bytes + at);
    const uint32_t length = pl_rd32(in->bytes + at + 2);
    // A length below 6 would not move past its own header, and a length of 0 would repeat this
    // loop forever.
    if (length < k3dsChunkHeader || length > end - at) return 0;
    if (!ReadChunkBody(in, id, at + k3dsChunkHeader, at + length, depth)) return 0;
    at += length;
  }
  return 1;
}

int32_t LoadDatabase3dsFromBytes(const uint8_t *bytes, size_t size, Database3ds *db) {
  if (!db) return 0;
  // The old contents go first, so they are lost even when the bytes turn out not to be a 3ds file.
  EmptyDatabase(db);
  db->kind = MESH_FILE3DS;
  if (!bytes || size < k3dsChunkHeader || pl_rd16(bytes) != C3DS_MAIN) return 0;
  const uint32_t length = pl_rd32(bytes + 2);
  if (length < k3dsChunkHeader || length > size) {
    EmptyDatabase(db);
    return 0;
  }
  In3ds in;
  memset(&in, 0, sizeof in);
  in.bytes = bytes;
  in.db = db;
  // Starts just inside the main chunk and stops at its length, so bytes after the main chunk are
  // ignored. A failure may leave meshes and motions partly read, which is why the database is
  // emptied again.
  if (!ReadChunks(&in, k3dsChunkHeader, length, 1)) {
    EmptyDatabase(db);
    return 0;
  }
  return 1;
}

int32_t LoadDatabase3ds(File3ds *file, Database3ds *db) {
  if (!file || !db || file->writing) return 0;
  if (fseek(file->in, 0, SEEK_END) != 0) return 0;
  const long size = ftell(file->in);
  // The file size has the same bound as the load's budget, but the buffer for the raw bytes is not
  // charged to that budget.
  if (size < 0 || (unsigned long)size > ALLOC3DS_MAX || fseek(file->in, 0, SEEK_SET) != 0) return 0;
  // The extra byte keeps the request above zero for an empty file, where malloc could otherwise
  // return null. LoadDatabase3dsFromBytes then refuses the size.
  uint8_t *bytes = (uint8_t *)malloc((size_t)size + 1);
  if (!bytes) return 0;
  int32_t ok = fread(bytes, 1, (size_t)size, file->in) == (size_t)size;
  // A short read skips the parsing. The buffer can be freed right after, since the database holds
  // no pointers into it.
  ok = ok && LoadDatabase3dsFromBytes(bytes, (size_t)size, db);
  free(bytes);
  return ok;
}
