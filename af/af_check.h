/* af_check.h: the library's internal argument-check and report helpers.
 * Every check report quotes its condition exactly as written in the source,
 * so the condition is written once and stringised here.  Not installed. */
#ifndef AF_AF_CHECK_H
#define AF_AF_CHECK_H

#include <stdlib.h>

#include "af/af.h"

/* The source file that check and memory reports name; a file whose
 * reports speak for another defines it before its first include. */
#ifndef AF_REPORT_FILE
#define AF_REPORT_FILE __FILE__
#endif

/* True when the condition fails; the failure is then reported as
 * "ILLEGAL INPUT: (<condition>) failed" with this file and line.  The text
 * goes in as a "%s" argument: a condition such as "(i % 2)" must not be
 * read as a format. */
#define AF_CHECK_FAILS(...)                                                    \
  (!(__VA_ARGS__) &&                                                           \
   (AF_Error(AF_REPORT_FILE, __LINE__, "%s",                                   \
             "ILLEGAL INPUT: (" #__VA_ARGS__ ") failed"),                      \
    1))

/* Check a condition and return AF_ILLEGAL_INPUT at once when it fails.  It
 * stringises its own argument (not through AF_CHECK_FAILS), so macros in
 * the condition such as NULL are quoted as written, not expanded; the text
 * is a "%s" argument as above. */
#define AF_CHECK(...)                                                          \
  do {                                                                         \
    if (!(__VA_ARGS__)) {                                                      \
      AF_Error(AF_REPORT_FILE, __LINE__, "%s",                                 \
               "ILLEGAL INPUT: (" #__VA_ARGS__ ") failed");                    \
      return AF_ILLEGAL_INPUT;                                                 \
    }                                                                          \
  } while (0)

/* The curve record validity rule, quoted by most curve routines, with the
 * record named pNurb or pN. */
#define AF_CHECK_NURB(pNurb)                                                   \
  AF_CHECK(pNurb&&pNurb->knot&&pNurb->cv&&pNurb->dim>0 &&pNurb->is_rat>=0&&pNurb->is_rat<=1&&pNurb->order>=2&&pNurb->cv_count>=pNurb->order)

/* Report a failed allocation as "OUT_OF_MEMORY: <expression> = NULL". */
#define AF_REPORT_NO_MEMORY(expr)                                              \
  AF_Error(AF_REPORT_FILE, __LINE__, "%s", "OUT_OF_MEMORY: " #expr " = NULL")

/* Stack buffer with a heap fallback above a fixed bound.  The common case
 * allocates nothing; ok() is false when the heap refused. */
template <typename T, size_t N>
struct AF_ScratchArray {
  T stack[N];
  T *heap = nullptr;
  T *ptr;
  explicit AF_ScratchArray(size_t n) {
    if (n <= N) {
      ptr = stack;
    } else {
      heap = static_cast<T *>(malloc(n * sizeof(T)));
      ptr = heap;
    }
  }
  ~AF_ScratchArray() {
    if (heap) free(heap);
  }
  AF_ScratchArray(const AF_ScratchArray &) = delete;
  AF_ScratchArray &operator=(const AF_ScratchArray &) = delete;
  bool ok() const { return ptr != nullptr; }
  T *data() { return ptr; }
  T &operator[](size_t i) { return ptr[i]; }
};

#endif /* AF_AF_CHECK_H */
