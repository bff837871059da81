// Object headers, the model list, the class table, and the document
// operations over them: creating, deleting and freeing within commands and
// drawing through the class slots in every viewport.
#include <gtest/gtest.h>

#include "document_fixture.h"

using ObjectTest = DocumentTest;

TEST_F(ObjectTest, ClassIdsFollowRegistrationAndTheTwentySixthIsRefused) {
  // The fixture registered one class; the table holds 25 in all.
  EXPECT_EQ(SegmentClassId, g_ObjectClassCount - 1);
  int32_t mesh = -1;
  const int32_t before = g_ObjectClassCount;
  ASSERT_EQ(RegisterSegmentClass("Lamp"), before);
  mesh = SegmentClassId;
  EXPECT_EQ(FindObjectClass("LAMP"), mesh);
  EXPECT_EQ(FindObjectClass("lamp"), mesh);
  EXPECT_EQ(FindObjectClass("Lamps"), -1);
  EXPECT_EQ(FindObjectClass(""), -1);
  while (g_ObjectClassCount < OBJECT_CLASS_TABLE_SIZE) {
    const int32_t next = g_ObjectClassCount;
    ASSERT_EQ(RegisterSegmentClass("Filler"), next);
  }
  EXPECT_EQ(NewObjectClassId(), -1);
  EXPECT_EQ(RegisterSegmentClass("TheTwentySixth"), -1);
  EXPECT_EQ(SegmentClassId, -1);  // the init sees its refusal
  EXPECT_EQ(g_ObjectClassCount, OBJECT_CLASS_TABLE_SIZE);
  EXPECT_EQ(FindObjectClass("TheTwentySixth"), -1);
}

TEST_F(ObjectTest, RegistrationRefusesAnEmptySlotOrAnOverlongName) {
  ObjectClass slots = g_ObjectClasses[SegmentClassId];
  const int32_t before = g_ObjectClassCount;
  int32_t id = 0;
  slots.PickInRect = NULL;
  EXPECT_EQ(RegisterObjectClass("Holes", &slots, &id), -1);
  slots = g_ObjectClasses[SegmentClassId];
  EXPECT_EQ(RegisterObjectClass(std::string(OBJECT_CLASS_NAME_SIZE, 'n').c_str(), &slots, &id), -1);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(g_ObjectClassCount, before);  // no id used up
  EXPECT_GE(RegisterObjectClass(std::string(OBJECT_CLASS_NAME_SIZE - 1, 'n').c_str(), &slots, &id),
            0);
}

TEST_F(ObjectTest, NewestHeaderIsAtTheHeadAndLinksRunBothWays) {
  ObjectHeader *a = CreateOne(1), *b = CreateOne(2), *c = CreateOne(3);
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{c, b, a}));
  EXPECT_EQ(c->prev, nullptr);
  EXPECT_EQ(b->prev, c);
  EXPECT_EQ(a->prev, b);
  EXPECT_EQ(c->classId, SegmentClassId);
  EXPECT_EQ(c->color[0], 255);
  EXPECT_EQ(c->color[2], 255);
  EXPECT_EQ(c->shine, 0);
  EXPECT_EQ(c->layer, CurrentLayer);
  UnhookHeader(b);
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{c, a}));
  EXPECT_EQ(a->prev, c);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(b->prev, nullptr);
  HookupHeader(b);
  EXPECT_EQ(FirstHeader, b);
}

TEST_F(ObjectTest, HookupOfALinkedHeaderIsRefused) {
  ObjectHeader *a = CreateOne(1), *b = CreateOne(2);
  const size_t lines = Lines().size();
  HookupHeader(a);  // a is linked behind b
  EXPECT_TRUE(Printed(lines - 1, "Error - hookup object - prev or next is not NULL"));
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{b, a}));
  HookupHeader(nullptr);
  UnhookHeader(nullptr);
}

TEST_F(ObjectTest, UnhookingTheOnlyHeaderOrAnUndoHeaderMovesTheRightHead) {
  ObjectHeader *a = CreateOne(1);
  UnhookHeader(a);
  EXPECT_EQ(FirstHeader, nullptr);
  HookupHeader(a);
  ObjectHeader *b = CreateOne(2);
  InCommand([&] { DeleteHeader(a); });
  InCommand([&] { DeleteHeader(b); });
  ASSERT_EQ(Walk(UndoHeader), (std::vector<ObjectHeader *>{b, a}));
  EXPECT_NE(b->flags & HEADER_IN_UNDO, 0u);
  ObjectHeader *c = CreateOne(3);
  UnhookHeader(b);
  EXPECT_EQ(UndoHeader, a);
  EXPECT_EQ(FirstHeader, c);
  AddUndoHeader(b);
}

TEST_F(ObjectTest, CreatingOrDeletingTwiceInOneCommandKeepsOneEntry) {
  ObjectHeader *a = NewSegmentAt(1);
  InCommand([&] {
    CreateHeader(a);
    UnhookHeader(a);
    const std::string out = Shown([&] { CreateHeader(a); });
    EXPECT_NE(out.find("Same Header Created twice in one command!"), std::string::npos) << out;
    EXPECT_EQ(g_CurrentUndo.created.count, 1);
    EXPECT_EQ(FirstHeader, a);
  });
  ObjectHeader *b = CreateOne(2);
  InCommand([&] {
    DeleteHeader(b);
    const std::string out = Shown([&] { DeleteHeader(b); });
    EXPECT_NE(out.find("Same Header Deleted twice in one command!"), std::string::npos) << out;
    EXPECT_EQ(g_CurrentUndo.deleted.count, 1);
    EXPECT_EQ(UndoHeader, b);
  });
  // Dropping every record frees b once (ASan would see a second free).
  const int32_t frees = g_SegmentFrees;
  ClearUndoList();
  EXPECT_EQ(g_SegmentFrees, frees + 1);
  EXPECT_EQ(UndoHeader, nullptr);
}

// A big command: every header is recorded once, a repeat anywhere in the
// record is caught, a freed header's reused address counts as new, what
// was both created and deleted is freed once when the record is filed,
// and the next command starts from an empty record.
TEST_F(ObjectTest, DuplicateChecksHoldAcrossALargeCommand) {
  const int n = 20000;
  std::vector<ObjectHeader *> made;
  const int32_t frees = g_SegmentFrees;
  InCommand([&] {
    for (int i = 0; i < n; i++) {
      made.push_back(NewSegmentAt(i));
      CreateHeader(made.back());
    }
    EXPECT_EQ(g_CurrentUndo.created.count, n);
    for (int i : {0, n / 2, n - 1}) {
      UnhookHeader(made[i]);
      const std::string out = Shown([&] { CreateHeader(made[i]); });
      EXPECT_NE(out.find("Same Header Created twice in one command!"), std::string::npos) << i;
    }
    EXPECT_EQ(g_CurrentUndo.created.count, n);
    for (int i = 0; i < n; i += 2) DeleteHeader(made[i]);
    const std::string out = Shown([&] { DeleteHeader(made[n / 2]); });
    EXPECT_NE(out.find("Same Header Deleted twice in one command!"), std::string::npos);
    EXPECT_EQ(g_CurrentUndo.deleted.count, n / 2);
    // Freed in the command: its entries are nulled, so a header that gets
    // the same address is recorded afresh.
    ObjectHeader *gone = made[1];
    FreeHeader(gone);  // the class's Free releases the block
    ObjectHeader *fresh = NewSegmentAt(-1);
    const std::string again = Shown([&] { CreateHeader(fresh); });
    EXPECT_EQ(again.find("twice"), std::string::npos) << (fresh == gone);
    EXPECT_EQ(g_CurrentUndo.created.count, n + 1);
  });
  // Filing the record frees what the command both created and deleted,
  // each once; the rest stays in the model.
  EXPECT_EQ(g_SegmentFrees, frees + 1 + n / 2);
  EXPECT_EQ(Walk(FirstHeader).size(), (size_t)(n / 2));
  // The next command sees none of the last one's entries.
  InCommand([&] {
    const std::string out = Shown([&] { DeleteHeader(made[3]); });
    EXPECT_EQ(out.find("twice"), std::string::npos);
    EXPECT_EQ(g_CurrentUndo.deleted.count, 1);
  });
}

TEST_F(ObjectTest, ALinkedHeaderGivenToCreateHeaderIsStillRecorded) {
  ObjectHeader *a = CreateOne(1), *b = CreateOne(2);
  (void)b;
  InCommand([&] {
    const std::string out = Shown([&] { CreateHeader(a); });
    EXPECT_NE(out.find("Error - CreateHeader - next or prev != NULL"), std::string::npos) << out;
    EXPECT_EQ(g_CurrentUndo.created.count, 1);
  });
}

TEST_F(ObjectTest, CreatedAndDeletedTwiceInOneCommandIsFreedOnce) {
  ObjectHeader *a = NewSegmentAt(1);
  InCommand([&] {
    CreateHeader(a);
    DeleteHeader(a);
    Shown([&] { DeleteHeader(a); });
  });
  EXPECT_EQ(g_SegmentFrees, 1);
  EXPECT_EQ(UndoHeader, nullptr);
  EXPECT_EQ(g_UndoStack.count, 0);
}

TEST_F(ObjectTest, FreeHeaderNullsTheRecordsThatNamedItAndUndoSkipsThem) {
  ObjectHeader *a = NewSegmentAt(1), *b = NewSegmentAt(2);
  InCommand([&] {
    CreateHeader(a);
    CreateHeader(b);
  });
  ASSERT_EQ(g_UndoStack.count, 1);
  FreeHeader(a);
  const UndoRecord *r = (const UndoRecord *)ListItem(&g_UndoStack, 0);
  ASSERT_EQ(r->created.count, 2);
  EXPECT_EQ(((ObjectHeader **)r->created.data)[0], nullptr);
  EXPECT_EQ(((ObjectHeader **)r->created.data)[1], b);
  Run("Undo");
  EXPECT_EQ(FirstHeader, nullptr);
  EXPECT_EQ(UndoHeader, b);
  Run("Redo");
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{b}));
}

TEST_F(ObjectTest, DrawingSkipsHiddenViewportsAndDeletingDropsDataInAll) {
  ObjectHeader *a = CreateOne(1);
  g_SlotCalls.clear();
  DrawObjectInViewports(a);
  DrawObjectOverlays(a);
  const auto regen = CallsOf("Regenerate");
  ASSERT_EQ(regen.size(), 2u);
  EXPECT_EQ(regen[0].viewport, &viewports_[0]);
  EXPECT_EQ(regen[1].viewport, &viewports_[2]);
  EXPECT_EQ(CallsOf("DrawNormal").size(), 2u);
  a->flags |= HEADER_SELECTED;
  g_SlotCalls.clear();
  DrawSelectedObjectOverlays();
  EXPECT_EQ(CallsOf("DrawSelected").size(), 2u);
  EXPECT_EQ(CallsOf("DrawNormal").size(), 0u);
  g_SlotCalls.clear();
  InCommand([&] { DeleteHeader(a); });
  const auto dropped = CallsOf("DropViewportData");
  ASSERT_EQ(dropped.size(), 3u);  // the hidden one too
  EXPECT_EQ(dropped[1].viewport, &viewports_[1]);
}

TEST_F(ObjectTest, AddObjectToDocumentRegeneratesDrawsAndBlits) {
  ObjectHeader *a = NewSegmentAt(1);
  g_SlotCalls.clear();
  InCommand([&] { AddObjectToDocument(a); });
  EXPECT_EQ(CallsOf("Regenerate").size(), 2u);
  EXPECT_EQ(CallsOf("DrawNormal").size(), 2u);
  EXPECT_EQ(blits_, 1);
  EXPECT_EQ(FirstHeader, a);
  EXPECT_EQ(g_UndoStack.count, 1);
}

TEST_F(ObjectTest, PointsOnSelectsOnlyWhenTheClassAgrees) {
  ObjectHeader *a = CreateOne(1);
  ((SegmentObject *)a)->refuse = 1;
  EXPECT_EQ(ObjectPointsOn(a), 0);
  EXPECT_EQ(a->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(ObjectPointsAreOn(a), 0);
  ((SegmentObject *)a)->refuse = 0;
  EXPECT_NE(ObjectPointsOn(a), 0);
  EXPECT_NE(a->flags & HEADER_SELECTED, 0u);
  EXPECT_NE(ObjectPointsAreOn(a), 0);
  EXPECT_EQ(ObjectPointsOff(a), 1);
  EXPECT_EQ(ObjectPointsAreOn(a), 0);
}

TEST_F(ObjectTest, DuplicateCopiesTheObjectOntoNoList) {
  ObjectHeader *a = CreateOne(1);
  a->layer = 0;
  a->color[1] = 7;
  ObjectHeader *d = DuplicateObject(a);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(d->prev, nullptr);
  EXPECT_EQ(d->color[1], 7);
  EXPECT_NE(d->objectData, a->objectData);
  InCommand([&] { CreateHeader(d); });
  EXPECT_EQ(Walk(FirstHeader), (std::vector<ObjectHeader *>{d, a}));
  EXPECT_EQ(DuplicateObject(nullptr), nullptr);
}

// Freeing the whole model nulls every record entry naming a model header
// and leaves the undo list's headers to their records.
TEST_F(ObjectTest, FreeAllHeadersNullsTheRecordsThatNamedTheModel) {
  ObjectHeader *a = NewSegmentAt(1), *b = NewSegmentAt(2), *c = NewSegmentAt(3);
  InCommand([&] {
    CreateHeader(a);
    CreateHeader(b);
  });
  InCommand([&] { CreateHeader(c); });
  InCommand([&] { DeleteHeader(b); });
  ObjectHeader *d = NewSegmentAt(4);
  CreateHeader(d);  // outside a command: the running record names it
  ASSERT_EQ(g_UndoStack.count, 3);
  FreeAllHeaders();
  EXPECT_EQ(FirstHeader, nullptr);
  EXPECT_EQ(g_SegmentFrees, 3);
  const auto entries = [](const List &l) {
    return std::vector<ObjectHeader *>((ObjectHeader **)l.data, (ObjectHeader **)l.data + l.count);
  };
  const UndoRecord *r = (const UndoRecord *)ListItem(&g_UndoStack, 0);
  EXPECT_EQ(entries(r->deleted), (std::vector<ObjectHeader *>{b}));
  r = (const UndoRecord *)ListItem(&g_UndoStack, 1);
  EXPECT_EQ(entries(r->created), (std::vector<ObjectHeader *>{nullptr}));
  r = (const UndoRecord *)ListItem(&g_UndoStack, 2);
  EXPECT_EQ(entries(r->created), (std::vector<ObjectHeader *>{nullptr, b}));
  EXPECT_EQ(entries(g_CurrentUndo.created), (std::vector<ObjectHeader *>{nullptr}));
  EXPECT_EQ(UndoHeader, b);
  ClearUndoList();  // b goes with the record that deleted it, once
  EXPECT_EQ(g_SegmentFrees, 4);
  EXPECT_EQ(UndoHeader, nullptr);
}

TEST_F(ObjectTest, FreeHeaderReleasesTextsAndUserData) {
  ObjectHeader *a = CreateOne(1);
  a->spareText = strdup("spare");
  a->textureFile = strdup("wood.bmp");
  a->bumpFile = strdup("bump.bmp");
  ObjectUserData *d = FindOrAddUserData(a, "key");
  ASSERT_TRUE(SetUserDataValue(d, "abc", 4));
  FreeAllHeaders();  // ASan checks that nothing leaks
  EXPECT_EQ(FirstHeader, nullptr);
  EXPECT_EQ(g_SegmentFrees, 1);
}
