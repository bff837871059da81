// The number, integer and text prompts over scripted input, their cancels
// (Escape, a queued "!", WM_QUIT), and the interrupt checks.
#include <gtest/gtest.h>

#include "pl_internal.h"
#include "shell_test_util.h"

class PromptTest : public AppTest {
 protected:
  void Script(const char *s) { ASSERT_EQ(PlatformSetScript(s), 0); }
};

TEST_F(PromptTest, NumberWithADefault) {
  double v = 5;
  Script("enter\n");
  EXPECT_EQ(GetNumber("Radius", 1, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(Line(0), "Command: ");  // the prompt finished the command line
  EXPECT_EQ(Line(1), "Radius <5>: ");
  Script("type abc\nenter\n");
  EXPECT_EQ(GetNumber("Radius", 1, &v), -1);
  EXPECT_EQ(v, 5);
  Script("type 2.5\nenter\n");
  EXPECT_EQ(GetNumber(nullptr, 0, &v), 0);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(Line(g_Console->lineCount - 1), "Choose a Number: 2.5");
  // Without a default the Enter token does not count as a number.
  Script("enter\n");
  EXPECT_EQ(GetNumber("Radius", 0, &v), -1);
}

TEST_F(PromptTest, IntegerAndTheLongPromptIsCut) {
  int32_t n = 3;
  Script("type 12\nenter\n");
  EXPECT_EQ(GetInteger("Count", 1, &n), 0);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(Line(1), "Count <3>: 12");
  const std::string longPrompt(400, 'p');
  Script("enter\n");
  EXPECT_EQ(GetInteger(longPrompt.c_str(), 1, &n), 0);
  EXPECT_LE(g_Console->promptLength, NUMBER_PROMPT_SIZE - 1);
}

TEST_F(PromptTest, StringKeepsFifteenCharactersOfAFortyCharacterToken) {
  char text[16] = "old";
  const std::string token(40, 'k');
  Script(("type " + token + "\nenter\n").c_str());
  EXPECT_EQ(GetString("Name", 1, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), std::string(15, 'k'));
  EXPECT_EQ(Line(1), "Name <old>: " + token);
  Script("enter\n");
  EXPECT_EQ(GetString(nullptr, 1, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), std::string(15, 'k'));
  Script("enter\n");
  EXPECT_EQ(GetString(nullptr, 0, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(PromptTest, EscapeAQueuedCancelAndQuitEachCancel) {
  double v = 1;
  Script("key Escape\n");
  EXPECT_EQ(GetNumber("A", 1, &v), -1);
  Script("type !\nenter\n");
  EXPECT_EQ(GetNumber("A", 1, &v), -1);
  char text[8] = "";
  Script("key Escape\n");
  EXPECT_EQ(GetString("B", 0, text, sizeof text), -1);
  EXPECT_EQ(g_WaitingForInput, 0);
  // WM_QUIT ends the wait and stays queued for the outer loop.
  PostQuitMessage(7);
  EXPECT_EQ(GetNumber("A", 1, &v), -1);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

namespace {
int g_askResult = 99;
int32_t AskHandler() {
  double v = 1;
  g_askResult = GetNumber("Size", 1, &v);
  return g_askResult == 0;
}
}  // namespace

TEST_F(PromptTest, ClosingWhileAPromptWaitsCancelsItAndShutsDown) {
  AddCommand("Ask", AskHandler);
  g_askResult = 99;
  EXPECT_EQ(RunScript("type Ask\nenter\nquit\n"), 0);
  EXPECT_EQ(g_askResult, -1);
  EXPECT_EQ(g_Console, nullptr);  // shut down
}

TEST_F(PromptTest, AClickWhileANumberPromptWaitsIsIgnored) {
  double v = 1;
  Script("click main 300 300\ntype 4\nenter\n");
  EXPECT_EQ(GetNumber("A", 1, &v), 0);
  EXPECT_EQ(v, 4);
}

// Input that was already waiting when the prompt started answers it: a
// token typed ahead into the queue, and a key whose message an earlier
// PeekMessage had already looked at.
TEST_F(PromptTest, InputQueuedBeforeThePromptAnswersIt) {
  double v = 1;
  ASSERT_EQ(QueueCommandText("4 "), 1);
  EXPECT_EQ(GetNumber("A", 1, &v), 0);
  EXPECT_EQ(v, 4);
  pl_key_event(VK_ESCAPE, 1, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(GetNumber("A", 1, &v), -1);
  EXPECT_EQ(v, 4);
}

static POINT ScreenPoint(int x, int y) {
  POINT p = {x, y};
  ClientToScreen(g_MainWindow, &p);
  return p;
}

TEST_F(PromptTest, MouseInterruptRepostsTheMoveAndDropsShift) {
  Pump();
  EXPECT_EQ(MouseInterrupt(), 0);
  pl_key_event(VK_SHIFT, 1, 0, 0);
  pl_input_mouse(WM_MOUSEMOVE, ScreenPoint(200, 200));
  EXPECT_EQ(MouseInterrupt(), 1);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_MOUSEMOVE);
  EXPECT_FALSE(PeekMessageA(&m, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  // Shift and Ctrl alone do not interrupt; another key is posted again.
  pl_key_event(VK_CONTROL, 1, 0, 0);
  EXPECT_EQ(MouseInterrupt(), 0);
  pl_key_event('A', 1, 'a', 0);
  EXPECT_EQ(MouseInterrupt(), 1);
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, (WPARAM)'A');
}

TEST_F(PromptTest, ViewportInterruptWantsAnInterruptKey) {
  Pump();
  pl_key_event('A', 1, 'a', 0);
  EXPECT_EQ(ViewportInterrupt(), 0);  // not an interrupt key: dropped
  pl_key_event(VK_NEXT, 1, 0, 0);
  EXPECT_EQ(ViewportInterrupt(), 1);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, (WPARAM)VK_NEXT);
  pl_key_event(VK_ESCAPE, 1, 27, 0);
  EXPECT_EQ(EscapePressed(), 1);
  EXPECT_FALSE(PeekMessageA(&m, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
}

TEST_F(PromptTest, InterruptChecksKeepAQuitForTheMainLoop) {
  Pump();
  // A key up is passed over (dropped); the quit behind it must survive.
  pl_key_event('A', 0, 0, 0);
  PostQuitMessage(3);
  EXPECT_EQ(MouseInterrupt(), 1);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}
