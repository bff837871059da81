// Fuzz target of the IGES import into kernel objects: any bytes are opened
// as an IGES file and every entry is converted through the entry point,
// each object made checked and deleted.  Cycles, deep chains and shared
// members must end within the walk's bounds, without a sanitizer report.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"

namespace {

FILE *Journal() {
  static FILE *journal = fopen("/dev/null", "w");
  return journal;
}

int TakeObject(AF_IGESR_FILE *, void *user_data, AF_IGES_DE *, AF_IGES_DE *, int,
               const float *, AG_OB *ob) {
  ++*static_cast<long *>(user_data);
  ag_check(ob);
  ag_ob_delete(&ob);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int started = ag_init();  // the kernel's classes, once
  (void)started;
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  AF_IGESR_FILE r;
  memset(&r, 0, sizeof r);
  r.pFile = f;
  r.pJournal = Journal();
  long objects = 0;
  if (AF_IGESR_Begin(&r) == 0)
    for (int i = 0; i < r.DE_count; i++)
      AF_ReadIGESToAG_Objects(&r, &r.DE_table[i], &objects, TakeObject);
  AF_IGESR_End(&r);
  fclose(f);
  return 0;
}
