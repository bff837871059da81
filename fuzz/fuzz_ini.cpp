// Fuzz target of the settings-file reader: any bytes parse into sections and
// keys (or fail cleanly for memory), and look-ups and rewrites stay inside.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include "pl_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PlIni ini;
  if (!pl_ini_parse((const char *)data, size, &ini)) return 0;
  for (int i = 0; i < ini.nsecs; ++i) {
    PlIniSection *s = pl_ini_find_section(&ini, ini.secs[i].name);
    if (s && s->nkeys) pl_ini_find_key(s, s->keys[0].name);
  }
  pl_ini_free(&ini);
  // The file functions over the same bytes, with a small buffer.
  char path[64];
  snprintf(path, sizeof path, "/tmp/zt_fuzz_ini_%d.ini", (int)getpid());
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  char buf[16];
  GetPrivateProfileStringA(NULL, NULL, "", buf, sizeof buf, path);
  GetPrivateProfileStringA("Stuff", NULL, "", buf, sizeof buf, path);
  GetPrivateProfileStringA("Stuff", "ConsoleHeight", "XX_none_XX", buf, sizeof buf, path);
  WritePrivateProfileStringA("Stuff", "ConsoleHeight", "5", path);
  WritePrivateProfileStringA("Stuff", NULL, NULL, path);
  unlink(path);
  return 0;
}
