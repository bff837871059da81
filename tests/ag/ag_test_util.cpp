// Shared kernel test helpers: the global test environment that starts the
// kernel once and registers the test-only classes, print capture and the
// stream round trips of ag_test_util.h.
#include "ag_test_util.h"

#include <gtest/gtest.h>

#include "ag_test_classes.h"

namespace {

// Runs the kernel around the whole test program and moves objects between memory and byte vectors.
// SetUp starts the kernel before it registers the test classes, as their table entries belong to
// the running kernel. The write helpers go through StreamOf and the read helpers return owning
// ObPtr values, while PrintCapture and MemImage swap a kernel function and put the old one back.
class KernelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ag_init();
    RegisterTestClasses();
  }
  void TearDown() override { ag_exit(); }
};

::testing::Environment *const kKernel =
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

}  // namespace

PrintCapture *PrintCapture::active_ = nullptr;

// The print function is a plain pointer without a context, so active_ tells Print where to append.
// It holds one object, so captures must not overlap.
PrintCapture::PrintCapture() {
  active_ = this;
  previous_ = ag_set_print_fn(&PrintCapture::Print);
}

PrintCapture::~PrintCapture() {
  ag_set_print_fn(previous_);
  active_ = nullptr;
}

int PrintCapture::Print(const char *text) {
  if (active_ && text) active_->text_ += text;
  return 0;
}

Bytes StreamBytes(AG_OB *ob, bool *ok) {
  // Stays -1 if the memory stream cannot be opened and the lambda never runs, so ok is then false.
  int result = -1;
  // The lambda returns 0 even when the write fails, so StreamOf keeps the bytes written up to the
  // failure.
  Bytes bytes = StreamOf([&](FILE *f) {
    result = ag_ob_write(ob, f);
    return 0;
  });
  if (ok) *ok = result == 0;
  return bytes;
}

ObPtr ReadStream(const Bytes &bytes) {
  // fmemopen may refuse a size of zero, so empty input reaches ag_ob_read as a null stream.
  if (bytes.empty()) return ObPtr(ag_ob_read(nullptr));
  FILE *f = fmemopen(const_cast<unsigned char *>(bytes.data()), bytes.size(), "rb");
  if (!f) return ObPtr();
  ObPtr ob(ag_ob_read(f));
  fclose(f);
  return ob;
}

std::vector<ObPtr> ReadAll(const Bytes &bytes) {
  std::vector<ObPtr> obs;
  if (bytes.empty()) return obs;
  FILE *f = fmemopen(const_cast<unsigned char *>(bytes.data()), bytes.size(), "rb");
  if (!f) return obs;
  while (AG_OB *ob = ag_ob_read(f)) obs.emplace_back(ob);
  fclose(f);
  return obs;
}

Bytes MemImage(AG_OB *ob) {
  // MemImage changes the write function for this one call; left in place, it would alter what
  // later StreamBytes calls produce.
  AG_WRITE_FN previous = ag_set_write_fn(ag_stream_write_plain);
  Bytes bytes = StreamBytes(ob);
  ag_set_write_fn(previous);
  return bytes;
}

ObPtr ReadImage(const Bytes &bytes) {
  AG_MEM_BUF buf = {(int64_t)bytes.size(), bytes.data()};
  return ObPtr(ag_ob_read_mem(&buf));
}

Bytes DataFile(const std::string &name) {
  const std::string path = std::string(ZT_TEST_DATA_DIR) + "/" + name;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return Bytes();
  Bytes bytes;
  // c is an int so that a 0xFF byte is not taken for EOF.
  for (int c; (c = fgetc(f)) != EOF;) bytes.push_back((unsigned char)c);
  fclose(f);
  return bytes;
}

std::string Hex(const Bytes &bytes) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", bytes[i]);
    s += buf;
  }
  return s;
}
