// lwo_write.cpp: the LightWave object writer: the render meshes of the
// exported objects in one LWOB form, one surface "srf<k>" per object,
// every size patched in once its chunk is written.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "document/object.h"
#include "exchange/exchange.h"
#include "exchange/exchange_output.h"
#include "exchange/lwo.h"
#include "shell/console.h"

// Writes the 32-bit size at offset at and comes back to the end.
static int32_t LwoPatchSize(FILE *f, long at, int64_t size) {
  // A size that does not fit the 32-bit field fails the write instead of being cut.
  if (size < 0 || size > (int64_t)UINT32_MAX) return 0;
  const long end = ftell(f);
  // No counters here: these four bytes were counted when the zero was written in their place.
  return end >= 0 && fseek(f, at, SEEK_SET) == 0 && WriteLwoU4(f, (uint32_t)size, NULL, NULL) &&
         fseek(f, end, SEEK_SET) == 0;
}

// The chunk's id and a zero size; *at the size's offset.
static int32_t LwoBeginChunk(FILE *f, uint32_t id, long *at, int64_t *form) {
  // The id and size count towards the form only, since a chunk's size covers just its body.
  if (!WriteLwoU4(f, id, form, NULL)) return 0;
  *at = ftell(f);
  return *at >= 0 && WriteLwoU4(f, 0, form, NULL);
}

static int32_t LwoWriteBody(FILE *f, const std::vector<RenderMeshInfo> &meshes, int64_t total) {
  // form counts what follows the form's own size field, starting with the LWOB id; chunk counts
  // the body of the current chunk.
  int64_t form = 0, chunk = 0;
  long formAt, at;
  if (!WriteLwoU4(f, LWO_FORM, NULL, NULL)) return 0;
  formAt = ftell(f);
  if (formAt < 0 || !WriteLwoU4(f, 0, NULL, NULL) || !WriteLwoU4(f, LWO_LWOB, &form, NULL)) return 0;
  // The point total is known beforehand, so this size is written outright and needs no patch.
  if (!WriteLwoU4(f, LWO_PNTS, &form, NULL) || !WriteLwoU4(f, (uint32_t)(LWO_POINT_BYTES * total), &form, NULL))
    return 0;
  for (const RenderMeshInfo &m : meshes)
    for (int32_t i = 0; i < m.pointCount; i++) {
      const double *p = m.points + 3 * (size_t)i;
      // The second and third coordinates change places, as the reader swaps them back.
      if (!WriteLwoFloat(f, p[0], &form, NULL) || !WriteLwoFloat(f, p[2], &form, NULL) ||
          !WriteLwoFloat(f, p[1], &form, NULL))
        return 0;
    }
  if (!LwoBeginChunk(f, LWO_SRFS, &at, &form)) return 0;
  for (size_t k = 1; k <= meshes.size(); k++) {
    char name[32];
    const int n = snprintf(name, sizeof name, "srf%d", (int)k);
    // Runs to n inclusive to write the terminating zero too.
    for (int i = 0; i <= n; i++)
      if (!WriteLwoByte(f, (uint8_t)name[i], &form, &chunk)) return 0;
    // "srf1" takes 5 bytes with its zero and gets a pad byte; "srf10" takes 6 and gets none.
    if (((n + 1) & 1) && !WriteLwoByte(f, 0, &form, &chunk)) return 0;
  }
  if (!LwoPatchSize(f, at, chunk)) return 0;
  // Still holds the size of the names chunk, which must not run into the polygons' size.
  chunk = 0;
  if (!LwoBeginChunk(f, LWO_POLS, &at, &form)) return 0;
  // Points of the meshes already done: after a mesh of 8 points, index 0 of the next becomes 8.
  int64_t base = 0;
  for (size_t k = 0; k < meshes.size(); k++) {
    const RenderMeshInfo &m = meshes[k];
    for (int32_t i = 0; i < m.faceCount; i++) {
      const int32_t *q = m.faces + 4 * (size_t)i;
      // The casts lose nothing because WriteLwoFile has bounded the total number of points.
      const uint16_t a = (uint16_t)(q[0] + base), b = (uint16_t)(q[1] + base), c = (uint16_t)(q[2] + base),
                     d = (uint16_t)(q[3] + base);
      int32_t ok;
      // Equal third and fourth corners mean a triangle. The corners after the first go out in
      // reverse: a, b, c, d as a, d, c, b, which the reader turns round again.
      if (q[3] != q[2])
        ok = WriteLwoU2(f, 4, &form, &chunk) && WriteLwoU2(f, a, &form, &chunk) &&
             WriteLwoU2(f, d, &form, &chunk) && WriteLwoU2(f, c, &form, &chunk) && WriteLwoU2(f, b, &form, &chunk);
      else
        ok = WriteLwoU2(f, 3, &form, &chunk) && WriteLwoU2(f, a, &form, &chunk) &&
             WriteLwoU2(f, c, &form, &chunk) && WriteLwoU2(f, b, &form, &chunk);
      // Surface numbers start at 1 and follow the order of the names.
      if (!ok || !WriteLwoU2(f, (uint16_t)(k + 1), &form, &chunk)) return 0;
    }
    base += m.pointCount;
  }
  // The form's size comes last, when every chunk has been counted.
  return LwoPatchSize(f, at, chunk) && LwoPatchSize(f, formAt, form);
}

int32_t WriteLwoFile(const char *path, int32_t selectedOnly) {
  std::vector<RenderMeshInfo> meshes;
  int64_t total = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!ExchangeObjectIsExported(h, selectedOnly)) continue;
    const ObjectClass *c = HeaderClass(h);
    RenderMeshInfo m;
    memset(&m, 0, sizeof m);
    // Meshes left out here take no surface number.
    if (!c || !c->GetRenderMesh(h, &m) || !m.points || !m.faces || m.pointCount <= 0) continue;
    meshes.push_back(m);
    total += m.pointCount;
  }
  if (meshes.empty()) {
    ConsolePrint("Couldn't find any objects to write out.\n");
    return 0;
  }
  // Polygons index the points of all meshes together in 16 bits, so the limit holds for the sum.
  // It is checked before the output is opened.
  if (total > LWO_MAX_POINTS) {
    ConsolePrint("There are too many mesh points for a LightWave file.\n");
    ConsolePrint("All these objects added together have %lld points, and a single\n", (long long)total);
    ConsolePrint("LightWave file can only have a maximum of 65535 points in it.\n");
    return 0;
  }
  ExchangeOutput out;
  if (!OpenExchangeOutput(&out, path)) return 0;
  return CloseExchangeOutput(&out, LwoWriteBody(out.file, meshes, total));
}
