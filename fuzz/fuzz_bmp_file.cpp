// Fuzz target of the application's own BMP reader: any bytes as a file
// either give a packed DIB whose sizes agree with its header or are refused,
// and the header check agrees with the reader.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "display/bitmap_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char path[64];
  snprintf(path, sizeof path, "/tmp/zt_fuzz_bmp_file_%d.bmp", (int)getpid());
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  DIBHeader h;
  const int32_t header = ReadBMPHeader(path, &h);
  DIBHeader *dib = ReadBMPFile(path);
  unlink(path);
  if ((dib != NULL) != (header == 1)) abort();
  if (!dib) return 0;
  // Touch the last byte of the rows: the block must hold them.
  const int64_t total = DIBTotalSize(dib);
  volatile uint8_t last = ((const uint8_t *)dib)[total - 1];
  (void)last;
  free(dib);
  return 0;
}
