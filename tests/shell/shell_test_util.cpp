// Shared set-up of the shell tests (see shell_test_util.h).
#include "shell_test_util.h"

#include <stdio.h>
#include <stdlib.h>

#include "app_internal.h"
#include "display/display_layer.h"
#include "shell/command.h"

// Brings the application up in a fresh folder for a test and takes it down again. AppTest::SetUp
// starts the platform, writes the settings file and then calls StartApp, since start-up reads that
// file. StopApp asks the main window to close and runs the main loop to its end, and TearDown
// stops the platform last. The running_ flag links these steps, so an application that a test has
// already run to its end is not closed twice.
std::string TestFolder() {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(t->test_suite_name()) + "_" + t->name();
  // Parameterised tests have slashes in their names, which would otherwise make nested folders.
  for (char &c : name)
    if (c == '/') c = '_';
  const std::string dir = std::string(ZT_TEST_TMP_DIR) + "/shell_" + name;
  const std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot make " << dir;
  return dir;
}

bool WriteFile(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail to reach the disk here.
  return fclose(f) == 0 && ok;
}

std::string ReadFile(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

void PlatformOnlyTest::SetUp() { ASSERT_GE(PlatformStartHeadless(), 0); }
void PlatformOnlyTest::TearDown() { PlatformStop(); }

void AppTest::SetUp() {
  ASSERT_GE(PlatformStartHeadless(), 0);
  folder_ = TestFolder();
  programPath_ = folder_ + "/zt_main";
  const std::string ini = IniText();
  if (!ini.empty()) {
    ASSERT_TRUE(WriteFile(folder_ + "/Zento.ini", ini));
  }
  StartApp();
}

void AppTest::StartApp() {
  // This points into programPath_, so that string must not change until TearDown clears the
  // pointer.
  g_ProgramPathOverride = programPath_.c_str();
  // On a restart the layer is already listed; adding it again is refused, and the result is
  // ignored.
  AddApplicationLayer(&g_DisplayLayer);  // as zt_main does
  ASSERT_EQ(InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT), 1);
  running_ = true;
  PrintCommandPrompt();
}

void AppTest::StopApp() {
  if (!running_) return;
  // The tests close without the question about saving a changed model.
  g_ModelChanged = 0;
  if (g_MainWindow && IsWindow(g_MainWindow)) PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
  RunScript("");
}

void AppTest::TearDown() {
  StopApp();
  g_ProgramPathOverride = NULL;
  PlatformStop();
}

int AppTest::RunScript(const char *script) {
  if (script && *script) {
    EXPECT_EQ(PlatformSetScript(script), 0);
  }
  const int code = RunMainLoop();
  running_ = false;
  return code;
}

void AppTest::Pump() {
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Puts the quit message back so that a later RunMainLoop still ends.
      PostQuitMessage((int)m.wParam);
      return;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void AppTest::Type(const char *text) {
  // Unsigned bytes keep high characters in range: 0xE9 is sent as 233, not as a sign-extended
  // value.
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p)
    SendMessageA(g_CommandWindow, WM_CHAR, *p, 1);
}

void AppTest::Key(WPARAM vk) { SendMessageA(g_CommandWindow, WM_KEYDOWN, vk, 1); }

std::string AppTest::Line(int i) {
  if (!g_Console || i < 0 || i > g_Console->lineCount) return "<no line>";
  return std::string(g_Console->lines[i]->text, (size_t)g_Console->lines[i]->length);
}

std::vector<std::string> AppTest::Lines() {
  std::vector<std::string> v;
  for (int i = 0; g_Console && i <= g_Console->lineCount; ++i) v.push_back(Line(i));
  return v;
}

std::string AppTest::Queue() { return g_CommandQueue ? std::string(g_CommandQueue) : ""; }
