// toolkit3ds.h: the 3D Studio file toolkit: reads and writes the .3ds
// chunk format (mesh objects with points, faces and texture coordinates,
// the keyframe header and object motion nodes) through an in-memory
// database.  The front ends on the model's side call it in this order:
//   writing: Open3dsFile (path, "w"), AllocDatabase3ds, StartDatabase3ds,
//     AllocKeyframeHeader3ds, StoreKeyframeHeader3ds, FreeKeyframeHeader3ds,
//     per mesh AllocMeshObject3ds, MeshBounds3ds, StoreMesh3ds,
//     AllocObjectMotion3ds, MotionFromMeshBounds3ds, StoreObjectMotion3ds,
//     FreeMeshObject3ds, FreeObjectMotion3ds; then SaveDatabase3ds,
//     CloseEvery3dsFile, FreeDatabase3ds;
//   reading: Open3dsFile (path, "rb"), AllocDatabase3ds, LoadDatabase3ds,
//     CountMeshes3ds, FetchMeshByIndex3ds and FreeMeshObject3ds per mesh,
//     FreeDatabase3ds, Close3dsFile.
// A file opened for writing is a temporary file beside the target; it is
// renamed over the target when it is closed after a save that succeeded,
// and removed otherwise, so a failed save never leaves half a file.
// Files read come from anywhere: every chunk length, count, index and name
// is checked against what the file holds before it is used.
#ifndef PLATFORM_TOOLKIT3DS_H
#define PLATFORM_TOOLKIT3DS_H

#include <stddef.h>
#include <stdint.h>

// Longest name kept (object, instance), the terminating zero not counted.
// The format itself stops at 10 characters for mesh names; longer names
// read from a file are cut to this many.
constexpr int32_t NAME3DS_MAX = 63;
// The format's counts are 16 bits.
constexpr int32_t COUNT3DS_MAX = 65535;
// Nesting depth of chunks a reader follows; a deeper file is refused.
constexpr int32_t DEPTH3DS_MAX = 32;
// Memory one load may take for meshes and motions; a file asking for more
// is refused.
constexpr size_t ALLOC3DS_MAX = (size_t)512 << 20;

// Database kinds (StartDatabase3ds).
constexpr int32_t MESH_FILE3DS = 1;
// Extras of AllocMeshObject3ds: a texture-coordinate array.
constexpr int32_t MESH_TEXTURE3DS = 2;

// Face edge-visibility flags: AB, BC, CA.
constexpr uint16_t FACE3DS_AB = 4;
constexpr uint16_t FACE3DS_BC = 2;
constexpr uint16_t FACE3DS_CA = 1;

struct File3ds;
struct Database3ds;

struct Face3ds {
  uint16_t v[3];
  uint16_t flags;
};

struct Mesh3ds {
  char name[NAME3DS_MAX + 1];
  uint16_t pointCount;
  float *points;         // 3 per point
  uint16_t faceCount;
  Face3ds *faces;
  uint16_t textureCount; // 0 without a texture array
  float *textures;       // 2 per texture point, or null
  float boundMin[3];     // set by MeshBounds3ds
  float boundMax[3];
};

struct PosKey3ds {
  int32_t frame;
  float pos[3];
};

// Angle, then the axis.
struct RotKey3ds {
  int32_t frame;
  float rot[4];
};

struct ObjectMotion3ds {
  char name[NAME3DS_MAX + 1];
  char instance[NAME3DS_MAX + 1];
  float pivot[3];
  float boundMin[3];
  float boundMax[3];
  uint16_t posKeyCount;
  PosKey3ds *posKeys;
  uint16_t rotKeyCount;
  RotKey3ds *rotKeys;
};

struct KeyHeader3ds {
  int32_t length;    // animation length in frames
  int32_t curFrame;
};

// Opens the path: mode "w"/"wb" makes a temporary file beside it for a
// later save, "r"/"rb" opens it read-only.  The handle, or null when the
// file cannot be opened or made (or the mode is none of these).
File3ds *Open3dsFile(const char *path, const char *mode);
// Closes a file.  A written file is renamed over its target when its save
// succeeded and nothing failed since; else its temporary file is removed.
// 1 when a written file is now in place or a read file was closed; 0
// otherwise.  Nulls *file.
int32_t Close3dsFile(File3ds **file);
// Closes every file still open, as Close3dsFile does.  1 when each of them
// closed with 1 (also when none was open).
int32_t CloseEvery3dsFile(void);

// A new empty database, or null when memory runs out.
Database3ds *AllocDatabase3ds(void);
// Empties the database and makes it of the kind (MESH_FILE3DS).  1; 0 for
// another kind.
int32_t StartDatabase3ds(Database3ds *db, int32_t kind);
// Frees the database and nulls *db.
void FreeDatabase3ds(Database3ds **db);

// A zeroed keyframe header, or null.
KeyHeader3ds *AllocKeyframeHeader3ds(void);
// Copies it into the database; 1.
int32_t StoreKeyframeHeader3ds(Database3ds *db, const KeyHeader3ds *kh);
// The database's keyframe header (zero until stored or loaded).
KeyHeader3ds GetKeyframeHeader3ds(const Database3ds *db);
void FreeKeyframeHeader3ds(KeyHeader3ds **kh);

// A mesh of the counts with zeroed arrays (texture array when extras has
// MESH_TEXTURE3DS, one pair per point), or null when memory runs out.
Mesh3ds *AllocMeshObject3ds(uint16_t pointCount, uint16_t faceCount, int32_t extras);
// Sets the mesh's bounding box from its points (zero without points).
void MeshBounds3ds(Mesh3ds *mesh);
// Copies the mesh into the database.  1; 0 when memory runs out or a face
// index is not below the point count.
int32_t StoreMesh3ds(Database3ds *db, const Mesh3ds *mesh);
void FreeMeshObject3ds(Mesh3ds **mesh);

// A motion with zeroed key arrays, or null.  Scale, morph and hide keys
// are not kept: their counts must be 0 (else null).
ObjectMotion3ds *AllocObjectMotion3ds(uint16_t posKeys, uint16_t rotKeys, uint16_t scaleKeys,
                                      uint16_t morphKeys, uint16_t hideKeys);
// Sets the motion's name and bounding box from the mesh.
void MotionFromMeshBounds3ds(const Mesh3ds *mesh, ObjectMotion3ds *motion);
// Copies it into the database; 1, 0 when memory runs out.
int32_t StoreObjectMotion3ds(Database3ds *db, const ObjectMotion3ds *motion);
void FreeObjectMotion3ds(ObjectMotion3ds **motion);

// Writes the database to a file opened for writing.  1; 0 on a write
// failure or a file opened for reading (the later close then removes the
// temporary file).
int32_t SaveDatabase3ds(File3ds *file, const Database3ds *db);
// Reads the whole file into the database (emptied first).  1; 0 for a file
// that is not a .3ds file or breaks any bound (chunk lengths within their
// parent, depth, counts within their chunk, names within their chunk, the
// total memory); the database is then empty.  Faces with an index not
// below their mesh's point count are dropped; a texture array whose count
// is not the point count is dropped.
int32_t LoadDatabase3ds(File3ds *file, Database3ds *db);
// LoadDatabase3ds of bytes in memory.
int32_t LoadDatabase3dsFromBytes(const uint8_t *bytes, size_t size, Database3ds *db);

int32_t CountMeshes3ds(const Database3ds *db);
// A copy of mesh index into *mesh (the caller frees it with
// FreeMeshObject3ds).  1; 0 for an index out of range or no memory.
int32_t FetchMeshByIndex3ds(const Database3ds *db, int32_t index, Mesh3ds **mesh);
int32_t CountObjectMotions3ds(const Database3ds *db);
// The stored motion index (owned by the database), or null.
const ObjectMotion3ds *ObjectMotionByIndex3ds(const Database3ds *db, int32_t index);

#endif
