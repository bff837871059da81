// Undo records and the undo and redo stacks: the commit rules, the limits,
// Undo, Redo, NumUndo, ClearUndo and PrintUndo, and the command bracket's
// steps.
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>

#include "document_fixture.h"

using UndoTest = DocumentTest;

TEST_F(UndoTest, CreateAndDeleteInOneCommandLeavesNoRecordAndKeepsRedo) {
  CreateOne(1);
  Run("Undo");
  ASSERT_EQ(g_RedoStack.count, 1);
  g_ModelChanged = 0;
  ObjectHeader *b = NewSegmentAt(2);
  InCommand([&] {
    CreateHeader(b);
    DeleteHeader(b);
  });
  EXPECT_EQ(g_UndoStack.count, 0);
  EXPECT_EQ(g_RedoStack.count, 1);
  EXPECT_EQ(g_SegmentFrees, 1);  // b, at once
  EXPECT_EQ(Walk(UndoHeader).size(), 1u);  // the undone creation only
  EXPECT_EQ(g_ModelChanged, 1);  // counted before the commit
  // A command that changes nothing keeps the redo stack too.
  InCommand([] {});
  EXPECT_EQ(g_RedoStack.count, 1);
  // One that creates something clears it.
  CreateOne(3);
  EXPECT_EQ(g_RedoStack.count, 0);
}

TEST_F(UndoTest, SixCommandsWithLimitsFiveKeepFiveUndoableAndTheOldestObject) {
  std::vector<ObjectHeader *> made;
  for (int i = 0; i < 6; i++) made.push_back(CreateOne(i));
  EXPECT_EQ(g_UndoStack.count, 5);
  for (int i = 0; i < 5; i++) {
    Run("Undo");
    EXPECT_EQ(FirstHeader, made[(size_t)(4 - i)]) << i;  // the newest go in turn
  }
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{made[0]}));
  const size_t lines = Lines().size();
  Run("U");
  EXPECT_TRUE(Printed(lines - 1, "Nothing to undo."));
  EXPECT_EQ(UndoCommand(), 0);
  EXPECT_EQ(g_RedoStack.count, 5);
  for (int i = 0; i < 5; i++) Run("Redo");
  EXPECT_EQ(Walk(FirstHeader),
            (std::vector<ObjectHeader *>{made[5], made[4], made[3], made[2], made[1], made[0]}));
  EXPECT_EQ(RedoCommand(), 0);
  EXPECT_TRUE(Printed(lines - 1, "Nothing to redo."));
}

TEST_F(UndoTest, UndoOfTwoDeletionsRestoresBothAndRedoKeepsTheRestOfTheStack) {
  ObjectHeader *a = CreateOne(1), *b = CreateOne(2), *c = CreateOne(3);
  InCommand([&] { DeleteHeader(c); });
  InCommand([&] {
    DeleteHeader(a);
    DeleteHeader(b);
  });
  EXPECT_EQ(Walk(FirstHeader), std::vector<ObjectHeader *>{});
  Run("Undo");
  Run("Undo");
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{c, b, a}));
  EXPECT_EQ(UndoHeader, nullptr);
  EXPECT_EQ(a->flags & HEADER_IN_UNDO, 0u);
  EXPECT_EQ(redraws_, 2);
  ASSERT_EQ(g_RedoStack.count, 2);
  Run("Redo");  // deletes c again
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{b, a}));
  EXPECT_EQ(g_RedoStack.count, 1);
  const UndoRecord *newest = (const UndoRecord *)ListItem(&g_UndoStack, 0);
  ASSERT_EQ(newest->deleted.count, 1);
  EXPECT_EQ(((ObjectHeader **)newest->deleted.data)[0], c);
  Run("Redo");
  EXPECT_EQ(FirstHeader, nullptr);
  EXPECT_EQ(Walk(UndoHeader).size(), 3u);
}

// Five commands each deleting one object: five records, five headers held.
class UndoLimitTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    for (int i = 0; i < 5; i++) objects_.push_back(CreateOne(i));
    for (int i = 0; i < 5; i++) InCommand([&] { DeleteHeader(objects_[(size_t)i]); });
    ASSERT_EQ(g_UndoStack.count, 5);
    ASSERT_EQ(Walk(UndoHeader).size(), 5u);
  }
  std::vector<ObjectHeader *> objects_;
};

TEST_F(UndoLimitTest, NumUndoTwoFreesRecordsTwoToFour) {
  g_SegmentFrees = 0;
  Run("NumUndo", "type 2\nenter\ntype 5\nenter\n");
  EXPECT_EQ(numundo, 2);
  EXPECT_EQ(numredo, 5);
  EXPECT_EQ(g_UndoStack.count, 2);
  // The records kept delete the two newest deletions.
  EXPECT_EQ(Walk(UndoHeader), (std::vector<ObjectHeader *>{objects_[4], objects_[3]}));
  EXPECT_EQ(g_SegmentFrees, 3);
  Run("Undo");
  Run("Undo");
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{objects_[3], objects_[4]}));
}

TEST_F(UndoLimitTest, NumUndoZeroEmptiesBothStacksWithoutAskingForRedos) {
  Run("Undo");
  ASSERT_EQ(g_RedoStack.count, 1);
  const size_t lines = Lines().size();
  Run("NumUndo", "type 0\nenter\n");
  EXPECT_EQ(numundo, 0);
  EXPECT_EQ(numredo, 0);
  EXPECT_FALSE(Printed(lines, "Number of redos"));
  EXPECT_EQ(g_UndoStack.count, 0);
  EXPECT_EQ(g_RedoStack.count, 0);
  EXPECT_EQ(UndoHeader, nullptr);
  EXPECT_EQ(g_SegmentFrees, 4);  // the undone one is back in the model
  // With undo off a deletion frees its object when the command ends.
  InCommand([&] { DeleteHeader(objects_[4]); });
  EXPECT_EQ(UndoHeader, nullptr);
  EXPECT_EQ(g_SegmentFrees, 5);
}

TEST_F(UndoLimitTest, NegativeAnswersCountAsZeroAndCancelKeepsTheLimits) {
  struct Case {
    const char *script;
    int32_t undos, redos, records;
  } cases[] = {
      {"type 4\nenter\ntype -1\nenter\n", 4, 0, 4},
      {"type -3\nenter\n", 0, 0, 0},
      {"key Escape\n", 0, 0, 0},  // cancelled: the limits stay as they were
  };
  for (const Case &c : cases) {
    Run("NumUndo", c.script);
    EXPECT_EQ(numundo, c.undos) << c.script;
    EXPECT_EQ(numredo, c.redos) << c.script;
    EXPECT_EQ(g_UndoStack.count, c.records) << c.script;
  }
}

TEST_F(UndoLimitTest, ClearUndoAndPrintUndo) {
  ObjectHeader *fresh = CreateOne(9);
  (void)fresh;
  const size_t lines = Lines().size();
  Run("PrintUndo");
  const std::vector<std::string> printed = LinesFrom(lines - 1);
  // Each line by its pattern; the addresses only as "%p" reads them.
  std::vector<std::string> shapes;
  for (std::string l : printed) {
    if (l.rfind("Command: ", 0) == 0) l = l.substr(9);
    int index = -1, used = 0;
    void *address = nullptr;
    char kind[16] = "";
    if (sscanf(l.c_str(), "Undo %d%n", &index, &used) == 1 && (size_t)used == l.size())
      shapes.push_back("Undo " + std::to_string(index));
    else if (sscanf(l.c_str(), "   %15s %d = %p%n", kind, &index, &address, &used) == 3 &&
             (size_t)used == l.size() && address != nullptr)
      shapes.push_back(l.substr(3, l.find(' ', 3) - 3) + " " + std::to_string(index));
  }
  // Newest first: the creation, then the five deletions, newest first.
  const std::vector<std::string> expected = {
      "Undo 0", "Activedata 0", "Undo 1", "Undodata 0", "Undo 2", "Undodata 0",
      "Undo 3", "Undodata 0",   "Undo 4", "Undodata 0"};
  // The columns line up as printed.
  EXPECT_TRUE(Printed(lines - 1, "   Undodata   0 = "));
  EXPECT_TRUE(Printed(lines - 1, "   Activedata 0 = "));
  EXPECT_EQ(shapes, expected);
  Run("ClearUndo");
  EXPECT_TRUE(Printed(lines, "Clearing undo and redo lists."));
  EXPECT_FALSE(Printed(lines, "Error - UndoHeader"));
  EXPECT_EQ(g_UndoStack.count, 0);
  EXPECT_EQ(UndoHeader, nullptr);
  EXPECT_EQ(g_SegmentFrees, 5);  // the oldest deletion fell off at the creation
}

TEST_F(UndoTest, AddUndoHeaderRefusesALinkedHeader) {
  ObjectHeader *a = CreateOne(1);
  CreateOne(2);
  const size_t lines = Lines().size();
  AddUndoHeader(a);
  EXPECT_TRUE(Printed(lines - 1, "Error - AddUndoHeader - prev or next is not NULL"));
  EXPECT_EQ(UndoHeader, nullptr);
  EXPECT_EQ(a->flags & HEADER_IN_UNDO, 0u);
}

TEST_F(UndoTest, TheBracketValidatesLayersAndActivatesAViewport) {
  static int activations;
  activations = 0;
  g_DocumentViewports.activate_any = [] { activations++; };
  FreeLayerTable();
  InCommand([] {});
  EXPECT_EQ(activations, 1);
  ASSERT_EQ(LayerTable.count, 1);
  EXPECT_STREQ(LayerAt(0)->name, "Default");
}

// A header linked outside any command (as a reader may) leaves entries in
// the running record; the next command starts afresh without leaking them.
TEST_F(UndoTest, ARecordMadeOutsideACommandIsDroppedAtTheNextCommand) {
  ObjectHeader *a = NewSegmentAt(1);
  CreateHeader(a);
  ASSERT_EQ(g_CurrentUndo.created.count, 1);
  InCommand([] {});
  EXPECT_EQ(g_UndoStack.count, 0);
  EXPECT_EQ(FirstHeader, a);
}

static ObjectHeader *HeaderInListForTest(const List &l, int32_t i) {
  return ((ObjectHeader *const *)l.data)[i];
}

// Each header's count of the filed records naming it, recounted from the
// stacks: freeing a header walks the stacks only when that count is not 0.
static void ExpectUndoRefsMatchTheStacks() {
  std::map<ObjectHeader *, int32_t> named;
  for (const List *stack : {&g_UndoStack, &g_RedoStack})
    for (int32_t i = 0; i < stack->count; i++) {
      const UndoRecord *r = (const UndoRecord *)ListItem(stack, i);
      for (const List *l : {&r->created, &r->deleted})
        for (int32_t j = 0; j < l->count; j++)
          if (ObjectHeader *h = ((ObjectHeader *const *)l->data)[j]) named[h]++;
    }
  for (ObjectHeader *list : {FirstHeader, UndoHeader})
    for (ObjectHeader *h = list; h; h = h->next) EXPECT_EQ(h->undoRefs, named[h]) << h;
}

TEST_F(UndoTest, ALongSessionKeepsTheRecordCountsAndFreesWhatFallsOff) {
  numundo = 1000;
  numredo = 5;
  std::vector<ObjectHeader *> made;
  for (int i = 0; i < 1000; i++) made.push_back(CreateOne(i));
  ASSERT_EQ(g_UndoStack.count, 1000);
  // Each record lists its one object in a list grown by three entries.
  const UndoRecord *newest = (const UndoRecord *)ListItem(&g_UndoStack, 0);
  EXPECT_EQ(newest->created.count, 1);
  EXPECT_EQ(newest->created.capacity, 3);
  EXPECT_EQ(HeaderInListForTest(newest->created, 0), made.back());
  ExpectUndoRefsMatchTheStacks();
  g_SegmentFrees = 0;
  for (int i = 0; i < 1000; i++) ASSERT_EQ(UndoCommand(), 1);
  EXPECT_EQ(g_UndoStack.count, 0);
  EXPECT_EQ(g_RedoStack.count, 5);
  // Undone creations that fell off the redo stack are freed; the five
  // still redoable wait on the undo list, the oldest first undone last.
  EXPECT_EQ(g_SegmentFrees, 995);
  EXPECT_EQ(Walk(UndoHeader), (std::vector<ObjectHeader *>{made[0], made[1], made[2], made[3], made[4]}));
  EXPECT_EQ(FirstHeader, nullptr);
  ExpectUndoRefsMatchTheStacks();
  for (int i = 0; i < 3; i++) ASSERT_EQ(RedoCommand(), 1);
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{made[2], made[1], made[0]}));
  ExpectUndoRefsMatchTheStacks();
  // A header a record names, freed by other means (a layer deletion), is a
  // null entry of that record, which undo skips.
  ObjectHeader *gone = made[2];
  UnhookHeader(gone);
  FreeHeader(gone);
  newest = (const UndoRecord *)ListItem(&g_UndoStack, 0);
  EXPECT_EQ(HeaderInListForTest(newest->created, 0), nullptr);
  ExpectUndoRefsMatchTheStacks();
  ASSERT_EQ(UndoCommand(), 1);
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{made[1], made[0]}));
}

// Filing and undoing take records at the stack's newest end without moving
// the rest: across every growth of the stack, element i stays the (i+1)th
// newest record, also after undos, redos and new commands in between.
TEST_F(UndoTest, TheStacksKeepNewestFirstAcrossGrowthUndoAndRedo) {
  numundo = 200;
  numredo = 200;
  std::vector<ObjectHeader *> made;
  auto expectNewestFirst = [&](const List &stack, const std::vector<ObjectHeader *> &newestFirst) {
    ASSERT_EQ(stack.count, (int32_t)newestFirst.size());
    for (int32_t i = 0; i < stack.count; i++) {
      const UndoRecord *r = (const UndoRecord *)ListItem(&stack, i);
      const List &l = r->created.count ? r->created : r->deleted;
      ASSERT_EQ(l.count, 1) << i;
      EXPECT_EQ(HeaderInListForTest(l, 0), newestFirst[i]) << i;
    }
  };
  for (int i = 0; i < 150; i++) made.push_back(CreateOne(i));
  expectNewestFirst(g_UndoStack, std::vector<ObjectHeader *>(made.rbegin(), made.rend()));
  for (int i = 0; i < 70; i++) ASSERT_EQ(UndoCommand(), 1);
  // The undone ones, the oldest undone first on the redo stack's far end.
  expectNewestFirst(g_UndoStack, std::vector<ObjectHeader *>(made.rbegin() + 70, made.rend()));
  expectNewestFirst(g_RedoStack, std::vector<ObjectHeader *>(made.begin() + 80, made.end()));
  for (int i = 0; i < 30; i++) ASSERT_EQ(RedoCommand(), 1);
  expectNewestFirst(g_UndoStack, std::vector<ObjectHeader *>(made.rbegin() + 40, made.rend()));
  expectNewestFirst(g_RedoStack, std::vector<ObjectHeader *>(made.begin() + 110, made.end()));
  ExpectUndoRefsMatchTheStacks();
  // A new command clears the redo stack and files in front of the rest.
  ObjectHeader *late = CreateOne(999);
  std::vector<ObjectHeader *> undo = {late};
  undo.insert(undo.end(), made.rbegin() + 40, made.rend());
  expectNewestFirst(g_UndoStack, undo);
  EXPECT_EQ(g_RedoStack.count, 0);
  ClearUndoList();
  EXPECT_EQ(g_UndoStack.count, 0);
  ASSERT_NE(CreateOne(1000), nullptr);
  EXPECT_EQ(g_UndoStack.count, 1);
}
