// process_test.cpp: WinExec: the split of the command line (quoted program
// paths with blanks, the rest as one argument, no shell), the results for
// a started and a missing program, and the environment the child gets.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pl_test_util.h"

namespace {

class WinExecTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    dir_ = tmp_path("exec dir");
    run("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
    out_ = dir_ + "/out.txt";
    // The child writes its argument count, its arguments and the two
    // variables it was given, then renames the file into place.
    program_ = dir_ + "/show args";
    std::ofstream f(program_);
    f << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done;"
         " echo \"script=${ZT_SCRIPT-unset}\"; echo \"log=${ZT_CONSOLE_LOG-unset}\";"
         " echo \"child=${ZT_CHILD_SCRIPT-unset}\"; } > '" << out_ << ".tmp'; mv '" << out_ << ".tmp' '" << out_
      << "'\n";
    f.close();
    chmod(program_.c_str(), 0755);
  }
  void TearDown() override {
    unsetenv("ZT_CHILD_SCRIPT");
    unsetenv("ZT_CHILD_CONSOLE_LOG");
    PlatformTest::TearDown();
  }
  // The child's report, once it has written it (up to 10 s).
  std::string Report() {
    for (int i = 0; i < 1000; i++) {
      std::ifstream f(out_);
      if (f) {
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
      }
      usleep(10000);
    }
    return "";
  }
  std::string dir_, out_, program_;
};

TEST_F(WinExecTest, QuotedPathWithBlanksAndTheRestAsOneArgument) {
  setenv("ZT_SCRIPT", "/nonexistent/parent.script", 1);
  const std::string cmd = "\"" + program_ + "\"  model.3dm  $(touch x) ; `y` \"q r\"";
  EXPECT_GT(WinExec(cmd.c_str(), SW_SHOW), 31u);
  EXPECT_EQ(Report(), "1\n[model.3dm  $(touch x) ; `y` \"q r\"]\nscript=unset\nlog=unset\nchild=unset\n");
  struct stat st;
  EXPECT_NE(stat((dir_ + "/x").c_str(), &st), 0);
  unsetenv("ZT_SCRIPT");
}

TEST_F(WinExecTest, NoArgumentAndTheChildsOwnTestVariables) {
  setenv("ZT_CHILD_SCRIPT", "child.script", 1);
  setenv("ZT_CHILD_CONSOLE_LOG", "child.log", 1);
  EXPECT_GT(WinExec(("\"" + program_ + "\"").c_str(), SW_SHOW), 31u);
  EXPECT_EQ(Report(), "0\nscript=child.script\nlog=child.log\nchild=unset\n");
}

TEST_F(WinExecTest, UnquotedPathEndsAtTheFirstBlank) {
  // "<dir>/show" does not exist: the unquoted path stops at the blank.
  EXPECT_EQ(WinExec(program_.c_str(), SW_SHOW), (UINT)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec(("\"" + dir_ + "/missing\" a").c_str(), SW_SHOW), (UINT)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("", SW_SHOW), 0u);
  EXPECT_EQ(WinExec(NULL, SW_SHOW), 0u);
}

}  // namespace
