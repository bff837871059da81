// The main window's layout, the status bar's panes and the tip window.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "shell_test_util.h"
#include "app_internal.h"

using WindowTest = AppTest;

// Checks the windows around the drawing area, and how start-up and its layers bring them up. The
// WindowTest cases run inside a started application and read real window rectangles, update
// regions and pixels. The later cases drive start-up by hand: one makes window creation fail, and
// others swap in small layers whose steps append letters to g_LayerLog, so that the order of calls
// can be compared as a string. Those cases also do the cleaning up that AppTest would otherwise
// do, including resetting the layer count and the program path where they changed them.
static RECT ChildRect(HWND w) {
  RECT r;
  GetChildWindowRect(w, &r);
  return r;
}

TEST_F(WindowTest, LayoutPutsTheStatusBarBelowTheConsoleAboveAndTheFrameBetween) {
  RECT client;
  GetClientRect(g_MainWindow, &client);
  const RECT bar = ChildRect(g_StatusBar->window), cmd = ChildRect(g_CommandWindow),
             frame = ChildRect(g_FrameWindow);
  EXPECT_EQ(bar.bottom, client.bottom);
  EXPECT_EQ(bar.bottom - bar.top, MainStatusBarHeight());
  EXPECT_EQ(bar.right - bar.left, client.right);
  EXPECT_EQ(cmd.top, 0);
  EXPECT_EQ(cmd.bottom - cmd.top, CommandWindowHeight());
  EXPECT_EQ(frame.top, cmd.bottom);
  EXPECT_EQ(frame.bottom, bar.top);
  EXPECT_EQ(frame.right - frame.left, client.right);
  // With the console below, it sits on the status bar.
  g_ConsoleOnTop = 0;
  // Changing the flag moves nothing until the layout runs again. The bar rectangle taken earlier
  // stays valid because the status bar remains at the bottom.
  LayoutDockedToolboxes();
  const RECT cmd2 = ChildRect(g_CommandWindow), frame2 = ChildRect(g_FrameWindow);
  EXPECT_EQ(cmd2.bottom, bar.top);
  EXPECT_EQ(frame2.top, 0);
  EXPECT_EQ(frame2.bottom, cmd2.top);
}

TEST_F(WindowTest, TheSamePaneTextTwiceRepaintsOnce) {
  HWND w = g_StatusBar->window;
  // Paints whatever is pending, so that an update region found later comes from the pane text
  // alone.
  UpdateWindow(w);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  ASSERT_EQ(SetStatusPaneText(g_StatusBar, 1, "1.000"), 1);
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, g_StatusBar->panes[1].left);
  UpdateWindow(w);
  // Setting the same text still succeeds but leaves nothing to repaint.
  ASSERT_EQ(SetStatusPaneText(g_StatusBar, 1, "1.000"), 1);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  // Panes are numbered 0 to 7, so 8 and -1 lie just outside; a null text is refused too.
  EXPECT_EQ(SetStatusPaneText(g_StatusBar, 8, "x"), 0);
  EXPECT_EQ(SetStatusPaneText(g_StatusBar, -1, "x"), 0);
  EXPECT_EQ(SetStatusPaneText(g_StatusBar, 0, nullptr), 0);
  // The coordinates go to panes 1, 3 and 5 with three decimals, so -2.5 appears in pane 3 as
  // -2.500.
  const double p[3] = {1, -2.5, 1e6};
  ShowCursorCoordinates(p);
  EXPECT_STREQ(g_StatusBar->panes[3].text, "-2.500");
  EXPECT_STREQ(g_StatusBar->panes[5].text, "1000000.000");
  ShowStatusDistance(3.25);
  EXPECT_STREQ(g_StatusBar->panes[6].text, "3.250");
  ClearStatusDistance();
  EXPECT_STREQ(g_StatusBar->panes[6].text, " ");
}

TEST_F(WindowTest, PanesAreLaidOutInCharacterWidthsWithGapsOnlyBetweenGroups) {
  const int w = g_StatusBar->charWidth;
  const StatusPane *p = g_StatusBar->panes;
  EXPECT_EQ(p[0].left, 10);  // (8 - 3) + (3 + 1) + 1
  for (int i = 0; i < MAIN_STATUS_PANES; ++i) {
    // Panes 0, 2 and 4 are two characters wide and the others eight. The rectangle is 2 pixels
    // narrower than its characters, which the next check adds back.
    const int width = (i % 2 == 0 && i < 6) ? 2 : 8;
    EXPECT_EQ(p[i].right - p[i].left + 2, width * w) << i;
    if (i > 0) {
      // The wider gap of 6 pixels comes before panes 6 and 7, which stand alone; within the group
      // of panes 0 to 5 the gap is 2.
      EXPECT_EQ(p[i].left - p[i - 1].right, (i == 6 || i == 7) ? 6 : 2) << i;
    }
  }
  EXPECT_EQ(p[0].flags, STATUS_PANE_JOIN_RIGHT);
  EXPECT_EQ(p[5].flags, STATUS_PANE_JOIN_LEFT);
  EXPECT_EQ(p[6].flags, 0);
  EXPECT_EQ(p[7].flags, 0);
}

// Whether pane i's top border shows in the bar (the shadow line).
static bool PaneShown(int i) {
  // A resize may have left the bar unpainted, and the pixel read below would then show the old
  // layout.
  UpdateWindow(g_StatusBar->window);
  HDC dc = GetDC(g_StatusBar->window);
  const StatusPane &p = g_StatusBar->panes[i];
  const COLORREF c = GetPixel(dc, p.left + 1, p.top - 1);
  ReleaseDC(g_StatusBar->window, dc);
  return c == GetSysColor(COLOR_BTNSHADOW);
}

TEST_F(WindowTest, ANarrowWindowDropsPaneGroupsFromTheRight) {
  // The program starts maximised, so the window is restored before it is resized.
  ShowWindow(g_MainWindow, SW_RESTORE);
  const StatusPane *p = g_StatusBar->panes;
  RECT wr, cr;
  GetWindowRect(g_MainWindow, &wr);
  GetClientRect(g_MainWindow, &cr);
  // MoveWindow takes the outer width, so the borders are measured once and added to the client
  // width wanted. A client rectangle starts at 0, which makes cr.right its width.
  const int frame = (wr.right - wr.left) - cr.right;
  auto widthFor = [&](int clientWidth) {
    MoveWindow(g_MainWindow, 0, 0, clientWidth + frame, 400, TRUE);
  };
  widthFor(p[7].right + 20);
  EXPECT_TRUE(PaneShown(0));
  EXPECT_TRUE(PaneShown(6));
  EXPECT_TRUE(PaneShown(7));
  widthFor(p[6].right + 10);  // pane 7 no longer fits within 8 pixels of the edge
  EXPECT_TRUE(PaneShown(5));
  EXPECT_TRUE(PaneShown(6));
  EXPECT_FALSE(PaneShown(7));
  widthFor(p[5].right + 5);  // the coordinate group goes as a whole
  // Pane 0 would still have room by itself; it goes because pane 5, at the other end of its group,
  // is too near the edge.
  EXPECT_FALSE(PaneShown(0));
  EXPECT_FALSE(PaneShown(5));
  EXPECT_FALSE(PaneShown(6));
  // Widening the window again must bring the panes back, so dropping them loses nothing.
  widthFor(p[7].right + 20);
  EXPECT_TRUE(PaneShown(0));
  EXPECT_TRUE(PaneShown(7));
}

TEST_F(WindowTest, ATwoLineTipFitsItsTextStaysOnScreenAndNeverActivates) {
  const char *text = "Unable to track with the mouse in that view.\nTry another.";
  // Taken before the tip appears, to compare with the state after it is shown.
  HWND active = GetActiveWindow(), focus = GetFocus();
  ShowMessageWindow(text, 100, 120);
  ASSERT_NE(g_MessageWindow, nullptr);
  HDC dc = GetDC(NULL);
  // The text must be measured in the tip's own font. The old font is selected again before the
  // context is released.
  HGDIOBJ old = SelectObject(dc, g_MessageFont);
  RECT t = {0, 0, 0, 0};
  // With DT_CALCRECT the call draws nothing and just grows the rectangle to fit both lines.
  DrawTextA(dc, text, -1, &t, DT_CALCRECT | DT_CENTER);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(NULL, dc);
  RECT r;
  GetWindowRect(g_MessageWindow, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right - r.left, t.right - t.left + 8);
  EXPECT_EQ(r.bottom - r.top, t.bottom - t.top + 3);
  EXPECT_EQ(t.bottom - t.top, 2 * tm.tmHeight);  // two lines
  EXPECT_TRUE(IsWindowVisible(g_MessageWindow));
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_EQ(SendMessageA(g_MessageWindow, WM_MOUSEACTIVATE, (WPARAM)g_MainWindow, 0), MA_NOACTIVATE);
  // Near the corner it is moved back onto the screen, reusing the window.
  HWND same = g_MessageWindow;
  // Starting 5 pixels from the corner, the tip would overhang both edges, so it must end flush
  // with them.
  ShowMessageWindow(text, PL_SCREEN_WIDTH - 5, PL_SCREEN_HEIGHT - 5);
  EXPECT_EQ(g_MessageWindow, same);
  GetWindowRect(g_MessageWindow, &r);
  EXPECT_EQ(r.right, PL_SCREEN_WIDTH);
  EXPECT_EQ(r.bottom, PL_SCREEN_HEIGHT);
  EXPECT_EQ(GetActiveWindow(), active);
  // Empty text neither makes a new window nor destroys the existing one.
  ShowMessageWindow("", 0, 0);  // nothing
  EXPECT_EQ(g_MessageWindow, same);
  DestroyMessageWindow();
  EXPECT_EQ(g_MessageWindow, nullptr);
}

TEST_F(WindowTest, ClampRectToScreenKeepsTheSize) {
  // The first rectangle passes the 1024 by 768 screen by 76 and 32 pixels, so 1000,700 becomes
  // 924,668. The second starts above and to the left and moves to 0,0. The third already fits and
  // stays.
  struct Case {
    RECT in, out;
  } cases[] = {{{1000, 700, 1100, 800}, {924, 668, 1024, 768}},
               {{-10, -20, 90, 80}, {0, 0, 100, 100}},
               {{5, 6, 50, 60}, {5, 6, 50, 60}}};
  for (const Case &c : cases) {
    RECT r = c.in;
    ClampRectToScreen(&r);
    EXPECT_TRUE(EqualRect(&r, &c.out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST_F(WindowTest, ExitClosesTheMainWindowAndTheLoopReturnsZero) {
  // The window is gone once the loop has run. RunScript also clears running_, so TearDown does not
  // try to close it again.
  EXPECT_EQ(ExitCommand(), 1);
  EXPECT_EQ(RunScript(""), 0);
  EXPECT_EQ(g_MainWindow, nullptr);
}

TEST_F(WindowTest, CharactersTypedAtTheMainWindowReachTheCommandLine) {
  SendMessageA(g_MainWindow, WM_CHAR, 'Z', 1);
  EXPECT_EQ(Line(0), "Command: Z");
}

TEST_F(WindowTest, AnEndOfSessionWithAnUnchangedModelWritesTheWindowSettingsAndIsAllowed) {
  // This message just asks whether the session may end, so the window must still exist afterwards,
  // with its settings already on disk.
  EXPECT_EQ(SendMessageA(g_MainWindow, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_TRUE(IsWindow(g_MainWindow));
  const std::string ini = ReadFile(g_IniPath);
  EXPECT_NE(ini.find("WindowMaximized=y"), std::string::npos) << ini;
  EXPECT_NE(ini.find("WindowSize="), std::string::npos) << ini;
}

namespace {
// Kept outside the test because a window procedure is a plain function with no access to the
// test's locals.
std::vector<LPARAM> g_moves;
LRESULT CALLBACK RecordMoves(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSEMOVE) g_moves.push_back(lp);
  return DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

TEST_F(WindowTest, MovesOverTheTipReachTheWindowBeneathIt) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = RecordMoves;
  wc.hInstance = g_hInstance;
  wc.lpszClassName = "ShellTestView";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND view = CreateWindowExA(0, "ShellTestView", "view", WS_CHILD | WS_VISIBLE, 20, 30, 300, 200,
                              g_FrameWindow, NULL, g_hInstance, NULL);
  ASSERT_NE(view, nullptr);
  // The tip is placed in screen coordinates. Its corner lies 60,70 inside the 300 by 200 view, so
  // the view is what lies beneath it.
  POINT corner = {60, 70};
  ClientToScreen(view, &corner);
  ShowMessageWindow("tip", corner.x, corner.y);
  g_moves.clear();
  SendMessageA(g_MessageWindow, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
  // Delivers the forwarded move in case it was posted rather than sent.
  Pump();
  POINT tip = {5, 6};
  // Takes the same point through screen coordinates into the view's own, which is how the
  // forwarded move must arrive.
  ClientToScreen(g_MessageWindow, &tip);
  ScreenToClient(view, &tip);
  ASSERT_EQ(g_moves.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(g_moves[0]), tip.x);
  EXPECT_EQ(GET_Y_LPARAM(g_moves[0]), tip.y);
  EXPECT_EQ(WindowUnderMessageWindow(g_MessageWindow, 5, 6), view);
  // The windows go before the class, because a class cannot be unregistered while a window of it
  // exists.
  DestroyMessageWindow();
  DestroyWindow(view);
  UnregisterClassA("ShellTestView", g_hInstance);
}

namespace {
LRESULT CALLBACK RefuseCreation(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // Returning FALSE here makes CreateWindowEx give up and return null.
  if (msg == WM_NCCREATE) return FALSE;
  return DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

TEST_F(PlatformOnlyTest, StartUpFailsWhenTheMainWindowCannotBeMade) {
  // A class of the main window's name that refuses every window.
  char name[64];
  // The name contains the instance as a decimal number, so InitApplication below must be given the
  // same instance for the names to match.
  snprintf(name, sizeof name, "Zento Parent %d Class", (int)(intptr_t)PlatformInstance());
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = RefuseCreation;
  wc.hInstance = PlatformInstance();
  wc.lpszClassName = name;
  ASSERT_NE(RegisterClassA(&wc), 0);
  const std::string folder = TestFolder();
  const std::string program = folder + "/zt_main";
  g_ProgramPathOverride = program.c_str();
  // Set before start-up, because the message box that needs the answer opens inside
  // InitApplication.
  ASSERT_EQ(PlatformSetScript("answer ok\n"), 0);
  EXPECT_EQ(InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT), 0);
  EXPECT_EQ(g_MainWindow, nullptr);
  EXPECT_FALSE(PlatformScriptPending());  // the message box took its answer
  // The process would end here; release what start-up made so far.
  ShutdownApplication();
  // The pointer refers to the local string program, so it is cleared before that string goes away.
  g_ProgramPathOverride = NULL;
}

// Layers above the shell join start-up in the order added and leave in
// reverse; a layer whose start fails stops start-up before the windows.
static char g_LayerLog[32];
// Appends one letter and keeps the log terminated. After 31 letters further ones are dropped, and
// a test empties the log by setting its first byte to 0.
static void LogStep(char c) {
  size_t n = strlen(g_LayerLog);
  if (n + 1 < sizeof g_LayerLog) g_LayerLog[n] = c, g_LayerLog[n + 1] = 0;
}
static int32_t StartA(void) { LogStep('a'); return 1; }
static void StopA(void) { LogStep('A'); }
static void LoadA(void) { LogStep('l'); }
static void FreeA(void) { LogStep('f'); }
// Returning 0 reports a failed start, which ends start-up at this layer.
static int32_t StartB(void) { LogStep('b'); return 0; }
static void StopB(void) { LogStep('B'); }

TEST(AppLayers, StartInOrderStopInReverseAndAFailedStartStopsStartUp) {
  ASSERT_GE(PlatformStartHeadless(), 0);
  const int32_t saved = g_AppLayerCount;
  // With the count at 0, the layers added below are the ones start-up runs.
  g_AppLayerCount = 0;
  static const APP_LAYER a = {StartA, LoadA, FreeA, StopA, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  static const APP_LAYER b = {StartB, NULL, NULL, StopB, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  EXPECT_EQ(AddApplicationLayer(NULL), 0);
  EXPECT_EQ(AddApplicationLayer(&a), 1);
  EXPECT_EQ(AddApplicationLayer(&a), 0);  // once only
  EXPECT_EQ(AddApplicationLayer(&b), 1);
  g_LayerLog[0] = 0;
  const std::string folder = TestFolder();
  const std::string program = folder + "/zt_main";
  g_ProgramPathOverride = program.c_str();
  EXPECT_EQ(InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT), 0);
  EXPECT_EQ(g_MainWindow, nullptr);
  EXPECT_STREQ(g_LayerLog, "ab");  // settings are never read
  ShutdownApplication();
  // Shutdown adds "BAf": B before A, the reverse of the start order, then A's free step. B's stop
  // step runs even though its start failed.
  EXPECT_STREQ(g_LayerLog, "abBAf");
  g_ProgramPathOverride = NULL;
  g_AppLayerCount = saved;
  PlatformStop();
}

// Each layer's bracket steps run in the order added around the handler, and
// each layer registers its commands after the shell's own.
static void BeginC(void) { LogStep('c'); }
static void EndC(void) { LogStep('C'); }
static void BeginD(void) { LogStep('d'); }
static void EndD(void) { LogStep('D'); }
static int32_t LayerHandler(void) {
  LogStep('h');
  return 1;
}
static void RegisterC(void) { AddCommand("LayerCommand", LayerHandler); }

TEST(AppLayers, TheCommandBracketRunsEachLayerInOrderAroundTheHandler) {
  const int32_t saved = g_AppLayerCount;
  g_AppLayerCount = 0;
  static const APP_LAYER c = {NULL, NULL, NULL, NULL, RegisterC, BeginC, EndC, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  static const APP_LAYER d = {NULL, NULL, NULL, NULL, NULL, BeginD, EndD, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  ASSERT_EQ(AddApplicationLayer(&c), 1);
  ASSERT_EQ(AddApplicationLayer(&d), 1);
  RegisterCommands();
  CommandRecord *r = FindCommand("layercommand");
  ASSERT_NE(r, nullptr);
  // New records go to the head of the list, so the head is the last one registered.
  EXPECT_EQ(g_CommandList, r);  // registered after the shell's names
  g_LayerLog[0] = 0;
  RunCommand(r);
  // The end steps run in the order added as well, not in reverse: c and d, the handler, then C and
  // D.
  EXPECT_STREQ(g_LayerLog, "cdhCD");
  EXPECT_EQ(g_LastCommand, r);
  // A transparent run inside a prompt has no bracket.
  AddTransparentCommand("LayerTransparent", LayerHandler);
  g_LayerLog[0] = 0;
  EXPECT_EQ(RunTransparentCommand("LayerTransparent"), 1);
  EXPECT_STREQ(g_LayerLog, "h");
  FreeCommands();
  g_AppLayerCount = saved;
}

// The registrars run in their fixed order: the object classes at start-up,
// then inside RegisterCommands the geometry-interface set, the shell's own
// names and each layer's names; a later registration hides a like name.
static int32_t ClassHandler(void) { return 1; }
static int32_t GiHandler(void) { return 1; }
// The three registrars overlap on purpose. "trim" is registered by the classes, the geometry
// interface and the layer, and "help" by the first two and the shell, while "ClassOnly" comes from
// the classes alone, so the handler found tells which registration won.
static void InitClassesE(void) {
  AddCommand("help", ClassHandler);
  AddCommand("ClassOnly", ClassHandler);
  AddCommand("trim", ClassHandler);
}
static void RegisterGiE(void) {
  AddCommand("help", GiHandler);
  AddCommand("amhelp", GiHandler);
  AddCommand("trim", GiHandler);
}
static void RegisterE(void) { AddCommand("Trim", LayerHandler); }

TEST(AppLayers, ClassesThenTheGeometryInterfaceThenTheSetEachHidingTheOneBefore) {
  ASSERT_GE(PlatformStartHeadless(), 0);
  const int32_t saved = g_AppLayerCount;
  g_AppLayerCount = 0;
  // The initialiser goes by position: the fifth entry registers the layer's commands, the twelfth
  // the classes and the thirteenth the geometry interface. A field added to APP_LAYER before these
  // would shift them.
  static const APP_LAYER e = {NULL, NULL, NULL, NULL, RegisterE, NULL, NULL, NULL, NULL, NULL, NULL,
                              InitClassesE, RegisterGiE, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  ASSERT_EQ(AddApplicationLayer(&e), 1);
  const std::string folder = TestFolder();
  const std::string program = folder + "/zt_main";
  g_ProgramPathOverride = program.c_str();
  ASSERT_EQ(InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT), 1);
  EXPECT_EQ(FindCommand("HELP")->handler, HelpCommand);
  EXPECT_EQ(FindCommand("amhelp")->handler, GiHandler);
  EXPECT_EQ(FindCommand("ClassOnly")->handler, ClassHandler);
  EXPECT_EQ(FindCommand("trim")->handler, LayerHandler);
  // Registry order, newest first: the layer's name, the shell's, the
  // geometry interface's, the classes'.
  std::vector<std::pair<std::string, CommandHandler>> order;
  for (const CommandRecord *r = g_CommandList; r; r = r->next) order.push_back({r->name, r->handler});
  // The index n - 7 below would wrap round to a huge number if the list were shorter.
  ASSERT_GE(order.size(), 7u);
  EXPECT_EQ(order.front().first, "Trim");
  const size_t n = order.size();
  // The oldest records are at the end: the classes' three at n - 3 to n - 1, then the geometry
  // interface's three at n - 6 to n - 4.
  EXPECT_EQ(order[n - 1].second, ClassHandler);
  EXPECT_EQ(order[n - 3].second, ClassHandler);
  EXPECT_EQ(order[n - 4].second, GiHandler);
  EXPECT_EQ(order[n - 6].second, GiHandler);
  EXPECT_NE(order[n - 7].second, GiHandler);  // the shell's last name
  // This test has no fixture to stop the application, so it closes the window and runs the loop to
  // shutdown before the platform stops.
  PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
  RunMainLoop();
  g_ProgramPathOverride = NULL;
  g_AppLayerCount = saved;
  PlatformStop();
}
