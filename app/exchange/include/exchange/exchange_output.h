// exchange_output.h: the safe road of every writer of the layer: the file
// is written under a temporary name beside the target and renamed over it
// only when every write and the close succeeded, so that a failed export
// leaves no partial file and keeps the file it would have replaced.
#ifndef ZT_EXCHANGE_OUTPUT_H
#define ZT_EXCHANGE_OUTPUT_H

#include <stdint.h>
#include <stdio.h>

#include "document/object.h"

struct ExchangeOutput {
  FILE *file;
  char *tempPath;  // owned
  char *path;      // owned copy of the target
  int32_t failed;  // set by any failed write
};

// Opens a temporary file beside path for binary writing.  1; 0 when it
// cannot be made (nothing is left behind).
int32_t OpenExchangeOutput(ExchangeOutput *out, const char *path);
// fprintf that records a failure.  Returns 1 while no write has failed.
int32_t ExchangePrintf(ExchangeOutput *out, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// fwrite of n bytes that records a failure; 1 while none failed.
int32_t ExchangeWrite(ExchangeOutput *out, const void *bytes, size_t n);
// Closes; when nothing failed (and keep is set) renames the file over the
// target, else removes it.  1 when the target now holds the new file.
int32_t CloseExchangeOutput(ExchangeOutput *out, int32_t keep);

// The objects an export writes, in model order: every one, or with
// selectedOnly those selected whose control points are not shown.
int32_t ExchangeObjectIsExported(ObjectHeader *h, int32_t selectedOnly);
// The name of the object's layer (layer 0 for an index outside the table;
// "0" when the table is empty).
const char *ExchangeLayerName(ObjectHeader *h);

#endif
