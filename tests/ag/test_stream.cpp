// The kernel object stream: big-endian items against bytes made with
// Python struct, the object frame of the base classes, memory images, the
// refusals of malformed input (truncated, unknown or over-long names, too
// deep nesting, bad box items) and the print function's class line.
#include <gtest/gtest.h>

#include <string>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_classes.h"
#include "ag_test_util.h"

namespace {

// Checks what the object stream writes and accepts, byte for byte where reference bytes exist.
// Bytes are captured through StreamOf, StreamBytes or MemImage and go back through ReadStream,
// ReadAll, ReadImage or an fmemopen FILE, where a null object is the sign of a refusal. An object
// is its class name with a closing zero byte, followed by its own items, so a container nests by
// writing another object inside itself. The read and write functions are settings that outlive a
// test, so a test that swaps one has to leave the former in place.
TEST(Stream, ItemsAreBigEndian) {
  const Bytes bytes = StreamOf([](FILE *f) {
    const double three[3] = {-0.5, 1e-300, 6.02e23};
    return ag_write_int(1, f) | ag_write_dbl(1.0, f) | ag_write_int(-2, f) |
           ag_write_dbls(three, 3, f);
  });
  // Fixed text pins the byte order, which a round trip cannot: the int 1 ends in 01, and the
  // double 1.0 opens with its exponent field 0x3FF, seen as 3F F0.
  EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 12)),
            "00 00 00 01 3F F0 00 00 00 00 00 00");
  EXPECT_EQ(bytes, DataFile("ag_items.bin"));
}

TEST(Stream, ItemsReadBack) {
  Bytes data = DataFile("ag_items.bin");
  ASSERT_FALSE(data.empty());
  FILE *f = fmemopen(data.data(), data.size(), "rb");
  int i1 = 0, i2 = 0;
  double d1 = 0, three[3] = {0, 0, 0};
  EXPECT_EQ(ag_read_int(&i1, f), 0);
  EXPECT_EQ(ag_read_dbl(&d1, f), 0);
  EXPECT_EQ(ag_read_int(&i2, f), 0);
  EXPECT_EQ(ag_read_dbls(three, 3, f), 0);
  // The items above take 4 + 8 + 4 + 3 * 8 = 40 bytes, which is the whole file.
  EXPECT_EQ(ag_read_int(&i1, f), -1);  // the stream has ended
  fclose(f);
  EXPECT_EQ(i2, -2);
  EXPECT_EQ(d1, 1.0);
  EXPECT_EQ(three[0], -0.5);
  EXPECT_EQ(three[1], 1e-300);
  EXPECT_EQ(three[2], 6.02e23);
}

TEST(Stream, BaseObjectsAreTheirClassNames) {
  Bytes all;
  for (int id = 1; id <= 5; id++) {
    ObPtr ob(ag_ob_new(id));
    bool ok = false;
    const Bytes bytes = StreamBytes(ob.get(), &ok);
    EXPECT_TRUE(ok);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(all, DataFile("ag_base_objects.ag"));
  ObPtr ob(ag_ob_new(AG_ID_OB));
  EXPECT_EQ(StreamBytes(ob.get()).size(), 6u);  // "AG_OB" and a zero byte
  // The five names stand back to back without a count or separator; the zero byte closing each
  // name is what parts them.
  const std::vector<ObPtr> read = ReadAll(all);
  ASSERT_EQ(read.size(), 5u);
  for (int id = 1; id <= 5; id++) EXPECT_EQ(read[id - 1]->rec, id);
}

TEST(Stream, MemoryImageReadsAndRestoresTheReadFunction) {
  ObPtr ob(ag_ob_new(AG_ID_POB1));
  const Bytes image = MemImage(ob.get());
  EXPECT_EQ(image, Bytes({'A', 'G', '_', 'P', 'O', 'B', '1', 0}));
  // Both null calls must return the same function, so neither the null argument nor the image read
  // between them may leave another one installed.
  AG_READ_FN before = ag_set_read_fn(nullptr);
  ObPtr back = ReadImage(image);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rec, AG_ID_POB1);
  EXPECT_EQ(ag_set_read_fn(nullptr), before);
  // A short image, and descriptors without bytes, give null.
  EXPECT_EQ(ReadImage(Bytes(image.begin(), image.end() - 1)), nullptr);
  AG_MEM_BUF none = {0, image.data()};
  EXPECT_EQ(ag_ob_read_mem(&none), nullptr);
  // Eight is the true length of the image, so the null pointer alone is at fault here, as the zero
  // count was above.
  AG_MEM_BUF nobytes = {8, nullptr};
  EXPECT_EQ(ag_ob_read_mem(&nobytes), nullptr);
  EXPECT_EQ(ag_ob_read_mem(nullptr), nullptr);
  // Outside a memory read the memory read function delivers nothing.
  char c;
  EXPECT_EQ(ag_mem_read(&c, 1, 1, nullptr), 0);
}

TEST(Stream, MemoryImageOfItemsIsInHostOrder) {
  ObPtr nest((AG_OB *)ag_ob_new(kTestNestId));
  static_cast<TestNest *>(nest.get())->inner = ag_ob_new(AG_ID_GOB);
  const Bytes image = MemImage(nest.get());
  const int32_t one = 1;
  Bytes expected = {'T', 'E', 'S', 'T', '_', 'N', 'E', 'S', 'T', 0};
  // Copied from memory, the int has the byte order of the machine running the test, so the
  // expectation holds on either kind of host. Nested below writes the same int big-endian.
  expected.insert(expected.end(), (const unsigned char *)&one,
                  (const unsigned char *)&one + 4);
  for (char c : std::string("AG_GOB")) expected.push_back((unsigned char)c);
  expected.push_back(0);
  EXPECT_EQ(image, expected);
  ObPtr back = ReadImage(image);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<TestNest *>(back.get())->inner->rec, AG_ID_GOB);
}

// Copies by length, so a zero byte inside s is kept, but none is added: a caller that wants a
// finished name appends '\0' itself.
Bytes Name(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST(Stream, MalformedNamesGiveNull) {
  struct Case {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"empty stream", Bytes()},
      {"truncated name", Name("AG_PO")},
      {"truncated before the zero", Name("AG_POB2")},
      {"unregistered name", Name(std::string("AG_NOTHING") + '\0')},
      {"lower-case name", Name(std::string("ag_ob") + '\0')},
      {"empty name", Bytes(1, 0)},
      {"99 bytes without a zero", Bytes(99, 'A')},
  };
  for (const Case &c : cases) EXPECT_EQ(ReadStream(c.bytes), nullptr) << c.what;
}

TEST(Stream, NamesUpTo98CharactersAreRead) {
  // 98 characters and a zero are accepted as a name (here unregistered):
  // the reader stands just behind the zero.
  Bytes bytes(98, 'A');
  bytes.push_back(0);
  const Bytes ob = Name(std::string("AG_GOB") + '\0');
  bytes.insert(bytes.end(), ob.begin(), ob.end());
  FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
  EXPECT_EQ(ag_ob_read(f), nullptr);
  // Had the first read stopped short of the zero, this one would meet an empty name and give null.
  AG_OB *next = ag_ob_read(f);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->rec, AG_ID_GOB);
  ag_ob_delete(&next);
  fclose(f);
}

/* The stream of `depth` nested containers around an AG_OB. */
Bytes Nested(int depth) {
  return StreamOf([depth](FILE *f) {
    for (int i = 0; i < depth; i++) {
      // Ten bytes are the nine letters and the literal's own zero. The int 1 says that an inner
      // object follows, so a level costs 14 bytes and Nested(2) is 2 * 14 + 6 = 34 bytes long.
      if (fwrite("TEST_NEST", 1, 10, f) != 10 || ag_write_int(1, f)) return -1;
    }
    return fwrite("AG_OB", 1, 6, f) == 6 ? 0 : -1;
  });
}

TEST(Stream, NestingDepthIsBounded) {
  ObPtr shallow = ReadStream(Nested(5));
  ASSERT_NE(shallow, nullptr);
  int depth = 0;
  for (AG_OB *ob = shallow.get(); ob->rec == kTestNestId;
       ob = static_cast<TestNest *>(ob)->inner)
    depth++;
  EXPECT_EQ(depth, 5);
  // The innermost AG_OB counts as a level too: AG_STREAM_MAX_DEPTH - 1 containers and the AG_OB
  // just reach the limit, and one more container passes it.
  EXPECT_NE(ReadStream(Nested(AG_STREAM_MAX_DEPTH - 1)), nullptr);
  EXPECT_EQ(ReadStream(Nested(AG_STREAM_MAX_DEPTH)), nullptr);
  EXPECT_EQ(ReadStream(Nested(100000)), nullptr);
  // The depth count recovers after a refusal.
  EXPECT_NE(ReadStream(Nested(3)), nullptr);
}

TEST(Stream, FailedAllocationWhileReadingGivesNull) {
  const Bytes bytes = Nested(2);
  for (int nth = 1; nth <= 3; nth++) {
    MallocFailure fail(nth);
    ObPtr ob = ReadStream(bytes);
    // Nested(2) holds three objects. Where the read gets by with fewer than nth allocations
    // nothing fails, and its result is left unchecked.
    if (fail.fired()) {
      EXPECT_EQ(ob, nullptr) << nth;
    }
  }
}

TEST(Stream, WriteRefusals) {
  ObPtr ob(ag_ob_new(AG_ID_OB));
  EXPECT_EQ(ag_ob_write(nullptr, stdout), -1);
  EXPECT_EQ(ag_ob_write(ob.get(), nullptr), -1);
  AG_OB unknown = {40, nullptr};
  EXPECT_EQ(ag_ob_write(&unknown, stdout), -1);
  // A stream that takes nothing makes the write fail.
  FILE *full = fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Without a buffer the device's error reaches the write itself; with one, six bytes would be
  // held back and the error would come at fclose.
  setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(ag_ob_write(ob.get(), full), -1);
  fclose(full);
}

TEST(Stream, BoxItems) {
  AG_MMBOX *box = ag_bld_mmbox(2);
  ASSERT_NE(box, nullptr);
  box->min[0] = -1.5, box->min[1] = 0.25, box->max[0] = 3.0, box->max[1] = 4.5;
  const Bytes bytes = StreamOf([box](FILE *f) {
    return ag_box_write(box, 2, f) | ag_box_write(nullptr, 2, f);
  });
  EXPECT_EQ(bytes, DataFile("ag_box_item.bin"));
  EXPECT_EQ(ag_box_write(box, 2, nullptr), -1);
  ag_db_mmbox(&box, 2);

  Bytes data = DataFile("ag_box_item.bin");
  FILE *f = fmemopen(data.data(), data.size(), "rb");
  AG_MMBOX *back = ag_box_read(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->min[0], -1.5);
  EXPECT_EQ(back->max[1], 4.5);
  EXPECT_EQ(ag_box_read(f), nullptr);  // the int 0: no box
  fclose(f);
  ag_db_mmbox(&back, 2);
}

TEST(Stream, BoxItemOfAnOwnerMustMatchItsDimension) {
  Bytes data = DataFile("ag_box_item.bin");
  struct Case {
    int dim, result;
    bool box;
  } cases[] = {{2, 0, true}, {3, -1, false}, {1, -1, false}};
  for (const Case &c : cases) {
    FILE *f = fmemopen(data.data(), data.size(), "rb");
    // Starts as a non-null value that is no real box, so a mismatch passes only if the reader
    // itself stores null. The ag_db_mmbox below would otherwise be handed address 1.
    AG_MMBOX *box = reinterpret_cast<AG_MMBOX *>(1);
    EXPECT_EQ(ag_box_read_dim(f, c.dim, &box), c.result) << c.dim;
    EXPECT_EQ(box != nullptr, c.box) << c.dim;
    ag_db_mmbox(&box, c.dim);
    fclose(f);
  }
  // A box item that claims a huge dimension is refused before anything
  // is allocated; a truncated one too.
  const Bytes huge = StreamOf([](FILE *f) { return ag_write_int(1 << 30, f); });
  // Twenty bytes hold the dimension and the two minimum values, 4 + 2 * 8, so the maximum is
  // missing.
  const Bytes cut(data.begin(), data.begin() + 20);
  for (const Bytes &b : {huge, cut}) {
    Bytes copy = b;
    FILE *f = fmemopen(copy.data(), copy.size(), "rb");
    AG_MMBOX *box = nullptr;
    EXPECT_EQ(ag_box_read(f), nullptr);
    rewind(f);
    // ag_box_read gives null for a refused item and for the int 0 alike; the -1 here is what tells
    // a refusal from a box that is absent.
    EXPECT_EQ(ag_box_read_dim(f, 2, &box), -1);
    EXPECT_EQ(box, nullptr);
    fclose(f);
  }
}

TEST(Stream, PrintLevelZeroIsTheClassLine) {
  PrintCapture capture;
  ObPtr ob(ag_ob_new(AG_ID_POB));
  EXPECT_EQ(ag_ob_print(ob.get(), 0), 0);
  const std::string prefix = "CLASS: AG_POB  (";
  ASSERT_EQ(capture.text().compare(0, prefix.size(), prefix), 0) << capture.text();
  EXPECT_EQ(capture.text().back(), '\n');
  // The address is the full pointer in upper-case hexadecimal.
  const std::string addr = capture.text().substr(prefix.size());
  // The first character that is no digit stands two from the end, so just one more character comes
  // between the address and the newline.
  EXPECT_EQ(addr.find_first_not_of("0123456789ABCDEF"), addr.size() - 2);
  capture.Clear();
  EXPECT_EQ(ag_ob_print(ob.get(), 2), 0);  // base classes print no fields
  EXPECT_EQ(capture.text().compare(0, prefix.size(), prefix), 0);
  EXPECT_EQ(ag_ob_print(nullptr, 1), -1);
}

TEST(Stream, LongTextsPrintWhole) {
  PrintCapture capture;
  const std::string text(3000, 'x');
  // The bar after the long text shows that the rest of the format still comes out behind 3000
  // characters.
  ag_print_fmt("%s|", text.c_str());
  EXPECT_EQ(capture.text(), text + "|");
}

TEST(Stream, SettersReturnThePreviousFunction) {
  AG_WRITE_FN w = ag_set_write_fn(ag_stream_write_plain);
  EXPECT_EQ(ag_set_write_fn(nullptr), ag_stream_write_plain);
  // Put back before the check on w, so that later writes do not go through the plain function.
  ag_set_write_fn(w);
  EXPECT_EQ(w, ag_stream_write_swap);  // ag_init's choice on this host
}

}  // namespace
