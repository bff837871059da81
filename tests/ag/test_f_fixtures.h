/* test_f_fixtures.h: small helpers of the face-pair tests: an owning
 * face pointer and a face on a whole surface read from its description. */
#ifndef ZT_TESTS_AG_TEST_F_FIXTURES_H
#define ZT_TESTS_AG_TEST_F_FIXTURES_H

#include "ag/ag.h"
#include "srf_fixtures.h"

struct FaceHold {
  AG_FACE *f;
  explicit FaceHold(AG_FACE *x) : f(x) {}
  ~FaceHold() { ag_db_face(&f); }
  FaceHold(const FaceHold &) = delete;
  FaceHold &operator=(const FaceHold &) = delete;
};

/* A face over the whole domain of the described surface; null when the
 * surface cannot be read. */
inline AG_FACE *FaceOn(const SrfSpec &desc) {
  SrfPtr s = ReadSurface(desc);
  return s ? ag_face_from_srf(s.release()) : nullptr;
}

#endif
