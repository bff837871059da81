// pl_outfile.cpp: the temporary file beside a target and its rename.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pl_outfile.h"

// mkstemp needs the six X at the very end of the name. sizeof counts the terminator too, so the
// allocation and the copy below both include it.
static const char k_PlTempSuffix[] = ".XXXXXX";

int32_t PlOpenOutFile(PlOutFile *out, const char *path) {
  memset(out, 0, sizeof *out);
  if (!path || !path[0]) return 0;
  const size_t n = strlen(path);
  out->path = strdup(path);
  out->tempPath = (char *)malloc(n + sizeof k_PlTempSuffix);
  int fd = -1;
  if (out->path && out->tempPath) {
    memcpy(out->tempPath, path, n);
    memcpy(out->tempPath + n, k_PlTempSuffix, sizeof k_PlTempSuffix);
    fd = mkstemp(out->tempPath);
  }
  if (fd >= 0) {
    // The permissions an ordinary create would give, or those of the file
    // it replaces.
    struct stat st;
    // mkstemp creates the file for its owner only, so the mode must be set by hand.
    if (stat(path, &st) == 0) {
      fchmod(fd, st.st_mode & 07777);
    } else {
      // The mask can be read only by setting it, hence the second call. A mask of 022 gives 0644.
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
    out->file = fdopen(fd, "wb");
    if (!out->file) {
      close(fd);
      unlink(out->tempPath);
    }
  }
  if (!out->file) {
    free(out->path);
    free(out->tempPath);
    memset(out, 0, sizeof *out);
    return 0;
  }
  return 1;
}

int32_t PlCloseOutFile(PlOutFile *out, int32_t keep) {
  // A failed open or an earlier close leaves the struct zeroed, so closing again does nothing.
  if (!out->file) return 0;
  int32_t ok = fclose(out->file) == 0 && keep;
  if (ok && rename(out->tempPath, out->path) != 0) ok = 0;
  if (!ok) unlink(out->tempPath);
  free(out->path);
  free(out->tempPath);
  memset(out, 0, sizeof *out);
  return ok;
}
