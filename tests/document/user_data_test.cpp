// Named user data on objects, and the two file-name checks.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include "document_fixture.h"

using UserDataTest = DocumentTest;

TEST_F(UserDataTest, KeysMatchWithoutCaseAndAreAddedOnce) {
  ObjectHeader *a = CreateOne(1);
  EXPECT_EQ(FindUserData(a, "ZtHidePrevLayer"), nullptr);
  ObjectUserData *d = FindOrAddUserData(a, "ZtHidePrevLayer");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->size, 0u);
  EXPECT_EQ(d->value, nullptr);
  // Getting the same pointer back shows that the spelling in other case found the existing node
  // instead of adding a second one.
  EXPECT_EQ(FindOrAddUserData(a, "zthideprevlayer"), d);
  EXPECT_EQ(FindUserData(a, "ZTHIDEPREVLAYER"), d);
  EXPECT_EQ(d->next, nullptr);
  // The sizes count the terminating zero, 5 + 1 for "Walls" and 4 + 1 for "Roof", so the value can
  // be read back as a string.
  ASSERT_TRUE(SetUserDataValue(d, "Walls", 6));
  ASSERT_TRUE(SetUserDataValue(d, "Roof", 5));  // the old value is freed
  EXPECT_EQ(d->size, 5u);
  EXPECT_STREQ((const char *)d->value, "Roof");
}

TEST_F(UserDataTest, RemovingTheHeadPromotesTheNextAndOthersNodesAreLeftAlone) {
  ObjectHeader *a = CreateOne(1), *b = CreateOne(2);
  ObjectUserData *first = FindOrAddUserData(a, "first");
  ObjectUserData *second = FindOrAddUserData(a, "second");
  EXPECT_EQ(a->userData, second);  // new nodes go to the head
  ObjectUserData *other = FindOrAddUserData(b, "first");
  // This node has the same key as one of a's own, so removal must match the node itself; matching
  // by key would take the wrong one.
  RemoveUserData(a, other);
  EXPECT_EQ(b->userData, other);
  EXPECT_EQ(a->userData, second);
  RemoveUserData(a, second);
  EXPECT_EQ(a->userData, first);
  RemoveUserData(a, nullptr);
  // Freeing also nulls the list head, which is what makes the repeated call harmless.
  FreeUserData(a);
  EXPECT_EQ(a->userData, nullptr);
  FreeUserData(a);  // nothing to do
}

TEST_F(UserDataTest, FileExistsAndAbsoluteFileNames) {
  EXPECT_EQ(FileExists((folder_ + "/missing.3dm").c_str()), 0);
  const std::string there = folder_ + "/there.3dm";
  ASSERT_TRUE(WriteFile(there, "x"));
  EXPECT_EQ(FileExists(there.c_str()), 1);
  char buffer[FILE_NAME_BUFFER_SIZE];
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The file need not exist: a relative name just gets the working directory in front. Success
  // returns the buffer, failure null.
  ASSERT_EQ(CopyFileName("not_yet.3dm", buffer), buffer);
  EXPECT_EQ(std::string(buffer), std::string(cwd) + "/not_yet.3dm");
  EXPECT_EQ(CopyFileName(there.c_str(), buffer), buffer);
  EXPECT_EQ(std::string(buffer), there);
  // A name this long fills the buffer and leaves no room for the terminating zero.
  EXPECT_EQ(CopyFileName(std::string(FILE_NAME_BUFFER_SIZE, 'n').c_str(), buffer), nullptr);
  EXPECT_EQ(CopyFileName("", buffer), nullptr);
}
