/* peer_iges_file.h: kernel objects written by the bridge into IGES files
 * of the tests' temporary folder for a peer's reader, and the scope that
 * keeps the peer's own allocations out of the leak check. */
#ifndef ZT_TESTS_BRIDGE_PEER_PEER_IGES_FILE_H
#define ZT_TESTS_BRIDGE_PEER_PEER_IGES_FILE_H

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "iges_bridge_util.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZT_PEER_ALLOCATIONS_NOT_CHECKED __lsan::ScopedDisabler peer_allocations_not_checked
#else
#define ZT_PEER_ALLOCATIONS_NOT_CHECKED
#endif

/* The object written with the solid and surface settings into the named
 * file; its path. */
inline std::string WriteIgesFile(AG_OB *ob, int solid, int surface, const char *name) {
  IgesOut out(solid, surface);
  EXPECT_GE(AF_WriteAG_ObjectToIGES(ob, nullptr, 0, 0, 0, &out.w), 0);
  FILE *f = out.Finish();
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/" + name;
  FILE *o = fopen(path.c_str(), "wb");
  EXPECT_NE(nullptr, o);
  char buf[4096];
  size_t n;
  while (o && (n = fread(buf, 1, sizeof buf, f)) > 0) fwrite(buf, 1, n, o);
  if (o) fclose(o);
  fclose(f);
  return path;
}

#endif
