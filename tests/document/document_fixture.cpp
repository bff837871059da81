// Shared set-up of the document tests (see document_fixture.h).
#include "document_fixture.h"

#include "display/palette.h"

// Starts the application for each test and points the document's viewport hooks at the running
// fixture. The hooks are plain function pointers and cannot capture this, so they reach the
// viewports and counters through this pointer, which SetUp sets and TearDown clears.
static DocumentTest *s_Test;

void DocumentTest::SetUp() {
  // The document joins below the display layer, as zt_main adds them.
  AddApplicationLayer(&g_DocumentLayer);
  AppTest::SetUp();
  s_Test = this;
  // These records are global and would otherwise carry over from the previous test.
  g_SlotCalls.clear();
  g_SegmentFrees = 0;
  ASSERT_GE(RegisterSegmentClass(), 0);
  g_DocumentViewports.first = []() -> Viewport * { return &s_Test->viewports_[0]; };
  g_DocumentViewports.next = [](Viewport *vp) -> Viewport * {
    const long i = vp - s_Test->viewports_;
    // Stops after the third viewport; vp must be an element of viewports_, or the subtraction
    // means nothing.
    return i + 1 < 3 ? vp + 1 : nullptr;
  };
  g_DocumentViewports.is_hidden = [](Viewport *vp) -> int32_t {
    return s_Test->hidden_[vp - s_Test->viewports_];
  };
  g_DocumentViewports.redraw_all = []() { s_Test->redraws_++; };
  g_DocumentViewports.flush_all = []() { s_Test->flushes_++; };
  g_DocumentViewports.blit_all = []() { s_Test->blits_++; };
  g_DocumentViewports.palette_index = NearestPaletteIndex;
}

void DocumentTest::TearDown() {
  AppTest::TearDown();
  // Reset only after the base shutdown, so hooks called during it still find a live test.
  g_DocumentViewports = DOCUMENT_VIEWPORTS{};
  g_LastCommand = nullptr;
  s_Test = nullptr;
}

void DocumentTest::Run(const char *name, const char *script) {
  if (script) {
    ASSERT_EQ(PlatformSetScript(script), 0);
  }
  CommandRecord *r = FindCommand(name);
  ASSERT_NE(r, nullptr) << name;
  RunCommand(r);
}

ObjectHeader *DocumentTest::CreateOne(double x) {
  ObjectHeader *h = NewSegmentAt(x);
  InCommand([&] { CreateHeader(h); });
  return h;
}

std::vector<ObjectHeader *> DocumentTest::Walk(ObjectHeader *head) {
  std::vector<ObjectHeader *> v;
  for (ObjectHeader *h = head; h; h = h->next) v.push_back(h);
  return v;
}

std::vector<std::string> DocumentTest::LinesFrom(size_t from) {
  std::vector<std::string> all = Lines();
  // Starting past the end yields no lines instead of an invalid range.
  if (from >= all.size()) return {};
  return std::vector<std::string>(all.begin() + (long)from, all.end());
}

bool DocumentTest::Printed(size_t from, const std::string &text) {
  for (const std::string &l : LinesFrom(from))
    if (l.find(text) != std::string::npos) return true;
  return false;
}
