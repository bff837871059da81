// The message queue: WM_QUIT through nested loops, the QS_ bits, capture,
// WM_PAINT coalescing, retrieval order, and windows destroyed in their own
// procedure.
#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

// Drives the message queue with posted messages, injected mouse and key input, invalidations and
// timers, then checks what GetMessageA and PeekMessageA hand back and in what order. Windows of
// the recording class log to recorded(), which is cleared after a first pump where creation
// messages would spoil a count. Two tests register classes of their own, whose procedures note
// paint rectangles or destroy their window in the middle of a message. Several tests depend on
// that first pump also to settle the initial paint, so that later paints come from the test's own
// invalidations.
class QueueTest : public PlatformTest {};

// A pick-style nested loop: takes every message, re-posts WM_QUIT and ends.
int nested_loop(int repost_with_postmessage) {
  MSG m;
  // An empty queue ends the inner loop but not the function. It polls up to 1000 times, so a lost
  // WM_QUIT gives 0 here instead of a hang.
  for (int guard = 0; guard < 1000; ++guard) {
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // Both ways of handing the quit on must work: a plain post of the retrieved message,
        // window and parameters included, or a new quit request with the same code.
        if (repost_with_postmessage) PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
        else PostQuitMessage((int)m.wParam);
        return -1;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  return 0;
}

TEST_F(QueueTest, QuitSeenByNestedLoopReachesOuterLoopWithItsCode) {
  for (int how = 0; how < 2; ++how) {
    HWND w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 80);
    // The exit codes differ, 17 in the first round and 18 in the second, so a quit left over from
    // round one could not pass for that of round two.
    PostQuitMessage(17 + how);
    EXPECT_EQ(nested_loop(how), -1);
    MSG m;
    int got = -1;
    while (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
    // GetMessageA returns 0 for WM_QUIT but still fills in m, so the exit code can be read after
    // the loop has ended.
    got = (int)m.wParam;
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(got, 17 + how);
    DestroyWindow(w);
  }
}

TEST_F(QueueTest, QuitComesAfterPostedMessages) {
  HWND w = make_window("W", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80);
  // The quit is requested before the post, yet it must be retrieved last: it is held back until
  // the posted message is gone.
  PostQuitMessage(3);
  PostMessageA(w, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, NULL, 0, 0));
  EXPECT_EQ(m.message, (UINT)(WM_USER + 1));
  EXPECT_FALSE(GetMessageA(&m, NULL, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
}

// One kind of queue content: bit is the QS_ flag it should raise, inject puts one such item in the
// queue, and remove_min to remove_max is the message filter that takes it off again.
struct StatusCase {
  const char *name;
  UINT bit;
  void (*inject)(HWND);
  UINT remove_min, remove_max;
};

// Gives screen coordinates, as the mouse injection expects. The window below, at 10,10 and 200 x
// 150 in size, has the rectangle 10,10 to 210,160 and so the centre 110,85.
POINT centre_of(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return p;
}

TEST_F(QueueTest, QueueStatusShowsEachKindWhileQueuedAndNotAfterRemoval) {
  const StatusCase cases[] = {
      {"mouse move", QS_MOUSEMOVE, [](HWND w) { pl_input_mouse(WM_MOUSEMOVE, centre_of(w)); }, WM_MOUSEMOVE, WM_MOUSEMOVE},
      {"mouse button", QS_MOUSEBUTTON, [](HWND w) { pl_input_mouse(WM_LBUTTONDOWN, centre_of(w)); }, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
      {"key", QS_KEY, [](HWND) { pl_key_event('Q', 1, 'q', 0); }, WM_KEYFIRST, WM_KEYLAST},
      {"paint", QS_PAINT, [](HWND w) { InvalidateRect(w, NULL, FALSE); }, WM_PAINT, WM_PAINT},
      {"post", QS_POSTMESSAGE, [](HWND w) { PostMessageA(w, WM_USER, 0, 0); }, WM_USER, WM_USER},
  };
  for (const StatusCase &c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = make_window("S", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150);
    SetFocus(w);
    pump();
    // The high word tells what is queued now, the low word what was added since the last call.
    // This call uses up the low word left by set-up, so the next checks see the injected item
    // alone.
    GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)) & c.bit, 0u);
    c.inject(w);
    DWORD s = GetQueueStatus(QS_ALLINPUT);
    EXPECT_NE(HIWORD(s) & c.bit, 0u);
    EXPECT_NE(LOWORD(s) & c.bit, 0u);
    // Asked again: still queued, no longer new.
    s = GetQueueStatus(QS_ALLINPUT);
    EXPECT_NE(HIWORD(s) & c.bit, 0u);
    EXPECT_EQ(LOWORD(s) & c.bit, 0u);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, NULL, c.remove_min, c.remove_max, PM_NOREMOVE));
    EXPECT_NE(HIWORD(GetQueueStatus(QS_ALLINPUT)) & c.bit, 0u);
    ASSERT_TRUE(PeekMessageA(&m, NULL, c.remove_min, c.remove_max, PM_REMOVE));
    // Taking WM_PAINT off the queue does not end it, since it stays due while the window has an
    // invalid area. Dispatching it lets the default procedure validate the window, and that clears
    // the bit.
    if (m.message == WM_PAINT) DispatchMessageA(&m);
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)) & c.bit, 0u);
    DestroyWindow(w);
    pump();
  }
}

TEST_F(QueueTest, CaptureRoutesMouseOutsideTheWindowUntilReleased) {
  HWND a = make_window("A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = make_window("B", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  pump();
  POINT over_b = {250, 50};
  MSG m;
  pl_input_mouse(WM_MOUSEMOVE, over_b);
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  // With the capture set, a point over b goes to a. Since a lies at 0,0 its client coordinates
  // equal the screen ones; after the release b gets the same point as 250 - 200 = 50.
  SetCapture(a);
  pl_input_mouse(WM_MOUSEMOVE, over_b);
  pl_input_mouse(WM_LBUTTONUP, over_b);
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_EQ(m.message, (UINT)WM_MOUSEMOVE);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 250);  // a's client coordinates, outside it
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), 50);
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_EQ(m.message, (UINT)WM_LBUTTONUP);
  ReleaseCapture();
  pl_input_mouse(WM_MOUSEMOVE, over_b);
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 50);
}

RECT g_painted[8];
int g_npainted;
LRESULT CALLBACK PaintRecorder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    // Rectangles past the eighth are not stored, but the count goes on, so too many paints show up
    // as a wrong number and not as a write past the array.
    if (g_npainted < 8) g_painted[g_npainted] = ps.rcPaint;
    g_npainted++;
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

TEST_F(QueueTest, OverlappingInvalidationsGiveOnePaintOfTheUnion) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PaintRecorder;
  wc.lpszClassName = "PaintRec";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND w = CreateWindowExA(0, "PaintRec", "P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
  pump();
  // The pump above handled the paint due from showing the window, so counting starts here.
  g_npainted = 0;
  RECT a = {10, 10, 50, 40}, b = {30, 20, 90, 60};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  pump();
  ASSERT_EQ(g_npainted, 1);
  // The union takes the smaller left and top and the larger right and bottom: 10 of 10 and 30, 10
  // of 10 and 20, 90 of 50 and 90, 60 of 40 and 60.
  RECT u = {10, 10, 90, 60};
  EXPECT_TRUE(EqualRect(&g_painted[0], &u));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, NULL, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  InvalidateRect(w, &a, FALSE);
  ValidateRect(w, NULL);
  EXPECT_FALSE(PeekMessageA(&m, NULL, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  // A WM_PAINT taken off the queue but not painted stays.
  InvalidateRect(w, &a, FALSE);
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_TRUE(PeekMessageA(&m, NULL, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  DestroyWindow(w);
}

TEST_F(QueueTest, PostedBeforePaintBeforeTimerAndSendRunsAtOnce) {
  HWND w = make_window("O", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
  pump();
  recorded().clear();
  SetTimer(w, 5, 10, NULL);
  // Sleeping 25 ms makes the 10 ms timer due before anything is retrieved, so its place at the end
  // comes from priority and not from being late.
  Sleep(25);
  InvalidateRect(w, NULL, TRUE);
  PostMessageA(w, WM_USER + 2, 0, 0);
  SendMessageA(w, WM_USER + 3, 0, 0);
  // SendMessageA called the procedure directly. The posted message is still waiting, so the sent
  // one stands alone in the list.
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0].msg, (UINT)(WM_USER + 3));
  UINT order[3];
  MSG m;
  for (UINT &o : order) {
    ASSERT_TRUE(GetMessageA(&m, NULL, 0, 0));
    o = m.message;
    // The dispatch is needed for the order: an unhandled WM_PAINT would come back on the next turn
    // in place of the timer. After the loop m still holds the third message, whose wParam is the
    // timer id 5.
    DispatchMessageA(&m);
  }
  EXPECT_EQ(order[0], (UINT)(WM_USER + 2));
  EXPECT_EQ(order[1], (UINT)WM_PAINT);
  EXPECT_EQ(order[2], (UINT)WM_TIMER);
  EXPECT_EQ(m.wParam, 5u);
  KillTimer(w, 5);
}

TEST_F(QueueTest, KeyStateFollowsRetrievedMessages) {
  HWND w = make_window("K", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
  SetFocus(w);
  pump();
  pl_key_event(VK_SHIFT, 1, 0, 0);
  // GetKeyState follows the messages already retrieved, while GetAsyncKeyState follows the key
  // itself. They differ until the WM_KEYDOWN is taken off the queue.
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_KEYDOWN);
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  pl_key_event(VK_SHIFT, 0, 0, 0);
  pump();
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

HWND g_self_child[2];
LRESULT CALLBACK SelfDestroyer(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  recorded().push_back({h, msg, wp, lp});
  if (msg == WM_USER + 5) {
    DestroyWindow(h);
    // The window is gone: asking about it is refused, not a use of freed memory.
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetWindowLongA(h, 0), 0);
    // This post must fail, which is why the test later expects no WM_USER + 7 for any window.
    EXPECT_FALSE(PostMessageA(h, WM_USER + 7, 0, 0));
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

TEST_F(QueueTest, WindowDestroyingItselfInItsProcedure) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SelfDestroyer;
  wc.cbWndExtra = 4;
  wc.lpszClassName = "SelfDestroyer";
  ASSERT_TRUE(RegisterClassA(&wc));
  for (int via_dispatch = 0; via_dispatch < 2; ++via_dispatch) {
    recorded().clear();
    HWND w = CreateWindowExA(0, "SelfDestroyer", "D", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    // The children use the recording class, whose procedure writes to the same list, so their
    // WM_DESTROY can be counted beside the parent's messages.
    for (HWND &c : g_self_child) c = make_window("child", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, w);
    pump();
    if (via_dispatch) {
      // Destroyed while dispatched from the queue, with a later message queued.
      PostMessageA(w, WM_USER + 5, 0, 0);
      PostMessageA(w, WM_USER + 6, 0, 0);
    } else {
      PostMessageA(w, WM_USER + 6, 0, 0);  // still queued when the window goes
      SendMessageA(w, WM_USER + 5, 0, 0);
    }
    pump();
    EXPECT_EQ(count_of(WM_DESTROY, g_self_child[0]), 1);
    EXPECT_EQ(count_of(WM_DESTROY, g_self_child[1]), 1);
    // Without a window argument this counts all windows. Zero means the message still queued for
    // the destroyed window was thrown away, whether it was posted before or after the destroying
    // one.
    EXPECT_EQ(count_of(WM_USER + 6), 0);
    EXPECT_EQ(count_of(WM_USER + 7), 0);
    EXPECT_FALSE(IsWindow(g_self_child[0]));
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  }
}

TEST_F(QueueTest, DestroyOrderParentThenChildren) {
  HWND p = make_window("P", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = make_window("C", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p);
  recorded().clear();
  DestroyWindow(p);
  // The parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY after the child has
  // had both messages.
  std::vector<std::pair<HWND, UINT>> seq;
  for (const Recorded &r : recorded())
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) seq.push_back({r.hwnd, r.msg});
  ASSERT_EQ(seq.size(), 4u);
  EXPECT_EQ(seq[0], std::make_pair(p, (UINT)WM_DESTROY));
  EXPECT_EQ(seq[1], std::make_pair(c, (UINT)WM_DESTROY));
  EXPECT_EQ(seq[2], std::make_pair(c, (UINT)WM_NCDESTROY));
  EXPECT_EQ(seq[3], std::make_pair(p, (UINT)WM_NCDESTROY));
}

TEST_F(QueueTest, PeekWithoutRemovalLeavesTheMessageAndWaitReturnsForNewOnes) {
  HWND w = make_window("W", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  pump();
  PostMessageA(w, WM_USER + 9, 1, 2);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&m, w, WM_USER + 9, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 2);
  EXPECT_FALSE(PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE));
  PostMessageA(w, WM_USER, 0, 0);
  EXPECT_TRUE(WaitMessage());  // returns at once: something new arrived
}

TEST_F(QueueTest, ClickActivatesAndDoubleClicksNeedTheClassStyle) {
  HWND w = make_window("C", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80);
  pump();
  recorded().clear();
  POINT p = {20, 20};
  // The second press falls on the same point right after the first, so it arrives as
  // WM_LBUTTONDBLCLK: one down and one double click, while activation is asked for at both
  // presses.
  for (int i = 0; i < 2; ++i) {
    pl_input_mouse(WM_LBUTTONDOWN, p);
    pl_input_mouse(WM_LBUTTONUP, p);
  }
  pump();
  EXPECT_EQ(count_of(WM_MOUSEACTIVATE, w), 2);
  EXPECT_EQ(count_of(WM_LBUTTONDOWN, w), 1);
  EXPECT_EQ(count_of(WM_LBUTTONDBLCLK, w), 1);
  EXPECT_EQ(GetActiveWindow(), w);
}

}  // namespace
