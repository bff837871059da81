// viewport_fixture.h: the application started as zt_main starts it (the
// document below the display layer, so the standard viewports exist) with
// the test-only segment class registered, and helpers to find viewports,
// read their frame buffers and make segment objects.
#ifndef TESTS_APP_VIEWPORT_FIXTURE_H
#define TESTS_APP_VIEWPORT_FIXTURE_H

#include <ctype.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shell/shell_test_util.h"
#include "commands/commands_layer.h"
#include "display/display.h"
#include "display/display_layer.h"
#include "display/grid.h"
#include "display/redraw.h"
#include "display/view.h"
#include "document/document.h"
#include "gi/gi_frame.h"
#include "render/render_layer.h"
#include "segment_class.h"

class ViewportTest : public AppTest {
 protected:
  void SetUp() override {
    // The layers in zt_main's order (AppTest adds the display layer too,
    // which is then refused as already added).
    AddApplicationLayer(&g_DocumentLayer);
    AddApplicationLayer(&g_DisplayLayer);
    AddApplicationLayer(&g_RenderLayer);
    AddApplicationLayer(&g_CommandsLayer);
    AddApplicationLayer(&g_GiLayer);
    AppTest::SetUp();
    g_SlotCalls.clear();
    g_SegmentFrees = 0;
    ASSERT_GE(RegisterSegmentClass(), 0);
  }
  void TearDown() override {
    ClearDynamicDraw();
    g_RedrawInterruptMode = 0;
    AppTest::TearDown();
  }
  // The viewport whose window has this title, or null.
  static Viewport *Named(const char *title) {
    for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
      char text[64];
      GetWindowTextA(vp->window, text, sizeof text);
      if (std::string(text) == title) return vp;
    }
    return nullptr;
  }
  // The titles of the viewport list from its head.
  static std::vector<std::string> Titles() {
    std::vector<std::string> v;
    for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
      char text[64];
      GetWindowTextA(vp->window, text, sizeof text);
      v.push_back(text);
    }
    return v;
  }
  // True when a console line ends with text (messages follow the prompt
  // they interrupt on its line).
  bool Shows(const std::string &text) {
    for (const std::string &l : Lines())
      if (l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0)
        return true;
    return false;
  }
  // True when a console line holds text followed by a number.
  bool ShowsPrefix(const std::string &text) {
    for (const std::string &l : Lines()) {
      const size_t at = l.find(text);
      if (at != std::string::npos && at + text.size() < l.size() &&
          isdigit((unsigned char)l[at + text.size()]))
        return true;
    }
    return false;
  }
  // Frame-buffer pixel (x, y), row 0 at the bottom.
  static uint8_t Pixel(const Viewport *vp, int x, int y) { return vp->rows[y][x]; }
  // Runs f between BeginCommand and EndCommand, as the dispatcher runs a
  // command.
  template <typename F>
  static void InCommand(F f) {
    g_CommandDepth++;
    BeginCommand();
    f();
    EndCommand();
    g_CommandDepth--;
  }
  // One command that adds an object of the given segments to the model.
  ObjectHeader *AddSegments(const std::vector<double> &segs) {
    ObjectHeader *h = NewSegmentObject(segs.data(), (int32_t)segs.size() / 6);
    InCommand([h] { CreateHeader(h); });
    return h;
  }
};

#endif
