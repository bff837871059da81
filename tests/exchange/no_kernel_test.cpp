// no_kernel_test.cpp: the Illustrator and IGES readers in a program that
// has not started the kernel, as a fuzz target or a tool linking the
// exchange layer alone may.  The kernel then has no classes: it can make no
// spline or curve, and ag_ob_delete could free none it made, so a reader
// must read the file into nothing and leave nothing behind.  The program
// starts the kernel only after those rows, to show the same files do give
// curves and objects once it is started.  This program links no test
// fixture: every other test program starts the kernel before its tests.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "counting_sink.h"
#include "exchange/ai.h"
#include "exchange/iges.h"
#include "gi/gi_iges.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZT_LEAK_CHECK 1
#endif

namespace {

using exchange_sink_test::MakeSink;
using exchange_sink_test::SunkRecord;

std::string DataFile(const char *name) { return std::string(ZT_TEST_DATA_DIR) + "/" + name; }

// Nonzero when the sanitizer finds a block no pointer reaches (0 in a
// build without it).
int LeakedSinceStart() {
#ifdef ZT_LEAK_CHECK
  return __lsan_do_recoverable_leak_check();
#else
  return 0;
#endif
}

int CountAndFree(AF_IGESR_FILE *, void *counter, AF_IGES_DE *, AF_IGES_DE *, int, const float *, AG_OB *ob) {
  if (!ob) return 0;
  TidyIgesObject(ob);
  ++*(int32_t *)counter;
  ag_ob_delete(&ob);
  return 0;
}

// Curves (Illustrator) or objects (IGES) one read of the file hands over,
// each freed as it comes; -1 when the reader fails.
struct Reader {
  const char *name;
  const char *file;
  int32_t (*read)(const std::string &path);
};

int32_t ReadAi(const std::string &path) {
  SunkRecord r;
  r.keep = false;
  ExchangeSink sink = MakeSink(&r);
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  const int32_t rc = ReadIllustratorFile(
      f,
      [](AG_CURVE *c, void *d) {
        const ExchangeSink *s = (const ExchangeSink *)d;
        return s->curve(s->data, c);
      },
      &sink);
  fclose(f);
  return rc == 0 ? r.curves : -1;
}

int32_t ReadIges(const std::string &path) {
  int32_t count = 0;
  return ReadIgesFileWithCallback(path.c_str(), CountAndFree, &count) == 1 ? count : -1;
}

const Reader kReaders[] = {
    {"Illustrator paths", "exchange_paths.ai", ReadAi},
    {"IGES cubic", "exchange_cubic.igs", ReadIges},
    {"IGES curve on a surface", "curve_on_surface.igs", ReadIges},
};

}  // namespace

TEST(ReaderWithoutKernel, ReadsIntoNothingAndLeavesNothingBehind) {
  ASSERT_EQ(ag_class(AG_ID_SPLINE), nullptr) << "the kernel was started before this test";
  ASSERT_EQ(LeakedSinceStart(), 0) << "blocks lost before the readers ran";
  for (const Reader &r : kReaders) {
    EXPECT_EQ(r.read(DataFile(r.file)), 0) << r.name;
    EXPECT_EQ(LeakedSinceStart(), 0) << r.name << ": blocks lost without the kernel";
  }
  // The same files give curves and objects with the kernel started, and
  // those are freed too.
  ASSERT_EQ(ag_init(), 0);
  for (const Reader &r : kReaders) {
    EXPECT_GT(r.read(DataFile(r.file)), 0) << r.name;
    EXPECT_EQ(LeakedSinceStart(), 0) << r.name << ": blocks lost with the kernel";
  }
}
