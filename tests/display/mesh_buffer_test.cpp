// Tests of the growable mesh buffer: growth ahead of a full array, trimming,
// and the failure paths that must keep what was gathered.
#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "display/geom_util.h"

namespace {

TEST(MeshBuffer, GrowsByAThousandAheadOfAFullArray) {
  MeshBuffer b;
  ASSERT_EQ(InitMeshBuffer(&b, 10), 1);
  for (int i = 0; i < 8; i++) {
    const double p[3] = {(double)i, 0, 0};
    ASSERT_EQ(MeshBufferAddPoint(&b, p), 1);
  }
  EXPECT_EQ(b.pointCapacity, 10);
  const double ninth[3] = {8, 1, 2};
  ASSERT_EQ(MeshBufferAddPoint(&b, ninth), 1);
  EXPECT_EQ(b.pointCapacity, 1010);
  EXPECT_EQ(b.pointCount, 9);
  EXPECT_EQ(b.points[8][2], 2);
  EXPECT_EQ(b.points[3][0], 3);  // earlier points survive the move
  for (int i = 0; i < 9; i++) {
    const int32_t f[4] = {i, i + 1, i + 2, -1};
    ASSERT_EQ(MeshBufferAddFace(&b, f), 1);
  }
  EXPECT_EQ(b.faceCapacity, 1010);
  EXPECT_EQ(b.faces[8][1], 9);
  FreeMeshBuffer(&b);
  EXPECT_EQ(b.points, nullptr);
  EXPECT_EQ(b.pointCapacity, 0);
}

TEST(MeshBuffer, TrimsToItsCount) {
  MeshBuffer b;
  ASSERT_EQ(InitMeshBuffer(&b, 50), 1);
  const double p[3] = {1, 2, 3};
  for (int i = 0; i < 3; i++) MeshBufferAddPoint(&b, p);
  ASSERT_EQ(TrimMeshBufferPoints(&b), 1);
  EXPECT_EQ(b.pointCapacity, 3);
  EXPECT_EQ(b.points[2][1], 2);
  ASSERT_EQ(TrimMeshBufferFaces(&b), 1);  // no faces: no storage
  EXPECT_EQ(b.faces, nullptr);
  EXPECT_EQ(b.faceCapacity, 0);
  const int32_t f[4] = {0, 1, 2, 2};
  EXPECT_EQ(MeshBufferAddFace(&b, f), 0);  // no array any more
  FreeMeshBuffer(&b);
}

TEST(MeshBuffer, FailuresKeepTheData) {
  MeshBuffer b;
  for (int nth = 1; nth <= 2; nth++) {
    MallocFailure fail(nth);
    EXPECT_EQ(InitMeshBuffer(&b, 10), 0);
    EXPECT_EQ(b.points, nullptr);  // emptied, the other array freed
    EXPECT_EQ(b.faces, nullptr);
  }
  EXPECT_EQ(InitMeshBuffer(&b, -1), 0);
  ASSERT_EQ(InitMeshBuffer(&b, 4), 1);
  const double p[3] = {7, 8, 9};
  ASSERT_EQ(MeshBufferAddPoint(&b, p), 1);
  // A growth that cannot be sized fails and leaves the array alone.
  EXPECT_EQ(GrowMeshBufferPoints(&b, INT32_MAX), 0);
  EXPECT_EQ(GrowMeshBufferPoints(&b, -5), 0);
  EXPECT_EQ(b.pointCapacity, 4);
  EXPECT_EQ(b.points[0][2], 9);
  FreeMeshBuffer(&b);
}

}  // namespace
