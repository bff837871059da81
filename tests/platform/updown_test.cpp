// The up-down control: presses on its arrows notify the parent before the
// position moves, the position keeps to its range (or wraps), a refusal
// keeps it, a held arrow repeats on its timer, and the acceleration table
// picks the increment for the time held.
#include <string.h>

#include <vector>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

class UpDownTest : public PlatformTest {};

struct Note {
  UINT_PTR id;
  UINT code;
  int pos, delta;
};
std::vector<Note> g_notes;
int g_refuse;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const NMUPDOWN *n = (const NMUPDOWN *)lp;
    g_notes.push_back({n->hdr.idFrom, n->hdr.code, n->iPos, n->iDelta});
    return g_refuse;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

struct Fixture {
  HWND parent, arrows;
  Fixture(DWORD style) {
    g_notes.clear();
    g_refuse = 0;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = PlatformInstance();
    wc.lpszClassName = "UpDownParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "UpDownParent", "Arrows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, NULL,
                             NULL, PlatformInstance(), NULL);
    arrows = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 16, 24, parent,
                             (HMENU)(UINT_PTR)108, PlatformInstance(), NULL);
  }
  // A click on the upper (dir > 0) or lower arrow.
  void Click(int dir) const {
    const LPARAM at = MAKELPARAM(8, dir > 0 ? 4 : 20);
    SendMessageA(arrows, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(arrows, WM_LBUTTONUP, 0, at);
  }
  int Pos() const { return (int)SendMessageA(arrows, UDM_GETPOS32, 0, 0); }
};

TEST_F(UpDownTest, ClicksNotifyTheParentThenMoveWithinTheRange) {
  Fixture f(0);
  ASSERT_NE(f.arrows, nullptr);
  SendMessageA(f.arrows, UDM_SETRANGE32, (WPARAM)-2, 2);
  SendMessageA(f.arrows, UDM_SETPOS32, 0, 0);
  f.Click(+1);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].id, 108u);
  EXPECT_EQ(g_notes[0].code, UDN_DELTAPOS);
  EXPECT_EQ(g_notes[0].pos, 0);
  EXPECT_EQ(g_notes[0].delta, 1);
  EXPECT_EQ(f.Pos(), 1);
  // At the end of the range the parent is still told each press; the
  // position stays.
  for (int i = 0; i < 3; ++i) f.Click(+1);
  EXPECT_EQ(f.Pos(), 2);
  ASSERT_EQ(g_notes.size(), 4u);
  EXPECT_EQ(g_notes[3].pos, 2);
  EXPECT_EQ(g_notes[3].delta, 1);
  for (int i = 0; i < 6; ++i) f.Click(-1);
  EXPECT_EQ(f.Pos(), -2);
  EXPECT_EQ(g_notes.back().delta, -1);
  // A refusal keeps the position.
  g_refuse = 1;
  f.Click(+1);
  EXPECT_EQ(f.Pos(), -2);
  // The range's ends may come in either order: the up arrow moves towards
  // the second.
  g_refuse = 0;
  SendMessageA(f.arrows, UDM_SETRANGE32, 5, (WPARAM)-5);
  f.Click(+1);
  EXPECT_EQ(g_notes.back().delta, -1);
  EXPECT_EQ(f.Pos(), -3);
  int lo = 0, hi = 0;
  SendMessageA(f.arrows, UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, -5);
}

TEST_F(UpDownTest, WrapGoesRoundAndSetPositionClamps) {
  Fixture f(UDS_WRAP);
  SendMessageA(f.arrows, UDM_SETRANGE32, 0, 3);
  EXPECT_EQ(SendMessageA(f.arrows, UDM_SETPOS32, 0, 9), 0);
  EXPECT_EQ(f.Pos(), 3);
  f.Click(+1);
  EXPECT_EQ(f.Pos(), 0);
  f.Click(-1);
  EXPECT_EQ(f.Pos(), 3);
  // A click on neither arrow (outside the control's client) does nothing.
  SendMessageA(f.arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  SendMessageA(f.arrows, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  EXPECT_EQ(g_notes.size(), 2u);
}

TEST_F(UpDownTest, TheAccelerationTablePicksTheIncrementForTheTimeHeld) {
  const UDACCEL steps[] = {{0, 5}, {2, 20}, {4, 50}};
  const struct {
    DWORD held;
    int inc;
  } rows[] = {{0, 5}, {1999, 5}, {2000, 20}, {3999, 20}, {4000, 50}, {60000, 50}};
  for (const auto &r : rows) EXPECT_EQ(pl_updown_increment(steps, 3, r.held), r.inc) << r.held;
  EXPECT_EQ(pl_updown_increment(steps, 0, 5000), 1);
  const UDACCEL late[] = {{1, 7}};
  EXPECT_EQ(pl_updown_increment(late, 1, 999), 1);
  EXPECT_EQ(pl_updown_increment(late, 1, 1000), 7);

  Fixture f(0);
  SendMessageA(f.arrows, UDM_SETRANGE32, (WPARAM)-100, 100);
  EXPECT_EQ(SendMessageA(f.arrows, UDM_SETACCEL, 3, (LPARAM)steps), TRUE);
  UDACCEL back[4] = {};
  EXPECT_EQ(SendMessageA(f.arrows, UDM_GETACCEL, 4, (LPARAM)back), 3);
  EXPECT_EQ(back[2].nSec, 4u);
  EXPECT_EQ(back[2].nInc, 50u);
  f.Click(-1);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].delta, -5);
  EXPECT_EQ(f.Pos(), -5);
}

TEST_F(UpDownTest, AHeldArrowRepeatsUntilReleased) {
  Fixture f(0);
  SendMessageA(f.arrows, UDM_SETRANGE32, (WPARAM)-100, 100);
  const LPARAM at = MAKELPARAM(8, 4);
  SendMessageA(f.arrows, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The first repeat after UPDOWN_FIRST_REPEAT_MS, then every
  // UPDOWN_REPEAT_MS.
  const DWORD until = GetTickCount() + UPDOWN_FIRST_REPEAT_MS + 3 * UPDOWN_REPEAT_MS + 50;
  while (GetTickCount() < until) {
    Sleep(5);
    pump();
  }
  SendMessageA(f.arrows, WM_LBUTTONUP, 0, at);
  const size_t held = g_notes.size();
  EXPECT_GE(held, 3u);
  EXPECT_EQ(f.Pos(), (int)held);
  // Released: no more moves.
  const DWORD after = GetTickCount() + 2 * UPDOWN_REPEAT_MS;
  while (GetTickCount() < after) {
    Sleep(5);
    pump();
  }
  EXPECT_EQ(g_notes.size(), held);
}

}  // namespace
