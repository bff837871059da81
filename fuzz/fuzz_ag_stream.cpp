// Fuzz target of the kernel object stream: any bytes are read as a kernel
// object file (objects one after another, big-endian items) and as one
// memory image (host-order items); every object read is checked, printed,
// written back and deleted.  The stream must refuse or read each input
// without a sanitizer report, a hang or an allocation sized by the input.
#include <stdint.h>
#include <stdio.h>

#include "ag/ag.h"

namespace {

/* Objects read from one file before the target stops looking. */
const int kMaxObjects = 64;

FILE *Sink() {
  static FILE *sink = fopen("/dev/null", "wb");
  return sink;
}

void Exercise(AG_OB *ob) {
  ag_check(ob);
  ag_ob_print(ob, -1);
  if (Sink()) ag_ob_write(ob, Sink());
  ag_ob_delete(&ob);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  (void)argc;
  (void)argv;
  ag_init();  // the default print function stays silent
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f) {
    for (int i = 0; i < kMaxObjects; i++) {
      AG_OB *ob = ag_ob_read(f);
      if (!ob) break;
      Exercise(ob);
    }
    fclose(f);
  }
  const AG_MEM_BUF image = {(int64_t)size, data};
  if (AG_OB *ob = ag_ob_read_mem(&image)) Exercise(ob);
  return 0;
}
