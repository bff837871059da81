// Shared set-up of the shell tests: the headless platform started for each
// test and the application brought up in a folder of the test's own (its
// settings file lives there), with helpers to type, read the console's
// lines and run the main loop over a script.
#ifndef TESTS_SHELL_SHELL_TEST_UTIL_H
#define TESTS_SHELL_SHELL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell.h"

// A fresh folder for the running test (removed and made again).
std::string TestFolder();
// Writes text to a file; true on success.
bool WriteFile(const std::string &path, const std::string &text);
// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string &path);

// The platform alone, headless (tests that need no application).
class PlatformOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The application started as zt_main starts it, up to the first prompt.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The settings file written before start-up ("" writes none).
  virtual std::string IniText() { return ""; }
  // Starts the application (again, after StopApp) in the test's folder.
  void StartApp();
  // Closes the main window and runs the loop to its shutdown.
  void StopApp();
  // Runs the main loop over the script until WM_QUIT; its quit code.
  int RunScript(const char *script);
  // Dispatches everything queued without waiting.
  void Pump();
  // Characters sent to the command window as typed.
  void Type(const char *text);
  // A key press sent to the command window.
  void Key(WPARAM vk);
  // The text of console line i, and all lines up to the input line.
  std::string Line(int i);
  std::vector<std::string> Lines();
  // The command queue's text.
  std::string Queue();
  std::string folder_;
  std::string programPath_;
  bool running_ = false;
};

#endif
