// Shared set-up of the document tests: the application started as zt_main
// starts it (document layer below the display layer), the test-only class
// registered, and three stand-in viewports behind the document's viewport
// hooks, the second of them hidden.
#ifndef TESTS_DOCUMENT_DOCUMENT_FIXTURE_H
#define TESTS_DOCUMENT_DOCUMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shell/shell_test_util.h"
#include "display/viewport.h"
#include "document/document.h"
#include "segment_class.h"

class DocumentTest : public AppTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs f between BeginCommand and EndCommand, as the dispatcher runs a
  // command.
  template <class F>
  void InCommand(F f) {
    g_CommandDepth++;
    BeginCommand();
    f();
    EndCommand();
    g_CommandDepth--;
  }
  // Runs the registered command of that name through the dispatcher's
  // bracket; the script (if any) answers its prompts and dialogs.
  void Run(const char *name, const char *script = nullptr);
  // What f printed on stdout: the headless platform's message boxes print
  // their text there.
  template <class F>
  static std::string Shown(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  // One command creating a new segment object; returns its header.
  ObjectHeader *CreateOne(double x = 0);
  // Headers of a list from its head.
  static std::vector<ObjectHeader *> Walk(ObjectHeader *head);
  // The console lines from index from on.
  std::vector<std::string> LinesFrom(size_t from);
  // True when a console line from index from on holds the text.
  bool Printed(size_t from, const std::string &text);

  Viewport viewports_[3] = {};
  int32_t hidden_[3] = {0, 1, 0};
  int32_t flushes_ = 0;
  int32_t redraws_ = 0;
  int32_t blits_ = 0;
};

#endif
