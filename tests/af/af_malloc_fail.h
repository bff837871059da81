/* af_malloc_fail.h: makes one of the library's next heap allocations fail,
 * so that tests can walk its out-of-memory paths, or adds up what they ask
 * for.  The test program links
 * with --wrap=malloc: every malloc of the library (and of the tests) goes
 * through a counter; operator new and the shared C++ runtime are unaffected. */
#ifndef ZT_TESTS_AF_MALLOC_FAIL_H
#define ZT_TESTS_AF_MALLOC_FAIL_H

#include <stddef.h>

/* While alive, the nth malloc call from now (1 = the next) returns null;
 * all others pass through.  calls() tells how many mallocs were seen. */
class MallocFailure {
 public:
  explicit MallocFailure(int nth = 1);
  ~MallocFailure();
  MallocFailure(const MallocFailure &) = delete;
  MallocFailure &operator=(const MallocFailure &) = delete;
  int calls() const;
  bool fired() const;
};

/* While alive, every malloc call asking for more than `bytes` returns null
 * (large work arrays fail, the small records around them do not). */
class MallocLimit {
 public:
  explicit MallocLimit(size_t bytes);
  ~MallocLimit();
  MallocLimit(const MallocLimit &) = delete;
  MallocLimit &operator=(const MallocLimit &) = delete;
  int refused() const;
};

/* While alive, adds up the bytes every malloc call asks for (what a reader
 * allocates, freed or not). */
class MallocTally {
 public:
  MallocTally();
  ~MallocTally();
  MallocTally(const MallocTally &) = delete;
  MallocTally &operator=(const MallocTally &) = delete;
  size_t bytes() const;
};

#endif
