// Scripted input: the messages each event line makes, timers running during
// a wait, answers for message boxes and file dialogs, and bad lines named
// by their number.
#include <stdio.h>
#include <string.h>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

// Feeds lines of scripted input to PlatformSetScript, runs a message loop until they are used up,
// and compares what the recording windows received with what a user's input would make.
// PlatformSetScript returns 0 for a script it accepts and the number of the bad line for one it
// refuses. Event lines name a window by its title, so they must match the title given to
// make_window. Answers for message boxes and file dialogs are used up in order by the calls that
// open them, without the loop.
class ScriptTest : public PlatformTest {};

// Runs the program's loop until the script has no more events to give; a
// thread timer keeps GetMessage returning, as the program's own does.
void run_script_loop() {
  // The timer belongs to no window, so the system picks its id; the returned value is the one
  // KillTimer needs.
  UINT_PTR t = SetTimer(NULL, 0, 10, NULL);
  MSG m;
  for (int guard = 0; guard < 100000 && pl_script_active(); ++guard) {
    if (!GetMessageA(&m, NULL, 0, 0)) break;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // The script can run out while the messages of its last event are still queued, so they are
  // handled here before a test looks at the list.
  pump();
  KillTimer(NULL, t);
}

// The result keeps the order of arrival, not the order of kinds, so it can be compared with an
// expected sequence.
std::vector<UINT> messages_of(HWND w, std::initializer_list<UINT> kinds) {
  std::vector<UINT> out;
  for (const Recorded &r : recorded())
    if (r.hwnd == w)
      for (UINT k : kinds)
        if (r.msg == k) out.push_back(r.msg);
  return out;
}

TEST_F(ScriptTest, EventLinesMakeTheMessagesAUserWould) {
  HWND w = make_window("Scripted", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 200, 120);
  SetFocus(w);
  pump();
  recorded().clear();
  ASSERT_EQ(PlatformSetScript("type aB\nkey Ctrl+S\nenter\nclick Scripted 5 6\nclick right Scripted 7 8\n"
                              "drag left Scripted 10 10 30 10\n"),
            0);
  run_script_loop();
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const Recorded &r : recorded())
    if (r.hwnd == w && (r.msg == WM_KEYDOWN || r.msg == WM_KEYUP || r.msg == WM_CHAR)) keys.push_back({r.msg, r.wp});
  // A lower-case letter needs no modifier, while a capital is wrapped in Shift down and up. Ctrl+S
  // makes the control character 0x13, the low five bits of 'S' (0x53).
  std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, 'A'},         {WM_CHAR, 'a'},           {WM_KEYUP, 'A'},
      {WM_KEYDOWN, VK_SHIFT},    {WM_KEYDOWN, 'B'},        {WM_CHAR, 'B'},     {WM_KEYUP, 'B'}, {WM_KEYUP, VK_SHIFT},
      {WM_KEYDOWN, VK_CONTROL},  {WM_KEYDOWN, 'S'},        {WM_CHAR, 0x13},    {WM_KEYUP, 'S'}, {WM_KEYUP, VK_CONTROL},
      {WM_KEYDOWN, VK_RETURN},   {WM_CHAR, '\r'},          {WM_KEYUP, VK_RETURN}};
  EXPECT_EQ(keys, want);
  std::vector<UINT> mouse = messages_of(w, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDBLCLK});
  // The last pair is the drag. Its press must be a plain WM_LBUTTONDOWN although the class accepts
  // double clicks; WM_LBUTTONDBLCLK is among the kinds collected so that a wrong one would show.
  std::vector<UINT> want_mouse = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
  EXPECT_EQ(mouse, want_mouse);
  // Positions are client pixels; the drag moves in small steps.
  int moves = 0, downs = 0;
  for (const Recorded &r : recorded()) {
    if (r.hwnd != w) continue;
    // The counter rises at left presses alone, so the position is checked for the click at 5,6 and
    // not for the drag's press at 10,10.
    if (r.msg == WM_LBUTTONDOWN && downs++ == 0) {
      EXPECT_EQ(GET_X_LPARAM(r.lp), 5);
      EXPECT_EQ(GET_Y_LPARAM(r.lp), 6);
      EXPECT_EQ(r.wp & MK_LBUTTON, (WPARAM)MK_LBUTTON);
    }
    if (r.msg == WM_MOUSEMOVE && (r.wp & MK_LBUTTON)) ++moves;
  }
  EXPECT_GE(moves, 5);
  // Key-up messages carry the transition and previous-state bits.
  for (const Recorded &r : recorded())
    if (r.msg == WM_KEYUP) {
      // The one is unsigned here because 1 << 31 does not fit in an int.
      EXPECT_NE(r.lp & (1u << 31), 0);
      EXPECT_NE(r.lp & (1 << 30), 0);
    }
}

TEST_F(ScriptTest, PressAndReleaseHoldTheButtonAcrossMovesAndKeys) {
  HWND w = make_window("Held", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 200, 120);
  SetFocus(w);
  pump();
  recorded().clear();
  ASSERT_EQ(PlatformSetScript("press Held 10 20\nmove Held 30 25\nkey C\nmove Held 40 50\n"
                              "release Held 40 50\npress right Held 5 5\nrelease right Held 6 6\n"),
            0);
  run_script_loop();
  std::vector<UINT> seq;
  std::vector<std::pair<int, int>> moves;
  for (const Recorded &r : recorded()) {
    if (r.hwnd != w) continue;
    if (r.msg == WM_LBUTTONDOWN || r.msg == WM_LBUTTONUP || r.msg == WM_KEYDOWN || r.msg == WM_RBUTTONDOWN ||
        r.msg == WM_RBUTTONUP)
      seq.push_back(r.msg);
    // Moves without the left button are left out, so the positioning before the press and the
    // moves of the right button do not disturb the comparison.
    if (r.msg == WM_MOUSEMOVE && (r.wp & MK_LBUTTON)) moves.push_back({GET_X_LPARAM(r.lp), GET_Y_LPARAM(r.lp)});
    if (r.msg == WM_LBUTTONDOWN) {
      EXPECT_EQ(GET_X_LPARAM(r.lp), 10);
      EXPECT_EQ(GET_Y_LPARAM(r.lp), 20);
    }
  }
  const std::vector<UINT> want = {WM_LBUTTONDOWN, WM_KEYDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
  EXPECT_EQ(seq, want);
  // The moves between press and release carry the held button, unsmoothed.
  const std::vector<std::pair<int, int>> wantMoves = {{30, 25}, {40, 50}};
  EXPECT_EQ(moves, wantMoves);
}

TEST_F(ScriptTest, KeydownHoldsAKeyUntilKeyup) {
  HWND w = make_window("Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 200, 120);
  SetFocus(w);
  pump();
  ASSERT_EQ(PlatformSetScript("keydown Ctrl\n"), 0);
  run_script_loop();
  // GetKeyState sets the top bit of a signed 16-bit value for a key that is down, so held means
  // negative. The key stays held after its script ends, until the second script lets it go.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  ASSERT_EQ(PlatformSetScript("keyup Ctrl\n"), 0);
  run_script_loop();
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  // Bad lines are refused by number.
  EXPECT_EQ(PlatformSetScript("keydown Ctrl+S\n"), 1);
  EXPECT_EQ(PlatformSetScript("press Keys 10\n"), 1);
}

TEST_F(ScriptTest, WaitLetsTimersFire) {
  HWND w = make_window("T", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  pump();
  recorded().clear();
  SetTimer(w, 1, 100, NULL);
  // A 100 ms timer is due at about 100 and 200 ms within a wait of 250 ms, hence at least two
  // ticks.
  ASSERT_EQ(PlatformSetScript("wait 250\n"), 0);
  run_script_loop();
  EXPECT_GE(count_of(WM_TIMER, w), 2);
  KillTimer(w, 1);
}

TEST_F(ScriptTest, AnswersGoToMessageBoxesAndFileDialogs) {
  HWND w = make_window("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  pump();
  std::string existing = tmp_path("exists.txt");
  FILE *f = fopen(existing.c_str(), "w");
  fputs("x", f);
  fclose(f);
  // The order must match the calls below: three answers for the message boxes, then the missing
  // path, "ok" for the box that refuses it and the existing path for the open dialog, then "pic"
  // and "cancel" for the two save dialogs.
  std::string script = "answer no\nanswer yes\nanswer whatever\nanswer " + tmp_path("nothere.txt") +
                       "\nanswer ok\nanswer " + existing + "\nanswer " + tmp_path("pic") + "\nanswer cancel\n";
  ASSERT_EQ(PlatformSetScript(script.c_str()), 0);
  EXPECT_EQ(MessageBoxA(w, "Save changes?", "Q", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(w, "Sure?", "Q", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(MessageBoxA(w, "Hm?", "Q", MB_YESNOCANCEL), IDCANCEL);  // no such button: cancel
  char name[512] = "";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = w;
  // Pairs of label and pattern, each ended by a zero byte. The literal's own terminator supplies
  // the second zero that closes the list.
  ofn.lpstrFilter = "Text\0*.txt\0All\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // The missing file is refused with a message box (answered "ok"), then
  // the existing one is taken.
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(std::string(name), existing);
  // nFileOffset is the index in the returned path where the file name starts, after the last
  // slash.
  EXPECT_EQ(std::string(name + ofn.nFileOffset), "exists.txt");
  // A save with a default extension.
  name[0] = 0;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  ofn.lpstrDefExt = "png";
  // "pic" has no extension, so "png" is added. No pic.png may exist beforehand, since the
  // overwrite prompt would ask a question the script has no answer for.
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(std::string(name), tmp_path("pic.png"));
  EXPECT_FALSE(GetSaveFileNameA(&ofn));  // "cancel"
}

TEST_F(ScriptTest, BadLinesAreNamedByNumber) {
  testing::internal::CaptureStderr();
  // The comment and the blank line count too, which makes the click line number 4. It is refused
  // because it has an x but no y.
  EXPECT_EQ(PlatformSetScript("type ok\n# a comment\n\nclick Top 1\nquit\n"), 4);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("line 4"), std::string::npos) << err;
  EXPECT_EQ(PlatformSetScript("wait soon\n"), 1);
  EXPECT_EQ(PlatformSetScript("snap picture.bmp\n"), 1);
  EXPECT_EQ(PlatformSetScript("key Hyper+Q\n"), 1);
}

TEST_F(ScriptTest, AnUnknownWindowFailsTheRunWithItsLineNumber) {
  // This style runs the child as a fresh start of the test program, not as a bare fork of the
  // current state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PlatformSetScript("wait 1\nmove Nowhere 3 4\n");
        run_script_loop();
        exit(0);
      },
      testing::ExitedWithCode(3), "line 2");
}

TEST_F(ScriptTest, SnapWritesTheWindowAsShown) {
  HWND w = make_window("Snapped", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 120, 90);
  pump();
  std::string png = tmp_path("snapped.png");
  // A picture left by an earlier run would let the load below succeed even if nothing was written.
  remove(png.c_str());
  ASSERT_EQ(PlatformSetScript(("snap " + png + " Snapped\n").c_str()), 0);
  run_script_loop();
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  ASSERT_EQ(ImageFileLoad(png.c_str(), handle, 0, 1), IMAGE_SUCCESS);
  HGLOBAL g = ImageToDIB(handle);
  const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)GlobalLock(g);
  // 120 x 90 is the full size given to make_window, so the picture takes in the frame and title
  // bar and not just the client area.
  EXPECT_EQ(h->biWidth, 120);
  EXPECT_EQ(h->biHeight, 90);
  GlobalUnlock(g);
  GlobalFree(g);
  ImageFree(handle);
  (void)w;
}

TEST_F(ScriptTest, TerminalLinesAreTypedAndTheEndOfInputClosesTheMainWindow) {
  HWND w = make_window("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  ASSERT_EQ(PlatformMainWindow(), w);
  SetFocus(w);
  pump();
  recorded().clear();
  PlatformFeedTerminal("ab");
  // NULL marks the end of input and leads to WM_CLOSE, which the default procedure answers by
  // destroying the window.
  PlatformFeedTerminal(NULL);
  MSG m;
  // IsWindow is tested before GetMessageA, which could otherwise wait for a message that never
  // comes once the window is gone.
  for (int i = 0; i < 100 && IsWindow(w) && GetMessageA(&m, NULL, 0, 0); ++i) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  std::string typed;
  for (const Recorded &r : recorded())
    if (r.msg == WM_CHAR) typed += (char)r.wp;
  // The text was fed without a line end, so the carriage return comes from the feeding, as if
  // Enter followed the line.
  EXPECT_EQ(typed, "ab\r");
  EXPECT_EQ(count_of(WM_CLOSE, w), 1);
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
