// Fuzz target of the BMP reader of the platform layer's bitmap files: any
// bytes either read into a picture within the caps or are refused.
#include <stddef.h>
#include <stdint.h>

#include "pl_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PlDib d;
  if (pl_read_bmp(data, size, &d) == IMAGE_SUCCESS) pl_dib_free(&d);
  return 0;
}
