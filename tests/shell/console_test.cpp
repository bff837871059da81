// The console: typing at the prompt, Enter, paste, the line limit, the
// protected prompt, older lines, output and the history window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_test_util.h"

using ConsoleTest = AppTest;

TEST_F(ConsoleTest, TypingAWordAndSpaceEntersIt) {
  Type("Line ");
  EXPECT_EQ(Queue(), " Line");
  EXPECT_EQ(Line(0), "Command: Line");
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(g_Console->caretLine, 1);
}

TEST_F(ConsoleTest, EnterOnAnEmptyLineQueuesTheEnterToken) {
  Type("\r");
  EXPECT_EQ(Queue(), std::string(" ") + ENTER_TOKEN_CHAR);
}

TEST_F(ConsoleTest, PasteEntersCompleteLinesAndKeepsThePartialOne) {
  ASSERT_EQ(CopyTextToClipboard("Line\r\nCircle\nArc"), 1);
  SendMessageA(g_CommandWindow, WM_PASTE, 0, 0);
  EXPECT_EQ(Queue(), " Line Circle");
  EXPECT_EQ(Line(0), "Command: Line");
  EXPECT_EQ(Line(1), "Circle");
  EXPECT_EQ(Line(2), "Arc");
  EXPECT_EQ(g_Console->lineCount, 2);
  // A paste inside the typed text goes in at the caret.
  Key(VK_LEFT);
  ASSERT_EQ(CopyTextToClipboard("m"), 1);
  SendMessageA(g_CommandWindow, WM_PASTE, 0, 0);
  EXPECT_EQ(Line(2), "Armc");
}

TEST_F(ConsoleTest, AfterFourHundredNinetyEightLinesTheOldestGo) {
  for (int i = 0; i < 600; ++i) ConsolePrint("line %d\n", i);
  EXPECT_EQ(g_Console->lineCount, CONSOLE_MAX_FINISHED);
  EXPECT_EQ(Line(0), "line 102");
  EXPECT_EQ(Line(CONSOLE_MAX_FINISHED - 1), "line 599");
  EXPECT_EQ(Line(CONSOLE_MAX_FINISHED), "");
  // Every slot still holds its own line record.
  for (int i = 0; i < CONSOLE_LINE_SLOTS; ++i)
    for (int k = i + 1; k < CONSOLE_LINE_SLOTS; ++k) ASSERT_NE(g_Console->lines[i], g_Console->lines[k]);
}

TEST_F(ConsoleTest, ThePromptCannotBeEditedAway) {
  Type("\b");
  EXPECT_EQ(Line(0), "Command: ");
  Type("ab");
  Key(VK_HOME);
  EXPECT_EQ(g_Console->caretColumn, 9);
  Type("\b");
  EXPECT_EQ(Line(0), "Command: ab");
  Key(VK_LEFT);
  EXPECT_EQ(g_Console->caretColumn, 9);
  Key(VK_END);
  Type("\b");
  EXPECT_EQ(Line(0), "Command: a");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Line(0), "Command: ");
}

TEST_F(ConsoleTest, EnterOnAnOlderLineEntersNothing) {
  ConsolePrint("older\n");
  PrintCommandPrompt();
  Type("ab");
  Key(VK_UP);
  EXPECT_EQ(g_Console->caretLine, 0);
  Type("\r");
  EXPECT_EQ(Queue(), "");
  EXPECT_EQ(g_Console->caretLine, g_Console->lineCount);
  EXPECT_EQ(Line(g_Console->lineCount), "Command: ab");
  // A character typed on an older line goes to the input line.
  Key(VK_UP);
  Type("c");
  EXPECT_EQ(Line(g_Console->lineCount), "Command: abc");
}

TEST_F(ConsoleTest, InsertAndOverwrite) {
  Type("abc");
  Key(VK_LEFT);
  Key(VK_LEFT);
  Type("X");
  EXPECT_EQ(Line(0), "Command: aXbc");
  Key(VK_INSERT);
  EXPECT_EQ(g_Console->insertMode, 0);
  Type("Y");
  EXPECT_EQ(Line(0), "Command: aXYc");
}

TEST_F(ConsoleTest, OutputSharesTheLineAndTheNextPromptFinishesIt) {
  Type("Li");
  ConsolePrint("%s", "note");
  EXPECT_EQ(Line(0), "Command: Linote");
  PrintCommandPrompt();
  EXPECT_EQ(Line(0), "Command: Linote");
  EXPECT_EQ(Line(1), "Command: ");
  // Escape drops what was typed after the prompt.
  Type("xyz");
  Key(VK_ESCAPE);
  EXPECT_EQ(Line(1), "Command: ");
}

TEST_F(ConsoleTest, LongOutputIsCutNotOverrun) {
  const std::string big(20000, 'q');
  EXPECT_EQ(ConsolePrint("%s\n", big.c_str()), 0);
  EXPECT_EQ(Line(0).size(), (size_t)CONSOLE_LINE_CAPACITY);
  // A full line drops the rest of what is appended, line ends included,
  // until the next prompt finishes it.
  ConsolePrint("more\n");
  EXPECT_EQ(g_Console->lineCount, 0);
  PrintCommandPrompt();
  EXPECT_EQ(g_Console->lineCount, 1);
  // Outside text given as the argument is never taken as a format.
  ConsolePrint("%s\n", "100%s %n");
  EXPECT_EQ(Line(1), "Command: 100%s %n");
}

TEST_F(ConsoleTest, HistoryWindowTogglesAndCommandHistoryRunsIt) {
  HWND h = g_Console->history.window;
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(CommandHistoryCommand(), 1);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetFocus(), h);
  Key(VK_F2);
  EXPECT_FALSE(IsWindowVisible(h));
  // Its close box hides it.
  CommandHistoryCommand();
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(ConsoleTest, ASelectionIsCopiedLineByLine) {
  ConsolePrint("first line\n");
  PrintCommandPrompt();
  EditorPart *p = &g_Console->command;
  // Select from column 6 of line 0 to column 9 of line 1.
  p->selAnchorLine = 0;
  p->selAnchorColumn = 6;
  p->selEndLine = 1;
  p->selEndColumn = 9;
  SendMessageA(g_CommandWindow, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(NULL));
  const char *t = (const char *)GlobalLock(GetClipboardData(CF_TEXT));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "d: first line\r\nCommand: ");
  CloseClipboard();
}

// The pixels of a window's client area, row by row.
static std::vector<COLORREF> ClientPixels(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  std::vector<COLORREF> v;
  HDC dc = GetDC(w);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) v.push_back(GetPixel(dc, x, y));
  ReleaseDC(w, dc);
  return v;
}

// Each visible console window shows what a whole repaint of it shows, and
// a whole repaint shows the same over a colour the console never uses.
static void ExpectConsoleShowsItsState(const std::string &what) {
  for (HWND w : {g_Console->command.window, g_Console->history.window}) {
    if (!IsWindowVisible(w)) continue;
    const char *which = w == g_Console->history.window ? " (history)" : " (command)";
    const std::vector<COLORREF> shown = ClientPixels(w);
    InvalidateRect(w, NULL, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(shown, ClientPixels(w)) << what << which;
    RECT r;
    GetClientRect(w, &r);
    HDC dc = GetDC(w);
    HBRUSH under = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &r, under);
    DeleteObject(under);
    ReleaseDC(w, dc);
    InvalidateRect(w, NULL, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(shown, ClientPixels(w)) << what << which << " over magenta";
  }
}

// Messages into a console with room left: one line, part of one, several
// at once, blank ones, one wider than the window and a short one after it,
// each shown as a whole repaint shows it, with the history window closed,
// open, and scrolled to its top.
TEST_F(ConsoleTest, OutputShowsWhatAWholeRepaintShows) {
  const std::string wide(200, 'w');
  const char *messages[] = {"one line\n", "no line end", ", then one\n", "three\nlines\nat once\n", "\n\n",
                            wide.c_str(), "\n",         "short\n",     "\r\nreturns\r\n",           "last"};
  const auto all = [&](const char *where) {
    for (const char *m : messages) {
      ConsolePrint("%s", m);
      ExpectConsoleShowsItsState(std::string(where) + ": " + m);
    }
  };
  all("history closed");
  CommandHistoryCommand();
  Pump();
  ASSERT_TRUE(IsWindowVisible(g_Console->history.window));
  all("history open");
  SendMessageA(g_Console->history.window, WM_VSCROLL, SB_TOP, 0);
  Pump();
  all("history at its top");
}

// Once the console is full every finished line drops the oldest; what each
// window shows afterwards must be what a whole repaint shows: messages
// with and without line ends, typed Enter, the history window open and
// scrolled to its top, and a selection.
TEST_F(ConsoleTest, AFullConsoleShowsWhatAWholeRepaintShows) {
  const auto check = ExpectConsoleShowsItsState;
  for (int i = 0; i < 600; ++i) ConsolePrint("line %d\n", i);
  Pump();
  ConsolePrint("no line end");
  check("a message without a line end");
  ConsolePrint(", then one\n");
  check("a message ending its line");
  Type("\r");
  Pump();
  check("Enter typed");
  CommandHistoryCommand();
  Pump();
  ConsolePrint("history shown\n");
  check("the history window open");
  SendMessageA(g_Console->history.window, WM_VSCROLL, SB_TOP, 0);
  Pump();
  ConsolePrint("history at its top\n");
  check("the history window at its top");
  // Scrolled as far down as it goes, the history keeps the caret in view
  // while lines drop: its rows stay, and only the new lines are painted.
  SendMessageA(g_Console->history.window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30000), 0);
  Pump();
  ConsolePrint("history at its bottom\n");
  check("the history window at its bottom");
  ConsolePrint("two\nlines\n");
  check("two lines at the history's bottom");
  EditorPart *p = &g_Console->command;
  p->selAnchorLine = (int16_t)(g_Console->lineCount - 2);
  p->selAnchorColumn = 1;
  p->selEndLine = (int16_t)(g_Console->lineCount - 1);
  p->selEndColumn = 3;
  InvalidateRect(g_CommandWindow, NULL, TRUE);
  UpdateWindow(g_CommandWindow);
  ConsolePrint("with a selection\n");
  check("a selection");
}
