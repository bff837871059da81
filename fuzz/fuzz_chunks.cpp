// Fuzz target of the chunked file layer: any bytes are opened as a chunk
// file; the file start is checked, then every chunk is walked: its header
// read, its data read under the CRC and checked, or skipped, and nested
// chunks followed.  The layer must refuse or read each input without a
// sanitizer report, a hang or an allocation sized by the file.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "af/af.h"

namespace {

void KeepText(const char *text) {
  volatile size_t n = strlen(text);
  (void)n;
}

/* Walks the chunks up to end (a file offset), following nested chunks to
 * a bounded depth.  Returns when a read fails. */
void WalkChunks(FILE *f, long end, int depth) {
  for (int guard = 0; guard < 4096; guard++) {
    const long here = ftell(f);
    if (here < 0 || here + 8 > end) return;
    gooheader h;
    if (AF_BeginReadChunk(&h, f)) return;
    if (h.typecode & 0x80000000u) continue;  // short chunk: value only
    if (h.length < 0 || h.length > end - (here + 8)) return;
    const long data_end = here + 8 + h.length;
    if (depth < 8 && (h.typecode & 0x40000000u)) {
      WalkChunks(f, data_end, depth + 1);
    } else if (h.length >= 2 && h.length <= 4096) {
      unsigned char buf[4096];
      AF_BeginChunkCRC(&h);
      if (AF_Read((size_t)h.length - 2, buf, &h)) return;
      AF_ReadChunkCRC(&h);
    } else if (AF_SkipChunk(&h)) {
      return;
    }
    if (fseek(f, data_end, SEEK_SET) != 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  int version = 0;
  const int keep_text = size & 1;
  if (AF_ReadFileStart(&version, keep_text ? KeepText : nullptr, f) == 0)
    WalkChunks(f, (long)size, 0);
  fclose(f);
  return 0;
}
