// The file commands with the application started as zt_main starts it:
// extensions, the title, opening from the command line (a name with a
// blank or a quote), Open and Merge of missing, unknown and damaged files,
// Save's failure, SaveAs typed over an existing file, New's question, and
// the recent-file list with its settings.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "display/model_file.h"
#include "display/objects.h"
#include "document/layer.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "viewport_fixture.h"

namespace {

// Called without text buffers, for the return value alone. Tests compare it before and after a
// command; an unchanged value means no message box came up.
int MessageBoxes() { return PlatformLastMessageBox(nullptr, 0, nullptr, 0); }

// The list's items are char pointers, so ListItem yields the address of a pointer. An index
// without an item reads as an empty string, which lets a test fail on the comparison instead of
// crashing.
std::string RecentAt(int i) {
  char **slot = (char **)ListItem(&g_RecentFiles, i);
  return slot ? *slot : "";
}

}  // namespace

// Tests type commands through Run and then look at the model, g_ModelName, g_ModelChanged and the
// printed lines. A derived class can fill ini_ to start the application with settings of its own.
class FileCommandsTest : public ViewportTest {
 protected:
  std::string IniText() override { return ini_; }
  std::string Path(const char *name) { return folder_ + "/" + name; }
  // Queues the text and runs every command it holds.
  void Run(const std::string &text) {
    // A failed ASSERT here leaves only Run, not the test that called it, so the test goes on with
    // its own checks.
    ASSERT_TRUE(QueueCommandText(text.c_str()));
    while (g_CommandQueue[0]) ExecutePendingCommand();
  }
  // Adding an object inside a command sets g_ModelChanged, so tests that go on to New or Open
  // clear the flag first to keep the save question away.
  void AddPoint(double x) {
    const double p[3] = {x, 0, 0};
    ObjectHeader *h = NewPointHeader(p);
    InCommand([h] { AddObjectToDocument(h); });
  }
  int CountModel() {
    int n = 0;
    for (ObjectHeader *h = FirstHeader; h; h = h->next) n++;
    return n;
  }
  std::string ini_;
};

// Only the part after the last slash counts: "dir.v2/x.IGS" is IGES, while "dir.3dm/x" has no type
// although its folder has a dot.
TEST_F(FileCommandsTest, ExtensionsChooseTheirTypesInAnyCase) {
  struct Case {
    const char *name;
    int32_t type;
  } cases[] = {{"a.3dm", FILE_TYPE_3DM}, {"A.3DM", FILE_TYPE_3DM}, {"dir.v2/x.IGS", FILE_TYPE_IGES},
               {"x.obj", FILE_TYPE_OBJ}, {"x.ag", FILE_TYPE_AG},     {"x.stl", FILE_TYPE_STL},
               {"x.lwo", FILE_TYPE_LWO}, {"x", FILE_TYPE_NONE},      {"dir.3dm/x", FILE_TYPE_NONE},
               {"x.zzz", FILE_TYPE_NONE}};
  for (const Case &c : cases) EXPECT_EQ(FileTypeFromExtension(c.name), c.type) << c.name;
  EXPECT_EQ(FileTypeReader(FILE_TYPE_OBJ), nullptr);
  // The double negative holds when the writer is null: OBJ is a known type with neither a reader
  // nor a writer here.
  EXPECT_NE(FileTypeWriter(FILE_TYPE_OBJ) == nullptr, false);
}

TEST_F(FileCommandsTest, TheTitleShowsTheModelName) {
  char title[600];
  GetWindowTextA(g_MainWindow, title, sizeof title);
  EXPECT_STREQ(title, "Zentrovale Beta 21-Mar-97 - Untitled.3dm");
  snprintf(g_ModelName, sizeof g_ModelName, "%s", "house.3dm");
  // Setting the title also puts the model's name at the head of the recent-file list, as the last
  // check shows.
  SetMainWindowTitle();
  GetWindowTextA(g_MainWindow, title, sizeof title);
  EXPECT_STREQ(title, "Zentrovale Beta 21-Mar-97 - house.3dm");
  EXPECT_EQ(RecentAt(0), "house.3dm");
}

TEST_F(FileCommandsTest, ANameFromTheCommandLineOpensEvenWithABlankAndAQuoteIsRefused) {
  AddPoint(1);
  const std::string name = Path("my model.3dm");
  ASSERT_EQ(SaveScene(name.c_str(), 0), 1);
  g_ModelChanged = 0;
  Run("New");
  ASSERT_EQ(CountModel(), 0);
  // This only queues an Open command; the loop after it does the opening.
  ASSERT_EQ(QueueOpenFromCommandLine(name.c_str()), 1);
  while (g_CommandQueue[0]) ExecutePendingCommand();
  EXPECT_EQ(CountModel(), 1);
  EXPECT_EQ(std::string(g_ModelName), name);
  EXPECT_EQ(g_ModelChanged, 0);
  // The name travels as quoted command text. A quote inside it would end the name early and leave
  // Exit to run as a command of its own, so the call returns 0 and queues nothing.
  EXPECT_EQ(QueueOpenFromCommandLine((folder_ + "/a\" Exit \"").c_str()), 0);
  EXPECT_STREQ(g_CommandQueue, "");
}

// The two failures leave different models. A missing file is noticed before the old model is
// dropped, so its point survives; a file of a type without a reader leaves an empty, untitled
// model with the three standard views.
TEST_F(FileCommandsTest, OpeningAMissingOrUnknownFileSaysSo) {
  AddPoint(1);
  g_ModelChanged = 0;
  Run("Open \"" + Path("missing.3dm") + "\"");
  EXPECT_TRUE(Shows("File Error - Invalid filename in OpenFile - Aborting Open"));
  EXPECT_EQ(CountModel(), 1);  // untouched
  const std::string obj = Path("x.obj");
  FILE *f = fopen(obj.c_str(), "w");
  fputs("v 0 0 0\n", f);
  fclose(f);
  g_ModelChanged = 0;
  Run("Open \"" + obj + "\"");
  EXPECT_TRUE(Shows("Unknown file extension. Unable to read that file."));
  EXPECT_EQ(CountModel(), 0);
  EXPECT_STREQ(g_ModelName, "Untitled.3dm");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Front", "Perspective", "Top"}));
  Run("Merge \"" + Path("missing.3dm") + "\"");
  EXPECT_TRUE(Shows("File Error - Invalid filename in Merge."));
}

TEST_F(FileCommandsTest, ADamagedOpenKeepsWhatWasReadUntitledAndChanged) {
  AddPoint(1);
  AddPoint(2);
  const std::string name = Path("cut.3dm");
  ASSERT_EQ(SaveScene(name.c_str(), 0), 1);
  // Cut off within the last point.
  FILE *f = fopen(name.c_str(), "r+b");
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  // Losing 10 bytes damages the second point and leaves the first whole, so one object is expected
  // after the Open.
  ASSERT_EQ(truncate(name.c_str(), size - 10), 0);
  g_ModelChanged = 0;
  Run("Open \"" + name + "\"");
  EXPECT_EQ(CountModel(), 1);
  // The partial model does not take the damaged file's name and counts as changed, so a plain Save
  // cannot quietly replace that file with the one object that was read.
  EXPECT_STREQ(g_ModelName, "Untitled.3dm");
  EXPECT_EQ(g_ModelChanged, 1);
  // Only the start of the message is compared, since the byte position that follows depends on the
  // file's layout.
  EXPECT_TRUE(ShowsPrefix("Error - " + name + " is damaged: a chunk runs past the end of its container (chunk 0x00100001 at byte "));
  bool told = false;
  for (const std::string &l : Lines()) told |= l.find("1 objects were read.") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(FileCommandsTest, AFailedSaveKeepsTheNameAndTheChangedFlag) {
  AddPoint(1);
  // The folder "gone" is never created, so the file cannot be opened for writing.
  const std::string name = Path("gone/x.3dm");
  snprintf(g_ModelName, sizeof g_ModelName, "%s", name.c_str());
  ASSERT_EQ(g_ModelChanged, 1);
  Run("Save");
  EXPECT_EQ(std::string(g_ModelName), name);
  EXPECT_EQ(g_ModelChanged, 1);
}

TEST_F(FileCommandsTest, SaveAsTypedWritesOverAnExistingFileWithoutAQuestion) {
  AddPoint(1);
  const std::string name = Path("part.3dm");
  FILE *f = fopen(name.c_str(), "w");
  fputs("old", f);
  fclose(f);
  const int boxes = MessageBoxes();
  Run("SaveAs \"" + name + "\"");
  EXPECT_EQ(MessageBoxes(), boxes);
  EXPECT_EQ(std::string(g_ModelName), name);
  EXPECT_EQ(g_ModelChanged, 0);
  ModelReadStatus s;
  // The model is emptied and read back from disk, which proves that the file now holds the one
  // point and not the text "old".
  ClearModel();
  EXPECT_EQ(ReadModelFile(name.c_str(), 1, &s), 1);
  EXPECT_EQ(s.objects, 1);
  Run("SaveAs \"" + Path("x.zzz") + "\"");
  EXPECT_TRUE(Shows("Unknown file extension - unable to write file."));
}

TEST_F(FileCommandsTest, NewAsksNothingOfAnUnchangedOrEmptyModel) {
  const int boxes = MessageBoxes();
  Run("New");
  // The flag alone does not bring up the question; there must also be objects to lose. With none,
  // AskSaveChanges answers IDNO, as if the user had declined to save.
  g_ModelChanged = 1;  // changed, but with no objects
  Run("New");
  EXPECT_EQ(MessageBoxes(), boxes);
  EXPECT_EQ(AskSaveChanges(), IDNO);
}

// ---- Recent files ----

class RecentFilesTest : public FileCommandsTest {
 protected:
  // Goes through SetMainWindowTitle because that is what adds the name to the recent files. It
  // hides the fixture's Named, which looks up a viewport by title.
  void Named(const char *name) {
    snprintf(g_ModelName, sizeof g_ModelName, "%s", name);
    SetMainWindowTitle();
  }
};

// After four names the list is d, c, b, with a dropped. Naming "C.3DM" matches c whatever its
// case, so the entry moves to the head in its new spelling, d falls to second place and the count
// stays 3.
TEST_F(RecentFilesTest, MaxThreeKeepsTheLastThreeNewestFirstAndReopeningMovesToTheHead) {
  g_RecentFilesMax = 3;
  for (const char *n : {"a.3dm", "b.3dm", "c.3dm", "d.3dm"}) Named(n);
  ASSERT_EQ(g_RecentFiles.count, 3);
  EXPECT_EQ(RecentAt(0), "d.3dm");
  EXPECT_EQ(RecentAt(2), "b.3dm");
  Named("C.3DM");  // the second again, in another case
  EXPECT_EQ(g_RecentFiles.count, 3);
  EXPECT_EQ(RecentAt(0), "C.3DM");
  EXPECT_EQ(RecentAt(1), "d.3dm");
}

TEST_F(RecentFilesTest, IdsBeyondTheListAndUnquotableNamesQueueNothing) {
  Named("a.3dm");
  // The list holds one name, so the second id is already past its end.
  EXPECT_EQ(OpenRecentFile(RECENT_FILE_FIRST_ID + 1), 0);
  EXPECT_EQ(OpenRecentFile(RECENT_FILE_LAST_ID), 0);
  EXPECT_STREQ(g_CommandQueue, "");
  // A name with a quote is never stored...
  Named("b\" Exit \".3dm");
  EXPECT_EQ(g_RecentFiles.count, 1);
  // ...and one that got into the list anyway is refused.
  char *bad = strdup("c\".3dm");
  // Inserted directly, past the check that refuses such names. It takes slot 0 and pushes a.3dm to
  // slot 1, which is why the valid open below uses the second id.
  ASSERT_TRUE(ListInsertAt(&g_RecentFiles, &bad, 0));
  EXPECT_EQ(OpenRecentFile(RECENT_FILE_FIRST_ID), 0);
  EXPECT_TRUE(Shows("Error - the recent file name holds a quote or a control character."));
  EXPECT_STREQ(g_CommandQueue, "");
  EXPECT_EQ(OpenRecentFile(RECENT_FILE_FIRST_ID + 1), 1);
  // The command starts at index 1 because the queue puts one character before it.
  EXPECT_EQ(std::string(g_CommandQueue).find("Open \"a.3dm\""), 1u);
}

class RecentFilesSettingsTest : public RecentFilesTest {
 protected:
  void SetUp() override {
    // Has to be set before the base SetUp runs, since the application reads its settings there.
    // Key 2 is left out on purpose: reading stops at the gap, and third.3dm is never loaded.
    ini_ = "[RecentFiles]\nMax=5\n1=first.3dm\n3=third.3dm\n";
    RecentFilesTest::SetUp();
  }
};

TEST_F(RecentFilesSettingsTest, AMissingKeyEndsTheListAndTheListIsWrittenBack) {
  EXPECT_EQ(g_RecentFilesMax, 5);
  ASSERT_EQ(g_RecentFiles.count, 1);
  EXPECT_EQ(RecentAt(0), "first.3dm");
  Named("second.3dm");
  SaveRecentFiles();
  // Loading again must yield the two saved names in the same order, not add them to the two
  // already in the list.
  LoadRecentFiles();
  ASSERT_EQ(g_RecentFiles.count, 2);
  EXPECT_EQ(RecentAt(0), "second.3dm");
  EXPECT_EQ(RecentAt(1), "first.3dm");
}
