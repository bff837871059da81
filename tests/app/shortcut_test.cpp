// Shortcut keys in zt_main: the sixty keys and their names, the lookup the
// main window's key handler asks first, the [Shortcuts] settings read at
// start and written at shutdown, and the "Customize Shortcut Keys" dialog
// driven through its grid by clicks and keys.
#include <string.h>

#include <string>

#include "display/cplane_commands.h"
#include "display/viewport.h"
#include "pl_internal.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/shortcuts.h"
#include "viewport_fixture.h"

namespace {

class ShortcutTest : public ViewportTest {
 protected:
  std::string IniText() override { return ini_; }
  static void Bind(int index, const char *text) {
    free(g_Shortcuts[index]);
    g_Shortcuts[index] = text ? strdup(text) : nullptr;
  }
  static void KeyState(int vk, int down) {
    pl_key_event(vk, down, 0, 0);
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // A key at the main window with the modifiers held; 1 when it was taken.
  static LRESULT MainKey(UINT vk, bool ctrl = false, bool shift = false) {
    if (ctrl) KeyState(VK_CONTROL, 1);
    if (shift) KeyState(VK_SHIFT, 1);
    g_CommandQueue[0] = 0;
    SendMessageA(g_MainWindow, WM_KEYDOWN, vk, 0);
    if (shift) KeyState(VK_SHIFT, 0);
    if (ctrl) KeyState(VK_CONTROL, 0);
    return g_CommandQueue[0] != 0;
  }
  // A click on row r of the dialog's grid (headless metrics: the grid's
  // first row at client y 11, rows of 19 pixels).
  static std::string Row(int r) {
    return "click Customize Shortcut Keys 150 " + std::to_string(11 + 19 * r + 9) + "\n";
  }
  static constexpr const char *kOk = "click Customize Shortcut Keys 56 391\n";
  int32_t RunDialog(const std::string &script) {
    EXPECT_EQ(PlatformSetScript(script.c_str()), 0);
    return ShortcutsCommand();
  }
  std::string ini_;
};

TEST_F(ShortcutTest, KeysMapToTheirIndexesAndNamesAndShiftIsNotLookedAt) {
  struct Case {
    int32_t ctrl;
    uint32_t vk;
    int index;
    const char *name;
  } cases[] = {{0, VK_F1, 0, "F1"},        {0, VK_F5, 4, "F5"},        {0, VK_F12, 11, "F12"},
               {1, VK_F1, 12, "ctrl+F1"},  {1, VK_F5, 16, "ctrl+F5"},  {1, VK_F12, 23, "ctrl+F12"},
               {1, 'A', 24, "ctrl+A"},     {1, 'Z', 49, "ctrl+Z"},     {1, '1', 50, "ctrl+1"},
               {1, '9', 58, "ctrl+9"},     {1, '0', 59, "ctrl+0"}};
  for (const Case &c : cases) {
    const std::string text = "bound" + std::to_string(c.index);
    Bind(c.index, text.c_str());
    char name[SHORTCUT_NAME_SIZE];
    ShortcutKeyName(c.index, name, sizeof name);
    EXPECT_STREQ(name, c.name);
    ASSERT_NE(LookupShortcut(c.ctrl, c.vk), nullptr) << c.name;
    EXPECT_EQ(std::string(LookupShortcut(c.ctrl, c.vk)), text);
  }
  char name[SHORTCUT_NAME_SIZE] = "x";
  ShortcutKeyName(60, name, sizeof name);
  EXPECT_STREQ(name, "");
  ShortcutKeyName(-1, name, sizeof name);
  EXPECT_STREQ(name, "");
  // Plain letters and digits are never shortcuts; other keys neither.
  EXPECT_EQ(LookupShortcut(0, 'A'), nullptr);
  EXPECT_EQ(LookupShortcut(0, '1'), nullptr);
  EXPECT_EQ(LookupShortcut(0, '0'), nullptr);
  EXPECT_EQ(LookupShortcut(1, VK_PRIOR), nullptr);
  // Through the main window: Shift+F5 is F5, and the text is queued and
  // echoed like typed input.
  EXPECT_TRUE(MainKey(VK_F5, false, true));
  EXPECT_EQ(std::string(g_CommandQueue), " bound4");
  EXPECT_TRUE(Shows("bound4"));
  EXPECT_TRUE(MainKey(VK_F5, true));
  EXPECT_EQ(std::string(g_CommandQueue), " bound16");
  EXPECT_FALSE(MainKey('A'));
  g_CommandQueue[0] = 0;
}

TEST_F(ShortcutTest, ABindingWithBlanksQueuesACommandAndItsAnswer) {
  Viewport *vp = g_ActiveViewport;
  ASSERT_NE(vp, nullptr);
  Bind(6, "GridSize 5");
  ASSERT_TRUE(MainKey(VK_F7));
  while (g_CommandQueue[0]) ExecutePendingCommand();
  EXPECT_DOUBLE_EQ(vp->gridSpacing, 5.0);
}

class ShortcutSettingsTest : public ShortcutTest {
 protected:
  void SetUp() override {
    ini_ = "[Shortcuts]\nF6=\nF7=ZoomIn\nctrl+Q=" + std::string(600, 'q') + "\nF9=_X_\n";
    ShortcutTest::SetUp();
  }
};

TEST_F(ShortcutSettingsTest, AnEmptyValueIsAnEnterBindingAndLongValuesAreCut) {
  ASSERT_NE(g_Shortcuts[5], nullptr);
  EXPECT_STREQ(g_Shortcuts[5], "");
  EXPECT_STREQ(g_Shortcuts[6], "ZoomIn");
  ASSERT_NE(g_Shortcuts[24 + 'Q' - 'A'], nullptr);
  EXPECT_EQ(strlen(g_Shortcuts[24 + 'Q' - 'A']), 498u);
  EXPECT_EQ(g_Shortcuts[8], nullptr) << "the default text in any case marks a missing key";
  EXPECT_EQ(g_Shortcuts[0], nullptr);
  // The empty binding queues the Enter token, which repeats the last
  // command.
  RunCommand(FindCommand("ZoomIn"));
  const double lens = g_ActiveViewport->lens, distance = g_ActiveViewport->distance;
  ASSERT_TRUE(MainKey(VK_F6));
  EXPECT_EQ(g_CommandQueue[1], ENTER_TOKEN_CHAR);
  ExecutePendingCommand();
  EXPECT_TRUE(g_ActiveViewport->lens < lens || g_ActiveViewport->distance < distance);
}

TEST_F(ShortcutSettingsTest, WhatOkStoresTheNextStartReadsAndAnEmptiedKeyStaysGone) {
  // F7 (row 6) emptied, F1 (row 0) bound; Up on row 0 keeps editing it.
  const std::string script = Row(6) + "key BackSpace\nkey Enter\n" + Row(0) + "key Up\ntype Top\nkey Enter\n" + kOk;
  EXPECT_EQ(RunDialog(script), 1);
  EXPECT_EQ(g_Shortcuts[6], nullptr);
  EXPECT_EQ(g_Shortcuts[5], nullptr) << "an empty binding is freed at OK";
  EXPECT_STREQ(g_Shortcuts[0], "Top");
  // The emptied key goes on to the view keys' handling (F7 is none).
  EXPECT_FALSE(MainKey(VK_F7));
  StopApp();
  const std::string ini = ReadFile(folder_ + "/Zento.ini");
  EXPECT_EQ(ini.find("F7="), std::string::npos) << ini;
  EXPECT_EQ(ini.find("F6="), std::string::npos) << ini;
  EXPECT_NE(ini.find("F1=Top"), std::string::npos) << ini;
  StartApp();
  EXPECT_STREQ(g_Shortcuts[0], "Top");
  EXPECT_EQ(g_Shortcuts[6], nullptr);
  EXPECT_EQ(strlen(g_Shortcuts[24 + 'Q' - 'A']), 498u);
}

TEST_F(ShortcutTest, EscapeInTheGridOrTheEditorCancelsEveryEdit) {
  Bind(1, "Front");
  const std::string inEditor = Row(1) + "type Top\nkey Enter\n" + Row(2) + "type x\nkey Escape\n";
  EXPECT_EQ(RunDialog(inEditor), 0);
  EXPECT_STREQ(g_Shortcuts[1], "Front");
  EXPECT_EQ(g_Shortcuts[2], nullptr);
  const std::string inGrid = Row(1) + "type Top\nkey Enter\nkey Escape\n";
  EXPECT_EQ(RunDialog(inGrid), 0);
  EXPECT_STREQ(g_Shortcuts[1], "Front");
  for (int i = 0; i < SHORTCUT_KEY_COUNT; i++) EXPECT_EQ(g_ShortcutEdits[i], nullptr);
}

TEST_F(ShortcutTest, DownOnTheLastRowKeepsEditingItAndDownMovesTheEditorOtherwise) {
  // End makes row 59 current, Enter edits it, Down keeps it; Home scrolls
  // back, and from row 3 Down carries the editor to row 4 with its text
  // stored.
  const std::string script = "key End\nkey Enter\nkey Down\ntype Top\nkey Enter\nkey Home\n" + Row(3) +
                             "type Front\nkey Down\ntype Back\nkey Enter\n" + kOk;
  EXPECT_EQ(RunDialog(script), 1);
  EXPECT_STREQ(g_Shortcuts[59], "Top");
  EXPECT_STREQ(g_Shortcuts[3], "Front");
  EXPECT_STREQ(g_Shortcuts[4], "Back");
}

TEST_F(ShortcutTest, TheEditorTakesAtMostTheTypedLimit) {
  const std::string script = Row(0) + "type " + std::string(300, 'z') + "\nkey Enter\n" + kOk;
  EXPECT_EQ(RunDialog(script), 1);
  ASSERT_NE(g_Shortcuts[0], nullptr);
  EXPECT_EQ(strlen(g_Shortcuts[0]), (size_t)UG_EDIT_TYPED_MAX);
}

}  // namespace
