// Fuzz target of the IGES import front end: any bytes are read as an IGES
// file through the entry filter, the bridge's conversion and the tidying
// of each object, into a callback that only counts (no document, no
// display).  The front end must read or refuse each input without a
// sanitizer report, a leak, a hang or an allocation out of proportion to
// the input.
#include <stdint.h>

#include "ag/ag.h"
#include "exchange/iges.h"
#include "exchange_fuzz_file.h"
#include "gi/gi_iges.h"

namespace {

int CountObject(AF_IGESR_FILE *, void *counter, AF_IGES_DE *, AF_IGES_DE *, int, const float *, AG_OB *ob) {
  if (!ob) return 0;
  TidyIgesObject(ob);
  ++*(int32_t *)counter;
  ag_ob_delete(&ob);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int started = ag_init();  // the kernel's classes, once
  (void)started;
  const char *path = WriteFuzzInput("fuzz_iges_import", data, size);
  if (!path) return 0;
  int32_t count = 0;
  ReadIgesFileWithCallback(path, CountObject, &count);
  return 0;
}
