// The settings file: typed readers, section names, and what start-up and
// closing read and write.
#include <gtest/gtest.h>

#include "display/palette.h"
#include "shell_test_util.h"

// Runs the application against settings files of known text and compares the typed readers'
// results with it, along with the globals that start-up derives from the same keys. SettingsTest
// supplies its text through IniText, which AppTest::SetUp writes before the program starts.
// StartTest has no settings file, so its cases see the defaults, and one goes on to close and
// restart. WindowSizeTest holds start-up back so that a case can choose its own text first.
class SettingsTest : public AppTest {
 protected:
  std::string IniText() override {
    return "[Colors]\nSelect=300,-5 ,7\nGrid=1 2\n[Stuff]\nOn=TRUE\nOff=n\nOdd=maybe\n"
           "Number=2.5mm\nCount=12\n[Zeta]\n[alpha]\n[Mid]\n";
  }
};

TEST_F(SettingsTest, ColoursAreClampedAndShortOnesRefused) {
  // The outputs start at -1, which no clamped channel can equal. From 300,-5 ,7 the first is cut
  // to 255, the second is raised to 0, and the blank before the comma does no harm.
  int32_t r = -1, g = -1, b = -1;
  ASSERT_EQ(IniReadColor("Colors", "Select", &r, &g, &b), 1);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 7);
  // Start-up turned the same key into the selection colour's palette index.
  EXPECT_EQ(g_SelectColorIndex, NearestPaletteIndex(255, 0, 7));
  EXPECT_EQ(g_BackgroundColorIndex, NearestPaletteIndex(160, 160, 160));
  EXPECT_NE(g_SelectPen, nullptr);
  // Grid holds two numbers where three are needed, so the 9s must survive.
  r = g = b = 9;
  EXPECT_EQ(IniReadColor("Colors", "Grid", &r, &g, &b), 0);
  EXPECT_EQ(IniReadColor("Colors", "Absent", &r, &g, &b), 0);
  EXPECT_EQ(r, 9);
}

TEST_F(SettingsTest, BooleansNumbersAndMissingKeys) {
  struct Case {
    const char *key;
    int32_t result, value;
  } cases[] = {{"On", 1, 1}, {"Off", 1, 0}, {"Odd", 0, 5}, {"Absent", 0, 5}};
  for (const Case &c : cases) {
    // 5 is neither boolean value, so it shows whether a refused read left the output alone.
    int32_t v = 5;
    EXPECT_EQ(IniReadBool("Stuff", c.key, &v), c.result) << c.key;
    EXPECT_EQ(v, c.value) << c.key;
  }
  double d = 0;
  EXPECT_EQ(IniReadDouble("Stuff", "Number", &d), 1);
  EXPECT_EQ(d, 2.5);
  int32_t n = 0;
  EXPECT_EQ(IniReadInt("stuff", "COUNT", &n), 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(IniReadInt("Stuff", "Odd", &n), 0);
  EXPECT_EQ(n, 12);
}

TEST_F(SettingsTest, SectionNamesComeInFileOrder) {
  char **names;
  int32_t count;
  ASSERT_EQ(IniSectionNames(&names, &count), 1);
  std::vector<std::string> got(names, names + count);
  EXPECT_EQ(got, (std::vector<std::string>{"Colors", "Stuff", "Zeta", "alpha", "Mid"}));
  FreeIniSectionNames(&names, count);
  EXPECT_EQ(names, nullptr);
}

TEST_F(SettingsTest, SectionNamesPastTheFirstBufferAreNeverCut) {
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; i < 400; ++i) {
    // The names are 50 to 52 characters long, so the 400 together come to over 20000.
    std::string name = "Section_" + std::to_string(i) + "_" + std::string(40, 'a' + i % 26);
    want.push_back(name);
    text += "[" + name + "]\nk=v\n";
  }
  ASSERT_TRUE(WriteFile(g_IniPath, text));
  char **names;
  int32_t count;
  ASSERT_EQ(IniSectionNames(&names, &count), 1);
  EXPECT_EQ(std::vector<std::string>(names, names + count), want);
  FreeIniSectionNames(&names, count);
}

using StartTest = AppTest;

TEST_F(StartTest, WithoutASettingsFileTheProgramStartsMaximisedWithFourCommandLines) {
  EXPECT_TRUE(IsZoomed(g_MainWindow));
  EXPECT_EQ(g_Console->command.rows, 4);
  EXPECT_EQ(CommandWindowHeight(), 4 * g_Console->command.lineHeight + 8);
  EXPECT_EQ(g_SelectRectMode, 2);
  EXPECT_EQ(g_ConsoleOnTop, 1);
  EXPECT_STREQ(g_ModelName, "Untitled.3dm");
  char **names;
  int32_t count;
  // Nothing sets names before the call, so a failing call must itself store the null.
  EXPECT_EQ(IniSectionNames(&names, &count), 0);
  EXPECT_EQ(names, nullptr);
}

TEST_F(StartTest, WhatClosingWritesTheNextStartReadsBack) {
  // Start-up without a file leaves the window maximised; restoring it first lets the move set its
  // ordinary size.
  ShowWindow(g_MainWindow, SW_RESTORE);
  MoveWindow(g_MainWindow, 30, 40, 600, 450, TRUE);
  StopApp();
  const std::string ini = ReadFile(folder_ + "/Zento.ini");
  // The stored numbers are edges, not a width and height: 30 + 600 gives 630 and 40 + 450 gives
  // 490.
  EXPECT_NE(ini.find("WindowSize=30,40,630,490"), std::string::npos) << ini;
  EXPECT_NE(ini.find("WindowMaximized=n"), std::string::npos) << ini;
  StartApp();
  EXPECT_FALSE(IsZoomed(g_MainWindow));
  RECT r;
  GetWindowRect(g_MainWindow, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 630);
  EXPECT_EQ(r.bottom, 490);
}

class WindowSizeTest : public AppTest {
 protected:
  std::string IniText() override { return ini_; }
  void SetUp() override {}  // each case starts by itself
  void Start(const std::string &ini) {
    // Must come before AppTest::SetUp, which asks IniText for the text while it runs.
    ini_ = ini;
    AppTest::SetUp();
  }
  std::string ini_;
};

TEST_F(WindowSizeTest, AStoredSizeOffTheScreenIsIgnored) {
  Start("[Stuff]\nWindowSize=10,10,5000,700\nWindowMaximized=n\n");
  RECT r;
  GetWindowRect(g_MainWindow, &r);
  EXPECT_FALSE(r.left == 10 && r.right == 5000);
  EXPECT_LT(r.right, 5000);
}

TEST_F(WindowSizeTest, AStoredSizeOnTheScreenIsUsed) {
  Start("[Stuff]\nWindowSize=10,10,800,600\nWindowMaximized=n\nConsoleHeight=6\nSelectRect=crossing\n");
  RECT r;
  GetWindowRect(g_MainWindow, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
  EXPECT_EQ(g_Console->command.rows, 6);
  EXPECT_EQ(g_SelectRectMode, 1);
}
