// Fuzz target of the older object and scene readers: any bytes are read
// as a chunked scene when they start with its magic, as an old scene of
// object records when they start with that magic, and as one old object
// record otherwise, into a counting sink (no document, no display).  The
// readers must read or refuse each input without a sanitizer report, a
// leak, a hang or an allocation out of proportion to the input.
#include <stdint.h>
#include <string.h>
#include <strings.h>

#include "counting_sink.h"
#include "exchange/old_scene.h"
#include "exchange_fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = WriteFuzzInput("fuzz_old_scene", data, size);
  if (!path) return 0;
  exchange_sink_test::SunkRecord record;
  record.keep = false;
  ExchangeSink sink = exchange_sink_test::MakeSink(&record);
  if (size >= 5 && strncasecmp((const char *)data, SCENE_MAGIC, 5) == 0)
    OpenSceneWithSink(path, &sink);
  else if (size >= 7 && memcmp(data, OLD_SCENE_MAGIC, 7) == 0)
    ReadOldSceneWithSink(path, &sink);
  else
    ReadOldObjectFileWithSink(path, &sink);
  return 0;
}
