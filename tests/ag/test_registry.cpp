// The class registry: is-a walks, lookups by name and id, verification of
// class records, message texts, visit-hook replacement and registration.
#include <gtest/gtest.h>

#include <string>

#include "ag/ag.h"
#include "ag_test_classes.h"

namespace {

// The walk goes upward only and counts the starting class itself, so 4 is-a 4 holds while 3 is-a 4
// and the siblings 5 and 4 fail. Id 0 names no class: even 0 is-a 0 is false, though the two ids
// are equal.
TEST(Registry, IsAWalksParentIds) {
  struct Case {
    int id, base, expected;
  } cases[] = {
      {4, 4, 1}, {4, 1, 1}, {5, 3, 1}, {kTestCurveId, AG_ID_POB1, 1},
      {kTestCurveId, AG_ID_OB, 1}, {5, 4, 0}, {3, 4, 0},
      {40, 2, 0},  // an empty entry
      {5, 0, 0},   {64, 1, 0}, {-1, 1, 0}, {0, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ag_is_a(c.id, c.base), c.expected) << c.id << " is-a " << c.base;
}

// Name lookup is exact and case-sensitive. A failed lookup gives id 0 or a null pointer, so
// callers can test for either without a separate status.
TEST(Registry, NamesAndIds) {
  EXPECT_EQ(ag_class_id("AG_POB2"), 5);
  EXPECT_EQ(ag_class_id("ag_pob2"), 0);
  EXPECT_EQ(ag_class_id("AG_POB"), 3);  // not a prefix match of AG_POB1
  EXPECT_EQ(ag_class_id(nullptr), 0);
  EXPECT_STREQ(ag_class_name(1), "AG_OB");
  EXPECT_EQ(ag_class_name(0), nullptr);
  EXPECT_EQ(ag_class_name(64), nullptr);
  EXPECT_EQ(ag_class_name(40), nullptr);
  EXPECT_EQ(ag_class(64), nullptr);
  EXPECT_EQ(ag_type(nullptr), 0);
}

// A slot is filled from the level that introduces it and stays null above: box_of appears at GOB,
// not at OB. The two eval slots belong to sibling branches, so neither class carries the other's.
TEST(Registry, BaseClassesHaveTheirLevelsSlots) {
  EXPECT_EQ(ag_class(AG_ID_POB)->pob.nparam, 0);
  EXPECT_EQ(ag_class(AG_ID_POB1)->pob.nparam, 1);
  EXPECT_EQ(ag_class(AG_ID_POB2)->pob.nparam, 2);
  EXPECT_EQ(ag_class(AG_ID_OB)->gob.box_of, nullptr);
  EXPECT_NE(ag_class(AG_ID_GOB)->gob.box_of, nullptr);
  EXPECT_EQ(ag_class(AG_ID_GOB)->pob.domain, nullptr);
  EXPECT_EQ(ag_class(AG_ID_POB1)->pob2.eval, nullptr);
  EXPECT_EQ(ag_class(AG_ID_POB2)->pob1.eval, nullptr);
  for (int id = 1; id <= 5; id++) EXPECT_EQ(ag_class(id)->size, sizeof(AG_OB));
}

// The result tells which field disagrees: 1 the parent, 2 the name (a null name included), 3 the
// size, and 4 an empty entry.
TEST(Registry, VerifyReportsTheFirstMismatch) {
  EXPECT_EQ(ag_class_verify(4, 3, "AG_POB1", sizeof(AG_OB)), 0);
  EXPECT_EQ(ag_class_verify(40, 3, "AG_POB1", sizeof(AG_OB)), 4);
  EXPECT_EQ(ag_class_verify(4, 2, "AG_POB1", sizeof(AG_OB)), 1);
  EXPECT_EQ(ag_class_verify(4, 3, "AG_POB1", sizeof(AG_OB) + 1), 3);
  EXPECT_EQ(ag_class_verify(4, 3, "AG_POB2", sizeof(AG_OB)), 2);
  EXPECT_EQ(ag_class_verify(4, 3, nullptr, sizeof(AG_OB)), 2);
}

TEST(Registry, CorruptRecordFailsItsCheckWithMessageOne) {
  AG_OB *ob = ag_ob_new(AG_ID_POB1);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ag_check(ob), 0);
  // This is the live registry record, not a copy, so each altered field must be put back before
  // the next check and before the object is deleted.
  AG_CLASS_RECORD *rec = ag_class(AG_ID_POB1);
  const int parent = rec->parent;
  rec->parent = AG_ID_GOB;
  EXPECT_EQ(ag_check(ob), 1);
  rec->parent = parent;
  const size_t size = rec->size;
  rec->size = size + 8;
  EXPECT_EQ(ag_check(ob), 1);
  rec->size = size;
  EXPECT_EQ(ag_check(ob), 0);
  ag_ob_delete(&ob);
}

// Numbers act as remainders by 500: 500 reads as 0, meaning no error, and 501 asks AG_POB for
// message 1. A negative number such as -3 is reported unchanged.
TEST(Registry, MessageTexts) {
  struct Case {
    int id, n;
    const char *text;
  } cases[] = {
      {1, 2, "No AG_OB message for number 2.\n"},
      {1, 499, "No AG_OB message for number 499.\n"},
      {1, -3, "No AG_OB message for number -3.\n"},
      {1, 1, "1: The AG_OB object class record is corrupt."},
      {4, 1, "1: The AG_POB1 class record has been corrupted."},
      {5, 1, "1: The AG_POB2 class record has been corrupted."},
      {2, 0, "No errors or differences detected in AG_GOB object.\n"},
      {2, 500, "No errors or differences detected in AG_GOB object.\n"},
      {3, 501, "No AG_POB message for number 1.\n"},
      {0, 1, "Unknown object ID.\n"},
      {64, 1, "Unknown object ID.\n"},
      {40, 1, "Unknown object ID.\n"},
      {7, 300, "AG object->(Vendrix id)->ob != object."},
      {7, 301, "AG object has Vendrix id an AG owner."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(ag_message(c.id, c.n)), c.text) << c.id << "," << c.n;
}

// The unusual result 7 shows that ag_ob_visit really reached this hook.
int CountingVisit(AG_OB *) { return 7; }

TEST(Registry, SetVisitReturnsThePreviousHook) {
  AG_VISIT_FN before = ag_class_set_visit(AG_ID_POB2, CountingVisit);
  EXPECT_EQ(before, ag_pob2_visit_isos);
  EXPECT_EQ(ag_class_set_visit(AG_ID_POB2, nullptr), CountingVisit);  // no change
  AG_OB *ob = ag_ob_new(AG_ID_POB2);
  EXPECT_EQ(ag_ob_visit(ob), 7);
  // The hook belongs to the class and outlives this test, so the earlier one is restored. Getting
  // CountingVisit back also confirms that the null call left it installed.
  EXPECT_EQ(ag_class_set_visit(AG_ID_POB2, before), CountingVisit);
  EXPECT_EQ(ag_class_set_visit(40, CountingVisit), nullptr);
  ag_ob_delete(&ob);
}

}  // namespace
