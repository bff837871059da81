/* ag_test_util.h: helpers shared by the kernel's tests: the kernel is
 * started once for the whole test program (with the test-only classes
 * registered), kernel text is captured through a print function, objects
 * are written to and read from byte strings (file stream and memory
 * image), and kernel objects are held by owning pointers. */
#ifndef ZT_TESTS_AG_TEST_UTIL_H
#define ZT_TESTS_AG_TEST_UTIL_H

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "ag/ag.h"

typedef std::vector<unsigned char> Bytes;

/* While alive, collects every text the kernel prints; restores the print
 * function installed before. */
class PrintCapture {
 public:
  PrintCapture();
  ~PrintCapture();
  PrintCapture(const PrintCapture &) = delete;
  PrintCapture &operator=(const PrintCapture &) = delete;
  const std::string &text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  static int Print(const char *text);
  static PrintCapture *active_;
  AG_PRINT_FN previous_;
  std::string text_;
};

/* Owns a kernel object and deletes it with ag_ob_delete. */
struct ObDeleter {
  void operator()(AG_OB *ob) const { ag_ob_delete(&ob); }
};
typedef std::unique_ptr<AG_OB, ObDeleter> ObPtr;

/* The bytes ag_ob_write gives for ob through the installed write function
 * (the file stream: big-endian items); ok is false when it failed. */
Bytes StreamBytes(AG_OB *ob, bool *ok = nullptr);
/* Writes items through a test lambda into a file stream and returns its
 * bytes; write(FILE *) returns 0 on success. */
template <typename F>
Bytes StreamOf(F write) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  if (!f) return Bytes();
  const int result = write(f);
  fclose(f);
  Bytes bytes(buffer, buffer + size);
  free(buffer);
  if (result != 0) bytes.clear();
  return bytes;
}
/* Reads one object from bytes as a file stream; null when it fails. */
ObPtr ReadStream(const Bytes &bytes);
/* Reads every object of a file stream until ag_ob_read gives null. */
std::vector<ObPtr> ReadAll(const Bytes &bytes);

/* The memory image of ob (items in the host's byte order), as the
 * application writes into model-file chunks. */
Bytes MemImage(AG_OB *ob);
/* Reads one object from a memory image with ag_ob_read_mem. */
ObPtr ReadImage(const Bytes &bytes);

/* The bytes of a test data file (tests/data/<name>); empty when missing. */
Bytes DataFile(const std::string &name);

/* Upper-case hexadecimal of bytes, separated by blanks ("3F F0 00"). */
std::string Hex(const Bytes &bytes);

#endif
