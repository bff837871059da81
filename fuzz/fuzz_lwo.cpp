// Fuzz target of the LightWave object reader: any bytes are read as a file into a
// counting sink (no document, no display).  The reader must read or
// refuse each input without a sanitizer report, a leak, a hang or an
// allocation out of proportion to the input; the sink reads every point
// of each mesh it is handed and checks its faces as the mesh constructor
// does.
#include <stdint.h>

#include "counting_sink.h"
#include "exchange_fuzz_file.h"
#include "exchange/lwo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = WriteFuzzInput("fuzz_lwo", data, size);
  if (!path) return 0;
  exchange_sink_test::SunkRecord record;
  record.keep = false;
  ExchangeSink sink = exchange_sink_test::MakeSink(&record);
  ReadLwoFileWithSink(path, &sink);
  return 0;
}
