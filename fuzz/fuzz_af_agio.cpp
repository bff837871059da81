// Fuzz target of the kernel-object chunks of the model file: any bytes are
// read as a run of object chunks through AF_ReadAG_Object, with the test
// hooks that pass over the attribute chunks to the body.  The reader must
// refuse or read each input without a sanitizer report, a leak, a hang or
// an allocation sized by the file; every object read is checked, made a
// document object (NewAgObject: normalised, given its hanger tree) and
// freed.
#include <stdint.h>
#include <stdio.h>

#include "agio_test_util.h"
#include "display/ag_object.h"
#include "document/document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The object classes as start-up makes them; InitAgObjectClass starts the
  // kernel and installs the tree's visit hooks.
  static const bool started =
      (AllocObjectClassTable(), InitAgObjectClass(), AgioInstallTestHooks(), true);
  (void)started;
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  for (int chunk = 0; chunk < 64; chunk++) {
    gooheader h;
    if (AF_BeginReadChunk(&h, f) != 0) break;
    AG_OB *ob = nullptr;
    const int rc = AF_ReadAG_Object(&h, nullptr, &ob);
    if (ob) {
      volatile int check = ag_check(ob);
      (void)check;
      // The document classes are consumed whether or not they convert;
      // any other class stays with the caller.
      const int type = ag_type(ob);
      ObjectHeader *h = NewAgObject(ob);
      if (h)
        FreeHeader(h);
      else if (type != AG_ID_SPLINE && type != AG_ID_CURVE && type != AG_ID_FACE &&
               type != AG_ID_SURFACE && type != AG_ID_SHELL)
        ag_ob_delete(&ob);
    }
    if (rc != 0) break;
  }
  fclose(f);
  return 0;
}
