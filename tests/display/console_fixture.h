// console_fixture.h: the headless platform with the shell's console made on
// a plain top-level window, so that tests can read what the display layer
// prints.
#ifndef ZT_TESTS_DISPLAY_CONSOLE_FIXTURE_H
#define ZT_TESTS_DISPLAY_CONSOLE_FIXTURE_H

#include <string>

#include "platform_fixture.h"
#include "shell/console.h"

class ConsoleOutputTest : public DisplayPlatformTest {
 protected:
  void SetUp() override {
    DisplayPlatformTest::SetUp();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = PlatformInstance();
    wc.lpszClassName = "DisplayTestMain";
    ASSERT_TRUE(RegisterClassA(&wc));
    ASSERT_TRUE(RegisterConsoleClasses(PlatformInstance()));
    main_ = CreateWindowExA(0, "DisplayTestMain", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                            NULL, NULL, PlatformInstance(), NULL);
    ASSERT_TRUE(main_);
    g_Console = CreateConsole(main_, PlatformInstance());
    ASSERT_TRUE(g_Console);
    mark_ = All().size();
  }
  void TearDown() override {
    FreeConsole(&g_Console);
    DestroyWindow(main_);
    UnregisterConsoleClasses(PlatformInstance());
    UnregisterClassA("DisplayTestMain", PlatformInstance());
    DisplayPlatformTest::TearDown();
  }
  // What the console shows since the last call (lines joined with '\n').
  std::string Printed() {
    const std::string all = All();
    const std::string since = all.size() >= mark_ ? all.substr(mark_) : all;
    mark_ = all.size();
    return since;
  }

 private:
  static std::string All() {
    std::string s;
    for (int i = 0; i <= g_Console->lineCount; i++) {
      if (i) s += '\n';
      s.append(g_Console->lines[i]->text, (size_t)g_Console->lines[i]->length);
    }
    return s;
  }
  HWND main_ = NULL;
  size_t mark_ = 0;
};

#endif
