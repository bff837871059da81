// Fuzz target of the drawing reader: the input is written to a scratch file
// and read as a drawing: header, tables, the entity section with a counting
// callback, every block definition, and the whole default flattener.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "dwg/dwg.h"

static int32_t CountEntity(DwgCallbackArgs *args) {
  (*reinterpret_cast<int64_t *>(args->user_data))++;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static char path[64];
  if (!path[0]) {
    snprintf(path, sizeof path, "/tmp/fuzz_dwg_%d.dwg", (int)getpid());
    // Names a drawing gives are looked up in ACAD's folders: none here.
    unsetenv("ACAD");
  }
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  DwgReader *reader = DwgCreateReader();
  if (!reader) return 0;
  int64_t count = 0;
  const int32_t handle = DwgOpenFile(reader, path);
  if (handle >= 0) {
    const int16_t h = (int16_t)handle;
    if (DwgReadHeaderAndTables(reader, h) == 0) {
      DwgSetEntityCallback(reader, CountEntity);
      DwgSetUserData(reader, reinterpret_cast<intptr_t>(&count));
      DwgReadEntities(reader, h);
      const int32_t blocks = DwgTableCount(reader, h, DWG_TABLE_BLOCK);
      for (int32_t b = 0; b < blocks && b < 64; b++) {
        reader->last_error = 0;
        DwgReadBlockEntities(reader, h, b, 0);
      }
      reader->last_error = 0;
      DwgSetUserData(reader, 0);
      DwgReadAll(reader, h);
    }
    reader->last_error = 0;
    DwgCloseFile(reader, h);
  }
  DwgDestroyReader(&reader);
  return 0;
}
