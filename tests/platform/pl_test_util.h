// Shared set-up of the platform tests: the headless layer started for each
// test, a window class whose procedure records the messages it gets, and a
// pump that handles what is queued.
#ifndef TESTS_PLATFORM_PL_TEST_UTIL_H
#define TESTS_PLATFORM_PL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

struct Recorded {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// Every message the recording windows receive, in order.
std::vector<Recorded> &recorded();
// Messages of one kind recorded for a window (NULL: any window).
int count_of(UINT msg, HWND w = NULL);
// The recording class "PlTest" (CS_DBLCLKS, 4 extra bytes, white background).
void register_recording_class();
HWND make_window(const char *title, DWORD style, int x, int y, int w, int h, HWND parent = NULL);
// Dispatches everything queued without waiting.
void pump();
// Path of a fresh file in the test temporary folder.
std::string tmp_path(const std::string &name);
// Runs a shell command; true when it exits 0.
bool run(const std::string &cmd);
bool have_program(const char *name);

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

#endif
