// Fuzz target of the 3D Studio toolkit's reader: any bytes are loaded as a
// file into a database, and every mesh is fetched and walked as the front
// end walks it.  The reader must load or refuse each input without a
// sanitizer report, a leak, a hang or an allocation out of proportion to
// the input; every face it keeps must index a point of its mesh.
#include <stdint.h>
#include <stdlib.h>

#include "platform/toolkit3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Database3ds *db = AllocDatabase3ds();
  if (!db) return 0;
  if (LoadDatabase3dsFromBytes(data, size, db)) {
    for (int32_t i = 0; i < CountMeshes3ds(db); i++) {
      Mesh3ds *m = NULL;
      if (!FetchMeshByIndex3ds(db, i, &m)) continue;
      volatile float sum = 0;
      for (int32_t f = 0; f < m->faceCount; f++)
        for (int k = 0; k < 3; k++) {
          if (m->faces[f].v[k] >= m->pointCount) abort();
          sum = sum + m->points[3 * m->faces[f].v[k]];
        }
      if (m->textures && m->textureCount != m->pointCount) abort();
      FreeMeshObject3ds(&m);
    }
    for (int32_t i = 0; i < CountObjectMotions3ds(db); i++) {
      const ObjectMotion3ds *mo = ObjectMotionByIndex3ds(db, i);
      volatile float sum = 0;
      for (int32_t k = 0; k < mo->posKeyCount; k++) sum = sum + mo->posKeys[k].pos[2];
      for (int32_t k = 0; k < mo->rotKeyCount; k++) sum = sum + mo->rotKeys[k].rot[3];
    }
  }
  FreeDatabase3ds(&db);
  return 0;
}
