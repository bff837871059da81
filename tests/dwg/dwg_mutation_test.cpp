// The mutation corpus: the test writer's sample drawings, mutated at every
// record boundary, in every count, size and offset the reader takes from
// the file, and in the fixed rooms of the decoded records.  Every mutant
// ends in 0, -3 or a listed code, in bounded time, with no file opened but
// the mutant itself.  Also: the sample drawings against their golden copies.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>

#include "dwg_mutation_corpus.h"
#include "dwg_seed_drawings.h"
#include "dwg_test_util.h"

using dwgtw::Bytes;

namespace {

const std::set<int32_t> kListedCodes = {0,    -1,   -3,   -4,   100,  -100, -102, -103, -104,
                                        -105, -106, -107, -110, -111, -114, -116, -118, -119, -120};
// A mutant that takes longer than this is a hang in the making.
const double kMutantSeconds = 5.0;

// Runs one mutant through every reading operation; the results that are
// not among the listed codes, as text.
std::string RunMutant(const std::string &path, const Bytes &bytes) {
  if (!dwgtw::WriteFile(path, bytes)) return "cannot write";
  std::string bad;
  auto check = [&](const char *what, int32_t rc) {
    if (!kListedCodes.count(rc)) bad += std::string(what) + "=" + std::to_string(rc) + " ";
  };
  DwgReader *reader = DwgCreateReader();
  if (!reader) return "no reader";
  DwgSetErrorCallback(reader, dwgtest::AnswerCode);
  const int32_t h = DwgOpenFile(reader, path.c_str());
  check("open", h < 0 ? h : 0);
  if (h >= 0) {
    check("tables", DwgReadHeaderAndTables(reader, (int16_t)h));
    reader->last_error = 0;
    dwgtest::Log log;
    DwgSetEntityCallback(reader, dwgtest::Keep);
    DwgSetUserData(reader, reinterpret_cast<intptr_t>(&log));
    if (DwgHeaderLoaded(reader, (int16_t)h) == DWG_LOADED) {
      check("entities", DwgReadEntities(reader, (int16_t)h));
      for (int b = 0; b < 6; b++) {
        reader->last_error = 0;
        check("block", DwgReadBlockEntities(reader, (int16_t)h, b, 0));
      }
      reader->last_error = 0;
      DwgSetUserData(reader, 0);
      check("flatten", DwgReadAll(reader, (int16_t)h));
    }
    reader->last_error = 0;
    check("close", DwgCloseFile(reader, (int16_t)h));
  }
  DwgDestroyReader(&reader);
  return bad;
}

// The names in a folder.
std::set<std::string> Listing(const std::string &dir) {
  std::set<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d)) names.insert(e->d_name);
  closedir(d);
  return names;
}

void RunCorpus(int version) {
  dwgmut::Corpus c;
  dwgmut::BuildCorpus(version, c);
  // The mutants run in an empty folder with no ACAD folders: the names a
  // drawing gives (external drawings, fonts) find nothing to open.
  const std::string dir = dwgtest::TmpPath("mutants" + std::to_string(version));
  ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  unsetenv("ACAD");
  const std::string path = dir + "/mutant.dwg";
  double slowest = 0.0;
  std::string slowest_name;
  for (const auto &m : c.mutants) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string bad = RunMutant(path, m.second);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s > slowest) slowest = s, slowest_name = m.first;
    EXPECT_EQ(bad, "") << m.first;
  }
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_LT(slowest, kMutantSeconds) << slowest_name;
  EXPECT_EQ(Listing(dir), (std::set<std::string>{".", "..", "mutant.dwg"}));
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 2L * 1024 * 1024) << "kilobytes";
}

}  // namespace

TEST(DwgMutations, SampleDrawingsReadWhole) {
  for (int version : {2, 3}) {
    dwgseed::SeedMap map;
    dwgtest::Opened o;
    ASSERT_TRUE(o.Open("seed.dwg", dwgseed::SeedDrawing(version, &map)));
    ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
    EXPECT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
    for (int b = 0; b < 5; b++) EXPECT_EQ(DwgReadBlockEntities(o.reader, o.handle, b, 0), 0);
    // Every record but the TEXT of the external block is handed on.
    EXPECT_EQ(o.log.seen.size(), map.entity_starts.size() - 1);
    // The flattening draws everything up to the texts, whose font is missing.
    DwgSetEntityCallback(o.reader, DwgFlattenEntity);
    unsetenv("ACAD");
    EXPECT_EQ(DwgReadAll(o.reader, o.handle), DWG_ERR_FONT);
    int32_t segments = 0;
    for (const DwgSegmentChunk *c = o.file()->segment_chunks; c; c = c->next) segments += c->used;
    EXPECT_GT(segments, 50);
  }
}

TEST(DwgMutations, Ac1009MutantsEndInListedCodes) { RunCorpus(3); }

// The sample drawing's texts stroked from mutants of its font: a first
// number above 0, above 0, a subshape that calls itself, definitions longer
// than the file, and flips and cuts in the index and the definitions.
TEST(DwgMutations, FontMutantsEndInListedCodes) {
  const Bytes font = dwgseed::SeedFont();
  const int32_t n = font[28] | (font[29] << 8);
  std::vector<std::pair<std::string, Bytes>> mutants = {{"seed", font}};
  auto mutate = [&](const std::string &name, std::function<void(Bytes &)> change) {
    Bytes m = font;
    change(m);
    mutants.emplace_back(name, m);
  };
  mutate("first 1", [](Bytes &m) { m[24] = 1; });
  mutate("first 128", [](Bytes &m) { m[24] = 128; });
  mutate("last 0x7FFF", [](Bytes &m) { m[26] = 0xFF, m[27] = 0x7F; });
  mutate("above 0", [](Bytes &m) {
    const int32_t info = 30 + 4 * (m[28] | (m[29] << 8));
    m[(size_t)info + 5] = 0;
  });
  mutate("code 7 loop", [](Bytes &m) {
    for (size_t i = 0; i + 1 < m.size(); i++)
      if (m[i] == 7 && m[i + 1] == 'A') m[i + 1] = 'b';
  });
  for (int32_t k = 0; k < n; k++) {
    const size_t entry = 30 + 4 * (size_t)k;
    mutate("length past the file " + std::to_string(k), [&](Bytes &m) { m[entry + 2] = 0xFF, m[entry + 3] = 0xFF; });
    mutate("length 0 " + std::to_string(k), [&](Bytes &m) { m[entry + 2] = 0, m[entry + 3] = 0; });
    mutate("number 0xFFFF " + std::to_string(k), [&](Bytes &m) { m[entry] = 0xFF, m[entry + 1] = 0xFF; });
    for (int bit = 0; bit < 32; bit++)
      mutate("flip " + std::to_string(k) + "." + std::to_string(bit),
             [&](Bytes &m) { m[entry + (size_t)bit / 8] ^= (uint8_t)(1u << (bit % 8)); });
  }
  for (size_t cut = 0; cut < font.size(); cut += 3) mutants.emplace_back("cut " + std::to_string(cut), Bytes(font.begin(), font.begin() + (long)cut));
  for (size_t at = 30 + 4 * (size_t)n; at < font.size(); at++)
    for (int bit : {0, 3, 7})
      mutate("definition flip " + std::to_string(at) + "." + std::to_string(bit),
             [&](Bytes &m) { m[at] ^= (uint8_t)(1u << bit); });
  const std::string dir = dwgtest::TmpPath("font_mutants");
  ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  setenv("ACAD", dir.c_str(), 1);
  const Bytes drawing = dwgseed::SeedDrawing(3);
  double slowest = 0.0;
  std::string slowest_name;
  for (const auto &m : mutants) {
    ASSERT_TRUE(dwgtw::WriteFile(dir + "/dwg_seed_font.shx", m.second));
    DwgFlushFontCache();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(RunMutant(dir + "/mutant.dwg", drawing), "") << m.first;
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (sec > slowest) slowest = sec, slowest_name = m.first;
  }
  DwgFlushFontCache();
  unsetenv("ACAD");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_LT(slowest, kMutantSeconds) << slowest_name;
  EXPECT_EQ(Listing(dir), (std::set<std::string>{".", "..", "mutant.dwg", "dwg_seed_font.shx"}));
}

TEST(DwgMutations, SampleDrawingStrokesItsTextsWithTheSampleFont) {
  const std::string dir = dwgtest::TmpPath("seed_font");
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  ASSERT_TRUE(dwgtw::WriteFile(dir + "/dwg_seed_font.shx", dwgseed::SeedFont()));
  setenv("ACAD", dir.c_str(), 1);
  DwgFlushFontCache();
  dwgtest::Opened o;
  ASSERT_TRUE(o.Open("seed_text.dwg", dwgseed::SeedDrawing(3)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  DwgSetEntityCallback(o.reader, DwgFlattenEntity);
  EXPECT_EQ(DwgReadAll(o.reader, o.handle), 0);
  unsetenv("ACAD");
  DwgFlushFontCache();
}

TEST(DwgMutations, Ac1006MutantsEndInListedCodes) { RunCorpus(2); }

// The sample drawings are the fuzzing seeds; they stay as the writer makes
// them (ZT_UPDATE_GOLDEN=1 writes them anew).
TEST(DwgMutations, SampleDrawingsMatchTheirCheckedInCopies) {
  const struct {
    int version;
    const char *name;
  } seeds[] = {{3, "dwg_seed_r12.dwg"}, {2, "dwg_seed_r10.dwg"}};
  for (const auto &s : seeds) {
    const Bytes made = dwgseed::SeedDrawing(s.version);
    const std::string path = std::string(ZT_TEST_DATA_DIR) + "/" + s.name;
    if (getenv("ZT_UPDATE_GOLDEN")) {
      ASSERT_TRUE(dwgtw::WriteFile(path, made));
    }
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    Bytes have(made.size() + 16);
    have.resize(fread(have.data(), 1, have.size(), f));
    fclose(f);
    EXPECT_EQ(have, made) << s.name;
  }
  const Bytes font = dwgseed::SeedFont();
  const std::string path = std::string(ZT_TEST_DATA_DIR) + "/dwg_seed_font.shx";
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_TRUE(dwgtw::WriteFile(path, font));
  }
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  Bytes have(font.size() + 16);
  have.resize(fread(have.data(), 1, have.size(), f));
  fclose(f);
  EXPECT_EQ(have, font);
}
