// Fuzz target of the Illustrator path reader: any bytes are read as a file into a
// counting sink (no document, no display).  The reader must read or
// refuse each input without a sanitizer report, a leak, a hang or an
// allocation out of proportion to the input; every curve it hands over
// is freed by the sink.
#include <stdint.h>

#include "ag/ag.h"
#include "counting_sink.h"
#include "exchange_fuzz_file.h"
#include "exchange/ai.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int started = ag_init();  // the kernel's classes, once
  (void)started;
  const char *path = WriteFuzzInput("fuzz_ai", data, size);
  if (!path) return 0;
  exchange_sink_test::SunkRecord record;
  record.keep = false;
  ExchangeSink sink = exchange_sink_test::MakeSink(&record);
  ReadAiFileWithSink(path, &sink);
  return 0;
}
