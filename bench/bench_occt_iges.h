// bench_occt_iges.h: the peer side of the IGES import benchmarks: OCCT's
// IGESControl_Reader reading a file and transferring its roots, timed the
// same way wherever our import of the same file is timed.  Items are files.
#ifndef ZT_BENCH_BENCH_OCCT_IGES_H
#define ZT_BENCH_BENCH_OCCT_IGES_H

#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <string>

inline void OcctImportIges(benchmark::State &state, const std::string &path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    state.SkipWithError("file not available (install occt-misc)");
    return;
  }
  // OCCT reports each load on its default messenger; keep the table clean.
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  int shapes = 0;
  for (auto _ : state) {
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
      state.SkipWithError("OCCT did not read the file");
      break;
    }
    shapes = reader.TransferRoots();
    benchmark::DoNotOptimize(shapes);
  }
  state.counters["objects"] = shapes;
  state.SetItemsProcessed(state.iterations());
}

#endif
