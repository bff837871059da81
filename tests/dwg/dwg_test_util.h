// dwg_test_util.h: what the drawing-reader tests share: scratch paths, a
// reader whose error callback answers the code itself, and a callback that
// keeps a copy of every entity handed to it.
#ifndef ZT_TESTS_DWG_TEST_UTIL_H
#define ZT_TESTS_DWG_TEST_UTIL_H

#include <stdlib.h>

#include <string>
#include <vector>

#include "dwg/dwg.h"
#include "dwg_test_writer.h"
#include "zt_test_paths.h"

namespace dwgtest {

// A scratch path of this test process: the shards of the test program run
// at the same time, each with its own names.
inline std::string TmpPath(const std::string &name) {
  const char *shard = getenv("GTEST_SHARD_INDEX");
  return std::string(ZT_TEST_TMP_DIR) + "/dwg" + (shard ? shard : "") + "_" + name;
}

// The error callback of the tests: the code itself, so that results show it.
inline int32_t AnswerCode(DwgReader *, int32_t code) { return code; }

// One entity as the callback saw it, its strings and extended data copied.
struct Seen {
  DwgEntity e;
  std::string s[3];
  std::vector<uint8_t> xdata;
  int32_t status;
  int16_t block_depth;
};

struct Log {
  std::vector<Seen> seen;
  int32_t stop_after = -1;  // answer `answer` after this many entities
  int32_t answer = 0;
};

inline int32_t Keep(DwgCallbackArgs *args) {
  Log *log = reinterpret_cast<Log *>(args->user_data);
  Seen s;
  s.e = *args->entity;
  const DwgEntity &e = *args->entity;
  const DwgString *strings[3] = {nullptr, nullptr, nullptr};
  switch (e.type) {
    case DWG_TEXT: strings[0] = &e.u.text.text; break;
    case DWG_BLOCK: strings[0] = &e.u.block.block_text1, strings[1] = &e.u.block.block_text2; break;
    case DWG_ATTDEF:
      strings[0] = &e.u.attdef.default_value, strings[1] = &e.u.attdef.prompt, strings[2] = &e.u.attdef.tag;
      break;
    case DWG_ATTRIB: strings[0] = &e.u.attrib.value, strings[1] = &e.u.attrib.tag; break;
    case DWG_DIMENSION: strings[0] = &e.u.dimension.dim_text; break;
    default: break;
  }
  for (int i = 0; i < 3; i++)
    if (strings[i] && strings[i]->text) s.s[i].assign(strings[i]->text, (size_t)strings[i]->length);
  if (e.xdata_length > 0) s.xdata.assign(e.xdata, e.xdata + e.xdata_length);
  s.status = args->status;
  s.block_depth = args->file->contexts ? args->file->contexts->block_depth : -1;
  log->seen.push_back(s);
  if (log->stop_after >= 0 && (int32_t)log->seen.size() == log->stop_after) return log->answer;
  return 0;
}

// A reader over one written drawing, its errors answered with their codes.
struct Opened {
  DwgReader *reader = nullptr;
  int16_t handle = -1;
  Log log;
  Opened() = default;
  Opened(const Opened &) = delete;
  Opened &operator=(const Opened &) = delete;
  ~Opened() { DwgDestroyReader(&reader); }
  DwgFile *file() const { return DwgFileFromHandle(reader, handle); }
  // Writes the bytes and opens them; false when either fails.
  bool Open(const std::string &name, const dwgtw::Bytes &bytes) {
    const std::string path = TmpPath(name);
    if (!dwgtw::WriteFile(path, bytes)) return false;
    reader = DwgCreateReader();
    if (!reader) return false;
    DwgSetErrorCallback(reader, AnswerCode);
    DwgSetEntityCallback(reader, Keep);
    DwgSetUserData(reader, reinterpret_cast<intptr_t>(&log));
    const int32_t h = DwgOpenFile(reader, path.c_str());
    handle = (int16_t)h;
    return h >= 0;
  }
};

}  // namespace dwgtest

#endif
