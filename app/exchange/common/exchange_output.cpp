// exchange_output.cpp: the writers' temporary file and rename, and the
// choice of exported objects they share.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/layer.h"
#include "exchange/exchange_output.h"

// Output is written to a uniquely named file beside the target and takes the target's name only in
// a successful close, so a failed export leaves an existing file as it was. The write calls set a
// failed flag that stays set, and closing reads it to choose between rename and unlink. The
// selection and layer helpers at the end do not touch the stream.
static const char k_ExchangeTempSuffix[] = ".XXXXXX";

int32_t OpenExchangeOutput(ExchangeOutput *out, const char *path) {
  memset(out, 0, sizeof *out);
  const size_t n = strlen(path);
  out->path = strdup(path);
  out->tempPath = (char *)malloc(n + sizeof k_ExchangeTempSuffix);
  if (!out->path || !out->tempPath) {
    free(out->path);
    free(out->tempPath);
    memset(out, 0, sizeof *out);
    return 0;
  }
  memcpy(out->tempPath, path, n);
  memcpy(out->tempPath + n, k_ExchangeTempSuffix, sizeof k_ExchangeTempSuffix);
  const int fd = mkstemp(out->tempPath);
  if (fd >= 0) {
    // The new file gets the permissions an ordinary create would give, or
    // those of the file it replaces.
    struct stat st;
    if (stat(path, &st) == 0) {
      fchmod(fd, st.st_mode & 07777);
    } else {
      // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask
      // of 022 the file gets 0666 & ~022 = 0644, where mkstemp alone would leave it private to the
      // owner.
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
    out->file = fdopen(fd, "wb");
    if (!out->file) close(fd);
  }
  if (!out->file) {
    if (fd >= 0) unlink(out->tempPath);
    free(out->path);
    free(out->tempPath);
    memset(out, 0, sizeof *out);
    return 0;
  }
  return 1;
}

int32_t ExchangePrintf(ExchangeOutput *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  if (vfprintf(out->file, format, ap) < 0) out->failed = 1;
  va_end(ap);
  return !out->failed;
}

int32_t ExchangeWrite(ExchangeOutput *out, const void *bytes, size_t n) {
  if (n && fwrite(bytes, 1, n, out->file) != n) out->failed = 1;
  return !out->failed;
}

int32_t CloseExchangeOutput(ExchangeOutput *out, int32_t keep) {
  // A zeroed record, as a failed open or an earlier close leaves it, stops here with 0.
  if (!out->file) return 0;
  if (fflush(out->file) != 0 || ferror(out->file)) out->failed = 1;
  if (fclose(out->file) != 0) out->failed = 1;
  int32_t ok = keep && !out->failed;
  // Both names lie in the same directory, so the rename stays within one file system.
  if (ok && rename(out->tempPath, out->path) != 0) ok = 0;
  if (!ok) unlink(out->tempPath);
  free(out->path);
  free(out->tempPath);
  memset(out, 0, sizeof *out);
  return ok;
}

int32_t ExchangeObjectIsExported(ObjectHeader *h, int32_t selectedOnly) {
  if (!selectedOnly) return 1;
  if (ObjectPointsAreOn(h)) return 0;
  return (h->flags & HEADER_SELECTED) != 0;
}

const char *ExchangeLayerName(ObjectHeader *h) {
  const LayerRecord *l = LayerAt(h->layer);
  if (!l) l = LayerAt(0);
  return l ? l->name : "0";
}
