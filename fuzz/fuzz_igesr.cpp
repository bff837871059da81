// Fuzz target of the IGES reader: any bytes are opened as an IGES file; the
// sections are read, the journal reports written, the entries sorted, and
// every entry read as an entity record and its parameter data tokenised.
// The reader must refuse or read each input without a sanitizer report.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "igesr_internal.h"

namespace {

FILE *Journal() {
  static FILE *journal = fopen("/dev/null", "w");
  return journal;
}

/* Reads the parameters of one entry as numbers and strings up to its
 * record delimiter, at most a bounded number of tokens. */
void Tokenise(AF_IGESR_FILE *r, const AF_IGES_DE *de) {
  const long offset = r->P_offset + (long)(de->pdata - 1) * r->record_length;
  if (de->pdata < 1 || fseek(r->pFile, offset, SEEK_SET) != 0) return;
  if (AF_IGESR_ReadLine(r)) return;
  for (int k = 0; k < 64; k++) {
    double v;
    int rc = AF_IGESR_ReadReal(r, 1, &v);
    if (rc) {
      char text[32];
      rc = AF_IGESR_ReadHollerithField(r, sizeof text, text);
      if (rc) return;
      continue;
    }
    if (AF_IGESR_AtRecordDelimiter(r) || AF_IGESR_SkipParamDelimiter(r)) return;
  }
}

void Discard(void *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  AF_IGESR_FILE r;
  memset(&r, 0, sizeof r);
  r.pFile = f;
  r.pJournal = Journal();
  if (AF_IGESR_Begin(&r) == 0) {
    AF_IGESR_ReportStart(&r, nullptr, Discard);
    AF_IGESR_ReportGlobal(&r, nullptr, Discard);
    int *order = static_cast<int *>(malloc(sizeof(int) * (size_t)(r.DE_count + 1)));
    const int keys[] = {5, 4, 6, 2, 3, 1, 8, 0};
    if (order && AF_IGESR_SortEntities(&r, keys, order) == 0) {
      for (int i = 0; i < r.DE_count; i++) {
        AF_IGES_DE *de = nullptr;
        if (AF_IGESR_GetDE(&r, order[i], &de)) continue;
        char line[256];
        AF_IGESR_ReportDirectory(de, "%n%t%f%d%v%x%l%_%b%s%u%h%c", line, sizeof line);
        void *entity;
        AF_IGESR_GetEntity(&r, de, &entity);
      }
    }
    free(order);
    for (int i = 0; i < r.DE_count; i++) Tokenise(&r, &r.DE_table[i]);
  }
  AF_IGESR_End(&r);
  fclose(f);
  return 0;
}
