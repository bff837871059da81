// The command registry, the dispatcher, the repeat of the last command and
// the commands that feed the queue, inside the running application.
#include <gtest/gtest.h>

#include "shell_test_util.h"

namespace {
int g_lineRuns, g_deleteRuns, g_tokenRuns;
int32_t LineHandler() { return ++g_lineRuns, 1; }
int32_t OtherLine() { return 1; }
int32_t DeleteHandler() { return ++g_deleteRuns, 1; }
int32_t TokenHandler() { return ++g_tokenRuns, 1; }
}  // namespace

class QueueTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    g_lineRuns = g_deleteRuns = g_tokenRuns = 0;
  }
  // Queues the text and runs one pass of the main loop's command step.
  void RunOne(const char *text) {
    QueueCommandText(text);
    ExecutePendingCommand();
    PrintCommandPrompt();
  }
};

TEST_F(QueueTest, NamesAreFoundInAnyCaseAndTheLaterRegistrationWins) {
  CommandRecord *first = AddCommand("Line", OtherLine);
  CommandRecord *second = AddCommand("Line", LineHandler);
  ASSERT_TRUE(first && second);
  for (const char *n : {"LINE", "line", "Line"}) EXPECT_EQ(FindCommand(n), second) << n;
  EXPECT_EQ(FindCommand("Lin"), nullptr);
  EXPECT_EQ(AddCommand(nullptr, LineHandler), nullptr);
  EXPECT_EQ(AddCommand("x", nullptr), nullptr);
  EXPECT_EQ(FindCommand("enter")->transparent, 1);
  EXPECT_EQ(FindCommand("exit")->transparent, 0);
}

TEST_F(QueueTest, UnknownNamesAreReportedAndCancelTokensSkipped) {
  AddCommand("Line", LineHandler);
  RunOne("Foo");
  EXPECT_EQ(Line(0), "Command: Unknown Command: Foo");
  EXPECT_EQ(Line(1), "Command: ");
  QueueCommandText("!");
  RunOne("Line");
  EXPECT_EQ(g_lineRuns, 1);
  EXPECT_EQ(Queue(), "");
}

TEST_F(QueueTest, EnterRepeatsTheCommandBeforeDeleteButNotTheEnterCommand) {
  AddCommand("Line", LineHandler);
  AddCommand("Delete", DeleteHandler);
  RunOne("Line");
  RunOne("Delete");
  RunOne("");  // the Enter token
  EXPECT_EQ(g_lineRuns, 2);
  EXPECT_EQ(g_deleteRuns, 1);
  EXPECT_EQ(g_LastCommand, FindCommand("Line"));
  // The repeat echoes the command's name after the prompt.
  EXPECT_EQ(Line(g_Console->lineCount - 1), "Command: Line");
  // The Enter command presses Enter in the command window, which queues the
  // Enter token; that must not repeat Enter, nor Line.
  RunOne("Enter");
  EXPECT_EQ(g_LastCommand, FindCommand("Enter"));
  ASSERT_EQ(Queue(), std::string(" ") + ENTER_TOKEN_CHAR);
  ExecutePendingCommand();
  EXPECT_EQ(g_lineRuns, 2);
  EXPECT_EQ(Queue(), "");
}

TEST_F(QueueTest, TransparentCommandsRunOutsideTheBracket) {
  AddTransparentCommand("Peek", LineHandler);
  AddCommand("Busy", DeleteHandler);
  EXPECT_EQ(RunTransparentCommand("peek"), 1);
  EXPECT_EQ(g_lineRuns, 1);
  EXPECT_EQ(g_LastCommand, nullptr);
  EXPECT_EQ(RunTransparentCommand("Busy"), 1);  // a command, but not run
  EXPECT_EQ(g_deleteRuns, 0);
  EXPECT_EQ(RunTransparentCommand("nothing"), 0);
}

TEST_F(QueueTest, ACommandFileBiggerThanTheFreeSpaceGrowsTheQueueAndRunsOneTokenPerPass) {
  AddCommand("T", TokenHandler);
  const std::string file = folder_ + "/commands.txt";
  // Two tokens around more blanks and line ends than the queue has room for.
  std::string text = "T";
  for (int i = 0; i < 60000; ++i) text += (i % 80 == 79) ? '\n' : ' ';
  text += "T\n";
  ASSERT_TRUE(WriteFile(file, text));
  const std::string script = "type ReadCommandFile\nenter\nanswer " + file + "\nwait 600\nquit\n";
  EXPECT_EQ(RunScript(script.c_str()), 0);
  EXPECT_EQ(g_tokenRuns, 2);
}

TEST_F(QueueTest, ReadCommandFileReportsMissingFiles) {
  QueueCommandText("ReadCommandFile");
  QueueCommandText((folder_ + "/absent.txt").c_str());
  ExecutePendingCommand();
  EXPECT_EQ(Line(0), "Command: Couldn't find file named " + folder_ + "/absent.txt");
  QueueCommandText("ReadCommandFile");
  QueueCommandText(folder_.c_str());  // a folder
  ExecutePendingCommand();
  EXPECT_EQ(Line(1), "Couldn't open file named " + folder_);
  EXPECT_EQ(Queue(), "");
}

TEST_F(QueueTest, CommandPasteWithoutTextReturnsZeroAndLeavesTheClipboardUsable) {
  ASSERT_TRUE(OpenClipboard(g_MainWindow));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(CommandPaste(), 0);
  ASSERT_TRUE(OpenClipboard(NULL));
  CloseClipboard();
  ASSERT_EQ(CopyTextToClipboard("Line\r\n0,0,0"), 1);
  EXPECT_EQ(CommandPaste(), 1);
  EXPECT_EQ(Queue(), " Line\r\n0,0,0");
}

TEST_F(QueueTest, AQueueThatWouldPassTwoGigabytesIsRefusedUnchanged) {
  QueueCommandText("Line");
  char *before = g_CommandQueue;
  const int32_t size = g_CommandQueueSize;
  EXPECT_EQ(EnsureQueueRoom((int64_t)INT32_MAX), 0);
  EXPECT_EQ(g_CommandQueue, before);
  EXPECT_EQ(g_CommandQueueSize, size);
  EXPECT_EQ(Queue(), " Line");
  EXPECT_EQ(Line(0).rfind("Command: Error - ", 0), 0u) << Line(0);
  EXPECT_EQ(QueueCommandBytes("x", -1), 0);
}

TEST_F(QueueTest, CancelAndQueueEchoesTheCommand) {
  EXPECT_EQ(CancelAndQueueCommand("Line"), 1);
  EXPECT_EQ(Queue(), " ! Line");
  EXPECT_EQ(Line(0), "Command: Line");
}

TEST_F(QueueTest, TheOpenCommandLine) {
  EXPECT_EQ(QueueOpenFromCommandLine(""), 0);
  EXPECT_EQ(Queue(), "");
  EXPECT_EQ(QueueOpenFromCommandLine("my model.3dm"), 1);
  EXPECT_EQ(Queue(), " Open \"my model.3dm\"");
  EXPECT_EQ(Line(0), "Command: Open \"my model.3dm\"");
  // A name far over the old 492-character limit is queued whole.
  g_CommandQueue[0] = 0;
  const std::string name(700, 'n');
  EXPECT_EQ(QueueOpenFromCommandLine(name.c_str()), 1);
  EXPECT_EQ(Queue(), " Open \"" + name + "\"");
  // A quote would end the name early and queue the rest as commands.
  g_CommandQueue[0] = 0;
  EXPECT_EQ(QueueOpenFromCommandLine("a\" Exit \""), 0);
  EXPECT_EQ(QueueOpenFromCommandLine("a\nb"), 0);
  EXPECT_EQ(Queue(), "");
}

TEST_F(QueueTest, MatchOptionReportsAnAmbiguousPrefix) {
  EXPECT_EQ(MatchOption("p", "Point Pause"), -1);
  EXPECT_EQ(Line(0), "Command: Ambiguous input - please uniquely identify an option.");
  EXPECT_EQ(MatchOption("x", "Point Pause"), -1);
  EXPECT_EQ(g_Console->lineCount, 1);  // silently
  EXPECT_EQ(MatchOption("", "Point Pause"), -1);
  EXPECT_EQ(MatchOption("", "Point"), 0);
}
