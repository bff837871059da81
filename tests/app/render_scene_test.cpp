// The scene file and texture the renderer's end-to-end runs open: made
// here from the fixtures, saved, and compared byte for byte with the
// copies in tests/data (ZT_UPDATE_GOLDEN=1 writes them), the save time
// and the writer's build date masked.
#include "command_fixture.h"
#include "display/model_file.h"
#include "render_fixtures.h"

using namespace render_fixtures;

namespace {

// The file with its save time and the file writer's build date blanked
// out (the notes chunk's "Last modified:" and "Preprocessor:" lines; the
// date is the day the library was compiled, not a property of the scene).
std::string WithoutSaveTime(std::string bytes) {
  for (const char *key : {"Last modified: ", "Preprocessor:  "}) {
    const size_t at = bytes.find(key);
    const size_t end = at == std::string::npos ? at : bytes.find('\n', at);
    if (end != std::string::npos) std::fill(bytes.begin() + (long)at, bytes.begin() + (long)end, '#');
  }
  return bytes;
}

}  // namespace

class RenderSceneFileTest : public CommandTest {};

TEST_F(RenderSceneFileTest, TheEndToEndSceneIsTheFixturesScene) {
  for (ObjectHeader *h : SceneObjects()) {
    ASSERT_NE(h, nullptr);
    InCommand([h] { CreateHeader(h); });
  }
  const std::string tmp = std::string(ZT_TEST_TMP_DIR) + "/render_scene.3dm";
  const std::string bmp = std::string(ZT_TEST_TMP_DIR) + "/" + kSceneTexture;
  ASSERT_EQ(SaveScene(tmp.c_str(), 0), 1);
  DIBHeader *checker = CheckerDIB();
  ASSERT_EQ(WriteBMPFile(checker, bmp.c_str()), 1);
  free(checker);
  const std::string data = std::string(ZT_TEST_DATA_DIR) + "/";
  if (getenv("ZT_UPDATE_GOLDEN")) {
    std::ofstream(data + "render_scene.3dm", std::ios::binary) << FileBytes(tmp);
    std::ofstream(data + kSceneTexture, std::ios::binary) << FileBytes(bmp);
  }
  EXPECT_EQ(WithoutSaveTime(FileBytes(tmp)), WithoutSaveTime(FileBytes(data + "render_scene.3dm")));
  EXPECT_EQ(FileBytes(bmp), FileBytes(data + kSceneTexture));
}
