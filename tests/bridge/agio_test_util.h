/* agio_test_util.h: model-file chunks of kernel objects in memory for the
 * storage tests and the fuzz target: hooks that write nothing and skip to
 * the body, writing an object to bytes, reading one back from bytes, and
 * re-signing a body whose bytes a test changed. */
#ifndef ZT_TESTS_BRIDGE_AGIO_TEST_UTIL_H
#define ZT_TESTS_BRIDGE_AGIO_TEST_UTIL_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "af_ag/af_ag.h"

typedef std::vector<unsigned char> ChunkBytes;

/* The read hook of the tests: passes over every chunk before the body and
 * stops after the body's typecode and length words. */
inline int AgioSkipToBody(uint32_t, uint32_t body_typecode, void *, void **, FILE *file) {
  for (;;) {
    gooheader h;
    int rc = AF_BeginReadChunk(&h, file);
    if (rc) return rc;
    if (h.typecode == body_typecode) return 0;
    if ((rc = AF_SkipChunk(&h)) != 0) return rc;
  }
}

/* The done hook of the tests: counts its calls. */
inline int &AgioDoneCalls() {
  static int calls = 0;
  return calls;
}
inline int AgioCountDone(AG_OB *, void *, void *) {
  AgioDoneCalls()++;
  return 0;
}

/* Installs the test hooks (no write hook). */
inline void AgioInstallTestHooks() { AF_SetAG_IOHooks(nullptr, AgioSkipToBody, AgioCountDone); }

/* The bytes of one object chunk; *rc receives AF_WriteAG_Object's result. */
inline ChunkBytes AgioWrite(AG_OB *ob, int *rc = nullptr) {
  FILE *f = tmpfile();
  if (!f) return ChunkBytes();
  const int result = AF_WriteAG_Object(ob, f);
  if (rc) *rc = result;
  ChunkBytes bytes;
  const long size = ftell(f);
  if (size > 0 && fseek(f, 0, SEEK_SET) == 0) {
    bytes.resize((size_t)size);
    if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  }
  fclose(f);
  return bytes;
}

/* Reads the first object chunk of bytes: AF_ReadAG_Object's result, the
 * object in *ob, and the file position afterwards in *end (when given). */
inline int AgioRead(const ChunkBytes &bytes, AG_OB **ob, long *end = nullptr) {
  *ob = nullptr;
  if (bytes.empty()) return AF_END_OF_FILE;
  FILE *f = fmemopen(const_cast<unsigned char *>(bytes.data()), bytes.size(), "rb");
  if (!f) return AF_UNABLE_TO_READ;
  gooheader h;
  int rc = AF_BeginReadChunk(&h, f);
  if (!rc) rc = AF_ReadAG_Object(&h, nullptr, ob);
  if (end) *end = ftell(f);
  fclose(f);
  return rc;
}

/* Recomputes the CRC of the body chunk starting at offset body (its
 * typecode word) whose fixed fields are fixed bytes long; the CRC closes
 * the body, after its parts. */
inline void AgioResign(ChunkBytes &bytes, size_t body, size_t fixed) {
  uint16_t crc = AF_UpdateCRC(1, fixed, bytes.data() + body + 8);
  AF_AugmentCRC(&crc);
  const unsigned char *L = bytes.data() + body + 4;
  const size_t length = L[0] | L[1] << 8 | L[2] << 16 | (size_t)L[3] << 24;
  const size_t at = body + 8 + length - 2;
  if (at + 2 > bytes.size()) return;
  bytes[at] = (unsigned char)(crc >> 8);
  bytes[at + 1] = (unsigned char)(crc & 0xFF);
}

#endif
