// Fuzz target of the drawing converter: the input is written to a scratch
// file and converted over the reader with a counting output callback, with
// AME solids read and every block expanded; a second pass keeps frozen and
// off entities and makes smooth polylines, so that every path is taken.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "dwg/af_dwg.h"

static int32_t CountRecord(void *data, DwgExportRecord *) {
  (*static_cast<int64_t *>(data))++;
  return 0;
}

static void ConvertOnce(const char *path, int32_t keep_all) {
  DwgReader *reader = DwgCreateReader();
  if (!reader) return;
  const int32_t handle = DwgOpenFile(reader, path);
  if (handle >= 0) {
    int64_t count = 0;
    AF_DwgConverterOptions o;
    memset(&o, 0, sizeof o);
    o.tolerance = 1e-6;
    o.output = CountRecord;
    o.output_data = &count;
    o.keep_frozen = o.keep_off = o.expand_own_blocks = keep_all;
    o.smooth_straight = o.smooth_bulged = keep_all;
    AF_DwgConverter *c = CreateDwgConverter(&o);
    if (c) ConvertDwgFile(c, reader, handle);
    FreeDwgConverter(&c);
    reader->last_error = 0;
    DwgCloseFile(reader, (int16_t)handle);
  }
  DwgDestroyReader(&reader);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static char path[64];
  if (!path[0]) snprintf(path, sizeof path, "/tmp/fuzz_dwg_convert_%d.dwg", (int)getpid());
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  ConvertOnce(path, 0);
  ConvertOnce(path, 1);
  return 0;
}
