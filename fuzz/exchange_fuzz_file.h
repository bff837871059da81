// exchange_fuzz_file.h: the exchange readers take a path, so each fuzz
// input is written to one scratch file of the target before it is read.
#ifndef FUZZ_EXCHANGE_FUZZ_FILE_H
#define FUZZ_EXCHANGE_FUZZ_FILE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Writes the bytes to the target's scratch file; its path, or null.
inline const char *WriteFuzzInput(const char *stem, const uint8_t *data, size_t size) {
  static char path[256];
  if (!path[0]) {
    snprintf(path, sizeof path, "/tmp/%s_XXXXXX", stem);
    const int fd = mkstemp(path);
    if (fd < 0) {
      path[0] = 0;
      return NULL;
    }
    close(fd);
  }
  FILE *f = fopen(path, "wb");
  if (!f) return NULL;
  const bool written = fwrite(data, 1, size, f) == size;
  fclose(f);
  return written ? path : NULL;
}

#endif
