// Shared set-up of the platform tests.
#include "pl_test_util.h"

#include <stdlib.h>
#include <unistd.h>

// Backs the platform tests with one process-wide list of received messages. SetUp empties it,
// starts the headless layer and registers a window class whose procedure appends to the list
// before default handling, so windows from make_window log whatever reaches them, sent directly or
// dispatched by pump. TearDown stops the layer before the list is cleared, so anything logged
// during the stop is dropped as well.
static std::vector<Recorded> g_rec;
std::vector<Recorded> &recorded() { return g_rec; }

int count_of(UINT msg, HWND w) {
  int n = 0;
  for (const Recorded &r : g_rec)
    if (r.msg == msg && (!w || r.hwnd == w)) ++n;
  return n;
}

static LRESULT CALLBACK RecordProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  g_rec.push_back({h, msg, wp, lp});
  return DefWindowProcA(h, msg, wp, lp);
}

void register_recording_class() {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = RecordProc;
  wc.cbWndExtra = 4;
  wc.hInstance = PlatformInstance();
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "PlTest";
  RegisterClassA(&wc);
}

HWND make_window(const char *title, DWORD style, int x, int y, int w, int h, HWND parent) {
  return CreateWindowExA(0, "PlTest", title, style, x, y, w, h, parent, NULL, PlatformInstance(), NULL);
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // PeekMessageA has already taken WM_QUIT off the queue, so it is posted again with its exit
      // code for an outer loop. Without the break this loop would fetch it again.
      PostQuitMessage((int)m.wParam);
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::string tmp_path(const std::string &name) {
  std::string dir = std::string(ZT_TEST_TMP_DIR) + "/platform";
  if (system(("mkdir -p '" + dir + "'").c_str()) != 0) return dir + "/" + name;
  return dir + "/" + name;
}

bool run(const std::string &cmd) { return system(cmd.c_str()) == 0; }

bool have_program(const char *name) {
  return run(std::string("command -v ") + name + " >/dev/null 2>&1");
}

void PlatformTest::SetUp() {
  g_rec.clear();
  ASSERT_EQ(PlatformStartHeadless(), PL_BACKEND_HEADLESS);
  register_recording_class();
}

void PlatformTest::TearDown() {
  PlatformStop();
  g_rec.clear();
}
