// The kernel object stream on counts the file cannot back: a mesh vertex's
// edge count, a surface's spans, a triangular patch's degree and a plate's
// segments raised in the test files are refused before anything is sized
// from them, from an in-memory FILE and a file on disk alike (and a vertex
// from a memory image); the reads allocate at most 16 times the file's size.
// The honest files and a lone vertex with its edge places still read.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string.h>

#include <string>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_util.h"

namespace {

/* How the bytes of a file reach the reader. */
enum StreamBoundsWay { kBoundsMemFile, kBoundsDiskFile };

ObPtr StreamBoundsRead(const Bytes &bytes, StreamBoundsWay way) {
  if (way == kBoundsMemFile) return ReadStream(bytes);
  char path[] = "/tmp/zt_stream_bounds_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return ObPtr();
  FILE *f = fdopen(fd, "w+b");
  ObPtr ob;
  if (f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && fseek(f, 0, SEEK_SET) == 0)
    ob.reset(ag_ob_read(f));
  if (f) fclose(f);
  unlink(path);
  return ob;
}

/* The file with the big-endian int at offset `at` replaced. */
Bytes StreamBoundsMutant(const char *file, size_t at, uint32_t value) {
  Bytes b = DataFile(file);
  if (b.size() < at + 4) return Bytes();
  for (int k = 0; k < 4; k++) b[at + (size_t)k] = (unsigned char)(value >> (24 - 8 * k));
  return b;
}

TEST(StreamBounds, CountsTheFileCannotBackAreRefusedEveryWay) {
  struct Mutant {
    const char *what;
    Bytes bytes;
  } cases[] = {
      // Found by a sweep of mutants: 532 KB for these 110 bytes before.
      {"vertex edge count", DataFile("ag_mesh_vertex_count.ag")},
      {"surface spans in u", StreamBoundsMutant("ag_surface_bicubic.ag", 35, 100000)},
      {"surface spans in v", StreamBoundsMutant("ag_surface_bicubic.ag", 39, 100000)},
      {"surface spans in a list", StreamBoundsMutant("ag_srfs_list.ag", 56, 100000)},
      {"patch degree", StreamBoundsMutant("ag_tribez.ag", 17, 128)},
      {"plate segments", StreamBoundsMutant("ag_plate.ag", 101, 1 << 20)},
  };
  for (const Mutant &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    for (StreamBoundsWay way : {kBoundsMemFile, kBoundsDiskFile}) {
      SCOPED_TRACE(way);
      MallocTally tally;
      ObPtr ob = StreamBoundsRead(c.bytes, way);
      const size_t asked = tally.bytes();
      EXPECT_EQ(ob, nullptr);
      // Less the FILE structure and buffer, which are the test's.
      EXPECT_LE(asked, AG_STREAM_MAX_GROWTH * c.bytes.size() + BUFSIZ + 4096);
    }
  }
}

TEST(StreamBounds, HonestFilesAndALoneVertexStillRead) {
  struct Honest {
    const char *file;
    int id;
  } cases[] = {{"ag_mesh_elements.ag", AG_ID_MESHVERTEX},
               {"ag_surface_bicubic.ag", AG_ID_SURFACE},
               {"ag_srfs_list.ag", AG_ID_SRFS_LIST},
               {"ag_tribez.ag", AG_ID_TRIBEZIER},
               {"ag_plate.ag", AG_ID_PLATE}};
  for (const Honest &c : cases) {
    SCOPED_TRACE(c.file);
    for (StreamBoundsWay way : {kBoundsMemFile, kBoundsDiskFile}) {
      ObPtr ob = StreamBoundsRead(DataFile(c.file), way);
      ASSERT_NE(ob, nullptr);
      EXPECT_EQ(ob->rec, c.id);
    }
  }
  // A vertex of six edges written alone ends the stream with its count: its
  // places have no bytes behind them, and the stream's size still allows them.
  Bytes lone = DataFile("ag_mesh_elements.ag");
  lone.resize(46);
  lone[45] = 6;
  for (StreamBoundsWay way : {kBoundsMemFile, kBoundsDiskFile}) {
    ObPtr ob = StreamBoundsRead(lone, way);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(static_cast<AG_MESHVERTEX *>(ob.get())->edgecnt, 6u);
  }
}

/* A memory image (host-order items) of a lone mesh vertex with count edges. */
Bytes StreamBoundsVertexImage(int32_t count) {
  Bytes b;
  const char name[] = "AG_MESHVERTEX";
  b.insert(b.end(), name, name + sizeof name);
  const int32_t label = 1;
  const double at[3] = {0.5, -1.0, 2.0};
  const unsigned char *p = (const unsigned char *)&label;
  b.insert(b.end(), p, p + 4);
  p = (const unsigned char *)at;
  b.insert(b.end(), p, p + sizeof at);
  p = (const unsigned char *)&count;
  b.insert(b.end(), p, p + 4);
  return b;
}

TEST(StreamBounds, MemoryImagesAreHeldToTheirSize) {
  {
    const Bytes image = StreamBoundsVertexImage(0xffff);
    MallocTally tally;
    EXPECT_EQ(ReadImage(image), nullptr);
    EXPECT_LE(tally.bytes(), AG_STREAM_MAX_GROWTH * image.size());
  }
  ObPtr ob = ReadImage(StreamBoundsVertexImage(6));
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(static_cast<AG_MESHVERTEX *>(ob.get())->edgecnt, 6u);
}

}  // namespace
