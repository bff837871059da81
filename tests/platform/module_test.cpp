// Run-time modules, the help request and the debugger break: no module is
// found and nothing it would export is, a help request is recorded for the
// caller to read, and a break without a debugger lets the program go on.
#include <gtest/gtest.h>

#include "pl_test_util.h"
#include "platform/platform.h"

namespace {

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(PlatformStartHeadless(), 0); }
  void TearDown() override { PlatformStop(); }
};

TEST_F(ModuleTest, NoModuleLoadsAndTheErrorModeIsKept) {
  EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), 0u);
  EXPECT_EQ(LoadLibraryA("/opt/zento/armdll32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(SetErrorMode(0), (UINT)SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(GetProcAddress(NULL, "ArmStart"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(NULL));
}

TEST_F(ModuleTest, HelpRequestsAreRecordedAndOnlyTheKeyCommandKeepsItsText) {
  char file[64], key[8];
  UINT command = 99;
  EXPECT_EQ(PlatformLastHelpRequest(file, sizeof file, &command, key, sizeof key), 0);
  EXPECT_STREQ(file, "");
  EXPECT_EQ(command, 0u);
  EXPECT_FALSE(WinHelpA(NULL, "/p/zentohlp.hlp", HELP_KEY, (ULONG_PTR) "Line command"));
  EXPECT_EQ(PlatformLastHelpRequest(file, sizeof file, &command, key, sizeof key), 1);
  EXPECT_STREQ(file, "/p/zentohlp.hlp");
  EXPECT_EQ(command, (UINT)HELP_KEY);
  EXPECT_STREQ(key, "Line co");  // cut to the caller's buffer
  // HELP_FINDER's data is no text.
  EXPECT_FALSE(WinHelpA(NULL, "/p/zentohlp.hlp", HELP_FINDER, 0));
  EXPECT_EQ(PlatformLastHelpRequest(NULL, 0, &command, key, sizeof key), 2);
  EXPECT_EQ(command, (UINT)HELP_FINDER);
  EXPECT_STREQ(key, "");
}

TEST_F(ModuleTest, ABreakWithoutADebuggerDoesNothing) {
  ASSERT_FALSE(IsDebuggerPresent());
  DebugBreak();
  SUCCEED();
}

}  // namespace
